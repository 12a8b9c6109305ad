/*
 * Builds a cross-tab from every row of one named data set. Rows are grouped by a row field and a
 * column field, and a cell field is aggregated for each pair, or a constant 1 when no cell field
 * is set. draw() first gathers all rows into sorted nested maps and then puts the engine's current
 * row back. It then lays out a header line, one line per row key with an optional row total, and
 * an optional column-total line. Each cell is appended to the band output as a text primitive, and
 * the view's width is set to match the columns laid out.
 */
#include "frxcross.h"

#include "frxdata.h"
#include "frxengine.h"

#include <map>

namespace {
// Running aggregate over non-null values. min and max mean something only while count is nonzero,
// because the first value added sets both.
struct Cell {
    double sum = 0;
    qint64 count = 0;
    double min = 0, max = 0;
    void add(const QVariant &v) {
        // Nulls are skipped, so they change neither count nor average. For example, 3, null and 5
        // give count 2 and average 4.
        if (v.isNull())
            return;
        const double d = v.toDouble();
        if (count == 0 || d < min) min = d;
        if (count == 0 || d > max) max = d;
        sum += d;
        ++count;
    }
    // Merges one accumulator into another for the row, column and grand totals. An Avg total
    // therefore divides summed sums by summed counts rather than averaging averages.
    void add(const Cell &c) {
        // An empty cell is skipped so its unset min and max cannot become this cell's first
        // values.
        if (!c.count)
            return;
        if (count == 0 || c.min < min) min = c.min;
        if (count == 0 || c.max > max) max = c.max;
        sum += c.sum;
        count += c.count;
    }
};
struct Key {
    QVariant v;
    // Ordering used by the std::map keys. Numbers compare numerically only when both convert and
    // neither is a QString, so the ints 9 and 10 sort as 9, 10, while the strings "9" and "10"
    // compare as locale-aware text.
    bool operator<(const Key &o) const {
        bool a = false, b = false;
        const double x = v.toDouble(&a), y = o.v.toDouble(&b);
        if (a && b && v.typeId() != QMetaType::QString && o.v.typeId() != QMetaType::QString)
            return x < y;
        return QString::localeAwareCompare(frxValueToText(v), frxValueToText(o.v)) < 0;
    }
};
}   // namespace

TfrxCrossView::TfrxCrossView(QObject *parent) : TfrxView(parent), m_font(new TfrxFont(this)), m_format(new TfrxDisplayFormat(this)) {
    frame()->setAll(true);
}

