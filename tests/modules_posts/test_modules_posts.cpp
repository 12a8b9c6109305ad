// The staff-posts window on the run's demo database, opened from the main window's module action
// like in the program, on a unit of the test's own with its posts.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "PostsUnit.h"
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
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::closeModule;

QPointer<TfrmMain> g_main;

// The fixture's unit, its private sibling and the posts of every case (surname → post ID).
struct Names {
    int unit = 0, privateUnit = 0;
    QDate today;  // the server's date the contracts' ends were counted from
    QMap<QString, int> posts;
    int postless = 0;  // a person whose post a test adds and deletes
} g_n;

struct Post {
    const char *f;       // the holder's surname (first name Иван, patronymic Сергеевич)
    int post;            // DIC$POST: 4 "Доцент" (teaching), 20 "Ректор" (not teaching)
    int endDays;         // contract end in days from today; 9999: none
    bool buget;
    double rate;
    double salary;
    double extra;        // EXTRA_POST
};

const Post kPosts[] = {
    {"Вчерашнев", 4, -1, false, 1.0, 40000, 100},
    {"Сегодняшнев", 4, 0, false, 1.0, 40000, 100},
    {"Кузнецов", 4, 9999, true, 1.0, 42000, 1500},
    {"Завтрашнев", 4, 1, true, 0.5, 42000, 2500},
    {"Внебюджетов", 4, 400, false, 0.25, 30000, 0},
    {"Ректоров", 20, 9999, true, 1.0, 120000, 0},
};

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWPOSTS");
        ASSERT_TRUE(g_main);
        RegisterStaffModules();
    }
    void TearDown() override { delete g_main; }

    static void fixture() {
        Admin a;
        const int base = a.value("select coalesce(max(ID), 0) + 1000 from UNIT").toInt();
        g_n.unit = base;
        g_n.privateUnit = base + 1;
        a.db.execute("insert into UNIT (ID, NAME, PARENT_ID, PRIVATE) values (:ID, 'Кафедра высшей математики', 100, 0)",
                     {{"ID", g_n.unit}});
        a.db.execute("insert into UNIT (ID, NAME, PARENT_ID, PRIVATE) values (:ID, 'Закрытый отдел', 1, 1)",
                     {{"ID", g_n.privateUnit}});
        // The server judges the current contracts by its own date: the ends are counted from it,
        // and the window's colours are checked on the same day (kalmora::clock fixed at it).
        const QDate today = a.value("select current_date from rdb$database").toDate();
        g_n.today = today;
        for (const Post &p : kPosts) {
            const QVariant person = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            a.db.execute("insert into PERSON (ID, F, I, O) values (:ID, :F, 'Иван', 'Сергеевич')",
                         {{"ID", person}, {"F", QString::fromUtf8(p.f)}});
            const QVariant id = a.value("select gen_id(GEN_POST_REC_NO, 1) from rdb$database");
            a.db.execute("insert into POST (ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, SALARY, EXTRA_POST, CONTRACT_ID, "
                         "CONTRACT_BEGIN, CONTRACT_END, BUGET) values (:ID, :U, :P, :PE, 0, :R, :S, :X, 77, :B, :E, :BU)",
                         {{"ID", id},
                          {"U", g_n.unit},
                          {"P", p.post},
                          {"PE", person},
                          {"R", p.rate},
                          {"S", p.salary},
                          {"X", p.extra},
                          {"B", QDate(2024, 9, 1)},
                          {"E", p.endDays == 9999 ? QVariant() : QVariant(today.addDays(p.endDays))},
                          {"BU", int(p.buget)}});
            g_n.posts[QString::fromUtf8(p.f)] = id.toInt();
        }
        g_n.postless = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
        a.db.execute("insert into PERSON (ID, F, I, O) values (:ID, 'Удаляемов', 'Иван', 'Сергеевич')", {{"ID", g_n.postless}});
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

TfrmPosts *openPosts() {
    return kalmora::test::openModule<TfrmPosts>(g_main, 2);
}

// The window restricted to the fixture's unit ("В подразделении").
TfrmPosts *openOnFixtureUnit() {
    TfrmPosts *w = openPosts();
    if (!w)
        return nullptr;
    EXPECT_TRUE(w->fdsUnitTree->locate("ID", g_n.unit));
    w->aCondStaff->Execute();
    return w;
}

QStringList surnamesShown(TfrmPosts *w) {
    TpFIBDataSet *ds = w->fdsPPSPost;
    ds->fetchAll();
    QStringList out;
    TColumnEh *fio = w->DBGridEh1->Columns().ColumnByName("PersonFIO");
    for (int r = 0; r < ds->recordCount(); ++r)
        out << fio->DisplayText(r).section(' ', 0, 0);
    return out;
}

int rowOf(TfrmPosts *w, const char *surname) { return w->fdsPPSPost->findRow("ID", {g_n.posts.value(QString::fromUtf8(surname))}); }

} // namespace

