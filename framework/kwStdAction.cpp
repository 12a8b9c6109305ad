#include "kwStdAction.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

QPointer<TkwDatasetPost> g_post;
QPointer<TkwDatasetReload> g_reload;

// The keys of the two actions, taken before the shortcuts of the focused window: the module
// windows bind Ctrl+S to their own post action, and two enabled actions on one key would cancel
// each other out. While an action is enabled its key runs it; otherwise the key goes on as usual.
class TDatasetKeysFilter : public QObject {
public:
    TDatasetKeysFilter(QWidget *mainWindow) : QObject(mainWindow), m_main(mainWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_main || w->window() != m_main)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        TDataSetAction *action = actionFor(k);
        if (!action)
            return false;
        if (t == QEvent::ShortcutOverride) {
            action->Update();
            m_armed = action->isEnabled() ? action : nullptr;
            if (!m_armed)
                return false;
            event->accept();
            return true;
        }
        // The key press that follows an accepted override.
        if (m_armed != action)
            return false;
        m_armed = nullptr;
        if (!k->isAutoRepeat() || action == g_reload)
            action->Execute();
        return true;
    }

private:
    static TDataSetAction *actionFor(QKeyEvent *k) {
        const int key = k->key();
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key == Qt::Key_S && mods == Qt::ControlModifier)
            return g_post;
        if (key == Qt::Key_F5 && mods == Qt::NoModifier)
            return g_reload;
        return nullptr;
    }
    QPointer<QWidget> m_main;
    QPointer<TDataSetAction> m_armed;
};

} // namespace

TDBGridEh *FocusedGrid() {
    QWidget *w = QApplication::focusWidget();
    TDBGridEh *g = GridOfControl(w);
    if (!g)
        return nullptr;
    // A control inside the grid's row-detail panel belongs to the panel, not to the grid.
    QWidget *panel = g->RowDetailPanel().Control();
    for (QWidget *p = w; p && p != g; p = p->parentWidget())
        if (p == panel)
            return nullptr;
    return g;
}

// ---------------------------------------------------------------------------------------------

TDataSetAction::TDataSetAction(QObject *parent) : TAction(parent) {
    OnUpdate = [this](TAction *) { UpdateTarget(QApplication::focusWidget()); };
    OnExecute = [this](TAction *) {
        try {
            ExecuteTarget(QApplication::focusWidget());
        } catch (const std::exception &e) {
            ShowException(e, qobject_cast<QWidget *>(this->parent()));
        }
    };
}

bool TDataSetAction::HandlesTarget(QObject *) {
    TDataSource *s = DataSource();
    return s && s->DataSet();
}

void TDataSetAction::UpdateTarget(QObject *) {
    setEnabled(HandlesTarget(nullptr));
}

void TDataSetAction::ExecuteTarget(QObject *) {}

// ---------------------------------------------------------------------------------------------

TkwDatasetPost::TkwDatasetPost(QObject *parent) : TDataSetAction(parent) {
    setObjectName(QStringLiteral("kwDatasetPost1"));
    setText(QStringLiteral("Сохранить"));
    setToolTip(QStringLiteral("Сохранить изменения"));
    setStatusTip(toolTip());
    setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    SetCategory(QStringLiteral("Dataset"));
}

bool TkwDatasetPost::HandlesTarget(QObject *) {
    return true;
}

void TkwDatasetPost::UpdateTarget(QObject *) {
    TDBGridEh *g = FocusedGrid();
    if (g)
        SetDataSource(g->DataSource());
    TDataSource *s = DataSource();
    TpFIBDataSet *ds = s ? s->DataSet() : nullptr;
    // A value just typed or picked in a cell is still in its editor: the record is not in edit
    // yet, and saving gives it to the record first.
    const bool cellInEdit = g && g->DataSource() == s && g->EditorMode();
    setEnabled(ds && (ds->isEditing() || cellInEdit));
}

void TkwDatasetPost::ExecuteTarget(QObject *) {
    TDataSource *s = DataSource();
    TpFIBDataSet *ds = s ? s->DataSet() : nullptr;
    if (!ds)
        return;
    // A cell being edited in the grid first gives its text to the record.
    TDBGridEh *g = FocusedGrid();
    if (g && g->DataSource() == s) {
        g->PostRecord();
        return;
    }
    FlushDataControls(s);
    if (ds->isEditing())
        ds->post();
}

// ---------------------------------------------------------------------------------------------

TkwDatasetReload::TkwDatasetReload(QObject *parent) : TDataSetAction(parent) {
    setObjectName(QStringLiteral("kwDatasetReload1"));
    setText(QStringLiteral("Обновить"));
    setToolTip(QStringLiteral("Перечитать данные в таблице"));
    setStatusTip(toolTip());
    setShortcut(QKeySequence(QStringLiteral("F5")));
    SetCategory(QStringLiteral("Dataset"));
}

bool TkwDatasetReload::HandlesTarget(QObject *) {
    return true;
}

void TkwDatasetReload::UpdateTarget(QObject *) {
    if (TDBGridEh *g = FocusedGrid())
        SetDataSource(g->DataSource());
    setEnabled(DataSource() != nullptr);
}

void TkwDatasetReload::ExecuteTarget(QObject *) {
    TDataSource *s = DataSource();
    TpFIBDataSet *ds = s ? s->DataSet() : nullptr;
    if (!ds)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Re-read, back on the record with the same key (AutoUpdateOptions.KeyFields, or the
        // first field when no key is declared).
        ds->reopenLocate();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------

void InstallDatasetActions(TfrmMain *mainWindow) {
    if (!mainWindow || g_post)
        return;
    g_post = new TkwDatasetPost(mainWindow);
    g_reload = new TkwDatasetReload(mainWindow);
    for (TAction *a : {static_cast<TAction *>(g_post.data()), static_cast<TAction *>(g_reload.data())}) {
        // The keys are taken by TDatasetKeysFilter; the menu shows them.
        a->setShortcutContext(Qt::WidgetShortcut);
        if (mainWindow->editMenu)
            mainWindow->editMenu->addAction(a);
        a->Update();
    }
    // Focus changes are followed at once, not only on idle.
    QObject::connect(qApp, &QApplication::focusChanged, g_post, [] {
        if (g_post)
            g_post->Update();
        if (g_reload)
            g_reload->Update();
    });
    qApp->installEventFilter(new TDatasetKeysFilter(mainWindow));
}

TkwDatasetPost *kwDatasetPost1() {
    return g_post;
}

TkwDatasetReload *kwDatasetReload1() {
    return g_reload;
}
