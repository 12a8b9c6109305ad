#pragma once
// Module registration as a table: module number (the Tag of the main window's action), the
// action's name, and the window class with the variable that holds its open window.
//
//   kw::RegisterModules({
//       {.tag = 8, .action = "aGroup", .window = kw::Window<TfrmGroup>(frmGroup), .help = "groups"},
//       {.tag = 10, .action = "aOrder", .window = kw::Window<TfrmOrder>(frmOrder), .help = "orders"},
//   });
//
// The launcher checks the action only when the window has been made: a window whose creation
// throws is discarded whole, the action stays unchecked and usable, and the error is shown.
#include "kwChildForm.h"
#include "launcher.h"

#include <QPointer>

#include <initializer_list>

namespace kw {

struct ModuleWindow {
    QString className;
    ModuleWindowFactory create;
};

// The window class T (a TkwChildForm) made through TkwChildForm::Create; `instance` holds the
// window while it is open.
template <class T>
ModuleWindow Window(QPointer<T> &instance) {
    return {QString::fromLatin1(T::staticMetaObject.className()), [&instance]() -> QWidget * {
                instance = TkwChildForm::Create<T>();
                return instance.data();
            }};
}

struct ModuleDef {
    int tag;
    const char *action;  // the main window's action of that Tag: "aGroup"
    ModuleWindow window;
    const char *help;    // its page of the user's guide (help/groups.html): "groups"
};

void RegisterModules(std::initializer_list<ModuleDef> modules);

} // namespace kw
