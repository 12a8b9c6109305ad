// Payment documents on the payments window, on the run's demo database as the administrator:
// charges for one student and for the whole list, the import of a bank register through the
// review dialog, receipts printed to PDF and read back (amount in words, the QR code).
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
#include "FIBCharset.h"
#include "Main.h"
#include "Plato.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "numberwords.h"
#include "studentmodules.h"
#include "tag.h"
#include "testprogram.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;

// Main window that Env::SetUp starts and every openDept goes through. It is a QPointer, so if the
// window is destroyed elsewhere it reads as null and the delete in TearDown does nothing.
QPointer<TfrmMain> g_main;

// Letters of this process's number: the fixture's names are its own, whatever ran before.
QString suffix() {
    // Built once per process by the static initializer. Each decimal digit of the process ID picks
    // the letter at that index of the ten letters. For example, PID 305 gives "гае". So two runs
    // with different PIDs write different surnames, and the surnames contain no digits.
    static const QString s = [] {
        const QString letters = QStringLiteral("абвгдежзик");
        QString out;
        for (QChar d : QString::number(QCoreApplication::applicationPid()))
            out += letters[d.digitValue()];
        return out;
    }();
    return s;
}

// Shared by the fixture and the tests: the three group codes fixture() picked, and the generated
// student ID for each key of kStudents.
struct Names {
    QString g1, g2, g3;      // with a fee row; without one; the whole list's (with a fee row)
    QMap<QString, int> ids;  // key → ID
} g_n;

// One fixture student. Each pays tuple becomes a PAY row: a negative amount is a charge (as the
// charge commands write them), a positive one a payment, and an empty due date is stored as NULL.
struct Student {
    const char *key;
    const char *f;  // the process's letters are added to the surname
    const char *i, *o;
    // In fixture() 1 selects g1, 2 selects g2 and any other value, as the 3 of the whole list's
    // rows, selects g3.
    int group;      // 1 or 2
    // Written as 0 or 1 into BUGET. The rows with true are those the charge commands name as
    // "обучается за счет бюджета" instead of charging.
    bool buget;
    // Entries: amount, date, due date.
    std::vector<std::tuple<double, const char *, const char *>> pays;
};

// The keys are what the tests use. "twin1" and "twin2" share a full name in one group, which is
// how the register test gets its namesakes. The "Место №" and "Аб." surnames start the way
// TfrmDept::NeverCharged recognises. The process letters are appended to every surname, so these
// prefixes are kept.
const Student kStudents[] = {
    {"plain", "Платов", "Иван", "Иванович", 1, false, {}},
    {"new2", "Новичков", "Олег", "Олегович", 1, false, {}},
    {"debtor", "Должнов", "Павел", "Павлович", 1, false, {{-1000, "2026-09-05 10:00:00", "2026-10-01"}}},
    {"over", "Переплатов", "Роман", "Романович", 1, false, {{-1000, "2026-09-05 10:00:00", "2027-02-10"}, {1500, "2026-09-10 12:00:00", ""}}},
    {"budget", "Бюджетов", "Семён", "Семёнович", 1, true, {}},
    {"number", "Место №", "Резерв", "", 1, false, {}},
    {"applicant", "Аб. Абитуров", "Тимур", "", 1, false, {}},
    {"twin1", "Двойнов", "Илья", "Андреевич", 1, false, {}},
    {"twin2", "Двойнов", "Илья", "Андреевич", 1, false, {}},
    {"yo", "Семёнова", "Алёна", "Петровна", 1, false, {}},
    {"apos", "Д'Арсин", "Анна", "Викторовна", 1, false, {}},
    {"nofee", "Филиалов", "Пётр", "Ильич", 2, false, {}},
    // Pays by the bank's register only.
    {"payer", "Реестров", "Павел", "Павлович", 1, false, {}},
    // The whole list's group.
    {"wnew", "Новиков", "Олег", "Олегович", 3, false, {}},
    {"wnew2", "Новикова", "Ольга", "Олеговна", 3, false, {}},
    {"wdebtor", "Долгов", "Павел", "Павлович", 3, false, {{-1000, "2026-09-05 10:00:00", "2026-10-01"}}},
    {"wover", "Переплатин", "Роман", "Романович", 3, false, {{-1000, "2026-09-05 10:00:00", "2027-02-10"}, {1500, "2026-09-10 12:00:00", ""}}},
    {"wbudget", "Бюджетин", "Семён", "Семёнович", 3, true, {}},
    {"wnumber", "Место №", "Резерв", "", 3, false, {}},
    {"wapplicant", "Аб. Абитурин", "Тимур", "", 3, false, {}},
    {"nofee2", "Бесплатов", "Глеб", "Глебович", 2, false, {}},
    // Budget students in debt for the dormitory: never charged tuition.
    {"budgetdebt", "Общежитова", "Вера", "Петровна", 1, true, {{-2118.33, "2026-09-05 10:00:00", "2026-10-01"}}},
    {"wbudgetdebt", "Общежитина", "Вера", "Петровна", 3, true, {{-2118.33, "2026-09-05 10:00:00", "2026-10-01"}}},
};

// Looks the key up in kStudents and returns the surname exactly as inserted, with the process
// letters. It returns an empty string for an unknown key.
QString surname(const char *key) {
    for (const Student &s : kStudents)
        if (QLatin1String(s.key) == QLatin1String(key))
            return QString::fromUtf8(s.f) + suffix();
    return {};
}

// Registered as a global gtest environment, so SetUp runs once before any test and TearDown once
// after all. The rows are written before the program is started, and the student modules are
// registered only after the main window exists.
class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWPAYDOCS");
        ASSERT_TRUE(g_main);
        RegisterStudentModules();
    }
    void TearDown() override { delete g_main; }

    // Writes every row the tests need through a separate administrator connection: three groups,
    // the students of kStudents and their PAY entries. It fills g_n as it goes.
    static void fixture() {
        Admin a;
        // Tries ПД-1а/б/в, then ПД-2а/б/в, and so on. It stops at the first index for which none
        // of the three codes exists yet. So if an earlier run left ПД-1а behind, this run uses the
        // whole set ПД-2а/б/в.
        for (int i = 1; g_n.g1.isEmpty(); ++i) {
            const QString c1 = QString("ПД-%1а").arg(i), c2 = QString("ПД-%1б").arg(i), c3 = QString("ПД-%1в").arg(i);
            if (a.value("select count(*) from STUDENT_GROUP where CODE in (:A, :B, :C)", {{"A", c1}, {"B", c2}, {"C", c3}})
                    .toInt() == 0) {
                g_n.g1 = c1;
                g_n.g2 = c2;
                g_n.g3 = c3;
            }
        }
        // The branch ("Ф") has no fee row.
        a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, 'ЭК', 'О', 2025, '_', ' ')",
                     {{"C", g_n.g1}});
        // CITY 'Ф' makes g2 the group for which fee() and the charge commands find no
        // spec_form_pay row. That is the "не задана плата" case of the tests.
        a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, 'ЭК', 'О', 2025, '_', 'Ф')",
                     {{"C", g_n.g2}});
        a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, 'ЭК', 'О', 2025, '_', ' ')",
                     {{"C", g_n.g3}});
        for (const Student &s : kStudents) {
            // Each student takes the next value of GEN_PERSON_ID, so the new IDs do not collide
            // with the demo's students or with earlier runs.
            const QVariant id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            // INFOCHECK 1 and DROP_CANDIDAT 0 put every student on the footing the receipt
            // commands require. The receipt test later flips DROP_CANDIDAT to see aBill disabled.
            // An empty patronymic goes in as NULL.
            a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, BUGET, INFOCHECK, DROP_CANDIDAT) "
                         "values (:ID, :G, :F, :I, :O, :B, 1, 0)",
                         {{"ID", id},
                          {"G", s.group == 1 ? g_n.g1 : s.group == 2 ? g_n.g2 : g_n.g3},
                          {"F", QString::fromUtf8(s.f) + suffix()},
                          {"I", QString::fromUtf8(s.i)},
                          {"O", *s.o ? QVariant(QString::fromUtf8(s.o)) : QVariant()},
                          {"B", int(s.buget)}});
            g_n.ids[QString::fromLatin1(s.key)] = id.toInt();
            // PAY_DATE is parsed as "yyyy-MM-dd HH:mm:ss". The fixture entries are marked with DOC
            // 'тест' and HANDED 1.
            for (auto [amount, when, due] : s.pays)
                a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE, DOC, HANDED) values (:S, :P, :A, :T, 'тест', 1)",
                             {{"S", id},
                              {"P", QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss")},
                              {"A", amount},
                              {"T", *due ? QVariant(QDate::fromString(due, "yyyy-MM-dd")) : QVariant()}});
        }
    }
};
// The static initializer runs before main, which is how the environment gets registered. gtest
// takes ownership of the Env object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Returns 0 for a key that is not in the map. The register test also uses 0 to mean "no student
// assigned".
int id(const char *key) { return g_n.ids.value(QString::fromLatin1(key)); }

