// Backups in the program: the status bar warns when the last verified copy is older than the
// rule allows (the folder read in the background, never holding the start-up), the window
// «Резервные копии» shows the folder and makes a copy now with its progress, and only SYSDBA and
// the role RECTOR see either.
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "kwApplication.h"
#include "kwBackup.h"
#include "messages.h"
#include "regini.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kalmora::test;
using namespace kw::backup;

namespace {

template <typename F> bool waitFor(F condition, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QString newFolder(const QString &name) {
    const QString path = privateDir() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString iso(const QDateTime &t) {
    return t.toString(Qt::ISODate);
}

// The program started as the user would start it: an alias to the run's database, the data
// module connected, the main window, backups installed.
class Shell {
public:
    Shell(const ServerUser &user) {
        FIBAliasStore::save("KWBACKUP", TFIBAlias{database(), {"user_name=" + user.name, "sql_role_name=" + user.role,
                                                               "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", user.name.toUtf8());
        qputenv("ISC_PASSWORD", user.password.toUtf8());
        InitializeUnits();
        data = std::make_unique<TdmCommonData>(QStringList{"KWBACKUP"});
        main = std::make_unique<TfrmMain>(data.get(), QStringList{"KWBACKUP"});
        InstallBackups(data.get(), main.get());
    }
    ~Shell() {
        main.reset();
        data.reset();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }
    QLabel *warning() const { return main->statusBar()->findChild<QLabel *>("lblBackupWarning"); }
    TkwBackupMonitor *monitor() const { return main->findChild<TkwBackupMonitor *>("kwBackupMonitor"); }
    std::unique_ptr<TdmCommonData> data;
    std::unique_ptr<TfrmMain> main;
};

ServerUser sysdbaUser() {
    const Credentials &c = administrator();
    return {c.user, c.password, {}};
}

// A connection of a user of the run's database.
std::unique_ptr<TpFIBDatabase> connect(const ServerUser &user) {
    auto db = std::make_unique<TpFIBDatabase>();
    db->setDatabaseName(database());
    QStringList params{"user_name=" + user.name, "password=" + user.password, "lc_ctype=WIN1251"};
    if (!user.role.isEmpty())
        params << "sql_role_name=" + user.role;
    db->setConnectParams(params);
    db->open();
    return db;
}

// Sets the login hook while it lives, counting its calls.
class LoginAnswers {
public:
    explicit LoginAnswers(std::function<bool(TFIBLoginParams &)> answer) : m_previous(TpFIBDatabase::loginHook()) {
        TpFIBDatabase::setLoginHook([this, answer](TFIBLoginParams &p) {
            ++calls;
            asked = p;
            return answer(p);
        });
    }
    ~LoginAnswers() { TpFIBDatabase::setLoginHook(m_previous); }
    int calls = 0;
    TFIBLoginParams asked;

private:
    TpFIBDatabase::TLoginHook m_previous;
};

} // namespace

// The warning follows the rule: no verified copy, or the last one older than the state's rule (or
// the setting when the state has none); a folder that cannot be read is said too.
TEST(BackupState, WarningFollowsTheRule) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const QString folder = newFolder("state");
    programSettings().WriteInteger("Backup", "MaxAgeHours", 24);
    const struct {
        const char *what;
        QString state;      // the state file; empty: none
        QString manifest;   // one manifest; empty: none
        QString warning;    // a piece of the warning; empty: none
    } cases[] = {
        {"nothing there", {}, {}, "Нет проверенной"},
        {"a copy made, never verified", "last_backup=a.fbk\nlast_backup_time=" + iso(now.addSecs(-600)) + "\n", {},
         "Нет проверенной"},
        {"verified an hour ago, rule 2 h", "last_verified=a.fbk\nlast_verified_time=" + iso(now.addSecs(-3600)) + "\nmax_age_hours=2\n",
         {}, {}},
        {"verified 5 h ago, rule 2 h", "last_verified=a.fbk\nlast_verified_time=" + iso(now.addSecs(-5 * 3600)) + "\nmax_age_hours=2\n",
         {}, "5 ч назад (допустимо 2 ч)"},
        {"verified 5 h ago, no rule in the state: the setting's 24 h",
         "last_verified=a.fbk\nlast_verified_time=" + iso(now.addSecs(-5 * 3600)) + "\n", {}, {}},
        {"verified 3 days ago, the setting's 24 h",
         "last_verified=a.fbk\nlast_verified_time=" + iso(now.addDays(-3)) + "\n", {}, "3 дн назад (допустимо 24 ч)"},
        // A copy verified by hand: its manifest counts as well as the state.
        {"an old state, a newer copy verified by hand",
         "last_verified=a.fbk\nlast_verified_time=" + iso(now.addDays(-3)) + "\nmax_age_hours=2\n",
         "format=kalmora-backup 1\nfile=b.fbk\nkind=logical\nlevel=0\ncreated=" + iso(now.addSecs(-1800)) +
             "\nverified=" + iso(now.addSecs(-1700)) + "\n",
         {}},
        {"a copy whose check failed does not count",
         "max_age_hours=2\n",
         "format=kalmora-backup 1\nfile=c.fbk\nkind=logical\nlevel=0\ncreated=" + iso(now.addSecs(-1800)) +
             "\nverified=" + iso(now.addSecs(-1700)) + "\nverify_failed=" + iso(now) + " строки не совпали с описью\n",
         "Нет проверенной"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!k.state.isEmpty())
            writeFile(folder + "/kalmora-backup.state", "# state\n" + k.state);
        if (!k.manifest.isEmpty())
            writeFile(folder + "/copy.fbk.manifest", k.manifest);
        const FolderState s = ReadFolder(folder);
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        const QString warning = StaleWarning(s, now);
        if (k.warning.isEmpty())
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        else
            EXPECT_TRUE(warning.contains(k.warning)) << warning.toStdString();
    }
    const FolderState missing = ReadFolder(folder + "/gone");
    EXPECT_TRUE(StaleWarning(missing, now).contains("папки")) << StaleWarning(missing, now).toStdString();
}

// Only the administration sees the command and the warning.
TEST(BackupMenu, OnlySysdbaAndRectorSeeBackups) {
    programSettings().WriteString("Backup", "Folder", newFolder("menu"));
    AdminConnection admin;
    const ServerUser rector = createUser(admin, "KWT_BKRECTOR", "RECTOR");
    const ServerUser kassa = createUser(admin, "KWT_BKKASSA", "KASSA");
    const struct {
        const char *what;
        ServerUser user;
        bool sees;
    } cases[] = {{"SYSDBA", sysdbaUser(), true}, {"RECTOR", rector, true}, {"KASSA", kassa, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Shell shell(k.user);
        ASSERT_TRUE(shell.data->Connected());
        TAction *action = shell.main->action("aBackups");
        ASSERT_NE(action, nullptr);
        action->Update();
        EXPECT_EQ(action->isVisible(), k.sees);
        EXPECT_EQ(action->isEnabled(), k.sees);
        EXPECT_TRUE(shell.main->serviceMenu->actions().contains(action));
        EXPECT_EQ(shell.warning() != nullptr, k.sees);
        EXPECT_EQ(static_cast<bool>(shell.data->ShowBackups), k.sees);
        if (k.sees) {
            // The empty folder has no verified copy: the status bar says so.
            ASSERT_TRUE(waitFor([&] { return shell.warning()->isVisibleTo(shell.main.get()); }));
            EXPECT_TRUE(shell.warning()->text().contains("Нет проверенной")) << shell.warning()->text().toStdString();
            action->Execute();
            auto *window = shell.main->findChild<TfrmBackups *>("frmBackups");
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            window->close();
        }
    }
    dropUser(admin, rector.name);
    dropUser(admin, kassa.name);
}

// The state file is read on a worker thread: while it is not there yet (a pipe nobody writes),
// the program is up and working; once it comes the warning follows it, and a new read clears it.
TEST(BackupMenu, TheFolderIsReadInTheBackgroundAndTheStatusBarFollowsIt) {
    const QString folder = newFolder("background");
    programSettings().WriteString("Backup", "Folder", folder);
    const QString stateFile = folder + "/kalmora-backup.state";
    ASSERT_EQ(mkfifo(stateFile.toLocal8Bit().constData(), 0600), 0);
    // Whatever happens, the reader waiting on the pipe is given its end.
    bool written = false;
    auto release = [&](const QString &text) {
        QFile pipe(stateFile);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write(text.toUtf8());
        pipe.close();
        written = true;
    };
    struct Guard {
        std::function<void()> f;
        ~Guard() { f(); }
    } guard{[&] {
        if (!written)
            release({});
    }};

    Shell shell(sysdbaUser());
    ASSERT_NE(shell.monitor(), nullptr);
    EXPECT_TRUE(shell.monitor()->reading());
    EXPECT_FALSE(shell.warning()->isVisibleTo(shell.main.get()));
    // The program goes on meanwhile.
    TAction *backups = shell.main->action("aBackups");
    backups->Update();
    EXPECT_TRUE(backups->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.monitor()->reading());

    const QDateTime old = QDateTime::currentDateTime().addSecs(-5 * 3600);
    release("last_verified=kalmora-old.fbk\nlast_verified_time=" + iso(old) + "\nmax_age_hours=2\n");
    ASSERT_TRUE(waitFor([&] { return shell.warning()->isVisibleTo(shell.main.get()); }));
    EXPECT_TRUE(shell.warning()->text().contains("5 ч")) << shell.warning()->text().toStdString();

    QFile::remove(stateFile);
    writeFile(stateFile, "last_verified=kalmora-new.fbk\nlast_verified_time=" + iso(QDateTime::currentDateTime()) +
                             "\nmax_age_hours=2\n");
    shell.monitor()->Refresh();
    ASSERT_TRUE(waitFor([&] { return !shell.warning()->isVisibleTo(shell.main.get()); }));
}

// «Сделать копию сейчас»: the tool makes a logical copy of the run's database and checks it,
// the progress bar follows it, and the window shows the new verified copy.
TEST(BackupWindow, MakesACopyNowWithItsProgress) {
    const QString folder = newFolder("now");
    programSettings().WriteString("Backup", "Folder", folder);
    AdminConnection admin;
    TfrmBackups window(&admin.db, nullptr);
    window.show();
    auto *monitor = window.findChild<TkwBackupMonitor *>();
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(waitFor([&] { return monitor->hasState(); }));
    EXPECT_EQ(window.lblLastVerified->text(), "нет");
    EXPECT_EQ(window.tblCopies->rowCount(), 0);
    EXPECT_FALSE(window.lblEmbedded->isVisibleTo(&window));

    QList<int> progress;
    QObject::connect(window.pbProgress, &QProgressBar::valueChanged, [&](int v) { progress << v; });
    QSignalSpy finished(&window, &TfrmBackups::backupFinished);
    window.btnBackupNow->click();
    ASSERT_TRUE(window.Running()) << window.memLog->toPlainText().toStdString();
    EXPECT_FALSE(window.btnBackupNow->isEnabled());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 900000)) << window.memLog->toPlainText().toStdString();
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << window.memLog->toPlainText().toStdString();
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 50; }));
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int v) { return v >= 50 && v < 100; }));
    EXPECT_EQ(progress.value(progress.size() - 1), 100);
    EXPECT_TRUE(window.memLog->toPlainText().contains("проверена")) << window.memLog->toPlainText().toStdString();
    EXPECT_FALSE(window.memLog->toPlainText().contains("progress="));

    ASSERT_TRUE(waitFor([&] { return window.tblCopies->rowCount() == 1; }));
    EXPECT_TRUE(window.lblLastVerified->text().startsWith("kalmora-")) << window.lblLastVerified->text().toStdString();
    EXPECT_TRUE(window.tblCopies->item(0, 0)->text().endsWith("-logical.fbk"));
    EXPECT_NE(window.tblCopies->item(0, 4)->text(), "нет");
    EXPECT_TRUE(StaleWarning(monitor->state(), QDateTime::currentDateTime()).isEmpty());
    EXPECT_TRUE(window.btnBackupNow->isEnabled());
    // A picture of the window after the copy, for a person to look at (KALMORA_SCREENSHOT_DIR).
    const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR", kalmora::test::privateDir());
    EXPECT_TRUE(window.grab().save(shots + "/backups-window.png"));
}

