#pragma once
// TfrmDept ("Оплата"): the accounts office's and the cashier's window. For every student of the
// chosen group (or of the whole list) the balance of the payment account and its state at the
// balance date, both computed by the database procedure PAYS2; the account's entries (PAY:
// negative amounts are charges, positive ones payments) and the student's movements (the
// orders that concern the student).
//
// The documents of the accounts office: charges for a year or a semester (one student or every
// student of the list), receipts and cash orders printed from the catalogue (reports 10, 12 and
// 505), and the import of a bank's payments register through the review dialog TfrmPlato.
//
// Settings: "Вид"/"Общий список" (the general list instead of the group list) and
// "Настройки"/"Следующий год" (the box "следующий  " of the entries toolbar).
#include "kwChildForm.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <functional>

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
class TkwReportRun;
class TDBNavigator;
class TpFIBDataSet;
class TpFIBQuery;
class TfrmPlato;

class TfrmDept : public TkwChildForm {
    Q_OBJECT
public:
    TfrmDept();
    ~TfrmDept() override;

    // The state texts of the account (STATE 0 to 6).
    static QString StateText(int state);

    // Brings the window to the front and makes the student of that ID the current one of the
    // students list (choosing the student's group first when the list shows one group), with
    // the balance and state read again. False when the list cannot show the student.
    bool LocateStudent(const QVariant &id);
    // A student (STUDENT, key ID): LocateStudent.
    bool LocateRecord(const QString &table, const QVariantList &key) override;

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

    // Charges, receipts and the register (payment documents).
    TAction *aYearPay;      // "За год обучения"
    TAction *aSemestr1Pay;  // "За 1-й семестр", Tag 1
    TAction *aSemestr2Pay;  // "За 2-й семестр", Tag 2
    TAction *ВсемЗаПервыйСеместр;
    TAction *ВсемЗаВторойСеместр;
    TAction *aBill;       // "Квитанция", report 10
    TAction *aPKO;        // "ПКО", report 505
    TAction *aPrintBill;  // report 10 printed at once
    TAction *aPrintSB;    // report 12 printed at once
    TAction *aSberbank;   // holds the id of report 12
    TAction *POFileOpen;  // "&Ведомость платежей..."
    QMenu *menuMvit;      // the drop-down of aPrintBill's button
    QMenu *PopupMenu1;    // entries and movements grids
    QMenu *PopupMenu2;    // the STATE column: "Всем за первый семестр"
    TpFIBQuery *fqPayCalc;  // the yearly fee of a student
    TpFIBQuery *GetCY;      // the current academic year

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
    // The report menus "Группа" and "Оплата": the current group's reports with the balance date;
    // in "Оплата" also the documents of the current entry (a template that reads the purpose of
    // the payment), with the entry's date and purpose.
    void GroupReportClick(QAction *item);
    void PayReportClick(QAction *item);
    void GroupReportValues(TkwReportRun &run);
    void aYearPayExecute(TAction *a);   // aYearPay, aSemestr1Pay, aSemestr2Pay
    void ВсемЗаСеместрExecute(TAction *a);
    void aBillExecute(TAction *a);       // aBill, aPKO
    void aPrintBillExecute(TAction *a);  // aPrintBill, aPrintSB
    void aBillUpdate(TAction *a);
    void POFileOpenExecute(TAction *a);

    // A charge: semester 0 for the year, 1 or 2 for a semester; year is the academic year b.
    struct TCharge {
        double amount = 0;
        QString doc;
        QDate toDate;
    };
    static TCharge ChargeFor(int semester, double fee, int year);
    // The academic year of the charges: C_Y, plus 1 with the box "следующий  ".
    int ChargeYear();
    // The yearly fee of a student; a null value when the student's group has no fee row.
    QVariant StudentFee(const QVariant &studentId);
    // A surname that marks a row that is never charged ("№", "Аб.").
    static bool NeverCharged(const QString &surname);

    // The outcome of a charge of the whole list.
    struct TChargeAllResult {
        int charged = 0;
        double total = 0;
        QStringList noFee;    // students whose group has no fee row
        QStringList already;  // students who have this charge already
        QStringList budget;   // students whose state asks for it but who study on the budget
    };
    // Charges every student of the list as filtered now whose state asks for it (1, 2, 4, 5) and
    // who does not study on the budget (a budget student's debt is never tuition), in one
    // transaction committed before it returns.
    TChargeAllResult ChargeAll(int semester);

    // The file of a register to import (tests answer it); empty: nothing chosen.
    std::function<QString()> ChooseRegister;
    // Shows the review dialog modally (tests answer it); returns its result.
    std::function<int(TfrmPlato &)> ExecPlato;
    // The order picker of a movement's ORDER_ID (drop-down button).
    void OrderPick(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    // Leaving the entries or movements grid: the cashier's confirmation of an entry.
    void ConfirmPendingEntry();
    // Before another student is shown: the pending entry posted on "Да", discarded on "Нет".
    void ResolvePendingEntry();
    // The cashier's entry waiting in edit: none (another role, nothing in edit), one without its
    // date or amount, or one to be confirmed.
    enum class PendingEntry { None, Incomplete, Complete };
    PendingEntry pendingEntry() const;
    bool askToConfirmEntry();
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
