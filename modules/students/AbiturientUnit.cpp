/*
 * Builds the admissions window as the student window running on other table definitions.
 * applicantTables copies the student window's group, student, exam and application definitions
 * once, changes their statements, fields and conditions, and adds its own grids; the
 * TfrmContingent constructor receives the result. The constructor then adjusts fields, handlers
 * and grids and adds the applications tab. When an applicant is inserted, fdsStudentBeforeInsert
 * stores the group list's current code in m_newGroup and fdsStudentNewRecord writes it into
 * GROUP_CODE, so the two must run in that order. Posting or deleting an exam rereads the current
 * applicant so that SCORE follows.
 */
#include "AbiturientUnit.h"

#include "DBGridEh.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "kwChildForm.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwUtils.h"

#include <QTabBar>
#include <QTabWidget>

QPointer<TfrmAbiturient> frmAbiturient;

// Entries are separated by \r and pair with QuotaKeyList by position: the empty first caption
// stores 0, "особая" stores 1, "целевая" stores 2. This is why QUOTE's default of "0" shows as an
// empty cell.
const char *const TfrmAbiturient::QuotaPickList = "\rособая\rцелевая";
const char *const TfrmAbiturient::QuotaKeyList = "0\r1\r2";

namespace {

using namespace kw;

// The module number of the window (the Tag of the main window's action "Абитуриенты").
constexpr int kModuleTag = 12;
// The applicants read at a time.
constexpr int kApplicantsBlock = 100;

// The groups an application can name: those of the admission year, whether or not anybody has
// applied to them yet.
const char *const kAdmissionGroups = "START_YEAR = ACADEMIC_YEAR()";

// ---- The tables that differ from the student window's ------------------------------------------

const std::initializer_list<ConditionDef> kGroupConditions = {
    {.name = "Абитуриенты", .text = "sg.start_year=ACADEMIC_YEAR()", .on = true},
    {.name = "Актуальные", .text = "st_count>0", .on = true}};

const std::initializer_list<FieldDef> kGroupFields = {
    {.name = "STREAM_CODE", .label = "Поток", .size = 10},
    {.name = "CODE", .label = "Группа", .size = 10, .required = true},
    {.name = "FORM", .label = "Форма", .size = 2},
    {.name = "DURATION", .label = "Продолжительность", .size = 2, .defaultValue = "_"},
    {.name = "SPEC", .label = "Специальность", .size = 3},
    {.name = "ST_COUNT", .label = "Кол-во студентов"}};

// The join matches either group_code or group_code2, so an applicant with two matching groups
// appears twice, once under each sg.code. SCORE is null for an applicant with no EGE rows, because
// sum over no rows is null.
const char *const kApplicantSelect =
    "SELECT\n    student.*,\n      (select sum(score) from ege where student_id=student.id) score,\n"
    "  (select balans from pays2(ID,:date)) balans, sg.code\nFROM\n    STUDENT\n"
    "join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )\n\n"
    "where 1=1\norder by sg.code, F,I,O";

// Both conditions start switched on.
const std::initializer_list<ConditionDef> kApplicantConditions = {
    {.name = "Абитуриенты", .text = "start_year=ACADEMIC_YEAR()", .on = true},
    {.name = "Зачисленные", .text = "infocheck=1", .on = true}};

// Both key columns are hidden; the exam grid shows SubjectName in their place. SUBJECT_ID must be
// set before posting, and INSIDE starts at 0.
const std::initializer_list<FieldDef> kEGEFields = {
    {.name = "STUDENT_ID", .hidden = true},
    {.name = "SUBJECT_ID", .required = true, .hidden = true},
    {.name = "SCORE", .label = "Балл"},
    {.name = "STAMP", .label = "Дата", .format = "dd.mm.yyyy"},
    {.name = "INSIDE", .label = "Внутреннее", .defaultValue = "0"}};

// A new application defaults to priority 1, budget 1, not cancelled, no consent, and quota 0 (the
// empty quota).
const std::initializer_list<FieldDef> kAGFields = {
    {.name = "STUDENT_ID", .hidden = true},
    {.name = "GROUP_CODE", .label = "Группа", .size = 30, .required = true},
    {.name = "N", .label = "Приоритет", .defaultValue = "1"},
    {.name = "BUGET", .label = "Бюджет", .defaultValue = "1"},
    {.name = "CANCEL", .label = "Забрал", .defaultValue = "0"},
    {.name = "CONSENT", .label = "Согласие", .defaultValue = "0"},
    {.name = "QUOTE", .label = "Квота", .defaultValue = "0"}};

// The student window's tables with what this window changes; made when the first window is, from
// the student window's own (so the statements, fields and lookups it keeps are its, once).
const TContingentTables &applicantTables() {
    // Function-local statics are initialised once, on the first call, so every window shares these
    // definitions. Each lambda below copies from base and changes only the listed members.
    static const TContingentTables &base = TfrmContingent::DefaultTables();

    // The groups of the admission year, editable here. A new group starts in the admission year,
    // so that it belongs to this window's list.
    static const DataSetDef groups = [] {
        DataSetDef d = *base.groups;
        d.readOnly = false;
        d.table = "STUDENT_GROUP";
        d.keys = "CODE";
        // START_YEAR is set to ACADEMIC_YEAR() rather than taken from a field, so a new group
        // meets the "Абитуриенты" condition (sg.start_year=ACADEMIC_YEAR()).
        d.insertSQL = "INSERT INTO STUDENT_GROUP(STREAM_CODE, CODE, FORM, DURATION, SPEC, ST_COUNT, START_YEAR) "
                      "VALUES (:STREAM_CODE, :CODE, :FORM, :DURATION, :SPEC, :ST_COUNT, ACADEMIC_YEAR())";
        // The row is found by OLD_CODE, so a group's CODE can be renamed. START_YEAR is not
        // touched, so an edited group stays in its year.
        d.updateSQL = "UPDATE STUDENT_GROUP SET STREAM_CODE = :STREAM_CODE, CODE = :CODE, FORM = :FORM, "
                      "DURATION = :DURATION, SPEC = :SPEC, ST_COUNT = :ST_COUNT WHERE CODE = :OLD_CODE";
        d.deleteSQL = "DELETE FROM STUDENT_GROUP WHERE CODE = :OLD_CODE";
        // The refresh condition uses the SG alias of the list's select, not the bare table name.
        d.refreshWhere = "SG.CODE = :OLD_CODE";
        d.conditions = kGroupConditions;
        d.fields = kGroupFields;
        return d;
    }();

    // The applicants: every group of the admission year at once (no master), the statements of
    // the student list with the update of the changed columns only.
    static const DataSetDef students = [] {
        // The changed select, with its null updateSQL and null master, replaces the student
        // list's; all other members stay the student window's.
        DataSetDef d = *base.students;
        d.select = kApplicantSelect;
        d.updateSQL = nullptr;
        d.master = nullptr;
        d.conditions = kApplicantConditions;
        return d;
    }();

    static const DataSetDef ege = [] {
        DataSetDef d = *base.ege;
        d.select = "SELECT\n    *\nFROM\n    EGE\nwhere STUDENT_ID=:ID\norder by SUBJECT_ID";
        d.insertSQL = "INSERT INTO EGE(STUDENT_ID, SUBJECT_ID, SCORE, STAMP, INSIDE) "
                      "VALUES (:STUDENT_ID, :SUBJECT_ID, :SCORE, :STAMP, :INSIDE)";
        // The update sets neither key, and the update and delete find the row by both old keys. So
        // there is one row per applicant and subject, and changing the subject means deleting the
        // exam and adding a new one.
        d.updateSQL = "UPDATE EGE SET SCORE = :SCORE, STAMP = :STAMP, INSIDE = :INSIDE "
                      "WHERE STUDENT_ID = :OLD_STUDENT_ID AND SUBJECT_ID = :OLD_SUBJECT_ID";
        d.deleteSQL = "DELETE FROM EGE WHERE STUDENT_ID = :OLD_STUDENT_ID AND SUBJECT_ID = :OLD_SUBJECT_ID";
        d.fields = kEGEFields;
        return d;
    }();

    // Applications: one per group, whatever their priorities.
    static const DataSetDef ag = [] {
        DataSetDef d = *base.ag;
        d.keys = "STUDENT_ID;GROUP_CODE";
        d.insertSQL = "INSERT INTO AG(STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE) "
                      "VALUES (:STUDENT_ID, :GROUP_CODE, :N, :BUGET, :CANCEL, :CONSENT, :QUOTE)";
        // The row is found by OLD_GROUP_CODE, so editing GROUP_CODE moves the application to
        // another group instead of adding one.
        d.updateSQL = "UPDATE AG SET GROUP_CODE = :GROUP_CODE, N = :N, BUGET = :BUGET, CANCEL = :CANCEL, "
                      "CONSENT = :CONSENT, QUOTE = :QUOTE WHERE STUDENT_ID = :OLD_STUDENT_ID AND GROUP_CODE = :OLD_GROUP_CODE";
        d.deleteSQL = "DELETE FROM AG WHERE STUDENT_ID = :OLD_STUDENT_ID AND GROUP_CODE = :OLD_GROUP_CODE";
        d.fields = kAGFields;
        return d;
    }();

    static const GridDef groupGrid = [] {
        GridDef g = *base.groupGrid;
        // The group grid is made editable to match the group set, which is no longer read-only.
        g.readOnly = false;
        return g;
    }();

    // The first 3 columns (ID, CODE, F) stay in view while scrolling. The ID footer counts the
    // rows. Because the list is sorted by sg.code, hideDuplicates shows each group code once, at
    // the top of its run. A checked INFOCHECK, BUGET or CONSENT stores 1.
    static const GridDef studentGrid{
        .name = "DBGridStudents",
        .dataSet = "fdsStudent",
        .frozenCols = 3,
        .columns = {{.field = "ID", .width = 50, .footer = TFooterValueType::fvtCount},
                    {.field = "CODE", .width = 70, .hideDuplicates = true},
                    {.field = "F", .width = 100},
                    {.field = "GIRL_F", .width = 90, .readOnly = true, .tag = 1},
                    {.field = "I", .width = 90},
                    {.field = "O", .width = 110},
                    {.field = "INFOCHECK", .width = 60, .checkBoxes = "1\r0"},
                    {.field = "OK$IN_01", .width = 70, .tag = 1},
                    {.field = "OK$IN_02", .width = 120, .tag = 1},
                    {.field = "BIRTHDAY", .width = 76, .tag = 1},
                    {.field = "BIRTH_PLACE", .width = 140, .tag = 1},
                    {.field = "PHOTO", .width = 60, .tag = 9, .blobImage = true},
                    {.field = "OK$IN_10", .width = 100, .tag = 2},
                    {.field = "OK$IN_16", .width = 120, .tag = 3},
                    {.field = "COMMISSARIAT", .width = 160, .tag = 3},
                    {.field = "OK$IN_30", .width = 120, .tag = 4},
                    {.field = "REG_ZIP", .width = 56, .tag = 5},
                    {.field = "REG_ADRESS", .width = 200, .tag = 5},
                    {.field = "REG_DATE", .width = 76, .tag = 5},
                    {.field = "REEL_ZIP", .width = 56, .tag = 5},
                    {.field = "REEL_ADRESS", .width = 200, .tag = 5},
                    {.field = "PHONE_HOME", .width = 110, .tag = 6},
                    {.field = "PHONE_CELL", .width = 110, .tag = 6},
                    {.field = "PASSPORT_NUMBER", .width = 100, .tag = 7},
                    {.field = "PASSPORT_GRAND", .width = 180, .tag = 7},
                    {.field = "PASSPORT_DATE", .width = 76, .tag = 7},
                    {.field = "RECORD_BOOK", .width = 70, .tag = 8},
                    {.field = "INN", .width = 100, .tag = 8},
                    {.field = "PENS_ID", .width = 110, .tag = 8},
                    {.field = "DROP_CANDIDAT", .width = 60, .checkBoxes = "1\r0", .hidden = true, .tag = 10},
                    {.field = "BALANS", .width = 90, .footer = TFooterValueType::fvtSum, .hidden = true, .tag = 10},
                    {.field = "DECLARATION_ID", .width = 60, .hidden = true, .tag = 8},
                    {.field = "DECLARATION_DATE", .width = 76, .hidden = true, .tag = 8},
                    {.field = "isUser", .width = 30, .readOnly = true, .tag = 12},
                    {.field = "USER_NAME", .width = 90, .tag = 12},
                    {.field = "FLUORO", .width = 76, .hidden = true},
                    {.field = "FLDAYS", .width = 60, .title = "Дней до флюорограммы", .hidden = true},
                    {.field = "SCORE", .width = 40, .tag = 4},
                    {.field = "BUGET", .width = 50, .checkBoxes = "1\r0"},
                    {.field = "QUOTE", .width = 70, .pickList = TfrmAbiturient::QuotaPickList,
                     .keyList = TfrmAbiturient::QuotaKeyList},
                    {.field = "CONSENT", .width = 60, .checkBoxes = "1\r0"}}};

    // The SCORE footer sums the shown exams. After a post or delete it equals the SCORE that the
    // refreshed applicant row shows; for example, 70 and 85 give 155 in both places.
    static const GridDef egeGrid{
        .name = "DBGridEGE",
        .dataSet = "fdsEGE",
        .footerRows = 1,
        .columns = {{.field = "SubjectName", .width = 142},
                    {.field = "SCORE", .width = 60, .button = TColumnButtonStyleEh::cbsUpDown,
                     .footer = TFooterValueType::fvtSum},
                    {.field = "STAMP", .width = 80},
                    {.field = "INSIDE", .width = 80, .checkBoxes = "1\r0"}}};

    // The definitions hold pointers to the statics above, which live until the program ends.
    static const TContingentTables tables{&groups, &students, &groupGrid, &studentGrid, &ege, &egeGrid, &ag};
    return tables;
}

// GROUP_CODE's drop-down is filled by DBGridEh2EditButtonDown each time it is pressed. QUOTE uses
// the same caption and key lists as the applicant grid.
const GridDef kApplicationsGrid{
    .name = "DBGridEh2",
    .dataSet = "fdsAG",
    .columns = {{.field = "GROUP_CODE", .width = 90, .button = TColumnButtonStyleEh::cbsDropDown, .pickList = "...",
                 .OnEditButtonDown = &TfrmAbiturient::DBGridEh2EditButtonDown},
                {.field = "N", .width = 70},
                {.field = "BUGET", .width = 60, .checkBoxes = "1\r0"},
                {.field = "CANCEL", .width = 60, .checkBoxes = "1\r0"},
                {.field = "CONSENT", .width = 70, .checkBoxes = "1\r0"},
                {.field = "QUOTE", .width = 80, .pickList = TfrmAbiturient::QuotaPickList,
                 .keyList = TfrmAbiturient::QuotaKeyList}}};

} // namespace

