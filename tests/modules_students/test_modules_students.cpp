// The study groups and orders windows and the order picker, opened from the main window's
// module actions like in the program, on the run's demo database.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBAliasStore.h"
#include "Group.h"
#include "Main.h"
#include "Order.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "FIBErrors.h"
#include "actions.h"
#include "dOrder.h"
#include "data.h"
#include "kwApplication.h"
#include "kwBlobEditor.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"
#include "testprogram.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kalmora::test::Answers;
using kalmora::test::closeModule;
using kalmora::test::columnFields;
using kalmora::test::columnTitles;

// The main window lives from the environment's set-up to its tear-down, inside the
// QApplication's lifetime (never destroyed by a static destructor after it).
QPointer<TfrmMain> g_main;

// The names this run's fixture made.
struct Names {
    QString spec;   // short name of the test speciality (3 characters)
    int year = 0;   // enrolment year with a START_YEAR row; the next year has none
    QString order;  // number of the orders made by the orders test
    // Builds a fixture group code from the speciality and a number. For example, spec "ТАА" with n
    // = 1 gives "ТАА-901". Only 1 to 5 are used, and 5 is the group the new-group test inserts and
    // deletes.
    QString group(int n) const { return spec + QString("-90%1").arg(n); }
    // The stream code the database is expected to give a fixture group of form "О". The year is
    // reduced to two digits with a leading zero, so year 1905 gives "ТАА-О-05". Tests compare it
    // with the STREAM_CODE column the database fills in, so this must change if that rule changes.
    QString stream() const { return spec + "-О-" + QString::number(year % 100).rightJustified(2, '0'); }
} g_n;

// A googletest global environment. SetUp runs once before the first test and TearDown once after
// the last, so every test shares one main window, one demo database and one fixture.
class Env : public ::testing::Environment {
public:
    // The order matters. The program must be started before fixture() uses dmCommonData's
    // database, and the student modules must be registered before any test opens a window by tag.
    // If the ASSERT fails, only SetUp returns, so neither registration nor the fixture happens.
    void SetUp() override {
        g_main = kalmora::test::startProgram("KWSTUDENTS");
        ASSERT_TRUE(g_main);
        RegisterStudentModules();
        fixture();
    }
    // g_main is a QPointer, so it reads as null if the window has already been destroyed, and
    // deleting null does nothing.
    void TearDown() override {
        delete g_main;
    }

    // Groups of a speciality of their own, so that the demo data does not disturb the figures:
    // <spec>-901 has a fee of 100.30 and three students; <spec>-902 starts in a year without a
    // START_YEAR row; <spec>-903 studies in a place without a fee row; <spec>-904 has no students.
    // The speciality's short name, its id, the year and the order number are ones the database
    // does not have yet, so that a run on a database of an earlier run finds its own rows.
    static void fixture() {
        // Every fixture row is written through the program's own attachment.
        TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
        // Returns true when the count query with :V bound to value yields 0, meaning no row uses
        // that value yet.
        auto unused = [db](const QString &sql, const QVariant &value) {
            return db->queryValue(sql, {{"V", value}}).toInt() == 0;
        };
        // Searches upward for an unused three-letter code. Two letters are stepped base 32 from
        // "А": i = 0 gives "ТАА", i = 1 gives "ТАБ", i = 32 gives "ТБА". A code is taken only if
        // neither DIC$SPEC nor STUDENT_GROUP uses it, and the loop has no upper bound.
        for (int i = 0; g_n.spec.isEmpty(); ++i) {
            const QString code = QString("Т") + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
            if (unused("select count(*) from DIC$SPEC where SHORT_NAME = :V", code) &&
                unused("select count(*) from STUDENT_GROUP where SPEC = :V", code))
                g_n.spec = code;
        }
        // The year must be free together with the next one. Group 902 starts in year + 1 and has
        // to find no START_YEAR row with duration "_", while year itself gets the row inserted
        // below.
        for (int y = 1901; g_n.year == 0; ++y)
            if (unused("select count(*) from START_YEAR where DURATION = '_' and YEAR_NO = :V", y) &&
                unused("select count(*) from START_YEAR where DURATION = '_' and YEAR_NO = :V", y + 1))
                g_n.year = y;
        // Tries "77-т1", "77-т2" and so on until ORDER_ has no order with that ID in any year or
        // unit.
        for (int i = 1; g_n.order.isEmpty(); ++i)
            if (unused("select count(*) from ORDER_ where ID = :V", QString("77-т%1").arg(i)))
                g_n.order = QString("77-т%1").arg(i);
        // Read before the insert, so the new speciality gets one more than the largest id, or 1 on
        // an empty table.
        const QVariant specId = db->queryValue("select coalesce(max(SPEC_ID), 0) + 1 from DIC$SPEC");
        db->execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME) values (:I, 'Тестовая специальность', :S)",
                    {{"I", specId}, {"S", g_n.spec}});
        // SCHOOL_YEAR 1 is what links the fixture year to the fee rows below, which are both for
        // SHOOL_YEAR 1. This is the start-year chain the fee tests follow.
        db->execute("insert into START_YEAR (YEAR_NO, DURATION, SCHOOL_YEAR) values (:Y, '_', 1)", {{"Y", g_n.year}});
        // Fee row for full-time study at place " ". Groups 901 and 902 study there, but only 901
        // also has a START_YEAR row, so only 901 gets 100.30.
        db->execute("insert into SPEC_FORM_PAY (SPEC, FORM, SHOOL_YEAR, DURATION, CITY, PAY) values (:S, 'О', 1, '_', ' ', 100.30)",
                    {{"S", g_n.spec}});
        // Fee row for form "З" at place "_". No fixture group has form "З"; the fee-editing tests
        // change this row and read it through feeOf.
        db->execute("insert into SPEC_FORM_PAY (SPEC, FORM, SHOOL_YEAR, DURATION, CITY, PAY) values (:S, 'З', 1, '_', '_', 5000)",
                    {{"S", g_n.spec}});
        // Each entry is a group number, its start year and its place. 902 is a year later, 903 is
        // at "Ф", and 904 is otherwise like 901.
        const struct {
            int n, year;
            const char *city;
        } groups[] = {{1, g_n.year, " "}, {2, g_n.year + 1, " "}, {3, g_n.year, "Ф"}, {4, g_n.year, " "}};
        for (auto &g : groups)
            db->execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', :Y, '_', :CITY)",
                        {{"C", g_n.group(g.n)}, {"S", g_n.spec}, {"Y", g.year}, {"CITY", g.city}});
        // Each entry names the group that gets the student. The result is three students in 901,
        // one each in 902 and 903, and none in 904, which gives the ST_COUNT values the tests
        // expect.
        const struct {
            int group;
            const char *name;
        } students[] = {{1, "Первый"}, {1, "Второй"}, {1, "Третий"}, {2, "Четвертый"}, {3, "Пятый"}};
        for (auto &st : students)
            db->execute("insert into STUDENT (GROUP_CODE, F, I, O, INFOCHECK) values (:G, :F, 'Тест', 'Тестович', 1)",
                        {{"G", g_n.group(st.group)}, {"F", st.name}});
    }
};
// Registered during static initialisation, before main runs the tests; googletest takes ownership
// of the object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Opens the module window registered under tag through the main window and returns it as T.
template <class T>
T *openModule(int tag) {
    return kalmora::test::openModule<T>(g_main, tag);
}

