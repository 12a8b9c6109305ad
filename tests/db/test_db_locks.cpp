// The lock policy: no transaction waits for another one's record without end. A write that meets
// a held record ends within the lock time-out with «Запись занята другим пользователем (…),
// повторите через минуту.», whatever parameters its transaction was given; work that is safe to
// repeat is done again once the holder has committed.
#include "FIBUserMessages.h"
#include "dbtest.h"

#include <QElapsedTimer>

#include <ibase.h>
#include <iberror.h>

#include <chrono>
#include <future>
#include <thread>

using dbtest::Connection;

namespace {

constexpr int kTimeout = 2;  // seconds: the lock time-out of this program

class LocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral("create table LK_ROW (ID integer not null primary key, N integer not null, "
                              "NAME varchar(20))"));
        c.exec(QStringLiteral("insert into LK_ROW values (1, 0, 'первая')"));
    }

    void SetUp() override {
        TpFIBTransaction::setLockTimeoutSeconds(kTimeout);
        c.exec(QStringLiteral("update LK_ROW set N = 0, NAME = 'первая' where ID = 1"));
    }
    void TearDown() override { TpFIBTransaction::setLockTimeoutSeconds(TpFIBTransaction::kDefaultLockTimeoutSeconds); }

    // The address the monitoring tables give this program's attachments, without their port.
    QString address() {
        return c.db->queryValue(QStringLiteral("select trim(MON$REMOTE_ADDRESS) from MON$ATTACHMENTS "
                                               "where MON$ATTACHMENT_ID = current_connection"))
            .toString()
            .section(QLatin1Char('/'), 0, 0);
    }

    Connection c;
};

// Another connection in a thread of its own holds the row: its update waits uncommitted until
// `release` says so, then it commits (or rolls back).
class Holder {
public:
    explicit Holder(const char *sql = "update LK_ROW set N = N + 10, NAME = 'держатель' where ID = 1") {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        m_thread = std::thread([this, sql, locked = std::move(locked)]() mutable {
            Connection own;
            TpFIBQuery q;
            q.setDatabase(own.db.get());
            q.setTransaction(own.tr.get());
            q.setSQL(QString::fromLatin1(sql));
            q.execQuery();
            q.close();
            locked.set_value();
            const bool commit = m_release.get_future().get();
            if (commit)
                own.tr->commit();
            else
                own.tr->rollback();
        });
        isLocked.get();
    }
    ~Holder() { release(false); }
    void release(bool commit) {
        if (!m_released) {
            m_released = true;
            m_release.set_value(commit);
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::promise<bool> m_release;
    bool m_released = false;
    std::thread m_thread;
};

QString userMessage(const EFIBError &e) {
    QString text;
    return fib::UserMessage(e, text) ? text : e.message();
}

} // namespace

// Whatever a transaction's parameters, a write that meets a held record ends: at once with
// "nowait", within the lock time-out otherwise (the server's own default would wait for ever).
TEST_F(LocksTest, AWriteMeetingAHeldRecordEndsWithinTheTimeOutWithTheClearMessage) {
    const QString expected = QStringLiteral("Запись занята другим пользователем (таблица LK_ROW; пользователь SYSDBA, %1), "
                                            "повторите через минуту.")
                                 .arg(address());
    struct Case {
        const char *what;
        QStringList params;
        bool waits;
    };
    const Case cases[] = {
        {"the program's write transaction", TpFIBTransaction::WriteParams(), true},
        {"no parameters (the server's default)", {}, true},
        {"wait without a time-out", {"write", "wait", "concurrency"}, true},
        {"a time-out of its own", {"write", "read_committed", "rec_version", "lock_timeout=1"}, true},
        {"nowait", {"write", "read_committed", "rec_version", "nowait"}, false},
    };
    Holder holder;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TpFIBTransaction tr;
        tr.setTRParams(k.params);
        tr.setDefaultDatabase(c.db.get());
        TpFIBDataSet ds;
        ds.setDatabase(c.db.get());
        ds.setTransaction(&tr);
        ds.setSelectSQL(QStringLiteral("select ID, N, NAME from LK_ROW where ID = 1"));
        ds.autoUpdateOptions().UpdateTableName = QStringLiteral("LK_ROW");
        ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
        ds.open();
        ds.edit();
        ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("клерк"));
        QElapsedTimer clock;
        clock.start();
        try {
            ds.post();
            ADD_FAILURE() << "the held record was written";
        } catch (const EFIBError &e) {
            EXPECT_EQ(e.kind(), TKindIBError::keLockConflict) << e.message().toStdString();
            EXPECT_EQ(userMessage(e), expected) << e.message().toStdString();
            EXPECT_EQ(e.busyObject(), QStringLiteral("таблица LK_ROW"));
        }
        const qint64 waited = clock.elapsed();
        EXPECT_LT(waited, (kTimeout + 3) * 1000);
        if (!k.waits) {
            EXPECT_LT(waited, 1000);
        }
        // The clerk's edit is kept for another try.
        EXPECT_EQ(ds.state(), TpFIBDataSet::State::Edit);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("клерк"));
        ds.cancel();
        tr.rollback();
    }
    holder.release(false);
    // With the holder gone the same save goes through.
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, N, NAME from LK_ROW where ID = 1"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("LK_ROW");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.open();
    ds.edit();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("клерк"));
    ds.post();
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select NAME from LK_ROW where ID = 1")).toString(), QStringLiteral("клерк"));
}

