/*
 * Keeps a registry that maps each module number to its window class name, an optional action name,
 * a factory and a guarded pointer to the window last created, plus a separate map from class name
 * to help page. ShowOrCreateModuleWindow finds the entry by the action's Tag and calls the factory
 * when the action is unchecked or the old window is gone. It then binds the window to the action
 * through a dynamic property and brings it to the front. MarkModuleWindowClosed later finds the
 * action through that property, clears its check and writes the closed state to the settings
 * store.
 */
#include "launcher.h"

#include "actions.h"
#include "regini.h"

#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>

#include <stdexcept>

namespace {

struct ModuleClass {
    QString className;
    QString actionName;
    ModuleWindowFactory factory;
    // A QPointer reads null once the window is destroyed, so a dead window counts as no instance
    // and is created again.
    QPointer<QWidget> instance;
};

QMap<int, ModuleClass> &registry() {
    // Function-local statics are built on first call, so registrations from other units at
    // start-up always find the map constructed.
    static QMap<int, ModuleClass> r;
    return r;
}

} // namespace

void BringModuleWindowToFront(QWidget *window) {
    if (!window)
        return;
    // The window may sit inside a QMdiSubWindow or be one itself; either way frame ends up as the
    // subwindow, so the frame the user sees is the one shown and raised.
    QWidget *frame = window;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame = sub;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void RegisterModuleWindow(int tag, const QString &className, ModuleWindowFactory factory, const QString &actionName) {
    // operator[] inserts an empty entry for a new tag; on re-registration only the three fields
    // change, and the pointer to an existing window is kept.
    ModuleClass &m = registry()[tag];
    m.className = className;
    m.actionName = actionName;
    m.factory = std::move(factory);
}

void UnregisterModuleWindow(int tag) { registry().remove(tag); }

namespace {

QHash<QString, QString> &helpPages() {
    static QHash<QString, QString> pages;
    return pages;
}

} // namespace

void SetModuleHelpPage(const QString &className, const QString &page) { helpPages().insert(className, page); }

QString ModuleHelpPage(const QString &className) { return helpPages().value(className); }

QHash<QString, QString> ModuleHelpPages() { return helpPages(); }

bool ModuleWindowRegistered(int tag) { return registry().contains(tag); }

// value() yields a default ModuleClass for an unknown tag, so the result is an empty string.
QString ModuleWindowClassName(int tag) { return registry().value(tag).className; }

QString ModuleWindowActionName(int tag) { return registry().value(tag).actionName; }

QWidget *ModuleWindowInstance(int tag) {
    auto it = registry().find(tag);
    return it == registry().end() ? nullptr : it->instance.data();
}

QWidget *ShowOrCreateModuleWindow(TAction *action) {
    if (!action)
        return nullptr;
    auto it = registry().find(action->Tag());
    if (it == registry().end() || !it->factory)
        return nullptr;
    // With action name "aPay" registered for Tag 5, calling from an action named "aBill" with Tag
    // 5 throws instead of opening the window.
    if (!it->actionName.isEmpty() && it->actionName != action->objectName())
        throw std::logic_error(QStringLiteral("Модуль %1 зарегистрирован для действия %2, а не %3")
                                   .arg(action->Tag())
                                   .arg(it->actionName, action->objectName())
                                   .toStdString());
    if (!action->Checked() || !it->instance) {
        // Checked only once the window exists: a creation that throws leaves it unchecked.
        action->SetChecked(false);
        // The factory is copied and the entry looked up again afterwards because the factory may
        // register or unregister modules, which can invalidate the iterator or remove the entry.
        const ModuleWindowFactory factory = it->factory;
        QWidget *window = factory();
        it = registry().find(action->Tag());
        // A null window or an entry removed during creation returns nullptr and leaves the action
        // unchecked.
        if (!window || it == registry().end())
            return nullptr;
        action->SetChecked(true);
        it->instance = window;
        BindWindowToAction(window, action);
        // A window that goes away without closing normally must not leave the module
        // marked open.
        QObject::connect(window, &QObject::destroyed, action, [action] { action->SetChecked(false); });
        programSettings().WriteBool(action->Category(), action->text(), true);
    }
    BringModuleWindowToFront(it->instance);
    return it->instance;
}

void BindWindowToAction(QWidget *window, TAction *action) {
    if (!window)
        return;
    // The property is set even for a null action, so rebinding to nothing replaces an earlier
    // binding.
    window->setProperty("kwModuleAction", QVariant::fromValue<QObject *>(action));
    if (!action)
        return;
    window->setWindowTitle(action->text());
    // The hint is dropped when it only repeats the caption.
    window->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    action->SetChecked(true);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->setWindowTitle(action->text());
}

TAction *BoundAction(const QWidget *window) {
    if (!window)
        return nullptr;
    // qobject_cast gives nullptr when the property is absent or holds something other than a
    // TAction.
    return qobject_cast<TAction *>(window->property("kwModuleAction").value<QObject *>());
}

void MarkModuleWindowClosed(QWidget *window) {
    TAction *action = BoundAction(window);
    if (!action)
        return;
    action->SetChecked(false);
    programSettings().WriteBool(action->Category(), action->text(), false);
}
