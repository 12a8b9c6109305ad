#pragma once
// TfrmTagEditor ("Редактор потоков"): joins another load row into the stream of the current row of
// the load window. It lists the rows of the same year, kind of lesson, discipline and form of
// study with another audience that are not yet in the current row's stream (only rows with hours
// in the halves of the year where the current row has them); "Да" gives the chosen row the
// current row's stream number, or a new one from GEN_TAG to both rows when the current row has
// none, and commits.
#include <QDialog>

class QDialogButtonBox;
class TDBGridEh;
class TpFIBDataSet;

class TfrmTagEditor : public QDialog {
    Q_OBJECT
public:
    // `load`: the load window's dataset, on the current row.
    TfrmTagEditor(TpFIBDataSet &load, QWidget *parent = nullptr);

    TpFIBDataSet *fdsTags;  // the rows that may join
    TDBGridEh *DBGridEh1;
    QDialogButtonBox *Buttons;  // "Да", "Отмена"

    // Joins the current row of fdsTags into the stream; returns the stream number.
    int JoinChosen();

private:
    TpFIBDataSet &m_load;
};
