/*
 * Builds the window of the teachers' disciplines: a read-only list read from PPSDIS and, under
 * each of its rows, a grid of the competences that discipline forms, edited in DIS_COMP. The
 * datasets, the competence list and the grids are constant definitions that the constructor turns
 * into objects with AddDataSet and AddGrid. The competence set names the program set as its
 * master, so it follows the current program row. FormCreate opens only the program list.
 */
#include "RPDUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "kwLayout.h"
#include "kwModuleDef.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QTabWidget>

// A guarded pointer: Qt sets it back to null when the window it points at is destroyed.
QPointer<TfrmRPD> frmRPD;

namespace {

using namespace kw;

// Each list row's NAME joins code and text with " - ": code X1 and text "Y" read "X1 - Y". This is
// the column the CompName lookup shows.
const LookupList kCompetences{.name = "fdsCompetenceNames",
                              .select = "select code||' - '||text name, code, text, spec_id\nfrom COMPETENCE",
                              .table = "COMPETENCE"};

// Read-only: rows come from the view and are never posted from this window.
const DataSetDef kPrograms{.name = "fdsRPD",
                           .source = "dsRPD",
                           .select = "select * from ppsdis",
                           .readOnly = true,
                           .fields = {{.name = "PERSON_ID", .label = "Преподаватель|код"},
                                      {.name = "FIO", .label = "Преподаватель|фамилия и инициалы"},
                                      {.name = "CODE", .label = "Дисциплина|код"},
                                      {.name = "NAME", .label = "Дисциплина|название"},
                                      {.name = "SPEC_ID", .label = "Специальность"},
                                      {.name = "CHAIR", .label = "Подразделение"}}};

// Rows are keyed by all three columns, so an update or delete matches on the old value of each. A
// row follows the current program through both DIS_CODE and SPEC_ID. The CompName lookup matches
// the pair SPEC_ID, COMPETENCE_CODE against SPEC_ID, CODE of the list, so one code is looked up
// within its own specialty.
const DataSetDef kCompet{
    .name = "fdsCompet",
    .source = "dsCompet",
    .select = "select * from dis_comp\nwhere dis_code=:code",
    .table = "DIS_COMP",
    .keys = "DIS_CODE;COMPETENCE_CODE;SPEC_ID",
    .insertSQL = "insert into DIS_COMP (DIS_CODE, COMPETENCE_CODE, SPEC_ID) values (:DIS_CODE, :COMPETENCE_CODE, :SPEC_ID)",
    .updateSQL = "update DIS_COMP set DIS_CODE = :DIS_CODE, COMPETENCE_CODE = :COMPETENCE_CODE, SPEC_ID = :SPEC_ID\n"
                 "where DIS_CODE = :OLD_DIS_CODE and COMPETENCE_CODE = :OLD_COMPETENCE_CODE and SPEC_ID = :OLD_SPEC_ID",
    .deleteSQL = "delete from DIS_COMP\nwhere DIS_CODE = :OLD_DIS_CODE and COMPETENCE_CODE = :OLD_COMPETENCE_CODE\n"
                 "  and SPEC_ID = :OLD_SPEC_ID",
    .master = "fdsRPD",
    .masterLinks = "DIS_CODE=CODE;SPEC_ID=SPEC_ID",
    .fields = {{.name = "DIS_CODE", .hidden = true},
               {.name = "COMPETENCE_CODE", .label = "Код"},
               {.name = "SPEC_ID", .label = "Специальность"}},
    .lookups = {{.name = "CompName", .label = "Компетенция", .key = "SPEC_ID;COMPETENCE_CODE", .list = &kCompetences,
                 .listKey = "SPEC_ID;CODE", .result = "NAME", .size = 2000}}};

const GridDef kProgramGrid{.name = "DBGridEh1", .dataSet = "fdsRPD"};
// CompName is read-only in the grid because it is derived. A competence is chosen by editing its
// code and specialty, and the name then follows from the lookup.
const GridDef kCompetGrid{.name = "DBGridEh2",
                          .dataSet = "fdsCompet",
                          .columns = {{.field = "COMPETENCE_CODE", .width = 70},
                                      {.field = "SPEC_ID", .width = 90},
                                      {.field = "CompName", .width = 600, .readOnly = true}}};

} // namespace

TfrmRPD::TfrmRPD() {
    setObjectName(QStringLiteral("frmRPD"));
    setWindowTitle(QStringLiteral("Рабочие программы дисциплин"));
    resize(1100, 650);
    fdsRPD = AddDataSet(this, kPrograms);
    fdsCompet = AddDataSet(this, kCompet);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = CaptionBox(this, "GroupBox1", "Рабочие программы дисциплин");
    lay->addWidget(GroupBox1);
    // kProgramGrid lists no columns, so every field of the program set becomes a column, with
    // widths fitted to the grid.
    DBGridEh1 = AddGrid(GroupBox1, kProgramGrid);
    DBGridEh1->Columns().AddAllColumns();
    DBGridEh1->SetAutoFitColWidths(true);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QWidget *page = AddPage(PageControl1, "TabSheet1", "Компетенции");
    // The navigator of the page belongs to no dataset.
    DBNavigator1 = AddNavigator(page, "DBNavigator1", nullptr);
    DBGridEh2 = AddGrid(page, kCompetGrid);
    // Moves the competence tabs into DBGridEh1's row-detail panel, so they open under the program
    // row they belong to.
    RowDetail(DBGridEh1, PageControl1, 300);
}

TfrmRPD::~TfrmRPD() = default;

// Only the master is opened here. The competence set is tied to it through the master link.
void TfrmRPD::FormCreate() {
    if (!fdsRPD->active())
        fdsRPD->open();
}
