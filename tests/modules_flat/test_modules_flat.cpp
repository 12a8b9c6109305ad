// The dormitory window on the run's demo database, opened from the main window's module action
// like in the program, with rooms, tenants and bills of its own in March 2021 and the program's
// clock fixed on 12 December 2026 (the demo's today).
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
#include "FlatUnit.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;
using kalmora::test::closeModule;

// QPointer becomes null by itself once the main window is deleted, so tests and TearDown never
// hold a dangling pointer. It is set in Env::SetUp and deleted in TearDown.
QPointer<TfrmMain> g_main;
// Keeps the program's clock on 12 December 2026 10:00 for the whole run. It is reset only in
// TearDown, after the main window is gone.
std::unique_ptr<kalmora::test::FixedNow> g_today;

// Any day of March serves, because the window works by month (Month() is the picker's first day).
// The fixture's bills and stays all fall in March 2021.
const QDate kMarch(2021, 3, 15);

// The fixture's rooms, students and the refused student's exception.
struct Names {
    // The first "ОБ-n" code with no STUDENT_GROUP row, found by fixture(). All fixture students
    // belong to it.
    QString group;
    // Four consecutive IDs after the highest FLAT ID. For example, with a maximum of 325 they
    // become 326, 327, 328 and 329.
    int r1 = 0, r2 = 0, r3 = 0, r4 = 0;  // rooms
    // The personal accounts of rooms 1 and 2, which carry the March bills. Rooms 3 and 4 get ls +
    // 2 and ls + 3, and no bill uses them.
    int ls1 = 0, ls2 = 0;
    // Both names end in the process id, so several test programs on one database do not collide.
    // Both objects are dropped in TearDown.
    QString exception, trigger;
    // One entry per surname, so "Дважды" with two stays is still one student.
    QMap<QString, int> ids;  // surname → student ID
} g_n;

struct Stay {
    const char *f;
    // Indexes rooms[] at room - 1. Zero creates the student without any TENANT row.
    int room;  // 1..4: r1..r4; 0: no stay
    const char *enter;
    // An empty string is written as a NULL MOVE, not as a date.
    const char *move;  // "" still living
};

// Room 1: 30 and 10 days of March and one from April; room 2: a tenant who moved out on the
// 15th and one with two stays (5 + 12 days); room 3: the student whose charges the database
// refuses; room 4 empty; a student without a room.
const Stay kStays[] = {
    {"Тридцатов", 1, "2021-03-02", ""},       {"Десятов", 1, "2021-03-22", ""},
    {"Апрелев", 1, "2021-04-10", ""},         {"Выбывший", 2, "2021-01-10", "2021-03-15"},
    {"Дважды", 2, "2021-03-01", "2021-03-05"}, {"Дважды", 2, "2021-03-20", ""},
    {"Закрытов", 3, "2021-03-01", ""},        {"Новоселов", 0, "", ""},
};

