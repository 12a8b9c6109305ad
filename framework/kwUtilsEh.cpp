/*
 * Installs a process-wide replacement for the grid library's command centre and fills the popup
 * menu of a grid's indicator title with commands, the dataset's conditions and a visible-columns
 * submenu. DefaultBuildIndicatorTitleMenu creates TDBGridEhMenuItem actions that each remember
 * their grid and hold an OnClick handler bound to a member of the centre. A click reaches Click,
 * which runs the handler and shows any std::exception. Handlers find the grid again through
 * gridOf(sender). File-scope globals hold the single centre, a shared print component and the
 * shared visible-columns menu. InstallKwDBGridEhCenter runs once, and a post routine frees them
 * when the application ends.
 */
#include "kwUtilsEh.h"

#include "DBCtrlsEh.h"
#include "DBGridEhExport.h"
#include "DataSource.h"
#include "kwHistory.h"
#include "PrintDBGridEh.h"
#include "TpFIBDataSet.h"
#include "kwChildForm.h"
#include "kwEditDlg.h"
#include "kwEhGridOptions.h"
#include "messages.h"
#include "regini.h"
#include "shell.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

#include <typeinfo>

namespace {

// The centre made by InstallKwDBGridEhCenter. A non-null value also marks the installation as
// done, and finalizeCentre resets it to null.
TkwDBGridEhCenter *g_center = nullptr;
// A QPointer, so that PrintDBGridEh1 makes a new print component if the previous one has been
// destroyed and the pointer has gone null.
QPointer<TPrintDBGridEh> g_print;
// Has no parent widget. The same menu is cleared and refilled on every menu build, and
// finalizeCentre deletes it.
QPointer<QMenu> g_visibleColumns;

// The cursor of the SQL wait while a command runs, restored in every case.
class WaitCursor {
public:
    // Override cursors stack, so each construction must pair with exactly one destruction. The
    // destructor also runs when the guarded call throws, and the cursor is restored then too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The grid's cursor while a command runs.
class GridCursor {
public:
    // A null grid is allowed: nothing is set, and restore later does nothing.
    explicit GridCursor(TDBGridEh *g) : m_grid(g) {
        if (g)
            g->setCursor(Qt::WaitCursor);
    }
    ~GridCursor() { restore(); }
    // Public, so that a caller can restore the cursor before showing a message box. The destructor
    // calls it again, and a second unsetCursor changes nothing further.
    void restore() {
        if (m_grid)
            m_grid->unsetCursor();
    }

private:
    // Goes null if the grid is destroyed while the command runs, and restore then skips the call.
    QPointer<TDBGridEh> m_grid;
};

// Handlers receive the clicked item as the sender. Two cases give nullptr: a sender that is not a
// menu item, and an item whose grid has been destroyed, since the item keeps its grid in a
// QPointer.
TDBGridEh *gridOf(QObject *sender) {
    auto *item = qobject_cast<TDBGridEhMenuItem *>(sender);
    return item ? item->Grid() : nullptr;
}

// Removes every '&', so a caption written as "&Поля" compares equal to "Поля". A doubled "&&"
// loses both characters as well.
QString stripHotkey(QString s) {
    s.remove(QLatin1Char('&'));
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Menu items

TDBGridEhMenuItem::TDBGridEhMenuItem(const QString &caption, QObject *owner) : QAction(caption, owner) {
    // The menu builder adds a separator through add("-"), and the "Все поля" group also uses a "-"
    // item. Both become real separators here.
    if (caption == QLatin1String("-")) {
        // A plain line: a separator with a text is drawn as a section title showing it.
        setSeparator(true);
        setText(QString());
    }
    // The lambda is connected with this item as context, so the connection goes away when the item
    // is destroyed.
    connect(this, &QAction::triggered, this, [this] {
        // Undo the toggle of the click: the handler decides the tick.
        if (isCheckable() && isChecked() != m_checked)
            setChecked(m_checked);
        // By the time Click runs, the tick is back at m_checked, so handlers that flip with
        // !item->Checked() start from the program's value. Example: a ticked filter item comes out
        // of Qt unticked. It is restored to ticked, and FilterClick then sets it to false.
        Click();
    });
}

// Keeps m_checked and Qt's check state equal. An item only becomes checkable here, so it shows a
// tick box only after a first SetChecked; the builder calls this only when tick >= 0.
void TDBGridEhMenuItem::SetChecked(bool on) {
    m_checked = on;
    setCheckable(true);
    setChecked(on);
}

// An item without a handler, such as a separator, does nothing. A std::exception from the handler
// is shown against the item's grid instead of leaving the Qt slot; other exception types are not
// caught here.
void TDBGridEhMenuItem::Click() {
    if (!OnClick)
        return;
    try {
        OnClick(this);
    } catch (const std::exception &e) {
        ShowException(e, Grid());
    }
}

TkwColumnEhMenuItem::TkwColumnEhMenuItem(const QString &caption, QObject *owner) : TDBGridEhMenuItem(caption, owner) {}

// Marks the "Все поля" item of a group. ColumnItemClick acts on a column-less item only when this
// flag is set, and the bold font marks that item in the menu.
void TkwColumnEhMenuItem::SetDefault(bool on) {
    m_default = on;
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

// Creates the submenu on the first call and attaches it with setMenu. Its parent is the item's
// parent when that parent is a widget, and none otherwise. Later calls return the same menu.
QMenu *TkwColumnEhMenuItem::SubMenu() {
    if (!menu()) {
        auto *sub = new QMenu(qobject_cast<QWidget *>(parent()));
        sub->setTitle(text());
        setMenu(sub);
    }
    return menu();
}

// Returns only the TkwColumnEhMenuItem entries of the submenu, in menu order. An item with no
// submenu gives an empty list.
QList<TkwColumnEhMenuItem *> TkwColumnEhMenuItem::Items() const {
    QList<TkwColumnEhMenuItem *> l;
    if (QMenu *m = menu())
        for (QAction *a : m->actions())
            if (auto *i = qobject_cast<TkwColumnEhMenuItem *>(a))
                l << i;
    return l;
}

// ---------------------------------------------------------------------------------------------
// Glyphs

QIcon TkwDBGridEhCenter::Glyph(const QString &name) {
    // Icons are cached by name for the life of the process. A name not handled below yields a
    // transparent square, and that square is cached too.
    static QHash<QString, QIcon> cache;
    if (cache.contains(name))
        return cache.value(name);
    // REOPEN is drawn on an 18-pixel square and every other name on a 16-pixel one.
    const int size = name == QLatin1String("REOPEN") ? 18 : 16;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    if (name == QLatin1String("PREVIEW")) {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 10, 13));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (int y = 3; y < 12; y += 2)
            p.drawLine(QPointF(3.5, y + 0.5), QPointF(9.5, y + 0.5));
        p.setPen(QPen(QColor(20, 60, 160), 1.6));
        p.setBrush(QColor(200, 225, 255, 200));
        p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
        p.drawLine(QPointF(11.8, 11.8), QPointF(15, 15));
    } else if (name == QLatin1String("EXPORT")) {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 2.5, 10, 12));
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(QPointF(5, 8.5), QPointF(14, 8.5));
        QPainterPath head;
        head.moveTo(15.5, 8.5);
        head.lineTo(11.5, 5);
        head.lineTo(11.5, 12);
        head.closeSubpath();
        p.fillPath(head, QColor(0, 128, 0));
    } else if (name == QLatin1String("REOPEN")) {
        p.setPen(QPen(QColor(0, 100, 170), 2));
        p.setBrush(Qt::NoBrush);
        // Qt gives angles in sixteenths of a degree. The arc starts at 30° and sweeps 240°
        // counter-clockwise to the bottom, which leaves an open gap on the right where the arrow
        // head is filled in.
        p.drawArc(QRectF(3, 3, 12, 12), 30 * 16, 240 * 16);
        QPainterPath head;
        head.moveTo(15.5, 2.5);
        head.lineTo(15.5, 8.5);
        head.lineTo(9.5, 8.5);
        head.closeSubpath();
        p.fillPath(head, QColor(0, 100, 170));
    } else if (name == QLatin1String("EDITDLG")) {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(QRectF(0.5, 1.5, 12, 11));
        p.fillRect(QRectF(1, 2, 11.5, 2.5), QColor(10, 36, 106));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(QPointF(2.5, 7.5), QPointF(9.5, 7.5));
        p.drawLine(QPointF(2.5, 10.5), QPointF(7.5, 10.5));
        p.setPen(QPen(QColor(180, 110, 20), 2.2));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15, 8));
    } else if (name == QLatin1String("FILTER")) {
        QPainterPath funnel;
        funnel.moveTo(1, 2);
        funnel.lineTo(15, 2);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(250, 210, 60));
        p.drawPath(funnel);
    }
    // Ends the painter before the pixmap is copied into the icon, so the icon holds the finished
    // drawing.
    p.end();
    const QIcon icon(pm);
    cache.insert(name, icon);
    return icon;
}

