// The rights of the offices at the server. The expected rights are read from the rights table the
// grants are written from (db/roles.md, through db/rights/generate): every role is connected as a
// user of its own and tries every table, column, procedure, function and sequence of the database;
// what the table grants must work and nothing else may. Then the rows a department and a teacher
// may write, the chat, the academic year and the department's rebuild of the load, against the
// run's demo database. Every statement runs in a transaction that is rolled back.
#include "FIBErrors.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QSet>

#include <QCoreApplication>

#include <list>
#include <memory>

namespace {

using kalmora::test::AdminConnection;

// The two status codes RoleSession::run looks for in a caught error's code list. They tell a
// missing grant apart from a row a trigger refused; any other code counts as OtherError.
constexpr qint64 kNoPriv = 335544352;      // isc_no_priv
constexpr qint64 kException = 335544517;   // isc_except: a trigger's exception

// One right of the table: ROLE, KIND (table, view, sequence, procedure, function, exception),
// OBJECT, PRIVILEGE, COLUMN (update of that column only; empty for the whole object).
struct Right {
    // Filled by position from one tab-separated output line, in this field order.
    QString role, kind, object, privilege, column;
};

// Runs the generator with "expect", waits up to 60 seconds and parses its standard output. On a
// timeout or a non-zero exit it records a non-fatal gtest failure and returns an empty list, which
// the callers then stop on with ASSERT_FALSE. For example, "KASSA\ttable\tPAY\tupdate\tHANDED"
// becomes one Right whose column is HANDED.
QList<Right> tableRights() {
    QProcess p;
    p.start(kalmora::test::dbDir() + QStringLiteral("/rights/generate"), {QStringLiteral("expect")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "the rights table could not be read: " << p.readAllStandardError().toStdString();
        return {};
    }
    QList<Right> out;
    // SkipEmptyParts here only drops blank lines, such as the piece after the final newline.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = line.split(QLatin1Char('\t'));
        // The tab split keeps empty parts, so a whole-object right ends in a tab and still gives
        // five fields with an empty column. Lines with any other field count are dropped silently.
        if (c.size() == 5)
            out.push_back({c[0], c[1], c[2], c[3], c[4]});
    }
    return out;
}

// The same generator with "roles" prints one role name per line. Neither the exit code nor the
// timeout is checked here; the caller's ASSERT_GE on the count is what stops a run that got too
// few names.
QStringList tableRoles() {
    QProcess p;
    p.start(kalmora::test::dbDir() + QStringLiteral("/rights/generate"), {QStringLiteral("roles")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What a role may do by the table: object → privileges, and object → columns it may update.
struct Expected {
    // Keyed by object name; the values are the table's lowercase privilege words for the whole
    // object.
    QMap<QString, QSet<QString>> privileges;
    // Only the rows that carry a column land here, whatever their privilege word, and mayUpdate is
    // their one reader.
    QMap<QString, QSet<QString>> updateColumns;

    // "all" stands for every privilege except execute and usage. So {"all"} on T gives may(T,
    // "delete") true but may(T, "execute") false. An object with no rows gives an empty set, and
    // then every answer is false.
    bool may(const QString &object, const QString &privilege) const {
        const QSet<QString> p = privileges.value(object);
        if (p.contains(QStringLiteral("all")) && privilege != QLatin1String("execute") && privilege != QLatin1String("usage"))
            return true;
        return p.contains(privilege);
    }
    // A column may be written if update is granted on the whole object, directly or through "all",
    // or if that column is listed alone.
    bool mayUpdate(const QString &table, const QString &column) const {
        return may(table, QStringLiteral("update")) || updateColumns.value(table).contains(column);
    }
};

// Keeps only the given role's rows: a row with an empty column goes into privileges, a row with a
// column into updateColumns. A role the table never names gets an empty Expected, under which
// every probe must be refused.
Expected expectedFor(const QList<Right> &rights, const QString &role) {
    Expected e;
    for (const Right &r : rights) {
        if (r.role != role)
            continue;
        if (r.column.isEmpty())
            e.privileges[r.object].insert(r.privilege);
        else
            e.updateColumns[r.object].insert(r.column);
    }
    return e;
}

// The outcome of one statement as a role.
enum class Outcome { Done, NoPrivilege, RowRefused, OtherError };

// Readable text for failure messages. The row test compares these strings rather than the enum
// values, so a mismatch prints both outcomes in words. The final "?" is reached only by a value
// outside the four cases.
const char *name(Outcome o) {
    switch (o) {
    case Outcome::Done: return "done";
    case Outcome::NoPrivilege: return "refused: no privilege";
    case Outcome::RowRefused: return "refused: not the role's row";
    case Outcome::OtherError: return "failed";
    }
    return "?";
}

// A connection as a server user of a role; every statement in a transaction of its own, rolled
// back at once.
class RoleSession {
public:
    // Connects with the user's own name, password and SQL role, so the server checks that role's
    // grants rather than the administrator's. The character set is WIN1251, which the Cyrillic
    // literals in the statements must fit.
    RoleSession(const kalmora::test::ServerUser &user) {
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + user.name, "password=" + user.password,
                             "sql_role_name=" + user.role, "lc_ctype=WIN1251"});
        db.open();
        tr.setDefaultDatabase(&db);
    }

    // Starts a fresh transaction, executes the statement and can copy the first column of the
    // first row into *first. An error is sorted by its status codes: the no-privilege code gives
    // NoPrivilege, even if the exception code is also present; otherwise the exception code gives
    // RowRefused; anything else gives OtherError. The server's text goes into *message when asked.
    Outcome run(const QString &sql, QString *message = nullptr, QVariant *first = nullptr) {
        tr.startTransaction();
        Outcome out = Outcome::Done;
        try {
            TpFIBQuery q;
            q.setDatabase(&db);
            q.setTransaction(&tr);
            q.setSQL(sql);
            q.execQuery();
            // A row is fetched only when the caller asks for one; a result with no rows leaves
            // *first untouched.
            if (first && q.open() && !q.eof())
                *first = q.field(0).value();
            q.close();
        } catch (const EFIBError &e) {
            out = e.gdsCodes().contains(kNoPriv) ? Outcome::NoPrivilege
                  : e.gdsCodes().contains(kException) ? Outcome::RowRefused
                                                       : Outcome::OtherError;
            if (message)
                *message = e.message();
        }
        // Runs after both the normal and the error path. No probe ever leaves a change behind, and
        // the next run can start its own transaction.
        tr.rollback();
        return out;
    }

    // Public so that tests needing a commit, or several statements in one transaction, can drive
    // db and tr directly, as the chat and rebuild tests do.
    TpFIBDatabase db;
    TpFIBTransaction tr;
};

struct Column {
    QString name;
    // Set when the column's domain has computed BLR. Such columns cannot be assigned, so the
    // insert and update probes skip them.
    bool computed = false;
};

// The database's own tables and views, with their columns; procedures with their number of
// inputs; functions with theirs; sequences.
struct Schema {
    // Holds views as well as tables, each keyed by its trimmed name, with columns in declaration
    // order.
    QMap<QString, QList<Column>> relations;
    // For procedures, the count of input parameters (parameter type 0). For functions, the count
    // of arguments with position above 0, which leaves out the position-0 return. Packaged
    // routines are excluded from both.
    QMap<QString, int> procedures, functions;
    QStringList sequences;
    QSet<QString> views;
};

// Reads the catalogue through the administrator's connection and skips every object whose system
// flag is set. When the connection has no default transaction, a local one is given the database
// for as long as the reads last.
Schema readSchema(AdminConnection &a) {
    Schema s;
    TpFIBTransaction tr;
    if (!a.db.defaultTransaction())
        tr.setDefaultDatabase(&a.db);
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(f.rdb$relation_name), trim(f.rdb$field_name), iif(d.rdb$computed_blr is null, 0, 1)\n"
             "from rdb$relation_fields f join rdb$relations r on r.rdb$relation_name = f.rdb$relation_name\n"
             "join rdb$fields d on d.rdb$field_name = f.rdb$field_source\n"
             "where coalesce(r.rdb$system_flag, 0) = 0 order by 1, f.rdb$field_position")))
        s.relations[r[0].toString()].push_back({r[1].toString(), r[2].toInt() == 1});
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(p.rdb$procedure_name), (select count(*) from rdb$procedure_parameters x\n"
             "  where x.rdb$procedure_name = p.rdb$procedure_name and x.rdb$parameter_type = 0)\n"
             "from rdb$procedures p where coalesce(p.rdb$system_flag, 0) = 0 and p.rdb$package_name is null")))
        s.procedures[r[0].toString()] = r[1].toInt();
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(f.rdb$function_name), (select count(*) from rdb$function_arguments x\n"
             "  where x.rdb$function_name = f.rdb$function_name and x.rdb$argument_position > 0 and x.rdb$package_name is null)\n"
             "from rdb$functions f where coalesce(f.rdb$system_flag, 0) = 0 and f.rdb$package_name is null")))
        s.functions[r[0].toString()] = r[1].toInt();
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0")))
        s.sequences << r[0].toString();
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null")))
        s.views.insert(r[0].toString());
    return s;
}

