/*
 * Holds the database error types and their routing. EFIBError sorts its server status codes into a
 * kind; raise() traces the error, lets the registered handlers see it, then throws it. Handlers
 * and SQL monitors add themselves to process-wide lists on construction and leave them on
 * destruction. Dispatch walks a copy of a list and skips any object that is gone meanwhile. Small
 * helpers split field lists, check plain identifiers and name SQL types.
 */
#include "FIBErrors.h"

#include "TFIBSQLMonitor.h"
#include "TpFibErrorHandler.h"
#include "internal/fbcore.h"

#include <ibase.h>
#include <iberror.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

EDatabaseError::EDatabaseError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString()), m_message(message) {}

// classify reads m_codes, since gdsCodes has already been moved from; this needs m_codes declared
// before m_kind.
EFIBError::EFIBError(const QString &message, QList<qint64> gdsCodes, int sqlCode)
    : EDatabaseError(message), m_codes(std::move(gdsCodes)), m_sqlCode(sqlCode), m_kind(classify(m_codes)) {}

bool EFIBError::isLostConnectCode(qint64 code) {
    switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_att_shutdown:
    case isc_shutdown:
        return true;
    default:
        return false;
    }
}

// A lost-connection code anywhere in the list wins; otherwise the first code, in list order, that
// has a kind decides. For example, {isc_foreign_key, isc_net_read_err} gives keLostConnect and
// {isc_foreign_key, isc_no_dup} gives keForeignKey. An empty list, or one with no known code,
// gives keOther.
TKindIBError EFIBError::classify(const QList<qint64> &codes) {
    if (codes.isEmpty())
        return TKindIBError::keOther;
    for (qint64 c : codes)
        if (isLostConnectCode(c))
            return TKindIBError::keLostConnect;
    for (qint64 c : codes) {
        switch (c) {
        case isc_not_valid:
        case isc_not_valid_for_var:
            return TKindIBError::keValidation;
        case isc_foreign_key:
            return TKindIBError::keForeignKey;
        case isc_unique_key_violation:
        case isc_no_dup:
            return TKindIBError::keUniqueViolation;
        case isc_check_constraint:
            return TKindIBError::keCheck;
        case isc_lock_conflict:
        case isc_deadlock:
        case isc_update_conflict:
        case isc_lock_timeout:
            return TKindIBError::keLockConflict;
        case isc_except:
        case isc_except2:
            return TKindIBError::keUserException;
        case isc_login:
        case isc_no_priv:
            return TKindIBError::keSecurity;
        default:
            break;
        }
    }
    return TKindIBError::keOther;
}

// ---- error handlers ---------------------------------------------------------------------------

namespace {

std::vector<TpFibErrorHandler *> &handlers() {
    static std::vector<TpFibErrorHandler *> h;
    return h;
}

std::vector<TFIBSQLMonitor *> &monitors() {
    static std::vector<TFIBSQLMonitor *> m;
    return m;
}

// Counts live monitors apart from the list, so trace can return before touching anything when
// there are none.
std::atomic<int> g_activeMonitors{0};

} // namespace

TpFibErrorHandler::TpFibErrorHandler(QObject *parent) : QObject(parent) {
    // A new handler hears every kind; narrowing m_options selects fewer.
    m_options = {TKindIBError::keValidation,  TKindIBError::keForeignKey,   TKindIBError::keUniqueViolation,
                 TKindIBError::keCheck,       TKindIBError::keLostConnect,  TKindIBError::keLockConflict,
                 TKindIBError::keUserException, TKindIBError::keSecurity,   TKindIBError::keOther};
    handlers().push_back(this);
}

TpFibErrorHandler::~TpFibErrorHandler() {
    auto &h = handlers();
    h.erase(std::remove(h.begin(), h.end(), this), h.end());
}

// Each handler whose options include the kind emits errorRaised, then runs its callback. A
// callback that clears doRaise stops the walk at once, and EFIBAbort is thrown in place of the
// error, so older handlers never see it.
void TpFibErrorHandler::handle(EFIBError &error) {
    // Newest first; a copy, since a handler may create or destroy handlers.
    std::vector<TpFibErrorHandler *> list = handlers();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TpFibErrorHandler *h = *it;
        if (std::find(handlers().begin(), handlers().end(), h) == handlers().end())
            continue;
        if (!h->m_options.contains(error.kind()))
            continue;
        emit h->errorRaised(error.message(), error.kind());
        if (!h->OnFIBErrorEvent)
            continue;
        bool doRaise = true;
        h->OnFIBErrorEvent(*h, error, error.kind(), doRaise);
        if (!doRaise)
            throw EFIBAbort();
    }
}

