#pragma once
#include <QString>

#include <functional>

class QProcess;

namespace kalmora {

// The folder with the database files and the database tool: $KALMORA_DB_DIR, the source
// tree the program was built from, or share/kalmora/db beside the installed program.
QString databaseFilesDir();

// Creates the demo database at `path` with the database tool unless the file exists.
// The tool works on a temporary name in the same folder, and the file is renamed to `path`
// only when it is complete: a start that is killed half-way leaves no database at `path`
// (the leftover of such a start is removed by the next one).
// `pump` runs now and then while the tool works (to keep a progress window alive).
// Returns false and sets *error when it could not be created.
bool ensureDemoDatabase(const QString &path, QString *error, const std::function<void()> &pump = {});

// The temporary name under which this process creates the database for `path`.
QString demoDatabaseWorkName(const QString &path);

} // namespace kalmora
