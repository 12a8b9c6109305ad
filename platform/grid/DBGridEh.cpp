/*
 * Implements TDBGridEh, a QTableView over a dataset reached through a data source. TDBGridEhModel
 * supplies the rows, m_columns holds the columns in logical order, and m_order holds their visual
 * order. The grid keeps the dataset's current row and the view's current index in step in both
 * directions, with m_syncing stopping each side from echoing the other. updateGeometries lays the
 * search panel, the headers, the indicator button and the footer around the viewport through
 * viewport margins. The row-detail panel lives in the extra height of the single row m_detailRow.
 * Column widths come from user resizes, from measured content or from auto-fit. Title clicks set
 * sort markers that either sort the dataset locally or go to OnSortMarkingChanged. Insert, post,
 * delete and cancel commands, a custom key map and the checkbox and drop-down cells complete the
 * editing path.
 */
#include "DBGridEh.h"

#include "DBCtrlsEh.h"
#include "DBGridEhParts.h"
#include "DataSource.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"
#include "regini.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Returns a reference to the pointer itself, so SetDBGridEhCenter can assign through it. At start
// it points at a function-local default centre.
TDBGridEhCenter *&installedCenter() {
    static TDBGridEhCenter defaultCenter;
    static TDBGridEhCenter *center = &defaultCenter;
    return center;
}

// The centre installed when SetDBGridEhCenter is given null.
TDBGridEhCenter *defaultCenter() {
    static TDBGridEhCenter c;
    return &c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Centre

void TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TDBGridEh *, QMenu *&) {}

// Returns the centre being replaced, so a caller can put it back later. A null argument never
// leaves the pointer null.
TDBGridEhCenter *SetDBGridEhCenter(TDBGridEhCenter *center) {
    TDBGridEhCenter *prev = installedCenter();
    installedCenter() = center ? center : defaultCenter();
    return prev;
}

TDBGridEhCenter *DBGridEhCenter() {
    return installedCenter();
}

// Walks up the parent chain starting with the control itself and stops at the first grid. A
// control in a row-detail panel of a nested grid therefore gets the innermost grid.
TDBGridEh *GridOfControl(QObject *control) {
    for (QObject *o = control; o; o = o->parent())
        if (auto *g = qobject_cast<TDBGridEh *>(o))
            return g;
    return nullptr;
}

// Reads any field of the row these params were made for, through the dataset, so a handler can
// colour a cell by another column's value. Without a grid the result is an empty QVariant.
QVariant TCellParamsEh::value(const QString &fieldName) const {
    return grid ? grid->FieldValue(Row, fieldName) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// Grid

TDBGridEh::TDBGridEh(QWidget *parent) : QTableView(parent) {
    m_model = new TDBGridEhModel(this);
    m_header = new TDBGridEhHeader(this, this);
    // The custom header and indicator are installed before setModel, so the view hands the model
    // to them as well.
    setHorizontalHeader(m_header);
    setVerticalHeader(new TDBGridEhIndicator(this));
    setModel(m_model);
    m_delegate = new TDBGridEhDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key or F2 opens the editor, as does a double-click or a click on the cell that is
    // already current.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Row height is the font height plus 6 pixels of padding. changeEvent uses the same formula
    // after a font change, and fitRowHeights takes this 6 as its padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(8);
    FooterFont = font();

    // Footer and search panel start hidden. updateGeometries shows them once footer rows or the
    // search panel are switched on.
    m_footer = new TDBGridEhFooter(this);
    m_footer->hide();
    m_search = new TDBGridEhSearchPanel(this);
    m_search->hide();
    m_indicatorButton = new QToolButton(this);
    m_indicatorButton->setObjectName(QStringLiteral("IndicatorTitleButton"));
    m_indicatorButton->setAutoRaise(true);
    m_indicatorButton->setAutoFillBackground(true);
    m_indicatorButton->setBackgroundRole(QPalette::Button);
    m_indicatorButton->setText(QStringLiteral("▾"));
    m_indicatorButton->setToolTip(QStringLiteral("Меню"));
    connect(m_indicatorButton, &QToolButton::clicked, this, [this] { ShowIndicatorTitleMenu(); });

    // The row-detail panel is a child of the grid, not of the viewport, and is placed over the
    // detail row's extra height by updateRowDetailGeometry.
    auto *rd = new QWidget(this);
    rd->setObjectName(QStringLiteral("RowDetailData"));
    rd->setAutoFillBackground(true);
    rd->hide();
    m_rowDetail.m_control = rd;
    auto *sizer = new QWidget(rd);
    sizer->setObjectName(QStringLiteral("RowDetailSizer"));
    sizer->setCursor(Qt::SizeVerCursor);
    // The sizer is recognised in eventFilter by its object name "RowDetailSizer", so the name must
    // not change.
    sizer->installEventFilter(this);
    sizer->hide();

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { onDataReset(); });
    // The panel's row follows its record when records come or go above it; when its own record
    // goes, the panel waits for the next current record.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Example: with the panel on row 5, inserting rows 2..3 moves it to 7. An insert at row 5
        // itself also pushes it, to 6.
        if (m_detailRow >= first)
            m_detailRow += last - first + 1;
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Example: with the panel on row 5, removing rows 1..2 moves it to 3, while removing rows
        // 4..6 takes its record away and gives -1.
        if (m_detailRow > last)
            m_detailRow -= last - first + 1;
        else if (m_detailRow >= first)
            m_detailRow = -1;
    });
    connect(m_model, &TDBGridEhModel::rowsChangedByDataSet, this, [this] { onRowsChanged(); });
    // Several model and header signals all go through scheduleRowHeightFit, which merges them into
    // one queued refit.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { scheduleRowHeightFit(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { scheduleRowHeightFit(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { scheduleRowHeightFit(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { scheduleRowHeightFit(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { scheduleRowHeightFit(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { sectionMovedByUser(); });
    // sectionResized has two handlers, the row-height refit above and this one. The user-width
    // handler ignores resizes that the grid makes itself under m_syncingSections.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { sectionResizedByUser(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateRowDetailGeometry(); });
    // Only the footer is repainted on a horizontal scroll, so its cells stay under their columns.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_footer->isVisible())
            m_footer->update();
    });
}

