/*
 * Presents the grid's dataset to Qt's item views as a flat table, with one row per fetched record
 * and one column per grid column. Each cell is read through the column at that logical position.
 * setDataSet connects the dataset's signals to model notifications. Resets are bracketed by
 * begin/endResetModel under the m_resetting flag, inserts and removes become row inserts and
 * removes, and a record change becomes dataChanged on its row; most of these also emit
 * rowsChangedByDataSet. setData moves the dataset to the edited row and into edit state before it
 * writes the field. Rows arrive on demand through fetchMore.
 */
#include "DBGridEhParts.h"

#include "TFIBField.h"
#include "TpFIBDataSet.h"

TDBGridEhModel::TDBGridEhModel(TDBGridEh *grid) : QAbstractTableModel(grid), m_grid(grid) {}

void TDBGridEhModel::setDataSet(TpFIBDataSet *ds) {
    if (m_ds == ds)
        return;
    // The whole switch runs inside one reset, so views never count rows of the old dataset against
    // the new one.
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        // A dataset destroyed under the grid: no rows from here on.
        connect(ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            // Clears the flag so that a reset left open by aboutToReset does not suppress later
            // notifications.
            m_resetting = false;
            endResetModel();
        });
        // The flag makes sure a reset announced here is begun only once, even if the dataset
        // announces again before dataReset.
        connect(ds, &TpFIBDataSet::aboutToReset, this, [this] {
            if (!m_resetting) {
                m_resetting = true;
                beginResetModel();
            }
        });
        connect(ds, &TpFIBDataSet::dataReset, this, [this] {
            // Begins the reset here when no aboutToReset came first, so every endResetModel has a
            // matching begin.
            if (!m_resetting)
                beginResetModel();
            m_resetting = false;
            endResetModel();
            emit rowsChangedByDataSet();
        });
        // Opening or closing changes the row count wholesale. While a reset is already open this
        // is skipped, because dataReset will end it.
        auto structural = [this] {
            if (!m_resetting) {
                beginResetModel();
                endResetModel();
                emit rowsChangedByDataSet();
            }
        };
        connect(ds, &TpFIBDataSet::opened, this, structural);
        connect(ds, &TpFIBDataSet::closed, this, structural);
        connect(ds, &TpFIBDataSet::recordsAboutToBeInserted, this,
                [this](int f, int l) { beginInsertRows({}, f, l); });
        connect(ds, &TpFIBDataSet::recordsInserted, this, [this] {
            endInsertRows();
            emit rowsChangedByDataSet();
        });
        connect(ds, &TpFIBDataSet::recordsAboutToBeRemoved, this,
                [this](int f, int l) { beginRemoveRows({}, f, l); });
        connect(ds, &TpFIBDataSet::recordsRemoved, this, [this] {
            endRemoveRows();
            emit rowsChangedByDataSet();
        });
        connect(ds, &TpFIBDataSet::recordChanged, this, [this](int row) {
            // Repaints every cell of the row, but only for a row inside the current count and when
            // columns exist.
            if (row >= 0 && row < rowCount() && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            emit rowsChangedByDataSet();
        });
        connect(ds, &TpFIBDataSet::stateChanged, this, [this] {
            // A change of dataset state repaints only the current row's vertical header, where the
            // indicator draws its edit and insert marks.
            const int row = m_ds ? m_ds->currentRow() : -1;
            if (row >= 0 && row < rowCount())
                emit headerDataChanged(Qt::Vertical, row, row);
        });
    }
    endResetModel();
}

int TDBGridEhModel::rowCount(const QModelIndex &parent) const {
    // A closed dataset has no rows, whatever its record count.
    if (parent.isValid() || !m_ds || !m_ds->active())
        return 0;
    return m_ds->recordCount();
}

int TDBGridEhModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_grid->m_columns.size());
}

