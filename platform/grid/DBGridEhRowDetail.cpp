/*
 * Shows a detail panel under one record of the grid by making that record's row section taller and
 * laying a child widget over the added height. OpenRowDetailPanel and CloseRowDetailPanel change
 * which row carries the panel (m_detailRow, or -1 for none), and each first asks its show or hide
 * handler. updateRowDetailGeometry places and clips the widget from the row's current viewport
 * position, so it has to run again whenever that position changes. SetRowDetailPanelHeight resizes
 * an open panel in place, and switching the feature off closes the panel.
 */
#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QScrollBar>

// ---------------------------------------------------------------------------------------------
// Row-detail panel

void TDBGridEh::SetRowDetailPanelActive(bool on) {
    m_rowDetail.Active = on;
    if (!on)
        CloseRowDetailPanel();
    updateGeometries();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::SetRowDetailPanelHeight(int h) {
    // Heights below 20 are raised to 20. The open row becomes the default row height plus this,
    // e.g. 22 + 100 = 122.
    m_rowDetail.Height = std::max(20, h);
    if (m_detailRow >= 0) {
        verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
        updateFrozenView();
        updateRowDetailGeometry();
    }
}

bool TDBGridEh::OpenRowDetailPanel() {
    TpFIBDataSet *ds = DataSet();
    if (!m_rowDetail.Active || !ds || !ds->active() || ds->currentRow() < 0)
        return false;
    // Opening while a panel is already open changes nothing and still reports success.
    if (m_detailRow >= 0)
        return true;
    m_rowDetail.m_reopen = false;
    bool canShow = true;
    if (OnRowDetailPanelShow) {
        try {
            OnRowDetailPanelShow(*this, canShow);
        } catch (const std::exception &e) {
            ShowException(e, this);
            canShow = false;
        }
    }
    // The handler may have moved or emptied the current record, so the row is read again after it
    // has run.
    if (!canShow || ds->currentRow() < 0)
        return false;
    m_detailRow = ds->currentRow();
    m_rowDetail.m_visible = true;
    verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
    m_rowDetail.m_control->show();
    m_rowDetail.m_control->raise();
    updateFrozenView();
    updateRowDetailGeometry();
    scrollTo(m_model->index(m_detailRow, std::max(0, currentIndex().column())));
    verticalHeader()->viewport()->update();
    return true;
}

void TDBGridEh::CloseRowDetailPanel() {
    // With no row open there is nothing to resize and no handler to ask, so only the flags and the
    // widget are reset.
    if (m_detailRow < 0) {
        // Also a panel whose record has just gone and that waits for the next one.
        m_rowDetail.m_reopen = false;
        m_rowDetail.m_visible = false;
        m_rowDetail.m_control->hide();
        return;
    }
    bool canHide = true;
    if (OnRowDetailPanelHide)
        OnRowDetailPanelHide(*this, canHide);
    if (!canHide)
        return;
    m_rowDetail.m_reopen = false;
    // The row may have left the model since the panel opened; its section is restored only while
    // the row still exists.
    if (m_detailRow < m_model->rowCount())
        verticalHeader()->resizeSection(m_detailRow, defaultRowHeight());
    m_detailRow = -1;
    m_rowDetail.m_visible = false;
    m_rowDetail.m_control->hide();
    updateFrozenView();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::updateRowDetailGeometry() {
    QWidget *panel = m_rowDetail.m_control;
    if (!panel)
        return;
    if (m_detailRow < 0 || m_detailRow >= m_model->rowCount()) {
        panel->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    const int y = rowViewportPosition(m_detailRow);
    const int rh = rowHeight(m_detailRow);
    // The panel covers the row below its first default-height line. Example: a row at y=40 that is
    // 122 high, with a default height of 22, gives a panel from y=62 that is 100 high, shifted by
    // the viewport's top.
    const QRect r(vg.left(), vg.top() + y + defaultRowHeight(), vg.width(), rh - defaultRowHeight());
    panel->setGeometry(r);
    const QRect visible = r.intersected(vg);
    if (visible.isEmpty()) {
        panel->hide();
        return;
    }
    // The mask keeps only the part inside the viewport, so a half-scrolled panel does not paint
    // outside the view.
    panel->setMask(QRegion(visible.translated(-r.topLeft())));
    panel->show();
    panel->raise();
    // An optional direct child named RowDetailSizer becomes a 5-pixel strip along the panel's
    // bottom edge, visible only when VertSizing is set.
    if (auto *sizer = panel->findChild<QWidget *>(QStringLiteral("RowDetailSizer"), Qt::FindDirectChildrenOnly)) {
        sizer->setVisible(m_rowDetail.VertSizing);
        sizer->setGeometry(0, r.height() - 5, r.width(), 5);
        sizer->raise();
    }
}
