/*
 * Builds the order picker: a read-only data set listing each order with its unit's acronym, a grid
 * over it, and OK and Cancel buttons on a borderless dialog. The constructor opens the data set,
 * so LocateOrder and the three getters can be called as soon as it returns. The getters read the
 * current row and give a null QVariant when nothing is listed.
 */
#include "dOrder.h"

#include "TpFIBDataSet.h"
#include "kwModuleDef.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace kw;

// Sorted by unit, then newest year, then highest number within the year. The inner join lists only
// orders whose UNIT_ID has a unit row. UNIT_ID stays in the data set though hidden, since
// LocateOrder and UnitId read it.
const DataSetDef kOrders{
    .name = "pFIBDataSet1",
    .source = "DataSource1",
    .select = "SELECT\n    UNIT_id,\n    unit.acronym,\n    order_.ID,\n    YEAR_,\n    DATE_,\n    TITLE\nFROM\n    ORDER_ \n"
              "join unit on (unit.id=unit_id)\n    order by unit_id, year_ desc, id desc",
    .readOnly = true,
    .fields = {{.name = "UNIT_ID", .hidden = true}, {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy"}}};

const GridDef kGrid{.name = "DBGridEh1",
                    .dataSet = "pFIBDataSet1",
                    .multiTitle = true,
                    .readOnly = true,
                    .width = 257,
                    .columns = {{.field = "ACRONYM", .width = 44, .title = "Фак-т", .hideDuplicates = true},
                                {.field = "ID", .width = 44, .title = "Приказ|№"},
                                {.field = "DATE_", .width = 76, .title = "Приказ|дата"},
                                {.field = "YEAR_", .width = 40, .title = "Приказ|год"},
                                {.field = "TITLE", .width = 200, .title = "Название"}}};

} // namespace

TdOrder::TdOrder(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dOrder"));
    resize(345, 270);
    // The data set is added before the grid, whose definition names it.
    pFIBDataSet1 = AddDataSet(this, kOrders);
    DataSource1 = SourceOf(pFIBDataSet1);

    // The grid on the left, OK and Cancel on the right: 2 + 257 + 4 + 80 + 2 = 345 pixels.
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(4);
    DBGridEh1 = AddGrid(this, kGrid);
    auto *buttons = new QVBoxLayout;
    lay->addLayout(buttons);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    for (auto [button, name] : {std::pair{BitBtn1, "BitBtn1"}, std::pair{BitBtn2, "BitBtn2"}}) {
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedWidth(80);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on an order chooses it, as OK does.
    DBGridEh1->OnDblClick = [this](TDBGridEh &) { accept(); };

    // Opened last, once the grid and buttons exist; a caller's LocateOrder needs the rows loaded.
    pFIBDataSet1->open();
}

TdOrder::~TdOrder() = default;

bool TdOrder::LocateOrder(const QVariant &id, const QVariant &unitId, const QVariant &year) {
    // A null part of the key fails at once and leaves the current row where it is.
    if (id.isNull() || unitId.isNull() || year.isNull())
        return false;
    return pFIBDataSet1->locate(QStringLiteral("ID;UNIT_ID;YEAR_"), {id, unitId, year});
}

QVariant TdOrder::OrderId() const {
    // An empty list gives a null value, so after OK the caller can tell that no order was chosen.
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("ID"));
}

QVariant TdOrder::UnitId() const {
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("UNIT_ID"));
}

QVariant TdOrder::OrderYear() const {
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("YEAR_"));
}
