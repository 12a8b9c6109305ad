// The report engine: templates, variables and expressions, registered functions, layout,
// groups and aggregates, datasets with parameters, cross-tab and dialog pages.
#include "frxcross.h"
#include "frxdialog.h"
#include "frxengine.h"
#include "frxexport.h"
#include "frxpreview.h"
#include "frxscript.h"
#include "kwQRcode.h"
#include "reportfixture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

using namespace rt;

namespace {

// Students: group code, name, amount; ordered by group.
std::unique_ptr<TfrxMemoryDataSource> students(int rows, int perGroup) {
    // Builds a three-column in-memory dataset whose rows fall into consecutive runs of perGroup
    // rows sharing one group code, so the code changes only at multiples of perGroup and the rows
    // arrive already ordered by group.
    auto ds = std::make_unique<TfrxMemoryDataSource>(QStringList{"GROUP_CODE", "FIO", "AMOUNT"});
    // Worked example: with 12 rows and perGroup 4, rows 0–3 get group number 1 padded to two
    // digits as "01", rows 4–7 get "02" and rows 8–11 get "03". The student number and the AMOUNT
    // are the row index plus one, so the amounts run 1..12 and total 78.
    for (int i = 0; i < rows; ++i)
        ds->addRow({QStringLiteral("ИС-%1").arg(i / perGroup + 1, 2, 10, QLatin1Char('0')), QStringLiteral("Студент №%1").arg(i + 1),
                    double(i + 1)});
    // Callers keep the returned pointer alive for the whole test and hand only its raw pointer to
    // registerDataSource.
    return ds;
}

}   // namespace

// ---- templates ------------------------------------------------------------------------------

