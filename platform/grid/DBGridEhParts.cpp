/*
 * Builds the visible parts around the grid's table view. These are the title header with
 * multi-level captions, sort markers and a filter row, the row indicator, the footer, the search
 * panel, and the cell delegate that paints cells and creates, fills and commits in-place editors.
 * Every part holds the grid and reaches columns and the dataset through it, mapping logical
 * section numbers to columns with columnAtLogical. Date and masked editors are watched by the
 * delegate's event filter and by a per-editor guard, so a text that cannot be written keeps the
 * cell in edit, shows a message and selects the text again. User handlers run inside try blocks:
 * exceptions while editing are shown, and exceptions while painting are dropped.
 */
#include "DBGridEhParts.h"

#include "DBDateEditEh.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// Blends each colour channel linearly and leaves out alpha. t = 0 gives a and t = 1 gives b; red
// 1.0 mixed with red 0.0 at t = 0.55 gives 0.45.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t);
}

// Right and bottom edges are drawn darker. Unless the grid is flat, lighter top and left edges are
// added, which gives a raised look.
void drawFixedCell(QPainter &p, const QRect &r, const QColor &bg, bool flat) {
    p.fillRect(r, bg);
    p.setPen(flat ? bg.darker(130) : bg.darker(160));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    if (!flat) {
        p.setPen(bg.lighter(130));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
    }
}

// A combo box whose list is refilled from the column right before it drops down.
class TGridComboBox : public QComboBox {
public:
    TGridComboBox(TDBGridEh *grid, TColumnEh *column, QWidget *parent)
        : QComboBox(parent), m_grid(grid), m_column(column) {}
    void showPopup() override {
        // The column's handler runs first, then the drop-down edit buttons in order. Once one of
        // them sets handled, the rest are skipped and no list opens.
        bool handled = false;
        try {
            if (m_column->OnEditButtonDown)
                m_column->OnEditButtonDown(*m_grid, m_column, this, handled);
            for (auto &b : m_column->EditButtons)
                if (!handled && b.Visible && b.Style == TEditButtonStyleEh::ebsDropDownEh && b.OnDown)
                    b.OnDown(*m_grid, m_column, this, handled);
        } catch (const std::exception &e) {
            ShowException(e, m_grid);
            // A throwing handler is shown to the user, and the list stays closed.
            return;
        }
        if (handled)
            return;
        // The list is refilled on every drop-down, so lookup records and the recently used list
        // are current.
        fillFromColumn();
        QComboBox::showPopup();
    }
    void fillFromColumn() {
        // Keeps the shown text across the refill. Signals stay blocked while the list is cleared
        // and refilled, so listeners do not react to the temporary changes. A text not in the new
        // list leaves no item selected, because findText gives -1.
        const QString text = currentText();
        blockSignals(true);
        clear();
        addItems(listItems());
        if (isEditable())
            setEditText(text);
        else
            setCurrentIndex(findText(text));
        blockSignals(false);
    }
    QStringList listItems() const {
        TFIBField *f = m_column->Field();
        // A lookup field without its own pick list lists the result value of every lookup record,
        // in record order, after fetching them all; setModelData relies on this order. A closed
        // lookup dataset gives an empty list.
        if (f && f->fieldKind() == TFieldKind::fkLookup && f->lookupDataSet() && m_column->PickList().isEmpty()) {
            QStringList items;
            TpFIBDataSet *lds = f->lookupDataSet();
            if (lds->active()) {
                lds->fetchAll();
                TFIBField *res = lds->findField(f->lookupResultField());
                if (res)
                    for (int r = 0; r < lds->recordCount(); ++r)
                        items << lds->displayText(r, res->index());
            }
            return items;
        }
        // Without a pick list, an active recently used list supplies the items.
        if (m_column->PickList().isEmpty() && m_column->MRUList.Active)
            return m_column->MRUList.Items;
        return m_column->PickList();
    }

private:
    TDBGridEh *m_grid;
    TColumnEh *m_column;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Title header

TDBGridEhHeader::TDBGridEhHeader(TDBGridEh *grid, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid) {
    // Sections can be dragged to reorder columns and are clickable for sorting. The header never
    // shows a section as highlighted, and sections shrink to no less than 8 pixels.
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(8);
}

int TDBGridEhHeader::lineHeight() const {
    // Each title line is the font height plus 6 pixels of padding.
    return fontMetrics().height() + 6;
}

int TDBGridEhHeader::levelCount() const {
    // With multi-titles, the count is the deepest level list among visible columns; otherwise, and
    // at minimum, it is one line.
    int levels = 1;
    if (m_grid->UseMultiTitle())
        for (auto &c : m_grid->m_columns)
            if (c->Visible())
                levels = std::max(levels, int(c->TitleLevels().size()));
    return levels;
}

int TDBGridEhHeader::titleHeight() const {
    const int lh = lineHeight();
    // Starts from one line per level. Each visible column's last caption is then wrapped in its
    // section width, less 6 pixels of padding and 14 for a sort marker. With a line height of 20,
    // a two-level column whose last caption wraps to 32 pixels needs 20 + 32 + 6 = 58, which beats
    // 40.
    int h = levelCount() * lh;
    // A caption that wraps in its column's width makes the titles as tall as it needs.
    QHeaderView *sections = m_grid->horizontalHeader();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plainMetrics(font()), boldMetrics(bold);
    for (size_t l = 0; l < m_grid->m_columns.size() && int(l) < sections->count(); ++l) {
        TColumnEh *c = m_grid->m_columns[l].get();
        if (!c->Visible() || sections->isSectionHidden(int(l)))
            continue;
        const QStringList lv = m_grid->UseMultiTitle() ? c->TitleLevels() : QStringList{c->TitleCaption()};
        if (lv.isEmpty() || lv.last().isEmpty())
            continue;
        int w = sections->sectionSize(int(l)) - 6;
        if (c->Title().SortMarker != TSortMarkerEh::smNoneEh)
            w -= 14;
        if (w <= 0)
            continue;
        TFIBField *f = c->Field();
        // The caption is measured in bold when the title is bold or the field is required.
        const QFontMetrics &fm = c->Title().Bold || (f && f->required()) ? boldMetrics : plainMetrics;
        const int text = fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, lv.last()).height();
        h = std::max(h, int(lv.size() - 1) * lh + text + 6);
    }
    return h;
}

int TDBGridEhHeader::filterRowHeight() const {
    // Everything below titleHeight belongs to the filter row, which is one title line high when
    // shown and zero otherwise.
    return m_grid->m_stFilter.Visible ? lineHeight() : 0;
}