TDBGridEh::~TDBGridEh() {
    // A filter predicate this grid installed on the dataset is taken off, so the dataset does not
    // keep filtering through a grid that no longer exists.
    if (m_boundDataSet && m_filteredByGrid)
        m_boundDataSet->setFilterPredicate(nullptr);
}

void TDBGridEh::SetDataSource(TDataSource *source) {
    // Drops every connection from the old source to this grid before taking the new one.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, [this] { bindDataSet(); });
        // A data source that goes away leaves the grid empty, not dangling.
        connect(source, &QObject::destroyed, this, [this] { bindDataSet(); });
    }
    bindDataSet();
}

TpFIBDataSet *TDBGridEh::DataSet() const {
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDBGridEh::bindDataSet() {
    TpFIBDataSet *ds = DataSet();
    // Binding the same dataset again changes nothing: no reconnection, no model reset.
    if (m_boundDataSet == ds)
        return;
    // The old dataset loses its connections to this grid, and the grid's filter predicate if it
    // set one.
    if (m_boundDataSet) {
        disconnect(m_boundDataSet, nullptr, this, nullptr);
        if (m_filteredByGrid)
            m_boundDataSet->setFilterPredicate(nullptr);
        m_filteredByGrid = false;
    }
    m_boundDataSet = ds;
    // Every rebind, open, close, reset or destruction bumps the field epoch, so anything holding
    // field pointers from an earlier epoch can tell that they may be gone.
    ++m_fieldEpoch;
    if (ds) {  // before the model's own handlers, so that they see the new fields
        for (auto sig : {&TpFIBDataSet::opened, &TpFIBDataSet::closed, &TpFIBDataSet::aboutToReset})
            connect(ds, sig, this, [this] { ++m_fieldEpoch; });
        // A dataset being destroyed has freed its fields already: the columns must not read them.
        connect(ds, &QObject::destroyed, this, [this] { ++m_fieldEpoch; });
    }
    m_model->setDataSet(ds);
    if (ds) {
        connect(ds, &TpFIBDataSet::currentChanged, this, [this](int row) { onDataSetCurrentChanged(row); });
        // On open, a grid with no columns defined gets one for each field. When sorting is local
        // and any column carries a marker, the freshly read rows are sorted by those markers.
        connect(ds, &TpFIBDataSet::opened, this, [this] {
            if (m_columns.empty())
                m_columnsApi.AddAllColumns();
            if (m_sortLocal && std::any_of(m_columns.begin(), m_columns.end(), [](auto &c) {
                    return c->Title().SortMarker != TSortMarkerEh::smNoneEh;
                }))
                ApplySorting();
        });
        connect(ds, &TpFIBDataSet::stateChanged, this, [this] {
            verticalHeader()->viewport()->update();
            viewport()->update();
        });
        // Repaints the viewport so that viewportEvent draws or clears the read-refusal message.
        connect(ds, &TpFIBDataSet::readRefusalChanged, viewport(), qOverload<>(&QWidget::update));
        // A dataset already open at bind time gets its default columns here, since its opened
        // signal has already passed.
        if (m_columns.empty() && ds->active())
            m_columnsApi.AddAllColumns();
        installFilterPredicate();
    }
    // Runs last, once the model has the new dataset, so widths, sections and the detail panel are
    // worked out from its rows.
    onDataReset();
}

TColumnEh *TDBGridEh::columnAtLogical(int logical) const {
    // Any index out of range, including -1 for "no current cell", gives null rather than an
    // out-of-bounds read.
    if (logical < 0 || size_t(logical) >= m_columns.size())
        return nullptr;
    return m_columns[size_t(logical)].get();
}

int TDBGridEh::logicalOf(const TColumnEh *column) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

int TDBGridEh::defaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

QString TDBGridEh::gridSectionName() const {
    // The parent widget's class name is followed directly by the grid's object name: class
    // "TFormA" with a grid named "grid1" gives "TFormA" + "grid1", that is "TFormAgrid1".
    const QWidget *p = parentWidget();
    return QString::fromLatin1(p ? p->metaObject()->className() : "") + objectName();
}

TColumnEh *TDBGridEh::SelectedColumn() const {
    return columnAtLogical(currentIndex().isValid() ? currentIndex().column() : -1);
}

void TDBGridEh::SetSelectedColumn(TColumnEh *column) {
    const int l = logicalOf(column);
    if (l < 0)
        return;
    // Uses the view's current row, or else the dataset's. With neither there is no cell to select,
    // and nothing changes.
    const int row = currentIndex().isValid() ? currentIndex().row() : (DataSet() ? DataSet()->currentRow() : -1);
    if (row >= 0)
        setCurrentIndex(m_model->index(row, l));
}

int TDBGridEh::SelectedIndex() const {
    TColumnEh *c = SelectedColumn();
    return c ? c->Index() : -1;
}

TFIBField *TDBGridEh::SelectedField() const {
    TColumnEh *c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

int TDBGridEh::VisibleColumnCount() const {
    return int(std::count_if(m_columns.begin(), m_columns.end(), [](auto &c) { return c->Visible(); }));
}

void TDBGridEh::SetUseMultiTitle(bool on) {
    m_multiTitle = on;
    // The title height depends on multi-line titles, so the margins are laid out again and the
    // header repainted.
    updateGeometries();
    m_header->viewport()->update();
}

void TDBGridEh::SetReadOnly(bool on) {
    m_readOnly = on;
    viewport()->update();
}

// Section order, sizes and visibility from the columns (after any model reset or change).
void TDBGridEh::syncColumnSections() {
    // The guard keeps the moveSection and resizeSection calls below from reaching the user-move
    // and user-resize handlers. Otherwise they would overwrite m_order and the stored widths.
    if (m_syncingSections)
        return;
    m_syncingSections = true;
    auto *h = horizontalHeader();
    // For each visual position v, the logical section m_order[v] is moved there. Example: with
    // m_order {2,0,1}, v=0 moves section 2 from position 2 to 0. Later positions are already in
    // place after that move.
    for (int v = 0; v < int(m_order.size()) && v < h->count(); ++v) {
        const int cur = h->visualIndex(m_order[size_t(v)]);
        if (cur != v && cur >= 0)
            h->moveSection(cur, v);
    }
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l) {
        TColumnEh *c = m_columns[l].get();
        h->setSectionHidden(int(l), !c->Visible());
        // Under auto-fit the stored widths are only proportions, so the sections are sized by
        // applyAutoFit after the guard is cleared.
        if (!m_autoFit)
            h->resizeSection(int(l), c->ShownWidth());
    }
    m_syncingSections = false;
    if (m_autoFit)
        applyAutoFit();
    updateGeometries();
    updateFrozenView();
    m_header->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
}

// A user drag rebuilds m_order from the header as the new visual order of logical indexes.
void TDBGridEh::sectionMovedByUser() {
    if (m_syncingSections)
        return;
    auto *h = horizontalHeader();
    m_order.clear();
    for (int v = 0; v < h->count(); ++v)
        m_order.push_back(h->logicalIndex(v));
    updateFrozenView();
    m_header->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
    emit columnsChanged();
    if (OnColumnMoved)
        OnColumnMoved(*this);
}

void TDBGridEh::sectionResizedByUser() {
    if (m_syncingSections)
        return;
    auto *h = horizontalHeader();
    // The widths are the user's from now on: kept as they are and saved with the layout.
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l)
        if (!h->isSectionHidden(int(l)) && !m_autoFit) {
            m_columns[l]->m_width = h->sectionSize(int(l));
            m_columns[l]->m_widthByUser = true;
        }
    updateFrozenView();
    updateRowDetailGeometry();
    // Wrapped titles may need another height in the new widths.
    updateGeometries();
    if (m_footer->isVisible())
        m_footer->update();
    if (OnColWidthsChanged)
        OnColWidthsChanged(*this);
}

