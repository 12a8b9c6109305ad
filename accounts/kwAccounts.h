#pragma once
// Network accounts of people: what the student window (and with it the applicants window) and
// the personnel window share. The account server is reached through the domain's account
// functions (platform/netapi); the windows keep the list of its accounts in a sorted list box,
// mark each person whose login is on it (isUser), create or update a person's account with a
// fresh password and print the credentials handout at once.
//
// The password exists only in memory and on the printed handout: it is put into no table, log,
// message or file (a test's printer may write the handout to a PDF file).
#include "netapi.h"

#include <QListWidget>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TAction;
class TfrxReport;
class TpFIBDatabase;
class TpFIBTransaction;

namespace kwAccounts {
// Catalogue ids of the handouts (the Tags of the menu items that print them).
constexpr int handoutStudent = 42;
constexpr int handoutStaff = 425;
// isUser: the image index of the window's account image, or nothing.
constexpr int accountImage = 8;
constexpr int noImage = -1;
// Characters of ADUSER.LOGIN.
constexpr int aduserLoginLength = 30;
// Texts of the program.
extern const char *const listFailure;      // "Список учетных записей не получен."
extern const char *const entryError;       // "Ошибка №"
extern const char *const createError;      // "Ошибка %d при создании %s"
extern const char *const updateError;      // "Ошибка %d при редактировании"
extern const char *const aduserStatement;  // "update or insert into aduser(login) values (:LOGIN)"
extern const char *const groupInet;        // "inet_users"
extern const char *const groupStud;        // "stud"
extern const char *const groupStudents;    // "Students"
extern const char *const groupStaff;       // "Sotrudniki"
} // namespace kwAccounts

// The sorted list box of account names (ListBox1 of the windows), with the lookup isUser needs.
class TkwAccountListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TkwAccountListBox(QWidget *parent = nullptr);

    // The account list: clears the list and fills it with the ordinary accounts of the account
    // server. A failed call, or one that gives no buffer, leaves the list empty and says so with
    // the reason (AccountServerFailureText), which also goes to the log in the directory's words.
    // A name that cannot be added is replaced by "Ошибка №" and its position (from 0).
    // Returns whether the list was filled.
    bool Fill();
    // Whether the login is on the list, ignoring letter case.
    bool containsLogin(const QString &login) const;
    QStringList names() const;
    void clearNames();

signals:
    // The list was filled or cleared: isUser of every person may have changed.
    void accountsChanged();

private:
    void addName(const QString &name);
    QSet<QString> m_folded;
};

// isUser of a person: 8 when the login is not empty and on the list (ignoring case), else -1.
int isUser(const QString &login, const TkwAccountListBox *list);

// Writes every login into ADUSER with "update or insert" (the login as a parameter), in a
// transaction of its own committed at the end (what the windows keep in the common transaction is
// left alone). A login longer than the column is left out and named in one warning.
void StoreAccountLogins(const QStringList &logins, TpFIBDatabase *database, QWidget *parent = nullptr);

// "Получить список" of the student window up to its reopen: the account list, then ADUSER.
// Returns whether the list was filled (ADUSER is written only then).
bool GetStudentAccounts(TkwAccountListBox *list, TpFIBDatabase *database, QWidget *parent = nullptr);

// A password of 6 characters, each a capital or small Latin letter or a digit (the kind first,
// each of the three as likely, then the character), with at least one character of each kind and
// none of the look-alikes I, l, 1, O and 0; drawn from the system's secure random source.
QString GeneratePassword();
// The password button of the student window: a fresh password in a message box, kept nowhere.
void ShowGeneratedPassword(QWidget *parent = nullptr);
// "Генерировать": the login made of a record-book number ("st_12345").
QString StudentLogin(qint64 recordBook);

// The account data (level 2) of a student and of a member of staff.
USER_INFO_2 StudentAccountData(const QString &login, const QString &f, const QString &i, const QString &o,
                               const QString &groupCode, qint64 id, const QString &password);
USER_INFO_2 StaffAccountData(const QString &login, const QString &f, const QString &i, const QString &o,
                             const QString &password);

// A person whose account is made: login, surname, name, patronymic; for a student also the
// group and the student's ID.
struct TAccountPerson {
    QString login;
    QString f, i, o;
    QString groupCode;
    qint64 id = 0;
};

// Why the last call on the account server failed, in words for the user: the server not set or
// not reachable, an unencrypted connection refused, TLS refused or the certificate not trusted,
// the bind refused, no password, the base not set or not there, too few rights; otherwise the
// directory's own words. Empty when nothing is known.
QString AccountServerFailureText();

// Creates the account with a fresh password or, when it exists (2224), gives it the data and the
// new password; any other failure shows "Ошибка %d при создании %s" (or "Ошибка %d при
// редактировании") with the reason on the next line and stops: nothing is printed. Then the groups (a student ends in inet_users,
// stud and Students, and in no other group of the groups base; a member of staff joins
// Sotrudniki and inet_users; their results are not reported), then `refresh` (the window's list
// of accounts), then the handout (42 or 425) is printed with "user_name" and "password".
// Returns whether the handout was printed. Errors of the report pass as exceptions.
bool NewStudentAccount(const TAccountPerson &student, TfrxReport *report, TpFIBDatabase *database,
                       const std::function<void()> &refresh, QWidget *parent = nullptr);
bool NewStaffAccount(const TAccountPerson &person, TfrxReport *report, TpFIBDatabase *database,
                     const std::function<void()> &refresh, QWidget *parent = nullptr);
// The same on the data module's report and connection.
bool NewStudentAccount(const TAccountPerson &student, const std::function<void()> &refresh, QWidget *parent = nullptr);
bool NewStaffAccount(const TAccountPerson &person, const std::function<void()> &refresh, QWidget *parent = nullptr);

// Loads the handout of the catalogue (reportId), sets "user_name" and "password" (texts in single
// quotes), prepares it and prints it at once; the password variable is cleared afterwards.
// Throws EfrxError when the catalogue has no such report. Returns whether it was printed.
bool PrintAccountHandout(int reportId, const QString &login, const QString &password, TfrxReport *report,
                         TpFIBDatabase *database);

// A handout chosen in a report menu (the catalogue report 42 or 425 filed in the window's menu).
// Its password exists only while it is given, so the handout is printed by the account command
// (`command`: the window's aNewAccount), which gives the account a new password, after the
// user's yes. Refused with a warning that says why, and nothing done, when the role has not the
// command, when no person is chosen (`person` null; `choose` says where to choose one) or when
// the person has no login (`noLogin` says how one is given). Returns whether the command ran.
bool HandoutFromMenu(const QString &report, TAction *command, const TAccountPerson *person, const QString &choose,
                     const QString &noLogin, QWidget *parent = nullptr);

// What prints a prepared handout: by default the report's own print (with its print dialog).
// Tests and automation put their own; returns the previous one.
using THandoutPrinter = std::function<bool(TfrxReport *report)>;
THandoutPrinter SetHandoutPrinter(THandoutPrinter printer);