// A second attachment, to see what the others see.
using OtherUser = kalmora::test::AdminConnection;

// Reads through the other attachment, so it sees only committed fee values. CITY is not filtered,
// so it relies on the form "З" fixture speciality having a single row per form.
QVariant feeOf(OtherUser &u, const QString &spec, const QString &form) {
    return u.value("select PAY from SPEC_FORM_PAY where SPEC = :S and FORM = :F and SHOOL_YEAR = 1 and DURATION = '_'",
                   {{"S", spec}, {"F", form}});
}

} // namespace

// ---- Study groups ---------------------------------------------------------------------------

TEST(Groups, OpenedByItsModuleActionWithItsLayoutFieldsAndLookups) {
    // Tag 8 is the study groups module. The text, shortcut and window class below are the ones the
    // registration table gives it.
    TAction *a = g_main->moduleAction(8);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "Группы");
    EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+8"));
    EXPECT_EQ(ModuleWindowClassName(8), "TfrmGroup");
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    // The module keeps its open window in the global frmGroup, which is cleared again when the
    // window closes.
    EXPECT_EQ(w, frmGroup.data());
    EXPECT_EQ(w->windowTitle(), "Группы");
    EXPECT_TRUE(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    EXPECT_TRUE(a->Checked());
    // A second click brings the same window to the front.
    a->Execute();
    EXPECT_EQ(ModuleWindowInstance(8), w);
    // A count of 1 holds only because every test closes the windows it opened.
    EXPECT_EQ(g_main->mdiArea()->subWindowList().size(), 1);

    EXPECT_EQ(w->GroupBox1->title(), "Группы");
    EXPECT_EQ(w->GroupBox2->title(), "Контракты");
    EXPECT_EQ(w->GroupBox2->width(), 262);
    EXPECT_TRUE(w->dsGroup->active());
    EXPECT_TRUE(w->dsGroup->autoCommit());
    EXPECT_TRUE(w->fdsContract->active());
    EXPECT_FALSE(w->fdsContract->autoCommit());
    // The "Обучающиеся" condition is on when the window opens; the hidden-group test relies on it
    // filtering out group 904.
    EXPECT_TRUE(w->dsGroup->conditions().find("Обучающиеся")->enabled);

    EXPECT_EQ(columnFields(w->DBGridEh3),
              QStringList({"STREAM_CODE", "CODE", "SpecName", "FormStr", "DurationName", "START_YEAR", "NO", "SityStr",
                           "ST_COUNT", "KONTRACT", "SumPay", "OFFSET", "START_DATE", "STOP_DATE", "SDO"}));
    EXPECT_EQ(columnTitles(w->DBGridEh3),
              QStringList({"Поток", "Группа", "Акроним", "Форма обучения", "Продолжительность", "Год набора", "Номер",
                           "Место, условия", "Кол-во студентов", "Сумма", "Расчетная сумма", "С весны",
                           "Начало обучения", "Окончание обучения", "СДО"}));
    EXPECT_EQ(columnFields(w->DBGridEh1), QStringList({"SpecName", "FORM", "SHOOL_YEAR", "DURATION", "CITY", "PAY"}));
    EXPECT_EQ(columnTitles(w->DBGridEh1), QStringList({"Акроним", "Форма", "Курс", "Условия", "Город", "Сумма"}));
    EXPECT_EQ(w->DBGridEh3->Columns().ColumnByName("CODE")->Width(), 71);
    EXPECT_EQ(w->DBGridEh3->Columns().ColumnByName("SityStr")->Width(), 125);
    EXPECT_EQ(w->DBGridEh3->Columns().ColumnByName("NO")->ButtonStyle, TColumnButtonStyleEh::cbsUpDown);
    EXPECT_EQ(w->DBGridEh3->FooterRowCount(), 1);
    EXPECT_EQ(w->DBGridEh1->FooterRowCount(), 1);
    EXPECT_FALSE(w->dsGroup->fieldByName("MAX_COUNT").visible());
    EXPECT_TRUE(w->dsGroup->fieldByName("STREAM_CODE").readOnly());
    EXPECT_TRUE(w->dsGroup->fieldByName("ST_COUNT").readOnly());
    EXPECT_FALSE(w->pnlContractPending->isVisible());
    // Titles that wrap in their widths ("Кол-во студентов" narrowed by the user to 70 pixels) get
    // the lines they need.
    const QFontMetrics fm(w->DBGridEh3->horizontalHeader()->font());
    TColumnEh *count = w->DBGridEh3->Columns().ColumnByName("ST_COUNT");
    w->DBGridEh3->horizontalHeader()->resizeSection(w->DBGridEh3->logicalOf(count), 70);
    // A narrowed section must make the header at least two font lines tall for the wrapped title.
    EXPECT_GE(w->DBGridEh3->horizontalHeader()->sizeHint().height(), 2 * fm.height());

    // The lookups of a fixture group show the dictionaries' names.
    ASSERT_TRUE(w->dsGroup->locate("CODE", g_n.group(1)));
    EXPECT_EQ(w->dsGroup->fieldByName("SpecName").asString(), g_n.spec);
    EXPECT_EQ(w->dsGroup->fieldByName("FormStr").asString(), "Очная");
    EXPECT_EQ(w->dsGroup->fieldByName("DurationName").asString(), "Нормативный срок (4 года)");
    EXPECT_EQ(w->dsGroup->fieldByName("SityStr").asString(), "Головной вуз");
    EXPECT_EQ(w->dsGroup->fieldByName("STREAM_CODE").asString(), g_n.stream());
    // A multi-field locate takes the field names joined by ";" and one value per field.
    ASSERT_TRUE(w->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
    EXPECT_EQ(w->fdsContract->fieldByName("SpecName").asString(), g_n.spec);
    // The display format groups thousands with a non-breaking space and uses a decimal comma, so
    // 5000 shows as "5 000,00".
    EXPECT_EQ(w->fdsContract->fieldByName("PAY").displayText(), QString("5") + QChar(0xA0) + "000,00");

    // closeModule returns true only when the window really closed; the action unchecks and
    // frmGroup goes null with it.
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(frmGroup);
}

TEST(Groups, FeeThroughTheStartYearChainAndTheCalculatedSum) {
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    TpFIBDataSet *ds = w->dsGroup;
    struct Case {
        QString code;
        int students;
        QVariant kontract;
        int sumPay;
    };
    // 3 × 100.30 → 3 × 100; no START_YEAR row, no fee row for the place → no fee and 0.
    const Case cases[] = {{g_n.group(1), 3, 100.30, 300}, {g_n.group(2), 1, QVariant(), 0}, {g_n.group(3), 1, QVariant(), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        ASSERT_TRUE(ds->locate("CODE", c.code));
        EXPECT_EQ(ds->fieldByName("ST_COUNT").asInteger(), c.students);
        if (c.kontract.isNull()) {
            EXPECT_TRUE(ds->fieldByName("KONTRACT").isNull());
            // A null fee shows as empty text, not as "0".
            EXPECT_EQ(ds->fieldByName("KONTRACT").displayText(), "");
        } else {
            EXPECT_DOUBLE_EQ(ds->fieldByName("KONTRACT").asDouble(), c.kontract.toDouble());
            EXPECT_EQ(ds->fieldByName("KONTRACT").displayText(), "100");
        }
        // SumPay equals the student count times the whole-number fee shown in KONTRACT: 3 times
        // 100 is 300, not 300.9.
        EXPECT_EQ(ds->fieldByName("SumPay").asInteger(), c.sumPay);
        TColumnEh *col = w->DBGridEh3->Columns().ColumnByName("SumPay");
        // The grid column must show the same calculated value as the field for the current row.
        EXPECT_EQ(col->DisplayText(ds->currentRow()), QString::number(c.sumPay));
    }
    // The footers sum the students and the calculated sums of the listed groups.
    qint64 students = 0, sums = 0;
    for (int r = 0; r < ds->recordCount(); ++r) {
        students += ds->value(r, ds->fieldByName("ST_COUNT").index()).toLongLong();
        sums += ds->value(r, ds->fieldByName("SumPay").index()).toLongLong();
    }
    EXPECT_EQ(w->DBGridEh3->FooterValue(w->DBGridEh3->Columns().ColumnByName("ST_COUNT"), 0).toLongLong(), students);
    EXPECT_EQ(w->DBGridEh3->FooterValue(w->DBGridEh3->Columns().ColumnByName("SumPay"), 0).toLongLong(), sums);
    // Group 901 alone contributes 300 to the sum.
    EXPECT_GE(sums, 300);
    closeModule(w);
}

TEST(Groups, GroupWithoutStudentsHiddenWhileTheConditionIsOn) {
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    // findRow returns a negative index when no row matches. Group 904 has no students, so the
    // enabled condition leaves it out.
    EXPECT_LT(w->dsGroup->findRow("CODE", {g_n.group(4)}), 0);
    EXPECT_GE(w->dsGroup->findRow("CODE", {g_n.group(1)}), 0);
    w->dsGroup->conditions().find("Обучающиеся")->enabled = false;
    // applyConditions(true) rebuilds the list with the condition off, after which 904 appears.
    w->dsGroup->applyConditions(true);
    EXPECT_GE(w->dsGroup->findRow("CODE", {g_n.group(4)}), 0);
    closeModule(w);
}

TEST(Groups, NewGroupDefaultsNumberRangeAndRelocateAfterPost) {
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    TpFIBDataSet *ds = w->dsGroup;
    // The new group has no students yet: list every group so that it stays in view.
    ds->conditions().find("Обучающиеся")->enabled = false;
    ds->applyConditions(true);

    {
        // The starting year of a new group is this year's.
        const kalmora::test::FixedNow fixed(QDateTime(QDate(2031, 12, 31), QTime(23, 59)));
        ds->insert();
    }
    EXPECT_EQ(ds->fieldByName("START_YEAR").asInteger(), 2031);
    EXPECT_EQ(ds->fieldByName("NO").asInteger(), 1);
    EXPECT_EQ(ds->fieldByName("CITY").asString(), " ");
    EXPECT_EQ(ds->fieldByName("DURATION").asString(), "_");
    EXPECT_EQ(ds->fieldByName("OFFSET").asInteger(), 0);
    EXPECT_EQ(ds->fieldByName("SDO").asInteger(), 0);

    // NO takes only 1 to 10.
    for (int bad : {0, 11, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ds->fieldByName("NO").setValue(bad), std::exception);
        EXPECT_EQ(ds->fieldByName("NO").asInteger(), 1);
    }
    // The loop ends on 3, which is the NO the other attachment later reads back from the database.
    for (int good : {10, 1, 3})
        EXPECT_NO_THROW(ds->fieldByName("NO").setValue(good));

    ds->fieldByName("CODE").setValue(g_n.group(5));
    ds->fieldByName("SPEC").setValue(g_n.spec);
    ds->fieldByName("FORM").setValue("О");
    // The fixture year, with place " " and form "О", puts the new group on the same fee chain as
    // 901, so KONTRACT comes out at 100.30.
    ds->fieldByName("START_YEAR").setValue(g_n.year);
    // dsGroup commits on its own, so after the post the record is browsed again with
    // database-filled fields such as STREAM_CODE.
    ds->post();
    // Re-read and found again: the database's stream code, count and the fee of the chain.
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(ds->fieldByName("CODE").asString(), g_n.group(5));
    EXPECT_EQ(ds->fieldByName("STREAM_CODE").asString(), g_n.stream());
    EXPECT_EQ(ds->fieldByName("ST_COUNT").asInteger(), 0);
    EXPECT_DOUBLE_EQ(ds->fieldByName("KONTRACT").asDouble(), 100.30);
    // No students yet, so SumPay is 0 even though the fee is known.
    EXPECT_EQ(ds->fieldByName("SumPay").asInteger(), 0);

    // A separate attachment sees only committed rows, so each read through it shows what the
    // window really committed.
    OtherUser other;
    // The three columns joined with "/" read back as "3/ /_": NO 3, the default place " " and the
    // default duration "_".
    EXPECT_EQ(other.value("select \"NO\" || '/' || CITY || '/' || DURATION from STUDENT_GROUP where CODE = :C", {{"C", g_n.group(5)}}).toString(),
              "3/ /_");
    // An edit of an existing group writes only what changed and is found again.
    ASSERT_TRUE(ds->locate("CODE", g_n.group(5)));
    ds->edit();
    ds->fieldByName("OFFSET").setValue(1);
    ds->post();
    EXPECT_EQ(ds->fieldByName("CODE").asString(), g_n.group(5));
    EXPECT_EQ(other.value("select \"OFFSET\" from STUDENT_GROUP where CODE = :C", {{"C", g_n.group(5)}}).toInt(), 1);

    // Removes group 905 so later tests and later runs do not find it.
    ds->deleteRecord();
    EXPECT_TRUE(other.value("select count(*) from STUDENT_GROUP where CODE = :C", {{"C", g_n.group(5)}}).toInt() == 0);
    closeModule(w);
}

TEST(Groups, FeeChangesWaitForTheCommonCommitAndAreNotLostOnClose) {
    OtherUser other;
    // The committed fee before this test's changes; each rollback below must come back to it.
    const double before = feeOf(other, g_n.spec, "З").toDouble();
    // fdsContract does not commit on its own, so a post here leaves the change pending in the
    // window's transaction.
    auto editFee = [](TfrmGroup *w, double pay) {
        ASSERT_TRUE(w->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
        w->fdsContract->edit();
        w->fdsContract->fieldByName("PAY").setValue(pay);
        w->fdsContract->post();
    };

    // Posted, not committed: the others do not see it, the window says so.
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    editFee(w, 6000);
    EXPECT_TRUE(w->ContractChangesPending());
    EXPECT_TRUE(w->pnlContractPending->isVisible());
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), before);

    // Closing asks; Cancel keeps the window and the change.
    {
        // While the Answers object is in scope, questions are answered with the given button, and
        // seen collects the texts that were asked.
        Answers cancel(QMessageBox::Cancel);
        EXPECT_FALSE(closeModule(w));
        EXPECT_EQ(cancel.seen, QStringList{TfrmGroup::PendingCloseQuestion()});
    }
    // Cancel leaves the window open, registered and with its change still pending.
    ASSERT_TRUE(frmGroup);
    EXPECT_TRUE(g_main->moduleAction(8)->Checked());
    EXPECT_TRUE(w->ContractChangesPending());
    // No: the change is undone.
    {
        Answers no(QMessageBox::No);
        EXPECT_TRUE(closeModule(w));
        EXPECT_EQ(no.seen.size(), 1);
    }
    EXPECT_FALSE(frmGroup);
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), before);
    // The program's own attachment also reads the old fee, so No rolled the change back rather
    // than just hiding it from other attachments.
    EXPECT_DOUBLE_EQ(dmCommonData->pFIBDatabase1->queryValue(
                         "select PAY from SPEC_FORM_PAY where SPEC = :S and FORM = 'З'", {{"S", g_n.spec}}).toDouble(), before);

    // Yes: committed.
    w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    editFee(w, 6500);
    {
        Answers yes(QMessageBox::Yes);
        EXPECT_TRUE(closeModule(w));
        EXPECT_EQ(yes.seen.size(), 1);
    }
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), 6500);

    // A record still being edited counts too: Yes posts and commits it.
    w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
    w->fdsContract->edit();
    w->fdsContract->fieldByName("PAY").setValue(6600);
    EXPECT_TRUE(w->ContractChangesPending());
    {
        Answers yes(QMessageBox::Yes);
        EXPECT_TRUE(closeModule(w));
        EXPECT_EQ(yes.seen.size(), 1);
    }
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), 6600);

    // The save button commits; a commit of the groups' own posts leaves the fee changes waiting.
    w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    editFee(w, 7000);
    // The panel's commit button commits the fee transaction and hides the panel.
    w->pnlContractPending->btnCommit->click();
    EXPECT_FALSE(w->ContractChangesPending());
    EXPECT_FALSE(w->pnlContractPending->isVisible());
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), 7000);
    editFee(w, 7100);
    EXPECT_TRUE(w->pnlContractPending->isVisible());
    ASSERT_TRUE(w->dsGroup->locate("CODE", g_n.group(1)));
    w->dsGroup->edit();
    w->dsGroup->fieldByName("MAX_COUNT").setValue(30);
    // The group post commits through dsGroup's own automatic commit. The fee 7100 is still pending
    // and the other attachment still reads 7000, so the two datasets do not share a commit.
    w->dsGroup->post();
    EXPECT_TRUE(w->ContractChangesPending());
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), 7000);
    // The undo button rolls the fee back and shows the stored value again; the group's change,
    // committed on its own, stays.
    w->pnlContractPending->btnRollback->click();
    EXPECT_FALSE(w->ContractChangesPending());
    ASSERT_TRUE(w->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
    EXPECT_DOUBLE_EQ(w->fdsContract->fieldByName("PAY").asDouble(), 7000);
    EXPECT_EQ(other.value("select MAX_COUNT from STUDENT_GROUP where CODE = :C", {{"C", g_n.group(1)}}).toInt(), 30);
    {
        // With nothing pending, closing asks nothing, so the Cancel answer is never used and seen
        // stays empty.
        Answers none(QMessageBox::Cancel);
        EXPECT_TRUE(closeModule(w));
        EXPECT_TRUE(none.seen.isEmpty());
    }
}

