/*
 * Writes the table as CSV in UTF-8 after a byte-order mark, in order: the title grid rows, the
 * data rows, then the footer rows, each ended by CR LF. A single reused string holds one row at a
 * time; cells are joined with Separator and passed through appendCsvValue, which quotes only when
 * needed.
 */
#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// CSV

namespace {

// Appends a value, quoted (quotes doubled) when it holds the separator, a quote or a line break,
// or begins or ends with a blank.
void appendCsvValue(QString &out, QStringView v, QChar sep) {
    // An empty value is written bare, with nothing between the separators.
    bool quote = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    for (const QChar ch : v)
        if (ch == sep || ch == QLatin1Char('"') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(v);
        return;
    }
    out.append(QLatin1Char('"'));
    for (const QChar ch : v) {
        // Each quote is doubled: a"b becomes "a""b".
        if (ch == QLatin1Char('"'))
            out.append(QLatin1Char('"'));
        out.append(ch);
    }
    out.append(QLatin1Char('"'));
}

} // namespace

void TDBGridEhExportAsCSV::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    w.bytes(kUtf8Bom);
    const QChar sep = Separator;
    QString s;
    auto line = [&](int count, const auto &cell) {
        s.resize(0);
        for (int c = 0; c < count; ++c) {
            if (c)
                s += sep;
            appendCsvValue(s, cell(c), sep);
        }
        s += QLatin1String("\r\n");
        w.utf8(s);
    };
    // Title rows use their own cell count (row.size()), while data and footer rows use
    // ColumnCount.
    for (const QStringList &row : t.TitleGrid())
        line(int(row.size()), [&](int c) { return row.at(c); });
    for (int r = 0; r < t.RowCount(); ++r)
        line(t.ColumnCount(), [&](int c) { return t.CellText(r, c); });
    for (int f = 0; f < t.FooterRowCount(); ++f)
        line(t.ColumnCount(), [&](int c) { return t.FooterText(f, c); });
}
