#pragma once
// Lookup lists of the common dictionaries, opened once and shared by every window that uses them.
// A list is a dataset owned by the data module (so it lives as long as the connection and never
// outlives the application); lookups of any window read it. An edit posted to the list's table
// through a dataset made by kw::AddDataSet re-reads the list, and every lookup over it follows.
//
// A window that needs a list with another select defines its own kw::LookupList constant; windows
// that use the same constant share it too.
#include "kwModuleDef.h"

namespace kw {

namespace lists {
extern const LookupList Specialities;   // fdsSpec: DIC$SPEC short names
extern const LookupList Forms;          // fdsForm: DIC$FORM
extern const LookupList Durations;      // fdsDuration: DIC$DURATION in their order
extern const LookupList Cities;         // fdsCity: DIC$CITY (CODE text 2, NAME text 30)
extern const LookupList Units;          // fdsUnit: units that have an acronym
extern const LookupList MovementTypes;  // fdsMovType: DIC$MOVEMENT
extern const LookupList StudentNames;   // fdsStudents: "F I O" of every student by name
extern const LookupList Posts;          // fdsPost: DIC$POST
} // namespace lists

// The shared dataset of a list, created and opened on first use. A name already used by a list
// with another select is a programming error (std::logic_error).
TpFIBDataSet *SharedLookupList(const LookupList &list);
// Re-reads the shared lists of a table (case-insensitive name) that are open.
void RefreshLookupLists(const QString &table);

} // namespace kw
