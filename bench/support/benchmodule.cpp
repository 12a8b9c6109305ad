/*
 * Shared helpers for benchmarks that time the program's module windows against isql-fb running the
 * same selects on the same database. Program connects through a saved alias and shows the main
 * window. benchOpening opens a module once to capture its active datasets' statements with
 * scriptOf, then in each run times a reopening until its grids have painted (timedUntilPainted),
 * closes it and times isqlOnce on that script. report prints both medians and their ratio.
 * PrivateHome points HOME and XDG_CONFIG_HOME at a fresh temporary directory for the object's
 * lifetime.
 */
#include "benchmodule.h"
#include "cp1251.h"

#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "data.h"
#include "kwApplication.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace benchmodule {

namespace {

// Counts paint events reaching every object it filters; returning false lets each event go on, so
// the watched widget still paints.
class PaintWatch : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

// Writes a bound value as an SQL literal for the script: null as null, dates quoted in ISO form,
// date-times quoted as yyyy-MM-dd hh:mm:ss, strings quoted with each quote doubled (O'Neil becomes
// 'O''Neil'), anything else as its QVariant text.
QString literal(const QVariant &v) {
    if (v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    default:
        return v.toString();
    }
}

} // namespace

PrivateHome::PrivateHome() : m_dir(QStringLiteral("/tmp/kalmora-bench.XXXXXX")) {
    const QByteArray h = m_dir.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
}

bool readArguments(int argc, char **argv, QString &database, int &runs) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE [runs]\n", argv[0]);
        return false;
    }
    database = QString::fromLocal8Bit(argv[1]);
    // A runs argument of 0 or one that is not a number gives atoi 0, which is raised to 1; with no
    // argument there are 5 runs.
    runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    return true;
}

Program::Program(const QString &database, const Credentials &user, const QString &role) {
    // This one-time setup runs once per process however many Program objects are made; the alias,
    // role and credentials below are set anew for each one.
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        InitializeUnits();
        InstallKwDBGridEhCenter();
        setMessageHook([](const TMessageInfo &i) {
            std::fprintf(stderr, "box: %s\n", qPrintable(i.text));
            return QMessageBox::Ok;
        });
    }
    QStringList params{QStringLiteral("user_name=") + user.user, QStringLiteral("lc_ctype=WIN1251")};
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    FIBAliasStore::save(QStringLiteral("KWBENCH"), TFIBAlias{database, params});
    qputenv("ISC_USER", user.user.toUtf8());
    qputenv("ISC_PASSWORD", user.password.toUtf8());
    data = std::make_unique<TdmCommonData>(QStringList{QStringLiteral("KWBENCH")});
    // On a failed connection main stays empty, so callers must check it before use.
    if (!data->Connected()) {
        std::fprintf(stderr, "not connected to %s as %s\n", qPrintable(database), qPrintable(user.user));
        return;
    }
    main = std::make_unique<TfrmMain>(data.get(), QStringList{QStringLiteral("/silent")});
    main->resize(1600, 1000);
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get(), 30000))
        std::fprintf(stderr, "the main window was not shown\n");
}

Program::~Program() {
    // The window is destroyed before the data module, since it was built with a pointer to that
    // module.
    main.reset();
    data.reset();
}

