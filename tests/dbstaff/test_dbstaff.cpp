// The database side of the staff modules: the procedures GROUP_PLAN, CALC_COURSE,
// GET_HDIS, GET_PDIS and UPDATE_LOAD2, the views PPS, PPSDIS and APLAN, and the values the
// database keeps (unit paths, discipline codes, book descriptions and copies, the
// plan's hours by semester, lengths of service), on a fresh database of the local server
// with small fixtures of each test. Statements go through isql, each test in a
// transaction of its own that is rolled back.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

// Creates the database once, on the first call, and keeps its path in a function-local static.
// Every later call and every test in the process get the same database. The rollback that ends
// each isql script keeps one test's fixtures out of the next.
std::string dbName() {
    static const std::string db = kalmora::test::createDatabase(QStringLiteral("staff"), false).toStdString();
    return db;
}

// Runs SCRIPT with isql in one session ("set list on", so every row prints as "NAME value"
// lines) and rolls back at its end. Returns the output; a failed statement fails the test.
std::string isql(const std::string &script, std::string *errors = nullptr) {
    // Each call starts its own isql process, so each call is its own session. Nothing written in
    // one call is seen by the next: the script's closing rollback undoes it.
    QProcess p;
    // The credentials go in through ISC_USER and ISC_PASSWORD rather than on the command line. The
    // rest of the system environment is copied, so isql-fb is still found on the PATH.
    const auto c = kalmora::test::sysdba();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
    p.setProcessEnvironment(env);
    // -ch UTF8 makes the Cyrillic literals in the script and the Cyrillic values in the output
    // travel as UTF-8. This matches the bytes std::string holds and what QByteArray::fromStdString
    // and toStdString pass through unchanged.
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QString::fromStdString(dbName())});
    // "set bail off" keeps isql running past a failing statement. Later statements and the final
    // rollback still run, and the error text lands on stderr for the check below.
    const std::string all = "set list on;\nset bail off;\n" + script + "\nrollback;\n";
    // The whole script is written before anything is read. Closing stdin gives isql its end of
    // input, so it exits after the rollback instead of waiting for more input until the timeout.
    p.write(QByteArray::fromStdString(all));
    p.closeWriteChannel();
    // Waits at most 120000 ms, two minutes. The result is not checked: whatever isql printed by
    // then is read below.
    p.waitForFinished(120000);
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    // With ERRORS given, stderr is handed back and the test is not failed, for scripts meant to
    // fail. Without it, any stderr text is an EXPECT failure, so the test goes on and reports the
    // rows it got.
    if (errors)
        *errors = err;
    else
        EXPECT_TRUE(err.empty()) << err;
    return out;
}

// The rows of the output of one select: rows are separated by blank lines.
std::vector<Row> rows(const std::string &script) {
    // The output of every select in SCRIPT lands in one vector, in order. Tests index rows across
    // selects, so r[0] comes from the first select, r[1] from the second, and so on.
    const std::string out = isql(script);
    std::vector<Row> result;
    Row row;
    size_t pos = 0;
    // The bound is <= rather than < so that text after the last newline is still parsed. When pos
    // reaches out.size(), find gives npos, the line is empty, and the pending row is flushed.
    while (pos <= out.size()) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos)
            eol = out.size();
        std::string line = out.substr(pos, eol - pos);
        pos = eol + 1;
        // A blank line ends a row. Runs of blank lines add no empty rows, because only a non-empty
        // row is pushed.
        if (line.empty()) {
            if (!row.empty())
                result.push_back(row);
            row.clear();
            continue;
        }
        // isql pads each name to a column width. The name ends at the first space, and the value
        // starts at the next non-space. For example, "GROUP_CODE      Т-231" gives GROUP_CODE →
        // "Т-231". A line with no space is all name with an empty value; a null prints as
        // "<null>".
        const size_t sp = line.find(' ');
        std::string name = line.substr(0, sp);
        std::string value;
        if (sp != std::string::npos) {
            const size_t v = line.find_first_not_of(' ', sp);
            if (v != std::string::npos)
                value = line.substr(v);
        }
        // A repeated column name in one row keeps the last value.
        row[name] = value;
    }
    if (!row.empty())
        result.push_back(row);
    return result;
}

