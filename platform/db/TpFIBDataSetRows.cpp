// Rows of a dataset: fetching, the view (client filter and local sort), moving the current record,
// searching.
#include "TpFIBDataSet.h"

#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "internal/datasetprivate.h"

#include <algorithm>

using namespace fib::detail;
using State = TpFIBDataSet::State;

namespace fib::detail {

namespace {

// Throws EDatabaseError with the two strings put into a fixed message; [[noreturn]] lets callers
// use it where control would otherwise go on.
[[noreturn]] void notFound(const QString &what, const QString &name) {
    throw EDatabaseError(QStringLiteral("%1 \"%2\" не найдено").arg(what, name));
}

// Three-way comparison used by sortRows: null or invalid values come before every other value and
// equal each other; two strings compare case-insensitively and, on a tie, case-sensitively, so
// "abc" and "ABC" still get a fixed order; anything else goes through QVariant::compare.
int compareValues(const QVariant &a, const QVariant &b) {
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        // The texts held by the values, compared in place (no conversion, no copies).
        const QString &sa = *static_cast<const QString *>(a.constData());
        const QString &sb = *static_cast<const QString *>(b.constData());
        const int c = QString::compare(sa, sb, Qt::CaseInsensitive);
        return c ? c : QString::compare(sa, sb);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    // Values that QVariant::compare cannot order are compared by their text forms.
    return QString::compare(a.toString(), b.toString());
}

} // namespace

// ---- cursor and rows --------------------------------------------------------------------------

bool DataSetPrivate::passesFilter(const uint8_t *raw) {
    // With filtering off, or with neither the event nor the predicate set, every record passes.
    if (!filtered || (!q->OnFilterRecord && !predicate))
        return true;
    // Makes raw the active record, so field reads inside the handlers see this record rather than
    // the current row.
    ActiveGuard g(this, raw);
    // Both tests must accept; the event runs first, and a record it rejects never reaches the
    // predicate.
    if (q->OnFilterRecord && !q->OnFilterRecord(*q))
        return false;
    if (predicate && !predicate(*q))
        return false;
    return true;
}

// Fetches up to n records from the open cursor, packs each into the arena and returns how many
// joined the view, not how many were fetched. Example: n = 100 with 40 left and a filter rejecting
// 10 gives got = 40, returns 30 and closes the cursor.
int DataSetPrivate::fetchRows(int n, bool emitSignals) {
    if (!cursor)
        return 0;
    Status st;
    // Rows nobody is told about one by one go straight into the view; otherwise they are collected
    // and announced together.
    const bool announce = emitSignals && !quiet();
    // While a filter or sort is in use, every fetched record also goes to base, so a later change
    // of filter or sort can reconsider it.
    const bool keepBase = viewActive();
    const bool filtering = filtered && (q->OnFilterRecord || predicate);
    std::vector<const uint8_t *> fresh;
    // target is either the local fresh list or rows itself, depending on announce.
    std::vector<const uint8_t *> &target = announce ? fresh : rows;
    const size_t before = target.size();
    // The reservation is capped so fetchAll's request of 1 << 20 rows does not reserve that many
    // slots up front.
    if (announce)
        fresh.reserve(size_t(qMin(n, 65536)));
    // One output buffer serves every fetch; pack copies each record into the arena, so the kept
    // pointers stay valid after the next fetch.
    uint8_t *buf = sel->outBuffer();
    int got = 0;
    bool done = false;
    for (int k = 0; k < n; ++k) {
        const int rc = cursor->fetchNext(&st, buf);
        // On an error, records already pushed straight into rows stay there, while records
        // gathered in fresh are dropped without being announced.
        if (st.failed())
            throwStatus(st.get(), cursorConn, selText);
        // Any result other than RESULT_OK counts as the end of the data.
        if (rc != IStatus::RESULT_OK) {
            done = true;
            break;
        }
        const uint8_t *p = layout.pack(buf, arena);
        ++got;
        if (keepBase)
            base.push_back(p);
        if (!filtering || passesFilter(p))
            target.push_back(p);
    }
    // Until the next rebuild, records fetched under a sort are appended at the end of rows,
    // outside the sorted order.
    if (keepBase && got)
        sortedAll.clear();  // the new records are sorted in when next needed
    const int added = int(target.size() - before);
    if (got)
        trace(TFIBTraceFlag::tfQFetch,
              [&] { return QStringLiteral("[Fetch] %1: %2 rows").arg(q->objectName()).arg(got); });
    // The cursor is closed before the insert signals, so their handlers already see canFetchMore()
    // as false.
    if (done)
        closeCursor();
    if (announce && !fresh.empty()) {
        // Example: with 50 rows in the view and 20 fresh ones, the signals cover rows 50 to 69.
        const int first = int(rows.size());
        const int last = first + int(fresh.size()) - 1;
        // Fetched rows go after the last row (a pending insert placeholder keeps its place).
        emit q->recordsAboutToBeInserted(first, last);
        rows.insert(rows.end(), fresh.begin(), fresh.end());
        emit q->recordsInserted(first, last);
    }
    if (done) {
        // Every row is in: the lists give back what their growth reserved beyond a few percent.
        for (auto *list : {&rows, &base})
            if (list->capacity() - list->size() > list->size() / 16 + 64)
                list->shrink_to_fit();
    }
    return added;
}

// Clearing cursor is what canFetchMore, fetchAll and ensureFetched test; the transaction is also
// released from this dataset's use.
void DataSetPrivate::closeCursor() {
    cursor.reset();
    if (cursorTr)
        removeTransactionUser(cursorTr, this);
    cursorTr = nullptr;
    cursorConn = nullptr;
}

// Sorts list in place by sortFields. Each record's key values are read once into Item before
// sorting, so the comparator never reads fields; an unknown sort field throws before list is
// touched.
void DataSetPrivate::sortRows(std::vector<const uint8_t *> &list) {
    if (sortFields.isEmpty())
        return;
    std::vector<TFIBField *> keys;
    std::vector<bool> asc;
    for (const TFIBSortField &s : sortFields) {
        TFIBField *f = fieldNamed(s.fieldName);
        if (!f)
            notFound(QStringLiteral("Поле"), s.fieldName);
        keys.push_back(f);
        asc.push_back(s.ascending);
    }
    struct Item {
        const uint8_t *raw;
        std::vector<QVariant> key;
    };
    std::vector<Item> items;
    items.reserve(list.size());
    for (const uint8_t *raw : list) {
        Item it{raw, {}};
        // Null entries get no key values; the comparator treats any pair with one of them as
        // equal.
        if (raw) {
            // Makes this record active, so calculated fields among the keys are computed for it.
            ActiveGuard g(this, raw);
            for (TFIBField *f : keys)
                it.key.push_back(fieldValue(f));
        }
        items.push_back(std::move(it));
    }
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (!a.raw || !b.raw)
            return false;
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = compareValues(a.key[k], b.key[k]);
            // A descending key reverses the test: c > 0 (a would follow b ascending) puts a first.
            if (c)
                return asc[k] ? c < 0 : c > 0;
        }
        return false;
    });
    // Writes the sorted pointers back; list keeps its size.
    for (size_t i = 0; i < items.size(); ++i)
        list[i] = items[i].raw;
}

