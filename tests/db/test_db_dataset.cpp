// TpFIBDataSet against a real server: generated and given write statements, refresh after post,
// conditions, master-detail over three levels, calculated and lookup fields, locate and
// reopen-locate, client filter, local sort, lazy fetching, cloning, field labels and formats.
#include "dbtest.h"

#include <QSignalSpy>

using dbtest::Connection;

namespace {

// Records what the SQL monitor sees (statements executed).
struct Trace {
    // Only statement executions are traced, so prepares and fetches do not appear in executed.
    TFIBSQLMonitor monitor;
    QStringList executed;
    Trace() {
        monitor.setTraceFlags(TFIBTraceFlags(TFIBTraceFlag::tfQExecute));
        // The lambda captures this, so a Trace must stay where it was constructed. Statements run
        // before it exists are not recorded, which is why the tests create it after open.
        QObject::connect(&monitor, &TFIBSQLMonitor::sqlEvent, [this](const QString &t, TFIBTraceFlag) { executed << t; });
    }
    // The match is a case-insensitive substring test, and the results keep the order in which the
    // statements ran.
    QStringList matching(const QString &word) const {
        QStringList out;
        for (const QString &s : executed)
            if (s.contains(word, Qt::CaseInsensitive))
                out << s;
        return out;
    }
};

// The schema is created once per test program in SetUpTestSuite. SetUp then resets the rows before
// every test, and each test gets a fresh connection c.
class DataSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral("create sequence DS_GEN"));
        // Restarting at 100 keeps generated keys clear of the seeded IDs 1 to 5.
        c.exec(QStringLiteral("alter sequence DS_GEN restart with 100"));
        c.exec(QStringLiteral(
            "create table DS_PERSON (ID integer not null primary key, F varchar(30) not null, I varchar(30), "
            "BIRTHDAY date, SCORE numeric(9,2) default 0, CHECKED smallint default 1, NOTE blob sub_type text, "
            "PHOTO blob sub_type binary, STAMP varchar(40), GROUP_CODE varchar(10))"));
        // The server fills STAMP: a refresh after post must bring it back.
        c.exec(QStringLiteral("create trigger DS_PERSON_BIU for DS_PERSON before insert or update as "
                              "begin new.STAMP = 'проверено ' || coalesce(new.F, ''); end"));
        c.exec(QStringLiteral("create table DS_GROUP (CODE varchar(10) not null primary key, NAME varchar(40))"));
        c.exec(QStringLiteral("create table DS_MARK (ID integer not null primary key, PERSON_ID integer not null, "
                              "SUBJECT varchar(30), MARK smallint)"));
        c.exec(QStringLiteral("create table DS_SUBJECT (ID integer not null primary key, NAME varchar(30))"));
        c.exec(QStringLiteral("insert into DS_SUBJECT values (1, 'Математика')"));
        c.exec(QStringLiteral("insert into DS_SUBJECT values (2, 'Физика')"));
        // Columns named by reserved words, the key among them.
        c.exec(QStringLiteral("create table DS_RESERVED (\"NO\" integer not null primary key, \"OFFSET\" integer, "
                              "\"VALUE\" varchar(20), \"ORDER\" smallint default 7, \"USER\" varchar(20))"));
    }

    // Every test starts from the same data: two groups, persons 1 to 5 and two marks per person.
    void SetUp() override {
        c.exec(QStringLiteral("delete from DS_MARK"));
        c.exec(QStringLiteral("delete from DS_PERSON"));
        c.exec(QStringLiteral("delete from DS_GROUP"));
        c.exec(QStringLiteral("insert into DS_GROUP values ('П-11', 'Программисты')"));
        c.exec(QStringLiteral("insert into DS_GROUP values ('Э-21', 'Экономисты')"));
        const QStringList names{"Иванов", "Петров", "Сидоров", "Козлов", "Смирнов"};
        // Persons 1 to 3 go to П-11 and 4 to 5 go to Э-21. SCORE is 10.5 times the ID, giving
        // 10.5, 21, 31.5, 42 and 52.5, the values the condition and filter tests count on.
        for (int i = 0; i < names.size(); ++i)
            c.exec(QStringLiteral("insert into DS_PERSON (ID, F, I, SCORE, GROUP_CODE) values (:ID, :F, :I, :S, :G)"),
                   {{"ID", i + 1}, {"F", names[i]}, {"I", QStringLiteral("Имя%1").arg(i + 1)}, {"S", 10.5 * (i + 1)},
                    {"G", i < 3 ? QStringLiteral("П-11") : QStringLiteral("Э-21")}});
        // A mark's ID is person*10+subject, and its value cycles through 2 to 5. For example,
        // person 3 with subject 2 gives ID 32 and mark 2+(3+2)%4 = 3.
        for (int p = 1; p <= 5; ++p)
            for (int s = 1; s <= 2; ++s)
                c.exec(QStringLiteral("insert into DS_MARK values (:ID, :P, :S, :M)"),
                       {{"ID", p * 10 + s}, {"P", p}, {"S", s == 1 ? "Математика" : "Физика"}, {"M", 2 + (p + s) % 4}});
    }

    // The WHERE 1=1 gives the select a WHERE clause for conditions to extend with AND. Key, table
    // and generator let the dataset generate its own insert, update and delete statements.
    // wgBeforePost takes the key from DS_GEN before an insert is posted.
    void setupPerson(TpFIBDataSet &ds) {
        ds.setObjectName(QStringLiteral("fdsPerson"));
        ds.setDatabase(c.db.get());
        ds.setSelectSQL(QStringLiteral("select ID, F, I, BIRTHDAY, SCORE, CHECKED, NOTE, PHOTO, STAMP, GROUP_CODE "
                                       "from DS_PERSON p where 1=1 order by ID"));
        ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_PERSON");
        ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
        ds.autoUpdateOptions().GeneratorName = QStringLiteral("DS_GEN");
        ds.autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgBeforePost;
        ds.setAutoCommit(true);
    }

    // A separate connection is used, so the answer shows only what was committed, not pending work
    // in the fixture's transaction.
    QVariant dbValue(const QString &sql, const QVariantMap &params = {}) {
        Connection other;
        return other.db->queryValue(sql, params);
    }

    // Constructed for every test before SetUp runs, so SetUp can already use it.
    Connection c;
};

} // namespace

