// The database tool: creates databases from db/, checks what it created by connecting to
// it, and never overwrites or removes a database that it did not create itself.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using namespace kalmora::test;

namespace {

struct Result {
    int exitCode = -1;
    QString output;
};

QProcessEnvironment serverEnvironment() {
    const Credentials c = sysdba();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", c.user);
    env.insert("ISC_PASSWORD", c.password);
    return env;
}

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
        const QByteArray &input = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {-1, p.errorString()};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

Result runTool(const QStringList &args, const QProcessEnvironment &env = serverEnvironment(),
            const QString &tool = dbDir() + "/kalmora-db") {
    return run(tool, args, env);
}

// Runs statements through isql connected to `db` (the name passed as an argument, as is).
// Without a name the statements must create or connect to one themselves.
Result isql(const QString &db, const QString &statements) {
    QStringList args{"-q", "-b"};
    if (!db.isEmpty())
        args << db;
    return run("isql-fb", args, serverEnvironment(), statements.toUtf8());
}

// The one number a select of one value prints, or -1.
long long scalar(const QString &db, const QString &select) {
    const Result r = isql(db, "set list on; " + select + ";\n");
    if (r.exitCode != 0)
        return -1;
    const QStringList words = r.output.simplified().split(' ');
    bool ok = false;
    const long long v = words.value(words.size() - 1).toLongLong(&ok);
    return ok ? v : -1;
}

QString sqlString(QString text) {
    return "'" + text.replace("'", "''") + "'";
}

// A database that is not the tool's, with a marker row.
bool createMarkerDatabase(const QString &db, int marker) {
    const Result created = isql(QString(), "create database " + sqlString(db) + ";\n");
    if (created.exitCode != 0) {
        ADD_FAILURE() << "creating " << db.toStdString() << ": " << created.output.toStdString();
        return false;
    }
    const Result filled = isql(db, QString("create table MARKER (V integer); commit;\n"
                                        "insert into MARKER values (%1); commit;\n")
                                    .arg(marker));
    EXPECT_EQ(filled.exitCode, 0) << filled.output.toStdString();
    return filled.exitCode == 0;
}

void dropDatabase(const QString &db) {
    isql(db, "drop database;\n");
}

// A private copy of the tool with its own schema and demo folders, to make a step fail.
QString toolCopy(const QString &dir, const QString &brokenSchema, bool withGenerator) {
    QDir().mkpath(dir + "/schema");
    QDir().mkpath(dir + "/data");
    QDir().mkpath(dir + "/demo");
    QFile::copy(dbDir() + "/kalmora-db", dir + "/kalmora-db");
    QFile schema(dir + "/schema/10_service.sql");
    if (schema.open(QIODevice::WriteOnly))
        schema.write("create table T1 (ID integer not null primary key);\n" + brokenSchema.toUtf8());
    if (withGenerator) {
        QFile generator(dir + "/demo/generate");
        if (generator.open(QIODevice::WriteOnly))
            generator.write("#!/bin/sh\necho 'insert into T1 values (1);'\n");
        generator.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir + "/kalmora-db";
}

QString hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

QString serverFolder() {
    static QTemporaryDir dir(QStringLiteral("/tmp/kalmora-dbtool.XXXXXX"));
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    return dir.path();
}

} // namespace

TEST(DatabaseTool, CreatesEmbeddedDatabaseAndRefusesToOverwriteIt) {
    const QString path = privateDir() + "/embedded.fdb";
    Result r = runTool({"create", path});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // The schema and the reference data are there.
    EXPECT_GT(scalar(path, "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"), 20);
    EXPECT_GT(scalar(path, "select count(*) from ROLE_INTERFACE"), 0);
    const qint64 size = QFileInfo(path).size();

    r = runTool({"create", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("не перезаписывается")) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains("удален")) << r.output.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_GT(scalar(path, "select count(*) from ROLE_INTERFACE"), 0);
}

TEST(DatabaseTool, RejectsBadArguments) {
    EXPECT_EQ(runTool({"drop", "/tmp/x.fdb"}).exitCode, 2);
    EXPECT_EQ(runTool({"create", privateDir() + "/y.fdb", "--scale", "0"}).exitCode, 2);
    EXPECT_EQ(runTool({"create", privateDir() + "/y.fdb", "--scale", "x"}).exitCode, 2);
    EXPECT_EQ(runTool({"create", privateDir() + "/y.fdb", "--size"}).exitCode, 2);
    EXPECT_EQ(runTool({"create"}).exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(privateDir() + "/y.fdb"));
}

TEST(DatabaseTool, RunDatabaseHoldsTheDemoInstitution) {
    const QString db = database();
    ASSERT_FALSE(db.isEmpty());
    EXPECT_GT(scalar(db, "select count(*) from STUDENT"), 0);
    EXPECT_GT(scalar(db, "select count(*) from STUDENT_GROUP"), 0);
    EXPECT_GT(scalar(db, "select count(*) from PERSON"), 0);
    EXPECT_GT(scalar(db, "select count(*) from IBE$REPORTS"), 0);
}

// The server knows one file under many names; the tool must find every one of them taken.
TEST(DatabaseTool, ExistingServerDatabaseSurvivesEveryNameForm) {
    const QString dir = serverFolder();
    const QString path = dir + "/marked.fdb";
    ASSERT_TRUE(createMarkerDatabase("localhost:" + path, 11));
    const QString quoted = dir + "/it's marked.fdb";
    ASSERT_TRUE(createMarkerDatabase("localhost:" + quoted, 12));
    // The name the apostrophe used to cut the quoted one to.
    ASSERT_TRUE(createMarkerDatabase("localhost:" + dir + "/it", 13));
    // A relative name is resolved by the server in its own folder.
    const QString relative = "kalmora-dbtool-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    ASSERT_TRUE(createMarkerDatabase("localhost:" + relative, 14));

    const struct {
        QString name;
        QString marked;
        int marker;
    } cases[] = {
        {"localhost:" + path, "localhost:" + path, 11},
        {hostName() + ":" + path, "localhost:" + path, 11},
        {"LOCALHOST:" + path, "localhost:" + path, 11},
        {"127.0.0.1:" + path, "localhost:" + path, 11},
        {"localhost/3050:" + path, "localhost:" + path, 11},
        {"inet://localhost/" + path, "localhost:" + path, 11},
        {"localhost:" + quoted, "localhost:" + quoted, 12},
        {"localhost:" + relative, "localhost:" + relative, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const QStringList &extra : {QStringList{}, QStringList{"--demo"}}) {
            const Result r = runTool(QStringList{"create", c.name} << extra);
            EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
            EXPECT_TRUE(r.output.contains("не перезаписывается")) << r.output.toStdString();
            EXPECT_FALSE(r.output.contains("удален")) << r.output.toStdString();
            EXPECT_EQ(scalar(c.marked, "select V from MARKER"), c.marker);
        }
    }
    EXPECT_EQ(scalar("localhost:" + dir + "/it", "select V from MARKER"), 13);
    dropDatabase("localhost:" + relative);
}

TEST(DatabaseTool, ExistingDatabaseInAFolderTheCallerCannotRead) {
    if (geteuid() != 0)
        GTEST_SKIP() << "running the tool as another user needs root";
    QTemporaryDir parent(QStringLiteral("/tmp/kalmora-dbtool.XXXXXX"));
    QFile::setPermissions(parent.path(), QFileDevice::Permissions(0x7755));
    const QString hidden = parent.path() + "/hidden";
    ASSERT_TRUE(QDir().mkpath(hidden));
    ASSERT_EQ(run("chown", {"firebird:firebird", hidden}, QProcessEnvironment::systemEnvironment()).exitCode, 0);
    QFile::setPermissions(hidden, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString db = "localhost:" + hidden + "/marked.fdb";
    ASSERT_TRUE(createMarkerDatabase(db, 21));

    const Credentials c = sysdba();
    const Result r = run("runuser", {"-u", "nobody", "--", "env", "ISC_USER=" + c.user, "ISC_PASSWORD=" + c.password,
                                  "HOME=/tmp", dbDir() + "/kalmora-db", "create", db},
                      QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("не перезаписывается")) << r.output.toStdString();
    EXPECT_EQ(scalar(db, "select V from MARKER"), 21);
    dropDatabase(db);
}

TEST(DatabaseTool, FailedStepRemovesOnlyTheDatabaseThisRunCreated) {
    QTemporaryDir copy;
    const QString tool = toolCopy(copy.path(), "insert into NO_SUCH_TABLE values (1);\n", true);
    const QString dir = serverFolder();

    // A new database whose schema fails: created, then removed, and said so.
    const QString fresh = "localhost:" + dir + "/it's fresh.fdb";
    Result r = runTool({"create", fresh}, serverEnvironment(), tool);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("NO_SUCH_TABLE")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("незавершённая база") && r.output.contains("удалена")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/it's fresh.fdb"));

    // The same failing tool against an existing database stops before it.
    const QString existing = "localhost:" + dir + "/it's kept.fdb";
    ASSERT_TRUE(createMarkerDatabase(existing, 31));
    for (const QString &name : {existing, "LOCALHOST:" + dir + "/it's kept.fdb"}) {
        r = runTool({"create", name}, serverEnvironment(), tool);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.output.contains("удален")) << r.output.toStdString();
        EXPECT_EQ(scalar(existing, "select V from MARKER"), 31);
    }

    // Embedded: the new file is removed too.
    const QString file = copy.path() + "/fresh.fdb";
    r = runTool({"create", file}, serverEnvironment(), tool);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("незавершённая база") && r.output.contains("удалена")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(DatabaseTool, MissingOrFailingDemoGeneratorIsAnError) {
    QTemporaryDir copy;
    const QString tool = toolCopy(copy.path(), QString(), false);
    const QString dir = serverFolder();
    const QString db = "localhost:" + dir + "/no-generator.fdb";
    Result r = runTool({"create", db, "--demo"}, serverEnvironment(), tool);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("генератор демонстрационных данных")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/no-generator.fdb"));

    // Without --demo the same copy creates its schema.
    r = runTool({"create", db}, serverEnvironment(), tool);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(scalar(db, "select count(*) from T1"), 0);
    dropDatabase(db);

    // A generator that fails half-way leaves no half-filled demo database.
    QFile generator(copy.path() + "/demo/generate");
    ASSERT_TRUE(generator.open(QIODevice::WriteOnly));
    generator.write("#!/bin/sh\necho 'insert into T1 values (1);'\nexit 3\n");
    generator.close();
    generator.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    r = runTool({"create", db, "--demo"}, serverEnvironment(), tool);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("незавершённая база") && r.output.contains("удалена")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/no-generator.fdb"));
}

TEST(DatabaseTool, PasswordFileIsReadAsData) {
    const Credentials c = sysdba();
    QTemporaryDir dir;
    const QString ran = dir.path() + "/ran";
    QFile file(dir.path() + "/SYSDBA.password");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("# Password for firebird SYSDBA user\n"
                       "touch %1\n"
                       "ISC_USER=%2\n"
                       "ISC_PASSWORD=\"$(touch %1)\"\n"
                       "ISC_PASSWORD=\"%3\"\n")
                   .arg(ran, c.user, c.password)
                   .toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    env.insert("KALMORA_SYSDBA_PASSWORD_FILE", file.fileName());
    const QString db = "localhost:" + serverFolder() + "/from-password-file.fdb";
    const Result r = runTool({"create", db}, env);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_GT(scalar(db, "select count(*) from ROLE_INTERFACE"), 0);
    dropDatabase(db);
}

// ---- Help and usage -----------------------------------------------------------------------------

namespace {

struct Streams {
    int exitCode = -1;
    QString out;
    QString err;
};

Streams runSeparated(const QStringList &args) {
    QProcess p;
    p.setProcessEnvironment(serverEnvironment());
    p.start(dbDir() + "/kalmora-db", args);
    if (!p.waitForStarted())
        return {-1, {}, p.errorString()};
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(DatabaseTool, HelpIsRussianOnStandardOutputAndUsageErrorsGoToStandardError) {
    for (const char *flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Streams r = runSeparated({flag});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        for (const char *piece : {"Использование: kalmora-db create БАЗА", "--demo", "--scale", "history-trim", "update БАЗА",
                                 "создана не полностью", "ISC_PASSWORD"})
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(piece))) << piece << "\n" << r.out.toStdString();
    }
    // --help after a command is help as well, and creates nothing.
    const QString path = privateDir() + "/help.fdb";
    Streams r = runSeparated({"create", path, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Использование:")));
    EXPECT_FALSE(QFileInfo::exists(path));

    const QStringList wrong[] = {{}, {"create"}, {"drop", path}, {"create", path, "--size"}, {"update", path, "--demo"},
                                 {"create", path, "--scale", "0"}};
    for (const QStringList &args : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        r = runSeparated(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Использование: kalmora-db create БАЗА"))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // The manual page names every command and option the help names.
    QFile manual(dbDir() + "/../packaging/kalmora-db.1");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll()).replace("\\-", "-");
    for (const char *word : {"create", "history", "history-trim", "update", "--demo", "--scale", "--archive", "--help",
                             "-h", "ISC_PASSWORD", "KALMORA_DEMO_PASSWORD", "создана не полностью"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(word))) << word;
}

// ---- A run that is killed -----------------------------------------------------------------------

namespace {

// The tool run with an isql that stops when it is handed a statement of the chosen moment (and
// an ln that stops, for the moment "rename"): the test then kills the run's process group
// there, as an administrator's Ctrl+C, a closed terminal or a crash would end it.
class StoppableRun {
public:
    StoppableRun() {
        const QString isql = dir.filePath("isql");
        write(isql, "#!/bin/bash\n"
                    "input=$(mktemp)\n"
                    "cat >\"$input\"\n"
                    "if [ -n \"$KALMORA_TEST_STOP_AT\" ] && [ \"$KALMORA_TEST_STOP_AT\" != rename ] &&\n"
                    "   grep -qiF -- \"$KALMORA_TEST_STOP_AT\" \"$input\"; then\n"
                    "  rm -f \"$input\"; exec python3 -c \"$KALMORA_TEST_WAIT\"\n"
                    "fi\n"
                    "isql-fb \"$@\" <\"$input\"; rc=$?; rm -f \"$input\"; exit $rc\n");
        QDir().mkpath(dir.filePath("bin"));
        write(dir.filePath("bin/ln"), "#!/bin/bash\n"
                                      "if [ \"$KALMORA_TEST_STOP_AT\" = rename ]; then exec python3 -c \"$KALMORA_TEST_WAIT\"; fi\n"
                                      "exec /bin/ln \"$@\"\n");
    }

    // Starts `create db`, waits until the run reaches the moment, and ends its process group
    // with the signal. False when the run never got there.
    bool stop(const QString &db, const QString &moment, int signal, QString *output) {
        const QString ready = dir.filePath("ready");
        QFile::remove(ready);
        QProcess p;
        QProcessEnvironment env = serverEnvironment();
        env.insert("ISQL", dir.filePath("isql"));
        env.insert("PATH", dir.filePath("bin") + ":" + env.value("PATH"));
        env.insert("KALMORA_TEST_STOP_AT", moment);
        env.insert("KALMORA_TEST_READY", ready);
        // Waits for the end of its process group; says it is there only once it waits, so the
        // signal can never come before the waiting process is there to receive it.
        env.insert("KALMORA_TEST_WAIT", "import os, signal\n"
                                        "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
                                        "signal.signal(signal.SIGTERM, signal.SIG_DFL)\n"
                                        "open(os.environ['KALMORA_TEST_READY'], 'w').close()\n"
                                        "signal.pause()\n");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(dbDir() + "/kalmora-db", {"create", db});
        if (!p.waitForStarted())
            return false;
        p.closeWriteChannel();
        // The run tells when it is there by the file; it cannot end on its own before that.
        bool reached = false;
        while (!(reached = QFileInfo::exists(ready)) && p.state() == QProcess::Running)
            p.waitForFinished(20);
        if (reached)
            ::kill(-pid_t(p.processId()), signal);
        p.waitForFinished(120000);
        *output = QString::fromUtf8(p.readAll());
        return reached;
    }

private:
    static void write(const QString &path, const char *text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    QTemporaryDir dir;
};

QStringList workFiles(const QString &path) {
    const QFileInfo fi(path);
    QStringList out;
    for (const QString &name : fi.dir().entryList({fi.fileName() + ".partial-*"}, QDir::Files))
        out << fi.dir().filePath(name);
    return out;
}

} // namespace

TEST(DatabaseTool, KilledCreateNeverLeavesAHalfMadeDatabaseUnderItsName) {
    StoppableRun run;
    const QString dir = serverFolder();
    const struct {
        QString db;
        QString path;
    } targets[] = {{"localhost:" + dir + "/killed.fdb", dir + "/killed.fdb"},
                   {privateDir() + "/killed.fdb", privateDir() + "/killed.fdb"}};
    const struct {
        const char *moment;
        bool workLeft;  // a database was made under the work name before the moment
        bool complete;  // ... and it was complete
    } moments[] = {
        {"create database", false, false},
        {"create table", true, false},
        {"create or alter trigger", true, false},
        {"gen_id(SCHEMA_COMPLETE, 1)", true, false},
        {"rename", true, true},
    };
    for (const auto &t : targets) {
        SCOPED_TRACE(t.db.toStdString());
        for (const auto &m : moments) {
            SCOPED_TRACE(m.moment);
            QString out;
            ASSERT_TRUE(run.stop(t.db, m.moment, SIGKILL, &out)) << out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(t.path));
            const QStringList work = workFiles(t.path);
            ASSERT_EQ(work.size(), m.workLeft ? 1 : 0) << work.join(' ').toStdString();
            if (m.workLeft) {
                // The work database says what it is to update.
                const QString workDb = t.db.left(t.db.size() - t.path.size()) + work.first();
                if (m.complete) {
                    EXPECT_EQ(scalar(workDb, "select gen_id(SCHEMA_COMPLETE, 0) from RDB$DATABASE"), 1);
                } else {
                    const Result r = runTool({"update", workDb});
                    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
                    EXPECT_TRUE(r.output.contains("создана не полностью: удалите её и создайте заново"))
                        << r.output.toStdString();
                }
                // Left for the next create to remove.
            }
        }
        // Each run removed the work database the killed run before it had left (one is left at a
        // time); Ctrl+C ends a run that removes its own as well.
        QString out;
        ASSERT_TRUE(run.stop(t.db, "create table", SIGINT, &out)) << out.toStdString();
        EXPECT_TRUE(out.contains("прервано")) << out.toStdString();
        EXPECT_TRUE(workFiles(t.path).isEmpty()) << workFiles(t.path).join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(t.path));
        // The next create of the name removes what a killed run left and makes the database.
        ASSERT_TRUE(run.stop(t.db, "create table", SIGKILL, &out)) << out.toStdString();
        ASSERT_EQ(workFiles(t.path).size(), 1);
        const Result r = runTool({"create", t.db});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(workFiles(t.path).isEmpty()) << workFiles(t.path).join(' ').toStdString();
        EXPECT_GT(scalar(t.db, "select count(*) from ROLE_INTERFACE"), 0);
        EXPECT_GT(scalar(t.db, "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with 'H$'"), 10);
        EXPECT_EQ(scalar(t.db, "select gen_id(SCHEMA_COMPLETE, 0) from RDB$DATABASE"), 1);
        dropDatabase(t.db);
    }
}

// A server whose folder this machine does not reach (here: a name relative to the server's own
// folder) cannot have a file renamed: the database is built under its name, and a run killed
// half-way leaves one that create and update name as incomplete.
TEST(DatabaseTool, IncompleteDatabaseUnderItsNameIsRecognised) {
    StoppableRun run;
    const QString db = "localhost:kalmora-dbtool-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    QString out;
    ASSERT_TRUE(run.stop(db, "create table", SIGKILL, &out)) << out.toStdString();
    ASSERT_EQ(isql(db, "quit;\n").exitCode, 0) << "the database was not created under its name";
    for (const QString &command : {QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("history")}) {
        SCOPED_TRACE(command.toStdString());
        const Result r = runTool({command, db});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("база " + db + " создана не полностью: удалите её и создайте заново"))
            << r.output.toStdString();
    }
    dropDatabase(db);
    // Built there in full, it is complete.
    const Result r = runTool({"create", db});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(scalar(db, "select gen_id(SCHEMA_COMPLETE, 0) from RDB$DATABASE"), 1);
    EXPECT_EQ(runTool({"update", db}).exitCode, 0);
    dropDatabase(db);
}

// A database made before the completion mark existed is complete: update marks it.
TEST(DatabaseTool, UpdateMarksADatabaseMadeBeforeTheMark) {
    const QString db = "localhost:" + serverFolder() + "/unmarked.fdb";
    Result r = runTool({"create", db});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    ASSERT_EQ(isql(db, "drop sequence SCHEMA_COMPLETE; commit;\n").exitCode, 0);
    r = runTool({"update", db});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(scalar(db, "select gen_id(SCHEMA_COMPLETE, 0) from RDB$DATABASE"), 1);
    // An empty database (no table at all) is no finished one.
    const QString empty = "localhost:" + serverFolder() + "/empty.fdb";
    ASSERT_EQ(isql(QString(), "create database " + sqlString(empty) + ";\n").exitCode, 0);
    r = runTool({"update", empty});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("создана не полностью")) << r.output.toStdString();
    dropDatabase(empty);
    dropDatabase(db);
}
