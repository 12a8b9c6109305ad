// The connection's privileges as the server grants them (RDB$USER_PRIVILEGES of the user, its role
// and PUBLIC), each answer of the reader checked against what the server does with the statement
// itself; datasets that offer only the writes the server allows, read-only columns without a
// column's update, a select the server refuses, and a report query refused in the user's words.
#include "dbtest.h"

#include "frxFIBComponents.h"
#include "frxclass.h"

#include <QSignalSpy>

#include <ibase.h>
#include <iberror.h>

using dbtest::Connection;

namespace {

// Objects of this program's own database; users are the server's, so they carry the process id.
const QString kUser = QStringLiteral("PV_U%1").arg(QCoreApplication::applicationPid());
const QString kAdminUser = QStringLiteral("PV_A%1").arg(QCoreApplication::applicationPid());
kalmora::test::ServerUser g_user, g_admin;

// Tables, view, sequences, procedures and roles are created once for the whole suite and are not
// dropped by TearDownTestSuite, which removes only the two server users.
class PrivilegesTest : public ::testing::Test {
protected:
    // Objects are created before the roles and grants that name them, and the grants to kUser and
    // kAdminUser are issued only after createUser has made those users.
    static void SetUpTestSuite() {
        Connection c;
        // Every statement runs through the owner's connection c; fromUtf8 keeps the Cyrillic row
        // values intact.
        auto ddl = [&c](const char *sql) { c.exec(QString::fromUtf8(sql)); };
        ddl("create table PV_T (ID integer not null primary key, A varchar(20), B varchar(20), C integer)");
        ddl("create table PV_U (ID integer not null primary key, B varchar(20))");
        ddl("create table PV_SECRET (ID integer not null primary key, B varchar(20))");
        // The view is a separate object for privileges: PV_R1's select on PV_T does not reach
        // PV_V, which only PV_R2 gets below.
        ddl("create view PV_V (ID, B) as select ID, B from PV_T");
        ddl("create sequence PV_G");
        ddl("create sequence PV_G2");
        ddl("create procedure PV_P as begin end");
        ddl("create procedure PV_Q as begin end");
        // One row per table gives update and delete statements a row to touch; the report test
        // later expects exactly this one PV_U row.
        ddl("insert into PV_T values (1, 'альфа', 'бета', 3)");
        ddl("insert into PV_U values (1, 'гамма')");
        ddl("create role PV_R1");
        ddl("create role PV_R2");
        // The role: read, add and one column of PV_T; the procedure and the generator.
        ddl("grant select, insert on PV_T to PV_R1");
        // Only column A: B and C of PV_T stay without update for PV_R1, which makes B read-only
        // and C refused in the dataset test.
        ddl("grant update (A) on PV_T to PV_R1");
        ddl("grant execute on procedure PV_P to PV_R1");
        ddl("grant usage on sequence PV_G to PV_R1");
        // The user itself: deleting from PV_T, every column of PV_U.
        kalmora::test::AdminConnection admin(dbtest::database());
        g_user = kalmora::test::createUser(admin, kUser);
        g_admin = kalmora::test::createUser(admin, kAdminUser);
        c.exec(QStringLiteral("grant delete on PV_T to %1").arg(kUser));
        c.exec(QStringLiteral("grant update on PV_U to %1").arg(kUser));
        c.exec(QStringLiteral("grant PV_R1 to %1").arg(kUser));
        c.exec(QStringLiteral("grant PV_R2 to %1").arg(kUser));
        // RDB$ADMIN is granted as a role, so AdministratorsMayDoEverything shows it only takes
        // effect when the session connects with it.
        c.exec(QStringLiteral("grant RDB$ADMIN to %1").arg(kAdminUser));
        // Everybody reads PV_U; the other role has everything on the view, which the first does not.
        ddl("grant select on PV_U to PUBLIC");
        ddl("grant all on PV_V to PV_R2");
        ddl("grant execute on procedure PV_Q to PV_R2");
    }
    static void TearDownTestSuite() {
        kalmora::test::AdminConnection admin(dbtest::database());
        // Each drop is tried on its own, and its exception is swallowed, so a failure for one user
        // still lets the other be dropped.
        for (const QString &u : {kUser, kAdminUser})
            try {
                kalmora::test::dropUser(admin, u);
            } catch (const std::exception &) {
            }
    }