TEST(Groups, UndoingFeeChangesLeavesWhatAnotherWindowPostedAndCommitted) {
    OtherUser other;
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    const double before = feeOf(other, g_n.spec, "З").toDouble();
    // The unit with the lowest ID among those that have an acronym.
    const QVariant unit = db->queryValue("select first 1 ID from UNIT where ACRONYM is not null order by ID");
    // The "б" suffix keeps this order's number apart from the one the orders test creates.
    const QString number = g_n.order + "б";

    // Window A: a fee change waits for its commit.
    auto *a = openModule<TfrmGroup>(8);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
    a->fdsContract->edit();
    a->fdsContract->fieldByName("PAY").setValue(before + 1000);
    a->fdsContract->post();
    ASSERT_TRUE(a->ContractChangesPending());

    // Window B posts an order, committed at once: A's change is not saved with it.
    auto *b = openModule<TfrmOrder>(10);
    ASSERT_TRUE(b);
    b->fdsOrder->insert();
    b->fdsOrder->fieldByName("UNIT_ID").setValue(unit);
    b->fdsOrder->fieldByName("ID").setValue(number);
    b->fdsOrder->fieldByName("DATE_").setValue(QDate(2021, 3, 1));
    // fdsOrder commits on its own, so the other attachment sees the order at once.
    b->fdsOrder->post();
    const QString orders = "select count(*) from ORDER_ where ID = :I and UNIT_ID = :U";
    EXPECT_EQ(other.value(orders, {{"I", number}, {"U", unit}}).toInt(), 1);
    // A's posted fee was not carried into the database by B's commit.
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), before);
    EXPECT_TRUE(a->ContractChangesPending());

    // A's "Отменить" undoes A's work only.
    a->pnlContractPending->btnRollback->click();
    EXPECT_FALSE(a->ContractChangesPending());
    EXPECT_EQ(other.value(orders, {{"I", number}, {"U", unit}}).toInt(), 1);
    EXPECT_EQ(db->queryValue(orders, {{"I", number}, {"U", unit}}).toInt(), 1);
    EXPECT_DOUBLE_EQ(feeOf(other, g_n.spec, "З").toDouble(), before);
    ASSERT_TRUE(a->fdsContract->locate("SPEC;FORM", {g_n.spec, "З"}));
    EXPECT_DOUBLE_EQ(a->fdsContract->fieldByName("PAY").asDouble(), before);

    // Orders are keyed by number, year and unit, and the year 2021 comes from the order's date.
    ASSERT_TRUE(b->fdsOrder->locate("ID;YEAR_;UNIT_ID", {number, 2021, unit}));
    // The order is deleted so the test leaves no row behind.
    b->fdsOrder->deleteRecord();
    EXPECT_EQ(other.value(orders, {{"I", number}, {"U", unit}}).toInt(), 0);
    EXPECT_TRUE(closeModule(b));
    EXPECT_TRUE(closeModule(a));
}

