#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "DataSource.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"
#include "regini.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

QStringList splitLines(const QString &text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TDBGridEhCenter *&installedCenter() {
    static TDBGridEhCenter defaultCenter;
    static TDBGridEhCenter *center = &defaultCenter;
    return center;
}

TDBGridEhCenter *defaultCenter() {
    static TDBGridEhCenter c;
    return &c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Centre

void TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TDBGridEh *, QMenu *&) {}

TDBGridEhCenter *SetDBGridEhCenter(TDBGridEhCenter *center) {
    TDBGridEhCenter *prev = installedCenter();
    installedCenter() = center ? center : defaultCenter();
    return prev;
}

TDBGridEhCenter *DBGridEhCenter() {
    return installedCenter();
}

TDBGridEh *GridOfControl(QObject *control) {
    for (QObject *o = control; o; o = o->parent())
        if (auto *g = qobject_cast<TDBGridEh *>(o))
            return g;
    return nullptr;
}

QVariant TCellParamsEh::value(const QString &fieldName) const {
    return grid ? grid->FieldValue(Row, fieldName) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// Columns

TColumnEh::TColumnEh(TDBGridEh *grid, const QString &fieldName) : QObject(grid), m_grid(grid), m_fieldName(fieldName) {
    setObjectName(fieldName);
    m_footers.resize(1);
}

TColumnEh::~TColumnEh() = default;

void TColumnEh::SetFieldName(const QString &name) {
    m_fieldName = name;
    m_fieldEpoch = 0;
    setObjectName(name);
    m_grid->viewport()->update();
}

TFIBField *TColumnEh::Field() const {
    if (m_fieldEpoch != m_grid->m_fieldEpoch) {
        TpFIBDataSet *ds = m_grid->DataSet();
        m_fieldCache = ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
        m_fieldEpoch = m_grid->m_fieldEpoch;
    }
    return (m_fieldCache && m_fieldCache->index() >= 0) ? m_fieldCache : nullptr;
}

int TColumnEh::Index() const {
    const int l = m_grid->logicalOf(this);
    const auto &o = m_grid->m_order;
    return int(std::find(o.begin(), o.end(), l) - o.begin());
}

void TColumnEh::SetIndex(int index) {
    auto &o = m_grid->m_order;
    const int l = m_grid->logicalOf(this);
    o.erase(std::find(o.begin(), o.end(), l));
    index = std::clamp(index, 0, int(o.size()));
    o.insert(o.begin() + index, l);
    m_grid->syncColumnSections();
    emit m_grid->columnsChanged();
}

QString TColumnEh::TitleCaption() const {
    if (!m_title.Caption.isEmpty())
        return m_title.Caption;
    TpFIBDataSet *ds = m_grid->DataSet();
    if (ds && !m_fieldName.isEmpty())
        if (TFIBField *f = ds->findField(m_fieldName))
            return f->displayLabel();
    return m_fieldName;
}

QStringList TColumnEh::TitleLevels() const {
    return TitleCaption().split(QLatin1Char('|'));
}

TColumnFooterEh &TColumnEh::footerAt(int row) {
    if (row < 0)
        row = 0;
    if (size_t(row) >= m_footers.size())
        m_footers.resize(size_t(row) + 1);
    return m_footers[size_t(row)];
}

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

void TColumnEh::SetWidth(int w) {
    m_width = std::max(0, w);
    m_grid->syncColumnSections();
}

void TColumnEh::SetVisible(bool v) {
    if (m_visible == v)
        return;
    m_visible = v;
    m_grid->syncColumnSections();
    emit m_grid->columnsChanged();
}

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

bool TColumnEh::ShowsCheckbox() const {
    TFIBField *f = Field();
    if (!f)
        return false;
    if (m_checkboxes)
        return true;
    return f->dataType() == TFieldType::ftBoolean && m_pickList.isEmpty();
}

void TColumnEh::SetPickListText(const QString &text) {
    m_pickList = splitLines(text);
}

void TColumnEh::SetKeyListText(const QString &text) {
    m_keyList = splitLines(text);
}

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

bool TColumnEh::IsMemo() const {
    TFIBField *f = Field();
    return f && f->dataType() == TFieldType::ftMemo;
}

bool TColumnEh::IsLookup() const {
    TFIBField *f = Field();
    return f && f->fieldKind() == TFieldKind::fkLookup;
}

bool TColumnEh::HasDropDown() const {
    if (ButtonStyle == TColumnButtonStyleEh::cbsNone || ButtonStyle == TColumnButtonStyleEh::cbsEllipsis ||
        ButtonStyle == TColumnButtonStyleEh::cbsUpDown)
        return false;
    if (ButtonStyle == TColumnButtonStyleEh::cbsDropDown)
        return true;
    return !m_pickList.isEmpty() || !m_keyList.isEmpty() || IsLookup() || OnEditButtonDown != nullptr;
}

QVariant TColumnEh::Value(int row) const {
    TFIBField *f = Field();
    TpFIBDataSet *ds = m_grid->DataSet();
    if (!f || !ds || row < 0 || row >= ds->recordCount())
        return {};
    return ds->value(row, f->index());
}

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

TColumnEh *TDBGridColumnsEh::Items(int index) const {
    if (index < 0 || size_t(index) >= m_grid->m_order.size())
        return nullptr;
    return m_grid->m_columns[size_t(m_grid->m_order[size_t(index)])].get();
}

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

// ---------------------------------------------------------------------------------------------
// Grid

TDBGridEh::TDBGridEh(QWidget *parent) : QTableView(parent) {
    m_model = new TDBGridEhModel(this);
    m_header = new TDBGridEhHeader(this, this);
    setHorizontalHeader(m_header);
    setVerticalHeader(new TDBGridEhIndicator(this));
    setModel(m_model);
    m_delegate = new TDBGridEhDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(8);
    FooterFont = font();

    m_footer = new TDBGridEhFooter(this);
    m_footer->hide();
    m_search = new TDBGridEhSearchPanel(this);
    m_search->hide();
    m_indicatorButton = new QToolButton(this);
    m_indicatorButton->setObjectName(QStringLiteral("IndicatorTitleButton"));
    m_indicatorButton->setAutoRaise(true);
    m_indicatorButton->setAutoFillBackground(true);
    m_indicatorButton->setBackgroundRole(QPalette::Button);
    m_indicatorButton->setText(QStringLiteral("▾"));
    m_indicatorButton->setToolTip(QStringLiteral("Меню"));
    connect(m_indicatorButton, &QToolButton::clicked, this, [this] { ShowIndicatorTitleMenu(); });

    auto *rd = new QWidget(this);
    rd->setObjectName(QStringLiteral("RowDetailData"));
    rd->setAutoFillBackground(true);
    rd->hide();
    m_rowDetail.m_control = rd;
    auto *sizer = new QWidget(rd);
    sizer->setObjectName(QStringLiteral("RowDetailSizer"));
    sizer->setCursor(Qt::SizeVerCursor);
    sizer->installEventFilter(this);
    sizer->hide();

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { onDataReset(); });
    connect(m_model, &TDBGridEhModel::rowsChangedByDataSet, this, [this] { onRowsChanged(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { sectionMovedByUser(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { sectionResizedByUser(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateRowDetailGeometry(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_footer->isVisible())
            m_footer->update();
    });
}

TDBGridEh::~TDBGridEh() {
    if (m_boundDataSet && m_filteredByGrid)
        m_boundDataSet->setFilterPredicate(nullptr);
}

void TDBGridEh::SetDataSource(TDataSource *source) {
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, [this] { bindDataSet(); });
        // A data source that goes away leaves the grid empty, not dangling.
        connect(source, &QObject::destroyed, this, [this] { bindDataSet(); });
    }
    bindDataSet();
}

TpFIBDataSet *TDBGridEh::DataSet() const {
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDBGridEh::bindDataSet() {
    TpFIBDataSet *ds = DataSet();
    if (m_boundDataSet == ds)
        return;
    if (m_boundDataSet) {
        disconnect(m_boundDataSet, nullptr, this, nullptr);
        if (m_filteredByGrid)
            m_boundDataSet->setFilterPredicate(nullptr);
        m_filteredByGrid = false;
    }
    m_boundDataSet = ds;
    ++m_fieldEpoch;
    if (ds)  // before the model's own handlers, so that they see the new fields
        for (auto sig : {&TpFIBDataSet::opened, &TpFIBDataSet::closed, &TpFIBDataSet::aboutToReset})
            connect(ds, sig, this, [this] { ++m_fieldEpoch; });
    m_model->setDataSet(ds);
    if (ds) {
        connect(ds, &TpFIBDataSet::currentChanged, this, [this](int row) { onDataSetCurrentChanged(row); });
        connect(ds, &TpFIBDataSet::opened, this, [this] {
            if (m_columns.empty())
                m_columnsApi.AddAllColumns();
            if (m_sortLocal && std::any_of(m_columns.begin(), m_columns.end(), [](auto &c) {
                    return c->Title().SortMarker != TSortMarkerEh::smNoneEh;
                }))
                ApplySorting();
        });
        connect(ds, &TpFIBDataSet::stateChanged, this, [this] {
            verticalHeader()->viewport()->update();
            viewport()->update();
        });
        if (m_columns.empty() && ds->active())
            m_columnsApi.AddAllColumns();
        installFilterPredicate();
    }
    onDataReset();
}

TColumnEh *TDBGridEh::columnAtLogical(int logical) const {
    if (logical < 0 || size_t(logical) >= m_columns.size())
        return nullptr;
    return m_columns[size_t(logical)].get();
}

int TDBGridEh::logicalOf(const TColumnEh *column) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

int TDBGridEh::defaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

QString TDBGridEh::gridSectionName() const {
    const QWidget *p = parentWidget();
    return QString::fromLatin1(p ? p->metaObject()->className() : "") + objectName();
}

TColumnEh *TDBGridEh::SelectedColumn() const {
    return columnAtLogical(currentIndex().isValid() ? currentIndex().column() : -1);
}

void TDBGridEh::SetSelectedColumn(TColumnEh *column) {
    const int l = logicalOf(column);
    if (l < 0)
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : (DataSet() ? DataSet()->currentRow() : -1);
    if (row >= 0)
        setCurrentIndex(m_model->index(row, l));
}

int TDBGridEh::SelectedIndex() const {
    TColumnEh *c = SelectedColumn();
    return c ? c->Index() : -1;
}

TFIBField *TDBGridEh::SelectedField() const {
    TColumnEh *c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

int TDBGridEh::VisibleColumnCount() const {
    return int(std::count_if(m_columns.begin(), m_columns.end(), [](auto &c) { return c->Visible(); }));
}

void TDBGridEh::SetUseMultiTitle(bool on) {
    m_multiTitle = on;
    updateGeometries();
    m_header->viewport()->update();
}

void TDBGridEh::SetReadOnly(bool on) {
    m_readOnly = on;
    viewport()->update();
}

// Section order, sizes and visibility from the columns (after any model reset or change).
void TDBGridEh::syncColumnSections() {
    if (m_syncingSections)
        return;
    m_syncingSections = true;
    auto *h = horizontalHeader();
    for (int v = 0; v < int(m_order.size()) && v < h->count(); ++v) {
        const int cur = h->visualIndex(m_order[size_t(v)]);
        if (cur != v && cur >= 0)
            h->moveSection(cur, v);
    }
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l) {
        TColumnEh *c = m_columns[l].get();
        h->setSectionHidden(int(l), !c->Visible());
        if (!m_autoFit)
            h->resizeSection(int(l), c->Width());
    }
    m_syncingSections = false;
    if (m_autoFit)
        applyAutoFit();
    updateGeometries();
    updateFrozenView();
    m_header->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
}

void TDBGridEh::sectionMovedByUser() {
    if (m_syncingSections)
        return;
    auto *h = horizontalHeader();
    m_order.clear();
    for (int v = 0; v < h->count(); ++v)
        m_order.push_back(h->logicalIndex(v));
    updateFrozenView();
    m_header->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
    emit columnsChanged();
    if (OnColumnMoved)
        OnColumnMoved(*this);
}

void TDBGridEh::sectionResizedByUser() {
    if (m_syncingSections)
        return;
    auto *h = horizontalHeader();
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l)
        if (!h->isSectionHidden(int(l)) && !m_autoFit)
            m_columns[l]->m_width = h->sectionSize(int(l));
    updateFrozenView();
    updateRowDetailGeometry();
    // Wrapped titles may need another height in the new widths.
    updateGeometries();
    if (m_footer->isVisible())
        m_footer->update();
    if (OnColWidthsChanged)
        OnColWidthsChanged(*this);
}

void TDBGridEh::onDataReset() {
    syncColumnSections();
    m_footersDirty = true;
    TpFIBDataSet *ds = DataSet();
    // Row heights were reset with the model: give the detail row its room again.
    if (m_detailRow >= 0) {
        if (!ds || !ds->active() || ds->currentRow() < 0 || !m_rowDetail.m_visible) {
            m_detailRow = -1;
            m_rowDetail.m_visible = false;
            m_rowDetail.m_control->hide();
        } else {
            m_detailRow = ds->currentRow();
            verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
        }
    }
    if (ds && ds->active() && ds->currentRow() >= 0)
        onDataSetCurrentChanged(ds->currentRow());
    updateRowDetailGeometry();
    updateExtraPanel();
    m_footer->update();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::SetHorzScrollBarExtraPanelVisible(bool on) {
    if (on && !m_extraPanel) {
        m_extraPanel = new QLabel(this);
        m_extraPanel->setObjectName(QStringLiteral("HorzScrollBarExtraPanel"));
        m_extraPanel->setContentsMargins(4, 0, 4, 0);
        m_extraPanel->setFrameShape(QFrame::StyledPanel);
        addScrollBarWidget(m_extraPanel, Qt::AlignLeft);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    if (m_extraPanel)
        m_extraPanel->setVisible(on);
    updateExtraPanel();
}

bool TDBGridEh::HorzScrollBarExtraPanelVisible() const {
    return m_extraPanel && !m_extraPanel->isHidden();
}

QString TDBGridEh::HorzScrollBarExtraPanelText() const {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active())
        return QString();
    const QString total = QString::number(ds->recordCount()) + (ds->canFetchMore() ? QStringLiteral("+") : QString());
    return QStringLiteral("%1/%2").arg(ds->currentRow() + 1).arg(total);
}

void TDBGridEh::updateExtraPanel() {
    if (m_extraPanel && !m_extraPanel->isHidden())
        m_extraPanel->setText(HorzScrollBarExtraPanelText());
}

void TDBGridEh::onRowsChanged() {
    updateExtraPanel();
    m_footersDirty = true;
    if (m_footer->isVisible())
        m_footer->update();
}

void TDBGridEh::onDataSetCurrentChanged(int row) {
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        if (col < 0 || horizontalHeader()->isSectionHidden(col)) {
            col = -1;
            for (int l : m_order)
                if (m_columns[size_t(l)]->Visible()) {
                    col = l;
                    break;
                }
        }
        if (col >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect);
        if (m_detailRow >= 0 && m_detailRow != row) {
            if (m_detailRow < m_model->rowCount())
                verticalHeader()->resizeSection(m_detailRow, defaultRowHeight());
            m_detailRow = row;
            verticalHeader()->resizeSection(row, defaultRowHeight() + m_rowDetail.Height);
            updateRowDetailGeometry();
        }
    }
    m_syncing = false;
    updateExtraPanel();
    verticalHeader()->viewport()->update();
    if (m_footer->isVisible())
        m_footer->update();
}

void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    TpFIBDataSet *ds = DataSet();
    if (m_syncing || !ds || !current.isValid() || current.row() == ds->currentRow())
        return;
    m_syncing = true;
    try {
        ds->setCurrentRow(current.row());
    } catch (const std::exception &e) {
        m_syncing = false;
        // The pending record could not be posted: stay on it.
        const int back = ds->currentRow();
        QMetaObject::invokeMethod(this, [this, back] { onDataSetCurrentChanged(back); }, Qt::QueuedConnection);
        ShowException(e, this);
        return;
    }
    m_syncing = false;
    onDataSetCurrentChanged(ds->currentRow());
    viewport()->update();
}

QModelIndex TDBGridEh::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGridEh::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        m_header->viewport()->update();
        if (m_footer->isVisible())
            m_footer->update();
    }
    updateRowDetailGeometry();
}

void TDBGridEh::updateGeometries() {
    if (!m_footer || !m_search || !m_indicatorButton || !m_rowDetail.m_control) {
        QTableView::updateGeometries();  // still being constructed
        return;
    }
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    const int vw = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
    const int hh = horizontalHeader()->isHidden() ? 0 : m_header->sizeHint().height();
    const int sp = m_searchPanel.Enabled ? m_search->sizeHint().height() : 0;
    const int fh = m_footerRowCount > 0 ? m_footer->rowHeight() * m_footerRowCount : 0;
    setViewportMargins(vw, hh + sp, 0, fh);
    const QRect vg = viewport()->geometry();
    verticalHeader()->setGeometry(vg.left() - vw, vg.top(), vw, vg.height());
    horizontalHeader()->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    m_search->setVisible(m_searchPanel.Enabled);
    if (sp > 0)
        m_search->setGeometry(vg.left() - vw, vg.top() - hh - sp, vg.width() + vw, sp);
    m_indicatorButton->setVisible(IndicatorTitleButton && vw > 0);
    m_indicatorButton->setGeometry(vg.left() - vw, vg.top() - hh, vw, hh);
    m_footer->setVisible(fh > 0);
    if (fh > 0)
        m_footer->setGeometry(vg.left() - vw, vg.bottom() + 1, vg.width() + vw, fh);
    m_inGeometries = false;
    updateFrozenView();
    updateRowDetailGeometry();
}

void TDBGridEh::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    if (m_autoFit)
        applyAutoFit();
    updateRowDetailGeometry();
}

