// The designer on a real Firebird database with the demo data: datasets tested through the
// report's connection, a template built with the designer's commands saved into the catalogue
// and read back, and a group list built by driving the designer window as a user would.
#include "designerfixture.h"
#include "frxDesigner.h"
#include "frxDesignerCanvas.h"
#include "frxDesignerDataTree.h"
#include "frxDesignerDialogs.h"
#include "frxDesignerDocument.h"
#include "frxDesignerInspector.h"
#include "frxFIBComponents.h"
#include "frxpreview.h"
#include "kwQRcode.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "testsupport.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Runs designer tests against the test run's Firebird database, each building its own Connection
// that bundles the database, one transaction and the report-side FIB component that reports use as
// their default connection. Catalogue rows a test creates are recorded in the Connection and
// deleted by its destructor. The save handler writes a report's template into the row named by the
// report's Tag, and later reads go through source(). Snapshot connections pin reads so that
// prepared pages and the counts checked against them agree. The GUI helpers arm a modal handler
// before the action that opens a dialog. mm converts millimetres into report units.
const double mm = frxUnitsPerMM;

// Owns the database, its transaction and the report component. Members are declared in that order,
// so destruction runs in reverse and the component goes before the database it points at.
struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    TfrxFIBComponents frxFIBComponents1;
    // A snapshot connection reads everything in one transaction that stays open: what other
    // programs change on the run's database meanwhile is not seen.
    enum Isolation { ReadCommitted, Snapshot };
    // Sets up the transaction, makes it the database's default, then opens the database. Only a
    // snapshot connection starts its transaction at once. From then on, every scalar() on that
    // connection reads inside that one transaction, because scalar() never commits.
    explicit Connection(Isolation isolation = ReadCommitted) {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        // lc_ctype=WIN1251 is the connection character set, so the Cyrillic names and texts used
        // throughout these tests travel in it.
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setDefaultDatabase(&db);
        if (isolation == Snapshot)
            tr.setTRParams({"read", "nowait", "concurrency"});
        else
            tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        db.setDefaultTransaction(&tr);
        db.open();
        if (isolation == Snapshot)
            tr.startTransaction();
        frxFIBComponents1.setDefaultDatabase(&db);
    }
    // Runs a one-value query and returns the first field of the first row. The condition parses as
    // (open() || fieldCount()) ? field(0) : QVariant(), so a statement with no result columns
    // gives an invalid QVariant. It never commits, which keeps a snapshot transaction open across
    // calls.
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParamValue(it.key(), it.value());
        q.execQuery();
        // An invalid QVariant converts to 0 or an empty string in the callers'
        // toInt/toString/toLongLong, which is why a missing catalogue row later shows up as id 0.
        const QVariant v = q.open() || q.fieldCount() ? q.field(0).value() : QVariant();
        q.close();
        return v;
    }
    // Runs a statement and commits the connection's transaction after it. Each call is therefore
    // visible to other connections at once. Used only on read-committed connections here, since
    // committing would end a snapshot.
    void exec(const QString &sql, const QVariantMap &params = {}) {
        TpFIBQuery q;
        q.setDatabase(&db);
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParamValue(it.key(), it.value());
        q.execQuery();
        // The commit also ends whatever else this transaction had pending, so work done through c
        // before an exec() is committed with it.
        tr.commit();
    }
    // The rows a test added to the catalogue go when it ends: other test programs read the run's
    // folder 5 and expect the demo's templates there.
    ~Connection() {
        // The body runs before any member is destroyed, so rows, db and tr are all still usable
        // here.
        for (const int id : rows) {
            // Each delete is caught on its own: one failing row is reported and the rest are still
            // tried. An exception leaving a destructor would call std::terminate.
            try {
                exec(QStringLiteral("delete from IBE$REPORTS where IBE$REPORT_ID = :ID"), {{QStringLiteral("ID"), id}});
            } catch (const std::exception &e) {
                ADD_FAILURE() << "catalogue row " << id << " not removed: " << e.what();
            }
        }
    }
    // A new report row of folder 5 without a template, as the catalogue keeps them.
    int newCatalogueRow(const QString &name) {
        // gen_id(..., 1) increments the generator and returns the new value, so every call yields
        // a fresh id even across concurrent programs.
        const int id = scalar(QStringLiteral("select gen_id(GEN_IBE$REPORTS_ID, 1) from rdb$database")).toInt();
        exec(QStringLiteral("insert into IBE$REPORTS (IBE$REPORT_ID, IBE$REPORT_PARENT_ID, IBE$REPORT_NAME) values (:ID, 5, :N)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("N"), name}});
        // Recorded only after the insert has committed, so the destructor never deletes an id that
        // was never stored.
        rows.push_back(id);
        return id;
    }
    // Catalogue ids added through newCatalogueRow, in creation order. The destructor deletes them.
    QList<int> rows;
    // The stored template bytes of a catalogue row. A row whose source was never written yields an
    // empty array, which the first test checks against.
    QByteArray source(int id) {
        return scalar(QStringLiteral("select IBE$REPORT_SOURCE from IBE$REPORTS where IBE$REPORT_ID = :ID"), {{QStringLiteral("ID"), id}})
            .toByteArray();
    }
    // The designer's save handler as the data module installs it: the template goes into its
    // catalogue row (the row of the report's Tag); save-as and reports not from the catalogue go
    // to a file, which these tests do not do.
    TfrxDesigner::SaveHandler catalogueSaver(int *saves) {
        // The lambda captures this and the counter by pointer, so both this Connection and the int
        // must outlive the designer that calls it. In every test here they are declared before the
        // designer. Returning false tells the designer nothing was saved. For a report with Tag 42
        // it updates row 42, commits, clears the modified flag and adds one to *saves.
        return [this, saves](TfrxReport *r, bool saveAs) {
            if (saveAs || r->tag() == 0)
                return false;
            exec(QStringLiteral("UPDATE IBE$REPORTS SET  IBE$REPORT_SOURCE = :IBE$REPORT_SOURCE WHERE IBE$REPORT_ID = :OLD_IBE$REPORT_ID"),
                 {{QStringLiteral("IBE$REPORT_SOURCE"), r->saveToBytes()}, {QStringLiteral("OLD_IBE$REPORT_ID"), r->tag()}});
            r->setModified(false);
            ++*saves;
            return true;
        };
    }
};

// Lists only groups that have at least one student, ordered by code. Its first row is therefore
// min(CODE) over those groups, which the tests compute separately to find the first group on the
// pages.
const QString kGroupsSql = QStringLiteral(
    "select g.CODE, g.START_YEAR from STUDENT_GROUP g\n"
    "where exists (select * from STUDENT s where s.GROUP_CODE = g.CODE)\n"
    "order by g.CODE");
// Ordering ends with ID so students with identical names keep a fixed order. Two preparations of
// the same data then give identical pages.
const QString kStudentsSql = QStringLiteral(
    "select F, I, O from STUDENT\n"
    "where GROUP_CODE = :CODE\n"
    "order by F, I, O, ID");

}   // namespace

