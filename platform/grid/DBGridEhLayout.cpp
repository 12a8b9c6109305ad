/*
 * Saves the grid's column layout into an ini section and restores it, with one key per column. The
 * key is the column's field name, or "#" plus the logical position when the column has no field
 * name. Each value holds five comma-separated numbers: index, width, sort marker, sort index and
 * visibility. Restoring applies only the parts chosen in the parameter set and rebuilds the visual
 * order from the saved indexes. It then resyncs the header sections, sorts again when a local
 * sort's markers changed, and emits columnsChanged.
 */
#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "TpFIBDataSet.h"
#include "regini.h"

#include <QHeaderView>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Layouts

void TDBGridEh::SaveColumnsLayoutIni(TRegIniFile &ini, const QString &section) const {
    for (size_t l = 0; l < m_columns.size(); ++l) {
        const TColumnEh *c = m_columns[l].get();
        // Save and restore build the key the same way, so an unnamed column at logical position 3
        // reads back the entry "#3" written for whatever column held that position.
        const QString key = c->FieldName().isEmpty() ? QStringLiteral("#%1").arg(l) : c->FieldName();
        // A hidden section has no size in the header, and auto-fit widths are computed, so in both
        // cases the column's own width is written rather than the section's.
        const int width = horizontalHeader()->isSectionHidden(int(l)) || m_autoFit ? c->Width() : horizontalHeader()->sectionSize(int(l));
        ini.WriteString(section, key,
                        QStringLiteral("%1,%2,%3,%4,%5")
                            .arg(c->Index())
                            .arg(width)
                            .arg(int(c->Title().SortMarker))
                            .arg(c->Title().SortIndex)
                            .arg(c->Visible() ? 1 : 0));
    }
}

void TDBGridEh::RestoreColumnsLayoutIni(TRegIniFile &ini, const QString &section, TRestoreColumnsParamsEh params) {
    struct Saved {
        int logical;
        int index;
    };
    std::vector<Saved> order;
    bool anySort = false;
    bool sortChanged = false;
    for (size_t l = 0; l < m_columns.size(); ++l) {
        TColumnEh *c = m_columns[l].get();
        const QString key = c->FieldName().isEmpty() ? QStringLiteral("#%1").arg(l) : c->FieldName();
        const QStringList v = ini.ReadString(section, key, QString()).split(QLatin1Char(','));
        // A column with no saved entry, or any column when indexes are not restored, sorts after
        // every saved index but keeps its current relative order: current index 2 becomes 100002,
        // which lands behind any saved index below 100000.
        int index = c->Index() + 100000;
        if (v.size() >= 5) {
            bool ok = false;
            const int idx = v[0].toInt(&ok);
            if (ok && (params & TRestoreColumnsParamEh::crpColIndexEh))
                index = idx;
            const int w = v[1].toInt(&ok);
            // A negative or unreadable width leaves the current width. A restored width is flagged
            // as set by the user.
            if (ok && w >= 0 && (params & TRestoreColumnsParamEh::crpColWidthsEh)) {
                c->m_width = w;
                c->m_widthByUser = true;
            }
            if (params & TRestoreColumnsParamEh::crpSortMarkerEh) {
                // Out-of-range markers are clamped into the three values 0..2, so a saved 7
                // becomes 2.
                const auto mk = TSortMarkerEh(std::clamp(v[2].toInt(), 0, 2));
                if (mk != c->Title().SortMarker)
                    sortChanged = true;
                c->Title().SortMarker = mk;
                c->Title().SortIndex = v[3].toInt();
                anySort |= mk != TSortMarkerEh::smNoneEh;
            }
            if (params & TRestoreColumnsParamEh::crpColVisibleEh)
                c->m_visible = v[4].toInt() != 0;
        }
        order.push_back({int(l), index});
    }
    if (params & TRestoreColumnsParamEh::crpColIndexEh) {
        // The stable sort keeps logical order among columns that have equal saved indexes.
        std::stable_sort(order.begin(), order.end(), [](const Saved &a, const Saved &b) { return a.index < b.index; });
        m_order.clear();
        for (auto &s : order)
            m_order.push_back(s.logical);
    }
    syncColumnSections();
    // Sorting runs again only when some marker changed, at least one column still sorts, the grid
    // sorts locally and the dataset is open.
    if (sortChanged && anySort && m_sortLocal) {
        TpFIBDataSet *ds = DataSet();
        if (ds && ds->active())
            ApplySorting();
    }
    emit columnsChanged();
}