// A user of the role RECTOR is not the server's administrator: the window asks for the
// administrator's name and password, and makes nothing when they are not given.
TEST(BackupWindow, AUserOtherThanSysdbaGivesTheAdministratorsPassword) {
    const QString folder = newFolder("rector");
    programSettings().WriteString("Backup", "Folder", folder);
    AdminConnection admin;
    const ServerUser rector = createUser(admin, "KWT_BKRECTOR2", "RECTOR");
    {
        auto db = connect(rector);
        TfrmBackups window(db.get(), nullptr);
        {
            LoginAnswers cancel([](TFIBLoginParams &) { return false; });
            EXPECT_FALSE(window.BackupNow());
            EXPECT_EQ(cancel.calls, 1);
            EXPECT_EQ(cancel.asked.userName, "SYSDBA");
            EXPECT_TRUE(cancel.asked.password.isEmpty());
            EXPECT_TRUE(window.memLog->toPlainText().contains("не введены"));
        }
        LoginAnswers give([](TFIBLoginParams &p) {
            p.userName = administrator().user;
            p.password = administrator().password;
            return true;
        });
        QSignalSpy finished(&window, &TfrmBackups::backupFinished);
        ASSERT_TRUE(window.BackupNow());
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 900000)) << window.memLog->toPlainText().toStdString();
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << window.memLog->toPlainText().toStdString();
        EXPECT_EQ(give.calls, 1);
        EXPECT_FALSE(window.memLog->toPlainText().contains(administrator().password));
    }
    EXPECT_EQ(QDir(folder).entryList({"*.fbk"}).size(), 1);
    dropUser(admin, rector.name);
}

