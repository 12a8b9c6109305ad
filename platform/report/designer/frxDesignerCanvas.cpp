/*
 * Draws the current page of a designer document at a zoom: the sheet, margin lines, band caption
 * strips with an optional grid, the objects as the report engine renders them, selection handles
 * and a drag preview. It also turns mouse, keyboard and drag-and-drop input into document edits.
 * Page coordinates (report units, with the left margin and the band tops added) map to widget
 * pixels through toWidget/toPage, using the fixed `margin` offset and m_zoom. A press picks a
 * mode, moves only record the position and repaint, and the release applies the edit through the
 * document. The document's change signals then resize and repaint the canvas. Band positions are
 * asked from TfrxDesignerDocument::bandPlaces each time they are needed, so they are never cached
 * here.
 */
#include "frxDesignerCanvas.h"

#include "frxDesignerDocument.h"
#include "frxDesignerNames.h"
#include "frxbarcode.h"
#include "frxcross.h"
#include "frxengine.h"
#include "kwQRcode.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kHandle = 6;     // handle size, pixels
constexpr double kEdge = 4;       // how near a band's bottom edge counts as on it, pixels
constexpr double kDragStart = 3;  // pixels the mouse moves before a press becomes a drag

const QColor kCaptionColor(222, 228, 240);
const QColor kCaptionSelected(150, 175, 225);
const QColor kBandBorder(170, 180, 200);

// When the value comes from data, an expression or a bracketed text, fixed sample digits are drawn
// instead: twelve for EAN-13 and eight for other types. A barcode with plain text shows that text.
QString sampleBarcodeText(const TfrxBarcodeView *b) {
    if (b->isDataBound() || !b->expression().trimmed().isEmpty() || b->text().contains(QLatin1Char('[')))
        return b->barType() == TfrxBarcodeView::bcEAN13 ? QStringLiteral("460000000000") : QStringLiteral("12345678");
    return b->text();
}

}   // namespace

TfrxDesignerCanvas::TfrxDesignerCanvas(TfrxDesignerDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc) {
    // Strong focus lets the arrow keys reach keyPressEvent. Mouse tracking delivers moves with no
    // button held, which is how the cursor shape follows what lies under it. The opaque-paint
    // attribute relies on paintEvent filling the whole widget itself.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Content and page changes can alter the design height, so they resize the widget as well as
    // repaint it. Selection changes only repaint and refresh the status line.
    auto refresh = [this] {
        updateSize();
        update();
    };
    connect(m_doc, &TfrxDesignerDocument::changed, this, refresh);
    connect(m_doc, &TfrxDesignerDocument::pageChanged, this, refresh);
    connect(m_doc, &TfrxDesignerDocument::selectionChanged, this, [this] {
        update();
        describeSelection();
    });
    updateSize();
}

TfrxDesignerCanvas::~TfrxDesignerCanvas() = default;

void TfrxDesignerCanvas::setZoom(double zoom) {
    // The zoom is clamped to 0.25–4. For example, setZoom(5) stores 4 and setZoom(0.1) stores
    // 0.25.
    m_zoom = qBound(0.25, zoom, 4.0);
    updateSize();
    update();
}

void TfrxDesignerCanvas::setShowGrid(bool on) {
    m_showGrid = on;
    update();
}

