#pragma once
// Internal pieces of TDBGridEh: the model over the dataset, the title header, the indicator
// column, the footer, the search panel and the cell delegate.
#include "DBGridEh.h"
#include "TpFIBDataSet.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCheckBox;

// Rows are the dataset's fetched (and shown) records; columns are the grid's columns in
// logical (creation) order; the header keeps the display order.
class TDBGridEhModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridEhModel(TDBGridEh *grid);

    void setDataSet(TpFIBDataSet *ds);
    TpFIBDataSet *dataSet() const { return m_ds; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Column structure changes (columns added or removed in the grid).
    void beginColumns() { beginResetModel(); }
    void endColumns() { endResetModel(); }
    void resetAll() { beginResetModel(); endResetModel(); }

signals:
    void rowsChangedByDataSet();

private:
    TDBGridEh *m_grid;
    QPointer<TpFIBDataSet> m_ds;
    bool m_resetting = false;
};

// Titles in several levels (a group spans its columns), sort markers, the filter row.
class TDBGridEhHeader : public QHeaderView {
    Q_OBJECT
public:
    TDBGridEhHeader(TDBGridEh *grid, QWidget *parent);
    QSize sizeHint() const override;
    int levelCount() const;
    int lineHeight() const;
    int titleHeight() const;
    int filterRowHeight() const;
    // Rect of the filter cell of a logical section, in header coordinates.
    QRect filterCellRect(int logical) const;
    void openFilterEditor(int logical);
    QLineEdit *filterEditor() const { return m_filterEditor; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool event(QEvent *e) override;

private:
    void paintTitles(QPainter &p);
    void commitFilterEditor();

    TDBGridEh *m_grid;
    QLineEdit *m_filterEditor = nullptr;
    int m_filterLogical = -1;
    QPoint m_pressPos;
    int m_pressLogical = -1;
    bool m_moved = false;
};

// The indicator column: the current-record arrow, the edit/insert marks, the detail sign.
class TDBGridEhIndicator : public QHeaderView {
    Q_OBJECT
public:
    TDBGridEhIndicator(TDBGridEh *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    TDBGridEh *m_grid;
};

class TDBGridEhFooter : public QWidget {
    Q_OBJECT
public:
    explicit TDBGridEhFooter(TDBGridEh *grid);
    int rowHeight() const;
    // Where a column's footer cell is drawn, in the footer's coordinates; area: the part of the
    // footer the cell is clipped to (the frozen part or the scrolling part).
    QRect cellRect(int logical, int footerRow, QRect *area = nullptr) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TDBGridEh *m_grid;
};

class TDBGridEhSearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDBGridEhSearchPanel(TDBGridEh *grid);
    QLineEdit *edit() const { return m_edit; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TDBGridEh *m_grid;
    QLineEdit *m_edit;
    QToolButton *m_filterButton;
};

// Where a list cell's drop-down button is drawn and clicked, in the cell's rectangle.
QRect DropDownButtonRect(const QRect &cell);

class TDBGridEhDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridEhDelegate(TDBGridEh *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The editor holds a text its cell cannot take (a date cell's text that is not a date).
    bool refusesText(QWidget *editor) const;
    // The parts of the grid where a click would leave the cell in edit.
    QList<QWidget *> guardedParts() const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void drawBlobImage(QPainter *painter, const QRect &rect, int row, TColumnEh *col) const;
    TDBGridEh *m_grid;
};

