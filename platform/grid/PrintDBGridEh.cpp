/*
 * Lays the grid's export table out on A4 pages and draws it with QPainter, both for the preview
 * dialog and for direct printing. Preview and Print set up a high-resolution printer through
 * PreparePrinter, which picks landscape when the visible columns are wider than a portrait page
 * less its margins. Render and PageCount share layout, which works out column edges, fonts, row
 * height and records per page; for PageCount it stops before anything is drawn.
 */
#include "PrintDBGridEh.h"

#include "DBGridEh.h"
#include "DBGridEhExport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>

namespace {

constexpr double kA4PortraitMM = 210;
// Screen widths are taken at 96 pixels per inch, so pixels become millimetres as px / 96 * 25.4.
constexpr double kScreenDpi = 96;

} // namespace

TPrintDBGridEh::TPrintDBGridEh(QObject *owner) : QObject(owner) {
    setObjectName(QStringLiteral("PrintDBGridEh1"));
}

bool TPrintDBGridEh::WideGrid() const {
    if (!m_grid)
        return false;
    double px = 0;
    for (TColumnEh *c : m_grid->VisibleColumns())
        px += std::max(24, c->ShownWidth());
    // Each column counts as at least 24 pixels. Example: 10 columns of 80 px make 800 px, about
    // 211.7 mm, which is more than 210 - 2 * 10 = 190 mm, so the grid prints landscape.
    const double mm = px / kScreenDpi * 25.4;
    return mm > kA4PortraitMM - 2 * MarginMM;
}

void TPrintDBGridEh::PreparePrinter(QPrinter &printer) const {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(WideGrid() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(MarginMM, MarginMM, MarginMM, MarginMM), QPageLayout::Millimeter);
    // The document name is the Title, else the grid's tooltip, else its object name.
    if (m_grid)
        printer.setDocName(!Title.isEmpty() ? Title : !m_grid->toolTip().isEmpty() ? m_grid->toolTip() : m_grid->objectName());
}

int TPrintDBGridEh::Render(QPrinter *printer) {
    return layout(printer, true);
}

int TPrintDBGridEh::PageCount(QPrinter *printer) {
    return layout(printer, false);
}

