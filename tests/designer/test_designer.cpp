// The report designer without a database: its settings, the editing commands with undo and
// redo, the property editor and the data tree, offscreen.
#include "designerfixture.h"
#include "frxDesigner.h"
#include "frxDesignerCanvas.h"
#include "frxDesignerDataTree.h"
#include "frxDesignerDocument.h"
#include "frxDesignerInspector.h"
#include "frxbarcode.h"
#include "frxdata.h"
#include "frxscript.h"
#include "kwQRcode.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Model units in one millimetre. Widths such as 60 * mm and the expected Left of a typed "15,5"
// (15.5 * mm) convert through it, so the inspector shows and takes millimetres while objects store
// these units.
const double mm = frxUnitsPerMM;

// Serialises the whole template. Two equal strings mean identical templates, which is how the
// undo, redo and failed-command tests prove that nothing else moved.
QString xml(const TfrxReport &r) { return QString::fromUtf8(r.saveToBytes()); }

// People of two groups, as the program would register them.
struct People {
    // An in-memory source with the columns GROUP_CODE, F and SUMMA. F is the field the QR code and
    // data tree tests bind and drop.
    TfrxMemoryDataSource source{{QStringLiteral("GROUP_CODE"), QStringLiteral("F"), QStringLiteral("SUMMA")}};
    // Adds three rows, two in one group and one in another. The tests expect their values in
    // exactly this addRow order, one per printed row.
    People() {
        source.addRow({QStringLiteral("ИС-21"), QStringLiteral("Андреев"), 1500.5});
        source.addRow({QStringLiteral("ИС-21"), QStringLiteral("Борисова"), 200});
        source.addRow({QStringLiteral("ЭК-11"), QStringLiteral("Васильев"), 0});
    }
};

// A module of report functions, registered as the program registers its own.
class TestFunctions : public TfsRTTIModule {
public:
    // Registers a single function, Hello, under a category with a description. The data tree test
    // finds both of them. The lambda prepends a greeting to its first argument; p.value(0) gives
    // an empty string when no argument is passed.
    explicit TestFunctions(TfsScript *s) : TfsRTTIModule(s) {
        s->AddMethod(QStringLiteral("function Hello(name: String): String"),
                     [](const QString &, const QVariantList &p) { return QStringLiteral("Привет, ") + p.value(0).toString(); },
                     QStringLiteral("Функции проверки"), QStringLiteral("Приветствует по имени"));
    }
};

}   // namespace

// ---- settings -------------------------------------------------------------------------------------

