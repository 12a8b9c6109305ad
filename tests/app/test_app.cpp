// The application shell against the run's database: connection and title, security
// service, roles, launcher and reopening, events, error handling, About box.
#include "FIBAliasStore.h"
#include "FIBErrors.h"
#include "Main.h"
#include "MonitorSQL.h"
#include "TFIBLoginDialog.h"
#include "TFIBSQLMonitor.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "data.h"
#include "kwAbout.h"
#include "kwApplication.h"
#include "kwSplash.h"
#include "launcher.h"
#include "messages.h"
#include "programinfo.h"
#include "regini.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kalmora::test;

namespace {

// A SYSDBA connection of the test itself.
struct SysdbaConnection {
    // Opened as SYSDBA in the constructor; every statement of the test's own set-up and teardown
    // runs here, apart from the program's connection.
    TpFIBDatabase db;
    TpFIBTransaction tr;
    // The transaction is tied to the database, and made its default, before open(), so execute()
    // and queryValue() on db run in tr without naming it. The write, nowait and read_committed
    // parameters make a second writer fail at once on a locked record instead of waiting.
    SysdbaConnection() {
        const Credentials c = sysdba();
        db.setDatabaseName(database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setDefaultDatabase(&db);
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        db.setDefaultTransaction(&tr);
        db.open();
    }
    // Each statement in a transaction of its own: user management takes effect at commit.
    void exec(const QString &sql, const QVariantMap &params = {}) {
        // The commit runs only when the statement left a transaction open, so each call ends
        // committed and the next one starts in a transaction of its own.
        db.execute(sql, params);
        if (tr.inTransaction())
            tr.commit();
    }
};

// Users, a role and grants made once for the whole program.
struct Accounts {
    ServerUser roleUser;   // a member of KWT_CLERK, which may open "Студенты" only
    ServerUser nameUser;   // a grant to the user name itself: "Группы"
    ServerUser noRoleUser; // no role at all: the role table is unreadable; no names
    // The role's name, "KWT_C" and the process id; it is also the ROLE_NAME of its rows in
    // ROLE_INTERFACE.
    QString role;
};

// Builds the server accounts on the first call and returns the same struct on every later call.
// The flag is set before any statement runs, so a second call never repeats the statements. Each
// name ends in the process id, e.g. pid 4321 gives KWT_R4321, KWT_U4321, KWT_N4321 and the role
// KWT_C4321, so runs in different processes make different users.
Accounts &accounts() {
    static Accounts a;
    static bool made = false;
    if (made)
        return a;
    made = true;
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    // The braces fill name, password and an empty third member.
    a.roleUser = {"KWT_R" + suffix, randomPassword(), {}};
    a.nameUser = {"KWT_U" + suffix, randomPassword(), {}};
    a.noRoleUser = {"KWT_N" + suffix, randomPassword(), {}};
    a.role = "KWT_C" + suffix;
    SysdbaConnection admin;
    // Only these two users get first, middle and last names. The security service reports them to
    // the program, which the tests expect as "(Сидорова И. П.)".
    for (const ServerUser *u : {&a.roleUser, &a.nameUser})
        admin.exec(QStringLiteral("create or alter user %1 password '%2' firstname 'Ирина' middlename 'Петровна' "
                                  "lastname 'Сидорова'")
                       .arg(u->name, u->password));
    // One user without names.
    admin.exec(QStringLiteral("create or alter user %1 password '%2'").arg(a.noRoleUser.name, a.noRoleUser.password));
    // The role gets read access to ROLE_INTERFACE, and so does nameUser under its own name.
    // noRoleUser gets no grant, so for it the table cannot be read at all.
    admin.exec("create role " + a.role);
    admin.exec("grant select on ROLE_INTERFACE to " + a.role);
    admin.exec("grant select on ROLE_INTERFACE to " + a.nameUser.name);
    admin.exec("grant " + a.role + " to " + a.roleUser.name);
    // The rows give the role module 6 and item 3 within it, and give nameUser's own name module 8.
    // These are the tags that RolesDecideWhichModulesAreShown and
    // ItemChecksHideCommandsWithoutAGrant expect.
    admin.exec("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG) values (:R, 6)", {{"R", a.role}});
    admin.exec("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG) values (:R, 6, 3)", {{"R", a.role}});
    admin.exec("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG) values (:R, 8)", {{"R", a.nameUser.name}});
    admin.tr.commit();
    return a;
}

// Goes through accounts(), so if the suite never made the users it creates them first and then
// drops all three.
void dropAccounts() {
    Accounts &a = accounts();
    SysdbaConnection admin;
    for (const ServerUser *u : {&a.roleUser, &a.nameUser, &a.noRoleUser})
        admin.exec("drop user " + u->name);
    admin.tr.commit();
}

// Process events until the condition holds or the time runs out.
template <typename F> bool waitFor(F condition, int ms = 10000) {
    // Runs the event loop in slices of at most 50 ms and tests the condition before each slice. An
    // already true condition returns at once. Once more than ms milliseconds have passed, false is
    // returned with the condition still unmet.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Records every message box and answers it.
struct MessageRecorder {
    // Each box the hook received, in the order it came, with its text, detail and buttons.
    QList<TMessageInfo> shown;
    // The button returned for boxes that offer it; tests set Yes to accept questions.
    QMessageBox::StandardButton answer = QMessageBox::No;
    TMessageHook previous;
    MessageRecorder() {
        // The recorder never shows a box. A box that offers Ok but not the chosen answer gets Ok,
        // and any other box gets the chosen answer. With answer Yes, an information box offering
        // only Ok returns Ok, and a Yes/No question returns Yes. With the default No, a
        // Yes/No/Cancel close query returns No.
        previous = setMessageHook([this](const TMessageInfo &m) {
            shown.append(m);
            return m.buttons.testFlag(QMessageBox::Ok) && !m.buttons.testFlag(answer) ? QMessageBox::Ok : answer;
        });
    }
    // Puts back the hook that was active before this recorder, so each test's fixture member
    // leaves the hook as it found it.
    ~MessageRecorder() { setMessageHook(previous); }
    // A substring test over every recorded text, so a box only has to include the wanted phrase.
    bool contains(const QString &text) const {
        for (const TMessageInfo &m : shown)
            if (m.text.contains(text))
                return true;
        return false;
    }
};

// Starts the shell like the program does: alias to the run's database, the given user.
class Shell {
public:
    // Mirrors the program's start. The alias is saved in the store with the run's database, user,
    // role and character set, but no password. User and password go to ISC_USER and ISC_PASSWORD,
    // where the login step finds them. With no arguments the alias alone is passed, as a user
    // would start the program. The data module connects in its constructor, before the main window
    // is built on it.
    Shell(const QString &user, const QString &password, const QString &role, QStringList arguments = {},
          const QString &alias = QStringLiteral("KWTEST")) {
        QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
        FIBAliasStore::save(alias, TFIBAlias{database(), {"user_name=" + user, "sql_role_name=" + role,
                                                          "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", user.toUtf8());
        qputenv("ISC_PASSWORD", password.toUtf8());
        if (arguments.isEmpty())
            arguments << alias;
        InitializeUnits();
        data = std::make_unique<TdmCommonData>(arguments);
        main = std::make_unique<TfrmMain>(data.get(), arguments);
    }
    // The main window goes first because it holds a raw pointer to the data module. The variables
    // are cleared last, so the next Shell reads only what it sets itself.
    ~Shell() {
        main.reset();
        data.reset();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }
    // Calls Update() on every module action, so visibility and enabled state reflect the current
    // connection's grants before a test reads them.
    void updateActions() {
        for (TAction *a : main->BaseActionList())
            a->Update();
    }
    std::unique_ptr<TdmCommonData> data;
    std::unique_ptr<TfrmMain> main;
};

// Shell cannot be copied or moved, since it has unique_ptr members and a user-declared destructor.
// Returning and initialising from this prvalue works only through C++17's guaranteed copy elision.
Shell adminShell(QStringList arguments = {}) {
    const Credentials c = sysdba();
    return Shell(c.user, c.password, "RECTOR", arguments);
}

// A small module window class registered for a module number.
int g_created = 0;
// The factory behind every registered test module. It counts the windows it makes in g_created and
// names them frmTest1, frmTest2 and so on. It adds each to the mdi area of frmMain, so a main
// window must exist when a module is launched. Widget and subwindow both delete themselves on
// close.
QWidget *createTestWindow() {
    ++g_created;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("frmTest%1").arg(g_created));
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = frmMain->mdiArea()->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

// Each test gets freshly registered test windows, an empty "Окна" section and a message recorder.
// The accounts are shared by the whole suite.
class ShellTest : public ::testing::Test {
protected:
    // Made once before the first test and dropped after the last one, so every test meets the same
    // users and role.
    static void SetUpTestSuite() { accounts(); }
    static void TearDownTestSuite() { dropAccounts(); }
    void SetUp() override {
        // Clears the windows recorded by an earlier test, which would otherwise reopen when a main
        // window is shown.
        programSettings().EraseSection(QStringLiteral("Окна"));
        // Module 13 is left out of this list, so its action exists but opens nothing, as
        // LauncherCreatesOneWindowPerModuleAndBringsItToFront checks.
        for (int tag : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 14, 17})
            RegisterModuleWindow(tag, QStringLiteral("TfrmTest"), createTestWindow);
        // The counter is reset after registration, so each test counts only the windows it causes
        // itself.
        g_created = 0;
    }
    void TearDown() override {
        for (int tag : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 14, 17})
            UnregisterModuleWindow(tag);
    }
    // Constructed before each test body, so every box shown during the test is recorded and
    // answered without blocking.
    MessageRecorder messages;
};

} // namespace

// The SYSDBA start must connect and end with no box at all, and both titles must match what the
// data module reports.
TEST_F(ShellTest, TitleCaptionAndCurrentUserDisplay) {
    Shell shell = adminShell();
    ASSERT_TRUE(shell.data->Connected());
    EXPECT_FALSE(shell.data->TerminationRequested());
    const Credentials c = sysdba();
    // The title grows in two steps, the alias, then the user and the role; the main window adds
    // the user display string.
    // SYSDBA asking for RECTOR is granted no role by the server: the title says what the server says.
    const QString title = QStringLiteral("Velmont Kalmora (KWTEST): %1 без роли").arg(c.user);
    // Read from the data module after the server's answer: "без роли" stands where the role
    // granted by the server would be.
    EXPECT_EQ(shell.data->Title(), title);
    EXPECT_EQ(shell.main->windowTitle(), MainWindowCaption(title, shell.data->CurrentUserDisplay()));
    EXPECT_EQ(shell.data->CurrentDbUser(), "SYSDBA");
    EXPECT_TRUE(shell.data->IsAdministrator());
    // Here the role asked for is expected, although the title above shows that the server granted
    // none.
    EXPECT_EQ(shell.data->CurrentRoleName(), "RECTOR");
    EXPECT_GE(shell.data->CurrentYear(), 2000);
    // value(0) yields a default TMessageInfo on an empty list, so the failure text can be built
    // even when the list is empty.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
}

// Two starts in turn. The inner scope ends the first Shell before the second is built.
TEST_F(ShellTest, SecurityServiceGivesTheUsersNames) {
    {
        Shell shell(accounts().roleUser.name, accounts().roleUser.password, accounts().role);
        ASSERT_TRUE(shell.data->Connected());
        EXPECT_EQ(shell.data->CurrentUserDisplay(), QStringLiteral("(Сидорова И. П.)"));
        // The user display follows the title after " - ", which is what MainWindowCaption produces
        // for a non-empty display.
        EXPECT_EQ(shell.main->windowTitle(), shell.data->Title() + QStringLiteral(" - (Сидорова И. П.)"));
        EXPECT_EQ(shell.data->CurrentDbUser(), accounts().roleUser.name);
        EXPECT_FALSE(shell.data->IsAdministrator());
    }
    // A user whose names the server does not know: the title is the program's title alone, with
    // no empty brackets or dots.
    Shell shell(accounts().noRoleUser.name, accounts().noRoleUser.password, "NONE");
    // noRoleUser was created without names, so the display must come back empty and nothing is
    // appended to the title.
    ASSERT_TRUE(shell.data->Connected());
    EXPECT_TRUE(shell.data->CurrentUserDisplay().isEmpty()) << shell.data->CurrentUserDisplay().toStdString();
    EXPECT_EQ(shell.main->windowTitle(),
              QStringLiteral("Velmont Kalmora (KWTEST): %1 без роли").arg(accounts().noRoleUser.name));
}

// Answers the real login dialog each time it comes up, with the next of the given answers
// (a password, or a null string for "Отмена"), and records what the dialog showed.
struct LoginAnswers {
    // What the dialog held when it came up, read before the answer is typed in.
    struct Seen {
        QString user;
        QString password;
        QString message;
    };
    // Consumed from the front, one answer per dialog. A null entry, or an empty list, cancels the
    // dialog.
    QStringList answers;
    QList<Seen> seen;
    // Polls every 20 ms while the dialog's own modal loop runs. The timer fires inside that loop,
    // so it can answer a dialog shown during a constructor.
    QTimer timer;
    explicit LoginAnswers(QStringList list) : answers(std::move(list)) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Only a visible TFIBLoginDialog that is the active modal widget counts. On ticks
            // where none is up, nothing is consumed.
            auto *dialog = qobject_cast<TFIBLoginDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The message label's text is taken only while it is visible, so the first, silent
            // showing records an empty message.
            seen.append({dialog->userEdit()->text(), dialog->passwordEdit()->text(),
                         dialog->messageLabel()->isVisible() ? dialog->messageLabel()->text() : QString()});
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isNull()) {
                dialog->reject();
                return;
            }
            // Only the password is filled in; the user name stays as the dialog proposed it.
            dialog->passwordEdit()->setText(answer);
            dialog->accept();
        });
        timer.start();
    }
};

