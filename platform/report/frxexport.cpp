/*
 * Writes a report's prepared pages to files in six formats: plain text, CSV, PDF, RTF, xlsx and
 * HTML. Each format is a TfrxCustomExportFilter subclass, and frxCreateExportFilter picks one by
 * its caption. exportReport checks the report and the file name, then exportTo runs
 * frxCheckNoSampleValues before the format's writePages. Text, CSV, RTF and xlsx rebuild a grid
 * from textRows, which groups a page's primitives by band row and orders each row from left to
 * right; PDF and HTML place primitives at their own coordinates. The main file of every format
 * except xlsx goes through QSaveFile, while xlsx uses its own temporary file and a rename.
 */
#include "frxexport.h"

#include "frxclass.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// QSaveFile writes beside the target and replaces it only on commit. Any failure (open, short
// write or commit) throws with the device's error text, and the uncommitted temporary is discarded
// when f goes out of scope, so the old file stays.
void writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EfrxError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, f.errorString()));
}

// The text items of a page grouped by band row, each row's items by their left edge.
QVector<QVector<const TfrxPrimitive *>> textRows(const TfrxPreparedPage &page, bool withImages = false) {
    // std::map keeps rows in ascending row number whatever the order of page.items. Only Text
    // items are kept, plus Image items when withImages is set.
    std::map<int, QVector<const TfrxPrimitive *>> rows;
    for (const TfrxPrimitive &p : page.items)
        if (p.kind == TfrxPrimitive::Text || (withImages && p.kind == TfrxPrimitive::Image))
            rows[p.row].append(&p);
    QVector<QVector<const TfrxPrimitive *>> out;
    for (auto &[row, items] : rows) {
        // A stable sort, so items with the same left edge keep their order from page.items.
        std::stable_sort(items.begin(), items.end(),
                         [](const TfrxPrimitive *a, const TfrxPrimitive *b) { return a->rect.left() < b->rect.left(); });
        out.append(items);
    }
    return out;
}

QString htmlEscape(const QString &s) { return s.toHtmlEscaped(); }

// Only integer and double types count as numbers; a float, a bool or a numeric string does not, so
// the xlsx export writes those as text.
bool isNumber(const QVariant &v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}

// QColor::name gives "#rrggbb", so dropping the '#' and upper-casing gives "FF0000" for pure red;
// the xlsx styles then prefix an alpha byte.
QString colorHex(const QColor &c) { return c.name(QColor::HexRgb).mid(1).toUpper(); }

}   // namespace

// Encodes one byte per QChar, so the output length always equals text.size(). Code points below
// 0x80 pass unchanged, 0x0410–0x044F are shifted by an offset, and the rest are looked up in a
// 64-entry table covering bytes 0x80–0xBF; anything not found becomes '?'.
QByteArray frxToCp1251(const QString &text) {
    static const char16_t high[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (u >= 0x0410 && u <= 0x044F) {
            // Offset mapping: 0x0410 gives 0xC0, 0x0411 gives 0xC1, and so on up to 0x044F, which
            // gives 0xFF.
            out += char(0xC0 + (u - 0x0410));
        } else {
            int code = -1;
            // A linear search where table index i becomes byte 0x80 + i, so a match at index 5
            // gives 0x85.
            for (int i = 0; i < 64; ++i)
                if (high[i] == u && u) {
                    code = 0x80 + i;
                    break;
                }
            out += code >= 0 ? char(code) : '?';
        }
    }
    return out;
}

namespace {
// The list is a function-local static, built on first use, so filters constructed during static
// initialization elsewhere still find it.
QList<TfrxCustomExportFilter *> &filterList() {
    static QList<TfrxCustomExportFilter *> list;
    return list;
}
}   // namespace

// Each filter adds itself on construction and removes itself in its destructor, so registered()
// lists exactly the filters alive now, returned as a copy.
TfrxCustomExportFilter::TfrxCustomExportFilter(QObject *parent) : QObject(parent) { filterList().append(this); }
TfrxCustomExportFilter::~TfrxCustomExportFilter() { filterList().removeAll(this); }
QList<TfrxCustomExportFilter *> TfrxCustomExportFilter::registered() { return filterList(); }

// Returns path unchanged when its suffix matches ext or any "*.xxx" pattern in filter, ignoring
// case; otherwise it replaces or adds the suffix. With ext "pdf" and filter "PDF (*.pdf)", "a.PDF"
// stays, "a.txt" becomes "a.pdf" and "a" becomes "a.pdf".
QString frxFileNameWithExt(const QString &path, const QString &ext, const QString &filter) {
    const QFileInfo info(path);
    const QString want = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    QStringList accepted{want};
    // Captures the letters and digits after each "*." in the filter, so "Text (*.txt *.log)" also
    // accepts txt and log.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (auto it = pattern.globalMatch(filter); it.hasNext();)
        accepted << it.next().captured(1);
    for (const QString &a : accepted)
        if (info.suffix().compare(a, Qt::CaseInsensitive) == 0)
            return path;
    // The file's extension tells what it holds: another one typed by the user gives way.
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    return base + QLatin1Char('.') + want;
}

