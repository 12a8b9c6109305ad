// What the change history costs. On a scratch database with the history objects
// (db/history/history.sql) and three tables of the same shape, N rows are inserted, a tenth of
// them updated (two columns) and a tenth deleted, each in one transaction through a prepared
// TpFIBQuery:
//   BENCH_PLAIN  no history: the baseline of the same run;
//   BENCH_HIST   the history as the generator writes it (a header row per change, a row per
//                changed column);
//   BENCH_TEXT   the other form considered: one row per change with the changed columns in one
//                compact text (name, old and new value separated by tabs, one line per column).
// Printed: rows per second of each way beside the baseline and the ratio, and the bytes the
// database file grew by per recorded change beyond the baseline's growth.
// Usage: bench_history [rows]
#include "benchutil.h"
#include "fib.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// The compact text form, for comparison: what a generated trigger of that form would do.
const char *const kTextForm = R"(
create table HISTORY_TEXT (
  ID bigint not null primary key, TABLE_NAME varchar(31) not null, KEY_TEXT varchar(250) not null,
  OPERATION char(1) not null, USER_NAME varchar(31) not null, ROLE_NAME varchar(31),
  STAMP timestamp default current_timestamp not null, HOST varchar(100), ADDRESS varchar(100),
  CHANGES varchar(8000));
create index IX_HISTORY_TEXT_ROW on HISTORY_TEXT (TABLE_NAME, KEY_TEXT);
create descending index IX_HISTORY_TEXT_STAMP on HISTORY_TEXT (STAMP);
set term ^ ;
create trigger HT$BENCH_TEXT for BENCH_TEXT active after insert or update or delete position 32000 as
  declare variable c varchar(8000) = '';
begin
  if (old.ID is distinct from new.ID) then c = c || 'ID' || ascii_char(9) || coalesce(cast(old.ID as varchar(40)), '') || ascii_char(9) || coalesce(cast(new.ID as varchar(40)), '') || ascii_char(10);
  if (old.NAME is distinct from new.NAME) then c = c || 'NAME' || ascii_char(9) || coalesce(cast(old.NAME as varchar(40)), '') || ascii_char(9) || coalesce(cast(new.NAME as varchar(40)), '') || ascii_char(10);
  if (old.AMOUNT is distinct from new.AMOUNT) then c = c || 'AMOUNT' || ascii_char(9) || coalesce(cast(old.AMOUNT as varchar(40)), '') || ascii_char(9) || coalesce(cast(new.AMOUNT as varchar(40)), '') || ascii_char(10);
  if (old.DAY_ is distinct from new.DAY_) then c = c || 'DAY_' || ascii_char(9) || coalesce(cast(old.DAY_ as varchar(40)), '') || ascii_char(9) || coalesce(cast(new.DAY_ as varchar(40)), '') || ascii_char(10);
  if (old.FLAG is distinct from new.FLAG) then c = c || 'FLAG' || ascii_char(9) || coalesce(cast(old.FLAG as varchar(40)), '') || ascii_char(9) || coalesce(cast(new.FLAG as varchar(40)), '') || ascii_char(10);
  if (c = '') then exit;
  insert into HISTORY_TEXT (ID, TABLE_NAME, KEY_TEXT, OPERATION, USER_NAME, ROLE_NAME, HOST, ADDRESS, CHANGES)
  values (next value for HISTORY_SEQ, 'BENCH_TEXT', iif(deleting, old.ID, new.ID),
          iif(inserting, 'I', iif(updating, 'U', 'D')), current_user, nullif(current_role, 'NONE'),
          coalesce(rdb$get_context('USER_SESSION', 'KW_HOST'), rdb$get_context('SYSTEM', 'CLIENT_HOST')),
          rdb$get_context('SYSTEM', 'CLIENT_ADDRESS'), :c);
end^
set term ; ^
commit;
)";

// Seconds of the insert, update and delete phases, including each phase's commit, and the growth
// of the database file across all three phases.
struct Figures {
    double insert = 0, update = 0, remove = 0;  // seconds
    qint64 grownBytes = 0;
};

