/*
 * Builds the disciplines window, a chain of master-detail datasets that runs from disciplines down
 * to one lesson's competences. Constant definitions describe the datasets and grids, and the
 * constructor turns them into objects and nests the grids in row-detail panels. Each detail
 * follows its master through masterLinks: a discipline opens its programmes, competences and
 * equipment, a programme its modules and books, a module its topics, a topic its lessons, a lesson
 * its competences. FormCreate runs after construction to set the department condition, size the
 * panels, build the report menu and open the data. Insert hooks number new rows, and post hooks
 * re-read the parent row.
 */
#include "DisciplineUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwBlobEditor.h"
#include "kwLayout.h"
#include "kwLookupLists.h"
#include "kwModuleDef.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "launcher.h"
#include "tag.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

// A guarded pointer to the window, which becomes null when the window is destroyed.
QPointer<TfrmDiscipline> frmDiscipline;

namespace {

using namespace kw;

// Short names for the two button styles used in the column definitions.
constexpr auto kDropDown = TColumnButtonStyleEh::cbsDropDown;
constexpr auto kEllipsis = TColumnButtonStyleEh::cbsEllipsis;

// ---- lists -----------------------------------------------------------------------------------

const LookupList kSpecList{.name = "fdsSpecList",
                           .select = "select spec_id, spec_name||' ('||spec_id||')' spec_name from dic$spec",
                           .table = "DIC$SPEC"};
// Lookup list of discipline cycles. Its select produces a column spelled CYRCLE_NAME, and the
// CycleName lookup reads its result under that same spelling.
const LookupList kCycles{.name = "DicCycleOfDiscipline",
                         .select = "SELECT\nCYCLE_CODE,\nCYCLE_CODE||'. '||CYRCLE_NAME CYRCLE_NAME\nFROM\n"
                                   "DIC$CYCLE_OF_DISCIPLINE",
                         .table = "DIC$CYCLE_OF_DISCIPLINE"};
const LookupList kComponents{.name = "DicComponentOfDiscipline",
                             .select = "SELECT\nCOMPONENT_CODE,\nCOMPONENT_CODE||'. '||COMPONENT_NAME COMPONENT_NAME\nFROM\n"
                                       "DIC$COMPONENT_OF_DISCIPLINE",
                             .table = "DIC$COMPONENT_OF_DISCIPLINE"};
// Tutor names as a surname followed by initials. Each substr(...,1,1) takes the first character of
// the first name and of the patronymic.
const LookupList kTutors{.name = "fdsTutorlist",
                         .select = "select id, f||' '||substr(i,1,1)||'.'||substr(o,1,1)||'.' FIO\nfrom person_name",
                         .table = "PERSON"};
// Lists only units whose name contains "афедра". Leaving the first letter out of the pattern lets
// both "Кафедра" and "кафедра" match.
const LookupList kChairs{.name = "fdsCairList",
                         .select = "select id, name from unit\nwhere name like '%афедра%'\norder by name||''",
                         .table = "UNIT"};
const LookupList kLessonForms{.name = "fdsLFlist", .select = "select id, name from  dic$lesson_form\norder by id",
                              .table = "DIC$LESSON_FORM"};
// These select * lists must provide ID and NAME columns, because the ClassName lookups read those
// from them.
const LookupList kBookClasses{.name = "fdsClassList", .select = "select * from dic$bookclass", .table = "DIC$BOOKCLASS"};
const LookupList kBooks{.name = "fdsBookList", .select = "select id , fullname from book\norder by 2", .table = "BOOK"};
const LookupList kTMCClasses{.name = "fdsTMCClassList", .select = "select * from CLASSTMC\norder by 2", .table = "CLASSTMC"};

// ---- datasets --------------------------------------------------------------------------------

const DataSetDef kDisciplines{
    .name = "fdsDiscipline",
    .source = "dsDiscipline",
    .select = "SELECT d.*,\n(select list(pdh.plan_code,', ') from plan_dis_hour pdh where pdh.dis=d.code) plans\n"
              "FROM discipline d\njoin DIC$CYCLE_OF_DISCIPLINE cycle on (cycle.cycle_code=d.cycle_code)\n"
              "left join DIC$COMPONENT_OF_DISCIPLINE comp on (comp.component_code=d.component_code)\n"
              "order by d.spec_id, cycle.ord, comp.ord, d.discipline_code, d.partition_id",
    .refreshWhere = "D.CODE = :OLD_CODE",
    .table = "DISCIPLINE",
    .keys = "CODE",
    .conditions = {{.name = "PREP$", .text = "(select id from person_name where upper(login)=upper(current_user))=tutor"},
                   // The department's number is set when the window opens (see FormCreate).
                   {.name = "KAFEDRA$", .text = "1=1"}},
    .fields = {{.name = "CODE", .label = "Коды дисциплины|Код полный", .readOnly = true},
               {.name = "SPEC_ID", .label = "Специальность", .required = true},
               {.name = "CYCLE_CODE", .label = "Коды дисциплины|цикл", .required = true},
               {.name = "COMPONENT_CODE", .label = "Коды дисциплины|компонент", .required = true},
               {.name = "DISCIPLINE_CODE", .label = "Номер|дисциплины"},
               {.name = "PARTITION_ID", .label = "Номер|раздела", .defaultValue = "0"},
               {.name = "NAME", .label = "Название", .required = true},
               {.name = "GOS_REQUEST", .label = "Требования ГОС"},
               {.name = "HOURS", .label = "Часов"},
               {.name = "SHORT_NAME", .label = "Акроним"},
               {.name = "CHAIR", .label = "Подразделение"},
               {.name = "ACRONYM", .label = "СДО|Краткое название"},
               {.name = "TUTOR", .label = "СДО|Тьютор"},
               {.name = "LM", .label = "Изменено", .format = "dd.mm.yyyy hh:mm AMPM", .defaultExpression = "current_timestamp"},
               {.name = "LANG", .label = "Языковая", .defaultValue = "0"},
               {.name = "TARGETS", .label = "Цели"},
               {.name = "PLACE", .label = "Место в структуре"},
               {.name = "ANNOTATION", .label = "Аннотация рабочей программы"},
               {.name = "PLANS", .label = "Планы", .readOnly = true}},
    .lookups = {{.name = "SpecName", .label = "Специальность", .key = "SPEC_ID", .list = &kSpecList, .listKey = "SPEC_ID",
                 .result = "SPEC_NAME", .size = 200},
                {.name = "CycleName", .label = "Коды дисциплины|цикл", .key = "CYCLE_CODE", .list = &kCycles,
                 .listKey = "CYCLE_CODE", .result = "CYRCLE_NAME", .size = 100},
                {.name = "ComponentName", .label = "Коды дисциплины|компонент", .key = "COMPONENT_CODE",
                 .list = &kComponents, .listKey = "COMPONENT_CODE", .result = "COMPONENT_NAME", .size = 100},
                {.name = "TutorFIO", .label = "СДО|Тьютор", .key = "TUTOR", .list = &kTutors, .listKey = "ID",
                 .result = "FIO", .size = 60},
                {.name = "ChairName", .label = "Подразделение", .key = "CHAIR", .list = &kChairs, .listKey = "ID",
                 .result = "NAME", .size = 200}}};

// The competences of the discipline's speciality: the list of the competences page.
const DataSetDef kCompList{.name = "fdsCompList",
                           .select = "select code||' - '||text name,code, text\nfrom COMPETENCE\n"
                                     "where spec_id=:MAS_SPEC_ID\norder by class, ord",
                           .readOnly = true,
                           .master = "fdsDiscipline"};
// The discipline's competences, each with LCOUNT, the number of the discipline's lessons that form
// it. Rows follow the discipline through DIS_CODE and SPEC_ID, and all three columns make up the
// key. CompName picks from fdsCompList, which its :MAS_SPEC_ID parameter limits to the
// speciality's competences.
const DataSetDef kCompet{
    .name = "fdsCompet",
    .source = "dsCompet",
    .select = "select dis_comp.*,\n(select cast( count(*) as integer) from\nlesson_comp lc\n"
              "where lc.dis_code=dis_comp.dis_code and lc.competence_code=dis_comp.competence_code ) lcount\n"
              "from dis_comp\nwhere dis_code=:code",
    .refreshWhere = "DIS_COMP.DIS_CODE = :OLD_DIS_CODE and DIS_COMP.COMPETENCE_CODE = :OLD_COMPETENCE_CODE and "
                    "DIS_COMP.SPEC_ID = :OLD_SPEC_ID",
    .table = "DIS_COMP",
    .keys = "DIS_CODE;COMPETENCE_CODE;SPEC_ID",
    .master = "fdsDiscipline",
    .masterLinks = "DIS_CODE=CODE;SPEC_ID=SPEC_ID",
    .fields = {{.name = "DIS_CODE", .hidden = true},
               {.name = "SPEC_ID", .hidden = true},
               {.name = "COMPETENCE_CODE", .hidden = true},
               {.name = "LCOUNT", .label = "Кол-во занятий", .readOnly = true}},
    // Chosen among the competences of the discipline's speciality.
    .lookups = {{.name = "CompName", .label = "Компетенция", .key = "COMPETENCE_CODE", .dataSet = "fdsCompList",
                 .listKey = "CODE", .result = "NAME", .size = 2000}}};

// Work programmes of the discipline, one row per plan. get_hdis and get_pdis are joined "on 1=1"
// and add the hour columns. Those come from the joined procedures rather than from RPD, which is
// why every hour field is read-only and labelled Факт or План.
const DataSetDef kRPD{
    .name = "fdsRPD",
    .source = "dsRPD",
    .select = "select * from rpd\nleft join get_hdis(plan_code, dis, null, null) on 1=1\n"
              "left join get_pdis(plan_code, dis) on 1=1\nwhere dis=:code\norder by plan_code",
    .refreshWhere = "RPD.PLAN_CODE = :OLD_PLAN_CODE and RPD.DIS = :OLD_DIS",
    .table = "RPD",
    .keys = "PLAN_CODE;DIS",
    .master = "fdsDiscipline",
    .masterLinks = "DIS=CODE",
    .fields = {{.name = "PLAN_CODE", .label = "План"},
               {.name = "DIS", .hidden = true},
               {.name = "H1", .label = "Факт|Лекции", .readOnly = true},
               {.name = "H2", .label = "Факт|Лаб. работы", .readOnly = true},
               {.name = "H3", .label = "Факт|Пр. занятия", .readOnly = true},
               {.name = "H4", .label = "Факт|Семинары", .readOnly = true},
               {.name = "H5", .label = "Факт|КСР", .readOnly = true},
               {.name = "H0", .label = "Факт|СРС", .readOnly = true},
               {.name = "H", .label = "Факт|Всего", .readOnly = true},
               {.name = "H11", .label = "План|Лекции", .readOnly = true},
               {.name = "H21", .label = "План|Лаб. работы", .readOnly = true},
               {.name = "H31", .label = "План|Пр. занятия", .readOnly = true},
               {.name = "H41", .label = "План|Семинары", .readOnly = true},
               {.name = "H51", .label = "План|КСР", .readOnly = true},
               {.name = "H01", .label = "План|СРC", .readOnly = true},
               {.name = "H6", .label = "План|Всего", .readOnly = true}}};

// Expands to seven read-only field definitions (H1 to H5, H0 and H) that close the field lists of
// modules and topics.
#define KW_FACT_HOURS                                                                                                  \
    {.name = "H1", .label = "Лекции", .readOnly = true}, {.name = "H2", .label = "Лаб. работы", .readOnly = true},       \
        {.name = "H3", .label = "Пр. занятия", .readOnly = true}, {.name = "H4", .label = "Семинары", .readOnly = true}, \
        {.name = "H5", .label = "КСР", .readOnly = true}, {.name = "H0", .label = "СРС", .readOnly = true},              \
        {.name = "H", .label = "Всего", .readOnly = true}

// Modules of the current programme, numbered by N. Here get_hdis receives the module's number, so
// the hours are the module's own. The two hooks at the end are the numbering and parent-refresh
// methods below.
const DataSetDef kModules{
    .name = "fdsModule",
    .source = "dsModule",
    .select = "select * from module\nleft join get_hdis(module.plan_code,module.dis_code, module.n, null) on 1=1\n"
              "where dis_code=:dis and plan_code=:plan_code\norder by n",
    .refreshWhere = "MODULE.PLAN_CODE = :OLD_PLAN_CODE and MODULE.DIS_CODE = :OLD_DIS_CODE and MODULE.N = :OLD_N",
    .table = "MODULE",
    .keys = "PLAN_CODE;DIS_CODE;N",
    .master = "fdsRPD",
    .masterLinks = "DIS_CODE=DIS;PLAN_CODE=PLAN_CODE",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "DIS_CODE", .hidden = true},
               {.name = "N", .label = "№"},
               {.name = "SEMESTER", .label = "Семестр"},
               {.name = "TITLE", .label = "Название модуля (блока)"},
               KW_FACT_HOURS},
    .BeforeInsert = &TfrmDiscipline::fdsModuleBeforeInsert,
    .AfterPost = &TfrmDiscipline::fdsModuleAfterPost};

