// The teaching-load window on the run's demo database, opened from the main window's module action
// by the administrator and by department users: the department from the user name, stream shares
// and sums, filling the teacher down a selection, themes and students of theses, the other work,
// the stream editor and the department's report. Each test works on a year of its own.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "LoadUnit.h"
#include "Main.h"
#include "TagEditor.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwChildForm.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::menuReportText;

// Department users of the test run: one with 105 in characters 5 to 7 of its name, one without.
using User = kalmora::test::ServerUser;
// Both users are made in the environment with the process id in their names and dropped again in
// TearDown. The first has 105 from character 5, so it is bound to department 105. The second has X
// there, so DepartmentOfUser finds no department and the user sees every department that has a
// discipline.
User g_kaf105, g_kafAll;
// Made with PARENT_ID 105 and given discipline 1059.ТЕСТ, so a user of department 105 is expected
// to see exactly 105 and this unit, in that order.
const int kChild = 1059;       // a unit under department 105 that teaches a discipline of its own
const char *const kDisA = "105.ТЕСТ.А";  // "Аэродинамика (тест)", department 105
const char *const kDisB = "105.ТЕСТ.Б";  // "Баллистика (тест)", department 105

// One load row of the fixture.
struct Row {
    // Each year is a constant of its own below, so the row counts and sums of one test stay apart
    // from the others.
    int year;
    const char *dis;
    // Stored as LESSON_FORM. Positive kinds are lessons, and -200 rows carry a thesis theme and
    // student (the SUBJECT and Student columns have tag -200). Negative kinds are drawn with the
    // stream cells read-only.
    int lesson;
    const char *audience;
    // Hours of the first and second half-year, shown under "Семестр|1" and "Семестр|2". A row
    // where both are zero is not listed by the window.
    double h1, h2;
    int tag;  // 0: none
};

// Writes one LOAD row for department 105 with fixed values for the columns the tests do not vary
// (one subgroup, course 1, 25 students, form 'О'). A tag of 0 is written as NULL, which leaves the
// row outside any stream.
void insertRow(Admin &a, const Row &r) {
    a.db.execute("insert into LOAD (YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, CITY, COURSE, ST_COUNT, H1, H2, CHAIR, FO, TAG) "
                 "values (:Y, :D, :L, :A, 1, ' ', 1, 25, :H1, :H2, 105, 'О', :T)",
                 {{"Y", r.year},
                  {"D", QString::fromUtf8(r.dis)},
                  {"L", r.lesson},
                  {"A", QString::fromUtf8(r.audience)},
                  {"H1", r.h1},
                  {"H2", r.h2},
                  {"T", r.tag ? QVariant(r.tag) : QVariant()}});
}

// Years of the tests.
const int kSharesYear = 2030, kOtherYear = 2031, kEmptyYear = 2032, kEditorYear = 2033, kFillYear = 2034,
          kThesisYear = 2035;