// The real login dialog replaces the test's login handling for this test. The previous hook is
// saved first and put back at the end.
TEST_F(ShellTest, WrongPasswordIsAskedForAgainUntilRightOrCancelled) {
    TpFIBDatabase::TLoginHook previousHook = TpFIBDatabase::loginHook();
    TFIBLoginDialog::install();
    const ServerUser &user = accounts().roleUser;
    const QString refused = QStringLiteral("Неверное имя пользователя или пароль.");
    {
        // The environment's password is wrong: the dialog asks; a wrong one there is refused by the
        // server and the dialog asks again, saying so, with the password field empty; the right
        // one lets the user in.
        LoginAnswers login({"wrong-" + randomPassword(), user.password});
        // The environment holds a wrong password too, so the first attempt fails before any
        // dialog, and the dialog's first showing has no message. The test expects exactly two
        // showings: one refused answer and then the right one.
        Shell shell(user.name, "wrong-" + randomPassword(), accounts().role);
        ASSERT_TRUE(shell.data->Connected()) << messages.shown.value(0).text.toStdString();
        EXPECT_FALSE(shell.data->TerminationRequested());
        ASSERT_EQ(login.seen.size(), 2);
        EXPECT_EQ(login.seen[0].user, user.name);
        // The password field is empty at both showings, including after a refused attempt.
        EXPECT_TRUE(login.seen[0].password.isEmpty());
        EXPECT_TRUE(login.seen[0].message.isEmpty()) << login.seen[0].message.toStdString();
        EXPECT_EQ(login.seen[1].user, user.name);
        EXPECT_TRUE(login.seen[1].password.isEmpty());
        EXPECT_EQ(login.seen[1].message, refused);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        // The dialog's user and password served the security service too.
        EXPECT_EQ(shell.data->CurrentUserDisplay(), QStringLiteral("(Сидорова И. П.)"));
    }
    {
        // Wrong, then "Отмена": the program ends without an error box.
        LoginAnswers login({"wrong-" + randomPassword(), QString()});
        // Same start, but the second answer is a null string, so the dialog is rejected.
        Shell shell(user.name, "wrong-" + randomPassword(), accounts().role);
        EXPECT_FALSE(shell.data->Connected());
        EXPECT_TRUE(shell.data->TerminationRequested());
        ASSERT_EQ(login.seen.size(), 2);
        EXPECT_EQ(login.seen[1].message, refused);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        EXPECT_TRUE(shell.data->CurrentUserDisplay().isEmpty());
        // The main window skips its database set-up.
        EXPECT_EQ(shell.main->windowTitle(), shell.data->Title());
        // After the cancel the database keeps no password, neither the environment's nor one typed
        // in.
        EXPECT_TRUE(shell.data->pFIBDatabase1->password().isEmpty());
    }
    TpFIBDatabase::setLoginHook(previousHook);
}

