// Fields and record values of a dataset: binding fields to the select's columns, reading values of
// fetched and edited records, blobs, calculated and lookup fields, assigning and packing values.
#include "TpFIBDataSet.h"

#include "FIBFormat.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "internal/datasetprivate.h"


#include <cstring>

using namespace fib::detail;
using State = TpFIBDataSet::State;

namespace fib::detail {

// ---- fields -----------------------------------------------------------------------------------

TFIBField *DataSetPrivate::fieldNamed(const QString &name) const {
    // Case-insensitive search over the bound fields; with two equal names the earlier one wins.
    for (TFIBField *f : fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Searches every created field, bound or not, unlike fieldNamed.
TFIBField *DataSetPrivate::storedField(const QString &name) const {
    for (const auto &f : fieldStore)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// Rebuilds fields from the select's columns: data fields in column order, then calculated and
// lookup fields. colOf and calcSlot run in step with fields: the first gives a data field's column
// (-1 otherwise), the second a calculated or lookup field's slot in the value vectors (-1 for data
// fields).
void DataSetPrivate::bindFields() {
    std::vector<TFIBField *> out;
    colOf.clear();
    calcSlot.clear();
    for (const auto &f : fieldStore)
        f->unbind();
    // A column whose name an earlier column of the select already has ("lf.name, d.name") is the
    // field of that name followed by the first free number: NAME, NAME1, NAME2 (the layout's
    // field names).
    for (int c = 0; c < layout.count(); ++c) {
        const ColumnDesc &col = layout.col(c);
        const QString &name = col.fieldName;
        TFIBField *f = nullptr;
        // A stored data field of the column's name is reused when it is not yet bound; otherwise a
        // new one is created.
        for (const auto &s : fieldStore)
            if (s->fieldKind() == TFieldKind::fkData && s->index() < 0 &&
                s->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
                f = s.get();
                break;
            }
        if (!f) {
            fieldStore.push_back(std::make_unique<TFIBField>(q, name, TFieldKind::fkData));
            f = fieldStore.back().get();
        }
        // Digits held by the integer SQL types; other types get 0.
        int precision = 0;
        switch (col.sqlType) {
        case kSqlShort:
            precision = 4;
            break;
        case kSqlLong:
            precision = 9;
            break;
        case kSqlInt64:
            precision = 18;
            break;
        default:
            break;
        }
        // The size is passed only for variable-length columns; the column scale is passed negated.
        f->bindColumn(int(out.size()), col.fieldType, col.variable ? col.charLength : 0, -col.scale, precision,
                      col.relation, col.origin, col.nullable, col.relation.isEmpty());
        out.push_back(f);
        colOf.push_back(c);
        calcSlot.push_back(-1);
    }
    // Example: 5 columns and 2 calculated fields give those fields indexes 5 and 6 with slots 0
    // and 1, and calcCount = 2.
    calcCount = 0;
    for (const auto &s : fieldStore)
        if (s->fieldKind() != TFieldKind::fkData) {
            s->setIndex(int(out.size()));
            out.push_back(s.get());
            colOf.push_back(-1);
            calcSlot.push_back(calcCount++);
        }
    fields = std::move(out);
}

// Gives data fields labels and formats from the database's field information: first by
// TABLE.ORIGIN in upper case, then by field name, then by origin name. The label is always set,
// cleared when nothing matches; formats only fill ones left empty.
void DataSetPrivate::applyRepository() {
    if (!useRepository || !db)
        return;
    DatabasePrivate *dp = db->d_func();
    dp->loadFieldsInfo();
    for (TFIBField *f : fields) {
        if (f->fieldKind() != TFieldKind::fkData)
            continue;
        const DatabasePrivate::FieldInfo *fi = nullptr;
        if (!f->relationName().isEmpty()) {
            auto it = dp->fieldsInfoByTable.constFind(f->relationName().toUpper() + QLatin1Char('.') +
                                                      f->originName().toUpper());
            if (it != dp->fieldsInfoByTable.constEnd())
                fi = &it.value();
        }
        if (!fi) {
            auto it = dp->fieldsInfoByField.constFind(f->fieldName().toUpper());
            if (it == dp->fieldsInfoByField.constEnd() && !f->originName().isEmpty())
                it = dp->fieldsInfoByField.constFind(f->originName().toUpper());
            if (it != dp->fieldsInfoByField.constEnd())
                fi = &it.value();
        }
        f->setRepositoryLabel(fi ? fi->label : QString());
        if (fi && f->displayFormat().isEmpty() && !fi->displayFormat.isEmpty())
            f->setDisplayFormat(fi->displayFormat);
        if (fi && f->editFormat().isEmpty() && !fi->editFormat.isEmpty())
            f->setEditFormat(fi->editFormat);
    }
}

// ---- reading ----------------------------------------------------------------------------------

DataSetPrivate::Rec DataSetPrivate::recordAtRow(int row) const {
    // Out of range gives an invalid Rec. The row being edited during Edit or Insert gives its
    // original record with the edit flag, so readers lay the edited values over it.
    Rec r;
    if (row < 0 || row >= int(rows.size()))
        return r;
    r.valid = true;
    if (row == editRow && (state == State::Edit || state == State::Insert)) {
        r.edit = true;
        r.raw = editOrig;
    } else {
        r.raw = rows[size_t(row)];
    }
    return r;
}

// The top of activeStack overrides the current row; an entry holding a pointer gives that record
// with no edit values.
DataSetPrivate::Rec DataSetPrivate::activeRecord() const {
    if (!activeStack.empty()) {
        const Active &a = activeStack.back();
        if (a.useRaw) {
            Rec r;
            r.raw = a.raw;
            r.valid = a.raw != nullptr;
            return r;
        }
        return recordAtRow(a.row);
    }
    return recordAtRow(cur);
}

// Gets blob content from one of three places: local content (ids whose high word is the one
// encodeForColumn gives locally kept content), the cache keyed by the 8 id bytes, or the server
// through the read transaction. Server reads are cached at a cost of size + 64 bytes, capped at 1
// << 30. Subtype 1 is decoded as text in the connection charset, other subtypes are returned as
// bytes.
QVariant DataSetPrivate::blobValue(const ColumnDesc &c, const ValueRef &ref) const {
    const QByteArray key(reinterpret_cast<const char *>(ref.data), 8);
    QByteArray bytes;
    ISC_QUAD id = blobIdOf(ref);
    quint64 idKey;
    memcpy(&idKey, &id, 8);
    if (id.gds_quad_high == ISC_LONG(0x7fffffff)) {
        const auto it = localBlobs.find(idKey);
        if (it != localBlobs.end())
            bytes = it->second;
    } else if (const QByteArray *cached = blobCache.object(key)) {
        bytes = *cached;
    } else {
        Connection *conn = requireConnection(db);
        ITransaction *t = requireTransaction(readTransaction());
        bytes = conn->readBlob(t, id);
        // The cache is filled from this const reader, hence the cast.
        auto *self = const_cast<DataSetPrivate *>(this);
        self->blobCache.insert(key, new QByteArray(bytes), int(qMin<qsizetype>(bytes.size() + 64, 1 << 30)));
    }
    if (c.subType == 1)
        return fib::decodeText(cs, bytes.constData(), bytes.size());
    return bytes;
}

// A null record or a null column gives an invalid QVariant; blobs are read through blobValue,
// other types decoded from the packed bytes.
QVariant DataSetPrivate::rawColumnValue(const uint8_t *raw, int col) const {
    if (!raw)
        return QVariant();
    const ValueRef ref = layout.refPacked(raw, col);
    if (ref.null)
        return QVariant();
    const ColumnDesc &c = layout.col(col);
    if (c.sqlType == kSqlBlob)
        return blobValue(c, ref);
    return decodeValue(c, ref, cs);
}

QVariant DataSetPrivate::columnValue(const Rec &rec, int col) const {
    if (!rec.valid && !rec.edit)
        return QVariant();
    // Values assigned during the edit win over the original record.
    if (rec.edit && editModified[size_t(col)]) {
        const QVariant &v = editValues[size_t(col)];
        if (v.metaType() == QMetaType::fromType<BlobRef>()) {
            // A blob already on the server (a cloned record, a "returning" value): read it by id.
            const ISC_QUAD id = v.value<BlobRef>().id;
            ValueRef ref;
            ref.null = false;
            // The id lives in this frame; blobValue only reads it during the call.
            ref.data = reinterpret_cast<const uint8_t *>(&id);
            ref.length = 8;
            return blobValue(layout.col(col), ref);
        }
        return v;
    }
    return rawColumnValue(rec.raw, col);
}

bool DataSetPrivate::fieldIsNull(const TFIBField *f) const {
    const int i = f->index();
    // Calculated, lookup or unbound fields learn nullness from their full value.
    if (f->fieldKind() != TFieldKind::fkData || i < 0 || size_t(i) >= fields.size() || fields[size_t(i)] != f) {
        const QVariant v = fieldValue(f);
        return v.isNull() || !v.isValid();
    }
    // From the row's null flags: a blob is not read to learn that it is there.
    return columnIsNull(activeRecord(), colOf[size_t(i)]);
}

bool DataSetPrivate::columnIsNull(const Rec &rec, int col) const {
    if (!rec.valid && !rec.edit)
        return true;
    // An assigned value decides, including an assigned null.
    if (rec.edit && editModified[size_t(col)])
        return editValues[size_t(col)].isNull();
    if (!rec.raw)
        return true;
    return layout.isNullPacked(rec.raw, col);
}

// Gives a server blob as a BlobRef of its id, without reading its content; locally kept content is
// returned itself, since its id means nothing outside this dataset. Edited values are returned as
// assigned.
QVariant DataSetPrivate::blobRefValue(const Rec &rec, int col) const {
    if (rec.edit && editModified[size_t(col)])
        return editValues[size_t(col)];
    if (!rec.raw)
        return QVariant();
    const ValueRef ref = layout.refPacked(rec.raw, col);
    if (ref.null)
        return QVariant();
    const ISC_QUAD id = blobIdOf(ref);
    if (id.gds_quad_high == ISC_LONG(0x7fffffff))
        return blobValue(layout.col(col), ref);
    return QVariant::fromValue(BlobRef{id});
}

// Computes every calculated and lookup value for one record: lookup fields first through their
// lookup dataset, then OnCalcFields, whose assignments land in the vector through calcTarget. The
// previous calcTarget is restored on return and on exceptions, so nested computations leave it as
// they found it.
std::vector<QVariant> DataSetPrivate::computeCalc(const Rec &rec, int row) {
    std::vector<QVariant> values(static_cast<size_t>(calcCount));
    if (!calcCount)
        return values;
    std::unique_ptr<ActiveGuard> guard;
    // The edit record or a record with a row is made active by row; only a record given by pointer
    // alone is made active by pointer.
    if (rec.edit || row >= 0)
        guard = std::make_unique<ActiveGuard>(this, row);
    else
        guard = std::make_unique<ActiveGuard>(this, rec.raw);
    std::vector<QVariant> *saved = calcTarget;
    calcTarget = &values;
    try {
        for (TFIBField *f : fields) {
            if (f->fieldKind() != TFieldKind::fkLookup || !f->lookupDataSet())
                continue;
            const QStringList keys = fib::splitFieldNames(f->keyFields());
            QVariantList keyValues;
            bool anyNull = false;
            for (const QString &k : keys) {
                TFIBField *kf = fieldNamed(k);
                // While calcTarget is set, a key that is itself calculated reads the value
                // computed so far; an unknown key field reads as null.
                const QVariant v = kf ? fieldValue(kf) : QVariant();
                anyNull = anyNull || v.isNull();
                keyValues << v;
            }
            // Any null key, or a closed lookup dataset, leaves the slot invalid.
            if (!anyNull && f->lookupDataSet()->active())
                values[size_t(calcSlot[size_t(f->index())])] =
                    f->lookupDataSet()->lookup(f->lookupKeyFields(), keyValues, f->lookupResultField());
        }
        if (q->OnCalcFields)
            q->OnCalcFields(*q);
    } catch (...) {
        calcTarget = saved;
        throw;
    }
    calcTarget = saved;
    return values;
}

// The edit record uses editCalc, recomputed when its size is off; other records use the cache
// keyed by record pointer, computing and storing on a miss with the row taken from the top of
// activeStack or the current row.
std::vector<QVariant> &DataSetPrivate::calcValuesFor(const Rec &rec) {
    if (rec.edit) {
        if (editCalc.size() != size_t(calcCount))
            recalcEdit();
        return editCalc;
    }
    auto it = calcCache.find(rec.raw);
    if (it != calcCache.end())
        return it->second;
    // A record read while rows are being sorted or filtered has no place in the view yet: its
    // values are computed for the moment and not kept, since a calculation may read its number.
    if (!activeStack.empty() && activeStack.back().useRaw) {
        scratchCalc = computeCalc(rec, -1);
        return scratchCalc;
    }
    const int row = activeStack.empty() ? cur : activeStack.back().row;
    std::vector<QVariant> v = computeCalc(rec, row);
    return calcCache.emplace(rec.raw, std::move(v)).first->second;
}

// editCalc is first reset to calcCount invalid values, so even without an edit row its size
// matches and calcValuesFor does not recompute it.
void DataSetPrivate::recalcEdit() {
    editCalc.assign(size_t(calcCount), QVariant());
    if (!calcCount || editRow < 0)
        return;
    Rec rec;
    rec.edit = true;
    rec.valid = true;
    rec.raw = editOrig;
    editCalc = computeCalc(rec, editRow);
}

// A field not bound at its index in this dataset gives an invalid QVariant. During a calculation,
// calculated fields read the values set so far, so one read before OnCalcFields sets it gives its
// lookup value or invalid.
QVariant DataSetPrivate::fieldValue(const TFIBField *f) const {
    const int i = f->index();
    if (i < 0 || size_t(i) >= fields.size() || fields[size_t(i)] != f)
        return QVariant();
    if (f->fieldKind() != TFieldKind::fkData) {
        const int slot = calcSlot[size_t(i)];
        if (calcTarget)
            return (*calcTarget)[size_t(slot)];
        const Rec rec = activeRecord();
        if (!rec.valid && !rec.edit)
            return QVariant();
        return const_cast<DataSetPrivate *>(this)->calcValuesFor(rec)[size_t(slot)];
    }
    return columnValue(activeRecord(), colOf[size_t(i)]);
}

// For the row being edited the active record is the original, so this gives the value before any
// assignment.
QVariant DataSetPrivate::oldFieldValue(const TFIBField *f) const {
    const int i = f->index();
    if (i < 0 || size_t(i) >= fields.size() || f->fieldKind() != TFieldKind::fkData)
        return QVariant();
    const Rec rec = activeRecord();
    return rawColumnValue(rec.raw, colOf[size_t(i)]);
}

// ---- writing ----------------------------------------------------------------------------------

QVariant DataSetPrivate::normalize(const TFIBField *f, const QVariant &value) const {
    if (value.isNull() || !value.isValid())
        return QVariant();
    const QString what = f->fieldName();
    // Declared to return QVariant so it can appear in return statements, but it always throws.
    auto bad = [&](const char *type) -> QVariant {
        throw EDatabaseError(QStringLiteral("Значение \"%1\" поля \"%2\" не является %3")
                                 .arg(value.toString(), what, QString::fromUtf8(type)));
    };
    switch (f->dataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo: {
        QString s;
        if (value.typeId() == QMetaType::QDate)
            s = fib::dateToStr(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            s = fib::dateTimeToStr(value.toDateTime());
        else if (value.typeId() == QMetaType::Double)
            s = fib::floatToStr(value.toDouble());
        else
            s = value.toString();
        if (s.isEmpty() && f->emptyStrToNull())
            return QVariant();
        return s;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        qint64 v = 0;
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        // Example: 40000 converts but fails the SMALLINT range test; smallint and integer values
        // are stored as int, largeint as qlonglong.
        if (!toScaledInt64(value, 0, &v))
            return bad("целым числом");
        if (f->dataType() == TFieldType::ftSmallint && (v < -32768 || v > 32767))
            return bad("числом SMALLINT");
        if (f->dataType() == TFieldType::ftInteger && (v < INT_MIN || v > INT_MAX))
            return bad("числом INTEGER");
        return f->dataType() == TFieldType::ftLargeint ? QVariant(qlonglong(v)) : QVariant(int(v));
    }
    case TFieldType::ftBCD: {
        qint64 v = 0;
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        // The field scale is passed negated for the conversion, and the result is stored as a
        // double.
        if (!toScaledInt64(value, -f->scale(), &v))
            return bad("числом");
        return scaledToDouble(v, -f->scale());
    }
    case TFieldType::ftFloat: {
        bool ok = true;
        double d;
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            d = fib::strToFloat(value.toString(), &ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok)
            return bad("числом");
        return d;
    }
    case TFieldType::ftDate: {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const QDate d = fib::strToDate(value.toString(), &ok);
        if (!ok)
            return bad("датой");
        return d;
    }
    case TFieldType::ftTime: {
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const QTime t = fib::strToTime(value.toString(), &ok);
        if (!ok)
            return bad("временем");
        return t;
    }
    case TFieldType::ftDateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // A date alone becomes that day at midnight.
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const QDateTime t = fib::strToDateTime(value.toString(), &ok);
        if (!ok)
            return bad("датой и временем");
        return t;
    }
    case TFieldType::ftBoolean: {
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            const bool b = fib::strToBool(value.toString(), &ok);
            if (!ok)
                return bad("логическим значением");
            return b;
        }
        // Non-string values take QVariant's own boolean conversion.
        return value.toBool();
    }
    case TFieldType::ftBlob:
        // Text is stored encoded in the connection charset; an empty byte array counts as null.
        if (value.typeId() == QMetaType::QString)
            return fib::encodeText(cs, value.toString());
        if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
            return QVariant();
        return value.toByteArray();
    case TFieldType::ftUnknown:
        break;
    }
    // Fields of unknown type keep the value as given.
    return value;
}

// Assigns a field value. Calculated and lookup fields may be set only during a calculation, into
// the vector being filled. Data fields need Edit or Insert, no record reads in progress, and a
// writable field unless internal. The value is normalized first, so a bad value throws before
// anything changes; then it is stored, validated, and the calculated values, signals and OnChange
// follow.
void DataSetPrivate::setFieldValue(TFIBField *f, const QVariant &value, bool internal) {
    const int i = f->index();
    if (i < 0 || size_t(i) >= fields.size() || fields[size_t(i)] != f)
        throw EDatabaseError(QStringLiteral("Поле \"%1\" не связано с набором данных").arg(f->fieldName()));
    if (f->fieldKind() != TFieldKind::fkData) {
        if (!calcTarget)
            throw EDatabaseError(
                QStringLiteral("Вычисляемое поле \"%1\" задаётся только при вычислении полей").arg(f->fieldName()));
        (*calcTarget)[size_t(calcSlot[size_t(i)])] = value;
        return;
    }
    if (state != State::Edit && state != State::Insert)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не в режиме редактирования").arg(q->objectName()));
    if (!activeStack.empty())
        throw EDatabaseError(QStringLiteral("Поле \"%1\" нельзя изменить при вычислении полей").arg(f->fieldName()));
    if (!internal && f->readOnly())
        throw EDatabaseError(QStringLiteral("Поле \"%1\" доступно только для чтения").arg(f->fieldName()));
    const QVariant v = normalize(f, value);
    const size_t c = size_t(colOf[size_t(i)]);
    // The previous assignment and its flag are kept so a throwing OnValidate leaves the column as
    // it was.
    const QVariant oldValue = editModified[c] ? editValues[c] : QVariant();
    const char oldModified = editModified[c];
    editValues[c] = v;
    editModified[c] = 1;
    if (f->OnValidate) {
        try {
            f->OnValidate(*f);
        } catch (...) {
            editValues[c] = oldValue;
            editModified[c] = oldModified;
            throw;
        }
    }
    // Set only after validation passed, so a rejected value does not mark the record changed.
    editModifiedAny = true;
    recalcEdit();
    if (!quiet()) {
        emit q->fieldChanged(f);
        emit q->recordChanged(editRow);
    }
    if (f->OnChange)
        f->OnChange(*f);
}

// Encodes a value into the packed bytes of a column. A BlobRef gives its 8 id bytes; other blob
// content is kept in localBlobs under a fresh id, and the id's bytes are returned. Text columns
// are encoded as varying and cut to 65000 bytes; other types use the column's SQL type and scale.
QByteArray DataSetPrivate::encodeForColumn(int col, const QVariant &v) {
    const ColumnDesc &c = layout.col(col);
    if (c.sqlType == kSqlBlob) {
        if (v.metaType() == QMetaType::fromType<BlobRef>()) {
            const ISC_QUAD id = v.value<BlobRef>().id;
            return QByteArray(reinterpret_cast<const char *>(&id), 8);
        }
        // Content assigned by the program and not re-read from the server is kept locally.
        QByteArray content =
            v.typeId() == QMetaType::QString ? fib::encodeText(cs, v.toString()) : v.toByteArray();
        ISC_QUAD id;
        id.gds_quad_high = ISC_LONG(0x7fffffff);
        // The counter gives every stored content its own id, even for equal content.
        id.gds_quad_low = ISC_ULONG(nextLocalBlob++);
        quint64 key;
        memcpy(&key, &id, 8);
        localBlobs[key] = std::move(content);
        return QByteArray(reinterpret_cast<const char *>(&id), 8);
    }
    if (c.sqlType == kSqlText || c.sqlType == kSqlVarying) {
        QByteArray b = encodeNative(kSqlVarying, 0, v, cs, c.name);
        if (b.size() > 65000)
            b.truncate(65000);
        return b;
    }
    return encodeNative(c.sqlType, c.scale, v, cs, c.name);
}

// Packs the record being edited (with values re-read by the refresh statement, when given).
const uint8_t *DataSetPrivate::packEdit(const RowLayout *refreshLayout, const uint8_t *refreshMsg) {
    const int n = layout.count();
    std::vector<QByteArray> bytes(static_cast<size_t>(n));
    std::vector<ValueRef> refs(static_cast<size_t>(n));
    Rec rec;
    rec.edit = true;
    rec.valid = true;
    rec.raw = editOrig;
    for (int c = 0; c < n; ++c) {
        const ColumnDesc &col = layout.col(c);
        int rc = -1;
        if (refreshLayout)
            rc = refreshLayout->indexOfField(col.fieldName);
        if (rc >= 0 && refreshMsg) {
            const ValueRef r = refreshLayout->refMessage(refreshMsg, rc);
            const ColumnDesc &rcol = refreshLayout->col(rc);
            if (r.null) {
                refs[size_t(c)] = ValueRef{};
                continue;
            }
            // Same type and scale on a fixed-length column: the server bytes are copied as they
            // are; otherwise the value is decoded and encoded again for this column.
            if (rcol.sqlType == col.sqlType && rcol.scale == col.scale && !col.variable) {
                bytes[size_t(c)] = QByteArray(reinterpret_cast<const char *>(r.data), qsizetype(r.length));
            } else {
                const QVariant v = decodeValue(rcol, r, cs);
                // Blob to blob takes the decoded value's bytes directly instead of storing new
                // local content through encodeForColumn.
                if (col.sqlType == kSqlBlob && rcol.sqlType == kSqlBlob)
                    bytes[size_t(c)] = v.toByteArray();
                else
                    bytes[size_t(c)] = encodeForColumn(c, v);
            }
        } else if (!editModified[size_t(c)] && editOrig) {
            const ValueRef r = layout.refPacked(editOrig, c);
            if (r.null) {
                refs[size_t(c)] = ValueRef{};
                continue;
            }
            bytes[size_t(c)] = QByteArray(reinterpret_cast<const char *>(r.data), qsizetype(r.length));
        } else {
            // On a new record with no original, an unassigned column is null.
            const QVariant v = editModified[size_t(c)] ? editValues[size_t(c)] : QVariant();
            if (v.isNull() || !v.isValid()) {
                refs[size_t(c)] = ValueRef{};
                continue;
            }
            bytes[size_t(c)] = encodeForColumn(c, v);
        }
        refs[size_t(c)].null = false;
        refs[size_t(c)].data = reinterpret_cast<const uint8_t *>(bytes[size_t(c)].constData());
        refs[size_t(c)].length = unsigned(bytes[size_t(c)].size());
    }
    return layout.pack(refs, arena);
}

} // namespace fib::detail

// Counts calculated and lookup fields as well as data fields.
int TpFIBDataSet::fieldCount() const {
    return int(d->fields.size());
}

TFIBField *TpFIBDataSet::field(int index) const {
    if (index < 0 || index >= int(d->fields.size()))
        return nullptr;
    return d->fields[size_t(index)];
}

TFIBField *TpFIBDataSet::findField(const QString &name) const {
    if (TFIBField *f = d->fieldNamed(name))
        return f;
    return nullptr;
}

// Like findField, but a missing name throws.
TFIBField &TpFIBDataSet::fieldByName(const QString &name) const {
    if (TFIBField *f = d->fieldNamed(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(name, objectName()));
}

// Returns a bound or stored field; on a closed dataset an unknown name creates a stored data
// field, which bindFields binds to a column of that name at open.
TFIBField &TpFIBDataSet::fieldDef(const QString &name) {
    if (TFIBField *f = d->fieldNamed(name))
        return *f;
    if (TFIBField *f = d->storedField(name))
        return *f;
    if (active())
        throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(name, objectName()));
    d->fieldStore.push_back(std::make_unique<TFIBField>(this, name, TFieldKind::fkData));
    return *d->fieldStore.back();
}

// Only on a closed dataset; a name already among the stored fields is rejected.
TFIBField &TpFIBDataSet::addCalculatedField(const QString &name, TFieldType type, int size) {
    if (active())
        throw EDatabaseError(QStringLiteral("Вычисляемые поля добавляются к закрытому набору данных"));
    if (d->storedField(name))
        throw EDatabaseError(QStringLiteral("Поле \"%1\" уже есть в наборе данных").arg(name));
    d->fieldStore.push_back(std::make_unique<TFIBField>(this, name, TFieldKind::fkCalculated));
    TFIBField &f = *d->fieldStore.back();
    f.setDataType(type);
    f.setSize(size);
    return f;
}

// Adds a read-only lookup field. When its lookup dataset resets or changes records, this dataset
// drops its cached calculated values and, while active and not quiet, emits recordChanged(-1).
TFIBField &TpFIBDataSet::addLookupField(const QString &name, TFieldType type, const QString &keyFields,
                                        TpFIBDataSet *lookupDataSet, const QString &lookupKeyFields,
                                        const QString &lookupResultField, int size) {
    if (active())
        throw EDatabaseError(QStringLiteral("Поля подстановки добавляются к закрытому набору данных"));
    if (d->storedField(name))
        throw EDatabaseError(QStringLiteral("Поле \"%1\" уже есть в наборе данных").arg(name));
    d->fieldStore.push_back(std::make_unique<TFIBField>(this, name, TFieldKind::fkLookup));
    TFIBField &f = *d->fieldStore.back();
    f.setDataType(type);
    f.setSize(size);
    f.setLookup(keyFields, lookupDataSet, lookupKeyFields, lookupResultField);
    f.setReadOnly(true);
    if (lookupDataSet) {
        auto refresh = [this] {
            d->calcCache.clear();
            if (active() && !d->quiet())
                emit recordChanged(-1);
        };
        connect(lookupDataSet, &TpFIBDataSet::dataReset, this, refresh);
        connect(lookupDataSet, &TpFIBDataSet::recordChanged, this, refresh);
        connect(lookupDataSet, &TpFIBDataSet::recordsInserted, this, refresh);
        connect(lookupDataSet, &TpFIBDataSet::recordsRemoved, this, refresh);
    }
    return f;
}

QStringList TpFIBDataSet::fieldNames() const {
    QStringList out;
    for (TFIBField *f : d->fields)
        out << f->fieldName();
    return out;
}

// Makes row active for the read; any exception becomes an invalid QVariant.
QVariant TpFIBDataSet::value(int row, int fieldIndex) const {
    TFIBField *f = field(fieldIndex);
    if (!f || row < 0 || row >= recordCount())
        return QVariant();
    try {
        DataSetPrivate::ActiveGuard g(d.get(), row);
        return f->value();
    } catch (const std::exception &) {
        return QVariant();
    }
}

// A failing read counts as null.
bool TpFIBDataSet::isNull(int row, int fieldIndex) const {
    TFIBField *f = field(fieldIndex);
    if (!f || row < 0 || row >= recordCount())
        return true;
    try {
        DataSetPrivate::ActiveGuard g(d.get(), row);
        return f->isNull();
    } catch (const std::exception &) {
        return true;
    }
}

// A failing read gives an empty string, as in editText.
QString TpFIBDataSet::displayText(int row, int fieldIndex) const {
    TFIBField *f = field(fieldIndex);
    if (!f || row < 0 || row >= recordCount())
        return {};
    try {
        DataSetPrivate::ActiveGuard g(d.get(), row);
        return f->displayText();
    } catch (const std::exception &) {
        return {};
    }
}

QString TpFIBDataSet::editText(int row, int fieldIndex) const {
    TFIBField *f = field(fieldIndex);
    if (!f || row < 0 || row >= recordCount())
        return {};
    try {
        DataSetPrivate::ActiveGuard g(d.get(), row);
        return f->editText();
    } catch (const std::exception &) {
        return {};
    }
}

bool TpFIBDataSet::useFieldsRepository() const {
    return d->useRepository;
}

// Takes effect at the next applyRepository; fields already set up keep their labels and formats.
void TpFIBDataSet::setUseFieldsRepository(bool on) {
    d->useRepository = on;
}
