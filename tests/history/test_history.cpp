// The change history kept by the server: what its triggers record for users of the offices'
// roles, who may read it, that nobody changes it, that re-running the generator covers a column
// added later, and the history windows opened from a grid and from the service menu.
#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "kwHistory.h"
#include "kwUtilsEh.h"
#include "testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QDialogButtonBox>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Rows = QList<QVariantList>;

// A suffix of names of this process, so that runs against the same database never meet.
QString tag() {
    static const QString t = QString::number(QCoreApplication::applicationPid() % 100000) + QStringLiteral("_")
                             + QString::number(QRandomGenerator::global()->bounded(1000, 9999));
    return t;
}

std::unique_ptr<TpFIBDatabase> connect(const QString &user, const QString &password, const QString &role = {},
                                       const QString &database = kalmora::test::database()) {
    auto db = std::make_unique<TpFIBDatabase>();
    auto *tr = new TpFIBTransaction(db.get());  // the connection's default transaction
    tr->setTRParams({"write", "nowait", "rec_version", "read_committed"});
    tr->setDefaultDatabase(db.get());
    db->setDatabaseName(database);
    db->setConnectParams({"user_name=" + user, "password=" + password, "lc_ctype=WIN1251"});
    if (!role.isEmpty())
        db->setConnectParam(QStringLiteral("sql_role_name"), role);
    db->open();
    return db;
}

std::unique_ptr<TpFIBDatabase> sysdba(const QString &database = kalmora::test::database()) {
    const auto c = kalmora::test::sysdba();
    return connect(c.user, c.password, {}, database);
}

// All rows of a select, read in a transaction of their own (so the rows that others committed
// before are seen).
Rows rows(TpFIBDatabase &db, const QString &sql, const QVariantMap &params = {}) {
    if (db.defaultTransaction()->inTransaction())
        db.defaultTransaction()->commit();
    Rows out = kalmora::test::selectRows(db, sql, params);
    db.defaultTransaction()->commit();
    return out;
}

// The history of one record as HISTORY_LIST gives it to the connection's user:
// operation, user, role, column, old value, new value; newest first.
Rows historyOf(TpFIBDatabase &db, const QString &table, const QString &key) {
    return rows(db,
                QStringLiteral("select OPERATION, USER_NAME, ROLE_NAME, FIELD_NAME, OLD_VALUE, NEW_VALUE, HOST, ADDRESS"
                               " from HISTORY_LIST(:T, :K, null, null, null, null)"),
                {{"T", table}, {"K", key}});
}

QVariantList change(const Rows &history, const QString &operation, const QString &field) {
    for (const QVariantList &r : history)
        if (r.value(0).toString().trimmed() == operation && r.value(3).toString() == field)
            return r;
    return {};
}

// A server user of this test with a role, dropped at the end.
struct RoleUser {
    QString name;
    QString password;
    QString role;
    explicit RoleUser(const QString &r) : role(r) {
        name = QStringLiteral("HIST_") + r.left(6) + QStringLiteral("_") + tag();
        password = QString::number(QRandomGenerator::global()->generate64(), 36);
        auto admin = sysdba();
        kalmora::test::executeShared(*admin, QStringLiteral("create user %1 password '%2'").arg(name, password));
        kalmora::test::executeShared(*admin, QStringLiteral("grant %1 to %2").arg(role, name));
    }
    ~RoleUser() {
        try {
            kalmora::test::executeShared(*sysdba(), QStringLiteral("drop user %1").arg(name));
        } catch (const std::exception &) {
        }
    }
    std::unique_ptr<TpFIBDatabase> open() const { return connect(name, password, role); }
};

void runTool(const QStringList &args) {
    const auto c = kalmora::test::sysdba();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
    p.setProcessEnvironment(env);
    p.start(kalmora::test::dbDir() + QStringLiteral("/kalmora-db"), args);
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QString groupCode() { return QStringLiteral("H") + tag().right(6); }

} // namespace

