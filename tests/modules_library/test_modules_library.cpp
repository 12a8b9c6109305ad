// The library window on the run's demo database, opened from the main window's module action
// like in the program. The fixture adds editions of its own (ISBNs and acts the demo does not
// use), so that every test reads only rows it made.
//
// With KALMORA_SHOTS set to a folder, the librarian's session leaves screenshots there (run
// the program under Xvfb with QT_QPA_PLATFORM=xcb to see the window as a user does).
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "biblio.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"
#include "clerksession.h"
#include "testprogram.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;
using kalmora::test::closeModule;
using kalmora::test::menuReportText;

// Set by Env::SetUp before any test runs and deleted in TearDown. Every test opens the library
// window from this main window, through module 17.
QPointer<TfrmMain> g_main;

// The fixture's editions by role, and two discipline links (discipline, plan) of the demo.
struct Names {
    int copyBook = 0;    // one copy, registered by copyAct
    int copyAct = 0;
    int emptyBook = 0;   // no copy yet
    int linkBook = 0;    // two discipline links
    int twinBook = 0;    // the same first link as linkBook
    int targetBook = 0;  // no links
    int printBook = 0;   // two copies of printAct, 1 500,50 each
    int copyInv = 0;     // the copy of copyBook
    int printInv = 0;    // the first copy of printBook
    int printAct = 0;    // registers printBook's two copies
    int searchBook = 0;  // copies made while the window is open
    QString isbn;        // of linkBook
    // Filled from the first two distinct (DIS_CODE, PLAN_CODE) pairs of DPB, in code order. Both
    // pairs are linked to linkBook, and links[0] also to twinBook. A test adds links[1]'s
    // discipline to emptyBook, so the demo must hold at least two pairs.
    QList<std::pair<QString, QString>> links;
} g_n;

// Draws the id from GEN_BOOK_ID before inserting, so the caller knows it without reading it back.
// Only the name, ISBN and price vary; the ISBN defaults to an empty QVariant and the price to 100.
int addBook(Admin &a, const QString &name, const QVariant &isbn = {}, double price = 100) {
    const int id = a.value("select gen_id(GEN_BOOK_ID, 1) from rdb$database").toInt();
    a.db.execute("insert into BOOK (ID, NAME, AUTHOR, CITY, PUBLISHER, PUBLISH_YEAR, PAGE_COUNT, ISBN, PRICE) "
                 "values (:ID, :N, 'Тестов Т. Т.', 'Калмора', 'Издательство КГУ', 2024, 200, :ISBN, :P)",
                 {{"ID", id}, {"N", name}, {"ISBN", isbn}, {"P", price}});
    return id;
}

// Draws the inventory number from GEN_BI_ID the same way. Every fixture copy is placed at 'ОБФ',
// the same place the copies test expects a new copy to be given.
int addCopy(Admin &a, int book, int act) {
    const int inv = a.value("select gen_id(GEN_BI_ID, 1) from rdb$database").toInt();
    a.db.execute("insert into BI (INV, BOOK_ID, REG_ACT, PLACE) values (:I, :B, :A, 'ОБФ')", {{"I", inv}, {"B", book}, {"A", act}});
    return inv;
}

