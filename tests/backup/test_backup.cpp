// The database tool's backups: copies made by gbak and nbackup restore to the database they were
// taken of (every table's rows compared here, independently of the tool's own manifest), an
// incremental chain brings back the rows changed between its levels, a damaged copy is refused,
// a restore never touches an existing database, bad input is said plainly, and the retention rule
// removes only what a newer verified copy replaces.
#include "testsupport.h"

#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>

using namespace kalmora::test;

namespace {

struct Result {
    int exitCode = -1;
    QString output;
};

QProcessEnvironment serverEnvironment(const QString &password = {}) {
    const Credentials c = administrator();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", c.user);
    env.insert("ISC_PASSWORD", password.isEmpty() ? c.password : password);
    return env;
}

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QByteArray &input = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {-1, p.errorString()};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(900000))
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " did not end";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

Result tool(const QStringList &args, const QProcessEnvironment &env = serverEnvironment()) {
    return run(dbDir() + "/kalmora-db", args, env);
}

Result isql(const QString &db, const QString &statements) {
    QStringList args{"-q", "-b"};
    if (!db.isEmpty())
        args << db;
    return run("isql-fb", args, serverEnvironment(), statements.toUtf8());
}

QString sqlString(QString text) {
    return "'" + text.replace("'", "''") + "'";
}

// A folder the Firebird server (another user) writes databases into, removed at the end.
QString serverFolder() {
    static QTemporaryDir dir(QStringLiteral("/tmp/kalmora-backup.XXXXXX"));
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    return dir.path();
}

// A new folder of copies in the private folder.
QString copiesFolder(const QString &name) {
    const QString path = privateDir() + "/" + name;
    QDir().mkpath(path);
    return path;
}

void dropDatabase(const QString &db) {
    isql(db, "drop database;\n");
}

// A small database on the server of its own: a table of people and one of payments.
QString smallDatabase(const QString &name) {
    const QString db = "localhost:" + serverFolder() + "/" + name + ".fdb";
    const Result r = isql({}, "create database " + sqlString(db) + " default character set WIN1251;\n"
                              "create table PEOPLE (ID integer not null primary key, NAME varchar(40), BORN date);\n"
                              "create table PAYMENT (ID integer not null primary key, PERSON_ID integer,"
                              " AMOUNT numeric(12,2), NOTE blob sub_type text);\n"
                              "commit;\n"
                              "insert into PEOPLE values (1, 'Иванов Пётр', '2001-02-03');\n"
                              "insert into PEOPLE values (2, 'Смирнова Анна', '2002-04-05');\n"
                              "insert into PAYMENT values (1, 1, 1000.50, 'первый взнос');\n"
                              "insert into PAYMENT values (2, 2, 250.00, null);\n"
                              "commit;\n");
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    return db;
}

// The one value of a select of one value, as text; empty when it fails.
QString scalar(const QString &db, const QString &select) {
    const Result r = isql(db, "set list on; " + select + ";\n");
    if (r.exitCode != 0)
        return {};
    const QStringList words = r.output.simplified().split(' ');
    return words.size() >= 2 ? words.mid(1).join(' ') : QString();
}

// The file the tool names after "Копия сделана: ".
QString madeCopy(const Result &r) {
    const QRegularExpression made(QStringLiteral("Копия сделана: (\\S+) \\("));
    const auto m = made.match(r.output);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString manifestValue(const QString &copy, const QString &key) {
    QFile f(copy + ".manifest");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith((key + "=").toUtf8()))
            return QString::fromUtf8(line.mid(key.toUtf8().size() + 1));
    return {};
}

// The file's inode: the same file, not another one put under its name.
quint64 inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray fileDigest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Blake2b_512);
    h.addData(&f);
    return h.result().toHex();
}

// ---- every table's rows, read here -------------------------------------------------------------

// A value as text that tells every value of its type apart.
QString valueText(const QVariant &v) {
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime: return v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    default: return v.toString();
    }
}

