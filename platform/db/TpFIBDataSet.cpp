#include "TpFIBDataSet.h"

#include "FIBFormat.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
#include "internal/datasetprivate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

using namespace fib::detail;
using State = TpFIBDataSet::State;

// ---- TFIBConditions ---------------------------------------------------------------------------

TFIBCondition &TFIBConditions::add(const QString &name, const QString &text, bool enabled) {
    if (TFIBCondition *c = find(name)) {
        c->text = text;
        c->enabled = enabled;
        return *c;
    }
    m_items.push_back({name, text, enabled});
    return m_items.back();
}

TFIBCondition *TFIBConditions::find(const QString &name) {
    for (TFIBCondition &c : m_items)
        if (c.name == name)
            return &c;
    return nullptr;
}

const TFIBCondition *TFIBConditions::find(const QString &name) const {
    for (const TFIBCondition &c : m_items)
        if (c.name == name)
            return &c;
    return nullptr;
}

TFIBCondition &TFIBConditions::byName(const QString &name) {
    if (TFIBCondition *c = find(name))
        return *c;
    throw EDatabaseError(QStringLiteral("Условие \"%1\" не найдено").arg(name));
}

bool TFIBConditions::remove(const QString &name) {
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const TFIBCondition &c) { return c.name == name; });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

QStringList TFIBConditions::enabledTexts() const {
    QStringList out;
    for (const TFIBCondition &c : m_items)
        if (c.enabled && !c.text.trimmed().isEmpty())
            out << c.text;
    return out;
}

namespace fib::detail {

namespace {

[[noreturn]] void notFound(const QString &what, const QString &name) {
    throw EDatabaseError(QStringLiteral("%1 \"%2\" не найдено").arg(what, name));
}

int compareValues(const QVariant &a, const QVariant &b) {
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c ? c : QString::compare(a.toString(), b.toString());
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return QString::compare(a.toString(), b.toString());
}

} // namespace

DataSetPrivate::~DataSetPrivate() = default;

TpFIBTransaction *DataSetPrivate::readTransaction() const {
    if (tr)
        return tr;
    return db ? db->defaultTransaction() : nullptr;
}

TpFIBTransaction *DataSetPrivate::writeTransaction() const {
    if (updTr)
        return updTr;
    if (tr)
        return tr;
    return db ? db->defaultUpdateTransaction() : nullptr;
}

void DataSetPrivate::requireActive() const {
    if (state == State::Inactive)
        throw EDatabaseError(QStringLiteral("Набор данных %1 закрыт").arg(q->objectName()));
}

// ---- fields -----------------------------------------------------------------------------------

TFIBField *DataSetPrivate::fieldNamed(const QString &name) const {
    for (TFIBField *f : fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TFIBField *DataSetPrivate::storedField(const QString &name) const {
    for (const auto &f : fieldStore)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

void DataSetPrivate::bindFields() {
    std::vector<TFIBField *> out;
    colOf.clear();
    calcSlot.clear();
    for (const auto &f : fieldStore)
        f->unbind();
    for (int c = 0; c < layout.count(); ++c) {
        const ColumnDesc &col = layout.col(c);
        TFIBField *f = nullptr;
        for (const auto &s : fieldStore)
            if (s->fieldKind() == TFieldKind::fkData && s->index() < 0 &&
                s->fieldName().compare(col.name, Qt::CaseInsensitive) == 0) {
                f = s.get();
                break;
            }
        if (!f) {
            fieldStore.push_back(std::make_unique<TFIBField>(q, col.name, TFieldKind::fkData));
            f = fieldStore.back().get();
        }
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
        f->bindColumn(int(out.size()), col.fieldType, col.variable ? col.charLength : 0, -col.scale, precision,
                      col.relation, col.origin, col.nullable, col.relation.isEmpty());
        out.push_back(f);
        colOf.push_back(c);
        calcSlot.push_back(-1);
    }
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
        auto *self = const_cast<DataSetPrivate *>(this);
        self->blobCache.insert(key, new QByteArray(bytes), int(qMin<qsizetype>(bytes.size() + 64, 1 << 30)));
    }
    if (c.subType == 1)
        return fib::decodeText(cs, bytes.constData(), bytes.size());
    return bytes;
}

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
    if (rec.edit && editModified[size_t(col)]) {
        const QVariant &v = editValues[size_t(col)];
        if (v.metaType() == QMetaType::fromType<BlobRef>()) {
            // A blob already on the server (a cloned record, a "returning" value): read it by id.
            const ISC_QUAD id = v.value<BlobRef>().id;
            ValueRef ref;
            ref.null = false;
            ref.data = reinterpret_cast<const uint8_t *>(&id);
            ref.length = 8;
            return blobValue(layout.col(col), ref);
        }
        return v;
    }
    return rawColumnValue(rec.raw, col);
}

bool DataSetPrivate::columnIsNull(const Rec &rec, int col) const {
    if (!rec.valid && !rec.edit)
        return true;
    if (rec.edit && editModified[size_t(col)])
        return editValues[size_t(col)].isNull();
    if (!rec.raw)
        return true;
    return layout.isNullPacked(rec.raw, col);
}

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

std::vector<QVariant> DataSetPrivate::computeCalc(const Rec &rec, int row) {
    std::vector<QVariant> values(static_cast<size_t>(calcCount));
    if (!calcCount)
        return values;
    std::unique_ptr<ActiveGuard> guard;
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
                const QVariant v = kf ? fieldValue(kf) : QVariant();
                anyNull = anyNull || v.isNull();
                keyValues << v;
            }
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

std::vector<QVariant> &DataSetPrivate::calcValuesFor(const Rec &rec) {
    if (rec.edit) {
        if (editCalc.size() != size_t(calcCount))
            recalcEdit();
        return editCalc;
    }
    auto it = calcCache.find(rec.raw);
    if (it != calcCache.end())
        return it->second;
    int row = -1;
    if (!activeStack.empty() && !activeStack.back().useRaw)
        row = activeStack.back().row;
    else if (activeStack.empty())
        row = cur;
    std::vector<QVariant> v = computeCalc(rec, row);
    return calcCache.emplace(rec.raw, std::move(v)).first->second;
}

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
            const QString s = value.toString().trimmed().toLower();
            if (s.isEmpty())
                return QVariant();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("t") ||
                s == QStringLiteral("да") || s == QLatin1String("y"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("f") ||
                s == QStringLiteral("нет") || s == QLatin1String("n"))
                return false;
            return bad("логическим значением");
        }
        return value.toBool();
    }
    case TFieldType::ftBlob:
        if (value.typeId() == QMetaType::QString)
            return fib::encodeText(cs, value.toString());
        if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
            return QVariant();
        return value.toByteArray();
    case TFieldType::ftUnknown:
        break;
    }
    return value;
}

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
    editModifiedAny = true;
    recalcEdit();
    if (!quiet()) {
        emit q->fieldChanged(f);
        emit q->recordChanged(editRow);
    }
    if (f->OnChange)
        f->OnChange(*f);
}

// ---- cursor and rows --------------------------------------------------------------------------

bool DataSetPrivate::passesFilter(const uint8_t *raw) {
    if (!filtered || (!q->OnFilterRecord && !predicate))
        return true;
    ActiveGuard g(this, raw);
    if (q->OnFilterRecord && !q->OnFilterRecord(*q))
        return false;
    if (predicate && !predicate(*q))
        return false;
    return true;
}

