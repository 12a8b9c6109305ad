/*
 * Shows students by study group with each student's account entries in PAY and order movements,
 * and writes tuition charges, prints receipts, runs reports and opens a payment register. The
 * constructor only builds the datasets from the definitions below, along with the actions, the
 * layout and the menus; FormCreate must follow it to set the balance date, open dsGroup and
 * fdsDepts and build the report menus. The current group's CODE fills the students' :code and the
 * balance date fills :control_date; fdsDepts's current ID then drives dsPays and fdsMovement as
 * their master. The checked states of the filter actions are the shared state that switches
 * fdsDepts's conditions and record filter, and two program settings keep the general-list view and
 * the next-year box between openings. Charges go either through dsPays for one student or through
 * one transaction of direct inserts for the whole list, and both paths refuse duplicates and
 * budget students.
 */
#include "DeptUnit.h"

#include "DBCtrlsEh.h"
#include "Plato.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
#include "dOrder.h"
#include "data.h"
#include "frxclass.h"
#include "kwBlobEditor.h"
#include "kwColumnGroups.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwReportCatalogue.h"
#include "kwReportRun.h"
#include "kwUtils.h"
#include "payentry.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "serverrights.h"
#include "shell.h"
#include "tag.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QToolButton>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

// A guarded pointer: Qt sets it to null once the window it points to is destroyed, so holders must
// test it before use.
QPointer<TfrmDept> frmDept;