struct TableFigures {
    qint64 rows = 0;
    QByteArray digest;
    bool operator==(const TableFigures &o) const { return rows == o.rows && digest == o.digest; }
};

// Every stored table but USER_SESSION (the connections of the moment, which each connection and so
// the copy's own changes): its rows and a SHA-256 of their values, rows in a sorted order, all read
// in one snapshot.
std::map<QString, TableFigures> figuresOf(const QString &db) {
    AdminConnection c(db);
    TpFIBTransaction snapshot;
    snapshot.setDefaultDatabase(&c.db);
    snapshot.setTRParams({"read", "concurrency", "nowait"});
    snapshot.startTransaction();
    c.db.setDefaultTransaction(&snapshot);
    std::map<QString, TableFigures> out;
    const QList<QVariantList> tables = selectRows(
        c.db, "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"
              " and rdb$view_blr is null and coalesce(rdb$relation_type, 0) = 0 and rdb$relation_name <> 'USER_SESSION'"
              " order by 1");
    for (const QVariantList &t : tables) {
        const QString table = t.value(0).toString();
        QStringList rows;
        for (const QVariantList &row : selectRows(c.db, "select * from \"" + table + "\"")) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << valueText(v);
            rows << cells.join(QChar(0x1f));
        }
        rows.sort();
        out[table] = {rows.size(), QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha256).toHex()};
    }
    snapshot.commit();
    return out;
}

void expectSameTables(const std::map<QString, TableFigures> &expected, const std::map<QString, TableFigures> &actual) {
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto &[table, figures] : expected) {
        SCOPED_TRACE(table.toStdString());
        const auto found = actual.find(table);
        ASSERT_NE(found, actual.end()) << "the restored database has no table " << table.toStdString();
        EXPECT_EQ(found->second.rows, figures.rows);
        EXPECT_EQ(found->second.digest, figures.digest);
    }
}

} // namespace