TEST_F(ShellTest, AliasMissingFromTheStoreEndsTheProgram) {
    TpFIBDatabase::TLoginHook previousHook = TpFIBDatabase::loginHook();
    // Approves every login without a dialog, so the only failure left is the unknown alias.
    TpFIBDatabase::setLoginHook([](TFIBLoginParams &) { return true; });
    {
        const Credentials c = sysdba();
        QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        InitializeUnits();
        // The data module alone is built here, without a main window, and with the alias given in
        // lower case.
        TdmCommonData data({QStringLiteral("nosuchalias")});
        // The alias is kept upper-cased: "nosuchalias" becomes "NOSUCHALIAS".
        EXPECT_EQ(data.Alias(), "NOSUCHALIAS");
        EXPECT_FALSE(data.Connected());
        EXPECT_TRUE(data.TerminationRequested());
        ASSERT_FALSE(messages.shown.isEmpty());
        // Only the ending of the last box is fixed; the text before the newline is not.
        EXPECT_TRUE(messages.shown.last().text.endsWith(QStringLiteral("\nПрограмма будет закрыта.")))
            << messages.shown.last().text.toStdString();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }
    TpFIBDatabase::setLoginHook(previousHook);
}

TEST_F(ShellTest, RolesDecideWhichModulesAreShown) {
    struct Case {
        const char *what;
        ServerUser user;
        QString role;
        QList<int> visible;  // tags of the visible module actions (empty: none)
        // When set, the case checks only that each module action is disabled; visibility is not
        // checked.
        bool disabledAll;
    };
    const Accounts &a = accounts();
    const Credentials c = sysdba();
    const QList<Case> cases = {
        {"SYSDBA sees every module", {c.user, c.password, {}}, "RECTOR", {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 17}, false},
        {"a role with ACTION_TAG 6 sees only Студенты", a.roleUser, a.role, {6}, false},
        {"a grant to the user name", a.nameUser, "NONE", {8}, false},
        {"no readable role table: every tagged module disabled", a.noRoleUser, "NONE", {}, true},
    };
    // Each case starts and ends its own Shell, so one user's grants cannot carry over into the
    // next case.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Shell shell(k.user.name, k.user.password, k.role);
        ASSERT_TRUE(shell.data->Connected()) << messages.shown.value(0).text.toStdString();
        // The actions are recomputed before they are read; without this their state would reflect
        // no grants.
        shell.updateActions();
        for (TAction *act : shell.main->BaseActionList()) {
            if (k.disabledAll) {
                EXPECT_FALSE(act->isEnabled()) << act->text().toStdString();
            } else {
                // Visibility and enabled state must both equal membership in the case's tag list.
                // For the role user only tag 6 passes and every other module action is hidden and
                // disabled.
                EXPECT_EQ(act->isVisible(), k.visible.contains(act->Tag())) << act->text().toStdString();
                EXPECT_EQ(act->isEnabled(), k.visible.contains(act->Tag())) << act->text().toStdString();
            }
        }
        // Tag 0 actions stay enabled.
        TAction *monitor = shell.main->action("aSQLMonitor");
        // Update() is called on this action too, since updateActions() covers only the base action
        // list.
        monitor->Update();
        EXPECT_TRUE(monitor->isEnabled());
        // "Настройка панелей" only for SYSDBA.
        TAction *customize = shell.main->action("CustomizeActionBars2");
        customize->Update();
        // Decided by comparing the user name with the SYSDBA credentials, so the non-SYSDBA cases
        // expect it disabled.
        EXPECT_EQ(customize->isEnabled(), k.user.name == c.user);
    }
}

