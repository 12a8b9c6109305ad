/*
 * Defines the common dictionary lists and keeps one shared, read-only dataset per list name as a
 * direct child of the data module. SharedLookupList creates a list on first request, tags it with
 * its table in the "kwListTable" property, and opens it whenever it is closed. RefreshLookupLists
 * finds lists by that property and re-reads the open ones after an edit of their table. A name is
 * bound to one select, and a second request with the same select returns the existing dataset.
 */
#include "kwLookupLists.h"

#include "TpFIBDataSet.h"
#include "data.h"

namespace kw {

namespace lists {
const LookupList Specialities{
    .name = "fdsSpec",
    .select = "select short_name, spec_name from dic$spec\nwhere short_name is not null\norder by short_name||'*'",
    .table = "DIC$SPEC"};
const LookupList Forms{.name = "fdsForm", .select = "select * from dic$form\norder by 1", .table = "DIC$FORM"};
const LookupList Durations{.name = "fdsDuration",
                           .select = "SELECT\n    CODE,\n    NAME\nFROM\n    DIC$DURATION \norder by ord",
                           .table = "DIC$DURATION"};
const LookupList Cities{.name = "fdsCity",
                        .select = "select * from dic$city  order by 1",
                        .table = "DIC$CITY",
                        .fields = {{.name = "CODE", .size = 2}, {.name = "NAME", .size = 30}}};
const LookupList Units{
    .name = "fdsUnit",
    .select = "SELECT\n    ID,\n    PARENT_ID,\n    ACRONYM,\n    NAME,\n    PATH\nFROM\n    UNIT \nwhere ACRONYM is not null",
    .table = "UNIT"};
const LookupList MovementTypes{
    .name = "fdsMovType", .select = "SELECT\n    ID,\n    NAME\nFROM\n    DIC$MOVEMENT ", .table = "DIC$MOVEMENT"};
const LookupList StudentNames{.name = "fdsStudents",
                              .select = "SELECT id,\n    f||' '||i||' '||o FIO\nFROM\n    student\norder by f,i,o",
                              .table = "STUDENT"};
const LookupList Posts{.name = "fdsPost", .select = "select * from DIC$POST order by NAME", .table = "DIC$POST"};
} // namespace lists

TpFIBDataSet *SharedLookupList(const LookupList &list) {
    const QString name = QString::fromUtf8(list.name);
    const QString select = QString::fromUtf8(list.select);
    auto *ds = dmCommonData->findChild<TpFIBDataSet *>(name, Qt::FindDirectChildrenOnly);
    if (ds) {
        if (ds->selectSQL() != select)
            throw std::logic_error("two lookup lists of one name with different selects");
    } else {
        ds = new TpFIBDataSet(dmCommonData);
        ds->setObjectName(name);
        ds->setDatabase(dmCommonData->pFIBDatabase1);
        ds->setSelectSQL(select);
        ds->setFetchBlockSize(0);
        ds->setReadOnly(true);
        ds->setProperty("kwListTable", QString::fromUtf8(list.table));
        // Field sizes are applied only when the dataset is created. A later list with the same
        // name and select but other fields keeps the first one's sizes.
        for (const FieldDef &f : list.fields)
            if (f.size > 0)
                ds->fieldDef(QString::fromUtf8(f.name)).setSize(f.size);
    }
    // This runs on every call, not only on creation, so a list whose earlier open failed is tried
    // again.
    if (!ds->active()) {
        try {
            ds->open();
        } catch (const std::exception &) {
            // Like a window's own dataset: a list that cannot be read stays closed (its lookups
            // show nothing) and is tried again by the next window that uses it.
        }
    }
    return ds;
}

void RefreshLookupLists(const QString &table) {
    if (!dmCommonData)
        return;
    for (TpFIBDataSet *ds : dmCommonData->findChildren<TpFIBDataSet *>(QString(), Qt::FindDirectChildrenOnly))
        if (ds->active() && ds->property("kwListTable").toString().compare(table, Qt::CaseInsensitive) == 0)
            ds->reopenLocate();
}

} // namespace kw