QSize TDBGridEhHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(titleHeight() + filterRowHeight());
    return s;
}

QRect TDBGridEhHeader::filterCellRect(int logical) const {
    // The cell sits directly below the titles, at the section's viewport position and width.
    return QRect(sectionViewportPosition(logical), titleHeight(), sectionSize(logical), filterRowHeight());
}

void TDBGridEhHeader::paintTitles(QPainter &p) {
    struct Sec {
        int logical;
        int x;
        int w;
        QStringList levels;
        TColumnEh *col;
    };
    std::vector<Sec> secs;
    // Collects visible sections in visual order with their viewport x and width, so the later runs
    // merge visual neighbours.
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        TColumnEh *col = m_grid->columnAtLogical(l);
        if (!col)
            continue;
        QStringList lv = m_grid->UseMultiTitle() ? col->TitleLevels() : QStringList{col->TitleCaption()};
        secs.push_back({l, sectionViewportPosition(l), sectionSize(l), lv, col});
    }
    const int L = levelCount();
    const int lh = lineHeight();
    const QColor fixed = m_grid->FixedColor.isValid() ? m_grid->FixedColor : palette().color(QPalette::Button);
    const bool flat = m_grid->FlatLines;
    // Draws level by level, left to right. A column with fewer levels draws nothing at the deeper
    // levels, because its caption cell already reaches the bottom.
    for (int lev = 0; lev < L; ++lev) {
        size_t i = 0;
        while (i < secs.size()) {
            const Sec &s = secs[i];
            const int n = int(s.levels.size());
            // This level is a group caption of this column. Neighbours that also go deeper and
            // share the same captions up to this level merge into one cell: levels
            // {"Address","City"} and {"Address","Street"} share one "Address" cell at level 0.
            if (lev < n - 1) {
                // A group level: merge the run of neighbours with the same group path.
                const QStringList path = s.levels.mid(0, lev + 1);
                size_t j = i + 1;
                while (j < secs.size() && int(secs[j].levels.size()) - 1 > lev && secs[j].levels.mid(0, lev + 1) == path)
                    ++j;
                const int x0 = s.x;
                const int x1 = secs[j - 1].x + secs[j - 1].w;
                const QRect r(x0, lev * lh, x1 - x0, lh);
                drawFixedCell(p, r, fixed, flat);
                p.setPen(palette().color(QPalette::ButtonText));
                p.setFont(font());
                p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignCenter | Qt::TextSingleLine,
                           fontMetrics().elidedText(s.levels.at(lev), Qt::ElideRight, r.width() - 6));
                i = j;
                continue;
            }
            if (lev == n - 1 || (lev == 0 && n == 0)) {
                // The column's own caption, down to the last title line.
                const QRect r(s.x, lev * lh, s.w, titleHeight() - lev * lh);
                TTitleParamsEh tp;
                tp.Background = s.col->Title().Color.isValid() ? s.col->Title().Color : fixed;
                tp.Font = font();
                tp.Font.setBold(s.col->Title().Bold);
                // The handler may change the background and font. An exception is dropped, so the
                // rest of the header still paints.
                if (m_grid->OnGetBtnParams) {
                    try {
                        m_grid->OnGetBtnParams(*m_grid, s.col, tp);
                    } catch (...) {
                    }
                }
                drawFixedCell(p, r, tp.Background, flat);
                QRect tr = r.adjusted(3, 1, -3, -1);
                const TSortMarkerEh mk = s.col->Title().SortMarker;
                if (mk != TSortMarkerEh::smNoneEh) {
                    // An 8-pixel triangle at the right edge, centred vertically, points down for a
                    // descending marker and up otherwise.
                    const int ms = 8;
                    const QRect mr(r.right() - ms - 4, r.center().y() - ms / 2, ms, ms / 2 + 1);
                    QPolygon tri;
                    if (mk == TSortMarkerEh::smDownEh)
                        tri << mr.topLeft() << mr.topRight() << QPoint(mr.center().x(), mr.bottom());
                    else
                        tri << mr.bottomLeft() << mr.bottomRight() << QPoint(mr.center().x(), mr.top());
                    p.setPen(Qt::NoPen);
                    p.setBrush(palette().color(QPalette::Dark));
                    p.drawPolygon(tri);
                    p.setBrush(Qt::NoBrush);
                    // A sort index above zero is written under the triangle in a font at 70
                    // percent of the size, and never below 5 points.
                    if (s.col->Title().SortIndex > 0) {
                        QFont sf = font();
                        sf.setPointSizeF(std::max(5.0, sf.pointSizeF() * 0.7));
                        p.setFont(sf);
                        p.setPen(palette().color(QPalette::Dark));
                        p.drawText(QRect(mr.left() - 2, mr.bottom() + 1, ms + 4, lh / 2), Qt::AlignCenter,
                                   QString::number(s.col->Title().SortIndex));
                    }
                    // The caption's text stops 2 pixels before the marker.
                    tr.setRight(mr.left() - 2);
                }
                p.setFont(tp.Font);
                p.setPen(palette().color(QPalette::ButtonText));
                const QString cap = s.levels.isEmpty() ? QString() : s.levels.last();
                p.drawText(tr, int(s.col->Title().Alignment) | Qt::TextWordWrap, cap);
            }
            ++i;
        }
    }
    if (filterRowHeight() > 0) {
        const int y = titleHeight();
        QFont ff = font();
        ff.setItalic(true);
        // Every filter cell gets the base colour and a grid line. A column without a visible
        // filter stays blank, and an empty expression shows an italic ellipsis in the placeholder
        // colour.
        for (const Sec &s : secs) {
            const QRect r(s.x, y, s.w, filterRowHeight());
            p.fillRect(r, palette().color(QPalette::Base));
            p.setPen(fixed.darker(130));
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
            if (!s.col->STFilter().Visible)
                continue;
            const QString ex = s.col->STFilter().Expression;
            p.setPen(ex.isEmpty() ? palette().color(QPalette::PlaceholderText) : palette().color(QPalette::Text));
            p.setFont(ex.isEmpty() ? ff : font());
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       ex.isEmpty() ? QStringLiteral("…") : ex);
        }
    }
}

void TDBGridEhHeader::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    // Replaces Qt's own section painting: the fixed background first, then titles and filter row
    // drawn by hand.
    p.fillRect(viewport()->rect(), m_grid->FixedColor.isValid() ? m_grid->FixedColor : palette().color(QPalette::Button));
    paintTitles(p);
}

