#pragma once
// A data source: the link between a dataset and the data-aware controls that show it
// (grids, navigators, edits). Controls bind to the data source, not to the dataset, so a
// window can point all its controls at another dataset in one assignment.
#include <QObject>
#include <QPointer>

class TpFIBDataSet;

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    TDataSource(TpFIBDataSet *dataSet, QObject *parent);

    TpFIBDataSet *DataSet() const;
    void SetDataSet(TpFIBDataSet *dataSet);

    // A disabled data source shows no data in its controls.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);

    // The dataset's state as the controls see it (Inactive while disabled).
    bool isEditing() const;

signals:
    void dataSetChanged(TpFIBDataSet *dataSet);
    void enabledChanged(bool enabled);

private:
    QPointer<TpFIBDataSet> m_dataSet;
    bool m_enabled = true;
};