// A small institution: a faculty with a department, two teachers, a speciality's
// discipline set and a plan per enrolment year with a calendar.
const char *kFixture = R"SQL(
alter sequence C_Y restart with 2026;
insert into UNIT (ID, NAME) values (900, 'Тестовый факультет');
insert into UNIT (ID, NAME, PARENT_ID) values (901, 'Кафедра тестирования', 900);
update DIC$SPEC set UNIT_ID = 900 where SHORT_NAME = 'ИВТ';
insert into PERSON (ID, F, I, O) values (9001, 'Лекторов', 'Петр', 'Ильич');
insert into PERSON (ID, F, I, O) values (9002, 'Практиков', 'Иван', 'Петрович');
insert into PERSON (ID, F, I, O) values (9003, 'Бухгалтерова', 'Анна', 'Сергеевна');
insert into POST (UNIT_ID, POST, PERSON_ID, RATE) values (901, 4, 9001, 1);
insert into POST (UNIT_ID, POST, PERSON_ID, RATE) values (901, 2, 9002, 0.5);
insert into POST (UNIT_ID, POST, PERSON_ID, RATE) values (900, 23, 9003, 1);
insert into DISCIPLINE (SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, NAME, CHAIR, TUTOR)
  values (230100, 'ОПД', 'Ф', 1, 'Алгоритмы', 901, 9001);
insert into DISCIPLINE (SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, NAME, CHAIR)
  values (230100, 'ИГА', 'Ф', 2, 'Выпускная работа', 901);
insert into PLAN_ (CODE, SPEC_CODE, FORM, YEAR_) values ('T-2025', 'ИВТ', 'О', 2025);
insert into PLAN_ (CODE, SPEC_CODE, FORM, YEAR_) values ('T-2023', 'ИВТ', 'О', 2023);
insert into PLAN_ (CODE, SPEC_CODE, FORM, YEAR_) values ('T-2020', 'ИВТ', 'О', 2020);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 3, 1, 36);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 3, 2, 18);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 4, 3, 34);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 4, -1, 2);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 5, 1, 20);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 3, 0, 0);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2023', '230100.ИГА.Ф.02', 8, -200, 20);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2023', '230100.ОПД.Ф.01', 7, 1, 10);
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-251', 'ИВТ', 'О', 2025, '_', ' ');
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-252', 'ИВТ', 'О', 2025, '_', ' ');
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-231', 'ИВТ', 'О', 2023, '_', ' ');
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-201', 'ИВТ', 'О', 2020, '_', ' ');
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-261', 'ИВТ', 'О', 2026, '_', ' ');
insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values ('Т-25З', 'ИВТ', 'З', 2025, '_', ' ');
insert into STUDENT (ID, GROUP_CODE, F, I, O, INFOCHECK) values (9101, 'Т-231', 'Выпускников', 'Олег', 'Олегович', 1);
insert into STUDENT (ID, GROUP_CODE, F, I, O, INFOCHECK) values (9102, 'Т-231', 'Дипломова', 'Юлия', 'Юрьевна', 1);
insert into STUDENT (ID, GROUP_CODE, F, I, O, INFOCHECK) values (9103, 'Т-251', 'Второкурсник', 'Илья', 'Ильич', 1);
)SQL";

// The fixture is put in front of the test's own statements so both run in one session and are
// rolled back together. Each call inserts the fixture afresh.
std::string withFixture(const std::string &sql) { return std::string(kFixture) + sql; }

