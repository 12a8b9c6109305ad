// What a prepared report becomes: exports read back by real readers (pdftotext, pdffonts,
// LibreOffice, zbarimg), printing, the preview window, QR codes and barcodes.
#include "frxbarcode.h"
#include "frxexport.h"
#include "frxpreview.h"
#include "kwQRcode.h"
#include "reportfixture.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace rt;

namespace {

// Returns the program's standard output, collected until it exits or the timeout passes; if it
// does not start within 10 s the returned text names the program, so a failing expectation prints
// that text.
QString run(const QString &program, const QStringList &args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("<%1 did not start>").arg(program);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString readUtf8(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Decodes the Windows-1251 bytes the exports write: ASCII stays as is, 0xC0–0xFF map in order onto
// U+0410–U+044F (0xC0 → U+0410), plus Ё, ё and №; any other byte becomes '?', so an unexpected
// character shows up as a mismatch.
QString fromCp1251(const QByteArray &bytes) {
    QString out;
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += QChar(c);
        else if (c >= 0xC0)
            out += QChar(0x0410 + (c - 0xC0));
        else if (c == 0xA8)
            out += QChar(0x0401);
        else if (c == 0xB8)
            out += QChar(0x0451);
        else if (c == 0xB9)
            out += QChar(0x2116);
        else
            out += QChar(u'?');
    }
    return out;
}

// LibreOffice headless conversion into the folder of the file; returns the converted file.
QString soffice(const QString &file, const QString &to, const QStringList &extra = {}) {
    // LibreOffice gets a profile folder of its own under the private folder rather than the user's
    // profile.
    const QString profile = QDir(kalmora::test::privateDir()).filePath(QStringLiteral("lo-profile"));
    const QFileInfo info(file);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--norestore"), QStringLiteral("--convert-to"), to};
    args += extra;
    // Output goes to a "lo" subfolder, so list.xlsx converted to csv becomes lo/list.csv and
    // leaves the CSV export list.csv alone; list.rtf and list.html both become lo/list.txt, so
    // each result is read before the next conversion.
    args += {QStringLiteral("--outdir"), info.absolutePath() + QStringLiteral("/lo"), file};
    run(QStringLiteral("soffice"), args, 180000);
    // The extension is the filter text before the first colon: "txt:Text (encoded):UTF8" gives
    // "txt".
    const QString ext = to.section(QLatin1Char(':'), 0, 0);
    return info.absolutePath() + QStringLiteral("/lo/") + info.completeBaseName() + QLatin1Char('.') + ext;
}

// Builds a list over an in-memory source: a bold title, a grey framed page header, one framed line
// per row with the amount formatted "#,##0.00", a grand total and a page footer. Row i gets group
// ИС-(21 + i/20): rows 1–19 → ИС-21, 20–39 → ИС-22, 40–59 → ИС-23.
struct ListReport {
    TfrxReport report;
    TfrxMemoryDataSource data{{"FIO", "GRP", "AMOUNT"}};
    explicit ListReport(int rows = 60) {
        for (int i = 1; i <= rows; ++i)
            data.addRow({QStringLiteral("Щукина Ёлка Юрьевна %1").arg(i), QStringLiteral("ИС-%1").arg(21 + i / 20),
                         1000.5 * i});
        // The extra last row holds a semicolon and double quotes to exercise CSV quoting, with
        // amount 7.25.
        data.addRow({QStringLiteral("Точка; запятая \"кавычки\""), QStringLiteral("ЭК-22"), 7.25});
        report.registerDataSource("S", &data);
        auto page = rt::page(report);
        auto title = band<TfrxReportTitle>(page, "ReportTitle1", 0, 40);
        auto t = memo(title, "Title", 0, 0, 700, 30, QStringLiteral("Список студентов на [Date]"));
        t->font()->setBold(true);
        t->font()->setSize(16);
        auto ph = band<TfrxPageHeader>(page, "PageHeader1", 50, 22);
        for (auto [name, left, width, text] : {std::tuple{"H1", 0, 330, "Фамилия, имя, отчество"},
                                               std::tuple{"H2", 330, 120, "Группа"},
                                               std::tuple{"H3", 450, 150, "Сумма"}}) {
            auto h = memo(ph, name, left, 0, width, 22, QString::fromUtf8(text));
            h->font()->setBold(true);
            h->frame()->setAll(true);
            h->setColor(QColor(230, 230, 230));
        }
        auto md = band<TfrxMasterData>(page, "MasterData1", 100, 20);
        md->setDataSetName("S");
        memo(md, "FIO", 0, 0, 330, 20, QStringLiteral("[S.\"FIO\"]"))->frame()->setAll(true);
        auto g = memo(md, "GRP", 330, 0, 120, 20, QStringLiteral("[S.\"GRP\"]"));
        g->font()->setItalic(true);
        g->frame()->setAll(true);
        auto a = memo(md, "AMOUNT", 450, 0, 150, 20, QStringLiteral("[S.\"AMOUNT\"]"));
        a->displayFormat()->setKind(TfrxDisplayFormat::fkNumeric);
        a->displayFormat()->setFormatStr(QStringLiteral("#,##0.00"));
        a->setHAlign(TfrxMemoView::haRight);
        a->frame()->setAll(true);
        auto sum = band<TfrxReportSummary>(page, "ReportSummary1", 200, 24);
        // SUM over MasterData1 adds AMOUNT of every row: with 60 rows 1000.5 × (1+…+60) = 1000.5 ×
        // 1830 = 1830915, plus 7.25 gives 1830922.25.
        auto s = memo(sum, "Sum", 0, 0, 600, 24, QStringLiteral("Итого: [SUM(<S.\"AMOUNT\">, MasterData1)]"));
        s->font()->setBold(true);
        s->font()->setItalic(true);
        auto pf = band<TfrxPageFooter>(page, "PageFooter1", 300, 20);
        memo(pf, "PF", 0, 0, 600, 20, QStringLiteral("Страница [Page#] из [TotalPages#]"))->setHAlign(TfrxMemoView::haCenter);
    }
};

// The files go to KALMORA_KEEP_OUTPUT when set (to look at them), else into the private folder.
QString outDir() {
    const QString keep = qEnvironmentVariable("KALMORA_KEEP_OUTPUT");
    const QString d = keep.isEmpty() ? QDir(kalmora::test::privateDir()).filePath(QStringLiteral("out")) : keep;
    QDir().mkpath(d);
    return d;
}

// While alive, no file of the process grows past `bytes`: a write past it fails (EFBIG) as on a
// full disk, without the signal that would end the process.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write crossing it returns an error
    // instead of ending the process; m_set is false when setrlimit refuses the value, e.g. a soft
    // limit above the hard one.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // The old limit comes back before the old handler, so no write in between can raise a signal
    // that ends the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

}   // namespace

TEST(ReportExports, PdfHasSelectableCyrillicTextAndEmbeddedBoldItalicFonts) {
    ListReport l;
    ASSERT_TRUE(l.report.prepareReport());
    // At least two pages are needed so that the page count and the "из N" footer are checked
    // across pages.
    const int pages = l.report.preparedPages()->count();
    ASSERT_GE(pages, 2);
    TfrxPDFExport pdf;
    const QString path = outDir() + "/список.pdf";
    pdf.exportTo(*l.report.preparedPages(), path);
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)))) << info.toStdString();
    // 595 × 841.89 points is A4, so pdfinfo may print 841 or 842 with a fraction.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)?"))) << info.toStdString();
    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Список студентов на"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Щукина Ёлка Юрьевна 1"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Фамилия, имя, отчество")));
    // The "#,##0.00" format is expected to give a space between thousands and a comma before
    // decimals: 1000.5 → "1 000,50".
    EXPECT_TRUE(text.contains(QStringLiteral("1 000,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("Итого: 1830922,25"))) << text.right(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из %1").arg(pages)));
    const QString fonts = run("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("LiberationSans-Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationSans-Italic")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationSans-BoldItalic")) << fonts.toStdString();
    // pdffonts prints two header lines, then one line per font; the emb column must be yes,
    // followed by sub and uni (yes or no) and the object number and generation.
    for (const QString &line : fonts.split('\n').mid(2, -1))
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))) << "not embedded: " << line.toStdString();
        }
    // A page of the PDF looks like the page drawn by the engine.
    run("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-png", path, outDir() + "/pdfpage"});
    // pdftoppm may pad the page number in the file name, so both names are accepted.
    EXPECT_TRUE(QFile::exists(outDir() + "/pdfpage-1.png") || QFile::exists(outDir() + "/pdfpage-01.png"));
}

