// The data grid over a 100,000-row dataset: time to first paint, to sort by two columns, to filter
// with the filter row, to clear the filter again, to scroll (each step painted), and memory.
// Baseline from the same run: a plain QTableView over a QStandardItemModel holding the same rows
// (sorted with the model's stable sort, filtered with a QSortFilterProxyModel, the filter cleared
// by showing the model again).
//
//   bench_grid [rows [scroll steps]]   database: $KALMORA_BENCH_DB ("host/port:path" with ISC_USER
//                                      and ISC_PASSWORD), otherwise a temporary embedded database
#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Resident memory of the process in kB (VmRSS).
long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

QString rowsSql(int rows) {
    // Five digit tables give up to 100,000 numbers; no table is needed.
    QString digits = QStringLiteral("select 0 x from rdb$database");
    for (int i = 1; i <= 9; ++i)
        digits += QStringLiteral(" union all select %1 from rdb$database").arg(i);
    return QStringLiteral("with d(x) as (%1), n(n) as (select a.x + b.x*10 + c.x*100 + e.x*1000 + f.x*10000 "
                          "from d a cross join d b cross join d c cross join d e cross join d f) "
                          "select n as ID, cast('ГР-' || mod(n * 7, 250) as varchar(10)) as GRP, "
                          "cast('Студентова Анна ' || mod(n * 7919, 100003) as varchar(40)) as FIO, "
                          "cast(mod(n * 31, 100000) / 100.0 as numeric(15, 2)) as AMOUNT, "
                          "dateadd(mod(n, 3650) day to date '2000-01-01') as D "
                          "from n where n < %2")
        .arg(digits)
        .arg(rows);
}

// Wall and processor time since the last restart, in milliseconds.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    void start() { restart(); }
    void restart() {
        wall.restart();
        cpu0 = benchdb::processorSeconds();
    }
};
struct Span {
    double wall = 0;
    double cpu = 0;
    Span operator+(const Span &o) const { return {wall + o.wall, cpu + o.cpu}; }
};
Span ms(Clock &t) {
    return {t.wall.nsecsElapsed() / 1e6, (benchdb::processorSeconds() - t.cpu0) * 1e3};
}

void paint(QWidget &w) {
    w.repaint();
    QApplication::processEvents();
    (void)w.grab();
}

// The measured steps of each side in functions of their own, so that a profiler can pick them out
// (valgrind --tool=callgrind --toggle-collect='*scrollGrid*' and so on).
[[gnu::noinline]] void clearGridFilter(TDBGridEh &grid) {
    grid.ClearFilter();
    paint(grid);
}

[[gnu::noinline]] void clearViewFilter(QTableView &view, QStandardItemModel &model) {
    view.setModel(&model);
    paint(view);
}

[[gnu::noinline]] void scrollGrid(TDBGridEh &grid, int steps) {
    for (int i = 0; i < steps; ++i) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 40);
        paint(grid);
    }
}

[[gnu::noinline]] void scrollView(QTableView &view, int steps) {
    for (int i = 0; i < steps; ++i) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 40);
        paint(view);
    }
}

