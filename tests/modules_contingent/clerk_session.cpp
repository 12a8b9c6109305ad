// A registrar's session with the student window, driven through the widgets on a real display
// (run it under Xvfb), leaving screenshots and the printed documents as PDF behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/modules_contingent_clerk_session localhost:/path/kalmora.fdb OUTDIR [ROLE]
//
// Steps: open "Студенты" from its toolbar button, choose a group, find a student with the search
// panel, edit the mobile phone in the grid, open the student's row detail, add a family member,
// look at the photo, show the payment columns, print a certificate for the military commissariat
// and the student's card, and switch the group list off; then the marks sheets: a pass/fail sheet's
// marks, an exam sheet's mark list, the printed sheet, a sub-group sheet scanned from another group,
// a code that is not a number, the student's progress and the jump from it. Each step writes a PNG
// into OUTDIR.
#include "clerksession.h"
#include "ContingentUnit.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "FotoForm.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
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
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <functional>

using namespace kalmora::clerk;

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR [ROLE]\n", argv[0]);
        return 2;
    }
    kalmora::clerk::setOutputFolder(QString::fromLocal8Bit(argv[2]));
    auto dataModule = kalmora::clerk::connect(QStringLiteral("KWREGISTRAR"), QString::fromLocal8Bit(argv[1]),
                                              argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (!dataModule->Connected())
        return 1;
    TdmCommonData &data = *dataModule;
    RegisterStudentModules();
    auto mainWindow = kalmora::clerk::showMain(&data);
    TfrmMain &main = *mainWindow;
    say(QStringLiteral("user %1, role %2").arg(CurrentDbUser(), CurrentRoleName()));

    // 1. The module's button.
    QElapsedTimer opening;
    opening.start();
    auto *button = qobject_cast<QToolButton *>(main.ActionToolBar1->widgetForAction(main.moduleAction(6)));
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        main.moduleAction(6)->trigger();
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    if (!w) {
        say(QStringLiteral("the student window did not open"));
        return 1;
    }
    say(QStringLiteral("opened in %1 ms").arg(opening.elapsed()));
    shot(&main, QStringLiteral("opened"));

    // 2. A group.
    const QString group = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("ИВТ-231");
    w->fdsStGroup->locate(QStringLiteral("CODE"), group);
    settle(300);
    say(QStringLiteral("group %1: %2 students").arg(group).arg(w->fdsStudent->recordCount()));
    shot(&main, QStringLiteral("group"));

    // 3. A student with a photo, found with the search panel.
    QString surname;
    const int photo = w->fdsStudent->fieldByName(QStringLiteral("PHOTO")).index();
    for (int r = 0; r < w->fdsStudent->recordCount() && surname.isEmpty(); ++r)
        if (!w->fdsStudent->isNull(r, photo))
            surname = w->fdsStudent->value(r, w->fdsStudent->fieldByName(QStringLiteral("F")).index()).toString();
    w->DBGridStudents->SetSearchPanelEnabled(true);
    w->DBGridStudents->SetSearchText(surname);
    settle(300);
    say(QStringLiteral("found %1").arg(w->StudentName()));
    shot(&main, QStringLiteral("student-found"));

    // 4. The mobile phone edited in the grid.
    typeInto(w->DBGridStudents, QStringLiteral("PHONE_CELL"), QStringLiteral("89215551122"));
    w->fdsStudent->checkBrowseMode();
    say(QStringLiteral("phone now %1").arg(w->fdsStudent->fieldByName(QStringLiteral("PHONE_CELL")).asString()));
    shot(&main, QStringLiteral("phone-edited"));

    // 5. The row detail: a family member added.
    w->DBGridStudents->OpenRowDetailPanel();
    settle(300);
    w->PageControl1->setCurrentWidget(w->tsFamily);
    settle(200);
    w->pFIBDataSet1->append();
    w->pFIBDataSet1->fieldByName(QStringLiteral("OK$IN_11")).setValue(8);
    w->pFIBDataSet1->fieldByName(QStringLiteral("I")).setValue(QStringLiteral("Анна"));
    w->pFIBDataSet1->fieldByName(QStringLiteral("BIRTH_YEAR")).setValue(2012);
    w->pFIBDataSet1->post();
    say(QStringLiteral("family members: %1").arg(w->pFIBDataSet1->recordCount()));
    shot(&main, QStringLiteral("family-added"));

    // 6. The photo window.
    QTimer::singleShot(600, [&] {
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfrmFoto *>(tw); f && f->isVisible()) {
                shot(f, QStringLiteral("photo"));
                f->close();
            }
    });
    w->N12->trigger();
    settle();

    // 7. A certificate for the military commissariat: a new one, printed.
    w->PageControl1->setCurrentWidget(w->tsMilBill);
    settle(200);
    w->fdsMilBill->append();
    w->fdsMilBill->post();
    w->aBill->Update();
    say(QStringLiteral("certificate %1 of %2, print enabled: %3")
            .arg(w->fdsMilBill->fieldByName(QStringLiteral("ID")).asString(),
                 w->fdsMilBill->fieldByName(QStringLiteral("DATE_")).asString(),
                 w->aBill->isEnabled() ? QStringLiteral("yes") : QStringLiteral("no")));
    shot(&main, QStringLiteral("certificate-row"));
    data.frxReport1->previewOptions()->setModal(false);
    clickAction(w, w->aBill);
    printToPdf(QStringLiteral("certificate"));

    // 8. The student's card.
    for (QAction *item : w->miStudentReport->actions())
        if (item->text() == QStringLiteral("Личная карточка студента"))
            item->trigger();
    printToPdf(QStringLiteral("student-card"));
    w->DBGridStudents->CloseRowDetailPanel();

    // 9. The payment columns, then all the students without the group list.
    clickAction(w, w->aPays);
    w->DBGridStudents->SetSearchPanelEnabled(false);
    shot(&main, QStringLiteral("payments-shown"));
    QElapsedTimer all;
    all.start();
    clickAction(w, w->aTOC);
    say(QStringLiteral("every student: %1 rows in %2 ms").arg(w->fdsStudent->recordCount()).arg(all.elapsed()));
    shot(&main, QStringLiteral("all-students"));

    // 10. The group list of the second group.
    clickAction(w, w->aTOC);
    for (QAction *item : w->miLists->actions())
        if (item->text() == QStringLiteral("Список группы"))
            item->trigger();
    printToPdf(QStringLiteral("group-list"));

    // 11. The marks sheets of the group: a pass/fail sheet's marks as check boxes.
    w->fdsStGroup->locate(QStringLiteral("CODE"), group);
    main.activateWindow();
    settle(200);
    w->PageControl2->setCurrentWidget(w->tsSheet);
    settle(300);
    say(QStringLiteral("sheets of %1: %2, barcode field has the keyboard: %3")
            .arg(group)
            .arg(w->fdsSheet->recordCount())
            .arg(QApplication::focusWidget() == w->BarEdit1 ? QStringLiteral("yes") : QStringLiteral("no")));
    shot(&main, QStringLiteral("sheets"));
    auto sheetWhere = [&](const std::function<bool()> &test) {
        w->fdsSheet->fetchAll();
        for (int r = 0; r < w->fdsSheet->recordCount(); ++r) {
            w->DBGridSheets->setCurrentIndex(w->DBGridSheets->model()->index(r, 0));
            settle(50);
            if (test())
                return true;
        }
        return false;
    };
    auto text = [&](TpFIBDataSet *ds, const char *f) { return ds->fieldByName(QString::fromLatin1(f)).asString(); };
    const auto passFail = [&] { return text(w->fdsSheet, "LESSON_FORM") == QStringLiteral("-8") && !w->fdsSheet->fieldByName(QStringLiteral("DATE_")).isNull(); };
    if (sheetWhere(passFail)) {
        w->DBGridSheets->OpenRowDetailPanel();
        settle(300);
        say(QStringLiteral("pass/fail sheet %1: check boxes %2").arg(text(w->fdsSheet, "ID"))
                .arg(w->DBGridMarks->Columns().ColumnByName(QStringLiteral("MARK"))->ShowsCheckbox()));
        shot(&main, QStringLiteral("pass-fail-marks"));
    }
    // 12. Scrolled to an exam sheet: the marks become a list of 2 to 5.
    if (sheetWhere([&] { return text(w->fdsSheet, "LESSON_FORM") == QStringLiteral("-1") && text(w->fdsSheet, "AUDIENCE") == group; })) {
        w->DBGridSheets->OpenRowDetailPanel();
        settle(300);
        w->DBGridMarks->setFocus();
        w->DBGridMarks->SetSelectedColumn(w->DBGridMarks->Columns().ColumnByName(QStringLiteral("MARK")));
        w->DBGridMarks->ShowEditor();
        settle(200);
        if (auto *combo = qobject_cast<QComboBox *>(w->DBGridMarks->InplaceEditor()))
            combo->showPopup();
        say(QStringLiteral("exam sheet %1: check boxes %2").arg(text(w->fdsSheet, "ID"))
                .arg(w->DBGridMarks->Columns().ColumnByName(QStringLiteral("MARK"))->ShowsCheckbox()));
        shot(&main, QStringLiteral("exam-marks-list"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        w->fdsSM->checkBrowseMode();
        settle();
        // 13. The sheet printed with its barcodes.
        for (QAction *item : w->miLists->actions())
            if (item->text() == QStringLiteral("Ведомость"))
                item->trigger();
        printToPdf(QStringLiteral("marks-sheet"));
    }
    // 14. A sub-group sheet scanned from another group, then a student's line on it three times.
    w->DBGridSheets->CloseRowDetailPanel();
    const QVariant sub = data.pFIBDatabase1->queryValue(
        QStringLiteral("select first 1 ID from SHEET where AUDIENCE = :A and YEAR_ = gen_id(c_y, 0)"),
        {{QStringLiteral("A"), group + QStringLiteral(" №2")}});
    const QVariant student = data.pFIBDatabase1->queryValue(
        QStringLiteral("select first 1 STUDENT_ID from SM where SHEET_ID = :S order by STUDENT_ID"), {{QStringLiteral("S"), sub}});
    if (!sub.isNull() && !student.isNull()) {
        w->fdsStGroup->locate(QStringLiteral("CODE"), QStringLiteral("ЭК-231"));
        settle(200);
        auto scan = [&](const QString &code) {
            w->BarEdit1->setFocus();
            QTest::keyClicks(w->BarEdit1, code);
            settle(100);
            QTest::keyClick(w->BarEdit1, Qt::Key_Return);
            settle(200);
        };
        scan(sub.toString());
        for (int k = 0; k < 3; ++k)
            scan(QString::number(sub.toLongLong() * 100000000 + student.toLongLong()));
        say(QStringLiteral("scanned sheet %1 of %2, student %3 has %4").arg(sub.toString(), text(w->fdsStGroup, "CODE"),
                                                                             student.toString(), text(w->fdsSM, "MARK")));
        shot(&main, QStringLiteral("scanned"));
        QTest::keyClicks(w->BarEdit1, QStringLiteral("12O4"));
        QTest::keyClick(w->BarEdit1, Qt::Key_Return);
        settle();
        shot(&main, QStringLiteral("not-a-number"));
        w->BarEdit1->clear();
    }
    // 15. The student's progress, and the jump to a sheet from it.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    w->fdsStudent->locate(QStringLiteral("ID"), student);
    w->DBGridStudents->OpenRowDetailPanel();
    w->PageControl1->setCurrentWidget(w->tsProgress);
    settle(300);
    say(QStringLiteral("progress rows: %1").arg(w->fdsStudentSM->recordCount()));
    shot(&main, QStringLiteral("progress"));
    if (TColumnEh *c = w->DBGridEh1->Columns().FindColumnByName(QStringLiteral("SHEET_ID")); c && c->OnEditButtonClick) {
        bool handled = false;
        c->OnEditButtonClick(*w->DBGridEh1, c, nullptr, handled);
        settle(300);
        say(QStringLiteral("jumped to sheet %1, student %2").arg(text(w->fdsSheet, "ID"), text(w->fdsSM, "STUDENT_ID")));
        shot(&main, QStringLiteral("jumped"));
    }
    return 0;
}
