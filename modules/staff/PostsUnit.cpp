/*
 * The staff window: a tree of units on the left and the posts of the staff on the right, with each
 * post's pay, allowances and contract. The tree's current row drives the post list in two ways. It
 * supplies MAS_ID when the "В подразделении" condition is on, and it gives new posts their unit.
 * Tool bar actions switch the post conditions and the pay and contract column groups; the tag of
 * each action picks a condition index or a column tag. FormCreate applies the conditions, builds
 * the two report menus from catalogue folders 13 and 15, and restores the column groups that
 * FormClose saved in the program settings. The report handlers pass the current post's values to
 * the report as variables.
 */
#include "PostsUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
#include "data.h"
#include "frxclass.h"
#include "kwColumnGroups.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "regini.h"
#include "tag.h"

#include <QDate>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// QPointer turns back to nullptr by itself once the window is destroyed, so a non-null value
// always points to a live window.
QPointer<TfrmPosts> frmPosts;

namespace {

using namespace kw;

// The unit lookup list and the unit tree share this query, so both read units in the same order:
// by parent, then by id within each parent.
const char *const kUnitSelect = "SELECT\n    id, name, parent_id, private\nFROM\n    UNIT \norder by parent_id, id";

// The SQL builds the surname and two initials; for example, F "Smith", I "John", O "Paul" gives
// "Smith J.P.". The expression has no alias, so the PersonFIO lookup reads it under the name
// CONCATENATION.
const LookupList kFIOList{.name = "dsFIOList",
                          .select = "SELECT\n    ID,\n    F||' '||substr(I,1,1)||'.'|| substr(O,1,1)||'.'\nFROM\n"
                                    "    PERSON \norder by f,i,o",
                          .table = "PERSON"};
const LookupList kUnitList{.name = "fdsUnitList", .select = kUnitSelect, .table = "UNIT"};
const LookupList kPostList{.name = "dsPostList",
                           .select = "SELECT\n    ID,\n    NAME, WAGE\nFROM\n    DIC$POST \norder by name",
                           .table = "DIC$POST",
                           .fields = {{.name = "NAME", .label = "Должность", .size = 100},
                                      {.name = "WAGE", .label = "Оклад, руб"}}};
const LookupList kOrderTypes{.name = "fdOrderType", .select = "SELECT\n    ID,\n    NAME\nFROM\n    DIC$ORDER_TYPE ",
                             .table = "DIC$ORDER_TYPE"};
const LookupList kStaffKinds{.name = "fdsStaf", .select = "select * from dic$staff", .table = "DIC$STAFF"};

// PRIVATE is hidden and defaults to 0, so a unit added here is public and still passes the
// "Публичные" condition that FormCreate adds to this data set.
const DataSetDef kUnits{.name = "fdsUnitTree",
                        .source = "DataSource2",
                        .select = kUnitSelect,
                        .table = "UNIT",
                        .keys = "ID",
                        .fields = {{.name = "ID", .label = "Код", .required = true},
                                   {.name = "NAME", .label = "Подразделение", .size = 200},
                                   {.name = "PARENT_ID", .label = "Входит в"},
                                   {.name = "PRIVATE", .label = "Приватно", .hidden = true, .defaultValue = "0"}}};

// Every allowance gets the same money format and a default of 0, so a new post never starts with
// an empty allowance.
#define ALLOWANCE(n, l) {.name = n, .label = l, .format = "### ### ###.##", .defaultValue = "0"}

// The joins bring in unit.path and make dic$post available to the conditions. The ORDER BY negates
// staff and rate so that larger values come first within each post. The order of the conditions
// matters: aCondContract (tag 0) and aCondStaff (tag 1) switch conditions[0] and conditions[1] by
// index. "В подразделении" uses :MAS_ID, which BeforeOpen fills from the unit tree.
const DataSetDef kPosts{
    .name = "fdsPPSPost",
    .source = "DataSource1",
    .select = "SELECT\npost.ID ID,\nUNIT_ID,\nPOST,\nPERSON_ID,\nSTAFF,\nRATE,\nPER_HOUR,\ncontract_id, contract_date,\n"
              "CONTRACT_BEGIN,\nCONTRACT_END,\nSALARY,\nEXTRA_SALARY,\nEXTRA_US,\nEXTRA_POST,\nEXTRA_MODE,\nEXTRA_CHAIR,\n"
              "extra_uz,\nTOTAL_SALARY,\nannual_leave, post.private,\n"
              "unit.path, order_type, HIDE, expiration_date, buget, enter_date, concurs_date\nFROM\nPOST\n"
              "inner join unit on (unit.id=unit_id)\ninner join dic$post on (dic$post.id=post)\n"
              "ORDER BY unit_id, post, -staff, -rate, SALARY desc",
    .refreshWhere = "POST.ID = :OLD_ID",
    .table = "POST",
    .keys = "ID",
    .insertSQL = "insert into POST (ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, PER_HOUR, CONTRACT_ID, CONTRACT_DATE, "
                 "CONTRACT_BEGIN, CONTRACT_END, SALARY, EXTRA_SALARY, EXTRA_US, EXTRA_POST, EXTRA_MODE, EXTRA_CHAIR, EXTRA_UZ, "
                 "ANNUAL_LEAVE, PRIVATE, ORDER_TYPE, HIDE, EXPIRATION_DATE, BUGET, ENTER_DATE, CONCURS_DATE) values (:ID, "
                 ":UNIT_ID, :POST, :PERSON_ID, :STAFF, :RATE, :PER_HOUR, :CONTRACT_ID, :CONTRACT_DATE, :CONTRACT_BEGIN, "
                 ":CONTRACT_END, :SALARY, :EXTRA_SALARY, :EXTRA_US, :EXTRA_POST, :EXTRA_MODE, :EXTRA_CHAIR, :EXTRA_UZ, "
                 ":ANNUAL_LEAVE, :PRIVATE, :ORDER_TYPE, :HIDE, :EXPIRATION_DATE, :BUGET, :ENTER_DATE, :CONCURS_DATE)",
    .updateSQL = "update POST set UNIT_ID = :UNIT_ID, POST = :POST, PERSON_ID = :PERSON_ID, STAFF = :STAFF, RATE = :RATE, "
                 "PER_HOUR = :PER_HOUR, CONTRACT_ID = :CONTRACT_ID, CONTRACT_DATE = :CONTRACT_DATE, "
                 "CONTRACT_BEGIN = :CONTRACT_BEGIN, CONTRACT_END = :CONTRACT_END, SALARY = :SALARY, "
                 "EXTRA_SALARY = :EXTRA_SALARY, EXTRA_US = :EXTRA_US, EXTRA_POST = :EXTRA_POST, EXTRA_MODE = :EXTRA_MODE, "
                 "EXTRA_CHAIR = :EXTRA_CHAIR, EXTRA_UZ = :EXTRA_UZ, ANNUAL_LEAVE = :ANNUAL_LEAVE, PRIVATE = :PRIVATE, "
                 "ORDER_TYPE = :ORDER_TYPE, HIDE = :HIDE, EXPIRATION_DATE = :EXPIRATION_DATE, BUGET = :BUGET, "
                 "ENTER_DATE = :ENTER_DATE, CONCURS_DATE = :CONCURS_DATE where ID = :OLD_ID",
    .generator = "GEN_POST_REC_NO",
    .conditions = {{.name = "Действующий контракт", .text = "current_date<contract_end or contract_end is null", .on = true},
                   {.name = "В подразделении", .text = "unit_id=:MAS_ID"},
                   {.name = "Преподаватели|2", .text = "dic$post.base_rate>0", .on = true},
                   {.name = "Служащие|2", .text = "dic$post.base_rate is null"}},
    .fields = {{.name = "ID", .label = "Код строки"},
               {.name = "UNIT_ID", .required = true, .hidden = true},
               {.name = "POST", .label = "Должность", .required = true, .hidden = true},
               {.name = "PERSON_ID", .hidden = true},
               {.name = "STAFF", .label = "Штатный", .hidden = true, .defaultValue = "0"},
               {.name = "RATE", .label = "Оплата|ставка", .format = "0.00"},
               {.name = "SALARY", .label = "Оплата|оклад", .format = "#.#", .defaultValue = "0"},
               {.name = "PER_HOUR", .label = "Оплата|почасовая", .format = "#.#", .defaultValue = "0"},
               ALLOWANCE("EXTRA_SALARY", "Оплата|надбавки|за почетное звание"),
               ALLOWANCE("EXTRA_US", "Оплата|надбавки|за уч. степень"),
               ALLOWANCE("EXTRA_UZ", "Оплата|надбавки|за уч. звание"),
               ALLOWANCE("EXTRA_POST", "Оплата|надбавки|за должность"),
               ALLOWANCE("EXTRA_MODE", "Оплата|надбавки|за активную работу"),
               ALLOWANCE("EXTRA_CHAIR", "Оплата|надбавки|за зав. кафедрой"),
               {.name = "TOTAL_SALARY", .label = "Оплата|всего", .format = "### ### ###.00", .readOnly = true},
               {.name = "ANNUAL_LEAVE", .label = "Отпуск", .defaultValue = "56"},
               {.name = "CONTRACT_ID", .label = "Контракт|номер"},
               {.name = "CONTRACT_DATE", .label = "Контракт|дата", .format = "dd.mm.yyyy"},
               {.name = "CONTRACT_BEGIN", .label = "Контракт|начало", .format = "dd.mm.yyyy"},
               {.name = "CONTRACT_END", .label = "Контракт|окончание", .format = "dd.mm.yyyy"},
               {.name = "ORDER_TYPE", .label = "В приказ", .hidden = true, .defaultValue = "0"},
               {.name = "HIDE", .label = "Не показывать", .defaultValue = "0"},
               {.name = "PRIVATE", .label = "Приватно", .defaultValue = "0"},
               {.name = "BUGET", .label = "Бюджет", .defaultValue = "0"},
               {.name = "EXPIRATION_DATE", .format = "dd.mm.yyyy", .hidden = true},
               {.name = "ENTER_DATE", .label = "Дата поступления", .format = "dd.mm.yyyy"},
               {.name = "CONCURS_DATE", .label = "Дата конкурса", .format = "dd.mm.yyyy"},
               {.name = "PATH", .size = 250, .readOnly = true, .hidden = true}},
    .lookups = {{.name = "Unit", .label = "Подразделение", .key = "UNIT_ID", .list = &kUnitList, .listKey = "ID",
                 .result = "NAME", .size = 200},
                {.name = "PostStr", .label = "Должность", .key = "POST", .list = &kPostList, .listKey = "ID",
                 .result = "NAME", .size = 100},
                {.name = "PersonFIO", .label = "Фамилия И.О.", .key = "PERSON_ID", .list = &kFIOList, .listKey = "ID",
                 .result = "CONCATENATION", .size = 40},
                {.name = "StffName", .label = "Штатность", .key = "STAFF", .list = &kStaffKinds, .listKey = "ID",
                 .result = "NAME", .size = 50},
                {.name = "OrderName", .label = "Вид приказа", .key = "ORDER_TYPE", .list = &kOrderTypes, .listKey = "ID",
                 .result = "NAME", .size = 50}},
    .calculated = {{.name = "RecNo", .label = "№ п/п", .type = TFieldType::ftSmallint}},
    .OnNewRecord = &TfrmPosts::fdsPPSPostNewRecord,
    .AfterDelete = &TfrmPosts::fdsPPSPostAfterDelete,
    .OnCalcFields = &TfrmPosts::fdsPPSPostCalcFields};

#undef ALLOWANCE

// PRIVATE is carried as a column but hidden, since the tree already shows only public units.
const GridDef kUnitGrid{.name = "DBGridEh2",
                        .dataSet = "fdsUnitTree",
                        .columns = {{.field = "ID", .width = 40},
                                    {.field = "NAME", .width = 200},
                                    {.field = "PARENT_ID", .width = 50},
                                    {.field = "PRIVATE", .hidden = true}}};

constexpr auto kSum = TFooterValueType::fvtSum;

// Column tags 1 and 2 tie columns to the pay (aPay) and contract (aContract) groups; FormCreate
// shows or hides each column whose tag equals an action's tag. Three frozen columns keep the
// number, unit and post in view while scrolling. The unit and post columns hide repeated values,
// which reads well because those are the first two sort keys. The check box columns store 1 when
// checked and 0 when not.
const GridDef kPostGrid{
    .name = "DBGridEh1",
    .dataSet = "fdsPPSPost",
    .footerRows = 1,
    .frozenCols = 3,
    .columns = {{.field = "RecNo", .width = 36, .footer = TFooterValueType::fvtCount, .readOnly = true},
                {.field = "Unit", .width = 160, .hideDuplicates = true},
                {.field = "PostStr", .width = 140, .hideDuplicates = true},
                {.field = "PersonFIO", .width = 120},
                {.field = "RATE", .width = 50, .footer = kSum, .tag = 1},
                {.field = "SALARY", .width = 64, .button = TColumnButtonStyleEh::cbsDropDown, .tag = 1},
                {.field = "PER_HOUR", .width = 64, .footer = kSum, .tag = 1},
                {.field = "StffName", .width = 90},
                {.field = "EXTRA_POST", .width = 70, .footer = kSum, .tag = 1},
                {.field = "EXTRA_SALARY", .width = 70, .footer = kSum, .tag = 1},
                {.field = "EXTRA_US", .width = 70, .footer = kSum},
                {.field = "EXTRA_UZ", .width = 70, .footer = kSum},
                {.field = "EXTRA_MODE", .width = 70, .footer = kSum, .tag = 1},
                {.field = "EXTRA_CHAIR", .width = 70, .footer = kSum},
                {.field = "TOTAL_SALARY", .width = 80, .footer = kSum},
                {.field = "ANNUAL_LEAVE", .width = 50, .tag = 2},
                {.field = "CONTRACT_BEGIN", .width = 72, .tag = 2},
                {.field = "CONTRACT_END", .width = 72, .tag = 2},
                {.field = "CONTRACT_ID", .width = 56, .tag = 2},
                {.field = "CONTRACT_DATE", .width = 72, .tag = 2},
                {.field = "HIDE", .width = 50, .checkBoxes = "1\r0"},
                {.field = "OrderName", .width = 100},
                {.field = "BUGET", .width = 50, .checkBoxes = "1\r0"},
                {.field = "ENTER_DATE", .width = 72},
                {.field = "CONCURS_DATE", .width = 72},
                {.field = "ID", .width = 50},
                {.field = "PRIVATE", .width = 50, .checkBoxes = "1\r0"}}};

// The settings section of the column-group commands, keyed by their captions.
const char *const kFieldsSection = "Поля";

// Returns an action owned by owner, with its tag, optional category and initial checked state. The
// execute handlers flip the check state themselves.
TAction *makeAction(QWidget *owner, const char *name, const char *caption, int tag, bool checked,
                    const char *category = nullptr) {
    auto *a = new TAction(QString::fromLatin1(name), QString::fromUtf8(caption), owner);
    a->SetTag(tag);
    if (category)
        a->SetCategory(QString::fromUtf8(category));
    a->SetChecked(checked);
    return a;
}

} // namespace

