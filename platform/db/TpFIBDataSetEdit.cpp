// Editing a dataset: edit, insert, append, post, cancel, delete, clone, and re-reading a record.
#include "TpFIBDataSet.h"

#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
#include "internal/datasetprivate.h"

#include "clock.h"

#include <iberror.h>

#include <algorithm>
#include <cstring>

using namespace fib::detail;
using State = TpFIBDataSet::State;

namespace {

// Why a change is refused: the server's privileges when they are the reason, else the dataset's own.
QString refusalText(const TpFIBDataSet &ds, TUpdateKind kind, const QString &otherwise) {
    const QString refused = ds.serverRefusal(kind);
    return refused.isEmpty() ? otherwise : QStringLiteral("Нет прав на сервере: %1").arg(refused);
}

} // namespace

namespace fib::detail {

// Empties the edit buffer but leaves editRow alone, so callers that end an edit set editRow
// themselves, as post and cancel do.
void DataSetPrivate::clearEditBuffer() {
    editOrig = nullptr;
    editValues.clear();
    editModified.clear();
    editCalc.clear();
    editModifiedAny = false;
}

// Reads at most one row: it binds the parameters, opens a cursor and fetches once. A server error
// throws with the statement text. No row returns false without calling use. The first row calls
// use with the statement, whose output buffer still holds that row. The cursor is owned by the
// CursorHandle for the length of the call.
bool DataSetPrivate::readStoredRecord(const QString &sql, const std::function<void(Statement *)> &use) {
    Statement *st = writeStatement(sql);
    ITransaction *h = requireTransaction(writeTransaction());
    st->bind(h, [this](const QString &name, bool &found) { return writeParam(name, found, true); });
    CursorHandle rs(st->openCursor(h), st->connection());
    Status status;
    const int rc = rs->fetchNext(&status, st->outBuffer());
    if (status.failed())
        throwStatus(status.get(), st->connection(), sql);
    if (rc != IStatus::RESULT_OK)
        return false;
    use(st);
    return true;
}

// Yields nullptr when the statement finds no row. Both callers fill the edit buffer before
// calling, so packEdit has a base record to build the new row from.
const uint8_t *DataSetPrivate::readRefreshed(const QString &sql) {
    const uint8_t *packed = nullptr;
    readStoredRecord(sql, [&](Statement *st) { packed = packEdit(&st->output(), st->outBuffer()); });
    return packed;
}

// Lets addUpdateConflictCheck pick the parameters it may check: only data fields changed in this
// edit qualify. An unknown name or a calculated field gives false.
QString DataSetPrivate::withConflictCheck(const QString &sql) const {
    return addUpdateConflictCheck(sql, [this](const QString &param) {
        const TFIBField *f = fieldNamed(param);
        return f && f->fieldKind() == TFieldKind::fkData && editModified[size_t(colOf[size_t(f->index())])] != 0;
    });
}

// Runs the generated existence query for the record being written. An empty query, no row, a
// failed fetch or any thrown exception all count as "not stored", so this check itself never
// throws.
bool DataSetPrivate::recordStillStored() {
    const QString sql = generateExists(writeTarget());
    if (sql.isEmpty())
        return false;
    try {
        Statement *st = writeStatement(sql);
        ITransaction *h = requireTransaction(writeTransaction());
        st->bind(h, [this](const QString &name, bool &found) { return writeParam(name, found, false); });
        CursorHandle rs(st->openCursor(h), st->connection());
        Status status;
        return rs->fetchNext(&status, st->outBuffer()) == IStatus::RESULT_OK && !status.failed();
    } catch (const std::exception &) {
        return false;
    }
}

// Picks the message for a write that touched no row. If the record can still be found by its key,
// another user changed a compared value, and the error carries isc_update_conflict with SQL code
// -913. Otherwise the record is reported as missing.
void DataSetPrivate::raiseNotWritten(const QString &what) {
    if (recordStillStored())
        fib::raise(EFIBError(what + QStringLiteral(": её изменил другой пользователь после того, как вы её прочитали. "
                                                   "Отмените свои изменения, перечитайте запись и внесите их снова."),
                             {isc_update_conflict}, -913));
    fib::raise(EFIBError(what + QStringLiteral(": её нет в базе данных (возможно, её удалил или изменил другой "
                                               "пользователь). Перечитайте данные."),
                         {}, 0));
}

namespace {

// One fixed savepoint name is enough, because each guarded statement sets it and releases it
// before returning or throwing.
const char *const kOneRecordSavepoint = "KW$ONE_RECORD";

// "3 записи", "5 записей", "21 запись".
QString recordsText(quint64 n) {
    // Chooses the Russian plural form from the last digit and the last two digits. For n=21, d=1
    // and h=21, which gives "запись". For n=3, d=3 and h=3, which gives "записи". For n=12, d=2
    // but h=12 falls in 12..14, which gives "записей". For n=111, h=11, which also gives
    // "записей".
    const quint64 d = n % 10, h = n % 100;
    const char *word = d == 1 && h != 11                          ? "запись"
                       : d >= 2 && d <= 4 && (h < 12 || h > 14) ? "записи"
                                                                : "записей";
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

} // namespace

// Only UPDATE and DELETE are guarded, because only they can hit more rows than the key selects.
// Other statement types run directly. The return value is what Statement::execute reports, and
// post reads its true as "there is an output row to copy into the record".
bool DataSetPrivate::executeOneRecord(Statement *st, ITransaction *h, const QString &what) {
    const unsigned type = st->type();
    if (type != isc_info_sql_stmt_update && type != isc_info_sql_stmt_delete)
        return st->execute(h);
    // The savepoint statements take no parameters, so the resolver reports every name as not
    // found.
    auto savepoint = [&](const char *verb) {
        Statement *sp = writeStatement(QLatin1String(verb) + QLatin1String(kOneRecordSavepoint));
        sp->bind(h, [](const QString &, bool &found) {
            found = false;
            return QVariant();
        });
        sp->execute(h);
    };
    savepoint("SAVEPOINT ");
    bool out = false;
    try {
        out = st->execute(h);
    } catch (...) {
        // The failed statement has undone its own work; the savepoint only goes away.
        try {
            savepoint("RELEASE SAVEPOINT ");
        } catch (const std::exception &) {
        }
        throw;
    }
    // The count is of the statement's own rows: rows that its triggers write (the history, a
    // cascade) are counted by the triggers' requests, not here.
    const quint64 n = st->affectedRecords();
    // Exactly one row: the work is kept and the savepoint is simply dropped.
    if (n == 1) {
        savepoint("RELEASE SAVEPOINT ");
        return out;
    }
    // No row: there is nothing to undo, so only the savepoint goes, and raiseNotWritten tells a
    // conflict apart from a missing record.
    if (n == 0) {
        savepoint("RELEASE SAVEPOINT ");
        raiseNotWritten(what);
    }
    // Several rows: rolling back to the savepoint undoes all of them before the error. For
    // example, n=3 reports that the statement would have changed "3 записи" instead of one, naming
    // the dataset whose key is not unique.
    savepoint("ROLLBACK TO SAVEPOINT ");
    savepoint("RELEASE SAVEPOINT ");
    fib::raise(EFIBError(what + QStringLiteral(": запрос изменил бы %1 вместо одной и был отменён (ключ набора "
                                               "данных %2 не определяет одну запись таблицы).")
                                    .arg(recordsText(n), q->objectName()),
                         {}, 0));
}

namespace {

// A stored value as the question about a changed record shows it.
QString storedText(const QVariant &v) {
    // Both null and invalid values print as "(пусто)". Dates and times are given fixed day-first
    // formats so the question reads the same on every locale.
    if (v.isNull() || !v.isValid())
        return QStringLiteral("(пусто)");
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace

// Compares the current row as this dataset read it with the row the refresh statement returns now.
// It fills stored with one line per written column that the refresh returns, as "label: current
// value", adding "(было: old value)" where they differ. It returns true only when the record was
// found and at least one column differs. Without a current row, a refresh statement or write
// columns, it returns false with stored empty.
bool DataSetPrivate::storedRecordDiffers(QStringList &stored) {
    stored.clear();
    if (cur < 0 || size_t(cur) >= rows.size())
        return false;
    const QString sql = q->effectiveRefreshSQL();
    if (sql.trimmed().isEmpty())
        return false;
    // Computed columns are loaded before the write target is built, so they are known when it
    // lists the columns the write uses.
    loadComputedColumns();
    const WriteTarget target = writeTarget();
    if (target.columns.isEmpty())
        return false;
    bool differs = false;
    const bool found = readStoredRecord(sql, [&](Statement *st) {
        const RowLayout &out = st->output();
        const uint8_t *read = rows[size_t(cur)];
        for (const WriteColumn &w : target.columns) {
            const TFIBField *f = fieldNamed(w.field);
            if (!f || f->fieldKind() != TFieldKind::fkData)
                continue;
            const int col = colOf[size_t(f->index())];
            const ColumnDesc &desc = layout.col(col);
            // A column the refresh statement does not return is skipped, and gets no line in
            // stored.
            const int oc = out.indexOfField(desc.fieldName);
            if (oc < 0)
                continue;
            const ValueRef now = out.refMessage(st->outBuffer(), oc);
            const ValueRef was = layout.refPacked(read, col);
            // Blobs are compared by their raw ids, not by content, and are never decoded. Values
            // of other types are decoded through the connection charset and compared as QVariants.
            const bool blob = desc.sqlType == kSqlBlob;
            const QVariant nowValue = now.null || blob ? QVariant() : decodeValue(out.col(oc), now, cs);
            const QVariant wasValue = was.null || blob ? QVariant() : decodeValue(desc, was, cs);
            // A blob written anew gets a new id.
            const bool same = now.null || was.null ? now.null == was.null
                              : blob ? now.length == was.length && memcmp(now.data, was.data, now.length) == 0
                                     : nowValue == wasValue;
            // Any '|' in the display label becomes a space so the label reads in one piece on the
            // line.
            QString line = f->displayLabel().replace(QLatin1Char('|'), QLatin1Char(' ')) + QStringLiteral(": ");
            if (blob)
                line += now.null ? QStringLiteral("(пусто)") : QStringLiteral("(данные)");
            else
                line += storedText(nowValue);
            if (!same) {
                differs = true;
                line += QStringLiteral(" (было: %1)")
                            .arg(blob ? (was.null ? QStringLiteral("(пусто)") : QStringLiteral("другие данные"))
                                      : storedText(wasValue));
            }
            stored << line;
        }
    });
    return found && differs;  // a record gone: the delete itself says so
}

} // namespace fib::detail

// Any pending edit is posted or discarded first by checkBrowseMode. Without a current record or a
// refresh statement the call does nothing, not even the hooks. If the record is no longer found,
// the row stays as it was, but recordChanged and AfterRefresh still fire.
void TpFIBDataSet::refreshRecord() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur < 0)
        return;
    const QString sql = effectiveRefreshSQL();
    if (sql.isEmpty())
        return;
    if (BeforeRefresh)
        BeforeRefresh(*this);
    // Pack with the current record as the base.
    const uint8_t *old = d->rows[size_t(d->cur)];
    // The edit buffer is borrowed only for the read: every value starts unassigned, so the packed
    // row takes its values from the refreshed output over the old row.
    d->editOrig = old;
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    const uint8_t *fresh = nullptr;
    try {
        fresh = d->readRefreshed(sql);
    } catch (...) {
        d->clearEditBuffer();
        throw;
    }
    d->clearEditBuffer();
    // replaceRow swaps the stored row pointer for the freshly packed one.
    if (fresh)
        d->replaceRow(old, fresh);
    if (!d->quiet())
        emit recordChanged(d->cur);
    if (AfterRefresh)
        AfterRefresh(*this);
}

// ---- editing ----------------------------------------------------------------------------------

bool TpFIBDataSet::readOnly() const {
    return d->readOnly;
}
void TpFIBDataSet::setReadOnly(bool on) {
    d->readOnly = on;
}
TUpdateKinds TpFIBDataSet::allowedUpdateKinds() const {
    return d->allowed;
}
void TpFIBDataSet::setAllowedUpdateKinds(TUpdateKinds kinds) {
    d->allowed = kinds;
}

// Inserting needs a writable dataset, the insert kind allowed, a statement (custom SQL or a table
// to generate it for) and no refusal from the server's privileges.
bool TpFIBDataSet::canInsert() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukInsert) &&
           (!d->insertSQL.trimmed().isEmpty() || !d->au.UpdateTableName.isEmpty()) &&
           serverAllows(TUpdateKind::ukInsert);
}