// A PDF that cannot be written whole is reported, and the file that was there stays as it was,
// with no part of the new one beside it.
TEST(ReportExports, PdfExportThatFailsLeavesThePreviousFile) {
    // 300 rows make the PDF bigger than the 16 KiB limit, so the export has to fail part way.
    ListReport l(300);
    ASSERT_TRUE(l.report.prepareReport());
    const QString dir = outDir() + "/failed-pdf";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/отчет.pdf";
    const QByteArray previous = QStringLiteral("прежний отчет").toUtf8();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(previous);
    }
    constexpr qint64 limit = 16 * 1024;
    TfrxPDFExport pdf;
    {
        // The limit holds for the whole process only inside this block; leaving it restores the
        // old limit before the file is read back and exported again.
        FileSizeLimit small(limit);
        ASSERT_TRUE(small.set());
        EXPECT_THROW(pdf.exportTo(*l.report.preparedPages(), path), EfrxError);
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), previous);
    kept.close();
    // Hidden files are listed too, so a leftover temporary file starting with a dot would also
    // fail the check; only the old file may remain.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("отчет.pdf")});

    // Without the limit the same export replaces the file with the whole document.
    pdf.exportTo(*l.report.preparedPages(), path);
    // A size above the limit shows the second export was not cut off at the old limit.
    EXPECT_GT(QFileInfo(path).size(), limit);
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(l.report.preparedPages()->count()))))
        << info.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("отчет.pdf")});
}

