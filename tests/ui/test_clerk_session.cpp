// A registrar's clerk's session on a real display: the test runs under Xvfb (see CMakeLists.txt)
// and leaves a screenshot of every step in $KALMORA_UI_SHOTS (the build's testrun/ui-shots).
//
// The clerk opens "Группы" and "Приказы" for the first time: every column shows its values and
// its title's words whole. Every dialog the session opens speaks Russian (Qt's own file, font and
// print preview dialogs included), a delete is asked about and cancelled, a right click on the
// titles opens the grid's menu, Enter in the search box goes from match to match. The program
// itself is then started with "/silent" on a fresh account: it opens the default (demo) database
// and reopens no window.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Group.h"
#include "Main.h"
#include "Order.h"
#include "TFIBLoginDialog.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "clerksession.h"
#include "data.h"
#include "kwApplication.h"
#include "kwEditDlg.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "studentmodules.h"
#include "testsupport.h"
#include "translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Lets googletest print a QString in its messages as quoted UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Shots go to KALMORA_UI_SHOTS, or else to shots/ in the private home. The folder is made on each
// call.
QString shotsDir() {
    QString dir = qEnvironmentVariable("KALMORA_UI_SHOTS");
    if (dir.isEmpty())
        dir = QDir(kalmora::test::privateDir()).filePath(QStringLiteral("shots"));
    QDir().mkpath(dir);
    return dir;
}

// The whole screen (menus and drop-downs are windows of their own).
void shot(const QString &name) {
    kalmora::clerk::saveScreen(nullptr, QDir(shotsDir()).filePath(name + QStringLiteral(".png")));
}

// Latin words of the texts a person reads in a widget and its children: window titles, labels,
// buttons, group and tab captions, menu items, tool-button tips. Names that are the program's or
// the database's own (Velmont Kalmora, SYSDBA, role names, file types) are not words to translate.
QStringList englishWords(QWidget *top) {
    // Two or more Latin letters standing alone: not after a word character, dot or asterisk, and
    // not before a word character. In "Save as *.csv" it finds Save and as but not csv; in "Qt5"
    // it finds nothing.
    static const QRegularExpression word(QStringLiteral("(?<![\\w.*])[A-Za-z]{2,}(?![\\w])"));
    // Words that are names rather than text to translate, file-type words among them.
    static const QStringList own = {"Velmont", "Kalmora", "SYSDBA", "RECTOR", "KWCLERK", "Excel", "Microsoft", "RTF",
                                    "HTML", "CSV", "PDF", "Rich", "Text", "Format", "Tahoma"};
    QStringList texts;
    auto add = [&texts](const QString &t) {
        QString plain = t;
        // Rich-text tags and mnemonic ampersands are dropped, so "<b>&Open</b>" is read as Open.
        // Blank texts are not kept.
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        plain.remove(QLatin1Char('&'));
        if (!plain.trimmed().isEmpty())
            texts << plain;
    };
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    // The top widget itself is examined too, so a dialog's own title counts.
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        // Only visible widgets are read, so a hidden child's texts are left out.
        if (!w->isVisible())
            continue;
        if (w->isWindow())
            add(w->windowTitle());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            add(b->text());
            if (qobject_cast<QToolButton *>(w))
                add(b->toolTip());
        } else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g->title());
        else if (auto *tb = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tb->count(); ++i)
                add(tb->tabText(i));
        }
        // Actions of every widget are read, menu items among them; hidden actions are skipped.
        for (QAction *a : w->actions())
            if (a->isVisible()) {
                add(a->text().section(QLatin1Char('\t'), 0, 0));  // not the shortcut's key names
                add(a->toolTip().section(QLatin1Char('\t'), 0, 0));
            }
    }
    QStringList found;
    // Each word is reported once, in order of first appearance, unless it is on the own list.
    for (const QString &t : texts)
        for (auto it = word.globalMatch(t); it.hasNext();) {
            const QString w = it.next().captured(0);
            if (!own.contains(w) && !found.contains(w))
                found << w;
        }
    return found;
}

