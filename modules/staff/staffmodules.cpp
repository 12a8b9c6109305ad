/*
 * Registers the staff and teaching offices' module windows, each under its module number and
 * main-window action name with its window pointer and help key. It then registers what the main
 * window's search can find in two of them: people in module 1 (PERSON) and library editions in
 * module 17 (BOOK). Each search kind gives a select of the key and two text columns, the columns
 * searched word by word, the exact-match conditions on a number (:NUM) or a text (:TXT), and the
 * sort order.
 */
#include "staffmodules.h"

#include "DisciplineUnit.h"
#include "LoadUnit.h"
#include "PersonnelUnit.h"
#include "PlanUnit.h"
#include "PostsUnit.h"
#include "RPDUnit.h"
#include "biblio.h"
#include "kwModules.h"
#include "kwSearch.h"

void RegisterStaffModules() {
    // The tag is the module number that the search kinds' .modules name below (1 for people, 17
    // for editions). The window argument binds the module to its global pointer, such as frmBiblio
    // for tag 17. In the people search, a missing BIRTHDAY or post turns its part into '', so the
    // text is never null. An edition is found by ID, by upper-cased ISBN with Ё read as Е, or by
    // any copy whose INV is the number.
    kw::RegisterModules({
        {.tag = 1, .action = "aPersonnel", .window = kw::Window<TfrmPersonnel>(frmPersonnel), .help = "personnel"},
        {.tag = 2, .action = "aPost", .window = kw::Window<TfrmPosts>(frmPosts), .help = "posts"},
        {.tag = 4, .action = "aDiscipline", .window = kw::Window<TfrmDiscipline>(frmDiscipline), .help = "disciplines"},
        {.tag = 5, .action = "aPlan", .window = kw::Window<TfrmPlan>(frmPlan), .help = "plans"},
        {.tag = 11, .action = "aLoad", .window = kw::Window<TfrmLoad>(frmLoad), .help = "load"},
        {.tag = 15, .action = "aRPD", .window = kw::Window<TfrmRPD>(frmRPD), .help = "programmes"},
        {.tag = 17, .action = "Action6", .window = kw::Window<TfrmBiblio>(frmBiblio), .help = "library"},
    });

    // What the main window's search finds in these modules' windows.
    kw::RegisterSearchKinds({
        {.name = "staff",
         .caption = "Сотрудники",
         .modules = {1},
         .table = "PERSON",
         .select = "select p.ID, p.F || ' ' || p.I || ' ' || p.O,\n"
                   "  coalesce(extract(year from p.BIRTHDAY) || ' г. р.', '') ||\n"
                   "  coalesce(', ' || (select first 1 coalesce(u.ACRONYM, u.NAME) from POST t join UNIT u on u.ID = t.UNIT_ID\n"
                   "                    where t.PERSON_ID = p.ID order by t.ID), '')\nfrom PERSON p",
         .words = {{"p.F"}, {"p.I"}, {"p.O"}, {"p.LOGIN"}},
         .exact = {{"p.ID = :NUM"}},
         .order = "2, p.ID"},
        {.name = "editions",
         .caption = "Издания библиотеки",
         .modules = {17},
         .table = "BOOK",
         .select = "select b.ID, coalesce(b.NAME, ''),\n"
                   "  coalesce(b.AUTHOR, '') || coalesce(', ' || b.PUBLISH_YEAR, '') || ', экз.: ' || coalesce(b.ITEMS, 0)\n"
                   "from BOOK b",
         .words = {{"b.NAME", true}, {"b.AUTHOR", true}},
         .exact = {{"b.ID = :NUM"}, {"replace(upper(b.ISBN), 'Ё', 'Е') = :TXT"},
                   {"exists (select 1 from BI where BI.BOOK_ID = b.ID and BI.INV = :NUM)"}},
         .order = "2, b.ID"},
    });
}
