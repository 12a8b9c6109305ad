// An admissions clerk's session with the applicants window, driven through the widgets on a real
// display (run it under Xvfb), leaving screenshots and the printed list as PDF behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24"
//       build/bin/modules_abiturient_clerk_session localhost:/path/kalmora.fdb OUTDIR [ROLE]
//
// Steps on the demo database: open "Абитуриенты" from its toolbar button, find the applicant
// listed under his second group, open his applications, show the applicants not enrolled and the
// withdrawn applications of one of them, add an applicant to the chosen group in the grid itself,
// give him an application chosen from the drop-down list, look at the exams, add a group of the
// admission year, print the group's list and its ranking list. Each step writes a PNG into OUTDIR.
#include "AbiturientUnit.h"
#include "DBGridEh.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

QString g_out;
int g_shot = 0;

void settle(int ms = 150) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

void say(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void shot(QWidget *w, const QString &name) {
    settle();
    const QString file = QDir(g_out).filePath(QStringLiteral("%1-%2.png").arg(++g_shot, 2, 10, QLatin1Char('0')).arg(name));
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap pm = QGuiApplication::platformName() == QLatin1String("xcb") && screen ? screen->grabWindow(0) : w->grab();
    pm.save(file);
    say(QStringLiteral("screenshot ") + file);
}

QWidget *editCell(TDBGridEh *g, const QString &field) {
    g->SetSelectedColumn(g->Columns().ColumnByName(field));
    g->setFocus();
    settle(50);
    QTest::keyClick(g, Qt::Key_F2);
    settle(50);
    return g->InplaceEditor();
}

void typeInto(TDBGridEh *g, const QString &field, const QString &text) {
    QWidget *ed = editCell(g, field);
    if (!ed) {
        say(QStringLiteral("no editor for ") + field);
        return;
    }
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(ed, Qt::Key_Tab);
    settle(50);
}

bool printToPdf(const QString &name) {
    settle(800);
    TfrxPreviewForm *p = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfrxPreviewForm *>(tw); f && f->isVisible())
            p = f;
    if (!p) {
        say(QStringLiteral("no preview for ") + name);
        return false;
    }
    p->resize(1000, 900);
    shot(p, name);
    const QString pdf = QDir(g_out).filePath(name + QStringLiteral(".pdf"));
    p->exportTo(QStringLiteral("Файл PDF"), pdf);
    say(QStringLiteral("exported ") + pdf);
    p->close();
    settle();
    return true;
}