// ---------------------------------------------------------------------------------------------
// The centre

TkwDBGridEhCenter::TkwDBGridEhCenter() = default;
TkwDBGridEhCenter::~TkwDBGridEhCenter() = default;

// The menu is created on the first call, with no parent. Because it is a QPointer, a call after
// finalizeCentre has deleted it makes a new menu.
QMenu *DBGridEhVisibleColumnsIndicatorMenuItem() {
    if (!g_visibleColumns) {
        g_visibleColumns = new QMenu;
        g_visibleColumns->setObjectName(QStringLiteral("DBGridEhVisibleColumnsIndicatorMenuItem"));
    }
    return g_visibleColumns;
}

// Parented to qApp, so it lives as long as the application object. InstallKwDBGridEhCenter calls
// this once to create it up front.
TPrintDBGridEh *PrintDBGridEh1() {
    if (!g_print)
        g_print = new TPrintDBGridEh(qApp);
    return g_print;
}

// The base class builds its items first and gets PopupMenu by reference, so it can set the
// pointer. Nothing is added when either the grid or the menu is null, and the items below are
// appended after the base ones in this order.
void TkwDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TDBGridEh *AGrid, QMenu *&PopupMenu) {
    TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(AGrid, PopupMenu);
    if (!AGrid || !PopupMenu)
        return;
    QMenu *menu = PopupMenu;
    QString table, key;  // of the current record, for its history
    using Handler = void (TkwDBGridEhCenter::*)(QObject *);
    // Creates one command item owned by the popup menu. A tick below 0 leaves the item
    // uncheckable, while 0 or 1 sets its first tick. A null handler leaves OnClick empty, so Click
    // then does nothing.
    auto add = [&](const QString &caption, const QString &glyph, Handler handler, int tick) {
        auto *item = new TDBGridEhMenuItem(caption, menu);
        item->SetGrid(AGrid);
        if (!glyph.isEmpty())
            item->setIcon(Glyph(glyph));
        if (tick >= 0)
            item->SetChecked(tick != 0);
        if (handler)
            item->OnClick = [this, handler](QObject *sender) { (this->*handler)(sender); };
        menu->addAction(item);
        return item;
    };
    // The grid's boolean states are passed as the tick and convert to 0 or 1, so each of these
    // items opens showing the grid's current state.
    add(QStringLiteral("Фильтр"), {}, &TkwDBGridEhCenter::FilterClick, AGrid->STFilter().Visible);
    add(QStringLiteral("Просмотр..."), QStringLiteral("PREVIEW"), &TkwDBGridEhCenter::PreviewClick, -1);
    add(QStringLiteral("Экспорт..."), QStringLiteral("EXPORT"), &TkwDBGridEhCenter::ExportClick, -1);
    add(QStringLiteral("Перечитать данные"), QStringLiteral("REOPEN"), &TkwDBGridEhCenter::ReopenClick, -1);
    add(QStringLiteral("Редактировать в диалоге..."), QStringLiteral("EDITDLG"), &TkwDBGridEhCenter::DialogEdit, -1);
    // RecordOf fills table and key and reports whether the current record has a history. The item
    // is disabled when it has none.
    add(QStringLiteral("История записи"), {}, &TkwDBGridEhCenter::RecordHistoryClick, -1)
        ->setEnabled(kw::history::RecordOf(AGrid->DataSet(), table, key));
    // The separator divides the record commands from the view settings.
    add(QStringLiteral("-"), {}, nullptr, -1);
    add(QStringLiteral("Автоширина колонок"), {}, &TkwDBGridEhCenter::AutoWidthClick, AGrid->AutoFitColWidths());
    add(QStringLiteral("Итоги"), {}, &TkwDBGridEhCenter::FooterClick, AGrid->SumList().Active);
    add(QStringLiteral("Локальная сортировка"), {}, &TkwDBGridEhCenter::SortLocalClick, AGrid->SortLocal());
    // The item is ticked when a navigator toolbar already exists for this grid. NavigatorClick
    // removes that toolbar or makes a new one.
    add(QStringLiteral("Навигатор"), {}, &TkwDBGridEhCenter::NavigatorClick, TopToolbar(AGrid) != nullptr);
    add(QStringLiteral("Панель поиска"), {}, &TkwDBGridEhCenter::SearchPanelClick, AGrid->SearchPanel().Enabled);
    add(QStringLiteral("Настройки..."), {}, &TkwDBGridEhCenter::OptionsClick, -1);

    // The dataset's conditions; names with "$" are the program's own and stay out of the menu.
    TpFIBDataSet *ds = AGrid->DataSet();
    // The conditions submenu is built only when the dataset defines conditions. Each item's
    // tooltip keeps the full condition name, because ConditionClick uses it to find the condition
    // again after the text is cut at '|'.
    if (ds && !ds->conditions().isEmpty()) {
        auto *sub = new QMenu(QStringLiteral("Условия"), menu);
        sub->setObjectName(QStringLiteral("miConditions"));
        sub->setIcon(Glyph(QStringLiteral("FILTER")));
        QHash<int, QActionGroup *> groups;
        for (const TFIBCondition &c : ds->conditions()) {
            if (c.name.contains(QLatin1Char('$')))
                continue;
            auto *item = new TDBGridEhMenuItem(c.name, sub);
            item->setToolTip(c.name);
            item->SetGrid(AGrid);
            item->SetChecked(c.enabled);
            item->OnClick = [this](QObject *sender) { ConditionClick(sender); };
            // A name like "Открытые|2" shows as "Открытые" and joins radio group 2. At most three
            // characters after the bar are read, trimmed, so "|12" gives 12. A non-number or 0
            // leaves the item an ordinary check item.
            const int bar = int(c.name.indexOf(QLatin1Char('|')));
            if (bar >= 0) {
                item->setText(c.name.left(bar));
                bool ok = false;
                const int group = c.name.mid(bar + 1, 3).trimmed().toInt(&ok);
                if (ok && group != 0) {
                    item->SetRadioItem(true);
                    item->SetGroupIndex(group);
                    // One QActionGroup is kept per group number, created on first use as a child
                    // of the submenu. ExclusiveOptional allows a group to end with no item ticked,
                    // which happens when a ticked condition is switched off.
                    QActionGroup *&g = groups[group];
                    if (!g) {
                        g = new QActionGroup(sub);
                        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                    }
                    g->addAction(item);
                }
            }
            sub->addAction(item);
        }
        // The submenu is disabled when every condition was left out for its '$'.
        sub->menuAction()->setEnabled(!sub->actions().isEmpty());
        const QList<QAction *> items = menu->actions();
        // The submenu goes before the menu's second action, just under the first item present at
        // this point. value(1) returns nullptr when the menu has fewer than two actions, and
        // insertMenu then appends it.
        menu->insertMenu(items.value(1), sub);
    }

    // Visible columns, with the columns of a title group in a submenu of their own.
    if (AGrid->IndicatorTitleShowsVisibleColumns) {
        // The one shared menu is cleared on every build, so it lists only this grid's columns.
        QMenu *shared = DBGridEhVisibleColumnsIndicatorMenuItem();
        shared->clear();
        shared->setTitle(QStringLiteral("Видимые колонки"));
        menu->addMenu(shared);
        // Column items are parented to the popup menu rather than to the shared menu. Each click
        // goes to ColumnItemClick.
        auto columnItem = [&](const QString &caption) {
            auto *i = new TkwColumnEhMenuItem(caption, menu);
            i->SetGrid(AGrid);
            i->OnClick = [this](QObject *sender) { ColumnItemClick(sender); };
            return i;
        };
        // A caption without '|' becomes a plain check item. A caption of the form "Группа|Поле"
        // goes under one group item per text before the bar, matched case-insensitively and
        // ignoring '&'. Columns with an empty caption are skipped.
        for (TColumnEh *col : AGrid->Columns().toList()) {
            const QString T = col->TitleCaption();
            if (T.isEmpty())
                continue;
            const int bar = int(T.indexOf(QLatin1Char('|')));
            const QString key = bar >= 0 ? T.left(bar).trimmed() : QString();
            TkwColumnEhMenuItem *item = nullptr;
            // Only column-less items, the groups, are searched. A plain column whose caption
            // equals a group's text therefore never takes in group members.
            if (bar >= 0)
                for (QAction *a : shared->actions()) {
                    auto *ci = qobject_cast<TkwColumnEhMenuItem *>(a);
                    if (ci && !ci->Column() && stripHotkey(ci->text()).compare(key, Qt::CaseInsensitive) == 0) {
                        item = ci;
                        break;
                    }
                }
            // A new item starts without text. Its tooltip keeps the trimmed group key.
            if (!item) {
                item = columnItem(QString());
                item->setToolTip(key);
                shared->addAction(item);
            }
            if (bar < 0) {
                item->SetColumn(col);
                item->setText(T);
                item->SetChecked(col->Visible());
                continue;
            }
            // Example: "Коды|цикл" and "Коды|компонент" both go under one "Коды" item. Its submenu
            // gets "Все поля", a separator, then "цикл" and "компонент". ColumnItemClick relies on
            // those first two entries when it starts at index 2.
            item->setText(T.left(bar));
            QMenu *groupMenu = item->SubMenu();
            groupMenu->setTitle(item->text());
            if (groupMenu->actions().isEmpty()) {
                TkwColumnEhMenuItem *all = columnItem(QStringLiteral("Все поля"));
                all->SetChecked(true);
                all->SetDefault(true);
                groupMenu->addAction(all);
                groupMenu->setDefaultAction(all);
                groupMenu->addAction(columnItem(QStringLiteral("-")));
            }
            // The member's text is what follows the first bar, cut to 255 characters. Its tooltip
            // keeps the whole caption.
            TkwColumnEhMenuItem *sub = columnItem(T.mid(bar + 1).left(255));
            sub->SetColumn(col);
            sub->SetChecked(col->Visible());
            sub->setToolTip(T);
            groupMenu->addAction(sub);
            // "Все поля" starts ticked and is unticked as soon as any member column is hidden.
            if (!col->Visible())
                static_cast<TkwColumnEhMenuItem *>(groupMenu->actions().first())->SetChecked(false);
        }
    }
}

