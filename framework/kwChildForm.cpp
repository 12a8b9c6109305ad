/*
 * Base of the module windows: it makes the dataset actions shared by module windows (insert, post,
 * delete, clone, document), a grid pop-up menu carrying them, and on preparation hosts the window
 * in the main window's MDI area, opens its datasets under role conditions and sets up each grid's
 * look, handlers and saved column layout. The actions act on the grid that has the focus, or else
 * the grid the pop-up menu last opened for, and their keys are taken before the application's
 * shortcuts. Closing through the window or its MDI frame first asks each pending-changes panel,
 * then runs the close once. Free functions decide per user which conditions are on and word the
 * status-bar notes about new records.
 */
#include "kwChildForm.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "kwPendingChanges.h"
#include "kwUtils.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "tag.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabWidget>

#include <memory>
#include <utility>

namespace {

// A function-local static holds the one record-editing callback of the process, set by
// SetEditGridRecordProc; until then it is empty and EditGridRecord does nothing.
TEditGridRecordProc &editGridRecordProc() {
    static TEditGridRecordProc proc;
    return proc;
}

// A standard dataset action of the window: acts on the dataset of the focused grid.
TAction *makeAction(QWidget *owner, const QString &name, const QString &caption, const QString &hint,
                    const QKeySequence &shortcut, const QString &category) {
    auto *a = new TAction(name, caption, owner);
    a->setObjectName(name);
    a->SetCategory(category);
    if (!hint.isEmpty())
        a->setToolTip(hint);
    a->setShortcut(shortcut);
    // The shortcut works only inside this window and its children, so several open module windows
    // do not compete for Insert or Ctrl+S.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

} // namespace

void SetEditGridRecordProc(TEditGridRecordProc proc) {
    editGridRecordProc() = std::move(proc);
}

void EditGridRecord(TDBGridEh *grid) {
    if (editGridRecordProc())
        editGridRecordProc()(grid);
}

// Closing frees the window; the common actions exist from construction on, before any preparation.
TkwChildForm::TkwChildForm(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    createCommonActions();
}

TkwChildForm::~TkwChildForm() = default;

void TkwChildForm::createCommonActions() {
    const QString ds = QStringLiteral("Dataset");
    DatasetInsert1 = makeAction(this, QStringLiteral("DatasetInsert1"), QStringLiteral("&Вставить запись"),
                                QStringLiteral("Вставить новую запись"), QKeySequence(Qt::Key_Insert), ds);
    DatasetPost1 = makeAction(this, QStringLiteral("DatasetPost1"), QStringLiteral("Подтвердить"),
                              QStringLiteral("Подтвержить изменения данных"), QKeySequence(Qt::CTRL | Qt::Key_S), ds);
    DatasetDelete1 = makeAction(this, QStringLiteral("DatasetDelete1"), QStringLiteral("Удалить"),
                                QStringLiteral("Удалить запись"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), ds);
    aClonRecord = makeAction(this, QStringLiteral("aClonRecord"), QStringLiteral("Клонировать запись"), QString(),
                             QKeySequence(Qt::SHIFT | Qt::Key_Insert), ds);
    Документировать = makeAction(this, QStringLiteral("Документировать"), QStringLiteral("Документировать"), QString(),
                                 QKeySequence(Qt::CTRL | Qt::Key_D), QString());
    // The pop-up refresh and the key handling (actionForKey) go through this list; its order
    // decides which action wins when two share a key.
    CommonActionManager = {DatasetInsert1, DatasetPost1, DatasetDelete1, aClonRecord, Документировать};

    // Wraps an action body so that an exception is shown in a message over the window instead of
    // leaving the action.
    auto guarded = [this](auto fn) {
        return [this, fn](TAction *) {
            try {
                fn();
            } catch (const std::exception &e) {
                ShowException(e, this);
            }
        };
    };
    DatasetInsert1->OnExecute = guarded([this] {
        if (TDBGridEh *g = focusedGrid())
            g->InsertRecord();
    });
    DatasetInsert1->OnUpdate = [this](TAction *a) {
        TDBGridEh *g = focusedGrid();
        TpFIBDataSet *ds = g ? g->DataSet() : nullptr;
        // Insert is off while the dataset is already editing, so an unposted record is never left
        // behind by a second insert.
        a->setEnabled(ds && ds->active() && ds->canInsert() && !ds->isEditing());
    };
    DatasetPost1->OnExecute = guarded([this] {
        if (TDBGridEh *g = focusedGrid())
            g->PostRecord();
    });
    DatasetPost1->OnUpdate = [this](TAction *a) {
        TDBGridEh *g = focusedGrid();
        TpFIBDataSet *ds = g ? g->DataSet() : nullptr;
        a->setEnabled(ds && ds->isEditing());
    };
    DatasetDelete1->OnExecute = guarded([this] {
        if (TDBGridEh *g = focusedGrid())
            g->DeleteRecord();
    });
    DatasetDelete1->OnUpdate = [this](TAction *a) {
        TDBGridEh *g = focusedGrid();
        TpFIBDataSet *ds = g ? g->DataSet() : nullptr;
        a->setEnabled(ds && ds->active() && !ds->isEmpty() && ds->canDelete());
    };
    aClonRecord->OnExecute = guarded([this] { aClonRecordExecute(); });
    // The clone's update sets aClonRecord itself from the pop-up grid; with no pop-up grid or no
    // dataset it keeps its last state.
    aClonRecord->OnUpdate = [this](TAction *) { aClonRecordUpdate(); };
    // Документировать has no update handler, so it is never disabled.
    Документировать->OnExecute = guarded([this] { ДокументироватьExecute(); });

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    struct Item {
        const char *name;
        TAction *action;
    };
    const Item items[] = {{"commonInsert", DatasetInsert1},
                          {"commonPost", DatasetPost1},
                          {"commonDelete", DatasetDelete1},
                          {"commonCopy", aClonRecord},
                          {"miTitlesCopy", Документировать}};
    for (const Item &i : items) {
        GridPopupMenu->addAction(i.action);
        i.action->setProperty("menuItemName", QString::fromLatin1(i.name));
    }
    // Before showing, the grid that opened the menu becomes the pop-up grid and each common action
    // is re-evaluated; a component that is not a grid leaves the previous pop-up grid in place.
    connect(GridPopupMenu, &QMenu::aboutToShow, this, [this] {
        if (auto *g = qobject_cast<TDBGridEh *>(GridPopupMenu->property("PopupComponent").value<QObject *>()))
            m_popupGrid = g;
        for (TAction *a : CommonActionManager)
            a->Update();
    });
}

// The focused grid counts only when it lies in this window; otherwise the last pop-up grid is
// used, which may be null.
TDBGridEh *TkwChildForm::focusedGrid() const {
    if (TDBGridEh *g = GridOfControl(QApplication::focusWidget()))
        if (isAncestorOf(g))
            return g;
    return m_popupGrid;
}

QString TkwChildForm::GridSection(const TDBGridEh *grid) {
    return grid->gridSectionName();
}

// Example: class TfrmStaff with grid gridMain gives the section "TfrmStaff.gridMain"; windows of
// one class share a layout, and renaming the grid loses it.
QString TkwChildForm::LayoutSection(const TDBGridEh *grid) const {
    return QString::fromLatin1(metaObject()->className()) + QLatin1Char('.') + grid->objectName();
}

void TkwChildForm::SaveGridLayout(TDBGridEh *grid) {
    grid->SaveColumnsLayoutIni(programSettings(), LayoutSection(grid));
}

// Only column order, widths and sort markers come back from the saved layout.
void TkwChildForm::RestoreGridLayout(TDBGridEh *grid) {
    grid->RestoreColumnsLayoutIni(programSettings(), LayoutSection(grid),
                                  TRestoreColumnsParamEh::crpColIndexEh | TRestoreColumnsParamEh::crpColWidthsEh |
                                      TRestoreColumnsParamEh::crpSortMarkerEh);
}

void TkwChildForm::PrepareChildForm() {
    // 1. Caption and hint cleared; tooltips on.
    setWindowTitle(QString());
    setToolTip(QString());
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // 2. An MDI child of the main window, maximised.
    if (frmMain && frmMain->mdiArea() && !parentWidget()) {
        QMdiSubWindow *sub = frmMain->mdiArea()->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->installEventFilter(this);
        sub->showMaximized();
    }
    // 3. The main window's grid font.
    if (frmMain)
        setFont(frmMain->GridFont());
    // 4. The bound action's caption.
    if (TAction *a = BoundAction(this)) {
        setWindowTitle(a->text());
        a->SetChecked(true);
    }
    // 5. Components in creation order: datasets first met, grids as they come.
    const QList<QObject *> all = findChildren<QObject *>();
    for (QObject *o : all)
        if (auto *ds = qobject_cast<TpFIBDataSet *>(o))
            prepareDataSet(ds);
    for (QObject *o : all)
        if (auto *g = qobject_cast<TDBGridEh *>(o))
            prepareGrid(g);
}

// When preparation or the module's FormCreate throws, the window is marked closed so no close
// handling runs, the window and its MDI frame are deleted and the exception goes on; the caller
// must not use w afterwards.
void TkwChildForm::Prepare(TkwChildForm *w) {
    try {
        w->PrepareChildForm();
        w->FormCreate();
    } catch (...) {
        auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        w->m_closed = true;
        delete w;
        delete frame;
        throw;
    }
}

// The first pending-changes panel that refuses stops the close; a window with no panels may always
// close.
bool TkwChildForm::FormCloseQuery() {
    for (TkwPendingChanges *p : findChildren<TkwPendingChanges *>())
        if (!p->CloseQuery())
            return false;
    return true;
}

void TkwChildForm::prepareDataSet(TpFIBDataSet *ds) {
    // Every dataset commits each posted change at once, except one whose changes wait for the
    // commit of its pending-changes panel.
    ds->setAutoCommit(!ds->property("kwPendingChanges").value<QObject *>());
    // A dataset the server does not let the role read stays empty, and its grids say so; the
    // rest of the window works.
    ds->setTolerateReadRefusal(true);
    // The watch is installed for every dataset, tagged ones too.
    WatchHiddenNewRecords(ds);
    // A dataset with a non-zero tag is left closed here.
    if (ds->tag() != 0)
        return;
    // The role's condition is switched on before the dataset opens, so that it is read once with
    // its conditions; a dataset whose connection opens only with it gets them applied afterwards.
    bool connectedBefore = false;
    try {
        // roleConditionSet returns true only when the connection was already open, so the second
        // pass below runs only for a dataset whose open made the connection.
        connectedBefore = roleConditionSet(ds);
        ds->open();
    } catch (const std::exception &) {
        // A dataset that cannot be opened stays closed; the window opens all the same.
    }
    if (connectedBefore)
        return;
    // Once connected by the open, the role condition can be looked up; the conditions are applied
    // again only when there are any.
    try {
        if (roleConditionSet(ds) && !ds->conditions().isEmpty())
            ds->applyConditions(true);
    } catch (const std::exception &) {
        // Like the opening: the dataset stays as it is.
    }
}

namespace {

// The name of the role's condition: the connection's role in capitals and "$".
QString roleConditionName(const TpFIBDatabase *db) { return db->roleName().toUpper() + QLatin1Char('$'); }

} // namespace

// The result tells whether the connection is open, not whether a condition was found; this
// function only switches a condition on, never off.
bool TkwChildForm::roleConditionSet(TpFIBDataSet *ds) {
    TpFIBDatabase *db = ds->database();
    if (!db || !db->connected())
        return false;
    if (TFIBCondition *c = ds->conditions().find(roleConditionName(db)))
        if (UserConditionOn(db, c->name))
            c->enabled = true;
    return true;
}

// Only two names can be on: the faculty condition, which needs a department above zero for the
// current user and gives it as FAK, and the role condition, on for every user except SYSDBA in any
// letter case. Any other name, or no connection, gives false.
bool UserConditionOn(TpFIBDatabase *db, const QString &name, QVariantMap *params) {
    if (!db || !db->connected())
        return false;
    if (name == QString::fromUtf8(kFacultyCondition)) {
        const int faculty = DepartmentOfUser(CurrentDbUser());
        if (faculty <= 0)
            return false;
        if (params)
            params->insert(QStringLiteral("FAK"), faculty);
        return true;
    }
    return name == roleConditionName(db) && db->userName().toUpper() != QLatin1String("SYSDBA");
}

// Role conditions, whose names hold "$", are not named; a name with a bar is shown up to it.
// Example: enabled "Active|STATE=1" alone gives «Active» after the singular word, two such names
// the plural.
QString HiddenNewRecordText(const TpFIBDataSet &ds) {
    QStringList names;
    for (const TFIBCondition &c : ds.conditions())
        if (c.enabled && !c.name.contains(QLatin1Char('$'))) {
            const int bar = int(c.name.indexOf(QLatin1Char('|')));
            names << QStringLiteral("«%1»").arg(bar >= 0 ? c.name.left(bar) : c.name);
        }
    if (names.isEmpty())
        return QStringLiteral("Новая запись сохранена, но не показана: она не отвечает отбору записей окна.");
    return QStringLiteral("Новая запись сохранена, но не показана: её скрывает %1 %2. Снимите его в меню сетки "
                          "«Условия», чтобы увидеть запись.")
        .arg(names.size() == 1 ? QStringLiteral("условие") : QStringLiteral("условия"), names.join(QStringLiteral(", ")));
}

QString UntouchedNewRecordText() {
    return QStringLiteral("Новая запись не сохранена: в неё ничего не вводили, в ней были только значения по "
                          "умолчанию. Чтобы сохранить такую запись, измените в ней любое поле или нажмите «Сохранить».");
}

void TkwChildForm::WatchHiddenNewRecords(TpFIBDataSet *ds) {
    // A new record left untouched goes away; the status bar says so, so that nobody takes it for stored.
    connect(ds, &TpFIBDataSet::untouchedInsertDiscarded, this, [] {
        if (frmMain)
            frmMain->statusBar()->showMessage(UntouchedNewRecordText());
    });
    // A record inserted and posted that is no longer among the rows once the handlers of its
    // post have run (a re-read under the dataset's conditions) is told in the status bar.
    auto inserting = std::make_shared<bool>(false);
    // The module's own BeforePost and AfterPost are kept and called inside the new ones, so
    // installing the watch loses neither.
    auto before = std::move(ds->BeforePost);
    ds->BeforePost = [inserting, before](TpFIBDataSet &d) {
        *inserting = d.state() == TpFIBDataSet::State::Insert;
        if (before)
            before(d);
    };
    auto after = std::move(ds->AfterPost);
    ds->AfterPost = [this, inserting, after](TpFIBDataSet &d) {
        // The flag is reset here, so a later post of an edit is not taken for an insert.
        const bool inserted = std::exchange(*inserting, false);
        // Key values are read before the module's AfterPost, which may re-read the rows. Example:
        // KeyFields "ID;YEAR" gives two values, found again with findRow after the handlers.
        const QString keyFields = d.autoUpdateOptions().KeyFields;
        QVariantList keys;
        if (inserted && !keyFields.isEmpty())
            for (const QString &k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (TFIBField *f = d.findField(k.trimmed()))
                    keys << f->value();
        if (after)
            after(d);
        // No note when there are no keys, when a key field was not found (fewer values than names)
        // or when the dataset is closed.
        if (keys.isEmpty() || keys.size() != keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts).size() || !d.active())
            return;
        if (d.findRow(keyFields, keys) >= 0)
            return;
        const QString text = HiddenNewRecordText(d);
        if (frmMain)
            frmMain->statusBar()->showMessage(text);
        emit hiddenNewRecord(&d, text);
    };
}

// Colours alternate by record number: odd RecNo takes the Odd colour. A read-only column or field,
// or a calculated one, wins over a visible filter row, which wins over the plain colours; any
// exception keeps the colour.
void TkwChildForm::BaseGridCellParams(TDBGridEh &grid, TCellParamsEh &p, TColumnEh *column) {
    try {
        const TGridColors &c = GridColors();
        const bool odd = p.RecNo % 2 == 1;
        TFIBField *f = column->Field();
        const bool readOnly = column->ReadOnly() || (f && (f->readOnly() || f->isCalculated()));
        if (readOnly)
            p.Background = odd ? c.ReadOnlyOdd : c.ReadOnlyEven;
        else if (grid.STFilter().Visible)
            p.Background = odd ? c.FilterOdd : c.FilterEven;
        else
            p.Background = odd ? c.InfoOdd : c.InfoEven;
    } catch (...) {
        // The colour stays as it was.
    }
}

void TkwChildForm::RowDetailPanelShow(TDBGridEh &grid, bool &canShow) {
    TpFIBDataSet *ds = grid.DataSet();
    if (!ds) {
        canShow = false;
        return;
    }
    // An unposted insert is offered for posting first; declining it leaves the dataset in insert,
    // so the panel stays shut.
    if (ds->state() == TpFIBDataSet::State::Insert &&
        Confirm(QStringLiteral("Новая запись не подтверждена. Подтвердить?"), this))
        ds->post();
    // The panel shows only in browse state, never while a record is in insert or edit.
    canShow = ds->state() == TpFIBDataSet::State::Browse;
    if (!canShow)
        return;
    QWidget *data = grid.RowDetailPanel().Control();
    if (!data)
        return;
    for (QObject *child : data->children()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(child)) {
            // Grids of this window standing on a page of the panel's tab widget get their saved
            // layout back, as do grids placed directly in the panel.
            for (TDBGridEh *g : findChildren<TDBGridEh *>())
                if (g->parentWidget() && tabs->indexOf(g->parentWidget()) >= 0)
                    RestoreGridLayout(g);
        } else if (auto *g = qobject_cast<TDBGridEh *>(child)) {
            RestoreGridLayout(g);
        }
    }
}