class Env : public ::testing::Environment {
public:
    // The fixture rows are written through their own admin connection before the program starts.
    // Any window opened later by a test therefore finds them.
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWLIBRARY");
        ASSERT_TRUE(g_main);
        RegisterStaffModules();
    }
    void TearDown() override { delete g_main; }

    static void fixture() {
        Admin a;
        // Acts of this run's own (earlier runs on the same database left theirs with their copies).
        g_n.copyAct = a.value("select gen_id(GEN_BOOK_ACT_ID, 1) from rdb$database").toInt();
        // Each gen_id call advances the act generator, so the two acts get distinct ids of this
        // run's own.
        g_n.printAct = a.value("select gen_id(GEN_BOOK_ACT_ID, 1) from rdb$database").toInt();
        // The update or insert, matching (ID), keeps the statement from failing if an act with
        // that id already exists. N is the id as text, so an act's number equals its id. The
        // copies grid and the act printout are both checked against that number, and the printout
        // against the fixed date.
        for (int act : {g_n.copyAct, g_n.printAct})
            a.db.execute("update or insert into BOOK_ACT (ID, N, DATE_, M, WHENCE) values (:ID, :N, '2026-11-05', 1, "
                         "'Поставка для проверки') matching (ID)",
                         {{"ID", act}, {"N", QString::number(act)}});
        // The process id goes into every edition name, so this run's editions are told apart from
        // those left by earlier runs.
        const QString tag = QString::number(QCoreApplication::applicationPid());
        g_n.copyBook = addBook(a, "Проверка экземпляров " + tag);
        g_n.copyInv = addCopy(a, g_n.copyBook, g_n.copyAct);
        g_n.emptyBook = addBook(a, "Проверка без экземпляров " + tag);
        // The ISBN is "97800" plus the process id modulo 100000000, padded to eight digits. For
        // example, pid 4321 gives 9780000004321, thirteen characters.
        g_n.isbn = QString("97800%1").arg(tag.toInt() % 100000000, 8, 10, QChar('0'));
        g_n.linkBook = addBook(a, "Проверка дисциплин " + tag, g_n.isbn);
        g_n.twinBook = addBook(a, "Проверка двойника " + tag);
        g_n.targetBook = addBook(a, "Проверка приемника " + tag);
        // Its price of 1500.5 per copy makes printAct's two copies total 3 001,00. The act
        // printout test checks that sum.
        g_n.printBook = addBook(a, "Проверка акта " + tag, {}, 1500.5);
        g_n.printInv = addCopy(a, g_n.printBook, g_n.printAct);
        // This is the second copy of printBook under printAct. Only the first inventory number is
        // kept, as printInv.
        addCopy(a, g_n.printBook, g_n.printAct);
        g_n.searchBook = addBook(a, "Проверка поиска экземпляров " + tag);
        // The inner select takes two distinct pairs. list() joins them as "DIS|PLAN;DIS|PLAN", and
        // the split yields one string per pair.
        auto pairs = a.db.queryValue("select first 1 list(DIS_CODE || '|' || PLAN_CODE, ';') from ("
                                     "select first 2 distinct DIS_CODE, PLAN_CODE from DPB order by DIS_CODE, PLAN_CODE)")
                         .toString()
                         .split(';');
        // Each pair becomes a DPB link of linkBook, giving it the two links the move-links test
        // counts.
        for (const QString &p : pairs) {
            const QStringList dp = p.split('|');
            g_n.links << std::pair{dp.value(0), dp.value(1)};
            a.db.execute("insert into DPB (DIS_CODE, PLAN_CODE, BOOK_ID) values (:D, :P, :B)",
                         {{"D", dp.value(0)}, {"P", dp.value(1)}, {"B", g_n.linkBook}});
        }
        // twinBook shares linkBook's first link. Moving linkBook's links onto twinBook must then
        // break PK_DPB.
        a.db.execute("insert into DPB (DIS_CODE, PLAN_CODE, BOOK_ID) values (:D, :P, :B)",
                     {{"D", g_n.links[0].first}, {"P", g_n.links[0].second}, {"B", g_n.twinBook}});
    }
};
// Registering the environment at static initialisation lets googletest run Env::SetUp before the
// first test.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The first test checks that module 17 is TfrmBiblio. The result may be null, and every test
// asserts on it.
TfrmBiblio *openBiblio() {
    return kalmora::test::openModuleQuietly<TfrmBiblio>(g_main, 17);
}

// Closes the window at the end of a test, whatever the test asserted.
struct Opened {
    // The window opens in the member initialiser. The destructor closes it only if it opened, even
    // after a failed ASSERT has left the test early.
    TfrmBiblio *w = openBiblio();
    ~Opened() {
        if (w)
            closeModule(w);
    }
};