TfrmPosts::TfrmPosts() {
    setObjectName(QStringLiteral("frmPosts"));
    setWindowTitle(QStringLiteral("Штат"));
    resize(1300, 650);

    fdsUnitTree = AddDataSet(this, kUnits);
    fdsPPSPost = AddDataSet(this, kPosts);
    // The money fields edit with two decimals even where their display format is "#.#".
    for (const char *f : {"RATE", "SALARY", "PER_HOUR", "EXTRA_SALARY", "EXTRA_US", "EXTRA_UZ", "EXTRA_POST", "EXTRA_MODE",
                          "EXTRA_CHAIR"})
        fdsPPSPost->fieldDef(QString::fromLatin1(f)).setEditFormat(QStringLiteral("0.00"));
    // MAS_ID exists only while the "В подразделении" condition is in the query, so the parameter
    // is set only then. With no current unit it becomes null, and unit_id=null matches no rows.
    fdsPPSPost->BeforeOpen = [this](TpFIBDataSet &ds) {
        if (ds.paramNames().contains(QStringLiteral("MAS_ID"), Qt::CaseInsensitive))
            ds.setParamValue(QStringLiteral("MAS_ID"), fdsUnitTree->active() && !fdsUnitTree->isEmpty()
                                                           ? fdsUnitTree->fieldValue(QStringLiteral("ID"))
                                                           : QVariant());
    };
    // Each move in the unit tree goes through unitScroll, which reloads posts only when they
    // depend on the unit.
    connect(fdsUnitTree, &TpFIBDataSet::currentChanged, this, [this] { unitScroll(); });

    // The initial check states match the conditions' initial .on values: the contract condition
    // starts on and the unit condition starts off.
    aCondContract = makeAction(this, "aCondContract", "Действующий контракт", 0, true);
    aCondStaff = makeAction(this, "aCondStaff", "В подразделении", 1, false);
    aPay = makeAction(this, "aPay", "Оплата", 1, true, kFieldsSection);
    aContract = makeAction(this, "aContract", "Контракт", 2, true, kFieldsSection);
    for (TAction *a : {aCondContract, aCondStaff})
        a->OnExecute = [this](TAction *act) { aCondContractExecute(act); };
    for (TAction *a : {aPay, aContract})
        a->OnExecute = [this](TAction *act) { aColumnsExecute(act); };
    aCondContract->setToolTip(QStringLiteral("Только должности с действующим контрактом"));
    aCondStaff->setToolTip(QStringLiteral("Только должности текущего подразделения"));
    aPay->setToolTip(QStringLiteral("Колонки оплаты"));
    aContract->setToolTip(QStringLiteral("Колонки контракта"));

    // Splitter1 keeps the units panel at 300 pixels, and the posts panel takes the rest.
    GroupBox1 = CaptionBox(this, "GroupBox1", "Подразделения");
    GroupBox2 = CaptionBox(this, "GroupBox2", "Должности");
    Splitter1 = SplitFixed(this, "Splitter1", GroupBox1, GroupBox2, Fixed::First, 300);

    DBNavigator2 = AddNavigator(GroupBox1, "DBNavigator2", "fdsUnitTree");
    DBGridEh2 = AddGrid(GroupBox1, kUnitGrid);

    ToolBar1 = new QToolBar(GroupBox2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    GroupBox2->layout()->addWidget(ToolBar1);
    // The posts navigator sits inside the tool bar, ahead of the condition and column-group
    // buttons.
    DBNavigator1 = AddNavigator(GroupBox2, "DBNavigator1", "fdsPPSPost");
    ToolBar1->addWidget(DBNavigator1);
    ToolBar1->addSeparator();
    for (TAction *a : {aCondContract, aCondStaff})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (TAction *a : {aPay, aContract})
        ToolBar1->addAction(a);

    DBGridEh1 = AddGrid(GroupBox2, kPostGrid);
    // The grid sorts the loaded rows locally, and several columns can be sort keys at once.
    DBGridEh1->SetSortLocal(true);
    DBGridEh1->AutoSortMarking = true;
    DBGridEh1->MultiSortMarking = true;
    DBGridEh1->IncSearch = true;
    DBGridEh1->RowHighlight = true;
    DBGridEh1->IndicatorTitleButton = true;
    DBGridEh1->IndicatorTitleDropdown = true;
    auto &cols = DBGridEh1->Columns();
    // The initial sort marks are Unit first, then PostStr, which matches the columns that hide
    // duplicates.
    cols.ColumnByName(QStringLiteral("Unit"))->Title().SortMarker = TSortMarkerEh::smDownEh;
    cols.ColumnByName(QStringLiteral("Unit"))->Title().SortIndex = 1;
    cols.ColumnByName(QStringLiteral("PostStr"))->Title().SortMarker = TSortMarkerEh::smDownEh;
    cols.ColumnByName(QStringLiteral("PostStr"))->Title().SortIndex = 2;
    // The EXTRA_MODE footer sum is shown without decimals, unlike the other money footers.
    cols.ColumnByName(QStringLiteral("EXTRA_MODE"))->Footer().DisplayFormat = QStringLiteral("### ###");
    // The drop-down button on SALARY offers the most recently used values, seeded with these two.
    TColumnEh *salary = cols.ColumnByName(QStringLiteral("SALARY"));
    salary->MRUList.Active = true;
    salary->MRUList.Items = {QStringLiteral("12000"), QStringLiteral("11000")};
    DBGridEh1->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridEh1GetCellParams(g, c, p); };

    // The menu bar itself stays hidden. Each menu's tag holds the catalogue folder that FormCreate
    // builds its reports from: 15 for "Штат" and 13 for "Документы".
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setVisible(false);
    miCommonReports = MainMenu->addMenu(QStringLiteral("Штат"));
    miCommonReports->setObjectName(QStringLiteral("miCommonReports"));
    SetTag(miCommonReports->menuAction(), 15);
    miPrivateReports = MainMenu->addMenu(QStringLiteral("Документы"));
    miPrivateReports->setObjectName(QStringLiteral("miPrivateReports"));
    SetTag(miPrivateReports->menuAction(), 13);
}