namespace {

using namespace kw;

// The lookup list behind the entries' KindName column, which shows NAME for an entry's KIND_ID.
const LookupList kPayKinds{.name = "fdsPayKind", .select = "select * from paykind", .table = "PAYKIND"};

// The groups dataset is read-only. Its condition "Актуальные" is on from the start and keeps only
// groups whose st_count is above zero.
const DataSetDef kGroups{.name = "dsGroup",
                         .source = "DataSource3",
                         .select = "SELECT\n    CODE\nFROM\n    STUDENT_GROUP \norder by 1",
                         .readOnly = true,
                         .tag = 1,  // opened once, by the window's creation
                         .conditions = {{.name = "Актуальные", .text = "st_count>0", .on = true}}};

// Both BALANS and STATE come from pays2 at :control_date, which fdsDeptsBeforeOpen fills from
// DateTimePicker1, so changing the date means reopening. The condition "Группы" ties the list to
// :code, the current group, and aGroupFilter switches it off. "Неотчисленные" keeps INFOCHECK=1
// and aOuting switches it off. refreshWhere lets refreshRecord re-read one student by its old ID,
// and new IDs come from GEN_PERSON_ID.
const DataSetDef kStudents{
    .name = "fdsDepts",
    .source = "DataSource1",
    .select = "SELECT\n    ID,\n    GROUP_CODE,GROUP_CODE2,\n    F, girl_f, payinfo, \n    I, DROP_CANDIDAT,\n"
              "    O, birthday, ok$in_01, paycheck, infocheck, buget,\n"
              "    (select balans from pays2(ID,:control_date)) balans,\n"
              "    (select state from pays2(ID,:control_date)) state\nFROM\n    STUDENT \norder by f,i,o",
    .refreshWhere = "STUDENT.ID = :OLD_ID",
    .table = "STUDENT",
    .keys = "ID",
    .onlyModified = true,
    .generator = "GEN_PERSON_ID",
    // Opened once by the window's creation, with the balance date and its conditions.
    .tag = 1,
    .conditions = {{.name = "Группы", .text = "group_code=:code or group_code2=:code", .on = true},
                   {.name = "Неотчисленные", .text = "INFOCHECK=1", .on = true}},
    .fields = {{.name = "ID", .label = "№", .readOnly = true},
               {.name = "GROUP_CODE", .label = "Группа", .size = 10},
               {.name = "GROUP_CODE2", .label = "Группа доп.", .size = 10},
               {.name = "F", .label = "Фамилия", .size = 30},
               {.name = "I", .label = "Имя", .size = 30},
               {.name = "O", .label = "Отчество", .size = 30},
               {.name = "GIRL_F", .label = "Фамилия прежняя", .size = 30},
               {.name = "BIRTHDAY", .label = "Рождение|дата", .format = "dd.mm.yyyy"},
               {.name = "OK$IN_01", .label = "Личные данные|Пол", .defaultValue = "1"},
               {.name = "PAYCHECK", .label = "Проверено|платежи", .defaultValue = "0"},
               {.name = "INFOCHECK", .label = "Проверено|данные", .defaultValue = "1"},
               {.name = "BALANS", .label = "Баланс", .format = "#,##0.00", .readOnly = true},
               {.name = "DROP_CANDIDAT", .label = "На отчисление", .defaultValue = "0"},
               {.name = "STATE", .label = "Состояние личевого счета", .readOnly = true},
               {.name = "PAYINFO", .label = "Особые отметки", .size = 50},
               {.name = "BUGET", .label = "Бюджет", .defaultValue = "1"}},
    .OnNewRecord = &TfrmDept::fdsDeptsNewRecord};

// Each student's account entries, as a detail of fdsDepts through STUDENT_ID=ID, oldest first. The
// key STUDENT_ID;PAY_DATE means two entries of one student cannot share a moment, which is why the
// charges look for a free moment. Posting or deleting an entry both run dsPaysAfterPost so that
// the student's balance follows.
const DataSetDef kPays{
    .name = "dsPays",
    .source = "DataSource2",
    .select = "select * from pay\nwhere student_id=:MAS_ID\norder by pay_date\n",
    .table = "PAY",
    .keys = "STUDENT_ID;PAY_DATE",
    .master = "fdsDepts",
    .masterLinks = "STUDENT_ID=ID",
    .fields = {{.name = "PAY_DATE", .label = "Дата и время", .format = "dd.mm.yyyy hh:mm"},
               {.name = "AMOUNT", .label = "Сумма", .format = "#,##0.00"},
               {.name = "TO_DATE", .label = "Счет(платеж)|Срок", .format = "dd.mm.yyyy"},
               {.name = "DOC", .label = "Документ", .size = 100},
               {.name = "COMPUTER", .size = 30},
               {.name = "HANDED", .label = "Документ|на руках"},
               {.name = "STUDENT_ID", .hidden = true},
               {.name = "OPERATOR", .label = "Оператор", .size = 30},
               {.name = "INSERT_STAMP", .label = "Добавлено", .format = "dd.mm.yyyy hh:mm"},
               {.name = "KIND_ID", .defaultValue = "1"}},
    .lookups = {{.name = "KindName", .label = "Вид услуги", .key = "KIND_ID", .list = &kPayKinds, .listKey = "ID",
                 .result = "NAME", .size = 50}},
    .OnNewRecord = &TfrmDept::dsPaysNewRecord,
    .AfterPost = &TfrmDept::dsPaysAfterPost,
    .AfterDelete = &TfrmDept::dsPaysAfterPost};

// Movements join their order to show its date. The five-field key must match refreshWhere, because
// a posted row is found again by all five old values.
const DataSetDef kMovements{
    .name = "fdsMovement",
    .source = "DataSource4",
    .select = "SELECT\n    MOVEMENT.*, o.date_\nFROM\n    MOVEMENT \n    join order_ o on o.id=MOVEMENT.order_id \n"
              "and o.unit_id=MOVEMENT.unit_id \nand o.year_=MOVEMENT.order_year\nwhere STUDENT_ID=:id \norder by o.date_",
    // A posted movement is read again with its order's date.
    .refreshWhere = "MOVEMENT.ORDER_ID = :OLD_ORDER_ID and MOVEMENT.UNIT_ID = :OLD_UNIT_ID and "
                    "MOVEMENT.ORDER_YEAR = :OLD_ORDER_YEAR and MOVEMENT.STUDENT_ID = :OLD_STUDENT_ID and "
                    "MOVEMENT.TYPE_ = :OLD_TYPE_",
    .table = "MOVEMENT",
    .keys = "ORDER_ID;UNIT_ID;ORDER_YEAR;STUDENT_ID;TYPE_",
    .master = "fdsDepts",
    .masterLinks = "STUDENT_ID=ID",
    .fields = {{.name = "ORDER_ID", .label = "Приказ|№", .size = 10},
               {.name = "UNIT_ID", .label = "Приказ|Факультет", .hidden = true},
               {.name = "ORDER_YEAR", .defaultValue = "2008"},
               {.name = "STUDENT_ID", .hidden = true},
               {.name = "TYPE_", .hidden = true},
               {.name = "INFO", .label = "Дополнительная информация", .size = 100},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy", .defaultExpression = "current_date"}},
    .lookups = {{.name = "MovStr", .label = "Действие", .key = "TYPE_", .list = &lists::MovementTypes, .listKey = "ID",
                 .result = "NAME", .size = 100},
                {.name = "FakName", .label = "Подразделение", .key = "UNIT_ID", .list = &lists::Units, .listKey = "ID",
                 .result = "ACRONYM", .size = 10}},
    .OnNewRecord = &TfrmDept::fdsMovementNewRecord};

// The narrow groups grid: one read-only column of codes.
const GridDef kGroupGrid{.name = "DBGridEh3", .dataSet = "dsGroup", .readOnly = true, .columns = {{.field = "CODE"}}};

// The surname, first name and patronymic offer the values already in STUDENT.
void namesFromTable(TDBGridEh &, TColumnEh *column, QWidget *, bool &) {
    // The list is built again from STUDENT on every button press, so a name stored since the last
    // press appears on the next one.
    column->SetPickListText(GetPicklistFromTable(column->FieldName(), QStringLiteral("STUDENT"), QStringLiteral("ASC")));
}

// The condition " 1=1 " offers every code in STUDENT_GROUP, including groups with no students.
void groupCodes(TDBGridEh &, TColumnEh *, QWidget *editor, bool &) {
    FillColumnPickList(editor, QStringLiteral("CODE"), QStringLiteral("STUDENT_GROUP"), false, QStringLiteral(" 1=1 "));
}

// The hidden columns carry tags 1 to 4. These match aGroupFilter (1), aGroup2 (2), aBirthday (3)
// and aGirlF (4), whose commands pass their own action to ToggleColumnGroup. The footer row counts
// the IDs and sums the balances of the rows shown. INFOCHECK shows "да"/"нет" for the stored 1/0.
const GridDef kStudentGrid{
    .name = "DBGridEh1",
    .dataSet = "fdsDepts",
    .footerRows = 1,
    .readOnly = true,
    .columns = {{.field = "ID", .width = 42, .footer = TFooterValueType::fvtCount},
                {.field = "GROUP_CODE", .width = 64, .hidden = true, .tag = 1},
                {.field = "GROUP_CODE2", .width = 64, .button = TColumnButtonStyleEh::cbsDropDown, .hidden = true,
                 .tag = 2, .OnEditButtonDown = &groupCodes},
                {.field = "PAYINFO", .width = 120, .hidden = true, .tag = 2},
                {.field = "F", .width = 100},
                {.field = "GIRL_F", .width = 100, .hidden = true, .tag = 4},
                {.field = "I", .width = 90, .button = TColumnButtonStyleEh::cbsDropDown, .OnEditButtonDown = &namesFromTable},
                {.field = "O", .width = 110, .button = TColumnButtonStyleEh::cbsDropDown, .OnEditButtonDown = &namesFromTable},
                {.field = "BIRTHDAY", .width = 76, .hidden = true, .tag = 3},
                {.field = "BALANS", .width = 84, .footer = TFooterValueType::fvtSum},
                {.field = "INFOCHECK", .width = 62, .pickList = "да\rнет", .keyList = "1\r0"},
                {.field = "PAYCHECK", .width = 62, .checkBoxes = "1\r0"},
                {.field = "STATE", .width = 190},
                {.field = "BUGET", .width = 50, .checkBoxes = "1\r0"}}};

// The AMOUNT footer sums charges (negative) and payments together, giving the student's running
// total over the entries shown.
const GridDef kPayGrid{.name = "DBGridEhPay",
                       .dataSet = "dsPays",
                       .footerRows = 1,
                       .columns = {{.field = "PAY_DATE", .width = 86},
                                   {.field = "AMOUNT", .width = 84, .footer = TFooterValueType::fvtSum},
                                   {.field = "TO_DATE", .width = 70},
                                   {.field = "DOC", .width = 160, .button = TColumnButtonStyleEh::cbsDropDown,
                                    .OnEditButtonDown = &Autolist},
                                   {.field = "HANDED", .width = 54, .checkBoxes = "1\r0"},
                                   {.field = "OPERATOR", .width = 80, .hidden = true},
                                   {.field = "INSERT_STAMP", .width = 86, .hidden = true},
                                   {.field = "KindName", .width = 100}}};

// The order number's button runs OrderPick, which fills UNIT_ID, ORDER_ID and ORDER_YEAR together.
const GridDef kMovementGrid{.name = "DBGridEh4",
                            .dataSet = "fdsMovement",
                            .columns = {{.field = "FakName", .width = 44, .title = "Приказ|Фак-т"},
                                        {.field = "ORDER_ID", .width = 50, .button = TColumnButtonStyleEh::cbsDropDown,
                                         .OnEditButtonDown = &TfrmDept::OrderPick},
                                        {.field = "DATE_", .width = 70},
                                        {.field = "MovStr", .width = 120},
                                        {.field = "INFO", .width = 140, .button = TColumnButtonStyleEh::cbsDropDown,
                                         .OnEditButtonDown = &Autolist}}};

// Report variables of the window's documents. A document of an account entry (the receipts and
// the cash order, run by their commands or from the menu "Оплата") gets the student, the entry's
// date and time and its purpose; a group report gets the current group (and the balance date,
// which is not a row's).
const char *const kStudentRow = "студента в списке «Студенты»";
// The wording of which row a variable is taken from, shared by the entry variables below.
const char *const kEntryRow = "запись в списке «Платежи»";
// Used by aBillExecute, aPrintBillExecute and, for templates that declare kEntryPurpose, by
// PayReportClick. Here "Дата" is the entry's PAY_DATE, not the balance date.
const ReportVariableDef kEntryVariables[] = {
    {.name = "Студент", .dataSet = "fdsDepts", .field = "ID", .kind = ReportValue::Number, .row = kStudentRow},
    {.name = "Дата", .dataSet = "dsPays", .field = "PAY_DATE", .kind = ReportValue::DateTime, .row = kEntryRow},
    {.name = "Назначение платежа", .dataSet = "dsPays", .field = "DOC", .kind = ReportValue::Text, .row = kEntryRow}};
// Variables of group reports: the current group's code and the current student's ID.
const ReportVariableDef kGroupVariables[] = {
    {.name = "Группа", .dataSet = "dsGroup", .field = "CODE", .kind = ReportValue::Text, .row = "группу в списке «Группы»"},
    {.name = "Студент", .dataSet = "fdsDepts", .field = "ID", .kind = ReportValue::Number, .row = kStudentRow}};
// The variable by which a template shows that it is a document of one entry.
const char *const kEntryPurpose = "Назначение платежа";
// The variables of the marks sheets, which the student window gives from its page "Ведомости".
const char *const kSheetVariables[] = {"Ведомость", "Группа_по_ведомости", "Семестр"};

// A state's number is its index here. The STATE column's key list is built from these indexes, so
// STATE 3 shows "переплата". stateImages gives one colour for each entry in the same order, so the
// two lists must keep the same length and order.
const char *const kStateTexts[] = {"в норме",
                                   "долг",
                                   "квитанция не выписана",
                                   "переплата",
                                   "нет платежей",
                                   "долг, квитанция не выписана",
                                   "бюджет"};

// The state image list: a round mark of the state's colour.
QList<QIcon> stateImages() {
    // Seven colours, matched by position to kStateTexts: green for "в норме", red for "долг", and
    // so on.
    const QColor colours[] = {QColor(0, 160, 0),   QColor(220, 0, 0),   QColor(240, 160, 0), QColor(0, 110, 220),
                              QColor(150, 150, 150), QColor(140, 0, 0), QColor(0, 150, 150)};
    QList<QIcon> icons;
    for (const QColor &c : colours) {
        // A transparent 16×16 pixmap with an 11-pixel circle starting at 2.5, so the antialiased
        // rim falls inside the pixmap. The pen is the fill darkened by 140 and draws a rim.
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(c.darker(140));
        p.setBrush(c);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        icons << QIcon(pm);
    }
    return icons;
}

// The hint serves as both tooltip and status tip, and event() puts the status tip in StatusBar1.
// Every action starts unchecked, and the toggling commands flip that state themselves.
TAction *makeAction(QWidget *owner, const char *name, const char *caption, const char *hint, int tag = 0,
                    const char *category = nullptr) {
    auto *a = new TAction(QString::fromUtf8(name), QString::fromUtf8(caption), owner);
    a->setToolTip(QString::fromUtf8(hint));
    a->setStatusTip(QString::fromUtf8(hint));
    a->SetTag(tag);
    if (category)
        a->SetCategory(QString::fromUtf8(category));
    a->SetChecked(false);
    return a;
}

// Settings section and key names: "Вид"/"Общий список" keeps aGroupFilter's state,
// "Настройки"/"Следующий год" keeps cbNextYear.
const QString kView = QStringLiteral("Вид");
const QString kGeneralList = QStringLiteral("Общий список");
const QString kSettings = QStringLiteral("Настройки");
const QString kNextYear = QStringLiteral("Следующий год");

// A null value is not negative. A student with no balance is neither painted red nor kept by the
// debtors' filter.
bool isNegative(const QVariant &v) { return !v.isNull() && v.toDouble() < 0; }

// The yearly fee of a student (parameter ST_ID).
const char *const kPayCalcSQL =
    "SELECT sfp.pay from\nstudent\njoin student_group sg on (sg.code=group_code)\n"
    "join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)\n"
    "join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form\n"
    "and sfp.duration=sg.duration and sfp.city=sg.city and sfp.shool_year=sy.school_year)\nwhere id=:st_id";
// The current academic year as the database computes it, read by ChargeYear.
const char *const kCYSQL = "SELECT ACADEMIC_YEAR() cy from rdb$database";
// The student's entries of one charge (parameters S, DOC, A): a charge is written once.
const char *const kSameChargeSQL = "select count(*) from PAY where STUDENT_ID = :S and DOC = :DOC and AMOUNT = :A";

// Whether the student has the charge already, read with `same`, a query of kSameChargeSQL.
bool chargedAlready(TpFIBQuery &same, const QVariant &student, const TfrmDept::TCharge &c) {
    // The three parameters match kSameChargeSQL. Because DOC and AMOUNT are both compared, a
    // charge with the same text but a changed fee counts as new and is written.
    same.setParamValue(QStringLiteral("S"), student);
    same.setParamValue(QStringLiteral("DOC"), c.doc);
    same.setParamValue(QStringLiteral("A"), c.amount);
    same.execQuery();
    const bool already = same.field(0).asInteger() > 0;
    // Closed again so that ChargeAll can reuse the one query for every student.
    same.close();
    return already;
}

// A student who studies on the budget (BUGET 1) is never charged tuition.
bool studiesOnBudget(const QVariant &buget) { return !buget.isNull() && buget.toInt() == 1; }

QString workstation() {
    try {
        // The name is cut to its first 15 characters, as dsPaysNewRecord does. If ComputerName
        // throws, the charges carry an empty name instead of failing.
        return ComputerName().left(15);
    } catch (...) {
        return QString();
    }
}

// Two decimals with Russian grouping, so 12345.5 becomes "12 345,50".
QString money(double v) { return QLocale(QLocale::Russian).toString(v, 'f', 2); }

} // namespace

// Any number outside 0..6, negative included, gives an empty text; 7, for example, gives "".
QString TfrmDept::StateText(int state) {
    return state >= 0 && state < int(std::size(kStateTexts)) ? QString::fromUtf8(kStateTexts[state]) : QString();
}

TfrmDept::TfrmDept() {
    setObjectName(QStringLiteral("frmDept"));
    resize(1400, 700);

    // The balance date comes first: the students' select reads it whenever it opens.
    DateTimePicker1 = new QDateEdit(kalmora::clock::today(), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setToolTip(QStringLiteral("Дата баланса"));
    DateTimePicker1->setStatusTip(QStringLiteral("Дата баланса"));

    // fdsDepts is created before dsPays and fdsMovement, which name it as their master, and
    // dsGroup before fdsDepts, whose :code reads it.
    dsGroup = AddDataSet(this, kGroups);
    fdsDepts = AddDataSet(this, kStudents);
    dsPays = AddDataSet(this, kPays);
    fdsMovement = AddDataSet(this, kMovements);
    // BeforeOpen fills the date and group parameters, AfterOpen hides columns by role, and the
    // record filter keeps debtors or creditors.
    fdsDepts->BeforeOpen = [this](TpFIBDataSet &ds) { fdsDeptsBeforeOpen(ds); };
    fdsDepts->AfterOpen = [this](TpFIBDataSet &ds) { fdsDeptsAfterOpen(ds); };
    fdsDepts->OnFilterRecord = [this](TpFIBDataSet &ds) { return fdsDeptsFilterRecord(ds); };
    // Filtering must stay on for fdsDeptsFilterRecord to run. With neither aDebet nor aKredit
    // checked it passes every row.
    fdsDepts->setFiltered(true);
    // No update kinds are allowed, so the student list is read-only until aEdit grants modify,
    // insert and delete.
    fdsDepts->setAllowedUpdateKinds({});
    dsPays->AfterOpen = [this](TpFIBDataSet &ds) { dsPaysAfterOpen(ds); };
    // While AMOUNT is edited it shows a plain number such as 1500.00, without the grouping of its
    // display format.
    dsPays->fieldDef(QStringLiteral("AMOUNT")).setEditFormat(QStringLiteral("0.00"));
    // Each move to another group reopens the students through dsGroupScroll, unless the general
    // list is shown.
    connect(dsGroup, &TpFIBDataSet::currentChanged, this, [this] { dsGroupScroll(); });

    // Actions.
    aGroupFilter = makeAction(this, "aGroupFilter", "Группы", "По группам", 1, "Фильтр списка");
    aDebet = makeAction(this, "aDebet", "Дебиторы", "Показывать только строки с отрицательным балансом");
    aKredit = makeAction(this, "aKredit", "Кредиторы", "Показывать только строки с положительным и нулевым балансом");
    aOuting = makeAction(this, "aOuting", "Отчисленные", "Отчисленные");
    aEdit = makeAction(this, "aEdit", "Правка", "Правка данных о студентах");
    aGroup2 = makeAction(this, "aGroup2", "Доп. группа", "Дополнительная группа", 2, "Колонки");
    aBirthday = makeAction(this, "aBirthday", "Дата рождения", "Дата рождения", 3, "Колонки");
    aGirlF = makeAction(this, "aGirlF", "Фамилия прежняя", "Прежняя (девичья) фамилия", 4, "Колонки");
    aGroupFilter->OnExecute = [this](TAction *a) { aGroupFilterExecute(a); };
    aDebet->OnExecute = [this](TAction *a) { aDebetExecute(a); };
    aKredit->OnExecute = [this](TAction *a) { aDebetExecute(a); };
    aOuting->OnExecute = [this](TAction *a) { aOutingExecute(a); };
    aEdit->OnExecute = [this](TAction *a) { aEditExecute(a); };
    // aEdit can only be switched while the students are browsed, so rights are never taken away in
    // the middle of an edit.
    aEdit->OnUpdate = [this](TAction *a) { a->setEnabled(fdsDepts->state() == TpFIBDataSet::State::Browse); };
    for (TAction *a : {aGroup2, aBirthday, aGirlF})
        a->OnExecute = [this](TAction *act) { aColumnsExecute(act); };

    // Payment documents.
    aYearPay = makeAction(this, "aYearPay", "За год обучения", "За год обучения");
    // The tag becomes ChargeFor's semester. aYearPay keeps tag 0, which ChargeFor treats as the
    // whole year.
    aSemestr1Pay = makeAction(this, "aSemestr1Pay", "За 1-й семестр", "За 1-й семестр обучения", 1);
    aSemestr2Pay = makeAction(this, "aSemestr2Pay", "За 2-й семестр", "За 2-й семестр обучения", 2);
    // The tags 1 and 2 are passed to ChargeAll as the semester.
    ВсемЗаПервыйСеместр = makeAction(this, "ВсемЗаПервыйСеместр", "Всем за первый семестр",
                                     "Выставить квитанции за 1-й семестр обучения", 1);
    ВсемЗаВторойСеместр = makeAction(this, "ВсемЗаВторойСеместр", "Всем за второй семестр",
                                     "Выставить квитанции за 2-й семестр обучения", 2);
    aBill = makeAction(this, "aBill", "Квитанция", "Выписать квитанцию на оплату", 10);
    aPKO = makeAction(this, "aPKO", "ПКО", "Приходный ордер", 505);
    aPrintBill = makeAction(this, "aPrintBill", "Квитанция для Русстройбанка", "Квитанция для Русстройбанка");
    aPrintSB = makeAction(this, "aPrintSB", "Квитанция для Сбербанка", "Квитанция для Сбербанка");
    aSberbank = makeAction(this, "aSberbank", "Квитанция", "Квитанция", 12);
    POFileOpen = makeAction(this, "POFileOpen", "&Ведомость платежей...", "Загрузить ведомость платежей");
    for (TAction *a : {aYearPay, aSemestr1Pay, aSemestr2Pay})
        a->OnExecute = [this](TAction *act) { aYearPayExecute(act); };
    // The charges and the register of payments write entries of PAY.
    for (TAction *a : {aYearPay, aSemestr1Pay, aSemestr2Pay, ВсемЗаПервыйСеместр, ВсемЗаВторойСеместр, POFileOpen})
        RequireServerRight(a, TFIBRight::Insert, QStringLiteral("PAY"));
    for (TAction *a : {ВсемЗаПервыйСеместр, ВсемЗаВторойСеместр})
        a->OnExecute = [this](TAction *act) { ВсемЗаСеместрExecute(act); };
    for (TAction *a : {aBill, aPKO})
        a->OnExecute = [this](TAction *act) { aBillExecute(act); };
    for (TAction *a : {aPrintBill, aPrintSB})
        a->OnExecute = [this](TAction *act) { aPrintBillExecute(act); };
    // aPKO gets no OnUpdate and stays enabled; aBillExecute still returns when there is no current
    // entry.
    for (TAction *a : {aBill, aPrintBill, aPrintSB})
        a->OnUpdate = [this](TAction *act) { aBillUpdate(act); };
    POFileOpen->OnExecute = [this](TAction *act) { POFileOpenExecute(act); };
    // Two queries kept for the window's life on the main database. ChargeAll builds its own copies
    // inside its transaction instead.
    fqPayCalc = new TpFIBQuery(this);
    fqPayCalc->setObjectName(QStringLiteral("fqPayCalc"));
    fqPayCalc->setDatabase(dmCommonData->pFIBDatabase1);
    fqPayCalc->setSQL(QString::fromLatin1(kPayCalcSQL));
    GetCY = new TpFIBQuery(this);
    GetCY->setObjectName(QStringLiteral("GetCY"));
    GetCY->setDatabase(dmCommonData->pFIBDatabase1);
    GetCY->setSQL(QString::fromLatin1(kCYSQL));

    // Groups on the left, 129 pixels wide; the students in the centre; entries and movements on
    // the right, 430 pixels wide; the status bar below.
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    auto *body = new QWidget(this);
    body->resize(size());
    form->addWidget(body, 1);
    GroupBox1 = CaptionBox(this, "GroupBox1", "Группы");
    GroupBox2 = CaptionBox(this, "GroupBox2", "Студенты");
    GroupBox3 = CaptionBox(this, "GroupBox3", "Платежи");
    GroupBox4 = CaptionBox(this, "GroupBox4", "Движения");
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(430, height());
    auto *right = new QVBoxLayout(Panel1);
    right->setContentsMargins(0, 0, 0, 0);
    Splitter3 = new QSplitter(Qt::Vertical, Panel1);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    right->addWidget(Splitter3);
    Splitter3->addWidget(GroupBox3);
    Splitter3->addWidget(GroupBox4);
    Splitter3->setStretchFactor(0, 1);
    Splitter3->setStretchFactor(1, 0);
    // The movements take 208 pixels at the bottom of the right panel, and the entries take the
    // rest.
    Splitter3->setSizes({height() - 208, 208});
    auto *centre = new QWidget(this);
    centre->resize(width() - 129, height());
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, centre);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    centreLayout->addWidget(Splitter2);
    Splitter2->addWidget(GroupBox2);
    Splitter2->addWidget(Panel1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // The students get what is left: for a window 1400 wide, 1400 − 129 − 430 = 841 pixels.
    Splitter2->setSizes({width() - 129 - 430, 430});
    // The groups side is kept at a fixed 129 pixels.
    Splitter1 = SplitFixed(body, "Splitter1", GroupBox1, centre, Fixed::First, 129);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    form->addWidget(StatusBar1);

    // Groups.
    DBNavigator1 = AddNavigator(GroupBox1, "DBNavigator1", "dsGroup");
    // 7 × 17 = 119 pixels, which fits the 129-pixel groups side.
    DBNavigator1->setFixedWidth(7 * 17);  // seven buttons in the narrow box
    DBGridEh3 = AddGrid(GroupBox1, kGroupGrid);
    DBGridEh3->SetAutoFitColWidths(true);

    // Students: two toolbar rows over the grid.
    ToolBar2 = new QWidget(GroupBox2);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    auto *rows = new QVBoxLayout(ToolBar2);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    GroupBox2->layout()->addWidget(ToolBar2);
    ToolBar2Row1 = new QToolBar(ToolBar2);
    ToolBar2Row2 = new QToolBar(ToolBar2);
    for (QToolBar *t : {ToolBar2Row1, ToolBar2Row2}) {
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        t->setIconSize(QSize(16, 16));
        rows->addWidget(t);
    }
    DBNavigator2 = AddNavigator(GroupBox2, "DBNavigator2", "fdsDepts",
                                {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                                 TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit, TDBNavigator::nbPost,
                                 TDBNavigator::nbRefresh});
    ToolBar2Row1->addWidget(DBNavigator2);
    ToolBar2Row1->addSeparator();
    for (TAction *a : {aGroupFilter, aDebet, aKredit, aOuting})
        ToolBar2Row1->addAction(a);
    ToolBar2Row2->addAction(aEdit);
    ToolBar2Row2->addSeparator();
    for (TAction *a : {aGroup2, aBirthday, aGirlF})
        ToolBar2Row2->addAction(a);
    // Changing this date reopens the students, through the connection that FormCreate makes.
    ToolBar2Row2->addWidget(DateTimePicker1);
    ToolBar2Row2->addAction(ВсемЗаПервыйСеместр);
    ToolBar2Row2->addAction(ВсемЗаВторойСеместр);
    DBGridEh1 = AddGrid(GroupBox2, kStudentGrid);
    // Both the image and the text of a state come from its number, so STATE 1 shows the red mark
    // and "долг".
    TColumnEh *state = DBGridEh1->Columns().ColumnByName(QStringLiteral("STATE"));
    state->SetImageList(stateImages());
    state->ShowImageAndText = true;
    QStringList keys, texts;
    for (int s = 0; s < int(std::size(kStateTexts)); ++s) {
        keys << QString::number(s);
        texts << StateText(s);
    }
    state->KeyList() = keys;
    state->PickList() = texts;
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The state column's context menu offers the first-semester charge for the whole list.
    PopupMenu2->addAction(ВсемЗаПервыйСеместр);
    state->PopupMenu = PopupMenu2;
    // The select already orders by f, i, o; these markers only show that order in the titles.
    for (const char *f : {"F", "I", "O"})
        DBGridEh1->Columns().ColumnByName(QString::fromLatin1(f))->Title().SortMarker = TSortMarkerEh::smDownEh;
    DBGridEh1->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridEh1GetCellParams(g, c, p); };

    // Entries: the navigator, then the second row with the box of the next year.
    DBNavigator3 = AddNavigator(GroupBox3, "DBNavigator3", "dsPays");
    ToolBar3 = new QToolBar(GroupBox3);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    GroupBox3->layout()->addWidget(ToolBar3);
    cbNextYear = new QCheckBox(QStringLiteral("следующий  "), ToolBar3);
    cbNextYear->setObjectName(QStringLiteral("cbNextYear"));
    cbNextYear->setToolTip(QStringLiteral("квитаниця выдается на следующий учебный год"));
    cbNextYear->setStatusTip(cbNextYear->toolTip());
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (TAction *a : {aYearPay, aSemestr1Pay, aSemestr2Pay})
        ToolBar3->addAction(a);
    ToolBar3->addSeparator();
    // The aPrintBill button gets a menu with both receipts. In MenuButtonPopup mode a click runs
    // aPrintBill and the arrow opens the menu.
    menuMvit = new QMenu(this);
    menuMvit->setObjectName(QStringLiteral("menuMvit"));
    menuMvit->addAction(aPrintBill);
    menuMvit->addAction(aPrintSB);
    ToolBar3->addAction(aPrintBill);
    // If the toolbar gives no QToolButton for the action, the button simply has no menu.
    if (auto *b = qobject_cast<QToolButton *>(ToolBar3->widgetForAction(aPrintBill))) {
        b->setMenu(menuMvit);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    for (TAction *a : {aPrintSB, aBill, aPKO})
        ToolBar3->addAction(a);
    ToolBar3->addWidget(cbNextYear);
    DBGridEhPay = AddGrid(GroupBox3, kPayGrid);
    DBGridEhPay->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridEhPayGetCellParams(g, c, p); };

    // Movements.
    DBNavigator4 = AddNavigator(GroupBox4, "DBNavigator4", "fdsMovement");
    DBGridEh4 = AddGrid(GroupBox4, kMovementGrid);

    // The charges and receipts on the entries' and the movements' grids.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (TAction *a : {aYearPay, aSemestr1Pay, aSemestr2Pay})
        PopupMenu1->addAction(a);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(aPrintBill);
    PopupMenu1->addAction(aPrintSB);
    // Both the entries grid and the movements grid share one context menu of charges and receipts.
    DBGridEhPay->PopupMenu = PopupMenu1;
    DBGridEh4->PopupMenu = PopupMenu1;

    for (auto [w, hint] : {std::pair<QWidget *, const char *>{DBGridEh3, "Группы"},
                           {DBGridEh1, "Студенты"},
                           {DBGridEhPay, "Платежи"},
                           {DBGridEh4, "Движения"}})
        w->setStatusTip(QString::fromUtf8(hint));

    // The menus merged into the main window's menu bar.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setVisible(false);
    miOperations = MainMenu->addMenu(QStringLiteral("Операции"));
    miOperations->setObjectName(QStringLiteral("miOperations"));
    miOperations->addAction(aEdit);
    miOperations->addAction(POFileOpen);
    miPayReports = MainMenu->addMenu(QStringLiteral("Оплата"));
    miPayReports->setObjectName(QStringLiteral("miPayReports"));
    // Tags 7 and 1 match the numbers that FormCreate passes to BuildReportMenu for these two
    // menus.
    SetTag(miPayReports->menuAction(), 7);
    miGroupReports = MainMenu->addMenu(QStringLiteral("Группа"));
    miGroupReports->setObjectName(QStringLiteral("miGroupReports"));
    SetTag(miGroupReports->menuAction(), 1);

    // An entry the cashier did not confirm is not posted by moving to another student: she is
    // asked again, and "Нет" discards it, where she sees it go.
    Chain(fdsDepts->BeforeScroll, [this](TpFIBDataSet &) { ResolvePendingEntry(); });
    // The cashier's confirmation when the entry grids lose the focus.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A null widget on either side, as happens when switching to another application, raises
        // no question.
        if (!old || !now)
            return;
        for (TDBGridEh *g : {DBGridEhPay, DBGridEh4})
            if ((old == g || g->isAncestorOf(old)) && now != g && !g->isAncestorOf(now)) {
                ConfirmPendingEntry();
                return;
            }
    });

    // The default order picker: the dialog under the cell's editor.
    PickOrder = [](QWidget *editor, const QVariantList &current, QVariantList &chosen) {
        TdOrder d(editor ? editor->window() : nullptr);
        if (editor)
            DropDownFormUnder(&d, editor);
        // The current order is passed as ORDER_ID, UNIT_ID, ORDER_YEAR, while the chosen one comes
        // back as unit, order ID, year, and OrderPick reads it in that order.
        d.LocateOrder(current.value(0), current.value(1), current.value(2));
        if (d.exec() != QDialog::Accepted || d.OrderId().isNull())
            return false;
        chosen = {d.UnitId(), d.OrderId(), d.OrderYear()};
        return true;
    };
}