// Runs once before and after all tests. It creates the two users and the unit and disciplines
// under department 105, then rebuilds every load row of years 2030 and later from the table below.
class Env : public ::testing::Environment {
public:
    void SetUp() override {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        Admin a;
        g_kaf105 = kalmora::test::createUser(a, "KWL_105_" + pid, "KAFEDRA");
        g_kafAll = kalmora::test::createUser(a, "KWL_X_" + pid, "KAFEDRA");
        // "update or insert" keeps the unit and disciplines stable when the environment runs again
        // on the same database.
        a.db.execute("update or insert into UNIT (ID, NAME, PARENT_ID, PRIVATE) values (:ID, 'Лаборатория баллистики', 105, 0)",
                     {{"ID", kChild}});
        a.db.execute("update or insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, NAME, CHAIR) "
                     "values ('1059.ТЕСТ', 230100, 'ЕН', 'Ф', 90, 'Внешняя баллистика (тест)', :C)",
                     {{"C", kChild}});
        for (auto [code, name] : {std::pair{kDisA, "Аэродинамика (тест)"}, {kDisB, "Баллистика (тест)"}})
            a.db.execute("update or insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, NAME, "
                         "CHAIR) values (:D, 230100, 'ЕН', 'Ф', 91, :N, 105)",
                         {{"D", QString::fromUtf8(code)}, {"N", QString::fromUtf8(name)}});
        // Clearing all years from 2030 on removes rows left by an earlier run, whose counts and
        // shares the assertions would otherwise pick up.
        a.db.execute("delete from LOAD where YEAR_ >= 2030");
        a.db.execute("delete from PR where YEAR_ >= 2030");
        // Streams: TAG 7 of the shares year has rows of 36 and 34 hours, a row kept at zero hours,
        // and the same number is used again in another year; a row without a stream.
        const Row rows[] = {
            {kSharesYear, kDisA, 1, "ГР-1", 36, 0, 7},      {kSharesYear, kDisA, 1, "ГР-2", 34, 0, 7},
            {kSharesYear, kDisA, 1, "ГР-0", 0, 0, 7},       {kSharesYear, kDisA, 3, "ГР-1", 20, 10, 0},
            {kSharesYear, kDisA, -200, "ГР-1 №1", 0, 20, 0}, {kOtherYear, kDisA, 1, "ГР-5", 100, 0, 7},
            {kEditorYear, kDisA, 1, "ГР-1", 36, 0, 0},      {kEditorYear, kDisA, 1, "ГР-2", 30, 0, 0},
            {kEditorYear, kDisA, 1, "ГР-3", 0, 18, 0},      {kFillYear, kDisA, 1, "ГР-1", 36, 0, 0},
            {kFillYear, kDisA, 3, "ГР-1", 18, 0, 0},        {kFillYear, kDisA, 3, "ГР-2", 18, 0, 0},
            {kFillYear, kDisB, 1, "ГР-1", 36, 0, 0},        {kFillYear, kDisB, 3, "ГР-1", 18, 0, 0},
            {kThesisYear, kDisA, -200, "ГР-1 №1", 0, 20, 0},
        };
        for (const Row &r : rows)
            insertRow(a, r);
        // Program preparation and module registration come after the fixture data is written and
        // before any Session opens module 11.
        kalmora::test::prepareProgram();
        RegisterStaffModules();
    }
    void TearDown() override {
        Admin a;
        for (const User *u : {&g_kaf105, &g_kafAll})
            kalmora::test::dropUser(a, u->name);
    }
};
// Registered during static initialisation, so gtest runs SetUp before the first test and owns the
// environment object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The program started by a user (SYSDBA when none is given), with the load window open.
class Session {
public:
    // Order matters here. The data module connects first, then the main window is shown on it, and
    // module 11 (the load window) is opened from that window.
    explicit Session(const User *user = nullptr) {
        data = kalmora::test::startDataModule("KWLOAD", user ? kalmora::test::loginOf(*user) : kalmora::test::Login{});
        main = kalmora::test::showMainWindow(data.get());
        w = kalmora::test::openModule<TfrmLoad>(main.get(), 11);
    }
    // Teardown runs in reverse order of creation. A test that has closed the window itself sets w
    // to null, so the window is not closed twice.
    ~Session() {
        if (w)
            kalmora::test::closeModule(w);
        main.reset();
        data.reset();
    }
    // The window on department 105 and a year.
    void show105(int year) {
        // Changing the year alone makes the window read that year's load again, as the tests that
        // only call setValue show. fetchAll makes recordCount cover every row, not just the first
        // fetched batch.
        ASSERT_TRUE(w->fdsKafList->locate("ID", 105));
        w->SpinEdit1->setValue(year);
        w->fdsLoad->fetchAll();
    }
    // Finds a row by discipline, kind and groups, which together identify a fixture row within a
    // year. The result is negative when no listed row matches.
    int rowOf(const char *dis, int lesson, const char *audience) {
        return w->fdsLoad->findRow("DIS_CODE;LESSON_FORM;AUDIENCE", {QString::fromUtf8(dis), lesson, QString::fromUtf8(audience)});
    }
    std::unique_ptr<TdmCommonData> data;
    std::unique_ptr<TfrmMain> main;
    TfrmLoad *w = nullptr;
};

