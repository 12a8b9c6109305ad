// Every query text of the program's windows, run on the demo database through the data
// layer: it prepares, executes with sample parameters, and returns the columns the window
// reads. Each statement runs in its own transaction, rolled back afterwards.
#include "FIBErrors.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// One block of a query file: the file name and 1-based line of its @query directive, the block's
// name, the sample parameters, the columns the window reads, a row minimum, a fault note and the
// SQL between @query and @end.
struct QueryBlock {
    QString file;
    int line = 0;
    QString name;
    QList<QPair<QString, QString>> params;  // name, SQL literal
    QStringList columns;
    // Only values above zero trigger a row count, so both -1 and 0 mean the rows go uncounted.
    int minRows = -1;
    QString fault;
    QString sql;
};

// A block reaches the result only at its @end, so a @query left open when the file ends is
// dropped, and text outside a block is ignored.
QList<QueryBlock> readBlocks(const QString &path) {
    QList<QueryBlock> blocks;
    QFile f(path);
    // A file that cannot be opened fails the test but leaves the other files to run.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return blocks;
    }
    // A directive is an SQL comment such as "-- @param GROUP_ID = 12", which gives key "param" and
    // value "GROUP_ID = 12".
    static const QRegularExpression directive(QStringLiteral("^\\s*--\\s*@(\\w+)\\s*(.*)$"));
    static const QRegularExpression param(QStringLiteral("^([\\w$]+)\\s*=\\s*(.*)$"));
    QTextStream in(&f);
    QueryBlock cur;
    bool inBlock = false;
    int n = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++n;
        const auto m = directive.match(line);
        // Lines that are not directives, including blank lines and ordinary SQL comments, become
        // part of the statement while a block is open.
        if (!m.hasMatch()) {
            if (inBlock)
                cur.sql += line + u'\n';
            continue;
        }
        const QString key = m.captured(1);
        const QString value = m.captured(2).trimmed();
        if (key == QLatin1String("query")) {
            // A new @query clears every field, so nothing from an earlier block carries over.
            cur = QueryBlock{QFileInfo(path).fileName(), n, value, {}, {}, -1, {}, {}};
            inBlock = true;
        } else if (key == QLatin1String("param")) {
            const auto p = param.match(value);
            EXPECT_TRUE(p.hasMatch()) << path.toStdString() << ":" << n;
            // Names are upper-cased, so "group_id = 12" is stored as ("GROUP_ID", "12").
            cur.params.append({p.captured(1).toUpper(), p.captured(2).trimmed()});
        } else if (key == QLatin1String("columns")) {
            for (const QString &c : value.split(u',', Qt::SkipEmptyParts))
                cur.columns << c.trimmed().toUpper();
        } else if (key == QLatin1String("minrows")) {
            cur.minRows = value.toInt();
        } else if (key == QLatin1String("fault")) {
            cur.fault = value;
        } else if (key == QLatin1String("end")) {
            // Trimming first lets a ";" followed by spaces or newlines still be stripped; for
            // example "select ... ;;" becomes "select ...".
            cur.sql = cur.sql.trimmed();
            while (cur.sql.endsWith(u';'))
                cur.sql.chop(1);
            blocks.append(cur);
            inBlock = false;
        }
    }
    return blocks;
}

// The value of an SQL literal of the table: integers, decimals, 'text', DATE '…',
// TIMESTAMP '…', NULL.
QVariant literalValue(const QString &literal) {
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    static const QRegularExpression text(QStringLiteral("^'(.*)'$"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression date(QStringLiteral("^DATE\\s+'([^']*)'$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression stamp(QStringLiteral("^TIMESTAMP\\s+'([^']*)'$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The order of the checks matters: NULL comes first, and an integer is tried before a decimal,
    // so "12" becomes a qlonglong and "12.5" a double.
    if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (integer.match(literal).hasMatch())
        return literal.toLongLong();
    if (decimal.match(literal).hasMatch())
        return literal.toDouble();
    if (auto m = date.match(literal); m.hasMatch())
        return QDate::fromString(m.captured(1), Qt::ISODate);
    // The space between date and time is replaced with a T so that Qt's ISO parser accepts the
    // literal.
    if (auto m = stamp.match(literal); m.hasMatch())
        return QDateTime::fromString(m.captured(1).replace(u' ', u'T'), Qt::ISODate);
    // Doubled quotes are unescaped, so 'it''s' gives it's.
    if (auto m = text.match(literal); m.hasMatch())
        return m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    // The raw string is still returned, so the block runs on after the failure is recorded.
    ADD_FAILURE() << "unknown literal " << literal.toStdString();
    return literal;
}

class QueryTable : public ::testing::Test {
protected:
    // Before each test, a connection is opened as sysdba with the WIN1251 character set.
    void SetUp() override {
        const kalmora::test::Credentials c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        db.open();
    }
    TpFIBDatabase db;
};

} // namespace

// Every .sql file is taken in name order, and every block without a fault runs in a transaction of
// its own.
TEST_F(QueryTable, EveryQueryTextRunsAndGivesItsColumns) {
    const QDir dir(QStringLiteral(KALMORA_QUERY_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    int ran = 0;
    for (const QString &file : files) {
        for (const QueryBlock &b : readBlocks(dir.filePath(file))) {
            if (!b.fault.isEmpty())
                continue;  // a fault of the text itself, mended by its window
            SCOPED_TRACE((b.file + u':' + QString::number(b.line) + u' ' + b.name).toStdString());
            TpFIBTransaction tr;
            tr.setDefaultDatabase(&db);
            tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
            tr.startTransaction();
            TpFIBQuery q;
            q.setDatabase(&db);
            q.setTransaction(&tr);
            try {
                q.setSQL(b.sql);
                q.prepare();
                // The sample values are set after prepare, once the statement's parameters are
                // known.
                for (const auto &[name, literal] : b.params)
                    q.paramByName(name).setValue(literalValue(literal));
                // Every parameter the statement uses needs a sample value; a missing one fails,
                // but the statement is still executed.
                const QStringList used = q.paramNames();
                for (const QString &p : used) {
                    bool given = false;
                    for (const auto &pair : b.params)
                        given = given || pair.first == p;
                    EXPECT_TRUE(given) << "parameter :" << p.toStdString() << " has no sample value";
                }
                q.execQuery();
                // Only presence is checked: the names are compared upper-cased, and extra columns
                // or a different order pass.
                if (!b.columns.isEmpty()) {
                    QStringList got;
                    for (int i = 0; i < q.fieldCount(); ++i)
                        got << q.columnInfo(i).name.toUpper();
                    for (const QString &c : b.columns)
                        EXPECT_TRUE(got.contains(c)) << "column " << c.toStdString() << " missing; got "
                                                     << got.join(", ").toStdString();
                }
                // Reading stops at minRows, so a minimum of 3 on a hundred-row result fetches only
                // 3 rows.
                if (b.minRows > 0) {
                    int rows = 0;
                    while (q.open() && !q.eof() && rows < b.minRows) {
                        ++rows;
                        q.next();
                    }
                    EXPECT_GE(rows, b.minRows);
                }
                q.close();
                ++ran;
            } catch (const EDatabaseError &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            // The rollback runs for every block, so any writes in the query texts leave the demo
            // database unchanged.
            tr.rollback();
        }
    }
    // This guards against files with no blocks, or only faulted ones, passing silently.
    EXPECT_GT(ran, 0);
    std::printf("%d query texts ran\n", ran);
}