// Registered as a global gtest environment, so SetUp runs once before the first test and TearDown
// once after the last.
class Env : public ::testing::Environment {
public:
    void SetUp() override {
        // The clock is fixed before the program starts, so the window opens on December 2026 as
        // the first test expects.
        g_today = std::make_unique<kalmora::test::FixedNow>(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        // The rows are inserted before any test opens the window, so its data sets read them on
        // open.
        fixture();
        // ASSERT_TRUE in a void function only returns from SetUp. The tests then fail on the null
        // g_main.
        g_main = kalmora::test::startProgram("KWFLAT");
        ASSERT_TRUE(g_main);
        // Called after the program has started. Tests open windows by module number, such as 14
        // for the dormitory window and 3 for the payments window.
        RegisterStudentModules();
    }
    // Only the trigger and the exception are removed here. The fixture's group, rooms, students,
    // stays and bills stay in the database.
    void TearDown() override {
        delete g_main;
        Admin a;
        // The trigger goes first because it raises the exception. The exception cannot be dropped
        // while the trigger still uses it.
        kalmora::test::executeShared(a.db, "drop trigger " + g_n.trigger);
        kalmora::test::executeShared(a.db, "drop exception " + g_n.exception);
        g_today.reset();
    }

    // Builds the month the tests check. In March 2021, room 1 holds 3 000.00 of bills over 40
    // person-days, room 2 holds 3 200.00 over 32, room 3 has no bills and room 4 no tenants.
    static void fixture() {
        Admin a;
        // Tries ОБ-1, ОБ-2 and so on until a code is unused. For example, with ОБ-1 and ОБ-2
        // taken, the group becomes ОБ-3.
        for (int i = 1; g_n.group.isEmpty(); ++i) {
            const QString code = QString("ОБ-%1").arg(i);
            if (a.value("select count(*) from STUDENT_GROUP where CODE = :C", {{"C", code}}).toInt() == 0)
                g_n.group = code;
        }
        a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, 'ЭК', 'О', 2020, '_', ' ')",
                     {{"C", g_n.group}});
        // coalesce makes an empty FLAT table start the rooms at 1 instead of at NULL + 1.
        const int room = a.value("select coalesce(max(ID), 0) from FLAT").toInt() + 1;
        const int ls = a.value("select coalesce(max(LS), 0) from FLAT").toInt() + 1;
        g_n.r1 = room, g_n.r2 = room + 1, g_n.r3 = room + 2, g_n.r4 = room + 3;
        g_n.ls1 = ls, g_n.ls2 = ls + 1;
        const int rooms[] = {g_n.r1, g_n.r2, g_n.r3, g_n.r4};
        // Each room's LS is ls + i and its address names its own ID. The rooms[] array is reused
        // below to turn Stay.room into an ID.
        for (int i = 0; i < 4; ++i)
            a.db.execute("insert into FLAT (ID, LS, ADDRESS) values (:ID, :LS, :A)",
                         {{"ID", rooms[i]}, {"LS", ls + i}, {"A", QString("ул. Тестовая, комн. %1").arg(rooms[i])}});
        // March 2021: 3 000.00 for room 1 in two bills, 3 200.00 for room 2.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // Bills "a" and "b" sum to 3 000.00 on room 1's account, and "c" is room 2's 3 200.00.
        // Codes are "T", then the pid, then the letter, so they stay unique per process.
        for (auto [code, lsOf, s, st] : {std::tuple{"a", g_n.ls1, 2000.0, 4}, std::tuple{"b", g_n.ls1, 1000.0, 1},
                                         std::tuple{"c", g_n.ls2, 3200.0, 4}})
            a.db.execute("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values (:C, 2021, 3, :LS, :S, :ST)",
                         {{"C", "T" + pid + code}, {"LS", lsOf}, {"S", s}, {"ST", st}});
        for (const Stay &s : kStays) {
            // The surnames are UTF-8 literals and must be decoded to match the QString keys of
            // ids.
            const QString f = QString::fromUtf8(s.f);
            if (!g_n.ids.contains(f)) {
                // One generator value per new surname only. The second "Дважды" line reuses the
                // first ID.
                const QVariant id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
                a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, BUGET, INFOCHECK) values (:ID, :G, :F, 'Тест', 'Тестович', 0, 1)",
                             {{"ID", id}, {"G", g_n.group}, {"F", f}});
                g_n.ids[f] = id.toInt();
            }
            // Every stay costs 1000 a month. Tests expect this same figure as the rent added to
            // each share and as the default COST of a new tenant row.
            if (s.room)
                a.db.execute("insert into TENANT (FLAT_ID, STUDENT_ID, ENTER, MOVE, COST) values (:R, :S, :E, :M, 1000)",
                             {{"R", rooms[s.room - 1]},
                              {"S", g_n.ids[f]},
                              {"E", QDate::fromString(s.enter, "yyyy-MM-dd")},
                              {"M", *s.move ? QVariant(QDate::fromString(s.move, "yyyy-MM-dd")) : QVariant()}});
        }
        // The charges of one student are refused by the database with a message of its own.
        g_n.exception = "E_FLAT_TEST_" + pid;
        // The trigger raises the exception only for Закрытов's ID, fixed into its text when it is
        // created. Every other student's PAY insert passes.
        g_n.trigger = "T_FLAT_TEST_" + pid;
        kalmora::test::executeShared(a.db, QString("create exception %1 'Касса закрыта на ревизию'").arg(g_n.exception));
        kalmora::test::executeShared(a.db, QString("create trigger %1 for PAY before insert as begin if (new.STUDENT_ID = %2) then exception %3; end")
                         .arg(g_n.trigger)
                         .arg(g_n.ids.value("Закрытов"))
                         .arg(g_n.exception));
        // The trigger fires for every insert into PAY, of any user and of test programs running
        // beside this one: it gets the right to its exception, as the database's own triggers have.
        kalmora::test::executeShared(a.db, QString("grant usage on exception %1 to trigger %2").arg(g_n.exception, g_n.trigger));
    }
};
// gtest takes ownership of the Env. Registering at namespace scope makes it exist before
// RUN_ALL_TESTS starts.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The window opened from its action, on the given month (its own month when none).
TfrmFlat *openFlat(const QDate &month = QDate()) {
    // Opens the window through main-window action 14. Setting the picker afterwards switches the
    // data sets to that month; an invalid (default) date leaves today's December 2026.
    auto *w = kalmora::test::openModule<TfrmFlat>(g_main, 14);
    if (w && month.isValid())
        w->DateTimePicker1->setDate(month);
    return w;
}

// Gives 0 for a surname the fixture did not create, because QMap::value returns a
// default-constructed int.
int id(const char *f) { return g_n.ids.value(QString::fromUtf8(f)); }

// The month's tenant row of a student (the stay that carries the month when there are two).
bool toTenant(TfrmFlat *w, const char *f) {
    // fetchAll first, so recordCount and the loop see every row and not only those fetched so far.
    // A row with a null M_ is a stay outside the month. For "Дважды" this skips the first stay's
    // row and picks the one carrying month 3. The function returns false when the student is
    // filtered out, as Выбывший is while "Проживают" is on.
    TpFIBDataSet *t = w->fdsTenant;
    t->fetchAll();
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->value(r, t->fieldByName("STUDENT_ID").index()).toInt() == id(f) &&
            !t->value(r, t->fieldByName("M_").index()).isNull()) {
            t->setCurrentRow(r);
            return true;
        }
    return false;
}

// The rows of a student in the month's tenants: "month/days" of each.
QStringList tenantRows(TfrmFlat *w, const char *f) {
    // Collects "M_/DAYS" for each of the student's rows. A row outside the month shows as "/".
    // Sorting makes the result independent of the grid's row order.
    TpFIBDataSet *t = w->fdsTenant;
    t->fetchAll();
    QStringList out;
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->value(r, t->fieldByName("STUDENT_ID").index()).toInt() == id(f))
            out << t->value(r, t->fieldByName("M_").index()).toString() + "/" + t->value(r, t->fieldByName("DAYS").index()).toString();
    out.sort();
    return out;
}

