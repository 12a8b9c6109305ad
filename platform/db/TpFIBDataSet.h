#pragma once
// A dataset: the rows of a select, browsed and edited in memory, written back with the insert,
// update and delete statements given to it (or generated from AutoUpdateOptions).
//
//   TpFIBDataSet ds;  ds.setObjectName("fdsStudent");  ds.setDatabase(&db);   // transaction: db's default
//   ds.setSelectSQL("select * from STUDENT where GROUP_CODE=:CODE order by F");
//   ds.setRefreshSQL("select * from STUDENT where ID=:OLD_ID");
//   ds.autoUpdateOptions().UpdateTableName = "STUDENT";
//   ds.autoUpdateOptions().KeyFields = "ID";
//   ds.autoUpdateOptions().GeneratorName = "GEN_PERSON_ID";
//   ds.autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgBeforePost;
//   ds.setAutoCommit(true);
//   ds.setMaster(&fdsStGroup);         // :CODE follows the master's current record
//   ds.open();
//   ds.edit(); ds.fieldByName("F").setValue("Иванов"); ds.post();
//
// Rows. open() fetches the first fetchBlockSize() rows; more are fetched as the dataset moves past
// them, by fetchMore() or fetchAll(). recordCount() is the number of rows fetched (and accepted by
// the filter). Rows are kept compactly (the column bytes of each row, decoded on access), so
// value(row, field) gives random access to any fetched row without moving the current record.
//
// Statements. Parameters of insert/update/delete/refresh statements: :FIELD (the new value),
// :OLD_FIELD (the value the record had before the edit), :NEW_FIELD, :MAS_FIELD (the master's
// current record); any other name is a parameter of the dataset (paramByName). In the select, a
// parameter named after a master field (or MAS_ + field) takes the master's current value.
// Without a given statement, insert, update, delete and refresh statements are generated for
// AutoUpdateOptions.UpdateTableName and KeyFields (the columns of that table in the select);
// with UpdateOnlyModifiedFields only the columns assigned in the edit are written, also when the
// insert/update statement is given in the plain form "insert into T (..) values (..)" /
// "update T set A=:A, ... where ...". A refresh condition ("STUDENT.ID = :OLD_ID") makes the
// refresh statement the select restricted to the record, whatever select the dataset has then:
// a re-read record has the select's columns, under the same field names.
//
// After post the record is re-read with the refresh statement (given or generated); posting an
// update or delete that finds no row raises an error instead of losing the change silently, and
// one that would change several rows (a key that names no single record) is undone and raises an
// error; a delete of a record that another user changed since it was read is refused
// (EFIBRecordChanged) until confirmed with deleteChangedRecord().
// With autoCommit() on, every post and delete is committed at once (commit retaining of the
// update transaction, so open datasets stay open). A failed post leaves the dataset in its edit
// or insert state with every assigned value kept.
//
// Conditions: named filters ANDed into the WHERE clause of the select while enabled; the enabled
// ones apply whenever the dataset opens; applyConditions(true) re-opens at once.
//
// Handlers: std::function members named like the events of the original components (BeforePost,
// AfterScroll, OnCalcFields, OnNewRecord, OnFilterRecord, ...). A handler that throws aborts the
// operation. Qt signals tell views (the grid model) about structural changes.
#include "FIBErrors.h"
#include "FIBGlobal.h"
#include "TFIBField.h"
#include "TpFIBQuery.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace fib::detail {
struct DataSetPrivate;
}

// A named condition of a dataset's select.
struct TFIBCondition {
    QString name;
    QString text;  // SQL boolean expression, may use parameters
    bool enabled = false;
};

