// The marks sheets of the student window: the page "Ведомости" (the sheets of the group, each
// opening its marks, and the barcode field of the scanner) and the student's "Успеваемость" tab.
//
// Every printed sheet carries its number as a barcode and every student line on it the combined
// code sheet × 100000000 + student; the scanner types the code and Enter into BarEdit1. A sheet
// code finds the sheet (and its group in group mode) and opens its marks; a student's code sets
// the mark: 3 at the first scan of an exam line, one more at each further scan up to 5; a
// pass/fail line (lesson form -8) is marked passed (-1).
#include "ContingentUnit.h"

#include "DBCtrlsEh.h"
#include "Main.h"
#include "DBGridEh.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
#include "data.h"
#include "frxclass.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwModuleDef.h"
#include "kwUtils.h"
#include "messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>

namespace {

using namespace kw;

// Lesson form of the pass/fail sheets: marks -1 (passed) and 0 (failed).
constexpr int kPassFail = -8;
// A code above this is sheet × kCodeBase + student.
constexpr qint64 kCodeBase = 100000000;
// Datasets the window opens itself once its lists have their conditions (the base preparation
// leaves them closed), and only when it shows the marks sheets.
constexpr int kDetailTag = 1;

// The columns are the sheet's own, then the lesson form name (NAME), the discipline name, the
// teacher's surname with initials, person_id again and the discipline code. kSheets takes the
// second name and the repeated person_id as NAME1 and PERSON_ID1. Rows come newest year first,
// then semester and lesson form descending. The duplicate hiding of kSheetGrid relies on this
// order to show each year, semester and lesson form once per run.
const char *const kSheetSelect =
    "select sheet.*,\nlf.name, d.name, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  prep, sheet.person_id\n ,d.code\n"
    "  from sheet\njoin dic$lesson_form lf on lf.id=sheet.lesson_form\njoin discipline d on d.code=sheet.dis_code\n"
    "join person_name p on p.id=sheet.person_id\norder by sheet.year_ desc, sheet.s desc, sheet.lesson_form desc";

// The faculty of a sheet is the unit of its group's speciality; the group is the audience or
// the part of it before "/", "*" or " №" (the forms the group mode accepts).
const char *const kSheetFaculty =
    "exists (select * from student_group sg join dic$spec ds on ds.short_name=sg.spec\n"
    "where ds.unit_id=:fak and (sheet.audience = sg.code or sheet.audience starting with sg.code||'/'\n"
    "or sheet.audience starting with sg.code||'*' or sheet.audience like sg.code||' №%'))";

// Staff members only, each as surname and initials, ordered by that text (the second column). The
// teacher lookups of all three datasets in this file share this list.
const LookupList kPrep{.name = "fdsPrep",
                       .select = "select p.id, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.' fio  from person_name p\n"
                                 "where p.staff = 1\norder by 2",
                       .table = "POST"};

// Marks are ordered by their id as text with '!' appended, so ids sort as strings, not as numbers.
// dsSheetDataChange reads the names of ids -1 and 0 from this list, and kProgress shows MARK
// through it.
const LookupList kMark{.name = "fdsMark", .select = "select * from dic$mark\norder by id||'!'", .table = "DIC$MARK"};

// The sheets of the current group: the master fdsStGroup gives :code (see readKey). The
// current-year and group conditions start on; the faculty one stays off until FormCreate turns it
// on. Only DATE_ and PERSON_ID are editable in the field list, although updateSQL writes every
// column back. A post re-reads the row by its old ID and then reopens the marks through
// fdsSheetAfterPost.
const DataSetDef kSheets{
    .name = "fdsSheet",
    .source = "dsSheet",
    .select = kSheetSelect,
    .refreshWhere = "SHEET.ID = :OLD_ID",
    .table = "SHEET",
    .keys = "ID",
    .onlyModified = true,
    .updateSQL = "update SHEET set YEAR_ = :YEAR_, DIS_CODE = :DIS_CODE, LESSON_FORM = :LESSON_FORM, AUDIENCE = :AUDIENCE,"
                 " S = :S, PERSON_ID = :PERSON_ID, DATE_ = :DATE_ where ID = :OLD_ID",
    .master = "fdsStGroup",
    .tag = kDetailTag,
    .conditions = {{.name = "Текущий год", .text = "year_=ACADEMIC_YEAR()", .on = true},
                   {.name = "$По группам",
                    .text = "audience = :code or audience starting with :code||'/'\r\n"
                            "or audience starting with :code||'*' or (sheet.audience like :code||' №%')",
                    .on = true},
                   {.name = "$Факультет", .text = kSheetFaculty}},
    .fields = {{.name = "ID", .label = "№", .readOnly = true},
               {.name = "YEAR_", .label = "Год", .readOnly = true},
               {.name = "DIS_CODE", .size = 30, .readOnly = true, .hidden = true},
               {.name = "LESSON_FORM", .readOnly = true, .hidden = true},
               {.name = "AUDIENCE", .label = "Группа", .readOnly = true},
               {.name = "S", .label = "Семестр", .readOnly = true},
               {.name = "PERSON_ID", .hidden = true},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy"},
               {.name = "NAME", .label = "Вид занятия", .size = 50, .readOnly = true},
               {.name = "NAME1", .label = "Название", .size = 200, .readOnly = true},
               {.name = "PREP", .label = "Преподаватель", .size = 193, .readOnly = true},
               {.name = "PERSON_ID1", .readOnly = true, .hidden = true},
               {.name = "CODE", .size = 30, .readOnly = true, .hidden = true}},
    .lookups = {{.name = "PrepFIO", .label = "Преподаватель", .key = "PERSON_ID", .list = &kPrep, .listKey = "ID",
                 .result = "FIO", .size = 50}},
    .AfterPost = &TfrmContingent::fdsSheetAfterPost};

// One line per student of the current sheet, keyed by sheet and student and sorted by the
// student's surname and initials. :MAS_ID is the master's ID; readKey strips the MAS_ prefix when
// it compares master values. Each post re-reads the sheet row through fdsSMAfterPost.
const DataSetDef kMarks{
    .name = "fdsSM",
    .source = "dsSM",
    .select = "select  f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.'  fio, sm.* from sm\njoin student s on s.id=sm.student_id\n"
              "where sm.sheet_id=:MAS_ID\norder by 1",
    .refreshWhere = "SM.SHEET_ID = :OLD_SHEET_ID and SM.STUDENT_ID = :OLD_STUDENT_ID",
    .table = "SM",
    .keys = "SHEET_ID;STUDENT_ID",
    .onlyModified = true,
    .updateSQL = "update SM set MARK = :MARK, DATE_ = :DATE_, METODIST = :METODIST, STAMP = :STAMP, SUBJECT = :SUBJECT,"
                 " PERSON_ID = :PERSON_ID, RID = :RID where SHEET_ID = :OLD_SHEET_ID and STUDENT_ID = :OLD_STUDENT_ID",
    .master = "fdsSheet",
    .masterLinks = "SHEET_ID=ID",
    .tag = kDetailTag,
    .fields = {{.name = "FIO", .label = "Студент", .size = 193, .readOnly = true},
               {.name = "SHEET_ID", .hidden = true},
               {.name = "STUDENT_ID", .hidden = true},
               {.name = "MARK", .label = "Оценка"},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy"},
               {.name = "METODIST", .label = "Методист", .size = 31, .readOnly = true},
               {.name = "STAMP", .label = "Внесено", .format = "dd.mm.yyyy hh:mm AMPM", .readOnly = true},
               {.name = "SUBJECT", .label = "Тема", .size = 255},
               {.name = "RID", .label = "№ в СДО"}},
    .lookups = {{.name = "PrepFIO", .label = "Преподаватель", .key = "PERSON_ID", .list = &kPrep, .listKey = "ID",
                 .result = "FIO", .size = 50}},
    .AfterPost = &TfrmContingent::fdsSMAfterPost};

// The student's marks on every sheet. KURS is (S + 1) / 2: with an integer S, semesters 1 and 2
// give course 1, and 3 and 4 give course 2. "Долги", off at first, leaves only lines without a
// mark; the current-year condition starts on. MARK itself is hidden and shown by name through the
// MarkName lookup.
const DataSetDef kProgress{
    .name = "fdsStudentSM",
    .source = "dsStudentSM",
    .select = "select (SHEET.S + 1) / 2 KURS, SHEET.S, DIC$LESSON_FORM.NAME LESSON, DISCIPLINE.NAME DIS_NAME, SM.DATE_,\n"
              "sm.person_id, sm.sheet_id, sm.student_id,sm.mark\n\nfrom SM\njoin STUDENT on (SM.STUDENT_ID = STUDENT.ID)\n"
              "join SHEET on (SM.SHEET_ID = SHEET.ID)\njoin DISCIPLINE on (SHEET.DIS_CODE = DISCIPLINE.CODE)\n"
              "join PERSON_NAME PERSON on (SM.PERSON_ID = PERSON.ID)\njoin DIC$LESSON_FORM on (SHEET.LESSON_FORM = DIC$LESSON_FORM.ID)\n"
              "where STUDENT.ID = :ID\norder by KURS desc, S desc, DIC$LESSON_FORM.ID, DIS_NAME   ",
    .refreshWhere = "SM.SHEET_ID = :OLD_SHEET_ID and SM.STUDENT_ID = :OLD_STUDENT_ID",
    .table = "SM",
    .keys = "SHEET_ID;STUDENT_ID",
    .onlyModified = true,
    .updateSQL = "update SM set DATE_ = :DATE_, PERSON_ID = :PERSON_ID, SHEET_ID = :SHEET_ID, STUDENT_ID = :STUDENT_ID,"
                 " MARK = :MARK where SHEET_ID = :OLD_SHEET_ID and STUDENT_ID = :OLD_STUDENT_ID",
    .master = "fdsStudent",
    .masterLinks = "STUDENT_ID=ID",
    .tag = kDetailTag,
    .conditions = {{.name = "Долги", .text = "mark is null"},
                   {.name = "Текущий год", .text = "sheet.year_=ACADEMIC_YEAR()", .on = true}},
    .fields = {{.name = "KURS", .label = "Курс", .readOnly = true},
               {.name = "S", .label = "Семестр", .readOnly = true},
               {.name = "LESSON", .label = "Вид занятия", .readOnly = true},
               {.name = "DIS_NAME", .label = "Название", .readOnly = true},
               {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy"},
               {.name = "PERSON_ID", .hidden = true},
               {.name = "SHEET_ID", .label = "Ведомость", .readOnly = true},
               {.name = "STUDENT_ID", .readOnly = true, .hidden = true},
               {.name = "MARK", .label = "Оценка", .hidden = true}},
    .lookups = {{.name = "PrepFIO", .label = "Преподаватель", .key = "PERSON_ID", .list = &kPrep, .listKey = "ID",
                 .result = "FIO", .size = 50},
                {.name = "MarkName", .label = "Оценка", .key = "MARK", .list = &kMark, .listKey = "ID", .result = "NAME",
                 .size = 30}}};

// YEAR_, S and NAME hide repeats, so under the order of kSheetSelect each year, semester and
// lesson form shows only on the first row of its run.
const GridDef kSheetGrid{.name = "DBGridSheets",
                         .dataSet = "fdsSheet",
                         .columns = {{.field = "ID", .width = 50},
                                     {.field = "DATE_", .width = 76},
                                     {.field = "YEAR_", .width = 40, .hideDuplicates = true},
                                     {.field = "S", .width = 40, .hideDuplicates = true},
                                     {.field = "NAME", .width = 120, .hideDuplicates = true},
                                     {.field = "NAME1", .width = 260},
                                     {.field = "PrepFIO", .width = 150},
                                     {.field = "AUDIENCE", .width = 90}}};

// The ellipsis of RID opens the work with that number on the distance-learning site
// (DBGridMarksRIDButtonClick). SUBJECT, METODIST and STAMP start hidden.
const GridDef kMarksGrid{.name = "DBGridMarks",
                         .dataSet = "fdsSM",
                         .columns = {{.field = "FIO", .width = 236},
                                     {.field = "MARK", .width = 60},
                                     {.field = "DATE_", .width = 76},
                                     {.field = "SUBJECT", .width = 200, .hidden = true},
                                     {.field = "METODIST", .width = 90, .hidden = true},
                                     {.field = "STAMP", .width = 120, .hidden = true},
                                     {.field = "PrepFIO", .width = 201},
                                     {.field = "RID", .width = 80, .button = TColumnButtonStyleEh::cbsEllipsis,
                                      .OnEditButtonClick = &TfrmContingent::DBGridMarksRIDButtonClick}}};

// The ellipsis of SHEET_ID jumps to that sheet on the page "Ведомости" and to the student's line
// in its marks.
const GridDef kProgressGrid{.name = "DBGridEh1",
                            .dataSet = "fdsStudentSM",
                            .columns = {{.field = "KURS", .width = 40, .hideDuplicates = true},
                                        {.field = "S", .width = 50, .hideDuplicates = true},
                                        {.field = "LESSON", .width = 120, .hideDuplicates = true},
                                        {.field = "DIS_NAME", .width = 260},
                                        {.field = "MarkName", .width = 130},
                                        {.field = "DATE_", .width = 76},
                                        {.field = "PrepFIO", .width = 150},
                                        {.field = "SHEET_ID", .width = 70, .button = TColumnButtonStyleEh::cbsEllipsis,
                                         .OnEditButtonClick = &TfrmContingent::DBGridEh1SHEET_IDButtonClick}}};

// True only for an open dataset with a current row. Callers check it before any fieldByName, so a
// null, closed or empty dataset is never read.
bool hasRow(const TpFIBDataSet *ds) { return ds && ds->active() && !ds->isEmpty(); }

// The dataset may only update rows, never insert or delete them. This matches the navigator and
// grids of this file, which offer neither.
void onlyModify(TpFIBDataSet *ds) { ds->setAllowedUpdateKinds(TUpdateKinds(TUpdateKind::ukModify)); }

// The grid side of onlyModify: the grid offers neither insertion nor deletion of rows.
void onlyEdit(TDBGridEh *grid) {
    grid->AllowInsert = false;
    grid->AllowDelete = false;
}

// A miss that stops no work (the clerk goes on scanning) is told in the main window's status bar.
void showStatus(const QString &text) {
    // Without a main window the message is dropped and nothing is raised.
    if (frmMain)
        frmMain->statusBar()->showMessage(text);
}

} // namespace

// ---- building ------------------------------------------------------------------------------------

void TfrmContingent::buildSheets() {
    // The three datasets are created closed (kDetailTag), with the master links of their
    // definitions. followMaster later detaches and reattaches fdsSheet and fdsStudentSM as their
    // page and tab are shown or hidden.
    fdsSheet = AddDataSet(this, kSheets);
    fdsSM = AddDataSet(this, kMarks);
    fdsStudentSM = AddDataSet(this, kProgress);
    onlyModify(fdsSheet);
    onlyModify(fdsSM);
    onlyModify(fdsStudentSM);
    // This lets a locate by STUDENT_ID in scoreStudent, and in the jump from the progress tab,
    // reach every line of the sheet.
    fdsSM->setFetchBlockSize(0);  // a sheet's marks are read whole
    // :FAK exists only while the "$Факультет" condition is on, so it is set only when the
    // dataset's parameters include it. Its value is the window's faculty.
    fdsSheet->BeforeOpen = [this](TpFIBDataSet &ds) {
        if (ds.paramNames().contains(QStringLiteral("FAK"), Qt::CaseInsensitive))
            ds.setParamValue(QStringLiteral("FAK"), Faculty());
    };
    // The mark column follows every change of the sheets' data: another current sheet, a sheet
    // read again, a changed field.
    connect(fdsSheet, &TpFIBDataSet::currentChanged, this, [this] { dsSheetDataChange(); });
    // A row being re-read counts as a data change as well.
    connect(fdsSheet, &TpFIBDataSet::recordChanged, this, [this] { dsSheetDataChange(); });
    connect(fdsSheet, &TpFIBDataSet::dataReset, this, [this] { dsSheetDataChange(); });
    connect(fdsSheet, &TpFIBDataSet::activeChanged, this, [this] { dsSheetDataChange(); });
    // What the rows of the shown-only datasets were read for.
    for (TpFIBDataSet *ds : {fdsSheet, fdsStudentSM}) {
        // After each open the dataset keeps the readKey of what it read, so followMaster can skip
        // a read for the same select and master values. A dataset opened without a master keeps no
        // key and is read again at the next follow.
        connect(ds, &TpFIBDataSet::opened, this, [this, ds] {
            if (ds->master())
                m_readFor.insert(ds, readKey(ds, ds->master()));
            else
                m_readFor.remove(ds);
        });
        // A closed dataset loses its key, so the next followMaster opens it whatever its master
        // shows.
        connect(ds, &TpFIBDataSet::closed, this, [this, ds] { m_readFor.remove(ds); });
    }

    // The action only opens m_ridUrl. The RID button of the marks grid fills that address just
    // before executing the action.
    InternetBrowseRID = new TAction(QStringLiteral("InternetBrowseRID"), QStringLiteral("Открыть работу в СДО"), this);
    InternetBrowseRID->OnExecute = [this](TAction *) { InternetBrowseRIDExecute(); };
    addAction(InternetBrowseRID);

    // The page "Ведомости".
    ToolBar10 = new QToolBar(tsSheet);
    ToolBar10->setObjectName(QStringLiteral("ToolBar10"));
    ToolBar10->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar10->addAction(aTOC);
    // The scanner types the code here, followed by Enter, and returnPressed runs BarEdit1KeyDown.
    BarEdit1 = new QLineEdit(ToolBar10);
    BarEdit1->setObjectName(QStringLiteral("BarEdit1"));
    BarEdit1->setFixedWidth(209);
    BarEdit1->setPlaceholderText(QStringLiteral("Введите штрих-код"));
    ToolBar10->addWidget(BarEdit1);
    // An exception leaves BarEdit1KeyDown before its final clear. The scanned text therefore stays
    // in the field beside the error message.
    connect(BarEdit1, &QLineEdit::returnPressed, this, [this] {
        try {
            BarEdit1KeyDown();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    });
    tsSheet->layout()->addWidget(ToolBar10);
    DBGridSheets = AddGrid(tsSheet, kSheetGrid);
    onlyEdit(DBGridSheets);
    // PopupMenu2 carries aTOC, so group mode can be switched from the sheets grid as well.
    DBGridSheets->IndicatorTitleMenu = PopupMenu2;
    DBGridSheets->PopupMenu = PopupMenu2;

    // Its marks panel: a navigator over the marks and the marks.
    SheetDetail = new QWidget(this);
    SheetDetail->setObjectName(QStringLiteral("SheetDetail"));
    auto *lay = new QVBoxLayout(SheetDetail);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Navigation, edit, post, cancel and refresh only, with no insert or delete buttons, in line
    // with onlyModify.
    DBNavigatorSM = AddNavigator(SheetDetail, "DBNavigatorSM", "fdsSM",
                                 {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                                  TDBNavigator::nbEdit, TDBNavigator::nbPost, TDBNavigator::nbCancel, TDBNavigator::nbRefresh});
    DBGridMarks = AddGrid(SheetDetail, kMarksGrid);
    onlyEdit(DBGridMarks);
    // The marks panel becomes the row detail of the sheets grid, 200 pixels high. MarksPanelOpen
    // reads its visibility and OpenMarksPanel opens it.
    RowDetail(DBGridSheets, SheetDetail, 200);
    // After the page control has moved the focus itself.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] {
        if (PageControl2->currentWidget() == tsSheet)
            QTimer::singleShot(0, BarEdit1, [this] {
                // The page and the field are checked again, since the user may have left the page
                // before the deferred call runs.
                if (PageControl2->currentWidget() == tsSheet && BarEdit1->isVisible())
                    BarEdit1->setFocus(Qt::OtherFocusReason);
            });
    });