// fdsFlatTenant follows the current room of fdsFlat, so locating the room first decides whose
// tenants are read. EXPECT_TRUE is used because ASSERT_* cannot return from a function that
// returns a value.
QStringList roomTenants(TfrmFlat *w, int room) {
    EXPECT_TRUE(w->fdsFlat->locate("ID", room));
    TpFIBDataSet *t = w->fdsFlatTenant;
    QStringList out;
    for (int r = 0; r < t->recordCount(); ++r)
        out << t->value(r, t->fieldByName("StudentFIO").index()).toString() + "=" +
                   t->value(r, t->fieldByName("DAYS").index()).toString();
    out.sort();
    return out;
}

// Counts only KIND_ID 2 rows, the kind a charge is booked with. It reads through its own admin
// connection, so it only sees committed rows.
int charges(int student) {
    Admin a;
    return a.value("select count(*) from PAY where STUDENT_ID = :S and KIND_ID = 2", {{"S", student}}).toInt();
}

// Removes every PAY row of the student, of any kind. That includes the KIND_ID 1 payment one test
// inserts by hand.
void dropCharges(int student) {
    Admin a;
    a.db.execute("delete from PAY where STUDENT_ID = :S", {{"S", student}});
}

// Types a text as a keyboard-wedge scanner does: one key event per character.
void typeText(QWidget *w, const QString &text) {
    // Key_unknown with the character as its text reaches the line edit as typed text, with no
    // Enter. The caller sends Return separately.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

QAction *cashItem(TfrmFlat *w, const QString &name) {
    // Matches the menu text exactly. It returns nullptr when no item of the "Касса" menu has that
    // name.
    for (QAction *i : w->miCassa->actions())
        if (i->text() == name)
            return i;
    return nullptr;
}

} // namespace