int DataSetPrivate::fetchRows(int n, bool emitSignals) {
    if (!cursor)
        return 0;
    Status st;
    std::vector<const uint8_t *> fresh;
    fresh.reserve(size_t(qMin(n, 65536)));
    uint8_t *buf = sel->outBuffer();
    int got = 0;
    bool done = false;
    for (int k = 0; k < n; ++k) {
        const int rc = cursor->fetchNext(&st, buf);
        if (st.failed())
            throwStatus(st.get(), cursorConn, selText);
        if (rc != IStatus::RESULT_OK) {
            done = true;
            break;
        }
        const size_t size = layout.packedSize(buf);
        uint8_t *p = arena.alloc(size);
        layout.pack(buf, p);
        ++got;
        if (viewActive())
            base.push_back(p);
        if (!filtered || passesFilter(p))
            fresh.push_back(p);
    }
    if (got)
        trace(TFIBTraceFlag::tfQFetch,
              [&] { return QStringLiteral("[Fetch] %1: %2 rows").arg(q->objectName()).arg(got); });
    if (done)
        closeCursor();
    if (!fresh.empty()) {
        const int first = int(rows.size());
        const int last = first + int(fresh.size()) - 1;
        // Fetched rows go after the last row (a pending insert placeholder keeps its place).
        if (emitSignals && !quiet())
            emit q->recordsAboutToBeInserted(first, last);
        rows.insert(rows.end(), fresh.begin(), fresh.end());
        if (emitSignals && !quiet())
            emit q->recordsInserted(first, last);
    }
    return int(fresh.size());
}

void DataSetPrivate::closeCursor() {
    if (cursor) {
        if (cursorConn && !cursorConn->lost()) {
            Status st;
            cursor->close(&st);
            if (st.failed())
                cursor->release();
        } else {
            cursor->release();
        }
        cursor = nullptr;
    }
    if (cursorTr)
        removeTransactionUser(cursorTr, this);
    cursorTr = nullptr;
    cursorConn = nullptr;
}

void DataSetPrivate::sortRows(std::vector<const uint8_t *> &list) {
    if (sortFields.isEmpty())
        return;
    std::vector<TFIBField *> keys;
    std::vector<bool> asc;
    for (const TFIBSortField &s : sortFields) {
        TFIBField *f = fieldNamed(s.fieldName);
        if (!f)
            notFound(QStringLiteral("Поле"), s.fieldName);
        keys.push_back(f);
        asc.push_back(s.ascending);
    }
    struct Item {
        const uint8_t *raw;
        std::vector<QVariant> key;
    };
    std::vector<Item> items;
    items.reserve(list.size());
    for (const uint8_t *raw : list) {
        Item it{raw, {}};
        if (raw) {
            ActiveGuard g(this, raw);
            for (TFIBField *f : keys)
                it.key.push_back(fieldValue(f));
        }
        items.push_back(std::move(it));
    }
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (!a.raw || !b.raw)
            return false;
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = compareValues(a.key[k], b.key[k]);
            if (c)
                return asc[k] ? c < 0 : c > 0;
        }
        return false;
    });
    for (size_t i = 0; i < items.size(); ++i)
        list[i] = items[i].raw;
}

void DataSetPrivate::rebuildView() {
    const uint8_t *current = cur >= 0 && cur < int(rows.size()) ? rows[size_t(cur)] : nullptr;
    emitAboutToReset();
    if (!viewActive()) {
        if (!base.empty() || rows.empty()) {
            rows = std::move(base);
            base.clear();
        }
    } else {
        if (base.empty() && !rows.empty())
            base = rows;
        std::vector<const uint8_t *> view;
        view.reserve(base.size());
        for (const uint8_t *raw : base)
            if (passesFilter(raw))
                view.push_back(raw);
        sortRows(view);
        rows = std::move(view);
    }
    int newCur = rows.empty() ? -1 : 0;
    if (current)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == current) {
                newCur = int(i);
                break;
            }
    const int prev = cur;
    cur = newCur;
    eof = bof = rows.empty();
    emitReset();
    if (!quiet() && prev != cur)
        emit q->currentChanged(cur, prev);
}

void DataSetPrivate::replaceRow(const uint8_t *oldRaw, const uint8_t *newRaw) {
    for (auto &r : rows)
        if (r == oldRaw) {
            r = newRaw;
            break;
        }
    if (oldRaw)
        for (auto &r : base)
            if (r == oldRaw) {
                r = newRaw;
                break;
            }
    calcCache.erase(oldRaw);
}

void DataSetPrivate::removeRowAt(int row) {
    const uint8_t *raw = rows[size_t(row)];
    if (!quiet())
        emit q->recordsAboutToBeRemoved(row, row);
    rows.erase(rows.begin() + row);
    if (raw) {
        base.erase(std::remove(base.begin(), base.end(), raw), base.end());
        calcCache.erase(raw);
    }
    if (!quiet())
        emit q->recordsRemoved(row, row);
}

void DataSetPrivate::insertRowAt(int row, const uint8_t *raw) {
    if (!quiet())
        emit q->recordsAboutToBeInserted(row, row);
    rows.insert(rows.begin() + row, raw);
    if (!quiet())
        emit q->recordsInserted(row, row);
}

void DataSetPrivate::setState(State s) {
    if (state == s)
        return;
    state = s;
    if (!quiet())
        emit q->stateChanged(s);
}

void DataSetPrivate::ensureFetched(int row) {
    while (row >= int(rows.size()) && cursor)
        if (fetchRows(qMax(fetchBlock, row - int(rows.size()) + 1), true) == 0 && !cursor)
            break;
}

void DataSetPrivate::moveTo(int row, bool force) {
    if (row < 0 || row >= int(rows.size()))
        return;
    if (row == cur && !force)
        return;
    if (q->BeforeScroll)
        q->BeforeScroll(*q);
    const int prev = cur;
    cur = row;
    eof = bof = false;
    if (!quiet())
        emit q->currentChanged(cur, prev);
    if (q->AfterScroll)
        q->AfterScroll(*q);
}

// ---- statements -------------------------------------------------------------------------------

QString DataSetPrivate::effectiveSelect() const {
    return addConditions(selectSQL, conditions.enabledTexts());
}

QStringList DataSetPrivate::keyFieldNames() const {
    return fib::splitFieldNames(au.KeyFields);
}

