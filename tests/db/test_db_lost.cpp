// Lost connection and recovery: a Firebird server of this test's own, on a port of its own, is
// stopped while the program works and started again. The layer notices the loss once, calls
// OnLostConnect, and with laWaitRestore re-attaches when the server is back, re-opening the dataset
// on its record and registering the events again. Work that waited for a commit when the server
// went is never reported as saved.
#include "dbtest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <set>
#include <thread>


namespace {

// A second server: a copy of the Debian configuration with its own port, lock folder and a copy
// of the security database, run in the foreground by this process.
class PrivateServer {
public:
    bool prepare(QString *why) {
        if (!dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString lib = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        const QString sec = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
        if (!QFile::exists(QStringLiteral("/usr/sbin/firebird")) || !QFile::exists(lib + QStringLiteral("/plugins"))) {
            *why = QStringLiteral("the Firebird server is not installed in the Debian layout");
            return false;
        }
        if (!QFile::copy(sec, root(QStringLiteral("security3.fdb")))) {
            *why = QStringLiteral("cannot read %1 (the test needs root)").arg(sec);
            return false;
        }
        for (const char *link : {"plugins", "UDF", "firebird.msg"})
            QFile::link(lib + QLatin1Char('/') + QLatin1String(link), root(QLatin1String(link)));
        // The server loads character-set modules only from real files under its root, not links.
        QDir().mkpath(root(QStringLiteral("intl")));
        for (const char *file : {"fbintl.conf", "libfbintl.so"})
            QFile::copy(lib + QStringLiteral("/intl/") + QLatin1String(file), root(QStringLiteral("intl/")) + QLatin1String(file));
        QFile::copy(QStringLiteral("/etc/firebird/3.0/plugins.conf"), root(QStringLiteral("plugins.conf")));
        QDir().mkpath(root(QStringLiteral("lock")));
        QDir().mkpath(root(QStringLiteral("tmp")));
        QDir().mkpath(root(QStringLiteral("data")));
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            *why = QStringLiteral("no free port");
            return false;
        }
        port = probe.serverPort();
        probe.close();
        write(QStringLiteral("firebird.conf"),
              QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = localhost\nSecurityDatabase = %2\n"
                             "UdfAccess = None\n")
                  .arg(port)
                  .arg(root(QStringLiteral("security3.fdb"))));
        write(QStringLiteral("databases.conf"),
              QStringLiteral("security.db = %1\n{\n  RemoteAccess = false\n}\n").arg(root(QStringLiteral("security3.fdb"))));
        QFile::setPermissions(root(QStringLiteral("data")), QFileDevice::Permissions(0x7777));
        return true;
    }

    bool start() {
        process.setProgram(QStringLiteral("/usr/sbin/firebird"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), dir.path());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root(QStringLiteral("lock")));
        env.insert(QStringLiteral("FIREBIRD_TMP"), root(QStringLiteral("tmp")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        return dbtest::waitFor([this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        }, 15000);
    }

    void stop() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();  // an abrupt end, like a crashed or unplugged server
        process.waitForFinished(10000);
    }

    ~PrivateServer() { stop(); }

    QString root(const QString &name) const { return dir.filePath(name); }
    QString database(const QString &file) const {
        return QStringLiteral("localhost/%1:%2").arg(port).arg(root(QStringLiteral("data/")) + file);
    }

