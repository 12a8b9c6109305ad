/*
 * Shows the change history that the database keeps for table rows, either for one record or as a
 * filterable list of all changes. Both windows read the HISTORY_LIST procedure through the same
 * select. The record window passes only a table and a key; the change window passes table, period,
 * user and text filters. RecordOf builds the key from the table's primary key columns, or from all
 * stored columns when there is no primary key. Each value is turned into text by KeyValueText, and
 * the parts are joined with '|'. NamesOf collects the labels and value texts that the record's
 * grid shows, and the record window's calculated fields use them to show each change in the same
 * words.
 */
#include "kwHistory.h"

#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBGlobal.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "clock.h"
#include "data.h"
#include "messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kw::history {

namespace {

// The history's rows with the readable label of each column; the procedure gives them newest
// first, and the join keeps them so by ordering again on the same keys.
const char *const kSelect =
    "select h.STAMP, h.USER_NAME, h.ROLE_NAME, h.HOST, h.ADDRESS,"
    " case h.OPERATION when 'I' then 'Добавление' when 'U' then 'Изменение' else 'Удаление' end as OPERATION_TEXT,"
    " h.TABLE_NAME, h.KEY_TEXT,"
    " coalesce(replace(i.DISPLAY_LABEL, '|', ': '), h.FIELD_NAME) as FIELD_LABEL,"
    " h.OLD_VALUE, h.NEW_VALUE, h.ID, h.OPERATION, h.FIELD_NAME"
    " from HISTORY_LIST(:A_TABLE, :A_KEY, :A_FROM, :A_TO, :A_USER, :A_TEXT) h"
    " left join FIB$FIELDS_INFO i on i.TABLE_NAME = h.TABLE_NAME and i.FIELD_NAME = h.FIELD_NAME"
    " order by h.STAMP desc, h.ID desc, h.FIELD_NAME";

// Describes one grid column to add: the dataset field it shows, its title as UTF-8 text, and its
// width.
struct ColumnText {
    const char *field;
    const char *title;
    int width;
};

// Appends the columns in the order given, decoding each title from UTF-8.
void addColumns(TDBGridEh *grid, std::initializer_list<ColumnText> columns) {
    for (const ColumnText &c : columns) {
        TColumnEh *col = grid->Columns().Add(QString::fromLatin1(c.field));
        col->Title().Caption = QString::fromUtf8(c.title);
        col->SetWidth(c.width);
    }
}

// Each history window gets its own dataset on the shared select. The window owns the dataset, and
// parameters are set on it before it is opened.
TpFIBDataSet *makeDataSet(TpFIBDatabase *db, const QString &name, QObject *owner) {
    auto *ds = new TpFIBDataSet(owner);
    ds->setObjectName(name);
    ds->setDatabase(db);
    ds->setSelectSQL(QString::fromUtf8(kSelect));
    return ds;
}

// The grid only views the history: it is read-only, with insert, edit and delete all switched off.
TDBGridEh *makeGrid(TDataSource *source, const QString &name, QWidget *parent) {
    auto *grid = new TDBGridEh(parent);
    grid->setObjectName(name);
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->AllowInsert = grid->AllowEdit = grid->AllowDelete = false;
    return grid;
}

// Fields the dataset doesn't have are skipped, so one table of labels serves both windows. The
// change list has no FIELD_TEXT, OLD_TEXT or NEW_TEXT, while the record list adds them as
// calculated fields.
void labelFields(TpFIBDataSet *ds) {
    static const std::pair<const char *, const char *> labels[] = {
        {"STAMP", "Время"}, {"USER_NAME", "Пользователь"}, {"ROLE_NAME", "Роль"}, {"HOST", "Компьютер"},
        {"ADDRESS", "Адрес"}, {"OPERATION_TEXT", "Действие"}, {"TABLE_NAME", "Таблица"}, {"KEY_TEXT", "Ключ"},
        {"FIELD_LABEL", "Поле"}, {"OLD_VALUE", "Было"}, {"NEW_VALUE", "Стало"},
        {"FIELD_TEXT", "Поле"}, {"OLD_TEXT", "Было"}, {"NEW_TEXT", "Стало"},
    };
    for (const auto &[field, label] : labels)
        if (TFIBField *f = ds->findField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
    if (TFIBField *f = ds->findField(QStringLiteral("STAMP")))
        f->setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:nn:ss"));
}

} // namespace

// Turns a value into key text. Null gives an empty string, and a date gives year-month-day. A
// date-time gives seconds, three millisecond digits and a literal 0, so 12:30:05.123 becomes
// 12:30:05.1230. Any other value gives its QVariant string.
QString KeyValueText(const QVariant &value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz0"));
    case QMetaType::QString:
        return value.toString();
    default:
        return value.toString();
    }
}

