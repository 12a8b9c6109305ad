#pragma once
// Exceptions of the Firebird access layer.
//
// EDatabaseError   any error of the layer (a field that does not exist, a dataset not in edit mode, ...).
// EFIBError        an error reported by the server or the client library: GDS codes, SQLCODE, the
//                  server's text (converted from the connection's character set) and its kind.
// EFIBRecordChanged a delete refused because the record was changed in the database since it was
//                  read; it carries the record as stored now.
// EFIBAbort        a silent error: an error handler chose not to show the database error; callers
//                  that show errors to the user skip it.
#include "FIBGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class EFIBError : public EDatabaseError {
public:
    EFIBError(const QString &message, QList<qint64> gdsCodes, int sqlCode);

    // Every GDS code of the status vector, outermost first (isc_* values of iberror.h).
    const QList<qint64> &gdsCodes() const { return m_codes; }
    // The first GDS code, or 0.
    qint64 errorCode() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    bool hasCode(qint64 code) const { return m_codes.contains(code); }
    int sqlCode() const { return m_sqlCode; }
    TKindIBError kind() const { return m_kind; }
    // The statement during which the error was raised (empty for connection-level errors).
    const QString &sqlText() const { return m_sql; }
    void setSqlText(const QString &sql) { m_sql = sql; }

    // The string arguments of the status vector, in order: for a validation error the column
    // ("\"PAY\".\"PAY_DATE\"") and the value ("*** null ***"), for a constraint its name and table.
    const QStringList &statusArguments() const { return m_args; }
    void setStatusArguments(const QStringList &args) { m_args = args; }

    // The columns whose values the server refused (one for a validation error, a too long text
    // or a number out of range; those of the constraint for a check, unique or foreign key),
    // their table, and what the user calls each of them (the field's display label, the
    // column's label in FIB$FIELDS_INFO, else the column's name). Empty when unknown.
    const QString &tableName() const { return m_table; }
    const QStringList &columnNames() const { return m_columns; }
    const QStringList &columnLabels() const { return m_labels; }
    void setColumns(const QString &table, const QStringList &columns) {
        m_table = table;
        m_columns = columns;
        m_labels = columns;
    }
    void setColumnLabels(const QStringList &labels) { m_labels = labels; }
    // For a text too long: the most characters the column takes (0 when unknown).
    int columnLimit() const { return m_limit; }
    void setColumnLimit(int chars) { m_limit = chars; }

    // For a lock conflict, a lock time-out, an update conflict or a deadlock: the number of the
    // transaction that holds the record (0 when the server did not name it), what the statement
    // was writing ("таблица PAY") and who holds it ("пользователь KW_KASSA, 10.0.0.7"), as far as
    // they are known; empty otherwise.
    qint64 concurrentTransaction() const { return m_concurrent; }
    void setConcurrentTransaction(qint64 number) { m_concurrent = number; }
    const QString &busyObject() const { return m_busyObject; }
    const QString &busyHolder() const { return m_busyHolder; }
    void setBusy(const QString &object, const QString &holder) {
        m_busyObject = object;
        m_busyHolder = holder;
    }

    // Decides the kind of an error from its GDS codes.
    static TKindIBError classify(const QList<qint64> &codes);
    // True for codes that mean the connection to the server is gone.
    static bool isLostConnectCode(qint64 code);

private:
    QList<qint64> m_codes;
    int m_sqlCode = 0;
    TKindIBError m_kind = TKindIBError::keOther;
    QString m_sql;
    QStringList m_args;
    QString m_table;
    QStringList m_columns;
    QStringList m_labels;
    int m_limit = 0;
    qint64 m_concurrent = 0;
    QString m_busyObject;
    QString m_busyHolder;
};

class EFIBRecordChanged : public EDatabaseError {
public:
    // storedValues: "label: value" lines of the record as stored now, a changed value followed
    // by the one read ("Фамилия: Петрова (было: Иванова)").
    EFIBRecordChanged(const QString &message, QStringList storedValues)
        : EDatabaseError(message), m_stored(std::move(storedValues)) {}
    const QStringList &storedValues() const { return m_stored; }

private:
    QStringList m_stored;
};

class EFIBAbort : public EDatabaseError {
public:
    EFIBAbort() : EDatabaseError(QString()) {}
};