TEST(DesignerSettings, DefaultsOfTheDataModuleComponent) {
    // Constructing the component makes it the current designer, as the next line checks. The rest
    // of the test reads its defaults.
    TfrxDesigner frxDesigner1;
    EXPECT_EQ(TfrxDesigner::current(), &frxDesigner1);
    EXPECT_EQ(frxDesigner1.scriptLanguage(), QStringLiteral("PascalScript"));
    EXPECT_EQ(frxDesigner1.defaultFont().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(frxDesigner1.defaultFont().pointSizeF(), 10);
    // Drawn with a font of the same metrics that has Cyrillic letters.
    EXPECT_EQ(frxDesigner1.drawingFamily(), QStringLiteral("Liberation Sans"));
    // Checks that the family actually resolves on this machine, not just that the name is
    // returned. If the font is missing, QFontInfo reports a substitute and the message names the
    // package.
    EXPECT_TRUE(QFontInfo(QFont(frxDesigner1.drawingFamily())).family() == QStringLiteral("Liberation Sans"))
        << "fonts-liberation is installed";
    EXPECT_EQ(frxDesigner1.templateExt(), QStringLiteral("fr3"));
    EXPECT_EQ(frxDesigner1.fileFilter(), QStringLiteral("Файлы отчетов (*.fr3)"));
    EXPECT_FALSE(frxDesigner1.restrictions());

    // A new report gets an A4 portrait page with 10 mm margins, and a new text Arial 10.
    TfrxReport report;
    // The document takes its defaults from frxDesigner1. newReport then applies the page size,
    // orientation and margins checked below.
    TfrxDesignerDocument doc(&report, &frxDesigner1);
    doc.newReport();
    TfrxReportPage *page = doc.currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->paperWidth(), 210);
    EXPECT_DOUBLE_EQ(page->paperHeight(), 297);
    EXPECT_EQ(page->orientation(), TfrxReportPage::poPortrait);
    for (double m : {page->leftMargin(), page->topMargin(), page->rightMargin(), page->bottomMargin()})
        EXPECT_DOUBLE_EQ(m, 10);
    // addBand and insertObject return names, and find maps a name back to the object. The empty
    // rect {} leaves the size to the object's defaults.
    const QString band = doc.addBand(QStringLiteral("TfrxReportTitle"));
    auto memo = qobject_cast<TfrxMemoView *>(doc.find(doc.insertObject(QStringLiteral("TfrxMemoView"), qobject_cast<TfrxBand *>(doc.find(band)), {})));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->font()->name(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(memo->font()->size(), 10);

    // Other settings reach new pages and texts the same way.
    frxDesigner1.setDefaultFontName(QStringLiteral("Times New Roman"));
    frxDesigner1.setDefaultFontSize(12);
    frxDesigner1.setDefaultOrientation(TfrxReportPage::poLandscape);
    frxDesigner1.setDefaultLeftMargin(25);
    doc.addPage();
    EXPECT_EQ(doc.currentPage()->orientation(), TfrxReportPage::poLandscape);
    EXPECT_DOUBLE_EQ(doc.currentPage()->leftMargin(), 25);
    doc.addBand(QStringLiteral("TfrxMasterData"));
    auto memo2 = qobject_cast<TfrxMemoView *>(
        doc.find(doc.insertObject(QStringLiteral("TfrxMemoView"), TfrxDesignerDocument::orderedBands(doc.currentPage()).first(), {})));
    EXPECT_EQ(memo2->font()->name(), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(memo2->font()->size(), 12);
    // The drawing family follows the default font name: Times New Roman is drawn with the serif
    // font of the same metrics, as Arial was with the sans one.
    EXPECT_EQ(frxDesigner1.drawingFamily(), QStringLiteral("Liberation Serif"));
}

TEST(DesignerSettings, DesignReportOpensModallyWithTheCurrentSettings) {
    TfrxReport report;
    TfrxDesigner frxDesigner1;
    bool saw = false;
    // The hook receives the form before its modal loop runs. The zero-delay single shot fires
    // inside that loop and closes the form, so DesignReport returns; without it the test would
    // block.
    frxDesigner1.formHook = [&](TfrxDesignerForm *form) {
        saw = true;
        EXPECT_EQ(form->document()->report(), &report);
        QTimer::singleShot(0, form, [form] {
            EXPECT_TRUE(form->isModal());
            form->close();
        });
    };
    // Returns only after the hook's timer has closed the form.
    DesignReport(&report, nullptr);
    EXPECT_TRUE(saw);
    // The report got the page a new template needs; nothing else changed.
    EXPECT_EQ(report.reportPages().size(), 1);
}

// ---- commands with undo and redo ---------------------------------------------------------------------

TEST(DesignerCommands, UndoAndRedoOfASequenceReturnToIdenticalTemplates) {
    People people;
    TfrxReport report;
    report.registerDataSource(QStringLiteral("People"), &people.source);
    TfrxDesignerDocument doc(&report);
    // Holds the XML before any command. Each step appends one state, so states.size() - 1 must
    // equal the undo count checked later, which means every command pushes exactly one undo entry.
    QStringList states = {xml(report)};
    // Runs one command and requires that it changes the template. A command that did nothing would
    // leave states out of step with the undo stack.
    auto step = [&](const std::function<void()> &f) {
        f();
        const QString now = xml(report);
        EXPECT_NE(now, states.last()) << "each command changes the template";
        states.append(now);
    };
    QString title, master, memo, qr, footer;
    step([&] { title = doc.addBand(QStringLiteral("TfrxReportTitle")); });
    step([&] { memo = doc.insertObject(QStringLiteral("TfrxMemoView"), qobject_cast<TfrxBand *>(doc.find(title)), QRectF(10, 5, 200, 20)); });
    step([&] { doc.setText(doc.find(memo), QStringLiteral("Список группы [<Группа>]")); });
    step([&] { doc.setSelectionProperty(QStringLiteral("Font.Bold"), true); });
    step([&] { doc.setSelectionProperty(QStringLiteral("HAlign"), QStringLiteral("haCenter")); });
    // Acts on the selection, so it relies on the memo inserted in step 2 still being selected. The
    // same holds for the property steps just before it.
    step([&] { doc.moveSelection(doc.gridSize(), 0); });
    step([&] { doc.resizeSelection(0, doc.gridSize()); });
    step([&] { doc.addVariable(QStringLiteral("Группа"), QStringLiteral("'ИС-21'")); });
    step([&] { master = doc.addBand(QStringLiteral("TfrxMasterData"), QStringLiteral("People")); });
    step([&] { doc.insertText(qobject_cast<TfrxBand *>(doc.find(master)), QPointF(0, 0), QStringLiteral("[People.\"F\"]")); });
    step([&] { qr = doc.insertObject(QStringLiteral("TfrxQRcode"), qobject_cast<TfrxBand *>(doc.find(master)), QRectF(300, 0, 0, 0)); });
    step([&] { doc.setSelectionProperty(QStringLiteral("CodeParams.PixelSize"), 2); });
    step([&] { doc.setSelectionProperty(QStringLiteral("DataField"), QStringLiteral("F")); });
    // Paste selects what it pasted, as the alignment test checks, so the following deleteSelection
    // removes the pasted copy and not the original.
    step([&] { doc.paste(doc.copySelection()); });
    step([&] { doc.deleteSelection(); });
    step([&] { footer = doc.addBand(QStringLiteral("TfrxFooter")); });
    step([&] { doc.insertText(qobject_cast<TfrxBand *>(doc.find(footer)), QPointF(0, 0), QStringLiteral("Всего: [COUNT(MasterData1)]")); });
    step([&] { doc.setBandHeight(qobject_cast<TfrxBand *>(doc.find(footer)), 40); });
    step([&] { doc.moveBand(qobject_cast<TfrxBand *>(doc.find(footer)), -1); });
    step([&] { doc.renameVariable(QStringLiteral("Группа"), QStringLiteral("Шифр")); });
    step([&] { doc.setPageMargins(doc.currentPage(), 15, 10, 10, 10); });
    // Selection and band insertion count as one step. The undo count check only holds if selecting
    // pushes no undo entry.
    step([&] {
        doc.selectNames({memo});
        doc.addBand(QStringLiteral("TfrxPageFooter"));
    });
    step([&] { doc.addPage(); });

    // There are 23 steps, so states has 24 entries. The undo loop below runs i from 22 down to 0,
    // comparing after each undo.
    QUndoStack *undo = doc.undoStack();
    ASSERT_EQ(undo->count(), states.size() - 1);
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        undo->undo();
        ASSERT_EQ(xml(report), states[i]) << "after undoing step " << i + 1;
    }
    // With every command undone the document reports itself unmodified, so the modified flag
    // follows the undo stack's position rather than a simple "was edited" flag.
    EXPECT_FALSE(doc.isModified());
    for (int i = 1; i < states.size(); ++i) {
        undo->redo();
        ASSERT_EQ(xml(report), states[i]) << "after redoing step " << i;
    }
    // Undone half way, the report runs as it did then.
    while (undo->index() > 10)
        undo->undo();
    // Keeps prepareReport from stopping for dialogs. The other tests that prepare reports set this
    // too.
    report.showDialogs = false;
    ASSERT_TRUE(report.prepareReport());
    EXPECT_EQ(report.preparedPages()->pageText(0).count(QStringLiteral("Список группы ИС-21")), 1);
}

TEST(DesignerCommands, AFailedCommandLeavesTheTemplateAndTheUndoStackAsTheyWere) {
    TfrxReport report;
    TfrxDesignerDocument doc(&report);
    doc.addBand(QStringLiteral("TfrxMasterData"));
    doc.addVariable(QStringLiteral("Год"), QStringLiteral("2024"));
    const QString before = xml(report);
    // The template and the undo count are captured once. Every failing case must leave both
    // exactly as they are here, whatever it tried.
    const int steps = doc.undoStack()->count();
    // Each lambda makes a command reject its input. A variable name taken in another case; a
    // dataset name that starts with a digit, one equal to a band's name, and a blank query. A
    // non-band class added as a band, and a band class inserted as an object. Renaming to a name
    // in use, a non-numeric height, margins of 150 and 100 on the two sides, and removing page 0.
    const QList<std::function<void()>> failing = {
        [&] { doc.addVariable(QStringLiteral("год"), QStringLiteral("1")); },                       // taken, any case
        [&] { doc.addDataSet(QStringLiteral("1Bad"), QStringLiteral("select 1 from rdb$database"), {}); },
        [&] { doc.addDataSet(QStringLiteral("MasterData1"), QStringLiteral("select 1 from rdb$database"), {}); },
        [&] { doc.addDataSet(QStringLiteral("Q"), QStringLiteral("  "), {}); },
        [&] { doc.addBand(QStringLiteral("TfrxMemoView")); },
        [&] { doc.insertObject(QStringLiteral("TfrxMasterData"), TfrxDesignerDocument::orderedBands(doc.currentPage()).first(), {}); },
        [&] { doc.setProperty({doc.find(QStringLiteral("MasterData1"))}, QStringLiteral("Name"), QStringLiteral("Page1")); },
        [&] { doc.setProperty({doc.find(QStringLiteral("MasterData1"))}, QStringLiteral("Height"), QStringLiteral("высокий")); },
        [&] { doc.setPageMargins(doc.currentPage(), 150, 10, 100, 10); },
        [&] { doc.removePage(0); },
    };
    // Each case must throw EfrxError and leave both the XML and the undo count unchanged. So a
    // command validates before it pushes anything.
    for (int i = 0; i < failing.size(); ++i) {
        EXPECT_THROW(failing[i](), EfrxError) << "case " << i;
        EXPECT_EQ(xml(report), before) << "case " << i;
        EXPECT_EQ(doc.undoStack()->count(), steps) << "case " << i;
    }
}

TEST(DesignerCommands, BandsGoWhereTheirKindPrintsAndReorder) {
    TfrxReport report;
    report.showDialogs = false;
    TfrxDesignerDocument doc(&report);
    // Data bands get two rows so they print twice. Every band gets a 60 mm text holding its own
    // name, so the printed texts show which band printed where. The new band is the selection when
    // the text goes in.
    auto add = [&](const QString &cls) {
        const QString name = doc.addBand(cls);
        auto band = qobject_cast<TfrxBand *>(doc.find(name));
        if (auto data = qobject_cast<TfrxDataBand *>(band))
            data->setRowCount(2);
        doc.insertText(band, QPointF(0, 0), name, 60 * mm);
        return name;
    };
    // Bands are added out of print order on purpose. orderedBands must sort them by kind, not by
    // insertion.
    const QString master = add(QStringLiteral("TfrxMasterData"));
    add(QStringLiteral("TfrxPageFooter"));
    add(QStringLiteral("TfrxReportTitle"));
    add(QStringLiteral("TfrxPageHeader"));
    add(QStringLiteral("TfrxReportSummary"));
    doc.selectNames({master});
    // With the master band selected, a header is placed above it and a footer below it.
    add(QStringLiteral("TfrxHeader"));   // above the selected data band
    doc.selectNames({master});
    const QString footer = add(QStringLiteral("TfrxFooter"));   // below it
    QStringList order;
    for (TfrxBand *b : TfrxDesignerDocument::orderedBands(doc.currentPage()))
        order.append(b->name());
    EXPECT_EQ(order, QStringList({"ReportTitle1", "PageHeader1", "Header1", "MasterData1", "Footer1", "ReportSummary1", "PageFooter1"}));
    // The places the designer draws follow the same order without overlapping.
    const auto places = TfrxDesignerDocument::bandPlaces(doc.currentPage());
    // Each band's caption starts at or below the previous band's bottom (its top plus its height),
    // so drawn places never overlap.
    for (int i = 1; i < places.size(); ++i)
        EXPECT_GE(places[i].captionTop, places[i - 1].top + places[i - 1].band->height());
    // The engine prints them in that order.
    ASSERT_TRUE(report.prepareReport());
    // Collects the text items of the first prepared page in print order.
    auto printed = [&] {
        QStringList texts;
        for (const TfrxPrimitive &p : report.preparedPages()->pages[0].items)
            if (p.kind == TfrxPrimitive::Text)
                texts.append(p.text());
        return texts;
    };
    // MasterData1 appears twice because of its row count of 2.
    EXPECT_EQ(printed(), QStringList({"ReportTitle1", "PageHeader1", "Header1", "MasterData1", "MasterData1", "Footer1", "ReportSummary1", "PageFooter1"}));
    // A second master band below the footer, then moved up above the first one: it prints first.
    doc.selectNames({footer});
    const QString second = add(QStringLiteral("TfrxMasterData"));
    ASSERT_TRUE(report.prepareReport());
    // The new band, MasterData2, sits below the footer and after it in print. mid(3, 5) skips the
    // title, page header and header.
    EXPECT_EQ(printed().mid(3, 5), QStringList({"MasterData1", "MasterData1", "Footer1", "MasterData2", "MasterData2"}));
    // The order is RT, PH, H1, MD1, F1, MD2, RS, PF, so moving MD2 by -3 takes it from index 5 to
    // 2, above Header1. The title is already first, so moving it up returns false.
    ASSERT_TRUE(doc.moveBand(qobject_cast<TfrxBand *>(doc.find(second)), -3));
    EXPECT_FALSE(doc.moveBand(qobject_cast<TfrxBand *>(doc.find(QStringLiteral("ReportTitle1"))), -1));
    ASSERT_TRUE(report.prepareReport());
    EXPECT_EQ(printed().mid(2, 6), QStringList({"MasterData2", "MasterData2", "Header1", "MasterData1", "MasterData1", "Footer1"}));
    // Deleting a band deletes its objects.
    doc.selectNames({QStringLiteral("Header1")});
    // Texts were named in add order: Memo5 belongs to the summary and Memo6 to Header1. Deleting
    // the band removes Memo6 but not Memo5.
    doc.deleteSelection();
    EXPECT_EQ(doc.find(QStringLiteral("Header1")), nullptr);
    EXPECT_EQ(doc.find(QStringLiteral("Memo6")), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("Memo5")), nullptr);
}

