// The payments window on the run's demo database, opened from the main window's module action
// like in the program: as the administrator, and (KALMORA_PAYMENTS_ROLE) as users of the
// cashier's and the registrar's roles.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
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
#include "regini.h"
#include "shell.h"
#include "studentmodules.h"
#include "tag.h"
#include "testprogram.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;
using kalmora::test::closeModule;

// The main window is held in a QPointer, so it reads as null once the window is destroyed. SetUp
// asserts on it, and `delete` in TearDown is then a no-op.
QPointer<TfrmMain> g_main;

// The control date of the fixture's figures (the demo's current academic year is 2026).
const QDate kControl(2026, 12, 12);

// The variable is read afresh on each call. An empty value means an administrator run:
// `ADMIN_ONLY` tests run, `ROLE_ONLY` tests skip, and `fixture` creates no user. A value such as
// "KASSA" does the reverse and names the role the created user gets.
QString role() { return qEnvironmentVariable("KALMORA_PAYMENTS_ROLE"); }

// The fixture's names: two groups of their own, and the students of each case.
struct Names {
    // `g1` and `g2` stay empty until `fixture` claims a free pair. `g1` is the group `openDept`
    // selects. `g2` is the main group of the students whose `group` is not 1.
    QString g1, g2;
    // For an administrator run the name stays empty. That is how TearDown knows there is no user
    // to drop.
    kalmora::test::ServerUser user;  // the role's user of this process
    // The map is filled in `kStudents` order. `value()` on a surname that was never inserted
    // yields 0, which matches no student.
    QMap<QString, int> ids;  // surname → ID
} g_n;

// A `Student` describes one STUDENT row and its PAY rows. `fixture` inserts one `Student` per
// element of `kStudents`.
struct Student {
    const char *f;
    // Only 1 puts the student in `g1`; any other value gives GROUP_CODE = `g2`. Only 12 also fills
    // GROUP_CODE2 with `g1`. That is how "Второгруппов" is listed under `g1` without being in it.
    int group;       // 1 or 2: GROUP_CODE; 12: main group 2, second group 1
    // These three flags are written as 0 or 1 into BUGET, INFOCHECK and DROP_CANDIDAT. The tests
    // below list a student whose `infocheck` is false only while `aOuting` is checked, and colour
    // a student whose `drop` is true black.
    bool buget;
    bool infocheck;
    bool drop;
    // Entries: amount, entry date, due date ("" none).
    std::vector<std::tuple<double, const char *, const char *>> pays;
};

// Every account state at the control date, and the colour cases.
const Student kStudents[] = {
    {"Нормов", 1, false, true, false, {{-1000, "2026-09-05 10:00:00", "2027-02-10"}}},
    {"Должников", 1, false, true, false, {{-1000, "2026-09-05 10:00:00", "2026-10-01"}}},
    {"Невыписанов", 1, false, true, false, {{-500, "2025-09-05 10:00:00", "2026-02-10"}, {500, "2025-10-01 11:00:00", ""}}},
    {"Переплатов", 1, false, true, false, {{-1000, "2026-09-05 10:00:00", "2027-02-10"}, {1500, "2026-09-10 12:00:00", ""}}},
    {"Безплатежов", 1, false, true, false, {}},
    {"Стародолгов", 1, false, true, false, {{-800, "2025-09-05 10:00:00", "2026-02-10"}}},
    {"Бюджетов", 1, true, true, false, {}},
    {"Бюджетодолгов", 1, true, true, false, {{-300, "2026-11-01 09:00:00", ""}}},
    {"Отчисляемов", 1, false, true, true, {{-1000, "2026-09-05 10:00:00", "2027-02-10"}, {1500, "2026-09-10 12:00:00", ""}}},
    {"Отчисляемодолгов", 1, false, true, true, {{-1000, "2026-09-05 10:00:00", "2026-10-01"}}},
    {"Отчисленов", 1, false, false, false, {}},
    {"Второгруппов", 12, true, true, false, {}},
    {"Второотчисленов", 12, true, false, false, {}},
};

