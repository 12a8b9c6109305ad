// The curricula window on the run's demo database, opened from the main window's module action
// like in the program: the opening choice, the calendar and hours of a plan, the plan's file kept
// byte for byte, the teaching load rebuilt for a year, and the plan's reports.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "PlanUnit.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBStoredProc.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSpinBox>
#include <QStringConverter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::closeModule;
using kalmora::test::menuReportText;

QPointer<TfrmMain> g_main;

// A discipline of another speciality (Экономика) in the plan ИВТ-О-2026, kept at zero hours.
const char *const kForeignDis = "80100.ТЕСТ.01";
const char *const kPlanIVT = "ИВТ-О-2026";
// The year the load tests rebuild: the demo has no load for it.
const int kYear = 2024;

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWPLAN");
        ASSERT_TRUE(g_main);
        RegisterStaffModules();
    }
    void TearDown() override { delete g_main; }

    static void fixture() {
        Admin a;
        a.db.execute("update or insert into DISCIPLINE (CODE, SPEC_ID, CYCLE_CODE, COMPONENT_CODE, DISCIPLINE_CODE, NAME, "
                     "CHAIR) values (:C, 80100, 'ГСЭ', 'Ф', 1, 'Деловое общение', 201)",
                     {{"C", QString::fromUtf8(kForeignDis)}});
        a.db.execute("update or insert into PDH (PLAN_CODE, DIS_CODE, S, LESSON_FORM, H) values (:P, :C, 1, 1, 0)",
                     {{"P", QString::fromUtf8(kPlanIVT)}, {"C", QString::fromUtf8(kForeignDis)}});
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

struct Opened {
    TfrmPlan *w = nullptr;
    Opened() {
        w = kalmora::test::openModule<TfrmPlan>(g_main, 5);
    }
    ~Opened() {
        if (w)
            closeModule(w);
    }
};

// Chooses in a tool-bar box as the user does.
void choose(TDBLookupComboboxEh *box, const QString &text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

} // namespace

TEST(Plan, OpensOnTheFirstSpecialityFormAndHighestPlan) {
    EXPECT_EQ(ModuleWindowClassName(5), "TfrmPlan");
    EXPECT_EQ(ModuleWindowActionName(5), "aPlan");
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    EXPECT_EQ(w, frmPlan.data());
    Admin a;
    // The first speciality by name that has plans, the first form, the highest plan code.
    const QString spec = a.value("select first 1 short_name from dic$spec ds where unit_id is not null and exists "
                                 "(select * from plan_ where plan_.spec_code=ds.short_name) "
                                 "order by ds.spec_name||' ('||ds.short_name||')'")
                             .toString();
    EXPECT_EQ(w->cmbDicSpec->KeyValue().toString(), spec);
    EXPECT_EQ(w->cmbDicSpec->currentText(), "Информатика и вычислительная техника (ИВТ)");
    const QString form = a.value("select first 1 id from dic$form").toString();
    EXPECT_EQ(w->cmbDicForm->KeyValue().toString(), form);
    const QString plan = a.value("select max(code) from plan_ where spec_code=:S and form=:F", {{"S", spec}, {"F", form}})
                             .toString();
    EXPECT_EQ(w->ChosenPlan(), plan);
    EXPECT_EQ(w->cmbPlan->currentText(), plan);
    EXPECT_EQ(w->SpinEdit1->value(), a.value("select gen_id(c_y, 0) from rdb$database").toInt());
    // Both pages show that plan; "План" in front.
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    EXPECT_EQ(w->PageControl1->tabText(0), "График");
    EXPECT_EQ(w->PageControl1->tabText(1), "План");
    w->fdsGUP->fetchAll();
    EXPECT_EQ(w->fdsGUP->recordCount(), a.value("select count(*) from gup where plan_code=:P", {{"P", plan}}).toInt());
    w->fdsPDH->fetchAll();
    EXPECT_EQ(w->fdsPDH->recordCount(), a.value("select count(*) from pdh where plan_code=:P", {{"P", plan}}).toInt());

    // Tool bar, commands and the menu.
    EXPECT_EQ(w->cmbDicSpec->toolTip(), "Специальность");
    EXPECT_EQ(w->cmbDicForm->toolTip(), "Форма обучения");
    EXPECT_EQ(w->cmbPlan->toolTip(), "Учебный план");
    EXPECT_EQ(w->SpinEdit1->toolTip(), "Учебный год");
    EXPECT_EQ(Tag(w->ToolButton1), 99);
    EXPECT_EQ(w->ToolButton1->defaultAction(), w->aUpdate);
    EXPECT_EQ(w->aUpdate->text(), "Пересчитать");
    EXPECT_EQ(w->FileOpen1->shortcut(), QKeySequence("Ctrl+O"));
    w->aImportXML->Update();
    EXPECT_FALSE(w->aImportXML->isEnabled());
    EXPECT_EQ(Tag(w->miPlan->menuAction()), 28);
    EXPECT_EQ(w->miPlan->title(), "Учебный план");
    QStringList items;
    for (QAction *i : w->miPlan->actions())
        if (!i->isSeparator())
            items << i->text();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.mid(items.size() - 2), QStringList({"Импорт из XML", "Экспорт в XML"}));
    EXPECT_TRUE(items.contains("Учебный план и график"));

    // Column titles and formats.
    TDBGridEh *g = w->DBGridEh3;
    EXPECT_EQ(g->Columns().ColumnByName("T1")->TitleCaption(), "Недель|Т|О");
    EXPECT_EQ(g->Columns().ColumnByName("V")->TitleCaption(), "Недель|Всего");
    EXPECT_EQ(g->Columns().ColumnByName("WEEKS")->Title().Alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(g->FooterRowCount(), 1);
    g->RecalcFooters();
    const int weeks = a.value("select sum(cc.v) from gup join calc_course(gup.weeks) cc on 1=1 where plan_code=:P",
                              {{"P", plan}})
                          .toInt();
    EXPECT_EQ(g->FooterValue(g->Columns().ColumnByName("V"), 0).toInt(), weeks);
    QStringList titles;
    for (TColumnEh *c : w->DBGridEh1->Columns().toList())
        titles << c->TitleCaption();
    EXPECT_EQ(titles, QStringList({"Дисциплина", "Семестр", "Вид занятия", "Часы", "Код дисциплины"}));
}

TEST(Plan, ChangingTheFormOrSpecialityRereadsThePlans) {
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    choose(w->cmbDicSpec, "Экономика (ЭК)");
    EXPECT_EQ(w->ChosenPlan(), "ЭК-О-2026");
    choose(w->cmbDicForm, "Заочная");
    EXPECT_EQ(w->ChosenPlan(), "ЭК-З-2025");
    EXPECT_EQ(w->cmbPlan->count(), 1);
    w->fdsGUP->fetchAll();
    EXPECT_GT(w->fdsGUP->recordCount(), 0);
    EXPECT_EQ(w->fdsGUP->fieldValue("PLAN_CODE").toString(), "ЭК-З-2025");
    // A pair without plans: the plan box and both grids are empty, and Ctrl+O has nothing to store in.
    choose(w->cmbDicForm, "Очно-заочная");
    EXPECT_TRUE(w->ChosenPlan().isEmpty());
    EXPECT_EQ(w->cmbPlan->count(), 0);
    EXPECT_TRUE(w->fdsGUP->isEmpty());
    EXPECT_TRUE(w->fdsPDH->isEmpty());
    w->FileOpen1->Update();
    EXPECT_FALSE(w->FileOpen1->isEnabled());
    QTemporaryDir dir;
    QFile f(dir.filePath("plan.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<plan/>");
    f.close();
    Admin a;
    const int stored = a.value("select count(*) from plan_ where xml is not null").toInt();
    EXPECT_FALSE(w->FileOpen1Accept(f.fileName()));
    EXPECT_EQ(a.value("select count(*) from plan_ where xml is not null").toInt(), stored);
    // Back to the full-time form: its first plan again; choosing another plan shows it.
    choose(w->cmbDicForm, "Очная");
    EXPECT_EQ(w->ChosenPlan(), "ЭК-О-2026");
    choose(w->cmbPlan, "ЭК-О-2024");
    EXPECT_EQ(w->fdsPDH->fieldValue("PLAN_CODE").toString(), "ЭК-О-2024");
    EXPECT_EQ(w->fdsGUP->fieldValue("PLAN_CODE").toString(), "ЭК-О-2024");
}

TEST(Plan, HoursDisciplineNamesAndANewCourseRow) {
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    ASSERT_EQ(w->ChosenPlan(), kPlanIVT);
    TpFIBDataSet *pdh = w->fdsPDH;
    // A discipline of the chosen speciality carries its short name; one of another speciality not;
    // zero hours show empty.
    ASSERT_TRUE(pdh->locate("DIS_CODE;S;LESSON_FORM", {QString::fromUtf8(kForeignDis), 1, 1}));
    EXPECT_EQ(pdh->fieldByName("DisName").displayText(), "Деловое общение");
    EXPECT_EQ(pdh->fieldByName("H").displayText(), "");
    EXPECT_EQ(pdh->fieldByName("H").editText(), "");
    ASSERT_TRUE(pdh->locate("DIS_CODE;S;LESSON_FORM", {"230100.ГСЭ.Ф.01", 1, 3}));
    EXPECT_EQ(pdh->fieldByName("DisName").displayText(), "Иностранный язык (ИВТ)");
    EXPECT_EQ(pdh->fieldByName("Lesson").displayText(), "Практические занятия");
    EXPECT_EQ(pdh->fieldByName("H").displayText(), "34");
    // The name, semester and code show only where they change.
    for (TColumnEh *c : w->DBGridEh1->Columns().toList())
        EXPECT_EQ(c->HideDuplicates, c->FieldName() == "DisName" || c->FieldName() == "S" || c->FieldName() == "DIS_CODE")
            << c->FieldName().toStdString();

    // A new course started on course 2 takes course 2's calendar and the chosen plan.
    TpFIBDataSet *gup = w->fdsGUP;
    ASSERT_TRUE(gup->locate("COURSE", 2));
    const QString weeks2 = gup->fieldByName("WEEKS").asString();
    ASSERT_TRUE(gup->locate("COURSE", 3));
    ASSERT_NE(gup->fieldByName("WEEKS").asString(), weeks2);
    ASSERT_TRUE(gup->locate("COURSE", 2));
    gup->insert();
    EXPECT_EQ(gup->fieldByName("WEEKS").asString(), weeks2);
    gup->fieldByName("COURSE").setValue(6);
    gup->post();
    Admin a;
    EXPECT_EQ(a.value("select weeks from gup where plan_code=:P and course=6", {{"P", kPlanIVT}}).toString(), weeks2);
    // The row is read back with its week counts.
    EXPECT_GT(gup->fieldByName("V").asInteger(), 0);
    a.db.execute("delete from gup where plan_code=:P and course=6", {{"P", kPlanIVT}});
}

TEST(Plan, ThePlanFileIsStoredByteForByte) {
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    choose(w->cmbDicSpec, "Информационные системы и технологии (ИСТ)");
    ASSERT_EQ(w->ChosenPlan(), "ИСТ-О-2026");
    const int gupRows = w->fdsGUP->recordCount(), pdhRow = w->fdsPDH->recordCount();
    const QString text = QString::fromUtf8("<?xml version=\"1.0\"?>\n<План Шифр=\"ИСТ\" Ё=\"ё\">Ωμέγα ☃ 𝄞 "
                                           "Иван Ширяев — «№»\r\n</План>\n");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    auto utf16 = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray le = utf16(text);
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const Case cases[] = {{"utf8.xml", text.toUtf8()}, {"utf16.xml", le}, {"bytes.xml", all + all}};
    QTemporaryDir dir;
    Admin a;
    for (const Case &c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ASSERT_TRUE(w->FileOpen1Accept(f.fileName())) << c.name;
        // Read back by another connection, and by the window.
        EXPECT_EQ(a.value("select xml from plan_ where code='ИСТ-О-2026'").toByteArray(), c.bytes) << c.name;
        EXPECT_EQ(w->StoredPlanFile(), c.bytes) << c.name;
        // The export writes the same bytes.
        const QString out = dir.filePath(QString("out-") + c.name);
        ASSERT_TRUE(w->ExportXMLAccept(out));
        QFile back(out);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), c.bytes) << c.name;
    }
    // The plan list, calendar and hours are as they were.
    EXPECT_EQ(w->ChosenPlan(), "ИСТ-О-2026");
    EXPECT_EQ(w->fdsGUP->recordCount(), gupRows);
    EXPECT_EQ(w->fdsPDH->recordCount(), pdhRow);
    EXPECT_EQ(w->Plan->state(), TpFIBDataSet::State::Browse);
    // The export proposes the speciality's number.
    EXPECT_EQ(w->ExportXMLBeforeExecute(), "230400_00-00-123456-3377.pli.xml");
    choose(w->cmbDicSpec, "Информатика и вычислительная техника (ИВТ)");
    EXPECT_EQ(w->ExportXMLBeforeExecute(), "230100_00-00-123456-3377.pli.xml");
    EXPECT_FALSE(w->ExportXMLAccept(dir.filePath("none.pli.xml")));  // this plan has no file stored
    EXPECT_FALSE(QFile::exists(dir.filePath("none.pli.xml")));
}

