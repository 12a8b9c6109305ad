// The account routines that the student, applicants and personnel windows share.
#include "kwAccounts.h"

#include "data.h"
#include "FIBAliasStore.h"
#include "frxclass.h"
#include "frxprepared.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "messages.h"
#include "TFIBSQLMonitor.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "testldap.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kalmora::test;

namespace {

// Gives "<prefix>_" followed by a random number below 100000000, zero-padded to eight digits (for
// example "st_00042017"). The random part makes it unlikely that a run's new accounts meet
// accounts left in the directory by earlier runs.
QString freshLogin(const char *prefix) {
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->bounded(100000000), 8, 10,
                                                                  QLatin1Char('0'));
}

// Answers every message box with OK and keeps its text.
class Messages {
public:
    // The hook lambda captures this, and the hook that was active before is kept. The destructor
    // puts that hook back, so only boxes raised while this object lives are recorded and answered
    // with OK.
    Messages() {
        m_previous = setMessageHook([this](const TMessageInfo &info) {
            texts << info.text;
            return QMessageBox::Ok;
        });
    }
    ~Messages() { setMessageHook(m_previous); }
    // The text of each box, in the order the boxes were raised.
    QStringList texts;

private:
    TMessageHook m_previous;
};

// Handouts go to PDF files of the test's folder; each printed one is read back with pdftotext.
class Printer {
public:
    // Each handout is written to privateDir() as handout<n>.pdf, where n is the number of files
    // printed before it: handout0.pdf, then handout1.pdf, and so on. The lambda hands
    // report->print()'s result back to the program.
    Printer() {
        m_previous = SetHandoutPrinter([this](TfrxReport *report) {
            const QString path = privateDir() + QStringLiteral("/handout%1.pdf").arg(files.size());
            // With no dialog, printing runs without anyone at the screen.
            report->printOptions()->setShowDialog(false);
            report->printOptions()->setPrintToFile(path);
            const bool ok = report->print();
            // Clearing the target file afterwards means the same report's later prints are not
            // sent to this path.
            report->printOptions()->setPrintToFile(QString());
            // The path is recorded whether or not print succeeded, so files.size() counts print
            // attempts.
            files << path;
            return ok;
        });
    }
    ~Printer() { SetHandoutPrinter(m_previous); }
    // Runs pdftotext on file n with -layout and "-" as the output, so the text arrives on standard
    // output. It waits at most 60 seconds and returns whatever output was read, decoded as UTF-8.
    QString text(int n) const {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), files.at(n), QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QStringList files;

private:
    THandoutPrinter m_previous;
};

// The login and password of a handout's text.
struct Credentials2 {
    QString login, password;
};
// Each pattern takes the first run of non-space characters after its label. If a label is absent,
// captured(1) of the failed match is an empty string. The expressions are static, so they are
// compiled once for all calls.
Credentials2 readHandout(const QString &text) {
    static const QRegularExpression login(QStringLiteral("Логин:\\s*(\\S+)"));
    static const QRegularExpression password(QStringLiteral("Пароль:\\s*(\\S+)"));
    return {login.match(text).captured(1), password.match(text).captured(1)};
}