// Google Test runs this `SetUp` once before the first test and this `TearDown` once after the
// last. Every test therefore shares the same groups, students and program instance.
class Env : public ::testing::Environment {
public:
    // `fixture` must run before `startProgram`, because it fills `g_n.user`, which `loginOf` turns
    // into the login. The students must also exist before any window reads them.
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWPAYMENTS", kalmora::test::loginOf(g_n.user), true);
        // An `ASSERT` here returns from `SetUp`, so `RegisterStudentModules` is not reached when
        // the program failed to start.
        ASSERT_TRUE(g_main);
        RegisterStudentModules();
    }
    void TearDown() override {
        delete g_main;
        // The groups, students and entries stay in the database. A later run does not trip over
        // them, because `fixture` moves on to the next free pair of group codes.
        if (!g_n.user.name.isEmpty()) {
            Admin a;
            kalmora::test::dropUser(a, g_n.user.name);
        }
    }

    // Two groups whose codes the database does not have yet, the students of kStudents with
    // their entries, and (for a role run) a user of that role with a password of this process.
    static void fixture() {
        // All fixture rows go through the administrator's connection, independent of the role the
        // program logs in with.
        Admin a;
        // Both codes are claimed in one statement: a pair taken by an earlier run, or by a run
        // of this program beside this one (the role runs), fails as a whole and the next is tried.
        for (int i = 1; g_n.g1.isEmpty(); ++i) {
            const QString c1 = QString("ПЛ-%1а").arg(i), c2 = QString("ПЛ-%1б").arg(i);
            // The codes are bound as parameters A and B of the execute block rather than pasted
            // into its text.
            try {
                a.db.execute("execute block (A varchar(10) = :A, B varchar(10) = :B) as begin "
                             "insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:A, 'ЭК', 'О', 2025, '_', ' '); "
                             "insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:B, 'ЭК', 'О', 2025, '_', ' '); "
                             "end",
                             {{"A", c1}, {"B", c2}});
                // Both codes are set only after the statement succeeded. `g1` turning non-empty is
                // what ends the loop.
                g_n.g1 = c1;
                g_n.g2 = c2;
            } catch (const std::exception &) {
                // An error that is not a taken code would fail on every pass. After the 1000th
                // failure it is rethrown, which stops the fixture instead of looping on.
                if (i >= 1000)
                    throw;
            }
        }
        for (const Student &s : kStudents) {
            // `gen_id(..., 1)` advances the generator and returns the new value, and rdb$database
            // has exactly one row. Each student thus gets a fresh ID before its insert, and the
            // same ID keys its PAY rows and `g_n.ids`.
            const QVariant id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            a.db.execute("insert into STUDENT (ID, GROUP_CODE, GROUP_CODE2, F, I, O, BUGET, INFOCHECK, DROP_CANDIDAT) "
                         "values (:ID, :G, :G2, :F, 'Тест', 'Тестович', :B, :IC, :D)",
                         {{"ID", id},
                          {"G", s.group == 1 ? g_n.g1 : g_n.g2},
                          {"G2", s.group == 12 ? QVariant(g_n.g1) : QVariant()},
                          {"F", QString::fromUtf8(s.f)},
                          {"B", int(s.buget)},
                          {"IC", int(s.infocheck)},
                          {"D", int(s.drop)}});
            // The surnames in `kStudents` are all distinct, so no entry overwrites another. Tests
            // look students up by surname through this map.
            g_n.ids[QString::fromUtf8(s.f)] = id.toInt();
            // Negative amounts are charges and positive ones payments, and their sum is the
            // balance the tests expect. For example, "Переплатов" gets −1000 + 1500 = 500 and
            // "Невыписанов" gets −500 + 500 = 0. Every entry is stored with HANDED = 1.
            for (auto [amount, when, due] : s.pays)
                a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE, DOC, HANDED) values (:S, :P, :A, :T, 'тест', 1)",
                             {{"S", id},
                              {"P", QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss")},
                              {"A", amount},
                              {"T", *due ? QVariant(QDate::fromString(due, "yyyy-MM-dd")) : QVariant()}});
        }
        // Only a role run gets a server user. Its name ends in the process ID, so the cashier's
        // and the registrar's runs side by side get different users.
        if (!role().isEmpty()) {
            // The name is built from the first four letters of the role and the process ID. For
            // example, role "KASSA" in process 4321 gives "KWP_KASS_4321", and "SECRETARY" gives
            // "KWP_SECR_4321".
            const QString name = QString("KWP_%1_%2").arg(role().left(4)).arg(QCoreApplication::applicationPid());
            g_n.user = kalmora::test::createUser(a, name, role());
        }
    }
};
// Registering through a namespace-scope initializer happens before `main` runs the tests. Google
// Test takes ownership of the `Env` object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The window opened from its action, on the fixture's first group at the control date.
TfrmDept *openDept() {
    // Module 3 is the same index the first test checks against `aDept` and "TfrmDept". A null
    // result means the window did not open, and callers assert on it.
    auto *w = kalmora::test::openModule<TfrmDept>(g_main, 3);
    if (!w)
        return nullptr;
    // A checked group filter means the general list, with the group box hidden. It can be left
    // checked by saved settings or an earlier test. `Execute` toggles it, so this brings back the
    // group view every test expects.
    if (w->aGroupFilter->Checked())
        w->aGroupFilter->Execute();
    // `EXPECT` rather than `ASSERT`: a missing `g1` is reported, but the window is still returned.
    EXPECT_TRUE(w->dsGroup->locate("CODE", g_n.g1));
    // The picker's date becomes the CONTROL_DATE parameter of `fdsDepts`, as the state test
    // checks. All balances and states are then taken at 12.12.2026.
    w->DateTimePicker1->setDate(kControl);
    return w;
}

// `fetchAll` comes first so `recordCount` covers every row, not only those fetched so far. A set
// ignores row order, so filters can be compared regardless of sorting.
QSet<QString> surnames(TpFIBDataSet *ds) {
    ds->fetchAll();
    QSet<QString> out;
    const int f = ds->fieldByName("F").index();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, f).toString();
    return out;
}

// This turns UTF-8 literals into the same kind of set `surnames` returns, so expected lists
// compare directly.
QSet<QString> names(std::initializer_list<const char *> list) {
    QSet<QString> out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

// The student's ID comes from `g_n.ids`; an unknown surname gives ID 0. Callers that need a real
// row check for row >= 0.
int rowOf(TfrmDept *w, const QString &f) {
    return w->fdsDepts->findRow("ID", {g_n.ids.value(f)});
}

// `GTEST_SKIP` returns from the test body, so the test is reported as skipped in role runs. The
// macro is an unbraced `if` and must stand alone as a statement.
#define ADMIN_ONLY() \
    if (!role().isEmpty()) GTEST_SKIP() << "run as the administrator only"

} // namespace

