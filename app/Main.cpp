/*
 * Builds the main MDI window: it creates the actions that belong to no single module from tables
 * and lambdas, then lays out the menu bar and the module toolbar by looking those actions up by
 * name or Tag. Module actions go through the data module's role check to be shown or hidden, and
 * through the module-window launcher to open a window. Settings keep the hidden toolbar buttons
 * and which module windows were open; they are read on the first show and written on close.
 * Activating a module window undoes the previous menu merge and merges the menus of that window's
 * hidden bar into the main bar.
 */
#include "Main.h"

#include "MonitorSQL.h"
#include "actions.h"
#include "data.h"
#include "kwAbout.h"
#include "kwHelp.h"
#include "launcher.h"
#include "messages.h"
#include "programdirs.h"
#include "regini.h"
#include "serverrights.h"
#include "shell.h"
#include "tag.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// The single main window: the constructor sets this before anything else, and the destructor
// clears it only while it still points at that window.
TfrmMain *frmMain = nullptr;

namespace {

// Category of the module actions; the toolbar that holds their buttons is titled with the same
// words.
const QString kWorkCategory = QStringLiteral("Рабочие окна");
// Settings section where each module action's caption is the key for whether its window was open,
// so changing a caption in the table loses that window's saved state.
const QString kWindowsSection = QStringLiteral("Окна");

// One row of the module-action table: tag is matched against role_interface's ACTION_TAG when the
// action is enabled, an empty hint gives no tool tip, an empty shortcut gives no key, and icon
// names a PNG under :/modules/.
struct ModuleActionDef {
    int tag;
    const char *name;
    const char *caption;
    const char *hint;
    const char *shortcut;
    const char *icon;
};

// BaseActionList in list order.
const ModuleActionDef kModuleActions[] = {
    {1, "aPersonnel", "Персонал", "Данные о людях", "Ctrl+1", "personnel"},
    {2, "aPost", "Штат", "Данные о должностях профессорско-преподавательского состава и служащих", "Ctrl+2", "posts"},
    {3, "aDept", "Оплата", "Оплата обучения", "Ctrl+3", "dept"},
    {4, "aDiscipline", "Дисциплины", "Дисциплины обучения", "Ctrl+4", "discipline"},
    {5, "aPlan", "Планы", "Учебные планы", "Ctrl+5", "plan"},
    {6, "aFakultet", "Студенты", "Данные о студентах", "Ctrl+6", "students"},
    {8, "aGroup", "Группы", "", "Ctrl+8", "group"},
    {10, "aOrder", "Приказы", "", "Ctrl+A", "order"},
    {11, "aLoad", "Нагрузка", "", "Ctrl+B", "load"},
    {12, "aAbiturients", "Абитуриенты", "", "Ctrl+E", "abitur"},
    {13, "aBiblio", "Расписание", "", "", "schedule"},
    {14, "Action5", "Жилье", "Оплата жилья", "", "flat"},
    {17, "Action6", "Библиотека", "", "", "biblio"},
};

// Toolbar order of the module buttons (by Tag).
const int kToolBarOrder[] = {1, 2, 3, 4, 6, 17, 5, 8, 12, 10, 11, 14};

// Invokes a standard edit command on the focused control when it has one.
void editCommand(const char *method) {
    // Calls the named slot (cut, copy and so on) through the meta-object system; on a focused
    // widget that has no such slot, invokeMethod returns false and the command does nothing.
    if (QWidget *w = QApplication::focusWidget())
        QMetaObject::invokeMethod(w, method);
}

} // namespace

QString MainWindowCaption(const QString &title, const QString &userDisplay) {
    // Blank user strings count as none: ("T", "  ") gives "T", while ("T", "(A B.)") gives "T - (A
    // B.)".
    if (userDisplay.trimmed().isEmpty())
        return title;
    return title + QStringLiteral(" - ") + userDisplay;
}

