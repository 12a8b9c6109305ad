#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// HTML

namespace {

QString html(const QString &s) {
    QString r = s.toHtmlEscaped();
    r.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    r.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    r.replace(QLatin1Char('\r'), QLatin1String("<br>"));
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
    for (int r = 0; r < t.TitleRowCount(); ++r) {
        QString s = QStringLiteral("<tr>");
        for (const auto &tc : t.TitleCells()) {
            if (tc.row != r)
                continue;
            s += QStringLiteral("<th");
            if (tc.colSpan > 1)
                s += QStringLiteral(" colspan=\"%1\"").arg(tc.colSpan);
            if (tc.rowSpan > 1)
                s += QStringLiteral(" rowspan=\"%1\"").arg(tc.rowSpan);
            s += QLatin1Char('>') + html(tc.text) + QStringLiteral("</th>");
        }
        w.utf8(s + QStringLiteral("</tr>\r\n"));
    }
    w.bytes("</thead>\r\n<tbody>\r\n");
    QList<bool> right;
    for (int c = 0; c < t.ColumnCount(); ++c)
        right << t.RightAligned(c);
    QString s;
    for (int r = 0; r < t.RowCount(); ++r) {
        s = QStringLiteral("<tr>");
        for (int c = 0; c < t.ColumnCount(); ++c)
            s += (right.at(c) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + html(t.CellText(r, c)) +
                 QStringLiteral("</td>");
        w.utf8(s + QStringLiteral("</tr>\r\n"));
    }
    // The footer rows close the body (readers that drop a <tfoot> keep them).
    for (int f = 0; f < t.FooterRowCount(); ++f) {
        s = QStringLiteral("<tr class=\"f\">");
        for (int c = 0; c < t.ColumnCount(); ++c)
            s += (right.at(c) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + html(t.FooterText(f, c)) +
                 QStringLiteral("</td>");
        w.utf8(s + QStringLiteral("</tr>\r\n"));
    }
    w.bytes("</tbody>\r\n");
    w.bytes("</table>\r\n</body>\r\n</html>\r\n");
}
