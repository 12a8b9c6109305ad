// Database errors: every kind classified with its GDS codes and the server's text, the error handler
// replacing or silencing errors, bad connections, the two-connection lock conflict, the security
// service and the SQL monitor (which never shows a password).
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
            c.tr->rollback();
            return e;
        }
        c.tr->rollback();
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return EFIBError(QString(), {}, 0);
    }

    Connection c;
};

QString randomPassword() {
    QString s;
    for (int i = 0; i < 12; ++i)
        s += QChar('a' + QRandomGenerator::global()->bounded(26));
    return s;
}

} // namespace

TEST_F(ErrorsTest, EachKindIsClassifiedWithCodesAndReadableText) {
    struct Case {
        const char *sql;
        TKindIBError kind;
        qint64 code;
        const char *text;  // part of the message, as the user reads it
    };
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
        EXPECT_EQ(e.sqlText(), QString::fromUtf8(k.sql));
        EXPECT_NE(e.sqlCode(), 0) << k.sql;
    }
}

TEST_F(ErrorsTest, HandlerReplacesOrSilencesErrorsAndSeesEveryKind) {
    QList<TKindIBError> seen;
    {
        TpFibErrorHandler handler;
        handler.setObjectName(QStringLiteral("pFibErrorHandler1"));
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
            q.execQuery();
            FAIL() << "no error";
        } catch (const EFIBError &) {
            FAIL() << "the database error was not replaced";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("alidation error for column"), std::string::npos);
        }
        q.setSQL(QStringLiteral("insert into ER_CHILD (ID, PARENT_ID, AMOUNT) values (7, 1, -1)"));
        EXPECT_THROW(q.execQuery(), EFIBAbort);
        q.setSQL(QStringLiteral("insert into ER_CHILD (ID, PARENT_ID) values (8, 77)"));
        EXPECT_THROW(q.execQuery(), EFIBError);
        c.tr->rollback();
        // Options limit the kinds the handler hears of.
        handler.setOptions({TKindIBError::keForeignKey});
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

