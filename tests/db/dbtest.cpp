/*
 * Creates the test program's database once and opens connections to it. Each Connection owns a
 * database object and a default transaction bound to it. The connection opens in the constructor
 * and closes in the destructor. exec runs one statement in a short transaction of its own and
 * commits it, independently of the connection's default transaction. waitFor processes Qt events
 * until a condition holds.
 */
#include "dbtest.h"

#include <QTest>

namespace dbtest {

QString database() {
    // The function-local static is initialised on the first call only, so every later call and
    // every Connection uses the same database name.
    static const QString name = kalmora::test::createDatabase(QStringLiteral("dbtest"));
    return name;
}

Connection::Connection(const QString &name, const QStringList &extraParams) {
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    db = std::make_unique<TpFIBDatabase>();
    db->setDatabaseName(name);
    db->setConnectParams(QStringList{QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                                     QStringLiteral("lc_ctype=WIN1251")} +
                         extraParams);
    tr = std::make_unique<TpFIBTransaction>();
    tr->setObjectName(QStringLiteral("pFIBTransaction1"));
    tr->setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                     QStringLiteral("read_committed")});
    // The default transaction is bound before open, so the connection is never open without one.
    tr->setDefaultDatabase(db.get());
    db->open();
}

Connection::~Connection() {
    // Close errors are swallowed because a destructor that throws while another exception is
    // unwinding terminates the program.
    try {
        if (db && db->connected())
            db->close();
    } catch (...) {
    }
    // The transaction is released before the database it refers to.
    tr.reset();
    db.reset();
}

void Connection::exec(const QString &sql, const QVariantMap &params) {
    // A local transaction per statement means exec never touches the connection's default
    // transaction, and its work is committed before exec returns.
    TpFIBTransaction t;
    t.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                   QStringLiteral("rec_version")});
    t.setDefaultDatabase(db.get());
    TpFIBQuery q;
    q.setDatabase(db.get());
    q.setTransaction(&t);
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParamValue(it.key(), it.value());
    q.execQuery();
    q.close();
    t.commit();
}

bool waitFor(const std::function<bool()> &done, int ms) {
    return QTest::qWaitFor(done, ms);
}

} // namespace dbtest