TEST(Flat, OpenedByItsModuleActionOnTodaysMonthWithItsPagesGridsAndCashMenu) {
    TAction *a = g_main->moduleAction(14);
    ASSERT_TRUE(a);
    // Module 14 is bound to the action named "Action5", and that action opens TfrmFlat.
    EXPECT_EQ(a->objectName(), "Action5");
    EXPECT_EQ(ModuleWindowClassName(14), "TfrmFlat");
    auto *w = openFlat();
    ASSERT_TRUE(w);
    // The global frmFlat points at the open window. After closeModule it is null again.
    EXPECT_EQ(w, frmFlat.data());
    EXPECT_EQ(w->windowTitle(), "Жилье");
    // The action stays checked while its window is open and is unchecked once the window closes.
    EXPECT_TRUE(a->Checked());
    // Today's month (the clock is on 12 December 2026), and the demo's bills of that month.
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2026, 12, 12));
    // Month() is the first day of the picker's month.
    EXPECT_EQ(w->Month(), QDate(2026, 12, 1));
    // The bill data sets are left out here: only these three take the Y and M parameters from the
    // picker.
    for (TpFIBDataSet *ds : {w->fdsFlat, w->fdsFlatTenant, w->fdsTenant}) {
        EXPECT_EQ(ds->paramValue("Y").toInt(), 2026) << ds->objectName().toStdString();
        EXPECT_EQ(ds->paramValue("M").toInt(), 12) << ds->objectName().toStdString();
    }
    for (TpFIBDataSet *ds : {w->fdsFlat, w->fdsFlatTenant, w->fdsFlatBill, w->fdsBill, w->fdsTenant}) {
        EXPECT_TRUE(ds->active()) << ds->objectName().toStdString();
        EXPECT_TRUE(ds->autoCommit()) << ds->objectName().toStdString();
    }
    // 325 is a demo-database room. Its 3 198.45 for December and 62 person-days come from the demo
    // data, not from the fixture.
    ASSERT_TRUE(w->fdsFlat->locate("ID", 325));
    EXPECT_DOUBLE_EQ(w->fdsFlat->fieldByName("S").asDouble(), 3198.45);
    EXPECT_EQ(w->fdsFlat->fieldByName("DAYS").asInteger(), 62);
    // The Russian format of the data set shows a no-break space between thousands and a comma
    // before the kopecks.
    EXPECT_EQ(w->fdsFlat->fieldByName("S").displayText(), QString("3") + QChar(0xA0) + "198,45");
    int withBills = 0;
    // Counts December rooms with a positive S. The demo must have at least 25 rooms with bills
    // this month.
    for (int r = 0; r < w->fdsFlat->recordCount(); ++r)
        withBills += w->fdsFlat->value(r, w->fdsFlat->fieldByName("S").index()).toDouble() > 0;
    EXPECT_GE(withBills, 25);

    // Pages: "Жильцы" shown first; the room's panel shows its bills first.
    QStringList pages;
    for (int i = 0; i < w->PageControl2->count(); ++i)
        pages << w->PageControl2->tabText(i);
    EXPECT_EQ(pages, QStringList({"Квартиры", "Счета", "Жильцы"}));
    // Of the three pages, "Жильцы" (TabSheet3) is the one current on open.
    EXPECT_EQ(w->PageControl2->currentWidget(), w->TabSheet3);
    EXPECT_EQ(w->PageControl1->tabText(0), "Жильцы");
    EXPECT_EQ(w->PageControl1->tabText(1), "Счета");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet5);
    EXPECT_EQ(w->GroupBox1->title(), "Квартиры (комнаты)");
    // The room grid's row-detail panel holds PageControl1, with the room's tenants and bills.
    EXPECT_TRUE(w->DBGridEh1->RowDetailPanel().Control()->isAncestorOf(w->PageControl1));
    EXPECT_EQ(w->BarcodeEdit->width(), 337);
    EXPECT_EQ(w->ВыставитьСчет->text(), "Выставить счет");
    EXPECT_EQ(w->ВыставитьСчет->toolTip(), "Выставить счет");
    // While "Проживают" is on, tenants who have moved out are hidden. Tests switch it off to see
    // them.
    EXPECT_TRUE(w->fdsTenant->conditions().find("Проживают")->enabled);

    // Lists each grid column as "field=title" in column order, so one comparison checks both the
    // fields and the captions.
    auto columns = [](TDBGridEh *g) {
        QStringList out;
        for (TColumnEh *c : g->Columns().toList())
            out << c->FieldName() + "=" + c->TitleCaption();
        return out;
    };
    EXPECT_EQ(columns(w->DBGridEh1), QStringList({"ID=№", "LS=Лицевой счет", "ADDRESS=Адрес", "S=За месяц", "DAYS=Человеко-дней"}));
    EXPECT_EQ(columns(w->DBGridEh2),
              QStringList({"StudentFIO=Жилец", "ENTER=Вселился", "MOVE=Выселился", "COST=В месяц", "DAYS=Дней"}));
    EXPECT_EQ(columns(w->DBGridEh4), QStringList({"CODE=Штрих-код", "Y=Год", "M=Месяц", "AgencyName=Поставщик услуг",
                                                  "LS=№ лицевого счета", "S=Сумма"}));
    EXPECT_EQ(columns(w->DBGridEh5),
              QStringList({"Y_=Год", "M_=Месяц", "FLAT_ID=Комната", "FIO=Фамилия И.О.", "ENTER=Вселился", "MOVE=Выселился",
                           "COST=В месяц", "S=Платеж за квартиру", "DAYS=Прожил дней", "SUM=Человеко-дней", "Pay=К оплате"}));
    EXPECT_EQ(w->DBGridEh4->Columns().ColumnByName("AgencyName")->Width(), 215);
    EXPECT_EQ(w->DBGridEh5->Columns().ColumnByName("FIO")->Width(), 155);
    // Both period columns sort descending, so the latest month comes first.
    for (const char *f : {"Y_", "M_"})
        EXPECT_EQ(w->DBGridEh5->Columns().ColumnByName(f)->Title().SortMarker, TSortMarkerEh::smDownEh);
    // Each listed column's footer counts or sums its column. DBGridEh1's ID footer counts rooms,
    // while the rest are sums.
    for (auto [g, f, kind] : {std::tuple{w->DBGridEh1, "ID", TFooterValueType::fvtCount},
                              std::tuple{w->DBGridEh1, "S", TFooterValueType::fvtSum},
                              std::tuple{w->DBGridEh2, "DAYS", TFooterValueType::fvtSum},
                              std::tuple{w->DBGridEh4, "S", TFooterValueType::fvtSum},
                              std::tuple{w->DBGridEh5, "DAYS", TFooterValueType::fvtSum},
                              std::tuple{w->DBGridEh5, "Pay", TFooterValueType::fvtSum}})
        EXPECT_EQ(g->Columns().ColumnByName(f)->Footer().ValueType, kind) << g->objectName().toStdString() << " " << f;
    // The bills name their provider.
    ASSERT_TRUE(w->fdsBill->locate("CODE", "04740032520261200001"));
    EXPECT_EQ(w->fdsBill->fieldByName("AgencyName").asString(), "Отопление");

    // The menu "Касса" (folder 504) with the cash receipt.
    QStringList menus;
    for (QAction *m : w->MainMenu->actions())
        menus << m->text();
    EXPECT_EQ(menus, QStringList({"Касса"}));
    EXPECT_EQ(Tag(w->miCassa->menuAction()), 504);
    EXPECT_TRUE(cashItem(w, "Приходный кассовый ордер за проживание"));
    // The payments window's receipts are not the dormitory's.
    for (const char *receipt : {"Квитанция на оплату обучения", "Квитанция для Сбербанка", "Приходный кассовый ордер"})
        EXPECT_FALSE(cashItem(w, receipt)) << receipt;

    // closeModule reports success. The two lines after it check that the action's checked state
    // and frmFlat are cleared.
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(frmFlat);
}

