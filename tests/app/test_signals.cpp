// SIGTERM, SIGINT and SIGHUP end the program like its exit command: the start-up in small
// (kalmora_signal_probe) runs against the run's database with a change not yet saved; the
// test sends it the signal as a session manager or a terminal would and reads what it did.
#include "FIBAliasStore.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace kalmora::test;

namespace {

const QString kAlias = QStringLiteral("KWSIGNAL");

QString probeTable() {
    return QStringLiteral("SIGNAL_PROBE_%1").arg(QCoreApplication::applicationPid());
}

struct AdminConnection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    AdminConnection() {
        const Credentials c = sysdba();
        db.setDatabaseName(database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setDefaultDatabase(&db);
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        db.setDefaultTransaction(&tr);
        db.open();
    }
    void exec(const QString &sql) {
        db.execute(sql);
        if (tr.inTransaction())
            tr.commit();
    }
    int savedRows() {
        const int n = db.queryValue("select count(*) from " + probeTable()).toInt();
        if (tr.inTransaction())
            tr.commit();
        return n;
    }
};

// The probe with its standard output read line by line.
class Probe {
public:
    Probe(const QString &answers, const QStringList &extra = {}) {
        const Credentials c = sysdba();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", c.user);
        env.insert("ISC_PASSWORD", c.password);
        env.insert("KALMORA_PROBE_ANSWERS", answers);
        env.insert("KALMORA_PROBE_TABLE", probeTable());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KALMORA_SIGNAL_PROBE), QStringList{kAlias} << extra);
    }
    ~Probe() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits until the probe printed `line` (or ended, or two minutes passed).
    bool waitForLine(const QString &line) {
        QDeadlineTimer deadline(120000);
        for (;;) {
            while (m_process.canReadLine()) {
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
                if (m_lines.last() == line)
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        }
    }
    // Every thread of the probe has the three signals blocked.
    bool everyThreadBlocksTheSignals() const {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
        const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (threads.isEmpty())
            return false;
        const quint64 wanted = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
        for (const QString &t : threads) {
            QFile status(tasks + "/" + t + "/status");
            if (!status.open(QIODevice::ReadOnly))
                continue; // the thread ended meanwhile
            for (const QByteArray &l : status.readAll().split('\n'))
                if (l.startsWith("SigBlk:") && (l.mid(7).trimmed().toULongLong(nullptr, 16) & wanted) != wanted)
                    return false;
        }
        return true;
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    void write(const QByteArray &text) { m_process.write(text); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits for the end and gives the exit status (-1 for a crash or no end).
    int finish() {
        if (!m_process.waitForFinished(120000))
            return -1;
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool printed(const QString &line) const { return m_lines.contains(line); }
    QString output() const { return m_lines.join('\n'); }

private:
    QProcess m_process;
    QStringList m_lines;
};

const QString kQuestion = QStringLiteral("box: Изменения не сохранены в базе данных. Сохранить их?");

class TerminationSignalsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FIBAliasStore::save(kAlias, TFIBAlias{database(), {"user_name=SYSDBA", "lc_ctype=WIN1251"}});
        admin = std::make_unique<AdminConnection>();
        admin->exec("create table " + probeTable() + " (NOTE varchar(60))");
    }
    static void TearDownTestSuite() {
        // A probe's attachment may still hold the table for a moment after the probe has
        // exited (the server finishes its detach on its own); the drop waits for that.
        QDeadlineTimer deadline(60000);
        for (;;) {
            try {
                admin->exec("drop table " + probeTable());
                break;
            } catch (const std::exception &e) {
                if (admin->tr.inTransaction())
                    admin->tr.rollback();
                if (deadline.hasExpired() || !QString::fromUtf8(e.what()).contains(QStringLiteral("in use")))
                    throw;
                QTest::qWait(100);
            }
        }
        admin.reset();
    }
    static std::unique_ptr<AdminConnection> admin;
};
std::unique_ptr<AdminConnection> TerminationSignalsTest::admin;

} // namespace

TEST_F(TerminationSignalsTest, EachSignalEndsTheProgramLikeItsExitCommand) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        const int before = admin->savedRows();
        Probe probe(QStringLiteral("Yes"));
        ASSERT_TRUE(probe.waitForLine("ready")) << probe.output().toStdString();
        // Connected to the server: the client library has attached and set its own handlers.
        EXPECT_TRUE(probe.everyThreadBlocksTheSignals());
        probe.signal(number);
        EXPECT_EQ(probe.finish(), 0) << probe.output().toStdString();
        EXPECT_TRUE(probe.printed(kQuestion)) << probe.output().toStdString();
        // The change was saved through the program's own connection after the signal.
        EXPECT_TRUE(probe.printed("saved")) << probe.output().toStdString();
        EXPECT_TRUE(probe.printed("closed"));
        EXPECT_EQ(admin->savedRows(), before + 1);
    }
}

TEST_F(TerminationSignalsTest, RefusedCloseKeepsTheProgramAndTheNextSignalAsksAgain) {
    const int before = admin->savedRows();
    Probe probe(QStringLiteral("Cancel,No"));
    ASSERT_TRUE(probe.waitForLine("ready")) << probe.output().toStdString();
    probe.signal(SIGTERM);
    ASSERT_TRUE(probe.waitForLine("refused")) << probe.output().toStdString();
    EXPECT_TRUE(probe.running());
    probe.signal(SIGTERM);
    EXPECT_EQ(probe.finish(), 0) << probe.output().toStdString();
    EXPECT_EQ(probe.output().count(kQuestion), 2) << probe.output().toStdString();
    EXPECT_FALSE(probe.printed("saved"));
    EXPECT_EQ(admin->savedRows(), before);
}

TEST_F(TerminationSignalsTest, SignalDuringStartUpEndsTheProgramOnceItRuns) {
    const int before = admin->savedRows();
    Probe probe(QStringLiteral("Yes"), {QStringLiteral("--wait")});
    ASSERT_TRUE(probe.waitForLine("waiting")) << probe.output().toStdString();
    probe.signal(SIGTERM);
    probe.write("\n");
    EXPECT_EQ(probe.finish(), 0) << probe.output().toStdString();
    EXPECT_TRUE(probe.printed("saved")) << probe.output().toStdString();
    EXPECT_EQ(admin->savedRows(), before + 1);
}

// A box of the start-up waiting for its answer (before the main window exists) is closed as
// if cancelled; the start-up goes on and the program then ends like its exit command.
TEST_F(TerminationSignalsTest, SignalWhileAStartUpBoxWaitsClosesItAndEndsTheProgram) {
    const int before = admin->savedRows();
    Probe probe(QStringLiteral("Yes"), {QStringLiteral("--box")});
    ASSERT_TRUE(probe.waitForLine("box shown")) << probe.output().toStdString();
    probe.signal(SIGTERM);
    EXPECT_EQ(probe.finish(), 0) << probe.output().toStdString();
    EXPECT_TRUE(probe.printed("box closed")) << probe.output().toStdString();
    EXPECT_TRUE(probe.printed("saved")) << probe.output().toStdString();
    EXPECT_EQ(admin->savedRows(), before + 1);
}