namespace {

// Reads the table's primary key columns from the system tables, in key order. When the table has
// no primary key, it falls back to all non-computed columns in column order.
QStringList readKeyColumns(TpFIBDatabase *db, const QString &table) {
    TpFIBDataSet q;
    q.setDatabase(db);
    q.setSelectSQL(QStringLiteral(
        "select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c"
        " join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
        " where c.RDB$RELATION_NAME = :T and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
        " order by s.RDB$FIELD_POSITION"));
    q.setParamValue(QStringLiteral("T"), table);
    q.open();
    if (q.isEmpty()) {
        // No primary key: the history names the record by all its stored columns.
        q.close();
        q.setSelectSQL(QStringLiteral("select trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf"
                                      " join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                                      " where rf.RDB$RELATION_NAME = :T and f.RDB$COMPUTED_BLR is null"
                                      " order by rf.RDB$FIELD_POSITION"));
        q.setParamValue(QStringLiteral("T"), table);
        q.open();
    }
    // Fetches every row before the loop reads them by index.
    q.fetchAll();
    QStringList columns;
    for (int row = 0; row < q.recordCount(); ++row)
        columns << q.value(row, 0).toString();
    return columns;
}

} // namespace

// Results are cached by database name plus table, joined with a newline. Only a non-empty result
// is cached, so an empty or failed read is tried again on the next call.
QStringList KeyColumnsOf(TpFIBDatabase *db, const QString &table) {
    if (!db || table.isEmpty())
        return {};
    static QHash<QString, QStringList> cache;  // database name + table: its key columns
    const QString name = db->databaseName() + QLatin1Char('\n') + table;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QStringList columns;
    try {
        columns = readKeyColumns(db, table);
    } catch (const std::exception &) {
        return {};  // not known now (the connection is gone): asked again next time
    }
    if (!columns.isEmpty())
        cache.insert(name, columns);
    return columns;
}

// Fills table and key for the dataset's current record and returns true. It returns false when the
// dataset is null, closed or empty, has no update table or key fields, or the key columns can't be
// read. It also returns false when a key column is not a field of the dataset, and table may
// already have been set by then.
bool RecordOf(TpFIBDataSet *ds, QString &table, QString &key) {
    if (!ds || !ds->active() || ds->isEmpty())
        return false;
    table = ds->autoUpdateOptions().UpdateTableName.trimmed().toUpper();
    if (table.isEmpty() || fib::splitFieldNames(ds->autoUpdateOptions().KeyFields).isEmpty())
        return false;
    // The key as the history's triggers write it: the table's key columns in their order,
    // whatever order the dataset lists its key fields in.
    const QStringList keys = KeyColumnsOf(ds->database(), table);
    if (keys.isEmpty())
        return false;
    QStringList parts;
    for (const QString &k : keys) {
        TFIBField *f = ds->findField(k);
        if (!f)
            return false;
        parts << KeyValueText(f->value());
    }
    // With key columns ID and CODE holding 42 and "A", key becomes "42|A".
    key = parts.join(QLatin1Char('|'));
    return true;
}

namespace {

// Rewrites group|name labels the same way the select does: "Адрес|Город" becomes "Адрес: Город",
// and runs of whitespace are collapsed.
QString labelText(QString label) {
    return label.replace(QLatin1Char('|'), QStringLiteral(": ")).simplified();
}

// The stored values of a lookup's key and the texts the lookup shows for them.
QHash<QString, QString> lookupTexts(const TFIBField &lookup) {
    QHash<QString, QString> texts;
    TpFIBDataSet *list = lookup.lookupDataSet();
    // Only an open list with a single key field is read. A compound key, with a ';' in the key
    // field names, gives an empty map.
    if (!list || !list->active() || lookup.lookupKeyFields().contains(QLatin1Char(';')))
        return texts;
    TFIBField *key = list->findField(lookup.lookupKeyFields());
    TFIBField *result = list->findField(lookup.lookupResultField());
    if (!key || !result || key->index() < 0 || result->index() < 0)
        return texts;
    // Keys are written with KeyValueText, the same form RecordOf uses for key values. If a key
    // repeats, the last row's text wins.
    for (int row = 0; row < list->recordCount(); ++row)
        texts.insert(KeyValueText(list->value(row, key->index())), list->value(row, result->index()).toString());
    return texts;
}

} // namespace

