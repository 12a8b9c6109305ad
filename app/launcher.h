#pragma once
// The module launcher's registry: module number (the Tag of a main-window action) →
// window class. Each module library registers its window class at start-up.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class TAction;

using ModuleWindowFactory = std::function<QWidget *()>;

// Registers the window class of a module number; a later registration replaces it. With an
// action name, the window opens only from the main window's action of that name.
void RegisterModuleWindow(int tag, const QString &className, ModuleWindowFactory factory,
                          const QString &actionName = QString());
void UnregisterModuleWindow(int tag);
// The page of the user's guide (help/PAGE.html) of a module window's class; empty when it has none.
void SetModuleHelpPage(const QString &className, const QString &page);
QString ModuleHelpPage(const QString &className);
// Every module window class with its page.
QHash<QString, QString> ModuleHelpPages();
bool ModuleWindowRegistered(int tag);
QString ModuleWindowClassName(int tag);
QString ModuleWindowActionName(int tag);

// The module's instance variable: the window last created for the module number.
QWidget *ModuleWindowInstance(int tag);

// Show-or-create: creates the module's window unless the action is checked, binds it to
// the action, records the open state in the settings store (section = the action's
// category, name = its caption) and brings the window to the front.
// Returns the window, or nullptr when the Tag has no window class. When the window's creation
// throws, the action is left unchecked and the exception passes on.
QWidget *ShowOrCreateModuleWindow(TAction *action);

// Shows a module window and makes it the active one of the main window.
void BringModuleWindowToFront(QWidget *window);

// The window ↔ launcher action binding; the window takes the action's caption and hint.
void BindWindowToAction(QWidget *window, TAction *action);
TAction *BoundAction(const QWidget *window);

// Marks the module of a closing window as closed: clears the bound action's check and
// writes false to the settings store; a failure of the write is ignored.
void MarkModuleWindowClosed(QWidget *window);