TEST_F(DataSetTest, GeneratedStatementsWriteOnlyModifiedColumnsAndRefreshThePostedRow) {
    TpFIBDataSet ds;
    setupPerson(ds);
    // With this on, a generated update lists only the columns assigned since edit(), which the
    // trace checks below.
    ds.autoUpdateOptions().UpdateOnlyModifiedFields = true;
    ds.open();
    ASSERT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Иванов"));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("F")).required());
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("I")).required());

    // The trace starts after open, so the initial select is not among the recorded statements.
    Trace trace;
    // Update: only I is written; the key is the old value.
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Иван"));
    EXPECT_TRUE(ds.modified());
    ds.post();
    const QStringList updates = trace.matching(QStringLiteral("update DS_PERSON"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(updates[0].contains(QLatin1String("I = :I")));
    EXPECT_FALSE(updates[0].contains(QLatin1String("F = :F")));
    EXPECT_FALSE(updates[0].contains(QLatin1String("SCORE")));
    // The row is found by its old key value, so the update would still hit the right row even if
    // the key itself were changed.
    EXPECT_TRUE(updates[0].contains(QLatin1String("ID = :OLD_ID")));
    EXPECT_EQ(dbValue(QStringLiteral("select I from DS_PERSON where ID = 1")).toString(), QStringLiteral("Иван"));
    // The trigger's STAMP came back with the refresh.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("STAMP")).asString(), QStringLiteral("проверено Иванов"));
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Browse);

    // Insert: the key from the generator before post; unassigned columns keep the table's defaults.
    trace.executed.clear();
    // A step of 0 reads the sequence without advancing it; with the sequence's default increment
    // of 1, a current value of 100 means the insert gets 101.
    const qint64 next = c.db->genId(QStringLiteral("DS_GEN"), 0) + 1;
    ds.append();
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Новиков"));
    ds.post();
    const QStringList inserts = trace.matching(QStringLiteral("insert into DS_PERSON"));
    ASSERT_EQ(inserts.size(), 1);
    // SCORE was never assigned, so it is left out of the insert rather than written as NULL.
    EXPECT_FALSE(inserts[0].contains(QLatin1String("SCORE")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInt64(), next);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CHECKED")).asInteger(), 1);  // the table's default, re-read
    EXPECT_EQ(ds.fieldByName(QStringLiteral("STAMP")).asString(), QStringLiteral("проверено Новиков"));
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(dbValue(QStringLiteral("select F from DS_PERSON where ID = :ID"), {{"ID", next}}).toString(),
              QStringLiteral("Новиков"));

    // Delete by the key.
    trace.executed.clear();
    // The locate moves to Петров, so the delete that follows removes that record.
    ASSERT_TRUE(ds.locate(QStringLiteral("F"), QStringLiteral("Петров")));
    ds.deleteRecord();
    EXPECT_EQ(trace.matching(QStringLiteral("delete from DS_PERSON where ID = :OLD_ID")).size(), 1);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Сидоров"));  // the next one
    EXPECT_EQ(dbValue(QStringLiteral("select count(*) from DS_PERSON where F = 'Петров'")).toInt(), 0);
}

TEST_F(DataSetTest, GivenStatementsReducedToModifiedColumnsAndGivenRefresh) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.autoUpdateOptions().UpdateOnlyModifiedFields = true;
    // Given statements name every column; with only-modified on, the layer reduces them to the
    // assigned columns, as the checks below show.
    ds.setInsertSQL(QStringLiteral("insert into DS_PERSON (ID, F, I, SCORE, GROUP_CODE) values (:ID, :F, :I, :SCORE, :GROUP_CODE)"));
    ds.setUpdateSQL(QStringLiteral("update DS_PERSON set F = :F, I = :I, SCORE = :SCORE, GROUP_CODE = :GROUP_CODE where ID = :OLD_ID"));
    ds.setDeleteSQL(QStringLiteral("delete from DS_PERSON where ID = :OLD_ID"));
    ds.setRefreshSQL(QStringLiteral("select ID, F, I, BIRTHDAY, SCORE, CHECKED, NOTE, PHOTO, STAMP, GROUP_CODE "
                                    "from DS_PERSON p where p.ID = :OLD_ID"));
    ds.open();
    Trace trace;
    ds.edit();
    // The value is set from text with a decimal comma and reaches the server as 99.95.
    ds.fieldByName(QStringLiteral("SCORE")).setAsString(QStringLiteral("99,95"));
    ds.post();
    const QStringList updates = trace.matching(QStringLiteral("update DS_PERSON"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(updates[0].contains(QLatin1String("SCORE = :SCORE")));
    EXPECT_FALSE(updates[0].contains(QLatin1String("F = :F")));
    EXPECT_DOUBLE_EQ(dbValue(QStringLiteral("select SCORE from DS_PERSON where ID = 1")).toDouble(), 99.95);
    EXPECT_EQ(trace.matching(QStringLiteral("where p.ID = :OLD_ID")).size(), 1);  // the given refresh ran

    // Nothing assigned: nothing written.
    trace.executed.clear();
    // An edit with nothing assigned must not send an update at all.
    ds.edit();
    ds.post();
    EXPECT_TRUE(trace.matching(QStringLiteral("update")).isEmpty());
}

TEST_F(DataSetTest, FailedPostKeepsTheEditAndEveryValue) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.open();
    ds.edit();
    const QString tooLong(31, QChar(0x0416));  // F is varchar(30)
    ds.fieldByName(QStringLiteral("F")).setValue(tooLong);
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Игорь"));
    // Thirty-one characters do not fit into varchar(30), so the post fails.
    EXPECT_THROW(ds.post(), EFIBError);
    // After a failed post the dataset stays in Edit and keeps every value, so the user can correct
    // just the faulty field and post again.
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), tooLong);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("Игорь"));
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Исправлено"));
    ds.post();
    EXPECT_EQ(dbValue(QStringLiteral("select F || I from DS_PERSON where ID = 1")).toString(),
              QStringLiteral("ИсправленоИгорь"));

    // A duplicate key on insert: still inserting, values kept.
    ds.append();
    // ID 2 already exists, so the insert violates the primary key.
    ds.fieldByName(QStringLiteral("ID")).setValue(2);
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Дубль"));
    try {
        ds.post();
        FAIL() << "a duplicate key was accepted";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keUniqueViolation);
    }
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Insert);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Дубль"));
    // Cancelling the failed insert removes the appended row, bringing the count back to 5.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 5);

    // NOT NULL: the server's validation error.
    ds.append();
    // F is left unassigned, so it goes to the server as NULL and breaks the NOT NULL rule on F.
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Без фамилии"));
    try {
        ds.post();
        FAIL() << "a NULL surname was accepted";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.kind(), TKindIBError::keValidation);
        // The leading V is left off so that the check matches the server's text whatever case that
        // letter has.
        EXPECT_TRUE(e.message().contains(QLatin1String("alidation error for column ")));
    }
    ds.cancel();
}

TEST_F(DataSetTest, UpdateOfARowDeletedByAnotherUserIsReportedNotLost) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.open();
    // exec commits on its own transaction, so the row is already gone for everyone when the
    // dataset tries to write it.
    c.exec(QStringLiteral("delete from DS_PERSON where ID = 1"));
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Потеряно?"));
    // The update finds no row, and this is reported as an error rather than counted as a
    // successful post.
    EXPECT_THROW(ds.post(), EFIBError);
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Edit);
    ds.cancel();
}

TEST_F(DataSetTest, ConcurrentEditsOfOneRowRefusedOnlyWhenTheyMeetInAColumn) {
    // Generated writes every column, GeneratedOnlyModified writes just the assigned ones, and
    // Given uses a fixed statement naming five columns.
    enum Writes { Generated, GeneratedOnlyModified, Given };
    for (const Writes writes : {Generated, GeneratedOnlyModified, Given}) {
        SCOPED_TRACE(int(writes));
        // The row is reset in every round, so each mode starts from the same values.
        c.exec(QStringLiteral("update DS_PERSON set I = 'Имя1', SCORE = 10.5, NOTE = 'заметка' where ID = 1"));
        // Two clerks on two connections, both reading the row before either writes.
        Connection otherConnection;
        TpFIBDataSet mine, theirs;
        setupPerson(mine);
        setupPerson(theirs);
        // Pointing theirs at the second connection after setupPerson makes the two datasets work
        // like two users on separate connections.
        theirs.setDatabase(otherConnection.db.get());
        for (TpFIBDataSet *ds : {&mine, &theirs}) {
            ds->autoUpdateOptions().UpdateOnlyModifiedFields = writes == GeneratedOnlyModified;
            if (writes == Given)
                ds->setUpdateSQL(QStringLiteral("update DS_PERSON set F = :F, I = :I, SCORE = :SCORE, NOTE = :NOTE, "
                                                "GROUP_CODE = :GROUP_CODE where ID = :OLD_ID"));
            ds->open();
        }

        // Different columns: both changes kept.
        mine.edit();
        mine.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Иван"));
        theirs.edit();
        theirs.fieldByName(QStringLiteral("SCORE")).setValue(33);
        mine.post();
        theirs.post();
        EXPECT_EQ(dbValue(QStringLiteral("select I || ' ' || SCORE from DS_PERSON where ID = 1")).toString(),
                  QStringLiteral("Иван 33.00"));
        // theirs re-read the row after its post and so sees mine's committed I.
        EXPECT_EQ(theirs.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("Иван"));  // re-read after post

        // The same column, changed and committed by the other since I read it: refused, nothing
        // written, my edit kept; after re-reading the row my change goes through.
        for (const char *column : {"SCORE", "NOTE"}) {
            SCOPED_TRACE(column);
            const QString name = QString::fromLatin1(column);
            theirs.edit();
            theirs.fieldByName(name).setValue(40);
            theirs.post();
            mine.edit();
            mine.fieldByName(name).setValue(25);
            try {
                mine.post();
                FAIL() << "a post over another user's change was accepted";
            } catch (const EFIBError &e) {
                // A lock conflict is how a post over another user's committed change of the same
                // column is reported.
                EXPECT_EQ(e.kind(), TKindIBError::keLockConflict);
                EXPECT_TRUE(e.message().startsWith(
                    QStringLiteral("Запись не сохранена: её изменил другой пользователь после того, как вы её прочитали.")))
                    << e.message().toStdString();
            }
            EXPECT_EQ(mine.state(), TpFIBDataSet::State::Edit);
            EXPECT_EQ(mine.fieldByName(name).asInteger(), 25);
            // The server still holds theirs' 40, so the refused post wrote nothing.
            EXPECT_EQ(dbValue(QStringLiteral("select cast(%1 as integer) from DS_PERSON where ID = 1").arg(name)).toInt(), 40);
            mine.cancel();
            // Cancel drops the refused edit, and the re-read takes in theirs' 40; only then is
            // mine's next post on the same column accepted.
            mine.refreshRecord();
            EXPECT_EQ(mine.fieldByName(name).asInteger(), 40);
            mine.edit();
            mine.fieldByName(name).setValue(25);
            mine.post();
            EXPECT_EQ(dbValue(QStringLiteral("select cast(%1 as integer) from DS_PERSON where ID = 1").arg(name)).toInt(), 25);
            // theirs re-reads so that it holds the row as mine left it before the next column's
            // round.
            theirs.refreshRecord();
        }
    }
}

