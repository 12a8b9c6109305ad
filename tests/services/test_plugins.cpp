// The plug-in manager with the sample plug-ins built beside the test program (bin/plugins):
// the list from INTERFACE, the menu, the runner with and without the database, and what is
// skipped.
#include "FIBAliasStore.h"
#include "Main.h"
#include "actions.h"
#include "data.h"
#include "kwPluginManager.h"
#include "regini.h"
#include "servicefixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

using namespace kalmora::test;

namespace {

// Each test starts and ends with an empty INTERFACE table. manager() lends the fixture's menu and
// admin connection to a new manager, and `boxes` records every message box shown during the test.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Connected before setList(), which runs its statements through this connection.
        admin = Connection::admin();
        setList({});
    }
    // Emptied again so later tests and suites see no leftover rows.
    void TearDown() override { setList({}); }
    void setList(const QStringList &names) {
        // Deleted first, so a list replaces the rows rather than adding to them. Repeated names
        // become repeated rows.
        admin->exec("delete from interface");
        for (const QString &n : names)
            admin->exec("insert into interface (name) values (:N)", {{"N", n}});
    }
    QStringList captions(const QMenu &menu) const {
        QStringList out;
        for (QAction *a : menu.actions())
            out << a->text();
        return out;
    }
    // The manager borrows the menu and connection; a local in a test body is destroyed before the
    // fixture's members, so both outlive it.
    std::unique_ptr<TkwPluginManager> manager() {
        auto m = std::make_unique<TkwPluginManager>();
        m->MenuItem = &menu;
        m->FibDatabase = &admin->db;
        return m;
    }
    std::unique_ptr<Connection> admin;
    QMenu menu;
    MessageRecorder boxes;
};

} // namespace

// With no rows, LoadPlugins() returns 0 and leaves the menu and Actions() empty, yet OnDone is
// still called.
TEST_F(PluginTest, EmptyListGivesAnEmptyMenu) {
    auto m = manager();
    bool done = false;
    m->OnDone = [&](TkwPluginManager &) { done = true; };
    EXPECT_EQ(m->LoadPlugins(), 0);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(m->Actions().isEmpty());
    EXPECT_TRUE(done);
}

// Five rows give 2 commands: sample_broken and no_such_plugin fail to load, and SAMPLE_PLAIN
// repeats a name already taken.
TEST_F(PluginTest, ListedLibrariesBecomeCommandsAndBadOnesAreSkipped) {
    // A name listed twice (the table keeps names apart by case, commands do not), a library
    // without its name export, one that is not there.
    setList({"sample_plain", "sample_broken", "no_such_plugin", "sample_database", "SAMPLE_PLAIN"});
    auto m = manager();
    QToolBar bar;
    m->ActionBars << &bar;
    QStringList read;
    m->OnReadPlugin = [&](TkwPluginManager &, TAction *a) { read << a->objectName(); };
    EXPECT_EQ(m->LoadPlugins(), 2);
    // The list is read without an order ("select name from interface"): the rows come in the
    // order the server keeps them, which deletes and re-inserts of the table may change.
    QStringList shown = captions(menu);
    // Both lists are sorted because the row order is not fixed.
    shown.sort();
    read.sort();
    EXPECT_EQ(shown, (QStringList{"Модули в базе", "Образец"}));
    EXPECT_EQ(read, (QStringList{"sample_database", "sample_plain"}));
    ASSERT_EQ(m->Actions().size(), 2);
    for (TAction *a : m->Actions()) {
        EXPECT_EQ(a->Category(), QStringLiteral("Модули"));
        EXPECT_EQ(a->parent(), m.get());
        EXPECT_EQ(a->toolTip(), a->text()) << "an action-bar button's hint is its caption";
    }
    // Each command is also added to every bar in ActionBars: 2 commands give 2 buttons here.
    EXPECT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(m->AddPlugin("sample_plain"), nullptr) << "one command per name";
    EXPECT_EQ(m->Actions().size(), 2);
    EXPECT_TRUE(boxes.shown.isEmpty()) << "skipping is silent for the user";
}

