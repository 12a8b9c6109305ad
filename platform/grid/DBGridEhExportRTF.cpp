#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

#include <QHash>
#include <QStringConverter>

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// RTF

namespace {

// Windows-1251 byte of every UTF-16 code unit that the code page has above 0x7F (0: none).
const std::array<uchar, 0x10000> &cp1251Table() {
    static const std::array<uchar, 0x10000> table = [] {
        std::array<uchar, 0x10000> t{};
        QStringDecoder dec("windows-1251");
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char ch = char(b);
            const QString u = dec.decode(QByteArray(&ch, 1));
            if (u.size() == 1 && u.at(0) != QChar::ReplacementCharacter && u.at(0).unicode() >= 0x80)
                t[u.at(0).unicode()] = uchar(b);
        }
        return t;
    }();
    return table;
}

// Appends the text as RTF: the control characters escaped, Windows-1251 letters as \'xx and
// anything else as a Unicode escape.
void appendRtf(QByteArray &r, QStringView s) {
    static const char hex[] = "0123456789abcdef";
    const std::array<uchar, 0x10000> &cp = cp1251Table();
    const qsizetype n = s.size();
    const QChar *d = s.data();
    const qsizetype used = r.size();
    r.resize(used + n * 9);  // the longest form of a character: \u-32768?
    char *o = r.data() + used;
    auto put = [&o](const char *text, int len) {
        std::memcpy(o, text, size_t(len));
        o += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u >= 0x20 && u < 0x80) {
            if (u == '\\' || u == '{' || u == '}')
                *o++ = '\\';
            *o++ = char(u);
        } else if (u == '\r') {
            if (i + 1 < n && d[i + 1] == QLatin1Char('\n'))
                ++i;
            put("\\line ", 6);
        } else if (u == '\n') {
            put("\\line ", 6);
        } else if (u == '\t') {
            put("\\tab ", 5);
        } else if (u < 0x20) {
            *o++ = ' ';
        } else if (const uchar b = cp[u]) {
            *o++ = '\\';
            *o++ = '\'';
            *o++ = hex[b >> 4];
            *o++ = hex[b & 15];
        } else {
            put("\\u", 2);
            o = std::to_chars(o, o + 6, int(qint16(u))).ptr;
            *o++ = '?';
        }
    }
    r.resize(o - r.constData());
}

QByteArray rtfText(const QString &s) {
    QByteArray r;
    r.reserve(s.size() * 4);
    appendRtf(r, s);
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
    // The data rows share one definition: the first data row carries it and every row after it
    // takes it over (a row without a definition of its own has the one of the row before). The
    // borders of every cell, written out per row, were four fifths of the file. Likewise a cell
    // states its alignment only where it differs from the cell before it (paragraph properties
    // hold until the next \pard).
    QByteArray dataDef = "\\trowd\\trgaph60\\trleft0";
    for (int c = 0; c < n; ++c)
        dataDef += borders + "\\cellx" + QByteArray::number(edge.at(c));
    dataDef += "\r\n";
    QList<QByteArray> cellStart;  // what a data cell begins with
    for (int c = 0; c < n; ++c) {
        const bool right = t.RightAligned(c);
        if (c == 0)
            cellStart << (right ? QByteArray("\\pard\\intbl\\qr ") : QByteArray("\\pard\\intbl\\ql "));
        else if (right != t.RightAligned(c - 1))
            cellStart << (right ? QByteArray("\\qr ") : QByteArray("\\ql "));
        else
            cellStart << QByteArray();
    }
    QList<QByteArray> align;
    for (int c = 0; c < n; ++c)
        align << (t.RightAligned(c) ? QByteArray("\\pard\\intbl\\qr ") : QByteArray("\\pard\\intbl\\ql "));
    QByteArray row;
    for (int r = 0; r < t.RowCount(); ++r) {
        row.resize(0);
        if (r == 0)
            row += dataDef;
        for (int c = 0; c < n; ++c) {
            row += cellStart.at(c);
            appendRtf(row, t.CellText(r, c));
            row += "\\cell ";
        }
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