// Runs alone (no other test writes to the run's database meanwhile): the run's database, copied
// both ways, restored under a new name, is the same table by table.
TEST(BackupTool, RunDatabaseRestoresTableByTable) {
    const QString db = database();
    ASSERT_FALSE(db.isEmpty());
    const std::map<QString, TableFigures> before = figuresOf(db);
    ASSERT_GT(before.size(), 50u);
    ASSERT_GT(before.at("STUDENT").rows, 0);

    const struct {
        const char *kind;
        QStringList options;
        QString suffix;
    } kinds[] = {{"logical", {}, "-logical.fbk"}, {"physical", {"--level", "0"}, "-L0.nbk"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString folder = copiesFolder(QStringLiteral("run-") + k.kind);
        const Result made = tool(QStringList{"backup", db, "--to", folder, "--verify"} << k.options);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QString copy = madeCopy(made);
        ASSERT_TRUE(copy.endsWith(k.suffix)) << made.output.toStdString();
        EXPECT_TRUE(QFileInfo(copy).fileName().contains(QRegularExpression("^kalmora-\\d{4}-\\d{2}-\\d{2}-\\d{6}-")));
        EXPECT_TRUE(made.output.contains("проверена")) << made.output.toStdString();
        EXPECT_FALSE(manifestValue(copy, "verified").isEmpty());
        // The manifest: size, checksum, versions, and each table's rows and checksum.
        EXPECT_EQ(manifestValue(copy, "size").toLongLong(), QFileInfo(copy).size());
        EXPECT_EQ(manifestValue(copy, "blake2b").toUtf8(), fileDigest(copy));
        EXPECT_TRUE(manifestValue(copy, "engine").startsWith("3.0")) << manifestValue(copy, "engine").toStdString();
        EXPECT_EQ(manifestValue(copy, "ods"), "12.0");
        EXPECT_EQ(manifestValue(copy, "schema").size(), 16);
        EXPECT_EQ(manifestValue(copy, "checksums"), "snapshot");
        EXPECT_EQ(manifestValue(copy, "tables").toULong(), before.size());
        for (const char *table : {"STUDENT", "PAY", "SM", "PERSON", "LOAD"}) {
            const QStringList figures = manifestValue(copy, QStringLiteral("table.") + table).split(' ');
            ASSERT_EQ(figures.size(), 2) << table;
            EXPECT_EQ(figures[0].toLongLong(), before.at(table).rows) << table;
        }

        // A later check of the copy compares it with the same manifest.
        const Result verified = tool({"verify", copy});
        EXPECT_EQ(verified.exitCode, 0) << verified.output.toStdString();
        EXPECT_TRUE(verified.output.contains(QStringLiteral("контрольные суммы строк — у %1 из них").arg(before.size())))
            << verified.output.toStdString();

        const QString restored = "localhost:" + serverFolder() + "/restored-" + k.kind + ".fdb";
        const Result back = tool({"restore", copy, restored});
        ASSERT_EQ(back.exitCode, 0) << back.output.toStdString();
        expectSameTables(before, figuresOf(restored));
        EXPECT_EQ(scalar(restored, "select gen_id(SCHEMA_COMPLETE, 0) from rdb$database"), "1");
        dropDatabase(restored);
    }
    // Nothing wrote to the database meanwhile, so the comparison was with the copies' moment.
    expectSameTables(before, figuresOf(db));
}

// Full, rows changed, level 1, rows changed, level 2: each level restores the rows of its moment;
// "auto" starts the chain of a folder of its own at level 0.
TEST(BackupTool, IncrementalChainBringsBackTheChangedRows) {
    const QString db = smallDatabase("chain");
    const QString folder = copiesFolder("chain");
    auto backup = [&](const QString &level, const QString &into) {
        const Result r = tool({"backup", db, "--to", into, "--level", level});
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        return madeCopy(r);
    };
    const QString full = backup("0", folder);
    ASSERT_EQ(isql(db, "update PEOPLE set NAME = 'Иванов Пётр Ильич' where ID = 1;\n"
                       "insert into PEOPLE values (3, 'Кузнецов Олег', '2003-06-07');\n"
                       "delete from PAYMENT where ID = 2;\ncommit;\n").exitCode, 0);
    const QString level1 = backup("1", folder);
    ASSERT_EQ(isql(db, "insert into PAYMENT values (3, 3, 777.77, 'за второй семестр');\n"
                       "update PAYMENT set AMOUNT = 1500.50 where ID = 1;\ncommit;\n").exitCode, 0);
    // The last level checked at once: the chain restored has the rows and checksums of its moment.
    const Result made2 = tool({"backup", db, "--to", folder, "--level", "2", "--verify"});
    ASSERT_EQ(made2.exitCode, 0) << made2.output.toStdString();
    const QString level2 = madeCopy(made2);
    ASSERT_TRUE(full.endsWith("-L0.nbk") && level1.endsWith("-L1.nbk") && level2.endsWith("-L2.nbk"));
    EXPECT_EQ(manifestValue(level1, "based_on"), manifestValue(full, "guid"));
    EXPECT_EQ(manifestValue(level2, "based_on"), manifestValue(level1, "guid"));
    EXPECT_LT(QFileInfo(level2).size(), QFileInfo(full).size());
    EXPECT_TRUE(made2.output.contains("контрольные суммы строк — у 2 из них")) << made2.output.toStdString();
    EXPECT_TRUE(manifestValue(level2, "table.PAYMENT").startsWith("2 ")) << manifestValue(level2, "table.PAYMENT").toStdString();

    const struct {
        QString copy;
        const char *name1;
        int people;
        int payments;
        const char *amount1;
    } levels[] = {
        {full, "Иванов Пётр", 2, 2, "1000.50"},
        {level1, "Иванов Пётр Ильич", 3, 1, "1000.50"},
        {level2, "Иванов Пётр Ильич", 3, 2, "1500.50"},
    };
    for (const auto &l : levels) {
        SCOPED_TRACE(QFileInfo(l.copy).fileName().toStdString());
        const QString restored = "localhost:" + serverFolder() + "/" + QFileInfo(l.copy).completeBaseName() + ".fdb";
        const Result r = tool({"restore", l.copy, restored});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(scalar(restored, "select NAME from PEOPLE where ID = 1"), QString::fromUtf8(l.name1));
        EXPECT_EQ(scalar(restored, "select count(*) from PEOPLE"), QString::number(l.people));
        EXPECT_EQ(scalar(restored, "select count(*) from PAYMENT"), QString::number(l.payments));
        EXPECT_EQ(scalar(restored, "select AMOUNT from PAYMENT where ID = 1"), QString::fromUtf8(l.amount1));
        dropDatabase(restored);
    }

    // A folder of its own: its chain starts with a level 0 of its own, then 1, then 2 (on one
    // day; a run across midnight starts the day's level 1 again).
    const QString other = copiesFolder("chain-auto");
    const QString a0 = backup("auto", other);
    EXPECT_EQ(tool({"verify", a0}).exitCode, 0);
    const QString a1 = backup("auto", other);
    EXPECT_EQ(tool({"verify", a1}).exitCode, 0);
    const QString a2 = backup("auto", other);
    EXPECT_TRUE(a0.endsWith("-L0.nbk")) << a0.toStdString();
    const auto day = [](const QString &copy) { return manifestValue(copy, "created").left(10); };
    if (day(a0) == day(a2)) {
        EXPECT_TRUE(a1.endsWith("-L1.nbk")) << a1.toStdString();
        EXPECT_TRUE(a2.endsWith("-L2.nbk")) << a2.toStdString();
    }
    dropDatabase(db);
}

// A table that a transaction still under way had written when the copy began may hold other rows
// in the copy than in the snapshot of the figures: the manifest marks it rather than guess, the
// other tables are compared as ever, and the copy holds only what was committed.
TEST(BackupTool, ATableWrittenWhileTheCopyBeginsIsMarkedNotGuessed) {
    const QString db = smallDatabase("concurrent");
    const QString folder = copiesFolder("concurrent");
    AdminConnection writer(db);
    TpFIBTransaction tr;
    tr.setDefaultDatabase(&writer.db);
    tr.setTRParams({"write", "nowait", "concurrency"});
    tr.startTransaction();
    TpFIBQuery insert;
    insert.setDatabase(&writer.db);
    insert.setTransaction(&tr);
    insert.setSQL("insert into PAYMENT (ID, PERSON_ID, AMOUNT) values (9, 1, 99.99)");
    insert.execQuery();

    // A logical copy knows the rows gbak wrote of the table, a physical one nothing.
    const struct {
        QStringList options;
        const char *payments;
        const char *said;
    } kinds[] = {{{}, "2", "контрольные суммы строк — у 1 из них"}, {{"--level", "0"}, "changed", "строки не сверены): 1"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.options.join(' ').toStdString());
        const Result made = tool(QStringList{"backup", db, "--to", folder, "--verify"} << k.options);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QString copy = madeCopy(made);
        EXPECT_EQ(manifestValue(copy, "table.PAYMENT"), k.payments);
        EXPECT_TRUE(made.output.contains("пока копия начиналась (их контрольные суммы не сверяются): PAYMENT"))
            << made.output.toStdString();
        EXPECT_TRUE(manifestValue(copy, "table.PEOPLE").startsWith("2 ")) << manifestValue(copy, "table.PEOPLE").toStdString();
        EXPECT_TRUE(made.output.contains(QString::fromUtf8(k.said))) << made.output.toStdString();
        const QString restored = "localhost:" + serverFolder() + "/concurrent-" + QFileInfo(copy).suffix() + ".fdb";
        ASSERT_EQ(tool({"restore", copy, restored}).exitCode, 0);
        EXPECT_EQ(scalar(restored, "select count(*) from PAYMENT"), "2");
        dropDatabase(restored);
    }
    tr.commit();
    // Once nothing is under way the table has its figures again.
    const QString after = madeCopy(tool({"backup", db, "--to", folder, "--verify"}));
    EXPECT_TRUE(manifestValue(after, "table.PAYMENT").startsWith("3 ")) << manifestValue(after, "table.PAYMENT").toStdString();
    writer.db.close();
    dropDatabase(db);
}

// A copy that is cut, garbled, missing a level below it or its manifest is refused by verify and
// by restore, which create nothing; the copies beside it stay as they were.
TEST(BackupTool, DamagedCopiesAreRefused) {
    const QString db = smallDatabase("damaged");
    const QString folder = copiesFolder("damaged");
    const QString logical = madeCopy(tool({"backup", db, "--to", folder}));
    const QString full = madeCopy(tool({"backup", db, "--to", folder, "--level", "0"}));
    const QString level1 = madeCopy(tool({"backup", db, "--to", folder, "--level", "1"}));
    ASSERT_FALSE(logical.isEmpty() || full.isEmpty() || level1.isEmpty());
    const QByteArray logicalDigest = fileDigest(logical);

    // Each case damages a copy of its own, made from a good one.
    auto copyOf = [&](const QString &copy, const QString &name) {
        const QString to = folder + "/" + name;
        QFile::remove(to);
        QFile::remove(to + ".manifest");
        QFile::copy(copy, to);
        QFile::copy(copy + ".manifest", to + ".manifest");
        return to;
    };
    auto setManifest = [](const QString &copy, const QString &key, const QString &value) {
        QFile f(copy + ".manifest");
        f.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.close();
        for (QString &line : lines)
            if (line.startsWith(key + "="))
                line = key + "=" + value;
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(lines.join('\n').toUtf8());
    };
    const struct {
        const char *what;
        std::function<QString()> make;
        const char *message;
        bool restores;  // gbak reads a whole copy that has no manifest
    } cases[] = {
        {"cut in half", [&] {
             const QString c = copyOf(logical, "cut-logical.fbk");
             QFile f(c);
             f.resize(f.size() / 2);
             return c;
         }, "обрезан", false},
        {"bytes changed in the middle", [&] {
             const QString c = copyOf(full, "garbled-L0.nbk");
             QFile f(c);
             f.open(QIODevice::ReadWrite);
             f.seek(f.size() / 2);
             f.write(QByteArray(512, '\x5a'));
             return c;
         }, "испорчен", false},
        // The manifest agrees with the cut file: the engine's own reading refuses it.
        {"cut, with a manifest made for the cut file", [&] {
             const QString c = copyOf(logical, "cut-described.fbk");
             QFile f(c);
             f.resize(f.size() / 2);
             f.close();
             setManifest(c, "size", QString::number(QFileInfo(c).size()));
             setManifest(c, "blake2b", QString::fromLatin1(fileDigest(c)));
             return c;
         }, "обрезан или испорчен", false},
        {"no manifest", [&] {
             const QString c = copyOf(logical, "bare.fbk");
             QFile::remove(c + ".manifest");
             return c;
         }, "описи", true},
        {"the level below is gone", [&] {
             const QString c = copyOf(level1, "orphan-L1.nbk");
             setManifest(c, "based_on", "{00000000-0000-0000-0000-000000000000}");
             return c;
         }, "без неё копию не восстановить", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString copy = k.make();
        const Result verified = tool({"verify", copy});
        EXPECT_EQ(verified.exitCode, 1) << verified.output.toStdString();
        EXPECT_TRUE(verified.output.contains(QString::fromUtf8(k.message))) << verified.output.toStdString();
        EXPECT_FALSE(verified.output.contains("проверена:")) << verified.output.toStdString();
        EXPECT_TRUE(manifestValue(copy, "verified").isEmpty());

        const QString target = serverFolder() + "/from-" + QFileInfo(copy).fileName() + ".fdb";
        const Result restored = tool({"restore", copy, "localhost:" + target});
        EXPECT_EQ(restored.exitCode, k.restores ? 0 : 1) << restored.output.toStdString();
        EXPECT_EQ(QFileInfo::exists(target), k.restores);
        if (k.restores)
            dropDatabase("localhost:" + target);
        EXPECT_TRUE(QDir(serverFolder()).entryList({"from-*"}).isEmpty()) << QDir(serverFolder()).entryList().join(' ').toStdString();
    }
    // The good copies beside them are whole and still verify.
    EXPECT_EQ(fileDigest(logical), logicalDigest);
    const Result good = tool({"verify", level1});
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    dropDatabase(db);
}

// A restore onto a name that is taken, in any of the name's forms, is refused and leaves the
// database there as it was.
TEST(BackupTool, RestoreNeverOverwritesADatabase) {
    const QString db = smallDatabase("source");
    const QString copy = madeCopy(tool({"backup", db, "--to", copiesFolder("overwrite")}));
    ASSERT_FALSE(copy.isEmpty());
    const QString path = serverFolder() + "/taken.fdb";
    ASSERT_EQ(isql({}, "create database " + sqlString("localhost:" + path) + ";\n"
                       "create table MARKER (V integer);\ncommit;\ninsert into MARKER values (42);\ncommit;\n").exitCode, 0);
    // The file itself stays (reading a database writes its header, so its bytes are no measure).
    const quint64 inode = inodeOf(path);
    for (const QString &name : {"localhost:" + path, "127.0.0.1:" + path, "localhost/3050:" + path}) {
        SCOPED_TRACE(name.toStdString());
        const Result r = tool({"restore", copy, name});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("не перезаписывается")) << r.output.toStdString();
        EXPECT_EQ(scalar("localhost:" + path, "select V from MARKER"), "42");
        EXPECT_EQ(scalar("localhost:" + path, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'PEOPLE'"), "0");
    }
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_TRUE(QDir(serverFolder()).entryList({"taken.fdb.partial-*"}).isEmpty());

    // An embedded database file likewise.
    const QString file = privateDir() + "/embedded.fdb";
    QProcessEnvironment embedded = QProcessEnvironment::systemEnvironment();
    embedded.remove("ISC_PASSWORD");
    embedded.insert("ISC_USER", "SYSDBA");
    ASSERT_EQ(tool({"restore", copy, file}, embedded).exitCode, 0);
    const quint64 embeddedInode = inodeOf(file);
    ASSERT_EQ(isql(file, "update PEOPLE set NAME = 'после восстановления' where ID = 1;\ncommit;\n").exitCode, 0);
    const Result again = tool({"restore", copy, file}, embedded);
    EXPECT_EQ(again.exitCode, 1) << again.output.toStdString();
    EXPECT_TRUE(again.output.contains("не перезаписывается")) << again.output.toStdString();
    EXPECT_EQ(inodeOf(file), embeddedInode);
    EXPECT_EQ(scalar(file, "select NAME from PEOPLE where ID = 1"), "после восстановления");
    EXPECT_TRUE(QDir(privateDir()).entryList({"embedded.fdb.partial-*"}).isEmpty());
    dropDatabase("localhost:" + path);
    dropDatabase(db);
}

// Wrong input of the administrator: each is said plainly and makes nothing.
TEST(BackupTool, BadInputIsSaidPlainlyAndMakesNothing) {
    const QString db = smallDatabase("badinput");
    const QString folder = copiesFolder("badinput");
    const QString copy = madeCopy(tool({"backup", db, "--to", copiesFolder("badinput-source")}));
    ASSERT_FALSE(copy.isEmpty());
    const struct {
        const char *what;
        QStringList args;
        QProcessEnvironment env;
        const char *message;
        int exitCode;
    } cases[] = {
        {"a folder that is not there", {"backup", db, "--to", privateDir() + "/no-such-folder"}, serverEnvironment(),
         "папки", 1},
        {"a wrong password", {"backup", db, "--to", folder}, serverEnvironment("wrong-" + randomPassword()),
         "пароль", 1},
        {"a wrong password, physical", {"backup", db, "--to", folder, "--level", "0"},
         serverEnvironment("wrong-" + randomPassword()), "пароль", 1},
        {"a level that is not one", {"backup", db, "--to", folder, "--level", "x"}, serverEnvironment(), "--level", 2},
        {"a level 1 without a level 0", {"backup", db, "--to", folder, "--level", "1"}, serverEnvironment(),
         "нет физической копии уровня 0", 1},
        {"a copy that is not there", {"verify", folder + "/none.fbk"}, serverEnvironment(), "нет", 1},
        {"a restore with a wrong password", {"restore", copy, "localhost:" + serverFolder() + "/bad.fdb"},
         serverEnvironment("wrong-" + randomPassword()), "пароль", 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const Result r = tool(k.args, k.env);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(k.message))) << r.output.toStdString();
        EXPECT_TRUE(QDir(folder).entryList({"*.fbk*", "*.nbk*"}).isEmpty()) << QDir(folder).entryList().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(serverFolder() + "/bad.fdb"));
    }
    dropDatabase(db);
}

// A full disk: a copy that does not fit is removed with a plain message, and the copy made before
// it in the same folder stays whole and verifies. The disk is a small memory file system mounted
// in a mount namespace of the tool's own (so nothing stays mounted whatever happens).
TEST(BackupTool, FullDiskKeepsTheCopiesThereWhole) {
    if (QProcess::execute("unshare", {"-m", "true"}) != 0)
        GTEST_SKIP() << "a mount namespace needs root";
    const QString small = smallDatabase("fulldisk");
    const QString folder = copiesFolder("fulldisk");
    const QString script = QStringLiteral(R"(set -u
mount -t tmpfs -o size=400k kalmora-full "$1" || exit 77
"$2" backup "$3" --to "$1" || exit 10
first=$(ls "$1"/*.fbk)
"$2" backup "$4" --to "$1"; echo "second=$?"
echo "files:"; ls -a "$1"
"$2" verify "$first"; echo "verify=$?"
b2sum "$first" | cut -d' ' -f1 | sed 's/^/sum=/'; grep '^blake2b=' "$first.manifest"
)");
    const Result r = run("unshare", {"-m", "bash", "-c", script, "check", folder, dbDir() + "/kalmora-db", small, database()},
                         serverEnvironment());
    if (r.exitCode == 77)
        GTEST_SKIP() << "mounting a file system is not allowed here: " << r.output.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("second=1")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("не хватило места")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("verify=0")) << r.output.toStdString();
    const QString files = r.output.section("files:", 1).section("Проверка", 0, 0);
    EXPECT_EQ(files.count(".fbk"), 2) << files.toStdString();  // the first copy and its manifest
    EXPECT_FALSE(files.contains("partial")) << files.toStdString();
    const QString sum = r.output.section("sum=", 1).section('\n', 0, 0);
    EXPECT_TRUE(r.output.contains("blake2b=" + sum)) << r.output.toStdString();
    dropDatabase(small);
}

// The scheduled run: a copy, its check and the rule. Copies older than the newest verified one go
// unless the rule keeps them; with no newer verified copy nothing goes.
TEST(BackupTool, RetentionRemovesOnlyWhatANewerVerifiedCopyReplaces) {
    const QString db = smallDatabase("retention");
    const QString folder = copiesFolder("retention");
    const QString passwordFile = privateDir() + "/backup.password";
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ISC_USER=%1\nISC_PASSWORD=\"%2\"\n").arg(administrator().user, administrator().password).toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auto config = [&](const QString &password) {
        const QString file = privateDir() + "/backup.conf";
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("# test\nDATABASE=%1\nFOLDER=%2\nKIND=logical\nKEEP_HOURS=48\nKEEP_DAYS=14\nKEEP_MONTHS=12\n"
                               "MAX_AGE_HOURS=3\nPASSWORD_FILE=%3\n")
                    .arg(db, folder, password)
                    .toUtf8());
        return file;
    };
    // Copies made earlier, as their manifests describe them (the files themselves are not read).
    const QDateTime now = QDateTime::currentDateTime();
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    auto fake = [&](const QString &name, const QDateTime &created, int level, bool verified, const QString &guid = {},
                    const QString &base = {}) {
        const QString copy = folder + "/" + name;
        QFile data(copy);
        data.open(QIODevice::WriteOnly);
        data.write("copy");
        QFile m(copy + ".manifest");
        m.open(QIODevice::WriteOnly);
        QString text = QStringLiteral("format=kalmora-backup 1\nfile=%1\nkind=%2\nlevel=%3\ndatabase=%4\ncreated=%5\n")
                           .arg(name, level == 0 && guid.isEmpty() ? "logical" : "physical")
                           .arg(level)
                           .arg(db, created.toString(Qt::ISODate));
        if (!guid.isEmpty())
            text += "guid=" + guid + "\n";
        if (!base.isEmpty())
            text += "based_on=" + base + "\n";
        if (verified)
            text += "verified=" + created.addSecs(60).toString(Qt::ISODate) + "\n";
        m.write(text.toUtf8());
        return name;
    };
    const struct {
        QString name;
        bool kept;
    } copies[] = {
        {fake("m2-first.fbk", QDateTime(thisMonth.addMonths(-2), QTime(3, 0)), 0, true), true},     // first of its month
        {fake("m2-second.fbk", QDateTime(thisMonth.addMonths(-2).addDays(1), QTime(3, 0)), 0, true), false},
        {fake("m2-unverified.fbk", QDateTime(thisMonth.addMonths(-3), QTime(2, 0)), 0, false), false},
        {fake("m3-first.fbk", QDateTime(thisMonth.addMonths(-3), QTime(3, 0)), 0, true), true},     // the first verified
        {fake("m14-first.fbk", QDateTime(thisMonth.addMonths(-14), QTime(3, 0)), 0, true), false},  // beyond a year
        {fake("d20-L0.nbk", now.addDays(-20), 0, false, "{G0}"), true},    // only because a kept level 1 needs it
        {fake("d3-L1.nbk", now.addDays(-3), 1, true, "{G1}", "{G0}"), true},
        {fake("d20-L1.nbk", now.addDays(-20).addSecs(600), 1, true, "{G2}", "{G0}"), false},
        {fake("h3-L2.nbk", now.addSecs(-3 * 3600), 2, true, "{G3}", "{G1}"), true},
        {fake("d3-L2.nbk", now.addDays(-3).addSecs(600), 2, true, "{G4}", "{G1}"), false},
        {fake("d5.fbk", now.addDays(-5), 0, false), true},                // within the days
    };

    // A run that fails (a wrong password) removes nothing and says why in the state.
    {
        const QString wrong = privateDir() + "/wrong.password";
        QFile f(wrong);
        f.open(QIODevice::WriteOnly);
        f.write("ISC_USER=SYSDBA\nISC_PASSWORD=wrong-password\n");
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ISC_USER");
        env.remove("ISC_PASSWORD");
        const Result r = tool({"scheduled-backup", "--config", config(wrong)}, env);
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        for (const auto &c : copies)
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + c.name)) << c.name.toStdString();
        QFile state(folder + "/kalmora-backup.state");
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(state.readAll());
        EXPECT_TRUE(text.contains(QRegularExpression("last_failure=.*пароль"))) << text.toStdString();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    const Result r = tool({"scheduled-backup", "--config", config(passwordFile)}, env);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    for (const auto &c : copies) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(folder + "/" + c.name), c.kept);
        EXPECT_EQ(QFileInfo::exists(folder + "/" + c.name + ".manifest"), c.kept);
    }
    // The new copy is there and verified; the state names it, the rule's age and no failure.
    const QString made = madeCopy(r);
    ASSERT_FALSE(made.isEmpty()) << r.output.toStdString();
    EXPECT_FALSE(manifestValue(made, "verified").isEmpty());
    QFile state(folder + "/kalmora-backup.state");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(state.readAll());
    EXPECT_TRUE(text.contains("last_verified=" + QFileInfo(made).fileName() + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("max_age_hours=3\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("last_failure=\n")) << text.toStdString();
    dropDatabase(db);
}
