#pragma once
// TfrmGroup ("Группы"): the study groups (STUDENT_GROUP) with the yearly contract fee each one
// pays, and the fee table (SPEC_FORM_PAY) from which contract students are charged.
//
// A group's fee: START_YEAR maps (YEAR_NO = START_YEAR, DURATION) to the group's course
// SCHOOL_YEAR; SPEC_FORM_PAY holds PAY per (SPEC, FORM, SHOOL_YEAR, DURATION, CITY).
//
// The fee table is not auto-commit: its posted changes wait in a transaction of their own until
// the fee box's "Сохранить" (pnlContractPending), and the window asks before it closes.
#include "kwChildForm.h"
#include "kwPendingChanges.h"

#include <QPointer>

class QGroupBox;
class QSplitter;
class TDBGridEh;
class TpFIBDataSet;

class TfrmGroup : public TkwChildForm {
    Q_OBJECT
public:
    TfrmGroup();
    ~TfrmGroup() override;

    // A group (STUDENT_GROUP, key CODE).
    bool LocateRecord(const QString &table, const QVariantList &key) override;

    TpFIBDataSet *dsGroup;      // groups (auto-commit), source DataSource3
    TpFIBDataSet *fdsContract;  // fees (changes wait for their commit), source DataSource1
    QSplitter *Splitter1;
    QGroupBox *GroupBox1;  // "Группы"
    QGroupBox *GroupBox2;  // "Контракты", 262 pixels wide
    TDBGridEh *DBGridEh3;  // groups
    TDBGridEh *DBGridEh1;  // fees
    TkwPendingChanges *pnlContractPending;

    // Handlers.
    void dsGroupNewRecord(TpFIBDataSet &ds);
    void dsGroupAfterPost(TpFIBDataSet &ds);
    void dsGroupCalcFields(TpFIBDataSet &ds);

    // The fee changes that wait for their commit.
    bool ContractChangesPending() const { return pnlContractPending->Pending(); }
    void CommitContract() { pnlContractPending->Commit(); }
    void RollbackContract() { pnlContractPending->Rollback(); }
    static QString PendingCloseQuestion();

private:
    bool m_relocating = false;
};

// The window last created for module 8 (nullptr when none is open).
extern QPointer<TfrmGroup> frmGroup;
