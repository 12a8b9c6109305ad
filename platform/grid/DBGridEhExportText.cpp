/*
 * Writes the table as tab-separated UTF-8 text after a byte-order mark, one line per title grid
 * row, data row and footer row, each ended by CR LF. appendOneLine turns tabs and line breaks
 * inside a value into blanks, so each cell stays in its column and each row on one line.
 */
#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// Appends the text on one line: line breaks and tabs become blanks (CR LF one blank).
void appendOneLine(QString &out, QStringView s) {
    const QChar *p = s.data();
    const QChar *const end = p + s.size();
    const QChar *run = p;
    for (; p != end; ++p) {
        const char16_t u = p->unicode();
        if (u != '\r' && u != '\n' && u != '\t')
            continue;
        out.append(run, p - run);
        out.append(QLatin1Char(' '));
        // CR LF collapses to one blank: "a\r\nb" becomes "a b", while "a\n\nb" gives two blanks.
        if (u == '\r' && p + 1 != end && p[1] == QLatin1Char('\n'))
            ++p;
        run = p + 1;
    }
    out.append(run, end - run);
}

} // namespace

void TDBGridEhExportAsText::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    w.bytes(kUtf8Bom);
    QString s;
    auto line = [&](int count, const auto &cell) {
        s.resize(0);
        for (int c = 0; c < count; ++c) {
            if (c)
                s += QLatin1Char('\t');
            appendOneLine(s, cell(c));
        }
        s += QLatin1String("\r\n");
        w.utf8(s);
    };
    for (const QStringList &row : t.TitleGrid())
        line(int(row.size()), [&](int c) { return row.at(c); });
    for (int r = 0; r < t.RowCount(); ++r)
        line(t.ColumnCount(), [&](int c) { return t.CellText(r, c); });
    for (int f = 0; f < t.FooterRowCount(); ++f)
        line(t.ColumnCount(), [&](int c) { return t.FooterText(f, c); });
}
