/*
 * Builds and runs the students window. The current group of the group list drives the student
 * list. Under each student row a detail panel holds the ЕГЭ scores, extra applications, family,
 * education, languages, military-office certificates and network accounts, and a separate page
 * holds the marks sheets. DataSetDef and GridDef tables describe the datasets and grids; a
 * TContingentTables set chooses the main ones, so a derived window can swap them. The constructor
 * builds everything; FormCreate applies the faculty restriction, role grants and column groups,
 * opens the details and sets m_ready, after which sheetsCreate starts the sheets. Group mode, the
 * debt date, reports, photos and accounts act on the current rows.
 */
#include "ContingentUnit.h"

#include "DBGridEh.h"
#include "FotoForm.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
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
#include "messages.h"
#include "regini.h"
#include "tag.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

// QPointer clears itself, so this is null once the window is destroyed.
QPointer<TfrmContingent> frmContingent;

namespace {

using namespace kw;

// The module number of the window (the Tag of the main window's action "Студенты").
constexpr int kModuleTag = 6;
// The settings section of the column groups, keyed by the actions' captions; shared with the
// applicants window.
const char *const kFieldsSection = "Поля";
// Every column group action gets this category.
const char *const kColumnsCategory = "Колонки";

// The literals of this file are Cyrillic text in UTF-8.
QString str(const char *s) { return QString::fromUtf8(s); }

// The details of the student are left closed by the base preparation and opened by the window
// once the student list has its conditions, so that they are read once, not at every re-opening
// of the list during the preparation.
constexpr int kDetailTag = 1;

// A student is joined to each group named in GROUP_CODE or GROUP_CODE2. A student of two groups
// therefore yields two rows, told apart by sg.code. Rows are ordered by group, then surname and
// names.
#define STUDENT_GROUPS_JOINS                                                                            \
    "join student_group sg on (sg.code=student.group_code or sg.code=student.group_code2 )\n"           \
    "join dic$spec ds on ds.short_name=sg.spec\njoin unit on unit.id=ds.unit_id\nwhere 1=1\norder by sg.code, F,I,O\n"

// The score is the sum of the student's ЕГЭ results. The balance comes from pays2 at :date, which
// BeforeOpen fills with the picker's debt date.
const char *const kStudentSelect =
    "SELECT\n    student.*,\n      (select sum(score) from ege where student_id=student.id) score,\n"
    "  (select balans from pays2(student.ID,:date)) balans, sg.code\nFROM\n    STUDENT\n" STUDENT_GROUPS_JOINS;

// The medical office's list: the students as STUDENT_MEDIC shows them (names, groups and
// fluorography), without the scores and balances it may not read.
const char *const kStudentSelectMedic =
    "SELECT\n    student.*,\n      cast(null as integer) score,\n"
    "  cast(null as numeric(15, 2)) balans, sg.code\nFROM\n    STUDENT_MEDIC student\n" STUDENT_GROUPS_JOINS;

#undef STUDENT_GROUPS_JOINS

// Read-only. While "Обучающиеся" is on, groups without students are left out. The faculty
// condition starts off; FormCreate turns it on for a user who has a faculty.
const DataSetDef kGroups{
    .name = "fdsStGroup",
    .source = "dsStGroup",
    .select = "select STREAM_CODE, sg.code, form, duration, sg.spec, st_count from student_group sg\n"
              "join dic$spec spec on spec.short_name=sg.spec\nwhere 1=1\norder by spec, form, duration",
    .readOnly = true,
    .conditions = {{.name = "$Факультет", .text = "unit_id=:fak"}, {.name = "Обучающиеся", .text = " st_count>0", .on = true}},
    .fields = {{.name = "CODE", .label = "Код группы"},
               {.name = "SPEC", .label = "Специальность|Специальность (направление) обучения студенческой группы"},
               {.name = "FORM", .label = "Форма обучения"},
               {.name = "DURATION", .label = "Продолжительность обучения"},
               {.name = "ST_COUNT", .label = "Количество студентов в группе"}}};

// The students of the chosen group; the master fdsStGroup gives :code. Turning "$По группам" off
// in aTOCExecute lists students across groups. While "Обучающиеся" is on, only students whose data
// are checked show; "Военкомат" is turned on for the role OK_STUDENT only. New rows take their ID
// from GEN_PERSON_ID and their group from fdsStudentNewRecord. isUser is computed per row in
// fdsStudentCalcFields.
const DataSetDef kStudents{
    .name = "fdsStudent",
    .source = "DataSource1",
    .select = kStudentSelect,
    // One row of a student listed under two groups is the row of that group.
    .refreshWhere = "STUDENT.ID = :OLD_ID and sg.code = coalesce(:OLD_CODE, STUDENT.GROUP_CODE)",
    .table = "STUDENT",
    .keys = "ID",
    .onlyModified = true,
    .insertSQL =
        "INSERT INTO STUDENT(\n    ID, GROUP_CODE, GROUP_CODE2, F, GIRL_F, I, O, BIRTHDAY, OK$IN_01, OK$IN_02, BIRTH_PLACE,\n"
        "    OK$IN_10, OK$IN_16, OK$IN_30, REG_ZIP, REG_ADRESS, REG_DATE, REEL_ZIP, REEL_ADRESS,\n"
        "    PHONE_HOME, PHONE_CELL, PASSPORT_NUMBER, PASSPORT_GRAND, PASSPORT_DATE, INN, PENS_ID,\n"
        "    DECLARATION_ID, DECLARATION_DATE, PAYCHECK, INFOCHECK, RECORD_BOOK, PHOTO, COMMISSARIAT,\n"
        "    PASS, DROP_CANDIDAT, NUM_PRIPISNOGO, DATA_VUDACHIPRIPISN, USER_NAME, PAYINFO, ASPEC_ID,\n"
        "    EMAIL, FLUORO, BUGET, QUOTE, FLU_PLACE, FLU_N, CONSENT)\nVALUES(\n"
        "    :ID, :GROUP_CODE, :GROUP_CODE2, :F, :GIRL_F, :I, :O, :BIRTHDAY, :OK$IN_01, :OK$IN_02, :BIRTH_PLACE,\n"
        "    :OK$IN_10, :OK$IN_16, :OK$IN_30, :REG_ZIP, :REG_ADRESS, :REG_DATE, :REEL_ZIP, :REEL_ADRESS,\n"
        "    :PHONE_HOME, :PHONE_CELL, :PASSPORT_NUMBER, :PASSPORT_GRAND, :PASSPORT_DATE, :INN, :PENS_ID,\n"
        "    :DECLARATION_ID, :DECLARATION_DATE, :PAYCHECK, :INFOCHECK, :RECORD_BOOK, :PHOTO, :COMMISSARIAT,\n"
        "    :PASS, :DROP_CANDIDAT, :NUM_PRIPISNOGO, :DATA_VUDACHIPRIPISN, :USER_NAME, :PAYINFO, :ASPEC_ID,\n"
        "    :EMAIL, :FLUORO, :BUGET, :QUOTE, :FLU_PLACE, :FLU_N, :CONSENT)",
    .updateSQL =
        "UPDATE STUDENT SET\n    ID = :ID, GROUP_CODE = :GROUP_CODE, GROUP_CODE2 = :GROUP_CODE2, F = :F, GIRL_F = :GIRL_F, I = :I,\n"
        "    O = :O, BIRTHDAY = :BIRTHDAY, OK$IN_01 = :OK$IN_01, OK$IN_02 = :OK$IN_02, BIRTH_PLACE = :BIRTH_PLACE,\n"
        "    OK$IN_10 = :OK$IN_10, OK$IN_16 = :OK$IN_16, OK$IN_30 = :OK$IN_30, REG_ZIP = :REG_ZIP,\n"
        "    REG_ADRESS = :REG_ADRESS, REG_DATE = :REG_DATE, REEL_ZIP = :REEL_ZIP, REEL_ADRESS = :REEL_ADRESS,\n"
        "    PHONE_HOME = :PHONE_HOME, PHONE_CELL = :PHONE_CELL, PASSPORT_NUMBER = :PASSPORT_NUMBER,\n"
        "    PASSPORT_GRAND = :PASSPORT_GRAND, PASSPORT_DATE = :PASSPORT_DATE, INN = :INN, PENS_ID = :PENS_ID,\n"
        "    DECLARATION_ID = :DECLARATION_ID, DECLARATION_DATE = :DECLARATION_DATE, PAYCHECK = :PAYCHECK,\n"
        "    INFOCHECK = :INFOCHECK, RECORD_BOOK = :RECORD_BOOK, PHOTO = :PHOTO, COMMISSARIAT = :COMMISSARIAT,\n"
        "    PASS = :PASS, DROP_CANDIDAT = :DROP_CANDIDAT, NUM_PRIPISNOGO = :NUM_PRIPISNOGO,\n"
        "    DATA_VUDACHIPRIPISN = :DATA_VUDACHIPRIPISN, USER_NAME = :USER_NAME, PAYINFO = :PAYINFO,\n"
        "    ASPEC_ID = :ASPEC_ID, EMAIL = :EMAIL, FLUORO = :FLUORO, BUGET = :BUGET, QUOTE = :QUOTE,\n"
        "    FLU_PLACE = :FLU_PLACE, FLU_N = :FLU_N, CONSENT = :CONSENT\nWHERE\n    ID = :OLD_ID",
    .deleteSQL = "DELETE FROM STUDENT WHERE ID = :OLD_ID",
    .generator = "GEN_PERSON_ID",
    .master = "fdsStGroup",
    .conditions = {{.name = "$По группам", .text = "sg.code=:code", .on = true},
                   {.name = "$Факультет", .text = "unit.id=:fak"},
                   {.name = "Обучающиеся", .text = "infocheck=1", .on = true},
                   // Students on the military register (the role OK_STUDENT works with them).
                   {.name = "Военкомат", .text = "student.OK$IN_16 between 1 and 4"}},
    .fields = {{.name = "ID", .label = "№", .readOnly = true},
               {.name = "CODE", .readOnly = true},
               {.name = "F", .label = "Фамилия", .size = 30, .required = true},
               {.name = "I", .label = "Имя", .size = 30},
               {.name = "O", .label = "Отчество", .size = 30},
               {.name = "GIRL_F", .label = "Фамилия прежняя", .size = 30},
               {.name = "OK$IN_01", .label = "Личные данные|Пол", .defaultValue = "1"},
               {.name = "OK$IN_02", .label = "Личные данные|Гражданство", .defaultValue = "1"},
               {.name = "BIRTHDAY", .label = "Рождение|дата", .format = "dd.mm.yyyy"},
               {.name = "BIRTH_PLACE", .label = "Рождение|место", .size = 100},
               {.name = "GROUP_CODE", .label = "Группа", .size = 10},
               {.name = "GROUP_CODE2", .size = 10, .hidden = true},
               {.name = "OK$IN_10", .label = "Состояние в браке"},
               {.name = "OK$IN_16", .label = "Воинский учет|Категория"},
               {.name = "COMMISSARIAT", .label = "Воинский учет|Военный комиссариат", .size = 100},
               {.name = "NUM_PRIPISNOGO", .hidden = true},
               {.name = "DATA_VUDACHIPRIPISN", .format = "dd.mm.yyyy", .hidden = true},
               {.name = "OK$IN_30", .label = "Образование"},
               {.name = "REG_ZIP", .label = "Адрес регистрации|индекс"},
               {.name = "REG_ADRESS", .label = "Адрес регистрации|адрес"},
               {.name = "REG_DATE", .label = "Адрес регистрации|дата", .format = "dd.mm.yyyy"},
               {.name = "REEL_ZIP", .label = "Адрес проживания|индекс"},
               {.name = "REEL_ADRESS", .label = "Адрес проживания|адрес"},
               {.name = "PHONE_HOME", .label = "Телефоны|домашний", .size = 50},
               {.name = "PHONE_CELL", .label = "Телефоны|мобильный", .size = 50},
               {.name = "PASSPORT_NUMBER", .label = "Паспорт|серия, номер", .size = 12},
               {.name = "PASSPORT_GRAND", .label = "Паспорт|кем выдан", .size = 300},
               {.name = "PASSPORT_DATE", .label = "Паспорт|дата", .format = "dd.mm.yyyy"},
               {.name = "INN", .label = "Номер|ИНН", .size = 12},
               {.name = "PENS_ID", .label = "Номер|пенсионный", .size = 14},
               {.name = "RECORD_BOOK", .label = "Номер|Зачетной книжки"},
               {.name = "DECLARATION_ID", .label = "Заявление|Номер"},
               {.name = "DECLARATION_DATE", .label = "Заявление|Дата", .format = "dd.mm.yyyy",
                .defaultExpression = "current_date"},
               {.name = "PHOTO", .label = "Фотография"},
               {.name = "PAYCHECK", .label = "Проверено|платежи", .defaultValue = "0"},
               {.name = "INFOCHECK", .label = "Проверено|данные", .defaultValue = "1"},
               {.name = "DROP_CANDIDAT", .label = "На отчисление", .defaultValue = "0"},
               {.name = "BALANS", .label = "Баланс", .format = "#,##0.00", .readOnly = true},
               {.name = "BUGET", .label = "Бюджет", .defaultValue = "1"},
               {.name = "QUOTE", .label = "QUOTE"},
               {.name = "SCORE", .label = "ЕГЭ", .format = "0", .readOnly = true},
               {.name = "FLUORO", .label = "Флюорография|дата", .format = "dd.mm.yyyy"},
               {.name = "FLU_N", .label = "Флюорография|номер", .size = 10},
               {.name = "FLU_PLACE", .label = "Флюорография|место", .size = 100},
               {.name = "FLDAYS", .label = "Флюорография|дней до следующей", .readOnly = true},
               {.name = "USER_NAME", .label = "Пользователь|Логин", .size = 30},
               {.name = "PASS", .hidden = true},
               {.name = "PAYINFO", .hidden = true},
               {.name = "ASPEC_ID", .hidden = true},
               {.name = "EMAIL", .hidden = true},
               {.name = "CONSENT", .hidden = true}},
    .calculated = {{.name = "isUser", .label = "Пользователь|AD", .type = TFieldType::ftSmallint}},
    .OnNewRecord = &TfrmContingent::fdsStudentNewRecord,
    .OnCalcFields = &TfrmContingent::fdsStudentCalcFields};

// Only subjects that some speciality counts in spec_ege, ordered by id.
const LookupList kSubjects{.name = "fdsSubject",
                           .select = "SELECT\n    ID,\n    NAME\nFROM\n    DIC$SUBJECT\n"
                                     "    where exists (select * from spec_ege where spec_ege.subject_id=id)\norder by id",
                           .table = "DIC$SUBJECT"};

// The current student's ЕГЭ results, one row per subject. The subject is chosen by name from
// kSubjects.
const DataSetDef kEGE{.name = "fdsEGE",
                      .source = "dsEGE",
                      .select = "SELECT\n    STUDENT_ID,\n    SUBJECT_ID,\n    SCORE\nFROM\n    EGE \nwhere STUDENT_ID=:ID",
                      .table = "EGE",
                      .keys = "STUDENT_ID;SUBJECT_ID",
                      .master = "fdsStudent",
                      .masterLinks = "STUDENT_ID=ID",
                      .tag = kDetailTag,
                      .fields = {{.name = "STUDENT_ID", .hidden = true},
                                 {.name = "SUBJECT_ID", .required = true, .hidden = true},
                                 {.name = "SCORE", .label = "Балл"}},
                      .lookups = {{.name = "SubjectName", .label = "Предмет", .key = "SUBJECT_ID", .list = &kSubjects,
                                   .listKey = "ID", .result = "NAME", .size = 100}}};

// The student's additional applications, ordered by n. Their tab is hidden in buildDetail, but the
// dataset is still opened with the other details.
const DataSetDef kAG{.name = "fdsAG",
                     .source = "dsAG",
                     .select = "select * from ag where ag.student_id=:id\norder by n",
                     .table = "AG",
                     .keys = "STUDENT_ID;GROUP_CODE",
                     .master = "fdsStudent",
                     .masterLinks = "STUDENT_ID=ID",
                     .tag = kDetailTag,
                     .fields = {{.name = "STUDENT_ID", .hidden = true}}};

// The student's family. A new member starts with the student's surname (pFIBDataSet1NewRecord).
const DataSetDef kFamily{.name = "pFIBDataSet1",
                         .source = "DataSource3",
                         .select = "SELECT\n    FID,\n    HUMAN_ID,\n    OK$IN_11,\n    F,\n    I,\n    O,\n    BIRTH_YEAR\n    \n"
                                   "FROM\n    FAMILY \nwhere HUMAN_ID=:ID",
                         .table = "FAMILY",
                         .keys = "FID",
                         // The key of a new member is known before it is posted, so that the row can be
                         // edited and deleted at once.
                         .generator = "GEN_FAMILY_ID",
                         .master = "fdsStudent",
                         .masterLinks = "HUMAN_ID=ID",
                         .tag = kDetailTag,
                         .fields = {{.name = "FID", .hidden = true},
                                    {.name = "HUMAN_ID", .hidden = true},
                                    {.name = "OK$IN_11", .label = "Родство"},
                                    {.name = "F", .label = "Фамилия"},
                                    {.name = "I", .label = "Имя"},
                                    {.name = "O", .label = "Отчество"},
                                    {.name = "BIRTH_YEAR", .label = "Год рождения"}},
                         .OnNewRecord = &TfrmContingent::pFIBDataSet1NewRecord};

// The student's education records, latest exit year first.
const DataSetDef kEducation{.name = "pFIBDataSet3",
                            .source = "DataSource5",
                            .select = "SELECT\n    *\nFROM\n    EDUCATION\nwhere PERSON_ID=:ID\norder by exit_year desc\n",
                            .table = "EDUCATION",
                            // The table's whole key: two diplomas of one institution are two rows.
                            .keys = "PERSON_ID;VUZ_NAME;EXIT_YEAR",
                            .master = "fdsStudent",
                            .masterLinks = "PERSON_ID=ID",
                            .tag = kDetailTag,
                            .fields = {{.name = "PERSON_ID", .hidden = true}, {.name = "L", .hidden = true}}};

// The student's foreign languages with their level; a new row counts as still being studied.
const DataSetDef kLanguages{.name = "pFIBDataSet2",
                            .source = "DataSource4",
                            .select = "SELECT\n    *\nFROM\n    OKIN_04 \nwhere PERSON_ID=:ID\norder by 3 desc, 2",
                            .table = "OKIN_04",
                            .keys = "PERSON_ID;OK$IN_04;OK$IN_05",
                            .master = "fdsStudent",
                            .masterLinks = "PERSON_ID=ID",
                            .tag = kDetailTag,
                            .fields = {{.name = "PERSON_ID", .hidden = true},
                                       {.name = "OK$IN_04", .label = "Иностранный язык"},
                                       {.name = "OK$IN_05", .label = "Уровень знания"},
                                       {.name = "ACTUAL", .label = "Изучается", .defaultValue = "1"}}};

// Certificates for the military office. Only the date is ever written back. Update and delete
// match the old date as well as the ID, so a row whose date changed in the database in the
// meantime is not matched. A new certificate is dated today.
const DataSetDef kMilBill{.name = "fdsMilBill",
                          .source = "dsMilBill",
                          .select = "SELECT\n    *\nFROM\n    milbill\nwhere STUDENT_ID=:ID\norder by id\n",
                          .table = "MILBILL",
                          .keys = "ID",
                          .updateSQL = "UPDATE MILBILL SET DATE_ = :DATE_ WHERE ID = :OLD_ID AND DATE_ = :OLD_DATE_",
                          .deleteSQL = "DELETE FROM MILBILL WHERE ID = :OLD_ID AND DATE_ = :OLD_DATE_",
                          .generator = "GEN_MILBILL_ID",
                          .master = "fdsStudent",
                          .masterLinks = "STUDENT_ID=ID",
                          .tag = kDetailTag,
                          .fields = {{.name = "ID", .label = "№", .readOnly = true},
                                     {.name = "DATE_", .label = "Дата", .format = "dd.mm.yyyy"},
                                     {.name = "STUDENT_ID", .hidden = true}},
                          .OnNewRecord = &TfrmContingent::fdsMilBillNewRecord};

// The footer counts the groups and sums their students.
const GridDef kGroupGrid{.name = "DBGridGroups",
                         .dataSet = "fdsStGroup",
                         .readOnly = true,
                         .columns = {{.field = "CODE", .width = 90, .footer = TFooterValueType::fvtCount},
                                     {.field = "SPEC", .hidden = true},
                                     {.field = "FORM", .hidden = true},
                                     {.field = "DURATION", .hidden = true},
                                     {.field = "ST_COUNT", .width = 30, .footer = TFooterValueType::fvtSum}}};

// The first three columns are frozen. A column's tag names its group among the column actions of
// buildActions: tag 1 goes with aBith, 9 with aFoto, 10 with aPays and 12 with aAccounts.
// FormCreate hides a tagged column whose action ends unchecked. Untagged columns belong to no
// group.
const GridDef kStudentGrid{
    .name = "DBGridStudents",
    .dataSet = "fdsStudent",
    .frozenCols = 3,
    .columns = {{.field = "ID", .width = 50, .footer = TFooterValueType::fvtCount},
                {.field = "CODE", .width = 70, .hideDuplicates = true},
                {.field = "F", .width = 100, .readOnly = true},
                {.field = "GIRL_F", .width = 90, .readOnly = true, .tag = 1},
                {.field = "I", .width = 90, .readOnly = true},
                {.field = "O", .width = 110, .readOnly = true},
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
                {.field = "FLUORO", .width = 76},
                {.field = "FLU_N", .width = 60},
                {.field = "FLU_PLACE", .width = 140},
                {.field = "FLDAYS", .width = 60},
                {.field = "SCORE", .width = 40, .tag = 4},
                {.field = "BUGET", .width = 50, .checkBoxes = "1\r0"},
                {.field = "QUOTE", .width = 50}}};

// The footer row sums the scores.
const GridDef kEGEGrid{.name = "DBGridEGE",
                       .dataSet = "fdsEGE",
                       .footerRows = 1,
                       .columns = {{.field = "SubjectName", .width = 200},
                                   {.field = "SCORE", .width = 60, .button = TColumnButtonStyleEh::cbsUpDown,
                                    .footer = TFooterValueType::fvtSum}}};

// The drop-down shows "Загрузка..." until DBGridAGEditButtonDown fills it with the group codes, at
// each opening.
const GridDef kAGGrid{.name = "DBGridAG",
                      .dataSet = "fdsAG",
                      .columns = {{.field = "GROUP_CODE", .width = 90, .button = TColumnButtonStyleEh::cbsDropDown,
                                   .pickList = "Загрузка...", .OnEditButtonDown = &TfrmContingent::DBGridAGEditButtonDown},
                                  {.field = "N", .width = 40}}};

// The birth year is changed with up and down buttons.
const GridDef kFamilyGrid{.name = "DBGridFamily",
                          .dataSet = "pFIBDataSet1",
                          .columns = {{.field = "OK$IN_11", .width = 110},
                                      {.field = "F", .width = 120},
                                      {.field = "I", .width = 100},
                                      {.field = "O", .width = 120},
                                      {.field = "BIRTH_YEAR", .width = 70, .button = TColumnButtonStyleEh::cbsUpDown}}};

// The columns follow the dataset's fields.
const GridDef kEducationGrid{.name = "DBGridEducation", .dataSet = "pFIBDataSet3"};

const GridDef kLanguagesGrid{.name = "DBGridLanguages",
                             .dataSet = "pFIBDataSet2",
                             .columns = {{.field = "OK$IN_04", .width = 200},
                                         {.field = "OK$IN_05", .width = 200},
                                         {.field = "ACTUAL", .width = 70, .checkBoxes = "1\r0"}}};

const GridDef kMilBillGrid{.name = "DBGridMilBill",
                           .dataSet = "fdsMilBill",
                           .columns = {{.field = "ID", .width = 60}, {.field = "DATE_", .width = 90}}};

// The default tables. In another set, ege and ag may be null, and build then uses kEGE and kAG.
const TContingentTables kTables{&kGroups, &kStudents, &kGroupGrid, &kStudentGrid, &kEGE, &kEGEGrid, &kAG};

// Report variables of the window. The reports of the menu "Студент" get the current student and,
// when they declare them, the current certificate's number and date (the certificate of the tab
// "Справки в военкомат", printed by its command aBill or from the menu).
const char *const kStudentRow = "студента в списке «Студенты»";
// The rows to choose, named when a variable cannot be given. kStudentRow also goes to the account
// handout.
const char *const kCertificateRow = "справку в военкомат на вкладке «Справки в военкомат»";
// The current certificate's number and date, asked for by both the certificate command and the
// student menu.
const ReportVariableDef kCertificateNumberAndDate[] = {
    {.name = "Номер справки", .dataSet = "fdsMilBill", .field = "ID", .kind = ReportValue::Number, .row = kCertificateRow},
    {.name = "Дата справки", .dataSet = "fdsMilBill", .field = "DATE_", .kind = ReportValue::Date, .row = kCertificateRow}};
const ReportVariableDef kStudentReportVariables[] = {
    {.name = "Студент", .dataSet = "fdsStudent", .field = "ID", .kind = ReportValue::Number, .row = kStudentRow}};
// For the certificate command, the student is the certificate's own STUDENT_ID rather than the
// current student.
const ReportVariableDef kCertificateStudent[] = {
    {.name = "Студент", .dataSet = "fdsMilBill", .field = "STUDENT_ID", .kind = ReportValue::Number, .row = kCertificateRow}};
// The variables of the marks sheets, given from the page "Ведомости" only.
const char *const kSheetVariables[] = {"Ведомость", "Группа_по_ведомости", "Семестр"};

// The name is Latin-1 and the caption UTF-8. The action is added to the owner so its shortcut
// works in the window. The tag is 0 unless given.
TAction *makeAction(QWidget *owner, const char *name, const char *caption, const char *hint = nullptr, int tag = 0) {
    auto *a = new TAction(QString::fromLatin1(name), str(caption), owner);
    if (hint)
        a->setToolTip(str(hint));
    a->SetTag(tag);
    owner->addAction(a);
    return a;
}

// Gives an empty string without an open dataset or a current row, so the account and handout code
// may call it at any time.
QString fieldText(const TpFIBDataSet *ds, const char *name) {
    return ds && ds->active() && !ds->isEmpty() ? ds->fieldByName(str(name)).asString() : QString();
}

} // namespace