// CALC_COURSE counts a course calendar's weeks by letter. For the first case there are 18 Т, then
// 3 Э, 2 К, 17 Т, 3 Э, 2 У and 7 К. That gives T1 18, T2 17, T 35, E 6, U 2, K 9, and V 52 in all.
TEST(StaffCalcCourse, CountsWeeksByLetter) {
    struct Case {
        const char *weeks;
        const char *expected;   // T1 T2 T A E U P D G K V N
    };
    const Case cases[] = {
        // winter holidays after week 23 split the theory 18 / 17
        {"ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТТТТТТТТЭЭЭУУККККККК", "18 17 35 0 6 2 0 0 0 9 52 0"},
        // final course: work practice, thesis, state exams, trailing blank weeks not counted
        {"ТТТТТТТТТТТТТТТТТТЭЭЭККТТТТТТТТТТППППДДДДДДГГКК      ", "18 10 28 0 3 0 4 6 2 4 47 0"},
        // no holidays within 30 weeks: the first half is weeks 1-26
        {"ТТТТТТТТТТТТТТТТТТТТТТТТТТТТТТТТ", "26 6 32 0 0 0 0 0 0 0 32 0"},
        // attestation, other letters, lower case and Latin look-alikes
        {"ттTАaкНН*", "3 0 3 2 0 0 0 0 0 1 9 3"},
        {"", "0 0 0 0 0 0 0 0 0 0 0 0"},
    };
    // Each weeks string is put inside the SQL literal as it is; none of the cases contains a
    // quote.
    for (const Case &c : cases) {
        const auto r = rows(std::string("select * from CALC_COURSE('") + c.weeks + "');");
        ASSERT_EQ(r.size(), 1u) << c.weeks;
        std::string got;
        // The order of the columns here is the order of the expected strings. at() throws on a
        // missing column, and gtest reports that as a failure of the test.
        for (const char *col : {"T1", "T2", "T", "A", "E", "U", "P", "D", "G", "K", "V", "N"})
            got += (got.empty() ? "" : " ") + r[0].at(col);
        EXPECT_EQ(got, c.expected) << c.weeks;
    }
    // A null calendar still gives one row, with no weeks counted.
    const auto nullRow = rows("select * from CALC_COURSE(null);");
    ASSERT_EQ(nullRow.size(), 1u);
    EXPECT_EQ(nullRow[0].at("V"), "0");
}

// One row per select: four GET_HDIS calls over the lessons, then two GET_PDIS calls over the plan.
// In the full discipline, H1 is 2 + 2, taking the default 2 of the lesson without hours. The total
// is 4+4+2+2+1+8 = 21, plus the 2 hours of form -1, giving 23. GET_PDIS of T-2025 gives H11 36 +
// 20 = 56 and H6 36+18+34+2+20 = 110.
TEST(StaffHours, GetHdisSumsLessonsOfProgrammeModuleAndTopic) {
    const auto r = rows(withFixture(R"SQL(
insert into RPD (PLAN_CODE, DIS) values ('T-2025', '230100.ОПД.Ф.01');
insert into MODULE (PLAN_CODE, DIS_CODE, N) values ('T-2025', '230100.ОПД.Ф.01', 1);
insert into MODULE (PLAN_CODE, DIS_CODE, N) values ('T-2025', '230100.ОПД.Ф.01', 2);
insert into SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N) values ('T-2025', '230100.ОПД.Ф.01', 1, 1);
insert into SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N) values ('T-2025', '230100.ОПД.Ф.01', 1, 2);
insert into SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N) values ('T-2025', '230100.ОПД.Ф.01', 2, 1);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 1, 1, 1, 1, 2);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 1, 1, 2, 2, 4);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 1, 2, 1, 3, 2);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 1, 2, 2, 4, 2);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 2, 1, 1, 5, 1);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 2, 1, 2, 0, 8);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, H) values ('T-2025', '230100.ОПД.Ф.01', 2, 1, 3, -1, 2);
insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF) values ('T-2025', '230100.ОПД.Ф.01', 2, 1, 4, 1);
select 'all' w, h.* from GET_HDIS('T-2025', '230100.ОПД.Ф.01', null, null) h;
select 'module1' w, h.* from GET_HDIS('T-2025', '230100.ОПД.Ф.01', 1, null) h;
select 'topic1.2' w, h.* from GET_HDIS('T-2025', '230100.ОПД.Ф.01', 1, 2) h;
select 'other' w, h.* from GET_HDIS('T-2023', '230100.ОПД.Ф.01', null, null) h;
select 'plan' w, p.* from GET_PDIS('T-2025', '230100.ОПД.Ф.01') p;
select 'noplan' w, p.* from GET_PDIS('T-2020', '230100.ОПД.Ф.01') p;
)SQL"));
    ASSERT_EQ(r.size(), 6u);
    // Joins the named columns of a row with single spaces so that a row compares as one string.
    auto hours = [](const Row &row, std::initializer_list<const char *> cols) {
        std::string s;
        for (const char *c : cols)
            s += (s.empty() ? "" : " ") + row.at(c);
        return s;
    };
    const auto fact = {"H1", "H2", "H3", "H4", "H5", "H0", "H"};
    // the lesson without hours has the default 2; the exam counts only in the total
    EXPECT_EQ(hours(r[0], fact), "4 4 2 2 1 8 23");
    // Module 1 alone holds lessons of forms 1 to 4: 2 + 4 + 2 + 2 = 10.
    EXPECT_EQ(hours(r[1], fact), "2 4 2 2 0 0 10");
    EXPECT_EQ(hours(r[2], fact), "0 0 2 2 0 0 4");
    // T-2023 has no programme lessons, so every sum is 0 rather than no row.
    EXPECT_EQ(hours(r[3], fact), "0 0 0 0 0 0 0");
    const auto plan = {"H11", "H21", "H31", "H41", "H51", "H01", "H6"};
    EXPECT_EQ(hours(r[4], plan), "56 18 34 0 0 0 110");
    // T-2020 has no PDH rows for the discipline; the row is still there, with zeros.
    EXPECT_EQ(hours(r[5], plan), "0 0 0 0 0 0 0");
}

