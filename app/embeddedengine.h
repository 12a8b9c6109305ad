#pragma once
// The embedded Firebird engine with which the program opens its demo database.
//
// Firebird's embedded engine keeps its lock files in a lock folder, by default the local
// server's /tmp/firebird, which only root and the group firebird may write: an ordinary user's
// first start would fail there. And in the server mode of the system's configuration (Super)
// the engine opens a database for one process only, so a second copy of the program could not
// open the demo database while the first one runs.
//
// Before the database client is first used, the program therefore gives its embedded engine
//  - a lock folder of the user's own, /tmp/kalmora-firebird-<uid> (FIREBIRD_LOCK), unless
//    FIREBIRD_LOCK is set already;
//  - the program's own Firebird configuration folder, "firebird" beside the program file
//    (FIREBIRD, unless it is set already): the system's firebird.conf with the server mode
//    SuperClassic, in which every process of the user opens the database at once and the
//    common lock folder keeps them in step.
// Only the demo database in the user's data folder is opened so: no other user opens it, so
// every process that does shares the one lock folder. Other databases, on a server or embedded,
// are opened with the system's configuration as it stands.
#include <QString>

namespace kalmora {

struct EmbeddedEngine {
    // The lock folder the engine uses (empty: the system's).
    QString lockFolder;
    // The program's own configuration folder, when the program gave it to the engine (empty:
    // the system's configuration, or the user's own FIREBIRD).
    QString configFolder;
    // Why the program's own settings were not made (empty: nothing was wrong); for the log.
    QString problem;
};

// Sets the environment of the embedded engine as above, once, before the database client's first
// use; later calls (or a call after the client was used) change nothing and return the state.
EmbeddedEngine PrepareEmbeddedEngine();
// What PrepareEmbeddedEngine() made (all empty before it ran).
EmbeddedEngine PreparedEmbeddedEngine();

// The user's own lock folder: created with mode 0700, or taken when it is a folder (not a link)
// of this user that no one else may write. Empty with *problem set otherwise.
QString UserLockFolder(const QString &path, QString *problem);

// The program's own configuration folder of the embedded engine: `dir`/firebird when it is
// complete (its firebird.conf, and the engine's character sets, which the engine loads by their
// real place: the library is loaded here first from there, so that the engine finds it loaded).
// Empty with *problem set otherwise.
QString ProgramEngineConfig(const QString &dir, QString *problem);

} // namespace kalmora