void shot(QWidget *w, const char *name) {
    // Without KALMORA_SHOTS nothing is saved. With it, each shot is written to that folder as the
    // given name plus ".png".
    const QString dir = qEnvironmentVariable("KALMORA_SHOTS");
    if (dir.isEmpty())
        return;
    kalmora::clerk::saveScreen(w, QDir(dir).filePath(QString::fromUtf8(name) + ".png"));
}

// The tests start each search this way: the box gets the whole text, then Return is pressed in it.
void enter(QLineEdit *edit, const QString &text) {
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

TEST(Library, OpenedByItsActionOnTheBooksPageWithItsGridsAndMenus) {
    EXPECT_EQ(ModuleWindowClassName(17), "TfrmBiblio");
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    // The window opens on the books page, with the disciplines page showing under it.
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsBooks);
    QStringList pages;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        pages << w->PageControl1->tabText(i);
    EXPECT_EQ(pages, QStringList({"Акты", "Книги", "Экземпляры"}));
    EXPECT_EQ(w->PageControl2->currentWidget(), w->tsBookDisciplines);
    EXPECT_TRUE(w->fdsBook->active());
    EXPECT_TRUE(w->fdsACT->active());
    EXPECT_EQ(w->Edit1->toolTip(), "Введите ISBN для поиска");
    EXPECT_EQ(w->Action1->toolTip(), "Создать несколько экземпляров");
    EXPECT_EQ(w->aBookRenumber->toolTip(), "Перебросить дисциплины на другую книгу");
    EXPECT_EQ(w->SpinEdit1->minimum(), 1);
    EXPECT_EQ(w->SpinEdit1->maximum(), 100);
    EXPECT_EQ(w->fdsBook->fieldByName("PUBLISHER").displayLabel(), "Издание|Издательство");
    EXPECT_FALSE(w->DBGridEh1->Columns().ColumnByName("FULLNAME")->Visible());
    EXPECT_FALSE(w->DBGridEh3->Columns().ColumnByName("ID")->Visible());
    // Names of acts in the copies grid: the number and the date in words.
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.copyBook));
    ASSERT_EQ(w->fdsBI->recordCount(), 1);
    // REG starts with the act's number, which the fixture set to its id, followed by " от ".
    EXPECT_TRUE(w->fdsBI->fieldByName("REG").asString().startsWith(QString::number(g_n.copyAct) + " от "))
        << w->fdsBI->fieldByName("REG").asString().toStdString();
    // The two catalogue menus, filled with their templates.
    auto texts = [](QMenu *m) {
        QStringList t;
        for (QAction *a : m->actions())
            t << a->text();
        return t;
    };
    // Each menu must hold the catalogue template named here among its actions.
    EXPECT_TRUE(texts(w->miBook).contains("Карточка издания"));
    EXPECT_TRUE(texts(w->miAct).contains("Акт на экземпляры"));
    EXPECT_EQ(w->miBook->title(), "Книга");
    EXPECT_EQ(w->miAct->title(), "Акт");
}

TEST(Library, SeveralCopiesMakesExactlyTheCountWithTheCurrentCopysAct) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    Admin a;
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.copyBook));
    // The current copy is copyInv, registered by copyAct, so the new copies are expected to take
    // copyAct too.
    ASSERT_TRUE(w->fdsBI->locate("INV", g_n.copyInv));
    w->SpinEdit1->setValue(3);
    ASSERT_TRUE(w->Action1->Execute());
    // The one fixture copy plus three new ones makes 4. The book's ITEMS count and the copies grid
    // must agree with the database.
    EXPECT_EQ(a.count("select count(*) from BI where BOOK_ID = :B and REG_ACT = :A", {{"B", g_n.copyBook}, {"A", g_n.copyAct}}),
              4);
    EXPECT_EQ(w->fdsBI->recordCount(), 4);
    EXPECT_EQ(w->fdsBook->fieldByName("ITEMS").asInteger(), 4);
    EXPECT_EQ(w->SpinEdit1->value(), 3);  // kept for the next time

    // More copies than the database has editions, on an edition without copies: act none.
    const int books = a.count("select count(*) from BOOK");
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.emptyBook));
    ASSERT_TRUE(w->fdsBI->isEmpty());
    // The count is capped at the spin box's maximum of 100. For example, 40 editions give 41 and
    // 150 editions give 100.
    const int n = std::min(100, books + 1);
    w->SpinEdit1->setValue(n);
    ASSERT_TRUE(w->Action1->Execute());
    // emptyBook has no current copy to take an act from, so every new copy's REG_ACT is null.
    EXPECT_EQ(a.count("select count(*) from BI where BOOK_ID = :B and REG_ACT is null", {{"B", g_n.emptyBook}}), n);
    EXPECT_EQ(w->fdsBI->recordCount(), n);
}