void TfrxDesignerCanvas::setTool(const QString &className) {
    m_tool = className;
    // An empty class name means no insertion tool is active. The cross cursor signals that the
    // next press will insert an object.
    setCursor(m_tool.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

QSize TfrxDesignerCanvas::sizeHint() const {
    const QRectF r = pageRectPx();
    // The page rectangle already starts at `margin`, so adding `margin` after its right and bottom
    // edges leaves the same border on all four sides.
    return QSize(int(r.right()) + margin, int(r.bottom()) + margin);
}

void TfrxDesignerCanvas::updateSize() {
    const QSize s = sizeHint();
    if (s != size())
        resize(s);
    // The minimum size is also set, so a layout cannot shrink the canvas below the page.
    setMinimumSize(s);
}

QRectF TfrxDesignerCanvas::pageRectPx() const {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return QRectF(margin, margin, 100, 100);
    // The width converts the sheet's millimetres to units, then applies the zoom. designHeight is
    // already in units and can be taller than the sheet when the bands do not fit. With no page, a
    // 100×100 placeholder keeps the widget from collapsing.
    return QRectF(margin, margin, page->sheetWidthMM() * frxUnitsPerMM * m_zoom, TfrxDesignerDocument::designHeight(page) * m_zoom);
}

QPointF TfrxDesignerCanvas::toWidget(const QPointF &page) const { return QPointF(margin + page.x() * m_zoom, margin + page.y() * m_zoom); }

QPointF TfrxDesignerCanvas::toPage(const QPointF &widget) const {
    return QPointF((widget.x() - margin) / m_zoom, (widget.y() - margin) / m_zoom);
}

double TfrxDesignerCanvas::bandTop(const TfrxBand *band) const {
    // A linear search through the band places of the current page. It returns 0 for a band that is
    // not placed there.
    for (const TfrxBandPlace &p : TfrxDesignerDocument::bandPlaces(m_doc->currentPage()))
        if (p.band == band)
            return p.top;
    return 0;
}

QRectF TfrxDesignerCanvas::bandRect(const TfrxBand *band) const {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return {};
    // A band spans the printable width, from the left margin to the sheet width minus the right
    // margin. Its top comes from the band places.
    const double left = page->leftMargin() * frxUnitsPerMM;
    const double width = (page->sheetWidthMM() - page->leftMargin() - page->rightMargin()) * frxUnitsPerMM;
    const QPointF tl = toWidget(QPointF(left, bandTop(band)));
    return QRectF(tl, QSizeF(width * m_zoom, band->height() * m_zoom));
}

QRectF TfrxDesignerCanvas::objectRect(const TfrxComponent *c) const {
    auto band = qobject_cast<const TfrxBand *>(c->parent());
    TfrxReportPage *page = m_doc->currentPage();
    // Object coordinates are relative to their band and the page's left margin. An object that
    // does not sit directly on a band of the current page gets an empty rect, which callers treat
    // as "not shown".
    if (!band || !page || band->parent() != page)
        return {};
    const double left = page->leftMargin() * frxUnitsPerMM;
    const QPointF tl = toWidget(QPointF(left + c->left(), bandTop(band) + c->top()));
    return QRectF(tl, QSizeF(c->width() * m_zoom, c->height() * m_zoom));
}

TfrxBand *TfrxDesignerCanvas::bandAt(const QPointF &pos, bool areaOnly) const {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return nullptr;
    const double y = toPage(pos).y();
    for (const TfrxBandPlace &p : TfrxDesignerDocument::bandPlaces(page)) {
        // With areaOnly, only the band's own area counts. Otherwise the hit also covers its
        // caption strip and the gap after it. For example, with captionTop 100, top 120 and height
        // 50, areaOnly hits y 120–170, and otherwise y 100 up to 170 plus bandGap.
        const double from = areaOnly ? p.top : p.captionTop;
        if (y >= from && y < p.top + p.band->height() + (areaOnly ? 0 : TfrxDesignerDocument::bandGap))
            return p.band;
    }
    return nullptr;
}

TfrxView *TfrxDesignerCanvas::objectAt(const QPointF &pos) const {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return nullptr;
    const auto places = TfrxDesignerDocument::bandPlaces(page);
    // The search runs from the last band and the last view backwards, because later objects are
    // painted over earlier ones, so the topmost object wins.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        const auto views = it->band->views();
        for (auto v = views.rbegin(); v != views.rend(); ++v) {
            QRectF r = objectRect(*v).normalized();
            r.adjust(-2, -2, 2, 2);   // lines are thin
            if (r.contains(pos))
                return *v;
        }
    }
    return nullptr;
}

QList<QRectF> TfrxDesignerCanvas::handles(const QRectF &r) const {
    const double h = kHandle;
    // Eight handles, clockwise from the top-left corner: even indexes are corners and odd ones are
    // edge midpoints. resizedRect, the cursor choice and the painting of fixed-size objects all
    // rely on this order.
    const QList<QPointF> pts = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
                                r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
    QList<QRectF> out;
    for (const QPointF &p : pts)
        out.append(QRectF(p.x() - h / 2, p.y() - h / 2, h, h));
    return out;
}

int TfrxDesignerCanvas::handleAt(const QPointF &pos, QString *name) const {
    for (TfrxComponent *c : m_doc->selection()) {
        // Only views whose size is set by hand get handles. The first handle hit, with 1 px of
        // slack, wins, and the owner's name is written through `name`.
        if (!qobject_cast<TfrxView *>(c) || TfrxDesignerDocument::sizeFollowsContent(c))
            continue;
        const auto hs = handles(objectRect(c));
        for (int i = 0; i < hs.size(); ++i)
            if (hs[i].adjusted(-1, -1, 1, 1).contains(pos)) {
                *name = c->name();
                return i;
            }
    }
    return -1;
}

TfrxBand *TfrxDesignerCanvas::bandEdgeAt(const QPointF &pos) const {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return nullptr;
    const QRectF paper = pageRectPx();
    // A band's bottom edge is only grabbed inside the paper horizontally, at a y within kEdge
    // pixels of that edge.
    if (pos.x() < paper.left() || pos.x() > paper.right())
        return nullptr;
    for (TfrxBand *b : TfrxDesignerDocument::orderedBands(page)) {
        const QRectF r = bandRect(b);
        if (std::abs(pos.y() - r.bottom()) <= kEdge)
            return b;
    }
    return nullptr;
}

// ---- painting ---------------------------------------------------------------------------------------

void TfrxDesignerCanvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return;
    const QRectF paper = pageRectPx();
    // The grey background is painted first, then a dark copy of the paper offset by 3 px as a
    // shadow, then the white paper.
    p.fillRect(paper.translated(3, 3), QColor(80, 80, 80));
    p.fillRect(paper, Qt::white);

    // Margins.
    const double lm = page->leftMargin() * frxUnitsPerMM, rm = page->rightMargin() * frxUnitsPerMM;
    const double width = page->sheetWidthMM() * frxUnitsPerMM;
    const double sheetH = page->sheetHeightMM() * frxUnitsPerMM;
    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    p.drawLine(toWidget(QPointF(lm, 0)), toWidget(QPointF(lm, TfrxDesignerDocument::designHeight(page))));
    p.drawLine(toWidget(QPointF(width - rm, 0)), toWidget(QPointF(width - rm, TfrxDesignerDocument::designHeight(page))));
    // When the bands are taller than the sheet, a red dashed line marks where the printed sheet
    // ends. The +1 keeps rounding from drawing it at the exact sheet height.
    if (TfrxDesignerDocument::designHeight(page) > sheetH + 1) {   // where the sheet ends
        p.setPen(QPen(QColor(220, 80, 80), 1, Qt::DashLine));
        p.drawLine(toWidget(QPointF(0, sheetH)), toWidget(QPointF(width, sheetH)));
    }

    // Bands: caption strip and area with the grid.
    const auto sel = m_doc->selectionNames();
    QFont captionFont = font();
    // The caption font grows with the zoom up to 1.4 and is never smaller than 9 px. For example,
    // zoom 0.5 gives 5.5, which becomes 9; zoom 2 gives int(15.4), which is 15.
    captionFont.setPixelSize(qMax(9, int(11 * qMin(m_zoom, 1.4))));
    for (const TfrxBandPlace &bp : TfrxDesignerDocument::bandPlaces(page)) {
        const QRectF area = bandRect(bp.band);
        const QRectF caption(toWidget(QPointF(lm, bp.captionTop)), QSizeF(area.width(), TfrxDesignerDocument::captionHeight * m_zoom));
        const bool selected = sel.contains(bp.band->name());
        p.fillRect(caption, selected ? kCaptionSelected : kCaptionColor);
        p.setPen(QColor(40, 50, 70));
        p.setFont(captionFont);
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, frxBandCaption(bp.band));
        if (m_showGrid) {
            const double step = m_doc->gridSize();
            // The grid is skipped when its dots would fall closer than 4 px apart. For example, a
            // step of 8 at zoom 0.25 would put them 2 px apart.
            if (step * m_zoom >= 4) {
                p.setPen(QColor(190, 190, 190));
                // The +0.01 lets the last row and column be drawn despite floating-point drift in
                // the accumulated step.
                for (double y = 0; y <= bp.band->height() + 0.01; y += step)
                    for (double x = 0; x <= area.width() / m_zoom + 0.01; x += step)
                        p.drawPoint(QPointF(area.left() + x * m_zoom, area.top() + y * m_zoom));
            }
        }
        p.setPen(QPen(selected ? kCaptionSelected.darker(130) : kBandBorder, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area);
    }

    // Objects are painted after the bands, so they cover the grid. Selection frames are painted
    // after the objects, so they stay visible.
    paintObjects(p);

    // Selection.
    for (TfrxComponent *c : m_doc->selection()) {
        if (!qobject_cast<TfrxView *>(c))
            continue;
        const QRectF r = objectRect(c);
        // objectRect returns a default (empty, at origin) rect for objects that are not placed on
        // the current page; those get no frame.
        if (r.isNull() && r.topLeft().isNull())
            continue;
        const bool fixed = TfrxDesignerDocument::sizeFollowsContent(c);
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(Qt::black);
        // Objects whose size follows their content get grey handles, and only at the corners (even
        // indexes), since they cannot be resized by hand.
        p.setBrush(fixed ? QColor(160, 160, 160) : QColor(Qt::black));
        const auto hs = handles(r);
        for (int i = 0; i < hs.size(); ++i)
            if (!fixed || i % 2 == 0)
                p.drawRect(hs[i]);
    }

    // What a drag would do.
    if (m_mode == Moving && m_moved) {
        // The move preview snaps the offset by the first selected object, the same way
        // mouseReleaseEvent does, so the preview matches where the objects will land.
        const QPointF d = m_currentPos - m_pressPos;
        double dx = d.x() / m_zoom, dy = d.y() / m_zoom;
        if (TfrxComponent *first = m_doc->selected()) {
            dx = m_doc->snap(first->left() + dx) - first->left();
            dy = m_doc->snap(first->top() + dy) - first->top();
        }
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        for (TfrxComponent *c : m_doc->selection())
            if (qobject_cast<TfrxView *>(c))
                p.drawRect(objectRect(c).translated(dx * m_zoom, dy * m_zoom));
    } else if ((m_mode == Resizing || m_mode == BandResizing) && m_moved) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        TfrxComponent *c = m_doc->find(m_target);
        if (c && m_mode == Resizing) {
            // resizedRect works in band-relative units, so the preview adds the zoomed result to
            // the widget corner of the object's band.
            const QRectF r = resizedRect(m_origRect, m_handle, (m_currentPos - m_pressPos) / m_zoom);
            const QRectF band = bandRect(qobject_cast<TfrxBand *>(c->parent()));
            const double lm2 = 0;
            Q_UNUSED(lm2);
            p.drawRect(QRectF(band.left() + r.left() * m_zoom, band.top() + r.top() * m_zoom, r.width() * m_zoom, r.height() * m_zoom));
        } else if (auto band = qobject_cast<TfrxBand *>(c)) {
            QRectF r = bandRect(band);
            // The preview height is the original height plus the vertical drag converted to units,
            // snapped and kept at zero or above, matching the release.
            r.setHeight(qMax(0.0, m_doc->snap(m_origRect.height() + (m_currentPos.y() - m_pressPos.y()) / m_zoom)) * m_zoom);
            p.drawRect(r);
        }
    } else if ((m_mode == Rubber || m_mode == Inserting) && m_moved) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        // Rubber-band and insertion drags are shown in widget pixels, straight from the press
        // point to the current point.
        p.drawRect(QRectF(m_pressPos, m_currentPos).normalized());
    }
}

