// Statements through TpFIBQuery: parameters of every type with NULLs, Cyrillic text round trips,
// blobs, selectable and executable procedures, generators; what becomes of a transaction's work
// when the transaction object goes; work waiting for a commit.
#include "dbtest.h"

#include <QRandomGenerator>

using dbtest::Connection;

namespace {

// Fixture shared by every test in the suite. The two tables are created once and are not dropped
// between tests, so each test uses its own ID values: 1, 10–13, 20–21, 101–104 and 201–203.
class QueryTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, through a Connection of its own. Each test then
    // works on the tables with its own fixture member `c`.
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral(
            "create table QT_TYPES (ID integer not null primary key, S smallint, I integer, B bigint, "
            "N numeric(15,2), N4 numeric(9,4), D double precision, F float, DT date, TM time, TS timestamp, "
            "BO boolean, VC varchar(40), CH char(10), MEMO blob sub_type text, BIN blob sub_type binary)"));
        c.exec(QStringLiteral("create table QT_WORK (ID integer not null primary key, NOTE varchar(40))"));
    }
    // Per-test connection. Tests reach the database through c.db and the connection's default
    // transaction through c.tr.
    Connection c;
};

} // namespace

// Writes one Cyrillic sentence into a varchar(40), a char(10) and a text blob, then reads each
// back. VC gets only the first 40 characters because that is the column's length.
TEST_F(QueryTest, CyrillicTextRoundTripsThroughVarcharCharAndTextBlob) {
    const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. Ёё №1");
    TpFIBQuery ins;
    ins.setDatabase(c.db.get());
    ins.setSQL(QStringLiteral("insert into QT_TYPES (ID, VC, CH, MEMO) values (:ID, :VC, :CH, :MEMO)"));
    ins.paramByName(QStringLiteral("ID")).setValue(1);
    ins.paramByName(QStringLiteral("VC")).setValue(text.left(40));
    ins.paramByName(QStringLiteral("CH")).setValue(QStringLiteral("Ёлка"));
    ins.paramByName(QStringLiteral("MEMO")).setValue(text);
    ins.execQuery();
    // Commits the row before the select, which runs through a separate TpFIBQuery.
    c.tr->commit();

    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    // char_length counts characters and octet_length counts bytes. Both are expected to equal 40.
    sel.setSQL(QStringLiteral("select VC, CH, MEMO, char_length(VC) L, octet_length(VC) OL from QT_TYPES where ID = 1"));
    sel.execQuery();
    ASSERT_FALSE(sel.eof());
    EXPECT_EQ(sel.fieldByName(QStringLiteral("VC")).asString(), text.left(40));
    EXPECT_EQ(sel.fieldByName(QStringLiteral("CH")).asString(), QStringLiteral("Ёлка"));  // trailing blanks trimmed
    EXPECT_EQ(sel.fieldByName(QStringLiteral("MEMO")).asString(), text);
    // The server holds one byte per character: WIN1251, not UTF-8 taken as bytes.
    EXPECT_EQ(sel.fieldByName(QStringLiteral("L")).asInteger(), 40);
    EXPECT_EQ(sel.fieldByName(QStringLiteral("OL")).asInteger(), 40);
    // Closes the open cursor before the SQL text is replaced and the query runs again.
    sel.close();
    // Searching by a Cyrillic parameter finds the row on the server side.
    sel.setSQL(QStringLiteral("select count(*) from QT_TYPES where CH = :CH"));
    sel.paramByName(QStringLiteral("CH")).setValue(QStringLiteral("Ёлка"));
    sel.execQuery();
    EXPECT_EQ(sel.field(0).asInteger(), 1);
}