    QTemporaryDir dir{QStringLiteral("/tmp/kalmora-fbserver.XXXXXX")};
    quint16 port = 0;
    QProcess process;

private:
    void write(const QString &name, const QString &text) {
        QFile f(root(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
};

bool createDatabase(const QString &name) {
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    isql.waitForStarted();
    isql.write(QStringLiteral("create database '%1' default character set WIN1251;\n").arg(name).toUtf8());
    isql.closeWriteChannel();
    return isql.waitForFinished(60000) && isql.exitCode() == 0;
}

} // namespace

TEST(LostConnection, NoticedOnceAndRestoredWithDatasetsAndEvents) {
    PrivateServer server;
    QString why;
    if (!server.prepare(&why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start()) << server.process.readAll().toStdString();
    const QString name = server.database(QStringLiteral("lost.fdb"));
    ASSERT_TRUE(createDatabase(name));

    dbtest::Connection c(name);
    c.exec(QStringLiteral("create table LC_T (ID integer not null primary key, NAME varchar(20))"));
    for (int i = 1; i <= 5; ++i)
        c.exec(QStringLiteral("insert into LC_T values (:ID, :N)"), {{"ID", i}, {"N", QStringLiteral("Запись %1").arg(i)}});

    int lostCalls = 0;
    int restoredCalls = 0;
    c.db->setRestoreInterval(200);
    c.db->OnLostConnect = [&](TpFIBDatabase &, EFIBError &e, TOnLostConnectActions &action) {
        ++lostCalls;
        EXPECT_EQ(e.kind(), TKindIBError::keLostConnect);
        action = TOnLostConnectActions::laWaitRestore;
    };
    c.db->AfterRestoreConnect = [&](TpFIBDatabase &) { ++restoredCalls; };
    QList<TKindIBError> handled;
    TpFibErrorHandler handler;
    handler.OnFIBErrorEvent = [&](TpFibErrorHandler &, EFIBError &, TKindIBError kind, bool &) { handled << kind; };

    TpFIBDataSet ds;
    ds.setObjectName(QStringLiteral("fdsLost"));
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, NAME from LC_T order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("LC_T");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.open();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 3));

    TSIBfibEventAlerter alerter;
    int events = 0;
    alerter.OnEventAlert = [&](TSIBfibEventAlerter &, const QString &, int count) { events += count; };
    alerter.setEvents({QStringLiteral("test")});
    alerter.setDatabase(c.db.get());
    ASSERT_TRUE(alerter.registered());

    server.stop();
    // The next call fails with the lost-connection error; the layer noticed it once.
    EXPECT_THROW(ds.refreshRecord(), EFIBError);
    EXPECT_TRUE(c.db->connectionLost());
    EXPECT_EQ(lostCalls, 1);
    EXPECT_TRUE(handled.contains(TKindIBError::keLostConnect));
    try {
        (void)c.db->queryValue(QStringLiteral("select 1 from rdb$database"));
        ADD_FAILURE() << "a call succeeded without a server";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keLostConnect);
    }
    EXPECT_EQ(lostCalls, 1);
    // The records fetched before stay readable while the server is away.
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Запись 3"));

    // The server comes back: the connection is restored without any call of the program.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(dbtest::waitFor([&] { return !c.db->connectionLost(); }, 20000));
    EXPECT_EQ(restoredCalls, 1);
    EXPECT_TRUE(c.db->connected());
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    ds.edit();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("После сбоя"));
    ds.post();
    dbtest::Connection other(name);
    EXPECT_EQ(other.db->queryValue(QStringLiteral("select NAME from LC_T where ID = 3")).toString(),
              QStringLiteral("После сбоя"));
    // Events are registered again.
    ASSERT_TRUE(dbtest::waitFor([&] { return alerter.ready(); }, 10000));
    other.exec(QStringLiteral("execute block as begin post_event 'test'; end"));
    EXPECT_TRUE(dbtest::waitFor([&] { return events == 1; }, 10000));
    other.exec(QStringLiteral("delete from LC_T"));
    alerter.unRegisterEvents();
    ds.close();
    c.db->close();
    other.db->close();
    server.stop();
}

