// The student window "Студенты" on the scaled benchmark database: the time from the click on the
// module's button to its grids painted, and from the choice of another group in the group list to
// its students (with their balances from PAYS2, their exam sums and the current student's details)
// re-read and painted, and from a sheet's code typed into the barcode field to the sheet found in its
// group and its marks painted; each beside isql-fb running the same selects (every row fetched) on
// the same database in the same run.
//
//   bench_modules_contingent DATABASE [runs]
//
// DATABASE: the scaled benchmark database ("localhost:/path/big.fdb", 50,000 students and
// 2,000,000 entries, made by kalmora-bigdata). ISC_USER / ISC_PASSWORD, else the local SYSDBA
// password file. Runs: 5.
#include "DBGridEh.h"
#include "ContingentUnit.h"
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
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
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
    std::printf("database: %s, %d students, %d entries\n", qPrintable(db),
                fb->queryValue(QStringLiteral("select count(*) from STUDENT")).toInt(),
                fb->queryValue(QStringLiteral("select count(*) from PAY")).toInt());

    // Opening: timed against the selects of a first opening (not timed).
    if (!benchOpening(
            main, 6, db, c, runs, QStringLiteral("\"Студенты\": click to grids painted"),
            [](QWidget *opened) {
                auto *win = qobject_cast<TfrmContingent *>(opened);
                std::printf("first group %s: %d students\n", qPrintable(win->fdsStGroup->fieldValue(QStringLiteral("CODE")).toString()),
                            win->fdsStudent->recordCount());
            },
            [](QWidget *opened) {
                auto *cw = qobject_cast<TfrmContingent *>(opened);
                return QList<TDBGridEh *>{cw->DBGridGroups, cw->DBGridStudents};
            }))
        return 1;
    std::vector<double> ours, base;

    // Group mode: the groups with the most students in turn.
    main.moduleAction(6)->Execute();
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    QStringList groups;
    w->fdsStGroup->fetchAll();
    const int ci = w->fdsStGroup->fieldByName(QStringLiteral("CODE")).index();
    const int ni = w->fdsStGroup->fieldByName(QStringLiteral("ST_COUNT")).index();
    QList<QPair<int, QString>> bySize;
    for (int r = 0; r < w->fdsStGroup->recordCount(); ++r)
        bySize << qMakePair(w->fdsStGroup->value(r, ni).toInt(), w->fdsStGroup->value(r, ci).toString());
    std::sort(bySize.begin(), bySize.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (int i = 0; i < runs + 1 && i < bySize.size(); ++i)
        groups << bySize[i].second;
    std::printf("groups: %d, the largest %s with %d students\n", int(w->fdsStGroup->recordCount()),
                qPrintable(groups.value(0)), bySize.value(0).first);
    ours.clear();
    base.clear();
    const QList<TDBGridEh *> grids{w->DBGridGroups, w->DBGridStudents};
    w->fdsStGroup->locate(QStringLiteral("CODE"), groups.value(0));
    QApplication::processEvents();
    for (int i = 1; i < groups.size(); ++i) {
        ours.push_back(timedUntilPainted(grids, [&] { w->fdsStGroup->locate(QStringLiteral("CODE"), groups[i]); }));
        base.push_back(isqlOnce(db, c, scriptOf({w->fdsStudent, w->fdsEGE, w->pFIBDataSet1, w->pFIBDataSet2,
                                                 w->pFIBDataSet3, w->fdsMilBill, w->fdsAG, w->fdsStudentSM,
                                                 w->fdsSheet, w->fdsSM})));
    }
    report("\"Студенты\": another group chosen to its students re-read and painted", int(ours.size()), ours, base);

    // Marks sheets: a sheet's code scanned while another group is chosen, to the sheet found in
    // its group's list and its marks painted (the largest groups' sheets in turn, of every year,
    // dated and marked, so that the scan writes nothing).
    w->PageControl2->setCurrentWidget(w->tsSheet);
    w->fdsSheet->conditions().find(QStringLiteral("Текущий год"))->enabled = false;
    w->fdsSheet->applyConditions(true);
    QApplication::processEvents();
    // Sheets that the window lists (a teacher and a discipline of their own: the generated ones
    // have none), the one with the most marks of each group, the largest groups first.
    QList<QPair<QString, int>> sheets;
    TpFIBDataSet candidates;
    candidates.setDatabase(fb);
    candidates.setSelectSQL(QStringLiteral(
        "select s.AUDIENCE, max(s.ID) ID from SHEET s join DISCIPLINE d on d.CODE = s.DIS_CODE\n"
        "join PERSON p on p.ID = s.PERSON_ID join DIC$LESSON_FORM lf on lf.ID = s.LESSON_FORM\n"
        "join STUDENT_GROUP g on g.CODE = s.AUDIENCE\n"
        "where s.DATE_ is not null and g.ST_COUNT > 0 and exists (select * from SM where SM.SHEET_ID = s.ID)\n"
        "group by s.AUDIENCE, g.ST_COUNT order by g.ST_COUNT desc, s.AUDIENCE"));
    candidates.open();
    for (; !candidates.eof() && sheets.size() < runs + 1; candidates.next())
        sheets << qMakePair(candidates.fieldValue(QStringLiteral("AUDIENCE")).toString(),
                            candidates.fieldValue(QStringLiteral("ID")).toInt());
    candidates.close();
    std::printf("sheets scanned: %d, of the groups %s\n", int(sheets.size()),
                qPrintable([&] { QStringList g; for (auto &p : sheets) g << p.first; return g.join(QStringLiteral(", ")); }()));
    ours.clear();
    base.clear();
    for (int i = 0; i < sheets.size(); ++i) {
        w->DBGridSheets->CloseRowDetailPanel();
        w->fdsStGroup->locate(QStringLiteral("CODE"), sheets[(i + 1) % sheets.size()].first);
        QApplication::processEvents();
        ours.push_back(timedUntilPainted({w->DBGridSheets, w->DBGridMarks}, [&] {
            w->BarEdit1->setText(QString::number(sheets[i].second));
            w->BarEdit1KeyDown();
        }));
        if (w->fdsSheet->fieldValue(QStringLiteral("ID")).toInt() != sheets[i].second)
            std::fprintf(stderr, "sheet %d not found: group %s, %d sheets, year condition %d, current %d\n", sheets[i].second,
                         qPrintable(w->fdsStGroup->fieldValue(QStringLiteral("CODE")).toString()), w->fdsSheet->recordCount(),
                         int(w->fdsSheet->conditions().find(QStringLiteral("Текущий год"))->enabled),
                         w->fdsSheet->fieldValue(QStringLiteral("ID")).toInt());
        base.push_back(isqlOnce(db, c, scriptOf({w->fdsStudent, w->fdsSheet, w->fdsSM})));
    }
    if (!sheets.isEmpty())
        report("\"Ведомости\": a sheet's code scanned to its marks painted", int(ours.size()), ours, base);
    closeWindow(w);
    return 0;
}