    // The tab "Успеваемость".
    DBGridEh1 = AddGrid(tsProgress, kProgressGrid);
    onlyEdit(DBGridEh1);
    // The title sort markers repeat the order of kProgress: course and semester descending, then
    // lesson form. They only display that order and sort nothing.
    const struct {
        const char *field;
        TSortMarkerEh marker;
        int index;
    } markers[] = {{"KURS", TSortMarkerEh::smDownEh, 1}, {"S", TSortMarkerEh::smDownEh, 2}, {"LESSON", TSortMarkerEh::smUpEh, 3}};
    // A column missing from the grid is skipped.
    for (const auto &m : markers)
        if (TColumnEh *c = DBGridEh1->Columns().FindColumnByName(QString::fromLatin1(m.field))) {
            c->Title().SortMarker = m.marker;
            c->Title().SortIndex = m.index;
        }
    // Show and Hide of the page and the tab reach eventFilter. It makes the datasets follow or
    // leave their masters.
    tsSheet->installEventFilter(this);
    tsProgress->installEventFilter(this);
    // fdsSheet is still closed here, so the MARK column starts as the exam kind with the picks 2
    // to 5.
    dsSheetDataChange();
}

// After the base preparation and the faculty step: the sheets of the group and the student's
// progress are read from now on, each while its page is shown (never in a derived window
// without marks).
void TfrmContingent::sheetsCreate() {
    // The medical office never reads marks, so nothing here follows its pages.
    if (!HasMarksSheets())
        return;
    // From here the page and tab visible at this moment are read, and later Show and Hide events
    // keep them in step.
    followShownPages();
    dsSheetDataChange();
}

