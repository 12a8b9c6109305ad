/*
 * Talks to the Firebird client through its object interfaces and turns results into this layer's
 * terms. A failed status vector becomes an EFIBError, filled in by small catalogue queries with
 * the refused columns and the holder of a locked record, and is raised through the error handlers.
 * RowLayout packs each fetched output message into one compact arena row: a null bitmap,
 * fixed-width slots, then the text bytes. Values move between QVariant and native formats.
 * Statement needs prepare before bind, and bind before openCursor or execute; Connection reads and
 * writes blobs in segments.
 */
#include "fbcore.h"

#include "../FIBFormat.h"
#include "../TFIBSQLMonitor.h"
#include "../TpFibErrorHandler.h"
#include "dbprivate.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace fib::detail {

namespace {
// Set by the first call of master(); clientUsed() reads it from any thread.
std::atomic<bool> g_clientUsed{false};
}

IMaster *master() {
    // A function-local static is initialised once, thread-safely, so the flag is stored and the
    // master interface fetched exactly once per process.
    static IMaster *m = [] {
        g_clientUsed.store(true, std::memory_order_release);
        return fb_get_master_interface();
    }();
    return m;
}

bool clientUsed() {
    return g_clientUsed.load(std::memory_order_acquire);
}

// Kept for the process lifetime; like provider(), it goes through master(), so its first call also
// marks the client as used.
IUtil *util() {
    static IUtil *u = master()->getUtilInterface();
    return u;
}

IProvider *provider() {
    static IProvider *p = master()->getDispatcher();
    return p;
}

namespace {
// Set by markClientShutDown(); from then on connectionAlive() is false for every connection.
std::atomic<bool> g_clientShutDown{false};
}

bool clientShutDown() {
    return g_clientShutDown.load(std::memory_order_acquire);
}

void markClientShutDown() {
    g_clientShutDown.store(true, std::memory_order_release);
}

// A null connection counts as alive until the client is shut down; otherwise the connection must
// not report lost().
bool connectionAlive(const Connection *conn) {
    return !clientShutDown() && !(conn && conn->lost());
}

// ---- errors -----------------------------------------------------------------------------------

namespace {

// "\"PAY\".\"PAY_DATE\"" (or PAY.PAY_DATE): table and column of a validation error.
bool splitQualifiedColumn(const QString &text, QString &table, QString &column) {
    // Both parts quoted, with doubled quotes inside undone: "\"PAY\".\"PAY_DATE\"" gives PAY and
    // PAY_DATE, "\"A\"\"B\".\"C\"" gives A"B and C.
    static const QRegularExpression quoted(QStringLiteral("^\"((?:[^\"]|\"\")*)\"\\.\"((?:[^\"]|\"\")*)\"$"));
    // The unquoted form takes no dot, quote or blank on either side, so a bare column name or a
    // longer qualified name does not match.
    static const QRegularExpression plain(QStringLiteral("^([^.\" ]+)\\.([^.\" ]+)$"));
    QRegularExpressionMatch m = quoted.match(text.trimmed());
    if (m.hasMatch()) {
        table = m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        column = m.captured(2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return true;
    }
    m = plain.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    table = m.captured(1);
    column = m.captured(2);
    return true;
}

// The string arguments that follow the GDS code `code` in the status vector.
QStringList argumentsOf(const QList<QPair<qint64, QStringList>> &vector, qint64 code) {
    // Only the first occurrence of the code counts; an absent code gives an empty list.
    for (const auto &[c, args] : vector)
        if (c == code)
            return args;
    return {};
}

} // namespace

// Reads the status vector once for the GDS codes, each code's string arguments, every string in
// order and the number of a lock-holding transaction. It then adds the client's formatted message,
// the SQLCODE, the statement text and, for a NOT NULL or domain refusal, the column.
EFIBError makeError(CheckStatusWrapper *status, TCharset cs, const QString &sql) {
    QList<qint64> codes;
    QList<QPair<qint64, QStringList>> vector;  // each code with its string arguments
    QStringList strings;
    qint64 concurrent = 0;
    const intptr_t *v = status->getErrors();
    if (v) {
        // Each entry starts with its kind and the vector ends with isc_arg_end; every branch below
        // must consume exactly the slots of its kind, or the walk loses step.
        for (const intptr_t *p = v; *p != isc_arg_end;) {
            const intptr_t kind = *p++;
            switch (kind) {
            case isc_arg_number:
                // "concurrent transaction number is N": the holder of a record lock (a server
                // sends the number as a text, an embedded engine as a number).
                if (!codes.isEmpty() && codes.last() == isc_concurrent_transaction)
                    concurrent = qint64(*p);
                ++p;
                break;
            case isc_arg_gds:
                codes << qint64(*p);
                // Strings after a code are attached to it until the next code: "code A, 'X', code
                // B, 'Y', 'Z'" gives A with [X] and B with [Y, Z].
                vector.append(qMakePair(qint64(*p), QStringList()));
                ++p;
                break;
            case isc_arg_cstring: {
                // A counted string takes two slots, the length and then the pointer.
                const intptr_t len = *p++;
                const char *text = reinterpret_cast<const char *>(*p++);
                const QString arg = text ? decodeText(cs, text, qsizetype(len)) : QString();
                strings << arg;
                // A string seen before any code still goes into strings but belongs to no code.
                if (!vector.isEmpty())
                    vector.last().second << arg;
                break;
            }
            case isc_arg_string: {
                const char *text = reinterpret_cast<const char *>(*p++);
                const QString arg = text ? decodeText(cs, text, qsizetype(strlen(text))) : QString();
                strings << arg;
                if (!vector.isEmpty())
                    vector.last().second << arg;
                if (!codes.isEmpty() && codes.last() == isc_concurrent_transaction)
                    concurrent = arg.trimmed().toLongLong();
                break;
            }
            default:  // number, interpreted, sql_state, warning: one argument
                ++p;
                break;
            }
        }
    }
    // formatStatus gets one byte less than the buffer and its count is clamped, so the terminator
    // always fits even when the message fills the buffer.
    char buf[8192];
    const unsigned n = util()->formatStatus(buf, sizeof buf - 1, status);
    buf[qMin<unsigned>(n, sizeof buf - 1)] = 0;
    QString text = decodeText(cs, buf, qsizetype(strlen(buf))).trimmed();
    // A status that formats to nothing still yields a readable message.
    if (text.isEmpty())
        text = QStringLiteral("Ошибка базы данных");
    // Without a vector there is no SQLCODE to compute, so 0 is kept.
    const int sqlCode = v ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v))) : 0;
    EFIBError e(text, codes, sqlCode);
    e.setSqlText(sql);
    e.setStatusArguments(strings);
    e.setConcurrentTransaction(concurrent);
    // A value refused by NOT NULL or a domain's check names its column: "TABLE"."COLUMN".
    const QStringList notValid = argumentsOf(vector, isc_not_valid);
    QString table, column;
    // When the argument is not TABLE.COLUMN in either form, no column is set here.
    if (!notValid.isEmpty() && splitQualifiedColumn(notValid.first(), table, column))
        e.setColumns(table, {column});
    return e;
}

