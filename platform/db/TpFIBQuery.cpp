/*
 * Wraps one prepared statement on a database connection, its open cursor, and named parameters
 * that are kept apart from the statement until execution. QueryPrivate registers with the database
 * as a connection client, and with the cursor's transaction as a user. When the connection closes
 * or is lost, or that transaction ends, the cursor closes; connection events also drop the
 * statement. execQuery prepares when needed and binds each parameter the statement asks for by
 * name. It then either opens a cursor on the first row or executes once. field() decodes the
 * current row from the output buffer on demand.
 */
#include "TpFIBQuery.h"

#include "FIBFormat.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "internal/dbprivate.h"

#include <QHash>
#include <QPointer>

#include <deque>

using namespace fib::detail;

namespace fib::detail {

// As a ConnectionClient it is told of the connection closing or being lost; as a TransactionUser
// it is told of the end of the transaction its cursor was opened in.
struct QueryPrivate : public ConnectionClient, public TransactionUser {
    explicit QueryPrivate(TpFIBQuery *q) : q(q) {}
    // The cursor closes before the statement is freed, and unregistering happens only while the
    // database object exists, since the QPointer turns null when it is destroyed.
    ~QueryPrivate() override {
        closeCursor();
        stmt.reset();
        if (db)
            unregisterClient(db, this);
    }

    TpFIBQuery *q;
    QPointer<TpFIBDatabase> db;
    QPointer<TpFIBTransaction> tr;
    QString sql;
    std::unique_ptr<Statement> stmt;
    std::deque<TFIBParam> params;  // stable addresses: paramByName hands out references
    CursorHandle rs;  // closed with the statement's connection unless it is lost
    // The transaction this object was added to as a user when the cursor opened; closeCursor
    // removes it from exactly that one, whatever tr or the default is by then.
    QPointer<TpFIBTransaction> cursorTr;
    // Both start true: before any execution there is no row to read.
    bool eof = true;
    bool bof = true;
    bool hasRow = false;
    int fetched = 0;
    int affected = -1;  // asked of the server on demand (it costs a round trip)

    // An explicitly set transaction wins, otherwise the database's current default is read at each
    // call; nullptr with no database.
    TpFIBTransaction *effectiveTransaction() const {
        if (tr)
            return tr;
        return db ? db->defaultTransaction() : nullptr;
    }

    // Lookup of parameters by their exact name, then by the name in upper case.
    QHash<QString, TFIBParam *> byName;
    // Holds only the first parameter added under each upper-case spelling: after "Id" then "id",
    // find("ID") gives "Id" while find("id") still gives "id" through byName.
    QHash<QString, TFIBParam *> byUpper;
    QStringList parsedNames;  // parameters of the text, parsed once per text
    bool parsedValid = false;

    TFIBParam *find(const QString &name) {
        if (TFIBParam *p = byName.value(name))
            return p;
        return byUpper.value(name.toUpper());
    }

    TFIBParam &add(const QString &name) {
        params.emplace_back(name);
        TFIBParam *p = &params.back();
        byName.insert(name, p);
        const QString upper = name.toUpper();
        if (!byUpper.contains(upper))
            byUpper.insert(upper, p);
        return *p;
    }

    // Parsed lazily and cached until setSQL clears parsedValid.
    const QStringList &names() {
        if (!parsedValid) {
            parsedNames = parseParams(sql).uniqueNames();
            parsedValid = true;
        }
        return parsedNames;
    }

    // Leaves bof, fetched and the statement untouched; leaving cursorTr stops further
    // transactionEnding calls for a cursor that is gone.
    void closeCursor() {
        rs.reset();
        if (cursorTr)
            removeTransactionUser(cursorTr, this);
        cursorTr = nullptr;
        hasRow = false;
        eof = true;
    }

    // The end of the transaction invalidates the cursor but not the prepared statement, whatever
    // the argument.
    void transactionEnding(bool) override { closeCursor(); }
    void connectionClosing() override {
        closeCursor();
        stmt.reset();
    }
    // Uses drop() rather than reset(), so the cursor is not closed through the lost connection;
    // otherwise it does what closeCursor and connectionClosing do.
    void connectionLost() override {
        rs.drop();
        if (cursorTr)
            removeTransactionUser(cursorTr, this);
        cursorTr = nullptr;
        hasRow = false;
        eof = true;
        stmt.reset();
    }
};

} // namespace fib::detail

// ---- TFIBValue --------------------------------------------------------------------------------