TEST_F(ShellTest, ItemChecksHideCommandsWithoutAGrant) {
    Shell shell(accounts().roleUser.name, accounts().roleUser.password, accounts().role);
    // The role user's "Студенты" action. Its tag 6 is the ACTION_TAG of the role's item row.
    TAction *students = shell.main->moduleAction(6);
    // Detached actions that stand for commands inside module 6. Only their tags matter.
    TAction granted(nullptr), refused(nullptr), untagged(nullptr);
    granted.SetTag(3);
    refused.SetTag(4);
    // The role has a row for item 3 under action 6 and none for item 4. The untagged action has
    // tag 0 and is expected to stay visible.
    CheckItemAction(students, &granted);
    CheckItemAction(students, &refused);
    CheckItemAction(students, &untagged);
    EXPECT_TRUE(granted.isVisible());
    EXPECT_FALSE(refused.isVisible());
    EXPECT_TRUE(untagged.isVisible());
}

TEST_F(ShellTest, LauncherCreatesOneWindowPerModuleAndBringsItToFront) {
    Shell shell = adminShell();
    shell.main->show();
    TAction *groups = shell.main->moduleAction(8);
    TAction *orders = shell.main->moduleAction(10);
    // The first launch of module 8 makes its window through createTestWindow and reports success.
    ASSERT_TRUE(groups->Execute());
    QWidget *first = ModuleWindowInstance(8);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(groups->Checked());
    // The factory sets no title, so "Группы" comes from the launcher, which names the window after
    // its module.
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Группы"));
    // Launching records the module as open under "Рабочие окна". The default false makes a true
    // reading prove that it was written.
    EXPECT_TRUE(programSettings().ReadBool(QStringLiteral("Рабочие окна"), QStringLiteral("Группы"), false));

    orders->Execute();
    EXPECT_EQ(g_created, 2);
    // The existing window of module 8 is raised and made the active subwindow; the factory is not
    // called.
    groups->Execute();  // only brings it to the front
    EXPECT_EQ(g_created, 2);
    EXPECT_EQ(ModuleWindowInstance(8), first);
    EXPECT_EQ(shell.main->mdiArea()->activeSubWindow()->widget(), first);

    // Closed by its window, the module opens afresh.
    MarkModuleWindowClosed(first);
    first->parentWidget()->close();
    // Runs the deletions requested by WA_DeleteOnClose now, without an event loop, so the instance
    // and check state reflect a window that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(groups->Checked());
    // The default true means a false reading proves the record was rewritten to false on close.
    EXPECT_FALSE(programSettings().ReadBool(QStringLiteral("Рабочие окна"), QStringLiteral("Группы"), true));
    groups->Execute();
    // Reopening calls the factory again, so a new window is made: three in all.
    EXPECT_EQ(g_created, 3);
    EXPECT_NE(ModuleWindowInstance(8), nullptr);

    // "Расписание" exists and opens nothing; an unregistered module number does nothing.
    UnregisterModuleWindow(13);
    // Module 13 has an action but no registered window, so the launcher returns nullptr and the
    // counter stays at 3.
    EXPECT_EQ(ShowOrCreateModuleWindow(shell.main->moduleAction(13)), nullptr);
    EXPECT_EQ(g_created, 3);
}