namespace {

// Rows of a small select of text columns, read in a read-only transaction of its own. Empty when
// anything fails: such a select only names what an error is about, and raises nothing itself.
QList<QStringList> quietSelect(Connection *conn, const char *sql, const QStringList &params) {
    // Every failure returns the rows gathered so far, usually none, and no status is ever raised
    // from here.
    QList<QStringList> rows;
    if (!conn || !conn->attachment() || !connectionAlive(conn))
        return rows;
    constexpr unsigned kUtf8 = 4;      // parameters and results travel as UTF-8 whatever the connection's set
    constexpr unsigned kTextBytes = 4096;
    Status st;
    // A read-only, read-committed, record-version, no-wait transaction: the query sees committed
    // data and never waits on the very lock it is asked to describe.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};
    TransactionHandle tr(conn->attachment()->startTransaction(&st, sizeof tpb, tpb), conn);
    if (st.failed())
        return rows;
    // Dialect 3, with the metadata fetched at prepare time.
    StatementHandle stmt(conn->attachment()->prepare(&st, tr.get(), 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA),
                         conn);
    if (st.failed())
        return rows;
    // Every parameter and column as VARCHAR in UTF-8.
    auto asText = [&](IMessageMetadata *described) -> IMessageMetadata * {
        // A statement without parameters or columns may give no metadata; the null result makes
        // the check below return empty.
        if (!described)
            return nullptr;
        const unsigned count = described->getCount(&st);
        MetadataRef original(described);
        IMetadataBuilder *b = master()->getMetadataBuilder(&st, count);
        if (st.failed())
            return nullptr;
        for (unsigned i = 0; i < count; ++i) {
            // The low bit of a type code marks it nullable; every value becomes a VARCHAR of up to
            // 4096 UTF-8 bytes, so any column reads back as text.
            b->setType(&st, i, kSqlVarying | 1);
            b->setCharSet(&st, i, kUtf8);
            b->setLength(&st, i, kTextBytes);
        }
        IMessageMetadata *m = b->getMetadata(&st);
        b->release();
        return st.failed() ? nullptr : m;
    };
    MetadataRef in(asText(stmt->getInputMetadata(&st)));
    MetadataRef out(asText(stmt->getOutputMetadata(&st)));
    // The caller's parameter list must match the statement's markers exactly; a mismatch yields no
    // rows rather than a wrongly bound query.
    if (!in || !out || st.failed() || in->getCount(&st) != unsigned(params.size()))
        return rows;
    std::vector<uint8_t> inBuf(in->getMessageLength(&st), 0);
    for (unsigned i = 0; i < unsigned(params.size()); ++i) {
        // Each value is cut to 4096 bytes and laid out as a 2-byte length and the bytes, with its
        // null indicator set to 0 (not NULL).
        const QByteArray bytes = params[int(i)].toUtf8().left(int(kTextBytes));
        uint8_t *p = inBuf.data() + in->getOffset(&st, i);
        const uint16_t len = uint16_t(bytes.size());
        memcpy(p, &len, 2);
        memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
        const int16_t notNull = 0;
        memcpy(inBuf.data() + in->getNullOffset(&st, i), &notNull, 2);
    }
    CursorHandle rs(stmt->openCursor(&st, tr.get(), in.get(), inBuf.data(), out.get(), 0), conn);
    if (st.failed())
        return rows;
    const unsigned columns = out->getCount(&st);
    std::vector<uint8_t> outBuf(out->getMessageLength(&st), 0);
    // Stops at the end of the data, on a fetch failure, or once more than 100 rows are read, so at
    // most 101 rows come back.
    while (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK && !st.failed()) {
        QStringList row;
        for (unsigned c = 0; c < columns; ++c) {
            int16_t isNull = 0;
            memcpy(&isNull, outBuf.data() + out->getNullOffset(&st, c), 2);
            if (isNull) {
                row << QString();
                continue;
            }
            const uint8_t *p = outBuf.data() + out->getOffset(&st, c);
            uint16_t len = 0;
            memcpy(&len, p, 2);
            // A NULL column gives an empty string, as does an empty value; callers cannot tell the
            // two apart.
            row << QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len).trimmed();
        }
        rows << row;
        if (rows.size() > 100)
            break;
    }
    return rows;
}

// Keeps the first column's distinct non-empty values in row order; duplicates arise when a query
// joins one column several times.
QStringList firstColumn(const QList<QStringList> &rows) {
    QStringList out;
    for (const QStringList &r : rows)
        if (!r.isEmpty() && !r.first().isEmpty() && !out.contains(r.first()))
            out << r.first();
    return out;
}

// The columns of a constraint (check, unique or foreign key) of a table, or of a unique index.
void constraintColumns(EFIBError &e, Connection *conn) {
    // For check, unique and foreign-key errors the code takes the first argument as the constraint
    // and the second as its table; a duplicate in a unique index names only the index, and the
    // table then comes from the query's second column.
    const QStringList &args = e.statusArguments();
    if (e.hasCode(isc_check_constraint) && args.size() >= 2) {
        // The columns the check's trigger reads, in the table's order.
        const QStringList cols = firstColumn(quietSelect(
            conn,
            "select f.RDB$FIELD_NAME from RDB$CHECK_CONSTRAINTS c "
            "join RDB$DEPENDENCIES d on d.RDB$DEPENDENT_NAME = c.RDB$TRIGGER_NAME "
            "join RDB$RELATION_FIELDS f on f.RDB$RELATION_NAME = d.RDB$DEPENDED_ON_NAME and f.RDB$FIELD_NAME = d.RDB$FIELD_NAME "
            "where c.RDB$CONSTRAINT_NAME = ? and d.RDB$DEPENDED_ON_NAME = ? "
            "order by f.RDB$FIELD_POSITION",
            {args[0], args[1]}));
        if (!cols.isEmpty())
            e.setColumns(args[1], cols);
    } else if ((e.hasCode(isc_unique_key_violation) || e.hasCode(isc_foreign_key)) && args.size() >= 2) {
        const QStringList cols = firstColumn(quietSelect(
            conn,
            "select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS r "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = r.RDB$INDEX_NAME "
            "where r.RDB$CONSTRAINT_NAME = ? and r.RDB$RELATION_NAME = ? order by s.RDB$FIELD_POSITION",
            {args[0], args[1]}));
        if (!cols.isEmpty())
            e.setColumns(args[1], cols);
    } else if (e.hasCode(isc_no_dup) && !args.isEmpty()) {
        const QList<QStringList> rows = quietSelect(
            conn,
            "select s.RDB$FIELD_NAME, i.RDB$RELATION_NAME from RDB$INDICES i "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
            "where i.RDB$INDEX_NAME = ? order by s.RDB$FIELD_POSITION",
            {args[0]});
        // A result without the table column sets nothing, leaving the error unchanged.
        if (!rows.isEmpty() && rows.first().size() == 2)
            e.setColumns(rows.first().at(1), firstColumn(rows));
    }
}

// The errors where a value the statement wrote was refused, so that naming its column helps the
// user.
bool refusesValues(const EFIBError &e) {
    return e.hasCode(isc_not_valid) || e.hasCode(isc_string_truncation) || e.hasCode(isc_numeric_out_of_range) ||
           e.hasCode(isc_arith_except) || e.hasCode(isc_check_constraint) || e.hasCode(isc_unique_key_violation) ||
           e.hasCode(isc_no_dup) || e.hasCode(isc_foreign_key);
}

} // namespace

// Columns come from the status vector or, failing that, from the catalogue. Each gets a label from
// the labeler first, then DISPLAY_LABEL of FIB$FIELDS_INFO, then the bare column name.
void describeRefusedColumns(EFIBError &e, Connection *conn, const ColumnLabeler &labeler, const QString &param) {
    if (!refusesValues(e))
        return;
    if (e.columnNames().isEmpty())
        constraintColumns(e, conn);
    const QStringList columns = e.columnNames();
    if (columns.isEmpty())
        return;
    QStringList labels;
    for (const QString &column : columns) {
        // The parameter name goes to the labeler only when a single column was refused, so it
        // never labels several columns at once.
        QString label = labeler ? labeler(e.tableName(), column, columns.size() == 1 ? param : QString()) : QString();
        if (label.isEmpty()) {
            const QList<QStringList> rows = quietSelect(
                conn,
                "select DISPLAY_LABEL from FIB$FIELDS_INFO where FIELD_NAME = ? and TABLE_NAME = ?",
                {column, e.tableName()});
            if (!rows.isEmpty() && !rows.first().isEmpty())
                label = rows.first().first();
        }
        // "Pay|date" becomes "Pay date": a bar turns into a space, then blanks are collapsed and
        // trimmed.
        label = label.replace(QLatin1Char('|'), QLatin1Char(' ')).simplified();
        labels << (label.isEmpty() ? column : label);
    }
    e.setColumnLabels(labels);
}

// Builds the object shown as busy in a lock conflict: "update pay set ..." gives "таблица PAY",
// "execute procedure \"Calc\"" gives "процедура Calc". Unquoted names are upper-cased as the
// server stores them.
QString writtenObject(const QString &sql) {
    // The first statement word decides: what an update, delete, insert, merge or procedure names.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:update\\s+or\\s+insert\\s+into|insert\\s+into|update|delete\\s+from|merge\\s+into|"
                       "execute\\s+procedure)\\s+(\"[^\"]+\"|[A-Za-z0-9_$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1);
    const bool quoted = name.startsWith(QLatin1Char('"'));
    name = quoted ? name.mid(1, name.size() - 2) : name.toUpper();
    const bool procedure = m.captured(0).simplified().toLower().startsWith(QLatin1String("execute"));
    return (procedure ? QStringLiteral("процедура ") : QStringLiteral("таблица ")) + name;
}

