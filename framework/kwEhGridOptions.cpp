/*
 * Lets the user choose which of a grid's columns are visible, how many columns stay frozen, and
 * whether the per-grid "Диалог" setting is on, then applies these choices to the grid when Да is
 * pressed. ShowGridOptions opens at most one dialog at a time and keeps it in g_dialog, which
 * dlgGridOptions returns. The dialog deletes itself when closed, which clears that QPointer. The
 * constructor fills the list from the grid's columns in column order, and Button1Click writes the
 * ticks back by the same positions.
 */
#include "kwEhGridOptions.h"

#include "DBGridEh.h"
#include "Main.h"
#include "regini.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>

namespace {
// While the dialog exists, this points to it. Because the dialog is deleted on close, this
// QPointer then becomes null, and ShowGridOptions can open a new dialog.
QPointer<TdlgGridOptions> g_dialog;
}

TdlgGridOptions *dlgGridOptions() {
    return g_dialog;
}

TdlgGridOptions::TdlgGridOptions(TDBGridEh *grid, QWidget *owner) : QDialog(owner, Qt::Tool), m_grid(grid) {
    setObjectName(QStringLiteral("dlgGridOptions"));
    setWindowTitle(QStringLiteral("Настройка сетки"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    resize(430, 214);

    GroupBox1 = new QGroupBox(QStringLiteral("Колонки"), this);
    ToolBar1 = new QToolBar(GroupBox1);
    cbFrozenCols = new QSpinBox(ToolBar1);
    cbFrozenCols->setObjectName(QStringLiteral("cbFrozenCols"));
    cbFrozenCols->setFixedWidth(43);
    cbFrozenCols->setToolTip(QStringLiteral("Количество зафиксированных колонок"));
    cbFrozenCols->setRange(INT_MIN, INT_MAX);
    cbDialog = new QCheckBox(QStringLiteral("диалог"), ToolBar1);
    cbDialog->setObjectName(QStringLiteral("cbDialog"));
    ToolBar1->addWidget(cbFrozenCols);
    ToolBar1->addWidget(cbDialog);
    chColumns = new QListWidget(GroupBox1);
    chColumns->setObjectName(QStringLiteral("chColumns"));
    auto *gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(ToolBar1);
    gl->addWidget(chColumns, 1);

    auto *right = new QWidget(this);
    right->setFixedWidth(88);
    Button1 = new QPushButton(QStringLiteral("Да"), right);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), right);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *rl = new QVBoxLayout(right);
    rl->addWidget(Button1);
    rl->addWidget(Button2);
    rl->addStretch(1);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(GroupBox1, 1);
    lay->addWidget(right);
    // The grid is changed only here, before accept closes the dialog. Отмена rejects without
    // touching the grid.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Columns in column order, hidden ones included, ticked when shown.
    for (TColumnEh *c : grid->Columns().toList()) {
        auto *item = new QListWidgetItem(c->TitleCaption(), chColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c->Visible() ? Qt::Checked : Qt::Unchecked);
    }
    cbFrozenCols->setValue(grid->FrozenCols());
    // The box is ticked when the grid's section has no Диалог value stored yet.
    cbDialog->setChecked(programSettings().ReadBool(grid->gridSectionName(), QStringLiteral("Диалог"), true));
}

void TdlgGridOptions::Button1Click() {
    if (!m_grid)
        return;
    const QList<TColumnEh *> cols = m_grid->Columns().toList();
    // List items and grid columns are matched by position, stopping at the end of the shorter
    // list. Any column beyond the list's length keeps its visibility.
    for (int i = 0; i < chColumns->count() && i < cols.size(); ++i)
        cols[i]->SetVisible(chColumns->item(i)->checkState() == Qt::Checked);
    m_grid->SetFrozenCols(cbFrozenCols->value());
    // Unticking clears the grid's double-click handler at once. Ticking leaves the handler as it
    // is, and only the stored setting changes.
    if (!cbDialog->isChecked())
        m_grid->OnDblClick = nullptr;
    programSettings().WriteBool(m_grid->gridSectionName(), QStringLiteral("Диалог"), cbDialog->isChecked());
}

void ShowGridOptions(TDBGridEh *grid) {
    // Does nothing for a null grid, or while a dialog is already open.
    if (!grid || g_dialog)
        return;
    QWidget *owner = frmMain ? static_cast<QWidget *>(frmMain) : grid->window();
    g_dialog = new TdlgGridOptions(grid, owner);
    g_dialog->exec();
}