TEST(Library, IsbnSearchMovesToTheEditionAndEmptiesTheBoxOnlyWhenFound) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    {
        // No message must be shown when the edition is found, and the box is emptied.
        Answers none;
        enter(w->Edit1, g_n.isbn);
        EXPECT_TRUE(none.seen.isEmpty());
        EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.linkBook);
        EXPECT_TRUE(w->Edit1->text().isEmpty());
    }
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.copyBook));
    Answers warn;
    // An ISBN no edition has brings one warning, keeps the text in the box and leaves the current
    // edition where it was.
    enter(w->Edit1, "0000000000000");
    EXPECT_EQ(warn.seen, QStringList{"Книга с ISBN 0000000000000 не найдена."});
    EXPECT_EQ(w->Edit1->text(), "0000000000000");
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.copyBook);
}

TEST(Library, InventorySearchReadsTheFirstElevenCharactersAndNeverFailsOnText) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    w->PageControl1->setCurrentWidget(w->tsCopies);
    // For example, inventory 1234 becomes "00000001234". The two extra digits appended below lie
    // past the eleventh character and must not stop the copy from being found.
    const QString padded = QString::number(g_n.printInv).rightJustified(11, '0');
    {
        Answers none;
        enter(w->Edit2, padded + "99");
        EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join("\n").toStdString();
        EXPECT_EQ(w->fdsBIall->fieldByName("INV").asInteger(), g_n.printInv);
        EXPECT_TRUE(w->Edit2->text().isEmpty());
    }
    struct Case {
        const char *text;
        const char *shown;
    };
    // Text, a number no copy has, a 15-digit entry and "-0" each bring one warning. The warning
    // shows the first eleven characters, so "123456789012345" appears as "12345678901". The box
    // keeps the whole text.
    for (const Case c : {Case{"абв", "абв"}, Case{"99999999999", "99999999999"}, Case{"123456789012345", "12345678901"},
                         Case{"-0", "-0"}}) {
        Answers warn;
        enter(w->Edit2, QString::fromUtf8(c.text));
        EXPECT_EQ(warn.seen, QStringList{QString("Книга с № %1 не найдена.").arg(QString::fromUtf8(c.shown))}) << c.text;
        EXPECT_EQ(w->Edit2->text(), QString::fromUtf8(c.text));
        // A failed search must leave the list of every copy on printInv, found above.
        EXPECT_EQ(w->fdsBIall->fieldByName("INV").asInteger(), g_n.printInv);
    }
}