// Four rows go through one prepared insert. Row 10 holds typical and extreme values, row 11 is all
// NULL, row 12 holds the opposite extremes, and row 13 holds text forms that the layer converts.
TEST_F(QueryTest, EveryParameterTypeRoundTripsWithNulls) {
    TpFIBQuery ins;
    ins.setDatabase(c.db.get());
    ins.setSQL(QStringLiteral(
        "insert into QT_TYPES (ID, S, I, B, N, N4, D, F, DT, TM, TS, BO, VC, CH) "
        "values (:ID, :S, :I, :B, :N, :N4, :D, :F, :DT, :TM, :TS, :BO, :VC, :CH)"));
    // Prepared once. The loop below only rebinds parameters by name and executes, so the statement
    // text is never parsed again.
    ins.prepare();
    const QDateTime ts(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    struct Row {
        int id;
        QVariantList values;  // S, I, B, N, N4, D, F, DT, TM, TS, BO, VC, CH
    };
    // The order of these names matches Row::values and the select's column list, so index i means
    // the same column in both.
    const QStringList names{"S", "I", "B", "N", "N4", "D", "F", "DT", "TM", "TS", "BO", "VC", "CH"};
    // Row 10's B value is 2^53 + 1, the first integer a double cannot hold. The bigint path must
    // therefore keep it as an integer all the way.
    const std::vector<Row> rows = {
        {10,
         {-32768, 2147483647, qlonglong(9007199254740993LL), 1234567890123.45, 12345.6789, 1.0 / 3.0, 2.5,
          QDate(1858, 11, 17), QTime(0, 0, 0, 100), ts, true, QStringLiteral("текст"), QStringLiteral("abc")}},
        {11,
         {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
          QVariant(), QVariant(), QVariant(), QVariant()}},
        {12,
         {32767, -2147483647 - 1, qlonglong(-9223372036854775807LL - 1), -0.01, -0.0001, -1e300, -0.5,
          QDate(9999, 12, 31), QTime(23, 59, 59, 999), QDateTime(QDate(1, 1, 1), QTime(0, 0)), false,
          QString(40, QChar(0x044F)), QStringLiteral("Я")}},
        // Text forms of values are converted by the layer for the parameter's type.
        {13,
         {QStringLiteral("7"), QStringLiteral("-8"), QStringLiteral("9"), QStringLiteral("10,25"),
          QStringLiteral("0.1234"), QStringLiteral("1,5"), QStringLiteral("2"), QStringLiteral("01.02.2003"),
          QStringLiteral("04:05:06"), QStringLiteral("2003-02-01 04:05:06"), QStringLiteral("true"), 42,
          3.5}},
    };
    for (const Row &r : rows) {
        ins.paramByName(QStringLiteral("ID")).setValue(r.id);
        for (int i = 0; i < names.size(); ++i)
            ins.paramByName(names[i]).setValue(r.values[i]);
        ins.execQuery();
        // Each execution inserts exactly one row.
        EXPECT_EQ(ins.rowsAffected(), 1);
    }
    // Commits the four rows but keeps the transaction active for the selects that follow.
    c.tr->commitRetaining();

    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    sel.setSQL(QStringLiteral("select S, I, B, N, N4, D, F, DT, TM, TS, BO, VC, CH from QT_TYPES where ID = :ID"));
    // Binds ID, runs the select, and collects every field's value in column order. It then closes
    // the cursor so the next call can run the query again.
    auto fetch = [&](int id) {
        sel.paramByName(QStringLiteral("ID")).setValue(id);
        sel.execQuery();
        EXPECT_FALSE(sel.eof());
        QVariantList out;
        for (int i = 0; i < sel.fieldCount(); ++i)
            out << sel.field(i).value();
        sel.close();
        return out;
    };
    const QVariantList a = fetch(10);
    EXPECT_EQ(a[0].toInt(), -32768);
    EXPECT_EQ(a[1].toInt(), 2147483647);
    EXPECT_EQ(a[2].toLongLong(), 9007199254740993LL);  // beyond double precision: exact
    EXPECT_DOUBLE_EQ(a[3].toDouble(), 1234567890123.45);
    EXPECT_DOUBLE_EQ(a[4].toDouble(), 12345.6789);
    EXPECT_DOUBLE_EQ(a[5].toDouble(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(a[6].toDouble(), 2.5);
    EXPECT_EQ(a[7].toDate(), QDate(1858, 11, 17));
    EXPECT_EQ(a[8].toTime(), QTime(0, 0, 0, 100));
    EXPECT_EQ(a[9].toDateTime(), ts);
    EXPECT_EQ(a[10].toBool(), true);
    EXPECT_EQ(a[11].toString(), QStringLiteral("текст"));
    EXPECT_EQ(a[12].toString(), QStringLiteral("abc"));

    const QVariantList n = fetch(11);
    // Every column of row 11 must read back as NULL. The column name is printed if one does not.
    for (int i = 0; i < n.size(); ++i)
        EXPECT_TRUE(n[i].isNull()) << names[i].toStdString();

    const QVariantList z = fetch(12);
    EXPECT_EQ(z[0].toInt(), 32767);
    EXPECT_EQ(z[1].toInt(), -2147483647 - 1);
    EXPECT_EQ(z[2].toLongLong(), -9223372036854775807LL - 1);
    EXPECT_DOUBLE_EQ(z[3].toDouble(), -0.01);
    EXPECT_DOUBLE_EQ(z[4].toDouble(), -0.0001);
    EXPECT_DOUBLE_EQ(z[5].toDouble(), -1e300);
    EXPECT_EQ(z[7].toDate(), QDate(9999, 12, 31));
    EXPECT_EQ(z[8].toTime(), QTime(23, 59, 59, 999));
    EXPECT_EQ(z[9].toDateTime(), QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    EXPECT_EQ(z[10].toBool(), false);
    EXPECT_EQ(z[11].toString(), QString(40, QChar(0x044F)));

    // Row 13 passes text for numeric, date and boolean columns. For example "10,25" takes a
    // decimal comma, and "01.02.2003" reads as day.month.year, which gives 2003-02-01. VC is given
    // the integer 42 and reads back as "42".
    const QVariantList t = fetch(13);
    EXPECT_EQ(t[0].toInt(), 7);
    EXPECT_EQ(t[1].toInt(), -8);
    EXPECT_EQ(t[2].toLongLong(), 9);
    EXPECT_DOUBLE_EQ(t[3].toDouble(), 10.25);
    EXPECT_DOUBLE_EQ(t[4].toDouble(), 0.1234);
    EXPECT_DOUBLE_EQ(t[5].toDouble(), 1.5);
    EXPECT_EQ(t[7].toDate(), QDate(2003, 2, 1));
    EXPECT_EQ(t[8].toTime(), QTime(4, 5, 6));
    EXPECT_EQ(t[9].toDateTime(), QDateTime(QDate(2003, 2, 1), QTime(4, 5, 6)));
    EXPECT_EQ(t[10].toBool(), true);
    EXPECT_EQ(t[11].toString(), QStringLiteral("42"));
}

// Casts a parameter to numeric(15,2). This checks how values are rounded to scale 2 and that
// out-of-range or non-numeric input raises an exception.
TEST_F(QueryTest, NumericScaleRoundsExactlyAndOverflowIsRefused) {
    TpFIBQuery q;
    q.setDatabase(c.db.get());
    q.setSQL(QStringLiteral("select cast(:V as numeric(15,2)) from rdb$database"));
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QVariant(0.125), QStringLiteral("0.13")},   // half away from zero at the parameter's scale
        {QVariant(QStringLiteral("-0,005")), QStringLiteral("-0.01")},
        {QVariant(qlonglong(123)), QStringLiteral("123")},
        {QVariant(QStringLiteral("1 234,50")), QStringLiteral("1234.5")},
    };
    for (const auto &[in, out] : cases) {
        q.paramByName(QStringLiteral("V")).setValue(in);
        q.execQuery();
        // Rounds both sides to two decimals before comparing, so a double such as 0.13 read back
        // as 0.12999… still matches.
        EXPECT_EQ(QString::number(q.field(0).asDouble(), 'f', 2).toDouble(), out.toDouble()) << in.toString().toStdString();
        q.close();
    }
    q.setSQL(QStringLiteral("select cast(:V as smallint) from rdb$database"));
    q.paramByName(QStringLiteral("V")).setValue(40000);
    // 40000 is outside smallint's range of −32768..32767.
    EXPECT_THROW(q.execQuery(), EFIBError);  // the server refuses the overflow
    // Text that is not a number raises EDatabaseError.
    q.paramByName(QStringLiteral("V")).setValue(QStringLiteral("не число"));
    EXPECT_THROW(q.execQuery(), EDatabaseError);
}

// Writes a binary blob of 5·1024·1024 + 17 = 5,242,897 bytes and a text blob of 20,000 "Строка i;
// " pieces. Both must read back byte for byte.
TEST_F(QueryTest, FiveMegabyteBinaryBlobAndLargeTextBlob) {
    QByteArray photo(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    // A fixed seed of 42 gives the same blob contents on every run.
    QRandomGenerator gen(42);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char(gen.bounded(256));
    QString memo;
    for (int i = 0; i < 20000; ++i)
        memo += QStringLiteral("Строка %1; ").arg(i);
    TpFIBQuery ins;
    ins.setDatabase(c.db.get());
    ins.setSQL(QStringLiteral("insert into QT_TYPES (ID, BIN, MEMO) values (:ID, :BIN, :MEMO)"));
    ins.paramByName(QStringLiteral("ID")).setValue(20);
    ins.paramByName(QStringLiteral("BIN")).setValue(photo);
    ins.paramByName(QStringLiteral("MEMO")).setValue(memo);
    ins.execQuery();
    // The same statement is reused for row 21. BIN and MEMO are rebound, so nothing from row 20
    // carries over.
    ins.paramByName(QStringLiteral("ID")).setValue(21);
    ins.paramByName(QStringLiteral("BIN")).setValue(QByteArray());  // empty, not NULL
    ins.paramByName(QStringLiteral("MEMO")).setNull();
    ins.execQuery();
    c.tr->commit();

    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    sel.setSQL(QStringLiteral("select BIN, MEMO, octet_length(BIN) L from QT_TYPES where ID = :ID"));
    sel.paramByName(QStringLiteral("ID")).setValue(20);
    sel.execQuery();
    // octet_length on the server must equal the 5,242,897 bytes that were sent.
    EXPECT_EQ(sel.fieldByName(QStringLiteral("L")).asInt64(), photo.size());
    EXPECT_EQ(sel.fieldByName(QStringLiteral("BIN")).asBytes(), photo);
    EXPECT_EQ(sel.fieldByName(QStringLiteral("MEMO")).asString(), memo);
    sel.close();
    sel.paramByName(QStringLiteral("ID")).setValue(21);
    sel.execQuery();
    // An empty byte array is stored as an empty blob, so BIN is not NULL. MEMO, set to NULL, stays
    // NULL.
    EXPECT_FALSE(sel.fieldByName(QStringLiteral("BIN")).isNull());
    EXPECT_TRUE(sel.fieldByName(QStringLiteral("BIN")).asBytes().isEmpty());
    EXPECT_TRUE(sel.fieldByName(QStringLiteral("MEMO")).isNull());
}

// One prepared insert runs 100 times. :A appears twice but counts as one parameter. ':not_a_param'
// inside a literal and :COMMENT after "--" are not parameters. The quoted "MixedCase" keeps its
// case.
TEST_F(QueryTest, PreparedOnceExecutedManyWithRepeatedAndQuotedNames) {
    c.exec(QStringLiteral("create table QT_MANY (ID integer, A varchar(20), \"MixedCase\" integer)"));
    TpFIBQuery q;
    q.setDatabase(c.db.get());
    q.setSQL(QStringLiteral("insert into QT_MANY (ID, A, \"MixedCase\") values (:ID, :A || ':not_a_param' || :A, "
                            ":\"MixedCase\") -- :COMMENT is not one either"));
    EXPECT_EQ(q.paramNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("A"), QStringLiteral("MixedCase")}));
    q.prepare();
    for (int i = 0; i < 100; ++i) {
        // The lookup is by "id" in lower case and still finds the unquoted parameter ID.
        q.paramByName(QStringLiteral("id")).setValue(i);
        q.paramByName(QStringLiteral("A")).setValue(QStringLiteral("x"));
        q.paramByName(QStringLiteral("MixedCase")).setValue(i * 2);
        q.execQuery();
    }
    // Still prepared after 100 executions, so rebinding did not force a new prepare.
    EXPECT_TRUE(q.prepared());
    c.tr->commit();
    // 'x' || ':not_a_param' || 'x' gives "x:not_a_paramx" in all 100 rows.
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select count(*) from QT_MANY where A = 'x:not_a_paramx'")).toInt(), 100);
    // The sum of i·2 for i = 0..99 is 2·4950 = 9900.
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select sum(\"MixedCase\") from QT_MANY")).toInt(), 9900);
    // A value never assigned is NULL.
    TpFIBQuery n;
    n.setDatabase(c.db.get());
    // NEVER_SET is never given a value, so it is NULL. "ID = NULL" is never true, which makes the
    // count 0.
    n.setSQL(QStringLiteral("select count(*) from QT_MANY where ID = :NEVER_SET"));
    n.execQuery();
    EXPECT_EQ(n.field(0).asInteger(), 0);
}

