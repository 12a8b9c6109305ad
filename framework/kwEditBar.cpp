#include "kwEditBar.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kw {

namespace {

QToolButton *makeButton(QWidget *bar, const char *name, const char *text, const char *hint) {
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

template <class F>
void guarded(QWidget *w, F f) {
    try {
        f();
    } catch (const std::exception &e) {
        ShowException(e, w);
    }
}

// The grid's own record commands: the keys of the hints do the same.
void insertInto(TDBGridEh *grid) {
    TpFIBDataSet *ds = grid->DataSet();
    if (!ds)
        return;
    grid->setFocus();
    // A record being edited is saved first, with what its open cell holds; one the server
    // refuses stays as it is, and nothing is inserted.
    if (ds->isEditing())
        grid->PostRecord();
    if (ds->isEditing())
        return;
    grid->InsertRecord();
    if (!ds->isEditing() || ds->currentRow() < 0)
        return;
    // The keyboard goes to the new record's first cell that takes a value.
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        TColumnEh *c = grid->Columns()[i];
        if (c->Visible() && !c->IsReadOnly()) {
            grid->setCurrentIndex(grid->model()->index(ds->currentRow(), grid->logicalOf(c)));
            break;
        }
    }
}

bool servedByNavigator(QWidget *form, TDBGridEh *grid) {
    for (TDBNavigator *nav : form->findChildren<TDBNavigator *>()) {
        if (nav->DataSource() != grid->DataSource())
            continue;
        if (!nav->Button(TDBNavigator::nbInsert)->isHidden() || !nav->Button(TDBNavigator::nbDelete)->isHidden())
            return true;
    }
    return false;
}

} // namespace

TEditBar::TEditBar(TDBGridEh *grid, QWidget *parent) : QWidget(parent), m_grid(grid) {
    setObjectName(grid->objectName() + QStringLiteral("EditBar"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_insert = makeButton(this, "btnInsert", "+", "Вставить запись (Ins)");
    m_delete = makeButton(this, "btnDelete", "−", "Удалить запись (Ctrl+Shift+Del)");
    lay->addWidget(m_insert);
    lay->addWidget(m_delete);
    lay->addStretch(1);
    connect(m_insert, &QToolButton::clicked, this, [this] {
        guarded(m_grid, [this] { insertInto(m_grid); });
        UpdateButtons();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        guarded(m_grid, [this] {
            m_grid->setFocus();
            m_grid->DeleteRecord();
        });
        UpdateButtons();
    });
    if (TpFIBDataSet *ds = grid->DataSet()) {
        auto update = [this] { UpdateButtons(); };
        connect(ds, &TpFIBDataSet::activeChanged, this, update);
        connect(ds, &TpFIBDataSet::stateChanged, this, update);
        connect(ds, &TpFIBDataSet::currentChanged, this, update);
        connect(ds, &TpFIBDataSet::recordsInserted, this, update);
        connect(ds, &TpFIBDataSet::recordsRemoved, this, update);
        connect(ds, &TpFIBDataSet::dataReset, this, update);
        connect(ds, &TpFIBDataSet::readRefusalChanged, this, update);
    }
    UpdateButtons();
}

void TEditBar::UpdateButtons() {
    TpFIBDataSet *ds = m_grid->DataSet();
    const bool open = ds && ds->active() && !m_grid->ReadOnly();
    const bool inserts = open && m_grid->AllowInsert && ds->canInsert();
    const bool deletes = open && m_grid->AllowDelete && ds->canDelete();
    m_insert->setVisible(inserts);
    m_delete->setVisible(deletes);
    setVisible(inserts || deletes);
    if (!open)
        return;
    m_insert->setEnabled(inserts);
    // A new record never posted can always be dropped.
    m_delete->setEnabled(!ds->isEmpty() && (deletes || ds->state() == TpFIBDataSet::State::Insert));
}

void AddEditBars(QWidget *form) {
    for (TDBGridEh *grid : form->findChildren<TDBGridEh *>()) {
        if (grid->ReadOnly() || (!grid->AllowInsert && !grid->AllowDelete) || !grid->DataSet())
            continue;
        if (servedByNavigator(form, grid) || grid->findChild<TEditBar *>())
            continue;
        // Beside the record count in the grid's horizontal scroll bar: no room taken from the rows.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *bar = new TEditBar(grid, grid);
        grid->addScrollBarWidget(bar, Qt::AlignLeft);
        bar->UpdateButtons();  // the scroll bar shows what it takes
    }
}

} // namespace kw