TEST(DesignerCatalogue, ATemplateBuiltWithTheCommandsSurvivesTheCatalogue) {
    // The writing connection: catalogue rows are created and saved through it and committed at
    // once, independent of the snapshot used for reading.
    Connection c;
    // Both preparations and the counts they are checked against read one snapshot: students that
    // other programs add to the run's database in between must not change the pages.
    Connection reading(Connection::Snapshot);
    TfrxReport report;
    report.showDialogs = false;
    report.setDefaultConnection(&reading.frxFIBComponents1);
    TfrxDesigner frxDesigner1;
    int saves = 0;
    frxDesigner1.OnSaveReport = c.catalogueSaver(&saves);
    TfrxDesignerForm form(&report, &frxDesigner1);
    form.askOnClose = false;
    // The document is owned by the form. All edits below go through its commands, and they are the
    // same ones the designer's actions use.
    TfrxDesignerDocument *doc = form.document();

    // Built through the designer's commands only.
    doc->addVariable(QStringLiteral("Заголовок"), QStringLiteral("'Списки групп'"));
    doc->addDataSet(QStringLiteral("Groups"), kGroupsSql, {});
    doc->addDataSet(QStringLiteral("Students"), kStudentsSql, {{QStringLiteral("CODE"), QStringLiteral("<Groups.\"CODE\">")}});
    // addBand returns the new band's name, which is looked up and cast. qobject_cast yields null
    // if the found component is not a band.
    auto band = [&](const QString &cls, const QString &ds = {}) { return qobject_cast<TfrxBand *>(doc->find(doc->addBand(cls, ds))); };
    TfrxBand *title = band(QStringLiteral("TfrxReportTitle"));
    doc->insertText(title, {0, 0}, QStringLiteral("[<Заголовок>] на [Date]"), 150 * mm);
    // These property calls act on the current selection. They rely on insertText having left the
    // new title text selected.
    doc->setSelectionProperty(QStringLiteral("Font.Size"), 14);
    doc->setSelectionProperty(QStringLiteral("Font.Bold"), true);
    doc->setSelectionProperty(QStringLiteral("HAlign"), QStringLiteral("haCenter"));
    // Centres the selected text horizontally within its band, after its font and alignment are
    // set.
    doc->align(TfrxDesignerDocument::CenterInBand);
    // The band, not its last object, is selected again before the next band is added, as after
    // every band here.
    doc->selectNames({title->name()});
    TfrxBand *master = band(QStringLiteral("TfrxMasterData"), QStringLiteral("Groups"));
    doc->setBandHeight(master, 30 * mm);
    doc->insertText(master, {0, 0}, QStringLiteral("Группа [Groups.\"CODE\"], набор [Groups.\"START_YEAR\"] года"), 120 * mm);
    // Only the left edge, at 150 mm, is given. The zero width and height are left for the object
    // to size itself, and the following properties go to it through the selection.
    const QString qr = doc->insertObject(QStringLiteral("TfrxQRcode"), master, QRectF(150 * mm, 0, 0, 0));
    doc->setSelectionProperty(QStringLiteral("DataSet"), QStringLiteral("Groups"));
    // DataSet plus DataField make the QR code take each Groups row's CODE as it prints.
    doc->setSelectionProperty(QStringLiteral("DataField"), QStringLiteral("CODE"));
    doc->setSelectionProperty(QStringLiteral("CodeParams.PixelSize"), 2);
    doc->selectNames({master->name()});
    TfrxBand *detail = band(QStringLiteral("TfrxDetailData"), QStringLiteral("Students"));
    // The names are placed with tops 0, 1 and 2 units apart so that AlignTops below has something
    // to change. Lefts of 12, 55 and 100 mm with widths of 40 mm leave gaps between them
    // (12+40=52<55, 55+40=95<100).
    doc->insertText(detail, {0, 0}, QStringLiteral("[Line#]."), 10 * mm);
    const QString f = doc->insertText(detail, {12 * mm, 0}, QStringLiteral("[Students.\"F\"]"), 40 * mm);
    const QString i = doc->insertText(detail, {55 * mm, 1}, QStringLiteral("[Students.\"I\"]"), 40 * mm);
    const QString o = doc->insertText(detail, {100 * mm, 2}, QStringLiteral("[Students.\"O\"]"), 40 * mm);
    doc->selectNames({f, i, o});
    doc->align(TfrxDesignerDocument::AlignTops);
    doc->setSelectionProperty(QStringLiteral("Frame.Bottom"), true);
    doc->selectNames({detail->name()});
    TfrxBand *footer = band(QStringLiteral("TfrxFooter"));
    // COUNT refers to the detail band by its generated name DetailData1, so renaming that band
    // would break this total.
    doc->insertText(footer, {0, 0}, QStringLiteral("Всего в группе: [COUNT(DetailData1)]"), 80 * mm);
    band(QStringLiteral("TfrxPageFooter"));
    // The page footer is looked up by its generated name, because band()'s result is not kept
    // here.
    doc->insertText(qobject_cast<TfrxBand *>(doc->find(QStringLiteral("PageFooter1"))), {150 * mm, 0}, QStringLiteral("Стр. [Page#] из [TotalPages#]"), 40 * mm);
    // fieldsOf runs the statement through the report's default connection, so this also checks
    // that the connection was wired before any preparation.
    EXPECT_EQ(doc->fieldsOf(QStringLiteral("Students")), QStringList({"F", "I", "O"})) << "fields through the report's connection";

    ASSERT_TRUE(report.prepareReport());
    // The textual description of every prepared item, compared item by item after the template is
    // reloaded.
    const QStringList before = dt::describe(*report.preparedPages());
    // Computed the same way kGroupsSql orders its rows, so this is the group printed first.
    const QString firstGroup = reading.scalar(QStringLiteral("select min(CODE) from STUDENT_GROUP g where exists (select * from STUDENT s where s.GROUP_CODE = g.CODE)")).toString();
    const qint64 inFirst = reading.scalar(QStringLiteral("select count(*) from STUDENT where GROUP_CODE = :G"), {{QStringLiteral("G"), firstGroup}}).toLongLong();
    const QString page1 = report.preparedPages()->pageText(0);
    EXPECT_TRUE(page1.contains(QStringLiteral("Группа %1").arg(firstGroup))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("Всего в группе: %1").arg(inFirst))) << page1.toStdString();
    // More than one page means the page footer's TotalPages# and the group bands span pages.
    EXPECT_GT(report.preparedPages()->count(), 1);

    // Saved into its catalogue row through the designer's save command.
    const int id = c.newCatalogueRow(QStringLiteral("Списки групп (проверка)"));
    // A nonzero Tag is what routes the save into the catalogue. With Tag 0 the handler declines.
    report.setTag(id);
    report.setFileName(QStringLiteral("Списки групп (проверка)"));
    EXPECT_TRUE(doc->isModified());
    ASSERT_TRUE(form.save(false));
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(doc->isModified());
    EXPECT_FALSE(report.modified());
    // The handler returns false for save-as, and the counter stays at one.
    EXPECT_FALSE(form.save(true)) << "save-as never writes into the catalogue";
    EXPECT_EQ(saves, 1);

    // Read anew from the catalogue: the same template, the same pages.
    const QByteArray stored = c.source(id);
    ASSERT_FALSE(stored.isEmpty());
    TfrxReport again;
    again.showDialogs = false;
    again.setDefaultConnection(&reading.frxFIBComponents1);
    // Loaded with the same snapshot component, so it reads exactly the data the first preparation
    // saw.
    again.loadFromBytes(stored);
    EXPECT_TRUE(again.loadWarnings().isEmpty()) << again.loadWarnings().join("; ").toStdString();
    // The round trip through the catalogue must reproduce the template byte for byte, not just
    // produce equal output.
    EXPECT_EQ(again.saveToBytes(), report.saveToBytes());
    ASSERT_TRUE(again.prepareReport());
    // scalar() never commits, so the snapshot is still open unless preparing the report ended it.
    // If it had ended, the two sets of pages would not be comparable.
    ASSERT_TRUE(reading.tr.inTransaction()) << "the second preparation read another snapshot";
    const QStringList after = dt::describe(*again.preparedPages());
    ASSERT_EQ(after.size(), before.size());
    // Compared item by item so that a failure names the first differing item instead of dumping
    // both lists.
    for (int k = 0; k < before.size(); ++k)
        ASSERT_EQ(after[k], before[k]) << "item " << k;
    // The QR code of each group encodes its code.
    int codes = 0;
    // Counts image items on the first page that came from the QR object. At least one group starts
    // on page one.
    for (const TfrxPrimitive &p : again.preparedPages()->pages[0].items)
        if (p.kind == TfrxPrimitive::Image && p.objectName == qr)
            ++codes;
    EXPECT_GE(codes, 1);
}