// Compares the caption exactly against six fixed captions, one per format. Any other caption
// returns an empty pointer, which the caller has to check.
std::unique_ptr<TfrxCustomExportFilter> frxCreateExportFilter(const QString &caption) {
    std::unique_ptr<TfrxCustomExportFilter> f;
    const QString c = caption;
    if (c == u"Текстовый файл") f = std::make_unique<TfrxSimpleTextExport>();
    else if (c == u"Файл CSV") f = std::make_unique<TfrxCSVExport>();
    else if (c == u"Файл PDF") f = std::make_unique<TfrxPDFExport>();
    else if (c == u"Документ RTF") f = std::make_unique<TfrxRTFExport>();
    else if (c == u"Книга Excel") f = std::make_unique<TfrxXLSExport>();
    else if (c == u"Документ HTML") f = std::make_unique<TfrxHTMLExport>();
    return f;
}

// Throws when there is no report, when it has no prepared pages, or when no file name is set;
// otherwise it exports the prepared pages to m_fileName.
void TfrxCustomExportFilter::exportReport(TfrxReport *report) {
    if (!report || !report->preparedPages())
        throw EfrxError(QStringLiteral("Отчет не подготовлен"));
    if (m_fileName.isEmpty())
        throw EfrxError(QStringLiteral("Не задано имя файла для экспорта"));
    exportTo(*report->preparedPages(), m_fileName);
}

// The sample-value check runs before writePages opens any file.
void TfrxCustomExportFilter::exportTo(const TfrxPreparedPages &pages, const QString &path) {
    frxCheckNoSampleValues(pages, QStringLiteral("Документ не выгружен в файл"));
    writePages(pages, path);
}

// ---- text -----------------------------------------------------------------------------------

QString TfrxSimpleTextExport::toText(const TfrxPreparedPages &pages) const {
    constexpr double charWidth = 7.0;   // report units per character column
    QStringList all;
    for (const TfrxPreparedPage &page : pages.pages) {
        QStringList lines;
        for (const auto &row : textRows(page)) {
            // A row's block has as many lines as its tallest item and at least one, so a row whose
            // items have no lines still yields one empty line.
            int height = 1;
            for (const TfrxPrimitive *p : row)
                height = qMax(height, int(p->lines.size()));
            QVector<QString> block(height);
            for (const TfrxPrimitive *p : row) {
                // Report units are divided by charWidth and rounded. An item at left 70 with width
                // 35 starts at column 10 and is 5 columns wide.
                const int col = qMax(0, int(std::lround(p->rect.left() / charWidth)));
                const int width = qMax(1, int(std::lround(p->rect.width() / charWidth)));
                for (int l = 0; l < p->lines.size(); ++l) {
                    QString text = p->lines[l];
                    // Texts shorter than their width are padded. hAlign 1 right-justifies, and
                    // hAlign 2 centres with the odd space falling on the right, so "ab" in width 5
                    // gets one leading space. Other values stay left-aligned, and longer texts are
                    // not cut.
                    if (text.size() < width) {
                        if (p->hAlign == 1)
                            text = text.rightJustified(width);
                        else if (p->hAlign == 2)
                            text = QString((width - text.size()) / 2, u' ') + text;
                    }
                    QString &line = block[l];
                    // Pads with spaces up to the item's column. When the line already ends exactly
                    // at that column, the text follows with no gap, and earlier text that reaches
                    // past the column pushes later items to the right instead of being
                    // overwritten.
                    if (line.size() < col)
                        line += QString(col - line.size(), u' ');
                    else if (line.size() > col && !line.isEmpty())
                        line += u' ';   // overlapping items keep a blank between them
                    line += text;
                }
            }
            for (QString &l : block)
                lines.append(l);
        }
        if (m_deleteEmpty) {
            // Columns blank on every line of the page are removed, keeping one blank between texts.
            int width = 0;
            for (const QString &l : lines)
                width = qMax(width, int(l.size()));
            // blank[i] is true when no line has a non-space character at i; lines too short to
            // reach i count as blank there.
            QVector<bool> blank(width, true);
            for (const QString &l : lines)
                for (int i = 0; i < l.size(); ++i)
                    if (l[i] != u' ')
                        blank[i] = false;
            QVector<bool> drop(width, false);
            // A blank column is dropped when it is the first column or follows another blank one.
            // Each inner run of blank columns thus keeps its first column and leading blank
            // columns all go: "  ab   cd" becomes "ab cd" when no other line uses those columns.
            for (int i = 0; i < width; ++i)
                drop[i] = blank[i] && (i == 0 || blank[i - 1]);
            for (QString &l : lines) {
                QString s;
                for (int i = 0; i < l.size(); ++i)
                    if (!drop[i])
                        s += l[i];
                l = s;
            }
        }
        // Trailing spaces are trimmed after columns are removed, and empty lines are skipped
        // unless m_emptyLines is set. Pages follow each other with no separator line.
        for (QString &l : lines) {
            while (l.endsWith(u' '))
                l.chop(1);
            if (!m_emptyLines && l.isEmpty())
                continue;
            all.append(l);
        }
    }
    // Lines are joined with CR LF and one more is added at the end, so an export with no lines is
    // just "\r\n".
    return all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TfrxSimpleTextExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    const QString text = toText(pages);
    // m_utf8 selects UTF-8; otherwise frxToCp1251 is used, which writes '?' for characters it
    // cannot map.
    writeFile(path, m_utf8 ? text.toUtf8() : frxToCp1251(text));
}