TEST_F(ShellTest, ReopensRecordedWindowsInModuleListOrder) {
    QStringList order;
    {
        Shell shell = adminShell();
        shell.main->show();
        // Opened in the order 3, 6, 1 so that the reopening below can show it ignores this order.
        shell.main->moduleAction(3)->Execute();  // Оплата
        shell.main->moduleAction(6)->Execute();  // Студенты
        shell.main->moduleAction(1)->Execute();  // Персонал
        // Closing the main window writes every module's state into "Окна": true for the open ones,
        // false for the rest.
        shell.main->close();
        EXPECT_TRUE(programSettings().ReadBool("Окна", "Оплата", false));
        // Not opened, and read with default true, so the false reading shows that the module was
        // written as closed.
        EXPECT_FALSE(programSettings().ReadBool("Окна", "Штат", true));
    }
    g_created = 0;
    {
        Shell shell = adminShell();
        shell.main->show();
        // Showing the main window reopens the three recorded modules through the factory, and the
        // counter counts them.
        ASSERT_EQ(g_created, 3);
        // Windows in creation order: the module list's order, not the order of opening.
        for (QMdiSubWindow *sub : shell.main->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            order << sub->widget()->windowTitle();
        EXPECT_EQ(order, (QStringList{"Персонал", "Оплата", "Студенты"}));
        // "/silent" run: nothing reopened, but the close still records.
        shell.main->close();
    }
    g_created = 0;
    {
        // The first main window is thrown away and a new one is built with "/silent" as its only
        // argument. The data module stays connected through the alias.
        Shell shell = adminShell({"KWTEST"});
        shell.main.reset();
        shell.main = std::make_unique<TfrmMain>(shell.data.get(), QStringList{"/silent"});
        shell.main->show();
        EXPECT_EQ(g_created, 0);
        shell.main->moduleAction(8)->Execute();
        shell.main->close();
        // The silent window's close still writes the records: the module opened here becomes true
        // and Оплата, no longer open, becomes false.
        EXPECT_TRUE(programSettings().ReadBool("Окна", "Группы", false));
        EXPECT_FALSE(programSettings().ReadBool("Окна", "Оплата", true));
    }
}

TEST_F(ShellTest, ReopeningSkipsModulesTheRoleNoLongerAllows) {
    // Both modules are recorded as open before the start. The role allows only module 6, so one
    // window is made and module 2's window stays absent.
    programSettings().WriteBool("Окна", "Студенты", true);
    programSettings().WriteBool("Окна", "Штат", true);
    Shell shell(accounts().roleUser.name, accounts().roleUser.password, accounts().role);
    shell.main->show();
    EXPECT_EQ(g_created, 1);
    EXPECT_NE(ModuleWindowInstance(6), nullptr);
    EXPECT_EQ(ModuleWindowInstance(2), nullptr);
}

TEST_F(ShellTest, EventsPostedByAnotherConnectionReachTheirReactions) {
    Shell shell = adminShell();
    ASSERT_TRUE(shell.data->Connected());
    QStringList received;
    // Collects every event name the data module reports, in the order the events arrive.
    QObject::connect(shell.data.get(), &TdmCommonData::eventReceived,
                     [&](const QString &name, int) { received << name; });
    int chatUserRefreshes = 0;
    bool updateChecked = false;
    // The chat-user refresh and the update check are replaced by counters, so the reactions can be
    // observed without their real effects.
    shell.data->RefreshChatUsers = [&] { ++chatUserRefreshes; };
    shell.data->CheckUpdate = [&](bool) { updateChecked = true; };
    // Accepts the "new version" question, so the update path runs through CheckUpdate.
    messages.answer = QMessageBox::Yes;

    SysdbaConnection other;
    auto post = [&](const QString &name) {
        // post_event is delivered to listeners only when the posting transaction commits. The
        // retaining commit after exec makes sure the event leaves this connection.
        other.exec(QStringLiteral("execute block as begin post_event '%1'; end").arg(name));
        other.tr.commitRetaining();
    };
    post("test");
    ASSERT_TRUE(waitFor([&] { return received.contains("test"); }));
    // The "test" event answers with a box, and that box's text is what proves the reaction ran.
    EXPECT_TRUE(messages.contains("Test passed!"));

    post("new_version");
    ASSERT_TRUE(waitFor([&] { return received.contains("new_version"); }));
    EXPECT_TRUE(messages.contains("Разработчик сообщает о выходе новой версии. Обновить программу?"));
    EXPECT_TRUE(updateChecked);

    // A user connecting posts "login_out" through the database's connect trigger.
    {
        SysdbaConnection third;
        // The third connection stays open while waiting. Its arrival must cause at least one
        // chat-user refresh.
        ASSERT_TRUE(waitFor([&] { return chatUserRefreshes > 0; }));
    }
    // "Оповестить о новой версии" goes through NEW_VERSION to every client.
    received.clear();
    shell.main->action("aNewVersion")->Execute();
    ASSERT_TRUE(waitFor([&] { return received.contains("new_version"); }));
    // Names differing only in case are other events: "TEST" brings nothing, "test" one box.
    received.clear();
    // Counted before posting, so exactly one new box is expected from the two posts that follow.
    const int boxes = int(messages.shown.size());
    post("TEST");
    post("test");
    ASSERT_TRUE(waitFor([&] { return received.contains("test"); }));
    // Event names are case-sensitive: "TEST" is not a name the program listens for, so nothing
    // arrives for it.
    EXPECT_FALSE(received.contains("TEST"));
    EXPECT_EQ(messages.shown.size(), boxes + 1);
    // "Да" to the update question with no updater, or one that knows no address, says so.
    for (const bool withUpdater : {false, true}) {
        SCOPED_TRACE(withUpdater ? "updater without an address" : "no updater");
        updateChecked = false;
        // Cleared first and set only in the second pass, so one pass runs with no updater and the
        // other with one.
        shell.data->CheckUpdate = nullptr;
        if (withUpdater)
            shell.data->CheckUpdate = [&](bool) { updateChecked = true; };
        shell.data->UpdaterConfigured = [] { return false; };
        messages.shown.clear();
        // Calls the event handler directly with count 1, without the server, so the boxes can be
        // counted exactly.
        shell.data->SIBfibEventAlerterEventAlert("new_version", 1);
        // The question, answered Yes, and then the notice that updating is not configured here.
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_TRUE(messages.shown[1].text.startsWith("Обновление программы на этом компьютере не настроено"))
            << messages.shown[1].text.toStdString();
        // Even with an updater set, it is not called while UpdaterConfigured() returns false.
        EXPECT_FALSE(updateChecked);
    }
    // "Нет": nothing more.
    messages.answer = QMessageBox::No;
    messages.shown.clear();
    shell.data->SIBfibEventAlerterEventAlert("new_version", 1);
    // With No, only the question itself is shown.
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(ShellTest, ValidationErrorsBecomePlainErrorsInRussianWithTheServerTextAsDetail) {
    Shell shell = adminShell();
    // Installs the program's own texts for server errors before any statement fails.
    InstallDatabaseErrorTexts();
    TpFIBQuery q;
    q.setDatabase(shell.data->pFIBDatabase1);
    // A NOT NULL violation on ROLE_NAME.
    q.setSQL("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG) values (null, 1)");
    try {
        q.execQuery();
        FAIL() << "NOT NULL was not checked";
    } catch (const EFIBError &) {
        FAIL() << "a validation error reached the user as a database error";
    } catch (const std::exception &e) {
        QString text, detail;
        DescribeException(e, text, detail);
        EXPECT_EQ(text, QStringLiteral("Не заполнено поле «ROLE_NAME»: запись не сохранена.")) << e.what();
        EXPECT_EQ(QString::fromUtf8(e.what()), text);
        // "alidation" matches both "Validation" and "validation" in the server's text.
        EXPECT_NE(detail.indexOf("alidation error for column \"ROLE_INTERFACE\".\"ROLE_NAME\""), -1) << detail.toStdString();
    }
    shell.data->pFIBTransaction1->rollbackRetaining();
    // A text too long stays a database error, shown in Russian with the server's text as detail.
    q.setSQL("insert into CHAT (MSG) values (:MSG)");
    // 256 copies of a single Cyrillic letter, one more than the 255 the message names.
    q.paramByName("MSG").setValue(QString(256, QChar(0x044F)));
    try {
        q.execQuery();
        FAIL() << "the length was not checked";
    } catch (const EFIBError &e) {
        QString text, detail;
        DescribeException(e, text, detail);
        EXPECT_EQ(text, QStringLiteral("Текст в поле «Сообщение» длиннее 255 знаков: запись не сохранена."));
        EXPECT_NE(detail.indexOf("string right truncation"), -1) << detail.toStdString();
    }
    shell.data->pFIBTransaction1->rollbackRetaining();
    // Other violations pass as database errors.
    q.setSQL("insert into ROLE_INTERFACE (ID, ROLE_NAME, ACTION_TAG) values (-5, 'X', 1)");
    // The first insert succeeds; the second reuses ID -5 and must raise a unique violation.
    q.execQuery();
    try {
        q.execQuery();
        FAIL() << "the key was not checked";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keUniqueViolation);
    }
    // Rolls back the row with ID -5 as well as the failed attempt, so the table is left as it was.
    shell.data->pFIBTransaction1->rollbackRetaining();
}

TEST_F(ShellTest, SqlMonitorsBothReceiveEveryStatement) {
    Shell shell = adminShell();
    // Executing the action twice gives two monitor windows, not one window raised.
    shell.main->action("aSQLMonitor")->Execute();
    shell.main->action("aSQLMonitor")->Execute();
    const QList<QWidget *> monitors = shell.main->sqlMonitors();
    ASSERT_EQ(monitors.size(), 2);
    // A unique literal, so each monitor's text can be searched for this statement alone.
    shell.data->pFIBDatabase1->queryValue("select 'kwt-monitor-probe' from rdb$database");
    for (QWidget *w : monitors) {
        // Every entry of sqlMonitors() is taken to be a TfrmMonitorSQL.
        auto *m = static_cast<TfrmMonitorSQL *>(w);
        EXPECT_TRUE(m->Memo1->toPlainText().contains("kwt-monitor-probe"));
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Мониторинг SQL"));
    }
}

TEST(AboutBox, ShowsTheVersionAndCopiesTheProgramDigest) {
    TAboutBox box;
    QProcess md5;
    // The digest of the running test executable, which the About box is expected to show.
    md5.start("md5sum", {QCoreApplication::applicationFilePath()});
    md5.waitForFinished();
    // md5sum prints the digest, a space and the file name. Only the first field is kept.
    const QString expected = QString::fromLatin1(md5.readAllStandardOutput()).section(' ', 0, 0);
    EXPECT_EQ(box.MD5Label->text(), expected);
    EXPECT_TRUE(box.Version->text().startsWith(QStringLiteral("Версия ")));
    EXPECT_TRUE(box.Version->text().contains(QStringLiteral("(сборка ")));
    EXPECT_FALSE(box.isPlayingSound());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
    EXPECT_TRUE(box.companyMailUrl().startsWith("mailto:"));
    // The clipboard is cleared first, so the digest found afterwards must have come from the
    // click.
    QApplication::clipboard()->clear();
    // A press and a release of the left button on the label make up one click, which copies the
    // digest.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(box.MD5Label, &press);
    QCoreApplication::sendEvent(box.MD5Label, &release);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST(Splash, TakesTheShapeOfThePicture) {
    // A ring on a uniform background: the region excludes the background and the hole.
    QImage image(20, 20, QImage::Format_RGB32);
    // A magenta background with a square of another colour from 2 to 17, with a hole from 8 to 11
    // in both directions.
    image.fill(Qt::magenta);
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            if (!(x >= 8 && x < 12 && y >= 8 && y < 12))
                image.setPixel(x, y, qRgb(0, 0, 128));
    const QRegion r = TfrmSplash::shapeOf(image);
    // (2,2) and (17,17) are corners of the ring. (0,0) is background, (10,10) lies in the hole and
    // (18,5) is in the right margin.
    EXPECT_TRUE(r.contains(QPoint(2, 2)));
    EXPECT_TRUE(r.contains(QPoint(17, 17)));
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(10, 10)));
    EXPECT_FALSE(r.contains(QPoint(18, 5)));
    // A picture all of one colour: the whole window.
    QImage plain(10, 6, QImage::Format_RGB32);
    plain.fill(Qt::white);
    // When every pixel has the background colour, the whole 10×6 rectangle is returned instead of
    // an empty region.
    EXPECT_EQ(TfrmSplash::shapeOf(plain), QRegion(0, 0, 10, 6));
    // The real splash picture is not rectangular.
    TfrmSplash splash;
    EXPECT_FALSE(splash.mask().isEmpty());
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0)));
}

