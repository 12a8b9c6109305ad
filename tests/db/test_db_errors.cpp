// Database errors: every kind classified with its GDS codes and the server's text, the error handler
// replacing or silencing errors, bad connections, the two-connection lock conflict, the security
// service and the SQL monitor (which never shows a password).
#include "FIBUserMessages.h"
#include "dbtest.h"

#include <QCoreApplication>

#include <ibase.h>
#include <iberror.h>

#include <QRandomGenerator>
#include <QTcpServer>

using dbtest::Connection;

namespace {

class ErrorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral("create table ER_PARENT (ID integer not null primary key, NAME varchar(20) not null unique)"));
        c.exec(QStringLiteral("create table ER_CHILD (ID integer not null primary key, "
                              "PARENT_ID integer references ER_PARENT(ID), AMOUNT integer check (AMOUNT >= 0))"));
        c.exec(QStringLiteral("create exception ER_NO_WAY 'Так нельзя'"));
        c.exec(QStringLiteral("create procedure ER_FAIL as begin exception ER_NO_WAY; end"));
        c.exec(QStringLiteral("insert into ER_PARENT values (1, 'Иванов')"));
    }

    // Runs a statement in the connection's transaction and returns the error it raised.
    EFIBError errorOf(const QString &sql) {
        TpFIBQuery q;
        q.setDatabase(c.db.get());
        q.setSQL(sql);
        try {
            q.execQuery();
        } catch (const EFIBError &e) {
            // Rolling back before returning keeps a failed statement from leaving the transaction
            // open, so each call starts in a clean transaction and the next case is not affected.
            c.tr->rollback();
            return e;
        }
        // Rollback also happens when nothing was raised, so an insert that wrongly succeeded does
        // not stay around and disturb later cases.
        c.tr->rollback();
        ADD_FAILURE() << "no error from " << sql.toStdString();
        // An empty error is returned so the caller's checks still run; they then fail too, against
        // its empty message and zero codes.
        return EFIBError(QString(), {}, 0);
    }

    // Each test gets its own fixture object, so each test works through this one connection and
    // its transaction c.tr.
    Connection c;
};

// Returns 12 lowercase Latin letters: bounded(26) yields 0..25, added to 'a'. Because the value is
// random, it cannot match a real password, and a test can search for it in messages and traces.
QString randomPassword() {
    QString s;
    for (int i = 0; i < 12; ++i)
        s += QChar('a' + QRandomGenerator::global()->bounded(26));
    return s;
}

} // namespace

// For each statement the raised error must have the expected kind and contain the GDS code through
// hasCode. Its message must contain the given piece, it must keep the statement text exactly as
// sent, and it must carry a non-zero SQL code.
TEST_F(ErrorsTest, EachKindIsClassifiedWithCodesAndReadableText) {
    struct Case {
        const char *sql;
        TKindIBError kind;
        qint64 code;
        const char *text;  // part of the message, as the user reads it
    };
    // The seeded row (1, 'Иванов') is the target of both unique cases. A duplicate NAME must show
    // the duplicated value, and a duplicate primary key ID 1 must name the table; both count as
    // keUniqueViolation. The piece "alidation" matches whether or not the server capitalises the
    // first letter.
    const Case cases[] = {
        {"insert into ER_PARENT (ID, NAME) values (2, null)", TKindIBError::keValidation, isc_not_valid,
         "alidation error for column"},
        {"insert into ER_PARENT (ID, NAME) values (3, 'Иванов')", TKindIBError::keUniqueViolation,
         isc_unique_key_violation, "Иванов"},
        {"insert into ER_PARENT (ID, NAME) values (1, 'Другой')", TKindIBError::keUniqueViolation,
         isc_unique_key_violation, "ER_PARENT"},
        {"insert into ER_CHILD (ID, PARENT_ID) values (1, 99)", TKindIBError::keForeignKey, isc_foreign_key,
         "FOREIGN KEY"},
        {"insert into ER_CHILD (ID, PARENT_ID, AMOUNT) values (2, 1, -5)", TKindIBError::keCheck,
         isc_check_constraint, "CHECK"},
        {"execute procedure ER_FAIL", TKindIBError::keUserException, isc_except, "Так нельзя"},
        {"select * from NO_SUCH_TABLE", TKindIBError::keOther, isc_dsql_error, "NO_SUCH_TABLE"},
    };
    for (const Case &k : cases) {
        const EFIBError e = errorOf(QString::fromUtf8(k.sql));
        EXPECT_EQ(e.kind(), k.kind) << k.sql;
        EXPECT_TRUE(e.hasCode(k.code)) << k.sql;
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.text))) << k.sql << ": " << e.message().toStdString();
        // Compared without a message, so a mismatch shows only the two strings.
        EXPECT_EQ(e.sqlText(), QString::fromUtf8(k.sql));
        EXPECT_NE(e.sqlCode(), 0) << k.sql;
    }
}