TEST(ReportTemplate, SavesAndLoadsEveryPropertyAndKeepsUnknownElements) {
    // Sets every kind of stored property in one report (title, script, variables, a landscape
    // page, a query with a parameter, a formatted memo, a QR object), then checks the saved bytes,
    // a load and save that repeats them exactly, an unknown element that is kept, and a round trip
    // through a file.
    TfrxReport r;
    r.setReportTitle(QStringLiteral("Список групп"));
    r.setScriptText(QStringLiteral("function Двойное(x) { return x * 2; }"));
    // A variable's value is expression text, so a string constant keeps its quotes here and is
    // read back with the quotes still in place.
    r.setVariable(QStringLiteral("Сумма прописью"), QStringLiteral("'Сто рублей'"));
    r.setVariable(QStringLiteral("Группа_по_ведомости"), QStringLiteral("'ИС-21'"));
    auto page = rt::page(r);
    page->setOrientation(TfrxReportPage::poLandscape);
    auto q = new TfrxFIBQuery(&r);
    q->setName(QStringLiteral("Students"));
    q->setSql(QStringLiteral("select * from student\nwhere group_code = :G"));
    // The parameter's value is stored as the expression text that names the variable in angle
    // brackets; it is not evaluated when saving, since the same text comes back after loading.
    q->addParam(QStringLiteral("G"), QStringLiteral("<Группа_по_ведомости>"));
    auto data = band<TfrxMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
    data->setDataSetName(QStringLiteral("Students"));
    // The text mixes quotes, an ampersand and angle brackets, all of which the XML writer must
    // escape; the reloaded memo's text has to match it character for character.
    auto m = memo(data, QStringLiteral("Memo1"), 0, 0, 200, 18, QStringLiteral("[Students.\"FIO\"] — \"кавычки\" & <теги>"));
    m->font()->setBold(true);
    m->font()->setName(QStringLiteral("Times New Roman"));
    m->frame()->setAll(true);
    m->setHAlign(TfrxMemoView::haRight);
    m->displayFormat()->setKind(TfrxDisplayFormat::fkNumeric);
    m->displayFormat()->setFormatStr(QStringLiteral("#,##0.00"));
    m->setColor(QColor(QStringLiteral("#ffeecc")));
    auto qr = new TfrxQRcode(data);
    qr->setName(QStringLiteral("QR1"));
    qr->codeParams()->setScalePercent(200);
    qr->setDataSetName(QStringLiteral("Students"));
    qr->setDataField(QStringLiteral("FIO"));

    // These bytes are the reference: every later load and save of this template must reproduce
    // them exactly.
    const QByteArray saved = r.saveToBytes();
    EXPECT_TRUE(saved.contains("Version=\"1\""));
    // The code parameters are always stored, defaults included.
    EXPECT_TRUE(saved.contains("CodeParams.Margin=\"4\""));
    // Defaults are written as well, so a reader of the saved template sees the same margin and
    // pixel size even if the built-in defaults are changed.
    EXPECT_TRUE(saved.contains("CodeParams.PixelSize=\"3\""));

    // An element of a newer version inside a band, kept and written back.
    QByteArray withUnknown = saved;
    // Inserts the unknown element just before the master band's closing tag, so it loads as a
    // child of the band rather than of the page.
    withUnknown.replace("</TfrxMasterData>", "<TfrxChartView Name=\"Chart1\" Series=\"3\"><Point X=\"1\"/></TfrxChartView>\n</TfrxMasterData>");
    TfrxReport loaded;
    loaded.loadFromBytes(withUnknown);
    // The unknown element gives exactly one warning, which names it, and the load goes on; on save
    // the element is written back with its attributes and child unchanged.
    ASSERT_EQ(loaded.loadWarnings().size(), 1) << loaded.loadWarnings().join('\n').toStdString();
    EXPECT_TRUE(loaded.loadWarnings()[0].contains(QStringLiteral("TfrxChartView")));
    EXPECT_TRUE(loaded.saveToBytes().contains("<TfrxChartView Name=\"Chart1\" Series=\"3\">"));

    TfrxReport again;
    again.loadFromBytes(saved);
    EXPECT_TRUE(again.loadWarnings().isEmpty()) << again.loadWarnings().join('\n').toStdString();
    // Equal bytes after load and save show that reading and writing are exact inverses for every
    // property this template uses.
    EXPECT_EQ(again.saveToBytes(), saved);
    auto m2 = qobject_cast<TfrxMemoView *>(again.findComponent(QStringLiteral("Memo1")));
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->text(), m->text());
    EXPECT_TRUE(m2->font()->bold());
    EXPECT_EQ(m2->font()->name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(m2->hAlign(), TfrxMemoView::haRight);
    // setAll(true) on the frame reads back as the value 15.
    EXPECT_EQ(m2->frame()->sides(), 15);
    EXPECT_EQ(m2->displayFormat()->formatStr(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(again.variable(QStringLiteral("Сумма прописью")), QStringLiteral("'Сто рублей'"));
    EXPECT_EQ(again.scriptText(), r.scriptText());
    auto q2 = qobject_cast<TfrxFIBQuery *>(again.findComponent(QStringLiteral("Students")));
    ASSERT_NE(q2, nullptr);
    EXPECT_EQ(q2->sql(), q->sql());
    ASSERT_EQ(q2->params().size(), 1);
    EXPECT_EQ(q2->params()[0]->expression(), QStringLiteral("<Группа_по_ведомости>"));
    auto qr2 = qobject_cast<TfrxQRcode *>(again.findComponent(QStringLiteral("QR1")));
    ASSERT_NE(qr2, nullptr);
    EXPECT_EQ(qr2->codeParams()->scalePercent(), 200);
    EXPECT_EQ(qr2->dataField(), QStringLiteral("FIO"));
    EXPECT_EQ(again.reportPages()[0]->orientation(), TfrxReportPage::poLandscape);

    // Files with the .fr3 extension.
    QTemporaryDir dir;
    // A file name with non-ASCII letters checks that the path reaches the file system intact.
    const QString path = dir.filePath(QStringLiteral("Список.fr3"));
    r.saveToFile(path);
    TfrxReport fromFile;
    fromFile.loadFromFile(path);
    // A template saved to a file and read back produces the same bytes as the in-memory save.
    EXPECT_EQ(fromFile.saveToBytes(), saved);
}

// One unknown element holds tens of thousands of nested levels. The test checks that loading keeps
// all of it, that the objects after it still load, and that saving neither drops levels nor
// inflates the output.
TEST(ReportTemplate, DeepUnknownElementsSaveInTheirOwnSize) {
    // Elements of a newer version nested 40,000 deep inside a text (about 300 KB): kept whole,
    // and the saved template is about as big as the one read, saved again byte for byte.
    constexpr int depth = 40000;
    QByteArray deep;
    for (int i = 0; i < depth; ++i)
        deep += "<Part N=\"" + QByteArray::number(i % 10) + "\">";
    deep += "текст";
    for (int i = 0; i < depth; ++i)
        deep += "</Part>";
    TfrxReport r;
    auto page = rt::page(r);
    auto title = band<TfrxReportTitle>(page, QStringLiteral("Title"), 0, 20);
    memo(title, QStringLiteral("Memo1"), 0, 0, 100, 20, QStringLiteral("заголовок"));
    QByteArray source = r.saveToBytes();
    // Replaces only the opening of Memo1: Memo1 now closes right after the unknown Chart element,
    // and the rest of its original attributes turn into a second memo, Memo2. Finding Memo2 after
    // loading therefore proves the parser got past the deep element.
    source.replace("<TfrxMemoView Name=\"Memo1\"", "<TfrxMemoView Name=\"Memo1\"><Chart>" + deep + "</Chart></TfrxMemoView><TfrxMemoView Name=\"Memo2\"");
    // Makes sure the splice happened; without it, the checks below would test nothing.
    ASSERT_TRUE(source.contains("Name=\"Memo2\""));

    TfrxReport loaded;
    loaded.loadFromBytes(source);
    // The whole nested tree gives a single warning, not one per level.
    ASSERT_EQ(loaded.loadWarnings().size(), 1) << loaded.loadWarnings().join('\n').toStdString();
    EXPECT_TRUE(loaded.loadWarnings()[0].contains(QStringLiteral("Chart")));
    ASSERT_NE(loaded.findComponent(QStringLiteral("Memo2")), nullptr);
    const QByteArray saved = loaded.saveToBytes();
    // Keeps the saved size within twice the source, so rewriting the deep element may not grow
    // with its depth by more than a constant factor.
    EXPECT_LT(saved.size(), 2 * source.size()) << "saved " << saved.size() << " bytes of " << source.size();
    // Counting opening and closing tags separately shows that every level came through the save.
    EXPECT_EQ(saved.count("<Part "), depth);
    EXPECT_EQ(saved.count("</Part>"), depth);
    EXPECT_TRUE(saved.contains("текст"));

    TfrxReport again;
    again.loadFromBytes(saved);
    // A second load and save of the output reproduces it byte for byte, so the kept element is
    // stable over repeated saves.
    EXPECT_EQ(again.saveToBytes(), saved);
}

// Writes a small template, then tries to replace it with a larger one while the process's
// file-size limit is too low for it. The failed save must report an error, leave the old bytes in
// place and leave no extra file; a later save without the limit must succeed.
TEST(ReportTemplate, AFailedSaveLeavesTheFileThatWasThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ведомость.fr3"));
    TfrxReport small;
    memo(band<TfrxReportTitle>(rt::page(small), QStringLiteral("Title"), 0, 20), QStringLiteral("Memo1"), 0, 0, 100, 20,
         QStringLiteral("прежний"));
    // This file is what the failed save must leave untouched.
    small.saveToFile(path);
    // The file's expected content, matching what saveToBytes gives for the same report.
    const QByteArray before = small.saveToBytes();

    // A template bigger than the file size this process may write.
    TfrxReport big;
    auto title = band<TfrxReportTitle>(rt::page(big), QStringLiteral("Title"), 0, 20);
    // Two thousand memos make the big template several times the small one's size.
    for (int i = 0; i < 2000; ++i)
        memo(title, QStringLiteral("Memo%1").arg(i), 0, 0, 100, 20, QStringLiteral("новый текст %1").arg(i));
    // Makes sure the big template exceeds the limit set below (twice the small size), so its write
    // is cut short instead of fitting.
    ASSERT_GT(big.saveToBytes().size(), 3 * before.size());
    {
        // Keeps the current limits so they can be restored once the failing save has been tried.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By POSIX default, a write past RLIMIT_FSIZE sends SIGXFSZ, which ends the process;
        // ignoring it turns the overrun into a failed write the save has to notice.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Twice the small template's size: the small file already fits, but the big one cannot.
        limited.rlim_cur = rlim_t(2 * before.size());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        bool threw = false;
        try {
            // Must throw EfrxError, whose message says the report file could not be written.
            big.saveToFile(path);
        } catch (const EfrxError &e) {
            threw = true;
            EXPECT_TRUE(e.message().contains(QStringLiteral("Не удалось записать файл отчета"))) << e.message().toStdString();
        }
        // The limit and the signal handler are restored before the following checks, so the final
        // full save in this test runs with no limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(threw) << "a save that could not be written is reported";
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // The old file has to be byte-identical, so a partial write may never reach the target path.
    EXPECT_TRUE(after == before) << "the file holds " << after.size() << " bytes instead of its " << before.size();
    // The folder must hold only the target file, so no temporary or half-written file is left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("Ведомость.fr3")})) << "no half-written file left";

    // A folder that is not there: reported, nothing made.
    EXPECT_THROW(small.saveToFile(dir.filePath(QStringLiteral("нет/такой.fr3"))), EfrxError);
    // And a complete save replaces the file.
    big.saveToFile(path);
    // The memos are numbered 0 to 1999, so finding the last one shows that the whole big template
    // replaced the file.
    TfrxReport read;
    read.loadFromFile(path);
    EXPECT_NE(read.findComponent(QStringLiteral("Memo1999")), nullptr);
}

// Loads a template with a newer version number, an unknown attribute, an attribute whose value is
// not a number and an unknown element inside Variables. Each produces a warning while the rest
// still loads; then inputs that cannot be read at all must throw.
TEST(ReportTemplate, ReportsWhatItCannotRead) {
    TfrxReport r;
    // Version 7 is above the "1" that saveToBytes writes, which triggers the newer-version
    // warning; the variable next to Junk must still load.
    r.loadFromBytes("<?xml version=\"1.0\"?><TfrxReport Version=\"7\" Colour=\"red\"><TfrxReportPage Name=\"P\" "
                    "PaperWidth=\"wide\"/><Variables><Variable Name=\"a\" Value=\"1\"/><Junk/></Variables></TfrxReport>");
    const QString all = r.loadWarnings().join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("более новой версией"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Colour"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("PaperWidth"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Junk"))) << all.toStdString();
    EXPECT_EQ(r.variable(QStringLiteral("a")), QStringLiteral("1"));

    // An empty input, a page element that is never closed and a wrong root element name: none of
    // these can be read as a template.
    for (const char *bad : {"", "<TfrxReport><TfrxReportPage></TfrxReport>", "<Report/>"}) {
        TfrxReport b;
        // A page is added first, so the emptiness check shows that a failed load also discards
        // what the report held before.
        rt::page(b);
        EXPECT_THROW(b.loadFromBytes(bad), EfrxError) << bad;
        EXPECT_TRUE(b.pages().isEmpty()) << "a template that cannot be read leaves an empty report";
    }
}

// ---- variables and expressions --------------------------------------------------------------

TEST(ReportExpressions, VariablesQuotedBareCyrillicAndScript) {
    // Each case pairs a memo's text with the text it must print; all the memos share one report,
    // its script and its variables.
    struct Case {
        QString text;
        QString expected;
    };
    TfrxReport r;
    // The script defines a function that expressions call and a global variable; both are visible
    // to the memo expressions.
    r.setScriptText(QStringLiteral("function Двойное(x) { return x * 2; }\nvar счетчик = 0;"));
    r.setVariable(QStringLiteral("Группа"), QStringLiteral("'ИС-21'"));
    r.setVariable(QStringLiteral("Студент"), QStringLiteral("1234"));
    r.setVariable(QStringLiteral("Сумма прописью"), QStringLiteral("'Одна тысяча рублей 00 копеек'"));
    // A doubled apostrophe inside a quoted string stands for one apostrophe, so this prints as a
    // name with a single apostrophe.
    r.setVariable(QStringLiteral("Группа_по_ведомости"), QStringLiteral("'O''Brien'"));
    // Numbers print with a decimal comma: 12.5 appears as "12,5".
    r.setVariable(QStringLiteral("Дробь"), QStringLiteral("12.5"));
    // A variable can refer to another variable: 1234 * 2 prints 2468.
    r.setVariable(QStringLiteral("Удвоено"), QStringLiteral("<Студент> * 2"));
    // Backslashes inside the quoted string are kept as they are, not treated as escapes.
    r.setVariable(QStringLiteral("Путь"), QStringLiteral("'C:\\temp\\x'"));
    // Given as a QVariant rather than as expression text, the value prints unchanged, without
    // quotes.
    r.setVariable(QStringLiteral("Дата справки"), QVariant(QStringLiteral("05.03.2024")));
    const QList<Case> cases = {
        {"[Группа]", "ИС-21"},
        {"[<Группа>]", "ИС-21"},
        {"[Студент]", "1234"},
        {"[Студент + 1]", "1235"},
        {"[<Студент> + 1]", "1235"},
        {"[Сумма прописью]", "Одна тысяча рублей 00 копеек"},
        {"[<Сумма прописью>]", "Одна тысяча рублей 00 копеек"},
        {"[Группа_по_ведомости]", "O'Brien"},
        {"[Дробь]", "12,5"},
        {"[Удвоено]", "2468"},
        {"[Путь]", "C:\\temp\\x"},
        {"[Дата справки]", "05.03.2024"},
        {"[Двойное(<Студент>)]", "2468"},
        {"[Группа + ' / ' + Студент]", "ИС-21 / 1234"},
        {"[IIF(Студент > 1000, 'много', 'мало')]", "много"},
        {"[UpperCase(Группа)]", "ИС-21"},
        {"[Copy('Калмора', 2, 3)]", "алм"},
        {"[FormatFloat('#,##0.00', 1234567.891)]", "1 234 567,89"},
        {"[Студент <> 1234]", "False"},
        {"Текст без выражений", "Текст без выражений"},
        {"Группа [Группа], студент [Студент].", "Группа ИС-21, студент 1234."},
    };
    // Cases cover names with and without angle brackets, names containing spaces, arithmetic,
    // script calls, string concatenation, built-in functions, a comparison that prints "False",
    // and text mixing literals with several expressions.
    auto page = rt::page(r);
    // The title gets 30 units per case and each memo sits in its own 30-unit slot, so all of them
    // fit on one page.
    auto title = band<TfrxReportTitle>(page, QStringLiteral("Title"), 0, 30 * cases.size());
    for (int i = 0; i < cases.size(); ++i)
        memo(title, QStringLiteral("M%1").arg(i), 0, 30 * i, 600, 20, cases[i].text);
    // One prepare evaluates every case at once.
    ASSERT_TRUE(r.prepareReport());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(allTexts(r, QStringLiteral("M%1").arg(i)).join('|'), cases[i].expected) << cases[i].text.toStdString();
}

// A template's variables carry sample values for the designer. A value the program did not
// supply reaches no document: the program's report refuses to prepare and names the variables the
// run read (never those it did not read, nor the template's own formulas); while designing the
// samples are shown, and pages made with them are neither printed nor exported.
TEST(ReportVariables, SampleValuesNeverReachADocument) {
    // Six variables are declared, but the memo reads only some of them directly: Удвоено is a
    // formula built on Студент, Формула combines literals only, and Не читается appears in no
    // text.
    const QByteArray xml = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TfrxReport Name=\"frxReport1\" Version=\"1\"><Variables>"
        "<Variable Name=\"Студент\" Value=\"1001\"/><Variable Name=\"Дата справки\" Value=\"'12.12.2026'\"/>"
        "<Variable Name=\"Пусто\" Value=\"\"/><Variable Name=\"Не читается\" Value=\"5\"/>"
        "<Variable Name=\"Удвоено\" Value=\"&lt;Студент&gt; * 2\"/><Variable Name=\"Формула\" Value=\"'А' + 'Б'\"/>"
        "</Variables><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"100\">"
        "<TfrxMemoView Name=\"M\" Width=\"400\" Height=\"20\" "
        "Text=\"№ [Студент] от [Дата справки], [Удвоено], [Формула], [Пусто].\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
    // The program side: sample values are refused, and each case reloads the template before
    // supplying values.
    TfrxReport r;
    r.loadFromBytes(xml);
    // The variables whose sample values the run actually reads. Удвоено reaches Студент through
    // its formula, so only Студент counts for it, and Формула reads no other variable.
    const QStringList read{"Студент", "Дата справки", "Пусто"};
    struct Case {
        const char *what;
        QStringList supplied;   // name → value below
        QStringList refused;    // empty: prepared
    };
    // Values the program supplies, written as expression text, so string values carry their
    // quotes.
    const QMap<QString, QString> values{{"Студент", "2042"}, {"Дата справки", "'05.10.2026'"}, {"Пусто", "'—'"}};
    // Nothing supplied refuses all three; supplying two refuses only the third; supplying all
    // three lets the report prepare.
    const Case cases[] = {
        {"nothing supplied", {}, read},
        {"two supplied", {"Студент", "Дата справки"}, {"Пусто"}},
        {"every read one supplied", read, {}},
    };
    // Off means the program's run; the designer turns it on further below.
    r.allowSampleValues = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        r.loadFromBytes(xml);   // supplied values go with the template they were given to
        for (const QString &name : c.supplied)
            r.setVariable(name, values.value(name));
        for (const QString &name : read)
            EXPECT_EQ(r.variableSupplied(name), c.supplied.contains(name)) << name.toStdString();
        if (c.refused.isEmpty()) {
            ASSERT_TRUE(r.prepareReport());
            // With 2042 supplied, Удвоено is 4084, Формула joins its two letters, and Пусто prints
            // the dash it was given.
            EXPECT_EQ(allTexts(r, "M"), QStringList{"№ 2042 от 05.10.2026, 4084, АБ, —."});
            // A run with every read value supplied records no sample variables in its prepared
            // pages.
            EXPECT_TRUE(r.preparedPages()->sampleVariables.isEmpty());
            continue;
        }
        try {
            r.prepareReport();
            // Reaching this line means prepare went ahead with sample values when it had to throw.
            ADD_FAILURE() << "prepared with samples";
        } catch (const EfrxSampleValues &e) {
            // The refused names come in the order of the read list, which is the order in which
            // the memo text uses them.
            EXPECT_EQ(e.variables(), c.refused);
            for (const QString &name : c.refused)
                EXPECT_TRUE(e.message().contains("«" + name + "»")) << e.message().toStdString();
            // Variables that were not read and the template's own formulas never appear in the
            // message.
            for (const char *name : {"Не читается", "Удвоено", "Формула"})
                EXPECT_FALSE(e.message().contains(QString::fromUtf8(name))) << e.message().toStdString();
        }
    }

    // An error that a sample value led to is reported as the missing value.
    r.loadFromBytes(xml);
    // Sets the text through the Qt property system; the second name exists nowhere in the report.
    r.findComponent("M")->setProperty("Text", QStringLiteral("[Студент] [НетТакой]"));
    // While Студент still holds its sample value, the run is refused for that value rather than
    // for the unknown name.
    EXPECT_THROW(r.prepareReport(), EfrxSampleValues);
    // Once Студент is supplied, the real error comes through as an EfrxError that names the
    // unknown identifier; an EfrxSampleValues at this point would be a failure.
    r.setVariable(QStringLiteral("Студент"), QStringLiteral("7"));
    try {
        r.prepareReport();
        ADD_FAILURE() << "no error";
    } catch (const EfrxSampleValues &) {
        ADD_FAILURE() << "the student was supplied";
    } catch (const EfrxError &e) {
        EXPECT_TRUE(e.message().contains("НетТакой")) << e.message().toStdString();
    }

    // The designer's edits of the declarations keep what was supplied while it stays declared.
    QList<TfrxVariable> declared = r.variables();
    r.setVariables(declared);
    EXPECT_TRUE(r.variableSupplied(QStringLiteral("Студент")));
    // Removing Студент and adding it back with only its sample value makes it unsupplied again.
    declared.removeIf([](const TfrxVariable &v) { return v.name == QStringLiteral("Студент"); });
    r.setVariables(declared);
    declared.append({QStringLiteral("Студент"), QStringLiteral("1001")});
    r.setVariables(declared);
    EXPECT_FALSE(r.variableSupplied(QStringLiteral("Студент")));

    // Designing: the samples are shown and listed; the pages print nowhere and go to no file.
    r.loadFromBytes(xml);
    // Designing: sample values are allowed and shown.
    r.allowSampleValues = true;
    ASSERT_TRUE(r.prepareReport());
    // With samples, Удвоено is 1001 * 2 = 2002 and the empty Пусто prints nothing before the final
    // period.
    EXPECT_EQ(allTexts(r, "M"), QStringList{"№ 1001 от 12.12.2026, 2002, АБ, ."});
    // The prepared pages list exactly the variables that were read with sample values.
    EXPECT_EQ(r.preparedPages()->sampleVariables, read);
    QTemporaryDir dir;
    // No print dialog, and printing goes to a file in the temporary folder, so the existence
    // checks below can tell whether anything was written.
    r.printOptions()->setShowDialog(false);
    r.printOptions()->setPrintToFile(dir.filePath("printed.pdf"));
    try {
        // Must throw with a message that starts with the "not printed" text and names a sample
        // variable in «».
        r.print();
        ADD_FAILURE() << "printed with samples";
    } catch (const EfrxError &e) {
        EXPECT_TRUE(e.message().startsWith("Документ не напечатан")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("«Дата справки»")) << e.message().toStdString();
    }
    TfrxPDFExport pdf;
    // Both export paths refuse: exportTo with the prepared pages, and exportReport with the report
    // after a file name has been set.
    EXPECT_THROW(pdf.exportTo(*r.preparedPages(), dir.filePath("exported.pdf")), EfrxError);
    pdf.setFileName(dir.filePath("exported.pdf"));
    EXPECT_THROW(pdf.exportReport(&r), EfrxError);
    // Neither the refused print nor the refused exports may leave a file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("printed.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("exported.pdf")));
    {
        // The preview's window title marks the document as a sample, and exporting from the
        // preview is refused with its own message.
        TfrxPreviewForm preview(&r);
        EXPECT_TRUE(preview.windowTitle().contains("образец")) << preview.windowTitle().toStdString();
        try {
            preview.exportTo("Файл PDF", dir.filePath("preview.pdf"));
            ADD_FAILURE() << "exported from the preview";
        } catch (const EfrxError &e) {
            EXPECT_TRUE(e.message().startsWith("Документ не выгружен в файл")) << e.message().toStdString();
        }
    }
    // Supplied, the same report prints.
    for (const QString &name : read)
        r.setVariable(name, values.value(name));
    // With all three values supplied, preparing again clears the sample list, and both printing
    // and exporting now produce their files.
    ASSERT_TRUE(r.prepareReport());
    EXPECT_TRUE(r.preparedPages()->sampleVariables.isEmpty());
    EXPECT_TRUE(r.print());
    pdf.exportTo(*r.preparedPages(), dir.filePath("exported.pdf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("printed.pdf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("exported.pdf")));
}