// Rebuilds rows from base through the sort and the filter (or gives back the full list when
// neither is in use), resets attached views and keeps the current record by identity where it
// survives.
void DataSetPrivate::rebuildView() {
    // The current record is remembered by pointer, since its index changes with the rebuild.
    const uint8_t *current = cur >= 0 && cur < int(rows.size()) ? rows[size_t(cur)] : nullptr;
    emitAboutToReset();
    if (!viewActive()) {
        // When base was never filled, rows already holds every record and is left as it is.
        if (!base.empty() || rows.empty()) {
            rows = std::move(base);
            base.clear();
        }
        sortedAll.clear();
    } else {
        // First use of a view: the full list is taken from rows before it is narrowed.
        if (base.empty() && !rows.empty())
            base = rows;
        // Sorted: every record is sorted once and the filter picks from that order (a stable sort
        // of a part of the records keeps the order they have among all of them).
        const bool sorting = !sortFields.isEmpty();
        if (!sorting) {
            sortedAll.clear();
        } else if (sortedAll.size() != base.size()) {
            sortedAll = base;
            sortRows(sortedAll);
        }
        const std::vector<const uint8_t *> &all = sorting ? sortedAll : base;
        std::vector<const uint8_t *> view;
        view.reserve(all.size());
        for (const uint8_t *raw : all)
            if (passesFilter(raw))
                view.push_back(raw);
        rows = std::move(view);
    }
    calcCache.clear();  // rows changed places: calculations may read their numbers
    // A current record that the filter now hides gives way to row 0, or to -1 in an empty view.
    int newCur = rows.empty() ? -1 : 0;
    if (current)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == current) {
                newCur = int(i);
                break;
            }
    const int prev = cur;
    cur = newCur;
    // Both flags are set together: true for an empty view, false otherwise.
    eof = bof = rows.empty();
    emitReset();
    // Only an index change is announced; a different record landing on the same index emits no
    // currentChanged.
    if (!quiet() && prev != cur)
        emit q->currentChanged(cur, prev);
}