// Runs `open` (which shows a modal dialog and waits for it) and, once the dialog is up, `inspect`
// on it; the dialog is then closed by `inspect` or rejected. Returns whether a dialog came.
bool withDialog(const std::function<void()> &open, const std::function<void(QWidget *)> &inspect) {
    // open() blocks in the dialog's own event loop, so the 50 ms timer fires inside it. seen makes
    // inspect run for the first visible modal widget only.
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen || !modal->isVisible())
            return;
        seen = true;
        poll.stop();
        // Waits for the dialog to be on screen before shots and geometry checks are taken.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
        inspect(modal);
        // inspect may already have closed the dialog, for example by clicking a button. Otherwise
        // it is rejected, which ends open()'s wait; a modal widget that is not a QDialog is left
        // open.
        if (modal->isVisible())
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
    });
    poll.start();
    open();
    // If no dialog came, open() has returned by itself and seen stays false.
    poll.stop();
    return seen;
}

// A column's section is wide enough for nine of ten of its first values (a column of long free
// texts at least 40 average letters wide) and for every word of its own title level.
void expectColumnsReadable(TDBGridEh *grid, const QString &what) {
    const QFontMetrics fm(grid->font());
    TpFIBDataSet *ds = grid->DataSet();
    // Being an ASSERT in a void function, a failure skips the rest of this check while the test
    // goes on.
    ASSERT_TRUE(ds && ds->active() && ds->recordCount() > 0) << what.toStdString();
    // At most the first 50 records are checked, and nine tenths of them must fit. With 50 rows, 45
    // must fit (450 ≥ 450); with 7 rows, all 7 must fit, because 6 give 60 < 63.
    const int rows = std::min(ds->recordCount(), 50);
    for (TColumnEh *c : grid->VisibleColumns()) {
        // logicalOf() maps the column to its header section, whose size is the shown width.
        const int width = grid->horizontalHeader()->sectionSize(grid->logicalOf(c));
        const QStringList levels = c->TitleLevels();
        // Each word of the bottom title level, plus 4 px, must fit the width. The check goes word
        // by word, not over the whole title.
        for (const QString &w : levels.last().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_GE(width, fm.horizontalAdvance(w) + 4)
                << what.toStdString() << ": the title word \"" << w.toStdString() << "\" is cut";
        // Check-box and image columns show no text to measure, so only their titles are checked.
        if (c->ShowsCheckbox() || c->IsImage())
            continue;
        // A column at least 40 average letters wide passes without its values being measured.
        if (width >= fm.averageCharWidth() * 40)
            continue;
        int fitting = 0;
        QString cut;
        for (int r = 0; r < rows; ++r) {
            const QString t = c->DisplayText(r);
            // A value fits only with 6 px to spare. The first value that does not fit is kept for
            // the message.
            if (fm.horizontalAdvance(t) + 6 <= width)
                ++fitting;
            else if (cut.isEmpty())
                cut = t;
        }
        EXPECT_GE(fitting * 10, rows * 9) << what.toStdString() << ": column " << c->FieldName().toStdString()
                                          << " (" << width << " px) cuts values such as \"" << cut.toStdString() << "\"";
    }
}

// Rows of the indicator column that show a mark (the current-record arrow, the edit or insert
// sign), and the rows drawn as selected.
int indicatorMarks(TDBGridEh *g) {
    // Grabs the vertical header's picture and, for each section on screen, looks for a pixel close
    // to the header's text colour.
    QHeaderView *vh = g->verticalHeader();
    const QImage img = vh->viewport()->grab().toImage();
    const QColor fg = vh->palette().color(QPalette::ButtonText);
    int marks = 0;
    for (int r = 0; r < vh->count(); ++r) {
        const int top = vh->sectionViewportPosition(r);
        // Sections scrolled wholly above or below the viewport are not counted.
        if (top + vh->sectionSize(r) <= 0 || top >= img.height())
            continue;
        bool mark = false;
        for (int y = std::max(0, top); y < std::min(img.height(), top + vh->sectionSize(r)) && !mark; ++y)
            for (int x = 0; x < img.width() && !mark; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Close means the summed red, green and blue differences are below 60. Against
                // black text, a pixel (20, 20, 15) gives 55 and counts; (30, 20, 15) gives 65 and
                // does not.
                mark = std::abs(c.red() - fg.red()) + std::abs(c.green() - fg.green()) + std::abs(c.blue() - fg.blue()) < 60;
            }
        marks += mark ? 1 : 0;
    }
    return marks;
}

QSet<int> selectedRows(TDBGridEh *g) {
    // Model rows with any selected cell, each counted once.
    QSet<int> rows;
    for (const QModelIndex &i : g->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    return rows;
}

class ClerkSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The clerk sees every box on the screen and the session answers each one there.
        setMessageHook({});
        // Russian texts and database error messages are installed before any window is made.
        LoadRussianTranslations();
        InstallDatabaseErrorTexts();
        // The alias KWCLERK points at the run's database as SYSDBA. The password travels through
        // ISC_PASSWORD, as it does with saveAlias().
        const auto c = kalmora::test::sysdba();
        FIBAliasStore::save(QStringLiteral("KWCLERK"),
                            TFIBAlias{kalmora::test::database(),
                                      {QStringLiteral("user_name=") + c.user, QStringLiteral("lc_ctype=WIN1251")}});
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        // The display name is shown in window titles; its two words are on englishWords()'s own
        // list.
        QApplication::setApplicationDisplayName(QStringLiteral("Velmont Kalmora"));
        InitializeUnits();
        InstallKwDBGridEhCenter();
        RegisterStudentModules();
        // Built once for the whole suite and shared by every test through the statics. A failed
        // connection is caught by each SetUp().
        s_data = new TdmCommonData({QStringLiteral("KWCLERK")});
        s_main = new TfrmMain(s_data, {QStringLiteral("/silent")});
        s_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_main));
    }
    static void TearDownTestSuite() {
        // Gives the unattended answers back for whatever runs after the suite. The main window is
        // deleted before the data module it was built on.
        setMessageHook(kalmora::test::answerUnattended);
        delete s_main;
        s_main = nullptr;
        delete s_data;
        s_data = nullptr;
    }
    void SetUp() override {
        // Erasing these sections makes each test see the grids' default layouts.
        ASSERT_TRUE(s_data->Connected());
        // The windows open for the first time: no layout of an earlier opening.
        for (const char *section : {"TfrmGroup.DBGridEh3", "TfrmGroup.DBGridEh1", "TfrmOrder.DBGridEh1",
                                    "TfrmOrder.DBGridEh2"})
            programSettings().EraseSection(QString::fromLatin1(section));
    }
    void TearDown() override {
        // Closes every module window and waits up to 10 s for the frames to be gone, so the next
        // test starts with an empty MDI area.
        s_main->mdiArea()->closeAllSubWindows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(s_main->mdiArea()->subWindowList().isEmpty()); }, 10000)) << "s_main->mdiArea()->subWindowList().isEmpty()";
    }
    template <class T>
    T *open(int tag, QPointer<T> &instance) {
        // Execute() returns no window. The module's QPointer becomes set once the window exists,
        // so this waits up to 10 s for that and then for the window to be exposed; null on
        // timeout.
        s_main->moduleAction(tag)->Execute();
        if (!QTest::qWaitFor([&instance] { return !instance.isNull(); }, 10000))
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(instance.data()));
        return instance.data();
    }

    static TdmCommonData *s_data;
    static TfrmMain *s_main;
};

