// The disciplines window on the run's demo database, opened from the main window's module action
// by the administrator, a teacher (role PREP) and a department user (role KAFEDRA): plans and grey
// rows, section numbers, the nested programme structure edited at every level, numbering of new
// modules, topics and lessons, the topic's sums after a lesson post, the competence counts, the
// course page, the titles of the inner grids and the work-programmes window.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DisciplineUnit.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "RPDUnit.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "staffmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::menuReportText;

using User = kalmora::test::ServerUser;
// Three users made for this run, each name ending in the process ID. g_kaf's name carries 105, the
// fixture's department. g_kafNone's name has no department number, which the last block of the
// role test relies on.
User g_prep, g_kaf, g_kafNone;
// SetUp picks the smallest PPS ID above 1 and gives that PERSON row the PREP user's login. A
// session of g_prep then belongs to the tutor of kTwoPlans and kProgramme. TearDown writes
// g_tutorLogin back.
int g_tutor = 0;  // the teacher's PERSON row
QVariant g_tutorLogin;  // its login before the test
// The fixture's disciplines (department 105): in no plan, in two plans, a section, and one with a
// programme whose topic has lessons 1 to 5.
const QString kNoPlan = "ТСТ.Д.0", kTwoPlans = "ТСТ.Д.2", kSection = "ТСТ.Д.С", kProgramme = "ТСТ.Д.П";
// The two smallest plan codes, so g_planA sorts before g_planB. The plans-column check sorts the
// cell's parts and expects "A, B" in exactly that order.
QString g_planA, g_planB;

