#pragma once
// The plug-in manager of the main window: loads the plug-in libraries listed in the table
// INTERFACE from the program's plug-in folder and offers each one as a command (an action of
// the manager, category "Модули") in the menu "Модули", on a toolbar or on action bars.
// Choosing the command runs the plug-in, with the database connection when it asks for it.
// The contract of a plug-in library is the C header kwplugin.h.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "TpFIBDatabase.h"

#include <QMenu>
#include <QToolBar>

class TAction;
class TfrmMain;
class TdmCommonData;

class TkwPluginManager : public QObject {
    Q_OBJECT
public:
    explicit TkwPluginManager(QObject *owner = nullptr);
    // Stores every command's Checked state in the section "Модули" of the settings store.
    ~TkwPluginManager() override;

    QPointer<QMenu> MenuItem;            // commands are appended to it
    bool AutoloadPlugins = true;
    // The folder of the libraries; a relative one is taken from the program's folder, never
    // from the current folder.
    QString DirName = QStringLiteral("plugins/");
    QPointer<TpFIBDatabase> FibDatabase;
    QPointer<QToolBar> Toolbar;          // a button per command at its end
    QList<QPointer<QToolBar>> ActionBars;  // the first one gets a button per command
    std::function<void(TkwPluginManager &, TAction *)> OnReadPlugin;
    std::function<void(TkwPluginManager &)> OnDone;

    // Section of the settings store that keeps the commands' Checked states.
    static QString settingsSection();

    // Calls LoadPlugins when AutoloadPlugins is on (the manager has been set up).
    void Loaded();
    // Loads the plug-ins listed in INTERFACE; returns the number placed on an action bar.
    virtual int LoadPlugins();
    // Loads one plug-in and makes its command; nullptr when it was skipped (a name that is not a
    // component name or is taken, a library that does not load or lacks "PluginName").
    TAction *AddPlugin(const QString &name);

    // The plug-in commands in the order they were made.
    QList<TAction *> Actions() const;
    TAction *FindAction(const QString &name) const;
    // Full path of the library of a plug-in name.
    QString LibraryPath(const QString &name) const;
    // Whether a text is a component name: a letter or "_", then letters, digits and "_".
    static bool IsComponentName(const QString &name);

    // Runs the plug-in of a command (its execute handler).
    void RunPlugin(TAction *action);

private:
    struct Plugin;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

// Puts the plug-in manager on the main window as kwPluginManager1: the menu "Модули", the
// data module's connection, plug-ins loaded at once. A database error while reading the list
// is shown in the error box; the main window starts all the same.
TkwPluginManager *InstallPluginManager(TfrmMain *main, TdmCommonData *data);
