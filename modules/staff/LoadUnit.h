#pragma once
// TfrmLoad ("Нагрузка"): a department's teaching load for one academic year. The department and
// the year are chosen on the tool bar; the page "Учебная" lists the load rows (built from the plans
// by UPDATE_LOAD2) with their streams (TAG), the share of each row in its stream's hours, the
// teacher and, for graduation theses, the student and the theme; the page "Другая" the
// department's other work of the year. A user whose name carries a department number in its
// characters 5 to 7 sees only that department and the units under it; in the role KAFEDRA the
// stream number is read-only. The menu "Кафедра" (catalogue folder 33) prints the department's
// reports; "Правка" fills the teacher down a selection and clears it.
#include "kwChildForm.h"

#include <QPointer>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QSpinBox;
class QTabWidget;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBLookupComboboxEh;
class TDBNavigator;
class TpFIBDataSet;
struct TCellParamsEh;

class TfrmLoad : public TkwChildForm {
    Q_OBJECT
public:
    TfrmLoad();

    TpFIBDataSet *fdsKafList;        // departments
    TpFIBDataSet *fdsLoad;           // the load of the department and year
    TpFIBDataSet *fdsPR;             // the department's other work of the year
    TpFIBDataSet *fdsStudentsList1;  // graduating students of the year

    QGroupBox *GroupBox1;  // "Нагрузка"
    QToolBar *ToolBar1;
    TDBNavigator *DBNavigator1;
    TDBLookupComboboxEh *DBLookupComboBox1;  // the department
    QSpinBox *SpinEdit1;                     // the year
    QTabWidget *PageControl1;
    QWidget *TabSheet1;  // "Учебная"
    QWidget *TabSheet2;  // "Другая"
    TDBGridEh *DBGridEh1;  // load
    TDBGridEh *DBGridEh2;  // other work

    TAction *aFill;       // "Заполнить по первой строке"
    TAction *aClear;      // "Очистить" (the teacher)
    TAction *aTagEditor;  // "Редактор потоков..."
    QMenu *PopupMenuFIO;      // the teacher column: "Заполнить по первой строке"
    QMenu *PopupMenuStudent;  // the thesis student column: "Очистить"
    TAction *MenuItem1;       // "Очистить" (the student)

    QMenuBar *MainMenu;
    QMenu *miKafedra;  // "Кафедра", catalogue folder 33
    QMenu *miEdit;     // "Правка"

    // The department code of a database user name: its characters 5 to 7 as a number, 0 when
    // they are not one.
    static int DepartmentOfUser(const QString &userName);

    // Handlers.
    void DBLookupComboBox1Click();
    void SpinEdit1Change();
    void fdsLoadCalcFields(TpFIBDataSet &ds);
    void fdsLoadBeforePost(TpFIBDataSet &ds);
    void fdsLoadAfterPost(TpFIBDataSet &ds);
    void fdsPRNewRecord(TpFIBDataSet &ds);
    void DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void ToolButton1Click();
    void N1Click();
    void MenuItem1Click();
    void aTagEditorExecute();
    void KafPerortClick(QAction *item);

protected:
    void FormCreate() override;

private:
    bool m_tagChanged = false;
};

// The window last created for module 11 (nullptr when none is open).
extern QPointer<TfrmLoad> frmLoad;