TdmCommonData *ClerkSession::s_data = nullptr;
TfrmMain *ClerkSession::s_main = nullptr;

TEST_F(ClerkSession, GroupsAndOrdersShowTheirValuesWholeAtFirstOpening) {
    // Tag 8 opens the window held by frmGroup; tag 10 below opens the one held by frmOrder.
    TfrmGroup *g = open(8, frmGroup);
    ASSERT_TRUE(g);
    shot(QStringLiteral("01-groups"));
    // Both grids of the groups window are checked, each with its own label for the messages.
    expectColumnsReadable(g->DBGridEh3, QStringLiteral("Группы"));
    expectColumnsReadable(g->DBGridEh1, QStringLiteral("Контракты"));
    // The MDI frame is closed before the orders window is opened.
    g->parentWidget()->close();

    TfrmOrder *o = open(10, frmOrder);
    ASSERT_TRUE(o);
    shot(QStringLiteral("02-orders"));
    expectColumnsReadable(o->DBGridEh1, QStringLiteral("Приказы"));
    // A width the user gives is kept as it is.
    TColumnEh *title = o->DBGridEh1->Columns().ColumnByName(QStringLiteral("TITLE"));
    // Resizing the header section by hand marks the width as the user's, so the 57 px is kept and
    // shown as given.
    o->DBGridEh1->horizontalHeader()->resizeSection(o->DBGridEh1->logicalOf(title), 57);
    EXPECT_TRUE(title->WidthByUser());
    EXPECT_EQ(title->ShownWidth(), 57);
}