bool TDBGridEh::viewportEvent(QEvent *e) {
    return QTableView::viewportEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Frozen columns: a second view over the same model and selection, laid over the left part.

void TDBGridEh::SetFrozenCols(int n) {
    m_frozenCols = n;  // kept as given; a count beyond the columns freezes them all
    updateFrozenView();
}

void TDBGridEh::updateFrozenView() {
    std::vector<int> frozen;
    for (int l : m_order) {
        if (int(frozen.size()) >= m_frozenCols)
            break;
        if (m_columns[size_t(l)]->Visible())
            frozen.push_back(l);
    }
    if (frozen.empty()) {
        if (m_frozenView)
            m_frozenView->hide();
        return;
    }
    if (!m_frozenView) {
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("FrozenColumns"));
        m_frozenHeader = new TDBGridEhHeader(this, m_frozenView);
        m_frozenHeader->setSectionsMovable(false);
        m_frozenView->setHorizontalHeader(m_frozenHeader);
        m_frozenView->setModel(m_model);
        m_frozenView->setSelectionModel(selectionModel());
        m_frozenView->setItemDelegate(m_delegate);
        m_frozenView->verticalHeader()->hide();
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setFrameShape(QFrame::NoFrame);
        m_frozenView->setVerticalScrollMode(verticalScrollMode());
        m_frozenView->setEditTriggers(editTriggers());
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->setWordWrap(false);
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
            if (!m_syncingSections && columnAtLogical(l)) {
                columnAtLogical(l)->SetWidth(size);
                sectionResizedByUser();
            }
        });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateFrozenView(); });
        m_frozenView->viewport()->installEventFilter(this);
    }
    auto *fh = m_frozenView->horizontalHeader();
    int width = 0;
    m_syncingSections = true;
    for (int v = 0; v < int(m_order.size()) && v < fh->count(); ++v) {
        const int cur = fh->visualIndex(m_order[size_t(v)]);
        if (cur != v && cur >= 0)
            fh->moveSection(cur, v);
    }
    for (size_t l = 0; l < m_columns.size() && int(l) < fh->count(); ++l) {
        const bool show = std::find(frozen.begin(), frozen.end(), int(l)) != frozen.end();
        fh->setSectionHidden(int(l), !show);
        const int w = horizontalHeader()->sectionSize(int(l));
        fh->resizeSection(int(l), w);
        if (show)
            width += w;
    }
    m_frozenView->verticalHeader()->setDefaultSectionSize(defaultRowHeight());
    if (m_detailRow >= 0 && m_detailRow < m_model->rowCount())
        m_frozenView->verticalHeader()->resizeSection(m_detailRow, verticalHeader()->sectionSize(m_detailRow));
    m_syncingSections = false;
    const QRect vg = viewport()->geometry();
    const int hh = horizontalHeader()->height();
    m_frozenView->setGeometry(vg.left(), vg.top() - hh, std::min(width, vg.width()), vg.height() + hh);
    m_frozenView->show();
    m_frozenView->verticalScrollBar()->setValue(verticalScrollBar()->value());
    if (m_rowDetail.m_visible)
        m_rowDetail.m_control->raise();
}