TEST_F(DataSetTest, ReservedWordColumnsEditedThroughGeneratedStatements) {
    // The same steps run once with every column written and once with only the assigned ones, so
    // both ways of generating statements must quote the reserved names.
    for (const bool onlyModified : {false, true}) {
        SCOPED_TRACE(onlyModified);
        c.exec(QStringLiteral("delete from DS_RESERVED"));
        c.exec(QStringLiteral("insert into DS_RESERVED values (1, 10, 'один', 1, 'клерк')"));
        TpFIBDataSet ds;
        ds.setDatabase(c.db.get());
        ds.setSelectSQL(QStringLiteral("select \"NO\", \"OFFSET\", \"VALUE\", \"ORDER\", \"USER\" from DS_RESERVED order by \"NO\""));
        ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_RESERVED");
        ds.autoUpdateOptions().KeyFields = QStringLiteral("NO");
        ds.autoUpdateOptions().UpdateOnlyModifiedFields = onlyModified;
        ds.setAutoCommit(true);
        ds.open();
        ASSERT_EQ(ds.recordCount(), 1);

        ds.append();
        ds.fieldByName(QStringLiteral("NO")).setValue(2);
        ds.fieldByName(QStringLiteral("VALUE")).setValue(QStringLiteral("два"));
        ds.post();  // a refresh that failed would throw "Запись сохранена, но не перечитана"
        // With every column written, the unassigned ORDER goes to the server as well and its
        // default of 7 is not applied, so the field reads 0. With only modified columns, ORDER is
        // left out of the insert and the refresh brings back the default 7.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("ORDER")).asInteger(), onlyModified ? 7 : 0);

        ASSERT_TRUE(ds.locate(QStringLiteral("NO"), 1));
        ds.edit();
        ds.fieldByName(QStringLiteral("OFFSET")).setValue(11);
        ds.fieldByName(QStringLiteral("USER")).setValue(QStringLiteral("декан"));
        ds.post();
        ds.edit();
        // Changing the key itself: the update finds the row by its old value 1, and later reads
        // use the new key 3.
        ds.fieldByName(QStringLiteral("NO")).setValue(3);  // the key itself
        ds.post();
        EXPECT_EQ(dbValue(QStringLiteral("select \"OFFSET\" || ' ' || \"USER\" || ' ' || \"VALUE\" from DS_RESERVED "
                                         "where \"NO\" = 3")).toString(),
                  QStringLiteral("11 декан один"));
        c.exec(QStringLiteral("update DS_RESERVED set \"VALUE\" = 'три' where \"NO\" = 3"));
        // The re-read looks the row up by its current key 3, so it picks up the change made by the
        // other statement.
        ds.refreshRecord();
        EXPECT_EQ(ds.fieldByName(QStringLiteral("VALUE")).asString(), QStringLiteral("три"));

        ds.deleteRecord();
        // After deleting key 3, only the appended row 2 is left.
        EXPECT_EQ(dbValue(QStringLiteral("select list(\"NO\") from DS_RESERVED")).toString(), QStringLiteral("2"));
    }
}

TEST_F(DataSetTest, RefreshThatCannotBePackedLeavesNoCursorOpen) {
    TpFIBDataSet ds;
    setupPerson(ds);
    // The refresh brings back a text where the record has a number when I is "плохо".
    ds.setRefreshSQL(QStringLiteral("select ID, iif(I = 'плохо', 'не число', cast(SCORE as varchar(20))) as SCORE "
                                    "from DS_PERSON where ID = :OLD_ID"));
    ds.open();
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("плохо"));
    try {
        ds.post();
        FAIL() << "the refresh error was not reported";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Запись сохранена, но не перечитана: "))) << e.message().toStdString();
    }
    // The update itself went through, so the dataset leaves the edit and goes back to Browse even
    // though the re-read failed.
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Browse);
    EXPECT_THROW(ds.refreshRecord(), EDatabaseError);
    // The failed re-reads leave the locally posted value in place.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("плохо"));
    // The same refresh statement runs again: its cursor was closed both times.
    c.exec(QStringLiteral("update DS_PERSON set SCORE = 12.5 where ID = 1"));
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("хорошо"));
    ds.post();
    // The re-read brings in the server's 12.5 from text through the cast.
    EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("SCORE")).asDouble(), 12.5);
    ds.refreshRecord();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("хорошо"));
}

TEST_F(DataSetTest, ConditionsSwitchedOnAndOff) {
    TpFIBDataSet ds;
    setupPerson(ds);
    // Both conditions are added switched off, so the first open returns all five rows.
    ds.conditions().add(QStringLiteral("Программисты"), QStringLiteral("p.GROUP_CODE = 'П-11'"), false);
    ds.conditions().add(QStringLiteral("$Балл"), QStringLiteral("SCORE > :MINSCORE"), false);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 5);
    ds.conditions().byName(QStringLiteral("Программисты")).enabled = true;
    // Applying the conditions reruns the select with the switched-on ones appended to its WHERE
    // clause.
    ds.applyConditions(true);
    // Group П-11 holds persons 1 to 3.
    EXPECT_EQ(ds.recordCount(), 3);
    ds.conditions().byName(QStringLiteral("$Балл")).enabled = true;
    // The parameter comes from the condition's text, and it must be set before the conditions are
    // applied.
    ds.paramByName(QStringLiteral("MINSCORE")).setValue(15);
    ds.applyConditions(true);
    EXPECT_EQ(ds.recordCount(), 2);  // 21 and 31.5
    EXPECT_TRUE(ds.effectiveSelectSQL().contains(QLatin1String("AND (SCORE > :MINSCORE")));
    ds.cancelConditions(true);
    EXPECT_EQ(ds.recordCount(), 5);
    // An OR in the original WHERE keeps its meaning when a condition is added.
    TpFIBDataSet orDs;
    orDs.setDatabase(c.db.get());
    // The newline before ORDER BY checks that the condition is placed at the end of the WHERE
    // clause and not after ORDER BY.
    orDs.setSelectSQL(QStringLiteral("select ID from DS_PERSON where ID = 1 or ID = 2\norder by ID"));
    orDs.conditions().add(QStringLiteral("Не первый"), QStringLiteral("ID <> 1"), true);
    orDs.open();
    // Without parentheses around the original clause, the WHERE would read ID = 1 or (ID = 2 and
    // ID <> 1) and return ID 1. One row with ID 2 shows the OR was kept together.
    EXPECT_EQ(orDs.recordCount(), 1);
    EXPECT_EQ(orDs.fieldByName(QStringLiteral("ID")).asInteger(), 2);
}