TEST(DesignerCatalogue, TheDataSetDialogTestsItsStatementOnTheReportsConnection) {
    Connection c;
    TfrxReport report;
    // The report's connection is the only route the dialog's test uses, as the last part of this
    // test shows.
    report.setDefaultConnection(&c.frxFIBComponents1);
    TfrxDesignerDocument doc(&report);
    doc.addVariable(QStringLiteral("Группа"), QStringLiteral("'ИС-21'"));
    // Any group with students. The test value below uses it so the check returns rows.
    const QString firstGroup = c.scalar(QStringLiteral("select min(GROUP_CODE) from STUDENT")).toString();
    const qint64 n = c.scalar(QStringLiteral("select count(*) from STUDENT where GROUP_CODE = :G"), {{QStringLiteral("G"), firstGroup}}).toLongLong();

    // An empty name opens the dialog for a new dataset, which proposes the default name Query1.
    TfrxDataSetDialog dlg(&doc, QString());
    EXPECT_EQ(dlg.dataSetName(), QStringLiteral("Query1"));
    dlg.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("Students"));
    // The parameter is renamed to :G so the table row can be told apart from the constant's :CODE.
    dlg.findChild<QPlainTextEdit *>(QStringLiteral("edSQL"))->setPlainText(QString(kStudentsSql).replace(QStringLiteral(":CODE"), QStringLiteral(":G")));
    // Rebuilds the parameter table from the statement: one row per parameter, name in column 0,
    // expression in 1, test value in 2.
    dlg.syncParams();
    auto params = dlg.findChild<QTableWidget *>(QStringLiteral("tblParams"));
    ASSERT_EQ(params->rowCount(), 1);
    EXPECT_EQ(params->item(0, 0)->text(), QStringLiteral("G"));
    // The expression's value becomes the test value when it can be worked out without data.
    params->item(0, 1)->setText(QStringLiteral("<Группа>"));
    params->item(0, 2)->setText(QString());
    dlg.syncParams();
    // The expression <Группа> resolves through the report variable whose value is the string
    // literal 'ИС-21', so the blank test value is filled with ИС-21.
    EXPECT_EQ(params->item(0, 2)->text(), QStringLiteral("ИС-21"));
    params->item(0, 2)->setText(firstGroup);
    ASSERT_TRUE(dlg.test()) << dlg.status().toStdString();
    EXPECT_EQ(dlg.fields(), QStringList({"F", "I", "O"}));
    EXPECT_TRUE(dlg.status().startsWith(QStringLiteral("Запрос выполнен: полей 3, строк %1").arg(n))) << dlg.status().toStdString();
    // The result grid shows at most 100 rows. For n=27 it has 27 rows, and for n=250 it has 100.
    EXPECT_EQ(dlg.findChild<QTableWidget *>(QStringLiteral("tblResult"))->rowCount(), qMin<qint64>(n, 100));
    // Accepting creates the dataset. Its parameter keeps the expression, not the test value typed
    // for the check.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    auto ds = qobject_cast<TfrxFIBQuery *>(doc.find(QStringLiteral("Students")));
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->params().size(), 1);
    EXPECT_EQ(ds->params().first()->expression(), QStringLiteral("<Группа>"));
    EXPECT_EQ(doc.fieldsOf(QStringLiteral("Students")), QStringList({"F", "I", "O"}));

    // A wrong statement: the database's own message, nothing added.
    TfrxDataSetDialog bad(&doc, QStringLiteral("Students"));
    bad.findChild<QPlainTextEdit *>(QStringLiteral("edSQL"))->setPlainText(QStringLiteral("select NO_SUCH_COLUMN from STUDENT"));
    EXPECT_FALSE(bad.test());
    EXPECT_TRUE(bad.status().startsWith(QStringLiteral("Ошибка: "))) << bad.status().toStdString();
    EXPECT_TRUE(bad.status().contains(QStringLiteral("NO_SUCH_COLUMN"))) << bad.status().toStdString();
    // A failed check leaves no field list behind.
    EXPECT_TRUE(bad.fields().isEmpty());

    // Without a connection it says so instead of failing.
    TfrxReport lonely;
    TfrxDesignerDocument lonelyDoc(&lonely);
    TfrxDataSetDialog none(&lonelyDoc, QString());
    none.findChild<QPlainTextEdit *>(QStringLiteral("edSQL"))->setPlainText(QStringLiteral("select 1 from rdb$database"));
    EXPECT_FALSE(none.test());
    EXPECT_EQ(none.status(), QStringLiteral("Отчет не связан с базой данных: запрос проверить нельзя"));
}

