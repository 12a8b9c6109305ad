/*
 * Turns a loaded catalogue template into a document. TkwReportRun loads the template when it is
 * constructed; the window's calls to set, setFromRow(s), setFromFields and unavailable then either
 * give a variable a value or note why it cannot have one. give writes the value in the form its
 * kind asks for and clears any earlier note, while note keeps a reason only for a variable that
 * has no value yet. When preparing reads a variable without a value, the engine raises
 * EfrxSampleValues, and prepare turns the notes into one warning through missingText. All fill-in
 * calls must therefore come before prepare or show.
 */
#include "kwReportRun.h"

#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "data.h"
#include "frxclass.h"
#include "kwReportCatalogue.h"
#include "messages.h"

#include <QWidget>

using kw::ReportValue;

namespace {

const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kDateTime = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// Converts the value to what the report variable receives. Numbers keep a fraction only when the
// value is a double or float, so int 1042 gives 1042; dates become text through kDate, so 5
// October 2026 gives "05.10.2026".
QVariant written(const QVariant &value, ReportValue kind) {
    switch (kind) {
    case ReportValue::Number:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return value.toDouble();
        return value.toLongLong();
    case ReportValue::Text:
        return value.toString();
    case ReportValue::Date:
        return value.toDate().toString(kDate);
    case ReportValue::DateTime:
        return value.toDateTime().toString(kDateTime);
    }
    // Reached only for a kind outside the four listed cases.
    return value.toString();
}

// How a field's value is written when a variable is named like the field.
ReportValue kindOf(const TFIBField &field) {
    // Any numeric field counts as a number whatever its exact type; only date and date-time fields
    // get date formats, and everything else is text.
    if (field.isNumeric())
        return ReportValue::Number;
    switch (field.dataType()) {
    case TFieldType::ftDate:
        return ReportValue::Date;
    case TFieldType::ftDateTime:
        return ReportValue::DateTime;
    default:
        return ReportValue::Text;
    }
}

// A dataset counts as having a row only when it exists, is open and is not empty.
bool hasRow(const TpFIBDataSet *ds) { return ds && ds->active() && !ds->isEmpty(); }

QString label(const TFIBField &field) {
    // The last level of the display label is used when there is one, so the warning shows the
    // caption the user sees; otherwise it shows the field's own name.
    const QStringList levels = field.displayLabelLevels();
    return levels.isEmpty() ? field.fieldName() : levels.last();
}

}   // namespace

// Uses the data module's shared report and connection, so dmCommonData must already exist.
TkwReportRun::TkwReportRun(const QObject *item, QWidget *window)
    : TkwReportRun(item, window, dmCommonData->frxReport1, dmCommonData->pFIBDatabase1) {}

TkwReportRun::TkwReportRun(const QObject *item, QWidget *window, TfrxReport *report, TpFIBDatabase *database)
    : m_window(window), m_report(report) {
    // Loads without showing, because values are given after construction and before prepare.
    LoadCatalogueReport(item, database, m_report, false);
}

QString TkwReportRun::name() const { return m_report->fileName(); }

bool TkwReportRun::declares(const QString &name) const { return m_report->hasVariable(name); }

void TkwReportRun::give(const QString &name, const QVariant &value, ReportValue kind) {
    m_report->setVariable(name, written(value, kind));
    // Keys are lower-cased, so a note made under "Group" is cleared by giving "GROUP".
    m_missing.remove(name.toLower());
}

void TkwReportRun::note(const QString &name, const QString &why) {
    // A variable already supplied keeps its value and gets no reason; a second note for the same
    // name replaces the first reason.
    if (!m_report->variableSupplied(name))
        m_missing.insert(name.toLower(), why);
}

void TkwReportRun::set(const QString &name, const QVariant &value, ReportValue kind) {
    if (declares(name))
        give(name, value, kind);
}