TEST(Payments, OpenedByItsModuleActionWithItsLayoutColumnsActionsAndMenus) {
    ADMIN_ONLY();
    // The module action and `openDept` use the same index 3, so this is the action the window is
    // opened from.
    TAction *a = g_main->moduleAction(3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->objectName(), "aDept");
    EXPECT_EQ(ModuleWindowClassName(3), "TfrmDept");
    auto *w = openDept();
    ASSERT_TRUE(w);
    // The global `frmDept` follows the open window. After `closeModule` it is expected to be null
    // again.
    EXPECT_EQ(w, frmDept.data());
    EXPECT_EQ(w->windowTitle(), "Оплата");
    // The action stays checked while its window is open and is unchecked on close.
    EXPECT_TRUE(a->Checked());
    EXPECT_EQ(w->GroupBox1->title(), "Группы");
    EXPECT_EQ(w->GroupBox2->title(), "Студенты");
    EXPECT_EQ(w->GroupBox3->title(), "Платежи");
    EXPECT_EQ(w->GroupBox4->title(), "Движения");
    EXPECT_EQ(w->GroupBox1->width(), 129);
    EXPECT_EQ(w->Panel1->width(), 430);
    EXPECT_EQ(w->GroupBox4->height(), 208);
    EXPECT_EQ(w->DateTimePicker1->toolTip(), "Дата баланса");
    EXPECT_TRUE(w->StatusBar1->isVisible());
    // Student, entry and movement changes are each committed as they post. The later tests rely on
    // this when they check rows through a separate `Admin` connection.
    for (TpFIBDataSet *ds : {w->fdsDepts, w->dsPays, w->fdsMovement})
        EXPECT_TRUE(ds->autoCommit());
    EXPECT_TRUE(w->dsGroup->conditions().find("Актуальные")->enabled);

    // Fields and titles are collected in grid order, so the comparison also checks the column
    // order.
    QStringList fields, titles;
    for (TColumnEh *c : w->DBGridEh1->Columns().toList()) {
        fields << c->FieldName();
        titles << c->TitleCaption();
    }
    EXPECT_EQ(fields, QStringList({"ID", "GROUP_CODE", "GROUP_CODE2", "PAYINFO", "F", "GIRL_F", "I", "O", "BIRTHDAY",
                                   "BALANS", "INFOCHECK", "PAYCHECK", "STATE", "BUGET"}));
    EXPECT_EQ(titles, QStringList({"№", "Группа", "Группа доп.", "Особые отметки", "Фамилия", "Фамилия прежняя", "Имя",
                                   "Отчество", "Рождение|дата", "Баланс", "Проверено|данные", "Проверено|платежи",
                                   "Состояние личевого счета", "Бюджет"}));
    // Column groups: the tag of the action that shows them, hidden at start.
    for (auto [f, tag] : {std::pair{"GROUP_CODE", 1}, std::pair{"GROUP_CODE2", 2}, std::pair{"PAYINFO", 2},
                          std::pair{"GIRL_F", 4}, std::pair{"BIRTHDAY", 3}}) {
        TColumnEh *c = w->DBGridEh1->Columns().ColumnByName(f);
        EXPECT_EQ(Tag(c), tag) << f;
        EXPECT_FALSE(c->Visible()) << f;
    }
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("ID")->Width(), 42);
    EXPECT_EQ(w->DBGridEh1->FooterRowCount(), 1);
    EXPECT_TRUE(w->DBGridEh1->ReadOnly());
    // The pick list is expected to contain the group the fixture created before the program
    // started.
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("GROUP_CODE")->PickList().contains(g_n.g1));
    QStringList payFields;
    for (TColumnEh *c : w->DBGridEhPay->Columns().toList())
        payFields << c->FieldName();
    EXPECT_EQ(payFields, QStringList({"PAY_DATE", "AMOUNT", "TO_DATE", "DOC", "HANDED", "OPERATOR", "INSERT_STAMP", "KindName"}));
    EXPECT_EQ(w->DBGridEhPay->Columns().ColumnByName("PAY_DATE")->Width(), 86);
    QStringList movFields;
    for (TColumnEh *c : w->DBGridEh4->Columns().toList())
        movFields << c->FieldName() + "=" + c->TitleCaption();
    EXPECT_EQ(movFields, QStringList({"FakName=Приказ|Фак-т", "ORDER_ID=Приказ|№", "DATE_=Дата", "MovStr=Действие",
                                      "INFO=Дополнительная информация"}));

    // Actions with their captions, hints, tags and categories.
    struct A {
        TAction *a;
        const char *caption, *hint;
        int tag;
        const char *category;
    };
    // Every action is expected unchecked. For `aGroupFilter` this holds only because `openDept`
    // switched it off.
    for (const A &x : {A{w->aGroupFilter, "Группы", "По группам", 1, "Фильтр списка"},
                       A{w->aDebet, "Дебиторы", "Показывать только строки с отрицательным балансом", 0, ""},
                       A{w->aKredit, "Кредиторы", "Показывать только строки с положительным и нулевым балансом", 0, ""},
                       A{w->aOuting, "Отчисленные", "Отчисленные", 0, ""},
                       A{w->aEdit, "Правка", "Правка данных о студентах", 0, ""},
                       A{w->aGroup2, "Доп. группа", "Дополнительная группа", 2, "Колонки"},
                       A{w->aBirthday, "Дата рождения", "Дата рождения", 3, "Колонки"},
                       A{w->aGirlF, "Фамилия прежняя", "Прежняя (девичья) фамилия", 4, "Колонки"}}) {
        EXPECT_EQ(x.a->text(), QString::fromUtf8(x.caption));
        EXPECT_EQ(x.a->toolTip(), QString::fromUtf8(x.hint));
        EXPECT_EQ(x.a->Tag(), x.tag);
        EXPECT_EQ(x.a->Category(), QString::fromUtf8(x.category));
        EXPECT_FALSE(x.a->Checked());
    }
    // Menus merged into the main window: "Операции", "Оплата" (folder 7) and "Группа" (folder 1).
    QStringList menus;
    for (QAction *m : w->MainMenu->actions())
        menus << m->text();
    EXPECT_EQ(menus, QStringList({"Операции", "Оплата", "Группа"}));
    EXPECT_EQ(w->miOperations->actions().value(0), w->aEdit);
    EXPECT_EQ(Tag(w->miPayReports->menuAction()), 7);
    EXPECT_EQ(Tag(w->miGroupReports->menuAction()), 1);
    QStringList pay, group;
    for (QAction *i : w->miPayReports->actions())
        pay << i->text();
    for (QAction *i : w->miGroupReports->actions())
        group << i->text();
    EXPECT_TRUE(pay.contains("Задолженность группы на дату"));
    EXPECT_TRUE(group.contains("Баланс студентов группы"));
    // The status bar shows the hint under the mouse.
    QStatusTipEvent tip("Дата баланса");
    QApplication::sendEvent(w->DateTimePicker1, &tip);
    EXPECT_EQ(w->StatusBar1->currentMessage(), "Дата баланса");

    // Closing must return true, uncheck the module action and clear `frmDept`, so the next test
    // opens a fresh window.
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(frmDept);
}