// Puts newRaw in the place of the first occurrence of oldRaw in rows and in base; a null oldRaw is
// looked up only in rows.
void DataSetPrivate::replaceRow(const uint8_t *oldRaw, const uint8_t *newRaw) {
    for (auto &r : rows)
        if (r == oldRaw) {
            r = newRaw;
            break;
        }
    if (oldRaw)
        for (auto &r : base)
            if (r == oldRaw) {
                r = newRaw;
                break;
            }
    sortedAll.clear();  // its values may have changed
    // Calculated values are cached per record pointer, so the old record's entry goes; the new
    // record's values are computed when next read.
    calcCache.erase(oldRaw);
}

// row must be a valid index into rows; nothing here checks it.
void DataSetPrivate::removeRowAt(int row) {
    const uint8_t *raw = rows[size_t(row)];
    if (!quiet())
        emit q->recordsAboutToBeRemoved(row, row);
    rows.erase(rows.begin() + row);
    // A null entry exists only in rows, so base, the sort and the cache are left alone for it.
    if (raw) {
        base.erase(std::remove(base.begin(), base.end(), raw), base.end());
        sortedAll.clear();
        calcCache.erase(raw);
    }
    // Removing the last row moves no other row, so the cache survives that case.
    if (row < int(rows.size()))
        calcCache.clear();  // the rows after it moved up
    if (!quiet())
        emit q->recordsRemoved(row, row);
}

// row may range from 0 to rows.size(), the latter appending.
void DataSetPrivate::insertRowAt(int row, const uint8_t *raw) {
    if (!quiet())
        emit q->recordsAboutToBeInserted(row, row);
    rows.insert(rows.begin() + row, raw);
    // Example: inserting at index 5 of 10 rows moves rows 6 to 10 and clears the cache; inserting
    // at index 10 keeps it.
    if (row + 1 < int(rows.size()))
        calcCache.clear();  // the rows after it moved down
    if (!quiet())
        emit q->recordsInserted(row, row);
}

// Setting the state it already has emits nothing.
void DataSetPrivate::setState(State s) {
    if (state == s)
        return;
    state = s;
    if (!quiet())
        emit q->stateChanged(s);
}

// Fetches until row exists or the cursor closes, asking each time for a full block or for the
// distance to row, whichever is more. Example: 100 rows, row = 250, block 64 asks for max(64, 151)
// = 151. A block the filter rejects entirely adds 0 rows but leaves the cursor open, so the loop
// goes on.
void DataSetPrivate::ensureFetched(int row) {
    while (row >= int(rows.size()) && cursor)
        if (fetchRows(qMax(fetchBlock, row - int(rows.size()) + 1), true) == 0 && !cursor)
            break;
}

// Makes row current with BeforeScroll before and AfterScroll after the change; an out-of-range row
// does nothing, and so does the current row unless force is set. Moving clears both eof and bof.
void DataSetPrivate::moveTo(int row, bool force) {
    if (row < 0 || row >= int(rows.size()))
        return;
    if (row == cur && !force)
        return;
    if (q->BeforeScroll)
        q->BeforeScroll(*q);
    const int prev = cur;
    cur = row;
    eof = bof = false;
    if (!quiet())
        emit q->currentChanged(cur, prev);
    if (q->AfterScroll)
        q->AfterScroll(*q);
}

} // namespace fib::detail

int TpFIBDataSet::fetchBlockSize() const {
    return d->fetchBlock;
}

// Negative sizes become 0, which makes ensureFetched ask only for the rows it needs.
void TpFIBDataSet::setFetchBlockSize(int rows) {
    d->fetchBlock = qMax(0, rows);
}

bool TpFIBDataSet::canFetchMore() const {
    return bool(d->cursor);
}

// Fetches at least one row even for 0 or a negative count; the result can be 0 while the cursor
// stays open, when the filter rejected them all.
int TpFIBDataSet::fetchMore(int rows) {
    if (!d->cursor)
        return 0;
    return d->fetchRows(qMax(1, rows), true);
}

// Repeats huge fetches until fetchRows closes the cursor at the end of the data.
void TpFIBDataSet::fetchAll() {
    while (d->cursor)
        d->fetchRows(1 << 20, true);
}

int TpFIBDataSet::recordCount() const {
    return int(d->rows.size());
}