// Builds the argument list of null literals: 3 gives "null, null, null", and 0 gives an empty
// string, so a function with no arguments is called as "F()".
QString nulls(int n) {
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("null");
    return l.join(QStringLiteral(", "));
}

// Users of the roles made for this run: a department user carries its unit in characters 5 to 7.
class Users {
public:
    // Keeps a reference to the administrator's connection, which must outlive this object because
    // the destructor uses it.
    explicit Users(AdminConnection &admin) : m_admin(admin) {}
    // Drops each user this object created when it leaves scope, including after a failed ASSERT
    // returns from the test body.
    ~Users() {
        for (const auto &u : m_users)
            kalmora::test::dropUser(m_admin, u.name);
    }
    // With no name given, the user is "RTX_<role>_<pid>", e.g. RTX_KASSA_4242. That default
    // carries no unit number. An existing user with the same name is returned rather than created
    // again, so repeated calls for one role share one server user.
    const kalmora::test::ServerUser &of(const QString &role, const QString &name = {}) {
        const QString n = name.isEmpty() ? QStringLiteral("RTX_%1_%2").arg(role).arg(QCoreApplication::applicationPid()) : name;
        for (const auto &u : m_users)
            if (u.name == n)
                return u;
        m_users.push_back(kalmora::test::createUser(m_admin, n, role));
        return m_users.back();
    }

private:
    AdminConnection &m_admin;
    // A std::list rather than a vector: adding users never moves earlier ones, so references
    // returned by of() stay valid. The chat test holds two of them while creating more.
    std::list<kalmora::test::ServerUser> m_users;
};

