#include "shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

bool ShellOpen(const QString &target) {
    if (target.isEmpty())
        return false;
    QUrl url(target);
    if (url.scheme().isEmpty() || QFileInfo::exists(target))
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

bool OpenTextFile(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString ComputerName() { return QSysInfo::machineHostName(); }