TfrmAbiturient::TfrmAbiturient() : TfrmContingent(applicantTables()) {
    setObjectName(QStringLiteral("frmAbiturient"));
    PageControl2->setTabText(PageControl2->indexOf(tsStudent), QStringLiteral("Абитуриенты"));

    // The applicants: the consent is a field here, the group is required; the grid inserts and
    // appends rows itself.
    fdsStudent->fieldDef(QStringLiteral("CONSENT")).setVisible(true);
    // Making GROUP_CODE required means an applicant cannot be posted without a group;
    // fdsStudentNewRecord fills it in when the group list has a current row.
    fdsStudent->fieldDef(QStringLiteral("GROUP_CODE")).setRequired(true);
    fdsStudent->BeforeInsert = [this](TpFIBDataSet &ds) { fdsStudentBeforeInsert(ds); };
    fdsStudent->OnNewRecord = [this](TpFIBDataSet &ds) { fdsStudentNewRecord(ds); };
    DBGridStudents->AllowInsert = true;
    DBGridStudents->AllowEdit = true;
    // Applicants can be inserted and edited in the grid but not deleted from it.
    DBGridStudents->AllowDelete = false;
    DBGridStudents->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) {
        DBGridStudentsGetCellParams(g, c, p);
    };
    DBGridStudents->SetRowDetailPanelHeight(240);
    // Every applicant of the year is listed at once, each with the balance PAYS2 computes: the
    // list reads a few screens at first and the rest as the user scrolls.
    fdsStudent->setFetchBlockSize(kApplicantsBlock);

    // An exam posted or removed: the applicant's sum of scores follows.
    Chain(fdsEGE->AfterPost, [this](TpFIBDataSet &ds) { fdsEGEAfterPost(ds); });
    Chain(fdsEGE->AfterDelete, [this](TpFIBDataSet &ds) { fdsEGEAfterPost(ds); });

    // The applications, the first tab of the row detail; the progress tab is not shown.
    tsApplications = AddPage(PageControl1, "tsApplications", "Доп. заявления");
    // Moves the new tab to index 0 so that it comes before the tabs the base window added.
    PageControl1->tabBar()->moveTab(PageControl1->indexOf(tsApplications), 0);
    DBGridEh2 = AddGrid(tsApplications, kApplicationsGrid);
    // It is selected again in FormCreate, after the base's FormCreate has run.
    PageControl1->setCurrentWidget(tsApplications);
}