TEST(Plan, RebuildingTheLoadKeepsAssignmentsAndFollowsTheHours) {
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    Admin a;
    const QVariantMap y{{"Y", kYear}};
    a.db.execute("delete from load where year_=:Y", y);
    w->SpinEdit1->setValue(kYear);
    w->aUpdate->Execute();
    const int rows = a.value("select count(*) from load where year_=:Y", y).toInt();
    EXPECT_GT(rows, 0);
    // ИВТ-231 studies by ИВТ-О-2023 in its second year in 2024: semester 3 of that plan.
    const QVariantMap key{{"Y", kYear}, {"D", "230100.ГСЭ.Ф.01"}, {"L", 3}, {"A", "ИВТ-231"}, {"S", 3}};
    const QString where = "year_=:Y and dis_code=:D and lesson_form=:L and audience=:A and s=:S";
    ASSERT_EQ(a.value("select count(*) from load where " + where, key).toInt(), 1);
    a.db.execute("update load set person_id=2, tag=9001, subject='Тема' where " + where, key);
    // The hours edited in the plan grid (committed at the post) reach the load.
    choose(w->cmbPlan, "ИВТ-О-2023");
    TpFIBDataSet *pdh = w->fdsPDH;
    ASSERT_TRUE(pdh->locate("DIS_CODE;S;LESSON_FORM", {"230100.ГСЭ.Ф.01", 3, 3}));
    const int h = pdh->fieldByName("H").asInteger();
    pdh->edit();
    pdh->fieldByName("H").setValue(h + 2);
    pdh->post();
    EXPECT_EQ(a.value("select h from pdh where plan_code='ИВТ-О-2023' and dis_code='230100.ГСЭ.Ф.01' and s=3 and "
                      "lesson_form=3")
                  .toInt(),
              h + 2);
    w->aUpdate->Execute();
    EXPECT_EQ(a.value("select count(*) from load where year_=:Y", y).toInt(), rows);
    EXPECT_EQ(a.value("select h1 from load where " + where, key).toInt(), h + 2);
    EXPECT_EQ(a.value("select person_id from load where " + where, key).toInt(), 2);
    EXPECT_EQ(a.value("select tag from load where " + where, key).toInt(), 9001);
    EXPECT_EQ(a.value("select subject from load where " + where, key).toString(), "Тема");

    // A rebuild that fails (a row locked by another user) commits nothing and says so.
    pdh->edit();
    pdh->fieldByName("H").setValue(h + 4);
    pdh->post();
    Admin other;
    TpFIBTransaction lock;
    lock.setDefaultDatabase(&other.db);
    lock.setTRParams({"write", "nowait", "rec_version", "read_committed"});
    TpFIBQuery locking;
    locking.setDatabase(&other.db);
    locking.setTransaction(&lock);
    locking.setSQL("update load set st_count=st_count where " + where);
    for (auto it = key.begin(); it != key.end(); ++it)
        locking.paramByName(it.key()).setValue(it.value());
    lock.startTransaction();
    locking.execQuery();
    bool failed = false;
    try {
        w->pFIBStoredProc1->paramByName("Y").setValue(kYear);
        w->aUpdateExecute();
    } catch (const std::exception &) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    lock.rollback();
    EXPECT_FALSE(dmCommonData->pFIBTransaction1->hasPendingWork());
    Admin fresh;
    EXPECT_EQ(fresh.value("select h1 from load where " + where, key).toInt(), h + 2);
    EXPECT_EQ(fresh.value("select count(*) from load where year_=:Y", y).toInt(), rows);
    // Put back.
    pdh->edit();
    pdh->fieldByName("H").setValue(h);
    pdh->post();
}

TEST(Plan, PlanReportShowsTheChosenPlan) {
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    choose(w->cmbDicSpec, "Экономика (ЭК)");
    const QString text = menuReportText(w->miPlan, "Учебный план и график");
    EXPECT_TRUE(text.contains("ЭК-О-2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("Экономическая теория") || text.contains("Иностранный язык")) << text.toStdString();
    EXPECT_EQ(dmCommonData->frxReport1->variable("План"), "'ЭК-О-2026'");
    // Column titles are whole words, none broken across lines.
    for (const char *title : {"Курс", "График", "Всего", "Групп", "студ.", "Дисциплина", "Семестр", "Часов", "Аудит."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title << "\n" << text.toStdString();
}

// A look at the window as the curriculum office sees it: both pages, saved to KALMORA_PLAN_SHOTS
// (run under Xvfb) or else to the test's private folder.
TEST(Plan, ClerkLook) {
    QString out = qEnvironmentVariable("KALMORA_PLAN_SHOTS");
    if (out.isEmpty())
        out = kalmora::test::privateDir();
    Opened o;
    TfrmPlan *w = o.w;
    ASSERT_TRUE(w);
    g_main->showMaximized();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(out + "/plan-hours.png"));
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(out + "/plan-calendar.png"));
}