TEST(Groups, NewFeeRowDefaultsAndAGroupMatchesOnlyItsOwnPlace) {
    auto *w = openModule<TfrmGroup>(8);
    ASSERT_TRUE(w);
    TpFIBDataSet *fees = w->fdsContract;
    // A new fee row starts with place "_".
    fees->append();
    EXPECT_EQ(fees->fieldByName("CITY").asString(), "_");
    fees->fieldByName("SPEC").setValue(g_n.spec);
    fees->fieldByName("FORM").setValue("О");
    fees->fieldByName("SHOOL_YEAR").setValue(1);
    fees->fieldByName("DURATION").setValue("_");
    fees->fieldByName("PAY").setValue(777);
    fees->post();
    // Commits the fee row so the groups' reopen can see it.
    w->CommitContract();
    // <spec>-903 studies at "Ф": the new row for "_" is not its fee.
    w->dsGroup->reopenLocate("CODE");
    ASSERT_TRUE(w->dsGroup->locate("CODE", g_n.group(3)));
    // A full-time, first-year, "_" duration row for "_" now exists, yet 903 at "Ф" still has no
    // fee, so the place has to match exactly.
    EXPECT_TRUE(w->dsGroup->fieldByName("KONTRACT").isNull());
    // The row is deleted and committed so the fixture's fees are as before.
    fees->deleteRecord();
    w->CommitContract();
    closeModule(w);
}