// A user the monitoring tables do not show other attachments to is told what is busy, not who.
TEST_F(LocksTest, TheMessageNamesWhatIsKnown) {
    EFIBError bare(QStringLiteral("lock conflict on no wait transaction"),
                   {qint64(isc_lock_conflict), qint64(isc_concurrent_transaction)}, -913);
    EXPECT_EQ(fib::BusyRecordMessage(bare), QStringLiteral("Запись занята другим пользователем, повторите через минуту."));
    bare.setBusy(QStringLiteral("таблица PAY"), QString());
    EXPECT_EQ(fib::BusyRecordMessage(bare),
              QStringLiteral("Запись занята другим пользователем (таблица PAY), повторите через минуту."));
    bare.setBusy(QString(), QStringLiteral("пользователь KW_KASSA, 10.0.0.7"));
    EXPECT_EQ(fib::BusyRecordMessage(bare),
              QStringLiteral("Запись занята другим пользователем (пользователь KW_KASSA, 10.0.0.7), повторите через минуту."));
    QString text;
    for (qint64 code : {qint64(isc_lock_conflict), qint64(isc_lock_timeout), qint64(isc_update_conflict),
                        qint64(isc_deadlock)}) {
        ASSERT_TRUE(fib::UserMessage(EFIBError(QStringLiteral("deadlock"), QList<qint64>{code}, -913), text)) << code;
        EXPECT_EQ(text, QStringLiteral("Запись занята другим пользователем, повторите через минуту."));
    }
}

// Work safe to repeat (an increment, a recount) waits for the holder; when the holder commits,
// the server refuses the write as an update conflict and the work is done again on the committed
// row. Work that is not marked so is refused with the clear message and leaves the row alone.
TEST_F(LocksTest, RetrySafeWorkSucceedsAfterTheHolderCommits) {
    // The holder commits only once the writer's statement is seen waiting for its row.
    const QString writerAttachment = c.db->queryValue(QStringLiteral("select current_connection from rdb$database")).toString();
    auto commitWhenWaitedFor = [&](Holder &holder) {
        Connection watch;
        QElapsedTimer clock;
        clock.start();
        bool waiting = false;
        while (!waiting && clock.elapsed() < 10000) {
            waiting = watch.db
                          ->queryValue(QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = :A "
                                                      "and MON$STATE = 1 and MON$SQL_TEXT containing 'LK_ROW'"),
                                       {{QStringLiteral("A"), writerAttachment}})
                          .toInt() > 0;
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(waiting);
        holder.release(true);
    };
    auto increment = [&](TpFIBTransaction::TRetry retry) {
        TpFIBTransaction::RunOwn(c.db.get(), [&](TpFIBTransaction &own) {
            TpFIBQuery q;
            q.setDatabase(c.db.get());
            q.setTransaction(&own);
            q.setSQL(QStringLiteral("update LK_ROW set N = N + 1 where ID = 1"));
            q.execQuery();
        }, retry);
    };
    {
        Holder holder;
        std::thread releaser([&] { commitWhenWaitedFor(holder); });
        EXPECT_NO_THROW(increment(TpFIBTransaction::TRetry::OnConflict));
        releaser.join();
    }
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select N from LK_ROW where ID = 1")).toInt(), 11);
    {
        Holder holder;
        std::thread releaser([&] { commitWhenWaitedFor(holder); });
        try {
            increment(TpFIBTransaction::TRetry::No);
            ADD_FAILURE() << "the write went over the holder's commit";
        } catch (const EFIBError &e) {
            EXPECT_EQ(e.kind(), TKindIBError::keLockConflict);
            EXPECT_TRUE(userMessage(e).startsWith(QStringLiteral("Запись занята другим пользователем (таблица LK_ROW")))
                << userMessage(e).toStdString();
        }
        releaser.join();
    }
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select N from LK_ROW where ID = 1")).toInt(), 21);
    // A holder that keeps the row past the time-out: even repeatable work gives up then.
    Holder holder;
    QElapsedTimer clock;
    clock.start();
    try {
        increment(TpFIBTransaction::TRetry::OnConflict);
        ADD_FAILURE() << "the held record was written";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keLockConflict) << e.message().toStdString();
    }
    // It waited the time-out once, and did not try again.
    EXPECT_GE(clock.elapsed(), kTimeout * 1000 - 500);
    EXPECT_LT(clock.elapsed(), (kTimeout + 3) * 1000);
    holder.release(false);
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select N from LK_ROW where ID = 1")).toInt(), 21);
}