// Each case uses a fresh report with the same variables and dataset; the error message must
// contain the part of the expression that failed.
TEST(ReportExpressions, ErrorsNameTheExpression) {
    struct Case {
        QString text;
        QString fragment;
    };
    const QList<Case> cases = {
        {"[НетТакой + 1]", "НетТакой"},
        {"[<Нет переменной>]", "Нет переменной"},
        {"[Students.\"NOPE\"]", "NOPE"},
        {"[1 +]", "1 +"},
        {"[Петля]", "Петля"},
    };
    for (const Case &c : cases) {
        TfrxReport r;
        // This variable refers to itself, so evaluating it must end in an error that names it.
        r.setVariable(QStringLiteral("Петля"), QStringLiteral("<Петля> + 1"));
        // Students has no NOPE field, which gives the dataset-field case its error.
        auto ds = students(2, 2);
        r.registerDataSource(QStringLiteral("Students"), ds.get());
        auto page = rt::page(r);
        memo(band<TfrxReportTitle>(page, QStringLiteral("T"), 0, 20), QStringLiteral("M"), 0, 0, 100, 20, c.text);
        try {
            r.prepareReport();
            ADD_FAILURE() << "no error for " << c.text.toStdString();
        } catch (const EfrxError &e) {
            EXPECT_TRUE(e.message().contains(c.fragment)) << e.message().toStdString();
        }
    }
}