TEST(DesignerCommands, MovingResizingAligningCopyingAndPasting) {
    TfrxReport report;
    TfrxDesignerDocument doc(&report);
    // Without snapping, the coordinates below stay exactly as given, so the expected rectangles
    // can be compared with ==.
    doc.setSnapToGrid(false);
    auto title = qobject_cast<TfrxBand *>(doc.find(doc.addBand(QStringLiteral("TfrxReportTitle"))));
    auto data = qobject_cast<TfrxBand *>(doc.find(doc.addBand(QStringLiteral("TfrxMasterData"))));
    auto a = doc.find(doc.insertObject(QStringLiteral("TfrxMemoView"), title, QRectF(10, 5, 100, 20)));
    auto b = doc.find(doc.insertObject(QStringLiteral("TfrxMemoView"), title, QRectF(150, 10, 60, 10)));
    auto c = doc.find(doc.insertObject(QStringLiteral("TfrxShapeView"), title, QRectF(300, 2, 40, 30)));
    auto qr = doc.find(doc.insertObject(QStringLiteral("TfrxQRcode"), data, QRectF(0, 0, 0, 0)));

    struct Case {
        TfrxDesignerDocument::Alignment how;
        QList<QRectF> expected;   // a, b, c after the alignment of [a, b, c]
    };
    // The first object, a (10, 5, 100, 20), is the reference. AlignRights puts every right edge at
    // 110, so b's left is 50 and c's is 70. AlignBottoms would put c's top at 25 - 30 = -5, and
    // the expected 0 keeps it at the band top. HCenters centres on 60. SpaceHorizontally spreads
    // 330 of span minus 200 of widths into two gaps of 65, so b starts at 110 + 65 = 175.
    const QList<Case> cases = {
        {TfrxDesignerDocument::AlignLefts, {{10, 5, 100, 20}, {10, 10, 60, 10}, {10, 2, 40, 30}}},
        {TfrxDesignerDocument::AlignRights, {{10, 5, 100, 20}, {50, 10, 60, 10}, {70, 2, 40, 30}}},
        {TfrxDesignerDocument::AlignTops, {{10, 5, 100, 20}, {150, 5, 60, 10}, {300, 5, 40, 30}}},
        {TfrxDesignerDocument::AlignBottoms, {{10, 5, 100, 20}, {150, 15, 60, 10}, {300, 0, 40, 30}}},
        {TfrxDesignerDocument::AlignHCenters, {{10, 5, 100, 20}, {30, 10, 60, 10}, {40, 2, 40, 30}}},
        {TfrxDesignerDocument::AlignVCenters, {{10, 5, 100, 20}, {150, 10, 60, 10}, {300, 0, 40, 30}}},
        {TfrxDesignerDocument::SameWidth, {{10, 5, 100, 20}, {150, 10, 100, 10}, {300, 2, 100, 30}}},
        {TfrxDesignerDocument::SameHeight, {{10, 5, 100, 20}, {150, 10, 60, 20}, {300, 2, 40, 20}}},
        {TfrxDesignerDocument::SpaceHorizontally, {{10, 5, 100, 20}, {175, 10, 60, 10}, {300, 2, 40, 30}}},
    };
    for (const Case &k : cases) {
        doc.select(QList<TfrxComponent *>{a, b, c});
        doc.align(k.how);
        const QList<TfrxComponent *> objs = {a, b, c};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(QRectF(objs[i]->left(), objs[i]->top(), objs[i]->width(), objs[i]->height()), k.expected[i])
                << "alignment " << int(k.how) << ", object " << i;
        // Each alignment is undone before the next case. The objects are then looked up again by
        // name rather than reusing the earlier pointers.
        doc.undoStack()->undo();
        a = doc.find(QStringLiteral("Memo1"));
        b = doc.find(QStringLiteral("Memo2"));
        c = doc.find(QStringLiteral("Shape1"));
    }

    // The arrow keys of the surface move by the grid step; with Shift they resize.
    TfrxDesignerCanvas canvas(&doc);
    doc.select(a);
    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Down);
    a = doc.find(QStringLiteral("Memo1"));
    EXPECT_NEAR(a->left(), 10 + doc.gridSize(), 0.01);
    EXPECT_NEAR(a->top(), 5 + doc.gridSize(), 0.01);
    QTest::keyClick(&canvas, Qt::Key_Left, Qt::ShiftModifier);
    a = doc.find(QStringLiteral("Memo1"));
    EXPECT_NEAR(a->width(), 100 - doc.gridSize(), 0.01);
    // Control moves by one unit instead of a grid step, so the left goes from 10 + grid to 9 +
    // grid.
    QTest::keyClick(&canvas, Qt::Key_Left, Qt::ControlModifier);   // one unit
    a = doc.find(QStringLiteral("Memo1"));
    EXPECT_NEAR(a->left(), 9 + doc.gridSize(), 0.01);

    // A QR code's size follows its code: resizing leaves it, the code's parameters change it.
    qr = doc.find(QStringLiteral("QRcode1"));
    const double w = qr->width();
    doc.select(qr);
    // The width stays fixed under a resize because the QR code's size comes from its parameters.
    // Doubling ScalePercent to 200 doubles it.
    doc.resizeSelection(50, 50);
    EXPECT_DOUBLE_EQ(doc.find(QStringLiteral("QRcode1"))->width(), w);
    doc.setSelectionProperty(QStringLiteral("CodeParams.ScalePercent"), 200);
    EXPECT_DOUBLE_EQ(doc.find(QStringLiteral("QRcode1"))->width(), 2 * w);

    // Copy and paste: new names, a grid step aside; cut and paste keeps the names.
    doc.selectNames({QStringLiteral("Memo1"), QStringLiteral("Shape1")});
    // Pasted copies take the next free names, land a grid step to the right and become the
    // selection.
    const QStringList pasted = doc.paste(doc.copySelection());
    EXPECT_EQ(pasted, QStringList({"Memo3", "Shape2"}));
    EXPECT_EQ(doc.selectionNames(), pasted);
    EXPECT_NEAR(doc.find(QStringLiteral("Memo3"))->left(), doc.find(QStringLiteral("Memo1"))->left() + doc.gridSize(), 0.01);
    doc.selectNames({QStringLiteral("Memo2")});
    // Copy then delete acts as a cut. Because Memo2 is free again, pasting into MasterData1 keeps
    // the name and the left of 150.
    const QByteArray cut = doc.copySelection();
    doc.deleteSelection();
    EXPECT_EQ(doc.find(QStringLiteral("Memo2")), nullptr);
    EXPECT_EQ(doc.paste(cut, qobject_cast<TfrxBand *>(doc.find(QStringLiteral("MasterData1")))), QStringList({"Memo2"}));
    EXPECT_EQ(doc.find(QStringLiteral("Memo2"))->parent(), doc.find(QStringLiteral("MasterData1")));
    EXPECT_DOUBLE_EQ(doc.find(QStringLiteral("Memo2"))->left(), 150);

    // Moved onto another band, an object goes into it and keeps its place on the page.
    const auto placeTop = [&](const QString &band) {
        for (const TfrxBandPlace &p : TfrxDesignerDocument::bandPlaces(doc.currentPage()))
            if (p.band->name() == band)
                return p.top;
        return -1.0;
    };
    doc.selectNames({QStringLiteral("Shape1")});
    const double pageY = placeTop(QStringLiteral("ReportTitle1")) + doc.find(QStringLiteral("Shape1"))->top();
    // Moving by (0, 0) onto another band re-parents the object. Its page position is kept unless
    // that lies above the new band's top; there it is held at the top. Shape1 sits in the title,
    // above the master, so it lands at the master's top.
    doc.moveSelection(0, 0, qobject_cast<TfrxBand *>(doc.find(QStringLiteral("MasterData1"))));
    TfrxComponent *moved = doc.find(QStringLiteral("Shape1"));
    EXPECT_EQ(moved->parent(), doc.find(QStringLiteral("MasterData1")));
    EXPECT_NEAR(placeTop(QStringLiteral("MasterData1")) + moved->top(), qMax(pageY, placeTop(QStringLiteral("MasterData1"))), 0.01);
}