TEST(Posts, OpenedByItsModuleActionWithItsLayoutColumnsAndMenus) {
    TAction *a = g_main->moduleAction(2);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->objectName(), "aPost");
    EXPECT_EQ(ModuleWindowClassName(2), "TfrmPosts");
    auto *w = openPosts();
    ASSERT_TRUE(w);
    EXPECT_EQ(w, frmPosts.data());
    EXPECT_EQ(w->windowTitle(), "Штат");
    EXPECT_EQ(w->GroupBox1->title(), "Подразделения");
    EXPECT_EQ(w->GroupBox2->title(), "Должности");
    for (TpFIBDataSet *ds : {w->fdsUnitTree, w->fdsPPSPost})
        EXPECT_TRUE(ds->autoCommit());
    // Conditions at opening: current contracts of teaching posts in every unit.
    const auto &c = w->fdsPPSPost->conditions();
    ASSERT_EQ(c.count(), 4);
    EXPECT_TRUE(c[0].enabled);
    EXPECT_FALSE(c[1].enabled);
    EXPECT_TRUE(c[2].enabled);
    EXPECT_FALSE(c[3].enabled);
    EXPECT_EQ(c[1].name, "В подразделении");
    EXPECT_EQ(w->aCondStaff->text(), "В подразделении");
    EXPECT_TRUE(w->aCondContract->Checked());

    QStringList fields;
    for (TColumnEh *col : w->DBGridEh1->Columns().toList())
        fields << col->FieldName();
    EXPECT_EQ(fields, QStringList({"RecNo", "Unit", "PostStr", "PersonFIO", "RATE", "SALARY", "PER_HOUR", "StffName",
                                   "EXTRA_POST", "EXTRA_SALARY", "EXTRA_US", "EXTRA_UZ", "EXTRA_MODE", "EXTRA_CHAIR",
                                   "TOTAL_SALARY", "ANNUAL_LEAVE", "CONTRACT_BEGIN", "CONTRACT_END", "CONTRACT_ID",
                                   "CONTRACT_DATE", "HIDE", "OrderName", "BUGET", "ENTER_DATE", "CONCURS_DATE", "ID",
                                   "PRIVATE"}));
    EXPECT_EQ(w->DBGridEh1->FrozenCols(), 3);
    EXPECT_EQ(w->DBGridEh1->FooterRowCount(), 1);
    EXPECT_TRUE(w->DBGridEh1->SortLocal());
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("EXTRA_US")->TitleCaption(), "Оплата|надбавки|за уч. степень");
    for (const char *f : {"RATE", "SALARY", "PER_HOUR", "EXTRA_POST", "EXTRA_SALARY", "EXTRA_MODE"})
        EXPECT_EQ(Tag(w->DBGridEh1->Columns().ColumnByName(f)), 1) << f;
    for (const char *f : {"ANNUAL_LEAVE", "CONTRACT_BEGIN", "CONTRACT_END", "CONTRACT_ID", "CONTRACT_DATE"})
        EXPECT_EQ(Tag(w->DBGridEh1->Columns().ColumnByName(f)), 2) << f;

    QStringList menus;
    for (QAction *m : w->MainMenu->actions())
        menus << m->text();
    EXPECT_EQ(menus, QStringList({"Штат", "Документы"}));
    EXPECT_EQ(Tag(w->miCommonReports->menuAction()), 15);
    EXPECT_EQ(Tag(w->miPrivateReports->menuAction()), 13);
    QStringList staff, docs;
    for (QAction *i : w->miCommonReports->actions())
        staff << i->text();
    for (QAction *i : w->miPrivateReports->actions())
        docs << i->text();
    EXPECT_TRUE(staff.contains("Штатное расписание"));
    EXPECT_TRUE(docs.contains("Трудовой договор (проект)"));

    // A private unit is not in the unit grid; the fixture's public one is.
    EXPECT_FALSE(w->fdsUnitTree->locate("ID", g_n.privateUnit));
    EXPECT_TRUE(w->fdsUnitTree->locate("ID", g_n.unit));
    EXPECT_FALSE(w->fdsUnitTree->locate("ID", 12));  // "Отдел кадров" of the demo is private

    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(frmPosts);
}

