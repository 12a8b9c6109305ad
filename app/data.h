#pragma once
// The common data module: the one database connection of the program and what hangs on
// it — the default transaction, the event listener, the security service, the error
// handler, the role table and the shared scratch datasets.
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QMenu;
class QWidget;
class TAction;
class TpFIBDatabase;
class TpFIBTransaction;
class TpFIBDataSet;
class TpFIBQuery;
class TpFIBStoredProc;
class TSIBfibEventAlerter;
class TpFIBSecurityService;
class TpFibErrorHandler;
class TfrxReport;
class TfrxFIBComponents;
class TfrxSimpleTextExport;
class TfrxCSVExport;
class TfrxPDFExport;
class TfrxRTFExport;
class TfrxXLSExport;
class TfrxHTMLExport;
class TfrxDesigner;
class TkwFIBChat;
class TUpdaterKW;

class TdmCommonData : public QObject {
    Q_OBJECT
public:
    // `arguments`: the program's command-line arguments without the program name.
    explicit TdmCommonData(const QStringList &arguments, QObject *parent = nullptr);
    ~TdmCommonData() override;

    TpFIBDatabase *pFIBDatabase1;
    TpFIBTransaction *pFIBTransaction1;
    TSIBfibEventAlerter *SIBfibEventAlerter;
    TpFIBSecurityService *pFIBSecurityService2;
    TpFibErrorHandler *pFibErrorHandler1;
    TpFIBDataSet *fdsRoleInterface1;
    TpFIBDataSet *fbGetUserName;
    TpFIBDataSet *dsOKIN;
    TpFIBDataSet *TempDataSet;
    TpFIBQuery *GetCurrentYear;
    TpFIBStoredProc *pFIBStoredProc1;  // "EXECUTE PROCEDURE NEW_VERSION "

    // The shared report object with its database components, export filters and designer
    // settings; made by the report layer at start-up (nullptr until then).
    TfrxReport *frxReport1 = nullptr;
    TfrxFIBComponents *frxFIBComponents1 = nullptr;
    TfrxSimpleTextExport *frxSimpleTextExport1 = nullptr;
    TfrxCSVExport *frxCSVExport1 = nullptr;
    TfrxPDFExport *frxPDFExport1 = nullptr;
    TfrxRTFExport *frxRTFExport1 = nullptr;
    TfrxXLSExport *frxXLSExport1 = nullptr;
    TfrxHTMLExport *frxHTMLExport1 = nullptr;
    TfrxDesigner *frxDesigner1 = nullptr;
    // The chat component on this connection; put here by the chat layer at start-up.
    TkwFIBChat *kwFIBChat1 = nullptr;
    // The updater; put here by the updates layer at start-up.
    TUpdaterKW *UpdaterKW1 = nullptr;

    // The connection and what the creation made of it.
    void DataModuleCreate();
    bool Connected() const;
    bool TerminationRequested() const { return m_terminate; }
    QString Alias() const { return m_alias; }
    // Whether the connection is the embedded demo database: the default alias without an entry
    // of its own in the alias store.
    bool OpensDemoDatabase() const;
    // The program's title: "Velmont Kalmora", the alias in parentheses, and once connected ": ",
    // the user and " в роли " with the role the server granted (" без роли" when it granted
    // none). The main window's caption begins with it.
    QString Title() const { return m_title; }
    // "(Фамилия И. О.)" as far as the server knows the names (UserDisplayString); empty when the
    // connection or the security service failed.
    QString CurrentUserDisplay() const { return m_userDisplay; }
    // The current academic year: gen_id(c_y, 0).
    int CurrentYear();

    // Access by role.
    QString CurrentDbUser();
    bool IsAdministrator();
    QString CurrentRoleName() const;
    void CheckModuleAction(TAction *action);
    void CheckItemAction(TAction *moduleAction, TAction *itemAction);
    // Whether the user may open the module of that number (the module check without an action);
    // false when the role table could not be read.
    bool ModuleAllowed(int tag);

    // "Оповестить о новой версии": executes NEW_VERSION, which posts "new_version" to everybody.
    void ExecuteNewVersion();

    // Reaction to a database event (delivered on the GUI thread).
    void SIBfibEventAlerterEventAlert(const QString &eventName, int eventCount);

    // What the components of later layers plug in (chat, updater, report catalogue and
    // designer). Each is empty until its component is there; the main window enables the
    // commands that use them accordingly.
    std::function<void()> ShowChatForm;
    std::function<void()> RefreshChatUsers;  // only when the chat window exists
    std::function<void(bool supressEqualMessage)> CheckUpdate;
    // Whether the updater knows where to look for a new version (empty: it does when it is there).
    std::function<bool()> UpdaterConfigured;
    std::function<void(QWidget *parent)> EditReport;
    std::function<void(QWidget *parent)> ShowChangeHistory;  // "История изменений", for administrators
    std::function<void(QWidget *parent)> ShowBackups;        // "Резервные копии", for administrators
    std::function<void(QMenu *menu, int parentId)> BuildReportMenu;

signals:
    void eventReceived(const QString &eventName, int eventCount);

private:
    bool connectDatabase();
    void afterConnect();
    void ensureEmbeddedDemoDatabase();

    QStringList m_arguments;
    QString m_alias;
    QString m_title;
    QString m_userDisplay;
    QString m_dbUser;
    bool m_dbUserRead = false;
    bool m_terminate = false;
    bool m_rolesOpen = false;
};

extern TdmCommonData *dmCommonData;

// The role routines of the data unit, on dmCommonData.
QString CurrentDbUser();
bool IsAdministrator();
QString CurrentRoleName();
void CheckModuleAction(TAction *action);
void CheckItemAction(TAction *moduleAction, TAction *itemAction);

// The connect routine: a silent attempt; when the server refused the user name or password, the
// login dialog, again with the server's refusal («Неверное имя пользователя или пароль.») after
// each refused attempt, until the server accepts or the user cancels. Any other failure ends in
// the error box with "\nПрограмма будет закрыта." and termination, as does a cancelled dialog
// (without a box). Returns whether it is connected.
bool ConnectDatabase(TpFIBDatabase *database, bool *terminate);
// The program's words for a failed connection: a database that the embedded engine of another
// process holds for itself is said so; otherwise the program's text for the server's error.
QString ConnectFailureText(const std::exception &error);

// The user's name as the title shows it: "(Фамилия И. О.)" with the initials of the names known,
// "(Имя Отчество)" without a last name, empty when no name is known.
QString UserDisplayString(const QString &lastName, const QString &firstName, const QString &middleName);

// A command-line switch rather than a database alias: "/silent", "/a" (any argument that begins
// with "/") and "H" in either case.
bool IsProgramSwitch(const QString &argument);
// The version history "history.txt" of the program's folder (or of its installed documents).
QString HistoryFilePath();
// Opens it in the text viewer; a missing file or no viewer is said in a warning box.
bool OpenHistoryFile();