// Runs once around all tests. SetUp writes its rows with "update or insert", so a second run on
// the same database reuses them instead of failing on duplicates. TearDown only restores the login
// and drops the users; the discipline and programme rows stay.
class Env : public ::testing::Environment {
public:
    // Order matters: users exist before the tutor's login is switched to the PREP name, and
    // disciplines exist before plan hours, programmes and competences refer to their codes.
    // Program preparation and module registration come last.
    void SetUp() override {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        Admin a;
        g_prep = kalmora::test::createUser(a, "KWD_P" + pid, "PREP");
        g_kaf = kalmora::test::createUser(a, "KWD_105_" + pid, "KAFEDRA");
        g_kafNone = kalmora::test::createUser(a, "KWD_X_" + pid, "KAFEDRA");
        // Read before the login update so the previous login can be saved.
        g_tutor = a.value("select min(ID) from PPS where ID > 1").toInt();
        g_tutorLogin = a.value("select LOGIN from PERSON where ID = :ID", {{"ID", g_tutor}});
        // This is the link the teacher test depends on: the PREP login now names the PERSON row
        // used as TUTOR below.
        a.db.execute("update PERSON set LOGIN = :L where ID = :ID", {{"L", g_prep.name}, {"ID", g_tutor}});
        g_planA = a.value("select min(CODE) from PLAN_").toString();
        g_planB = a.value("select min(CODE) from PLAN_ where CODE > :A", {{"A", g_planA}}).toString();
        // All four disciplines share speciality 230100, cycle 'ЕН', component 'Ф' and chair 105.
        // Only the discipline number, partition and tutor differ; a null QVariant leaves TUTOR
        // empty.
        auto dis = [&](const QString &code, int num, int partition, QVariant tutor) {
            a.db.execute("update or insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, "
                         "PARTITION_ID, NAME, CHAIR, TUTOR) values (:C, 230100, 'ЕН', 'Ф', :N, :P, :NAME, 105, :T)",
                         {{"C", code}, {"N", num}, {"P", partition}, {"NAME", "Тестовая " + code}, {"T", tutor}});
        };
        // No tutor and no plan hours: shown grey, and its course button is disabled in the course
        // test.
        dis(kNoPlan, 95, 0, QVariant());
        dis(kTwoPlans, 96, 0, g_tutor);
        // Partition 2 makes this a section, so its partition cell reads "2" and the row is grey.
        dis(kSection, 97, 2, QVariant());
        dis(kProgramme, 98, 0, g_tutor);
        // Ten hours of lesson form 1 in both plans give kTwoPlans the PLANS cell "A, B"; kNoPlan
        // gets no hours and an empty cell.
        for (const QString &plan : {g_planA, g_planB})
            a.db.execute("update or insert into PLAN_DIS_HOUR (PLAN_CODE, DIS, LESSON_FORM, HOURS_COUNT, S01) values (:P, :D, 1, 10, 10)",
                         {{"P", plan}, {"D", kTwoPlans}});
        // Plan A's programme: module 1 (semester 1), topic 1, then five lessons of form 1 with 2
        // hours each. That gives the report "Итого по модулю 1: 10" and "Всего по программе: 10"
        // (5 × 2).
        a.db.execute("update or insert into RPD (PLAN_CODE, DIS) values (:P, :D)", {{"P", g_planA}, {"D", kProgramme}});
        a.db.execute("update or insert into MODULE (PLAN_CODE, DIS_CODE, N, SEMESTER, TITLE) values (:P, :D, 1, 1, 'Модуль')",
                     {{"P", g_planA}, {"D", kProgramme}});
        a.db.execute("update or insert into SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N, TITLE) values (:P, :D, 1, 1, 'Тема')",
                     {{"P", g_planA}, {"D", kProgramme}});
        // Lessons 1 to 5 are what the numbering test counts: with these present, a new lesson gets
        // 6.
        for (int n = 1; n <= 5; ++n)
            a.db.execute("update or insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, TITLE, H) "
                         "values (:P, :D, 1, 1, :N, 1, :T, 2)",
                         {{"P", g_planA}, {"D", kProgramme}, {"N", n}, {"T", QStringLiteral("Лекция %1").arg(n)}});
        // The programme's texts and one book; a second programme of another plan with a lesson of
        // its own.
        a.db.execute("update DISCIPLINE set TARGETS = 'Цели тестовой программы', PLACE = 'Место тестовой программы', "
                     "ANNOTATION = 'Аннотация тестовой программы' where CODE = :D",
                     {{"D", kProgramme}});
        // The book is the highest BOOK ID at setup time, with class 1 and order 1. The report test
        // finds it again by those two values, newest ID first.
        a.db.execute("update or insert into DPB (DIS_CODE, PLAN_CODE, BOOK_ID, CLASS_ID, ORD) "
                     "values (:D, :P, (select max(ID) from BOOK), 1, 1)",
                     {{"P", g_planA}, {"D", kProgramme}});
        // Plan B's programme has one lesson of form 3 with 4 hours. Its report must total 4, and
        // nothing of it may show in plan A's report.
        a.db.execute("update or insert into RPD (PLAN_CODE, DIS) values (:P, :D)", {{"P", g_planB}, {"D", kProgramme}});
        a.db.execute("update or insert into MODULE (PLAN_CODE, DIS_CODE, N, SEMESTER, TITLE) "
                     "values (:P, :D, 1, 3, 'Модуль другого плана')",
                     {{"P", g_planB}, {"D", kProgramme}});
        a.db.execute("update or insert into SUBJECT (PLAN_CODE, DIS_CODE, MODULE_N, N, TITLE) values (:P, :D, 1, 1, 'Тема')",
                     {{"P", g_planB}, {"D", kProgramme}});
        a.db.execute("update or insert into LESSON (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, LF, TITLE, H) "
                     "values (:P, :D, 1, 1, 1, 3, 'Занятие другого плана', 4)",
                     {{"P", g_planB}, {"D", kProgramme}});
        // Competences: the programme's discipline forms two; a lesson of another discipline forms
        // the first as well.
        const QString c1 = a.value("select min(CODE) from COMPETENCE where SPEC_ID = 230100").toString();
        // The next competence code of speciality 230100 after c1; the programme gets both.
        const QString c2 = a.value("select min(CODE) from COMPETENCE where SPEC_ID = 230100 and CODE > :C", {{"C", c1}}).toString();
        // Two DIS_COMP rows, so the work-programmes window shows two competences for kProgramme.
        for (const QString &c : {c1, c2})
            a.db.execute("update or insert into DIS_COMP (DIS_CODE, COMPETENCE_CODE, SPEC_ID) values (:D, :C, 230100)",
                         {{"D", kProgramme}, {"C", c}});
        // Lessons 1 and 2 of plan A both form c1. c1's lesson count within the discipline is
        // therefore 2, which the competence test expects.
        for (int n : {1, 2})
            a.db.execute("update or insert into LESSON_COMP (PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N, COMPETENCE_CODE) "
                         "values (:P, :D, 1, 1, :N, :C)",
                         {{"P", g_planA}, {"D", kProgramme}, {"N", n}, {"C", c1}});
        kalmora::test::prepareProgram();
        RegisterStaffModules();
    }
    // Puts the tutor's login back before dropping the users whose name it carried.
    void TearDown() override {
        Admin a;
        a.db.execute("update PERSON set LOGIN = :L where ID = :ID", {{"L", g_tutorLogin}, {"ID", g_tutor}});
        for (const User *u : {&g_prep, &g_kaf, &g_kafNone})
            kalmora::test::dropUser(a, u->name);
    }
};
// Registering at namespace scope makes gtest run Env before the first test. gtest owns and deletes
// the object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The program started by a user (SYSDBA when none is given), with the disciplines window open.
class Session {
public:
    // Starts the data module under "KWDIS" with the user's login, or the default login when none
    // is given. It then shows the main window and opens module 4, the disciplines window. fetchAll
    // loads every row so recordCount can be compared with a count(*) on the table.
    explicit Session(const User *user = nullptr) {
        data = kalmora::test::startDataModule("KWDIS", user ? kalmora::test::loginOf(*user) : kalmora::test::Login{});
        main = kalmora::test::showMainWindow(data.get());
        w = kalmora::test::openModule<TfrmDiscipline>(main.get(), 4);
        if (w)
            w->fdsDiscipline->fetchAll();
    }
    // Closes the work-programmes window (if a test opened it) and the disciplines window first.
    // Only then does it release the main window and, last, the data module: the reverse of the
    // order they were made in.
    ~Session() {
        for (QWidget *win : {static_cast<QWidget *>(frmRPD.data()), static_cast<QWidget *>(w)})
            if (win)
                kalmora::test::closeModule(win);
        main.reset();
        data.reset();
    }
    // Moves the discipline cursor to the row with that CODE; returns false when the user cannot
    // see it.
    bool go(const QString &code) { return w->fdsDiscipline->locate("CODE", code); }
    std::unique_ptr<TdmCommonData> data;
    std::unique_ptr<TfrmMain> main;
    TfrmDiscipline *w = nullptr;
};

// Collects the addresses given to the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the scheme handler, in arrival order; the course test expects exactly
    // one.
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" passed to QDesktopServices::setUrlHandler. The moc
    // include at the end makes it callable by name.
    void open(const QUrl &url) { urls << url; }
};

// Reads CODE by column index for every fetched row, without moving the dataset's cursor.
QStringList codes(TpFIBDataSet *ds) {
    QStringList out;
    const int col = ds->fieldByName("CODE").index();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, col).toString();
    return out;
}

