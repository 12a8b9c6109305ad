/*
 * Builds the staff window: a grid of people from PERSON with switchable column groups, a
 * row-detail panel of record pages, photo and account commands, and a menu of person reports. The
 * constructor creates dsPerson, then the actions, the person grid, PageControl1 with the record
 * pages, and last the menus, because each step uses what the earlier ones made. FormCreate then
 * fills the classifier lists, builds the report menu and trims the grid for a medical officer.
 * kColumnGroups ties each checkable action to grid columns and record pages through a shared tag,
 * and ViewExecute switches them. m_medic is set in FormCreate; while it is set, the detail panel
 * stays off and the account list is not fetched.
 */
#include "PersonnelUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FotoForm.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwAccounts.h"
#include "kwAccountsPage.h"
#include "kwColumnGroups.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwPhoto.h"
#include "kwReportCatalogue.h"
#include "kwReportRun.h"
#include "kwUtils.h"
#include "launcher.h"
#include "tag.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTabWidget>
#include <QToolBar>

#include <optional>

// Global handle to the window; as a QPointer it becomes null once the form is destroyed.
QPointer<TfrmPersonnel> frmPersonnel;

namespace {

using namespace kw;

// The columns a medical officer keeps, each framed by one blank.
const char *const kMedicFields = " ID F I O FLUORO FLDAYS FLU_N FLU_PLACE ";
// The settings section of the column groups, keyed by the commands' captions (the student window
// reads the same keys).
const char *const kFieldsSection = "Поля";

// Every editable column of PERSON. The insert writes them all; an update writes those the edit
// changed.
#define PERSON_COLUMNS                                                                                                  \
    "F, I, O, OK$IN_01, OK$IN_02, BIRTHDAY, BIRTH_PLACE, OK$IN_10, OK$IN_16, OK$IN_30, OK$IN_35, SPHERE, OK$IN_36, "   \
    "REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS, PHONE_HOME, PHONE_CELL, PHONE_WORK, PASSPORT_NUMBER, "      \
    "PASSPORT_GRAND, PASSPORT_DATE, INN, PENS_ID, PHOTO, OK$IN_17, MIL_STAFF, READY_CAT, COMMISSARIAT, VUS, "          \
    "USER_NAME, LOGIN, FLUORO, PASSPORT_UNIT, ATTDATE, FLU_PLACE, FLU_N"

const DataSetDef kPerson{
    .name = "dsPerson",
    .source = "DataSource1",
    .select = "SELECT PERSON.*,\n(select cast( count(*) as integer) from post\nwhere post.person_id=person.id) POST_COUNT\n"
              "FROM PERSON\nwhere /*FILTER*/ 1=1\norder by F,I,O",
    .refreshWhere = "PERSON.ID = :OLD_ID",
    .table = "PERSON",
    .keys = "ID",
    .insertSQL = "INSERT INTO PERSON(ID, " PERSON_COLUMNS ")\nVALUES(:ID, :F, :I, :O, :OK$IN_01, :OK$IN_02, :BIRTHDAY, "
                 ":BIRTH_PLACE, :OK$IN_10, :OK$IN_16, :OK$IN_30, :OK$IN_35, :SPHERE, :OK$IN_36, :REG_ZIP, :REG_ADRESS, "
                 ":REG_DATE, :REEL_ZIP, :REEL_ADRESS, :PHONE_HOME, :PHONE_CELL, :PHONE_WORK, :PASSPORT_NUMBER, "
                 ":PASSPORT_GRAND, :PASSPORT_DATE, :INN, :PENS_ID, :PHOTO, :OK$IN_17, :MIL_STAFF, :READY_CAT, "
                 ":COMMISSARIAT, :VUS, :USER_NAME, :LOGIN, :FLUORO, :PASSPORT_UNIT, :ATTDATE, :FLU_PLACE, :FLU_N)",
    .updateSQL = "UPDATE PERSON SET F = :F, I = :I, O = :O, OK$IN_01 = :OK$IN_01, OK$IN_02 = :OK$IN_02, "
                 "BIRTHDAY = :BIRTHDAY, BIRTH_PLACE = :BIRTH_PLACE, OK$IN_10 = :OK$IN_10, OK$IN_16 = :OK$IN_16, "
                 "OK$IN_30 = :OK$IN_30, OK$IN_35 = :OK$IN_35, SPHERE = :SPHERE, OK$IN_36 = :OK$IN_36, REG_ZIP = :REG_ZIP, "
                 "REG_ADRESS = :REG_ADRESS, REG_DATE = :REG_DATE, REEL_ZIP = :REEL_ZIP, REEL_ADRESS = :REEL_ADRESS, "
                 "PHONE_HOME = :PHONE_HOME, PHONE_CELL = :PHONE_CELL, PHONE_WORK = :PHONE_WORK, "
                 "PASSPORT_NUMBER = :PASSPORT_NUMBER, PASSPORT_GRAND = :PASSPORT_GRAND, PASSPORT_DATE = :PASSPORT_DATE, "
                 "INN = :INN, PENS_ID = :PENS_ID, PHOTO = :PHOTO, OK$IN_17 = :OK$IN_17, MIL_STAFF = :MIL_STAFF, "
                 "READY_CAT = :READY_CAT, COMMISSARIAT = :COMMISSARIAT, VUS = :VUS, USER_NAME = :USER_NAME, "
                 "LOGIN = :LOGIN, FLUORO = :FLUORO, PASSPORT_UNIT = :PASSPORT_UNIT, ATTDATE = :ATTDATE, "
                 "FLU_PLACE = :FLU_PLACE, FLU_N = :FLU_N\nWHERE\nID = :OLD_ID",
    .deleteSQL = "DELETE FROM PERSON\nWHERE\nID = :OLD_ID",
    .generator = "GEN_PERSON_ID",
    .conditions = {{.name = "Только работающие", .text = "(select count(*) from post\nwhere post.person_id=person.id)>0",
                    .on = true},
                   {.name = "Только военнообязанные", .text = "OK$IN_16>0 or OK$IN_17>0"}},
    .fields = {{.name = "ID", .hidden = true},
               {.name = "F", .size = 30, .required = true},
               {.name = "I", .size = 30, .required = true},
               {.name = "O", .size = 30, .required = true},
               {.name = "OK$IN_01", .defaultValue = "0"},
               {.name = "OK$IN_02", .defaultValue = "1"},
               {.name = "BIRTHDAY", .format = "dd.mm.yyyy"},
               {.name = "REG_DATE", .format = "dd.mm.yyyy"},
               {.name = "PASSPORT_DATE", .format = "dd.mm.yyyy"},
               {.name = "USER_NAME", .hidden = true},
               {.name = "FLUORO", .format = "dd.mm.yyyy"},
               {.name = "FLDAYS", .readOnly = true},
               {.name = "ATTDATE", .format = "dd.mm.yyyy"},
               {.name = "AGE", .readOnly = true, .hidden = true},
               {.name = "POST_COUNT", .readOnly = true, .hidden = true}},
    .calculated = {{.name = "isUser", .label = "Учетная запись|есть", .type = TFieldType::ftInteger}},
    .OnCalcFields = &TfrmPersonnel::dsPersonCalcFields};

#undef PERSON_COLUMNS

constexpr auto kDropDown = TColumnButtonStyleEh::cbsDropDown;

// The person grid. F is frozen, so the surname stays in view while scrolling. A column's tag is
// the tag of its group in kColumnGroups; for example, the passport columns carry 7, as aPassport
// does. PASSPORT_UNIT and the fluorography columns have no tag.
const GridDef kPersonGrid{
    .name = "DBGridPerson",
    .dataSet = "dsPerson",
    .frozenCols = 1,
    .columns = {{.field = "F", .width = 110},
                {.field = "I", .width = 90, .button = kDropDown, .OnEditButtonDown = &Autolist},
                {.field = "O", .width = 110, .button = kDropDown, .OnEditButtonDown = &Autolist},
                {.field = "OK$IN_01", .width = 60, .tag = 1},
                {.field = "OK$IN_02", .width = 90, .tag = 1},
                {.field = "BIRTHDAY", .width = 76, .tag = 1},
                {.field = "BIRTH_PLACE", .width = 120, .button = kDropDown, .tag = 1, .OnEditButtonDown = &Autolist},
                {.field = "OK$IN_10", .width = 110, .tag = 2},
                {.field = "PHOTO", .width = 36, .button = TColumnButtonStyleEh::cbsEllipsis, .tag = 9, .blobImage = true,
                 .OnEditButtonClick = &TfrmPersonnel::DBGridEh1Columns8EditButtonClick},
                {.field = "OK$IN_16", .width = 100, .tag = 3},
                {.field = "OK$IN_17", .width = 100, .tag = 3},
                {.field = "MIL_STAFF", .width = 80, .button = kDropDown, .tag = 3, .OnEditButtonDown = &Autolist},
                {.field = "READY_CAT", .width = 60, .button = kDropDown, .pickList = "А\rБ\rВ\rГ\rД", .tag = 3,
                 .OnEditButtonDown = &Autolist},
                {.field = "COMMISSARIAT", .width = 160, .button = kDropDown, .tag = 3, .OnEditButtonDown = &Autolist},
                {.field = "VUS", .width = 60, .button = kDropDown, .tag = 3, .OnEditButtonDown = &Autolist},
                {.field = "OK$IN_30", .width = 110, .tag = 4},
                {.field = "OK$IN_35", .width = 110, .tag = 4},
                {.field = "SPHERE", .width = 60, .button = kDropDown, .tag = 4,
                 .OnEditButtonDown = &TfrmPersonnel::DBGridEh1ColumnsDICEditButtonDown},
                {.field = "OK$IN_36", .width = 90, .tag = 4},
                {.field = "REG_ZIP", .width = 56, .tag = 5},
                {.field = "REG_ADRESS", .width = 180, .tag = 5},
                {.field = "REG_DATE", .width = 76, .tag = 5},
                {.field = "REEL_ZIP", .width = 56, .tag = 5},
                {.field = "REEL_ADRESS", .width = 180, .tag = 5},
                {.field = "PHONE_HOME", .width = 70, .tag = 6},
                {.field = "PHONE_CELL", .width = 110, .tag = 6},
                {.field = "PHONE_WORK", .width = 70, .tag = 6},
                {.field = "PASSPORT_NUMBER", .width = 90, .tag = 7},
                {.field = "PASSPORT_GRAND", .width = 200, .tag = 7},
                {.field = "PASSPORT_DATE", .width = 76, .tag = 7},
                {.field = "PASSPORT_UNIT", .width = 70},
                {.field = "INN", .width = 100, .tag = 8},
                {.field = "PENS_ID", .width = 100, .tag = 8},
                {.field = "LOGIN", .width = 90, .tag = 10},
                {.field = "isUser", .width = 40, .readOnly = true, .tag = 10},
                {.field = "FLUORO", .width = 76},
                {.field = "FLDAYS", .width = 60, .readOnly = true},
                {.field = "ATTDATE", .width = 76},
                {.field = "FLU_PLACE", .width = 140},
                {.field = "FLU_N", .width = 60}}};

// One switchable column group. member points at the TfrmPersonnel field that holds the group's
// action; createActions fills it and ColumnGroupActions reads it. tag is shared with the group's
// grid columns and record pages.
struct ColumnGroup {
    TAction *TfrmPersonnel::*member;
    const char *name;
    int tag;
    const char *caption;
    const char *hint;
};

// This order is the order of the buttons on ToolBar1. Tags run from 1 to 10 without repeats, so
// the pages tagged 0 belong to no group.
const ColumnGroup kColumnGroups[] = {
    {&TfrmPersonnel::aBith, "aBith", 1, "Основные сведения", "Основные сведения|Основные сведения: Рождение, пол, гражданство"},
    {&TfrmPersonnel::aFam, "aFam", 2, "Семейное положение", "Семейное положение"},
    {&TfrmPersonnel::aCallUp, "aCallUp", 3, "Воинский учет", "Отношение к воинской службе и другие сведения о воинском учете"},
    {&TfrmPersonnel::aEducation, "aEducation", 4, "Образование", "Данные об образовании"},
    {&TfrmPersonnel::aAdress, "aAdress", 5, "Адреса", "Адреса"},
    {&TfrmPersonnel::aTelefon, "aTelefon", 6, "Телефоны", "Телефоны"},
    {&TfrmPersonnel::aPassport, "aPassport", 7, "Паспорт", "Паспортные данные"},
    {&TfrmPersonnel::aNumbers, "aNumbers", 8, "Номера", "Номера документов"},
    {&TfrmPersonnel::aFoto, "aFoto", 9, "Фотография", "Фотография"},
    {&TfrmPersonnel::aLogin, "aLogin", 10, "Учетная запись", nullptr},
};

// Creates a named action owned by owner. The name is read as Latin-1; the caption, category and
// hint are read as UTF-8, and the hint becomes the tooltip only when given.
TAction *makeAction(QObject *owner, const char *name, const char *caption, const char *category, const char *hint = nullptr) {
    auto *a = new TAction(QString::fromLatin1(name), QString::fromUtf8(caption), owner);
    a->SetCategory(QString::fromUtf8(category));
    if (hint)
        a->setToolTip(QString::fromUtf8(hint));
    return a;
}

QString text(const char *s) { return QString::fromUtf8(s); }

// The reports of the menu "Персональные" get the current person.
const char *const kPersonRow = "работника в списке";
// The only report variable: PID takes the ID of dsPerson's current row, as a number.
const ReportVariableDef kPersonReportVariables[] = {
    {.name = "PID", .dataSet = "dsPerson", .field = "ID", .kind = ReportValue::Number, .row = kPersonRow}};

} // namespace