void TfrxDesignerCanvas::paintObjects(QPainter &p) {
    TfrxReportPage *page = m_doc->currentPage();
    // The engine is created on first paint and reused. Every view is rendered into a single
    // prepared page in page units, then drawn through a painter translated by `margin` and scaled
    // by the zoom.
    if (!m_engine)
        m_engine = std::make_unique<TfrxEngine>(m_doc->report());
    TfrxPreparedPage out;
    out.widthMM = page->sheetWidthMM();
    out.heightMM = page->sheetHeightMM();
    const double lm = page->leftMargin() * frxUnitsPerMM;
    // A dotted outline, with an optional centred label, drawn over the rendered page for
    // placeholders and for unframed objects.
    struct Extra {
        QRectF rect;
        QString label;
        bool dashed;
    };
    QList<Extra> extras;
    for (const TfrxBandPlace &bp : TfrxDesignerDocument::bandPlaces(page)) {
        for (TfrxView *v : bp.band->views()) {
            TfrxBandOutput o;
            // The view's rectangle in page units: left margin plus the view's left, and band top
            // plus the view's top.
            const QRectF rect(lm + v->left(), bp.top + v->top(), v->width(), v->height());
            bool drawn = true;
            try {
                if (auto memo = qobject_cast<TfrxMemoView *>(v)) {
                    // A data-bound memo shows its source as [dataset."field"] instead of a value.
                    // Any stale printed value is cleared first.
                    memo->printedText = memo->isDataBound() ? QStringLiteral("[%1.\"%2\"]").arg(memo->dataSetName(), memo->dataField())
                                                            : memo->text();
                    memo->printedValue = QVariant();
                    memo->draw(*m_engine, o);
                } else if (auto pic = qobject_cast<TfrxPictureView *>(v)) {
                    // The picture is decoded from its stored bytes. If no image results, a
                    // labelled placeholder shows the binding or the file link.
                    pic->printedImage = QImage();
                    if (!pic->picture().isEmpty())
                        pic->printedImage.loadFromData(pic->picture());
                    pic->draw(*m_engine, o);
                    if (pic->printedImage.isNull())
                        extras.append({rect, QStringLiteral("Рисунок") + (pic->isDataBound() ? QStringLiteral("\n[%1.\"%2\"]").arg(pic->dataSetName(), pic->dataField())
                                                                                                : pic->fileLink().isEmpty() ? QString() : QStringLiteral("\n") + pic->fileLink()),
                                       true});
                } else if (auto bc = qobject_cast<TfrxBarcodeView *>(v)) {
                    // draw can change a barcode's width to the width of the code, so the designed
                    // width is put back afterwards.
                    const double w = bc->width();
                    bc->printedText = sampleBarcodeText(bc);
                    bc->draw(*m_engine, o);
                    bc->setWidth(w);   // the size a code takes is set when it prints
                } else if (auto qr = qobject_cast<TfrxQRcode *>(v)) {
                    // A QR code becomes one image primitive built here, in band-relative units
                    // like the engine's output, with the view's fill and frame copied over.
                    TfrxPrimitive img;
                    img.kind = TfrxPrimitive::Image;
                    img.rect = QRectF(v->left(), v->top(), v->width(), v->height());
                    img.imageRect = img.rect;
                    img.image = GetQRBitmap(qr->text(), qr->codeParams()->margin(), qr->codeParams()->pixelSize());
                    img.fill = v->color();
                    img.frameSides = v->frame()->sides();
                    img.frameWidth = v->frame()->width();
                    img.frameColor = v->frame()->color();
                    o.items.append(img);
                    if (qr->isDataBound())
                        extras.append({rect, QStringLiteral("[%1.\"%2\"]").arg(qr->dataSetName(), qr->dataField()), false});
                } else if (auto cross = qobject_cast<TfrxCrossView *>(v)) {
                    // A cross table is not rendered. A placeholder lists its row, column and cell
                    // fields, and `drawn` false skips the primitives step.
                    extras.append({rect,
                                   QStringLiteral("Кросс-таблица\nстроки: %1, колонки: %2, ячейки: %3")
                                       .arg(cross->rowField(), cross->columnField(), cross->cellField()),
                                   true});
                    drawn = false;
                } else {
                    v->draw(*m_engine, o);
                }
            } catch (const std::exception &e) {
                // A view that throws while drawing gets a dashed placeholder naming its kind and
                // the error. Any primitives it produced before failing are dropped.
                extras.append({rect, frxObjectCaption(v->metaObject()) + QStringLiteral("\n") + QString::fromUtf8(e.what()), true});
                drawn = false;
                o.items.clear();
            }
            if (!drawn)
                continue;
            bool framed = false;
            for (TfrxPrimitive item : o.items) {
                // Only the view's own text primitive is cut back to the designed height, so
                // stretched text does not spill past the outline the user edits.
                if (item.kind == TfrxPrimitive::Text && item.objectName == v->name())
                    item.rect.setHeight(v->height());   // designed height, not the stretched one
                // A view with no frame side and no line primitive gets a dotted outline below, so
                // an empty or borderless object stays visible and clickable.
                if (item.frameSides || item.kind == TfrxPrimitive::Line)
                    framed = true;
                const bool alreadyPlaced = qobject_cast<TfrxQRcode *>(v) != nullptr;
                const QPointF shift(alreadyPlaced ? lm : lm, bp.top);
                // The engine's primitives are band-relative. The shift moves them right by the
                // left margin and down by the band top, into page coordinates.
                item.rect.translate(shift);
                item.imageRect.translate(shift);
                item.line.translate(shift);
                out.items.append(item);
            }
            if (!framed)
                extras.append({rect, QString(), true});
        }
    }
    p.save();
    p.translate(margin, margin);
    p.scale(m_zoom, m_zoom);
    frxDrawPage(p, out);
    for (const Extra &e : extras) {
        // A pen of width 0 is cosmetic: it stays one pixel wide whatever scale the painter has.
        p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(e.rect);
        if (!e.label.isEmpty()) {
            QFont f = font();
            f.setPixelSize(10);
            p.setFont(f);
            p.setPen(QColor(90, 90, 90));
            p.drawText(e.rect.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, e.label);
        }
    }
    p.restore();
}

