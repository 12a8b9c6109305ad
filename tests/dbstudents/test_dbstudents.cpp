// The database side of the students' modules, chat and connected users: the procedures
// PAYS2, FLAT_DAYS, SUM_BILL and DATE_RU, the values the database keeps (ST_COUNT,
// STREAM_CODE, FLDAYS, audit columns), the events "chat" and "login_out", USERLIST and
// the rights of the offices' roles, on fresh databases of the local server.
#include "fbsession.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <chrono>
#include <memory>
#include <map>
#include <random>
#include <set>
#include <string>

using kalmora::test::EventWatch;
using kalmora::test::FbSession;
using kalmora::test::Value;
using namespace std::chrono_literals;

namespace {

std::string dbName() {
    // The local static creates the database once per test run; every test and session uses this
    // one file. An empty name makes the tests stop at their ASSERT_FALSE checks.
    static const std::string db = kalmora::test::createDatabase(QStringLiteral("students"), false).toStdString();
    return db;
}

std::unique_ptr<FbSession> sysdba(const std::string &role = {}) {
    const auto c = kalmora::test::sysdba();
    // Each call makes a new attachment, which the event and user-list tests need in order to act
    // as separate connections.
    return std::make_unique<FbSession>(dbName(), c.user.toStdString(), c.password.toStdString(), role);
}

// Lets NULL take part in EXPECT_EQ as "<null>"; a text value "<null>" would look the same.
std::string text(const Value &v) { return v ? *v : std::string("<null>"); }

// Each test works inside a transaction of SYSDBA that is rolled back at its end, on a
// small fixture of its own: two groups, students and the current academic year 2026.
class Students : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dbName().empty());
        db = sysdba();
        // Runs in its own committed transaction, so TearDown's rollback does not undo it; the
        // cases below count from academic year 2026.
        db->execCommit("alter sequence C_Y restart with 2026");
        // The groups go through the session's open transaction, so TearDown's rollback removes
        // them along with everything else the test wrote.
        db->exec("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, \"NO\") values ('T-251', 'ИВТ', 'О', 2025, 1)");
        db->exec("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, \"NO\") values ('T-252', 'ИВТ', 'З', 2025, 2)");
    }
    void TearDown() override {
        // db is null when the assertion stopped SetUp before connecting.
        if (db)
            db->rollback();
    }
    // A new student of group T-251; returns the ID.
    std::string student(bool budget, const std::string &group = "T-251", int infocheck = 1) {
        // A generator value is not undone by rollback, so each student gets an ID that no earlier
        // test has used.
        const std::string id = *db->scalar("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
        // With infocheck 1 the student counts in ST_COUNT, as
        // GroupCountsItsCheckedStudentsAndNamesItsStream shows.
        db->exec("insert into STUDENT (ID, GROUP_CODE, F, I, O, BUGET, INFOCHECK) values (" + id + ", '" + group +
                 "', 'Тестов', 'Тест', 'Тестович', " + (budget ? "1" : "0") + ", " + std::to_string(infocheck) + ")");
        return id;
    }
    void pay(const std::string &id, const std::string &when, double amount, const std::string &toDate = {}) {
        // An empty toDate inserts NULL. std::to_string writes six decimals, so -80000 goes in as
        // -80000.000000.
        db->exec("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE) values (" + id + ", timestamp '" + when +
                 "', " + std::to_string(amount) + ", " + (toDate.empty() ? "null" : "date '" + toDate + "'") + ")");
    }
    std::pair<std::string, std::string> pays2(const std::string &id, const std::string &date) {
        // An empty date passes SQL NULL to the procedure.
        const auto r = db->rows("select balans, state from pays2(" + id + ", " +
                                (date.empty() ? "null" : "date '" + date + "'") + ")");
        EXPECT_EQ(r.size(), 1u);
        // With no row, an empty pair is returned, so callers fail their own comparison instead of
        // indexing an empty vector.
        return r.empty() ? std::pair<std::string, std::string>{} : std::pair{text(r[0][0]), text(r[0][1])};
    }

    std::unique_ptr<FbSession> db;
};

// ---- PAYS2 ---------------------------------------------------------------------------------

