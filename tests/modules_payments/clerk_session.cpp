// A cashier's session with the payments window, driven through the widgets on a real display
// (run it under Xvfb), leaving screenshots and the group's debt report as PDF behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/modules_payments_clerk_session localhost:/path/kalmora.fdb OUTDIR [ROLE]
//
// Steps: open "Оплата" from its toolbar button, choose a group, find a student with the search
// panel, take a payment in the entries grid (the cashier types its date and time; leaving the
// grid asks to confirm it), show the debtors only, print the group's debt report and export it
// to PDF. Each step writes a PNG of the screen into OUTDIR.
#include "clerksession.h"
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

using namespace kalmora::clerk;

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR [ROLE]\n", argv[0]);
        return 2;
    }
    kalmora::clerk::setOutputFolder(QString::fromLocal8Bit(argv[2]));
    auto dataModule = kalmora::clerk::connect(QStringLiteral("KWCASHIER"), QString::fromLocal8Bit(argv[1]),
                                              argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (!dataModule->Connected())
        return 1;
    TdmCommonData &data = *dataModule;
    RegisterStudentModules();
    auto mainWindow = kalmora::clerk::showMain(&data);
    TfrmMain &main = *mainWindow;
    say(QStringLiteral("role: ") + CurrentRoleName());

    // 1. The module's button.
    auto *button = qobject_cast<QToolButton *>(main.ActionToolBar1->widgetForAction(main.moduleAction(3)));
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        main.moduleAction(3)->trigger();
    settle(500);
    auto *w = qobject_cast<TfrmDept *>(ModuleWindowInstance(3));
    if (!w) {
        say(QStringLiteral("the payments window did not open"));
        return 1;
    }
    shot(&main, QStringLiteral("opened"));

    // 2. A group of contract students, its students at today's balance.
    const QString group = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("ЭК-241");
    w->dsGroup->locate(QStringLiteral("CODE"), group);
    settle(300);
    say(QStringLiteral("group %1: %2 students").arg(group).arg(w->fdsDepts->recordCount()));
    shot(&main, QStringLiteral("group"));

    // 3. A student found with the search panel: the first one in debt.
    QString surname;
    for (int r = 0; r < w->fdsDepts->recordCount(); ++r)
        if (w->fdsDepts->value(r, w->fdsDepts->fieldByName(QStringLiteral("STATE")).index()).toInt() == 1) {
            surname = w->fdsDepts->value(r, w->fdsDepts->fieldByName(QStringLiteral("F")).index()).toString();
            break;
        }
    w->DBGridEh1->SetSearchPanelEnabled(true);
    w->DBGridEh1->SetSearchText(surname);
    settle(300);
    say(QStringLiteral("found %1 %2, state %3").arg(w->fdsDepts->fieldByName(QStringLiteral("F")).asString(),
                                                   w->fdsDepts->fieldByName(QStringLiteral("I")).asString(),
                                                   w->fdsDepts->fieldByName(QStringLiteral("STATE")).asString()));
    shot(&main, QStringLiteral("student-found"));

    // 4. A payment: a new entry from the navigator, its date and time typed by the cashier, the
    // amount and the document; leaving the grid asks to confirm it.
    w->DBNavigator3->BtnClick(TDBNavigator::nbInsert);
    settle(200);
    const QDateTime now(QDate::currentDate(), QTime(10, 15, 30));
    typeInto(w->DBGridEhPay, QStringLiteral("PAY_DATE"), now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), Qt::Key_Tab);
    typeInto(w->DBGridEhPay, QStringLiteral("AMOUNT"), QStringLiteral("45000,00"), Qt::Key_Tab);
    typeInto(w->DBGridEhPay, QStringLiteral("DOC"), QStringLiteral("Оплата в кассу, чек 118"), Qt::Key_Tab);
    shot(&main, QStringLiteral("payment-typed"));
    w->DBGridEh1->setFocus();
    settle(300);
    say(QStringLiteral("entry posted: %1; state now %2")
            .arg(w->dsPays->isEditing() ? QStringLiteral("no") : QStringLiteral("yes"),
                 TfrmDept::StateText(w->fdsDepts->fieldByName(QStringLiteral("STATE")).asInteger())));
    shot(&main, QStringLiteral("payment-posted"));

    // 5. The debtors only.
    w->DBGridEh1->SetSearchPanelEnabled(false);
    clickAction(w, w->aDebet);
    say(QStringLiteral("debtors: %1").arg(w->fdsDepts->recordCount()));
    shot(&main, QStringLiteral("debtors"));
    clickAction(w, w->aDebet);

    // 6. The group's debt report, previewed and exported to PDF.
    data.frxReport1->previewOptions()->setModal(false);
    for (QAction *item : w->miPayReports->actions())
        if (item->text() == QStringLiteral("Задолженность группы на дату"))
            item->trigger();
    settle(800);
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    if (!preview) {
        say(QStringLiteral("no preview"));
        return 1;
    }
    preview->resize(1000, 900);
    shot(preview, QStringLiteral("debt-report"));
    const QString pdf = outputFile(QStringLiteral("debt.pdf"));
    preview->exportTo(QStringLiteral("Файл PDF"), pdf);
    say(QStringLiteral("exported ") + pdf);
    preview->close();
    settle();
    return 0;
}