// Reads through a separate administrator connection, so it sees what the window has written to the
// database rather than its cached row. The field name is spliced into the SQL text, and only the
// tests' own constant names are passed.
QVariant loadValue(const char *field, int year, const char *dis, int lesson, const char *audience) {
    Admin a;
    return a.value(QStringLiteral("select %1 from LOAD where YEAR_=:Y and DIS_CODE=:D and LESSON_FORM=:L and AUDIENCE=:A")
                       .arg(QString::fromLatin1(field)),
                   {{"Y", year}, {"D", QString::fromUtf8(dis)}, {"L", lesson}, {"A", QString::fromUtf8(audience)}});
}

} // namespace

TEST(Load, DepartmentNumberOfTheUserName) {
    struct Case {
        const char *name;
        int code;
    } cases[] = {{"KAF_105", 105}, {"DEAN100", 100}, {"KWL_105_77", 105}, {"KAF_12", 12}, {"KW_KAFEDRA", 0},
                 {"SYSDBA", 0},    {"KAF_1A5", 0},   {"KAF", 0},          {"KAF_ 10", 0}, {"KAF_-10", 0}};
    // Going by these cases, the department is the digits from character 5 onward, at most three of
    // them. "KAF_12" gives 12. A letter, space or sign among them gives 0, and so does a name too
    // short to have any.
    for (const Case &c : cases)
        EXPECT_EQ(TfrmLoad::DepartmentOfUser(c.name), c.code) << c.name;
}

TEST(Load, OpensOnTheFirstDepartmentAndTheCurrentYear) {
    EXPECT_EQ(ModuleWindowClassName(11), "TfrmLoad");
    EXPECT_EQ(ModuleWindowActionName(11), "aLoad");
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    // The global frmLoad points at the window the module action opened.
    EXPECT_EQ(w, frmLoad.data());
    Admin a;
    // The window starts on the current year held in generator c_y.
    EXPECT_EQ(w->SpinEdit1->value(), a.value("select gen_id(c_y, 0) from rdb$database").toInt());
    // The first department is the lowest unit id that is a chair of some discipline. The
    // department list holds exactly those units.
    const int first = a.value("select min(id) from unit where exists (select * from discipline d where d.chair=unit.id)").toInt();
    EXPECT_EQ(w->DBLookupComboBox1->KeyValue().toInt(), first);
    EXPECT_EQ(w->fdsKafList->fieldValue("ID").toInt(), first);
    w->fdsKafList->fetchAll();
    EXPECT_EQ(w->fdsKafList->recordCount(),
              a.value("select count(*) from unit where exists (select * from discipline d where d.chair=unit.id)").toInt());
    w->fdsLoad->fetchAll();
    // Only rows with hours in either half are listed.
    EXPECT_EQ(w->fdsLoad->recordCount(),
              a.value("select count(*) from load where chair=:C and year_=2026 and h1+h2>0", {{"C", first}}).toInt());
    EXPECT_GT(w->fdsLoad->recordCount(), 0);
    EXPECT_EQ(w->fdsPR->recordCount(), a.value("select count(*) from pr where unit_id=:C and year_=2026", {{"C", first}}).toInt());
    // For SYSDBA the stream number stays editable. A KAFEDRA user gets it read-only, as the next
    // test checks.
    EXPECT_FALSE(w->fdsLoad->fieldByName("TAG").readOnly());

    // Layout, columns and menus.
    EXPECT_EQ(w->GroupBox1->title(), "Нагрузка");
    EXPECT_EQ(w->DBLookupComboBox1->toolTip(), "Кафедра");
    EXPECT_EQ(w->SpinEdit1->toolTip(), "Учебный год");
    EXPECT_EQ(w->PageControl1->tabText(0), "Учебная");
    EXPECT_EQ(w->PageControl1->tabText(1), "Другая");
    QStringList titles;
    for (TColumnEh *c : w->DBGridEh1->Columns().toList())
        titles << c->TitleCaption();
    // A bar joins a group title and its column title, for example "Поток" over "№" and "группы".
    EXPECT_EQ(titles, QStringList({"Название", "Вид занятия", "Поток|№", "Поток|группы", "Проводится|С кем",
                                   "Проводится|семестр №", "Проводится|Где, когда", "Проводится|Студентов", "Уч. план",
                                   "Семестр|1", "Семестр|2", "Преподаватель", "ВКР|Дипломник", "ВКР|Тема"}));
    // The thesis columns are hidden and tagged with the thesis kind -200.
    for (const char *f : {"Student", "SUBJECT"}) {
        TColumnEh *c = w->DBGridEh1->Columns().ColumnByName(f);
        EXPECT_FALSE(c->Visible()) << f;
        EXPECT_EQ(Tag(c), -200) << f;
    }
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("FIO")->PopupMenu, w->PopupMenuFIO);
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("Student")->PopupMenu, w->PopupMenuStudent);
    EXPECT_TRUE(w->DBGridEh1->AutoFitColWidths());
    EXPECT_FALSE(w->DBGridEh2->AutoFitColWidths());
    // Sorting by discipline name first keeps a discipline's rows together, which the fill action
    // depends on.
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("DIS_NAME")->Title().SortIndex, 1);
    QStringList prTitles;
    for (TColumnEh *c : w->DBGridEh2->Columns().toList())
        prTitles << c->FieldName();
    EXPECT_EQ(prTitles, QStringList({"NAME", "DEAD_LINE", "COMPLETED", "PersonFIO", "VrNAME"}));
    EXPECT_EQ(Tag(w->miKafedra->menuAction()), 33);
    QStringList reports;
    for (QAction *i : w->miKafedra->actions())
        reports << i->text();
    EXPECT_TRUE(reports.contains("Нагрузка кафедры по преподавателям"));
    QStringList edit;
    for (QAction *i : w->miEdit->actions())
        if (!i->isSeparator())
            edit << i->text();
    EXPECT_EQ(edit, QStringList({"Заполнить по первой строке", "Очистить", "Редактор потоков..."}));
    // Load rows are only modified.
    EXPECT_FALSE(w->fdsLoad->canInsert());
    EXPECT_FALSE(w->fdsLoad->canDelete());
    // Choosing another department reads its load.
    const int i = w->DBLookupComboBox1->findText("Кафедра физики");
    ASSERT_GE(i, 0);
    w->DBLookupComboBox1->setCurrentIndex(i);
    // Emitting activated mimics the user's choice, since setCurrentIndex by itself does not emit
    // activated.
    emit w->DBLookupComboBox1->activated(i);
    EXPECT_EQ(w->fdsKafList->fieldValue("ID").toInt(), 105);
    w->fdsLoad->fetchAll();
    EXPECT_EQ(w->fdsLoad->recordCount(), a.value("select count(*) from load where chair=105 and year_=2026 and h1+h2>0").toInt());
}

