#pragma once
// Internals of the access layer: the Firebird master interface, status handling, message layouts,
// compact row storage and prepared statements. Not part of the public API.
#include "../FIBCharset.h"
#include "../FIBErrors.h"
#include "../FIBGlobal.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace fib::detail {

using namespace Firebird;

IMaster *master();
IUtil *util();
IProvider *provider();

// A status object of our own; released with the object.
class Status {
public:
    Status() : m_status(master()->getStatus()), w(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    CheckStatusWrapper *operator&() { return &w; }
    CheckStatusWrapper *get() { return &w; }
    bool failed() const { return (w.getState() & IStatus::STATE_ERRORS) != 0; }
    void clear() { w.init(); }

private:
    IStatus *m_status;

public:
    CheckStatusWrapper w;
};

class Connection;

// Builds the EFIBError of a failed status (messages decoded from cs).
EFIBError makeError(CheckStatusWrapper *status, TCharset cs, const QString &sql = QString());
// Builds the error, tells the connection about a lost connection, passes it through the error
// handlers and throws it.
[[noreturn]] void throwStatus(CheckStatusWrapper *status, Connection *conn, const QString &sql = QString());
// Tells the connection about a lost connection, passes the error through the handlers, throws it.
[[noreturn]] void raiseError(EFIBError e, Connection *conn);
// What the user calls a column of a table (a dataset field's display label), or empty: then the
// column's label in FIB$FIELDS_INFO is taken, else its name. `param` is the statement's parameter
// that carried the refused value, when known.
using ColumnLabeler = std::function<QString(const QString &table, const QString &column, const QString &param)>;
// For an error that refuses values (NOT NULL or a domain's check, a text too long, a number out of
// range, a check, unique or foreign key): the refused columns, read from the system tables for a
// constraint, and their labels.
void describeRefusedColumns(EFIBError &e, Connection *conn, const ColumnLabeler &labeler, const QString &param);
// For an error of kind keLockConflict: what the statement was writing (its table or procedure)
// and who holds the record (user and address, where the monitoring tables show them).
void describeBusyRecord(EFIBError &e, Connection *conn);
// "таблица PAY" for a statement writing PAY, "процедура UPDATE_LOAD2" for one executing it; empty
// for a select.
QString writtenObject(const QString &sql);
inline void check(Status &st, Connection *conn, const QString &sql = QString()) {
    if (st.failed())
        throwStatus(st.get(), conn, sql);
}
// An error of the layer itself, with a GDS-less EFIBError-compatible message.
[[noreturn]] void throwError(const QString &message);

// Releases a reference-counted Firebird object and clears the pointer.
template <typename T>
void releaseRef(T *&p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

// True once the client library has been shut down (shutdownClient()): from then on handles are
// only released, never used to talk to a server.
bool clientShutDown();
void markClientShutDown();
// True once the client library has been asked for anything in this process.
bool clientUsed();
// True when the connection (nullptr: none known) can still be talked to.
bool connectionAlive(const Connection *conn);

// ---- owners of client handles ------------------------------------------------------------------
//
// An owner holds one handle of the client library and gives it back when it goes: it first ends
// the object on the server (a statement is freed, a cursor closed, a transaction rolled back,
// an event registration cancelled, an attachment detached, a blob cancelled) and releases the
// handle only when that fails, because a successful end releases it already. When the connection
// of the handle is lost (or the client library was shut down) nothing is said to the server: the
// handle is only released.
//
//   CursorHandle rs(stmt->openCursor(tr), stmt->connection());
//   ... rs->fetchNext(&st, buf) ...             // closed and released when rs goes out of scope
//
//   TransactionHandle tr(att->startTransaction(&st, n, tpb), conn);
//   tr->commit(&st); if (!st.failed()) tr.disown();   // commit released it: nothing left to end
//
// reset() ends and releases now; drop() only releases (the connection is known to be gone);
// disown() forgets the handle after a call that released it (commit, close, detach...).

struct EndStatement {
    static void end(IStatement *p, CheckStatusWrapper *st) { p->free(st); }
};
struct EndCursor {
    static void end(IResultSet *p, CheckStatusWrapper *st) { p->close(st); }
};
struct EndTransaction {
    static void end(ITransaction *p, CheckStatusWrapper *st) { p->rollback(st); }
};
struct EndEvents {
    static void end(IEvents *p, CheckStatusWrapper *st) { p->cancel(st); }
};
struct EndAttachment {
    static void end(IAttachment *p, CheckStatusWrapper *st) { p->detach(st); }
};
struct EndService {
    static void end(IService *p, CheckStatusWrapper *st) { p->detach(st); }
};
struct EndBlob {
    static void end(IBlob *p, CheckStatusWrapper *st) { p->cancel(st); }
};
// Objects with nothing to end on the server (metadata): only released.
struct EndNothing {};

template <typename T, typename End>
class Handle {
public:
    Handle() = default;
    explicit Handle(T *p, const Connection *conn = nullptr) : m_p(p), m_conn(conn) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&o) noexcept : m_p(o.m_p), m_conn(o.m_conn) { o.m_p = nullptr; }
    Handle &operator=(Handle &&o) noexcept {
        if (this != &o) {
            reset();
            m_p = o.m_p;
            m_conn = o.m_conn;
            o.m_p = nullptr;
        }
        return *this;
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    const Connection *connection() const { return m_conn; }

    // Ends the object on the server when its connection is alive, and releases it.
    void reset() {
        T *p = m_p;
        if (!p)
            return;
        m_p = nullptr;
        if (!connectionAlive(m_conn)) {
            p->release();
            return;
        }
        endOnServer(p);
    }
    // Takes another handle (the current one is ended first).
    void reset(T *p, const Connection *conn) {
        reset();
        m_p = p;
        m_conn = conn;
    }
    // Releases the handle without a word to the server (its connection is gone).
    void drop() {
        if (T *p = m_p) {
            m_p = nullptr;
            p->release();
        }
    }
    // Forgets the handle: a call such as commit() or close() has released it already.
    T *disown() {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    static void endOnServer(T *p);

    T *m_p = nullptr;
    const Connection *m_conn = nullptr;
};

template <typename T, typename End>
void Handle<T, End>::endOnServer(T *p) {
    if constexpr (std::is_same_v<End, EndNothing>) {
        p->release();
    } else {
        IStatus *status = master()->getStatus();
        CheckStatusWrapper st(status);
        End::end(p, &st);
        if (st.getState() & IStatus::STATE_ERRORS)
            p->release();
        status->dispose();
    }
}

using StatementHandle = Handle<IStatement, EndStatement>;
using CursorHandle = Handle<IResultSet, EndCursor>;
using TransactionHandle = Handle<ITransaction, EndTransaction>;
using EventsHandle = Handle<IEvents, EndEvents>;
using AttachmentHandle = Handle<IAttachment, EndAttachment>;
using ServiceHandle = Handle<IService, EndService>;
using BlobHandle = Handle<IBlob, EndBlob>;
using MetadataRef = Handle<IMessageMetadata, EndNothing>;

// ---- messages and rows ------------------------------------------------------------------------

// SQL types without the nullable bit.
constexpr unsigned kSqlText = SQL_TEXT;
constexpr unsigned kSqlVarying = SQL_VARYING;
constexpr unsigned kSqlShort = SQL_SHORT;
constexpr unsigned kSqlLong = SQL_LONG;
constexpr unsigned kSqlInt64 = SQL_INT64;
constexpr unsigned kSqlFloat = SQL_FLOAT;
constexpr unsigned kSqlDouble = SQL_DOUBLE;
constexpr unsigned kSqlDFloat = SQL_D_FLOAT;
constexpr unsigned kSqlTimestamp = SQL_TIMESTAMP;
constexpr unsigned kSqlDate = SQL_TYPE_DATE;
constexpr unsigned kSqlTime = SQL_TYPE_TIME;
constexpr unsigned kSqlBlob = SQL_BLOB;
constexpr unsigned kSqlArray = SQL_ARRAY;
constexpr unsigned kSqlBoolean = SQL_BOOLEAN;
constexpr unsigned kSqlNull = SQL_NULL;

struct ColumnDesc {
    QString name;      // alias
    // The name of the column's field in a dataset: the alias, followed by the first free number
    // when an earlier column of the select has that alias ("lf.name, d.name": NAME, NAME1).
    QString fieldName;
    QString relation;  // relation name
    QString origin;    // field in the relation
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;      // Firebird scale (negative for decimals)
    unsigned length = 0;  // bytes in the message
    unsigned charSet = 0;
    bool nullable = true;
    unsigned msgOffset = 0;
    unsigned msgNullOffset = 0;
    unsigned packedOffset = 0;  // in the fixed area of a packed row
    unsigned packedBytes = 0;   // bytes there: the value's native size, or the length slot of a text
    bool variable = false;      // stored in the variable area of a packed row (text)
    int varIndex = -1;          // among the text columns, in order
    TFieldType fieldType = TFieldType::ftUnknown;
    int charLength = 0;         // characters for text columns
};

TFieldType fieldTypeOf(unsigned sqlType, int subType, int scale);
unsigned bytesPerChar(unsigned charSet);

// A reference to one value inside a message or a packed row.
struct ValueRef {
    const uint8_t *data = nullptr;
    unsigned length = 0;  // bytes (text: without the varying length prefix)
    bool null = true;
};

class Arena;

// Layout of one message (the output of a statement) and of the compact rows made from it.
//
// Packed row: [null bitmap][fixed area][variable area]. Fixed columns occupy their native size in
// the fixed area. A text column occupies its length there (one byte when the column holds at most
// 255 bytes, else two; 0 for NULL) and its bytes (CHAR without trailing blanks) in the variable
// area, where the texts follow each other in column order: a text starts where the texts of the
// columns before it end. No padding, no offsets: a row holds its values, their null flags and
// one or two bytes a text.
class RowLayout {
public:
    RowLayout() = default;
    RowLayout(IMessageMetadata *meta, TCharset cs);

    int count() const { return int(cols.size()); }
    const ColumnDesc &col(int i) const { return cols[size_t(i)]; }
    unsigned messageLength() const { return msgLength; }
    int indexOf(const QString &name) const;  // case-insensitive, -1 if none
    int indexOfField(const QString &fieldName) const;  // by ColumnDesc::fieldName, likewise

    ValueRef refMessage(const uint8_t *msg, int i) const;
    ValueRef refPacked(const uint8_t *row, int i) const;
    bool isNullPacked(const uint8_t *row, int i) const {
        return (row[i >> 3] >> (i & 7)) & 1;
    }
    // A message row packed into storage of the arena.
    const uint8_t *pack(const uint8_t *msg, Arena &arena) const;
    // A row packed from per-column encoded values (null ones for NULL). A text longer than its
    // column's length slot can say is cut to that many bytes (the server never sends one).
    const uint8_t *pack(const std::vector<ValueRef> &values, Arena &arena) const;
    // Bytes of a packed row.
    size_t packedRowSize(const uint8_t *row) const;

    std::vector<ColumnDesc> cols;
    unsigned msgLength = 0;
    unsigned nullBytes = 0;
    unsigned fixedSize = 0;

private:
    unsigned textLength(const uint8_t *row, const ColumnDesc &c) const {
        const uint8_t *slot = row + nullBytes + c.packedOffset;
        return c.packedBytes == 1 ? slot[0] : unsigned(slot[0]) | unsigned(slot[1]) << 8;
    }
    void writeRow(uint8_t *dst, const ValueRef *values) const;
    size_t rowSize(const ValueRef *values) const;

    std::vector<int> varCols;  // the text columns, in order
};

// Decoding of a value into a QVariant (blobs: the 8-byte id as a QByteArray, see blobIdOf).
QVariant decodeValue(const ColumnDesc &c, const ValueRef &v, TCharset cs);
ISC_QUAD blobIdOf(const ValueRef &v);
// Native encoding of a value for a column type: returns the bytes (text: the characters
// without a length prefix, in the connection's charset; blobs: the 8-byte id). Throws
// EDatabaseError when the value does not convert.
QByteArray encodeNative(unsigned sqlType, int scale, const QVariant &value, TCharset cs, const QString &what);

// Scaled integers.
bool toScaledInt64(const QVariant &value, int scale, qint64 *out);  // scale: Firebird scale (<= 0)
QString scaledToString(qint64 v, int scale, QChar decimalSeparator);
double scaledToDouble(qint64 v, int scale);

// Dates: Firebird ISC_DATE is the Modified Julian Day, ISC_TIME tenths of milliseconds.
inline QDate iscDateToQDate(ISC_DATE d) {
    return QDate::fromJulianDay(qint64(d) + 2400001);
}
inline ISC_DATE qdateToIsc(const QDate &d) {
    return ISC_DATE(d.toJulianDay() - 2400001);
}
inline QTime iscTimeToQTime(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}
inline ISC_TIME qtimeToIsc(const QTime &t) {
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

// Storage of packed rows in chunks that grow from 4 KiB to 1 MiB, so that a dataset of a few rows
// takes a few KiB and a large one wastes at most the tail of its last chunk.
class Arena {
public:
    uint8_t *alloc(size_t n) {
        if (m_cap - m_used < n)
            grow(n);
        uint8_t *p = m_chunks.back().get() + m_used;
        m_used += n;
        return p;
    }
    void clear();
    size_t bytes() const { return m_total; }

private:
    void grow(size_t n);

    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    size_t m_used = 0;
    size_t m_cap = 0;
    size_t m_total = 0;
};

// ---- SQL text ---------------------------------------------------------------------------------

struct ParsedSql {
    QString text;          // with ? in place of the parameters
    QStringList params;    // names, per position
    QStringList uniqueNames() const;
};
// Replaces :NAME parameters by "?" (outside literals, quoted identifiers and comments).
ParsedSql parseParams(const QString &sql);
// Inserts the enabled condition texts into the WHERE clause of the top-level select.
QString addConditions(const QString &select, const QStringList &conditions);
// "update T set A=:A, B=:B where ..." without the assignments for which keep(param) is false;
// empty when no assignment stays; the text unchanged when it is not of that form.
QString reduceUpdate(const QString &sql, const std::function<bool(const QString &param)> &keep, bool *reduced);
// "insert into T (A, B) values (:A, :B)" without the columns for which keep(param) is false.
QString reduceInsert(const QString &sql, const std::function<bool(const QString &param)> &keep, bool *reduced);
// Pairs "COLUMN=PARAM" of comparisons "COLUMN = :PARAM" (qualifiers removed) found in the text.
QList<QPair<QString, QString>> equalityLinks(const QString &sql);
// The column that a parameter's value goes to in "insert into T (A) values (:P)", "update or
// insert into ...", or "update T set A = :P": the column's name, the table in *table; empty when
// the statement is not of that form or the parameter goes to no column of it.
QString paramColumn(const QString &sql, const QString &param, QString *table);
// A quoted identifier when the name is not a plain upper-case one.
QString quoteIdent(const QString &name);
// Upper case of an unquoted identifier; the text as it stands for a quoted one.
QString normalizeName(const QString &name);

// ---- statements -------------------------------------------------------------------------------

// A blob already on the server, bound by its id (no copy through the client).
struct BlobRef {
    ISC_QUAD id;
};

// Resolves the value of a named parameter; `found` false leaves it NULL.
using ParamResolver = std::function<QVariant(const QString &name, bool &found)>;

class Statement {
public:
    explicit Statement(Connection *conn);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void prepare(ITransaction *tr, const QString &sql);
    bool prepared() const { return bool(m_stmt); }
    const QString &sql() const { return m_sql; }
    const QStringList &paramNames() const { return m_parsed.params; }
    unsigned type() const { return m_type; }  // isc_info_sql_stmt_*
    bool isSelect() const;
    bool hasOutput() const { return m_out.count() > 0; }
    const RowLayout &output() const { return m_out; }
    uint8_t *outBuffer() { return m_outBuf.data(); }

    // Binds every parameter from the resolver (blobs are created in tr).
    void bind(ITransaction *tr, const ParamResolver &resolve);
    // Opens the cursor (a select) or executes (anything else; output into outBuffer()).
    IResultSet *openCursor(ITransaction *tr);
    bool execute(ITransaction *tr);  // returns whether output was produced
    quint64 affectedRecords();
    QString plan();
    QString tracedText() const;  // the statement with its parameter values, for the monitor
    void free();  // releases the server statement

    Connection *connection() const { return m_conn; }
    // Names the columns of the values the server refuses by what the user calls them (a dataset
    // gives its fields' display labels).
    void setColumnLabeler(ColumnLabeler labeler) { m_labeler = std::move(labeler); }

private:
    // Describes the failed execution's error (the refused column and its label) and throws it.
    [[noreturn]] void fail(Status &st);
    // The index of the first parameter whose value does not fit the type the server described
    // (a text longer than the column, a number out of its range), or -1; for a text, the column's
    // length in characters goes to limit.
    int overflowingParam(int *limit) const;
    struct InParam {
        QString name;
        unsigned sqlType = 0;
        int subType = 0;
        int scale = 0;
        unsigned length = 0;
        unsigned charSet = 0;
    };
    Connection *m_conn;
    QString m_sql;
    ParsedSql m_parsed;
    StatementHandle m_stmt;
    unsigned m_type = 0;
    std::vector<InParam> m_in;
    MetadataRef m_inMeta;  // built for the current binding
    std::vector<unsigned> m_inSignature;
    std::vector<uint8_t> m_inBuf;
    std::vector<QVariant> m_inValues;  // for tracing and for naming a refused value
    ColumnLabeler m_labeler;
    MetadataRef m_outMeta;
    RowLayout m_out;
    std::vector<uint8_t> m_outBuf;
};

// ---- connection -------------------------------------------------------------------------------

// Objects of the layer that hold server resources of a connection.
class ConnectionClient {
public:
    virtual ~ConnectionClient() = default;
    // The connection is about to be closed: release statements, cursors, events.
    virtual void connectionClosing() = 0;
    // The connection is gone: drop every handle without talking to the server.
    virtual void connectionLost() = 0;
    // A new connection replaced the lost one.
    virtual void connectionRestored() {}
};

class Connection {
public:
    Connection(TpFIBDatabase *db, IAttachment *att, TCharset cs);
    ~Connection();

    TpFIBDatabase *database() const { return m_db; }
    IAttachment *attachment() const { return m_att.get(); }
    TCharset charset() const { return m_cs; }
    bool lost() const { return m_lost; }
    void markLost() { m_lost = true; }

    // Blob I/O in a transaction.
    QByteArray readBlob(ITransaction *tr, ISC_QUAD id);
    ISC_QUAD createBlob(ITransaction *tr, const QByteArray &data);

private:
    TpFIBDatabase *m_db;
    AttachmentHandle m_att;  // detached with the connection unless it is lost
    TCharset m_cs;
    bool m_lost = false;
};

// Helpers of the database object used by the other classes.
Connection *requireConnection(TpFIBDatabase *db);           // throws when not connected
ITransaction *requireTransaction(TpFIBTransaction *tr);      // starts it when not active
ITransaction *transactionHandle(TpFIBTransaction *tr);       // nullptr when not active
void registerClient(TpFIBDatabase *db, ConnectionClient *c);
void unregisterClient(TpFIBDatabase *db, ConnectionClient *c);

// ---- secrets in traced texts ------------------------------------------------------------------

// A name that stands for a secret: it contains PASS, PWD or PAROL (or the Russian ПАРОЛ), in any
// letter case ("PASSWORD", "User_Pwd", "parol", "ПАРОЛЬ").
bool isSecretName(const QString &name);
// The statement text with every string literal that a secret name introduces replaced by '***':
// "create user U password 'x'", "alter current user set password 'x'", "update T set PWD = 'x'".
// Comments and quoted identifiers are read as the server reads them.
QString maskSecretLiterals(const QString &sql);
// Parameters that a secret name introduces in the text ("create user U password :P" gives P).
QStringList secretParams(const QString &sql);

// Trace helper: formats only when a monitor listens.
void trace(TFIBTraceFlag flag, const std::function<QString()> &text);

} // namespace fib::detail

Q_DECLARE_METATYPE(fib::detail::BlobRef)