TEST(Library, InventorySearchFindsCopiesMadeSinceTheListWasRead) {
    // The list of every copy was read when the window opened; copies made afterwards, in this
    // window or by another user, are found by their numbers without re-reading it by hand.
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsBIall->active());
    Admin a;
    // Each copy is made after the previous one was found (so after the list was read again):
    // one under the edition, several at once, one by another user.
    const std::function<int()> makers[] = {
        [w] {
            w->PageControl1->setCurrentWidget(w->tsBooks);
            w->fdsBI->append();
            w->fdsBI->post();
            return w->fdsBI->fieldByName("INV").asInteger();
        },
        [w, &a] {
            w->PageControl1->setCurrentWidget(w->tsBooks);
            w->SpinEdit1->setValue(2);
            EXPECT_TRUE(w->Action1->Execute());
            return a.value("select max(INV) from BI where BOOK_ID = :B", {{"B", g_n.searchBook}}).toInt();
        },
        [&a] { return addCopy(a, g_n.searchBook, g_n.copyAct); }};
    // last holds the previous copy's number. Each new copy must be numbered higher, so none can
    // have been found already.
    int last = 0;
    for (const auto &make : makers) {
        ASSERT_TRUE(w->fdsBook->locate("ID", g_n.searchBook));
        const int inv = make();
        SCOPED_TRACE(inv);
        ASSERT_GT(inv, last);
        last = inv;
        w->PageControl1->setCurrentWidget(w->tsCopies);
        Answers none;
        enter(w->Edit2, QString::number(inv));
        EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join("\n").toStdString();
        EXPECT_EQ(w->fdsBIall->fieldByName("INV").asInteger(), inv);
        EXPECT_EQ(w->fdsBIall->fieldByName("BOOK_ID").asInteger(), g_n.searchBook);
        EXPECT_TRUE(w->Edit2->text().isEmpty());
        // The books page follows the copy found.
        EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.searchBook);
        EXPECT_EQ(w->fdsBI->fieldByName("INV").asInteger(), inv);
    }
    // One appended copy, two made at once and one made by another user make 4.
    EXPECT_EQ(a.count("select count(*) from BI where BOOK_ID = :B", {{"B", g_n.searchBook}}), 4);
    // A number no copy has is still reported, and the list stays where it was.
    const int none = a.value("select max(INV) + 1000 from BI").toInt();
    Answers warn;
    enter(w->Edit2, QString::number(none));
    EXPECT_EQ(warn.seen, QStringList{QString("Книга с № %1 не найдена.").arg(none)});
    EXPECT_EQ(w->fdsBIall->fieldByName("INV").asInteger(), last);
}

TEST(Library, ScrollingEveryCopyKeepsTheBooksPageOnTheCopysEdition) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.linkBook));
    // Not followed while another page is shown.
    ASSERT_TRUE(w->fdsBIall->locate("INV", g_n.copyInv));
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.linkBook);
    w->PageControl1->setCurrentWidget(w->tsCopies);
    // While the copies page is shown, moving through the list moves the books page to the copy's
    // edition and its detail to that copy.
    ASSERT_TRUE(w->fdsBIall->locate("INV", g_n.printInv));
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.printBook);
    EXPECT_EQ(w->fdsBI->fieldByName("INV").asInteger(), g_n.printInv);
    // Following a copy also opens the row detail panel under the edition.
    EXPECT_TRUE(w->DBGridEh1->RowDetailPanel().Visible());
    w->fdsBIall->next();
    // Any next copy is followed the same way, whichever edition it belongs to.
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), w->fdsBIall->fieldByName("BOOK_ID").asInteger());
    EXPECT_EQ(w->fdsBI->fieldByName("INV").asInteger(), w->fdsBIall->fieldByName("INV").asInteger());
}