TfrmDept::~TfrmDept() {
    // The grids go before the window's own connections: no focus change reaches them.
    disconnect(m_focusWatch);
    // The box of the next year is kept for the next opening.
    try {
        // A destructor must not throw, so a failed settings write is dropped.
        programSettings().WriteBool(kSettings, kNextYear, cbNextYear->isChecked());
    } catch (...) {
    }
}

void TfrmDept::FormCreate() {
    // The docked sides take their sizes once the window has its own.
    if (layout())
        layout()->activate();
    // std::max(0, ...) keeps a size from going negative: for a splitter only 100 wide the sizes
    // become {129, 0}.
    Splitter1->setSizes({129, std::max(0, Splitter1->width() - 129)});
    Splitter2->setSizes({std::max(0, Splitter2->width() - 430), 430});
    Splitter3->setSizes({std::max(0, Splitter3->height() - 208), 208});
    // 1. The balance date is today; the students re-read with it.
    DateTimePicker1->setDate(kalmora::clock::today());
    dsGroup->open();
    // Closing before opening makes the students read with today's date even if they were already
    // open.
    fdsDepts->close();
    fdsDepts->open();
    // The group codes offered in GROUP_CODE are read only here, so a group added later appears
    // only when the window is opened again.
    DBGridEh1->Columns().ColumnByName(QStringLiteral("GROUP_CODE"))
        ->SetPickListText(GetPicklistFromTable(QStringLiteral("code"), QStringLiteral("student_group"), QStringLiteral("ASC")));
    DBGridEh1->viewport()->update();
    BuildReportMenu(miGroupReports, 1, dmCommonData->pFIBDatabase1, [this](QAction *item) { GroupReportClick(item); }, this);
    BuildReportMenu(miPayReports, 7, dmCommonData->pFIBDatabase1, [this](QAction *item) { PayReportClick(item); }, this);
    TRegIniFile &ini = programSettings();
    if (ini.ReadBool(kView, kGeneralList, false))
        aGroupFilter->Execute();
    cbNextYear->setChecked(ini.ReadBool(kSettings, kNextYear, false));
    // The date is connected only after it has been set to today above, so that setting does not
    // reopen the students a second time.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { DateTimePicker1Change(); });
}