    // A connection of the test user (with `role`, none when empty), reading and writing in one
    // transaction that every check rolls back.
    struct Session {
        TpFIBDatabase db;
        TpFIBTransaction tr;
        // An empty role adds no sql_role_name, so the connection has only the user's own and
        // PUBLIC's privileges.
        Session(const kalmora::test::ServerUser &u, const QString &role) {
            db.setDatabaseName(dbtest::database());
            db.setConnectParams({QStringLiteral("user_name=") + u.name, QStringLiteral("password=") + u.password,
                                 QStringLiteral("lc_ctype=WIN1251")});
            if (!role.isEmpty())
                db.setConnectParam(QStringLiteral("sql_role_name"), role);
            // nowait makes a lock conflict raise at once instead of blocking a check.
            tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                            QStringLiteral("read_committed")});
            tr.setDefaultDatabase(&db);
            db.open();
        }
        // Rolling back before close ensures nothing a check wrote stays in the database for later
        // tests.
        ~Session() {
            if (tr.inTransaction())
                tr.rollback();
            db.close();
        }
        // What the server does with the statement: false when it refuses it for lack of
        // privileges; any other outcome (done, or refused for another reason) is true. Undone.
        bool serverRuns(const QString &sql) {
            TpFIBQuery q;
            q.setDatabase(&db);
            q.setTransaction(&tr);
            q.setSQL(sql);
            bool runs = true;
            try {
                q.execQuery();
                // The cursor is closed before the rollback below.
                q.close();
            } catch (const EFIBError &e) {
                // Only isc_no_priv counts as a refusal; any other server error leaves runs true,
                // because the privilege itself was not what stopped it.
                runs = !e.hasCode(isc_no_priv);
            }
            // Rolling back after every statement keeps one check from seeing another's work, e.g.
            // a second insert of ID -1 hitting the primary key.
            if (tr.inTransaction())
                tr.rollback();
            return runs;
        }
    };
};

// The statement that needs just the right asked about (a select needs the privilege only for the
// columns it reads, and a condition reads columns too).
QString statementFor(TFIBRight right, const QString &object, const QString &column) {
    // Each statement touches only what the right covers: select reads ID alone, and the update
    // assigns a column to itself so no value changes.
    switch (right) {
    case TFIBRight::Select:
        return QStringLiteral("select first 1 ID from %1").arg(object);
    case TFIBRight::Insert:
        return QStringLiteral("insert into %1 (ID) values (-1)").arg(object);
    case TFIBRight::Update:
        return QStringLiteral("update %1 set %2 = %2").arg(object, column);
    case TFIBRight::Delete:
        return QStringLiteral("delete from %1").arg(object);
    case TFIBRight::Execute:
        return QStringLiteral("execute procedure %1").arg(object);
    case TFIBRight::Usage:
        // gen_id with step 0 reads the generator without advancing it, and still needs usage.
        return QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(object);
    }
    // Reached only for a right outside the listed cases; the empty string is returned.
    return {};
}

// granted is the expected answer of both the reader and the server; why is only shown in the
// failure trace.
struct Case {
    const char *role;  // the connection's role ("" none)
    TFIBRight right;
    const char *object;
    const char *column;
    bool granted;
    const char *why;
};

