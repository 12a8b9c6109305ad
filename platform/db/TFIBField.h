#pragma once
// A field of a TpFIBDataSet: a column of its select, a calculated field or a lookup field.
//
// Reading (value(), asString(), isNull(), displayText() ...) gives the field's value in the dataset's
// active record: the current record, or, while the dataset computes calculated fields or asks the
// filter, the record being computed or tested. Writing (setValue(), setAsString() ...) needs the
// dataset in edit or insert state (calculated fields: only inside OnCalcFields).
//
// Field objects live as long as their dataset; the properties set by program code (display label,
// formats, read-only, visible, ...) are kept across close and open, matched by field name.
// A field that program code asks for before the dataset opens (TpFIBDataSet::fieldDef) is
// bound to the column of the same name when it opens.
#include "FIBGlobal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>

namespace fib::detail {
struct DataSetPrivate;
}

class TFIBField {
public:
    using TFieldNotifyEvent = std::function<void(TFIBField &)>;
    using TFieldGetTextEvent = std::function<QString(const TFIBField &, bool displayText)>;

    TFIBField(TpFIBDataSet *dataSet, const QString &fieldName, TFieldKind kind);
    TFIBField(const TFIBField &) = delete;
    TFIBField &operator=(const TFIBField &) = delete;

    TpFIBDataSet *dataSet() const { return m_dataSet; }
    const QString &fieldName() const { return m_name; }
    // Position among the dataset's fields (0-based), -1 while the field is not bound.
    int index() const { return m_index; }
    TFieldKind fieldKind() const { return m_kind; }
    bool isCalculated() const { return m_kind != TFieldKind::fkData; }  // calculated or lookup
    bool isBlob() const { return m_type == TFieldType::ftMemo || m_type == TFieldType::ftBlob; }
    bool isNumeric() const;
    bool isText() const { return m_type == TFieldType::ftString || m_type == TFieldType::ftFixedChar; }

    TFieldType dataType() const { return m_type; }
    void setDataType(TFieldType type) { m_type = type; }  // for calculated and lookup fields
    // Class name of the field in the Delphi tradition ("TFIBIntegerField", "TFIBStringField", ...).
    QString fieldClassName() const;
    // Characters for text fields; 0 otherwise.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    // Decimal places of NUMERIC/DECIMAL fields (2 for NUMERIC(15,2)), 0 otherwise.
    int scale() const { return m_scale; }
    int precision() const { return m_precision; }
    // Table and column the field comes from (empty for expressions).
    const QString &relationName() const { return m_relation; }
    const QString &originName() const { return m_origin; }

    // Properties for the user interface.
    QString displayLabel() const {
        return !m_label.isEmpty() ? m_label : !m_repoLabel.isEmpty() ? m_repoLabel : m_name;
    }
    // True when the label was set by program code or taken from the field-label repository.
    bool hasDisplayLabel() const { return !m_label.isEmpty() || !m_repoLabel.isEmpty(); }
    void setDisplayLabel(const QString &label) { m_label = label; }
    // Levels of a label "Group|Caption" (one item when it has no "|").
    QStringList displayLabelLevels() const;
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; m_requiredExplicit = true; }
    // Required by the program (setRequired), not only by the column's NOT NULL, which a trigger
    // or the server's default may fill: such a field is checked before the record is posted.
    bool requiredByProgram() const { return m_requiredExplicit && m_required; }
    // Read-only by the program, by the column (COMPUTED BY), or because the server refuses the
    // connection the update of its column in a stored record (TpFIBDataSet::serverRefusesUpdateOf).
    bool readOnly() const;
    void setReadOnly(bool on) { m_readOnly = on; m_readOnlyExplicit = true; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // Delphi-style formats: "#,##0.00" for numbers, "dd.mm.yyyy" for dates (see FIBFormat.h);
    // for Booleans "text if true;text if false".
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    // Delphi edit mask ("0-000-000-00-00;1;_"): kept for the editors, not applied by the dataset.
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    // Default value put into a new record: a literal of the field's type, or "current_date",
    // "current_time", "current_timestamp", "now", "true"/"false".
    const QString &defaultExpression() const { return m_default; }
    void setDefaultExpression(const QString &expr) { m_default = expr; }
    // An empty text assigned to the field is stored as NULL (text fields; on by default).
    bool emptyStrToNull() const { return m_emptyStrToNull; }
    void setEmptyStrToNull(bool on) { m_emptyStrToNull = on; }
    int alignment() const;  // Qt::Alignment: numbers to the right, the rest to the left
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Lookup fields: the value is lookupResultField of the record of lookupDataSet whose
    // lookupKeyFields equal this dataset's keyFields.
    const QString &keyFields() const { return m_keyFields; }
    TpFIBDataSet *lookupDataSet() const { return m_lookupDataSet; }
    const QString &lookupKeyFields() const { return m_lookupKeyFields; }
    const QString &lookupResultField() const { return m_lookupResultField; }
    void setLookup(const QString &keyFields, TpFIBDataSet *lookupDataSet, const QString &lookupKeyFields,
                   const QString &lookupResultField);

    // Value in the active record.
    QVariant value() const;
    QVariant oldValue() const;  // value before the current edit (the stored record)
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asInt64() const;
    double asDouble() const;
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;      // blob contents, or the text in the connection's character set
    QString displayText() const;     // with displayFormat and OnGetText
    QString editText() const;        // with editFormat and OnGetText

    void setValue(const QVariant &value);
    void setAsString(const QString &text);  // parses text for the field's type
    void setAsInteger(int v) { setValue(v); }
    void setAsDouble(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDate(const QDate &v) { setValue(v); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void setAsBytes(const QByteArray &v) { setValue(v); }
    void clear();  // sets NULL
    bool isModified() const;  // assigned in the current edit or insert

    // Handlers.
    TFieldNotifyEvent OnChange;    // after a value was assigned
    TFieldNotifyEvent OnValidate;  // before a value is stored; throw to refuse it
    TFieldGetTextEvent OnGetText;  // text for display (displayText true) or editing

private:
    // Used by the dataset when it binds the field to its column.
    friend struct fib::detail::DataSetPrivate;
    void bindColumn(int index, TFieldType type, int size, int scale, int precision, const QString &relation,
                    const QString &origin, bool nullable, bool computed);
    void unbind() { m_index = -1; }
    void setIndex(int index) { m_index = index; }
    void setRepositoryLabel(const QString &label) { m_repoLabel = label; }

    TpFIBDataSet *m_dataSet;
    QString m_name;
    TFieldKind m_kind;
    int m_index = -1;
    TFieldType m_type = TFieldType::ftUnknown;
    int m_size = 0;
    int m_scale = 0;
    int m_precision = 0;
    QString m_relation;
    QString m_origin;
    QString m_label;
    QString m_repoLabel;
    bool m_required = false;
    bool m_requiredExplicit = false;
    bool m_readOnly = false;
    bool m_readOnlyExplicit = false;
    bool m_visible = true;
    bool m_emptyStrToNull = true;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_editMask;
    QString m_default;
    QString m_keyFields;
    TpFIBDataSet *m_lookupDataSet = nullptr;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    int m_tag = 0;
};