// Topics of a module. MODULE_N links to the module's N, and the :MAS_N parameter reads that N.
const DataSetDef kSubjects{
    .name = "fdsSubject",
    .source = "dsSubject",
    .select = "select * from subject\nleft join get_hdis(plan_code, dis_code, module_n, n) on 1=1\n"
              "where dis_code=:dis_code\nand plan_code=:plan_code\nand module_n=:MAS_N\norder by n",
    .refreshWhere = "SUBJECT.PLAN_CODE = :OLD_PLAN_CODE and SUBJECT.DIS_CODE = :OLD_DIS_CODE and "
                    "SUBJECT.MODULE_N = :OLD_MODULE_N and SUBJECT.N = :OLD_N",
    .table = "SUBJECT",
    .keys = "PLAN_CODE;DIS_CODE;MODULE_N;N",
    .master = "fdsModule",
    .masterLinks = "DIS_CODE=DIS_CODE;PLAN_CODE=PLAN_CODE;MODULE_N=N",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "DIS_CODE", .hidden = true},
               {.name = "MODULE_N", .hidden = true},
               {.name = "N", .label = "№"},
               {.name = "WEEK", .label = "Неделя"},
               {.name = "TITLE", .label = "Тема"},
               KW_FACT_HOURS},
    .BeforeInsert = &TfrmDiscipline::fdsSubjectBeforeInsert,
    .AfterPost = &TfrmDiscipline::fdsSubjectAfterPost};