void TkwDBGridEhCenter::DefaultFillSTFilterListCommandValues(TDBGridEh *, TColumnEh *, QStringList &) {
    // The grid library's own values stay as they are.
}

// Searches the direct children of the grid's parent for a toolbar whose kwNavigatorFor property
// points at this grid, as NavigatorClick sets it. When several match, the last child found is
// returned.
QToolBar *TkwDBGridEhCenter::TopToolbar(TDBGridEh *AGrid) const {
    if (!AGrid || !AGrid->parentWidget())
        return nullptr;
    QToolBar *found = nullptr;
    for (QObject *o : AGrid->parentWidget()->children())
        if (auto *tb = qobject_cast<QToolBar *>(o))
            if (tb->property("kwNavigatorFor").value<QObject *>() == AGrid)
                found = tb;
    return found;
}

// A column item toggles its column's visibility. Its tick is left alone here, and the next menu
// build reads Visible() again.
void TkwDBGridEhCenter::ColumnItemClick(QObject *Sender) {
    auto *item = qobject_cast<TkwColumnEhMenuItem *>(Sender);
    if (!item)
        return;
    if (TColumnEh *col = item->Column()) {
        // The last visible column cannot be hidden this way.
        if (col->Visible() && col->Grid()->VisibleColumnCount() < 2)
            return;
        col->SetVisible(!col->Visible());
        return;
    }
    // Of the column-less items, only a group's "Все поля" acts. Group items and separators do
    // nothing.
    if (!item->Default())
        return;
    item->SetChecked(!item->Checked());
    QMenu *owner = nullptr;
    // The submenu that holds the item is the first QMenu among the item's associated objects.
    for (QObject *o : item->associatedObjects())
        if ((owner = qobject_cast<QMenu *>(o)))
            break;
    if (!owner)
        return;
    const QList<QAction *> siblings = owner->actions();
    // Index 0 is "Все поля" itself and index 1 the separator, so the members start at 2. Each
    // member's tick and column follow the new tick of "Все поля". Unticking it hides every member
    // column without the last-visible-column check above.
    for (int i = 2; i < siblings.size(); ++i)
        if (auto *s = qobject_cast<TkwColumnEhMenuItem *>(siblings.at(i))) {
            s->SetChecked(item->Checked());
            if (TColumnEh *c = s->Column())
                c->SetVisible(item->Checked());
        }
}