void TfrmDept::FormClose() {
    disconnect(m_focusWatch);
    // The next-year box is saved here as well as in the destructor.
    programSettings().WriteBool(kSettings, kNextYear, cbNextYear->isChecked());
}

bool TfrmDept::event(QEvent *e) {
    // The status bar shows the hint of the control under the mouse.
    if (e->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(e)->tip());
        return true;
    }
    return TkwChildForm::event(e);
}

// ---- students ---------------------------------------------------------------------------------

void TfrmDept::fdsDeptsBeforeOpen(TpFIBDataSet &ds) {
    // When "Группы" is off, the select has no :code and the group is not set. With no current
    // group, CODE is null and no student matches it.
    ds.setParamValue(QStringLiteral("CONTROL_DATE"), DateTimePicker1->date());
    if (ds.paramNames().contains(QStringLiteral("CODE"), Qt::CaseInsensitive))
        ds.setParamValue(QStringLiteral("CODE"),
                         dsGroup->active() && !dsGroup->isEmpty() ? dsGroup->fieldValue(QStringLiteral("CODE")) : QVariant());
}

void TfrmDept::fdsDeptsAfterOpen(TpFIBDataSet &) {
    // Runs after every open, so each reopen applies the role's columns again.
    applyRoleColumns();
}

void TfrmDept::applyRoleColumns() {
    // Balances and the checked mark are for the registrar's office (and the administrator).
    if (IsAdministrator())
        return;
    // Administrators keep the columns as they are, secretaries see BALANS and INFOCHECK, and every
    // other role has them hidden.
    const bool secretary = CurrentRoleName() == QLatin1String("SECRETARY");
    for (const char *f : {"BALANS", "INFOCHECK"})
        DBGridEh1->Columns().ColumnByName(QString::fromLatin1(f))->SetVisible(secretary);
}