TEST(LostConnection, CloseActionDropsTheConnection) {
    PrivateServer server;
    QString why;
    if (!server.prepare(&why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start());
    const QString name = server.database(QStringLiteral("close.fdb"));
    ASSERT_TRUE(createDatabase(name));
    dbtest::Connection c(name);
    bool closed = false;
    QObject::connect(c.db.get(), &TpFIBDatabase::connectedChanged, [&](bool on) { closed = !on; });
    c.db->OnLostConnect = [](TpFIBDatabase &, EFIBError &, TOnLostConnectActions &action) {
        action = TOnLostConnectActions::laCloseConnect;
    };
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select 1 as X from rdb$database"));
    ds.open();
    server.stop();
    EXPECT_THROW((void)c.db->queryValue(QStringLiteral("select 1 from rdb$database")), EFIBError);
    ASSERT_TRUE(dbtest::waitFor([&] { return closed; }, 5000));
    EXPECT_FALSE(c.db->connected());
    EXPECT_FALSE(ds.active());
    // The program may connect again once the server is back.
    ASSERT_TRUE(server.start());
    c.db->open();
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select 2 from rdb$database")).toInt(), 2);
    c.db->close();
    server.stop();
}

TEST(LostConnection, PostsReportedSavedSurviveKillsOfTheServer) {
    // A clerk's session with changes that wait for "Сохранить" (an explicit transaction, committed
    // retaining every few posts, as the groups window does), and a server killed at a moment of
    // its own ten times. Every post whose commit was reported done must be in the database; every
    // post that is not there must have been reported as not saved.
    PrivateServer server;
    QString why;
    if (!server.prepare(&why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start());
    const QString name = server.database(QStringLiteral("kill.fdb"));
    ASSERT_TRUE(createDatabase(name));
    {
        dbtest::Connection setup(name);
        setup.exec(QStringLiteral("create table LK_ROW (ID integer not null primary key, ROUND_NO integer)"));
    }

    dbtest::Connection c(name);
    c.db->setRestoreInterval(100);
    c.db->OnLostConnect = [](TpFIBDatabase &, EFIBError &, TOnLostConnectActions &action) {
        action = TOnLostConnectActions::laWaitRestore;
    };
    TpFIBTransaction tr;  // the window's own transaction
    tr.setObjectName(QStringLiteral("trGroupChanges"));
    tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                    QStringLiteral("rec_version")});
    tr.setDefaultDatabase(c.db.get());
    int lostSignals = 0;
    QObject::connect(&tr, &TpFIBTransaction::pendingWorkLostChanged, [&](bool lost) { lostSignals += lost; });
    TpFIBDataSet ds;
    ds.setObjectName(QStringLiteral("fdsChanges"));
    ds.setDatabase(c.db.get());
    ds.setTransaction(&tr);
    ds.setUpdateTransaction(&tr);
    ds.setSelectSQL(QStringLiteral("select ID, ROUND_NO from LK_ROW"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("LK_ROW");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(false);
    ds.open();

    std::set<int> saved, reported;
    std::set<int> knownLost;  // reported by a commit after the loss: certainly not in the database
    std::vector<int> pending;
    int next = 1;
    int commitsRefused = 0;
    // "Сохранить": commit what waits; a refusal reports every pending post as not saved.
    auto save = [&](bool hard) {
        try {
            if (tr.inTransaction() || tr.pendingWorkLost())
                hard ? tr.commit() : tr.commitRetaining();
            saved.insert(pending.begin(), pending.end());
        } catch (const EDatabaseError &e) {
            if (!pending.empty()) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("не сохранены"))) << e.message().toStdString();
            }
            ++commitsRefused;
            reported.insert(pending.begin(), pending.end());
            if (e.message().startsWith(QStringLiteral("Изменения не сохранены")))
                knownLost.insert(pending.begin(), pending.end());
        }
        pending.clear();
    };
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        if (!ds.active())
            ds.open();
        const qint64 pid = server.process.processId();
        const int delayMs = 30 + (round * 53) % 250;  // where the kill falls differs from round to round
        std::thread killer([pid, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid_t(pid), SIGKILL);
        });
        // Work until a call meets the loss.
        for (int step = 0; step < 100000 && !c.db->connectionLost(); ++step) {
            const int id = next++;
            try {
                ds.append();
                ds.fieldByName(QStringLiteral("ID")).setValue(id);
                ds.fieldByName(QStringLiteral("ROUND_NO")).setValue(round);
                ds.post();
                pending.push_back(id);
            } catch (const EDatabaseError &) {
                reported.insert(id);  // the post itself failed
                knownLost.insert(id);
                if (ds.state() != TpFIBDataSet::State::Browse)
                    ds.cancel();
                continue;
            }
            if (step % 3 == 2) {
                // Another window reads on the common transaction: it may meet the loss first.
                try {
                    (void)c.db->queryValue(QStringLiteral("select count(*) from LK_ROW"));
                } catch (const EDatabaseError &) {
                }
            }
            if (pending.size() >= 5)
                save(round % 2 == 1);
        }
        killer.join();
        ASSERT_TRUE(c.db->connectionLost());
        server.process.waitForFinished(10000);
        if (round % 3 == 0)
            save(true);  // "Сохранить" while the server is away
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dbtest::waitFor([&] { return !c.db->connectionLost(); }, 30000));
        if (round % 3 == 1 && ds.active()) {
            // One more post after the connection came back, then "Сохранить".
            const int id = next++;
            try {
                ds.append();
                ds.fieldByName(QStringLiteral("ID")).setValue(id);
                ds.fieldByName(QStringLiteral("ROUND_NO")).setValue(round);
                ds.post();
                pending.push_back(id);
            } catch (const EDatabaseError &) {
                reported.insert(id);
                if (ds.state() != TpFIBDataSet::State::Browse)
                    ds.cancel();
            }
        }
        save(round % 2 == 0);
        save(false);  // a second "Сохранить" after a refusal saves the (empty) rest normally
        EXPECT_FALSE(tr.pendingWorkLost());
    }
    dbtest::Connection check(name);
    std::set<int> stored;
    TpFIBQuery q;
    q.setDatabase(check.db.get());
    q.setSQL(QStringLiteral("select ID from LK_ROW"));
    q.execQuery();
    while (!q.eof()) {
        stored.insert(q.field(0).asInteger());
        q.next();
    }
    q.close();
    int lostSaved = 0, silentlyLost = 0;
    for (int id : saved)
        lostSaved += stored.count(id) == 0;
    for (int id = 1; id < next; ++id)
        silentlyLost += stored.count(id) == 0 && reported.count(id) == 0;
    int knownLostStored = 0;
    for (int id : knownLost)
        knownLostStored += stored.count(id);
    EXPECT_EQ(lostSaved, 0) << "posts reported as saved but missing";
    EXPECT_EQ(knownLostStored, 0) << "posts reported as certainly not saved but stored";
    EXPECT_EQ(silentlyLost, 0) << "posts missing without an error";
    EXPECT_GT(saved.size(), 0u);
    EXPECT_GE(lostSignals, 1);
    std::cout << "posts " << next - 1 << ", saved " << saved.size() << ", reported not saved " << reported.size()
              << " (certainly " << knownLost.size() << "), stored " << stored.size() << ", commits refused " << commitsRefused << ", work-lost signals "
              << lostSignals << std::endl;
    ds.close();
    tr.commit();
    c.db->close();
    check.db->close();
    server.stop();
}

