#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// Text

void TDBGridEhExportAsText::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    w.bytes(kUtf8Bom);
    auto line = [&](const QStringList &cells) {
        QString s;
        for (int c = 0; c < cells.size(); ++c) {
            if (c)
                s += QLatin1Char('\t');
            s += oneLine(cells.at(c));
        }
        s += QLatin1String("\r\n");
        w.utf8(s);
    };
    for (const QStringList &row : t.TitleGrid())
        line(row);
    QStringList cells;
    for (int r = 0; r < t.RowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < t.ColumnCount(); ++c)
            cells << t.CellText(r, c);
        line(cells);
    }
    for (int f = 0; f < t.FooterRowCount(); ++f) {
        cells.clear();
        for (int c = 0; c < t.ColumnCount(); ++c)
            cells << t.FooterText(f, c);
        line(cells);
    }
}
