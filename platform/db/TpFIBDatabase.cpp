/*
 * Manages one connection to a Firebird server through the client library's attachment interface.
 * Connect settings are kept as "name=value" lines and may be completed from a stored alias and a
 * login hook before the database parameter block is built. Transactions, queries and other clients
 * register with the connection and are told when it closes, is lost or is restored, with
 * transactions handled first on restore and last on close. A lost connection is closed, retried on
 * a timer, ignored or ends the application, as the OnLostConnect handler chooses. A process-wide
 * registry of live databases lets shutdownClient close every connection before stopping the client
 * library.
 */
#include "TpFIBDatabase.h"

#include "FIBAliasStore.h"
#include "TFIBSQLMonitor.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
#include "internal/dbprivate.h"

#include <ibase.h>
#include <iberror.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <mutex>

using namespace fib::detail;

namespace {

// One hook is shared by every database object, kept in a function-local static. setLoginHook
// replaces it, and open consults it only when useLoginPrompt is on.
TpFIBDatabase::TLoginHook &loginHookRef() {
    static TpFIBDatabase::TLoginHook hook;
    return hook;
}

// Every database object alive, for the shutdown of the client library. Never destroyed: database
// objects held by static objects may go after any static of this file.
std::vector<TpFIBDatabase *> &liveDatabases() {
    static auto *list = new std::vector<TpFIBDatabase *>;
    return *list;
}

// Connections may live in threads of their own (one connection and its objects per thread, as the
// load generator keeps its clerks): the list is changed under a lock.
std::mutex &liveDatabasesLock() {
    static auto *m = new std::mutex;
    return *m;
}

// Anything that is not a TransactionPrivate gets 1. With the stable sort in restoredOrder, the
// clients [query A, transaction T, query B] become [T, A, B].
int clientOrder(ConnectionClient *c) {
    // Transactions are restored first and closed last.
    return dynamic_cast<TransactionPrivate *>(c) ? 0 : 1;
}

} // namespace

namespace fib::detail {

// Returns the trimmed text after '=' on the first line whose trimmed key matches
// case-insensitively. For " User_Name = SYSDBA " and name "user_name" it returns "SYSDBA". A line
// without '=' counts as a key with an empty value, so callers cannot tell an empty value from an
// absent name.
QString DatabasePrivate::paramValue(const QStringList &list, const QString &name) const {
    for (const QString &line : list) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    }
    return {};
}

// Works on a copy, so a callback that unregisters a client does not invalidate the loop that calls
// it. The stable sort keeps registration order within each group.
std::vector<ConnectionClient *> DatabasePrivate::restoredOrder() const {
    std::vector<ConnectionClient *> list = clients;
    std::stable_sort(list.begin(), list.end(),
                     [](ConnectionClient *a, ConnectionClient *b) { return clientOrder(a) < clientOrder(b); });
    return list;
}

// Refuses once the client library has been shut down. Empty user, password and role are left out
// of the block. lc_ctype defaults to WIN1251, and the dialect is always 3. The UTF-8 filename tag
// matches the name being sent as UTF-8. The trace leaves out the password. With traceIt false the
// error is thrown directly rather than passed to fib::raise, so tryRestore can catch it and report
// failure.
IAttachment *DatabasePrivate::attach(const QString &name, const QStringList &params, TCharset cs, bool traceIt) {
    if (clientShutDown())
        throw EDatabaseError(QStringLiteral("Клиент базы данных уже завершил работу"));
    Status st;
    IXpbBuilder *dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    if (st.failed())
        throwStatus(st.get(), nullptr);
    // Text values are encoded in the connection's own charset.
    auto put = [&](unsigned char tag, const QString &value) {
        if (!value.isEmpty()) {
            const QByteArray b = encodeText(cs, value);
            dpb->insertBytes(&st, tag, b.constData(), unsigned(b.size()));
        }
    };
    put(isc_dpb_user_name, paramValue(params, QStringLiteral("user_name")));
    put(isc_dpb_password, paramValue(params, QStringLiteral("password")));
    put(isc_dpb_sql_role_name, paramValue(params, QStringLiteral("sql_role_name")));
    QString lc = paramValue(params, QStringLiteral("lc_ctype"));
    if (lc.isEmpty())
        lc = QStringLiteral("WIN1251");
    dpb->insertString(&st, isc_dpb_lc_ctype, lc.toLatin1().constData());
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    const QByteArray path = name.toUtf8();
    if (traceIt)
        trace(TFIBTraceFlag::tfConnect, [&] {
            return QStringLiteral("[Connect] %1 user_name=%2 sql_role_name=%3 lc_ctype=%4")
                .arg(name, paramValue(params, QStringLiteral("user_name")),
                     paramValue(params, QStringLiteral("sql_role_name")), lc);
        });
    // The buffer is read from the builder before dispose, because it belongs to the builder.
    IAttachment *att = provider()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    if (st.failed()) {
        EFIBError e = makeError(st.get(), cs);
        if (traceIt)
            fib::raise(std::move(e));
        throw e;
    }
    return att;
}