bool TDBGridEh::measureContentWidths(bool again) {
    TpFIBDataSet *ds = DataSet();
    // At most 200 rows are measured, so a long dataset costs no more than a short one.
    const int rows = ds && ds->active() ? std::min(ds->recordCount(), 200) : 0;
    if (rows <= 0)
        return false;
    const QFontMetrics fm(font());
    const int cap = fm.averageCharWidth() * 40;
    bool changed = false;
    std::vector<int> widths;
    for (auto &c : m_columns) {
        // Columns already measured are skipped unless again is set, for example after a font
        // change. Columns without a field keep their width.
        if ((c->m_contentMeasured && !again) || !c->Field())
            continue;
        c->m_contentMeasured = true;
        int typical = 0;
        // A blob's text is read from the server one value at a time: a blob column keeps its
        // given width instead of reading the blobs of two hundred rows to measure them.
        const TFieldType type = c->Field()->dataType();
        const bool blob = type == TFieldType::ftMemo || type == TFieldType::ftBlob;
        if (!c->ShowsCheckbox() && !c->IsImage() && !blob) {
            widths.clear();
            for (int r = 0; r < rows; ++r)
                widths.push_back(fm.horizontalAdvance(c->DisplayText(r)));
            // The typical width: nine values in ten fit; a rare long text does not widen the column.
            const size_t at = (widths.size() * 9) / 10;
            // Example: 200 rows give at = 180. nth_element puts the 181st-smallest width there, so
            // the 19 widest values do not widen the column. With 10 rows, at = 9, which is the
            // widest row.
            std::nth_element(widths.begin(), widths.begin() + qsizetype(std::min(at, widths.size() - 1)), widths.end());
            typical = widths[std::min(at, widths.size() - 1)];
            if (typical > 0)
                typical = std::min(typical + 10 + (c->HasDropDown() ? 4 : 0), cap);
        }
        // Only a real change is reported, so callers can skip a relayout.
        if (typical != c->m_contentWidth) {
            c->m_contentWidth = typical;
            changed = true;
        }
    }
    return changed;
}

void TDBGridEh::changeEvent(QEvent *e) {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Rows and widths follow the new font: the values are measured again in it.
        const int rowHeight = fontMetrics().height() + 6;
        // When the default height changes, an open detail row is given the new height plus the
        // panel's height again; otherwise it would drop back to a plain row.
        if (rowHeight != defaultRowHeight()) {
            verticalHeader()->setDefaultSectionSize(rowHeight);
            if (m_detailRow >= 0 && m_detailRow < m_model->rowCount())
                verticalHeader()->resizeSection(m_detailRow, rowHeight + m_rowDetail.Height);
        }
        measureContentWidths(true);
        syncColumnSections();
        updateGeometries();
    }
}