// "Проверить запрос" runs the statement in a transaction of its own that is rolled back: an insert
// checked there leaves no row, a failing one leaves nothing pending, and the program's transaction
// commits its own work afterwards.
TEST(DesignerCatalogue, CheckingAStatementLeavesNothingBehind) {
    Connection c;
    TfrxReport report;
    report.setDefaultConnection(&c.frxFIBComponents1);
    TfrxDesignerDocument doc(&report);
    // A group code unique to this process, so concurrent runs do not collide. For pid 123456 it is
    // DZ23456, and the second code is DZ23456B.
    const QString code = QStringLiteral("DZ%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString other = code + QStringLiteral("B");
    kalmora::test::AdminConnection admin;
    // Removes rows an earlier run with the same pid may have left, so the counts start at zero.
    admin.exec(QStringLiteral("delete from STUDENT_GROUP where CODE in (:A, :B)"), {{"A", code}, {"B", other}});
    // Counts through admin rather than c, so only rows committed by some transaction are seen.
    auto stored = [&] {
        return admin.count(QStringLiteral("select count(*) from STUDENT_GROUP where CODE in (:A, :B)"), {{"A", code}, {"B", other}});
    };

    TfrxDataSetDialog dlg(&doc, QString());
    auto *sql = dlg.findChild<QPlainTextEdit *>(QStringLiteral("edSQL"));
    // The statement is the literal insert, so the check has no parameters to fill.
    sql->setPlainText(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values ('%1', 7)").arg(code));
    EXPECT_TRUE(dlg.test()) << dlg.status().toStdString();
    EXPECT_EQ(stored(), 0);
    // The check used a transaction of its own, and the connection's default transaction was not
    // left started by it.
    EXPECT_FALSE(c.tr.inTransaction());
    // Checked twice: the first check left no row for the second to collide with.
    EXPECT_TRUE(dlg.test()) << dlg.status().toStdString();
    // A statement the server refuses: its message, and nothing left behind.
    sql->setPlainText(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values (null, 7)"));
    EXPECT_FALSE(dlg.test());
    EXPECT_TRUE(dlg.status().startsWith(QStringLiteral("Ошибка: "))) << dlg.status().toStdString();
    EXPECT_FALSE(c.tr.inTransaction());

    // The program's own work in its transaction commits as before.
    c.exec(QStringLiteral("insert into STUDENT_GROUP (CODE, MAX_COUNT) values (:C, 8)"), {{"C", other}});
    EXPECT_EQ(stored(), 1);
    // count() returns the single value selected, here MAX_COUNT, which must be the 8 inserted.
    EXPECT_EQ(admin.count(QStringLiteral("select MAX_COUNT from STUDENT_GROUP where CODE = :C"), {{"C", other}}), 8);
    // Only the second code was ever stored. The first was rolled back by each check.
    admin.exec(QStringLiteral("delete from STUDENT_GROUP where CODE = :C"), {{"C", other}});
}

// ---- a user builds a group list -----------------------------------------------------------------------

namespace {

// Drags an item of the data tree onto the surface at a point.
void dragField(TfrxDesignerForm &form, TfrxDesignerDataTree::Kind kind, const QString &name, const QPointF &at) {
    // Settling first lets the tree pick up datasets just added before the item is looked up.
    TfrxDesignerDataTree *tree = form.dataTree();
    dt::settle(form);
    QTreeWidgetItem *item = tree->find(kind, name);
    // An ASSERT in a void helper only returns from the helper. The caller continues and then fails
    // on a missing selection.
    ASSERT_NE(item, nullptr) << name.toStdString();
    // Scrolls to and selects the item as a user's press would. Some drop handling may read the
    // current item.
    tree->tree()->scrollToItem(item);
    tree->tree()->setCurrentItem(item);
    // The mime data is built the way a drag from the view would build it. With no QDrag to take it
    // over, the unique_ptr deletes it after the drop.
    std::unique_ptr<QMimeData> mime(tree->tree()->model()->mimeData({tree->tree()->indexFromItem(item)}));
    ASSERT_TRUE(mime);
    TfrxDesignerCanvas *canvas = form.canvas();
    // Enter, move, then drop, in the order Qt delivers them, so the canvas accepts the drag before
    // it sees the drop. Enter and move take integer points, while drop takes the exact point.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drop);
    dt::settle(form);
}

// Converts millimetres inside a band into canvas pixels: the band's rectangle on screen plus the
// offset scaled by report units and zoom. At zoom 2, 14 mm is 28 mm of report units from the
// band's top-left corner.
QPoint bandPoint(TfrxDesignerForm &form, const QString &band, double xmm, double ymm) {
    auto b = qobject_cast<TfrxBand *>(form.document()->find(band));
    const QRectF r = form.canvas()->bandRect(b);
    return (r.topLeft() + QPointF(xmm * mm * form.canvas()->zoom(), ymm * mm * form.canvas()->zoom())).toPoint();
}

// Types the text of a text object through the editor a double click opens.
void typeText(TfrxDesignerForm &form, const QString &object, const QString &text, const QString &shotName) {
    TfrxComponent *c = form.document()->find(object);
    ASSERT_NE(c, nullptr);
    // The object's centre is scrolled into view so that the double click below lands on it.
    form.scrollArea()->ensureVisible(int(form.canvas()->objectRect(c).center().x()), int(form.canvas()->objectRect(c).center().y()));
    // The handler is armed before the double click because the editor it opens is modal, and the
    // click does not return until the dialog closes.
    dt::whenModal(
        [&form, text, shotName](QWidget *w) {
            auto edit = w->findChild<QPlainTextEdit *>(QStringLiteral("edText"));
            ASSERT_NE(edit, nullptr);
            // Selecting everything first makes the typed text replace the object's old text
            // instead of adding to it.
            edit->selectAll();
            edit->insertPlainText(text);
            dt::shot(w, shotName);
            qobject_cast<QDialog *>(w)->accept();
        },
        &form);
    // Clicking on the object's centre, in canvas coordinates, opens its text editor.
    QTest::mouseDClick(form.canvas(), Qt::LeftButton, {}, form.canvas()->objectRect(c).center().toPoint());
    dt::settle(form);
}

}   // namespace

TEST(DesignerGui, ARegistrarBuildsAGroupList) {
    Connection c;
    TfrxReport report;
    report.showDialogs = false;
    report.setDefaultConnection(&c.frxFIBComponents1);
    // The preview opens as a normal window, so the resize in step 7 can take effect.
    report.previewOptions()->setMaximized(false);
    TfrxDesigner frxDesigner1;
    int saves = 0;
    frxDesigner1.OnSaveReport = c.catalogueSaver(&saves);
    // The row and Tag are set before the form exists, so aSave in step 8 goes through the
    // catalogue handler.
    const int id = c.newCatalogueRow(QStringLiteral("Списки студентов по группам"));
    report.setTag(id);
    report.setFileName(QStringLiteral("Списки студентов по группам"));

    TfrxDesignerForm form(&report, &frxDesigner1);
    form.askOnClose = false;
    // A fixed size keeps the millimetre-to-pixel points below on the visible canvas, and the
    // screenshots comparable.
    form.resize(1580, 980);
    form.show();
    // Mouse input and widget geometry are only meaningful once the window is shown on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TfrxDesignerDocument *doc = form.document();
    TfrxDesignerCanvas *canvas = form.canvas();
    dt::shot(&form, QStringLiteral("01-empty-report"));

    // 1. The groups: a dataset whose statement is tested before it is kept.
    dt::whenModal(
        [&](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("Groups"));
            w->findChild<QPlainTextEdit *>(QStringLiteral("edSQL"))->setPlainText(kGroupsSql);
            // The status label is read right after the click, so the check must finish before the
            // click returns.
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnTest")), Qt::LeftButton);
            EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("lblStatus"))->text().startsWith(QStringLiteral("Запрос выполнен")));
            dt::shot(w, QStringLiteral("02-dataset-groups"));
            qobject_cast<QDialog *>(w)->accept();
        },
        &form);
    // The action blocks in the dialog, and the handler armed above fills it in and accepts.
    form.action(QStringLiteral("aAddDataSet"))->trigger();
    ASSERT_NE(doc->find(QStringLiteral("Groups")), nullptr);

    // 2. The students of a group: the parameter takes the group's code.
    const QString firstGroup = c.scalar(QStringLiteral("select min(GROUP_CODE) from STUDENT")).toString();
    dt::whenModal(
        [&](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("Students"));
            w->findChild<QPlainTextEdit *>(QStringLiteral("edSQL"))->setPlainText(kStudentsSql);
            // Fills the parameter table from the statement, giving the single CODE row.
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnParams")), Qt::LeftButton);
            auto params = w->findChild<QTableWidget *>(QStringLiteral("tblParams"));
            ASSERT_EQ(params->rowCount(), 1);
            // The expression ties each Students query to the current Groups row. The test value
            // only serves btnTest.
            params->item(0, 1)->setText(QStringLiteral("<Groups.\"CODE\">"));
            params->item(0, 2)->setText(firstGroup);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnTest")), Qt::LeftButton);
            EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("lblStatus"))->text().startsWith(QStringLiteral("Запрос выполнен")));
            dt::shot(w, QStringLiteral("03-dataset-students"));
            qobject_cast<QDialog *>(w)->accept();
        },
        &form);
    form.action(QStringLiteral("aAddDataSet"))->trigger();
    ASSERT_NE(doc->find(QStringLiteral("Students")), nullptr);
    dt::settle(form);
    dt::shot(&form, QStringLiteral("04-datasets-in-the-tree"));

    // 3. The header: a report title with a text drawn with the mouse.
    form.action(QStringLiteral("aBand_TfrxReportTitle"))->trigger();
    dt::settle(form);
    // With the memo tool active, the press-drag-release below draws the new text's rectangle.
    form.action(QStringLiteral("aInsert_TfrxMemoView"))->trigger();
    const QPoint from = bandPoint(form, QStringLiteral("ReportTitle1"), 0, 1);
    const QPoint to = bandPoint(form, QStringLiteral("ReportTitle1"), 190, 9);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // An intermediate move makes the canvas see a real drag rather than a jump from press to
    // release.
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    dt::settle(form);
    ASSERT_NE(doc->find(QStringLiteral("Memo1")), nullptr);
    // The text is drawn from 0 to 190 mm across. The 2 mm tolerance allows for the drawn edges
    // snapping to the grid.
    EXPECT_NEAR(doc->find(QStringLiteral("Memo1"))->width(), 190 * mm, 2 * mm);
    typeText(form, QStringLiteral("Memo1"), QStringLiteral("Списки студентов по группам на [Date]"), QStringLiteral("05-title-text"));
    // The inspector edits act on the selection, which is still Memo1 after the editor closes.
    dt::typeInto(*form.inspector(), QStringLiteral("Font.Size"), QStringLiteral("14"));
    dt::typeInto(*form.inspector(), QStringLiteral("Font.Bold"), QStringLiteral("True"));
    dt::typeInto(*form.inspector(), QStringLiteral("HAlign"), QStringLiteral("haCenter"));
    dt::shot(&form, QStringLiteral("06-title"));

    // 4. The groups: a master band over Groups with the group's code dropped from the tree.
    dt::whenModal(
        [&](QWidget *w) {
            auto box = w->findChild<QComboBox *>(QStringLiteral("cbDataSet"));
            // The combo box stores dataset names as item data, so findData picks Groups regardless
            // of its position.
            box->setCurrentIndex(box->findData(QStringLiteral("Groups")));
            dt::shot(w, QStringLiteral("07-master-dataset"));
            qobject_cast<QDialog *>(w)->accept();
        },
        &form);
    form.action(QStringLiteral("aBand_TfrxMasterData"))->trigger();
    dt::settle(form);
    auto master = qobject_cast<TfrxDataBand *>(doc->find(QStringLiteral("MasterData1")));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->dataSetName(), QStringLiteral("Groups"));
    dragField(form, TfrxDesignerDataTree::Field, QStringLiteral("Groups.CODE"), bandPoint(form, QStringLiteral("MasterData1"), 2, 1));
    // A drop leaves the new text object selected, and that is the only way its generated name is
    // learned.
    const QString groupText = doc->selected()->name();
    typeText(form, groupText, QStringLiteral("Группа [Groups.\"CODE\"]"), QStringLiteral("08-group-text"));
    dt::typeInto(*form.inspector(), QStringLiteral("Width"), QStringLiteral("80"));
    dt::typeInto(*form.inspector(), QStringLiteral("Font.Bold"), QStringLiteral("True"));
    dt::shot(&form, QStringLiteral("09-master-band"));

    // 5. The students: a detail band over Students, the number and the three names side by side.
    doc->select(master);
    dt::whenModal(
        [&](QWidget *w) {
            auto box = w->findChild<QComboBox *>(QStringLiteral("cbDataSet"));
            box->setCurrentIndex(box->findData(QStringLiteral("Students")));
            qobject_cast<QDialog *>(w)->accept();
        },
        &form);
    form.action(QStringLiteral("aBand_TfrxDetailData"))->trigger();
    dt::settle(form);
    ASSERT_NE(doc->find(QStringLiteral("DetailData1")), nullptr);
    // Line# comes from the tree's system values, not from a dataset.
    dragField(form, TfrxDesignerDataTree::SystemValue, QStringLiteral("Line#"), bandPoint(form, QStringLiteral("DetailData1"), 2, 1));
    const QString number = doc->selected()->name();
    dt::typeInto(*form.inspector(), QStringLiteral("Width"), QStringLiteral("10"));
    dragField(form, TfrxDesignerDataTree::Field, QStringLiteral("Students.F"), bandPoint(form, QStringLiteral("DetailData1"), 14, 1));
    const QString f = doc->selected()->name();
    // The middle name is dropped at 0 mm while the others are at 1 mm, so AlignTops has a
    // difference to remove.
    dragField(form, TfrxDesignerDataTree::Field, QStringLiteral("Students.I"), bandPoint(form, QStringLiteral("DetailData1"), 62, 0));
    const QString i = doc->selected()->name();
    dragField(form, TfrxDesignerDataTree::Field, QStringLiteral("Students.O"), bandPoint(form, QStringLiteral("DetailData1"), 110, 1));
    const QString o = doc->selected()->name();
    // Select the three names with Ctrl and make them the same width, tops aligned.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->objectRect(doc->find(f)).center().toPoint());
    // Ctrl-click adds to the selection, and the selection keeps click order, as the next check
    // expects.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, canvas->objectRect(doc->find(i)).center().toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, canvas->objectRect(doc->find(o)).center().toPoint());
    EXPECT_EQ(doc->selectionNames(), QStringList({f, i, o}));
    // One inspector edit applies the width to all three selected objects.
    dt::typeInto(*form.inspector(), QStringLiteral("Width"), QStringLiteral("45"));
    form.action(QStringLiteral("aAlignTops"))->trigger();
    EXPECT_DOUBLE_EQ(doc->find(i)->top(), doc->find(f)->top());
    EXPECT_DOUBLE_EQ(doc->find(o)->top(), doc->find(f)->top());
    EXPECT_NEAR(doc->find(o)->width(), 45 * mm, 0.01);
    // The number is a grid step too far right: back with the arrow key.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->objectRect(doc->find(number)).center().toPoint());
    // Read after the click selects the number, so the key moves that object alone.
    const double numberLeft = doc->find(number)->left();
    QTest::keyClick(canvas, Qt::Key_Left);
    // One Left press moves it one grid step, clamped at 0. With a left of 2 mm and a grid of 4 mm,
    // the expected left is 0.
    EXPECT_NEAR(doc->find(number)->left(), qMax(0.0, numberLeft - doc->gridSize()), 0.01);
    dt::shot(&form, QStringLiteral("10-detail-band"));

    // 6. The count in the group's footer.
    doc->select(doc->find(QStringLiteral("DetailData1")));
    form.action(QStringLiteral("aBand_TfrxFooter"))->trigger();
    dt::settle(form);
    ASSERT_NE(doc->find(QStringLiteral("Footer1")), nullptr);
    form.action(QStringLiteral("aInsert_TfrxMemoView"))->trigger();
    // With the memo tool active, a single click inserts a text object of default size at that
    // point.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, bandPoint(form, QStringLiteral("Footer1"), 14, 1));
    const QString count = doc->selected()->name();
    typeText(form, count, QStringLiteral("Всего в группе: [COUNT(DetailData1)]"), QStringLiteral("11-count-text"));
    dt::typeInto(*form.inspector(), QStringLiteral("Width"), QStringLiteral("80"));
    dt::shot(&form, QStringLiteral("12-footer"));

    // Undo and redo of the last steps bring the same template back.
    const QByteArray built = report.saveToBytes();
    form.action(QStringLiteral("aUndo"))->trigger();
    form.action(QStringLiteral("aUndo"))->trigger();
    EXPECT_NE(report.saveToBytes(), built);
    form.action(QStringLiteral("aRedo"))->trigger();
    form.action(QStringLiteral("aRedo"))->trigger();
    EXPECT_EQ(report.saveToBytes(), built);

    // 7. The preview from the designer.
    bool previewed = false;
    // The preview is modal as well. Closing it ends the action's call.
    dt::whenModal(
        [&](QWidget *w) {
            previewed = qobject_cast<TfrxPreviewForm *>(w) != nullptr;
            w->resize(1100, 900);
            // Waits until the window manager has applied the size before taking the screenshot.
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->size() == QSize(1100, 900); }));
            dt::shot(w, QStringLiteral("13-preview"));
            w->close();
        },
        &form);
    form.action(QStringLiteral("aPreview"))->trigger();
    EXPECT_TRUE(previewed);

    // 8. Saved into the catalogue row.
    form.action(QStringLiteral("aSave"))->trigger();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(doc->isModified());
    dt::shot(&form, QStringLiteral("14-saved"));

    // What the registrar gets: every group with its students and their count. The list and the
    // counts it is checked against read one snapshot (other programs add groups meanwhile).
    Connection reading(Connection::Snapshot);
    TfrxReport list;
    list.showDialogs = false;
    list.setDefaultConnection(&reading.frxFIBComponents1);
    // The template is read back from the catalogue, not taken from the designer's report.
    list.loadFromBytes(c.source(id));
    ASSERT_TRUE(list.prepareReport());
    QString all;
    // All pages are joined so that a group split across pages can still be found in order.
    for (int p = 0; p < list.preparedPages()->count(); ++p)
        all += list.preparedPages()->pageText(p) + QLatin1Char('\n');
    EXPECT_TRUE(all.startsWith(QStringLiteral("Списки студентов по группам на "))) << all.left(200).toStdString();
    const qint64 inFirst = reading.scalar(QStringLiteral("select count(*) from STUDENT where GROUP_CODE = :G"), {{QStringLiteral("G"), firstGroup}}).toLongLong();
    const int at = int(all.indexOf(QStringLiteral("Группа %1").arg(firstGroup)));
    ASSERT_GE(at, 0);
    // The first footer after the first group's header is that group's own count.
    const int footerAt = int(all.indexOf(QStringLiteral("Всего в группе: "), at));
    // 16 is the length of "Всего в группе: ". One extra character is taken and trimmed, so with
    // inFirst=7 a printed 70 would fail the comparison, while a following space or newline would
    // not.
    EXPECT_EQ(all.mid(footerAt, 16 + QString::number(inFirst).size() + 1).trimmed(), QStringLiteral("Всего в группе: %1").arg(inFirst));
    const QString firstStudent =
        reading.scalar(QStringLiteral("select first 1 F from STUDENT where GROUP_CODE = :G order by F, I, O, ID"), {{QStringLiteral("G"), firstGroup}}).toString();
    // The first student by the same ordering must appear between the group's header and its
    // footer.
    EXPECT_TRUE(all.mid(at, footerAt - at).contains(firstStudent));
    const qint64 groups = reading.scalar(QStringLiteral("select count(*) from STUDENT_GROUP g where exists (select * from STUDENT s where s.GROUP_CODE = g.CODE)")).toLongLong();
    // Exactly one footer per group that has students, because kGroupsSql skips empty groups.
    EXPECT_EQ(all.count(QStringLiteral("Всего в группе: ")), groups);

    // The template is kept for the demo database when asked to.
    const QString keep = qEnvironmentVariable("KALMORA_DESIGNER_TEMPLATE");
    if (!keep.isEmpty()) {
        QFile out(keep);
        // Truncate replaces any earlier template at that path.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TfrxReport clean;
        clean.loadFromBytes(c.source(id));
        clean.setTag(0);   // the demo database gives it its own row
        out.write(clean.saveToBytes());
    }
}