// Reverses restoredOrder, so non-transaction clients are told first and transactions last. Each
// client is checked again against the live list because an earlier callback may have unregistered
// it.
void DatabasePrivate::notifyClosing() {
    std::vector<ConnectionClient *> list = restoredOrder();
    std::reverse(list.begin(), list.end());
    for (ConnectionClient *c : list)
        if (std::find(clients.begin(), clients.end(), c) != clients.end())
            c->connectionClosing();
}

// Only the first report acts: repeated reports while the connection is lost, or reports with no
// connection, return at once. The default action is laCloseConnect. With laWaitRestore the timer
// is created once, parented to the database, and keeps calling tryRestore every restoreInterval
// until a restore stops it. laTerminateApp queues quit on the application, if one exists.
void DatabasePrivate::noticeLostConnection(EFIBError &e) {
    if (lost || !conn)
        return;
    lost = true;
    conn->markLost();
    trace(TFIBTraceFlag::tfConnect, [&] { return QStringLiteral("[Connection lost] ") + connectedName; });
    const std::vector<ConnectionClient *> list = restoredOrder();
    for (ConnectionClient *c : list)
        if (std::find(clients.begin(), clients.end(), c) != clients.end())
            c->connectionLost();
    emit q->connectionLostDetected();
    TOnLostConnectActions action = TOnLostConnectActions::laCloseConnect;
    if (q->OnLostConnect)
        q->OnLostConnect(*q, e, action);
    switch (action) {
    case TOnLostConnectActions::laWaitRestore:
        if (!restoreTimer) {
            restoreTimer = new QTimer(q);
            QObject::connect(restoreTimer, &QTimer::timeout, q, [this] { tryRestore(); });
        }
        restoreTimer->start(restoreInterval);
        break;
    case TOnLostConnectActions::laCloseConnect:
        // Closing happens after the failing call has unwound.
        QTimer::singleShot(0, q, [this] {
            // A restore may succeed before this queued call runs, and then the connection must not
            // be dropped.
            if (lost)
                dropLostConnection();
        });
        break;
    case TOnLostConnectActions::laTerminateApp:
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
        break;
    case TOnLostConnectActions::laIgnore:
        break;
    }
}

// Mirrors close without the Before/AfterDisconnect handlers or a trace. closing is raised while
// clients are notified, so connected() already reports false to them.
void DatabasePrivate::dropLostConnection() {
    if (restoreTimer)
        restoreTimer->stop();
    closing = true;
    notifyClosing();
    conn.reset();
    closing = false;
    lost = false;
    emit q->connectedChanged(false);
}

// Returns true when nothing is lost. It reattaches with the name and params of the last successful
// open, and its charset comes from their lc_ctype. A failed attempt returns false and leaves any
// restore timer running for the next try. On success the new Connection replaces the lost one.
bool DatabasePrivate::tryRestore() {
    if (!lost)
        return true;
    IAttachment *att = nullptr;
    const TCharset cs = fib::charsetFromName(paramValue(connectedParams, QStringLiteral("lc_ctype")));
    try {
        att = attach(connectedName, connectedParams, cs, false);
    } catch (const EFIBError &) {
        return false;
    }
    // Assigning the new Connection destroys the lost one.
    conn = std::make_unique<Connection>(q, att, cs);
    lost = false;
    if (restoreTimer)
        restoreTimer->stop();
    trace(TFIBTraceFlag::tfConnect, [&] { return QStringLiteral("[Connection restored] ") + connectedName; });
    for (ConnectionClient *c : restoredOrder())
        if (std::find(clients.begin(), clients.end(), c) != clients.end()) {
            try {
                // Clients are restored in restoredOrder, so transactions come back before the
                // queries that use them.
                c->connectionRestored();
            } catch (const std::exception &) {
                // A client that cannot come back stays closed; the others go on.
            }
        }
    emit q->connectionRestored();
    if (q->AfterRestoreConnect)
        q->AfterRestoreConnect(*q);
    return true;
}