class TFIBConditions {
public:
    TFIBCondition &add(const QString &name, const QString &text, bool enabled = false);
    TFIBCondition *find(const QString &name);  // exact, case-sensitive name; nullptr if none
    const TFIBCondition *find(const QString &name) const;
    TFIBCondition &byName(const QString &name);  // throws EDatabaseError if none
    bool remove(const QString &name);
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    TFIBCondition &operator[](int i) { return m_items[size_t(i)]; }
    const TFIBCondition &operator[](int i) const { return m_items[size_t(i)]; }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    // The enabled conditions' texts in order.
    QStringList enabledTexts() const;

private:
    std::vector<TFIBCondition> m_items;
};

// Automatic writing of a dataset's changes.
struct TAutoUpdateOptions {
    QString UpdateTableName;  // table the generated statements write
    QString KeyFields;        // key columns, separated by ";"
    QString GeneratorName;    // generator of new keys (the first key field)
    TWhenGetGenID WhenGetGenID = TWhenGetGenID::wgNever;
    bool UpdateOnlyModifiedFields = false;
};

// One key of a local sort.
struct TFIBSortField {
    QString fieldName;
    bool ascending = true;
};

class TpFIBDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    using TDataSetNotifyEvent = std::function<void(TpFIBDataSet &)>;
    using TFilterRecordEvent = std::function<bool(TpFIBDataSet &)>;  // true: the record is shown

    explicit TpFIBDataSet(QObject *parent = nullptr);
    ~TpFIBDataSet() override;

    // Connection.
    TpFIBDatabase *database() const;
    void setDatabase(TpFIBDatabase *db);
    TpFIBTransaction *transaction() const;        // reads; the database's default unless set
    void setTransaction(TpFIBTransaction *tr);
    TpFIBTransaction *updateTransaction() const;  // writes; the database's default update transaction unless set
    void setUpdateTransaction(TpFIBTransaction *tr);
    bool autoCommit() const;
    void setAutoCommit(bool on);

    // Statements.
    QString selectSQL() const;
    void setSelectSQL(const QString &sql);  // closes the dataset
    QString insertSQL() const;
    void setInsertSQL(const QString &sql);
    QString updateSQL() const;
    void setUpdateSQL(const QString &sql);
    QString deleteSQL() const;
    void setDeleteSQL(const QString &sql);
    QString refreshSQL() const;
    void setRefreshSQL(const QString &sql);
    // The refresh as the select (without its named conditions) with this condition ANDed in;
    // a refresh statement given by setRefreshSQL comes first.
    QString refreshCondition() const;
    void setRefreshCondition(const QString &condition);
    TAutoUpdateOptions &autoUpdateOptions();
    const TAutoUpdateOptions &autoUpdateOptions() const;
    // The select as it runs: the enabled conditions ANDed into its WHERE clause.
    QString effectiveSelectSQL() const;
    // Statements as they would run now (generated ones included); empty when there is none.
    QString effectiveInsertSQL() const;
    QString effectiveUpdateSQL() const;
    QString effectiveDeleteSQL() const;
    QString effectiveRefreshSQL() const;

    // Dataset parameters (of the select and the write statements).
    TFIBParam &paramByName(const QString &name);
    void setParamValue(const QString &name, const QVariant &value) { paramByName(name).setValue(value); }
    QVariant paramValue(const QString &name) const;
    QStringList paramNames() const;  // parameters of the effective select

    // Conditions.
    TFIBConditions &conditions();
    const TFIBConditions &conditions() const;
    void applyConditions(bool reopen = false);
    void cancelConditions(bool reopen = false);  // disables every condition

    // Master-detail.
    TpFIBDataSet *master() const;
    void setMaster(TpFIBDataSet *master);
    // Pairs "detail field=master field" filled into new detail records. When not set, they are
    // deduced from the select: a comparison "COLUMN = :PARAM" whose parameter is a master field.
    QStringList masterLinks() const;
    void setMasterLinks(const QStringList &links);

    // A select the server refuses to run for lack of privileges (SQLCODE -551, "no permission for
    // SELECT access to TABLE ..."): readRefusal() tells what is refused in the user's words
    // ("таблица PAY"), until the next open succeeds. With tolerateReadRefusal() on, such an open
    // leaves the dataset closed without raising (readRefusalChanged() tells it), so that what shows
    // the dataset can say so while the rest of a window works; off (the default) it raises.
    QString readRefusal() const;
    bool tolerateReadRefusal() const;
    void setTolerateReadRefusal(bool on);

    // Open and close.
    void open();
    void close();
    void reopen();
    bool active() const;
    void setActive(bool on) { on ? open() : close(); }
    State state() const;
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }
    // Reopens and moves to the record with the same key values (keyFields: ";"-separated; empty:
    // AutoUpdateOptions.KeyFields, or the first field). A record no longer there leaves the dataset
    // on the same row number (or the last row).
    void reopenLocate(const QString &keyFields = QString());
    // Re-reads the current record with the refresh statement.
    void refreshRecord();
    void fullRefresh() { reopenLocate(); }

    // Fetching.
    int fetchBlockSize() const;
    void setFetchBlockSize(int rows);  // 0: fetch everything on open
    bool canFetchMore() const;
    int fetchMore(int rows);  // returns the number of rows added
    void fetchAll();
    bool allFetched() const { return !canFetchMore(); }

    // Records (rows are 0-based; recNo() is 1-based).
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const;          // -1 when empty
    void setCurrentRow(int row);     // like a scroll: posts a pending edit first
    // The number of the current record; inside OnCalcFields, of the record being calculated
    // (0 while the rows are being sorted or filtered). Calculated values follow a record's
    // number when rows are sorted, filtered, inserted or deleted.
    int recNo() const;
    void setRecNo(int recNo) { setCurrentRow(recNo - 1); }
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;

    // Fields.
    int fieldCount() const;
    TFIBField *field(int index) const;
    TFIBField *findField(const QString &name) const;  // case-insensitive; nullptr if none
    TFIBField &fieldByName(const QString &name) const;  // throws EDatabaseError if none
    TFIBField &fn(const QString &name) const { return fieldByName(name); }
    // The field of that name, created when the dataset is closed and has no such field yet, so
    // that its properties can be set before the first open.
    TFIBField &fieldDef(const QString &name);
    TFIBField &addCalculatedField(const QString &name, TFieldType type, int size = 0);
    TFIBField &addLookupField(const QString &name, TFieldType type, const QString &keyFields,
                              TpFIBDataSet *lookupDataSet, const QString &lookupKeyFields,
                              const QString &lookupResultField, int size = 0);
    QStringList fieldNames() const;
    QVariant fieldValue(const QString &name) const { return fieldByName(name).value(); }

    // Random access to fetched rows, without moving the current record.
    QVariant value(int row, int fieldIndex) const;
    bool isNull(int row, int fieldIndex) const;
    QString displayText(int row, int fieldIndex) const;
    QString editText(int row, int fieldIndex) const;

    // Labels from the field-label repository FIB$FIELDS_INFO (FIELD_NAME, DISPLAY_LABEL) for fields
    // without a label of their own, applied when the dataset opens.
    bool useFieldsRepository() const;
    void setUseFieldsRepository(bool on);

    // Editing.
    void edit();
    void insert();   // a new record before the current one
    void append();   // a new record after the last one (fetches all first)
    void post();
    void cancel();
    // Deletes the current record. A stored record whose columns of the update table differ in the
    // database from the values read (another user changed it meanwhile) is not deleted:
    // EFIBRecordChanged tells its values as stored now, and the caller may ask the user and then
    // call deleteChangedRecord().
    void deleteRecord();
    // Deletes the current record without comparing it with the stored one.
    void deleteChangedRecord();
    void checkBrowseMode();  // posts a modified record, cancels an unmodified one
    bool modified() const;
    // A new record with the current record's values (fields listed in `except`, ";"-separated, stay
    // empty); the dataset is in insert state afterwards.
    void cloneRecord(const QString &except = QString());
    bool canModify() const;  // an update, insert or delete statement is available
    bool canInsert() const;
    bool canEdit() const;
    bool canDelete() const;
    bool readOnly() const;
    void setReadOnly(bool on);
    TUpdateKinds allowedUpdateKinds() const;
    void setAllowedUpdateKinds(TUpdateKinds kinds);

    // The server's privileges (TpFIBDatabase::privileges()) for the dataset's writes: the table
    // (or procedure) of its given insert, update or delete statement, or else its update table.
    // canInsert(), canEdit() and canDelete() are false where the server would refuse the write;
    // canEdit() needs an update of at least one column that the dataset writes. A field whose
    // column the connection may not update is readOnly() except in a new record (an insert is
    // granted for every column); the generator of new keys needs its usage. Without a connection,
    // for statements naming no object, and for the administrator everything is allowed.
    bool serverAllows(TUpdateKind kind) const;
    // What the server does not grant for the kind, in the user's words ("добавление записей в
    // PAY"); empty when it grants it.
    QString serverRefusal(TUpdateKind kind) const;
    // The column of the update statement's table that an edit of the field writes (empty when the
    // field writes none the dataset knows of), and whether the server refuses to update it.
    QString writtenColumn(const TFIBField *field) const;
    bool serverRefusesUpdateOf(const TFIBField *field) const;

    // Searching.
    bool locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = {});
    bool locate(const QString &keyField, const QVariant &value, TLocateOptions options = {}) {
        return locate(keyField, QVariantList{value}, options);
    }
    // Value of resultField (";"-separated for several: a QVariantList) of the first record whose
    // keyFields equal values; a null QVariant when there is none. Does not move.
    QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultField);
    // Row of the first record with these key values, or -1 (fetches as needed).
    int findRow(const QString &keyFields, const QVariantList &values, TLocateOptions options = {});

    // Client-side filter: OnFilterRecord and filterPredicate() both decide while filtered() is on.
    bool filtered() const;
    void setFiltered(bool on);
    void setFilterPredicate(TFilterRecordEvent predicate);  // a second filter, for views (grid filter row)
    void refilter();  // asks the filters again for every fetched row

    // Sorts the fetched rows in memory (fetches all first). An empty list restores the order of the select.
    void sortBy(const QList<TFIBSortField> &fields);
    QList<TFIBSortField> sortFields() const;

    // Batch changes: while disabled no signal is emitted; enabling emits dataReset().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    int tag() const;
    void setTag(int tag);

    // Handlers (a handler that throws aborts the operation).
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord;   // after insert: set defaults of the new record
    TDataSetNotifyEvent OnCalcFields;  // set calculated fields of the active record
    TFilterRecordEvent OnFilterRecord;

signals:
    void activeChanged(bool active);
    void opened();
    void closed();
    void stateChanged(TpFIBDataSet::State state);
    void currentChanged(int row, int previousRow);
    void recordChanged(int row);            // values of a row changed (assignment, post, refresh)
    void fieldChanged(TFIBField *field);    // a field of the current record was assigned
    void recordsAboutToBeInserted(int first, int last);
    void recordsInserted(int first, int last);  // fetched, inserted or appended rows
    void recordsAboutToBeRemoved(int first, int last);
    void recordsRemoved(int first, int last);   // deleted rows, a cancelled insert
    void aboutToReset();
    void dataReset();                        // re-read, sorted, filtered: every row may differ
    // A new record left before anything was typed into it (it held its default values only) was
    // dropped, not stored.
    void untouchedInsertDiscarded();
    // readRefusal() changed (empty: the dataset was opened).
    void readRefusalChanged(const QString &refused);

private:
    void doDelete(bool compareStored);
    friend class TFIBField;
    friend struct fib::detail::DataSetPrivate;
    fib::detail::DataSetPrivate *d_func() const { return d.get(); }
    std::unique_ptr<fib::detail::DataSetPrivate> d;
};