void DataSetPrivate::loadComputedColumns() {
    if (computedLoaded || au.UpdateTableName.isEmpty() || !db || !db->connected())
        return;
    computedLoaded = true;
    TpFIBQuery qy;
    qy.setDatabase(db);
    qy.setTransaction(readTransaction());
    qy.setSQL(QStringLiteral("select trim(rf.rdb$field_name) from rdb$relation_fields rf "
                             "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "where rf.rdb$relation_name = :T and f.rdb$computed_blr is not null"));
    qy.paramByName(QStringLiteral("T")).setValue(au.UpdateTableName.toUpper());
    qy.execQuery();
    while (!qy.eof()) {
        computedColumns << qy.field(0).asString().trimmed();
        qy.next();
    }
    qy.close();
}

QList<TFIBField *> DataSetPrivate::updateTableFields() const {
    QList<TFIBField *> out;
    const QString table = au.UpdateTableName;
    for (TFIBField *f : fields)
        if (f->fieldKind() == TFieldKind::fkData && !f->originName().isEmpty() &&
            f->relationName().compare(table, Qt::CaseInsensitive) == 0 &&
            !computedColumns.contains(f->originName(), Qt::CaseInsensitive)) {
            bool dup = false;
            for (TFIBField *o : out)
                if (o->originName() == f->originName())
                    dup = true;
            if (!dup)
                out << f;
        }
    return out;
}

namespace {

QString paramRef(const QString &prefix, const QString &fieldName) {
    const QString name = prefix + fieldName;
    if (fib::isPlainIdentifier(name) && name == name.toUpper())
        return QLatin1Char(':') + name;
    QString q = name;
    q.remove(QLatin1Char('"'));
    return QStringLiteral(":\"") + q + QLatin1Char('"');
}

} // namespace

QString DataSetPrivate::generatedInsert() const {
    if (au.UpdateTableName.isEmpty() || !fib::isPlainIdentifier(au.UpdateTableName))
        return {};
    const QList<TFIBField *> list = updateTableFields();
    if (list.isEmpty())
        return {};
    QStringList cols, vals;
    for (TFIBField *f : list) {
        cols << quoteIdent(f->originName());
        vals << paramRef(QString(), f->fieldName());
    }
    return QStringLiteral("insert into %1 (%2)\nvalues (%3)")
        .arg(au.UpdateTableName, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

QString DataSetPrivate::generatedUpdate() const {
    if (au.UpdateTableName.isEmpty() || !fib::isPlainIdentifier(au.UpdateTableName) || keyFieldNames().isEmpty())
        return {};
    const QList<TFIBField *> list = updateTableFields();
    QStringList sets, where;
    for (TFIBField *f : list)
        sets << quoteIdent(f->originName()) + QStringLiteral(" = ") + paramRef(QString(), f->fieldName());
    for (const QString &k : keyFieldNames()) {
        TFIBField *f = fieldNamed(k);
        if (!f || f->originName().isEmpty())
            return {};
        where << quoteIdent(f->originName()) + QStringLiteral(" = ") + paramRef(QStringLiteral("OLD_"), f->fieldName());
    }
    if (sets.isEmpty())
        return {};
    return QStringLiteral("update %1 set\n  %2\nwhere %3")
        .arg(au.UpdateTableName, sets.join(QStringLiteral(",\n  ")), where.join(QStringLiteral(" and ")));
}

QString DataSetPrivate::generatedDelete() const {
    if (au.UpdateTableName.isEmpty() || !fib::isPlainIdentifier(au.UpdateTableName) || keyFieldNames().isEmpty())
        return {};
    QStringList where;
    for (const QString &k : keyFieldNames()) {
        TFIBField *f = fieldNamed(k);
        if (!f || f->originName().isEmpty())
            return {};
        where << quoteIdent(f->originName()) + QStringLiteral(" = ") + paramRef(QStringLiteral("OLD_"), f->fieldName());
    }
    return QStringLiteral("delete from %1 where %2").arg(au.UpdateTableName, where.join(QStringLiteral(" and ")));
}

QString DataSetPrivate::generatedRefresh() const {
    if (au.UpdateTableName.isEmpty() || !fib::isPlainIdentifier(au.UpdateTableName) || keyFieldNames().isEmpty())
        return {};
    const QList<TFIBField *> list = updateTableFields();
    QStringList cols, where;
    for (TFIBField *f : list)
        cols << quoteIdent(f->originName()) + QStringLiteral(" as ") + quoteIdent(f->fieldName().toUpper() == f->fieldName() ? f->fieldName() : f->fieldName());
    for (const QString &k : keyFieldNames()) {
        TFIBField *f = fieldNamed(k);
        if (!f || f->originName().isEmpty())
            return {};
        where << quoteIdent(f->originName()) + QStringLiteral(" = ") + paramRef(QStringLiteral("OLD_"), f->fieldName());
    }
    if (cols.isEmpty())
        return {};
    return QStringLiteral("select %1 from %2 where %3")
        .arg(cols.join(QStringLiteral(", ")), au.UpdateTableName, where.join(QStringLiteral(" and ")));
}

QString DataSetPrivate::reduceForModified(const QString &sql, bool isInsert) const {
    if (!au.UpdateOnlyModifiedFields || sql.isEmpty())
        return sql;
    auto keep = [&](const QString &param) {
        TFIBField *f = fieldNamed(param);
        if (!f || f->fieldKind() != TFieldKind::fkData)
            return true;  // not a field: a dataset parameter or an expression
        return editModified[size_t(colOf[size_t(f->index())])] != 0;
    };
    bool reduced = false;
    const QString out = isInsert ? reduceInsert(sql, keep, &reduced) : reduceUpdate(sql, keep, &reduced);
    return reduced ? out : sql;
}

Statement *DataSetPrivate::writeStatement(const QString &sql) {
    Connection *conn = requireConnection(db);
    if (writeConn != conn) {
        writeStmts.clear();
        writeConn = conn;
    }
    auto it = writeStmts.find(sql);
    if (it != writeStmts.end() && it->second->prepared())
        return it->second.get();
    auto stmt = std::make_unique<Statement>(conn);
    stmt->prepare(requireTransaction(writeTransaction()), sql);
    Statement *p = stmt.get();
    writeStmts[sql] = std::move(stmt);
    return p;
}

QVariant DataSetPrivate::masterValue(const QString &name, bool &found) const {
    found = false;
    if (!master || !master->active())
        return QVariant();
    TFIBField *f = master->findField(name);
    if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
        f = master->findField(name.mid(4));
    if (!f)
        return QVariant();
    found = true;
    return f->value();
}

QVariant DataSetPrivate::selectParam(const QString &name, bool &found) const {
    if (master) {
        TFIBField *f = master->active() ? master->findField(name) : nullptr;
        if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive) && master->active())
            f = master->findField(name.mid(4));
        if (f) {
            found = true;
            return f->value();
        }
        if (!master->active() && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive)) {
            found = true;
            return QVariant();
        }
    }
    for (const TFIBParam &p : params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            return p.value();
        }
    found = false;
    return QVariant();
}

QVariant DataSetPrivate::writeParam(const QString &name, bool &found, bool refresh) const {
    found = true;
    const Rec rec = activeRecord();
    auto newValue = [&](TFIBField *f) -> QVariant {
        if (f->fieldKind() != TFieldKind::fkData)
            return fieldValue(f);
        const int col = colOf[size_t(f->index())];
        if (layout.col(col).sqlType == kSqlBlob)
            return blobRefValue(rec, col);
        return columnValue(rec, col);
    };
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        if (TFIBField *f = fieldNamed(name.mid(4))) {
            if (refresh)
                return newValue(f);
            if (f->fieldKind() != TFieldKind::fkData)
                return QVariant();
            const int col = colOf[size_t(f->index())];
            if (layout.col(col).sqlType == kSqlBlob) {
                Rec orig;
                orig.raw = rec.raw;
                orig.valid = rec.raw != nullptr;
                return blobRefValue(orig, col);
            }
            return rawColumnValue(rec.raw, col);
        }
    }
    if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive))
        if (TFIBField *f = fieldNamed(name.mid(4)))
            return newValue(f);
    if (name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive)) {
        bool mf = false;
        const QVariant v = masterValue(name.mid(4), mf);
        if (mf)
            return v;
    }
    if (TFIBField *f = fieldNamed(name))
        return newValue(f);
    for (const TFIBParam &p : params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p.value();
    bool mf = false;
    const QVariant v = masterValue(name, mf);
    if (mf)
        return v;
    found = false;
    return QVariant();
}

QVariantList DataSetPrivate::currentMasterValues() const {
    QVariantList out;
    if (!master)
        return out;
    const QStringList names = parseParams(effectiveSelect()).uniqueNames();
    for (const QString &n : names) {
        bool found = false;
        const QVariant v = masterValue(n, found);
        out << (found ? v : QVariant());
    }
    return out;
}

