/*
 * Controls see the dataset only while the source is enabled, and each change of dataset or enabled
 * flag emits dataSetChanged with what the controls should now show.
 */
#include "DataSource.h"

#include "TpFIBDataSet.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::TDataSource(TpFIBDataSet *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet) {}

TpFIBDataSet *TDataSource::DataSet() const {
    return m_enabled ? m_dataSet.data() : nullptr;
}

void TDataSource::SetDataSet(TpFIBDataSet *dataSet) {
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    // A dataset destroyed while bound reaches the controls as dataSetChanged(nullptr).
    if (dataSet)
        connect(dataSet, &QObject::destroyed, this, [this] { emit dataSetChanged(nullptr); });
    emit dataSetChanged(DataSet());
}

void TDataSource::SetEnabled(bool on) {
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit enabledChanged(on);
    emit dataSetChanged(DataSet());
}

bool TDataSource::isEditing() const {
    auto *ds = DataSet();
    return ds && ds->isEditing();
}
