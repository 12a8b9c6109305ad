#include "TpFIBTransaction.h"

#include "TpFIBDatabase.h"
#include "TpFibErrorHandler.h"
#include "internal/dbprivate.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>

using namespace fib::detail;

namespace fib::detail {

TransactionPrivate::~TransactionPrivate() = default;

void TransactionPrivate::addUser(TransactionUser *u) {
    if (std::find(users.begin(), users.end(), u) == users.end())
        users.push_back(u);
}

void TransactionPrivate::removeUser(TransactionUser *u) {
    users.erase(std::remove(users.begin(), users.end(), u), users.end());
}

void addTransactionUser(TpFIBTransaction *tr, TransactionUser *u) {
    if (tr)
        tr->d_func()->addUser(u);
}

void removeTransactionUser(TpFIBTransaction *tr, TransactionUser *u) {
    if (tr)
        tr->d_func()->removeUser(u);
}

namespace {

std::atomic<int> g_lockTimeoutSeconds{TpFIBTransaction::kDefaultLockTimeoutSeconds};

// A wait this close to the lock time-out is taken for the time-out itself.
constexpr qint64 kTimeOutMarginMs = 250;

void appendLockTimeout(QByteArray &tpb, int secs) {
    tpb.append(char(isc_tpb_lock_timeout));
    tpb.append(char(4));
    const quint32 v = quint32(secs);
    tpb.append(char(v & 0xff)).append(char((v >> 8) & 0xff)).append(char((v >> 16) & 0xff)).append(char((v >> 24) & 0xff));
}

} // namespace

QByteArray TransactionPrivate::buildTpb() const {
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    bool noWait = false, waitSaid = false, timeoutSaid = false;
    for (const QString &raw : params) {
        const QString line = raw.trimmed().toLower();
        if (line.isEmpty())
            continue;
        QString key = line, value;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            key = line.left(eq).trimmed();
            value = line.mid(eq + 1).trimmed();
        }
        if (key.startsWith(QLatin1String("isc_tpb_")))
            key = key.mid(8);
        if (key == QLatin1String("write"))
            tpb.append(char(isc_tpb_write));
        else if (key == QLatin1String("read"))
            tpb.append(char(isc_tpb_read));
        else if (key == QLatin1String("wait")) {
            tpb.append(char(isc_tpb_wait));
            waitSaid = true;
        } else if (key == QLatin1String("nowait")) {
            tpb.append(char(isc_tpb_nowait));
            noWait = true;
        }
        else if (key == QLatin1String("concurrency"))
            tpb.append(char(isc_tpb_concurrency));
        else if (key == QLatin1String("consistency"))
            tpb.append(char(isc_tpb_consistency));
        else if (key == QLatin1String("read_committed"))
            tpb.append(char(isc_tpb_read_committed));
        else if (key == QLatin1String("rec_version"))
            tpb.append(char(isc_tpb_rec_version));
        else if (key == QLatin1String("no_rec_version"))
            tpb.append(char(isc_tpb_no_rec_version));
        else if (key == QLatin1String("no_auto_undo"))
            tpb.append(char(isc_tpb_no_auto_undo));
        else if (key == QLatin1String("lock_timeout")) {
            bool ok = false;
            const int secs = value.toInt(&ok);
            if (!ok || secs <= 0)
                throw EDatabaseError(QStringLiteral("Неверный параметр транзакции: %1").arg(raw));
            appendLockTimeout(tpb, secs);
            timeoutSaid = true;
        } else
            throw EDatabaseError(QStringLiteral("Неизвестный параметр транзакции: %1").arg(raw));
    }
    if (noWait && (waitSaid || timeoutSaid))
        throw EDatabaseError(QStringLiteral("Неверные параметры транзакции: nowait вместе с wait или lock_timeout"));
    // No transaction waits for another one's record without end: where the parameters set no
    // limit (the server's default is to wait for ever), the program's lock time-out applies.
    if (!noWait && !timeoutSaid) {
        if (!waitSaid)
            tpb.append(char(isc_tpb_wait));
        appendLockTimeout(tpb, TpFIBTransaction::lockTimeoutSeconds());
    }
    return tpb;
}

