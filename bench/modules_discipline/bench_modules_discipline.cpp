// The disciplines window "Дисциплины" on the scaled benchmark database: the time from the click on
// the module's button to its grid painted; the time from a move to the next discipline, with the
// programmes, the plan, a module, a topic and a lesson open under it, to every nested grid re-read
// and painted; and the disciplines read again ("Обновить" keeping the current row). Each beside
// isql-fb running the same selects (every row fetched) on the same database in the same run.
//
//   bench_modules_discipline DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", made by kalmora-bigdata).
// ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 7.
#include "DBGridEh.h"
#include "DisciplineUnit.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "benchmodule.h"
#include "data.h"
#include "kwApplication.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace benchmodule;

namespace {

// Opens the panels from the current discipline down to its first lesson; false where a level has
// no rows.
bool openStructure(TfrmDiscipline *w) {
    w->PageControl1->setCurrentIndex(0);
    w->PageControl2->setCurrentIndex(0);
    return w->DBGridEh1->OpenRowDetailPanel() && w->DBGridEh3->OpenRowDetailPanel() && w->DBGridEh4->OpenRowDetailPanel() &&
           w->DBGridEh5->OpenRowDetailPanel() && w->DBGridEh6->OpenRowDetailPanel();
}

QList<TDBGridEh *> nestedGrids(TfrmDiscipline *w) {
    return {w->DBGridEh3, w->DBGridEh4, w->DBGridEh5, w->DBGridEh6, w->DBGridEh7};
}

QList<TpFIBDataSet *> detailDataSets(TfrmDiscipline *w) {
    return {w->fdsCompet,  w->fdsRPD,        w->fdsModule,   w->fdsSubject,        w->fdsLesson, w->fdsLessonComp,
            w->fdsDPB,     w->pFIBDataSet1,  w->fdsCompList, w->fdsLessonCompList};
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/kalmora-bench.XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    TkwApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_modules_discipline DATABASE [runs]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const Credentials c = benchdb::sysdba();
    qputenv("ISC_USER", c.user.toLocal8Bit());
    qputenv("ISC_PASSWORD", c.password.toLocal8Bit());
    InitializeUnits();
    InstallKwDBGridEhCenter();
    FIBAliasStore::save(QStringLiteral("KWBENCH"), TFIBAlias{db, {QStringLiteral("user_name=") + c.user,
                                                                  QStringLiteral("lc_ctype=WIN1251")}});
    TdmCommonData data({QStringLiteral("KWBENCH")});
    if (!data.Connected())
        return 1;
    setMessageHook([](const TMessageInfo &i) {
        std::fprintf(stderr, "box: %s\n", qPrintable(i.text));
        return QMessageBox::Ok;
    });
    RegisterStaffModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    main.resize(1600, 1000);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main, 30000))
        std::fprintf(stderr, "the main window was not shown\n");
    TpFIBDatabase *fb = data.pFIBDatabase1;
    std::printf("database: %s, %d disciplines, %d plan hours, %d work programmes, %d lessons\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from DISCIPLINE")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PLAN_DIS_HOUR")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from RPD")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from LESSON")).toInt());

    // Opening: the script of the window's opening selects from a first opening (not timed; it
    // also opens the shared lists, which later openings find open).
    main.moduleAction(4)->Execute();
    auto *w = qobject_cast<TfrmDiscipline *>(ModuleWindowInstance(4));
    if (!w)
        return 1;
    const QByteArray openScript = scriptOf(w->findChildren<TpFIBDataSet *>());
    closeWindow(w);
    std::vector<double> ours, base;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timedUntilPainted({}, [&] {
            main.moduleAction(4)->Execute();
            auto *ow = qobject_cast<TfrmDiscipline *>(ModuleWindowInstance(4));
            timedUntilPainted({ow->DBGridEh1}, [] {});
        }));
        closeWindow(ModuleWindowInstance(4));
        base.push_back(isqlOnce(db, c, openScript));
    }
    report("\"Дисциплины\": click to grid painted", runs, ours, base);

    // The disciplines with programmes, one after the other, with all five levels open.
    main.moduleAction(4)->Execute();
    w = qobject_cast<TfrmDiscipline *>(ModuleWindowInstance(4));
    const QStringList withProgrammes =
        fb->queryValue(QStringLiteral("select list(DIS, '|') from (select distinct DIS from RPD r where exists "
                                      "(select 1 from LESSON l where l.DIS_CODE = r.DIS) order by 1)"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (withProgrammes.size() < 2 || !w->fdsDiscipline->locate(QStringLiteral("CODE"), withProgrammes[0]) ||
        !openStructure(w)) {
        std::fprintf(stderr, "no work programme with lessons to open\n");
        return 1;
    }
    ours.clear();
    base.clear();
    for (int i = 0; i < runs; ++i) {
        const QString code = withProgrammes[(i + 1) % withProgrammes.size()];
        ours.push_back(timedUntilPainted(nestedGrids(w), [&] { w->fdsDiscipline->locate(QStringLiteral("CODE"), code); }));
        base.push_back(isqlOnce(db, c, scriptOf(detailDataSets(w))));
    }
    report("\"Дисциплины\": next discipline to its five open levels re-read and painted", runs, ours, base);

    // The disciplines read again, the current one kept, its open panels following.
    ours.clear();
    base.clear();
    const QList<TDBGridEh *> all = QList<TDBGridEh *>{w->DBGridEh1} + nestedGrids(w);
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timedUntilPainted(all, [&] { w->fdsDiscipline->fullRefresh(); }));
        base.push_back(isqlOnce(db, c, scriptOf(QList<TpFIBDataSet *>{w->fdsDiscipline} + detailDataSets(w))));
    }
    report("\"Дисциплины\": disciplines read again to every open grid painted", runs, ours, base);
    closeWindow(w);
    return 0;
}
