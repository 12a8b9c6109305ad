// Running a report: preparing, previewing and printing.
#include "frxclass.h"
#include "frxengine.h"
#include "frxpreview.h"
#include "kwQRcode.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// Picks the name used in messages: the report's file name when it has one, otherwise its title.
// The result may be empty when both are empty.
QString documentName(const TfrxReport *report) {
    if (!report->fileName().isEmpty())
        return report->fileName();
    return report->reportTitle();
}

// Builds the error raised when the engine fell back to template samples. The document name is
// added in guillemets only when there is one, and the wording is singular for one variable and
// plural otherwise. The variable names travel in the exception as well as in its text.
EfrxSampleValues sampleValuesRefused(const TfrxReport *report, const QStringList &names) {
    const QString name = documentName(report);
    return EfrxSampleValues(QStringLiteral("Отчет%1 не построен: программа не передала %2 %3, а образцы из шаблона "
                                           "в документ не попадают.")
                                .arg(name.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(name),
                                     names.size() == 1 ? QStringLiteral("значение переменной")
                                                       : QStringLiteral("значения переменных"),
                                     frxVariableList(names)),
                            names);
}
}   // namespace

// Guards output of an already prepared document. Pages prepared with allowSampleValues on remember
// which variables came from samples, and this throws with the given prefix (for example the print
// refusal) when any are listed. An empty list passes silently.
void frxCheckNoSampleValues(const TfrxPreparedPages &pages, const QString &refused) {
    if (pages.sampleVariables.isEmpty())
        return;
    throw EfrxError(QStringLiteral("%1: %2 %3 взяты из образцов шаблона, а не переданы программой.")
                        .arg(refused,
                             pages.sampleVariables.size() == 1 ? QStringLiteral("значение переменной")
                                                               : QStringLiteral("значения переменных"),
                             frxVariableList(pages.sampleVariables)));
}

bool TfrxReport::prepareReport(bool clearLastReport) {
    frxRegisterQRcodeScriptModule();
    // Pages are built into a fresh set and moved into m_prepared only on success, so a failed or
    // abandoned run leaves the previous prepared report untouched.
    auto pages = std::make_unique<TfrxPreparedPages>();
    TfrxEngine engine(this);
    bool done = false;
    // If the run throws after sample values were used and samples are not allowed, the sample
    // refusal replaces the original exception. Otherwise the original is rethrown unchanged.
    try {
        done = engine.run(*pages);
    } catch (const std::exception &) {
        // Whatever a sample value led to, the missing value is the cause to name.
        if (!allowSampleValues && !engine.samplesUsed().isEmpty())
            throw sampleValuesRefused(this, engine.samplesUsed());
        throw;
    }
    // When engine.run returns false without throwing, this returns false and leaves m_prepared and
    // m_lastPassCount as they were.
    if (!done)
        return false;
    // Samples used in a successful run are an error unless allowed. When allowed, their names are
    // kept on the pages so frxCheckNoSampleValues can refuse to print them later.
    if (!engine.samplesUsed().isEmpty()) {
        if (!allowSampleValues)
            throw sampleValuesRefused(this, engine.samplesUsed());
        pages->sampleVariables = engine.samplesUsed();
    }
    // The pass count is recorded only for runs that produced pages.
    m_lastPassCount = engine.passCount();
    // With clearLastReport false and an earlier report present, the new pages are appended after
    // the old ones and sample names are merged without duplicates: old [A] plus new [A, B] gives
    // [A, B]. Otherwise the new set replaces the old one.
    if (!clearLastReport && m_prepared) {
        for (auto &p : pages->pages)
            m_prepared->pages.append(std::move(p));
        for (const QString &name : pages->sampleVariables)
            if (!m_prepared->sampleVariables.contains(name))
                m_prepared->sampleVariables.append(name);
    } else {
        m_prepared = std::move(pages);
    }
    return true;
}

void TfrxReport::showPreparedReport() {
    // An empty page set is created when nothing was prepared, so the form is always given an
    // existing page set.
    if (!m_prepared)
        m_prepared = std::make_unique<TfrxPreparedPages>();
    auto form = new TfrxPreviewForm(this, qobject_cast<QWidget *>(QApplication::activeWindow()));
    // The form deletes itself when closed, in both the modal and the modeless path, so no pointer
    // to it is kept here.
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (m_previewOptions->maximized())
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    // exec blocks until the form closes. show returns at once, and the form outlives this call.
    if (m_previewOptions->modal()) {
        form->exec();
    } else {
        form->show();
    }
}

void TfrxReport::showReport() {
    // The preview opens only when prepareReport returned true. Exceptions from preparation reach
    // the caller.
    if (prepareReport())
        showPreparedReport();
}