// The data module on the run's database with the report components, as the program makes it.
class DataModule {
public:
    // The alias KWACC names the run's database with the sysdba user name, role RECTOR and charset
    // WIN1251, and holds no password. ISC_USER and ISC_PASSWORD supply the credentials to the
    // Firebird client. The alias and both variables are set before InitializeUnits and the
    // TdmCommonData constructor, which is given the alias name. The report components are set up
    // on the finished module.
    DataModule() {
        const Credentials c = sysdba();
        FIBAliasStore::save(QStringLiteral("KWACC"), TFIBAlias{database(), {"user_name=" + c.user, "sql_role_name=RECTOR",
                                                                          "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        InitializeUnits();
        data = std::make_unique<TdmCommonData>(QStringList{QStringLiteral("KWACC")});
        SetupReportComponents(*data);
    }
    // The module is destroyed first, while the credentials are still in the environment, and only
    // then are the variables removed.
    ~DataModule() {
        data.reset();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }
    std::unique_ptr<TdmCommonData> data;
};

// A function-local static: it is built on its first use by any test and destroyed at program exit,
// so every test in this file shares one module and one connection.
DataModule &dm() {
    static DataModule module;
    return module;
}

// Reads all rows of aduser with a query of its own on the module's database. Callers count how
// often a login occurs, so duplicate rows stay in the result.
QStringList aduserLogins() {
    TpFIBQuery q;
    q.setDatabase(dm().data->pFIBDatabase1);
    q.setSQL(QStringLiteral("select login from aduser order by login"));
    q.execQuery();
    QStringList out;
    while (!q.eof()) {
        out << q.value(QStringLiteral("LOGIN")).toString();
        q.next();
    }
    q.close();
    return out;
}

// A fixture parameterised by the directory kind. INSTANTIATE_TEST_SUITE_P below runs each of its
// tests once for ActiveDirectory and once for Rfc2307.
class Accounts : public ::testing::TestWithParam<TDirectoryKind> {
protected:
    // An ASSERT in SetUp stops the test, so no test body runs without a connection. The account
    // server settings are replaced with those of the test's kind.
    void SetUp() override {
        ASSERT_TRUE(dm().data->Connected());
        SetNetApiSettings(directorySettings(GetParam()));
    }
    // Tests that change the settings mid-test rely on this reset so that the next test starts
    // clean.
    void TearDown() override { ResetNetApiSettings(); }
    TDirectoryKind kind() const { return GetParam(); }
};

// Each of 3000 draws must be six letters or digits containing at least one capital, one small
// letter and one digit. Up to five repeats among the 3000 are tolerated before the test reports
// that passwords repeat.
TEST(AccountPasswords, SixCharactersOfTheAlphabetWithEveryKind) {
    QSet<QString> seen;
    QSet<QChar> characters;
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{6}$"));
    for (int n = 0; n < 3000; ++n) {
        const QString p = GeneratePassword();
        ASSERT_TRUE(form.match(p).hasMatch()) << p.toStdString();
        EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[A-Z]")))) << p.toStdString();
        EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[a-z]")))) << p.toStdString();
        EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[0-9]")))) << p.toStdString();
        seen.insert(p);
        for (QChar c : p)
            characters.insert(c);
    }
    EXPECT_GE(seen.size(), 2995) << "passwords repeat";
    // Every character of the alphabet is drawn, but none a reader takes for another.
    EXPECT_EQ(characters.size(), 57);
    for (QChar lookAlike : QStringLiteral("Il1O0"))
        EXPECT_FALSE(characters.contains(lookAlike)) << QString(lookAlike).toStdString();
}

// Each call raises one box, which the hook answers with OK. Two calls must give two boxes showing
// a password in the same six-character form, and the two passwords must differ.
TEST(AccountPasswords, PasswordButtonShowsAFreshPasswordEachTime) {
    Messages boxes;
    ShowGeneratedPassword();
    ShowGeneratedPassword();
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(boxes.texts[0]).hasMatch());
    EXPECT_NE(boxes.texts[0], boxes.texts[1]);
}

// StudentLogin prefixes the record number with "st_". The full name joins surname, name and
// patronymic with single spaces. The student comment is the group, "№" and the record number.
// Staff data has an empty comment but the same flags as student data.
TEST(AccountData, StudentAndStaffAccountsAndLogins) {
    EXPECT_EQ(StudentLogin(12345), QStringLiteral("st_12345"));
    const USER_INFO_2 s = StudentAccountData(QStringLiteral("st_1"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                                             QStringLiteral("Иванович"), QStringLiteral("ИС-21"), 77, QStringLiteral("Ab1cde"));
    EXPECT_EQ(s.usri2_full_name, QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(s.usri2_comment, QStringLiteral("ИС-21 №77"));
    EXPECT_EQ(s.usri2_flags, 0x10001u);
    EXPECT_EQ(s.usri2_priv, USER_PRIV_USER);
    EXPECT_EQ(s.usri2_acct_expires, TIMEQ_FOREVER);
    EXPECT_TRUE(s.usri2_home_dir.isEmpty() && s.usri2_script_path.isEmpty());
    const USER_INFO_2 p = StaffAccountData(QStringLiteral("ivanov"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                                           QStringLiteral("Иванович"), QStringLiteral("Ab1cde"));
    EXPECT_TRUE(p.usri2_comment.isEmpty());
    EXPECT_EQ(p.usri2_flags, 0x10001u);
}

// With nothing fetched, and with a null list, isUser gives -1. After a fill from the RFC 2307
// directory, every spelling of an existing login gives the same 8, whatever its letter case. An
// unknown login, an empty one, a shortened form of an existing one and a name ending in "$" all
// give -1.
TEST(AccountList, IsUserIgnoresCaseAndNeedsALogin) {
    TkwAccountListBox list;
    EXPECT_EQ(list.objectName(), QStringLiteral("ListBox1"));
    EXPECT_EQ(isUser(QStringLiteral("st_1"), &list), -1) << "nothing fetched yet";
    SetNetApiSettings(directorySettings(TDirectoryKind::Rfc2307));
    ASSERT_TRUE(list.Fill());
    ResetNetApiSettings();
    const struct {
        const char *login;
        int expected;
    } cases[] = {{"px_user_001", 8}, {"PX_USER_001", 8}, {"Px_User_520", 8}, {"px_user_9999", -1}, {"", -1},
                 {"px_user_00", -1}, {"pc01$", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(isUser(QString::fromUtf8(c.login), &list), c.expected) << c.login;
    EXPECT_EQ(isUser(QStringLiteral("px_user_001"), nullptr), -1);
}

// The new login starts with a capital "Zz". It must come after "old_account", which holds only
// when case is ignored: in character-code order 'Z' (0x5A) sorts before 'o' (0x6F).
TEST(AccountList, SortedIgnoringLetterCase) {
    SetNetApiSettings(directorySettings(TDirectoryKind::ActiveDirectory));
    USER_INFO_2 u = StaffAccountData(freshLogin("Zz"), QStringLiteral("Зуев"), QStringLiteral("Захар"),
                                     QStringLiteral("Зиновьевич"), GeneratePassword());
    // Adds the account through NetUserAdd at level 2 with the ActiveDirectory settings, before the
    // list is filled.
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
    TkwAccountListBox list;
    ASSERT_TRUE(list.Fill());
    ResetNetApiSettings();
    const QStringList names = list.names();
    QStringList expected = names;
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, expected);
    EXPECT_GT(names.indexOf(u.usri2_name), names.indexOf(QStringLiteral("old_account")));
}

// A successful Fill raises no box, holds at least the seed accounts, and is sorted ignoring case.
// A failed Fill empties the list, raises one box, and leaves isUser unable to find names it found
// before. accountsChanged fires once per Fill, failed or not: the count goes from 1 to 2.
TEST_P(Accounts, ListIsSortedAndFailureLeavesItEmptyAndSaysWhy) {
    TkwAccountListBox list;
    int changes = 0;
    QObject::connect(&list, &TkwAccountListBox::accountsChanged, [&changes] { ++changes; });
    Messages boxes;
    ASSERT_TRUE(list.Fill());
    EXPECT_TRUE(boxes.texts.isEmpty());
    const QStringList names = list.names();
    // Other tests of the run may add accounts meanwhile: the seed is all there.
    EXPECT_GE(names.size(), directory().accounts + 1);
    EXPECT_TRUE(list.containsLogin(QStringLiteral("old_account")));
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(changes, 1);
    TNetApiSettings down = directorySettings(kind());
    // Port 1 on the loopback address is used as a server that cannot be reached.
    down.server = QStringLiteral("ldap://127.0.0.1:1");
    SetNetApiSettings(down);
    EXPECT_FALSE(list.Fill());
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Список учетных записей не получен.\n"
                                                      "Сервер учетных записей ldap://127.0.0.1:1 недоступен.")});
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(isUser(names.first(), &list), -1);
    EXPECT_EQ(changes, 2);
}

// Each reason the account server cannot be used reaches the user in words, and the log in the
// directory's.
TEST(AccountList, FailureSaysWhy) {
    // Each case spoils one setting of a working ActiveDirectory configuration. Fill must then fail
    // with one box that starts with the common heading followed by that case's reason. It must
    // also write exactly one log message, which contains NetApiLastError(), and leave the list
    // empty.
    const Directory &d = directory();
    const QString missing = QStringLiteral("ou=nowhere,") + d.usersBase(TDirectoryKind::ActiveDirectory);
    struct Case {
        const char *what;
        std::function<void(TNetApiSettings &)> change;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"no server", [](TNetApiSettings &s) { s.server.clear(); },
         QStringLiteral("Сервер учетных записей не задан: укажите его адрес (Server) в разделе [NetApi] файла настроек.")},
        {"unreachable", [](TNetApiSettings &s) { s.server = QStringLiteral("ldaps://127.0.0.1:1"); },
         QStringLiteral("Сервер учетных записей ldaps://127.0.0.1:1 недоступен.")},
        {"unencrypted", [](TNetApiSettings &s) { s.startTls = false; },
         QStringLiteral("Соединение с сервером учетных записей %1 не было бы зашифровано").arg(d.uri)},
        {"certificate not trusted", [&](TNetApiSettings &s) { s.caCertFile = d.otherCaFile; },
         QStringLiteral("Защищенное соединение с сервером учетных записей %1 не установлено: сертификат сервера не "
                        "подтвержден центром сертификации из файла %2.")
             .arg(d.uri, d.otherCaFile)},
        {"wrong password", [](TNetApiSettings &) { qputenv("KALMORA_LDAP_PASSWORD", "wrong"); },
         QStringLiteral("Сервер учетных записей %1 отклонил вход: неверное имя %2 или пароль.").arg(d.uri, d.appDn)},
        {"no base", [](TNetApiSettings &s) { s.usersBase.clear(); },
         QStringLiteral("Не задан раздел каталога с учетными записями (UsersBase) в разделе [NetApi] файла настроек.")},
        {"base not there", [&](TNetApiSettings &s) { s.usersBase = missing; },
         QStringLiteral("На сервере учетных записей %1 нет раздела %2.").arg(d.uri, missing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TNetApiSettings s = directorySettings(TDirectoryKind::ActiveDirectory);
        c.change(s);
        SetNetApiSettings(s);
        // qInstallMessageHandler takes a plain function pointer, so the handler lambda cannot
        // capture anything. It therefore appends to a static list, which is cleared for each case.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
        Messages boxes;
        TkwAccountListBox list;
        EXPECT_FALSE(list.Fill());
        // The earlier handler is restored right after Fill, so only Fill's own messages are
        // counted.
        qInstallMessageHandler(previous);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("Список учетных записей не получен.\n") + c.reason))
            << boxes.texts.first().toStdString();
        EXPECT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.join(QString()).contains(NetApiLastError())) << logged.join(QString()).toStdString();
        EXPECT_FALSE(NetApiLastError().isEmpty());
        EXPECT_EQ(list.count(), 0);
    }
    ResetNetApiSettings();
}

// Fetching the same list twice must not store any login twice. The set of stored logins must be as
// large as the stored list, and each listed name must occur exactly once.
TEST_P(Accounts, AduserHoldsEveryListedLoginOnceHoweverOftenFetched) {
    TkwAccountListBox list;
    TdmCommonData &data = *dm().data;
    Messages boxes;
    ASSERT_TRUE(GetStudentAccounts(&list, data.pFIBDatabase1));
    ASSERT_TRUE(GetStudentAccounts(&list, data.pFIBDatabase1));
    // Written in a transaction of its own: committed (read below on another connection), and the
    // common transaction, which the windows' datasets read in, is not committed under them.
    EXPECT_TRUE(boxes.texts.isEmpty());
    const QStringList stored = aduserLogins();
    const QSet<QString> unique(stored.begin(), stored.end());
    EXPECT_EQ(unique.size(), stored.size());
    for (const QString &name : list.names())
        EXPECT_EQ(stored.count(name), 1) << name.toStdString();
}

// The login with a quote and the one that reads as SQL statements are both stored literally, once
// each. The quoted login is passed twice but is stored once. Of the two long logins, 30 characters
// is accepted and 31 is skipped with a single box that names the skipped login.
TEST(AccountList, LoginsAreParametersAndTooLongOnesAreSkippedWithAMessage) {
    TdmCommonData &data = *dm().data;
    Messages boxes;
    const QString quoted = QStringLiteral("o'brien_%1").arg(QRandomGenerator::global()->bounded(100000));
    const QString injected = QStringLiteral("x'); delete from aduser; --");
    const QString tooLong = QString(31, QLatin1Char('a'));
    const QString exact = QString(30, QLatin1Char('b'));
    StoreAccountLogins({quoted, injected, tooLong, exact, quoted}, data.pFIBDatabase1);
    const QStringList stored = aduserLogins();
    EXPECT_EQ(stored.count(quoted), 1);
    EXPECT_EQ(stored.count(injected), 1);
    EXPECT_EQ(stored.count(exact), 1);
    EXPECT_FALSE(stored.contains(tooLong));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(tooLong));
}