// Builds two maps keyed by upper-case column name: a label for each column, and a map from stored
// value to shown text. Steps that come later overwrite earlier entries for the same column.
TRecordNames NamesOf(TDBGridEh *grid) {
    TRecordNames names;
    TpFIBDataSet *ds = grid ? grid->DataSet() : nullptr;
    if (!ds)
        return names;
    names.record = grid->CurrentRecordText();
    const QString table = ds->autoUpdateOptions().UpdateTableName.trimmed().toUpper();
    // The column of the table a field stands for: its origin where the select names one.
    auto columnOf = [&](const TFIBField &f) -> QString {
        // A field that comes from another relation, as in a join, is named by its own field name
        // instead.
        if (!f.originName().isEmpty() && (f.relationName().isEmpty() || f.relationName().toUpper() == table))
            return f.originName().toUpper();
        return f.fieldName().toUpper();
    };
    // The dataset's own labels first; the grid's titles and lists over them.
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const TFIBField *f = ds->field(i);
        // A lookup is recorded under its key field, which is the column the table actually stores.
        // Lookups with compound keys are skipped.
        if (f->fieldKind() == TFieldKind::fkLookup && !f->keyFields().contains(QLatin1Char(';'))) {
            const QString key = f->keyFields().trimmed().toUpper();
            if (f->hasDisplayLabel())
                names.labels.insert(key, labelText(f->displayLabel()));
            if (auto texts = lookupTexts(*f); !texts.isEmpty())
                names.values.insert(key, texts);
        } else if (f->fieldKind() == TFieldKind::fkData && f->hasDisplayLabel()) {
            names.labels.insert(columnOf(*f), labelText(f->displayLabel()));
        }
    }
    // A single-column key no window labels is the record's number.
    if (const QStringList keys = fib::splitFieldNames(ds->autoUpdateOptions().KeyFields); keys.size() == 1)
        if (TFIBField *f = ds->findField(keys[0]); f && !f->hasDisplayLabel())
            names.labels.insert(columnOf(*f), QStringLiteral("Номер записи"));
    // The grid is read last, so its titles and value lists replace the dataset's entries for the
    // same column.
    for (TColumnEh *c : grid->Columns().toList()) {
        TFIBField *f = c->Field();
        if (!f)
            continue;
        const bool lookup = f->fieldKind() == TFieldKind::fkLookup;
        if (lookup && f->keyFields().contains(QLatin1Char(';')))
            continue;
        if (!lookup && f->fieldKind() != TFieldKind::fkData)
            continue;
        const QString column = lookup ? f->keyFields().trimmed().toUpper() : columnOf(*f);
        // A title that is just the bare field name adds nothing, so it is skipped.
        if (const QString title = labelText(c->TitleCaption()); !title.isEmpty() && title != f->fieldName())
            names.labels.insert(column, title);
        const QStringList &keys = c->KeyList();
        if (keys.isEmpty())
            continue;
        QHash<QString, QString> texts;
        // In a checkbox column, the first key means да and the second means нет. Other columns
        // pair keys with pick-list items by position, up to the end of the shorter list.
        if (c->ShowsCheckbox()) {
            texts.insert(keys.value(0), QStringLiteral("да"));
            if (keys.size() > 1)
                texts.insert(keys.value(1), QStringLiteral("нет"));
        } else {
            const QStringList &picks = c->PickList();
            for (int i = 0; i < keys.size() && i < picks.size(); ++i)
                texts.insert(keys[i], picks[i]);
        }
        // The map replaces any lookup texts already stored for the column, even when an empty pick
        // list leaves it empty.
        names.values.insert(column, texts);
    }
    return names;
}

QString OperationText(const QString &operation) {
    if (operation == QLatin1String("I"))
        return QStringLiteral("Добавление");
    if (operation == QLatin1String("U"))
        return QStringLiteral("Изменение");
    return QStringLiteral("Удаление");
}

} // namespace kw::history

using namespace kw::history;