// Editing also needs key fields when the statement is generated, since the generated update finds
// its row by key.
bool TpFIBDataSet::canEdit() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukModify) &&
           (!d->updateSQL.trimmed().isEmpty() ||
            (!d->au.UpdateTableName.isEmpty() && !d->keyFieldNames().isEmpty())) &&
           serverAllows(TUpdateKind::ukModify);
}

// Deleting has the same key requirement as editing, for the same reason.
bool TpFIBDataSet::canDelete() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukDelete) &&
           (!d->deleteSQL.trimmed().isEmpty() ||
            (!d->au.UpdateTableName.isEmpty() && !d->keyFieldNames().isEmpty())) &&
           serverAllows(TUpdateKind::ukDelete);
}

// ---- the server's privileges ------------------------------------------------------------------

const StatementObject &DataSetPrivate::writtenObject(TUpdateKind kind) const {
    // Works out which database object each statement kind writes, and caches one result per kind
    // in written[0..2]. The cache key is the custom SQL text, or "\n" plus the table name when the
    // statement is generated. Changing either makes the next call work it out again. A table name
    // that is not a plain identifier leaves the object as None, which serverRefusal reads as "no
    // check".
    const QString &given = kind == TUpdateKind::ukInsert   ? insertSQL
                           : kind == TUpdateKind::ukModify ? updateSQL
                                                           : deleteSQL;
    WrittenObject &w = written[kind == TUpdateKind::ukInsert ? 0 : kind == TUpdateKind::ukModify ? 1 : 2];
    const QString key = given.trimmed().isEmpty() ? QStringLiteral("\n") + au.UpdateTableName : given;
    if (w.valid && w.source == key)
        return w.object;
    w.source = key;
    w.valid = true;
    w.object = StatementObject();
    if (!given.trimmed().isEmpty()) {
        w.object = statementObject(given);
    } else if (fib::isPlainIdentifier(au.UpdateTableName)) {
        w.object.kind = StatementObject::Table;
        w.object.name = au.UpdateTableName.toUpper();
        w.object.inserts = kind == TUpdateKind::ukInsert;
        w.object.updates = kind == TUpdateKind::ukModify;
        w.object.deletes = kind == TUpdateKind::ukDelete;
    }
    return w.object;
}