// The timer starts before the step, so the step's own work is counted. The grids are asked for
// only after the step, so they can come from a window the step opened.
double timedUntilPainted(const std::function<void()> &step, const std::function<QList<TDBGridEh *>()> &grids) {
    QElapsedTimer t;
    t.start();
    step();
    PaintWatch watch;
    const QList<TDBGridEh *> shown = grids();
    for (TDBGridEh *g : shown) {
        g->viewport()->installEventFilter(&watch);
        // A forced update makes sure a paint reaches the filter even when a grid had already
        // painted before the filter was installed.
        g->viewport()->update();
    }
    // The loop ends once the total of paint events reaches the number of grids, or after 600 s.
    // With no grids it ends at once. Each pass handles events for at most 5 ms.
    while (watch.painted < int(shown.size()) && t.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (TDBGridEh *g : shown)
        g->viewport()->removeEventFilter(&watch);
    return ms;
}

double timedUntilPainted(const QList<TDBGridEh *> &grids, const std::function<void()> &step) {
    return timedUntilPainted(step, [&grids] { return grids; });
}

bool benchOpening(TfrmMain &main, int tag, const QString &db, const Credentials &c, int runs, const QString &what,
                  const std::function<void(QWidget *)> &first,
                  const std::function<QList<TDBGridEh *>(QWidget *)> &grids) {
    main.moduleAction(tag)->Execute();
    QWidget *w = ModuleWindowInstance(tag);
    if (!w) {
        std::fprintf(stderr, "module %d did not open\n", tag);
        return false;
    }
    if (first)
        first(w);
    // The script is taken after first has run, so it holds the statements and parameter values as
    // first left them.
    const QByteArray script = scriptOf(w->findChildren<TpFIBDataSet *>());
    closeWindow(w);
    std::vector<double> ours, base;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timedUntilPainted([&] { main.moduleAction(tag)->Execute(); },
                                         [&] {
                                             QWidget *opened = ModuleWindowInstance(tag);
                                             if (!opened)
                                                 return QList<TDBGridEh *>();
                                             return grids ? grids(opened) : opened->findChildren<TDBGridEh *>();
                                         }));
        // The window is closed before isql-fb runs, so each run starts from a closed module.
        if (QWidget *opened = ModuleWindowInstance(tag))
            closeWindow(opened);
        base.push_back(isqlOnce(db, c, script));
    }
    report(what.toUtf8().constData(), runs, ours, base);
    return true;
}

void closeWindow(QWidget *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    sub ? sub->close() : w->close();
    // Posted deferred deletes are sent here so a window closed with deleteLater is destroyed
    // before the next opening.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The time includes starting isql-fb, connecting and ending, not only the statements.
double isqlOnce(const QString &db, const Credentials &c, const QByteArray &script) {
    QElapsedTimer t;
    t.start();
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.password);
    isql.setProcessEnvironment(env);
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1251"), db});
    isql.write(script);
    isql.closeWriteChannel();
    isql.waitForFinished(600000);
    return double(t.nsecsElapsed()) / 1e6;
}

QByteArray scriptOf(const QList<TpFIBDataSet *> &datasets) {
    QByteArray s = "set list off;\nset heading off;\n";
    for (TpFIBDataSet *ds : datasets) {
        if (!ds->active())
            continue;
        QString sql = ds->effectiveSelectSQL();
        for (const QString &p : ds->paramNames()) {
            // A parameter named after a field of the master (or MAS_ and the field) takes the
            // master's current value, as the dataset binds it.
            QVariant v = ds->paramValue(p);
            // For MAS_GROUP_ID the master's GROUP_ID is used; for GROUP_ID itself, the same field
            // of the master.
            if (TpFIBDataSet *m = ds->master(); m && m->active()) {
                const QString field = p.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive) ? p.mid(4) : p;
                if (m->findField(field))
                    v = m->fieldValue(field);
            }
            // The \b keeps :ID from also matching the start of :ID_GROUP, since _ is a word
            // character.
            sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p), QRegularExpression::CaseInsensitiveOption),
                        literal(v));
        }
        // The rows the dataset has read so far, when it has not read them all.
        if (!ds->allFetched())
            sql += QStringLiteral("\nrows %1").arg(ds->recordCount());
        // In the character set isql-fb is told the script has (-ch WIN1251), so that Cyrillic
        // literals reach the server as the program's own statements do.
        const std::string bytes = cp1251::encode(std::u16string_view(reinterpret_cast<const char16_t *>(sql.utf16()), sql.size()));
        s += QByteArray(bytes.data(), qsizetype(bytes.size())) + ";\n";
    }
    return s;
}

// Sorts a copy and takes the upper middle for even sizes: {3,1,4,2} sorts to 1,2,3,4 and gives
// index 2, that is 3. It needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, int runs, const std::vector<double> &ours, const std::vector<double> &base) {
    const double o = median(ours), b = median(base);
    std::printf("%s, median of %d: %.0f ms\n", what, runs, o);
    std::printf("%s: baseline isql-fb connect + the same selects fetched, median of %d: %.0f ms\n", what, runs, b);
    // A ratio above 1 means the program took longer than the isql-fb baseline.
    std::printf("%s: ratio ours / baseline: %.2f\n", what, o / b);
    std::fflush(stdout);
}

} // namespace benchmodule