// One run covers two steps. First the account is made, printed, listed and stored in aduser. Then
// it is renewed with a new password that still logs in with the same groups. Finally the password
// must appear in no SQL statement, no log message and the report's password variable.
TEST_P(Accounts, StudentAccountIsMadeThenRenewedAndEachHandoutLogsIn) {
    TdmCommonData &data = *dm().data;
    Printer printer;
    Messages boxes;
    TkwAccountListBox list;
    TFIBSQLMonitor monitor;
    QStringList sql;
    // The monitor collects the text of every statement sent through the client library during the
    // test.
    monitor.OnSQL = [&sql](TFIBSQLMonitor &, const QString &text, TFIBTraceFlag) { sql << text; };
    QStringList logged;
    // The message handler must be a capture-less lambda, so it reaches the test's list through
    // this static pointer.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previousHandler = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });

    TAccountPerson student{freshLogin("st"), QStringLiteral("Смирнова"), QStringLiteral("Ольга"),
                           QStringLiteral("Петровна"), QStringLiteral("ЭК-31"), 4242};
    int refreshed = 0;
    // NewStudentAccount calls this once after making the account. Here it refetches the list, so
    // the new login becomes visible to isUser.
    auto refresh = [&] {
        ++refreshed;
        GetStudentAccounts(&list, data.pFIBDatabase1);
    };
    ASSERT_TRUE(NewStudentAccount(student, refresh));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(isUser(student.login, &list), 8) << "the list shows the new account";
    EXPECT_EQ(aduserLogins().count(student.login), 1);
    ASSERT_EQ(printer.files.size(), 1);
    const QString first = printer.text(0);
    const Credentials2 c1 = readHandout(first);
    EXPECT_EQ(c1.login, student.login) << first.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(c1.password).hasMatch()) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("студента")));
    const QString dn = accountDn(kind(), c1.login);
    ASSERT_FALSE(dn.isEmpty());
    EXPECT_TRUE(canBind(dn, c1.password));
    EXPECT_EQ(groupsOf(kind(), student.login),
              (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud"), QStringLiteral("Students")}));
    const QString users = directory().usersBase(kind());
    // The attribute that holds the login is sAMAccountName in the ActiveDirectory layout and uid
    // in RFC 2307.
    const QString filter = QStringLiteral("(%1=%2)").arg(kind() == TDirectoryKind::ActiveDirectory ? "sAMAccountName" : "uid",
                                                          student.login);
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("description")), QStringList{QStringLiteral("ЭК-31 №4242")});
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("displayName")), QStringList{QStringLiteral("Смирнова Ольга Петровна")});

    // The same student again: the account exists (2224) and gets a new password.
    ASSERT_TRUE(NewStudentAccount(student, refresh));
    ASSERT_EQ(printer.files.size(), 2);
    const Credentials2 c2 = readHandout(printer.text(1));
    EXPECT_EQ(c2.login, student.login);
    EXPECT_TRUE(canBind(dn, c2.password));
    // A new password can equal the old one by chance, so the old one is expected to fail only when
    // the two differ.
    if (c2.password != c1.password) {
        EXPECT_FALSE(canBind(dn, c1.password));
    }
    EXPECT_EQ(groupsOf(kind(), student.login),
              (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud"), QStringLiteral("Students")}));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();

    // The earlier handler is restored before the checks below read the collected messages.
    qInstallMessageHandler(previousHandler);
    // The passwords went to the handouts only.
    for (const QString &password : {c1.password, c2.password}) {
        for (const QString &line : sql)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
        for (const QString &line : logged)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
        // After printing, the report's password variable must not still hold either password.
        EXPECT_FALSE(data.frxReport1->variable(QStringLiteral("password")).contains(password));
    }
    EXPECT_FALSE(sql.isEmpty()) << "the monitor saw the statements";
}

// A staff account joins inet_users and Sotrudniki, and its handout says "сотрудника". It gets no
// description attribute. Calling again with the same login renews the password, prints a second
// handout and raises no box.
TEST_P(Accounts, StaffAccountJoinsItsGroupsAndPrints425) {
    Printer printer;
    Messages boxes;
    TAccountPerson person{freshLogin("staff"), QStringLiteral("Кузнецов"), QStringLiteral("Павел"),
                          QStringLiteral("Андреевич"), {}, 0};
    int refreshed = 0;
    ASSERT_TRUE(NewStaffAccount(person, [&] { ++refreshed; }));
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(printer.files.size(), 1);
    const QString text = printer.text(0);
    EXPECT_TRUE(text.contains(QStringLiteral("сотрудника"))) << text.toStdString();
    const Credentials2 c = readHandout(text);
    EXPECT_EQ(c.login, person.login);
    EXPECT_TRUE(canBind(accountDn(kind(), person.login), c.password));
    EXPECT_EQ(groupsOf(kind(), person.login), (QStringList{QStringLiteral("inet_users"), QStringLiteral("Sotrudniki")}));
    const QString users = directory().usersBase(kind());
    const QString filter = QStringLiteral("(%1=%2)").arg(kind() == TDirectoryKind::ActiveDirectory ? "sAMAccountName" : "uid",
                                                          person.login);
    EXPECT_TRUE(ldapValues(users, filter, QStringLiteral("description")).isEmpty());
    // An existing staff login is renewed without a message.
    ASSERT_TRUE(NewStaffAccount(person, [] {}));
    EXPECT_EQ(printer.files.size(), 2);
    EXPECT_TRUE(canBind(accountDn(kind(), person.login), readHandout(printer.text(1)).password));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// A server that cannot be reached makes both commands fail with the same error 1722 text naming
// the login. Neither prints a handout, neither calls refresh, and no account is left in the
// directory.
TEST_P(Accounts, FailureStopsWithTheErrorAndPrintsNothing) {
    Printer printer;
    Messages boxes;
    int refreshed = 0;
    const auto refresh = [&] { ++refreshed; };
    // Server down: the account cannot be made.
    TNetApiSettings down = directorySettings(kind());
    down.server = QStringLiteral("ldap://127.0.0.1:1");
    SetNetApiSettings(down);
    const TAccountPerson student{freshLogin("st"), QStringLiteral("Орлов"), QStringLiteral("Олег"), QStringLiteral("Олегович"),
                                 QStringLiteral("ИС-21"), 5};
    EXPECT_FALSE(NewStudentAccount(student, refresh));
    EXPECT_FALSE(NewStaffAccount(student, refresh));
    const QString unreachable =
        QStringLiteral("Ошибка 1722 при создании %1\nСервер учетных записей ldap://127.0.0.1:1 недоступен.").arg(student.login);
    EXPECT_EQ(boxes.texts, (QStringList{unreachable, unreachable}));
    // A bind that may read but not write: a new account is refused, an existing one cannot be changed.
    // (A new RFC 2307 account needs the next free uidNumber of the whole base, more than this
    // bind may read: its failure is the server's limit.)
    boxes.texts.clear();
    // The expected code for refusing a new account depends on the directory kind; the comment
    // above gives the reason.
    const int refused = kind() == TDirectoryKind::Rfc2307 ? 1816 : 5;
    TNetApiSettings reader = directorySettings(kind());
    reader.bindDn = directory().limitedDn;
    SetNetApiSettings(reader);
    EXPECT_FALSE(NewStudentAccount(student, refresh));
    // "old_account" exists in the seed, so this call edits an account rather than making one. The
    // refusal names the bind DN that lacks rights.
    EXPECT_FALSE(NewStaffAccount(TAccountPerson{QStringLiteral("old_account"), QStringLiteral("Старый"), {}, {}, {}, 0}, refresh));
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Ошибка %1 при создании %2\n").arg(refused).arg(student.login)))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.texts[1], QStringLiteral("Ошибка 5 при редактировании\nУ учетной записи %1 не хватает прав на сервере "
                                             "учетных записей.")
                                  .arg(reader.bindDn));
    EXPECT_TRUE(printer.files.isEmpty());
    EXPECT_EQ(refreshed, 0);
    EXPECT_TRUE(accountDn(kind(), student.login).isEmpty());
}

