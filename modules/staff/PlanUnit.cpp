/*
 * Edits a study plan chosen in three toolbar lookup boxes: specialty, study form, then plan code.
 * The "График" page holds one calendar row per course (GUP) and the "План" page holds hours per
 * discipline, semester and lesson form (PDH). Picking a specialty or form reopens the disciplines
 * and the plans and selects the first plan; picking a plan reopens both grids, whose BeforeOpen
 * reads the plan code from the box. "Пересчитать" runs UPDATE_LOAD2 for the year in the spin box
 * in a transaction of its own. The plan's XML file is loaded into and exported from PLAN_.XML, and
 * the catalogue reports receive the plan code.
 */
#include "PlanUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBStoredProc.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "launcher.h"
#include "serverrights.h"
#include "tag.h"

#include <QScopeGuard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

// Guarded pointer to a plan window; being a QPointer, it reads as null once the window it points
// to is destroyed.
QPointer<TfrmPlan> frmPlan;

namespace {

using namespace kw;

// The calendar of the course the cursor stood on when a new course row was started; the new row
// takes it as its own.
QString g_weeks;

// Lists only specialties that have a unit and at least one plan. SPEC_NAME is rebuilt as "name
// (short name)" and is the first column, so "order by 1" sorts by that text. The specialty box
// keys on SHORT_NAME, the value PLAN_.SPEC_CODE is compared with.
const DataSetDef kDicSpec{.name = "DicSpec",
                          .source = "DataSource4",
                          .select = "SELECT ds.spec_name||' ('||ds.short_name||')' spec_name, ds.* FROM DIC$SPEC ds\n"
                                    "where  unit_id is not null\n"
                                    "and exists (select * from plan_ where plan_.spec_code=ds.short_name)\n"
                                    "order by 1",
                          .readOnly = true};

// All study forms; the form box keys on ID, which becomes the plans' :frm parameter.
const DataSetDef kDicForm{.name = "DicForm", .source = "DataSource5", .select = "SELECT * FROM DIC$FORM", .readOnly = true};

// Plans of one specialty and form, highest CODE first, so the first row is the one picked after
// each change of specialty or form. Only XML is written back, matched by the old CODE.
const DataSetDef kPlan{.name = "Plan",
                       .source = "DataSource3",
                       .select = "SELECT\nCODE,\nSPEC_CODE,\nFORM,\nYEAR_, XML\nFROM\nPLAN_\n"
                                 "where spec_code=:spec and form=:frm\norder by CODE desc",
                       .table = "PLAN_",
                       .keys = "CODE",
                       .updateSQL = "UPDATE PLAN_\nSET\nXML = :XML\nWHERE\nCODE = :OLD_CODE"};

// The short name is appended only when the discipline's specialty equals the chosen :acronym,
// because that test sits in the left join's ON clause. With acronym "ABC", a discipline of
// specialty "ABC" shows as "Name (ABC)", and one of any other specialty shows as plain "Name".
// Rows with DISCIPLINE_CODE of zero or less are left out.
const DataSetDef kDiscipline{
    .name = "fdsDiscipline",
    .source = "DataSource6",
    .select = "SELECT d.CODE, d.NAME|| iif(s.short_name is not null, ' ('|| s.short_name||')', '') as name\n"
              "FROM\nDISCIPLINE d\nleft join dic$spec s on s.spec_id=d.spec_id\n"
              "and (s.short_name is null or s.short_name=:acronym )\nwhere DISCIPLINE_CODE>0\norder by 2",
    .readOnly = true};

// Lesson forms read by the PDH "Lesson" lookup through their ID and NAME columns.
const LookupList kLessonForms{.name = "DicLessonForm", .select = "SELECT\n*\nFROM\nDIC$LESSON_FORM", .table = "DIC$LESSON_FORM"};

// Shorthand for the read-only week-count columns of the calendar; each call supplies only a field
// name and a label.
#define WEEKS(n, l) {.name = n, .label = l, .format = "#.", .readOnly = true}

// One row per course of the chosen plan. WEEKS holds the calendar text; calc_course(weeks)
// supplies the week counts per kind (cc.*). It is left-joined on 1=1, so a course still appears
// when the procedure returns no row. GROUPS and ST_COUNT count the groups and students of the
// plan's year whose start year maps to this course. Only PLAN_CODE, COURSE and WEEKS are written,
// matched by their old values, so the course number itself can be changed.
const DataSetDef kGUP{
    .name = "fdsGUP",
    .source = "DataSource1",
    .select = "SELECT\ngup.PLAN_CODE,\nCOURSE,\nweeks, cc.*,\n"
              "(select cast(count(*) as integer) from group_plan(plan_.year_) gp\n"
              "join student_group sg on sg.code=gp.GROUP_CODE\n"
              "join start_year sy on sy.year_no=sg.start_year and sy.duration=sg.duration and sy.school_year=\n"
              "gup.course\nwhere gp.plan_code=plan_.code) groups,\n"
              "(select sum(sg.st_count) from\ngroup_plan(plan_.year_) gp\n"
              "join student_group sg on sg.code=gp.GROUP_CODE\n"
              "join start_year sy on sy.year_no=sg.start_year and sy.duration=sg.duration and sy.school_year=\n"
              "gup.course\nwhere gp.plan_code=plan_.code\n) st_count\n"
              "FROM\nGUP\njoin plan_ on plan_.code=gup.plan_code\nleft join calc_course(gup.weeks) cc on 1=1\n"
              "where gup.plan_code=:plan\norder by gup.course",
    .refreshWhere = "gup.PLAN_CODE = :OLD_PLAN_CODE and gup.COURSE = :OLD_COURSE",
    .table = "GUP",
    .keys = "PLAN_CODE;COURSE",
    .insertSQL = "INSERT INTO GUP(PLAN_CODE, COURSE, WEEKS)\nVALUES(:PLAN_CODE, :COURSE, :WEEKS)",
    .updateSQL = "UPDATE GUP SET\nPLAN_CODE = :PLAN_CODE, COURSE = :COURSE, WEEKS = :WEEKS\nWHERE\n"
                 "PLAN_CODE = :OLD_PLAN_CODE and COURSE = :OLD_COURSE",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "COURSE", .label = "Курс", .required = true},
               {.name = "WEEKS", .label = "График", .size = 52},
               WEEKS("T1", "Недель|Т|О"),
               WEEKS("T2", "Недель|Т|В"),
               WEEKS("T", "Недель|Т|Итого"),
               WEEKS("A", "Недель|А"),
               WEEKS("E", "Недель|Э"),
               WEEKS("U", "Недель|У"),
               WEEKS("P", "Недель|П"),
               WEEKS("D", "Недель|Д"),
               WEEKS("G", "Недель|Г"),
               WEEKS("K", "Недель|К"),
               WEEKS("V", "Недель|Всего"),
               {.name = "N", .readOnly = true, .hidden = true},
               {.name = "GROUPS", .label = "Групп", .readOnly = true},
               {.name = "ST_COUNT", .label = "Студентов", .readOnly = true}},
    .OnNewRecord = &TfrmPlan::fdsGUPNewRecord,
    .BeforeInsert = &TfrmPlan::fdsGUPBeforeInsert};