// Opens the panels from the discipline down to the lesson, on the programme's first rows.
void openStructure(Session &s) {
    // Each locate must come before the panel on that row is opened, since a panel shows the
    // current row's children. The chain is discipline, programmes page 0, plan A's programme,
    // module 1, topic 1, and then the lesson grid's own panel.
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(s.go(kProgramme));
    ASSERT_TRUE(w->DBGridEh1->OpenRowDetailPanel());
    w->PageControl1->setCurrentIndex(0);
    ASSERT_TRUE(w->fdsRPD->locate("PLAN_CODE", g_planA));
    ASSERT_TRUE(w->DBGridEh3->OpenRowDetailPanel());
    ASSERT_TRUE(w->fdsModule->locate("N", 1));
    ASSERT_TRUE(w->DBGridEh4->OpenRowDetailPanel());
    ASSERT_TRUE(w->fdsSubject->locate("N", 1));
    ASSERT_TRUE(w->DBGridEh5->OpenRowDetailPanel());
    // Opens the panel of the current lesson, which holds the lesson-competence grid DBGridEh7.
    ASSERT_TRUE(w->DBGridEh6->OpenRowDetailPanel());
    // Lets the nested panels lay out before tests read geometry or visibility.
    QApplication::processEvents();
}

} // namespace

// Module 4 is the disciplines window and 15 the work programmes. A Session then reads the plans,
// section number and colour of three fixture rows.
TEST(Discipline, PlansGreyRowsAndSectionNumbers) {
    EXPECT_EQ(ModuleWindowClassName(4), "TfrmDiscipline");
    EXPECT_EQ(ModuleWindowActionName(4), "aDiscipline");
    EXPECT_EQ(ModuleWindowClassName(15), "TfrmRPD");
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Дисциплины");
    TDBGridEh *g = w->DBGridEh1;
    auto plansCol = g->Columns().ColumnByName("PLANS");
    auto partCol = g->Columns().ColumnByName("PARTITION_ID");
    auto nameCol = g->Columns().ColumnByName("NAME");
    ASSERT_TRUE(plansCol && partCol && nameCol);
    struct Case {
        QString code, plans, partition;
        bool grey;
    } cases[] = {{kNoPlan, "", "", true}, {kTwoPlans, g_planA + ", " + g_planB, "", false}, {kSection, "", "2", true}};
    for (const Case &c : cases) {
        ASSERT_TRUE(s.go(c.code)) << c.code.toStdString();
        const int row = w->fdsDiscipline->currentRow();
        // Split and sorted so the check does not depend on the order the window joins plan codes
        // in.
        QStringList plans = g->CellText(row, plansCol).split(", ", Qt::SkipEmptyParts);
        plans.sort();
        EXPECT_EQ(plans.join(", "), c.plans) << c.code.toStdString();
        EXPECT_EQ(g->CellText(row, partCol), c.partition) << c.code.toStdString();
        // The colour handler is called directly with black preset. The row counts as grey only if
        // the handler itself set gray.
        TCellParamsEh p;
        p.Row = row;
        p.grid = g;
        p.FontColor = Qt::black;
        w->DBGridEh1GetCellParams(*g, nameCol, p);
        EXPECT_EQ(p.FontColor == QColor(Qt::gray), c.grey) << c.code.toStdString();
    }
    // The titles of the disciplines and the specialities' lookup.
    EXPECT_EQ(g->Columns().ColumnByName("CODE")->TitleCaption(), "Коды дисциплины|Код полный");
    EXPECT_EQ(g->Columns().ColumnByName("SpecName")->TitleCaption(), "Специальность");
    ASSERT_TRUE(s.go(kNoPlan));
    EXPECT_TRUE(w->fdsDiscipline->fieldByName("SpecName").asString().endsWith("(230100)"));
}