// Each state number is checked against the fixture's entries at 12.12.2026. "Нормов" owes 1000 due
// 2027-02-10, not yet due, so state 0. "Должников" owes 1000 due 2026-10-01, already past, so
// state 1. "Стародолгов" owes 800 from 2025, so state 5. A student without entries has a NULL
// balance: 4 on contract, 6 on budget.
TEST(Payments, EveryAccountStateShownWithItsPictureAndText) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    struct Case {
        const char *f;
        int state;
        QVariant balans;
    };
    const Case cases[] = {{"Нормов", 0, -1000.0},      {"Должников", 1, -1000.0}, {"Невыписанов", 2, 0.0},
                          {"Переплатов", 3, 500.0},    {"Безплатежов", 4, QVariant()}, {"Стародолгов", 5, -800.0},
                          {"Бюджетов", 6, QVariant()}, {"Бюджетодолгов", 1, -300.0}};
    TColumnEh *state = w->DBGridEh1->Columns().ColumnByName("STATE");
    // Seven images, one per state 0 to 6. The `KeyList` check below ties state i to image i.
    ASSERT_EQ(state->ImageList().size(), 7);
    EXPECT_TRUE(state->ShowImageAndText);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f);
        const int row = rowOf(w, c.f);
        ASSERT_GE(row, 0);
        w->fdsDepts->setCurrentRow(row);
        EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), c.state);
        if (c.balans.isNull())
            EXPECT_TRUE(w->fdsDepts->fieldByName("BALANS").isNull());
        else
            EXPECT_DOUBLE_EQ(w->fdsDepts->fieldByName("BALANS").asDouble(), c.balans.toDouble());
        EXPECT_EQ(state->DisplayText(row), TfrmDept::StateText(c.state));
        // The picture of the state: the image of its index in the state list.
        EXPECT_EQ(state->KeyList().indexOf(QString::number(c.state)), c.state);
    }
    // Another date, other states: before any entry of this academic year the charge is not there.
    w->DateTimePicker1->setDate(QDate(2026, 6, 1));
    ASSERT_TRUE(w->fdsDepts->locate("ID", g_n.ids.value("Нормов")));
    EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), 4);
    EXPECT_EQ(w->fdsDepts->paramValue("CONTROL_DATE").toDate(), QDate(2026, 6, 1));
    closeModule(w);
}

// 11 of the 13 fixture students are listed. The two whose `infocheck` is false are left out. One
// of them, "Второотчисленов", belongs to `g1` only through GROUP_CODE2.
TEST(Payments, GroupConditionStaysBracketedAndExpelledStudentsAreShownOnRequest) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    const QSet<QString> listed = surnames(w->fdsDepts);
    // The student of the second group is listed; neither expelled one, not even through the OR.
    EXPECT_TRUE(listed.contains("Второгруппов"));
    EXPECT_FALSE(listed.contains("Второотчисленов"));
    EXPECT_FALSE(listed.contains("Отчисленов"));
    EXPECT_EQ(listed.size(), 11);
    // `aOuting` adds the two left-out students, giving 13. A second `Execute` unchecks it, and the
    // list must equal the first one again.
    w->aOuting->Execute();
    EXPECT_TRUE(w->aOuting->Checked());
    EXPECT_EQ(surnames(w->fdsDepts).size(), 13);
    w->aOuting->Execute();
    EXPECT_EQ(surnames(w->fdsDepts), listed);
    closeModule(w);
}

// The debtors are the five negative balances: 1000, 1000, 800, 300 and 1000 owed. The creditors
// are the other six listed students: balances 0 and 500, or NULL. Together they are the 11 of the
// plain list.
TEST(Payments, DebtorsCreditorsAndNoBalanceFilter) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    const QSet<QString> all = surnames(w->fdsDepts);
    w->aDebet->Execute();
    EXPECT_TRUE(w->aDebet->Checked());
    EXPECT_EQ(surnames(w->fdsDepts), names({"Нормов", "Должников", "Стародолгов", "Бюджетодолгов", "Отчисляемодолгов"}));
    // The pair is exclusive.
    w->aKredit->Execute();
    EXPECT_TRUE(w->aKredit->Checked());
    EXPECT_FALSE(w->aDebet->Checked());
    // Creditors: a positive, a zero or an empty balance.
    EXPECT_EQ(surnames(w->fdsDepts), names({"Невыписанов", "Переплатов", "Безплатежов", "Бюджетов", "Отчисляемов", "Второгруппов"}));
    // Switched off: every row again, and no column left hidden by the switch.
    w->aKredit->Execute();
    EXPECT_FALSE(w->aKredit->Checked());
    EXPECT_EQ(surnames(w->fdsDepts), all);
    // The switch must not hide any of the basic columns.
    for (const char *f : {"ID", "F", "I", "O", "BALANS", "STATE"})
        EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName(f)->Visible()) << f;
    closeModule(w);
}