TfrmPersonnel::TfrmPersonnel() {
    setObjectName(QStringLiteral("frmPersonnel"));
    setWindowTitle(QStringLiteral("Люди"));
    resize(1300, 700);

    // Created first, since the record data sets made in createRecords name dsPerson as their
    // master.
    dsPerson = AddDataSet(this, kPerson);
    // The medical office reads the staff through PERSON_MEDIC (names and fluorography; the other
    // columns are empty there) and writes the fluorography only.
    if (IsMedicalOffice()) {
        ReadThroughView(dsPerson, QStringLiteral("SELECT PERSON.*\nFROM PERSON_MEDIC PERSON\nwhere /*FILTER*/ 1=1\norder by F,I,O"),
                        QStringLiteral("PERSON_MEDIC"),
                        {QStringLiteral("FLUORO"), QStringLiteral("FLU_PLACE"), QStringLiteral("FLU_N")});
        // In the medical form, the working-only condition tests the view's POST_COUNT column
        // instead of the subquery on post.
        if (TFIBCondition *working = dsPerson->conditions().find(QStringLiteral("Только работающие")))
            working->text = QStringLiteral("POST_COUNT>0");
    }
    // The ID is taken from GEN_PERSON_ID when a new record is started rather than when it is
    // posted, so a new person already has an ID while being edited.
    dsPerson->autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgOnNewRecord;
    dsPerson->setUseFieldsRepository(true);
    dsPerson->AfterOpen = [this](TpFIBDataSet &ds) { dsPersonAfterOpen(ds); };
    SetupPhotoField(dsPerson, QStringLiteral("PHOTO"));
    // Edit masks; the literal characters are stored with the value.
    for (auto [field, mask] : {std::pair{"PHONE_HOME", "00-00-00;1;_"}, {"PHONE_CELL", "0-000-000-00-00;1;_"},
                               {"PHONE_WORK", "00-00-00;1;_"}, {"PASSPORT_NUMBER", "00 00 000000;1;_"},
                               {"INN", "000000000000;1;_"}, {"PENS_ID", "000-000-000-00;1;_"}})
        dsPerson->fieldDef(QString::fromLatin1(field)).setEditMask(QString::fromLatin1(mask));

    // Runs before ToolBar1 and the record pages, which place these actions.
    createActions();

    GroupBox1 = CaptionBox(this, "GroupBox1", "Основные сведения");
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(GroupBox1);
    ToolBar1 = new QToolBar(GroupBox1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    GroupBox1->layout()->addWidget(ToolBar1);
    // The buttons follow the order of kColumnGroups.
    for (TAction *a : ColumnGroupActions())
        ToolBar1->addAction(a);

    DBGridPerson = AddGrid(GroupBox1, kPersonGrid);
    DBGridPerson->setToolTip(QStringLiteral("Персональные данные"));
    DBGridPerson->IncSearch = true;
    DBGridPerson->RowHighlight = true;
    DBGridPerson->AutoSortMarking = true;
    DBGridPerson->MultiSortMarking = true;
    auto &cols = DBGridPerson->Columns();
    cols.ColumnByName(QStringLiteral("I"))->Title().SortMarker = TSortMarkerEh::smUpEh;
    cols.ColumnByName(QStringLiteral("I"))->Title().SortIndex = 1;
    cols.ColumnByName(QStringLiteral("O"))->Title().SortMarker = TSortMarkerEh::smUpEh;
    cols.ColumnByName(QStringLiteral("O"))->Title().SortIndex = 2;
    cols.ColumnByName(QStringLiteral("VUS"))->Title().Hint = QStringLiteral("Военно-учетная специальность");
    cols.ColumnByName(QStringLiteral("INN"))->Title().Hint = QStringLiteral(" индивидуальный номер налогоплательщика");
    cols.ColumnByName(QStringLiteral("PENS_ID"))->Title().Hint =
        QStringLiteral("СНИЛС - Страховой номер индивидуального лицевого счёта");
    // The isUser column shows an image from AccountImages, chosen by the value that
    // dsPersonCalcFields computes.
    cols.ColumnByName(QStringLiteral("isUser"))->SetImageList(AccountImages());
    DBGridPerson->OnGetBtnParams = [this](TDBGridEh &g, TColumnEh *c, TTitleParamsEh &p) { DBGridPersonGetBtnParams(g, c, p); };
    DBGridPerson->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridPersonGetCellParams(g, c, p); };

    // The records under the current person.
    GroupBox2 = new QGroupBox(QStringLiteral("Дополнительные сведения"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *detailLayout = new QVBoxLayout(GroupBox2);
    detailLayout->setContentsMargins(2, 2, 2, 2);
    // PageControl1 must exist before createRecords adds its pages.
    PageControl1 = Pages(GroupBox2, "PageControl1");
    PageControl1->setDocumentMode(true);
    detailLayout->addWidget(PageControl1);
    createRecords();
    // GroupBox2 becomes the row-detail panel of the person grid.
    RowDetail(DBGridPerson, GroupBox2, 300);

    // Runs last, because it attaches popup menus to the PHOTO and LOGIN columns of DBGridPerson
    // and fills them with the photo and account actions.
    createMenus();
}

TfrmPersonnel::~TfrmPersonnel() = default;

// Returns the ten group actions in table order. The fields are set only once createActions has
// run.
QList<TAction *> TfrmPersonnel::ColumnGroupActions() const {
    QList<TAction *> out;
    for (const ColumnGroup &g : kColumnGroups)
        out << this->*g.member;
    return out;
}

void TfrmPersonnel::createActions() {
    // Each group action is checkable and starts checked. ViewExecute flips the check itself before
    // reading it.
    for (const ColumnGroup &g : kColumnGroups) {
        TAction *a = makeAction(this, g.name, g.caption, "Колонки", g.hint);
        a->SetTag(g.tag);
        a->setCheckable(true);
        a->SetChecked(true);
        a->OnExecute = [this](TAction *act) { ViewExecute(act); };
        a->OnUpdate = [this](TAction *act) { aBithUpdate(act); };
        this->*g.member = a;
    }

    OpenPicture3 = makeAction(this, "OpenPicture3", "&Загрузить фотографию...", "Фото", "Загрузить фотографию прибора");
    OpenPicture3->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    OpenPicture3->OnExecute = [this](TAction *) { OpenPicture3Execute(); };
    SavePicture3 = makeAction(this, "SavePicture3", "&Сохранить фотографию как...", "Фото", "Сохранить фотографию в файл");
    SavePicture3->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    SavePicture3->OnExecute = [this](TAction *) { SavePicture3Execute(); };
    SavePicture3->OnUpdate = [this](TAction *) { SavePicture3Update(); };
    aPhotoClear = makeAction(this, "aPhotoClear", "Удалить фотографию", "Фото", "Удалить фотографию прибора");
    aPhotoClear->OnExecute = [this](TAction *) { aPhotoClearExecute(); };
    // With this context, and with the actions added to the form, Ctrl+O and Ctrl+Alt+S fire only
    // while focus is inside this window.
    for (TAction *a : {OpenPicture3, SavePicture3})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (TAction *a : {OpenPicture3, SavePicture3})
        addAction(a);

    aListAccounts = makeAction(this, "aListAccounts", "Учетные записи", "Учетные записи");
    aNewAccount = makeAction(this, "aNewAccount", "Создать", "Учетные записи");
    aAssociate = makeAction(this, "aAssociate", "Установить", "Учетные записи", "Установить логин по выделенному в списке");
    // The account actions get the current person's LOGIN, or an empty string when there is no
    // current person.
    SetupStaffAccountActions(aListAccounts, aNewAccount, [this] {
        return dsPerson->active() && !dsPerson->isEmpty() ? dsPerson->fieldByName(QStringLiteral("LOGIN")).asString()
                                                          : QString();
    });
    aListAccounts->OnExecute = [this](TAction *) { aListAccountsExecute(); };
    aNewAccount->OnExecute = [this](TAction *) { aNewAccountExecute(); };
    aAssociate->OnExecute = [this](TAction *) { aAssociateExecute(); };
    aAssociate->OnUpdate = [this](TAction *) { aAssociateUpdate(); };
}

void TfrmPersonnel::createMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setVisible(false);
    // Tag 14 is the same number that FormCreate passes to BuildReportMenu for this menu.
    miPersonReports = MainMenu->addMenu(QStringLiteral("Персональные"));
    miPersonReports->setObjectName(QStringLiteral("miPersonReports"));
    SetTag(miPersonReports->menuAction(), 14);
    miPeople = MainMenu->addMenu(QStringLiteral("Люди"));
    miPeople->setObjectName(QStringLiteral("N1"));
    // These item texts are the condition names of kPerson, which FilterClick looks up.
    N2 = miPeople->addAction(QStringLiteral("Только работающие"));
    N2->setObjectName(QStringLiteral("N2"));
    miMil = miPeople->addAction(QStringLiteral("Только военнообязанные"));
    miMil->setObjectName(QStringLiteral("miMil"));
    for (QAction *item : {N2, miMil}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { FilterClick(item); });
    }
    // Checked to match "Только работающие", the condition that starts on.
    N2->setChecked(true);

    PopupMenuFoto = new QMenu(this);
    PopupMenuFoto->setObjectName(QStringLiteral("PopupMenuFoto"));
    N12 = PopupMenuFoto->addAction(QStringLiteral("Посмотреть фотографию"));
    N12->setObjectName(QStringLiteral("N12"));
    PopupMenuFoto->setDefaultAction(N12);
    connect(N12, &QAction::triggered, this, [this] { N12Click(); });
    for (TAction *a : {OpenPicture3, SavePicture3, aPhotoClear})
        PopupMenuFoto->addAction(a);
    // Refreshing the actions before the menu opens runs SavePicture3Update, which sets the save
    // name to the current person's name.
    connect(PopupMenuFoto, &QMenu::aboutToShow, this, [this] {
        for (TAction *a : {OpenPicture3, SavePicture3, aPhotoClear})
            a->Update();
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miNewAccount = AddStaffAccountItem(PopupMenu1, aNewAccount);
    PopupMenu1->addAction(aAssociate);
    // aAssociate's enabled state is refreshed each time the menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { aAssociate->Update(); });

    // In the medical form, FormCreate later deletes both of these columns, since neither is in
    // kMedicFields.
    DBGridPerson->Columns().ColumnByName(QStringLiteral("PHOTO"))->PopupMenu = PopupMenuFoto;
    DBGridPerson->Columns().ColumnByName(QStringLiteral("LOGIN"))->PopupMenu = PopupMenu1;
}

// Must run after the constructor, because it uses DBGridPerson, miPersonReports and TabSheet1.
void TfrmPersonnel::FormCreate() {
    // 1. Classifier lists of the person grid.
    FillOkinColumns(DBGridPerson);
    // 2. Person reports of the catalogue.
    BuildReportMenu(miPersonReports, 14, dmCommonData->pFIBDatabase1, [this](QAction *i) { N13Click(i); }, this);
    // 3. A medical officer sees the names and the fluorography, without the records.
    m_medic = IsMedicalOffice();
    if (m_medic) {
        DBGridPerson->SetRowDetailPanelActive(false);
        const QString keep = QString::fromLatin1(kMedicFields);
        const QList<TColumnEh *> columns = DBGridPerson->Columns().toList();
        // A column stays when its field name framed by blanks occurs in kMedicFields. " F "
        // matches only the surname, not the inside of " FLUORO ". " PHOTO " is not found, so PHOTO
        // is deleted. The loop walks a copy of the column list, from the end.
        for (auto it = columns.rbegin(); it != columns.rend(); ++it)
            if (!keep.contains(QLatin1Char(' ') + (*it)->FieldName() + QLatin1Char(' ')))
                DBGridPerson->Columns().Delete(*it);
    }
    // Lets eventFilter see the accounts page being shown.
    TabSheet1->installEventFilter(this);
}

bool TfrmPersonnel::eventFilter(QObject *object, QEvent *event) {
    // TabSheet1Show: the account list is fetched whenever the accounts page is shown.
    if (object == TabSheet1 && event->type() == QEvent::Show && !m_medic)
        aListAccounts->Execute();
    return TkwChildForm::eventFilter(object, event);
}

// ---- people ------------------------------------------------------------------------------------

void TfrmPersonnel::dsPersonAfterOpen(TpFIBDataSet &) {
    // Each reopening fills the classifier lists of the person grid again.
    FillOkinColumns(DBGridPerson);
}

void TfrmPersonnel::dsPersonCalcFields(TpFIBDataSet &ds) {
    // isUser is computed by checking the row's LOGIN against the accounts in ListBox1, so it
    // depends on the list having been filled. aListAccountsExecute refills the list and then
    // reopens dsPerson, which recalculates it.
    ds.fieldByName(QStringLiteral("isUser")).setValue(isUser(ds.fieldByName(QStringLiteral("LOGIN")).asString(), ListBox1));
}

QString TfrmPersonnel::PersonName() const {
    if (!dsPerson->active() || dsPerson->isEmpty())
        return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(dsPerson->fieldByName(QStringLiteral("F")).asString(), dsPerson->fieldByName(QStringLiteral("I")).asString(),
             dsPerson->fieldByName(QStringLiteral("O")).asString());
}

void TfrmPersonnel::ViewExecute(TAction *a) {
    // The check is flipped first, so the tag and state below reflect the new state.
    a->SetChecked(!a->Checked());
    const int tag = a->Tag();
    const bool on = a->Checked();
    // 1. The group's columns; the states go to the section "Поля", where the student window reads them.
    ToggleColumnGroup(DBGridPerson, a, text(kFieldsSection));
    // 2. The group's pages; the panel stays active while any page shows (a medical officer has none).
    DBGridPerson->SetRowDetailPanelActive(false);
    bool active = false;
    // Example: unchecking aEducation (tag 4) hides Образование, Иностранные языки and Педстаж,
    // while Стаж and Отпуска (tag 0) stay visible, so active remains true. The panel goes off only
    // when no tab is visible, and always for a medical officer.
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget *page = PageControl1->widget(i);
        if (Tag(page) == tag)
            PageControl1->setTabVisible(i, on);
        active = active || PageControl1->isTabVisible(i);
    }
    DBGridPerson->SetRowDetailPanelActive(active && !m_medic);
}

void TfrmPersonnel::aBithUpdate(TAction *a) {
    // The one update handler shared by all ten group actions.
    CheckItemAction(BoundAction(this), a);
}

void TfrmPersonnel::FilterClick(QAction *item) {
    // The menu item's text is the condition name; an item with no condition of that name does
    // nothing.
    TFIBCondition *c = dsPerson->conditions().find(item->text());
    if (!c)
        return;
    c->enabled = item->isChecked();
    // Takes effect at once: the person list is re-filtered with the conditions now enabled.
    dsPerson->applyConditions(true);
}

void TfrmPersonnel::DBGridEh1ColumnsDICEditButtonDown(TDBGridEh &grid, TColumnEh *column, QWidget *, bool &) {
    // Fills the drop-down from the SHORT column of the dictionary table named after the field, for
    // SPHERE the table DIC$SPHERE, with no filter beyond 1=1.
    FillColumnPickList(&grid, QStringLiteral("SHORT"), QStringLiteral("DIC$") + column->FieldName(), true,
                       QStringLiteral("1=1"));
}

void TfrmPersonnel::DBGridPersonGetBtnParams(TDBGridEh &, TColumnEh *column, TTitleParamsEh &p) {
    if (TFIBField *f = column->Field(); f && f->required())
        p.Font.setBold(true);
}

void TfrmPersonnel::DBGridPersonGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    // The base colouring comes first; the greying below changes only the font colour.
    BaseGridCellParams(grid, p, column);
    // The person grid judges each row by its own count; the record grids by the current person's.
    const QVariant count = &grid == DBGridPerson ? p.value(QStringLiteral("POST_COUNT"))
                           : dsPerson->active() && !dsPerson->isEmpty() ? dsPerson->fieldValue(QStringLiteral("POST_COUNT"))
                                                                         : QVariant();
    // Rows with a count of 0 get the disabled text colour. A null count, as when there is no
    // current person, leaves the colour unchanged.
    if (!count.isNull() && count.toInt() == 0)
        p.FontColor = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

// ---- photos ------------------------------------------------------------------------------------

void TfrmPersonnel::N12Click() {
    // Opens the photo captioned with the person's name, and only when there is a current person.
    if (dsPerson->active() && !dsPerson->isEmpty())
        TfrmFoto::ViewPhoto(dsPerson, QStringLiteral("PHOTO"), PersonName(), this);
}

void TfrmPersonnel::DBGridEh1Columns8EditButtonClick(TDBGridEh &, TColumnEh *, QWidget *, bool &handled) {
    // Marks the click handled and triggers the photo menu's default item, so the ellipsis button
    // and "Посмотреть фотографию" do the same thing.
    handled = true;
    N12->trigger();
}

void TfrmPersonnel::OpenPicture3Execute() {
    if (dsPerson->active() && !dsPerson->isEmpty())
        OpenPhoto(dsPerson, QStringLiteral("PHOTO"), this);
}

void TfrmPersonnel::SavePicture3Execute() {
    if (dsPerson->active() && !dsPerson->isEmpty())
        SavePhoto(dsPerson, QStringLiteral("PHOTO"), m_savePictureName, this);
}

void TfrmPersonnel::SavePicture3Update() {
    // Stores the current name, which SavePicture3Execute passes to SavePhoto.
    m_savePictureName = PersonName();
}

void TfrmPersonnel::aPhotoClearExecute() {
    if (dsPerson->active() && !dsPerson->isEmpty())
        ClearPhoto(dsPerson, QStringLiteral("PHOTO"), this);
}

// ---- accounts ----------------------------------------------------------------------------------

void TfrmPersonnel::aListAccountsExecute() {
    // The list is filled before dsPerson reopens, because each row's isUser is computed against
    // it. reopenLocate by ID returns to the same person.
    ListBox1->Fill();
    if (dsPerson->active())
        dsPerson->reopenLocate(QStringLiteral("ID"));
}

void TfrmPersonnel::aNewAccountExecute() {
    if (!dsPerson->active() || dsPerson->isEmpty())
        return;
    TAccountPerson person;
    person.login = dsPerson->fieldByName(QStringLiteral("LOGIN")).asString();
    person.f = dsPerson->fieldByName(QStringLiteral("F")).asString();
    person.i = dsPerson->fieldByName(QStringLiteral("I")).asString();
    person.o = dsPerson->fieldByName(QStringLiteral("O")).asString();
    person.id = dsPerson->fieldByName(QStringLiteral("ID")).asInt64();
    // After an account is created, the callback refreshes the account list and the isUser marks.
    NewStaffAccount(person, [this] { aListAccountsExecute(); }, this);
}

void TfrmPersonnel::aAssociateExecute() {
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !dsPerson->active() || dsPerson->isEmpty())
        return;
    // Writes the selected login into the current person and posts it at once.
    dsPerson->edit();
    dsPerson->fieldByName(QStringLiteral("LOGIN")).setValue(item->text());
    dsPerson->post();
}

