// Master-detail links of a dataset: the detail follows its master's current record, and new
// detail records get the master's values in their link columns.
#include "TpFIBDataSet.h"

#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "internal/datasetprivate.h"

using namespace fib::detail;
using State = TpFIBDataSet::State;

namespace fib::detail {

// found stays false when the master is missing or closed, or has no such field. A "MAS_" prefix is
// tried without the prefix as a second lookup, so MAS_ID reads the master's ID.
QVariant DataSetPrivate::masterValue(const QString &name, bool &found) const {
    found = false;
    if (!master || !master->active())
        return QVariant();
    TFIBField *f = master->findField(name);
    if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
        f = master->findField(name.mid(4));
    if (!f)
        return QVariant();
    found = true;
    return f->value();
}

// Gives one value per unique parameter of the select, in that order, with null for names the
// master lacks. masterMoved compares this list with masterValues to skip needless reopening.
QVariantList DataSetPrivate::currentMasterValues() const {
    QVariantList out;
    if (!master)
        return out;
    const QStringList names = parseParams(effectiveSelect()).uniqueNames();
    for (const QString &n : names) {
        bool found = false;
        const QVariant v = masterValue(n, found);
        out << (found ? v : QVariant());
    }
    return out;
}

// Explicit links are "DETAIL=MASTER" pairs. An entry without '=', or starting with it, is ignored.
// Without explicit links, the equality conditions of the select are used where their parameter
// names a master field (a "MAS_" prefix is dropped if needed). Only data fields of the detail are
// set.
void DataSetPrivate::applyMasterLinks() {
    if (!master || !master->active())
        return;
    QList<QPair<QString, QString>> links;
    if (!masterLinks.isEmpty()) {
        for (const QString &l : masterLinks) {
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (eq > 0)
                links << qMakePair(l.left(eq).trimmed(), l.mid(eq + 1).trimmed());
        }
    } else {
        for (const auto &[col, param] : equalityLinks(selectSQL)) {
            QString mf = param;
            if (!master->findField(mf) && mf.startsWith(QLatin1String("MAS_")))
                mf = mf.mid(4);
            if (master->findField(mf))
                links << qMakePair(col, mf);
        }
    }
    for (const auto &[detail, masterField] : links) {
        TFIBField *f = fieldNamed(detail);
        TFIBField *m = master->findField(masterField);
        if (f && m && f->fieldKind() == TFieldKind::fkData)
            setFieldValue(f, m->value(), true);
    }
}

// ---- master-detail ----------------------------------------------------------------------------

void DataSetPrivate::connectMaster() {
    // Old connections are dropped first so that setting the master again never calls masterMoved
    // twice.
    for (const auto &c : masterConnections)
        QObject::disconnect(c);
    masterConnections.clear();
    if (!master)
        return;
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::currentChanged, q, [this] { masterMoved(); }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::opened, q, [this] { masterMoved(true); }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::dataReset, q, [this] { masterMoved(true); }));
    // Only a change to the master's current record or to all records (row -1) matters, and not
    // while the master is still editing; the Browse state change covers the end of that edit.
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::recordChanged, q, [this](int row) {
        if (master && (row < 0 || row == master->currentRow()) && !master->isEditing())
            masterMoved();
    }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::stateChanged, q, [this](State s) {
        if (s == State::Browse)
            masterMoved();
    }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::closed, q, [this] {
        if (state != State::Inactive)
            doClose(true);
    }));
    masterConnections.push_back(QObject::connect(master, &QObject::destroyed, q, [this] {
        masterConnections.clear();
        master = nullptr;
    }));
}

// A move that leaves the master's parameter values unchanged keeps the detail open, unless forced
// by the master opening or resetting its data.
void DataSetPrivate::masterMoved(bool force) {
    if (!wantOpen || !master)
        return;
    if (!master->active()) {
        if (state != State::Inactive)
            doClose(true);
        return;
    }
    const QVariantList values = currentMasterValues();
    if (!force && state != State::Inactive && values == masterValues)
        return;
    if (state == State::Edit || state == State::Insert) {
        // The change is kept and the detail stays on its record; the clerk is told why.
        try {
            q->checkBrowseMode();
        } catch (const std::exception &e) {
            fib::reportError(e);
            return;
        }
    }
    if (state != State::Inactive)
        doClose(true);
    // The detail stays closed when it cannot be read for the new master record. A refusal for
    // lack of rights is quiet (readRefusal() says it where the dataset is shown); any other
    // failure is reported.
    try {
        doOpen();
    } catch (const std::exception &e) {
        if (readRefusal.isEmpty())
            fib::reportError(e);
    }
}

} // namespace fib::detail

TpFIBDataSet *TpFIBDataSet::master() const {
    return d->master.data();
}

// Walks the proposed master's own chain of masters. If A's master is B, then B.setMaster(A) meets
// B there and is refused as circular.
void TpFIBDataSet::setMaster(TpFIBDataSet *master) {
    if (master == this)
        throw EDatabaseError(QStringLiteral("Набор данных не может быть главным для себя"));
    for (TpFIBDataSet *m = master; m; m = m->master())
        if (m == this)
            throw EDatabaseError(QStringLiteral("Круговая связь главный-подчинённый"));
    d->master = master;
    d->connectMaster();
}

QStringList TpFIBDataSet::masterLinks() const {
    return d->masterLinks;
}

void TpFIBDataSet::setMasterLinks(const QStringList &links) {
    d->masterLinks = links;
}
