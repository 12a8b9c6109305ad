#pragma once
#include <functional>
// Private part of TpFIBDataSet.
#include "../TpFIBDataSet.h"
#include "datasetsql.h"
#include "dbprivate.h"

#include <QCache>
#include <QHash>
#include <QPointer>

#include <deque>
#include <map>
#include <unordered_map>

namespace fib::detail {

struct DataSetPrivate : public ConnectionClient, public TransactionUser {
    explicit DataSetPrivate(TpFIBDataSet *q) : q(q) {}
    ~DataSetPrivate() override;

    using State = TpFIBDataSet::State;

    TpFIBDataSet *q;

    // Settings.
    QPointer<TpFIBDatabase> db;
    QPointer<TpFIBTransaction> tr;
    QPointer<TpFIBTransaction> updTr;
    bool autoCommit = false;
    QString selectSQL, insertSQL, updateSQL, deleteSQL, refreshSQL;
    QString refreshCondition;  // the refresh: the select with this condition
    TAutoUpdateOptions au;
    std::deque<TFIBParam> params;  // stable addresses: paramByName hands out references
    TFIBConditions conditions;
    QPointer<TpFIBDataSet> master;
    std::vector<QMetaObject::Connection> masterConnections;
    QStringList masterLinks;
    bool useRepository = false;
    int fetchBlock = 500;
    bool readOnly = false;
    TUpdateKinds allowed = TUpdateKinds(TUpdateKind::ukModify) | TUpdateKind::ukInsert | TUpdateKind::ukDelete;
    int tag = 0;
    bool filtered = false;
    TpFIBDataSet::TFilterRecordEvent predicate;
    QList<TFIBSortField> sortFields;

    // Fields: every field object ever made (stable addresses) and the ones bound now, in order.
    std::vector<std::unique_ptr<TFIBField>> fieldStore;
    std::vector<TFIBField *> fields;
    std::vector<int> colOf;  // field index -> column of the select (-1 for calculated/lookup)
    std::vector<int> calcSlot;  // field index -> slot among calculated fields (-1 for data fields)
    int calcCount = 0;

    // Runtime.
    State state = State::Inactive;
    bool wantOpen = false;  // opened by program code (a detail re-opens with its master)
    std::unique_ptr<Statement> sel;
    QString selText;
    CursorHandle cursor;  // open while rows remain to fetch
    QPointer<TpFIBTransaction> cursorTr;
    Connection *cursorConn = nullptr;
    RowLayout layout;
    TCharset cs = TCharset::Win1251;
    Arena arena;
    std::vector<const uint8_t *> rows;  // the records in view order (a null entry: the record being inserted)
    std::vector<const uint8_t *> base;  // every record in select order, kept while filtered or sorted
    bool viewActive() const { return filtered || !sortFields.isEmpty(); }
    // Every record in the order of the local sort, kept while sorted, so that switching a filter
    // on, changing it or switching it off only picks rows from it instead of sorting again.
    // Emptied whenever records come, go or change (sorted again when next needed).
    std::vector<const uint8_t *> sortedAll;
    int cur = -1;
    bool eof = true;
    bool bof = true;
    QVariantList masterValues;  // the master's values the detail was opened with

    // Edit buffer: assigned values per column; unassigned columns read from editOrig.
    int editRow = -1;
    const uint8_t *editOrig = nullptr;
    std::vector<QVariant> editValues;
    std::vector<char> editModified;
    std::vector<QVariant> editCalc;
    bool editModifiedAny = false;

    // Active record for reading fields: a row of `rows`, or a record not (yet) in view.
    struct Active {
        int row = -1;
        const uint8_t *raw = nullptr;
        bool useRaw = false;
    };
    std::vector<Active> activeStack;
    // Calculated values being computed.
    std::vector<QVariant> *calcTarget = nullptr;
    std::unordered_map<const uint8_t *, std::vector<QVariant>> calcCache;
    std::vector<QVariant> scratchCalc;  // of a record read while sorting or filtering

    // Blobs: contents by the 8 bytes of their id; blobs written by this dataset and not re-read
    // from the server have local ids.
    QCache<QByteArray, QByteArray> blobCache{32 * 1024 * 1024};
    std::unordered_map<quint64, QByteArray> localBlobs;
    quint32 nextLocalBlob = 1;

    // Write statements prepared once per text.
    std::map<QString, std::unique_ptr<Statement>> writeStmts;
    Connection *writeConn = nullptr;
    QStringList computedColumns;  // COMPUTED BY columns of the update table
    bool computedLoaded = false;

    // The objects the write statements name (insert, update, delete), worked out once per text.
    struct WrittenObject {
        bool valid = false;
        QString source;
        StatementObject object;
    };
    mutable WrittenObject written[3];
    const StatementObject &writtenObject(TUpdateKind kind) const;
    // The connection's privileges when they restrict it (nullptr: everything is allowed).
    const TFIBPrivileges *serverPrivileges() const;

    // What the server refused to let the select read (TpFIBDataSet::readRefusal()).
    QString readRefusal;
    bool tolerateReadRefusal = false;
    void setReadRefusal(const QString &text);
    void openChecked();

    int disableCount = 0;
    bool pendingReset = false;

    // ---- helpers ------------------------------------------------------------------------------
    TpFIBTransaction *readTransaction() const;
    TpFIBTransaction *writeTransaction() const;
    void requireActive() const;
    void requireBrowseOrEdit() const;