TEST(DesignerCommands, RenamingADataSetOrAVariableRenamesWhatUsesIt) {
    TfrxReport report;
    TfrxDesignerDocument doc(&report);
    doc.addVariable(QStringLiteral("Группа"), QStringLiteral("'ИС-21'"));
    // The parameter G reads the variable, and the Students query reads a field of Groups. Both are
    // expressions that the renames below must rewrite.
    doc.addDataSet(QStringLiteral("Groups"), QStringLiteral("select CODE from STUDENT_GROUP where CODE = :G"), {{QStringLiteral("G"), QStringLiteral("<Группа>")}});
    doc.addDataSet(QStringLiteral("Students"), QStringLiteral("select F from STUDENT where GROUP_CODE = :CODE"),
                   {{QStringLiteral("CODE"), QStringLiteral("<Groups.\"CODE\">")}});
    auto master = qobject_cast<TfrxBand *>(doc.find(doc.addBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Groups"))));
    const QString memo = doc.insertText(master, {0, 0}, QStringLiteral("[Groups.\"CODE\"] / [<Группа>] / [<Groups.CODE>]"));
    doc.selectNames({memo});
    // Binds the memo to Groups and then clears the binding, leaving it unbound. Only its text
    // still mentions Groups.
    doc.setSelectionProperty(QStringLiteral("DataSet"), QStringLiteral("Groups"));
    doc.setSelectionProperty(QStringLiteral("DataSet"), QString());

    // The rename reaches the band's dataset name and the Students parameter. In the memo only the
    // expression inside angle brackets changes; the bracketed [Groups."CODE"] stays. The new query
    // has no :G, so Grp ends with no parameters.
    doc.changeDataSet(QStringLiteral("Groups"), QStringLiteral("Grp"), QStringLiteral("select CODE from STUDENT_GROUP"), {});
    EXPECT_EQ(qobject_cast<TfrxDataBand *>(master = qobject_cast<TfrxBand *>(doc.find(QStringLiteral("MasterData1"))))->dataSetName(), QStringLiteral("Grp"));
    auto students = qobject_cast<TfrxFIBQuery *>(doc.find(QStringLiteral("Students")));
    ASSERT_EQ(students->params().size(), 1);
    EXPECT_EQ(students->params().first()->expression(), QStringLiteral("<Grp.\"CODE\">"));
    EXPECT_EQ(qobject_cast<TfrxMemoView *>(doc.find(memo))->text(), QStringLiteral("[Groups.\"CODE\"] / [<Группа>] / [<Grp.CODE>]"));
    EXPECT_TRUE(qobject_cast<TfrxFIBQuery *>(doc.find(QStringLiteral("Grp")))->params().isEmpty());

    doc.renameVariable(QStringLiteral("Группа"), QStringLiteral("Шифр"));
    EXPECT_FALSE(report.hasVariable(QStringLiteral("Группа")));
    EXPECT_EQ(report.variable(QStringLiteral("Шифр")), QStringLiteral("'ИС-21'"));
    EXPECT_EQ(qobject_cast<TfrxMemoView *>(doc.find(memo))->text(), QStringLiteral("[Groups.\"CODE\"] / [<Шифр>] / [<Grp.CODE>]"));
    doc.setVariableExpression(QStringLiteral("Шифр"), QStringLiteral("'ЭК-11'"));
    EXPECT_EQ(report.variable(QStringLiteral("Шифр")), QStringLiteral("'ЭК-11'"));
    doc.removeVariable(QStringLiteral("Шифр"));
    EXPECT_TRUE(report.variables().isEmpty());
    EXPECT_EQ(TfrxDesignerDocument::sqlParams(QStringLiteral("select ':X' from T where A = :A and B = :b -- :C\n and A <> :a /* :D */")),
              QStringList({"A", "b"}));
}

// ---- widgets --------------------------------------------------------------------------------------------


TEST(DesignerWidgets, PropertyEditorOnAQRcodeBoundToAField) {
    People people;
    TfrxReport report;
    report.showDialogs = false;
    report.registerDataSource(QStringLiteral("People"), &people.source);
    TfrxDesigner settings;
    TfrxDesignerForm form(&report, &settings);
    form.askOnClose = false;
    form.show();
    TfrxDesignerDocument *doc = form.document();
    auto band = qobject_cast<TfrxBand *>(doc->find(doc->addBand(QStringLiteral("TfrxMasterData"), QStringLiteral("People"))));
    doc->setBandHeight(band, 150);
    const QString qr = doc->insertObject(QStringLiteral("TfrxQRcode"), band, QRectF(20, 0, 0, 0));
    // The inspector follows the selection from the event loop. settle waits until it shows the QR
    // code just inserted and selected.
    dt::settle(form);
    TfrxDesignerInspector &inspector = *form.inspector();
    const QStringList paths = inspector.paths();
    for (const char *p : {"Text", "CodeParams", "CodeParams.Margin", "CodeParams.PixelSize", "CodeParams.ScalePercent", "DataSet",
                          "DataField", "Frame.Left", "Left", "Width"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(p))) << p;
    EXPECT_EQ(inspector.valueText(QStringLiteral("CodeParams.Margin")), QStringLiteral("4"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("CodeParams.PixelSize")), QStringLiteral("3"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("CodeParams.ScalePercent")), QStringLiteral("100"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("Text")), TfrxQRcode::defaultText);
    // Width is read-only here because the code determines the size.
    EXPECT_FALSE(inspector.item(QStringLiteral("Width"))->flags() & Qt::ItemIsEditable) << "the size follows the code";
    EXPECT_EQ(inspector.objectBox()->currentData().toString(), qr);

    const double w = doc->find(qr)->width();
    // The width is proportional to PixelSize times ScalePercent / 100. Going from 3 to 6 doubles
    // it, and then 6 at 50% gives 3 again, which is the original width w.
    dt::typeInto(inspector, QStringLiteral("CodeParams.PixelSize"), QStringLiteral("6"));
    EXPECT_EQ(qobject_cast<TfrxQRcode *>(doc->find(qr))->codeParams()->pixelSize(), 6);
    EXPECT_DOUBLE_EQ(doc->find(qr)->width(), 2 * w);
    EXPECT_EQ(inspector.valueText(QStringLiteral("CodeParams.PixelSize")), QStringLiteral("6"));
    dt::typeInto(inspector, QStringLiteral("CodeParams.ScalePercent"), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(doc->find(qr)->width(), w);
    // Typed with a comma decimal separator and in millimetres. The object stores 15.5 * mm, and
    // the inspector shows "15,5" back.
    dt::typeInto(inspector, QStringLiteral("Left"), QStringLiteral("15,5"));
    EXPECT_NEAR(doc->find(qr)->left(), 15.5 * mm, 0.01);
    EXPECT_EQ(inspector.valueText(QStringLiteral("Left")), QStringLiteral("15,5"));

    // Binding: the dataset from the report's datasets, the field from that dataset's fields.
    dt::typeInto(inspector, QStringLiteral("DataSet"), QStringLiteral("people"));
    dt::typeInto(inspector, QStringLiteral("DataField"), QStringLiteral("F"));
    auto code = qobject_cast<TfrxQRcode *>(doc->find(qr));
    EXPECT_TRUE(code->isDataBound());
    ASSERT_TRUE(report.prepareReport());
    QStringList values;
    // Each printed QR code carries its row's value of F, one image per row of the source.
    for (const TfrxPrimitive &p : report.preparedPages()->pages[0].items)
        if (p.kind == TfrxPrimitive::Image)
            values.append(p.value.toString());
    EXPECT_EQ(values, QStringList({"Андреев", "Борисова", "Васильев"}));

    // Each edit is one undo step.
    const int steps = doc->undoStack()->count();
    form.action(QStringLiteral("aUndo"))->trigger();
    form.action(QStringLiteral("aUndo"))->trigger();
    dt::settle(form);
    EXPECT_EQ(doc->undoStack()->index(), steps - 2);
    EXPECT_FALSE(qobject_cast<TfrxQRcode *>(doc->find(qr))->isDataBound());
    EXPECT_EQ(inspector.valueText(QStringLiteral("DataSet")), QString());
    dt::shot(&form, QStringLiteral("widgets-qrcode"));
}

TEST(DesignerWidgets, PropertyEditorOnTextsWithAnExpression) {
    TfrxReport report;
    report.showDialogs = false;
    TfrxDesignerForm form(&report, nullptr);
    form.askOnClose = false;
    form.show();
    TfrxDesignerDocument *doc = form.document();
    doc->addVariable(QStringLiteral("Сумма"), QStringLiteral("1500.5"));
    auto band = qobject_cast<TfrxBand *>(doc->find(doc->addBand(QStringLiteral("TfrxReportTitle"))));
    const QString a = doc->insertText(band, {0, 0}, QStringLiteral("Итого: [<Сумма>]"), 80 * mm);
    const QString b = doc->insertText(band, {200, 0}, QStringLiteral("Всего"));
    doc->selectNames({a});
    dt::settle(form);
    TfrxDesignerInspector &inspector = *form.inspector();
    EXPECT_EQ(inspector.valueText(QStringLiteral("Text")), QStringLiteral("Итого: [<Сумма>]"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("Font.Name")), QStringLiteral("Arial"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("Font.Size")), QStringLiteral("10"));
    EXPECT_EQ(inspector.valueText(QStringLiteral("HAlign")), QStringLiteral("haLeft"));

    // Each typeInto waits for the editor to close and the inspector to settle, so the next edit
    // sees the updated object.
    dt::typeInto(inspector, QStringLiteral("Text"), QStringLiteral("Итого: [FormatFloat('#,##0.00', <Сумма>)] руб."));
    dt::typeInto(inspector, QStringLiteral("Font.Size"), QStringLiteral("12"));
    dt::typeInto(inspector, QStringLiteral("Font.Bold"), QStringLiteral("True"));
    dt::typeInto(inspector, QStringLiteral("HAlign"), QStringLiteral("haRight"));
    dt::typeInto(inspector, QStringLiteral("Frame.Bottom"), QStringLiteral("True"));
    auto memo = qobject_cast<TfrxMemoView *>(doc->find(a));
    EXPECT_EQ(memo->text(), QStringLiteral("Итого: [FormatFloat('#,##0.00', <Сумма>)] руб."));
    EXPECT_DOUBLE_EQ(memo->font()->size(), 12);
    EXPECT_TRUE(memo->font()->bold());
    EXPECT_EQ(memo->hAlign(), TfrxMemoView::haRight);
    EXPECT_TRUE(memo->frame()->bottom());
    ASSERT_TRUE(report.prepareReport());
    // FormatFloat formats the variable 1500.5 with grouping and two decimals. The check reads the
    // page text rather than the memo.
    EXPECT_TRUE(report.preparedPages()->pageText(0).contains(QStringLiteral("Итого: 1 500,50 руб."))) << report.preparedPages()->pageText(0).toStdString();

    // Two texts: what they share, blank where they differ; a change reaches both.
    doc->selectNames({a, b});
    dt::settle(form);
    EXPECT_EQ(inspector.valueText(QStringLiteral("Text")), QString());
    EXPECT_EQ(inspector.valueText(QStringLiteral("Top")), QStringLiteral("0"));
    EXPECT_FALSE(inspector.item(QStringLiteral("Name"))->flags() & Qt::ItemIsEditable);
    dt::typeInto(inspector, QStringLiteral("Font.Italic"), QStringLiteral("True"));
    EXPECT_TRUE(qobject_cast<TfrxMemoView *>(doc->find(a))->font()->italic());
    EXPECT_TRUE(qobject_cast<TfrxMemoView *>(doc->find(b))->font()->italic());
    // A text and a QR code share only what both have.
    const QString qr = doc->insertObject(QStringLiteral("TfrxQRcode"), band, QRectF(400, 0, 0, 0));
    doc->selectNames({a, qr});
    dt::settle(form);
    EXPECT_TRUE(inspector.paths().contains(QStringLiteral("Frame.Left")));
    EXPECT_FALSE(inspector.paths().contains(QStringLiteral("Font.Name")));
    EXPECT_FALSE(inspector.paths().contains(QStringLiteral("CodeParams.Margin")));
    EXPECT_TRUE(inspector.paths().contains(QStringLiteral("Text")));   // both have a Text
    // Nothing selected: the page.
    doc->clearSelection();
    dt::settle(form);
    EXPECT_EQ(inspector.valueText(QStringLiteral("PaperWidth")), QStringLiteral("210"));
    dt::typeInto(inspector, QStringLiteral("Orientation"), QStringLiteral("poLandscape"));
    EXPECT_EQ(doc->currentPage()->orientation(), TfrxReportPage::poLandscape);
    dt::shot(&form, QStringLiteral("widgets-text"));
}

TEST(DesignerWidgets, DataTreeListsDataVariablesSystemValuesAndFunctionsAndDropsThem) {
    // Registers the function module for this test only. The returned id is used to remove it at
    // the end so other tests do not see Hello.
    const int module = TfsRTTIModules::add<TestFunctions>();
    People people;
    TfrxReport report;
    report.showDialogs = false;
    report.registerDataSource(QStringLiteral("People"), &people.source);
    // A dataset named Students over the registered source People. The tree lists it with the
    // source's fields, and the master band below is bound to it.
    auto uds = new TfrxUserDataSet(&report);
    uds->setName(QStringLiteral("Students"));
    uds->setSourceName(QStringLiteral("People"));
    TfrxDesignerForm form(&report, nullptr);
    form.askOnClose = false;
    form.show();
    TfrxDesignerDocument *doc = form.document();
    doc->addVariable(QStringLiteral("Группа"), QStringLiteral("'ИС-21'"));
    dt::settle(form);
    TfrxDesignerDataTree &tree = *form.dataTree();

    // Datasets with their fields, dragged as the expression that reads them.
    ASSERT_NE(tree.find(TfrxDesignerDataTree::DataSet, QStringLiteral("Students")), nullptr);
    QTreeWidgetItem *field = tree.find(TfrxDesignerDataTree::Field, QStringLiteral("Students.F"));
    ASSERT_NE(field, nullptr);
    // insertText gives the expression an item inserts: a bracketed field reference for fields and
    // <name> in brackets for variables.
    EXPECT_EQ(TfrxDesignerDataTree::insertText(field), QStringLiteral("[Students.\"F\"]"));
    EXPECT_NE(tree.find(TfrxDesignerDataTree::Field, QStringLiteral("people.SUMMA")), nullptr);
    // Variables, system values.
    QTreeWidgetItem *var = tree.find(TfrxDesignerDataTree::Variable, QStringLiteral("Группа"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(TfrxDesignerDataTree::insertText(var), QStringLiteral("[<Группа>]"));
    EXPECT_EQ(var->text(0), QStringLiteral("Группа = 'ИС-21'"));
    for (const char *s : {"Date", "Time", "Page#", "TotalPages#", "Line#"})
        EXPECT_NE(tree.find(TfrxDesignerDataTree::SystemValue, QString::fromLatin1(s)), nullptr) << s;
    // Functions by category, with their declaration and description.
    QTreeWidgetItem *cat = tree.find(TfrxDesignerDataTree::Category, QStringLiteral("Функции проверки"));
    ASSERT_NE(cat, nullptr);
    ASSERT_EQ(cat->childCount(), 1);
    // The description of the current item combines the declaration and the description given when
    // the function was registered, separated by a newline.
    tree.tree()->setCurrentItem(cat->child(0));
    EXPECT_EQ(tree.description(), QStringLiteral("function Hello(name: String): String\nПриветствует по имени"));
    QTreeWidgetItem *std = tree.find(TfrxDesignerDataTree::Category, QStringLiteral("Строковые"));
    ASSERT_NE(std, nullptr);
    bool upper = false;
    for (int i = 0; i < std->childCount(); ++i)
        upper = upper || std->child(i)->text(0) == u"UpperCase";
    EXPECT_TRUE(upper);

    // Dropped on a band: a new text; dropped on a text: added to it.
    auto band = qobject_cast<TfrxBand *>(doc->find(doc->addBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Students"))));
    dt::settle(form);
    TfrxDesignerCanvas *canvas = form.canvas();
    // The tree was built anew with the change: its items are found again.
    field = tree.find(TfrxDesignerDataTree::Field, QStringLiteral("Students.F"));
    cat = tree.find(TfrxDesignerDataTree::Category, QStringLiteral("Функции проверки"));
    ASSERT_TRUE(field && cat);
    const QPointF onBand = canvas->bandRect(band).topLeft() + QPointF(40, 4);
    // Builds the drag data as the tree itself would, then sends enter, move and drop to the canvas
    // synchronously. Enter and move must be accepted, or a real drag would never reach the drop.
    auto drop = [&](QTreeWidgetItem *item, const QPointF &at) {
        std::unique_ptr<QMimeData> mime(tree.tree()->model()->mimeData({tree.tree()->indexFromItem(item)}));
        EXPECT_TRUE(mime && mime->hasText());
        // As a drag does: it enters the surface, moves over it and is dropped.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent e(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
        dt::settle(form);
    };
    // A field dropped on a band creates a new text in that band holding the field's expression,
    // and the new text becomes the selection.
    drop(field, onBand);
    auto memo = qobject_cast<TfrxMemoView *>(doc->selected());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text(), QStringLiteral("[Students.\"F\"]"));
    EXPECT_EQ(memo->parent(), band);
    const QString name = memo->name();
    cat = tree.find(TfrxDesignerDataTree::Category, QStringLiteral("Функции проверки"));
    // A function dropped on an existing text is appended to its text as a call with empty
    // parentheses.
    drop(cat->child(0), canvas->objectRect(memo).center());
    EXPECT_EQ(qobject_cast<TfrxMemoView *>(doc->find(name))->text(), QStringLiteral("[Students.\"F\"][Hello()]"));
    doc->setText(doc->find(name), QStringLiteral("[Hello(<Students.\"F\">)] из [<Группа>]"));
    ASSERT_TRUE(report.prepareReport());
    // Lines are joined with spaces before matching, in case the text wraps. The greeting comes
    // from the test module's Hello applied to the second row's field, and the variable supplies
    // the group.
    EXPECT_TRUE(report.preparedPages()->pageText(0).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(QStringLiteral("Привет, Борисова из ИС-21")))
        << report.preparedPages()->pageText(0).toStdString();
    dt::shot(&form, QStringLiteral("widgets-datatree"));
    // Unregisters the module added at the start, so the function list returns to what it was
    // before the test.
    TfsRTTIModules::remove(module);
}
