#include "frxprepared.h"

#include "frxclass.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

double TfrxPreparedPage::width() const { return widthMM * frxUnitsPerMM; }
double TfrxPreparedPage::height() const { return heightMM * frxUnitsPerMM; }

namespace {
const QFontMetricsF &metrics(const QFont &font) {
    static thread_local QHash<QString, QFontMetricsF *> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it != cache.end())
        return **it;
    auto *m = new QFontMetricsF(font);
    cache.insert(key, m);
    return *m;
}
}   // namespace

double frxTextWidth(const QFont &font, const QString &text) { return metrics(font).horizontalAdvance(text) / frxFontScale; }
double frxLineHeight(const QFont &font) { return metrics(font).lineSpacing() / frxFontScale; }
double frxAscent(const QFont &font) { return metrics(font).ascent() / frxFontScale; }

QStringList frxWrapText(const QString &text, const QFont &font, double width, bool wrap) {
    QStringList lines;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    const QFontMetricsF &m = metrics(font);
    const double limit = width * frxFontScale;
    const double widest = m.maxWidth();
    for (const QString &para : paragraphs) {
        // Short enough whatever its letters: no need to shape it.
        if (!wrap || para.size() * widest <= limit || m.horizontalAdvance(para) <= limit) {
            lines.append(para);
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            QString word = words[i];
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (m.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines.append(line);
                line.clear();
            }
            // A word wider than the line is broken by letters.
            while (m.horizontalAdvance(word) > limit && word.size() > 1) {
                int k = 1;
                while (k < word.size() && m.horizontalAdvance(word.left(k + 1)) <= limit)
                    ++k;
                lines.append(word.left(k));
                word = word.mid(k);
            }
            line = word;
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

void frxDrawPage(QPainter &painter, const TfrxPreparedPage &page, int highlightItem) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < page.items.size(); ++i) {
        const TfrxPrimitive &p = page.items[i];
        if (p.kind == TfrxPrimitive::Line) {
            QPen pen(p.frameColor, p.frameWidth);
            painter.setPen(pen);
            painter.drawLine(p.line);
            continue;
        }
        if (p.fill.isValid()) {
            if (p.kind == TfrxPrimitive::Ellipse) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(p.fill);
                painter.drawEllipse(p.rect);
            } else if (p.radius > 0) {
                painter.setPen(Qt::NoPen);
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
            painter.save();
            painter.setClipRect(p.rect.adjusted(-0.5, -0.5, 0.5, 0.5));
            painter.setPen(p.textColor);
            painter.setFont(p.font);
            const double textHeight = p.lines.size() * p.lineHeight;
            double top = p.rect.top() + p.gapY;
            if (p.vAlign == 1)
                top = p.rect.bottom() - p.gapY - textHeight;
            else if (p.vAlign == 2)
                top = p.rect.top() + (p.rect.height() - textHeight) / 2;
            painter.scale(1 / frxFontScale, 1 / frxFontScale);
            for (int l = 0; l < p.lines.size(); ++l) {
                const QString &line = p.lines[l];
                const double y = top + l * p.lineHeight;
                if (y > p.rect.bottom() + 0.5)
                    break;
                double x = p.rect.left() + p.gapX;
                if (p.hAlign != 0) {
                    const double w = frxTextWidth(p.font, line);
                    const double avail = p.rect.width() - 2 * p.gapX;
                    x += p.hAlign == 1 ? avail - w : (avail - w) / 2;
                }
                painter.drawText(QPointF(x * frxFontScale, (y + p.ascent) * frxFontScale), line);
            }
            painter.restore();
        }
        drawFrame(painter, p);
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
