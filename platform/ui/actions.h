#pragma once
// Actions with a category, a Tag and an update handler that runs while the program is
// idle and right before the action executes, as the windows of the program expect.
#include <QAction>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject *parent = nullptr);
    TAction(const QString &name, const QString &caption, QObject *parent);

    QString Category() const { return m_category; }
    void SetCategory(const QString &category) { m_category = category; }
    int Tag() const;
    void SetTag(int tag);

    // Handlers; OnExecute runs on trigger (after OnUpdate, and only if still enabled).
    std::function<void(TAction *)> OnExecute;
    std::function<void(TAction *)> OnUpdate;

    // The Checked flag belongs to the program, not to the user: a click does not toggle it.
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);

    // A reason beyond the update handler why the action may not run now (a right the user lacks):
    // while the function gives a text, the action is disabled after every update and its hint and
    // status text are that text; when it gives none, its own hint comes back.
    void SetRefusal(std::function<QString()> reason);
    bool HasRefusal() const { return bool(m_refusal); }
    // The text the refusal gave at the last update (empty when the action is not refused).
    QString RefusalText() const { return m_refusedText; }

    // Runs the update handler, then the refusal.
    void Update();
    // Updates, then executes when enabled; returns whether it executed.
    bool Execute();

private:
    QString m_category;
    bool m_executing = false;
    bool m_checked = false;
    std::function<QString()> m_refusal;
    QString m_refusedText;
    QString m_ownToolTip;
    QString m_ownStatusTip;
    bool m_enabledBeforeRefusal = true;
};

// The update loop of all actions: while the program is idle every live TAction runs its
// update handler, a few times a second.
class ActionUpdater : public QObject {
    Q_OBJECT
public:
    static ActionUpdater &instance();
    void add(TAction *action);
    void updateAll();

private:
    ActionUpdater();
    QList<QPointer<TAction>> m_actions;
    QTimer m_timer;
};