int TpFIBDataSet::currentRow() const {
    return d->cur;
}

// One-based number of the current record; while a calculation runs for a record given by pointer
// (as in sorting or filtering) it has no row and 0 is returned.
int TpFIBDataSet::recNo() const {
    // While a calculation runs, the record it calculates is the active one.
    if (d->calcTarget && !d->activeStack.empty()) {
        const DataSetPrivate::Active &a = d->activeStack.back();
        return a.useRaw ? 0 : a.row + 1;
    }
    return d->cur + 1;
}

// Finishing an edit first may take a row out of the view; when that row lay above the target, the
// target moves up one so the same record is reached. Example: editing row 3, asking for 7, and the
// view shrinks: row 6 is used.
void TpFIBDataSet::setCurrentRow(int row) {
    d->requireActive();
    if (row == d->cur)
        return;
    if (isEditing()) {
        const int before = int(d->rows.size());
        const int edited = d->editRow;
        checkBrowseMode();
        if (int(d->rows.size()) < before && edited >= 0 && edited < row)
            --row;
    }
    d->ensureFetched(row);
    if (row < 0 || row >= int(d->rows.size()))
        return;
    d->moveTo(row);
}

// bof is set even when the cursor was already on row 0, where moveTo does nothing.
void TpFIBDataSet::first() {
    d->requireActive();
    checkBrowseMode();
    if (!d->rows.empty())
        d->moveTo(0);
    d->bof = true;
    d->eof = d->rows.empty();
}

// Every remaining record is fetched so the last row is the real last one.
void TpFIBDataSet::last() {
    d->requireActive();
    checkBrowseMode();
    fetchAll();
    if (!d->rows.empty())
        d->moveTo(int(d->rows.size()) - 1);
    d->eof = true;
    d->bof = d->rows.empty();
}

// At the end, eof is set and the cursor stays where it was.
void TpFIBDataSet::next() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur + 1 >= int(d->rows.size()))
        d->ensureFetched(d->cur + 1);
    if (d->cur + 1 < int(d->rows.size())) {
        d->moveTo(d->cur + 1);
    } else {
        d->eof = true;
    }
}

void TpFIBDataSet::prior() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur > 0)
        d->moveTo(d->cur - 1);
    else
        d->bof = true;
}

// Moves up to distance rows and returns how far it actually moved; only forward moves fetch.
// Example: cur = 5, distance = 10, 8 rows after fetching: target 7, returns 2 and sets eof.
int TpFIBDataSet::moveBy(int distance) {
    d->requireActive();
    checkBrowseMode();
    int target = d->cur + distance;
    if (distance > 0)
        d->ensureFetched(target);
    target = qBound(0, target, int(d->rows.size()) - 1);
    // An empty view returns 0 without moving.
    if (d->rows.empty())
        return 0;
    const int moved = target - d->cur;
    d->moveTo(target);
    if (distance > 0 && moved < distance)
        d->eof = true;
    if (distance < 0 && moved > distance)
        d->bof = true;
    return moved;
}

// An empty view counts as both at end and at start.
bool TpFIBDataSet::eof() const {
    return d->eof || d->rows.empty();
}

bool TpFIBDataSet::bof() const {
    return d->bof || d->rows.empty();
}

// ---- searching --------------------------------------------------------------------------------

namespace {

// Null or invalid values match only each other. If either side is a string they compare as text:
// loPartialKey tests a prefix and loCaseInsensitive drops case; one string against a non-string
// goes on to the general tests.
bool matches(const QVariant &have, const QVariant &want, TLocateOptions options) {
    const bool hn = have.isNull() || !have.isValid(), wn = want.isNull() || !want.isValid();
    if (hn || wn)
        return hn && wn;
    if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
        const QString h = have.toString(), w = want.toString();
        const Qt::CaseSensitivity cs =
            options.testFlag(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(TLocateOption::loPartialKey))
            return h.startsWith(w, cs);
        if (have.typeId() == QMetaType::QString && want.typeId() == QMetaType::QString)
            return h.compare(w, cs) == 0;
    }
    // A date matches a timestamp only at midnight of that day; 00:01 the same day does not match.
    if (have.typeId() == QMetaType::QDateTime && want.typeId() == QMetaType::QDate)
        return have.toDateTime().date() == want.toDate() && have.toDateTime().time() == QTime(0, 0);
    if (have == want)
        return true;
    // Values of different types can still match when QVariant::compare finds them equivalent, such
    // as an integer and an equal double.
    const QPartialOrdering o = QVariant::compare(have, want);
    return o == QPartialOrdering::Equivalent;
}

} // namespace

