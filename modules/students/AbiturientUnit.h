#pragma once
// TfrmAbiturient ("Абитуриенты", module 12): the admissions office's window. It is the student
// window made of other tables: the applicants of the current admission year (the students of the
// groups whose START_YEAR is the generator C_Y), the groups of that year, which can be edited here,
// the entrance exams with their dates, and the applications of each applicant to several groups
// with priorities on the first row-detail tab. The marks sheets page and the progress tab are not
// shown; the faculty restriction, the group mode's condition and the military desk's condition
// have nothing to restrict here and are skipped.
#include "ContingentUnit.h"

#include <QPointer>

class TfrmAbiturient : public TfrmContingent {
    Q_OBJECT
public:
    TfrmAbiturient();
    ~TfrmAbiturient() override;

    QWidget *tsApplications;   // "Доп. заявления", the first row-detail tab
    TDBGridEh *DBGridEh2;      // the applications (fdsAG)

    // The quota kinds of QUOTE: pick list and key list of its columns.
    static const char *const QuotaPickList;
    static const char *const QuotaKeyList;

    // The group that a new applicant is given: the group list's current row when the insertion
    // began.
    QString NewApplicantGroup() const { return m_newGroup; }

    // Handlers.
    void fdsStudentBeforeInsert(TpFIBDataSet &ds);
    void fdsStudentNewRecord(TpFIBDataSet &ds);
    void fdsEGEAfterPost(TpFIBDataSet &ds);
    void DBGridStudentsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void DBGridEh2EditButtonDown(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);

protected:
    void FormCreate() override;
    void FormShow() override;
    QList<TpFIBDataSet *> FacultyDataSets() const override;
    QList<TpFIBDataSet *> GroupModeDataSets() const override;
    bool HasMarksSheets() const override;
    int ModuleTag() const override;

private:
    QString m_newGroup;
};

// The window last created for module 12 (nullptr when none is open).
extern QPointer<TfrmAbiturient> frmAbiturient;