// A handler created in scope hears errors raised by queries; leaving the scope destroys it, and
// the final check shows that it stops hearing them.
TEST_F(ErrorsTest, HandlerReplacesOrSilencesErrorsAndSeesEveryKind) {
    QList<TKindIBError> seen;
    {
        TpFibErrorHandler handler;
        handler.setObjectName(QStringLiteral("pFibErrorHandler1"));
        // Captures seen by reference, so it must not outlive this scope. Throwing replaces the
        // database error with whatever is thrown. Clearing doRaise turns the error into an
        // EFIBAbort instead of an EFIBError, as the check-constraint case below expects.
        handler.OnFIBErrorEvent = [&](TpFibErrorHandler &, EFIBError &e, TKindIBError kind, bool &doRaise) {
            seen << kind;
            if (e.message().contains(QLatin1String("alidation error for column ")))
                throw std::runtime_error(e.message().toStdString());
            if (kind == TKindIBError::keCheck)
                doRaise = false;
        };
        TpFIBQuery q;
        q.setDatabase(c.db.get());
        q.setSQL(QStringLiteral("insert into ER_PARENT (ID, NAME) values (5, null)"));
        try {
            // ID 5 with a null NAME breaks NOT NULL, so the handler throws std::runtime_error. The
            // EFIBError catch therefore must never be reached.
            q.execQuery();
            FAIL() << "no error";
        } catch (const EFIBError &) {
            FAIL() << "the database error was not replaced";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("alidation error for column"), std::string::npos);
        }
        // AMOUNT -1 breaks the check. The handler sets doRaise to false, so the caller sees
        // EFIBAbort rather than the database error.
        q.setSQL(QStringLiteral("insert into ER_CHILD (ID, PARENT_ID, AMOUNT) values (7, 1, -1)"));
        EXPECT_THROW(q.execQuery(), EFIBAbort);
        // PARENT_ID 77 does not exist. The handler neither throws nor clears doRaise for a foreign
        // key, so the original EFIBError reaches the caller.
        q.setSQL(QStringLiteral("insert into ER_CHILD (ID, PARENT_ID) values (8, 77)"));
        EXPECT_THROW(q.execQuery(), EFIBError);
        // Clears whatever the failed statements left in the connection's transaction before the
        // next part.
        c.tr->rollback();
        // Options limit the kinds the handler hears of.
        handler.setOptions({TKindIBError::keForeignKey});
        // With options limited to keForeignKey, a check violation is not reported to the handler
        // at all: seen stays empty, and the error is raised unchanged instead of being silenced.
        seen.clear();
        q.setSQL(QStringLiteral("insert into ER_CHILD (ID, PARENT_ID, AMOUNT) values (9, 1, -1)"));
        EXPECT_THROW(q.execQuery(), EFIBError);
        EXPECT_TRUE(seen.isEmpty());
        c.tr->rollback();
    }
    // A destroyed handler no longer sees errors.
    seen.clear();
    (void)errorOf(QStringLiteral("insert into ER_PARENT (ID, NAME) values (6, null)"));
    EXPECT_TRUE(seen.isEmpty());
}