#undef WEEKS

// Hours keyed by plan, discipline, semester and lesson form. Rows sort by the cycle's ORD, then
// discipline and semester, then abs(LESSON_FORM), so forms -1 and 1 sit next to each other. A new
// row starts with lesson form 1 and 0 hours, and S must lie between 1 and 12.
const DataSetDef kPDH{
    .name = "fdsPDH",
    .source = "DataSource2",
    .select = "SELECT\npdh.*, d.CYCLE_CODE, d.discipline_code, c.ord\nFROM\nPDH\n"
              "join discipline d on d.code=pdh.dis_code\n"
              "join dic$cycle_of_discipline c on c.cycle_code=d.cycle_code\n"
              "where plan_code=:plan\norder by ord, dis_code, s, abs(lesson_form)",
    .refreshWhere = "pdh.PLAN_CODE = :OLD_PLAN_CODE and pdh.DIS_CODE = :OLD_DIS_CODE and pdh.S = :OLD_S "
                    "and pdh.LESSON_FORM = :OLD_LESSON_FORM",
    .table = "PDH",
    .keys = "PLAN_CODE;DIS_CODE;S;LESSON_FORM",
    .insertSQL = "INSERT INTO PDH(PLAN_CODE, DIS_CODE, S, LESSON_FORM, H)\n"
                 "VALUES(:PLAN_CODE, :DIS_CODE, :S, :LESSON_FORM, :H)",
    .updateSQL = "UPDATE PDH SET\nPLAN_CODE = :PLAN_CODE, DIS_CODE = :DIS_CODE, S = :S, LESSON_FORM = :LESSON_FORM, H = :H\n"
                 "WHERE\nPLAN_CODE = :OLD_PLAN_CODE and DIS_CODE = :OLD_DIS_CODE and S = :OLD_S "
                 "and LESSON_FORM = :OLD_LESSON_FORM",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "DIS_CODE", .label = "Код дисциплины", .required = true},
               {.name = "S", .label = "Семестр", .required = true, .range = {1, 12}},
               {.name = "LESSON_FORM", .hidden = true, .defaultValue = "1"},
               {.name = "H", .label = "Часы", .defaultValue = "0"},
               {.name = "CYCLE_CODE", .readOnly = true, .hidden = true},
               {.name = "DISCIPLINE_CODE", .readOnly = true, .hidden = true},
               {.name = "ORD", .readOnly = true, .hidden = true}},
    .lookups = {{.name = "Lesson", .label = "Вид занятия", .key = "LESSON_FORM", .list = &kLessonForms, .listKey = "ID",
                 .result = "NAME", .size = 50}},
    .OnNewRecord = &TfrmPlan::fdsPDHNewRecord};

