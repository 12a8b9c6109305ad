#pragma once
// TfrmPlan ("Планы"): the curriculum office's study plans. A speciality, a form of study and one
// of the plans kept for that pair are chosen on the tool bar; the page "График" shows the plan's
// academic calendar by course with the weeks of each activity (CALC_COURSE) and the groups and
// students that study by it, the page "План" its hours by discipline, semester and kind of
// lesson. "Пересчитать" rebuilds the teaching load of the year in the year box (UPDATE_LOAD2);
// Ctrl+O stores the plan's source file in the plan, byte for byte; the menu "Учебный план"
// (catalogue folder 28) prints the plan's reports and exports the stored file.
#include "kwChildForm.h"

#include <QByteArray>
#include <QPointer>

class QMenu;
class QMenuBar;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class TAction;
class TDBGridEh;
class TDBLookupComboboxEh;
class TFIBField;
class TpFIBDataSet;
class TpFIBStoredProc;

class TfrmPlan : public TkwChildForm {
    Q_OBJECT
public:
    TfrmPlan();

    TpFIBDataSet *DicSpec;        // specialities that have plans
    TpFIBDataSet *DicForm;        // forms of study
    TpFIBDataSet *Plan;           // plans of the chosen speciality and form
    TpFIBDataSet *fdsDiscipline;  // discipline names (with the chosen speciality's short name)
    TpFIBDataSet *fdsGUP;         // the calendar by course
    TpFIBDataSet *fdsPDH;         // the hours
    TpFIBStoredProc *pFIBStoredProc1;  // UPDATE_LOAD2(:y)

    QToolBar *ToolBar1;
    TDBLookupComboboxEh *cmbDicSpec;
    TDBLookupComboboxEh *cmbDicForm;
    TDBLookupComboboxEh *cmbPlan;
    QSpinBox *SpinEdit1;
    QToolButton *ToolButton1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;  // "График"
    QWidget *TabSheet2;  // "План"
    TDBGridEh *DBGridEh3;  // calendar
    TDBGridEh *DBGridEh1;  // hours

    TAction *aUpdate;      // "Пересчитать"
    TAction *FileOpen1;    // "&План из XML...", Ctrl+O
    TAction *ExportXML;    // "Экспорт в XML"
    TAction *aImportXML;   // "Импорт из XML" (no handler: always disabled)

    QMenuBar *MainMenu;
    QMenu *miPlan;  // "Учебный план", catalogue folder 28

    // Handlers.
    void cmbDicSpecClick();
    void cmbPlanClick();
    void fdsGUPBeforeInsert(TpFIBDataSet &ds);
    void fdsGUPAfterInsert(TpFIBDataSet &ds);
    void fdsGUPNewRecord(TpFIBDataSet &ds);
    void fdsPDHNewRecord(TpFIBDataSet &ds);
    QString fdsPDHHGetText(const TFIBField &field, bool displayText) const;
    void aUpdateExecute();
    void aUpdateUpdate();
    void FileOpen1Execute();
    // Stores the file in the current plan (nothing when no plan is chosen); false when nothing
    // was stored.
    bool FileOpen1Accept(const QString &fileName);
    // The file name the export proposes for the chosen speciality.
    QString ExportXMLBeforeExecute();
    void ExportXMLExecute();
    // Writes the current plan's stored file to fileName exactly as it was stored; false when the
    // plan has no stored file.
    bool ExportXMLAccept(const QString &fileName);
    void PlanClick(QAction *item);

    // The plan chosen in the plan box (empty when none).
    QString ChosenPlan() const;
    // The stored file of the current plan, as its bytes.
    QByteArray StoredPlanFile() const;

protected:
    void FormCreate() override;
};

// The window last created for module 5 (nullptr when none is open).
extern QPointer<TfrmPlan> frmPlan;
