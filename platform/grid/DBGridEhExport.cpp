#include "DBGridEhExport.h"

#include "DBGridEh.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringConverter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// The table

TDBGridEhExportTable::TDBGridEhExportTable(TDBGridEh *grid, bool allRows) : m_grid(grid) {
    m_columns = grid->VisibleColumns();
    TpFIBDataSet *ds = grid->DataSet();
    if (ds && ds->active()) {
        QList<int> selected;
        if (!allRows)
            selected = grid->SelectedRows();
        if (selected.size() > 1) {
            m_rows = selected;
        } else {
            ds->fetchAll();
            const int n = ds->recordCount();
            m_rows.reserve(n);
            for (int r = 0; r < n; ++r)
                m_rows << r;
        }
    }
    for (TColumnEh *c : m_columns) {
        TFIBField *f = c->Field();
        TCellKind kind = TCellKind::Text;
        QString format;
        if (f && f->index() >= 0 && c->KeyList().isEmpty() && !c->ShowsCheckbox() && !c->IsMemo() && !c->IsImage()) {
            const QString df = !c->DisplayFormat().isEmpty() ? c->DisplayFormat() : f->displayFormat();
            switch (f->dataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint:
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                kind = TCellKind::Number;
                if (!df.isEmpty())
                    format = ExcelFormatFromDelphi(df, false);
                else if (f->dataType() == TFieldType::ftBCD && f->scale() > 0)
                    format = QStringLiteral("0.") + QString(f->scale(), QLatin1Char('0'));
                break;
            case TFieldType::ftDate:
                kind = TCellKind::Date;
                format = df.isEmpty() ? QStringLiteral("dd.mm.yyyy") : ExcelFormatFromDelphi(df, true);
                break;
            case TFieldType::ftDateTime:
                kind = TCellKind::DateTime;
                format = df.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : ExcelFormatFromDelphi(df, true);
                break;
            case TFieldType::ftTime:
                kind = TCellKind::Time;
                format = df.isEmpty() ? QStringLiteral("hh:mm:ss") : ExcelFormatFromDelphi(df, true);
                break;
            default: break;
            }
        }
        m_kinds << kind;
        m_formats << format;
        m_fieldIndex << (f ? f->index() : -1);
    }

    // Titles: the levels of "Group|Caption" captions. A group spans the neighbours with the same
    // group path; a column's own caption goes down to the last title line (as the grid draws it).
    QList<QStringList> levels;
    for (TColumnEh *c : m_columns)
        levels << (grid->UseMultiTitle() ? c->TitleLevels() : QStringList{c->TitleCaption()});
    m_titleRows = 1;
    for (const QStringList &l : levels)
        m_titleRows = std::max(m_titleRows, int(l.size()));
    const int n = int(m_columns.size());
    for (int lev = 0; lev < m_titleRows; ++lev) {
        int i = 0;
        while (i < n) {
            const QStringList &lv = levels.at(i);
            const int cnt = int(lv.size());
            if (lev < cnt - 1) {
                const QStringList path = lv.mid(0, lev + 1);
                int j = i + 1;
                while (j < n && int(levels.at(j).size()) - 1 > lev && levels.at(j).mid(0, lev + 1) == path)
                    ++j;
                m_titleCells << TitleCell{lev, i, 1, j - i, lv.at(lev), true};
                i = j;
                continue;
            }
            if (lev == cnt - 1 || (lev == 0 && cnt == 0))
                m_titleCells << TitleCell{lev, i, m_titleRows - lev, 1, cnt ? lv.last() : QString(), false};
            ++i;
        }
    }
    m_footerRows = std::max(0, grid->FooterRowCount());
}

QList<QStringList> TDBGridEhExportTable::TitleGrid() const {
    QList<QStringList> g;
    for (int r = 0; r < m_titleRows; ++r)
        g << QStringList(QList<QString>(ColumnCount()));
    for (const TitleCell &t : m_titleCells)
        g[t.row][t.col] = t.text;
    return g;
}

QString TDBGridEhExportTable::CellText(int r, int c) const {
    return m_grid->CellText(m_rows.at(r), m_columns.at(c));
}

