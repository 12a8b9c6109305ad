#pragma once
// TfrmDept ("Оплата"): the accounts office's and the cashier's window. For every student of the
// chosen group (or of the whole list) the balance of the payment account and its state at the
// balance date, both computed by the database procedure PAYS2; the account's entries (PAY:
// negative amounts are charges, positive ones payments) and the student's movements (the
// orders that concern the student).
//
// Settings: "Вид"/"Общий список" (the general list instead of the group list) and
// "Настройки"/"Следующий год" (the box "следующий  " of the entries toolbar).
#include "kwChildForm.h"

#include <QPointer>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmDept : public TkwChildForm {
    Q_OBJECT
public:
    TfrmDept();
    ~TfrmDept() override;

    // The state texts of the account (STATE 0 to 6).
    static QString StateText(int state);

    TpFIBDataSet *dsGroup;      // groups (read-only), source DataSource3
    TpFIBDataSet *fdsDepts;     // students with balance and state, source DataSource1
    TpFIBDataSet *dsPays;       // entries of the current student, source DataSource2
    TpFIBDataSet *fdsMovement;  // movements of the current student, source DataSource4

    QGroupBox *GroupBox1;  // "Группы", 129 pixels wide
    QGroupBox *GroupBox2;  // "Студенты"
    QGroupBox *GroupBox3;  // "Платежи"
    QGroupBox *GroupBox4;  // "Движения", 208 pixels high
    QWidget *Panel1;       // the right side, 430 pixels wide
    QSplitter *Splitter1;
    QSplitter *Splitter2;
    QSplitter *Splitter3;
    TDBNavigator *DBNavigator1;  // groups
    TDBNavigator *DBNavigator2;  // students
    TDBNavigator *DBNavigator3;  // entries
    TDBNavigator *DBNavigator4;  // movements
    QWidget *ToolBar2;           // the students' two rows
    QToolBar *ToolBar2Row1;
    QToolBar *ToolBar2Row2;
    QToolBar *ToolBar3;          // the entries' second row
    QDateEdit *DateTimePicker1;  // "Дата баланса"
    QCheckBox *cbNextYear;       // "следующий  "
    TDBGridEh *DBGridEh3;        // groups
    TDBGridEh *DBGridEh1;        // students
    TDBGridEh *DBGridEhPay;      // entries
    TDBGridEh *DBGridEh4;        // movements
    QStatusBar *StatusBar1;

    TAction *aGroupFilter;
    TAction *aDebet;
    TAction *aKredit;
    TAction *aOuting;
    TAction *aEdit;
    TAction *aGroup2;
    TAction *aBirthday;
    TAction *aGirlF;

    QMenuBar *MainMenu;
    QMenu *miOperations;  // "Операции"
    QMenu *miPayReports;  // "Оплата", catalogue folder 7
    QMenu *miGroupReports;  // "Группа", catalogue folder 1

    // Handlers.
    void fdsDeptsBeforeOpen(TpFIBDataSet &ds);
    void fdsDeptsAfterOpen(TpFIBDataSet &ds);
    void fdsDeptsNewRecord(TpFIBDataSet &ds);
    bool fdsDeptsFilterRecord(TpFIBDataSet &ds);
    void dsPaysAfterOpen(TpFIBDataSet &ds);
    void dsPaysNewRecord(TpFIBDataSet &ds);
    void dsPaysAfterPost(TpFIBDataSet &ds);
    void fdsMovementNewRecord(TpFIBDataSet &ds);
    void aGroupFilterExecute(TAction *a);
    void aDebetExecute(TAction *a);
    void aOutingExecute(TAction *a);
    void aEditExecute(TAction *a);
    void aColumnsExecute(TAction *a);
    void DateTimePicker1Change();
    void dsGroupScroll();
    void ReportClick(QAction *item);
    // The order picker of a movement's ORDER_ID (drop-down button).
    void OrderPick(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    // Leaving the entries or movements grid: the cashier's confirmation of an entry.
    void ConfirmPendingEntry();
    void DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void DBGridEhPayGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);

    // The order picker used by OrderPick (tests answer it): returns whether an order was chosen,
    // with its UNIT_ID, ID and YEAR_.
    std::function<bool(QWidget *editor, const QVariantList &current, QVariantList &chosen)> PickOrder;

protected:
    void FormCreate() override;
    void FormClose() override;
    bool event(QEvent *e) override;

private:
    void reopenStudents();
    void applyRoleColumns();
    bool m_groupMoving = false;
    QMetaObject::Connection m_focusWatch;
};

// The window last created for module 3 (nullptr when none is open).
extern QPointer<TfrmDept> frmDept;