TEST_F(QueryTest, ProceduresAndGenerators) {
    c.exec(QStringLiteral("create sequence QT_GEN"));
    c.exec(QStringLiteral(
        "create procedure QT_SQUARES (N integer) returns (I integer, SQ bigint, NAME varchar(20)) as "
        "begin I = 1; while (I <= N) do begin SQ = I * I; NAME = 'квадрат ' || I; suspend; I = I + 1; end end"));
    c.exec(QStringLiteral("create procedure QT_ADD (A integer, B integer) returns (S integer) as begin S = A + B; end"));

    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    sel.setSQL(QStringLiteral("select I, SQ, NAME from QT_SQUARES(:N)"));
    sel.paramByName(QStringLiteral("N")).setValue(5);
    sel.execQuery();
    int count = 0;
    qint64 sum = 0;
    // Walks every returned row. The third row has I = 3, so its name is "квадрат 3".
    while (!sel.eof()) {
        ++count;
        sum += sel.fieldByName(QStringLiteral("SQ")).asInt64();
        if (count == 3) {
            EXPECT_EQ(sel.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("квадрат 3"));
        }
        sel.next();
    }
    EXPECT_EQ(count, 5);
    // For N = 5 the squares sum to 1 + 4 + 9 + 16 + 25 = 55.
    EXPECT_EQ(sum, 55);

    // Executable procedure: execProc runs QT_ADD once, and the output S is read through
    // fieldByName.
    TpFIBStoredProc sp;
    sp.setDatabase(c.db.get());
    sp.setStoredProcName(QStringLiteral("QT_ADD"));
    sp.paramByName(QStringLiteral("A")).setValue(40);
    sp.paramByName(QStringLiteral("B")).setValue(2);
    sp.execProc();
    EXPECT_EQ(sp.fieldByName(QStringLiteral("S")).asInteger(), 42);
    // A procedure name that carries extra SQL is refused with EDatabaseError.
    EXPECT_THROW(sp.setStoredProcName(QStringLiteral("QT_ADD; drop table X")), EDatabaseError);

    // Each genId call without a step advances the sequence by one, so b is a + 1.
    const qint64 a = c.db->genId(QStringLiteral("QT_GEN"));
    const qint64 b = c.db->genId(QStringLiteral("QT_GEN"));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c.db->genId(QStringLiteral("QT_GEN"), 0), b);  // read without changing
    // A sequence name carrying extra SQL is refused in the same way as the procedure name.
    EXPECT_THROW(c.db->genId(QStringLiteral("QT_GEN, 1) from rdb$database --")), EDatabaseError);
}