// Called after every model reset and rebind. Widths are measured before syncColumnSections reads
// them, and the footers are marked for recalculation.
void TDBGridEh::onDataReset() {
    measureContentWidths();
    syncColumnSections();
    m_footersDirty = true;
    TpFIBDataSet *ds = DataSet();
    // Row heights were reset with the model: give the detail row its room again.
    // A panel open while the data is read again (a detail grid whose master moved) stays open
    // under the new current row; while there is no row it waits hidden and opens again with
    // the first rows, so that panels nested in panels survive their masters' moves.
    if (m_detailRow >= 0 || m_rowDetail.m_reopen) {
        // The panel is wanted again if it is active and was open, or was waiting to reopen.
        const bool wanted = m_rowDetail.Active && (m_rowDetail.m_visible || m_rowDetail.m_reopen);
        if (!ds || !ds->active() || ds->currentRow() < 0 || !wanted) {
            m_detailRow = -1;
            m_rowDetail.m_visible = false;
            m_rowDetail.m_control->hide();
            m_rowDetail.m_reopen = wanted;
        } else {
            m_detailRow = ds->currentRow();
            m_rowDetail.m_visible = true;
            m_rowDetail.m_reopen = false;
            verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
            updateFrozenView();
        }
    }
    // The view's current cell is set again from the dataset, since the reset cleared it.
    if (ds && ds->active() && ds->currentRow() >= 0)
        onDataSetCurrentChanged(ds->currentRow());
    updateRowDetailGeometry();
    updateExtraPanel();
    m_footer->update();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::SetHorzScrollBarExtraPanelVisible(bool on) {
    // The panel is made once and never deleted, only hidden. The scroll bar is kept on so the
    // panel always has a place beside it.
    if (on && !m_extraPanel) {
        m_extraPanel = new QLabel(this);
        m_extraPanel->setObjectName(QStringLiteral("HorzScrollBarExtraPanel"));
        m_extraPanel->setContentsMargins(4, 0, 4, 0);
        m_extraPanel->setFrameShape(QFrame::StyledPanel);
        addScrollBarWidget(m_extraPanel, Qt::AlignLeft);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    if (m_extraPanel)
        m_extraPanel->setVisible(on);
    updateExtraPanel();
}

bool TDBGridEh::HorzScrollBarExtraPanelVisible() const {
    return m_extraPanel && !m_extraPanel->isHidden();
}

QString TDBGridEh::HorzScrollBarExtraPanelText() const {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active())
        return QString();
    // Example: current row index 4 of 50 read rows with more to fetch gives "5/50+". With no
    // current row (-1) it gives "0/50".
    const QString total = QString::number(ds->recordCount()) + (ds->canFetchMore() ? QStringLiteral("+") : QString());
    return QStringLiteral("%1/%2").arg(ds->currentRow() + 1).arg(total);
}

void TDBGridEh::updateExtraPanel() {
    if (m_extraPanel && !m_extraPanel->isHidden())
        m_extraPanel->setText(HorzScrollBarExtraPanelText());
}

void TDBGridEh::onRowsChanged() {
    updateExtraPanel();
    m_footersDirty = true;
    if (m_footer->isVisible())
        m_footer->update();
}

void TDBGridEh::onDataSetCurrentChanged(int row) {
    // Set while the dataset's row is being copied into the view, so currentChanged does not write
    // that same row back into the dataset.
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        // The current column is kept when it is still visible. Otherwise the first visible column
        // in visual order is used, and with none visible the current index stays as it is.
        if (col < 0 || horizontalHeader()->isSectionHidden(col)) {
            col = -1;
            for (int l : m_order)
                if (m_columns[size_t(l)]->Visible()) {
                    col = l;
                    break;
                }
        }
        if (col >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect);
        // An open panel follows the current record: the old row shrinks back to the default height
        // and the new row grows by the panel's height.
        if (m_rowDetail.m_visible && m_detailRow != row) {
            if (m_detailRow >= 0 && m_detailRow < m_model->rowCount())
                verticalHeader()->resizeSection(m_detailRow, defaultRowHeight());
            m_detailRow = row;
            verticalHeader()->resizeSection(row, defaultRowHeight() + m_rowDetail.Height);
            updateRowDetailGeometry();
        }
    }
    m_syncing = false;
    updateExtraPanel();
    verticalHeader()->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
}

void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    TpFIBDataSet *ds = DataSet();
    // Skips changes that come from the dataset side, and clicks on the row that is already
    // current.
    if (m_syncing || !ds || !current.isValid() || current.row() == ds->currentRow())
        return;
    m_syncing = true;
    try {
        // Moving the dataset may post the record being edited and throw.
        ds->setCurrentRow(current.row());
    } catch (const std::exception &e) {
        m_syncing = false;
        // The pending record could not be posted: stay on it.
        const int back = ds->currentRow();
        // Queued, so the view finishes its own current change before being moved back to the
        // dataset's row. A direct call here would be overridden by the view.
        QMetaObject::invokeMethod(this, [this, back] { onDataSetCurrentChanged(back); }, Qt::QueuedConnection);
        ShowException(e, this);
        return;
    }
    m_syncing = false;
    onDataSetCurrentChanged(ds->currentRow());
    viewport()->update();
}

QModelIndex TDBGridEh::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGridEh::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // A horizontal scroll moves the title groups and footer cells, so both are repainted. The
    // detail panel is placed again on any scroll.
    if (dx != 0) {
        m_header->viewport()->update();
        if (m_footer->isVisible())
            m_footer->update();
    }
    updateRowDetailGeometry();
}

void TDBGridEh::updateGeometries() {
    // QTableView calls this from its own setup before these members exist.
    if (!m_footer || !m_search || !m_indicatorButton || !m_rowDetail.m_control) {
        QTableView::updateGeometries();  // still being constructed
        return;
    }
    // setViewportMargins below leads back into this method, and the guard stops that recursion.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    const int vw = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
    const int hh = horizontalHeader()->isHidden() ? 0 : m_header->sizeHint().height();
    // Example: indicator 20 wide, header 24 high, search panel 26, two footer rows of 20 each give
    // margins of (20, 50, 0, 40). The search panel then sits above the header and spans the
    // indicator column too.
    const int sp = m_searchPanel.Enabled ? m_search->sizeHint().height() : 0;
    const int fh = m_footerRowCount > 0 ? m_footer->rowHeight() * m_footerRowCount : 0;
    setViewportMargins(vw, hh + sp, 0, fh);
    const QRect vg = viewport()->geometry();
    verticalHeader()->setGeometry(vg.left() - vw, vg.top(), vw, vg.height());
    horizontalHeader()->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    m_search->setVisible(m_searchPanel.Enabled);
    if (sp > 0)
        m_search->setGeometry(vg.left() - vw, vg.top() - hh - sp, vg.width() + vw, sp);
    m_indicatorButton->setVisible(IndicatorTitleButton && vw > 0);
    m_indicatorButton->setGeometry(vg.left() - vw, vg.top() - hh, vw, hh);
    m_footer->setVisible(fh > 0);
    if (fh > 0)
        m_footer->setGeometry(vg.left() - vw, vg.bottom() + 1, vg.width() + vw, fh);
    m_inGeometries = false;
    // Runs after the guard is cleared, since these depend on the viewport geometry just set.
    updateFrozenView();
    updateRowDetailGeometry();
}

void TDBGridEh::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    if (m_autoFit)
        applyAutoFit();
    updateRowDetailGeometry();
    scheduleRowHeightFit();
}

// ---------------------------------------------------------------------------------------------
// Row heights that fit the text

void TDBGridEh::SetRowHeightsFitText(bool on, int maxLines) {
    m_rowHeightsFitText = on;
    // At least one line. Switching off sets every row back to the default height at once.
    m_rowHeightMaxLines = qMax(1, maxLines);
    if (on)
        fitRowHeights();
    else
        for (int r = 0; r < m_model->rowCount(); ++r)
            verticalHeader()->resizeSection(r, defaultRowHeight());
}