TfrmMain::TfrmMain(TdmCommonData *data, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_arguments(arguments), m_mdi(new QMdiArea(this)) {
    // Set first, so code that runs during construction can already reach the window through the
    // global.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    // Without a data module the window keeps a fixed built-in title.
    setWindowTitle(m_data ? m_data->Title() : QStringLiteral("Velmont Kalmora"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/kalmora.png")));
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    m_gridFont = QFont(QStringLiteral("Tahoma"), 10);

    // Actions must exist first: the menus and the toolbar built next look them up by name and Tag,
    // and action() returns null for any action not yet made.
    createActions();
    createMenus();
    createToolBar();

    // Every activation, including the null one when the last window goes, redoes the menu merge
    // for the new active module window.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        mergeModuleMenus(sub ? sub->widget() : nullptr);
    });

    // FormCreate
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().width(), screen->availableGeometry().height());
    setWindowState(windowState() | Qt::WindowMaximized);
    // With no connection the bare title stays and the report menu is not filled.
    if (!m_data || !m_data->Connected())
        return;
    // The program's title and the user's name (the window system shows the title as it is: the
    // application sets no display name to add to it).
    setWindowTitle(MainWindowCaption(m_data->Title(), m_data->CurrentUserDisplay()));
    // BuildReportMenu is an optional hook; when it is set it fills the common report menu.
    if (m_data->BuildReportMenu)
        m_data->BuildReportMenu(miCommonReport, Tag(miCommonReport->menuAction()));
}

TfrmMain::~TfrmMain() {
    // Module windows still open go with the MDI area after this: their activation changes no
    // longer reach the menu bar.
    disconnect(m_mdi, &QMdiArea::subWindowActivated, this, nullptr);
    m_mergedMenus.clear();
    if (frmMain == this)
        frmMain = nullptr;
}

// Hides QMainWindow::addAction: the new action is owned by the window, added to it so its shortcut
// is live, and kept in m_actions for lookup by name.
TAction *TfrmMain::addAction(const QString &name, const QString &caption, const QString &hint,
                             const QKeySequence &shortcut) {
    auto *a = new TAction(name, caption, this);
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Application-wide, so a module key such as Ctrl+6 also works while the focus is in a
        // module window or a monitor window.
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    QMainWindow::addAction(a);
    m_actions.append(a);
    return a;
}

// Linear search of the module actions; returns null for a Tag that has no row in the table, such
// as 7.
TAction *TfrmMain::moduleAction(int tag) const {
    for (TAction *a : m_baseActions)
        if (a->Tag() == tag)
            return a;
    return nullptr;
}