// ---- reading while shown -------------------------------------------------------------------------

bool TfrmContingent::eventFilter(QObject *object, QEvent *event) {
    // Only Show and Hide of the two pages matter here. The event always goes on to the base
    // filter, so nothing is consumed.
    if ((object == tsSheet || object == tsProgress) && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        followShownPages();
    return TkwChildForm::eventFilter(object, event);
}

// False while the page is not the current tab, while the window is hidden, and when FormCreate has
// hidden the tab.
bool TfrmContingent::sheetsShown() const { return tsSheet && tsSheet->isVisible(); }

// The same rule for the tab "Успеваемость". Its parents, the student's detail panel among them,
// must be visible too.
bool TfrmContingent::progressShown() const { return tsProgress && tsProgress->isVisible(); }

// The key holds the dataset's effective select, which changes with its conditions, and whether the
// master is open. It also holds the name and value of each parameter found among the master's
// fields; a MAS_ parameter falls back to the field without the prefix. For fdsSheet on group
// ИВТ-231 the key is {select, true, "CODE", "ИВТ-231"}. FAK has no master field and is left out.
// An empty master gives a null value.
QVariantList TfrmContingent::readKey(const TpFIBDataSet *ds, const TpFIBDataSet *master) {
    QVariantList key{ds->effectiveSelectSQL(), master->active()};
    for (const QString &name : ds->paramNames()) {
        const TFIBField *f = master->findField(name);
        if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
            f = master->findField(name.mid(4));
        if (f)
            key << name << (master->active() && !master->isEmpty() ? f->value() : QVariant());
    }
    return key;
}

// Detaching keeps the rows already read. Attaching reads again only when readKey differs from the
// key kept at the last open, so showing the page again for the same group costs no query.
void TfrmContingent::followMaster(TpFIBDataSet *ds, TpFIBDataSet *master, bool follow) {
    if (!follow) {
        // The rows stay as they are; the master moves on without them.
        if (ds->master())
            ds->setMaster(nullptr);
        return;
    }
    if (ds->master() != master)
        ds->setMaster(master);
    const auto read = m_readFor.constFind(ds);
    // The same select, master state and parameter values mean the rows on hand are still right.
    if (ds->active() && read != m_readFor.cend() && *read == readKey(ds, master))
        return;
    // A role that may not read the sheets' tables finds the page and the tab saying so (the
    // dataset stays closed); any other failure is shown.
    try {
        if (ds->active()) {
            // checkBrowseMode ends any pending edit before the dataset is closed and opened with
            // the new master values.
            ds->checkBrowseMode();
            ds->close();
        }
        // A failed open leaves the dataset closed without a key, so the next follow tries again.
        ds->open();
    } catch (const std::exception &e) {
        ShowException(e, this);
    }
}

// Nothing is read before FormCreate sets m_ready, nor in the medical office. The sheets follow the
// chosen group only while their page is shown. Their marks, linked to fdsSheet by their own
// definition, are opened once and then move with the current sheet. The progress follows the
// student only while its tab is shown.
void TfrmContingent::followShownPages() {
    if (!m_ready || !HasMarksSheets())
        return;
    const bool sheets = sheetsShown();
    followMaster(fdsSheet, fdsStGroup, sheets);
    // The marks are opened only with the sheets shown; a failure is shown and leaves them closed.
    if (sheets && !fdsSM->active())
        try {
            fdsSM->open();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    // The tab's visibility decides whether the progress follows the current student or keeps its
    // rows.
    followMaster(fdsStudentSM, fdsStudent, progressShown());
}

// fdsSheet is made to hold the sheets of the current group even while the page is hidden, because
// scans and the jump from the progress tab need them. It reads at most once. When the page is
// hidden it is detached again, so later moves in the group list do not re-read it.
void TfrmContingent::currentSheets() {
    if (!m_ready || !HasMarksSheets())
        return;
    followMaster(fdsSheet, fdsStGroup, true);
    // With the page hidden the rows stay, but the group list moves on without them.
    if (!sheetsShown())
        followMaster(fdsSheet, fdsStGroup, false);
}

// ---- the mark column -----------------------------------------------------------------------------

void TfrmContingent::dsSheetDataChange() {
    // The signals connected in buildSheets can fire before the marks grid exists.
    if (!DBGridMarks)
        return;
    // A closed or empty sheet list counts as an exam sheet.
    const bool passFail = hasRow(fdsSheet) && fdsSheet->fieldByName(QStringLiteral("LESSON_FORM")).asInteger() == kPassFail;
    // Every column bound to MARK is switched, wherever it stands in the grid.
    for (TColumnEh *c : DBGridMarks->Columns().toList()) {
        if (c->FieldName().compare(QLatin1String("MARK"), Qt::CaseInsensitive) != 0)
            continue;
        if (passFail) {
            // Checked stores -1 (passed), unchecked 0 (failed); the texts serve exports and searches.
            QString names = QStringLiteral("-1\r0");
            // The stored values serve as the texts when the mark list is missing or lacks a name
            // for -1 or 0.
            if (TpFIBDataSet *marks = SharedLookupList(kMark)) {
                const QString passed = marks->lookup(QStringLiteral("ID"), {-1}, QStringLiteral("NAME")).toString();
                const QString failed = marks->lookup(QStringLiteral("ID"), {0}, QStringLiteral("NAME")).toString();
                if (!passed.isEmpty() && !failed.isEmpty())
                    names = passed + QLatin1Char('\r') + failed;
            }
            // This gives a check box over the values -1 and 0, with their names from dic$mark.
            c->SetKind(true, QStringLiteral("-1\r0"), names);
        } else {
            // An exam sheet gets a pick list of the marks 2 to 5, shown as stored.
            c->SetKind(false, QStringLiteral("2\r3\r4\r5"), QStringLiteral("2\r3\r4\r5"));
        }
    }
}

// ---- posts ---------------------------------------------------------------------------------------

void TfrmContingent::fdsSheetAfterPost(TpFIBDataSet &) {
    // The marks of the posted sheet are read again.
    if (fdsSM->active())
        fdsSM->close();
    // The marks are opened even when they were closed. After a scan dates the sheet in
    // BarEdit1KeyDown, the marks are then ready for the panel and for scoreStudent.
    fdsSM->open();
}

// After each mark the sheet row is read again by its ID, except while the sheet itself is in edit.
void TfrmContingent::fdsSMAfterPost(TpFIBDataSet &) {
    if (hasRow(fdsSheet) && !fdsSheet->isEditing())
        fdsSheet->refreshRecord();
}

// ---- the marks panel -----------------------------------------------------------------------------

bool TfrmContingent::MarksPanelOpen() const { return DBGridSheets && DBGridSheets->RowDetailPanel().Visible(); }

// The panel belongs to the sheets grid, so its page is made current first. The grid's result tells
// whether the panel opened.
bool TfrmContingent::OpenMarksPanel() {
    if (PageControl2->currentWidget() != tsSheet)
        PageControl2->setCurrentWidget(tsSheet);
    return DBGridSheets->OpenRowDetailPanel();
}

// ---- barcodes ------------------------------------------------------------------------------------

TfrmContingent::TSheetCode TfrmContingent::SplitSheetCode(qint64 code, bool marksPanelOpen) {
    // A code above kCodeBase is split: 123400000056 gives sheet 1234 and student 56. A smaller
    // code is a student of the current sheet when the marks panel is open (17 is student 17) and a
    // sheet otherwise (17 is sheet 17).
    TSheetCode c;
    if (code > kCodeBase) {
        c.sheet = code / kCodeBase;
        c.student = code % kCodeBase;
    } else if (marksPanelOpen) {
        c.student = code;
    } else {
        c.sheet = code;
    }
    return c;
}

// The text is cut at the first "/", "*" or " №" found after its first character: "ИВТ-231/2" and
// "ИВТ-231 №3" both give "ИВТ-231". Text without any of them comes back whole. A mark first found
// at position 0 is not taken.
QString TfrmContingent::AudienceGroup(const QString &audience) {
    qsizetype end = audience.size();
    for (const QString &mark : {QStringLiteral("/"), QStringLiteral("*"), QStringLiteral(" №")}) {
        const qsizetype at = audience.indexOf(mark);
        if (at > 0 && at < end)
            end = at;
    }
    return audience.left(end);
}

bool TfrmContingent::locateSheet(qint64 id) {
    // Ids outside 1 to INT_MAX are refused before the int conversion. The locate searches only the
    // sheets read under the current conditions, so a sheet outside them is not found.
    if (id <= 0 || id > INT_MAX || !fdsSheet->active())
        return false;
    return fdsSheet->locate(QStringLiteral("ID"), QVariant(int(id)));
}

// The scanned code is either a sheet, a student of the current sheet, or both combined, as
// SplitSheetCode decides. A sheet is located and opened before its student is marked.
void TfrmContingent::BarEdit1KeyDown() {
    const QString text = BarEdit1->text();
    bool ok = false;
    // Spaces around the code are ignored. Empty text or letters make the conversion fail.
    const qint64 code = text.trimmed().toLongLong(&ok);
    if (!ok) {
        // The conversion error; the text stays for the user to correct.
        ShowErrorText(QStringLiteral("\"%1\" не является целым числом").arg(text), this);
        return;
    }
    // The sheet list is read for the current group before the code is split.
    currentSheets();
    // MarksPanelOpen decides whether a short code is a student or a sheet.
    const TSheetCode c = SplitSheetCode(code, MarksPanelOpen());
    bool sheetFound = true;
    if (c.sheet > 0) {
        // 1. In group mode the group of the sheet becomes the chosen group.
        if (GroupMode() && c.sheet <= INT_MAX) {
            // The sheet's audience is read from the table itself, because the sheet may belong to
            // a group other than the one shown.
            const QString audience =
                dmCommonData->pFIBDatabase1
                    ->queryValue(QStringLiteral("select audience from sheet where id=:ID"), {{QStringLiteral("ID"), int(c.sheet)}})
                    .toString();
            // An empty result means there is no such sheet. The group then stays, and the locate
            // below fails.
            if (!audience.isEmpty() && fdsStGroup->active()) {
                const QString current = hasRow(fdsStGroup) ? fdsStGroup->fieldByName(QStringLiteral("CODE")).asString() : QString();
                // The exact audience is tried first, then its group part, so "ИВТ-231/2" selects
                // group ИВТ-231 when no group has the full text.
                const bool found = fdsStGroup->locate(QStringLiteral("CODE"), QVariant(audience)) ||
                                   fdsStGroup->locate(QStringLiteral("CODE"), QVariant(AudienceGroup(audience)));
                // The sheets list is read again for that group (once: it follows the group list).
                if (found && fdsStGroup->fieldByName(QStringLiteral("CODE")).asString() != current)
                    currentSheets();
            }
        }
        // 2. The sheet: dated today when it has no date or no marks yet; its marks opened.
        sheetFound = locateSheet(c.sheet);
        if (sheetFound) {
            // A sheet without any line in sm counts as not yet marked.
            const bool noMarks =
                dmCommonData->pFIBDatabase1
                    ->queryValue(QStringLiteral("select count(*) from sm where sheet_id=:ID"), {{QStringLiteral("ID"), int(c.sheet)}})
                    .toInt() == 0;
            // The post runs fdsSheetAfterPost, which reopens the marks of this sheet.
            if (fdsSheet->fieldByName(QStringLiteral("DATE_")).isNull() || noMarks) {
                fdsSheet->edit();
                fdsSheet->fieldByName(QStringLiteral("DATE_")).setValue(kalmora::clock::today());
                fdsSheet->post();
            }
            // The result is not checked; the student step below works on fdsSM directly.
            OpenMarksPanel();
        } else {
            // Nothing is marked on whatever sheet is current.
            BarEdit1->clear();
            // The field is cleared before the dialog, so the next scan starts empty.
            MessageDlg(QStringLiteral("Ведомость № %1 не найдена в списке ведомостей").arg(c.sheet), TMsgDlgType::mtWarning,
                       QMessageBox::Ok, QMessageBox::Ok, this);
            return;
        }
    }
    // Only a positive student part marks a line. The student of a combined code is marked on the
    // sheet located above.
    if (c.student > 0)
        scoreStudent(c.student);
    BarEdit1->clear();
}

// The mark goes to the current sheet. A pass/fail line becomes -1 at each scan. An exam line goes
// from empty to 3, then 4, then 5; a 5 stays 5, though the line is still posted.
void TfrmContingent::scoreStudent(qint64 studentId) {
    if (!hasRow(fdsSheet))
        return;
    // The marks may still be closed when their page was never shown.
    if (!fdsSM->active())
        fdsSM->open();
    const qint64 sheetId = fdsSheet->fieldByName(QStringLiteral("ID")).asInt64();
    // A student missing from the sheet, or an id too large for an int, is told in the status bar,
    // so scanning goes on without a dialog.
    if (studentId > INT_MAX || !fdsSM->locate(QStringLiteral("STUDENT_ID"), QVariant(int(studentId)))) {
        showStatus(QStringLiteral("Студента № %1 нет в ведомости № %2").arg(studentId).arg(sheetId));
        return;
    }
    fdsSM->edit();
    TFIBField &mark = fdsSM->fieldByName(QStringLiteral("MARK"));
    // The lesson form of the current sheet, not the line, chooses the rule.
    if (fdsSheet->fieldByName(QStringLiteral("LESSON_FORM")).asInteger() == kPassFail)
        mark.setValue(-1);
    else if (mark.isNull())
        mark.setValue(3);
    else if (mark.asInteger() < 5)
        mark.setValue(mark.asInteger() + 1);
    // The post runs fdsSMAfterPost, which re-reads the sheet row.
    fdsSM->post();
}

// ---- links ---------------------------------------------------------------------------------------

void TfrmContingent::DBGridMarksRIDButtonClick(TDBGridEh &, TColumnEh *, QWidget *, bool &) {
    // Without a work number nothing opens (never the address of the work browsed before).
    m_ridUrl.clear();
    // The address is built by DistanceLearningUrl from the view path and the line's RID.
    if (hasRow(fdsSM) && !fdsSM->fieldByName(QStringLiteral("RID")).isNull())
        m_ridUrl = DistanceLearningUrl(QStringLiteral("/mod/data/view.php?rid="), fdsSM->fieldByName(QStringLiteral("RID")).asString());
    // Executing through the action runs InternetBrowseRIDExecute, which opens nothing for an empty
    // address.
    InternetBrowseRID->Execute();
}

// Only a valid, non-empty address goes to the desktop's URL handler.
void TfrmContingent::InternetBrowseRIDExecute() {
    if (m_ridUrl.isValid() && !m_ridUrl.isEmpty())
        QDesktopServices::openUrl(m_ridUrl);
}

void TfrmContingent::DBGridEh1SHEET_IDButtonClick(TDBGridEh &, TColumnEh *, QWidget *, bool &) {
    if (!hasRow(fdsStudentSM))
        return;
    // The sheet and student are taken from the progress row before any page is switched.
    const qint64 sheet = fdsStudentSM->fieldByName(QStringLiteral("SHEET_ID")).asInt64();
    const QVariant student = fdsStudentSM->fieldByName(QStringLiteral("STUDENT_ID")).value();
    // The sheets list is read for the current group. A sheet of another group or year is not in
    // it, and the status bar says so.
    currentSheets();
    if (!locateSheet(sheet)) {
        showStatus(QStringLiteral("Ведомости № %1 нет в списке ведомостей").arg(sheet));
        return;
    }
    // Making the sheets page current lets its Show event reattach the sheets through
    // followShownPages.
    OpenMarksPanel();
    if (!fdsSM->active())
        fdsSM->open();
    // Pending events, the page's Show among them, run before the marks are searched.
    QApplication::processEvents();
    // If the student has no line, the cursor stays where it is.
    fdsSM->locate(QStringLiteral("STUDENT_ID"), student);
}

// ---- the group report on the sheets page -------------------------------------------------------------

void TfrmContingent::SetSheetReportVariables(TfrxReport *report) {
    // Only miListsClick calls this, while the sheets page is current. The current student of the
    // marks is noted first. Posting a date on the sheet reopens the marks (fdsSheetAfterPost) and
    // loses their position, so the student is located again at the end.
    if (!hasRow(fdsSheet))
        return;
    const QVariant student = hasRow(fdsSM) ? fdsSM->fieldByName(QStringLiteral("STUDENT_ID")).value() : QVariant();
    // A sheet without a date is dated today only if the user agrees; the variables are given
    // either way.
    if (fdsSheet->fieldByName(QStringLiteral("DATE_")).isNull() &&
        Confirm(QStringLiteral("Дата ведомости не проставлена. Установить?"), this)) {
        fdsSheet->edit();
        fdsSheet->fieldByName(QStringLiteral("DATE_")).setValue(kalmora::clock::today());
        fdsSheet->post();
    }
    report->setVariable(QStringLiteral("Ведомость"), QVariant(fdsSheet->fieldByName(QStringLiteral("ID")).asInt64()));
    // A text: "ИВТ-231" is a group, not a subtraction.
    report->setVariable(QStringLiteral("Группа_по_ведомости"), QVariant(fdsSheet->fieldByName(QStringLiteral("AUDIENCE")).asString()));
    // The semester is sent as a number, unlike the audience.
    report->setVariable(QStringLiteral("Семестр"), QVariant(fdsSheet->fieldByName(QStringLiteral("S")).asInt64()));
    // The student variable is given only with the marks panel open and a line current.
    if (!MarksPanelOpen() || !hasRow(fdsSM))
        return;
    // The student's line is dated today. If the post fails, the edit is cancelled so the line is
    // not left in edit, and the variables are still given.
    if (fdsSM->fieldByName(QStringLiteral("DATE_")).isNull()) {
        try {
            fdsSM->edit();
            fdsSM->fieldByName(QStringLiteral("DATE_")).setValue(kalmora::clock::today());
            fdsSM->post();
        } catch (const std::exception &e) {
            if (fdsSM->isEditing())
                fdsSM->cancel();
            ShowException(e, this);
        }
    }
    if (!student.isNull())
        fdsSM->locate(QStringLiteral("STUDENT_ID"), student);
    // The student variable is set only while the marks still have a current row.
    if (hasRow(fdsSM))
        report->setVariable(QStringLiteral("Студент"), QVariant(fdsSM->fieldByName(QStringLiteral("STUDENT_ID")).asInt64()));
}
