/*
 * Finds the installed shared-files folder relative to the program's own folder, trying two parent
 * levels in turn and returning empty otherwise.
 */
#include "programdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString installedDataDir() {
    const QDir program(QCoreApplication::applicationDirPath());
    for (const char *relative : {"../../share/kalmora", "../share/kalmora"}) {
        const QString dir = QDir::cleanPath(program.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return QString();
}