void DataSetPrivate::applyMasterLinks() {
    if (!master || !master->active())
        return;
    QList<QPair<QString, QString>> links;
    if (!masterLinks.isEmpty()) {
        for (const QString &l : masterLinks) {
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (eq > 0)
                links << qMakePair(l.left(eq).trimmed(), l.mid(eq + 1).trimmed());
        }
    } else {
        for (const auto &[col, param] : equalityLinks(selectSQL)) {
            QString mf = param;
            if (!master->findField(mf) && mf.startsWith(QLatin1String("MAS_")))
                mf = mf.mid(4);
            if (master->findField(mf))
                links << qMakePair(col, mf);
        }
    }
    for (const auto &[detail, masterField] : links) {
        TFIBField *f = fieldNamed(detail);
        TFIBField *m = master->findField(masterField);
        if (f && m && f->fieldKind() == TFieldKind::fkData)
            setFieldValue(f, m->value(), true);
    }
}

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
            rc = refreshLayout->indexOf(col.name);
        if (rc >= 0 && refreshMsg) {
            const ValueRef r = refreshLayout->refMessage(refreshMsg, rc);
            const ColumnDesc &rcol = refreshLayout->col(rc);
            if (r.null) {
                refs[size_t(c)] = ValueRef{};
                continue;
            }
            if (rcol.sqlType == col.sqlType && rcol.scale == col.scale && !col.variable) {
                bytes[size_t(c)] = QByteArray(reinterpret_cast<const char *>(r.data), qsizetype(r.length));
            } else {
                const QVariant v = decodeValue(rcol, r, cs);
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
    const size_t size = layout.packedSize(refs);
    uint8_t *p = arena.alloc(size);
    layout.pack(refs, p);
    return p;
}

// ---- master-detail ----------------------------------------------------------------------------

void DataSetPrivate::connectMaster() {
    for (const auto &c : masterConnections)
        QObject::disconnect(c);
    masterConnections.clear();
    if (!master)
        return;
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::currentChanged, q, [this] { masterMoved(); }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::opened, q, [this] { masterMoved(true); }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::dataReset, q, [this] { masterMoved(true); }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::recordChanged, q, [this](int row) {
        if (master && (row < 0 || row == master->currentRow()) && !master->isEditing())
            masterMoved();
    }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::stateChanged, q, [this](State s) {
        if (s == State::Browse)
            masterMoved();
    }));
    masterConnections.push_back(QObject::connect(master, &TpFIBDataSet::closed, q, [this] {
        if (state != State::Inactive)
            doClose(true);
    }));
    masterConnections.push_back(QObject::connect(master, &QObject::destroyed, q, [this] {
        masterConnections.clear();
        master = nullptr;
    }));
}

void DataSetPrivate::masterMoved(bool force) {
    if (!wantOpen || !master)
        return;
    if (!master->active()) {
        if (state != State::Inactive)
            doClose(true);
        return;
    }
    const QVariantList values = currentMasterValues();
    if (!force && state != State::Inactive && values == masterValues)
        return;
    if (state == State::Edit || state == State::Insert) {
        try {
            q->checkBrowseMode();
        } catch (...) {
            return;
        }
    }
    if (state != State::Inactive)
        doClose(true);
    try {
        doOpen();
    } catch (const std::exception &) {
        // The error went through the error handlers; the detail stays closed.
    }
}

// ---- open and close ---------------------------------------------------------------------------

void DataSetPrivate::doOpen() {
    if (state != State::Inactive)
        return;
    if (master && !master->active())
        return;  // opens with its master
    if (selectSQL.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("У набора данных %1 нет запроса").arg(q->objectName()));
    if (q->BeforeOpen)
        q->BeforeOpen(*q);
    Connection *conn = requireConnection(db);
    TpFIBTransaction *t = readTransaction();
    ITransaction *h = requireTransaction(t);
    const QString text = effectiveSelect();
    if (!sel || sel->connection() != conn || selText != text || !sel->prepared()) {
        auto s = std::make_unique<Statement>(conn);
        s->prepare(h, text);
        sel = std::move(s);
        selText = text;
    }
    sel->bind(h, [this](const QString &name, bool &found) { return selectParam(name, found); });
    masterValues = currentMasterValues();
    cursor = sel->openCursor(h);
    cursorTr = t;
    cursorConn = conn;
    addTransactionUser(t, this);
    cs = conn->charset();
    emitAboutToReset();
    layout = sel->output();
    rows.clear();
    base.clear();
    arena.clear();
    calcCache.clear();
    localBlobs.clear();
    blobCache.clear();
    computedLoaded = false;
    computedColumns.clear();
    bindFields();
    try {
        applyRepository();
    } catch (const std::exception &) {
        // Labels are a convenience: a repository that cannot be read leaves the names.
    }
    state = State::Browse;
    try {
        fetchRows(fetchBlock > 0 ? fetchBlock : INT_MAX, false);
        if (!sortFields.isEmpty()) {
            // While sorted (or filtered) every fetched row is also kept in `base`.
            while (cursor)
                fetchRows(INT_MAX, false);
            sortRows(rows);
        }
    } catch (...) {
        closeCursor();
        state = State::Inactive;
        rows.clear();
        emitReset();
        throw;
    }
    cur = rows.empty() ? -1 : 0;
    eof = bof = true;
    if (!rows.empty())
        eof = false;
    emitReset();
    if (!quiet()) {
        emit q->activeChanged(true);
        emit q->stateChanged(State::Browse);
        emit q->opened();
        emit q->currentChanged(cur, -1);
    }
    if (q->AfterOpen)
        q->AfterOpen(*q);
    if (q->AfterScroll)
        q->AfterScroll(*q);
}

void DataSetPrivate::doClose(bool keepWant) {
    if (state == State::Inactive) {
        if (!keepWant)
            wantOpen = false;
        return;
    }
    if (q->BeforeClose)
        q->BeforeClose(*q);
    if (!keepWant)
        wantOpen = false;
    closeCursor();
    emitAboutToReset();
    rows.clear();
    base.clear();
    arena.clear();
    calcCache.clear();
    localBlobs.clear();
    editRow = -1;
    editOrig = nullptr;
    editValues.clear();
    editModified.clear();
    editCalc.clear();
    editModifiedAny = false;
    cur = -1;
    eof = bof = true;
    state = State::Inactive;
    emitReset();
    if (!quiet()) {
        emit q->stateChanged(State::Inactive);
        emit q->activeChanged(false);
        emit q->closed();
    }
    if (q->AfterClose)
        q->AfterClose(*q);
}

// ---- connection events ------------------------------------------------------------------------

void DataSetPrivate::connectionClosing() {
    try {
        doClose(false);
    } catch (...) {
        closeCursor();
    }
    sel.reset();
    writeStmts.clear();
    writeConn = nullptr;
}

void DataSetPrivate::connectionLost() {
    activeWhenLost = state != State::Inactive;
    if (cursor) {
        cursor->release();
        cursor = nullptr;
    }
    if (cursorTr)
        removeTransactionUser(cursorTr, this);
    cursorTr = nullptr;
    cursorConn = nullptr;
    sel.reset();
    writeStmts.clear();
    writeConn = nullptr;
}

void DataSetPrivate::connectionRestored() {
    if (!activeWhenLost)
        return;
    activeWhenLost = false;
    if (state == State::Browse)
        q->reopenLocate();
}

void DataSetPrivate::transactionEnding(bool commit) {
    if (commit) {
        while (cursor)
            fetchRows(INT_MAX, true);
        closeCursor();
    } else {
        doClose(true);
    }
}

} // namespace fib::detail

// ---- TpFIBDataSet -----------------------------------------------------------------------------

