/*
 * Builds the teaching-load window from declarative definitions of four data sets and two grids,
 * then wires its tool bar, menus and handlers. FormCreate limits and opens the department list,
 * points the combo box at it and sets the year; SpinEdit1Change then reopens the student list, the
 * load and the other work for that year. fdsLoad and fdsPR name fdsKafList as their master, so
 * picking a department moves the row they depend on. Each load row's share of its stream's hours
 * is computed in fdsLoadCalcFields from columns the select counts per stream, and a post that
 * changes TAG rereads the whole set so that every share is recomputed.
 */
#include "LoadUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TagEditor.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "serverrights.h"
#include "tag.h"

#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

QPointer<TfrmLoad> frmLoad;

namespace {

using namespace kw;

// A stream is the rows of one year with the same TAG that carry hours; its groups, size and
// largest hours are counted over those rows only. A row without a stream looks nothing up (an
// equality with an empty TAG would walk every empty entry of the TAG index), and the year is
// compared without an index ("+0"), so that the stream is found through the TAG index alone and
// not by intersecting it with the whole year's rows of the key.
#define SAME_STREAM(a) " where " a ".tag=load.tag and " a ".year_+0=load.year_ and " a ".h1+" a ".h2>0"

// Only units that chair at least one discipline are listed. The condition stays off until
// FormCreate switches it on for a user with a department. It then matches that unit and the units
// whose PARENT_ID is that unit, one level down only.
const DataSetDef kKafList{.name = "fdsKafList",
                          .source = "DataSource2",
                          .select = "select name, id, PARENT_ID from unit\n"
                                    "where exists (select * from discipline d where d.chair=unit.id)\norder by id",
                          .readOnly = true,
                          .tag = -2,
                          .conditions = {{.name = "Кафедра", .text = "id=:kaf_id or PARENT_ID=:kaf_id"}}};

// Only rows with some hours are read. AUD joins the audiences of the row's stream with '+', TAGS
// counts the stream's rows, and TH1 and TH2 are the stream's largest hours; a row without TAG gets
// null, 0, null and null. Writes touch only PERSON_ID, TAG, STUDENT_ID and SUBJECT, and find the
// row by the old values of the five key columns, the same key refreshWhere uses. Both conditions
// start on: the department comes from the master row, and the year is the :y that SpinEdit1Change
// sets.
const DataSetDef kLoad{
    .name = "fdsLoad",
    .source = "DataSource1",
    .select = "select\ndis_code,\nlesson_form,\ncity, course, s,\ndiscipline.name dis_name,\n"
              "dic$lesson_form.name lesson_name,\ndic$city.name city_name,\nload.*,\nst_count,\n"
              "iif(load.tag is null, null, (select list(audience,'+') from load l2" SAME_STREAM("l2") ")) AUD,\n"
              "iif(load.tag is null, 0, (select cast( count(*) as integer) from load l_c" SAME_STREAM("l_c") ")) Tags,\n"
              "iif(load.tag is null, null, (select max(h1) from load l_h1" SAME_STREAM("l_h1") ")) TH1,\n"
              "iif(load.tag is null, null, (select max(h2) from load l_h2" SAME_STREAM("l_h2") ")) TH2\n"
              "from load\njoin discipline on (load.dis_code = discipline.code)\n"
              "join dic$lesson_form on (load.lesson_form = dic$lesson_form.id)\n"
              "join dic$city on (load.city = dic$city.code)\nwhere h1+h2>0\n"
              "order by discipline.name, load.lesson_form, load.audience",
    .refreshWhere = "load.YEAR_ = :OLD_YEAR_ and load.DIS_CODE = :OLD_DIS_CODE and load.LESSON_FORM = :OLD_LESSON_FORM "
                    "and load.AUDIENCE = :OLD_AUDIENCE and load.S = :OLD_S",
    .table = "LOAD",
    .keys = "YEAR_;DIS_CODE;LESSON_FORM;AUDIENCE;S",
    .onlyModified = true,
    .updateSQL = "UPDATE LOAD\nSET\nPERSON_ID = :PERSON_ID,\nTAG = :TAG,\nSTUDENT_ID = :STUDENT_ID,\nSUBJECT = :SUBJECT\n"
                 "WHERE\nDIS_CODE = :OLD_DIS_CODE\nand LESSON_FORM = :OLD_LESSON_FORM\nand S = :OLD_S\n"
                 "and YEAR_ = :OLD_YEAR_\nand AUDIENCE = :OLD_AUDIENCE",
    .master = "fdsKafList",
    .tag = -2,
    .conditions = {{.name = "Кафедра", .text = "load.chair=:MAS_ID", .on = true},
                   {.name = "Учебный год", .text = "YEAR_=:y", .on = true}},
    .fields = {{.name = "DIS_NAME", .label = "Название", .readOnly = true},
               {.name = "LESSON_NAME", .label = "Вид занятия", .readOnly = true},
               {.name = "TAG", .label = "Поток|№"},
               {.name = "AUD", .label = "Поток|группы", .readOnly = true},
               {.name = "AUDIENCE", .label = "Проводится|С кем", .readOnly = true},
               {.name = "S", .label = "Проводится|семестр №", .readOnly = true},
               {.name = "CITY_NAME", .label = "Проводится|Где, когда", .readOnly = true},
               {.name = "ST_COUNT", .label = "Проводится|Студентов", .readOnly = true},
               {.name = "PLAN_CODE", .label = "Уч. план", .readOnly = true},
               {.name = "SUBJECT", .label = "ВКР|Тема"},
               {.name = "YEAR_", .readOnly = true},
               {.name = "DIS_CODE", .readOnly = true},
               {.name = "LESSON_FORM", .readOnly = true},
               {.name = "CITY", .readOnly = true},
               {.name = "COURSE", .readOnly = true},
               {.name = "H1", .readOnly = true},
               {.name = "H2", .readOnly = true},
               {.name = "CHAIR", .readOnly = true},
               {.name = "FO", .readOnly = true},
               {.name = "TAGS", .readOnly = true},
               {.name = "TH1", .readOnly = true},
               {.name = "TH2", .readOnly = true}},
    .calculated = {{.name = "TH_TAG1", .label = "Семестр|1", .type = TFieldType::ftFloat},
                   {.name = "TH_TAG2", .label = "Семестр|2", .type = TFieldType::ftFloat}},
    .BeforePost = &TfrmLoad::fdsLoadBeforePost,
    .AfterPost = &TfrmLoad::fdsLoadAfterPost,
    .OnCalcFields = &TfrmLoad::fdsLoadCalcFields};

#undef SAME_STREAM

// kFIOList is fetched through SharedLookupList in the constructor and turns PERSON_ID into a
// teacher's name; kVRList names the kinds of work in fdsPR.
const LookupList kFIOList{.name = "fdsFIOList", .select = "select * from pps"};
const LookupList kVRList{.name = "fdsVRList", .select = "select * from vr", .table = "VR"};

// Holds the rows of the department in :id and the year in :y, ordered by kind of work; new IDs
// come from GEN_PR_ID. fdsPRNewRecord fills UNIT_ID and YEAR_ so that a new row matches this
// filter. The person and kind-of-work keys are hidden and are shown through the two lookups
// instead.
const DataSetDef kPR{.name = "fdsPR",
                     .source = "DataSource3",
                     .select = "select * from pr\nwhere unit_id=:id\nand year_=:y\norder by vr_id, id",
                     .table = "PR",
                     .keys = "ID",
                     .generator = "GEN_PR_ID",
                     .master = "fdsKafList",
                     .fields = {{.name = "ID", .hidden = true},
                                {.name = "UNIT_ID", .hidden = true},
                                {.name = "PERSON_ID", .hidden = true},
                                {.name = "VR_ID", .hidden = true},
                                {.name = "YEAR_", .hidden = true},
                                {.name = "COMPLETED", .format = "dd.mm.yyyy hh:mm"}},
                     .lookups = {{.name = "PersonFIO", .label = "Исполнитель", .key = "PERSON_ID", .list = &kFIOList,
                                  .listKey = "ID", .result = "FIO", .size = 100},
                                 {.name = "VrNAME", .label = "Вид работ", .key = "VR_ID", .list = &kVRList,
                                  .listKey = "ID", .result = "NAME", .size = 100}},
                     .OnNewRecord = &TfrmLoad::fdsPRNewRecord};

// Lists the students whose first or second group appears in what group_plan returns for year :y
// with years equal to school_year. Each is named by surname and two initials, as Иванов И. И., and
// fdsLoad's Student lookup resolves STUDENT_ID against this list.
const DataSetDef kStudents{.name = "fdsStudentsList1",
                           .source = "DataSource4",
                           .select = "select id, s.group_code, f||' '||substr(i,1,1)||'. '||substr(o,1,1)||'.' FIO\n"
                                     "from student s\n"
                                     "join student_group sg on sg.code=s.group_code or (sg.code=s.group_code2)\n"
                                     "join group_plan(:y) gp on gp.group_code=sg.code and gp.years=gp.school_year\n"
                                     "order by f,i,o",
                           .readOnly = true,
                           .tag = -2};

constexpr auto kSum = TFooterValueType::fvtSum;

// DIS_NAME and LESSON_NAME hide repeats, so a run of rows of one discipline shows its name once.
// The footers add up the stream shares, which counts a stream once when all its rows are listed:
// three rows sharing 36 hours of TH1 show 12 each and 36 together. The thesis student and theme
// columns start hidden.
const GridDef kLoadGrid{.name = "DBGridEh1",
                        .dataSet = "fdsLoad",
                        .footerRows = 1,
                        .columns = {{.field = "DIS_NAME", .width = 220, .hideDuplicates = true},
                                    {.field = "LESSON_NAME", .width = 120, .hideDuplicates = true},
                                    {.field = "TAG", .width = 50, .button = TColumnButtonStyleEh::cbsUpDown},
                                    {.field = "AUD", .width = 110},
                                    {.field = "AUDIENCE", .width = 80},
                                    {.field = "S", .width = 60},
                                    {.field = "CITY_NAME", .width = 80},
                                    {.field = "ST_COUNT", .width = 60},
                                    {.field = "PLAN_CODE", .width = 80},
                                    {.field = "TH_TAG1", .width = 60, .footer = kSum},
                                    {.field = "TH_TAG2", .width = 60, .footer = kSum},
                                    {.field = "FIO", .width = 130},
                                    {.field = "Student", .width = 200, .hidden = true, .tag = -200},
                                    {.field = "SUBJECT", .width = 250, .hidden = true, .tag = -200}}};

const GridDef kPRGrid{.name = "DBGridEh2",
                      .dataSet = "fdsPR",
                      .columns = {{.field = "NAME", .width = 360},
                                  {.field = "DEAD_LINE", .width = 120},
                                  {.field = "COMPLETED", .width = 130},
                                  {.field = "PersonFIO", .width = 160},
                                  {.field = "VrNAME", .width = 280}}};

// Sorting, filtering and selecting as the load grid does.
void gridOptions(TDBGridEh *g) {
    g->SetSortLocal(true);
    g->AutoSortMarking = true;
    g->MultiSortMarking = true;
    g->IncSearch = true;
    g->SetSTFilterVisible(true);
    g->SetMultiSelect(TDBGridEh::TSelectionKind::Rectangle);
}

// The name is read as Latin-1 and the caption as UTF-8, because the captions passed in are
// Cyrillic literals.
TAction *makeAction(QObject *owner, const char *name, const char *caption) {
    return new TAction(QString::fromLatin1(name), QString::fromUtf8(caption), owner);
}

} // namespace

