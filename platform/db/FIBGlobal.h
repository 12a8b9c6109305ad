#pragma once
// Common types of the Firebird access layer: field types, dataset states, flags.
#include <QFlags>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class TpFIBDatabase;
class TpFIBTransaction;
class TpFIBQuery;
class TpFIBDataSet;
class TpFIBStoredProc;
class TFIBField;
class TFIBParam;
class TSIBfibEventAlerter;
class TpFIBSecurityService;
class TpFibErrorHandler;
class TFIBSQLMonitor;

// Data type of a field or a statement column, decided from the server's description.
enum class TFieldType {
    ftUnknown,
    ftString,     // VARCHAR
    ftFixedChar,  // CHAR (trailing blanks are trimmed on reading)
    ftSmallint,   // SMALLINT, scale 0
    ftInteger,    // INTEGER, scale 0
    ftLargeint,   // BIGINT, scale 0
    ftBCD,        // NUMERIC/DECIMAL with a scale (any storage size); value() is a double, asString() exact
    ftFloat,      // FLOAT, DOUBLE PRECISION
    ftDate,       // DATE
    ftTime,       // TIME
    ftDateTime,   // TIMESTAMP
    ftBoolean,    // BOOLEAN
    ftMemo,       // BLOB SUB_TYPE TEXT
    ftBlob,       // BLOB of any other sub-type (binary)
};

// How a field gets its value.
enum class TFieldKind { fkData, fkCalculated, fkLookup };

// When a dataset takes a new key from its generator (AutoUpdateOptions.WhenGetGenID).
enum class TWhenGetGenID { wgNever, wgOnNewRecord, wgBeforePost };

// Kinds of database errors, as the error handler reports them.
enum class TKindIBError {
    keNoError,
    keValidation,       // NOT NULL or a domain check: "validation error for column ..."
    keForeignKey,       // foreign key violation
    keUniqueViolation,  // primary or unique key violation
    keCheck,            // CHECK constraint violation
    keLostConnect,      // the connection to the server is lost
    keLockConflict,     // lock conflict, deadlock, update conflict
    keUserException,    // an exception raised by a procedure or trigger
    keSecurity,         // login or rights
    keOther,
};

// What the connection does after it noticed a lost connection (OnLostConnect).
enum class TOnLostConnectActions {
    laTerminateApp,  // quit the application (QCoreApplication::exit)
    laCloseConnect,  // drop the connection; the program may connect again later
    laIgnore,        // do nothing; every later call fails until the program reconnects
    laWaitRestore,   // re-attach as soon as the server answers, re-opening what was open
};

// What a transaction does when its idle time-out fires.
enum class TTransactionAction { taRollback, taCommit, taRollbackRetaining, taCommitRetaining };

// Kinds of traced events for the SQL monitor.
enum class TFIBTraceFlag {
    tfQPrepare = 0x01,
    tfQExecute = 0x02,
    tfQFetch = 0x04,
    tfConnect = 0x08,
    tfTransact = 0x10,
    tfService = 0x20,
    tfMisc = 0x40,
};
Q_DECLARE_FLAGS(TFIBTraceFlags, TFIBTraceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFIBTraceFlags)
constexpr TFIBTraceFlags allTraceFlags() {
    return TFIBTraceFlags(0x7f);
}

// Options of Locate.
enum class TLocateOption { loCaseInsensitive = 0x01, loPartialKey = 0x02 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Kinds of change a dataset allows.
enum class TUpdateKind { ukModify = 0x01, ukInsert = 0x02, ukDelete = 0x04 };
Q_DECLARE_FLAGS(TUpdateKinds, TUpdateKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TUpdateKinds)

namespace fib {

// Splits a list of field names separated by ";" or "," (the form of KeyFields), trimmed, empty items dropped.
QStringList splitFieldNames(const QString &names);

// True when the text is a plain SQL identifier made of [A-Za-z0-9_$] (names of tables, generators,
// procedures and fields that program code puts into statements it builds).
bool isPlainIdentifier(const QString &name);

// Throws EDatabaseError unless isPlainIdentifier(name); `what` names the thing in the message.
void checkIdentifier(const QString &name, const char *what);

// Human-readable name of a field type ("VARCHAR", "INTEGER", ...).
QString fieldTypeName(TFieldType type);

// Where an error goes that has no caller to reach: one raised while a detail dataset follows its
// master (it could not be read for the new master record, or its edit could not be posted before
// it). The program shows it; with no reporter set it is written to the log.
using ErrorReporter = std::function<void(const std::exception &)>;
void setErrorReporter(ErrorReporter reporter);
void reportError(const std::exception &error);

} // namespace fib