TpFIBDataSet::TpFIBDataSet(QObject *parent) : QObject(parent), d(std::make_unique<DataSetPrivate>(this)) {}

TpFIBDataSet::~TpFIBDataSet() {
    for (const auto &c : d->masterConnections)
        QObject::disconnect(c);
    d->masterConnections.clear();
    d->disableCount = 1;  // no signals while dying
    try {
        d->doClose(false);
    } catch (...) {
        d->closeCursor();
    }
    d->sel.reset();
    d->writeStmts.clear();
    if (d->db)
        unregisterClient(d->db, d.get());
}

TpFIBDatabase *TpFIBDataSet::database() const {
    return d->db.data();
}

void TpFIBDataSet::setDatabase(TpFIBDatabase *db) {
    if (d->db == db)
        return;
    close();
    d->sel.reset();
    d->writeStmts.clear();
    if (d->db)
        unregisterClient(d->db, d.get());
    d->db = db;
    registerClient(db, d.get());
}

TpFIBTransaction *TpFIBDataSet::transaction() const {
    return d->readTransaction();
}

void TpFIBDataSet::setTransaction(TpFIBTransaction *tr) {
    if (d->tr == tr)
        return;
    close();
    d->tr = tr;
    if (tr && !d->db)
        setDatabase(tr->defaultDatabase());
}

TpFIBTransaction *TpFIBDataSet::updateTransaction() const {
    return d->writeTransaction();
}

void TpFIBDataSet::setUpdateTransaction(TpFIBTransaction *tr) {
    d->updTr = tr;
}

bool TpFIBDataSet::autoCommit() const {
    return d->autoCommit;
}

void TpFIBDataSet::setAutoCommit(bool on) {
    d->autoCommit = on;
}

QString TpFIBDataSet::selectSQL() const {
    return d->selectSQL;
}

void TpFIBDataSet::setSelectSQL(const QString &sql) {
    if (sql == d->selectSQL)
        return;
    close();
    d->selectSQL = sql;
    d->sel.reset();
}

QString TpFIBDataSet::insertSQL() const {
    return d->insertSQL;
}
void TpFIBDataSet::setInsertSQL(const QString &sql) {
    d->insertSQL = sql;
}
QString TpFIBDataSet::updateSQL() const {
    return d->updateSQL;
}
void TpFIBDataSet::setUpdateSQL(const QString &sql) {
    d->updateSQL = sql;
}
QString TpFIBDataSet::deleteSQL() const {
    return d->deleteSQL;
}
void TpFIBDataSet::setDeleteSQL(const QString &sql) {
    d->deleteSQL = sql;
}
QString TpFIBDataSet::refreshSQL() const {
    return d->refreshSQL;
}
void TpFIBDataSet::setRefreshSQL(const QString &sql) {
    d->refreshSQL = sql;
}

TAutoUpdateOptions &TpFIBDataSet::autoUpdateOptions() {
    return d->au;
}
const TAutoUpdateOptions &TpFIBDataSet::autoUpdateOptions() const {
    return d->au;
}

QString TpFIBDataSet::effectiveSelectSQL() const {
    return d->effectiveSelect();
}

QString TpFIBDataSet::effectiveInsertSQL() const {
    if (!d->insertSQL.trimmed().isEmpty())
        return d->insertSQL;
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return d->generatedInsert();
}

QString TpFIBDataSet::effectiveUpdateSQL() const {
    if (!d->updateSQL.trimmed().isEmpty())
        return d->updateSQL;
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return d->generatedUpdate();
}

QString TpFIBDataSet::effectiveDeleteSQL() const {
    if (!d->deleteSQL.trimmed().isEmpty())
        return d->deleteSQL;
    return d->generatedDelete();
}

QString TpFIBDataSet::effectiveRefreshSQL() const {
    if (!d->refreshSQL.trimmed().isEmpty())
        return d->refreshSQL;
    const_cast<DataSetPrivate *>(d.get())->loadComputedColumns();
    return d->generatedRefresh();
}

TFIBParam &TpFIBDataSet::paramByName(const QString &name) {
    for (TFIBParam &p : d->params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    d->params.emplace_back(name.toUpper());
    return d->params.back();
}

QVariant TpFIBDataSet::paramValue(const QString &name) const {
    for (const TFIBParam &p : d->params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p.value();
    return QVariant();
}

QStringList TpFIBDataSet::paramNames() const {
    return parseParams(d->effectiveSelect()).uniqueNames();
}

TFIBConditions &TpFIBDataSet::conditions() {
    return d->conditions;
}
const TFIBConditions &TpFIBDataSet::conditions() const {
    return d->conditions;
}

void TpFIBDataSet::applyConditions(bool reopen) {
    if (reopen && active()) {
        d->doClose(true);
        d->wantOpen = true;
        d->doOpen();
    }
}

void TpFIBDataSet::cancelConditions(bool reopen) {
    for (TFIBCondition &c : d->conditions)
        c.enabled = false;
    applyConditions(reopen);
}

TpFIBDataSet *TpFIBDataSet::master() const {
    return d->master.data();
}

void TpFIBDataSet::setMaster(TpFIBDataSet *master) {
    if (master == this)
        throw EDatabaseError(QStringLiteral("Набор данных не может быть главным для себя"));
    for (TpFIBDataSet *m = master; m; m = m->master())
        if (m == this)
            throw EDatabaseError(QStringLiteral("Круговая связь главный-подчинённый"));
    d->master = master;
    d->connectMaster();
}

QStringList TpFIBDataSet::masterLinks() const {
    return d->masterLinks;
}

void TpFIBDataSet::setMasterLinks(const QStringList &links) {
    d->masterLinks = links;
}

void TpFIBDataSet::open() {
    d->wantOpen = true;
    d->doOpen();
}

void TpFIBDataSet::close() {
    if (d->state == State::Edit || d->state == State::Insert) {
        try {
            cancel();
        } catch (...) {
        }
    }
    d->doClose(false);
}

void TpFIBDataSet::reopen() {
    if (d->state == State::Edit || d->state == State::Insert)
        checkBrowseMode();
    d->doClose(true);
    d->wantOpen = true;
    d->doOpen();
}

bool TpFIBDataSet::active() const {
    return d->state != State::Inactive;
}

State TpFIBDataSet::state() const {
    return d->state;
}

void TpFIBDataSet::reopenLocate(const QString &keyFields) {
    QStringList keys = fib::splitFieldNames(keyFields);
    if (keys.isEmpty())
        keys = d->keyFieldNames();
    if (keys.isEmpty() && !d->fields.empty())
        keys << d->fields.front()->fieldName();
    if (!active()) {
        open();
        return;
    }
    checkBrowseMode();
    QVariantList values;
    bool have = d->cur >= 0;
    if (have)
        for (const QString &k : keys) {
            TFIBField *f = d->fieldNamed(k);
            if (!f) {
                have = false;
                break;
            }
            values << f->value();
        }
    const int row = d->cur;
    if (BeforeRefresh)
        BeforeRefresh(*this);
    disableControls();
    try {
        d->doClose(true);
        d->wantOpen = true;
        d->doOpen();
        bool found = false;
        if (have)
            found = locate(keys.join(QLatin1Char(';')), values);
        if (!found && row >= 0) {
            d->ensureFetched(row);
            if (!d->rows.empty())
                d->moveTo(qMin(row, int(d->rows.size()) - 1));
        }
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TpFIBDataSet::refreshRecord() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur < 0)
        return;
    const QString sql = effectiveRefreshSQL();
    if (sql.isEmpty())
        return;
    if (BeforeRefresh)
        BeforeRefresh(*this);
    Statement *st = d->writeStatement(sql);
    ITransaction *h = requireTransaction(d->writeTransaction());
    st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, true); });
    IResultSet *rs = st->openCursor(h);
    Status status;
    const int rc = rs->fetchNext(&status, st->outBuffer());
    if (status.failed()) {
        rs->release();
        throwStatus(status.get(), st->connection(), sql);
    }
    // Pack with the current record as the base.
    d->editOrig = d->rows[size_t(d->cur)];
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    if (rc == IStatus::RESULT_OK) {
        const uint8_t *old = d->rows[size_t(d->cur)];
        const uint8_t *fresh = d->packEdit(&st->output(), st->outBuffer());
        d->replaceRow(old, fresh);
    }
    d->editOrig = nullptr;
    d->editValues.clear();
    d->editModified.clear();
    rs->close(&status);
    if (status.failed())
        rs->release();
    if (!d->quiet())
        emit recordChanged(d->cur);
    if (AfterRefresh)
        AfterRefresh(*this);
}