TEST(Payments, RowColoursOfBudgetContractAndStudentsMarkedForExpulsion) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    // `aOuting` is needed because "Отчисленов" is listed only with it, and `rowOf` below must find
    // its row.
    w->aOuting->Execute();  // the expelled too
    TDBGridEh *g = w->DBGridEh1;
    TColumnEh *id = g->Columns().ColumnByName("ID");
    TColumnEh *f = g->Columns().ColumnByName("F");
    // The lambda returns the cell parameters the grid computes for one student's row and column,
    // without painting anything.
    auto params = [&](const char *name, TColumnEh *c) { return g->CellParams(rowOf(w, QString::fromUtf8(name)), c); };
    const QColor green(200, 255, 200);
    // A contract student in debt: red, with the light green number.
    EXPECT_EQ(params("Должников", f).FontColor, QColor(Qt::red));
    EXPECT_EQ(params("Должников", id).Background, green);
    EXPECT_NE(params("Должников", f).Background, green);
    // A budget student in debt is never red, and has no green number.
    EXPECT_NE(params("Бюджетодолгов", f).FontColor, QColor(Qt::red));
    EXPECT_NE(params("Бюджетодолгов", id).Background, green);
    // Contract without debt: green number, not red.
    EXPECT_NE(params("Переплатов", f).FontColor, QColor(Qt::red));
    EXPECT_EQ(params("Переплатов", id).Background, green);
    // Marked for expulsion: black, white letters unless in debt.
    for (TColumnEh *c : {id, f}) {
        EXPECT_EQ(params("Отчисляемов", c).Background, QColor(Qt::black));
        EXPECT_EQ(params("Отчисляемов", c).FontColor, QColor(Qt::white));
        EXPECT_EQ(params("Отчисляемодолгов", c).Background, QColor(Qt::black));
        EXPECT_EQ(params("Отчисляемодолгов", c).FontColor, QColor(Qt::red));
    }
    // Not checked (expelled): the grayed text colour.
    EXPECT_EQ(params("Отчисленов", f).FontColor, QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));

    // Entries: a charge not handed fuchsia, handed maroon; the due date of a payment grey.
    ASSERT_TRUE(w->fdsDepts->locate("ID", g_n.ids.value("Переплатов")));
    TpFIBDataSet *p = w->dsPays;
    ASSERT_EQ(p->recordCount(), 2);
    EXPECT_EQ(p->currentRow(), 1);  // the last entry is current
    TDBGridEh *pg = w->DBGridEhPay;
    TColumnEh *amount = pg->Columns().ColumnByName("AMOUNT"), *due = pg->Columns().ColumnByName("TO_DATE");
    EXPECT_EQ(pg->CellParams(0, amount).FontColor, QColor(128, 0, 0));
    EXPECT_EQ(pg->CellParams(1, due).Background, QColor(230, 230, 230));
    EXPECT_NE(pg->CellParams(0, due).Background, QColor(230, 230, 230));
    // Setting HANDED to 0 in edit already changes the charge's colour to fuchsia. `cancel`
    // restores the stored row, so nothing is written.
    p->first();
    p->edit();
    p->fieldByName("HANDED").setValue(0);
    EXPECT_EQ(pg->CellParams(0, amount).FontColor, QColor(255, 0, 255));
    p->cancel();
    closeModule(w);
}

TEST(Payments, EntryDefaultsPostRefreshesTheBalanceAndAnEntryWithSecondsIsUpdatedInPlace) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    const int sid = g_n.ids.value("Безплатежов");
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    TpFIBDataSet *p = w->dsPays;
    {
        // The clock is fixed only around `append`, so the defaults below come from 2031-02-28
        // 23:59:59. The time part is dropped, giving midnight.
        const kalmora::test::FixedNow fixed(QDateTime(QDate(2031, 2, 28), QTime(23, 59, 59)));
        p->append();
    }
    // Not the cashier: today at midnight; the workstation's name, at most 15 characters.
    EXPECT_EQ(p->fieldByName("PAY_DATE").asDateTime(), QDateTime(QDate(2031, 2, 28), QTime(0, 0)));
    EXPECT_EQ(p->fieldByName("COMPUTER").asString(), ComputerName().left(15));
    EXPECT_EQ(p->fieldByName("KIND_ID").asInteger(), 1);
    EXPECT_EQ(p->fieldByName("STUDENT_ID").asInteger(), sid);
    // The timestamp carries seconds on purpose. The update below must find the row by this exact
    // PAY_DATE.
    const QDateTime stamp(QDate(2026, 11, 20), QTime(10, 15, 30));
    p->fieldByName("PAY_DATE").setValue(stamp);
    p->fieldByName("AMOUNT").setValue(-2500);
    p->fieldByName("TO_DATE").setValue(QDate(2026, 12, 1));
    p->post();
    // The student's balance and state follow at once.
    EXPECT_DOUBLE_EQ(w->fdsDepts->fieldByName("BALANS").asDouble(), -2500);
    EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), 1);
    EXPECT_EQ(p->fieldByName("KindName").asString().isEmpty(), false);
    // The grid shows minutes only, although 10:15:30 was stored.
    EXPECT_EQ(p->fieldByName("PAY_DATE").displayText(), "20.11.2026 10:15");

    // Edited and saved: that very row, seconds and all.
    p->edit();
    p->fieldByName("AMOUNT").setValue(-2000);
    p->post();
    Admin a;
    // Still one row, holding the new amount at the same PAY_DATE: the edit updated the stored row
    // instead of adding one.
    EXPECT_EQ(a.value("select count(*) from PAY where STUDENT_ID = :S", {{"S", sid}}).toInt(), 1);
    EXPECT_DOUBLE_EQ(a.value("select AMOUNT from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", stamp}}).toDouble(), -2000);
    EXPECT_DOUBLE_EQ(w->fdsDepts->fieldByName("BALANS").asDouble(), -2000);
    // A second entry at the same moment is refused by the database, and stays in edit.
    p->append();
    p->fieldByName("PAY_DATE").setValue(stamp);
    p->fieldByName("AMOUNT").setValue(100);
    EXPECT_THROW(p->post(), std::exception);
    EXPECT_TRUE(p->isEditing());
    p->cancel();
    // After `cancel`, `last` moves onto the stored entry. Deleting it leaves the student with no
    // entries, so the state returns to 4.
    p->last();
    p->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from PAY where STUDENT_ID = :S", {{"S", sid}}).toInt(), 0);
    EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), 4);
    closeModule(w);
}