void TfrxDesignerCanvas::describeSelection() {
    // The status line describes the first selected component. A band shows its caption and height.
    // Any other component shows its name, kind and geometry in millimetres with one decimal, and a
    // count is added when more than one is selected.
    const auto sel = m_doc->selection();
    if (sel.isEmpty()) {
        emit statusText(QString());
        return;
    }
    TfrxComponent *c = sel.first();
    auto mm = [](double v) { return QString::number(v / frxUnitsPerMM, 'f', 1); };
    QString s;
    if (auto band = qobject_cast<TfrxBand *>(c))
        s = QStringLiteral("%1: высота %2 мм").arg(frxBandCaption(band), mm(band->height()));
    else
        s = QStringLiteral("%1 (%2): слева %3, сверху %4, ширина %5, высота %6 мм")
                .arg(c->name(), frxObjectCaption(c->metaObject()), mm(c->left()), mm(c->top()), mm(c->width()), mm(c->height()));
    if (sel.size() > 1)
        s += QStringLiteral("; выделено объектов: %1").arg(sel.size());
    emit statusText(s);
}

// ---- mouse ------------------------------------------------------------------------------------------

QRectF TfrxDesignerCanvas::resizedRect(const QRectF &orig, int handle, const QPointF &delta) const {
    // Each handle moves only its own edges, each snapped to the grid. normalized() flips the
    // rectangle when an edge is dragged past the opposite one. For example, with left 10 and right
    // 50, handle 3 with delta x −60 gives right −10, which becomes left −10 and right 10 if
    // snapping leaves the values unchanged.
    QRectF r = orig;
    auto sx = [&](double v) { return m_doc->snap(v); };
    switch (handle) {
    case 0: r.setLeft(sx(orig.left() + delta.x())); r.setTop(sx(orig.top() + delta.y())); break;
    case 1: r.setTop(sx(orig.top() + delta.y())); break;
    case 2: r.setRight(sx(orig.right() + delta.x())); r.setTop(sx(orig.top() + delta.y())); break;
    case 3: r.setRight(sx(orig.right() + delta.x())); break;
    case 4: r.setRight(sx(orig.right() + delta.x())); r.setBottom(sx(orig.bottom() + delta.y())); break;
    case 5: r.setBottom(sx(orig.bottom() + delta.y())); break;
    case 6: r.setLeft(sx(orig.left() + delta.x())); r.setBottom(sx(orig.bottom() + delta.y())); break;
    case 7: r.setLeft(sx(orig.left() + delta.x())); break;
    }
    return r.normalized();
}

