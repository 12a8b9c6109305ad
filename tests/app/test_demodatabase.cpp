// First start: the demo database is made by the database tool under a work name beside the
// final one and takes its name only when complete.
#include "demodatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalmora::test;

namespace {

// Points the program at a folder whose "database tool" is the given shell script.
class FakeTool {
public:
    explicit FakeTool(const QString &script) {
        // Each script begins with a guard that exits with status 2 unless the arguments are
        // "create <path> --demo", so a tool called in any other way fails; the given script then
        // writes to "$2", the target path the tool is handed.
        QFile f(m_dir.path() + "/kalmora-db");
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\n[ \"$1\" = create ] && [ \"$3\" = --demo ] || exit 2\n" + script.toUtf8());
        f.close();
        // Owner-only read, write and execute is enough for the shell to run the script through its
        // "#!" line.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The previous folder is kept so the destructor can put it back; a second FakeTool made
        // while one is alive is destroyed first, which restores the first one's folder.
        m_previous = qEnvironmentVariable("KALMORA_DB_DIR");
        qputenv("KALMORA_DB_DIR", m_dir.path().toUtf8());
    }
    ~FakeTool() { qputenv("KALMORA_DB_DIR", m_previous.toUtf8()); }
    QString dir() const { return m_dir.path(); }

private:
    // The temporary folder, and the script in it, are deleted with the FakeTool.
    QTemporaryDir m_dir;
    QString m_previous;
};

// A missing or unreadable file gives an empty string, so an absent database never equals the
// expected text.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList workFiles(const QString &folder) {
    // Matches hidden work names such as ".kalmora.fdb.<pid>.creating"; names with a ".partial-…"
    // suffix after ".creating" do not match.
    return QDir(folder).entryList({".*.creating"}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(DemoDatabase, TakesItsNameOnlyWhenComplete) {
    QTemporaryDir home;
    const QString path = home.path() + "/Ferrand/kalmora/kalmora.fdb";
    const QString sentinel = home.path() + "/go";
    // The script writes "partial", then polls until the sentinel file exists before appending "
    // complete", so the tool stays mid-work until the callback lets it finish.
    FakeTool tool(QString("printf partial > \"$2\"\n"
                          "while [ ! -e '%1' ]; do sleep 0.05; done\n"
                          "printf ' complete' >> \"$2\"\n")
                      .arg(sentinel));
    bool sawWork = false;
    bool finalSeenEarly = false;
    QString error;
    const bool ok = kalmora::ensureDemoDatabase(path, &error, [&] {
        // While the tool works, only the work file exists.
        if (QFileInfo::exists(path))
            finalSeenEarly = true;
        // The sentinel is created once, the first time the callback sees the work file; this
        // releases the waiting script.
        if (QFileInfo::exists(kalmora::demoDatabaseWorkName(path)) && !sawWork) {
            sawWork = true;
            QFile(sentinel).open(QIODevice::WriteOnly);
        }
    });
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_TRUE(sawWork);
    EXPECT_FALSE(finalSeenEarly);
    EXPECT_EQ(readAll(path), "partial complete");
    EXPECT_TRUE(workFiles(QFileInfo(path).absolutePath()).isEmpty());

    // An existing database is kept as it is; the tool is not run.
    FakeTool failing("exit 1\n");
    // This tool would exit with status 1, so success here shows that it was not started.
    EXPECT_TRUE(kalmora::ensureDemoDatabase(path, &error));
    EXPECT_EQ(readAll(path), "partial complete");
}

TEST(DemoDatabase, ToolThatFailsOrIsKilledLeavesNoDatabase) {
    const struct {
        const char *what;
        const char *script;
    } cases[] = {
        {"fails", "printf partial > \"$2\"\necho 'schema failed' >&2\nexit 1\n"},
        {"killed", "printf partial > \"$2\"\nkill -9 $$\n"},
    };
    // The "killed" script ends itself with SIGKILL and prints no message, so the error text is
    // checked only in the "fails" case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString path = home.path() + "/kalmora.fdb";
        FakeTool tool(c.script);
        QString error;
        EXPECT_FALSE(kalmora::ensureDemoDatabase(path, &error));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(workFiles(home.path()).isEmpty());
        if (QLatin1String(c.what) == QLatin1String("fails")) {
            EXPECT_TRUE(error.contains("schema failed")) << error.toStdString();
        }
        // The next start creates it.
        FakeTool good("printf complete > \"$2\"\n");
        // The good tool's folder is set while the failing one is still alive; scope exit restores
        // both in reverse order.
        EXPECT_TRUE(kalmora::ensureDemoDatabase(path, &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), "complete");
    }
}

TEST(DemoDatabase, WorkLeftByAnEndedStartIsRemovedAndALiveOneKept) {
    QTemporaryDir home;
    const QString path = home.path() + "/kalmora.fdb";
    // "true" has already ended, so its pid stands for a start that no longer runs, while getppid()
    // names the test's parent, which is alive throughout.
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForFinished());
    const QString abandoned = home.path() + QString("/.kalmora.fdb.%1.creating").arg(ended.processId());
    const QString live = home.path() + QString("/.kalmora.fdb.%1.creating").arg(getppid());
    const QString other = home.path() + "/.other.fdb.1.creating";
    // The database tool's own work file, of a tool killed with the start, and of one still working.
    const QString toolAbandoned = abandoned + QString(".partial-%1-0a1b2c3d").arg(ended.processId());
    const QString toolLive = abandoned + QString(".partial-%1-0a1b2c3d").arg(getppid());
    for (const QString &f : {abandoned, live, other, toolAbandoned, toolLive})
        QFile(f).open(QIODevice::WriteOnly);

    FakeTool tool("printf complete > \"$2\"\n");
    QString error;
    EXPECT_TRUE(kalmora::ensureDemoDatabase(path, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(toolAbandoned));
    EXPECT_TRUE(QFileInfo::exists(toolLive));
    EXPECT_EQ(readAll(path), "complete");
}

TEST(DemoDatabase, RealToolMakesADemoDatabaseThatOpens) {
    // Uses the real database tool from the run's folder instead of a script.
    qputenv("KALMORA_DB_DIR", dbDir().toUtf8());
    QTemporaryDir home;
    const QString path = home.path() + "/Ferrand/kalmora/kalmora.fdb";
    QString error;
    ASSERT_TRUE(kalmora::ensureDemoDatabase(path, &error)) << error.toStdString();
    EXPECT_TRUE(workFiles(QFileInfo(path).absolutePath()).isEmpty());
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    // isql is given ISC_USER but no ISC_PASSWORD.
    env.remove("ISC_PASSWORD");
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", {"-q", "-b", path});
    isql.write("set list on; select count(*) from STUDENT; select count(*) from STUDENT_GROUP;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    // With "set list on", each count prints as a column name and a number, e.g. "COUNT 12 COUNT 3"
    // after simplification, so words 1 and 3 hold the two counts.
    const QStringList words = QString::fromUtf8(isql.readAllStandardOutput()).simplified().split(' ');
    ASSERT_EQ(words.size(), 4) << words.join(' ').toStdString();
    EXPECT_GT(words[1].toInt(), 0);
    EXPECT_GT(words[3].toInt(), 0);
}