// The server's errors that users meet come with a message of the program's own, chosen by their
// GDS codes, and the server's text as the detail; other errors keep their text.
TEST_F(ShellTest, ServerErrorsUsersMeetGetTheProgramsOwnMessageWithTheServersTextAsDetail) {
    // Two SYSDBA connections, so one can hold a record lock while the other meets it.
    InstallDatabaseErrorTexts();
    SysdbaConnection a;
    SysdbaConnection b;
    const Credentials c = sysdba();
    // A student that has a group, so deleting the group and pointing the student at a missing
    // group both break a foreign key.
    const QString student = a.db.queryValue("select min(ID) from STUDENT where GROUP_CODE is not null").toString();
    // The holder of a record is named as the monitoring tables show its attachment.
    const QString address =
        a.db.queryValue("select trim(MON$REMOTE_ADDRESS) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = current_connection")
            .toString()
            .section('/', 0, 0);
    struct Case {
        const char *what;
        std::function<void()> fail;
        QString message;
    };
    const Case cases[] = {
        {"wrong password",
         [&c] {
             TpFIBDatabase db;
             db.setDatabaseName(database());
             db.setConnectParams({"user_name=" + c.user, "password=wrong-" + randomPassword(), "lc_ctype=WIN1251"});
             db.open();
         },
         "Неверное имя пользователя или пароль."},
        {"unique key", [&a] { a.db.execute("insert into OK$IN (FASET, VAL, NAME) select first 1 FASET, VAL, NAME from OK$IN"); },
         "Такое сочетание значений полей «FASET», «VAL» уже есть в другой записи: запись не сохранена."},
        {"foreign key, details present",
         [&a, &student] {
             // Deletes the student's own group, which the student still references.
             a.db.execute("delete from STUDENT_GROUP where CODE = (select GROUP_CODE from STUDENT where ID = :ID)",
                          {{"ID", student}});
         },
         "Запись нельзя удалить или изменить: на неё ссылаются другие данные."},
        {"foreign key, no master",
         [&a, &student] { a.db.execute("update STUDENT set GROUP_CODE = 'нет-такой' where ID = :ID", {{"ID", student}}); },
         "В поле «Группа» указано значение, которого нет в базе: запись не сохранена."},
        {"lock conflict",
         [&a, &b, &student] {
             // The first update waits for its commit; the second one meets its lock.
             TpFIBQuery first;
             // The first update runs in a's transaction and stays uncommitted, holding the
             // record's lock.
             first.setDatabase(&a.db);
             first.setTransaction(&a.tr);
             first.setSQL("update STUDENT set F = F where ID = :ID");
             first.setParamValue("ID", student);
             first.execQuery();
             // b's transaction uses nowait, so this update fails at once on a's lock instead of
             // waiting.
             b.db.execute("update STUDENT set F = F where ID = :ID", {{"ID", student}});
         },
         QStringLiteral("Запись занята другим пользователем (таблица STUDENT; пользователь SYSDBA, %1), повторите через "
                        "минуту.")
             .arg(address)},
        {"no permission",
         [] {
             TpFIBDatabase db;
             TpFIBTransaction tr;
             db.setDatabaseName(database());
             // noRoleUser has no grant on ROLE_INTERFACE, so the count query below is refused.
             db.setConnectParams({"user_name=" + accounts().noRoleUser.name,
                                  "password=" + accounts().noRoleUser.password, "lc_ctype=WIN1251"});
             tr.setDefaultDatabase(&db);
             db.setDefaultTransaction(&tr);
             db.open();
             db.queryValue("select count(*) from ROLE_INTERFACE");
         },
         "Нет прав на это действие. Обратитесь к администратору базы данных."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            k.fail();
            // ADD_FAILURE lets the loop go on, so one case that raises nothing does not hide the
            // others.
            ADD_FAILURE() << "no error";
        } catch (const EFIBError &e) {
            QString text;
            QString detail;
            DescribeException(e, text, detail);
            EXPECT_EQ(text, k.message) << e.message().toStdString();
            // The detail must be the server's own message, unchanged.
            EXPECT_EQ(detail, e.message());
            EXPECT_FALSE(detail.isEmpty());
            // The box shows both.
            messages.shown.clear();
            // The box goes through the recorder's hook, which receives text and detail separately.
            ShowException(e);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, k.message);
            EXPECT_EQ(messages.shown[0].detail, e.message());
        }
        // Both transactions are rolled back after every case, so a's lock and any change cannot
        // reach the next case.
        if (a.tr.inTransaction())
            a.tr.rollback();
        if (b.tr.inTransaction())
            b.tr.rollback();
    }
    // The program's own texts and errors it does not know stay as they are.
    for (const EFIBError &e : {EFIBError("Запись не сохранена: её изменил другой пользователь", {335544451}, -913),
                               EFIBError("arithmetic exception, numeric overflow, or string truncation", {335544321}, -802)}) {
        QString text;
        QString detail;
        DescribeException(e, text, detail);
        EXPECT_EQ(text, e.message());
        EXPECT_TRUE(detail.isEmpty());
    }
}