TEST_F(ClerkSession, EveryDialogSpeaksRussian) {
    TfrmGroup *g = open(8, frmGroup);
    ASSERT_TRUE(g);
    TDBGridEh *grid = g->DBGridEh3;
    grid->setFocus();
    // Row 0 in the CODE column becomes current, so the edit dialog below edits the first group.
    grid->setCurrentIndex(grid->model()->index(0, grid->logicalOf(grid->Columns().ColumnByName(QStringLiteral("CODE")))));

    struct Step {
        const char *name;
        std::function<void()> open;
        std::function<void(QWidget *)> check;
    };
    // Used by steps whose dialog needs no check beyond the Latin-word scan.
    const auto none = [](QWidget *) {};
    // Each step opens one dialog through withDialog(). The shot and the word scan are taken while
    // the dialog is up, then the step's check runs.
    const Step steps[] = {
        {"03-edit-dialog", [grid] { EditGridRecord(grid); },
         [](QWidget *d) {
             auto *dlg = qobject_cast<TkwEditDialog *>(d);
             ASSERT_TRUE(dlg);
             // No label cut: each word of it fits its width.
             for (QLabel *l : dlg->findChildren<QLabel *>()) {
                 // Labels without an object name, or hidden on the dialog, are skipped.
                 if (!l->isVisibleTo(dlg) || l->objectName().isEmpty())
                     continue;
                 const QFontMetrics fm(l->font());
                 for (const QString &w : l->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                     EXPECT_LE(fm.horizontalAdvance(w), l->width()) << l->text().toStdString();
                 // A wrapping label must be at least as tall as its text needs at its width.
                 EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
             }
             // Yes/no columns are check boxes.
             for (const char *f : {"OFFSET", "SDO"})
                 EXPECT_TRUE(qobject_cast<QCheckBox *>(dlg->findChild<QWidget *>(QStringLiteral("Editor_") + f))) << f;
             // The editors of the yes/no fields are found by the name Editor_ plus the field name.
             // The first and last tab pages each get a shot.
             for (QWidget *page : {dlg->PageControl1->widget(0), dlg->PageControl1->widget(dlg->PageControl1->count() - 1)}) {
                 dlg->PageControl1->setCurrentWidget(page);
                 shot(QStringLiteral("03-edit-dialog-") + page->objectName());
             }
         }},
        {"04-export", [g] { g->DBGridEh3->BuildIndicatorTitleMenu();
             // The title menu is built first. A temporary menu item carries the grid to the export
             // handler, and the item is deleted once the handler returns.
             TkwDBGridEhCenter *centre = static_cast<TkwDBGridEhCenter *>(DBGridEhCenter());
             auto *item = new TDBGridEhMenuItem(QStringLiteral("Экспорт..."), g);
             item->SetGrid(g->DBGridEh3);
             centre->ExportClick(item);
             delete item; },
         [](QWidget *d) { EXPECT_TRUE(qobject_cast<QFileDialog *>(d)); }},
        {"05-font", [] { s_main->action(QStringLiteral("FontEdit1"))->Execute(); },
         [](QWidget *d) { EXPECT_TRUE(qobject_cast<QFontDialog *>(d)); }},
        {"06-print-preview", [g] {
             auto *item = new TDBGridEhMenuItem(QStringLiteral("Просмотр..."), g);
             item->SetGrid(g->DBGridEh3);
             static_cast<TkwDBGridEhCenter *>(DBGridEhCenter())->PreviewClick(item);
             delete item; },
         none},
        {"07-login", [] {
             // Fixed connection values fill the login dialog, which is only looked at and then
             // rejected.
             TFIBLoginParams p{QStringLiteral("localhost:/data/college.fdb"), QStringLiteral("REGISTRAR"), QString(),
                               QStringLiteral("KW_SECRETARY"), QString()};
             TFIBLoginDialog::execute(p); },
         none},
        {"08-grid-options", [g] {
             auto *item = new TDBGridEhMenuItem(QStringLiteral("Настройки..."), g);
             item->SetGrid(g->DBGridEh3);
             static_cast<TkwDBGridEhCenter *>(DBGridEhCenter())->OptionsClick(item);
             delete item; },
         none},
    };
    for (const Step &s : steps) {
        // Failures within the step carry its name.
        SCOPED_TRACE(s.name);
        QStringList english;
        const bool seen = withDialog(s.open, [&](QWidget *d) {
            shot(QString::fromLatin1(s.name));
            english = englishWords(d);
            s.check(d);
        });
        EXPECT_TRUE(seen);
        // Any Latin word seen in the dialog fails the step and is listed.
        EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(", ")).toStdString();
    }

    // The edit menu of a text field.
    grid->SetSearchPanelEnabled(true);
    // The search panel supplies a QLineEdit whose standard context menu is Qt's own, translated by
    // Qt's files.
    auto *search = grid->findChild<QLineEdit *>(QStringLiteral("SearchEdit"));
    ASSERT_TRUE(search);
    // The caller owns the menu that createStandardContextMenu() returns, so unique_ptr deletes it
    // at the end.
    std::unique_ptr<QMenu> menu(search->createStandardContextMenu());
    menu->popup(search->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    shot(QStringLiteral("09-text-menu"));
    EXPECT_TRUE(englishWords(menu.get()).isEmpty()) << englishWords(menu.get()).join(QStringLiteral(", ")).toStdString();
    menu->close();
    grid->SetSearchPanelEnabled(false);
}

TEST_F(ClerkSession, DeleteIsAskedAndCancelled) {
    TfrmOrder *o = open(10, frmOrder);
    ASSERT_TRUE(o);
    TDBGridEh *grid = o->DBGridEh1;
    TpFIBDataSet *ds = o->fdsOrder;
    ASSERT_GT(ds->recordCount(), 0);
    // The main window must be active and the grid focused before the click and the shortcut; each
    // is waited for up to 10 s.
    s_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(s_main->isActiveWindow()); }, 10000)) << "s_main->isActiveWindow()";
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(grid->hasFocus()); }, 10000)) << "grid->hasFocus()";
    const QPoint cell = grid->visualRect(grid->model()->index(0, grid->logicalOf(grid->VisibleColumns().first()))).center();
    // A click in the first visible cell of row 0 makes that record current. Its ID and the record
    // count must survive both cancelled deletes.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    const QVariant key = ds->fieldValue(QStringLiteral("ID"));
    const int before = ds->recordCount();
    // From the shortcut and from the grid's pop-up menu alike.
    const struct {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"10-delete-shortcut", [grid] { QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"11-delete-popup", [grid, o, cell] {
             // The first command is Ctrl+Shift+Delete on the grid. This one sends a context-menu
             // event at the same cell; if the pop-up does not show within 5 s, nothing is clicked
             // and seen stays false.
             QContextMenuEvent e(QContextMenuEvent::Mouse, cell, grid->viewport()->mapToGlobal(cell));
             QApplication::sendEvent(grid->viewport(), &e);
             QMenu *menu = o->GridPopupMenu;
             if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
                 return;
             shot(QStringLiteral("11-record-menu"));
             // Clicks the centre of the delete action's item in the pop-up.
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(o->DatasetDelete1).center());
         }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        QString asked;
        QStringList english;
        const bool seen = withDialog(c.run, [&](QWidget *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            ASSERT_TRUE(box);
            shot(QString::fromLatin1(c.name));
            asked = box->text();
            english = englishWords(box);
            QAbstractButton *no = box->button(QMessageBox::No);
            ASSERT_TRUE(no);
            // The No button must carry its Russian text before it is clicked.
            EXPECT_EQ(no->text(), QStringLiteral("Нет"));
            no->click();
        });
        EXPECT_TRUE(seen);
        EXPECT_EQ(asked, QStringLiteral("Удалить запись?"));
        EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(", ")).toStdString();
        // After No, the record count and the current record are unchanged.
        EXPECT_EQ(ds->recordCount(), before);
        EXPECT_EQ(ds->fieldValue(QStringLiteral("ID")), key);
    }
}

