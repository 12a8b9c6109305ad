#pragma once
// TfrmOrder ("Приказы"): the institution's orders concerning students, numbered within a unit
// and a year (ORDER_, key ID, YEAR_, UNIT_ID), and the items of the current order (MOVEMENT):
// one per student and kind of action.
#include "kwChildForm.h"

#include <QPointer>

class QGroupBox;
class QSplitter;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmOrder : public TkwChildForm {
    Q_OBJECT
public:
    TfrmOrder();
    ~TfrmOrder() override;

    // An order (ORDER_, key ID, YEAR_, UNIT_ID).
    bool LocateRecord(const QString &table, const QVariantList &key) override;

    TpFIBDataSet *fdsOrder;     // orders (auto-commit), source DataSource1
    TpFIBDataSet *fdsMovement;  // items of the current order (auto-commit), source DataSource2
    QSplitter *Splitter1;
    QGroupBox *GroupBox1;  // "Приказы", 233 pixels wide
    QGroupBox *GroupBox2;  // "Пункты приказа"
    TDBNavigator *DBNavigator1;
    TDBNavigator *DBNavigator2;
    TDBGridEh *DBGridEh1;  // orders
    TDBGridEh *DBGridEh2;  // items

    // Handlers.
    void fdsOrderBeforePost(TpFIBDataSet &ds);
    void fdsMovementBeforeInsert(TpFIBDataSet &ds);
};

// The window last created for module 10 (nullptr when none is open).
extern QPointer<TfrmOrder> frmOrder;