void TDBGridEhHeader::mousePressEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    // A press in the filter row opens that column's filter editor and goes no further, so it
    // neither sorts nor starts a section drag.
    if (filterRowHeight() > 0 && pos.y() >= titleHeight()) {
        const int l = logicalIndexAt(pos.x());
        if (l >= 0)
            openFilterEditor(l);
        return;
    }
    // Remembers the press point and section, so that release can tell a click from a drag or a
    // resize.
    m_pressPos = pos;
    m_pressLogical = logicalIndexAt(pos.x());
    m_moved = false;
    QHeaderView::mousePressEvent(e);
}

void TDBGridEhHeader::contextMenuEvent(QContextMenuEvent *e) {
    // A right click on the titles opens the grid's command menu, as its ▾ button does.
    m_grid->ShowIndicatorTitleMenu(e->globalPos());
    e->accept();
}

void TDBGridEhHeader::mouseMoveEvent(QMouseEvent *e) {
    // Moving with any button held beyond the drag distance marks the press as a drag, so releasing
    // after moving a section does not sort.
    if (e->buttons() && (e->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        m_moved = true;
    QHeaderView::mouseMoveEvent(e);
}

void TDBGridEhHeader::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    // A click needs all of these: no drag, the release over the section that was pressed, no
    // resize cursor, the left button, and a position inside the titles.
    const bool click = !m_moved && m_pressLogical >= 0 && logicalIndexAt(pos.x()) == m_pressLogical &&
                       cursor().shape() != Qt::SplitHCursor && e->button() == Qt::LeftButton &&
                       pos.y() < titleHeight();
    const int l = m_pressLogical;
    // The press is cleared before the base handler runs, and titleClicked follows it, so Qt
    // finishes its own release handling first.
    m_pressLogical = -1;
    QHeaderView::mouseReleaseEvent(e);
    if (click)
        m_grid->titleClicked(l, e->modifiers());
}

bool TDBGridEhHeader::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const int l = logicalIndexAt(he->pos().x());
        TColumnEh *col = m_grid->columnAtLogical(l);
        // The title hint shows only over the titles. The event is consumed in every case, so the
        // base header shows no tooltip of its own.
        if (col && he->pos().y() < titleHeight() && !col->Title().Hint.isEmpty())
            QToolTip::showText(he->globalPos(), col->Title().Hint, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::event(e);
}

void TDBGridEhHeader::openFilterEditor(int logical) {
    TColumnEh *col = m_grid->columnAtLogical(logical);
    if (!col || !col->STFilter().Visible)
        return;
    // One line edit, created on first use, serves every column and is moved over whichever filter
    // cell was pressed, inset by 1 pixel.
    if (!m_filterEditor) {
        m_filterEditor = new QLineEdit(viewport());
        m_filterEditor->setObjectName(QStringLiteral("STFilterEdit"));
        m_filterEditor->setFrame(false);
        connect(m_filterEditor, &QLineEdit::returnPressed, this, [this] {
            // Return commits the text, hides the editor and gives the focus back to the grid.
            commitFilterEditor();
            m_filterEditor->hide();
            m_grid->setFocus();
        });
        connect(m_filterEditor, &QLineEdit::editingFinished, this, [this] {
            // editingFinished also comes when focus is lost. The visibility check avoids
            // committing again once Return has hidden the editor.
            if (m_filterEditor->isVisible()) {
                commitFilterEditor();
                m_filterEditor->hide();
            }
        });
    }
    m_filterLogical = logical;
    m_filterEditor->setGeometry(filterCellRect(logical).adjusted(1, 1, -1, -1));
    m_filterEditor->setText(col->STFilter().Expression);
    m_filterEditor->show();
    m_filterEditor->setFocus();
    m_filterEditor->selectAll();
}

void TDBGridEhHeader::commitFilterEditor() {
    TColumnEh *col = m_grid->columnAtLogical(m_filterLogical);
    if (!col)
        return;
    // Leading and trailing blanks are dropped, and an unchanged expression does not filter again.
    const QString text = m_filterEditor->text().trimmed();
    if (text == col->STFilter().Expression)
        return;
    col->STFilter().Expression = text;
    try {
        // A failing filter is shown to the user, and the new expression stays on the column.
        m_grid->ApplyFilter();
    } catch (const std::exception &e) {
        ShowException(e, m_grid);
    }
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Indicator column

TDBGridEhIndicator::TDBGridEhIndicator(TDBGridEh *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {
    // Rows have a fixed height here, and pressing is handled by this class rather than by section
    // clicks.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TDBGridEhIndicator::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // The wider indicator leaves room for the detail panel's plus/minus box left of the row marks.
    s.setWidth(m_grid->RowDetailPanel().Active ? 26 : 14);
    return s;
}

void TDBGridEhIndicator::paintSection(QPainter *p, const QRect &rect, int logicalIndex) const {
    const QColor fixed = m_grid->FixedColor.isValid() ? m_grid->FixedColor : palette().color(QPalette::Button);
    // Marks are drawn within the default row height, so on an expanded detail row they stay beside
    // the record line.
    const QRect r(rect.left(), rect.top(), rect.width(), std::min(rect.height(), m_grid->defaultRowHeight()));
    p->save();
    drawFixedCell(*p, rect, fixed, m_grid->FlatLines);
    TpFIBDataSet *ds = m_grid->DataSet();
    // The marks move right of the detail box when the panel is active.
    const int arrowLeft = m_grid->RowDetailPanel().Active ? 13 : 2;
    if (ds && logicalIndex == ds->currentRow()) {
        p->setPen(Qt::NoPen);
        p->setBrush(palette().color(QPalette::ButtonText));
        const int cy = r.center().y();
        // The current row shows "*" while inserting, an I-beam while editing, and a right-pointing
        // triangle otherwise.
        if (ds->state() == TpFIBDataSet::State::Insert) {
            p->setPen(palette().color(QPalette::ButtonText));
            p->drawText(QRect(r.left() + arrowLeft, r.top(), 10, r.height()), Qt::AlignCenter, QStringLiteral("*"));
        } else if (ds->state() == TpFIBDataSet::State::Edit) {
            p->setPen(palette().color(QPalette::ButtonText));
            p->drawLine(r.left() + arrowLeft + 4, cy - 5, r.left() + arrowLeft + 4, cy + 5);
            p->drawLine(r.left() + arrowLeft + 2, cy - 5, r.left() + arrowLeft + 6, cy - 5);
            p->drawLine(r.left() + arrowLeft + 2, cy + 5, r.left() + arrowLeft + 6, cy + 5);
        } else {
            QPolygon tri;
            tri << QPoint(r.left() + arrowLeft + 2, cy - 4) << QPoint(r.left() + arrowLeft + 2, cy + 4)
                << QPoint(r.left() + arrowLeft + 7, cy);
            p->drawPolygon(tri);
        }
    }
    if (m_grid->RowDetailPanel().Active) {
        const QRect box(r.left() + 2, r.center().y() - 4, 9, 9);
        p->setPen(palette().color(QPalette::Dark));
        p->setBrush(palette().color(QPalette::Base));
        p->drawRect(box);
        p->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        // The box shows minus when this row's panel is open and plus, with the vertical stroke
        // added, otherwise.
        if (logicalIndex != m_grid->detailRow())
            p->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    p->restore();
}

void TDBGridEhIndicator::contextMenuEvent(QContextMenuEvent *e) {
    m_grid->ShowIndicatorTitleMenu(e->globalPos());
    e->accept();
}

void TDBGridEhIndicator::mousePressEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    const int row = logicalIndexAt(pos.y());
    if (row < 0)
        return;
    m_grid->setFocus();
    TColumnEh *col = m_grid->SelectedColumn();
    // Keeps the selected column when moving to the pressed row, or uses the first column when none
    // is selected.
    const int logical = col ? m_grid->logicalOf(col) : 0;
    m_grid->setCurrentIndex(m_grid->model()->index(row, std::max(0, logical)));
    // Only a press in the left 13 pixels toggles the detail panel, and only when the move to that
    // row took effect.
    if (m_grid->RowDetailPanel().Active && pos.x() < 13 && m_grid->currentIndex().row() == row) {
        if (row == m_grid->detailRow())
            m_grid->CloseRowDetailPanel();
        else
            m_grid->OpenRowDetailPanel();
    }
}

// ---------------------------------------------------------------------------------------------
// Footer

TDBGridEhFooter::TDBGridEhFooter(TDBGridEh *grid) : QWidget(grid), m_grid(grid) {
    setObjectName(QStringLiteral("Footer"));
}

int TDBGridEhFooter::rowHeight() const {
    QFont f = m_grid->FooterFont;
    // The footer row height is the footer font's height plus 6 pixels.
    return QFontMetrics(f).height() + 6;
}

QRect DropDownButtonRect(const QRect &cell) {
    // The drop-down button is 15 pixels wide at the cell's right edge, inset by 1 pixel top and
    // bottom, and its height never goes below zero.
    return QRect(cell.right() - 15, cell.top() + 1, 15, std::max(0, cell.height() - 2));
}

QRect TDBGridEhFooter::cellRect(int logical, int footerRow, QRect *area) const {
    // Turns the grid viewport's x into footer coordinates, because the footer is a separate
    // widget.
    const int vx = m_grid->viewport()->x() - x();
    auto *h = m_grid->horizontalHeader();
    // Frozen columns keep their footers at the left edge, as their cells; the scrolling columns'
    // footers move with the scroll bar and pass under the frozen part, never beside it.
    const QHeaderView *fh = m_grid->m_frozenView && !m_grid->m_frozenView->isHidden()
                                ? m_grid->m_frozenView->horizontalHeader()
                                : nullptr;
    const int frozenWidth = fh ? m_grid->m_frozenView->width() : 0;
    const bool isFrozen = fh && logical < fh->count() && !fh->isSectionHidden(logical);
    // The clip area is the frozen strip for a frozen column and the rest of the viewport
    // otherwise. With a 120-pixel frozen view and the viewport at x = 30, scrolling footers are
    // clipped to x = 150 onward.
    if (area)
        *area = isFrozen ? QRect(vx, 0, frozenWidth, height())
                         : QRect(vx + frozenWidth, 0, m_grid->viewport()->width() - frozenWidth, height());
    // A frozen column takes its position from the frozen view's header, but its width comes from
    // the main header.
    const int at = isFrozen ? fh->sectionViewportPosition(logical) : h->sectionViewportPosition(logical);
    return QRect(vx + at, footerRow * rowHeight(), h->sectionSize(logical), rowHeight());
}

void TDBGridEhFooter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor bg = m_grid->FooterColor.isValid() ? m_grid->FooterColor : palette().color(QPalette::Button);
    p.fillRect(rect(), bg);
    const int left = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    const int vx = m_grid->viewport()->x() - x();
    auto *h = m_grid->horizontalHeader();
    for (int fr = 0; fr < m_grid->FooterRowCount(); ++fr) {
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (h->isSectionHidden(l))
                continue;
            TColumnEh *col = m_grid->columnAtLogical(l);
            QRect area;
            const QRect r = cellRect(l, fr, &area);
            // A cell scrolled fully out of its area is skipped. The clip lets a partly visible one
            // pass under the frozen columns.
            if (!r.intersects(area))
                continue;
            p.setClipRect(area);
            TFooterParamsEh fp;
            fp.FooterRow = fr;
            fp.Background = bg;
            fp.Font = m_grid->FooterFont;
            fp.Value = m_grid->FooterValue(col, fr);
            fp.Text = m_grid->FooterText(col, fr);
            const TColumnFooterEh &cf = col->Footers(fr);
            // A footer with no alignment of its own takes the column's alignment.
            fp.Alignment = cf.Alignment ? cf.Alignment : col->Alignment();
            // The handler may change the background, font, text and alignment. An exception is
            // dropped so painting continues.
            if (m_grid->OnGetFooterParams) {
                try {
                    m_grid->OnGetFooterParams(*m_grid, col, fp);
                } catch (...) {
                }
            }
            p.fillRect(r, fp.Background);
            p.setPen(bg.darker(130));
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.setFont(fp.Font);
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -3, 0), int(fp.Alignment) | Qt::AlignVCenter | Qt::TextSingleLine, fp.Text);
        }
    }
    p.setClipping(false);
    // With the indicator shown, the strip left of the viewport is drawn as a fixed cell, lining up
    // with the indicator above it.
    if (left > 0)
        drawFixedCell(p, QRect(0, 0, vx, height()), m_grid->FixedColor.isValid() ? m_grid->FixedColor : bg,
                      m_grid->FlatLines);
}