void TransactionPrivate::restartTimer() {
    if (timeout <= 0) {
        if (timer)
            timer->stop();
        return;
    }
    if (!timer) {
        timer = new QTimer(q);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, q, [this] {
            if (!handle)
                return;
            try {
                switch (timeoutAction) {
                case TTransactionAction::taCommit:
                    q->commit();
                    break;
                case TTransactionAction::taRollback:
                    q->rollback();
                    break;
                case TTransactionAction::taCommitRetaining:
                    q->commitRetaining();
                    break;
                case TTransactionAction::taRollbackRetaining:
                    q->rollbackRetaining();
                    break;
                }
            } catch (const std::exception &) {
                // The error went through the error handlers; a timer has nobody to report to.
            }
        });
    }
    timer->start(timeout);
}

void TransactionPrivate::endUsers(bool commit) {
    const std::vector<TransactionUser *> list = users;
    for (TransactionUser *u : list)
        if (std::find(users.begin(), users.end(), u) != users.end())
            u->transactionEnding(commit);
}

void TransactionPrivate::connectionClosing() {
    if (!handle)
        return;
    // Work posted but not committed is kept: the transaction commits when its connection closes.
    try {
        q->commit();
    } catch (const std::exception &) {
        if (handle) {
            handle.reset();
            forgetHandle();
        }
    }
}

void TransactionPrivate::connectionLost() {
    activeWhenLost = bool(handle);
    if (handle) {
        handle.drop();
        forgetHandle();
    }
    if (pending) {
        // What was written since the last commit is gone with the server's transaction.
        setPending(false);
        setWorkLost(true);
    }
}

void TransactionPrivate::connectionRestored() {
    if (activeWhenLost) {
        activeWhenLost = false;
        q->startTransaction();
    }
}

void TransactionPrivate::forgetHandle(bool notify) {
    if (db)
        db->d_func()->transactions.remove(handleKey);
    handleKey = nullptr;
    conn = nullptr;
    if (timer)
        timer->stop();
    if (notify)
        emit q->activeChanged(false);
}

void TransactionPrivate::setPending(bool on) {
    if (pending == on)
        return;
    pending = on;
    emit q->pendingWorkChanged(on);
}

void TransactionPrivate::setWorkLost(bool on) {
    if (workLost == on)
        return;
    workLost = on;
    emit q->pendingWorkLostChanged(on);
}

void noteWrite(Connection *conn, ITransaction *tr) {
    if (!conn || !conn->database() || !tr)
        return;
    if (TransactionPrivate *t = conn->database()->d_func()->transactions.value(tr))
        t->setPending(true);
}

ITransaction *transactionHandle(TpFIBTransaction *tr) {
    return tr ? tr->d_func()->handle.get() : nullptr;
}

ITransaction *requireTransaction(TpFIBTransaction *tr) {
    if (!tr)
        throw EDatabaseError(QStringLiteral("Не задана транзакция"));
    TransactionPrivate *d = tr->d_func();
    if (d->handle && d->conn && d->db && d->conn != d->db->connection())
        d->connectionLost();
    if (!d->handle)
        tr->startTransaction();
    return d->handle.get();
}

} // namespace fib::detail

TpFIBTransaction::TpFIBTransaction(QObject *parent)
    : QObject(parent), d(std::make_unique<TransactionPrivate>(this)) {}

TpFIBTransaction::~TpFIBTransaction() {
    if (d->handle) {
        // Only the connection's common transaction, going away in an orderly way, keeps its work;
        // any other transaction, and any transaction unwound by an exception, undoes half-done work.
        const bool orderly = std::uncaught_exceptions() == 0;
        try {
            if (orderly && isCommonTransaction() && connectionAlive(d->conn))
                commit();
            else
                rollback();
        } catch (...) {
        }
        if (d->handle) {
            d->handle.reset();
            d->forgetHandle(false);
        }
    }
    if (d->db) {
        unregisterClient(d->db, d.get());
        if (d->db->defaultTransaction() == this)
            d->db->setDefaultTransaction(nullptr);
    }
}