// Returns the first row of the view whose key fields match values, fetching further blocks when
// the loaded rows run out, or -1. A count mismatch or an unknown field throws before any row is
// read.
int TpFIBDataSet::findRow(const QString &keyFields, const QVariantList &values, TLocateOptions options) {
    d->requireActive();
    const QStringList keys = fib::splitFieldNames(keyFields);
    if (keys.size() != values.size())
        throw EDatabaseError(QStringLiteral("Число полей поиска и значений не совпадает"));
    std::vector<TFIBField *> fs;
    for (const QString &k : keys) {
        TFIBField *f = d->fieldNamed(k);
        if (!f)
            throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(k, objectName()));
        fs.push_back(f);
    }
    int row = 0;
    for (;;) {
        for (; row < int(d->rows.size()); ++row) {
            // Null entries are skipped unless they are the row being edited, whose values come
            // from the edit.
            if (!d->rows[size_t(row)] && row != d->editRow)
                continue;
            // Makes row the active record, so the key fields read that row.
            DataSetPrivate::ActiveGuard g(d.get(), row);
            bool ok = true;
            for (size_t k = 0; k < fs.size() && ok; ++k)
                ok = matches(fs[k]->value(), values[int(k)], options);
            if (ok)
                return row;
        }
        // Blocks of 1000 rows are used when the fetch block is 0; row keeps its place, so only
        // newly added rows are scanned next. The search ends only when the cursor closes, even
        // after a fetch that added nothing.
        if (!d->cursor || d->fetchRows(d->fetchBlock > 0 ? d->fetchBlock : 1000, true) == 0) {
            if (!d->cursor)
                break;
        }
    }
    return -1;
}

// Browse mode is restored first, since findRow may fetch and move rows; when nothing matches the
// position stays.
bool TpFIBDataSet::locate(const QString &keyFields, const QVariantList &values, TLocateOptions options) {
    d->requireActive();
    checkBrowseMode();
    const int row = findRow(keyFields, values, options);
    if (row < 0)
        return false;
    d->moveTo(row);
    return true;
}

// An inactive dataset or a missing match gives an invalid QVariant rather than an error; several
// result fields give a QVariantList in their order.
QVariant TpFIBDataSet::lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) {
    if (!active())
        return QVariant();
    const int row = findRow(keyFields, values);
    if (row < 0)
        return QVariant();
    const QStringList results = fib::splitFieldNames(resultField);
    DataSetPrivate::ActiveGuard g(d.get(), row);
    if (results.size() == 1)
        return fieldByName(results.first()).value();
    QVariantList out;
    for (const QString &r : results)
        out << fieldByName(r).value();
    return out;
}

bool TpFIBDataSet::filtered() const {
    return d->filtered;
}

// Before filtering starts, the full list is kept in base (unless a sort already keeps one), so
// turning the filter off can bring back every record.
void TpFIBDataSet::setFiltered(bool on) {
    if (d->filtered == on)
        return;
    if (active())
        checkBrowseMode();
    if (on && active() && d->base.empty() && d->sortFields.isEmpty())
        d->base = d->rows;
    d->filtered = on;
    if (active())
        d->rebuildView();
}

// The predicate is kept even while inactive; it is applied at once only when the dataset is active
// and filtered.
void TpFIBDataSet::setFilterPredicate(TFilterRecordEvent predicate) {
    d->predicate = std::move(predicate);
    if (active() && d->filtered)
        refilter();
}

void TpFIBDataSet::refilter() {
    if (!active() || !d->filtered)
        return;
    checkBrowseMode();
    d->rebuildView();
}

// While inactive, the fields are only stored for the next open. While active, every name is
// checked before anything changes, and all records are fetched so the sort covers the whole
// result.
void TpFIBDataSet::sortBy(const QList<TFIBSortField> &fields) {
    if (!active()) {
        d->sortFields = fields;
        d->sortedAll.clear();
        return;
    }
    checkBrowseMode();
    for (const TFIBSortField &s : fields)
        if (!d->fieldNamed(s.fieldName))
            throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(s.fieldName, objectName()));
    fetchAll();
    if (!fields.isEmpty() && d->base.empty() && !d->viewActive())
        d->base = d->rows;
    d->sortFields = fields;
    d->sortedAll.clear();
    d->rebuildView();
}

QList<TFIBSortField> TpFIBDataSet::sortFields() const {
    return d->sortFields;
}