// ---- CSV ------------------------------------------------------------------------------------

QString TfrxCSVExport::toText(const TfrxPreparedPages &pages) const {
    QString out;
    for (const TfrxPreparedPage &page : pages.pages)
        for (const auto &row : textRows(page)) {
            QStringList cells;
            for (const TfrxPrimitive *p : row) {
                QString t = p->text();
                // Control characters below 32, newlines and tabs included, become spaces, and
                // simplified() then trims and collapses runs of whitespace, so a cell never spans
                // lines.
                if (m_noSys) {
                    QString clean;
                    for (QChar c : t)
                        clean += c.unicode() < 32 ? u' ' : c;
                    t = clean.simplified();
                }
                // A cell is quoted when quoting is forced or when it holds the separator, a quote
                // or a newline, and inner quotes are doubled: He said "hi" becomes "He said
                // ""hi""".
                if (m_forced || t.contains(m_separator) || t.contains(u'"') || t.contains(u'\n'))
                    t = u'"' + QString(t).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
                cells.append(t);
            }
            // Writes one line per band row across all pages, each ending in CR LF, with the cells
            // in left-to-right order and no empty cells for gaps.
            out += cells.join(m_separator) + QStringLiteral("\r\n");
        }
    return out;
}

void TfrxCSVExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    const QString text = toText(pages);
    writeFile(path, m_utf8 ? text.toUtf8() : frxToCp1251(text));
}

// ---- PDF ------------------------------------------------------------------------------------

void TfrxPDFExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    // An empty report is refused before the target file is touched.
    if (pages.pages.isEmpty())
        throw EfrxError(QStringLiteral("В отчете нет страниц"));
    // Written beside the target and put in its place when complete: a failed export leaves the
    // file that was there (or none), never a part of a document.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EfrxError(QStringLiteral("Не удалось создать файл PDF \"%1\": %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        constexpr int dpi = 600;
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("Velmont Kalmora"));
        writer.setTitle(m_title);
        auto pageSize = [](const TfrxPreparedPage &p) {
            // ExactMatch keeps each page's own millimetre size instead of snapping it to the
            // nearest standard paper size.
            return QPageSize(QSizeF(p.widthMM, p.heightMM), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        };
        writer.setPageSize(pageSize(pages.pages.first()));
        // With zero margins, painter coordinate 0,0 is the paper corner, so frxDrawPage positions
        // map directly.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EfrxError(QStringLiteral("Не удалось создать файл PDF \"%1\"").arg(path));
        // Scales report units of 1/96 inch to 600 dpi device pixels: k = 600 / 96 = 6.25, so 96
        // units become 600 pixels, one inch.
        const double k = dpi / 96.0;
        for (int i = 0; i < pages.pages.size(); ++i) {
            const TfrxPreparedPage &p = pages.pages[i];
            // Each later page's size is set before newPage so that the new page takes it; the
            // first page's size was set before begin.
            if (i > 0) {
                writer.setPageSize(pageSize(p));
                writer.newPage();
            }
            // save and restore around the scale keep it from accumulating from page to page.
            painter.save();
            painter.scale(k, k);
            frxDrawPage(painter, p);
            painter.restore();
        }
        if (!painter.end())
            throw EfrxError(QStringLiteral("Не удалось записать файл PDF \"%1\"").arg(path));
    }
    if (!file.commit())
        throw EfrxError(QStringLiteral("Не удалось записать файл PDF \"%1\": %2").arg(path, file.errorString()));
}

// ---- RTF ------------------------------------------------------------------------------------