void TkwChildForm::prepareGrid(TDBGridEh *grid) {
    TRegIniFile &ini = programSettings();
    const QString section = GridSection(grid);
    // 1. Multi-level titles, memo text, indicator title button, title buttons by default.
    grid->SetUseMultiTitle(true);
    grid->DrawMemoText = true;
    grid->IndicatorTitleButton = true;
    grid->IndicatorTitleDropdown = true;
    grid->ColumnDefTitleButton = true;
    // 2. "Caption - description" titles: the description becomes the hint.
    for (TColumnEh *c : grid->Columns().toList()) {
        const QString cap = c->Title().Caption;
        // Example: "Name - full name" gives p = 5; the hint becomes " full name" with its leading
        // space, the caption "Name" (the space before the dash dropped). A caption starting with
        // "- " becomes empty.
        const int p = int(cap.indexOf(QStringLiteral("- ")));
        if (p >= 0) {
            c->Title().Hint = cap.mid(p + 1);
            c->Title().Caption = cap.left(std::max(0, p - 1));
        }
    }
    // 3. The record pop-up menu.
    if (!grid->PopupMenu)
        grid->PopupMenu = GridPopupMenu;
    // 4. Flat lines.
    grid->FlatLines = ini.ReadBool(QStringLiteral("Сетки"), QStringLiteral("Плоские"), true);
    // 5. The main window's font.
    if (frmMain)
        grid->setFont(frmMain->GridFont());
    // 6. Row-detail panels can be resized.
    if (grid->RowDetailPanel().Active)
        grid->RowDetailPanel().VertSizing = true;
    // 7. Local sorting; the extra panel of the horizontal scroll bar.
    grid->SetSortLocal(true);
    grid->SetHorzScrollBarExtraPanelVisible(true);
    // 8. Footers.
    grid->FooterColor = QApplication::palette().color(QPalette::Button);
    QFont ff = grid->font();
    ff.setBold(true);
    grid->FooterFont = ff;
    // 9. The saved layout.
    RestoreGridLayout(grid);
    // 10. Sort marking and row highlighting.
    grid->AutoSortMarking = true;
    grid->MultiSortMarking = true;
    grid->RowHighlight = true;
    // 11. Handlers, where the module has none.
    if (!grid->GetCellParams && Tag(grid) == 0)
        grid->GetCellParams = [](TDBGridEh &g, TColumnEh *col, TCellParamsEh &p) { BaseGridCellParams(g, p, col); };
    if (!grid->OnGetBtnParams)
        grid->OnGetBtnParams = [](TDBGridEh &, TColumnEh *col, TTitleParamsEh &p) {
            TFIBField *f = col->Field();
            if (f && f->required())
                p.Font.setBold(true);
        };
    // The double-click dialog is on unless the grid's own section says "Диалог" is false.
    if (!grid->OnDblClick && ini.ReadBool(section, QStringLiteral("Диалог"), true))
        grid->OnDblClick = [](TDBGridEh &g) { EditGridRecord(&g); };
    if (!grid->OnRowDetailPanelShow)
        grid->OnRowDetailPanelShow = [this](TDBGridEh &g, bool &canShow) { RowDetailPanelShow(g, canShow); };
    // 12. Search panel.
    grid->SetSearchPanelEnabled(ini.ReadBool(section, QStringLiteral("Панель поиска"), false));
    // 13. The layout is saved on every change while the grid is showing.
    QPointer<TDBGridEh> gp(grid);
    // The grid is re-checked through the pointer, and only a visible grid writes its layout, so
    // changes while hidden are not saved.
    auto save = [this, gp](TDBGridEh &) {
        if (gp && gp->isVisible())
            SaveGridLayout(gp);
    };
    grid->OnColumnMoved = save;
    grid->OnColWidthsChanged = save;
    grid->viewport()->update();
}

