// What the standard objects print: text, pictures, lines and shapes.
#include "frxclass.h"
#include "frxdata.h"
#include "frxengine.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// Builds the rectangle shared by the views. x is shifted by the engine's page left offset while y
// is used as is. Fill, frame and name are copied, and maxHeight marks views in smMaxHeight mode.
TfrxPrimitive boxOf(const TfrxView *v, TfrxEngine &engine) {
    TfrxPrimitive p;
    p.kind = TfrxPrimitive::Box;
    p.rect = QRectF(engine.pageLeft() + v->left(), v->top(), v->width(), v->height());
    p.fill = v->color();
    p.frameSides = v->frame()->sides();
    p.frameWidth = v->frame()->width();
    p.frameColor = v->frame()->color();
    p.objectName = v->name();
    p.maxHeight = v->stretchMode() == TfrxView::smMaxHeight;
    return p;
}

// QImage values pass through and byte arrays are decoded. Anything else is read as a file path,
// with the orientation stored in the image metadata applied. An empty path or any decoding failure
// gives a null image.
QImage imageFromValue(const QVariant &v) {
    if (v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QByteArray) {
        QImage img;
        img.loadFromData(v.toByteArray());
        return img;
    }
    const QString path = v.toString();
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

}   // namespace

void TfrxView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    TfrxPrimitive p = boxOf(this, engine);
    // Plain views add a primitive only when they have a valid fill colour or at least one frame
    // side, so invisible boxes add nothing to the output.
    if (p.fill.isValid() || p.frameSides)
        out.items.append(p);
}

// ---- text -----------------------------------------------------------------------------------

void TfrxMemoView::getData(TfrxEngine &engine) {
    // Reset on each call, so unbound text leaves no value from a previous row for hideZeros or for
    // the value kept by draw.
    printedValue = QVariant();
    if (isDataBound()) {
        printedValue = engine.fieldValue(dataSetName(), dataField());
        // Bound values go through the display format unless it is plain text with an empty format
        // string; in that case frxValueToText is used.
        const bool useFormat = m_format->kind() != TfrxDisplayFormat::fkText || !m_format->formatStr().isEmpty();
        printedText = useFormat ? m_format->format(printedValue) : frxValueToText(printedValue);
    } else if (m_allowExpressions) {
        // Delimiters are characters 0 and 2 of m_delimiters, so "[,]" gives [ and ]. Shorter
        // strings fall back to square brackets.
        const QChar open = m_delimiters.size() >= 1 ? m_delimiters[0] : u'[';
        const QChar close = m_delimiters.size() >= 3 ? m_delimiters[2] : u']';
        printedText = engine.expandInBand(m_text, open, close, m_format, &printedValue);
    } else {
        printedText = m_text;
    }
    // Only non-text values count as zero, so a string "0" still prints. Null and invalid values
    // are never hidden.
    if (m_hideZeros && printedValue.isValid() && !printedValue.isNull() && printedValue.typeId() != QMetaType::QString &&
        printedValue.toDouble() == 0) {
        printedText.clear();
    }
    // lastPrinted keeps the text from before suppression and persists across calls. So three equal
    // rows print once and then blank twice.
    if (m_suppressRepeated) {
        const QString now = printedText;
        if (now == lastPrinted)
            printedText.clear();
        lastPrinted = now;
    }
}

void TfrxMemoView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    TfrxPrimitive p = boxOf(this, engine);
    p.kind = TfrxPrimitive::Text;
    p.font = m_font->qfont();
    p.textColor = m_font->color();
    // Alignment codes are 0 for left or top, 1 for right or bottom and 2 for centre.
    p.hAlign = m_hAlign == haRight ? 1 : (m_hAlign == haCenter ? 2 : 0);
    p.vAlign = m_vAlign == vaBottom ? 1 : (m_vAlign == vaCenter ? 2 : 0);
    p.gapX = m_gapX;
    p.gapY = m_gapY;
    p.lineHeight = frxLineHeight(p.font);
    p.ascent = frxAscent(p.font);
    if (m_autoWidth) {
        double w = 0;
        for (const QString &line : printedText.split(QLatin1Char('\n')))
            w = qMax(w, frxTextWidth(p.font, line));
        // Auto width is the widest line plus both horizontal gaps plus 1: widest 50 with gapX 2
        // gives 55.
        p.rect.setWidth(w + 2 * m_gapX + 1);
    }
    p.lines = frxWrapText(printedText, p.font, p.rect.width() - 2 * m_gapX, m_wordWrap);
    // Numbers stay numbers for the exports that keep values.
    const int t = printedValue.typeId();
    // Only integer, floating and date types keep p.value; other values carry only their printed
    // lines.
    if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::UInt ||
        t == QMetaType::ULongLong || t == QMetaType::QDate || t == QMetaType::QDateTime)
        p.value = printedValue;
    // The needed height is the line count times the line height plus both vertical gaps; empty
    // text needs only the gaps. Three lines of 15 with gapY 1 need 47. Actual height sets this
    // exactly, shrinking the box as well, while max height only grows it.
    const double need = (printedText.isEmpty() ? 0 : p.lines.size() * p.lineHeight) + 2 * m_gapY;
    if (stretchMode() == smActualHeight)
        p.rect.setHeight(need);
    else if (stretchMode() == smMaxHeight && need > p.rect.height())
        p.rect.setHeight(need);
    out.items.append(p);
}

