/*
 * Resolves relative names to files of the installed program and hands files and addresses to the
 * desktop through QDesktopServices.
 */
#include "shell.h"

#include "programdirs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

QString ProgramFilePath(const QString &path) {
    const QFileInfo info(path);
    if (info.isAbsolute() || info.exists())
        return info.absoluteFilePath();
    // Shared files are looked for before the program's folder; an empty data folder, as when the
    // program runs from its build tree, is skipped.
    for (const QString &dir : {installedDataDir(), QCoreApplication::applicationDirPath()}) {
        if (dir.isEmpty())
            continue;
        const QString candidate = QDir(dir).filePath(path);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return info.absoluteFilePath();
}

bool ShellOpen(const QString &target) {
    if (target.isEmpty())
        return false;
    QUrl url(target);
    // A target with no scheme, or one that exists as a file even though it parses with a scheme,
    // is opened as a local file.
    if (url.scheme().isEmpty() || QFileInfo::exists(target))
        url = QUrl::fromLocalFile(ProgramFilePath(target));
    return QDesktopServices::openUrl(url);
}

bool OpenTextFile(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFilePath(path)));
}

QString ComputerName() { return QSysInfo::machineHostName(); }