// The window's "Правка" goes into the main window's "&Правка" while the window is active: one
// menu of that caption, the main window's items first; "Кафедра" stands on its own.
TEST(Load, EditMenuMergesIntoTheMainWindowsEditMenu) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    // The menu merge happens on activation, so pending events are handled before the menu bar is
    // read.
    QApplication::processEvents();
    // The ampersand is removed so "&Правка" matches "Правка".
    auto menus = [&s](const QString &caption) {
        QList<QMenu *> out;
        for (QAction *a : s.main->menuBar()->actions())
            if (a->menu() && QString(a->text()).remove('&') == caption)
                out << a->menu();
        return out;
    };
    auto texts = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // A single "Правка" menu shows that the window's items were merged into it rather than added
    // as a second menu.
    ASSERT_EQ(menus("Правка").size(), 1);
    QMenu *edit = menus("Правка").first();
    const QStringList items = texts(edit);
    EXPECT_EQ(items.value(0), "Вырезать") << items.join(", ").toStdString();
    const int fill = items.indexOf("Заполнить по первой строке");
    // The fill item must come after at least the main window's first item and a separator.
    ASSERT_GT(fill, 1) << items.join(", ").toStdString();
    EXPECT_EQ(items.value(fill - 1), "-");
    EXPECT_EQ(items.value(fill + 1), "Очистить");
    // Everything before the window's first item, separator included, is what the menu must read
    // after closing.
    const QStringList own = items.mid(0, fill);
    EXPECT_EQ(menus("Кафедра").size(), 1);
    // Closed: the main window's menu as it was, once.
    kalmora::test::closeModule(w);
    // Cleared so the Session destructor does not close the window again.
    s.w = nullptr;
    QApplication::processEvents();
    ASSERT_EQ(menus("Правка").size(), 1);
    EXPECT_EQ(texts(edit), own);
    EXPECT_TRUE(menus("Кафедра").isEmpty());
}