// Formats values directly, without a report.
TEST(ReportExpressions, DisplayFormats) {
    struct Case {
        TfrxDisplayFormat::Kind kind;
        QString format;
        QVariant value;
        QString expected;
    };
    // Cases: a negative value that rounds to zero prints "0,00" with no minus sign; "%…f" and
    // "%…n" styles give fixed decimals, the latter with thousands groups; spaces group digits;
    // "mmmm" gives the month's name; "nn" is minutes, so 9:07 prints as "09:07"; a boolean format
    // lists the text for true, then the text for false.
    const QList<Case> cases = {
        {TfrxDisplayFormat::fkNumeric, "#,##0.00", 1234.5, "1 234,50"},
        {TfrxDisplayFormat::fkNumeric, "#,##0.00", -0.004, "0,00"},
        {TfrxDisplayFormat::fkNumeric, "0.##", 2.5, "2,5"},
        {TfrxDisplayFormat::fkNumeric, "%2.2f", 3.14159, "3,14"},
        {TfrxDisplayFormat::fkNumeric, "%2.2n", 1234567.0, "1 234 567,00"},
        {TfrxDisplayFormat::fkNumeric, "### ###.00", 1500.0, "1 500,00"},
        {TfrxDisplayFormat::fkDateTime, "dd.mm.yyyy", QDate(2024, 3, 5), "05.03.2024"},
        {TfrxDisplayFormat::fkDateTime, "d mmmm yyyy г.", QDate(2024, 3, 5), "5 марта 2024 г."},
        {TfrxDisplayFormat::fkDateTime, "dd.mm.yyyy hh:nn", QDateTime(QDate(2024, 12, 31), QTime(9, 7)), "31.12.2024 09:07"},
        {TfrxDisplayFormat::fkBoolean, "Да,Нет", true, "Да"},
        {TfrxDisplayFormat::fkBoolean, "Да,Нет", false, "Нет"},
    };
    for (const Case &c : cases) {
        TfrxDisplayFormat f;
        f.setKind(c.kind);
        f.setFormatStr(c.format);
        // The format string is also streamed on failure, showing which case broke.
        EXPECT_EQ(f.format(c.value), c.expected) << c.format.toStdString();
    }
}

// ---- registered functions -------------------------------------------------------------------

namespace {
// Registers four script functions that share one handler, which picks its action by the function
// name in upper case; how each function is declared decides how its arguments are converted before
// the handler sees them.
class TTestFunctions : public TfsRTTIModule {
public:
    explicit TTestFunctions(TfsScript *s) : TfsRTTIModule(s) {
        const QString cat = QStringLiteral("Функции Ферранда");
        // The handler is called with the upper-cased name of the declared function and its
        // arguments, already converted to the declared types.
        auto handler = [](const QString &name, const QVariantList &p) -> QVariant {
            if (name == u"INTEGERINWORDS")
                return QStringLiteral("%1/%2").arg(p[0].toLongLong()).arg(p[1].toBool() ? "ж" : "м");
            if (name == u"ODDDIGITS")
                return QString::number(p[0].toLongLong()).rightJustified(4, '0');
            if (name == u"FIOPADEG")
                throw EfrxError(QStringLiteral("Склонение ФИО пока не подключено"));
            if (name == u"SROK")
                return p[0].toDate().toString(QStringLiteral("yyyy-MM-dd"));
            return {};
        };
        // Each declaration is parsed for its name and parameter types; the category and
        // description are stored with the method.
        Script->AddMethod(QStringLiteral("function IntegerInWords(N: integer; Female: boolean): string;"), handler, cat,
                          QStringLiteral("Форматирует целое число прописью с учетом рода"));
        Script->AddMethod(QStringLiteral("function OddDigits(N: LongInt):string"), handler, cat,
                          QStringLiteral("Форматирует длинное целое число четным количеством символов длиной не менее 4"));
        Script->AddMethod(QStringLiteral("function FIOPadeg(FIO: string; nPadeg: LongInt):string"), handler, cat,
                          QStringLiteral("Преобразует ФИО в нужный падеж"));
        Script->AddMethod(QStringLiteral("function Srok(aDate: TDate):string"), handler, cat,
                          QStringLiteral("Вычисляет срок в годах и месяцах"));
    }
};
}   // namespace

