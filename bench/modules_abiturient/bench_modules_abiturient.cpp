// The applicants window "Абитуриенты" on the scaled benchmark database: the time from the click on
// the module's button to its grids painted, and from "Зачисленные" switched to the applicants
// re-read and painted; each beside isql-fb running the same selects (every row fetched) on the
// same database in the same run.
//
//   bench_modules_abiturient DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", made by kalmora-bigdata).
// ISC_USER / ISC_PASSWORD, else the local SYSDBA password file. Runs: 5.
#include "AbiturientUnit.h"
#include "DBGridEh.h"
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
#include "studentmodules.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace benchmodule;

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/kalmora-bench.XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    TkwApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_modules_abiturient DATABASE [runs]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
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
    RegisterStudentModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    main.show();
    if (!QTest::qWaitForWindowExposed(&main, 30000))
        std::fprintf(stderr, "the main window was not shown\n");
    TpFIBDatabase *fb = data.pFIBDatabase1;
    std::printf("database: %s, %d students, %d of the admission year, %d entries\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE "
                                              "where g.START_YEAR = gen_id(C_Y, 0)"))
                    .toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PAY")).toInt());

    // Opening: the script of the window's opening selects from a first opening (not timed).
    main.moduleAction(12)->Execute();
    auto *w = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
    if (!w)
        return 1;
    std::printf("groups of the admission year: %d; applicants read at opening: %d\n", w->fdsStGroup->recordCount(),
                w->fdsStudent->recordCount());
    const QByteArray openScript = scriptOf(w->findChildren<TpFIBDataSet *>());
    closeWindow(w);
    std::vector<double> ours, base;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timedUntilPainted({}, [&] {
            main.moduleAction(12)->Execute();
            auto *aw = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
            timedUntilPainted({aw->DBGridGroups, aw->DBGridStudents}, [] {});
        }));
        closeWindow(ModuleWindowInstance(12));
        base.push_back(isqlOnce(db, c, openScript));
    }
    report("\"Абитуриенты\": click to grids painted", runs, ours, base);

    // "Зачисленные" switched off and on: the applicants re-read with their details.
    main.moduleAction(12)->Execute();
    w = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
    TFIBCondition *enrolled = w->fdsStudent->conditions().find(QStringLiteral("Зачисленные"));
    ours.clear();
    base.clear();
    const QList<TDBGridEh *> grids{w->DBGridStudents};
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timedUntilPainted(grids, [&] {
            enrolled->enabled = !enrolled->enabled;
            w->fdsStudent->applyConditions(true);
        }));
        base.push_back(isqlOnce(db, c, scriptOf({w->fdsStudent, w->fdsEGE, w->fdsAG, w->pFIBDataSet1, w->pFIBDataSet2,
                                                 w->pFIBDataSet3, w->fdsMilBill})));
    }
    report("\"Абитуриенты\": \"Зачисленные\" switched to the applicants re-read and painted", runs, ours, base);
    closeWindow(w);
    return 0;
}