void TfrxDesignerCanvas::mousePressEvent(QMouseEvent *e) {
    // A press chooses the mode in this order: a non-left button only selects; an active tool means
    // inserting; a handle means resizing; a band's bottom edge means band resizing; an object
    // means toggling or moving; a caption strip selects the band; anything else starts a rubber
    // band.
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = e->position();
    m_pressPos = m_currentPos = pos;
    m_moved = false;
    if (e->button() != Qt::LeftButton) {
        // A right press on an unselected object selects it. On an object that is already selected,
        // a multiple selection is kept for the context menu.
        if (TfrxView *v = objectAt(pos); v && !m_doc->selectionNames().contains(v->name()))
            m_doc->select(v);
        return;
    }
    if (!m_tool.isEmpty()) {
        m_mode = Inserting;
        return;
    }
    QString name;
    if (const int h = handleAt(pos, &name); h >= 0) {
        TfrxComponent *c = m_doc->find(name);
        m_mode = Resizing;
        m_handle = h;
        m_target = name;
        // The original geometry is kept band-relative, as resizedRect and setGeometry expect. It
        // is read again on every move rather than taken from the live object.
        m_origRect = QRectF(c->left(), c->top(), c->width(), c->height());
        return;
    }
    if (TfrxBand *b = bandEdgeAt(pos)) {
        m_mode = BandResizing;
        m_target = b->name();
        // Only the height of this rectangle is used, by the preview and by the release.
        m_origRect = QRectF(0, 0, b->width(), b->height());
        m_doc->select(b);
        return;
    }
    // Shift and Ctrl both add: they toggle an object or extend the rubber-band selection.
    const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (TfrxView *v = objectAt(pos)) {
        if (add) {
            m_doc->toggleSelected(v);
            m_mode = None;
            return;
        }
        // Pressing an already selected object keeps the whole selection, so all of it moves
        // together.
        if (!m_doc->selectionNames().contains(v->name()))
            m_doc->select(v);
        m_mode = Moving;
        return;
    }
    TfrxBand *band = bandAt(pos);
    // The point is in the band's caption or gap but not in its area, so the band itself is
    // selected.
    if (band && !bandAt(pos, true)) {   // the caption strip
        m_doc->select(band);
        m_mode = None;
        return;
    }
    // Without a modifier, an empty-area press clears the selection before the rubber band starts.
    if (!add)
        m_doc->clearSelection();
    m_mode = Rubber;
}