// Names who holds the record lock, from the transaction number makeError found; 0 means the server
// gave none and the holder stays unnamed.
void describeBusyRecord(EFIBError &e, Connection *conn) {
    if (e.kind() != TKindIBError::keLockConflict)
        return;
    QString holder;
    if (e.concurrentTransaction() > 0) {
        // The monitoring tables show another user's attachment only to SYSDBA and the database's
        // owner: for everybody else the holder stays unnamed.
        const QList<QStringList> rows = quietSelect(
            conn,
            "select trim(a.MON$USER), trim(a.MON$REMOTE_ADDRESS) from MON$TRANSACTIONS t "
            "join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID "
            "where t.MON$TRANSACTION_ID = cast(? as bigint)",
            {QString::number(e.concurrentTransaction())});
        // Without a user name no holder is named, even if an address came back.
        if (!rows.isEmpty() && rows.first().size() == 2 && !rows.first().at(0).isEmpty()) {
            holder = QStringLiteral("пользователь ") + rows.first().at(0);
            // The computer, without the port of the attachment ("10.0.0.7/51234").
            const QString address = rows.first().at(1).section(QLatin1Char('/'), 0, 0);
            if (!address.isEmpty())
                holder += QStringLiteral(", ") + address;
        }
    }
    // An object already set on the error is kept; otherwise it is derived from the statement text,
    // which may give an empty one.
    e.setBusy(e.busyObject().isEmpty() ? writtenObject(e.sqlText()) : e.busyObject(), holder);
}

// Used where there is neither a labeler nor a parameter to name refused columns; without a
// connection the text is decoded as Win1251.
void throwStatus(CheckStatusWrapper *status, Connection *conn, const QString &sql) {
    EFIBError e = makeError(status, conn ? conn->charset() : TCharset::Win1251, sql);
    describeRefusedColumns(e, conn, {}, {});
    describeBusyRecord(e, conn);
    raiseError(std::move(e), conn);
}

// The database hears of a lost connection before the error passes through the handlers, so it can
// mark the connection lost; fib::raise never returns.
void raiseError(EFIBError e, Connection *conn) {
    if (conn && e.kind() == TKindIBError::keLostConnect && conn->database())
        conn->database()->d_func()->noticeLostConnection(e);
    fib::raise(std::move(e));
}

// Throws EDatabaseError at once, without passing through fib::raise and so without the error
// handlers.
void throwError(const QString &message) {
    throw EDatabaseError(message);
}

// ---- types ------------------------------------------------------------------------------------

TFieldType fieldTypeOf(unsigned t, int subType, int scale) {
    // Any non-zero scale makes an integer a BCD field: NUMERIC(15,2), held as INT64 with scale -2,
    // gives ftBCD. A blob of subtype 1 (text) is a memo, and every other blob is binary.
    switch (t) {
    case kSqlVarying:
        return TFieldType::ftString;
    case kSqlText:
        return TFieldType::ftFixedChar;
    case kSqlShort:
        return scale ? TFieldType::ftBCD : TFieldType::ftSmallint;
    case kSqlLong:
        return scale ? TFieldType::ftBCD : TFieldType::ftInteger;
    case kSqlInt64:
        return scale ? TFieldType::ftBCD : TFieldType::ftLargeint;
    case kSqlFloat:
    case kSqlDouble:
    case kSqlDFloat:
        return TFieldType::ftFloat;
    case kSqlDate:
        return TFieldType::ftDate;
    case kSqlTime:
        return TFieldType::ftTime;
    case kSqlTimestamp:
        return TFieldType::ftDateTime;
    case kSqlBoolean:
        return TFieldType::ftBoolean;
    case kSqlBlob:
        return subType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    default:
        return TFieldType::ftUnknown;
    }
}

// Turns a column's byte length into characters: VARCHAR(10) in UTF8 declares 40 bytes, giving
// charLength 10. Any character set not listed counts as one byte per character.
unsigned bytesPerChar(unsigned charSet) {
    switch (charSet) {
    case 3:  // UNICODE_FSS
        return 3;
    case 4:  // UTF8
        return 4;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    case 69: // GB18030
        return 4;
    default:
        return 1;
    }
}

namespace {

// Bytes a fixed-size type takes in a packed row; blob and array ids take 8 and the NULL type none.
// Other types fall back to their declared length.
unsigned nativeSize(unsigned t, unsigned length) {
    switch (t) {
    case kSqlShort:
        return 2;
    case kSqlLong:
    case kSqlFloat:
    case kSqlDate:
    case kSqlTime:
        return 4;
    case kSqlInt64:
    case kSqlDouble:
    case kSqlDFloat:
    case kSqlTimestamp:
    case kSqlBlob:
    case kSqlArray:
        return 8;
    case kSqlBoolean:
        return 1;
    case kSqlNull:
        return 0;
    default:
        return length;
    }
}

// Character set 1 is OCTETS: its CHAR padding is data, so it is not trimmed, and its values decode
// to QByteArray.
inline bool isOctets(const ColumnDesc &c) {
    return c.charSet == 1;
}

} // namespace

// A packed row is a bitmap of ceil(n/8) bytes (bit i for column i), then each column's fixed slot
// at packedOffset, then the text bytes in varCols order. A text column's slot holds only its
// length. INTEGER, VARCHAR(20) WIN1251 and TIMESTAMP give nullBytes 1, offsets 0, 4, 5 and
// fixedSize 13, so the text starts at byte 14.
RowLayout::RowLayout(IMessageMetadata *meta, TCharset cs) {
    Status st;
    const unsigned n = meta->getCount(&st);
    cols.resize(n);
    msgLength = meta->getMessageLength(&st);
    nullBytes = (n + 7) / 8;
    unsigned fixed = 0;
    for (unsigned i = 0; i < n; ++i) {
        ColumnDesc &c = cols[i];
        // The nullable bit is cleared so types compare against the plain constants.
        c.sqlType = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.nullable = meta->isNullable(&st, i);
        c.msgOffset = meta->getOffset(&st, i);
        c.msgNullOffset = meta->getNullOffset(&st, i);
        const char *alias = meta->getAlias(&st, i);
        const char *field = meta->getField(&st, i);
        const char *rel = meta->getRelation(&st, i);
        // Names come in the connection's character set.
        c.name = alias ? decodeText(cs, alias, qsizetype(strlen(alias))) : QString();
        c.origin = field ? decodeText(cs, field, qsizetype(strlen(field))) : QString();
        c.relation = rel ? decodeText(cs, rel, qsizetype(strlen(rel))) : QString();
        // An expression with no alias takes the origin field's name.
        if (c.name.isEmpty())
            c.name = c.origin;
        c.fieldType = fieldTypeOf(c.sqlType, c.subType, c.scale);
        c.packedOffset = fixed;
        if (c.sqlType == kSqlText || c.sqlType == kSqlVarying) {
            c.variable = true;
            c.charLength = int(c.length / bytesPerChar(c.charSet));
            // One length byte suffices up to 255 declared bytes; longer declarations take two.
            c.packedBytes = c.length <= 0xff ? 1 : 2;
            c.varIndex = int(varCols.size());
            varCols.push_back(int(i));
        } else {
            c.packedBytes = nativeSize(c.sqlType, c.length);
        }
        fixed += c.packedBytes;
    }
    fixedSize = fixed;
    // Field names: one per column, whatever the aliases. Two selects of the same columns name
    // their fields alike, so a record re-read by another statement finds each value's field.
    QSet<QString> taken;
    for (const ColumnDesc &c : cols)
        taken.insert(c.name.toUpper());
    QSet<QString> used;
    // Repeats get the lowest free numeric suffix. Names ID, NAME, ID, ID1 give ID, NAME, ID2 (ID1
    // is taken by the fourth column) and ID1.
    for (ColumnDesc &c : cols) {
        c.fieldName = c.name;
        if (used.contains(c.name.toUpper())) {
            for (int k = 1;; ++k) {
                const QString candidate = c.name + QString::number(k);
                if (!taken.contains(candidate.toUpper())) {
                    c.fieldName = candidate;
                    break;
                }
            }
            taken.insert(c.fieldName.toUpper());
        }
        used.insert(c.fieldName.toUpper());
    }
}