TEST(Load, DepartmentUsersSeeTheirUnitsAndEditTeachersButNotStreams) {
    {
        Session s(&g_kaf105);
        TfrmLoad *w = s.w;
        ASSERT_TRUE(w);
        w->fdsKafList->fetchAll();
        QList<int> ids;
        for (int r = 0; r < w->fdsKafList->recordCount(); ++r)
            ids << w->fdsKafList->value(r, w->fdsKafList->fieldByName("ID").index()).toInt();
        // Only department 105 and its child unit, with two entries in the combo box as well.
        EXPECT_EQ(ids, QList<int>({105, kChild}));
        EXPECT_EQ(w->DBLookupComboBox1->count(), 2);
        // KAFEDRA: the teacher can be set, the stream cannot.
        EXPECT_TRUE(w->fdsLoad->fieldByName("TAG").readOnly());
        s.show105(kSharesYear);
        const int r = s.rowOf(kDisA, 3, "ГР-1");
        ASSERT_GE(r, 0);
        w->fdsLoad->setCurrentRow(r);
        w->fdsLoad->edit();
        // TAG is read-only for KAFEDRA users, so setting it throws and the column stays NULL in
        // the database.
        EXPECT_ANY_THROW(w->fdsLoad->fieldByName("TAG").setValue(9));
        w->fdsLoad->fieldByName("PERSON_ID").setValue(3);
        w->fdsLoad->post();
        EXPECT_EQ(loadValue("PERSON_ID", kSharesYear, kDisA, 3, "ГР-1").toInt(), 3);
        EXPECT_TRUE(loadValue("TAG", kSharesYear, kDisA, 3, "ГР-1").isNull());
        // FIO follows PERSON_ID from the teacher lookup.
        EXPECT_EQ(w->fdsLoad->fieldByName("FIO").asString(), "Иванова Л.С.");
        // The teacher popup's handler clears PERSON_ID and writes the change to the database at
        // once.
        w->N1Click();
        EXPECT_TRUE(loadValue("PERSON_ID", kSharesYear, kDisA, 3, "ГР-1").isNull());
        // Update recomputes the action's state. The stream editor stays disabled for a department
        // user.
        w->aTagEditor->Update();
        EXPECT_FALSE(w->aTagEditor->isEnabled());
    }
    {
        // No department in the user name, so the list holds every unit that has a discipline.
        Session s(&g_kafAll);
        ASSERT_TRUE(s.w);
        s.w->fdsKafList->fetchAll();
        Admin a;
        EXPECT_EQ(s.w->fdsKafList->recordCount(),
                  a.value("select count(*) from unit where exists (select * from discipline d where d.chair=unit.id)").toInt());
    }
}