TEST_F(PrivilegesTest, ReaderAnswersAsTheServerDoes) {
    const Case cases[] = {
        {"PV_R1", TFIBRight::Select, "PV_T", "", true, "select granted to the role"},
        {"PV_R1", TFIBRight::Insert, "PV_T", "", true, "insert granted to the role"},
        {"PV_R1", TFIBRight::Update, "PV_T", "A", true, "the role's column-level update"},
        {"PV_R1", TFIBRight::Update, "PV_T", "B", false, "a column outside the column-level update"},
        {"PV_R1", TFIBRight::Delete, "PV_T", "", true, "delete granted to the user itself"},
        {"PV_R1", TFIBRight::Execute, "PV_P", "", true, "execute granted to the role"},
        {"PV_R1", TFIBRight::Execute, "PV_Q", "", false, "execute granted to another role only"},
        {"PV_R1", TFIBRight::Usage, "PV_G", "", true, "usage of the generator granted to the role"},
        {"PV_R1", TFIBRight::Usage, "PV_G2", "", false, "a generator without usage"},
        {"PV_R1", TFIBRight::Select, "PV_U", "", true, "select granted to PUBLIC"},
        {"PV_R1", TFIBRight::Update, "PV_U", "B", true, "the user's table-level update covers every column"},
        {"PV_R1", TFIBRight::Insert, "PV_U", "", false, "nobody has insert on PV_U"},
        {"PV_R1", TFIBRight::Select, "PV_V", "", false, "the view is another role's"},
        {"PV_R1", TFIBRight::Update, "PV_V", "B", false, "the view is another role's"},
        {"PV_R1", TFIBRight::Select, "PV_SECRET", "", false, "nothing granted at all"},
        {"PV_R2", TFIBRight::Select, "PV_V", "", true, "the other role, connected with it"},
        {"PV_R2", TFIBRight::Select, "PV_T", "", false, "the first role's grant does not follow the user"},
        {"PV_R2", TFIBRight::Delete, "PV_T", "", true, "the user's own grant goes with any role"},
        {"", TFIBRight::Select, "PV_T", "", false, "without a role only the user's and PUBLIC's"},
        {"", TFIBRight::Select, "PV_U", "", true, "PUBLIC's select without a role"},
        {"", TFIBRight::Update, "PV_U", "B", true, "the user's own update without a role"},
    };
    // One session per role, "" meaning none; each pass checks only the cases whose role matches
    // the session's.
    for (const char *role : {"PV_R1", "PV_R2", ""}) {
        Session s(g_user, QString::fromLatin1(role));
        const TFIBPrivileges &p = s.db.privileges();
        // ASSERT ends the test here, since every later check depends on privileges having been
        // read.
        ASSERT_TRUE(p.known());
        EXPECT_FALSE(p.isAdmin());
        EXPECT_EQ(p.user(), kUser);
        for (const Case &c : cases) {
            if (QString::fromLatin1(c.role) != QString::fromLatin1(role))
                continue;
            const QString object = QString::fromLatin1(c.object), column = QString::fromLatin1(c.column);
            // rightText renders the right with its object and column for the trace line.
            SCOPED_TRACE(QStringLiteral("%1: %2 %3").arg(QString::fromLatin1(role), TFIBPrivileges::rightText(c.right, object, column),
                                                         QString::fromLatin1(c.why))
                             .toStdString());
            EXPECT_EQ(p.allows(c.right, object, column), c.granted);
            // Only Update uses the column; for the other rights ID supplies a name when the case
            // has none.
            EXPECT_EQ(s.serverRuns(statementFor(c.right, object, column.isEmpty() ? QStringLiteral("ID") : column)),
                      c.granted);
            // Names as program code spells them.
            EXPECT_EQ(p.allows(c.right, object.toLower(), column.toLower()), c.granted);
        }
    }
    // Column-level update: some column may be updated, not every one.
    Session s(g_user, QStringLiteral("PV_R1"));
    // canUpdate is true because column A may be updated, while canUpdateEveryColumn is false as B
    // and C may not; on PV_U the user's table-level grant covers every column.
    EXPECT_TRUE(s.db.privileges().canUpdate(QStringLiteral("PV_T")));
    EXPECT_FALSE(s.db.privileges().canUpdateEveryColumn(QStringLiteral("PV_T")));
    EXPECT_TRUE(s.db.privileges().canUpdateEveryColumn(QStringLiteral("PV_U")));
    EXPECT_FALSE(s.db.privileges().canUpdate(QStringLiteral("PV_SECRET")));
}