void TDBGridEh::scheduleRowHeightFit() {
    // Returns at once when fitting is off or a fit is already queued, so a burst of signals in one
    // pass of the event loop costs a single refit.
    if (!m_rowHeightsFitText || m_rowHeightFitPending)
        return;
    m_rowHeightFitPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rowHeightFitPending = false;
        fitRowHeights();
    }, Qt::QueuedConnection);
}

void TDBGridEh::fitRowHeights() {
    if (!m_rowHeightsFitText)
        return;
    const QFontMetrics fm(font());
    // Padding is the default row height minus the font height, which is 6 as set in the
    // constructor and changeEvent. Example: line spacing 16 and 3 lines give a tallest row of 16·3
    // + 6 = 54.
    const int padding = defaultRowHeight() - fm.height();
    const int tallest = fm.lineSpacing() * m_rowHeightMaxLines + padding;
    auto *h = horizontalHeader();
    std::vector<std::pair<TColumnEh *, int>> wrapped;  // the column and the width of its text
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l) {
        TColumnEh *c = m_columns[l].get();
        // Only visible word-wrap or memo columns can make a row taller. Their text width is the
        // section width minus 4 pixels of cell margin, and never less than 1.
        if (c->Visible() && !h->isSectionHidden(int(l)) && (c->WordWrap || c->IsMemo()))
            wrapped.emplace_back(c, qMax(1, h->sectionSize(int(l)) - 4));
    }
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        int height = defaultRowHeight();
        for (const auto &[column, width] : wrapped) {
            const QString text = column->DisplayText(r);
            if (text.isEmpty())
                continue;
            const int needed = fm.boundingRect(QRect(0, 0, width, tallest), Qt::TextWordWrap, text).height() + padding;
            // A row takes the tallest need of its wrapped cells, but never less than the default
            // height or more than the tallest allowed.
            height = qMax(height, qMin(needed, tallest));
        }
        // The detail row keeps its panel's room on top of its text height.
        if (r == m_detailRow)
            height += m_rowDetail.Height;
        // Only rows whose height really changes are resized, which saves header signals and
        // relayouts.
        if (verticalHeader()->sectionSize(r) != height)
            verticalHeader()->resizeSection(r, height);
    }
}

bool TDBGridEh::viewportEvent(QEvent *e) {
    const bool handled = QTableView::viewportEvent(e);
    // A dataset the server does not let the user read stays empty, and the grid says why.
    if (e->type() == QEvent::Paint) {
        TpFIBDataSet *ds = DataSet();
        // Drawn after the base paint, over the empty view, only while the dataset is closed and a
        // refusal reason is set.
        if (ds && !ds->active() && !ds->readRefusal().isEmpty()) {
            QPainter p(viewport());
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       ReadRefusalText(*ds));
        }
    }
    return handled;
}

QString TDBGridEh::ReadRefusalText(const TpFIBDataSet &ds) {
    // Empty when there is no refusal, so callers can test the result with isEmpty().
    return ds.readRefusal().isEmpty() ? QString() : QStringLiteral("Нет прав на чтение: %1").arg(ds.readRefusal());
}

// ---------------------------------------------------------------------------------------------
// Auto-fit

void TDBGridEh::SetAutoFitColWidths(bool on) {
    m_autoFit = on;
    if (on)
        applyAutoFit();
    else
        syncColumnSections();
}

void TDBGridEh::applyAutoFit() {
    auto *h = horizontalHeader();
    const int avail = viewport()->width();
    // A viewport with no width yet (not shown) is left alone.
    if (avail <= 0)
        return;
    int fixedSum = 0, flexSum = 0;
    for (auto &c : m_columns) {
        if (!c->Visible())
            continue;
        (c->AutoFitColWidth ? flexSum : fixedSum) += c->Width();
    }
    if (flexSum <= 0)
        return;
    // Fixed columns keep their width, and the auto-fit columns share the rest in proportion to
    // their widths. Example: viewport 601, fixed 100, flexible 100 and 150 give k = 501/250 =
    // 2.004. The widths become 200 and 300, and the pixel lost to rounding goes to the last
    // flexible column, making it 301.
    const double k = double(std::max(0, avail - fixedSum)) / flexSum;
    // Keeps and restores the earlier guard value, so a call from inside syncColumnSections does
    // not clear that method's guard early.
    const bool was = m_syncingSections;
    m_syncingSections = true;
    int used = fixedSum, lastFlex = -1;
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l) {
        TColumnEh *c = m_columns[l].get();
        if (!c->Visible())
            continue;
        int w = c->Width();
        if (c->AutoFitColWidth) {
            // At least 8 pixels. When the fixed columns already fill the viewport, k is 0 and
            // every flexible column gets 8.
            w = std::max(8, int(std::floor(w * k)));
            used += w;
            lastFlex = int(l);
        }
        h->resizeSection(int(l), w);
    }
    if (lastFlex >= 0 && used < avail)
        h->resizeSection(lastFlex, h->sectionSize(lastFlex) + (avail - used));
    m_syncingSections = was;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TDBGridEh::titleClicked(int logical, Qt::KeyboardModifiers mods) {
    TColumnEh *col = columnAtLogical(logical);
    if (!col)
        return;
    // A click sorts only where the column, or the grid by default, treats titles as buttons.
    // OnTitleBtnClick runs before any marking.
    const bool button = col->Title().TitleButton || ColumnDefTitleButton;
    if (!button)
        return;
    if (OnTitleBtnClick)
        OnTitleBtnClick(*this, col);
    if (!AutoSortMarking)
        return;
    const TSortMarkerEh old = col->Title().SortMarker;
    // The marker cycles none → down → up → down. A column once marked is never unmarked by a
    // click.
    const TSortMarkerEh next = old == TSortMarkerEh::smDownEh ? TSortMarkerEh::smUpEh : TSortMarkerEh::smDownEh;
    if (MultiSortMarking && (mods & Qt::ControlModifier)) {
        if (old == TSortMarkerEh::smNoneEh) {
            // With Ctrl, a newly marked column goes after every column already marked. With
            // exactly one marked, that one is renumbered 1 and the new one becomes 2. With none
            // marked, the new one gets 0.
            int maxIdx = 0, marked = 0;
            for (auto &c : m_columns)
                if (c->Title().SortMarker != TSortMarkerEh::smNoneEh) {
                    ++marked;
                    maxIdx = std::max(maxIdx, c->Title().SortIndex);
                }
            if (marked == 1)
                for (auto &c : m_columns)
                    if (c->Title().SortMarker != TSortMarkerEh::smNoneEh)
                        c->Title().SortIndex = maxIdx = 1;
            col->Title().SortIndex = marked > 0 ? maxIdx + 1 : 0;
        }
        col->Title().SortMarker = next;
    } else {
        // A plain click clears every other column's marker, leaving single-column sorting.
        for (auto &c : m_columns)
            if (c.get() != col) {
                c->Title().SortMarker = TSortMarkerEh::smNoneEh;
                c->Title().SortIndex = 0;
            }
        col->Title().SortMarker = next;
        col->Title().SortIndex = 0;
    }
    m_header->viewport()->update();
    try {
        ApplySorting();
    } catch (const std::exception &e) {
        // A failed sort is shown to the user, and the marking stays and is still announced below.
        ShowException(e, this);
    }
    emit sortMarkingChanged();
}