// Gives no privileges (nullptr) when disconnected, when the grants are not known, or for an
// administrator. In each of these cases serverRefusal finds nothing to refuse.
const TFIBPrivileges *DataSetPrivate::serverPrivileges() const {
    if (!db || !db->connected())
        return nullptr;
    const TFIBPrivileges &p = db->privileges();
    return p.known() && !p.isAdmin() ? &p : nullptr;
}

bool TpFIBDataSet::serverAllows(TUpdateKind kind) const {
    return serverRefusal(kind).isEmpty();
}

// Returns the missing rights joined by ", ", or empty when everything is granted or no check
// applies. A procedure needs only EXECUTE; a table needs the right for each action the statement
// performs.
QString TpFIBDataSet::serverRefusal(TUpdateKind kind) const {
    const TFIBPrivileges *p = d->serverPrivileges();
    if (!p)
        return {};
    const StatementObject &o = d->writtenObject(kind);
    if (o.kind == StatementObject::None)
        return {};
    if (o.kind == StatementObject::Procedure)
        return p->canExecute(o.name) ? QString() : TFIBPrivileges::rightText(TFIBRight::Execute, o.name);
    QStringList refused;
    if (o.inserts && !p->canInsert(o.name))
        refused << TFIBPrivileges::rightText(TFIBRight::Insert, o.name);
    // Only column-level update grants exist here. While the dataset is open, and the statement
    // does not also insert, one written field with a granted column is enough. A closed dataset
    // has no fields to check, so the table-level answer stands. A statement that also inserts is
    // always refused, since it may have to write every column.
    if (o.updates && !p->canUpdateEveryColumn(o.name)) {
        // Some columns only: the dataset must write at least one of them.
        bool some = p->canUpdate(o.name);
        if (some && d->state != State::Inactive && !o.inserts) {
            some = false;
            for (TFIBField *f : d->fields) {
                const QString column = writtenColumn(f);
                if (!column.isEmpty() && p->canUpdate(o.name, column)) {
                    some = true;
                    break;
                }
            }
        }
        if (!some || o.inserts)
            refused << TFIBPrivileges::rightText(TFIBRight::Update, o.name);
    }
    if (o.deletes && !p->canDelete(o.name))
        refused << TFIBPrivileges::rightText(TFIBRight::Delete, o.name);
    // Taking a generator value needs USAGE on it, but only for inserts that take one at all and
    // only when the generator name is a plain identifier.
    if (kind == TUpdateKind::ukInsert && d->au.WhenGetGenID != TWhenGetGenID::wgNever &&
        fib::isPlainIdentifier(d->au.GeneratorName) && !p->canUse(d->au.GeneratorName))
        refused << TFIBPrivileges::rightText(TFIBRight::Usage, d->au.GeneratorName);
    return refused.join(QStringLiteral(", "));
}