TEST_F(PrivilegesTest, AdministratorsMayDoEverything) {
    // The test's default connection, expected to count as administrator.
    Connection sysdba;
    EXPECT_TRUE(sysdba.db->privileges().isAdmin());
    Session admin(g_admin, QStringLiteral("RDB$ADMIN"));
    EXPECT_TRUE(admin.db.privileges().isAdmin());
    Session plain(g_admin, QString());
    EXPECT_FALSE(plain.db.privileges().isAdmin()) << "the role RDB$ADMIN counts only when connected with it";
    // For each session the reader and the server must agree: both allow everything for the
    // RDB$ADMIN session, both refuse for the plain one.
    for (Session *s : {&admin, &plain}) {
        const bool isAdmin = s->db.privileges().isAdmin();
        EXPECT_EQ(s->db.privileges().canSelect(QStringLiteral("PV_SECRET")), isAdmin);
        EXPECT_EQ(s->serverRuns(QStringLiteral("select first 1 ID from PV_SECRET")), isAdmin);
        EXPECT_EQ(s->db.privileges().canUpdate(QStringLiteral("PV_T"), QStringLiteral("B")), isAdmin);
        EXPECT_EQ(s->serverRuns(QStringLiteral("update PV_T set B = B")), isAdmin);
    }
    // Without a connection nothing is known, and nothing is refused before the server does.
    TpFIBDatabase none;
    // With no connection opened, nothing has been read and the reader does not refuse anything.
    EXPECT_FALSE(none.privileges().known());
    EXPECT_TRUE(none.privileges().canDelete(QStringLiteral("PV_SECRET")));
}

TEST_F(PrivilegesTest, PrivilegesAreReadOncePerConnection) {
    Session s(g_user, QStringLiteral("PV_R1"));
    // The first call reads the privileges for this connection.
    EXPECT_FALSE(s.db.privileges().canInsert(QStringLiteral("PV_U")));
    Connection sysdba;
    // Granted from another connection while the session stays open.
    sysdba.exec(QStringLiteral("grant insert on PV_U to %1").arg(kUser));
    // The answer is unchanged because the reader keeps what it read for the life of the
    // connection.
    EXPECT_FALSE(s.db.privileges().canInsert(QStringLiteral("PV_U"))) << "kept for the connection";
    s.db.close();
    // Reconnecting makes the next call read the privileges again.
    s.db.open();
    EXPECT_TRUE(s.db.privileges().canInsert(QStringLiteral("PV_U"))) << "read again by a new connection";
    sysdba.exec(QStringLiteral("revoke insert on PV_U from %1").arg(kUser));
    // forgetPrivileges drops the kept privileges without reconnecting, so the revoke is seen by
    // the next call.
    s.db.forgetPrivileges();
    EXPECT_FALSE(s.db.privileges().canInsert(QStringLiteral("PV_U")));
}