TEST_F(Students, Pays2StatesFollowTheEntriesUpToTheDate) {
    struct Case {
        const char *what;
        bool budget;
        // Negative amounts are charges, positive ones payments; an empty TO_DATE string inserts
        // NULL.
        std::vector<std::tuple<const char *, double, const char *>> entries;   // PAY_DATE, AMOUNT, TO_DATE
        const char *balans;
        const char *state;
    };
    // Worked numbers: the partly paid case gives -80000 + 30000 = -50000.00 with state "1"; the
    // overpaid case gives -80000 + 85000.5 = 5000.50 with state "3".
    const std::vector<Case> cases = {
        {"budget student without entries", true, {}, "<null>", "6"},
        {"contract student without entries", false, {}, "<null>", "4"},
        {"last year's charge unpaid, nothing this year", false,
         {{"2026-01-20 10:00:00", -50000, "2026-09-10"}}, "-50000.00", "5"},
        {"this year's charge overdue, part paid", false,
         {{"2026-09-05 10:00:00", -80000, "2026-10-01"}, {"2026-09-20 12:00:00", 30000, ""}}, "-50000.00", "1"},
        {"last year paid in full, nothing this year", false,
         {{"2025-09-05 10:00:00", -80000, "2026-02-10"}, {"2025-09-15 10:00:00", 80000, ""}}, "0.00", "2"},
        {"this year's charge overpaid", false,
         {{"2026-09-05 10:00:00", -80000, "2026-10-01"}, {"2026-09-06 10:00:00", 85000.5, ""}}, "5000.50", "3"},
        {"this year's charge paid exactly", false,
         {{"2026-09-05 10:00:00", -80000, "2026-10-01"}, {"2026-09-06 10:00:00", 80000, ""}}, "0.00", "0"},
        {"this year's charge not yet due", false,
         {{"2026-09-05 10:00:00", -80000, "2027-02-10"}}, "-80000.00", "0"},
        {"a charge without due date is due on its own date", false,
         {{"2026-12-01 09:00:00", -1500, ""}}, "-1500.00", "1"},
        {"budget student with an unpaid dormitory charge", true,
         {{"2026-11-01 00:00:00", -2500, ""}}, "-2500.00", "1"},
        {"budget student who paid the dormitory", true,
         {{"2026-11-01 00:00:00", -2500, ""}, {"2026-11-03 11:00:00", 2500, ""}}, "0.00", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new student in the same transaction, so the entries of different cases
        // never mix.
        const std::string id = student(c.budget);
        for (const auto &[when, amount, to] : c.entries)
            pay(id, when, amount, to);
        // Every case is judged on the same control date, 2026-12-12.
        const auto [balans, state] = pays2(id, "2026-12-12");
        EXPECT_EQ(balans, c.balans);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(Students, Pays2CountsTheWholeControlDayAndNothingAfterIt) {
    const std::string id = student(false);
    pay(id, "2026-09-01 09:00:00", -10000, "2026-09-30");
    pay(id, "2026-09-30 17:45:00", 4000);   // on the control date, late in the day
    pay(id, "2026-10-01 08:00:00", 6000);   // the day after
    // On 2026-09-30 the 17:45 payment counts, giving -10000 + 4000 = -6000.00; a day later the
    // 6000 brings the balance to 0.00.
    EXPECT_EQ(pays2(id, "2026-09-30"), (std::pair<std::string, std::string>{"-6000.00", "1"}));
    EXPECT_EQ(pays2(id, "2026-10-01"), (std::pair<std::string, std::string>{"0.00", "0"}));
    // Before the charge: no entries yet at that date.
    EXPECT_EQ(pays2(id, "2026-08-31"), (std::pair<std::string, std::string>{"<null>", "4"}));
}

TEST_F(Students, Pays2WithoutDateUsesToday) {
    const std::string id = student(false);
    pay(id, "2020-01-10 10:00:00", 100);
    // The empty date becomes SQL NULL and is compared with an explicit current_date in the same
    // transaction.
    const auto today = pays2(id, "");
    const auto explicitToday = db->rows("select balans, state from pays2(" + id + ", current_date)");
    ASSERT_EQ(explicitToday.size(), 1u);
    EXPECT_EQ(today.first, text(explicitToday[0][0]));
    EXPECT_EQ(today.second, text(explicitToday[0][1]));
}

TEST_F(Students, Pays2NotInvoicedStartsOnFirstSeptemberOfTheCurrentYear) {
    const std::string id = student(false);
    pay(id, "2026-08-31 23:59:00", -1000, "2026-12-31");   // the day before the academic year
    // A charge dated 23:59 on 31 August falls before the year that starts on 1 September 2026.
    EXPECT_EQ(pays2(id, "2026-12-12").second, "2");
    pay(id, "2026-09-01 00:00:00", -1000, "2026-12-31");
    EXPECT_EQ(pays2(id, "2026-12-12").second, "0");
    db->execCommit("alter sequence C_Y restart with 2027");
    // With C_Y at 2027 the year starts on 1 September 2027, so both charges fall before it again.
    EXPECT_EQ(pays2(id, "2026-12-12").second, "2");
    // Committed, because TearDown's rollback would not undo the change and other tests expect
    // 2026.
    db->execCommit("alter sequence C_Y restart with 2026");
}

// ---- Dormitory -------------------------------------------------------------------------------

TEST_F(Students, FlatDaysCountsBothEndsAcrossMonthEnds) {
    // Both ends of a stay count. a has 25–31 January = 7 days, all 29 days of February 2024 and 1
    // March. b, still living there, has 10–29 February = 20 days and then every full month. c has
    // a single day, and d has one day in December and one in January.
    const std::string a = student(true), b = student(true), c = student(true), d = student(true);
    db->exec("insert into FLAT (ID, LS, ADDRESS) values (9001, 990001, 'комната')");
    db->exec("insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE) values (9001, " + a + ", '2024-01-25', '2024-03-01')");
    db->exec("insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE) values (9001, " + b + ", '2024-02-10', null)");
    db->exec("insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE) values (9001, " + c + ", '2024-02-29', '2024-02-29')");
    db->exec("insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE) values (9001, " + d + ", '2023-12-31', '2024-01-01')");
    // Also checks that each row echoes the requested year and month.
    auto days = [&](int y, int m) {
        std::map<std::string, std::string> r;
        for (const auto &row : db->rows("select student_id, days, y_, m_ from flat_days(9001, " + std::to_string(y) +
                                        ", " + std::to_string(m) + ")")) {
            EXPECT_EQ(text(row[2]), std::to_string(y));
            EXPECT_EQ(text(row[3]), std::to_string(m));
            r[*row[0]] = *row[1];
        }
        return r;
    };
    EXPECT_EQ(days(2023, 12), (std::map<std::string, std::string>{{d, "1"}}));
    EXPECT_EQ(days(2024, 1), (std::map<std::string, std::string>{{a, "7"}, {d, "1"}}));
    EXPECT_EQ(days(2024, 2), (std::map<std::string, std::string>{{a, "29"}, {b, "20"}, {c, "1"}}));
    EXPECT_EQ(days(2024, 3), (std::map<std::string, std::string>{{a, "1"}, {b, "31"}}));
    EXPECT_EQ(days(2026, 12), (std::map<std::string, std::string>{{b, "31"}}));
    EXPECT_TRUE(days(2023, 11).empty());
    // Month 13 and an unknown flat both give no rows rather than an error.
    EXPECT_TRUE(db->rows("select * from flat_days(9001, 2024, 13)").empty());
    EXPECT_TRUE(db->rows("select * from flat_days(9002, 2024, 2)").empty());
}

TEST_F(Students, SumBillAddsTheAccountsBillsOfTheMonth) {
    db->exec("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values ('b1', 2026, 10, 990001, 1000.25, 1)");
    db->exec("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values ('b2', 2026, 10, 990001, 500.50, 2)");
    db->exec("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values ('b3', 2026, 11, 990001, 700, 2)");
    db->exec("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values ('b4', 2026, 10, 990002, 300, 2)");
    // For account 990001 in October, 1000.25 + 500.50 = 1500.75. b4 belongs to another account,
    // and the two different ST values are still added together.
    EXPECT_EQ(text(db->scalar("select s from sum_bill(2026, 10, 990001)")), "1500.75");
    EXPECT_EQ(text(db->scalar("select s from sum_bill(2026, 11, 990001)")), "700.00");
    // A month without bills gives 0.00, not NULL.
    EXPECT_EQ(text(db->scalar("select s from sum_bill(2026, 12, 990001)")), "0.00");
}

TEST_F(Students, DormitoryChargeIsRefusedTheSecondTime) {
    const std::string id = student(true);
    const std::string charge = "insert into pay (STUDENT_ID, PAY_DATE, AMOUNT, DOC, kind_id)  values (" + id +
                               ", dateadd(month, 1, cast('01.'||3||'.'||2021 as date)), -3250.00, 'За проживание 3.2021',2)";
    db->exec(charge);
    const auto r = db->rows("select cast(pay_date as varchar(30)), cast(amount as numeric(15, 2)), doc, kind_id "
                            "from pay where student_id = " + id);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(text(r[0][0]), "2021-04-01 00:00:00.0000");
    EXPECT_EQ(text(r[0][1]), "-3250.00");
    EXPECT_EQ(text(r[0][2]), "За проживание 3.2021");
    EXPECT_EQ(text(r[0][3]), "2");
    // The identical second charge must be refused by the database.
    EXPECT_THROW(db->exec(charge), std::runtime_error);
}

// ---- Dates in words -------------------------------------------------------------------------------

TEST_F(Students, DateRuWritesTheMonthInTheGenitive) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2021-09-05", "5 сентября 2021 г."}, {"2026-01-31", "31 января 2026 г."},
        {"2024-02-29", "29 февраля 2024 г."}, {"2020-03-01", "1 марта 2020 г."},
        {"2020-04-10", "10 апреля 2020 г."},  {"2020-05-09", "9 мая 2020 г."},
        {"2020-06-12", "12 июня 2020 г."},    {"2020-07-07", "7 июля 2020 г."},
        {"2020-08-15", "15 августа 2020 г."}, {"2020-10-20", "20 октября 2020 г."},
        {"2020-11-04", "4 ноября 2020 г."},   {"2020-12-31", "31 декабря 2020 г."},
    };
    for (const auto &[date, words] : cases)
        EXPECT_EQ(text(db->scalar("select * from date_ru(date '" + date + "')")), words) << date;
    // NULL in gives NULL out.
    EXPECT_EQ(db->scalar("select * from date_ru(null)"), Value{});
}

// ---- Values kept by the database ----------------------------------------------------------------------

TEST_F(Students, GroupCountsItsCheckedStudentsAndNamesItsStream) {
    auto count = [&](const char *g) { return text(db->scalar(std::string("select st_count from student_group where code = '") + g + "'")); };
    EXPECT_EQ(count("T-251"), "0");
    const std::string a = student(true), b = student(true);
    // This student is inserted with infocheck 0, so T-251 has a count of 2 (a and b).
    student(true, "T-251", 0);
    const std::string c = student(true, "T-252");
    EXPECT_EQ(count("T-251"), "2");
    EXPECT_EQ(count("T-252"), "1");
    // Moving a updates both groups: T-251 falls from 2 to 1 and T-252 rises from 1 to 2.
    db->exec("update student set group_code = 'T-252' where id = " + a);
    EXPECT_EQ(count("T-251"), "1");
    EXPECT_EQ(count("T-252"), "2");
    db->exec("update student set infocheck = 0 where id = " + c);
    EXPECT_EQ(count("T-252"), "1");
    db->exec("delete from student where id = " + b);
    EXPECT_EQ(count("T-251"), "0");
    // A second group of a student does not count; a client cannot write a wrong count.
    db->exec("update student set group_code2 = 'T-251' where id = " + a);
    // A direct write of 99 is ignored; the count stays 0.
    db->exec("update student_group set st_count = 99 where code = 'T-251'");
    EXPECT_EQ(count("T-251"), "0");
    // Built from SPEC, FORM and the last two digits of START_YEAR: 'ИВТ', 'О', 2025 gives
    // "ИВТ-О-25".
    EXPECT_EQ(text(db->scalar("select stream_code from student_group where code = 'T-251'")), "ИВТ-О-25");
    EXPECT_EQ(text(db->scalar("select stream_code from student_group where code = 'T-252'")), "ИВТ-З-25");
}

TEST_F(Students, FluorographyIsDueAYearAfterTheLastOne) {
    const std::string id = student(true);
    db->exec("update student set fluoro = dateadd(-400 day to current_date) where id = " + id);
    // With the last check 400 days ago, FLDAYS is the number of days from today to a year after
    // that check, which is negative.
    EXPECT_EQ(text(db->scalar("select fldays from student where id = " + id)),
              text(db->scalar("select cast(dateadd(1 year to dateadd(-400 day to current_date)) - current_date as integer) from rdb$database")));
    EXPECT_LT(std::stoi(*db->scalar("select fldays from student where id = " + id)), 0);
    db->exec("update student set fluoro = current_date where id = " + id);
    // Checked today, the next check is a year away: 365 or 366 days.
    EXPECT_GE(std::stoi(*db->scalar("select fldays from student where id = " + id)), 365);
    db->exec("update student set fluoro = null where id = " + id);
    EXPECT_EQ(db->scalar("select fldays from student where id = " + id), Value{});
}

TEST_F(Students, KeysAndAuditColumnsComeFromTheDatabase) {
    const std::string id = student(false);
    // FAMILY without FID, MILBILL without ID or date, ORDER_ without year.
    db->exec("insert into FAMILY (HUMAN_ID, F) values (" + id + ", 'Тестова')");
    // FID is filled in by the database.
    EXPECT_TRUE(db->scalar("select fid from family where human_id = " + id).has_value());
    db->exec("insert into MILBILL (STUDENT_ID) values (" + id + ")");
    EXPECT_EQ(db->scalar("select date_ from milbill where student_id = " + id),
              db->scalar("select current_date from rdb$database"));
    db->exec("insert into UNIT (ID, NAME) values (9901, 'Тестовый факультет')");
    db->exec("insert into ORDER_ (ID, UNIT_ID, DATE_) values ('1-т', 9901, date '2025-03-04')");
    EXPECT_EQ(text(db->scalar("select year_ from order_ where id = '1-т'")), "2025");
    // PAY: operator and time of entry, whatever the client sends.
    db->exec("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, OPERATOR) values (" + id + ", '2026-01-01 10:00', 5, 'someone')");
    const auto p = db->rows("select operator, insert_stamp, kind_id from pay where student_id = " + id);
    ASSERT_EQ(p.size(), 1u);
    // Whatever OPERATOR the client sends, the connected user's name in upper case is stored.
    EXPECT_EQ(text(p[0][0]), kalmora::test::sysdba().user.toUpper().toStdString());
    EXPECT_TRUE(p[0][1].has_value());
    EXPECT_EQ(text(p[0][2]), "1");
    // Deleting the student takes his family, education and languages with him.
    db->exec("insert into EDUCATION (PERSON_ID, VUZ_NAME, EXIT_YEAR) values (" + id + ", 'Школа', 2024)");
    db->exec("insert into OKIN_04 (PERSON_ID, OK$IN_04, OK$IN_05) values (" + id + ", 1, 2)");
    // PAY rows are removed by the test itself; only FAMILY, EDUCATION and OKIN_04 are checked for
    // going away with the student.
    db->exec("delete from pay where student_id = " + id);
    db->exec("delete from student where id = " + id);
    EXPECT_EQ(text(db->scalar("select (select count(*) from family where human_id = " + id +
                              ") + (select count(*) from education where person_id = " + id +
                              ") + (select count(*) from okin_04 where person_id = " + id + ") from rdb$database")),
              "0");
}

TEST_F(Students, MarkRecordsWhoEnteredItAndWhen) {
    const std::string id = student(true);
    db->exec("insert into SHEET (ID, YEAR_, LESSON_FORM, AUDIENCE, S) values (990001, 2026, -1, 'T-251', 3)");
    db->exec("insert into SM (SHEET_ID, STUDENT_ID) values (990001, " + id + ")");
    EXPECT_EQ(db->scalar("select metodist from sm where sheet_id = 990001"), Value{});
    // The client's metodist value is replaced by the connected user when the mark changes.
    db->exec("update sm set mark = 4, metodist = 'someone' where sheet_id = 990001");
    const auto r = db->rows("select metodist, stamp from sm where sheet_id = 990001");
    EXPECT_EQ(text(r[0][0]), kalmora::test::sysdba().user.toUpper().toStdString());
    EXPECT_TRUE(r[0][1].has_value());
    // Changing another column keeps them.
    db->exec("update sm set subject = 'тема', metodist = null, stamp = null where sheet_id = 990001");
    // The nulls sent along with another column's change are ignored, so both values stay as first
    // recorded.
    EXPECT_EQ(db->rows("select metodist, stamp from sm where sheet_id = 990001"), r);
    // A mark of 7 is refused by the database.
    EXPECT_THROW(db->exec("update sm set mark = 7 where sheet_id = 990001"), std::runtime_error);
}

// ---- Chat, events, connected users --------------------------------------------------------------------

TEST(ChatAndUsers, ChatGetsStampAndSenderAndPostsChat) {
    // Tests without the fixture commit real rows, so they delete what they wrote themselves.
    ASSERT_FALSE(dbName().empty());
    auto listener = sysdba();
    // The watch is started before the writer connects, so the posts below come after its baseline.
    EventWatch watch(*listener, {"chat"});
    auto writer = sysdba();
    // The client's sender and stamp must be replaced by the database.
    writer->exec("insert into chat (msg, sourcer, sender, stamp) values ('Всем привет', '*', 'MALLORY', timestamp '2000-01-01 00:00')");
    writer->exec("insert into chat (msg, sourcer) values ('Кассе', 'kassa')");
    writer->exec("insert into chat (msg, sourcer) values ('Никому лично', '')");
    // The event is expected only after the commit; NewVersionPostsItsEvent checks that nothing
    // arrives before it.
    writer->commit();
    EXPECT_GE(watch.waitFor("chat", 10s), 1u);
    const auto rows = writer->rows("select msg, sender, sourcer, iif(stamp >= dateadd(-1 hour to current_timestamp), 1, 0) "
                                   "from chat where msg in ('Всем привет', 'Кассе', 'Никому лично') order by msg");
    ASSERT_EQ(rows.size(), 3u);
    const std::string me = kalmora::test::sysdba().user.toUpper().toStdString();
    // Sourcer '*' and '' both end up NULL, while 'kassa' is stored in upper case.
    EXPECT_EQ(rows[0], (kalmora::test::Row{"Всем привет", me, Value{}, "1"}));
    EXPECT_EQ(rows[1], (kalmora::test::Row{"Кассе", me, "KASSA", "1"}));
    EXPECT_EQ(rows[2], (kalmora::test::Row{"Никому лично", me, Value{}, "1"}));
    // The writer has already committed, so cleanup needs its own committed transaction.
    writer->execCommit("delete from chat where msg in ('Всем привет', 'Кассе', 'Никому лично')");
}

TEST(ChatAndUsers, NewVersionPostsItsEvent) {
    ASSERT_FALSE(dbName().empty());
    auto listener = sysdba();
    EventWatch watch(*listener, {"new_version", "chat"});
    auto admin = sysdba();
    admin->exec("EXECUTE PROCEDURE NEW_VERSION ");
    // A one-second wait that must see nothing, since the procedure's transaction is still open.
    EXPECT_EQ(watch.waitFor("new_version", 1s), 0u) << "delivered before the commit";
    admin->commit();
    EXPECT_GE(watch.waitFor("new_version", 10s), 1u);
    // The procedure posts only its own event, not "chat".
    EXPECT_EQ(watch.waitFor("chat", 200ms), 0u);
}

TEST(ChatAndUsers, ConnectingAndDisconnectingPostLoginOut) {
    ASSERT_FALSE(dbName().empty());
    auto listener = sysdba();
    EventWatch watch(*listener, {"login_out"});
    auto other = sysdba();
    // The second attachment made above must have posted on connect.
    EXPECT_GE(watch.waitFor("login_out", 10s), 1u) << "on connect";
    watch.reset();
    // Destroying the session detaches it, which must post again.
    other.reset();
    EXPECT_GE(watch.waitFor("login_out", 10s), 1u) << "on disconnect";
}

// A server user of this test with a role, dropped at the end.
class RoleUser {
public:
    explicit RoleUser(const std::string &role) {
        // A random 12-character upper-case suffix keeps users from different runs apart.
        name = "KWT_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper().toStdString();
        std::mt19937 rng(std::random_device{}());
        // The alphabet leaves out look-alike characters; the password has 16 of them.
        const std::string chars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        for (int i = 0; i < 16; ++i)
            password += chars[rng() % chars.size()];
        admin = sysdba();
        // Committed so that the new user can log in from other attachments.
        admin->execCommit("create user " + name + " password '" + password + "'");
        admin->execCommit("grant " + role + " to " + name);
    }
    ~RoleUser() {
        try {
            // Errors are swallowed because a destructor must not throw.
            admin->execCommit("drop user " + name);
        } catch (const std::exception &) {
        }
    }
    std::string name, password;
    std::unique_ptr<FbSession> admin;
};

TEST(ChatAndUsers, UserListShowsWhoIsConnected) {
    ASSERT_FALSE(dbName().empty());
    RoleUser user("KASSA");
    auto names = [](FbSession &s) {
        std::set<std::string> r;
        for (const auto &row : s.rows("select user_name from userlist"))
            r.insert(*row[0]);
        // Each read then ends its transaction, so the next call starts a new one and sees the
        // attachments current at that time.
        s.commit();
        return r;
    };
    EXPECT_FALSE(names(*user.admin).count(user.name));
    {
        // The user's session exists only inside this block.
        FbSession session(dbName(), user.name, user.password, "KASSA");
        const auto seenByAdmin = names(*user.admin);
        EXPECT_TRUE(seenByAdmin.count(user.name));
        // Userlist is expected to contain a "*" entry too.
        EXPECT_TRUE(seenByAdmin.count("*"));
        EXPECT_TRUE(seenByAdmin.count(kalmora::test::sysdba().user.toUpper().toStdString()));
        const auto seenByUser = names(session);
        EXPECT_TRUE(seenByUser.count(user.name));
        EXPECT_TRUE(seenByUser.count("*"));
        // Other users' attachments too, which the monitoring tables would hide from him.
        EXPECT_TRUE(seenByUser.count(kalmora::test::sysdba().user.toUpper().toStdString()));
    }
    // After the block the session has detached, so the user must be gone from the list.
    EXPECT_FALSE(names(*user.admin).count(user.name));
}

TEST(ChatAndUsers, RolesReachWhatTheirOfficesNeed) {
    ASSERT_FALSE(dbName().empty());
    struct Case {
        const char *role;
        const char *sql;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"KASSA", "select count(*) from pay", true},
        {"KASSA", "select state from pays2(1, current_date)", true},
        {"KASSA", "update sm set mark = mark where 1 = 0", false},
        {"KASSA", "delete from student where 1 = 0", false},
        {"MEDIC", "update student_medic set fluoro = fluoro where 1 = 0", true},
        {"MEDIC", "update student set fluoro = fluoro where 1 = 0", false},
        {"MEDIC", "update student set f = f where 1 = 0", false},
        {"MEDIC", "select balans from pays2(1, current_date)", true},
        {"MEDIC", "select count(*) from pay", false},
        {"PREP", "update sm set mark = mark where 1 = 0", true},
        {"PREP", "update sheet set date_ = date_ where 1 = 0", false},
        {"SECRETARY", "delete from student where 1 = 0", true},
        {"SECRETARY", "select gen_id(GEN_PERSON_ID, 0) from rdb$database", true},
        {"SECRETARY", "insert into pay (student_id, pay_date, amount) select id, current_timestamp, 1 from student where 1 = 0", false},
        {"OK_STUDENT", "update milbill set date_ = date_ where 1 = 0", true},
        {"RECTOR", "update ibe$reports set ibe$report_name = ibe$report_name where 1 = 0", true},
        {"KAFEDRA", "update ibe$reports set ibe$report_name = ibe$report_name where 1 = 0", false},
    };
    // One server user per role, created on first use, reused by later cases and dropped when the
    // test ends.
    std::map<std::string, std::unique_ptr<RoleUser>> users;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + ": " + c.sql);
        auto &u = users[c.role];
        if (!u)
            u = std::make_unique<RoleUser>(c.role);
        // A new session for each case, so a refused statement does not affect the next case.
        FbSession s(dbName(), u->name, u->password, c.role);
        // Everyone reads the current year, the role table and the chat.
        EXPECT_NO_THROW(s.rows("select academic_year(), (select count(*) from role_interface), (select count(*) from chat_inbox) from rdb$database"));
        const std::string sql = c.sql;
        auto run = [&] {
            // Statements starting with "select" are fetched; all others are executed. The "1 = 0"
            // conditions touch no rows, so only the rights check can fail.
            if (sql.rfind("select", 0) == 0)
                s.rows(sql);
            else
                s.exec(sql);
        };
        if (c.allowed)
            EXPECT_NO_THROW(run());
        else
            EXPECT_THROW(run(), std::runtime_error);
        // Ends the case's transaction before the session detaches.
        s.rollback();
    }
}

} // namespace
