#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// CSV

void TDBGridEhExportAsCSV::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    w.bytes(kUtf8Bom);
    const QChar sep = Separator;
    auto quoted = [sep](const QString &v) {
        if (!v.contains(sep) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
            !v.contains(QLatin1Char('\r')) && v.trimmed() == v)
            return v;
        QString q = v;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    auto line = [&](const QStringList &cells) {
        QString s;
        for (int c = 0; c < cells.size(); ++c) {
            if (c)
                s += sep;
            s += quoted(cells.at(c));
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
