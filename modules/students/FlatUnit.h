#pragma once
// TfrmFlat ("Жилье"): the dormitory office's window. The rooms with the utility bills of the
// month and the person-days lived in them, each room's tenants and bills in its row-detail
// panel; every bill; the tenants of the month with the amount each one owes (the monthly rent
// plus the room's bills shared by the days lived). "Выставить счет" charges a tenant's amount to
// the student's payment account (a negative entry of kind 2 dated the first day of the next
// month); the barcode field takes a scanned bill; the menu "Касса" (catalogue folder 504)
// prints the cash receipt of the current tenant.
//
// Everything is shown for one month: the year and the month of the date picked at the top.
#include "kwChildForm.h"

#include <QDate>
#include <QPointer>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmFlat : public TkwChildForm {
    Q_OBJECT
public:
    TfrmFlat();

    TpFIBDataSet *fdsFlat;        // rooms of the month, source DataSource1
    TpFIBDataSet *fdsFlatTenant;  // tenants of the current room in the month, source DataSource2
    TpFIBDataSet *fdsFlatBill;    // bills of the current room, source DataSource3
    TpFIBDataSet *fdsBill;        // every bill, source DataSource4
    TpFIBDataSet *fdsTenant;      // tenants of the month, source DataSource5

    QToolBar *ToolBar1;           // the month picker
    QDateEdit *DateTimePicker1;
    QTabWidget *PageControl2;     // "Квартиры", "Счета", "Жильцы"
    QWidget *TabSheet1;           // "Квартиры"
    QWidget *TabSheet2;           // "Счета"
    QWidget *TabSheet3;           // "Жильцы"
    QGroupBox *GroupBox1;         // "Квартиры (комнаты)"
    TDBNavigator *DBNavigator1;   // rooms
    TDBGridEh *DBGridEh1;         // rooms
    QTabWidget *PageControl1;     // the room's row-detail panel: "Жильцы", "Счета"
    QWidget *TabSheet4;           // the room's tenants
    QWidget *TabSheet5;           // the room's bills
    TDBNavigator *DBNavigator2;   // the room's tenants
    TDBGridEh *DBGridEh2;
    TDBNavigator *DBNavigator3;   // the room's bills
    TDBGridEh *DBGridEh3;
    QToolBar *ToolBar2;           // bills: navigator and the barcode field
    TDBNavigator *DBNavigator4;
    QLineEdit *BarcodeEdit;
    TDBGridEh *DBGridEh4;         // every bill
    QToolBar *ToolBar3;           // tenants of the month: navigator and "Выставить счет"
    TDBNavigator *DBNavigator5;
    TAction *ВыставитьСчет;
    TDBGridEh *DBGridEh5;         // tenants of the month

    QMenuBar *MainMenu;
    QMenu *miCassa;               // "Касса", catalogue folder 504

    // The month shown: the first day of the picked date's month.
    QDate Month() const;

    // Handlers.
    void fdsBeforeOpen(TpFIBDataSet &ds);
    void fdsFlatTenantAfterPost(TpFIBDataSet &ds);
    void fdsBillAfterPost(TpFIBDataSet &ds);
    void fdsTenantCalcFields(TpFIBDataSet &ds);
    void DateTimePicker1Change();
    void ВыставитьСчетExecute(TAction *a);
    void BarcodeEditKeyPress();
    void ReportClick(QAction *item);

protected:
    void FormCreate() override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void applyMonth();
    void fitRowDetail();
};

// The window last created for module 14 (nullptr when none is open).
extern QPointer<TfrmFlat> frmFlat;