// The expected courses agree with year − start year + 1. For example, 2026 − 2023 + 1 = 4 for
// Т-231, and 2026 − 2025 + 1 = 2 for Т-251.
TEST(StaffPlans, GroupPlanGivesPlanCourseAndYears) {
    const auto r = rows(withFixture(R"SQL(
insert into GUP (PLAN_CODE, COURSE, WEEKS) values ('T-2020', 1, 'Т');
insert into GUP (PLAN_CODE, COURSE, WEEKS) values ('T-2020', 2, 'Т');
update STUDENT_GROUP set DURATION = 'М' where CODE = 'Т-201';
select GROUP_CODE, PLAN_CODE, SCHOOL_YEAR, YEARS from GROUP_PLAN(2026) order by GROUP_CODE;
)SQL"));
    std::vector<std::string> got;
    for (const Row &row : r)
        got.push_back(row.at("GROUP_CODE") + " " + row.at("PLAN_CODE") + " " + row.at("SCHOOL_YEAR") + " " +
                      row.at("YEARS"));
    // Т-201 (2020, two-year duration) has finished; Т-261 and the part-time Т-25З have no plan.
    const std::vector<std::string> expected = {"Т-231 T-2023 4 4", "Т-251 T-2025 2 4", "Т-252 T-2025 2 4"};
    EXPECT_EQ(got, expected);

    // in 2023 the group of 2023 is on its first course and the group of 2020 on its last
    const auto first = rows(withFixture("select GROUP_CODE, SCHOOL_YEAR from GROUP_PLAN(2023) order by GROUP_CODE;"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].at("GROUP_CODE") + " " + first[0].at("SCHOOL_YEAR"), "Т-201 4");
    EXPECT_EQ(first[1].at("GROUP_CODE") + " " + first[1].at("SCHOOL_YEAR"), "Т-231 1");

    // the graduating groups of a year and the active plans of the current year
    const auto grads = rows(withFixture(
        "select GROUP_CODE from GROUP_PLAN(2026) where YEARS = SCHOOL_YEAR;\n"
        "select cast(list(CODE, ',') as varchar(200)) ACTIVE from (select CODE from APLAN order by CODE);"));
    ASSERT_EQ(grads.size(), 2u);
    EXPECT_EQ(grads[0].at("GROUP_CODE"), "Т-231");
    EXPECT_EQ(grads[1].at("ACTIVE"), "T-2023,T-2025");
}

// The load's rows of 2026 as "audience/discipline/kind/S h1 h2 teacher tag student".
std::vector<std::string> loadRows(const std::string &script) {
    std::vector<std::string> out;
    for (const Row &row : rows(script + "\nselect AUDIENCE, DIS_CODE, LESSON_FORM, S, H1, H2, PERSON_ID, TAG, "
                                        "STUDENT_ID, COURSE, ST_COUNT, CHAIR, FO from LOAD where YEAR_ = 2026 "
                                        "order by AUDIENCE, DIS_CODE, LESSON_FORM, S;"))
        out.push_back(row.at("AUDIENCE") + "/" + row.at("DIS_CODE").substr(7) + "/" + row.at("LESSON_FORM") +
                      "/" + row.at("S") + " " + row.at("H1") + " " + row.at("H2") + " " + row.at("PERSON_ID") +
                      " " + row.at("TAG") + " " + row.at("STUDENT_ID") + " c" + row.at("COURSE") + " n" +
                      row.at("ST_COUNT") + " " + row.at("CHAIR") + " " + row.at("FO"));
    return out;
}

// Course-2 groups get semester 3 hours in H1 and semester 4 hours in H2. Semester 5 of the same
// plan is not loaded this year. ST_COUNT is each group's number of students: 2 for Т-231, 1 for
// Т-251, 0 for Т-252.
TEST(StaffLoad, UpdateLoad2BuildsTheYearsLoadFromThePlans) {
    const auto got = loadRows(withFixture("insert into LOAD (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, H1) "
                                          "values (2025, '230100.ОПД.Ф.01', 1, 'Т-251', 1, 10);\n"
                                          "execute procedure UPDATE_LOAD2(2026);"));
    // Т-251/252 on course 2 take semesters 3 (first half) and 4 (second half); the СРС
    // row without hours gives nothing; Т-231 on course 4 takes semester 7 and one thesis
    // row per student; the load of 2025 stays as it was.
    const std::vector<std::string> expected = {
        "Т-231/ОПД.Ф.01/1/7 10.00 0.00 <null> <null> <null> c4 n2 901 О",
        "Т-231 №1/ИГА.Ф.02/-200/8 0.00 20.00 <null> <null> <null> c4 n1 901 О",
        "Т-231 №2/ИГА.Ф.02/-200/8 0.00 20.00 <null> <null> <null> c4 n1 901 О",
        "Т-251/ОПД.Ф.01/-1/4 0.00 2.00 <null> <null> <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/1/3 36.00 0.00 <null> <null> <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/2/3 18.00 0.00 <null> <null> <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/3/4 0.00 34.00 <null> <null> <null> c2 n1 901 О",
        "Т-252/ОПД.Ф.01/-1/4 0.00 2.00 <null> <null> <null> c2 n0 901 О",
        "Т-252/ОПД.Ф.01/1/3 36.00 0.00 <null> <null> <null> c2 n0 901 О",
        "Т-252/ОПД.Ф.01/2/3 18.00 0.00 <null> <null> <null> c2 n0 901 О",
        "Т-252/ОПД.Ф.01/3/4 0.00 34.00 <null> <null> <null> c2 n0 901 О",
    };
    EXPECT_EQ(got, expected);
    // A separate session that checks only the 2025 row: after the rebuild of 2026 it is still the
    // one row, with its 10 hours.
    const auto other = rows(withFixture("insert into LOAD (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, H1) "
                                        "values (2025, '230100.ОПД.Ф.01', 1, 'Т-251', 1, 10);\n"
                                        "execute procedure UPDATE_LOAD2(2026);\n"
                                        "select count(*) N, sum(H1) H from LOAD where YEAR_ = 2025;"));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].at("N"), "1");
    EXPECT_EQ(other[0].at("H"), "10.00");
}