// The switches of the command line are no aliases; the title shows the user display once or not
// at all; the version history is the one of the program's folder.
TEST(CommandLine, SwitchesTitleAndHistory) {
    // Either slash form and any case count as a switch, and so does a bare "h"; "hh" and
    // alias-like words do not.
    for (const char *s : {"/silent", "/a", "/SILENT", "h", "H"})
        EXPECT_TRUE(IsProgramSwitch(QString::fromLatin1(s))) << s;
    for (const char *s : {"kalmora", "KWTEST", "hh", "college"})
        EXPECT_FALSE(IsProgramSwitch(QString::fromLatin1(s))) << s;
    const QString title = QStringLiteral("Velmont Kalmora (kalmora): SYSDBA без роли");
    EXPECT_EQ(MainWindowCaption(title, QString()), title);
    // A display of blanks only counts as empty, and the caption is the title alone.
    EXPECT_EQ(MainWindowCaption(title, QStringLiteral("  ")), title);
    EXPECT_EQ(MainWindowCaption(title, QStringLiteral("(Сидорова И. П.)")), title + QStringLiteral(" - (Сидорова И. П.)"));
    // The user's name as far as it is known: no empty brackets, dots or blanks.
    struct Names {
        const char *last, *first, *middle, *shown;
    };
    // Blank parts are trimmed away. Only a last name takes initials, and without a last name the
    // full first and middle names are shown. All parts blank give an empty display.
    for (const Names &n : {Names{"Сидорова", "Ирина", "Петровна", "(Сидорова И. П.)"},
                           Names{"Сидорова", "Ирина", "", "(Сидорова И.)"},
                           Names{"Сидорова", "", "Петровна", "(Сидорова П.)"},
                           Names{" Сидорова ", " ", " ", "(Сидорова)"},
                           Names{"", "Ирина", "Петровна", "(Ирина Петровна)"},
                           Names{"", "", "", ""},
                           Names{" ", " ", "", ""}})
        EXPECT_EQ(UserDisplayString(QString::fromUtf8(n.last), QString::fromUtf8(n.first), QString::fromUtf8(n.middle)),
                  QString::fromUtf8(n.shown))
            << n.last << "|" << n.first << "|" << n.middle;
    // The history file is looked up next to the executable, and it must exist there.
    EXPECT_EQ(HistoryFilePath(), QDir(QCoreApplication::applicationDirPath()).filePath("history.txt"));
    EXPECT_TRUE(QFileInfo::exists(HistoryFilePath()));
}