namespace {
QString rtfText(const QString &s) {
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += u'\\' + QString(c);
        else if (u == '\n')
            out += QStringLiteral("\\line ");
        else if (u == '\t')
            out += QStringLiteral("\\tab ");
        else if (u < 128)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(short(u));
    }
    return out;
}
// For example, 10 units become 150 twips.
int twips(double units) { return int(std::lround(units * 15.0)); }   // 1/96 inch = 15 twips
}   // namespace

// The body is built first while fonts and colors are collected in order of first use. The header
// tables are written afterwards in that same order, so the indices used in the body match the
// tables.
void TfrxRTFExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    QStringList fonts;
    // The color table opens with an empty entry (the ';' right after \colortbl), so colorIndex
    // adds one and black, first in the list, is \cf1.
    QList<QColor> colors{QColor(Qt::black)};
    // Fonts are indexed by family only; size and style are set in each cell.
    auto fontIndex = [&](const QFont &f) {
        int i = fonts.indexOf(f.family());
        if (i < 0) {
            fonts.append(f.family());
            i = fonts.size() - 1;
        }
        return i;
    };
    auto colorIndex = [&](const QColor &c) {
        int i = colors.indexOf(c);
        if (i < 0) {
            colors.append(c);
            i = colors.size() - 1;
        }
        return i + 1;
    };
    QString body;
    for (int pi = 0; pi < pages.pages.size(); ++pi) {
        const TfrxPreparedPage &page = pages.pages[pi];
        // Only the first page sets paper size, zero margins and orientation, and these apply to
        // the whole document; each later page just inserts a page break.
        if (pi == 0)
            body += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0%3\n")
                        .arg(twips(page.width()))
                        .arg(twips(page.height()))
                        .arg(page.landscape ? QStringLiteral("\\landscape") : QString());
        else
            body += QStringLiteral("\\pard\\plain\\page\\par\n");
        double y = 0;
        for (const auto &row : textRows(page, m_pictures)) {
            // top starts at 1e9 so that any item lowers it, and bottom starts at 0.
            double top = 1e9, bottom = 0;
            for (const TfrxPrimitive *p : row) {
                top = qMin(top, p->rect.top());
                bottom = qMax(bottom, p->rect.bottom());
            }
            // The gap between the previous row's bottom (y) and this row's top becomes an empty
            // paragraph with an exact line height (negative \sl) and a tiny font, but only when
            // the gap is over one unit. For example, a bottom of 100 and a top of 130 give
            // \sl-450.
            if (m_wysiwyg && top > y + 1) {   // vertical room before the row
                body += QStringLiteral("\\pard\\plain\\sl-%1\\slmult0\\fs2\\par\n").arg(twips(top - y));
            }
            y = bottom;
            QString defs, cells;
            double x = 0;
            // A negative \trrh makes the row exactly as tall as the band row, bottom minus top.
            body += QStringLiteral("\\trowd\\trgaph0\\trleft0\\trrh-%1").arg(twips(bottom - top));
            for (const TfrxPrimitive *p : row) {
                // When an item starts more than one unit to the right of the last cell edge, an
                // empty cell fills the gap, so cell boundaries follow the items' x positions.
                if (p->rect.left() > x + 1) {   // an empty cell for the gap
                    defs += QStringLiteral("\\cellx%1").arg(twips(p->rect.left()));
                    cells += QStringLiteral("\\pard\\intbl\\plain\\fs2\\cell ");
                    x = p->rect.left();
                }
                // right is at least x + 1, so \cellx values keep increasing even for overlapping
                // or zero-width items.
                const double right = qMax(x + 1, p->rect.right());
                QString def;
                // frameSides bits are 1 left, 2 top, 4 right and 8 bottom; each border is at least
                // 1 twip wide.
                if (p->frameSides & 1) def += QStringLiteral("\\clbrdrl\\brdrs\\brdrw%1").arg(qMax(1, twips(p->frameWidth)));
                if (p->frameSides & 2) def += QStringLiteral("\\clbrdrt\\brdrs\\brdrw%1").arg(qMax(1, twips(p->frameWidth)));
                if (p->frameSides & 4) def += QStringLiteral("\\clbrdrr\\brdrs\\brdrw%1").arg(qMax(1, twips(p->frameWidth)));
                if (p->frameSides & 8) def += QStringLiteral("\\clbrdrb\\brdrs\\brdrw%1").arg(qMax(1, twips(p->frameWidth)));
                if (p->fill.isValid())
                    def += QStringLiteral("\\clcbpat%1").arg(colorIndex(p->fill));
                defs += def + QStringLiteral("\\cellx%1").arg(twips(right));
                x = right;
                // Images appear only when m_pictures is set, since textRows receives it as
                // withImages. They are embedded as hex-encoded PNG, with picw/pich giving the
                // pixel size and picwgoal/pichgoal the drawn size in twips from imageRect.
                if (p->kind == TfrxPrimitive::Image) {
                    QByteArray png;
                    QBuffer b(&png);
                    b.open(QIODevice::WriteOnly);
                    p->image.save(&b, "PNG");
                    cells += QStringLiteral("\\pard\\intbl\\plain{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 %5}\\cell ")
                                 .arg(p->image.width())
                                 .arg(p->image.height())
                                 .arg(twips(p->imageRect.width()))
                                 .arg(twips(p->imageRect.height()))
                                 .arg(QString::fromLatin1(png.toHex()));
                    continue;
                }
                const QString align = p->hAlign == 1 ? QStringLiteral("\\qr") : p->hAlign == 2 ? QStringLiteral("\\qc") : QStringLiteral("\\ql");
                // pixelSize divided by frxFontScale is the size in report units, as the HTML
                // export also uses for CSS px. Multiplying by 72/96 gives points, and \fs takes
                // half-points, so 16 units become 12 pt and \fs24.
                const double pt = p->font.pixelSize() / frxFontScale * 72.0 / 96.0;
                cells += QStringLiteral("\\pard\\intbl%1\\plain\\f%2\\fs%3\\cf%4%5%6%7 %8\\cell ")
                             .arg(align)
                             .arg(fontIndex(p->font))
                             .arg(int(std::lround(pt * 2)))
                             .arg(colorIndex(p->textColor))
                             .arg(p->font.bold() ? QStringLiteral("\\b") : QString())
                             .arg(p->font.italic() ? QStringLiteral("\\i") : QString())
                             .arg(p->font.underline() ? QStringLiteral("\\ul") : QString())
                             .arg(rtfText(p->lines.join(QLatin1Char('\n'))));
            }
            body += defs + QLatin1Char('\n') + cells + QStringLiteral("\\row\n");
        }
    }
    QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl");
    // A document with no text still gets one font, so \deff0 refers to an existing table entry.
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Liberation Sans"));
    for (int i = 0; i < fonts.size(); ++i)
        head += QStringLiteral("{\\f%1\\fnil\\fcharset204 %2;}").arg(i).arg(rtfText(fonts[i]));
    head += QStringLiteral("}\n{\\colortbl;");
    for (const QColor &c : colors)
        head += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    head += QStringLiteral("}\n");
    // toLatin1 loses nothing here because rtfText escapes every non-ASCII character in texts and
    // font names, and the rest of the output is ASCII.
    writeFile(path, (head + body + QStringLiteral("}\n")).toLatin1());
}

