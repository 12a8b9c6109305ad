/*
 * A modal dialog that collects the connection's database, user name, password and role, and shows
 * an optional message above them in plain text. It hands the values back through execute(), which
 * install() makes the login hook of TpFIBDatabase.
 */
#include "TFIBLoginDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFIBLoginDialog::TFIBLoginDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFIBLoginDialog"));
    setWindowTitle(QStringLiteral("Вход в базу данных"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setWordWrap(true);
    // Plain text makes a server message appear as written, never interpreted as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_message->hide();
    m_database = new QLineEdit(this);
    m_database->setObjectName(QStringLiteral("edDatabase"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edUserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_role = new QLineEdit(this);
    m_role->setObjectName(QStringLiteral("edRole"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("База данных:"), m_database);
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    form->addRow(QStringLiteral("Роль:"), m_role);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void TFIBLoginDialog::setParams(const TFIBLoginParams &params) {
    m_database->setText(params.databaseName);
    m_user->setText(params.userName);
    m_password->setText(params.password);
    m_role->setText(params.roleName);
    m_message->setText(params.message);
    m_message->setVisible(!params.message.isEmpty());
    // Focus goes to the user name when none is known; otherwise it goes straight to the password.
    if (params.userName.isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

TFIBLoginParams TFIBLoginDialog::params() const {
    // Everything except the password is trimmed. The message is not returned, so a repeated prompt
    // starts without one unless the caller sets it again.
    return {m_database->text().trimmed(), m_user->text().trimmed(), m_password->text(), m_role->text().trimmed(),
            QString()};
}

bool TFIBLoginDialog::execute(TFIBLoginParams &params) {
    // The dialog is parented to the active window, lives on the stack and is destroyed on return.
    TFIBLoginDialog dlg(QApplication::activeWindow());
    dlg.setParams(params);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        params = dlg.params();
    // The password edit is emptied before the dialog goes, whether it was accepted or cancelled;
    // on cancel, params stays as it was passed.
    dlg.m_password->clear();
    return ok;
}

void TFIBLoginDialog::install() {
    TpFIBDatabase::setLoginHook([](TFIBLoginParams &p) { return TFIBLoginDialog::execute(p); });
}