// ---- Orders --------------------------------------------------------------------------------

TEST(Orders, OpenedByItsModuleActionWithItsLayoutAndLookups) {
    TAction *a = g_main->moduleAction(10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "Приказы");
    // Tag 10's shortcut is Ctrl+A, not Ctrl+10.
    EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+A"));
    auto *w = openModule<TfrmOrder>(10);
    ASSERT_TRUE(w);
    EXPECT_EQ(w, frmOrder.data());
    EXPECT_EQ(w->windowTitle(), "Приказы");
    EXPECT_EQ(w->GroupBox1->title(), "Приказы");
    EXPECT_EQ(w->GroupBox2->title(), "Пункты приказа");
    EXPECT_EQ(w->GroupBox1->width(), 233);
    // Both datasets commit on their own, unlike the groups window's fee dataset.
    EXPECT_TRUE(w->fdsOrder->autoCommit());
    EXPECT_TRUE(w->fdsMovement->autoCommit());
    EXPECT_EQ(columnFields(w->DBGridEh1), QStringList({"Fak", "ID", "DATE_", "TITLE"}));
    EXPECT_EQ(columnTitles(w->DBGridEh1), QStringList({"Факультет", "№", "Дата", "Заголовок"}));
    EXPECT_EQ(columnFields(w->DBGridEh2), QStringList({"FIO", "MovStr", "INFO"}));
    EXPECT_EQ(columnTitles(w->DBGridEh2), QStringList({"Фамилия И.О.", "Действие", "Дополнительная информация"}));
    EXPECT_EQ(w->DBGridEh2->Columns().ColumnByName("FIO")->Width(), 112);
    EXPECT_TRUE(w->DBGridEh1->Columns().ColumnByName("Fak")->HideDuplicates);
    // Navigators: First, Prior, Next, Last, Insert, Delete, Post.
    for (TDBNavigator *n : {w->DBNavigator1, w->DBNavigator2}) {
        for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                       TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbPost})
            EXPECT_TRUE(n->Button(b)->isVisibleTo(n));
        for (auto b : {TDBNavigator::nbEdit, TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
            EXPECT_FALSE(n->Button(b)->isVisibleTo(n));
    }

    // The first order: its unit's acronym, its date, and the items of exactly this order.
    TpFIBDataSet *o = w->fdsOrder;
    ASSERT_GT(o->recordCount(), 0);
    o->first();
    // The unit of the first order, used to check the Fak lookup against UNIT.ACRONYM.
    const QVariant unit = o->fieldValue("UNIT_ID");
    EXPECT_EQ(o->fieldByName("Fak").asString(),
              dmCommonData->pFIBDatabase1->queryValue("select ACRONYM from UNIT where ID = :U", {{"U", unit}}).toString());
    EXPECT_EQ(o->fieldByName("DATE_").displayText(), o->fieldByName("DATE_").asDate().toString("dd.MM.yyyy"));
    // Items belong to an order by all three keys: number, unit and year.
    const int expected = dmCommonData->pFIBDatabase1
                             ->queryValue("select count(*) from MOVEMENT where ORDER_ID = :I and UNIT_ID = :U and ORDER_YEAR = :Y",
                                          {{"I", o->fieldValue("ID")}, {"U", unit}, {"Y", o->fieldValue("YEAR_")}})
                             .toInt();
    // All items are fetched first, so the count is compared over every item of the order.
    w->fdsMovement->fetchAll();
    EXPECT_EQ(w->fdsMovement->recordCount(), expected);
    // Some orders have no items, and then there is no row whose lookups can be checked.
    if (expected > 0) {
        const QVariant sid = w->fdsMovement->fieldValue("STUDENT_ID");
        EXPECT_EQ(w->fdsMovement->fieldByName("FIO").asString(),
                  dmCommonData->pFIBDatabase1->queryValue("select f||' '||i||' '||o from STUDENT where ID = :I", {{"I", sid}}).toString());
        EXPECT_FALSE(w->fdsMovement->fieldByName("MovStr").asString().isEmpty());
    }
    closeModule(w);
}