TEST(ReportFunctions, ModulesRegisterDeclarationsAndRaiseClearErrors) {
    // The returned id is used to unregister the module at the end of the test; scripts created
    // while the module is registered have its functions.
    const int id = TfsRTTIModules::add<TTestFunctions>();
    {
        TfsScript script;
        // The lowercase lookup finds the method declared in mixed case, so name lookup ignores
        // case.
        const TfsMethodInfo *m = script.findMethod(QStringLiteral("integerinwords"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->declaration, QStringLiteral("function IntegerInWords(N: integer; Female: boolean): string;"));
        EXPECT_EQ(m->description, QStringLiteral("Форматирует целое число прописью с учетом рода"));
        EXPECT_EQ(m->category, QStringLiteral("Функции Ферранда"));
        // The parameter types are taken from the declaration in order.
        EXPECT_EQ(m->paramTypes, (QStringList{"integer", "boolean"}));
        EXPECT_TRUE(script.categories().contains(QStringLiteral("Функции Ферранда")));
        // A parameter with no type cannot be parsed, so registering it throws.
        EXPECT_THROW(script.AddMethod(QStringLiteral("function Broken(x: ): string"), {}), EfrxError);

        TfrxReport r;
        r.setVariable(QStringLiteral("Студент"), QStringLiteral("5"));
        auto title = band<TfrxReportTitle>(rt::page(r), QStringLiteral("T"), 0, 100);
        memo(title, QStringLiteral("A"), 0, 0, 300, 20, QStringLiteral("[IntegerInWords(21.4, true)]"));
        memo(title, QStringLiteral("B"), 0, 20, 300, 20, QStringLiteral("[OddDigits(<Студент>)]"));
        memo(title, QStringLiteral("C"), 0, 40, 300, 20, QStringLiteral("[Srok('01.02.2020')]"));
        // Every expression calls a registered function from a memo.
        ASSERT_TRUE(r.prepareReport());
        EXPECT_EQ(allTexts(r, "A").join(""), QStringLiteral("21/ж"));
        EXPECT_EQ(allTexts(r, "B").join(""), QStringLiteral("0005"));
        EXPECT_EQ(allTexts(r, "C").join(""), QStringLiteral("2020-02-01"));

        // Added after a successful prepare, so preparing the same report again evaluates the
        // throwing function too.
        memo(title, QStringLiteral("D"), 0, 60, 300, 20, QStringLiteral("[FIOPadeg('Иванов Иван', 2)]"));
        try {
            r.prepareReport();
            ADD_FAILURE() << "no error";
        } catch (const EfrxError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Склонение ФИО пока не подключено"))) << e.message().toStdString();
        }
    }
    // After removal, a newly created script no longer knows the function.
    TfsRTTIModules::remove(id);
    TfsScript after;
    EXPECT_EQ(after.findMethod(QStringLiteral("IntegerInWords")), nullptr);
    // The QR object is declared to scripts with its ancestor.
    TfrxReport r;
    rt::page(r);
    // An empty report is prepared once before the class table of a new script is checked.
    r.prepareReport();
    TfsScript withQr;
    // The script's class table maps the QR class to its ancestor class.
    EXPECT_EQ(withQr.classes().value(QStringLiteral("TfrxQRcode")), QStringLiteral("TfrxView"));
}

// ---- layout ---------------------------------------------------------------------------------

namespace {
// A report with one data band over S and a page footer. The rows all fall into one group (1000 per
// group), and the page's printable height is content, so the data area is content minus the footer
// height.
struct Layout {
    TfrxReport report;
    std::unique_ptr<TfrxMemoryDataSource> data;
    TfrxReportPage *page;
    TfrxMasterData *master;
    TfrxPageFooter *footer;
    // Defaults: 300 units of content and a 20-unit footer leave 280 units for the bands.
    Layout(int rows, double rowHeight, double content = 300, double footerHeight = 20) {
        data = students(rows, 1000);
        report.registerDataSource(QStringLiteral("S"), data.get());
        page = rt::page(report, content);
        footer = band<TfrxPageFooter>(page, QStringLiteral("PageFooter1"), 500, footerHeight);
        // Prints the page number, which tests read to tell the pages apart.
        memo(footer, QStringLiteral("PF"), 0, 0, 300, footerHeight, QStringLiteral("Стр. [Page#]"));
        // Band tops only order bands within the template; the footer is still printed at the
        // bottom of each page.
        master = band<TfrxMasterData>(page, QStringLiteral("MasterData1"), 100, rowHeight);
        master->setDataSetName(QStringLiteral("S"));
        memo(master, QStringLiteral("Row"), 0, 0, 300, rowHeight, QStringLiteral("[S.\"FIO\"]"));
    }
    // Every item of every page ends above its page footer.
    void checkFooterRoom() {
        // Finds the footer's top on each page as the smallest top among its items.
        for (const TfrxPreparedPage &p : report.preparedPages()->pages) {
            // A large starting value stands for "no footer seen"; if it survives the loop, the
            // page had no footer.
            double footerTop = 1e9;
            for (const TfrxPrimitive &i : p.items)
                if (i.objectName == u"PF")
                    footerTop = qMin(footerTop, i.rect.top());
            ASSERT_LT(footerTop, 1e9) << "page without its footer";
            for (const TfrxPrimitive &i : p.items)
                if (i.objectName != u"PF") {
                    // 0.01 units of tolerance absorbs rounding in the layout.
                    EXPECT_LE(i.rect.bottom(), footerTop + 0.01) << i.objectName.toStdString() << " " << i.text().toStdString();
                }
        }
    }
};
}   // namespace

// Checks the page break for rows that fit exactly or overflow by one, a growing band that is split
// or moved whole, and bands taller than a page.
TEST(ReportLayout, BandsFitExactlyOrMoveOrSplit) {
    // Content 300, footer 20: 280 for the data.
    {
        // Ten rows of 28 use exactly 280, so a band that ends right at the data area's bottom
        // still fits on the page.
        Layout l(10, 28);
        ASSERT_TRUE(l.report.prepareReport());
        EXPECT_EQ(l.report.preparedPages()->count(), 1) << "ten rows of 28 fill 280 exactly";
        l.checkFooterRoom();
    }
    {
        // An eleventh row would need 308, so it starts page 2, and the footer there prints page 2.
        Layout l(11, 28);
        ASSERT_TRUE(l.report.prepareReport());
        ASSERT_EQ(l.report.preparedPages()->count(), 2);
        EXPECT_EQ(textsOf(l.report, "Row")[0].size(), 10);
        EXPECT_EQ(textsOf(l.report, "Row")[1], QStringList{QStringLiteral("Студент №11")});
        EXPECT_EQ(textsOf(l.report, "PF")[1], QStringList{QStringLiteral("Стр. 2")});
        l.checkFooterRoom();
    }
    // A growing summary one line taller than the room left: split with AllowSplit, moved without.
    for (bool split : {true, false}) {
        // One row of 20 leaves 260 for the summary.
        Layout l(1, 20);
        auto summary = band<TfrxReportSummary>(l.page, QStringLiteral("Summary"), 300, 20);
        auto big = memo(summary, QStringLiteral("Big"), 0, 0, 300, 20, QString());
        big->setStretchMode(TfrxView::smActualHeight);
        // With no gap, the memo's height is exactly lines times line height, which makes the fit
        // count exact.
        big->setGapY(0);
        summary->setCanGrow(true);
        summary->setAllowSplit(split);
        const double lh = frxLineHeight(big->font()->qfont());
        // For example, a line height of 13 gives a fit of 20, and the text gets 21 lines.
        const int fit = int(260 / lh);   // 280 less the row
        QStringList lines;
        for (int i = 1; i <= fit + 1; ++i)
            lines.append(QStringLiteral("строка %1").arg(i));
        big->setText(lines.join('\n'));
        ASSERT_TRUE(l.report.prepareReport());
        const auto pages = textsOf(l.report, "Big");
        ASSERT_EQ(pages.size(), 2);
        // When split, page 1 holds fit lines and page 2 only the last line; when not split, the
        // memo does not appear on page 1 and the whole summary moves to page 2.
        if (split) {
            EXPECT_EQ(pages[0].join('\n').split('\n').size(), fit);
            EXPECT_EQ(pages[1].join('\n'), lines.last());
        } else {
            EXPECT_TRUE(pages[0].isEmpty());
            EXPECT_EQ(pages[1].join('\n'), lines.join('\n'));
        }
        l.checkFooterRoom();
    }
    {
        // One line more than a whole page: the last line goes on to page 2.
        Layout l(0, 20);
        // With no rows, the title has the whole 280 to itself.
        auto title = band<TfrxReportTitle>(l.page, QStringLiteral("Title"), 0, 20);
        auto big = memo(title, QStringLiteral("Big"), 0, 0, 300, 20, QString());
        big->setStretchMode(TfrxView::smActualHeight);
        title->setCanGrow(true);
        title->setAllowSplit(true);
        const double lh = frxLineHeight(big->font()->qfont());
        big->setGapY(0);
        // The lines that fit in the whole data area; one more is written so exactly one line
        // spills over.
        const int fit = int(280 / lh);
        QStringList lines;
        for (int i = 1; i <= fit + 1; ++i)
            lines.append(QStringLiteral("строка %1").arg(i));
        big->setText(lines.join('\n'));
        ASSERT_TRUE(l.report.prepareReport());
        const auto pages = textsOf(l.report, "Big");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1].join('\n'), QStringLiteral("строка %1").arg(fit + 1));
        l.checkFooterRoom();
    }
    {
        // A band taller than a page without AllowSplit is still cut, never lost or overlapping.
        Layout l(3, 20);
        // Seventy lines in a growing title without AllowSplit, together with three data rows.
        auto title = band<TfrxReportTitle>(l.page, QStringLiteral("Title"), 0, 20);
        auto big = memo(title, QStringLiteral("Big"), 0, 0, 300, 20, QString());
        big->setStretchMode(TfrxView::smActualHeight);
        title->setCanGrow(true);
        QStringList lines;
        for (int i = 1; i <= 70; ++i)
            lines.append(QStringLiteral("длинная строка %1").arg(i));
        big->setText(lines.join('\n'));
        ASSERT_TRUE(l.report.prepareReport());
        QStringList printed;
        for (const QStringList &p : textsOf(l.report, "Big"))
            for (const QString &t : p)
                printed += t.split('\n');
        // The lines printed across all pages, in order, must equal the text: nothing lost and
        // nothing repeated.
        EXPECT_EQ(printed, lines);
        EXPECT_GE(l.report.preparedPages()->count(), 3);
        EXPECT_EQ(allTexts(l.report, "Row").size(), 3);
        l.checkFooterRoom();
    }
}

// Every line fits the width and could not take the next letter (or the next word) too.
void expectWellWrapped(const QStringList &lines, const QFont &font, double width, const QString &joiner) {
    // Each line must fit the width, and each non-empty next line's first piece must not fit on the
    // end of it; otherwise the text was broken earlier than needed.
    ASSERT_FALSE(lines.isEmpty());
    for (int i = 0; i < lines.size(); ++i) {
        // 1e-6 of slack absorbs rounding in the width measurement.
        EXPECT_LE(frxTextWidth(font, lines[i]), width + 1e-6) << "line " << i;
        if (i + 1 < lines.size() && !lines[i + 1].isEmpty()) {
            // With no joiner, the piece is the next line's first letter; with a joiner, it is the
            // joiner plus the next line's first word. For example, joiner " " and next line
            // "слово5 слово6" give " слово5".
            const QString next = joiner.isEmpty() ? lines[i + 1].left(1) : joiner + lines[i + 1].section(joiner, 0, 0);
            EXPECT_GT(frxTextWidth(font, lines[i] + next), width) << "line " << i << " could take more";
        }
    }
}

TEST(ReportLayout, LongTextsWrapWhole) {
    // A pixel size of 13 scaled by frxFontScale; expectWellWrapped measures with this same font.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(qRound(13 * frxFontScale));
    const double width = 300;
    // One word of a million letters, broken by letters: nothing lost, every line full.
    QString word;
    word.reserve(1000000);
    const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщыэюяWMil1");
    for (int i = 0; i < 1000000; ++i)
        word += letters[(i * 7) % letters.size()];
    // The text holds no spaces, so with word wrap on it can only be broken between letters.
    const QStringList broken = frxWrapText(word, font, width, true);
    // Joining the lines with nothing in between must give the word back, so no letter is dropped
    // or doubled.
    EXPECT_EQ(broken.join(QString()), word);
    EXPECT_GT(broken.size(), 10000);
    expectWellWrapped(broken, font, width, QString());
    // Letters outside the basic plane stay whole.
    QString wide;
    for (int i = 0; i < 2000; ++i)
        wide += QString::fromUcs4(U"\U0001D400");
    // Each of these letters is a surrogate pair in QString; the checks below make sure no line
    // starts with a low surrogate or ends with a high one, so no pair is split.
    const QStringList wideLines = frxWrapText(wide, font, 100, true);
    EXPECT_EQ(wideLines.join(QString()), wide);
    for (const QString &l : wideLines)
        EXPECT_FALSE(l.isEmpty() || l.front().isLowSurrogate() || l.back().isHighSurrogate());
    // Many words: wrapped at spaces; a long word among them starts a line of its own.
    QStringList words;
    for (int i = 0; i < 20000; ++i)
        words.append(i % 5000 == 4999 ? QString(300, QLatin1Char('x')) : QStringLiteral("слово%1").arg(i % 97));
    const QStringList wrapped = frxWrapText(words.join(QLatin1Char(' ')), font, width, true);
    // Removing spaces from the wrapped lines and from the joined words must give the same letters,
    // so wrapping loses nothing.
    EXPECT_EQ(wrapped.join(QString()).remove(QLatin1Char(' ')), words.join(QString()));
    QStringList plain;
    for (const QString &l : wrapped)
        if (!l.startsWith(QLatin1Char('x')) && !l.endsWith(QLatin1Char('x')))
            plain.append(l);
    expectWellWrapped(plain.mid(0, 100), font, width, QStringLiteral(" "));
    // Without word wrap only line feeds break.
    EXPECT_EQ(frxWrapText(word.left(5000) + QStringLiteral("\r\nконец"), font, width, false), QStringList({word.left(5000), QStringLiteral("конец")}));

    // Through the engine: a text of 100,000 letters in a growing band goes on over pages whole.
    Layout l(0, 20);
    // A 100,000-letter memo in a growing, splittable title must run on over many pages and print
    // whole.
    auto title = band<TfrxReportTitle>(l.page, QStringLiteral("Title"), 0, 20);
    auto big = memo(title, QStringLiteral("Big"), 0, 0, 300, 20, word.left(100000));
    big->setStretchMode(TfrxView::smActualHeight);
    title->setCanGrow(true);
    title->setAllowSplit(true);
    ASSERT_TRUE(l.report.prepareReport());
    QString printed;
    for (const QStringList &p : textsOf(l.report, "Big"))
        for (const QString &t : p)
            printed += QString(t).remove(QLatin1Char('\n'));
    // Line breaks inserted by wrapping are removed before comparing with the original letters.
    EXPECT_EQ(printed, word.left(100000));
    EXPECT_GT(l.report.preparedPages()->count(), 20);
    l.checkFooterRoom();
}