TEST_F(DataSetTest, ThreeLevelMasterDetailFollowsScrollsAndFillsLinks) {
    TpFIBDataSet groups, persons, marks;
    groups.setDatabase(c.db.get());
    groups.setSelectSQL(QStringLiteral("select CODE, NAME from DS_GROUP order by CODE"));
    persons.setDatabase(c.db.get());
    // persons takes :CODE from the current row of its master groups.
    persons.setSelectSQL(QStringLiteral("select ID, F, GROUP_CODE from DS_PERSON where GROUP_CODE = :CODE order by ID"));
    persons.setMaster(&groups);
    marks.setDatabase(c.db.get());
    // The MAS_ prefix binds :MAS_ID to the master's ID field, the current person.
    marks.setSelectSQL(QStringLiteral("select ID, PERSON_ID, SUBJECT, MARK from DS_MARK where PERSON_ID = :MAS_ID order by ID"));
    marks.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_MARK");
    marks.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    marks.setAutoCommit(true);
    marks.setMaster(&persons);
    // Opening the details first: they wait for their masters.
    marks.open();
    persons.open();
    EXPECT_FALSE(marks.active());
    groups.open();
    ASSERT_TRUE(persons.active());
    ASSERT_TRUE(marks.active());
    EXPECT_EQ(persons.recordCount(), 3);
    // Person 1 has two marks.
    EXPECT_EQ(marks.recordCount(), 2);
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 1);

    // Moving a master reopens its detail for the new key, down through both levels.
    persons.next();
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 2);
    // Changing the group reloads persons, which in turn reloads marks for the first person of the
    // new group.
    groups.next();  // Э-21: persons 4 and 5
    EXPECT_EQ(persons.recordCount(), 2);
    EXPECT_EQ(persons.fieldByName(QStringLiteral("ID")).asInteger(), 4);
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 4);
    persons.last();
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 5);

    // A new mark belongs to the current person (PERSON_ID = :MAS_ID in the select).
    marks.append();
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 5);
    // marks has no generator, so the key is given by hand.
    marks.fieldByName(QStringLiteral("ID")).setValue(999);
    marks.fieldByName(QStringLiteral("SUBJECT")).setValue(QStringLiteral("Химия"));
    marks.post();
    EXPECT_EQ(dbValue(QStringLiteral("select PERSON_ID from DS_MARK where ID = 999")).toInt(), 5);
    // Person 5's two marks plus the new one.
    EXPECT_EQ(marks.recordCount(), 3);

    // Closing the top master closes both details; reopening brings them back.
    groups.close();
    EXPECT_FALSE(persons.active());
    EXPECT_FALSE(marks.active());
    groups.open();
    EXPECT_TRUE(persons.active());
    EXPECT_TRUE(marks.active());
    EXPECT_EQ(marks.fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 1);
}

TEST_F(DataSetTest, CalculatedAndLookupFields) {
    TpFIBDataSet subjects;
    subjects.setDatabase(c.db.get());
    subjects.setSelectSQL(QStringLiteral("select ID, NAME from DS_SUBJECT order by ID"));
    subjects.open();

    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    // SUBJECT_ID is computed in the select so that the lookup has an integer key to match against
    // subjects.ID.
    ds.setSelectSQL(QStringLiteral("select ID, PERSON_ID, MARK, case SUBJECT when 'Математика' then 1 else 2 end SUBJECT_ID "
                                   "from DS_MARK order by ID"));
    // The lookup field takes this dataset's SUBJECT_ID, finds the row with that ID in subjects,
    // and shows its NAME, up to 30 characters.
    ds.addLookupField(QStringLiteral("SubjectName"), TFieldType::ftString, QStringLiteral("SUBJECT_ID"), &subjects,
                      QStringLiteral("ID"), QStringLiteral("NAME"), 30);
    // The vertical bar in the label separates header levels, as displayLabelLevels shows below.
    ds.addCalculatedField(QStringLiteral("Twice"), TFieldType::ftInteger).setDisplayLabel(QStringLiteral("Оценка|x2"));
    int calls = 0;
    ds.OnCalcFields = [&](TpFIBDataSet &d) {
        ++calls;
        // Lookups are computed first and readable here.
        d.fieldByName(QStringLiteral("Twice")).setValue(d.fieldByName(QStringLiteral("MARK")).asInteger() * 2);
    };
    ds.open();
    ASSERT_GE(ds.recordCount(), 2);
    // The first row is mark 11, subject 1, whose name is Математика.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SubjectName")).asString(), QStringLiteral("Математика"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Twice")).asInteger(), ds.fieldByName(QStringLiteral("MARK")).asInteger() * 2);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Twice")).isCalculated());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Twice")).displayLabelLevels(),
              (QStringList{QStringLiteral("Оценка"), QStringLiteral("x2")}));
    // Random access computes for any row without moving.
    const int lookupIdx = ds.fieldByName(QStringLiteral("SubjectName")).index();
    // Row 1 is mark 12, the physics mark. It is computed in place without moving the current
    // record, as the next check confirms.
    EXPECT_EQ(ds.displayText(1, lookupIdx), QStringLiteral("Физика"));
    EXPECT_EQ(ds.currentRow(), 0);
    // Values are cached per record.
    const int before = calls;
    (void)ds.value(1, lookupIdx);
    EXPECT_EQ(calls, before);
    // Setting a calculated field outside OnCalcFields is refused.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("Twice")).setValue(1), EDatabaseError);
}

// A calculation that numbers the rows reads the number of the row it calculates, wherever the
// current record is, and the numbers follow the rows when they are sorted, filtered, inserted
// or deleted.
TEST_F(DataSetTest, RecNoInCalculationIsTheRowBeingCalculated) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.addCalculatedField(QStringLiteral("RecNo"), TFieldType::ftInteger);
    // recNo inside the handler is the number of the row being calculated, 1-based, not the number
    // of the current row.
    ds.OnCalcFields = [](TpFIBDataSet &d) { d.fieldByName(QStringLiteral("RecNo")).setValue(d.recNo()); };
    ds.open();
    // All rows are fetched so that recordCount covers all five before numbers() walks them.
    ds.fetchAll();
    const int recNo = ds.fieldByName(QStringLiteral("RecNo")).index();
    const int f = ds.fieldByName(QStringLiteral("F")).index();
    // value(r, …) reads rows by 0-based index without moving, so every row's RecNo is whatever its
    // calculation produced.
    auto numbers = [&] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, f).toString() + "=" + ds.value(r, recNo).toString();
        return out.join(' ');
    };
    // Row index 2 is the third record, so its RecNo and recNo() are both 3.
    ds.setCurrentRow(2);
    EXPECT_EQ(numbers(), "Иванов=1 Петров=2 Сидоров=3 Козлов=4 Смирнов=5");
    EXPECT_EQ(ds.fieldByName(QStringLiteral("RecNo")).asInteger(), 3);  // the current record's own
    EXPECT_EQ(ds.recNo(), 3);
    // Sorted in memory: numbered in the new order.
    ds.sortBy({{QStringLiteral("F"), true}});
    EXPECT_EQ(numbers(), "Иванов=1 Козлов=2 Петров=3 Сидоров=4 Смирнов=5");
    // Filtered by a rule that reads the calculated values too: the rows shown are numbered
    // without gaps.
    ds.OnFilterRecord = [](TpFIBDataSet &d) {
        // The RecNo part always holds; it makes the filter read a calculated value. Only Козлов is
        // dropped, and Смирнов moves up to 4.
        return d.fieldByName(QStringLiteral("RecNo")).asInteger() >= 0 && d.fieldByName(QStringLiteral("F")).asString() != "Козлов";
    };
    ds.setFiltered(true);
    EXPECT_EQ(numbers(), "Иванов=1 Петров=2 Сидоров=3 Смирнов=4");
    ds.setFiltered(false);
    ds.sortBy({});
    // Read again while sorted: numbered in the sorted order.
    ds.sortBy({{QStringLiteral("F"), false}});
    // A reopen keeps the descending sort, so the freshly read rows are numbered Смирнов first.
    ds.reopen();
    EXPECT_EQ(numbers(), "Смирнов=1 Сидоров=2 Петров=3 Козлов=4 Иванов=5");
    ds.sortBy({});
    // A row inserted in the middle, then deleted: the rows after it move and are renumbered.
    ds.setCurrentRow(1);
    // The insert goes in at row index 1, so the new record is 2 and every row after it moves up by
    // one.
    ds.insert();
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Новиков"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("RecNo")).asInteger(), 2);
    EXPECT_EQ(numbers(), "Иванов=1 Новиков=2 Петров=3 Сидоров=4 Козлов=5 Смирнов=6");
    ds.cancel();
    EXPECT_EQ(numbers(), "Иванов=1 Петров=2 Сидоров=3 Козлов=4 Смирнов=5");
    ds.setCurrentRow(0);
    // autoCommit is on, so deleting row 0 removes Иванов on the server as well, and the rest
    // renumber from 1.
    ds.deleteRecord();
    EXPECT_EQ(numbers(), "Петров=1 Сидоров=2 Козлов=3 Смирнов=4");
}