// Alias for the footer kind that sums a column.
constexpr auto kSum = TFooterValueType::fvtSum;

// The single footer row totals every week column, plus groups and students, over all courses of
// the plan.
const GridDef kGUPGrid{.name = "DBGridEh3",
                       .dataSet = "fdsGUP",
                       .footerRows = 1,
                       .columns = {{.field = "COURSE", .width = 40},
                                   {.field = "WEEKS", .width = 470},
                                   {.field = "T1", .width = 36, .footer = kSum},
                                   {.field = "T2", .width = 36, .footer = kSum},
                                   {.field = "T", .width = 44, .footer = kSum},
                                   {.field = "A", .width = 36, .footer = kSum},
                                   {.field = "E", .width = 36, .footer = kSum},
                                   {.field = "U", .width = 36, .footer = kSum},
                                   {.field = "P", .width = 36, .footer = kSum},
                                   {.field = "D", .width = 36, .footer = kSum},
                                   {.field = "G", .width = 36, .footer = kSum},
                                   {.field = "K", .width = 36, .footer = kSum},
                                   {.field = "V", .width = 44, .footer = kSum},
                                   {.field = "GROUPS", .width = 60, .footer = kSum},
                                   {.field = "ST_COUNT", .width = 80, .footer = kSum}}};

// Because PDH is sorted by discipline and then semester, hiding duplicates makes a discipline's
// name, semester and code show once per run of consecutive rows.
const GridDef kPDHGrid{.name = "DBGridEh1",
                       .dataSet = "fdsPDH",
                       .columns = {{.field = "DisName", .width = 360, .hideDuplicates = true},
                                   {.field = "S", .width = 70, .hideDuplicates = true},
                                   {.field = "Lesson", .width = 220},
                                   {.field = "H", .width = 60},
                                   {.field = "DIS_CODE", .width = 160, .hideDuplicates = true, .readOnly = true}}};

// Builds a toolbar lookup box that shows the text field of the list data set and stores its key
// field. The caller connects the box's signals.
TDBLookupComboboxEh *lookupBox(QToolBar *bar, const char *name, const char *hint, TpFIBDataSet *list,
                               const char *key, const char *text, int width) {
    auto *box = new TDBLookupComboboxEh(bar);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromUtf8(hint));
    box->setMinimumWidth(width);
    box->SetKeyField(QString::fromLatin1(key));
    box->SetListField(QString::fromLatin1(text));
    box->SetListSource(SourceOf(list));
    bar->addWidget(box);
    return box;
}

