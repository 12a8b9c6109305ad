#pragma once
// The statements a dataset generates for its update table, the edit-conflict check of an update,
// and where the values of statement parameters come from. Pure functions of names and texts: no
// server and no dataset are needed to use or test them.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace fib::detail {

// A column of the update table as the dataset shows it.
struct WriteColumn {
    QString column;  // the table's column
    QString field;   // the dataset's field
};

// What the generated statements write.
struct WriteTarget {
    QString table;               // a plain identifier; empty: nothing is generated
    QList<WriteColumn> columns;  // the table's columns among the fields (without COMPUTED BY ones)
    QList<WriteColumn> keys;     // key columns; empty: no update, delete or refresh
};

// True for the words Firebird 3 does not take as a bare identifier ("NO", "OFFSET", "ORDER", ...).
bool isReservedWord(const QString &name);
// A table name as generated statements spell it: unchanged, or quoted (upper case) when reserved.
QString tableRef(const QString &table);

// "insert into T (A, B) values (:A, :B)"; empty without a table or columns.
QString generateInsert(const WriteTarget &t);
// "update T set A = :A, B = :B where ID = :OLD_ID"; empty without a table, keys or columns.
QString generateUpdate(const WriteTarget &t);
// "delete from T where ID = :OLD_ID".
QString generateDelete(const WriteTarget &t);
// "select A as A, B as B from T where ID = :OLD_ID" (the record as stored after a post).
QString generateRefresh(const WriteTarget &t);
// "select 1 from T where ID = :OLD_ID" (whether the record is still there).
QString generateExists(const WriteTarget &t);
// ":NAME" for a parameter named prefix + field (quoted when the name is not plain upper case).
QString paramRef(const QString &prefix, const QString &field);

// An update "update T set A = :A, ... where W" that finds its row only while every column it
// assigns from a parameter accepted by compare(param) still holds the value the record had when
// read: "... where (W) and A is not distinct from :OLD_A". Other statements come back unchanged.
QString addUpdateConflictCheck(const QString &sql, const std::function<bool(const QString &param)> &compare);

// What a given write statement writes, for the server's privileges: the table of "insert into T",
// "update T", "delete from T", "update or insert into T" and "merge into T", or the procedure of
// "execute procedure P". Anything else (execute block, an empty text) names no object.
struct StatementObject {
    enum Kind { None, Table, Procedure } kind = None;
    QString name;     // as the server stores it (upper case unless quoted)
    bool inserts = false, updates = false, deletes = false;
    // An update's "COLUMN = :PARAM" assignments (column, parameter), in order; the parameter is
    // empty for a column assigned from an expression.
    QList<QPair<QString, QString>> assignments;
};
StatementObject statementObject(const QString &sql);

// Where the value of a statement parameter comes from.
enum class ParamSource {
    None,          // nothing of that name: the parameter stays NULL
    Null,          // known, and NULL (a master's field while the master is closed)
    NewValue,      // the field `name` of the record as edited
    OldValue,      // the field `name` of the record as read (before the edit)
    Master,        // the master's field `name` (in its current record)
    DataSetParam,  // the dataset's parameter `name`
};

struct ParamLookup {
    ParamSource source = ParamSource::None;
    QString name;
    bool operator==(const ParamLookup &o) const { return source == o.source && name == o.name; }
};

// The names a dataset knows, asked case-insensitively.
struct ParamNames {
    std::function<bool(const QString &)> isField;        // a field of the dataset
    std::function<bool(const QString &)> isParam;        // a parameter of the dataset
    std::function<bool(const QString &)> isMasterField;  // a field of the open master (also as "MAS_" + field)
};

// A parameter of an insert, update, delete or refresh statement: OLD_X is the value X had when
// read (in a refresh, after a post: the value as written), NEW_X and X the edited value, MAS_X the
// master's X; then the dataset's parameters, then the master's fields.
ParamLookup lookupWriteParam(const QString &name, bool refresh, const ParamNames &names);
// A parameter of the select: a master's field (also as MAS_X), else a dataset parameter.
ParamLookup lookupSelectParam(const QString &name, bool hasMaster, bool masterActive, const ParamNames &names);

} // namespace fib::detail