// Edits and posts a text at each of the four levels and checks the table. It then adds a lesson
// competence, a book and an equipment row, undoing each.
TEST(Discipline, EveryLevelOfTheProgrammeEditsAndPosts) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    openStructure(s);
    Admin a;
    // All five panels opened by openStructure must still be visible, and the lesson-competence
    // grid with them.
    for (TDBGridEh *g : {w->DBGridEh1, w->DBGridEh3, w->DBGridEh4, w->DBGridEh5, w->DBGridEh6})
        EXPECT_TRUE(g->RowDetailPanel().Visible()) << g->objectName().toStdString();
    EXPECT_TRUE(w->DBGridEh7->isVisible());
    // Discipline, module, topic and lesson: a text edited and posted is in the table.
    struct Level {
        TpFIBDataSet *ds;
        const char *field;
        QString check;
    } levels[] = {
        {w->fdsDiscipline, "ACRONYM", "select ACRONYM from DISCIPLINE where CODE = :D"},
        {w->fdsModule, "TITLE", "select TITLE from MODULE where DIS_CODE = :D and PLAN_CODE = :P and N = 1"},
        {w->fdsSubject, "TITLE", "select TITLE from SUBJECT where DIS_CODE = :D and PLAN_CODE = :P and MODULE_N = 1 and N = 1"},
        {w->fdsLesson, "TITLE",
         "select TITLE from LESSON where DIS_CODE = :D and PLAN_CODE = :P and MODULE_N = 1 and SUBJECT_N = 1 and N = 1"},
    };
    // The levels go from discipline down to lesson. Each posted value is read back with the
    // programme's code and plan A.
    for (const Level &l : levels) {
        // The lesson check query reads N = 1, so the lesson cursor is placed there explicitly
        // before the edit.
        if (l.ds == w->fdsLesson) {
            ASSERT_TRUE(l.ds->locate("N", 1));
        }
        l.ds->edit();
        // The dataset's objectName makes each level's text distinct, so a post landing in the
        // wrong table would not pass.
        l.ds->fieldByName(l.field).setValue(QStringLiteral("Изменено: %1").arg(l.ds->objectName()));
        l.ds->post();
        EXPECT_EQ(a.value(l.check, {{"D", kProgramme}, {"P", g_planA}}).toString(),
                  QStringLiteral("Изменено: %1").arg(l.ds->objectName()));
    }
    // The lesson's competence: a new row takes the lesson's keys.
    const QString c2 = a.value("select max(COMPETENCE_CODE) from DIS_COMP where DIS_CODE = :D", {{"D", kProgramme}}).toString();
    ASSERT_TRUE(w->fdsLesson->locate("N", 1));
    const int before = w->fdsLessonComp->recordCount();
    // Only the competence code is set; the query below shows that plan, discipline, module, topic
    // and lesson keys came from the lesson row above.
    w->fdsLessonComp->append();
    w->fdsLessonComp->fieldByName("COMPETENCE_CODE").setValue(c2);
    w->fdsLessonComp->post();
    EXPECT_EQ(w->fdsLessonComp->recordCount(), before + 1);
    EXPECT_EQ(a.value("select count(*) from LESSON_COMP where DIS_CODE = :D and PLAN_CODE = :P and MODULE_N = 1 and SUBJECT_N = 1 "
                      "and LESSON_N = 1 and COMPETENCE_CODE = :C",
                      {{"D", kProgramme}, {"P", g_planA}, {"C", c2}})
                  .toInt(),
              1);
    // Removes the row so later tests see lesson 1 with c1 only.
    w->fdsLessonComp->deleteRecord();
    // The books of the programme: a book added and its copies read with it.
    w->PageControl2->setCurrentIndex(1);
    const int book = a.value("select min(ID) from BOOK").toInt();
    w->fdsDPB->append();
    w->fdsDPB->fieldByName("BOOK_ID").setValue(book);
    w->fdsDPB->post();
    EXPECT_EQ(a.value("select count(*) from DPB where DIS_CODE = :D and PLAN_CODE = :P and BOOK_ID = :B",
                      {{"D", kProgramme}, {"P", g_planA}, {"B", book}})
                  .toInt(),
              1);
    w->fdsDPB->deleteRecord();
    // Equipment is edited by its three-column key.
    w->pFIBDataSet1->append();
    w->pFIBDataSet1->fieldByName("CLASSTMC_ID").setValue(1);
    w->pFIBDataSet1->fieldByName("LF").setValue(1);
    w->pFIBDataSet1->post();
    w->pFIBDataSet1->edit();
    w->pFIBDataSet1->fieldByName("LF").setValue(2);
    w->pFIBDataSet1->post();
    EXPECT_EQ(a.value("select list(LF) from DIS_CLASSTMC where DIS_CODE = :D", {{"D", kProgramme}}).toString(), "2");
    w->pFIBDataSet1->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from DIS_CLASSTMC where DIS_CODE = :D", {{"D", kProgramme}}).toInt(), 0);
}

// Works on plan A's topic 1, whose five lessons carry numbers 1 to 5.
TEST(Discipline, NewLessonsTakeTheNextFreeNumberAndTheTopicSumsFollow) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    openStructure(s);
    TpFIBDataSet *lessons = w->fdsLesson;
    ASSERT_EQ(lessons->recordCount(), 5);
    // The topic's H sum before the new lesson; the fixture gives it 10.
    const int hoursBefore = w->fdsSubject->fieldByName("H").asInteger();
    // On lesson 3, with 4 and 5 taken: 6.
    ASSERT_TRUE(lessons->locate("N", 3));
    lessons->insert();
    EXPECT_EQ(lessons->fieldByName("N").asInteger(), 6);
    EXPECT_EQ(lessons->fieldByName("H").asInteger(), 2);
    EXPECT_EQ(lessons->fieldByName("LF").asInteger(), 1);
    lessons->fieldByName("TITLE").setValue("Новое занятие");
    lessons->post();
    // The topic row was read again: its sum counts the new lesson's two hours.
    EXPECT_EQ(w->fdsSubject->fieldByName("H").asInteger(), hoursBefore + 2);
    // On the last lesson the next number follows it.
    ASSERT_TRUE(lessons->locate("N", 6));
    lessons->insert();
    EXPECT_EQ(lessons->fieldByName("N").asInteger(), 7);
    lessons->cancel();
    // A new topic after topic 1 is 2; a new module in its programme is 2.
    w->fdsSubject->insert();
    EXPECT_EQ(w->fdsSubject->fieldByName("N").asInteger(), 2);
    w->fdsSubject->cancel();
    w->fdsModule->insert();
    EXPECT_EQ(w->fdsModule->fieldByName("N").asInteger(), 2);
    w->fdsModule->fieldByName("TITLE").setValue("Второй модуль");
    // The module cursor now stands on module 2, which has no topics yet.
    w->fdsModule->post();
    // An empty topic list gives 1.
    ASSERT_EQ(w->fdsSubject->recordCount(), 0);
    w->fdsSubject->insert();
    EXPECT_EQ(w->fdsSubject->fieldByName("N").asInteger(), 1);
    w->fdsSubject->cancel();
    // Cleanup must go down in order: module 2 removed, back to module 1 and topic 1, and only then
    // can lesson 6 be found and deleted. That leaves five lessons for the other tests.
    w->fdsModule->deleteRecord();
    ASSERT_TRUE(w->fdsModule->locate("N", 1));
    ASSERT_TRUE(w->fdsSubject->locate("N", 1));
    ASSERT_TRUE(lessons->locate("N", 6));
    lessons->deleteRecord();
}