// ---- Excel (xlsx) ---------------------------------------------------------------------------

namespace {
// toHtmlEscaped handles &, <, > and the double quote. Characters below 32 other than newline and
// tab are then dropped, since XML 1.0 cannot hold them, so a carriage return vanishes from cell
// text.
QString xmlEscape(const QString &s) {
    QString out = s.toHtmlEscaped();
    QString clean;
    for (QChar c : out)
        if (c.unicode() >= 32 || c == u'\n' || c == u'\t')
            clean += c;
    return clean;
}
// Converts a zero-based column and row to an A1 reference using bijective base-26 letters. Column
// 0 gives "A", 25 gives "Z", and 26 gives "AA" (c = 27: 26 % 26 = 0 gives 'A', then c = 1 gives
// another 'A'); row 0 gives "1".
QString cellRef(int col, int row) {
    QString letters;
    int c = col + 1;
    while (c > 0) {
        const int r = (c - 1) % 26;
        letters.prepend(QChar(u'A' + r));
        c = (c - 1) / 26;
    }
    return letters + QString::number(row + 1);
}
void zipAdd(zip_t *z, const char *name, const QByteArray &data) {
    // libzip copies the buffer when asked to free it; keep a heap copy it owns.
    void *copy = malloc(size_t(data.size()));
    memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    // If the source cannot be made or added, it is freed and the libzip error is thrown;
    // discarding the archive is left to the caller.
    if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        if (src)
            zip_source_free(src);
        throw EfrxError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QString::fromUtf8(zip_strerror(z))));
    }
}
}   // namespace