void TDBGridEh::ApplySorting() {
    std::vector<TColumnEh *> marked;
    for (auto &c : m_columns)
        if (c->Title().SortMarker != TSortMarkerEh::smNoneEh && !c->FieldName().isEmpty())
            marked.push_back(c.get());
    // Stable, so columns with equal sort indexes keep their order in m_columns.
    std::stable_sort(marked.begin(), marked.end(),
                     [](TColumnEh *a, TColumnEh *b) { return a->Title().SortIndex < b->Title().SortIndex; });
    // Without local sorting the markers are only announced to OnSortMarkingChanged, whose handler
    // does the sorting, even while the dataset is closed.
    if (!m_sortLocal) {
        if (OnSortMarkingChanged)
            OnSortMarkingChanged(*this);
        return;
    }
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active())
        return;
    QList<TFIBSortField> keys;
    for (TColumnEh *c : marked) {
        TFIBField *f = c->Field();
        if (!f)
            continue;
        // A column that shows keys through a pick list sorts by the text shown only when the
        // dataset can; the stored value is the sort key here.
        keys.append({f->fieldName(), c->Title().SortMarker == TSortMarkerEh::smDownEh});
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ds->sortBy(keys);
    } catch (...) {
        // The cursor is restored before the error goes on to the caller; titleClicked shows it.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TDBGridEh::ClearSortMarks() {
    // Only the markers are cleared; the dataset keeps its present order.
    for (auto &c : m_columns) {
        c->Title().SortMarker = TSortMarkerEh::smNoneEh;
        c->Title().SortIndex = 0;
    }
    m_header->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Indicator title menu

QMenu *TDBGridEh::BuildIndicatorTitleMenu() {
    // An assigned menu is returned as it is and kept. Otherwise a fresh menu is built and deleted
    // on close, and the centre fills it; the default centre adds nothing to it.
    if (IndicatorTitleMenu)
        return IndicatorTitleMenu;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("IndicatorTitleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    DBGridEhCenter()->DefaultBuildIndicatorTitleMenu(this, menu);
    return menu;
}

void TDBGridEh::ShowIndicatorTitleMenu() {
    ShowIndicatorTitleMenu(m_indicatorButton->mapToGlobal(QPoint(0, m_indicatorButton->height())));
}

void TDBGridEh::ShowIndicatorTitleMenu(const QPoint &globalPos) {
    QMenu *menu = BuildIndicatorTitleMenu();
    if (!menu)
        return;
    // An empty menu is not shown. A built one is deleted, and an assigned one is kept for next
    // time.
    if (menu->isEmpty()) {
        if (menu != IndicatorTitleMenu)
            menu->deleteLater();
        return;
    }
    menu->popup(globalPos);
}

// ---------------------------------------------------------------------------------------------
// Selection

void TDBGridEh::SetMultiSelect(TSelectionKind kind) {
    m_selectionKind = kind;
    switch (kind) {
    case TSelectionKind::Cell:
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        break;
    case TSelectionKind::Rows:
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        break;
    case TSelectionKind::Rectangle:
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        break;
    }
    // The frozen view follows the same selection mode and behaviour, so selecting behaves the same
    // across the frozen columns.
    if (m_frozenView) {
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
    }
}

// Each row appears once, in ascending order, however many of its cells are selected.
QList<int> TDBGridEh::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Contents as texts

QList<TColumnEh *> TDBGridEh::VisibleColumns() const {
    QList<TColumnEh *> l;
    // In visual order, skipping hidden columns.
    for (int i : m_order)
        if (m_columns[size_t(i)]->Visible())
            l << m_columns[size_t(i)].get();
    return l;
}

QStringList TDBGridEh::VisibleTitles(bool withGroups) const {
    QStringList t;
    for (TColumnEh *c : VisibleColumns())
        t << (withGroups ? c->TitleCaption() : c->TitleLevels().last());
    return t;
}

int TDBGridEh::RowCount() const {
    return m_model->rowCount();
}

QString TDBGridEh::CellText(int row, TColumnEh *column) const {
    if (!column)
        return {};
    if (column->ShowsCheckbox()) {
        const QVariant v = m_model->data(m_model->index(row, logicalOf(column)), Qt::CheckStateRole);
        // A checkbox cell has no text of its own: "+" when ticked, empty otherwise.
        return v.toInt() == Qt::Checked ? QStringLiteral("+") : QString();
    }
    return column->DisplayText(row);
}

QVariant TDBGridEh::FieldValue(int row, const QString &fieldName) const {
    TpFIBDataSet *ds = DataSet();
    // Reads through the dataset, not the columns, so a field with no column can be read. An
    // unknown field or a row outside the dataset gives an empty QVariant.
    if (!ds || row < 0 || row >= ds->recordCount())
        return {};
    TFIBField *f = ds->findField(fieldName);
    if (!f || f->index() < 0)
        return {};
    return ds->value(row, f->index());
}

TCellParamsEh TDBGridEh::CellParams(int row, TColumnEh *column) const {
    return cellParams(row, column,
                      selectionModel() && selectionModel()->isSelected(m_model->index(row, logicalOf(column))));
}

TCellParamsEh TDBGridEh::cellParams(int row, TColumnEh *column, bool selected) const {
    TCellParamsEh p;
    p.grid = const_cast<TDBGridEh *>(this);
    p.Row = row;
    // RecNo is 1-based. Row 0 is RecNo 1 and takes the odd colour, and row 1 takes the even
    // colour. A colour that is not set leaves the base colour.
    p.RecNo = row + 1;
    p.Background = palette().color(QPalette::Base);
    if ((p.RecNo % 2 == 0) && EvenRowColor.isValid())
        p.Background = EvenRowColor;
    else if ((p.RecNo % 2 == 1) && OddRowColor.isValid())
        p.Background = OddRowColor;
    p.FontColor = palette().color(QPalette::Text);
    p.Font = font();
    p.Text = column->DisplayText(row);
    p.Alignment = column->Alignment();
    TpFIBDataSet *ds = DataSet();
    p.Current = ds && ds->currentRow() == row;
    p.Selected = selected;
    // The grid's handler runs first and the column's handler second, so the column sees and can
    // override the grid's changes. Any exception from either is swallowed, so one bad handler
    // cannot stop the painting.
    if (GetCellParams) {
        try {
            GetCellParams(*p.grid, column, p);
        } catch (...) {
        }
    }
    if (column->OnGetCellParams) {
        try {
            column->OnGetCellParams(column, p);
        } catch (...) {
        }
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Records

void TDBGridEh::InsertRecord() {
    TpFIBDataSet *ds = DataSet();
    // Each of the grid's switches and the dataset's own permission must allow it.
    if (!ds || !AllowInsert || m_readOnly || !ds->canInsert())
        return;
    ds->insert();
}

void TDBGridEh::PostRecord() {
    if (m_editor) {
        // The view the editor is open in: the grid, or its frozen part.
        QAbstractItemView *owner = m_frozenView && m_frozenView->isAncestorOf(m_editor) ? m_frozenView : this;
        QMetaObject::invokeMethod(owner, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, m_editor.data()));
        // The editor has refused its text (a date cell's text that is not a date): the record
        // stays in edit until the text is corrected.
        if (m_editor && m_delegate->refusesText(m_editor))
            return;
        // The cell shows the value as saved.
        if (m_editor)
            QMetaObject::invokeMethod(owner, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, m_editor.data()),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    TpFIBDataSet *ds = DataSet();
    // The record is posted only after the editor's text is in the field.
    if (ds && ds->isEditing())
        ds->post();
}

void TDBGridEh::DeleteRecord() {
    TpFIBDataSet *ds = DataSet();
    // An empty dataset or a read-only grid cannot delete.
    if (!ds || !AllowDelete || m_readOnly || ds->isEmpty())
        return;
    // A new record never posted can always be dropped; a stored one only where deleting is allowed.
    if (ds->state() != TpFIBDataSet::State::Insert && !ds->canDelete())
        return;
    // A record that was never posted is only dropped; a stored one is deleted after a question.
    if (ConfirmDelete && ds->state() != TpFIBDataSet::State::Insert &&
        !Confirm(QStringLiteral("Удалить запись?"), this))
        return;
    DeleteCurrentRecord(ds, this);
}

void TDBGridEh::CancelRecord() {
    TpFIBDataSet *ds = DataSet();
    if (ds && ds->isEditing())
        ds->cancel();
}

QWidget *TDBGridEh::InplaceEditor() const {
    // An editor that exists but is hidden counts as none.
    return m_editor && m_editor->isVisible() ? m_editor.data() : nullptr;
}

bool TDBGridEh::ShowEditor() {
    if (!currentIndex().isValid())
        return false;
    // True only when the edit actually opened an editor and the grid holds it.
    return edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr) && m_editor;
}

bool TDBGridEh::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    // With a double-click handler set, a double-click runs that handler instead of opening an
    // editor.
    if (trigger == QAbstractItemView::DoubleClicked && OnDblClick)
        return false;
    TpFIBDataSet *ds = DataSet();
    TColumnEh *col = columnAtLogical(index.column());
    if (trigger != QAbstractItemView::NoEditTriggers && ds && col && !col->IsReadOnly() && AllowEdit) {
        // A record that cannot be edited (empty dataset, or editing not allowed) opens no editor
        // while browsing. Once the dataset is already in edit or insert, the check is skipped.
        if (ds->state() == TpFIBDataSet::State::Browse && (ds->isEmpty() || !ds->canEdit()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TDBGridEh::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    if (editor == m_editor)
        m_editor = nullptr;
    // Tab from a cell into one that opens no editor (read-only, a check box): the clerk is still
    // editing cell by cell, and Esc there undoes that cell (nothing), not the whole record.
    m_escCellOnly = (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) &&
                    !m_editor;
    verticalHeader()->viewport()->update();
}

void TDBGridEh::columnKindChanged(TColumnEh *column, bool closeEditor) {
    // An editor made for the column's former kind (a list where a check box is now) is closed
    // without storing its text.
    if (closeEditor && m_editor && columnAtLogical(currentIndex().column()) == column) {
        // RevertModelCache closes the editor without committing its text into the field.
        QWidget *editor = m_editor;
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        m_editor = nullptr;
    }
    viewport()->update();
    if (m_frozenView)
        m_frozenView->viewport()->update();
}

void TDBGridEh::toggleCheckbox(const QModelIndex &index) {
    TColumnEh *col = columnAtLogical(index.column());
    if (!col || !col->ShowsCheckbox() || col->IsReadOnly())
        return;
    const bool on = m_model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    try {
        // The flip goes through the model's CheckStateRole, which writes the field. A refused
        // value is shown and the box stays as it was.
        m_model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } catch (const std::exception &e) {
        ShowException(e, this);
    }
}

void TDBGridEh::mousePressEvent(QMouseEvent *e) {
    m_escCellOnly = false;
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Taken before the base class moves the current cell, to tell a click on the current cell from
    // a first click.
    const bool wasCurrent = idx.isValid() && idx == currentIndex();
    QTableView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !idx.isValid() || currentIndex() != idx)
        return;
    TColumnEh *col = columnAtLogical(idx.column());
    if (!col)
        return;
    const QRect r = visualRect(idx);
    const QPoint at = e->position().toPoint();
    // A click on a list cell's drop-down button opens the list at once, as the button says, not
    // after a second and third click.
    if (col->HasDropDown() && !col->IsReadOnly() && state() != EditingState && DropDownButtonRect(r).contains(at) &&
        edit(idx, QAbstractItemView::AllEditTriggers, nullptr)) {
        if (auto *list = qobject_cast<QComboBox *>(m_editor.data()))
            list->showPopup();
        return;
    }
    // A cell that was already current toggles wherever it is clicked. A first click toggles only
    // within 8 pixels of the cell's horizontal centre, so clicking elsewhere in the cell just
    // selects it.
    if (col->ShowsCheckbox() && (wasCurrent || std::abs(at.x() - r.center().x()) <= 8))
        toggleCheckbox(idx);
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent *e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Only on a cell. The handler replaces the base double-click, so no editor opens.
    if (OnDblClick && idx.isValid()) {
        try {
            OnDblClick(*this);
        } catch (const std::exception &ex) {
            ShowException(ex, this);
        }
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent *e) {
    QMenu *menu = PopupMenu;
    if (e->reason() == QContextMenuEvent::Mouse) {
        const QPoint at = e->pos();  // in the viewport
        if (TColumnEh *c = columnAtLogical(columnAt(at.x())); c && c->PopupMenu && rowAt(at.y()) >= 0) {
            menu = c->PopupMenu;
            // The menu's commands act on the clicked record; a click inside the selection keeps
            // it (commands such as filling down act on the selected cells).
            const QModelIndex clicked = indexAt(at);
            // A click outside the selection moves the current cell, and so the dataset's record,
            // before the menu shows.
            if (!selectionModel() || !selectionModel()->isSelected(clicked))
                setCurrentIndex(clicked);
        }
    } else if (TColumnEh *c = SelectedColumn(); c && c->PopupMenu) {
        menu = c->PopupMenu;
    }
    if (menu) {
        // The menu's handlers find the grid it was opened on in "PopupComponent".
        menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
        menu->popup(e->globalPos());
        e->accept();
        return;
    }
    QTableView::contextMenuEvent(e);
}

bool TDBGridEh::keyFromRowDetailPanel() const {
    QWidget *panel = m_rowDetail.m_control;
    QWidget *focus = QApplication::focusWidget();
    // True when the focus is on the panel or anywhere inside it, including nested grids.
    return panel && focus && (focus == panel || panel->isAncestorOf(focus));
}

bool TDBGridEh::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // A key that a grid or an editor inside the row-detail panel left unused goes on to the
        // window, never into this grid: it would edit (or move) the master record instead.
        if (keyFromRowDetailPanel()) {
            e->ignore();
            return false;
        }
        break;
    default: break;
    }
    return QTableView::event(e);
}

void TDBGridEh::keyPressEvent(QKeyEvent *e) {
    // The flag covers only this one key and is cleared for any later key.
    const bool escCellOnly = std::exchange(m_escCellOnly, false);
    if (OnKeyDown) {
        OnKeyDown(*this, e);
        // A handler consumes the key by accepting the event with key 0. Any other outcome goes on
        // to the grid's own handling.
        if (e->isAccepted() && e->key() == 0)
            return;
    }
    TpFIBDataSet *ds = DataSet();
    try {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (ctrl && e->key() == Qt::Key_Down && m_rowDetail.Active) {
            OpenRowDetailPanel();
            return;
        }
        if (ctrl && e->key() == Qt::Key_Up && m_detailRow >= 0) {
            CloseRowDetailPanel();
            return;
        }
        if (ctrl && e->key() == Qt::Key_F) {
            ShowFindDialog();
            return;
        }
        switch (e->key()) {
        case Qt::Key_Escape:
            // After a Tab into a cell with no editor, the first Esc is swallowed; a second Esc
            // reaches the record cancel below.
            if (escCellOnly && !m_editor)
                return;  // the cell has nothing to undo; Esc again cancels the record
            if (ds && ds->isEditing()) {
                ds->cancel();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (state() != QAbstractItemView::EditingState) {
                // Enter outside an editor opens one. Where no editor can open and the record is
                // being edited, Enter posts it instead.
                if (!ShowEditor() && ds && ds->isEditing())
                    PostRecord();
                return;
            }
            break;
        case Qt::Key_Space: {
            TColumnEh *col = SelectedColumn();
            if (col && col->ShowsCheckbox()) {
                toggleCheckbox(currentIndex());
                return;
            }
            break;
        }
        case Qt::Key_Insert:
            // Insert only with no modifiers, so Ctrl+Insert and Shift+Insert still reach the view
            // as copy and paste keys.
            if (e->modifiers() == Qt::NoModifier && AllowInsert && ds && ds->active() && ds->canInsert()) {
                InsertRecord();
                return;
            }
            break;
        default: break;
        }
        QTableView::keyPressEvent(e);
        // Set after the base handling, once it is known whether Tab opened an editor in the next
        // cell.
        if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !m_editor)
            m_escCellOnly = true;
    } catch (const std::exception &ex) {
        // A refused post or cancel from any key is shown instead of escaping the event handler.
        ShowException(ex, this);
    }
}

bool TDBGridEh::eventFilter(QObject *object, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->objectName() == QLatin1String("RowDetailSizer")) {
        // Dragging the panel's bottom edge changes its height.
        if (event->type() == QEvent::MouseButtonPress) {
            // The drag is measured in global coordinates, since the sizer moves as the panel's
            // height changes. Example: a press at y 400 with a panel 120 high, moved to 430, gives
            // 150.
            m_resizeDragY = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            m_resizeStartHeight = m_rowDetail.Height;
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_resizeDragY >= 0) {
            const int dy = int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - m_resizeDragY;
            SetRowDetailPanelHeight(m_resizeStartHeight + dy);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_resizeDragY = -1;
            return true;
        }
    }
    // A double-click in the frozen columns runs the grid's handler too, and is consumed so the
    // frozen view opens no editor.
    if (m_frozenView && object == m_frozenView->viewport() && event->type() == QEvent::MouseButtonDblClick && OnDblClick) {
        try {
            OnDblClick(*this);
        } catch (const std::exception &ex) {
            ShowException(ex, this);
        }
        return true;
    }
    return QTableView::eventFilter(object, event);
}
