#pragma once
// What the server lets the connection do: the privileges of RDB$USER_PRIVILEGES granted to the
// connection's user (RDB$USER_TYPE 8), to its role (13) and to PUBLIC, per table or view,
// procedure and generator. Read once per connection (TpFIBDatabase::privileges()).
//
//   const TFIBPrivileges &p = db.privileges();
//   p.canSelect("PAY");  p.canInsert("PAY");  p.canUpdate("STUDENT", "FLUORO");  p.canExecute("NEW_VERSION");
//
// SYSDBA, the database's owner and the role RDB$ADMIN may do everything. An update granted on
// the table covers every column; one granted on some columns (grant update (A, B) on T) covers
// those columns only. canUpdate(table) without a column: some column of the table may be updated.
// Names are compared as the server stores them (upper case unless quoted in the DDL).
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TpFIBDatabase;

// The kinds of privilege the program asks about.
enum class TFIBRight { Select, Insert, Update, Delete, Execute, Usage };

class TFIBPrivileges {
public:
    // A reader that knows nothing: it allows everything (a connection not made, or the
    // privileges not readable).
    TFIBPrivileges() = default;

    // Reads the connection's privileges (its own short read-only transaction).
    static TFIBPrivileges read(TpFIBDatabase &db);

    // Whether the privileges were read from a server (false: everything is allowed).
    bool known() const { return m_known; }
    // SYSDBA, the database's owner, or the role RDB$ADMIN.
    bool isAdmin() const { return m_admin; }
    // The server's current user and role (the role "NONE" when none).
    const QString &user() const { return m_user; }
    const QString &role() const { return m_role; }

    bool canSelect(const QString &table) const { return allows(TFIBRight::Select, table); }
    bool canInsert(const QString &table) const { return allows(TFIBRight::Insert, table); }
    // Without a column: the table-level update or one on at least one column.
    bool canUpdate(const QString &table, const QString &column = {}) const;
    // The update granted on the table as a whole (every column, present and future).
    bool canUpdateEveryColumn(const QString &table) const;
    bool canDelete(const QString &table) const { return allows(TFIBRight::Delete, table); }
    bool canExecute(const QString &procedure) const { return allows(TFIBRight::Execute, procedure); }
    bool canUse(const QString &generator) const { return allows(TFIBRight::Usage, generator); }
    // The one entry for all of them (Update with a column as canUpdate).
    bool allows(TFIBRight right, const QString &object, const QString &column = {}) const;

    // What a refused right is called in the user's words: "добавление записей в PAY",
    // "изменение STUDENT.F", "выполнение NEW_VERSION".
    static QString rightText(TFIBRight right, const QString &object, const QString &column = {});

    // For tests and for building a reader by hand: the privilege letters of RDB$USER_PRIVILEGES
    // ("S", "I", "U", "D", "X", "G") granted on an object, a column for a column-level update.
    void grant(const QString &object, QChar privilege, const QString &column = {});
    void setAdmin(bool on) { m_admin = on; m_known = true; }
    void setKnown(bool on) { m_known = on; }

private:
    struct Object {
        QString letters;        // privileges granted on the object as a whole
        QSet<QString> columns;  // columns with an update of their own
    };
    const Object *find(const QString &name) const;

    bool m_known = false;
    bool m_admin = false;
    QString m_user;
    QString m_role;
    QHash<QString, Object> m_objects;  // by the object's name as stored
};
