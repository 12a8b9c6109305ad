/*
 * Defines the orders window: the orders data set is the master and the movement data set is its
 * detail, linked on ID, UNIT_ID and YEAR_. Each data set has a grid and a navigator in one of two
 * boxes split side by side. Two handlers guard the data. Before an insert, fdsOrderBeforePost
 * fills the hidden YEAR_. Before an item is added, fdsMovementBeforeInsert makes sure a stored
 * order exists. LocateRecord lets other windows jump to an order by its three-part key.
 */
#include "Order.h"

#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "clock.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwUtils.h"

#include <QDate>
#include <QGroupBox>

// A QPointer turns to nullptr by itself once the window it points to is destroyed.
QPointer<TfrmOrder> frmOrder;

namespace {

using namespace kw;

// Orders are sorted by unit first, then date and number. Fak shows the unit's ACRONYM through the
// UNIT_ID lookup. YEAR_ stays hidden because fdsOrderBeforePost fills it.
const DataSetDef kOrders{
    .name = "fdsOrder",
    .source = "DataSource1",
    .select = "SELECT\n    *\nfrom order_\norder by unit_id,  date_, id",
    .table = "ORDER_",
    .keys = "ID;YEAR_;UNIT_ID",
    .fields = {{.name = "ID", .label = "№"},
               {.name = "UNIT_ID", .hidden = true},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy", .defaultExpression = "current_date"},
               {.name = "TITLE", .label = "Заголовок"},
               {.name = "YEAR_", .label = "Год", .hidden = true}},
    .lookups = {{.name = "Fak", .label = "Факультет", .key = "UNIT_ID", .list = &lists::Units, .listKey = "ID",
                 .result = "ACRONYM", .size = 10}},
    .BeforePost = &TfrmOrder::fdsOrderBeforePost};

// The select takes the current order's ID, UNIT_ID and YEAR_ as parameters, so only that order's
// items are read. The detail key adds STUDENT_ID and TYPE_, so the same student can appear once
// for each kind of action.
const DataSetDef kItems{
    .name = "fdsMovement",
    .source = "DataSource2",
    .select = "SELECT\n    ORDER_id,\n    UNIT_ID,\n    STUDENT_ID,\n    TYPE_,\n    INFO, order_year\nFROM\n    MOVEMENT \n"
              "where order_id=:id\nand unit_id=:MAS_UNIT_ID\nand order_year=:MAS_YEAR_",
    .table = "MOVEMENT",
    .keys = "ORDER_ID;UNIT_ID;ORDER_YEAR;STUDENT_ID;TYPE_",
    // A new item belongs to the current order.
    .master = "fdsOrder",
    .masterLinks = "ORDER_ID=ID;UNIT_ID=UNIT_ID;ORDER_YEAR=YEAR_",
    // The same text as the movements of the payments window.
    .fields = {{.name = "INFO", .label = "Дополнительная информация"}},
    .lookups = {{.name = "FIO", .label = "Фамилия И.О.", .key = "STUDENT_ID", .list = &lists::StudentNames,
                 .listKey = "ID", .result = "FIO", .size = 100},
                {.name = "MovStr", .label = "Действие", .key = "TYPE_", .list = &lists::MovementTypes, .listKey = "ID",
                 .result = "NAME", .size = 100}},
    .BeforeInsert = &TfrmOrder::fdsMovementBeforeInsert};

// hideDuplicates on Fak works with the unit-first sort: the acronym shows once at the top of each
// run of one unit's orders.
const GridDef kOrderGrid{.name = "DBGridEh1",
                         .dataSet = "fdsOrder",
                         .columns = {{.field = "Fak", .width = 44, .hideDuplicates = true},
                                     {.field = "ID", .width = 40},
                                     {.field = "DATE_", .width = 78},
                                     {.field = "TITLE", .width = 160}}};

// FIO and MovStr are lookups: the grid shows the student's name and the action's NAME, while the
// rows store STUDENT_ID and TYPE_.
const GridDef kItemGrid{.name = "DBGridEh2",
                        .dataSet = "fdsMovement",
                        .columns = {{.field = "FIO", .width = 112},
                                    {.field = "MovStr", .width = 180},
                                    // The texts already used in MOVEMENT.INFO, read anew on every press.
                                    {.field = "INFO",
                                     .width = 200,
                                     .button = TColumnButtonStyleEh::cbsDropDown,
                                     .OnEditButtonDown = &Autolist}}};

} // namespace

// The data sets are added before the navigators and grids that refer to them by the names
// "fdsOrder" and "fdsMovement".
TfrmOrder::TfrmOrder() {
    setObjectName(QStringLiteral("frmOrder"));
    resize(1000, 600);
    fdsOrder = AddDataSet(this, kOrders);
    fdsMovement = AddDataSet(this, kItems);

    // Orders on the left, 233 pixels wide; the items behind a splitter.
    GroupBox1 = CaptionBox(this, "GroupBox1", "Приказы");
    GroupBox2 = CaptionBox(this, "GroupBox2", "Пункты приказа");
    // Fixed::First keeps the orders box at 233 pixels when the window is resized, and the items
    // box takes the rest.
    Splitter1 = SplitFixed(this, "Splitter1", GroupBox1, GroupBox2, Fixed::First, 233);
    DBNavigator1 = AddNavigator(GroupBox1, "DBNavigator1", "fdsOrder");
    DBGridEh1 = AddGrid(GroupBox1, kOrderGrid);
    DBNavigator2 = AddNavigator(GroupBox2, "DBNavigator2", "fdsMovement");
    DBGridEh2 = AddGrid(GroupBox2, kItemGrid);
}

TfrmOrder::~TfrmOrder() = default;

// Runs only for a new record, so editing an order never changes its year. Example: a DATE_ of
// 15.03.2024 gives YEAR_ 2024. With no date and no year, today's year is used. With no date but a
// year already set, that year is kept.
void TfrmOrder::fdsOrderBeforePost(TpFIBDataSet &ds) {
    if (ds.state() != TpFIBDataSet::State::Insert)
        return;
    // The year of a new order is the year of its date (the grid has no column for it).
    TFIBField &date = ds.fieldByName(QStringLiteral("DATE_"));
    TFIBField &year = ds.fieldByName(QStringLiteral("YEAR_"));
    if (!date.isNull())
        year.setValue(date.asDate().year());
    else if (year.isNull())
        year.setValue(kalmora::clock::today().year());
}

// The order is posted first, so its key fields are stored before an item refers to them. If no
// order is open or the list is empty, the handler throws with a message asking the user to choose
// or add an order.
void TfrmOrder::fdsMovementBeforeInsert(TpFIBDataSet &) {
    // An item needs a stored order: a new order is posted first, and without one there is none.
    if (fdsOrder->isEditing())
        fdsOrder->post();
    if (!fdsOrder->active() || fdsOrder->isEmpty())
        throw EDatabaseError(QStringLiteral("Сначала выберите или добавьте приказ"));
}

// Only ORDER_ is handled, and any other table gives false. The key values must come in the order
// ID, YEAR_, UNIT_ID.
bool TfrmOrder::LocateRecord(const QString &table, const QVariantList &key) {
    return table == QLatin1String("ORDER_") && LocateShowing(fdsOrder, QStringLiteral("ID;YEAR_;UNIT_ID"), key);
}
