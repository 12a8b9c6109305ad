/*
 * Builds the library window: a page of acts, a page of editions whose copies and discipline links
 * open in a row-detail panel under the current edition, and a page listing every copy. The
 * datasets, lists and grids are constant definitions that the constructor turns into objects. The
 * copy and link sets follow the edition set as master, and their posts and deletes re-read the
 * edition so its counted columns stay current. The ISBN and inventory searches move the lists, a
 * copy chosen on the copies page brings up its edition, and the Акт and Книга menus print
 * catalogue reports.
 */
#include "biblio.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwBlobEditor.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "messages.h"
#include "serverrights.h"
#include "tag.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <limits>

// A guarded pointer: it turns null when the window is destroyed.
QPointer<TfrmBiblio> frmBiblio;

namespace {

using namespace kw;

// ---- lists -----------------------------------------------------------------------------------

const LookupList kStamps{.name = "fdsStampList", .select = "select * from stamp", .table = "STAMP"};
const LookupList kBookTypes{.name = "fdsType", .select = "select * from BOOK_TYPE", .table = "BOOK_TYPE"};
const LookupList kActTypes{.name = "pFIBDataSet2", .select = "select * from act_type", .table = "ACT_TYPE"};
const LookupList kBookClasses{.name = "fdsClassList", .select = "select * from dic$bookclass", .table = "DIC$BOOKCLASS"};
// Registration acts are those with M = 1, and the write-off acts of kLeaveActs those with M = -1.
// Both lists show the newest act first, named by number and date.
const LookupList kRegActs{.name = "fdsActReg",
                          .select = "select id, n||' от '||(SELECT * FROM DATE_RU(date_)) name\nfrom book_act\n"
                                    "where m=1\norder by date_ desc, n desc",
                          .table = "BOOK_ACT"};
const LookupList kLeaveActs{.name = "fdsLeaveAct",
                            .select = "select id, n||' от '||(SELECT * FROM DATE_RU(date_)) name\nfrom book_act\n"
                                      "where m=-1\norder by date_ desc, n desc",
                            .table = "BOOK_ACT"};
// Only disciplines that have hours in some plan are offered. distinct lists each once, even when
// several plans hold it, with its code after the name.
const LookupList kDisciplines{.name = "fdsDisList",
                              .select = "select distinct d.code, d.name ||' ('||d.code||')' name from discipline d\n"
                                        "join plan_dis_hour pdh on pdh.dis=d.code\n"
                                        "join aplan on aplan.code=pdh.plan_code\norder by d.name",
                              .table = "DISCIPLINE"};

// ---- datasets --------------------------------------------------------------------------------

const DataSetDef kBooks{
    .name = "fdsBook",
    .source = "dsBook",
    .select = "select book.*,\n(select cast(count(*) as integer) from dpb where dpb.book_id=book.id) dis\nfrom book\n"
              "order by name",
    .refreshWhere = "BOOK.ID = :OLD_ID",
    .table = "BOOK",
    .keys = "ID",
    .insertSQL = "INSERT INTO BOOK(ID, UDK, BBK, AZ, ISBN, NAME, AUTHOR, KIND, CITY, PUBLISHER, PUBLISH_YEAR, PAGE_COUNT, "
                 "ITEMS, PRICE, EDITOR, SERIA, FULLNAME, STAMP_ID, EDITUSER, URL, COVER, PUBLISH_NO, BOOK_TYPE_ID, BO)\n"
                 "VALUES(:ID, :UDK, :BBK, :AZ, :ISBN, :NAME, :AUTHOR, :KIND, :CITY, :PUBLISHER, :PUBLISH_YEAR, "
                 ":PAGE_COUNT, :ITEMS, :PRICE, :EDITOR, :SERIA, :FULLNAME, :STAMP_ID, :EDITUSER, :URL, :COVER, "
                 ":PUBLISH_NO, :BOOK_TYPE_ID, :BO)",
    .updateSQL = "UPDATE BOOK SET\nID = :ID, UDK = :UDK, BBK = :BBK, AZ = :AZ, ISBN = :ISBN, NAME = :NAME, "
                 "AUTHOR = :AUTHOR, KIND = :KIND, CITY = :CITY, PUBLISHER = :PUBLISHER, PUBLISH_YEAR = :PUBLISH_YEAR, "
                 "PAGE_COUNT = :PAGE_COUNT, ITEMS = :ITEMS, PRICE = :PRICE, EDITOR = :EDITOR, SERIA = :SERIA, "
                 "FULLNAME = :FULLNAME, STAMP_ID = :STAMP_ID, EDITUSER = :EDITUSER, URL = :URL, COVER = :COVER, "
                 "PUBLISH_NO = :PUBLISH_NO, BOOK_TYPE_ID = :BOOK_TYPE_ID, BO = :BO\nWHERE\nID = :OLD_ID",
    .deleteSQL = "DELETE FROM BOOK\nWHERE\nID = :OLD_ID",
    .generator = "GEN_BOOK_ID",
    .conditions = {{.name = "В наличии", .text = "items>0"}, {.name = "Свои", .text = "EDITUSER=current_user"}},
    .fields = {{.name = "ID", .label = "№", .readOnly = true},
               {.name = "NAME", .label = "Название"},
               {.name = "AUTHOR", .label = "Автор"},
               {.name = "FULLNAME", .label = "Описание", .readOnly = true},
               {.name = "PUBLISHER", .label = "Издание|Издательство"},
               {.name = "CITY", .label = "Издание|Город"},
               {.name = "PUBLISH_YEAR", .label = "Издание|Год"},
               {.name = "PUBLISH_NO", .label = "Издание|Номер, вид"},
               {.name = "PAGE_COUNT", .label = "Кол-во страниц"},
               {.name = "ROME_PAGECOUNT", .label = "Кол-во страниц|римские"},
               {.name = "STAMP_ID", .hidden = true},
               {.name = "UDK", .label = "Классификаторы|УДК"},
               {.name = "BBK", .label = "Классификаторы|ББК"},
               {.name = "AZ", .label = "Классификаторы|Авторский знак"},
               {.name = "ISBN", .label = "Классификаторы|ISBN"},
               {.name = "KIND", .label = "Вид"},
               {.name = "PRICE", .label = "Цена", .format = "#,##0.00"},
               {.name = "EDITOR", .label = "Редактор"},
               {.name = "SERIA", .label = "Серия"},
               {.name = "EDITUSER", .label = "Изменено"},
               {.name = "URL", .label = "Ссылка в Интернет"},
               {.name = "COVER", .label = "Обложка"},
               {.name = "ITEMS", .label = "Кол-во экземпляров"},
               {.name = "BOOK_TYPE_ID", .hidden = true, .defaultValue = "1"},
               {.name = "BO", .label = "Библиографическое описание"},
               {.name = "EC", .hidden = true, .defaultValue = "1"},
               {.name = "DIS", .label = "Дисциплины", .readOnly = true}},
    .lookups = {{.name = "StampNAME", .label = "Гриф", .key = "STAMP_ID", .list = &kStamps, .listKey = "ID",
                 .result = "NAME", .size = 100},
                {.name = "BookType", .label = "Тип", .key = "BOOK_TYPE_ID", .list = &kBookTypes, .listKey = "ID",
                 .result = "NAME", .size = 50}}};

// Copies of the current edition: posting one re-reads the edition (ITEMS).
const DataSetDef kCopies{
    .name = "fdsBI",
    .source = "dsBI",
    .select = "select * from bi where bi.book_id=:MAS_ID\norder by inv",
    .table = "BI",
    .keys = "INV",
    .insertSQL = "INSERT INTO BI(INV, BOOK_ID, REG_ACT, LEAVE_ACT)\nVALUES(:INV, :BOOK_ID, :REG_ACT, :LEAVE_ACT)",
    .updateSQL = "UPDATE BI SET\nINV = :INV, BOOK_ID = :BOOK_ID, REG_ACT = :REG_ACT, LEAVE_ACT = :LEAVE_ACT\nWHERE\n"
                 "INV = :OLD_INV",
    .master = "fdsBook",
    .masterLinks = "BOOK_ID=ID",
    .fields = {{.name = "INV", .label = "Инв. №"},
               {.name = "BOOK_ID", .hidden = true},
               {.name = "REG_ACT", .hidden = true},
               {.name = "LEAVE_ACT", .hidden = true},
               {.name = "PLACE", .label = "Место хранения"}},
    .lookups = {{.name = "REG", .label = "Акт|регистрации", .key = "REG_ACT", .list = &kRegActs, .listKey = "ID",
                 .result = "NAME", .size = 80},
                {.name = "LEAVE", .label = "Акт|списания", .key = "LEAVE_ACT", .list = &kLeaveActs, .listKey = "ID",
                 .result = "NAME", .size = 80}},
    .OnNewRecord = &TfrmBiblio::fdsBINewRecord,
    .AfterPost = &TfrmBiblio::DetailAfterPost,
    .AfterDelete = &TfrmBiblio::DetailAfterPost};

// Discipline links of the current edition. A new link names no plan: the database gives it the
// newest plan of the discipline, and the insert returns that plan so that the row is re-read by
// its whole key.
const DataSetDef kLinks{
    .name = "fdsDPB",
    .source = "dsDPB",
    .select = "select * from dpb\nwhere dpb.book_id=:id",
    .table = "DPB",
    .keys = "DIS_CODE;PLAN_CODE;BOOK_ID",
    .insertSQL = "INSERT INTO DPB(DIS_CODE, BOOK_ID)\nVALUES(:DIS_CODE, :BOOK_ID)\nreturning PLAN_CODE, CLASS_ID, ORD",
    .updateSQL = "UPDATE DPB SET\nDIS_CODE = :DIS_CODE, BOOK_ID = :BOOK_ID\nWHERE\n"
                 "DIS_CODE = :OLD_DIS_CODE and PLAN_CODE = :OLD_PLAN_CODE and BOOK_ID = :OLD_BOOK_ID",
    .deleteSQL = "DELETE FROM DPB\nWHERE\nDIS_CODE = :OLD_DIS_CODE and PLAN_CODE = :OLD_PLAN_CODE and "
                 "BOOK_ID = :OLD_BOOK_ID",
    .master = "fdsBook",
    .masterLinks = "BOOK_ID=ID",
    .fields = {{.name = "DIS_CODE", .hidden = true},
               {.name = "PLAN_CODE", .hidden = true},
               {.name = "BOOK_ID", .hidden = true},
               {.name = "CLASS_ID", .hidden = true, .defaultValue = "1"},
               {.name = "ORD", .label = "№", .defaultValue = "1"}},
    .lookups = {{.name = "DisName", .label = "Дисциплина", .key = "DIS_CODE", .list = &kDisciplines, .listKey = "CODE",
                 .result = "NAME", .size = 300},
                {.name = "ClassName", .label = "Раздел", .key = "CLASS_ID", .list = &kBookClasses, .listKey = "ID",
                 .result = "NAME", .size = 100}},
    .AfterPost = &TfrmBiblio::DetailAfterPost,
    .AfterDelete = &TfrmBiblio::DetailAfterPost};

// An act's kind is its M value, shown by name through the act types list. A new act is a
// registration act (M = 1) dated today unless changed.
const DataSetDef kActs{
    .name = "fdsACT",
    .source = "dsACT",
    .select = "select * from book_act\norder by date_ desc, n desc",
    .table = "BOOK_ACT",
    .keys = "ID",
    .insertSQL = "INSERT INTO BOOK_ACT(ID, N, Y, DATE_, M, WHENCE)\nVALUES(:ID, :N, :Y, :DATE_, :M, :WHENCE)",
    .updateSQL = "UPDATE BOOK_ACT SET\nN = :N, Y = :Y, DATE_ = :DATE_, M = :M, WHENCE = :WHENCE\nWHERE\nID = :OLD_ID",
    .generator = "GEN_BOOK_ACT_ID",
    .fields = {{.name = "ID", .hidden = true},
               {.name = "N", .label = "№"},
               {.name = "Y", .hidden = true},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy", .defaultExpression = "current_date"},
               {.name = "M", .hidden = true, .defaultValue = "1"},
               {.name = "WHENCE", .label = "Откуда/куда"}},
    .lookups = {{.name = "TYPE", .label = "Тип", .key = "M", .list = &kActTypes, .listKey = "M", .result = "NAME",
                 .size = 50}}};

// Lists every copy with its edition's name. A refresh reads one copy back by inventory number.
// NAME can't be edited, because it comes from the joined BOOK. A new copy gets its edition from
// fdsBIallBeforeInsert and its number from fdsBIallNewRecord.
const DataSetDef kAllCopies{
    .name = "fdsBIall",
    .source = "dsBIall",
    .select = "select bi.inv, name, book_id, place from bi\njoin book on book.id=book_id\norder by inv",
    .refreshWhere = "BI.INV = :OLD_INV",
    .table = "BI",
    .keys = "INV",
    .insertSQL = "INSERT INTO BI(INV, BOOK_ID, PLACE)\nVALUES(:INV, :BOOK_ID, :PLACE)",
    .updateSQL = "UPDATE BI SET\nBOOK_ID = :BOOK_ID, PLACE = :PLACE\nWHERE\nINV = :OLD_INV",
    .fields = {{.name = "INV", .label = "Инв. №"},
               {.name = "NAME", .label = "Название", .readOnly = true},
               {.name = "BOOK_ID", .hidden = true},
               {.name = "PLACE", .label = "Место хранения", .defaultValue = "ОБФ"}},
    .OnNewRecord = &TfrmBiblio::fdsBIallNewRecord,
    .BeforeInsert = &TfrmBiblio::fdsBIallBeforeInsert};

// ---- grids -----------------------------------------------------------------------------------

const EditButtonHandler kBookList = +[](TDBGridEh &grid, TColumnEh *, QWidget *, bool &) {
    // Runs when a column's drop-down is pressed. FillColumnPickList fills that column's pick list,
    // here with no field or table named and an always-true condition.
    FillColumnPickList(&grid, QString(), QString(), false, QStringLiteral(" 1=1 "));
};
const EditButtonHandler kPlaceList = +[](TDBGridEh &grid, TColumnEh *, QWidget *, bool &) {
    // The same for the place of a copy, naming the place column of bi explicitly.
    FillColumnPickList(&grid, QStringLiteral("place"), QStringLiteral("bi"), false, QStringLiteral(" 1=1 "));
};
const EditButtonHandler kFieldEditor = +[](TDBGridEh &grid, TColumnEh *, QWidget *, bool &) {
    // Opens the selected cell's text in a separate editor. The long bibliographic description is
    // edited this way.
    EditSelectedColumnText(&grid);
};
// The text a pick list holds until its drop-down is first pressed and the list is filled.
constexpr const char *kLoading = "загрузка...";
constexpr auto kDropDown = TColumnButtonStyleEh::cbsDropDown;

// Text columns with a pick list offer values when their drop-down is pressed. BO opens the text
// editor instead. FULLNAME is present but hidden.
const GridDef kBookGrid{.name = "DBGridEh1",
                        .dataSet = "fdsBook",
                        .columns = {{.field = "ID", .width = 40},
                                    {.field = "FULLNAME", .hidden = true},
                                    {.field = "NAME", .width = 260},
                                    {.field = "AUTHOR", .width = 140, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "ITEMS", .width = 70},
                                    {.field = "PUBLISHER", .width = 120, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "PUBLISH_YEAR", .width = 44},
                                    {.field = "PAGE_COUNT", .width = 60},
                                    {.field = "StampNAME", .width = 120},
                                    {.field = "UDK", .width = 60, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "BBK", .width = 60, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "AZ", .width = 50, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "ISBN", .width = 100},
                                    {.field = "KIND", .width = 80, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "CITY", .width = 90, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "PRICE", .width = 70},
                                    {.field = "EDITOR", .width = 100, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "SERIA", .width = 100, .pickList = kLoading, .OnEditButtonDown = kBookList},
                                    {.field = "EDITUSER", .width = 80},
                                    {.field = "URL", .width = 120},
                                    {.field = "COVER", .width = 80},
                                    {.field = "BookType", .width = 90},
                                    {.field = "PUBLISH_NO", .width = 100, .pickList = kLoading,
                                     .OnEditButtonDown = kBookList},
                                    {.field = "BO", .width = 120, .button = kDropDown, .OnEditButtonClick = kFieldEditor},
                                    {.field = "DIS", .width = 70},
                                    {.field = "ROME_PAGECOUNT", .width = 60}}};

const GridDef kCopyGrid{.name = "DBGridEh2",
                        .dataSet = "fdsBI",
                        .columns = {{.field = "INV", .width = 70}, {.field = "REG", .width = 200}, {.field = "LEAVE", .width = 200}}};

const GridDef kActGrid{.name = "DBGridEh3",
                       .dataSet = "fdsACT",
                       .columns = {{.field = "N", .width = 60},
                                   {.field = "DATE_", .width = 80},
                                   {.field = "TYPE", .width = 120},
                                   {.field = "WHENCE", .width = 300},
                                   {.field = "ID", .hidden = true}}};

// PLACE offers the places already stored in bi; a new copy's place defaults to "ОБФ".
const GridDef kAllCopyGrid{.name = "DBGridEh4",
                           .dataSet = "fdsBIall",
                           .columns = {{.field = "INV", .width = 80},
                                       {.field = "NAME", .width = 420},
                                       {.field = "PLACE", .width = 100, .pickList = kLoading,
                                        .OnEditButtonDown = kPlaceList}}};

const GridDef kLinkGrid{.name = "DBGridEh5",
                        .dataSet = "fdsDPB",
                        .columns = {{.field = "DisName", .width = 360}, {.field = "ClassName", .width = 160},
                                    {.field = "ORD", .width = 40}}};

// The longest inventory text searched: the rest of a longer text is ignored.
constexpr int kInventoryChars = 11;

// Makes a fixed-height horizontal strip in parent, with a tight layout for buttons and edits. The
// strip is added to parent's layout only when parent already has one.
QWidget *Row(QWidget *parent, const char *name) {
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromUtf8(name));
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// The button takes its text, hint and enabled state from the action. It is appended to row's
// layout, so row must already have one, as every strip from Row has.
QToolButton *ActionButton(QWidget *row, const char *name, TAction *action) {
    auto *b = new QToolButton(row);
    b->setObjectName(QString::fromUtf8(name));
    b->setDefaultAction(action);
    row->layout()->addWidget(b);
    return b;
}

// The hint serves as both the tooltip and the status-bar text.
TAction *MakeAction(QObject *owner, const char *name, const char *caption, const char *hint) {
    auto *a = new TAction(QString::fromLatin1(name), QString::fromUtf8(caption), owner);
    a->setToolTip(QString::fromUtf8(hint));
    a->setStatusTip(QString::fromUtf8(hint));
    return a;
}

} // namespace