bool TfrmDept::fdsDeptsFilterRecord(TpFIBDataSet &ds) {
    // Creditors: a balance of zero or more, or none; debtors: below zero.
    if (!aDebet->Checked() && !aKredit->Checked())
        return true;
    const QVariant balans = ds.fieldValue(QStringLiteral("BALANS"));
    if (aKredit->Checked())
        return balans.isNull() || balans.toDouble() >= 0;
    return isNegative(balans);
}

void TfrmDept::fdsDeptsNewRecord(TpFIBDataSet &ds) {
    // Only in the group view does a new student take the current group; in the general list
    // GROUP_CODE starts empty.
    if (!aGroupFilter->Checked() && dsGroup->active() && !dsGroup->isEmpty())
        ds.fieldByName(QStringLiteral("GROUP_CODE")).setValue(dsGroup->fieldValue(QStringLiteral("CODE")));
}

void TfrmDept::reopenStudents() {
    // The list is reopened and then the cursor returns to the same ID where it still appears.
    fdsDepts->reopenLocate(QStringLiteral("ID"));
}

bool TfrmDept::LocateStudent(const QVariant &id) {
    // The window is brought to the front even when the student is not found.
    BringModuleWindowToFront(this);
    if (!fdsDepts->active() || id.isNull())
        return false;
    bool found = fdsDepts->locate(QStringLiteral("ID"), id);
    // In the general list every student is already open, so only the group view looks up the
    // student's group. Moving dsGroup reopens the students at once through dsGroupScroll, and the
    // second locate then searches the new group.
    if (!found && !aGroupFilter->Checked()) {
        const QVariant code = fdsDepts->database()->queryValue(QStringLiteral("select GROUP_CODE from STUDENT where ID = :ID"),
                                                               {{QStringLiteral("ID"), id}});
        // Moving to the group reads its students.
        if (!code.isNull() && dsGroup->active() && dsGroup->locate(QStringLiteral("CODE"), code))
            found = fdsDepts->locate(QStringLiteral("ID"), id);
    }
    if (found)
        fdsDepts->refreshRecord();
    return found;
}

bool TfrmDept::LocateRecord(const QString &table, const QVariantList &key) {
    // Only a STUDENT key with exactly one value is handled; every other table or key shape returns
    // false.
    return table == QLatin1String("STUDENT") && key.size() == 1 && LocateStudent(key.first());
}

void TfrmDept::dsGroupScroll() {
    if (!fdsDepts->active() || aGroupFilter->Checked() || m_groupMoving)
        return;
    // m_groupMoving blocks a nested reopen while this one runs, and the rollback clears it even if
    // the reopen throws.
    const QScopedValueRollback moving(m_groupMoving, true);
    reopenStudents();
}

void TfrmDept::DateTimePicker1Change() {
    // A plain close and open, which does not return the cursor to the student who was current
    // before.
    fdsDepts->close();
    fdsDepts->open();
}

// ---- entries and movements -------------------------------------------------------------------

void TfrmDept::dsPaysAfterOpen(TpFIBDataSet &ds) {
    // Entries are ordered by pay_date, so the cursor lands on the newest one.
    ds.last();
}

