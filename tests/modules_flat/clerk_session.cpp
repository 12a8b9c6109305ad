// The dormitory office's session with the dormitory window, driven through the widgets on a real
// display (run it under Xvfb), leaving screenshots and the cash receipt as PDF behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/modules_flat_clerk_session localhost:/path/kalmora.fdb OUTDIR [yyyy-mm-dd]
//
// Steps (the program's today is the date given, 12 December 2026 by default): open "Жилье" from
// its toolbar button; the tenants of the month; room 325 with its bills and tenants in the
// row-detail panel; November, with the two-stays tenant; a scanned bill on the page "Счета";
// the charge of a tenant ("Выставить счет", then found in the payments window); the cash
// receipt previewed and exported to PDF. Each step writes a PNG of the screen into OUTDIR.
#include "clerksession.h"
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
#include "FlatUnit.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "clock.h"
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
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

using namespace kalmora::clerk;

QString tenantLine(TfrmFlat *w) {
    TpFIBDataSet *t = w->fdsTenant;
    return QStringLiteral("%1, room %2, %3 days of %4, due %5")
        .arg(t->fieldByName(QStringLiteral("FIO")).asString(), t->fieldByName(QStringLiteral("FLAT_ID")).asString(),
             t->fieldByName(QStringLiteral("DAYS")).asString(), t->fieldByName(QStringLiteral("SUM")).asString(),
             t->fieldByName(QStringLiteral("Pay")).displayText());
}

} // namespace

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR [yyyy-mm-dd]\n", argv[0]);
        return 2;
    }
    kalmora::clerk::setOutputFolder(QString::fromLocal8Bit(argv[2]));
    const QDate today = argc > 3 ? QDate::fromString(QString::fromLocal8Bit(argv[3]), Qt::ISODate) : QDate(2026, 12, 12);
    kalmora::clock::setFixedNow(QDateTime(today, QTime(10, 0)));
    auto dataModule = kalmora::clerk::connect(QStringLiteral("KWDORM"), QString::fromLocal8Bit(argv[1]));
    if (!dataModule->Connected())
        return 1;
    TdmCommonData &data = *dataModule;
    RegisterStudentModules();
    auto mainWindow = kalmora::clerk::showMain(&data);
    TfrmMain &main = *mainWindow;

    // The payments window is open beside it.
    main.moduleAction(3)->trigger();
    settle(300);

    // 1. The module's button: the tenants of this month.
    auto *button = qobject_cast<QToolButton *>(main.ActionToolBar1->widgetForAction(main.moduleAction(14)));
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        main.moduleAction(14)->trigger();
    settle(500);
    auto *w = qobject_cast<TfrmFlat *>(ModuleWindowInstance(14));
    if (!w) {
        say(QStringLiteral("the dormitory window did not open"));
        return 1;
    }
    say(QStringLiteral("month %1: %2 tenants living").arg(w->Month().toString(QStringLiteral("MM.yyyy"))).arg(w->fdsTenant->recordCount()));
    shot(&main, QStringLiteral("tenants"));

    // 2. The rooms, room 325 opened: its bills, then its tenants.
    w->PageControl2->setCurrentWidget(w->TabSheet1);
    w->fdsFlat->locate(QStringLiteral("ID"), 325);
    settle(200);
    w->DBGridEh1->OpenRowDetailPanel();
    settle(300);
    // The last room's panel is below the visible rows: scrolled into view as the user would.
    w->DBGridEh1->verticalScrollBar()->setValue(w->DBGridEh1->verticalScrollBar()->maximum());
    settle(200);
    say(QStringLiteral("room 325: %1 for the month, %2 person-days")
            .arg(w->fdsFlat->fieldByName(QStringLiteral("S")).displayText(), w->fdsFlat->fieldByName(QStringLiteral("DAYS")).asString()));
    shot(&main, QStringLiteral("room-bills"));
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    shot(&main, QStringLiteral("room-tenants"));

    // 3. November: the room's 3 000.00 shared by 30 and 10 days.
    w->DateTimePicker1->setDate(QDate(2026, 11, 20));
    settle(300);
    shot(&main, QStringLiteral("room-november"));
    w->DBGridEh1->CloseRowDetailPanel();
    w->PageControl2->setCurrentWidget(w->TabSheet3);
    TpFIBDataSet *t = w->fdsTenant;
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->value(r, t->fieldByName(QStringLiteral("FLAT_ID")).index()).toInt() == 325) {
            t->setCurrentRow(r);
            say(QStringLiteral("tenant ") + tenantLine(w));
        }
    shot(&main, QStringLiteral("tenants-november"));

    // 4. A bill scanned on the page "Счета": the code and Enter, as the scanner types them.
    w->PageControl2->setCurrentWidget(w->TabSheet2);
    w->BarcodeEdit->setFocus();
    for (const QChar ch : QStringLiteral("05740032520261100099"))
        QTest::sendKeyEvent(QTest::Click, w->BarcodeEdit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    shot(&main, QStringLiteral("barcode-typed"));
    QTest::keyClick(w->BarcodeEdit, Qt::Key_Return);
    settle(300);
    say(QStringLiteral("bill %1 of %2.%3 for account %4")
            .arg(w->fdsBill->fieldByName(QStringLiteral("CODE")).asString(), w->fdsBill->fieldByName(QStringLiteral("M")).asString(),
                 w->fdsBill->fieldByName(QStringLiteral("Y")).asString(), w->fdsBill->fieldByName(QStringLiteral("LS")).asString()));
    shot(&main, QStringLiteral("barcode-posted"));

    // 5. The charge of the room's first tenant for November, found in the payments window.
    w->PageControl2->setCurrentWidget(w->TabSheet3);
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->value(r, t->fieldByName(QStringLiteral("FLAT_ID")).index()).toInt() == 325 &&
            t->value(r, t->fieldByName(QStringLiteral("DAYS")).index()).toInt() == 30) {
            t->setCurrentRow(r);
            break;
        }
    say(QStringLiteral("charging ") + tenantLine(w));
    clickAction(w, w->ВыставитьСчет);
    settle(500);
    if (frmDept)
        say(QStringLiteral("payments window: %1, balance %2")
                .arg(frmDept->fdsDepts->fieldByName(QStringLiteral("F")).asString(),
                     frmDept->fdsDepts->fieldByName(QStringLiteral("BALANS")).displayText()));
    shot(&main, QStringLiteral("charged-payments"));
    BringModuleWindowToFront(w);
    settle(200);

    // 6. The cash receipt of that tenant, previewed and exported to PDF.
    data.frxReport1->previewOptions()->setModal(false);
    for (QAction *item : w->miCassa->actions())
        if (item->text() == QStringLiteral("Приходный кассовый ордер за проживание"))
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
    shot(preview, QStringLiteral("receipt"));
    const QString pdf = outputFile(QStringLiteral("receipt.pdf"));
    preview->exportTo(QStringLiteral("Файл PDF"), pdf);
    say(QStringLiteral("exported ") + pdf);
    preview->close();
    settle();
    return 0;
}
