/*
 * Builds the dormitory window from declarative dataset and grid definitions and lays them out on
 * three pages, all showing one month taken from the date picker. The rooms dataset is the master
 * of two detail datasets, the room's tenants (FLAT_ID=ID) and the room's bills (LS=LS), and both
 * sit in the rooms grid's row-detail panel. The month's tenants dataset works out each tenant's
 * amount due in a calculated field. The constructor only creates objects; FormCreate sets the
 * date, opens the datasets through applyMonth, and connects the picker last, so that later date
 * changes reopen them.
 */
#include "FlatUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "actions.h"
#include "clock.h"
#include "data.h"
#include "frxclass.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "messages.h"
#include "numberwords.h"
#include "payentry.h"
#include "serverrights.h"
#include "tag.h"

#include <QDateEdit>
#include <QLocale>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

// A QPointer, so it reads as null once the window it points to is destroyed.
QPointer<TfrmFlat> frmFlat;

namespace {

using namespace kw;

// Student lookup by id. The shown text is the surname followed by the first letters of the first
// name and patronymic: F 'Ivanov', I 'Petr', O 'Sergeevich' gives 'Ivanov P.S.'. The unnamed
// expression column is the one the lookups read as CONCATENATION.
const LookupList kStudentList{.name = "fdsStudentList",
                              .select = "select id, F||' '||substring(I from 1 for 1)||'.'||substring(O from 1 for 1)||'.' "
                                        "from student\norder by F||I||O",
                              .table = "STUDENT"};
// Service names by id, the list behind the AgencyName lookup of both bill datasets.
const LookupList kServices{.name = "fdsService", .select = "SELECT\n    ID,\n    NAME\nFROM\n    DIC$SERVICE ",
                           .table = "DIC$SERVICE"};

// The datasets of the month are opened by the window's creation, once the month is set (Tag 1).
const DataSetDef kRooms{
    .name = "fdsFlat",
    .source = "DataSource1",
    .select = "SELECT\n    flat.*, s,\n    (select sum(DAYS) from flat_days(flat.id,:y,:m)) days\nFROM\n    FLAT\n"
              "left join sum_bill(:y,:m,flat.ls) on 1=1\n    order by id\n",
    .refreshWhere = "FLAT.ID = :OLD_ID",
    .table = "FLAT",
    .keys = "ID",
    .tag = 1,
    .fields = {{.name = "ID", .label = "№", .required = true},
               {.name = "LS", .label = "Лицевой счет"},
               {.name = "ADDRESS", .label = "Адрес", .size = 100},
               {.name = "S", .label = "За месяц", .format = "#,##0.00", .readOnly = true},
               {.name = "DAYS", .label = "Человеко-дней", .readOnly = true}}};

// A tenant's days of the month belong to the stay that carries the month (FLAT_DAYS.ENTER_): a
// tenant who lived in the room in two stays is one row of the month, not one per stay and day
// count.
const char *const kRoomTenantsSelect =
    "SELECT\n    FLAT_ID,\n    TENANT.STUDENT_ID,\n    TENANT.ENTER,\n    TENANT.MOVE,\n    TENANT.COST, fd.days\nFROM\n"
    "    TENANT\nleft join flat_days(tenant.flat_id,:y,:m) fd on  fd.student_id=tenant.student_id "
    "and fd.enter_=tenant.enter\n    where TENANT.flat_id=:MAS_ID\n    and fd.days>0\n";

// Detail of the rooms: the :MAS_ID parameter takes the current room's ID through the FLAT_ID=ID
// link. The fd.days>0 test in the where clause drops tenancies with no days in the month even
// though the join is a left join. Both post and delete call fdsFlatTenantAfterPost so that the
// room's DAYS column is reread.
const DataSetDef kRoomTenants{
    .name = "fdsFlatTenant",
    .source = "DataSource2",
    .select = kRoomTenantsSelect,
    .refreshWhere = "TENANT.FLAT_ID = :OLD_FLAT_ID and TENANT.STUDENT_ID = :OLD_STUDENT_ID and TENANT.ENTER = :OLD_ENTER",
    .table = "TENANT",
    .keys = "FLAT_ID;STUDENT_ID;ENTER",
    .master = "fdsFlat",
    .masterLinks = "FLAT_ID=ID",
    .tag = 1,
    .fields = {{.name = "FLAT_ID", .label = "Комната"},
               {.name = "STUDENT_ID", .required = true, .hidden = true},
               {.name = "ENTER", .label = "Вселился", .format = "dd.mm.yyyy", .required = true},
               {.name = "MOVE", .label = "Выселился", .format = "dd.mm.yyyy"},
               {.name = "COST", .label = "В месяц", .defaultValue = "1000"},
               {.name = "DAYS", .label = "Дней", .readOnly = true}},
    .lookups = {{.name = "StudentFIO", .label = "Жилец", .key = "STUDENT_ID", .list = &kStudentList, .listKey = "ID",
                 .result = "CONCATENATION", .size = 40}},
    .AfterPost = &TfrmFlat::fdsFlatTenantAfterPost,
    .AfterDelete = &TfrmFlat::fdsFlatTenantAfterPost};

// Shared by the two bill datasets so their fields stay identical. It is undefined after use so the
// name does not reach the rest of the file.
#define BILL_FIELDS                                                                                 \
    {.name = "CODE", .label = "Штрих-код", .size = 32, .required = true}, {.name = "Y", .label = "Год"}, \
        {.name = "M", .label = "Месяц"}, {.name = "LS", .label = "№ лицевого счета"},                   \
        {.name = "ST", .label = "Вид услуги"}, {.name = "S", .label = "Сумма", .format = "#,##0.00"}
// Resolves ST to the service name through kServices.
#define BILL_LOOKUPS                                                                                \
    {.name = "AgencyName", .label = "Поставщик услуг", .key = "ST", .list = &kServices, .listKey = "ID", \
     .result = "NAME", .size = 100}

// Every bill of every month, newest month first. Its query takes no month parameters and
// fdsBeforeOpen is not attached to it. Post and delete go to fdsBillAfterPost so the room views
// follow a bill entered on the bills page.
const DataSetDef kBills{.name = "fdsBill",
                        .source = "DataSource4",
                        .select = "SELECT\n    CODE,\n    Y,\n    M,\n    LS,\n    S,\n    ST\nFROM\n    FLAT_BILL\n"
                                  "    order by y desc, m desc",
                        .table = "FLAT_BILL",
                        .keys = "CODE",
                        .fields = {BILL_FIELDS},
                        .lookups = {BILL_LOOKUPS},
                        .AfterPost = &TfrmFlat::fdsBillAfterPost,
                        .AfterDelete = &TfrmFlat::fdsBillAfterPost};

// Bills of the current room's account, linked by LS rather than by the room id: :MAS_LS takes the
// master's LS. It has no month parameters, and FormCreate opens it explicitly because applyMonth
// does not.
const DataSetDef kRoomBills{.name = "fdsFlatBill",
                            .source = "DataSource3",
                            .select = "SELECT\n    CODE,\n    Y,\n    M,\n    LS,\n    S,\n    ST\nFROM\n    FLAT_BILL\n"
                                      "    where ls=:MAS_LS\n    order by y desc, m desc",
                            .table = "FLAT_BILL",
                            .keys = "CODE",
                            .master = "fdsFlat",
                            .masterLinks = "LS=LS",
                            .tag = 1,
                            .fields = {BILL_FIELDS},
                            .lookups = {BILL_LOOKUPS}};

#undef BILL_FIELDS
#undef BILL_LOOKUPS

// Read-only list of tenancies, each with the month's days per stay (fd), the room's bill sum S and
// the room's total person-days. That total is the unnamed subquery column, declared here as SUM.
// The left join to flat_days keeps tenants without days, leaving Y_, M_ and DAYS null. The
// condition, on by default, keeps only tenancies with no move-out date.
const DataSetDef kTenants{
    .name = "fdsTenant",
    .source = "DataSource5",
    .select = "SELECT\n    fd.y_, fd.m_, fd.days,\n    FLAT_ID,\n    TENANT.STUDENT_ID,\n    TENANT.ENTER,\n    TENANT.MOVE,\n"
              "    TENANT.COST, s,\n    (select sum(s2.days) from flat_days(tenant.flat_id,:y,:m) s2)\nFROM\n    TENANT\n"
              "join flat on flat.id=tenant.flat_id\nleft join sum_bill(:y,:m, flat.ls) s on 1=1\n"
              "left join flat_days(tenant.flat_id,:y,:m) fd on fd.student_id=tenant.student_id and fd.enter_=tenant.enter\n"
              "order by 1 desc, 2 desc\n",
    .readOnly = true,
    .tag = 1,
    .conditions = {{.name = "Проживают", .text = " TENANT.MOVE is null", .on = true}},
    .fields = {{.name = "Y_", .label = "Год"},
               {.name = "M_", .label = "Месяц"},
               {.name = "FLAT_ID", .label = "Комната"},
               {.name = "STUDENT_ID", .hidden = true},
               {.name = "ENTER", .label = "Вселился", .format = "dd.mm.yyyy"},
               {.name = "MOVE", .label = "Выселился", .format = "dd.mm.yyyy"},
               {.name = "COST", .label = "В месяц", .defaultValue = "1000"},
               {.name = "S", .label = "Платеж за квартиру", .format = "#,##0.00"},
               {.name = "DAYS", .label = "Прожил дней"},
               {.name = "SUM", .label = "Человеко-дней"}},
    .lookups = {{.name = "FIO", .label = "Фамилия И.О.", .key = "STUDENT_ID", .list = &kStudentList, .listKey = "ID",
                 .result = "CONCATENATION", .size = 40}},
    .calculated = {{.name = "Pay", .label = "К оплате", .type = TFieldType::ftFloat, .format = "### ###.00"}},
    .OnCalcFields = &TfrmFlat::fdsTenantCalcFields};

// Footer kind that totals a column.
constexpr auto kSum = TFooterValueType::fvtSum;

// The footer counts rooms under ID and totals the month's bill sums under S.
const GridDef kRoomGrid{.name = "DBGridEh1",
                        .dataSet = "fdsFlat",
                        .footerRows = 1,
                        .columns = {{.field = "ID", .width = 50, .footer = TFooterValueType::fvtCount},
                                    {.field = "LS", .width = 90},
                                    {.field = "ADDRESS", .width = 360},
                                    {.field = "S", .width = 90, .footer = kSum},
                                    {.field = "DAYS", .width = 90}}};

// StudentFIO is the lookup column. The footer totals the days lived by the room's tenants.
const GridDef kRoomTenantGrid{.name = "DBGridEh2",
                              .dataSet = "fdsFlatTenant",
                              .footerRows = 1,
                              .columns = {{.field = "StudentFIO", .width = 160},
                                          {.field = "ENTER", .width = 86},
                                          {.field = "MOVE", .width = 86},
                                          {.field = "COST", .width = 70},
                                          {.field = "DAYS", .width = 50, .footer = kSum}}};

const GridDef kRoomBillGrid{.name = "DBGridEh3",
                            .dataSet = "fdsFlatBill",
                            .columns = {{.field = "CODE", .width = 200},
                                        {.field = "Y", .width = 50},
                                        {.field = "M", .width = 50},
                                        {.field = "LS", .width = 90},
                                        {.field = "S", .width = 80},
                                        {.field = "ST", .width = 50},
                                        {.field = "AgencyName", .width = 215}}};

// The footer totals S over every bill listed.
const GridDef kBillGrid{.name = "DBGridEh4",
                        .dataSet = "fdsBill",
                        .footerRows = 1,
                        .columns = {{.field = "CODE", .width = 200},
                                    {.field = "Y", .width = 50},
                                    {.field = "M", .width = 50},
                                    {.field = "AgencyName", .width = 215},
                                    {.field = "LS", .width = 90},
                                    {.field = "S", .width = 90, .footer = kSum}}};

// The footer totals DAYS and the calculated Pay over the rows shown.
const GridDef kTenantGrid{.name = "DBGridEh5",
                          .dataSet = "fdsTenant",
                          .footerRows = 1,
                          .readOnly = true,
                          .columns = {{.field = "Y_", .width = 50},
                                      {.field = "M_", .width = 58},
                                      {.field = "FLAT_ID", .width = 72},
                                      {.field = "FIO", .width = 155},
                                      {.field = "ENTER", .width = 86},
                                      {.field = "MOVE", .width = 86},
                                      {.field = "COST", .width = 70},
                                      {.field = "S", .width = 110},
                                      {.field = "DAYS", .width = 80, .footer = kSum},
                                      {.field = "SUM", .width = 90},
                                      {.field = "Pay", .width = 90, .footer = kSum}}};

// The dormitory charge: the student, the first day of the month after the billed one, the amount
// due as a negative entry, the text with the month and the year, and the kind of service 2.
const char *const kCharge = "insert into pay (STUDENT_ID, PAY_DATE, AMOUNT, DOC, KIND_ID) "
                            "values (:STUDENT_ID, :PAY_DATE, :AMOUNT, :DOC, :KIND_ID)";
// Written as KIND_ID with each charge and also used in the duplicate check before inserting.
constexpr int kDormitoryKind = 2;
// Catalogue folder of the receipt reports. It is set as the menu action's tag and passed to
// BuildReportMenu.
constexpr int kCashFolder = 504;
// Worked: a rooms grid 450 pixels high gives a 400-pixel panel. A grid under 50 pixels gives 0
// through the clamp in fitRowDetail.
constexpr int kRowDetailMargin = 50;  // the row-detail panel is the rooms grid's height less this

// Rounds to hundredths with std::round, halves away from zero: 1234.567 becomes 1234.57.
double roundedMoney(double v) { return std::round(v * 100) / 100; }

} // namespace

