#pragma once
#include <QString>

namespace kalmora {

// The folder with the database files and the database tool: $KALMORA_DB_DIR, the source
// tree the program was built from, or share/kalmora/db beside the installed program.
QString databaseFilesDir();

// The embedded demo database of the current user: <data folder>/kalmora.fdb.
QString demoDatabasePath();

// Creates the demo database with the database tool unless it exists.
// Returns false and sets *error when it could not be created.
bool ensureDemoDatabase(QString *error);

} // namespace kalmora