TEST_F(PluginTest, NamesAreComponentNamesBeforeAnyPathIsMade) {
    auto m = manager();
    // Empty, leading digit, path separators, space, hyphen, extension and non-Latin letters are
    // all rejected. AddPlugin() refuses the same names, so none of them reaches a file path.
    for (const char *bad : {"", "1plugin", "../bin/plugins/sample_plain", "/tmp/x", "sample plain", "sample-plain",
                            "sample_plain.so", "плагин", "a/b"}) {
        EXPECT_FALSE(TkwPluginManager::IsComponentName(QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(m->AddPlugin(QString::fromUtf8(bad)), nullptr) << bad;
    }
    for (const char *good : {"sample_plain", "_x", "A1"})
        EXPECT_TRUE(TkwPluginManager::IsComponentName(QString::fromLatin1(good))) << good;
    // The library path is the program folder, "/plugins/", the name and ".so".
    EXPECT_EQ(m->LibraryPath("sample_plain"), QCoreApplication::applicationDirPath() + "/plugins/sample_plain.so");
}

TEST_F(PluginTest, LibrariesComeFromTheProgramFolderOnly) {
    QTemporaryDir here;
    ASSERT_TRUE(QDir(here.path()).mkpath("plugins"));
    const QString sample = QCoreApplication::applicationDirPath() + "/plugins/sample_plain.so";
    ASSERT_TRUE(QFile::copy(sample, here.path() + "/plugins/sample_copy.so"));
    QFile junk(here.path() + "/plugins/junk.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    const QString previous = QDir::currentPath();
    // The copy sits under the current folder but not under the program folder, so the first
    // AddPlugin() must fail.
    QDir::setCurrent(here.path());
    auto m = manager();
    EXPECT_EQ(m->AddPlugin("sample_copy"), nullptr) << "never from the current folder";
    // Restored before the next steps. A failed EXPECT does not return, so this line always runs
    // once the folder has been changed.
    QDir::setCurrent(previous);
    // An absolute folder is taken as it is; a file that is no library is skipped.
    m->DirName = here.path() + "/plugins";
    EXPECT_EQ(m->AddPlugin("junk"), nullptr);
    EXPECT_NE(m->AddPlugin("sample_copy"), nullptr);
}

TEST_F(PluginTest, RunnerPrefersTheDatabaseVariantWhenConnected) {
    setList({"sample_database", "sample_plain"});
    auto m = manager();
    m->LoadPlugins();
    TAction *db = m->FindAction("sample_database");
    ASSERT_NE(db, nullptr);
    // The plug-in's own query on the program's connection: it counts INTERFACE.
    EXPECT_TRUE(db->Execute());
    // The 2 counts the two rows set above; after the third insert it reads 3, so each run queries
    // again.
    EXPECT_EQ(db->text(), QStringLiteral("Модули в базе: 2"));
    admin->exec("insert into interface (name) values ('third_one')");
    db->Execute();
    EXPECT_EQ(db->text(), QStringLiteral("Модули в базе: 3"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // No connection: the plain variant.
    admin->db.close();
    db->Execute();
    EXPECT_EQ(db->text(), QStringLiteral("Модули в базе: нет соединения"));
    m->FibDatabase = nullptr;
    // Set to "x" first so the check proves Execute() wrote the caption again with no database at
    // all.
    db->setText("x");
    db->Execute();
    EXPECT_EQ(db->text(), QStringLiteral("Модули в базе: нет соединения"));
    // Reopened so TearDown can empty the table.
    admin->db.open();
}

TEST_F(PluginTest, PlainPluginKeepsItsLibraryAndChangesItsCommand) {
    setList({"sample_plain"});
    auto m = manager();
    m->LoadPlugins();
    TAction *plain = m->FindAction("sample_plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->Checked());
    plain->Execute();
    EXPECT_TRUE(plain->Checked());
    const QString first = plain->toolTip();
    // trigger() takes the menu's path and toggles the check back, like Execute().
    plain->trigger();  // as from the menu
    EXPECT_FALSE(plain->Checked());
    // The library's state lives on between runs: it was loaded once and is kept.
    const int n1 = first.section(": ", 1).toInt();
    EXPECT_EQ(plain->toolTip(), QStringLiteral("Запусков: %1").arg(n1 + 1));
    EXPECT_TRUE(QLibrary(m->LibraryPath("sample_plain")).isLoaded());
}

TEST_F(PluginTest, CheckedStatesHaveASectionOfTheirOwn) {
    TRegIniFile &ini = programSettings();
    ini.WriteBool("Окна", "Студенты", true);
    setList({"sample_plain"});
    {
        auto m = manager();
        m->LoadPlugins();
        TAction *plain = m->FindAction("sample_plain");
        ASSERT_NE(plain, nullptr);
        plain->setText("Студенты");  // a caption like a module's
        plain->SetChecked(false);
    }
    // The module section keeps its own value under the same caption; only the plug-in section gets
    // false.
    EXPECT_TRUE(ini.ReadBool("Окна", "Студенты", false)) << "the module's reopen flag is kept";
    EXPECT_TRUE(ini.ValueExists(TkwPluginManager::settingsSection(), "Студенты"));
    EXPECT_FALSE(ini.ReadBool(TkwPluginManager::settingsSection(), "Студенты", true));
    EXPECT_EQ(TkwPluginManager::settingsSection(), QStringLiteral("Модули"));
}

TEST_F(PluginTest, MainWindowGetsItsMenuAndStartsDespiteAnUnreadableList) {
    setList({"sample_plain", "sample_broken"});
    const Credentials c = sysdba();
    QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
    // Stands in for a login: the alias carries the user, role and charset, and the environment
    // carries the user and password.
    auto shell = [&](const QString &user, const QString &password, const QString &role) {
        FIBAliasStore::save(QStringLiteral("KWPLUG"),
                            TFIBAlias{database(), {"user_name=" + user, "sql_role_name=" + role, "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", user.toUtf8());
        qputenv("ISC_PASSWORD", password.toUtf8());
    };
    // As SYSDBA in the RECTOR role, the list is readable: sample_broken is skipped, leaving one
    // item.
    shell(c.user, c.password, "RECTOR");
    {
        TdmCommonData data({QStringLiteral("KWPLUG")});
        ASSERT_TRUE(data.Connected());
        TfrmMain main(&data, {QStringLiteral("KWPLUG")});
        TkwPluginManager *m = InstallPluginManager(&main, &data);
        EXPECT_EQ(main.kwPluginManager1, m);
        EXPECT_EQ(m->objectName(), QStringLiteral("kwPluginManager1"));
        EXPECT_EQ(captions(*main.miPlugins), QStringList{"Образец"});
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    // A user who may not read INTERFACE: the error is shown and the main window goes on.
    ServerUsers users;
    // A new server user with no rights on INTERFACE.
    const ServerUser nobody = users.make("P", QString());
    shell(nobody.name, nobody.password, "");
    {
        TdmCommonData data({QStringLiteral("KWPLUG")});
        ASSERT_TRUE(data.Connected());
        TfrmMain main(&data, {QStringLiteral("KWPLUG")});
        const int before = int(boxes.shown.size());
        TkwPluginManager *m = InstallPluginManager(&main, &data);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(main.miPlugins->actions().isEmpty());
        // Exactly one box is added, and it is an error; the manager still exists with an empty
        // menu.
        ASSERT_EQ(boxes.shown.size(), before + 1);
        EXPECT_EQ(boxes.shown.last().type, TMsgDlgType::mtError);
    }
    // The user is dropped and the environment cleared so later tests do not run as that user.
    users.drop();
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
}
