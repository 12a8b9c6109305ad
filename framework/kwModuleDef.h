#pragma once
// A module window's datasets, fields and grid columns written as tables and applied by the
// framework. A window keeps its components as members with their own names; its constructor
// creates them from constant tables (designated initializers, so the compiler checks every name)
// and lays them out with the helpers of kwLayout.h:
//
//   const kw::DataSetDef kFees{
//       .name = "fdsContract", .source = "DataSource1",
//       .select = "SELECT SPEC, FORM, PAY FROM SPEC_FORM_PAY order by spec",
//       .table = "SPEC_FORM_PAY", .keys = "SPEC;FORM",
//       .fields = {{.name = "SPEC", .label = "Специальность"},
//                  {.name = "PAY", .label = "Сумма", .format = "#,##0.00"}},
//       .lookups = {{.name = "SpecName", .label = "Акроним", .key = "SPEC", .list = &kw::lists::Specialities,
//                    .listKey = "SHORT_NAME", .result = "SHORT_NAME", .size = 3}},
//       .OnNewRecord = &TfrmGroup::fdsContractNewRecord};
//   const kw::GridDef kFeeGrid{.name = "DBGridEh1", .dataSet = "fdsContract", .footerRows = 1,
//                              .columns = {{.field = "SpecName", .width = 32}, {.field = "PAY", .width = 80}}};
//
//   fdsContract = kw::AddDataSet(this, kFees);           // with its data source
//   DBGridEh1 = kw::AddGrid(GroupBox2, kFeeGrid);         // bound to fdsContract's source
//
// Designated initializers must follow the order of the members below; members left out keep
// their defaults. Handlers are member functions of the window (or free functions); a handler of
// another window class is refused when the table is applied.
#include "DBGridEh.h"
#include "FIBGlobal.h"

#include <QObject>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

class QWidget;
class TDataSource;
class TpFIBDataSet;

namespace kw {

// A handler in a table: a free function, or a member function of the window class that the
// table is applied to.
template <class... Args>
class Handler {
public:
    Handler() = default;
    Handler(void (*fn)(Args...)) // NOLINT: tables write the function as it stands
        : m_call([fn](QObject *, Args... a) { fn(std::forward<Args>(a)...); }) {}
    template <class Form>
    Handler(void (Form::*fn)(Args...)) // NOLINT
        : m_call([fn](QObject *form, Args... a) { (static_cast<Form *>(form)->*fn)(std::forward<Args>(a)...); }),
          m_accepts([](QObject *form) { return dynamic_cast<Form *>(form) != nullptr; }) {}

    explicit operator bool() const { return bool(m_call); }