// Lessons of a topic, joined to dic$lesson_form. The form's ID, NAME and SHORT come back with each
// row and are kept hidden. A new lesson defaults to form 1 and 2 hours.
const DataSetDef kLessons{
    .name = "fdsLesson",
    .source = "dsLesson",
    .select = "select * from lesson\njoin dic$lesson_form lf on lf.id=lesson.lf\nwhere dis_code=:mas_dis_code\n"
              "and plan_code=:MAS_plan_code\nand subject_n=:mas_n\nand module_n=:mas_module_n\norder by n",
    .refreshWhere = "LESSON.PLAN_CODE = :OLD_PLAN_CODE and LESSON.DIS_CODE = :OLD_DIS_CODE and "
                    "LESSON.MODULE_N = :OLD_MODULE_N and LESSON.SUBJECT_N = :OLD_SUBJECT_N and LESSON.N = :OLD_N",
    .table = "LESSON",
    .keys = "PLAN_CODE;DIS_CODE;MODULE_N;SUBJECT_N;N",
    .master = "fdsSubject",
    .masterLinks = "DIS_CODE=DIS_CODE;PLAN_CODE=PLAN_CODE;MODULE_N=MODULE_N;SUBJECT_N=N",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "DIS_CODE", .hidden = true},
               {.name = "MODULE_N", .hidden = true},
               {.name = "SUBJECT_N", .hidden = true},
               {.name = "N", .label = "№"},
               {.name = "LF", .label = "Вид занятия", .defaultValue = "1"},
               {.name = "TITLE", .label = "Занятие"},
               {.name = "H", .label = "Часов", .defaultValue = "2"},
               {.name = "SUMMARY", .label = "Краткое содержание"},
               {.name = "INTERACTIVE", .label = "Интерактивное", .defaultValue = "0"},
               {.name = "PN", .label = "№ работы"},
               {.name = "ID", .hidden = true},
               {.name = "NAME", .hidden = true},
               {.name = "SHORT", .hidden = true}},
    .lookups = {{.name = "LfName", .label = "Вид занятия", .key = "LF", .list = &kLessonForms, .listKey = "ID",
                 .result = "NAME", .size = 50}},
    .BeforeInsert = &TfrmDiscipline::fdsLessonBeforeInsert,
    .AfterPost = &TfrmDiscipline::fdsLessonAfterPost};

