#pragma once
// The standard login dialog: database, user name, password, role.
//
// TFIBLoginDialog::install() makes it the login hook of every TpFIBDatabase (TpFIBDatabase::setLoginHook);
// a connection with useLoginPrompt() on then shows it before connecting. The password field never
// shows its text and the dialog keeps no copy of it after closing.
#include "TpFIBDatabase.h"

#include <QDialog>

class QLineEdit;

class TFIBLoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFIBLoginDialog(QWidget *parent = nullptr);

    void setParams(const TFIBLoginParams &params);
    TFIBLoginParams params() const;

    QLineEdit *databaseEdit() const { return m_database; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *roleEdit() const { return m_role; }

    // Shows the dialog modally for the parameters; false when cancelled.
    static bool execute(TFIBLoginParams &params);
    static void install();

private:
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_role;
};