TEST_F(ErrorsTest, BadConnectionsRaiseReadableErrors) {
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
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
    const EFIBError badPassword =
        tryOpen(dbtest::database(), {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + wrong});
    EXPECT_EQ(badPassword.kind(), TKindIBError::keSecurity);
    EXPECT_FALSE(badPassword.message().contains(wrong));
    const EFIBError unknownDb = tryOpen(QStringLiteral("localhost:/nonexistent/kalmora/none.fdb"),
                                        {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    EXPECT_FALSE(unknownDb.message().isEmpty());
    EXPECT_EQ(unknownDb.kind(), TKindIBError::keOther);
    // A port where no server listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const EFIBError dead = tryOpen(QStringLiteral("localhost/%1:/tmp/none.fdb").arg(port),
                                   {QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    EXPECT_FALSE(dead.message().isEmpty());
    // An alias nobody defined.
    TpFIBDatabase db;
    db.setAliasName(QStringLiteral("NO_SUCH_ALIAS"));
    EXPECT_THROW(db.open(), EFIBError);
}

TEST_F(ErrorsTest, SecondConnectionEditingTheSameRowGetsTheLockConflict) {
    c.exec(QStringLiteral("update or insert into ER_PARENT (ID, NAME) values (10, 'Общая')"));
    Connection other;
    TpFIBDataSet a, b;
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
        b.post();
        FAIL() << "the second writer overwrote the row";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keLockConflict);
    }
    EXPECT_EQ(b.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(b.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Второй"));
    c.tr->commit();
    EXPECT_EQ(other.db->queryValue(QStringLiteral("select NAME from ER_PARENT where ID = 10")).toString(),
              QStringLiteral("Первый"));
    b.cancel();
}

TEST_F(ErrorsTest, SecurityServiceDisplaysOneUserWithNames) {
    // A name of this process: server users are shared by every run on the machine.
    const QString user = QStringLiteral("KW_SVC_%1").arg(QCoreApplication::applicationPid());
    c.exec(QStringLiteral("create or alter user %1 password '%2' firstname 'Иван' middlename 'Петрович' lastname 'Сидоров'")
               .arg(user, randomPassword()));
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
    TpFIBSecurityService svc;
    svc.setObjectName(QStringLiteral("pFIBSecurityService2"));
    const QString dbName = dbtest::database();
    svc.setServerName(dbName.left(dbName.indexOf(QLatin1Char(':'))));
    svc.setParams({QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + sys.password});
    svc.setActive(true);
    ASSERT_TRUE(svc.active());
    svc.displayUser(user);
    ASSERT_EQ(svc.userInfoCount(), 1);
    const TUserInfo u = svc.userInfo(0);
    EXPECT_EQ(u.userName, user);
    EXPECT_EQ(u.firstName, QStringLiteral("Иван"));
    EXPECT_EQ(u.middleName, QStringLiteral("Петрович"));
    EXPECT_EQ(u.lastName, QStringLiteral("Сидоров"));
    svc.displayUser(QStringLiteral("NO_SUCH_USER_X"));
    EXPECT_EQ(svc.userInfoCount(), 0);
    svc.setActive(false);
    c.exec(QStringLiteral("drop user %1").arg(user));
    // Wrong credentials: an error, not an empty answer.
    TpFIBSecurityService bad;
    bad.setServerName(dbName.left(dbName.indexOf(QLatin1Char(':'))));
    bad.setParams({QStringLiteral("user_name=") + sys.user, QStringLiteral("password=") + randomPassword()});
    EXPECT_THROW(bad.attach(), EFIBError);
}

TEST_F(ErrorsTest, MonitorTracesStatementsButNeverPasswords) {
    TFIBSQLMonitor monitor;
    QStringList lines;
    QObject::connect(&monitor, &TFIBSQLMonitor::sqlEvent, [&](const QString &t, TFIBTraceFlag) { lines << t; });
    const kalmora::test::Credentials sys = kalmora::test::sysdba();
    Connection fresh;
    TpFIBQuery q;
    q.setDatabase(fresh.db.get());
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
    EXPECT_FALSE(all.contains(QStringLiteral("секрет-123")));
    EXPECT_FALSE(all.contains(sys.password));
    // Other names of a password, in any letter case, and parameters that a password clause takes.
    struct Hidden {
        QString sql;
        QString param;  // empty: the statement has none
    };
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
            EXPECT_TRUE(text.contains(h.param + QStringLiteral(" = ***"))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("открыто-42"))) << "an ordinary value stays visible";
        }
    }
    // Literals of password clauses, as the statements reach the server: a user created, its
    // password changed with a parameter and with a literal, and dropped.
    lines.clear();
    const QString user = QStringLiteral("KW_MON_%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    fresh.exec(QStringLiteral("create user %1 password 'Лит-пароль1' firstname 'Видно'").arg(user));
    fresh.exec(QStringLiteral("select 1 from (select 'Старый-пароль' as PASSWORD from rdb$database) t where t.PASSWORD = :NEWP"),
               {{"NEWP", QStringLiteral("Парам-2")}});
    fresh.exec(QStringLiteral("select 1 from (select 'x' as PWD from rdb$database) t where t.pwd = 'Лит-4'"));
    fresh.exec(QStringLiteral("alter user %1 password q'{Лит-'пароль'3}' /* ok */").arg(user));
    fresh.exec(QStringLiteral("drop user %1").arg(user));
    const QString ddl = lines.join(QLatin1Char('\n'));
    for (const char *secret : {"Лит-пароль1", "Парам-2", "пароль'3", "Лит-4"})
        EXPECT_FALSE(ddl.contains(QString::fromUtf8(secret))) << secret << "\n" << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("password '***' firstname 'Видно'"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("NEWP = ***"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("password '***' /* ok */"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("t.pwd = '***'"))) << ddl.toStdString();

    // Two monitors both receive every event.
    TFIBSQLMonitor second;
    int a = 0, b = 0;
    QObject::connect(&monitor, &TFIBSQLMonitor::sqlEvent, [&] { ++a; });
    QObject::connect(&second, &TFIBSQLMonitor::sqlEvent, [&] { ++b; });
    (void)fresh.db->queryValue(QStringLiteral("select 1 from rdb$database"));
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
}