TEST(DesignerCatalogue, TheDemoDatabaseHasTheDesignedGroupListInFolder5) {
    Connection c;
    // A missing row gives an invalid value, which toInt turns into 0 and fails the next check.
    const int id = c.scalar(QStringLiteral("select IBE$REPORT_ID from IBE$REPORTS where IBE$REPORT_PARENT_ID = 5 and IBE$REPORT_NAME = :N"),
                            {{QStringLiteral("N"), QStringLiteral("Списки студентов по группам")}})
                       .toInt();
    ASSERT_GT(id, 0);
    TfrxReport report;
    report.showDialogs = false;
    report.setDefaultConnection(&c.frxFIBComponents1);
    // Loaded straight from the demo's catalogue row, with no designer involved.
    report.loadFromBytes(c.source(id));
    EXPECT_TRUE(report.loadWarnings().isEmpty()) << report.loadWarnings().join("; ").toStdString();
    ASSERT_TRUE(report.prepareReport());
    const QString first = report.preparedPages()->pageText(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Списки студентов по группам на "))) << first.left(200).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Всего в группе: "))) << first.left(400).toStdString();
    // And it opens in the designer as it was saved.
    TfrxDesignerDocument doc(&report);
    EXPECT_FALSE(doc.isModified());
    // The GUI test above adds four bands: title, master, detail and footer. The count checks the
    // stored template keeps them all on its page.
    EXPECT_EQ(TfrxDesignerDocument::orderedBands(doc.currentPage()).size(), 4);
}
