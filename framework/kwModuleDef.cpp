/*
 * Turns the constant definition tables into live components. AddDataSet builds a dataset owned by
 * the window and applies its fields, lookups, calculated fields and handlers. It then attaches a
 * data source and records it in the dataset's "kwSource" property. SourceOf reads that property
 * back, so AddGrid accepts only datasets built this way. A master, or a window's own lookup list,
 * must exist before the dataset that names it.
 */
#include "kwModuleDef.h"

#include "DataSource.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "data.h"
#include "kwLookupLists.h"
#include "tag.h"

#include <QLayout>

namespace kw {

namespace {

// A null pointer becomes a null QString, so table entries left unset, such as insertSQL, are
// passed on as empty text.
QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// The window that owns a component: the nearest ancestor that is a window, or the top object.
QObject *ownerWindow(QObject *o) {
    // A parent chain with no window, such as a dataset owned by a plain QObject, yields its
    // topmost object.
    QObject *top = o;
    for (QObject *p = o; p; p = p->parent()) {
        if (auto *w = qobject_cast<QWidget *>(p); w && w->isWindow())
            return w;
        top = p;
    }
    return top;
}

void applyField(TFIBField &f, const FieldDef &d) {
    if (d.label)
        f.setDisplayLabel(text(d.label));
    if (d.size > 0)
        f.setSize(d.size);
    if (d.format)
        f.setDisplayFormat(text(d.format));
    if (d.readOnly)
        f.setReadOnly(true);
    if (d.required)
        f.setRequired(true);
    if (d.hidden)
        f.setVisible(false);
    // The value becomes a quoted literal with its quotes doubled: O'Neil becomes 'O''Neil'. When
    // both are given, the defaultExpression set below replaces it.
    if (d.defaultValue)
        f.setDefaultExpression(QLatin1Char('\'') + text(d.defaultValue).replace(QLatin1Char('\''), QLatin1String("''")) +
                               QLatin1Char('\''));
    if (d.defaultExpression)
        f.setDefaultExpression(text(d.defaultExpression));
    if (!d.range.empty()) {
        // The range is copied into the validator, so the check does not depend on the definition
        // table after AddDataSet returns. A null value passes; any other value is compared as a
        // double, so with range 1..5 a value of 7 is refused with RangeMessage.
        const Range range = d.range;
        Chain(f.OnValidate, [range](TFIBField &field) {
            if (field.isNull())
                return;
            const double v = field.asDouble();
            if (v < range.min || v > range.max)
                throw EDatabaseError(RangeMessage(field.value(), field.displayLabel(), range));
        });
    }
}

} // namespace

QString RangeMessage(const QVariant &value, const QString &label, const Range &range) {
    return QStringLiteral("%1 не является допустимым значением для поля '%2'. Допустимый диапазон от %3 до %4")
        .arg(value.toString(), label, QString::number(range.min), QString::number(range.max));
}

// Null, or a dataset without the "kwSource" property set by AddDataSet, yields nullptr.
TDataSource *SourceOf(const TpFIBDataSet *ds) {
    return ds ? qobject_cast<TDataSource *>(ds->property("kwSource").value<QObject *>()) : nullptr;
}

TpFIBDataSet *AddDataSet(QObject *form, const DataSetDef &def) {
    auto *ds = new TpFIBDataSet(form);
    ds->setObjectName(text(def.name));
    ds->setDatabase(dmCommonData->pFIBDatabase1);
    ds->setSelectSQL(text(def.select));
    if (def.refreshWhere)
        ds->setRefreshCondition(text(def.refreshWhere));
    TAutoUpdateOptions &au = ds->autoUpdateOptions();
    au.UpdateTableName = text(def.table);
    au.KeyFields = text(def.keys);
    au.UpdateOnlyModifiedFields = def.onlyModified;
    ds->setInsertSQL(text(def.insertSQL));
    ds->setUpdateSQL(text(def.updateSQL));
    ds->setDeleteSQL(text(def.deleteSQL));
    // The generator's number is fetched before the post, so the first key is filled when the row
    // is written.
    if (def.generator) {
        au.GeneratorName = text(def.generator);
        au.WhenGetGenID = TWhenGetGenID::wgBeforePost;
    }
    if (def.readOnly)
        ds->setReadOnly(true);
    ds->setTag(def.tag);
    if (def.master) {
        // Only direct children of form are searched, so the master must already have been made by
        // AddDataSet on the same owner.
        auto *master = form->findChild<TpFIBDataSet *>(text(def.master), Qt::FindDirectChildrenOnly);
        if (!master)
            throw std::logic_error("the master dataset is created after its detail");
        ds->setMaster(master);
        if (def.masterLinks)
            ds->setMasterLinks(text(def.masterLinks).split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
    for (const ConditionDef &c : def.conditions)
        ds->conditions().add(text(c.name), text(c.text), c.on);
    for (const FieldDef &f : def.fields)
        applyField(ds->fieldDef(text(f.name)), f);
    for (const LookupDef &l : def.lookups) {
        TpFIBDataSet *list = nullptr;
        if (l.list)
            list = SharedLookupList(*l.list);
        else if (l.dataSet && !(list = form->findChild<TpFIBDataSet *>(text(l.dataSet), Qt::FindDirectChildrenOnly)))
            throw std::logic_error("the list of a lookup is created after the dataset that uses it");
        TFIBField &f = ds->addLookupField(text(l.name), l.type, text(l.key), list, text(l.listKey), text(l.result), l.size);
        if (l.label)
            f.setDisplayLabel(text(l.label));
    }
    for (const CalcFieldDef &c : def.calculated) {
        TFIBField &f = ds->addCalculatedField(text(c.name), c.type, c.size);
        if (c.label)
            f.setDisplayLabel(text(c.label));
        if (c.format)
            f.setDisplayFormat(text(c.format));
    }
    // bind throws std::logic_error for a member handler of another window class, and an empty
    // handler yields an empty function. These assignments come before the Chain calls below, which
    // they would otherwise overwrite.
    ds->OnNewRecord = def.OnNewRecord.bind(form);
    ds->BeforeInsert = def.BeforeInsert.bind(form);
    ds->BeforePost = def.BeforePost.bind(form);
    ds->AfterPost = def.AfterPost.bind(form);
    ds->AfterDelete = def.AfterDelete.bind(form);
    ds->OnCalcFields = def.OnCalcFields.bind(form);
    // The shared lists of the written table follow its edits.
    if (def.table) {
        const QString table = text(def.table);
        auto refresh = [table](TpFIBDataSet &) { RefreshLookupLists(table); };
        // The refresh is chained after the window's own handlers, so those run first and then
        // every open shared list of the table is re-read.
        Chain(ds->AfterPost, refresh);
        Chain(ds->AfterDelete, refresh);
    }
    auto *source = new TDataSource(ds, form);
    // Without a source name, it is "ds_" plus the dataset's name: fdsContract becomes
    // ds_fdsContract.
    source->setObjectName(def.source ? text(def.source) : QStringLiteral("ds_") + ds->objectName());
    ds->setProperty("kwSource", QVariant::fromValue<QObject *>(source));
    return ds;
}

TDBGridEh *AddGrid(QWidget *parent, const GridDef &def) {
    // Unlike AddDataSet, this search covers all descendants of the owning window, and the column
    // handlers are bound to that window.
    QObject *form = ownerWindow(parent);
    auto *ds = form->findChild<TpFIBDataSet *>(text(def.dataSet));
    if (!ds || !SourceOf(ds))
        throw std::logic_error("a grid of a dataset that kw::AddDataSet did not make");
    auto *grid = new TDBGridEh(parent);
    grid->setObjectName(text(def.name));
    grid->SetDataSource(SourceOf(ds));
    if (def.multiTitle)
        grid->SetUseMultiTitle(true);
    if (def.readOnly) {
        grid->SetReadOnly(true);
        grid->AllowInsert = grid->AllowEdit = grid->AllowDelete = false;
    }
    if (def.width > 0)
        grid->setFixedWidth(def.width);
    if (def.tag)
        SetTag(grid, def.tag);
    for (const ColumnDef &c : def.columns) {
        TColumnEh *col = grid->Columns().Add(text(c.field));
        if (c.width > 0)
            col->SetWidth(c.width);
        if (c.title)
            col->Title().Caption = text(c.title);
        col->ButtonStyle = c.button;
        if (c.pickList)
            col->SetPickListText(text(c.pickList));
        if (c.keyList)
            col->SetKeyListText(text(c.keyList));
        if (c.checkBoxes) {
            col->SetCheckboxes(true);
            // Check boxes keep their checked and unchecked values in the key list, so this
            // replaces any keyList given above.
            col->SetKeyListText(text(c.checkBoxes));
        }
        col->Footer().ValueType = c.footer;
        col->HideDuplicates = c.hideDuplicates;
        if (c.readOnly)
            col->SetReadOnly(true);
        if (c.hidden)
            col->SetVisible(false);
        if (c.tag)
            SetTag(col, c.tag);
        col->BlobImage = c.blobImage;
        col->OnEditButtonDown = c.OnEditButtonDown.bind(form);
        col->OnEditButtonClick = c.OnEditButtonClick.bind(form);
    }
    if (def.footerRows > 0) {
        grid->SetFooterRowCount(def.footerRows);
        grid->SumList().Active = true;
    }
    if (def.frozenCols > 0)
        grid->SetFrozenCols(def.frozenCols);
    if (parent->layout())
        parent->layout()->addWidget(grid);
    return grid;
}

} // namespace kw
