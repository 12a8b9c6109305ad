#include "kwPendingChanges.h"

#include "TpFIBDataSet.h"
#include "TpFIBTransaction.h"
#include "kwModuleDef.h"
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
    // so it outlives every statement of it. Work still waiting when the dataset goes away was
    // never confirmed: it is rolled back, not committed.
    m_tr = new TpFIBTransaction(dataSet);
    m_tr->setObjectName(dataSet->objectName() + QStringLiteral("Transaction"));
    m_tr->setTRParams(dataSet->transaction() ? dataSet->transaction()->trParams() : QStringList());
    m_tr->setDefaultDatabase(dataSet->database());
    dataSet->setTransaction(m_tr);
    dataSet->setUpdateTransaction(m_tr);
    dataSet->setAutoCommit(false);
    dataSet->setProperty("kwPendingChanges", QVariant::fromValue<QObject *>(this));
    connect(dataSet, &QObject::destroyed, m_tr, [tr = m_tr] {
        if (tr->inTransaction())
            tr->rollback();
    });
    auto posted = [self = QPointer<TkwPendingChanges>(this)](TpFIBDataSet &) {
        if (self)
            self->setPending(true);
    };
    kw::Chain(dataSet->AfterPost, posted);
    kw::Chain(dataSet->AfterDelete, posted);
    connect(m_tr, &TpFIBTransaction::committed, this, [this] { setPending(false); });
    connect(m_tr, &TpFIBTransaction::rolledBack, this, [this] { setPending(false); });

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
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    setVisible(false);
}

TkwPendingChanges::~TkwPendingChanges() = default;

bool TkwPendingChanges::Pending() const {
    return m_posted || (m_ds && m_ds->isEditing() && m_ds->modified());
}

void TkwPendingChanges::Commit() {
    if (m_ds && m_ds->isEditing())
        m_ds->post();
    if (m_tr->inTransaction())
        m_tr->commitRetaining();
    setPending(false);
    emit ended();
}

void TkwPendingChanges::Rollback() {
    if (m_ds && m_ds->isEditing())
        m_ds->cancel();
    if (m_tr->inTransaction())
        m_tr->rollbackRetaining();
    setPending(false);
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
    return false;
}

void TkwPendingChanges::setPending(bool on) {
    m_posted = on;
    setVisible(on);
}