void TfrmDept::dsPaysNewRecord(TpFIBDataSet &ds) {
    // For every role but KASSA a new entry starts at today, midnight. The cashier's entry starts
    // without a date, so pendingEntry counts it as incomplete until she types one.
    if (CurrentRoleName() != QLatin1String("KASSA"))
        ds.fieldByName(QStringLiteral("PAY_DATE")).setValue(QDateTime(kalmora::clock::today(), QTime(0, 0)));
    QString computer;
    try {
        computer = ComputerName();
    } catch (...) {
    }
    // The workstation name is cut to 15 characters, and an empty name is written if ComputerName
    // throws.
    ds.fieldByName(QStringLiteral("COMPUTER")).setValue(computer.left(15));
    DBGridEhPay->setFocus();
}

void TfrmDept::dsPaysAfterPost(TpFIBDataSet &) {
    // The balance and the state of the student follow the entry at once.
    if (fdsDepts->active() && !fdsDepts->isEmpty() && fdsDepts->state() == TpFIBDataSet::State::Browse)
        fdsDepts->refreshRecord();
}

void TfrmDept::fdsMovementNewRecord(TpFIBDataSet &ds) {
    if (fdsDepts->active() && !fdsDepts->isEmpty())
        ds.fieldByName(QStringLiteral("STUDENT_ID")).setValue(fdsDepts->fieldValue(QStringLiteral("ID")));
}

// Only a cashier's (role KASSA) entry in edit or insert counts. It is incomplete while AMOUNT or
// PAY_DATE is null.
TfrmDept::PendingEntry TfrmDept::pendingEntry() const {
    if (!dsPays->isEditing() || CurrentRoleName() != QLatin1String("KASSA"))
        return PendingEntry::None;
    if (dsPays->fieldByName(QStringLiteral("AMOUNT")).isNull() || dsPays->fieldByName(QStringLiteral("PAY_DATE")).isNull())
        return PendingEntry::Incomplete;
    return PendingEntry::Complete;
}

bool TfrmDept::askToConfirmEntry() {
    return Confirm(QStringLiteral("Есть неподтвержденная запись! Подтвердить?"), this);
}

void TfrmDept::ConfirmPendingEntry() {
    // The question takes the focus, which fires focusChanged again. The static flag stops a second
    // question from opening inside the first, and it is shared by every window of this class.
    static bool asking = false;
    if (asking || pendingEntry() != PendingEntry::Complete)
        return;
    const QScopedValueRollback guard(asking, true);
    if (askToConfirmEntry()) {
        try {
            // If the post fails, the error is shown and the entry stays in edit.
            dsPays->post();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    }
}

void TfrmDept::ResolvePendingEntry() {
    switch (pendingEntry()) {
    case PendingEntry::None: return;
    case PendingEntry::Incomplete:
        // An untouched new row is left alone and the move goes on.
        if (!dsPays->modified())
            return;  // nothing typed: the new row just goes
        // Half an entry is no payment: it is neither stored nor dropped unseen.
        throw EDatabaseError(QStringLiteral("Платёж не сохранён: укажите дату и сумму или отмените запись клавишей Esc."));
    case PendingEntry::Complete:
        if (askToConfirmEntry())
            dsPays->post();  // a refused post keeps the cashier on this student, her entry still in edit
        else
            dsPays->cancel();
        return;
    }
}

void TfrmDept::OrderPick(TDBGridEh &, TColumnEh *, QWidget *editor, bool &handled) {
    // The button press is always marked handled, even when the choice is cancelled.
    handled = true;
    TpFIBDataSet *m = fdsMovement;
    QVariantList chosen;
    const QVariantList current{m->fieldValue(QStringLiteral("ORDER_ID")), m->fieldValue(QStringLiteral("UNIT_ID")),
                               m->fieldValue(QStringLiteral("ORDER_YEAR"))};
    // Nothing changes when there is no picker, the choice is cancelled, or fewer than three values
    // come back.
    if (!PickOrder || !PickOrder(editor, current, chosen) || chosen.size() < 3)
        return;
    // Picked on a row that is not being edited, the order makes a new movement.
    if (m->state() == TpFIBDataSet::State::Browse)
        m->insert();
    m->fieldByName(QStringLiteral("UNIT_ID")).setValue(chosen[0]);
    m->fieldByName(QStringLiteral("ORDER_ID")).setValue(chosen[1]);
    m->fieldByName(QStringLiteral("ORDER_YEAR")).setValue(chosen[2]);
}

// ---- actions ---------------------------------------------------------------------------------

void TfrmDept::aGroupFilterExecute(TAction *a) {
    // The student is remembered before the reopen so the cursor can return to them.
    const QVariant id = fdsDepts->active() && !fdsDepts->isEmpty() ? fdsDepts->fieldValue(QStringLiteral("ID")) : QVariant();
    a->SetChecked(!a->Checked());
    // Checked means the general list: the groups side is hidden and the "Группы" condition is off,
    // so every student is read.
    const bool general = a->Checked();
    ToggleColumnGroup(DBGridEh1, a);
    fdsDepts->conditions().byName(QStringLiteral("Группы")).enabled = !general;
    fdsDepts->applyConditions(true);
    GroupBox1->setVisible(!general);
    if (!id.isNull())
        fdsDepts->locate(QStringLiteral("ID"), id);
    // The view is saved each time it changes, and FormCreate restores it.
    programSettings().WriteBool(kView, kGeneralList, general);
}

void TfrmDept::aDebetExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    if (a->Checked())
        (a == aDebet ? aKredit : aDebet)->SetChecked(false);
    ToggleColumnGroup(DBGridEh1, a);
    // The students are reopened so that the balances are current, then refiltered with the new
    // choice.
    fdsDepts->reopenLocate(QStringLiteral("ID"));
    if (dsPays->active())
        dsPays->reopenLocate(QStringLiteral("PAY_DATE"));
    fdsDepts->refilter();
}

void TfrmDept::aOutingExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    // Checked, the INFOCHECK=1 condition is off, so rows with any INFOCHECK value are read.
    fdsDepts->conditions().byName(QStringLiteral("Неотчисленные")).enabled = !a->Checked();
    const QVariant id = fdsDepts->active() && !fdsDepts->isEmpty() ? fdsDepts->fieldValue(QStringLiteral("ID")) : QVariant();
    fdsDepts->applyConditions(true);
    if (!id.isNull())
        fdsDepts->locate(QStringLiteral("ID"), id);
}

void TfrmDept::aEditExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    const bool on = a->Checked();
    // Checked grants modify, insert and delete together, and unchecked takes all three away again.
    fdsDepts->setAllowedUpdateKinds(on ? TUpdateKinds(TUpdateKind::ukModify | TUpdateKind::ukInsert | TUpdateKind::ukDelete)
                                       : TUpdateKinds());
    DBGridEh1->SetReadOnly(!on);
    DBGridEh1->AllowInsert = DBGridEh1->AllowEdit = DBGridEh1->AllowDelete = on;
    // The navigator's buttons are updated to the new rights.
    DBNavigator2->UpdateButtons();
}

void TfrmDept::aColumnsExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    ToggleColumnGroup(DBGridEh1, a);
}

// ---- reports ---------------------------------------------------------------------------------

void TfrmDept::GroupReportValues(TkwReportRun &run) {
    // Group reports get the current group and student and the balance date. The marks-sheet
    // variables are marked unavailable with the reason shown.
    run.setFromRows(kGroupVariables);
    run.set(QStringLiteral("Дата"), DateTimePicker1->date(), ReportValue::Date);
    for (const char *v : kSheetVariables)
        run.unavailable(QString::fromUtf8(v), QStringLiteral("ведомости печатаются в окне «Студенты» со страницы «Ведомости»"));
}

void TfrmDept::GroupReportClick(QAction *item) {
    TkwReportRun run(item, this);
    GroupReportValues(run);
    run.setFromFields({dsGroup});
    run.show();
}

void TfrmDept::PayReportClick(QAction *item) {
    TkwReportRun run(item, this);
    // A document of one entry: its "Дата" is the entry's, not the balance date.
    if (run.declares(QString::fromUtf8(kEntryPurpose)))
        run.setFromRows(kEntryVariables);
    else
        GroupReportValues(run);
    // The current rows' fields of the entries, the students and the groups are given to every
    // payment report.
    run.setFromFields({dsPays, fdsDepts, dsGroup});
    run.show();
}

// ---- colours ---------------------------------------------------------------------------------