TEST(Posts, ConditionsHideEndedContractsAndNonTeachingPosts) {
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    // Current contracts of teaching posts: ended yesterday and ending today are hidden, no end shown.
    QStringList shown = surnamesShown(w);
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Внебюджетов", "Завтрашнев", "Кузнецов"}));
    // Without the contract condition every teaching post of the unit.
    w->aCondContract->Execute();
    EXPECT_FALSE(w->aCondContract->Checked());
    EXPECT_FALSE(w->fdsPPSPost->conditions()[0].enabled);
    shown = surnamesShown(w);
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Внебюджетов", "Вчерашнев", "Завтрашнев", "Кузнецов", "Сегодняшнев"}));
    // The other posts of the radio group: the rector's post only.
    w->fdsPPSPost->conditions()[2].enabled = false;
    w->fdsPPSPost->conditions()[3].enabled = true;
    w->fdsPPSPost->applyConditions(true);
    EXPECT_EQ(surnamesShown(w), QStringList({"Ректоров"}));
    // The posts follow the current unit while restricted to it.
    ASSERT_TRUE(w->fdsUnitTree->locate("ID", 10));
    EXPECT_FALSE(surnamesShown(w).contains("Ректоров"));
    closeModule(w);
}

TEST(Posts, BudgetRowsGreenByParityAndEndedContractsGrey) {
    const kalmora::test::FixedNow fixed(QDateTime(g_n.today, QTime(12, 0)));
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    w->aCondContract->Execute();  // the ended contracts too
    TDBGridEh *g = w->DBGridEh1;
    auto col = [&](const char *f) { return g->Columns().ColumnByName(f); };
    const QColor even = LightenColor(QColor(0, 255, 0), 70), odd = LightenColor(QColor(0, 255, 0), 80);
    EXPECT_NE(even, odd);
    for (const char *f : {"Кузнецов", "Завтрашнев"}) {
        const int r = rowOf(w, f);
        ASSERT_GE(r, 0) << f;
        EXPECT_EQ(g->CellParams(r, col("PersonFIO")).Background, (r + 1) % 2 == 0 ? even : odd) << f;
    }
    // Ended yesterday and ending today: grey from the post on; the number and the unit are not.
    const QColor grey(128, 128, 128);
    for (const char *f : {"Вчерашнев", "Сегодняшнев"}) {
        const int r = rowOf(w, f);
        for (const char *c : {"PostStr", "PersonFIO", "CONTRACT_END"})
            EXPECT_EQ(g->CellParams(r, col(c)).FontColor, grey) << f << " " << c;
        for (const char *c : {"RecNo", "Unit"})
            EXPECT_NE(g->CellParams(r, col(c)).FontColor, grey) << f << " " << c;
    }
    for (const char *f : {"Завтрашнев", "Кузнецов"})
        EXPECT_NE(g->CellParams(rowOf(w, f), col("PersonFIO")).FontColor, grey) << f;
    closeModule(w);
}

TEST(Posts, ContractEndBoundaryAgreesWithTheCondition) {
    const QDate today(2026, 12, 13);
    struct Case {
        QVariant end;
        bool ended;
    };
    for (const Case &c : {Case{QVariant(), false}, Case{today.addDays(-1), true}, Case{today, true},
                          Case{today.addDays(1), false}})
        EXPECT_EQ(TfrmPosts::ContractEnded(c.end, today), c.ended) << c.end.toString().toStdString();
}

TEST(Posts, FooterCountsAndSumsTheListedPosts) {
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    TDBGridEh *g = w->DBGridEh1;
    g->RecalcFooters();
    auto footer = [&](const char *f) { return g->FooterValue(g->Columns().ColumnByName(f), 0); };
    // Кузнецов, Завтрашнев, Внебюджетов.
    EXPECT_EQ(footer("RecNo").toInt(), 3);
    EXPECT_DOUBLE_EQ(footer("RATE").toDouble(), 1.75);
    EXPECT_DOUBLE_EQ(footer("EXTRA_POST").toDouble(), 4000);
    // 42000 + 1500 + 21000 + 2500 + 7500.
    EXPECT_DOUBLE_EQ(footer("TOTAL_SALARY").toDouble(), 74500);
    closeModule(w);
}