TEST_F(ClerkSession, RightClickOnTitlesOpensTheGridMenuAndEnterFindsTheNextMatch) {
    TfrmOrder *o = open(10, frmOrder);
    ASSERT_TRUE(o);
    TDBGridEh *grid = o->DBGridEh1;
    QHeaderView *h = grid->horizontalHeader();
    // A point 5 px inside the title of the first visible column.
    const QPoint at(h->sectionViewportPosition(grid->logicalOf(grid->VisibleColumns().first())) + 5, 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h->viewport(), &e);
    QMenu *menu = nullptr;
    const auto titleMenuShown = [&menu, grid] {
        // The menu is looked up among the grid's children by its object name at each poll.
        menu = grid->findChild<QMenu *>(QStringLiteral("IndicatorTitleMenu"));
        return menu && menu->isVisible();
    };
    ASSERT_TRUE(QTest::qWaitFor(titleMenuShown, 10000)) << "no menu from a right click on the titles";
    shot(QStringLiteral("12-title-menu"));
    // No separator at either end nor two together.
    const QList<QAction *> items = menu->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_FALSE(items.first()->isSeparator());
    EXPECT_FALSE(items.last()->isSeparator());
    // Checks each pair of neighbours, starting from the second item.
    for (int i = 1; i < items.size(); ++i)
        EXPECT_FALSE(items[i]->isSeparator() && items[i - 1]->isSeparator()) << i;
    // A separator is a plain line (one with a text is drawn as a title showing it).
    for (QAction *a : items)
        if (a->isSeparator()) {
            EXPECT_TRUE(a->text().isEmpty()) << a->text().toStdString();
        }
    // The filter entry must come first.
    EXPECT_TRUE(items.first()->text().contains(QStringLiteral("Фильтр")));
    menu->close();

    // Enter in the search box: match after match.
    grid->SetSearchPanelEnabled(true);
    auto *search = grid->findChild<QLineEdit *>(QStringLiteral("SearchEdit"));
    ASSERT_TRUE(search);
    search->setFocus();
    TpFIBDataSet *ds = o->fdsOrder;
    // The search starts from the first record.
    ds->first();
    // Types "О п" letter by letter, as key events that carry only text.
    for (const QChar ch : QStringLiteral("О п"))
        QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // Records the row after typing and after each of two Returns. The three rows must strictly
    // increase, since each Return moves on to the next match.
    QList<int> rows{ds->currentRow()};
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(search, Qt::Key_Return);
        rows << ds->currentRow();
    }
    shot(QStringLiteral("13-search-enter"));
    EXPECT_TRUE(search->hasFocus());
    // Return must not open an in-place editor nor take the focus from the search box.
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_LT(rows[0], rows[1]);
    EXPECT_LT(rows[1], rows[2]);
    grid->SetSearchPanelEnabled(false);
}