// Keyed by all six columns. The visible COMPETENCE_CODE is chosen from the discipline's own
// competences through the pick lists that FillCompetencePicks fills.
const DataSetDef kLessonComp{
    .name = "fdsLessonComp",
    .source = "dsLessonComp",
    .select = "select * from lesson_comp\nwhere\ndis_code=:mas_dis_code\nand plan_code=:plan_code\n"
              "and subject_n=:subject_n\nand module_n=:mas_module_n and lesson_n=:n\norder by competence_code",
    .table = "LESSON_COMP",
    .keys = "PLAN_CODE;DIS_CODE;MODULE_N;SUBJECT_N;LESSON_N;COMPETENCE_CODE",
    .master = "fdsLesson",
    .masterLinks = "DIS_CODE=DIS_CODE;PLAN_CODE=PLAN_CODE;MODULE_N=MODULE_N;SUBJECT_N=SUBJECT_N;LESSON_N=N",
    .fields = {{.name = "PLAN_CODE", .hidden = true},
               {.name = "DIS_CODE", .hidden = true},
               {.name = "MODULE_N", .hidden = true},
               {.name = "SUBJECT_N", .hidden = true},
               {.name = "LESSON_N", .hidden = true},
               {.name = "COMPETENCE_CODE", .label = "Формируемая компетенция"}}};

// Books of a programme, with the copy count and electronic flag read from BOOK. BOOK_ID is part of
// the key, so a book can appear once per programme. Rows are ordered by section and ORD.
const DataSetDef kDPB{
    .name = "fdsDPB",
    .source = "dsDPB",
    .select = "select dpb.*, book.items,ec from dpb\njoin book on book.id=dpb.book_id\nwhere dis_code=:mas_dis and\n"
              "plan_code=:mas_plan_code\norder by class_id, ord",
    .refreshWhere = "DPB.DIS_CODE = :OLD_DIS_CODE and DPB.PLAN_CODE = :OLD_PLAN_CODE and DPB.BOOK_ID = :OLD_BOOK_ID",
    .table = "DPB",
    .keys = "DIS_CODE;PLAN_CODE;BOOK_ID",
    .master = "fdsRPD",
    .masterLinks = "DIS_CODE=DIS;PLAN_CODE=PLAN_CODE",
    .fields = {{.name = "DIS_CODE", .hidden = true},
               {.name = "PLAN_CODE", .hidden = true},
               {.name = "BOOK_ID", .hidden = true},
               {.name = "CLASS_ID", .label = "Раздел", .defaultValue = "1"},
               {.name = "ORD", .label = "№", .defaultValue = "1"},
               {.name = "ITEMS", .label = "Кол-во экземпляров", .readOnly = true},
               {.name = "EC", .label = "Электронная версия", .readOnly = true}},
    .lookups = {{.name = "BookName", .label = "Описание", .key = "BOOK_ID", .list = &kBooks, .listKey = "ID",
                 .result = "FULLNAME", .size = 2000},
                {.name = "ClassName", .label = "Раздел", .key = "CLASS_ID", .list = &kBookClasses, .listKey = "ID",
                 .result = "NAME", .size = 100}}};

// Equipment: rows are inserted as the table's three columns in their order and edited or
// deleted by those three columns, its key.
const DataSetDef kEquipment{
    .name = "pFIBDataSet1",
    .source = "DataSource1",
    .select = "select * from dis_classtmc\nwhere dis_classtmc.dis_code=:code",
    .table = "DIS_CLASSTMC",
    .keys = "DIS_CODE;CLASSTMC_ID;LF",
    .insertSQL = "insert into dis_classtmc\nvalues(:dis_code,:CLASSTMC_ID,:LF)",
    .master = "fdsDiscipline",
    .masterLinks = "DIS_CODE=CODE",
    .fields = {{.name = "DIS_CODE", .hidden = true}, {.name = "CLASSTMC_ID", .hidden = true}, {.name = "LF", .hidden = true}},
    .lookups = {{.name = "ClassName", .label = "Класс ТМЦ", .key = "CLASSTMC_ID", .list = &kTMCClasses, .listKey = "ID",
                 .result = "NAME", .size = 200},
                {.name = "LfName", .label = "Вид занятия", .key = "LF", .list = &kLessonForms, .listKey = "ID",
                 .result = "NAME", .size = 50}}};

// The discipline's own competences: the pick list of a lesson's competences.
const DataSetDef kLessonCompList{.name = "fdsLessonCompList",
                                 .select = "select code||' - '||text name,code, text\nfrom COMPETENCE\n"
                                           "join  dis_comp on dis_comp.competence_code=competence.code\n"
                                           "and dis_comp.spec_id=competence.spec_id\n"
                                           "and dis_comp.dis_code=:code\norder by class, ord",
                                 .readOnly = true,
                                 .master = "fdsDiscipline"};

// ---- grids -----------------------------------------------------------------------------------

const GridDef kDisciplineGrid{
    .name = "DBGridEh1",
    .dataSet = "fdsDiscipline",
    .columns = {{.field = "SpecName", .width = 160, .hideDuplicates = true},
                {.field = "CODE", .width = 120},
                {.field = "CycleName", .width = 120, .hideDuplicates = true},
                {.field = "ComponentName", .width = 120, .hideDuplicates = true},
                {.field = "DISCIPLINE_CODE", .width = 60},
                {.field = "PARTITION_ID", .width = 60},
                {.field = "NAME", .width = 260},
                {.field = "ACRONYM", .width = 110, .button = kEllipsis,
                 .OnEditButtonClick = &TfrmDiscipline::DBGridEh1Columns8EditButtonClick},
                {.field = "TutorFIO", .width = 120},
                {.field = "PLANS", .width = 120},
                {.field = "ChairName", .width = 160, .hideDuplicates = true},
                {.field = "LANG", .width = 60, .checkBoxes = "1\r0"},
                {.field = "TARGETS", .width = 120, .button = kDropDown, .OnEditButtonDown = &TfrmDiscipline::TextEditButtonDown},
                {.field = "PLACE", .width = 120, .button = kDropDown, .OnEditButtonDown = &TfrmDiscipline::TextEditButtonDown},
                {.field = "ANNOTATION", .width = 120, .button = kDropDown,
                 .OnEditButtonDown = &TfrmDiscipline::TextEditButtonDown}}};

