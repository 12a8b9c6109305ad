#pragma once
// Connections of the service tests: SYSDBA's own, and clients that log in as server users made
// for the test run (random passwords, dropped at the end).
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "messages.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

namespace kalmora::test {

// Processes events until the condition holds or the time runs out.
template <typename F> bool waitFor(F condition, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The database the service tests work on: the run's database unless a test program chose one of
// its own (a database no other test program writes to).
inline QString &serviceDatabase() {
    static QString name;
    if (name.isEmpty())
        name = database();
    return name;
}

// A connection of its own: database, default transaction "write nowait rec_version read_committed".
struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    Connection(const QString &user, const QString &password, const QString &role = QString()) {
        db.setDatabaseName(serviceDatabase());
        QStringList params{"user_name=" + user, "password=" + password, "lc_ctype=WIN1251"};
        if (!role.isEmpty())
            params << "sql_role_name=" + role;
        db.setConnectParams(params);
        tr.setDefaultDatabase(&db);
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        db.setDefaultTransaction(&tr);
        db.open();
        tr.startTransaction();
    }
    static std::unique_ptr<Connection> admin() {
        const Credentials c = sysdba();
        return std::make_unique<Connection>(c.user, c.password);
    }
    // A statement in a transaction of its own (user management takes effect at commit).
    void exec(const QString &sql, const QVariantMap &params = {}) {
        db.execute(sql, params);
        if (tr.inTransaction())
            tr.commit();
    }
    QVariant value(const QString &sql, const QVariantMap &params = {}) {
        const QVariant v = db.queryValue(sql, params);
        if (tr.inTransaction())
            tr.commit();
        return v;
    }
};

// Server users of one test program, members of a role (none when empty), dropped by drop().
class ServerUsers {
public:
    ServerUser make(const QString &tag, const QString &role) {
        ServerUser u{"KWT_" + tag + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper(), randomPassword(), role};
        auto admin = Connection::admin();
        admin->exec(QStringLiteral("create user %1 password '%2'").arg(u.name, u.password));
        if (!role.isEmpty())
            admin->exec(QStringLiteral("grant %1 to %2").arg(role, u.name));
        m_users << u;
        return u;
    }
    void drop() {
        auto admin = Connection::admin();
        for (const ServerUser &u : std::as_const(m_users)) {
            try {
                admin->exec("drop user " + u.name);
            } catch (const std::exception &) {
            }
        }
        m_users.clear();
    }

private:
    QList<ServerUser> m_users;
};

// Records every message box and answers it with OK.
struct MessageRecorder {
    QList<TMessageInfo> shown;
    TMessageHook previous;
    MessageRecorder() {
        previous = setMessageHook([this](const TMessageInfo &m) {
            shown.append(m);
            return QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { setMessageHook(previous); }
};

} // namespace kalmora::test
