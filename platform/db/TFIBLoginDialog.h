#pragma once
// The standard login dialog: database, user name, password, role.
//
// TFIBLoginDialog::install() makes it the login hook of every TpFIBDatabase (TpFIBDatabase::setLoginHook);
// a connection with useLoginPrompt() on then shows it before connecting. The password field never
// shows its text and the dialog keeps no copy of it after closing. A prompt that asks again shows
// why above the fields (TFIBLoginParams::message, e.g. «Неверное имя пользователя или пароль.»)
// and has the password field empty and focused.
#include "TpFIBDatabase.h"

#include <QDialog>

class QLabel;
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
    QLabel *messageLabel() const { return m_message; }

    // Shows the dialog modally for the parameters; false when cancelled.
    static bool execute(TFIBLoginParams &params);
    static void install();

private:
    QLabel *m_message;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_role;
};