// The competence name gets most of the width, with the lesson count beside it.
const GridDef kCompetGrid{.name = "DBGridEh2",
                          .dataSet = "fdsCompet",
                          .columns = {{.field = "CompName", .width = 700}, {.field = "LCOUNT", .width = 100}}};
// No column list here: the constructor adds every field as a column and turns on automatic widths.
const GridDef kRPDGrid{.name = "DBGridEh3", .dataSet = "fdsRPD"};
// One footer row sums each hour column, so a programme's module totals show under the modules.
const GridDef kModuleGrid{.name = "DBGridEh4",
                          .dataSet = "fdsModule",
                          .footerRows = 1,
                          .columns = {{.field = "N", .width = 30},
                                      {.field = "SEMESTER", .width = 55},
                                      {.field = "TITLE", .width = 320},
                                      {.field = "H1", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H2", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H3", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H4", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H5", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H0", .width = 55, .footer = TFooterValueType::fvtSum},
                                      {.field = "H", .width = 55, .footer = TFooterValueType::fvtSum}}};
// Topics show the same hour columns as modules, without a footer.
const GridDef kSubjectGrid{.name = "DBGridEh5",
                           .dataSet = "fdsSubject",
                           .columns = {{.field = "N", .width = 30},
                                       {.field = "WEEK", .width = 55},
                                       {.field = "TITLE", .width = 320},
                                       {.field = "H1", .width = 55},
                                       {.field = "H2", .width = 55},
                                       {.field = "H3", .width = 55},
                                       {.field = "H4", .width = 55},
                                       {.field = "H5", .width = 55},
                                       {.field = "H0", .width = 55},
                                       {.field = "H", .width = 55}}};
// INTERACTIVE is shown as a check box over the stored values 1 and 0. The summary edits through
// the shared long-text button.
const GridDef kLessonGrid{.name = "DBGridEh6",
                          .dataSet = "fdsLesson",
                          .columns = {{.field = "N", .width = 30},
                                      {.field = "LfName", .width = 130},
                                      {.field = "TITLE", .width = 300},
                                      {.field = "H", .width = 50},
                                      {.field = "INTERACTIVE", .width = 90, .checkBoxes = "1\r0"},
                                      {.field = "PN", .width = 60},
                                      {.field = "SUMMARY", .width = 200, .button = kDropDown,
                                       .OnEditButtonDown = &TfrmDiscipline::TextEditButtonDown}}};
// The competence column shows names through the pick list and stores codes through the key list.
const GridDef kLessonCompGrid{.name = "DBGridEh7",
                              .dataSet = "fdsLessonComp",
                              .columns = {{.field = "COMPETENCE_CODE", .width = 700}}};
// EC, the electronic-version flag, is a check box over 1 and 0.
const GridDef kDPBGrid{.name = "DBGridEh8",
                       .dataSet = "fdsDPB",
                       .columns = {{.field = "ClassName", .width = 140},
                                   {.field = "ORD", .width = 40},
                                   {.field = "BookName", .width = 600},
                                   {.field = "ITEMS", .width = 90},
                                   {.field = "EC", .width = 90, .checkBoxes = "1\r0"}}};
// Both equipment columns are lookups, because the key columns of kEquipment are hidden.
const GridDef kEquipmentGrid{.name = "DBGridEh9",
                             .dataSet = "pFIBDataSet1",
                             .columns = {{.field = "ClassName", .width = 300}, {.field = "LfName", .width = 200}}};

// The action's name is read as Latin-1 and its caption as UTF-8, so Cyrillic captions keep their
// letters.
TAction *MakeAction(QObject *owner, const char *name, const char *caption) {
    return new TAction(QString::fromLatin1(name), QString::fromUtf8(caption), owner);
}

} // namespace