TEST_F(ClerkSession, OneRowIndicatorAfterANewOrderIsPosted) {
    TfrmOrder *o = open(10, frmOrder);
    ASSERT_TRUE(o);
    TDBGridEh *grid = o->DBGridEh1;
    TpFIBDataSet *ds = o->fdsOrder;
    // As read, and sorted by a title click (the new record then moves to its place).
    for (const bool sorted : {false, true}) {
        // The first round keeps the order as read; the second sorts ascending by DATE_, where the
        // new record moves to its sorted place after posting.
        SCOPED_TRACE(sorted ? "sorted" : "as read");
        if (sorted) {
            grid->Columns().ColumnByName(QStringLiteral("DATE_"))->Title().SortMarker = TSortMarkerEh::smUpEh;
            grid->ApplySorting();
        }
        // Row 3 becomes current, and its UNIT_ID is reused so the new order has an existing unit.
        grid->setCurrentIndex(grid->model()->index(3, grid->logicalOf(grid->VisibleColumns().first())));
        const QVariant unit = ds->fieldValue(QStringLiteral("UNIT_ID"));
        // The number is built from the last five digits of the millisecond clock, for example
        // 12345-т, to keep it apart from other orders.
        const QString number = QStringLiteral("%1-т").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        grid->setFocus();
        // Insert and post go through the navigator's buttons, and each state change is waited for
        // up to 10 s.
        QTest::mouseClick(o->DBNavigator1->Button(TDBNavigator::nbInsert), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ds->state() == TpFIBDataSet::State::Insert; }, 10000));
        ds->fieldByName(QStringLiteral("UNIT_ID")).setValue(unit);
        ds->fieldByName(QStringLiteral("ID")).setValue(number);
        ds->fieldByName(QStringLiteral("TITLE")).setValue(QStringLiteral("О переводе студентов"));
        QTest::mouseClick(o->DBNavigator1->Button(TDBNavigator::nbPost), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ds->state() == TpFIBDataSet::State::Browse; }, 10000));
        // The posted record must stay current.
        ASSERT_EQ(ds->fieldValue(QStringLiteral("ID")).toString(), number);
        // Repaints before the grab, so the indicator column shows the state after posting.
        grid->viewport()->repaint();
        shot(sorted ? QStringLiteral("14-new-order-posted-sorted") : QStringLiteral("14-new-order-posted"));
        // The grid must show exactly one indicator mark, the selection on the current row only,
        // and a current row that matches the dataset's.
        EXPECT_EQ(indicatorMarks(grid), 1);
        EXPECT_EQ(selectedRows(grid), QSet<int>{ds->currentRow()});
        EXPECT_EQ(grid->currentIndex().row(), ds->currentRow());
        // The new order is deleted again before the next round.
        ds->deleteRecord();
    }
}