TEST(Load, StreamSharesCountTheRowsOfTheYearWithHours) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    s.show105(kSharesYear);
    TpFIBDataSet *ds = w->fdsLoad;
    // The row kept at zero hours is not listed.
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_LT(s.rowOf(kDisA, 1, "ГР-0"), 0);
    for (const char *aud : {"ГР-1", "ГР-2"}) {
        ds->setCurrentRow(s.rowOf(kDisA, 1, aud));
        // Stream 7 has rows of 36 and 34 hours, and each row's share is 18. That equals the larger
        // 36 over the 2 rows with hours; it is not the 70-hour sum halved, and the zero-hour row
        // is not counted in TAGS.
        EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG1").asDouble(), 18) << aud;
        EXPECT_EQ(ds->fieldByName("TH_TAG1").displayText(), "18") << aud;
        EXPECT_EQ(ds->fieldByName("TAGS").asInteger(), 2) << aud;
        // The stream's groups are joined with '+'. They are sorted because the test does not fix
        // their order.
        QStringList groups = ds->fieldByName("AUD").asString().split('+');
        groups.sort();
        EXPECT_EQ(groups, QStringList({"ГР-1", "ГР-2"})) << aud;
    }
    ds->setCurrentRow(s.rowOf(kDisA, 3, "ГР-1"));
    // A row outside any stream has its own hours as its share.
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG1").asDouble(), 20);
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG2").asDouble(), 10);
    TDBGridEh *g = w->DBGridEh1;
    g->RecalcFooters();
    // Footers sum the shares of all four listed rows. First half: 18 + 18 + 20 + 0 = 56. Second
    // half: 0 + 0 + 10 + 20 = 30.
    EXPECT_DOUBLE_EQ(g->FooterValue(g->Columns().ColumnByName("TH_TAG1"), 0).toDouble(), 56);
    EXPECT_DOUBLE_EQ(g->FooterValue(g->Columns().ColumnByName("TH_TAG2"), 0).toDouble(), 30);
    // Rows of a negative kind show the stream columns in the read-only colours.
    const int thesis = s.rowOf(kDisA, -200, "ГР-1 №1");
    ASSERT_GE(thesis, 0);
    const QColor readOnly(230, 230, 240);
    // Alternate rows lighten the base colour by 50. If the thesis is at index 3, then (3 + 1) % 2
    // == 0 gives the plain read-only colour.
    const QColor expected = (thesis + 1) % 2 == 0 ? readOnly : LightenColor(readOnly, 50);
    for (const char *f : {"TAG", "AUD"})
        EXPECT_EQ(g->CellParams(thesis, g->Columns().ColumnByName(f)).Background, expected) << f;
    // The base colouring's read-only colours; on a lecture the stream number is drawn editable.
    EXPECT_EQ(g->CellParams(thesis, g->Columns().ColumnByName("ST_COUNT")).Background, expected);
    const int lecture = s.rowOf(kDisA, 1, "ГР-1");
    // On a lecture the stream number is editable, so its cell differs from the read-only student
    // count.
    EXPECT_NE(g->CellParams(lecture, g->Columns().ColumnByName("TAG")).Background,
              g->CellParams(lecture, g->Columns().ColumnByName("ST_COUNT")).Background);

    // The other year's stream with the same number stands alone there.
    w->SpinEdit1->setValue(kOtherYear);
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG1").asDouble(), 100);
    // A year without load empties both grids.
    w->SpinEdit1->setValue(kEmptyYear);
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(w->fdsPR->isEmpty());
    // A new row of the other work belongs to the department and year shown, and stays shown.
    TpFIBDataSet *pr = w->fdsPR;
    // The new row gets UNIT_ID and YEAR_ from the department and year shown, and it is written at
    // post.
    pr->append();
    pr->fieldByName("NAME").setValue("Подготовка лабораторного практикума");
    pr->fieldByName("VR_ID").setValue(1);
    pr->post();
    EXPECT_EQ(pr->recordCount(), 1);
    EXPECT_EQ(pr->fieldValue("UNIT_ID").toInt(), 105);
    EXPECT_EQ(pr->fieldValue("YEAR_").toInt(), kEmptyYear);
    // VR_ID 1 is shown through the work-kind lookup.
    EXPECT_EQ(pr->fieldByName("VrNAME").asString(), "Учебно-методическая работа");
    Admin a;
    EXPECT_EQ(a.value("select count(*) from pr where unit_id=105 and year_=:Y", {{"Y", kEmptyYear}}).toInt(), 1);
    // Switching years reads the other work again, so the row disappears in 2030 and comes back in
    // its own year.
    w->SpinEdit1->setValue(kSharesYear);
    EXPECT_TRUE(pr->isEmpty());
    w->SpinEdit1->setValue(kEmptyYear);
    EXPECT_EQ(pr->recordCount(), 1);
}

