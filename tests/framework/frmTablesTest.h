/*
 * Describes a module window as data and builds it from that description. Groups() and Students()
 * each build a dataset description once, as a function-local static, and hand it out by reference.
 * The constructor passes these descriptions to kw::AddDataSet and then builds the widgets with the
 * kw layout helpers. The groups dataset must be added before the students dataset, because the
 * students description names it as its master. Dataset and grid events reach the member handlers
 * through the member-function pointers stored in the descriptions. The two counters record how
 * often those handlers ran.
 */
#pragma once
// A module window for the tests written as tables: groups over their students (master-detail,
// generator, refresh condition, conditions, every field property, a shared lookup and a
// calculated field), laid out with the layout helpers: a navigator box and a page control of
// grids behind a splitter, and a row-detail panel.
#include "TpFIBDataSet.h"
#include "kwChildForm.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwModuleDef.h"

#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>

class TfrmTablesTest : public TkwChildForm {
    Q_OBJECT
public:
    TpFIBDataSet *fdsGroups;
    TpFIBDataSet *fdsStudents;
    QGroupBox *GroupBox1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QSplitter *Splitter1;
    TDBNavigator *DBNavigator1;
    TDBGridEh *DBGridGroups;
    TDBGridEh *DBGridStudents;
    QLabel *lblDetail;
    // Counts calls of fdsGroupsNewRecord, so a caller can check that the new-record event reached
    // this window object. It is never reset.
    int newGroups = 0;
    // Counts calls of the students grid's edit-button handler. Like newGroups, it only grows.
    int editButtonClicks = 0;

    void fdsGroupsNewRecord(TpFIBDataSet &) { ++newGroups; }
    void fdsStudentsCalcFields(TpFIBDataSet &ds) {
        ds.fieldByName("FIO").setValue(ds.fieldByName("F").asString() + " " + ds.fieldByName("I").asString());
    }
    // Setting handled to true tells the grid that the click was dealt with. The grid's own
    // edit-button action is then skipped.
    void DBGridStudentsFButtonClick(TDBGridEh &, TColumnEh *, QWidget *, bool &handled) {
        ++editButtonClicks;
        handled = true;
    }

    // The static is built on the first call and shared by every window of this class. Only the
    // condition whose on flag is set starts enabled. Ranges are inclusive: NO accepts 1 to 10 and
    // START_YEAR accepts 1990 to 2100. The SpecName lookup maps SPEC to the shared Specialities
    // list by SHORT_NAME and shows SPEC_NAME. refreshWhere re-reads one row by its old key.
    static const kw::DataSetDef &Groups() {
        static const kw::DataSetDef def{
            .name = "fdsGroups",
            .source = "dsGroups",
            .select = "select g.CODE, g.SPEC, g.FORM, g.START_YEAR, g.\"NO\", g.ST_COUNT, g.MAX_COUNT "
                      "from STUDENT_GROUP g order by g.CODE",
            .refreshWhere = "G.CODE = :OLD_CODE",
            .table = "STUDENT_GROUP",
            .keys = "CODE",
            .onlyModified = true,
            .conditions = {{.name = "С наполнением|1", .text = "g.MAX_COUNT > 0"},
                           {.name = "Обучающиеся|1", .text = "g.ST_COUNT > 0", .on = true}},
            .fields = {{.name = "CODE", .label = "Группа", .size = 10, .required = true},
                       {.name = "START_YEAR", .label = "Год набора", .format = "0000", .range = {1990, 2100}},
                       {.name = "NO", .label = "Номер", .defaultValue = "1", .range = {1, 10}},
                       {.name = "ST_COUNT", .label = "Студентов", .readOnly = true},
                       {.name = "FORM", .label = "Форма", .defaultValue = "О"},
                       {.name = "MAX_COUNT", .hidden = true}},
            .lookups = {{.name = "SpecName", .label = "Специальность", .key = "SPEC",
                         .list = &kw::lists::Specialities, .listKey = "SHORT_NAME", .result = "SPEC_NAME", .size = 100}},
            .OnNewRecord = &TfrmTablesTest::fdsGroupsNewRecord};
        return def;
    }
    // The select's :CODE parameter and the GROUP_CODE=CODE link tie each student row to the
    // current group. A record appended here takes the group's CODE as its GROUP_CODE.
    // GEN_PERSON_ID supplies the ID of a new record.
    static const kw::DataSetDef &Students() {
        static const kw::DataSetDef def{
            .name = "fdsStudents",
            .source = "dsStudents",
            .select = "select s.ID, s.GROUP_CODE, s.F, s.I, s.O, s.BUGET, s.INFOCHECK from STUDENT s "
                      "where s.GROUP_CODE = :CODE order by s.F, s.ID",
            .refreshWhere = "S.ID = :OLD_ID",
            .table = "STUDENT",
            .keys = "ID",
            .onlyModified = true,
            .generator = "GEN_PERSON_ID",
            .master = "fdsGroups",
            .masterLinks = "GROUP_CODE=CODE",
            .fields = {{.name = "F", .label = "Фамилия"}, {.name = "INFOCHECK", .defaultValue = "1"}},
            .calculated = {{.name = "FIO", .label = "Ф. И.", .type = TFieldType::ftString, .size = 80}},
            .OnCalcFields = &TfrmTablesTest::fdsStudentsCalcFields};
        return def;
    }