bool TpFIBTransaction::isCommonTransaction() const {
    if (!d->db)
        return false;
    const DatabasePrivate *dp = d->db->d_func();
    return dp->defaultTransaction == this || dp->defaultUpdateTransaction == this;
}

TpFIBDatabase *TpFIBTransaction::defaultDatabase() const {
    return d->db.data();
}

void TpFIBTransaction::setDefaultDatabase(TpFIBDatabase *db) {
    if (d->db == db)
        return;
    if (d->handle)
        throw EDatabaseError(QStringLiteral("Нельзя сменить базу данных активной транзакции"));
    if (d->db)
        unregisterClient(d->db, d.get());
    d->db = db;
    if (db) {
        registerClient(db, d.get());
        if (!db->defaultTransaction())
            db->setDefaultTransaction(this);
    }
}

QStringList TpFIBTransaction::trParams() const {
    return d->params;
}

void TpFIBTransaction::setTRParams(const QStringList &params) {
    d->params = params;
}

bool TpFIBTransaction::inTransaction() const {
    return bool(d->handle);
}

bool TpFIBTransaction::hasPendingWork() const {
    return d->pending;
}

bool TpFIBTransaction::pendingWorkLost() const {
    return d->workLost;
}

int TpFIBTransaction::timeout() const {
    return d->timeout;
}

void TpFIBTransaction::setTimeout(int ms) {
    d->timeout = qMax(0, ms);
    if (d->handle)
        d->restartTimer();
}

TTransactionAction TpFIBTransaction::timeoutAction() const {
    return d->timeoutAction;
}

void TpFIBTransaction::setTimeoutAction(TTransactionAction action) {
    d->timeoutAction = action;
}

void TpFIBTransaction::startTransaction() {
    if (d->handle)
        return;
    Connection *conn = requireConnection(d->db);
    const QByteArray tpb = d->buildTpb();
    Status st;
    ITransaction *tr = conn->attachment()->startTransaction(&st, unsigned(tpb.size()),
                                                             reinterpret_cast<const unsigned char *>(tpb.constData()));
    if (st.failed())
        throwStatus(st.get(), conn);
    d->handle.reset(tr, conn);
    d->handleKey = tr;
    d->conn = conn;
    d->db->d_func()->transactions.insert(tr, d.get());
    trace(TFIBTraceFlag::tfTransact,
          [&] { return QStringLiteral("[Start transaction] %1 (%2)").arg(objectName(), d->params.join(QLatin1Char(' '))); });
    d->restartTimer();
    emit activeChanged(true);
    emit started();
}

namespace {

// Work known to be gone: the connection was lost before the commit was asked for.
EFIBError lostWorkError() {
    return EFIBError(QStringLiteral("Изменения не сохранены: связь с базой данных прервалась раньше, чем они были "
                                    "подтверждены. Перечитайте данные и повторите изменения."),
                     {isc_network_error}, -902);
}

// The connection went while the commit was on its way: the server may or may not have done it.
EFIBError commitCutError() {
    return EFIBError(QStringLiteral("Изменения могли быть не сохранены: связь с базой данных прервалась во время их "
                                    "подтверждения. Перечитайте данные и проверьте их."),
                     {isc_network_error}, -902);
}

// Ends (or, retaining, only closes the work of) a transaction: the four commit and
// rollback operations differ only in the call and in what they tell afterwards.
void endTransaction(TpFIBTransaction &tr, fib::detail::TransactionPrivate *d, bool commit, bool retaining) {
    if (d->workLost) {
        d->setWorkLost(false);
        if (commit) {
            // Part of this transaction's work went with the connection: it is never committed as
            // if it were whole. What was done since the connection came back goes too.
            if (d->handle) {
                try {
                    endTransaction(tr, d, false, retaining);
                } catch (const std::exception &) {
                }
            }
            d->setPending(false);
            fib::raise(lostWorkError());
        }
    }
    if (!d->handle)
        return;
    // The readers fetch or close first; one of them may meet a lost connection on the way.
    auto reportLostOnTheWay = [&] {
        if (commit && d->workLost) {
            d->setWorkLost(false);
            fib::raise(lostWorkError());
        }
    };
    if (!retaining) {
        try {
            d->endUsers(commit);
        } catch (const EFIBError &) {
            reportLostOnTheWay();
            throw;
        }
        if (!d->handle) {
            reportLostOnTheWay();
            return;
        }
    }
    Status st;
    if (commit)
        retaining ? d->handle->commitRetaining(&st) : d->handle->commit(&st);
    else
        retaining ? d->handle->rollbackRetaining(&st) : d->handle->rollback(&st);
    if (st.failed()) {
        Connection *conn = d->conn;
        EFIBError e = makeError(st.get(), conn ? conn->charset() : fib::TCharset::Win1251);
        if (conn && e.kind() == TKindIBError::keLostConnect && conn->database())
            conn->database()->d_func()->noticeLostConnection(e);
        if (d->workLost) {
            // The connection went while this commit was on its way: never reported as saved.
            d->setWorkLost(false);
            if (commit)
                fib::raise(commitCutError());
        }
        fib::raise(std::move(e));
    }
    d->setPending(false);
    if (retaining) {
        trace(TFIBTraceFlag::tfTransact, [&] {
            return (commit ? QStringLiteral("[Commit retaining] ") : QStringLiteral("[Rollback retaining] "))
                   + tr.objectName();
        });
        d->restartTimer();
    } else {
        d->handle.disown();  // ended and released by the call
        trace(TFIBTraceFlag::tfTransact, [&] {
            return (commit ? QStringLiteral("[Commit] ") : QStringLiteral("[Rollback] ")) + tr.objectName();
        });
        d->forgetHandle();
    }
    if (commit)
        emit tr.committed(retaining);
    else
        emit tr.rolledBack(retaining);
}

} // namespace

