// Opening the module windows "Группы" and "Приказы": the time from the click on the module's
// button to its grids painted, beside isql-fb running the same selects that the window opens
// with (every row fetched), on the same database in the same run.
//
//   bench_modules_students DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", 50,000 students, made by
// kalmora-bigdata). ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 5.
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Group.h"
#include "Main.h"
#include "Order.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "kwApplication.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Credentials {
    QString user, password;
};

Credentials credentials() {
    Credentials c{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
    if (c.password.isEmpty()) {
        QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n')) {
                auto value = [&](const char *name) {
                    return QString::fromLocal8Bit(line.mid(int(qstrlen(name)) + 1)).remove(QLatin1Char('"')).trimmed();
                };
                if (line.startsWith("ISC_USER="))
                    c.user = value("ISC_USER");
                else if (line.startsWith("ISC_PASSWORD="))
                    c.password = value("ISC_PASSWORD");
            }
    }
    if (c.user.isEmpty())
        c.user = QStringLiteral("SYSDBA");
    return c;
}

// Counts paint events of the grids' viewports.
class PaintWatch : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

// Click to the last of the window's grids painted; the window is closed afterwards.
double openOnce(TfrmMain &main, int tag) {
    QElapsedTimer t;
    t.start();
    main.moduleAction(tag)->Execute();
    QWidget *w = ModuleWindowInstance(tag);
    if (!w) {
        std::fprintf(stderr, "module %d did not open\n", tag);
        std::exit(1);
    }
    PaintWatch watch;
    const QList<TDBGridEh *> grids = w->findChildren<TDBGridEh *>();
    for (TDBGridEh *g : grids)
        g->viewport()->installEventFilter(&watch);
    while (watch.painted < int(grids.size()) && t.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (TDBGridEh *g : grids)
        g->viewport()->removeEventFilter(&watch);
    w->parentWidget() ? w->parentWidget()->close() : w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return ms;
}

// isql-fb: the same selects, every row fetched and thrown away.
double isqlOnce(const QString &db, const Credentials &c, const QByteArray &script) {
    QElapsedTimer t;
    t.start();
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1251"), QStringLiteral("-user"), c.user,
                QStringLiteral("-password"), c.password, db});
    isql.write(script);
    isql.closeWriteChannel();
    isql.waitForFinished(600000);
    return double(t.nsecsElapsed()) / 1e6;
}

// The selects each window runs when it opens (its datasets and lookup lists), from its datasets.
QByteArray scriptOf(QWidget *w) {
    QByteArray s = "set list off;\nset heading off;\n";
    for (TpFIBDataSet *ds : w->findChildren<TpFIBDataSet *>()) {
        if (!ds->active())
            continue;
        QString sql = ds->effectiveSelectSQL();
        // A detail's parameters take the values of its master's current record.
        for (const QString &p : ds->paramNames()) {
            const QVariant v = ds->paramValue(p);
            const QString lit = v.isNull() ? QStringLiteral("null")
                                : v.typeId() == QMetaType::QString
                                    ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                    : v.toString();
            sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p), QRegularExpression::CaseInsensitiveOption), lit);
        }
        s += sql.toLocal8Bit() + ";\n";
    }
    return s;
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
    TkwApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_modules_students DATABASE [runs]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const Credentials c = credentials();
    qputenv("ISC_USER", c.user.toLocal8Bit());
    qputenv("ISC_PASSWORD", c.password.toLocal8Bit());
    InitializeUnits();
    InstallKwDBGridEhCenter();
    FIBAliasStore::save(QStringLiteral("KWBENCH"), TFIBAlias{db, {QStringLiteral("user_name=") + c.user,
                                                                  QStringLiteral("lc_ctype=WIN1251")}});
    TdmCommonData data({QStringLiteral("KWBENCH")});
    if (!data.Connected())
        return 1;
    RegisterStudentModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    main.show();
    QTest::qWaitForWindowExposed(&main, 30000);
    const int students = data.pFIBDatabase1->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt();
    std::printf("database: %s, %d students\n", qPrintable(db), students);

    struct Module {
        int tag;
        const char *name;
    };
    for (const Module m : {Module{8, "Группы"}, Module{10, "Приказы"}}) {
        // The script of the window's opening selects, taken from a first opening (not timed).
        main.moduleAction(m.tag)->Execute();
        const QByteArray script = scriptOf(ModuleWindowInstance(m.tag));
        ModuleWindowInstance(m.tag)->parentWidget()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        std::vector<double> ours, base;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(openOnce(main, m.tag));
            base.push_back(isqlOnce(db, c, script));
        }
        const double o = median(ours), b = median(base);
        std::printf("\"%s\": click to grids painted, median of %d: %.0f ms\n", m.name, runs, o);
        std::printf("\"%s\": baseline isql-fb connect + the same selects fetched, median of %d: %.0f ms\n", m.name, runs, b);
        std::printf("\"%s\": ratio ours / baseline: %.2f\n", m.name, o / b);
    }
    return 0;
}
