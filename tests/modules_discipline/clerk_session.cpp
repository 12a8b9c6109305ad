// A curriculum clerk's session with the disciplines window, driven through the widgets on a real
// display (run it under Xvfb), leaving screenshots and the printed work programme as PDF behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/modules_discipline_clerk_session localhost:/path/kalmora.fdb OUTDIR [ROLE [DISCIPLINE PLAN]]
//
// Steps: open "Дисциплины" from its button, go to a discipline with work programmes, open its
// programmes, the plan of one of them, a module, a topic and a lesson (all five levels), show the
// titles of the inner grids, edit a lesson and add one, look at the books, the competences (with
// the list of the speciality's competences dropped down) and the equipment, follow the course
// page (its address is told, no browser is started), print the work programme, and open the
// work-programmes window from the "Вид" menu. Each step writes a PNG into OUTDIR.
#include "DBGridEh.h"
#include "DisciplineUnit.h"
#include "Main.h"
#include "RPDUnit.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "clerksession.h"
#include "data.h"
#include "frxclass.h"
#include "kwApplication.h"
#include "launcher.h"
#include "staffmodules.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace kalmora::clerk;

namespace {

// Tells the addresses the program gives to the desktop instead of starting a browser.
class UrlTeller : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &url) { say(QStringLiteral("course page: ") + url.toString(QUrl::FullyEncoded)); }
};

bool openPanel(TDBGridEh *grid, const char *what) {
    const bool open = grid->OpenRowDetailPanel();
    settle(200);
    if (!open)
        say(QStringLiteral("no panel under the %1").arg(QString::fromUtf8(what)));
    return open;
}

} // namespace

