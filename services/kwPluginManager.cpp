/*
 * Loads plug-in libraries named in the INTERFACE table and makes each into a TAction, and
 * RunPlugin calls the library when that action runs. Each Plugin holds its loaded library, its
 * resolved entry points and a KwPluginAction record of C callbacks. The record's context points
 * back at the Plugin, so the captureless callbacks can reach the action. A call passes the record
 * to the library, and failures the library reports through the record's fail are shown afterwards.
 * The manager's destructor saves each command's Checked state.
 */
#include "kwPluginManager.h"

#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "kwplugin.h"
#include "messages.h"
#include "regini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QToolBar>


Q_LOGGING_CATEGORY(lcPlugins, "kalmora.plugins")

namespace {

const QString kCategory = QStringLiteral("Модули");

} // namespace

// A loaded plug-in: its library (kept loaded), its command and the action record it is given.
struct TkwPluginManager::Plugin {
    QString name;
    std::unique_ptr<QLibrary> library;
    QPointer<TAction> action;
    KwPluginNameProc pluginName = nullptr;
    KwFibPluginExecProc fibExec = nullptr;
    KwPluginExecProc exec = nullptr;
    KwPluginAction record{};
    QByteArray text;     // the last text handed to the plug-in
    QString failure;     // reported by the call in progress
    bool failed = false;

    // A record whose context is null, or a null record, gives a null Plugin, and every callback
    // then does nothing or returns an empty value.
    static Plugin *of(KwPluginAction *self) { return self ? static_cast<Plugin *>(self->context) : nullptr; }
    // The returned pointer points into Plugin::text, so it stays valid only until the next string
    // callback of the same plug-in overwrites it.
    static const char *give(KwPluginAction *self, const QString &value) {
        Plugin *p = of(self);
        if (!p)
            return "";
        p->text = value.toUtf8();
        return p->text.constData();
    }

    void makeRecord() {
        record.size = sizeof(KwPluginAction);
        // Plugins live behind unique_ptr in the vector, so this address stays put when m_plugins
        // grows.
        record.context = this;
        // These lambdas capture nothing, so they convert to plain function pointers that C code
        // can call.
        record.name = [](KwPluginAction *self) { return give(self, of(self) ? of(self)->name : QString()); };
        record.caption = [](KwPluginAction *self) {
            Plugin *p = of(self);
            return give(self, p && p->action ? p->action->text() : QString());
        };
        record.set_caption = [](KwPluginAction *self, const char *text) {
            if (Plugin *p = of(self); p && p->action)
                p->action->setText(QString::fromUtf8(text ? text : ""));
        };
        record.hint = [](KwPluginAction *self) {
            Plugin *p = of(self);
            return give(self, p && p->action ? p->action->toolTip() : QString());
        };
        record.set_hint = [](KwPluginAction *self, const char *text) {
            if (Plugin *p = of(self); p && p->action) {
                const QString hint = QString::fromUtf8(text ? text : "");
                p->action->setToolTip(hint);
                p->action->setStatusTip(hint);
            }
        };
        record.checked = [](KwPluginAction *self) {
            Plugin *p = of(self);
            return p && p->action && p->action->Checked() ? 1 : 0;
        };
        record.set_checked = [](KwPluginAction *self, int checked) {
            if (Plugin *p = of(self); p && p->action)
                p->action->SetChecked(checked != 0);
        };
        record.set_image = [](KwPluginAction *self, const unsigned char *data, size_t size) {
            Plugin *p = of(self);
            // An image is refused when it is empty, null, larger than 64 MiB or in a format
            // QPixmap cannot read; 1 means the icon was set.
            if (!p || !p->action || !data || size == 0 || size > size_t(64 * 1024 * 1024))
                return 0;
            QPixmap image;
            if (!image.loadFromData(data, uint(size)))
                return 0;
            p->action->setIcon(QIcon(image));
            return 1;
        };
        record.fail = [](KwPluginAction *self, const char *message) {
            if (Plugin *p = of(self)) {
                p->failure = QString::fromUtf8(message ? message : "");
                p->failed = true;
            }
        };
    }
};

TkwPluginManager::TkwPluginManager(QObject *owner) : QObject(owner) {
    setObjectName(QStringLiteral("kwPluginManager1"));
}

TkwPluginManager::~TkwPluginManager() {
    // The states are kept apart from the main window's open-window flags ("Окна").
    for (const std::unique_ptr<Plugin> &p : m_plugins)
        if (p->action)
            programSettings().WriteBool(settingsSection(), p->action->text(), p->action->Checked());
}

QString TkwPluginManager::settingsSection() { return kCategory; }

void TkwPluginManager::Loaded() {
    if (AutoloadPlugins)
        LoadPlugins();
}

bool TkwPluginManager::IsComponentName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString TkwPluginManager::LibraryPath(const QString &name) const {
    const QString dir = QDir::isAbsolutePath(DirName) ? DirName
                                                      : QCoreApplication::applicationDirPath() + u'/' + DirName;
    // For DirName "plugins/" and name "Report", this gives "<program folder>/plugins/Report.so",
    // and cleanPath removes the doubled slash.
    return QDir::cleanPath(dir + u'/' + name + QStringLiteral(".so"));
}

QList<TAction *> TkwPluginManager::Actions() const {
    QList<TAction *> out;
    for (const std::unique_ptr<Plugin> &p : m_plugins)
        if (p->action)
            out << p->action;
    return out;
}