// Writes the script to a temporary file in WIN1251 and runs isql on it. It returns true only when
// isql exits with code 0, and false when the file cannot be opened. The flush makes the bytes
// visible to isql before it reads the file, which QTemporaryFile removes when f goes out of scope.
bool runScript(const QString &db, const QByteArray &text) {
    QTemporaryFile f;
    if (!f.open())
        return false;
    f.write(fib::stringToWin1251(QString::fromUtf8(text)));  // isql reads it in the connection's character set
    f.flush();
    return benchdb::runIsql(db, f.fileName()).exitCode == 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TFIBClientShutdown dbClient;
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    const QString name = benchdb::createDatabase(QStringLiteral("history"));
    if (name.isEmpty()) {
        fprintf(stderr, "cannot create the benchmark database\n");
        return 1;
    }
    // Keeps the part after the first ':' as the file path: "host:/data/x.fdb" gives "/data/x.fdb".
    // A name without ':' gives indexOf -1, so mid(0) keeps the whole name. This path is used only
    // for the file size.
    const QString file = name.mid(name.indexOf(QLatin1Char(':')) + 1);
    const benchdb::Credentials c = benchdb::sysdba();
    // The child processes started below by QProcess inherit this environment.
    qputenv("ISC_USER", c.user.toUtf8());
    qputenv("ISC_PASSWORD", c.password.toUtf8());
    int rc = 0;
    try {
        // The history objects, three tables, the generated triggers (the baseline's dropped), the text form.
        QFile objects(QStringLiteral(KALMORA_DB_DIR "/history/history.sql"));
        if (!objects.open(QIODevice::ReadOnly))
            throw std::runtime_error("db/history/history.sql is missing");
        // The commit makes the history objects permanent before the three tables are created.
        QByteArray ddl = objects.readAll() + "\ncommit;\n";
        // The three tables share one shape, so the only difference between them is the trigger
        // each one ends up with.
        for (const char *t : {"BENCH_PLAIN", "BENCH_HIST", "BENCH_TEXT"})
            ddl += QByteArray("create table ") + t
                   + " (ID integer not null primary key, NAME varchar(40), AMOUNT numeric(15,2), DAY_ date, FLAG smallint);\n";
        ddl += "commit;\n";
        if (!runScript(name, ddl))
            throw std::runtime_error("the history objects could not be created");
        QProcess gen;
        // The generator gets the database name, and its standard output is the trigger script run
        // next.
        gen.start(QStringLiteral(KALMORA_DB_DIR "/history/generate"), {name});
        if (!gen.waitForFinished(120000) || gen.exitCode() != 0)
            throw std::runtime_error("the trigger generator failed");
        // The generated triggers on BENCH_PLAIN and BENCH_TEXT are dropped, so BENCH_PLAIN records
        // nothing and BENCH_TEXT records only through HT$BENCH_TEXT from kTextForm. BENCH_HIST
        // keeps its generated trigger.
        if (!runScript(name, gen.readAllStandardOutput() + "drop trigger H$BENCH_PLAIN;\ndrop trigger H$BENCH_TEXT;\ncommit;\n"
                                 + QByteArray(kTextForm)))
            throw std::runtime_error("the triggers could not be written");

        TpFIBDatabase db;
        db.setDatabaseName(name);
        db.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                             QStringLiteral("lc_ctype=WIN1251")});
        TpFIBTransaction tr;
        // A single write transaction is used; run commits it after each phase.
        tr.setTRParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
        tr.setDefaultDatabase(&db);
        db.open();
        const QDate epoch(2000, 1, 1);

        // Runs the insert, update and delete phases on one table, each through a statement
        // prepared once, with its parameters rebound for every row.
        auto run = [&](const QString &table) {
            Figures f;
            const qint64 before = QFileInfo(file).size();
            TpFIBQuery q;
            q.setDatabase(&db);
            // The table name is formatted into the text; only the values go in as parameters.
            q.setSQL(QStringLiteral("insert into %1 (ID, NAME, AMOUNT, DAY_, FLAG) values (:ID, :NAME, :AMOUNT, :DAY_, :FLAG)").arg(table));
            q.prepare();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < rows; ++i) {
                q.paramByName(QStringLiteral("ID")).setValue(i);
                q.paramByName(QStringLiteral("NAME")).setValue(QStringLiteral("Запись %1").arg(i));
                q.paramByName(QStringLiteral("AMOUNT")).setValue(i * 0.25);
                // DAY_ cycles through 9000 days from the epoch: i = 9000 gives 2000-01-01 again.
                q.paramByName(QStringLiteral("DAY_")).setValue(epoch.addDays(i % 9000));
                q.paramByName(QStringLiteral("FLAG")).setValue(i % 5);
                q.execQuery();
            }
            // The commit is inside the timed span, so the phase time includes writing the records
            // out.
            tr.commit();
            f.insert = double(t.nsecsElapsed()) / 1e9;

            TpFIBQuery u;
            u.setDatabase(&db);
            u.setSQL(QStringLiteral("update %1 set NAME = :NAME, AMOUNT = AMOUNT + 1 where ID = :ID").arg(table));
            u.prepare();
            t.restart();
            // The updates hit IDs 0, 10, 20 and so on; 100,000 rows give 10,000 updates.
            for (int i = 0; i < rows; i += 10) {
                u.paramByName(QStringLiteral("NAME")).setValue(QStringLiteral("Правка %1").arg(i));
                u.paramByName(QStringLiteral("ID")).setValue(i);
                u.execQuery();
            }
            tr.commit();
            f.update = double(t.nsecsElapsed()) / 1e9;

            TpFIBQuery d;
            d.setDatabase(&db);
            d.setSQL(QStringLiteral("delete from %1 where ID = :ID").arg(table));
            d.prepare();
            t.restart();
            // The deletes hit IDs 5, 15, 25 and so on, none of them an updated row; 100,000 rows
            // give 10,000 deletes.
            for (int i = 5; i < rows; i += 10) {
                d.paramByName(QStringLiteral("ID")).setValue(i);
                d.execQuery();
            }
            tr.commit();
            f.remove = double(t.nsecsElapsed()) / 1e9;
            // The growth covers all three phases of this table. The tables run one after another
            // in the same file, so each run starts from the size the previous one left.
            f.grownBytes = QFileInfo(file).size() - before;
            return f;
        };

        const Figures plain = run(QStringLiteral("BENCH_PLAIN"));
        const Figures hist = run(QStringLiteral("BENCH_HIST"));
        const Figures text = run(QStringLiteral("BENCH_TEXT"));
        // Each insert, update and delete is one recorded change: 100,000 rows give 100,000 +
        // 10,000 + 10,000 = 120,000.
        const int changes = rows + rows / 10 + rows / 10;
        const qint64 recorded = db.queryValue(QStringLiteral("select count(*) from HISTORY")).toLongLong();
        const qint64 recordedText = db.queryValue(QStringLiteral("select count(*) from HISTORY_TEXT")).toLongLong();
        // Ends the transaction that read the two counts.
        tr.commit();
        // Both history forms must hold exactly one entry per change; any other count makes the
        // exit code 1, but the figures are still printed.
        if (recorded != changes || recordedText != changes) {
            fprintf(stderr, "changes recorded: %lld and %lld, expected %d\n", recorded, recordedText, changes);
            rc = 1;
        }
        printf("%d inserts, %d updates of two columns, %d deletes; baseline: the same table without history\n", rows,
               rows / 10, rows / 10);
        auto rowsFor = [&](const char *what, double ours, double base, int n) {
            // The rate is n divided by seconds, and the ratio base/ours equals our rate over the
            // baseline's rate: 2 s without history and 4 s with it give 0.50.
            printf("%-28s ours %10.0f rows/s  no history %10.0f rows/s  ratio %5.2f (higher is better)\n", what, n / ours,
                   n / base, base / ours);
        };
        rowsFor("insert, history rows", hist.insert, plain.insert, rows);
        rowsFor("update, history rows", hist.update, plain.update, rows / 10);
        rowsFor("delete, history rows", hist.remove, plain.remove, rows / 10);
        rowsFor("insert, history text", text.insert, plain.insert, rows);
        rowsFor("update, history text", text.update, plain.update, rows / 10);
        rowsFor("delete, history text", text.remove, plain.remove, rows / 10);
        auto size = [&](const char *what, const Figures &f) {
            // Only the growth beyond the baseline's is charged to the history: 12,000,000 extra
            // bytes over 120,000 changes is 100 bytes per change, and 100e6 / 1,048,576 ≈ 95.4 MiB
            // per million changes.
            const double perChange = double(f.grownBytes - plain.grownBytes) / changes;
            printf("%-28s file grew %8.1f MiB (no history %6.1f MiB): %6.0f bytes per change, %6.0f MiB per million changes\n",
                   what, f.grownBytes / 1048576.0, plain.grownBytes / 1048576.0, perChange, perChange * 1e6 / 1048576.0);
        };
        size("size, history rows", hist);
        size("size, history text", text);
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    // This runs on both success and a caught error, so the scratch database never outlives the run
    // once it was created.
    benchdb::dropDatabase(name);
    return rc;
}