int TPrintDBGridEh::layout(QPrinter *printer, bool draw) {
    if (!m_grid || !printer)
        return 0;
    const TDBGridEhExportTable t(m_grid, true);
    const int n = t.ColumnCount();
    const double res = printer->resolution();
    const QSizeF area = printer->pageLayout().paintRectPixels(int(res)).size();
    const double k = res / kScreenDpi;  // device pixels per screen pixel
    double natural = 0;
    for (int c = 0; c < n; ++c)
        natural += t.ColumnWidth(c) * k;
    // Columns shrink only when FitWidthToPage is set and the grid would overflow. Example: 3000
    // device pixels of columns on a 2400-pixel-wide area give a scale of 0.8, while a narrower
    // grid keeps a scale of 1.
    const double scale = FitWidthToPage && natural > area.width() ? area.width() / natural : 1.0;
    // x holds n + 1 column edges, so column c spans x[c] to x[c+1], and a title cell reads x[col +
    // colSpan] for its right edge.
    QList<double> x{0};
    for (int c = 0; c < n; ++c)
        x << x.last() + t.ColumnWidth(c) * k * scale;

    QFont font = m_grid->font();
    const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    // The font shrinks with the scale but never below 4 points. A font without a point size
    // (pointSizeF not positive) is treated as 9 points.
    font.setPointSizeF(std::max(4.0, pt * scale));
    QFont bold = font;
    bold.setBold(true);
    QFont captionFont = font;
    captionFont.setBold(true);
    captionFont.setPointSizeF(font.pointSizeF() * 1.3);
    // Metrics on the printer's resolution.
    const QFontMetricsF fm(font, printer);
    const QFontMetricsF cfm(captionFont, printer);
    const double rowH = std::ceil(fm.height() * 1.35);
    const double pad = std::max(1.0, 2 * k * scale);
    const QString caption = !Title.isEmpty() ? Title : t.Caption();
    const double captionH = caption.isEmpty() ? 0 : std::ceil(cfm.height() * 1.6);
    const double titleH = rowH * t.TitleRowCount();
    const double numberH = PageNumbers ? std::ceil(fm.height() * 1.6) : 0;
    const double bodyH = area.height() - captionH - titleH - numberH;
    // Each page takes at least one record, even when the caption, title and page number leave no
    // room.
    const int perPage = std::max(1, int(std::floor(bodyH / rowH)));
    const int rows = t.RowCount();
    const int footers = t.FooterRowCount();
    // Pages: records fill the pages; the footers go under the last record, on a page of their
    // own when they do not fit.
    int pages = std::max(1, (rows + perPage - 1) / perPage);
    // Example: 45 records at 20 per page make 3 pages, with 5 on the last. With 16 footer rows
    // that gives 21 > 20, so a fourth page holds only the footers. With no records, the footers
    // stay on the single page.
    const int onLast = rows - (pages - 1) * perPage;
    if (rows > 0 && onLast + footers > perPage)
        ++pages;
    if (!draw)
        return pages;

    QPainter p;
    // When the painter cannot open the printer, drawing stops with an exception instead of
    // returning a page count.
    if (!p.begin(printer))
        throw std::runtime_error(QStringLiteral("Не удалось начать печать").toStdString());
    const QColor fixed(212, 208, 200);
    const QPen line(QColor(96, 96, 96), std::max(1.0, k * 0.5));
    // Draws one bordered cell, shaded for title and footer cells, with the text inset by pad.
    // Centred text that has no line break is drawn whole and may wrap. Any other text has its line
    // breaks turned into spaces and is cut with an ellipsis to fit the width.
    auto cell = [&](const QRectF &r, const QString &text, Qt::Alignment align, const QFont &f, bool shade) {
        if (shade)
            p.fillRect(r, fixed);
        p.setPen(line);
        p.drawRect(r);
        p.setFont(f);
        p.setPen(Qt::black);
        const QRectF tr = r.adjusted(pad, 0, -pad, 0);
        const QFontMetricsF m(f, printer);
        const QString shown = (align & Qt::AlignHCenter) && !text.contains(QLatin1Char('\n'))
                                  ? text
                                  : m.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, tr.width());
        p.drawText(tr, int(align | Qt::AlignVCenter) | ((align & Qt::AlignHCenter) ? Qt::TextWordWrap : 0), shown);
    };
    int next = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer->newPage();
        double y = 0;
        if (!caption.isEmpty()) {
            p.setFont(captionFont);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, area.width(), captionH), Qt::AlignLeft | Qt::AlignVCenter, caption);
            y = captionH;
        }
        for (const auto &tc : t.TitleCells()) {
            // The title cells repeat on every page at the same rows, each spanning rowSpan rows
            // and colSpan columns.
            const QRectF r(x.at(tc.col), y + tc.row * rowH, x.at(tc.col + tc.colSpan) - x.at(tc.col), tc.rowSpan * rowH);
            cell(r, tc.text, Qt::AlignHCenter, bold, true);
        }
        y += titleH;
        // next carries the first undrawn record across pages, so each page continues where the
        // previous one stopped.
        const int count = std::min(perPage, rows - next);
        for (int i = 0; i < count; ++i, ++next) {
            for (int c = 0; c < n; ++c)
                cell(QRectF(x.at(c), y, x.at(c + 1) - x.at(c), rowH), t.CellText(next, c),
                     t.RightAligned(c) ? Qt::AlignRight : Qt::AlignLeft, font, false);
            y += rowH;
        }
        // Footers appear only on the last page, directly under the records drawn there, or alone
        // when that page is the extra one.
        if (page == pages - 1)
            for (int f = 0; f < footers; ++f) {
                for (int c = 0; c < n; ++c)
                    cell(QRectF(x.at(c), y, x.at(c + 1) - x.at(c), rowH), t.FooterText(f, c),
                         t.RightAligned(c) ? Qt::AlignRight : Qt::AlignLeft, bold, true);
                y += rowH;
            }
        if (PageNumbers) {
            p.setFont(font);
            p.setPen(Qt::black);
            // The page number sits in the strip reserved at the bottom of the area by numberH.
            p.drawText(QRectF(0, area.height() - numberH, area.width(), numberH), Qt::AlignCenter,
                       QStringLiteral("Страница %1 из %2").arg(page + 1).arg(pages));
        }
    }
    p.end();
    return pages;
}

void TPrintDBGridEh::Preview() {
    if (!m_grid)
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    QWidget *parent = m_grid->window();
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(QStringLiteral("Просмотр: %1").arg(printer.docName()));
    dlg.resize(1000, 760);
    // Each time the dialog asks for its pages, the whole layout runs again with that printer's
    // current settings.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { Render(pr); });
    // OnPreview receives the dialog before exec, so it can adjust or drive the dialog before it is
    // shown.
    if (OnPreview)
        OnPreview(&dlg);
    dlg.exec();
}

bool TPrintDBGridEh::Print() {
    if (!m_grid)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    QPrintDialog dlg(&printer, m_grid->window());
    // A cancelled dialog returns false and draws nothing.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Render(&printer);
    return true;
}
