#pragma once
// TfrmGroup ("Группы"): the study groups (STUDENT_GROUP) with the yearly contract fee each one
// pays, and the fee table (SPEC_FORM_PAY) from which contract students are charged.
//
// A group's fee: START_YEAR maps (YEAR_NO = START_YEAR, DURATION) to the group's course
// SCHOOL_YEAR; SPEC_FORM_PAY holds PAY per (SPEC, FORM, SHOOL_YEAR, DURATION, CITY).
//
// The fee table is not auto-commit: its posted changes wait for the commit of the common
// transaction. While any are waiting, the fee box says so and offers to save or undo them, and
// the window asks before it closes.
#include "kwChildForm.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class TDataSource;
class TDBGridEh;
class TpFIBDataSet;

class TfrmGroup : public TkwChildForm {
    Q_OBJECT
public:
    TfrmGroup();
    ~TfrmGroup() override;

    // Groups (auto-commit) and fees (not auto-commit).
    TpFIBDataSet *dsGroup;
    TpFIBDataSet *fdsContract;
    // Lookup lists.
    TpFIBDataSet *fdsSpec;      // SpecName "Акроним" of both lists
    TpFIBDataSet *fdsForm;      // FormStr "Форма обучения"
    TpFIBDataSet *fdsDuration;  // DurationName "Продолжительность"
    TpFIBDataSet *fdsCity;      // SityStr "Место, условия"
    TDataSource *DataSource3;   // dsGroup
    TDataSource *DataSource1;   // fdsContract

    QSplitter *Splitter1;
    QGroupBox *GroupBox1;  // "Группы"
    QGroupBox *GroupBox2;  // "Контракты", 262 pixels wide
    TDBGridEh *DBGridEh3;  // groups
    TDBGridEh *DBGridEh1;  // fees

    // The fee changes waiting for the common commit.
    QWidget *pnlContractPending;
    QLabel *lblContractPending;
    QPushButton *btnContractCommit;    // "Сохранить"
    QPushButton *btnContractRollback;  // "Отменить"

    // Handlers.
    void dsGroupNewRecord(TpFIBDataSet &ds);
    void dsGroupAfterPost(TpFIBDataSet &ds);
    void dsGroupCalcFields(TpFIBDataSet &ds);
    void fdsContractNewRecord(TpFIBDataSet &ds);

    // Whether fee changes were posted and are not yet committed (or a fee record is being edited).
    bool ContractChangesPending() const;
    // Posts an edited fee record and commits the common transaction.
    void CommitContract();
    // Cancels an edited fee record, rolls the common transaction back and re-reads the fees.
    void RollbackContract();

    // The text of the question asked before closing with pending fee changes.
    static QString PendingCloseQuestion();

protected:
    void FormCreate() override;
    bool FormCloseQuery() override;

private:
    void setContractPending(bool on);
    void updatePendingPanel();
    bool m_contractPosted = false;
    bool m_relocating = false;
};

// The window last created for module 8 (nullptr when none is open).
extern QPointer<TfrmGroup> frmGroup;
