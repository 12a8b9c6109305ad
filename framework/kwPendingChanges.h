#pragma once
// TkwPendingChanges: the panel of a dataset whose posted changes wait for a commit instead of
// being committed at once. The dataset gets a transaction of its own, so the panel's "Сохранить"
// commits and "Отменить" rolls back this dataset's work only: never what other windows posted,
// and no other window's commit saves it half-way. While changes wait (or a record is being
// edited) the panel shows its notice and buttons; the window asks its close question before it
// closes (Yes saves, No undoes, Cancel keeps the window open). When the connection to the server
// is lost while changes wait, the panel says that this window's changes were not saved: a commit
// is then refused by the data layer, and "Отменить" re-reads the data.
//
//   pnlContractPending = new TkwPendingChanges(GroupBox2, "pnlContractPending", fdsContract, kFeeChanges);
//
// Created in the window's constructor, before the base preparation opens the dataset.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class TpFIBDataSet;
class TpFIBTransaction;

namespace kw {
struct PendingTexts {
    const char *notice;         // "Изменения сумм не сохранены в базе данных"
    const char *commitHint;     // tooltip of "Сохранить"
    const char *rollbackHint;   // tooltip of "Отменить"
    const char *closeQuestion;  // asked before the window closes with changes waiting
};
} // namespace kw

class TkwPendingChanges : public QWidget {
    Q_OBJECT
public:
    // Adds itself to the parent's layout (when it has one), hidden until changes wait.
    TkwPendingChanges(QWidget *parent, const char *name, TpFIBDataSet *dataSet, const kw::PendingTexts &texts);
    ~TkwPendingChanges() override;

    TpFIBDataSet *DataSet() const { return m_ds; }
    TpFIBTransaction *Transaction() const { return m_tr; }

    QLabel *lblPending;
    QPushButton *btnCommit;    // "Сохранить"
    QPushButton *btnRollback;  // "Отменить"

    // Changes were posted and not yet committed (or were lost with the connection), or a record
    // is being edited with changes.
    bool Pending() const;
    // The waiting changes were lost with the connection.
    bool Lost() const;
    // Posts an edited record and commits the dataset's transaction.
    void Commit();
    // Cancels an edited record, rolls the dataset's transaction back and re-reads the dataset.
    void Rollback();
    QString CloseQuestion() const;
    // The close question when changes wait: true when the window may close. A change the database
    // refuses is shown and keeps the window open with the change in place.
    bool CloseQuery();

signals:
    // The waiting changes were committed or rolled back.
    void ended();

private:
    void updatePanel();
    QPointer<TpFIBDataSet> m_ds;
    TpFIBTransaction *m_tr;
    QString m_notice;
    QString m_question;
    bool m_lost = false;  // the waiting work went with the connection; cleared by Rollback()
};