TEST(StaffLoad, UpdateLoad2KeepsAssignmentsAcrossRebuilds) {
    const auto got = loadRows(withFixture(R"SQL(
execute procedure UPDATE_LOAD2(2026);
update LOAD set PERSON_ID = 9001, TAG = 7 where AUDIENCE in ('Т-251', 'Т-252') and LESSON_FORM = 1;
update LOAD set PERSON_ID = 9002 where AUDIENCE = 'Т-251' and LESSON_FORM = 3;
update LOAD set STUDENT_ID = 9101, SUBJECT = 'Тема', PERSON_ID = 9001 where AUDIENCE = 'Т-231 №1';
update LOAD set PERSON_ID = 9002 where AUDIENCE = 'Т-251' and LESSON_FORM = 2;
update PDH set H = 40 where PLAN_CODE = 'T-2025' and S = 3 and LESSON_FORM = 1;
delete from PDH where PLAN_CODE = 'T-2025' and LESSON_FORM in (2, -1);
insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values ('T-2025', '230100.ОПД.Ф.01', 4, 5, 4);
delete from STUDENT_GROUP where CODE = 'Т-252';
execute procedure UPDATE_LOAD2(2026);
execute procedure UPDATE_LOAD2(2026);
)SQL"));
    // New hours reach assigned rows; rows the plans no longer give are deleted unless
    // somebody is assigned (the labs of Т-251 keep their teacher with no hours, the
    // lectures of the gone group keep teacher and stream); new rows come in unassigned;
    // a second rebuild changes nothing.
    const std::vector<std::string> expected = {
        "Т-231/ОПД.Ф.01/1/7 10.00 0.00 <null> <null> <null> c4 n2 901 О",
        "Т-231 №1/ИГА.Ф.02/-200/8 0.00 20.00 9001 <null> 9101 c4 n1 901 О",
        "Т-231 №2/ИГА.Ф.02/-200/8 0.00 20.00 <null> <null> <null> c4 n1 901 О",
        "Т-251/ОПД.Ф.01/1/3 40.00 0.00 9001 7 <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/2/3 0.00 0.00 9002 <null> <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/3/4 0.00 34.00 9002 <null> <null> c2 n1 901 О",
        "Т-251/ОПД.Ф.01/5/4 0.00 4.00 <null> <null> <null> c2 n1 901 О",
        "Т-252/ОПД.Ф.01/1/3 0.00 0.00 9001 7 <null> c2 n0 901 О",
    };
    EXPECT_EQ(got, expected);
    // Checks only that a thesis topic typed into the load is not nulled by the rebuild.
    const auto subject = rows(withFixture(R"SQL(
execute procedure UPDATE_LOAD2(2026);
update LOAD set SUBJECT = 'Разработка системы' where AUDIENCE = 'Т-231 №2';
execute procedure UPDATE_LOAD2(2026);
select SUBJECT from LOAD where AUDIENCE = 'Т-231 №2';
)SQL"));
    ASSERT_EQ(subject.size(), 1u);
    EXPECT_NE(subject[0].at("SUBJECT"), "<null>");
}

// 9003's post 23 keeps her out of PPS. FIO is written as surname and initials. 9001 reaches PPSDIS
// as the discipline's tutor, and 9002 through the load row assigned above.
TEST(StaffViews, TeachingStaffAndTheirDisciplines) {
    const auto r = rows(withFixture(R"SQL(
execute procedure UPDATE_LOAD2(2026);
update LOAD set PERSON_ID = 9002 where AUDIENCE = 'Т-251' and LESSON_FORM = 3;
select cast(list(ID || ':' || FIO, ', ') as varchar(500)) PPS from (select ID, FIO from PPS where ID > 9000 order by ID);
select cast(list(PERSON_ID || ':' || CODE, ', ') as varchar(500)) PPSDIS from (select PERSON_ID, CODE from PPSDIS where PERSON_ID > 9000 order by 1, 2);
)SQL"));
    ASSERT_EQ(r.size(), 2u);
    // the accountant holds no teaching post
    EXPECT_EQ(r[0].at("PPS"), "9001:Лекторов П.И., 9002:Практиков И.П.");
    // the tutor of a discipline, and a teacher of this year's load
    EXPECT_EQ(r[1].at("PPSDIS"), "9001:230100.ОПД.Ф.01, 9002:230100.ОПД.Ф.01");
}

// Six rows from six selects. The discipline code is put together from speciality, cycle,
// component, a two-digit number and a partition: 230100, СД, Р, 12 and 2 give 230100.СД.Р.12.2. A
// code given on insert is kept. The path follows the faculty's new name. HOURS_COUNT is 36 (S03) +
// 20 (S05) = 56.
TEST(StaffKeptValues, DisciplineCodeUnitPathPlanHoursAndLinks) {
    const auto r = rows(withFixture(R"SQL(
insert into DISCIPLINE (SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, PARTITION_ID, NAME)
  values (230100, 'СД', 'Р', 12, 2, 'Раздел');
insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, NAME) values ('СВОЙ-1', 230100, 'СД', 'В', 'Свой код');
select cast(list(CODE, ', ') as varchar(500)) CODES from (select CODE from DISCIPLINE where NAME in ('Раздел', 'Свой код', 'Алгоритмы') order by NAME);
update UNIT set NAME = 'Факультет тестов' where ID = 900;
insert into UNIT (ID, NAME, PARENT_ID, PRIVATE) values (902, 'Лаборатория', 901, null);
select PATH, PRIVATE from UNIT where ID = 902;
select HOURS_COUNT, S03, S04, S05 from PLAN_DIS_HOUR where PLAN_CODE = 'T-2025' and DIS = '230100.ОПД.Ф.01' and LESSON_FORM = 1;
delete from PDH where PLAN_CODE = 'T-2025' and LESSON_FORM = 2;
select count(*) LABS from PLAN_DIS_HOUR where PLAN_CODE = 'T-2025' and LESSON_FORM = 2;
insert into BOOK (ID, NAME) values (9500, 'Книга');
insert into DPB (DIS_CODE, BOOK_ID) values ('230100.ОПД.Ф.01', 9500);
select PLAN_CODE from DPB where BOOK_ID = 9500;
insert into COMPETENCE (SPEC_ID, CODE, TEXT, CLASS, ORD) values (230100, 'ОК-1', 'Умение учиться', 'ОК', 1);
insert into DIS_COMP (DIS_CODE, COMPETENCE_CODE, SPEC_ID) values ('230100.ОПД.Ф.01', 'ОК-1', null);
select SPEC_ID COMP_SPEC from DIS_COMP where DIS_CODE = '230100.ОПД.Ф.01';
)SQL"));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].at("CODES"), "230100.ОПД.Ф.01, 230100.СД.Р.12.2, СВОЙ-1");
    EXPECT_EQ(r[1].at("PATH"), "Факультет тестов / Кафедра тестирования / Лаборатория");
    EXPECT_EQ(r[1].at("PRIVATE"), "0");
    EXPECT_EQ(r[2].at("HOURS_COUNT") + " " + r[2].at("S03") + " " + r[2].at("S04") + " " + r[2].at("S05"),
              "56 36 <null> 20");
    EXPECT_EQ(r[3].at("LABS"), "0");
    // a link made in the library goes to the newest plan with the discipline
    EXPECT_EQ(r[4].at("PLAN_CODE"), "T-2025");
    // a competence added without a speciality takes the discipline's
    EXPECT_EQ(r[5].at("COMP_SPEC"), "230100");
}

// No fixture is used here. ITEMS given as 50 is stored as 0, the count of copies, and FULLNAME is
// written from the other columns. Two copies with act 0 and one with act 9700 make 3 copies, of
// which 2 have no act. Writing one off leaves 2. Moving one copy to 9601 gives 1 and 1. Y is the
// year of the act's date.
TEST(StaffKeptValues, BookDescriptionCopiesAndActs) {
    const auto r = rows(R"SQL(
insert into BOOK (ID, NAME, AUTHOR, CITY, PUBLISHER, PUBLISH_YEAR, PAGE_COUNT, PUBLISH_NO, SERIA, ISBN, FULLNAME, ITEMS)
  values (9600, 'Базы данных', 'Иванов И. И.', 'Москва', 'Юрайт', 2021, 320, 'учебник', 'Высшее образование', '9785534000001', 'x', 50);
insert into BOOK (ID, NAME) values (9601, 'Справочник');
insert into BOOK_ACT (ID, N, DATE_, M) values (9700, '1', date '2026-09-01', 1);
insert into BOOK_ACT (ID, N, DATE_, M) values (9701, 'С-1', date '2026-10-01', -1);
select FULLNAME, ITEMS, EDITUSER from BOOK where ID = 9600;
insert into BI (BOOK_ID, REG_ACT) select 9600, 0 from BOOK rows 2;
insert into BI (BOOK_ID, REG_ACT) values (9600, 9700);
select ITEMS, (select count(*) from BI where BOOK_ID = 9600 and REG_ACT is null) NO_ACT,
       (select count(distinct INV) from BI where BOOK_ID = 9600) INVS from BOOK where ID = 9600;
update BI set LEAVE_ACT = 9701 where BOOK_ID = 9600 and REG_ACT = 9700;
select ITEMS from BOOK where ID = 9600;
update BI set BOOK_ID = 9601 where BOOK_ID = 9600 and LEAVE_ACT is null and INV = (select min(INV) from BI where BOOK_ID = 9600);
select (select ITEMS from BOOK where ID = 9600) OLD_BOOK, (select ITEMS from BOOK where ID = 9601) NEW_BOOK from RDB$DATABASE;
delete from BI where BOOK_ID = 9601;
select ITEMS, Y from BOOK, BOOK_ACT where BOOK.ID = 9601 and BOOK_ACT.ID = 9701;
)SQL");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].at("FULLNAME"),
              "Иванов И. И. Базы данных : учебник. — Москва : Юрайт, 2021. — 320 с. — (Высшее образование). — "
              "ISBN 9785534000001.");
    EXPECT_EQ(r[0].at("ITEMS"), "0");
    EXPECT_EQ(r[0].at("EDITUSER"), "SYSDBA");
    // act 0 of copies made from an edition without copies is stored as no act
    EXPECT_EQ(r[1].at("ITEMS") + " " + r[1].at("NO_ACT") + " " + r[1].at("INVS"), "3 2 3");
    // a written-off copy is no longer counted
    EXPECT_EQ(r[2].at("ITEMS"), "2");
    EXPECT_EQ(r[3].at("OLD_BOOK") + " " + r[3].at("NEW_BOOK"), "1 1");
    EXPECT_EQ(r[4].at("ITEMS") + " " + r[4].at("Y"), "0 2026");
}

// PEDAGOGIC S gives the periods as years: 1.00 and 1.49. A leave from 07-01 to 07-28 counts 28
// days, and an open leave has no DAYS. The birthday one day short of 30 years gives age 29.
// TOTAL_SALARY is 0.5 × 40000 + 1000 + 2000 = 23000.
TEST(StaffKeptValues, LengthsOfServiceAgeSalaryAndUnitCycles) {
    const auto r = rows(R"SQL(
insert into UNIT (ID, NAME) values (800, 'Верх');
insert into UNIT (ID, NAME, PARENT_ID) values (801, 'Низ', 800);
insert into PERSON (ID, F, I, O, BIRTHDAY, FLUORO) values (8001, 'Стажев', 'Петр', 'Петрович',
  dateadd(1 day to dateadd(-30 year to current_date)), current_date);
insert into PERSON (ID, F, I, O, BIRTHDAY) values (8002, 'Юбиляров', 'Иван', 'Иванович', dateadd(-30 year to current_date));
insert into PEDAGOGIC (PERSON_ID, START_DATE, STOP_DATE) values (8001, date '2020-09-01', date '2021-08-31');
insert into PEDAGOGIC (PERSON_ID, START_DATE, STOP_DATE) values (8001, date '2021-09-01', date '2023-02-28');
insert into EXPERIENCE (PERSON_ID, START_DATE) values (8001, dateadd(-365 day to current_date));
insert into LO (PERSON_ID, START_DATE, STOP_DATE) values (8001, date '2026-07-01', date '2026-07-28');
insert into LO (PERSON_ID, START_DATE) values (8001, date '2026-12-01');
insert into POST (UNIT_ID, POST, PERSON_ID, RATE, SALARY, EXTRA_US, EXTRA_POST) values (801, 4, 8001, 0.5, 40000, 1000, 2000);
select cast(list(S, ' ') as varchar(100)) PED from (select S from PEDAGOGIC where PERSON_ID = 8001 order by START_DATE);
select S EXP from EXPERIENCE where PERSON_ID = 8001;
select cast(list(coalesce(DAYS, -1), ' ') as varchar(100)) LEAVES from (select DAYS from LO where PERSON_ID = 8001 order by START_DATE);
select cast(list(AGE, ' ') as varchar(100)) AGES from (select AGE from PERSON where ID in (8001, 8002) order by ID);
select FLDAYS - (dateadd(1 year to current_date) - current_date) FLDAYS_DIFF from PERSON where ID = 8001;
select TOTAL_SALARY from POST where PERSON_ID = 8001;
)SQL");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].at("PED"), "1.00 1.49");
    EXPECT_EQ(r[1].at("EXP"), "1.00");
    EXPECT_EQ(r[2].at("LEAVES"), "28 -1");
    EXPECT_EQ(r[3].at("AGES"), "29 30");
    EXPECT_EQ(r[4].at("FLDAYS_DIFF"), "0");
    EXPECT_EQ(r[5].at("TOTAL_SALARY"), "23000.0000");

    // a unit cannot be put under itself or under one of its own sub-units
    for (const char *sql : {"update UNIT set PARENT_ID = 801 where ID = 800;",
                            "update UNIT set PARENT_ID = 800 where ID = 800;"}) {
        std::string errors;
        isql(std::string("insert into UNIT (ID, NAME) values (800, 'Верх');\n"
                         "insert into UNIT (ID, NAME, PARENT_ID) values (801, 'Низ', 800);\n") + sql,
             &errors);
        EXPECT_NE(errors.find("Statement failed"), std::string::npos) << sql;
    }
}

} // namespace