// The condition is looked up by the item's tooltip, which holds the full name, because the visible
// text may have lost its '|' suffix.
void TkwDBGridEhCenter::ConditionClick(QObject *Sender) {
    auto *item = qobject_cast<TDBGridEhMenuItem *>(Sender);
    TDBGridEh *grid = gridOf(Sender);
    TpFIBDataSet *ds = grid ? grid->DataSet() : nullptr;
    if (!item || !ds)
        return;
    TFIBCondition *cond = ds->conditions().find(item->toolTip());
    if (!cond)
        return;
    // A condition about to be switched off also switches the totals off.
    if (cond->enabled) {
        grid->SetSumListActive(false);
        grid->SetFooterRowCount(0);
    }
    // disableControls and enableControls bracket the change of the flag, and the grid's wait
    // cursor is restored before enableControls runs.
    ds->disableControls();
    {
        GridCursor cursor(grid);
        cond->enabled = !cond->enabled;
    }
    ds->enableControls();
    item->SetChecked(cond->enabled);
    // For a radio item, every other item of the same group in the same submenu is unticked and its
    // condition switched off. This happens whether the clicked item was switched on or off.
    if (item->GroupIndex() != 0) {
        QMenu *owner = nullptr;
        for (QObject *o : item->associatedObjects())
            if ((owner = qobject_cast<QMenu *>(o)))
                break;
        if (owner)
            for (QAction *a : owner->actions()) {
                auto *other = qobject_cast<TDBGridEhMenuItem *>(a);
                if (!other || other == item || other->GroupIndex() != item->GroupIndex())
                    continue;
                other->SetChecked(false);
                if (TFIBCondition *oc = ds->conditions().find(other->toolTip()))
                    oc->enabled = false;
            }
    }
    // applyConditions runs once, after all flags are set. A std::exception from it becomes a
    // message asking the user to re-read the data, instead of propagating.
    try {
        ds->applyConditions(true);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Ошибка повторного открытия данных. Перечитайте данные."), grid);
    }
}