TEST_F(DataSetTest, LocateAndReopenLocateAfterAnotherConnectionDeletedTheRow) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.open();
    // A case-insensitive locate finds Сидоров, ID 3.
    EXPECT_TRUE(ds.locate(QStringLiteral("F"), QStringLiteral("сидоров"), TLocateOption::loCaseInsensitive));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    EXPECT_TRUE(ds.locate(QStringLiteral("F"), QStringLiteral("Коз"), TLocateOption::loPartialKey));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 4);
    // Several fields are separated by semicolons, with one value each: Э-21 together with 52.5
    // matches only ID 5.
    EXPECT_TRUE(ds.locate(QStringLiteral("GROUP_CODE;SCORE"), {QStringLiteral("Э-21"), 52.5}));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 5);
    EXPECT_FALSE(ds.locate(QStringLiteral("F"), QStringLiteral("Нет такого")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 5);  // a failed locate does not move
    // lookup returns a field of the matching row without moving the current record, which is still
    // ID 5.
    EXPECT_EQ(ds.lookup(QStringLiteral("ID"), {2}, QStringLiteral("F")).toString(), QStringLiteral("Петров"));

    // Another user changes one row and deletes the current one.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 2));
    {
        // The other connection lives in a block of its own and has committed before reopenLocate
        // reads again.
        Connection other;
        other.exec(QStringLiteral("update DS_PERSON set I = 'Изменено' where ID = 2"));
    }
    // With no key given, the reopen goes back to the same record, ID 2, and shows its new I.
    ds.reopenLocate();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 2);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("Изменено"));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 3));
    {
        Connection other;
        other.exec(QStringLiteral("delete from DS_PERSON where ID = 3"));
    }
    // When the record ID 3 is gone, the dataset keeps the row index, which now holds ID 4.
    ds.reopenLocate(QStringLiteral("ID"));
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.currentRow(), 2);  // the same row number: the record after the deleted one
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 4);
}

TEST_F(DataSetTest, ClientFilterAndLocalSort) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.OnFilterRecord = [](TpFIBDataSet &d) { return d.fieldByName(QStringLiteral("SCORE")).asDouble() > 20; };
    ds.open();
    EXPECT_EQ(ds.recordCount(), 5);
    // The rule drops only Иванов, whose score of 10.5 is not above 20.
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 4);
    // The predicate works together with OnFilterRecord. П-11 alone would give three rows, and the
    // score rule drops Иванов, leaving Петров and Сидоров.
    ds.setFilterPredicate([](TpFIBDataSet &d) { return d.fieldByName(QStringLiteral("GROUP_CODE")).asString() == QStringLiteral("П-11"); });
    EXPECT_EQ(ds.recordCount(), 2);
    ASSERT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Петров"));
    // false sorts descending: Сидоров then Петров, so the current Петров moves to row 1.
    ds.sortBy({{QStringLiteral("F"), false}});
    // The current record stays current at its new place.
    EXPECT_EQ(ds.currentRow(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Петров"));
    EXPECT_EQ(ds.displayText(0, ds.fieldByName(QStringLiteral("F")).index()), QStringLiteral("Сидоров"));
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Сидоров"));
    // Editing a filtered and sorted record writes it back.
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Сортированный"));
    ds.post();
    ds.setFilterPredicate({});
    ds.setFiltered(false);
    ds.sortBy({});
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.displayText(0, ds.fieldByName(QStringLiteral("F")).index()), QStringLiteral("Иванов"));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 3));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("Сортированный"));

    // Filtered and sorted when opening: switching the filter off brings every row back.
    TpFIBDataSet both;
    setupPerson(both);
    // The odd IDs are 1, 3 and 5. Sorted descending, 5 comes first and is current after open.
    both.OnFilterRecord = [](TpFIBDataSet &d) { return d.fieldByName(QStringLiteral("ID")).asInteger() % 2 == 1; };
    both.setFiltered(true);
    both.sortBy({{QStringLiteral("ID"), false}});
    both.open();
    EXPECT_EQ(both.recordCount(), 3);
    EXPECT_EQ(both.fieldByName(QStringLiteral("ID")).asInteger(), 5);
    both.setFiltered(false);
    EXPECT_EQ(both.recordCount(), 5);
    // Column 0 is ID. Unfiltered and still descending, row 1 is 4.
    EXPECT_EQ(both.displayText(1, 0), QStringLiteral("4"));
}

// Sorted once: a filter switched on, changed, emptied and switched off picks its rows from the
// sorted order (equal keys in the order of the select) without calculating or comparing the
// records again; records posted, appended or deleted meanwhile take their sorted places.
TEST_F(DataSetTest, FilterOverASortedDataSetKeepsTheSortedOrder) {
    TpFIBDataSet ds;
    setupPerson(ds);
    // GroupKey copies GROUP_CODE into a calculated field, and the counter below shows whether the
    // records are calculated again.
    ds.addCalculatedField(QStringLiteral("GroupKey"), TFieldType::ftString, 10);
    int calculated = 0;
    ds.OnCalcFields = [&](TpFIBDataSet &d) {
        ++calculated;
        d.fieldByName(QStringLiteral("GroupKey")).setValue(d.fieldByName(QStringLiteral("GROUP_CODE")).asString());
    };
    ds.open();
    const int f = ds.fieldByName(QStringLiteral("F")).index();
    auto order = [&] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, f).toString();
        return out.join(' ');
    };
    auto idIsNot = [](int id) {
        return [id](TpFIBDataSet &d) { return d.fieldByName(QStringLiteral("ID")).asInteger() != id; };
    };
    // Descending: Э-21 before П-11. Within each group the select's ID order is kept: Козлов(4),
    // Смирнов(5), then Иванов, Петров, Сидоров.
    ds.sortBy({{QStringLiteral("GroupKey"), false}});
    EXPECT_EQ(order(), "Козлов Смирнов Иванов Петров Сидоров");
    // From here on, changing or clearing the filter must not recalculate anything, which the check
    // after the filter is switched off confirms.
    const int afterSort = calculated;

    ds.setFilterPredicate(idIsNot(5));
    ds.setFiltered(true);
    EXPECT_EQ(order(), "Козлов Иванов Петров Сидоров");
    // IDs 1, 3 and 5 in sorted order: Смирнов from Э-21 first, then Иванов and Сидоров.
    ds.setFilterPredicate([](TpFIBDataSet &d) { return d.fieldByName(QStringLiteral("ID")).asInteger() % 2 == 1; });
    EXPECT_EQ(order(), "Смирнов Иванов Сидоров");
    ds.setFilterPredicate({});  // filtered without a rule, as the grid clears its filter row
    EXPECT_EQ(order(), "Козлов Смирнов Иванов Петров Сидоров");
    ds.setFiltered(false);
    EXPECT_EQ(order(), "Козлов Смирнов Иванов Петров Сидоров");
    EXPECT_EQ(calculated, afterSort);

    // Changes while filtered: a sort key posted, a record appended, one deleted.
    ds.setFiltered(true);
    ds.setFilterPredicate(idIsNot(2));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 1));
    ds.edit();
    // Иванов moves to Э-21, so his sorted place becomes the first Э-21 row. Козлов, deleted below,
    // leaves Иванов and Смирнов in that group.
    ds.fieldByName(QStringLiteral("GROUP_CODE")).setValue(QStringLiteral("Э-21"));
    ds.post();
    ds.append();
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Новиков"));
    // The new record with a generated key goes after the existing П-11 rows, behind Сидоров.
    ds.fieldByName(QStringLiteral("GROUP_CODE")).setValue(QStringLiteral("П-11"));
    ds.post();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 4));
    ds.deleteRecord();
    ds.setFilterPredicate({});
    // Петров, hidden while ID 2 was excluded, comes back in its sorted place once the rule is
    // cleared.
    EXPECT_EQ(order(), "Иванов Смирнов Петров Сидоров Новиков");
    ds.setFilterPredicate(idIsNot(3));
    EXPECT_EQ(order(), "Иванов Смирнов Петров Новиков");
    ds.setFiltered(false);
    EXPECT_EQ(order(), "Иванов Смирнов Петров Сидоров Новиков");
    // The select's order again.
    ds.sortBy({});
    EXPECT_EQ(order(), "Иванов Петров Сидоров Новиков Смирнов");
}