// A change written in a transaction that waits for its commit (a window's pending changes) is
// not saved when the connection drops before the record is read back: the post says so, and
// the rows are indeed absent. Only a change that was committed is reported as saved.
TEST(LostConnection, PostIsReportedSavedOnlyWhenItWasCommitted) {
    PrivateServer server;
    QString why;
    if (!server.prepare(&why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start());
    const QString name = server.database(QStringLiteral("reread.fdb"));
    ASSERT_TRUE(createDatabase(name));
    {
        dbtest::Connection setup(name);
        setup.exec(QStringLiteral("create table LR_ROW (ID integer not null primary key, NAME varchar(20))"));
        for (int id : {11, 12, 13, 21})
            setup.exec(QStringLiteral("insert into LR_ROW values (:ID, 'прежнее')"), {{"ID", id}});
    }
    const struct {
        int id;
        bool inserting;
        bool pending;  // the dataset writes in a transaction of its own that waits for "Сохранить"
    } cases[] = {
        {1, true, true}, {2, true, true}, {3, true, true},   {11, false, true},
        {12, false, true}, {13, false, true}, {4, true, false}, {21, false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.id);
        {
            dbtest::Connection c(name);
            c.db->OnLostConnect = [](TpFIBDatabase &, EFIBError &, TOnLostConnectActions &action) {
                action = TOnLostConnectActions::laIgnore;
            };
            TpFIBTransaction own;
            own.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                             QStringLiteral("rec_version")});
            own.setDefaultDatabase(c.db.get());
            TpFIBDataSet ds;
            ds.setDatabase(c.db.get());
            if (k.pending) {
                ds.setTransaction(&own);
                ds.setUpdateTransaction(&own);
            }
            ds.setAutoCommit(!k.pending);
            ds.setSelectSQL(QStringLiteral("select ID, NAME from LR_ROW order by ID"));
            ds.setRefreshSQL(QStringLiteral("select ID, NAME from LR_ROW where ID = :ID /* read back */"));
            ds.autoUpdateOptions().UpdateTableName = QStringLiteral("LR_ROW");
            ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
            ds.open();
            // The server goes (killed, as a crash or a cut cable ends it) when the record is about
            // to be read back.
            bool armed = true;
            TFIBSQLMonitor monitor;
            monitor.OnSQL = [&](TFIBSQLMonitor &, const QString &text, TFIBTraceFlag flag) {
                if (!armed || flag != TFIBTraceFlag::tfQExecute || !text.contains(QStringLiteral("read back")))
                    return;
                armed = false;
                server.stop();
            };
            if (k.inserting) {
                ds.append();
                ds.fieldByName(QStringLiteral("ID")).setValue(k.id);
            } else {
                ASSERT_TRUE(ds.locate(QStringLiteral("ID"), k.id));
                ds.edit();
            }
            ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("новое"));
            try {
                ds.post();
                ADD_FAILURE() << "the lost read-back went unreported";
            } catch (const EDatabaseError &e) {
                if (k.pending)
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Изменение не сохранено: связь с базой данных прервалась")))
                        << e.message().toStdString();
                else
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Запись сохранена, но не перечитана: ")))
                        << e.message().toStdString();
            }
            EXPECT_FALSE(armed) << "the server was not stopped";
            monitor.setActive(false);
        }
        ASSERT_TRUE(server.start());
        dbtest::Connection check(name);
        const QString stored = check.db->queryValue(QStringLiteral("select coalesce(max(NAME), 'нет') from LR_ROW where ID = :ID"),
                                                    {{"ID", k.id}}).toString();
        if (k.pending)
            EXPECT_EQ(stored, k.inserting ? QStringLiteral("нет") : QStringLiteral("прежнее"));
        else
            EXPECT_EQ(stored, QStringLiteral("новое"));
    }
    server.stop();
}