QVariant TDBGridEhExportTable::CellValue(int r, int c) const {
    const TCellKind kind = m_kinds.at(c);
    if (kind == TCellKind::Text) {
        const QString t = CellText(r, c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    TpFIBDataSet *ds = m_grid->DataSet();
    const int fi = m_fieldIndex.at(c);
    if (!ds || fi < 0)
        return {};
    const QVariant v = ds->value(m_rows.at(r), fi);
    if (v.isNull())
        return {};
    switch (kind) {
    case TCellKind::Number: return v.toDouble();
    case TCellKind::Date: return v.toDate();
    case TCellKind::DateTime: return v.toDateTime();
    case TCellKind::Time: return v.toTime();
    default: return v;
    }
}

bool TDBGridEhExportTable::RightAligned(int c) const {
    return m_columns.at(c)->Alignment() & Qt::AlignRight;
}

int TDBGridEhExportTable::ColumnWidth(int c) const {
    return std::max(24, m_columns.at(c)->Width());
}

QString TDBGridEhExportTable::FooterText(int f, int c) const {
    return m_grid->FooterText(m_columns.at(c), f);
}

QVariant TDBGridEhExportTable::FooterValue(int f, int c) const {
    TColumnEh *col = m_columns.at(c);
    switch (col->Footers(f).ValueType) {
    case TFooterValueType::fvtSum:
    case TFooterValueType::fvtAvg:
    case TFooterValueType::fvtCount: {
        const QVariant v = m_grid->FooterValue(col, f);
        return v.isValid() && !v.isNull() ? QVariant(v.toDouble()) : QVariant();
    }
    default: {
        const QString t = FooterText(f, c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    }
}

QString TDBGridEhExportTable::Caption() const {
    return !m_grid->toolTip().isEmpty() ? m_grid->toolTip() : m_grid->objectName();
}

QString ExcelFormatFromDelphi(const QString &format, bool dateTime) {
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A quoted literal.
            const int end = int(format.indexOf(ch, i + 1));
            const QString lit = end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            out += QLatin1Char('"') + QString(lit).remove(QLatin1Char('"')) + QLatin1Char('"');
            i = end < 0 ? int(format.size()) : end;
            continue;
        }
        if (dateTime) {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('n')) {  // minutes
                out += QLatin1Char('m');
                continue;
            }
            if (l == QLatin1Char('z')) {  // milliseconds
                if (!out.endsWith(QLatin1Char('.')) && !out.endsWith(QLatin1Char('0')))
                    out += QLatin1Char('.');
                out += QLatin1Char('0');
                continue;
            }
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += QStringLiteral("AM/PM");
                i += format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ? 4 : 3;
                continue;
            }
            out += l == QLatin1Char('m') || l == QLatin1Char('d') || l == QLatin1Char('y') || l == QLatin1Char('h') ||
                           l == QLatin1Char('s')
                       ? l
                       : ch;
            continue;
        }
        out += ch;
    }
    return out;
}

void TDBGridEhExport::ExportToDevice(TDBGridEh *grid, QIODevice &out, bool isExportAll) {
    const TDBGridEhExportTable table(grid, isExportAll);
    WriteTable(table, out);
}