// Names the table column this field's value is written to by the update statement, or gives empty.
// A generated update writes the field's origin column when it belongs to the updated table and is
// not computed. A custom update is searched for an assignment whose parameter names the field. A
// "NEW_" prefix is dropped when no field carries the full name, so NEW_PRICE matches field PRICE.
QString TpFIBDataSet::writtenColumn(const TFIBField *field) const {
    if (!field || field->fieldKind() != TFieldKind::fkData || field->dataSet() != this)
        return {};
    const StatementObject &o = d->writtenObject(TUpdateKind::ukModify);
    if (o.kind != StatementObject::Table || !o.updates)
        return {};
    if (d->updateSQL.trimmed().isEmpty()) {
        // The generated statement writes the table's columns of the select, never a computed one.
        d->loadComputedColumns();
        return !field->originName().isEmpty() && field->relationName().compare(o.name, Qt::CaseInsensitive) == 0 &&
                       !d->computedColumns.contains(field->originName(), Qt::CaseInsensitive)
                   ? field->originName()
                   : QString();
    }
    for (const auto &[column, param] : o.assignments) {
        QString name = param;
        if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive) && !d->fieldNamed(name))
            name = name.mid(4);
        if (!name.isEmpty() && name.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
            return column;
    }
    return {};
}

