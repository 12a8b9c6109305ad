#pragma once
// TfrmRPD ("Рабочие программы дисциплин"): the teachers' disciplines (view PPSDIS) and, in a
// row-detail panel, the competences each one forms.
#include "kwChildForm.h"

#include <QPointer>

class QGroupBox;
class QTabWidget;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmRPD : public TkwChildForm {
    Q_OBJECT
public:
    TfrmRPD();
    ~TfrmRPD() override;

    TpFIBDataSet *fdsRPD;
    TpFIBDataSet *fdsCompet;
    QGroupBox *GroupBox1;  // "Рабочие программы дисциплин"
    TDBGridEh *DBGridEh1;
    QTabWidget *PageControl1;  // "Компетенции"
    TDBNavigator *DBNavigator1;
    TDBGridEh *DBGridEh2;

protected:
    void FormCreate() override;
};

extern QPointer<TfrmRPD> frmRPD;