// All pages are stacked top to bottom on one sheet, and they share one set of columns.
void TfrxXLSExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    // Columns: the left edges of every text, merged when closer than 3 units.
    QVector<double> edges;
    for (const TfrxPreparedPage &page : pages.pages)
        for (const TfrxPrimitive &p : page.items)
            if (p.kind == TfrxPrimitive::Text) {
                edges.append(p.rect.left());
                edges.append(p.rect.right());
            }
    std::sort(edges.begin(), edges.end());
    QVector<double> cols;
    // A new edge is kept only when it lies more than 3 units past the last kept edge, so close
    // edges chain into the first one: 0, 2, 5, 100 gives 0, 5, 100.
    for (double e : edges)
        if (cols.isEmpty() || e - cols.last() > 3)
            cols.append(e);
    // Returns the index of the nearest kept edge, with ties going to the lower index, and 0 when
    // there are no edges.
    auto colOf = [&](double x) {
        int best = 0;
        for (int i = 0; i < cols.size(); ++i)
            if (std::abs(cols[i] - x) < std::abs(cols[best] - x))
                best = i;
        return best;
    };
    struct Style {
        bool bold, italic;
        QString fill;
        int frame;
        int align;
        bool operator==(const Style &o) const {
            return bold == o.bold && italic == o.italic && fill == o.fill && frame == o.frame && align == o.align;
        }
    };
    // Style 0 is the plain default. The list order becomes the cellXfs order, so a style's index
    // is the cell's s attribute.
    QList<Style> styles{{false, false, QString(), 0, 0}};
    auto styleOf = [&](const TfrxPrimitive &p) {
        // A fill is used only when m_background is set. Any frame side gives 15, which maps to the
        // border with all four sides thin, so a partial frame becomes a full box.
        Style s{p.font.bold(), p.font.italic(), m_background && p.fill.isValid() ? colorHex(p.fill) : QString(),
                p.frameSides ? 15 : 0, p.hAlign};
        int i = styles.indexOf(s);
        if (i < 0) {
            styles.append(s);
            i = styles.size() - 1;
        }
        return i;
    };
    QString rowsXml, merges, breaks;
    int mergeCount = 0, breakCount = 0;
    int excelRow = 0;
    for (int pi = 0; pi < pages.pages.size(); ++pi) {
        for (const auto &row : textRows(pages.pages[pi])) {
            double h = 0;
            QString cells;
            int lastCol = -1;
            for (const TfrxPrimitive *p : row) {
                h = qMax(h, p->rect.height());
                int c = colOf(p->rect.left());
                // Cells within a row need strictly increasing columns, so an item whose nearest
                // column is already taken moves one column to the right.
                if (c <= lastCol)
                    c = lastCol + 1;
                // Column i spans edges i to i+1, so the last column is the one before the right
                // edge's index. An item from edge 2 to edge 5 covers columns 2 to 4 and is merged
                // as C:E on its row, and every item covers at least one column.
                const int cEnd = qMax(c, colOf(p->rect.right()) - 1);
                lastCol = cEnd;
                const QString ref = cellRef(c, excelRow);
                const int s = styleOf(*p);
                // Numbers are written as numeric values with 15 significant digits unless m_asText
                // is set; everything else becomes an inline string with its spaces preserved.
                if (!m_asText && isNumber(p->value))
                    cells += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(s).arg(QString::number(p->value.toDouble(), 'g', 15));
                else
                    cells += QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                                 .arg(ref)
                                 .arg(s)
                                 .arg(xmlEscape(p->text()));
                if (cEnd > c) {
                    merges += QStringLiteral("<mergeCell ref=\"%1:%2\"/>").arg(ref, cellRef(cEnd, excelRow));
                    ++mergeCount;
                }
            }
            // Row height in points is units times 0.75 (96 per inch to 72), with a minimum of 1,
            // so a 20-unit tall item gives 15.00.
            rowsXml += QStringLiteral("<row r=\"%1\" ht=\"%2\" customHeight=\"1\">%3</row>")
                           .arg(excelRow + 1)
                           .arg(qMax(1.0, h * 0.75), 0, 'f', 2)
                           .arg(cells);
            ++excelRow;
        }
        // After every page but the last, a manual break goes below the rows written so far, its id
        // being that row count; no break is added while no row exists.
        if (m_pageBreaks && pi + 1 < pages.pages.size() && excelRow > 0) {
            breaks += QStringLiteral("<brk id=\"%1\" max=\"16383\" man=\"1\"/>").arg(excelRow);
            ++breakCount;
        }
    }
    QString colsXml;
    // Adds one column per gap between consecutive edges, with the width in characters at 7 units
    // each and at least 0.5, so edges 0 and 70 give a width of 10.00. The last edge has no column
    // after it.
    for (int i = 0; i + 1 < cols.size(); ++i)
        colsXml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                       .arg(i + 1)
                       .arg(qMax(0.5, (cols[i + 1] - cols[i]) / 7.0), 0, 'f', 2);
    QString sheet = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    if (!colsXml.isEmpty())
        sheet += QStringLiteral("<cols>") + colsXml + QStringLiteral("</cols>");
    sheet += QStringLiteral("<sheetData>") + rowsXml + QStringLiteral("</sheetData>");
    if (mergeCount)
        sheet += QStringLiteral("<mergeCells count=\"%1\">%2</mergeCells>").arg(mergeCount).arg(merges);
    if (breakCount)
        sheet += QStringLiteral("<rowBreaks count=\"%1\" manualBreakCount=\"%1\">%2</rowBreaks>").arg(breakCount).arg(breaks);
    sheet += QStringLiteral("</worksheet>");

    // Four fixed fonts in the order plain, bold, italic, bold italic, matching fontId = bold + 2 ×
    // italic.
    QString fontsXml = QStringLiteral("<fonts count=\"4\">"
                                      "<font><sz val=\"10\"/><name val=\"Arial\"/><charset val=\"204\"/></font>"
                                      "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><charset val=\"204\"/></font>"
                                      "<font><i/><sz val=\"10\"/><name val=\"Arial\"/><charset val=\"204\"/></font>"
                                      "<font><b/><i/><sz val=\"10\"/><name val=\"Arial\"/><charset val=\"204\"/></font></fonts>");
    // Fills 0 and 1 are the two the format reserves. Each style with a color appends its own fill,
    // even when the color repeats.
    QStringList fills{QStringLiteral("<fill><patternFill patternType=\"none\"/></fill>"),
                      QStringLiteral("<fill><patternFill patternType=\"gray125\"/></fill>")};
    QString xfs;
    for (const Style &s : styles) {
        int fillId = 0;
        if (!s.fill.isEmpty()) {
            fills.append(QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF%1\"/></patternFill></fill>").arg(s.fill));
            fillId = fills.size() - 1;
        }
        const int fontId = (s.bold ? 1 : 0) + (s.italic ? 2 : 0);
        const QString h = s.align == 1 ? QStringLiteral("right") : s.align == 2 ? QStringLiteral("center") : QStringLiteral("left");
        xfs += QStringLiteral("<xf numFmtId=\"0\" fontId=\"%1\" fillId=\"%2\" borderId=\"%3\" applyFont=\"1\" applyFill=\"1\" "
                              "applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"%4\" vertical=\"top\" wrapText=\"1\"/></xf>")
                   .arg(fontId)
                   .arg(fillId)
                   .arg(s.frame ? 1 : 0)
                   .arg(h);
    }
    const QString stylesXml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">") +
        fontsXml + QStringLiteral("<fills count=\"%1\">%2</fills>").arg(fills.size()).arg(fills.join(QString())) +
        QStringLiteral("<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
                       "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
                       "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
                       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>") +
        QStringLiteral("<cellXfs count=\"%1\">%2</cellXfs>").arg(styles.size()).arg(xfs) +
        QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");

    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Отчет\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>";

    // The archive is written to path + ".part" and then moved over the target, so the old file is
    // removed only after the archive has closed without error.
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw EfrxError(QStringLiteral("Не удалось создать файл \"%1\"").arg(path));
    try {
        zipAdd(z, "[Content_Types].xml", contentTypes);
        zipAdd(z, "_rels/.rels", rels);
        zipAdd(z, "xl/workbook.xml", workbook);
        zipAdd(z, "xl/_rels/workbook.xml.rels", workbookRels);
        zipAdd(z, "xl/styles.xml", stylesXml.toUtf8());
        zipAdd(z, "xl/worksheets/sheet1.xml", sheet.toUtf8());
    } catch (...) {
        // The archive is abandoned without being written, and the error is rethrown.
        zip_discard(z);
        throw;
    }
    if (zip_close(z) < 0) {
        const QString e = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        throw EfrxError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, e));
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(path);
    if (!QFile::rename(tmp, path))
        throw EfrxError(QStringLiteral("Не удалось записать файл \"%1\"").arg(path));
}

