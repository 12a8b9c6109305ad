// An accounts clerk's session with the payment documents, driven through the widgets on a real
// display (run it under Xvfb), leaving screenshots and the printed receipt behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24"
//       build/bin/paydocs_clerk_session localhost:/path/kalmora.fdb OUTDIR REGISTER
//
// Steps: open "Оплата", choose the group ЭК-262, charge the whole list for the first semester,
// print the Sberbank receipt of a charge at once (into OUTDIR/receipt.pdf), open the register
// through "Операции" → "Ведомость платежей...", look at its doubtful lines, assign the namesakes'
// line to a student through the search of the number cell, tick a doubtful line and post.
// Each step writes a PNG of the screen into OUTDIR.
#include "clerksession.h"
#include "DBGridEh.h"
#include "DeptUnit.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "Plato.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

using namespace kalmora::clerk;

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR REGISTER\n", argv[0]);
        return 2;
    }
    kalmora::clerk::setOutputFolder(QString::fromLocal8Bit(argv[2]));
    const QString registerFile = QString::fromLocal8Bit(argv[3]);
    auto dataModule = kalmora::clerk::connect(QStringLiteral("KWCLERK"), QString::fromLocal8Bit(argv[1]));
    if (!dataModule->Connected())
        return 1;
    TdmCommonData &data = *dataModule;
    RegisterStudentModules();
    auto mainWindow = kalmora::clerk::showMain(&data);
    TfrmMain &main = *mainWindow;

    main.moduleAction(3)->trigger();
    settle(500);
    auto *w = qobject_cast<TfrmDept *>(ModuleWindowInstance(3));
    if (!w) {
        say(QStringLiteral("the payments window did not open"));
        return 1;
    }
    if (auto *sub = w->parentWidget())
        sub->showMaximized();
    w->dsGroup->locate(QStringLiteral("CODE"), QStringLiteral("ЭК-262"));
    settle(300);
    shot(&main, QStringLiteral("group"));

    // The whole list, first semester.
    clickAction(w, w->ВсемЗаПервыйСеместр);
    settle(300);
    w->fdsDepts->locate(QStringLiteral("F"), QStringLiteral("Семёнова"));
    settle(300);
    shot(&main, QStringLiteral("charged"));

    // The Sberbank receipt of the charge, printed at once into a PDF.
    w->dsPays->last();
    data.frxReport1->printOptions()->setPrintToFile(outputFile(QStringLiteral("receipt.pdf")));
    clickAction(w, w->aPrintSB);
    data.frxReport1->printOptions()->setPrintToFile(QString());
    settle(300);
    shot(&main, QStringLiteral("receipt-printed"));

    // The register.
    w->ChooseRegister = [&] { return registerFile; };
    w->ExecPlato = [&](TfrmPlato &d) {
        d.show();
        d.resize(1500, 640);
        settle(500);
        shot(&d, QStringLiteral("register"));
        // The namesakes' line: the number cell's search, by surname.
        int ambiguous = -1, doubtful = -1;
        for (int r = 0; r < d.RowCount(); ++r) {
            if (d.Row(r).quality == plato::TMatchQuality::Ambiguous && ambiguous < 0)
                ambiguous = r;
            if (d.Row(r).quality == plato::TMatchQuality::NameNoPatronymic && doubtful < 0)
                doubtful = r;
        }
        if (ambiguous >= 0) {
            const QModelIndex cell = d.DBGridEh1->model()->index(ambiguous, TfrmPlato::colStudentId);
            d.DBGridEh1->setCurrentIndex(cell);
            d.DBGridEh1->edit(cell);
            settle(200);
            if (auto *e = d.DBGridEh1->findChild<QLineEdit *>(QStringLiteral("StudentSearch"))) {
                for (const QChar ch : QStringLiteral("Кузнецов Илья"))
                    QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                settle(400);
                shot(&d, QStringLiteral("register-search"));
                if (QCompleter *c = e->completer(); c && c->completionCount() > 1) {
                    c->setCurrentRow(1);
                    e->setText(c->currentCompletion());
                }
                QTest::keyClick(e, Qt::Key_Return);
                settle(200);
            }
        }
        if (doubtful >= 0)
            d.SetAccepted(doubtful, true);
        settle(200);
        shot(&d, QStringLiteral("register-reviewed"));
        QTest::mouseClick(d.btnPost, Qt::LeftButton);
        settle(300);
        return d.result();
    };
    w->POFileOpen->trigger();
    settle(300);
    shot(&main, QStringLiteral("posted"));
    return 0;
}