namespace fib {

namespace {
ErrorReporter &errorReporter() {
    static ErrorReporter r;
    return r;
}
} // namespace

void setErrorReporter(ErrorReporter reporter) { errorReporter() = std::move(reporter); }

void reportError(const std::exception &error) {
    // EFIBAbort means a handler already dealt with the error, so nothing is shown.
    if (dynamic_cast<const EFIBAbort *>(&error))
        return;
    if (const ErrorReporter &r = errorReporter())
        r(error);
    else
        qWarning("%s", error.what());
}

// Handlers get the error by reference and may change it before it is thrown; the trace shows the
// message as it was on entry.
void raise(EFIBError error) {
    TFIBSQLMonitor::trace(TFIBTraceFlag::tfMisc, QStringLiteral("[Error] ") + error.message());
    TpFibErrorHandler::handle(error);
    throw error;
}

QStringList splitFieldNames(const QString &names) {
    // Splits on ';' or ',' and drops blank pieces: "ID; ;UNIT_ID,," gives ID and UNIT_ID.
    static const QRegularExpression sep(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString &part : names.split(sep, Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool isPlainIdentifier(const QString &name) {
    // Accepts 1 to 63 ASCII letters, digits, '_' or '$' in any order, including a leading digit.
    // Anything else, such as a blank, a quote or a Cyrillic letter, fails.
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '$';
        if (!ok)
            return false;
    }
    return true;
}

void checkIdentifier(const QString &name, const char *what) {
    if (!isPlainIdentifier(name))
        throw EDatabaseError(QStringLiteral("Недопустимое имя (%1): \"%2\"").arg(QString::fromUtf8(what), name));
}

QString fieldTypeName(TFieldType type) {
    // ftBCD gives NUMERIC with no precision or scale; ftUnknown gives UNKNOWN.
    switch (type) {
    case TFieldType::ftString:
        return QStringLiteral("VARCHAR");
    case TFieldType::ftFixedChar:
        return QStringLiteral("CHAR");
    case TFieldType::ftSmallint:
        return QStringLiteral("SMALLINT");
    case TFieldType::ftInteger:
        return QStringLiteral("INTEGER");
    case TFieldType::ftLargeint:
        return QStringLiteral("BIGINT");
    case TFieldType::ftBCD:
        return QStringLiteral("NUMERIC");
    case TFieldType::ftFloat:
        return QStringLiteral("DOUBLE PRECISION");
    case TFieldType::ftDate:
        return QStringLiteral("DATE");
    case TFieldType::ftTime:
        return QStringLiteral("TIME");
    case TFieldType::ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case TFieldType::ftBoolean:
        return QStringLiteral("BOOLEAN");
    case TFieldType::ftMemo:
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    case TFieldType::ftBlob:
        return QStringLiteral("BLOB");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

} // namespace fib

// ---- SQL monitor ------------------------------------------------------------------------------

TFIBSQLMonitor::TFIBSQLMonitor(QObject *parent) : QObject(parent) {
    monitors().push_back(this);
    ++g_activeMonitors;
}

TFIBSQLMonitor::~TFIBSQLMonitor() {
    auto &m = monitors();
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
    --g_activeMonitors;
}

bool TFIBSQLMonitor::anyActive() {
    return g_activeMonitors.load(std::memory_order_relaxed) > 0;
}

void TFIBSQLMonitor::trace(TFIBTraceFlag flag, const QString &text) {
    if (!anyActive())
        return;
    // Whatever the source of the text, a password written in it never reaches a monitor.
    const QString safe = fib::detail::maskSecretLiterals(text);
    // A copy, since OnSQL may create or destroy monitors; each one is checked as still registered
    // before use.
    std::vector<TFIBSQLMonitor *> list = monitors();
    for (TFIBSQLMonitor *m : list) {
        if (std::find(monitors().begin(), monitors().end(), m) == monitors().end())
            continue;
        // A monitor hears a trace only while m_active is set and its flags include this one.
        if (!m->m_active || !m->m_flags.testFlag(flag))
            continue;
        if (m->OnSQL)
            m->OnSQL(*m, safe, flag);
        emit m->sqlEvent(safe, flag);
    }
}
