// Export of a 100,000-row × 15-column grid (grouped titles, a pick-list column, dates, numbers with
// a display format, Cyrillic texts, footers) to text, CSV, HTML, RTF and Excel: wall time,
// processor time and peak memory of each export, beside a plain loop that writes the same rows as
// CSV (the dataset's display texts joined with ";") in the same run. Usage: bench_grid_export [rows]
#include "DBGridEh.h"
#include "DBGridEhExport.h"
#include "DataSource.h"
#include "benchutil.h"
#include "fib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <functional>

namespace {

// Figures of one measured run, all filled by measure: wall seconds, processor seconds, the rise of
// the peak memory during the run and the size of the file the run left behind.
struct Result {
    double seconds = 0;
    double cpu = 0;  // processor seconds
    long peakKiB = 0;  // above the memory in use when the export started
    qint64 bytes = 0;
};

// Runs work once and measures it. The peak is reset first and its starting value kept, so peakKiB
// is only the rise caused by work. The file size is read after work returns, so a file that was
// never created gives QFileInfo's size of 0, which main treats as a failed export.
Result measure(const QString &file, const std::function<void()> &work) {
    // Memory freed by the run before goes back to the system first, so each run's peak is its own.
    malloc_trim(0);
    const long before = benchdb::resetPeakMemory();
    QElapsedTimer t;
    t.start();
    const double cpu0 = benchdb::processorSeconds();
    work();
    Result r;
    // nsecsElapsed counts nanoseconds, so dividing by 1e9 gives seconds: 2,500,000,000 ns is 2.5
    // s.
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.cpu = benchdb::processorSeconds() - cpu0;
    r.peakKiB = benchdb::peakMemoryKiB() - before;
    r.bytes = QFileInfo(file).size();
    return r;
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    // atoi gives 0 for a non-numeric argument; the execute block's loop then never runs and every
    // export works on an empty table.
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    // An empty name means the database could not be created. This is checked before the try, so no
    // drop is attempted for it.
    const QString name = benchdb::createDatabase(QStringLiteral("gridexport"));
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
        // tr is the read-only, read-committed transaction for the dataset; writer is set as the
        // database's default update transaction for the table creation and the fill.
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
        db.execute(QStringLiteral(
            "create table GRID_ROWS (ID integer not null primary key, F varchar(30), I varchar(30), O varchar(30), "
            "GRP varchar(10), SEX smallint, BORN date, CITY varchar(40), PHONE varchar(20), AMOUNT numeric(15,2), "
            "RATE double precision, PAID date, STAMP timestamp, COURSE smallint, NOTE varchar(60))"));
        QElapsedTimer fill;
        fill.start();
        // The rows are generated on the server by one execute block, with N passed as a parameter,
        // so the client sends one statement instead of one per row. Each column is derived from i
        // through mod, so values repeat with fixed periods: mod(:i, 40) gives 40 distinct groups.
        // NOTE carries a semicolon and double quotes inside each value.
        db.execute(QStringLiteral(
                       "execute block (N integer = :N) as declare i integer = 0; begin "
                       "while (i < N) do begin insert into GRID_ROWS values (:i, 'Студентова' || mod(:i, 997), "
                       "'Анна' || mod(:i, 89), 'Петровна', 'ИС-' || mod(:i, 40), mod(:i, 2) + 1, "
                       "dateadd(mod(:i, 9000) day to date '1980-01-01'), 'г. Ярославль, ул. Чкалова, ' || mod(:i, 300), "
                       "'+7 (4852) ' || (100000 + mod(:i, 899999)), :i * 1.25, :i / 7.0, "
                       "dateadd(mod(:i, 365) day to date '2024-01-01'), dateadd(:i second to timestamp '2024-09-01 08:00:00'), "
                       "mod(:i, 5) + 1, 'Примечание; \"кавычки\" ' || :i); i = i + 1; end end"),
                   {{QStringLiteral("N"), rows}});
        // The fill time is printed on its own and is not part of any measured export.
        printf("filled %d rows in %.1f s\n", rows, double(fill.elapsed()) / 1000);

        TpFIBDataSet ds;
        ds.setDatabase(&db);
        ds.setSelectSQL(QStringLiteral("select ID, F, I, O, GRP, SEX, BORN, CITY, PHONE, AMOUNT, RATE, PAID, STAMP, COURSE, NOTE "
                                       "from GRID_ROWS order by ID"));
        ds.setFetchBlockSize(0);
        ds.open();
        // The display format is set on the dataset's field rather than on a grid column.
        ds.fieldByName(QStringLiteral("AMOUNT")).setDisplayFormat(QStringLiteral("#,##0.00"));
        TDataSource source(&ds, nullptr);
        QWidget host;
        // The grid lives in a host widget that is never shown; with the offscreen platform set
        // above, no window is needed.
        TDBGridEh grid(&host);
        grid.setToolTip(QStringLiteral("Студенты"));
        grid.SetDataSource(&source);
        // The columns are cleared and then added in the order of cols, so the grid has exactly the
        // 15 columns listed there.
        grid.Columns().Clear();
        const char *cols[][2] = {{"ID", "№"},
                                 {"F", "ФИО|Фамилия"},
                                 {"I", "ФИО|Имя"},
                                 {"O", "ФИО|Отчество"},
                                 {"GRP", "Группа"},
                                 {"SEX", "Пол"},
                                 {"BORN", "Рождение"},
                                 {"CITY", "Контакты|Адрес"},
                                 {"PHONE", "Контакты|Телефон"},
                                 {"AMOUNT", "Оплата|Сумма"},
                                 {"RATE", "Оплата|Коэффициент"},
                                 {"PAID", "Оплата|Дата"},
                                 {"STAMP", "Отметка"},
                                 {"COURSE", "Курс"},
                                 {"NOTE", "Примечание"}};
        for (const auto &cd : cols)
            grid.Columns().Add(QString::fromLatin1(cd[0]))->Title().Caption = QString::fromUtf8(cd[1]);
        TColumnEh *sex = grid.Columns().ColumnByName(QStringLiteral("SEX"));
        // The key list and the pick list match line by line, CRLF-separated. SEX is filled as
        // mod(i, 2) + 1, so key 1 shows the first pick-list entry and key 2 the second.
        sex->SetKeyListText(QStringLiteral("1\r\n2"));
        sex->SetPickListText(QStringLiteral("Мужской\r\nЖенский"));
        // The footer row shows a count under ID and a sum under AMOUNT. It needs one footer row
        // and an active sum list.
        grid.Columns().ColumnByName(QStringLiteral("ID"))->Footer().ValueType = TFooterValueType::fvtCount;
        grid.Columns().ColumnByName(QStringLiteral("AMOUNT"))->Footer().ValueType = TFooterValueType::fvtSum;
        grid.SetFooterRowCount(1);
        grid.SumList().Active = true;
        printf("grid: %d rows x %d columns\n", grid.RowCount(), grid.VisibleColumnCount());

        QTemporaryDir dir;
        // Baseline: the same rows written as CSV by a plain loop over the dataset's display texts.
        const QString plainFile = dir.filePath(QStringLiteral("plain.csv"));
        // Joins each record's display texts with ';' and ends lines with CRLF. The UTF-8 bytes
        // collect in a buffer that is written out once it passes 1 << 20 = 1,048,576 bytes; the
        // remainder is written after the loop. A failed open throws through measure to main's
        // catch.
        auto plainLoop = [&] {
            QFile f(plainFile);
            if (!f.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the baseline file");
            QByteArray buf;
            const int n = ds.fieldCount();
            for (int r = 0; r < ds.recordCount(); ++r) {
                QString line;
                for (int i = 0; i < n; ++i) {
                    if (i)
                        line += QLatin1Char(';');
                    line += ds.displayText(r, i);
                }
                line += QLatin1String("\r\n");
                buf += line.toUtf8();
                if (buf.size() > (1 << 20)) {
                    f.write(buf);
                    buf.clear();
                }
            }
            f.write(buf);
        };
        // Twice, the faster run counts (the first one also warms the dataset's pages up).
        Result base = measure(plainFile, plainLoop);
        const Result again = measure(plainFile, plainLoop);
        if (again.seconds < base.seconds)
            base.seconds = again.seconds;
        if (again.cpu < base.cpu)
            base.cpu = again.cpu;
        printf("baseline (plain loop to CSV): %.2f s, processor %.2f s, peak +%.1f MiB, %.1f MiB written\n\n",
               base.seconds, base.cpu, double(base.peakKiB) / 1024, double(base.bytes) / 1048576);

        struct Format {
            const char *name;
            const char *file;
            std::function<void(const QString &)> run;
        };
        const Format formats[] = {
            {"text", "grid.txt", [&](const QString &f) { SaveDBGridEhToExportFile<TDBGridEhExportAsText>(&grid, f, true); }},
            {"CSV", "grid.csv", [&](const QString &f) { SaveDBGridEhToExportFile<TDBGridEhExportAsCSV>(&grid, f, true); }},
            {"HTML", "grid.htm", [&](const QString &f) { SaveDBGridEhToExportFile<TDBGridEhExportAsHTML>(&grid, f, true); }},
            {"RTF", "grid.rtf", [&](const QString &f) { SaveDBGridEhToExportFile<TDBGridEhExportAsRTF>(&grid, f, true); }},
            {"Excel (.xls)", "grid.xls", [&](const QString &f) { SaveDBGridEhToExportFile<TDBGridEhExportAsXLS>(&grid, f, true); }},
        };
        printf("%-14s %10s %10s %8s   %10s %10s %8s   %13s %8s   %10s\n", "format", "seconds", "baseline s", "ratio",
               "cpu s", "baseline", "ratio", "peak MiB", "ratio", "file MiB");
        // Each format is exported once into its own file in the same directory and compared with
        // the best baseline figures.
        for (const Format &fm : formats) {
            const QString file = dir.filePath(QString::fromLatin1(fm.file));
            const Result r = measure(file, [&] { fm.run(file); });
            // A baseline figure of zero gives a ratio of 0 instead of a division by zero.
            printf("%-14s %10.2f %10.2f %8.2f   %10.2f %10.2f %8.2f   %6.1f/%6.1f %8.2f   %10.1f\n", fm.name, r.seconds,
                   base.seconds, base.seconds > 0 ? r.seconds / base.seconds : 0, r.cpu, base.cpu,
                   base.cpu > 0 ? r.cpu / base.cpu : 0, double(r.peakKiB) / 1024, double(base.peakKiB) / 1024,
                   base.peakKiB > 0 ? double(r.peakKiB) / double(base.peakKiB) : 0, double(r.bytes) / 1048576);
            fflush(stdout);
            // An export that wrote nothing marks the run as failed, but the remaining formats
            // still run.
            if (r.bytes <= 0)
                rc = 1;
        }
        printf("\n(peak MiB: ours/baseline, the rise of the process's resident peak above its size when the export "
               "started; the dataset itself, %.1f MiB of the process, is held by both)\n",
               double(benchdb::currentMemoryKiB()) / 1024);
        // The dataset is closed before the database it reads from.
        ds.close();
        db.close();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    // This is reached after success and after a caught exception alike, so the scratch database is
    // dropped in both cases.
    benchdb::dropDatabase(name);
    return rc;
}