// The single shared print component is pointed at the clicked grid on every call, so the preview
// always shows that grid.
void TkwDBGridEhCenter::PreviewClick(QObject *Sender) {
    TDBGridEh *grid = gridOf(Sender);
    if (!grid)
        return;
    TPrintDBGridEh *print = PrintDBGridEh1();
    print->SetDBGridEh(grid);
    print->Preview();
}

void TkwDBGridEhCenter::DialogEdit(QObject *Sender) {
    if (TDBGridEh *grid = gridOf(Sender))
        TkwEditDialog::EditGridRecord(grid);
}

void TkwDBGridEhCenter::RecordHistoryClick(QObject *Sender) {
    if (TDBGridEh *grid = gridOf(Sender))
        TfrmRecordHistory::ShowFor(grid);
}

// Flips the item's tick and shows or hides the grid's filter row to match, forcing local
// filtering. The dataset's filtered state follows the row's visibility, and switching it off also
// clears the filter values.
void TkwDBGridEhCenter::FilterClick(QObject *Sender) {
    auto *item = qobject_cast<TDBGridEhMenuItem *>(Sender);
    TDBGridEh *grid = gridOf(Sender);
    if (!item || !grid)
        return;
    item->SetChecked(!item->Checked());
    grid->STFilter().Local = true;
    grid->SetSTFilterVisible(item->Checked());
    TpFIBDataSet *ds = grid->DataSet();
    if (!ds)
        return;
    ds->setFiltered(grid->STFilter().Visible);
    if (!ds->filtered())
        grid->ClearFilter();
}

