#pragma once
// The window parts of network accounts: the student window's tab "Учетные записи", the set-up of
// the account actions of the student (and applicants) window and of the personnel window, the
// pop-up menu of the USER_NAME column, and the prompt for the directory's bind password.
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QToolBar;
class QToolButton;
class TAction;
class TkwAccountListBox;

// The tab "Учетные записи": a toolbar with the window's actions (aGetAccounts, aNewAccount) and
// the password button, above the sorted list box ListBox1 of account names.
class TkwAccountsPage : public QWidget {
    Q_OBJECT
public:
    TkwAccountsPage(const QList<QAction *> &actions, QWidget *parent = nullptr);

    QToolBar *ToolBar1;
    QToolButton *PasswordButton;   // no action, no caption: shows a fresh password
    TkwAccountListBox *ListBox1;
};

// Captions, hints, Tags and enabling of the student window's account actions:
//   aGetAccounts "Получить список", hint "Получить учетные запис", always enabled;
//   aNewAccount "Новая запись" (Tag 43), hint "Новая учетная запись", enabled while USER_NAME is not empty;
//   aGenName "Генерировать", enabled while RECORD_BOOK is not empty.
// userName and recordBook read the current student's values.
void SetupStudentAccountActions(TAction *aGetAccounts, TAction *aNewAccount, TAction *aGenName,
                                std::function<QString()> userName, std::function<QString()> recordBook);
// The personnel window's: aListAccounts "Учетные записи", hint "Получить список|Получить список
// учетных записей пользователей", always enabled; aNewAccount "Создать" (Tag 42), enabled while
// LOGIN is not empty.
void SetupStaffAccountActions(TAction *aListAccounts, TAction *aNewAccount, std::function<QString()> login);

// The pop-up menu PopupMenu1 of the USER_NAME column: aGenName, and the item aNewAccount1
// (Tag 42) that runs aNewAccount. Owned by parent.
QMenu *CreateUserNamePopup(TAction *aGenName, TAction *aNewAccount, QWidget *parent);
// The personnel window's pop-up item miNewAccount (Tag 425) that runs aNewAccount, added to menu.
QAction *AddStaffAccountItem(QMenu *menu, TAction *aNewAccount);

// The image list of an isUser column: the account image at index 8 (kwAccounts::accountImage),
// nothing at the indexes before it, so that -1 and any other value draw nothing.
QList<QIcon> AccountImages();

// Installs the prompt for the bind password of the account server (a password dialog, asked
// once per session) unless a prompt is there already.
void InstallAccountPasswordPrompt();