TEST(Posts, SalaryOffersRecentlyUsedValues) {
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    TColumnEh *salary = w->DBGridEh1->Columns().ColumnByName("SALARY");
    EXPECT_TRUE(salary->MRUList.Active);
    EXPECT_EQ(salary->MRUList.Items, QStringList({"12000", "11000"}));
    EXPECT_TRUE(salary->HasDropDown());
    // A value entered in the cell comes first; one already there moves to the top.
    const int r = rowOf(w, "Внебюджетов");
    const QModelIndex cell = w->DBGridEh1->model()->index(r, salary->Index());
    ASSERT_TRUE(w->DBGridEh1->model()->setData(cell, QString("31000"), Qt::EditRole));
    w->fdsPPSPost->post();
    EXPECT_EQ(salary->MRUList.Items, QStringList({"31000", "12000", "11000"}));
    salary->MRUList.Add("11000");
    EXPECT_EQ(salary->MRUList.Items, QStringList({"11000", "31000", "12000"}));
    Admin a;
    EXPECT_DOUBLE_EQ(a.value("select SALARY from POST where ID = :ID", {{"ID", g_n.posts.value("Внебюджетов")}}).toDouble(),
                     31000);
    closeModule(w);
}

TEST(Posts, ColumnGroupsAreKeptInTheSettings) {
    auto *w = openPosts();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->aContract->Checked());
    w->aContract->Execute();
    EXPECT_FALSE(w->DBGridEh1->Columns().ColumnByName("CONTRACT_END")->Visible());
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("RATE")->Visible());
    closeModule(w);
    EXPECT_FALSE(programSettings().ReadBool("Поля", "Контракт", true));
    w = openPosts();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->aContract->Checked());
    EXPECT_FALSE(w->DBGridEh1->Columns().ColumnByName("CONTRACT_END")->Visible());
    w->aContract->Execute();
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("CONTRACT_END")->Visible());
    closeModule(w);
    EXPECT_TRUE(programSettings().ReadBool("Поля", "Контракт", false));
}

// The "№ п/п" column numbers the rows as shown; a local sort of the grid stays after the list is
// read again following a delete, and the numbers follow it.
TEST(Posts, RowNumbersFollowTheLocalSortWhichIsKeptAfterADelete) {
    Admin a;
    const QVariant person = g_n.postless;
    const QVariant post = a.value("select gen_id(GEN_POST_REC_NO, 1) from rdb$database");
    a.db.execute("insert into POST (ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, SALARY, BUGET) "
                 "values (:ID, :U, 4, :PE, 0, 0.1, 10000, 0)",
                 {{"ID", post}, {"U", g_n.unit}, {"PE", person}});
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    TDBGridEh *g = w->DBGridEh1;
    TColumnEh *recNo = g->Columns().ColumnByName("RecNo");
    auto numbers = [&] {
        QStringList out;
        for (int r = 0; r < w->fdsPPSPost->recordCount(); ++r)
            out << recNo->DisplayText(r);
        return out;
    };
    // The select's order: by rate, the largest first.
    EXPECT_EQ(surnamesShown(w), QStringList({"Кузнецов", "Завтрашнев", "Внебюджетов", "Удаляемов"}));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4"}));
    // Sorted by the total, the smallest first.
    g->ClearSortMarks();
    g->Columns().ColumnByName("TOTAL_SALARY")->Title().SortMarker = TSortMarkerEh::smDownEh;
    g->ApplySorting();
    EXPECT_EQ(surnamesShown(w), QStringList({"Удаляемов", "Внебюджетов", "Завтрашнев", "Кузнецов"}));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4"}));
    // The first row deleted: the list read again keeps the order.
    w->fdsPPSPost->setCurrentRow(w->fdsPPSPost->findRow("ID", {post}));
    ASSERT_EQ(w->fdsPPSPost->fieldByName("ID").asInteger(), post.toInt());
    w->fdsPPSPost->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from POST where ID = :ID", {{"ID", post}}).toInt(), 0);
    EXPECT_EQ(surnamesShown(w), QStringList({"Внебюджетов", "Завтрашнев", "Кузнецов"}));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(g->Columns().ColumnByName("TOTAL_SALARY")->Title().SortMarker, TSortMarkerEh::smDownEh);
    g->ClearSortMarks();
    w->fdsPPSPost->sortBy({});
    closeModule(w);
}