// ---------------------------------------------------------------------------------------------
// Auto-fit

void TDBGridEh::SetAutoFitColWidths(bool on) {
    m_autoFit = on;
    if (on)
        applyAutoFit();
    else
        syncColumnSections();
}

void TDBGridEh::applyAutoFit() {
    auto *h = horizontalHeader();
    const int avail = viewport()->width();
    if (avail <= 0)
        return;
    int fixedSum = 0, flexSum = 0;
    for (auto &c : m_columns) {
        if (!c->Visible())
            continue;
        (c->AutoFitColWidth ? flexSum : fixedSum) += c->Width();
    }
    if (flexSum <= 0)
        return;
    const double k = double(std::max(0, avail - fixedSum)) / flexSum;
    const bool was = m_syncingSections;
    m_syncingSections = true;
    int used = fixedSum, lastFlex = -1;
    for (size_t l = 0; l < m_columns.size() && int(l) < h->count(); ++l) {
        TColumnEh *c = m_columns[l].get();
        if (!c->Visible())
            continue;
        int w = c->Width();
        if (c->AutoFitColWidth) {
            w = std::max(8, int(std::floor(w * k)));
            used += w;
            lastFlex = int(l);
        }
        h->resizeSection(int(l), w);
    }
    if (lastFlex >= 0 && used < avail)
        h->resizeSection(lastFlex, h->sectionSize(lastFlex) + (avail - used));
    m_syncingSections = was;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TDBGridEh::titleClicked(int logical, Qt::KeyboardModifiers mods) {
    TColumnEh *col = columnAtLogical(logical);
    if (!col)
        return;
    const bool button = col->Title().TitleButton || ColumnDefTitleButton;
    if (!button)
        return;
    if (OnTitleBtnClick)
        OnTitleBtnClick(*this, col);
    if (!AutoSortMarking)
        return;
    const TSortMarkerEh old = col->Title().SortMarker;
    const TSortMarkerEh next = old == TSortMarkerEh::smDownEh ? TSortMarkerEh::smUpEh : TSortMarkerEh::smDownEh;
    if (MultiSortMarking && (mods & Qt::ControlModifier)) {
        if (old == TSortMarkerEh::smNoneEh) {
            int maxIdx = 0, marked = 0;
            for (auto &c : m_columns)
                if (c->Title().SortMarker != TSortMarkerEh::smNoneEh) {
                    ++marked;
                    maxIdx = std::max(maxIdx, c->Title().SortIndex);
                }
            if (marked == 1)
                for (auto &c : m_columns)
                    if (c->Title().SortMarker != TSortMarkerEh::smNoneEh)
                        c->Title().SortIndex = maxIdx = 1;
            col->Title().SortIndex = marked > 0 ? maxIdx + 1 : 0;
        }
        col->Title().SortMarker = next;
    } else {
        for (auto &c : m_columns)
            if (c.get() != col) {
                c->Title().SortMarker = TSortMarkerEh::smNoneEh;
                c->Title().SortIndex = 0;
            }
        col->Title().SortMarker = next;
        col->Title().SortIndex = 0;
    }
    m_header->viewport()->update();
    try {
        ApplySorting();
    } catch (const std::exception &e) {
        ShowException(e, this);
    }
    emit sortMarkingChanged();
}

void TDBGridEh::ApplySorting() {
    std::vector<TColumnEh *> marked;
    for (auto &c : m_columns)
        if (c->Title().SortMarker != TSortMarkerEh::smNoneEh && !c->FieldName().isEmpty())
            marked.push_back(c.get());
    std::stable_sort(marked.begin(), marked.end(),
                     [](TColumnEh *a, TColumnEh *b) { return a->Title().SortIndex < b->Title().SortIndex; });
    if (!m_sortLocal) {
        if (OnSortMarkingChanged)
            OnSortMarkingChanged(*this);
        return;
    }
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active())
        return;
    QList<TFIBSortField> keys;
    for (TColumnEh *c : marked) {
        TFIBField *f = c->Field();
        if (!f)
            continue;
        // A column that shows keys through a pick list sorts by the text shown only when the
        // dataset can; the stored value is the sort key here.
        keys.append({f->fieldName(), c->Title().SortMarker == TSortMarkerEh::smDownEh});
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ds->sortBy(keys);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TDBGridEh::ClearSortMarks() {
    for (auto &c : m_columns) {
        c->Title().SortMarker = TSortMarkerEh::smNoneEh;
        c->Title().SortIndex = 0;
    }
    m_header->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Footers

void TDBGridEh::SetFooterRowCount(int n) {
    m_footerRowCount = std::max(0, n);
    for (auto &c : m_columns)
        c->footerAt(std::max(0, m_footerRowCount - 1));
    m_footersDirty = true;
    updateGeometries();
    m_footer->update();
}

void TDBGridEh::SetSumListActive(bool on) {
    m_sumList.Active = on;
    m_footersDirty = true;
    m_footer->update();
}

void TDBGridEh::RecalcFooters() {
    m_footersDirty = true;
    recomputeFooters();
    m_footer->update();
}

void TDBGridEh::recomputeFooters() {
    if (!m_footersDirty)
        return;
    m_footersDirty = false;
    m_footerValues.assign(m_columns.size(), {});
    TpFIBDataSet *ds = DataSet();
    const int rows = ds && ds->active() ? ds->recordCount() : 0;
    for (size_t l = 0; l < m_columns.size(); ++l) {
        TColumnEh *c = m_columns[l].get();
        auto &vals = m_footerValues[l];
        vals.resize(size_t(std::max(m_footerRowCount, c->FootersCount())));
        for (int fr = 0; fr < int(vals.size()); ++fr) {
            const TColumnFooterEh &f = c->Footers(fr);
            if (!m_sumList.Active || !ds || !ds->active())
                continue;
            switch (f.ValueType) {
            case TFooterValueType::fvtCount: vals[size_t(fr)] = rows; break;
            case TFooterValueType::fvtSum:
            case TFooterValueType::fvtAvg: {
                TFIBField *fld = ds->findField(f.FieldName.isEmpty() ? c->FieldName() : f.FieldName);
                if (!fld || fld->index() < 0)
                    break;
                double sum = 0;
                int n = 0;
                for (int r = 0; r < rows; ++r) {
                    const QVariant v = ds->value(r, fld->index());
                    if (v.isNull())
                        continue;
                    sum += v.toDouble();
                    ++n;
                }
                if (f.ValueType == TFooterValueType::fvtSum)
                    vals[size_t(fr)] = sum;
                else if (n > 0)
                    vals[size_t(fr)] = sum / n;
                break;
            }
            default: break;
            }
        }
    }
}

QVariant TDBGridEh::FooterValue(TColumnEh *column, int footerRow) {
    const int l = logicalOf(column);
    if (l < 0)
        return {};
    const TColumnFooterEh &f = column->Footers(footerRow);
    TpFIBDataSet *ds = DataSet();
    if (f.ValueType == TFooterValueType::fvtStaticText)
        return f.Value;
    if (f.ValueType == TFooterValueType::fvtFieldValue) {
        if (!ds || !ds->active() || ds->currentRow() < 0)
            return {};
        TFIBField *fld = ds->findField(f.FieldName.isEmpty() ? column->FieldName() : f.FieldName);
        return fld && fld->index() >= 0 ? ds->value(ds->currentRow(), fld->index()) : QVariant();
    }
    recomputeFooters();
    if (size_t(l) >= m_footerValues.size() || size_t(footerRow) >= m_footerValues[size_t(l)].size())
        return {};
    return m_footerValues[size_t(l)][size_t(footerRow)];
}

QString TDBGridEh::FooterText(TColumnEh *column, int footerRow) {
    const QVariant v = FooterValue(column, footerRow);
    if (v.isNull() || !v.isValid())
        return {};
    const TColumnFooterEh &f = column->Footers(footerRow);
    if (f.ValueType == TFooterValueType::fvtStaticText)
        return v.toString();
    if (f.ValueType == TFooterValueType::fvtCount)
        return QString::number(v.toInt());
    TpFIBDataSet *ds = DataSet();
    TFIBField *fld = ds ? ds->findField(f.FieldName.isEmpty() ? column->FieldName() : f.FieldName) : nullptr;
    QString fmt = f.DisplayFormat;
    if (fmt.isEmpty())
        fmt = column->DisplayFormat();
    if (fmt.isEmpty() && fld)
        fmt = fld->displayFormat();
    if (f.ValueType == TFooterValueType::fvtFieldValue) {
        if (fld && fld->index() >= 0 && ds->currentRow() >= 0)
            return ds->displayText(ds->currentRow(), fld->index());
        return v.toString();
    }
    if (!fmt.isEmpty())
        return fib::formatFloat(fmt, v.toDouble());
    const double d = v.toDouble();
    if (fld && fld->scale() == 0 && f.ValueType == TFooterValueType::fvtSum && fld->dataType() != TFieldType::ftFloat)
        return QString::number(qint64(std::llround(d)));
    return fib::floatToStr(d);
}

// ---------------------------------------------------------------------------------------------
// Filter row and search

struct TDBGridEh::CompiledFilter {
    enum class Op { Contains, Eq, Ne, Gt, Ge, Lt, Le, Like, NotLike, Null, NotNull };
    struct Term {
        Op op;
        QString text;
        QRegularExpression re;
        double num = 0;
        bool numeric = false;
        QDate date;
    };
    TColumnEh *column = nullptr;
    QString fieldName;
    bool orJoin = false;
    std::vector<Term> terms;
};

namespace {

QRegularExpression wildcardRe(const QString &pattern) {
    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?') || c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

void TDBGridEh::SetSTFilterVisible(bool on) {
    m_stFilter.Visible = on;
    updateGeometries();
    m_header->viewport()->update();
    viewport()->update();
}

void TDBGridEh::ApplyFilter() {
    m_compiledFilters.clear();
    for (auto &c : m_columns) {
        const QString ex = c->STFilter().Expression.trimmed();
        if (ex.isEmpty() || !c->STFilter().Visible)
            continue;
        auto cf = std::make_shared<CompiledFilter>();
        cf->column = c.get();
        cf->fieldName = c->FieldName();
        TFIBField *f = c->Field();
        const bool textual = !f || f->isText() || f->isBlob() || !c->KeyList().isEmpty() ||
                             f->fieldKind() == TFieldKind::fkLookup;
        static const QRegularExpression orSplit(QStringLiteral("\\s+or\\s+"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression andSplit(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
        QStringList parts = ex.split(orSplit);
        cf->orJoin = parts.size() > 1;
        if (!cf->orJoin)
            parts = ex.split(andSplit);
        for (QString part : parts) {
            part = part.trimmed();
            CompiledFilter::Term t{};
            using Op = CompiledFilter::Op;
            struct P {
                const char *s;
                Op op;
            };
            static const P prefixes[] = {{"<>", Op::Ne}, {">=", Op::Ge}, {"<=", Op::Le}, {"!~", Op::NotLike},
                                         {"=", Op::Eq},  {">", Op::Gt},  {"<", Op::Lt},  {"~", Op::Like}};
            t.op = textual ? Op::Contains : Op::Eq;
            if (part.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0) {
                t.op = Op::Null;
            } else if (part.compare(QStringLiteral("!null"), Qt::CaseInsensitive) == 0 ||
                       part.compare(QStringLiteral("not null"), Qt::CaseInsensitive) == 0) {
                t.op = Op::NotNull;
            } else {
                for (const P &p : prefixes)
                    if (part.startsWith(QLatin1String(p.s))) {
                        t.op = p.op;
                        part = part.mid(int(strlen(p.s))).trimmed();
                        break;
                    }
            }
            t.text = part;
            if (t.op == Op::Like || t.op == Op::NotLike) {
                const bool wild = part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('%')) ||
                                  part.contains(QLatin1Char('?')) || part.contains(QLatin1Char('_'));
                t.re = wildcardRe(wild ? part : QLatin1Char('*') + part + QLatin1Char('*'));
            }
            if (!textual && f) {
                bool ok = false;
                if (f->dataType() == TFieldType::ftDate || f->dataType() == TFieldType::ftDateTime) {
                    t.date = fib::strToDate(part, &ok);
                } else if (f->dataType() == TFieldType::ftBoolean) {
                    const QString lp = part.toLower();
                    t.num = (lp == QLatin1String("1") || lp == QLatin1String("true") || lp == QStringLiteral("да")) ? 1 : 0;
                    ok = true;
                    t.numeric = true;
                } else {
                    t.num = fib::strToFloat(part, &ok);
                    t.numeric = ok;
                }
                if (!ok && t.op != Op::Null && t.op != Op::NotNull && t.op != Op::Like && t.op != Op::NotLike)
                    throw std::runtime_error(
                        QStringLiteral("Неверное значение фильтра \"%1\" в колонке %2").arg(part, c->TitleCaption()).toStdString());
            }
            cf->terms.push_back(std::move(t));
        }
        m_compiledFilters.push_back(cf);
    }
    installFilterPredicate();
    emit filterChanged();
}

void TDBGridEh::ClearFilter() {
    for (auto &c : m_columns)
        c->STFilter().Expression.clear();
    m_compiledFilters.clear();
    installFilterPredicate();
    m_header->viewport()->update();
    emit filterChanged();
}

void TDBGridEh::installFilterPredicate() {
    TpFIBDataSet *ds = DataSet();
    if (!ds)
        return;
    const bool any = !m_compiledFilters.empty() || (m_searchFilterOn && !m_searchFilterText.isEmpty());
    if (any) {
        QPointer<TDBGridEh> self(this);
        ds->setFilterPredicate([self](TpFIBDataSet &) { return !self || self->FilterAccepts(); });
        m_filteredByGrid = true;
        if (!ds->filtered())
            ds->setFiltered(true);
        else
            ds->refilter();
    } else if (m_filteredByGrid) {
        ds->setFilterPredicate(nullptr);
        m_filteredByGrid = false;
        if (ds->filtered())
            ds->refilter();
    }
    m_footersDirty = true;
}

bool TDBGridEh::FilterAccepts() const {
    TpFIBDataSet *ds = DataSet();
    if (!ds)
        return true;
    using Op = CompiledFilter::Op;
    for (const auto &cf : m_compiledFilters) {
        TFIBField *f = ds->findField(cf->fieldName);
        if (!f)
            continue;
        const QVariant v = f->value();
        const bool hasKeys = !cf->column->KeyList().isEmpty();
        const QString text = hasKeys ? cf->column->PickTextOf(v) : (v.isNull() ? QString() : f->displayText());
        bool result = !cf->orJoin;
        for (const auto &t : cf->terms) {
            bool ok = false;
            switch (t.op) {
            case Op::Null: ok = v.isNull() || text.isEmpty(); break;
            case Op::NotNull: ok = !v.isNull() && !text.isEmpty(); break;
            case Op::Contains: ok = text.contains(t.text, Qt::CaseInsensitive); break;
            case Op::Like: ok = t.re.match(text).hasMatch(); break;
            case Op::NotLike: ok = !t.re.match(text).hasMatch(); break;
            default: {
                int cmp = 0;
                if (v.isNull()) {
                    ok = false;
                    break;
                }
                if (t.date.isValid())
                    cmp = v.toDate() < t.date ? -1 : (v.toDate() > t.date ? 1 : 0);
                else if (t.numeric) {
                    const double d = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toDouble();
                    cmp = d < t.num ? -1 : (d > t.num ? 1 : 0);
                } else
                    cmp = text.compare(t.text, Qt::CaseInsensitive);
                switch (t.op) {
                case Op::Eq: ok = cmp == 0; break;
                case Op::Ne: ok = cmp != 0; break;
                case Op::Gt: ok = cmp > 0; break;
                case Op::Ge: ok = cmp >= 0; break;
                case Op::Lt: ok = cmp < 0; break;
                case Op::Le: ok = cmp <= 0; break;
                default: break;
                }
            }
            }
            if (cf->orJoin) {
                if (ok) {
                    result = true;
                    break;
                }
            } else if (!ok) {
                result = false;
                break;
            }
        }
        if (!result)
            return false;
    }
    if (m_searchFilterOn && !m_searchFilterText.isEmpty()) {
        for (const auto &c : m_columns) {
            if (!c->Visible() || c->FieldName().isEmpty())
                continue;
            TFIBField *f = ds->findField(c->FieldName());
            if (!f || f->isBlob())
                continue;
            const QVariant v = f->value();
            const QString text = !c->KeyList().isEmpty() ? c->PickTextOf(v) : (v.isNull() ? QString() : f->displayText());
            if (text.contains(m_searchFilterText, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    return true;
}

void TDBGridEh::SetSearchPanelEnabled(bool on) {
    m_searchPanel.Enabled = on;
    if (!on)
        CancelSearchFilter();
    updateGeometries();
}

bool TDBGridEh::matchesSearch(int row) const {
    const QString &t = m_searchPanel.SearchingText;
    for (const auto &c : m_columns)
        if (c->Visible() && !c->ShowsCheckbox() && c->DisplayText(row).contains(t, Qt::CaseInsensitive))
            return true;
    return false;
}

void TDBGridEh::SetSearchText(const QString &text) {
    m_searchPanel.SearchingText = text;
    if (m_search->edit()->text() != text)
        m_search->edit()->setText(text);
    if (m_searchPanel.FilterOnTyping || m_searchFilterOn) {
        ApplySearchFilter();
        return;
    }
    TpFIBDataSet *ds = DataSet();
    if (!ds || text.isEmpty())
        return;
    const int start = std::max(0, ds->currentRow());
    if (matchesSearch(start))
        return;
    SearchNext(true);
}

bool TDBGridEh::SearchNext(bool forward) {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active() || m_searchPanel.SearchingText.isEmpty())
        return false;
    const int cur = ds->currentRow();
    // Past the end the search goes on from the other end, up to the current row.
    if (forward) {
        for (int r = cur + 1;; ++r) {
            if (r >= ds->recordCount() && (!ds->canFetchMore() || ds->fetchMore(1000) == 0))
                break;
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
        }
        for (int r = 0; r < cur; ++r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
    } else {
        ds->fetchAll();
        for (int r = cur - 1; r >= 0; --r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
        for (int r = ds->recordCount() - 1; r > cur; --r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
    }
    return false;
}

void TDBGridEh::ApplySearchFilter() {
    m_searchFilterOn = !m_searchPanel.SearchingText.isEmpty();
    m_searchFilterText = m_searchPanel.SearchingText;
    installFilterPredicate();
    emit filterChanged();
}

void TDBGridEh::CancelSearchFilter() {
    const bool was = m_searchFilterOn;
    m_searchFilterOn = false;
    m_searchFilterText.clear();
    if (was)
        installFilterPredicate();
    emit filterChanged();
}

bool TDBGridEh::IncrementalSearch(TColumnEh *column, const QString &text) {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active() || !column || text.isEmpty())
        return false;
    const int start = std::max(0, ds->currentRow());
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? start : 0;
        for (int r = from;; ++r) {
            if (r >= ds->recordCount()) {
                if (!ds->canFetchMore() || ds->fetchMore(1000) == 0)
                    break;
            }
            if (pass == 1 && r >= start)
                break;
            if (r < ds->recordCount() && column->DisplayText(r).startsWith(text, Qt::CaseInsensitive)) {
                ds->setCurrentRow(r);
                return true;
            }
        }
    }
    return false;
}

void TDBGridEh::keyboardSearch(const QString &search) {
    if (!IncSearch)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_incSearchTime > 1500)
        m_incSearchText.clear();
    m_incSearchTime = now;
    m_incSearchText += search;
    if (!IncrementalSearch(SelectedColumn(), m_incSearchText))
        QApplication::beep();
}

void TDBGridEh::ShowFindDialog() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Поиск"), QStringLiteral("Найти:"), QLineEdit::Normal,
                                               m_searchPanel.SearchingText, &ok);
    if (!ok || text.isEmpty())
        return;
    m_searchPanel.SearchingText = text;
    TpFIBDataSet *ds = DataSet();
    if (ds && ds->currentRow() >= 0 && matchesSearch(ds->currentRow()) && SearchNext(true))
        return;
    if (!SearchNext(true) && !(ds && ds->currentRow() >= 0 && matchesSearch(ds->currentRow())))
        ShowMessage(QStringLiteral("Текст \"%1\" не найден").arg(text), this);
}

// ---------------------------------------------------------------------------------------------
// Row-detail panel

void TDBGridEh::SetRowDetailPanelActive(bool on) {
    m_rowDetail.Active = on;
    if (!on)
        CloseRowDetailPanel();
    updateGeometries();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::SetRowDetailPanelHeight(int h) {
    m_rowDetail.Height = std::max(20, h);
    if (m_detailRow >= 0) {
        verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
        updateFrozenView();
        updateRowDetailGeometry();
    }
}

bool TDBGridEh::OpenRowDetailPanel() {
    TpFIBDataSet *ds = DataSet();
    if (!m_rowDetail.Active || !ds || !ds->active() || ds->currentRow() < 0)
        return false;
    if (m_detailRow >= 0)
        return true;
    bool canShow = true;
    if (OnRowDetailPanelShow) {
        try {
            OnRowDetailPanelShow(*this, canShow);
        } catch (const std::exception &e) {
            ShowException(e, this);
            canShow = false;
        }
    }
    if (!canShow || ds->currentRow() < 0)
        return false;
    m_detailRow = ds->currentRow();
    m_rowDetail.m_visible = true;
    verticalHeader()->resizeSection(m_detailRow, defaultRowHeight() + m_rowDetail.Height);
    m_rowDetail.m_control->show();
    m_rowDetail.m_control->raise();
    updateFrozenView();
    updateRowDetailGeometry();
    scrollTo(m_model->index(m_detailRow, std::max(0, currentIndex().column())));
    verticalHeader()->viewport()->update();
    return true;
}

void TDBGridEh::CloseRowDetailPanel() {
    if (m_detailRow < 0)
        return;
    bool canHide = true;
    if (OnRowDetailPanelHide)
        OnRowDetailPanelHide(*this, canHide);
    if (!canHide)
        return;
    if (m_detailRow < m_model->rowCount())
        verticalHeader()->resizeSection(m_detailRow, defaultRowHeight());
    m_detailRow = -1;
    m_rowDetail.m_visible = false;
    m_rowDetail.m_control->hide();
    updateFrozenView();
    verticalHeader()->viewport()->update();
}

void TDBGridEh::updateRowDetailGeometry() {
    QWidget *panel = m_rowDetail.m_control;
    if (!panel)
        return;
    if (m_detailRow < 0 || m_detailRow >= m_model->rowCount()) {
        panel->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    const int y = rowViewportPosition(m_detailRow);
    const int rh = rowHeight(m_detailRow);
    const QRect r(vg.left(), vg.top() + y + defaultRowHeight(), vg.width(), rh - defaultRowHeight());
    panel->setGeometry(r);
    const QRect visible = r.intersected(vg);
    if (visible.isEmpty()) {
        panel->hide();
        return;
    }
    panel->setMask(QRegion(visible.translated(-r.topLeft())));
    panel->show();
    panel->raise();
    if (auto *sizer = panel->findChild<QWidget *>(QStringLiteral("RowDetailSizer"), Qt::FindDirectChildrenOnly)) {
        sizer->setVisible(m_rowDetail.VertSizing);
        sizer->setGeometry(0, r.height() - 5, r.width(), 5);
        sizer->raise();
    }
}

// ---------------------------------------------------------------------------------------------
// Indicator title menu

QMenu *TDBGridEh::BuildIndicatorTitleMenu() {
    if (IndicatorTitleMenu)
        return IndicatorTitleMenu;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("IndicatorTitleMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    DBGridEhCenter()->DefaultBuildIndicatorTitleMenu(this, menu);
    return menu;
}

void TDBGridEh::ShowIndicatorTitleMenu() {
    QMenu *menu = BuildIndicatorTitleMenu();
    if (!menu)
        return;
    if (menu->isEmpty()) {
        if (menu != IndicatorTitleMenu)
            menu->deleteLater();
        return;
    }
    menu->popup(m_indicatorButton->mapToGlobal(QPoint(0, m_indicatorButton->height())));
}

// ---------------------------------------------------------------------------------------------
// Selection

void TDBGridEh::SetMultiSelect(TSelectionKind kind) {
    m_selectionKind = kind;
    switch (kind) {
    case TSelectionKind::Cell:
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        break;
    case TSelectionKind::Rows:
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        break;
    case TSelectionKind::Rectangle:
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        break;
    }
    if (m_frozenView) {
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
    }
}

QList<int> TDBGridEh::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Contents as texts

QList<TColumnEh *> TDBGridEh::VisibleColumns() const {
    QList<TColumnEh *> l;
    for (int i : m_order)
        if (m_columns[size_t(i)]->Visible())
            l << m_columns[size_t(i)].get();
    return l;
}

QStringList TDBGridEh::VisibleTitles(bool withGroups) const {
    QStringList t;
    for (TColumnEh *c : VisibleColumns())
        t << (withGroups ? c->TitleCaption() : c->TitleLevels().last());
    return t;
}

int TDBGridEh::RowCount() const {
    return m_model->rowCount();
}

QString TDBGridEh::CellText(int row, TColumnEh *column) const {
    if (!column)
        return {};
    if (column->ShowsCheckbox()) {
        const QVariant v = m_model->data(m_model->index(row, logicalOf(column)), Qt::CheckStateRole);
        return v.toInt() == Qt::Checked ? QStringLiteral("+") : QString();
    }
    return column->DisplayText(row);
}

QVariant TDBGridEh::FieldValue(int row, const QString &fieldName) const {
    TpFIBDataSet *ds = DataSet();
    if (!ds || row < 0 || row >= ds->recordCount())
        return {};
    TFIBField *f = ds->findField(fieldName);
    if (!f || f->index() < 0)
        return {};
    return ds->value(row, f->index());
}

TCellParamsEh TDBGridEh::CellParams(int row, TColumnEh *column) const {
    return cellParams(row, column,
                      selectionModel() && selectionModel()->isSelected(m_model->index(row, logicalOf(column))));
}

TCellParamsEh TDBGridEh::cellParams(int row, TColumnEh *column, bool selected) const {
    TCellParamsEh p;
    p.grid = const_cast<TDBGridEh *>(this);
    p.Row = row;
    p.RecNo = row + 1;
    p.Background = palette().color(QPalette::Base);
    if ((p.RecNo % 2 == 0) && EvenRowColor.isValid())
        p.Background = EvenRowColor;
    else if ((p.RecNo % 2 == 1) && OddRowColor.isValid())
        p.Background = OddRowColor;
    p.FontColor = palette().color(QPalette::Text);
    p.Font = font();
    p.Text = column->DisplayText(row);
    p.Alignment = column->Alignment();
    TpFIBDataSet *ds = DataSet();
    p.Current = ds && ds->currentRow() == row;
    p.Selected = selected;
    if (GetCellParams) {
        try {
            GetCellParams(*p.grid, column, p);
        } catch (...) {
        }
    }
    if (column->OnGetCellParams) {
        try {
            column->OnGetCellParams(column, p);
        } catch (...) {
        }
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Layouts

void TDBGridEh::SaveColumnsLayoutIni(TRegIniFile &ini, const QString &section) const {
    for (size_t l = 0; l < m_columns.size(); ++l) {
        const TColumnEh *c = m_columns[l].get();
        const QString key = c->FieldName().isEmpty() ? QStringLiteral("#%1").arg(l) : c->FieldName();
        const int width = horizontalHeader()->isSectionHidden(int(l)) || m_autoFit ? c->Width() : horizontalHeader()->sectionSize(int(l));
        ini.WriteString(section, key,
                        QStringLiteral("%1,%2,%3,%4,%5")
                            .arg(c->Index())
                            .arg(width)
                            .arg(int(c->Title().SortMarker))
                            .arg(c->Title().SortIndex)
                            .arg(c->Visible() ? 1 : 0));
    }
}

void TDBGridEh::RestoreColumnsLayoutIni(TRegIniFile &ini, const QString &section, TRestoreColumnsParamsEh params) {
    struct Saved {
        int logical;
        int index;
    };
    std::vector<Saved> order;
    bool anySort = false;
    bool sortChanged = false;
    for (size_t l = 0; l < m_columns.size(); ++l) {
        TColumnEh *c = m_columns[l].get();
        const QString key = c->FieldName().isEmpty() ? QStringLiteral("#%1").arg(l) : c->FieldName();
        const QStringList v = ini.ReadString(section, key, QString()).split(QLatin1Char(','));
        int index = c->Index() + 100000;
        if (v.size() >= 5) {
            bool ok = false;
            const int idx = v[0].toInt(&ok);
            if (ok && (params & TRestoreColumnsParamEh::crpColIndexEh))
                index = idx;
            const int w = v[1].toInt(&ok);
            if (ok && w >= 0 && (params & TRestoreColumnsParamEh::crpColWidthsEh))
                c->m_width = w;
            if (params & TRestoreColumnsParamEh::crpSortMarkerEh) {
                const auto mk = TSortMarkerEh(std::clamp(v[2].toInt(), 0, 2));
                if (mk != c->Title().SortMarker)
                    sortChanged = true;
                c->Title().SortMarker = mk;
                c->Title().SortIndex = v[3].toInt();
                anySort |= mk != TSortMarkerEh::smNoneEh;
            }
            if (params & TRestoreColumnsParamEh::crpColVisibleEh)
                c->m_visible = v[4].toInt() != 0;
        }
        order.push_back({int(l), index});
    }
    if (params & TRestoreColumnsParamEh::crpColIndexEh) {
        std::stable_sort(order.begin(), order.end(), [](const Saved &a, const Saved &b) { return a.index < b.index; });
        m_order.clear();
        for (auto &s : order)
            m_order.push_back(s.logical);
    }
    syncColumnSections();
    if (sortChanged && anySort && m_sortLocal) {
        TpFIBDataSet *ds = DataSet();
        if (ds && ds->active())
            ApplySorting();
    }
    emit columnsChanged();
}

// ---------------------------------------------------------------------------------------------
// Records

void TDBGridEh::InsertRecord() {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !AllowInsert || m_readOnly)
        return;
    ds->insert();
}

void TDBGridEh::PostRecord() {
    if (m_editor)
        commitData(m_editor);
    TpFIBDataSet *ds = DataSet();
    if (ds && ds->isEditing())
        ds->post();
}

void TDBGridEh::DeleteRecord() {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !AllowDelete || m_readOnly || ds->isEmpty())
        return;
    ds->deleteRecord();
}

void TDBGridEh::CancelRecord() {
    TpFIBDataSet *ds = DataSet();
    if (ds && ds->isEditing())
        ds->cancel();
}

QWidget *TDBGridEh::InplaceEditor() const {
    return m_editor && m_editor->isVisible() ? m_editor.data() : nullptr;
}

bool TDBGridEh::ShowEditor() {
    if (!currentIndex().isValid())
        return false;
    return edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr) && m_editor;
}

bool TDBGridEh::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (trigger == QAbstractItemView::DoubleClicked && OnDblClick)
        return false;
    TpFIBDataSet *ds = DataSet();
    TColumnEh *col = columnAtLogical(index.column());
    if (trigger != QAbstractItemView::NoEditTriggers && ds && col && !col->IsReadOnly() && AllowEdit) {
        if (ds->state() == TpFIBDataSet::State::Browse && (ds->isEmpty() || !ds->canEdit()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TDBGridEh::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    if (editor == m_editor)
        m_editor = nullptr;
    verticalHeader()->viewport()->update();
}

void TDBGridEh::toggleCheckbox(const QModelIndex &index) {
    TColumnEh *col = columnAtLogical(index.column());
    if (!col || !col->ShowsCheckbox() || col->IsReadOnly())
        return;
    const bool on = m_model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    try {
        m_model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } catch (const std::exception &e) {
        ShowException(e, this);
    }
}

void TDBGridEh::mousePressEvent(QMouseEvent *e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    const bool wasCurrent = idx.isValid() && idx == currentIndex();
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && idx.isValid() && currentIndex() == idx) {
        TColumnEh *col = columnAtLogical(idx.column());
        if (col && col->ShowsCheckbox()) {
            const QRect r = visualRect(idx);
            if (wasCurrent || std::abs(e->position().toPoint().x() - r.center().x()) <= 8)
                toggleCheckbox(idx);
        }
    }
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent *e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (OnDblClick && idx.isValid()) {
        try {
            OnDblClick(*this);
        } catch (const std::exception &ex) {
            ShowException(ex, this);
        }
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent *e) {
    if (PopupMenu) {
        // The menu's handlers find the grid it was opened on in "PopupComponent".
        PopupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
        PopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QTableView::contextMenuEvent(e);
}

void TDBGridEh::keyPressEvent(QKeyEvent *e) {
    if (OnKeyDown) {
        OnKeyDown(*this, e);
        if (e->isAccepted() && e->key() == 0)
            return;
    }
    TpFIBDataSet *ds = DataSet();
    try {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (ctrl && e->key() == Qt::Key_Down && m_rowDetail.Active) {
            OpenRowDetailPanel();
            return;
        }
        if (ctrl && e->key() == Qt::Key_Up && m_detailRow >= 0) {
            CloseRowDetailPanel();
            return;
        }
        if (ctrl && e->key() == Qt::Key_F) {
            ShowFindDialog();
            return;
        }
        switch (e->key()) {
        case Qt::Key_Escape:
            if (ds && ds->isEditing()) {
                ds->cancel();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (state() != QAbstractItemView::EditingState) {
                if (!ShowEditor() && ds && ds->isEditing())
                    PostRecord();
                return;
            }
            break;
        case Qt::Key_Space: {
            TColumnEh *col = SelectedColumn();
            if (col && col->ShowsCheckbox()) {
                toggleCheckbox(currentIndex());
                return;
            }
            break;
        }
        case Qt::Key_Insert:
            if (e->modifiers() == Qt::NoModifier && AllowInsert && ds && ds->active()) {
                InsertRecord();
                return;
            }
            break;
        default: break;
        }
        QTableView::keyPressEvent(e);
    } catch (const std::exception &ex) {
        ShowException(ex, this);
    }
}

bool TDBGridEh::eventFilter(QObject *object, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->objectName() == QLatin1String("RowDetailSizer")) {
        // Dragging the panel's bottom edge changes its height.
        if (event->type() == QEvent::MouseButtonPress) {
            m_resizeDragY = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            m_resizeStartHeight = m_rowDetail.Height;
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_resizeDragY >= 0) {
            const int dy = int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - m_resizeDragY;
            SetRowDetailPanelHeight(m_resizeStartHeight + dy);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_resizeDragY = -1;
            return true;
        }
    }
    if (m_frozenView && object == m_frozenView->viewport() && event->type() == QEvent::MouseButtonDblClick && OnDblClick) {
        try {
            OnDblClick(*this);
        } catch (const std::exception &ex) {
            ShowException(ex, this);
        }
        return true;
    }
    return QTableView::eventFilter(object, event);
}
