#pragma once
// TdlgGridOptions: which columns a grid shows, how many stay frozen, and whether a double click
// opens the record edit dialog (stored per grid as "Диалог").
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolBar;
class TDBGridEh;

class TdlgGridOptions : public QDialog {
    Q_OBJECT
public:
    TdlgGridOptions(TDBGridEh *grid, QWidget *owner);

    QGroupBox *GroupBox1;
    QToolBar *ToolBar1;
    QSpinBox *cbFrozenCols;
    QCheckBox *cbDialog;
    QListWidget *chColumns;
    QPushButton *Button1;  // "Да"
    QPushButton *Button2;  // "Отмена"

    TDBGridEh *Grid() const { return m_grid; }
    void Button1Click();

private:
    QPointer<TDBGridEh> m_grid;
};

// The dialog being shown, or nullptr.
TdlgGridOptions *dlgGridOptions();
// Opens the dialog for a grid, modally; returns when it closes.
void ShowGridOptions(TDBGridEh *grid);
