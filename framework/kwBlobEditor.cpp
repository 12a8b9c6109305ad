/*
 * Builds a frameless modal text editor bound to one field of a grid column, and places drop-down
 * windows under a control on the screen. EditColumnText selects the column, creates the editor
 * over the active window, sizes it to the column width plus its button panel, drops it under the
 * grid's cell editor or the current cell, binds its memo to the grid's data source and the
 * column's field, and runs it modally. The editor's two actions post or cancel the dataset's edit,
 * and their enabled state follows the dataset's state. After the editor closes, an open cell
 * editor is reloaded from the field.
 */
#include "kwBlobEditor.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "messages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Without a title bar the window has no frame, so the style sheet at the end draws a one-pixel
// border; the 400 × 160 size is only a start, since EditColumnText sets the width before the form
// is shown.
TdlgFormEditor::TdlgFormEditor(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dlgFormEditor"));
    setWindowTitle(QStringLiteral("Редактор поля"));
    setModal(true);
    resize(400, 160);

    DBMemo1 = new TDBMemoEh(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemo1->setTabChangesFocus(false);
    // The dialog filters the memo's key presses (see eventFilter), so Esc and Ctrl+Enter reach the
    // buttons before the memo can take them.
    DBMemo1->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(66);

    DataSetPost1 = new TAction(QStringLiteral("DataSetPost1"), QStringLiteral("ОК"), this);
    DataSetPost1->setToolTip(QStringLiteral("Сохранить изменения"));
    DataSetCancel1 = new TAction(QStringLiteral("DataSetCancel1"), QStringLiteral("Отмена"), this);
    DataSetCancel1->setToolTip(QStringLiteral("Отменить изменения"));
    // One enable rule serves both actions: a data source with a dataset in edit; with no data
    // source bound, as right after construction, both stay off.
    DataSetPost1->OnUpdate = [this](TAction *a) {
        TDataSource *s = DBMemo1->DataSource();
        a->setEnabled(s && s->DataSet() && s->DataSet()->isEditing());
    };
    DataSetCancel1->OnUpdate = DataSetPost1->OnUpdate;
    // An exception from the flush or the post is shown in a message over the dialog and does not
    // leave the action.
    DataSetPost1->OnExecute = [this](TAction *) {
        TDataSource *s = DBMemo1->DataSource();
        try {
            FlushDataControls(s);
            if (s && s->DataSet() && s->DataSet()->isEditing())
                s->DataSet()->post();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    };
    DataSetCancel1->OnExecute = [this](TAction *) {
        TDataSource *s = DBMemo1->DataSource();
        if (s && s->DataSet() && s->DataSet()->isEditing())
            s->DataSet()->cancel();
    };

    // Button1 takes the post action's caption; only Button1's enabled state is tied to an action,
    // through the changed signal below.
    Button1 = new QPushButton(DataSetPost1->text(), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Update on the action recomputes its state; the changed signal then carries it to the button,
    // so Button1 is never enabled while no edit is in progress.
    connect(DataSetPost1, &QAction::changed, this, [this] { Button1->setEnabled(DataSetPost1->isEnabled()); });

    auto *pl = new QVBoxLayout(Panel1);
    pl->setContentsMargins(3, 3, 3, 3);
    pl->addWidget(Button1);
    pl->addWidget(Button2);
    pl->addStretch(1);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    lay->addWidget(DBMemo1, 1);
    lay->addWidget(Panel1);
    setStyleSheet(QStringLiteral("QDialog#dlgFormEditor { border: 1px solid palette(dark); }"));
}

void TdlgFormEditor::Button1Click() {
    // The result is set before the post runs: a failed post closes the editor all the same and
    // leaves the record in edit.
    setResult(QDialog::Accepted);
    DataSetPost1->Execute();
    done(QDialog::Accepted);
}

// Cancel also ends with Accepted, so exec returns Accepted whichever button closed the form;
// EditColumnText does not look at the result.
void TdlgFormEditor::Button2Click() {
    DataSetCancel1->Execute();
    done(QDialog::Accepted);
}

// Closing the window by any other way goes through the same cancel, so the record is not left in
// edit.
void TdlgFormEditor::reject() {
    Button2Click();
}

// Esc outside the memo clicks Button2, the same path as the button and as Esc inside the memo.
void TdlgFormEditor::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        Button2->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TdlgFormEditor::eventFilter(QObject *object, QEvent *event) {
    // Keyboard preview: Esc in the memo is a click of "Отмена"; Ctrl+Enter is "Ok" (a plain
    // Enter starts a new line of the text).
    if (object == DBMemo1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            Button2->click();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            // A disabled Ok, with no edit in progress, still swallows Ctrl+Enter, so no line is
            // added to the text either.
            if (Button1->isEnabled())
                Button1->click();
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

// ---------------------------------------------------------------------------------------------

void DropDownFormUnderRect(QWidget *Form, const QRect &c) {
    // A rectangle on no screen falls back to the primary screen, and with no screen at all to a
    // 1024 × 768 area at the origin.
    QScreen *screen = QGuiApplication::screenAt(c.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect wa = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The first try is directly under the rectangle at the form's current size.
    QRect f(QPoint(c.left(), c.top() + c.height()), Form->size());
    // Cut to the work area's width, then keep the right and left edges inside it.
    if (f.width() > wa.width())
        f.setWidth(wa.width());
    if (f.left() + f.width() > wa.left() + wa.width())
        f.moveLeft(wa.left() + wa.width() - f.width());
    if (f.left() < wa.left())
        f.moveLeft(wa.left());
    // Above the control when it does not fit below and there is more room above.
    const int waBottom = wa.top() + wa.height();
    const int roomBelow = waBottom - (c.top() + c.height());
    const int roomAbove = c.top() - wa.top();
    // Example: work area 0..1040 high, control top 900 and height 20, form 300 high: bottom 1220
    // is past 1040 and room below (120) is less than above (900), so the top becomes 900 − 300 =
    // 600.
    if (f.top() + f.height() > waBottom && roomBelow < roomAbove)
        f.moveTop(c.top() - f.height());
    if (f.top() < wa.top())
        f.setTop(wa.top());  // the bottom stays: the height is cut by the difference
    // Example: control top 320 and height 20, form 800 high: room below 700 is not less than above
    // 320, so the form stays at 340 and its height is cut to 700.
    if (f.top() + f.height() > waBottom)
        f.setHeight(waBottom - f.top());
    Form->resize(f.size());
    Form->move(f.topLeft());
}

// A null form or control does nothing; the control's top-left is mapped to screen coordinates so
// the rectangle matches the work area's.
void DropDownFormUnder(QWidget *Form, QWidget *Control) {
    if (!Form || !Control)
        return;
    DropDownFormUnderRect(Form, QRect(Control->mapToGlobal(QPoint(0, 0)), Control->size()));
}

// A null column, or a column not in a grid, opens nothing.
void EditColumnText(TColumnEh *Column) {
    if (!Column || !Column->Grid())
        return;
    TDBGridEh *grid = Column->Grid();
    // The column becomes the grid's selected one before the cell editor and the current index are
    // read below.
    if (grid->SelectedColumn() != Column)
        grid->SetSelectedColumn(Column);
    auto *form = new TdlgFormEditor(QApplication::activeWindow());
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TdlgFormEditor> guard(form);
    // Width first, so that the placement keeps the whole form inside the work area.
    form->resize(Column->Width() + form->Panel1->width(), form->height());
    form->DBMemo1->setFont(grid->font());
    // Held in a QPointer so that a cell editor destroyed while the dialog runs reads as null
    // afterwards and is not touched.
    QPointer<QWidget> cellEditor = grid->InplaceEditor();
    if (cellEditor) {
        DropDownFormUnder(form, cellEditor);
    } else {
        // No cell editor (a read-only cell): under the cell itself.
        const QRect cell = grid->visualRect(grid->currentIndex());
        DropDownFormUnderRect(form, QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    }
    TDataSource *source = grid->DataSource();
    form->DBMemo1->SetDataSource(source);
    form->DBMemo1->SetDataField(Column->FieldName());
    // The form is the context of the connection below, so the lambda is no longer called once the
    // form is destroyed.
    auto updateButton = [form] {
        form->DataSetPost1->Update();
        form->Button1->setEnabled(form->DataSetPost1->isEnabled());
    };
    // With no dataset the button state is set once and does not follow later changes.
    if (TpFIBDataSet *ds = source ? source->DataSet() : nullptr)
        QObject::connect(ds, &TpFIBDataSet::stateChanged, form, updateButton);
    updateButton();
    // exec blocks in a nested event loop until one of the buttons, Esc or Ctrl+Enter ends the
    // dialog.
    form->exec();
    // An open cell editor shows the field as the text editor left it.
    if (cellEditor && grid->itemDelegate() && grid->currentIndex().isValid())
        grid->itemDelegate()->setEditorData(cellEditor, grid->currentIndex());
}

// A null grid does nothing.
void EditSelectedColumnText(TDBGridEh *Grid) {
    if (Grid)
        EditColumnText(Grid->SelectedColumn());
}