// ---- Every role against the whole database ------------------------------------------------------

TEST(Rights, EveryRoleMayDoWhatTheTableGrantsAndNothingElse) {
    // Connects as a fresh user of each role and probes every relation, procedure, function and
    // sequence. A probe must give Done where the table grants and NoPrivilege elsewhere.
    // RowRefused or OtherError fails a probe either way, as does any object the table names that
    // the database lacks.
    AdminConnection admin;
    const QList<Right> rights = tableRights();
    const QStringList roles = tableRoles();
    ASSERT_FALSE(rights.isEmpty());
    // The table must name at least eleven roles; a shorter list means the generator's output was
    // cut or missing.
    ASSERT_GE(roles.size(), 11);
    const Schema schema = readSchema(admin);
    ASSERT_TRUE(schema.relations.contains(QStringLiteral("STUDENT")));

    // Every object the table names exists.
    for (const Right &r : rights) {
        // relations holds views too, so an object of kind "table" is matched against tables and
        // views alike.
        const bool found = (r.kind == QLatin1String("table") && schema.relations.contains(r.object)) ||
                           (r.kind == QLatin1String("procedure") && schema.procedures.contains(r.object)) ||
                           (r.kind == QLatin1String("function") && schema.functions.contains(r.object)) ||
                           (r.kind == QLatin1String("sequence") && schema.sequences.contains(r.object));
        EXPECT_TRUE(found) << r.role.toStdString() << ": " << r.kind.toStdString() << " " << r.object.toStdString()
                           << " is not in the database";
        // A column right also needs that column on that relation; an unknown relation yields an
        // empty column list and fails.
        if (!r.column.isEmpty()) {
            bool column = false;
            for (const Column &c : schema.relations.value(r.object))
                column = column || c.name == r.column;
            EXPECT_TRUE(column) << r.object.toStdString() << "." << r.column.toStdString();
        }
    }

    // PUBLIC holds only the history's reading procedures and a text function: everything else is
    // granted to the roles by the table.
    QSet<QString> everybody;
    {
        TpFIBTransaction tr;
        if (!admin.db.defaultTransaction())
            tr.setDefaultDatabase(&admin.db);
        // Grants to PUBLIC on user objects only; names starting with RDB$, MON$ and SEC$ are left
        // out.
        for (const QVariantList &r : kalmora::test::selectRows(admin.db, QStringLiteral(
                 "select distinct trim(p.rdb$relation_name) from rdb$user_privileges p\n"
                 "where p.rdb$user = 'PUBLIC' and p.rdb$relation_name not starting with 'RDB$'\n"
                 "and p.rdb$relation_name not starting with 'MON$' and p.rdb$relation_name not starting with 'SEC$'")))
            everybody.insert(r[0].toString());
    }
    QStringList publicObjects(everybody.begin(), everybody.end());
    publicObjects.sort();
    // An exact match, so any added or missing PUBLIC grant fails. The set also lets those objects
    // pass the execute probes below for every role.
    EXPECT_EQ(publicObjects.join(QLatin1Char(' ')).toStdString(), "HISTORY_LIST HISTORY_MAY_READ SUBSTR");

    Users users(admin);
    for (const QString &role : roles) {
        SCOPED_TRACE(role.toStdString());
        const Expected e = expectedFor(rights, role);
        // One connection per role serves all its probes, since each probe's transaction is rolled
        // back.
        RoleSession s(users.of(role));
        auto check = [&](const QString &sql, bool allowed) {
            QString message;
            const Outcome o = s.run(sql, &message);
            if (allowed)
                EXPECT_EQ(o, Outcome::Done) << role.toStdString() << ": " << sql.toStdString() << " — " << name(o) << ": "
                                            << message.toStdString();
            else
                EXPECT_EQ(o, Outcome::NoPrivilege) << role.toStdString() << ": " << sql.toStdString() << " — " << name(o)
                                                   << ": " << message.toStdString();
        };
        for (auto it = schema.relations.begin(); it != schema.relations.end(); ++it) {
            const QString &t = it.key();
            const bool isView = schema.views.contains(t);
            // The server checks the right to read a column when the column is read: a statement that
            // reads none ("select 1 from T", "count(*)") is not checked at all.
            QString first;
            // The insert probe needs an assignable column, so it takes the first non-computed one.
            // It stays empty when every column is computed.
            for (const Column &c : it.value())
                if (!c.computed && first.isEmpty())
                    first = c.name;
            // Names one real column, because the comment above says a statement reading no column
            // is not checked. "first 1" keeps the read to one row.
            check(QStringLiteral("select first 1 \"%2\" from %1").arg(t, it.value().first().name), e.may(t, QStringLiteral("select")));
            if (isView && !e.updateColumns.contains(t))
                continue;   // read only but for the columns the table grants
            // "where 1 = 0" makes the insert write no row, yet the server still checks the role's
            // insert right on the named column.
            check(QStringLiteral("insert into %1 (\"%2\") select null from rdb$database where 1 = 0").arg(t, first),
                  e.may(t, QStringLiteral("insert")));
            check(QStringLiteral("delete from %1 where 1 = 0").arg(t), e.may(t, QStringLiteral("delete")));
            // Each assignable column gets its own update probe, checked with mayUpdate. A
            // column-level right thus passes for its own column and must be refused on all the
            // others.
            for (const Column &c : it.value())
                if (!c.computed)
                    check(QStringLiteral("update %1 set \"%2\" = null where 1 = 0").arg(t, c.name), e.mayUpdate(t, c.name));
        }
        // A procedure with two inputs is called as "execute procedure P(null, null)"; one with
        // none is called without parentheses. The call is allowed if the role holds execute or
        // PUBLIC holds a grant on it.
        for (auto it = schema.procedures.begin(); it != schema.procedures.end(); ++it) {
            // Run with no arguments' values: none of them writes anything without them, and the
            // transaction is rolled back.
            const QString args = it.value() ? QStringLiteral("(%1)").arg(nulls(it.value())) : QString();
            check(QStringLiteral("execute procedure %1%2").arg(it.key(), args),
                  e.may(it.key(), QStringLiteral("execute")) || everybody.contains(it.key()));
        }
        for (auto it = schema.functions.begin(); it != schema.functions.end(); ++it)
            check(QStringLiteral("select %1(%2) from rdb$database").arg(it.key(), nulls(it.value())),
                  e.may(it.key(), QStringLiteral("execute")) || everybody.contains(it.key()));
        // gen_id with step 0 reads the sequence without moving it. Only usage allows this, since
        // may() never lets "all" stand for usage.
        for (const QString &seq : schema.sequences)
            check(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(seq), e.may(seq, QStringLiteral("usage")));
    }
}