// The computer of a change is the one the server saw the attachment come from: a session that
// claims another name for itself does not change it.
TEST(History, HostIsTheServersViewOfTheClientNotTheSessionsClaim) {
    RoleUser secretary(QStringLiteral("SECRETARY"));
    auto db = secretary.open();
    const QString code = groupCode() + QStringLiteral("F");
    const QString seen = rows(*db, QStringLiteral("select rdb$get_context('SYSTEM', 'CLIENT_HOST') from rdb$database"))
                             .value(0).value(0).toString();
    ASSERT_FALSE(seen.isEmpty()) << "a connection through the server has a client host";
    db->queryValue(QStringLiteral("select rdb$set_context('USER_SESSION', 'KW_HOST', 'ЧУЖОЙ-ПК') from rdb$database"));
    db->execute(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values (:C, 25)"), {{"C", code}});
    auto admin = sysdba();
    const Rows h = historyOf(*admin, QStringLiteral("STUDENT_GROUP"), code);
    ASSERT_FALSE(h.isEmpty());
    for (const QVariantList &r : h)
        EXPECT_EQ(r[6].toString(), seen);
    admin->execute(QStringLiteral("delete from STUDENT_GROUP where CODE = :C"), {{"C", code}});
}

// An update by a registrar's user is seen with its old and new values, the user and the role;
// an update that changes nothing is not recorded; a delete keeps the last values of the record.
TEST(History, UpdateAndDeleteAreRecordedWithUserRoleAndValues) {
    RoleUser secretary(QStringLiteral("SECRETARY"));
    auto db = secretary.open();
    const QString code = groupCode();
    db->execute(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT, START_DATE) values (:C, 25, date '2026-09-01')"),
                {{"C", code}});
    db->execute(QStringLiteral("update STUDENT_GROUP set MAX_COUNT = 30 where CODE = :C"), {{"C", code}});
    db->execute(QStringLiteral("update STUDENT_GROUP set MAX_COUNT = 30 where CODE = :C"), {{"C", code}});
    auto admin = sysdba();
    Rows h = historyOf(*admin, QStringLiteral("STUDENT_GROUP"), code);

    const QVariantList update = change(h, QStringLiteral("U"), QStringLiteral("MAX_COUNT"));
    ASSERT_FALSE(update.isEmpty());
    EXPECT_EQ(update[1].toString(), secretary.name);
    EXPECT_EQ(update[2].toString(), QStringLiteral("SECRETARY"));
    EXPECT_EQ(update[4].toString(), QStringLiteral("25"));
    EXPECT_EQ(update[5].toString(), QStringLiteral("30"));
    EXPECT_FALSE(update[7].toString().isEmpty()) << "the client's address as the server saw it";
    int updates = 0;
    for (const QVariantList &r : h)
        updates += r[0].toString() == QLatin1String("U");
    EXPECT_EQ(updates, 1) << "the second update changed nothing";
    // Newest first: the update before the insert.
    ASSERT_GE(h.size(), 2);
    EXPECT_EQ(h.first()[0].toString(), QStringLiteral("U"));
    EXPECT_EQ(h.last()[0].toString(), QStringLiteral("I"));
    EXPECT_EQ(change(h, QStringLiteral("I"), QStringLiteral("START_DATE")).value(5).toString(), QStringLiteral("2026-09-01"));

    db->execute(QStringLiteral("delete from STUDENT_GROUP where CODE = :C"), {{"C", code}});
    h = historyOf(*admin, QStringLiteral("STUDENT_GROUP"), code);
    EXPECT_EQ(h.first()[0].toString(), QStringLiteral("D"));
    const struct {
        const char *field;
        const char *last;
    } kept[] = {{"CODE", nullptr}, {"MAX_COUNT", "30"}, {"START_DATE", "2026-09-01"}};
    for (const auto &k : kept) {
        SCOPED_TRACE(k.field);
        const QVariantList d = change(h, QStringLiteral("D"), QString::fromLatin1(k.field));
        ASSERT_FALSE(d.isEmpty());
        EXPECT_EQ(d[4].toString(), k.last ? QString::fromLatin1(k.last) : code);
        EXPECT_TRUE(d[5].isNull());
    }
}