TEST(ReportLayout, GroupsAtPageBoundaryAndTotals) {
    // 3 groups of 4 rows; header 20, row 20, footer 20: a group takes 120, the data area 280.
    TfrxReport r;
    // Twelve rows, four per group: three groups, with amounts 1..4, 5..8 and 9..12.
    auto ds = students(12, 4);
    r.registerDataSource(QStringLiteral("S"), ds.get());
    auto page = rt::page(r, 300);
    // The page footer's SUM has no band argument, so it totals only what is on its page.
    auto pf = band<TfrxPageFooter>(page, QStringLiteral("PageFooter1"), 900, 20);
    // TotalPages# needs the page count before the first page is final, which takes two passes.
    memo(pf, QStringLiteral("PF"), 0, 0, 300, 20, QStringLiteral("Страница [Page#] из [TotalPages#]; на странице [SUM(<S.\"AMOUNT\">)]"));
    auto gh = band<TfrxGroupHeader>(page, QStringLiteral("GroupHeader1"), 100, 20);
    // A new group starts whenever this expression's value changes from one row to the next.
    gh->setCondition(QStringLiteral("<S.\"GROUP_CODE\">"));
    gh->setKeepTogether(true);
    // The header is printed again at the top of a page that continues its group.
    gh->setReprintOnNewPage(true);
    memo(gh, QStringLiteral("GH"), 0, 0, 300, 20, QStringLiteral("Группа [S.\"GROUP_CODE\"]"));
    auto md = band<TfrxMasterData>(page, QStringLiteral("MasterData1"), 200, 20);
    md->setDataSetName(QStringLiteral("S"));
    // Line# counts rows within the current group.
    memo(md, QStringLiteral("Row"), 0, 0, 300, 20, QStringLiteral("[Line#]. [S.\"FIO\"]"));
    auto gf = band<TfrxGroupFooter>(page, QStringLiteral("GroupFooter1"), 300, 20);
    // For the first group: 4 people, 1+2+3+4 = 10, an average of 2.5 printed as "2,5", and a range
    // of 1..4.
    memo(gf, QStringLiteral("GF"), 0, 0, 400, 20,
         QStringLiteral("Итого [S.\"GROUP_CODE\"]: [COUNT(MasterData1)] чел., [SUM(<S.\"AMOUNT\">)], "
                        "ср. [AVG(<S.\"AMOUNT\">)], [MIN(<S.\"AMOUNT\">)]..[MAX(<S.\"AMOUNT\">)]"));
    auto sum = band<TfrxReportSummary>(page, QStringLiteral("Summary"), 400, 20);
    // With the band given, SUM totals every row of MasterData1 over the whole report: 1 + … + 12 =
    // 78.
    memo(sum, QStringLiteral("Total"), 0, 0, 300, 20, QStringLiteral("Всего [SUM(<S.\"AMOUNT\">, MasterData1)]"));
    ASSERT_TRUE(r.prepareReport());
    // Two passes, because of TotalPages#.
    EXPECT_EQ(r.lastPassCount(), 2);
    EXPECT_EQ(allTexts(r, "GF"), (QStringList{QStringLiteral("Итого ИС-01: 4 чел., 10, ср. 2,5, 1..4"),
                                              QStringLiteral("Итого ИС-02: 4 чел., 26, ср. 6,5, 5..8"),
                                              QStringLiteral("Итого ИС-03: 4 чел., 42, ср. 10,5, 9..12")}));
    EXPECT_EQ(allTexts(r, "Total"), QStringList{QStringLiteral("Всего 78")});
    const auto pages = textsOf(r, "PF");
    ASSERT_EQ(pages.size(), 2);
    // Groups 1 and 2 take 240; group 3's header and first row fill the page to 280, its other rows
    // go on to page 2 under the header printed again.
    EXPECT_EQ(pages[0], QStringList{QStringLiteral("Страница 1 из 2; на странице 45")});
    EXPECT_EQ(pages[1], QStringList{QStringLiteral("Страница 2 из 2; на странице 33")});
    // Student 10 is the second row of group 3, so its line number is 2.
    EXPECT_EQ(textsOf(r, "Row")[1].first(), QStringLiteral("2. Студент №10")) << "line numbers restart with each group";
    EXPECT_EQ(textsOf(r, "GH")[1], QStringList{QStringLiteral("Группа ИС-03")});
    // With KeepTogether the header is never the last thing on a page: with headers of 85 group 1
    // takes 185 and leaves 95, room for the next header (85) but not for it and a row (105).
    gh->setHeight(85);
    ASSERT_TRUE(r.prepareReport());
    // Only the first group's header may print on page 1, because the second header cannot stay
    // with its first row there.
    EXPECT_EQ(textsOf(r, "GH")[0], (QStringList{QStringLiteral("Группа ИС-01")}));
    gh->setHeight(20);

    // Group break exactly at the page end: rows of 35 put the 8th row at the bottom.
    md->setHeight(35);
    // The memo grows with the band so the row stays 35 units tall.
    md->views()[0]->setHeight(35);
    // No group footer and no KeepTogether, so only the header and rows of 35 take space.
    gf->setVisible(false);
    gh->setKeepTogether(false);
    ASSERT_TRUE(r.prepareReport());
    // Page 1: GH(20)+4*35=160, GH(20)+3*35=125 → 285 > 280, so 2 rows; the 3rd row starts page 2 with the header again.
    const auto gpages = textsOf(r, "GH");
    ASSERT_GE(gpages.size(), 2);
    EXPECT_EQ(gpages[1].first(), QStringLiteral("Группа ИС-02")) << "the group header is printed again on the new page";
    // Unlike checkFooterRoom, this takes the top of the last footer item on the page.
    for (const TfrxPreparedPage &p : r.preparedPages()->pages) {
        double footerTop = 1e9;
        for (const TfrxPrimitive &i : p.items)
            if (i.objectName == u"PF")
                footerTop = i.rect.top();
        for (const TfrxPrimitive &i : p.items)
            if (i.objectName != u"PF") {
                EXPECT_LE(i.rect.bottom(), footerTop + 0.01);
            }
    }
}

// Checks one pass without TotalPages#, a turned page's size, and that objects sit inside the
// margins.
TEST(ReportLayout, OnePassWithoutTotalPagesAndPageSettings) {
    TfrxReport r;
    auto page = rt::page(r);
    // Turned to landscape, the page reads 297 by 210 mm.
    page->setOrientation(TfrxReportPage::poLandscape);
    memo(band<TfrxReportTitle>(page, "T", 0, 20), "M", 0, 0, 200, 20, QStringLiteral("Страница [Page#], [Date]"));
    // Pins the clock so the [Date] text has a known value.
    const kalmora::test::FixedNow fixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    ASSERT_TRUE(r.prepareReport());
    // Without TotalPages# one pass is enough.
    EXPECT_EQ(r.lastPassCount(), 1);
    const TfrxPreparedPage &p = r.preparedPages()->pages[0];
    EXPECT_DOUBLE_EQ(p.widthMM, 297);
    EXPECT_DOUBLE_EQ(p.heightMM, 210);
    EXPECT_EQ(allTexts(r, "M").join(""), QStringLiteral("Страница 1, 15.03.2026"));
    // Objects sit inside the margins.
    EXPECT_NEAR(p.items[0].rect.left(), 10 * frxUnitsPerMM, 0.01);
    EXPECT_NEAR(p.items[0].rect.top(), 10 * frxUnitsPerMM, 0.01);
}

// ---- data -----------------------------------------------------------------------------------