// Opens or reuses the payments module's window and moves its group grid to the given code. It
// returns nullptr when the action or the window is missing, and the callers assert on that.
TfrmDept *openDept(const QString &group) {
    TAction *a = g_main->moduleAction(3);
    if (!a)
        return nullptr;
    a->Execute();
    // Lets the window that Execute created be set up before ModuleWindowInstance is asked for it.
    QApplication::processEvents();
    auto *w = qobject_cast<TfrmDept *>(ModuleWindowInstance(3));
    if (!w)
        return nullptr;
    // A checked group filter is executed once more before the group is located, so that locate is
    // not done with the filter still checked.
    if (w->aGroupFilter->Checked())
        w->aGroupFilter->Execute();
    EXPECT_TRUE(w->dsGroup->locate("CODE", group));
    return w;
}

// Closes the module's MDI sub-window if there is one, otherwise the widget itself. The deferred
// deletes are then delivered, so the next openDept works on a window created afresh.
void closeModule(QWidget *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    sub ? sub->close() : w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Counts through its own connection, so it sees only what the window has already committed. Every
// count after a click therefore checks that the charge was written to the database and not only to
// the grid.
int entries(int student) {
    Admin a;
    return a.value("select count(*) from PAY where STUDENT_ID = :S", {{"S", student}}).toInt();
}

double fee(int student) {
    Admin a;
    return a.value("SELECT sfp.pay from\nstudent\njoin student_group sg on (sg.code=group_code)\n"
                   "join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)\n"
                   "join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form\n"
                   "and sfp.duration=sg.duration and sfp.city=sg.city and sfp.shool_year=sy.school_year)\nwhere id=:st_id",
                   {{"ST_ID", student}})
        .toDouble();
}

// Runs an external tool, waits up to a minute and returns its standard output decoded as UTF-8.
// Standard error is not read. A tool that does not finish only fails the current check and returns
// what was read so far.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// ChargeFor alone, with no window or database. Semester 0 is the whole year: the negative yearly
// fee, due 10 September of the next year. Semesters 1 and 2 each charge half, here 147700 / 2 =
// 73850, due 10 February and 10 September of the year after the one given.
TEST(Charges, YearAndSemesterArithmetic) {
    struct Case {
        int semester, year;
        double amount;
        const char *doc;
        QDate due;
    };
    // The examples: C_Y 2020 for the year, and 2020 with "следующий  " (b = 2021) for the first semester.
    for (const Case &c : {Case{0, 2020, -147700, "За 2020-2021 год обучения", QDate(2021, 9, 10)},
                          Case{1, 2021, -73850, "За 1-й семестр 2021-2022 года обучения", QDate(2022, 2, 10)},
                          Case{2, 2021, -73850, "За 2-й семестр 2021-2022 года обучения", QDate(2022, 9, 10)}}) {
        const TfrmDept::TCharge ch = TfrmDept::ChargeFor(c.semester, 147700, c.year);
        EXPECT_DOUBLE_EQ(ch.amount, c.amount);
        EXPECT_EQ(ch.doc, QString::fromUtf8(c.doc));
        EXPECT_EQ(ch.toDate, c.due);
    }
    // NeverCharged matches "Место №" and "Аб." at the start and "(Аб.)" at the end. "Абрамов"
    // starts with the same letters but has no dot, so it is charged like anyone else.
    for (const char *f : {"Место №7", "Аб. Петров", "Петров (Аб.)"})
        EXPECT_TRUE(TfrmDept::NeverCharged(QString::fromUtf8(f))) << f;
    EXPECT_FALSE(TfrmDept::NeverCharged("Абрамов"));
}

TEST(Charges, OneStudentNextYearTwiceADayAndTheRowsNeverCharged) {
    // The charges are dated today: the same day for the window and the checks, across midnight too.
    const kalmora::test::FixedNow fixed(QDateTime(QDate::currentDate(), QTime(12, 0)));
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    // The charges and the two receipts printed at once on the entries' and movements' menu.
    QStringList menu;
    // Lists the pop-up menu by object names, with "-" for each separator, so the order of the
    // charge and print items is checked as well as their presence.
    for (QAction *x : w->PopupMenu1->actions())
        menu << (x->isSeparator() ? QString("-") : x->objectName());
    EXPECT_EQ(menu, QStringList({"aYearPay", "aSemestr1Pay", "aSemestr2Pay", "-", "aPrintBill", "aPrintSB"}));
    EXPECT_EQ(w->DBGridEhPay->PopupMenu, w->PopupMenu1);
    EXPECT_EQ(w->DBGridEh4->PopupMenu, w->PopupMenu1);
    EXPECT_TRUE(w->miOperations->actions().contains(w->POFileOpen));
    EXPECT_EQ(w->POFileOpen->text(), "&Ведомость платежей...");
    // These tags are the report IDs 12, 10 and 505. The report menu test below finds the same
    // receipts in "Оплата" by these tags.
    EXPECT_EQ(w->aSberbank->Tag(), 12);
    EXPECT_EQ(w->aBill->Tag(), 10);
    EXPECT_EQ(w->aPKO->Tag(), 505);
    Admin a;
    // gen_id with step 0 reads the generator c_y without advancing it. This is the current school
    // year that the charge texts and due dates are built from.
    const int cy = a.value("select gen_id(c_y, 0) from rdb$database").toInt();
    const int sid = id("plain");
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    const double yearly = fee(sid);
    ASSERT_GT(yearly, 0);
    // cbNextYear is checked only while the two semester charges are made, so they are for
    // cy+1…cy+2. The yearly charge made after unchecking it is for cy…cy+1.
    w->cbNextYear->setChecked(true);
    w->aSemestr1Pay->Execute();
    w->aSemestr2Pay->Execute();
    w->cbNextYear->setChecked(false);
    w->aYearPay->Execute();
    // The FixedNow above pins the clock to noon today, so the dates the window writes and the date
    // checked here cannot drift apart across midnight.
    const QDateTime today(kalmora::clock::today(), QTime(0, 0));
    struct Expect {
        int second;
        double amount;
        QString doc;
        QDate due;
    };
    // The three charges of one day are looked up at midnight plus 0, 1 and 2 seconds, in the order
    // they were executed. For example, with cy = 2026 and a fee of 147700, the first row is
    // -73850, "За 1-й семестр 2027-2028 года обучения", due 2028-02-10.
    const Expect expected[] = {
        {0, -yearly / 2, QString("За 1-й семестр %1-%2 года обучения").arg(cy + 1).arg(cy + 2), QDate(cy + 2, 2, 10)},
        {1, -yearly / 2, QString("За 2-й семестр %1-%2 года обучения").arg(cy + 1).arg(cy + 2), QDate(cy + 2, 9, 10)},
        {2, -yearly, QString("За %1-%2 год обучения").arg(cy).arg(cy + 1), QDate(cy + 1, 9, 10)}};
    // Asserted before the per-row checks, so a missing or extra charge stops here instead of
    // giving three confusing mismatches.
    ASSERT_EQ(entries(sid), 3);
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.doc.toStdString());
        const QVariantMap p{{"S", sid}, {"P", today.addSecs(e.second)}};
        EXPECT_DOUBLE_EQ(a.value("select AMOUNT from PAY where STUDENT_ID = :S and PAY_DATE = :P", p).toDouble(), e.amount);
        EXPECT_EQ(a.value("select DOC from PAY where STUDENT_ID = :S and PAY_DATE = :P", p).toString(), e.doc);
        EXPECT_EQ(a.value("select TO_DATE from PAY where STUDENT_ID = :S and PAY_DATE = :P", p).toDate(), e.due);
    }
    // The balance follows.
    EXPECT_DOUBLE_EQ(w->fdsDepts->fieldByName("BALANS").asDouble(), -2 * yearly);

    // An entry being edited is never turned into a charge.
    w->dsPays->first();
    // An entry left in edit mode must block the charge. The command shows one message asking to
    // save or cancel, and the count stays at 3 after the cancel.
    w->dsPays->edit();
    {
        // Answers collects the message boxes shown while it lives and answers each with Ok. The
        // inner block limits which boxes are counted.
        Answers ok(QMessageBox::Ok);
        w->aYearPay->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("сохраните или отмените"));
    }
    w->dsPays->cancel();
    EXPECT_EQ(entries(sid), 3);
    // A new entry not yet posted is the one charged.
    w->dsPays->append();
    // A new entry appended but not yet posted is not a blocker. It becomes the charge itself: a
    // fourth entry, and the data set is no longer editing.
    w->aSemestr1Pay->Execute();
    EXPECT_FALSE(w->dsPays->isEditing());
    EXPECT_EQ(entries(sid), 4);

    // "№" and "Аб.": nothing at all; no fee row: nothing, and the group is named.
    for (const char *key : {"number", "applicant"}) {
        // Neither "№" nor "Аб." rows produce any message or any entry, for the yearly or the
        // semester command.
        ASSERT_TRUE(w->fdsDepts->locate("ID", id(key)));
        Answers ok(QMessageBox::Ok);
        w->aYearPay->Execute();
        w->aSemestr1Pay->Execute();
        EXPECT_TRUE(ok.seen.isEmpty());
        EXPECT_EQ(entries(id(key)), 0) << key;
    }
    closeModule(w);
    // The group with city 'Ф' has no fee row. The single message must name the group so the user
    // knows which fee is missing.
    w = openDept(g_n.g2);
    ASSERT_TRUE(w->fdsDepts->locate("ID", id("nofee")));
    {
        Answers ok(QMessageBox::Ok);
        w->aYearPay->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains(g_n.g2) && ok.seen[0].contains("не задана плата")) << ok.seen[0].toStdString();
    }
    EXPECT_EQ(entries(id("nofee")), 0);
    closeModule(w);
}