QVariant TDBGridEhModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !m_ds)
        return {};
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    if (!col)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return col->DisplayText(row);
    case Qt::EditRole: {
        TFIBField *f = col->Field();
        if (!f || f->index() < 0)
            return {};
        // A column with a key list edits the pick text that matches the stored key, not the key
        // itself.
        if (!col->KeyList().isEmpty())
            return col->PickTextOf(m_ds->value(row, f->index()));
        return m_ds->editText(row, f->index());
    }
    case Qt::TextAlignmentRole:
        return int(col->Alignment() | Qt::AlignVCenter);
    case Qt::CheckStateRole: {
        if (!col->ShowsCheckbox())
            return {};
        TFIBField *f = col->Field();
        if (!f || f->index() < 0)
            return {};
        const QVariant v = m_ds->value(row, f->index());
        // A null value shows as unchecked. A boolean field without keys uses its truth value.
        // Otherwise the value is compared with the first key, "1" by default: with keys {"Y","N"},
        // the value "Y" is Checked.
        if (v.isNull())
            return Qt::Unchecked;
        if (f->dataType() == TFieldType::ftBoolean && col->KeyList().isEmpty())
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        const QString checkedKey = col->KeyList().value(0, QStringLiteral("1"));
        return v.toString() == checkedKey ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::ToolTipRole:
        // A tooltip appears only for memo columns or for display texts longer than 40 characters.
        if (col->IsMemo() || col->DisplayText(row).size() > 40)
            return col->DisplayText(row);
        return {};
    default:
        return {};
    }
}

bool TDBGridEhModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || !m_ds)
        return false;
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    TFIBField *f = col ? col->Field() : nullptr;
    if (!f || col->IsReadOnly())
        return false;
    // Moves to the row first, so that edit() and the field write apply to the record of the edited
    // cell.
    if (m_ds->currentRow() != index.row())
        m_ds->setCurrentRow(index.row());
    if (!m_ds->isEditing())
        m_ds->edit();
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        if (f->dataType() == TFieldType::ftBoolean && col->KeyList().isEmpty())
            f->setValue(on);
        else
            f->setAsString(col->KeyList().value(on ? 0 : 1, on ? QStringLiteral("1") : QStringLiteral("0")));
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    if (!col->KeyList().isEmpty()) {
        // The editor shows pick texts; the field stores the key at the same position.
        const QString text = value.toString();
        // With picks {"Yes","No"} and keys {"1","0"}, the text "No" is at position 1 and stores
        // "0". An empty text clears the field, a raw key is stored as is, and any other text is
        // refused.
        const int pos = col->PickList().indexOf(text);
        if (pos >= 0 && pos < col->KeyList().size())
            f->setAsString(col->KeyList().at(pos));
        else if (text.isEmpty())
            f->clear();
        else if (col->KeyList().contains(text))
            f->setAsString(text);
        else
            return false;
        return true;
    }
    // Strings go through setAsString, so the field parses them by its own type. A null value
    // clears the field.
    if (value.typeId() == QMetaType::QString)
        f->setAsString(value.toString());
    else if (value.isNull())
        f->clear();
    else
        f->setValue(value);
    // Every non-null value written from the editor is offered to an active most-recently-used
    // list.
    if (col->MRUList.Active && !value.isNull())
        col->MRUList.Add(value.toString());
    return true;
}

QVariant TDBGridEhModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        TColumnEh *col = m_grid->columnAtLogical(section);
        if (!col)
            return {};
        if (role == Qt::DisplayRole)
            return col->TitleCaption();
        if (role == Qt::ToolTipRole)
            return col->Title().Hint;
        return {};
    }
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags TDBGridEhModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TColumnEh *col = m_grid->columnAtLogical(index.column());
    // Checkbox cells toggle through the check state without an editor, and image cells take no
    // editor.
    if (col && !col->IsReadOnly() && !col->ShowsCheckbox() && !col->IsImage())
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDBGridEhModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && m_ds && m_ds->active() && m_ds->canFetchMore();
}

void TDBGridEhModel::fetchMore(const QModelIndex &parent) {
    if (parent.isValid() || !m_ds)
        return;
    // Asks the dataset for its configured block, or 1000 records when it has none.
    const int block = m_ds->fetchBlockSize() > 0 ? m_ds->fetchBlockSize() : 1000;
    m_ds->fetchMore(block);  // the dataset's insert signals add the rows
}
