// Every module window's datasets that write a table name its record by the table's primary key,
// column for column and in the key's order, and the update and delete statements given in place
// of generated ones find their row by every key column: an update or delete of one record then
// touches one row, and the record's history (kept under the primary key) is found. A record
// re-read by a dataset's refresh gets under each field the column its select reads there.
#include "Main.h"
#include "RPDUnit.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "data.h"
#include "dOrder.h"
#include "launcher.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "testprogram.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

QPointer<TfrmMain> g_main;

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        g_main = kalmora::test::startProgram("KWKEYS");
        ASSERT_TRUE(g_main);
        RegisterStaffModules();
        RegisterStudentModules();
    }
    void TearDown() override { delete g_main; }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The module numbers of the main window's module actions (the work programmes, 15, open from the
// disciplines window and are made below).
const int kModules[] = {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 14, 17};

// The primary key's columns of a table, in order; empty when it has none.
QStringList primaryKey(const QString &table) {
    kalmora::test::AdminConnection a;
    const QStringList segments =
        a.value("select list(s.RDB$FIELD_POSITION || ':' || trim(s.RDB$FIELD_NAME), ',') from RDB$RELATION_CONSTRAINTS c"
                " join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
                " where c.RDB$RELATION_NAME = :T and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
                {{"T", table.toUpper()}})
            .toString()
            .split(',', Qt::SkipEmptyParts);
    std::map<int, QString> byPosition;
    for (const QString &s : segments)
        byPosition[s.section(':', 0, 0).toInt()] = s.section(':', 1);
    QStringList out;
    for (const auto &[position, column] : byPosition)
        out << column;
    return out;
}

struct Written {
    QString where;  // "TfrmOrder.fdsMovement"
    QString table;
    QStringList keys;
    QStringList statements;  // the update and delete statements given in place of generated ones
};

// The columns a given update or delete finds its row by: the :OLD_ parameters of its condition.
QStringList keyParams(const QString &sql) {
    const qsizetype where = sql.indexOf(QRegularExpression("\\bwhere\\b", QRegularExpression::CaseInsensitiveOption));
    QStringList out;
    if (where < 0)
        return out;
    auto it = QRegularExpression(":OLD_([A-Z0-9_$]+)", QRegularExpression::CaseInsensitiveOption).globalMatch(sql.mid(where));
    while (it.hasNext())
        out << it.next().captured(1).toUpper();
    return out;
}

void collect(QObject *window, std::vector<Written> &out) {
    for (TpFIBDataSet *ds : window->findChildren<TpFIBDataSet *>()) {
        const TAutoUpdateOptions &au = ds->autoUpdateOptions();
        if (au.UpdateTableName.trimmed().isEmpty())
            continue;
        QStringList keys;
        for (const QString &k : au.KeyFields.split(';', Qt::SkipEmptyParts))
            keys << k.trimmed().toUpper();
        QStringList statements;
        for (const QString &sql : {ds->updateSQL(), ds->deleteSQL()})
            if (!sql.trimmed().isEmpty())
                statements << sql;
        out.push_back({QString::fromLatin1(window->metaObject()->className()) + "." + ds->objectName(),
                       au.UpdateTableName.trimmed().toUpper(), keys, statements});
    }
}

// Calls `use` with every module window and dialog that holds datasets, each open in turn.
void forEachWindow(const std::function<void(QObject *)> &use) {
    for (const int tag : kModules) {
        SCOPED_TRACE(tag);
        QWidget *w = kalmora::test::openModule(g_main, tag);
        ASSERT_TRUE(w);
        use(w);
        kalmora::test::closeModule(w);
    }
    if (QPointer<TfrmRPD> programmes = TkwChildForm::Create<TfrmRPD>()) {
        use(programmes);
        delete programmes;
    }
    {
        TdOrder dialog;
        use(&dialog);
    }
}

// The columns of a statement as prepared by the server.
QList<TFIBColumnInfo> columnsOf(const QString &sql) {
    TpFIBQuery q;
    q.setDatabase(dmCommonData->pFIBDatabase1);
    q.setSQL(sql);
    q.prepare();
    QList<TFIBColumnInfo> out;
    for (int i = 0; i < q.fieldCount(); ++i)
        out << q.columnInfo(i);
    return out;
}

} // namespace

TEST(ModuleKeys, EveryWrittenTableIsKeyedByItsPrimaryKeyInOrder) {
    std::vector<Written> written;
    forEachWindow([&written](QObject *w) { collect(w, written); });
    ASSERT_GT(written.size(), 30u);
    // Every table a module writes has a primary key, and no dataset names its records by another
    // unique key: a dataset keyed otherwise is a fault to mend, not an exception to list.
    std::map<QString, QStringList> keysOf;  // table → primary key, read once
    for (const Written &w : written) {
        SCOPED_TRACE(w.where.toStdString());
        if (!keysOf.count(w.table))
            keysOf[w.table] = primaryKey(w.table);
        const QStringList &pk = keysOf[w.table];
        EXPECT_FALSE(pk.isEmpty()) << w.table.toStdString() << " has no primary key";
        EXPECT_EQ(w.keys.join(';').toStdString(), pk.join(';').toStdString()) << w.table.toStdString();
        // A statement given in place of a generated one finds its row by every key column (a
        // condition on one more column, as the certificates' date, only narrows it).
        for (const QString &sql : w.statements) {
            const QStringList params = keyParams(sql);
            for (const QString &column : pk)
                EXPECT_TRUE(params.contains(column)) << column.toStdString() << " missing in " << sql.toStdString();
        }
    }
}

TEST(ModuleKeys, EveryRefreshReadsTheSelectsColumnsUnderTheirFieldNames) {
    // Each column of a refresh statement (given, made of the select and a key condition, or
    // generated from the written table) fills the field of its name: it must be the column the
    // select reads under that field name, from the same table column, of the same type.
    struct Refreshed {
        QString where, select, refresh;
    };
    std::vector<Refreshed> refreshed;
    forEachWindow([&refreshed](QObject *w) {
        for (TpFIBDataSet *ds : w->findChildren<TpFIBDataSet *>()) {
            const QString refresh = ds->effectiveRefreshSQL();
            if (!refresh.trimmed().isEmpty())
                refreshed.push_back({QString::fromLatin1(w->metaObject()->className()) + "." + ds->objectName(),
                                     ds->selectSQL(), refresh});
        }
    });
    ASSERT_GT(refreshed.size(), 30u);
    for (const Refreshed &r : refreshed) {
        SCOPED_TRACE(r.where.toStdString());
        QList<TFIBColumnInfo> select, refresh;
        try {
            select = columnsOf(r.select);
            refresh = columnsOf(r.refresh);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what() << "\n" << r.refresh.toStdString();
            continue;
        }
        for (const TFIBColumnInfo &rc : refresh) {
            const auto sc = std::find_if(select.begin(), select.end(), [&rc](const TFIBColumnInfo &c) {
                return c.fieldName.compare(rc.fieldName, Qt::CaseInsensitive) == 0;
            });
            if (sc == select.end()) {
                ADD_FAILURE() << rc.fieldName.toStdString() << " is not a field of the select";
                continue;
            }
            EXPECT_EQ((sc->relation + "." + sc->origin).toStdString(), (rc.relation + "." + rc.origin).toStdString())
                << rc.fieldName.toStdString();
            EXPECT_EQ(int(sc->type), int(rc.type)) << rc.fieldName.toStdString();
        }
    }
}
