// A clerk's session with the main window's search box, driven through the widgets on a real
// display (run it under Xvfb), leaving screenshots behind:
//
//   ISC_USER=... ISC_PASSWORD=... xvfb-run -a -s "-screen 0 1600x1000x24"
//       build/bin/search_clerk_session localhost:/path/kalmora.fdb OUTDIR
//
// Steps: Ctrl+Shift+F into the box, a name's beginnings in the wrong order, a surname typed in the
// Latin layout, "Ещё…", a group code, Enter on a student (the student window on his group and row),
// a member of staff opened in the personnel window. Each step writes a PNG into OUTDIR.
#include "ContingentUnit.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "data.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwSearchBox.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"
#include "studentmodules.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

#include <cstdio>

namespace {

// These hold the output directory, the screenshot counter that numbers the files in step order,
// and the search box installed in the main window.
QString g_out;
int g_shot = 0;
TkwSearchBox *g_box = nullptr;

// The wait and event processing let searches and repaints land before the next step.
void settle(int ms = 150) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

void say(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The third shot, named "latin-layout", is saved as "03-latin-layout.png". Under xcb the whole
// screen is grabbed, including other top-level windows; otherwise only the widget is rendered.
void shot(QWidget *w, const QString &name) {
    settle(300);
    const QString file = QDir(g_out).filePath(QStringLiteral("%1-%2.png").arg(++g_shot, 2, 10, QLatin1Char('0')).arg(name));
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap pm = QGuiApplication::platformName() == QLatin1String("xcb") && screen ? screen->grabWindow(0) : w->grab();
    pm.save(file);
    say(QStringLiteral("screenshot ") + file);
}

// The box is cleared with select-all and Backspace, then each character is sent as text with no
// key code. The function waits up to 20 s for the search to finish and prints every result row
// even after a timeout.
void type(const QString &text) {
    g_box->selectAll();
    QTest::keyClick(g_box, Qt::Key_Backspace);
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, g_box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    if (!QTest::qWaitFor([] { return g_box->Finished(); }, 20000))
        say(QStringLiteral("the search did not finish in 20 s"));
    say(QStringLiteral("typed \"%1\": %2 rows").arg(text).arg(g_box->Model()->rowCount()));
    for (int r = 0; r < g_box->Model()->rowCount(); ++r)
        say(QStringLiteral("  ") + g_box->Model()->item(r)->text());
}

} // namespace

// The program returns 2 without both arguments and 1 if the connection fails. Otherwise it returns
// 0: the outcome of each step is only printed and captured.
int main(int argc, char **argv) {
    TkwApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: search_clerk_session DATABASE OUTDIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    InitializeUnits();
    InstallKwDBGridEhCenter();
    // The KWSESSION alias carries the database path and ISC_USER; TdmCommonData below connects
    // through that alias.
    FIBAliasStore::save(QStringLiteral("KWSESSION"),
                        TFIBAlias{QString::fromLocal8Bit(argv[1]),
                                  {QStringLiteral("user_name=") + qEnvironmentVariable("ISC_USER"), QStringLiteral("lc_ctype=WIN1251")}});
    // Every message box is printed and answered Ok, so no modal dialog stops the session.
    setMessageHook([](const TMessageInfo &i) {
        say(QStringLiteral("box: ") + i.text);
        return QMessageBox::Ok;
    });
    TdmCommonData data({QStringLiteral("KWSESSION")});
    if (!data.Connected())
        return 1;
    SetupReportComponents(data);
    RegisterStudentModules();
    RegisterStaffModules();
    TfrmMain main(&data, {QStringLiteral("/silent")});
    g_box = InstallSearchBox(&main, data.pFIBDatabase1);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main, 30000))
        say(QStringLiteral("the main window was not shown in 30 s"));
    main.activateWindow();
    settle(500);

    // The shortcut's effect is only logged; focus is then set directly so the later steps work
    // either way.
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    say(QStringLiteral("focus in the box after Ctrl+Shift+F: %1").arg(g_box->hasFocus() ? "yes" : "no"));
    g_box->setFocus();
    shot(&main, QStringLiteral("empty-box"));

    TpFIBDatabase *db = data.pFIBDatabase1;
    // A student of the demo with a name and a patronymic: the name first, then the surname's beginning.
    const QString f = db->queryValue(QStringLiteral("select first 1 F from STUDENT where F starting with 'Иван' order by ID")).toString();
    const QString i = db->queryValue(QStringLiteral("select first 1 I from STUDENT where F = :F order by ID"), {{QStringLiteral("F"), f}}).toString();
    type(i.left(3).toLower() + QStringLiteral(" ") + f.left(3).toLower());
    shot(&main, QStringLiteral("name-then-surname"));

    type(QStringLiteral("bdfyjd"));
    shot(&main, QStringLiteral("latin-layout"));

    // With a page size of 3, a two-letter search can fill the first page and offer the "Ещё…" row,
    // which is found by its text and activated.
    g_box->SetPageSize(3);
    type(QStringLiteral("ал"));
    shot(&main, QStringLiteral("two-letters-three-a-kind"));
    for (int r = 0; r < g_box->Model()->rowCount(); ++r)
        if (g_box->Model()->item(r)->text() == QStringLiteral("Ещё…")) {
            g_box->Activate(r);
            break;
        }
    shot(&main, QStringLiteral("more-read"));
    g_box->SetPageSize(0);

    // Enter on this record book's result should open the student window; if the module window is a
    // TfrmContingent, its current group and student are printed.
    const QString book = db->queryValue(QStringLiteral("select first 1 RECORD_BOOK from STUDENT where RECORD_BOOK is not null order by ID desc")).toString();
    type(book);
    shot(&main, QStringLiteral("record-book"));
    QTest::keyClick(g_box, Qt::Key_Return);
    settle(500);
    if (auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6)))
        say(QStringLiteral("student window: group %1, student %2 %3")
                .arg(w->fdsStGroup->fieldValue(QStringLiteral("CODE")).toString(),
                     w->fdsStudent->fieldValue(QStringLiteral("F")).toString(),
                     w->fdsStudent->fieldValue(QStringLiteral("RECORD_BOOK")).toString()));
    shot(&main, QStringLiteral("student-located"));

    // The group code is typed in lower case, and the group is one whose ST_COUNT is above zero.
    const QString group = db->queryValue(QStringLiteral("select first 1 CODE from STUDENT_GROUP where ST_COUNT > 0 order by CODE desc")).toString();
    g_box->setFocus();
    type(group.toLower());
    shot(&main, QStringLiteral("group-code"));

    const QString person = db->queryValue(QStringLiteral("select first 1 F from PERSON order by ID desc")).toString();
    g_box->setFocus();
    type(person.left(4));
    shot(&main, QStringLiteral("staff"));
    // Down moves into the results, and Return opens the selected person.
    QTest::keyClick(g_box, Qt::Key_Down);
    QTest::keyClick(g_box, Qt::Key_Return);
    settle(500);
    shot(&main, QStringLiteral("person-located"));
    return 0;
}