// ---- HTML -----------------------------------------------------------------------------------

void TfrxHTMLExport::writePages(const TfrxPreparedPages &pages, const QString &path) {
    const QFileInfo info(path);
    // The pictures folder is named after the page file, so "report.html" gives "report.files". It
    // serves as the relative src in the page and, joined with absolutePath, as the place where
    // images are saved.
    const QString picsDir = info.completeBaseName() + QStringLiteral(".files");
    int picture = 0;
    // m_centered adds an auto horizontal margin to each page, and pages get a white background
    // unless m_background is set.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>.page{position:relative;margin:10px%2;border:1px solid #ccc;%3}"
                                  ".t{position:absolute;overflow:hidden;box-sizing:border-box;white-space:pre-wrap}"
                                  ".i{position:absolute}</style></head><body>\n")
                       .arg(htmlEscape(info.completeBaseName()), m_centered ? QStringLiteral(" auto") : QString(),
                            m_background ? QString() : QStringLiteral("background:#fff"));
    for (const TfrxPreparedPage &page : pages.pages) {
        // With m_fixed, each page div gets the page's size in whole pixels; otherwise no size is
        // set.
        html += m_fixed ? QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n").arg(int(page.width())).arg(int(page.height()))
                        : QStringLiteral("<div class=\"page\">\n");
        // Items are written in page.items order, so later ones are drawn over earlier ones, and
        // each is absolutely positioned with report units taken as CSS pixels.
        for (const TfrxPrimitive &p : page.items) {
            const QString box = QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;")
                                    .arg(p.rect.left(), 0, 'f', 1)
                                    .arg(p.rect.top(), 0, 'f', 1)
                                    .arg(p.rect.width(), 0, 'f', 1)
                                    .arg(p.rect.height(), 0, 'f', 1);
            QString style = box;
            if (p.fill.isValid())
                style += QStringLiteral("background:%1;").arg(p.fill.name());
            const QString border = QStringLiteral("%1px solid %2").arg(p.frameWidth).arg(p.frameColor.name());
            if (p.frameSides & 1) style += QStringLiteral("border-left:%1;").arg(border);
            if (p.frameSides & 2) style += QStringLiteral("border-top:%1;").arg(border);
            if (p.frameSides & 4) style += QStringLiteral("border-right:%1;").arg(border);
            if (p.frameSides & 8) style += QStringLiteral("border-bottom:%1;").arg(border);
            if (p.kind == TfrxPrimitive::Text) {
                // Text metrics come from the primitive: font px is pixelSize divided by
                // frxFontScale, and the padding is gapY vertically and gapX horizontally.
                const double px = p.font.pixelSize() / frxFontScale;
                style += QStringLiteral("font-family:'%1';font-size:%2px;line-height:%3px;padding:%4px %5px;color:%6;text-align:%7;")
                             .arg(p.font.family())
                             .arg(px, 0, 'f', 2)
                             .arg(p.lineHeight, 0, 'f', 2)
                             .arg(p.gapY, 0, 'f', 1)
                             .arg(p.gapX, 0, 'f', 1)
                             .arg(p.textColor.name())
                             .arg(p.hAlign == 1 ? QStringLiteral("right") : p.hAlign == 2 ? QStringLiteral("center") : QStringLiteral("left"));
                if (p.font.bold()) style += QStringLiteral("font-weight:bold;");
                if (p.font.italic()) style += QStringLiteral("font-style:italic;");
                if (p.font.underline()) style += QStringLiteral("text-decoration:underline;");
                html += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n")
                            .arg(style, htmlEscape(p.lines.join(QLatin1Char('\n'))));
            } else if (p.kind == TfrxPrimitive::Image && m_pictures) {
                QDir().mkpath(info.absolutePath() + QLatin1Char('/') + picsDir);
                const QString name = QStringLiteral("%1/img%2.png").arg(picsDir).arg(++picture);
                if (!p.image.save(info.absolutePath() + QLatin1Char('/') + name, "PNG"))
                    throw EfrxError(QStringLiteral("Не удалось записать рисунок \"%1\"").arg(name));
                html += QStringLiteral("<img class=\"i\" src=\"%1\" style=\"left:%2px;top:%3px;width:%4px;height:%5px\" alt=\"\">\n")
                            .arg(name)
                            .arg(p.imageRect.left(), 0, 'f', 1)
                            .arg(p.imageRect.top(), 0, 'f', 1)
                            .arg(p.imageRect.width(), 0, 'f', 1)
                            .arg(p.imageRect.height(), 0, 'f', 1);
            } else if (p.kind == TfrxPrimitive::Box || p.kind == TfrxPrimitive::Ellipse) {
                if (p.kind == TfrxPrimitive::Ellipse)
                    style += QStringLiteral("border-radius:50%;");
                html += QStringLiteral("<div class=\"i\" style=\"%1\"></div>\n").arg(style);
            } else if (p.kind == TfrxPrimitive::Line) {
                // A line becomes a filled div over its bounding box, at least frameWidth in each
                // direction, so a horizontal line from (10,50) to (110,50) with width 1 gives a
                // 100×1 div.
                const QRectF r = QRectF(p.line.p1(), p.line.p2()).normalized();
                html += QStringLiteral("<div class=\"i\" style=\"left:%1px;top:%2px;width:%3px;height:%4px;background:%5\"></div>\n")
                            .arg(r.left(), 0, 'f', 1)
                            .arg(r.top(), 0, 'f', 1)
                            .arg(qMax(p.frameWidth, r.width()), 0, 'f', 1)
                            .arg(qMax(p.frameWidth, r.height()), 0, 'f', 1)
                            .arg(p.frameColor.name());
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    // Written as UTF-8, matching the charset declared in the head.
    writeFile(path, html.toUtf8());
}
