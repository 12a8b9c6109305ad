/*
 * Implements grid columns and the grid's column collection. Each TColumnEh has its grid as its
 * QObject parent and finds its dataset field by name, caching the result against the grid's field
 * epoch. From the field, its pick and key lists and its own settings it derives width, alignment,
 * read-only state, display text and drop-down behaviour. TDBGridColumnsEh works on two grid
 * vectors: m_columns owns the columns and sets their logical index, and m_order lists logical
 * indexes in display order. Each structural change runs between the model's
 * beginColumns/endColumns, then calls onDataReset and emits columnsChanged.
 */
#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Turns CR LF and lone CR into LF before splitting, so "a\r\nb\r\n" and "a\nb" both give
// ["a","b"]. A final line break would add an empty last element, which is dropped, so empty text
// gives an empty list and PickListText output splits back into the same lines.
QStringList splitLines(const QString &text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Columns

TColumnEh::TColumnEh(TDBGridEh *grid, const QString &fieldName) : QObject(grid), m_grid(grid), m_fieldName(fieldName) {
    setObjectName(fieldName);
    // Every column starts with one footer row; footerAt adds more on demand.
    m_footers.resize(1);
}

TColumnEh::~TColumnEh() = default;

void TColumnEh::SetFieldName(const QString &name) {
    m_fieldName = name;
    m_fieldEpoch = 0;
    setObjectName(name);
    m_grid->viewport()->update();
}

// The name lookup runs again only when the grid's m_fieldEpoch differs from the stored one, so
// repeated calls during painting skip the search. A cached field whose index() is negative is
// reported as no field.
TFIBField *TColumnEh::Field() const {
    if (m_fieldEpoch != m_grid->m_fieldEpoch) {
        TpFIBDataSet *ds = m_grid->DataSet();
        m_fieldCache = ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
        m_fieldEpoch = m_grid->m_fieldEpoch;
    }
    return (m_fieldCache && m_fieldCache->index() >= 0) ? m_fieldCache : nullptr;
}

// The display position is where this column's logical index sits in m_order; if it is not there,
// the result equals m_order's size.
int TColumnEh::Index() const {
    const int l = m_grid->logicalOf(this);
    const auto &o = m_grid->m_order;
    return int(std::find(o.begin(), o.end(), l) - o.begin());
}

// The column must be in m_order. Clamping happens after the erase, so any index past the end puts
// the column last: order [0,1,2] with column 0 moved to 5 gives [1,2] and then [1,2,0].
void TColumnEh::SetIndex(int index) {
    auto &o = m_grid->m_order;
    const int l = m_grid->logicalOf(this);
    o.erase(std::find(o.begin(), o.end(), l));
    index = std::clamp(index, 0, int(o.size()));
    o.insert(o.begin() + index, l);
    m_grid->syncColumnSections();
    emit m_grid->columnsChanged();
}

// Precedence is own caption, then the field's display label, then the bare field name.
QString TColumnEh::TitleCaption() const {
    if (!m_title.Caption.isEmpty())
        return m_title.Caption;
    TpFIBDataSet *ds = m_grid->DataSet();
    if (ds && !m_fieldName.isEmpty())
        if (TFIBField *f = ds->findField(m_fieldName))
            return f->displayLabel();
    return m_fieldName;
}

// "Group|Sub|Name" gives three levels; the last is the column's own caption and the earlier ones
// are group titles.
QStringList TColumnEh::TitleLevels() const {
    return TitleCaption().split(QLatin1Char('|'));
}

// Negative rows map to row 0 and rows past the end grow the vector. A returned reference can be
// invalidated by a later call that resizes.
TColumnFooterEh &TColumnEh::footerAt(int row) {
    if (row < 0)
        row = 0;
    if (size_t(row) >= m_footers.size())
        m_footers.resize(size_t(row) + 1);
    return m_footers[size_t(row)];
}

// A width of zero or more is used as set; a negative width asks for an estimate in digit widths.
// Example: a 40-character string field is clamped to 24 digits, so with 7-pixel digits 7*24+10 =
// 178, then raised to the last title level plus 22 pixels (at most 160). MaxWidth is applied after
// MinWidth, so it wins when they conflict.
int TColumnEh::Width() const {
    if (m_width >= 0)
        return m_width;
    // A width from the field: its text length, at least the title's.
    const QFontMetrics fm(m_grid->font());
    int chars = 10;
    if (TFIBField *f = Field()) {
        switch (f->dataType()) {
        case TFieldType::ftString:
        case TFieldType::ftFixedChar: chars = std::clamp(f->size(), 3, 24); break;
        case TFieldType::ftBoolean: chars = 3; break;
        case TFieldType::ftSmallint: chars = 5; break;
        case TFieldType::ftDate: chars = 10; break;
        case TFieldType::ftDateTime: chars = 16; break;
        case TFieldType::ftMemo: chars = 24; break;
        default: chars = 10;
        }
    }
    // A column that shows pick texts is as wide as its longest one.
    for (const QString &p : m_pickList)
        chars = std::max(chars, std::min(int(p.size()) + 1, 24));
    int w = fm.horizontalAdvance(QLatin1Char('0')) * chars + 10;
    const QStringList lv = TitleLevels();
    w = std::max(w, std::min(fm.horizontalAdvance(lv.isEmpty() ? QString() : lv.last()) + 22, 160));
    if (MinWidth > 0)
        w = std::max(w, MinWidth);
    if (MaxWidth > 0)
        w = std::min(w, MaxWidth);
    return w;
}

namespace {

// Given widths were made for an 8-point Tahoma at 96 dpi, whose digits are 6 pixels wide.
constexpr double kDesignDigitWidth = 6.0;

} // namespace

// Scales design widths to the current font and never shrinks them: a 9-pixel digit gives 9/6 =
// 1.5, and a 5-pixel digit gives 1.
double DesignWidthScale(const QFont &font) {
    return std::max(1.0, QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) / kDesignDigitWidth);
}