TEST_F(PrivilegesTest, DatasetOffersOnlyTheWritesTheServerAllows) {
    Session s(g_user, QStringLiteral("PV_R1"));
    // Generated statements: insert and delete granted, update of column A only.
    TpFIBDataSet t;
    t.setObjectName(QStringLiteral("fdsT"));
    t.setDatabase(&s.db);
    t.setSelectSQL(QStringLiteral("select ID, A, B, C from PV_T order by ID"));
    // With an update table and key fields set, the dataset generates its own insert, update and
    // delete for PV_T.
    t.autoUpdateOptions().UpdateTableName = QStringLiteral("PV_T");
    t.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    t.open();
    EXPECT_TRUE(t.canInsert());
    EXPECT_TRUE(t.canDelete());
    EXPECT_TRUE(t.canEdit()) << "column A may be updated";
    EXPECT_FALSE(t.fieldByName(QStringLiteral("A")).readOnly());
    EXPECT_TRUE(t.fieldByName(QStringLiteral("B")).readOnly());
    // C is refused like B, since the role's update covers only A.
    EXPECT_TRUE(t.serverRefusesUpdateOf(t.findField(QStringLiteral("C"))));
    // Writing a read-only field raises on the client before any statement reaches the server.
    EXPECT_THROW(t.fieldByName(QStringLiteral("B")).setValue(QStringLiteral("x")), EDatabaseError);
    t.edit();
    t.fieldByName(QStringLiteral("A")).setValue(QStringLiteral("новое"));
    // The generated update writes only column A, which the role may update.
    EXPECT_NO_THROW(t.post()) << "the server takes what the dataset offered";
    // A new record takes every column: the insert is the table's.
    t.insert();
    EXPECT_FALSE(t.fieldByName(QStringLiteral("B")).readOnly());
    t.cancel();
    EXPECT_TRUE(t.fieldByName(QStringLiteral("B")).readOnly());
    // Undoes the posted change to A.
    s.tr.rollback();

    // The same table through columns the role may not update: nothing to edit.
    TpFIBDataSet bc;
    bc.setObjectName(QStringLiteral("fdsBC"));
    bc.setDatabase(&s.db);
    bc.setSelectSQL(QStringLiteral("select ID, B, C from PV_T order by ID"));
    bc.autoUpdateOptions().UpdateTableName = QStringLiteral("PV_T");
    bc.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    bc.open();
    // Neither B nor C may be updated, so the dataset cannot be edited at all.
    EXPECT_FALSE(bc.canEdit());
    // serverRefusal gives the refused right in the user's language, as used in the message below.
    EXPECT_EQ(bc.serverRefusal(TUpdateKind::ukModify), QStringLiteral("изменение PV_T"));
    try {
        bc.edit();
        ADD_FAILURE() << "edit() of a dataset the server does not let the user change";
    } catch (const EDatabaseError &e) {
        // edit() raises with the refusal text behind a fixed prefix.
        EXPECT_EQ(e.message(), QStringLiteral("Нет прав на сервере: изменение PV_T"));
    }

    // Given statements: the table they name decides; a given update of column B is refused.
    TpFIBDataSet given;
    given.setObjectName(QStringLiteral("fdsGiven"));
    given.setDatabase(&s.db);
    given.setSelectSQL(QStringLiteral("select ID, B from PV_U order by ID"));
    given.setInsertSQL(QStringLiteral("insert into PV_U (ID, B) values (:ID, :B)"));
    // The given update names PV_T even though the select reads PV_U; it writes B, which PV_R1 may
    // not update there.
    given.setUpdateSQL(QStringLiteral("update PV_T set B = :B where ID = :OLD_ID"));
    // PV_Q may be executed only by PV_R2, so deleting is refused for this session.
    given.setDeleteSQL(QStringLiteral("execute procedure PV_Q"));
    given.open();
    EXPECT_FALSE(given.canInsert());
    EXPECT_EQ(given.serverRefusal(TUpdateKind::ukInsert), QStringLiteral("добавление записей в PV_U"));
    // writtenColumn maps field B to the column the given update assigns it to.
    EXPECT_EQ(given.writtenColumn(given.findField(QStringLiteral("B"))), QStringLiteral("B"));
    EXPECT_FALSE(given.canEdit());
    EXPECT_TRUE(given.fieldByName(QStringLiteral("B")).readOnly());
    EXPECT_FALSE(given.canDelete());
    EXPECT_EQ(given.serverRefusal(TUpdateKind::ukDelete), QStringLiteral("выполнение PV_Q"));
    // Switching to PV_U, where the user's own update covers B, makes editing possible again
    // without reopening.
    given.setUpdateSQL(QStringLiteral("update PV_U set B = :B where ID = :OLD_ID"));
    EXPECT_TRUE(given.canEdit());
    EXPECT_FALSE(given.fieldByName(QStringLiteral("B")).readOnly());

    // New keys from a generator the role may not use.
    TpFIBDataSet gen;
    gen.setObjectName(QStringLiteral("fdsGen"));
    gen.setDatabase(&s.db);
    gen.setSelectSQL(QStringLiteral("select ID, A from PV_T"));
    gen.autoUpdateOptions().UpdateTableName = QStringLiteral("PV_T");
    gen.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    gen.autoUpdateOptions().GeneratorName = QStringLiteral("PV_G2");
    // With the key taken before post, an insert needs usage of the generator; PV_G2 has none, and
    // the check works without opening the dataset.
    gen.autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgBeforePost;
    EXPECT_FALSE(gen.canInsert());
    gen.autoUpdateOptions().GeneratorName = QStringLiteral("PV_G");
    EXPECT_TRUE(gen.canInsert());

    // The administrator's datasets are not restricted.
    Connection sysdba;
    TpFIBDataSet all;
    all.setDatabase(sysdba.db.get());
    all.setSelectSQL(QStringLiteral("select ID, B from PV_SECRET"));
    all.autoUpdateOptions().UpdateTableName = QStringLiteral("PV_SECRET");
    all.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    all.open();
    // The administrator session is restricted in none of the three writes, even on PV_SECRET.
    EXPECT_TRUE(all.canInsert() && all.canEdit() && all.canDelete());
}