TEST(Payments, PickingAnOrderOnAnUneditedMovementAddsANewMovement) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    Admin a;
    // The order "58-с" is taken from the demo database; `unit` is its first UNIT_ID.
    const QVariant unit = a.value("select first 1 UNIT_ID from ORDER_ where ID = '58-с' order by UNIT_ID");
    const int sid = g_n.ids.value("Нормов");
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    QVariantList asked;
    // The picker is replaced so no dialog opens. It records what it was started on and returns
    // unit, order ID and year, in that order.
    w->PickOrder = [&](QWidget *, const QVariantList &current, QVariantList &chosen) {
        asked = current;
        chosen = {unit, "58-с", 2026};
        return true;
    };
    TpFIBDataSet *m = w->fdsMovement;
    EXPECT_EQ(m->recordCount(), 0);
    TColumnEh *order = w->DBGridEh4->Columns().ColumnByName("ORDER_ID");
    ASSERT_TRUE(order->OnEditButtonDown);
    bool handled = false;
    // The edit-button handler is called directly, as a click on the ORDER_ID cell would call it.
    // On an empty movement list it must leave a new row in insert, already tied to the current
    // student.
    order->OnEditButtonDown(*w->DBGridEh4, order, w->DBGridEh4, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(m->state(), TpFIBDataSet::State::Insert);
    EXPECT_EQ(m->fieldByName("STUDENT_ID").asInteger(), sid);
    m->fieldByName("TYPE_").setValue(10);
    m->post();
    EXPECT_EQ(m->fieldByName("FakName").asString(), a.value("select ACRONYM from UNIT where ID = :U", {{"U", unit}}).toString());
    EXPECT_EQ(m->fieldByName("DATE_").asDate(), QDate(2026, 10, 5));
    // Picked again on the stored movement: the picker starts on its order, and a second movement is added.
    order->OnEditButtonDown(*w->DBGridEh4, order, w->DBGridEh4, handled);
    EXPECT_EQ(asked, QVariantList({"58-с", unit, 2026}));
    EXPECT_EQ(m->state(), TpFIBDataSet::State::Insert);
    m->fieldByName("TYPE_").setValue(2);
    m->post();
    EXPECT_EQ(a.value("select count(*) from MOVEMENT where STUDENT_ID = :S and ORDER_ID = '58-с'", {{"S", sid}}).toInt(), 2);
    // The movements are removed through the administrator's connection, so "Нормов" again has
    // none, which this test expects at its start.
    a.db.execute("delete from MOVEMENT where STUDENT_ID = :S", {{"S", sid}});
    closeModule(w);
}

TEST(Payments, GeneralListAndTheNextYearBoxSurviveANewWindow) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsDepts->locate("ID", g_n.ids.value("Переплатов")));
    // The filter switches to the general list. The group box hides, GROUP_CODE shows, the "Группы"
    // condition of `fdsDepts` turns off, and the current student is kept. Both settings are
    // written to the program's settings at once.
    w->aGroupFilter->Execute();
    EXPECT_TRUE(w->aGroupFilter->Checked());
    EXPECT_FALSE(w->GroupBox1->isVisible());
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("GROUP_CODE")->Visible());
    EXPECT_FALSE(w->fdsDepts->conditions().find("Группы")->enabled);
    EXPECT_EQ(w->fdsDepts->fieldByName("ID").asInteger(), g_n.ids.value("Переплатов"));
    EXPECT_TRUE(programSettings().ReadBool("Вид", "Общий список", false));
    EXPECT_TRUE(programSettings().ReadBool("Фильтр списка", "Группы", false));
    w->cbNextYear->setChecked(true);
    // The column groups follow their actions.
    w->aBirthday->Execute();
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("BIRTHDAY")->Visible());
    EXPECT_TRUE(programSettings().ReadBool("Колонки", "Дата рождения", false));
    EXPECT_TRUE(closeModule(w));

    {
        const kalmora::test::FixedNow fixed(QDateTime(QDate(2031, 2, 28), QTime(12, 0)));
        // The window is reopened through its action instead of `openDept`, so neither the date nor
        // the group filter is reset. With the clock fixed, the picker is expected to open on that
        // day.
        w = qobject_cast<TfrmDept *>(g_main->moduleAction(3)->Execute() ? ModuleWindowInstance(3) : nullptr);
    }
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->aGroupFilter->Checked());
    EXPECT_FALSE(w->GroupBox1->isVisible());
    EXPECT_TRUE(w->cbNextYear->isChecked());
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2031, 2, 28));
    // The general list and the next-year box are switched back before closing. The saved settings
    // then read false, and later windows open in the group view.
    w->aGroupFilter->Execute();
    w->cbNextYear->setChecked(false);
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(programSettings().ReadBool("Вид", "Общий список", true));
    EXPECT_FALSE(programSettings().ReadBool("Настройки", "Следующий год", true));
}