// The clerk clicks a lesson, presses Ins and types the new lesson's title from the keyboard: the
// keys go into the new lesson only (not into the topic's number above it), and it is stored.
TEST(Discipline, ALessonTypedFromTheKeyboardGoesIntoTheNewLessonOnly) {
    // Drives the lesson grid with real mouse and key events, then checks both the lesson and the
    // topic in the datasets and in the table.
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    openStructure(s);
    // Key clicks go to the focus widget, which only takes input once the main window is active.
    s.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.main.get()));
    TDBGridEh *g = w->DBGridEh6;
    TColumnEh *title = g->Columns().ColumnByName("TITLE");
    ASSERT_TRUE(title);
    ASSERT_TRUE(w->fdsLesson->locate("N", 2));
    QApplication::processEvents();
    // The title cell of lesson 2 in the lesson grid; clicking it must give the grid the focus.
    const QRect cell = g->visualRect(g->model()->index(w->fdsLesson->currentRow(), g->logicalOf(title)));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(g->hasFocus());
    // The topic's title and number before typing, to show later that no key reached it.
    const QString topic = w->fdsSubject->fieldByName("TITLE").asString();
    const int topicN = w->fdsSubject->fieldByName("N").asInteger();
    // Insert on the focused lesson grid must open a new lesson, not a new topic.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    ASSERT_EQ(w->fdsLesson->state(), TpFIBDataSet::State::Insert);
    const int n = w->fdsLesson->fieldByName("N").asInteger();
    // Puts the grid on the title column of the new row so the typed letters go into TITLE.
    g->setCurrentIndex(g->model()->index(w->fdsLesson->currentRow(), g->logicalOf(title)));
    for (const char *key : {"P", "r", "a", "k", "t", "i", "k", "a"})
        QTest::keyClicks(QApplication::focusWidget(), key);
    // Tab leaves the cell, which writes the editor's text into the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(w->fdsLesson->fieldByName("TITLE").asString(), "Praktika");
    // The topic dataset stayed in browse mode, its number and title are the same, and its grid has
    // no open editor.
    EXPECT_EQ(w->fdsSubject->state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(w->fdsSubject->fieldByName("N").asInteger(), topicN);
    EXPECT_EQ(w->fdsSubject->fieldByName("TITLE").asString(), topic);
    EXPECT_FALSE(w->DBGridEh5->EditorMode());
    w->fdsLesson->post();
    Admin a;
    EXPECT_EQ(a.value("select TITLE from LESSON where DIS_CODE = :D and PLAN_CODE = :P and MODULE_N = 1 and SUBJECT_N = 1 "
                      "and N = :N",
                      {{"D", kProgramme}, {"P", g_planA}, {"N", n}})
                  .toString(),
              "Praktika");
    EXPECT_EQ(a.value("select TITLE from SUBJECT where DIS_CODE = :D and PLAN_CODE = :P and MODULE_N = 1 and N = 1",
                      {{"D", kProgramme}, {"P", g_planA}})
                  .toString(),
              topic);
    // Removes the typed lesson so topic 1 keeps its five lessons.
    ASSERT_TRUE(w->fdsLesson->locate("N", n));
    w->fdsLesson->deleteRecord();
}

// c1's lesson count counts only this discipline's lessons. The list offered for lesson competences
// holds only the discipline's own competences.
TEST(Discipline, CompetenceCountsStayWithinTheDiscipline) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    Admin a;
    const QString c1 = a.value("select min(COMPETENCE_CODE) from DIS_COMP where DIS_CODE = :D", {{"D", kProgramme}}).toString();
    // Another discipline's lesson forms the same competence.
    ASSERT_TRUE(s.go(kProgramme));
    ASSERT_TRUE(w->fdsCompet->locate("COMPETENCE_CODE", c1));
    // 2 comes from the fixture's lessons 1 and 2, even though the next check shows other
    // disciplines' lessons also form c1.
    EXPECT_EQ(w->fdsCompet->fieldByName("LCOUNT").asInteger(), 2);
    EXPECT_GT(a.value("select count(*) from LESSON_COMP where COMPETENCE_CODE = :C and DIS_CODE <> :D", {{"C", c1}, {"D", kProgramme}})
                  .toInt(),
              0);
    // The competence name reads "code - text".
    EXPECT_TRUE(w->fdsCompet->fieldByName("CompName").asString().startsWith(c1 + " - "));
    // The lesson competences offer the discipline's own competences only.
    openStructure(s);
    TColumnEh *col = w->DBGridEh7->Columns().ColumnByName("COMPETENCE_CODE");
    ASSERT_TRUE(col);
    // LIST joins with commas by default. After ordering in the subquery, this gives the sorted
    // codes to compare with the column's sorted key list.
    QStringList own = a.value("select list(COMPETENCE_CODE) from (select COMPETENCE_CODE from DIS_COMP where DIS_CODE = :D "
                              "order by 1)",
                              {{"D", kProgramme}})
                          .toString()
                          .split(",");
    QStringList keys = col->KeyList();
    keys.sort();
    EXPECT_EQ(keys, own);
}