namespace {
// Turns a page list such as "1,3-4,3" into distinct 0-based indexes in first-seen order; with
// count 5 that gives [0,2,3]. Blank text selects every page, and pages outside 1..count are
// dropped. Parts that are not numbers, like "x" or "2-", are skipped, and a reversed range like
// "4-2" selects nothing.
QList<int> parsePages(const QString &text, int count) {
    QList<int> out;
    if (text.trimmed().isEmpty()) {
        for (int i = 0; i < count; ++i)
            out.append(i);
        return out;
    }
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int a = range.value(0).trimmed().toInt(&ok1);
        // A single number acts as the range a-a.
        const int b = range.size() > 1 ? range[1].trimmed().toInt(&ok2) : a;
        if (!ok1 || (range.size() > 1 && !ok2))
            continue;
        for (int p = a; p <= b; ++p)
            if (p >= 1 && p <= count && !out.contains(p - 1))
                out.append(p - 1);
    }
    return out;
}
}   // namespace

bool TfrxReport::printerAvailable() const {
    // Output to a file needs no printer. A named printer must exist on the system; with no name, a
    // default printer must be configured.
    if (!m_printOptions->printToFile().isEmpty())
        return true;
    if (!m_printOptions->printer().isEmpty())
        return !QPrinterInfo::printerInfo(m_printOptions->printer()).isNull();
    return !QPrinterInfo::defaultPrinter().isNull();
}

bool TfrxReport::print() {
    // With nothing prepared or no pages, this returns false before any dialog opens.
    if (!m_prepared || m_prepared->pages.isEmpty())
        return false;
    // Throws before the printer is touched when the pages were built from template samples.
    frxCheckNoSampleValues(*m_prepared, QStringLiteral("Документ не напечатан"));
    QPrinter printer(QPrinter::HighResolution);
    if (!m_printOptions->printer().isEmpty())
        printer.setPrinterName(m_printOptions->printer());
    // Unlike documentName, the title is preferred here and the file name is the fallback.
    printer.setDocName(m_title.isEmpty() ? m_fileName : m_title);
    if (!m_printOptions->printToFile().isEmpty())
        printer.setOutputFileName(m_printOptions->printToFile());
    printer.setCopyCount(m_printOptions->copies());
    printer.setFullPage(true);
    // The pageNumbers option gives the starting selection; the dialog may replace it.
    QList<int> pages = parsePages(m_printOptions->pageNumbers(), m_prepared->count());
    if (m_printOptions->showDialog()) {
        QPrintDialog dlg(&printer, qobject_cast<QWidget *>(QApplication::activeWindow()));
        dlg.setMinMax(1, m_prepared->count());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // A range picked in the dialog goes through parsePages, so 2 to 3 becomes [1,2]. Current
        // page keeps only the first page of the preset selection.
        if (printer.printRange() == QPrinter::PageRange)
            pages = parsePages(QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage()), m_prepared->count());
        else if (printer.printRange() == QPrinter::CurrentPage && !pages.isEmpty())
            pages = {pages.first()};
    }
    auto layoutOf = [](const TfrxPreparedPage &p) {
        return QPageLayout(QPageSize(QSizeF(p.widthMM, p.heightMM), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    };
    // An empty selection, such as one made only of out-of-range numbers, prints nothing and
    // returns false.
    if (pages.isEmpty())
        return false;
    // Copies the printer cannot make itself are printed one after another.
    int copies = 1;
    // When the printer cannot make copies itself, its copy count is set to 1 and the selection is
    // repeated instead: pages [0,1] with 3 copies become [0,1,0,1,0,1].
    if (!printer.supportsMultipleCopies() && printer.copyCount() > 1) {
        copies = printer.copyCount();
        printer.setCopyCount(1);
    }
    QList<int> sequence;
    for (int c = 0; c < copies; ++c)
        sequence += pages;
    pages = sequence;
    // The first page's layout is set before painting begins. Later pages set theirs just before
    // newPage, so each sheet takes its own page's size in millimetres, portrait, with no margins.
    printer.setPageLayout(layoutOf(m_prepared->pages[pages.first()]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EfrxError(QStringLiteral("Не удалось начать печать на принтере \"%1\"").arg(printer.printerName()));
    bool firstPage = true;
    for (int i : pages) {
        const TfrxPreparedPage &p = m_prepared->pages[i];
        if (!firstPage) {
            printer.setPageLayout(layoutOf(p));
            printer.newPage();
        }
        firstPage = false;
        // Page content is in 96-per-inch units and is scaled to the printer resolution: at 1200
        // dpi k is 12.5. save and restore keep the scaling from piling up across pages.
        const double k = printer.resolution() / 96.0;
        painter.save();
        painter.scale(k, k);
        frxDrawPage(painter, p);
        painter.restore();
    }
    // The result reports whether the painter finished cleanly.
    return painter.end();
}
