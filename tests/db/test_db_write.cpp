// Writing one record against a real server: an update or delete whose key does not name one row
// is undone and reported (and rows written by triggers and cascades do not count against it); a
// delete of a record that another user changed since it was read is refused with the record as
// stored now, until confirmed.
#include "dbtest.h"

using dbtest::Connection;

namespace {

class OneRecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Connection c;
        // Declared key K, not unique in the table: K = 1 names two rows (with the same V, so that
        // the update's check of the edited column against its value as read finds both).
        c.exec(QStringLiteral("create table DW_DUP (K integer not null, PART integer not null, V varchar(20))"));
        // A table with a real key whose changes are logged by a trigger (two rows per change, as
        // the history writes a row and a row per column) and cascade to detail rows.
        c.exec(QStringLiteral("create table DW_MASTER (ID integer not null primary key, V varchar(20))"));
        c.exec(QStringLiteral("create table DW_DETAIL (ID integer not null primary key, MASTER_ID integer not null "
                              "references DW_MASTER (ID) on update cascade on delete cascade)"));
        c.exec(QStringLiteral("create table DW_LOG (OP char(1), MASTER_ID integer, NOTE varchar(40))"));
        c.exec(QStringLiteral(
            "create trigger DW_MASTER_AUD for DW_MASTER after update or delete as begin "
            "insert into DW_LOG values (iif(deleting, 'D', 'U'), old.ID, 'запись'); "
            "insert into DW_LOG values (iif(deleting, 'D', 'U'), old.ID, 'поле'); end"));
        // A record of every kind of column, for the comparison of a record with its stored form.
        c.exec(QStringLiteral("create table DW_CARD (ID integer not null primary key, F varchar(30), BORN date, "
                              "SCORE numeric(9,2), STAMP timestamp, CODE char(4), NOTE blob sub_type text, "
                              "PHOTO blob sub_type binary)"));
    }

    void SetUp() override {
        for (const char *t : {"DW_DUP", "DW_DETAIL", "DW_MASTER", "DW_LOG", "DW_CARD"})
            c.exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        c.exec(QStringLiteral("insert into DW_DUP values (1, 1, 'общая')"));
        c.exec(QStringLiteral("insert into DW_DUP values (1, 2, 'общая')"));
        c.exec(QStringLiteral("insert into DW_DUP values (2, 1, 'третья')"));
        for (int id = 1; id <= 2; ++id) {
            c.exec(QStringLiteral("insert into DW_MASTER values (:ID, 'мастер')"), {{"ID", id}});
            for (int n = 1; n <= 3; ++n)
                c.exec(QStringLiteral("insert into DW_DETAIL values (:D, :M)"), {{"D", id * 10 + n}, {"M", id}});
        }
        for (int id = 1; id <= 3; ++id)
            c.exec(QStringLiteral("insert into DW_CARD values (:ID, 'Иванова', '2001-02-03', 4.5, "
                                  "'2026-09-01 10:20:30', 'АБ', 'заметка', x'00FF10')"),
                   {{"ID", id}});
    }

    // Rows of a select as "a b c" texts, read on a connection of its own (what is committed).
    QStringList committed(const QString &sql) {
        Connection other;
        QStringList out;
        for (const QVariantList &row : kalmora::test::selectRows(*other.db, sql)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    Connection c;
};

// How the dataset is told to write: generated statements or given ones.
enum class Writes { Generated, Given };

void setUpDup(TpFIBDataSet &ds, TpFIBDatabase *db, Writes writes) {
    ds.setObjectName(QStringLiteral("fdsDup"));
    ds.setDatabase(db);
    ds.setSelectSQL(QStringLiteral("select K, PART, V from DW_DUP order by K, PART"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DW_DUP");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("K");
    if (writes == Writes::Given) {
        ds.setUpdateSQL(QStringLiteral("update DW_DUP set V = :V where K = :OLD_K"));
        ds.setDeleteSQL(QStringLiteral("delete from DW_DUP where K = :OLD_K"));
    }
}

} // namespace

TEST_F(OneRecordTest, WriteTouchingSeveralRowsIsUndoneAndTheRestOfTheTransactionStays) {
    for (const Writes writes : {Writes::Generated, Writes::Given}) {
        SCOPED_TRACE(int(writes));
        SetUp();
        TpFIBDataSet ds;
        setUpDup(ds, c.db.get(), writes);
        ds.open();  // no auto commit: the posts below share one transaction
        TpFIBTransaction *tr = ds.updateTransaction();
        ASSERT_TRUE(tr);

        // Work of the same transaction before the failing statement: K = 2 is one row.
        ASSERT_TRUE(ds.locate(QStringLiteral("K"), 2));
        ds.edit();
        ds.fieldByName(QStringLiteral("V")).setValue(QStringLiteral("изменена"));
        ds.post();

        // K = 1 names two rows: the update would change both.
        ASSERT_TRUE(ds.locate(QStringLiteral("K"), 1));
        ds.edit();
        ds.fieldByName(QStringLiteral("V")).setValue(QStringLiteral("обе?"));
        try {
            ds.post();
            FAIL() << "an update of two rows was accepted";
        } catch (const EFIBError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Запись не сохранена: запрос изменил бы 2 записи вместо одной и был "
                                                  "отменён (ключ набора данных fdsDup не определяет одну запись таблицы)."));
        }
        // Nothing typed is lost: still editing, with the value.
        EXPECT_EQ(ds.state(), TpFIBDataSet::State::Edit);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("V")).asString(), QStringLiteral("обе?"));
        ds.cancel();

        // The delete of K = 1 would remove both rows.
        try {
            ds.deleteRecord();
            FAIL() << "a delete of two rows was accepted";
        } catch (const EFIBError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Запись не удалена: запрос изменил бы 2 записи вместо одной")))
                << e.message().toStdString();
        }
        EXPECT_EQ(ds.recordCount(), 3);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("PART")).asInteger(), 1);

        // The transaction goes on: its earlier work commits, the undone statements left nothing.
        tr->commit();
        EXPECT_EQ(committed(QStringLiteral("select K, PART, V from DW_DUP order by K, PART")),
                  QStringList({QStringLiteral("1 1 общая"), QStringLiteral("1 2 общая"), QStringLiteral("2 1 изменена")}));
    }
}

