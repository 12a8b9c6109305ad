/*
 * Applies an action's checked state as the visibility of the grid columns that share its Tag. It
 * then saves the checked state of every sibling action in the same category to the program
 * settings, keyed by each action's caption.
 */
#include "kwColumnGroups.h"

#include "DBGridEh.h"
#include "actions.h"
#include "regini.h"
#include "tag.h"

namespace kw {

void ToggleColumnGroup(TDBGridEh *grid, TAction *action, const QString &section) {
    if (!action)
        return;
    const int tag = action->Tag();
    const bool on = action->Checked();
    if (grid) {
        for (TColumnEh *c : grid->Columns().toList()) {
            if (Tag(c) != tag)
                continue;
            if (tag == 0 && !on)
                continue;
            c->SetVisible(on);
        }
    }
    const QString category = action->Category();
    if (category.isEmpty() || !action->parent())
        return;
    TRegIniFile &ini = programSettings();
    // Only direct children of the action's parent are saved, so actions of the same category held
    // under another parent keep their stored values.
    for (TAction *a : action->parent()->findChildren<TAction *>(QString(), Qt::FindDirectChildrenOnly))
        if (a->Category() == category)
            ini.WriteBool(section.isEmpty() ? category : section, a->text(), a->Checked());
}

} // namespace kw