TEST_F(DataSetTest, LazyFetchingAndModelSignals) {
    // 2500 rows: two and a half blocks of 1000, so the lazy fetch is seen in several steps.
    c.exec(QStringLiteral("create table DS_MANY (ID integer not null primary key, V varchar(20))"));
    c.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 2500) do begin "
                          "insert into DS_MANY values (:i, 'строка ' || :i); i = i + 1; end end"));
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, V from DS_MANY order by ID"));
    ds.setFetchBlockSize(1000);
    QSignalSpy reset(&ds, &TpFIBDataSet::dataReset);
    QSignalSpy inserted(&ds, &TpFIBDataSet::recordsInserted);
    QSignalSpy moved(&ds, &TpFIBDataSet::currentChanged);
    ds.open();
    EXPECT_EQ(reset.count(), 1);
    // Opening fetches only the first block.
    EXPECT_EQ(ds.recordCount(), 1000);
    EXPECT_TRUE(ds.canFetchMore());
    // fetchMore returns how many rows it fetched. The single insertion signal covers rows 1000 to
    // 1499 inclusive.
    EXPECT_EQ(ds.fetchMore(500), 500);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toInt(), 1000);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1499);
    ds.setCurrentRow(1499);
    // Moving past the last fetched row fetches the next block by itself.
    ds.next();  // past the fetched rows: fetches more
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 1500);
    // last fetches everything that is left, so the count reaches 2500 and no more rows can be
    // fetched.
    ds.last();
    EXPECT_EQ(ds.recordCount(), 2500);
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.value(2499, 1).toString(), QStringLiteral("строка 2499"));
    // The usual loop.
    int n = 0;
    for (ds.first(); !ds.eof(); ds.next())
        ++n;
    EXPECT_EQ(n, 2500);
    // Each next and the first call emit currentChanged, plus the earlier moves, so the count
    // exceeds 2500.
    EXPECT_GT(moved.count(), 2500);
    // Batch changes emit no per-record signals.
    QSignalSpy moves2(&ds, &TpFIBDataSet::currentChanged);
    // While controls are disabled no moves are signalled; enabling them emits a single change.
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
    }
    ds.enableControls();
    EXPECT_EQ(moves2.count(), 1);
}

// Rows keep texts of every length beside NULLs, blanks and numbers: short and long columns, texts
// that together pass 64 KiB in one row, CHAR without its trailing blanks, and a posted edit.
TEST_F(DataSetTest, TextsOfEveryLengthReadBackAsStored) {
    c.exec(QStringLiteral("create table DS_TEXTS (ID integer not null primary key, A varchar(20000), "
                          "B varchar(20000), C varchar(20000), D varchar(10), E char(5), N numeric(9,2))"));
    // A string of n copies of one character, so long texts of exact lengths are easy to write.
    auto text = [](QChar ch, int n) { return QString(n, ch); };
    // b is one character shorter than a and c, so lengths that get mixed up between columns show
    // in the comparison.
    const QString a = text(QChar(u'а'), 20000), b = text(QChar(u'б'), 19999), cc = text(QChar(u'в'), 20000);
    c.exec(QStringLiteral("insert into DS_TEXTS values (1, :A, :B, :C, 'кратко', 'к', 12.5)"),
           {{"A", a}, {"B", b}, {"C", cc}});
    // Row 2 sets an empty string beside NULLs, so the two must stay distinguishable. E's '  x  '
    // comes back without its trailing blanks but keeps the leading ones.
    c.exec(QStringLiteral("insert into DS_TEXTS values (2, NULL, '', NULL, NULL, '  x  ', NULL)"));
    c.exec(QStringLiteral("insert into DS_TEXTS values (3, 'я', NULL, :C, 'десять бук', NULL, -1)"), {{"C", cc}});
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    // A2 repeats A after the three long texts: the texts before D take 80,000 bytes.
    ds.setSelectSQL(QStringLiteral("select ID, A, B, C, cast(A as varchar(20000)) as A2, D, E, N from DS_TEXTS order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_TEXTS");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 3);
    struct Row {
        QVariant a, b, c, d, e, n;
    };
    const Row expected[] = {
        {a, b, cc, QStringLiteral("кратко"), QStringLiteral("к"), 12.5},
        {QVariant(), QString(), QVariant(), QVariant(), QStringLiteral("  x"), QVariant()},
        {QStringLiteral("я"), QVariant(), cc, QStringLiteral("десять бук"), QVariant(), -1.0},
    };
    // NULL-ness is compared first, and the text only for non-NULL values. A2 is expected to equal
    // A.
    auto check = [&](int row, const Row &want) {
        SCOPED_TRACE(row);
        const QVariant got[] = {ds.value(row, 1), ds.value(row, 2), ds.value(row, 3), ds.value(row, 4),
                                ds.value(row, 5), ds.value(row, 6), ds.value(row, 7)};
        const QVariant exp[] = {want.a, want.b, want.c, want.a, want.d, want.e, want.n};
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got[k].isNull(), exp[k].isNull());
            if (!exp[k].isNull()) {
                EXPECT_EQ(got[k].toString(), exp[k].toString());
            }
        }
    };
    for (int r = 0; r < 3; ++r)
        check(r, expected[r]);
    // An edit posted and re-read keeps every value of the row.
    ds.setCurrentRow(0);
    ds.edit();
    ds.fieldByName(QStringLiteral("D")).setValue(QStringLiteral("изменено"));
    ds.post();
    Row changed = expected[0];
    changed.d = QStringLiteral("изменено");
    check(0, changed);
    check(1, expected[1]);
    EXPECT_EQ(dbValue(QStringLiteral("select D from DS_TEXTS where ID = 1")).toString(), QStringLiteral("изменено"));
    // The long text in C survives the posted edit of D.
    EXPECT_EQ(dbValue(QStringLiteral("select char_length(C) from DS_TEXTS where ID = 1")).toInt(), 20000);
}

TEST_F(DataSetTest, InsertCancelAndModelRowSignals) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.open();
    ds.setCurrentRow(2);
    QSignalSpy aboutIns(&ds, &TpFIBDataSet::recordsAboutToBeInserted);
    QSignalSpy removed(&ds, &TpFIBDataSet::recordsRemoved);
    QSignalSpy states(&ds, &TpFIBDataSet::stateChanged);
    // insert places the new record before the current row 2, so the signal reports row 2 and
    // Сидоров moves to row 3.
    ds.insert();  // before the current record
    ASSERT_EQ(aboutIns.count(), 1);
    EXPECT_EQ(aboutIns.at(0).at(0).toInt(), 2);
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(ds.recordCount(), 6);
    // The new record is still empty, so its first column, ID, is NULL.
    EXPECT_TRUE(ds.isNull(2, 0));
    EXPECT_EQ(ds.displayText(3, 1), QStringLiteral("Сидоров"));
    // Cancelling removes the inserted row 2 and returns to Сидоров.
    ds.cancel();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Сидоров"));
    EXPECT_GE(states.count(), 2);
    // Moving away from an unmodified insert cancels it; from a modified one posts it.
    ds.insert();
    // Moving away from an untouched insert drops it, so the count stays 5.
    ds.setCurrentRow(0);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Иванов"));
    ds.insert();
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Первый"));
    // Moving away after F was assigned posts the record; the dataset is back in Browse with six
    // rows, and the row is on the server.
    ds.setCurrentRow(3);
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(dbValue(QStringLiteral("select count(*) from DS_PERSON where F = 'Первый'")).toInt(), 1);
}