// Checks the competences page's columns and adds a competence by picking it from the in-place
// combo box, then removes it.
TEST(Discipline, CompetencesPageChoosesAmongTheSpecialitysCompetences) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    Admin a;
    ASSERT_TRUE(s.go(kProgramme));
    ASSERT_TRUE(w->DBGridEh1->OpenRowDetailPanel());
    w->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    TDBGridEh *g = w->DBGridEh2;
    QStringList titles;
    for (TColumnEh *c : g->VisibleColumns())
        titles << c->TitleCaption();
    EXPECT_EQ(titles, QStringList({"Компетенция", "Кол-во занятий"}));
    // A competence chosen in the grid's list: the list holds the speciality's competences in
    // their order, the row keeps the chosen code with the discipline's code and speciality.
    const QString fresh = a.value("select first 1 CODE from COMPETENCE c where SPEC_ID = 230100 and not exists "
                                  "(select 1 from DIS_COMP dc where dc.DIS_CODE = :D and dc.COMPETENCE_CODE = c.CODE) "
                                  "order by CLASS, ORD",
                                  {{"D", kProgramme}})
                              .toString();
    ASSERT_FALSE(fresh.isEmpty());
    const int before = w->fdsCompet->recordCount();
    w->fdsCompet->append();
    // F2 on the selected CompName column opens the in-place editor, expected to be a combo box.
    g->SetSelectedColumn(g->Columns().ColumnByName("CompName"));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    auto *box = qobject_cast<QComboBox *>(g->InplaceEditor());
    ASSERT_TRUE(box);
    // The list holds every competence of speciality 230100, whether or not the discipline already
    // forms it. Its first item matches the CLASS, ORD order as "code - text".
    EXPECT_EQ(box->count(), a.value("select count(*) from COMPETENCE where SPEC_ID = 230100").toInt());
    const QString first = a.value("select first 1 CODE||' - '||TEXT from COMPETENCE where SPEC_ID = 230100 order by CLASS, ORD")
                              .toString();
    EXPECT_EQ(box->itemText(0), first);
    // Matching on the code followed by " - " picks this code, not a longer code that starts with
    // it.
    const int pos = box->findText(fresh + " - ", Qt::MatchStartsWith);
    ASSERT_GE(pos, 0);
    box->setCurrentIndex(pos);
    QTest::keyClick(box, Qt::Key_Return);
    // Return closes the editor. The wait ends once the grid has no in-place editor, after the
    // choice has reached the field.
    ASSERT_TRUE(QTest::qWaitFor([g] { return !g->InplaceEditor(); }));
    EXPECT_EQ(w->fdsCompet->fieldByName("COMPETENCE_CODE").asString(), fresh);
    w->fdsCompet->post();
    EXPECT_EQ(w->fdsCompet->recordCount(), before + 1);
    // The speciality was filled in from the discipline, not chosen in the list.
    EXPECT_EQ(a.value("select SPEC_ID from DIS_COMP where DIS_CODE = :D and COMPETENCE_CODE = :C", {{"D", kProgramme}, {"C", fresh}})
                  .toInt(),
              230100);
    EXPECT_TRUE(w->fdsCompet->fieldByName("CompName").asString().startsWith(fresh + " - "));
    // A fresh competence has no lessons, so its count field reads "0".
    EXPECT_EQ(w->fdsCompet->fieldByName("LCOUNT").asString(), "0");
    w->fdsCompet->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from DIS_COMP where DIS_CODE = :D and COMPETENCE_CODE = :C", {{"D", kProgramme}, {"C", fresh}})
                  .toInt(),
              0);
}

// Sets the course site's base address in the program settings and routes https URLs to the
// catcher. The edit button of the ACRONYM column must then open the programme's course page.
TEST(Discipline, CoursePageAndItsButton) {
    programSettings().WriteString("СДО", "Адрес", "https://sdo.test.local/");
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    ASSERT_TRUE(s.go(kProgramme));
    // Update reevaluates the action's enabled state for the current row, which has a tutor.
    w->BrowseURL1->Update();
    EXPECT_TRUE(w->BrowseURL1->isEnabled());
    bool handled = false;
    w->DBGridEh1Columns8EditButtonClick(*w->DBGridEh1, w->DBGridEh1->Columns().ColumnByName("ACRONYM"), nullptr, handled);
    ASSERT_EQ(catcher.urls.size(), 1);
    // The code is sent percent-encoded in UTF-8 in the idnumber parameter after the base address;
    // the decoded query gives back the plain code.
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded),
              "https://sdo.test.local/course/view.php?idnumber=%D0%A2%D0%A1%D0%A2.%D0%94.%D0%9F");
    EXPECT_EQ(catcher.urls[0].query(QUrl::FullyDecoded), "idnumber=" + kProgramme);
    // Without a tutor the button is disabled and does nothing.
    ASSERT_TRUE(s.go(kNoPlan));
    w->BrowseURL1->Update();
    EXPECT_FALSE(w->BrowseURL1->isEnabled());
    w->DBGridEh1Columns8EditButtonClick(*w->DBGridEh1, w->DBGridEh1->Columns().ColumnByName("ACRONYM"), nullptr, handled);
    EXPECT_EQ(catcher.urls.size(), 1);
    // Removes the handler and the setting so later tests run without a course site.
    QDesktopServices::unsetUrlHandler("https");
    programSettings().DeleteKey("СДО", "Адрес");
}

// Each block ends its Session before the next user logs in.
TEST(Discipline, TeacherSeesOwnRowsAndDepartmentItsDepartment) {
    {
        Session s(&g_prep);
        ASSERT_TRUE(s.w);
        const QStringList seen = codes(s.w->fdsDiscipline);
        Admin a;
        // The teacher sees exactly the disciplines whose TUTOR is the PERSON row given the PREP
        // login in SetUp. kNoPlan, with no tutor, is not among them.
        EXPECT_EQ(seen.size(), a.value("select count(*) from DISCIPLINE where TUTOR = :T", {{"T", g_tutor}}).toInt());
        EXPECT_TRUE(seen.contains(kProgramme) && seen.contains(kTwoPlans));
        EXPECT_FALSE(seen.contains(kNoPlan));
    }
    {
        Session s(&g_kaf);
        ASSERT_TRUE(s.w);
        Admin a;
        // The department user whose name carries 105 sees exactly chair 105's disciplines.
        EXPECT_EQ(s.w->fdsDiscipline->recordCount(), a.value("select count(*) from DISCIPLINE where CHAIR = 105").toInt());
        EXPECT_TRUE(codes(s.w->fdsDiscipline).contains(kNoPlan));
    }
    {
        // A department user without a number in the name sees every discipline, without an error.
        Session s(&g_kafNone);
        ASSERT_TRUE(s.w);
        Admin a;
        // With no department number in the name, the window shows every row of DISCIPLINE.
        EXPECT_EQ(s.w->fdsDiscipline->recordCount(), a.value("select count(*) from DISCIPLINE").toInt());
    }
}