// The clone acts on the pop-up grid, not the focused one; the key fields are cleared only when the
// user confirms.
void TkwChildForm::aClonRecordExecute() {
    TDBGridEh *g = m_popupGrid;
    TpFIBDataSet *ds = g ? g->DataSet() : nullptr;
    if (!ds)
        return;
    ds->cloneRecord();
    if (Confirm(QStringLiteral("Очистить ключевые поля?"), this))
        for (const QString &k : fib::splitFieldNames(ds->autoUpdateOptions().KeyFields))
            if (TFIBField *f = ds->findField(k))
                f->clear();
}

void TkwChildForm::aClonRecordUpdate() {
    TDBGridEh *g = m_popupGrid;
    TpFIBDataSet *ds = g ? g->DataSet() : nullptr;
    if (!ds)
        return;
    // Enabled only when the dataset can insert, the grid allows insert and the dataset's update
    // kinds include insert.
    aClonRecord->setEnabled(ds->canInsert() && g->AllowInsert && (ds->allowedUpdateKinds() & TUpdateKind::ukInsert));
}

// Lines end in "\r". Example: columns "Address|City", "Address|Street", "Phone" give "+
// *Address*\r\t- *City* - …", then "\t- *Street* - …", then "- *Phone* - …" with no tab, since a
// column without a bar has group "**". A required field's item gets an extra pair of stars.
QString TkwChildForm::GridMarkdown(TDBGridEh *grid) {
    // An empty tooltip is replaced by the grid's object name for good, not only for this text.
    if (grid->toolTip().isEmpty())
        grid->setToolTip(grid->objectName());
    const QString hint = grid->toolTip();
    QString text = QStringLiteral("#%1\r\r![%2](%3.png)\r\r").arg(hint, hint, grid->objectName());
    QString previous;
    for (TColumnEh *c : grid->Columns().toList()) {
        const QString cap = c->Title().Caption.isEmpty() ? c->TitleCaption() : c->Title().Caption;
        const int bar = int(cap.indexOf(QLatin1Char('|')));
        const QString group = QLatin1Char('*') + (bar >= 0 ? cap.left(bar) : QString()) + QLatin1Char('*');
        QString item = QLatin1Char('*') + (bar >= 0 ? cap.mid(bar + 1) : cap) + QLatin1Char('*');
        TFIBField *f = c->Field();
        if (f && f->required())
            item = QLatin1Char('*') + item + QLatin1Char('*');
        QString line = QStringLiteral("- ") + item + QStringLiteral(" - ") + c->Title().Hint + QLatin1Char('\r');
        if (group == previous)
            line = QLatin1Char('\t') + line;
        if (group != QLatin1String("**") && group != previous) {
            line = QStringLiteral("+ ") + group + QStringLiteral("\r\t") + line;
            previous = group;
        }
        text += line;
    }
    return text;
}