const TContingentTables &TfrmContingent::DefaultTables() { return kTables; }

QList<QIcon> TfrmContingent::ImageList() { return AccountImages(); }

// The default window uses kTables.
TfrmContingent::TfrmContingent() : TfrmContingent(kTables) {}

// The whole window is built at once. FormCreate, not the constructor, reads the user's faculty and
// rights.
TfrmContingent::TfrmContingent(const TContingentTables &tables) {
    setObjectName(QStringLiteral("frmContingent"));
    setWindowTitle(QStringLiteral("Факультет"));
    resize(1400, 800);
    build(tables);
}

TfrmContingent::~TfrmContingent() = default;

// The order matters. Datasets come before the grids, which find them by name, and actions before
// the toolbars that show them. buildSheets comes last: it needs aTOC, PopupMenu2 from buildMenus
// and tsProgress from buildDetail.
void TfrmContingent::build(const TContingentTables &tables) {
    // The date is set to today before any BeforeOpen can ask for :date.
    m_debtDate = kalmora::clock::today();
    fdsStGroup = AddDataSet(this, *tables.groups);
    fdsStudent = AddDataSet(this, *tables.students);
    // The medical office reads the students through STUDENT_MEDIC and writes the fluorography only.
    if (IsMedicalOffice() && tables.students == &kStudents)
        ReadThroughView(fdsStudent, QString::fromUtf8(kStudentSelectMedic), QStringLiteral("STUDENT_MEDIC"),
                        {QStringLiteral("FLUORO"), QStringLiteral("FLU_PLACE"), QStringLiteral("FLU_N")});
    // A table set without EGE or AG definitions gets the defaults.
    fdsEGE = AddDataSet(this, tables.ege ? *tables.ege : kEGE);
    fdsAG = AddDataSet(this, tables.ag ? *tables.ag : kAG);
    pFIBDataSet1 = AddDataSet(this, kFamily);
    pFIBDataSet3 = AddDataSet(this, kEducation);
    pFIBDataSet2 = AddDataSet(this, kLanguages);
    fdsMilBill = AddDataSet(this, kMilBill);
    // The parameters that no master gives: the debt date and the faculty.
    fdsStGroup->BeforeOpen = [this](TpFIBDataSet &ds) {
        // FAK exists only while the faculty condition is on, and FormCreate sets m_fak before
        // turning the condition on.
        if (ds.paramNames().contains(QStringLiteral("FAK"), Qt::CaseInsensitive))
            ds.setParamValue(QStringLiteral("FAK"), m_fak);
    };
    fdsStudent->BeforeOpen = [this](TpFIBDataSet &ds) {
        const QStringList params = ds.paramNames();
        // DATE is the :date of pays2 in the balance column.
        if (params.contains(QStringLiteral("DATE"), Qt::CaseInsensitive))
            ds.setParamValue(QStringLiteral("DATE"), m_debtDate);
        if (params.contains(QStringLiteral("FAK"), Qt::CaseInsensitive))
            ds.setParamValue(QStringLiteral("FAK"), m_fak);
    };
    // After each open, fdsStudentAfterOpen opens the details and fills the classifier columns.
    connect(fdsStudent, &TpFIBDataSet::opened, this, [this] { fdsStudentAfterOpen(); });
    SetupPhotoField(fdsStudent, QStringLiteral("PHOTO"));
    // Edit masks of the card (the literal characters are stored with the value).
    const struct {
        const char *field, *mask;
    } masks[] = {{"PHONE_HOME", "0-000-000-00-00;1;_"},
                 {"PHONE_CELL", "0-000-000-00-00;1;_"},
                 {"PASSPORT_NUMBER", "00 00 000000;1;_"},
                 {"INN", "000000000000;1;_"},
                 {"PENS_ID", "000-000-000-00;1;_"}};
    for (const auto &m : masks)
        fdsStudent->fieldDef(str(m.field)).setEditMask(str(m.mask));
    // The balance is edited with two decimals and no thousands separator, although it shows as
    // #,##0.00.
    fdsStudent->fieldDef(QStringLiteral("BALANS")).setEditFormat(QStringLiteral("0.00"));

    buildActions();

    // Left: the groups; right: the pages.
    gbUnits_ = CaptionBox(this, "gbUnits_", "Группы");
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The group box is the fixed first pane, 121 pixels wide.
    Splitter1 = SplitFixed(this, "Splitter1", gbUnits_, PageControl2, Fixed::First, 121);
    DBGridGroups = AddGrid(gbUnits_, *tables.groupGrid);
    // Typing in the group grid searches the codes incrementally.
    DBGridGroups->IncSearch = true;
    // The box keeps its 121 pixels: the grid scrolls rather than widen it.
    DBGridGroups->setMinimumWidth(40);
    gbUnits_->setMinimumWidth(40);
    DBGridGroups->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridGroupsGetCellParams(g, c, p); };

    // The students page comes first, then the sheets page. FormCreate hides the sheets page for
    // the medical office.
    tsStudent = AddPage(PageControl2, "tsStudent", "Студенты");
    tsSheet = AddPage(PageControl2, "tsSheet", "Ведомости");
    GroupBox1 = CaptionBox(tsStudent, "GroupBox1", "Основные сведения");
    tsStudent->layout()->addWidget(GroupBox1);

    ToolBar1 = new QToolBar(GroupBox1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    GroupBox1->layout()->addWidget(ToolBar1);
    ToolBar1->addAction(aTOC);
    ToolBar1->addSeparator();
    // The column group buttons, in order; aAccounts comes after the debt date picker.
    for (TAction *a : {aBith, aFoto, aFam, aCallUp, aEducation, aAdress, aTelefon, aPassport, aNumbers, aPays})
        ToolBar1->addAction(a);
    DateTimePicker1 = new QDateEdit(ToolBar1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setToolTip(QStringLiteral("Дата расчета долга"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // setDate does not emit userDateChanged, so it causes no reopen.
    DateTimePicker1->setDate(m_debtDate);
    ToolBar1->addWidget(DateTimePicker1);
    ToolBar1->addAction(aAccounts);
    // Only a date the user picks reopens the students (DateTimePicker1Change).
    connect(DateTimePicker1, &QDateEdit::userDateChanged, this, [this](const QDate &d) { DateTimePicker1Change(d); });

    // Built from the table set, so a derived window may give its own student columns.
    DBGridStudents = AddGrid(GroupBox1, *tables.studentGrid);
    DBGridStudents->DrawMemoText = true;
    DBGridStudents->GetCellParams = [this](TDBGridEh &g, TColumnEh *c, TCellParamsEh &p) { DBGridStudentsGetCellParams(g, c, p); };
    // The isUser values pick their images from the account image list.
    if (TColumnEh *c = DBGridStudents->Columns().FindColumnByName(QStringLiteral("isUser")))
        c->SetImageList(ImageList());
    if (TColumnEh *c = DBGridStudents->Columns().FindColumnByName(QStringLiteral("QUOTE")))
        c->Title().Caption = QStringLiteral("QUOTE");
    // Column hints.
    const struct {
        const char *field, *hint;
    } hints[] = {{"ID", "Код студента|Внутренний код студента"},
                 {"GIRL_F", "Фамилия, ранее принадлежащая персоне. Например, до замужества"},
                 {"BIRTHDAY", "Дата рождения"},
                 {"BIRTH_PLACE", "Место рождения"},
                 {"INN", "Индивидуальнй номер налогоплательщика"},
                 {"PENS_ID", "СНИЛС"},
                 {"DROP_CANDIDAT", "Кандидатура на отчисление"},
                 {"BALANS", "Баланс лицевого счета по оплате услуг вуза за обучение, проживание и т.д."},
                 {"BUGET", "Оплачивается ли обучение из средств бюджета"},
                 {"SCORE", "Сумма баллов за ЕГЭ"},
                 {"FLUORO", "Дата последней флюорограммы"},
                 {"USER_NAME", "Имя пользователя в домене"},
                 {"isUser", "Имеется учетная завись в домене вуза"}};
    for (const auto &h : hints)
        if (TColumnEh *c = DBGridStudents->Columns().FindColumnByName(str(h.field)))
            c->Title().Hint = str(h.hint);
    // Each group column's hint is its field's display label.
    for (const char *f : {"CODE", "SPEC", "FORM", "DURATION", "ST_COUNT"})
        if (TColumnEh *c = DBGridGroups->Columns().FindColumnByName(str(f)))
            c->Title().Hint = fdsStGroup->fieldDef(str(f)).displayLabel();
    // Even rows the info-tip background, odd rows the window's.
    DBGridStudents->EvenRowColor = palette().color(QPalette::ToolTipBase);
    DBGridStudents->OddRowColor = palette().color(QPalette::Window);

    buildDetail(tables);
    buildMenus();
    buildSheets();
}

// Each column action is checkable and starts checked. Executing it toggles its group of columns
// (aColumnsExecute). Its update enables it by the role's grant under the module action.
// ColumnActions keeps the list that FormCreate reads from the settings and FormClose writes back.
void TfrmContingent::buildActions() {
    struct ColumnAction {
        TAction **member;
        const char *name, *caption, *hint;
        int tag;
    };
    const ColumnAction columns[] = {
        {&aBith, "aBith", "Основные сведения", "Основные сведения|Основные сведения: Рождение, пол, гражданство", 1},
        {&aFam, "aFam", "Семейное положение", "Семейное положение", 2},
        {&aCallUp, "aCallUp", "Воинский учет", "Отношение к воинской службе и другие сведения о воинском учете", 3},
        {&aEducation, "aEducation", "Образование", "Данные об образовании", 4},
        {&aAdress, "aAdress", "Адреса", "Адреса", 5},
        {&aTelefon, "aTelefon", "Телефоны", "Телефоны", 6},
        {&aPassport, "aPassport", "Паспорт", "Паспортные данные", 7},
        {&aNumbers, "aNumbers", "Номера", "Номера документов", 8},
        {&aFoto, "aFoto", "Фотография", "Фотография", 9},
        {&aPays, "aPays", "Оплата", "Долг по оплате", 10},
        {&aAccounts, "aAccounts", "aAccounts", nullptr, 12},
    };
    // Each entry's action is created and its pointer written into the window's member through the
    // table.
    for (const ColumnAction &c : columns) {
        TAction *a = makeAction(this, c.name, c.caption, c.hint, c.tag);
        a->SetCategory(str(kColumnsCategory));
        a->setCheckable(true);
        a->SetChecked(true);
        a->OnExecute = [this](TAction *act) { aColumnsExecute(act); };
        a->OnUpdate = [this](TAction *act) { CheckItemAction(ModuleAction(), act); };
        *c.member = a;
        ColumnActions << a;
    }
    // aTOC starts checked because the group list starts visible.
    aTOC = makeAction(this, "aTOC", "По группам", "По группам");
    aTOC->setCheckable(true);
    aTOC->SetChecked(true);
    aTOC->OnExecute = [this](TAction *) { aTOCExecute(); };
    // aBillExecute passes this Tag on to the report run; aBillUpdate enables the action.
    aBill = makeAction(this, "aBill", "Справка", "Справка в военкомат", 41);
    aBill->OnExecute = [this](TAction *) { aBillExecute(); };
    aBill->OnUpdate = [this](TAction *) { aBillUpdate(); };
    // The shortcut works only while the focus is inside the window.
    OpenPicture3 = makeAction(this, "OpenPicture3", "&Загрузить фотографию...", "Загрузить фотографию прибора");
    OpenPicture3->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    OpenPicture3->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    OpenPicture3->OnExecute = [this](TAction *) { OpenPicture3Execute(); };
    // Enabled only with a current student.
    OpenPicture3->OnUpdate = [this](TAction *a) { a->setEnabled(hasStudent()); };
    SavePicture3 = makeAction(this, "SavePicture3", "&Сохранить фотографию как...", "Сохранить фотографию в файл");
    SavePicture3->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    SavePicture3->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    SavePicture3->OnExecute = [this](TAction *) { SavePicture3Execute(); };
    SavePicture3->OnUpdate = [this](TAction *a) {
        a->setEnabled(hasStudent() && !fdsStudent->fieldByName(QStringLiteral("PHOTO")).isNull());
    };
    aPhotoClear = makeAction(this, "aPhotoClear", "Удалить фотографию", "Удалить фотографию прибора");
    aPhotoClear->OnExecute = [this](TAction *) { aPhotoClearExecute(); };
    // Clearing needs a stored photo, the same rule as saving.
    aPhotoClear->OnUpdate = SavePicture3->OnUpdate;

    // Network accounts.
    aGetAccounts = makeAction(this, "aGetAccounts", "Получить список");
    aNewAccount = makeAction(this, "aNewAccount", "Новая запись");
    aGenName = makeAction(this, "aGenName", "Генерировать");
    // The two getters read the current row through fieldText, so they give empty strings without a
    // student.
    SetupStudentAccountActions(
        aGetAccounts, aNewAccount, aGenName, [this] { return fieldText(fdsStudent, "USER_NAME"); },
        [this] { return fieldText(fdsStudent, "RECORD_BOOK"); });
    aGetAccounts->OnExecute = [this](TAction *) { aGetAccountsExecute(); };
    aNewAccount->OnExecute = [this](TAction *) { aNewAccountExecute(); };
    aGenName->OnExecute = [this](TAction *) { aGenNameExecute(); };
}

// The panel under each student row holds the tabs of the student's records and the accounts page.
// The extra applications tab is hidden and the ЕГЭ tab is current.
void TfrmContingent::buildDetail(const TContingentTables &tables) {
    auto *detail = new QWidget(this);  // in the window from the start: its grids find their datasets
    detail->setObjectName(QStringLiteral("StudentDetail"));
    auto *lay = new QVBoxLayout(detail);
    lay->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(detail);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);  // flat buttons
    lay->addWidget(PageControl1);
    // The progress tab comes first. Its dataset is read only while the tab is visible
    // (followShownPages).
    tsProgress = AddPage(PageControl1, "tsProgress", "Успеваемость");
    tsEGE = AddPage(PageControl1, "tsEGE", "Результаты ЕГЭ");
    tsAG = AddPage(PageControl1, "tsAG", "Доп. заявления");
    tsFamily = AddPage(PageControl1, "tsFamily", "Состав семьи");
    tsEducation = AddPage(PageControl1, "tsEducation", "Образование");
    tsLanguages = AddPage(PageControl1, "tsLanguages", "Иностранные языки");
    tsMilBill = AddPage(PageControl1, "tsMilBill", "Справки в военкомат");
    DBGridEGE = AddGrid(tsEGE, tables.egeGrid ? *tables.egeGrid : kEGEGrid);
    DBGridAG = AddGrid(tsAG, kAGGrid);
    DBGridFamily = AddGrid(tsFamily, kFamilyGrid);
    DBGridEducation = AddGrid(tsEducation, kEducationGrid);
    DBGridLanguages = AddGrid(tsLanguages, kLanguagesGrid);
    DBGridLanguages->SetAutoFitColWidths(true);
    ToolBarMilBill = new QToolBar(tsMilBill);
    ToolBarMilBill->setObjectName(QStringLiteral("ToolBarMilBill"));
    ToolBarMilBill->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarMilBill->addAction(aBill);
    tsMilBill->layout()->addWidget(ToolBarMilBill);
    DBGridMilBill = AddGrid(tsMilBill, kMilBillGrid);
    // The accounts page's list is kept as ListBox1, which the isUser calculation reads.
    tsAccounts = new TkwAccountsPage({aGetAccounts, aNewAccount}, PageControl1);
    tsAccounts->setObjectName(QStringLiteral("tsAccounts"));
    PageControl1->addTab(tsAccounts, QStringLiteral("Учетные записи"));
    ListBox1 = tsAccounts->ListBox1;
    // The list changed: isUser of every student may have changed.
    connect(ListBox1, &TkwAccountListBox::accountsChanged, this, [this] {
        // The students are reopened at the same ID and group code, so a student listed under two
        // groups keeps the same row.
        if (fdsStudent->active())
            fdsStudent->reopenLocate(QStringLiteral("ID;CODE"));
    });
    // The tab is hidden, though fdsAG is still read with the other details.
    PageControl1->setTabVisible(PageControl1->indexOf(tsAG), false);
    PageControl1->setCurrentWidget(tsEGE);
    // The panel, 320 pixels high, shows under the current student row.
    RowDetail(DBGridStudents, detail, 320);
}

void TfrmContingent::buildMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The bar itself stays hidden. Its menus "Группа" and "Студент" carry the tags that FormCreate
    // passes to BuildReportMenu to fill them.
    MainMenu->setVisible(false);
    miLists = MainMenu->addMenu(QStringLiteral("Группа"));
    miLists->setObjectName(QStringLiteral("miLists"));
    SetTag(miLists->menuAction(), 1);
    miStudentReport = MainMenu->addMenu(QStringLiteral("Студент"));
    miStudentReport->setObjectName(QStringLiteral("miStudentReport"));
    SetTag(miStudentReport->menuAction(), 26);

    PopupMenuFoto = new QMenu(this);
    PopupMenuFoto->setObjectName(QStringLiteral("PopupMenuFoto"));
    N12 = PopupMenuFoto->addAction(QStringLiteral("Посмотреть фотографию"));
    N12->setObjectName(QStringLiteral("N12"));
    QFont bold = PopupMenuFoto->font();
    bold.setBold(true);
    N12->setFont(bold);
    // The bold default item opens the photo viewer.
    PopupMenuFoto->setDefaultAction(N12);
    connect(N12, &QAction::triggered, this, [this] { N12Click(); });
    PopupMenuFoto->addAction(OpenPicture3);
    PopupMenuFoto->addAction(SavePicture3);
    PopupMenuFoto->addAction(aPhotoClear);
    // The photo menu opens on the photo column only.
    if (TColumnEh *c = DBGridStudents->Columns().FindColumnByName(QStringLiteral("PHOTO")))
        c->PopupMenu = PopupMenuFoto;

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(aTOC);
    // The group mode switch is on the student grid's indicator title.
    DBGridStudents->IndicatorTitleMenu = PopupMenu2;

    // The user-name column gets the commands to generate a login and create an account.
    PopupMenu1 = CreateUserNamePopup(aGenName, aNewAccount, this);
    if (TColumnEh *c = DBGridStudents->Columns().FindColumnByName(QStringLiteral("USER_NAME")))
        c->PopupMenu = PopupMenu1;
}

// Returns the window's bound action if it has one. Otherwise it returns an own action with the
// window title and ModuleTag, created at the first call and kept. The role checks of FormCreate
// and the column actions use that action's Tag.
TAction *TfrmContingent::ModuleAction() const {
    if (TAction *a = BoundAction(this))
        return a;
    if (!m_moduleStandIn) {
        // The action is created lazily in a const method, hence the const_cast.
        auto *self = const_cast<TfrmContingent *>(this);
        self->m_moduleStandIn = new TAction(QStringLiteral("aModule"), windowTitle(), self);
        self->m_moduleStandIn->SetTag(ModuleTag());
    }
    return m_moduleStandIn;
}

int TfrmContingent::ModuleTag() const { return kModuleTag; }

// The medical office reads no marks.
bool TfrmContingent::HasMarksSheets() const { return !IsMedicalOffice(); }

// FormCreate turns the faculty condition on in each of these.
QList<TpFIBDataSet *> TfrmContingent::FacultyDataSets() const { return {fdsStGroup, fdsStudent, fdsSheet}; }

// aTOCExecute switches the group condition of these two.
QList<TpFIBDataSet *> TfrmContingent::GroupModeDataSets() const { return {fdsStudent, fdsSheet}; }

// Only switches the condition; the caller applies it. Returns false when the dataset or the
// condition is missing, so FormCreate can skip datasets without one.
bool TfrmContingent::SetCondition(TpFIBDataSet *ds, const QString &name, bool on) {
    if (!ds)
        return false;
    TFIBCondition *c = ds->conditions().find(name);
    if (!c)
        return false;
    c->enabled = on;
    return true;
}

// The faculty is the department of the database user.
int TfrmContingent::FacultyOfUser(const QString &userName) { return ::DepartmentOfUser(userName); }

// Runs once the window is prepared. It sets, in order, the faculty, the tabs, the report menus,
// the column groups and grants, then the details and the marks sheets.
void TfrmContingent::FormCreate() {
    // The layout runs now so the splitter has its real width. At 1000 pixels the sizes are 121 and
    // 879; std::max gives 0 for a splitter narrower than 121.
    if (layout())
        layout()->activate();
    Splitter1->setSizes({121, std::max(0, Splitter1->width() - 121)});
    // 1. The faculty of the user.
    m_fak = FacultyOfUser(CurrentDbUser());
    // A user without a faculty (0 or below) sees every faculty, and nothing is reapplied.
    bool restricted = false;
    if (m_fak > 0)
        for (TpFIBDataSet *ds : FacultyDataSets())
            if (SetCondition(ds, QStringLiteral("$Факультет"), true)) {
                // Applied at once, so each list is read with the restriction.
                ds->applyConditions(true);
                restricted = true;
            }
    // 2. The students' conditions applied again (the base preparation has applied them already
    // unless the faculty restriction changed them above).
    if (restricted)
        fdsStudent->applyConditions(true);
    // The medical office sees neither the sheets page nor the progress tab.
    PageControl2->setTabVisible(PageControl2->indexOf(tsSheet), HasMarksSheets());
    PageControl1->setTabVisible(PageControl1->indexOf(tsProgress), HasMarksSheets());
    // 3. The report menus.
    BuildReportMenu(miLists, 1, dmCommonData->pFIBDatabase1, [this](QAction *i) { miListsClick(i); }, this);
    // The two menus get the reports filed under the tags 1 and 26, each run by its click handler.
    BuildReportMenu(miStudentReport, 26, dmCommonData->pFIBDatabase1, [this](QAction *i) { miStudentReportClick(i); },
                    this);
    // 4. Column groups: kept in the settings and granted to the role.
    TRegIniFile &ini = programSettings();
    TAction *module = ModuleAction();
    // The role table counts only while it is open. When it is closed, every column group ends
    // unchecked.
    const bool rolesOpen = dmCommonData && dmCommonData->fdsRoleInterface1 && dmCommonData->fdsRoleInterface1->active();
    for (TAction *a : ColumnActions) {
        const bool stored = ini.ReadBool(str(kFieldsSection), a->text(), true);
        // A group counts as granted when the role table has a row with the module's Tag and the
        // action's Tag.
        const bool granted = rolesOpen && dmCommonData->fdsRoleInterface1->findRow(QStringLiteral("ACTION_TAG;ITEM_TAG"),
                                                                                   {module->Tag(), a->Tag()}) >= 0;
        // A group stays on only when the settings keep it (on by default) and the role grants it.
        // A group stored on but not granted ends unchecked.
        a->SetChecked(stored && granted);
        // Columns are only hidden here, never shown, so a column hidden by its definition stays
        // hidden when its group is on.
        for (TColumnEh *c : DBGridStudents->Columns().toList())
            if (Tag(c) == a->Tag() && !a->Checked())
                c->SetVisible(false);
    }
    // aAccounts (Tag 43 is the account command) and the certificate follow the role table.
    CheckItemAction(module, aBill);
    // The new-account command is enabled or disabled by the same role table.
    CheckItemAction(module, aNewAccount);
    // The medical office reads none of the student's records: no detail panel.
    if (IsMedicalOffice())
        DBGridStudents->SetRowDetailPanelActive(false);
    // 5. The debt date: today.
    DateTimePicker1->setDate(m_debtDate);
    // The student grid and the detail grids get their classifier columns filled.
    FillOkinColumns(DBGridStudents);
    for (TDBGridEh *g : {DBGridEducation, DBGridLanguages, DBGridMilBill, DBGridEGE, DBGridFamily})
        FillOkinColumns(g);
    DBGridStudents->LayoutColumns();
    // The details follow the current student from now on. A detail the role may not read stays
    // closed and says so in its grid; any other failure is shown.
    for (TpFIBDataSet *ds : {fdsEGE, fdsAG, pFIBDataSet1, pFIBDataSet3, pFIBDataSet2, fdsMilBill})
        try {
            // Each detail opens on its own, so one refused dataset leaves the others working.
            ds->open();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    // m_ready is set before sheetsCreate, which reads nothing without it; followShownPages and
    // fdsStudentAfterOpen check it too.
    m_ready = true;
    sheetsCreate();
}

void TfrmContingent::FormClose() {
    TRegIniFile &ini = programSettings();
    // Each group's state is saved under its caption in the section "Поля", where FormCreate reads
    // it. A renamed caption starts from the default again.
    for (TAction *a : ColumnActions)
        ini.WriteBool(str(kFieldsSection), a->text(), a->Checked());
}

void TfrmContingent::showEvent(QShowEvent *e) {
    TkwChildForm::showEvent(e);
    // FormShow runs at the first show only, so hiding and showing the window again does not
    // reapply the military condition.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmContingent::FormShow() { applyMilitaryCondition(); }

void TfrmContingent::applyMilitaryCondition() {
    // Only the role OK_STUDENT lists just the students on the military register. aTOCExecute
    // applies this again after switching group mode.
    if (CurrentRoleName() != QLatin1String("OK_STUDENT"))
        return;
    if (SetCondition(fdsStudent, QStringLiteral("Военкомат"), true))
        fdsStudent->applyConditions(true);
}

// True only with an open student list that has a current row.
bool TfrmContingent::hasStudent() const { return fdsStudent && fdsStudent->active() && !fdsStudent->isEmpty(); }

// An open list keeps its cursor on the same student and group; a closed one is simply opened.
void TfrmContingent::reopenStudents() {
    if (fdsStudent->active())
        fdsStudent->reopenLocate(QStringLiteral("ID;CODE"));
    else
        fdsStudent->open();
}

// ---- students ---------------------------------------------------------------------------------

void TfrmContingent::fdsStudentCalcFields(TpFIBDataSet &ds) {
    // Each row's isUser comes from the account list in ListBox1, so a change of that list needs a
    // reopen (see buildDetail).
    ds.fieldByName(QStringLiteral("isUser"))
        .setValue(isUser(ds.fieldByName(QStringLiteral("USER_NAME")).asString(), ListBox1));
}

void TfrmContingent::fdsStudentNewRecord(TpFIBDataSet &ds) {
    // A new student of the group chosen in the group list.
    if (GroupMode() && fdsStGroup->active() && !fdsStGroup->isEmpty())
        ds.fieldByName(QStringLiteral("GROUP_CODE")).setValue(fdsStGroup->fieldByName(QStringLiteral("CODE")).value());
}

void TfrmContingent::fdsStudentAfterOpen() {
    // The details follow the student list (their datasets open with it); the classifier lists
    // are filled once they have fields.
    for (TpFIBDataSet *ds : {pFIBDataSet1, pFIBDataSet2, pFIBDataSet3})
        if (m_ready && !ds->active())
            try {
                // Only datasets still closed are opened, and not before FormCreate; a dataset
                // whose open failed earlier is tried again here.
                ds->open();
            } catch (const std::exception &e) {
                ShowException(e, this);
            }
    FillOkinColumns(DBGridStudents);
    for (TDBGridEh *g : {DBGridEducation, DBGridLanguages, DBGridMilBill, DBGridEGE, DBGridFamily})
        FillOkinColumns(g);
}

// The new family member starts with the current student's surname.
void TfrmContingent::pFIBDataSet1NewRecord(TpFIBDataSet &ds) {
    if (hasStudent())
        ds.fieldByName(QStringLiteral("F")).setValue(fdsStudent->fieldByName(QStringLiteral("F")).value());
}

// A new certificate is dated today.
void TfrmContingent::fdsMilBillNewRecord(TpFIBDataSet &ds) {
    ds.fieldByName(QStringLiteral("DATE_")).setValue(kalmora::clock::today());
}

// An invalid date or the same date reads nothing.
void TfrmContingent::DateTimePicker1Change(const QDate &date) {
    if (!date.isValid() || date == m_debtDate)
        return;
    // The new date is stored before the reopen, so BeforeOpen passes it as :date.
    m_debtDate = date;
    fdsStudent->close();
    fdsStudent->open();
}

// The surname, first name and patronymic of the current student, separated by spaces; empty
// without a student.
QString TfrmContingent::StudentName() const {
    if (!hasStudent())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(fieldText(fdsStudent, "F"), fieldText(fdsStudent, "I"), fieldText(fdsStudent, "O"));
}

// ---- column groups, group mode -------------------------------------------------------------------

void TfrmContingent::aColumnsExecute(TAction *a) {
    // The check is toggled first. ToggleColumnGroup then shows or hides the columns with the
    // action's Tag and stores the state in "Поля".
    a->SetChecked(!a->Checked());
    ToggleColumnGroup(DBGridStudents, a, str(kFieldsSection));
}

// Visibility is taken relative to the window, so group mode is known even while the window itself
// is hidden.
bool TfrmContingent::GroupMode() const { return gbUnits_->isVisibleTo(const_cast<TfrmContingent *>(this)); }

// Switching off hides the group list and disables "$По группам" on the students and sheets, which
// then list rows across groups; switching on restores both. Hidden sheets are not read now. Their
// select changes with the condition, so readKey differs and followMaster reads them when the page
// shows.
void TfrmContingent::aTOCExecute() {
    const bool show = !GroupMode();
    gbUnits_->setVisible(show);
    aTOC->SetChecked(show);
    for (TpFIBDataSet *ds : GroupModeDataSets()) {
        SetCondition(ds, QStringLiteral("$По группам"), show);
        // Hidden sheets are read with their new conditions when their page is shown again.
        if (ds != fdsSheet || sheetsShown())
            ds->applyConditions(true);
    }
    // The military condition is applied again after the lists' conditions have been reapplied.
    applyMilitaryCondition();
}

// ---- colours -----------------------------------------------------------------------------------

void TfrmContingent::DBGridStudentsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    // The rules run in order, so a later one wins over an earlier one for the same colour.
    BaseGridCellParams(grid, p, column);
    // The balance is rounded first: -0.4 stays uncoloured, while -0.6 rounds to -1 and turns red.
    const QVariant balans = p.value(QStringLiteral("BALANS"));
    if (!balans.isNull() && std::lround(balans.toDouble()) < 0)
        p.FontColor = Qt::red;
    if (p.value(QStringLiteral("DROP_CANDIDAT")).toInt() != 0)
        p.Background = QColor(128, 128, 128);
    // The yellow of a due fluorography replaces the grey of a drop candidate.
    const QVariant days = p.value(QStringLiteral("FLDAYS"));
    // A missing FLDAYS counts as 0, so such a row is yellow too.
    if ((days.isNull() ? 0 : days.toInt()) <= 0)
        p.Background = QColor(255, 255, 0);
    // Only the ID cell of a non-budget student turns green, over any earlier background.
    if (!p.value(QStringLiteral("BUGET")).isNull() && p.value(QStringLiteral("BUGET")).toInt() == 0 &&
        column->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        p.Background = QColor(200, 255, 200);
    // The grey font of unchecked data replaces the red of a debt.
    if (!p.value(QStringLiteral("INFOCHECK")).isNull() && p.value(QStringLiteral("INFOCHECK")).toInt() == 0)
        p.FontColor = QColor(128, 128, 128);
}

void TfrmContingent::DBGridGroupsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p) {
    BaseGridCellParams(grid, p, column);
    // A group without students is greyed.
    if (p.value(QStringLiteral("ST_COUNT")).toInt() == 0)
        p.FontColor = QColor(128, 128, 128);
}

// ---- additional applications ---------------------------------------------------------------------

void TfrmContingent::DBGridAGEditButtonDown(TDBGridEh &grid, TColumnEh *, QWidget *, bool &) {
    // Group codes from STUDENT_GROUP fill the pick list each time it drops down.
    FillColumnPickList(&grid, QStringLiteral("CODE"), QStringLiteral("STUDENT_GROUP"), false, QStringLiteral("1=1"));
}

// ---- photos ------------------------------------------------------------------------------------

void TfrmContingent::N12Click() { TfrmFoto::ViewPhoto(fdsStudent, QStringLiteral("PHOTO"), StudentName(), this); }

// OpenPhoto loads the file into the current student's PHOTO.
void TfrmContingent::OpenPicture3Execute() { OpenPhoto(fdsStudent, QStringLiteral("PHOTO"), this); }

void TfrmContingent::SavePicture3Execute() { SavePhoto(fdsStudent, QStringLiteral("PHOTO"), StudentName(), this); }

void TfrmContingent::aPhotoClearExecute() { ClearPhoto(fdsStudent, QStringLiteral("PHOTO"), this); }

// ---- certificates --------------------------------------------------------------------------------

void TfrmContingent::aBillUpdate() {
    // Enabled only on a current certificate that is not in edit and has an ID of 1 or more and a
    // date.
    bool on = fdsMilBill->active() && !fdsMilBill->isEmpty() && !fdsMilBill->isEditing();
    if (on) {
        const TFIBField &id = fdsMilBill->fieldByName(QStringLiteral("ID"));
        on = !id.isNull() && id.asInteger() >= 1 && !fdsMilBill->fieldByName(QStringLiteral("DATE_")).isNull();
    }
    aBill->setEnabled(on);
}

void TfrmContingent::aBillExecute() {
    // The temporary object carries aBill's Tag as a menu item would. The report run takes it from
    // there, with the variables from the current certificate row.
    QObject item;
    SetTag(&item, aBill->Tag());
    TkwReportRun run(&item, this);
    run.setFromRows(kCertificateStudent);
    run.setFromRows(kCertificateNumberAndDate);
    run.show();
}

// ---- reports -----------------------------------------------------------------------------------

QString TfrmContingent::ReportGroup() const {
    // In group mode the chosen group, for example ИВТ-231, is used.
    if (GroupMode() && fdsStGroup->active() && !fdsStGroup->isEmpty())
        return fdsStGroup->fieldByName(QStringLiteral("CODE")).asString();
    if (!hasStudent())
        return {};
    // Otherwise the group the current student row is listed under is used, or the student's
    // GROUP_CODE when that is empty. With neither, the result is empty.
    const QString code = fieldText(fdsStudent, "CODE");
    return code.isEmpty() ? fieldText(fdsStudent, "GROUP_CODE") : code;
}

void TfrmContingent::miListsClick(QAction *item) {
    TkwReportRun run(item, this);
    // Without a group the report is told where to choose one, rather than given an empty value.
    const QString group = ReportGroup();
    if (group.isEmpty())
        run.unavailable(QStringLiteral("Группа"), QStringLiteral("выберите группу в списке «Группы» или студента в списке «Студенты»"));
    else
        run.set(QStringLiteral("Группа"), group, ReportValue::Text);
    // The balance date of the group's reports is the debt date of the window.
    run.set(QStringLiteral("Дата"), m_debtDate, ReportValue::Date);
    // The sheet variables come only from the sheets page, and only where marks sheets exist.
    if (HasMarksSheets() && PageControl2->currentWidget() == tsSheet)
        SetSheetReportVariables(run.report());
    const QString sheets = HasMarksSheets() ? QStringLiteral("выберите ведомость на странице «Ведомости» и печатайте ее оттуда")
                                            : QStringLiteral("ведомости печатаются в окне «Студенты» со страницы «Ведомости»");
    for (const char *v : kSheetVariables)
        run.unavailable(QString::fromUtf8(v), sheets);
    if (HasMarksSheets())
        run.unavailable(QStringLiteral("Студент"), QStringLiteral("откройте оценки ведомости и выберите в них студента"));
    // The current group row's fields are offered as well.
    run.setFromFields({fdsStGroup});
    run.show();
}

void TfrmContingent::miStudentReportClick(QAction *item) {
    // The account handout shows a password, which exists only while it is given: from the menu
    // the handout is the account command, which gives the account a new password.
    if (Tag(item) == kwAccounts::handoutStudent) {
        // The handout goes through the account command, and nothing is run from here.
        HandoutFromMenu(item->text());
        return;
    }
    // The run gets the current student, the current certificate's number and date, and the student
    // row's fields.
    TkwReportRun run(item, this);
    run.setFromRows(kStudentReportVariables);
    run.setFromRows(kCertificateNumberAndDate);
    run.setFromFields({fdsStudent});
    run.show();
}

// Without a current student a null person is passed, along with the row to choose and the command
// that gives the password.
void TfrmContingent::HandoutFromMenu(const QString &report) {
    std::optional<TAccountPerson> student;
    if (hasStudent())
        student = TAccountPerson{fieldText(fdsStudent, "USER_NAME"), fieldText(fdsStudent, "F"), fieldText(fdsStudent, "I"),
                                 fieldText(fdsStudent, "O"), fieldText(fdsStudent, "GROUP_CODE"),
                                 fdsStudent->fieldByName(QStringLiteral("ID")).asInt64()};
    ::HandoutFromMenu(report, aNewAccount, student ? &*student : nullptr, QString::fromUtf8(kStudentRow),
                      QStringLiteral("его дает команда «Генерировать» по номеру зачетной книжки"), this);
}

// ---- network accounts ----------------------------------------------------------------------------

void TfrmContingent::aGetAccountsExecute() {
    // The account list is fetched again.
    GetStudentAccounts(ListBox1, dmCommonData->pFIBDatabase1, this);
    // The students are then reopened, so isUser is recomputed against the new list.
    reopenStudents();
}

// Needs a current student; the account is made from that row.
void TfrmContingent::aNewAccountExecute() {
    if (!hasStudent())
        return;
    const TAccountPerson student{fieldText(fdsStudent, "USER_NAME"), fieldText(fdsStudent, "F"),
                                 fieldText(fdsStudent, "I"),         fieldText(fdsStudent, "O"),
                                 fieldText(fdsStudent, "GROUP_CODE"),
                                 fdsStudent->fieldByName(QStringLiteral("ID")).asInt64()};
    // The callback fetches the accounts again and reopens the students.
    NewStudentAccount(student, [this] { aGetAccountsExecute(); }, this);
}

// Needs a record book number. StudentLogin builds the login from it, and the login is stored and
// posted at once.
void TfrmContingent::aGenNameExecute() {
    if (!hasStudent() || fdsStudent->fieldByName(QStringLiteral("RECORD_BOOK")).isNull())
        return;
    fdsStudent->edit();
    fdsStudent->fieldByName(QStringLiteral("USER_NAME"))
        .setValue(StudentLogin(fdsStudent->fieldByName(QStringLiteral("RECORD_BOOK")).asInt64()));
    fdsStudent->post();
}

// ---- locate -----------------------------------------------------------------------------------

bool TfrmContingent::LocateRecord(const QString &table, const QVariantList &key) {
    // Only a one-value key of STUDENT is handled, and only with the student list open.
    if (table != QLatin1String("STUDENT") || key.size() != 1 || !fdsStudent->active())
        return false;
    const QVariantList id{key.first()};
    // A student already in the list is found without any change of group.
    if (fdsStudent->locate(QStringLiteral("ID"), id))
        return true;
    const TFIBCondition *byGroup = fdsStudent->conditions().find(QStringLiteral("$По группам"));
    // Without the group condition or an open group list, LocateShowing searches the student list
    // alone.
    if (!byGroup || !byGroup->enabled || !fdsStGroup->active())
        return LocateShowing(fdsStudent, QStringLiteral("ID"), id);
    // The list shows one group: the student's group (or second group) is chosen first.
    TpFIBDatabase *db = fdsStudent->database();
    // GROUP_CODE is tried first, then GROUP_CODE2. A student whose first group is missing from the
    // group list is still found through the second.
    for (const char *column : {"GROUP_CODE", "GROUP_CODE2"}) {
        // Each group column is read from the table, since the student's row is not in the list.
        const QVariant code = db->queryValue(QStringLiteral("select %1 from STUDENT where ID = :ID").arg(QLatin1String(column)),
                                             {{QStringLiteral("ID"), id.first()}});
        // Both locates must succeed, the group and then the student in it; otherwise the next
        // column is tried.
        if (!code.isNull() && LocateShowing(fdsStGroup, QStringLiteral("CODE"), {code})
            && LocateShowing(fdsStudent, QStringLiteral("ID"), id))
            return true;
    }
    // Neither group led to the student.
    return false;
}
