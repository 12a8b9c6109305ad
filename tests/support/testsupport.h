#pragma once
// Shared fixtures of the test programs: the run's database on the local Firebird server,
// the server's SYSDBA credentials, extra databases, and the private home folder.
#include <QDateTime>
#include <QString>

namespace kalmora::test {

struct Credentials {
    QString user;
    QString password;
};

// The run's database ("localhost:/tmp/kalmora-test.XXXX/kalmora.fdb"), created with the demo data.
QString database();

// SYSDBA credentials of the local server: ISC_USER / ISC_PASSWORD when set, otherwise
// the Debian file /etc/firebird/3.0/SYSDBA.password.
Credentials sysdba();

// The folder with the database files (schema, data, the database tool).
QString dbDir();

// Creates one more fresh database from db/ on the local server in a folder of this test
// process and returns its connection string; the database is dropped when the process ends.
QString createDatabase(const QString &name, bool demo = false);

// A folder private to this test process, removed when it ends (also the process's HOME).
QString privateDir();

// Fixes the program's clock (kalmora::clock::now() and today()) at a moment while it lives, so
// that a test of something that depends on today's date has the same answer on any day.
class FixedNow {
public:
    explicit FixedNow(const QDateTime &moment);
    ~FixedNow();
    FixedNow(const FixedNow &) = delete;
    FixedNow &operator=(const FixedNow &) = delete;
};

} // namespace kalmora::test