// Runs at most once per connection, because open clears the flag. The flag is set before the
// queries, so a failing query is not retried on the next call. The column list of FIB$FIELDS_INFO
// is read from the system tables first.
void DatabasePrivate::loadFieldsInfo() {
    if (fieldsInfoLoaded)
        return;
    fieldsInfoLoaded = true;
    fieldsInfoByTable.clear();
    fieldsInfoByField.clear();
    TpFIBQuery cols;
    cols.setDatabase(q);
    cols.setSQL(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                               "where rdb$relation_name = 'FIB$FIELDS_INFO'"));
    cols.execQuery();
    QStringList names;
    while (!cols.eof()) {
        names << cols.field(0).asString().trimmed().toUpper();
        cols.next();
    }
    cols.close();
    // A missing table gives no names at all, so it ends here the same way as a table without the
    // two required columns, with both maps empty.
    if (!names.contains(QLatin1String("FIELD_NAME")) || !names.contains(QLatin1String("DISPLAY_LABEL")))
        return;
    // Missing optional columns are replaced by the literal '', so the select below always yields
    // five columns in a fixed order.
    const QString table = names.contains(QLatin1String("TABLE_NAME")) ? QStringLiteral("TABLE_NAME") : QStringLiteral("''");
    const QString dispFmt =
        names.contains(QLatin1String("DISPLAY_FORMAT")) ? QStringLiteral("DISPLAY_FORMAT") : QStringLiteral("''");
    const QString editFmt =
        names.contains(QLatin1String("EDIT_FORMAT")) ? QStringLiteral("EDIT_FORMAT") : QStringLiteral("''");
    TpFIBQuery info;
    info.setDatabase(q);
    info.setSQL(QStringLiteral("select %1, FIELD_NAME, DISPLAY_LABEL, %2, %3 from FIB$FIELDS_INFO")
                    .arg(table, dispFmt, editFmt));
    info.execQuery();
    while (!info.eof()) {
        const QString rel = info.field(0).asString().trimmed().toUpper();
        const QString field = info.field(1).asString().trimmed().toUpper();
        const FieldInfo fi{info.field(2).asString(), info.field(3).asString(), info.field(4).asString()};
        // Rows with a table go under "TABLE.FIELD" and fill the field-only entry only if it is
        // still empty. Rows without a table always overwrite it. From (ORDERS, ID, "Order no") and
        // ('', ID, "Id"), ID maps to "Id" in either order. From ORDERS.ID and ITEMS.ID alone, the
        // first row read is kept.
        if (!field.isEmpty()) {
            if (!rel.isEmpty())
                fieldsInfoByTable.insert(rel + QLatin1Char('.') + field, fi);
            if (rel.isEmpty() || !fieldsInfoByField.contains(field))
                fieldsInfoByField.insert(field, fi);
        }
        info.next();
    }
    info.close();
}

// A null database or no connection throws EDatabaseError directly. A lost connection goes through
// fib::raise as a network error with code -902.
Connection *requireConnection(TpFIBDatabase *db) {
    if (!db)
        throw EDatabaseError(QStringLiteral("Не задана база данных"));
    DatabasePrivate *d = db->d_func();
    if (!d->conn)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    if (d->lost)
        fib::raise(EFIBError(QStringLiteral("Соединение с базой данных потеряно"), {isc_network_error}, -902));
    return d->conn.get();
}

// A null database is a no-op, and registering a client twice keeps one entry.
void registerClient(TpFIBDatabase *db, ConnectionClient *c) {
    if (!db)
        return;
    auto &list = db->d_func()->clients;
    if (std::find(list.begin(), list.end(), c) == list.end())
        list.push_back(c);
}

void unregisterClient(TpFIBDatabase *db, ConnectionClient *c) {
    if (!db)
        return;
    auto &list = db->d_func()->clients;
    // Removes every occurrence of the client.
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

} // namespace fib::detail