// The inner grids' headers are hidden until the N4 menu item is checked. The work-programmes
// window is then opened from the window's own action.
TEST(Discipline, TitlesMenuAndTheWorkProgrammesWindow) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    EXPECT_EQ(Tag(w->miRDP->menuAction()), 12346);
    EXPECT_EQ(w->miRDP->title(), "Рабочая программа");
    // Topic, lesson and lesson-competence grids hide their headers by default; the module grid's
    // header stays visible whatever N4's state.
    for (TDBGridEh *g : {w->DBGridEh5, w->DBGridEh6, w->DBGridEh7})
        EXPECT_FALSE(g->horizontalHeader()->isVisibleTo(g));
    w->N4->setChecked(true);
    for (TDBGridEh *g : {w->DBGridEh5, w->DBGridEh6, w->DBGridEh7})
        EXPECT_TRUE(g->horizontalHeader()->isVisibleTo(g));
    w->N4->setChecked(false);
    EXPECT_FALSE(w->DBGridEh6->horizontalHeader()->isVisibleTo(w->DBGridEh6));
    EXPECT_TRUE(w->DBGridEh4->horizontalHeader()->isVisibleTo(w->DBGridEh4));
    // The command of the window opens the work programmes.
    w->aRPD->Execute();
    QApplication::processEvents();
    ASSERT_TRUE(frmRPD);
    TfrmRPD *r = frmRPD;
    EXPECT_EQ(r->windowTitle(), "Рабочие программы дисциплин");
    ASSERT_TRUE(r->fdsRPD->active());
    ASSERT_TRUE(r->fdsRPD->locate("CODE", kProgramme));
    ASSERT_TRUE(r->DBGridEh1->OpenRowDetailPanel());
    // The fixture's two DIS_COMP rows for the programme.
    EXPECT_EQ(r->fdsCompet->recordCount(), 2);
    // Its competences page has a navigator of no dataset: a row of disabled buttons.
    EXPECT_EQ(r->DBNavigator1->DataSource(), nullptr);
    EXPECT_FALSE(r->DBNavigator1->Button(TDBNavigator::nbNext)->isEnabled());
    EXPECT_LE(r->DBNavigator1->height(), 30);
    EXPECT_EQ(r->DBGridEh1->Columns().ColumnByName("FIO")->TitleCaption(), "Преподаватель|фамилия и инициалы");
}

// Uses kTwoPlans, which the fixture gives no competences, so both rows here are the test's own.
TEST(Discipline, WorkProgrammesChangeTheCompetenceOfOneSpecialityOnly) {
    // The discipline forms the same competence code for two specialities: an edit and a delete
    // in the work-programmes window touch the row of one speciality only.
    Admin a;
    // The smallest other speciality; 0 would mean the demo database has only one.
    const int other = a.value("select min(SPEC_ID) from COMPETENCE where SPEC_ID <> 230100").toInt();
    ASSERT_NE(other, 0);
    const QString c1 = a.value("select min(CODE) from COMPETENCE where SPEC_ID = 230100").toString();
    const QString c2 = a.value("select min(CODE) from COMPETENCE where SPEC_ID = 230100 and CODE > :C", {{"C", c1}}).toString();
    // The other speciality gets c1 only if it lacks it. The cleanup deletes it again only in that
    // case, so a competence already in the database is kept.
    const bool added = a.count("select count(*) from COMPETENCE where SPEC_ID = :S and CODE = :C", {{"S", other}, {"C", c1}}) == 0;
    if (added)
        a.exec("insert into COMPETENCE (SPEC_ID, CODE, TEXT) values (:S, :C, 'Компетенция другой специальности')",
               {{"S", other}, {"C", c1}});
    for (const int speciality : {230100, other})
        a.exec("insert into DIS_COMP (DIS_CODE, COMPETENCE_CODE, SPEC_ID) values (:D, :C, :S)",
               {{"D", kTwoPlans}, {"C", c1}, {"S", speciality}});
    // The discipline's rows as "code speciality", ordered by speciality and then text,
    // comma-joined by LIST and split back.
    auto rows = [&] {
        return a.value("select list(R, ',') from (select COMPETENCE_CODE || ' ' || SPEC_ID R from DIS_COMP"
                       " where DIS_CODE = :D order by SPEC_ID, 1)",
                       {{"D", kTwoPlans}})
            .toString()
            .split(',', Qt::SkipEmptyParts);
    };
    {
        Session s;
        ASSERT_TRUE(s.w);
        s.w->aRPD->Execute();
        QApplication::processEvents();
        ASSERT_TRUE(frmRPD);
        TfrmRPD *r = frmRPD;
        ASSERT_TRUE(r->fdsRPD->locate("CODE", kTwoPlans));
        ASSERT_TRUE(r->DBGridEh1->OpenRowDetailPanel());
        ASSERT_EQ(r->fdsCompet->recordCount(), 2);
        ASSERT_TRUE(r->fdsCompet->locate("SPEC_ID", 230100));
        r->fdsCompet->edit();
        r->fdsCompet->fieldByName("COMPETENCE_CODE").setValue(c2);
        r->fdsCompet->post();
        // The expected order follows SPEC_ID. When the other speciality's ID is smaller, its row
        // comes first, hence the swap.
        QStringList expected{c2 + " 230100", c1 + " " + QString::number(other)};
        if (other < 230100)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(rows(), expected);
        ASSERT_TRUE(r->fdsCompet->locate("SPEC_ID", other));
        // Deleting the other speciality's row must leave the edited 230100 row, in the table and
        // in the window.
        r->fdsCompet->deleteRecord();
        EXPECT_EQ(rows(), QStringList{c2 + " 230100"});
        EXPECT_EQ(r->fdsCompet->recordCount(), 1);
    }
    // Runs after the Session has closed both windows, removing both DIS_COMP rows whatever the
    // checks found.
    a.exec("delete from DIS_COMP where DIS_CODE = :D", {{"D", kTwoPlans}});
    if (added)
        a.exec("delete from COMPETENCE where SPEC_ID = :S and CODE = :C", {{"S", other}, {"C", c1}});
}