// A document of a catalogue menu printed for the current post and read back from its PDF.
QString printed(TfrmPosts *w, QMenu *menu, const QString &name) {
    QAction *item = nullptr;
    for (QAction *i : menu->actions())
        if (i->text() == name)
            item = i;
    EXPECT_TRUE(item) << name.toStdString();
    if (!item)
        return {};
    TfrxReport *r = dmCommonData->frxReport1;
    r->previewOptions()->setModal(false);
    // An error would show a box: it is answered and reported.
    QStringList boxes;
    const TMessageHook previous = setMessageHook([&boxes](const TMessageInfo &i) {
        boxes << i.text;
        return QMessageBox::Ok;
    });
    item->trigger();
    QApplication::processEvents();
    setMessageHook(previous);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    EXPECT_TRUE(preview);
    if (!preview)
        return {};
    QTemporaryDir dir;
    const QString pdf = dir.filePath("document.pdf");
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(60000));
    Q_UNUSED(w);
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST(Posts, StaffScheduleAndContractDraftArePrinted) {
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    ASSERT_GE(rowOf(w, "Кузнецов"), 0);
    w->fdsPPSPost->setCurrentRow(rowOf(w, "Кузнецов"));
    // Folder 15: the budget posts with a current contract, by unit, with the unit's sums.
    const QString schedule = printed(w, w->miCommonReports, "Штатное расписание");
    EXPECT_EQ(dmCommonData->frxReport1->variable("Бюджет"), "1");
    EXPECT_TRUE(schedule.contains("Штатное расписание")) << schedule.toStdString();
    EXPECT_TRUE(schedule.contains("бюджетные должности")) << schedule.toStdString();
    EXPECT_TRUE(schedule.contains("Кафедра высшей математики")) << schedule.toStdString();
    EXPECT_TRUE(schedule.contains("Кузнецов Иван Сергеевич")) << schedule.toStdString();
    EXPECT_TRUE(schedule.contains("Завтрашнев Иван Сергеевич")) << schedule.toStdString();
    EXPECT_FALSE(schedule.contains("Внебюджетов")) << schedule.toStdString();
    // Folder 13: the contract draft with the holder, the post and the unit declined and the pay in words.
    const QString draft = printed(w, w->miPrivateReports, "Трудовой договор (проект)");
    EXPECT_EQ(dmCommonData->frxReport1->variable("REC_ID"), QString::number(g_n.posts.value("Кузнецов")));
    EXPECT_TRUE(draft.contains("Трудовой договор № 77")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("Кузнецовым Иваном Сергеевичем")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("принимается на должность доцента кафедры высшей математики")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("Сорок три тысячи пятьсот рублей 00 копеек")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("договор с Кузнецовым")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("на 1 ставку.")) << draft.toStdString();
    {
        // «со» before с and a consonant; a head of the department is followed by the rest of the
        // department's name; half a rate is «ставки».
        Admin a;
        const QVariantMap post{{"ID", g_n.posts.value("Кузнецов")}};
        a.exec("update PERSON set F = 'Сквозняков' where ID = (select PERSON_ID from POST where ID = :ID)", post);
        a.exec("update POST set POST = 6, RATE = 0.5 where ID = :ID", post);
        const QString head = printed(w, w->miPrivateReports, "Трудовой договор (проект)").simplified();
        EXPECT_TRUE(head.contains("договор со Сквозняковым Иваном Сергеевичем")) << head.toStdString();
        EXPECT_TRUE(head.contains("на должность заведующего кафедрой высшей математики на 0,5 ставки.")) << head.toStdString();
        EXPECT_FALSE(head.contains("кафедрой кафедры")) << head.toStdString();
        a.exec("update PERSON set F = 'Кузнецов' where ID = (select PERSON_ID from POST where ID = :ID)", post);
        a.exec("update POST set POST = 4, RATE = 1 where ID = :ID", post);
    }
    closeModule(w);
}

// A look at the window as a clerk sees it: the main window with the posts of the fixture's unit and
// of all units, saved to KALMORA_POSTS_SHOTS (run under Xvfb) or else to the test's private folder.
TEST(Posts, ClerkLook) {
    QString out = qEnvironmentVariable("KALMORA_POSTS_SHOTS");
    if (out.isEmpty())
        out = kalmora::test::privateDir();
    auto *w = openOnFixtureUnit();
    ASSERT_TRUE(w);
    w->aCondContract->Execute();
    g_main->showMaximized();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(out + "/posts-unit.png"));
    w->aCondStaff->Execute();
    w->aCondContract->Execute();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(out + "/posts-all.png"));
    closeModule(w);
}