    // The handler bound to a window; throws std::logic_error when the window is not of the
    // class the member function belongs to.
    std::function<void(Args...)> bind(QObject *form) const {
        if (!m_call)
            return {};
        if (m_accepts && !m_accepts(form))
            throw std::logic_error("a handler of another window class");
        return [call = m_call, form](Args... a) { call(form, std::forward<Args>(a)...); };
    }

private:
    std::function<void(QObject *, Args...)> m_call;
    bool (*m_accepts)(QObject *) = nullptr;
};

using DataSetHandler = Handler<TpFIBDataSet &>;
using EditButtonHandler = Handler<TDBGridEh &, TColumnEh *, QWidget *, bool &>;

// Adds a handler after the one a slot already has (both run, the earlier first).
template <class Slot, class Fn>
void Chain(Slot &slot, Fn fn) {
    if (!slot) {
        slot = std::move(fn);
        return;
    }
    slot = [first = std::move(slot), then = std::move(fn)](auto &&...a) {
        first(a...);
        then(a...);
    };
}

// A range of allowed values; empty (min > max) when the field has none.
struct Range {
    double min = 1;
    double max = 0;
    bool empty() const { return min > max; }
};

// A field of a dataset's select.
struct FieldDef {
    const char *name;
    const char *label = nullptr;
    int size = 0;                          // text length
    const char *format = nullptr;          // display format: "dd.mm.yyyy", "#,##0.00"
    bool readOnly = false;
    bool required = false;
    bool hidden = false;                   // not shown in grids and the edit dialog
    const char *defaultValue = nullptr;    // a value as it stands: " ", "_", "0"
    const char *defaultExpression = nullptr;  // the data layer's expression: "current_date"
    Range range = {};                      // values outside it are refused with the standard message
};

// A named condition of the select: "Caption|N" puts it in radio group N of the grid menu; a name
// with "$" is switched by program code only (a role name + "$" is switched on for that role).
struct ConditionDef {
    const char *name;
    const char *text;
    bool on = false;
};

// A list that lookups read: opened once and shared by every window that uses it (see
// kwLookupLists.h for the common dictionaries).
struct LookupList {
    const char *name;                      // component name: "fdsSpec"
    const char *select;
    const char *table = nullptr;           // edits of this table re-read the list
    std::initializer_list<FieldDef> fields = {};
};

// A lookup field: shows `result` of the list's row whose `listKey` equals the field `key`. The
// list is a shared one, or a dataset of the same window created before this one (a list that
// follows a master, such as the competences of the current discipline's speciality).
struct LookupDef {
    const char *name;
    const char *label = nullptr;
    const char *key;                       // field(s) of this dataset, ";"-separated
    const LookupList *list = nullptr;
    const char *dataSet = nullptr;         // instead of `list`: the window's dataset "fdsCompList"
    const char *listKey;
    const char *result;
    int size = 0;
    TFieldType type = TFieldType::ftString;
};

// A calculated field, set by the dataset's OnCalcFields handler.
struct CalcFieldDef {
    const char *name;
    const char *label = nullptr;
    TFieldType type = TFieldType::ftInteger;
    int size = 0;
    const char *format = nullptr;          // display format: "### ###.00"
};

struct DataSetDef {
    const char *name;                      // component name: "dsGroup"
    const char *source = nullptr;          // its data source's name: "DataSource3"
    const char *select;
    // The refresh of one row: the select with this condition ANDed in ("SG.CODE = :OLD_CODE"),
    // also after the window changes the select (ReadThroughView). Without it the data layer
    // refreshes from the written table by the keys.
    const char *refreshWhere = nullptr;
    // Writes: the table and its key columns (";"-separated); statements are generated with
    // reserved column names quoted.
    const char *table = nullptr;
    const char *keys = nullptr;
    bool onlyModified = false;             // write only the columns changed in the edit
    // Statements given in place of the generated ones (parameters :FIELD and :OLD_FIELD); with
    // onlyModified, the plain forms "insert into T (..) values (..)" and "update T set A = :A, .."
    // are reduced to the changed columns as well.
    const char *insertSQL = nullptr;
    const char *updateSQL = nullptr;
    const char *deleteSQL = nullptr;
    const char *generator = nullptr;       // numbers the first key of a new row before it is posted
    bool readOnly = false;
    // Master-detail: the master dataset (created before this one) and the fields that a new
    // detail row takes from the master's current row ("ORDER_ID=ID;UNIT_ID=UNIT_ID").
    const char *master = nullptr;
    const char *masterLinks = nullptr;
    int tag = 0;                           // non-zero: the base window leaves it closed
    std::initializer_list<ConditionDef> conditions = {};
    std::initializer_list<FieldDef> fields = {};
    std::initializer_list<LookupDef> lookups = {};
    std::initializer_list<CalcFieldDef> calculated = {};
    DataSetHandler OnNewRecord = {};
    DataSetHandler BeforeInsert = {};
    DataSetHandler BeforePost = {};
    DataSetHandler AfterPost = {};
    DataSetHandler AfterDelete = {};
    DataSetHandler OnCalcFields = {};
};

struct ColumnDef {
    const char *field;
    int width = 0;                         // 0: the grid's default
    const char *title = nullptr;           // "Caption", "Group|Caption"; none: the field's label
    TColumnButtonStyleEh button = TColumnButtonStyleEh::cbsAuto;
    const char *pickList = nullptr;        // texts shown, "\r"-separated
    const char *keyList = nullptr;         // values stored, paired with the pick list
    const char *checkBoxes = nullptr;      // check box of a non-boolean field: "checked\runchecked" values
    TFooterValueType footer = TFooterValueType::fvtNon;
    bool hideDuplicates = false;
    bool readOnly = false;
    bool hidden = false;
    int tag = 0;                           // the column group that shows it (kwColumnGroups.h)
    bool blobImage = false;                // the blob is a picture drawn as a thumbnail (kwPhoto.h)
    EditButtonHandler OnEditButtonDown = {};   // before the drop-down list opens
    EditButtonHandler OnEditButtonClick = {};  // the ellipsis button
};

struct GridDef {
    const char *name;                      // "DBGridEh1"
    const char *dataSet;                   // the dataset (of the same window) whose source it shows
    int footerRows = 0;                    // footers are summed while there are any
    int frozenCols = 0;
    bool multiTitle = false;               // "A|B" titles (the base window switches it on for module windows)
    bool readOnly = false;
    int width = 0;                         // fixed width; 0: as the layout gives
    int tag = 0;                           // non-zero: the grid keeps its own cell colours
    std::initializer_list<ColumnDef> columns = {};
};

// Creates the dataset of a table (and its data source when named), owned by `form`. Lookups
// open their shared lists; a master is found among the datasets `form` already has.
TpFIBDataSet *AddDataSet(QObject *form, const DataSetDef &def);
// Creates the grid of a table inside `parent` (added to its layout when it has one), bound to the
// data source of its dataset; handlers are bound to the window that owns the dataset.
TDBGridEh *AddGrid(QWidget *parent, const GridDef &def);
// The data source created for a dataset by AddDataSet.
TDataSource *SourceOf(const TpFIBDataSet *ds);

// The standard message of a value outside a field's range.
QString RangeMessage(const QVariant &value, const QString &label, const Range &range);

} // namespace kw