// The one-student commands: a budget student is never charged, whatever the account's state; the
// same charge is written once, the second click says so.
TEST(Charges, OneStudentNeverChargesABudgetStudentNorTheSameChargeTwice) {
    // For each case, the count after the click and the message (or the absence of one) are checked
    // together.
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    // Unchecked so that both semester charges fall in the current year. The repeated click then
    // hits the same charge and gets "уже выписано".
    w->cbNextYear->setChecked(false);
    struct Case {
        const char *key;
        TAction *action;
        int entriesAfter;    // the student's entries after the click
        const char *said;    // a part of the message, or empty for none
    };
    // Read before the cases, so the expected counts are relative to whatever new2 already has when
    // this test starts.
    const int before = entries(id("new2"));
    // "budgetdebt" already has its dormitory charge from the fixture, so its expected count stays
    // 1. The debt does not make a budget student chargeable.
    const Case cases[] = {
        {"budget", w->aSemestr1Pay, 0, "обучается за счет бюджета"},
        {"budget", w->aYearPay, 0, "обучается за счет бюджета"},
        {"budgetdebt", w->aSemestr2Pay, 1, "обучается за счет бюджета"},
        {"new2", w->aSemestr2Pay, before + 1, ""},
        {"new2", w->aSemestr2Pay, before + 1, "уже выписано"},
        {"new2", w->aSemestr1Pay, before + 2, ""},
        {"new2", w->aSemestr1Pay, before + 2, "уже выписано"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.action->objectName().toStdString());
        ASSERT_TRUE(w->fdsDepts->locate("ID", id(c.key)));
        Answers ok(QMessageBox::Ok);
        c.action->Execute();
        if (*c.said) {
            ASSERT_EQ(ok.seen.size(), 1);
            EXPECT_TRUE(ok.seen[0].contains(QString::fromUtf8(c.said))) << ok.seen[0].toStdString();
            // The refusal names the student by the surname with the process letters, as surname()
            // returns it.
            EXPECT_TRUE(ok.seen[0].contains(surname(c.key))) << ok.seen[0].toStdString();
        } else {
            EXPECT_TRUE(ok.seen.isEmpty()) << ok.seen.value(0).toStdString();
        }
        EXPECT_EQ(entries(id(c.key)), c.entriesAfter);
        EXPECT_FALSE(w->dsPays->isEditing());
    }
    closeModule(w);
}

// "Всем за первый семестр" charges each suitable student of the grid once and reports a single
// summary. It walks the rows even when charging removes them from the creditors filter.
TEST(Charges, WholeListCollectsTheStudentsFirstChargesOnceAndListsThoseWithoutAFee) {
    auto *w = openDept(g_n.g3);
    ASSERT_TRUE(w);
    // Placed on the students' toolbar; the first also on the STATE column's pop-up menu.
    EXPECT_EQ(w->DBGridEh1->Columns().ColumnByName("STATE")->PopupMenu->actions(), QList<QAction *>{w->ВсемЗаПервыйСеместр});
    // Creditors only: the charged rows leave the filter while the list is being charged.
    w->aKredit->Execute();
    ASSERT_TRUE(w->aKredit->Checked());
    ASSERT_GE(w->fdsDepts->findRow("ID", {id("wnew")}), 0);
    ASSERT_EQ(w->fdsDepts->findRow("ID", {id("wdebtor")}), -1);
    QString message;
    {
        Answers ok(QMessageBox::Ok);
        // One message for the whole list, kept after the block to check its count and total.
        w->ВсемЗаПервыйСеместр->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        message = ok.seen[0];
    }
    // State 4 ("нет платежей"): charged, each once, though every one left the filter.
    for (const char *key : {"wnew", "wnew2"})
        EXPECT_EQ(entries(id(key)), 1) << key;
    // Overpaid (3) and budget (6) are passed over; so are "№" and "Аб.".
    EXPECT_EQ(entries(id("wover")), 2);
    // Overpaid, budget, "№" and "Аб." rows get nothing. wover keeps its two fixture entries, as
    // the line above checks.
    for (const char *key : {"wbudget", "wnumber", "wapplicant"})
        EXPECT_EQ(entries(id(key)), 0) << key;
    EXPECT_TRUE(message.startsWith("Проведено начислений: 2 на сумму")) << message.toStdString();
    // wnew has left the creditors filter once it was charged. The loop must not have relied on the
    // row staying in place.
    EXPECT_EQ(w->fdsDepts->findRow("ID", {id("wnew")}), -1);

    // Every row again: the debtor (state 1) is charged; the others are not charged twice.
    w->aKredit->Execute();
    {
        Answers ok(QMessageBox::Ok);
        // With the filter off, only wdebtor is newly charged. The rows charged in the first pass
        // already have the semester's charge and are skipped.
        w->ВсемЗаПервыйСеместр->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        message = ok.seen[0];
    }
    EXPECT_EQ(entries(id("wdebtor")), 2);
    EXPECT_EQ(entries(id("wnew")), 1);
    EXPECT_EQ(entries(id("wnew2")), 1);
    EXPECT_TRUE(message.startsWith("Проведено начислений: 1 на сумму")) << message.toStdString();
    // A budget student in debt is named, not charged.
    EXPECT_EQ(entries(id("wbudgetdebt")), 1);
    // A budget student with a debt appears in the summary under "обучаются за счет бюджета", by
    // surname, with no charge added.
    EXPECT_TRUE(message.contains("обучаются за счет бюджета") && message.contains(surname("wbudgetdebt")))
        << message.toStdString();
    closeModule(w);

    // The group without a fee row: nothing posted, the students listed.
    w = openDept(g_n.g2);
    {
        Answers ok(QMessageBox::Ok);
        // The second-semester command on the group without a fee row: zero charges, and every
        // student of the group listed by surname.
        w->ВсемЗаВторойСеместр->Execute();
        ASSERT_EQ(ok.seen.size(), 1);
        message = ok.seen[0];
    }
    EXPECT_TRUE(message.startsWith("Проведено начислений: 0")) << message.toStdString();
    EXPECT_TRUE(message.contains("не задана плата"));
    EXPECT_TRUE(message.contains(surname("nofee")) && message.contains(surname("nofee2"))) << message.toStdString();
    EXPECT_EQ(entries(id("nofee")) + entries(id("nofee2")), 0);
    closeModule(w);
}

// ---- the register -----------------------------------------------------------------------------