    TfrmTablesTest() {
        setObjectName("frmTablesTest");
        resize(1000, 560);
        // Must stay ahead of the students dataset. Adding a detail whose master dataset does not
        // yet exist under the same owner throws std::logic_error.
        fdsGroups = kw::AddDataSet(this, Groups());
        fdsStudents = kw::AddDataSet(this, Students());
        GroupBox1 = kw::CaptionBox(this, "GroupBox1", "Группы");
        auto *right = kw::CaptionBox(this, "GroupBox2", "Состав");
        // The first pane is the fixed one. Its 300-pixel width stays the same when the window is
        // resized, and the extra space goes to the right-hand box.
        Splitter1 = kw::SplitFixed(this, "Splitter1", GroupBox1, right, kw::Fixed::First, 300);
        // Only the listed buttons are shown. Prior, Next and the others stay hidden.
        DBNavigator1 = kw::AddNavigator(GroupBox1, "DBNavigator1", "fdsGroups",
                                        {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert});
        // Pick and key lists are split on "\r", so "О" shows as "Очная" and "З" shows as
        // "Заочная". A "|" in a title makes a two-level title. The footer row shows a row count
        // under CODE and a sum under ST_COUNT.
        DBGridGroups = kw::AddGrid(
            GroupBox1,
            {.name = "DBGridGroups",
             .dataSet = "fdsGroups",
             .footerRows = 1,
             .frozenCols = 1,
             .columns = {{.field = "CODE", .width = 70, .footer = TFooterValueType::fvtCount},
                         {.field = "SpecName", .width = 120, .title = "Набор|Специальность", .hideDuplicates = true},
                         {.field = "START_YEAR", .title = "Набор|Год", .button = TColumnButtonStyleEh::cbsUpDown},
                         {.field = "FORM", .pickList = "Очная\rЗаочная", .keyList = "О\rЗ"},
                         {.field = "ST_COUNT", .footer = TFooterValueType::fvtSum}}});
        PageControl1 = kw::Pages(right, "PageControl1");
        TabSheet1 = kw::AddPage(PageControl1, "TabSheet1", "Студенты");
        // The students grid is parented to the tab page, not to the right-hand box.
        DBGridStudents = kw::AddGrid(
            TabSheet1,
            {.name = "DBGridStudents",
             .dataSet = "fdsStudents",
             .columns = {{.field = "F",
                          .width = 120,
                          .button = TColumnButtonStyleEh::cbsEllipsis,
                          .OnEditButtonClick = &TfrmTablesTest::DBGridStudentsFButtonClick},
                         {.field = "FIO", .width = 160},
                         {.field = "BUGET", .checkBoxes = "1\r0"},
                         {.field = "O", .hidden = true}}});
        lblDetail = new QLabel("Подробности группы");
        lblDetail->setObjectName("lblDetail");
        // Makes the label the content of the groups grid's row-detail panel, so it is shown below
        // the current group row.
        kw::RowDetail(DBGridGroups, lblDetail, 90);
    }
};
