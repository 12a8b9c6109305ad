#include "frxprepared.h"

#include "frxclass.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>
#include <cmath>

double TfrxPreparedPage::width() const { return widthMM * frxUnitsPerMM; }
double TfrxPreparedPage::height() const { return heightMM * frxUnitsPerMM; }

namespace {
// What measuring needs of a font, made once per font: its metrics, line spacing and ascent,
// and the advances of the letters of the alphabetic scripts as they are met.
struct FontMeasures {
    // Letters below the Hebrew block: Latin, Greek, Cyrillic, Armenian and their punctuation,
    // whose text (with kerning off, as report fonts have it) is as wide as the sum of its
    // letters' advances, ligatures aside.
    static constexpr int kSimple = 0x0590;
    explicit FontMeasures(const QFont &f) : metrics(f) {
        lineSpacing = metrics.lineSpacing();
        ascent = metrics.ascent();
        maxWidth = metrics.maxWidth();
        averageWidth = metrics.averageCharWidth();
        advances.fill(-1, kSimple);
    }
    QFontMetricsF metrics;
    qreal lineSpacing, ascent, maxWidth, averageWidth;
    QVector<qreal> advances;
    // The sum of the letters' advances, or -1 when the text has letters of other scripts or
    // combining marks.
    qreal simpleWidth(const QString &text) {
        qreal sum = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= kSimple || (u >= 0x0300 && u < 0x0370))
                return -1;
            qreal &a = advances[u];
            if (a < 0)
                a = metrics.horizontalAdvance(c);
            sum += a;
        }
        return sum;
    }
};

FontMeasures &measures(const QFont &font) {
    // The fonts of report objects are shared copies: most lookups are found by identity among
    // the last few; others by the font's description.
    struct Cache {
        QHash<QFont, FontMeasures *> byFont;
        std::vector<std::unique_ptr<FontMeasures>> all;
        std::array<std::pair<QFont, FontMeasures *>, 8> recent{};
        size_t next = 0;
    };
    static thread_local Cache cache;
    for (const auto &[f, m] : cache.recent)
        if (m && font.isCopyOf(f))
            return *m;
    FontMeasures *m = cache.byFont.value(font);
    if (!m) {
        cache.all.push_back(std::make_unique<FontMeasures>(font));
        m = cache.all.back().get();
        cache.byFont.insert(font, m);
    }
    cache.recent[cache.next] = {font, m};
    cache.next = (cache.next + 1) % cache.recent.size();
    return *m;
}

const QFontMetricsF &metrics(const QFont &font) { return measures(font).metrics; }
}   // namespace

double frxTextWidth(const QFont &font, const QString &text) { return metrics(font).horizontalAdvance(text) / frxFontScale; }
double frxLineHeight(const QFont &font) { return measures(font).lineSpacing / frxFontScale; }
double frxAscent(const QFont &font) { return measures(font).ascent / frxFontScale; }