// A user reads the history only of the tables his role may read; the history itself is not his
// to read directly, and nobody, the administration included, changes or removes it.
TEST(History, RightsOnTheHistory) {
    auto admin = sysdba();
    const QVariant student = admin->queryValue(QStringLiteral("select min(ID) from STUDENT"));
    ASSERT_FALSE(student.isNull());
    admin->defaultTransaction()->commit();
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, tag().right(4).toInt() % 60, 0));
    admin->execute(QStringLiteral("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC) values (:S, :D, 1500, :T)"),
                   {{"S", student}, {"D", when}, {"T", QStringLiteral("проба ") + tag()}});
    const QString payKey = kw::history::KeyValueText(student) + QStringLiteral("|") + kw::history::KeyValueText(when);
    const QString code = groupCode();
    admin->execute(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values (:C, 5)"), {{"C", code}});

    RoleUser medic(QStringLiteral("MEDIC"));
    RoleUser rector(QStringLiteral("RECTOR"));
    auto m = medic.open();
    auto r = rector.open();
    // The medical office reads groups but not payments.
    EXPECT_FALSE(historyOf(*m, QStringLiteral("STUDENT_GROUP"), code).isEmpty());
    EXPECT_TRUE(historyOf(*m, QStringLiteral("PAY"), payKey).isEmpty());
    const Rows all = rows(*m, QStringLiteral("select distinct TABLE_NAME from HISTORY_LIST(null, null, null, null, null, :T)"),
                          {{"T", tag()}});
    for (const QVariantList &row : all)
        EXPECT_NE(row[0].toString(), QStringLiteral("PAY"));
    // The administration reads both, the payment with its amount.
    const Rows pay = historyOf(*r, QStringLiteral("PAY"), payKey);
    EXPECT_EQ(change(pay, QStringLiteral("I"), QStringLiteral("AMOUNT")).value(5).toDouble(), 1500.0);
    EXPECT_FALSE(historyOf(*r, QStringLiteral("STUDENT_GROUP"), code).isEmpty());
    EXPECT_NO_THROW(rows(*r, QStringLiteral("select first 1 ID from HISTORY")));

    const struct {
        TpFIBDatabase *db;
        const char *sql;
    } refused[] = {
        {m.get(), "select count(*) from HISTORY"},
        {m.get(), "select count(*) from HISTORY_FIELD"},
        {m.get(), "delete from HISTORY"},
        {m.get(), "insert into HISTORY (ID, TABLE_NAME, KEY_TEXT, OPERATION, USER_NAME) values (-1, 'PAY', '1', 'I', 'X')"},
        {r.get(), "delete from HISTORY"},
        {r.get(), "delete from HISTORY_FIELD"},
        {r.get(), "update HISTORY set USER_NAME = 'SOMEONE'"},
        {r.get(), "update HISTORY_FIELD set NEW_VALUE = '0'"},
        {r.get(), "insert into HISTORY_FIELD (HISTORY_ID, FIELD_NAME) values (-1, 'X')"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.sql);
        EXPECT_ANY_THROW(c.db->execute(QString::fromLatin1(c.sql)));
        c.db->defaultTransaction()->rollback();
    }
    // A table name is never run as SQL text of the caller's choosing.
    EXPECT_EQ(rows(*m, QStringLiteral("select MAY_READ from HISTORY_MAY_READ(:T)"), {{"T", "PAY\" where 1=1 --"}}).value(0).value(0).toInt(), 0);
    EXPECT_EQ(rows(*m, QStringLiteral("select MAY_READ from HISTORY_MAY_READ('PAY')")).value(0).value(0).toInt(), 0);
    EXPECT_EQ(rows(*m, QStringLiteral("select MAY_READ from HISTORY_MAY_READ('STUDENT_GROUP')")).value(0).value(0).toInt(), 1);
    // The medical office reads students only through its own view: not their history.
    EXPECT_EQ(rows(*m, QStringLiteral("select MAY_READ from HISTORY_MAY_READ('STUDENT')")).value(0).value(0).toInt(), 0);

    admin->execute(QStringLiteral("delete from PAY where STUDENT_ID = :S and PAY_DATE = :D"), {{"S", student}, {"D", when}});
    admin->execute(QStringLiteral("delete from STUDENT_GROUP where CODE = :C"), {{"C", code}});
}