// Matches the select's names, so with repeated names it finds the first; indexOfField matches the
// unique field names instead.
int RowLayout::indexOf(const QString &name) const {
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int RowLayout::indexOfField(const QString &fieldName) const {
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Reads a value straight from an output message. A non-zero null indicator gives a null ref; a
// VARCHAR's data follows its 2-byte length; a CHAR loses its trailing blanks unless OCTETS, as
// pack does, so a value reads alike from either form.
ValueRef RowLayout::refMessage(const uint8_t *msg, int i) const {
    const ColumnDesc &c = cols[size_t(i)];
    ValueRef r;
    int16_t nul;
    memcpy(&nul, msg + c.msgNullOffset, 2);
    if (nul)
        return r;
    r.null = false;
    const uint8_t *p = msg + c.msgOffset;
    if (c.sqlType == kSqlVarying) {
        uint16_t len;
        memcpy(&len, p, 2);
        r.data = p + 2;
        r.length = len;
    } else if (c.sqlType == kSqlText) {
        unsigned len = c.length;
        if (!isOctets(c))
            while (len > 0 && p[len - 1] == ' ')
                --len;
        r.data = p;
        r.length = len;
    } else {
        r.data = p;
        r.length = c.packedBytes;
    }
    return r;
}

// A text value's place is found by adding the lengths of the text columns before it: the third
// text column starts after the first two's bytes, so later columns cost more to reach.
ValueRef RowLayout::refPacked(const uint8_t *row, int i) const {
    ValueRef r;
    if (isNullPacked(row, i))
        return r;
    const ColumnDesc &c = cols[size_t(i)];
    r.null = false;
    if (c.variable) {
        size_t off = 0;
        for (int k = 0; k < c.varIndex; ++k)
            off += textLength(row, cols[size_t(varCols[size_t(k)])]);
        r.data = row + nullBytes + fixedSize + off;
        r.length = textLength(row, c);
    } else {
        r.data = row + nullBytes + c.packedOffset;
        r.length = c.packedBytes;
    }
    return r;
}

// Texts are clamped exactly as writeRow clamps them, so the size matches what writeRow writes.
size_t RowLayout::rowSize(const ValueRef *values) const {
    size_t n = nullBytes + fixedSize;
    for (const int i : varCols) {
        const ValueRef &v = values[i];
        if (!v.null)
            n += qMin<size_t>(v.length, cols[size_t(i)].packedBytes == 1 ? 0xff : 0xffff);
    }
    return n;
}

// The bitmap and fixed slots are zeroed first, so a NULL text column keeps length 0 and a fixed
// value shorter than its slot leaves the rest zero.
void RowLayout::writeRow(uint8_t *dst, const ValueRef *values) const {
    memset(dst, 0, nullBytes + fixedSize);
    uint8_t *var = dst + nullBytes + fixedSize;
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnDesc &c = cols[i];
        const ValueRef &v = values[i];
        if (v.null) {
            // Column 10 sets bit 2 of byte 1.
            dst[i >> 3] |= uint8_t(1u << (i & 7));
            continue;
        }
        uint8_t *slot = dst + nullBytes + c.packedOffset;
        if (c.variable) {
            const unsigned len = qMin<unsigned>(v.length, c.packedBytes == 1 ? 0xff : 0xffff);
            slot[0] = uint8_t(len);
            if (c.packedBytes == 2)
                slot[1] = uint8_t(len >> 8);
            if (len)
                memcpy(var, v.data, len);
            var += len;
        } else if (v.length) {
            memcpy(slot, v.data, qMin(c.packedBytes, v.length));
        }
    }
}

namespace {

// A value of a fixed-size type copied with a constant size (no call for the common sizes).
inline void copyFixed(uint8_t *dst, const uint8_t *src, unsigned n) {
    // Constant sizes let the compiler replace the copy with a single load and store.
    switch (n) {
    case 1:
        *dst = *src;
        break;
    case 2:
        memcpy(dst, src, 2);
        break;
    case 4:
        memcpy(dst, src, 4);
        break;
    case 8:
        memcpy(dst, src, 8);
        break;
    default:
        memcpy(dst, src, n);
        break;
    }
}

} // namespace

// Two passes let the arena hand out the exact size in one allocation. Up to 64 text lengths live
// on the stack; more spill into a vector.
const uint8_t *RowLayout::pack(const uint8_t *msg, Arena &arena) const {
    // The lengths of the texts first (CHAR without its trailing blanks), then the row in one pass.
    constexpr size_t kStack = 64;
    unsigned local[kStack];
    std::vector<unsigned> heap;
    unsigned *lens = local;
    if (varCols.size() > kStack) {
        heap.resize(varCols.size());
        lens = heap.data();
    }
    size_t size = nullBytes + fixedSize;
    for (size_t k = 0; k < varCols.size(); ++k) {
        const ColumnDesc &c = cols[size_t(varCols[k])];
        int16_t nul;
        memcpy(&nul, msg + c.msgNullOffset, 2);
        unsigned len = 0;
        if (!nul) {
            const uint8_t *p = msg + c.msgOffset;
            if (c.sqlType == kSqlVarying) {
                uint16_t l;
                memcpy(&l, p, 2);
                len = l;
            } else {
                len = c.length;
                if (!isOctets(c))
                    while (len > 0 && p[len - 1] == ' ')
                        --len;
            }
            // The length is held within what the column's one- or two-byte slot can record.
            len = qMin<unsigned>(len, c.packedBytes == 1 ? 0xff : 0xffff);
        }
        lens[k] = len;
        size += len;
    }
    uint8_t *dst = arena.alloc(size);
    memset(dst, 0, nullBytes + fixedSize);  // NULL values leave zeros behind
    uint8_t *fixed = dst + nullBytes;
    uint8_t *var = fixed + fixedSize;
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnDesc &c = cols[i];
        uint8_t *slot = fixed + c.packedOffset;
        int16_t nul;
        memcpy(&nul, msg + c.msgNullOffset, 2);
        // A NULL text column gets length 0 from the first pass and its null bit below.
        if (c.variable) {
            const unsigned len = lens[c.varIndex];
            slot[0] = uint8_t(len);
            if (c.packedBytes == 2)
                slot[1] = uint8_t(len >> 8);
            if (len) {
                const uint8_t *p = msg + c.msgOffset + (c.sqlType == kSqlVarying ? 2 : 0);
                memcpy(var, p, len);
                var += len;
            }
        } else if (!nul) {
            copyFixed(slot, msg + c.msgOffset, c.packedBytes);
        }
        if (nul)
            dst[i >> 3] |= uint8_t(1u << (i & 7));
    }
    return dst;
}

// Packs values given one per column, nulls included, through rowSize and writeRow.
const uint8_t *RowLayout::pack(const std::vector<ValueRef> &values, Arena &arena) const {
    uint8_t *dst = arena.alloc(rowSize(values.data()));
    writeRow(dst, values.data());
    return dst;
}

// Size of an already packed row, read from its length slots.
size_t RowLayout::packedRowSize(const uint8_t *row) const {
    size_t n = nullBytes + fixedSize;
    for (const int i : varCols)
        n += textLength(row, cols[size_t(i)]);
    return n;
}

// ---- values -----------------------------------------------------------------------------------

namespace {

// Powers 10^0 to 10^18, the largest that fits in qint64; callers refuse more than 18 decimals.
constexpr qint64 kPow10[19] = {1LL,
                               10LL,
                               100LL,
                               1000LL,
                               10000LL,
                               100000LL,
                               1000000LL,
                               10000000LL,
                               100000000LL,
                               1000000000LL,
                               10000000000LL,
                               100000000000LL,
                               1000000000000LL,
                               10000000000000LL,
                               100000000000000LL,
                               1000000000000000LL,
                               10000000000000000LL,
                               100000000000000000LL,
                               1000000000000000000LL};

template <typename T>
T loadAs(const uint8_t *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Gives the text's value times 10^decimals as an exact integer, rounding half up on the first
// dropped digit. It takes one '.' or ',', a leading sign, and spaces, no-break or narrow no-break
// spaces as group separators. "1 234,567" with 2 decimals gives 123457; "-0.125" gives -13, since
// the magnitude is rounded before the sign.
bool parseDecimal(const QString &text, int decimals, qint64 *out) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        neg = s[0] == QLatin1Char('-');
        ++i;
    }
    __int128 v = 0;
    int frac = -1;
    bool digits = false;
    int roundDigit = -1;
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isDigit()) {
            digits = true;
            const int d = ch.digitValue();
            if (frac >= 0) {
                if (frac >= decimals) {
                    if (roundDigit < 0)
                        roundDigit = d;
                    continue;
                }
                ++frac;
            }
            v = v * 10 + d;
            // A 128-bit accumulator capped near 2^100 turns an absurdly long digit string into a
            // failure instead of an overflow; the qint64 range is checked at the end.
            if (v > (__int128(1) << 100))
                return false;
        } else if ((ch == QLatin1Char('.') || ch == QLatin1Char(',')) && frac < 0) {
            frac = 0;
        } else if (ch == QChar(0x00A0) || ch == QLatin1Char(' ') || ch == QChar(0x202F)) {
            continue;  // thousand separators
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    if (frac < 0)
        frac = 0;
    for (; frac < decimals; ++frac)
        v *= 10;
    if (roundDigit >= 5)
        v += 1;
    if (neg)
        v = -v;
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        return false;
    *out = qint64(v);
    return true;
}

