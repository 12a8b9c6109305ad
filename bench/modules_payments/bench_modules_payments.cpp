// The payments window "Оплата" on the scaled benchmark database: the time from the click on the
// module's button to its grids painted, and from a change of the balance date to the students
// re-read (PAYS2 for every student of the group) and painted; each beside isql-fb running the same
// selects (every row fetched) on the same database in the same run.
//
//   bench_modules_payments DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", 50,000 students and
// 2,000,000 entries, made by kalmora-bigdata). ISC_USER / ISC_PASSWORD, else the local SYSDBA
// password file. Runs: 5.
#include "DBGridEh.h"
#include "DeptUnit.h"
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

#include <QDateEdit>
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
    std::printf("database: %s, %d students, %d entries\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PAY")).toInt());

    // Opening: timed against the selects of a first opening (not timed).
    if (!benchOpening(
            main, 3, db, c, runs, QStringLiteral("\"Оплата\": click to grids painted"),
            [](QWidget *opened) {
                auto *win = qobject_cast<TfrmDept *>(opened);
                std::printf("first group %s: %d students\n", qPrintable(win->dsGroup->fieldValue(QStringLiteral("CODE")).toString()),
                            win->fdsDepts->recordCount());
            }))
        return 1;
    std::vector<double> ours, base;

    // The balance date: the group with the most students, dates a month apart.
    main.moduleAction(3)->Execute();
    auto *w = qobject_cast<TfrmDept *>(ModuleWindowInstance(3));
    const QString group = fb->queryValue(QStringLiteral("select first 1 GROUP_CODE from STUDENT where INFOCHECK = 1 "
                                                        "group by GROUP_CODE order by count(*) desc")).toString();
    w->dsGroup->locate(QStringLiteral("CODE"), group);
    QApplication::processEvents();
    std::printf("group %s: %d students\n", qPrintable(group), w->fdsDepts->recordCount());
    ours.clear();
    base.clear();
    const QList<TDBGridEh *> grids{w->DBGridEh1, w->DBGridEhPay, w->DBGridEh4};
    for (int i = 0; i < runs; ++i) {
        const QDate date = QDate(2026, 12, 1).addMonths(-(i + 1));
        ours.push_back(timedUntilPainted(grids, [&] { w->DateTimePicker1->setDate(date); }));
        base.push_back(isqlOnce(db, c, scriptOf({w->fdsDepts, w->dsPays, w->fdsMovement})));
    }
    report("\"Оплата\": balance date changed to students re-read and painted", runs, ours, base);
    closeWindow(w);
    return 0;
}