void TfrmPosts::FormCreate() {
    // The layout is activated first so that Splitter1->width() is the real width before the sizes
    // are split.
    if (layout())
        layout()->activate();
    // For example, a width of 1300 gives {300, 1000}. The max keeps the second pane at 0 when the
    // splitter is narrower than 300.
    Splitter1->setSizes({300, std::max(0, Splitter1->width() - 300)});
    // Only the units that are not private.
    fdsUnitTree->conditions().add(QStringLiteral("Публичные"), QStringLiteral("private=0"), true);
    fdsUnitTree->applyConditions(true);
    // The post list opens with its initial conditions: current contracts and teaching posts.
    fdsPPSPost->applyConditions(true);
    BuildReportMenu(miPrivateReports, 13, dmCommonData->pFIBDatabase1, [this](QAction *i) { miPrivateReportClick(i); }, this);
    BuildReportMenu(miCommonReports, 15, dmCommonData->pFIBDatabase1, [this](QAction *i) { ReportClick(i); }, this);
    // The column groups are applied after the saved grid layout, so the group check states decide
    // the visibility of tagged columns.
    RestoreGridLayout(DBGridEh1);
    // The column groups as they were left.
    TRegIniFile &ini = programSettings();
    for (TAction *a : {aPay, aContract}) {
        // When nothing is stored yet, the group is shown. The key is the action's caption, so
        // renaming a caption loses its saved state.
        a->SetChecked(ini.ReadBool(QString::fromUtf8(kFieldsSection), a->text(), true));
        for (TColumnEh *c : DBGridEh1->Columns().toList())
            if (Tag(c) == a->Tag())
                c->SetVisible(a->Checked());
    }
}