TEST(Library, MovingDisciplineLinksToAnotherEdition) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    Admin a;
    auto links = [&a](int book) { return a.count("select count(*) from DPB where BOOK_ID = :B", {{"B", book}}); };
    QString answer;
    int asked = 0;
    // This replaces the edition-number dialog. Every call is counted and answers with the current
    // answer string.
    w->AskEditionNumber = [&](QWidget *, QString &text) {
        ++asked;
        text = answer;
        return true;
    };
    // Disabled without links.
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.targetBook));
    // targetBook has no links, so the action must stay disabled and must not ask for a number.
    w->aBookRenumber->Update();
    EXPECT_FALSE(w->aBookRenumber->isEnabled());
    EXPECT_FALSE(w->aBookRenumber->Execute());
    EXPECT_EQ(asked, 0);

    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.linkBook));
    w->aBookRenumber->Update();
    ASSERT_TRUE(w->aBookRenumber->isEnabled());
    // Refused: not a number, an edition that does not exist, an edition that has the same link.
    struct Refused {
        QString text;
        const char *message;  // part of the message shown
    };
    // Three cases are refused. "сорок" is not an integer, and no edition 2000000000 exists, which
    // trips FK_DPB_BOOK. twinBook already has links[0], which trips PK_DPB.
    for (const Refused &r : {Refused{"сорок", "не является целым числом"}, Refused{"2000000000", "FK_DPB_BOOK"},
                             Refused{QString::number(g_n.twinBook), "PK_DPB"}}) {
        answer = r.text;
        Answers error;
        w->aBookRenumber->Execute();
        ASSERT_EQ(error.seen.size(), 1) << r.message;
        EXPECT_TRUE(error.seen[0].contains(QString::fromUtf8(r.message))) << error.seen[0].toStdString();
        // After each refusal both links stay on linkBook in the database and in the detail grid.
        EXPECT_EQ(links(g_n.linkBook), 2) << r.message;
        EXPECT_EQ(w->fdsDPB->recordCount(), 2);
    }
    answer = QString::number(g_n.targetBook);
    Answers done;
    ASSERT_TRUE(w->aBookRenumber->Execute());
    EXPECT_EQ(done.seen, QStringList{"Дисциплины переброшены"});
    EXPECT_EQ(links(g_n.linkBook), 0);
    EXPECT_EQ(links(g_n.targetBook), 2);
    // After the move the window stays on linkBook, whose DIS count drops to 0. The target's row
    // shows both links.
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.linkBook);
    EXPECT_EQ(w->fdsBook->fieldByName("DIS").asInteger(), 0);
    EXPECT_TRUE(w->fdsDPB->isEmpty());
    w->aBookRenumber->Update();
    EXPECT_FALSE(w->aBookRenumber->isEnabled());
    EXPECT_EQ(w->fdsBook->lookup("ID", {g_n.targetBook}, "DIS").toInt(), 2);
}

TEST(Library, ALinkAddedHereGetsThePlanOfTheDatabaseAndIsReRead) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.emptyBook));
    const int before = w->fdsBook->fieldByName("DIS").asInteger();
    w->fdsDPB->append();
    EXPECT_EQ(w->fdsDPB->fieldByName("BOOK_ID").asInteger(), g_n.emptyBook);
    // Only the discipline is set. PLAN_CODE and DisName must be filled by the post, when the
    // record is read back.
    w->fdsDPB->fieldByName("DIS_CODE").setValue(g_n.links[1].first);
    Answers none;
    EXPECT_NO_THROW(w->fdsDPB->post());
    EXPECT_FALSE(w->fdsDPB->fieldByName("PLAN_CODE").asString().isEmpty());
    EXPECT_FALSE(w->fdsDPB->fieldByName("DisName").asString().isEmpty());
    // The edition's DIS count follows the added link without the books list being re-read by hand.
    EXPECT_EQ(w->fdsBook->fieldByName("DIS").asInteger(), before + 1);
    Admin a;
    EXPECT_EQ(a.count("select count(*) from DPB where BOOK_ID = :B", {{"B", g_n.emptyBook}}), before + 1);
    // Deleted by its whole key.
    w->fdsDPB->deleteRecord();
    EXPECT_EQ(a.count("select count(*) from DPB where BOOK_ID = :B", {{"B", g_n.emptyBook}}), before);
    EXPECT_EQ(w->fdsBook->fieldByName("DIS").asInteger(), before);
}

TEST(Library, ACopyAddedInEveryCopyIsCommittedWithItsNumberAndPlace) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    w->PageControl1->setCurrentWidget(w->tsCopies);
    // A new copy is one more of the edition the list stands on.
    ASSERT_TRUE(w->fdsBIall->locate("INV", g_n.copyInv));
    // The insert fills in a new number, the edition of the copy the list stood on, and the 'ОБФ'
    // place.
    w->fdsBIall->insert();
    const int inv = w->fdsBIall->fieldByName("INV").asInteger();
    EXPECT_GT(inv, 0);
    EXPECT_EQ(w->fdsBIall->fieldByName("BOOK_ID").asInteger(), g_n.copyBook);
    EXPECT_EQ(w->fdsBIall->fieldByName("PLACE").asString(), "ОБФ");
    w->fdsBIall->post();
    Admin a;  // another connection sees it: committed
    EXPECT_EQ(a.count("select count(*) from BI where INV = :I and BOOK_ID = :B and PLACE = 'ОБФ'",
                      {{"I", inv}, {"B", g_n.copyBook}}),
              1);
    // After the post the row shows the edition's NAME, taken from the books list.
    EXPECT_EQ(w->fdsBIall->fieldByName("NAME").asString(), w->fdsBook->lookup("ID", {g_n.copyBook}, "NAME").toString());
    // The copy is removed again, so later tests count only the fixture's copies.
    w->fdsBIall->deleteRecord();
}