// ---- picture --------------------------------------------------------------------------------

void TfrxPictureView::getData(TfrxEngine &engine) {
    printedImage = QImage();
    if (isDataBound()) {
        printedImage = imageFromValue(engine.fieldValue(dataSetName(), dataField()));
    } else if (!m_fileLink.trimmed().isEmpty()) {
        QString link = m_fileLink.trimmed();
        // A link wrapped in brackets has them stripped. Either way the link is evaluated as an
        // expression in the band, and its value is loaded like a field value.
        if (link.startsWith(QLatin1Char('[')) && link.endsWith(QLatin1Char(']')))
            link = link.mid(1, link.size() - 2);
        printedImage = imageFromValue(engine.calcInBand(link));
    }
    // The embedded picture data is the fallback when the field or link gave no image.
    if (printedImage.isNull() && !m_picture.isEmpty())
        printedImage.loadFromData(m_picture);
}

void TfrxPictureView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    TfrxPrimitive p = boxOf(this, engine);
    if (printedImage.isNull()) {
        // Without an image the view behaves like a plain view.
        if (p.fill.isValid() || p.frameSides)
            out.items.append(p);
        return;
    }
    p.kind = TfrxPrimitive::Image;
    p.image = printedImage;
    QRectF target = p.rect;
    // The natural size converts pixels to 96-per-inch units using the image's dots per metre: 300
    // px at about 11811 dots/m (300 dpi) gives 96. qMax(1.0, ...) avoids dividing by zero for
    // images with no resolution.
    const QSizeF natural(printedImage.width() * 96.0 / qMax(1.0, printedImage.dotsPerMeterX() * 0.0254),
                         printedImage.height() * 96.0 / qMax(1.0, printedImage.dotsPerMeterY() * 0.0254));
    QSizeF size = m_stretched ? p.rect.size() : natural;
    // Stretched with aspect kept, the image fits inside the box: natural 200x100 in a 100x100 box
    // gives 100x50.
    if (m_stretched && m_keepAspect)
        size = natural.scaled(p.rect.size(), Qt::KeepAspectRatio);
    target.setSize(size);
    if (m_center)
        target.moveCenter(p.rect.center());
    // A stretched image is clipped to the box. An unstretched one keeps its full natural rectangle
    // and may extend past the box.
    p.imageRect = target.intersected(p.rect);
    if (!m_stretched)
        p.imageRect = target;
    out.items.append(p);
}

// ---- line and shape -------------------------------------------------------------------------

void TfrxLineView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    TfrxPrimitive p;
    p.kind = TfrxPrimitive::Line;
    const double x = engine.pageLeft() + left();
    p.line = m_diagonal || (width() != 0 && height() != 0) ? QLineF(x, top(), x + width(), top() + height())
                                                             : QLineF(x, top(), x + width(), top() + height());
    // Normalizing gives a bounding rectangle with positive size even when width or height is
    // negative.
    p.rect = QRectF(p.line.p1(), p.line.p2()).normalized();
    // Lines take their thickness and colour from the frame.
    p.frameWidth = frame()->width();
    p.frameColor = frame()->color();
    p.objectName = name();
    out.items.append(p);
}

void TfrxShapeView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    TfrxPrimitive p = boxOf(this, engine);
    if (m_shape == skEllipse)
        p.kind = TfrxPrimitive::Ellipse;
    // The round-rectangle corner radius is one eighth of the smaller side: 80x40 gives 5. Shapes
    // other than ellipses keep the Box kind. Every shape is appended even without fill or frame,
    // unlike in TfrxView::draw.
    if (m_shape == skRoundRectangle)
        p.radius = qMin(width(), height()) / 8;
    out.items.append(p);
}