TAction *TkwPluginManager::FindAction(const QString &name) const {
    for (const std::unique_ptr<Plugin> &p : m_plugins)
        if (p->action && p->name.compare(name, Qt::CaseInsensitive) == 0)
            return p->action;
    return nullptr;
}

int TkwPluginManager::LoadPlugins() {
    int placed = 0;
    QStringList names;
    {
        // The list dataset is destroyed at the end of this block, before any library is loaded. A
        // database error here leaves LoadPlugins, and no plug-in is made.
        TpFIBDataSet list(this);
        list.setDatabase(FibDatabase);
        list.setSelectSQL(QStringLiteral("select name from interface"));
        list.setFetchBlockSize(0);
        list.open();
        for (int row = 0; row < list.recordCount(); ++row)
            names << list.value(row, 0).toString().trimmed();
    }
    for (const QString &name : names) {
        TAction *action = AddPlugin(name);
        if (!action)
            continue;
        if (!ActionBars.isEmpty() && ActionBars.first()) {
            // A tooltip that is empty or only repeats the caption is set to the caption, and so is
            // the status tip.
            if (action->toolTip().isEmpty() || action->toolTip() == action->text()) {
                action->setToolTip(action->text());
                action->setStatusTip(action->text());
            }
            ActionBars.first()->addAction(action);
            ++placed;
        }
        if (OnReadPlugin)
            OnReadPlugin(*this, action);
    }
    // OnDone runs even when no plug-in loaded. The count covers only commands placed on the first
    // action bar.
    if (OnDone)
        OnDone(*this);
    return placed;
}

TAction *TkwPluginManager::AddPlugin(const QString &name) {
    // The name becomes a file name: only a component name may, so that no row of the table can
    // lead the program to a library outside its plug-in folder.
    if (!IsComponentName(name)) {
        qCWarning(lcPlugins) << "plug-in" << name << "skipped: not a component name";
        return nullptr;
    }
    if (FindAction(name)) {
        qCInfo(lcPlugins) << "plug-in" << name << "listed again: one command is kept";
        return nullptr;
    }
    auto plugin = std::make_unique<Plugin>();
    plugin->name = name;
    const QString path = LibraryPath(name);
    // On this and each later early return, the unique_ptr frees the Plugin built so far, and no
    // command is made.
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcPlugins) << "plug-in" << name << "skipped:" << path << "is not there";
        return nullptr;
    }
    plugin->library = std::make_unique<QLibrary>(path);
    if (!plugin->library->load()) {
        qCWarning(lcPlugins) << "plug-in" << name << "skipped:" << plugin->library->errorString();
        return nullptr;
    }
    plugin->pluginName = reinterpret_cast<KwPluginNameProc>(plugin->library->resolve("PluginName"));
    if (!plugin->pluginName) {
        qCWarning(lcPlugins) << "plug-in" << name << "skipped: the library has no PluginName";
        return nullptr;
    }
    plugin->fibExec = reinterpret_cast<KwFibPluginExecProc>(plugin->library->resolve("FibPluginExec"));
    // Both run entry points are optional; a plug-in with neither still gets a command, but running
    // it does nothing.
    plugin->exec = reinterpret_cast<KwPluginExecProc>(plugin->library->resolve("PluginExec"));
    // The caption is read as null-terminated UTF-16; a null pointer gives an empty caption.
    const kw_char16 *caption = plugin->pluginName();
    auto *action = new TAction(name, caption ? QString::fromUtf16(reinterpret_cast<const char16_t *>(caption))
                                             : QString(),
                               this);
    action->SetCategory(kCategory);
    action->OnExecute = [this](TAction *a) { RunPlugin(a); };
    plugin->action = action;
    // The record is filled only after action is set, so its callbacks find the command from the
    // first call on.
    plugin->makeRecord();
    m_plugins.push_back(std::move(plugin));

    if (MenuItem)
        MenuItem->addAction(action);
    if (Toolbar)
        Toolbar->addAction(action);
    return action;
}

void TkwPluginManager::RunPlugin(TAction *action) {
    Plugin *plugin = nullptr;
    for (const std::unique_ptr<Plugin> &p : m_plugins)
        if (p->action == action)
            plugin = p.get();
    if (!plugin)
        return;
    plugin->failed = false;
    plugin->failure.clear();
    // A handle of 0, when there is no database or it is not connected, makes the call fall back to
    // PluginExec.
    const quint32 handle = FibDatabase && FibDatabase->connected() ? FibDatabase->clientHandle() : 0;
    if (plugin->fibExec && handle != 0)
        plugin->fibExec(&plugin->record, handle);
    else if (plugin->exec)
        plugin->exec(&plugin->record);
    else
        return;
    // Failure is cleared before each call, so only a fail reported during this run is shown; a
    // fail without text shows a default message with the plug-in name.
    if (plugin->failed)
        ShowErrorText(plugin->failure.isEmpty() ? QStringLiteral("Модуль %1: ошибка").arg(plugin->name)
                                                : plugin->failure);
}

TkwPluginManager *InstallPluginManager(TfrmMain *main, TdmCommonData *data) {
    auto *manager = new TkwPluginManager(main);
    manager->MenuItem = main->miPlugins;
    manager->FibDatabase = data ? data->pFIBDatabase1 : nullptr;
    main->kwPluginManager1 = manager;
    // Without a data module or a connection, the manager is made but no plug-in is loaded.
    if (!data || !data->Connected())
        return manager;
    try {
        manager->Loaded();
    } catch (const std::exception &e) {
        ShowException(e, main);
    }
    return manager;
}