// Byte arrays read as Latin-1, dates in ISO form, timestamps to the millisecond, and floating
// values in the shortest form that reads back exactly.
QString textOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

[[noreturn]] void conversionError(const QVariant &value, const QString &what, const char *type) {
    throw EDatabaseError(QStringLiteral("Значение \"%1\" нельзя преобразовать в %2 (%3)")
                             .arg(value.toString(), QString::fromLatin1(type), what));
}

} // namespace

// Gives value times 10^-scale as an integer; a positive scale or more than 18 decimals fails.
// Integers are checked for multiplication overflow; floating values are rounded half away from
// zero, so 1.25 at scale -1 gives 13. Text goes through parseDecimal, exact with no binary
// rounding.
bool toScaledInt64(const QVariant &value, int scale, qint64 *out) {
    const int decimals = -scale;
    if (decimals < 0 || decimals > 18)
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        *out = (value.toBool() ? 1 : 0) * kPow10[decimals];
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const qint64 v = value.toLongLong();
        if (__builtin_mul_overflow(v, kPow10[decimals], out))
            return false;
        return true;
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return false;
        if (__builtin_mul_overflow(qint64(u), kPow10[decimals], out))
            return false;
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble() * double(kPow10[decimals]);
        // 9.2e18 lies just below qint64's maximum, so llround cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return false;
        *out = std::llround(d);
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return parseDecimal(value.toString(), decimals, out);
    default:
        if (value.canConvert<double>()) {
            bool ok = false;
            const double d = value.toDouble(&ok) * double(kPow10[decimals]);
            if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return false;
            *out = std::llround(d);
            return true;
        }
        return false;
    }
}

// -12345 at scale -3 gives "-12.345", and 1200 at scale -2 gives "12": trailing zeros go, and the
// separator with them. The magnitude is taken as unsigned, so the qint64 minimum negates without
// overflow.
QString scaledToString(qint64 v, int scale, QChar decimalSeparator) {
    const int decimals = -scale;
    if (decimals <= 0)
        return QString::number(v);
    const bool neg = v < 0;
    const quint64 a = neg ? quint64(0) - quint64(v) : quint64(v);
    const quint64 p = quint64(kPow10[decimals]);
    QString intPart = QString::number(a / p);
    QString frac = QString::number(a % p).rightJustified(decimals, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString s = neg ? QStringLiteral("-") + intPart : intPart;
    if (!frac.isEmpty())
        s += decimalSeparator + frac;
    return s;
}

// Scaled integers become doubles, so NUMERIC values lose exactness beyond double precision.
double scaledToDouble(qint64 v, int scale) {
    if (scale >= 0)
        return double(v);
    return double(v) / double(kPow10[qMin(-scale, 18)]);
}

// Scaled integers come back as double, OCTETS text as bytes, and blobs and arrays as their 8-byte
// id; a blob's contents are read separately.
QVariant decodeValue(const ColumnDesc &c, const ValueRef &v, TCharset cs) {
    if (v.null)
        return QVariant();
    const uint8_t *p = v.data;
    switch (c.sqlType) {
    case kSqlVarying:
    case kSqlText:
        if (isOctets(c))
            return QByteArray(reinterpret_cast<const char *>(p), qsizetype(v.length));
        return decodeText(cs, reinterpret_cast<const char *>(p), qsizetype(v.length));
    case kSqlShort: {
        const int16_t x = loadAs<int16_t>(p);
        return c.scale ? QVariant(scaledToDouble(x, c.scale)) : QVariant(int(x));
    }
    case kSqlLong: {
        const int32_t x = loadAs<int32_t>(p);
        return c.scale ? QVariant(scaledToDouble(x, c.scale)) : QVariant(int(x));
    }
    case kSqlInt64: {
        const int64_t x = loadAs<int64_t>(p);
        return c.scale ? QVariant(scaledToDouble(x, c.scale)) : QVariant(qlonglong(x));
    }
    case kSqlFloat:
        return QVariant(double(loadAs<float>(p)));
    case kSqlDouble:
    case kSqlDFloat:
        return QVariant(loadAs<double>(p));
    case kSqlDate:
        return QVariant(iscDateToQDate(loadAs<ISC_DATE>(p)));
    case kSqlTime:
        return QVariant(iscTimeToQTime(loadAs<ISC_TIME>(p)));
    case kSqlTimestamp: {
        const ISC_TIMESTAMP ts = loadAs<ISC_TIMESTAMP>(p);
        return QVariant(QDateTime(iscDateToQDate(ts.timestamp_date), iscTimeToQTime(ts.timestamp_time)));
    }
    case kSqlBoolean:
        return QVariant(*p != 0);
    case kSqlBlob:
    case kSqlArray:
        return QByteArray(reinterpret_cast<const char *>(p), 8);
    default:
        return QByteArray(reinterpret_cast<const char *>(p), qsizetype(v.length));
    }
}

// A null or empty value gives the all-zero id.
ISC_QUAD blobIdOf(const ValueRef &v) {
    ISC_QUAD q{};
    if (!v.null && v.data)
        memcpy(&q, v.data, sizeof q);
    return q;
}

// Produces the bytes of value in the native layout of type t, or throws EDatabaseError naming what
// and the target type. Integers are range-checked against the target's width after scaling, so
// 40000 into a SMALLINT fails.
QByteArray encodeNative(unsigned t, int scale, const QVariant &value, TCharset cs, const QString &what) {
    switch (t) {
    case kSqlText:
    case kSqlVarying:
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        if (value.typeId() == QMetaType::QString)
            return encodeText(cs, value.toString());
        return encodeText(cs, textOf(value));
    case kSqlShort:
    case kSqlLong:
    case kSqlInt64: {
        qint64 x = 0;
        if (!toScaledInt64(value, scale, &x))
            conversionError(value, what, "число");
        // The width check follows scaling: 327.68 into a SMALLINT of scale -2 scales to 32768 and
        // fails.
        if (t == kSqlShort) {
            if (x < std::numeric_limits<int16_t>::min() || x > std::numeric_limits<int16_t>::max())
                conversionError(value, what, "SMALLINT");
            const int16_t y = int16_t(x);
            return QByteArray(reinterpret_cast<const char *>(&y), 2);
        }
        if (t == kSqlLong) {
            if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
                conversionError(value, what, "INTEGER");
            const int32_t y = int32_t(x);
            return QByteArray(reinterpret_cast<const char *>(&y), 4);
        }
        return QByteArray(reinterpret_cast<const char *>(&x), 8);
    }
    case kSqlFloat:
    case kSqlDouble:
    case kSqlDFloat: {
        double d;
        bool ok = true;
        if (value.typeId() == QMetaType::QString)
            d = strToFloat(value.toString(), &ok);
        else
            d = value.toDouble(&ok);
        if (!ok)
            conversionError(value, what, "число");
        if (t == kSqlFloat) {
            const float f = float(d);
            return QByteArray(reinterpret_cast<const char *>(&f), 4);
        }
        return QByteArray(reinterpret_cast<const char *>(&d), 8);
    }
    case kSqlDate: {
        QDate dt;
        bool ok = true;
        if (value.typeId() == QMetaType::QDate)
            dt = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime().date();
        else
            dt = strToDate(value.toString(), &ok);
        if (!ok || !dt.isValid())
            conversionError(value, what, "дату");
        const ISC_DATE x = qdateToIsc(dt);
        return QByteArray(reinterpret_cast<const char *>(&x), 4);
    }
    case kSqlTime: {
        QTime tm;
        bool ok = true;
        if (value.typeId() == QMetaType::QTime)
            tm = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            tm = value.toDateTime().time();
        else
            tm = strToTime(value.toString(), &ok);
        if (!ok || !tm.isValid())
            conversionError(value, what, "время");
        const ISC_TIME x = qtimeToIsc(tm);
        return QByteArray(reinterpret_cast<const char *>(&x), 4);
    }
    case kSqlTimestamp: {
        QDateTime dt;
        bool ok = true;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else
            dt = strToDateTime(value.toString(), &ok);
        if (!ok || !dt.isValid())
            conversionError(value, what, "дату и время");
        ISC_TIMESTAMP x;
        x.timestamp_date = qdateToIsc(dt.date());
        x.timestamp_time = qtimeToIsc(dt.time());
        return QByteArray(reinterpret_cast<const char *>(&x), 8);
    }
    case kSqlBoolean: {
        bool b;
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            b = strToBool(value.toString(), &ok);
            if (!ok)
                conversionError(value, what, "логическое значение");
        } else {
            b = value.toBool();
        }
        const char c = b ? 1 : 0;
        return QByteArray(&c, 1);
    }
    // Only an existing 8-byte id is accepted here; bind writes new blob contents itself.
    case kSqlBlob:
    case kSqlArray:
        if (value.typeId() == QMetaType::QByteArray && value.toByteArray().size() == 8)
            return value.toByteArray();
        conversionError(value, what, "BLOB");
    default:
        conversionError(value, what, "неизвестный тип");
    }
}