TEST_F(DataSetTest, CloneRecordAndBlobFields) {
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.open();
    QByteArray photo(300000, 'x');
    // Byte i is i*7 truncated to a char, so a shifted or cut blob would not compare equal.
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7);
    ds.edit();
    ds.fieldByName(QStringLiteral("PHOTO")).setValue(photo);
    ds.fieldByName(QStringLiteral("NOTE")).setValue(QStringLiteral("Примечание о студенте"));
    ds.post();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PHOTO")).asBytes(), photo);
    EXPECT_EQ(dbValue(QStringLiteral("select octet_length(PHOTO) from DS_PERSON where ID = 1")).toInt(), photo.size());

    // cloneRecord opens an insert with the current record's values, the key included.
    ds.cloneRecord();
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Insert);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PHOTO")).asBytes(), photo);  // read by id before the post
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Иванов"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    // The key fields are cleared, as the clone command asks; the generator numbers the copy.
    for (const QString &k : fib::splitFieldNames(ds.autoUpdateOptions().KeyFields))
        ds.fieldByName(k).clear();
    ds.post();
    const int newId = ds.fieldByName(QStringLiteral("ID")).asInteger();
    EXPECT_NE(newId, 1);
    EXPECT_EQ(dbValue(QStringLiteral("select octet_length(PHOTO) from DS_PERSON where ID = :ID"), {{"ID", newId}}).toInt(),
              photo.size());
    EXPECT_EQ(dbValue(QStringLiteral("select NOTE from DS_PERSON where ID = :ID"), {{"ID", newId}}).toString(),
              QStringLiteral("Примечание о студенте"));
    // Changing another column keeps the stored photo.
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Копия"));
    ds.post();
    EXPECT_EQ(dbValue(QStringLiteral("select octet_length(PHOTO) from DS_PERSON where ID = :ID"), {{"ID", newId}}).toInt(),
              photo.size());
    // Clearing a blob stores NULL.
    ds.edit();
    // A cleared blob field is written as NULL, not as an empty blob.
    ds.fieldByName(QStringLiteral("PHOTO")).clear();
    ds.post();
    EXPECT_TRUE(dbValue(QStringLiteral("select PHOTO from DS_PERSON where ID = :ID"), {{"ID", newId}}).isNull());
}

TEST_F(DataSetTest, FieldDefinitionsDefaultsFormatsAndRepositoryLabels) {
    // update or insert with matching keeps this repeatable when the entry already exists.
    c.exec(QStringLiteral("update or insert into FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL, DISPLAY_FORMAT) "
                          "values ('DS_PERSON', 'BIRTHDAY', 'Рождение|дата', 'dd.mm.yyyy') matching (TABLE_NAME, FIELD_NAME)"));
    TpFIBDataSet ds;
    setupPerson(ds);
    // With the repository on, the label and format stored for DS_PERSON.BIRTHDAY are applied when
    // the dataset opens.
    ds.setUseFieldsRepository(true);
    // Definitions are made before open and are applied to the fields open creates.
    ds.fieldDef(QStringLiteral("SCORE")).setDisplayFormat(QStringLiteral("#,##0.00"));
    ds.fieldDef(QStringLiteral("SCORE")).setEditFormat(QStringLiteral("0.00"));
    ds.fieldDef(QStringLiteral("CHECKED")).setDefaultExpression(QStringLiteral("0"));
    ds.fieldDef(QStringLiteral("BIRTHDAY")).setDefaultExpression(QStringLiteral("current_date"));
    ds.fieldDef(QStringLiteral("I")).setDisplayLabel(QStringLiteral("Имя"));
    ds.fieldDef(QStringLiteral("F")).setEditMask(QStringLiteral("0-000;1;_"));
    // A leap day just before midnight: the default current_date must give 29.02.2028.
    const kalmora::test::FixedNow fixed(QDateTime(QDate(2028, 2, 29), QTime(23, 59, 30)));
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BIRTHDAY")).displayLabel(), QStringLiteral("Рождение|дата"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("I")).displayLabel(), QStringLiteral("Имя"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).editMask(), QStringLiteral("0-000;1;_"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SCORE")).dataType(), TFieldType::ftBCD);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SCORE")).scale(), 2);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).size(), 30);
    ds.append();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CHECKED")).asInteger(), 0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BIRTHDAY")).asDate(), QDate(2028, 2, 29));
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Формат"));
    ds.fieldByName(QStringLiteral("I")).setValue(QString());  // empty text is stored as NULL
    ds.fieldByName(QStringLiteral("SCORE")).setValue(1234567.5);
    ds.fieldByName(QStringLiteral("BIRTHDAY")).setValue(QDate(2001, 3, 9));
    // #,##0.00 groups thousands. The expected text uses no-break spaces as group separators and a
    // decimal comma.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SCORE")).displayText(), QStringLiteral("1\u00A0234\u00A0567,50"));
    // The edit format has no grouping, so only the decimal comma remains.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SCORE")).editText(), QStringLiteral("1234567,50"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BIRTHDAY")).displayText(), QStringLiteral("09.03.2001"));
    ds.post();
    EXPECT_TRUE(dbValue(QStringLiteral("select I from DS_PERSON where F = 'Формат'")).isNull());
    EXPECT_EQ(dbValue(QStringLiteral("select CHECKED from DS_PERSON where F = 'Формат'")).toInt(), 0);
    // A read-only field refuses edits; a wrong type is refused with a clear error.
    ds.fieldByName(QStringLiteral("STAMP")).setReadOnly(true);
    ds.edit();
    // A read-only field refuses a new value even while the record is in Edit.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("STAMP")).setValue(QStringLiteral("x")), EDatabaseError);
    // Text that cannot be read as a number is refused for the numeric SCORE.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("SCORE")).setValue(QStringLiteral("много")), EDatabaseError);
    ds.cancel();
}

TEST_F(DataSetTest, RepeatedColumnNamesAreNumbered) {
    // Two tables' NAME columns: the second is NAME1; a number already taken by a column is skipped;
    // a definition made for the numbered name applies; writes go to the first of the names; a
    // record re-read (after post, or asked for) gives each numbered field its own column again.
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setAutoCommit(true);
    // p.* already brings ID and the columns of DS_PERSON. g.NAME keeps NAME, p.F name becomes
    // NAME1, the literal keeps ID1, and the second p.ID, finding ID1 taken, becomes ID2.
    ds.setSelectSQL(QStringLiteral("select p.*, g.NAME, p.F name, p.ID, 7 ID1, g.CODE from DS_PERSON p\n"
                                   "join DS_GROUP g on g.CODE = p.GROUP_CODE order by p.ID"));
    ds.setRefreshSQL(QStringLiteral("select p.*, g.NAME, p.F name, p.ID, 7 ID1, g.CODE from DS_PERSON p\n"
                                    "join DS_GROUP g on g.CODE = p.GROUP_CODE where p.ID = :OLD_ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_PERSON");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    // The definition is made for the numbered name before open and is picked up by the field
    // called NAME1.
    ds.fieldDef(QStringLiteral("NAME1")).setDisplayLabel(QStringLiteral("Фамилия"));
    ds.open();
    ASSERT_FALSE(ds.isEmpty());
    const QStringList names = ds.fieldNames();
    EXPECT_TRUE(names.contains(QStringLiteral("NAME")));
    EXPECT_TRUE(names.contains(QStringLiteral("NAME1")));
    EXPECT_TRUE(names.contains(QStringLiteral("ID2"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(names.count(QStringLiteral("ID")), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID1")).asInteger(), 7);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID2")).asInteger(), ds.fieldByName(QStringLiteral("ID")).asInteger());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Программисты"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME1")).asString(), ds.fieldByName(QStringLiteral("F")).asString());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME1")).displayLabel(), QStringLiteral("Фамилия"));
    const int id = ds.fieldByName(QStringLiteral("ID")).asInteger();
    ds.edit();
    // F is the first of the names for the surname, so the update writes F.
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Повторов"));
    ds.post();
    EXPECT_EQ(dbValue(QStringLiteral("select F from DS_PERSON where ID = :I"), {{QStringLiteral("I"), id}}).toString(),
              QStringLiteral("Повторов"));
    const auto expectRow = [&ds](const char *surname) {
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Программисты"));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME1")).asString(), QString::fromUtf8(surname));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("ID1")).asInteger(), 7);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("ID2")).asInteger(), ds.fieldByName(QStringLiteral("ID")).asInteger());
    };
    // After the post's re-read, NAME1 again shows the surname from its own column, and the other
    // numbered fields keep their values.
    expectRow("Повторов");
    Connection other;
    other.exec(QStringLiteral("update DS_PERSON set F = 'Перечитанов' where ID = :I"), {{QStringLiteral("I"), id}});
    ds.refreshRecord();
    expectRow("Перечитанов");
}