// Without a display the program gives its hint instead of letting the GUI abort: only when no
// display and no platform is named anywhere.
TEST(CommandLine, DisplayMissingOnlyWithoutAnyDisplayOrPlatform) {
    // Each case sets up its own environment and command line, and the outcome of DisplayMissing()
    // is compared with missing.
    struct Case {
        const char *what;
        QList<QByteArray> env;      // NAME=VALUE set for the case (the others unset)
        QList<QByteArray> arguments; // after the program name
        bool missing;
    };
    const QList<Case> cases = {
        {"nothing at all", {}, {}, true},
        {"an alias is no display", {}, {"college"}, true},
        {"empty variables", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {}, true},
        {"-platform without its value", {}, {"-platform"}, true},
        {"an X display", {"DISPLAY=:0"}, {}, false},
        {"a Wayland display", {"WAYLAND_DISPLAY=wayland-0"}, {}, false},
        {"a platform in the environment", {"QT_QPA_PLATFORM=offscreen"}, {}, false},
        {"-platform NAME", {}, {"-platform", "offscreen"}, false},
        {"--platform NAME after an alias", {}, {"college", "--platform", "minimal"}, false},
        {"-display X", {}, {"-display", ":1"}, false},
    };
    // The three variables each case starts without. Their values from the outer environment are
    // saved before the cases run and restored after them.
    const char *const names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QMap<QByteArray, QByteArray> saved;
    for (const char *name : names)
        if (qEnvironmentVariableIsSet(name))
            saved.insert(name, qgetenv(name));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : names)
            qunsetenv(name);
        for (const QByteArray &pair : c.env)
            qputenv(pair.left(pair.indexOf('=')).constData(), pair.mid(pair.indexOf('=') + 1));
        // argv[0] is the program name, as in a real start, and the case's arguments follow it.
        QList<QByteArray> argumentList = {"kalmora"};
        argumentList += c.arguments;
        std::vector<char *> argv;
        // The loop goes by non-const reference, so data() gives writable pointers. They stay valid
        // while argumentList lives and is not changed.
        for (QByteArray &a : argumentList)
            argv.push_back(a.data());
        // A null entry closes the list, as in a real argv. The count passed below does not include
        // it.
        argv.push_back(nullptr);
        EXPECT_EQ(DisplayMissing(int(argumentList.size()), argv.data()), c.missing);
    }
    // Clears whatever the last case set, then puts back only the variables that were set before
    // the test.
    for (const char *name : names)
        qunsetenv(name);
    for (auto it = saved.begin(); it != saved.end(); ++it)
        qputenv(it.key().constData(), it.value());
    // The hint must include a complete xvfb-run command line for the given program name.
    EXPECT_TRUE(MissingDisplayText("kalmora").contains("xvfb-run -a -s '-screen 0 1600x1000x24' kalmora"));
}
