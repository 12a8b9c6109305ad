#pragma once
// A statement: prepared once, executed many times with named parameters.
//
//   TpFIBQuery q;  q.setDatabase(&db);      // the database's default transaction unless setTransaction()
//   q.setSQL("insert into T (ID, NAME) values (:ID, :NAME)");
//   q.prepare();                            // optional: execQuery() prepares when needed
//   for (...) { q.paramByName("ID").setValue(i); q.paramByName("NAME").setValue(name); q.execQuery(); }
//
//   q.setSQL("select gen_id(c_y,0) cy from rdb$database");
//   q.execQuery();                          // a select: the cursor is open on its first row
//   int year = q.fieldByName("CY").asInteger();
//   while (!q.eof()) { ...; q.next(); }
//
// Parameters are written :NAME in the text (letters, digits, "_", "$"; or :"Quoted Name") and bound by
// the type the server describes: integers, numerics with scale, doubles, text, dates, times,
// timestamps, Booleans and blobs (QByteArray or QString of any size). A parameter never given a
// value is NULL. Values never become SQL text.
#include "FIBErrors.h"
#include "FIBGlobal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace fib::detail {
struct QueryPrivate;
}

// A named parameter value. A null QVariant is SQL NULL.
class TFIBParam {
public:
    TFIBParam() = default;
    explicit TFIBParam(const QString &name) : m_name(name) {}

    const QString &name() const { return m_name; }
    const QVariant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    // Set when the value was assigned by program code (not only declared by the statement).
    bool isAssigned() const { return m_assigned; }

    void setValue(const QVariant &v) { m_value = v; m_assigned = true; }
    void setNull() { m_value = QVariant(); m_assigned = true; }
    void clear() { setNull(); }
    void setAsString(const QString &v) { setValue(v); }
    void setAsInteger(int v) { setValue(v); }
    void setAsInt64(qint64 v) { setValue(v); }
    void setAsDouble(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDate(const QDate &v) { setValue(v); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void setAsBytes(const QByteArray &v) { setValue(v); }
    TFIBParam &operator=(const QVariant &v) { setValue(v); return *this; }

    QString asString() const { return m_value.toString(); }
    int asInteger() const { return m_value.toInt(); }

private:
    QString m_name;
    QVariant m_value;
    bool m_assigned = false;
};

// One column value of a statement's current row.
class TFIBValue {
public:
    TFIBValue() = default;
    TFIBValue(QString name, TFieldType type, QVariant value)
        : m_name(std::move(name)), m_type(type), m_value(std::move(value)) {}

    const QString &name() const { return m_name; }
    TFieldType dataType() const { return m_type; }
    const QVariant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    QString asString() const;
    int asInteger() const { return m_value.toInt(); }
    qint64 asInt64() const { return m_value.toLongLong(); }
    double asDouble() const { return m_value.toDouble(); }
    bool asBoolean() const { return m_value.toBool(); }
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

private:
    QString m_name;
    TFieldType m_type = TFieldType::ftUnknown;
    QVariant m_value;
};

// Description of a statement's output column.
struct TFIBColumnInfo {
    QString name;      // alias, as the select names it
    QString fieldName; // the field a dataset of this select gives the column (NAME, NAME1 for a repeated alias)
    QString relation;  // table, view or procedure (empty for expressions)
    QString origin;    // column in that relation
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;      // characters of text columns
    int scale = 0;     // decimal places
    bool nullable = true;
};

class TpFIBQuery : public QObject {
    Q_OBJECT

public:
    explicit TpFIBQuery(QObject *parent = nullptr);
    ~TpFIBQuery() override;

    TpFIBDatabase *database() const;
    void setDatabase(TpFIBDatabase *db);
    TpFIBTransaction *transaction() const;  // the database's default transaction unless set
    void setTransaction(TpFIBTransaction *tr);

    QString sql() const;
    void setSQL(const QString &sql);  // unprepares; keeps parameter values of the same names

    void prepare();
    void unprepare();
    bool prepared() const;

    // Parameters of the text, in order of first appearance (upper case for unquoted names).
    QStringList paramNames() const;
    TFIBParam &paramByName(const QString &name);  // created when the text has no such name yet
    TFIBParam *findParam(const QString &name);
    void setParamValue(const QString &name, const QVariant &value) { paramByName(name).setValue(value); }
    QVariant paramValue(const QString &name) const;
    void clearParams();  // every parameter back to NULL

    // Runs the statement. A select (or a selectable procedure) opens its cursor on the first row;
    // anything else is executed, and the output of "execute procedure" / "returning" becomes
    // the current row.
    void execQuery();
    void close();  // closes the cursor
    bool open() const;  // a cursor is open
    bool eof() const;
    bool bof() const;
    void next();
    int recordCount() const;  // rows fetched so far
    int rowsAffected() const;  // rows inserted, updated or deleted by the last execution
    bool isSelect() const;     // the statement returns rows through a cursor

    int fieldCount() const;
    TFIBColumnInfo columnInfo(int index) const;
    int fieldIndex(const QString &name) const;  // -1 if none
    TFIBValue field(int index) const;
    TFIBValue fieldByName(const QString &name) const;  // throws EDatabaseError for an unknown name
    TFIBValue fn(const QString &name) const { return fieldByName(name); }
    QVariant value(const QString &name) const { return fieldByName(name).value(); }

    QString plan();

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    fib::detail::QueryPrivate *d_func() const { return d.get(); }

protected:
    std::unique_ptr<fib::detail::QueryPrivate> d;

private:
    int m_tag = 0;
};
