// Insert 200,000 rows through a prepared TpFIBQuery in one transaction, against isql-fb running a
// script of the same inserts in one transaction, in the same run: rows per second and the ratio.
// Then update 20,000 of them (a tenth) three ways against isql-fb's script of the same updates:
// the statement with the key alone, the same statement with the edit-conflict check a dataset adds
// (the assigned column compared with its value as read), and posts of a TpFIBDataSet editing the
// rows (generated update with the check, refresh of each posted row).
// Usage: bench_db_insert [rows]
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    const int rows = argc > 1 ? atoi(argv[1]) : 200000;
    const QString name = benchdb::createDatabase(QStringLiteral("insert"));
    if (name.isEmpty()) {
        fprintf(stderr, "cannot create the benchmark database\n");
        return 1;
    }
    const benchdb::Credentials c = benchdb::sysdba();
    int rc = 0;
    try {
        TpFIBDatabase db;
        db.setDatabaseName(name);
        db.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                             QStringLiteral("lc_ctype=WIN1251")});
        TpFIBTransaction tr;
        tr.setTRParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        db.open();
        for (const char *t : {"BENCH_OURS", "BENCH_ISQL"})
            db.execute(QStringLiteral("create table %1 (ID integer not null primary key, NAME varchar(40), "
                                      "AMOUNT numeric(15,2), DAY_ date, FLAG smallint)")
                           .arg(QLatin1String(t)));
        const QDate epoch(2000, 1, 1);

        // Baseline: the same rows as a script of inserts in one transaction.
        QTemporaryFile script;
        script.open();
        {
            QByteArray text = "set autoddl off;\n";
            for (int i = 0; i < rows; ++i)
                text += QStringLiteral("insert into BENCH_ISQL values (%1, 'Запись %1', %2, '%3', %4);\n")
                            .arg(i)
                            .arg(QString::number(i * 0.25, 'f', 2))
                            .arg(epoch.addDays(i % 9000).toString(Qt::ISODate))
                            .arg(i % 5)
                            .toUtf8();
            text += "commit;\n";
            // isql reads the script in the connection character set.
            script.write(fib::stringToWin1251(QString::fromUtf8(text)));
            script.flush();
        }
        const benchdb::RunResult base = benchdb::runIsql(name, script.fileName());
        if (base.exitCode != 0)
            fprintf(stderr, "isql-fb ended with %d\n", base.exitCode);

        QElapsedTimer t;
        t.start();
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setSQL(QStringLiteral("insert into BENCH_OURS (ID, NAME, AMOUNT, DAY_, FLAG) values (:ID, :NAME, :AMOUNT, :DAY_, :FLAG)"));
        q.prepare();
        TFIBParam &id = q.paramByName(QStringLiteral("ID"));
        TFIBParam &nm = q.paramByName(QStringLiteral("NAME"));
        TFIBParam &amount = q.paramByName(QStringLiteral("AMOUNT"));
        TFIBParam &day = q.paramByName(QStringLiteral("DAY_"));
        TFIBParam &flag = q.paramByName(QStringLiteral("FLAG"));
        for (int i = 0; i < rows; ++i) {
            id.setValue(i);
            nm.setValue(QStringLiteral("Запись %1").arg(i));
            amount.setValue(i * 0.25);
            day.setValue(epoch.addDays(i % 9000));
            flag.setValue(i % 5);
            q.execQuery();
        }
        tr.commit();
        const double secs = double(t.nsecsElapsed()) / 1e9;
        const qint64 ours = db.queryValue(QStringLiteral("select count(*) from BENCH_OURS")).toLongLong();
        const qint64 theirs = db.queryValue(QStringLiteral("select count(*) from BENCH_ISQL")).toLongLong();
        if (ours != rows || theirs != rows) {
            fprintf(stderr, "rows written: ours %lld, isql-fb %lld, expected %d\n", ours, theirs, rows);
            rc = 1;
        }
        benchdb::printRow("insert: rows per second", rows / secs, base.seconds > 0 ? rows / base.seconds : 0, "rows/s",
                          true);
        benchdb::printRow("insert: wall time", secs, base.seconds, "s", false);

        // Updates of every tenth row's NAME, in one transaction each way.
        const int updates = rows / 10;
        auto newName = [](int i, const char *way) { return QStringLiteral("Правка %1 %2").arg(i).arg(QLatin1String(way)); };
        QTemporaryFile updateScript;
        updateScript.open();
        {
            QByteArray text;
            for (int i = 0; i < updates; ++i)
                text += QStringLiteral("update BENCH_ISQL set NAME = '%1' where ID = %2;\n").arg(newName(i * 10, "isql")).arg(i * 10).toUtf8();
            text += "commit;\n";
            updateScript.write(fib::stringToWin1251(QString::fromUtf8(text)));
            updateScript.flush();
        }
        const benchdb::RunResult updateBase = benchdb::runIsql(name, updateScript.fileName());
        auto runUpdates = [&](const QString &sql, const char *way, bool withOld) {
            TpFIBQuery u;
            u.setDatabase(&db);
            u.setSQL(sql);
            u.prepare();
            QElapsedTimer ut;
            ut.start();
            for (int i = 0; i < updates; ++i) {
                const int key = i * 10;
                u.paramByName(QStringLiteral("NAME")).setValue(newName(key, way));
                u.paramByName(QStringLiteral("OLD_ID")).setValue(key);
                if (withOld)
                    u.paramByName(QStringLiteral("OLD_NAME")).setValue(QStringLiteral("Запись %1").arg(key));
                u.execQuery();
                if (u.rowsAffected() != 1)
                    throw EDatabaseError(QStringLiteral("row %1 not updated").arg(key));
            }
            tr.rollback();  // the next way finds the rows as inserted
            return double(ut.nsecsElapsed()) / 1e9;
        };
        // Each way twice, alternating, the faster run counted: the first pass pays for reading the
        // pages into the cache.
        const QString byKey = QStringLiteral("update BENCH_OURS set NAME = :NAME where ID = :OLD_ID");
        const QString withCheck = QStringLiteral("update BENCH_OURS set NAME = :NAME where (ID = :OLD_ID)\n"
                                                 "  and NAME is not distinct from :OLD_NAME");
        double keyOnly = runUpdates(byKey, "key", false);
        double checked = runUpdates(withCheck, "check", true);
        keyOnly = qMin(keyOnly, runUpdates(byKey, "key", false));
        checked = qMin(checked, runUpdates(withCheck, "check", true));
        double posts = 0;
        {
            TpFIBDataSet ds;
            ds.setDatabase(&db);
            ds.setSelectSQL(QStringLiteral("select ID, NAME, AMOUNT, DAY_, FLAG from BENCH_OURS where mod(ID, 10) = 0 order by ID"));
            ds.autoUpdateOptions().UpdateTableName = QStringLiteral("BENCH_OURS");
            ds.autoUpdateOptions().KeyFields = QStringLiteral("ID");
            ds.setFetchBlockSize(0);
            ds.open();
            TFIBField &nameField = ds.fieldByName(QStringLiteral("NAME"));
            QElapsedTimer pt;
            pt.start();
            for (ds.first(); !ds.eof(); ds.next()) {
                ds.edit();
                nameField.setValue(newName(ds.fieldByName(QStringLiteral("ID")).asInteger(), "post"));
                ds.post();
            }
            posts = double(pt.nsecsElapsed()) / 1e9;
            tr.commit();
        }
        const qint64 posted = db.queryValue(QStringLiteral("select count(*) from BENCH_OURS where NAME like 'Правка %'")).toLongLong();
        if (posted != updates) {
            fprintf(stderr, "rows posted: %lld, expected %d\n", posted, updates);
            rc = 1;
        }
        benchdb::printRow("update by key: rows per second", updates / keyOnly, updates / updateBase.seconds, "rows/s", true);
        benchdb::printRow("update with conflict check: rows per second", updates / checked, updates / updateBase.seconds,
                          "rows/s", true);
        fprintf(stdout, "update: the conflict check costs %.1f%% against the update by key\n",
                (checked / keyOnly - 1) * 100);
        benchdb::printRow("dataset posts (checked update, refresh): rows per second", updates / posts,
                          updates / updateBase.seconds, "rows/s", true);
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    benchdb::dropDatabase(name);
    return rc;
}
