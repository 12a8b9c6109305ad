#include "Group.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "messages.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

QPointer<TfrmGroup> frmGroup;

namespace {

const char *const kGroupSelect =
    "SELECT sg.*, \nsfp.pay kontract\n FROM STUDENT_GROUP sg\n"
    "left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)\n"
    "left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year\n"
    "and sfp.duration=sg.duration and sfp.city=sg.city)\norder by code";

// The select with the refresh condition of one row, as the access layer ANDs conditions in.
const char *const kGroupRefresh =
    "SELECT sg.*, \nsfp.pay kontract\n FROM STUDENT_GROUP sg\n"
    "left join start_year sy on (sy.year_no=sg.start_year and sy.duration=sg.duration)\n"
    "left join spec_form_pay sfp on (sfp.spec=sg.spec and sfp.form=sg.form and sfp.shool_year=sy.school_year\n"
    "and sfp.duration=sg.duration and sfp.city=sg.city)\nwhere (SG.CODE = :OLD_CODE)\norder by code";

// Writes of STUDENT_GROUP; "NO" and "OFFSET" are quoted names. Only the modified columns are written.
const char *const kGroupInsert =
    "INSERT INTO STUDENT_GROUP(STREAM_CODE, CODE, SPEC, FORM, START_YEAR, \"NO\", CITY, MAX_COUNT, DURATION, "
    "\"OFFSET\", ST_COUNT, START_DATE, STOP_DATE, SDO)\n"
    "VALUES (:STREAM_CODE, :CODE, :SPEC, :FORM, :START_YEAR, :NO, :CITY, :MAX_COUNT, :DURATION, :OFFSET, "
    ":ST_COUNT, :START_DATE, :STOP_DATE, :SDO)";
const char *const kGroupUpdate =
    "UPDATE STUDENT_GROUP SET STREAM_CODE = :STREAM_CODE, CODE = :CODE, SPEC = :SPEC, FORM = :FORM, "
    "START_YEAR = :START_YEAR, \"NO\" = :NO, CITY = :CITY, MAX_COUNT = :MAX_COUNT, DURATION = :DURATION, "
    "\"OFFSET\" = :OFFSET, ST_COUNT = :ST_COUNT, START_DATE = :START_DATE, STOP_DATE = :STOP_DATE, SDO = :SDO "
    "WHERE CODE = :OLD_CODE";
const char *const kGroupDelete = "DELETE FROM STUDENT_GROUP WHERE CODE = :OLD_CODE";

const char *const kContractSelect =
    "SELECT\n    SPEC,\n    FORM,\n    PAY,\n    SHOOL_YEAR,\n    DURATION,\n    CITY\nFROM\n    SPEC_FORM_PAY\n"
    "    order by spec, form, shool_year";

TpFIBDataSet *lookupList(QObject *owner, const char *name, const char *sql) {
    auto *ds = new TpFIBDataSet(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setDatabase(dmCommonData->pFIBDatabase1);
    ds->setSelectSQL(QString::fromUtf8(sql));
    ds->setFetchBlockSize(0);
    return ds;
}

TDBGridEh *makeGrid(QWidget *parent, const char *name, TDataSource *source) {
    auto *g = new TDBGridEh(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetDataSource(source);
    return g;
}

QGroupBox *makeBox(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QGroupBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    return b;
}

} // namespace

TfrmGroup::TfrmGroup() {
    setObjectName(QStringLiteral("frmGroup"));
    resize(1100, 600);
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;

    // Lookup lists (opened by the base with the window's other datasets).
    fdsSpec = lookupList(this, "fdsSpec",
                         "select short_name, spec_name from dic$spec\nwhere short_name is not null\n"
                         "order by short_name||'*'");
    fdsForm = lookupList(this, "fdsForm", "select * from dic$form\norder by 1");
    fdsDuration = lookupList(this, "fdsDuration", "SELECT\n    CODE,\n    NAME\nFROM\n    DIC$DURATION \norder by ord");
    fdsCity = lookupList(this, "fdsCity", "select * from dic$city  order by 1");
    fdsCity->fieldDef(QStringLiteral("CODE")).setSize(2);
    fdsCity->fieldDef(QStringLiteral("NAME")).setSize(30);

    // Groups.
    dsGroup = new TpFIBDataSet(this);
    dsGroup->setObjectName(QStringLiteral("dsGroup"));
    dsGroup->setDatabase(db);
    dsGroup->setSelectSQL(QString::fromUtf8(kGroupSelect));
    dsGroup->setRefreshSQL(QString::fromUtf8(kGroupRefresh));
    dsGroup->setInsertSQL(QString::fromUtf8(kGroupInsert));
    dsGroup->setUpdateSQL(QString::fromUtf8(kGroupUpdate));
    dsGroup->setDeleteSQL(QString::fromUtf8(kGroupDelete));
    dsGroup->autoUpdateOptions().UpdateTableName = QStringLiteral("STUDENT_GROUP");
    dsGroup->autoUpdateOptions().KeyFields = QStringLiteral("CODE");
    dsGroup->autoUpdateOptions().UpdateOnlyModifiedFields = true;
    dsGroup->conditions().add(QStringLiteral("Обучающиеся"), QStringLiteral("st_count>0"), true);
    auto label = [](TpFIBDataSet *ds, const char *field, const char *caption) -> TFIBField & {
        TFIBField &f = ds->fieldDef(QString::fromLatin1(field));
        f.setDisplayLabel(QString::fromUtf8(caption));
        return f;
    };
    label(dsGroup, "STREAM_CODE", "Поток").setReadOnly(true);
    label(dsGroup, "CODE", "Группа");
    label(dsGroup, "SPEC", "Специальность");
    label(dsGroup, "FORM", "Форма");
    label(dsGroup, "START_YEAR", "Год набора");
    TFIBField &no = label(dsGroup, "NO", "Номер");
    no.OnValidate = [](TFIBField &f) {
        if (f.isNull())
            return;
        const int v = f.asInteger();
        if (v < 1 || v > 10)
            throw EDatabaseError(
                QStringLiteral("%1 не является допустимым значением для поля '%2'. Допустимый диапазон от 1 до 10")
                    .arg(v)
                    .arg(f.displayLabel()));
    };
    label(dsGroup, "CITY", "Город");
    label(dsGroup, "ST_COUNT", "Кол-во студентов").setReadOnly(true);
    label(dsGroup, "DURATION", "Продолжительность");
    // The fee comes from the join: shown, never written.
    TFIBField &kontract = label(dsGroup, "KONTRACT", "Сумма");
    kontract.setDisplayFormat(QStringLiteral("#,##0"));
    kontract.setReadOnly(true);
    label(dsGroup, "OFFSET", "С весны").setDefaultExpression(QStringLiteral("0"));
    label(dsGroup, "START_DATE", "Начало обучения").setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    label(dsGroup, "STOP_DATE", "Окончание обучения").setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    label(dsGroup, "SDO", "СДО").setDefaultExpression(QStringLiteral("0"));
    dsGroup->fieldDef(QStringLiteral("MAX_COUNT")).setVisible(false);
    dsGroup->addLookupField(QStringLiteral("SpecName"), TFieldType::ftString, QStringLiteral("SPEC"), fdsSpec,
                            QStringLiteral("SHORT_NAME"), QStringLiteral("SHORT_NAME"), 3)
        .setDisplayLabel(QStringLiteral("Акроним"));
    dsGroup->addLookupField(QStringLiteral("FormStr"), TFieldType::ftString, QStringLiteral("FORM"), fdsForm,
                            QStringLiteral("ID"), QStringLiteral("NAME"), 50)
        .setDisplayLabel(QStringLiteral("Форма обучения"));
    dsGroup->addLookupField(QStringLiteral("DurationName"), TFieldType::ftString, QStringLiteral("DURATION"),
                            fdsDuration, QStringLiteral("CODE"), QStringLiteral("NAME"), 50)
        .setDisplayLabel(QStringLiteral("Продолжительность"));
    dsGroup->addLookupField(QStringLiteral("SityStr"), TFieldType::ftString, QStringLiteral("CITY"), fdsCity,
                            QStringLiteral("CODE"), QStringLiteral("NAME"), 30)
        .setDisplayLabel(QStringLiteral("Место, условия"));
    dsGroup->addCalculatedField(QStringLiteral("SumPay"), TFieldType::ftInteger)
        .setDisplayLabel(QStringLiteral("Расчетная сумма"));
    dsGroup->OnNewRecord = [this](TpFIBDataSet &ds) { dsGroupNewRecord(ds); };
    dsGroup->AfterPost = [this](TpFIBDataSet &ds) { dsGroupAfterPost(ds); };
    dsGroup->OnCalcFields = [this](TpFIBDataSet &ds) { dsGroupCalcFields(ds); };

    // Fees.
    fdsContract = new TpFIBDataSet(this);
    fdsContract->setObjectName(QStringLiteral("fdsContract"));
    fdsContract->setDatabase(db);
    fdsContract->setSelectSQL(QString::fromUtf8(kContractSelect));
    fdsContract->autoUpdateOptions().UpdateTableName = QStringLiteral("SPEC_FORM_PAY");
    fdsContract->autoUpdateOptions().KeyFields = QStringLiteral("SPEC;FORM;SHOOL_YEAR;DURATION;CITY");
    label(fdsContract, "SPEC", "Специальность");
    label(fdsContract, "FORM", "Форма");
    label(fdsContract, "SHOOL_YEAR", "Курс");
    label(fdsContract, "DURATION", "Условия");
    label(fdsContract, "CITY", "Город");
    label(fdsContract, "PAY", "Сумма").setDisplayFormat(QStringLiteral("#,##0.00"));
    fdsContract->addLookupField(QStringLiteral("SpecName"), TFieldType::ftString, QStringLiteral("SPEC"), fdsSpec,
                                QStringLiteral("SHORT_NAME"), QStringLiteral("SHORT_NAME"), 3)
        .setDisplayLabel(QStringLiteral("Акроним"));
    fdsContract->OnNewRecord = [this](TpFIBDataSet &ds) { fdsContractNewRecord(ds); };
    auto posted = [this](TpFIBDataSet &ds) {
        if (!ds.autoCommit())
            setContractPending(true);
    };
    fdsContract->AfterPost = posted;
    fdsContract->AfterDelete = posted;

    DataSource3 = new TDataSource(dsGroup, this);
    DataSource3->setObjectName(QStringLiteral("DataSource3"));
    DataSource1 = new TDataSource(fdsContract, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    // Layout: groups on the left, filling; fees on the right behind a splitter.
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    lay->addWidget(Splitter1);
    GroupBox1 = makeBox(Splitter1, "GroupBox1", QStringLiteral("Группы"));
    GroupBox2 = makeBox(Splitter1, "GroupBox2", QStringLiteral("Контракты"));
    Splitter1->addWidget(GroupBox1);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({width() - 262, 262});

    DBGridEh3 = makeGrid(GroupBox1, "DBGridEh3", DataSource3);
    GroupBox1->layout()->addWidget(DBGridEh3);
    struct Col {
        const char *field;
        int width;
    };
    const Col groupCols[] = {{"STREAM_CODE", 0}, {"CODE", 71},      {"SpecName", 63}, {"FormStr", 103},
                             {"DurationName", 102}, {"START_YEAR", 0}, {"NO", 0},       {"SityStr", 125},
                             {"ST_COUNT", 105},  {"KONTRACT", 0},   {"SumPay", 0},    {"OFFSET", 0},
                             {"START_DATE", 0},  {"STOP_DATE", 0},  {"SDO", 0}};
    for (const Col &c : groupCols) {
        TColumnEh *col = DBGridEh3->Columns().Add(QString::fromLatin1(c.field));
        if (c.width > 0)
            col->SetWidth(c.width);
    }
    DBGridEh3->Columns().ColumnByName(QStringLiteral("START_YEAR"))->ButtonStyle = TColumnButtonStyleEh::cbsUpDown;
    DBGridEh3->Columns().ColumnByName(QStringLiteral("NO"))->ButtonStyle = TColumnButtonStyleEh::cbsUpDown;
    for (const char *b : {"OFFSET", "SDO"}) {
        TColumnEh *col = DBGridEh3->Columns().ColumnByName(QString::fromLatin1(b));
        col->SetCheckboxes(true);
        col->SetKeyListText(QStringLiteral("1\r0"));
    }
    DBGridEh3->Columns().ColumnByName(QStringLiteral("ST_COUNT"))->Footer().ValueType = TFooterValueType::fvtSum;
    DBGridEh3->Columns().ColumnByName(QStringLiteral("SumPay"))->Footer().ValueType = TFooterValueType::fvtSum;
    DBGridEh3->SetFooterRowCount(1);
    DBGridEh3->SumList().Active = true;

    DBGridEh1 = makeGrid(GroupBox2, "DBGridEh1", DataSource1);
    GroupBox2->layout()->addWidget(DBGridEh1);
    // Narrow enough for the 262 pixels of the box.
    const Col feeCols[] = {{"SpecName", 32}, {"FORM", 26}, {"SHOOL_YEAR", 26},
                           {"DURATION", 26}, {"CITY", 24}, {"PAY", 80}};
    for (const Col &c : feeCols)
        DBGridEh1->Columns().Add(QString::fromLatin1(c.field))->SetWidth(c.width);
    DBGridEh1->SetFooterRowCount(1);
    DBGridEh1->SumList().Active = true;

    // The fee changes that wait for the common commit.
    pnlContractPending = new QWidget(GroupBox2);
    pnlContractPending->setObjectName(QStringLiteral("pnlContractPending"));
    auto *pl = new QVBoxLayout(pnlContractPending);
    pl->setContentsMargins(2, 2, 2, 2);
    lblContractPending = new QLabel(QStringLiteral("Изменения сумм не сохранены в базе данных"), pnlContractPending);
    lblContractPending->setObjectName(QStringLiteral("lblContractPending"));
    lblContractPending->setWordWrap(true);
    lblContractPending->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    pl->addWidget(lblContractPending);
    auto *bl = new QHBoxLayout;
    btnContractCommit = new QPushButton(QStringLiteral("Сохранить"), pnlContractPending);
    btnContractCommit->setObjectName(QStringLiteral("btnContractCommit"));
    btnContractCommit->setToolTip(QStringLiteral("Сохранить изменения сумм в базе данных"));
    btnContractRollback = new QPushButton(QStringLiteral("Отменить"), pnlContractPending);
    btnContractRollback->setObjectName(QStringLiteral("btnContractRollback"));
    btnContractRollback->setToolTip(QStringLiteral("Отменить несохраненные изменения сумм"));
    bl->addWidget(btnContractCommit);
    bl->addWidget(btnContractRollback);
    pl->addLayout(bl);
    GroupBox2->layout()->addWidget(pnlContractPending);
    pnlContractPending->setVisible(false);
    connect(btnContractCommit, &QPushButton::clicked, this, [this] {
        try {
            CommitContract();
            dsGroup->reopenLocate(QStringLiteral("CODE"));
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    });
    connect(btnContractRollback, &QPushButton::clicked, this, [this] {
        try {
            RollbackContract();
            dsGroup->reopenLocate(QStringLiteral("CODE"));
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    });
}

TfrmGroup::~TfrmGroup() = default;

void TfrmGroup::FormCreate() {
    // The base switched every dataset to auto-commit; the fees wait for the common commit.
    fdsContract->setAutoCommit(false);
    if (TpFIBTransaction *tr = fdsContract->updateTransaction()) {
        // Whoever ends the common transaction ends the waiting of the fee changes with it.
        connect(tr, &TpFIBTransaction::committed, this, [this] { setContractPending(false); });
        connect(tr, &TpFIBTransaction::rolledBack, this, [this] { setContractPending(false); });
    }
}

void TfrmGroup::dsGroupNewRecord(TpFIBDataSet &ds) {
    ds.fieldByName(QStringLiteral("START_YEAR")).setValue(QDate::currentDate().year());
    ds.fieldByName(QStringLiteral("NO")).setValue(1);
    ds.fieldByName(QStringLiteral("CITY")).setValue(QStringLiteral(" "));
    ds.fieldByName(QStringLiteral("DURATION")).setValue(QStringLiteral("_"));
}

void TfrmGroup::dsGroupAfterPost(TpFIBDataSet &ds) {
    // The list is read again and the posted group found by its code, so that KONTRACT and
    // ST_COUNT show what the database made of it.
    if (m_relocating)
        return;
    m_relocating = true;
    try {
        ds.reopenLocate(QStringLiteral("CODE"));
    } catch (...) {
        m_relocating = false;
        throw;
    }
    m_relocating = false;
}

void TfrmGroup::dsGroupCalcFields(TpFIBDataSet &ds) {
    const int count = ds.fieldByName(QStringLiteral("ST_COUNT")).asInteger();
    const int fee = ds.fieldByName(QStringLiteral("KONTRACT")).asInteger();
    ds.fieldByName(QStringLiteral("SumPay")).setValue(count * fee);
}

void TfrmGroup::fdsContractNewRecord(TpFIBDataSet &ds) {
    ds.fieldByName(QStringLiteral("CITY")).setValue(QStringLiteral("_"));
}

bool TfrmGroup::ContractChangesPending() const {
    return m_contractPosted || (fdsContract->isEditing() && fdsContract->modified());
}

void TfrmGroup::CommitContract() {
    if (fdsContract->isEditing())
        fdsContract->post();
    if (TpFIBTransaction *tr = fdsContract->updateTransaction(); tr && tr->inTransaction())
        tr->commitRetaining();
    setContractPending(false);
}

void TfrmGroup::RollbackContract() {
    if (fdsContract->isEditing())
        fdsContract->cancel();
    if (TpFIBTransaction *tr = fdsContract->updateTransaction(); tr && tr->inTransaction())
        tr->rollbackRetaining();
    setContractPending(false);
    if (fdsContract->active())
        fdsContract->reopenLocate();
}

QString TfrmGroup::PendingCloseQuestion() {
    return QStringLiteral("Изменения сумм контрактов не сохранены в базе данных.\nСохранить их?");
}

bool TfrmGroup::FormCloseQuery() {
    if (!ContractChangesPending())
        return true;
    const QMessageBox::StandardButton answer =
        MessageDlg(PendingCloseQuestion(), TMsgDlgType::mtConfirmation,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, this);
    try {
        if (answer == QMessageBox::Yes) {
            CommitContract();
            return true;
        }
        if (answer == QMessageBox::No) {
            RollbackContract();
            return true;
        }
    } catch (const std::exception &e) {
        // A change the database refuses keeps the window open with the change in place.
        ShowException(e, this);
    }
    return false;
}

void TfrmGroup::setContractPending(bool on) {
    m_contractPosted = on;
    updatePendingPanel();
}

void TfrmGroup::updatePendingPanel() {
    pnlContractPending->setVisible(m_contractPosted);
}