namespace {

// Inserts one QT_WORK row through an explicitly given transaction. The work therefore belongs to
// tr and not to the connection's default transaction.
void insertWork(TpFIBDatabase *db, TpFIBTransaction *tr, int id) {
    TpFIBQuery q;
    q.setDatabase(db);
    q.setTransaction(tr);
    q.setSQL(QStringLiteral("insert into QT_WORK (ID, NOTE) values (:ID, 'сделано')"));
    q.paramByName(QStringLiteral("ID")).setValue(id);
    q.execQuery();
}

} // namespace

// Four cases: a local or a common transaction, destroyed either normally or during exception
// unwinding, each with one uncommitted insert. Only the common transaction closed in an orderly
// way keeps its row.
TEST_F(QueryTest, TransactionGoingAwayKeepsOnlyTheCommonTransactionsOrderlyWork) {
    // What an active transaction's uncommitted insert becomes when the object is destroyed.
    struct Case {
        const char *what;
        bool common;      // the connection's default transaction
        bool unwinding;   // destroyed while an exception unwinds
        // Whether the inserted row must exist afterwards.
        bool kept;
    };
    const Case cases[] = {
        {"a local transaction", false, false, false},
        {"a local transaction unwound by an error", false, true, false},
        {"the common transaction at an orderly close", true, false, true},
        {"the common transaction unwound by an error", true, true, false},
    };
    // Each case uses its own ID, from 101 to 104.
    int id = 100;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ++id;
        // Each case has a separate connection declared outside the try block. It therefore
        // outlives tr, and destroying tr leaves the fixture's connection `c` untouched.
        Connection own;
        own.tr.reset();  // the case's transaction becomes the default one when it is common
        try {
            TpFIBTransaction tr;
            tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")});
            tr.setDefaultDatabase(own.db.get());
            if (!k.common) {
                own.db->setDefaultTransaction(nullptr);
                own.db->setDefaultUpdateTransaction(nullptr);
            }
            EXPECT_EQ(tr.isCommonTransaction(), k.common);
            insertWork(own.db.get(), &tr, id);
            EXPECT_TRUE(tr.hasPendingWork());
            // In the unwinding cases tr is destroyed during stack unwinding. The catch below only
            // swallows this exception.
            if (k.unwinding)
                throw std::runtime_error("half-done");
        } catch (const std::runtime_error &) {
        }
        // Counts through the fixture's connection `c`, so only work that reached the server as
        // committed is seen.
        EXPECT_EQ(c.db->queryValue(QStringLiteral("select count(*) from QT_WORK where ID = :ID"), {{"ID", id}}).toInt(),
                  k.kept ? 1 : 0);
        c.tr->commit();  // the next case reads afresh
    }
}