TfrmAbiturient::~TfrmAbiturient() = default;

int TfrmAbiturient::ModuleTag() const { return kModuleTag; }

// false here is the reason the marks sheets page is not offered in this window.
bool TfrmAbiturient::HasMarksSheets() const { return false; }

// Neither the faculty nor the group list restricts the applicants.
QList<TpFIBDataSet *> TfrmAbiturient::FacultyDataSets() const { return {}; }

QList<TpFIBDataSet *> TfrmAbiturient::GroupModeDataSets() const { return {}; }

void TfrmAbiturient::FormCreate() {
    TfrmContingent::FormCreate();
    // This runs after the base's FormCreate, so the applications tab is current whatever page that
    // call left selected.
    PageControl1->setCurrentWidget(tsApplications);
}

void TfrmAbiturient::FormShow() {
    TfrmContingent::FormShow();
    // Hidden on every show, after the base's FormShow.
    PageControl2->setTabVisible(PageControl2->indexOf(tsSheet), false);
}

// ---- applicants ----------------------------------------------------------------------------------

void TfrmAbiturient::fdsStudentBeforeInsert(TpFIBDataSet &) {
    // Cleared first so that a stale code is never reused. When the group list is closed or empty,
    // the new applicant gets no group and, since GROUP_CODE is required, the user must choose one
    // before posting.
    m_newGroup.clear();
    if (fdsStGroup->active() && !fdsStGroup->isEmpty())
        m_newGroup = fdsStGroup->fieldByName(QStringLiteral("CODE")).asString();
}

