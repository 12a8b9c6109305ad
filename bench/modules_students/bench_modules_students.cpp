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
#include "benchmodule.h"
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

using namespace benchmodule;

int main(int argc, char **argv) {
    PrivateHome home;
    TkwApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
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
    const int students = data.pFIBDatabase1->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt();
    std::printf("database: %s, %d students\n", qPrintable(db), students);

    struct Module {
        int tag;
        const char *name;
    };
    // Each window opened from its button, timed against the selects of a first opening.
    for (const Module m : {Module{8, "Группы"}, Module{10, "Приказы"}})
        if (!benchOpening(main, m.tag, db, c, runs, QStringLiteral("\"%1\": click to grids painted").arg(QString::fromUtf8(m.name))))
            return 1;
    return 0;
}