void TkwChildForm::ДокументироватьExecute() {
    TDBGridEh *grid = m_popupGrid;
    if (!grid)
        return;
    const QString text = GridMarkdown(grid);
    const QPixmap pm = grid->grab();
    // The picture goes to a help folder beside the current folder, named after the grid. A missing
    // folder or a failed save throws; the guarded action shows it, and the clipboard is left
    // untouched.
    const QString file = QDir::current().filePath(QStringLiteral("../help/") + grid->objectName() + QStringLiteral(".png"));
    if (!QDir(QDir::current().filePath(QStringLiteral("../help"))).exists() || !pm.save(file, "PNG"))
        throw std::runtime_error(QStringLiteral("Не удалось записать файл \"%1\"").arg(QDir::cleanPath(file)).toStdString());
    QApplication::clipboard()->setText(text);
    ShowMessage(QStringLiteral("Описания полей скопированы в буфер обмена"), this);
}

// The close runs once, whether it came through the window or its MDI frame; a failure to record
// the closed state is ignored.
void TkwChildForm::DoClose() {
    if (m_closed)
        return;
    m_closed = true;
    FormClose();
    try {
        MarkModuleWindowClosed(this);
    } catch (...) {
        // Writing the closed state may fail silently.
    }
}

// The first action of the common list whose non-empty shortcut matches the key exactly.
TAction *TkwChildForm::actionForKey(const QKeyEvent *e) const {
    const QKeySequence key(e->keyCombination());
    for (TAction *a : CommonActionManager)
        if (!a->shortcut().isEmpty() && a->shortcut().matches(key) == QKeySequence::ExactMatch)
            return a;
    return nullptr;
}