TEST_F(OneRecordTest, RowsWrittenByTriggersAndCascadesDoNotCount) {
    TpFIBDataSet ds;
    ds.setObjectName(QStringLiteral("fdsMaster"));
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, V from DW_MASTER order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DW_MASTER");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.open();

    // An update that changes the key: the trigger logs two rows, three detail rows follow it.
    ds.edit();
    ds.fieldByName(QStringLiteral("ID")).setValue(5);
    ds.fieldByName(QStringLiteral("V")).setValue(QStringLiteral("новый"));
    ds.post();
    EXPECT_EQ(committed(QStringLiteral("select ID, V from DW_MASTER order by ID")),
              QStringList({QStringLiteral("2 мастер"), QStringLiteral("5 новый")}));
    EXPECT_EQ(committed(QStringLiteral("select count(*) from DW_DETAIL where MASTER_ID = 5")), QStringList{"3"});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from DW_LOG where OP = 'U'")), QStringList{"2"});

    // A delete that cascades to three detail rows and logs two.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 5));
    ds.deleteRecord();
    EXPECT_EQ(committed(QStringLiteral("select ID from DW_MASTER")), QStringList{"2"});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from DW_DETAIL")), QStringList{"3"});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from DW_LOG where OP = 'D'")), QStringList{"2"});
}

namespace {

void setUpCard(TpFIBDataSet &ds, TpFIBDatabase *db) {
    ds.setObjectName(QStringLiteral("fdsCard"));
    ds.setDatabase(db);
    ds.setSelectSQL(QStringLiteral("select ID, F, BORN, SCORE, STAMP, CODE, NOTE, PHOTO from DW_CARD order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DW_CARD");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.fieldDef(QStringLiteral("F")).setDisplayLabel(QStringLiteral("Фамилия"));
}

} // namespace

TEST_F(OneRecordTest, DeleteOfARecordChangedSinceItWasReadIsRefusedUntilConfirmed) {
    TpFIBDataSet ds;
    setUpCard(ds, c.db.get());
    ds.open();
    Connection other;  // another user, on a connection of his own

    // Unchanged records of every kind of column (and one whose edit I posted myself) are
    // deleted without a word.
    ds.deleteRecord();
    ds.edit();
    ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Петрова"));
    ds.fieldByName(QStringLiteral("NOTE")).setValue(QStringLiteral("другая заметка"));
    ds.post();
    ds.deleteRecord();
    EXPECT_EQ(committed(QStringLiteral("select ID from DW_CARD")), QStringList{"3"});

    // Changed by the other since I read it, in a column or in a blob: refused with the record
    // as stored now, nothing deleted, the record still in the dataset.
    struct Change {
        const char *sql;
        const char *storedLine;
    };
    const Change changes[] = {
        {"update DW_CARD set F = 'Сидорова' where ID = 3", "Фамилия: Сидорова (было: Иванова)"},
        {"update DW_CARD set BORN = null where ID = 3", "BORN: (пусто) (было: 03.02.2001)"},
        {"update DW_CARD set PHOTO = x'01' where ID = 3", "PHOTO: (данные) (было: другие данные)"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.sql);
        c.exec(QStringLiteral("update DW_CARD set F = 'Иванова', BORN = '2001-02-03', PHOTO = x'00FF10' where ID = 3"));
        ds.reopen();
        ASSERT_EQ(ds.recordCount(), 1);
        other.exec(QString::fromUtf8(change.sql));
        try {
            ds.deleteRecord();
            FAIL() << "a record changed by another user was deleted unasked";
        } catch (const EFIBRecordChanged &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Запись не удалена: её изменил другой пользователь после того, как вы "
                                                  "её прочитали."));
            EXPECT_TRUE(e.storedValues().contains(QString::fromUtf8(change.storedLine))) << e.storedValues().join('\n').toStdString();
            EXPECT_TRUE(e.storedValues().contains(QStringLiteral("SCORE: 4.5"))) << e.storedValues().join('\n').toStdString();
        }
        EXPECT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(committed(QStringLiteral("select ID from DW_CARD")), QStringList{"3"});
    }

    // Confirmed: deleted as it is stored now.
    ds.deleteChangedRecord();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(committed(QStringLiteral("select ID from DW_CARD")).isEmpty());

    // Deleted by the other meanwhile: the delete says the record is gone.
    c.exec(QStringLiteral("insert into DW_CARD (ID, F) values (4, 'Новая')"));
    ds.reopen();
    other.exec(QStringLiteral("delete from DW_CARD where ID = 4"));
    try {
        ds.deleteRecord();
        FAIL() << "a delete of a record already gone passed silently";
    } catch (const EFIBRecordChanged &) {
        FAIL() << "a record already gone was reported as changed";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Запись не удалена: её нет в базе данных"))) << e.message().toStdString();
    }
}