// True only when column-level grants are the limit and this field's column is not among them.
// Fields the update does not write, and every field of a new record, are never refused here.
bool TpFIBDataSet::serverRefusesUpdateOf(const TFIBField *field) const {
    // A new record takes every column: the insert is granted on the table as a whole.
    if (d->state == State::Insert)
        return false;
    const TFIBPrivileges *p = d->serverPrivileges();
    if (!p)
        return false;
    const StatementObject &o = d->writtenObject(TUpdateKind::ukModify);
    if (o.kind != StatementObject::Table || !o.updates || p->canUpdateEveryColumn(o.name))
        return false;
    const QString column = writtenColumn(field);
    return !column.isEmpty() && !p->canUpdate(o.name, column);
}

bool TpFIBDataSet::canModify() const {
    return canInsert() || canEdit() || canDelete();
}

// A dataset in browse mode is never modified, whatever the buffer last held.
bool TpFIBDataSet::modified() const {
    return isEditing() && d->editModifiedAny;
}

// On an empty dataset, edit starts a new record instead. Otherwise the current row's pointer
// becomes the base, every value starts unassigned, and recalcEdit computes calculated fields from
// that base before AfterEdit runs.
void TpFIBDataSet::edit() {
    d->requireActive();
    if (isEditing())
        return;
    if (d->rows.empty()) {
        insert();
        return;
    }
    if (!canEdit())
        throw EDatabaseError(refusalText(*this, TUpdateKind::ukModify, QStringLiteral("Набор данных %1 нельзя изменять").arg(objectName())));
    if (BeforeEdit)
        BeforeEdit(*this);
    d->editRow = d->cur;
    d->editOrig = d->rows[size_t(d->cur)];
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    d->editModifiedAny = false;
    d->editCalc.clear();
    d->setState(State::Edit);
    d->recalcEdit();
    if (AfterEdit)
        AfterEdit(*this);
}

namespace {

// Turns a column's default expression into a starting value. The keywords are matched
// case-insensitively and read from the shared clock. A quoted literal loses its quotes, and
// doubled quotes collapse, so 'O''Hara' becomes O'Hara. Any other expression, such as 0, is
// returned as its text.
QVariant defaultValue(const TFIBField *f) {
    const QString e = f->defaultExpression().trimmed();
    if (e.isEmpty())
        return QVariant();
    const QString l = e.toLower();
    if (l == QLatin1String("current_date") || l == QLatin1String("today") || l == QLatin1String("date"))
        return kalmora::clock::today();
    if (l == QLatin1String("current_timestamp") || l == QLatin1String("now"))
        return kalmora::clock::now();
    if (l == QLatin1String("current_time"))
        return kalmora::clock::now().time();
    if (l == QLatin1String("null"))
        return QVariant();
    QString text = e;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return text;
}

} // namespace