void TkwReportRun::setFromRows(std::span<const kw::ReportVariableDef> table) {
    for (const kw::ReportVariableDef &def : table)
        setFromRow(def);
}

void TkwReportRun::setFromRow(const kw::ReportVariableDef &def) {
    const QString name = QString::fromUtf8(def.name);
    // Undeclared names are skipped before any dataset is looked up, so a table may list variables
    // the template does not read.
    if (!declares(name))
        return;
    const QString row = QString::fromUtf8(def.row);
    // The dataset is searched among all of the window's descendants by object name; having no
    // window or no such child counts as having no row.
    auto *ds = m_window ? m_window->findChild<TpFIBDataSet *>(QString::fromUtf8(def.dataSet)) : nullptr;
    if (!hasRow(ds)) {
        note(name, QStringLiteral("выберите %1").arg(row));
        return;
    }
    // A row being edited is not a document yet: its key may not even exist.
    if (ds->isEditing()) {
        note(name, QStringLiteral("сохраните %1").arg(row));
        return;
    }
    const TFIBField &field = ds->fieldByName(QString::fromUtf8(def.field));
    if (field.isNull()) {
        note(name, QStringLiteral("выберите %1 с заполненным полем «%2»").arg(row, label(field)));
        return;
    }
    // The value is written in the kind the table gives, not the one the field's type would
    // suggest.
    give(name, field.value(), def.kind);
}

void TkwReportRun::setFromFields(std::initializer_list<TpFIBDataSet *> rows) {
    // Only variables still without a value are considered, so earlier set or setFromRow calls take
    // priority.
    for (const TfrxVariable &v : m_report->variables()) {
        if (m_report->variableSupplied(v.name))
            continue;
        for (TpFIBDataSet *ds : rows) {
            // Inactive datasets and blob fields are passed over, so a later dataset in the list
            // can still supply the variable.
            const TFIBField *field = ds && ds->active() ? ds->findField(v.name) : nullptr;
            if (!field || field->isBlob())
                continue;
            if (!hasRow(ds))
                note(v.name, QStringLiteral("выберите строку, в которой есть «%1»").arg(label(*field)));
            else if (field->isNull())
                note(v.name, QStringLiteral("заполните поле «%1» в выбранной строке").arg(label(*field)));
            else
                give(v.name, field->value(), kindOf(*field));
            // The first dataset that has the field decides, even when it only notes why there is
            // no value; later datasets are not tried.
            break;
        }
    }
}

void TkwReportRun::unavailable(const QString &name, const QString &why) {
    if (declares(name))
        note(name, why);
}

// For variables A and B where only A has the note "выберите группу", the text reads "Отчет «name»
// не построен: выберите группу; значение переменной … это окно отчету не передает."; a reason
// shared by several variables appears once.
QString TkwReportRun::missingText(const QStringList &variables) const {
    QStringList reasons, unknown;
    for (const QString &v : variables) {
        const QString why = m_missing.value(v.toLower());
        if (why.isEmpty())
            unknown << v;
        else if (!reasons.contains(why))
            reasons << why;
    }
    if (!unknown.isEmpty())
        reasons << QStringLiteral("%1 %2 это окно отчету не передает")
                       .arg(unknown.size() == 1 ? QStringLiteral("значение переменной") : QStringLiteral("значения переменных"),
                            frxVariableList(unknown));
    return QStringLiteral("Отчет «%1» не построен: %2.").arg(name(), reasons.join(QStringLiteral("; ")));
}

bool TkwReportRun::prepare() {
    try {
        // EfrxSampleValues carries the variables that were read without a value; any other
        // exception passes to the caller.
        return m_report->PrepareReport();
    } catch (const EfrxSampleValues &e) {
        MessageDlg(missingText(e.variables()), TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, m_window);
        return false;
    }
}

bool TkwReportRun::show() {
    if (!prepare())
        return false;
    m_report->ShowPreparedReport();
    return true;
}