// A value the program requires (a student's surname) is asked for before anything is written,
// on insert and on update; the record stays in edit with everything typed, and posts once the
// value is there. A column's NOT NULL alone is left to the server (a trigger may fill it).
TEST_F(OneRecordTest, RequiredValueIsAskedForBeforeTheRecordIsWritten) {
    TpFIBDataSet ds;
    ds.setDatabase(c.db.get());
    ds.setSelectSQL(QStringLiteral("select ID, F, BORN from DW_CARD order by ID"));
    ds.autoUpdateOptions().UpdateTableName = QStringLiteral("DW_CARD");
    ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
    ds.setAutoCommit(true);
    ds.fieldDef(QStringLiteral("F")).setRequired(true);
    ds.fieldDef(QStringLiteral("F")).setDisplayLabel(QStringLiteral("ФИО|Фамилия"));
    ds.open();
    for (bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "update");
        if (inserting) {
            ds.append();
            ds.fieldByName(QStringLiteral("ID")).setValue(9);
        } else {
            ds.first();
            ds.edit();
            ds.fieldByName(QStringLiteral("F")).clear();
        }
        ds.fieldByName(QStringLiteral("BORN")).setValue(QDate(2007, 5, 6));
        try {
            ds.post();
            ADD_FAILURE() << "posted without a surname";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Запись не сохранена: заполните поле «ФИО Фамилия»."));
        }
        EXPECT_EQ(ds.state(), inserting ? TpFIBDataSet::State::Insert : TpFIBDataSet::State::Edit);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("BORN")).asDate(), QDate(2007, 5, 6));
        ds.fieldByName(QStringLiteral("F")).setValue(QStringLiteral("Петрова"));
        ds.post();
        EXPECT_EQ(ds.state(), TpFIBDataSet::State::Browse);
    }
    EXPECT_EQ(committed(QStringLiteral("select ID, F, BORN from DW_CARD where ID in (1, 9) order by ID")),
              QStringList({"1 Петрова 2007-05-06", "9 Петрова 2007-05-06"}));
}

namespace {

// A command's own unit of work: committed when it succeeds, rolled back alone when it fails, and
// in neither case does it commit or roll back what waits in the connection's common transaction.
TEST_F(OneRecordTest, OwnUnitOfWorkLeavesTheCommonTransactionAlone) {
    Connection w;
    // Work waiting in the common transaction of this connection (not committed).
    w.tr->startTransaction();
    TpFIBQuery waiting;
    waiting.setDatabase(w.db.get());
    waiting.setTransaction(w.tr.get());
    waiting.setSQL(QStringLiteral("insert into DW_LOG values ('W', 1, 'ждет')"));
    waiting.execQuery();
    auto own = [&](const char *note, bool fail) {
        TpFIBTransaction::RunOwn(w.db.get(), [&](TpFIBTransaction &t) {
            TpFIBQuery q;
            q.setDatabase(w.db.get());
            q.setTransaction(&t);
            q.setSQL(QStringLiteral("insert into DW_LOG values ('O', 1, :N)"));
            q.setParamValue(QStringLiteral("N"), QString::fromUtf8(note));
            q.execQuery();
            if (fail)
                throw std::runtime_error("сбой команды");
        });
    };
    EXPECT_THROW(own("отменена", true), std::runtime_error);
    EXPECT_NO_THROW(own("записана", false));
    EXPECT_EQ(committed(QStringLiteral("select OP, NOTE from DW_LOG order by OP")), QStringList{"O записана"});
    // The common transaction still holds its work, and commits it when it chooses.
    ASSERT_TRUE(w.tr->inTransaction());
    EXPECT_TRUE(w.tr->hasPendingWork());
    w.tr->commit();
    EXPECT_EQ(committed(QStringLiteral("select OP, NOTE from DW_LOG order by OP")), (QStringList{"O записана", "W ждет"}));
}

} // namespace