TEST(Library, TheActAndTheEditionCardPrintToPdf) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    w->PageControl1->setCurrentWidget(w->tsActs);
    ASSERT_TRUE(w->fdsACT->locate("ID", g_n.printAct));
    const QString act = menuReportText(w->miAct, "Акт на экземпляры");
    // The act report receives the current act's id in its "Акт" variable.
    EXPECT_EQ(dmCommonData->frxReport1->variable("Акт").toInt(), g_n.printAct);
    EXPECT_TRUE(act.contains(QString("Акт № %1 от 5 ноября 2026").arg(g_n.printAct))) << act.toStdString();
    EXPECT_TRUE(act.contains(QString::number(g_n.printInv))) << act.toStdString();
    // 2 × 1 500,50 = 3 001,00, and in words.
    EXPECT_TRUE(act.contains("3 001,00") || act.contains("3" + QString(QChar(0xA0)) + "001,00")) << act.toStdString();
    EXPECT_TRUE(act.contains("Три тысячи один рубль", Qt::CaseInsensitive)) << act.toStdString();

    w->PageControl1->setCurrentWidget(w->tsBooks);
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.printBook));
    const QString card = menuReportText(w->miBook, "Карточка издания");
    // Without the copies detail open, "Инвентарный" is 0 and the card covers both copies of
    // printBook.
    EXPECT_EQ(dmCommonData->frxReport1->variable("книга").toInt(), g_n.printBook);
    EXPECT_EQ(dmCommonData->frxReport1->variable("Инвентарный").toInt(), 0);
    EXPECT_TRUE(card.contains("Проверка акта")) << card.toStdString();
    EXPECT_TRUE(card.contains("Всего экземпляров в карточке: 2")) << card.toStdString();
    // With the copies shown, the current copy alone.
    ASSERT_TRUE(w->DBGridEh1->OpenRowDetailPanel());
    ASSERT_TRUE(w->fdsBI->locate("INV", g_n.printInv));
    const QString one = menuReportText(w->miBook, "Карточка издания");
    // With the detail open, the current copy's number is passed and the card holds that copy
    // alone.
    EXPECT_EQ(dmCommonData->frxReport1->variable("Инвентарный").toInt(), g_n.printInv);
    EXPECT_TRUE(one.contains("Всего экземпляров в карточке: 1")) << one.toStdString();
}

TEST(Library, LibrariansSession) {
    Opened o;
    TfrmBiblio *w = o.w;
    ASSERT_TRUE(w);
    // The window is maximised inside its MDI frame, so the screenshots show it whole.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->showMaximized();
    ASSERT_TRUE(w->fdsBook->locate("ID", g_n.printBook));
    shot(w, "01-books");
    ASSERT_TRUE(w->DBGridEh1->OpenRowDetailPanel());
    shot(w, "02-disciplines");
    w->PageControl2->setCurrentWidget(w->tsBookCopies);
    shot(w, "03-copies");
    w->PageControl1->setCurrentWidget(w->tsActs);
    shot(w, "04-acts");
    w->PageControl1->setCurrentWidget(w->tsCopies);
    ASSERT_TRUE(w->fdsBIall->locate("INV", g_n.printInv));
    shot(w, "05-every-copy");
    // After every page has been shown, the books list is still on printBook, the copy found last.
    EXPECT_EQ(w->fdsBook->fieldByName("ID").asInteger(), g_n.printBook);
}
