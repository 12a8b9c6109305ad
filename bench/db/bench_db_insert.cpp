// Insert 200,000 rows through a prepared TpFIBQuery in one transaction, against isql-fb running a
// script of the same inserts in one transaction, in the same run: rows per second and the ratio.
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
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    benchdb::dropDatabase(name);
    return rc;
}
