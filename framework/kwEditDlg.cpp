/*
 * Builds and runs a modal record editor from a grid: each visible column gets a label and a bound
 * editor, placed on a tab named after the column's title group. EditGridRecord creates the dialog,
 * Build lays it out from the columns, and exec shows it. Each page's Tag holds the top coordinate
 * of its next row, and Build advances it as rows are added. The OK, Apply and Cancel buttons work
 * through two actions that are enabled only while the dataset is editing. An event filter on each
 * page keeps the editors stretched to the page's right edge.
 */
#include "kwEditDlg.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "messages.h"
#include "tag.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The dialog most recently made by EditGridRecord. QPointer turns it null once the dialog is
// deleted on close.
QPointer<TkwEditDialog> g_current;

// The editors' left edge when labels are kLabelWidth wide; Build shifts it right by any extra
// label width.
constexpr int kEditorLeft = 124;
constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 110;
constexpr int kLabelHeight = 24;
// Caps the width a single word can claim, so one very long word cannot push the editors far to the
// right.
constexpr int kLabelWidthMax = 260;
constexpr int kFirstTop = 10;
constexpr int kMemoHeight = 89;

bool isIntegerType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger;
}

bool isFloatType(TFieldType t) {
    return t == TFieldType::ftFloat || t == TFieldType::ftBCD;
}

// The label of a title: the caption after the group (the last level of a three-level title).
QString labelText(const QString &title) {
    // Traces: "Name" gives "Name:", "Group|Name" gives "Name:", and "A|B|C" gives "B|C:" and then
    // "C:". The colon is appended before the second cut.
    int bar = int(title.indexOf(QLatin1Char('|')));
    if (bar < 0)
        return title + QLatin1Char(':');
    QString s = title.mid(bar + 1) + QLatin1Char(':');
    bar = int(s.indexOf(QLatin1Char('|')));
    if (bar >= 0)
        s = s.mid(bar + 1);
    return s;
}

} // namespace