// Saves the group check states under the same captions that FormCreate reads them by.
void TfrmPosts::FormClose() {
    TRegIniFile &ini = programSettings();
    for (TAction *a : {aPay, aContract})
        ini.WriteBool(QString::fromUtf8(kFieldsSection), a->text(), a->Checked());
}

// ---- posts -----------------------------------------------------------------------------------

void TfrmPosts::fdsPPSPostCalcFields(TpFIBDataSet &ds) {
    // The row number is the record's current position in the data set, not a stored value.
    ds.fieldByName(QStringLiteral("RecNo")).setValue(ds.recNo());
}

// A new post goes into the current unit. When the tree is closed or empty, UNIT_ID is left for the
// user to fill.
void TfrmPosts::fdsPPSPostNewRecord(TpFIBDataSet &ds) {
    if (fdsUnitTree->active() && !fdsUnitTree->isEmpty())
        ds.fieldByName(QStringLiteral("UNIT_ID")).setValue(fdsUnitTree->fieldValue(QStringLiteral("ID")));
}

void TfrmPosts::fdsPPSPostAfterDelete(TpFIBDataSet &ds) {
    // The list is read again; the grid's local sort is applied to it once more.
    ds.reopenLocate(QStringLiteral("ID"));
}

// With the unit condition off, the list does not depend on the tree, so moving through units does
// not reload it.
void TfrmPosts::unitScroll() {
    if (aCondStaff->Checked() && fdsPPSPost->active())
        fdsPPSPost->reopenLocate(QStringLiteral("ID"));
}

