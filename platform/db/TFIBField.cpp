/*
 * Implements the field object: typed reads of the active record's value, display and edit text
 * built from the field's formats, and writes that all pass through setValue into the dataset's
 * private data. Column metadata arrives through bindColumn, which the dataset calls when it binds
 * the field, and properties the program set explicitly survive it. value, oldValue, isNull,
 * setValue and isModified reach the dataset's private data through m_dataSet without a null check,
 * so the field must belong to a dataset.
 */
#include "TFIBField.h"

#include "FIBFormat.h"
#include "TpFIBDataSet.h"
#include "internal/datasetprivate.h"

#include <cmath>

using namespace fib::detail;

TFIBField::TFIBField(TpFIBDataSet *dataSet, const QString &fieldName, TFieldKind kind)
    : m_dataSet(dataSet), m_name(fieldName), m_kind(kind) {}

bool TFIBField::readOnly() const {
    // The program's flag or a computed column decides first. Only data fields that have a dataset
    // ask it about the server's update privilege, so calculated and lookup fields never do.
    if (m_readOnly)
        return true;
    return m_kind == TFieldKind::fkData && m_dataSet && m_dataSet->serverRefusesUpdateOf(this);
}

bool TFIBField::isNumeric() const {
    switch (m_type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBCD:
    case TFieldType::ftFloat:
        return true;
    default:
        return false;
    }
}

QString TFIBField::fieldClassName() const {
    // ftFixedChar maps to the wide-string class name. ftUnknown, and any type not listed here,
    // falls through to the generic "TField".
    switch (m_type) {
    case TFieldType::ftString:
        return QStringLiteral("TFIBStringField");
    case TFieldType::ftFixedChar:
        return QStringLiteral("TFIBWideStringField");
    case TFieldType::ftSmallint:
        return QStringLiteral("TFIBSmallIntField");
    case TFieldType::ftInteger:
        return QStringLiteral("TFIBIntegerField");
    case TFieldType::ftLargeint:
        return QStringLiteral("TFIBLargeIntField");
    case TFieldType::ftBCD:
        return QStringLiteral("TFIBBCDField");
    case TFieldType::ftFloat:
        return QStringLiteral("TFIBFloatField");
    case TFieldType::ftDate:
        return QStringLiteral("TFIBDateField");
    case TFieldType::ftTime:
        return QStringLiteral("TFIBTimeField");
    case TFieldType::ftDateTime:
        return QStringLiteral("TFIBDateTimeField");
    case TFieldType::ftBoolean:
        return QStringLiteral("TFIBBooleanField");
    case TFieldType::ftMemo:
        return QStringLiteral("TFIBMemoField");
    case TFieldType::ftBlob:
        return QStringLiteral("TFIBBlobField");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("TField");
}

QStringList TFIBField::displayLabelLevels() const {
    // "Оплата|Сумма" gives two levels and a label without "|" gives one; an empty label still
    // gives one empty level.
    return displayLabel().split(QLatin1Char('|'));
}

int TFIBField::alignment() const {
    return isNumeric() ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}

void TFIBField::setLookup(const QString &keyFields, TpFIBDataSet *lookupDataSet, const QString &lookupKeyFields,
                          const QString &lookupResultField) {
    m_keyFields = keyFields;
    m_lookupDataSet = lookupDataSet;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = lookupResultField;
}

void TFIBField::bindColumn(int index, TFieldType type, int size, int scale, int precision, const QString &relation,
                           const QString &origin, bool nullable, bool computed) {
    m_index = index;
    m_type = type;
    m_size = size;
    m_scale = scale;
    m_precision = precision;
    m_relation = relation;
    m_origin = origin;
    // Explicit setRequired or setReadOnly calls survive each rebinding on open. Otherwise a NOT
    // NULL column that is not computed becomes required, and a computed column becomes read-only.
    if (!m_requiredExplicit)
        m_required = !nullable && !computed;
    if (!m_readOnlyExplicit)
        m_readOnly = computed;
}

QVariant TFIBField::value() const {
    return m_dataSet->d_func()->fieldValue(this);
}

QVariant TFIBField::oldValue() const {
    return m_dataSet->d_func()->oldFieldValue(this);
}

bool TFIBField::isNull() const {
    return m_dataSet->d_func()->fieldIsNull(this);
}

QString TFIBField::asString() const {
    const QVariant v = value();
    // A NULL or invalid value gives an empty string for every type, so NULL and an empty text read
    // the same here; isNull tells them apart.
    if (v.isNull() || !v.isValid())
        return {};
    switch (m_type) {
    case TFieldType::ftBCD: {
        // The double is scaled and rounded to an integer before formatting, so floating-point
        // noise never reaches the text. For example, 3.14159 with scale 2 becomes llround(314.159)
        // = 314, which is passed with exponent -2 and the configured decimal separator.
        const double d = v.toDouble();
        const double p = std::pow(10.0, m_scale);
        return fib::detail::scaledToString(qint64(std::llround(d * p)), -m_scale,
                                           fib::formatSettings().decimalSeparator);
    }
    case TFieldType::ftFloat:
        return fib::floatToStr(v.toDouble());
    case TFieldType::ftDate:
        return fib::dateToStr(v.toDate());
    case TFieldType::ftTime:
        return fib::timeToStr(v.toTime());
    case TFieldType::ftDateTime:
        return fib::dateTimeToStr(v.toDateTime());
    case TFieldType::ftBoolean:
        // Booleans give the fixed English "True" and "False" here; displayText can replace them
        // through displayFormat.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftBlob:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

int TFIBField::asInteger() const {
    return int(asInt64());
}

qint64 TFIBField::asInt64() const {
    const QVariant v = value();
    // Doubles and numeric strings are rounded to the nearest integer, with halves going away from
    // zero: 2.5 gives 3 and -2.5 gives -3. Any other variant goes through QVariant's own
    // conversion. asInteger then narrows this result with a plain cast.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return qint64(std::llround(fib::strToFloat(v.toString(), nullptr)));
    return v.toLongLong();
}

double TFIBField::asDouble() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return fib::strToFloat(v.toString(), nullptr);
    return v.toDouble();
}

bool TFIBField::asBoolean() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return fib::strToBool(v.toString(), nullptr);
    return v.toBool();
}

QDate TFIBField::asDate() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return fib::strToDate(v.toString(), nullptr);
    return v.toDate();
}

