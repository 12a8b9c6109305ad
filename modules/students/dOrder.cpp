#include "dOrder.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "data.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TdOrder::TdOrder(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dOrder"));
    resize(345, 270);

    pFIBDataSet1 = new TpFIBDataSet(this);
    pFIBDataSet1->setObjectName(QStringLiteral("pFIBDataSet1"));
    pFIBDataSet1->setDatabase(dmCommonData->pFIBDatabase1);
    pFIBDataSet1->setSelectSQL(QStringLiteral("SELECT\n    UNIT_id,\n    unit.acronym,\n    order_.ID,\n    YEAR_,\n"
                                              "    DATE_,\n    TITLE\nFROM\n    ORDER_ \njoin unit on (unit.id=unit_id)\n"
                                              "    order by unit_id, year_ desc, id desc"));
    pFIBDataSet1->fieldDef(QStringLiteral("UNIT_ID")).setVisible(false);
    TFIBField &date = pFIBDataSet1->fieldDef(QStringLiteral("DATE_"));
    date.setDisplayLabel(QStringLiteral("Дата"));
    date.setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    pFIBDataSet1->setReadOnly(true);
    DataSource1 = new TDataSource(pFIBDataSet1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(4);
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFixedWidth(257);
    DBGridEh1->SetDataSource(DataSource1);
    DBGridEh1->SetUseMultiTitle(true);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->IncSearch = true;
    DBGridEh1->AllowInsert = false;
    DBGridEh1->AllowEdit = false;
    DBGridEh1->AllowDelete = false;
    struct Col {
        const char *field;
        const char *title;
        int width;
    };
    const Col cols[] = {{"ACRONYM", "Фак-т", 44},     {"ID", "Приказ|№", 44},       {"DATE_", "Приказ|дата", 76},
                        {"YEAR_", "Приказ|год", 40}, {"TITLE", "Название", 200}};
    for (const Col &c : cols) {
        TColumnEh *col = DBGridEh1->Columns().Add(QString::fromLatin1(c.field));
        col->Title().Caption = QString::fromUtf8(c.title);
        col->SetWidth(c.width);
    }
    DBGridEh1->Columns().ColumnByName(QStringLiteral("ACRONYM"))->HideDuplicates = true;
    lay->addWidget(DBGridEh1);

    auto *buttons = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // 2 + 257 + 4 + 80 + 2 = 345 pixels.
    BitBtn1->setFixedWidth(80);
    BitBtn2->setFixedWidth(80);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on an order chooses it, as OK does.
    DBGridEh1->OnDblClick = [this](TDBGridEh &) { accept(); };

    pFIBDataSet1->open();
}

TdOrder::~TdOrder() = default;

bool TdOrder::LocateOrder(const QVariant &id, const QVariant &unitId, const QVariant &year) {
    if (id.isNull() || unitId.isNull() || year.isNull())
        return false;
    return pFIBDataSet1->locate(QStringLiteral("ID;UNIT_ID;YEAR_"), {id, unitId, year});
}

QVariant TdOrder::OrderId() const {
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("ID"));
}

QVariant TdOrder::UnitId() const {
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("UNIT_ID"));
}

QVariant TdOrder::OrderYear() const {
    return pFIBDataSet1->isEmpty() ? QVariant() : pFIBDataSet1->fieldValue(QStringLiteral("YEAR_"));
}