TEST(Orders, SameNumberInDifferentYearsOrUnitsAreDistinctOrders) {
    auto *w = openModule<TfrmOrder>(10);
    ASSERT_TRUE(w);
    TpFIBDataSet *o = w->fdsOrder;
    // Every order is fetched so the loops below see the whole list.
    o->fetchAll();
    QSet<QString> keys;
    QMap<QString, int> byNumber;
    for (int r = 0; r < o->recordCount(); ++r) {
        const QString id = o->value(r, o->fieldByName("ID").index()).toString();
        keys.insert(id + "/" + o->value(r, o->fieldByName("YEAR_").index()).toString() + "/" +
                    o->value(r, o->fieldByName("UNIT_ID").index()).toString());
        ++byNumber[id];
    }
    // No two rows share number, year and unit.
    EXPECT_EQ(keys.size(), o->recordCount());
    // The demo data has order "12-с" more than once, in different years or units.
    EXPECT_GT(byNumber.value("12-с"), 1);
    // Each such order shows its own items.
    QList<int> counts;
    for (int r = 0; r < o->recordCount(); ++r) {
        if (o->value(r, o->fieldByName("ID").index()).toString() != "12-с")
            continue;
        // Moving the master row reloads the items for that order.
        o->setCurrentRow(r);
        w->fdsMovement->fetchAll();
        for (int m = 0; m < w->fdsMovement->recordCount(); ++m) {
            // Each item shown matches the current order's year and unit, not just its number.
            EXPECT_EQ(w->fdsMovement->value(m, w->fdsMovement->fieldByName("ORDER_YEAR").index()), o->fieldValue("YEAR_"));
            EXPECT_EQ(w->fdsMovement->value(m, w->fdsMovement->fieldByName("UNIT_ID").index()), o->fieldValue("UNIT_ID"));
        }
    }
    closeModule(w);
}