void findApplicant(TfrmAbiturient *w, const QString &surname) {
    w->DBGridStudents->SetSearchPanelEnabled(true);
    w->DBGridStudents->SetSearchText(surname);
    settle(300);
    w->fdsStudent->locate(QStringLiteral("F"), surname);
    settle(100);
    say(QStringLiteral("found %1 in %2").arg(w->StudentName(), w->fdsStudent->fieldByName(QStringLiteral("CODE")).asString()));
}

} // namespace

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR [ROLE]\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    QApplication::setApplicationName(QStringLiteral("kalmora-clerk"));
    QApplication::setOrganizationName(QStringLiteral("Ferrand"));
    InitializeUnits();
    InstallKwDBGridEhCenter();
    QStringList params{QStringLiteral("user_name=") + qEnvironmentVariable("ISC_USER"), QStringLiteral("lc_ctype=WIN1251")};
    if (argc > 3)
        params << QStringLiteral("sql_role_name=") + QString::fromLocal8Bit(argv[3]);
    FIBAliasStore::save(QStringLiteral("KWADMISSIONS"), TFIBAlias{QString::fromLocal8Bit(argv[1]), params});
    setMessageHook([](const TMessageInfo &i) {
        say(QStringLiteral("box: ") + i.text + (i.detail.isEmpty() ? QString() : QStringLiteral(" / ") + i.detail));
        return i.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    TdmCommonData data({QStringLiteral("KWADMISSIONS")});
    if (!data.Connected())
        return 1;
    if (!data.frxReport1)
        SetupReportComponents(data);
    RegisterStudentModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    main.show();
    main.resize(1580, 960);
    settle(500);
    say(QStringLiteral("user %1, role %2").arg(CurrentDbUser(), CurrentRoleName()));

    // 1. The module's button.
    QElapsedTimer opening;
    opening.start();
    auto *button = qobject_cast<QToolButton *>(main.ActionToolBar1->widgetForAction(main.moduleAction(12)));
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        main.moduleAction(12)->trigger();
    auto *w = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
    if (!w) {
        say(QStringLiteral("the applicants window did not open"));
        return 1;
    }
    say(QStringLiteral("opened in %1 ms: %2 applicants, %3 groups")
            .arg(opening.elapsed())
            .arg(w->fdsStudent->recordCount())
            .arg(w->fdsStGroup->recordCount()));
    shot(&main, QStringLiteral("opened"));

    // 2. The applicant listed under his second group, with his applications.
    w->fdsStGroup->locate(QStringLiteral("CODE"), QStringLiteral("ЭК-261"));
    findApplicant(w, QStringLiteral("Вторушин"));
    w->DBGridStudents->OpenRowDetailPanel();
    settle(300);
    shot(&main, QStringLiteral("second-group-applications"));
    w->DBGridStudents->CloseRowDetailPanel();

    // 3. The applicants not enrolled: "Зачисленные" off; a withdrawn application.
    w->fdsStudent->conditions().find(QStringLiteral("Зачисленные"))->enabled = false;
    w->fdsStudent->applyConditions(true);
    findApplicant(w, QStringLiteral("Передумова"));
    w->DBGridStudents->OpenRowDetailPanel();
    settle(300);
    say(QStringLiteral("applications: %1").arg(w->fdsAG->recordCount()));
    shot(&main, QStringLiteral("withdrawn-application"));
    w->PageControl1->setCurrentWidget(w->tsEGE);
    settle(200);
    shot(&main, QStringLiteral("exams"));
    w->DBGridStudents->CloseRowDetailPanel();
    w->DBGridStudents->SetSearchPanelEnabled(false);

    // 4. A new applicant of the group chosen in the group list, typed into the grid.
    w->fdsStGroup->locate(QStringLiteral("CODE"), QStringLiteral("ПИ-261"));
    settle(100);
    w->DBGridStudents->setFocus();
    w->fdsStudent->append();
    settle(100);
    typeInto(w->DBGridStudents, QStringLiteral("F"), QStringLiteral("Новиков"));
    typeInto(w->DBGridStudents, QStringLiteral("I"), QStringLiteral("Олег"));
    typeInto(w->DBGridStudents, QStringLiteral("O"), QStringLiteral("Игоревич"));
    shot(&main, QStringLiteral("new-applicant-typed"));
    w->fdsStudent->checkBrowseMode();
    // Read again, the list puts him among his group.
    w->fdsStudent->reopenLocate(QStringLiteral("ID;CODE"));
    settle(200);
    say(QStringLiteral("new applicant %1 in %2").arg(w->StudentName(), w->fdsStudent->fieldByName(QStringLiteral("GROUP_CODE")).asString()));

    // 5. His application chosen from the drop-down list of the admission year's groups.
    w->DBGridStudents->OpenRowDetailPanel();
    settle(300);
    w->PageControl1->setCurrentWidget(w->tsApplications);
    w->fdsAG->append();
    QWidget *ed = editCell(w->DBGridEh2, QStringLiteral("GROUP_CODE"));
    if (auto *box = qobject_cast<QComboBox *>(ed)) {
        bool handled = false;
        w->DBGridEh2EditButtonDown(*w->DBGridEh2, w->DBGridEh2->Columns().ColumnByName(QStringLiteral("GROUP_CODE")), box,
                                   handled);
        box->clear();
        box->addItems(w->DBGridEh2->Columns().ColumnByName(QStringLiteral("GROUP_CODE"))->PickList());
        box->showPopup();
        settle(300);
        shot(&main, QStringLiteral("application-groups"));
        box->hidePopup();
        box->setCurrentText(QStringLiteral("ПИ-261"));
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        say(QStringLiteral("no list editor for GROUP_CODE"));
        w->fdsAG->fieldByName(QStringLiteral("GROUP_CODE")).setValue(QStringLiteral("ПИ-261"));
    }
    settle(100);
    w->fdsAG->checkBrowseMode();
    say(QStringLiteral("applications now: %1").arg(w->fdsAG->recordCount()));
    shot(&main, QStringLiteral("application-added"));
    w->DBGridStudents->CloseRowDetailPanel();

    // 6. A group of the admission year added in the group list.
    w->fdsStGroup->append();
    w->fdsStGroup->fieldByName(QStringLiteral("CODE")).setValue(QStringLiteral("ПИз-261"));
    w->fdsStGroup->fieldByName(QStringLiteral("SPEC")).setValue(QStringLiteral("ПИ"));
    w->fdsStGroup->fieldByName(QStringLiteral("FORM")).setValue(QStringLiteral("З"));
    w->fdsStGroup->post();
    settle(200);
    shot(&main, QStringLiteral("group-added"));

    // 7. The group's list and its ranking list printed.
    data.frxReport1->previewOptions()->setModal(false);
    w->fdsStGroup->locate(QStringLiteral("CODE"), QStringLiteral("ЭК-261"));
    for (QAction *item : w->miLists->actions())
        say(QStringLiteral("report in \"Группа\": ") + item->text());
    for (QAction *item : w->miLists->actions())
        if (item->text() == QStringLiteral("Список группы"))
            item->trigger();
    printToPdf(QStringLiteral("group-list"));
    for (QAction *item : w->miLists->actions())
        if (item->text() == QStringLiteral("Конкурсный список группы"))
            item->trigger();
    printToPdf(QStringLiteral("ranking-list"));
    return 0;
}