void TfrxCrossView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    const QString ds = dataSetName();
    if (ds.isEmpty())
        throw EfrxError(QStringLiteral("Кросс-таблице \"%1\" не задан набор данных").arg(name()));
    // Remembers the current row so the scan below can move it and then restore it. A negative
    // value is restored as row 0.
    const int saved = engine.currentRow(ds);
    TfrxDataSource *src = engine.openDataSet(ds);
    std::map<Key, std::map<Key, Cell>> cells;
    std::map<Key, int> columns;
    for (int r = 0; r < src->rowCount(); ++r) {
        engine.setCurrentRow(ds, r);
        const Key row{engine.fieldValue(ds, m_rowField)};
        const Key col{engine.fieldValue(ds, m_columnField)};
        // With no cell field, each row adds 1, so Sum counts the source rows for each pair.
        QVariant v = m_cellField.isEmpty() ? QVariant(1) : engine.fieldValue(ds, m_cellField);
        cells[row][col].add(v);
        // Collects every column key from all rows, so each row line gets the same columns in the
        // same sorted order. The mapped value is unused.
        columns[col] = 0;
    }
    engine.setCurrentRow(ds, saved < 0 ? 0 : saved);

    // An empty cell yields a null QVariant rather than 0, so pairs with no data are formatted as
    // null.
    auto valueOf = [&](const Cell &c) -> QVariant {
        if (!c.count)
            return QVariant();
        switch (m_function) {
        case cfSum: return c.sum;
        case cfCount: return double(c.count);
        case cfAvg: return c.sum / double(c.count);
        case cfMin: return c.min;
        case cfMax: return c.max;
        }
        return {};
    };
    const QFont font = m_font->qfont();
    const double lh = frxLineHeight(font);
    // The display format is used unless it is plain text with an empty format string.
    const bool useFormat = m_format->kind() != TfrxDisplayFormat::fkText || !m_format->formatStr().isEmpty();
    int row = 0;
    // x and y are relative to the view, and the page's left edge is added. Text wraps to the width
    // minus 4, which covers the 2-unit gap on each side, and gapY centres one line vertically. row
    // is captured by reference, so each primitive records the current line: 0 for the header.
    auto cell = [&](double x, double y, double w, const QString &text, const QVariant &value, bool bold, int align) {
        TfrxPrimitive p;
        p.kind = TfrxPrimitive::Text;
        p.rect = QRectF(engine.pageLeft() + left() + x, top() + y, w, m_cellHeight);
        p.font = font;
        p.font.setBold(bold);
        p.textColor = m_font->color();
        p.lines = frxWrapText(text, p.font, w - 4, false);
        p.lineHeight = lh;
        p.ascent = frxAscent(p.font);
        p.gapX = 2;
        p.gapY = qMax(0.0, (m_cellHeight - lh) / 2);
        p.hAlign = align;
        p.value = value;
        p.fill = color();
        p.frameSides = frame()->sides();
        p.frameWidth = frame()->width();
        p.frameColor = frame()->color();
        p.objectName = name();
        p.row = row;
        out.items.append(p);
    };
    auto text = [&](const QVariant &v) { return useFormat ? m_format->format(v) : frxValueToText(v); };
    // Title row.
    double x = 0;
    cell(0, 0, m_rowHeaderWidth, m_corner, {}, true, 0);
    x = m_rowHeaderWidth;
    for (auto &[col, unused] : columns) {
        cell(x, 0, m_cellWidth, frxValueToText(col.v), {}, true, 2);
        x += m_cellWidth;
    }
    if (m_rowTotal)
        cell(x, 0, m_cellWidth, m_totalCaption, {}, true, 2);
    double y = m_cellHeight;
    std::map<Key, Cell> colTotals;
    Cell grand;
    for (auto &[rowKey, rowCells] : cells) {
        ++row;
        cell(0, y, m_rowHeaderWidth, frxValueToText(rowKey.v), {}, false, 0);
        x = m_rowHeaderWidth;
        Cell rowTotal;
        for (auto &[col, unused] : columns) {
            auto it = rowCells.find(col);
            // A row/column pair with no data still draws a cell, from an empty accumulator.
            const Cell c = it == rowCells.end() ? Cell() : it->second;
            const QVariant v = valueOf(c);
            cell(x, y, m_cellWidth, text(v), v, false, 1);
            rowTotal.add(c);
            colTotals[col].add(c);
            x += m_cellWidth;
        }
        // The grand total sums the row totals, which together cover every cell.
        grand.add(rowTotal);
        if (m_rowTotal) {
            const QVariant v = valueOf(rowTotal);
            cell(x, y, m_cellWidth, text(v), v, true, 1);
        }
        y += m_cellHeight;
    }
    if (m_colTotal) {
        ++row;
        cell(0, y, m_rowHeaderWidth, m_totalCaption, {}, true, 0);
        x = m_rowHeaderWidth;
        for (auto &[col, unused] : columns) {
            const QVariant v = valueOf(colTotals[col]);
            cell(x, y, m_cellWidth, text(v), v, true, 1);
            x += m_cellWidth;
        }
        if (m_rowTotal) {
            const QVariant v = valueOf(grand);
            cell(x, y, m_cellWidth, text(v), v, true, 1);
        }
        y += m_cellHeight;
    }
    // x already points past the last data column, and the row-total column adds one more cell
    // width. With the defaults, 3 columns and a row total give 120 + 210 + 70 = 400.
    setWidth(x + (m_rowTotal ? m_cellWidth : 0));
}