// ---------------------------------------------------------------------------------------------
// Search panel

TDBGridEhSearchPanel::TDBGridEhSearchPanel(TDBGridEh *grid) : QWidget(grid), m_grid(grid) {
    setObjectName(QStringLiteral("SearchPanel"));
    setAutoFillBackground(true);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(3);
    auto *label = new QLabel(QStringLiteral("Поиск:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("SearchEdit"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setMaximumWidth(260);
    auto *next = new QToolButton(this);
    next->setText(QStringLiteral("▼"));
    next->setToolTip(QStringLiteral("Найти далее"));
    auto *prev = new QToolButton(this);
    prev->setText(QStringLiteral("▲"));
    prev->setToolTip(QStringLiteral("Найти назад"));
    m_filterButton = new QToolButton(this);
    m_filterButton->setObjectName(QStringLiteral("SearchFilterButton"));
    m_filterButton->setText(QStringLiteral("Фильтр"));
    m_filterButton->setToolTip(QStringLiteral("Показать только найденные записи"));
    m_filterButton->setCheckable(true);
    lay->addWidget(label);
    lay->addWidget(m_edit);
    lay->addWidget(next);
    lay->addWidget(prev);
    lay->addWidget(m_filterButton);
    lay->addStretch(1);
    // Only typing by the user starts a search. Afterwards the filter button follows the grid's
    // search filter state, which the new text may have changed.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        try {
            m_grid->SetSearchText(t);
        } catch (const std::exception &e) {
            ShowException(e, m_grid);
        }
        m_filterButton->setChecked(m_grid->SearchFilterActive());
    });
    // Enter: the next match (Shift+Enter: the one before); the key stays with the search box.
    m_edit->installEventFilter(this);
    connect(next, &QToolButton::clicked, this, [this] { m_grid->SearchNext(true); });
    connect(prev, &QToolButton::clicked, this, [this] { m_grid->SearchNext(false); });
    // The button is set again from the grid after applying or cancelling, so a failed apply leaves
    // it unchecked.
    connect(m_filterButton, &QToolButton::clicked, this, [this](bool on) {
        try {
            if (on)
                m_grid->ApplySearchFilter();
            else
                m_grid->CancelSearchFilter();
        } catch (const std::exception &e) {
            ShowException(e, m_grid);
        }
        m_filterButton->setChecked(m_grid->SearchFilterActive());
    });
    // The button also follows filter changes made elsewhere in the grid.
    connect(grid, &TDBGridEh::filterChanged, this, [this] { m_filterButton->setChecked(m_grid->SearchFilterActive()); });
}