void SaveDBGridEhToExportFile(TDBGridEhExport &exporter, TDBGridEh *grid, const QString &fileName, bool isSaveAll) {
    if (!grid)
        throw std::runtime_error("Нет сетки для экспорта");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    exporter.ExportToDevice(grid, file, isSaveAll);
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

// ---------------------------------------------------------------------------------------------
// Buffered writing

namespace {

class Writer {
public:
    explicit Writer(QIODevice &out) : m_out(out) { m_buf.reserve(kChunk + 4096); }
    ~Writer() noexcept(false) { flush(); }
    void bytes(const QByteArray &b) {
        m_buf += b;
        if (m_buf.size() >= kChunk)
            flush();
    }
    void bytes(const char *s) { bytes(QByteArray(s)); }
    void utf8(const QString &s) { bytes(s.toUtf8()); }
    void flush() {
        if (m_buf.isEmpty())
            return;
        if (m_out.write(m_buf) != m_buf.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(m_out.errorString()).toStdString());
        m_buf.clear();
    }

private:
    static constexpr int kChunk = 1 << 20;
    QIODevice &m_out;
    QByteArray m_buf;
};

const char kUtf8Bom[] = "\xEF\xBB\xBF";

QString oneLine(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

} // namespace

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

// ---------------------------------------------------------------------------------------------
// RTF

namespace {

// Windows-1251 bytes of the characters above 0x7F that the code page has.
const QHash<char16_t, uchar> &cp1251Table() {
    static const QHash<char16_t, uchar> table = [] {
        QHash<char16_t, uchar> t;
        QStringDecoder dec("windows-1251");
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char ch = char(b);
            const QString u = dec.decode(QByteArray(&ch, 1));
            if (u.size() == 1 && u.at(0) != QChar::ReplacementCharacter)
                t.insert(u.at(0).unicode(), uchar(b));
        }
        return t;
    }();
    return table;
}

QByteArray rtfText(const QString &s) {
    static const char hex[] = "0123456789abcdef";
    const QHash<char16_t, uchar> &cp = cp1251Table();
    QByteArray r;
    r.reserve(s.size() * 4);
    for (int i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u == '\\' || u == '{' || u == '}') {
            r += '\\';
            r += char(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
            r += "\\line ";
        } else if (u == '\n') {
            r += "\\line ";
        } else if (u == '\t') {
            r += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            r += char(u);
        } else if (u < 0x20) {
            r += ' ';
        } else if (auto it = cp.constFind(u); it != cp.constEnd()) {
            // Windows-1251 letters as \'xx; anything else as a Unicode escape.
            r += "\\'";
            r += hex[it.value() >> 4];
            r += hex[it.value() & 15];
        } else {
            r += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return r;
}

} // namespace

void TDBGridEhExportAsRTF::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    Writer w(out);
    const int n = t.ColumnCount();
    // Column edges in twips (15 per pixel); landscape when the table is wider than a portrait page,
    // and scaled down to the page when it is wider still.
    constexpr int kMargin = 1134, kA4W = 11906, kA4H = 16838;
    double total = 0;
    for (int c = 0; c < n; ++c)
        total += t.ColumnWidth(c) * 15.0;
    const bool landscape = total > kA4W - 2 * kMargin;
    const int pageW = landscape ? kA4H : kA4W;
    const int pageH = landscape ? kA4W : kA4H;
    const double usable = pageW - 2 * kMargin;
    const double scale = total > usable ? usable / total : 1.0;
    QList<int> edge;
    double x = 0;
    for (int c = 0; c < n; ++c) {
        x += t.ColumnWidth(c) * 15.0 * scale;
        edge << int(std::lround(x));
    }
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n"
                      "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red212\\green208\\blue200;}\r\n";
    head += "\\paperw" + QByteArray::number(pageW) + "\\paperh" + QByteArray::number(pageH) + "\\margl" +
            QByteArray::number(kMargin) + "\\margr" + QByteArray::number(kMargin) + "\\margt" + QByteArray::number(kMargin) +
            "\\margb" + QByteArray::number(kMargin) + (landscape ? "\\landscape" : "") + "\r\n\\f0\\fs18\r\n";
    w.bytes(head);
    const QByteArray borders = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    // Title rows: one cell per column; a group is merged across its columns (\clmgf, \clmrg) and
    // a caption over several title lines is merged downwards (\clvmgf, \clvmrg).
    for (int r = 0; r < t.TitleRowCount(); ++r) {
        QByteArray def = "\\trowd\\trgaph60\\trleft0\\trhdr";
        QByteArray body = "\\pard\\intbl\\qc\\b ";
        for (int c = 0; c < n; ++c) {
            const TDBGridEhExportTable::TitleCell *cover = nullptr;
            for (const auto &tc : t.TitleCells())
                if (tc.col <= c && c < tc.col + tc.colSpan && tc.row <= r && r < tc.row + tc.rowSpan) {
                    cover = &tc;
                    break;
                }
            QByteArray merge;
            QString text;
            if (cover) {
                if (cover->colSpan > 1)
                    merge += c == cover->col ? "\\clmgf" : "\\clmrg";
                if (cover->rowSpan > 1)
                    merge += cover->row == r ? "\\clvmgf" : "\\clvmrg";
                if (cover->row == r && cover->col == c)
                    text = cover->text;
            }
            def += merge + borders + "\\clcbpat2\\cellx" + QByteArray::number(edge.at(c));
            body += rtfText(text) + "\\cell ";
        }
        w.bytes(def + "\r\n" + body + "\\b0\\row\r\n");
    }
    QByteArray dataDef = "\\trowd\\trgaph60\\trleft0";
    for (int c = 0; c < n; ++c)
        dataDef += borders + "\\cellx" + QByteArray::number(edge.at(c));
    dataDef += "\r\n";
    QList<QByteArray> align;
    for (int c = 0; c < n; ++c)
        align << (t.RightAligned(c) ? QByteArray("\\pard\\intbl\\qr ") : QByteArray("\\pard\\intbl\\ql "));
    QByteArray row;
    for (int r = 0; r < t.RowCount(); ++r) {
        row = dataDef;
        for (int c = 0; c < n; ++c)
            row += align.at(c) + rtfText(t.CellText(r, c)) + "\\cell ";
        row += "\\row\r\n";
        w.bytes(row);
    }
    for (int f = 0; f < t.FooterRowCount(); ++f) {
        row = "\\trowd\\trgaph60\\trleft0";
        for (int c = 0; c < n; ++c)
            row += borders + "\\clcbpat2\\cellx" + QByteArray::number(edge.at(c));
        row += "\r\n";
        for (int c = 0; c < n; ++c)
            row += align.at(c) + "\\b " + rtfText(t.FooterText(f, c)) + "\\b0\\cell ";
        row += "\\row\r\n";
        w.bytes(row);
    }
    w.bytes("\\pard\\par\r\n}\r\n");
}

// ---------------------------------------------------------------------------------------------
// Excel: BIFF8 records in the "Workbook" stream of a compound file

namespace {

void put16(QByteArray &b, quint16 v) {
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
void put32(QByteArray &b, quint32 v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}
void putDouble(QByteArray &b, double v) {
    quint64 bits;
    memcpy(&bits, &v, 8);
    char d[8];
    qToLittleEndian(bits, d);
    b.append(d, 8);
}
void record(QByteArray &stream, quint16 type, const QByteArray &data) {
    put16(stream, type);
    put16(stream, quint16(data.size()));
    stream += data;
}
void putUtf16(QByteArray &b, const QString &s) {
    for (QChar ch : s)
        put16(b, ch.unicode());
}
// XLUnicodeString (16-bit length) always stored as UTF-16.
QByteArray xlString(const QString &s) {
    QByteArray b;
    put16(b, quint16(s.size()));
    b += char(1);
    putUtf16(b, s);
    return b;
}
// ShortXLUnicodeString (8-bit length).
QByteArray xlShortString(const QString &s) {
    QByteArray b;
    b += char(uchar(s.size()));
    b += char(1);
    putUtf16(b, s);
    return b;
}

constexpr quint16 rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rFONT = 0x0031,
                  rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rBOUNDSHEET = 0x0085, rSST = 0x00FC,
                  rCONTINUE = 0x003C, rDIMENSIONS = 0x0200, rWINDOW2 = 0x023E, rLABELSST = 0x00FD, rNUMBER = 0x0203,
                  rBLANK = 0x0201, rMERGEDCELLS = 0x00E5, rCOLINFO = 0x007D, rDATEMODE = 0x0022;
constexpr int kMaxRecord = 8224;

QByteArray bof(quint16 kind) {
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x00000006);
    return b;
}

QByteArray font(bool bold) {
    QByteArray b;
    put16(b, 200);        // 10 points, in twips
    put16(b, 0);          // attributes
    put16(b, 0x7FFF);     // automatic colour
    put16(b, bold ? 700 : 400);
    put16(b, 0);          // no super- or subscript
    b += char(0);         // no underline
    b += char(2);         // swiss family
    b += char(uchar(204));  // Cyrillic character set
    b += char(0);
    b += xlShortString(QStringLiteral("Arial"));
    return b;
}

enum XfAlign { AlGeneral = 0, AlLeft = 1, AlCentre = 2, AlRight = 3 };

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, XfAlign align, bool wrap, bool borders, bool shaded) {
    QByteArray b;
    put16(b, fontIndex);
    put16(b, formatIndex);
    put16(b, style ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent, cells have style 0
    const quint8 vcentre = 1 << 4, vbottom = 2 << 4;
    b += char(uchar(align | (wrap ? 0x08 : 0) | (borders ? vcentre : vbottom)));
    b += char(0);  // rotation
    b += char(0);  // indent
    b += char(uchar(style ? 0x00 : 0xFC));  // cell XFs give all their attributes
    const quint32 thin = 1;
    quint32 lines1 = 0, lines2 = 0;
    if (borders) {
        // dgLeft, dgRight, dgTop, dgBottom (4 bits each), then the left and right colours (7 bits each).
        lines1 = thin | (thin << 4) | (thin << 8) | (thin << 12) | (8u << 16) | (8u << 23);
        lines2 = 8u | (8u << 7);  // top and bottom colours
    }
    quint16 colours = 0x20C0;  // pattern colours: automatic
    if (shaded) {
        lines2 |= 1u << 26;  // solid fill
        colours = quint16(22 | (64 << 7));  // silver
    }
    put32(b, lines1);
    put32(b, lines2);
    put16(b, colours);
    return b;
}

// Serial days since 1899-12-30 (the 1900 date system).
double excelSerial(const QDate &d) {
    return double(QDate(1899, 12, 30).daysTo(d));
}
double excelSerial(const QTime &t) {
    return t.msecsSinceStartOfDay() / 86400000.0;
}

// The compound file (version 3, 512-byte sectors) holding one stream named "Workbook", given in
// parts written one after another.
void writeCompoundFile(QIODevice &out, const QList<QByteArray> &parts) {
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
    constexpr int kSector = 512;
    qint64 size = 0;
    for (const QByteArray &p : parts)
        size += p.size();
    if (size > 0x7FFFFFFF)
        throw std::runtime_error("Книга Excel больше 2 ГБ");
    // Streams below 4096 bytes would belong in the mini stream: pad instead.
    QByteArray padding;
    if (size < 4096)
        padding = QByteArray(int(4096 - size), '\0');
    const quint32 streamSize = quint32(size + padding.size());
    if (streamSize % kSector)
        padding.append(QByteArray(kSector - int(streamSize % kSector), '\0'));
    const quint32 nStream = quint32((size + padding.size()) / kSector);
    quint32 nFat = 1, nDifat = 0;
    for (;;) {
        const quint32 total = nStream + 1 + nFat + nDifat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == nFat && needDifat == nDifat)
            break;
        nFat = needFat;
        nDifat = needDifat;
    }
    const quint32 dirSector = nStream;
    const quint32 firstFat = nStream + 1;
    const quint32 firstDifat = firstFat + nFat;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 0x0009);
    put16(header, 0x0006);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);  // directory sectors (version 3)
    put32(header, nFat);
    put32(header, dirSector);
    put32(header, 0);
    put32(header, 0x1000);
    put32(header, kEnd);  // no mini FAT
    put32(header, 0);
    put32(header, nDifat ? firstDifat : kEnd);
    put32(header, nDifat);
    for (quint32 i = 0; i < 109; ++i)
        put32(header, i < nFat ? firstFat + i : kFree);
    auto write = [&out](const QByteArray &b) {
        if (out.write(b) != b.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(out.errorString()).toStdString());
    };
    write(header);
    for (const QByteArray &p : parts)
        write(p);
    write(padding);

    QByteArray dir;
    auto entry = [&dir](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        putUtf16(e, name);
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e += char(type);
        e += char(type ? 1 : 0);  // black
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        dir += e;
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    write(dir);

    QByteArray fat;
    fat.reserve(int(nFat * kSector));
    for (quint32 i = 0; i < nStream; ++i)
        put32(fat, i + 1 < nStream ? i + 1 : kEnd);
    put32(fat, kEnd);  // directory
    for (quint32 i = 0; i < nFat; ++i)
        put32(fat, kFatSect);
    for (quint32 i = 0; i < nDifat; ++i)
        put32(fat, kDifSect);
    while (fat.size() < int(nFat * kSector))
        put32(fat, kFree);
    write(fat);

    for (quint32 d = 0; d < nDifat; ++d) {
        QByteArray s;
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 k = 109 + d * 127 + i;
            put32(s, k < nFat ? firstFat + k : kFree);
        }
        put32(s, d + 1 < nDifat ? firstDifat + d + 1 : kEnd);
        write(s);
    }
}