int TfrmLoad::DepartmentOfUser(const QString &userName) {
    // The global qualifier calls the free function of the same name; without it this static member
    // would call itself.
    return ::DepartmentOfUser(userName);
}

TfrmLoad::TfrmLoad() {
    setObjectName(QStringLiteral("frmLoad"));
    setWindowTitle(QStringLiteral("Нагрузка"));
    resize(1300, 700);

    fdsKafList = AddDataSet(this, kKafList);
    fdsKafList->setFetchBlockSize(0);
    fdsLoad = AddDataSet(this, kLoad);
    // Only modifications are allowed, so load rows are neither inserted nor deleted here; the
    // update writes just the four editable columns.
    fdsLoad->setAllowedUpdateKinds(TUpdateKind::ukModify);
    fdsLoad->setFetchBlockSize(0);
    fdsPR = AddDataSet(this, kPR);
    fdsPR->setUseFieldsRepository(true);
    fdsStudentsList1 = AddDataSet(this, kStudents);
    fdsStudentsList1->setFetchBlockSize(0);
    TpFIBDataSet *teachers = SharedLookupList(kFIOList);
    fdsLoad->addLookupField(QStringLiteral("FIO"), TFieldType::ftString, QStringLiteral("PERSON_ID"), teachers,
                            QStringLiteral("ID"), QStringLiteral("FIO"), 100)
        .setDisplayLabel(QStringLiteral("Преподаватель"));
    // The thesis student is looked up in fdsStudentsList1, which holds only the chosen year's
    // students; this is why SpinEdit1Change reopens that list before the load.
    fdsLoad->addLookupField(QStringLiteral("Student"), TFieldType::ftString, QStringLiteral("STUDENT_ID"),
                            fdsStudentsList1, QStringLiteral("ID"), QStringLiteral("FIO"), 100)
        .setDisplayLabel(QStringLiteral("ВКР|Дипломник"));
    for (const char *f : {"TH_TAG1", "TH_TAG2"})
        fdsLoad->fieldDef(QString::fromLatin1(f)).setDisplayFormat(QStringLiteral("# ###.##"));

    aFill = makeAction(this, "aFill", "Заполнить по первой строке");
    aFill->OnExecute = [this](TAction *) { ToolButton1Click(); };
    aClear = makeAction(this, "aClear", "Очистить");
    aClear->OnExecute = [this](TAction *) { N1Click(); };
    aTagEditor = makeAction(this, "aTagEditor", "Редактор потоков...");
    aTagEditor->setToolTip(QStringLiteral("Объединить строку нагрузки с другой в один поток"));
    aTagEditor->OnExecute = [this](TAction *) { aTagEditorExecute(); };
    // Enabled only while there is a row and TAG is writable; after FormCreate, TAG is read-only in
    // the role KAFEDRA. RequireServerRight below also ties the action to the right to update
    // LOAD.TAG.
    aTagEditor->OnUpdate = [this](TAction *a) {
        a->setEnabled(fdsLoad->active() && !fdsLoad->isEmpty() && !fdsLoad->fieldByName(QStringLiteral("TAG")).readOnly());
    };
    RequireServerRight(aTagEditor, TFIBRight::Update, QStringLiteral("LOAD"), QStringLiteral("TAG"));

    GroupBox1 = CaptionBox(this, "GroupBox1", "Нагрузка");
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(GroupBox1);
    ToolBar1 = new QToolBar(GroupBox1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    GroupBox1->layout()->addWidget(ToolBar1);
    DBNavigator1 = AddNavigator(GroupBox1, "DBNavigator1", "fdsLoad",
                                {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                                 TDBNavigator::nbPost, TDBNavigator::nbCancel, TDBNavigator::nbRefresh});
    ToolBar1->addWidget(DBNavigator1);
    DBLookupComboBox1 = new TDBLookupComboboxEh(ToolBar1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setToolTip(QStringLiteral("Кафедра"));
    DBLookupComboBox1->setMinimumWidth(400);
    DBLookupComboBox1->setMaxVisibleItems(10);
    DBLookupComboBox1->SetKeyField(QStringLiteral("ID"));
    DBLookupComboBox1->SetListField(QStringLiteral("NAME"));
    ToolBar1->addWidget(DBLookupComboBox1);
    // activated is emitted only when the user picks an entry, so the SetKeyValue in FormCreate
    // does not call the handler.
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { DBLookupComboBox1Click(); });
    SpinEdit1 = new QSpinBox(ToolBar1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Учебный год"));
    SpinEdit1->setRange(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
    ToolBar1->addWidget(SpinEdit1);
    // Every change of the year, each arrow step included, reopens three data sets.
    connect(SpinEdit1, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SpinEdit1Change(); });

    PageControl1 = Pages(GroupBox1, "PageControl1");
    TabSheet1 = AddPage(PageControl1, "TabSheet1", "Учебная");
    TabSheet2 = AddPage(PageControl1, "TabSheet2", "Другая");
    DBGridEh1 = AddGrid(TabSheet1, kLoadGrid);
    DBGridEh2 = AddGrid(TabSheet2, kPRGrid);
    gridOptions(DBGridEh1);
    gridOptions(DBGridEh2);
    DBGridEh1->SetAutoFitColWidths(true);
    auto &cols = DBGridEh1->Columns();
    // Marks the three columns the select orders by, in the same order, so the grid's sort markers
    // agree with the rows as they were fetched.
    int order = 1;
    for (const char *f : {"DIS_NAME", "LESSON_NAME", "AUDIENCE"}) {
        TColumnEh *c = cols.ColumnByName(QString::fromLatin1(f));
        c->Title().SortMarker = TSortMarkerEh::smDownEh;
        c->Title().SortIndex = order++;
    }
    // Both grids share one handler; it applies the base colouring to both and adds its own
    // colouring only in DBGridEh1.
    for (TDBGridEh *g : {DBGridEh1, DBGridEh2})
        g->GetCellParams = [this](TDBGridEh &grid, TColumnEh *c, TCellParamsEh &p) { DBGridEh1GetCellParams(grid, c, p); };

    PopupMenuFIO = new QMenu(this);
    PopupMenuFIO->setObjectName(QStringLiteral("PopupMenuFIO"));
    PopupMenuFIO->addAction(aFill);
    // The same aFill action sits in this column's popup menu and in the Правка menu.
    cols.ColumnByName(QStringLiteral("FIO"))->PopupMenu = PopupMenuFIO;
    PopupMenuStudent = new QMenu(this);
    PopupMenuStudent->setObjectName(QStringLiteral("PopupMenuStudent"));
    MenuItem1 = makeAction(this, "MenuItem1", "Очистить");
    MenuItem1->OnExecute = [this](TAction *) { MenuItem1Click(); };
    PopupMenuStudent->addAction(MenuItem1);
    cols.ColumnByName(QStringLiteral("Student"))->PopupMenu = PopupMenuStudent;

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setVisible(false);
    miKafedra = MainMenu->addMenu(QStringLiteral("Кафедра"));
    miKafedra->setObjectName(QStringLiteral("miKafedra"));
    // Tagged with 33, the catalogue folder whose reports BuildReportMenu places in this menu
    // during FormCreate.
    SetTag(miKafedra->menuAction(), 33);
    miEdit = MainMenu->addMenu(QStringLiteral("Правка"));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miEdit->addAction(aFill);
    miEdit->addAction(aClear);
    miEdit->addSeparator();
    miEdit->addAction(aTagEditor);
}

void TfrmLoad::FormCreate() {
    // The department of the user name; a user without one sees every department.
    const QString user = dmCommonData->CurrentDbUser();
    const int kaf = DepartmentOfUser(user);
    // SYSDBA sees every department, whatever DepartmentOfUser returns for that name.
    if (kaf > 0 && user.toUpper() != QLatin1String("SYSDBA")) {
        fdsKafList->conditions().byName(QStringLiteral("Кафедра")).enabled = true;
        fdsKafList->setParamValue(QStringLiteral("kaf_id"), kaf);
    }
    // Opened only after the condition and kaf_id are set, so the first fetch is already
    // restricted.
    fdsKafList->open();
    // The box reads the list once it is open with its condition.
    DBLookupComboBox1->SetListSource(SourceOf(fdsKafList));
    DBLookupComboBox1->SetKeyValue(fdsKafList->isEmpty() ? QVariant() : fdsKafList->fieldValue(QStringLiteral("ID")));
    // Department staff assign teachers but do not change streams.
    if (CurrentRoleName().toUpper() == QLatin1String("KAFEDRA"))
        fdsLoad->fieldDef(QStringLiteral("TAG")).setReadOnly(true);
    // The year box starts at the current academic year; its handler reads the load once.
    {
        // Blocking the signal keeps setValue from starting a reload; the explicit call after the
        // block then reads the data exactly once, even when the value did not change.
        const QSignalBlocker quiet(SpinEdit1);
        SpinEdit1->setValue(dmCommonData->CurrentYear());
    }
    SpinEdit1Change();
    BuildReportMenu(miKafedra, 33, dmCommonData->pFIBDatabase1, [this](QAction *i) { KafPerortClick(i); }, this);
}

// ---- choices ---------------------------------------------------------------------------------

void TfrmLoad::DBLookupComboBox1Click() {
    // Locating moves the current row of fdsKafList, the master of fdsLoad and fdsPR; with no key
    // chosen, nothing moves.
    const QVariant id = DBLookupComboBox1->KeyValue();
    if (!id.isNull())
        fdsKafList->locate(QStringLiteral("ID"), id);
}

// The student list is reopened before the load so the Student lookup resolves against this year's
// students; fdsPR gets the year and is reopened last.
void TfrmLoad::SpinEdit1Change() {
    const int y = SpinEdit1->value();
    fdsLoad->setParamValue(QStringLiteral("y"), y);
    fdsStudentsList1->setParamValue(QStringLiteral("y"), y);
    fdsStudentsList1->reopen();
    fdsLoad->reopen();  // with its conditions
    fdsPR->setParamValue(QStringLiteral("y"), y);
    fdsPR->reopen();
}

// ---- the load --------------------------------------------------------------------------------

void TfrmLoad::fdsLoadCalcFields(TpFIBDataSet &ds) {
    // With a stream, each row shows its share of the stream's largest hours: a TH1 of 36 over a
    // TAGS of 3 gives 12. A row without a stream has TAGS 0 and shows its own H1 and H2, so no
    // division by zero happens.
    TFIBField &th1 = ds.fieldByName(QStringLiteral("TH_TAG1")), &th2 = ds.fieldByName(QStringLiteral("TH_TAG2"));
    const int tags = ds.fieldByName(QStringLiteral("TAGS")).asInteger();
    if (tags > 0) {
        th1.setValue(ds.fieldByName(QStringLiteral("TH1")).asDouble() / tags);
        th2.setValue(ds.fieldByName(QStringLiteral("TH2")).asDouble() / tags);
    } else {
        th1.setValue(ds.fieldByName(QStringLiteral("H1")).asDouble());
        th2.setValue(ds.fieldByName(QStringLiteral("H2")).asDouble());
    }
}

void TfrmLoad::fdsLoadBeforePost(TpFIBDataSet &ds) {
    // Whether TAG is being changed is noted here, before the post, so that fdsLoadAfterPost knows
    // whether to reread.
    m_tagChanged = ds.fieldByName(QStringLiteral("TAG")).isModified();
}

void TfrmLoad::fdsLoadAfterPost(TpFIBDataSet &ds) {
    // A row that joined or left a stream changes the shares of the stream's other rows.
    if (m_tagChanged) {
        m_tagChanged = false;
        ds.reopenLocate();
    }
}

void TfrmLoad::fdsPRNewRecord(TpFIBDataSet &ds) {
    // The new row belongs to the department and year shown, or it would vanish after its post.
    if (fdsKafList->active() && !fdsKafList->isEmpty())
        ds.fieldByName(QStringLiteral("UNIT_ID")).setValue(fdsKafList->fieldValue(QStringLiteral("ID")));
    ds.fieldByName(QStringLiteral("YEAR_")).setValue(SpinEdit1->value());
}

void TfrmLoad::DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    BaseGridCellParams(grid, p, column);
    // Only load rows with a negative LESSON_FORM get extra colouring; other rows and the second
    // grid keep the base parameters.
    if (&grid != DBGridEh1 || p.value(QStringLiteral("LESSON_FORM")).toInt() >= 0)
        return;
    const QString f = column->FieldName();
    if (f.compare(QLatin1String("TAG"), Qt::CaseInsensitive) == 0 || f.compare(QLatin1String("AUD"), Qt::CaseInsensitive) == 0) {
        const QColor readOnly(230, 230, 240);
        // The stream cells of those rows get a grey-blue background, lightened by 50 on odd record
        // numbers, so the grid's stripes stay visible.
        p.Background = p.RecNo % 2 == 0 ? readOnly : LightenColor(readOnly, 50);
    }
}

// Copies the teacher of the first selected row into every row down to the last selected one,
// selected or not, posting each, and stops at the first row of another discipline. With rows 4 to
// 9 selected and row 7 in another discipline, rows 5 and 6 get row 4's teacher. Without a
// selection the range is only the current row, so nothing changes.
void TfrmLoad::ToolButton1Click() {
    if (!fdsLoad->active() || fdsLoad->isEmpty())
        return;
    // Ends any pending edit of the current row before the cursor moves.
    fdsLoad->checkBrowseMode();
    QList<int> rows = DBGridEh1->SelectedRows();
    if (rows.isEmpty())
        rows << fdsLoad->currentRow();
    const int top = rows.first(), bottom = rows.last();
    fdsLoad->setCurrentRow(top);
    const QVariant person = fdsLoad->fieldValue(QStringLiteral("PERSON_ID"));
    const QString discipline = fdsLoad->fieldByName(QStringLiteral("DIS_NAME")).asString();
    // The check against recordCount keeps the walk inside the fetched rows.
    for (int r = top + 1; r <= bottom && r < fdsLoad->recordCount(); ++r) {
        fdsLoad->setCurrentRow(r);
        if (fdsLoad->fieldByName(QStringLiteral("DIS_NAME")).asString() != discipline)
            break;
        fdsLoad->edit();
        fdsLoad->fieldByName(QStringLiteral("PERSON_ID")).setValue(person);
        // Each post writes only PERSON_ID and leaves TAG unchanged, so fdsLoadAfterPost does not
        // reopen the set and the row numbers this loop walks stay valid.
        fdsLoad->post();
    }
}

// Clears the teacher of the current row only, even when several rows are selected.
void TfrmLoad::N1Click() {
    if (!fdsLoad->active() || fdsLoad->isEmpty())
        return;
    fdsLoad->edit();
    fdsLoad->fieldByName(QStringLiteral("PERSON_ID")).clear();
    fdsLoad->post();
}

// Clears the thesis student of the current row only; the theme is kept.
void TfrmLoad::MenuItem1Click() {
    if (!fdsLoad->active() || fdsLoad->isEmpty())
        return;
    fdsLoad->edit();
    fdsLoad->fieldByName(QStringLiteral("STUDENT_ID")).clear();
    fdsLoad->post();
}

void TfrmLoad::aTagEditorExecute() {
    if (!fdsLoad->active() || fdsLoad->isEmpty())
        return;
    // The pending edit is finished before the editor gets the data set. An accepted dialog rereads
    // the set so that streams and shares show the changes; a cancelled one leaves the set as it
    // is.
    fdsLoad->checkBrowseMode();
    TfrmTagEditor dlg(*fdsLoad, this);
    if (dlg.exec() == QDialog::Accepted)
        fdsLoad->reopenLocate();
}

// ---- reports ---------------------------------------------------------------------------------

void TfrmLoad::KafPerortClick(QAction *item) {
    // Loads the chosen catalogue report into the shared report object. The current department's
    // ID, or 0 when the list is empty, and the year are passed as report variables.
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    const bool any = fdsKafList->active() && !fdsKafList->isEmpty();
    report->setVariable(QStringLiteral("Кафедра"), QVariant(any ? fdsKafList->fieldByName(QStringLiteral("ID")).asInteger() : 0));
    report->setVariable(QStringLiteral("Год"), QVariant(SpinEdit1->value()));
    report->ShowReport();
}
