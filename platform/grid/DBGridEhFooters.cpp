/*
 * Computes and formats footer cells. Counts, sums and averages are cached per column and footer
 * row in m_footerValues, while static text and current-record field values are read directly.
 * Setters and the filter code set m_footersDirty; recomputeFooters rebuilds the cache only when it
 * is set and is called lazily from FooterValue, and FooterText formats the result. FooterCellRect
 * maps a footer cell into grid coordinates.
 */
#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Footers

void TDBGridEh::SetFooterRowCount(int n) {
    // A negative count is clamped to 0.
    m_footerRowCount = std::max(0, n);
    for (auto &c : m_columns)
        c->footerAt(std::max(0, m_footerRowCount - 1));
    m_footersDirty = true;
    updateGeometries();
    m_footer->update();
}

void TDBGridEh::SetSumListActive(bool on) {
    m_sumList.Active = on;
    m_footersDirty = true;
    m_footer->update();
}

void TDBGridEh::RecalcFooters() {
    m_footersDirty = true;
    recomputeFooters();
    m_footer->update();
}

void TDBGridEh::recomputeFooters() {
    if (!m_footersDirty)
        return;
    TpFIBDataSet *ds = DataSet();
    // Counts, sums and averages are of all the dataset's records, not of the rows read so far:
    // the rest are read first (what reading them changes is counted below, not again).
    if (m_sumList.Active && ds && ds->active() && ds->canFetchMore()) {
        bool totals = false;
        for (const auto &c : m_columns)
            for (int fr = 0; fr < std::max(m_footerRowCount, c->FootersCount()) && !totals; ++fr) {
                const TFooterValueType t = c->Footers(fr).ValueType;
                totals = t == TFooterValueType::fvtCount || t == TFooterValueType::fvtSum
                         || t == TFooterValueType::fvtAvg;
            }
        if (totals)
            ds->fetchAll();
    }
    m_footersDirty = false;
    m_footerValues.assign(m_columns.size(), {});
    const int rows = ds && ds->active() ? ds->recordCount() : 0;
    for (size_t l = 0; l < m_columns.size(); ++l) {
        TColumnEh *c = m_columns[l].get();
        auto &vals = m_footerValues[l];
        // Each column gets max(footer row count, its own footer count) slots. They stay null when
        // the sum list is off or there is no active dataset, so FooterText shows them empty.
        vals.resize(size_t(std::max(m_footerRowCount, c->FootersCount())));
        for (int fr = 0; fr < int(vals.size()); ++fr) {
            const TColumnFooterEh &f = c->Footers(fr);
            if (!m_sumList.Active || !ds || !ds->active())
                continue;
            switch (f.ValueType) {
            case TFooterValueType::fvtCount: vals[size_t(fr)] = rows; break;
            case TFooterValueType::fvtSum:
            case TFooterValueType::fvtAvg: {
                // A footer's own field name overrides the column's.
                TFIBField *fld = ds->findField(f.FieldName.isEmpty() ? c->FieldName() : f.FieldName);
                if (!fld || fld->index() < 0)
                    break;
                double sum = 0;
                int n = 0;
                // Nulls are skipped, so 2, null, 4 gives a sum of 6 and an average of 3; with no
                // non-null value the sum is 0 and the average stays null.
                for (int r = 0; r < rows; ++r) {
                    const QVariant v = ds->value(r, fld->index());
                    if (v.isNull())
                        continue;
                    sum += v.toDouble();
                    ++n;
                }
                if (f.ValueType == TFooterValueType::fvtSum)
                    vals[size_t(fr)] = sum;
                else if (n > 0)
                    vals[size_t(fr)] = sum / n;
                break;
            }
            default: break;
            }
        }
    }
}

// Static text and field values bypass the cache; other types recompute if dirty. A column not in
// the grid or an index past the cache gives an invalid value.
QVariant TDBGridEh::FooterValue(TColumnEh *column, int footerRow) {
    const int l = logicalOf(column);
    if (l < 0)
        return {};
    const TColumnFooterEh &f = column->Footers(footerRow);
    TpFIBDataSet *ds = DataSet();
    if (f.ValueType == TFooterValueType::fvtStaticText)
        return f.Value;
    if (f.ValueType == TFooterValueType::fvtFieldValue) {
        if (!ds || !ds->active() || ds->currentRow() < 0)
            return {};
        TFIBField *fld = ds->findField(f.FieldName.isEmpty() ? column->FieldName() : f.FieldName);
        return fld && fld->index() >= 0 ? ds->value(ds->currentRow(), fld->index()) : QVariant();
    }
    recomputeFooters();
    if (size_t(l) >= m_footerValues.size() || size_t(footerRow) >= m_footerValues[size_t(l)].size())
        return {};
    return m_footerValues[size_t(l)][size_t(footerRow)];
}

QString TDBGridEh::FooterText(TColumnEh *column, int footerRow) {
    const QVariant v = FooterValue(column, footerRow);
    if (v.isNull() || !v.isValid())
        return {};
    const TColumnFooterEh &f = column->Footers(footerRow);
    if (f.ValueType == TFooterValueType::fvtStaticText)
        return v.toString();
    if (f.ValueType == TFooterValueType::fvtCount)
        return QString::number(v.toInt());
    TpFIBDataSet *ds = DataSet();
    TFIBField *fld = ds ? ds->findField(f.FieldName.isEmpty() ? column->FieldName() : f.FieldName) : nullptr;
    // The format comes from the footer, then the column, then the field.
    QString fmt = f.DisplayFormat;
    if (fmt.isEmpty())
        fmt = column->DisplayFormat();
    if (fmt.isEmpty() && fld)
        fmt = fld->displayFormat();
    if (f.ValueType == TFooterValueType::fvtFieldValue) {
        if (fld && fld->index() >= 0 && ds->currentRow() >= 0)
            return ds->displayText(ds->currentRow(), fld->index());
        return v.toString();
    }
    if (!fmt.isEmpty())
        return fib::formatFloat(fmt, v.toDouble());
    const double d = v.toDouble();
    // A sum of a non-float field with scale 0 is rounded to a whole number, so 12.0000001 shows as
    // "12".
    if (fld && fld->scale() == 0 && f.ValueType == TFooterValueType::fvtSum && fld->dataType() != TFieldType::ftFloat)
        return QString::number(qint64(std::llround(d)));
    return fib::floatToStr(d);
}

// Empty when the column is unknown or hidden, the footer is hidden, the row is out of range, or
// the cell is clipped away. Otherwise it is moved by the footer's position into grid coordinates.
QRect TDBGridEh::FooterCellRect(TColumnEh *column, int footerRow) const {
    const int l = logicalOf(column);
    if (l < 0 || !m_footer->isVisible() || footerRow < 0 || footerRow >= m_footerRowCount ||
        horizontalHeader()->isSectionHidden(l))
        return {};
    QRect area;
    const QRect r = m_footer->cellRect(l, footerRow, &area).intersected(area);
    return r.isEmpty() ? QRect() : r.translated(m_footer->pos());
}
