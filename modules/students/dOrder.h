#pragma once
// TdOrder: the order picker, a borderless drop-down dialog listing every order by unit, newest
// year first, then by number descending. The caller places it under a control
// (DropDownFormUnder), locates the order it has, shows it modally and, after OK, reads UNIT_ID,
// ID and YEAR_ of the current row:
//
//   TdOrder d(this);
//   DropDownFormUnder(&d, cellEditor);
//   d.LocateOrder(orderId, unitId, orderYear);
//   if (d.exec() == QDialog::Accepted) { d.UnitId(); d.OrderId(); d.OrderYear(); }
#include <QDialog>
#include <QVariant>

class QPushButton;
class TDataSource;
class TDBGridEh;
class TpFIBDataSet;

class TdOrder : public QDialog {
    Q_OBJECT
public:
    explicit TdOrder(QWidget *parent = nullptr);
    ~TdOrder() override;

    TpFIBDataSet *pFIBDataSet1;
    TDataSource *DataSource1;
    TDBGridEh *DBGridEh1;  // 257 pixels wide
    QPushButton *BitBtn1;  // OK
    QPushButton *BitBtn2;  // Cancel

    // Moves to the order (ID, UNIT_ID, YEAR_); an order that is not listed leaves the current
    // row where it is (the first row after creation). Returns whether it was found.
    bool LocateOrder(const QVariant &id, const QVariant &unitId, const QVariant &year);

    // The current row's order.
    QVariant OrderId() const;
    QVariant UnitId() const;
    QVariant OrderYear() const;
};