QTime TFIBField::asTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

QDateTime TFIBField::asDateTime() const {
    const QVariant v = value();
    // A bare date becomes midnight of that day.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString)
        return fib::strToDateTime(v.toString(), nullptr);
    return v.toDateTime();
}

QByteArray TFIBField::asBytes() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return fib::encodeText(m_dataSet->d_func()->cs, v.toString());
    return v.toByteArray();
}

QString TFIBField::displayText() const {
    // An OnGetText handler replaces all formatting, even for NULL values. It gets true here and
    // false from editText.
    if (OnGetText)
        return OnGetText(*this, true);
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return {};
    switch (m_type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBCD:
    case TFieldType::ftFloat:
        // Any numeric type, integers included, is formatted from its double value when a display
        // format is set.
        if (!m_displayFormat.isEmpty())
            return fib::formatFloat(m_displayFormat, v.toDouble());
        return asString();
    case TFieldType::ftDate:
        return m_displayFormat.isEmpty() ? asString() : fib::formatDate(m_displayFormat, v.toDate());
    case TFieldType::ftTime:
        return m_displayFormat.isEmpty() ? asString() : fib::formatTime(m_displayFormat, v.toTime());
    case TFieldType::ftDateTime:
        return m_displayFormat.isEmpty() ? asString() : fib::formatDateTime(m_displayFormat, v.toDateTime());
    case TFieldType::ftBoolean:
        if (!m_displayFormat.isEmpty()) {
            // The format is split at ';': "Да;Нет" shows "Да" for true and "Нет" for false. A
            // format with no ';' makes false show an empty text.
            const QStringList parts = m_displayFormat.split(QLatin1Char(';'));
            return v.toBool() ? parts.value(0) : parts.value(1);
        }
        return asString();
    case TFieldType::ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return asString();
    }
}

QString TFIBField::editText() const {
    if (OnGetText)
        return OnGetText(*this, false);
    // The edit format applies only to non-NULL numeric fields; dates and all other types are
    // edited in their plain asString form.
    if (isNumeric() && !m_editFormat.isEmpty() && !isNull())
        return fib::formatFloat(m_editFormat, asDouble());
    return asString();
}

void TFIBField::setValue(const QVariant &value) {
    m_dataSet->d_func()->setFieldValue(this, value, false);
}

void TFIBField::setAsString(const QString &text) {
    // For every type except the three text types, an empty text clears the field to NULL, since it
    // cannot be parsed. Text fields pass the empty string on to setValue.
    if (text.isEmpty() && m_type != TFieldType::ftString && m_type != TFieldType::ftFixedChar &&
        m_type != TFieldType::ftMemo) {
        setValue(QVariant());
        return;
    }
    setValue(text);
}

void TFIBField::clear() {
    setValue(QVariant());
}

bool TFIBField::isModified() const {
    const DataSetPrivate *d = m_dataSet->d_func();
    // Unbound, calculated and lookup fields are never modified, and an empty editModified means no
    // edit is under way. The field's index is mapped through colOf to the column slot that holds
    // its flag.
    if (m_index < 0 || m_kind != TFieldKind::fkData || d->editModified.empty())
        return false;
    return d->editModified[size_t(d->colOf[size_t(m_index)])] != 0;
}
