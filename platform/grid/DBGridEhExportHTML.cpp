/*
 * Writes the table as a standalone UTF-8 HTML page: a fixed head with inline CSS and the escaped
 * caption as title, a thead of th cells built from TitleCells with colspan and rowspan, and a
 * tbody of data rows followed by footer rows of class f. appendHtml escapes text by copying
 * unchanged runs in one append each, and html wraps it for a fresh string. Each row is built in
 * one reused QString and handed to the Writer, which flushes what remains when it is destroyed at
 * the end of WriteTable.
 */
#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// HTML

namespace {

// Appends the text with the HTML special characters escaped and line breaks as <br>.
void appendHtml(QString &out, QStringView s) {
    const QChar *p = s.data();
    const QChar *const end = p + s.size();
    const QChar *run = p;
    for (; p != end; ++p) {
        const char16_t u = p->unicode();
        // Every character that needs escaping has a code at or below '>' (0x3E), so anything above
        // skips the switch and stays in the current run.
        if (u > '>')
            continue;
        QLatin1String rep;
        switch (u) {
        case '<': rep = QLatin1String("&lt;"); break;
        case '>': rep = QLatin1String("&gt;"); break;
        case '&': rep = QLatin1String("&amp;"); break;
        case '"': rep = QLatin1String("&quot;"); break;
        case '\n': rep = QLatin1String("<br>"); break;
        case '\r': rep = QLatin1String("<br>"); break;
        // Other low characters, such as '!' or a tab, stay in the run unchanged.
        default: continue;
        }
        out.append(run, p - run);
        out.append(rep);
        // CR LF gives a single <br>: skipping the LF here keeps it from adding a second one.
        if (u == '\r' && p + 1 != end && p[1] == QLatin1Char('\n'))
            ++p;
        run = p + 1;
    }
    // Appends the tail run; for text with nothing to escape, this is the whole string in one
    // append.
    out.append(run, end - run);
}

QString html(const QString &s) {
    QString r;
    appendHtml(r, s);
    return r;
}

} // namespace

void TDBGridEhExportAsHTML::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    w.utf8(QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\">\r\n<title>%1</title>\r\n<style>\r\n"
                          "table { border-collapse: collapse; font-family: Arial, sans-serif; font-size: 10pt; }\r\n"
                          "th, td { border: 1px solid #808080; padding: 1px 3px; vertical-align: top; }\r\n"
                          "th { background: #d4d0c8; font-weight: bold; text-align: center; }\r\n"
                          "tr.f td { background: #d4d0c8; font-weight: bold; }\r\n"
                          ".n { text-align: right; }\r\n</style>\r\n</head>\r\n<body>\r\n"
                          "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<thead>\r\n")
                .arg(html(t.Caption())));
    QString s;
    // Line r gets only the title cells that start on it; a cell that spans downwards is covered by
    // its rowspan, so the lines below have no th for it.
    for (int r = 0; r < t.TitleRowCount(); ++r) {
        s.resize(0);
        s += QLatin1String("<tr>");
        for (const auto &tc : t.TitleCells()) {
            if (tc.row != r)
                continue;
            s += QLatin1String("<th");
            if (tc.colSpan > 1)
                s += QStringLiteral(" colspan=\"%1\"").arg(tc.colSpan);
            if (tc.rowSpan > 1)
                s += QStringLiteral(" rowspan=\"%1\"").arg(tc.rowSpan);
            s += QLatin1Char('>');
            appendHtml(s, tc.text);
            s += QLatin1String("</th>");
        }
        s += QLatin1String("</tr>\r\n");
        w.utf8(s);
    }
    w.bytes("</thead>\r\n<tbody>\r\n");
    // The opening tag is worked out once per column; right-aligned columns get class n, which the
    // style sheet aligns right.
    QList<QLatin1String> cellOpen;
    for (int c = 0; c < t.ColumnCount(); ++c)
        cellOpen << (t.RightAligned(c) ? QLatin1String("<td class=\"n\">") : QLatin1String("<td>"));
    for (int r = 0; r < t.RowCount(); ++r) {
        s.resize(0);
        s += QLatin1String("<tr>");
        for (int c = 0; c < t.ColumnCount(); ++c) {
            s += cellOpen.at(c);
            appendHtml(s, t.CellText(r, c));
            s += QLatin1String("</td>");
        }
        s += QLatin1String("</tr>\r\n");
        w.utf8(s);
    }
    // The footer rows close the body (readers that drop a <tfoot> keep them).
    for (int f = 0; f < t.FooterRowCount(); ++f) {
        s.resize(0);
        s += QLatin1String("<tr class=\"f\">");
        for (int c = 0; c < t.ColumnCount(); ++c) {
            // Footer cells reuse the same per-column alignment as the data cells.
            s += cellOpen.at(c);
            appendHtml(s, t.FooterText(f, c));
            s += QLatin1String("</td>");
        }
        s += QLatin1String("</tr>\r\n");
        w.utf8(s);
    }
    w.bytes("</tbody>\r\n");
    w.bytes("</table>\r\n</body>\r\n</html>\r\n");
}
