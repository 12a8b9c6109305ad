// Statements generated for a dataset's update table and the sources of statement parameters.
#include "datasetsql.h"

#include "fbcore.h"

namespace fib::detail {

namespace {

QString keyCondition(const WriteTarget &t) {
    QStringList where;
    for (const WriteColumn &k : t.keys)
        where << quoteIdent(k.column) + QStringLiteral(" = ") + paramRef(QStringLiteral("OLD_"), k.field);
    return where.join(QStringLiteral(" and "));
}

bool canGenerate(const WriteTarget &t, bool needKeys) {
    return !t.table.isEmpty() && fib::isPlainIdentifier(t.table) && (!needKeys || !t.keys.isEmpty());
}

bool hasPrefix(const QString &name, const char *prefix) {
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

QString tableRef(const QString &table) {
    return isReservedWord(table) ? quoteIdent(table.toUpper()) : table;
}

QString paramRef(const QString &prefix, const QString &field) {
    const QString name = prefix + field;
    if (fib::isPlainIdentifier(name) && name == name.toUpper())
        return QLatin1Char(':') + name;
    QString q = name;
    q.remove(QLatin1Char('"'));
    return QStringLiteral(":\"") + q + QLatin1Char('"');
}

QString generateInsert(const WriteTarget &t) {
    if (!canGenerate(t, false) || t.columns.isEmpty())
        return {};
    QStringList cols, vals;
    for (const WriteColumn &c : t.columns) {
        cols << quoteIdent(c.column);
        vals << paramRef(QString(), c.field);
    }
    return QStringLiteral("insert into %1 (%2)\nvalues (%3)")
        .arg(tableRef(t.table), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

QString generateUpdate(const WriteTarget &t) {
    if (!canGenerate(t, true) || t.columns.isEmpty())
        return {};
    QStringList sets;
    for (const WriteColumn &c : t.columns)
        sets << quoteIdent(c.column) + QStringLiteral(" = ") + paramRef(QString(), c.field);
    return QStringLiteral("update %1 set\n  %2\nwhere %3")
        .arg(tableRef(t.table), sets.join(QStringLiteral(",\n  ")), keyCondition(t));
}

QString generateDelete(const WriteTarget &t) {
    if (!canGenerate(t, true))
        return {};
    return QStringLiteral("delete from %1 where %2").arg(tableRef(t.table), keyCondition(t));
}

QString generateRefresh(const WriteTarget &t) {
    if (!canGenerate(t, true) || t.columns.isEmpty())
        return {};
    QStringList cols;
    for (const WriteColumn &c : t.columns)
        cols << quoteIdent(c.column) + QStringLiteral(" as ") + quoteIdent(c.field);
    return QStringLiteral("select %1 from %2 where %3")
        .arg(cols.join(QStringLiteral(", ")), tableRef(t.table), keyCondition(t));
}

QString generateExists(const WriteTarget &t) {
    if (!canGenerate(t, true))
        return {};
    return QStringLiteral("select 1 from %1 where %2").arg(tableRef(t.table), keyCondition(t));
}

ParamLookup lookupWriteParam(const QString &name, bool refresh, const ParamNames &names) {
    if (hasPrefix(name, "OLD_")) {
        const QString field = name.mid(4);
        if (names.isField(field))
            return {refresh ? ParamSource::NewValue : ParamSource::OldValue, field};
    }
    if (hasPrefix(name, "NEW_")) {
        const QString field = name.mid(4);
        if (names.isField(field))
            return {ParamSource::NewValue, field};
    }
    if (hasPrefix(name, "MAS_") && names.isMasterField(name.mid(4)))
        return {ParamSource::Master, name.mid(4)};
    if (names.isField(name))
        return {ParamSource::NewValue, name};
    if (names.isParam(name))
        return {ParamSource::DataSetParam, name};
    if (names.isMasterField(name))
        return {ParamSource::Master, name};
    return {};
}

ParamLookup lookupSelectParam(const QString &name, bool hasMaster, bool masterActive, const ParamNames &names) {
    if (hasMaster) {
        if (masterActive && names.isMasterField(name))
            return {ParamSource::Master, name};
        if (!masterActive && hasPrefix(name, "MAS_"))
            return {ParamSource::Null, name};
    }
    if (names.isParam(name))
        return {ParamSource::DataSetParam, name};
    return {};
}

} // namespace fib::detail