// Expected values follow room bills × DAYS / SUM + COST. For example, Тридцатов gets 3000 × 30 /
// 40 + 1000 = 3250. Выбывший gets 3200 × 15 / 32 + 1000 = 2500, and Дважды gets 3200 × 17 / 32 +
// 1000 = 2700.
TEST(Flat, TheRoomsBillsAreSharedByTheDaysLivedAndTheRentAdded) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    // Room 1: 3 000.00 of bills, 30 and 10 days: 3 250.00 and 1 750.00.
    ASSERT_TRUE(w->fdsFlat->locate("ID", g_n.r1));
    EXPECT_DOUBLE_EQ(w->fdsFlat->fieldByName("S").asDouble(), 3000);
    EXPECT_EQ(w->fdsFlat->fieldByName("DAYS").asInteger(), 40);
    struct Case {
        const char *f;
        int days, sum;
        double s, pay;
    };
    // Days count both ends of the stay. Тридцатов, from 2 March, has 30 days; Десятов, from 22
    // March, has 10. Выбывший, moving out on 15 March, has 15. Дважды has 5 + 12 = 17. Закрытов,
    // in room 3 with no bills, has 31 days and pays the rent alone.
    for (const Case &c : {Case{"Тридцатов", 30, 40, 3000, 3250}, Case{"Десятов", 10, 40, 3000, 1750},
                          Case{"Выбывший", 15, 32, 3200, 2500}, Case{"Дважды", 17, 32, 3200, 2700},
                          Case{"Закрытов", 31, 31, 0, 1000}}) {
        SCOPED_TRACE(c.f);
        // Выбывший is hidden while "Проживают" is on. The filter is switched off only for this
        // case and back on after it, so later cases see the default list.
        if (QString::fromUtf8(c.f) == "Выбывший") {
            w->fdsTenant->conditions().byName("Проживают").enabled = false;
            w->fdsTenant->applyConditions(true);
        }
        ASSERT_TRUE(toTenant(w, c.f));
        TpFIBDataSet *t = w->fdsTenant;
        EXPECT_EQ(t->fieldByName("Y_").asInteger(), 2021);
        EXPECT_EQ(t->fieldByName("M_").asInteger(), 3);
        EXPECT_EQ(t->fieldByName("DAYS").asInteger(), c.days);
        EXPECT_EQ(t->fieldByName("SUM").asInteger(), c.sum);
        EXPECT_DOUBLE_EQ(t->fieldByName("S").asDouble(), c.s);
        // The share comes from a division, so an exact equality could fail on floating-point
        // rounding.
        EXPECT_NEAR(t->fieldByName("Pay").asDouble(), c.pay, 1e-9);
        if (QString::fromUtf8(c.f) == "Выбывший") {
            w->fdsTenant->conditions().byName("Проживают").enabled = true;
            w->fdsTenant->applyConditions(true);
        }
    }
    ASSERT_TRUE(toTenant(w, "Тридцатов"));
    EXPECT_EQ(w->fdsTenant->fieldByName("Pay").displayText(), "3 250,00");
    // A row of another month, and the month without bills: nothing due.
    ASSERT_GE(w->fdsTenant->findRow("STUDENT_ID", {id("Апрелев")}), 0);
    w->fdsTenant->setCurrentRow(w->fdsTenant->findRow("STUDENT_ID", {id("Апрелев")}));
    EXPECT_TRUE(w->fdsTenant->fieldByName("M_").isNull());
    EXPECT_TRUE(w->fdsTenant->fieldByName("Pay").isNull());

    // The room's tenants are those who lived in it this month; April brings the third.
    EXPECT_EQ(roomTenants(w, g_n.r1), QStringList({"Десятов Т.Т.=10", "Тридцатов Т.Т.=30"}));
    w->DateTimePicker1->setDate(QDate(2021, 4, 30));
    // Changing the month re-reads the data sets but keeps room 1 current. Otherwise the April
    // check below would read another room.
    EXPECT_EQ(w->fdsFlat->fieldByName("ID").asInteger(), g_n.r1);  // the same room after the month changed
    EXPECT_EQ(roomTenants(w, g_n.r1), QStringList({"Апрелев Т.Т.=21", "Десятов Т.Т.=30", "Тридцатов Т.Т.=30"}));
    // The fixture has no April bills, so the room's S is 0. Апрелев's 21 days are 10 to 30 April.
    EXPECT_DOUBLE_EQ(w->fdsFlat->fieldByName("S").asDouble(), 0);
    closeModule(w);
}

TEST(Flat, MovedOutTenantsAreHiddenWhileProzhivayutIsOnAndTwoStaysAreOneTenantOfTheMonth) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    // Moved out on 15 March: not among those who live there, though the month has their days.
    EXPECT_TRUE(tenantRows(w, "Выбывший").isEmpty());
    // Two stays in March: one row of the month, the current stay, with the days of both.
    EXPECT_EQ(tenantRows(w, "Дважды"), QStringList({"3/17"}));
    // The room's own tenant list still has Выбывший, with 15 + 17 = 32 person-days, though the
    // tenants page hides him.
    EXPECT_EQ(roomTenants(w, g_n.r2), QStringList({"Выбывший Т.Т.=15", "Дважды Т.Т.=17"}));
    EXPECT_EQ(w->fdsFlat->fieldByName("DAYS").asInteger(), 32);

    w->fdsTenant->conditions().byName("Проживают").enabled = false;
    w->fdsTenant->applyConditions(true);
    EXPECT_EQ(tenantRows(w, "Выбывший"), QStringList({"3/15"}));
    // The earlier stay is listed without a month: nothing is due on it.
    EXPECT_EQ(tenantRows(w, "Дважды"), QStringList({"/", "3/17"}));
    // The footer sum adds 15 for Выбывший, 17 for Дважды's month row and nothing for the
    // empty-month row, which gives 32.
    int footer = 0;
    TpFIBDataSet *t = w->fdsTenant;
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->value(r, t->fieldByName("FLAT_ID").index()).toInt() == g_n.r2)
            footer += t->value(r, t->fieldByName("DAYS").index()).toInt();
    EXPECT_EQ(footer, 32);
    // Charging the stay without a month is refused with a message and books nothing.
    const int did = id("Дважды");
    // The student has two rows, so the stay is found by student and entry date together. Here that
    // is the first stay, from 1 March.
    const int row = t->findRow("STUDENT_ID;ENTER", {did, QDate(2021, 3, 1)});
    ASSERT_GE(row, 0);
    t->setCurrentRow(row);
    {
        // Each Answers object closes the message boxes raised in its scope with the given button
        // and records their texts in seen.
        Answers ok(QMessageBox::Ok);
        w->ВыставитьСчет->Execute();
        EXPECT_EQ(ok.seen, QStringList{"Жилец не проживал в комнате в выбранном месяце: счет не выставлен."});
    }
    EXPECT_EQ(charges(did), 0);
    // The row of the month: one charge of 2 700.00 for both stays.
    ASSERT_TRUE(toTenant(w, "Дважды"));
    {
        Answers no(QMessageBox::No);
        w->ВыставитьСчет->Execute();
        EXPECT_EQ(no.seen, QStringList{"Счет успешно выставлен. Найти в реестре платежей?"});
    }
    Admin a;
    // A charge is booked as a negative amount: 3200 × 17 / 32 + 1000 = 2700 for both stays
    // together.
    EXPECT_DOUBLE_EQ(a.value("select AMOUNT from PAY where STUDENT_ID = :S", {{"S", did}}).toDouble(), -2700);
    dropCharges(did);
    closeModule(w);
}