// An embedded database is held by the program itself: the window says how to copy it.
TEST(BackupWindow, EmbeddedDatabaseIsCopiedWithTheProgramClosed) {
    TpFIBDatabase db;
    db.setDatabaseName(privateDir() + "/embedded.fdb");
    programSettings().DeleteKey("Backup", "Folder");
    TfrmBackups window(&db, nullptr);
    EXPECT_TRUE(window.lblEmbedded->isVisibleTo(&window));
    EXPECT_TRUE(window.lblEmbedded->text().contains("kalmora-db backup"));
    EXPECT_FALSE(window.btnBackupNow->isEnabled());
    EXPECT_FALSE(window.BackupNow());
    EXPECT_EQ(window.findChild<TkwBackupMonitor *>()->folder(), privateDir() + "/backups");
    EXPECT_EQ(DefaultBackupFolder("localhost:/srv/kalmora.fdb"), "/var/lib/firebird/3.0/backup");
    EXPECT_FALSE(IsEmbeddedDatabase("dbserver/3051:/srv/kalmora.fdb"));
    EXPECT_FALSE(IsEmbeddedDatabase("inet://dbserver/srv/kalmora.fdb"));
    EXPECT_TRUE(IsEmbeddedDatabase("/home/u/kalmora.fdb"));
}