TEST_F(PrivilegesTest, SelectTheServerRefusesLeavesTheDatasetClosed) {
    Session s(g_user, QStringLiteral("PV_R1"));
    TpFIBDataSet v;
    v.setObjectName(QStringLiteral("fdsV"));
    v.setDatabase(&s.db);
    v.setSelectSQL(QStringLiteral("select ID, B from PV_V"));
    try {
        v.open();
        ADD_FAILURE() << "a refused select raises by default";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.hasCode(isc_no_priv));
    }
    // The refusal is kept even though open raised; the server names the view a table.
    EXPECT_EQ(v.readRefusal(), QStringLiteral("таблица PV_V")) << "the server names a view a table";
    // The spy counts changes of readRefusal from here on, so the PV_V refusal above is not among
    // them.
    QSignalSpy spy(&v, &TpFIBDataSet::readRefusalChanged);
    // With refusals tolerated, a refused select leaves the dataset closed instead of raising.
    v.setTolerateReadRefusal(true);
    v.setSelectSQL(QStringLiteral("select ID, B from PV_SECRET"));
    EXPECT_NO_THROW(v.open());
    EXPECT_FALSE(v.active());
    EXPECT_EQ(v.readRefusal(), QStringLiteral("таблица PV_SECRET"));
    // The single change is from the PV_V refusal to the PV_SECRET one.
    ASSERT_EQ(spy.count(), 1);
    // Another error is no refusal: it raises as ever.
    v.setSelectSQL(QStringLiteral("select NO_SUCH_COLUMN from PV_T"));
    // An unknown column is no privilege refusal, so it raises even while refusals are tolerated,
    // and readRefusal is not changed.
    EXPECT_THROW(v.open(), EFIBError);
    v.setSelectSQL(QStringLiteral("select ID, B from PV_U"));
    v.open();
    EXPECT_TRUE(v.active());
    EXPECT_TRUE(v.readRefusal().isEmpty());
    // The successful open clears the refusal, giving the second change.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(PrivilegesTest, ReportQueryTheServerRefusesSaysSo) {
    Session s(g_user, QStringLiteral("PV_R1"));
    TfrxFIBComponents reports;
    reports.setDefaultDatabase(&s.db);
    try {
        // The report component's error wraps the server's refusal in a message for the user with
        // advice whom to ask.
        reports.query(QStringLiteral("select ID, B from PV_SECRET"), {});
        ADD_FAILURE() << "the server refuses the query";
    } catch (const EfrxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет прав на чтение данных отчёта: таблица PV_SECRET. Обратитесь к "
                                              "администратору базы данных."));
    }
    // PUBLIC's select lets the same session read PV_U, whose one row was inserted in
    // SetUpTestSuite.
    EXPECT_EQ(reports.query(QStringLiteral("select B from PV_U"), {})->rowCount(), 1);
}

} // namespace