bool TDBGridEhSearchPanel::eventFilter(QObject *object, QEvent *event) {
    if (object == m_edit && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Return with a new text starts a search for it. The same text moves to the next match, or
        // to the previous one with Shift. The key is consumed, so the grid does not see it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            try {
                if (m_grid->SearchPanel().SearchingText != m_edit->text())
                    m_grid->SetSearchText(m_edit->text());
                else
                    m_grid->SearchNext(!(k->modifiers() & Qt::ShiftModifier));
            } catch (const std::exception &e) {
                ShowException(e, m_grid);
            }
            return true;
        }
    }
    return QWidget::eventFilter(object, event);
}

// ---------------------------------------------------------------------------------------------
// Cells

TDBGridEhDelegate::TDBGridEhDelegate(TDBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridEhDelegate::drawBlobImage(QPainter *painter, const QRect &rect, int row, TColumnEh *col) const {
    try {
        TFIBField *f = col->Field();
        TpFIBDataSet *ds = m_grid->DataSet();
        if (!f || !ds || f->index() < 0 || ds->isNull(row, f->index()))
            return;
        const QByteArray bytes = ds->value(row, f->index()).toByteArray();
        if (bytes.isEmpty())
            return;
        // Decoding is the cost of a picture cell: the scaled picture is kept by its contents
        // and the cell's size, so scrolling and repainting decode nothing again.
        const QString key = QStringLiteral("kwBlobImage:%1:%2:%3x%4")
                                .arg(qHash(bytes))
                                .arg(bytes.size())
                                .arg(rect.width())
                                .arg(rect.height());
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            QImage img;
            if (!img.loadFromData(bytes) || img.isNull())
                return;
            // BlobImageRect fits the picture into the cell's size. The pixmap is drawn from the
            // cell's top-left corner, so the fitted rectangle's own offset is not used.
            const QRect target = TColumnEh::BlobImageRect(img.size(), QRect(QPoint(0, 0), rect.size()));
            if (target.isEmpty())
                return;
            // The target already has the fitted shape, so scaling ignores the aspect ratio.
            pm = QPixmap::fromImage(img.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            QPixmapCache::insert(key, pm);
        }
        painter->drawPixmap(rect.topLeft(), pm);
    } catch (...) {
        // A picture that cannot be drawn leaves the cell as filled.
    }
}

void TDBGridEhDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    if (!col)
        return;
    const int row = index.row();
    QRect rect = option.rect;
    // On a row with an open detail panel, the cell draws only in the default row height; the rest
    // of the row belongs to the panel.
    if (row == m_grid->detailRow())
        rect.setHeight(std::min(rect.height(), m_grid->defaultRowHeight()));
    const bool selected = option.state & QStyle::State_Selected;
    TCellParamsEh cp = m_grid->cellParams(row, col, selected);
    const bool currentCell = m_grid->currentIndex() == index;
    const bool focused = m_grid->hasFocus() || (m_grid->m_frozenView && m_grid->m_frozenView->hasFocus());
    QColor bg = cp.Background;
    QColor fg = cp.FontColor;
    const QColor hl = m_grid->palette().color(QPalette::Highlight);
    // The focused current cell takes the full highlight. A selection outside cell mode blends in
    // 55 percent of the highlight colour. With row highlighting, the current record blends 45
    // percent in its current cell and 18 percent elsewhere.
    if (currentCell && focused) {
        bg = hl;
        fg = m_grid->palette().color(QPalette::HighlightedText);
    } else if (selected && m_grid->m_selectionKind != TDBGridEh::TSelectionKind::Cell) {
        bg = mix(bg, hl, 0.55);
    } else if (m_grid->RowHighlight && cp.Current) {
        bg = mix(bg, hl, currentCell ? 0.45 : 0.18);
    }
    painter->save();
    painter->fillRect(rect, bg);
    TGridDrawStateEh st{selected, currentCell && focused, cp.Current};
    bool defaultDrawing = true;
    const QRect tr = rect.adjusted(3, 1, -3, -1);
    if (col->ShowsCheckbox()) {
        QStyleOptionButton cb;
        // The checkbox is centred and at most 14 pixels square.
        const int s = std::min(14, rect.height() - 2);
        cb.rect = QRect(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
        cb.state = QStyle::State_Enabled |
                   (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        m_grid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &cb, painter, m_grid);
    } else if (col->BlobImage) {
        drawBlobImage(painter, rect, row, col);
    } else if (col->IsImage()) {
        TFIBField *f = col->Field();
        int idx = -1;
        if (f && f->index() >= 0) {
            const QVariant v = m_grid->DataSet()->value(row, f->index());
            // The stored value is the image index itself, or, with a key list, the position of the
            // value among the keys: with keys {"A","B"}, the value "B" shows image 1.
            if (!v.isNull())
                idx = col->KeyList().isEmpty() ? v.toInt() : int(col->KeyList().indexOf(v.toString()));
        }
        QRect ir = tr;
        if (idx >= 0 && idx < col->ImageList().size()) {
            const int s = std::min(16, rect.height() - 2);
            ir = QRect(col->ShowImageAndText ? tr.left() : rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
            col->ImageList().at(idx).paint(painter, ir);
        }
        if (col->ShowImageAndText) {
            painter->setPen(fg);
            painter->setFont(cp.Font);
            // With image and text, the text starts 20 pixels right, past the 16-pixel image.
            painter->drawText(tr.adjusted(20, 0, 0, 0), int(cp.Alignment) | Qt::AlignVCenter, cp.Text);
        }
    } else {
        QString text = cp.Text;
        // Hides a text equal to the row above's display text.
        if (col->HideDuplicates && row > 0 && col->DisplayText(row - 1) == text)
            text.clear();
        painter->setPen(fg);
        painter->setFont(cp.Font);
        int flags = int(cp.Alignment) | Qt::AlignVCenter;
        // Memo and word-wrap cells wrap from the top, clipped to the cell. Other cells collapse
        // line breaks into spaces and are elided at the right when too wide.
        if (col->IsMemo() || col->WordWrap) {
            flags = int(cp.Alignment) | Qt::AlignTop | Qt::TextWordWrap;
            painter->setClipRect(tr);
        } else {
            if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
                text = text.simplified();
            if (painter->fontMetrics().horizontalAdvance(text) > tr.width())
                text = painter->fontMetrics().elidedText(text, Qt::ElideRight, tr.width());
        }
        painter->drawText(tr, flags, text);
        painter->setClipping(false);
    }
    // The user's drawing runs after the default drawing, so it paints over it. An exception is
    // dropped.
    if (m_grid->OnDrawColumnCell) {
        try {
            m_grid->OnDrawColumnCell(*m_grid, painter, rect, row, col, st, defaultDrawing);
        } catch (...) {
        }
    }
    // The drop-down arrow shows on the current cell, or on every cell when the column asks for it,
    // provided the column can be edited.
    if ((col->AlwaysShowEditButton || currentCell) && col->HasDropDown() && !col->IsReadOnly()) {
        QStyleOptionComboBox ob;
        const QRect br = DropDownButtonRect(rect);
        ob.rect = br;
        ob.state = QStyle::State_Enabled;
        ob.subControls = QStyle::SC_ComboBoxArrow;
        QStyleOption arrow;
        arrow.rect = br.adjusted(3, 3, -3, -3);
        arrow.palette = m_grid->palette();
        painter->fillRect(br, m_grid->palette().color(QPalette::Button));
        m_grid->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_grid);
    }
    painter->restore();
}

namespace {

// The text of a masked edit in which nothing has been typed: the mask's literals alone.
QString emptyMaskText(const QString &mask) {
    // A probe line edit gives the text of a masked edit with nothing typed. It is created once for
    // each distinct mask and kept for later calls.
    static QHash<QString, QString> cache;
    auto it = cache.find(mask);
    if (it == cache.end()) {
        QLineEdit probe;
        probe.setInputMask(mask);
        it = cache.insert(mask, probe.text());
    }
    return *it;
}

// Whether anything has been typed into a masked edit.
bool maskTyped(const QLineEdit *editor) {
    // Anything typed changes text() away from the mask's literals-only form.
    return editor->text() != emptyMaskText(editor->inputMask());
}

// Why a cell's editor cannot give its text to the record: a date cell's text that is not a
// date, a mask filled in part ("8-817-___-__-__"). Empty when the text can be written.
QString cellTextError(QWidget *editor) {
    if (auto *de = qobject_cast<TDateEditEh *>(editor))
        return de->Value().kind == TDateTextEh::Invalid ? DateTextError(de->text()) : QString();
    auto *le = qobject_cast<QLineEdit *>(editor);
    // A mask with nothing typed yields no error here, because that text is emptied rather than
    // refused.
    if (le && !le->inputMask().isEmpty() && maskTyped(le) && !le->hasAcceptableInput())
        return QStringLiteral("Значение «%1» введено не полностью. Допишите его или сотрите совсем.").arg(le->displayText());
    return {};
}

// A masked edit left with nothing typed into it gives an empty value: Qt's item views keep
// and drop a text that does not fill its mask, so the mask goes and the text is emptied.
void emptyUntypedMask(QLineEdit *editor) {
    // The mask is removed before clearing; otherwise the cleared editor would show the mask's
    // literals again.
    if (!editor->inputMask().isEmpty() && !maskTyped(editor)) {
        editor->setInputMask(QString());
        editor->clear();
    }
}

// A cell's editor whose text is checked before the cell is left.
bool checksText(QObject *editor) {
    if (qobject_cast<TDateEditEh *>(editor))
        return true;
    auto *le = qobject_cast<QLineEdit *>(editor);
    return le && !le->inputMask().isEmpty();
}

// Refuses a cell's text that cannot be written: the message, then the editor again, its text
// selected for correction.
void refuseCellText(QLineEdit *editor, QWidget *grid) {
    static bool showing = false;
    // The flag stops a second message while the first is open, since the dialog moves focus and
    // can bring further focus and mouse events.
    if (showing || !editor)
        return;
    const QString error = cellTextError(editor);
    if (error.isEmpty())
        return;
    showing = true;
    // The editor may be destroyed while the modal message runs, so it is followed through a
    // QPointer before being refocused.
    QPointer<QLineEdit> ed(editor);
    MessageDlg(error, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, grid);
    showing = false;
    if (ed && ed->isVisible()) {
        ed->setFocus(Qt::OtherFocusReason);
        ed->selectAll();
    }
}

// Keeps the grid on a cell whose text cannot be written: a mouse press on the watched parts of
// the grid is refused while the editor is open with such a text.
class TCellTextGuard : public QObject {
public:
    TCellTextGuard(QLineEdit *editor, QWidget *grid, const QList<QWidget *> &watched)
        : QObject(editor), m_editor(editor), m_grid(grid) {
        for (QWidget *w : watched)
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // A press or double click on a watched part is consumed, so the view never moves off the
        // cell while the editor is visible and its text cannot be written.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            m_editor->isVisible() && !cellTextError(m_editor).isEmpty()) {
            refuseCellText(m_editor, m_grid);
            return true;
        }
        return false;
    }

private:
    QLineEdit *m_editor;
    QPointer<QWidget> m_grid;
};

} // namespace