void TfrmPersonnel::aAssociateUpdate() {
    // Enabled only when the list has a current item that is also selected.
    aAssociate->setEnabled(ListBox1->currentItem() && ListBox1->currentItem()->isSelected());
}

// ---- reports -----------------------------------------------------------------------------------

void TfrmPersonnel::N13Click(QAction *item) {
    // The account handout shows a password, which exists only while it is given: from the menu
    // the handout is the account command, which gives the account a new password.
    if (Tag(item) == kwAccounts::handoutStaff) {
        std::optional<TAccountPerson> person;
        // With no current person, person stays empty and a null pointer is passed on.
        if (dsPerson->active() && !dsPerson->isEmpty())
            person = TAccountPerson{dsPerson->fieldByName(QStringLiteral("LOGIN")).asString(),
                                    dsPerson->fieldByName(QStringLiteral("F")).asString(),
                                    dsPerson->fieldByName(QStringLiteral("I")).asString(),
                                    dsPerson->fieldByName(QStringLiteral("O")).asString(),
                                    {},
                                    dsPerson->fieldByName(QStringLiteral("ID")).asInt64()};
        HandoutFromMenu(item->text(), aNewAccount, person ? &*person : nullptr, QString::fromUtf8(kPersonRow),
                        QStringLiteral("впишите его в колонку «Учетная запись|Логин» или возьмите из списка учетных записей"),
                        this);
        return;
    }
    // Any other report runs with PID taken from the current row and with the fields of dsPerson.
    TkwReportRun run(item, this);
    run.setFromRows(kPersonReportVariables);
    run.setFromFields({dsPerson});
    run.show();
}

bool TfrmPersonnel::LocateRecord(const QString &table, const QVariantList &key) {
    // Only PERSON keys are located, by ID in dsPerson; any other table returns false without a
    // search.
    return table == QLatin1String("PERSON") && LocateShowing(dsPerson, QStringLiteral("ID"), key);
}
