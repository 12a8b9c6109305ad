#pragma once
// Column groups of a module grid: columns carry the Tag of the action that shows them.
//
//   SetTag(DBGridEh1->Columns().ColumnByName("BIRTHDAY"), 3);   // or ColumnDef{.tag = 3}
//   aBirthday->OnExecute = [this](TAction *a) {
//       a->SetChecked(!a->Checked());
//       kw::ToggleColumnGroup(DBGridEh1, a);
//   };
#include <QString>

class TAction;
class TDBGridEh;

namespace kw {

// Every column of the grid whose Tag equals the action's Tag takes the action's checked state as
// its visibility; then the checked state of every action of the same category (the actions that
// share the action's parent) is written to the settings section `section` (by default the one
// named after the category), under each action's caption. Untagged columns are only ever shown: an action of Tag 0 that is
// unchecked leaves them as they are, so that no command empties the grid. An action without a
// category writes nothing.
void ToggleColumnGroup(TDBGridEh *grid, TAction *action, const QString &section = QString());

} // namespace kw
