/*
 * Declares the cross-tab view and exposes its settings as Qt properties, so they can be read and
 * written by name through the meta-object system. The setters only store values, and none of them
 * takes effect until draw() builds the table. The font and cell format are child objects created
 * by the constructor. They are exposed read-only, so callers change their settings rather than
 * replace them.
 */
#pragma once
// A cross-tab: rows by one field, columns by another, cells aggregating a third, with totals.
#include "frxclass.h"

class TfrxCrossView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QString RowField READ rowField WRITE setRowField)
    Q_PROPERTY(QString ColumnField READ columnField WRITE setColumnField)
    Q_PROPERTY(QString CellField READ cellField WRITE setCellField)
    Q_PROPERTY(Function Function READ function WRITE setFunction)
    Q_PROPERTY(bool ShowRowTotal READ showRowTotal WRITE setShowRowTotal)
    Q_PROPERTY(bool ShowColumnTotal READ showColumnTotal WRITE setShowColumnTotal)
    Q_PROPERTY(QString TotalCaption READ totalCaption WRITE setTotalCaption)
    Q_PROPERTY(QString CornerText READ cornerText WRITE setCornerText)
    Q_PROPERTY(double RowHeaderWidth READ rowHeaderWidth WRITE setRowHeaderWidth)
    Q_PROPERTY(double CellWidth READ cellWidth WRITE setCellWidth)
    Q_PROPERTY(double CellHeight READ cellHeight WRITE setCellHeight)
    Q_PROPERTY(TfrxFont *Font READ font)
    Q_PROPERTY(TfrxDisplayFormat *CellFormat READ cellFormat)
public:
    // Selects the aggregate that draw() applies to each cell and, through merged accumulators, to
    // the row, column and grand totals.
    enum Function { cfSum, cfCount, cfAvg, cfMin, cfMax };
    Q_ENUM(Function)
    Q_INVOKABLE explicit TfrxCrossView(QObject *parent = nullptr);
    QString description() const override { return QStringLiteral("Cross-tab"); }
    QString rowField() const { return m_rowField; }
    void setRowField(const QString &v) { m_rowField = v; }
    QString columnField() const { return m_columnField; }
    void setColumnField(const QString &v) { m_columnField = v; }
    QString cellField() const { return m_cellField; }
    // An empty cell field makes each data row count as 1 instead of reading a value.
    void setCellField(const QString &v) { m_cellField = v; }
    Function function() const { return m_function; }
    void setFunction(Function v) { m_function = v; }
    bool showRowTotal() const { return m_rowTotal; }
    void setShowRowTotal(bool v) { m_rowTotal = v; }
    bool showColumnTotal() const { return m_colTotal; }
    void setShowColumnTotal(bool v) { m_colTotal = v; }
    QString totalCaption() const { return m_totalCaption; }
    void setTotalCaption(const QString &v) { m_totalCaption = v; }
    QString cornerText() const { return m_corner; }
    void setCornerText(const QString &v) { m_corner = v; }
    double rowHeaderWidth() const { return m_rowHeaderWidth; }
    void setRowHeaderWidth(double v) { m_rowHeaderWidth = v; }
    double cellWidth() const { return m_cellWidth; }
    void setCellWidth(double v) { m_cellWidth = v; }
    double cellHeight() const { return m_cellHeight; }
    void setCellHeight(double v) { m_cellHeight = v; }
    TfrxFont *font() const { return m_font; }
    TfrxDisplayFormat *cellFormat() const { return m_format; }

    void draw(TfrxEngine &engine, TfrxBandOutput &out) override;

private:
    // Field names that draw() reads from the data set for each row to pick the row key, the column
    // key and the aggregated value.
    QString m_rowField, m_columnField, m_cellField;
    Function m_function = cfSum;
    // Row totals add a right-hand column, and column totals add a bottom line that also holds the
    // grand total when row totals are on.
    bool m_rowTotal = true, m_colTotal = true;
    QString m_totalCaption = QStringLiteral("Итого");
    QString m_corner;
    // Sizes used directly in each cell's rectangle. With 3 columns and both totals, the table is
    // 120 + 4 × 70 = 400 wide and 5 × 20 = 100 tall.
    double m_rowHeaderWidth = 120, m_cellWidth = 70, m_cellHeight = 20;
    // Created in the constructor with this view as parent, so both pointers are set for the
    // object's lifetime.
    TfrxFont *m_font;
    TfrxDisplayFormat *m_format;
};