QString qtInputMaskFromDelphi(const QString &mask, bool *keepLiterals) {
    if (mask.isEmpty())
        return {};
    // The mask reads as "body;keep;blank". The literals are kept unless the second part is "0",
    // and an absent part also keeps them.
    const QStringList parts = mask.split(QLatin1Char(';'));
    if (keepLiterals)
        *keepLiterals = parts.value(1, QStringLiteral("1")) != QLatin1String("0");
    // The blank character defaults to "_"; an empty third part uses a space, and a longer one is
    // cut to its first character.
    const QString blank = parts.value(2, QStringLiteral("_"));
    QString out;
    const QString m = parts.value(0);
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m.at(i);
        switch (c.unicode()) {
        case '0': out += QLatin1Char('9'); break;  // digit required
        case '9': out += QLatin1Char('0'); break;  // digit optional
        case '#': out += QLatin1Char('#'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '>': out += QLatin1Char('>'); break;
        case '<': out += QLatin1Char('<'); break;
        case '\\':
            // A backslash escapes the next character, and a backslash at the very end is dropped.
            if (i + 1 < m.size())
                out += QLatin1Char('\\') + m.at(++i);
            break;
        // Any other character that Qt would read as a mask code, and any letter or digit, is
        // escaped so it stays a literal. For example "000-00;1;_" becomes "999-99;_".
        default:
            if (QStringLiteral("9ANXDHBhd#<>!x").contains(c) || c.isLetterOrNumber())
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out + QLatin1Char(';') + (blank.isEmpty() ? QStringLiteral(" ") : blank.left(1));
}

QWidget *TDBGridEhDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    TFIBField *f = col ? col->Field() : nullptr;
    if (!f)
        return nullptr;
    QWidget *ed = nullptr;
    const TFieldType t = f->dataType();
    const bool isInt = t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
    if (col->HasDropDown()) {
        auto *cb = new TGridComboBox(m_grid, col, parent);
        // The combo is editable only when there are no keys, no list limit and no lookup.
        // Otherwise the text must be one of the items.
        cb->setEditable(col->KeyList().isEmpty() && !col->LimitToList && !col->IsLookup());
        cb->setMaxVisibleItems(col->DropDownRows);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->addItems(cb->listItems());
        ed = cb;
    } else if (col->ButtonStyle == TColumnButtonStyleEh::cbsUpDown && isInt) {
        auto *sb = new QSpinBox(parent);
        // Small integers get the 16-bit range. Integer and large integer fields are both limited
        // to the int range.
        sb->setRange(t == TFieldType::ftSmallint ? -32768 : INT_MIN, t == TFieldType::ftSmallint ? 32767 : INT_MAX);
        sb->setFrame(false);
        ed = sb;
    } else if (t == TFieldType::ftDate) {
        auto *de = new TDateEditEh(parent);
        de->setFrame(false);
        // A date chosen in the calendar goes into the record at once; the cell stays in edit.
        auto *self = const_cast<TDBGridEhDelegate *>(this);
        // Committing right after a calendar choice writes the date while the editor stays open.
        connect(de, &TDateEditEh::dateChosen, self, [self, de] { emit self->commitData(de); });
        // While the text is not a date, a click on another cell (here, in the frozen columns or
        // on the indicator) is refused and the cell stays in edit.
        new TCellTextGuard(de, m_grid, guardedParts());
        ed = de;
    } else {
        auto *le = new QLineEdit(parent);
        le->setFrame(false);
        // An empty or absent edit mask gives no mask and no guard.
        const QString mask = qtInputMaskFromDelphi(col->EditMask());
        if (!mask.isEmpty()) {
            le->setInputMask(mask);
            // A mask filled in part is refused, never stored as an empty value.
            new TCellTextGuard(le, m_grid, guardedParts());
        }
        // Text fields with a known size limit how many characters the edit takes.
        if (f->isText() && f->size() > 0)
            le->setMaxLength(f->size());
        // Each button is a trailing action on the line edit. Its glyph is painted into a 14-pixel
        // icon, and the glyph doubles as the tooltip when there is no hint. A throwing handler is
        // shown to the user.
        auto addButton = [&](const QString &glyph, const QString &hint, TEditButtonEventEh handler) {
            QAction *a = le->addAction(QIcon(), QLineEdit::TrailingPosition);
            a->setText(glyph);
            a->setToolTip(hint.isEmpty() ? glyph : hint);
            QPixmap pm(14, 14);
            pm.fill(Qt::transparent);
            QPainter pp(&pm);
            pp.drawText(pm.rect(), Qt::AlignCenter, glyph);
            pp.end();
            a->setIcon(QIcon(pm));
            TDBGridEh *grid = m_grid;
            QObject::connect(a, &QAction::triggered, le, [grid, col, le, handler] {
                bool handled = false;
                try {
                    if (handler)
                        handler(*grid, col, le, handled);
                } catch (const std::exception &e) {
                    ShowException(e, grid);
                }
            });
        };
        if (col->ButtonStyle == TColumnButtonStyleEh::cbsEllipsis)
            addButton(QStringLiteral("…"), QString(), col->OnEditButtonClick);
        for (auto &b : col->EditButtons) {
            if (!b.Visible)
                continue;
            const QString glyph = b.Style == TEditButtonStyleEh::ebsPlusEh    ? QStringLiteral("+")
                                  : b.Style == TEditButtonStyleEh::ebsMinusEh ? QStringLiteral("−")
                                                                               : QStringLiteral("…");
            addButton(glyph, b.Hint, b.OnClick);
        }
        ed = le;
    }
    ed->setObjectName(QStringLiteral("InplaceEditor"));
    ed->setAutoFillBackground(true);
    // The grid keeps the last created editor.
    const_cast<TDBGridEh *>(m_grid)->m_editor = ed;
    return ed;
}

void TDBGridEhDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    TFIBField *f = col ? col->Field() : nullptr;
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        if (cb->isEditable())
            cb->setEditText(text);
        else
            cb->setCurrentIndex(cb->findText(f && f->fieldKind() == TFieldKind::fkLookup
                                                 ? index.data(Qt::DisplayRole).toString()
                                                 : text));
    } else if (auto *sb = qobject_cast<QSpinBox *>(editor)) {
        sb->setValue(text.toInt());
    } else if (auto *de = qobject_cast<TDateEditEh *>(editor)) {
        TpFIBDataSet *ds = m_grid->DataSet();
        // The date is read from the raw field value, not from text. A null value gives an invalid
        // date, which leaves the editor empty.
        const QVariant v = (ds && f) ? ds->value(index.row(), f->index()) : QVariant();
        de->setDate(v.isNull() ? QDate() : v.toDate());
        de->selectAll();
    } else if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        le->setText(text);
        le->selectAll();
    }
}

void TDBGridEhDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    TFIBField *f = col ? col->Field() : nullptr;
    if (!f)
        return;
    try {
        if (auto *cb = qobject_cast<QComboBox *>(editor)) {
            if (f->fieldKind() == TFieldKind::fkLookup && f->lookupDataSet()) {
                // The key of the chosen lookup record goes into the key fields of this dataset.
                TpFIBDataSet *lds = f->lookupDataSet();
                TFIBField *res = lds->findField(f->lookupResultField());
                const int pos = cb->currentIndex();
                // The combo's position equals the lookup record's row, because listItems filled
                // the items in record order. Each key field takes the value of the lookup key
                // field at the same position, for example the local CITY_ID from the lookup ID,
                // and names beyond the shorter list are ignored.
                if (res && pos >= 0 && pos < lds->recordCount()) {
                    TpFIBDataSet *ds = m_grid->DataSet();
                    if (!ds->isEditing())
                        ds->edit();
                    const QStringList keys = fib::splitFieldNames(f->keyFields());
                    const QStringList lkeys = fib::splitFieldNames(f->lookupKeyFields());
                    for (int k = 0; k < keys.size() && k < lkeys.size(); ++k)
                        ds->fieldByName(keys[k]).setValue(lds->value(pos, lds->fieldByName(lkeys[k]).index()));
                }
                // A lookup choice writes the key fields directly and never goes through setData.
                return;
            }
            const QString text = cb->currentText();
            // An unchanged text writes nothing, so only leaving a cell does not put the record
            // into edit.
            if (text == index.data(Qt::EditRole).toString())
                return;
            model->setData(index, text, Qt::EditRole);
        } else if (auto *sb = qobject_cast<QSpinBox *>(editor)) {
            if (sb->text() == index.data(Qt::EditRole).toString())
                return;
            model->setData(index, sb->value(), Qt::EditRole);
        } else if (auto *de = qobject_cast<TDateEditEh *>(editor)) {
            const TDateTextEh typed = de->Value();
            if (typed.kind == TDateTextEh::Invalid) {
                // Not written: the text stays in the editor for correction.
                refuseCellText(de, m_grid);
                return;
            }
            de->Normalize();
            TpFIBDataSet *ds = m_grid->DataSet();
            const QVariant stored = ds ? ds->value(index.row(), f->index()) : QVariant();
            // An empty date matches a null value, and a typed date matches an equal stored date.
            // Either match writes nothing.
            if (ds && (typed.kind == TDateTextEh::Empty ? stored.isNull() : !stored.isNull() && stored.toDate() == typed.date))
                return;
            // An empty date goes in as an empty string, which setData passes to setAsString.
            model->setData(index, typed.kind == TDateTextEh::Empty ? QVariant(QString()) : QVariant(typed.date),
                           Qt::EditRole);
        } else if (auto *le = qobject_cast<QLineEdit *>(editor)) {
            QString text = le->text();
            if (!le->inputMask().isEmpty()) {
                if (!cellTextError(le).isEmpty()) {
                    // Not written: the text stays in the editor for correction.
                    refuseCellText(le, m_grid);
                    return;
                }
                // text() keeps the mask's literals and drops its blanks; a mask with nothing
                // typed into it is an empty value.
                bool keep = true;
                qtInputMaskFromDelphi(col->EditMask(), &keep);
                static const QRegularExpression notAlnum(QStringLiteral("[\\W_]"));
                QString typed = text;
                // typed keeps only letters and digits. With the mask "000-00;0;_" and "123-45"
                // typed, the literals are dropped and "12345" is written.
                typed.remove(notAlnum);
                if (!maskTyped(le))
                    text.clear();
                else if (!keep)
                    text = typed;
            }
            if (text == index.data(Qt::EditRole).toString())
                return;
            model->setData(index, text, Qt::EditRole);
        }
    } catch (const std::exception &e) {
        ShowException(e, m_grid);
    }
}

void TDBGridEhDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QRect r = option.rect;
    if (index.row() == m_grid->detailRow())
        r.setHeight(std::min(r.height(), m_grid->defaultRowHeight()));
    // Shrinking by 1 pixel keeps the cell's right and bottom grid lines visible around the editor.
    editor->setGeometry(r.adjusted(0, 0, -1, -1));
}

bool TDBGridEhDelegate::refusesText(QWidget *editor) const {
    return !cellTextError(editor).isEmpty();
}

QList<QWidget *> TDBGridEhDelegate::guardedParts() const {
    // The guard watches the main cells, the indicator and, when present, the frozen columns.
    QList<QWidget *> watched{m_grid->viewport(), m_grid->verticalHeader()->viewport()};
    if (m_grid->m_frozenView)
        watched << m_grid->m_frozenView->viewport();
    return watched;
}

bool TDBGridEhDelegate::eventFilter(QObject *object, QEvent *event) {
    if (checksText(object)) {
        auto *de = static_cast<QLineEdit *>(object);
        auto *date = qobject_cast<TDateEditEh *>(object);
        // A date or masked cell is left (Enter, Tab, the arrow and page keys, the focus going
        // elsewhere) only with a text that can be written or is empty; a date is then shown in full.
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Alt combinations pass through untouched.
                if (static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)
                    break;
                if (!cellTextError(de).isEmpty()) {
                    refuseCellText(de, m_grid);
                    return true;
                }
                // A valid text is normalised, or an untyped mask emptied, before the base filter
                // commits it on these keys.
                if (date)
                    date->Normalize();
                else
                    emptyUntypedMask(de);
                break;
            default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            if (!cellTextError(de).isEmpty()) {
                // The editor stays open with its text. The calendar, a message box or another
                // window taking the focus are no leaving; for anything else the text is refused
                // once the click that took the focus has been handled (a click on another cell of
                // the grid is refused by the cell guard itself).
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                // The event is consumed, so the base delegate neither commits nor closes. The
                // refusal is deferred until after the current click, and happens only if the
                // editor is still shown and has not got the focus back.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    QPointer<QLineEdit> guarded(de);
                    TDBGridEh *grid = m_grid;
                    QTimer::singleShot(0, de, [guarded, grid] {
                        if (guarded && guarded->isVisible() && !guarded->hasFocus())
                            refuseCellText(guarded, grid);
                    });
                }
                return true;
            }
            if (date)
                date->Normalize();
            else
                emptyUntypedMask(de);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QWidget *>(object);
        if (ke->key() == Qt::Key_Escape && editor) {
            // Esc: the cell gets its value back; the record stays in edit until Esc again.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