// Searches every action made by addAction, module actions included; returns null for an unknown
// name.
TAction *TfrmMain::action(const QString &name) const {
    for (TAction *a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TfrmMain::createActions() {
    for (const ModuleActionDef &d : kModuleActions) {
        TAction *a = addAction(QString::fromLatin1(d.name), QString::fromUtf8(d.caption), QString::fromUtf8(d.hint),
                               QKeySequence(QString::fromLatin1(d.shortcut)));
        a->SetTag(d.tag);
        a->SetCategory(kWorkCategory);
        a->setIcon(QIcon(QStringLiteral(":/modules/%1.png").arg(QString::fromLatin1(d.icon))));
        a->setIconVisibleInMenu(false);
        // Every module action shares these two handlers; the role check reads the action's own Tag
        // to tell which module is meant.
        a->OnExecute = [this](TAction *x) { aWorkExecute(x); };
        a->OnUpdate = [this](TAction *x) { aUpdate(x); };
        m_baseActions.append(a);
    }

    // Exit goes through close(), so closeEvent saves the open windows and can still be refused by
    // a module window.
    addAction(QStringLiteral("aExit"), QStringLiteral("Выход"))->OnExecute = [this](TAction *) { close(); };

    struct EditDef { const char *name; const char *caption; const char *shortcut; const char *method; };
    const EditDef edits[] = {
        {"EditCut1", "Вырезать", "Ctrl+X", "cut"},
        {"EditCopy1", "&Копировать", "Ctrl+C", "copy"},
        {"EditPaste1", "&Вставить", "Ctrl+V", "paste"},
        {"EditSelectAll1", "Выделить все", "Ctrl+A", "selectAll"},
        {"EditUndo1", "&Отменить", "Ctrl+Z", "undo"},
    };
    for (const EditDef &e : edits) {
        // Shortcuts of the edit commands stay with the focused control (Ctrl+A also opens
        // "Приказы" from anywhere else), so they are only shown in the menu.
        TAction *a = addAction(QString::fromLatin1(e.name), QString::fromUtf8(e.caption));
        a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
        a->setShortcutContext(Qt::WidgetShortcut);
        // The pointer refers to a string literal from the table, which has static storage, so the
        // lambda can keep it after the loop ends.
        const char *method = e.method;
        a->OnExecute = [method](TAction *) { editCommand(method); };
    }

    TAction *font = addAction(QStringLiteral("FontEdit1"), QStringLiteral("Шрифт сеток..."));
    font->OnExecute = [this](TAction *) {
        bool ok = false;
        // Cancelling the font dialog leaves the grid font unchanged.
        const QFont chosen = QFontDialog::getFont(&ok, m_gridFont, this);
        if (ok)
            m_gridFont = chosen;
    };

    TAction *reportEdit = addAction(QStringLiteral("aReportEdit"), QStringLiteral("Редактировать отчет..."));
    reportEdit->OnUpdate = [this](TAction *a) { a->setEnabled(m_data && static_cast<bool>(m_data->EditReport)); };
    reportEdit->OnExecute = [this](TAction *) { m_data->EditReport(this); };

    // The whole change history is the administration's: SYSDBA and the role RECTOR.
    TAction *changes = addAction(QStringLiteral("aChangeHistory"), QStringLiteral("История изменений"));
    changes->OnUpdate = [this](TAction *a) {
        // CurrentRoleName upper-cases the role, so a role granted as rector also passes; for
        // everyone else the action is hidden, not only disabled.
        const bool admin = m_data && static_cast<bool>(m_data->ShowChangeHistory)
                           && (m_data->IsAdministrator() || m_data->CurrentRoleName() == QLatin1String("RECTOR"));
        a->setEnabled(admin);
        a->setVisible(admin);
    };
    changes->OnExecute = [this](TAction *) { m_data->ShowChangeHistory(this); };

    // So are the database's backups.
    TAction *backups = addAction(QStringLiteral("aBackups"), QStringLiteral("Резервные копии"));
    // Same rule as the change history: SYSDBA or the RECTOR role, and the hook must be set.
    backups->OnUpdate = [this](TAction *a) {
        const bool admin = m_data && static_cast<bool>(m_data->ShowBackups)
                           && (m_data->IsAdministrator() || m_data->CurrentRoleName() == QLatin1String("RECTOR"));
        a->setEnabled(admin);
        a->setVisible(admin);
    };
    backups->OnExecute = [this](TAction *) { m_data->ShowBackups(this); };

    TAction *customize = addAction(QStringLiteral("CustomizeActionBars2"), QStringLiteral("&Настройка панелей"));
    // Only SYSDBA may change the toolbar.
    customize->OnUpdate = [this](TAction *a) { a->setEnabled(m_data && m_data->IsAdministrator()); };
    customize->OnExecute = [this](TAction *) { customizeToolBar(); };

    TAction *monitor = addAction(QStringLiteral("aSQLMonitor"), QStringLiteral("Мониторинг SQL"));
    monitor->OnUpdate = [this](TAction *a) { aUpdate(a); };
    // A new monitor is made each time; when one closes it deletes itself and its QPointer in
    // m_monitors turns null.
    monitor->OnExecute = [this](TAction *) {
        auto *w = new TfrmMonitorSQL(this);
        m_monitors.append(w);
        w->show();
    };

    TAction *chat = addAction(QStringLiteral("N26"), QStringLiteral("Чат"));
    chat->OnUpdate = [this](TAction *a) { a->setEnabled(m_data && static_cast<bool>(m_data->ShowChatForm)); };
    chat->OnExecute = [this](TAction *) { m_data->ShowChatForm(); };

    for (const char *name : {"HelpContents1", "HelpTopicSearch1", "HelpOnHelp1"}) {
        const QString n = QString::fromLatin1(name);
        TAction *a = addAction(n, n == QLatin1String("HelpContents1")     ? QStringLiteral("&Содержание")
                                  : n == QLatin1String("HelpTopicSearch1") ? QStringLiteral("&Поиск раздела")
                                                                            : QStringLiteral("Быстрая справка"));
        if (n == QLatin1String("HelpOnHelp1")) {
            // F1: the page of the window being worked in.
            a->setShortcut(QKeySequence(Qt::Key_F1));
            a->setShortcutContext(Qt::ApplicationShortcut);
            // The page is chosen when the key is pressed, so it follows whichever module window is
            // active at that moment, or none.
            a->OnExecute = [this](TAction *) { openHelp(HelpPageFor(activeModuleWindow())); };
        } else if (n == QLatin1String("HelpTopicSearch1")) {
            a->OnExecute = [this](TAction *) {
                // Opens the index page and puts the cursor in its search box.
                TfrmHelp *help = TfrmHelp::Show(QStringLiteral("index"), this);
                help->edFind->setFocus();
            };
        } else {
            a->OnExecute = [this](TAction *) { openHelp(QStringLiteral("index")); };
        }
    }

    TAction *history = addAction(QStringLiteral("aHistory"), QStringLiteral("&История версий"));
    history->OnExecute = [](TAction *) { OpenHistoryFile(); };

    TAction *newVersion = addAction(QStringLiteral("aNewVersion"), QStringLiteral("Оповестить о новой версии"));
    newVersion->OnUpdate = [this](TAction *a) { aUpdate(a); };
    newVersion->OnExecute = [this](TAction *) { m_data->ExecuteNewVersion(); };
    RequireServerRight(newVersion, TFIBRight::Execute, QStringLiteral("NEW_VERSION"), {},
                       m_data ? m_data->pFIBDatabase1 : nullptr);

    TAction *checkUpdate = addAction(QStringLiteral("aCheckUpdate"), QStringLiteral("Проверить обновления"));
    checkUpdate->OnUpdate = [this](TAction *a) { a->setEnabled(m_data && static_cast<bool>(m_data->CheckUpdate)); };
    checkUpdate->OnExecute = [this](TAction *) { m_data->CheckUpdate(false); };

    TAction *about = addAction(QStringLiteral("aAbout"), QStringLiteral("О программе..."));
    about->OnExecute = [this](TAction *) {
        auto *box = new TAboutBox(this);
        box->exec();
    };

    TAction *cascade = addAction(QStringLiteral("WindowCascade1"), QStringLiteral("&Каскад"));
    cascade->OnExecute = [this](TAction *) { m_mdi->cascadeSubWindows(); };
    TAction *tileH = addAction(QStringLiteral("WindowTileHorizontal1"), QStringLiteral("Горизонтальная мозаика"));
    tileH->OnExecute = [this](TAction *) { TileHorizontal(); };
    TAction *tileV = addAction(QStringLiteral("WindowTileVertical1"), QStringLiteral("Вертикальная мозаика"));
    tileV->OnExecute = [this](TAction *) { TileVertical(); };
    TAction *closeWindow = addAction(QStringLiteral("WindowClose1"), QStringLiteral("Закрыть"));
    // Disabled while no module window is active.
    closeWindow->OnUpdate = [this](TAction *a) { a->setEnabled(m_mdi->activeSubWindow() != nullptr); };
    closeWindow->OnExecute = [this](TAction *) { m_mdi->closeActiveSubWindow(); };
}

void TfrmMain::createMenus() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // The File menu holds only a separator and Exit.
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("miFile"));
    file->addSeparator();
    file->addAction(action(QStringLiteral("aExit")));

    editMenu = bar->addMenu(QStringLiteral("&Правка"));
    editMenu->setObjectName(QStringLiteral("miEdit"));
    for (const char *n : {"EditCut1", "EditCopy1", "EditPaste1", "EditSelectAll1", "EditUndo1"})
        editMenu->addAction(action(QString::fromLatin1(n)));
    editMenu->addSeparator();

    miCommonReport = bar->addMenu(QStringLiteral("Общие отчеты"));
    miCommonReport->setObjectName(QStringLiteral("miCommonReport"));
    // Tag 5 is put on both the menu and its menu action; the constructor passes the menu action's
    // Tag to BuildReportMenu.
    SetTag(miCommonReport->menuAction(), 5);
    SetTag(miCommonReport, 5);

    serviceMenu = bar->addMenu(QStringLiteral("&Сервис"));
    serviceMenu->setObjectName(QStringLiteral("miService"));
    for (const char *n : {"N26", "FontEdit1", "aReportEdit", "CustomizeActionBars2", "aSQLMonitor", "aChangeHistory",
                          "aBackups"})
        serviceMenu->addAction(action(QString::fromLatin1(n)));

    // Left empty here.
    miPlugins = bar->addMenu(QStringLiteral("Модули"));
    miPlugins->setObjectName(QStringLiteral("miPlugins"));

    windowMenu = bar->addMenu(QStringLiteral("&Окна"));
    windowMenu->setObjectName(QStringLiteral("miWindows"));
    // Rebuilt each time the menu opens, so the window list is current; the call below fills it
    // before the first opening.
    connect(windowMenu, &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);
    fillWindowMenu();

    helpMenu = bar->addMenu(QStringLiteral("Сп&равка"));
    helpMenu->setObjectName(QStringLiteral("miHelp"));
    for (const char *n : {"HelpContents1", "HelpTopicSearch1", "HelpOnHelp1", "aHistory", "aNewVersion", "aCheckUpdate"})
        helpMenu->addAction(action(QString::fromLatin1(n)));
    helpMenu->addSeparator();
    helpMenu->addAction(action(QStringLiteral("aAbout")));
}