// The window title uses the grid's record text when there is one; otherwise it shows the table and
// key.
TfrmRecordHistory::TfrmRecordHistory(TpFIBDatabase *db, const QString &table, const QString &key, QWidget *parent,
                                     TRecordNames names)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmRecordHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(names.record.isEmpty() ? QStringLiteral("История записи: %1 %2").arg(table, key)
                                          : QStringLiteral("История записи «%1»").arg(names.record));
    resize(1100, 420);
    fdsHistory = makeDataSet(db, QStringLiteral("fdsHistory"), this);
    // The column's label and the values as the record's window names them.
    fdsHistory->addCalculatedField(QStringLiteral("FIELD_TEXT"), TFieldType::ftString, 200);
    fdsHistory->addCalculatedField(QStringLiteral("OLD_TEXT"), TFieldType::ftString, 4000);
    fdsHistory->addCalculatedField(QStringLiteral("NEW_TEXT"), TFieldType::ftString, 4000);
    // names is moved into the handler, which keeps it as long as the dataset keeps the handler and
    // uses it for every row.
    fdsHistory->OnCalcFields = [names = std::move(names)](TpFIBDataSet &ds) {
        const QString column = ds.fieldByName(QStringLiteral("FIELD_NAME")).asString();
        QString label = ds.fieldByName(QStringLiteral("FIELD_LABEL")).asString();
        // The select falls back to FIELD_NAME when FIB$FIELDS_INFO has no label. A label equal to
        // the column name therefore means none was stored, and the grid's name for the column is
        // used, or else the column name itself.
        if (label == column)
            label = names.labels.value(column, column);
        ds.fieldByName(QStringLiteral("FIELD_TEXT")).setValue(label);
        const QHash<QString, QString> texts = names.values.value(column);
        // A value with no shown text is kept as stored. For example, with texts {"1": "да"}, an
        // OLD_VALUE of "1" shows да, while "2" stays 2.
        for (const auto &[from, to] : {std::pair{"OLD_VALUE", "OLD_TEXT"}, std::pair{"NEW_VALUE", "NEW_TEXT"}}) {
            const QString value = ds.fieldByName(QString::fromLatin1(from)).asString();
            ds.fieldByName(QString::fromLatin1(to)).setValue(texts.value(value, value));
        }
    };
    dsHistory = new TDataSource(fdsHistory, this);
    dsHistory->setObjectName(QStringLiteral("dsHistory"));
    DBGridHistory = makeGrid(dsHistory, QStringLiteral("DBGridHistory"), this);
    addColumns(DBGridHistory, {{"STAMP", "Время", 130},
                               {"USER_NAME", "Пользователь", 110},
                               {"ROLE_NAME", "Роль", 90},
                               {"HOST", "Компьютер", 90},
                               {"OPERATION_TEXT", "Действие", 90},
                               {"FIELD_TEXT", "Поле", 150},
                               {"OLD_TEXT", "Было", 180},
                               {"NEW_TEXT", "Стало", 180}});
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridHistory);
    layout->addWidget(close);

    // Only table and key filter this list; period, user and text are passed as null.
    fdsHistory->setParamValue(QStringLiteral("A_TABLE"), table);
    fdsHistory->setParamValue(QStringLiteral("A_KEY"), key);
    for (const char *p : {"A_FROM", "A_TO", "A_USER", "A_TEXT"})
        fdsHistory->setParamValue(QString::fromLatin1(p), QVariant());
    fdsHistory->open();
    labelFields(fdsHistory);
}

TfrmRecordHistory *TfrmRecordHistory::ShowFor(TDBGridEh *grid) {
    TpFIBDataSet *ds = grid ? grid->DataSet() : nullptr;
    QString table, key;
    // ds->database() is reached only when RecordOf has succeeded, and RecordOf fails for a null
    // dataset.
    if (!RecordOf(ds, table, key) || !ds->database()) {
        ShowMessage(QStringLiteral("У этой таблицы нет истории записей."), grid);
        return nullptr;
    }
    // The window is parented to the grid's top-level window and deletes itself on close, so the
    // returned pointer is valid only while the window is open.
    auto *w = new TfrmRecordHistory(ds->database(), table, key, grid->window(), NamesOf(grid));
    w->show();
    // The keyboard goes to the new window: Esc closes it at once.
    w->raise();
    w->activateWindow();
    w->DBGridHistory->setFocus();
    return w;
}

