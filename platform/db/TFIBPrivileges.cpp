/*
 * Builds the connection's privilege table from the system tables and answers whether a right is
 * granted. read() runs two selects, each in its own read-only transaction. The first gets the
 * current user, role and database owner; only for a non-administrator does the second get the
 * grants to that user, its role and PUBLIC. grant() folds those grants into per-object letters and
 * column sets. allows() and its wrappers look names up through storedName, so callers may pass
 * unquoted names in any case.
 */
#include "TFIBPrivileges.h"

#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "internal/dbprivate.h"

#include <memory>

namespace {

// A name as the server stores it: a quoted one as written, any other in upper case.
QString storedName(const QString &name) {
    // For example, "pay" and " PAY " both give PAY, and "Pay" in double quotes gives Pay. A lone
    // '"' has fewer than two characters and is upper-cased as it stands.
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        return n.mid(1, n.size() - 2);
    return n.toUpper();
}

QChar letterOf(TFIBRight right) {
    // Each right maps to its RDB$PRIVILEGE letter, with Usage mapping to "G".
    switch (right) {
    case TFIBRight::Select:
        return QLatin1Char('S');
    case TFIBRight::Insert:
        return QLatin1Char('I');
    case TFIBRight::Update:
        return QLatin1Char('U');
    case TFIBRight::Delete:
        return QLatin1Char('D');
    case TFIBRight::Execute:
        return QLatin1Char('X');
    case TFIBRight::Usage:
        return QLatin1Char('G');
    }
    return QChar();
}

// Runs a select in a read-only transaction of its own, so that reading the privileges never
// starts, ends or waits for the program's transactions.
template <class RowFn>
void readRows(TpFIBDatabase &db, const QString &sql, RowFn row) {
    TpFIBTransaction tr;
    // The transaction is read-only, read-committed with record versions, and nowait, so a lock
    // conflict fails at once instead of waiting.
    tr.setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                    QStringLiteral("nowait")});
    tr.d_func()->db = &db;
    TpFIBQuery q;
    q.setDatabase(&db);
    q.setTransaction(&tr);
    q.setSQL(sql);
    q.execQuery();
    while (!q.eof()) {
        row(q);
        q.next();
    }
    q.close();
    // The transaction is committed only if it is still active after the rows are read.
    if (tr.inTransaction())
        tr.commit();
}

} // namespace

TFIBPrivileges TFIBPrivileges::read(TpFIBDatabase &db) {
    TFIBPrivileges p;
    QString owner;
    readRows(db,
             QStringLiteral("select trim(current_user), trim(current_role), "
                            "(select trim(r.rdb$owner_name) from rdb$relations r "
                            "where r.rdb$relation_name = 'RDB$DATABASE') from rdb$database"),
             [&](TpFIBQuery &q) {
                 p.m_user = q.field(0).asString();
                 p.m_role = q.field(1).asString();
                 owner = q.field(2).asString();
             });
    // The owner test needs a non-empty owner, so an empty owner never matches an empty user name.
    p.m_admin = p.m_user == QLatin1String("SYSDBA") || (!owner.isEmpty() && p.m_user == owner) ||
                p.m_role == QLatin1String("RDB$ADMIN");
    if (!p.m_admin)
        readRows(db,
                 QStringLiteral("select trim(p.rdb$relation_name), trim(p.rdb$privilege), trim(p.rdb$field_name) "
                                "from rdb$user_privileges p "
                                "where (p.rdb$user = current_user and p.rdb$user_type = 8) "
                                "or (p.rdb$user = current_role and p.rdb$user_type = 13) "
                                "or (p.rdb$user = 'PUBLIC' and p.rdb$user_type = 8)"),
                 [&](TpFIBQuery &q) {
                     const QString letter = q.field(1).asString();
                     // Rows whose privilege is not a single letter are skipped. Names are passed
                     // quoted, so storedName keeps the server's stored spelling instead of
                     // upper-casing it. A NULL field name means a grant on the whole object.
                     if (letter.size() == 1)
                         p.grant(QLatin1Char('"') + q.field(0).asString() + QLatin1Char('"'), letter.at(0),
                                 q.field(2).isNull() ? QString() : QLatin1Char('"') + q.field(2).asString() + QLatin1Char('"'));
                 });
    // This is set even when no row was read, so from now on anything not granted is refused.
    p.m_known = true;
    return p;
}

void TFIBPrivileges::grant(const QString &object, QChar privilege, const QString &column) {
    Object &o = m_objects[storedName(object)];
    m_known = true;
    const QChar letter = privilege.toUpper();
    // A column-level update goes only into the column set. It never adds "U" to the object's
    // letters, which stand for the whole table.
    if (letter == QLatin1Char('U') && !column.isEmpty()) {
        o.columns.insert(storedName(column));
        return;
    }
    // A column-level REFERENCES grant is no privilege the program asks about.
    if (!column.isEmpty())
        return;
    if (!o.letters.contains(letter))
        o.letters += letter;
}

const TFIBPrivileges::Object *TFIBPrivileges::find(const QString &name) const {
    const auto it = m_objects.constFind(storedName(name));
    return it == m_objects.constEnd() ? nullptr : &it.value();
}

bool TFIBPrivileges::allows(TFIBRight right, const QString &object, const QString &column) const {
    // A reader that was never filled, or an administrator, allows everything.
    if (!m_known || m_admin)
        return true;
    const Object *o = find(object);
    if (!o)
        return false;
    if (o->letters.contains(letterOf(right)))
        return true;
    if (right != TFIBRight::Update)
        return false;
    // For example, after grant("T", 'U', "A"): canUpdate("T", "a") is true because "a" is looked
    // up as "A", and canUpdate("T") is true because some column is granted. canUpdate("T", "B") is
    // false.
    return column.isEmpty() ? !o->columns.isEmpty() : o->columns.contains(storedName(column));
}

bool TFIBPrivileges::canUpdate(const QString &table, const QString &column) const {
    return allows(TFIBRight::Update, table, column);
}

bool TFIBPrivileges::canUpdateEveryColumn(const QString &table) const {
    if (!m_known || m_admin)
        return true;
    const Object *o = find(table);
    // Only a table-level "U" counts here; column grants never do.
    return o && o->letters.contains(QLatin1Char('U'));
}

QString TFIBPrivileges::rightText(TFIBRight right, const QString &object, const QString &column) {
    const QString name = storedName(object);
    switch (right) {
    case TFIBRight::Select:
        return QStringLiteral("чтение %1").arg(name);
    case TFIBRight::Insert:
        return QStringLiteral("добавление записей в %1").arg(name);
    case TFIBRight::Update:
        return column.isEmpty() ? QStringLiteral("изменение %1").arg(name)
                                : QStringLiteral("изменение %1.%2").arg(name, storedName(column));
    case TFIBRight::Delete:
        return QStringLiteral("удаление записей из %1").arg(name);
    case TFIBRight::Execute:
        return QStringLiteral("выполнение %1").arg(name);
    case TFIBRight::Usage:
        return QStringLiteral("генератор %1").arg(name);
    }
    return name;
}
