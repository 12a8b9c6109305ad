// Connecting: the database name forms, the alias store (no password kept), the login prompt hook
// (cancel leaves the connection closed without an error), ISC_USER / ISC_PASSWORD, and the
// connection parameters as the program reads them back after connecting. The orderly shutdown
// of the client at the end of a program.
#include "TFIBLoginDialog.h"
#include "dbtest.h"

#include <QFile>
#include <QLineEdit>
#include <QSettings>

#include <cstdlib>

namespace {

QStringList credentials() {
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    return {QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password};
}

} // namespace

TEST(Connect, NameFormsAndParameters) {
    const QString name = dbtest::database();  // "localhost:/tmp/..."
    const QString path = name.mid(name.indexOf(QLatin1Char(':')) + 1);
    {
        dbtest::Connection admin;
        admin.exec(QStringLiteral("create role KW_ROLE"));
        admin.exec(QStringLiteral("grant KW_ROLE to %1").arg(kalmora::test::sysdba().user));
    }
    for (const QString &form : {name, QStringLiteral("localhost/3050:") + path, QStringLiteral("127.0.0.1:") + path}) {
        TpFIBDatabase db;
        db.setDatabaseName(form);
        db.setConnectParams(credentials() + QStringList{QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("sql_role_name=kw_role")});
        db.open();
        EXPECT_TRUE(db.connected()) << form.toStdString();
        EXPECT_EQ(db.queryValue(QStringLiteral("select current_role from rdb$database")).toString().trimmed(),
                  QStringLiteral("KW_ROLE"));
        EXPECT_EQ(db.roleName(), QStringLiteral("kw_role"));
        EXPECT_EQ(db.charSet(), QStringLiteral("WIN1251"));
        EXPECT_EQ(db.sqlDialect(), 3);
        db.close();
        EXPECT_FALSE(db.connected());
    }
    TpFIBDatabase db;
    db.setConnectParam(QStringLiteral("user_name"), QStringLiteral("A"));
    db.setConnectParam(QStringLiteral("USER_NAME"), QStringLiteral("B"));
    EXPECT_EQ(db.connectParams(), QStringList{QStringLiteral("USER_NAME=B")});
    EXPECT_EQ(db.userName(), QStringLiteral("B"));
    db.setConnectParam(QStringLiteral("user_name"), QString());
    EXPECT_TRUE(db.connectParams().isEmpty());
}

TEST(Connect, EnvironmentCredentialsAreUsedWhenTheParametersHaveNone) {
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    qputenv("ISC_USER", c.user.toUtf8());
    qputenv("ISC_PASSWORD", c.password.toUtf8());
    TpFIBDatabase db;
    db.setDatabaseName(dbtest::database());
    db.setConnectParams({QStringLiteral("lc_ctype=WIN1251")});
    db.open();
    EXPECT_EQ(db.queryValue(QStringLiteral("select current_user from rdb$database")).toString().trimmed(), c.user.toUpper());
    db.close();
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
}