// One string of "description|mask" pairs, which ExportNameFilters turns into Qt filters. Its order
// fixes the 1-based indexes used by ExportFileNameFor and ExportGrid: 1 text, 2 CSV, 3 HTML, 4
// RTF, 5 Excel.
QString TkwDBGridEhCenter::ExportFilter() {
    return QStringLiteral("Текстовый файл (*.txt)|*.TXT|Данные, разделённые запятыми (*.csv)|*.CSV|HTML файл (*.htm)|*.HTM|"
                          "Rich Text Format (*.rtf)|*.RTF|Книга Microsoft Excel  (*.xls)|*.XLS");
}

QStringList TkwDBGridEhCenter::ExportNameFilters() {
    // The descriptions of the pairs "description|mask": each already names its mask.
    const QStringList parts = ExportFilter().split(QLatin1Char('|'));
    QStringList filters;
    // Example: the pairs give "Текстовый файл (*.txt)", then "Данные, разделённые запятыми
    // (*.csv)" and so on, five filters in all. A trailing unpaired part would be dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i);
    return filters;
}

// The grid's tooltip names the file, and without one the default name is used. The .rtf extension
// matches the filter ExportClick preselects.
QString TkwDBGridEhCenter::ExportFileName(TDBGridEh *AGrid) {
    const QString hint = AGrid ? AGrid->toolTip() : QString();
    return hint.isEmpty() ? QStringLiteral("Данные.rtf") : hint + QStringLiteral(".rtf");
}

QString TkwDBGridEhCenter::ExportFileNameFor(const QString &fileName, int filterIndex) {
    static const char *ext[] = {".txt", ".csv", ".htm", ".rtf", ".xls"};
    // Indexes outside 1..5 are clamped, so 0 gives ".txt" and 9 gives ".xls".
    const QString e = QString::fromLatin1(ext[std::clamp(filterIndex, 1, 5) - 1]);
    // The extension is replaced only when the last dot comes after the last '/'. With filter 2,
    // "/tmp/a.b/Данные" keeps its dots and gets ".csv" appended, while "/tmp/Данные.doc" becomes
    // "/tmp/Данные.csv".
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    return (dot > slash ? fileName.left(dot) : fileName) + e;
}