TEST_F(ClerkSession, ANewGroupHiddenByItsConditionIsToldInTheStatusBar) {
    TfrmGroup *g = open(8, frmGroup);
    ASSERT_TRUE(g);
    TpFIBDataSet *ds = g->dsGroup;
    // The condition named Обучающиеся must be on, so that it can hide the new group.
    ASSERT_TRUE(ds->conditions().find(QStringLiteral("Обучающиеся"))->enabled);
    const QVariant spec = ds->fieldValue(QStringLiteral("SPEC"));
    const QVariant form = ds->fieldValue(QStringLiteral("FORM"));
    const QVariant duration = ds->fieldValue(QStringLiteral("DURATION"));
    const QVariant city = ds->fieldValue(QStringLiteral("CITY"));
    // SPEC, FORM, DURATION and CITY are copied from the current group, with a fresh code made of Т
    // plus the last five digits of the millisecond clock.
    const QString code = QStringLiteral("Т%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    s_main->statusBar()->clearMessage();
    ds->insert();
    ds->fieldByName(QStringLiteral("CODE")).setValue(code);
    ds->fieldByName(QStringLiteral("SPEC")).setValue(spec);
    ds->fieldByName(QStringLiteral("FORM")).setValue(form);
    ds->fieldByName(QStringLiteral("DURATION")).setValue(duration);
    ds->fieldByName(QStringLiteral("CITY")).setValue(city);
    ds->post();
    // After posting, the new group is not among the rows shown (findRow gives -1), and the status
    // bar names the condition in guillemets.
    EXPECT_EQ(ds->findRow(QStringLiteral("CODE"), {code}), -1);
    EXPECT_TRUE(s_main->statusBar()->currentMessage().contains(QStringLiteral("«Обучающиеся»")))
        << s_main->statusBar()->currentMessage().toStdString();
    shot(QStringLiteral("15-hidden-new-group"));
    // The group is removed by SQL, since the dataset no longer holds it. The delete is committed
    // with the transaction kept open.
    s_data->pFIBDatabase1->execute(QStringLiteral("delete from STUDENT_GROUP where CODE = :CODE"), {{QStringLiteral("CODE"), code}});
    s_data->pFIBTransaction1->commitRetaining();
}

// The program as the clerk starts it, on a fresh account: "kalmora /silent" opens the default
// database (created on this first start) and reopens none of the windows recorded as open.
TEST(Program, SilentStartOpensTheDefaultDatabaseWithoutReopeningWindows) {
    // The test gets a home of its own under the private folder, with a settings file in it that
    // records both windows as open.
    const QString home = QDir(kalmora::test::privateDir()).filePath(QStringLiteral("clerk-home"));
    QDir().mkpath(home + QStringLiteral("/.config/Ferrand"));
    const QString ini = home + QStringLiteral("/.config/Ferrand/kalmora.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Окна/Группы"), true);
        s.setValue(QStringLiteral("Окна/Приказы"), true);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // ISC_USER and ISC_PASSWORD are removed, so the program connects by its own means; the title
    // checked below expects SYSDBA without a role.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    p.setProcessEnvironment(env);
    // The program's output goes to this test's own stdout and stderr.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KALMORA_PROGRAM), {QStringLiteral("/silent")});
    ASSERT_TRUE(p.waitForStarted());
    // The main window is up once its title names the user of the connection.
    QString title;
    const auto mainTitle = [&title] {
        QProcess x;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // LC_ALL=C.UTF-8 makes xwininfo print the Cyrillic titles as UTF-8, which is how its
        // output is decoded.
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        x.setProcessEnvironment(e);
        x.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        x.waitForFinished();
        // A window of the program (its class is the program's name) whose title names the user.
        static const QRegularExpression name(QStringLiteral("\"(Velmont Kalmora[^\"]*(?:в роли|без роли)[^\"]*)\": \\(\"kalmora\""));
        const auto m = name.match(QString::fromUtf8(x.readAllStandardOutput()));
        title = m.hasMatch() ? m.captured(1) : QString();
        return !title.isEmpty();
    };
    // Waits up to 5 minutes, since this first start also creates the database, and stops early if
    // the program ends; the next line tells the two cases apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(mainTitle() || p.state() == QProcess::NotRunning); }, 300000)) << "mainTitle() || p.state() == QProcess::NotRunning";
    ASSERT_EQ(p.state(), QProcess::Running) << "the program ended: " << p.exitCode();
    // The picture once the program has drawn its window (more than the blank screen's colour).
    const auto drawn = [] {
        // The screen is shrunk to 200×125 and sampled every 5 px, which gives 40×25 = 1000 points.
        // More than 8 distinct colours counts as drawn.
        const QImage img = QGuiApplication::primaryScreen()->grabWindow(0).toImage().scaled(200, 125);
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 5)
            for (int x = 0; x < img.width(); x += 5)
                colours.insert(img.pixel(x, y));
        return colours.size() > 8;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(drawn()); }, 30000)) << "drawn()";
    shot(QStringLiteral("16-kalmora-silent"));
    // The title the main window bears: the program, the connection and the user, without a role.
    EXPECT_EQ(title, QStringLiteral("Velmont Kalmora (kalmora): SYSDBA без роли"));
    // The default database is created under the XDG_DATA_HOME of this home.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.local/share/Ferrand/kalmora/kalmora.fdb")));
    // SIGTERM ends it as "Выход" does: the windows open then are recorded.
    p.terminate();
    // SIGTERM must end the program normally, with exit code 0, within a minute.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    QSettings s(ini, QSettings::IniFormat);
    // The program records at exit the windows open at that moment, and /silent reopened neither of
    // them, so both are false.
    EXPECT_FALSE(s.value(QStringLiteral("Окна/Группы")).toBool());
    EXPECT_FALSE(s.value(QStringLiteral("Окна/Приказы")).toBool());
}

} // namespace
