/*
 * Sets up what the test programs share on the local Firebird server. That covers the run's
 * database named by a state file, SYSDBA credentials from the environment or the server's password
 * file, administrator connections and server users. It also makes extra databases with the
 * database tool and drops them with isql-fb when the process exits. Statements that change shared
 * definitions go through executeShared(), which retries them while a concurrent change holds the
 * object. Beyond the server, it answers message boxes without a user, swaps the message hook and
 * fixes the clock for a scope, and runs external tools such as pdftotext and collects what they
 * print.
 */
#include "testsupport.h"

#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBTransaction.h"
#include "clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace kalmora::test {

namespace {

// A file that cannot be opened gives an empty string, which callers treat as no value.
QString readFileTrimmed(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The extra databases of this process: the temporary folder that holds their files, and the
// connection strings to drop at exit.
struct ExtraDatabases {
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<QString> names;

    // Runs when the process's statics are destroyed. Each database is dropped by feeding "connect"
    // and "drop database" to isql-fb on standard input as SYSDBA, waiting up to a minute for each.
    ~ExtraDatabases() {
        if (names.empty())
            return;
        // Credentials are read anew here, from the environment and the password file.
        const Credentials c = sysdba();
        for (const QString &db : names) {
            QProcess isql;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ISC_USER", c.user);
            env.insert("ISC_PASSWORD", c.password);
            isql.setProcessEnvironment(env);
            isql.start("isql-fb", {"-q"});
            isql.waitForStarted();
            isql.write(QStringLiteral("connect '%1';\ndrop database;\n").arg(db).toUtf8());
            isql.closeWriteChannel();
            isql.waitForFinished(60000);
        }
    }
};

// Constructed at the first call, so it is destroyed, and its databases dropped, at process exit.
ExtraDatabases &extras() {
    static ExtraDatabases e;
    return e;
}

} // namespace

QString database() {
    // KALMORA_TEST_STATE names a file whose trimmed content is the connection string. An unset
    // variable or an empty file is a non-fatal test failure and gives an empty name.
    const QString state = qEnvironmentVariable("KALMORA_TEST_STATE");
    const QString db = state.isEmpty() ? QString() : readFileTrimmed(state);
    if (db.isEmpty())
        ADD_FAILURE() << "no test database: run the tests through CTest (the testdb_setup fixture creates it)";
    return db;
}

Credentials sysdba() {
    // A set password decides the case, and the user then defaults to SYSDBA when ISC_USER is
    // empty. With no password, SYSDBA is assumed and the file may set both user and password.
    Credentials c{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
    if (!c.password.isEmpty()) {
        if (c.user.isEmpty())
            c.user = QStringLiteral("SYSDBA");
        return c;
    }
    c.user = QStringLiteral("SYSDBA");
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (f.open(QIODevice::ReadOnly)) {
        QTextStream in(&f);
        // Not static: this also runs from the clean-up of extra databases at exit, after statics are gone.
        const QRegularExpression line(QStringLiteral("^(ISC_USER|ISC_PASSWORD)=\"?([^\"]*)\"?$"));
        while (!in.atEnd()) {
            // Accepts lines such as ISC_USER="NAME" or ISC_PASSWORD=NAME, with the quotes
            // optional. Other lines are skipped, and a later line overrides an earlier one.
            const auto m = line.match(in.readLine().trimmed());
            if (!m.hasMatch())
                continue;
            if (m.captured(1) == QLatin1String("ISC_USER"))
                c.user = m.captured(2);
            else
                c.password = m.captured(2);
        }
    }
    return c;
}

const Credentials &administrator() {
    // Initialised at the first call only, so later changes of ISC_USER and ISC_PASSWORD by
    // saveAlias() do not alter it.
    static const Credentials c = sysdba();
    return c;
}

bool changesShared(const QString &sql) {
    // Matches at the statement's start, with leading whitespace allowed and in any letter case.
    // The \b keeps a word such as "dropped" from matching.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(grant|revoke|create|alter|recreate|drop)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

void executeShared(TpFIBDatabase &db, const QString &sql, const QVariantMap &params) {
    QElapsedTimer waited;
    waited.start();
    // Loops until the statement succeeds or the error is thrown on.
    for (;;) {
        try {
            db.execute(sql, params);
            return;
        } catch (const std::exception &e) {
            const QString text = QString::fromUtf8(e.what());
            // A conflict is recognised by the server's message text: an update conflict, a
            // deadlock, or a lock conflict of a no-wait transaction.
            const bool concurrent = text.contains(QStringLiteral("update conflicts with concurrent update")) ||
                                    text.contains(QStringLiteral("deadlock")) ||
                                    text.contains(QStringLiteral("lock conflict on no wait transaction"));
            // Other errors are rethrown unchanged, and so are conflicts still happening more than
            // 10 000 ms after the first attempt.
            if (!concurrent || waited.elapsed() > 10000)
                throw;
            // The failed attempt's open update transaction is rolled back, so the next attempt
            // starts a fresh one.
            if (db.defaultUpdateTransaction() && db.defaultUpdateTransaction()->inTransaction())
                db.defaultUpdateTransaction()->rollback();
            // A random wait of 20 to 99 ms, since bounded(80) gives 0 to 79. Two programs retrying
            // the same object thus do not collide again in step.
            QThread::msleep(20 + QRandomGenerator::global()->bounded(80));
        }
    }
}

void AdminConnection::exec(const QString &sql, const QVariantMap &params) {
    // Statements that change shared definitions get the retry; everything else runs once and any
    // error propagates.
    if (changesShared(sql))
        executeShared(db, sql, params);
    else
        db.execute(sql, params);
}

// Delegates to the other constructor with the run's database; the name is empty when database()
// has failed.
AdminConnection::AdminConnection() : AdminConnection(database()) {}

AdminConnection::AdminConnection(const QString &databaseName) {
    const Credentials &c = administrator();
    db.setDatabaseName(databaseName);
    // The password goes into the connect parameters here, unlike in the aliases, which take it
    // from the environment. The connection is opened at construction.
    db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
    db.open();
}

QStringList recordValues(const TpFIBDataSet &ds) {
    QStringList out;
    for (int k = 0; k < ds.fieldCount(); ++k)
        out << ds.field(k)->fieldName() + QLatin1Char('=') + ds.field(k)->asString();
    return out;
}

QList<QVariantList> selectRows(TpFIBDatabase &db, const QString &sql, const QVariantMap &params) {
    TpFIBDataSet ds;
    ds.setDatabase(&db);
    ds.setSelectSQL(sql);
    // Parameters are bound by name from the map. fetchAll() reads every row, so that recordCount()
    // covers the whole result.
    for (auto it = params.begin(); it != params.end(); ++it)
        ds.setParamValue(it.key(), it.value());
    ds.open();
    ds.fetchAll();
    QList<QVariantList> out;
    out.reserve(ds.recordCount());
    for (int r = 0; r < ds.recordCount(); ++r) {
        QVariantList row;
        row.reserve(ds.fieldCount());
        for (int f = 0; f < ds.fieldCount(); ++f)
            row << ds.value(r, f);
        out << row;
    }
    ds.close();
    return out;
}

QString randomPassword() {
    // A 64-bit random number written in base 36, with digits and lower-case letters: at most 13
    // characters, fewer when the number is small.
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

ServerUser createUser(AdminConnection &admin, const QString &name, const QString &role) {
    ServerUser u{name, randomPassword(), role};
    // Name and password are placed into the statement's text. "create or alter" replaces a user
    // left from an earlier run. Both statements start with create or grant, so exec() retries them
    // on conflicts.
    admin.exec(QStringLiteral("create or alter user %1 password '%2'").arg(u.name, u.password));
    if (!role.isEmpty())
        admin.exec(QStringLiteral("grant %1 to %2").arg(role, u.name));
    return u;
}

void dropUser(AdminConnection &admin, const QString &name) {
    admin.exec(QStringLiteral("drop user %1").arg(name));
}

QString dbDir() {
    const QString d = qEnvironmentVariable("KALMORA_DB_DIR");
    return d.isEmpty() ? QStringLiteral(KALMORA_DB_DIR_DEFAULT) : d;
}

QString createDatabase(const QString &name, bool demo) {
    static std::mutex m;
    // Serialises creation within the process; the shared folder is made once, under the lock.
    std::lock_guard lock(m);
    ExtraDatabases &e = extras();
    if (!e.dir) {
        e.dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kalmora-extra.XXXXXX"));
        // 0x7777 sets every read, write and execute flag of QFileDevice for owner, user, group and
        // other, so the server process can write the database file there.
        QFile::setPermissions(e.dir->path(), QFileDevice::Permissions(0x7777));
    }
    // For the name "second" this gives, for example,
    // localhost:/tmp/kalmora-extra.AbC123/second.fdb.
    const QString db = QStringLiteral("localhost:%1/%2.fdb").arg(e.dir->path(), name);
    QProcess tool;
    const Credentials c = sysdba();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", c.user);
    env.insert("ISC_PASSWORD", c.password);
    tool.setProcessEnvironment(env);
    QStringList args{QStringLiteral("create"), db};
    if (demo)
        args << QStringLiteral("--demo");
    // The database tool gets up to ten minutes. A timeout or a non-zero exit is a test failure
    // reported with the tool's stderr, and the name is then neither returned nor dropped at exit.
    tool.start(dbDir() + QStringLiteral("/kalmora-db"), args);
    if (!tool.waitForFinished(600000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "creating " << db.toStdString() << " failed: "
                      << tool.readAllStandardError().toStdString();
        return {};
    }
    // A database is recorded only after success, for the drop at exit.
    e.names.push_back(db);
    return db;
}

QMessageBox::StandardButton answerUnattended(const TMessageInfo &box) {
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // The default button counts only when the box really has it.
    if (box.defaultButton != QMessageBox::NoButton && box.buttons.testFlag(box.defaultButton))
        answer = box.defaultButton;
    // Otherwise the first of Cancel, No and Ok that the box has, in that order. Yes|No gives No,
    // and Yes|No|Cancel gives Cancel; a box with only Yes ends in the bit scan below with Yes.
    for (const QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (answer == QMessageBox::NoButton && box.buttons.testFlag(b))
            answer = b;
    // Any other set of buttons: the first of them; a box without buttons has OK.
    for (int bit = 0; answer == QMessageBox::NoButton && bit < 32; ++bit)
        if (box.buttons.toInt() & (1u << bit))
            answer = QMessageBox::StandardButton(1u << bit);
    // Only a box with no buttons at all still has NoButton here.
    if (answer == QMessageBox::NoButton)
        answer = QMessageBox::Ok;
    QString text = box.text;
    if (!box.detail.isEmpty())
        text += QStringLiteral("\n") + box.detail;
    // Logged to stderr with the answer in hex and the detail on a line of its own.
    fprintf(stderr, "[message box answered 0x%x by the test program] %s: %s\n", unsigned(answer),
            qPrintable(box.caption), qPrintable(text));
    return answer;
}

QString privateDir() {
    return qEnvironmentVariable("HOME");
}

QString runProgram(const QString &program, const QStringList &args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    // The program gets ten seconds to start. One that does not start gives a marker text in place
    // of output, so any comparison against it fails with the program's name.
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return QStringLiteral("<%1 did not start>").arg(program);
    }
    // On a timeout the function still returns what was printed so far; the process is killed when
    // p goes out of scope.
    if (!p.waitForFinished(timeoutMs))
        ADD_FAILURE() << program.toStdString() << " did not end in " << timeoutMs << " ms";
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdfFile) {
    // "-" sends the text to standard output, which runProgram() returns.
    return runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
}

Answers::Answers(QMessageBox::StandardButton button) {
    // The hook holds this. Copying is deleted, so the pointer stays valid while the hook is
    // installed; the previous hook is kept for the destructor.
    m_previous = setMessageHook([this, button](const TMessageInfo &i) {
        seen << i.text;
        return button;
    });
}

Answers::~Answers() {
    // Restores the hook that was current at construction, so nested Answers must end in reverse
    // order.
    setMessageHook(m_previous);
}

FixedNow::FixedNow(const QDateTime &moment) {
    kalmora::clock::setFixedNow(moment);
}

FixedNow::~FixedNow() {
    // An invalid QDateTime ends the fixed moment.
    kalmora::clock::setFixedNow(QDateTime());
}

} // namespace kalmora::test
