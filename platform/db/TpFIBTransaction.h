#pragma once
// A transaction on one connection.
//
//   TpFIBTransaction tr;  tr.setDefaultDatabase(&db);
//   tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
//   tr.startTransaction(); ... tr.commitRetaining(); ... tr.commit();
//
// Parameters: "read", "write", "wait", "nowait", "concurrency", "consistency", "read_committed",
// "rec_version", "no_rec_version", "lock_timeout=N". Without parameters the server's default
// (concurrency, write) applies; a transaction that is not "nowait" waits for a held record at most
// "lock_timeout=N" seconds, else the program's lock time-out (lockTimeoutSeconds()).
//
// Datasets and queries start their transaction when it is not active. commitRetaining() and
// rollbackRetaining() keep open datasets open. commit() first fetches the rest of every dataset that
// reads in this transaction, so their records stay browsable; rollback() closes those datasets.
// A transaction still active when its connection closes commits. A transaction object destroyed
// while active rolls back, unless it is the connection's common transaction (its default or
// default update transaction) going away in an orderly way; one destroyed while an exception
// unwinds always rolls back, so half-done work is never committed.
//
// Work lost with the connection: writes made in a transaction and not yet committed are gone when
// the connection to the server is lost. The transaction then reports pendingWorkLost() (and
// emits pendingWorkLostChanged(true)); its next commit() or commitRetaining(), before or after
// the connection is restored, raises an error of kind keLostConnect saying the changes were not
// saved, and rolls back whatever was done in it since the connection came back (a commit that
// itself meets the loss says the changes may not have been saved). rollback() and
// rollbackRetaining() clear the state silently. A window that keeps changes waiting for a commit
// shows hasPendingWork() / pendingWorkLost() and follows the two signals.
#include "FIBGlobal.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace fib::detail {
struct TransactionPrivate;
}

class TpFIBTransaction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ inTransaction NOTIFY activeChanged)

public:
    explicit TpFIBTransaction(QObject *parent = nullptr);
    ~TpFIBTransaction() override;

    TpFIBDatabase *defaultDatabase() const;
    // Also makes this transaction the database's default one when the database has none.
    void setDefaultDatabase(TpFIBDatabase *db);

    QStringList trParams() const;
    void setTRParams(const QStringList &params);

    void startTransaction();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool inTransaction() const;
    bool active() const { return inTransaction(); }

    // Written to (insert, update, delete, procedures, DDL) since the last commit or rollback.
    bool hasPendingWork() const;
    // Work that was pending when the connection was lost; the next commit reports it.
    bool pendingWorkLost() const;
    // The database's default or default update transaction.
    bool isCommonTransaction() const;

    // The lock policy. A transaction whose parameters say neither "nowait" nor "lock_timeout=N"
    // (the server's default would be to wait for ever) waits for a record another transaction
    // holds at most lockTimeoutSeconds() (process-wide, kDefaultLockTimeoutSeconds unless set);
    // the wait then ends in an error of kind keLockConflict, which the user reads as
    // fib::BusyRecordMessage(). "nowait" reports the conflict at once.
    static constexpr int kDefaultLockTimeoutSeconds = 5;
    static int lockTimeoutSeconds();
    static void setLockTimeoutSeconds(int seconds);
    // The parameters of a transaction the program writes in: read committed, record versions,
    // waiting for a held record up to the lock time-out.
    static QStringList WriteParams();

    // Whether RunOwn's work may be done again when it met a record that another transaction
    // changed, or a key that it inserted, and committed meanwhile: only work that reads what it
    // needs anew and writes the same again (a recount that merges its rows, storing a list, an
    // "update or insert").
    enum class TRetry { No, OnConflict };
    static constexpr int kRetries = 3;

    // Runs WORK in a write transaction of its own on DB (WriteParams()), committed when WORK
    // returns and rolled back when it throws (the exception goes on): a unit of work of one
    // command that neither commits nor rolls back what the windows keep in the common
    // transaction. A record another transaction holds is waited for up to the lock time-out.
    // With TRetry::OnConflict, work that met a record changed meanwhile by a transaction that
    // committed is rolled back and done again (at most kRetries times, within the lock time-out).
    static void RunOwn(TpFIBDatabase *db, const std::function<void(TpFIBTransaction &)> &work,
                       TRetry retry = TRetry::No);

    // Idle time-out: when set (ms > 0) and the transaction stays active that long without a
    // commit or rollback, timeoutAction() is performed. 0 switches it off (the default).
    int timeout() const;
    void setTimeout(int ms);
    TTransactionAction timeoutAction() const;
    void setTimeoutAction(TTransactionAction action);

    fib::detail::TransactionPrivate *d_func() const { return d.get(); }

signals:
    void activeChanged(bool active);
    void started();
    void committed(bool retaining);
    void rolledBack(bool retaining);
    void pendingWorkChanged(bool pending);
    void pendingWorkLostChanged(bool lost);

private:
    std::unique_ptr<fib::detail::TransactionPrivate> d;
};