void TfrmDept::DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    // The base parameters come first, and the rules below only change colours over them.
    BaseGridCellParams(grid, p, column);
    const QVariant balans = p.value(QStringLiteral("BALANS"));
    // Contract students: the light green number, red when in debt. Budget students are never red.
    if (p.value(QStringLiteral("BUGET")).toInt() == 0 && !p.value(QStringLiteral("BUGET")).isNull()) {
        if (column->FieldName() == QLatin1String("ID"))
            p.Background = QColor(200, 255, 200);
        if (isNegative(balans))
            p.FontColor = Qt::red;
    }
    // A row with unchecked data (INFOCHECK 0) is drawn in the disabled text colour, even over a
    // contract debtor's red.
    if (!p.value(QStringLiteral("INFOCHECK")).isNull() && p.value(QStringLiteral("INFOCHECK")).toInt() == 0)
        p.FontColor = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // A row marked for drop-out gets a black background, which also covers the green ID. Its font
    // turns white unless the balance truncates below zero; otherwise it keeps its red or grey.
    if (p.value(QStringLiteral("DROP_CANDIDAT")).toInt() != 0) {
        p.Background = Qt::black;
        if (qint64(balans.toDouble()) >= 0)
            p.FontColor = Qt::white;
    }
}

void TfrmDept::DBGridEhPayGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    BaseGridCellParams(grid, p, column);
    // The rules read the drawn entry.
    const QVariant amount = p.value(QStringLiteral("AMOUNT"));
    // A negative amount is a charge: dark red once its receipt is handed, magenta before that.
    if (isNegative(amount))
        p.FontColor = p.value(QStringLiteral("HANDED")).toInt() != 0 ? QColor(128, 0, 0) : QColor(255, 0, 255);
    const QColor grey(230, 230, 230);
    TFIBField *f = column->Field();
    // Read-only cells, and every cell of a row without an amount, are greyed. For a payment of 500
    // its TO_DATE is greyed too, while a charge of −500 keeps that cell white.
    if (column->ReadOnly() || (f && f->readOnly()) || amount.isNull())
        p.Background = grey;
    else if (column->FieldName() == QLatin1String("TO_DATE") && amount.toDouble() > 0)
        p.Background = grey;
}

// ---- charges -----------------------------------------------------------------------------------

bool TfrmDept::NeverCharged(const QString &surname) {
    return surname.contains(QStringLiteral("№")) || surname.contains(QStringLiteral("Аб."));
}

// The whole year's charge is −fee and is due on 10 September of Y+1. Semester 1 or 2 halves the
// fee: for a fee of 1000, a first-semester charge is −500, due on 10 February of Y+1, and the
// second semester keeps the September date. Any other semester, such as aYearPay's 0, gives the
// whole year.
TfrmDept::TCharge TfrmDept::ChargeFor(int semester, double fee, int year) {
    TCharge c;
    c.amount = -fee;
    c.doc = QStringLiteral("За %1-%2 год обучения").arg(year).arg(year + 1);
    c.toDate = QDate(year + 1, 9, 10);
    if (semester == 1 || semester == 2) {
        c.amount /= 2;
        c.doc = QStringLiteral("За %1-й семестр %2-%3 года обучения").arg(semester).arg(year).arg(year + 1);
        if (semester == 1)
            c.toDate = QDate(year + 1, 2, 10);
    }
    return c;
}

int TfrmDept::ChargeYear() {
    // The year is read from the database on each call. The next-year box then adds one.
    GetCY->execQuery();
    const int cy = GetCY->fieldByName(QStringLiteral("CY")).asInteger();
    GetCY->close();
    return cy + (cbNextYear->isChecked() ? 1 : 0);
}

QVariant TfrmDept::StudentFee(const QVariant &studentId) {
    fqPayCalc->setParamValue(QStringLiteral("ST_ID"), studentId);
    fqPayCalc->execQuery();
    // A student whose group has no row in the price table gets no row at all, and the fee is null.
    const QVariant fee = fqPayCalc->eof() ? QVariant() : fqPayCalc->fieldByName(QStringLiteral("PAY")).value();
    fqPayCalc->close();
    return fee;
}