// ---- arena ------------------------------------------------------------------------------------

void Arena::grow(size_t n) {
    // Chunks double from 4 KiB up to 1 MiB, reached on the ninth; a request larger than that gets
    // a chunk of its own size. The unused tail of the previous chunk is abandoned, since m_used
    // restarts.
    constexpr size_t kFirst = 4096, kLargest = 1 << 20;
    const size_t next = m_cap ? qMin(m_cap * 2, kLargest) : kFirst;
    const size_t cap = qMax(next, n);
    m_chunks.emplace_back(new uint8_t[cap]);
    m_used = 0;
    m_cap = cap;
    m_total += cap;
}

// Every row pointer handed out by the arena is invalid after this.
void Arena::clear() {
    m_chunks.clear();
    m_used = m_cap = m_total = 0;
}

// ---- secrets in traced texts ------------------------------------------------------------------

bool isSecretName(const QString &name) {
    // Matches substrings of the upper-cased name, so USER_PASSWORD and PWD_HASH count as secret.
    const QString u = name.toUpper();
    return u.contains(QLatin1String("PASS")) || u.contains(QLatin1String("PWD")) ||
           u.contains(QLatin1String("PAROL")) || u.contains(QStringLiteral("ПАРОЛ"));
}

namespace {

// Walks a statement text token by token and reports the literals and parameters that come right
// after a secret name (an "=" or ":=" may stand between them).
struct SecretScanner {
    // Holds a reference: the text must outlive the scanner.
    const QString &s;
    qsizetype i = 0;
    explicit SecretScanner(const QString &text) : s(text) {}

    static bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