// ---- The grants of a database are those of the table ----------------------------------------------

// The grants the database holds for the table's roles, as "ROLE PRIVILEGE OBJECT[.COLUMN]" lines.
QStringList heldRights(AdminConnection &a, const QStringList &roles) {
    // Lines look like "KASSA S PAY.HANDED". Only grantees of type 13 whose names are among the
    // table's roles are kept. Duplicates are removed and the list is sorted, so it compares line
    // by line with tableRightsAsHeld.
    TpFIBTransaction tr;
    if (!a.db.defaultTransaction())
        tr.setDefaultDatabase(&a.db);
    QStringList out;
    for (const QVariantList &r : kalmora::test::selectRows(a.db, QStringLiteral(
             "select trim(rdb$user), trim(rdb$privilege), trim(rdb$relation_name), coalesce(trim(rdb$field_name), '')\n"
             "from rdb$user_privileges where rdb$user_type = 13")))
        if (roles.contains(r[0].toString()))
            out << QStringLiteral("%1 %2 %3%4").arg(r[0].toString(), r[1].toString(), r[2].toString(),
                                                    r[3].toString().isEmpty() ? QString() : QLatin1Char('.') + r[3].toString());
    out.removeDuplicates();
    out.sort();
    return out;
}

QStringList tableRightsAsHeld(const QList<Right> &rights) {
    // Turns the table's words into the catalogue's privilege letters. "all" expands to five
    // letters, and a word missing from the map produces no line at all.
    static const QMap<QString, QStringList> letters{{"select", {"S"}}, {"insert", {"I"}}, {"update", {"U"}},
                                                    {"delete", {"D"}}, {"execute", {"X"}}, {"usage", {"G"}},
                                                    {"all", {"S", "I", "U", "D", "R"}}};
    QStringList out;
    // For example, {KASSA, table, PAY, all, ""} yields the five lines "KASSA S PAY", "KASSA I
    // PAY", "KASSA U PAY", "KASSA D PAY" and "KASSA R PAY". A column right keeps ".COLUMN" after
    // the object.
    for (const Right &r : rights)
        for (const QString &l : letters.value(r.privilege))
            out << QStringLiteral("%1 %2 %3%4").arg(r.role, l, r.object, r.column.isEmpty() ? QString() : QLatin1Char('.') + r.column);
    out.removeDuplicates();
    out.sort();
    return out;
}