void TfrmDept::aYearPayExecute(TAction *a) {
    if (!fdsDepts->active() || fdsDepts->isEmpty())
        return;
    // Rows of applicants and numbered places are never charged.
    if (NeverCharged(fdsDepts->fieldValue(QStringLiteral("F")).toString()))
        return;
    // A charge never turns an entry being edited (perhaps a payment) into a charge.
    if (dsPays->state() == TpFIBDataSet::State::Edit) {
        MessageDlg(QStringLiteral("Запись платежа изменяется: сохраните или отмените изменения, затем выпишите начисление."),
                   TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    const QVariant student = fdsDepts->fieldValue(QStringLiteral("ID"));
    const QString name = QStringLiteral("%1 %2 %3")
                             .arg(fdsDepts->fieldValue(QStringLiteral("F")).toString(),
                                  fdsDepts->fieldValue(QStringLiteral("I")).toString(),
                                  fdsDepts->fieldValue(QStringLiteral("O")).toString())
                             .simplified();
    if (studiesOnBudget(fdsDepts->fieldValue(QStringLiteral("BUGET")))) {
        MessageDlg(QStringLiteral("%1 обучается за счет бюджета: плата за обучение не начисляется.").arg(name),
                   TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    const QVariant fee = StudentFee(student);
    if (fee.isNull()) {
        MessageDlg(QStringLiteral("Для группы %1 не задана плата за обучение: начисление не выписано.")
                       .arg(fdsDepts->fieldValue(QStringLiteral("GROUP_CODE")).toString()),
                   TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    // The action's tag chooses the semester: 0 for the whole year, 1 or 2 for a semester.
    const TCharge c = ChargeFor(a->Tag(), fee.toDouble(), ChargeYear());
    // The same charge twice is a mistake: the whole-list command refuses it too.
    {
        TpFIBQuery same;
        same.setDatabase(dmCommonData->pFIBDatabase1);
        same.setSQL(QString::fromLatin1(kSameChargeSQL));
        if (chargedAlready(same, student, c)) {
            MessageDlg(QStringLiteral("Начисление «%1» на сумму %2 уже выписано студенту %3: повторно не начислено.")
                           .arg(c.doc, money(-c.amount), name),
                       TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
            return;
        }
    }
    // An entry already being inserted is reused, so no blank row is left behind the charge.
    if (dsPays->state() != TpFIBDataSet::State::Insert)
        dsPays->append();
    // Today (or the date the new entry was given), at the first second still free.
    TFIBField &when = dsPays->fieldByName(QStringLiteral("PAY_DATE"));
    const QDateTime today(kalmora::clock::today(), QTime(0, 0));
    // A null date, or the midnight that dsPaysNewRecord sets, is moved to the first moment not yet
    // taken by the student's entries. A different date typed by the user is kept.
    if (when.isNull() || when.asDateTime() == today) {
        TpFIBQuery taken;
        taken.setDatabase(dmCommonData->pFIBDatabase1);
        taken.setSQL(QString::fromLatin1(kPayEntryAtSQL));
        when.setValue(FirstFreeMoment(taken, student, today));
    }
    dsPays->fieldByName(QStringLiteral("AMOUNT")).setValue(c.amount);
    dsPays->fieldByName(QStringLiteral("DOC")).setValue(c.doc);
    dsPays->fieldByName(QStringLiteral("TO_DATE")).setValue(c.toDate);
    // An error from the post is not caught here and reaches the caller.
    dsPays->post();
}

TfrmDept::TChargeAllResult TfrmDept::ChargeAll(int semester) {
    TChargeAllResult res;
    if (!fdsDepts->active())
        return res;
    // The students are collected first: rows that leave the filter while they are charged must
    // not make the list skip others.
    struct Row {
        QVariant id;
        QString name;
    };
    QList<Row> rows;
    // All rows are fetched first, so recordCount covers the whole list and not only what the grid
    // has loaded.
    fdsDepts->fetchAll();
    const int fId = fdsDepts->fieldByName(QStringLiteral("ID")).index();
    const int fF = fdsDepts->fieldByName(QStringLiteral("F")).index();
    const int fI = fdsDepts->fieldByName(QStringLiteral("I")).index();
    const int fO = fdsDepts->fieldByName(QStringLiteral("O")).index();
    const int fGroup = fdsDepts->fieldByName(QStringLiteral("GROUP_CODE")).index();
    const int fState = fdsDepts->fieldByName(QStringLiteral("STATE")).index();
    const int fBudget = fdsDepts->fieldByName(QStringLiteral("BUGET")).index();
    for (int r = 0; r < fdsDepts->recordCount(); ++r) {
        const QString f = fdsDepts->value(r, fF).toString();
        if (NeverCharged(f))
            continue;
        const QVariant state = fdsDepts->value(r, fState);
        // Only states 1, 2, 4 and 5 are charged: debt, no receipt, no payments, and debt with no
        // receipt. Students in any other state are skipped and named in no list.
        if (state.isNull() || !QList<int>{1, 2, 4, 5}.contains(state.toInt()))
            continue;
        const QString name = QStringLiteral("%1 %2 %3 (%4)")
                                 .arg(f, fdsDepts->value(r, fI).toString(), fdsDepts->value(r, fO).toString(),
                                      fdsDepts->value(r, fGroup).toString())
                                 .simplified();
        // A budget student in debt (for the dormitory, say) owes no tuition.
        if (studiesOnBudget(fdsDepts->value(r, fBudget))) {
            res.budget << name;
            continue;
        }
        rows.append({fdsDepts->value(r, fId), name});
    }
    // With no one to charge, nothing is written, and only the budget names are returned.
    if (rows.isEmpty())
        return res;

    // One transaction: every charge of the list is written, or none.
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    TpFIBTransaction tr;
    tr.setDefaultDatabase(db);
    // Its own write transaction, separate from the datasets, so a failure rolls back every insert
    // of this run.
    tr.setTRParams(TpFIBTransaction::WriteParams());
    TpFIBQuery fee, same, taken, insert;
    for (TpFIBQuery *q : {&fee, &same, &taken, &insert}) {
        q->setDatabase(db);
        q->setTransaction(&tr);
    }
    fee.setSQL(QString::fromLatin1(kPayCalcSQL));
    same.setSQL(QString::fromLatin1(kSameChargeSQL));
    taken.setSQL(QString::fromLatin1(kPayEntryAtSQL));
    insert.setSQL(QStringLiteral("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, DOC, TO_DATE, COMPUTER, KIND_ID) "
                                 "values (:S, :P, :A, :DOC, :T, :C, 1)"));
    const int year = ChargeYear();
    const QDateTime today(kalmora::clock::today(), QTime(0, 0));
    const QString computer = workstation();
    tr.startTransaction();
    // The results are gathered in done and copied to res only after the commit, so a failed run
    // returns nothing counted.
    TChargeAllResult done;
    done.budget = res.budget;
    try {
        for (const Row &row : rows) {
            fee.setParamValue(QStringLiteral("ST_ID"), row.id);
            fee.execQuery();
            const QVariant pay = fee.eof() ? QVariant() : fee.field(0).value();
            fee.close();
            if (pay.isNull()) {
                done.noFee << row.name;
                continue;
            }
            const TCharge c = ChargeFor(semester, pay.toDouble(), year);
            if (chargedAlready(same, row.id, c)) {
                done.already << row.name;
                continue;
            }
            insert.setParamValue(QStringLiteral("S"), row.id);
            // The taken query runs in the same transaction, so it sees the entries this run has
            // inserted before it.
            insert.setParamValue(QStringLiteral("P"), FirstFreeMoment(taken, row.id, today));
            insert.setParamValue(QStringLiteral("A"), c.amount);
            insert.setParamValue(QStringLiteral("DOC"), c.doc);
            insert.setParamValue(QStringLiteral("T"), c.toDate);
            insert.setParamValue(QStringLiteral("C"), computer);
            insert.execQuery();
            ++done.charged;
            // The total adds up negative amounts: two students at −500 give −1000, which the
            // message shows as "1 000,00".
            done.total += c.amount;
            // User input is excluded, so the window keeps painting during a long run but no click
            // can change the list.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        tr.commit();
    } catch (...) {
        // The transaction is rolled back and the error is passed on, so ВсемЗаСеместрExecute can
        // report that nothing was written.
        if (tr.inTransaction())
            tr.rollback();
        throw;
    }
    res = done;
    // The balances and states follow.
    fdsDepts->reopenLocate(QStringLiteral("ID"));
    return res;
}

void TfrmDept::ВсемЗаСеместрExecute(TAction *a) {
    TChargeAllResult r;
    try {
        r = ChargeAll(a->Tag());
    } catch (const std::exception &e) {
        // Any failure means no charge of the run was stored, because ChargeAll rolled back.
        ShowErrorText(QStringLiteral("Начисления не проведены, ни одно не записано:\n%1").arg(QString::fromUtf8(e.what())), this);
        return;
    }
    // The charged total is negative, so it is turned back to a positive sum for the message.
    QString text = QStringLiteral("Проведено начислений: %1 на сумму %2").arg(r.charged).arg(money(-r.total));
    if (!r.noFee.isEmpty())
        text += QStringLiteral("\n\nНе начислено: для группы не задана плата за обучение:\n") + r.noFee.join(QLatin1Char('\n'));
    if (!r.already.isEmpty())
        text += QStringLiteral("\n\nНе начислено: начисление уже выписано:\n") + r.already.join(QLatin1Char('\n'));
    if (!r.budget.isEmpty())
        text += QStringLiteral("\n\nНе начислено: обучаются за счет бюджета:\n") + r.budget.join(QLatin1Char('\n'));
    ShowMessage(text, this);
}

// ---- receipts ----------------------------------------------------------------------------------

namespace {

// A new row without a date does not count as an entry.
bool hasEntry(TpFIBDataSet *ds) { return ds->active() && !ds->isEmpty() && !ds->fieldByName(QStringLiteral("PAY_DATE")).isNull(); }

void markHanded(TpFIBDataSet *pays) {
    // A pending edit is posted first, so the mark is made on the stored row.
    if (pays->isEditing())
        pays->post();
    pays->edit();
    pays->fieldByName(QStringLiteral("HANDED")).setValue(1);
    pays->post();
}

} // namespace

void TfrmDept::aBillUpdate(TAction *a) {
    // Only a charge (a negative amount) of a student not marked for drop-out can get a receipt.
    a->setEnabled(hasEntry(dsPays) && isNegative(dsPays->fieldValue(QStringLiteral("AMOUNT"))) && fdsDepts->active() &&
                  !fdsDepts->isEmpty() && fdsDepts->fieldValue(QStringLiteral("DROP_CANDIDAT")).toInt() == 0);
}

void TfrmDept::aBillExecute(TAction *a) {
    if (!hasEntry(dsPays))
        return;
    // Prepared first: a receipt that cannot be made is not marked handed.
    TkwReportRun run(a, this);
    // Once prepared, a receipt is still shown even if the user declines to mark it as handed.
    run.setFromRows(kEntryVariables);
    if (!run.prepare())
        return;
    if (dsPays->fieldValue(QStringLiteral("HANDED")).toInt() == 0 &&
        Confirm(QStringLiteral("Квитанция выдается на руки?"), this))
        markHanded(dsPays);
    run.report()->ShowPreparedReport();
}

void TfrmDept::aPrintBillExecute(TAction *a) {
    if (!hasEntry(dsPays))
        return;
    // The receipt is of the entry as stored.
    if (dsPays->isEditing())
        dsPays->post();
    // aPrintSB runs the report of a separate action that sits on no toolbar; aPrintBill runs
    // aBill's report.
    TkwReportRun run(a == aPrintSB ? aSberbank : aBill, this);
    run.setFromRows(kEntryVariables);
    TfrxReport *r = run.report();
    // Without a printer nothing is printed and nothing is marked handed; the preview can save
    // the receipt as a PDF.
    if (!r->printerAvailable()) {
        if (Confirm(QStringLiteral("Принтер не настроен: квитанция не напечатана и не отмечена как выданная.\n"
                                   "Открыть ее в просмотре (оттуда ее можно сохранить в PDF)?"),
                    this))
            run.show();
        return;
    }
    // Printed without the print dialog; the shared report keeps its own setting afterwards.
    TfrxPrintOptions *o = r->printOptions();
    const bool dialog = o->showDialog();
    o->setShowDialog(false);
    // The guard puts the report's own dialog setting back on every way out below, failures
    // included.
    const auto restore = qScopeGuard([o, dialog] { o->setShowDialog(dialog); });
    if (!run.prepare())
        return;
    bool printed = false;
    try {
        printed = r->print();
    } catch (const std::exception &e) {
        ShowErrorText(QStringLiteral("Квитанция не напечатана и не отмечена как выданная:\n%1").arg(QString::fromUtf8(e.what())), this);
        return;
    }
    // Handed only once the printer took it.
    if (printed && dsPays->fieldValue(QStringLiteral("HANDED")).toInt() == 0)
        markHanded(dsPays);
}

// ---- register import ---------------------------------------------------------------------------

void TfrmDept::POFileOpenExecute(TAction *) {
    // ChooseRegister, when set, replaces the file dialog. The default dialog allows a text
    // register or an archive, with the archive filter chosen first.
    const QString path = ChooseRegister ? ChooseRegister() : [this] {
        QFileDialog d(this, QStringLiteral("Ведомость"));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setOption(QFileDialog::DontUseNativeDialog, false);
        d.setNameFilters({QStringLiteral("Файлы ведомостей (*.txt)"), QStringLiteral("Архив с ведомостью (*.zip)")});
        d.selectNameFilter(QStringLiteral("Архив с ведомостью (*.zip)"));
        d.setSizeGripEnabled(true);
        // An empty path means the user cancelled, and the function then returns without doing
        // anything.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    }();
    if (path.isEmpty())
        return;
    TfrmPlato dlg(this);
    // A register that does not load ends the command before the dialog is shown.
    if (!dlg.LoadRegister(path))
        return;
    // ExecPlato, when set, is given the loaded dialog instead of it being shown modally here.
    if (ExecPlato)
        ExecPlato(dlg);
    else
        dlg.exec();
}