// Wraps the text in single quotes and doubles any quote inside it, so O'K becomes 'O''K'. The
// report then receives the plan code as a quoted string.
QString quoted(const QString &s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

// Only creates the data sets, actions, toolbar, pages and menu; FormCreate opens the lists and
// makes the first choices.
TfrmPlan::TfrmPlan() {
    setObjectName(QStringLiteral("frmPlan"));
    setWindowTitle(QStringLiteral("Планы"));
    resize(1100, 640);

    DicSpec = AddDataSet(this, kDicSpec);
    DicForm = AddDataSet(this, kDicForm);
    Plan = AddDataSet(this, kPlan);
    fdsDiscipline = AddDataSet(this, kDiscipline);
    fdsGUP = AddDataSet(this, kGUP);
    fdsPDH = AddDataSet(this, kPDH);
    // The lists and the plans are opened by the window itself, in the order of its choices.
    for (TpFIBDataSet *ds : {DicSpec, DicForm, Plan, fdsDiscipline})
        ds->setTag(-2);
    DicSpec->setFetchBlockSize(0);
    DicForm->setFetchBlockSize(0);
    fdsDiscipline->setFetchBlockSize(0);
    // Paired with BeforeInsert from kGUP through g_weeks: the new course row copies the calendar
    // of the row the cursor left.
    fdsGUP->AfterInsert = [this](TpFIBDataSet &ds) { fdsGUPAfterInsert(ds); };
    // Shows DIS_CODE as the discipline name from fdsDiscipline. The names therefore carry the
    // specialty suffix chosen there.
    fdsPDH->addLookupField(QStringLiteral("DisName"), TFieldType::ftString, QStringLiteral("DIS_CODE"), fdsDiscipline,
                           QStringLiteral("CODE"), QStringLiteral("NAME"), 250)
        .setDisplayLabel(QStringLiteral("Дисциплина"));
    // Zero or null hours show as blank, both while displaying and while editing.
    fdsPDH->fieldDef(QStringLiteral("H")).OnGetText = [this](const TFIBField &f, bool display) {
        return fdsPDHHGetText(f, display);
    };
    // Every reopen of either grid, whatever triggers it, reads the plan currently chosen in the
    // box.
    for (TpFIBDataSet *ds : {fdsGUP, fdsPDH})
        ds->BeforeOpen = [this](TpFIBDataSet &d) { d.setParamValue(QStringLiteral("plan"), ChosenPlan()); };

    // The load recount procedure; its Y parameter is set from the spin box at each run.
    pFIBStoredProc1 = new TpFIBStoredProc(this);
    pFIBStoredProc1->setObjectName(QStringLiteral("pFIBStoredProc1"));
    pFIBStoredProc1->setDatabase(dmCommonData->pFIBDatabase1);
    pFIBStoredProc1->setStoredProcName(QStringLiteral("UPDATE_LOAD2"));

    aUpdate = new TAction(QStringLiteral("aUpdate"), QStringLiteral("Пересчитать"), this);
    aUpdate->setToolTip(QStringLiteral("Пересчитать нагрузку"));
    aUpdate->setStatusTip(QStringLiteral("Пересчитать нагрузку в соответствии с внесенными в план изменениями"));
    aUpdate->OnExecute = [this](TAction *) { aUpdateExecute(); };
    aUpdate->OnUpdate = [this](TAction *) { aUpdateUpdate(); };
    RequireServerRight(aUpdate, TFIBRight::Execute, QStringLiteral("UPDATE_LOAD2"));
    FileOpen1 = new TAction(QStringLiteral("FileOpen1"), QStringLiteral("&План из XML..."), this);
    FileOpen1->setToolTip(QStringLiteral("Опубликовать план из XML"));
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FileOpen1->OnExecute = [this](TAction *) { FileOpen1Execute(); };
    // Enabled only while a plan is chosen. Adding the action to the window lets Ctrl+O work while
    // focus is anywhere inside it.
    FileOpen1->OnUpdate = [this](TAction *a) { a->setEnabled(!ChosenPlan().isEmpty()); };
    addAction(FileOpen1);
    ExportXML = new TAction(QStringLiteral("ExportXML"), QStringLiteral("Экспорт в XML"), this);
    ExportXML->OnExecute = [this](TAction *) { ExportXMLExecute(); };
    aImportXML = new TAction(QStringLiteral("aImportXML"), QStringLiteral("Импорт из XML"), this);
    aImportXML->setToolTip(QStringLiteral("Импорт из XML"));
    aImportXML->setEnabled(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lay->addWidget(ToolBar1);
    cmbDicSpec = lookupBox(ToolBar1, "cmbDicSpec", "Специальность", DicSpec, "SHORT_NAME", "SPEC_NAME", 320);
    cmbDicForm = lookupBox(ToolBar1, "cmbDicForm", "Форма обучения", DicForm, "ID", "NAME", 120);
    cmbPlan = lookupBox(ToolBar1, "cmbPlan", "Учебный план", Plan, "CODE", "CODE", 140);
    SpinEdit1 = new QSpinBox(ToolBar1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Учебный год"));
    // Any value of a signed 16-bit short is accepted as the year.
    SpinEdit1->setRange(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
    ToolBar1->addWidget(SpinEdit1);
    ToolBar1->addAction(aUpdate);
    // The toolbar creates a tool button for aUpdate; it is fetched here to get a name and tag 99.
    ToolButton1 = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(aUpdate));
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    SetTag(ToolButton1, 99);
    // Plans depend on both specialty and form, so either box reruns the same chain. QComboBox
    // emits activated only on a user's choice, so the SetKeyValue calls in code never trigger it;
    // this is why the chain is called explicitly there.
    for (TDBLookupComboboxEh *box : {cmbDicSpec, cmbDicForm})
        connect(box, qOverload<int>(&QComboBox::activated), this, [this] { cmbDicSpecClick(); });
    connect(cmbPlan, qOverload<int>(&QComboBox::activated), this, [this] { cmbPlanClick(); });

    PageControl1 = Pages(this, "PageControl1");
    TabSheet1 = AddPage(PageControl1, "TabSheet1", "График");
    TabSheet2 = AddPage(PageControl1, "TabSheet2", "План");
    DBGridEh3 = AddGrid(TabSheet1, kGUPGrid);
    DBGridEh1 = AddGrid(TabSheet2, kPDHGrid);
    DBGridEh3->Columns().ColumnByName(QStringLiteral("WEEKS"))->Title().Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The window opens on the "План" page.
    PageControl1->setCurrentWidget(TabSheet2);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar itself is hidden. miPlan carries tag 28, the same catalogue folder FormCreate
    // reads the reports from.
    MainMenu->setVisible(false);
    miPlan = MainMenu->addMenu(QStringLiteral("Учебный план"));
    miPlan->setObjectName(QStringLiteral("miPlan"));
    SetTag(miPlan->menuAction(), 28);
    miPlan->addAction(aImportXML);
    miPlan->addAction(ExportXML);
}

// Order matters: each list is opened before its box is set to the first row (null when the list is
// empty), and cmbDicSpecClick then needs both boxes. The year is only read by the recount.
void TfrmPlan::FormCreate() {
    DicSpec->open();
    SpinEdit1->setValue(dmCommonData->CurrentYear());
    cmbDicSpec->SetKeyValue(DicSpec->isEmpty() ? QVariant() : DicSpec->fieldValue(QStringLiteral("SHORT_NAME")));
    DicForm->open();
    cmbDicForm->SetKeyValue(DicForm->isEmpty() ? QVariant() : DicForm->fieldValue(QStringLiteral("ID")));
    // Chooses the first plan of the pair and shows it.
    cmbDicSpecClick();
    // The reports go above the plan file's commands.
    QMenu reports;
    // The reports are built into a temporary menu. Each action is reparented to miPlan before that
    // menu is destroyed at the end of scope; otherwise the actions would be deleted with it.
    // Inserting before the first existing action keeps the reports in order above the XML
    // commands. With no existing action, first is null and insertAction appends.
    BuildReportMenu(&reports, 28, dmCommonData->pFIBDatabase1, [this](QAction *i) { PlanClick(i); }, this);
    QAction *first = miPlan->actions().value(0);
    for (QAction *a : reports.actions()) {
        a->setParent(miPlan);
        miPlan->insertAction(first, a);
    }
    // The separator is added only when at least one report was found.
    if (!reports.actions().isEmpty())
        miPlan->insertSeparator(first);
}

// ---- choices ---------------------------------------------------------------------------------

QString TfrmPlan::ChosenPlan() const {
    // A null key becomes an empty string, which every caller treats as no plan chosen.
    const QVariant v = cmbPlan->KeyValue();
    return v.isNull() ? QString() : v.toString();
}

void TfrmPlan::cmbDicSpecClick() {
    // A null key stays NULL rather than becoming an empty string. "spec_code=:spec" with NULL
    // matches no row, so Plan comes back empty and the plan box is cleared.
    const QVariant spec = cmbDicSpec->KeyValue(), form = cmbDicForm->KeyValue();
    auto text = [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(v.toString()); };
    // Parameters first: the plan box reads its list again as soon as the plans close.
    Plan->setParamValue(QStringLiteral("spec"), text(spec));
    Plan->setParamValue(QStringLiteral("frm"), text(form));
    // The disciplines follow the specialty, so their suffixes and the PDH names change with it.
    fdsDiscipline->setParamValue(QStringLiteral("acronym"), text(spec));
    fdsDiscipline->reopen();
    Plan->reopen();
    // Picks the highest plan code, or clears the box when the pair has no plans.
    cmbPlan->SetKeyValue(Plan->isEmpty() ? QVariant() : Plan->fieldValue(QStringLiteral("CODE")));
    cmbPlanClick();
}

void TfrmPlan::cmbPlanClick() {
    // Moves Plan's cursor onto the chosen plan, so the XML is stored into and exported from that
    // row.
    if (!ChosenPlan().isEmpty())
        Plan->locate(QStringLiteral("CODE"), ChosenPlan());
    // BeforeOpen gives both the chosen plan.
    fdsGUP->reopen();
    fdsPDH->reopen();
}

// ---- calendar and hours ----------------------------------------------------------------------

void TfrmPlan::fdsGUPBeforeInsert(TpFIBDataSet &ds) {
    // Remembers the calendar of the current row; a closed or empty calendar leaves it empty.
    g_weeks = ds.active() && !ds.isEmpty() ? ds.fieldByName(QStringLiteral("WEEKS")).asString() : QString();
}

void TfrmPlan::fdsGUPAfterInsert(TpFIBDataSet &ds) {
    // An empty remembered calendar leaves the new row's WEEKS as it is.
    if (!g_weeks.isEmpty())
        ds.fieldByName(QStringLiteral("WEEKS")).setValue(g_weeks);
}

void TfrmPlan::fdsGUPNewRecord(TpFIBDataSet &ds) {
    // Ties the new course row to the plan shown in the box.
    ds.fieldByName(QStringLiteral("PLAN_CODE")).setValue(ChosenPlan());
}

void TfrmPlan::fdsPDHNewRecord(TpFIBDataSet &ds) {
    // Ties the new hours row to the plan shown in the box.
    ds.fieldByName(QStringLiteral("PLAN_CODE")).setValue(ChosenPlan());
}

QString TfrmPlan::fdsPDHHGetText(const TFIBField &field, bool) const {
    // Only positive hours produce text: 36 gives "36", while 0, negative values and null give "".
    // The display flag is ignored.
    return !field.isNull() && field.asInteger() > 0 ? QString::number(field.asInteger()) : QString();
}

// ---- the teaching load -------------------------------------------------------------------------

void TfrmPlan::aUpdateExecute() {
    // An edit still open in a grid is posted (and committed) first, so the load is built from it.
    fdsGUP->checkBrowseMode();
    fdsPDH->checkBrowseMode();
    // The recount receives only the year from the spin box, not the chosen plan.
    pFIBStoredProc1->paramByName(QStringLiteral("Y")).setValue(SpinEdit1->value());
    // In a transaction of its own: a failing procedure commits nothing of its own and rolls back
    // nothing of other windows; the error is shown by the common error handling.
    TpFIBTransaction *common = pFIBStoredProc1->transaction();
    // Puts the shared transaction back even when RunOwn throws.
    const auto restore = qScopeGuard([this, common] { pFIBStoredProc1->setTransaction(common); });
    // The recount reads the plan anew each time: met a load row another user saved meanwhile,
    // it is done again.
    TpFIBTransaction::RunOwn(dmCommonData->pFIBDatabase1, [this](TpFIBTransaction &own) {
        pFIBStoredProc1->setTransaction(&own);
        pFIBStoredProc1->execProc();
        pFIBStoredProc1->close();
    }, TpFIBTransaction::TRetry::OnConflict);
}

void TfrmPlan::aUpdateUpdate() {
    CheckItemAction(BoundAction(this), aUpdate);
}

// ---- the plan's file ------------------------------------------------------------------------

void TfrmPlan::FileOpen1Execute() {
    // The action can also run by its shortcut, so the missing plan is checked here too.
    if (ChosenPlan().isEmpty())
        return;
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("FileOpen1Dialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilter(QStringLiteral("Файлы планов (*.xml)"));
    // The dialog accepts only one existing file.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        FileOpen1Accept(dlg.selectedFiles().first());
}

bool TfrmPlan::FileOpen1Accept(const QString &fileName) {
    // Returns false, without touching the database, when no plan is chosen, Plan is closed or the
    // chosen code is not found. A file that cannot be opened throws, with Qt's error text in the
    // message.
    if (ChosenPlan().isEmpty() || !Plan->active() || !Plan->locate(QStringLiteral("CODE"), ChosenPlan()))
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString()).toStdString());
    // The file's bytes as they are, whatever their encoding.
    const QByteArray bytes = f.readAll();
    // The row may already be in edit mode; edit is called only when it is not.
    if (!Plan->isEditing())
        Plan->edit();
    Plan->fieldByName(QStringLiteral("XML")).setValue(bytes);
    // Posting goes through the update SQL, which writes only XML for the row's old CODE.
    Plan->post();
    return true;
}

QByteArray TfrmPlan::StoredPlanFile() const {
    // Returns an empty array when there is no plan row. Otherwise it returns the XML of whatever
    // row Plan's cursor stands on, so callers locate the plan first.
    if (!Plan->active() || Plan->isEmpty())
        return {};
    return Plan->fieldByName(QStringLiteral("XML")).asBytes();
}

// Looks up the spec_id of the chosen specialty and puts it in front of a fixed name suffix. A
// missing id converts to an empty string, so the name then begins with "_".
QString TfrmPlan::ExportXMLBeforeExecute() {
    const QVariant spec = cmbDicSpec->KeyValue();
    const QVariant id =
        dmCommonData->pFIBDatabase1->queryValue(QStringLiteral("select spec_id from dic$spec where short_name=:short_name"),
                                               {{QStringLiteral("short_name"), spec.toString()}});
    return QStringLiteral("%1_00-00-123456-3377.pli.xml").arg(id.toString());
}

void TfrmPlan::ExportXMLExecute() {
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ExportXMLDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Appended when the typed name has no suffix.
    dlg.setDefaultSuffix(QStringLiteral("pli.xml"));
    dlg.setNameFilter(QStringLiteral("PLI XML (*.pli.xml)"));
    dlg.selectFile(ExportXMLBeforeExecute());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        ExportXMLAccept(dlg.selectedFiles().first());
}

bool TfrmPlan::ExportXMLAccept(const QString &fileName) {
    // Returns false without writing when no plan is chosen, the plan is not found or its XML is
    // null.
    if (ChosenPlan().isEmpty() || !Plan->locate(QStringLiteral("CODE"), ChosenPlan()) ||
        Plan->fieldByName(QStringLiteral("XML")).isNull())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file unchanged. Then an exception reports the error.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(StoredPlanFile()) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()).toStdString());
    return true;
}

// ---- reports ---------------------------------------------------------------------------------

void TfrmPlan::PlanClick(QAction *item) {
    // Loads the report of the chosen catalogue item, passes it the quoted plan code as the
    // variable "План" and shows it.
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    report->setVariable(QStringLiteral("План"), quoted(ChosenPlan()));
    report->ShowReport();
}
