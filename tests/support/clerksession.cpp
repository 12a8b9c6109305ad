/*
 * Drives the program through its own widgets for scripted walkthroughs. connect() sets the
 * application names, units, grid command centre, alias and a message hook that answers every box,
 * then builds the data module; showMain() opens the main window on it. The grid helpers select a
 * cell, open its editor with F2 and type key by key, and clickAction() presses a tool button.
 * preview() and printToPdf() find the report preview and export it. Screenshots share one counter
 * and one output folder, so setOutputFolder() should come first.
 */
#include "clerksession.h"

#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace kalmora::clerk {

namespace {
// Empty until setOutputFolder(); a QDir of an empty path is the current folder, so files written
// before that land there.
QString g_out;
// Shared by every shot() call and never reset: the third shot is "03-name.png", and the hundredth
// widens to three digits, since the field width is only a minimum.
int g_shot = 0;
} // namespace

void settle(int ms) {
    // qWait processes events while it waits; the extra processEvents() flushes what was posted at
    // the very end.
    QTest::qWait(ms);
    QApplication::processEvents();
}

void say(const QString &text) {
    // Flushed on each line so the messages keep their order with other output when stdout is a
    // pipe.
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void setOutputFolder(const QString &folder) {
    g_out = folder;
    QDir().mkpath(g_out);
}

QString outputFile(const QString &name) {
    return QDir(g_out).filePath(name);
}

void saveScreen(QWidget *w, const QString &file) {
    QApplication::processEvents();
    QScreen *screen = QGuiApplication::primaryScreen();
    // The whole screen is grabbed only on xcb with a primary screen. With neither a screen nor a
    // widget nothing is saved and nothing is said.
    const bool display = QGuiApplication::platformName() == QLatin1String("xcb") && screen;
    if (!display && !w)
        return;
    // Window 0 grabs the whole screen, so pop-up lists and menus, which are windows of their own,
    // appear in the picture.
    const QPixmap pm = display ? screen->grabWindow(0) : w->window()->grab();
    pm.save(file);
    say(QStringLiteral("screenshot ") + file);
}

QString shot(QWidget *w, const QString &name) {
    settle();
    const QString file = outputFile(QStringLiteral("%1-%2.png").arg(++g_shot, 2, 10, QLatin1Char('0')).arg(name));
    saveScreen(w, file);
    return file;
}

std::unique_ptr<TdmCommonData> connect(const QString &alias, const QString &database, const QString &role) {
    QApplication::setApplicationName(QStringLiteral("kalmora-clerk"));
    QApplication::setOrganizationName(QStringLiteral("Ferrand"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
    InitializeUnits();
    InstallKwDBGridEhCenter();
    // The user comes from ISC_USER; the role parameter is added only when a role is given, so an
    // empty role leaves the server's default.
    QStringList params{QStringLiteral("user_name=") + qEnvironmentVariable("ISC_USER"), QStringLiteral("lc_ctype=WIN1251")};
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    FIBAliasStore::save(alias, TFIBAlias{database, params});
    setMessageHook([](const TMessageInfo &i) {
        say(QStringLiteral("box: ") + i.text);
        // Yes when the box offers Yes, otherwise OK, so confirmations go ahead without a user.
        return i.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    auto data = std::make_unique<TdmCommonData>(QStringList{alias});
    // Report components are set up once, and only on a connected module that has none yet.
    if (data->Connected() && !data->frxReport1)
        SetupReportComponents(*data);
    return data;
}

std::unique_ptr<TfrmMain> showMain(TdmCommonData *data) {
    auto main = std::make_unique<TfrmMain>(data, QStringList{QStringLiteral("/silent")});
    main->show();
    // Resized after show() so the size is applied to the shown window.
    main->resize(1580, 960);
    settle(500);
    return main;
}

QWidget *openEditor(TDBGridEh *grid, const QString &field) {
    // The column is chosen by field name before focusing, so F2 opens the editor of that column in
    // the current row.
    grid->SetSelectedColumn(grid->Columns().ColumnByName(field));
    grid->setFocus();
    settle(50);
    QTest::keyClick(grid, Qt::Key_F2);
    settle(50);
    return grid->InplaceEditor();
}

void typeInto(TDBGridEh *grid, const QString &field, const QString &text, Qt::Key leave) {
    QWidget *ed = openEditor(grid, field);
    if (!ed) {
        say(QStringLiteral("no editor for ") + field);
        return;
    }
    if (auto *cb = qobject_cast<QComboBox *>(ed)) {
        // The first item starting with the text is chosen. With no match, findText gives -1 and
        // the combo is left with no current item.
        cb->setCurrentIndex(cb->findText(text, Qt::MatchStartsWith));
    } else {
        // Ctrl+A selects the old text, so the typed keys replace it instead of adding to it.
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        // Key by key, Cyrillic included.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::keyClick(ed, leave);
    settle(50);
}

void clickAction(QWidget *w, QAction *a) {
    // Only a visible button is clicked; an action on hidden toolbars, or on none, is triggered
    // directly.
    for (QToolBar *t : w->findChildren<QToolBar *>())
        if (auto *b = qobject_cast<QToolButton *>(t->widgetForAction(a)); b && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            return;
        }
    a->trigger();
    settle();
}

TfrxPreviewForm *preview() {
    // The preview opens after the report is built, so the search waits 800 ms before looking at
    // the top-level windows.
    settle(800);
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            return p;
    return nullptr;
}

bool printToPdf(const QString &name) {
    TfrxPreviewForm *p = preview();
    if (!p) {
        say(QStringLiteral("no preview for ") + name);
        return false;
    }
    // Resized before the screenshot so every preview picture has the same size.
    p->resize(1000, 900);
    shot(p, name);
    const QString pdf = outputFile(name + QStringLiteral(".pdf"));
    p->exportTo(QStringLiteral("Файл PDF"), pdf);
    say(QStringLiteral("exported ") + pdf);
    p->close();
    settle();
    return true;
}

} // namespace kalmora::clerk