TEST(Orders, NewOrderTakesItsYearFromItsDateAndItsItemsFromTheOrder) {
    auto *w = openModule<TfrmOrder>(10);
    ASSERT_TRUE(w);
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    // s1 and s2 are the two smallest student ids.
    const QVariant unit = db->queryValue("select first 1 ID from UNIT where ACRONYM is not null order by ID");
    const QVariant s1 = db->queryValue("select min(ID) from STUDENT");
    const QVariant s2 = db->queryValue("select min(ID) from STUDENT where ID > :I", {{"I", s1}});
    TpFIBDataSet *o = w->fdsOrder;
    TpFIBDataSet *m = w->fdsMovement;

    // An item needs an order: a new one is posted first.
    const kalmora::test::FixedNow fixed(QDateTime(QDate(2031, 1, 1), QTime(0, 0)));
    o->insert();
    EXPECT_EQ(o->fieldByName("DATE_").asDate(), QDate(2031, 1, 1));
    o->fieldByName("UNIT_ID").setValue(unit);
    o->fieldByName("ID").setValue(g_n.order);
    o->fieldByName("DATE_").setValue(QDate(2019, 5, 10));
    o->fieldByName("TITLE").setValue("О переводе (тест)");
    // Inserting an item while the order is still being inserted posts the order first. That is why
    // the order is then in Browse, with its YEAR_ taken from DATE_ as 2019.
    m->insert();
    EXPECT_EQ(o->state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(o->fieldByName("YEAR_").asInteger(), 2019);
    // A new item takes number, unit and year from the current order.
    EXPECT_EQ(m->fieldByName("ORDER_ID").asString(), g_n.order);
    EXPECT_EQ(m->fieldByName("UNIT_ID").asInteger(), unit.toInt());
    EXPECT_EQ(m->fieldByName("ORDER_YEAR").asInteger(), 2019);
    m->fieldByName("STUDENT_ID").setValue(s1);
    m->fieldByName("TYPE_").setValue(3);
    m->fieldByName("INFO").setValue("по заявлению (тест)");
    m->post();
    // An appended item takes the same order keys as an inserted one.
    m->append();
    EXPECT_EQ(m->fieldByName("ORDER_YEAR").asInteger(), 2019);
    m->fieldByName("STUDENT_ID").setValue(s2);
    m->fieldByName("TYPE_").setValue(4);
    m->post();
    EXPECT_EQ(m->recordCount(), 2);
    // MovStr is the lookup text of the current item, the second one with TYPE_ 4.
    EXPECT_EQ(m->fieldByName("MovStr").asString(), "Академический отпуск");

    OtherUser other;
    EXPECT_EQ(other.value("select count(*) from MOVEMENT where ORDER_ID = :I and ORDER_YEAR = 2019 and UNIT_ID = :U",
                          {{"I", g_n.order}, {"U", unit}}).toInt(), 2);
    EXPECT_EQ(other.value("select YEAR_ from ORDER_ where ID = :I and UNIT_ID = :U", {{"I", g_n.order}, {"U", unit}}).toInt(), 2019);

    // The same number in another year is another order.
    o->insert();
    o->fieldByName("UNIT_ID").setValue(unit);
    o->fieldByName("ID").setValue(g_n.order);
    o->fieldByName("DATE_").setValue(QDate(2020, 1, 15));
    o->post();
    EXPECT_EQ(o->fieldByName("YEAR_").asInteger(), 2020);
    EXPECT_EQ(m->recordCount(), 0);
    EXPECT_EQ(other.value("select count(*) from ORDER_ where ID = :I and UNIT_ID = :U", {{"I", g_n.order}, {"U", unit}}).toInt(), 2);
    // After this order is deleted, the 2019 order is located again and still shows its two items.
    o->deleteRecord();
    ASSERT_TRUE(o->locate("ID;YEAR_;UNIT_ID", {g_n.order, 2019, unit}));
    EXPECT_EQ(m->recordCount(), 2);

    // The INFO drop-down lists the texts already used.
    TColumnEh *info = w->DBGridEh2->Columns().ColumnByName("INFO");
    EXPECT_TRUE(info->HasDropDown());
    w->DBGridEh2->SetSelectedColumn(info);
    ASSERT_TRUE(info->OnEditButtonDown);
    bool handled = false;
    // Calling the drop-down handler fills the pick list from the INFO texts already stored. A text
    // used once appears once.
    info->OnEditButtonDown(*w->DBGridEh2, info, w->DBGridEh2, handled);
    EXPECT_TRUE(info->PickList().contains("по заявлению (тест)"));
    EXPECT_EQ(info->PickList().count("по заявлению (тест)"), 1);

    // Deleting the order takes its items with it.
    o->deleteRecord();
    EXPECT_EQ(other.value("select count(*) from MOVEMENT where ORDER_ID = :I", {{"I", g_n.order}}).toInt(), 0);
    closeModule(w);
}

// ---- Launcher -----------------------------------------------------------------------------

// A module window whose creation handler fails.
class TfrmBroken : public TkwChildForm {
public:
    TfrmBroken() { setObjectName("frmBroken"); }

protected:
    // Throws from the creation handler, so the launcher's failure path runs every time this window
    // is opened.
    void FormCreate() override { throw EDatabaseError("Окно не удалось открыть"); }
};

TEST(Launcher, AWindowWhoseCreationThrowsLeavesItsActionUncheckedAndUsable) {
    TAction *a = g_main->moduleAction(8);
    ASSERT_TRUE(a);
    const auto frames = g_main->mdiArea()->subWindowList().size();
    // Tag 8 is re-registered with this failing window under the groups action's name, so the
    // groups action now opens it.
    RegisterModuleWindow(8, "TfrmBroken", [] { return TkwChildForm::Create<TfrmBroken>(); }, "aGroup");
    // A second attempt shows that the first failure left the action in a state that can be used
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Answers ok(QMessageBox::Ok);
        a->trigger();
        // Pending deferred deletions are carried out before the sub-windows are counted.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The failure is reported once, in a message box carrying the exception's text.
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen.first().contains("Окно не удалось открыть"));
        EXPECT_FALSE(a->Checked());
        EXPECT_FALSE(ModuleWindowInstance(8));
        EXPECT_EQ(g_main->mdiArea()->subWindowList().size(), frames);
    }
    // The module's own window opens from the same action afterwards.
    RegisterStudentModules();
    a->trigger();
    auto *w = qobject_cast<TfrmGroup *>(ModuleWindowInstance(8));
    ASSERT_TRUE(w);
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
}