TEST(Load, FillingFromTheFirstRowStopsAtAnotherDiscipline) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    s.show105(kFillYear);
    TpFIBDataSet *ds = w->fdsLoad;
    // Two lesson rows of the first discipline and one of the second share kind 3, for five rows in
    // all.
    ASSERT_EQ(ds->recordCount(), 5);
    // The teacher of the first row, then a rectangle from it over every row.
    const int top = s.rowOf(kDisA, 1, "ГР-1");
    ASSERT_EQ(top, 0);
    ds->setCurrentRow(top);
    ds->edit();
    ds->fieldByName("PERSON_ID").setValue(2);
    ds->post();
    TDBGridEh *g = w->DBGridEh1;
    const int fio = g->Columns().ColumnByName("FIO")->Index(), tag = g->Columns().ColumnByName("TAG")->Index();
    // The rectangle runs from the stream column to the teacher column over rows 0 to 4, and counts
    // as five whole rows selected.
    g->selectionModel()->select(QItemSelection(g->model()->index(0, tag), g->model()->index(4, fio)),
                                QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(g->SelectedRows(), QList<int>({0, 1, 2, 3, 4}));
    // The first row's teacher is copied down only while the discipline stays the same. Both
    // Аэродинамика rows of kind 3 get teacher 2, and the Баллистика rows keep NULL.
    w->aFill->Execute();
    for (auto [lesson, aud] : {std::pair{3, "ГР-1"}, {3, "ГР-2"}})
        EXPECT_EQ(loadValue("PERSON_ID", kFillYear, kDisA, lesson, aud).toInt(), 2) << aud;
    for (int lesson : {1, 3})
        EXPECT_TRUE(loadValue("PERSON_ID", kFillYear, kDisB, lesson, "ГР-1").isNull()) << lesson;
    // A selection that ends inside the discipline stops at its bottom row.
    ds->setCurrentRow(0);
    ds->edit();
    ds->fieldByName("PERSON_ID").setValue(3);
    ds->post();
    // Rows 0 and 1 only: the fill stops at the selection's bottom, so the ГР-2 row keeps teacher
    // 2.
    g->selectionModel()->select(QItemSelection(g->model()->index(0, fio), g->model()->index(1, fio)),
                                QItemSelectionModel::ClearAndSelect);
    w->ToolButton1Click();
    EXPECT_EQ(loadValue("PERSON_ID", kFillYear, kDisA, 3, "ГР-1").toInt(), 3);
    EXPECT_EQ(loadValue("PERSON_ID", kFillYear, kDisA, 3, "ГР-2").toInt(), 2);
}

TEST(Load, ThesisThemeAndStudentAreSavedAndCleared) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    s.show105(kThesisYear);
    TpFIBDataSet *ds = w->fdsLoad;
    ASSERT_EQ(ds->recordCount(), 1);
    Admin a;
    const int student = a.value("select first 1 id from student order by id").toInt();
    // The guillemets and dash survive in the database, while Ω comes back as '?'.
    const QString theme = "Моделирование обтекания крыла «Ω-1» — версия 2";
    ds->edit();
    ds->fieldByName("SUBJECT").setValue(theme);
    ds->fieldByName("STUDENT_ID").setValue(student);
    ds->post();
    EXPECT_EQ(loadValue("SUBJECT", kThesisYear, kDisA, -200, "ГР-1 №1").toString(),
              QString(theme).replace("Ω", "?"));  // Windows-1251 text
    EXPECT_EQ(loadValue("STUDENT_ID", kThesisYear, kDisA, -200, "ГР-1 №1").toInt(), student);
    // Read back on opening the year again.
    w->SpinEdit1->setValue(kEmptyYear);
    w->SpinEdit1->setValue(kThesisYear);
    EXPECT_EQ(ds->fieldByName("SUBJECT").asString(), QString(theme).replace("Ω", "?"));
    // A theme alone is written too.
    ds->edit();
    ds->fieldByName("SUBJECT").setValue("Расчет траектории");
    ds->post();
    EXPECT_EQ(loadValue("SUBJECT", kThesisYear, kDisA, -200, "ГР-1 №1").toString(), "Расчет траектории");
    // This command clears only the student. The theme written before stays.
    w->MenuItem1->Execute();
    EXPECT_TRUE(loadValue("STUDENT_ID", kThesisYear, kDisA, -200, "ГР-1 №1").isNull());
    EXPECT_EQ(loadValue("SUBJECT", kThesisYear, kDisA, -200, "ГР-1 №1").toString(), "Расчет траектории");
}

