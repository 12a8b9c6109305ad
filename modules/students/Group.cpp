/*
 * Builds the groups window: student groups on the left, each carrying its fee from the fee table,
 * and the fee table itself on the right. Fee edits stay pending until they are committed or rolled
 * back through a TkwPendingChanges panel. The group query joins start_year and spec_form_pay so
 * each row has its fee as KONTRACT, and SumPay multiplies that fee by the student count. Because
 * the fee is read through this join, the group list is reopened when pending fee changes end and
 * after each group post, each time returning to the same group code.
 */
#include "Group.h"

#include "TpFIBDataSet.h"
#include "clock.h"
#include "kwLayout.h"
#include "kwLookupLists.h"

#include <QDate>
#include <QGroupBox>
#include <QScopedValueRollback>

// A QPointer, so it reads as null once the window it points to is destroyed.
QPointer<TfrmGroup> frmGroup;

namespace {

using namespace kw;

// Shared by both datasets. It matches SPEC against the speciality's SHORT_NAME and shows that same
// short name.
const LookupDef kSpecName{.name = "SpecName", .label = "Акроним", .key = "SPEC", .list = &lists::Specialities,
                          .listKey = "SHORT_NAME", .result = "SHORT_NAME", .size = 3};

// The fee row is found by speciality, form, duration, city and the school year that start_year
// gives for the group's start year and duration. A group with no matching fee row gets a null
// KONTRACT. The condition, on by default, keeps only groups whose ST_COUNT is above zero.
const DataSetDef kGroups{
    .name = "dsGroup",
    .source = "DataSource3",
    .select = "SELECT sg.*, \nsfp.pay kontract\n FROM STUDENT_GROUP sg\n"
              "left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)\n"
              "left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year\n"
              "and sfp.duration=sg.duration and sfp.city=sg.city)\norder by code",
    .refreshWhere = "SG.CODE = :OLD_CODE",
    .table = "STUDENT_GROUP",
    .keys = "CODE",
    .onlyModified = true,
    .conditions = {{.name = "Обучающиеся", .text = "st_count>0", .on = true}},
    .fields = {{.name = "STREAM_CODE", .label = "Поток", .readOnly = true},
               {.name = "CODE", .label = "Группа"},
               {.name = "SPEC", .label = "Специальность"},
               {.name = "FORM", .label = "Форма"},
               {.name = "START_YEAR", .label = "Год набора"},
               {.name = "NO", .label = "Номер", .range = {1, 10}},
               {.name = "CITY", .label = "Город", .defaultValue = " "},
               {.name = "ST_COUNT", .label = "Кол-во студентов", .readOnly = true},
               {.name = "DURATION", .label = "Продолжительность", .defaultValue = "_"},
               // The fee comes from the join: shown, never written.
               {.name = "KONTRACT", .label = "Сумма", .format = "#,##0", .readOnly = true},
               {.name = "OFFSET", .label = "С весны", .defaultValue = "0"},
               {.name = "START_DATE", .label = "Начало обучения", .format = "dd.mm.yyyy"},
               {.name = "STOP_DATE", .label = "Окончание обучения", .format = "dd.mm.yyyy"},
               {.name = "SDO", .label = "СДО", .defaultValue = "0"},
               {.name = "MAX_COUNT", .hidden = true}},
    .lookups = {kSpecName,
                {.name = "FormStr", .label = "Форма обучения", .key = "FORM", .list = &lists::Forms, .listKey = "ID",
                 .result = "NAME", .size = 50},
                {.name = "DurationName", .label = "Продолжительность", .key = "DURATION", .list = &lists::Durations,
                 .listKey = "CODE", .result = "NAME", .size = 50},
                {.name = "SityStr", .label = "Место, условия", .key = "CITY", .list = &lists::Cities, .listKey = "CODE",
                 .result = "NAME", .size = 30}},
    .calculated = {{.name = "SumPay", .label = "Расчетная сумма"}},
    .OnNewRecord = &TfrmGroup::dsGroupNewRecord,
    .AfterPost = &TfrmGroup::dsGroupAfterPost,
    .OnCalcFields = &TfrmGroup::dsGroupCalcFields};

// Five-part key: one fee per speciality, form, course year, duration and city.
const DataSetDef kFees{
    .name = "fdsContract",
    .source = "DataSource1",
    .select = "SELECT\n    SPEC,\n    FORM,\n    PAY,\n    SHOOL_YEAR,\n    DURATION,\n    CITY\nFROM\n    SPEC_FORM_PAY\n"
              "    order by spec, form, shool_year",
    .table = "SPEC_FORM_PAY",
    .keys = "SPEC;FORM;SHOOL_YEAR;DURATION;CITY",
    .fields = {{.name = "SPEC", .label = "Специальность"},
               {.name = "FORM", .label = "Форма"},
               {.name = "SHOOL_YEAR", .label = "Курс"},
               {.name = "DURATION", .label = "Условия"},
               {.name = "CITY", .label = "Город", .defaultValue = "_"},
               {.name = "PAY", .label = "Сумма", .format = "#,##0.00"}},
    .lookups = {kSpecName}};

// Footers total the students and SumPay. OFFSET and SDO show as check boxes storing 1 or 0, and
// START_YEAR and NO get up-down buttons.
const GridDef kGroupGrid{.name = "DBGridEh3",
                         .dataSet = "dsGroup",
                         .footerRows = 1,
                         .columns = {{.field = "STREAM_CODE"},
                                     {.field = "CODE", .width = 71},
                                     {.field = "SpecName", .width = 63},
                                     {.field = "FormStr", .width = 103},
                                     {.field = "DurationName", .width = 102},
                                     {.field = "START_YEAR", .button = TColumnButtonStyleEh::cbsUpDown},
                                     {.field = "NO", .button = TColumnButtonStyleEh::cbsUpDown},
                                     {.field = "SityStr", .width = 125},
                                     {.field = "ST_COUNT", .width = 105, .footer = TFooterValueType::fvtSum},
                                     {.field = "KONTRACT"},
                                     {.field = "SumPay", .footer = TFooterValueType::fvtSum},
                                     {.field = "OFFSET", .checkBoxes = "1\r0"},
                                     {.field = "START_DATE"},
                                     {.field = "STOP_DATE"},
                                     {.field = "SDO", .checkBoxes = "1\r0"}}};

// Narrow enough for the 262 pixels of the box.
const GridDef kFeeGrid{.name = "DBGridEh1",
                       .dataSet = "fdsContract",
                       .footerRows = 1,
                       .columns = {{.field = "SpecName", .width = 32},
                                   {.field = "FORM", .width = 26},
                                   {.field = "SHOOL_YEAR", .width = 26},
                                   {.field = "DURATION", .width = 26},
                                   {.field = "CITY", .width = 24},
                                   {.field = "PAY", .width = 80}}};

// Texts of the pending-changes panel; closeQuestion is also what PendingCloseQuestion returns.
const PendingTexts kFeeChanges{
    .notice = "Изменения сумм не сохранены в базе данных",
    .commitHint = "Сохранить изменения сумм в базе данных",
    .rollbackHint = "Отменить несохраненные изменения сумм",
    .closeQuestion = "Изменения сумм контрактов не сохранены в базе данных.\nСохранить их?"};

} // namespace