// Each dataset is added after the master it names. Nothing is opened here; FormCreate opens the
// data after construction.
TfrmDiscipline::TfrmDiscipline() {
    setObjectName(QStringLiteral("frmDiscipline"));
    setWindowTitle(QStringLiteral("Дисциплины"));
    resize(1400, 900);
    fdsDiscipline = AddDataSet(this, kDisciplines);
    fdsCompList = AddDataSet(this, kCompList);
    fdsCompet = AddDataSet(this, kCompet);
    fdsRPD = AddDataSet(this, kRPD);
    fdsModule = AddDataSet(this, kModules);
    fdsSubject = AddDataSet(this, kSubjects);
    fdsLesson = AddDataSet(this, kLessons);
    fdsLessonComp = AddDataSet(this, kLessonComp);
    fdsDPB = AddDataSet(this, kDPB);
    pFIBDataSet1 = AddDataSet(this, kEquipment);
    fdsLessonCompList = AddDataSet(this, kLessonCompList);
    // A PARTITION_ID of 0 is no section: the cell stays empty.
    fdsDiscipline->fieldDef(QStringLiteral("PARTITION_ID")).OnGetText = [](const TFIBField &f, bool) {
        // Example: 3 shows "3", while 0, negative values and null show an empty cell.
        return !f.isNull() && f.asInteger() > 0 ? QString::number(f.asInteger()) : QString();
    };
    // The new row's number is set once the row exists.
    fdsModule->OnNewRecord = [this](TpFIBDataSet &ds) { fdsModuleAfterInsert(ds); };
    fdsSubject->OnNewRecord = [this](TpFIBDataSet &ds) { fdsSubjectAfterInsert(ds); };
    fdsLesson->OnNewRecord = [this](TpFIBDataSet &ds) { fdsLessonAfterInsert(ds); };

    // Zero margins let the discipline grid reach the window's edges.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    DBGridEh1 = AddGrid(this, kDisciplineGrid);
    // Greys out disciplines that no plan lists; see DBGridEh1GetCellParams.
    DBGridEh1->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridEh1GetCellParams(g, c, p); };

    // Under a discipline: its structure, its competences and its equipment.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QWidget *tsStructure = AddPage(PageControl1, "TabSheet1", "Структура");
    DBGridEh3 = AddGrid(tsStructure, kRPDGrid);
    // The programmes grid has no columns in its definition, so every field becomes a column,
    // fitted to the grid's width.
    DBGridEh3->Columns().AddAllColumns();
    DBGridEh3->SetAutoFitColWidths(true);
    QWidget *tsCompet = AddPage(PageControl1, "TabSheet2", "Компетенции");
    // The navigator is bound to fdsCompet by name, for the competences page.
    DBNavigator1 = AddNavigator(tsCompet, "DBNavigator1", "fdsCompet");
    DBGridEh2 = AddGrid(tsCompet, kCompetGrid);
    QWidget *tsEquipment = AddPage(PageControl1, "TabSheet3", "Обеспечение");
    DBGridEh9 = AddGrid(tsEquipment, kEquipmentGrid);

    // Under a work programme: its plan (modules → topics → lessons → competences) and its books.
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    QWidget *tsPlan = AddPage(PageControl2, "TabSheet4", "План");
    DBGridEh4 = AddGrid(tsPlan, kModuleGrid);
    QWidget *tsBooks = AddPage(PageControl2, "TabSheet5", "Книги");
    DBGridEh8 = AddGrid(tsBooks, kDPBGrid);

    // Panel5 to Panel7 each hold one grid in a layout without margins and become row-detail panels
    // below.
    auto *subjectBox = new QWidget(this);
    subjectBox->setObjectName(QStringLiteral("Panel5"));
    (new QVBoxLayout(subjectBox))->setContentsMargins(0, 0, 0, 0);
    DBGridEh5 = AddGrid(subjectBox, kSubjectGrid);
    auto *lessonBox = new QWidget(this);
    lessonBox->setObjectName(QStringLiteral("Panel6"));
    (new QVBoxLayout(lessonBox))->setContentsMargins(0, 0, 0, 0);
    DBGridEh6 = AddGrid(lessonBox, kLessonGrid);
    auto *lessonCompBox = new QWidget(this);
    lessonCompBox->setObjectName(QStringLiteral("Panel7"));
    (new QVBoxLayout(lessonCompBox))->setContentsMargins(0, 0, 0, 0);
    DBGridEh7 = AddGrid(lessonCompBox, kLessonCompGrid);

    // The panels are nested from the innermost out. Lesson competences sit under a lesson, lessons
    // under a topic, topics under a module, the plan and books tabs under a programme, and the
    // first tabs under a discipline. SizeDetailPanels later sets the panel height of all five of
    // these grids again.
    RowDetail(DBGridEh6, lessonCompBox, 90);
    RowDetail(DBGridEh5, lessonBox, 150);
    RowDetail(DBGridEh4, subjectBox, 190);
    RowDetail(DBGridEh3, PageControl2, 230);
    RowDetail(DBGridEh1, PageControl1, 400);
    // The inner grids show no titles until "Вид/Заголовки" is checked.
    for (TDBGridEh *g : {DBGridEh5, DBGridEh6, DBGridEh7})
        g->horizontalHeader()->setVisible(false);

    // Enabled only for a discipline with a tutor, as decided in BrowseURL1Update. The ellipsis
    // button of the ACRONYM column also runs it.
    BrowseURL1 = MakeAction(this, "BrowseURL1", "&Посмотреть");
    BrowseURL1->OnExecute = [this](TAction *) { BrowseURL1Execute(); };
    BrowseURL1->OnUpdate = [this](TAction *a) { BrowseURL1Update(a); };
    addAction(BrowseURL1);
    // Tag 15 and the Модули category go with the action into the Вид menu. Running it calls
    // ShowOrCreateModuleWindow with this action.
    aRPD = MakeAction(this, "aRPD", "Рабочие программы дисциплин");
    aRPD->SetTag(15);
    aRPD->SetCategory(QStringLiteral("Модули"));
    aRPD->OnExecute = [this](TAction *) { aRPDExecute(); };

    // The menus merged into the main window's menu bar.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setVisible(false);
    N3 = MainMenu->addMenu(QStringLiteral("Вид"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = N3->addAction(QStringLiteral("Заголовки"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setCheckable(true);
    // Connected to toggled rather than triggered, so a setChecked from code also updates the
    // headers.
    connect(N4, &QAction::toggled, this, [this](bool on) { N4Click(on); });
    N3->addAction(aRPD);
    miRDP = MainMenu->addMenu(QStringLiteral("Рабочая программа"));
    miRDP->setObjectName(QStringLiteral("miRDP"));
    // The tag 12346 is the same number FormCreate passes to BuildReportMenu for this menu.
    SetTag(miRDP->menuAction(), 12346);

    // The lesson competence pick list is refilled each time fdsLessonCompList emits opened.
    connect(fdsLessonCompList, &TpFIBDataSet::opened, this, [this] { FillCompetencePicks(); });
}

TfrmDiscipline::~TfrmDiscipline() = default;

// The KAFEDRA$ text is set before fdsDiscipline is opened, so the first query already uses it when
// the condition is enabled. The panels are then sized and the report menu built; the data is
// opened and the pick list filled last.
void TfrmDiscipline::FormCreate() {
    // A department user sees the department of the user name's characters 5 to 7; a name
    // without a number there restricts nothing.
    if (TFIBCondition *kaf = fdsDiscipline->conditions().find(QStringLiteral("KAFEDRA$"))) {
        const int department = DepartmentOfUser(CurrentDbUser());
        // Example: department 12 gives "chair=12", and 0 or less gives "1=1", which is true for
        // every row.
        kaf->text = department > 0 ? QStringLiteral("chair=%1").arg(department) : QStringLiteral("1=1");
        if (kaf->enabled)
            fdsDiscipline->applyConditions(true);
    }
    SizeDetailPanels();
    // The report items built under miRDP call rClick with the chosen item.
    BuildReportMenu(miRDP, 12346, dmCommonData->pFIBDatabase1, [this](QAction *item) { rClick(item); }, this);
    if (!fdsDiscipline->active())
        fdsDiscipline->open();
    // Also called here, not only on opened, so the pick list matches fdsLessonCompList whether
    // that list is already open or still closed, which clears it.
    FillCompetencePicks();
}

// The panels nested inside each other are as tall as their grid's titles, footers and a few rows
// need with the panel inside open, so that every level shows its rows when all five are open (the
// programmes' and the plan's panels never lower than 400 and 230 pixels); the user can drag them
// taller or lower.
void TfrmDiscipline::SizeDetailPanels() {
    // Example with a row height of 20 and a tab bar of 24. bar = 28 and lessonComp = 60+28+6 = 94.
    // lessons = 40+34+94 = 168 and topics = 40+34+168 = 242. modules = max(230,
    // 24+40+20+34+40+242) = 400 and programmes = max(400, 24+40+34+40+400) = 538.
    const int row = DBGridEh4->defaultRowHeight();
    // The tab bar height of PageControl1 is used for PageControl2 as well.
    const int tabs = PageControl1->tabBar()->sizeHint().height();
    const int bar = row + 8;        // the grid's line with the record number and the scroll bar
    const int frame = 6;            // the panel's and the grid's frames
    const int lessonComp = 3 * row + bar + frame;
    const int lessons = 2 * row + bar + frame + lessonComp;
    const int topics = 2 * row + bar + frame + lessons;
    const int modules = std::max(230, tabs + 2 * row + row + bar + frame + 2 * row + topics);   // titles, footer
    const int programmes = std::max(400, tabs + 2 * row + bar + frame + 2 * row + modules);
    // Each grid gets the height of the panel it shows. DBGridEh1's panel holds the programmes'
    // tabs, so it gets programmes, and so on down to DBGridEh6, whose panel holds only the lesson
    // competences grid.
    const std::pair<TDBGridEh *, int> heights[] = {
        {DBGridEh1, programmes}, {DBGridEh3, modules}, {DBGridEh4, topics}, {DBGridEh5, lessons}, {DBGridEh6, lessonComp}};
    for (const auto &[grid, height] : heights) {
        grid->SetRowDetailPanelHeight(height);
        grid->RowDetailPanel().VertSizing = true;
    }
}

// ---- course page -----------------------------------------------------------------------------

QUrl TfrmDiscipline::CourseUrl(const QString &code) {
    // The discipline's code is used as the course's idnumber on the distance-learning site.
    return DistanceLearningUrl(QStringLiteral("/course/view.php?idnumber="), code);
}

// Enabled only for an open, non-empty dataset whose current discipline has a tutor.
void TfrmDiscipline::BrowseURL1Update(TAction *a) {
    a->setEnabled(fdsDiscipline->active() && !fdsDiscipline->isEmpty() &&
                  !fdsDiscipline->fieldByName(QStringLiteral("TUTOR")).isNull());
}

// Repeats the checks of BrowseURL1Update, so nothing opens for an empty dataset or for a
// discipline without a tutor, whichever way the action is reached.
void TfrmDiscipline::BrowseURL1Execute() {
    if (!fdsDiscipline->active() || fdsDiscipline->isEmpty() || fdsDiscipline->fieldByName(QStringLiteral("TUTOR")).isNull())
        return;
    QDesktopServices::openUrl(CourseUrl(fdsDiscipline->fieldByName(QStringLiteral("CODE")).asString()));
}

// Setting handled to true keeps the grid from running its own button action; the course page opens
// through BrowseURL1 instead.
void TfrmDiscipline::DBGridEh1Columns8EditButtonClick(TDBGridEh &, TColumnEh *, QWidget *, bool &handled) {
    handled = true;
    BrowseURL1->Execute();
}

// Each long-text column opens EditColumnText from its drop-down button in place of the grid's own
// drop-down.
void TfrmDiscipline::TextEditButtonDown(TDBGridEh &, TColumnEh *column, QWidget *, bool &handled) {
    handled = true;
    EditColumnText(column);
}

// ---- colours ---------------------------------------------------------------------------------

void TfrmDiscipline::DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &params) {
    // The base colours are applied first, and the grey font then overrides them. isNull is asked
    // for the painted row by index rather than for the current record, so each row gets its own
    // colour.
    BaseGridCellParams(grid, params, column);
    // No plan lists the discipline: the list of plans is null (known without reading the text).
    if (fdsDiscipline->isNull(params.Row, fdsDiscipline->fieldByName(QStringLiteral("PLANS")).index()))
        params.FontColor = QColor(Qt::gray);
}

// ---- numbering -------------------------------------------------------------------------------

void TfrmDiscipline::Remember(TpFIBDataSet &ds, Numbering &n) {
    // Runs before an insert, while the cursor is still on the old row. It collects every N of the
    // shown rows and the current row's N. An inactive or empty dataset leaves the set empty and
    // current at 0, so the first row gets 1.
    n.taken.clear();
    n.current = 0;
    if (!ds.active() || ds.isEmpty())
        return;
    const int col = ds.fieldByName(QStringLiteral("N")).index();
    for (int r = 0; r < ds.recordCount(); ++r)
        n.taken.insert(ds.value(r, col).toInt());
    n.current = ds.fieldByName(QStringLiteral("N")).asInteger();
}

// Takes the first free number after the current row's N. Example: with rows 1, 2, 3 and 5 and the
// cursor on 2, next tries 3, which is taken, then 4, which is free, so the new row gets 4.
void TfrmDiscipline::Assign(TpFIBDataSet &ds, const Numbering &n) {
    int next = n.current + 1;
    while (n.taken.contains(next))
        ++next;
    ds.fieldByName(QStringLiteral("N")).setValue(next);
}

// Each level keeps its own Numbering, filled before the insert and read by the new-record hook set
// in the constructor.
void TfrmDiscipline::fdsModuleBeforeInsert(TpFIBDataSet &ds) { Remember(ds, m_module); }
void TfrmDiscipline::fdsModuleAfterInsert(TpFIBDataSet &ds) { Assign(ds, m_module); }
void TfrmDiscipline::fdsSubjectBeforeInsert(TpFIBDataSet &ds) { Remember(ds, m_subject); }
void TfrmDiscipline::fdsSubjectAfterInsert(TpFIBDataSet &ds) { Assign(ds, m_subject); }
void TfrmDiscipline::fdsLessonBeforeInsert(TpFIBDataSet &ds) { Remember(ds, m_lesson); }
void TfrmDiscipline::fdsLessonAfterInsert(TpFIBDataSet &ds) { Assign(ds, m_lesson); }

// After a post the row above is read again, so that its sums of hours are current.
void TfrmDiscipline::fdsModuleAfterPost(TpFIBDataSet &) {
    // Re-reading the programme row brings back its hours from get_hdis and get_pdis after a module
    // has changed.
    if (fdsRPD->active() && !fdsRPD->isEmpty())
        fdsRPD->refreshRecord();
}

// A topic's post re-reads its module row, whose hours come from get_hdis.
void TfrmDiscipline::fdsSubjectAfterPost(TpFIBDataSet &) {
    if (fdsModule->active() && !fdsModule->isEmpty())
        fdsModule->refreshRecord();
}

// A lesson's post re-reads its topic row, so the topic's hours include the lesson.
void TfrmDiscipline::fdsLessonAfterPost(TpFIBDataSet &) {
    if (fdsSubject->active() && !fdsSubject->isEmpty())
        fdsSubject->refreshRecord();
}

// ---- competence lists ------------------------------------------------------------------------

void TfrmDiscipline::FillCompetencePicks() {
    // The pick list shows names and the key list stores the code at the same index, so both lists
    // are filled in pairs. They are cleared first and stay empty when the column is missing or the
    // list dataset is closed.
    TColumnEh *column = DBGridEh7->Columns().ColumnByName(QStringLiteral("COMPETENCE_CODE"));
    if (!column)
        return;
    column->PickList().clear();
    column->KeyList().clear();
    if (!fdsLessonCompList->active())
        return;
    const int name = fdsLessonCompList->fieldByName(QStringLiteral("NAME")).index();
    const int code = fdsLessonCompList->fieldByName(QStringLiteral("CODE")).index();
    for (int r = 0; r < fdsLessonCompList->recordCount(); ++r) {
        column->PickList() << fdsLessonCompList->value(r, name).toString();
        column->KeyList() << fdsLessonCompList->value(r, code).toString();
    }
}

// ---- view and reports ------------------------------------------------------------------------

void TfrmDiscipline::N4Click(bool checked) {
    // Every grid in the window gets its header back when checked. Unchecking hides the headers of
    // DBGridEh5, 6 and 7 only.
    for (TDBGridEh *g : findChildren<TDBGridEh *>())
        g->horizontalHeader()->setVisible(checked || (g != DBGridEh5 && g != DBGridEh6 && g != DBGridEh7));
}

// Loads the chosen report from the catalogue into the shared report object, passes it the current
// discipline and plan, and shows the prepared report.
void TfrmDiscipline::rClick(QAction *item) {
    TfrxReport *report = dmCommonData->frxReport1;
    LoadCatalogueReport(item, dmCommonData->pFIBDatabase1, report, false);
    // The current work programme; a discipline without one prints its own part alone.
    QString dis, plan;
    if (fdsRPD->active() && !fdsRPD->isEmpty()) {
        dis = fdsRPD->fieldByName(QStringLiteral("DIS")).asString();
        plan = fdsRPD->fieldByName(QStringLiteral("PLAN_CODE")).asString();
    } else if (fdsDiscipline->active() && !fdsDiscipline->isEmpty()) {
        dis = fdsDiscipline->fieldByName(QStringLiteral("CODE")).asString();
    }
    // Texts in apostrophes, as the report reads text constants.
    report->setVariable(QStringLiteral("dis"), QVariant(dis));
    report->setVariable(QStringLiteral("plan"), QVariant(plan));
    // Both variables are set before PrepareReport, so the report's queries see them.
    report->PrepareReport();
    report->ShowPreparedReport();
}

// Shows the module window tied to aRPD, creating it if needed.
void TfrmDiscipline::aRPDExecute() {
    ShowOrCreateModuleWindow(aRPD);
}