// The account is made but its groups cannot be joined (the groups base holds none of them): the
// clerk is told so, the handout with the only copy of the password is still printed, and the
// command does not report success.
TEST_P(Accounts, GroupsNotJoinedAreReportedNotPassedOffAsSuccess) {
    Printer printer;
    Messages boxes;
    TNetApiSettings noGroups = directorySettings(kind());
    // The users base holds none of the groups, so joining them fails after the account has been
    // made.
    noGroups.groupsBase = directory().usersBase(kind());
    SetNetApiSettings(noGroups);
    const TAccountPerson person{freshLogin("nogr"), QStringLiteral("Безгруппов"), QStringLiteral("Глеб"),
                                QStringLiteral("Глебович"), {}, 0};
    // The command returns false even though the account exists and its handout was printed. The
    // single box names the login and both groups, and says that the handout was printed.
    EXPECT_FALSE(NewStaffAccount(person, [] {}));
    ASSERT_EQ(boxes.texts.size(), 1);
    const QString &said = boxes.texts[0];
    EXPECT_TRUE(said.startsWith(QStringLiteral("Учетная запись %1 создана, но не включена в группы:").arg(person.login)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Sotrudniki")) && said.contains(QStringLiteral("inet_users"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Памятка с паролем напечатана."))) << said.toStdString();
    ASSERT_EQ(printer.files.size(), 1);
    EXPECT_TRUE(canBind(accountDn(kind(), person.login), readHandout(printer.text(0)).password));
}

