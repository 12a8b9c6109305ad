#include "launcher.h"

#include "actions.h"
#include "regini.h"

#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>

namespace {

struct ModuleClass {
    QString className;
    ModuleWindowFactory factory;
    QPointer<QWidget> instance;
};

QMap<int, ModuleClass> &registry() {
    static QMap<int, ModuleClass> r;
    return r;
}

void bringToFront(QWidget *window) {
    if (!window)
        return;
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

} // namespace

void RegisterModuleWindow(int tag, const QString &className, ModuleWindowFactory factory) {
    ModuleClass &m = registry()[tag];
    m.className = className;
    m.factory = std::move(factory);
}

void UnregisterModuleWindow(int tag) { registry().remove(tag); }

bool ModuleWindowRegistered(int tag) { return registry().contains(tag); }

QString ModuleWindowClassName(int tag) { return registry().value(tag).className; }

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
    if (!action->Checked() || !it->instance) {
        action->SetChecked(true);
        QWidget *window = it->factory();
        it = registry().find(action->Tag());
        if (!window) {
            action->SetChecked(false);
            return nullptr;
        }
        it->instance = window;
        BindWindowToAction(window, action);
        // A window that goes away without closing normally must not leave the module
        // marked open.
        QObject::connect(window, &QObject::destroyed, action, [action] { action->SetChecked(false); });
        programSettings().WriteBool(action->Category(), action->text(), true);
    }
    bringToFront(it->instance);
    return it->instance;
}

void BindWindowToAction(QWidget *window, TAction *action) {
    if (!window)
        return;
    window->setProperty("kwModuleAction", QVariant::fromValue<QObject *>(action));
    if (!action)
        return;
    window->setWindowTitle(action->text());
    window->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    action->SetChecked(true);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->setWindowTitle(action->text());
}

TAction *BoundAction(const QWidget *window) {
    if (!window)
        return nullptr;
    return qobject_cast<TAction *>(window->property("kwModuleAction").value<QObject *>());
}

void MarkModuleWindowClosed(QWidget *window) {
    TAction *action = BoundAction(window);
    if (!action)
        return;
    action->SetChecked(false);
    programSettings().WriteBool(action->Category(), action->text(), false);
}