void line(const char *what, Span ours, Span base) {
    std::printf("%-34s %10.1f ms %10.1f ms %8.2f   %10.1f ms %10.1f ms %8.2f\n", what, ours.wall, base.wall,
                base.wall > 0 ? ours.wall / base.wall : 0.0, ours.cpu, base.cpu, base.cpu > 0 ? ours.cpu / base.cpu : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int scrollSteps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    QTemporaryDir tmp;
    QString dbName = qEnvironmentVariable("KALMORA_BENCH_DB");
    QStringList params{QStringLiteral("lc_ctype=WIN1251")};
    if (dbName.isEmpty()) {
        dbName = tmp.filePath(QStringLiteral("bench.fdb"));
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        isql.write(QStringLiteral("create database '%1' user 'SYSDBA' default character set WIN1251;\nexit;\n")
                       .arg(dbName)
                       .toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(60000);
        params << QStringLiteral("user_name=SYSDBA");
    } else {
        params << QStringLiteral("user_name=") + qEnvironmentVariable("ISC_USER")
               << QStringLiteral("password=") + qEnvironmentVariable("ISC_PASSWORD");
    }
    TpFIBDatabase db;
    TpFIBTransaction tr;
    db.setDatabaseName(dbName);
    db.setConnectParams(params);
    tr.setTRParams({"read", "read_committed", "rec_version", "nowait"});
    tr.setDefaultDatabase(&db);
    db.setDefaultTransaction(&tr);
    db.open();
    const QString sql = rowsSql(rows);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("grid over %d rows (%s)\n", rows, qPrintable(db.databaseName()));
    std::printf("%-34s %13s %13s %8s   %13s %13s %8s\n", "", "TDBGridEh", "QTableView", "ratio", "cpu TDBGridEh",
                "QTableView", "ratio");

    // ---- ours: the grid over the dataset
    const long rss0 = rssKb();
    Clock t;
    t.start();
    TpFIBDataSet ds;
    ds.setDatabase(&db);
    ds.setSelectSQL(sql);
    TDataSource src(&ds, nullptr);
    TDBGridEh grid;
    grid.resize(1200, 800);
    grid.SetDataSource(&src);
    ds.open();
    grid.show();
    paint(grid);
    const Span oursFirst = ms(t);
    t.restart();
    ds.fetchAll();
    paint(grid);
    const Span oursFetchAll = ms(t);
    const long rssOurs = rssKb() - rss0;

    t.restart();
    ds.sortBy({{QStringLiteral("GRP"), true}, {QStringLiteral("FIO"), false}});
    paint(grid);
    const Span oursSort = ms(t);
    t.restart();
    grid.SetSTFilterVisible(true);
    grid.Columns().ColumnByName(QStringLiteral("FIO"))->STFilter().Expression = QStringLiteral("777");
    grid.ApplyFilter();
    paint(grid);
    const Span oursFilter = ms(t);
    const int oursShown = grid.RowCount();
    t.restart();
    clearGridFilter(grid);
    const Span oursClear = ms(t);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    paint(grid);
    t.restart();
    scrollGrid(grid, scrollSteps);
    const Span oursScroll = ms(t);
    grid.hide();

    // ---- baseline: the same rows in a QStandardItemModel
    t.restart();
    TpFIBQuery q;
    q.setDatabase(&db);
    q.setSQL(sql);
    q.execQuery();
    std::vector<QList<QVariant>> data;
    data.reserve(size_t(rows));
    while (!q.eof()) {
        data.push_back({q.field(0).value(), q.field(1).value(), q.field(2).value(), q.field(3).value(), q.field(4).value()});
        q.next();
    }
    q.close();
    const Span readAll = ms(t);
    const long rss1 = rssKb();
    t.restart();
    QStandardItemModel model(0, 5);
    model.setHorizontalHeaderLabels({"ID", "GRP", "FIO", "AMOUNT", "D"});
    for (const auto &r : data) {
        QList<QStandardItem *> items;
        for (const QVariant &v : r) {
            auto *it = new QStandardItem;
            it->setData(v, Qt::DisplayRole);
            items << it;
        }
        model.appendRow(items);
    }
    QTableView view;
    view.resize(1200, 800);
    view.setModel(&model);
    view.show();
    paint(view);
    const Span baseFirst = ms(t) + readAll;
    const long rssBase = rssKb() - rss1;
    t.restart();
    model.sort(2, Qt::DescendingOrder);  // stable: the second key first
    model.sort(1, Qt::AscendingOrder);
    paint(view);
    const Span baseSort = ms(t);
    t.restart();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(2);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterFixedString(QStringLiteral("777"));
    view.setModel(&proxy);
    paint(view);
    const Span baseFilter = ms(t);
    const int baseShown = proxy.rowCount();
    t.restart();
    clearViewFilter(view, model);
    const Span baseClear = ms(t);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    paint(view);
    t.restart();
    scrollView(view, scrollSteps);
    const Span baseScroll = ms(t);

    line("open and first paint", oursFirst, baseFirst);
    std::printf("%-34s %10.1f ms %10.1f ms            %10.1f ms %10.1f ms\n", "fetch all rows (ours) / read (base)",
                oursFetchAll.wall, readAll.wall, oursFetchAll.cpu, readAll.cpu);
    line("sort by two columns", oursSort, baseSort);
    line("filter (text contains)", oursFilter, baseFilter);
    line("clear the filter", oursClear, baseClear);
    line(qPrintable(QStringLiteral("%1 scroll steps with paints").arg(scrollSteps)), oursScroll, baseScroll);
    std::printf("%-34s %10ld kB %10ld kB %8.2f\n", "memory for the rows", rssOurs, rssBase,
                rssBase > 0 ? double(rssOurs) / rssBase : 0.0);
    std::printf("rows shown after the filter: %d (grid), %d (baseline)\n", oursShown, baseShown);
    // Leave without tearing the baseline model down item by item (Qt's QStandardItemModel takes
    // minutes to free 500,000 items); nothing here needs a clean exit.
    std::fflush(stdout);
    std::_Exit(oursShown == baseShown ? 0 : 1);
}