// With all five panels open, each panel must fit inside its grid's viewport and allow vertical
// sizing, and rows must still show around it.
TEST(Discipline, EveryLevelShowsItsRowsWithAllFiveOpen) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    openStructure(s);
    // Each open panel lies whole inside its grid, with the rows around it.
    for (TDBGridEh *g : {w->DBGridEh1, w->DBGridEh3, w->DBGridEh4, w->DBGridEh5, w->DBGridEh6}) {
        const QRect panel = g->RowDetailPanel().Control()->geometry();
        EXPECT_TRUE(g->viewport()->geometry().contains(panel)) << g->objectName().toStdString();
        EXPECT_TRUE(g->RowDetailPanel().VertSizing) << g->objectName().toStdString();
    }
    // The topic's five lessons: the one open and the next below its panel are both in sight.
    TDBGridEh *lessons = w->DBGridEh6;
    ASSERT_TRUE(w->fdsLesson->locate("N", 1));
    // Row 1 is lesson 2, just below the first lesson's open panel; its bottom edge must be within
    // the viewport.
    EXPECT_LE(lessons->rowViewportPosition(1) + lessons->rowHeight(1), lessons->viewport()->height());
    // The programmes' and the plan's panels keep at least their 400 and 230 pixels.
    EXPECT_GE(w->DBGridEh1->RowDetailPanel().Height, 400);
    EXPECT_GE(w->DBGridEh3->RowDetailPanel().Height, 230);
}

// Prints plan A's work programme through the report menu and checks its text, then does the same
// for plan B.
TEST(Discipline, WorkProgrammeReportToPdf) {
    Session s;
    TfrmDiscipline *w = s.w;
    ASSERT_TRUE(w);
    openStructure(s);
    Admin a;
    const QString c1 = a.value("select min(COMPETENCE_CODE) from DIS_COMP where DIS_CODE = :D", {{"D", kProgramme}}).toString();
    const QString c1Text =
        a.value("select TEXT from COMPETENCE where SPEC_ID = 230100 and CODE = :C", {{"C", c1}}).toString();
    // The book the fixture gave the programme (other test programs may add books meanwhile).
    const QString book = a.value("select first 1 b.FULLNAME from DPB p join BOOK b on b.ID = p.BOOK_ID "
                                 "where p.DIS_CODE = :D and p.PLAN_CODE = :P and p.CLASS_ID = 1 and p.ORD = 1 order by b.ID desc",
                                 {{"D", kProgramme}, {"P", g_planA}})
                             .toString();
    // The programme of plan A: the discipline's texts and competences, its lessons with their
    // sums and its book; nothing of plan B's programme.
    const QString text = menuReportText(w->miRDP, "Рабочая программа дисциплины");
    // simplified() collapses line breaks and runs of spaces, so the checks ignore the report's
    // layout.
    const QString flat = text.simplified();
    // The competence text and the book title are checked only by their first 20 and 30 characters.
    // "Итого по модулю 1: 10" is the fixture's 5 lessons × 2 hours.
    for (const QString &part : {QStringLiteral("Рабочая программа дисциплины"), "Тестовая " + kProgramme,
                                QStringLiteral("Цели тестовой программы"), QStringLiteral("Место тестовой программы"),
                                QStringLiteral("Аннотация тестовой программы"), c1Text.left(20),
                                "Программа по учебному плану " + g_planA, QStringLiteral("Лекция 5"),
                                QStringLiteral("Итого по модулю 1: 10"), QStringLiteral("Всего по программе: 10"),
                                QStringLiteral("Основная литература"), book.simplified().left(30)})
        EXPECT_TRUE(flat.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // The lesson's competences beside it.
    EXPECT_TRUE(QRegularExpression("1\\.1\\.1 .*Лекции\\s+2\\s+" + QRegularExpression::escape(c1)).match(flat).hasMatch())
        << text.toStdString();
    // Plan B's lesson and plan code must not leak into plan A's programme.
    EXPECT_FALSE(flat.contains("Занятие другого плана")) << text.toStdString();
    EXPECT_FALSE(flat.contains(g_planB)) << text.toStdString();
    // The programme of plan B.
    ASSERT_TRUE(w->fdsRPD->locate("PLAN_CODE", g_planB));
    // Plan B's programme totals its single 4-hour lesson and shows none of plan A's lessons.
    const QString other = menuReportText(w->miRDP, "Рабочая программа дисциплины").simplified();
    EXPECT_TRUE(other.contains("Занятие другого плана")) << other.toStdString();
    EXPECT_TRUE(other.contains("Всего по программе: 4")) << other.toStdString();
    EXPECT_FALSE(other.contains("Лекция 5")) << other.toStdString();
}

#include "test_modules_discipline.moc"