// Accepting the override only when the matching action is enabled after Update makes Qt deliver
// the key to keyPressEvent instead of firing a shortcut; a disabled action lets the key go on as
// usual.
bool TkwChildForm::event(QEvent *e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (TAction *a = actionForKey(ke)) {
            a->Update();
            if (a->isEnabled()) {
                ke->accept();  // the key press comes here instead of a shortcut
                return true;
            }
        }
    }
    return QWidget::event(e);
}

void TkwChildForm::keyPressEvent(QKeyEvent *e) {
    // A key matching a common action is run and consumed here.
    if (TAction *a = actionForKey(e)) {
        a->Execute();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TkwChildForm::closeEvent(QCloseEvent *e) {
    // A window already closed through its frame skips the question.
    if (!m_closed && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    DoClose();
    // Always freed, whatever the module's close handler chose.
    setAttribute(Qt::WA_DeleteOnClose);
    e->accept();
}

bool TkwChildForm::eventFilter(QObject *object, QEvent *event) {
    // Only Close events of this window's own MDI frame are handled; the frame then goes on
    // closing, as the base filter decides.
    if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow *>(object) && object == parentWidget()) {
        if (!m_closed && !FormCloseQuery()) {
            // The module refused: the frame and the window stay.
            event->ignore();
            return true;
        }
        DoClose();
        object->setProperty("kwClosing", true);
    }
    return QWidget::eventFilter(object, event);
}

// The base never finds a record.
bool TkwChildForm::LocateRecord(const QString &, const QVariantList &) { return false; }

namespace {

// The grids of a dataset's window that show it are brought into view: the pages they stand on
// become the current ones, and the first such grid takes the focus.
bool showGrids(TpFIBDataSet *ds) {
    // A dataset whose parent is not a widget counts as shown without doing anything.
    QWidget *window = qobject_cast<QWidget *>(ds->parent());
    if (!window)
        return true;
    bool focused = false;
    for (TDBGridEh *grid : window->findChildren<TDBGridEh *>()) {
        if (grid->DataSet() != ds)
            continue;
        // From the grid upwards, each widget that is a page of a tab widget becomes that tab
        // widget's current page.
        for (QWidget *w = grid; w && w != window; w = w->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
                if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                    tabs->setCurrentWidget(w);
        // Only the first grid visible within the window takes the focus; later grids of the
        // dataset just have their pages brought forward.
        if (!focused && grid->isVisibleTo(window)) {
            grid->setFocus(Qt::OtherFocusReason);
            focused = true;
        }
    }
    return true;
}

} // namespace

bool TkwChildForm::LocateShowing(TpFIBDataSet *ds, const QString &keyFields, const QVariantList &values) {
    if (!ds || !ds->active())
        return false;
    if (ds->locate(keyFields, values))
        return showGrids(ds);
    TFIBConditions &conditions = ds->conditions();
    QList<int> switchedOff;
    // Conditions without "$" are switched off one at a time and stay off, the data re-read after
    // each, until the record is found. Example: A, B$ and C enabled: A goes off, retry; then C
    // off, retry. Found, they stay off.
    for (int i = 0; i < conditions.count(); ++i) {
        TFIBCondition &c = conditions[i];
        if (!c.enabled || c.name.contains(u'$'))
            continue;
        c.enabled = false;
        switchedOff << i;
        ds->applyConditions(true);
        if (ds->locate(keyFields, values))
            return showGrids(ds);
    }
    // Not found even so: each switched-off condition is switched on again and the data re-read
    // once.
    if (!switchedOff.isEmpty()) {
        for (int i : std::as_const(switchedOff))
            conditions[i].enabled = true;
        ds->applyConditions(true);
    }
    return false;
}
