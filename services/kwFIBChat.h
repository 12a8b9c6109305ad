#pragma once
// The chat component of the data module: messages between the program's users kept in the
// table CHAT. The database posts "chat" when a message is stored and "login_out" when a user
// connects or disconnects; the data module hands both to this component, which brings up its
// window (TfrmChat) with today's messages and the list of connected users.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TdmCommonData;
#include "TpFIBDatabase.h"
#include "kwChat.h"

class TkwFIBChat : public QObject {
    Q_OBJECT
public:
    explicit TkwFIBChat(QObject *owner = nullptr);
    ~TkwFIBChat() override;

    // The database whose CHAT and USERLIST the window shows and where messages are stored.
    TpFIBDatabase *FIBDatabase() const { return m_database; }
    void SetFIBDatabase(TpFIBDatabase *database) { m_database = database; }

    // A click on a message of the window: the component's owner and the message text.
    std::function<void(QObject *sender, const QString &message)> OnSelectRow;
    // Plays the system's information sound (a new message has come); QApplication::beep
    // unless replaced.
    std::function<void()> OnPlaySound;

    // The window, or nullptr while there is none.
    TfrmChat *ChatForm() const { return m_form; }

    // Creates the window when there is none, re-reads the messages and the connected users,
    // sounds when the newest message is another one than before, and shows the window.
    void ShowChatForm();
    // Re-reads the list of connected users of the window, when a window exists.
    void RefreshConnectedUsers();

private:
    friend class TfrmChat;
    void playSound();

    QPointer<TpFIBDatabase> m_database;
    QPointer<TfrmChat> m_form;
};

// Puts the chat component on the data module as kwFIBChat1, on its connection, and lets the
// data module's event reactions and the main window's "Чат" reach it.
TkwFIBChat *InstallChat(TdmCommonData *data);
