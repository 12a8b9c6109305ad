#include "demodatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kalmora {

QString databaseFilesDir() {
    const QString env = qEnvironmentVariable("KALMORA_DB_DIR");
    if (!env.isEmpty())
        return env;
    const QString built = QStringLiteral(KALMORA_DB_DIR_DEFAULT);
    if (QFileInfo::exists(built + QStringLiteral("/kalmora-db")))
        return built;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kalmora/db");
}

bool ensureDemoDatabase(const QString &path, QString *error, const std::function<void()> &pump) {
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(databaseFilesDir() + QStringLiteral("/kalmora-db"), {QStringLiteral("create"), path, QStringLiteral("--demo")});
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
        return false;
    }
    return true;
}

} // namespace kalmora