TEST(Connect, AliasStoreKeepsNoPasswordAndLoginPromptFillsTheParameters) {
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    FIBAliasStore::save(QStringLiteral("kw_test"),
                        {dbtest::database(), {QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                                              QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("sql_role_name=rector")}});
    QFile f(FIBAliasStore::fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    EXPECT_TRUE(stored.contains("[KW_TEST]"));
    EXPECT_FALSE(stored.contains(c.password.toUtf8()));
    EXPECT_FALSE(stored.toLower().contains("password"));
    ASSERT_TRUE(FIBAliasStore::find(QStringLiteral("KW_TEST")).has_value());
    EXPECT_TRUE(FIBAliasStore::aliases().contains(QStringLiteral("KW_TEST")));

    // The default alias without an entry: the embedded demo database in the user's data folder.
    const std::optional<TFIBAlias> def = FIBAliasStore::find(QStringLiteral("kalmora"));
    ASSERT_TRUE(def.has_value());
    EXPECT_TRUE(def->databaseName.startsWith(kalmora::test::privateDir()));
    EXPECT_TRUE(def->databaseName.endsWith(QLatin1String("Ferrand/kalmora/kalmora.fdb")));
    EXPECT_FALSE(FIBAliasStore::find(QStringLiteral("unknown")).has_value());

    // Silent attempt without a password fails; the prompt supplies it.
    TpFIBDatabase db;
    db.setAliasName(QStringLiteral("KW_TEST"));
    qunsetenv("ISC_PASSWORD");
    EXPECT_THROW(db.open(), EFIBError);
    EXPECT_EQ(db.databaseName(), dbtest::database());
    int prompts = 0;
    TpFIBDatabase::setLoginHook([&](TFIBLoginParams &p) {
        ++prompts;
        EXPECT_EQ(p.databaseName, dbtest::database());
        EXPECT_EQ(p.userName, c.user);
        EXPECT_EQ(p.roleName, QStringLiteral("rector"));
        EXPECT_TRUE(p.password.isEmpty());
        p.password = c.password;
        p.roleName = QStringLiteral("KAFEDRA");
        return true;
    });
    db.setUseLoginPrompt(true);
    db.open();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(db.roleName(), QStringLiteral("KAFEDRA"));  // as it stands after connecting
    db.close();
    // A cancelled prompt leaves the connection closed, without an error.
    TpFIBDatabase::setLoginHook([&](TFIBLoginParams &) { return false; });
    db.open();
    EXPECT_FALSE(db.connected());
    TpFIBDatabase::setLoginHook({});
    EXPECT_TRUE(FIBAliasStore::remove(QStringLiteral("kw_test")));
}

TEST(Connect, StandardLoginDialogEditsTheFourFields) {
    TFIBLoginDialog dlg;
    dlg.setParams({QStringLiteral("srv/3050:/db.fdb"), QStringLiteral("IVANOV"), QStringLiteral("pw"), QStringLiteral("RECTOR"),
                   QString()});
    EXPECT_EQ(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
    dlg.userEdit()->setText(QStringLiteral("PETROV"));
    const TFIBLoginParams p = dlg.params();
    EXPECT_EQ(p.databaseName, QStringLiteral("srv/3050:/db.fdb"));
    EXPECT_EQ(p.userName, QStringLiteral("PETROV"));
    EXPECT_EQ(p.password, QStringLiteral("pw"));
    EXPECT_EQ(p.roleName, QStringLiteral("RECTOR"));
}

namespace {

// A program's life in short: a connection with a cursor open, a registered event listener and
// work waiting in two transactions, then the client's shutdown and the end of the process with
// its static destructors. Returns the exit status: 0 when everything was let go as it should.
int shortProgram(const QString &name, int run) {
    dbtest::Connection c(name);
    TSIBfibEventAlerter alerter;
    alerter.setEvents({QStringLiteral("test"), QStringLiteral("chat")});
    alerter.setDatabase(c.db.get());
    if (!dbtest::waitFor([&] { return alerter.ready(); }))
        return 10;
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setFetchBlockSize(2);
    ds.setSelectSQL(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS"));
    ds.open();
    if (!ds.canFetchMore())
        return 11;
    TpFIBQuery q;
    q.setDatabase(c.db.get());
    q.setSQL(QStringLiteral("insert into CS_ROW (RUN_NO, WHO) values (:RUN_NO, 'common')"));
    q.paramByName(QStringLiteral("RUN_NO")).setValue(run);
    q.execQuery();  // in the common transaction, not committed
    TpFIBTransaction *common = c.tr.get();
    TpFIBDatabase::shutdownClient();
    if (c.db->connected() || alerter.registered() || ds.active() || common->inTransaction() || q.open())
        return 12;
    if (!TpFIBDatabase::clientShutDown())
        return 13;
    try {
        c.db->open();
        return 14;
    } catch (const EDatabaseError &) {
    }
    std::exit(0);  // static destructors and the unloading of libraries, as at the end of main
}

} // namespace

TEST(ClientShutdown, ClosesEverythingAndTheProcessEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child processes re-run this test up to their own statement: the database and the table
    // are made once, by the parent, and handed down in the environment.
    const char *kEnv = "KW_SHUTDOWN_TEST_DB";
    QString name = qEnvironmentVariable(kEnv);
    if (name.isEmpty()) {
        name = dbtest::database();
        dbtest::Connection setup;
        setup.exec(QStringLiteral("create table CS_ROW (RUN_NO integer, WHO varchar(10))"));
        qputenv(kEnv, name.toUtf8());
    }
    constexpr int kRuns = 5;
    for (int run = 0; run < kRuns; ++run)
        EXPECT_EXIT(std::exit(shortProgram(name, run)), ::testing::ExitedWithCode(0), "") << "run " << run;
    qunsetenv(kEnv);
    // The common transaction's work was committed when its connection closed in order.
    dbtest::Connection check;
    EXPECT_EQ(check.db->queryValue(QStringLiteral("select count(distinct RUN_NO) from CS_ROW where WHO = 'common'")).toInt(),
              kRuns);
}