void TfrmMain::createToolBar() {
    ActionToolBar1 = addToolBar(QStringLiteral("Рабочие окна"));
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setIconSize(QSize(32, 32));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ActionToolBar1->setMovable(false);
    // A comma-separated list of object names; SkipEmptyParts makes an empty value hide nothing,
    // and "aDept,Action5" leaves Оплата and Жилье off the bar.
    const QStringList hidden = programSettings().ReadString(QStringLiteral("Панели"), QStringLiteral("Скрытые кнопки"), {})
                                   .split(u',', Qt::SkipEmptyParts);
    // The toolbar follows kToolBarOrder, not the list order, and aBiblio (Tag 13) gets no button
    // at all.
    for (int tag : kToolBarOrder) {
        TAction *a = moduleAction(tag);
        if (a && !hidden.contains(a->objectName()))
            ActionToolBar1->addAction(a);
    }
}

void TfrmMain::fillWindowMenu() {
    windowMenu->clear();
    for (const char *n : {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1", "WindowClose1"})
        windowMenu->addAction(action(QString::fromLatin1(n)));
    windowMenu->addSeparator();
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    int n = 0;
    for (QMdiSubWindow *sub : windows) {
        // Numbering from 1 gives each title an accelerator: the third window reads "&3 " followed
        // by its title.
        ++n;
        QAction *item = windowMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
        item->setCheckable(true);
        // Only the active window's item carries a check mark.
        item->setChecked(sub == m_mdi->activeSubWindow());
        connect(item, &QAction::triggered, this, [this, sub] {
            // Restored, made active, then maximized: the chosen window ends up maximized and in
            // front.
            sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            sub->showMaximized();
        });
    }
}

void TfrmMain::aUpdate(TAction *action) {
    // Without a data module the action's state is left as it is.
    if (m_data)
        m_data->CheckModuleAction(action);
}

void TfrmMain::aWorkExecute(TAction *action) {
    // A module window that cannot be made shows why; its action stays unchecked and usable.
    try {
        ShowOrCreateModuleWindow(action);
    } catch (const std::exception &e) {
        ShowException(e, this);
    }
}

void TfrmMain::ReopenModuleWindows() {
    // Runs each action whose caption is saved as true in the settings; a missing key counts as
    // closed.
    for (TAction *a : m_baseActions)
        if (programSettings().ReadBool(kWindowsSection, a->text(), false))
            a->Execute();
}

void TfrmMain::RecordOpenModuleWindows() {
    // Each module action's Checked state is taken as whether its window is open.
    for (TAction *a : m_baseActions)
        programSettings().WriteBool(kWindowsSection, a->text(), a->Checked());
}

void TfrmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only the first show acts; any later show does nothing more.
    if (m_shown)
        return;
    m_shown = true;
    // Only the first argument is read as a switch: "/silent" skips reopening the windows, and "/a"
    // shows the About box after they reopen.
    const QString first = m_arguments.value(0);
    if (first != QLatin1String("/silent"))
        ReopenModuleWindows();
    if (first == QLatin1String("/a"))
        action(QStringLiteral("aAbout"))->Execute();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // The states are saved before any window is asked to close.
    RecordOpenModuleWindows();
    m_mdi->closeAllSubWindows();
    // A refusal keeps the states already saved during this attempt.
    if (!m_mdi->subWindowList().isEmpty()) {
        // A module refused to close (its close query); the program keeps running.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

namespace {

// A menu's caption without its accelerator mark, to compare "&Правка" with "Правка".
QString plainCaption(const QAction *menuAction) {
    // Every & is removed, so "&Правка" and "Правка" compare equal.
    return QString(menuAction->text()).remove(QLatin1Char('&')).trimmed();
}

// The separators the merging puts into the main window's own menus carry this property.
constexpr char kMergeSeparator[] = "kwMergeSeparator";

} // namespace

// A module menu whose caption is that of a menu of the main window ("Правка") adds its items to
// that menu, under a separator, while the window is active; the others stand before "Сервис".
// m_mergedMenus holds both kinds: a module menu is taken off the menu bar, an item off the main
// window's menus.
void TfrmMain::mergeModuleMenus(QWidget *moduleWindow) {
    // The main window's own menus: the menu actions on the bar that were not put there by an
    // earlier merge.
    QList<QMenu *> own;
    for (QAction *a : menuBar()->actions())
        if (a->menu() && !m_mergedMenus.contains(a))
            own << a->menu();
    // Undoes the earlier merge: module menus leave the bar and merged items leave the own menus,
    // while the actions themselves stay with their module window.
    for (QAction *a : std::as_const(m_mergedMenus)) {
        menuBar()->removeAction(a);
        for (QMenu *menu : std::as_const(own))
            menu->removeAction(a);
    }
    m_mergedMenus.clear();
    // Only separators made by the merge are deleted; the menus' own separators stay.
    for (QMenu *menu : std::as_const(own))
        for (QAction *a : menu->actions())
            if (a->property(kMergeSeparator).toBool())
                delete a;
    if (!moduleWindow)
        return;
    // A module window's menus are those of its (hidden) menu bar named "MainMenu".
    auto *bar = moduleWindow->findChild<QMenuBar *>(QStringLiteral("MainMenu"), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    for (QAction *a : bar->actions()) {
        QMenu *into = nullptr;
        // There is no break, so when two own menus share a caption the last one wins; a non-menu
        // action never matches and goes straight onto the bar.
        for (QMenu *menu : std::as_const(own))
            if (a->menu() && plainCaption(menu->menuAction()) == plainCaption(a))
                into = menu;
        if (!into) {
            menuBar()->insertAction(serviceMenu->menuAction(), a);
            m_mergedMenus.append(a);
            continue;
        }
        const QList<QAction *> items = a->menu()->actions();
        // A matching but empty module menu adds nothing, not even a menu on the bar.
        if (items.isEmpty())
            continue;
        // A separator is added only when the target has items and does not already end with one:
        // Правка ends with its own separator and gets none, while Сервис ends with aBackups and
        // gets one.
        if (!into->actions().isEmpty() && !into->actions().constLast()->isSeparator()) {
            auto *separator = new QAction(into);
            separator->setSeparator(true);
            separator->setProperty(kMergeSeparator, true);
            into->addAction(separator);
        }
        for (QAction *item : items) {
            into->addAction(item);
            // Recorded so the next activation can take the item back out.
            m_mergedMenus.append(item);
        }
    }
}

void TfrmMain::TileHorizontal() {
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // Integer division: three windows in a 500-pixel-high area get 166 pixels each, at y 0, 166
    // and 332, leaving 2 pixels empty at the bottom.
    const int h = area.height() / int(windows.size());
    int y = 0;
    for (QMdiSubWindow *w : windows) {
        // Restored first, so a maximized or minimized window takes the geometry set next.
        w->showNormal();
        w->setGeometry(0, y, area.width(), h);
        y += h;
    }
}

void TfrmMain::TileVertical() {
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // The same split, across the width instead.
    const int w = area.width() / int(windows.size());
    int x = 0;
    for (QMdiSubWindow *sub : windows) {
        sub->showNormal();
        sub->setGeometry(x, 0, w, area.height());
        x += w;
    }
}

QList<QWidget *> TfrmMain::sqlMonitors() const {
    QList<QWidget *> out;
    // Null pointers left by monitors that have closed and deleted themselves are skipped.
    for (const QPointer<QWidget> &w : m_monitors)
        if (w)
            out.append(w);
    return out;
}

void TfrmMain::customizeToolBar() {
    // A modal dialog on the stack; its widgets are its children and are destroyed with it.
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Настройка панелей"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Кнопки панели «Рабочие окна»:"), &dlg));
    QList<QPair<TAction *, QCheckBox *>> boxes;
    // Every tag in kToolBarOrder has a row in the module table, so moduleAction never returns null
    // here.
    for (int tag : kToolBarOrder) {
        TAction *a = moduleAction(tag);
        auto *box = new QCheckBox(a->text(), &dlg);
        // A box starts checked when its action is on the toolbar now.
        box->setChecked(ActionToolBar1->actions().contains(a));
        layout->addWidget(box);
        boxes.append({a, box});
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel changes neither the toolbar nor the settings.
    if (dlg.exec() != QDialog::Accepted)
        return;
    QStringList hidden;
    // The toolbar is rebuilt in kToolBarOrder, and the unchecked names become the hidden list that
    // createToolBar reads at the next start.
    ActionToolBar1->clear();
    for (const auto &[a, box] : boxes) {
        if (box->isChecked())
            ActionToolBar1->addAction(a);
        else
            hidden << a->objectName();
    }
    programSettings().WriteString(QStringLiteral("Панели"), QStringLiteral("Скрытые кнопки"), hidden.join(u','));
}

void TfrmMain::openHelp(const QString &page) {
    TfrmHelp::Show(page, this);
}

QWidget *TfrmMain::activeModuleWindow() const {
    // Null when the MDI area is gone or when no module window is active.
    QMdiSubWindow *sub = m_mdi ? m_mdi->activeSubWindow() : nullptr;
    return sub ? sub->widget() : nullptr;
}
