#pragma once
// A catalogue report printed from a module window (an item of one of its report menus, or a
// command of its own): the template is loaded into the data module's report, the window hands
// over the values of its current rows as report variables, and the report is shown.
//
// A template declares its variables with sample values, for the designer; a document never gets
// them (TfrxReport::allowSampleValues is off for the program's report). A variable the template
// reads and the window does not give stops the run before anything is shown: a warning says what
// the user has to choose or fill in first, or that this window does not give that value.
//
// A window says where each value comes from:
//   - from a field of a dataset's current row, by a table of kw::ReportVariableDef (the variable's
//     name, the dataset, the field, how it is written, and the row as the warning names it);
//   - from a field of the same name in the current row of one of the datasets the menu belongs
//     to (setFromFields: a template may read "USER_NAME" or "RECORD_BOOK" of the student);
//   - from a value of its own (set: a date picker, the group chosen in the window's mode).
// Only variables the template declares are given; an empty field or a missing row gives nothing.
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <span>

class QObject;
class QWidget;
class TfrxReport;
class TpFIBDataSet;
class TpFIBDatabase;

namespace kw {

// How a value is written into the variable's expression.
enum class ReportValue {
    Number,    // bare: 1042
    Text,      // in single quotes: 'ИВТ-231'
    Date,      // in single quotes, day.month.year: '05.10.2026'
    DateTime,  // in single quotes, with the time: '01.12.2026 11:22:33'
};

// A variable taken from a field of the current row of one of the window's datasets.
struct ReportVariableDef {
    const char *name = nullptr;     // as the templates name it
    const char *dataSet = nullptr;  // the dataset's component name in the window
    const char *field = nullptr;
    ReportValue kind = ReportValue::Text;
    // What the user chooses when there is no such row, as the warning says it after "выберите"
    // ("справку в военкомат на вкладке «Справки в военкомат»").
    const char *row = nullptr;
};

}   // namespace kw

class TkwReportRun {
public:
    // Loads the catalogue report whose id is the item's Tag into the data module's report. The
    // window's datasets (found by their component names) give the values of the tables.
    TkwReportRun(const QObject *item, QWidget *window);
    // The same on a report and a connection of the caller's.
    TkwReportRun(const QObject *item, QWidget *window, TfrxReport *report, TpFIBDatabase *database);

    TfrxReport *report() const { return m_report; }
    // The catalogue name of the report.
    QString name() const;
    // Whether the template declares the variable.
    bool declares(const QString &name) const;

    // A value of the window's own, written as `kind` says; given only when declared.
    void set(const QString &name, const QVariant &value, kw::ReportValue kind);
    // The variables of the table that the template declares, each from its dataset's current
    // row; without a row, on a row not yet saved, or with the field empty the variable stays
    // without a value and the warning asks for the row.
    void setFromRows(std::span<const kw::ReportVariableDef> table);
    void setFromRow(const kw::ReportVariableDef &def);
    // Every declared variable without a value yet that is named like a field (ignoring letter
    // case) of one of these datasets takes that field of the dataset's current row: the first
    // dataset that has the field gives it; an empty field gives nothing.
    void setFromFields(std::initializer_list<TpFIBDataSet *> rows);
    // A declared variable this window cannot give here, and why (the warning's words).
    void unavailable(const QString &name, const QString &why);

    // Prepares the report. False when a dialog page of the template was cancelled, or when the
    // template read a variable without a value: then a warning (on the window) names what is
    // missing and nothing is shown or printed.
    bool prepare();
    // Prepares the report and shows the preview; false when nothing was shown.
    bool show();

    // The warning for variables without values.
    QString missingText(const QStringList &variables) const;

private:
    void give(const QString &name, const QVariant &value, kw::ReportValue kind);
    void note(const QString &name, const QString &why);

    QWidget *m_window;
    TfrxReport *m_report;
    QMap<QString, QString> m_missing;   // lower-case name → why it has no value
};