int TpFIBDataSet::fetchBlockSize() const {
    return d->fetchBlock;
}

void TpFIBDataSet::setFetchBlockSize(int rows) {
    d->fetchBlock = qMax(0, rows);
}

bool TpFIBDataSet::canFetchMore() const {
    return d->cursor != nullptr;
}

int TpFIBDataSet::fetchMore(int rows) {
    if (!d->cursor)
        return 0;
    return d->fetchRows(qMax(1, rows), true);
}

void TpFIBDataSet::fetchAll() {
    while (d->cursor)
        d->fetchRows(1 << 20, true);
}

int TpFIBDataSet::recordCount() const {
    return int(d->rows.size());
}

int TpFIBDataSet::currentRow() const {
    return d->cur;
}

void TpFIBDataSet::setCurrentRow(int row) {
    d->requireActive();
    if (row == d->cur)
        return;
    if (isEditing()) {
        const int before = int(d->rows.size());
        const int edited = d->editRow;
        checkBrowseMode();
        if (int(d->rows.size()) < before && edited >= 0 && edited < row)
            --row;
    }
    d->ensureFetched(row);
    if (row < 0 || row >= int(d->rows.size()))
        return;
    d->moveTo(row);
}

void TpFIBDataSet::first() {
    d->requireActive();
    checkBrowseMode();
    if (!d->rows.empty())
        d->moveTo(0);
    d->bof = true;
    d->eof = d->rows.empty();
}

void TpFIBDataSet::last() {
    d->requireActive();
    checkBrowseMode();
    fetchAll();
    if (!d->rows.empty())
        d->moveTo(int(d->rows.size()) - 1);
    d->eof = true;
    d->bof = d->rows.empty();
}

void TpFIBDataSet::next() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur + 1 >= int(d->rows.size()))
        d->ensureFetched(d->cur + 1);
    if (d->cur + 1 < int(d->rows.size())) {
        d->moveTo(d->cur + 1);
    } else {
        d->eof = true;
    }
}

void TpFIBDataSet::prior() {
    d->requireActive();
    checkBrowseMode();
    if (d->cur > 0)
        d->moveTo(d->cur - 1);
    else
        d->bof = true;
}

int TpFIBDataSet::moveBy(int distance) {
    d->requireActive();
    checkBrowseMode();
    int target = d->cur + distance;
    if (distance > 0)
        d->ensureFetched(target);
    target = qBound(0, target, int(d->rows.size()) - 1);
    if (d->rows.empty())
        return 0;
    const int moved = target - d->cur;
    d->moveTo(target);
    if (distance > 0 && moved < distance)
        d->eof = true;
    if (distance < 0 && moved > distance)
        d->bof = true;
    return moved;
}

bool TpFIBDataSet::eof() const {
    return d->eof || d->rows.empty();
}

bool TpFIBDataSet::bof() const {
    return d->bof || d->rows.empty();
}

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

TFIBField &TpFIBDataSet::fieldByName(const QString &name) const {
    if (TFIBField *f = d->fieldNamed(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(name, objectName()));
}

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

void TpFIBDataSet::setUseFieldsRepository(bool on) {
    d->useRepository = on;
}

// ---- editing ----------------------------------------------------------------------------------

bool TpFIBDataSet::readOnly() const {
    return d->readOnly;
}
void TpFIBDataSet::setReadOnly(bool on) {
    d->readOnly = on;
}
TUpdateKinds TpFIBDataSet::allowedUpdateKinds() const {
    return d->allowed;
}
void TpFIBDataSet::setAllowedUpdateKinds(TUpdateKinds kinds) {
    d->allowed = kinds;
}

bool TpFIBDataSet::canInsert() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukInsert) &&
           (!d->insertSQL.trimmed().isEmpty() || !d->au.UpdateTableName.isEmpty());
}

bool TpFIBDataSet::canEdit() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukModify) &&
           (!d->updateSQL.trimmed().isEmpty() ||
            (!d->au.UpdateTableName.isEmpty() && !d->keyFieldNames().isEmpty()));
}

bool TpFIBDataSet::canDelete() const {
    return !d->readOnly && d->allowed.testFlag(TUpdateKind::ukDelete) &&
           (!d->deleteSQL.trimmed().isEmpty() ||
            (!d->au.UpdateTableName.isEmpty() && !d->keyFieldNames().isEmpty()));
}

bool TpFIBDataSet::canModify() const {
    return canInsert() || canEdit() || canDelete();
}

bool TpFIBDataSet::modified() const {
    return isEditing() && d->editModifiedAny;
}

void TpFIBDataSet::edit() {
    d->requireActive();
    if (isEditing())
        return;
    if (d->rows.empty()) {
        insert();
        return;
    }
    if (!canEdit())
        throw EDatabaseError(QStringLiteral("Набор данных %1 нельзя изменять").arg(objectName()));
    if (BeforeEdit)
        BeforeEdit(*this);
    d->editRow = d->cur;
    d->editOrig = d->rows[size_t(d->cur)];
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    d->editModifiedAny = false;
    d->editCalc.clear();
    d->setState(State::Edit);
    d->recalcEdit();
    if (AfterEdit)
        AfterEdit(*this);
}

namespace {

QVariant defaultValue(const TFIBField *f) {
    const QString e = f->defaultExpression().trimmed();
    if (e.isEmpty())
        return QVariant();
    const QString l = e.toLower();
    if (l == QLatin1String("current_date") || l == QLatin1String("today") || l == QLatin1String("date"))
        return QDate::currentDate();
    if (l == QLatin1String("current_timestamp") || l == QLatin1String("now"))
        return QDateTime::currentDateTime();
    if (l == QLatin1String("current_time"))
        return QTime::currentTime();
    if (l == QLatin1String("null"))
        return QVariant();
    QString text = e;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return text;
}

} // namespace