// A table made after the database, and a column added to it later, are covered once the
// history triggers are written again.
TEST(History, GeneratorCoversANewTableAndAColumnAddedLater) {
    // A database of its own: the triggers of every table are written again, which is no business
    // of other test programs working on the run's database at the same time.
    const QString database = kalmora::test::createDatabase(QStringLiteral("history-generator"));
    auto admin = sysdba(database);
    const QString table = QStringLiteral("HIST_PROBE_") + tag();
    admin->execute(QStringLiteral("create table %1 (ID integer not null primary key, A varchar(10), P blob sub_type 0)").arg(table));
    admin->close();
    runTool({QStringLiteral("history"), database});
    admin = sysdba(database);
    admin->execute(QStringLiteral("insert into %1 (ID, A, P) values (1, 'раз', x'00FF00FF')").arg(table));
    Rows h = historyOf(*admin, table, QStringLiteral("1"));
    EXPECT_EQ(change(h, QStringLiteral("I"), QStringLiteral("A")).value(5).toString(), QStringLiteral("раз"));
    // A blob is noted, not copied.
    EXPECT_EQ(change(h, QStringLiteral("I"), QStringLiteral("P")).value(5).toString(), QStringLiteral("(данные, 4 байт)"));

    admin->execute(QStringLiteral("alter table %1 add B integer").arg(table));
    admin->close();
    admin = sysdba(database);
    admin->execute(QStringLiteral("update %1 set B = 7 where ID = 1").arg(table));
    EXPECT_TRUE(change(historyOf(*admin, table, QStringLiteral("1")), QStringLiteral("U"), QStringLiteral("B")).isEmpty());
    admin->close();

    runTool({QStringLiteral("history"), database});
    admin = sysdba(database);
    admin->execute(QStringLiteral("update %1 set B = 8, A = 'два' where ID = 1").arg(table));
    h = historyOf(*admin, table, QStringLiteral("1"));
    const QVariantList b = change(h, QStringLiteral("U"), QStringLiteral("B"));
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(b[4].toString(), QStringLiteral("7"));
    EXPECT_EQ(b[5].toString(), QStringLiteral("8"));
    EXPECT_EQ(change(h, QStringLiteral("U"), QStringLiteral("A")).value(4).toString(), QStringLiteral("раз"));
}

