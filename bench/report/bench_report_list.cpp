// A 10,000-row list report (two text columns, one number, a group every 50 rows with its
// totals, a grand total, page footers): time to prepare and to export PDF, peak memory, pages
// per second. Baselines from the same run: the same rows formatted and drawn into a PDF by a
// plain loop with QPainter (no engine), i.e. what the engine adds over drawing itself.
#include "frxclass.h"
#include "frxdata.h"
#include "frxexport.h"
#include "frxprepared.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include <cstdio>

namespace {
// Processor time of the process: on a shared machine it moves far less than wall time.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TfrxMemoView *memo(TfrxBand *b, const char *name, double left, double width, const QString &text) {
    auto m = new TfrxMemoView(b);
    m->setName(QString::fromLatin1(name));
    m->setLeft(left);
    m->setWidth(width);
    m->setHeight(b->height());
    m->setText(text);
    return m;
}
// The baseline, in functions of their own so that a profiler can count them apart.
QStringList plainLines(const TfrxMemoryDataSource &data, int rows) {
    TfrxDisplayFormat fmt;
    fmt.setKind(TfrxDisplayFormat::fkNumeric);
    fmt.setFormatStr("#,##0.00");
    QStringList lines;
    lines.reserve(rows);
    for (int i = 0; i < rows; ++i)
        lines.append(data.value(i, 0).toString() + "  " + data.value(i, 1).toString() + "  " + fmt.format(data.value(i, 2)));
    return lines;
}