TEST(Payments, EditModeAllowsChangesOfStudentsAndANewOneJoinsTheGroup) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    TpFIBDataSet *s = w->fdsDepts;
    // Outside edit mode the student list refuses `edit` with an exception.
    EXPECT_FALSE(s->canEdit());
    EXPECT_THROW(s->edit(), std::exception);
    w->aEdit->Execute();
    EXPECT_TRUE(w->aEdit->Checked());
    EXPECT_FALSE(w->DBGridEh1->ReadOnly());
    // A new student takes the selected group `g1` and starts with INFOCHECK and BUGET set to 1.
    // After `post` it has a positive ID and state 6, like "Бюджетов": budget, no entries.
    s->insert();
    EXPECT_EQ(s->fieldByName("GROUP_CODE").asString(), g_n.g1);
    EXPECT_EQ(s->fieldByName("INFOCHECK").asInteger(), 1);
    EXPECT_EQ(s->fieldByName("BUGET").asInteger(), 1);
    s->fieldByName("F").setValue("Новиков");
    s->fieldByName("I").setValue("Тест");
    s->post();
    const int id = s->fieldByName("ID").asInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(s->fieldByName("STATE").asInteger(), 6);
    Admin a;
    EXPECT_EQ(a.value("select GROUP_CODE from STUDENT where ID = :I", {{"I", id}}).toString(), g_n.g1);
    // The new student is deleted again, so the group's list and the counts in other tests stay as
    // the fixture made them.
    s->deleteRecord();
    w->aEdit->Execute();
    EXPECT_FALSE(s->canEdit());
    EXPECT_TRUE(w->DBGridEh1->ReadOnly());
    closeModule(w);
}

TEST(Payments, GroupDebtReportPrintsTheDebtorsWithTheTotalInWords) {
    ADMIN_ONLY();
    auto *w = openDept();
    ASSERT_TRUE(w);
    QAction *item = nullptr;
    for (QAction *i : w->miPayReports->actions())
        if (i->text() == "Задолженность группы на дату")
            item = i;
    ASSERT_TRUE(item);
    TfrxReport *r = dmCommonData->frxReport1;
    // A non-modal preview lets `trigger` return while the preview stays open. `processEvents` then
    // lets it show, so it can be found among the top-level windows.
    r->previewOptions()->setModal(false);
    item->trigger();
    QApplication::processEvents();
    // Report variables are expressions, so the string values arrive in single quotes. The date is
    // `kControl` in dd.MM.yyyy form.
    EXPECT_EQ(r->variable("Группа"), "'" + g_n.g1 + "'");
    EXPECT_EQ(r->variable("Дата"), "'12.12.2026'");
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    ASSERT_TRUE(preview);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("debt.pdf");
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QProcess text;
    // pdftotext with `-layout` prints the PDF's text to standard output. The test waits for it for
    // at most 60 seconds.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Задолженность группы " + g_n.g1)) << out.toStdString();
    for (const char *f : {"Должников", "Нормов", "Стародолгов", "Бюджетодолгов", "Отчисляемодолгов"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(f))) << f;
    EXPECT_FALSE(out.contains("Переплатов"));
    // 1000 + 1000 + 800 + 300 + 1000 = 4 100,00, and in words.
    EXPECT_TRUE(out.contains("4 100,00") || out.contains("4" + QString(QChar(0xA0)) + "100,00")) << out.toStdString();
    EXPECT_TRUE(out.contains("Четыре тысячи сто рублей", Qt::CaseInsensitive)) << out.toStdString();
    closeModule(w);
}

// ---- Roles ---------------------------------------------------------------------------------

#define ROLE_ONLY(name) \
    if (role() != name) GTEST_SKIP() << "run as a user of the role " name