// The shared string table: SST with CONTINUE records (a string split between records goes on
// after a repeated option byte).
void writeSst(QByteArray &stream, const QStringList &strings, quint32 total) {
    QByteArray rec;
    quint16 type = rSST;
    put32(rec, total);
    put32(rec, quint32(strings.size()));
    auto flush = [&] {
        record(stream, type, rec);
        rec.clear();
        type = rCONTINUE;
    };
    for (const QString &s : strings) {
        if (kMaxRecord - rec.size() < 3 + (s.isEmpty() ? 0 : 2))
            flush();
        put16(rec, quint16(s.size()));
        rec += char(1);
        int i = 0;
        while (i < s.size()) {
            int room = (kMaxRecord - rec.size()) / 2;
            if (room == 0) {
                flush();
                rec += char(1);
                room = (kMaxRecord - 1) / 2;
            }
            const int take = std::min(room, int(s.size()) - i);
            for (int k = 0; k < take; ++k)
                put16(rec, s.at(i + k).unicode());
            i += take;
        }
    }
    flush();
}

} // namespace

void TDBGridEhExportAsXLS::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    const int n = std::min(t.ColumnCount(), 256);
    const int titleRows = t.TitleRowCount();
    const int footerRows = t.FooterRowCount();

    // Number formats (custom ones from 164 on) and the cell formats of the columns.
    QStringList customFormats;
    auto formatIndex = [&customFormats](const QString &f) -> quint16 {
        if (f.isEmpty())
            return 0;
        int i = int(customFormats.indexOf(f));
        if (i < 0) {
            customFormats << f;
            i = int(customFormats.size()) - 1;
        }
        return quint16(164 + i);
    };
    // XF 0-15: the style XFs and the default cell XF; 16: text cells; 17: titles; 18: footer text;
    // then one XF per column format for data cells and one for footer cells.
    QList<QByteArray> xfs;
    for (int i = 0; i < 15; ++i)
        xfs << xf(0, 0, true, AlGeneral, false, false, false);
    xfs << xf(0, 0, false, AlGeneral, false, false, false);
    const quint16 xfText = quint16(xfs.size());
    xfs << xf(0, 0, false, AlGeneral, false, true, false);
    const quint16 xfTitle = quint16(xfs.size());
    xfs << xf(1, 0, false, AlCentre, true, true, true);
    const quint16 xfFooterText = quint16(xfs.size());
    xfs << xf(1, 0, false, AlGeneral, false, true, true);
    QList<quint16> colXf, footXf;
    for (int c = 0; c < n; ++c) {
        const bool right = t.RightAligned(c);
        const quint16 fi = formatIndex(t.ColumnFormat(c));
        if (t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Text && !right) {
            colXf << xfText;
        } else {
            colXf << quint16(xfs.size());
            xfs << xf(0, fi, false, right ? AlRight : AlGeneral, false, true, false);
        }
        const quint16 ffi = t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Number ? fi : 0;
        footXf << quint16(xfs.size());
        xfs << xf(1, ffi, false, right ? AlRight : AlGeneral, false, true, true);
    }

    // Cells, sheet by sheet; texts go to the shared string table.
    QHash<QString, quint32> sstIndex;
    QStringList sst;
    quint32 sstTotal = 0;
    auto stringIndex = [&](const QString &s) {
        ++sstTotal;
        auto it = sstIndex.constFind(s);
        if (it != sstIndex.constEnd())
            return it.value();
        const quint32 i = quint32(sst.size());
        sstIndex.insert(s, i);
        sst << s;
        return i;
    };
    auto label = [&](QByteArray &sh, int r, int c, quint16 x, const QString &text) {
        // A cell holds at most 32,767 characters.
        const QString s = text.size() > 32767 ? text.left(32767) : text;
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        put32(d, stringIndex(s));
        record(sh, rLABELSST, d);
    };
    auto number = [&](QByteArray &sh, int r, int c, quint16 x, double v) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        putDouble(d, v);
        record(sh, rNUMBER, d);
    };
    auto blank = [&](QByteArray &sh, int r, int c, quint16 x) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        record(sh, rBLANK, d);
    };

    const int perSheet = MaxSheetRows - titleRows;
    const int dataRows = t.RowCount();
    int sheets = std::max(1, (dataRows + perSheet - 1) / perSheet);
    // The footers must fit under the last sheet's records.
    if (dataRows > 0 && dataRows - (sheets - 1) * perSheet + footerRows > perSheet)
        ++sheets;
    QList<QByteArray> sheetStreams;
    int next = 0;
    for (int s = 0; s < sheets; ++s) {
        QByteArray sh;
        const int from = next;
        const int count = std::min(perSheet - (s == sheets - 1 ? footerRows : 0), dataRows - from);
        next = from + std::max(0, count);
        const bool last = s == sheets - 1;
        const int rowsUsed = titleRows + std::max(0, count) + (last ? footerRows : 0);
        record(sh, rBOF, bof(0x0010));
        for (int c = 0; c < n; ++c) {
            QByteArray d;
            put16(d, quint16(c));
            put16(d, quint16(c));
            put16(d, quint16(std::clamp(t.ColumnWidth(c) * 256 / 7, 256, 255 * 256)));
            put16(d, 15);
            put16(d, 0);
            put16(d, 0);
            record(sh, rCOLINFO, d);
        }
        QByteArray dim;
        put32(dim, 0);
        put32(dim, quint32(rowsUsed));
        put16(dim, 0);
        put16(dim, quint16(n));
        put16(dim, 0);
        record(sh, rDIMENSIONS, dim);
        // Titles, with merged areas for groups and captions over several lines.
        QList<QByteArray> merges;
        const QList<QStringList> titleGrid = t.TitleGrid();
        for (int r = 0; r < titleRows; ++r)
            for (int c = 0; c < n; ++c) {
                const QString &text = titleGrid.at(r).at(c);
                if (text.isEmpty())
                    blank(sh, r, c, xfTitle);
                else
                    label(sh, r, c, xfTitle, text);
            }
        for (const auto &tc : t.TitleCells()) {
            if (tc.col >= n)
                continue;
            const int lastCol = std::min(n - 1, tc.col + tc.colSpan - 1);
            if (tc.rowSpan > 1 || lastCol > tc.col) {
                QByteArray m;
                put16(m, quint16(tc.row));
                put16(m, quint16(tc.row + tc.rowSpan - 1));
                put16(m, quint16(tc.col));
                put16(m, quint16(lastCol));
                merges << m;
            }
        }
        for (int i = 0; i < count; ++i) {
            const int r = from + i;
            const int xr = titleRows + i;
            for (int c = 0; c < n; ++c) {
                const QVariant v = t.CellValue(r, c);
                if (v.isNull()) {
                    blank(sh, xr, c, colXf.at(c));
                    continue;
                }
                switch (t.ColumnKind(c)) {
                case TDBGridEhExportTable::TCellKind::Number: number(sh, xr, c, colXf.at(c), v.toDouble()); break;
                case TDBGridEhExportTable::TCellKind::Date: number(sh, xr, c, colXf.at(c), excelSerial(v.toDate())); break;
                case TDBGridEhExportTable::TCellKind::DateTime: {
                    const QDateTime dt = v.toDateTime();
                    number(sh, xr, c, colXf.at(c), excelSerial(dt.date()) + excelSerial(dt.time()));
                    break;
                }
                case TDBGridEhExportTable::TCellKind::Time: number(sh, xr, c, colXf.at(c), excelSerial(v.toTime())); break;
                case TDBGridEhExportTable::TCellKind::Text: label(sh, xr, c, colXf.at(c), v.toString()); break;
                }
            }
        }
        if (last)
            for (int f = 0; f < footerRows; ++f) {
                const int xr = titleRows + std::max(0, count) + f;
                for (int c = 0; c < n; ++c) {
                    const QVariant v = t.FooterValue(f, c);
                    if (v.isNull())
                        blank(sh, xr, c, footXf.at(c));
                    else if (v.typeId() == QMetaType::Double)
                        number(sh, xr, c, footXf.at(c), v.toDouble());
                    else
                        label(sh, xr, c, t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Number ? footXf.at(c) : xfFooterText,
                              v.toString());
                }
            }
        QByteArray w2;
        put16(w2, quint16((0x06B6 & ~0x0600) | (s == 0 ? 0x0600 : 0x0000)));
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 64);
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 0);
        record(sh, rWINDOW2, w2);
        for (int i = 0; i < merges.size(); i += 1026) {
            QByteArray m;
            const int k = std::min(1026, int(merges.size()) - i);
            put16(m, quint16(k));
            for (int j = 0; j < k; ++j)
                m += merges.at(i + j);
            record(sh, rMERGEDCELLS, m);
        }
        record(sh, rEOF, {});
        sheetStreams << sh;
    }

    // The workbook globals, with the positions of the sheets patched in.
    QByteArray g;
    record(g, rBOF, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200);  // UTF-16
        record(g, rCODEPAGE, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x4000);
        put16(d, 0x2000);
        put16(d, 0x0038);
        put16(d, 0);
        put16(d, 0);
        put16(d, 1);
        put16(d, 0x0258);
        record(g, rWINDOW1, d);
    }
    {
        QByteArray d;
        put16(d, 0);  // the 1900 date system
        record(g, rDATEMODE, d);
    }
    record(g, rFONT, font(false));
    record(g, rFONT, font(true));
    record(g, rFONT, font(false));
    record(g, rFONT, font(false));
    record(g, rFONT, font(false));
    for (int i = 0; i < customFormats.size(); ++i) {
        QByteArray d;
        put16(d, quint16(164 + i));
        d += xlString(customFormats.at(i));
        record(g, rFORMAT, d);
    }
    for (const QByteArray &x : xfs)
        record(g, rXF, x);
    {
        QByteArray d;
        put16(d, 0x8000);  // built-in style "Normal" on XF 0
        d += char(0);
        d += char(uchar(0xFF));
        record(g, rSTYLE, d);
    }
    QList<int> sheetPosAt;
    for (int s = 0; s < sheets; ++s) {
        QByteArray d;
        put32(d, 0);  // patched below
        d += char(0);
        d += char(0);
        const QString caption = t.Caption().left(20).remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
        QString name = sheets == 1 ? (caption.isEmpty() ? QStringLiteral("Лист1") : caption)
                                   : QStringLiteral("%1 (%2)").arg(caption.isEmpty() ? QStringLiteral("Лист") : caption).arg(s + 1);
        d += xlShortString(name.left(31));
        sheetPosAt << int(g.size()) + 4;
        record(g, rBOUNDSHEET, d);
    }
    writeSst(g, sst, sstTotal);
    record(g, rEOF, {});
    quint32 pos = quint32(g.size());
    for (int s = 0; s < sheets; ++s) {
        qToLittleEndian(pos, g.data() + sheetPosAt.at(s));
        pos += quint32(sheetStreams.at(s).size());
    }
    sstIndex.clear();
    sst.clear();
    sheetStreams.prepend(g);
    writeCompoundFile(out, sheetStreams);
}
