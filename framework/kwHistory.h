#pragma once
// The change history of records as the database server keeps it (HISTORY_LIST, which shows a user
// only the tables he may read himself): the history of the current record of any grid
// ("История записи" in the grid's indicator menu) and the administrators' window of all changes
// ("История изменений" in the service menu), filtered by table, user, period and text and
// exported through the grid's own exports.
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TDataSource;
class TdmCommonData;
class TpFIBDatabase;
class TpFIBDataSet;

namespace kw::history {

// The table and key under which the history keeps the current record of a dataset: the
// dataset's update table and the values of the table's key columns (KeyColumnsOf) as text, "|"
// between them, the form the history's triggers write. False when the dataset names no table or
// key, has no current record, or lacks a key column among its fields.
bool RecordOf(TpFIBDataSet *ds, QString &table, QString &key);
// The columns that name a record of the table in the history, in order: its primary key, or all
// its stored columns when it has none. Read from the system tables once per database and table.
QStringList KeyColumnsOf(TpFIBDatabase *db, const QString &table);
// One key value as the history writes it (numbers in plain digits, dates as YYYY-MM-DD).
QString KeyValueText(const QVariant &value);
// "Добавление", "Изменение", "Удаление" for I, U, D.
QString OperationText(const QString &operation);

} // namespace kw::history

namespace kw::history {

// How the window a record is shown in names its columns and values: a column's label where the
// field-label repository has none ("FID" → "Номер записи"), and the texts of coded values
// ("7" → "Брат") of its lookups, key lists and check boxes.
struct TRecordNames {
    QHash<QString, QString> labels;                   // column → label
    QHash<QString, QHash<QString, QString>> values;   // column → stored value → text
    QString record;                                   // the record as the grid names it
};
// The names a grid gives the columns and values of its dataset's update table.
TRecordNames NamesOf(TDBGridEh *grid);

} // namespace kw::history

// The history of one record, newest change first: time, user, role, computer, operation, the
// column's label (from the field-label repository, else as the record's window names it), the
// old and the new value (coded values as their texts).
class TfrmRecordHistory : public QDialog {
    Q_OBJECT
public:
    TfrmRecordHistory(TpFIBDatabase *db, const QString &table, const QString &key, QWidget *parent = nullptr,
                      kw::history::TRecordNames names = {});
    // Opens the history of the grid's current record (not modal); nullptr with a message when
    // the grid's dataset names no table and key.
    static TfrmRecordHistory *ShowFor(TDBGridEh *grid);

    TpFIBDataSet *fdsHistory = nullptr;
    TDataSource *dsHistory = nullptr;
    TDBGridEh *DBGridHistory = nullptr;
};

// Every change, filtered by table, user, period [from, to] and a text found in the table, key,
// user, computer, column or values; exports through the grid's indicator menu.
class TfrmChangeHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangeHistory(TpFIBDatabase *db, QWidget *parent = nullptr);

    // Sets the filters (an empty text: any) and shows the changes.
    void SetFilter(const QString &table, const QString &user, const QDate &from, const QDate &to, const QString &text);
    void Refresh();

    QComboBox *cbTable = nullptr;
    QLineEdit *edUser = nullptr;
    QDateEdit *deFrom = nullptr;
    QDateEdit *deTo = nullptr;
    QLineEdit *edText = nullptr;
    QPushButton *btnShow = nullptr;
    TpFIBDataSet *fdsChanges = nullptr;
    TDataSource *dsChanges = nullptr;
    TDBGridEh *DBGridChanges = nullptr;

private:
    TpFIBDatabase *m_db;
};

// Plugs "История изменений" into the data module (shown to administrators by the main window).
void InstallChangeHistory(TdmCommonData *data);