TEST(Launcher, ModulesRegisteredAsATable) {
    // Each entry is a tag, its window class and the object name of its action in the main window.
    for (auto [tag, cls, action] : {std::tuple{8, "TfrmGroup", "aGroup"}, std::tuple{10, "TfrmOrder", "aOrder"}}) {
        EXPECT_EQ(ModuleWindowClassName(tag), cls);
        EXPECT_EQ(ModuleWindowActionName(tag), action);
        EXPECT_EQ(g_main->moduleAction(tag)->objectName(), action);
    }
}

// ---- Order picker --------------------------------------------------------------------------

TEST(OrderPicker, ListsOrdersByUnitNewestFirstWithTwoLevelTitles) {
    // The picker is built directly, so its dataset opens without a grid cell.
    TdOrder d;
    EXPECT_EQ(d.size(), QSize(345, 270));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(d.DBGridEh1->width(), 257);
    EXPECT_TRUE(d.pFIBDataSet1->active());
    EXPECT_EQ(columnFields(d.DBGridEh1), QStringList({"ACRONYM", "ID", "DATE_", "YEAR_", "TITLE"}));
    // With multi-title on, a "|" in a title splits it into a shared upper title and a lower one,
    // so three columns appear under "Приказ".
    EXPECT_EQ(columnTitles(d.DBGridEh1), QStringList({"Фак-т", "Приказ|№", "Приказ|дата", "Приказ|год", "Название"}));
    EXPECT_TRUE(d.DBGridEh1->UseMultiTitle());
    EXPECT_TRUE(d.DBGridEh1->Columns().ColumnByName("ACRONYM")->HideDuplicates);
    EXPECT_FALSE(d.pFIBDataSet1->fieldByName("UNIT_ID").visible());
    EXPECT_EQ(d.BitBtn1->text(), "OK");

    TpFIBDataSet *ds = d.pFIBDataSet1;
    ds->fetchAll();
    const int u = ds->fieldByName("UNIT_ID").index(), y = ds->fieldByName("YEAR_").index(), i = ds->fieldByName("ID").index();
    // Checks adjacent rows: UNIT_ID never decreases, and within one unit YEAR_ never increases, so
    // the newest orders come first.
    for (int r = 1; r < ds->recordCount(); ++r) {
        const int u0 = ds->value(r - 1, u).toInt(), u1 = ds->value(r, u).toInt();
        ASSERT_LE(u0, u1);
        if (u0 == u1) {
            const int y0 = ds->value(r - 1, y).toInt(), y1 = ds->value(r, y).toInt();
            ASSERT_GE(y0, y1) << r;
        }
    }
    Q_UNUSED(i);
}

TEST(OrderPicker, LocatesTheOrderByNumberUnitAndYearAndStaysOnTheFirstRowOtherwise) {
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    // A unit that has "12-с" orders. The ASSERT below requires it to have them in at least two
    // years.
    const QVariant unit = db->queryValue("select first 1 UNIT_ID from ORDER_ where ID = '12-с' order by UNIT_ID");
    const QVariant yMin = db->queryValue("select min(YEAR_) from ORDER_ where ID = '12-с' and UNIT_ID = :U", {{"U", unit}});
    const QVariant yMax = db->queryValue("select max(YEAR_) from ORDER_ where ID = '12-с' and UNIT_ID = :U", {{"U", unit}});
    ASSERT_NE(yMin.toInt(), yMax.toInt());

    TdOrder d;
    for (const QVariant &year : {yMin, yMax}) {
        SCOPED_TRACE(year.toInt());
        // Both years are found with the same number and unit, so the year alone tells them apart.
        ASSERT_TRUE(d.LocateOrder("12-с", unit, year));
        EXPECT_EQ(d.OrderId().toString(), "12-с");
        EXPECT_EQ(d.UnitId().toInt(), unit.toInt());
        EXPECT_EQ(d.OrderYear().toInt(), year.toInt());
    }

    TdOrder missing;
    // A failed locate leaves the picker on its first row, and so do null keys.
    EXPECT_FALSE(missing.LocateOrder("нет-такого", unit, 1900));
    EXPECT_EQ(missing.pFIBDataSet1->currentRow(), 0);
    EXPECT_FALSE(missing.LocateOrder(QVariant(), QVariant(), QVariant()));
    EXPECT_EQ(missing.pFIBDataSet1->currentRow(), 0);

    // OK closes with the current order; Cancel closes without one.
    d.show();
    d.BitBtn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    d.show();
    d.BitBtn2->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The tests below position the drop-down against rectangles taken from the primary screen's
// available area.
TEST(OrderPicker, DroppedDownUnderACellOrAboveItNearTheBottomOfTheScreen) {
    const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
    TdOrder d;
    // Room below: under the cell.
    const QRect top(wa.left() + 50, wa.top() + 40, 80, 20);
    // With room below, the form's top-left is one pixel under the cell's bottom edge.
    DropDownFormUnderRect(&d, top);
    EXPECT_EQ(d.geometry().topLeft(), QPoint(top.left(), top.bottom() + 1));
    EXPECT_EQ(d.size(), QSize(345, 270));
    // Near the bottom: above the cell, whole.
    const QRect bottom(wa.left() + 50, wa.bottom() - 40, 80, 20);
    // 270 pixels do not fit below a cell 40 pixels from the bottom, so the form is placed above
    // the cell. Its top is the cell's top minus 270, and its bottom is one pixel above the cell.
    // Its size is not reduced.
    DropDownFormUnderRect(&d, bottom);
    EXPECT_EQ(d.geometry().top(), bottom.top() - 270);
    EXPECT_EQ(d.geometry().bottom(), bottom.top() - 1);
    EXPECT_EQ(d.size(), QSize(345, 270));
    // At the right edge: moved left to stay on the screen.
    const QRect right(wa.right() - 30, wa.top() + 40, 20, 20);
    // A 345-pixel form at a cell 30 pixels from the right edge would run off the screen, so it is
    // moved left until its right edge meets the screen's.
    DropDownFormUnderRect(&d, right);
    EXPECT_EQ(d.geometry().right(), wa.right());
}
