#pragma once
// Dataset actions of the main window that follow the grid the user works in: "Сохранить"
// (Ctrl+S) posts the edited record, "Обновить" (F5) re-reads the data keeping the current
// record. Each remembers the data source of the last focused grid; a destroyed data source
// (its window closed) is forgotten.
#include "DataSource.h"
#include "actions.h"

#include <QPointer>

class TDataSource;
class TDBGridEh;
class TfrmMain;

// The base of actions on a dataset: a data source, target handling, update and execution.
class TDataSetAction : public TAction {
    Q_OBJECT
public:
    explicit TDataSetAction(QObject *parent = nullptr);
    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source) { m_dataSource = source; }
    // Whether the action acts on the target (a focused control) rather than on its data source.
    virtual bool HandlesTarget(QObject *target);
    // Runs on idle and before execution: data source and enabled state.
    virtual void UpdateTarget(QObject *target);
    virtual void ExecuteTarget(QObject *target);

private:
    QPointer<TDataSource> m_dataSource;
};

class TkwDatasetPost : public TDataSetAction {
    Q_OBJECT
public:
    explicit TkwDatasetPost(QObject *parent = nullptr);
    bool HandlesTarget(QObject *target) override;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

class TkwDatasetReload : public TDataSetAction {
    Q_OBJECT
public:
    explicit TkwDatasetReload(QObject *parent = nullptr);
    bool HandlesTarget(QObject *target) override;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// The grid that has the keyboard focus (the grid itself, its cell editor or its frozen part;
// not a control inside its row-detail panel), or nullptr.
TDBGridEh *FocusedGrid();

// Adds kwDatasetPost1 ("Сохранить", Ctrl+S) and kwDatasetReload1 ("Обновить", F5) to the main
// window's "Правка" menu. Their keys work anywhere in the main window and its module windows;
// inside a module window they take precedence over the module's own Ctrl+S while enabled.
void InstallDatasetActions(TfrmMain *mainWindow);
TkwDatasetPost *kwDatasetPost1();
TkwDatasetReload *kwDatasetReload1();
