/*
 * Registers the student-side module windows with the launcher under their module tags, and
 * describes what the main window's search looks for in them. Each search kind names the module
 * tags it belongs to. Its select gives first the key columns (three for orders, as keyCount says)
 * and then the shown name. It also lists the columns searched by words and the exact conditions
 * tried with a number or a text. Every tag the search kinds name, in .modules or .module, is one
 * registered here.
 */
#include "studentmodules.h"

#include "AbiturientUnit.h"
#include "ContingentUnit.h"
#include "DeptUnit.h"
#include "FlatUnit.h"
#include "Group.h"
#include "Order.h"
#include "kwChildForm.h"
#include "kwModules.h"
#include "kwSearch.h"

// Each search select builds its texts with Firebird's ||, which gives null when any part is null.
// Wrapping an optional part as coalesce(', ' || part, '') drops just that part, so a student
// without BIRTHDAY still shows the group. Results sort by the second select column, the full name,
// then by number. Applicants are found only through a group whose START_YEAR is ACADEMIC_YEAR().
// The group and order kinds compare an exact text with replace(upper(...), 'Ё', 'Е'), so they
// match only a :TXT given in upper case with Е for Ё.
void RegisterStudentModules() {
    // The tag is the module number that the search kinds refer to: 3 payments, 6 students, 8
    // groups, 10 orders, 12 applicants, 14 dormitory, as the help keys name them.
    kw::RegisterModules({
        {.tag = 3, .action = "aDept", .window = kw::Window<TfrmDept>(frmDept), .help = "payments"},
        {.tag = 6, .action = "aFakultet", .window = kw::Window<TfrmContingent>(frmContingent), .help = "students"},
        {.tag = 8, .action = "aGroup", .window = kw::Window<TfrmGroup>(frmGroup), .help = "groups"},
        {.tag = 10, .action = "aOrder", .window = kw::Window<TfrmOrder>(frmOrder), .help = "orders"},
        {.tag = 12, .action = "aAbiturients", .window = kw::Window<TfrmAbiturient>(frmAbiturient), .help = "applicants"},
        {.tag = 14, .action = "Action5", .window = kw::Window<TfrmFlat>(frmFlat), .help = "dormitory"},
    });

    // What the main window's search finds in these modules' windows. Students open in the student
    // window, or in the payments window for a role without it (the cashier); the student window
    // lists a dean's office only the students of its faculty, under either of their groups.
    kw::RegisterSearchKinds({
        {.name = "students",
         .caption = "Студенты",
         .modules = {6, 3},
         .table = "STUDENT",
         .select = "select s.ID, coalesce(s.F, '') || ' ' || coalesce(s.I, '') || ' ' || coalesce(s.O, ''),\n"
                   "  s.GROUP_CODE || coalesce(' / ' || s.GROUP_CODE2, '') ||\n"
                   "  coalesce(', ' || extract(year from s.BIRTHDAY) || ' г. р.', '') ||\n"
                   "  coalesce(', зачётная книжка ' || s.RECORD_BOOK, '')\nfrom STUDENT s",
         .conditions = {{.name = kFacultyCondition,
                         .text = "exists (select 1 from STUDENT_GROUP sg join DIC$SPEC ds on ds.SHORT_NAME = sg.SPEC\n"
                                 "  join UNIT u on u.ID = ds.UNIT_ID\n"
                                 "  where sg.CODE in (s.GROUP_CODE, s.GROUP_CODE2) and u.ID = :FAK)",
                         .module = 6}},
         .words = {{"s.F"}, {"s.I"}, {"s.O"}, {"s.USER_NAME"}},
         .exact = {{"s.ID = :NUM"}, {"s.RECORD_BOOK = :NUM"}},
         .order = "2, s.ID"},
        {.name = "applicants",
         .caption = "Абитуриенты",
         .modules = {12},
         .table = "STUDENT",
         .select = "select s.ID, coalesce(s.F, '') || ' ' || coalesce(s.I, '') || ' ' || coalesce(s.O, ''),\n"
                   "  sg.CODE || coalesce(', ' || extract(year from s.BIRTHDAY) || ' г. р.', '')\n"
                   "from STUDENT s\njoin STUDENT_GROUP sg on (sg.CODE = s.GROUP_CODE or sg.CODE = s.GROUP_CODE2)",
         .where = "sg.START_YEAR = ACADEMIC_YEAR()",
         .words = {{"s.F"}, {"s.I"}, {"s.O"}, {"s.USER_NAME"}},
         .exact = {{"s.ID = :NUM"}},
         .order = "2, s.ID"},
        {.name = "groups",
         .caption = "Группы",
         .modules = {8},
         .table = "STUDENT_GROUP",
         .select = "select g.CODE, g.CODE,\n"
                   "  coalesce(g.SPEC, '') || coalesce(', набор ' || g.START_YEAR, '') ||\n"
                   "  ', студентов: ' || coalesce(g.ST_COUNT, 0)\nfrom STUDENT_GROUP g",
         .words = {{"g.CODE", true}, {"g.STREAM_CODE", true}},
         .exact = {{"replace(upper(g.CODE), 'Ё', 'Е') = :TXT"}},
         .order = "g.START_YEAR desc, g.CODE"},
        {.name = "orders",
         .caption = "Приказы",
         .modules = {10},
         .table = "ORDER_",
         .keyCount = 3,
         .select = "select o.ID, o.YEAR_, o.UNIT_ID, '№ ' || o.ID || coalesce(' ' || o.TITLE, ''),\n"
                   "  coalesce((select RU from DATE_RU(o.DATE_)), '') || coalesce(', ' || coalesce(u.ACRONYM, u.NAME), '')\n"
                   "from ORDER_ o\nleft join UNIT u on u.ID = o.UNIT_ID",
         .words = {{"o.ID", true}, {"o.TITLE", true}},
         .exact = {{"replace(upper(o.ID), 'Ё', 'Е') = :TXT"}},
         .order = "o.DATE_ desc, o.ID"},
    });
}