// Index 4 and every value other than 1, 2, 3 and 5 export RTF. The third argument, true, is passed
// as is to the library's save function.
void TkwDBGridEhCenter::ExportGrid(TDBGridEh *AGrid, const QString &fileName, int filterIndex) {
    switch (filterIndex) {
    case 1: SaveDBGridEhToExportFile<TDBGridEhExportAsText>(AGrid, fileName, true); break;
    case 2: SaveDBGridEhToExportFile<TDBGridEhExportAsCSV>(AGrid, fileName, true); break;
    case 3: SaveDBGridEhToExportFile<TDBGridEhExportAsHTML>(AGrid, fileName, true); break;
    case 5: SaveDBGridEhToExportFile<TDBGridEhExportAsXLS>(AGrid, fileName, true); break;
    default: SaveDBGridEhToExportFile<TDBGridEhExportAsRTF>(AGrid, fileName, true); break;
    }
}

void TkwDBGridEhCenter::ExportClick(QObject *Sender) {
    // A QPointer, because the modal dialog runs its own event loop in which the grid could be
    // destroyed. The check after exec relies on that.
    QPointer<TDBGridEh> grid = gridOf(Sender);
    if (!grid)
        return;
    QFileDialog dlg(grid->window());
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setWindowTitle(QStringLiteral("Экспорт"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = ExportNameFilters();
    dlg.setNameFilters(filters);
    // Filter 3 is the fourth one, RTF, which matches the default index of 4 and the default ".rtf"
    // name.
    dlg.selectNameFilter(filters.value(3));
    dlg.selectFile(ExportFileName(grid));
    if (dlg.exec() != QDialog::Accepted || !grid || dlg.selectedFiles().isEmpty())
        return;
    // The dialog may show a filter with its blanks simplified.
    int index = 4;
    for (int i = 0; i < filters.size(); ++i)
        if (filters.at(i).simplified() == dlg.selectedNameFilter().simplified())
            index = i + 1;
    const QString chosen = dlg.selectedFiles().first();
    const QString fileName = ExportFileNameFor(chosen, index);
    // The dialog asked about the name as typed; a different existing file is not replaced unasked.
    if (fileName != chosen && QFileInfo::exists(fileName) &&
        !Confirm(QStringLiteral("Файл \"%1\" уже существует. Заменить?").arg(QFileInfo(fileName).fileName()), grid))
        return;
    // When the dataset is open, it is moved to its first record before the export.
    if (TpFIBDataSet *ds = grid->DataSet())
        if (ds->active())
            ds->first();
    ExportGrid(grid, fileName, index);
    // Asked only after ExportGrid has returned. A yes opens the file with the program the system
    // associates with it.
    if (Confirm(QStringLiteral("Экспорт успешно завершен. Открыть файл?"), grid))
        ShellOpen(fileName);
}

// The tick follows what the grid reports after the change, not the requested value.
void TkwDBGridEhCenter::AutoWidthClick(QObject *Sender) {
    auto *item = qobject_cast<TDBGridEhMenuItem *>(Sender);
    TDBGridEh *grid = gridOf(Sender);
    if (!item || !grid)
        return;
    grid->SetAutoFitColWidths(!grid->AutoFitColWidths());
    item->SetChecked(grid->AutoFitColWidths());
}

void TkwDBGridEhCenter::TitleShowing(QObject *) {}

// Works as a toggle. An existing navigator toolbar for this grid is deleted, together with the
// navigator that addWidget made its child. Otherwise a new toolbar is made.
void TkwDBGridEhCenter::NavigatorClick(QObject *Sender) {
    TDBGridEh *grid = gridOf(Sender);
    if (!grid || !grid->parentWidget())
        return;
    if (QToolBar *tb = TopToolbar(grid)) {
        delete tb;
        return;
    }
    QWidget *parent = grid->parentWidget();
    auto *tb = new QToolBar(parent);
    tb->setObjectName(QStringLiteral("NavigatorToolBar"));
    // TopToolbar finds the toolbar again through this property, and the menu derives its tick from
    // it.
    tb->setProperty("kwNavigatorFor", QVariant::fromValue<QObject *>(grid));
    tb->setMovable(false);
    tb->setFloatable(false);
    auto *nav = new TDBNavigator(parent);
    nav->setObjectName(QStringLiteral("DBNavigator"));
    nav->SetFlat(true);
    nav->setFixedWidth(200);
    nav->SetDataSource(grid->DataSource());
    tb->addWidget(nav);
    // Aligned at the top of the grid's parent.
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout()); box && (box->direction() == QBoxLayout::TopToBottom)) {
        box->insertWidget(0, tb);
    } else {
        tb->setGeometry(0, 0, parent->width(), tb->sizeHint().height());
        tb->raise();
    }
    tb->show();
}

