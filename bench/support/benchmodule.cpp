#include "benchmodule.h"

#include "DBGridEh.h"
#include "TpFIBDataSet.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace benchmodule {

namespace {

class PaintWatch : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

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

double timedUntilPainted(const QList<TDBGridEh *> &grids, const std::function<void()> &step) {
    PaintWatch watch;
    QElapsedTimer t;
    t.start();
    step();
    for (TDBGridEh *g : grids) {
        g->viewport()->installEventFilter(&watch);
        g->viewport()->update();
    }
    while (watch.painted < int(grids.size()) && t.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (TDBGridEh *g : grids)
        g->viewport()->removeEventFilter(&watch);
    return ms;
}

void closeWindow(QWidget *w) {
    w->parentWidget() ? w->parentWidget()->close() : w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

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

QByteArray scriptOf(const QList<TpFIBDataSet *> &datasets) {
    QByteArray s = "set list off;\nset heading off;\n";
    for (TpFIBDataSet *ds : datasets) {
        if (!ds->active())
            continue;
        QString sql = ds->effectiveSelectSQL();
        for (const QString &p : ds->paramNames())
            sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p), QRegularExpression::CaseInsensitiveOption),
                        literal(ds->paramValue(p)));
        // The rows the dataset has read so far, when it has not read them all.
        if (!ds->allFetched())
            sql += QStringLiteral("\nrows %1").arg(ds->recordCount());
        s += sql.toLocal8Bit() + ";\n";
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, int runs, const std::vector<double> &ours, const std::vector<double> &base) {
    const double o = median(ours), b = median(base);
    std::printf("%s, median of %d: %.0f ms\n", what, runs, o);
    std::printf("%s: baseline isql-fb connect + the same selects fetched, median of %d: %.0f ms\n", what, runs, b);
    std::printf("%s: ratio ours / baseline: %.2f\n", what, o / b);
    std::fflush(stdout);
}

} // namespace benchmodule