void plainPdf(const QString &path, const QStringList &lines, int pages) {
    const int rows = int(lines.size());
    QPdfWriter w(path);
    w.setResolution(600);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF());
    QPainter p(&w);
    p.scale(600 / 96.0, 600 / 96.0);
    QFont f("Liberation Sans");
    f.setPixelSize(13);
    p.setFont(f);
    const int perPage = rows / qMax(1, pages) + 1;
    for (int i = 0; i < rows; ++i) {
        if (i > 0 && i % perPage == 0)
            w.newPage();
        p.drawText(QPointF(40, 40 + (i % perPage) * 18), lines[i]);
    }
}
}   // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    // "list" as the second argument: the list report alone (for profilers).
    const bool listOnly = argc > 2 && QByteArray(argv[2]) == "list";
    TfrxMemoryDataSource data({"GRP", "FIO", "AMOUNT"});
    for (int i = 0; i < rows; ++i)
        data.addRow({QStringLiteral("Группа %1").arg(i / 50 + 1, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Студентова Анна Петровна %1").arg(i + 1), 1000.0 + i * 0.5});
    TfrxReport report;
    report.registerDataSource("S", &data);
    auto page = new TfrxReportPage(&report);
    auto gh = new TfrxGroupHeader(page);
    gh->setName("GroupHeader1");
    gh->setTop(10);
    gh->setHeight(20);
    gh->setCondition("<S.\"GRP\">");
    memo(gh, "GH", 0, 400, "[S.\"GRP\"]")->font()->setBold(true);
    auto md = new TfrxMasterData(page);
    md->setName("MasterData1");
    md->setTop(40);
    md->setHeight(18);
    md->setDataSetName("S");
    memo(md, "C1", 0, 120, "[S.\"GRP\"]");
    memo(md, "C2", 120, 330, "[S.\"FIO\"]");
    auto amount = memo(md, "C3", 450, 150, "[S.\"AMOUNT\"]");
    amount->displayFormat()->setKind(TfrxDisplayFormat::fkNumeric);
    amount->displayFormat()->setFormatStr("#,##0.00");
    amount->setHAlign(TfrxMemoView::haRight);
    auto gf = new TfrxGroupFooter(page);
    gf->setName("GroupFooter1");
    gf->setTop(70);
    gf->setHeight(20);
    memo(gf, "GF", 0, 600, "Итого по группе: [COUNT(MasterData1)] чел., [SUM(<S.\"AMOUNT\">)]");
    auto sum = new TfrxReportSummary(page);
    sum->setName("ReportSummary1");
    sum->setTop(100);
    sum->setHeight(20);
    memo(sum, "Total", 0, 600, "Всего: [SUM(<S.\"AMOUNT\">, MasterData1)]");
    auto pf = new TfrxPageFooter(page);
    pf->setName("PageFooter1");
    pf->setTop(200);
    pf->setHeight(20);
    memo(pf, "PF", 0, 600, "Страница [Page#]");

    QTemporaryDir dir;
    QElapsedTimer t;
    // The font database is read once per process, on the first text measured or drawn: done
    // before the clocks start, as the program has done it by the time it prints anything.
    QFontMetricsF(QFont("Liberation Sans")).horizontalAdvance(QStringLiteral("Ж"));
    t.start();
    double c0 = cpuMs();
    report.prepareReport();
    const double prepareMs = t.nsecsElapsed() / 1e6;
    const double prepareCpu = cpuMs() - c0;
    const int pages = report.preparedPages()->count();
    const long afterPrepareKb = peakKb();
    // Baseline: format the same values and draw them straight into a PDF, the same rows per page.
    t.restart();
    c0 = cpuMs();
    const QStringList lines = plainLines(data, rows);
    const double baseFormatMs = t.nsecsElapsed() / 1e6;
    const double baseFormatCpu = cpuMs() - c0;

    // The PDFs: ours and the baseline's in turn, twice; the faster run of each counts (whichever
    // comes first would otherwise pay for the caches the second one finds warm).
    double pdfMs = 1e300, pdfCpu = 1e300, basePdfMs = 1e300, basePdfCpu = 1e300;
    long peak = 0;
    for (int round = 0; round < (listOnly ? 1 : 2); ++round) {
        t.restart();
        c0 = cpuMs();
        TfrxPDFExport pdf;
        pdf.exportTo(*report.preparedPages(), dir.filePath("engine.pdf"));
        pdfMs = std::min(pdfMs, t.nsecsElapsed() / 1e6);
        pdfCpu = std::min(pdfCpu, cpuMs() - c0);
        if (!round)
            peak = peakKb();
        t.restart();
        c0 = cpuMs();
        plainPdf(dir.filePath("plain.pdf"), lines, pages);
        basePdfMs = std::min(basePdfMs, t.nsecsElapsed() / 1e6);
        basePdfCpu = std::min(basePdfCpu, cpuMs() - c0);
    }

    // Wrapping one long word into a text of 300 units: ours against Qt's own text layout
    // breaking the same text anywhere at the same width.
    struct Wrap {
        int letters;
        double oursMs, qtMs;
        int oursLines, qtLines;
    };
    std::vector<Wrap> wraps;
    {
        QFont font("Liberation Sans");
        font.setPixelSize(qRound(13 * frxFontScale));
        const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщыэюяWMil1");
        for (int n : {100000, 1000000}) {
            if (listOnly)
                break;
            QString word;
            word.reserve(n);
            for (int i = 0; i < n; ++i)
                word += letters[(i * 7) % letters.size()];
            Wrap w{n, 0, 0, 0, 0};
            t.restart();
            w.oursLines = frxWrapText(word, font, 300, true).size();
            w.oursMs = t.nsecsElapsed() / 1e6;
            t.restart();
            QTextLayout layout(word, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(300 * frxFontScale);
                ++w.qtLines;
            }
            layout.endLayout();
            w.qtMs = t.nsecsElapsed() / 1e6;
            wraps.push_back(w);
        }
    }

    // A template with elements of a newer version nested deep in a text: load and save against
    // copying the same XML token by token with Qt's reader and writer.
    struct Deep {
        int depth;
        qsizetype in, out;
        double oursMs, copyMs;
    };
    std::vector<Deep> deeps;
    for (int depth : {20000, 40000, 80000}) {
        if (listOnly)
            break;
        TfrxReport r;
        auto p = new TfrxReportPage(&r);
        auto title = new TfrxReportTitle(p);
        title->setName("Title");
        memo(title, "Memo1", 0, 100, "заголовок");
        QByteArray part;
        for (int i = 0; i < depth; ++i)
            part += "<Part N=\"" + QByteArray::number(i % 10) + "\">";
        for (int i = 0; i < depth; ++i)
            part += "</Part>";
        QByteArray source = r.saveToBytes();
        source.replace("<TfrxMemoView Name=\"Memo1\"", "<TfrxMemoView Name=\"Memo1\"><Chart>" + part + "</Chart></TfrxMemoView><TfrxMemoView Name=\"Memo2\"");
        Deep d{depth, source.size(), 0, 0, 0};
        t.restart();
        TfrxReport loaded;
        loaded.loadFromBytes(source);
        d.out = loaded.saveToBytes().size();
        d.oursMs = t.nsecsElapsed() / 1e6;
        t.restart();
        QByteArray copy;
        QXmlStreamReader reader(source);
        QXmlStreamWriter writer(&copy);
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.hasError())
                writer.writeCurrentToken(reader);
        }
        d.copyMs = t.nsecsElapsed() / 1e6;
        deeps.push_back(d);
    }

    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("%-28s %10s %10s %8s\n", "measure", "engine", "baseline", "ratio");
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "prepare, ms", prepareMs, baseFormatMs, prepareMs / baseFormatMs);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "export PDF, ms", pdfMs, basePdfMs, pdfMs / basePdfMs);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "pages per second (prepare)", pages / (prepareMs / 1000), pages / (baseFormatMs / 1000),
                (pages / (prepareMs / 1000)) / (pages / (baseFormatMs / 1000)));
    std::printf("%-28s %10.1f %10s %8s\n", "pages per second (PDF)", pages / (pdfMs / 1000), "", "");
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "prepare, cpu ms", prepareCpu, baseFormatCpu, prepareCpu / baseFormatCpu);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "export PDF, cpu ms", pdfCpu, basePdfCpu, pdfCpu / basePdfCpu);
    std::printf("%-28s %10.1f %10s %8s\n", "pages per cpu second (prep.)", pages / (prepareCpu / 1000), "", "");
    std::printf("%-28s %10ld %10s %8s\n", "peak memory after prepare, KiB", afterPrepareKb, "", "");
    std::printf("%-28s %10ld %10s %8s\n", "peak memory, KiB", peak, "", "");
    for (const Wrap &w : wraps)
        std::printf("%-28s %10.1f %10.1f %8.2f   (%d and %d lines)\n", QStringLiteral("wrap a word of %1 letters, ms").arg(w.letters).toUtf8().constData(),
                    w.oursMs, w.qtMs, w.oursMs / w.qtMs, w.oursLines, w.qtLines);
    for (const Deep &d : deeps)
        std::printf("%-28s %10.1f %10.1f %8.2f   (%lld bytes read, %lld saved)\n",
                    QStringLiteral("template %1 deep, load+save ms").arg(d.depth).toUtf8().constData(), d.oursMs, d.copyMs,
                    d.oursMs / d.copyMs, qint64(d.in), qint64(d.out));
    return 0;
}