// A user-sized width comes back unchanged. A set width is scaled by DesignWidthScale (60 becomes
// 90 at scale 1.5). An estimated width is already measured in the grid font and is not scaled. The
// result is then at least the longest title word plus 12 and the measured content width. MaxWidth
// limits only estimated widths, and never below that title word.
int TColumnEh::ShownWidth() const {
    const int w = Width();
    if (m_widthByUser)
        return w;
    const QFontMetrics fm(m_grid->font());
    int shown = w;
    if (m_width >= 0) {
        shown = int(std::lround(w * DesignWidthScale(m_grid->font())));
    }
    // The longest word of the column's own title level: titles wrap between words, never inside one.
    const QStringList lv = TitleLevels();
    int title = 0;
    for (const QString &word : (lv.isEmpty() ? QString() : lv.last()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        title = std::max(title, fm.horizontalAdvance(word) + 12);
    shown = std::max({shown, title, m_contentWidth});
    if (MaxWidth > 0 && m_width < 0)
        shown = std::min(shown, std::max(MaxWidth, title));
    return shown;
}

void TColumnEh::SetWidth(int w) {
    // A negative request is stored as 0, so SetWidth always leaves an explicit width. Clearing the
    // user flag makes ShownWidth scale the value again.
    m_width = std::max(0, w);
    m_widthByUser = false;
    m_grid->syncColumnSections();
}

void TColumnEh::SetVisible(bool v) {
    // Returning early when nothing changed avoids resyncing sections and emitting columnsChanged.
    if (m_visible == v)
        return;
    m_visible = v;
    m_grid->syncColumnSections();
    emit m_grid->columnsChanged();
}

// A lookup column is editable only when it has key fields and a lookup dataset and every key field
// exists in the dataset and is writable; any other field follows its own readOnly flag. Grid,
// column, calculated-field and dataset read-only states win first.
bool TColumnEh::IsReadOnly() const {
    if (m_readOnly || m_grid->ReadOnly() || !m_grid->AllowEdit)
        return true;
    TFIBField *f = Field();
    if (!f || f->fieldKind() == TFieldKind::fkCalculated)
        return true;
    TpFIBDataSet *ds = m_grid->DataSet();
    if (ds && ds->readOnly())
        return true;
    if (f->fieldKind() == TFieldKind::fkLookup) {
        // A lookup column edits the key fields behind it.
        const QStringList keys = fib::splitFieldNames(f->keyFields());
        if (keys.isEmpty() || !f->lookupDataSet())
            return true;
        for (const QString &k : keys) {
            TFIBField *kf = ds->findField(k);
            if (!kf || kf->readOnly())
                return true;
        }
        return false;
    }
    return f->readOnly();
}

// An explicit alignment wins; the field's alignment is masked to its horizontal bits so vertical
// flags never reach the cell.
Qt::Alignment TColumnEh::Alignment() const {
    if (m_alignmentSet)
        return m_alignment;
    if (!m_keyList.isEmpty())
        return Qt::AlignLeft;  // pick texts read as text, whatever the stored key's type
    if (TFIBField *f = Field())
        return Qt::Alignment(f->alignment()) & Qt::AlignHorizontal_Mask;
    return Qt::AlignLeft;
}

QString TColumnEh::EditMask() const {
    if (!m_editMask.isEmpty())
        return m_editMask;
    TFIBField *f = Field();
    return f ? f->editMask() : QString();
}

// Forced check boxes still need a bound field. A boolean field shows a check box by default, but a
// pick list replaces it with texts.
bool TColumnEh::ShowsCheckbox() const {
    TFIBField *f = Field();
    if (!f)
        return false;
    if (m_checkboxes)
        return true;
    return f->dataType() == TFieldType::ftBoolean && m_pickList.isEmpty();
}

void TColumnEh::SetCheckboxes(bool on) {
    if (m_checkboxes == on)
        return;
    m_checkboxes = on;
    // The second argument is true here because check-box mode itself changed; the list setters
    // pass false.
    m_grid->columnKindChanged(this, true);
}

void TColumnEh::SetPickListText(const QString &text) {
    QStringList lines = splitLines(text);
    // Lines are compared after normalisation, so the same lines with different line breaks change
    // nothing and raise no refresh.
    if (lines == m_pickList)
        return;
    m_pickList = std::move(lines);
    m_grid->columnKindChanged(this, false);
}

void TColumnEh::SetKeyListText(const QString &text) {
    QStringList lines = splitLines(text);
    if (lines == m_keyList)
        return;
    m_keyList = std::move(lines);
    m_grid->columnKindChanged(this, false);
}

void TColumnEh::SetKind(bool checkboxes, const QString &keyListText, const QString &pickListText) {
    QStringList keys = splitLines(keyListText), picks = splitLines(pickListText);
    if (checkboxes == m_checkboxes && keys == m_keyList && picks == m_pickList)
        return;
    // Only a change of check-box mode is reported as a switch, even when the lists change too.
    const bool switched = checkboxes != m_checkboxes;
    m_checkboxes = checkboxes;
    m_keyList = std::move(keys);
    m_pickList = std::move(picks);
    m_grid->columnKindChanged(this, switched);
}

// Every line, the last included, ends in CR LF; an empty list gives an empty string.
QString TColumnEh::PickListText() const {
    QString s;
    for (const QString &l : m_pickList)
        s += l + QStringLiteral("\r\n");
    return s;
}

QString TColumnEh::KeyListText() const {
    QString s;
    for (const QString &l : m_keyList)
        s += l + QStringLiteral("\r\n");
    return s;
}

QString TColumnEh::PickTextOf(const QVariant &value) const {
    if (value.isNull())
        return {};
    QString key;
    if (value.typeId() == QMetaType::Double)
        key = QString::number(value.toDouble(), 'g', 15);
    else if (value.typeId() == QMetaType::Bool)
        key = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    else
        key = value.toString();
    if (m_keyList.isEmpty())
        return key;
    const int pos = int(m_keyList.indexOf(key));
    if (pos >= 0)
        return m_pickList.value(pos);
    // A key that differs only in form (" 1" for 1): compare as numbers.
    bool ok = false;
    const double num = key.toDouble(&ok);
    if (ok)
        for (int i = 0; i < m_keyList.size(); ++i) {
            bool ok2 = false;
            if (m_keyList.at(i).trimmed().toDouble(&ok2) == num && ok2)
                return m_pickList.value(i);
        }
    return {};
}

// Example: a 200x100 image in a 50x50 cell gives ratios 4 and 2, so s = 4 and a 50x25 rectangle. A
// 20x10 image gives s = 0.4 and is scaled up to the same 50x25. The rectangle sits at the cell's
// top-left, and std::min absorbs rounding overshoot.
QRect TColumnEh::BlobImageRect(const QSize &imageSize, const QRect &cell) {
    if (imageSize.isEmpty() || cell.isEmpty())
        return {};
    // One scale for both sides, the larger of the two ratios: the picture fills the cell in one
    // dimension and fits in the other.
    const double s = std::max(double(imageSize.width()) / cell.width(), double(imageSize.height()) / cell.height());
    const int w = int(std::lround(imageSize.width() / s));
    const int h = int(std::lround(imageSize.height() / s));
    return QRect(cell.left(), cell.top(), std::min(w, cell.width()), std::min(h, cell.height()));
}

bool TColumnEh::IsMemo() const {
    TFIBField *f = Field();
    return f && f->dataType() == TFieldType::ftMemo;
}

bool TColumnEh::IsLookup() const {
    TFIBField *f = Field();
    return f && f->fieldKind() == TFieldKind::fkLookup;
}

// The order of checks matters: a check box beats any button style. None, ellipsis and up-down
// styles never drop down and an explicit drop-down always does. Any other style drops down when
// there is something to show.
bool TColumnEh::HasDropDown() const {
    if (ShowsCheckbox())
        return false;  // a check box is toggled, never dropped down, whatever lists it keeps
    if (ButtonStyle == TColumnButtonStyleEh::cbsNone || ButtonStyle == TColumnButtonStyleEh::cbsEllipsis ||
        ButtonStyle == TColumnButtonStyleEh::cbsUpDown)
        return false;
    if (ButtonStyle == TColumnButtonStyleEh::cbsDropDown)
        return true;
    return !m_pickList.isEmpty() || !m_keyList.isEmpty() || IsLookup() || OnEditButtonDown != nullptr ||
           (MRUList.Active && !MRUList.Items.isEmpty());
}

// Example with Limit 3: [b,c,d] plus "c" gives [c,b,d], so an existing entry moves to the front
// instead of appearing twice. Blank values and a Limit of zero or less change nothing.
void TMRUListEh::Add(const QString &value) {
    const QString v = value.trimmed();
    if (v.isEmpty() || Limit <= 0)
        return;
    Items.removeAll(v);
    Items.prepend(v);
    while (Items.size() > Limit)
        Items.removeLast();
}

// Without a field or dataset, or for a row outside 0..recordCount-1, the result is an invalid
// QVariant.
QVariant TColumnEh::Value(int row) const {
    TFIBField *f = Field();
    TpFIBDataSet *ds = m_grid->DataSet();
    if (!f || !ds || row < 0 || row >= ds->recordCount())
        return {};
    return ds->value(row, f->index());
}

// Precedence: key list gives pick text; memo gives the full text when DrawMemoText is on,
// otherwise "(MEMO)" for a non-null value. A display format applies only to numeric, date and
// date-time fields; other types with a format fall through to the dataset's display text.
QString TColumnEh::DisplayText(int row) const {
    TFIBField *f = Field();
    TpFIBDataSet *ds = m_grid->DataSet();
    if (!f || !ds || row < 0 || row >= ds->recordCount())
        return {};
    if (!m_keyList.isEmpty())
        return PickTextOf(ds->value(row, f->index()));
    if (f->dataType() == TFieldType::ftMemo) {
        if (m_grid->DrawMemoText)
            return ds->value(row, f->index()).toString();
        return ds->isNull(row, f->index()) ? QString() : QStringLiteral("(MEMO)");
    }
    if (!m_displayFormat.isEmpty()) {
        const QVariant v = ds->value(row, f->index());
        if (v.isNull())
            return {};
        if (f->isNumeric())
            return fib::formatFloat(m_displayFormat, v.toDouble());
        if (f->dataType() == TFieldType::ftDate)
            return fib::formatDate(m_displayFormat, v.toDate());
        if (f->dataType() == TFieldType::ftDateTime)
            return fib::formatDateTime(m_displayFormat, v.toDateTime());
    }
    return ds->displayText(row, f->index());
}

// ---------------------------------------------------------------------------------------------
// Column collection

TColumnEh *TDBGridColumnsEh::Add(const QString &fieldName) {
    auto *m = m_grid->m_model;
    m->beginColumns();
    auto col = std::make_unique<TColumnEh>(m_grid, fieldName);
    col->Title().TitleButton = m_grid->ColumnDefTitleButton;
    TColumnEh *raw = col.get();
    m_grid->m_columns.push_back(std::move(col));
    m_grid->m_order.push_back(int(m_grid->m_columns.size()) - 1);
    m->endColumns();
    m_grid->onDataReset();
    emit m_grid->columnsChanged();
    return raw;
}

int TDBGridColumnsEh::Count() const {
    return int(m_grid->m_columns.size());
}

// Indexes are display positions and are mapped to storage through m_order; out-of-range indexes
// give null.
TColumnEh *TDBGridColumnsEh::Items(int index) const {
    if (index < 0 || size_t(index) >= m_grid->m_order.size())
        return nullptr;
    return m_grid->m_columns[size_t(m_grid->m_order[size_t(index)])].get();
}

// Names match case-insensitively, and the first match in storage (creation) order wins, not in
// display order.
TColumnEh *TDBGridColumnsEh::FindColumnByName(const QString &fieldName) const {
    for (auto &c : m_grid->m_columns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

TColumnEh *TDBGridColumnsEh::ColumnByName(const QString &fieldName) const {
    if (TColumnEh *c = FindColumnByName(fieldName))
        return c;
    throw std::runtime_error(QStringLiteral("%1: нет колонки %2").arg(m_grid->objectName(), fieldName).toStdString());
}

void TDBGridColumnsEh::Clear() {
    m_grid->m_model->beginColumns();
    m_grid->m_columns.clear();
    m_grid->m_order.clear();
    m_grid->m_model->endColumns();
    m_grid->onDataReset();
    emit m_grid->columnsChanged();
}

// Storage entries after l move down one place, so order entries above l are decremented to keep
// pointing at the same columns. Example: order [2,0,1], delete logical 0: [2,1] becomes [1,0]. The
// column object is destroyed, so the caller's pointer must not be used afterwards.
void TDBGridColumnsEh::Delete(TColumnEh *column) {
    const int l = m_grid->logicalOf(column);
    if (l < 0)
        return;
    m_grid->m_model->beginColumns();
    m_grid->m_columns.erase(m_grid->m_columns.begin() + l);
    auto &o = m_grid->m_order;
    o.erase(std::find(o.begin(), o.end(), l));
    for (int &x : o)
        if (x > l)
            --x;
    m_grid->m_model->endColumns();
    m_grid->onDataReset();
    emit m_grid->columnsChanged();
}

// Replaces all columns with one per visible field, in the dataset's field order; without a dataset
// the grid is left with no columns.
void TDBGridColumnsEh::AddAllColumns() {
    TpFIBDataSet *ds = m_grid->DataSet();
    m_grid->m_model->beginColumns();
    m_grid->m_columns.clear();
    m_grid->m_order.clear();
    if (ds)
        for (int i = 0; i < ds->fieldCount(); ++i) {
            TFIBField *f = ds->field(i);
            if (!f->visible())
                continue;
            auto col = std::make_unique<TColumnEh>(m_grid, f->fieldName());
            col->Title().TitleButton = m_grid->ColumnDefTitleButton;
            m_grid->m_columns.push_back(std::move(col));
            m_grid->m_order.push_back(int(m_grid->m_columns.size()) - 1);
        }
    m_grid->m_model->endColumns();
    m_grid->onDataReset();
    emit m_grid->columnsChanged();
}

// The list is in display order because it goes through Items.
QList<TColumnEh *> TDBGridColumnsEh::toList() const {
    QList<TColumnEh *> l;
    for (int i = 0; i < Count(); ++i)
        l << Items(i);
    return l;
}

QWidget *TRowDetailPanelEh::Control() const {
    return m_control;
}

bool TRowDetailPanelEh::Visible() const {
    return m_visible;
}