namespace {

// Rebuilt on each call from the current IDs and process letters. Its first line is a heading and
// its last two are a truncated line and a total. So the six payment rows of the dialog are the
// register's lines two to seven: row 2 is the namesakes' line and row 5 the apostrophe line.
QString registerText() {
    const QString s = suffix();
    const QStringList lines{
        "Реестр платежей ПАО Сбербанк за 10.12.2026",
        // By number, the name agreeing (upper case, as banks write it).
        QString("10-12-2026;09-15-30;1;2;3;%1;ПЛАТОВ%2 ИВАН ИВАНОВИЧ;1500,00").arg(id("plain")).arg(s.toUpper()),
        // Not a number: the name, with "е" for "ё" and odd blanks.
        QString("10-12-2026;09-16-00;;;;л/с ?;  семенова%1   алена петровна ;2000.50").arg(s),
        // A namesake: no student.
        QString("10-12-2026;09-17-00;;;;;ДВОЙНОВ%1 ИЛЬЯ АНДРЕЕВИЧ;700,00").arg(s.toUpper()),
        // A number whose student has another name: doubtful.
        QString("10-12-2026;09-18-00;;;;%1;ИВАНОВ ИВАН;300,00").arg(id("over")),
        // Unknown.
        "10-12-2026;09-19-00;;;;999999999;НЕИЗВЕСТНОВ НЕКТО;100,00",
        // Apostrophe written typographically, no patronymic: doubtful.
        QString("10-12-2026;09-20-00;;;;;Д’АРСИН%1 АННА;450,00").arg(s.toUpper()),
        // Cut short.
        QString("10-12-2026;09-21-00;;;;%1").arg(id("plain")),
        "Итого;5050,50",
    };
    // CRLF between lines and after the last one. The notes count lines from 1, so the heading is
    // "Строка 1" and the total "Строка 9".
    return lines.join("\r\n") + "\r\n";
}

// Writes the text as Windows-1251. Opening WriteOnly truncates, so a second call with the same
// name replaces the file. The file is closed when f goes out of scope, before the path is used.
QString writeRegister(const QTemporaryDir &dir, const QString &name, const QString &text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fib::stringToWin1251(text));
    return path;
}

} // namespace

TEST(Register, ReviewAssignPostOnceAndReportAConflict) {
    QTemporaryDir dir;
    const QString path = writeRegister(dir, "ved.txt", registerText());
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    // POFileOpen takes its file name from this hook, here the register just written.
    w->ChooseRegister = [&] { return path; };
    QString caption, footer, notesLabel;
    QStringList notes;
    QList<TPlatoRow> rows;
    QStringList boxes;
    // Gets the review dialog. It records what it shows, makes the two choices a clerk would make
    // and posts. The value it returns is the dialog's result.
    w->ExecPlato = [&](TfrmPlato &d) {
        caption = d.windowTitle();
        notes = d.Notes();
        notesLabel = d.lblNotes->text();
        for (int r = 0; r < d.RowCount(); ++r)
            rows << d.Row(r);
        // The namesake's line goes to the second namesake; the apostrophe's line is accepted.
        d.SetStudent(2, id("twin2"));
        d.SetAccepted(5, true);
        footer = d.lblFooter->text();
        // Struck out: the rows without a student.
        EXPECT_TRUE(d.DBGridEh1->model()->index(4, 0).data(Qt::FontRole).value<QFont>().strikeOut());
        EXPECT_FALSE(d.DBGridEh1->model()->index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
        Answers ok(QMessageBox::Ok);
        d.btnPost->click();
        boxes = ok.seen;
        return d.result();
    };
    w->POFileOpen->Execute();
    EXPECT_EQ(caption, "Ведомость платежей ved.txt");
    // The heading and the total are listed with the line cut short: no line leaves unseen.
    EXPECT_EQ(notes, QStringList({"Строка 1 пропущена: это не платеж, в начале нет даты и времени — «Реестр платежей ПАО "
                                  "Сбербанк за 10.12.2026»",
                                  "Строка 8 пропущена: в ней меньше восьми полей",
                                  "Строка 9 пропущена: это не платеж, в начале нет даты и времени — «Итого;5050,50»"}));
    EXPECT_EQ(notesLabel, "Не прочитаны как платежи и не проводятся строки файла: 3");
    // Six rows, one for each payment line. The heading, the truncated line and the total are only
    // notes.
    ASSERT_EQ(rows.size(), 6);
    struct Row {
        int student;
        plato::TMatchQuality quality;
        bool accepted;
    };
    // The number of "over" with another name gives NumberOtherName and stays unticked. "семенова
    // алена" with "е" for "ё" and extra blanks still matches the "yo" student by name and is
    // ticked.
    const Row expected[] = {{id("plain"), plato::TMatchQuality::NumberAndName, true},
                            {id("yo"), plato::TMatchQuality::Name, true},
                            {0, plato::TMatchQuality::Ambiguous, false},
                            {id("over"), plato::TMatchQuality::NumberOtherName, false},
                            {0, plato::TMatchQuality::None, false},
                            {id("apos"), plato::TMatchQuality::NameNoPatronymic, false}};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows[r].student_id, expected[r].student);
        EXPECT_EQ(rows[r].quality, expected[r].quality);
        EXPECT_EQ(rows[r].accepted, expected[r].accepted);
    }
    // The date field is read as day-month-year and the time field as hours-minutes-seconds.
    EXPECT_EQ(rows[0].stamp, QDateTime(QDate(2026, 12, 10), QTime(9, 15, 30)));
    EXPECT_DOUBLE_EQ(rows[1].amount, 2000.5);
    // Four rows to post after the two choices. The sum is checked only up to its first digit
    // because the thousands separator follows it.
    EXPECT_TRUE(footer.contains("Строк: 6") && footer.contains("К проведению: 4 на сумму 4") &&
                footer.contains("Не платежи, не проводятся: 3"))
        << footer.toStdString();
    ASSERT_EQ(boxes.size(), 1);
    // 1500 + 2000.50 + 700 + 450 = 4 650,50; the doubtful number was not posted.
    EXPECT_TRUE(boxes[0].startsWith("Проведено платежей на сумму 4")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("650,50"));
    Admin a;
    // Returns a null QVariant when no PAY row exists at that second. The checks for twin1 and over
    // rely on that.
    auto amountAt = [&](int student, QTime t) {
        return a.value("select AMOUNT from PAY where STUDENT_ID = :S and PAY_DATE = :P",
                       {{"S", student}, {"P", QDateTime(QDate(2026, 12, 10), t)}});
    };
    EXPECT_DOUBLE_EQ(amountAt(id("plain"), QTime(9, 15, 30)).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(amountAt(id("yo"), QTime(9, 16, 0)).toDouble(), 2000.5);
    EXPECT_DOUBLE_EQ(amountAt(id("twin2"), QTime(9, 17, 0)).toDouble(), 700);
    EXPECT_TRUE(amountAt(id("twin1"), QTime(9, 17, 0)).isNull());
    EXPECT_TRUE(amountAt(id("over"), QTime(9, 18, 0)).isNull());
    EXPECT_DOUBLE_EQ(amountAt(id("apos"), QTime(9, 20, 0)).toDouble(), 450);
    // The DOC of a posted payment is the register's raw line. Here it is the second line, as split
    // from the same text.
    EXPECT_EQ(a.value("select DOC from PAY where STUDENT_ID = :S and PAY_DATE = :P",
                      {{"S", id("plain")}, {"P", QDateTime(QDate(2026, 12, 10), QTime(9, 15, 30))}})
                  .toString(),
              registerText().split("\r\n")[1]);

    // The same register again, zipped under a name in capitals: booked once; one line changed
    // at the same second is a conflict, not posted, and the total counts only what was written.
    QString changed = registerText();
    changed.replace(",00;ДВОЙНОВ", ",00;ДВОЙНОВ");  // unchanged
    // Same second, same student, another amount: the second posting must report this line as a
    // conflict and leave 1500 in place.
    changed.replace("1500,00", "1600,00");
    // Overwritten under the same name, so the archive's inner file is again called ved.txt.
    writeRegister(dir, "ved.txt", changed);
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start("zip", {"-q", "VED.ZIP", "ved.txt"});
    ASSERT_TRUE(zip.waitForFinished(30000));
    // Removes the plain text file, so the register can be read only through the capitalised
    // archive.
    QFile::remove(path);
    const QString zipped = dir.filePath("VED.ZIP");
    w->ChooseRegister = [&] { return zipped; };
    w->ExecPlato = [&](TfrmPlato &d) {
        caption = d.windowTitle();
        d.SetStudent(2, id("twin2"));
        d.SetAccepted(5, true);
        Answers ok(QMessageBox::Ok);
        d.btnPost->click();
        boxes = ok.seen;
        return d.result();
    };
    // The count before the second posting. The same count afterwards shows that nothing was booked
    // twice.
    const int total = a.value("select count(*) from PAY where PAY_DATE between '2026-12-10 09:00:00' and '2026-12-10 10:00:00' "
                              "and STUDENT_ID in (:A, :B, :C, :D)",
                              {{"A", id("plain")}, {"B", id("yo")}, {"C", id("twin2")}, {"D", id("apos")}})
                          .toInt();
    w->POFileOpen->Execute();
    // The caption shows the inner file's name, not the archive's.
    EXPECT_EQ(caption, "Ведомость платежей ved.txt");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Проведено платежей на сумму 0,00")) << boxes[0].toStdString();
    // The three unchanged lines (yo, twin2, apos) are skipped as already posted. The changed line
    // is named separately as a conflict.
    EXPECT_TRUE(boxes[0].contains("Уже были проведены ранее (пропущены): 3"));
    EXPECT_TRUE(boxes[0].contains("строка 2:") && boxes[0].contains("уже есть другая запись")) << boxes[0].toStdString();
    EXPECT_EQ(a.value("select count(*) from PAY where PAY_DATE between '2026-12-10 09:00:00' and '2026-12-10 10:00:00' "
                      "and STUDENT_ID in (:A, :B, :C, :D)",
                      {{"A", id("plain")}, {"B", id("yo")}, {"C", id("twin2")}, {"D", id("apos")}})
                  .toInt(),
              total);
    EXPECT_DOUBLE_EQ(amountAt(id("plain"), QTime(9, 15, 30)).toDouble(), 1500);
    closeModule(w);
}

