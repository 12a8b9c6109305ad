/*
 * Implements the dataset: named filter conditions, the choice of read and write transactions, the
 * generated write statements, parameter lookup, opening and closing, and the reaction to
 * connection and transaction events. All state lives in the DataSetPrivate held by `d`. open() and
 * reopen() go through doOpen, which calls openChecked. That step prepares the select, binds its
 * parameters, opens a cursor and fetches the first block of rows. close() and the connection and
 * transaction handlers go through doClose. Write statements are prepared on demand and cached per
 * connection until the statement text, the database or the connection changes.
 */
#include "TpFIBDataSet.h"

#include "FIBFormat.h"
#include "FIBUserMessages.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
#include "internal/datasetprivate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

using namespace fib::detail;
using State = TpFIBDataSet::State;

// ---- TFIBConditions ---------------------------------------------------------------------------

TFIBCondition &TFIBConditions::add(const QString &name, const QString &text, bool enabled) {
    // Keeps names unique: an existing condition of that name is overwritten in place rather than
    // added twice.
    if (TFIBCondition *c = find(name)) {
        c->text = text;
        c->enabled = enabled;
        return *c;
    }
    m_items.push_back({name, text, enabled});
    return m_items.back();
}

// Linear search with a case-sensitive name comparison; returns the first match, or null when there
// is none.
TFIBCondition *TFIBConditions::find(const QString &name) {
    for (TFIBCondition &c : m_items)
        if (c.name == name)
            return &c;
    return nullptr;
}

const TFIBCondition *TFIBConditions::find(const QString &name) const {
    for (const TFIBCondition &c : m_items)
        if (c.name == name)
            return &c;
    return nullptr;
}

TFIBCondition &TFIBConditions::byName(const QString &name) {
    if (TFIBCondition *c = find(name))
        return *c;
    // Unlike find, a missing name is an error rather than a null result.
    throw EDatabaseError(QStringLiteral("Условие \"%1\" не найдено").arg(name));
}

// Removes only the first entry of that name and reports whether one was found.
bool TFIBConditions::remove(const QString &name) {
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const TFIBCondition &c) { return c.name == name; });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

// Keeps the order in which the conditions were added and skips both disabled conditions and those
// whose text is only whitespace.
QStringList TFIBConditions::enabledTexts() const {
    QStringList out;
    for (const TFIBCondition &c : m_items)
        if (c.enabled && !c.text.trimmed().isEmpty())
            out << c.text;
    return out;
}