QString TFIBValue::asString() const {
    // A null gives an empty string whatever the type; a blob's bytes are taken as Latin-1, one
    // character per byte.
    if (m_value.isNull())
        return {};
    switch (m_type) {
    case TFieldType::ftDate:
        return fib::dateToStr(m_value.toDate());
    case TFieldType::ftTime:
        return fib::timeToStr(m_value.toTime());
    case TFieldType::ftDateTime:
        return fib::dateTimeToStr(m_value.toDateTime());
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return fib::floatToStr(m_value.toDouble());
    case TFieldType::ftBlob:
        return QString::fromLatin1(m_value.toByteArray());
    default:
        return m_value.toString();
    }
}

// A timestamp value also works and loses its time of day.
QDate TFIBValue::asDate() const {
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    return m_value.toDate();
}

// A date-only value becomes a timestamp at 00:00 of that day.
QDateTime TFIBValue::asDateTime() const {
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0));
    return m_value.toDateTime();
}

// Text comes back as UTF-8 bytes; any other type goes through QVariant's conversion.
QByteArray TFIBValue::asBytes() const {
    if (m_value.typeId() == QMetaType::QString)
        return m_value.toString().toUtf8();
    return m_value.toByteArray();
}

// ---- TpFIBQuery -------------------------------------------------------------------------------

TpFIBQuery::TpFIBQuery(QObject *parent) : QObject(parent), d(std::make_unique<QueryPrivate>(this)) {}

// Defaulted here, where QueryPrivate is complete, so its destructor closes the cursor and
// unregisters.
TpFIBQuery::~TpFIBQuery() = default;

TpFIBDatabase *TpFIBQuery::database() const {
    return d->db.data();
}

// The cursor and statement belong to the old connection, so both go before the client registration
// moves to the new database.
void TpFIBQuery::setDatabase(TpFIBDatabase *db) {
    if (d->db == db)
        return;
    d->closeCursor();
    d->stmt.reset();
    if (d->db)
        unregisterClient(d->db, d.get());
    d->db = db;
    registerClient(db, d.get());
}

TpFIBTransaction *TpFIBQuery::transaction() const {
    return d->effectiveTransaction();
}

// The prepared statement is kept; the new transaction is used from the next execution on.
void TpFIBQuery::setTransaction(TpFIBTransaction *tr) {
    d->closeCursor();
    d->tr = tr;
}

QString TpFIBQuery::sql() const {
    return d->sql;
}

// The same text changes nothing. The parameter objects survive, so values set under names the new
// text also uses carry over.
void TpFIBQuery::setSQL(const QString &sql) {
    if (sql == d->sql)
        return;
    d->closeCursor();
    d->stmt.reset();
    d->sql = sql;
    d->parsedValid = false;
}

// Reuses the statement only if it is prepared on the current connection, so after a reconnect it
// is prepared again. The new statement replaces d->stmt only after its prepare returns, so a
// throwing prepare leaves the old one in place.
void TpFIBQuery::prepare() {
    Connection *conn = requireConnection(d->db);
    if (d->stmt && d->stmt->prepared() && d->stmt->connection() == conn)
        return;
    ITransaction *t = requireTransaction(d->effectiveTransaction());
    auto stmt = std::make_unique<Statement>(conn);
    stmt->prepare(t, d->sql);
    d->stmt = std::move(stmt);
}

void TpFIBQuery::unprepare() {
    d->closeCursor();
    d->stmt.reset();
}

bool TpFIBQuery::prepared() const {
    return d->stmt && d->stmt->prepared();
}

QStringList TpFIBQuery::paramNames() const {
    return d->names();
}

// An unknown name takes the text's own spelling when it matches case-insensitively: asking for
// "id" when the text has :ID creates "ID". A name the text lacks is created as given, so values
// can be set before the text.
TFIBParam &TpFIBQuery::paramByName(const QString &name) {
    if (TFIBParam *p = d->find(name))
        return *p;
    QString n = name;
    for (const QString &known : d->names())
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            n = known;
            break;
        }
    return d->add(n);
}

TFIBParam *TpFIBQuery::findParam(const QString &name) {
    return d->find(name);
}

QVariant TpFIBQuery::paramValue(const QString &name) const {
    TFIBParam *p = d->find(name);
    return p ? p->value() : QVariant();
}

// Parameters stay in place with NULL values, and setNull marks each one as assigned.
void TpFIBQuery::clearParams() {
    for (TFIBParam &p : d->params)
        p.setNull();
}

bool TpFIBQuery::isSelect() const {
    return d->stmt && d->stmt->isSelect();
}

