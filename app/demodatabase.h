#pragma once
#include <QString>

#include <functional>

namespace kalmora {

// The folder with the database files and the database tool: $KALMORA_DB_DIR, the source
// tree the program was built from, or share/kalmora/db beside the installed program.
QString databaseFilesDir();

// Creates the demo database at `path` with the database tool unless the file exists.
// `pump` runs now and then while the tool works (to keep a progress window alive).
// Returns false and sets *error when it could not be created.
bool ensureDemoDatabase(const QString &path, QString *error, const std::function<void()> &pump = {});

} // namespace kalmora