void TfrmAbiturient::fdsStudentNewRecord(TpFIBDataSet &ds) {
    // An empty m_newGroup leaves GROUP_CODE as the new record has it.
    if (!m_newGroup.isEmpty())
        ds.fieldByName(QStringLiteral("GROUP_CODE")).setValue(m_newGroup);
}

void TfrmAbiturient::fdsEGEAfterPost(TpFIBDataSet &) {
    // Rereading the current row recomputes SCORE from the EGE sum, for example 70 + 85 = 155. An
    // applicant being edited is left as it is, and so is a closed or empty list.
    if (fdsStudent->active() && !fdsStudent->isEmpty() && !fdsStudent->isEditing())
        fdsStudent->refreshRecord();
}

// The student window's colours, then the base colouring once more: its backgrounds give way, its
// fonts (red debt, gray unchecked data) stay.
void TfrmAbiturient::DBGridStudentsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    TfrmContingent::DBGridStudentsGetCellParams(grid, column, p);
    BaseGridCellParams(grid, p, column);
}

// ---- applications --------------------------------------------------------------------------------

// The groups an applicant can apply to: those of the admission year.
void TfrmAbiturient::DBGridEh2EditButtonDown(TDBGridEh &grid, TColumnEh *, QWidget *, bool &) {
    // The pick list holds the CODE values of STUDENT_GROUP rows of the admission year. It is
    // reread on each press, so a group just added on the group list is offered without reopening
    // the window.
    FillColumnPickList(&grid, QStringLiteral("CODE"), QStringLiteral("STUDENT_GROUP"), false,
                       QString::fromLatin1(kAdmissionGroups));
}
