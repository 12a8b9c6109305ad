#pragma once
// Shared helpers of the access-layer tests: a fresh database on the local server per test program,
// connections to it, and statements run through the layer itself.
#include "fib.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace dbtest {

// The database of this test program (created on first use from db/ without demo data).
QString database();

// A connection to the test database as SYSDBA with WIN1251, its default transaction set to
// "write", "nowait", "rec_version", "read_committed".
struct Connection {
    std::unique_ptr<TpFIBDatabase> db;
    std::unique_ptr<TpFIBTransaction> tr;
    explicit Connection(const QString &name = database(), const QStringList &extraParams = {});
    ~Connection();
    // Runs one statement in a transaction of its own and commits.
    void exec(const QString &sql, const QVariantMap &params = {});
};

// Processes events until the predicate holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int ms = 10000);

} // namespace dbtest