// FormCreate, not the constructor, opens the month's datasets and connects the date signal.
TfrmFlat::TfrmFlat() {
    setObjectName(QStringLiteral("frmFlat"));
    setWindowTitle(QStringLiteral("Жилье"));
    resize(1150, 650);

    // The month comes first: the datasets of the month read it whenever they open.
    DateTimePicker1 = new QDateEdit(kalmora::clock::today(), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setToolTip(QStringLiteral("Месяц"));

    // fdsFlat is added before the two detail datasets that name it as their master.
    fdsFlat = AddDataSet(this, kRooms);
    fdsFlatTenant = AddDataSet(this, kRoomTenants);
    fdsFlatBill = AddDataSet(this, kRoomBills);
    fdsBill = AddDataSet(this, kBills);
    fdsTenant = AddDataSet(this, kTenants);
    // Only these three queries use :y and :m, so only they get the month before each open.
    for (TpFIBDataSet *ds : {fdsFlat, fdsFlatTenant, fdsTenant})
        ds->BeforeOpen = [this](TpFIBDataSet &d) { fdsBeforeOpen(d); };
    // S is displayed with grouping (#,##0.00) but edited as plain 0.00, so an edited sum carries
    // no thousands separators.
    for (TpFIBDataSet *ds : {fdsBill, fdsFlatBill})
        ds->fieldDef(QStringLiteral("S")).setEditFormat(QStringLiteral("0.00"));

    ВыставитьСчет = new TAction(QStringLiteral("ВыставитьСчет"), QStringLiteral("Выставить счет"), this);
    ВыставитьСчет->setToolTip(QStringLiteral("Выставить счет"));
    ВыставитьСчет->setStatusTip(QStringLiteral("Выставить счет"));
    ВыставитьСчет->OnExecute = [this](TAction *a) { ВыставитьСчетExecute(a); };
    // Enabled only while the month's tenants are open and not empty, the same test the execute
    // handler repeats.
    ВыставитьСчет->OnUpdate = [this](TAction *a) { a->setEnabled(fdsTenant->active() && !fdsTenant->isEmpty()); };
    // Ties the action to the insert right on PAY, the table kCharge writes to.
    RequireServerRight(ВыставитьСчет, TFIBRight::Insert, QStringLiteral("PAY"));

    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->addWidget(DateTimePicker1);
    form->addWidget(ToolBar1);
    PageControl2 = Pages(this, "PageControl2");

    // "Квартиры": the rooms, each with its tenants and bills in the row-detail panel.
    TabSheet1 = AddPage(PageControl2, "TabSheet1", "Квартиры");
    GroupBox1 = CaptionBox(TabSheet1, "GroupBox1", "Квартиры (комнаты)");
    TabSheet1->layout()->addWidget(GroupBox1);
    DBNavigator1 = AddNavigator(GroupBox1, "DBNavigator1", "fdsFlat");
    DBGridEh1 = AddGrid(GroupBox1, kRoomGrid);
    // Not put in a layout here; RowDetail below places it in the rooms grid's detail panel.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet4 = AddPage(PageControl1, "TabSheet4", "Жильцы");
    DBNavigator2 = AddNavigator(TabSheet4, "DBNavigator2", "fdsFlatTenant");
    DBGridEh2 = AddGrid(TabSheet4, kRoomTenantGrid);
    TabSheet5 = AddPage(PageControl1, "TabSheet5", "Счета");
    DBNavigator3 = AddNavigator(TabSheet5, "DBNavigator3", "fdsFlatBill");
    DBGridEh3 = AddGrid(TabSheet5, kRoomBillGrid);
    // The bills tab is the one each room's panel shows first.
    PageControl1->setCurrentWidget(TabSheet5);
    // The panel starts at 200 pixels; fitRowDetail later sizes it to the grid.
    RowDetail(DBGridEh1, PageControl1, 200);
    // Lets eventFilter receive the rooms grid's resize events.
    DBGridEh1->installEventFilter(this);

    // "Счета": every bill, and the barcode field of a scanner that types the code and Enter.
    TabSheet2 = AddPage(PageControl2, "TabSheet2", "Счета");
    ToolBar2 = new QToolBar(TabSheet2);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    TabSheet2->layout()->addWidget(ToolBar2);
    DBNavigator4 = AddNavigator(TabSheet2, "DBNavigator4", "fdsBill");
    ToolBar2->addWidget(DBNavigator4);
    BarcodeEdit = new QLineEdit(ToolBar2);
    BarcodeEdit->setObjectName(QStringLiteral("BarcodeEdit"));
    BarcodeEdit->setFixedWidth(337);
    BarcodeEdit->setPlaceholderText(QStringLiteral("Штрих-код"));
    BarcodeEdit->setToolTip(QStringLiteral("Штрих-код счета"));
    ToolBar2->addWidget(BarcodeEdit);
    // A scanner types the code and then Enter, which fires returnPressed; typing a code by hand
    // and pressing Enter works the same way.
    connect(BarcodeEdit, &QLineEdit::returnPressed, this, [this] { BarcodeEditKeyPress(); });
    DBGridEh4 = AddGrid(TabSheet2, kBillGrid);

    // "Жильцы": the tenants of the month and the charge.
    TabSheet3 = AddPage(PageControl2, "TabSheet3", "Жильцы");
    ToolBar3 = new QToolBar(TabSheet3);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TabSheet3->layout()->addWidget(ToolBar3);
    // Navigation and refresh buttons only, since the dataset is read-only.
    DBNavigator5 = AddNavigator(TabSheet3, "DBNavigator5", "fdsTenant",
                                {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                                 TDBNavigator::nbRefresh});
    ToolBar3->addWidget(DBNavigator5);
    ToolBar3->addSeparator();
    ToolBar3->addAction(ВыставитьСчет);
    DBGridEh5 = AddGrid(TabSheet3, kTenantGrid);
    // The sort markers match the query's order by 1 desc, 2 desc on Y_ and M_.
    for (const char *f : {"Y_", "M_"})
        DBGridEh5->Columns().ColumnByName(QString::fromLatin1(f))->Title().SortMarker = TSortMarkerEh::smDownEh;
    // The tenants page is the one shown when the window opens.
    PageControl2->setCurrentWidget(TabSheet3);

    // The menu merged into the main window's menu bar.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Hidden here, since its menu is meant for the main window's menu bar.
    MainMenu->setVisible(false);
    miCassa = MainMenu->addMenu(QStringLiteral("Касса"));
    miCassa->setObjectName(QStringLiteral("miCassa"));
    // Tagged with the same folder number that FormCreate passes to BuildReportMenu.
    SetTag(miCassa->menuAction(), kCashFolder);
}

void TfrmFlat::FormCreate() {
    // 1. Today's month, the datasets of the month, the cash menu.
    DateTimePicker1->setDate(kalmora::clock::today());
    applyMonth();
    // applyMonth does not open the room's bills, so they are opened once here. As a detail of
    // fdsFlat they then follow the current room.
    fdsFlatBill->open();
    // Fills the menu with the reports of folder 504 read from the database; each item's click goes
    // to ReportClick.
    BuildReportMenu(miCassa, kCashFolder, dmCommonData->pFIBDatabase1, [this](QAction *i) { ReportClick(i); }, this);
    // Connected only after the first open, so every later date change reopens the month's
    // datasets.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { DateTimePicker1Change(); });
    // Sizes the panel once now that the layout exists; later sizes come from the grid's resize
    // events.
    fitRowDetail();
}

bool TfrmFlat::eventFilter(QObject *object, QEvent *event) {
    // Handles the resize but still returns the base class's answer, so the event is never
    // swallowed here.
    if (object == DBGridEh1 && event->type() == QEvent::Resize)
        fitRowDetail();
    return TkwChildForm::eventFilter(object, event);
}

void TfrmFlat::fitRowDetail() {
    // std::max keeps the height from going negative when the grid is shorter than the margin.
    DBGridEh1->SetRowDetailPanelHeight(std::max(0, DBGridEh1->height() - kRowDetailMargin));
}

// Worked: the 17th of a month gives the 1st of that month; the queries use only its year and
// month.
QDate TfrmFlat::Month() const {
    const QDate d = DateTimePicker1->date();
    return QDate(d.year(), d.month(), 1);
}

// ---- the month ---------------------------------------------------------------------------------

void TfrmFlat::fdsBeforeOpen(TpFIBDataSet &ds) {
    // Read at every open, so any reopen after a date change picks up the new month with no other
    // bookkeeping.
    const QDate month = Month();
    ds.setParamValue(QStringLiteral("Y"), month.year());
    ds.setParamValue(QStringLiteral("M"), month.month());
}

void TfrmFlat::applyMonth() {
    // 2. The room's tenants, the rooms and the month's tenants read again, in that order, each
    // back on the row it showed.
    const bool reopen = fdsFlat->active();
    // The detail is closed before the master reopens and is reopened after it, so it reads for the
    // room the master ends on.
    fdsFlatTenant->close();
    if (reopen)
        fdsFlat->reopenLocate(QStringLiteral("ID"));
    else
        fdsFlat->open();
    fdsFlatTenant->open();
    // Located by the full tenancy key, the same three fields that make up kRoomTenants' key.
    if (fdsTenant->active())
        fdsTenant->reopenLocate(QStringLiteral("FLAT_ID;STUDENT_ID;ENTER"));
    else
        fdsTenant->open();
}

// dateChanged fires on any change of the date, even within the same month, and each change reopens
// all three datasets.
void TfrmFlat::DateTimePicker1Change() {
    applyMonth();
}

// ---- rooms, tenants and bills ------------------------------------------------------------------

void TfrmFlat::fdsFlatTenantAfterPost(TpFIBDataSet &) {
    // The room's person-days follow its tenants.
    if (fdsFlat->active() && !fdsFlat->isEmpty() && fdsFlat->state() == TpFIBDataSet::State::Browse)
        fdsFlat->refreshRecord();
}

// First the current room's row is refreshed, and only in Browse state, so a room row being edited
// is not touched. Then the room's bills are reread and put back on the same code.
void TfrmFlat::fdsBillAfterPost(TpFIBDataSet &) {
    // The room's bills and the month's sum follow a bill taken on the bills page.
    if (fdsFlat->active() && !fdsFlat->isEmpty() && fdsFlat->state() == TpFIBDataSet::State::Browse)
        fdsFlat->refreshRecord();
    // Reopening lets the room's bill list show the posted or deleted bill; CODE locates the row
    // that was current.
    if (fdsFlatBill->active())
        fdsFlatBill->reopenLocate(QStringLiteral("CODE"));
}

void TfrmFlat::fdsTenantCalcFields(TpFIBDataSet &ds) {
    // 3. The monthly rent plus the room's bills shared by the days lived. Without days in the
    // month (a row of another month) there is nothing due.
    const TFIBField &sum = ds.fieldByName(QStringLiteral("SUM"));
    const TFIBField &days = ds.fieldByName(QStringLiteral("DAYS"));
    // Guards the division: a SUM of zero or null would divide by zero. Rows skipped here leave Pay
    // unset.
    if (sum.isNull() || sum.asDouble() <= 0 || days.isNull() || days.asDouble() <= 0)
        return;
    const double s = ds.fieldByName(QStringLiteral("S")).asDouble();
    const double cost = ds.fieldByName(QStringLiteral("COST")).asDouble();
    // Worked: S 3000, DAYS 10, SUM 30 and COST 1000 give 3000*10/30+1000 = 2000.
    ds.fieldByName(QStringLiteral("Pay")).setValue(s * days.asDouble() / sum.asDouble() + cost);
}

void TfrmFlat::ВыставитьСчетExecute(TAction *) {
    // 4. The charge of the current tenant of the month.
    TpFIBDataSet *t = fdsTenant;
    if (!t->active() || t->isEmpty())
        return;
    const QVariant student = t->fieldValue(QStringLiteral("STUDENT_ID"));
    const QVariant y = t->fieldValue(QStringLiteral("Y_"));
    const QVariant m = t->fieldValue(QStringLiteral("M_"));
    const QVariant pay = t->fieldValue(QStringLiteral("Pay"));
    // Pay is missing when the calc handler returned early, and Y_ and M_ are null when the join
    // found no days. So this test covers a tenant with no days in the month.
    if (student.isNull() || y.isNull() || m.isNull() || pay.isNull()) {
        MessageDlg(QStringLiteral("Жилец не проживал в комнате в выбранном месяце: счет не выставлен."), TMsgDlgType::mtWarning,
                   QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // The billed month comes from the row's Y_ and M_, not from the picker.
    const QDate billed(y.toInt(), m.toInt(), 1);
    // The month has no leading zero: month 3 gives 'За проживание 3.' followed by the year. The
    // duplicate check below matches on this exact text.
    const QString doc = QStringLiteral("За проживание %1.%2").arg(billed.month()).arg(billed.year());
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    // AMOUNT is negated because the charge is a debt: a Pay of 2000.004 is written as -2000.00.
    QVariantMap params{{QStringLiteral("STUDENT_ID"), student},
                       {QStringLiteral("AMOUNT"), -roundedMoney(pay.toDouble())},
                       {QStringLiteral("DOC"), doc},
                       {QStringLiteral("KIND_ID"), kDormitoryKind}};
    try {
        // The same bill once: the student's dormitory entry of that month, if there is one.
        const QVariant billedAlready =
            db->queryValue(QStringLiteral("select first 1 AMOUNT from PAY where STUDENT_ID = :S and KIND_ID = :K and DOC = :DOC"),
                           {{QStringLiteral("S"), student}, {QStringLiteral("K"), kDormitoryKind}, {QStringLiteral("DOC"), doc}});
        // Matching is on student, kind and DOC text only, so a second charge for the same month is
        // refused whatever its amount. The message shows the stored amount negated back to
        // positive, with two decimals in Russian format.
        if (!billedAlready.isNull()) {
            MessageDlg(QStringLiteral("Счет «%1» этому жильцу уже выставлен (%2): повторно не выставлен.")
                           .arg(doc, QLocale(QLocale::Russian).toString(-billedAlready.toDouble(), 'f', 2)),
                       TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::NoButton, this);
            return;
        }
        // The first day of the month after the billed one, at its first second that no other entry
        // of the student (a payment at midnight, say) takes.
        TpFIBQuery taken;
        taken.setDatabase(db);
        // The query FirstFreeMoment uses to find which moments the student's entries already take.
        taken.setSQL(QString::fromLatin1(kPayEntryAtSQL));
        // addMonths(1) turns December into January of the next year.
        params.insert(QStringLiteral("PAY_DATE"), FirstFreeMoment(taken, student, QDateTime(billed.addMonths(1), QTime(0, 0))));
        // Runs in the common transaction and commits it.
        dmCommonData->pFIBDatabase1->execute(QString::fromLatin1(kCharge), params);
    } catch (const EFIBError &e) {
        // Another copy of the program took the same moment in between.
        if (e.kind() == TKindIBError::keUniqueViolation)
            MessageDlg(QStringLiteral("Не удалось выставить счет. Возможно он уже выставлен."), TMsgDlgType::mtWarning,
                       QMessageBox::Ok, QMessageBox::NoButton, this);
        else
            ShowException(e, this);
        // No confirmation is asked after a failure.
        return;
    }
    // Asked only after a successful insert; declining ends the handler here.
    if (!Confirm(QStringLiteral("Счет успешно выставлен. Найти в реестре платежей?"), this))
        return;
    // The student is located only in an open, visible debt window; otherwise nothing more happens.
    if (frmDept && frmDept->isVisible())
        frmDept->LocateStudent(student);
}

void TfrmFlat::BarcodeEditKeyPress() {
    // 5. A scanned bill of the current room and the month; the sum and the provider are the
    // user's to fill.
    const QString code = BarcodeEdit->text();
    // Blank or spaces-only input is ignored, but a non-blank code is stored as typed, spaces
    // included.
    if (code.trimmed().isEmpty())
        return;
    TpFIBDataSet *b = fdsBill;
    // A bill the database refused is still waiting: the new code is tried on it.
    if (b->state() != TpFIBDataSet::State::Insert) {
        // A new row gets the picked month and, when there is a current room, its account number.
        b->insert();
        const QDate month = Month();
        b->fieldByName(QStringLiteral("Y")).setValue(month.year());
        b->fieldByName(QStringLiteral("M")).setValue(month.month());
        b->fieldByName(QStringLiteral("CODE")).setValue(QStringLiteral("нет кода"));
        // With no current room the account stays empty for the user to fill.
        if (fdsFlat->active() && !fdsFlat->isEmpty())
            b->fieldByName(QStringLiteral("LS")).setValue(fdsFlat->fieldValue(QStringLiteral("LS")));
    }
    b->fieldByName(QStringLiteral("CODE")).setValue(code);
    try {
        // A successful post fires fdsBillAfterPost, which refreshes the room row and its bills.
        b->post();
    } catch (const std::exception &e) {
        // Unposted, and the field keeps the code.
        ShowException(e, this);
        return;
    }
    // Cleared only once the bill is posted, ready for the next scan.
    BarcodeEdit->clear();
}

// ---- the cash receipt --------------------------------------------------------------------------

void TfrmFlat::ReportClick(QAction *item) {
    // 6. The receipt of the current tenant of the month.
    TfrxReport *report = dmCommonData->frxReport1;
    // Loads the chosen catalogue report into the shared report object first, so the variables set
    // below apply to that report.
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    const bool any = fdsTenant->active() && !fdsTenant->isEmpty();
    const QVariant pay = any ? fdsTenant->fieldValue(QStringLiteral("Pay")) : QVariant();
    // With no tenant or a null Pay, the receipt is printed for 0.
    const double amount = pay.isNull() ? 0.0 : roundedMoney(pay.toDouble());
    QString words;
    // If MoneyToStr throws ConversionError, the words stay empty and the receipt is still shown.
    try {
        words = MoneyToStr(amount);
    } catch (const ConversionError &) {
    }
    report->setVariable(QStringLiteral("Сумма"), QVariant(amount));
    report->setVariable(QStringLiteral("Сумма прописью"), QVariant(words));
    report->setVariable(QStringLiteral("Клиент"), QVariant(any ? fdsTenant->fieldByName(QStringLiteral("FIO")).asString() : QString()));
    report->setVariable(QStringLiteral("Дата"), QVariant(kalmora::clock::today().toString(QStringLiteral("dd.MM.yyyy"))));
    // The number is a quoted underscore blank rather than a value.
    report->setVariable(QStringLiteral("Номер"), QStringLiteral("'_____'"));
    report->ShowReport();
}