// The action's tag is an index into the post conditions, so reordering kPosts.conditions changes
// which condition each button switches.
void TfrmPosts::aCondContractExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    fdsPPSPost->conditions()[a->Tag()].enabled = a->Checked();
    fdsPPSPost->applyConditions(true);
}

// Flips the action, then lets ToggleColumnGroup show or hide the grid columns that carry its tag.
void TfrmPosts::aColumnsExecute(TAction *a) {
    a->SetChecked(!a->Checked());
    ToggleColumnGroup(DBGridEh1, a);
}

// A null or invalid end date means the contract is open-ended. An end equal to today already
// counts as ended, just as the condition current_date<contract_end drops it.
bool TfrmPosts::ContractEnded(const QVariant &end, const QDate &today) {
    return !end.isNull() && end.toDate().isValid() && end.toDate() <= today;
}

// Budget rows are painted light green, at 70 on even RecNo and 80 on odd, to keep the striping.
// Rows with an ended contract get grey text from the third column on, so the first two columns
// keep their normal color.
void TfrmPosts::DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    BaseGridCellParams(grid, p, column);
    if (p.value(QStringLiteral("BUGET")).toInt() != 0)
        p.Background = LightenColor(QColor(0, 255, 0), p.RecNo % 2 == 0 ? 70 : 80);
    if (ContractEnded(p.value(QStringLiteral("CONTRACT_END")), kalmora::clock::today()) && column->Index() > 1)
        p.FontColor = QColor(128, 128, 128);
}