// The datasets are created before the navigators and grids that refer to them by name.
TfrmBiblio::TfrmBiblio() {
    setObjectName(QStringLiteral("frmBiblio"));
    setWindowTitle(QStringLiteral("Библиотека"));
    resize(1200, 700);
    fdsBook = AddDataSet(this, kBooks);
    fdsBI = AddDataSet(this, kCopies);
    fdsDPB = AddDataSet(this, kLinks);
    fdsACT = AddDataSet(this, kActs);
    fdsBIall = AddDataSet(this, kAllCopies);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    PageControl1 = Pages(this, "PageControl1");

    // Acts.
    tsActs = AddPage(PageControl1, "tsActs", "Акты");
    DBNavigator3 = AddNavigator(tsActs, "DBNavigator3", "fdsACT");
    DBGridEh3 = AddGrid(tsActs, kActGrid);

    // Editions, and under the current one its copies and discipline links.
    tsBooks = AddPage(PageControl1, "tsBooks", "Книги");
    ToolBar1 = Row(tsBooks, "ToolBar1");
    DBNavigator1 = AddNavigator(ToolBar1, "DBNavigator1", "fdsBook");
    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Введите ISBN для поиска"));
    Edit1->setPlaceholderText(QStringLiteral("ISBN"));
    Edit1->setFixedWidth(140);
    ToolBar1->layout()->addWidget(Edit1);
    static_cast<QHBoxLayout *>(ToolBar1->layout())->addStretch();
    DBGridEh1 = AddGrid(tsBooks, kBookGrid);
    DBGridEh1->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridEh1GetCellParams(g, c, p); };

    PageControl2 = new QTabWidget(this);  // moved into the row-detail panel below
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    tsBookCopies = AddPage(PageControl2, "tsBookCopies", "Акты");
    QWidget *copyBar = Row(tsBookCopies, "ToolBar2");
    DBNavigator2 = AddNavigator(copyBar, "DBNavigator2", "fdsBI");
    SpinEdit1 = new QSpinBox(copyBar);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // One to 100 copies at a time; the value becomes :N in Action1Execute's insert.
    SpinEdit1->setRange(1, 100);
    SpinEdit1->setValue(1);
    copyBar->layout()->addWidget(SpinEdit1);
    Action1 = MakeAction(this, "Action1", "Экземпляры", "Создать несколько экземпляров");
    // The action is enabled or disabled according to the server's insert right on BI.
    Action1->OnExecute = [this](TAction *) { Action1Execute(); };
    RequireServerRight(Action1, TFIBRight::Insert, QStringLiteral("BI"));
    btnCopies = ActionButton(copyBar, "btnCopies", Action1);
    static_cast<QHBoxLayout *>(copyBar->layout())->addStretch();
    DBGridEh2 = AddGrid(tsBookCopies, kCopyGrid);

    tsBookDisciplines = AddPage(PageControl2, "tsBookDisciplines", "Дисциплины");
    QWidget *linkBar = Row(tsBookDisciplines, "ToolBar3");
    aBookRenumber = MakeAction(this, "aBookRenumber", "Перебросить", "Перебросить дисциплины на другую книгу");
    aBookRenumber->OnExecute = [this](TAction *) { aBookRenumberExecute(); };
    aBookRenumber->OnUpdate = [this](TAction *a) { aBookRenumberUpdate(a); };
    // The renumbering is tied to the update right on DPB.BOOK_ID as well as to
    // aBookRenumberUpdate.
    RequireServerRight(aBookRenumber, TFIBRight::Update, QStringLiteral("DPB"), QStringLiteral("BOOK_ID"));
    btnRenumber = ActionButton(linkBar, "btnRenumber", aBookRenumber);
    static_cast<QHBoxLayout *>(linkBar->layout())->addStretch();
    DBGridEh5 = AddGrid(tsBookDisciplines, kLinkGrid);
    // The disciplines tab is the one shown first when the panel opens.
    PageControl2->setCurrentWidget(tsBookDisciplines);
    // Moves PageControl2 into DBGridEh1's row-detail panel under the current edition.
    RowDetail(DBGridEh1, PageControl2, 300);

    // Every copy.
    tsCopies = AddPage(PageControl1, "tsCopies", "Экземпляры");
    QWidget *invBar = Row(tsCopies, "ToolBar4");
    DBNavigator4 = AddNavigator(invBar, "DBNavigator4", "fdsBIall");
    Edit2 = new QLineEdit(invBar);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setPlaceholderText(QStringLiteral("Инв. №"));
    Edit2->setFixedWidth(140);
    invBar->layout()->addWidget(Edit2);
    static_cast<QHBoxLayout *>(invBar->layout())->addStretch();
    DBGridEh4 = AddGrid(tsCopies, kAllCopyGrid);
    // The editions page is shown when the window opens.
    PageControl1->setCurrentWidget(tsBooks);

    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyDown(); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { Edit2KeyDown(); });
    // Both moving in the copy list and switching pages call dsBIallDataChange. That method acts
    // only while the copies page is shown, so switching to it also brings up the current copy's
    // edition.
    connect(fdsBIall, &TpFIBDataSet::currentChanged, this, [this] { dsBIallDataChange(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { dsBIallDataChange(); });

    // The menus merged into the main window's menu bar.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The bar itself is never shown in this window. Its menus carry the tags 590 and 512, the same
    // numbers FormCreate passes to BuildReportMenu.
    MainMenu->setVisible(false);
    miAct = MainMenu->addMenu(QStringLiteral("Акт"));
    miAct->setObjectName(QStringLiteral("miAct"));
    SetTag(miAct->menuAction(), 590);
    miBook = MainMenu->addMenu(QStringLiteral("Книга"));
    miBook->setObjectName(QStringLiteral("miBook"));
    SetTag(miBook->menuAction(), 512);

    // aBookRenumberExecute asks for the target edition through this function and stops when it is
    // unset or returns false. The text starts empty.
    AskEditionNumber = [](QWidget *parent, QString &text) {
        bool ok = false;
        text = QInputDialog::getText(parent, QStringLiteral("Перебросить дисциплины на издание №"),
                                     QStringLiteral("Введите номер издания"), QLineEdit::Normal, text, &ok);
        return ok;
    };
}

TfrmBiblio::~TfrmBiblio() = default;

void TfrmBiblio::FormCreate() {
    // The report menus are filled from the catalogue folders when the window is created. Each item
    // calls N1Click or ActClick.
    BuildReportMenu(miBook, 512, dmCommonData->pFIBDatabase1, [this](QAction *item) { N1Click(item); }, this);
    BuildReportMenu(miAct, 590, dmCommonData->pFIBDatabase1, [this](QAction *item) { ActClick(item); }, this);
    // Only editions are opened here. Edit2KeyDown opens the copy list when it is first needed.
    if (!fdsBook->active())
        fdsBook->open();
}

// ---- finding ---------------------------------------------------------------------------------

void TfrmBiblio::Edit1KeyDown() {
    // A found ISBN moves the edition list to that row and clears the box. Otherwise the text stays
    // in the box and a warning names it.
    const QString isbn = Edit1->text();
    if (fdsBook->locate(QStringLiteral("ISBN"), isbn)) {
        Edit1->clear();
        return;
    }
    MessageDlg(QStringLiteral("Книга с ISBN %1 не найдена.").arg(isbn), TMsgDlgType::mtWarning, QMessageBox::Ok);
}

void TfrmBiblio::Edit2KeyDown() {
    // The text is cut before it is parsed: "123456789012" becomes "12345678901".
    const QString text = Edit2->text().left(kInventoryChars);
    // A text that is no inventory number (not a number, or beyond the column) is simply not found.
    bool ok = false;
    const qlonglong inv = text.trimmed().toLongLong(&ok);
    // The range check keeps the number within a 32-bit int before the cast. "3000000000" parses as
    // a number but is rejected, and it ends as not found.
    if (ok && inv >= std::numeric_limits<qint32>::min() && inv <= std::numeric_limits<qint32>::max()) {
        const QVariant key = int(inv);
        if (!fdsBIall->active())
            fdsBIall->open();
        bool found = fdsBIall->locate(QStringLiteral("INV"), key);
        // A copy made since the list was read (under an edition, several at once, or by another
        // user) is only in the database: the list is read again to show it.
        if (!found && fdsBIall->database()
                          ->queryValue(QStringLiteral("select count(*) from BI where INV = :INV"), {{QStringLiteral("INV"), key}})
                          .toInt() > 0) {
            fdsBIall->reopen();
            // After the reopen the same number is looked for once more. If it is still absent, the
            // warning follows.
            found = fdsBIall->locate(QStringLiteral("INV"), key);
        }
        if (found) {
            Edit2->clear();
            return;
        }
    }
    // Both a text that isn't a number and a number found nowhere end here. The warning shows the
    // text as cut to kInventoryChars.
    MessageDlg(QStringLiteral("Книга с № %1 не найдена.").arg(text), TMsgDlgType::mtWarning, QMessageBox::Ok);
}

void TfrmBiblio::dsBIallDataChange() {
    // Acts only on the copies page, on an existing row in browse state. Inserting or editing a
    // copy therefore doesn't move the editions.
    if (PageControl1->currentWidget() != tsCopies || !fdsBIall->active() || fdsBIall->isEmpty() ||
        fdsBIall->state() != TpFIBDataSet::State::Browse)
        return;
    const QVariant book = fdsBIall->fieldValue(QStringLiteral("BOOK_ID"));
    const QVariant inv = fdsBIall->fieldValue(QStringLiteral("INV"));
    // If the edition is not in the edition list, nothing else is moved.
    if (!fdsBook->locate(QStringLiteral("ID"), book))
        return;
    // Locating the edition makes fdsBI follow it through its master link. Then the copy is found
    // among that edition's copies, and the detail panel is opened on it.
    fdsBI->locate(QStringLiteral("INV"), inv);
    DBGridEh1->OpenRowDetailPanel();
}

// ---- copies and links ------------------------------------------------------------------------

void TfrmBiblio::fdsBINewRecord(TpFIBDataSet &ds) {
    // The inventory number is drawn from GEN_BI_ID when the row is made, so it shows before
    // posting.
    ds.fieldByName(QStringLiteral("INV")).setValue(dmCommonData->pFIBDatabase1->genId(QStringLiteral("GEN_BI_ID")));
}

void TfrmBiblio::fdsBIallBeforeInsert(TpFIBDataSet &ds) {
    // A new copy is one more of the edition of the copy the list stands on.
    const bool onCopy = ds.currentRow() >= 0 && ds.currentRow() < ds.recordCount();
    m_newCopyBook = onCopy                                     ? ds.fieldValue(QStringLiteral("BOOK_ID"))
                    : fdsBook->active() && !fdsBook->isEmpty() ? fdsBook->fieldValue(QStringLiteral("ID"))
                                                               : QVariant();
}

void TfrmBiblio::fdsBIallNewRecord(TpFIBDataSet &ds) {
    fdsBINewRecord(ds);
    // Takes the edition saved by fdsBIallBeforeInsert, because on the new row the list no longer
    // stands on the earlier copy.
    ds.fieldByName(QStringLiteral("BOOK_ID")).setValue(m_newCopyBook);
}

void TfrmBiblio::DetailAfterPost(TpFIBDataSet &) {
    // The edition's ITEMS and DIS are counted by the database.
    if (fdsBook->active() && !fdsBook->isEmpty())
        fdsBook->refreshRecord();
}

void TfrmBiblio::Action1Execute() {
    // Nothing is made without a current edition.
    if (!fdsBook->active() || fdsBook->isEmpty())
        return;
    // Pending edits of the edition and its copies are posted first, so the insert below sees them
    // and the reopen doesn't discard them.
    fdsBook->checkBrowseMode();
    fdsBI->checkBrowseMode();
    const int book = fdsBook->fieldValue(QStringLiteral("ID")).toInt();
    // New copies take the registration act of the current copy. When the edition has no copies
    // yet, they take 0.
    const int act = fdsBI->active() && !fdsBI->isEmpty() ? fdsBI->fieldValue(QStringLiteral("REG_ACT")).toInt() : 0;
    // Exactly the number asked for, in one statement, numbered by the database.
    dmCommonData->pFIBDatabase1->execute(
        QStringLiteral("insert into bi(book_id, reg_act)\n"
                       "with recursive n(k) as (select 1 from rdb$database union all select k + 1 from n where k < :N)\n"
                       "select :BOOK_ID, :REG_ACT from n"),
        {{QStringLiteral("N"), SpinEdit1->value()}, {QStringLiteral("BOOK_ID"), book}, {QStringLiteral("REG_ACT"), act}});
    // The recursive n yields k = 1..N, one inserted row each. With N = 3 it gives 1, 2, 3, so
    // three copies are made. The copies are then read again, back on the copy that was current,
    // and the edition is re-read for its new ITEMS.
    fdsBI->reopenLocate(QStringLiteral("INV"));
    fdsBook->refreshRecord();
}

void TfrmBiblio::aBookRenumberUpdate(TAction *a) {
    // Enabled only while the current edition has at least one discipline link (DIS > 0).
    a->setEnabled(fdsBook->active() && !fdsBook->isEmpty() && fdsBook->fieldByName(QStringLiteral("DIS")).asInteger() > 0);
}

void TfrmBiblio::aBookRenumberExecute() {
    QString text;
    if (!AskEditionNumber || !AskEditionNumber(this, text))
        return;
    bool ok = false;
    // Only a whole number is accepted: " 42 " is trimmed to 42, while "4.2" or an empty text is
    // refused with a message.
    const int target = text.trimmed().toInt(&ok);
    if (!ok) {
        MessageDlg(QStringLiteral("\"%1\" не является целым числом").arg(text), TMsgDlgType::mtError, QMessageBox::Ok);
        return;
    }
    const int book = fdsBook->fieldValue(QStringLiteral("ID")).toInt();
    try {
        // All links of the current edition move in one statement. If it fails, the error is shown
        // and the lists are left as they were read.
        dmCommonData->pFIBDatabase1->execute(QStringLiteral("update DPB set BOOK_ID = :TARGET where BOOK_ID = :BOOK_ID"),
                                             {{QStringLiteral("TARGET"), target}, {QStringLiteral("BOOK_ID"), book}});
    } catch (const std::exception &e) {
        ShowException(e, this);
        return;
    }
    // The links now belong to the target, so the current edition's links are read again.
    fdsDPB->reopen();
    // Both editions' DIS change: the list is read again where it stands.
    fdsBook->reopenLocate(QStringLiteral("ID"));
    MessageDlg(QStringLiteral("Дисциплины переброшены"), TMsgDlgType::mtInformation, QMessageBox::Ok);
}

// ---- colours and documents -------------------------------------------------------------------

void TfrmBiblio::DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &params) {
    // Edition cells get only the common colouring of BaseGridCellParams.
    BaseGridCellParams(grid, params, column);
}