TEST(RoleKASSA, BalanceHiddenEntriesWithoutDateAndTheConfirmationOnLeavingTheGrid) {
    ROLE_ONLY("KASSA");
    EXPECT_EQ(CurrentRoleName(), "KASSA");
    auto *w = openDept();
    ASSERT_TRUE(w);
    // For this role the balance and data-check columns are hidden.
    EXPECT_FALSE(w->DBGridEh1->Columns().ColumnByName("BALANS")->Visible());
    EXPECT_FALSE(w->DBGridEh1->Columns().ColumnByName("INFOCHECK")->Visible());
    const int sid = g_n.ids.value("Безплатежов");
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    w->DBGridEhPay->setFocus();
    QApplication::processEvents();
    TpFIBDataSet *p = w->dsPays;
    // With focus on the entry grid, a new entry gets no PAY_DATE for this role, unlike the
    // administrator's midnight default. The computer name is still filled in.
    p->append();
    EXPECT_TRUE(p->fieldByName("PAY_DATE").isNull());
    EXPECT_EQ(p->fieldByName("COMPUTER").asString(), ComputerName().left(15));
    // Without a date nothing is asked.
    {
        // `Answers` replies Yes to any question and records the texts it saw. An empty record
        // shows that leaving with an undated entry asks nothing.
        Answers yes(QMessageBox::Yes);
        w->DBGridEh1->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(yes.seen.isEmpty());
    }
    EXPECT_TRUE(p->isEditing());
    const QDateTime stamp(QDate(2026, 12, 3), QTime(14, 5, 7));
    p->fieldByName("PAY_DATE").setValue(stamp);
    p->fieldByName("AMOUNT").setValue(1234.5);
    // No: the entry stays in edit.
    w->DBGridEhPay->setFocus();
    QApplication::processEvents();
    {
        Answers no(QMessageBox::No);
        w->DBGridEh1->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(no.seen, QStringList{"Есть неподтвержденная запись! Подтвердить?"});
    }
    EXPECT_TRUE(p->isEditing());
    // Another student: asked again, and No discards the entry in sight instead of posting it.
    {
        // The next row is the one below, or the one above if the student is last. For example,
        // rows 4 → 5, but 10 → 9 in a list of 11.
        const int next = w->fdsDepts->currentRow() + (w->fdsDepts->currentRow() + 1 < w->fdsDepts->recordCount() ? 1 : -1);
        Answers no(QMessageBox::No);
        w->DBGridEh1->setCurrentIndex(w->DBGridEh1->model()->index(next, w->DBGridEh1->currentIndex().column()));
        QApplication::processEvents();
        EXPECT_EQ(no.seen, QStringList{"Есть неподтвержденная запись! Подтвердить?"});
        EXPECT_EQ(w->fdsDepts->currentRow(), next);
        EXPECT_FALSE(p->isEditing());
        // No on the question discards the entry: the list moves to the other student and no PAY
        // row with that timestamp exists.
        EXPECT_EQ(Admin().value("select count(*) from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", stamp}}).toInt(), 0);
    }
    // Half an entry (no amount) is refused on leaving the student, and kept for the cashier.
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    p->append();
    p->fieldByName("PAY_DATE").setValue(stamp);
    {
        const int here = w->fdsDepts->currentRow();
        Answers ok(QMessageBox::Ok);
        // Row 1 is used if the student is on row 0, otherwise row 0, so the target is always a
        // different student.
        w->DBGridEh1->setCurrentIndex(w->DBGridEh1->model()->index(here == 0 ? 1 : 0, w->DBGridEh1->currentIndex().column()));
        QApplication::processEvents();
        // An entry without an amount is refused. The list stays on the student and the entry keeps
        // its timestamp for the cashier to finish. `Answers` answers Ok to the message this
        // brings.
        EXPECT_EQ(w->fdsDepts->currentRow(), here);
        EXPECT_TRUE(p->isEditing());
        EXPECT_EQ(p->fieldByName("PAY_DATE").asDateTime(), stamp);
        EXPECT_EQ(Admin().value("select count(*) from PAY where STUDENT_ID = :S and AMOUNT is null", {{"S", sid}}).toInt(), 0);
    }
    p->fieldByName("AMOUNT").setValue(1234.5);
    EXPECT_TRUE(p->isEditing());
    // Yes: posted, with the cashier as its operator.
    w->DBGridEhPay->setFocus();
    QApplication::processEvents();
    {
        Answers yes(QMessageBox::Yes);
        // Moving focus to the movement grid also leaves the entry grid, so exactly one question is
        // asked. Yes posts the entry, which is stored with the cashier's user as OPERATOR.
        w->DBGridEh4->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(yes.seen.size(), 1);
    }
    EXPECT_FALSE(p->isEditing());
    Admin a;
    EXPECT_EQ(a.value("select OPERATOR from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", stamp}}).toString(),
              g_n.user.name);
    EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), 2);
    // An entry at the same moment is refused by the account's key: what the cashier typed stays
    // in the row, still in edit, for her to correct.
    {
        p->append();
        p->fieldByName("PAY_DATE").setValue(stamp);
        TDBGridEh *g = w->DBGridEhPay;
        TColumnEh *amount = g->Columns().ColumnByName("AMOUNT");
        ASSERT_TRUE(amount);
        g->setFocus();
        // `logicalOf` turns the AMOUNT column into its model column, so the editor opens on the
        // amount cell of the new row.
        g->setCurrentIndex(g->model()->index(p->currentRow(), g->logicalOf(amount)));
        ASSERT_TRUE(g->ShowEditor());
        // The amount is typed into the grid's editor and confirmed with Return, as the cashier
        // would do, before the post that fails.
        QTest::keyClicks(QApplication::focusWidget(), "777");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(p->fieldByName("AMOUNT").asDouble(), 777.0);
        Answers ok(QMessageBox::Ok);
        EXPECT_THROW(g->PostRecord(), std::exception);
        EXPECT_EQ(p->state(), TpFIBDataSet::State::Insert);
        EXPECT_EQ(p->fieldByName("AMOUNT").asDouble(), 777.0);
        EXPECT_EQ(p->fieldByName("PAY_DATE").asDateTime(), stamp);
        // After the refused post the row still shows the typed amount as "777,00", with two
        // decimals and a comma.
        EXPECT_EQ(g->CellText(p->currentRow(), amount), "777,00");
        p->cancel();
    }
    // The cashier may mark the payments as checked, not rename the student.
    w->aEdit->Execute();
    w->fdsDepts->edit();
    w->fdsDepts->fieldByName("PAYCHECK").setValue(1);
    w->fdsDepts->post();
    EXPECT_EQ(a.value("select PAYCHECK from STUDENT where ID = :S", {{"S", sid}}).toInt(), 1);
    // The surname is read-only for the cashier: the server grants the payment columns only.
    w->fdsDepts->edit();
    EXPECT_TRUE(w->fdsDepts->fieldByName("F").readOnly());
    // Setting the read-only surname throws. `cancel` ends the edit, and the stored surname is
    // unchanged.
    EXPECT_THROW(w->fdsDepts->fieldByName("F").setValue("Переименов"), std::exception);
    w->fdsDepts->cancel();
    EXPECT_NE(a.value("select F from STUDENT where ID = :S", {{"S", sid}}).toString(), "Переименов");
    // The cashier's entries are removed so "Безплатежов" has none again.
    a.db.execute("delete from PAY where STUDENT_ID = :S", {{"S", sid}});
    closeModule(w);
}

TEST(RoleSECRETARY, TheRegistrarSeesBalanceAndCheckedMark) {
    ROLE_ONLY("SECRETARY");
    EXPECT_EQ(CurrentRoleName(), "SECRETARY");
    auto *w = openDept();
    ASSERT_TRUE(w);
    // Unlike the cashier, this role sees the balance and data-check columns.
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("BALANS")->Visible());
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("INFOCHECK")->Visible());
    ASSERT_TRUE(w->fdsDepts->locate("ID", g_n.ids.value("Должников")));
    // The registrar gets the same state as the administrator for the debtor ("Должников", state 1)
    // and sees that student's entries.
    EXPECT_EQ(w->fdsDepts->fieldByName("STATE").asInteger(), 1);
    EXPECT_GT(w->dsPays->recordCount(), 0);
    closeModule(w);
}