// Posting is all or nothing: a row that cannot be written undoes the rows written before it.
TEST(Register, AnErrorMidwayPostsNothingAndSaysSo) {
    Admin a;
    // A student made only for this test, with ID, group, surname and first name.
    const QVariant gone = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
    a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I) values (:ID, :G, :F, 'Ушедший')",
                 {{"ID", gone}, {"G", g_n.g1}, {"F", "Ушедшев" + suffix()}});
    QTemporaryDir dir;
    const QString path = writeRegister(dir, "err.txt",
                                       QString("11-12-2026;08-00-00;;;;%1;;10,00\r\n11-12-2026;08-00-01;;;;%2;;20,00\r\n"
                                               "11-12-2026;08-00-02;;;;%3;;30,00\r\n")
                                           .arg(id("new2"))
                                           .arg(gone.toInt())
                                           .arg(id("yo")));
    // The dialog is driven directly, without the payments window, by loading the register file.
    TfrmPlato d(nullptr);
    ASSERT_TRUE(d.LoadRegister(path));
    ASSERT_EQ(d.RowCount(), 3);
    // The second row, the one for the student about to be deleted, is accepted when read, so the
    // posting will try to write it.
    EXPECT_TRUE(d.Row(1).accepted);
    // The student goes away between reading and posting: his line cannot be written.
    a.db.execute("delete from STUDENT where ID = :ID", {{"ID", gone}});
    Answers ok(QMessageBox::Ok);
    d.btnPost->click();
    ASSERT_EQ(ok.seen.size(), 1);
    EXPECT_TRUE(ok.seen[0].startsWith("Ведомость не проведена, ни один платеж не записан")) << ok.seen[0].toStdString();
    // Not even the 08:00:00 line, which comes before the failing one, is left in PAY.
    EXPECT_EQ(a.value("select count(*) from PAY where PAY_DATE between '2026-12-11 08:00:00' and '2026-12-11 08:00:02'").toInt(), 0);
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// A file that starts like a zip archive but has nothing valid after its header must be refused
// before the review dialog is created.
TEST(Register, ABrokenArchiveIsReportedAndNoDialogOpens) {
    QTemporaryDir dir;
    QFile f(dir.filePath("broken.zip"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x'));
    f.close();
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    w->ChooseRegister = [&] { return f.fileName(); };
    bool shown = false;
    // Records whether the window ever got as far as the dialog.
    w->ExecPlato = [&](TfrmPlato &) {
        shown = true;
        return 0;
    };
    Answers ok(QMessageBox::Ok);
    w->POFileOpen->Execute();
    EXPECT_FALSE(shown);
    ASSERT_EQ(ok.seen.size(), 1);
    EXPECT_TRUE(ok.seen[0].contains("Архив broken.zip поврежден")) << ok.seen[0].toStdString();
    closeModule(w);
}

// Each case is one register line of the "payer" student, one second apart. Only the amounts in
// bank form become payments; the others stay as flagged rows.
TEST(Register, LinesThatAreNotPaymentsAreShownWithTheirReasonAndNeverBooked) {
    const int sid = id("payer");
    const QString name = surname("payer").toUpper() + " ПАВЕЛ ПАВЛОВИЧ";
    // NUL, the character 0x98 and a no-break space, put into the text of the lines. The check
    // after writing confirms that the first two reach the file as the bytes '\0' and '\x98'.
    const QString nul(QChar(0)), b98(QChar(0x98)), nbsp(QChar(0xA0));
    using F = plato::TLineFlag;
    // One register line: the amount as written, what follows it, what gets booked, the flag the
    // dialog sets, and the grid's text for the amount.
    struct Case {
        QString amount;     // field 7 as the bank wrote it
        QString rest;       // the fields after it
        double booked;      // 0: nothing booked
        F flag;
        const char *shown;  // the amount in the grid, blanks as " "
    };
    const Case cases[] = {
        // Bank forms: booked.
        {"1.500,00", "", 1500, F::None, "1 500,00"},
        {"2 000,50 руб.", "", 2000.5, F::None, "2 000,50"},
        {"3" + nbsp + "000,00 р.", "", 3000, F::None, "3 000,00"},
        {"1 500,00 руб", ";Оплата обучения", 1500, F::None, "1 500,00"},
        // Not payments: shown with the reason, never booked.
        {"-500,00", "", 0, F::Negative, "-500,00"},
        {"0", "", 0, F::Zero, "0,00"},
        {"99,999", "", 0, F::TooPrecise, "99,999"},
        {"100,00", ";Оплата" + nul + "обучения", 0, F::BadBytes, "100,00"},
        {"100,00", ";Оплата" + b98 + "обучения", 0, F::BadBytes, "100,00"},
    };
    const QDateTime first(QDate(2026, 12, 12), QTime(10, 0, 1));
    QStringList text{"Реестр платежей за 12.12.2026"};
    // Line i has time 10:00:01 plus i seconds, the payer's number and name, and the case's amount
    // followed by its remaining fields.
    for (int i = 0; i < int(std::size(cases)); ++i)
        text << QString("12-12-2026;%1;;;;%2;%3;%4%5")
                    .arg(first.addSecs(i).toString("hh-mm-ss"))
                    .arg(sid)
                    .arg(name, cases[i].amount, cases[i].rest);
    text << QString("12-12-2026;10-00-59;;;;%1;%2;сто рублей").arg(sid).arg(name) << "Итого;8000,50";
    QTemporaryDir dir;
    // Joined without a final CRLF, unlike registerText, so the last line is read without a
    // terminator.
    const QString path = writeRegister(dir, "ved.txt", text.join("\r\n"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_TRUE(bytes.contains('\0') && bytes.contains('\x98'));
    }

    TfrmPlato d(nullptr);
    ASSERT_TRUE(d.LoadRegister(path));
    QAbstractItemModel *m = d.DBGridEh1->model();
    // The nine cases are the rows. The line with "сто рублей" is not among them.
    ASSERT_EQ(d.RowCount(), int(std::size(cases)));
    for (int r = 0; r < d.RowCount(); ++r) {
        SCOPED_TRACE(r);
        const Case &c = cases[r];
        const bool payment = c.flag == F::None;
        EXPECT_EQ(d.Row(r).student_id, sid);
        EXPECT_EQ(d.Row(r).flag, c.flag);
        EXPECT_EQ(d.Row(r).accepted, payment);
        EXPECT_EQ(m->index(r, TfrmPlato::colReason).data().toString(), plato::LineFlagText(c.flag));
        // The grid groups digits with a no-break or narrow no-break space. Both are turned into
        // plain blanks before comparing with the table.
        EXPECT_EQ(m->index(r, TfrmPlato::colAmount).data().toString().replace(QChar(0xA0), ' ').replace(QChar(0x202F), ' '),
                  QString::fromUtf8(c.shown));
        // Only a payment's tick cell can be checked at all. A flagged row is also struck out and
        // shows its flag's text in the reason column.
        EXPECT_EQ(bool(m->flags(m->index(r, TfrmPlato::colAccepted)) & Qt::ItemIsUserCheckable), payment);
        EXPECT_EQ(m->index(r, 0).data(Qt::FontRole).value<QFont>().strikeOut(), !payment);
        const QString source = m->index(r, TfrmPlato::colComment).data().toString();
        // The comment column shows the line with NUL and 0x98 removed.
        EXPECT_FALSE(source.contains(QChar(0)) || source.contains(QChar(0x98))) << source.toStdString();
        if (payment)
            continue;
        // Neither ticked, by the dialog or the grid, nor made a payment by editing its amount.
        d.SetAccepted(r, true);
        EXPECT_FALSE(m->setData(m->index(r, TfrmPlato::colAccepted), Qt::Checked, Qt::CheckStateRole) &&
                     d.Row(r).accepted);
        EXPECT_FALSE(m->setData(m->index(r, TfrmPlato::colAmount), "100,00", Qt::EditRole));
        EXPECT_FALSE(d.Row(r).accepted);
        EXPECT_EQ(m->index(r, TfrmPlato::colAccepted).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    // A payment's amount edited stays a payment.
    for (const char *bad : {"-1500,00", "0", "1 500,005", "много"})
        EXPECT_FALSE(m->setData(m->index(0, TfrmPlato::colAmount), QString::fromUtf8(bad), Qt::EditRole)) << bad;
    // An edit in a bank form is accepted and parsed: "1 500,00 руб." becomes 1500.
    EXPECT_TRUE(m->setData(m->index(0, TfrmPlato::colAmount), "1 500,00 руб.", Qt::EditRole));
    EXPECT_DOUBLE_EQ(d.Row(0).amount, 1500);
    // The lines that did not read as payments, each with its reason.
    EXPECT_EQ(d.Notes(), QStringList({"Строка 1 пропущена: это не платеж, в начале нет даты и времени — «Реестр платежей за "
                                      "12.12.2026»",
                                      "Строка 11 пропущена: сумма «сто рублей» не читается",
                                      "Строка 12 пропущена: это не платеж, в начале нет даты и времени — «Итого;8000,50»"}));
    EXPECT_TRUE(d.lstNotes->isVisibleTo(&d));
    EXPECT_EQ(d.lstNotes->model()->rowCount(), 3);
    // 1500 + 2000.50 + 3000 + 1500 = 8 000,50 to post. The 8 non-payments are the five flagged
    // rows and the three note lines.
    EXPECT_TRUE(d.lblFooter->text().contains("К проведению: 4 на сумму 8") && d.lblFooter->text().contains("Не платежи, не проводятся: 8"))
        << d.lblFooter->text().toStdString();

    Answers ok(QMessageBox::Ok);
    d.btnPost->click();
    ASSERT_EQ(ok.seen.size(), 1);
    const QString said = ok.seen[0];
    EXPECT_TRUE(said.startsWith("Проведено платежей на сумму 8") && said.contains("000,50")) << said.toStdString();
    // The posting summary counts the five flagged rows as not posted and the three unread lines
    // apart from them.
    EXPECT_TRUE(said.contains("не проведены: 5") && said.contains("Строки файла, не прочитанные как платежи: 3")) << said.toStdString();
    Admin a;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const QVariant amount = a.value("select AMOUNT from PAY where STUDENT_ID = :S and PAY_DATE = :P",
                                        {{"S", sid}, {"P", first.addSecs(i)}});
        if (cases[i].booked > 0)
            EXPECT_DOUBLE_EQ(amount.toDouble(), cases[i].booked);
        else
            EXPECT_TRUE(amount.isNull()) << amount.toString().toStdString();
    }
    // The payer has no fixture entries, so exactly the four bank-form lines are in PAY.
    EXPECT_EQ(a.value("select count(*) from PAY where STUDENT_ID = :S", {{"S", sid}}).toInt(), 4);
    // The fourth case's DOC is its whole raw line, including the ";Оплата обучения" after the
    // amount. It is text[4] because text[0] is the heading.
    EXPECT_EQ(a.value("select DOC from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", first.addSecs(3)}})
                  .toString(),
              text[4]);
}

// A small archive that expands to far more lines than the limit must be refused before any line is
// read into the dialog or booked.
TEST(Register, AnArchiveOfMoreLinesThanAnyRegisterIsRefusedWithItsReasonAndNothingIsBooked) {
    // 1.2 million payments of a student packed in a small archive.
    QTemporaryDir dir;
    // 10 000 copies of this line make a block, and the block is written 120 times: 1 200 000
    // identical lines.
    const QByteArray line = fib::stringToWin1251(QString("13-12-2026;10-00-00;;;;%1;;100,00\r\n").arg(id("payer")));
    {
        QByteArray block;
        for (int i = 0; i < 10000; ++i)
            block += line;
        QFile f(dir.filePath("ved.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    // -j stores the file without its folder, so the archive's inner name is just ved.txt. With -q
    // zip writes nothing to standard output, hence the empty string.
    ASSERT_EQ(run("zip", {"-q", "-j", dir.filePath("ved.zip"), dir.filePath("ved.txt")}), "");
    QFile::remove(dir.filePath("ved.txt"));
    // Confirms that the archive itself is under 1 MiB, so the refusal depends on the line count
    // and not on the archive's size.
    ASSERT_LT(QFileInfo(dir.filePath("ved.zip")).size(), 1024 * 1024);
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    w->ChooseRegister = [&] { return dir.filePath("ved.zip"); };
    bool shown = false;
    w->ExecPlato = [&](TfrmPlato &) {
        shown = true;
        return 0;
    };
    Answers ok(QMessageBox::Ok);
    w->POFileOpen->Execute();
    EXPECT_FALSE(shown);
    ASSERT_EQ(ok.seen.size(), 1);
    // The limit is written with a no-break space as thousands separator, "200 000". The message
    // names both the inner file and the archive.
    EXPECT_EQ(ok.seen[0], "В ведомости ved.txt (архив ved.zip) больше 200" + QString(QChar(0xA0)) +
                              "000 строк, а в ведомостях банка их не бывает столько. Ведомость не загружена, ни один "
                              "платеж из нее не проведен.");
    Admin a;
    EXPECT_EQ(a.value("select count(*) from PAY where STUDENT_ID = :S and PAY_DATE >= '2026-12-13 00:00:00'", {{"S", id("payer")}})
                  .toInt(),
              0);
    closeModule(w);
}

// ---- receipts ---------------------------------------------------------------------------------

TEST(Receipts, PrintedAtOnceWithTheAmountInWordsAndTheQRCodeAndPreviewed) {
    auto *w = openDept(g_n.g1);
    ASSERT_TRUE(w);
    Admin a;
    const int sid = id("debtor");
    const QDateTime when(QDate(2026, 12, 1), QTime(11, 22, 33));
    // A charge that has not been handed out yet, with a purpose. It is the entry the Sberbank
    // receipt is printed from.
    a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE, DOC, HANDED) values "
                 "(:S, :P, -12345.67, '2027-02-10', 'За 1-й семестр 2026-2027 года обучения', 0)",
                 {{"S", sid}, {"P", when}});
    // A payment one day later. On it, the charge receipts must be disabled.
    a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC) values (:S, :P, 500, 'Оплата')",
                 {{"S", sid}, {"P", when.addDays(1)}});
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    TpFIBDataSet *p = w->dsPays;
    // On a payment the receipts are off; on the charge they are on.
    ASSERT_TRUE(p->locate("PAY_DATE", when.addDays(1)));
    for (TAction *x : {w->aBill, w->aPrintBill, w->aPrintSB}) {
        x->Update();
        EXPECT_FALSE(x->isEnabled()) << x->objectName().toStdString();
    }
    w->aPKO->Update();
    EXPECT_TRUE(w->aPKO->isEnabled());
    ASSERT_TRUE(p->locate("PAY_DATE", when));
    w->aPrintSB->Update();
    ASSERT_TRUE(w->aPrintSB->isEnabled());

    QTemporaryDir dir;
    TfrxReport *r = dmCommonData->frxReport1;
    // The print dialog is switched on before printing. The check after Execute shows that aPrintSB
    // printed without it and switched it back on.
    r->printOptions()->setShowDialog(true);
    r->printOptions()->setPrintToFile(dir.filePath("sb.pdf"));
    w->aPrintSB->Execute();
    // Printed without the dialog, which the shared report shows again afterwards.
    EXPECT_TRUE(r->printOptions()->showDialog());
    // Студент is passed as a bare number, while Дата and Назначение платежа are passed as quoted
    // string literals.
    EXPECT_EQ(r->variable("Студент"), QString::number(sid));
    EXPECT_EQ(r->variable("Дата"), "'01.12.2026 11:22:33'");
    EXPECT_EQ(r->variable("Назначение платежа"), "'За 1-й семестр 2026-2027 года обучения'");
    // Printing the Sberbank receipt marks the charge as handed.
    EXPECT_EQ(a.value("select HANDED from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}}).toInt(), 1);
    // -layout keeps the receipt's columns. The amount in words comes from 12345.67.
    const QString text = run("pdftotext", {"-layout", dir.filePath("sb.pdf"), "-"});
    EXPECT_TRUE(text.contains(surname("debtor"))) << text.toStdString();
    EXPECT_TRUE(text.contains("Двенадцать тысяч триста сорок пять рублей 67 копеек", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains("За 1-й семестр 2026-2027 года обучения"));
    // Renders the first page at 200 dpi into page*.png files in the folder, for zbarimg to read
    // the QR code from.
    run("pdftoppm", {"-r", "200", "-png", "-f", "1", "-l", "1", dir.filePath("sb.pdf"), dir.filePath("page")});
    const QStringList pngs = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_FALSE(pngs.isEmpty());
    const QString qr = run("zbarimg", {"--raw", "-q", dir.filePath(pngs.first())});
    EXPECT_TRUE(qr.startsWith("ST00012|Name=")) << qr.toStdString();
    // The QR code's Sum is in kopecks: 12345.67 gives 1234567.
    EXPECT_TRUE(qr.contains("|Sum=1234567|")) << qr.toStdString();
    EXPECT_TRUE(qr.contains("|Purpose=За 1-й семестр 2026-2027 года обучения|")) << qr.toStdString();
    EXPECT_TRUE(qr.contains("|PersAcc=" + QString::number(sid))) << qr.toStdString();

    // Report 10 printed at once.
    r->printOptions()->setPrintToFile(dir.filePath("bill.pdf"));
    // Report 10 printed straight into bill.pdf.
    w->aPrintBill->Execute();
    EXPECT_TRUE(run("pdftotext", {"-layout", dir.filePath("bill.pdf"), "-"}).contains("КВИТАНЦИЯ"));
    r->printOptions()->setPrintToFile(QString());

    // Nothing printed, nothing handed: without a printer (the preview is offered), and when the
    // print cannot start.
    const auto handed = [&] {
        // The charge's HANDED as it is in the database.
        return a.value("select HANDED from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}}).toInt();
    };
    struct Failing {
        const char *printer, *file;
        const char *said;
    };
    // Two failed prints: a printer name that does not exist, and a PDF path in a folder that does
    // not exist. In both, the question is answered No and HANDED must stay 0.
    for (const Failing &f : {Failing{"Нет такого принтера", "", "Принтер не настроен"},
                             Failing{"", "/nonexistent-folder/receipt.pdf", "Квитанция не напечатана и не отмечена как выданная"}}) {
        SCOPED_TRACE(f.said);
        // Resets the mark and reopens the entries, so each case starts from an unhanded charge
        // that the window has re-read.
        a.db.execute("update PAY set HANDED = 0 where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}});
        p->reopenLocate("PAY_DATE");
        ASSERT_TRUE(p->locate("PAY_DATE", when));
        r->printOptions()->setPrinter(QString::fromUtf8(f.printer));
        r->printOptions()->setPrintToFile(QString::fromUtf8(f.file));
        {
            Answers no(QMessageBox::No);
            w->aPrintBill->Execute();
            ASSERT_EQ(no.seen.size(), 1);
            EXPECT_TRUE(no.seen[0].contains(QString::fromUtf8(f.said))) << no.seen[0].toStdString();
        }
        EXPECT_EQ(handed(), 0);
    }
    // Clears the printer and file so later prints go to the preview again.
    r->printOptions()->setPrinter(QString());
    r->printOptions()->setPrintToFile(QString());

    // The receipt with the question: No leaves HANDED alone; the preview shows the receipt.
    a.db.execute("update PAY set HANDED = 0 where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}});
    p->reopenLocate("PAY_DATE");
    ASSERT_TRUE(p->locate("PAY_DATE", when));
    // A non-modal preview lets Execute return while the preview is open, so the test can find it
    // among the top-level widgets.
    r->previewOptions()->setModal(false);
    {
        Answers no(QMessageBox::No);
        w->aBill->Execute();
        // aBill asks exactly one question. Answering No leaves HANDED at 0 but still shows the
        // preview.
        EXPECT_EQ(no.seen, QStringList{"Квитанция выдается на руки?"});
    }
    EXPECT_EQ(a.value("select HANDED from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}}).toInt(), 0);
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *pf = qobject_cast<TfrxPreviewForm *>(tw); pf && pf->isVisible())
            preview = pf;
    ASSERT_TRUE(preview);
    // The preview is exported through its own PDF export and then closed, to read the receipt's
    // text.
    preview->exportTo("Файл PDF", dir.filePath("preview.pdf"));
    preview->close();
    EXPECT_TRUE(run("pdftotext", {"-layout", dir.filePath("preview.pdf"), "-"}).contains("ИЗВЕЩЕНИЕ"));
    // Yes marks it handed.
    {
        Answers yes(QMessageBox::Yes);
        // aPKO answered Yes marks the charge handed.
        w->aPKO->Execute();
    }
    EXPECT_EQ(a.value("select HANDED from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", sid}, {"P", when}}).toInt(), 1);
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *pf = qobject_cast<TfrxPreviewForm *>(tw); pf && pf->isVisible())
            pf->close();
    // A student marked for expulsion gets no receipt.
    a.db.execute("update STUDENT set DROP_CANDIDAT = 1 where ID = :S", {{"S", sid}});
    // Re-reads the student's row, so the window sees DROP_CANDIDAT = 1 before aBill is updated.
    w->fdsDepts->refreshRecord();
    w->aBill->Update();
    EXPECT_FALSE(w->aBill->isEnabled());
    // Restored, so later tests see the student as before.
    a.db.execute("update STUDENT set DROP_CANDIDAT = 0 where ID = :S", {{"S", sid}});
    // frxReport1 is shared by the whole program, so the modal preview is restored for the tests
    // that follow.
    r->previewOptions()->setModal(true);
    closeModule(w);
}

// ---- the report menus --------------------------------------------------------------------------

namespace {

// The preview the last report opened, exported to PDF and closed; empty when none is open.
QString previewText(const QString &file) {
    // Lets a preview that the last trigger queued become visible before the top-level widgets are
    // searched.
    QApplication::processEvents();
    // The last visible preview found among the top-level widgets wins.
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *pf = qobject_cast<TfrxPreviewForm *>(tw); pf && pf->isVisible())
            preview = pf;
    // An empty result means no preview was open. The tests use that to show that a refused report
    // displayed nothing.
    if (!preview)
        return {};
    preview->exportTo("Файл PDF", file);
    preview->close();
    QApplication::processEvents();
    return kalmora::test::pdfText(file);
}

// The menu item whose tag equals the report ID, or nullptr if there is none.
QAction *reportItem(QMenu *menu, int id) {
    for (QAction *i : menu->actions())
        if (Tag(i) == id)
            return i;
    return nullptr;
}

// The menu item with exactly this text, or nullptr if there is none.
QAction *reportItem(QMenu *menu, const QString &name) {
    for (QAction *i : menu->actions())
        if (i->text() == name)
            return i;
    return nullptr;
}

} // namespace

// Every receipt of the menu "Оплата" prints the current entry of the current student: a charge of a
// demo student, with the student's name, the amount and its purpose; none of the templates' sample
// values gets into a document. Without an entry the menu says what to choose and shows nothing.
TEST(ReportMenus, ReceiptsOfThePaymentsMenuPrintTheCurrentEntry) {
    // A demo student with a charge (the demo institution's own rows, not this test's).
    const auto rows = kalmora::test::selectRows(*dmCommonData->pFIBDatabase1, "select first 1 s.ID, s.GROUP_CODE, s.F, s.I, p.PAY_DATE, p.AMOUNT, p.DOC from STUDENT s\n"
                             "join PAY p on p.STUDENT_ID = s.ID\njoin STUDENT_GROUP g on g.CODE = s.GROUP_CODE\n"
                             "where g.ST_COUNT > 0 and s.INFOCHECK = 1 and s.DROP_CANDIDAT = 0 and s.GROUP_CODE2 is null\n"
                             "  and p.AMOUNT < 0 and p.DOC is not null and p.DOC <> 'За 1-й семестр 2026-2027 года обучения'\n"
                             "  and s.ID <> 1001 and cast(p.PAY_DATE as date) <> '2026-09-01'\n"
                             "order by s.ID, p.PAY_DATE");
    // One demo charge picked by the lowest ID and the earliest date. The query leaves out the
    // templates' own sample purpose, date and account, so finding one of them in a document proves
    // it leaked from the template.
    ASSERT_EQ(rows.size(), 1) << "the demo has charges";
    const int sid = rows[0][0].toInt();
    const QString group = rows[0][1].toString(), f = rows[0][2].toString(), i = rows[0][3].toString();
    const QDateTime when = rows[0][4].toDateTime();
    // Charges are stored negative, so the sign is flipped for MoneyToStr and the amount in words.
    const double amount = -rows[0][5].toDouble();
    const QString doc = rows[0][6].toString();
    auto *w = openDept(group);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsDepts->locate("ID", sid));
    ASSERT_TRUE(w->dsPays->locate("PAY_DATE", when));
    TfrxReport *r = dmCommonData->frxReport1;
    r->previewOptions()->setModal(false);
    QTemporaryDir dir;
    // The same three receipts that the payments window's actions carry as tags.
    for (int id : {10, 12, 505}) {
        SCOPED_TRACE(id);
        QAction *item = reportItem(w->miPayReports, id);
        ASSERT_TRUE(item) << "filed in the menu \"Оплата\"";
        {
            // Any message box at all fails the check: with an entry chosen, the receipt is built
            // without a question.
            Answers none(QMessageBox::Ok);
            item->trigger();
            EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join("\n").toStdString();
        }
        EXPECT_EQ(r->variable("Студент"), QString::number(sid));
        // The date is passed in "dd.MM.yyyy hh:mm:ss", quoted like a string literal of the report.
        EXPECT_EQ(r->variable("Дата"), "'" + when.toString("dd.MM.yyyy hh:mm:ss") + "'");
        const QString text = previewText(dir.filePath(QString("menu%1.pdf").arg(id)));
        ASSERT_FALSE(text.isEmpty()) << "a preview";
        // simplified collapses the layout's runs of blanks and line breaks, so names and purposes
        // can be matched as single phrases.
        const QString flat = text.simplified();
        EXPECT_TRUE(flat.contains(f + " " + i)) << text.toStdString();
        EXPECT_TRUE(flat.contains(MoneyToStr(amount), Qt::CaseInsensitive)) << MoneyToStr(amount).toStdString();
        EXPECT_TRUE(flat.contains(doc.simplified())) << doc.toStdString();
        EXPECT_TRUE(flat.contains("Лицевой счет студента: " + QString::number(sid))) << text.toStdString();
        // The samples of the templates.
        for (const char *sample : {"За 1-й семестр 2026-2027 года обучения", "01.09.2026", "счет студента: 1001"})
            EXPECT_FALSE(flat.contains(QString::fromUtf8(sample))) << sample;
    }

    // The group's debts of the same menu: the group and the balance date, no entry needed.
    QAction *debts = reportItem(w->miPayReports, QStringLiteral("Задолженность группы на дату"));
    ASSERT_TRUE(debts);
    // The balance date the debts report takes, passed as '30.11.2026'.
    w->DateTimePicker1->setDate(QDate(2026, 11, 30));
    debts->trigger();
    EXPECT_EQ(r->variable("Группа"), "'" + group + "'");
    EXPECT_EQ(r->variable("Дата"), "'30.11.2026'");
    const QString debtText = previewText(dir.filePath("debts.pdf")).simplified();
    EXPECT_TRUE(debtText.contains("Задолженность группы " + group)) << debtText.toStdString();
    EXPECT_TRUE(debtText.contains("на 30.11.2026")) << debtText.toStdString();

    // A student without entries: the receipts say what to choose and show nothing.
    Admin a;
    // A fresh student with no PAY rows, in the group that the next lines switch to.
    const QVariant none = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
    a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, BUGET, INFOCHECK, DROP_CANDIDAT) "
                 "values (:ID, :G, :F, 'Без', 0, 1, 0)",
                 {{"ID", none}, {"G", g_n.g1}, {"F", "Беззаписей" + suffix()}});
    ASSERT_TRUE(w->dsGroup->locate("CODE", g_n.g1));
    ASSERT_TRUE(w->fdsDepts->locate("ID", none));
    ASSERT_TRUE(w->dsPays->isEmpty());
    // Each receipt refuses with one message naming the "Платежи" list, and no preview appears.
    for (int rid : {10, 12, 505}) {
        SCOPED_TRACE(rid);
        Answers ok(QMessageBox::Ok);
        reportItem(w->miPayReports, rid)->trigger();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("не построен: выберите запись в списке «Платежи»")) << ok.seen[0].toStdString();
        EXPECT_TRUE(previewText(dir.filePath("none.pdf")).isEmpty()) << "nothing shown";
    }
    // A charge without a purpose gets no receipt, from the command either, and is not marked handed.
    const QDateTime bare(QDate(2026, 12, 2), QTime(9, 30));
    // A charge with no DOC. aBill is still enabled on it, but must refuse.
    a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, HANDED) values (:S, :P, -1000, 0)", {{"S", none}, {"P", bare}});
    // Closing and opening the entries re-reads them, so the new charge can be located.
    w->dsPays->close();
    w->dsPays->open();
    ASSERT_TRUE(w->dsPays->locate("PAY_DATE", bare));
    w->aBill->Update();
    ASSERT_TRUE(w->aBill->isEnabled());
    {
        Answers yes(QMessageBox::Yes);
        // Answered Yes, so a refusal cannot be taken for the "handed" question answered No.
        w->aBill->Execute();
        ASSERT_EQ(yes.seen.size(), 1) << yes.seen.join("\n").toStdString();
        EXPECT_TRUE(yes.seen[0].contains("выберите запись в списке «Платежи» с заполненным полем «Документ»"))
            << yes.seen[0].toStdString();
    }
    // The refused receipt leaves HANDED at 0 and shows no preview.
    EXPECT_EQ(a.value("select HANDED from PAY where STUDENT_ID = :S and PAY_DATE = :P", {{"S", none}, {"P", bare}}).toInt(), 0);
    EXPECT_TRUE(previewText(dir.filePath("bare.pdf")).isEmpty());
    // The marks sheet of the menu "Группа" is printed in the student window only.
    if (QAction *sheet = reportItem(w->miGroupReports, QStringLiteral("Ведомость"))) {
        Answers ok(QMessageBox::Ok);
        sheet->trigger();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("ведомости печатаются в окне «Студенты»")) << ok.seen[0].toStdString();
        EXPECT_TRUE(previewText(dir.filePath("sheet.pdf")).isEmpty());
    } else {
        ADD_FAILURE() << "the demo's marks sheet is filed in folder 1";
    }
    // Back to a modal preview for the tests that follow.
    r->previewOptions()->setModal(true);
    closeModule(w);
}