// Runs the Accounts suite for both kinds. The name generator gives each run the suffix
// "DomainStyle" or "Rfc2307".
INSTANTIATE_TEST_SUITE_P(BothKinds, Accounts, ::testing::Values(TDirectoryKind::ActiveDirectory, TDirectoryKind::Rfc2307),
                         [](const auto &info) {
                             return info.param == TDirectoryKind::ActiveDirectory ? std::string("DomainStyle")
                                                                                  : std::string("Rfc2307");
                         });

// No catalogue report has the id 424242, so PrintAccountHandout throws EfrxError before anything
// reaches the printer hook.
TEST(AccountHandout, MissingTemplateIsAnErrorAndNothingPrints) {
    Printer printer;
    TdmCommonData &data = *dm().data;
    EXPECT_THROW(PrintAccountHandout(424242, QStringLiteral("x"), QStringLiteral("Ab1cde"), data.frxReport1,
                                     data.pFIBDatabase1),
                 EfrxError);
    EXPECT_TRUE(printer.files.isEmpty());
}

// The demo handouts show their sample login and password in the designer's preview only: the
// program's report refuses to make a handout of them.
TEST(AccountHandout, DemoTemplatesShowTheirSamplesOnlyWhileDesigning) {
    // Each handout template is loaded by the id in its Tag property. With allowSampleValues false,
    // PrepareReport must throw EfrxSampleValues naming both variables. With it true, preparing
    // succeeds and the prepared pages record both variables as samples.
    TdmCommonData &data = *dm().data;
    TfrxReport &r = *data.frxReport1;
    const QStringList both{QStringLiteral("user_name"), QStringLiteral("password")};
    for (int id : {kwAccounts::handoutStudent, kwAccounts::handoutStaff}) {
        QObject item;
        item.setProperty("Tag", id);
        LoadCatalogueReport(&item, data.pFIBDatabase1, &r, false);
        EXPECT_FALSE(r.fileName().isEmpty()) << id;
        EXPECT_TRUE(r.hasVariable(QStringLiteral("user_name")));
        EXPECT_TRUE(r.hasVariable(QStringLiteral("password")));
        ASSERT_FALSE(r.allowSampleValues) << "the program's report";
        try {
            r.PrepareReport();
            // Reached only if PrepareReport returned without throwing.
            ADD_FAILURE() << "a handout of the samples, report " << id;
        } catch (const EfrxSampleValues &e) {
            EXPECT_EQ(e.variables(), both) << id;
        }
        r.allowSampleValues = true;
        const bool prepared = r.PrepareReport();
        // The flag is reset before the ASSERT, so a failed assertion cannot leave the shared
        // report accepting sample values in later tests.
        r.allowSampleValues = false;
        ASSERT_TRUE(prepared) << id;
        EXPECT_EQ(r.preparedPages()->sampleVariables, both) << id;
    }
}

} // namespace