int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE OUTDIR [ROLE [DISCIPLINE PLAN]]\n", argv[0]);
        return 2;
    }
    setOutputFolder(QString::fromLocal8Bit(argv[2]));
    const QString role = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString discipline = argc > 5 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("230100.СД.Ф.01");
    const QString plan = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("ИВТ-О-2026");
    auto data = connect(QStringLiteral("KWCURRICULUM"), QString::fromLocal8Bit(argv[1]), role);
    if (!data->Connected())
        return 1;
    RegisterStaffModules();
    auto main = showMain(data.get());
    say(QStringLiteral("user %1, role %2").arg(CurrentDbUser(), CurrentRoleName()));
    UrlTeller teller;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &teller, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &teller, "open");

    // 1. The module's button.
    QElapsedTimer opening;
    opening.start();
    clickAction(main.get(), main->moduleAction(4));
    auto *w = qobject_cast<TfrmDiscipline *>(ModuleWindowInstance(4));
    if (!w) {
        say(QStringLiteral("the disciplines window did not open"));
        return 1;
    }
    say(QStringLiteral("opened in %1 ms, %2 disciplines").arg(opening.elapsed()).arg(w->fdsDiscipline->recordCount()));
    shot(main.get(), QStringLiteral("opened"));

    // 2. A discipline with programmes: its structure.
    if (!w->fdsDiscipline->locate(QStringLiteral("CODE"), discipline))
        say(QStringLiteral("no discipline ") + discipline);
    w->DBGridEh1->setFocus();
    openPanel(w->DBGridEh1, "discipline");
    say(QStringLiteral("%1: %2 programmes").arg(discipline).arg(w->fdsRPD->recordCount()));
    shot(main.get(), QStringLiteral("programmes"));

    // 3. The plan of a programme, then a module, a topic and a lesson: five levels open.
    if (!w->fdsRPD->locate(QStringLiteral("PLAN_CODE"), plan))
        say(QStringLiteral("no programme of plan ") + plan);
    openPanel(w->DBGridEh3, "programme");
    shot(main.get(), QStringLiteral("modules"));
    openPanel(w->DBGridEh4, "module");
    openPanel(w->DBGridEh5, "topic");
    openPanel(w->DBGridEh6, "lesson");
    say(QStringLiteral("modules %1, topics %2, lessons %3, lesson competences %4")
            .arg(w->fdsModule->recordCount())
            .arg(w->fdsSubject->recordCount())
            .arg(w->fdsLesson->recordCount())
            .arg(w->fdsLessonComp->recordCount()));
    shot(main.get(), QStringLiteral("five-levels"));

    // 4. The titles of the inner grids.
    w->N3->menuAction()->trigger();
    w->N4->trigger();
    shot(main.get(), QStringLiteral("titles"));

    // 5. A lesson's title edited in its grid, and a new lesson after the current one.
    typeInto(w->DBGridEh6, QStringLiteral("TITLE"), QStringLiteral("Лекция: обзор темы"));
    w->fdsLesson->checkBrowseMode();
    const int hours = w->fdsSubject->fieldByName(QStringLiteral("H")).asInteger();
    w->DBGridEh6->setFocus();
    QTest::keyClick(w->DBGridEh6, Qt::Key_Insert);
    settle();
    say(QStringLiteral("new lesson numbered %1").arg(w->fdsLesson->fieldByName(QStringLiteral("N")).asInteger()));
    typeInto(w->DBGridEh6, QStringLiteral("TITLE"), QStringLiteral("Практикум"));
    w->fdsLesson->checkBrowseMode();
    say(QStringLiteral("topic hours %1 → %2").arg(hours).arg(w->fdsSubject->fieldByName(QStringLiteral("H")).asInteger()));
    shot(main.get(), QStringLiteral("lesson-added"));
    w->fdsLesson->deleteRecord();
    settle();

    // 6. The books of the programme.
    w->PageControl2->setCurrentIndex(1);
    shot(main.get(), QStringLiteral("books"));
    w->PageControl2->setCurrentIndex(0);

    // 7. The competences, with the list of the speciality's competences dropped down.
    w->PageControl1->setCurrentIndex(1);
    settle();
    shot(main.get(), QStringLiteral("competences"));
    if (auto *box = qobject_cast<QComboBox *>(openEditor(w->DBGridEh2, QStringLiteral("CompName")))) {
        box->showPopup();
        shot(main.get(), QStringLiteral("competence-list"));
        box->hidePopup();
        QTest::keyClick(box, Qt::Key_Escape);
        settle();
    }
    w->fdsCompet->cancel();

    // 8. The equipment.
    w->PageControl1->setCurrentIndex(2);
    shot(main.get(), QStringLiteral("equipment"));
    w->PageControl1->setCurrentIndex(0);

    // 9. The course page from the short name's button.
    w->BrowseURL1->Update();
    say(QStringLiteral("course page button: %1").arg(w->BrowseURL1->isEnabled() ? QStringLiteral("enabled")
                                                                                  : QStringLiteral("disabled")));
    bool handled = false;
    w->DBGridEh1Columns8EditButtonClick(*w->DBGridEh1, w->DBGridEh1->Columns().ColumnByName(QStringLiteral("ACRONYM")),
                                        nullptr, handled);
    settle();

    // 10. The work programme printed.
    data->frxReport1->previewOptions()->setModal(false);
    for (QAction *item : w->miRDP->actions())
        if (item->text() == QStringLiteral("Рабочая программа дисциплины"))
            item->trigger();
    printToPdf(QStringLiteral("work-programme"));

    // 11. The work-programmes window from the "Вид" menu.
    w->aRPD->Execute();
    settle(300);
    if (TfrmRPD *r = frmRPD) {
        r->fdsRPD->locate(QStringLiteral("CODE"), discipline);
        r->DBGridEh1->setFocus();
        openPanel(r->DBGridEh1, "work programme");
        say(QStringLiteral("work programmes: %1 rows").arg(r->fdsRPD->recordCount()));
        shot(main.get(), QStringLiteral("work-programmes"));
    } else {
        say(QStringLiteral("the work-programmes window did not open"));
    }
    return 0;
}

#include "clerk_session.moc"