TEST(ReportData, ParametersFromVariablesAndMasterDetail) {
    // Groups lists three codes; the third one has no people.
    TfrxMemoryDataSource groups({"CODE", "NAME"});
    groups.addRow({"ИС-21", "Информационные системы"});
    groups.addRow({"ЭК-22", "Экономика"});
    groups.addRow({"ПР-23", "Право"});
    // People are not sorted by group; each detail run keeps source order, so the first and third
    // rows print under the first group.
    TfrxMemoryDataSource people({"GROUP_CODE", "FIO"});
    people.addRow({"ИС-21", "Андреев А.А."});
    people.addRow({"ЭК-22", "Борисова Б.Б."});
    people.addRow({"ИС-21", "Васильев В.В."});
    TfrxReport r;
    r.registerDataSource("groups_src", &groups);
    r.registerDataSource("people_src", &people);
    r.setVariable(QStringLiteral("Группа"), QStringLiteral("'ЭК-22'"));
    auto g = new TfrxUserDataSet(&r);
    g->setName("Groups");
    g->setSourceName("groups_src");
    auto p = new TfrxUserDataSet(&r);
    p->setName("People");
    p->setSourceName("people_src");
    // The parameter takes the current Groups row's CODE, so People is filtered again for every
    // master row.
    p->addParam("GROUP_CODE", "<Groups.\"CODE\">");
    auto one = new TfrxUserDataSet(&r);
    one->setName("OneGroup");
    one->setSourceName("groups_src");
    // A parameter bound to a report variable selects a single group's row, whose NAME the title
    // prints.
    one->addParam("CODE", "<Группа>");
    auto page = rt::page(r);
    memo(band<TfrxReportTitle>(page, "T", 0, 20), "Chosen", 0, 0, 300, 20, QStringLiteral("[OneGroup.\"NAME\"]"));
    auto md = band<TfrxMasterData>(page, "MasterData1", 100, 20);
    md->setDataSetName("Groups");
    memo(md, "G", 0, 0, 300, 20, QStringLiteral("[Groups.\"CODE\"]"));
    auto dd = band<TfrxDetailData>(page, "DetailData1", 200, 20);
    dd->setDataSetName("People");
    memo(dd, "P", 20, 0, 300, 20, QStringLiteral("[People.\"FIO\"] ([Groups.\"CODE\"])"));
    auto df = band<TfrxFooter>(page, "Footer1", 250, 20);
    // Counts the detail rows of the current master row: 2, then 1. The third group has no detail
    // rows, so its footer is not printed.
    memo(df, "F", 20, 0, 300, 20, QStringLiteral("в группе: [COUNT(DetailData1)]"));
    ASSERT_TRUE(r.prepareReport());
    EXPECT_EQ(allTexts(r, "Chosen").join(""), QStringLiteral("Экономика"));
    EXPECT_EQ(allTexts(r, "G"), (QStringList{"ИС-21", "ЭК-22", "ПР-23"}));
    EXPECT_EQ(allTexts(r, "P"), (QStringList{"Андреев А.А. (ИС-21)", "Васильев В.В. (ИС-21)", "Борисова Б.Б. (ЭК-22)"}));
    EXPECT_EQ(allTexts(r, "F"), (QStringList{"в группе: 2", "в группе: 1"})) << "an empty detail prints no footer";
    // The last parameters passed to the source are those of the third group, which shows that its
    // empty detail was still queried.
    EXPECT_EQ(people.lastParams().value("GROUP_CODE").toString(), QStringLiteral("ПР-23"));

    // With this off, a master row whose detail is empty is left out entirely.
    md->setPrintIfDetailEmpty(false);
    ASSERT_TRUE(r.prepareReport());
    EXPECT_EQ(allTexts(r, "G"), (QStringList{"ИС-21", "ЭК-22"}));
}

namespace {
// A test connection that records the last SQL and parameters, throws for SQL containing "broken",
// and otherwise returns one row with a column N holding the parameter X.
class FailingConnection : public TfrxDatabaseConnection {
public:
    std::unique_ptr<TfrxDataSource> query(const QString &sql, const QVariantMap &params) override {
        last = sql;
        lastParams = params;
        if (sql.contains("broken"))
            throw EfrxError(QStringLiteral("Dynamic SQL Error: Table unknown BROKEN"));
        auto ds = std::make_unique<TfrxMemoryDataSource>(QStringList{"N"});
        ds->addRow({params.value("X")});
        return ds;
    }
    // Checking a query runs it like a real query.
    std::unique_ptr<TfrxDataSource> checkQuery(const QString &sql, const QVariantMap &params) override {
        return query(sql, params);
    }
    QString last;
    QVariantMap lastParams;
};
}   // namespace

TEST(ReportData, QueriesRunOnTheDefaultConnection) {
    TfrxReport r;
    auto q = new TfrxFIBQuery(&r);
    q->setName("Q");
    q->setSql("select :X as N from rdb$database");
    // Evaluated before the query runs: 7 * 10 = 70.
    q->addParam("X", "<Студент> * 10");
    r.setVariable(QStringLiteral("Студент"), QStringLiteral("7"));
    memo(band<TfrxReportTitle>(rt::page(r), "T", 0, 20), "M", 0, 0, 100, 20, "[Q.\"N\"]");
    // With no default connection set, the query cannot run and prepare throws.
    EXPECT_THROW(r.prepareReport(), EfrxError) << "no connection";
    FailingConnection c;
    r.setDefaultConnection(&c);
    ASSERT_TRUE(r.prepareReport());
    EXPECT_EQ(allTexts(r, "M").join(""), QStringLiteral("70"));
    // The parameter arrives at the connection as the number 70.
    EXPECT_EQ(c.lastParams.value("X").toLongLong(), 70);
    q->setSql("select * from broken");
    try {
        r.prepareReport();
        ADD_FAILURE();
    } catch (const EfrxError &e) {
        // The connection's own error text comes through in the report's error.
        EXPECT_TRUE(e.message().contains("Table unknown BROKEN"));
    }
}

// ---- cross-tab and dialog -------------------------------------------------------------------

TEST(ReportObjects, CrossTabSumsWithTotals) {
    // The first group appears twice in month 1, so that cell is 100 + 5 = 105.
    TfrxMemoryDataSource pays({"GRP", "MONTH", "SUM"});
    pays.addRow({"ИС-21", 1, 100.0});
    pays.addRow({"ИС-21", 2, 50.0});
    pays.addRow({"ЭК-22", 1, 30.0});
    pays.addRow({"ИС-21", 1, 5.0});
    TfrxReport r;
    r.registerDataSource("Pays", &pays);
    auto title = band<TfrxReportTitle>(rt::page(r), "T", 0, 20);
    auto x = new TfrxCrossView(title);
    x->setName("Cross1");
    x->setDataSetName("Pays");
    x->setRowField("GRP");
    x->setColumnField("MONTH");
    x->setCellField("SUM");
    x->setCornerText(QStringLiteral("Группа"));
    ASSERT_TRUE(r.prepareReport());
    // Cells are separated by tabs and rows by line feeds. Row totals are 155 and 30, column totals
    // 135 and 50, and the grand total is 185; the second group has no month-2 row, so that cell is
    // empty.
    EXPECT_EQ(r.preparedPages()->pageText(0),
              QStringLiteral("Группа\t1\t2\tИтого\nИС-21\t105\t50\t155\nЭК-22\t30\t\t30\nИтого\t135\t50\t185"));
}

TEST(ReportObjects, DialogPageAsksBeforeTheRun) {
    TfrxReport r;
    // The dialog page's controls are named, so expressions can read Edit1.Text and DateEdit1.Date.
    auto dlg = new TfrxDialogPage(&r);
    dlg->setName("DialogPage1");
    dlg->setCaption(QStringLiteral("Параметры"));
    auto edit = new TfrxEditControl(dlg);
    edit->setName("Edit1");
    edit->setText(QStringLiteral("ИС-21"));
    auto date = new TfrxDateEditControl(dlg);
    date->setName("DateEdit1");
    date->setDate(QDate(2024, 9, 1));
    date->setTop(30);
    memo(band<TfrxReportTitle>(rt::page(r), "T", 0, 20), "M", 0, 0, 400, 20,
         QStringLiteral("[<Edit1.Text>] на [FormatDateTime('dd.mm.yyyy', DateEdit1.Date)]"));
    // Saved before the run, so the load test at the end reads the template as it was built.
    const QByteArray saved = r.saveToBytes();
    int shown = 0;
    // Called with the dialog widget before the report runs; the test changes the edit's text and
    // queues accept, which runs once the dialog's event loop is going.
    r.dialogHook = [&](QWidget *w) {
        ++shown;
        auto d = qobject_cast<QDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры"));
        w->findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("ЭК-22"));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
    ASSERT_TRUE(r.prepareReport());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(allTexts(r, "M").join(""), QStringLiteral("ЭК-22 на 01.09.2024"));
    // Rejecting the dialog makes prepareReport return false rather than throw.
    r.dialogHook = [](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); };
    EXPECT_FALSE(r.prepareReport());
    // The dialog page is part of the template.
    TfrxReport loaded;
    // The dialog page and its controls load back without warnings.
    loaded.loadFromBytes(saved);
    EXPECT_TRUE(loaded.loadWarnings().isEmpty());
    ASSERT_NE(qobject_cast<TfrxEditControl *>(loaded.findComponent("Edit1")), nullptr);
}

