/*
 * Registers each entry's window factory and action name under its module tag, plus its help page
 * when one is given.
 */
#include "kwModules.h"

namespace kw {

void RegisterModules(std::initializer_list<ModuleDef> modules) {
    for (const ModuleDef &m : modules) {
        RegisterModuleWindow(m.tag, m.window.className, m.window.create, QString::fromLatin1(m.action));
        if (m.help)
            SetModuleHelpPage(m.window.className, QString::fromLatin1(m.help));
    }
}

} // namespace kw