// ---- the demo ---------------------------------------------------------------------------------

TEST(Demo, SampleRegistersShowEveryKindOfMatchOnTheDemoStudents) {
    // The demo's sample registers. Each file's rows are checked in order against the expected
    // match qualities.
    const QString dir = kalmora::test::dbDir() + "/demo/registers/";
    using Q = plato::TMatchQuality;
    struct File {
        const char *name;
        QList<Q> qualities;
    };
    const File files[] = {
        {"ved_10-12-2026.txt",
         {Q::NumberAndName, Q::NumberAndName, Q::NumberOtherName, Q::Ambiguous, Q::Name, Q::NameNoPatronymic, Q::Name,
          Q::NumberOtherName, Q::None, Q::NumberAndName}},
        {"ved_11-12-2026.zip", {Q::NumberAndName, Q::NumberAndName, Q::NumberAndName, Q::Name}},
    };
    // Each file is loaded into its own dialog, the text register and the zipped one alike.
    for (const File &f : files) {
        SCOPED_TRACE(f.name);
        TfrmPlato d(nullptr);
        ASSERT_TRUE(d.LoadRegister(dir + f.name));
        QList<Q> got;
        for (int r = 0; r < d.RowCount(); ++r)
            got << d.Row(r).quality;
        EXPECT_EQ(got, f.qualities);
    }
    TfrmPlato d(nullptr);
    ASSERT_TRUE(d.LoadRegister(dir + "ved_10-12-2026.txt"));
    const QStringList notes = d.Notes();
    // The text register's notes: the heading, one truncated line and the total.
    ASSERT_EQ(notes.size(), 3);
    EXPECT_TRUE(notes[0].startsWith("Строка 1 пропущена: это не платеж, в начале нет даты и времени — «Реестр платежей ПАО "
                                    "Сбербанк № 4417"))
        << notes[0].toStdString();
    EXPECT_EQ(notes[1], "Строка 12 пропущена: в ней меньше восьми полей");
    EXPECT_EQ(notes[2], "Строка 13 пропущена: это не платеж, в начале нет даты и времени — «Итого;10;567825,50»");
    // The demo's own cases: namesakes, "ё", an apostrophe; "№" and "Аб." rows are in the group too.
    Admin a;
    // The two namesakes behind the Ambiguous row of the text register. The counts below check the
    // demo's "№" and "Аб." rows and the branch group.
    EXPECT_EQ(a.value("select count(*) from STUDENT where F = 'Кузнецов' and I = 'Илья' and O = 'Андреевич' and GROUP_CODE = 'ЭК-262'").toInt(), 2);
    EXPECT_EQ(a.value("select count(*) from STUDENT where GROUP_CODE = 'ЭК-262' and (F containing '№' or F containing 'Аб.')").toInt(), 2);
    // The receipts' reports must be filed under parent 7, the "Оплата" folder that the payments
    // window's menu is built from.
    EXPECT_EQ(a.value("select count(*) from STUDENT where GROUP_CODE = 'ЭКФ-261'").toInt(), 3);
    // The receipts are the payments window's (folder 7 "Оплата"), not the dormitory's "Касса" (504).
    for (int rid : {10, 12, 505})
        EXPECT_EQ(a.value("select IBE$REPORT_PARENT_ID from IBE$REPORTS where IBE$REPORT_ID = :R", {{"R", rid}}).toInt(), 7) << rid;
}