TEST(ReportObjects, ScriptHidesBandsAndSetsValues) {
    TfrxReport r;
    auto ds = students(4, 4);
    r.registerDataSource("S", ds.get());
    // n counts rows; Set stores it in the variable Номер, and every even row hides its band, so
    // only rows 1 and 3 print.
    r.setScriptText(QStringLiteral("var n = 0;\nfunction MasterData1OnBeforePrint(band) { n++; Set('Номер', n); band.Visible = (n % 2) == 1; }"));
    auto md = band<TfrxMasterData>(rt::page(r), "MasterData1", 100, 20);
    md->setDataSetName("S");
    md->setOnBeforePrint("MasterData1OnBeforePrint");
    memo(md, "M", 0, 0, 300, 20, QStringLiteral("[Номер]: [S.\"FIO\"]"));
    ASSERT_TRUE(r.prepareReport());
    EXPECT_EQ(allTexts(r, "M"), (QStringList{"1: Студент №1", "3: Студент №3"}));
}

// For each way the template could ask to free something the report owns, the run must fail with a
// message that the script may not, and every watched object must still exist afterwards; the same
// report must then run normally again.
TEST(ReportScript, CannotFreeWhatTheReportOwns) {
    // Whatever a template's expressions and script reach: the report's objects, their parts,
    // the band handed to a handler and the engine itself. Asked to free them, they stay.
    const QStringList attempts = {
        QStringLiteral("M.destroy()"),           QStringLiteral("M.deleteLater()"),
        QStringLiteral("M.Font.destroy()"),      QStringLiteral("M.Frame.destroy()"),
        QStringLiteral("M.DisplayFormat.destroy()"), QStringLiteral("Page1.destroy()"),
        QStringLiteral("__rt.destroy()"),        QStringLiteral("Drop(M)"),
        QStringLiteral("band.destroy()"),        QStringLiteral("MasterData1.destroy()"),
        QStringLiteral("(function(){ var m = M; m.destroy(); return 1; })()"),
    };
    for (const QString &attempt : attempts) {
        SCOPED_TRACE(attempt.toStdString());
        TfrxReport r;
        auto ds = students(3, 3);
        r.registerDataSource("S", ds.get());
        // Attempts that begin with "band." go into the band's handler; all others are evaluated as
        // an expression in the Other memo.
        const bool inHandler = attempt.startsWith(QStringLiteral("band."));
        // Drop passes an object to a script function that calls destroy on it.
        r.setScriptText(QStringLiteral("function Drop(o) { o.destroy(); return 1; }\n"
                                       "function MasterData1OnBeforePrint(band) { %1; }\n")
                            .arg(inHandler ? attempt : QString()));
        auto md = band<TfrxMasterData>(rt::page(r), "MasterData1", 100, 20);
        md->setDataSetName("S");
        md->setOnBeforePrint("MasterData1OnBeforePrint");
        auto m = memo(md, "M", 0, 0, 300, 20, QStringLiteral("[S.\"FIO\"]"));
        auto other = memo(md, "Other", 300, 0, 100, 20, inHandler ? QStringLiteral("1") : QStringLiteral("[%1]").arg(attempt));
        // A QPointer turns null once its QObject is deleted, which shows whether any of them was
        // freed.
        QPointer<TfrxMemoView> memoAlive(m);
        QPointer<TfrxFont> fontAlive(m->font());
        QPointer<TfrxFrame> frameAlive(m->frame());
        QPointer<TfrxDisplayFormat> formatAlive(m->displayFormat());
        QPointer<TfrxMasterData> bandAlive(md);
        QPointer<TfrxReportPage> pageAlive(r.reportPages().value(0));
        {
            // A separate engine is used so its script engine can be made to collect garbage while
            // it is still alive.
            TfrxEngine engine(&r);
            TfrxPreparedPages pages;
            bool refused = false;
            try {
                engine.run(pages);
            } catch (const EfrxError &e) {
                // A refusal is recognised by a message that mentions destroy or says the member is
                // not a function.
                refused = e.message().contains(QStringLiteral("destroy")) || e.message().contains(QStringLiteral("not a function"));
            }
            EXPECT_TRUE(refused) << "the script is told it may not";
            engine.js().collectGarbage();
        }
        // Delivers deferred deletes, so a deleteLater requested by the script would act before the
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(memoAlive && fontAlive && frameAlive && formatAlive && bandAlive && pageAlive);
        // The report runs again as before.
        other->setText(QStringLiteral("ещё"));
        // With the script and handler cleared, the report must print all three rows again.
        r.setScriptText(QString());
        md->setOnBeforePrint(QString());
        ASSERT_TRUE(r.prepareReport());
        EXPECT_EQ(allTexts(r, "M"), (QStringList{"Студент №1", "Студент №2", "Студент №3"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(memoAlive && bandAlive);
    }
}

// Each case places an endless loop in a different kind of template code, under a 200 ms limit. The
// error must start with the interrupted-script text, mention an endless loop and say where it ran;
// the same report, mended, must then run.
TEST(ReportScript, RunawayScriptIsStoppedWithAMessage) {
    // An endless loop wherever template code runs: in an expression, in a function of the
    // script an expression calls, in a variable read by an expression, in a band's handler, in
    // the script's own statements.
    struct Case {
        const char *where;
        QString script, text, variable, handler, says;
    };
    const QString loop = QStringLiteral("function Forever() { for (;;) {} }\n");
    const QList<Case> cases = {
        {"expression", QString(), QStringLiteral("[(function(){ while (true) {} })()]"), QString(), QString(), QStringLiteral("выражения")},
        {"script function", loop, QStringLiteral("[Forever()]"), QString(), QString(), QStringLiteral("выражения")},
        {"variable", loop, QStringLiteral("[<Итог>]"), QStringLiteral("Forever()"), QString(), QStringLiteral("выражения")},
        {"handler", loop + QStringLiteral("function OnRow(band) { Forever(); }"), QStringLiteral("[S.\"FIO\"]"), QString(),
         QStringLiteral("OnRow"), QStringLiteral("OnRow")},
        {"statements", QStringLiteral("var i = 0; while (i >= 0) { i = (i + 1) % 7; }"), QStringLiteral("[S.\"FIO\"]"), QString(), QString(),
         QStringLiteral("сценарий")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        TfrxReport r;
        // A limit of 200 ms stops each loop quickly.
        r.scriptTimeLimitMs = 200;
        auto ds = students(3, 3);
        r.registerDataSource("S", ds.get());
        r.setScriptText(c.script);
        if (!c.variable.isEmpty())
            r.setVariable(QStringLiteral("Итог"), c.variable);
        auto md = band<TfrxMasterData>(rt::page(r), "MasterData1", 100, 20);
        md->setDataSetName("S");
        md->setOnBeforePrint(c.handler);
        auto m = memo(md, "M", 0, 0, 300, 20, c.text);
        try {
            r.prepareReport();
            ADD_FAILURE() << "the report ran to its end";
        } catch (const EfrxError &e) {
            // Every case shares the same opening and the endless-loop wording; c.says names the
            // place, which is an expression, the handler's name or the script's statements.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Сценарий отчета прерван"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("бесконечный цикл"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
        // Mended, the same report runs.
        r.setScriptText(QString());
        // Clears the variable that called Forever, so the mended report no longer loops.
        r.setVariables({});
        md->setOnBeforePrint(QString());
        m->setText(QStringLiteral("[S.\"FIO\"]"));
        ASSERT_TRUE(r.prepareReport());
        EXPECT_EQ(allTexts(r, "M").size(), 3);
    }
    // Without a limit nothing watches; short scripts are never stopped.
    TfrxReport r;
    // Zero turns the time watch off.
    r.scriptTimeLimitMs = 0;
    r.setScriptText(QStringLiteral("var n = 0; for (var i = 0; i < 1000; ++i) n += i;"));
    memo(band<TfrxReportTitle>(rt::page(r), "Title", 0, 20), "T", 0, 0, 300, 20, QStringLiteral("[n]"));
    ASSERT_TRUE(r.prepareReport());
    // 0 + 1 + … + 999 = 499500.
    EXPECT_EQ(allTexts(r, "T"), QStringList{"499500"});
}

// An export file gets the extension of what its filter writes: one of the filter's own is kept,
// another one typed by the user gives way, a missing one is added.
TEST(ReportExport, FileNameTakesTheExtensionOfWhatIsWritten) {
    // A wrong extension is replaced, a missing one is added, an upper-case form of the filter's
    // own extension is kept, another of the filter's own extensions is kept, and a dot in a folder
    // name is not taken for an extension.
    const struct {
        const char *path;
        const char *ext;
        const char *filter;
        const char *expected;
    } cases[] = {
        {"/tmp/Отчет.xls", ".xlsx", "Книги Excel (*.xlsx)", "/tmp/Отчет.xlsx"},
        {"/tmp/Отчет", ".xlsx", "Книги Excel (*.xlsx)", "/tmp/Отчет.xlsx"},
        {"/tmp/Отчет.XLSX", ".xlsx", "Книги Excel (*.xlsx)", "/tmp/Отчет.XLSX"},
        {"/tmp/page.htm", ".html", "Документы HTML (*.html *.htm)", "/tmp/page.htm"},
        {"/tmp/v1.2/list.txt", ".pdf", "Файлы PDF (*.pdf)", "/tmp/v1.2/list.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frxFileNameWithExt(QString::fromUtf8(c.path), QString::fromLatin1(c.ext), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.expected))
            << c.path;
    TfrxXLSExport xls;
    // The export object's own extension and filter give the same replacement as the direct call.
    EXPECT_EQ(frxFileNameWithExt(QStringLiteral("/tmp/Книга.xls"), xls.defaultExt(), xls.filter()), QStringLiteral("/tmp/Книга.xlsx"));
}
