// A clerk's session with the study groups and orders windows, driven through the widgets on a
// real display (run it under Xvfb), leaving screenshots and the exported orders grid behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/modules_students_clerk_session localhost:/path/kalmora.fdb OUTDIR
//
// Steps: open "Группы" from its toolbar button, filter and sort the groups, edit a fee (the
// pending-change panel shows), save it; open "Приказы" by its shortcut, add an order with two
// items through the grid editors, export the orders grid to RTF, drop the order picker down
// under a cell. Each step writes a PNG of the main window into OUTDIR.
#include "clerksession.h"
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Group.h"
#include "Main.h"
#include "Order.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "dOrder.h"
#include "data.h"
#include "kwApplication.h"
#include "kwBlobEditor.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

using namespace kalmora::clerk;

void clickTitle(TDBGridEh *g, const QString &field) {
    QHeaderView *h = g->horizontalHeader();
    const int logical = g->logicalOf(g->Columns().ColumnByName(field));
    const QPoint p(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, 8);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    settle();
}

QToolButton *toolButton(TfrmMain &main, int tag) {
    return qobject_cast<QToolButton *>(main.ActionToolBar1->widgetForAction(main.moduleAction(tag)));
}

} // namespace

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    TFIBClientShutdown dbClient;  // the database client ends in order before statics and libraries go
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR\n", argv[0]);
        return 2;
    }
    kalmora::clerk::setOutputFolder(QString::fromLocal8Bit(argv[2]));
    auto dataModule = kalmora::clerk::connect(QStringLiteral("KWCLERK"), QString::fromLocal8Bit(argv[1]));
    if (!dataModule->Connected())
        return 1;
    TdmCommonData &data = *dataModule;
    RegisterStudentModules();
    auto mainWindow = kalmora::clerk::showMain(&data);
    TfrmMain &main = *mainWindow;

    // ---- Groups, from the toolbar button.
    QToolButton *groupsButton = toolButton(main, 8);
    if (groupsButton)
        QTest::mouseClick(groupsButton, Qt::LeftButton);
    else
        main.moduleAction(8)->Execute();
    settle(300);
    TfrmGroup *g = frmGroup;
    if (!g)
        return 3;
    shot(&main, QStringLiteral("groups"));
    // Filter the groups by speciality in the filter row, then sort by the number of students.
    g->DBGridEh3->SetSTFilterVisible(true);
    g->DBGridEh3->Columns().ColumnByName(QStringLiteral("SpecName"))->STFilter().Expression = QStringLiteral("ИВТ");
    g->DBGridEh3->ApplyFilter();
    clickTitle(g->DBGridEh3, QStringLiteral("ST_COUNT"));
    say(QStringLiteral("groups shown after the filter: %1").arg(g->dsGroup->recordCount()));
    shot(&main, QStringLiteral("groups-filtered-sorted"));
    g->DBGridEh3->ClearFilter();
    g->DBGridEh3->SetSTFilterVisible(false);
    // Edit a fee: the change waits for the common commit.
    g->fdsContract->first();
    g->DBGridEh1->setCurrentIndex(g->DBGridEh1->model()->index(0, 0));
    const QString before = g->fdsContract->fieldByName(QStringLiteral("PAY")).displayText();
    const double newFee = g->fdsContract->fieldByName(QStringLiteral("PAY")).asDouble() + 100.5;
    typeInto(g->DBGridEh1, QStringLiteral("PAY"), QString::number(newFee, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    QTest::keyClick(g->DBGridEh1, Qt::Key_Down);
    settle();
    g->fdsContract->first();
    say(QStringLiteral("fee %1 -> %2, pending %3")
            .arg(before, g->fdsContract->fieldByName(QStringLiteral("PAY")).displayText())
            .arg(g->ContractChangesPending()));
    shot(&main, QStringLiteral("groups-fee-pending"));
    QTest::mouseClick(g->pnlContractPending->btnCommit, Qt::LeftButton);
    settle();
    say(QStringLiteral("pending after save: %1").arg(g->ContractChangesPending()));
    shot(&main, QStringLiteral("groups-fee-saved"));
    // Close the window from the window menu's command.
    g->parentWidget()->close();
    settle(300);
    say(QStringLiteral("groups window closed: %1").arg(frmGroup.isNull()));

    // ---- Orders, by the shortcut of its action.
    QTest::keySequence(&main, main.moduleAction(10)->shortcut());
    settle(300);
    if (!frmOrder) {
        say(QStringLiteral("the shortcut did not open the orders window; the toolbar button does"));
        if (QToolButton *b = toolButton(main, 10))
            QTest::mouseClick(b, Qt::LeftButton);
        settle(300);
    }
    TfrmOrder *o = frmOrder;
    if (!o)
        return 4;
    shot(&main, QStringLiteral("orders"));
    // A new order through the navigator and the grid's editors.
    o->DBGridEh1->setFocus();
    QTest::mouseClick(o->DBNavigator1->Button(TDBNavigator::nbInsert), Qt::LeftButton);
    settle();
    typeInto(o->DBGridEh1, QStringLiteral("Fak"), QString());
    o->fdsOrder->fieldByName(QStringLiteral("UNIT_ID")).isNull()
        ? say(QStringLiteral("no unit chosen"))
        : say(QStringLiteral("unit ") + o->fdsOrder->fieldByName(QStringLiteral("Fak")).asString());
    typeInto(o->DBGridEh1, QStringLiteral("ID"), QStringLiteral("101-к"));
    typeInto(o->DBGridEh1, QStringLiteral("TITLE"), QStringLiteral("О переводе студентов"));
    QTest::mouseClick(o->DBNavigator1->Button(TDBNavigator::nbPost), Qt::LeftButton);
    settle();
    say(QStringLiteral("order %1 of %2, year %3")
            .arg(o->fdsOrder->fieldByName(QStringLiteral("ID")).asString(),
                 o->fdsOrder->fieldByName(QStringLiteral("DATE_")).displayText(),
                 o->fdsOrder->fieldByName(QStringLiteral("YEAR_")).asString()));
    // Two items.
    const char *kinds[] = {"Перевод в другую", "Академический"};
    for (int i = 0; i < 2; ++i) {
        o->DBGridEh2->setFocus();
        QTest::mouseClick(o->DBNavigator2->Button(TDBNavigator::nbInsert), Qt::LeftButton);
        settle();
        QWidget *ed = openEditor(o->DBGridEh2, QStringLiteral("FIO"));
        if (auto *cb = qobject_cast<QComboBox *>(ed)) {
            cb->setCurrentIndex(10 + i * 7);
            QTest::keyClick(cb, Qt::Key_Return);
        }
        settle(50);
        typeInto(o->DBGridEh2, QStringLiteral("MovStr"), QString::fromUtf8(kinds[i]));
        // INFO: the drop-down lists the texts in use; take the first.
        QWidget *info = openEditor(o->DBGridEh2, QStringLiteral("INFO"));
        if (auto *cb = qobject_cast<QComboBox *>(info)) {
            cb->showPopup();
            settle();
            if (i == 0)
                shot(&main, QStringLiteral("orders-info-dropdown"));
            say(QStringLiteral("INFO list: %1 texts").arg(cb->count()));
            cb->hidePopup();
            if (cb->count() > 0)
                cb->setCurrentIndex(0);
            QTest::keyClick(cb, Qt::Key_Return);
        }
        settle(50);
        QTest::mouseClick(o->DBNavigator2->Button(TDBNavigator::nbPost), Qt::LeftButton);
        settle();
    }
    say(QStringLiteral("items of the new order: %1").arg(o->fdsMovement->recordCount()));
    for (int r = 0; r < o->fdsMovement->recordCount(); ++r)
        say(QStringLiteral("  %1 | %2 | %3")
                .arg(o->DBGridEh2->CellText(r, o->DBGridEh2->Columns().ColumnByName(QStringLiteral("FIO"))),
                     o->DBGridEh2->CellText(r, o->DBGridEh2->Columns().ColumnByName(QStringLiteral("MovStr"))),
                     o->DBGridEh2->CellText(r, o->DBGridEh2->Columns().ColumnByName(QStringLiteral("INFO")))));
    shot(&main, QStringLiteral("orders-new-order"));

    // Export the orders grid to RTF.
    const QString rtf = outputFile(QStringLiteral("orders.rtf"));
    TkwDBGridEhCenter::ExportGrid(o->DBGridEh1, rtf, 4);
    say(QStringLiteral("exported ") + rtf);

    // The order picker, dropped down under the ID cell of the orders grid.
    TdOrder picker(&main);
    const QRect cell = o->DBGridEh1->visualRect(o->DBGridEh1->currentIndex());
    DropDownFormUnderRect(&picker, QRect(o->DBGridEh1->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    picker.LocateOrder(o->fdsOrder->fieldValue(QStringLiteral("ID")), o->fdsOrder->fieldValue(QStringLiteral("UNIT_ID")),
                       o->fdsOrder->fieldValue(QStringLiteral("YEAR_")));
    picker.show();
    settle(300);
    shot(&picker, QStringLiteral("picker"));
    say(QStringLiteral("picker at %1,%2 size %3x%4 on %5")
            .arg(picker.x())
            .arg(picker.y())
            .arg(picker.width())
            .arg(picker.height())
            .arg(picker.OrderId().toString()));
    picker.close();

    // Tidy up the demo order.
    o->fdsOrder->deleteRecord();
    settle();
    return 0;
}