// Puts an empty placeholder row at the current position, or at 0 when there is none. It then fills
// defaults, master link values, a generator key (with wgOnNewRecord) and OnNewRecord. The state is
// set directly, and signals are emitted only once all of these succeed. On any failure the
// placeholder is removed and the cursor goes back to the old index, clamped to the remaining rows.
void TpFIBDataSet::insert() {
    d->requireActive();
    checkBrowseMode();
    if (!canInsert())
        throw EDatabaseError(refusalText(*this, TUpdateKind::ukInsert, QStringLiteral("В набор данных %1 нельзя добавлять записи").arg(objectName())));
    if (BeforeInsert)
        BeforeInsert(*this);
    const int pos = d->cur < 0 ? 0 : d->cur;
    d->editRow = pos;
    d->editOrig = nullptr;
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    d->editModifiedAny = false;
    d->editCalc.clear();
    d->state = State::Insert;
    d->insertRowAt(pos, nullptr);
    const int prev = d->cur;
    d->cur = pos;
    d->eof = d->bof = false;
    try {
        for (TFIBField *f : d->fields)
            if (f->fieldKind() == TFieldKind::fkData && !f->defaultExpression().isEmpty())
                d->setFieldValue(f, defaultValue(f), true);
        d->applyMasterLinks();
        if (d->au.WhenGetGenID == TWhenGetGenID::wgOnNewRecord && !d->au.GeneratorName.isEmpty()) {
            const QStringList keys = d->keyFieldNames();
            if (!keys.isEmpty())
                if (TFIBField *k = d->fieldNamed(keys.first()))
                    d->setFieldValue(k, d->db->genId(d->au.GeneratorName, 1), true);
        }
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        d->state = State::Browse;
        d->removeRowAt(pos);
        d->editRow = -1;
        d->cur = d->rows.empty() ? -1 : qMin(prev, int(d->rows.size()) - 1);
        throw;
    }
    // Values set by defaults, master links and the generator do not count as changes, so
    // checkBrowseMode discards a new record the user never touched instead of posting it.
    d->editModifiedAny = false;
    d->recalcEdit();
    if (!d->quiet()) {
        emit stateChanged(State::Insert);
        emit currentChanged(d->cur, prev);
    }
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// All rows are fetched so the new record really goes after the last one. With 5 rows, cur becomes
// 5 and insert places the record at index 5.
void TpFIBDataSet::append() {
    d->requireActive();
    checkBrowseMode();
    fetchAll();
    if (!d->rows.empty() && d->cur != int(d->rows.size()) - 1)
        d->moveTo(int(d->rows.size()) - 1);
    // Insert after the last record.
    const int saved = d->cur;
    d->cur = int(d->rows.size());
    try {
        insert();
    } catch (...) {
        // If insert failed before entering Insert, cur still holds the past-the-end index and must
        // be put back on a real row.
        if (d->state != State::Insert)
            d->cur = qMin(saved, int(d->rows.size()) - 1);
        throw;
    }
}

void TpFIBDataSet::post() {
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    const bool inserting = d->state == State::Insert;
    if (BeforePost)
        BeforePost(*this);
    // An edit that assigned nothing writes nothing and is not refreshed, but BeforePost and
    // AfterPost still run.
    if (!inserting && !d->editModifiedAny) {
        // Nothing assigned: nothing to write.
        d->editRow = -1;
        d->editOrig = nullptr;
        d->setState(State::Browse);
        if (AfterPost)
            AfterPost(*this);
        return;
    }
    // A new key from the generator, when it is still empty.
    if (inserting && !d->au.GeneratorName.isEmpty() && d->au.WhenGetGenID != TWhenGetGenID::wgNever) {
        const QStringList keys = d->keyFieldNames();
        if (!keys.isEmpty())
            if (TFIBField *k = d->fieldNamed(keys.first()); k && k->isNull())
                d->setFieldValue(k, d->db->genId(d->au.GeneratorName, 1), true);
    }
    // A value the program requires is asked for before anything is written; the record stays
    // in edit with everything typed.
    for (TFIBField *f : d->fields)
        if (f->fieldKind() == TFieldKind::fkData && f->requiredByProgram() && f->isNull())
            throw EDatabaseError(QStringLiteral("Запись не сохранена: заполните поле «%1».")
                                     .arg(f->displayLabel().replace(QLatin1Char('|'), QLatin1Char(' '))));
    // The effective statement is reduced to the modified columns. An update also gets the conflict
    // check for changed columns. When the reduction leaves no statement, nothing is executed, but
    // the record is still committed and re-read below.
    d->loadComputedColumns();
    QString sql = inserting ? effectiveInsertSQL() : effectiveUpdateSQL();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("У набора данных %1 нет запроса для %2")
                                 .arg(objectName(), inserting ? QStringLiteral("добавления") : QStringLiteral("изменения")));
    sql = d->reduceForModified(sql, inserting);
    if (!inserting)
        sql = d->withConflictCheck(sql);
    TpFIBTransaction *wt = d->writeTransaction();
    if (!sql.isEmpty()) {
        Statement *st = d->writeStatement(sql);
        ITransaction *h = requireTransaction(wt);
        st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, false); });
        const bool out = d->executeOneRecord(st, h, QStringLiteral("Запись не сохранена"));
        // The output row of a RETURNING clause is copied into the edit buffer as assigned values,
        // so the packed record shows server-set columns. Blobs are kept as a BlobRef holding only
        // the id, so no blob data is read here.
        if (out) {
            // "returning" values go into the record.
            const RowLayout &ol = st->output();
            for (int c = 0; c < ol.count(); ++c)
                if (TFIBField *f = d->fieldNamed(ol.col(c).name); f && f->fieldKind() == TFieldKind::fkData) {
                    const ValueRef r = ol.refMessage(st->outBuffer(), c);
                    QVariant v = decodeValue(ol.col(c), r, d->cs);
                    if (ol.col(c).sqlType == kSqlBlob && !r.null)
                        v = QVariant::fromValue(BlobRef{blobIdOf(r)});
                    const size_t col = size_t(d->colOf[size_t(f->index())]);
                    d->editValues[col] = v;
                    d->editModified[col] = 1;
                }
        }
    }
    // Saved means committed: a change written in a transaction that waits for its commit (a
    // window's pending changes) is not saved until then.
    const bool committed = d->autoCommit && wt;
    if (committed)
        wt->commitRetaining();
    // The record as stored: re-read by the refresh statement when there is one.
    const uint8_t *fresh = nullptr;
    QString refreshError;
    bool refreshLostConnection = false;
    // A refresh failure is held back until the row is replaced and the state is Browse again. The
    // write has already happened, so the dataset must not stay in edit.
    const QString rsql = effectiveRefreshSQL();
    if (!rsql.trimmed().isEmpty()) {
        try {
            fresh = d->readRefreshed(rsql);
        } catch (const EFIBError &e) {
            refreshError = e.message();
            refreshLostConnection = e.kind() == TKindIBError::keLostConnect;
        } catch (const std::exception &e) {
            refreshError = QString::fromUtf8(e.what());
        }
    }
    // Without a refreshed row, the record is packed from the edit buffer over its original alone.
    if (!fresh)
        fresh = d->packEdit(nullptr, nullptr);
    const uint8_t *old = d->rows[size_t(d->editRow)];
    const int row = d->editRow;
    d->rows[size_t(row)] = fresh;
    // The sorted order is cleared here. For an edit, the old row's cached calculated values are
    // also dropped below, since that row pointer is gone.
    d->sortedAll.clear();  // a record came or changed: the sorted order is made again when needed
    if (inserting) {
        // The base list of the view keeps select order: the new row goes right after the row that
        // precedes it, or first when it has no predecessor or that row is not in base.
        if (d->viewActive()) {
            // Keep the new record next to its neighbour in select order.
            const uint8_t *before = row > 0 ? d->rows[size_t(row - 1)] : nullptr;
            auto it = before ? std::find(d->base.begin(), d->base.end(), before) : d->base.begin();
            if (it != d->base.end() && before)
                ++it;
            d->base.insert(it, fresh);
        }
    } else {
        for (auto &r : d->base)
            if (r == old) {
                r = fresh;
                break;
            }
        d->calcCache.erase(old);
    }
    d->editRow = -1;
    d->clearEditBuffer();
    d->setState(State::Browse);
    if (!d->quiet())
        emit recordChanged(row);
    if (AfterPost)
        AfterPost(*this);
    // After a refresh failure, the message depends on where the change stands. A committed change
    // was saved and only not re-read. An uncommitted change on a lost connection was rolled back
    // by the server. Otherwise it is still pending in its transaction.
    if (refreshError.isEmpty())
        return;
    if (committed)
        throw EDatabaseError(QStringLiteral("Запись сохранена, но не перечитана: ") + refreshError);
    // Uncommitted work goes with the connection: the server has rolled it back.
    if (refreshLostConnection || (wt && wt->pendingWorkLost()) || (d->db && d->db->connectionLost()))
        throw EDatabaseError(QStringLiteral("Изменение не сохранено: связь с базой данных прервалась раньше, чем "
                                            "изменения были сохранены. Перечитайте данные и повторите изменения."));
    throw EDatabaseError(QStringLiteral("Изменение ещё не сохранено и не перечитано: ") + refreshError);
}