TEST(Load, StreamEditorJoinsARowIntoTheStream) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    s.show105(kEditorYear);
    TpFIBDataSet *ds = w->fdsLoad;
    ds->setCurrentRow(s.rowOf(kDisA, 1, "ГР-1"));
    {
        // Rows with first-half hours only, since the current row has none in the second half.
        TfrmTagEditor dlg(*ds, w);
        EXPECT_EQ(dlg.windowTitle(), "Редактор потоков");
        dlg.fdsTags->fetchAll();
        ASSERT_EQ(dlg.fdsTags->recordCount(), 1);
        EXPECT_EQ(dlg.fdsTags->fieldValue("AUDIENCE").toString(), "ГР-2");
        // The new stream number is returned and written to the current row and to the chosen row.
        const int tag = dlg.JoinChosen();
        EXPECT_GT(tag, 0);
        EXPECT_EQ(loadValue("TAG", kEditorYear, kDisA, 1, "ГР-1").toInt(), tag);
        EXPECT_EQ(loadValue("TAG", kEditorYear, kDisA, 1, "ГР-2").toInt(), tag);
    }
    // The window's dataset does not see the join until it is reopened. After that ГР-2 has 36 / 2
    // = 18.
    ds->reopenLocate();
    ds->setCurrentRow(s.rowOf(kDisA, 1, "ГР-2"));
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG1").asDouble(), 18);
    // A stream's row: the rows outside the stream are offered, with hours in either half.
    ds->setCurrentRow(s.rowOf(kDisA, 1, "ГР-3"));
    {
        TfrmTagEditor other(*ds, w);
        other.fdsTags->fetchAll();
        EXPECT_EQ(other.fdsTags->recordCount(), 0);  // ГР-3 has second-half hours only; the others have none
    }
    // The stream number typed in the grid: the stream's other rows are read again with their new shares.
    const int tag = loadValue("TAG", kEditorYear, kDisA, 1, "ГР-1").toInt();
    ds->edit();
    // Typing an existing stream number joins ГР-3 to it at post.
    ds->fieldByName("TAG").setValue(tag);
    ds->post();
    EXPECT_EQ(loadValue("TAG", kEditorYear, kDisA, 1, "ГР-3").toInt(), tag);
    // After post the window reads the stream's rows again, but stays on ГР-3.
    EXPECT_EQ(ds->fieldValue("AUDIENCE").toString(), "ГР-3");
    // Three rows with hours now: 18 second-half hours over 3 gives 6, and ГР-1 gets 36 / 3 = 12.
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG2").asDouble(), 6);
    ds->setCurrentRow(s.rowOf(kDisA, 1, "ГР-1"));
    EXPECT_EQ(ds->fieldByName("TAGS").asInteger(), 3);
    EXPECT_DOUBLE_EQ(ds->fieldByName("TH_TAG1").asDouble(), 12);
}

TEST(Load, DepartmentReportSumsTheSharesByTeacher) {
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    s.show105(kSharesYear);
    // Runs the report item of the department menu and returns its text.
    const QString text = menuReportText(w->miKafedra, "Нагрузка кафедры по преподавателям");
    EXPECT_TRUE(text.contains("Кафедра физики")) << text.toStdString();
    EXPECT_TRUE(text.contains("Аэродинамика (тест)")) << text.toStdString();
    // Rows without a teacher are grouped under this label.
    EXPECT_TRUE(text.contains("не распределено")) << text.toStdString();
    // The totals equal the grid's footers for the same year.
    EXPECT_TRUE(text.contains(QRegularExpression("Всего по кафедре:\\s+56\\s+30"))) << text.toStdString();
    // Column titles are whole words, none broken across lines.
    for (const char *title : {"Дисциплина", "Вид", "Группа", "Сем.", "Поток", "1 полуг.", "2 полуг."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title << "\n" << text.toStdString();
    // The report's variables carry the department and year shown in the window.
    EXPECT_EQ(dmCommonData->frxReport1->variable("Кафедра"), "105");
    EXPECT_EQ(dmCommonData->frxReport1->variable("Год"), QString::number(kSharesYear));
}

// A look at the window as a department sees it, saved to KALMORA_LOAD_SHOTS (run under Xvfb) or
// else to the test's private folder.
TEST(Load, ClerkLook) {
    QString out = qEnvironmentVariable("KALMORA_LOAD_SHOTS");
    // With no folder given, the shots go to the test's private folder.
    if (out.isEmpty())
        out = kalmora::test::privateDir();
    Session s;
    TfrmLoad *w = s.w;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsKafList->locate("ID", 101));
    s.main->showMaximized();
    // Posted layout events are sent before grabbing, so the maximised window is drawn at its final
    // size.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(s.main->grab().save(out + "/load-teaching.png"));
    // The second tab holds the other work.
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(s.main->grab().save(out + "/load-other.png"));
}