void TpFIBDataSet::insert() {
    d->requireActive();
    checkBrowseMode();
    if (!canInsert())
        throw EDatabaseError(QStringLiteral("В набор данных %1 нельзя добавлять записи").arg(objectName()));
    if (BeforeInsert)
        BeforeInsert(*this);
    const int pos = d->cur < 0 ? 0 : d->cur;
    d->editRow = pos;
    d->editOrig = nullptr;
    d->editValues.assign(size_t(d->layout.count()), QVariant());
    d->editModified.assign(size_t(d->layout.count()), 0);
    d->editModifiedAny = false;
    d->editCalc.clear();
    d->state = State::Insert;
    d->insertRowAt(pos, nullptr);
    const int prev = d->cur;
    d->cur = pos;
    d->eof = d->bof = false;
    try {
        for (TFIBField *f : d->fields)
            if (f->fieldKind() == TFieldKind::fkData && !f->defaultExpression().isEmpty())
                d->setFieldValue(f, defaultValue(f), true);
        d->applyMasterLinks();
        if (d->au.WhenGetGenID == TWhenGetGenID::wgOnNewRecord && !d->au.GeneratorName.isEmpty()) {
            const QStringList keys = d->keyFieldNames();
            if (!keys.isEmpty())
                if (TFIBField *k = d->fieldNamed(keys.first()))
                    d->setFieldValue(k, d->db->genId(d->au.GeneratorName, 1), true);
        }
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        d->state = State::Browse;
        d->removeRowAt(pos);
        d->editRow = -1;
        d->cur = d->rows.empty() ? -1 : qMin(prev, int(d->rows.size()) - 1);
        throw;
    }
    d->editModifiedAny = false;
    d->recalcEdit();
    if (!d->quiet()) {
        emit stateChanged(State::Insert);
        emit currentChanged(d->cur, prev);
    }
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TpFIBDataSet::append() {
    d->requireActive();
    checkBrowseMode();
    fetchAll();
    if (!d->rows.empty() && d->cur != int(d->rows.size()) - 1)
        d->moveTo(int(d->rows.size()) - 1);
    // Insert after the last record.
    const int saved = d->cur;
    d->cur = int(d->rows.size());
    try {
        insert();
    } catch (...) {
        if (d->state != State::Insert)
            d->cur = qMin(saved, int(d->rows.size()) - 1);
        throw;
    }
}

void TpFIBDataSet::post() {
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    const bool inserting = d->state == State::Insert;
    if (BeforePost)
        BeforePost(*this);
    if (!inserting && !d->editModifiedAny) {
        // Nothing assigned: nothing to write.
        d->editRow = -1;
        d->editOrig = nullptr;
        d->setState(State::Browse);
        if (AfterPost)
            AfterPost(*this);
        return;
    }
    // A new key from the generator, when it is still empty.
    if (inserting && !d->au.GeneratorName.isEmpty() && d->au.WhenGetGenID != TWhenGetGenID::wgNever) {
        const QStringList keys = d->keyFieldNames();
        if (!keys.isEmpty())
            if (TFIBField *k = d->fieldNamed(keys.first()); k && k->isNull())
                d->setFieldValue(k, d->db->genId(d->au.GeneratorName, 1), true);
    }
    d->loadComputedColumns();
    QString sql = inserting ? effectiveInsertSQL() : effectiveUpdateSQL();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("У набора данных %1 нет запроса для %2")
                                 .arg(objectName(), inserting ? QStringLiteral("добавления") : QStringLiteral("изменения")));
    sql = d->reduceForModified(sql, inserting);
    TpFIBTransaction *wt = d->writeTransaction();
    if (!sql.isEmpty()) {
        Statement *st = d->writeStatement(sql);
        ITransaction *h = requireTransaction(wt);
        st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, false); });
        const bool out = st->execute(h);
        const unsigned type = st->type();
        if ((type == isc_info_sql_stmt_update || type == isc_info_sql_stmt_delete) && st->affectedRecords() == 0)
            fib::raise(EFIBError(QStringLiteral("Запись не сохранена: её нет в базе данных (возможно, её удалил или "
                                                "изменил другой пользователь). Перечитайте данные."),
                                 {}, 0));
        if (out) {
            // "returning" values go into the record.
            const RowLayout &ol = st->output();
            for (int c = 0; c < ol.count(); ++c)
                if (TFIBField *f = d->fieldNamed(ol.col(c).name); f && f->fieldKind() == TFieldKind::fkData) {
                    const ValueRef r = ol.refMessage(st->outBuffer(), c);
                    QVariant v = decodeValue(ol.col(c), r, d->cs);
                    if (ol.col(c).sqlType == kSqlBlob && !r.null)
                        v = QVariant::fromValue(BlobRef{blobIdOf(r)});
                    const size_t col = size_t(d->colOf[size_t(f->index())]);
                    d->editValues[col] = v;
                    d->editModified[col] = 1;
                }
        }
    }
    if (d->autoCommit && wt)
        wt->commitRetaining();
    // The record as stored: re-read by the refresh statement when there is one.
    const uint8_t *fresh = nullptr;
    QString refreshError;
    const QString rsql = effectiveRefreshSQL();
    if (!rsql.trimmed().isEmpty()) {
        try {
            Statement *st = d->writeStatement(rsql);
            ITransaction *h = requireTransaction(wt);
            st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, true); });
            IResultSet *rs = st->openCursor(h);
            Status status;
            const int rc = rs->fetchNext(&status, st->outBuffer());
            if (status.failed()) {
                rs->release();
                throwStatus(status.get(), st->connection(), rsql);
            }
            if (rc == IStatus::RESULT_OK)
                fresh = d->packEdit(&st->output(), st->outBuffer());
            rs->close(&status);
            if (status.failed())
                rs->release();
        } catch (const std::exception &e) {
            refreshError = QString::fromUtf8(e.what());
        }
    }
    if (!fresh)
        fresh = d->packEdit(nullptr, nullptr);
    const uint8_t *old = d->rows[size_t(d->editRow)];
    const int row = d->editRow;
    d->rows[size_t(row)] = fresh;
    if (inserting) {
        if (d->viewActive()) {
            // Keep the new record next to its neighbour in select order.
            const uint8_t *before = row > 0 ? d->rows[size_t(row - 1)] : nullptr;
            auto it = before ? std::find(d->base.begin(), d->base.end(), before) : d->base.begin();
            if (it != d->base.end() && before)
                ++it;
            d->base.insert(it, fresh);
        }
    } else {
        for (auto &r : d->base)
            if (r == old) {
                r = fresh;
                break;
            }
        d->calcCache.erase(old);
    }
    d->editRow = -1;
    d->editOrig = nullptr;
    d->editValues.clear();
    d->editModified.clear();
    d->editCalc.clear();
    d->editModifiedAny = false;
    d->setState(State::Browse);
    if (!d->quiet())
        emit recordChanged(row);
    if (AfterPost)
        AfterPost(*this);
    if (!refreshError.isEmpty())
        throw EDatabaseError(QStringLiteral("Запись сохранена, но не перечитана: ") + refreshError);
}

void TpFIBDataSet::cancel() {
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = d->state == State::Insert;
    const int row = d->editRow;
    d->editRow = -1;
    d->editOrig = nullptr;
    d->editValues.clear();
    d->editModified.clear();
    d->editCalc.clear();
    d->editModifiedAny = false;
    d->state = State::Browse;
    if (inserting) {
        d->removeRowAt(row);
        const int prev = d->cur;
        d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
        d->eof = d->bof = d->rows.empty();
        if (!d->quiet()) {
            emit stateChanged(State::Browse);
            emit currentChanged(d->cur, prev);
        }
    } else {
        if (!d->quiet()) {
            emit stateChanged(State::Browse);
            emit recordChanged(row);
        }
    }
    if (AfterCancel)
        AfterCancel(*this);
    if (inserting && AfterScroll)
        AfterScroll(*this);
}