// Builds a fresh database and pulls its grants away from the table, then stores one chat message.
// Runs the database tool's update on it twice. After each run the held grants must equal the
// table's exactly, and the message must still be there once.
TEST(Rights, UpdateSetsAnExistingDatabasesRightsToTheTableWithoutTouchingData) {
    const QList<Right> rights = tableRights();
    const QStringList roles = tableRoles();
    const QStringList expected = tableRightsAsHeld(rights);
    ASSERT_FALSE(expected.isEmpty());
    // An empty path means the database could not be made.
    const QString db = kalmora::test::createDatabase(QStringLiteral("rights_update"));
    ASSERT_FALSE(db.isEmpty());
    {
        // An older database's rights: more than the table in places, less in others; one of the
        // offices' roles missing altogether.
        AdminConnection a(db);
        // Extra rights here, a missing right on KASSA, and BIBLIO dropped with all its grants. The
        // update must both take rights away and add them back, and recreate the role.
        a.exec("grant select on PAY to MEDIC");
        a.exec("grant usage on sequence C_Y to PREP");
        a.exec("revoke select on ROLE_INTERFACE from KASSA");
        a.exec("revoke all on all from role BIBLIO");
        a.exec("drop role BIBLIO");
        a.exec("insert into CHAT (MSG) values ('сообщение до обновления')");
        // Proves the changes took effect, so the equality after the update shows the tool changed
        // something.
        ASSERT_NE(heldRights(a, roles), expected);
    }
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool takes the administrator's credentials from the environment rather than from its
    // arguments.
    env.insert("ISC_USER", kalmora::test::administrator().user);
    env.insert("ISC_PASSWORD", kalmora::test::administrator().password);
    tool.setProcessEnvironment(env);
    for (int pass = 0; pass < 2; ++pass) {   // and once more: nothing changes the second time
        // The same QProcess is started again on the second pass; each run has up to 300 seconds.
        tool.start(kalmora::test::dbDir() + QStringLiteral("/kalmora-db"), {QStringLiteral("update"), db});
        ASSERT_TRUE(tool.waitForFinished(300000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        AdminConnection a(db);
        // Compared as joined strings so a mismatch prints both full lists.
        EXPECT_EQ(heldRights(a, roles).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        // Exactly one: the update neither lost the row written before it nor added a copy.
        EXPECT_EQ(a.count("select count(*) from CHAT where MSG = 'сообщение до обновления'"), 1);
    }
}

// ---- The findings of a review, one case each -------------------------------------------------------

struct Fixture {
    int unit = 0;            // a department with load rows, disciplines and units under it
    int otherUnit = 0;       // a department outside it, also with load rows
    // Discipline codes belonging to unit and otherUnit; the cases and the rebuild test write to
    // them.
    QString ownDiscipline, otherDiscipline;
    int teacher = 0;         // the teacher made for the run: a post in UNIT, one sheet
    // ownSheet is the run teacher's only sheet. otherSheet is any other sheet that has marks, and
    // stays 0 if there is none.
    int ownSheet = 0, otherSheet = 0;
    int student = 0;
    QString group;
    // Also the server user name of the PREP cases, matching the LOGIN of the teacher's PERSON row.
    QString teacherLogin;
};

// Set up once for the suite: one administrator connection, plus the rows every test reads through
// f. SetUpTestSuite fills both, and TearDownTestSuite deletes the rows by their recorded ids and
// closes the connection.
class RightsRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        admin = std::make_unique<AdminConnection>();
        AdminConnection &a = *admin;
        // The unit between 100 and 999 with the most load rows, joined to UNIT so it exists. The
        // range keeps its id to three digits for the department user's name.
        f.unit = a.value("select first 1 l.CHAIR from LOAD l join UNIT u on u.ID = l.CHAIR where l.CHAIR between 100 and 999\n"
                         "group by l.CHAIR order by count(*) desc").toInt();
        // The busiest other unit that is neither unit itself nor a child of it by PARENT_ID. Its
        // rows are ones the department user must not write.
        f.otherUnit = a.value("select first 1 l.CHAIR from LOAD l join UNIT u on u.ID = l.CHAIR\n"
                              "where l.CHAIR <> :U and coalesce(u.PARENT_ID, 0) <> :U group by l.CHAIR order by count(*) desc",
                              {{"U", f.unit}}).toInt();
        f.ownDiscipline = a.value("select first 1 CODE from DISCIPLINE where CHAIR = :U", {{"U", f.unit}}).toString();
        f.otherDiscipline = a.value("select first 1 CODE from DISCIPLINE where CHAIR = :U", {{"U", f.otherUnit}}).toString();
        // Both the student's and the teacher's ids are drawn from the same person sequence.
        f.student = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
        // The pid is taken modulo 100000, so at most five digits follow the prefix.
        f.group = QStringLiteral("ПР%1").arg(QCoreApplication::applicationPid() % 100000);
        a.exec("insert into STUDENT_GROUP (CODE, START_YEAR) values (:G, 1901)", {{"G", f.group}});
        a.exec("insert into STUDENT (ID, F, I, O, GROUP_CODE) values (:ID, 'Правов', 'Иван', 'Иванович', :G)",
               {{"ID", f.student}, {"G", f.group}});
        f.teacherLogin = QStringLiteral("PRT%1").arg(QCoreApplication::applicationPid());
        f.teacher = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
        a.exec("insert into PERSON (ID, F, I, O, LOGIN) values (:ID, 'Проверкин', 'Петр', 'Петрович', :L)",
               {{"ID", f.teacher}, {"L", f.teacherLogin}});
        // Gives the teacher a post in unit, using the smallest post id in the dictionary.
        a.exec("insert into POST (UNIT_ID, POST, PERSON_ID) values (:U, (select min(ID) from DIC$POST), :P)",
               {{"U", f.unit}, {"P", f.teacher}});
        // One sheet in the year 1901 on the unit's own discipline, so the teacher holds marks of
        // his own department.
        a.exec("insert into SHEET (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID)\n"
               "values (1901, :D, (select min(ID) from DIC$LESSON_FORM), 'ПРАВА-1', 1, :P)",
               {{"D", f.ownDiscipline}, {"P", f.teacher}});
        f.ownSheet = a.value("select ID from SHEET where PERSON_ID = :P", {{"P", f.teacher}}).toInt();
        // One mark row, so the PREP updates on ownSheet touch a row.
        a.exec("insert into SM (SHEET_ID, STUDENT_ID) values (:S, :ST)", {{"S", f.ownSheet}, {"ST", f.student}});
        // Any sheet with marks that is not the run's own one; a null result becomes 0, which the
        // row test rejects.
        f.otherSheet = a.value("select first 1 SHEET_ID from SM where SHEET_ID <> :S", {{"S", f.ownSheet}}).toInt();
    }
    static void TearDownTestSuite() {
        AdminConnection &a = *admin;
        a.exec("delete from SHEET where PERSON_ID = :P", {{"P", f.teacher}});
        a.exec("delete from POST where PERSON_ID = :P", {{"P", f.teacher}});
        a.exec("delete from PERSON where ID = :P", {{"P", f.teacher}});
        a.exec("delete from SM where STUDENT_ID = :S", {{"S", f.student}});
        a.exec("delete from STUDENT where ID = :S", {{"S", f.student}});
        a.exec("delete from STUDENT_GROUP where CODE = :G", {{"G", f.group}});
        admin.reset();
    }

    // Static so that SetUpTestSuite, itself static, can fill them once; their definitions follow
    // the class.
    static std::unique_ptr<AdminConnection> admin;
    static Fixture f;
};

std::unique_ptr<AdminConnection> RightsRows::admin;
Fixture RightsRows::f;

// Each case runs as its role's user in a transaction that is rolled back, and the expected outcome
// is compared by name. Statements like "set X = X" change no value but still fire the row
// triggers, which is where RowRefused comes from. "rows 1" limits a statement to one row.
TEST_F(RightsRows, EachOfficeWritesOnlyItsOwnRows) {
    // Without the data found in setup, the cases would probe missing rows and prove nothing.
    ASSERT_GT(f.unit, 0);
    ASSERT_GT(f.otherUnit, 0);
    ASSERT_FALSE(f.ownDiscipline.isEmpty());
    ASSERT_FALSE(f.otherDiscipline.isEmpty());
    ASSERT_GT(f.otherSheet, 0);
    Users users(*admin);
    // Gives "KAF_<unit>_<pid>", e.g. "KAF_412_77". Characters 5 to 7, counted from 1, are then
    // exactly the three digits of the unit.
    const QString kaf = QStringLiteral("KAF_%1").arg(f.unit) + QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
    const QString u = QString::number(f.unit), o = QString::number(f.otherUnit);
    struct Case {
        QString role, user, sql;
        Outcome expected;
    };
    // Cases with an empty user get the default RTX name, which carries no unit. This is how the
    // KAFEDRA case below has no unit number.
    const QList<Case> cases = {
        // The academic year: read by everybody, moved by nobody but the administrator.
        {"MEDIC", "", "select gen_id(C_Y, 1) from rdb$database", Outcome::NoPrivilege},
        {"RECTOR", "", "select gen_id(C_Y, 1) from rdb$database", Outcome::NoPrivilege},
        {"KASSA", "", "select academic_year() from rdb$database", Outcome::Done},
        // A department: its own load, other work, hours and disciplines, nobody else's.
        {"KAFEDRA", kaf, "update LOAD set PERSON_ID = PERSON_ID where CHAIR = " + u + " rows 1", Outcome::Done},
        {"KAFEDRA", kaf, "update LOAD set PERSON_ID = PERSON_ID where CHAIR = " + o + " rows 1", Outcome::RowRefused},
        {"KAFEDRA", kaf, "update LOAD set TAG = TAG where CHAIR = " + o, Outcome::RowRefused},
        {"KAFEDRA", kaf, "update DISCIPLINE set NAME = NAME where CODE = '" + f.otherDiscipline + "'", Outcome::RowRefused},
        {"KAFEDRA", kaf, "update DISCIPLINE set NAME = NAME where CODE = '" + f.ownDiscipline + "'", Outcome::Done},
        {"KAFEDRA", kaf, "update DISCIPLINE set CHAIR = " + o + " where CODE = '" + f.ownDiscipline + "'", Outcome::RowRefused},
        {"KAFEDRA", kaf, "insert into PR (UNIT_ID, NAME, YEAR_) values (" + o + ", 'чужая работа', 2026)", Outcome::RowRefused},
        {"KAFEDRA", kaf, "insert into PR (UNIT_ID, NAME, YEAR_) values (" + u + ", 'своя работа', 2026)", Outcome::Done},
        {"KAFEDRA", kaf, "update PDH set H = H where DIS_CODE = '" + f.otherDiscipline + "'", Outcome::RowRefused},
        {"KAFEDRA", kaf, "update PDH set H = H where DIS_CODE = '" + f.ownDiscipline + "'", Outcome::Done},
        {"KAFEDRA", kaf, "update PLAN_ set XML = XML", Outcome::NoPrivilege},
        // A department user without a unit number writes no unit's rows.
        {"KAFEDRA", "", "update LOAD set PERSON_ID = PERSON_ID where CHAIR = " + u + " rows 1", Outcome::RowRefused},
        // A teacher: marks of his own sheets, disciplines of his own department.
        {"PREP", f.teacherLogin, "update SM set MARK = null where SHEET_ID = " + QString::number(f.ownSheet), Outcome::Done},
        {"PREP", f.teacherLogin, "update SM set MARK = null where SHEET_ID = " + QString::number(f.otherSheet), Outcome::RowRefused},
        // ... and moves no mark out of his sheets or into them.
        {"PREP", f.teacherLogin, "update SM set SHEET_ID = " + QString::number(f.otherSheet) + " where SHEET_ID = " + QString::number(f.ownSheet), Outcome::RowRefused},
        {"PREP", f.teacherLogin, "update SM set SHEET_ID = " + QString::number(f.ownSheet) + " where SHEET_ID = " + QString::number(f.otherSheet) + " rows 1", Outcome::RowRefused},
        {"PREP", f.teacherLogin, "update DISCIPLINE set TUTOR = " + QString::number(f.teacher) + " where CODE = '" + f.otherDiscipline + "'", Outcome::RowRefused},
        {"PREP", f.teacherLogin, "update DISCIPLINE set ANNOTATION = 'x' where CODE = '" + f.ownDiscipline + "'", Outcome::Done},
        {"PREP", f.teacherLogin, "update SHEET set DATE_ = DATE_", Outcome::NoPrivilege},
        // The cashier: the operator of an entry is the server's.
        {"KASSA", "", "update PAY set OPERATOR = 'SOMEONE' rows 1", Outcome::NoPrivilege},
        {"KASSA", "", "update PAY set HANDED = HANDED rows 1", Outcome::Done},
        // The military desk: not the payment and budget flags.
        {"OK_STUDENT", "", "update STUDENT set BUGET = 1 where ID = " + QString::number(f.student), Outcome::NoPrivilege},
        {"OK_STUDENT", "", "update STUDENT set PAYCHECK = 1 where ID = " + QString::number(f.student), Outcome::NoPrivilege},
        {"OK_STUDENT", "", "update STUDENT set COMMISSARIAT = COMMISSARIAT where ID = " + QString::number(f.student), Outcome::Done},
        // The medical office: names and fluorography, not the staff's posts and salaries or the marks.
        {"MEDIC", "", "select first 1 SALARY from POST", Outcome::NoPrivilege},
        {"MEDIC", "", "select first 1 MARK from SM", Outcome::NoPrivilege},
        {"MEDIC", "", "select first 1 F from FAMILY", Outcome::NoPrivilege},
        {"MEDIC", "", "update STUDENT set F = F rows 1", Outcome::NoPrivilege},
        {"MEDIC", "", "select first 1 PASSPORT_NUMBER from STUDENT", Outcome::NoPrivilege},
        {"MEDIC", "", "select first 1 PASSPORT_NUMBER from PERSON", Outcome::NoPrivilege},
        {"MEDIC", "", "update STUDENT_MEDIC set FLUORO = FLUORO where ID = " + QString::number(f.student), Outcome::Done},
        {"MEDIC", "", "update PERSON_MEDIC set F = F rows 1", Outcome::NoPrivilege},
        // Units are kept by the administration and the personnel department.
        {"RECTOR", "", "update UNIT set NAME = NAME where ID = " + u, Outcome::Done},
        {"KADRY", "", "update UNIT set NAME = NAME where ID = " + u, Outcome::Done},
        {"SECRETARY", "", "update UNIT set NAME = NAME where ID = " + u, Outcome::NoPrivilege},
        // Tuition charges are the accounts office's.
        {"SECRETARY", "", "insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT) values (" + QString::number(f.student) + ", current_date, -1)", Outcome::NoPrivilege},
        {"KASSA", "", "insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT) values (" + QString::number(f.student) + ", current_date, -1)", Outcome::Done},
        // Announcing a new version is the administration's.
        {"KASSA", "", "execute procedure NEW_VERSION", Outcome::NoPrivilege},
        {"RECTOR", "", "execute procedure NEW_VERSION", Outcome::Done},
        // The new offices: the library and admissions write their own tables only.
        {"BIBLIO", "", "update BOOK set NAME = NAME rows 1", Outcome::Done},
        {"BIBLIO", "", "select first 1 F from STUDENT", Outcome::NoPrivilege},
        {"PRIEM", "", "update STUDENT set F = F where ID = " + QString::number(f.student), Outcome::Done},
        {"PRIEM", "", "select first 1 AMOUNT from PAY", Outcome::NoPrivilege},
        {"UMU", "", "update LOAD set PERSON_ID = PERSON_ID where CHAIR = " + o + " rows 1", Outcome::Done},
        {"UMU", "", "select first 1 PASSPORT_NUMBER from PERSON", Outcome::NoPrivilege},
    };
    // Users with the same role and name are shared between cases, because of() returns the one
    // already made.
    for (const Case &c : cases) {
        SCOPED_TRACE((c.role + " " + c.user + ": " + c.sql).toStdString());
        RoleSession s(users.of(c.role, c.user));
        QString message;
        EXPECT_EQ(name(s.run(c.sql, &message)), std::string(name(c.expected))) << message.toStdString();
    }
}

TEST_F(RightsRows, ChatMessagesAreReadByTheirSenderAndAddresseesOnly) {
    Users users(*admin);
    const auto &kassa = users.of(QStringLiteral("KASSA"));
    const auto &medic = users.of(QStringLiteral("MEDIC"));
    const QString text = QStringLiteral("личное %1").arg(QCoreApplication::applicationPid());
    {
        RoleSession k(kassa);
        // Committed by hand rather than through run(), which always rolls back, so other users'
        // sessions can see the messages.
        k.tr.startTransaction();
        TpFIBQuery q;
        q.setDatabase(&k.db);
        q.setTransaction(&k.tr);
        // SOURCER takes the addressee here: a user's name, a role's name, or null for everybody.
        q.setSQL(QStringLiteral("insert into CHAT (MSG, SOURCER) values (:M, :TO)"));
        q.setParamValue(QStringLiteral("M"), text + QStringLiteral(" для MEDIC"));
        q.setParamValue(QStringLiteral("TO"), medic.name);
        q.execQuery();
        q.setParamValue(QStringLiteral("M"), text + QStringLiteral(" для роли KASSA"));
        q.setParamValue(QStringLiteral("TO"), QStringLiteral("KASSA"));
        q.execQuery();
        q.setParamValue(QStringLiteral("M"), text + QStringLiteral(" всем"));
        q.setParamValue(QStringLiteral("TO"), QVariant());
        q.execQuery();
        k.tr.commit();
    }
    // A fresh session for each reader. "order by MSG" fixes the order the expected strings list,
    // and the starting-with filter keeps out other runs' messages.
    auto seen = [&](const kalmora::test::ServerUser &u) {
        RoleSession s(u);
        QStringList out;
        for (const QVariantList &r : kalmora::test::selectRows(
                 s.db, QStringLiteral("select MSG from CHAT_INBOX where MSG starting with :T order by MSG"), {{"T", text}}))
            out << r[0].toString();
        return out.join(QStringLiteral("; ")).toStdString();
    };
    const QString p = text;
    // The addressed user sees his own message and the one to everybody, but not the one sent to
    // the KASSA role.
    EXPECT_EQ(seen(medic), (p + " всем; " + p + " для MEDIC").toStdString());
    EXPECT_EQ(seen(users.of(QStringLiteral("SECRETARY"))), (p + " всем").toStdString());
    // A second KASSA user, not the sender, sees the role's message through the role alone.
    EXPECT_EQ(seen(users.of(QStringLiteral("KASSA"), QStringLiteral("RTX_K2_%1").arg(QCoreApplication::applicationPid()))),
              (p + " всем; " + p + " для роли KASSA").toStdString());
    // The sender sees all three, including those sent to others.
    EXPECT_EQ(seen(kassa), (p + " всем; " + p + " для MEDIC; " + p + " для роли KASSA").toStdString());
    RoleSession m(medic);
    // The base table stays closed to a reader; messages are read only through CHAT_INBOX.
    EXPECT_EQ(m.run(QStringLiteral("select first 1 MSG from CHAT")), Outcome::NoPrivilege);
    // The messages were committed, so they are removed through the administrator's connection.
    admin->exec("delete from CHAT where MSG starting with :T", {{"T", text}});
}

// Adds two load rows in 1901 to each unit, one with no teacher and one with the run's teacher.
// Then, as the unit's department user, it runs UPDATE_LOAD2 and reads the rows back in the same
// transaction before rolling back. The own unit must lose its unassigned row and keep the assigned
// one at 0 hours; the other unit's rows must keep 5.
TEST_F(RightsRows, ADepartmentRebuildsOnlyItsOwnLoad) {
    // A year nobody studies in: the plans give it no load, so a rebuild deletes its rows nobody is
    // assigned to and sets the others to zero hours, in the units the user may write.
    const int year = 1901;
    AdminConnection &a = *admin;
    const QString insert = QStringLiteral(
        "insert into LOAD (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, H1, CHAIR, PERSON_ID)\n"
        "values (:Y, :D, (select min(ID) from DIC$LESSON_FORM), :A, 1, 5, :U, :P)");
    // Same inserts for both units, so any difference in the result comes from which unit the user
    // may write.
    for (const auto &[d, u] : {std::pair{f.ownDiscipline, f.unit}, std::pair{f.otherDiscipline, f.otherUnit}}) {
        a.exec(insert, {{"Y", year}, {"D", d}, {"A", "ПРАВА-свободная"}, {"U", u}, {"P", QVariant()}});
        a.exec(insert, {{"Y", year}, {"D", d}, {"A", "ПРАВА-с преподавателем"}, {"U", u}, {"P", f.teacher}});
    }
    Users users(a);
    RoleSession s(users.of(QStringLiteral("KAFEDRA"), QStringLiteral("KAF_%1_%2").arg(f.unit).arg(QCoreApplication::applicationPid())));
    // Started by hand so the select below sees the procedure's changes before the rollback throws
    // them away.
    s.tr.startTransaction();
    {
        TpFIBQuery q;
        q.setDatabase(&s.db);
        q.setTransaction(&s.tr);
        q.setSQL(QStringLiteral("execute procedure UPDATE_LOAD2(:Y)"));
        q.setParamValue(QStringLiteral("Y"), year);
        EXPECT_NO_THROW(q.execQuery());
    }
    QStringList rows;
    for (const QVariantList &r : kalmora::test::selectRows(
             s.db, QStringLiteral("select CHAIR, AUDIENCE, H1 from LOAD where YEAR_ = :Y order by CHAIR, AUDIENCE"), {{"Y", year}}))
        rows << QStringLiteral("%1 %2 %3").arg(r[0].toInt() == f.unit ? "своя" : "чужая", r[1].toString()).arg(r[2].toDouble());
    s.tr.rollback();
    // The rollback removed only the procedure's effects; the rows the administrator inserted are
    // deleted here.
    a.exec("delete from LOAD where YEAR_ = :Y", {{"Y", year}});
    const QStringList expected = {QStringLiteral("своя ПРАВА-с преподавателем 0"), QStringLiteral("чужая ПРАВА-с преподавателем 5"),
                                  QStringLiteral("чужая ПРАВА-свободная 5")};
    // Both lists are sorted before the comparison, so row order from the server does not matter.
    QStringList sorted = rows;
    sorted.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(sorted.join(QStringLiteral("; ")).toStdString(), want.join(QStringLiteral("; ")).toStdString());
}

} // namespace