// The registry is changed under its lock, because databases may be created in different threads.
TpFIBDatabase::TpFIBDatabase(QObject *parent) : QObject(parent), d(std::make_unique<DatabasePrivate>(this)) {
    const std::lock_guard<std::mutex> lock(liveDatabasesLock());
    liveDatabases().push_back(this);
}

// The database leaves the registry first, so shutdownClient no longer reaches it. If close threw
// and a connection remains, the connection is marked lost and its clients are told before it is
// reset, as in shutdownClient. Then the client list is emptied.
TpFIBDatabase::~TpFIBDatabase() {
    {
        const std::lock_guard<std::mutex> lock(liveDatabasesLock());
        auto &live = liveDatabases();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    try {
        close();
    } catch (...) {
        // Closing at destruction may fail (server gone); the handles are released regardless.
    }
    if (d->conn) {
        d->conn->markLost();
        for (ConnectionClient *c : d->restoredOrder())
            c->connectionLost();
        d->conn.reset();
    }
    d->clients.clear();
}

QString TpFIBDatabase::databaseName() const {
    return d->databaseName;
}
void TpFIBDatabase::setDatabaseName(const QString &name) {
    d->databaseName = name;
}

QStringList TpFIBDatabase::connectParams() const {
    return d->params;
}
void TpFIBDatabase::setConnectParams(const QStringList &params) {
    d->params = params;
}

QString TpFIBDatabase::connectParam(const QString &name) const {
    return d->paramValue(d->params, name);
}

// Only the first matching line changes, and it is rewritten with the given name's spelling. An
// empty value removes that line. A new non-empty name is appended. For example,
// setConnectParam("password", "") drops "PASSWORD=x".
void TpFIBDatabase::setConnectParam(const QString &name, const QString &value) {
    for (qsizetype i = 0; i < d->params.size(); ++i) {
        const QString &line = d->params[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if ((eq < 0 ? line : line.left(eq)).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                d->params.removeAt(i);
            else
                d->params[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    if (!value.isEmpty())
        d->params << name + QLatin1Char('=') + value;
}

// Uses the same WIN1251 default as attach, upper-cased.
QString TpFIBDatabase::charSet() const {
    const QString cs = connectParam(QStringLiteral("lc_ctype"));
    return cs.isEmpty() ? QStringLiteral("WIN1251") : cs.toUpper();
}

QString TpFIBDatabase::aliasName() const {
    return d->alias;
}
void TpFIBDatabase::setAliasName(const QString &alias) {
    d->alias = alias;
}

bool TpFIBDatabase::useLoginPrompt() const {
    return d->loginPrompt;
}
void TpFIBDatabase::setUseLoginPrompt(bool on) {
    d->loginPrompt = on;
}

void TpFIBDatabase::setLoginHook(TLoginHook hook) {
    loginHookRef() = std::move(hook);
}
const TpFIBDatabase::TLoginHook &TpFIBDatabase::loginHook() {
    return loginHookRef();
}

TpFIBTransaction *TpFIBDatabase::defaultTransaction() const {
    return d->defaultTransaction.data();
}
void TpFIBDatabase::setDefaultTransaction(TpFIBTransaction *transaction) {
    d->defaultTransaction = transaction;
    // The call is skipped when the transaction already points to this database.
    if (transaction && transaction->defaultDatabase() != this)
        transaction->setDefaultDatabase(this);
}

TpFIBTransaction *TpFIBDatabase::defaultUpdateTransaction() const {
    // Falls back to the default transaction when no update transaction is set.
    return d->defaultUpdateTransaction ? d->defaultUpdateTransaction.data() : d->defaultTransaction.data();
}
void TpFIBDatabase::setDefaultUpdateTransaction(TpFIBTransaction *transaction) {
    d->defaultUpdateTransaction = transaction;
    if (transaction && transaction->defaultDatabase() != this)
        transaction->setDefaultDatabase(this);
}

bool TpFIBDatabase::connected() const {
    // Stays true while the connection is lost, and turns false during closing so clients being
    // notified see it as gone.
    return d->conn != nullptr && !d->closing;
}

bool TpFIBDatabase::connectionLost() const {
    return d->lost;
}

int TpFIBDatabase::restoreInterval() const {
    return d->restoreInterval;
}
void TpFIBDatabase::setRestoreInterval(int ms) {
    // Intervals below 10 ms are raised to 10, so 0 becomes 10.
    d->restoreInterval = qMax(10, ms);
}

bool TpFIBDatabase::tryRestoreConnection() {
    return d->tryRestore();
}

fib::detail::Connection *TpFIBDatabase::connection() const {
    return d->conn.get();
}

// Derives a legacy handle from the attachment. It returns 0 when there is no connection, when the
// connection is lost, or when the lookup fails.
quint32 TpFIBDatabase::clientHandle() const {
    if (!d->conn || d->conn->lost() || !d->conn->attachment())
        return 0;
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    if (fb_get_database_handle(status, &handle, d->conn->attachment()) != 0)
        return 0;
    return static_cast<quint32>(handle);
}

void TpFIBDatabase::shutdownClient() {
    if (fib::detail::clientShutDown())
        return;
    // Connections first, in the reverse order of their creation, each as by close().
    const std::vector<TpFIBDatabase *> list = liveDatabases();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TpFIBDatabase *db = *it;
        const auto &live = liveDatabases();
        if (std::find(live.begin(), live.end(), db) == live.end() || !db->d->conn)
            continue;
        try {
            db->close();
        } catch (...) {
            // A connection that cannot close in order (server gone) lets its handles go unsaid.
        }
        // If an orderly close failed, the connection is forced down the same way as in the
        // destructor, and lost and closing are cleared.
        if (db->d->conn) {
            db->d->conn->markLost();
            for (ConnectionClient *c : db->d->restoredOrder())
                c->connectionLost();
            db->d->conn.reset();
            db->d->lost = false;
            db->d->closing = false;
        }
    }
    // From here on handles are only released; then the library stops its threads.
    fib::detail::markClientShutDown();
    if (!fib::detail::clientUsed())
        return;  // nothing was started: nothing to stop
    trace(TFIBTraceFlag::tfConnect, [] { return QStringLiteral("[Client shutdown]"); });
    // Gives the client library up to 10000 ms to stop.
    fb_shutdown(10000, fb_shutrsn_app_stopped);
}

bool TpFIBDatabase::clientShutDown() {
    return fib::detail::clientShutDown();
}

bool TpFIBDatabase::clientStarted() {
    return fib::detail::clientUsed();
}

// Does nothing when a connection object exists, even a lost one. Alias settings fill only params
// that are empty here, never the password, and the alias's name is used only when none is set. The
// merged result is written back.
void TpFIBDatabase::open() {
    if (d->conn)
        return;
    if (fib::detail::clientShutDown())
        throw EDatabaseError(QStringLiteral("Клиент базы данных уже завершил работу"));
    if (BeforeConnect)
        BeforeConnect(*this);
    QString name = d->databaseName;
    QStringList params = d->params;
    if (!d->alias.isEmpty()) {
        const std::optional<TFIBAlias> entry = FIBAliasStore::find(d->alias);
        if (!entry)
            fib::raise(EFIBError(QStringLiteral("Псевдоним базы данных \"%1\" не найден").arg(d->alias), {}, 0));
        if (name.isEmpty())
            name = entry->databaseName;
        for (const QString &line : entry->params) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
            if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
                continue;
            if (d->paramValue(params, key).isEmpty())
                params << line;
        }
        d->databaseName = name;
        d->params = params;
    }
    // A hook that returns false leaves the database unconnected without any error. Fields it
    // returns empty remove their lines through setConnectParam.
    if (d->loginPrompt && loginHookRef()) {
        TFIBLoginParams lp{name, d->paramValue(params, QStringLiteral("user_name")),
                           d->paramValue(params, QStringLiteral("password")),
                           d->paramValue(params, QStringLiteral("sql_role_name")), QString()};
        if (!loginHookRef()(lp))
            return;
        name = lp.databaseName;
        d->databaseName = name;
        setConnectParam(QStringLiteral("user_name"), lp.userName);
        setConnectParam(QStringLiteral("password"), lp.password);
        setConnectParam(QStringLiteral("sql_role_name"), lp.roleName);
        params = d->params;
    }
    if (name.isEmpty())
        fib::raise(EFIBError(QStringLiteral("Не задано имя базы данных"), {}, 0));
    const fib::TCharset cs = fib::charsetFromName(d->paramValue(params, QStringLiteral("lc_ctype")));
    IAttachment *att = d->attach(name, params, cs, true);
    d->conn = std::make_unique<Connection>(this, att, cs);
    // Field info and privileges belong to the previous connection, so they are reset for the new
    // one.
    d->fieldsInfoLoaded = false;
    d->privileges.reset();
    d->connectedName = name;
    d->connectedParams = params;
    d->lost = false;
    emit connectedChanged(true);
    if (AfterConnect)
        AfterConnect(*this);
}

// An exception from BeforeDisconnect leaves everything as it was. If a client's connectionClosing
// throws, closing is cleared and the exception goes on with the connection still open.
void TpFIBDatabase::close() {
    if (!d->conn)
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    if (d->restoreTimer)
        d->restoreTimer->stop();
    d->closing = true;
    try {
        d->notifyClosing();
    } catch (...) {
        d->closing = false;
        throw;
    }
    trace(TFIBTraceFlag::tfConnect, [&] { return QStringLiteral("[Disconnect] ") + d->connectedName; });
    d->conn.reset();  // detaches, unless the connection is lost
    d->privileges.reset();
    d->closing = false;
    d->lost = false;
    emit connectedChanged(false);
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

// The generator name cannot be a parameter, so it is checked before being spliced into the text.
// genId("G", 1) runs "select gen_id(G, 1) from rdb$database".
qint64 TpFIBDatabase::genId(const QString &generator, qint64 step) {
    fib::checkIdentifier(generator, "генератор");
    return queryValue(QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(generator).arg(step)).toLongLong();
}

// Without a default transaction, a read-only read_committed nowait transaction is made for this
// one query and committed afterwards. The result is the first column of the first row, or a null
// QVariant when there are no columns or no rows.
QVariant TpFIBDatabase::queryValue(const QString &sql, const QVariantMap &params) {
    TpFIBQuery q;
    q.setDatabase(this);
    std::unique_ptr<TpFIBTransaction> own;
    if (!defaultTransaction()) {
        own = std::make_unique<TpFIBTransaction>();
        own->setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                          QStringLiteral("nowait")});
        own->d_func()->db = this;
        q.setTransaction(own.get());
    }
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParamValue(it.key(), it.value());
    q.execQuery();
    QVariant v;
    if (q.fieldCount() > 0 && !q.eof())
        v = q.field(0).value();
    q.close();
    if (own && own->inTransaction())
        own->commit();
    return v;
}

// A transaction made here is committed. Otherwise the default update transaction gets
// commitRetaining, which keeps it open for its other users.
void TpFIBDatabase::execute(const QString &sql, const QVariantMap &params) {
    TpFIBQuery q;
    q.setDatabase(this);
    std::unique_ptr<TpFIBTransaction> own;
    if (!defaultUpdateTransaction()) {
        own = std::make_unique<TpFIBTransaction>();
        own->setTRParams(TpFIBTransaction::WriteParams());
        own->d_func()->db = this;
        q.setTransaction(own.get());
    } else {
        q.setTransaction(defaultUpdateTransaction());
    }
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParamValue(it.key(), it.value());
    q.execQuery();
    q.close();
    if (own)
        own->commit();
    else if (q.transaction() && q.transaction()->inTransaction())
        q.transaction()->commitRetaining();
}

// While disconnected or lost, it returns the cached set or a static empty one. Otherwise the set
// is read once and cached. A failed read caches an empty set, so it is not read again until
// forgetPrivileges, open or close clears it.
const TFIBPrivileges &TpFIBDatabase::privileges() const {
    static const TFIBPrivileges unknown;
    if (!d->conn || d->lost)
        return d->privileges ? *d->privileges : unknown;
    if (!d->privileges) {
        try {
            d->privileges = TFIBPrivileges::read(*const_cast<TpFIBDatabase *>(this));
        } catch (const std::exception &e) {
            // Unreadable privileges leave every check to the server, as before they were read.
            trace(TFIBTraceFlag::tfMisc, [&] {
                return QStringLiteral("[Privileges] not read: ") + QString::fromUtf8(e.what());
            });
            d->privileges = TFIBPrivileges();
        }
    }
    return *d->privileges;
}

void TpFIBDatabase::forgetPrivileges() {
    d->privileges.reset();
}

QString TpFIBDatabase::serverVersion() {
    return queryValue(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database")).toString();
}

// Reads the on-disk structure major version from the monitoring table through queryValue.
int TpFIBDatabase::odsMajorVersion() {
    return queryValue(QStringLiteral("select mon$ods_major from mon$database")).toInt();
}