// ---- reports ---------------------------------------------------------------------------------

void TfrmPosts::ReportClick(QAction *item) {
    // The report gets the current post's BUGET, or 0 when the list is closed or empty.
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    const bool any = fdsPPSPost->active() && !fdsPPSPost->isEmpty();
    report->setVariable(QStringLiteral("Бюджет"), QVariant(any ? fdsPPSPost->fieldByName(QStringLiteral("BUGET")).asInteger() : 0));
    report->ShowReport();
}

// The current post's person, unit, row id and budget flag go to the report; each is 0 when there
// is no current post.
void TfrmPosts::miPrivateReportClick(QAction *item) {
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    const bool any = fdsPPSPost->active() && !fdsPPSPost->isEmpty();
    auto value = [&](const char *field) {
        return QVariant(any ? fdsPPSPost->fieldByName(QString::fromLatin1(field)).asInteger() : 0);
    };
    report->setVariable(QStringLiteral("ID"), value("PERSON_ID"));
    report->setVariable(QStringLiteral("UNIT_ID"), value("UNIT_ID"));
    report->setVariable(QStringLiteral("REC_ID"), value("ID"));
    report->setVariable(QStringLiteral("Бюджет"), value("BUGET"));
    // A template whose variables cannot take these two still runs with the others.
    try {
        report->setVariable(QStringLiteral("POST_ID"), value("POST"));
        report->setVariable(QStringLiteral("STAFF"), value("STAFF"));
    } catch (...) {
    }
    // The report is shown whether or not the two optional variables could be set.
    report->ShowReport();
}