TEST(Flat, ChargeIsAPreparedEntryOfTheNextMonthsFirstDayOnceAndTheSeparatorIsLeftAlone) {
    // The program runs with the comma as its decimal separator.
    const QLocale before;
    // The previous default locale is kept in "before" and restored at the end of the test.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    const int sid = id("Тридцатов");
    ASSERT_TRUE(toTenant(w, "Тридцатов"));
    {
        Answers no(QMessageBox::No);
        w->ВыставитьСчет->Execute();
        EXPECT_EQ(no.seen, QStringList{"Счет успешно выставлен. Найти в реестре платежей?"});
    }
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    Admin a;
    // A March charge is dated the first day of the next month at midnight.
    EXPECT_EQ(a.value("select cast(PAY_DATE as varchar(30)) from PAY where STUDENT_ID = :S", {{"S", sid}}).toString(),
              "2021-04-01 00:00:00.0000");
    EXPECT_EQ(a.value("select AMOUNT from PAY where STUDENT_ID = :S", {{"S", sid}}).toDouble(), -3250.0);
    EXPECT_EQ(a.value("select DOC from PAY where STUDENT_ID = :S", {{"S", sid}}).toString(), "За проживание 3.2021");
    EXPECT_EQ(a.value("select KIND_ID from PAY where STUDENT_ID = :S", {{"S", sid}}).toInt(), 2);
    // Committed: another connection saw it above. A second charge of the month names the bill and
    // books nothing.
    {
        Answers ok(QMessageBox::Ok);
        w->ВыставитьСчет->Execute();
        // The amount as the program writes money: a no-break space between the thousands.
        EXPECT_EQ(ok.seen, QStringList{QString("Счет «За проживание 3.2021» этому жильцу уже выставлен (3") + QChar(0x00A0) +
                                       QString("250,00): повторно не выставлен.")});
    }
    EXPECT_EQ(charges(sid), 1);
    // Another entry of the student at midnight of the 1st (a payment entered without a time) does
    // not block the bill: it takes the next free second.
    dropCharges(sid);
    // A KIND_ID 1 payment already sits at 1 April 00:00. The charge is expected one second later,
    // at 00:00:01.
    a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC, KIND_ID) values (:S, :P, 500, 'Оплата', 1)",
                 {{"S", sid}, {"P", QDateTime(QDate(2021, 4, 1), QTime(0, 0))}});
    {
        Answers no(QMessageBox::No);
        w->ВыставитьСчет->Execute();
        EXPECT_EQ(no.seen, QStringList{"Счет успешно выставлен. Найти в реестре платежей?"});
    }
    EXPECT_EQ(a.value("select cast(PAY_DATE as varchar(30)) from PAY where STUDENT_ID = :S and KIND_ID = 2", {{"S", sid}})
                  .toString(),
              "2021-04-01 00:00:01.0000");
    EXPECT_EQ(a.value("select AMOUNT from PAY where STUDENT_ID = :S and KIND_ID = 2", {{"S", sid}}).toDouble(), -3250.0);
    // The decimal separator is checked again after the charge that had to move its time.
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    // Any other refusal shows the database's own message.
    ASSERT_TRUE(toTenant(w, "Закрытов"));
    {
        Answers ok(QMessageBox::Ok);
        w->ВыставитьСчет->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("Касса закрыта на ревизию")) << ok.seen[0].toStdString();
    }
    EXPECT_EQ(charges(id("Закрытов")), 0);
    dropCharges(sid);
    QLocale::setDefault(before);
    closeModule(w);
}