// "История записи" in a grid's indicator menu shows the current record's changes, newest first,
// with the columns' labels from the field-label repository; the administrators' window finds the
// same change by user and text and exports it through the grid's exports.
TEST(History, RecordHistoryFromAGridAndTheChangeHistoryWindow) {
    InstallKwDBGridEhCenter();
    RoleUser secretary(QStringLiteral("SECRETARY"));
    auto db = secretary.open();
    const QVariant id = db->queryValue(QStringLiteral("select min(ID) from STUDENT"));
    db->defaultTransaction()->commit();
    const QString before = db->queryValue(QStringLiteral("select F from STUDENT where ID = :I"), {{"I", id}}).toString();
    db->defaultTransaction()->commit();
    const QString changed = QStringLiteral("Проверкина") + tag().right(4);

    QWidget window;
    TpFIBDataSet ds(&window);
    ds.setDatabase(db.get());
    ds.setSelectSQL(QStringLiteral("select ID, F, I, O from STUDENT where ID = :ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("STUDENT");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.setParamValue(QStringLiteral("ID"), id);
    ds.open();
    TDataSource source(&ds, &window);
    TDBGridEh grid(&window);
    grid.SetDataSource(&source);
    grid.Columns().Add(QStringLiteral("F"));
    window.show();

    ds.edit();
    ds.fieldByName(QStringLiteral("F")).setValue(changed);
    ds.post();
    ds.edit();
    ds.fieldByName(QStringLiteral("F")).setValue(before);
    ds.post();

    std::unique_ptr<QMenu> menu(grid.BuildIndicatorTitleMenu());
    QAction *item = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("История записи"))
            item = a;
    }
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TfrmRecordHistory *w = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (w = window.findChild<TfrmRecordHistory *>()) != nullptr && w->isVisible(); }, 10000));
    TpFIBDataSet *h = w->fdsHistory;
    ASSERT_GE(h->recordCount(), 2);
    const int label = h->findField(QStringLiteral("FIELD_LABEL"))->index();
    const int oldValue = h->findField(QStringLiteral("OLD_VALUE"))->index();
    const int newValue = h->findField(QStringLiteral("NEW_VALUE"))->index();
    const int user = h->findField(QStringLiteral("USER_NAME"))->index();
    // Newest first: the name put back, then the change.
    EXPECT_EQ(h->value(0, label).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(h->value(0, oldValue).toString(), changed);
    EXPECT_EQ(h->value(0, newValue).toString(), before);
    EXPECT_EQ(h->value(1, oldValue).toString(), before);
    EXPECT_EQ(h->value(1, newValue).toString(), changed);
    EXPECT_EQ(h->value(0, user).toString(), secretary.name);
    // The window names the record as its grid shows it.
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("История записи «"))) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().contains(before)) << w->windowTitle().toStdString();
    EXPECT_EQ(w->fdsHistory->fieldByName(QStringLiteral("FIELD_TEXT")).asString(), QStringLiteral("Фамилия"));
    // Esc or «Закрыть» closes it: it has the keyboard as it opens.
    EXPECT_TRUE(w->findChild<QDialogButtonBox *>(QStringLiteral("btnClose")));
    // Pictures of the windows for a person to look at, when a folder is given.
    const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOTS");
    if (!shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/record-history.png"));
    w->close();

    // A dataset that names no table has no history to show.
    TpFIBDataSet plain(&window);
    plain.setDatabase(db.get());
    plain.setSelectSQL(QStringLiteral("select ID, F from STUDENT where ID = :ID"));
    plain.setParamValue(QStringLiteral("ID"), id);
    plain.open();
    TDataSource plainSource(&plain, &window);
    TDBGridEh plainGrid(&window);
    plainGrid.SetDataSource(&plainSource);
    std::unique_ptr<QMenu> plainMenu(plainGrid.BuildIndicatorTitleMenu());
    for (QAction *a : plainMenu->actions()) {
        if (a->text() == QStringLiteral("История записи")) {
            EXPECT_FALSE(a->isEnabled());
        }
    }

    // The administrators' window: by user and text in the period of today.
    auto admin = sysdba();
    auto *changes = new TfrmChangeHistory(admin.get(), &window);
    changes->SetFilter(QStringLiteral("student"), secretary.name.toLower(), QDate::currentDate().addDays(-1),
                       QDate::currentDate().addDays(1), changed.toLower());
    TpFIBDataSet *c = changes->fdsChanges;
    c->fetchAll();
    ASSERT_EQ(c->recordCount(), 2);
    if (!shots.isEmpty()) {
        changes->show();
        changes->grab().save(shots + QStringLiteral("/change-history.png"));
    }
    for (int row = 0; row < c->recordCount(); ++row) {
        EXPECT_EQ(c->value(row, c->findField(QStringLiteral("TABLE_NAME"))->index()).toString(), QStringLiteral("STUDENT"));
        EXPECT_EQ(c->value(row, c->findField(QStringLiteral("KEY_TEXT"))->index()).toString(), id.toString());
    }
    changes->SetFilter(QString(), QStringLiteral("NOBODY_") + tag(), QDate::currentDate(), QDate::currentDate(), QString());
    EXPECT_EQ(c->recordCount(), 0);
    // The text is looked for as it stands: "%" is no wildcard.
    changes->SetFilter(QString(), secretary.name, QDate::currentDate().addDays(-1), QDate::currentDate().addDays(1),
                       QStringLiteral("Проверкина%"));
    EXPECT_EQ(c->recordCount(), 0);
    changes->SetFilter(QString(), secretary.name, QDate::currentDate().addDays(-1), QDate::currentDate().addDays(1), changed);
    const QString file = kalmora::test::privateDir() + QStringLiteral("/history.csv");
    TkwDBGridEhCenter::ExportGrid(changes->DBGridChanges, file, 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(changed)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Фамилия"))) << text.toStdString();
    delete changes;
}

// The history names a record by its table's primary key in the key's order: a dataset that lists
// its key fields in another order (subject before student) still finds its record's changes.
TEST(History, RecordHistoryFollowsThePrimaryKeyOrderNotTheDatasets) {
    auto db = sysdba();
    const Rows first = rows(*db, QStringLiteral("select first 1 STUDENT_ID, SUBJECT_ID, SCORE from EGE order by STUDENT_ID, SUBJECT_ID"));
    ASSERT_EQ(first.size(), 1);
    const int student = first[0][0].toInt();
    const int subject = first[0][1].toInt();
    const QVariant before = first[0][2];
    const int changed = before.isNull() ? 41 : (before.toInt() >= 100 ? 99 : before.toInt() + 1);

    TpFIBDataSet ds;
    ds.setDatabase(db.get());
    ds.setSelectSQL(QStringLiteral("select SUBJECT_ID, STUDENT_ID, SCORE from EGE where STUDENT_ID = :S and SUBJECT_ID = :J"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("EGE");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("SUBJECT_ID;STUDENT_ID");
    ds.setAutoCommit(true);
    ds.setParamValue(QStringLiteral("S"), student);
    ds.setParamValue(QStringLiteral("J"), subject);
    ds.open();
    ds.edit();
    ds.fieldByName(QStringLiteral("SCORE")).setValue(changed);
    ds.post();
    ds.edit();
    ds.fieldByName(QStringLiteral("SCORE")).setValue(before);
    ds.post();

    EXPECT_EQ(kw::history::KeyColumnsOf(db.get(), QStringLiteral("EGE")), QStringList({"STUDENT_ID", "SUBJECT_ID"}));
    QString table, key;
    ASSERT_TRUE(kw::history::RecordOf(&ds, table, key));
    EXPECT_EQ(table, QStringLiteral("EGE"));
    EXPECT_EQ(key, QString::number(student) + QStringLiteral("|") + QString::number(subject));
    TfrmRecordHistory w(db.get(), table, key);
    TpFIBDataSet *h = w.fdsHistory;
    h->fetchAll();
    const int field = h->findField(QStringLiteral("FIELD_NAME"))->index();
    const int newValue = h->findField(QStringLiteral("NEW_VALUE"))->index();
    ASSERT_GE(h->recordCount(), 2);
    EXPECT_EQ(h->value(0, field).toString(), QStringLiteral("SCORE"));
    EXPECT_EQ(h->value(1, newValue).toString(), QString::number(changed));

    // A dataset without the key's columns among its fields has no record to name.
    TpFIBDataSet partial;
    partial.setDatabase(db.get());
    partial.setSelectSQL(QStringLiteral("select SUBJECT_ID, SCORE from EGE where STUDENT_ID = :S and SUBJECT_ID = :J"));
    partial.autoUpdateOptions().UpdateTableName = QStringLiteral("EGE");
    partial.autoUpdateOptions().KeyFields = QStringLiteral("SUBJECT_ID");
    partial.setParamValue(QStringLiteral("S"), student);
    partial.setParamValue(QStringLiteral("J"), subject);
    partial.open();
    EXPECT_FALSE(kw::history::RecordOf(&partial, table, key));
}

// The administrator's trim writes the old changes to an archive file, then removes them; the
// changes are found in the file with their values, and no longer in the database.
TEST(History, TrimWritesTheArchiveThenRemoves) {
    auto admin = sysdba();
    const QString code = groupCode() + QStringLiteral("T");
    admin->execute(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values (:C, 7)"), {{"C", code}});
    admin->execute(QStringLiteral("update STUDENT_GROUP set MAX_COUNT = 8 where CODE = :C"), {{"C", code}});
    admin->execute(QStringLiteral("delete from STUDENT_GROUP where CODE = :C"), {{"C", code}});
    ASSERT_FALSE(historyOf(*admin, QStringLiteral("STUDENT_GROUP"), code).isEmpty());
    admin->close();

    const QString archive = kalmora::test::privateDir() + QStringLiteral("/history-") + tag() + QStringLiteral(".tsv");
    // The day after tomorrow: every change so far is before it, whatever the server's time zone.
    const QString before = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    runTool({QStringLiteral("history-trim"), kalmora::test::database(), before, QStringLiteral("--archive"), archive});
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().split(QLatin1Char('\t')).value(10), QStringLiteral("OLD_VALUE"));
    bool updateFound = false;
    for (const QString &line : lines) {
        const QStringList v = line.split(QLatin1Char('\t'));
        ASSERT_EQ(v.size(), 12) << line.toStdString();
        if (v[1] == QLatin1String("STUDENT_GROUP") && v[2] == code && v[3] == QLatin1String("U") && v[9] == QLatin1String("MAX_COUNT")) {
            updateFound = true;
            EXPECT_EQ(v[10], QStringLiteral("7"));
            EXPECT_EQ(v[11], QStringLiteral("8"));
        }
    }
    EXPECT_TRUE(updateFound);
    admin = sysdba();
    EXPECT_TRUE(historyOf(*admin, QStringLiteral("STUDENT_GROUP"), code).isEmpty());
    QProcess p;
    p.start(kalmora::test::dbDir() + QStringLiteral("/kalmora-db"),
            {QStringLiteral("history-trim"), kalmora::test::database(), QStringLiteral("2001-02-30")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0) << "not a date";
}