    // Skips blanks and comments.
    void skipSpace() {
        // A line comment ends at its newline; an unterminated block comment runs to the end of the
        // text.
        while (i < s.size()) {
            if (s[i].isSpace()) {
                ++i;
            } else if (s.mid(i, 2) == QLatin1String("--")) {
                while (i < s.size() && s[i] != QLatin1Char('\n'))
                    ++i;
            } else if (s.mid(i, 2) == QLatin1String("/*")) {
                const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? s.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // The end of the string literal that starts at `at` ('...' with '' inside, or q'x...x').
    qsizetype literalEnd(qsizetype at) const {
        // In q'...' quoting a bracket opener closes with its partner and any other character with
        // itself: q'{it's}' ends after "}'". An unterminated literal runs to the end of the text.
        if ((s[at] == QLatin1Char('q') || s[at] == QLatin1Char('Q')) && at + 2 < s.size() && s[at + 1] == QLatin1Char('\'')) {
            QChar open = s[at + 2], close = open;
            if (open == QLatin1Char('(')) close = QLatin1Char(')');
            else if (open == QLatin1Char('[')) close = QLatin1Char(']');
            else if (open == QLatin1Char('{')) close = QLatin1Char('}');
            else if (open == QLatin1Char('<')) close = QLatin1Char('>');
            for (qsizetype k = at + 3; k + 1 < s.size(); ++k)
                if (s[k] == close && s[k + 1] == QLatin1Char('\''))
                    return k + 2;
            return s.size();
        }
        // A doubled quote stays inside the literal: 'it''s' is one literal.
        for (qsizetype k = at + 1; k < s.size(); ++k) {
            if (s[k] == QLatin1Char('\'')) {
                if (k + 1 < s.size() && s[k + 1] == QLatin1Char('\'')) {
                    ++k;
                    continue;
                }
                return k + 1;
            }
        }
        return s.size();
    }

    bool literalAt(qsizetype at) const {
        if (at >= s.size())
            return false;
        if (s[at] == QLatin1Char('\''))
            return true;
        return (s[at] == QLatin1Char('q') || s[at] == QLatin1Char('Q')) && at + 2 < s.size() &&
               s[at + 1] == QLatin1Char('\'');
    }

    // Calls onLiteral(begin, end) and onParam(name) for what follows a secret name.
    template <typename L, typename P>
    void run(L onLiteral, P onParam) {
        // A secret word or quoted identifier arms afterSecret. Blanks, comments and one "=" or
        // ":=" keep it; any other token clears it after being reported. "PASSWORD = 'x'" reports
        // the literal and "set PWD = :NEW_PWD" the parameter NEW_PWD, but "PASSWORD(:P)" reports
        // nothing, since "(" clears the state.
        bool afterSecret = false;
        while (true) {
            skipSpace();
            if (i >= s.size())
                return;
            const QChar c = s[i];
            if (literalAt(i)) {
                const qsizetype end = literalEnd(i);
                if (afterSecret)
                    onLiteral(i, end);
                i = end;
                afterSecret = false;
            } else if (c == QLatin1Char('"')) {
                qsizetype k = i + 1;
                QString name;
                while (k < s.size()) {
                    if (s[k] == QLatin1Char('"')) {
                        if (k + 1 < s.size() && s[k + 1] == QLatin1Char('"')) {
                            name += QLatin1Char('"');
                            k += 2;
                            continue;
                        }
                        break;
                    }
                    name += s[k++];
                }
                i = qMin(k + 1, s.size());
                // A quoted identifier counts as secret by the same name test as a bare word.
                afterSecret = isSecretName(name);
            } else if (c == QLatin1Char(':') && i + 1 < s.size() && (wordChar(s[i + 1]) || s[i + 1] == QLatin1Char('"'))) {
                qsizetype k = i + 1;
                QString name;
                if (s[k] == QLatin1Char('"')) {
                    const qsizetype end = s.indexOf(QLatin1Char('"'), k + 1);
                    name = s.mid(k + 1, (end < 0 ? s.size() : end) - k - 1);
                    k = end < 0 ? s.size() : end + 1;
                } else {
                    while (k < s.size() && wordChar(s[k]))
                        ++k;
                    // Unquoted parameter names are upper-cased, as the server folds them; a quoted
                    // name keeps its case.
                    name = s.mid(i + 1, k - i - 1).toUpper();
                }
                if (afterSecret)
                    onParam(name);
                i = k;
                afterSecret = false;
            } else if (wordChar(c)) {
                qsizetype k = i;
                while (k < s.size() && wordChar(s[k]))
                    ++k;
                afterSecret = isSecretName(s.mid(i, k - i));
                i = k;
            } else if (afterSecret && (c == QLatin1Char('=') || s.mid(i, 2) == QLatin1String(":="))) {
                i += c == QLatin1Char('=') ? 1 : 2;  // "PWD = 'x'" and "PWD := 'x'" keep the secret in view
            } else {
                ++i;
                afterSecret = false;
            }
        }
    }
};

} // namespace

// Spans are replaced from the last to the first, so earlier offsets stay valid: "PASSWORD = 'abc'"
// becomes "PASSWORD = '***'".
QString maskSecretLiterals(const QString &sql) {
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    SecretScanner(sql).run([&](qsizetype b, qsizetype e) { spans.emplace_back(b, e); }, [](const QString &) {});
    if (spans.empty())
        return sql;
    QString out = sql;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        out.replace(it->first, it->second - it->first, QStringLiteral("'***'"));
    return out;
}

// Names of parameters that follow a secret name, which tracedText masks along with names that are
// secret themselves.
QStringList secretParams(const QString &sql) {
    QStringList out;
    SecretScanner(sql).run([](qsizetype, qsizetype) {}, [&](const QString &name) { out << name; });
    return out;
}

// ---- trace ------------------------------------------------------------------------------------

void trace(TFIBTraceFlag flag, const std::function<QString()> &text) {
    // The text is built only while some monitor listens, so masking and formatting cost nothing
    // otherwise.
    if (TFIBSQLMonitor::anyActive())
        TFIBSQLMonitor::trace(flag, text());
}

// ---- statements -------------------------------------------------------------------------------

Statement::Statement(Connection *conn) : m_conn(conn) {}

Statement::~Statement() {
    free();
}

// Leaves the object ready for a new prepare; the output layout is reset to an empty one.
void Statement::free() {
    m_stmt.reset();
    m_inMeta.reset();
    m_outMeta.reset();
    m_in.clear();
    m_inSignature.clear();
    m_out = RowLayout();
}

bool Statement::isSelect() const {
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

// parseParams turns the named parameters into positional markers, and that text goes to the server
// in the connection's character set, dialect 3. The server's marker count must equal the parsed
// names, otherwise the statement is freed and an error thrown. The trace masks secret literals.
void Statement::prepare(ITransaction *tr, const QString &sql) {
    free();
    m_sql = sql;
    m_parsed = parseParams(sql);
    const QByteArray text = encodeText(m_conn->charset(), m_parsed.text);
    trace(TFIBTraceFlag::tfQPrepare, [&] { return QStringLiteral("[Prepare] ") + maskSecretLiterals(sql); });
    Status st;
    IStatement *stmt = m_conn->attachment()->prepare(&st, tr, unsigned(text.size()), text.constData(), 3,
                                                     IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed())
        throwStatus(st.get(), m_conn, sql);
    m_stmt.reset(stmt, m_conn);
    m_type = m_stmt->getType(&st);
    MetadataRef in(m_stmt->getInputMetadata(&st));
    check(st, m_conn, sql);
    const unsigned nIn = in->getCount(&st);
    if (nIn != unsigned(m_parsed.params.size())) {
        in.reset();
        free();
        throwError(QStringLiteral("Число параметров запроса (%1) не совпадает с числом, известным серверу (%2)")
                       .arg(m_parsed.params.size())
                       .arg(nIn));
    }
    m_in.resize(nIn);
    for (unsigned i = 0; i < nIn; ++i) {
        InParam &p = m_in[i];
        p.name = m_parsed.params[int(i)];
        // The nullable bit is cleared; bind sets it again for every parameter.
        p.sqlType = in->getType(&st, i) & ~1u;
        p.subType = in->getSubType(&st, i);
        p.scale = in->getScale(&st, i);
        p.length = in->getLength(&st, i);
        p.charSet = in->getCharSet(&st, i);
    }
    in.reset();
    m_outMeta.reset(m_stmt->getOutputMetadata(&st), m_conn);
    check(st, m_conn, sql);
    m_out = RowLayout(m_outMeta.get(), m_conn->charset());
    // At least one byte, so the buffer has storage even for a statement with no output.
    m_outBuf.assign(m_out.messageLength() ? m_out.messageLength() : 1, 0);
}

// Resolves each marker by its name, again for a name that repeats. Types are widened so the server
// converts them: text to VARCHAR at least as long as the value's bytes, integers to INT64 with the
// marker's scale, floats to DOUBLE. New blob contents are written into tr first. The input
// metadata is rebuilt only when the sequence of types and lengths changes.
void Statement::bind(ITransaction *tr, const ParamResolver &resolve) {
    const size_t n = m_in.size();
    m_inValues.assign(n, QVariant());
    if (!n)
        return;
    std::vector<QByteArray> bytes(n);
    std::vector<unsigned> sig;
    sig.reserve(n * 2);
    std::vector<unsigned> types(n), lengths(n);
    const TCharset cs = m_conn->charset();
    for (size_t i = 0; i < n; ++i) {
        const InParam &p = m_in[i];
        bool found = false;
        QVariant v = resolve(p.name, found);
        m_inValues[i] = v;
        unsigned t = p.sqlType;
        unsigned len = p.length;
        const QString what = QStringLiteral("параметр ") + p.name;
        if (!v.isNull() && v.isValid()) {
            switch (p.sqlType) {
            case kSqlText:
            case kSqlVarying:
                bytes[i] = encodeNative(kSqlVarying, 0, v, cs, what);
                t = kSqlVarying;
                // A value longer than the marker still binds: 12 bytes for a CHAR(10) marker gives
                // a VARCHAR of 12, and the server's truncation error lets fail() name the column.
                len = qMax<unsigned>(p.length, unsigned(bytes[i].size()));
                // 32765 bytes is the most a VARCHAR in a message can carry.
                if (len > 32765)
                    throwError(QStringLiteral("Слишком длинное значение параметра %1").arg(p.name));
                break;
            case kSqlShort:
            case kSqlLong:
            case kSqlInt64:
                t = kSqlInt64;
                len = 8;
                bytes[i] = encodeNative(kSqlInt64, p.scale, v, cs, what);
                break;
            case kSqlFloat:
            case kSqlDouble:
            case kSqlDFloat:
                t = kSqlDouble;
                len = 8;
                bytes[i] = encodeNative(kSqlDouble, 0, v, cs, what);
                break;
            case kSqlBlob: {
                // A BlobRef passes an unchanged blob's id through without writing its contents
                // again.
                if (v.metaType() == QMetaType::fromType<BlobRef>()) {
                    const ISC_QUAD id = v.value<BlobRef>().id;
                    bytes[i] = QByteArray(reinterpret_cast<const char *>(&id), 8);
                    break;
                }
                QByteArray data;
                if (v.typeId() == QMetaType::QString)
                    data = encodeText(cs, v.toString());
                else if (v.typeId() == QMetaType::QByteArray)
                    data = v.toByteArray();
                else
                    data = encodeText(cs, v.toString());
                // The blob is created in tr, which must be the transaction the statement then runs
                // in.
                const ISC_QUAD id = m_conn->createBlob(tr, data);
                bytes[i] = QByteArray(reinterpret_cast<const char *>(&id), 8);
                break;
            }
            case kSqlNull:
                break;
            default:
                bytes[i] = encodeNative(p.sqlType, p.scale, v, cs, what);
                break;
            }
        } else {
            // A NULL gets the same widened type as a value, so switching a parameter between NULL
            // and a value mostly keeps the signature, and the metadata is not rebuilt.
            if (t == kSqlText)
                t = kSqlVarying;
            else if (t == kSqlShort || t == kSqlLong)
                t = kSqlInt64, len = 8;
            else if (t == kSqlFloat || t == kSqlDFloat)
                t = kSqlDouble, len = 8;
        }
        types[i] = t;
        lengths[i] = len;
        sig.push_back(t);
        sig.push_back(len);
    }
    Status st;
    if (sig != m_inSignature || !m_inMeta) {
        m_inMeta.reset();
        IMetadataBuilder *b = master()->getMetadataBuilder(&st, unsigned(n));
        check(st, m_conn);
        for (size_t i = 0; i < n; ++i) {
            const InParam &p = m_in[i];
            // Every parameter is declared nullable, so any can be sent as NULL.
            b->setType(&st, unsigned(i), types[i] | 1);
            if (types[i] == kSqlVarying || types[i] == kSqlText) {
                b->setLength(&st, unsigned(i), lengths[i]);
                b->setCharSet(&st, unsigned(i), p.charSet);
            } else if (types[i] == kSqlBlob) {
                b->setSubType(&st, unsigned(i), p.subType);
                b->setCharSet(&st, unsigned(i), p.charSet);
                b->setLength(&st, unsigned(i), 8);
            } else if (types[i] == kSqlNull) {
                b->setLength(&st, unsigned(i), 0);
            } else {
                b->setLength(&st, unsigned(i), lengths[i]);
            }
            if (types[i] == kSqlInt64)
                b->setScale(&st, unsigned(i), p.scale);
        }
        m_inMeta.reset(b->getMetadata(&st), m_conn);
        b->release();
        check(st, m_conn);
        m_inSignature = sig;
        // The buffer is zeroed only on a rebuild; later binds overwrite each slot, and a VARCHAR's
        // length prefix bounds what the server reads.
        m_inBuf.assign(m_inMeta->getMessageLength(&st), 0);
    }
    for (size_t i = 0; i < n; ++i) {
        const unsigned off = m_inMeta->getOffset(&st, unsigned(i));
        const unsigned nullOff = m_inMeta->getNullOffset(&st, unsigned(i));
        const bool isNull = m_inValues[i].isNull() || !m_inValues[i].isValid();
        // The null indicator is -1 for NULL and 0 for a value.
        const int16_t nul = isNull ? -1 : 0;
        memcpy(m_inBuf.data() + nullOff, &nul, 2);
        if (isNull || types[i] == kSqlNull)
            continue;
        uint8_t *p = m_inBuf.data() + off;
        if (types[i] == kSqlVarying) {
            const uint16_t len = uint16_t(bytes[i].size());
            memcpy(p, &len, 2);
            memcpy(p + 2, bytes[i].constData(), size_t(bytes[i].size()));
        } else {
            memcpy(p, bytes[i].constData(), size_t(bytes[i].size()));
        }
    }
}

// Lists each distinct parameter once, with its first occurrence's value. Secret names and
// parameters following a secret name show "***", and blobs show only their size.
QString Statement::tracedText() const {
    QString s = maskSecretLiterals(m_sql);
    if (m_in.empty())
        return s;
    const QStringList secret = secretParams(m_sql);
    QStringList seen;
    for (size_t i = 0; i < m_in.size(); ++i) {
        const QString &name = m_in[i].name;
        if (seen.contains(name))
            continue;
        seen << name;
        QString val;
        const QVariant &v = i < m_inValues.size() ? m_inValues[i] : QVariant();
        if (isSecretName(name) || secret.contains(name))
            val = QStringLiteral("***");
        else if (v.isNull() || !v.isValid())
            val = QStringLiteral("<NULL>");
        else if (m_in[i].sqlType == kSqlBlob)
            val = QStringLiteral("<BLOB %1 bytes>")
                      .arg(v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : v.toString().size());
        else
            val = textOf(v);
        s += QStringLiteral("\n  %1 = %2").arg(name, val);
    }
    return s;
}

// Traced before it runs; a failure goes through fail(), so it is described and raised. The caller
// owns the result set.
IResultSet *Statement::openCursor(ITransaction *tr) {
    trace(TFIBTraceFlag::tfQExecute, [&] { return QStringLiteral("[Execute] ") + tracedText(); });
    Status st;
    IResultSet *rs = m_stmt->openCursor(&st, tr, m_inMeta.get(), m_inBuf.empty() ? nullptr : m_inBuf.data(),
                                        m_outMeta.get(), 0);
    if (st.failed())
        fail(st);
    return rs;
}

// Output columns, as from a procedure or a RETURNING clause, land in m_outBuf. Every statement
// that is not a select marks its transaction as holding uncommitted work, even when it changed no
// row.
bool Statement::execute(ITransaction *tr) {
    trace(TFIBTraceFlag::tfQExecute, [&] { return QStringLiteral("[Execute] ") + tracedText(); });
    Status st;
    const bool out = m_out.count() > 0;
    m_stmt->execute(&st, tr, m_inMeta.get(), m_inBuf.empty() ? nullptr : m_inBuf.data(), out ? m_outMeta.get() : nullptr,
                    out ? m_outBuf.data() : nullptr);
    if (st.failed())
        fail(st);
    if (!isSelect())
        noteWrite(m_conn, tr);
    return out;
}

// Finds the first parameter whose value exceeds its marker. Texts are counted in characters (bytes
// for QByteArray) against length / bytesPerChar, so a UTF8 VARCHAR(10) of 40 bytes allows 10.
// Small integers are scaled and allowed half a unit of rounding: 327.68 for a SMALLINT of scale -2
// is 32768, above 32767.5.
int Statement::overflowingParam(int *limit) const {
    *limit = 0;
    for (size_t i = 0; i < m_in.size() && i < m_inValues.size(); ++i) {
        const InParam &p = m_in[i];
        const QVariant &v = m_inValues[i];
        if (v.isNull() || !v.isValid())
            continue;
        switch (p.sqlType) {
        case kSqlText:
        case kSqlVarying: {
            const unsigned perChar = qMax(1u, bytesPerChar(p.charSet));
            const qsizetype chars = v.typeId() == QMetaType::QByteArray ? v.toByteArray().size()
                                                                        : qsizetype(textOf(v).toUcs4().size());
            if (chars > qsizetype(p.length / perChar)) {
                *limit = int(p.length / perChar);
                return int(i);
            }
            break;
        }
        case kSqlShort:
        case kSqlLong: {
            bool ok = false;
            const double value = v.toDouble(&ok) * std::pow(10.0, -p.scale);
            const double max = p.sqlType == kSqlShort ? 32767.0 : 2147483647.0;
            if (ok && (value > max + 0.5 || value < -max - 1.5))
                return int(i);
            break;
        }
        default:
            break;
        }
    }
    return -1;
}

// For truncation or numeric overflow the column is inferred from the first overflowing parameter.
// paramColumn maps it to the column the statement assigns; otherwise, when the labeler knows the
// parameter, its name stands in as the column.
void Statement::fail(Status &st) {
    EFIBError e = makeError(st.get(), m_conn->charset(), m_sql);
    QString param;
    if (e.hasCode(isc_string_truncation) || e.hasCode(isc_numeric_out_of_range)) {
        // The server names no column here: it is the one whose parameter does not fit its type.
        int limit = 0;
        const int i = overflowingParam(&limit);
        if (i >= 0) {
            param = m_in[size_t(i)].name;
            QString table;
            const QString column = paramColumn(m_sql, param, &table);
            if (!column.isEmpty())
                e.setColumns(table, {column});
            else if (m_labeler && !m_labeler(QString(), QString(), param).isEmpty())
                e.setColumns(QString(), {param});
            if (e.hasCode(isc_string_truncation))
                e.setColumnLimit(limit);
        }
    }
    describeRefusedColumns(e, m_conn, m_labeler, param);
    describeBusyRecord(e, m_conn);
    raiseError(std::move(e), m_conn);
}

// 0 when nothing is prepared or the count cannot be read.
quint64 Statement::affectedRecords() {
    if (!m_stmt)
        return 0;
    Status st;
    const quint64 n = m_stmt->getAffectedRecords(&st);
    return st.failed() ? 0 : n;
}

QString Statement::plan() {
    if (!m_stmt)
        return {};
    Status st;
    const char *p = m_stmt->getPlan(&st, false);
    check(st, m_conn, m_sql);
    return p ? decodeText(m_conn->charset(), p, qsizetype(strlen(p))).trimmed() : QString();
}

// ---- connection -------------------------------------------------------------------------------

Connection::Connection(TpFIBDatabase *db, IAttachment *att, TCharset cs) : m_db(db), m_att(att, this), m_cs(cs) {}

Connection::~Connection() {
    // Detached here, while lost() can still be asked.
    m_att.reset();
}

// The total length, when the server gives it and it is positive and below 2^31, only reserves
// memory; a failed info call is cleared and ignored. Segments of up to 65535 bytes are appended
// until no data remain, partial segments included.
QByteArray Connection::readBlob(ITransaction *tr, ISC_QUAD id) {
    Status st;
    BlobHandle blob(m_att->openBlob(&st, tr, &id, 0, nullptr), this);
    if (st.failed())
        throwStatus(st.get(), this);
    QByteArray out;
    {
        const unsigned char items[] = {isc_info_blob_total_length};
        unsigned char buf[32];
        blob->getInfo(&st, sizeof items, items, sizeof buf, buf);
        if (!st.failed() && buf[0] == isc_info_blob_total_length) {
            // The info reply is the item byte, a 2-byte little-endian length, then the value.
            const int len = int(isc_vax_integer(reinterpret_cast<const char *>(buf + 1), 2));
            const qint64 total = isc_vax_integer(reinterpret_cast<const char *>(buf + 3), short(len));
            if (total > 0 && total < (qint64(1) << 31))
                out.reserve(qsizetype(total));
        }
        st.clear();
    }
    char chunk[65535];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (st.failed())
            throwStatus(st.get(), this);
        if (rc == IStatus::RESULT_NO_DATA)
            break;
        out.append(chunk, qsizetype(got));
    }
    blob->close(&st);
    if (st.failed())
        throwStatus(st.get(), this);
    // close already released the blob, so the handle must not release it again.
    blob.disown();  // closed and released
    return out;
}

// Writes data in 32 KiB segments; empty data gives an empty blob. The server fills id when the
// blob is created, and the id is returned after close.
ISC_QUAD Connection::createBlob(ITransaction *tr, const QByteArray &data) {
    Status st;
    ISC_QUAD id{};
    BlobHandle blob(m_att->createBlob(&st, tr, &id, 0, nullptr), this);
    if (st.failed())
        throwStatus(st.get(), this);
    constexpr qsizetype kSeg = 32768;
    for (qsizetype pos = 0; pos < data.size(); pos += kSeg) {
        const unsigned n = unsigned(qMin(kSeg, data.size() - pos));
        blob->putSegment(&st, n, data.constData() + pos);
        if (st.failed())
            throwStatus(st.get(), this);  // the blob is cancelled as it goes
    }
    blob->close(&st);
    if (st.failed())
        throwStatus(st.get(), this);
    blob.disown();
    return id;
}

} // namespace fib::detail
