/*
 * Owns the chat window and tells whether a re-read brought in a new newest message. ShowChatForm
 * builds the window on first use, refreshes both datasets and beeps on a change. InstallChat wires
 * the component into the data module's callbacks.
 */
#include "kwFIBChat.h"

#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "data.h"
#include "kwChat.h"

#include <QApplication>

TkwFIBChat::TkwFIBChat(QObject *owner) : QObject(owner) {
    OnPlaySound = [] { QApplication::beep(); };
}

TkwFIBChat::~TkwFIBChat() {
    // The window belongs to the component.
    delete m_form.data();
}

void TkwFIBChat::playSound() {
    if (OnPlaySound)
        OnPlaySound();
}

void TkwFIBChat::ShowChatForm() {
    if (!m_form) {
        m_form = new TfrmChat(this);
        m_form->fdsChat->setDatabase(m_database);
        m_form->fdsConnectedUser->setDatabase(m_database);
        m_form->fdsChat->open();
    }
    TfrmChat *form = m_form;
    TpFIBDataSet *users = form->fdsConnectedUser;
    if (users->active())
        users->reopenLocate(QStringLiteral("USER_NAME"));
    else
        users->open();
    form->fdsChat->first();
    const QVariantList before = form->NewestMessage();
    // If no new message came in, the first row's values compare equal to the snapshot and there is
    // no sound. Opening an empty inbox for the first time also gives no sound, because both lists
    // are empty.
    form->fdsChat->applyConditions(true);
    users->close();
    users->open();
    if (form->NewestMessage() != before)
        playSound();
    form->show();
    form->raise();
}

void TkwFIBChat::RefreshConnectedUsers() {
    if (!m_form)
        return;
    m_form->fdsConnectedUser->close();
    m_form->fdsConnectedUser->open();
}

TkwFIBChat *InstallChat(TdmCommonData *data) {
    auto *chat = new TkwFIBChat(data);
    chat->setObjectName(QStringLiteral("kwFIBChat1"));
    chat->SetFIBDatabase(data->pFIBDatabase1);
    data->kwFIBChat1 = chat;
    data->ShowChatForm = [chat] { chat->ShowChatForm(); };
    data->RefreshChatUsers = [chat] { chat->RefreshConnectedUsers(); };
    return chat;
}