// Opening a database must fail with an EFIBError, and leave it disconnected, for a wrong password,
// a missing file, a port with no server and an undefined alias.
TEST_F(ErrorsTest, BadConnectionsRaiseReadableErrors) {
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
    // Each attempt uses its own TpFIBDatabase that is destroyed on return, so nothing stays
    // attached between attempts.
    auto tryOpen = [](const QString &name, const QStringList &params) -> EFIBError {
        TpFIBDatabase db;
        db.setDatabaseName(name);
        db.setConnectParams(params);
        try {
            db.open();
        } catch (const EFIBError &e) {
            EXPECT_FALSE(db.connected());
            return e;
        }
        ADD_FAILURE() << "connected to " << name.toStdString();
        return EFIBError(QString(), {}, 0);
    };
    const QString wrong = randomPassword();
    // The password is wrong, so the error is classified keSecurity, and its text must not echo the
    // password that was tried.
    const EFIBError badPassword =
        tryOpen(dbtest::database(), {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + wrong});
    EXPECT_EQ(badPassword.kind(), TKindIBError::keSecurity);
    EXPECT_FALSE(badPassword.message().contains(wrong));
    // Correct credentials but a path that does not exist: only a non-empty message and keOther are
    // required.
    const EFIBError unknownDb = tryOpen(QStringLiteral("localhost:/nonexistent/kalmora/none.fdb"),
                                        {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    EXPECT_FALSE(unknownDb.message().isEmpty());
    EXPECT_EQ(unknownDb.kind(), TKindIBError::keOther);
    // A port where no server listens.
    QTcpServer probe;
    // Listening on LocalHost without a port lets the system pick a free one. Closing it right away
    // frees the port, so nothing listens there when the connection is tried.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Uses the host/port:path form of the database name, which sends the attach to the dead port.
    const EFIBError dead = tryOpen(QStringLiteral("localhost/%1:/tmp/none.fdb").arg(port),
                                   {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    EXPECT_FALSE(dead.message().isEmpty());
    // An alias nobody defined.
    TpFIBDatabase db;
    db.setAliasName(QStringLiteral("NO_SUCH_ALIAS"));
    EXPECT_THROW(db.open(), EFIBError);
}

TEST_F(ErrorsTest, SecondConnectionEditingTheSameRowGetsTheLockConflict) {
    // update or insert makes row 10 exist whether or not it is already there, so the test can
    // repeat.
    c.exec(QStringLiteral("update or insert into ER_PARENT (ID, NAME) values (10, 'Общая')"));
    Connection other;
    TpFIBDataSet a, b;
    // The same select and auto-update settings are applied twice: dataset a uses the fixture
    // connection c, and dataset b uses the second connection.
    for (auto [ds, conn] : {std::pair{&a, &c}, std::pair{&b, &other}}) {
        ds->setDatabase(conn->db.get());
        ds->setSelectSQL(QStringLiteral("select ID, NAME from ER_PARENT where ID = 10"));
        ds->autoUpdateOptions().UpdateTableName = QStringLiteral("ER_PARENT");
        ds->autoUpdateOptions().KeyFields = QStringLiteral("ID");
        ds->open();
    }
    a.edit();
    a.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Первый"));
    a.post();  // not committed: a's transaction holds the row
    b.edit();
    b.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Второй"));
    try {
        // The update from b targets a row already changed by a's uncommitted transaction, so the
        // server refuses it.
        b.post();
        FAIL() << "the second writer overwrote the row";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keLockConflict);
    }
    // After the refused post, b stays in Edit with the typed value, so the user can retry or
    // cancel without losing input.
    EXPECT_EQ(b.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(b.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Второй"));
    // Committing c makes a's change durable, and the second connection then reads 'Первый', not
    // b's value.
    c.tr->commit();
    EXPECT_EQ(other.db->queryValue(QStringLiteral("select NAME from ER_PARENT where ID = 10")).toString(),
              QStringLiteral("Первый"));
    // Discards b's pending edit so the dataset closes without trying to post it.
    b.cancel();
}

TEST_F(ErrorsTest, SecurityServiceDisplaysOneUserWithNames) {
    // A name of this process: server users are shared by every run on the machine.
    const QString user = QStringLiteral("KW_SVC_%1").arg(QCoreApplication::applicationPid());
    // create or alter tolerates a user left behind by an earlier process with the same PID. The
    // password is random and never needed, because the service works with SYSDBA credentials.
    c.exec(QStringLiteral("create or alter user %1 password '%2' firstname 'Иван' middlename 'Петрович' lastname 'Сидоров'")
               .arg(user, randomPassword()));
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
    TpFIBSecurityService svc;
    svc.setObjectName(QStringLiteral("pFIBSecurityService2"));
    const QString dbName = dbtest::database();
    // The server name is the part of the database string before the first ':'; for example
    // "localhost:/db/x.fdb" gives "localhost". If there is no colon, indexOf gives -1 and left
    // returns the whole string.
    svc.setServerName(dbName.left(dbName.indexOf(QLatin1Char(':'))));
    svc.setParams({QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    svc.setActive(true);
    ASSERT_TRUE(svc.active());
    // Fills the service's user list with the named user only, so exactly one entry is expected.
    svc.displayUser(user);
    ASSERT_EQ(svc.userInfoCount(), 1);
    const TUserInfo u = svc.userInfo(0);
    EXPECT_EQ(u.userName, user);
    EXPECT_EQ(u.firstName, QStringLiteral("Иван"));
    EXPECT_EQ(u.middleName, QStringLiteral("Петрович"));
    EXPECT_EQ(u.lastName, QStringLiteral("Сидоров"));
    // An unknown user is not an error: the list is simply emptied.
    svc.displayUser(QStringLiteral("NO_SUCH_USER_X"));
    EXPECT_EQ(svc.userInfoCount(), 0);
    // The service is deactivated before the user is dropped through the ordinary connection.
    svc.setActive(false);
    c.exec(QStringLiteral("drop user %1").arg(user));
    // Wrong credentials: an error, not an empty answer.
    TpFIBSecurityService bad;
    bad.setServerName(dbName.left(dbName.indexOf(QLatin1Char(':'))));
    bad.setParams({QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + randomPassword()});
    // A random password makes attach fail with an exception instead of returning an empty list.
    EXPECT_THROW(bad.attach(), EFIBError);
}

TEST_F(ErrorsTest, MonitorTracesStatementsButNeverPasswords) {
    TFIBSQLMonitor monitor;
    QStringList lines;
    // Collects the text of every trace event, whatever its flag.
    QObject::connect(&monitor, &TFIBSQLMonitor::sqlEvent, [&](const QString &t, TFIBTraceFlag) { lines << t; });
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
    // Opened after the monitor is connected, so its own connect, transaction and commit events are
    // traced.
    Connection fresh;
    TpFIBQuery q;
    q.setDatabase(fresh.db.get());
    // PASS is a password-like parameter name whose value must be masked; NAME is ordinary, and its
    // value must appear as is.
    q.setSQL(QStringLiteral("select cast(:PASS as varchar(20)) as P, cast(:NAME as varchar(20)) as N from rdb$database"));
    q.paramByName(QStringLiteral("PASS")).setValue(QStringLiteral("секрет-123"));
    q.paramByName(QStringLiteral("NAME")).setValue(QStringLiteral("видно"));
    q.execQuery();
    fresh.tr->commit();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String("[Connect]")));
    EXPECT_TRUE(all.contains(QLatin1String("[Prepare] select cast(:PASS")));
    EXPECT_TRUE(all.contains(QStringLiteral("NAME = видно")));
    EXPECT_TRUE(all.contains(QLatin1String("PASS = ***")));
    EXPECT_TRUE(all.contains(QLatin1String("[Start transaction]")));
    EXPECT_TRUE(all.contains(QLatin1String("[Commit]")));
    EXPECT_TRUE(all.contains(QLatin1String("[Fetch]")));
    // Neither the parameter's value nor the SYSDBA password from the connect parameters may appear
    // anywhere in the trace.
    EXPECT_FALSE(all.contains(QStringLiteral("секрет-123")));
    EXPECT_FALSE(all.contains(sys.password));
    // Other names of a password, in any letter case, and parameters that a password clause takes.
    struct Hidden {
        QString sql;
        QString param;  // empty: the statement has none
    };
    // In the expected trace lines, parameter names appear upper-cased unless quoted: "Пароль"
    // keeps its case. The last case has no password parameter at all; the output alias P must not
    // hide the value of X.
    const Hidden hidden[] = {
        {QStringLiteral("select cast(:user_pwd as varchar(20)) from rdb$database"), QStringLiteral("USER_PWD")},
        {QStringLiteral("select cast(:Parol as varchar(20)) from rdb$database"), QStringLiteral("PAROL")},
        {QStringLiteral("select cast(:\"Пароль\" as varchar(20)) from rdb$database"), QStringLiteral("Пароль")},
        {QStringLiteral("select cast(:NewPassword as varchar(20)) from rdb$database"), QStringLiteral("NEWPASSWORD")},
        {QStringLiteral("select cast(:X as varchar(20)) as P from rdb$database"), QString()},
    };
    for (const Hidden &h : hidden) {
        lines.clear();
        TpFIBQuery hq;
        hq.setDatabase(fresh.db.get());
        hq.setSQL(h.sql);
        if (!h.param.isEmpty())
            hq.paramByName(h.param).setValue(QStringLiteral("тайна-42"));
        else
            hq.paramByName(QStringLiteral("X")).setValue(QStringLiteral("открыто-42"));
        hq.execQuery();
        const QString text = lines.join(QLatin1Char('\n'));
        if (!h.param.isEmpty()) {
            EXPECT_FALSE(text.contains(QStringLiteral("тайна-42"))) << h.sql.toStdString();
            // The masked line shows the parameter's name followed by " = ***".
            EXPECT_TRUE(text.contains(h.param + QStringLiteral(" = ***"))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("открыто-42"))) << "an ordinary value stays visible";
        }
    }
    // Literals of password clauses, as the statements reach the server: a user created, its
    // password changed with a parameter and with a literal, and dropped.
    lines.clear();
    // A random suffix keeps concurrent or repeated runs from colliding on the server-wide user
    // name.
    const QString user = QStringLiteral("KW_MON_%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    // The literal in the password clause must be replaced by '***', while the firstname literal
    // stays readable.
    fresh.exec(QStringLiteral("create user %1 password 'Лит-пароль1' firstname 'Видно'").arg(user));
    // NEWP has an ordinary name, but it is compared with a column called PASSWORD, so its value
    // must still be masked.
    fresh.exec(QStringLiteral("select 1 from (select 'Старый-пароль' as PASSWORD from rdb$database) t where t.PASSWORD = :NEWP"),
               {{"NEWP", QStringLiteral("Парам-2")}});
    // A literal compared with a column named pwd, in lower case, is masked as well.
    fresh.exec(QStringLiteral("select 1 from (select 'x' as PWD from rdb$database) t where t.pwd = 'Лит-4'"));
    // A q'{...}' literal may hold apostrophes. The whole literal must be masked, and the comment
    // after it must survive in the trace.
    fresh.exec(QStringLiteral("alter user %1 password q'{Лит-'пароль'3}' /* ok */").arg(user));
    fresh.exec(QStringLiteral("drop user %1").arg(user));
    const QString ddl = lines.join(QLatin1Char('\n'));
    // "пароль'3" is the tail of the q-quoted literal, so a mask that stopped at the inner
    // apostrophe would leak it.
    for (const char *secret : {"Лит-пароль1", "Парам-2", "пароль'3", "Лит-4"})
        EXPECT_FALSE(ddl.contains(QString::fromUtf8(secret))) << secret << "\n" << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("password '***' firstname 'Видно'"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("NEWP = ***"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("password '***' /* ok */"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("t.pwd = '***'"))) << ddl.toStdString();

    // Two monitors both receive every event.
    TFIBSQLMonitor second;
    int a = 0, b = 0;
    // Adds a counter to the first monitor alongside the earlier line collector; the second monitor
    // gets its own counter.
    QObject::connect(&monitor, &TFIBSQLMonitor::sqlEvent, [&] { ++a; });
    QObject::connect(&second, &TFIBSQLMonitor::sqlEvent, [&] { ++b; });
    (void)fresh.db->queryValue(QStringLiteral("select 1 from rdb$database"));
    EXPECT_GT(a, 0);
    // Equal counts show that both monitors received the same events from the one query.
    EXPECT_EQ(a, b);
}

// ---- Values the server refuses, in the user's words ------------------------------------------------

namespace {

// Each test here checks the message the user reads for a refused value, built by fib::UserMessage
// from the error and the labels in FIB$FIELDS_INFO.
class RefusedValuesTest : public ::testing::Test {
protected:
    // Row 1 (CODE 'A1', QTY 5, KIND 1) is what the duplicate cases collide with. The schema has
    // one rule of each kind: a domain check, a column check, the two-column check RV_AB, the
    // unique constraint RV_CODE, the unique index RV_QTY_KIND and a foreign key. POS, A, B and
    // PARENT_ID get no label.
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral("create domain RV_POSITIVE as integer check (value > 0)"));
        c.exec(QStringLiteral("create table RV_PARENT (ID integer not null primary key)"));
        c.exec(QStringLiteral("insert into RV_PARENT values (1)"));
        c.exec(QStringLiteral(
            "create table RV_PAY (ID integer not null primary key, PAY_DATE date not null, NOTE varchar(10), "
            "QTY smallint, KIND integer check (KIND between 1 and 3), POS RV_POSITIVE, A integer, B integer, "
            "CODE varchar(5), PARENT_ID integer references RV_PARENT(ID), "
            "constraint RV_AB check (A < B), constraint RV_CODE unique (CODE))"));
        c.exec(QStringLiteral("create unique index RV_QTY_KIND on RV_PAY (QTY, KIND)"));
        for (const auto &[field, label] : {std::pair{"PAY_DATE", "Дата"}, {"NOTE", "Оплата|Примечание"},
                                           {"QTY", "Количество"}, {"KIND", "Вид"}, {"CODE", "Код"}})
            c.exec(QStringLiteral("insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL) "
                                  "values ('RV_PAY', :F, :L)"),
                   {{"F", QString::fromUtf8(field)}, {"L", QString::fromUtf8(label)}});
        c.exec(QStringLiteral("insert into RV_PAY (ID, PAY_DATE, CODE, QTY, KIND) values (1, current_date, 'A1', 5, 1)"));
    }

    // The error of a statement run in the connection's transaction (rolled back).
    EFIBError errorOf(const QString &sql, const QVariantMap &params) {
        TpFIBQuery q;
        q.setDatabase(c.db.get());
        q.setSQL(sql);
        // Parameters are bound by name before execution; a name the statement lacks is left to
        // paramByName.
        for (auto it = params.begin(); it != params.end(); ++it)
            q.paramByName(it.key()).setValue(it.value());
        try {
            q.execQuery();
        } catch (const EFIBError &e) {
            c.tr->rollback();
            return e;
        }
        c.tr->rollback();
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return EFIBError(QString(), {}, 0);
    }

    Connection c;
};

// When fib::UserMessage can phrase the error, it fills text and returns true. Otherwise the
// server's message is returned with a prefix, so a failed comparison shows what the server said.
QString userText(const EFIBError &e) {
    QString text;
    return fib::UserMessage(e, text) ? text : QStringLiteral("<server's text> ") + e.message();
}

} // namespace

// Each kind of refusal names the field by its label in FIB$FIELDS_INFO (a label's title group
// before "|" joined to it), else by the column's name; the server's text stays with the error.
TEST_F(RefusedValuesTest, EveryRefusalNamesTheFieldInRussian) {
    const QString insert = QStringLiteral("insert into RV_PAY (ID, PAY_DATE, NOTE, QTY, KIND, POS, A, B, CODE, PARENT_ID) "
                                          "values (:ID, :D, :NOTE, :QTY, :KIND, :POS, :A, :B, :CODE, :PARENT)");
    // A row that passes every rule. Each case changes only one or two values, so exactly one rule
    // is broken.
    const QVariantMap ok{{"ID", 2}, {"D", QDate(2026, 9, 1)}, {"NOTE", "Наличные"}, {"QTY", 1}, {"KIND", 2},
                         {"POS", 1}, {"A", 1}, {"B", 2}, {"CODE", "B2"}, {"PARENT", 1}};
    // Copies ok and overwrites only the given keys, for example with({{"POS", -4}}) differs from
    // ok only in POS.
    auto with = [&ok](const QVariantMap &changes) {
        QVariantMap m = ok;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    const struct {
        const char *what;
        QString sql;
        QVariantMap params;
        qint64 code;
        const char *text;
        const char *server;  // a piece of the server's own text
    } cases[] = {
        {"empty NOT NULL column", insert, with({{"D", QVariant()}}), isc_not_valid,
         "Не заполнено поле «Дата»: запись не сохранена.", "PAY_DATE"},
        {"empty NOT NULL column, a literal", QStringLiteral("insert into RV_PAY (ID, PAY_DATE) values (3, null)"), {},
         isc_not_valid, "Не заполнено поле «Дата»: запись не сохранена.", "*** null ***"},
        {"domain check, no label", insert, with({{"POS", -4}}), isc_not_valid,
         "Значение «-4» недопустимо в поле «POS»: запись не сохранена.", "POS"},
        {"text too long", insert, with({{"NOTE", "Безналичные"}}), isc_string_truncation,
         "Текст в поле «Оплата Примечание» длиннее 10 знаков: запись не сохранена.", "string right truncation"},
        {"text too long in an update", QStringLiteral("update RV_PAY set NOTE = :N where ID = 1"),
         {{"N", QString(11, QChar(0x0416))}}, isc_string_truncation,
         "Текст в поле «Оплата Примечание» длиннее 10 знаков: запись не сохранена.", "string right truncation"},
        {"text too long, one character over a short column", QStringLiteral("update RV_PAY set CODE = :C where ID = 1"),
         {{"C", "ABCDEF"}}, isc_string_truncation, "Текст в поле «Код» длиннее 5 знаков: запись не сохранена.",
         "truncation"},
        {"number out of range", insert, with({{"QTY", 70000}}), isc_numeric_out_of_range,
         "Число в поле «Количество» больше, чем оно вмещает: запись не сохранена.", "out of range"},
        {"check of one column", insert, with({{"KIND", 7}}), isc_check_constraint,
         "Недопустимое значение в поле «Вид»: запись не сохранена.", "CHECK"},
        {"check of two columns", insert, with({{"A", 5}, {"B", 1}}), isc_check_constraint,
         "Недопустимое сочетание значений в полях «A», «B»: запись не сохранена.", "RV_AB"},
        {"unique key", insert, with({{"CODE", "A1"}}), isc_unique_key_violation,
         "Значение поля «Код» уже есть в другой записи: запись не сохранена.", "RV_CODE"},
        {"unique index of two columns", insert, with({{"QTY", 5}, {"KIND", 1}}), isc_no_dup,
         "Такое сочетание значений полей «Количество», «Вид» уже есть в другой записи: запись не сохранена.",
         "RV_QTY_KIND"},
        {"foreign key to nothing", insert, with({{"PARENT", 99}}), isc_foreign_key,
         "В поле «PARENT_ID» указано значение, которого нет в базе: запись не сохранена.", "FOREIGN KEY"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const EFIBError e = errorOf(k.sql, k.params);
        EXPECT_TRUE(e.hasCode(k.code)) << e.message().toStdString();
        // The whole user text must match exactly, while the server's own text must still be inside
        // message().
        EXPECT_EQ(userText(e), QString::fromUtf8(k.text));
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.server))) << e.message().toStdString();
    }
    // The references of a record are not the field's business: the message stays general.
    c.exec(QStringLiteral("insert into RV_PAY (ID, PAY_DATE, PARENT_ID) values (500, current_date, 1)"));
    const EFIBError held = errorOf(QStringLiteral("delete from RV_PARENT where ID = :ID"), {{"ID", 1}});
    EXPECT_EQ(userText(held), QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются другие данные."));
    // Removes row 500 so later tests see only row 1 referring to nothing.
    c.exec(QStringLiteral("delete from RV_PAY where ID = 500"));
}

// Posting a dataset names the field by the dataset's own display label; a field without one by
// the column's label in FIB$FIELDS_INFO. (A number out of the field's range is refused by the
// field itself, in its own words, before anything is written.)
TEST_F(RefusedValuesTest, DatasetPostNamesTheFieldsDisplayLabel) {
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, PAY_DATE, NOTE, QTY, KIND from RV_PAY order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("RV_PAY");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    // With auto-commit on, a post that succeeded would be committed; the count at the end proves
    // nothing was written.
    ds.setAutoCommit(true);
    ds.open();
    // Display labels set on the dataset take precedence over FIB$FIELDS_INFO. KIND has none, so
    // its message uses 'Вид' from the table.
    ds.fieldByName(QStringLiteral("PAY_DATE")).setDisplayLabel(QStringLiteral("Дата оплаты"));
    ds.fieldByName(QStringLiteral("NOTE")).setDisplayLabel(QStringLiteral("Назначение платежа"));
    const struct {
        const char *field;
        QVariant value;
        const char *text;
    } cases[] = {
        {"PAY_DATE", QVariant(), "Не заполнено поле «Дата оплаты»: запись не сохранена."},
        {"NOTE", QStringLiteral("Оплата за сентябрь"), "Текст в поле «Назначение платежа» длиннее 10 знаков: запись не сохранена."},
        {"KIND", 9, "Недопустимое значение в поле «Вид»: запись не сохранена."},
    };
    // Every case runs twice: once appending a new record with ID 100, and once editing the
    // existing row 1.
    for (const bool inserting : {true, false}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.field) + (inserting ? " insert" : " edit"));
            if (inserting) {
                ds.append();
                ds.fieldByName(QStringLiteral("ID")).setValue(100);
                // A valid date is set first, so only the case's own field is wrong; in the
                // PAY_DATE case it is then cleared again.
                ds.fieldByName(QStringLiteral("PAY_DATE")).setValue(QDate(2026, 9, 1));
            } else {
                ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 1));
                ds.edit();
            }
            ds.fieldByName(QString::fromUtf8(k.field)).setValue(k.value);
            try {
                ds.post();
                ADD_FAILURE() << "posted";
            } catch (const EFIBError &e) {
                EXPECT_EQ(userText(e), QString::fromUtf8(k.text));
            }
            // The record stays in edit with what was typed.
            EXPECT_TRUE(ds.isEditing());
            // Dropping the rejected edit returns the dataset to browse, ready for the next case.
            ds.cancel();
        }
    }
    // No post for ID 100 reached the table, despite auto-commit.
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select count(*) from RV_PAY where ID = 100")).toInt(), 0);
}