namespace {
// How many letters of `text` from `from` fit the limit: at least one, never half of a
// surrogate pair. Measures only pieces about as long as a line, so that breaking a long word
// costs time in proportion to its length.
// Longer texts are not measured whole: their width can pass what the font engine's fixed-point
// numbers hold, and no line of a page is that long.
constexpr int kMeasurable = 2048;

double advance(const QFontMetricsF &m, const QString &text) {
    return text.size() <= kMeasurable ? m.horizontalAdvance(text) : qInf();
}

bool fitsBySum(FontMeasures &fm, const QString &text, double limit) {
    if (text.size() > kMeasurable)
        return false;
    const qreal sum = fm.simpleWidth(text);
    return sum >= 0 && sum <= limit * 0.97;
}

int fittingLetters(const QFontMetricsF &m, const QString &text, int from, double limit, int guess) {
    const int rest = text.size() - from;
    auto fits = [&](int k) { return advance(m, text.mid(from, k)) <= limit; };
    // Gallop from the guess (the length of the line before, or what the average letter
    // suggests) to a bracket: lo letters fit (0: not even one), hi letters do not.
    int lo, hi;
    const int g = qBound(1, guess, rest);
    if (fits(g)) {
        lo = g;
        int step = 1;
        while (true) {
            if (lo == rest)
                return rest;
            const int next = qMin(rest, lo + step);
            if (!fits(next)) {
                hi = next;
                break;
            }
            lo = next;
            step *= 2;
        }
    } else {
        hi = g;
        int step = 1;
        lo = 0;
        while (hi > 1) {
            const int next = qMax(1, hi - step);
            if (fits(next)) {
                lo = next;
                break;
            }
            hi = next;
            step *= 2;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    int k = qMax(1, lo);
    if (k < rest && text[from + k].isLowSurrogate() && text[from + k - 1].isHighSurrogate())
        k = k > 1 ? k - 1 : k + 1;
    return k;
}
}   // namespace

QStringList frxWrapText(const QString &text, const QFont &font, double width, bool wrap) {
    QStringList lines;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    FontMeasures &fm = measures(font);
    const QFontMetricsF &m = fm.metrics;
    const double limit = width * frxFontScale;
    const double widest = fm.maxWidth;
    // A line of very many letters (narrow or zero-width ones) is extended by the width of the
    // word alone rather than measured whole again with each word.
    constexpr int kMeasuredWhole = 512;
    for (const QString &para : paragraphs) {
        // Short enough whatever its letters, or by its letters' advances with room to spare: no
        // need to shape it.
        if (!wrap || para.size() * widest <= limit || fitsBySum(fm, para, limit) || advance(m, para) <= limit) {
            lines.append(para);
            continue;
        }
        QString line;
        double lineWidth = 0;
        const QStringList words = para.split(QLatin1Char(' '));
        for (const QString &word : words) {
            if (!line.isEmpty()) {
                const QString tail = QLatin1Char(' ') + word;
                const double w = line.size() + tail.size() <= kMeasuredWhole ? advance(m, line + tail)
                                                                             : lineWidth + advance(m, tail);
                if (w <= limit) {
                    line += tail;
                    lineWidth = w;
                    continue;
                }
                lines.append(line);
                line.clear();
            }
            const double w = advance(m, word);
            if (w <= limit || word.size() <= 1) {
                line = word;
                lineWidth = w;
                continue;
            }
            // A word wider than the line is broken by letters.
            int from = 0;
            int guess = int(limit / qMax(1e-3, fm.averageWidth));
            while (from < word.size()) {
                const int k = fittingLetters(m, word, from, limit, guess);
                guess = k;
                if (from + k >= word.size()) {
                    line = word.mid(from);
                    lineWidth = advance(m, line);
                    break;
                }
                lines.append(word.mid(from, k));
                from += k;
            }
        }
        lines.append(line);
    }
    return lines;
}

bool TfrxPreparedPages::find(const QString &needle, int &page, int &item) const {
    if (needle.isEmpty())
        return false;
    for (int p = qMax(0, page); p < pages.size(); ++p) {
        const auto &items = pages[p].items;
        for (int i = (p == page ? qMax(0, item) : 0); i < items.size(); ++i)
            if (items[i].kind == TfrxPrimitive::Text && items[i].text().contains(needle, Qt::CaseInsensitive)) {
                page = p;
                item = i;
                return true;
            }
    }
    return false;
}

QString TfrxPreparedPages::pageText(int page) const {
    if (page < 0 || page >= pages.size())
        return {};
    QVector<const TfrxPrimitive *> texts;
    for (const TfrxPrimitive &p : pages[page].items)
        if (p.kind == TfrxPrimitive::Text)
            texts.append(&p);
    std::stable_sort(texts.begin(), texts.end(), [](const TfrxPrimitive *a, const TfrxPrimitive *b) {
        if (a->row != b->row)
            return a->row < b->row;
        return a->rect.left() < b->rect.left();
    });
    QString out;
    int row = -1;
    for (const TfrxPrimitive *p : texts) {
        if (row >= 0)
            out += p->row != row ? QLatin1Char('\n') : QLatin1Char('\t');
        row = p->row;
        out += p->text();
    }
    return out;
}

namespace {
void drawFrame(QPainter &painter, const TfrxPrimitive &p) {
    if (!p.frameSides)
        return;
    QPen pen(p.frameColor, p.frameWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = p.rect;
    if (p.kind == TfrxPrimitive::Ellipse) {
        painter.drawEllipse(r);
        return;
    }
    if (p.radius > 0) {
        painter.drawRoundedRect(r, p.radius, p.radius);
        return;
    }
    if (p.frameSides & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (p.frameSides & 2) painter.drawLine(r.topLeft(), r.topRight());
    if (p.frameSides & 4) painter.drawLine(r.topRight(), r.bottomRight());
    if (p.frameSides & 8) painter.drawLine(r.bottomLeft(), r.bottomRight());
}
}   // namespace

namespace {
// Whether a line of text is no wider than the room: by its letters' advances when they leave
// room to spare, else measured.
bool lineFits(const QFont &font, const QString &line, double width) {
    FontMeasures &fm = measures(font);
    const double limit = width * frxFontScale;
    return line.size() * fm.maxWidth <= limit || fitsBySum(fm, line, limit) || advance(fm.metrics, line) <= limit;
}
}   // namespace

void frxDrawPage(QPainter &painter, const TfrxPreparedPage &page, int highlightItem) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Texts are drawn with fonts frxFontScale times their size under a transform that scales
    // them back. Pen, font and transform are set only when they change, and a text is clipped
    // to its box only when it does not fit: each change of state is written into a PDF page.
    const QTransform base = painter.transform();
    const QTransform textTransform = QTransform::fromScale(1 / frxFontScale, 1 / frxFontScale) * base;
    bool inText = false;
    bool penKnown = false;
    QColor pen;
    auto toBase = [&] {
        if (inText) {
            painter.setTransform(base);
            inText = false;
        }
    };
    for (int i = 0; i < page.items.size(); ++i) {
        const TfrxPrimitive &p = page.items[i];
        if (p.kind == TfrxPrimitive::Line) {
            toBase();
            QPen linePen(p.frameColor, p.frameWidth);
            painter.setPen(linePen);
            penKnown = false;
            painter.drawLine(p.line);
            continue;
        }
        if (p.fill.isValid() || i == highlightItem || (p.kind == TfrxPrimitive::Image && !p.image.isNull()))
            toBase();
        if (p.fill.isValid()) {
            if (p.kind == TfrxPrimitive::Ellipse) {
                painter.setPen(Qt::NoPen);
                penKnown = false;
                painter.setBrush(p.fill);
                painter.drawEllipse(p.rect);
            } else if (p.radius > 0) {
                painter.setPen(Qt::NoPen);
                penKnown = false;
                painter.setBrush(p.fill);
                painter.drawRoundedRect(p.rect, p.radius, p.radius);
            } else {
                painter.fillRect(p.rect, p.fill);
            }
        }
        if (i == highlightItem)
            painter.fillRect(p.rect, QColor(255, 220, 0, 140));
        if (p.kind == TfrxPrimitive::Image && !p.image.isNull()) {
            painter.save();
            painter.setClipRect(p.rect);
            painter.drawImage(p.imageRect, p.image);
            painter.restore();
        }
        if (p.kind == TfrxPrimitive::Text && !p.lines.isEmpty()) {
            const double textHeight = p.lines.size() * p.lineHeight;
            double top = p.rect.top() + p.gapY;
            if (p.vAlign == 1)
                top = p.rect.bottom() - p.gapY - textHeight;
            else if (p.vAlign == 2)
                top = p.rect.top() + (p.rect.height() - textHeight) / 2;
            const double avail = p.rect.width() - 2 * p.gapX;
            bool clip = top < p.rect.top() - 0.5 || top + textHeight > p.rect.bottom() + 0.5;
            for (int l = 0; !clip && l < p.lines.size(); ++l)
                clip = !lineFits(p.font, p.lines[l], avail);
            if (clip) {
                toBase();
                painter.save();
                painter.setClipRect(p.rect.adjusted(-0.5, -0.5, 0.5, 0.5));
                painter.setPen(p.textColor);
                painter.setFont(p.font);
                painter.setTransform(textTransform);
            } else {
                if (!inText) {
                    painter.setTransform(textTransform);
                    inText = true;
                }
                if (!penKnown || pen != p.textColor) {
                    painter.setPen(p.textColor);
                    pen = p.textColor;
                    penKnown = true;
                }
                if (!painter.font().isCopyOf(p.font) && painter.font() != p.font)
                    painter.setFont(p.font);
            }
            for (int l = 0; l < p.lines.size(); ++l) {
                const QString &line = p.lines[l];
                const double y = top + l * p.lineHeight;
                if (y > p.rect.bottom() + 0.5)
                    break;
                double x = p.rect.left() + p.gapX;
                if (p.hAlign != 0) {
                    const double w = frxTextWidth(p.font, line);
                    x += p.hAlign == 1 ? avail - w : (avail - w) / 2;
                }
                painter.drawText(QPointF(x * frxFontScale, (y + p.ascent) * frxFontScale), line);
            }
            if (clip)
                painter.restore();
        }
        if (p.frameSides) {
            toBase();
            penKnown = false;
            drawFrame(painter, p);
        }
    }
    painter.restore();
}

QImage frxRenderPage(const TfrxPreparedPage &page, double dpi) {
    const double k = dpi / 96.0;
    QImage img(qRound(page.width() * k), qRound(page.height() * k), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.scale(k, k);
    frxDrawPage(painter, page);
    painter.end();
    return img;
}
