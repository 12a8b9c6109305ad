/*
 * Implements actions whose trigger runs the update handler and the refusal check before the
 * execute handler, with any error shown to the user. A shared timer refreshes every live action
 * five times a second. Each action registers itself with the updater when constructed, and the
 * updater holds them weakly and forgets destroyed ones.
 */
#include "actions.h"

#include "messages.h"
#include "tag.h"

#include <QWidget>

#include <exception>

TAction::TAction(QObject *parent) : QAction(parent) {
    ActionUpdater::instance().add(this);
    connect(this, &QAction::triggered, this, [this] {
        // QAction has already toggled a checkable action by the time triggered fires, so this puts
        // back the program's own value.
        if (isCheckable() && isChecked() != m_checked)
            setChecked(m_checked);
        // A trigger that arrives while the handler runs, as from a nested event loop, is ignored.
        if (m_executing)
            return;
        // An error of the handler is shown here, where the user's command ends, and the
        // action is ready for the next one.
        m_executing = true;
        try {
            Update();
            if (isEnabled() && OnExecute)
                OnExecute(this);
        } catch (const std::exception &e) {
            m_executing = false;
            ShowException(e, qobject_cast<QWidget *>(this->parent()));
        } catch (...) {
            m_executing = false;
            ShowErrorText(QStringLiteral("Неизвестная ошибка"), qobject_cast<QWidget *>(this->parent()));
        }
        m_executing = false;
    });
}

TAction::TAction(const QString &name, const QString &caption, QObject *parent) : TAction(parent) {
    setObjectName(name);
    setText(caption);
}

void TAction::SetChecked(bool checked) {
    m_checked = checked;
    setCheckable(true);
    setChecked(checked);
}

int TAction::Tag() const { return ::Tag(this); }
void TAction::SetTag(int tag) { ::SetTag(this, tag); }

void TAction::SetRefusal(std::function<QString()> reason) {
    m_refusal = std::move(reason);
    Update();
}

void TAction::Update() {
    if (OnUpdate)
        OnUpdate(this);
    const QString refused = m_refusal ? m_refusal() : QString();
    if (!refused.isEmpty()) {
        // The own hint, status text and enabled state are saved only on entering refusal, so a
        // later refusal text never overwrites them.
        if (m_refusedText.isEmpty()) {
            m_ownToolTip = toolTip();
            m_ownStatusTip = statusTip();
            m_enabledBeforeRefusal = isEnabled();
        }
        m_refusedText = refused;
        setEnabled(false);
        setToolTip(refused);
        setStatusTip(refused);
    } else if (!m_refusedText.isEmpty()) {
        m_refusedText.clear();
        setToolTip(m_ownToolTip);
        setStatusTip(m_ownStatusTip);
        // Without an update handler nothing else decides the enabled state.
        if (!OnUpdate)
            setEnabled(m_enabledBeforeRefusal);
    }
}

bool TAction::Execute() {
    Update();
    if (!isEnabled())
        return false;
    if (OnExecute)
        OnExecute(this);
    return true;
}

ActionUpdater &ActionUpdater::instance() {
    static ActionUpdater *updater = new ActionUpdater;
    return *updater;
}

ActionUpdater::ActionUpdater() {
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ActionUpdater::updateAll);
}

void ActionUpdater::add(TAction *action) {
    m_actions.append(action);
    if (!m_timer.isActive())
        m_timer.start();
}

void ActionUpdater::updateAll() {
    // Destroyed actions leave null pointers here. The loop runs on a copy, so actions added by a
    // handler wait for the next tick.
    m_actions.removeAll(nullptr);
    const auto actions = m_actions;
    for (const QPointer<TAction> &a : actions)
        if (a && (a->OnUpdate || a->HasRefusal()))
            a->Update();
}
