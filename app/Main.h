#pragma once
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QMdiArea;
class QMenu;
class QToolBar;
class QStatusBar;
class TAction;
class TdmCommonData;
class TkwPluginManager;

// The MDI frame: main menu, the toolbar of module buttons, status bar and the actions
// that belong to no single module.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the program's command-line arguments without the program name.
    TfrmMain(TdmCommonData *data, const QStringList &arguments, QWidget *parent = nullptr);
    ~TfrmMain() override;

    QMdiArea *mdiArea() const { return m_mdi; }

    // Module actions in list order (BaseActionList) and lookup by name or Tag.
    const QList<TAction *> &BaseActionList() const { return m_baseActions; }
    TAction *moduleAction(int tag) const;
    TAction *action(const QString &name) const;

    // The font of module windows and their grids (FontEdit1).
    QFont GridFont() const { return m_gridFont; }
    void SetGridFont(const QFont &font) { m_gridFont = font; }

    QMenu *miCommonReport = nullptr;
    QMenu *editMenu = nullptr;
    QMenu *serviceMenu = nullptr;
    QMenu *miPlugins = nullptr;
    QMenu *windowMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QToolBar *ActionToolBar1 = nullptr;
    // The plug-in manager that fills "Модули"; put here by the plug-in layer at start-up.
    TkwPluginManager *kwPluginManager1 = nullptr;

    // The shared update handler of module actions, "Мониторинг SQL" and
    // "Оповестить о новой версии": the role check.
    void aUpdate(TAction *action);
    // The shared execute handler of module actions: show or create the module window.
    void aWorkExecute(TAction *action);

    // Reopens the module windows recorded in section "Окна" (the first show does it).
    void ReopenModuleWindows();
    // Writes every module action's Checked state to section "Окна".
    void RecordOpenModuleWindows();

    // Menus of the active module window merged before "Сервис".
    void mergeModuleMenus(QWidget *moduleWindow);

    // Tiles the module windows one under another (horizontal) or side by side (vertical).
    void TileHorizontal();
    void TileVertical();

    // The open SQL monitor windows.
    QList<QWidget *> sqlMonitors() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void fillWindowMenu();
    void customizeToolBar();
    void openHelp(const QString &page);
    // The module window worked in: the active one of the window area, if any.
    QWidget *activeModuleWindow() const;
    TAction *addAction(const QString &name, const QString &caption, const QString &hint = {},
                       const QKeySequence &shortcut = {});

    TdmCommonData *m_data;
    QStringList m_arguments;
    QMdiArea *m_mdi;
    QList<TAction *> m_baseActions;
    QList<TAction *> m_actions;
    QFont m_gridFont;
    bool m_shown = false;
    QList<QAction *> m_mergedMenus;
    QList<QPointer<QWidget>> m_monitors;
};

extern TfrmMain *frmMain;

// The main window's caption: the application title, then " - " and the current user display
// string when there is one.
QString MainWindowCaption(const QString &title, const QString &userDisplay);
