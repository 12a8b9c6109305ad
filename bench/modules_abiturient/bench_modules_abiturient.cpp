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
    PrivateHome home;
    TkwApplication app(argc, argv);
    QString db;
    int runs = 0;
    if (!readArguments(argc, argv, db, runs))
        return 2;
    const Credentials c = benchdb::sysdba();
    RegisterStudentModules();
    Program program(db, c);
    if (!program.main)
        return 1;
    TdmCommonData &data = *program.data;
    TfrmMain &main = *program.main;
    TpFIBDatabase *fb = data.pFIBDatabase1;
    std::printf("database: %s, %d students, %d of the admission year, %d entries\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE "
                                              "where g.START_YEAR = gen_id(C_Y, 0)"))
                    .toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PAY")).toInt());

    // Opening: timed against the selects of a first opening (not timed).
    if (!benchOpening(
            main, 12, db, c, runs, QStringLiteral("\"Абитуриенты\": click to grids painted"),
            [](QWidget *opened) {
                auto *win = qobject_cast<TfrmAbiturient *>(opened);
                std::printf("groups of the admission year: %d; applicants read at opening: %d\n", win->fdsStGroup->recordCount(),
                            win->fdsStudent->recordCount());
            },
            [](QWidget *opened) {
                auto *aw = qobject_cast<TfrmAbiturient *>(opened);
                return QList<TDBGridEh *>{aw->DBGridGroups, aw->DBGridStudents};
            }))
        return 1;
    std::vector<double> ours, base;

    // "Зачисленные" switched off and on: the applicants re-read with their details.
    main.moduleAction(12)->Execute();
    auto *w = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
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