// Only the fixed parts are made here; the pages' editors and labels come from Build.
TkwEditDialog::TkwEditDialog(QWidget *owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("kwEditDialog"));
    setWindowTitle(QStringLiteral("Редактор"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setSizeGripEnabled(true);
    setMinimumWidth(520);
    resize(520, 240);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // The page's Tag starts at kFirstTop and grows as rows are placed. The filter lets the editors
    // follow page resizes.
    SetTag(TabSheet1, kFirstTop);
    TabSheet1->installEventFilter(this);
    PageControl1->addTab(TabSheet1, QStringLiteral("Основные сведения"));

    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setFixedWidth(240);

    DatasetPost1 = new TAction(QStringLiteral("DatasetPost1"), QStringLiteral("ОК"), this);
    DatasetPost1->setToolTip(QStringLiteral("Сохранить изменения"));
    // With WidgetWithChildrenShortcut, Ctrl+S posts only while focus is inside the dialog.
    DatasetPost1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    DatasetPost1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DatasetPost1->SetCategory(QStringLiteral("Dataset"));
    addAction(DatasetPost1);
    DatasetCancel1 = new TAction(QStringLiteral("DatasetCancel1"), QStringLiteral("Отмена"), this);
    DatasetCancel1->setToolTip(QStringLiteral("Отменить изменения"));
    DatasetCancel1->SetCategory(QStringLiteral("Dataset"));
    // Post and Cancel are enabled only while the bound dataset is editing or inserting; Cancel
    // reuses this same handler below.
    DatasetPost1->OnUpdate = [this](TAction *a) {
        TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
        a->setEnabled(ds && ds->isEditing());
    };
    // Post errors are shown here and not passed on, so the callers of Execute always continue.
    DatasetPost1->OnExecute = [this](TAction *) {
        try {
            postRecord();
        } catch (const std::exception &e) {
            ShowException(e, this);
        }
    };
    DatasetCancel1->OnUpdate = DatasetPost1->OnUpdate;
    DatasetCancel1->OnExecute = [this](TAction *) {
        TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
        if (ds && ds->isEditing())
            ds->cancel();
    };

    // Button1 posts and closes (the default button, so Enter triggers it), Button3 posts and stays
    // open, and Button2 cancels and closes.
    Button1 = new QPushButton(DatasetPost1->text(), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(DatasetPost1->toolTip());
    Button1->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("Применить"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(DatasetPost1->toolTip());
    Button3->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Отменить изменения"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The buttons follow the post action's enabled state whenever that action changes.
    connect(DatasetPost1, &QAction::changed, this, [this] {
        Button1->setEnabled(DatasetPost1->isEnabled());
        Button3->setEnabled(DatasetPost1->isEnabled());
    });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(PageControl1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button3);
    bottom->addWidget(Button2);
    lay->addLayout(bottom);
    updateActions();
}

TkwEditDialog::~TkwEditDialog() = default;

TkwEditDialog *TkwEditDialog::Current() {
    return g_current;
}

void TkwEditDialog::EditGridRecord(TDBGridEh *Grid) {
    if (!Grid)
        return;
    // The dialog's owner is the main window when there is one, otherwise the grid's own top-level
    // window.
    QWidget *owner = frmMain ? static_cast<QWidget *>(frmMain) : Grid->window();
    auto *dlg = new TkwEditDialog(owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    g_current = dlg;
    // If Build throws, the dialog has never run, so it is deleted here and the exception passes on
    // to the caller.
    try {
        dlg->Build(Grid);
    } catch (...) {
        delete dlg;
        throw;
    }
    // Runs modally; when the dialog closes, WA_DeleteOnClose frees it.
    dlg->exec();
}

void TkwEditDialog::Build(TDBGridEh *Grid) {
    m_grid = Grid;
    m_source = Grid->DataSource();
    DBNavigator1->SetDataSource(m_source);
    // Keeps the buttons in step as the dataset enters or leaves edit state.
    if (TpFIBDataSet *ds = Grid->DataSet())
        connect(ds, &TpFIBDataSet::stateChanged, this, [this] { updateActions(); });
    TFIBField *selected = Grid->SelectedField();
    // Labels are never cut: the label column is as wide as the longest word of any label (a
    // label wraps between its words and grows in height), the editors start after it.
    m_labelWidth = kLabelWidth;
    // First pass, for widths only. The font is made bold just as the label's will be, because bold
    // words are wider. Example: a widest word of 150 px gives a label width of 156, editors
    // starting at 170 and a minimum dialog width of 566.
    for (TColumnEh *column : Grid->Columns().toList()) {
        if (!column->Visible())
            continue;
        QFont lf = font();
        TFIBField *field = column->Field();
        lf.setBold((field && field->required()) || column->Title().Bold);
        const QFontMetrics fm(lf);
        for (const QString &word : labelText(column->TitleCaption()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            m_labelWidth = std::max(m_labelWidth, std::min(fm.horizontalAdvance(word) + 6, kLabelWidthMax));
    }
    m_editorLeft = kEditorLeft + (m_labelWidth - kLabelWidth);
    if (m_editorLeft > kEditorLeft) {
        setMinimumWidth(520 + m_editorLeft - kEditorLeft);
        resize(std::max(width(), minimumWidth()), height());
    }
    // Second pass: this creates the rows in column order.
    for (TColumnEh *column : Grid->Columns().toList()) {
        if (!column->Visible())
            continue;
        const QString T = column->TitleCaption();
        // The page: the first page for an ungrouped title, else the page of the group.
        QWidget *page = TabSheet1;
        // The text before the first '|' names the group. GroupPage skips the first page, so a
        // group captioned like the first tab still gets its own tab.
        const int bar = int(T.indexOf(QLatin1Char('|')));
        if (bar >= 0) {
            const QString G = T.left(bar);
            page = GroupPage(G);
            if (!page) {
                page = new QWidget;
                page->setObjectName(QStringLiteral("TabSheet%1").arg(PageControl1->count() + 1));
                SetTag(page, kFirstTop);
                page->installEventFilter(this);
                PageControl1->addTab(page, G);
            }
        }
        const int top = Tag(page);
        QWidget *editor = createEditor(column, page);
        editor->move(m_editorLeft, top);
        // The width comes from the dialog, because the page has not been laid out yet; the page's
        // resize filter corrects it later.
        editor->resize(width() - m_editorLeft - 6, editor->height());
        m_editors.append({column, editor});
        TFIBField *field = column->Field();
        // The editor of the grid's selected field receives focus when the dialog is first shown.
        if (field && field == selected)
            m_focusEditor = editor;

        auto *label = new QLabel(labelText(T), page);
        label->setObjectName(QStringLiteral("Label_") + column->FieldName());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(editor);
        QFont lf = label->font();
        lf.setBold((field && field->required()) || column->Title().Bold);
        label->setFont(lf);
        // A label of several lines gets their height, and the next editor starts below it.
        const int textHeight = label->heightForWidth(m_labelWidth);
        label->setGeometry(kLabelLeft, top, m_labelWidth, std::max(kLabelHeight, textHeight));
        m_labels.append({column, label});

        // The next row starts below the taller of the editor and the label text, plus 4. Example:
        // with top 10, an editor 22 high and text 16 high, the next row starts at 36.
        SetTag(page, top + std::max(editor->height(), textHeight) + 4);
        // The dialog only ever grows, keeping 100 px below the lowest row of any page; raising the
        // minimum height stops it being shrunk over those rows.
        const int h = std::max(height(), Tag(page) + 100);
        resize(width(), h);
        setMinimumHeight(h);
    }
    updateActions();
}

QWidget *TkwEditDialog::createEditor(TColumnEh *column, QWidget *page) {
    TFIBField *f = column->Field();
    const QString name = column->FieldName();
    QWidget *editor = nullptr;
    const TFieldType type = f ? f->dataType() : TFieldType::ftUnknown;
    // The first matching branch wins: lookup, boolean, two-key check box, blob, plain number,
    // keyed number, date, then text. A lookup editor writes the record's key fields and lists
    // values from the lookup dataset.
    if (f && f->fieldKind() == TFieldKind::fkLookup) {
        auto *e = new TDBLookupComboboxEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(f->keyFields());
        // The list source is a child of the editor and is deleted with it.
        auto *listSource = new TDataSource(f->lookupDataSet(), e);
        listSource->setObjectName(QStringLiteral("ListSource_") + name);
        e->SetKeyField(f->lookupKeyFields());
        e->SetListField(f->lookupResultField());
        e->SetListSource(listSource);
        editor = e;
    } else if (type == TFieldType::ftBoolean) {
        auto *e = new TDBCheckBoxEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        editor = e;
    } else if (f && column->Checkboxes() && column->KeyList().size() >= 2) {
        // A yes/no column ("1\r0", "-1\r0"): a check box storing the column's two key values.
        auto *e = new TDBCheckBoxEh(page);
        // The first key is stored when the box is checked and the second when it is unchecked; for
        // "1\r0" that is 1 and 0.
        e->ValueChecked = column->KeyList().at(0);
        e->ValueUnchecked = column->KeyList().at(1);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        editor = e;
    } else if (f && f->isBlob()) {
        auto *e = new TDBMemoEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->resize(e->width(), kMemoHeight);
        editor = e;
    } else if ((isIntegerType(type) || isFloatType(type)) && column->KeyList().isEmpty()) {
        auto *e = new TDBNumberEditEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        e->setToolTip(f->fieldClassName());
        e->SetEditButtonVisible(true);
        e->SetSpinButtons(isIntegerType(type));
        editor = e;
    } else if (isIntegerType(type) || isFloatType(type)) {
        auto *e = new TDBComboBoxEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        // Items are the pick list; a key without a pick text shows the key itself.
        QStringList items = column->PickList();
        // The items are padded to the number of keys. Example: with 2 pick texts and 3 keys, the
        // third item shows the third key's text.
        for (int i = int(items.size()); i < column->KeyList().size(); ++i)
            items << column->KeyList().at(i);
        e->SetItemsAndKeys(items, column->KeyList());
        editor = e;
    } else if (type == TFieldType::ftDate) {
        auto *e = new TDBDateTimeEditEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        editor = e;
    } else {
        auto *e = new TDBEditEh(page);
        e->SetDataSource(m_source);
        e->SetDataField(name);
        // A column kept from typing in the grid (a student's name) still takes the values of a
        // new record: otherwise the record could only be stored without them. Only where new
        // records may be added at all (the server's privileges included).
        TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
        // The insert state is read once, when the editor is built, and is not rechecked later.
        const bool newRecord = ds && ds->state() == TpFIBDataSet::State::Insert && ds->canInsert();
        e->SetReadOnlyControl(column->ReadOnly() && !newRecord);
        editor = e;
    }
    editor->setObjectName(QStringLiteral("Editor_") + name);
    // A memo keeps its kMemoHeight; every other editor takes its preferred height.
    if (!qobject_cast<TDBMemoEh *>(editor))
        editor->resize(editor->width(), editor->sizeHint().height());
    return editor;
}

// Returns the first tab with this caption, or nullptr so that Build creates one.
QWidget *TkwEditDialog::GroupPage(const QString &caption) const {
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i) != TabSheet1 && PageControl1->tabText(i) == caption)
            return PageControl1->widget(i);
    return nullptr;
}

// Returns nullptr for a column that got no editor, such as a hidden one.
QWidget *TkwEditDialog::EditorOf(const TColumnEh *column) const {
    for (const auto &e : m_editors)
        if (e.first == column)
            return e.second;
    return nullptr;
}

QLabel *TkwEditDialog::LabelOf(const TColumnEh *column) const {
    for (const auto &l : m_labels)
        if (l.first == column)
            return l.second;
    return nullptr;
}

// Runs both actions' update handlers and then copies the post state to both buttons.
void TkwEditDialog::updateActions() {
    DatasetPost1->Update();
    DatasetCancel1->Update();
    Button1->setEnabled(DatasetPost1->isEnabled());
    Button3->setEnabled(DatasetPost1->isEnabled());
}

// Pending editor text is written into the fields first, so the post stores what is on screen. An
// exception from either step goes to the caller.
void TkwEditDialog::postRecord() {
    TpFIBDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds)
        return;
    FlushDataControls(m_source);
    if (ds->isEditing())
        ds->post();
}

void TkwEditDialog::Button1Click() {
    // A text that an editor cannot take (a mistyped date) keeps the dialog open, the text in its
    // editor for correction; the error box says why.
    try {
        FlushDataControls(m_source);
    } catch (const std::exception &e) {
        ShowException(e, this);
        return;
    }
    // The dialog's result is set before the post runs, so a failed post still closes it
    // (the record stays in edit in the grid).
    setResult(QDialog::Accepted);
    DatasetPost1->Execute();
    done(QDialog::Accepted);
}

void TkwEditDialog::Button3Click() {
    // Apply posts but leaves the dialog open; the buttons are refreshed afterwards.
    DatasetPost1->Execute();
    updateActions();
}

void TkwEditDialog::Button2Click() {
    // Cancelling does nothing when the dataset is not editing; the dialog closes either way.
    DatasetCancel1->Execute();
    done(QDialog::Accepted);
}

void TkwEditDialog::reject() {
    // Esc: the cancel button.
    Button2Click();
}

void TkwEditDialog::FormShow() {
    if (!m_focusEditor)
        return;
    // Walks up from the editor to the tab page that contains it, so that page is shown before the
    // editor takes focus.
    for (QWidget *w = m_focusEditor->parentWidget(); w; w = w->parentWidget())
        if (PageControl1->indexOf(w) >= 0) {
            PageControl1->setCurrentWidget(w);
            break;
        }
    m_focusEditor->setFocus(Qt::OtherFocusReason);
}

void TkwEditDialog::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // showEvent runs on every show; centring and initial focus are done only the first time.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Centred on the main window.
    QWidget *centreOf = frmMain ? static_cast<QWidget *>(frmMain) : parentWidget();
    if (centreOf && centreOf->isVisible()) {
        const QRect g = centreOf->frameGeometry();
        move(g.center() - QPoint(width() / 2, height() / 2));
    }
    FormShow();
}

bool TkwEditDialog::eventFilter(QObject *object, QEvent *event) {
    // Only resizes of tab pages are handled. Editors keep an 8 px right margin and are never
    // narrower than 60 px.
    if (event->type() == QEvent::Resize && PageControl1->indexOf(qobject_cast<QWidget *>(object)) >= 0) {
        // Editors are anchored on the right of their page.
        auto *page = static_cast<QWidget *>(object);
        for (const auto &e : m_editors)
            if (e.second->parentWidget() == page)
                e.second->resize(std::max(60, page->width() - m_editorLeft - 8), e.second->height());
    }
    return QDialog::eventFilter(object, event);
}