TfrmGroup::TfrmGroup() {
    setObjectName(QStringLiteral("frmGroup"));
    resize(1100, 600);
    dsGroup = AddDataSet(this, kGroups);
    fdsContract = AddDataSet(this, kFees);

    // Groups on the left, filling; fees on the right behind a splitter.
    GroupBox1 = CaptionBox(this, "GroupBox1", "Группы");
    GroupBox2 = CaptionBox(this, "GroupBox2", "Контракты");
    // The fee box keeps a fixed 262 pixels and the groups box takes the rest.
    Splitter1 = SplitFixed(this, "Splitter1", GroupBox1, GroupBox2, Fixed::Second, 262);
    DBGridEh3 = AddGrid(GroupBox1, kGroupGrid);
    DBGridEh1 = AddGrid(GroupBox2, kFeeGrid);
    // Holds the texts of kFeeChanges for fdsContract's unsaved edits; its ended signal drives the
    // reopen below.
    pnlContractPending = new TkwPendingChanges(GroupBox2, "pnlContractPending", fdsContract, kFeeChanges);
    // The fee of a group comes from the fee table: the groups follow its commits and rollbacks.
    connect(pnlContractPending, &TkwPendingChanges::ended, this, [this] { dsGroup->reopenLocate(QStringLiteral("CODE")); });
}

TfrmGroup::~TfrmGroup() = default;

// Returns the same close question the panel uses, taken from kFeeChanges as UTF-8.
QString TfrmGroup::PendingCloseQuestion() {
    return QString::fromUtf8(kFeeChanges.closeQuestion);
}

void TfrmGroup::dsGroupNewRecord(TpFIBDataSet &ds) {
    // A new group starts in the current year with number 1; the field defaults fill the rest.
    ds.fieldByName(QStringLiteral("START_YEAR")).setValue(kalmora::clock::today().year());
    ds.fieldByName(QStringLiteral("NO")).setValue(1);
}

void TfrmGroup::dsGroupAfterPost(TpFIBDataSet &ds) {
    // The list is read again and the posted group found by its code, so that KONTRACT and
    // ST_COUNT show what the database made of it.
    if (m_relocating)
        return;
    // Holds the flag true only while reopenLocate runs; the rollback restores it on exit, even
    // when an exception leaves the handler.
    const QScopedValueRollback relocating(m_relocating, true);
    ds.reopenLocate(QStringLiteral("CODE"));
}

void TfrmGroup::dsGroupCalcFields(TpFIBDataSet &ds) {
    const int count = ds.fieldByName(QStringLiteral("ST_COUNT")).asInteger();
    const int fee = ds.fieldByName(QStringLiteral("KONTRACT")).asInteger();
    // Integer product: ST_COUNT 25 and KONTRACT 40000 give 1000000, and the footer sums these per
    // group.
    ds.fieldByName(QStringLiteral("SumPay")).setValue(count * fee);
}

bool TfrmGroup::LocateRecord(const QString &table, const QVariantList &key) {
    // Answers only for STUDENT_GROUP; for that table it returns whether LocateShowing found the
    // key in CODE.
    return table == QLatin1String("STUDENT_GROUP") && LocateShowing(dsGroup, QStringLiteral("CODE"), key);
}
