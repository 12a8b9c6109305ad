#include "demodatabase.h"

#include "embeddedengine.h"
#include "programdirs.h"
#include "termsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <signal.h>
#include <sys/types.h>

namespace kalmora {

namespace {

const QLatin1String kWorkSuffix(".creating");

// ".<file name>.<process id>.creating" beside the database.
QString workPrefix(const QString &path) {
    return QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
}

bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The database tool builds the work file under a name of its own first:
// "<work name>.partial-<tool's process id>-<random>".
const QLatin1String kToolWorkMark(".partial-");

// Removes what starts that ended before finishing left behind: their work files, and the files
// of database tools that were killed with them.
void removeAbandonedWork(const QString &path) {
    const QDir dir = QFileInfo(path).absoluteDir();
    const QString prefix = workPrefix(path);
    const QStringList names = dir.entryList({prefix + QLatin1Char('*') + kWorkSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - kWorkSuffix.size());
        bool ok = false;
        const qint64 pid = middle.toLongLong(&ok);
        if (ok && !processAlive(pid))
            QFile::remove(dir.filePath(name));
    }
    const QStringList partial = dir.entryList({prefix + QLatin1Char('*') + kWorkSuffix + kToolWorkMark + QLatin1Char('*')},
                                              QDir::Files | QDir::Hidden);
    for (const QString &name : partial) {
        const QString rest = name.mid(name.lastIndexOf(kToolWorkMark) + kToolWorkMark.size());
        bool ok = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && !processAlive(pid))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

QString databaseFilesDir() {
    const QString env = qEnvironmentVariable("KALMORA_DB_DIR");
    if (!env.isEmpty())
        return env;
    // An installed program uses its own files, wherever its sources may be.
    if (const QString installed = installedDataDir(); !installed.isEmpty()
        && QFileInfo::exists(installed + QStringLiteral("/db/kalmora-db")))
        return installed + QStringLiteral("/db");
    return QStringLiteral(KALMORA_DB_DIR_DEFAULT);
}

QString demoDatabaseWorkName(const QString &path) {
    return QFileInfo(path).absoluteDir().filePath(workPrefix(path) + QString::number(QCoreApplication::applicationPid())
                                                  + kWorkSuffix);
}

bool ensureDemoDatabase(const QString &path, QString *error, const std::function<void()> &pump) {
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    removeAbandonedWork(path);
    const QString work = demoDatabaseWorkName(path);
    QFile::remove(work);

    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    PrepareChildProcess(tool);
    // The tool's isql-fb opens the new database alone, with the system's configuration: the
    // program's own works only in a process that loaded the character sets first, as this one.
    if (const QString own = PreparedEmbeddedEngine().configFolder; !own.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (environment.value(QStringLiteral("FIREBIRD")) == own)
            environment.remove(QStringLiteral("FIREBIRD"));
        tool.setProcessEnvironment(environment);
    }
    tool.start(databaseFilesDir() + QStringLiteral("/kalmora-db"), {QStringLiteral("create"), work, QStringLiteral("--demo")});
    if (!tool.waitForStarted()) {
        if (error)
            *error = QStringLiteral("не удалось запустить kalmora-db: %1").arg(tool.errorString());
        return false;
    }
    while (!tool.waitForFinished(100)) {
        if (tool.state() == QProcess::NotRunning)
            break;
        if (pump)
            pump();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(tool.readAll()).trimmed();
        QFile::remove(work);
        return false;
    }
    // The complete database takes its name; the rename never replaces a file, so a database
    // that another start finished meanwhile is kept and this one is dropped.
    if (!QFile::rename(work, path)) {
        QFile::remove(work);
        if (QFileInfo::exists(path))
            return true;
        if (error)
            *error = QStringLiteral("не удалось переименовать %1 в %2").arg(work, path);
        return false;
    }
    return true;
}

} // namespace kalmora