// Discards the edit buffer. A new record's placeholder row is removed, and the cursor moves to the
// same index clamped to the remaining rows: with 3 rows left and the placeholder at 3, cur becomes
// 2. AfterScroll runs only then, because only then did the current record change.
void TpFIBDataSet::cancel() {
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = d->state == State::Insert;
    const int row = d->editRow;
    d->editRow = -1;
    d->editOrig = nullptr;
    d->editValues.clear();
    d->editModified.clear();
    d->editCalc.clear();
    d->editModifiedAny = false;
    d->state = State::Browse;
    if (inserting) {
        d->removeRowAt(row);
        const int prev = d->cur;
        d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
        d->eof = d->bof = d->rows.empty();
        if (!d->quiet()) {
            emit stateChanged(State::Browse);
            emit currentChanged(d->cur, prev);
        }
    } else {
        if (!d->quiet()) {
            emit stateChanged(State::Browse);
            emit recordChanged(row);
        }
    }
    if (AfterCancel)
        AfterCancel(*this);
    if (inserting && AfterScroll)
        AfterScroll(*this);
}

void TpFIBDataSet::deleteRecord() {
    doDelete(true);
}

void TpFIBDataSet::deleteChangedRecord() {
    doDelete(false);
}

// Deleting a new record just discards it, and an open edit is cancelled first. With compareStored,
// a record that another user changed since it was read is refused with EFIBRecordChanged, carrying
// the stored lines. deleteChangedRecord skips that comparison. The delete must hit exactly one row
// and is committed only under autoCommit.
void TpFIBDataSet::doDelete(bool compareStored) {
    d->requireActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    if (d->rows.empty() || d->cur < 0)
        throw EDatabaseError(QStringLiteral("Нет записи для удаления"));
    if (!canDelete())
        throw EDatabaseError(refusalText(*this, TUpdateKind::ukDelete, QStringLiteral("Из набора данных %1 нельзя удалять записи").arg(objectName())));
    if (compareStored) {
        QStringList stored;
        if (d->storedRecordDiffers(stored))
            throw EFIBRecordChanged(QStringLiteral("Запись не удалена: её изменил другой пользователь после того, как вы "
                                                   "её прочитали."),
                                    stored);
    }
    if (BeforeDelete)
        BeforeDelete(*this);
    const QString sql = effectiveDeleteSQL();
    TpFIBTransaction *wt = d->writeTransaction();
    Statement *st = d->writeStatement(sql);
    ITransaction *h = requireTransaction(wt);
    st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, false); });
    d->executeOneRecord(st, h, QStringLiteral("Запись не удалена"));
    if (d->autoCommit && wt)
        wt->commitRetaining();
    // The row at the same index becomes current. When that is the last loaded row and a cursor is
    // still open, the next block is fetched so rows still on the server are loaded, and the index
    // is clamped again.
    const int row = d->cur;
    d->removeRowAt(row);
    const int prev = d->cur;
    d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
    if (d->cur == int(d->rows.size()) - 1 && d->cursor) {
        d->fetchRows(d->fetchBlock > 0 ? d->fetchBlock : 1, true);
        d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
    }
    d->eof = d->bof = d->rows.empty();
    // The deleted row no longer exists, so it is not given as the previous current record.
    if (!d->quiet())
        emit currentChanged(d->cur, prev == row ? -1 : prev);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// Leaves edit or insert mode: changes are posted, and an untouched record is cancelled. A failing