void TpFIBDataSet::deleteRecord() {
    d->requireActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    if (d->rows.empty() || d->cur < 0)
        throw EDatabaseError(QStringLiteral("Нет записи для удаления"));
    if (!canDelete())
        throw EDatabaseError(QStringLiteral("Из набора данных %1 нельзя удалять записи").arg(objectName()));
    if (BeforeDelete)
        BeforeDelete(*this);
    const QString sql = effectiveDeleteSQL();
    TpFIBTransaction *wt = d->writeTransaction();
    Statement *st = d->writeStatement(sql);
    ITransaction *h = requireTransaction(wt);
    st->bind(h, [this](const QString &name, bool &found) { return d->writeParam(name, found, false); });
    st->execute(h);
    if ((st->type() == isc_info_sql_stmt_delete || st->type() == isc_info_sql_stmt_update) &&
        st->affectedRecords() == 0)
        fib::raise(EFIBError(QStringLiteral("Запись не удалена: её нет в базе данных (возможно, её удалил или "
                                            "изменил другой пользователь). Перечитайте данные."),
                             {}, 0));
    if (d->autoCommit && wt)
        wt->commitRetaining();
    const int row = d->cur;
    d->removeRowAt(row);
    const int prev = d->cur;
    d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
    if (d->cur == int(d->rows.size()) - 1 && d->cursor) {
        d->fetchRows(d->fetchBlock > 0 ? d->fetchBlock : 1, true);
        d->cur = d->rows.empty() ? -1 : qMin(row, int(d->rows.size()) - 1);
    }
    d->eof = d->bof = d->rows.empty();
    if (!d->quiet())
        emit currentChanged(d->cur, prev == row ? -1 : prev);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TpFIBDataSet::checkBrowseMode() {
    if (d->state == State::Edit || d->state == State::Insert) {
        if (d->editModifiedAny)
            post();
        else
            cancel();
    }
}

void TpFIBDataSet::cloneRecord(const QString &except) {
    d->requireActive();
    checkBrowseMode();
    if (d->cur < 0)
        throw EDatabaseError(QStringLiteral("Нет записи для копирования"));
    const QStringList skip = fib::splitFieldNames(except);
    std::vector<QVariant> values;
    const uint8_t *src = d->rows[size_t(d->cur)];
    for (int c = 0; c < d->layout.count(); ++c)
        values.push_back(d->layout.col(c).sqlType == kSqlBlob ? d->blobRefValue(DataSetPrivate::Rec{src, false, true}, c)
                                                                : d->rawColumnValue(src, c));
    insert();
    for (TFIBField *f : d->fields) {
        if (f->fieldKind() != TFieldKind::fkData || skip.contains(f->fieldName(), Qt::CaseInsensitive))
            continue;
        const size_t c = size_t(d->colOf[size_t(f->index())]);
        const QVariant &v = values[c];
        if (v.metaType() == QMetaType::fromType<BlobRef>()) {
            d->editValues[c] = v;
            d->editModified[c] = 1;
        } else {
            d->setFieldValue(f, v, true);
        }
    }
    d->editModifiedAny = true;
    d->recalcEdit();
    if (!d->quiet())
        emit recordChanged(d->editRow);
}

// ---- searching --------------------------------------------------------------------------------

namespace {

bool matches(const QVariant &have, const QVariant &want, TLocateOptions options) {
    const bool hn = have.isNull() || !have.isValid(), wn = want.isNull() || !want.isValid();
    if (hn || wn)
        return hn && wn;
    if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
        const QString h = have.toString(), w = want.toString();
        const Qt::CaseSensitivity cs =
            options.testFlag(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(TLocateOption::loPartialKey))
            return h.startsWith(w, cs);
        if (have.typeId() == QMetaType::QString && want.typeId() == QMetaType::QString)
            return h.compare(w, cs) == 0;
    }
    if (have.typeId() == QMetaType::QDateTime && want.typeId() == QMetaType::QDate)
        return have.toDateTime().date() == want.toDate() && have.toDateTime().time() == QTime(0, 0);
    if (have == want)
        return true;
    const QPartialOrdering o = QVariant::compare(have, want);
    return o == QPartialOrdering::Equivalent;
}

} // namespace

int TpFIBDataSet::findRow(const QString &keyFields, const QVariantList &values, TLocateOptions options) {
    d->requireActive();
    const QStringList keys = fib::splitFieldNames(keyFields);
    if (keys.size() != values.size())
        throw EDatabaseError(QStringLiteral("Число полей поиска и значений не совпадает"));
    std::vector<TFIBField *> fs;
    for (const QString &k : keys) {
        TFIBField *f = d->fieldNamed(k);
        if (!f)
            throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(k, objectName()));
        fs.push_back(f);
    }
    int row = 0;
    for (;;) {
        for (; row < int(d->rows.size()); ++row) {
            if (!d->rows[size_t(row)] && row != d->editRow)
                continue;
            DataSetPrivate::ActiveGuard g(d.get(), row);
            bool ok = true;
            for (size_t k = 0; k < fs.size() && ok; ++k)
                ok = matches(fs[k]->value(), values[int(k)], options);
            if (ok)
                return row;
        }
        if (!d->cursor || d->fetchRows(d->fetchBlock > 0 ? d->fetchBlock : 1000, true) == 0) {
            if (!d->cursor)
                break;
        }
    }
    return -1;
}

bool TpFIBDataSet::locate(const QString &keyFields, const QVariantList &values, TLocateOptions options) {
    d->requireActive();
    checkBrowseMode();
    const int row = findRow(keyFields, values, options);
    if (row < 0)
        return false;
    d->moveTo(row);
    return true;
}

QVariant TpFIBDataSet::lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) {
    if (!active())
        return QVariant();
    const int row = findRow(keyFields, values);
    if (row < 0)
        return QVariant();
    const QStringList results = fib::splitFieldNames(resultField);
    DataSetPrivate::ActiveGuard g(d.get(), row);
    if (results.size() == 1)
        return fieldByName(results.first()).value();
    QVariantList out;
    for (const QString &r : results)
        out << fieldByName(r).value();
    return out;
}

bool TpFIBDataSet::filtered() const {
    return d->filtered;
}

void TpFIBDataSet::setFiltered(bool on) {
    if (d->filtered == on)
        return;
    if (active())
        checkBrowseMode();
    if (on && active() && d->base.empty() && d->sortFields.isEmpty())
        d->base = d->rows;
    d->filtered = on;
    if (active())
        d->rebuildView();
}

void TpFIBDataSet::setFilterPredicate(TFilterRecordEvent predicate) {
    d->predicate = std::move(predicate);
    if (active() && d->filtered)
        refilter();
}

void TpFIBDataSet::refilter() {
    if (!active() || !d->filtered)
        return;
    checkBrowseMode();
    d->rebuildView();
}

void TpFIBDataSet::sortBy(const QList<TFIBSortField> &fields) {
    if (!active()) {
        d->sortFields = fields;
        return;
    }
    checkBrowseMode();
    for (const TFIBSortField &s : fields)
        if (!d->fieldNamed(s.fieldName))
            throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено в наборе данных %2").arg(s.fieldName, objectName()));
    fetchAll();
    if (!fields.isEmpty() && d->base.empty() && !d->viewActive())
        d->base = d->rows;
    d->sortFields = fields;
    d->rebuildView();
}

QList<TFIBSortField> TpFIBDataSet::sortFields() const {
    return d->sortFields;
}

void TpFIBDataSet::disableControls() {
    if (d->disableCount++ == 0) {
        d->pendingReset = false;
        emit aboutToReset();
    }
}

void TpFIBDataSet::enableControls() {
    if (d->disableCount == 0)
        return;
    if (--d->disableCount == 0) {
        d->pendingReset = false;
        emit dataReset();
        emit stateChanged(d->state);
        emit currentChanged(d->cur, -1);
    }
}

bool TpFIBDataSet::controlsDisabled() const {
    return d->disableCount > 0;
}

int TpFIBDataSet::tag() const {
    return d->tag;
}

void TpFIBDataSet::setTag(int tag) {
    d->tag = tag;
}
