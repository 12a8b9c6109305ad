/*
 * Gives one dataset a transaction of its own with autocommit off, so posted edits wait until the
 * panel's buttons or the close question commit or roll them back. The constructor rewires the
 * dataset and subscribes to the transaction's pending-work and lost-work signals, which drive
 * updatePanel: it sets the label text and shows the panel only while work waits or was lost.
 * Commit and Rollback end by emitting ended(), and CloseQuery routes the user's answer into them.
 * m_lost is sticky: a lost-connection signal or a refused commit sets it, and only Rollback clears
 * it.
 */
#include "kwPendingChanges.h"

#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBTransaction.h"
#include "kwChildForm.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

TkwPendingChanges::TkwPendingChanges(QWidget *parent, const char *name, TpFIBDataSet *dataSet,
                                     const kw::PendingTexts &texts)
    : QWidget(parent), m_ds(dataSet), m_notice(QString::fromUtf8(texts.notice)),
      m_question(QString::fromUtf8(texts.closeQuestion)) {
    setObjectName(QString::fromUtf8(name));
    // The dataset's own transaction, with the parameters of the one it had; owned by the dataset,
    // so it outlives every statement of it. Work still waiting when it goes away was never
    // confirmed: the data layer rolls it back.
    m_tr = new TpFIBTransaction(dataSet);
    m_tr->setObjectName(dataSet->objectName() + QStringLiteral("Transaction"));
    // Copies the replaced transaction's parameters so the isolation stays the same; a dataset
    // without a transaction gets an empty list.
    m_tr->setTRParams(dataSet->transaction() ? dataSet->transaction()->trParams() : QStringList());
    m_tr->setDefaultDatabase(dataSet->database());
    dataSet->setTransaction(m_tr);
    dataSet->setUpdateTransaction(m_tr);
    // Without this each post would commit at once and nothing would ever wait for the buttons.
    dataSet->setAutoCommit(false);
    // Lets code that holds only the dataset reach this panel through the property
    // "kwPendingChanges".
    dataSet->setProperty("kwPendingChanges", QVariant::fromValue<QObject *>(this));
    connect(m_tr, &TpFIBTransaction::pendingWorkChanged, this, &TkwPendingChanges::updatePanel);
    connect(m_tr, &TpFIBTransaction::pendingWorkLostChanged, this, [this](bool lost) {
        // Or-ed in, so a later signal carrying false does not clear a loss already seen.
        m_lost = m_lost || lost;
        updatePanel();
    });

    auto *pl = new QVBoxLayout(this);
    pl->setContentsMargins(2, 2, 2, 2);
    lblPending = new QLabel(m_notice, this);
    lblPending->setObjectName(QStringLiteral("lblPending"));
    lblPending->setWordWrap(true);
    lblPending->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    pl->addWidget(lblPending);
    auto *bl = new QHBoxLayout;
    btnCommit = new QPushButton(QStringLiteral("Сохранить"), this);
    btnCommit->setObjectName(QStringLiteral("btnCommit"));
    btnCommit->setToolTip(QString::fromUtf8(texts.commitHint));
    btnRollback = new QPushButton(QStringLiteral("Отменить"), this);
    btnRollback->setObjectName(QStringLiteral("btnRollback"));
    btnRollback->setToolTip(QString::fromUtf8(texts.rollbackHint));
    bl->addWidget(btnCommit);
    bl->addWidget(btnRollback);
    pl->addLayout(bl);
    // Wraps a member action so that an exception thrown from a button click is shown over the
    // window instead of leaving the Qt slot.
    auto guarded = [this](void (TkwPendingChanges::*fn)()) {
        return [this, fn] {
            try {
                (this->*fn)();
            } catch (const std::exception &e) {
                ShowException(e, window());
            }
        };
    };
    connect(btnCommit, &QPushButton::clicked, this, guarded(&TkwPendingChanges::Commit));
    connect(btnRollback, &QPushButton::clicked, this, guarded(&TkwPendingChanges::Rollback));
    // Without a parent layout, placing the panel is left to the caller.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    setVisible(false);
}

TkwPendingChanges::~TkwPendingChanges() = default;

bool TkwPendingChanges::Pending() const {
    // The editing term counts a modified record not yet posted, which the transaction does not
    // know about; updatePanel's visibility test leaves it out.
    return m_tr->hasPendingWork() || m_lost || (m_ds && m_ds->isEditing() && m_ds->modified());
}

bool TkwPendingChanges::Lost() const {
    return m_lost;
}

void TkwPendingChanges::Commit() {
    // Work known to be lost is never reported as saved.
    if (m_lost)
        throw EDatabaseError(lblPending->text());
    if (m_ds && m_ds->isEditing())
        m_ds->post();
    try {
        // commitRetaining keeps the transaction open for the next change; it is tried even when
        // work was lost, so the data layer is the one that refuses it.
        if (m_tr->inTransaction() || m_tr->pendingWorkLost())
            m_tr->commitRetaining();
    } catch (const EFIBError &e) {
        // Refused because the work went with the connection: the panel says so until the data
        // are read again.
        if (e.kind() == TKindIBError::keLostConnect) {
            m_lost = true;
            updatePanel();
        }
        // Rethrown after marking, so the caller still sees the failure and ended() is not emitted.
        throw;
    }
    emit ended();
}

void TkwPendingChanges::Rollback() {
    if (m_ds && m_ds->isEditing())
        m_ds->cancel();
    if (m_tr->inTransaction())
        m_tr->rollbackRetaining();
    // Cleared before updatePanel, so the panel goes back to its normal notice or hides.
    m_lost = false;
    updatePanel();
    // Re-reads the rows so that what was rolled back or lost is replaced by what the server holds.
    if (m_ds && m_ds->active())
        m_ds->reopenLocate();
    emit ended();
}

QString TkwPendingChanges::CloseQuestion() const {
    return m_question;
}

bool TkwPendingChanges::CloseQuery() {
    if (!Pending())
        return true;
    const QMessageBox::StandardButton answer =
        MessageDlg(m_question, TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                   QMessageBox::Yes, window());
    try {
        if (answer == QMessageBox::Yes) {
            Commit();
            return true;
        }
        if (answer == QMessageBox::No) {
            Rollback();
            return true;
        }
    } catch (const std::exception &e) {
        ShowException(e, window());
    }
    // Reached on Cancel, or when Commit or Rollback threw: the window stays open with its changes
    // in place.
    return false;
}

void TkwPendingChanges::updatePanel() {
    if (m_lost) {
        // Named by the module window that holds the panel, so the user knows whose changes.
        QString title;
        // Walks up from the direct parent and stops at the first module form or top-level window;
        // the title stays empty when neither is found.
        for (QWidget *w = parentWidget(); w && title.isEmpty(); w = w->parentWidget())
            if (qobject_cast<TkwChildForm *>(w) || w->isWindow())
                title = w->windowTitle();
        lblPending->setText(QStringLiteral("Изменения в окне «%1» не сохранены: связь с базой данных прервалась. "
                                           "Нажмите «Отменить», чтобы перечитать данные, и повторите изменения.")
                                .arg(title));
    } else {
        lblPending->setText(m_notice);
    }
    setVisible(m_tr->hasPendingWork() || m_lost);
}