// The wait cursor is restored when the scope ends, even if reopenLocate throws. The exception then
// reaches Click, which shows it.
void TkwDBGridEhCenter::ReopenClick(QObject *Sender) {
    TDBGridEh *grid = gridOf(Sender);
    TpFIBDataSet *ds = grid ? grid->DataSet() : nullptr;
    if (!ds)
        return;
    WaitCursor cursor;
    // Back on the record with the same key (AutoUpdateOptions.KeyFields, or the first field).
    ds->reopenLocate();
}

// Every record is fetched before the totals are switched, so the sums cover the whole dataset. A
// missing dataset is turned into an exception so that one message handles both failures.
void TkwDBGridEhCenter::FooterClick(QObject *Sender) {
    TDBGridEh *grid = gridOf(Sender);
    if (!grid)
        return;
    GridCursor cursor(grid);
    try {
        TpFIBDataSet *ds = grid->DataSet();
        if (!ds)
            throw std::runtime_error("no dataset");
        ds->fetchAll();
        const bool on = !grid->SumList().Active;
        grid->SetSumListActive(on);
        grid->SetFooterRowCount(on ? 1 : 0);
        // Restored before any message box appears. The destructor's second restore changes
        // nothing.
        cursor.restore();
    } catch (const std::exception &) {
        cursor.restore();
        ShowMessage(QStringLiteral("Не удалось переключить режим суммирования"), grid);
    }
}

void TkwDBGridEhCenter::SortLocalClick(QObject *Sender) {
    if (TDBGridEh *grid = gridOf(Sender))
        grid->SetSortLocal(!grid->SortLocal());
}

// Hiding the panel also cancels its search filter. The new state is written under the grid's own
// settings section.
void TkwDBGridEhCenter::SearchPanelClick(QObject *Sender) {
    TDBGridEh *grid = gridOf(Sender);
    if (!grid)
        return;
    const bool on = !grid->SearchPanel().Enabled;
    grid->SetSearchPanelEnabled(on);
    if (!on)
        grid->CancelSearchFilter();
    programSettings().WriteBool(grid->gridSectionName(), QStringLiteral("Панель поиска"), on);
}

void TkwDBGridEhCenter::OptionsClick(QObject *Sender) {
    if (TDBGridEh *grid = gridOf(Sender))
        ShowGridOptions(grid);
}

// ---------------------------------------------------------------------------------------------
// Installation

namespace {

// Runs as a Qt post routine while the application object is being destroyed. The library's centre
// is reset to null only if it is still this one, and only then is the object deleted. The shared
// visible-columns menu is deleted as well.
void finalizeCentre() {
    if (g_center) {
        if (DBGridEhCenter() == g_center)
            SetDBGridEhCenter(nullptr);
        delete g_center;
        g_center = nullptr;
    }
    delete g_visibleColumns;
}

} // namespace

// Later calls return at once because g_center is already set. The replaced centre is deleted
// unless its exact type is TDBGridEhCenter; typeid makes any derived centre count as another one.
void InstallKwDBGridEhCenter() {
    if (g_center)
        return;
    g_center = new TkwDBGridEhCenter;
    TDBGridEhCenter *previous = SetDBGridEhCenter(g_center);
    // The grid library's built-in centre is a static object of its own; any other is freed.
    if (previous && previous != g_center && typeid(*previous) != typeid(TDBGridEhCenter))
        delete previous;
    // Creates the shared print component now, rather than on the first preview.
    PrintDBGridEh1();
    // Grids call this procedure to edit a record, so they open the same dialog as the menu's
    // dialog-edit command.
    SetEditGridRecordProc([](TDBGridEh *grid) { TkwEditDialog::EditGridRecord(grid); });
    qAddPostRoutine(finalizeCentre);
}

// Null before InstallKwDBGridEhCenter has run and after the post routine has freed the centre.
TkwDBGridEhCenter *KwDBGridEhCenter() {
    return g_center;
}