namespace fib::detail {

DataSetPrivate::~DataSetPrivate() = default;

TpFIBTransaction *DataSetPrivate::readTransaction() const {
    // The dataset's own transaction wins; without one, the database's default is used, and without
    // a database the result is null.
    if (tr)
        return tr;
    return db ? db->defaultTransaction() : nullptr;
}

TpFIBTransaction *DataSetPrivate::writeTransaction() const {
    // Writes prefer updTr, then the read transaction tr, then the database's default update
    // transaction; for example, with only tr set, writes run in tr.
    if (updTr)
        return updTr;
    if (tr)
        return tr;
    return db ? db->defaultUpdateTransaction() : nullptr;
}

void DataSetPrivate::requireActive() const {
    if (state == State::Inactive)
        throw EDatabaseError(QStringLiteral("Набор данных %1 закрыт").arg(q->objectName()));
}

// ---- statements -------------------------------------------------------------------------------

QString DataSetPrivate::effectiveSelect() const {
    // The select text with every enabled, non-blank condition added to it.
    return addConditions(selectSQL, conditions.enabledTexts());
}

QStringList DataSetPrivate::keyFieldNames() const {
    return fib::splitFieldNames(au.KeyFields);
}

void DataSetPrivate::loadComputedColumns() {
    // Runs once per open, because openChecked resets computedLoaded. If there is no table name or
    // no connected database, the flag stays false, so a later call tries again.
    if (computedLoaded || au.UpdateTableName.isEmpty() || !db || !db->connected())
        return;
    computedLoaded = true;
    TpFIBQuery qy;
    qy.setDatabase(db);
    qy.setTransaction(readTransaction());
    qy.setSQL(QStringLiteral("select trim(rf.rdb$field_name) from rdb$relation_fields rf "
                             "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "where rf.rdb$relation_name = :T and f.rdb$computed_blr is not null"));
    // Unquoted names are stored upper-cased in the system tables, so the table name is matched in
    // upper case.
    qy.paramByName(QStringLiteral("T")).setValue(au.UpdateTableName.toUpper());
    qy.execQuery();
    while (!qy.eof()) {
        computedColumns << qy.field(0).asString().trimmed();
        qy.next();
    }
    qy.close();
}

WriteTarget DataSetPrivate::writeTarget() const {
    WriteTarget t;
    const QString table = au.UpdateTableName;
    // Without a table name, or with one that is not a plain identifier, the target stays empty and
    // no statement is generated from it.
    if (table.isEmpty() || !fib::isPlainIdentifier(table))
        return t;
    t.table = table;
    // Only data fields read from the update table's own non-computed columns are written. When two
    // fields read the same column, only the first one is kept.
    for (TFIBField *f : fields)
        if (f->fieldKind() == TFieldKind::fkData && !f->originName().isEmpty() &&
            f->relationName().compare(table, Qt::CaseInsensitive) == 0 &&
            !computedColumns.contains(f->originName(), Qt::CaseInsensitive)) {
            bool dup = false;
            for (const WriteColumn &o : t.columns)
                if (o.column == f->originName())
                    dup = true;
            if (!dup)
                t.columns << WriteColumn{f->originName(), f->fieldName()};
        }
    for (const QString &k : keyFieldNames()) {
        TFIBField *f = fieldNamed(k);
        // Keys are all or nothing: if any key field is missing or has no origin column, the whole
        // key list is emptied.
        if (!f || f->originName().isEmpty()) {
            t.keys.clear();
            break;
        }
        t.keys << WriteColumn{f->originName(), f->fieldName()};
    }
    return t;
}

QString DataSetPrivate::reduceForModified(const QString &sql, bool isInsert) const {
    // An update writes only what the edit assigned, so that it never puts back values another user
    // changed meanwhile in columns this edit did not touch; an insert writes every column unless
    // UpdateOnlyModifiedFields leaves the unassigned ones to their defaults.
    if ((isInsert && !au.UpdateOnlyModifiedFields) || sql.isEmpty())
        return sql;
    // Names that are not data fields are always kept, because they are parameters or expressions.
    // A data field is kept only when this edit assigned it, which is its editModified slot,
    // reached through colOf.
    auto keep = [&](const QString &param) {
        TFIBField *f = fieldNamed(param);
        if (!f || f->fieldKind() != TFieldKind::fkData)
            return true;  // not a field: a dataset parameter or an expression
        return editModified[size_t(colOf[size_t(f->index())])] != 0;
    };
    bool reduced = false;
    const QString out = isInsert ? reduceInsert(sql, keep, &reduced) : reduceUpdate(sql, keep, &reduced);
    // When the reducer reports nothing removed, the original text is returned unchanged.
    return reduced ? out : sql;
}

Statement *DataSetPrivate::writeStatement(const QString &sql) {
    Connection *conn = requireConnection(db);
    // Prepared statements belong to one connection, so the whole cache is discarded when the
    // connection changes.
    if (writeConn != conn) {
        writeStmts.clear();
        writeConn = conn;
    }
    auto it = writeStmts.find(sql);
    // A cached statement is reused only while it is still prepared; otherwise it is prepared again
    // and replaces the cache entry.
    if (it != writeStmts.end() && it->second->prepared())
        return it->second.get();
    auto stmt = std::make_unique<Statement>(conn);
    stmt->prepare(requireTransaction(writeTransaction()), sql);
    stmt->setColumnLabeler([this](const QString &table, const QString &column, const QString &param) {
        return columnLabel(table, column, param);
    });
    Statement *p = stmt.get();
    writeStmts[sql] = std::move(stmt);
    return p;
}

QString DataSetPrivate::columnLabel(const QString &table, const QString &column, const QString &param) const {
    // The field is found in this order: from the parameter when it names a new or old value; else
    // the data field read from that table and column; else, for the update table only, the field
    // named like the column. The result is empty when no field is found or the field has no
    // display label.
    const TFIBField *f = nullptr;
    if (!param.isEmpty()) {
        const ParamLookup p = lookupWriteParam(param, false, paramNames());
        if (p.source == ParamSource::NewValue || p.source == ParamSource::OldValue)
            f = fieldNamed(p.name);
    }
    // The field read from that column; else the field of that name when the column is of the
    // table the dataset writes.
    if (!f && !column.isEmpty()) {
        for (const TFIBField *x : fields)
            if (x->fieldKind() == TFieldKind::fkData && x->originName().compare(column, Qt::CaseInsensitive) == 0 &&
                x->relationName().compare(table, Qt::CaseInsensitive) == 0) {
                f = x;
                break;
            }
        if (!f && table.compare(au.UpdateTableName.trimmed(), Qt::CaseInsensitive) == 0)
            f = fieldNamed(column);
    }
    return f && f->hasDisplayLabel() ? f->displayLabel() : QString();
}

ParamNames DataSetPrivate::paramNames() const {
    // These are the callbacks the lookup functions use to classify a name: a field, a dataset
    // parameter (case-insensitive), or a master field.
    ParamNames n;
    n.isField = [this](const QString &name) { return fieldNamed(name) != nullptr; };
    n.isParam = [this](const QString &name) {
        for (const TFIBParam &p : params)
            if (p.name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    n.isMasterField = [this](const QString &name) {
        bool found = false;
        masterValue(name, found);
        return found;
    };
    return n;
}

QVariant DataSetPrivate::paramValue(const QString &name) const {
    for (const TFIBParam &p : params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p.value();
    return QVariant();
}

QVariant DataSetPrivate::selectParam(const QString &name, bool &found) const {
    // Master values are offered only when a master exists. Found is false when the name resolves
    // to nothing, and then a null value is returned.
    const ParamLookup p = lookupSelectParam(name, master != nullptr, master && master->active(), paramNames());
    found = p.source != ParamSource::None;
    switch (p.source) {
    case ParamSource::Master: {
        bool mf = false;
        return masterValue(p.name, mf);
    }
    case ParamSource::DataSetParam:
        return paramValue(p.name);
    default:
        return QVariant();
    }
}

QVariant DataSetPrivate::writeParam(const QString &name, bool &found, bool refresh) const {
    // A Null source still reports found as true and yields a null value.
    const ParamLookup p = lookupWriteParam(name, refresh, paramNames());
    found = p.source != ParamSource::None;
    const Rec rec = activeRecord();
    switch (p.source) {
    case ParamSource::NewValue: {
        // New values come from the active record. Calculated and other non-data fields go through
        // fieldValue, and blob columns are passed as a blob reference.
        TFIBField *f = fieldNamed(p.name);
        if (f->fieldKind() != TFieldKind::fkData)
            return fieldValue(f);
        const int col = colOf[size_t(f->index())];
        if (layout.col(col).sqlType == kSqlBlob)
            return blobRefValue(rec, col);
        return columnValue(rec, col);
    }
    case ParamSource::OldValue: {
        TFIBField *f = fieldNamed(p.name);
        // Non-data fields have no stored original, so their old value is null.
        if (f->fieldKind() != TFieldKind::fkData)
            return QVariant();
        const int col = colOf[size_t(f->index())];
        if (layout.col(col).sqlType == kSqlBlob) {
            Rec orig;
            orig.raw = rec.raw;
            // The Rec is built over the raw buffer alone, so the blob reference names the value
            // stored before the edit.
            orig.valid = rec.raw != nullptr;
            return blobRefValue(orig, col);
        }
        return rawColumnValue(rec.raw, col);
    }
    case ParamSource::Master: {
        bool mf = false;
        return masterValue(p.name, mf);
    }
    case ParamSource::DataSetParam:
        return paramValue(p.name);
    case ParamSource::Null:
    case ParamSource::None:
        break;
    }
    return QVariant();
}

// ---- open and close ---------------------------------------------------------------------------

void DataSetPrivate::setReadRefusal(const QString &text) {
    // The signal fires only when the text actually changes.
    if (readRefusal == text)
        return;
    readRefusal = text;
    emit q->readRefusalChanged(text);
}

void DataSetPrivate::doOpen() {
    try {
        openChecked();
    } catch (const EFIBError &e) {
        // Only a refusal to read a named object is recorded. With tolerateReadRefusal set it is
        // swallowed and the dataset stays Inactive; every other error propagates.
        const QString refused = fib::RefusedObject(e);
        if (refused.isEmpty())
            throw;
        setReadRefusal(refused);
        if (!tolerateReadRefusal)
            throw;
        return;
    }
    // A successful open clears the refusal. An open deferred to the master leaves it as it was.
    if (state != State::Inactive)
        setReadRefusal(QString());
}

void DataSetPrivate::openChecked() {
    if (state != State::Inactive)
        return;
    // A detail whose master is closed stays Inactive without error.
    if (master && !master->active())
        return;  // opens with its master
    if (selectSQL.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("У набора данных %1 нет запроса").arg(q->objectName()));
    if (q->BeforeOpen)
        q->BeforeOpen(*q);
    Connection *conn = requireConnection(db);
    TpFIBTransaction *t = readTransaction();
    ITransaction *h = requireTransaction(t);
    const QString text = effectiveSelect();
    // Re-prepares only when there is no statement, the connection changed, the text changed (for
    // example after a condition was toggled), or the statement is no longer prepared.
    if (!sel || sel->connection() != conn || selText != text || !sel->prepared()) {
        auto s = std::make_unique<Statement>(conn);
        s->prepare(h, text);
        sel = std::move(s);
        selText = text;
    }
    // Binding runs on every open, so new master or parameter values apply even when the prepared
    // statement is reused.
    sel->bind(h, [this](const QString &name, bool &found) { return selectParam(name, found); });
    masterValues = currentMasterValues();
    cursor.reset(sel->openCursor(h), conn);
    cursorTr = t;
    cursorConn = conn;
    // Registers the dataset as a user of the cursor's transaction; connectionLost removes it
    // again.
    addTransactionUser(t, this);
    cs = conn->charset();
    emitAboutToReset();
    layout = sel->output();
    rows.clear();
    base.clear();
    sortedAll.clear();
    arena.clear();
    calcCache.clear();
    localBlobs.clear();
    blobCache.clear();
    // Computed columns are re-read lazily for the newly opened statement.
    computedLoaded = false;
    computedColumns.clear();
    bindFields();
    try {
        applyRepository();
    } catch (const std::exception &) {
        // Labels are a convenience: a repository that cannot be read leaves the names.
    }
    state = State::Browse;
    try {
        // The first block holds fetchBlock rows, or every row when fetchBlock is zero or negative.
        // Sorting needs the whole result, so a sorted dataset fetches the rest before sorting.
        fetchRows(fetchBlock > 0 ? fetchBlock : INT_MAX, false);
        if (!sortFields.isEmpty()) {
            // While sorted (or filtered) every fetched row is also kept in `base`.
            while (cursor)
                fetchRows(INT_MAX, false);
            sortRows(rows);
            if (!filtered)
                sortedAll = rows;
        }
    } catch (...) {
        // A failure while fetching or sorting undoes the open: the cursor is closed, rows are
        // dropped, state goes back to Inactive and views get a reset before the error propagates.
        closeCursor();
        state = State::Inactive;
        rows.clear();
        emitReset();
        throw;
    }
    // After an open bof is always true, and eof is true only when no row came back; for example, 3
    // rows give cur 0, bof true, eof false.
    cur = rows.empty() ? -1 : 0;
    eof = bof = true;
    if (!rows.empty())
        eof = false;
    emitReset();
    // Quiet mode suppresses only the signals; AfterOpen and AfterScroll still run.
    if (!quiet()) {
        emit q->activeChanged(true);
        emit q->stateChanged(State::Browse);
        emit q->opened();
        emit q->currentChanged(cur, -1);
    }
    if (q->AfterOpen)
        q->AfterOpen(*q);
    if (q->AfterScroll)
        q->AfterScroll(*q);
}

void DataSetPrivate::doClose(bool keepWant) {
    // A closed dataset still drops its wish to be open unless the caller keeps it.
    if (state == State::Inactive) {
        if (!keepWant)
            wantOpen = false;
        return;
    }
    // BeforeClose runs before anything is cleared, so if it throws the dataset stays open.
    if (q->BeforeClose)
        q->BeforeClose(*q);
    if (!keepWant)
        wantOpen = false;
    closeCursor();
    emitAboutToReset();
    rows.clear();
    base.clear();
    sortedAll.clear();
    arena.clear();
    calcCache.clear();
    localBlobs.clear();
    // The edit buffer is dropped together with the rows it pointed into.
    editRow = -1;
    editOrig = nullptr;
    editValues.clear();
    editModified.clear();
    editCalc.clear();
    editModifiedAny = false;
    cur = -1;
    eof = bof = true;
    state = State::Inactive;
    emitReset();
    if (!quiet()) {
        emit q->stateChanged(State::Inactive);
        emit q->activeChanged(false);
        emit q->closed();
    }
    if (q->AfterClose)
        q->AfterClose(*q);
}

// ---- connection events ------------------------------------------------------------------------

void DataSetPrivate::connectionClosing() {
    try {
        // If doClose throws (for example from BeforeClose), the cursor is still closed. The
        // statements are discarded because they belong to the closing connection.
        doClose(false);
    } catch (...) {
        closeCursor();
    }
    sel.reset();
    writeStmts.clear();
    writeConn = nullptr;
}

void DataSetPrivate::connectionLost() {
    // The cursor is only dropped here, and state and rows are left as they were. activeWhenLost
    // records whether connectionRestored should reopen.
    activeWhenLost = state != State::Inactive;
    cursor.drop();
    if (cursorTr)
        removeTransactionUser(cursorTr, this);
    cursorTr = nullptr;
    cursorConn = nullptr;
    sel.reset();
    writeStmts.clear();
    writeConn = nullptr;
}

void DataSetPrivate::connectionRestored() {
    if (!activeWhenLost)
        return;
    activeWhenLost = false;
    // Only a dataset still in Browse is reopened and positioned back; one in Edit or Insert just
    // has its flag cleared.
    if (state == State::Browse)
        q->reopenLocate();
}

void DataSetPrivate::transactionEnding(bool commit) {
    // On commit the remaining rows are fetched before the cursor closes, so the already-open
    // dataset keeps its full result. On rollback it closes but keeps wantOpen.
    if (commit) {
        while (cursor)
            fetchRows(INT_MAX, true);
        closeCursor();
    } else {
        doClose(true);
    }
}

} // namespace fib::detail

// ---- TpFIBDataSet -----------------------------------------------------------------------------

TpFIBDataSet::TpFIBDataSet(QObject *parent) : QObject(parent), d(std::make_unique<DataSetPrivate>(this)) {}

TpFIBDataSet::~TpFIBDataSet() {
    for (const auto &c : d->masterConnections)
        QObject::disconnect(c);
    d->masterConnections.clear();
    d->disableCount = 1;  // no signals while dying
    // Errors while closing are swallowed; at least the cursor is closed.
    try {
        d->doClose(false);
    } catch (...) {
        d->closeCursor();
    }
    d->sel.reset();
    d->writeStmts.clear();
    if (d->db)
        unregisterClient(d->db, d.get());
}

TpFIBDatabase *TpFIBDataSet::database() const {
    return d->db.data();
}

void TpFIBDataSet::setDatabase(TpFIBDatabase *db) {
    if (d->db == db)
        return;
    // Prepared select and write statements belong to the old database's connection, so they are
    // dropped with it.
    close();
    d->sel.reset();
    d->writeStmts.clear();
    if (d->db)
        unregisterClient(d->db, d.get());
    d->db = db;
    registerClient(db, d.get());
}

TpFIBTransaction *TpFIBDataSet::transaction() const {
    return d->readTransaction();
}

void TpFIBDataSet::setTransaction(TpFIBTransaction *tr) {
    if (d->tr == tr)
        return;
    // A transaction without a database brings its default database along when none is set yet.
    close();
    d->tr = tr;
    if (tr && !d->db)
        setDatabase(tr->defaultDatabase());
}

TpFIBTransaction *TpFIBDataSet::updateTransaction() const {
    return d->writeTransaction();
}

void TpFIBDataSet::setUpdateTransaction(TpFIBTransaction *tr) {
    // Does not close the dataset; only later writes use the new transaction.
    d->updTr = tr;
}

bool TpFIBDataSet::autoCommit() const {
    return d->autoCommit;
}

void TpFIBDataSet::setAutoCommit(bool on) {
    d->autoCommit = on;
}

QString TpFIBDataSet::selectSQL() const {
    return d->selectSQL;
}

void TpFIBDataSet::setSelectSQL(const QString &sql) {
    if (sql == d->selectSQL)
        return;
    // Changing the select closes the dataset and drops the prepared statement, so the next open
    // prepares the new text.
    close();
    d->selectSQL = sql;
    d->sel.reset();
}

QString TpFIBDataSet::insertSQL() const {
    return d->insertSQL;
}
void TpFIBDataSet::setInsertSQL(const QString &sql) {
    d->insertSQL = sql;
}
QString TpFIBDataSet::updateSQL() const {
    return d->updateSQL;
}
void TpFIBDataSet::setUpdateSQL(const QString &sql) {
    d->updateSQL = sql;
}
QString TpFIBDataSet::deleteSQL() const {
    return d->deleteSQL;
}
void TpFIBDataSet::setDeleteSQL(const QString &sql) {
    d->deleteSQL = sql;
}
QString TpFIBDataSet::refreshSQL() const {
    return d->refreshSQL;
}
void TpFIBDataSet::setRefreshSQL(const QString &sql) {
    d->refreshSQL = sql;
}
QString TpFIBDataSet::refreshCondition() const {
    return d->refreshCondition;
}
void TpFIBDataSet::setRefreshCondition(const QString &condition) {
    d->refreshCondition = condition;
}

TAutoUpdateOptions &TpFIBDataSet::autoUpdateOptions() {
    return d->au;
}
const TAutoUpdateOptions &TpFIBDataSet::autoUpdateOptions() const {
    return d->au;
}

QString TpFIBDataSet::effectiveSelectSQL() const {
    return d->effectiveSelect();
}

QString TpFIBDataSet::effectiveInsertSQL() const {
    // Explicit non-blank text wins; otherwise the statement is generated from writeTarget.
    // Computed columns are loaded first so that they are left out, which is a cached load and the
    // reason for the const_cast.
    if (!d->insertSQL.trimmed().isEmpty())
        return d->insertSQL;
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return generateInsert(d->writeTarget());
}

QString TpFIBDataSet::effectiveUpdateSQL() const {
    if (!d->updateSQL.trimmed().isEmpty())
        return d->updateSQL;
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return generateUpdate(d->writeTarget());
}

QString TpFIBDataSet::effectiveDeleteSQL() const {
    if (!d->deleteSQL.trimmed().isEmpty())
        return d->deleteSQL;
    // The computed columns are not loaded here.
    return generateDelete(d->writeTarget());
}

QString TpFIBDataSet::effectiveRefreshSQL() const {
    if (!d->refreshSQL.trimmed().isEmpty())
        return d->refreshSQL;
    // Without a refresh statement, the select with only the refresh condition added is used.
    // Without either, a statement is generated from the write target.
    if (!d->refreshCondition.trimmed().isEmpty())
        return addConditions(d->selectSQL, {d->refreshCondition});
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return generateRefresh(d->writeTarget());
}

TFIBParam &TpFIBDataSet::paramByName(const QString &name) {
    for (TFIBParam &p : d->params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    // A missing parameter is created under its upper-cased name, so later case-insensitive lookups
    // find it.
    d->params.emplace_back(name.toUpper());
    return d->params.back();
}

QVariant TpFIBDataSet::paramValue(const QString &name) const {
    // Unlike paramByName, this never creates a parameter; an unknown name gives a null value.
    for (const TFIBParam &p : d->params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p.value();
    return QVariant();
}

QStringList TpFIBDataSet::paramNames() const {
    // Names are parsed from the select with its enabled conditions, each listed once.
    return parseParams(d->effectiveSelect()).uniqueNames();
}

TFIBConditions &TpFIBDataSet::conditions() {
    return d->conditions;
}
const TFIBConditions &TpFIBDataSet::conditions() const {
    return d->conditions;
}

void TpFIBDataSet::applyConditions(bool reopen) {
    // A closed dataset, or one called with reopen false, only picks up the conditions at its next
    // open.
    if (reopen && active()) {
        d->doClose(true);
        d->wantOpen = true;
        d->doOpen();
    }
}

void TpFIBDataSet::cancelConditions(bool reopen) {
    for (TFIBCondition &c : d->conditions)
        c.enabled = false;
    applyConditions(reopen);
}

QString TpFIBDataSet::readRefusal() const {
    return d->readRefusal;
}

bool TpFIBDataSet::tolerateReadRefusal() const {
    return d->tolerateReadRefusal;
}

void TpFIBDataSet::setTolerateReadRefusal(bool on) {
    d->tolerateReadRefusal = on;
}

void TpFIBDataSet::open() {
    d->wantOpen = true;
    d->doOpen();
}

void TpFIBDataSet::close() {
    // A pending edit is cancelled first, and errors from the cancel are ignored so that the close
    // still happens.
    if (d->state == State::Edit || d->state == State::Insert) {
        try {
            cancel();
        } catch (...) {
        }
    }
    d->doClose(false);
}

void TpFIBDataSet::reopen() {
    // checkBrowseMode runs first only in Edit or Insert, so its errors stop the reopen before
    // anything is closed.
    if (d->state == State::Edit || d->state == State::Insert)
        checkBrowseMode();
    d->doClose(true);
    d->wantOpen = true;
    d->doOpen();
}

bool TpFIBDataSet::active() const {
    return d->state != State::Inactive;
}

State TpFIBDataSet::state() const {
    return d->state;
}

void TpFIBDataSet::reopenLocate(const QString &keyFields) {
    // The key fields come from the argument, else from KeyFields, else from the first field. A
    // closed dataset is simply opened.
    QStringList keys = fib::splitFieldNames(keyFields);
    if (keys.isEmpty())
        keys = d->keyFieldNames();
    if (keys.isEmpty() && !d->fields.empty())
        keys << d->fields.front()->fieldName();
    if (!active()) {
        open();
        return;
    }
    checkBrowseMode();
    QVariantList values;
    // Key values are captured before the close. A missing key field disables locating, and
    // positioning then falls back to the old row index.
    bool have = d->cur >= 0;
    if (have)
        for (const QString &k : keys) {
            TFIBField *f = d->fieldNamed(k);
            if (!f) {
                have = false;
                break;
            }
            values << f->value();
        }
    const int row = d->cur;
    if (BeforeRefresh)
        BeforeRefresh(*this);
    // The bracket gives views one reset for the whole close and reopen, and it is released even
    // when the reopen throws.
    disableControls();
    try {
        d->doClose(true);
        d->wantOpen = true;
        d->doOpen();
        bool found = false;
        if (have)
            found = locate(keys.join(QLatin1Char(';')), values);
        // If locating fails, the old index is restored, clamped to the last row; for example, row
        // 7 with 5 rows after the reopen lands on row 4.
        if (!found && row >= 0) {
            d->ensureFetched(row);
            if (!d->rows.empty())
                d->moveTo(qMin(row, int(d->rows.size()) - 1));
        }
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TpFIBDataSet::disableControls() {
    // Calls nest: only the first disable emits aboutToReset, and only the matching last enable
    // emits the reset signals. For example, disable, disable, enable emits nothing; the second
    // enable emits all three.
    if (d->disableCount++ == 0) {
        d->pendingReset = false;
        emit aboutToReset();
    }
}

void TpFIBDataSet::enableControls() {
    // Extra enables while not disabled are ignored, so the count never goes below zero.
    if (d->disableCount == 0)
        return;
    if (--d->disableCount == 0) {
        d->pendingReset = false;
        emit dataReset();
        emit stateChanged(d->state);
        emit currentChanged(d->cur, -1);
    }
}

bool TpFIBDataSet::controlsDisabled() const {
    return d->disableCount > 0;
}

int TpFIBDataSet::tag() const {
    return d->tag;
}

void TpFIBDataSet::setTag(int tag) {
    d->tag = tag;
}
