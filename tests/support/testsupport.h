#pragma once
// Shared fixtures of the test programs: the run's database on the local Firebird server,
// the server's SYSDBA credentials and an administrator's connection, server users of roles,
// extra databases, the private home folder, and running the tools that read exported files.
#include "TpFIBDatabase.h"

class TpFIBDataSet;
#include "messages.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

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

// The same, read once, at the first call: a test program that puts the user of its session into
// ISC_USER and ISC_PASSWORD still reaches the administrator's through this.
const Credentials &administrator();

// Runs a statement that changes what every test program shares on the server: a user, a grant
// or a revoke, other definitions. Test programs run side by side, and the server refuses one of
// two such changes to one object at the same moment ("update conflicts with concurrent update":
// a grant rewrites the object's access list); the refused statement is run again once the other
// one is through, for up to ten seconds. Any other error passes on at once.
void executeShared(TpFIBDatabase &db, const QString &sql, const QVariantMap &params = {});
// Whether the statement is one of those (it starts with grant, revoke, create, alter, recreate
// or drop).
bool changesShared(const QString &sql);

// A connection of the server's administrator to the run's database (or another one) of its
// own, as another user of the database would have. Each statement is committed at once.
class AdminConnection {
public:
    AdminConnection();
    explicit AdminConnection(const QString &database);
    AdminConnection(const AdminConnection &) = delete;
    AdminConnection &operator=(const AdminConnection &) = delete;

    // Statements on users, roles and rights go through executeShared().
    void exec(const QString &sql, const QVariantMap &params = {});
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return db.queryValue(sql, params); }
    int count(const QString &sql, const QVariantMap &params = {}) { return value(sql, params).toInt(); }

    TpFIBDatabase db;
};

// The rows a select gives, every field's value in order, read in the connection's default
// transaction as it stands (a snapshot transaction keeps its snapshot; nothing is committed).
QList<QVariantList> selectRows(TpFIBDatabase &db, const QString &sql, const QVariantMap &params = {});

// The dataset's current record, field by field ("NAME=value"), as it stands in memory (the
// values being edited included): to tell that a record was left untouched.
QStringList recordValues(const TpFIBDataSet &ds);

// A server user made by a test, with the role it is a member of (none when empty).
struct ServerUser {
    QString name;
    QString password;
    QString role;
};

// A random password of 13 letters and digits.
QString randomPassword();

// Makes the server user `name` (made anew when it is there) with a random password and grants
// it `role` when one is given. The test drops it with dropUser() when it is done.
ServerUser createUser(AdminConnection &admin, const QString &name, const QString &role = {});
// Drops the server user.
void dropUser(AdminConnection &admin, const QString &name);

// The folder with the database files (schema, data, the database tool).
QString dbDir();

// Creates one more fresh database from db/ on the local server in a folder of this test
// process and returns its connection string; the database is dropped when the process ends.
QString createDatabase(const QString &name, bool demo = false);

// How a test program answers a message box that no test answers itself: never by showing it
// (nobody would close it), but with the box's default button, or else Cancel, No or OK, as a user
// pressing Enter or Escape would; the box's caption, text and the answer go to stderr, so that
// a failing test shows what was asked. The test main installs it; a test that installs its own
// answers puts it back with setMessageHook(kalmora::test::answerUnattended) or the hook it replaced.
QMessageBox::StandardButton answerUnattended(const TMessageInfo &box);

// A folder private to this test process, removed when it ends (also the process's HOME).
QString privateDir();

// What a program writes to its standard output, waited for up to `timeoutMs`; a test failure
// when it does not start or does not end in time.
QString runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000);

// The text of a PDF file as pdftotext reads it, in its layout.
QString pdfText(const QString &pdfFile);

// Answers every message box with `button` while it lives, keeping the texts; the hook before it
// answers again afterwards.
class Answers {
public:
    explicit Answers(QMessageBox::StandardButton button = QMessageBox::Ok);
    ~Answers();
    Answers(const Answers &) = delete;
    Answers &operator=(const Answers &) = delete;
    QStringList seen;

private:
    TMessageHook m_previous;
};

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