void TfrmBiblio::N1Click(QAction *item) {
    TfrxReport *report = dmCommonData->frxReport1;
    // The catalogue report chosen in the menu is loaded, then given the current edition and copy
    // as variables before it is shown.
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    const int book = fdsBook->active() && !fdsBook->isEmpty() ? fdsBook->fieldValue(QStringLiteral("ID")).toInt() : 0;
    // The copy number is passed only while the row-detail panel is open and a copy exists.
    // Otherwise 0 is passed, and so is 0 when there is no edition.
    const int inv = DBGridEh1->RowDetailPanel().Visible() && fdsBI->active() && !fdsBI->isEmpty()
                        ? fdsBI->fieldValue(QStringLiteral("INV")).toInt()
                        : 0;
    report->setVariable(QStringLiteral("книга"), book);
    report->setVariable(QStringLiteral("Инвентарный"), inv);
    report->ShowReport();
}

void TfrmBiblio::ActClick(QAction *item) {
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    // 0 is passed when there is no act.
    const int act = fdsACT->active() && !fdsACT->isEmpty() ? fdsACT->fieldValue(QStringLiteral("ID")).toInt() : 0;
    report->setVariable(QStringLiteral("Акт"), act);
    report->ShowReport();
}

bool TfrmBiblio::LocateRecord(const QString &table, const QVariantList &key) {
    // Only BOOK rows can be located, by searching the key in fdsBook's ID. Any other table returns
    // false without a search.
    return table == QLatin1String("BOOK") && LocateShowing(fdsBook, QStringLiteral("ID"), key);
}
