#include "Order.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "data.h"
#include "kwUtils.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmOrder> frmOrder;

namespace {

TpFIBDataSet *lookupList(QObject *owner, const char *name, const char *sql) {
    auto *ds = new TpFIBDataSet(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setDatabase(dmCommonData->pFIBDatabase1);
    ds->setSelectSQL(QString::fromUtf8(sql));
    ds->setFetchBlockSize(0);
    return ds;
}

// A group box with a navigator (First, Prior, Next, Last, Insert, Delete, Post) over a grid.
QGroupBox *makeBox(QWidget *parent, const char *name, const QString &caption, TDataSource *source,
                   const char *navigatorName, TDBNavigator *&navigator, const char *gridName, TDBGridEh *&grid) {
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    navigator = new TDBNavigator(box);
    navigator->setObjectName(QString::fromLatin1(navigatorName));
    navigator->SetDataSource(source);
    for (auto b : {TDBNavigator::nbEdit, TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
        navigator->Button(b)->setVisible(false);
    navigator->setFixedSize(7 * 26, 25);
    l->addWidget(navigator, 0, Qt::AlignLeft);
    grid = new TDBGridEh(box);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetDataSource(source);
    l->addWidget(grid, 1);
    return box;
}

} // namespace

TfrmOrder::TfrmOrder() {
    setObjectName(QStringLiteral("frmOrder"));
    resize(1000, 600);
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;

    fdsUnit = lookupList(this, "fdsUnit",
                         "SELECT\n    ID,\n    PARENT_ID,\n    ACRONYM,\n    NAME,\n    PATH\nFROM\n    UNIT \n"
                         "where ACRONYM is not null");
    fdsStudents = lookupList(this, "fdsStudents",
                             "SELECT id,\n    f||' '||i||' '||o FIO\nFROM\n    student\norder by f,i,o");
    fdsMovType = lookupList(this, "fdsMovType", "SELECT\n    ID,\n    NAME\nFROM\n    DIC$MOVEMENT ");

    // Orders.
    fdsOrder = new TpFIBDataSet(this);
    fdsOrder->setObjectName(QStringLiteral("fdsOrder"));
    fdsOrder->setDatabase(db);
    fdsOrder->setSelectSQL(QStringLiteral("SELECT\n    *\nfrom order_\norder by unit_id,  date_, id"));
    fdsOrder->autoUpdateOptions().UpdateTableName = QStringLiteral("ORDER_");
    fdsOrder->autoUpdateOptions().KeyFields = QStringLiteral("ID;YEAR_;UNIT_ID");
    fdsOrder->fieldDef(QStringLiteral("ID")).setDisplayLabel(QStringLiteral("№"));
    fdsOrder->fieldDef(QStringLiteral("UNIT_ID")).setVisible(false);
    TFIBField &date = fdsOrder->fieldDef(QStringLiteral("DATE_"));
    date.setDisplayLabel(QStringLiteral("Дата"));
    date.setDefaultExpression(QStringLiteral("current_date"));
    date.setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    fdsOrder->fieldDef(QStringLiteral("TITLE")).setDisplayLabel(QStringLiteral("Заголовок"));
    TFIBField &year = fdsOrder->fieldDef(QStringLiteral("YEAR_"));
    year.setDisplayLabel(QStringLiteral("Год"));
    year.setVisible(false);
    fdsOrder->addLookupField(QStringLiteral("Fak"), TFieldType::ftString, QStringLiteral("UNIT_ID"), fdsUnit,
                             QStringLiteral("ID"), QStringLiteral("ACRONYM"), 10)
        .setDisplayLabel(QStringLiteral("Факультет"));
    fdsOrder->BeforePost = [this](TpFIBDataSet &ds) { fdsOrderBeforePost(ds); };

    // Items of the current order.
    fdsMovement = new TpFIBDataSet(this);
    fdsMovement->setObjectName(QStringLiteral("fdsMovement"));
    fdsMovement->setDatabase(db);
    fdsMovement->setSelectSQL(QStringLiteral("SELECT\n    ORDER_id,\n    UNIT_ID,\n    STUDENT_ID,\n    TYPE_,\n"
                                             "    INFO, order_year\nFROM\n    MOVEMENT \nwhere order_id=:id\n"
                                             "and unit_id=:MAS_UNIT_ID\nand order_year=:MAS_YEAR_"));
    fdsMovement->setMaster(fdsOrder);
    // A new item belongs to the current order.
    fdsMovement->setMasterLinks(
        {QStringLiteral("ORDER_ID=ID"), QStringLiteral("UNIT_ID=UNIT_ID"), QStringLiteral("ORDER_YEAR=YEAR_")});
    fdsMovement->autoUpdateOptions().UpdateTableName = QStringLiteral("MOVEMENT");
    fdsMovement->autoUpdateOptions().KeyFields = QStringLiteral("ORDER_ID;UNIT_ID;STUDENT_ID;TYPE_;ORDER_YEAR");
    fdsMovement->addLookupField(QStringLiteral("FIO"), TFieldType::ftString, QStringLiteral("STUDENT_ID"),
                                fdsStudents, QStringLiteral("ID"), QStringLiteral("FIO"), 100)
        .setDisplayLabel(QStringLiteral("Фамилия И.О."));
    fdsMovement->addLookupField(QStringLiteral("MovStr"), TFieldType::ftString, QStringLiteral("TYPE_"), fdsMovType,
                                QStringLiteral("ID"), QStringLiteral("NAME"), 100)
        .setDisplayLabel(QStringLiteral("Действие"));
    // The same text as the movements of the payments window.
    fdsMovement->fieldDef(QStringLiteral("INFO")).setDisplayLabel(QStringLiteral("Дополнительная информация"));
    fdsMovement->BeforeInsert = [this](TpFIBDataSet &ds) { fdsMovementBeforeInsert(ds); };

    DataSource1 = new TDataSource(fdsOrder, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource2 = new TDataSource(fdsMovement, this);
    DataSource2->setObjectName(QStringLiteral("DataSource2"));

    // Layout: orders on the left, 233 pixels wide; the items behind a splitter.
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    lay->addWidget(Splitter1);
    GroupBox1 = makeBox(Splitter1, "GroupBox1", QStringLiteral("Приказы"), DataSource1, "DBNavigator1",
                        DBNavigator1, "DBGridEh1", DBGridEh1);
    GroupBox2 = makeBox(Splitter1, "GroupBox2", QStringLiteral("Пункты приказа"), DataSource2, "DBNavigator2",
                        DBNavigator2, "DBGridEh2", DBGridEh2);
    Splitter1->addWidget(GroupBox1);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({233, width() - 233});

    TColumnEh *fak = DBGridEh1->Columns().Add(QStringLiteral("Fak"));
    fak->HideDuplicates = true;
    fak->SetWidth(44);
    DBGridEh1->Columns().Add(QStringLiteral("ID"))->SetWidth(40);
    DBGridEh1->Columns().Add(QStringLiteral("DATE_"))->SetWidth(78);
    DBGridEh1->Columns().Add(QStringLiteral("TITLE"))->SetWidth(160);

    DBGridEh2->Columns().Add(QStringLiteral("FIO"))->SetWidth(112);
    DBGridEh2->Columns().Add(QStringLiteral("MovStr"))->SetWidth(180);
    TColumnEh *info = DBGridEh2->Columns().Add(QStringLiteral("INFO"));
    info->SetWidth(200);
    info->ButtonStyle = TColumnButtonStyleEh::cbsDropDown;
    // The drop-down lists the texts already used in MOVEMENT.INFO, read anew on every press.
    info->OnEditButtonDown = Autolist;
}

TfrmOrder::~TfrmOrder() = default;

void TfrmOrder::fdsOrderBeforePost(TpFIBDataSet &ds) {
    if (ds.state() != TpFIBDataSet::State::Insert)
        return;
    // The year of a new order is the year of its date (the grid has no column for it).
    TFIBField &date = ds.fieldByName(QStringLiteral("DATE_"));
    TFIBField &year = ds.fieldByName(QStringLiteral("YEAR_"));
    if (!date.isNull())
        year.setValue(date.asDate().year());
    else if (year.isNull())
        year.setValue(QDate::currentDate().year());
}

void TfrmOrder::fdsMovementBeforeInsert(TpFIBDataSet &) {
    // An item needs a stored order: a new order is posted first, and without one there is none.
    if (fdsOrder->isEditing())
        fdsOrder->post();
    if (!fdsOrder->active() || fdsOrder->isEmpty())
        throw EDatabaseError(QStringLiteral("Сначала выберите или добавьте приказ"));
}