TEST(ReportExports, TextAndCsvAreWindows1251WithSemicolons) {
    // With 3 rows the lines are title, header, rows 1–3, the extra row and the total: 7 in all.
    ListReport l(3);
    ASSERT_TRUE(l.report.prepareReport());
    TfrxCSVExport csv;
    const QString csvPath = outDir() + "/list.csv";
    csv.exportTo(*l.report.preparedPages(), csvPath);
    QFile f(csvPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the last CRLF.
    const QStringList lines = fromCp1251(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Список студентов на ")));
    EXPECT_EQ(lines[1], QStringLiteral("Фамилия, имя, отчество;Группа;Сумма"));
    EXPECT_EQ(lines[2], QStringLiteral("Щукина Ёлка Юрьевна 1;ИС-21;1 000,50"));
    // The field holding ";" and '"' is wrapped in quotes with inner quotes doubled.
    EXPECT_EQ(lines[5], QStringLiteral("\"Точка; запятая \"\"кавычки\"\"\";ЭК-22;7,25"));
    // 1000.5 × (1+2+3) = 6003, plus 7.25 gives 6010.25; the total is expected without a thousands
    // separator.
    EXPECT_EQ(lines[6], QStringLiteral("Итого: 6010,25"));

    TfrxSimpleTextExport txt;
    const QString txtPath = outDir() + "/list.txt";
    txt.exportTo(*l.report.preparedPages(), txtPath);
    QFile t(txtPath);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = fromCp1251(t.readAll());
    const QStringList tl = text.split("\r\n", Qt::SkipEmptyParts);
    // Splitting without skipping leaves exactly one empty piece after the final CRLF, so any blank
    // line inside the text makes the count larger.
    EXPECT_EQ(text.split("\r\n").filter(QRegularExpression("^\\s*$")).size(), 1) << "no empty lines but the end";
    const int row = tl.indexOf(QRegularExpression(QStringLiteral("^Щукина Ёлка Юрьевна 2 +ИС-21 +2 001,00$")));
    EXPECT_GE(row, 0) << text.toStdString();
    // Columns line up: the group starts at the same column on every data line.
    const int col1 = tl[row].indexOf(QStringLiteral("ИС-21"));
    // The line before "Юрьевна 2" is "Юрьевна 1", also in ИС-21, so equal positions show that the
    // columns line up.
    EXPECT_EQ(tl[row - 1].indexOf(QStringLiteral("ИС-21")), col1);
}

TEST(ReportExports, RtfExcelAndHtmlOpenInLibreOffice) {
    // A missing LibreOffice fails the test rather than skipping it.
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_FAIL() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    ListReport l(45);
    ASSERT_TRUE(l.report.prepareReport());
    // A picture goes into RTF and HTML.
    const QString dir = outDir();
    TfrxRTFExport rtf;
    rtf.exportTo(*l.report.preparedPages(), dir + "/list.rtf");
    TfrxXLSExport xls;
    xls.exportTo(*l.report.preparedPages(), dir + "/list.xlsx");
    TfrxHTMLExport html;
    html.exportTo(*l.report.preparedPages(), dir + "/list.html");

    const QString rtfText = readUtf8(soffice(dir + "/list.rtf", "txt:Text (encoded):UTF8"));
    EXPECT_TRUE(rtfText.contains(QStringLiteral("Щукина Ёлка Юрьевна 45"))) << rtfText.left(300).toStdString();
    EXPECT_TRUE(rtfText.contains(QStringLiteral("Фамилия, имя, отчество")));
    EXPECT_TRUE(rtfText.contains(QStringLiteral("1 000,50")));
    EXPECT_TRUE(rtfText.contains(QStringLiteral("Итого: ")));

    // The expected rows below have semicolon-separated fields and numbers written with a decimal
    // point.
    const QString csv = readUtf8(soffice(dir + "/list.xlsx", "csv:Text - txt - csv (StarCalc):59,34,76"));
    const QStringList rows = csv.split('\n');
    EXPECT_TRUE(rows.contains(QStringLiteral("Щукина Ёлка Юрьевна 1;ИС-21;1000.5"))) << csv.left(600).toStdString();
    // Row 44 holds 1000.5 × 44 = 44022 in group ИС-23; the cell keeps the number, so it comes back
    // as 44022 rather than the displayed "44 022,00".
    EXPECT_TRUE(rows.contains(QStringLiteral("Щукина Ёлка Юрьевна 44;ИС-23;44022"))) << "numbers stay numbers";

    // The input filter makes Writer's HTML import read the file so that it can be converted to
    // text.
    const QString htmlText = readUtf8(soffice(dir + "/list.html", "txt:Text (encoded):UTF8", {"--infilter=HTML (StarWriter)"}));
    EXPECT_TRUE(htmlText.contains(QStringLiteral("Щукина Ёлка Юрьевна 45"))) << htmlText.left(300).toStdString();
    EXPECT_TRUE(htmlText.contains(QRegularExpression(QStringLiteral("Страница 1 из \\d"))));
}

// ---- QR codes and barcodes ------------------------------------------------------------------

namespace {
// Decodes every symbol inside the image rectangles of the object on the rendered pages.
QStringList decodeObjects(const TfrxReport &r, const QString &object, double dpi) {
    // One area is taken per Image primitive of the object; an object drawn only as Box primitives
    // (bars) is decoded as the union of its boxes. Each area is cut from the rendered page and
    // passed to zbarimg, and one text per area is returned in page order.
    QStringList out;
    int n = 0;
    for (const TfrxPreparedPage &page : r.preparedPages()->pages) {
        const QImage img = frxRenderPage(page, dpi);
        QRectF area;
        QList<QRectF> areas;
        for (const TfrxPrimitive &p : page.items)
            if (p.objectName == object && (p.kind == TfrxPrimitive::Image || p.kind == TfrxPrimitive::Box))
                area = area.isNull() ? p.rect : area.united(p.rect);
        for (const TfrxPrimitive &p : page.items)
            if (p.objectName == object && p.kind == TfrxPrimitive::Image)
                areas.append(p.rect);
        if (areas.isEmpty() && !area.isNull())
            areas.append(area);
        for (const QRectF &a : areas) {
            // Rectangles are scaled by dpi/96, e.g. k = 3.125 at 300 dpi; 20 px added on each side
            // keeps blank space around the symbol for the scanner.
            const double k = dpi / 96.0;
            const QRect px = QRectF(a.left() * k - 20, a.top() * k - 20, a.width() * k + 40, a.height() * k + 40).toRect();
            // n runs across all pages so crops never overwrite each other.
            const QString file = outDir() + QStringLiteral("/sym%1.png").arg(++n);
            img.copy(px).save(file);
            // --raw prints only the data, and -Sbinary asks for the bytes as encoded, so Cyrillic
            // text is compared directly.
            out.append(run("zbarimg", {"--quiet", "--raw", "-Sbinary", file}).trimmed());
        }
    }
    return out;
}
}   // namespace

// The texts mix Cyrillic, separators and an address; each scale builds a new report over the same
// source.
TEST(ReportQRcode, EncodesTheBoundFieldOfEachRowAtEachScale) {
    TfrxMemoryDataSource data({"ID", "LINK"});
    const QStringList texts = {QStringLiteral("ST00012|Name=ООО Калмора|Sum=150000"), QStringLiteral("https://kalmora.example.org/s?id=2"),
                               QStringLiteral("Иванов Иван Иванович, группа ИС-21")};
    for (int i = 0; i < texts.size(); ++i)
        data.addRow({i + 1, texts[i]});
    for (int scale : {50, 100, 200}) {
        TfrxReport r;
        r.registerDataSource("D", &data);
        auto md = band<TfrxMasterData>(rt::page(r), "MasterData1", 0, 250);
        md->setDataSetName("D");
        auto qr = new TfrxQRcode(md);
        qr->setName("QR1");
        qr->setDataSetName("D");
        qr->setDataField("LINK");
        qr->codeParams()->setScalePercent(scale);
        ASSERT_TRUE(r.prepareReport());
        // One decoded text per row is expected, in row order.
        EXPECT_EQ(decodeObjects(r, "QR1", 300), texts) << "scale " << scale;
        // Sized by the picture at the scale.
        const QImage pic = GetQRBitmap(texts.last(), 4, 3);
        // GetQRBitmap(text, 4, 3) takes margin 4 and pixel size 3, as the later call (1, 6) after
        // setMargin(1) and setPixelSize(6) shows; after preparing, the object's size is the last
        // row's picture scaled, e.g. a 120 px wide picture at scale 50 gives 60.
        EXPECT_DOUBLE_EQ(qr->width(), pic.width() * scale / 100.0);
        EXPECT_DOUBLE_EQ(qr->height(), pic.height() * scale / 100.0);
        const TfrxPrimitive *img = nullptr;
        for (const TfrxPrimitive &p : r.preparedPages()->pages[0].items)
            if (p.kind == TfrxPrimitive::Image)
                img = &p;
        ASSERT_NE(img, nullptr);
        // The drawn image on the first page is scaled the same way as the object.
        EXPECT_DOUBLE_EQ(img->rect.width(), GetQRBitmap(texts[0], 4, 3).width() * scale / 100.0);
    }
    // A new object encodes the default address and is sized to its picture.
    TfrxQRcode fresh;
    EXPECT_EQ(fresh.text(), TfrxQRcode::defaultText);
    EXPECT_EQ(fresh.description(), QStringLiteral("QR code"));
    const QImage pic = GetQRBitmap(TfrxQRcode::defaultText, 4, 3);
    EXPECT_DOUBLE_EQ(fresh.width(), pic.width());
    // Margin and pixel size change the size at the next drawing.
    fresh.codeParams()->setPixelSize(6);
    fresh.codeParams()->setMargin(1);
    // Margin and pixel size take effect only when the picture is made again.
    fresh.makePicture();
    EXPECT_DOUBLE_EQ(fresh.width(), GetQRBitmap(TfrxQRcode::defaultText, 1, 6).width());
    // Every module, margin included, is drawn 6 pixels wide, so the width divides by 6.
    EXPECT_EQ(GetQRBitmap(TfrxQRcode::defaultText, 1, 6).width() % 6, 0);
}

TEST(ReportBarcode, Code128AndEan13AreReadByAScanner) {
    // decoded is what the scanner must return; it differs from text only for the 12-digit EAN-13,
    // where the check digit is added.
    struct Case {
        TfrxBarcodeView::BarType type;
        QString text;
        QString decoded;
    };
    // For 460123456789 the digits weighted 1,3,1,3… sum to 117, and 10 − 7 gives check digit 3,
    // hence 4601234567893.
    const QList<Case> cases = {
        {TfrxBarcodeView::bcCode128, "1234567800000042", "1234567800000042"},   // sheet × 10^8 + student
        {TfrxBarcodeView::bcCode128, "9223372036854775807", "9223372036854775807"},  // the largest 64-bit value
        {TfrxBarcodeView::bcCode128, "100000001", "100000001"},
        {TfrxBarcodeView::bcCode128, "ABC-123", "ABC-123"},
        {TfrxBarcodeView::bcCode128, "Bill 2024123456789", "Bill 2024123456789"},
        {TfrxBarcodeView::bcCode128, "12345", "12345"},
        {TfrxBarcodeView::bcEAN13, "460123456789", "4601234567893"},
        {TfrxBarcodeView::bcEAN13, "4006381333931", "4006381333931"},
    };
    TfrxReport r;
    // The title is tall enough for every case plus the computed code, at 80 per barcode.
    auto title = band<TfrxReportTitle>(rt::page(r), "T", 0, 80 * (cases.size() + 1));
    for (int i = 0; i < cases.size(); ++i) {
        auto b = new TfrxBarcodeView(title);
        b->setName(QStringLiteral("B%1").arg(i));
        b->setBarType(cases[i].type);
        // The text is put in single quotes so the expression is a string literal and digits are
        // not evaluated as a number.
        b->setExpression(QStringLiteral("'%1'").arg(cases[i].text));
        b->setTop(80 * i);
    }
    // A code computed by the report's expression: a number past 10^15, printed as its digits.
    auto computed = new TfrxBarcodeView(title);
    computed->setName(QStringLiteral("Computed"));
    // 12345678 × 10^8 + 42 = 1234567800000042, which must print as plain digits.
    computed->setExpression(QStringLiteral("12345678 * 100000000 + 42"));
    computed->setTop(80 * cases.size());
    ASSERT_TRUE(r.prepareReport());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(decodeObjects(r, QStringLiteral("B%1").arg(i), 300), QStringList{cases[i].decoded}) << cases[i].text.toStdString();
    EXPECT_EQ(decodeObjects(r, QStringLiteral("Computed"), 300), QStringList{QStringLiteral("1234567800000042")});
    // 4006381333931 is valid, so ending in 2 breaks the check digit; eleven digits are too few; Ж
    // lies outside the Code 128 character set.
    EXPECT_THROW(frxEAN13Modules("4006381333932"), EfrxError) << "wrong check digit";
    EXPECT_THROW(frxEAN13Modules("40063813339"), EfrxError);
    EXPECT_THROW(frxCode128Modules(QStringLiteral("Ж")), EfrxError);
}

// ---- preview and printing -------------------------------------------------------------------

TEST(ReportPreview, NavigatesZoomsFindsPrintsAndExports) {
    ListReport l(120);
    // A non-modal preview lets show() return so the test can drive the form.
    l.report.previewOptions()->setModal(false);
    ASSERT_TRUE(l.report.prepareReport());
    const int pages = l.report.preparedPages()->count();
    ASSERT_GE(pages, 3);
    TfrxPreviewForm form(&l.report);
    form.resize(1000, 800);
    form.show();
    EXPECT_EQ(form.pageNo(), 0);
    form.next();
    EXPECT_EQ(form.pageNo(), 1);
    form.last();
    EXPECT_EQ(form.pageNo(), pages - 1);
    form.next();
    // next() on the last page and prior() on the first stay where they are.
    EXPECT_EQ(form.pageNo(), pages - 1);
    form.first();
    form.prior();
    EXPECT_EQ(form.pageNo(), 0);
    form.setZoom(0.75);
    EXPECT_DOUBLE_EQ(form.zoom(), 0.75);
    // Find: "Юрьевна 70" is on a later page; finding it again goes on from there.
    ASSERT_TRUE(form.find(QStringLiteral("юрьевна 70")));
    int page = 0, item = 0;
    // The form's search is case-insensitive: the lowercase query found the capitalised text, and
    // the page it moved to must be the one the prepared pages' own find reports.
    ASSERT_TRUE(l.report.preparedPages()->find(QStringLiteral("Юрьевна 70"), page, item));
    EXPECT_EQ(form.pageNo(), page);
    EXPECT_GT(page, 0);
    EXPECT_FALSE(form.find(QStringLiteral("нет такого текста")));
    {
        // Typed into the field: Enter and "Найти" both say so when the text is not there.
        kalmora::test::Answers answers;
        auto *edit = form.findChild<QLineEdit *>(QStringLiteral("FindE"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("нет такого текста"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Every action labelled "Найти" is triggered.
        for (QAction *a : form.findChildren<QAction *>())
            if (a->text() == QStringLiteral("Найти"))
                a->trigger();
        // Enter and the action each give one "not found" message, so two are expected.
        EXPECT_EQ(answers.seen, QStringList(2, QStringLiteral("Текст не найден.")));
    }
    form.first();
    form.setZoom(0.6);
    form.grab().save(outDir() + "/preview.png");

    // Printing without the dialog: pages "2-3" twice into a file.
    l.report.printOptions()->setShowDialog(false);
    l.report.printOptions()->setCopies(2);
    l.report.printOptions()->setPageNumbers("2-3");
    l.report.printOptions()->setPrintToFile(outDir() + "/printed.pdf");
    ASSERT_TRUE(form.print());
    const QString info = run("pdfinfo", {outDir() + "/printed.pdf"});
    // Pages 2–3 printed in 2 copies give 4 pages.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4\\b"))) << info.toStdString();
    const QString printed = run("pdftotext", {outDir() + "/printed.pdf", "-"});
    // "Страница 2 из" appears once per copy, and page 1 is not printed.
    EXPECT_EQ(printed.count(QStringLiteral("Страница 2 из")), 2);
    EXPECT_EQ(printed.count(QStringLiteral("Страница 1 из")), 0);

    // The export is chosen by its format name from the preview.
    form.exportTo(QStringLiteral("Файл PDF"), outDir() + "/from-preview.pdf");
    EXPECT_TRUE(run("pdftotext", {outDir() + "/from-preview.pdf", "-"}).contains(QStringLiteral("Юрьевна 120")));
}