void TpFIBTransaction::commit() {
    endTransaction(*this, d.get(), true, false);
}

void TpFIBTransaction::commitRetaining() {
    endTransaction(*this, d.get(), true, true);
}

void TpFIBTransaction::rollback() {
    endTransaction(*this, d.get(), false, false);
}

void TpFIBTransaction::rollbackRetaining() {
    endTransaction(*this, d.get(), false, true);
}

int TpFIBTransaction::lockTimeoutSeconds() {
    return g_lockTimeoutSeconds.load();
}

void TpFIBTransaction::setLockTimeoutSeconds(int seconds) {
    g_lockTimeoutSeconds.store(qMax(1, seconds));
}

QStringList TpFIBTransaction::WriteParams() {
    return {QStringLiteral("write"), QStringLiteral("rec_version"), QStringLiteral("read_committed"),
            QStringLiteral("wait")};
}

void TpFIBTransaction::RunOwn(TpFIBDatabase *db, const std::function<void(TpFIBTransaction &)> &work, TRetry retry) {
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(lockTimeoutSeconds()) * 1000;
    for (int attempt = 1;; ++attempt) {
        const qint64 attemptStart = clock.elapsed();
        TpFIBTransaction tr;
        tr.setDefaultDatabase(db);
        tr.setTRParams(WriteParams());
        tr.startTransaction();
        try {
            work(tr);
            tr.commit();
            return;
        } catch (const EFIBError &e) {
            if (tr.inTransaction()) {
                try {
                    tr.rollback();
                } catch (const std::exception &) {
                }
            }
            // Met a record another transaction changed and committed while this one waited: the
            // server says "update conflict" then, as it does when the wait timed out, so the
            // time tells them apart; a wait shorter than the time-out ended because the holder
            // committed. The work, safe to repeat, is done again from its start.
            // A key another transaction inserted meanwhile (two recounts of one year) is such a
            // conflict too: the work, done again, finds that row committed.
            const qint64 waited = clock.elapsed() - attemptStart;
            const bool conflict = e.kind() == TKindIBError::keLockConflict || e.kind() == TKindIBError::keUniqueViolation;
            const bool holderGone = conflict && !e.hasCode(isc_lock_timeout) && waited < limit - kTimeOutMarginMs;
            if (retry != TRetry::OnConflict || !holderGone || attempt >= kRetries || clock.elapsed() >= limit)
                throw;
        } catch (...) {
            if (tr.inTransaction()) {
                try {
                    tr.rollback();
                } catch (const std::exception &) {
                }
            }
            throw;
        }
    }
}