    // Fields.
    TFIBField *fieldNamed(const QString &name) const;  // bound fields, case-insensitive
    TFIBField *storedField(const QString &name) const;
    void bindFields();
    void applyRepository();

    // Reading.
    struct Rec {
        const uint8_t *raw = nullptr;
        bool edit = false;
        bool valid = false;
    };
    Rec activeRecord() const;
    Rec recordAtRow(int row) const;
    QVariant fieldValue(const TFIBField *f) const;
    QVariant oldFieldValue(const TFIBField *f) const;
    QVariant columnValue(const Rec &rec, int col) const;
    QVariant rawColumnValue(const uint8_t *raw, int col) const;
    bool columnIsNull(const Rec &rec, int col) const;
    bool fieldIsNull(const TFIBField *f) const;
    QVariant blobValue(const ColumnDesc &c, const ValueRef &ref) const;
    QVariant blobRefValue(const Rec &rec, int col) const;  // for binding: a BlobRef when unchanged
    std::vector<QVariant> &calcValuesFor(const Rec &rec);
    std::vector<QVariant> computeCalc(const Rec &rec, int row);
    void recalcEdit();

    // Active record guard.
    struct ActiveGuard {
        DataSetPrivate *d;
        ActiveGuard(DataSetPrivate *d, int row) : d(d) { d->activeStack.push_back({row, nullptr, false}); }
        ActiveGuard(DataSetPrivate *d, const uint8_t *raw) : d(d) { d->activeStack.push_back({-1, raw, true}); }
        ~ActiveGuard() { d->activeStack.pop_back(); }
    };

    // Writing.
    void setFieldValue(TFIBField *f, const QVariant &value, bool internal);
    QVariant normalize(const TFIBField *f, const QVariant &value) const;

    // Cursor.
    void openCursor();
    void closeCursor();
    int fetchRows(int n, bool emitSignals);
    bool passesFilter(const uint8_t *raw);
    void rebuildView();
    void sortRows(std::vector<const uint8_t *> &list);
    void replaceRow(const uint8_t *oldRaw, const uint8_t *newRaw);
    void removeRowAt(int row);
    void insertRowAt(int row, const uint8_t *raw);
    void doClose(bool keepWant);
    void doOpen();
    void setState(State s);
    void moveTo(int row, bool force = false);
    void ensureFetched(int row);

    // Statements.
    QString effectiveSelect() const;
    QStringList keyFieldNames() const;
    WriteTarget writeTarget() const;  // the update table's columns and keys among the fields
    void loadComputedColumns();
    Statement *writeStatement(const QString &sql);
    // What the user calls the column a write refused: the display label of its field, or empty.
    QString columnLabel(const QString &table, const QString &column, const QString &param) const;
    ParamNames paramNames() const;
    QVariant paramValue(const QString &name) const;
    QVariant selectParam(const QString &name, bool &found) const;
    QVariant writeParam(const QString &name, bool &found, bool refresh) const;
    QVariant masterValue(const QString &name, bool &found) const;
    QVariantList currentMasterValues() const;
    void applyMasterLinks();
    QString reduceForModified(const QString &sql, bool isInsert) const;
    const uint8_t *packEdit(const RowLayout *refreshLayout, const uint8_t *refreshMsg);
    void clearEditBuffer();
    // The active record packed with the values the refresh statement returns; nullptr when it
    // finds no row.
    const uint8_t *readRefreshed(const QString &sql);
    // Runs the record's refresh statement and, when it finds the record, hands the statement
    // (its output holds the stored values) to `use`; false when the record is gone.
    bool readStoredRecord(const QString &sql, const std::function<void(Statement *)> &use);
    // The update with its assigned columns compared with their values as read.
    QString withConflictCheck(const QString &sql) const;
    // Whether a record with the active record's key values is in the table (false when unknown).
    bool recordStillStored();
    // Raises the error of an update or delete that found no row: `what` ("Запись не сохранена")
    // and why (another user changed the record, or it is gone).
    [[noreturn]] void raiseNotWritten(const QString &what);
    // Executes the update or delete of the active record (st, bound) inside a savepoint of its
    // own: a statement that changed no row raises raiseNotWritten(what); one that changed more
    // than one row (a key that does not name one record) is undone, the rest of the
    // transaction's work staying, and raises an error that tells how many it would have changed.
    // Other statements (an insert, a procedure) are executed as they are. Returns whether the
    // statement produced output.
    bool executeOneRecord(Statement *st, ITransaction *h, const QString &what);
    // Reads the current record as stored now (the refresh statement) and compares its columns of
    // the update table with the values read; true, with every such column's stored value as
    // "label: value" lines, when one differs. False when they agree, when the record is gone or
    // when there is no refresh statement.
    bool storedRecordDiffers(QStringList &stored);
    QByteArray encodeForColumn(int col, const QVariant &v);

    // Master-detail.
    void connectMaster();
    void masterMoved(bool force = false);

    // Signals that respect disableControls.
    bool quiet() const { return disableCount > 0; }
    void emitAboutToReset() {
        if (!quiet())
            emit q->aboutToReset();
    }
    void emitReset() {
        if (quiet())
            pendingReset = true;
        else
            emit q->dataReset();
    }

    // Saved state over a lost connection.
    bool activeWhenLost = false;

    // ConnectionClient / TransactionUser.
    void connectionClosing() override;
    void connectionLost() override;
    void connectionRestored() override;
    void transactionEnding(bool commit) override;
};

} // namespace fib::detail