TEST(Flat, AfterAChargeThePaymentsWindowShowsTheStudentInTheirGroupWithTheNewBalance) {
    // The payments window is open on another group.
    TAction *dept = g_main->moduleAction(3);
    ASSERT_TRUE(dept);
    dept->Execute();
    auto *d = qobject_cast<TfrmDept *>(ModuleWindowInstance(3));
    ASSERT_TRUE(d);
    // The group filter is switched off if it is on, so the payments window can show other groups.
    if (d->aGroupFilter->Checked())
        d->aGroupFilter->Execute();
    d->dsGroup->first();
    // The window must start on a group other than the fixture's. The switch to the student's group
    // checked below then shows.
    ASSERT_NE(d->dsGroup->fieldByName("CODE").asString(), g_n.group);
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    const int sid = id("Десятов");
    ASSERT_TRUE(toTenant(w, "Десятов"));
    {
        // Answering Yes to "Найти в реестре платежей?" brings the payments window forward on the
        // charged student.
        Answers yes(QMessageBox::Yes);
        w->ВыставитьСчет->Execute();
        EXPECT_EQ(yes.seen, QStringList{"Счет успешно выставлен. Найти в реестре платежей?"});
    }
    // Processing events lets the subwindow activation happen before it is checked.
    QApplication::processEvents();
    auto *sub = qobject_cast<QMdiSubWindow *>(d->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mdiArea()->activeSubWindow(), sub);
    EXPECT_EQ(d->dsGroup->fieldByName("CODE").asString(), g_n.group);
    EXPECT_EQ(d->fdsDepts->fieldByName("ID").asInteger(), sid);
    // The new charge is Десятов's only PAY row: 3000 × 10 / 40 + 1000 = 1750, booked as −1750.
    EXPECT_DOUBLE_EQ(d->fdsDepts->fieldByName("BALANS").asDouble(), -1750);
    EXPECT_DOUBLE_EQ(d->dsPays->fieldByName("AMOUNT").asDouble(), -1750);
    dropCharges(sid);
    closeModule(w);
    closeModule(d);
}

TEST(Flat, ScannedBarcodeBecomesABillOfTheRoomAndMonthAndARefusedOneKeepsItsText) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsFlat->locate("ID", g_n.r1));
    w->PageControl2->setCurrentWidget(w->TabSheet2);
    // The pid keeps the code unique per process. The code is cleaned up below with "starting
    // with".
    const QString code = QString("СК-%1").arg(QCoreApplication::applicationPid());
    Admin a;
    const int before = a.value("select count(*) from FLAT_BILL").toInt();
    // An empty field inserts nothing.
    w->BarcodeEdit->setFocus();
    // Enter on an empty field leaves fdsBill in Browse mode and FLAT_BILL unchanged.
    QTest::keyClick(w->BarcodeEdit, Qt::Key_Return);
    EXPECT_EQ(w->fdsBill->state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(a.value("select count(*) from FLAT_BILL").toInt(), before);
    // The scanner types the code and Enter.
    typeText(w->BarcodeEdit, code);
    QTest::keyClick(w->BarcodeEdit, Qt::Key_Return);
    EXPECT_EQ(w->fdsBill->state(), TpFIBDataSet::State::Browse);
    EXPECT_TRUE(w->BarcodeEdit->text().isEmpty());
    // The bill takes its year and month from the picker (March 2021) and its LS from the current
    // room. Room 1 was located above, so it gets ls1.
    EXPECT_EQ(a.value("select Y || '.' || M || '.' || LS from FLAT_BILL where CODE = :C", {{"C", code}}).toString(),
              QString("2021.3.%1").arg(g_n.ls1));
    // A scanned bill has no sum yet.
    EXPECT_TRUE(a.value("select S from FLAT_BILL where CODE = :C", {{"C", code}}).isNull());
    EXPECT_GE(w->fdsFlatBill->findRow("CODE", {code}), 0);  // the room's bills follow
    // The same code again: the database's error, the bill unposted and the text kept.
    {
        // A second insert with the same code violates FLAT_BILL's primary key. Either wording of
        // the database message is accepted.
        Answers ok(QMessageBox::Ok);
        typeText(w->BarcodeEdit, code);
        QTest::keyClick(w->BarcodeEdit, Qt::Key_Return);
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("PRIMARY", Qt::CaseInsensitive) || ok.seen[0].contains("PK_FLAT_BILL"))
            << ok.seen[0].toStdString();
    }
    // The refused bill waits in Insert mode with the text kept. The count shows only the first
    // bill was stored.
    EXPECT_EQ(w->BarcodeEdit->text(), code);
    EXPECT_EQ(w->fdsBill->state(), TpFIBDataSet::State::Insert);
    EXPECT_EQ(a.value("select count(*) from FLAT_BILL").toInt(), before + 1);
    // Corrected and Enter again: the waiting bill takes the new code.
    typeText(w->BarcodeEdit, "-2");
    QTest::keyClick(w->BarcodeEdit, Qt::Key_Return);
    EXPECT_EQ(w->fdsBill->state(), TpFIBDataSet::State::Browse);
    // "starting with" matches both the first code and the corrected one.
    EXPECT_EQ(a.value("select count(*) from FLAT_BILL where CODE starting with :C", {{"C", code}}).toInt(), 2);
    EXPECT_EQ(a.value("select count(*) from FLAT_BILL where CODE = 'нет кода'").toInt(), 0);
    a.db.execute("delete from FLAT_BILL where CODE starting with :C", {{"C", code}});
    closeModule(w);
}

TEST(Flat, ARoomsNewTenantIsCountedInTheRoomAtOnce) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    // Room 4 has no tenants in the fixture, so its DAYS is NULL, not 0.
    ASSERT_TRUE(w->fdsFlat->locate("ID", g_n.r4));
    EXPECT_TRUE(w->fdsFlat->fieldByName("DAYS").isNull());
    TpFIBDataSet *t = w->fdsFlatTenant;
    EXPECT_EQ(t->recordCount(), 0);
    t->append();
    // A new row of the room's tenants takes the current room's ID and a COST of 1000 without being
    // set.
    EXPECT_EQ(t->fieldByName("FLAT_ID").asInteger(), g_n.r4);
    EXPECT_EQ(t->fieldByName("COST").asInteger(), 1000);
    t->fieldByName("STUDENT_ID").setValue(id("Новоселов"));
    t->fieldByName("ENTER").setValue(QDate(2021, 3, 11));
    t->post();
    // Moving in on 11 March gives 21 days (11 to 31). After post, the room's DAYS shows them at
    // once.
    EXPECT_EQ(t->fieldByName("DAYS").asInteger(), 21);
    EXPECT_EQ(t->fieldByName("StudentFIO").asString(), "Новоселов Т.Т.");
    EXPECT_EQ(w->fdsFlat->fieldByName("DAYS").asInteger(), 21);
    t->deleteRecord();
    // Deleting the only tenant makes the room's DAYS NULL again.
    EXPECT_TRUE(w->fdsFlat->fieldByName("DAYS").isNull());
    closeModule(w);
}