TEST_F(DataSetTest, RefreshConditionReadsTheRecordThroughTheSelectAsItIsThen) {
    // The refresh is the select of the moment with the key condition (the named conditions left
    // out): a select changed after the condition was given (read through another source) is
    // what a re-read record comes from.
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setAutoCommit(true);
    // The alias SRC shows which select a re-read row came from.
    ds.setSelectSQL(QStringLiteral("select p.ID, p.F, 'таблица' SRC from DS_PERSON p where 1=1 order by p.ID"));
    ds.setRefreshCondition(QStringLiteral("p.ID = :OLD_ID"));
    ds.conditions().add(QStringLiteral("Группа"), QStringLiteral("p.GROUP_CODE = 'П-11'"), true);
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DS_PERSON");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    // The named condition on group П-11 is left out of the refresh; only the key condition is
    // added.
    EXPECT_TRUE(ds.effectiveRefreshSQL().contains(QStringLiteral("p.ID = :OLD_ID")));
    EXPECT_FALSE(ds.effectiveRefreshSQL().contains(QStringLiteral("П-11")));
    // The select is changed after the refresh condition was set, so the re-read uses this new
    // select with the key condition.
    ds.setSelectSQL(QStringLiteral("select p.ID, p.F, 'источник' SRC from DS_PERSON p where 1=1 order by p.ID"));
    ds.open();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 2));
    Connection other;
    // Row 2 is moved out of П-11. Because the refresh leaves the named condition out, it still
    // finds the row.
    other.exec(QStringLiteral("update DS_PERSON set F = 'Перечитанный', GROUP_CODE = 'Э-21' where ID = 2"));
    ds.refreshRecord();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("Перечитанный"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SRC")).asString(), QStringLiteral("источник"));
    // A given refresh statement comes first.
    ds.setRefreshSQL(QStringLiteral("select ID, F, 'дано' SRC from DS_PERSON where ID = :OLD_ID"));
    ds.refreshRecord();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SRC")).asString(), QStringLiteral("дано"));
}

TEST_F(DataSetTest, HandlersRunInOrderAndAThrowingHandlerAborts) {
    TpFIBDataSet ds;
    setupPerson(ds);
    QStringList log;
    ds.BeforeOpen = [&](TpFIBDataSet &) { log << "BeforeOpen"; };
    ds.AfterOpen = [&](TpFIBDataSet &) { log << "AfterOpen"; };
    ds.AfterScroll = [&](TpFIBDataSet &) { log << "AfterScroll"; };
    ds.BeforeInsert = [&](TpFIBDataSet &) { log << "BeforeInsert"; };
    // Values set in OnNewRecord count as defaults, so the record is not marked modified by them.
    ds.OnNewRecord = [&](TpFIBDataSet &d) {
        log << "OnNewRecord";
        d.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("По умолчанию"));
    };
    ds.AfterInsert = [&](TpFIBDataSet &) { log << "AfterInsert"; };
    // Throwing from BeforePost stops the post: the record stays in Insert, and AfterPost does not
    // run for that attempt.
    ds.BeforePost = [&](TpFIBDataSet &d) {
        log << "BeforePost";
        if (d.fieldByName(QStringLiteral("I")).isNull())
            throw EDatabaseError(QStringLiteral("Имя обязательно"));
    };
    ds.AfterPost = [&](TpFIBDataSet &) { log << "AfterPost"; };
    ds.open();
    ds.append();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("F")).asString(), QStringLiteral("По умолчанию"));
    EXPECT_FALSE(ds.modified());  // defaults of a new record do not count as the user's edits
    EXPECT_THROW(ds.post(), EDatabaseError);
    EXPECT_EQ(ds.state(), TpFIBDataSet::State::Insert);
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Есть"));
    ds.post();
    // BeforePost appears twice, for the refused post and for the successful one, with AfterPost
    // only after the second.
    EXPECT_EQ(log, (QStringList{"BeforeOpen", "AfterOpen", "AfterScroll", "AfterScroll", "BeforeInsert",
                                "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "BeforePost", "AfterPost"}));
}

TEST_F(DataSetTest, TransactionEndsKeepOrCloseTheDatasetsReadingInIt) {
    TpFIBDataSet a, b;
    for (TpFIBDataSet *ds : {&a, &b}) {
        setupPerson(*ds);
        // A block size of 2 leaves both datasets with open cursors and rows still to fetch.
        ds->setFetchBlockSize(2);
        ds->open();
        EXPECT_EQ(ds->recordCount(), 2);
    }
    // An auto-commit post commits retaining: the other dataset keeps its cursor and fetches on.
    a.edit();
    a.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Сохранено"));
    // The auto-commit is a commit-retaining, so b's cursor survives and keeps fetching.
    a.post();
    EXPECT_TRUE(b.canFetchMore());
    b.fetchAll();
    EXPECT_EQ(b.recordCount(), 5);
    // A hard commit fetches what is left first, so the records stay browsable.
    EXPECT_TRUE(a.canFetchMore());
    // A hard commit on the common transaction ends every cursor in it. a first fetches its
    // remaining rows, so all five stay browsable.
    c.tr->commit();
    EXPECT_TRUE(a.active());
    EXPECT_FALSE(a.canFetchMore());
    EXPECT_EQ(a.recordCount(), 5);
    EXPECT_EQ(a.value(4, a.fieldByName(QStringLiteral("F")).index()).toString(), QStringLiteral("Смирнов"));
    // The dataset works on in a new transaction.
    a.edit();
    a.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Снова"));
    a.post();
    EXPECT_EQ(dbValue(QStringLiteral("select I from DS_PERSON where ID = 1")).toString(), QStringLiteral("Снова"));
    // A rollback closes them: what they show may be undone.
    a.reopen();
    c.tr->rollback();
    EXPECT_FALSE(a.active());
}

TEST_F(DataSetTest, PostedWorkOfALocalTransactionGoingAwayIsUndone) {
    {
        // The local transaction is declared before the dataset, so the dataset is destroyed first
        // and the transaction then goes away with its work uncommitted.
        TpFIBTransaction t;
        t.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                       QStringLiteral("rec_version")});
        t.setDefaultDatabase(c.db.get());
        TpFIBDataSet ds;
        setupPerson(ds);
        ds.setTransaction(&t);
        // With auto-commit off, the post stays in t's open transaction, as the check below shows.
        ds.setAutoCommit(false);
        ds.open();
        ds.edit();
        ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Не подтверждено"));
        ds.post();
        EXPECT_TRUE(t.inTransaction());
    }
    // Not the connection's common transaction: what it did without a commit is rolled back.
    EXPECT_EQ(dbValue(QStringLiteral("select I from DS_PERSON where ID = 1")).toString(), QStringLiteral("Имя1"));
}

TEST_F(DataSetTest, TransactionTimeoutActionCommits) {
    TpFIBTransaction tr;
    tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                    QStringLiteral("rec_version")});
    tr.setDefaultDatabase(c.db.get());
    // 200 ms of inactivity triggers the timeout action, a commit here.
    tr.setTimeout(200);
    tr.setTimeoutAction(TTransactionAction::taCommit);
    TpFIBDataSet ds;
    setupPerson(ds);
    ds.setTransaction(&tr);
    ds.setAutoCommit(false);
    ds.open();
    ds.edit();
    ds.fieldByName(QStringLiteral("I")).setValue(QStringLiteral("По таймеру"));
    ds.post();
    EXPECT_TRUE(tr.inTransaction());
    // waitFor processes events so the transaction's timer can fire, and the commit is checked on a
    // fresh connection.
    ASSERT_TRUE(dbtest::waitFor([&] { return !tr.inTransaction(); }, 5000));
    EXPECT_EQ(dbValue(QStringLiteral("select I from DS_PERSON where ID = 1")).toString(), QStringLiteral("По таймеру"));
    EXPECT_TRUE(ds.active());
}
