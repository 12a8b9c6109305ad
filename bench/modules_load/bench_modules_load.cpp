// The curriculum office's "Пересчитать" and the departments' load window on the scaled benchmark
// database, each beside isql-fb doing the same database work in the same run:
//
//  * "Пересчитать" for the current academic year (UPDATE_LOAD2 and the commit, from the click on
//    the command) beside isql-fb running "execute procedure UPDATE_LOAD2(y); commit;";
//  * opening the load window on the largest department of that year (from the click on the
//    module's button, as the user of that department, to both grids painted), and re-reading it by
//    choosing the year again (the year before, then the year), beside isql-fb running the window's
//    selects, with the values the datasets bind (their masters' included), every row fetched.
//
//   bench_modules_load DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", made by kalmora-bigdata;
// its 50,000 students in about 2,000 groups study by the demo's plans). ISC_USER / ISC_PASSWORD,
// else the local SYSDBA password file. Runs: 5. The load of the year is rebuilt by the benchmark.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "LoadUnit.h"
#include "Main.h"
#include "PlanUnit.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "benchmodule.h"
#include "benchutil.h"
#include "data.h"
#include "kwApplication.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace benchmodule;

namespace {

double isqlMs(const QString &db, const QString &file) {
    const benchdb::RunResult r = benchdb::runIsql(db, file);
    if (r.exitCode != 0)
        std::fprintf(stderr, "isql-fb exit code %d on %s\n", r.exitCode, qPrintable(file));
    return r.seconds * 1000;
}

} // namespace

int main(int argc, char **argv) {
    PrivateHome home;
    TkwApplication app(argc, argv);
    QString db;
    int runs = 0;
    if (!readArguments(argc, argv, db, runs))
        return 2;
    const Credentials c = benchdb::sysdba();
    RegisterStaffModules();

    // ---- "Пересчитать" ---------------------------------------------------------------------
    int year = 0, chair = 0, chairRows = 0;
    QString chairUser;
    // The department user lives while the benchmark runs, with a password of this run only.
    const QString chairPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
    {
        Program p(db, c);
        if (!p.main)
            return 1;
        TpFIBDatabase *fb = p.data->pFIBDatabase1;
        year = p.data->CurrentYear();
        std::printf("database: %s, %d groups, %d students, year %d\n", qPrintable(db),
                    fb->queryValue(QStringLiteral("select count(*) from STUDENT_GROUP")).toInt(),
                    fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(), year);
        p.main->moduleAction(5)->Execute();
        auto *plan = qobject_cast<TfrmPlan *>(ModuleWindowInstance(5));
        if (!plan)
            return 1;
        plan->SpinEdit1->setValue(year);
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("update_load2.sql"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("execute procedure UPDATE_LOAD2(%1);\ncommit;\n").arg(year).toUtf8());
        f.close();
        // A first rebuild, not timed, so that every timed run merges into the same load.
        plan->aUpdate->Execute();
        std::vector<double> ours, base;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            plan->aUpdate->Execute();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            base.push_back(isqlMs(db, script));
        }
        std::printf("load of %d: %d rows\n", year,
                    fb->queryValue(QStringLiteral("select count(*) from LOAD where YEAR_ = :Y"), {{QStringLiteral("Y"), year}})
                        .toInt());
        benchdb::printRow("Пересчитать (UPDATE_LOAD2), median", median(ours), median(base), "ms", false);
        closeWindow(plan);

        // The largest department of the year, and a user of it (its number in characters 5 to 7).
        chair = fb->queryValue(QStringLiteral("select first 1 CHAIR from LOAD where YEAR_ = :Y and H1 + H2 > 0 "
                                              "group by CHAIR order by count(*) desc"),
                               {{QStringLiteral("Y"), year}})
                    .toInt();
        chairRows = fb->queryValue(QStringLiteral("select count(*) from LOAD where YEAR_ = :Y and CHAIR = :C and H1 + H2 > 0"),
                                   {{QStringLiteral("Y"), year}, {QStringLiteral("C"), chair}})
                        .toInt();
        chairUser = QStringLiteral("KWB_%1").arg(chair, 3, 10, QLatin1Char('0'));
        fb->execute(QStringLiteral("create or alter user %1 password '%2'").arg(chairUser, chairPassword));
        fb->execute(QStringLiteral("grant KAFEDRA to %1").arg(chairUser));
    }

    // ---- The load window of the largest department -------------------------------------------
    {
        Program p(db, {chairUser, chairPassword}, QStringLiteral("KAFEDRA"));
        if (!p.main)
            return 1;
        // isql-fb runs as SYSDBA.
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        std::printf("department %d: %d load rows in %d\n", chair, chairRows, year);
        std::vector<double> open, reread, openBase, rereadBase;
        QByteArray openScript, rereadScript;
        for (int r = 0; r < runs + 1; ++r) {
            TfrmLoad *w = nullptr;
            const double ms = timedUntilPainted([&] { p.main->moduleAction(11)->Execute(); },
                                                [&] {
                                                    w = qobject_cast<TfrmLoad *>(ModuleWindowInstance(11));
                                                    return w ? QList<TDBGridEh *>{w->DBGridEh1} : QList<TDBGridEh *>{};
                                                });
            if (!w)
                return 1;
            if (w->fdsKafList->fieldValue(QStringLiteral("ID")).toInt() != chair || w->fdsLoad->recordCount() != chairRows) {
                std::fprintf(stderr, "the window shows department %d with %d rows\n",
                             w->fdsKafList->fieldValue(QStringLiteral("ID")).toInt(), w->fdsLoad->recordCount());
                return 1;
            }
            // Re-reading: the year chosen again (load, other work and graduating students).
            const double again = timedUntilPainted(
                [&] {
                    w->SpinEdit1->setValue(year - 1);
                    w->SpinEdit1->setValue(year);
                },
                [&] { return QList<TDBGridEh *>{w->DBGridEh1}; });
            if (r == 0) {
                openScript = scriptOf({w->fdsKafList, w->fdsLoad, w->fdsPR, w->fdsStudentsList1});
                // The re-read reads the year before and then the year again: the baseline runs both.
                w->SpinEdit1->setValue(year - 1);
                rereadScript = scriptOf({w->fdsLoad, w->fdsPR, w->fdsStudentsList1});
                w->SpinEdit1->setValue(year);
                rereadScript += scriptOf({w->fdsLoad, w->fdsPR, w->fdsStudentsList1});
            } else {  // the first opening warms the caches of both sides
                open.push_back(ms);
                reread.push_back(again);
            }
            closeWindow(w);
        }
        QTemporaryDir dir;
        auto write = [&](const QString &name, const QByteArray &s) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(s);
            return f.fileName();
        };
        const QString openFile = write(QStringLiteral("open.sql"), openScript);
        const QString rereadFile = write(QStringLiteral("reread.sql"), rereadScript);
        for (int r = 0; r < runs; ++r) {
            openBase.push_back(isqlMs(db, openFile));
            rereadBase.push_back(isqlMs(db, rereadFile));
        }
        benchdb::printRow("Нагрузка: opening, median", median(open), median(openBase), "ms", false);
        benchdb::printRow("Нагрузка: year re-read, median", median(reread), median(rereadBase), "ms", false);
    }
    {
        TpFIBDatabase admin;
        admin.setDatabaseName(db);
        admin.setConnectParams({QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
                                QStringLiteral("lc_ctype=WIN1251")});
        admin.open();
        admin.execute(QStringLiteral("drop user %1").arg(chairUser));
    }
    return 0;
}