TEST(Flat, RowDetailPanelFollowsTheRoomsGridsHeight) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    w->PageControl2->setCurrentWidget(w->TabSheet1);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    // Two heights are tried, one growing and one shrinking the subwindow. The panel must follow
    // each time.
    for (int h : {700, 520}) {
        sub->resize(1200, h);
        QApplication::processEvents();
        // The panel may be resized later in the event loop, so the test waits up to 5 s for the
        // height to become the grid's height less 50.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->DBGridEh1->RowDetailPanel().Height == w->DBGridEh1->height() - 50; }, 5000));
        EXPECT_EQ(w->DBGridEh1->RowDetailPanel().Height, w->DBGridEh1->height() - 50);
    }
    closeModule(w);
}

TEST(Flat, CashReceiptPrintsTheTenantsAmountInWords) {
    auto *w = openFlat(kMarch);
    ASSERT_TRUE(w);
    ASSERT_TRUE(toTenant(w, "Тридцатов"));
    QAction *item = cashItem(w, "Приходный кассовый ордер за проживание");
    ASSERT_TRUE(item);
    TfrxReport *r = dmCommonData->frxReport1;
    // With a non-modal preview, trigger() returns, so the test can read the report variables and
    // find the preview window.
    r->previewOptions()->setModal(false);
    item->trigger();
    QApplication::processEvents();
    // The amount is a bare number. The other variables are quoted strings.
    EXPECT_EQ(r->variable("Сумма"), "3250");
    EXPECT_EQ(r->variable("Сумма прописью"), "'Три тысячи двести пятьдесят рублей 00 копеек'");
    EXPECT_EQ(r->variable("Клиент"), "'Тридцатов Т.Т.'");
    // The date is the fixed clock's today, not the chosen month.
    EXPECT_EQ(r->variable("Дата"), "'12.12.2026'");
    EXPECT_EQ(r->variable("Номер"), "'_____'");
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    ASSERT_TRUE(preview);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QProcess text;
    // pdftotext is an external tool. "-layout" keeps the line layout, and "-" writes the text to
    // standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    // Waits up to 60 s for pdftotext to finish.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР")) << out.toStdString();
    EXPECT_TRUE(out.contains("три тысячи двести пятьдесят", Qt::CaseInsensitive)) << out.toStdString();
    EXPECT_TRUE(out.contains("Тридцатов Т.Т.")) << out.toStdString();
    EXPECT_TRUE(out.contains("12.12.2026")) << out.toStdString();
    closeModule(w);
}

// The amount in words states the kopecks of the figure: a bill of the room with kopecks makes the
// tenant's share have them.
TEST(Flat, CashReceiptsWordsStateTheKopecksOfTheFigure) {
    Admin a;
    const QString code = QString("T%1k").arg(QCoreApplication::applicationPid());
    // Тридцатов's share is 3/4 of room 1's bills plus 1000. For example, 3002.84 × 0.75 = 2252.13,
    // giving 3252.13. Likewise 3001 gives 3250.75, and 3000.04 gives 3250.03 with "копейки".
    struct Case {
        double bill;          // one more bill of room 1 in March
        const char *amount;   // the tenant's "Сумма"
        const char *words;
    };
    // Тридцатов lived 30 of the room's 40 person-days: 3/4 of the bills plus 1 000.00.
    for (const Case &c : {Case{2.84, "3252.13", "'Три тысячи двести пятьдесят два рубля 13 копеек'"},
                          Case{1.0, "3250.75", "'Три тысячи двести пятьдесят рублей 75 копеек'"},
                          Case{0.04, "3250.03", "'Три тысячи двести пятьдесят рублей 03 копейки'"}}) {
        SCOPED_TRACE(c.amount);
        // The extra bill is inserted before the window opens, so the window reads it. It is
        // deleted at the end of each case, so the cases do not add up.
        a.db.execute("insert into FLAT_BILL (CODE, Y, M, LS, S, ST) values (:C, 2021, 3, :LS, :S, 4)",
                     {{"C", code}, {"LS", g_n.ls1}, {"S", c.bill}});
        auto *w = openFlat(kMarch);
        ASSERT_TRUE(w);
        ASSERT_TRUE(toTenant(w, "Тридцатов"));
        QAction *item = cashItem(w, "Приходный кассовый ордер за проживание");
        ASSERT_TRUE(item);
        TfrxReport *r = dmCommonData->frxReport1;
        r->previewOptions()->setModal(false);
        item->trigger();
        QApplication::processEvents();
        EXPECT_EQ(r->variable("Сумма"), c.amount);
        EXPECT_EQ(r->variable("Сумма прописью"), QString::fromUtf8(c.words));
        // The visible preview is closed, so the next case's preview is the only one open.
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
                p->close();
        closeModule(w);
        a.db.execute("delete from FLAT_BILL where CODE = :C", {{"C", code}});
    }
}
