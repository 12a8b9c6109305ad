#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "TpFIBDataSet.h"

#include <QHeaderView>
#include <QScrollBar>

// ---------------------------------------------------------------------------------------------
// Frozen columns: a second view over the same model and selection, laid over the left part.

void TDBGridEh::SetFrozenCols(int n) {
    m_frozenCols = n;  // kept as given; a count beyond the columns freezes them all
    updateFrozenView();
}

void TDBGridEh::updateFrozenView() {
    std::vector<int> frozen;
    for (int l : m_order) {
        if (int(frozen.size()) >= m_frozenCols)
            break;
        if (m_columns[size_t(l)]->Visible())
            frozen.push_back(l);
    }
    if (frozen.empty()) {
        if (m_frozenView)
            m_frozenView->hide();
        return;
    }
    if (!m_frozenView) {
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("FrozenColumns"));
        m_frozenHeader = new TDBGridEhHeader(this, m_frozenView);
        m_frozenHeader->setSectionsMovable(false);
        m_frozenView->setHorizontalHeader(m_frozenHeader);
        m_frozenView->setModel(m_model);
        m_frozenView->setSelectionModel(selectionModel());
        // A delegate of its own: a delegate's commitData and closeEditor reach every view that
        // uses it, and a view handed another view's editor refuses it with a warning.
        m_frozenView->setItemDelegate(new TDBGridEhDelegate(this));
        m_frozenView->verticalHeader()->hide();
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setFrameShape(QFrame::NoFrame);
        m_frozenView->setVerticalScrollMode(verticalScrollMode());
        m_frozenView->setEditTriggers(editTriggers());
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->setWordWrap(false);
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
            if (!m_syncingSections && columnAtLogical(l)) {
                columnAtLogical(l)->SetWidth(size);
                sectionResizedByUser();
            }
        });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateFrozenView(); });
        // Every row is as tall in both parts: a row the grid resizes (the row-detail panel's)
        // is resized beside it at once.
        connect(verticalHeader(), &QHeaderView::sectionResized, m_frozenView, [this](int row, int, int size) {
            QHeaderView *fv = m_frozenView->verticalHeader();
            if (row < fv->count() && fv->count() == verticalHeader()->count() && fv->sectionSize(row) != size)
                fv->resizeSection(row, size);
        });
        m_frozenView->viewport()->installEventFilter(this);
    }
    auto *fh = m_frozenView->horizontalHeader();
    int width = 0;
    m_syncingSections = true;
    for (int v = 0; v < int(m_order.size()) && v < fh->count(); ++v) {
        const int cur = fh->visualIndex(m_order[size_t(v)]);
        if (cur != v && cur >= 0)
            fh->moveSection(cur, v);
    }
    for (size_t l = 0; l < m_columns.size() && int(l) < fh->count(); ++l) {
        const bool show = std::find(frozen.begin(), frozen.end(), int(l)) != frozen.end();
        fh->setSectionHidden(int(l), !show);
        const int w = horizontalHeader()->sectionSize(int(l));
        fh->resizeSection(int(l), w);
        if (show)
            width += w;
    }
    QHeaderView *fv = m_frozenView->verticalHeader();
    if (fv->defaultSectionSize() != defaultRowHeight())
        fv->setDefaultSectionSize(defaultRowHeight());
    if (m_detailRow >= 0 && m_detailRow < m_model->rowCount() && fv->count() == verticalHeader()->count())
        fv->resizeSection(m_detailRow, verticalHeader()->sectionSize(m_detailRow));
    m_syncingSections = false;
    const QRect vg = viewport()->geometry();
    const int hh = horizontalHeader()->height();
    // Both title areas are as high, so that the rows below them start on one line.
    m_frozenHeader->setFixedHeight(hh);
    m_frozenView->setGeometry(vg.left(), vg.top() - hh, std::min(width, vg.width()), vg.height() + hh);
    m_frozenView->show();
    m_frozenView->verticalScrollBar()->setValue(verticalScrollBar()->value());
    if (m_rowDetail.m_visible)
        m_rowDetail.m_control->raise();
}