void TpFIBQuery::execQuery() {
    d->closeCursor();
    prepare();
    TpFIBTransaction *trObj = d->effectiveTransaction();
    ITransaction *t = requireTransaction(trObj);
    // The statement calls this for each name it needs; a name with no TFIBParam reports
    // found=false.
    d->stmt->bind(t, [this](const QString &name, bool &found) -> QVariant {
        if (TFIBParam *p = d->find(name)) {
            found = true;
            return p->value();
        }
        found = false;
        return QVariant();
    });
    d->fetched = 0;
    d->affected = -1;
    d->bof = true;
    if (d->stmt->isSelect()) {
        // Adding this object as a user of trObj makes the end of that transaction close this
        // cursor.
        d->rs.reset(d->stmt->openCursor(t), d->stmt->connection());
        d->cursorTr = trObj;
        addTransactionUser(trObj, d.get());
        d->eof = false;
        // next() fetches the first row and clears bof, so bof is set again after it.
        next();
        d->bof = true;
    } else {
        // execute() reports whether an output row exists (execute procedure or returning); that
        // row becomes the current one and counts as one fetch.
        const bool out = d->stmt->execute(t);
        d->hasRow = out;
        d->eof = !out;
        d->fetched = out ? 1 : 0;
    }
}

void TpFIBQuery::close() {
    d->closeCursor();
}

bool TpFIBQuery::open() const {
    return bool(d->rs);
}

bool TpFIBQuery::eof() const {
    return d->eof;
}

bool TpFIBQuery::bof() const {
    return d->bof;
}

void TpFIBQuery::next() {
    d->bof = false;
    // Without a cursor (a statement that is not a select, or after close) only eof changes.
    if (!d->rs) {
        d->eof = true;
        return;
    }
    Status st;
    const int rc = d->rs->fetchNext(&st, d->stmt->outBuffer());
    if (st.failed())
        throwStatus(st.get(), d->stmt->connection(), d->sql);
    // At the end of data only eof is set; hasRow and the buffer keep the last row.
    if (rc == IStatus::RESULT_OK) {
        d->hasRow = true;
        ++d->fetched;
        trace(TFIBTraceFlag::tfQFetch, [&] { return QStringLiteral("[Fetch] row %1").arg(d->fetched); });
    } else {
        d->eof = true;
    }
}

int TpFIBQuery::recordCount() const {
    return d->fetched;
}

// Worked out once per execution, since execQuery resets affected to -1. The first call asks the
// server, or gives 0 for a select or with nothing prepared.
int TpFIBQuery::rowsAffected() const {
    if (d->affected < 0)
        d->affected = d->stmt && d->stmt->prepared() && !d->stmt->isSelect() ? int(d->stmt->affectedRecords()) : 0;
    return d->affected;
}

int TpFIBQuery::fieldCount() const {
    return d->stmt ? d->stmt->output().count() : 0;
}

TFIBColumnInfo TpFIBQuery::columnInfo(int index) const {
    TFIBColumnInfo info;
    if (!d->stmt || index < 0 || index >= d->stmt->output().count())
        return info;
    const ColumnDesc &c = d->stmt->output().col(index);
    info.name = c.name;
    info.fieldName = c.fieldName;
    info.relation = c.relation;
    info.origin = c.origin;
    info.type = c.fieldType;
    info.size = c.charLength;
    // The column description keeps the scale negative for decimal places, so -2 there gives scale
    // 2.
    info.scale = -c.scale;
    info.nullable = c.nullable;
    return info;
}

int TpFIBQuery::fieldIndex(const QString &name) const {
    return d->stmt ? d->stmt->output().indexOf(name) : -1;
}

// An index out of range throws; with no current row the result is a typed null.
TFIBValue TpFIBQuery::field(int index) const {
    if (!d->stmt || index < 0 || index >= d->stmt->output().count())
        throw EDatabaseError(QStringLiteral("Нет поля с номером %1").arg(index));
    const RowLayout &l = d->stmt->output();
    const ColumnDesc &c = l.col(index);
    if (!d->hasRow)
        return TFIBValue(c.name, c.fieldType, QVariant());
    const ValueRef ref = l.refMessage(d->stmt->outBuffer(), index);
    QVariant v;
    Connection *conn = d->stmt->connection();
    // A blob column holds only an id in the row, so its content is read now through the effective
    // transaction. Subtype 1 (text) is decoded in the connection's character set; other subtypes
    // stay as bytes.
    if (!ref.null && c.sqlType == kSqlBlob) {
        ITransaction *t = requireTransaction(d->effectiveTransaction());
        const QByteArray bytes = conn->readBlob(t, blobIdOf(ref));
        v = c.subType == 1 ? QVariant(fib::decodeText(conn->charset(), bytes.constData(), bytes.size()))
                           : QVariant(bytes);
    } else {
        v = decodeValue(c, ref, conn->charset());
    }
    return TFIBValue(c.name, c.fieldType, v);
}

TFIBValue TpFIBQuery::fieldByName(const QString &name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено").arg(name));
    return field(i);
}

// Prepares first, so a plan can be had without executing.
QString TpFIBQuery::plan() {
    prepare();
    return d->stmt->plan();
}