void TfrxDesignerCanvas::mouseMoveEvent(QMouseEvent *e) {
    const QPointF pos = e->position();
    m_currentPos = pos;
    // With no press in progress, moves only set the cursor. Handles 1 and 5 get a vertical cursor,
    // 3 and 7 a horizontal one, 0 and 4 one diagonal and 2 and 6 the other.
    if (m_mode == None) {
        QString name;
        if (!m_tool.isEmpty())
            setCursor(Qt::CrossCursor);
        else if (const int h = handleAt(pos, &name); h >= 0)
            setCursor(h == 1 || h == 5 ? Qt::SizeVerCursor : h == 3 || h == 7 ? Qt::SizeHorCursor
                                                          : h == 0 || h == 4 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (bandEdgeAt(pos))
            setCursor(Qt::SizeVerCursor);
        else if (objectAt(pos))
            setCursor(Qt::SizeAllCursor);
        else
            setCursor(Qt::ArrowCursor);
        return;
    }
    // A press becomes a drag only once the mouse has moved kDragStart pixels in Manhattan
    // distance. From then on every move repaints the preview.
    if (!m_moved && (pos - m_pressPos).manhattanLength() < kDragStart)
        return;
    m_moved = true;
    update();
}

void TfrxDesignerCanvas::mouseReleaseEvent(QMouseEvent *e) {
    const QPointF pos = e->position();
    m_currentPos = pos;
    // The mode is read and reset first, so every path out of the release leaves the canvas idle.
    const Mode mode = m_mode;
    m_mode = None;
    if (e->button() != Qt::LeftButton)
        return;
    try {
        switch (mode) {
        case Inserting: {
            // The insertion band is found at the press point, preferring a band area, then a
            // caption strip or gap.
            TfrxBand *band = bandAt(m_pressPos, true);
            if (!band)
                band = bandAt(m_pressPos);
            if (band) {
                const double top = bandTop(band);
                const double lm = m_doc->currentPage()->leftMargin() * frxUnitsPerMM;
                const QPointF a = toPage(m_pressPos) - QPointF(lm, top);
                // A click without a drag passes a zero-size rectangle at the unsnapped press
                // point. A drag passes the dragged rectangle with each edge snapped, relative to
                // the band.
                QRectF r(a, QSizeF(0, 0));
                if (m_moved) {
                    const QPointF b = toPage(pos) - QPointF(lm, top);
                    r = QRectF(a, b).normalized();
                    r.setLeft(m_doc->snap(r.left()));
                    r.setTop(m_doc->snap(r.top()));
                    r.setRight(m_doc->snap(r.right()));
                    r.setBottom(m_doc->snap(r.bottom()));
                }
                m_doc->insertObject(m_tool, band, r);
            } else {
                emit statusText(QStringLiteral("Объект можно поместить только на бэнд"));
            }
            // Holding Shift keeps the tool active for another insert. Otherwise the tool is
            // dropped and toolUsed is emitted.
            if (!(e->modifiers() & Qt::ShiftModifier)) {
                setTool(QString());
                emit toolUsed();
            }
            break;
        }
        case Moving:
            if (m_moved) {
                TfrxComponent *first = m_doc->selected();
                const QPointF d = (pos - m_pressPos) / m_zoom;
                double dx = d.x(), dy = d.y();
                if (first) {
                    dx = m_doc->snap(first->left() + dx) - first->left();
                    dy = m_doc->snap(first->top() + dy) - first->top();
                }
                // Dropped on another band: the objects move into it.
                TfrxBand *to = nullptr;
                if (first) {
                    const QRectF r = objectRect(first).translated(dx * m_zoom, dy * m_zoom);
                    // The target band is taken 1 px inside the moved rectangle's top-left corner.
                    // Only a band different from the current parent is passed on; null keeps the
                    // objects in their bands.
                    TfrxBand *target = bandAt(QPointF(r.left() + 1, r.top() + 1), true);
                    if (target && target != first->parent())
                        to = target;
                }
                m_doc->moveSelection(dx, dy, to);
            }
            break;
        case Resizing:
            if (m_moved)
                if (TfrxComponent *c = m_doc->find(m_target))
                    m_doc->setGeometry(c, resizedRect(m_origRect, m_handle, (pos - m_pressPos) / m_zoom));
            break;
        case BandResizing:
            if (m_moved)
                if (auto b = qobject_cast<TfrxBand *>(m_doc->find(m_target)))
                    m_doc->setBandHeight(b, m_doc->snap(m_origRect.height() + (pos.y() - m_pressPos.y()) / m_zoom));
            break;
        case Rubber:
            if (m_moved) {
                const QRectF r = QRectF(m_pressPos, pos).normalized();
                // With Shift or Ctrl, the hits start from the current selection. Duplicates are
                // skipped, so objects already selected stay selected.
                QList<TfrxComponent *> hit = (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ? m_doc->selection()
                                                                                                             : QList<TfrxComponent *>();
                for (TfrxBand *b : TfrxDesignerDocument::orderedBands(m_doc->currentPage()))
                    for (TfrxView *v : b->views())
                        if (r.intersects(objectRect(v).normalized().adjusted(-1, -1, 1, 1)) && !hit.contains(v))
                            hit.append(v);
                m_doc->select(hit);
            } else if (TfrxBand *b = bandAt(pos)) {
                m_doc->select(b);
            } else {
                m_doc->clearSelection();
            }
            break;
        default:
            break;
        }
    } catch (const EfrxError &err) {
        emit statusText(err.message());
    }
    // This runs after the switch even when an edit threw EfrxError, since the error is caught and
    // shown on the status line.
    m_moved = false;
    update();
}

void TfrxDesignerCanvas::mouseDoubleClickEvent(QMouseEvent *e) {
    const QPointF pos = e->position();
    // An object under the point takes precedence. Otherwise the band there, including its caption
    // strip, is selected and editRequested is sent for it.
    if (TfrxView *v = objectAt(pos)) {
        m_doc->select(v);
        emit editRequested(v->name());
        return;
    }
    if (TfrxBand *b = bandAt(pos)) {
        m_doc->select(b);
        emit editRequested(b->name());
    }
}

void TfrxDesignerCanvas::contextMenuEvent(QContextMenuEvent *e) {
    // On an object that is already selected, the selection is kept. Over empty band space the band
    // is selected. The menu request is emitted in every case.
    if (TfrxView *v = objectAt(e->pos()); v && !m_doc->selectionNames().contains(v->name()))
        m_doc->select(v);
    else if (!objectAt(e->pos()))
        if (TfrxBand *b = bandAt(e->pos()))
            m_doc->select(b);
    emit contextMenuRequested(e->globalPos());
}

void TfrxDesignerCanvas::keyPressEvent(QKeyEvent *e) {
    const bool fine = e->modifiers() & Qt::ControlModifier;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    // The arrow step is one unit with Ctrl and the grid size otherwise. Shift resizes the
    // selection instead of moving it.
    const double step = fine ? 1.0 : m_doc->gridSize();
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Escape:
        // Escape first cancels an active tool. Only when no tool is active does it clear the
        // selection.
        if (!m_tool.isEmpty()) {
            setTool(QString());
            emit toolUsed();
        } else {
            m_doc->clearSelection();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (TfrxComponent *c = m_doc->selected())
            emit editRequested(c->name());
        return;
    default:
        // All other keys go to QWidget, so shortcuts handled by parents still work.
        QWidget::keyPressEvent(e);
        return;
    }
    if (m_doc->selection().isEmpty())
        return;
    try {
        if (resize)
            m_doc->resizeSelection(dx, dy);
        else
            m_doc->moveSelection(dx, dy);
    } catch (const EfrxError &err) {
        emit statusText(err.message());
    }
}

// ---- drop -------------------------------------------------------------------------------------------

void TfrxDesignerCanvas::dragEnterEvent(QDragEnterEvent *e) {
    // Only drags that carry text are accepted.
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
}

void TfrxDesignerCanvas::dragMoveEvent(QDragMoveEvent *e) {
    // While dragging, the drop is offered only over a band or its caption, since text needs a band
    // to land on.
    if (e->mimeData()->hasText() && bandAt(e->position()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TfrxDesignerCanvas::dropEvent(QDropEvent *e) {
    if (!e->mimeData()->hasText())
        return;
    try {
        // The drop is accepted only when dropText reports the name of the object that received or
        // became the text.
        if (!dropText(e->position(), e->mimeData()->text()).isEmpty())
            e->acceptProposedAction();
    } catch (const EfrxError &err) {
        emit statusText(err.message());
    }
}

QString TfrxDesignerCanvas::dropText(const QPointF &pos, const QString &text) {
    // Text dropped on a memo is appended to that memo's text. Anywhere else, a new text object is
    // inserted into the band under the point. An empty name comes back when no band is there.
    if (auto memo = qobject_cast<TfrxMemoView *>(objectAt(pos))) {
        m_doc->setText(memo, memo->text() + text);
        m_doc->select(memo);
        return memo->name();
    }
    TfrxBand *band = bandAt(pos, true);
    if (!band)
        band = bandAt(pos);
    if (!band)
        return {};
    const double lm = m_doc->currentPage()->leftMargin() * frxUnitsPerMM;
    QPointF at = toPage(pos) - QPointF(lm, bandTop(band));
    // The top is clamped so the new text starts inside the band, no lower than 5 mm above its
    // bottom. For example, a 20 mm band allows at most 15 mm, and a band shorter than 5 mm forces
    // 0.
    at.setY(qBound(0.0, at.y(), qMax(0.0, band->height() - 5 * frxUnitsPerMM)));
    return m_doc->insertText(band, at, text);
}