// post throws and leaves the record in edit with everything typed. Discarding an untouched new
// record is announced by untouchedInsertDiscarded.
void TpFIBDataSet::checkBrowseMode() {
    if (d->state == State::Edit || d->state == State::Insert) {
        if (d->editModifiedAny) {
            post();
        } else {
            const bool inserting = d->state == State::Insert;
            cancel();
            if (inserting && !d->quiet())
                emit untouchedInsertDiscarded();
        }
    }
}

// Copies the current record's values before insert moves rows, then writes them into the new
// record, except the fields listed in except, which keep the values insert gave them. Blobs are
// copied as references straight into the edit buffer. The copy counts as modified, so
// checkBrowseMode will post it instead of discarding it.
void TpFIBDataSet::cloneRecord(const QString &except) {
    d->requireActive();
    checkBrowseMode();
    if (d->cur < 0)
        throw EDatabaseError(QStringLiteral("Нет записи для копирования"));
    const QStringList skip = fib::splitFieldNames(except);
    std::vector<QVariant> values;
    const uint8_t *src = d->rows[size_t(d->cur)];
    for (int c = 0; c < d->layout.count(); ++c)
        values.push_back(d->layout.col(c).sqlType == kSqlBlob ? d->blobRefValue(DataSetPrivate::Rec{src, false, true}, c)
                                                                : d->rawColumnValue(src, c));
    insert();
    for (TFIBField *f : d->fields) {
        if (f->fieldKind() != TFieldKind::fkData || skip.contains(f->fieldName(), Qt::CaseInsensitive))
            continue;
        const size_t c = size_t(d->colOf[size_t(f->index())]);
        const QVariant &v = values[c];
        if (v.metaType() == QMetaType::fromType<BlobRef>()) {
            d->editValues[c] = v;
            d->editModified[c] = 1;
        } else {
            d->setFieldValue(f, v, true);
        }
    }
    d->editModifiedAny = true;
    d->recalcEdit();
    if (!d->quiet())
        emit recordChanged(d->editRow);
}