// Lists the changes in all tables that have a history, filtered by the row of controls. Nothing is
// read from the history until Refresh runs.
TfrmChangeHistory::TfrmChangeHistory(TpFIBDatabase *db, QWidget *parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("frmChangeHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("История изменений"));
    resize(1400, 600);

    cbTable = new QComboBox(this);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    cbTable->setEditable(true);
    // The empty first item means any table. The box is editable, so a table name can also be
    // typed.
    cbTable->addItem(QString());
    {
        TpFIBDataSet tables;
        tables.setDatabase(db);
        // The tables that have a history: those with a history trigger.
        tables.setSelectSQL(QStringLiteral("select distinct trim(t.RDB$RELATION_NAME) from RDB$TRIGGERS t"
                                           " where t.RDB$TRIGGER_NAME starting with 'H$' order by 1"));
        tables.open();
        for (int row = 0; row < tables.recordCount(); ++row)
            cbTable->addItem(tables.value(row, 0).toString());
    }
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    // The period starts one month before today and ends today.
    deFrom = new QDateEdit(kalmora::clock::today().addMonths(-1), this);
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deFrom->setCalendarPopup(true);
    deFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    deTo = new QDateEdit(kalmora::clock::today(), this);
    deTo->setObjectName(QStringLiteral("deTo"));
    deTo->setCalendarPopup(true);
    deTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    btnShow = new QPushButton(QStringLiteral("Показать"), this);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    btnShow->setDefault(true);

    auto *filters = new QHBoxLayout;
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        filters->addWidget(l);
        filters->addWidget(buddy);
    };
    label(QStringLiteral("Таблица"), cbTable);
    label(QStringLiteral("Пользователь"), edUser);
    label(QStringLiteral("с"), deFrom);
    label(QStringLiteral("по"), deTo);
    label(QStringLiteral("Текст"), edText);
    filters->addWidget(btnShow);
    filters->addStretch();

    fdsChanges = makeDataSet(db, QStringLiteral("fdsChanges"), this);
    dsChanges = new TDataSource(fdsChanges, this);
    dsChanges->setObjectName(QStringLiteral("dsChanges"));
    DBGridChanges = makeGrid(dsChanges, QStringLiteral("DBGridChanges"), this);
    addColumns(DBGridChanges, {{"STAMP", "Время", 140},
                               {"USER_NAME", "Пользователь", 110},
                               {"ROLE_NAME", "Роль", 90},
                               {"HOST", "Компьютер", 110},
                               {"ADDRESS", "Адрес", 120},
                               {"OPERATION_TEXT", "Действие", 90},
                               {"TABLE_NAME", "Таблица", 120},
                               {"KEY_TEXT", "Ключ", 80},
                               {"FIELD_LABEL", "Поле", 160},
                               {"OLD_VALUE", "Было", 150},
                               {"NEW_VALUE", "Стало", 150}});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGridChanges);
    // Refresh runs on the button and on Enter in the user or text field. Changing only the table
    // or the dates does not reload the list.
    connect(btnShow, &QPushButton::clicked, this, &TfrmChangeHistory::Refresh);
    connect(edText, &QLineEdit::returnPressed, this, &TfrmChangeHistory::Refresh);
    connect(edUser, &QLineEdit::returnPressed, this, &TfrmChangeHistory::Refresh);
}

// Sets every filter and then reloads, in a single call.
void TfrmChangeHistory::SetFilter(const QString &table, const QString &user, const QDate &from, const QDate &to,
                                  const QString &text) {
    cbTable->setCurrentText(table);
    edUser->setText(user);
    deFrom->setDate(from);
    deTo->setDate(to);
    edText->setText(text);
    Refresh();
}

void TfrmChangeHistory::Refresh() {
    // Filters that are blank or only whitespace go as null, and all others are trimmed. Table and
    // user are upper-cased; the search text is not.
    auto orNull = [](const QString &s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed()); };
    fdsChanges->close();
    fdsChanges->setParamValue(QStringLiteral("A_TABLE"), orNull(cbTable->currentText().toUpper()));
    fdsChanges->setParamValue(QStringLiteral("A_KEY"), QVariant());
    // The period runs from the start of From to midnight after To: with From D1 and To D2, the
    // range is from D1 00:00 to D2+1 00:00.
    fdsChanges->setParamValue(QStringLiteral("A_FROM"), QDateTime(deFrom->date(), QTime(0, 0)));
    // The period includes its last day.
    fdsChanges->setParamValue(QStringLiteral("A_TO"), QDateTime(deTo->date().addDays(1), QTime(0, 0)));
    fdsChanges->setParamValue(QStringLiteral("A_USER"), orNull(edUser->text().toUpper()));
    fdsChanges->setParamValue(QStringLiteral("A_TEXT"), orNull(edText->text()));
    fdsChanges->open();
    labelFields(fdsChanges);
}

// Hooks the change-history window into the data module. Does nothing for a null module.
void InstallChangeHistory(TdmCommonData *data) {
    if (!data)
        return;
    // Each call opens a new window on the module's database. The window is shown and brought
    // forward before its first query runs.
    data->ShowChangeHistory = [data](QWidget *parent) {
        auto *w = new TfrmChangeHistory(data->pFIBDatabase1, parent);
        w->show();
        w->raise();
        w->activateWindow();
        w->Refresh();
    };
}
