// Start-up time: from the start of the program's start-up sequence to the main window
// shown, on the embedded demo database — the first start (which creates the database) and
// later starts — beside isql-fb connecting to the same database and running one query.
//
//   bench_startup [runs]        (runs of the later start, 5 by default)
#include "FIBAliasStore.h"
#include "Main.h"
#include "TFIBLoginDialog.h"
#include "TpFIBDatabase.h"
#include "data.h"
#include "kwApplication.h"
#include "kwSplash.h"
#include "versionrecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The start-up sequence of the program's main, up to the main window on the screen.
double startOnce() {
    QElapsedTimer t;
    t.start();
    QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
    InitializeUnits();
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    auto data = std::make_unique<TdmCommonData>(QStringList{});
    if (!data->Connected()) {
        std::fprintf(stderr, "not connected\n");
        std::exit(1);
    }
    auto main = std::make_unique<TfrmMain>(data.get(), QStringList{QStringLiteral("/silent")});
    splash.reset();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get(), 30000))
        std::fprintf(stderr, "the main window was not shown\n");
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    main.reset();
    data.reset();
    return ms;
}

double isqlOnce(const QString &db) {
    QElapsedTimer t;
    t.start();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), db});
    isql.write("select count(*) from STUDENT;\n");
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/kalmora-bench.XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    unsetenv("ISC_USER");
    unsetenv("ISC_PASSWORD");
    TkwApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    initProgramResources();
    TFIBLoginDialog::install();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const double first = startOnce();
    std::vector<double> later, isql;
    const QString db = FIBAliasStore::defaultDatabasePath();
    for (int i = 0; i < runs; ++i) {
        later.push_back(startOnce());
        isql.push_back(isqlOnce(db));
    }
    const double l = median(later), b = median(isql);
    std::printf("first start (creates the demo database): %.0f ms\n", first);
    std::printf("later start to main window shown (median of %d): %.0f ms\n", runs, l);
    std::printf("baseline isql-fb connect + one query (median of %d): %.0f ms\n", runs, b);
    std::printf("ratio later start / baseline: %.2f\n", l / b);
    return 0;
}