// Tracks the pending-work flag and its signal across a read, three writes, and a commit and
// rollbacks. It also checks which rows remain.
TEST_F(QueryTest, PendingWorkFollowsWritesCommitsAndRollbacks) {
    TpFIBTransaction tr;
    tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                    QStringLiteral("rec_version")});
    tr.setDefaultDatabase(c.db.get());
    QList<bool> changes;
    // Records every pendingWorkChanged emission, to compare with the expected sequence at the end.
    QObject::connect(&tr, &TpFIBTransaction::pendingWorkChanged, [&](bool on) { changes << on; });
    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    sel.setTransaction(&tr);
    sel.setSQL(QStringLiteral("select count(*) from QT_WORK"));
    sel.execQuery();
    EXPECT_FALSE(tr.hasPendingWork()) << "reading is not work to commit";
    insertWork(c.db.get(), &tr, 201);
    EXPECT_TRUE(tr.hasPendingWork());
    // Commits row 201 and keeps the transaction active for the next insert.
    tr.commitRetaining();
    EXPECT_FALSE(tr.hasPendingWork());
    insertWork(c.db.get(), &tr, 202);
    // Discards row 202 and keeps the transaction active.
    tr.rollbackRetaining();
    EXPECT_FALSE(tr.hasPendingWork());
    insertWork(c.db.get(), &tr, 203);
    // Discards row 203 and ends the transaction.
    tr.rollback();
    EXPECT_FALSE(tr.hasPendingWork());
    EXPECT_FALSE(tr.pendingWorkLost());
    // Each of the three inserts raises the flag and the commit or rollback after it lowers it,
    // giving six emissions.
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false, true, false}));
    // Only 201 was committed, so list(ID) over 201..203 gives "201".
    EXPECT_EQ(c.db->queryValue(QStringLiteral("select list(ID) from QT_WORK where ID between 201 and 203")).toString(),
              QStringLiteral("201"));
}
