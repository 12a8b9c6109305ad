// Open and fetch all of a 1,000,000-row select (several column types) through TpFIBDataSet,
// against isql-fb running the same query to /dev/null in the same run: wall time, peak memory,
// ratio. Usage: bench_db_fetch [rows]
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    const int rows = argc > 1 ? atoi(argv[1]) : 1000000;
    const QString name = benchdb::createDatabase(QStringLiteral("fetch"));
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
        tr.setTRParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        TpFIBTransaction writer;
        writer.setTRParams({QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                            QStringLiteral("nowait")});
        writer.setDefaultDatabase(&db);
        db.setDefaultUpdateTransaction(&writer);
        db.open();
        db.execute(QStringLiteral("create table BENCH_ROWS (ID integer not null primary key, NAME varchar(40), "
                                  "AMOUNT numeric(15,2), BORN date, STAMP timestamp, FLAG smallint, "
                                  "RATE double precision, CODE char(10))"));
        QElapsedTimer fill;
        fill.start();
        db.execute(QStringLiteral(
                       "execute block (N integer = :N) as declare i integer = 0; begin "
                       "while (i < N) do begin insert into BENCH_ROWS values (:i, 'Студент номер ' || :i, "
                       ":i * 1.25, dateadd(mod(:i, 20000) day to date '1970-01-01'), "
                       "dateadd(:i second to timestamp '2020-01-01 00:00:00'), mod(:i, 7), :i / 3.0, "
                       "'К' || mod(:i, 1000)); i = i + 1; end end"),
                   {{QStringLiteral("N"), rows}});
        printf("filled %d rows in %.1f s\n", rows, double(fill.elapsed()) / 1000);

        const QString sql = QStringLiteral("select ID, NAME, AMOUNT, BORN, STAMP, FLAG, RATE, CODE from BENCH_ROWS");
        // Baseline: isql-fb runs the query with its output to /dev/null.
        QTemporaryFile script;
        script.open();
        script.write((sql + QStringLiteral(";\n")).toUtf8());
        script.flush();
        const benchdb::RunResult base = benchdb::runIsql(name, script.fileName());
        if (base.exitCode != 0)
            fprintf(stderr, "isql-fb ended with %d\n", base.exitCode);

        // Ours: open and fetch everything into a dataset.
        const long before = benchdb::resetPeakMemory();
        QElapsedTimer t;
        t.start();
        TpFIBDataSet ds;
        ds.setDatabase(&db);
        ds.setSelectSQL(sql);
        ds.setFetchBlockSize(0);
        ds.open();
        const double secs = double(t.nsecsElapsed()) / 1e9;
        const long peak = benchdb::peakMemoryKiB() - before;
        if (ds.recordCount() != rows) {
            fprintf(stderr, "fetched %d rows, expected %d\n", ds.recordCount(), rows);
            rc = 1;
        }
        // A read of the last row proves the data is there.
        printf("last row: %s | %s | %s\n", qPrintable(ds.displayText(rows - 1, 1)), qPrintable(ds.displayText(rows - 1, 2)),
               qPrintable(ds.displayText(rows - 1, 4)));
        printf("rows fetched: %d\n", ds.recordCount());
        benchdb::printRow("fetch all: wall time", secs, base.seconds, "s", false);
        benchdb::printRow("fetch all: peak memory, process", double(benchdb::peakMemoryKiB()) / 1024,
                          double(base.peakKiB) / 1024, "MiB", false);
        printf("the %d rows held by the dataset: %.1f MiB, %.1f bytes a row "
               "(isql-fb prints each row and keeps none)\n",
               rows, double(peak) / 1024, double(peak) * 1024 / rows);
        ds.close();
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    benchdb::dropDatabase(name);
    return rc;
}
