/*
 * Builds the report designer window around one TfrxDesignerDocument: page tabs over a scrollable
 * canvas in the centre, the property inspector and the data tree on the right, a vertical palette
 * of object tools on the left, and menus and tool bars above. Every command is a QAction made by
 * addCommand, kept by name in m_actions, and run through run(), which turns EfrxError and
 * std::exception into warning boxes instead of letting them escape. The template is changed only
 * through the document. The document's changed, pageChanged and selectionChanged signals and its
 * undo stack's signals drive updateTabs, updateActions and updateTitle. Dialogs gather their input
 * first; the change is then made inside one edit() call, so each dialog gives one undo step, and
 * closing asks confirmClose once before the window goes.
 */
#include "frxDesignerForm.h"

#include "frxDesigner.h"
#include "frxDesignerCanvas.h"
#include "frxDesignerDataTree.h"
#include "frxDesignerDialogs.h"
#include "frxDesignerDocument.h"
#include "frxDesignerInspector.h"
#include "frxDesignerNames.h"
#include "frxdata.h"
#include "messages.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

// The document is made first because the canvas, the inspector and the data tree all take it. The
// widgets are then laid out, every action is registered, and the signals are wired. Since no
// document signal has fired by the end, the three update calls at the bottom bring the tabs, the
// enabled states and the title in line with the report passed in.
TfrxDesignerForm::TfrxDesignerForm(TfrxReport *report, TfrxDesigner *settings, QWidget *parent)
    : QDialog(parent), m_report(report), m_settings(settings) {
    setObjectName(QStringLiteral("TfrxDesignerForm"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    resize(1500, 940);
    // Parented to the form, so the document lives exactly as long as the window; `settings` may be
    // null, in which case the document falls back to its own defaults for new pages and texts.
    m_doc = new TfrxDesignerDocument(report, settings, this);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Centre: page tabs over the surface.
    m_canvas = new TfrxDesignerCanvas(m_doc);
    m_canvas->setObjectName(QStringLiteral("Canvas"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("ScrollArea"));
    m_scroll->setWidget(m_canvas);
    // With widgetResizable off the canvas keeps the size it gives itself, so a large page or zoom
    // brings up scroll bars instead of being squeezed into the viewport.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    m_tabs->setExpanding(false);
    auto centre = new QWidget;
    auto cl = new QVBoxLayout(centre);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addWidget(m_tabs);
    cl->addWidget(m_scroll, 1);

    // Right: properties over data.
    m_inspector = new TfrxDesignerInspector(m_doc);
    m_inspector->setObjectName(QStringLiteral("Inspector"));
    // The inspector hands long text properties to the form: editText shows the text dialog, writes
    // the edited text back only on OK, and returns false on cancel so the inspector leaves the
    // property alone.
    m_inspector->editTextHook = [this](TfrxComponent *c, const QString &path, QString &text) { return editText(c, path, text); };
    m_dataTree = new TfrxDesignerDataTree(m_doc);
    m_dataTree->setObjectName(QStringLiteral("DataTree"));
    // A custom context menu policy makes right-clicks emit customContextMenuRequested, which is
    // connected to dataTreeMenu further down.
    m_dataTree->tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto right = new QSplitter(Qt::Vertical);
    auto propBox = new QWidget;
    auto pl = new QVBoxLayout(propBox);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->addWidget(new QLabel(QStringLiteral("<b>Свойства</b>")));
    pl->addWidget(m_inspector);
    auto dataBox = new QWidget;
    auto dl = new QVBoxLayout(dataBox);
    dl->setContentsMargins(2, 2, 2, 2);
    dl->addWidget(new QLabel(QStringLiteral("<b>Данные</b> — перетащите поле, переменную или функцию на бэнд или в текст")));
    dl->addWidget(m_dataTree);
    right->addWidget(propBox);
    right->addWidget(dataBox);
    // Equal stretch factors split the right column evenly between properties and data as the
    // window is resized.
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);

    auto palette = new QToolBar;
    palette->setObjectName(QStringLiteral("tbObjects"));
    palette->setOrientation(Qt::Vertical);
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto split = new QSplitter;
    split->addWidget(palette);
    split->addWidget(centre);
    split->addWidget(right);
    // Only the centre has a stretch factor, so on resize the palette and the right column keep
    // their widths and the page area takes the rest; the starting sizes add up to 1480, close to
    // the 1500-wide window.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({110, 950, 420});

    auto toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("tbStandard"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto alignBar = new QToolBar;
    alignBar->setObjectName(QStringLiteral("tbAlign"));
    alignBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(6, 3, 6, 3);

    auto menuBar = new QMenuBar(this);
    // Handing the menu bar to the layout with setMenuBar puts it above the tool bars without
    // taking one of the layout's stretch slots.
    layout->setMenuBar(menuBar);
    layout->addWidget(toolbar);
    layout->addWidget(alignBar);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);

    // ---- commands --------------------------------------------------------------------------
    QMenu *file = menuBar->addMenu(QStringLiteral("&Файл"));
    // The confirmation only guards against a slip; newReport is an undo step of its own, so the
    // old template can be brought back with undo and no save prompt is needed here.
    addCommand(file, QStringLiteral("aNew"), QStringLiteral("Новый отчет"), QKeySequence::New, [this] {
        if (MessageDlgCaption(windowTitle(), QStringLiteral("Начать новый отчет? Текущий шаблон будет очищен (это можно отменить)."),
                              TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this) == QMessageBox::Yes)
            m_doc->newReport();
    });
    addCommand(file, QStringLiteral("aOpen"), QStringLiteral("Открыть..."), QKeySequence::Open, [this] { openFile(); });
    addCommand(file, QStringLiteral("aSave"), QStringLiteral("Сохранить"), QKeySequence::Save, [this] { save(false); });
    addCommand(file, QStringLiteral("aSaveAs"), QStringLiteral("Сохранить как..."), QKeySequence(), [this] { save(true); });
    file->addSeparator();
    addCommand(file, QStringLiteral("aPreview"), QStringLiteral("Предварительный просмотр"), QKeySequence(Qt::CTRL | Qt::Key_P),
               [this] { preview(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("aPageSetup"), QStringLiteral("Параметры страницы..."), QKeySequence(), [this] { pageSetup(); });
    addCommand(file, QStringLiteral("aAddPage"), QStringLiteral("Добавить страницу"), QKeySequence(), [this] { m_doc->addPage(); });
    // The box names the current page. The action is enabled by updateActions only while the report
    // has more than one page, so this command never removes the last page.
    addCommand(file, QStringLiteral("aDeletePage"), QStringLiteral("Удалить страницу"), QKeySequence(), [this] {
        if (MessageDlgCaption(windowTitle(), QStringLiteral("Удалить страницу %1 со всеми ее бэндами?").arg(m_doc->currentPage()->name()),
                              TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this) == QMessageBox::Yes)
            m_doc->removePage(m_doc->currentPageIndex());
    });
    file->addSeparator();
    addCommand(file, QStringLiteral("aExit"), QStringLiteral("Выход"), QKeySequence(), [this] { close(); });

    QMenu *edit = menuBar->addMenu(QStringLiteral("&Правка"));
    // Undo and redo go straight to the stack; the document reads the stored template back and
    // emits changed, which refreshes tabs, title and action states.
    addCommand(edit, QStringLiteral("aUndo"), QStringLiteral("Отменить"), QKeySequence::Undo, [this] { m_doc->undoStack()->undo(); });
    addCommand(edit, QStringLiteral("aRedo"), QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { m_doc->undoStack()->redo(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("aCut"), QStringLiteral("Вырезать"), QKeySequence::Cut, [this] { m_doc->cut(); });
    addCommand(edit, QStringLiteral("aCopy"), QStringLiteral("Копировать"), QKeySequence::Copy, [this] { m_doc->copy(); });
    addCommand(edit, QStringLiteral("aPaste"), QStringLiteral("Вставить"), QKeySequence::Paste, [this] { m_doc->pasteFromClipboard(); });
    addCommand(edit, QStringLiteral("aDelete"), QStringLiteral("Удалить"), QKeySequence::Delete, [this] { m_doc->deleteSelection(); });
    addCommand(edit, QStringLiteral("aSelectAll"), QStringLiteral("Выделить все"), QKeySequence::SelectAll, [this] { m_doc->selectAll(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("aEditObject"), QStringLiteral("Изменить объект..."), QKeySequence(), [this] {
        if (TfrxComponent *c = m_doc->selected())
            editObject(c->name());
    });
    addCommand(edit, QStringLiteral("aBringToFront"), QStringLiteral("На передний план"), QKeySequence(), [this] { m_doc->bringToFront(); });
    addCommand(edit, QStringLiteral("aSendToBack"), QStringLiteral("На задний план"), QKeySequence(), [this] { m_doc->sendToBack(); });
    // The canvas's own keys must not be taken by these shortcuts while a text field has focus.
    for (const char *n : {"aCut", "aCopy", "aPaste", "aDelete", "aSelectAll"})
        m_actions.value(QString::fromLatin1(n))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the same five actions to the canvas as well makes the canvas one of the widgets whose
    // focus brings their shortcuts into play under the widget-with-children context set above.
    for (const char *n : {"aCut", "aCopy", "aPaste", "aDelete", "aSelectAll"})
        m_canvas->addAction(m_actions.value(QString::fromLatin1(n)));

    QMenu *reportMenu = menuBar->addMenu(QStringLiteral("&Отчет"));
    addCommand(reportMenu, QStringLiteral("aAddDataSet"), QStringLiteral("Добавить набор данных..."), QKeySequence(), [this] { addDataSet(); });
    addCommand(reportMenu, QStringLiteral("aEditDataSet"), QStringLiteral("Изменить набор данных..."), QKeySequence(), [this] {
        QStringList names;
        // Only TfrxFIBQuery datasets are offered for editing; other datasets of the report are not
        // listed. With none, an information box is shown and nothing else happens.
        for (TfrxDataSet *d : m_report->dataSets())
            if (qobject_cast<TfrxFIBQuery *>(d))
                names.append(d->name());
        if (names.isEmpty()) {
            MessageDlgCaption(windowTitle(), QStringLiteral("В отчете нет наборов данных"),
                              TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok, this);
            return;
        }
        bool ok = false;
        // Not editable, so the user can only pick one of the listed names; ok stays false when the
        // dialog is cancelled.
        const QString n = QInputDialog::getItem(this, windowTitle(), QStringLiteral("Набор данных:"), names, 0, false, &ok);
        if (ok)
            editDataSet(n);
    });
    addCommand(reportMenu, QStringLiteral("aAddVariable"), QStringLiteral("Добавить переменную..."), QKeySequence(), [this] { addVariable(); });
    reportMenu->addSeparator();
    QMenu *bands = reportMenu->addMenu(QStringLiteral("Добавить бэнд"));
    // One action per band kind, named "aBand_" plus the class name. The class is copied into each
    // lambda so every entry adds its own kind. The same submenu also backs the tool bar's band
    // button built below.
    for (const auto &k : frxBandKinds()) {
        const QString cls = k.first;
        addCommand(bands, QStringLiteral("aBand_") + cls, k.second, QKeySequence(), [this, cls] { addBand(cls); });
    }
    // Acts only when the first selected object is a band; moveBand returns false at either end of
    // the order, and that result is ignored here.
    addCommand(reportMenu, QStringLiteral("aBandUp"), QStringLiteral("Бэнд выше"), QKeySequence(), [this] {
        if (auto b = qobject_cast<TfrxBand *>(m_doc->selected()))
            m_doc->moveBand(b, -1);
    });
    addCommand(reportMenu, QStringLiteral("aBandDown"), QStringLiteral("Бэнд ниже"), QKeySequence(), [this] {
        if (auto b = qobject_cast<TfrxBand *>(m_doc->selected()))
            m_doc->moveBand(b, +1);
    });

    QMenu *alignMenu = menuBar->addMenu(QStringLiteral("&Выравнивание"));
    // Each row gives the action name, its caption and the document's alignment mode. The names
    // begin with aAlign, aSame, aSpace or aCenterInBand, and updateActions enables these actions
    // by those prefixes, so a new row must follow the same naming.
    const QList<std::tuple<QString, QString, TfrxDesignerDocument::Alignment>> aligns = {
        {QStringLiteral("aAlignLefts"), QStringLiteral("По левому краю"), TfrxDesignerDocument::AlignLefts},
        {QStringLiteral("aAlignRights"), QStringLiteral("По правому краю"), TfrxDesignerDocument::AlignRights},
        {QStringLiteral("aAlignTops"), QStringLiteral("По верхнему краю"), TfrxDesignerDocument::AlignTops},
        {QStringLiteral("aAlignBottoms"), QStringLiteral("По нижнему краю"), TfrxDesignerDocument::AlignBottoms},
        {QStringLiteral("aAlignHCenters"), QStringLiteral("Центры по вертикали"), TfrxDesignerDocument::AlignHCenters},
        {QStringLiteral("aAlignVCenters"), QStringLiteral("Центры по горизонтали"), TfrxDesignerDocument::AlignVCenters},
        {QStringLiteral("aCenterInBand"), QStringLiteral("По центру бэнда"), TfrxDesignerDocument::CenterInBand},
        {QStringLiteral("aSameWidth"), QStringLiteral("Одинаковая ширина"), TfrxDesignerDocument::SameWidth},
        {QStringLiteral("aSameHeight"), QStringLiteral("Одинаковая высота"), TfrxDesignerDocument::SameHeight},
        {QStringLiteral("aSpaceH"), QStringLiteral("Равные промежутки по горизонтали"), TfrxDesignerDocument::SpaceHorizontally},
        {QStringLiteral("aSpaceV"), QStringLiteral("Равные промежутки по вертикали"), TfrxDesignerDocument::SpaceVertically},
    };
    for (const auto &[name, text, how] : aligns) {
        // A plain copy of the structured binding for the lambda to capture, since lambdas cannot
        // capture structured bindings before C++20.
        const auto h = how;
        QAction *a = addCommand(alignMenu, name, text, QKeySequence(), [this, h] { m_doc->align(h); });
        // The two spacing modes stay in the menu only; every other mode also gets a button on the
        // align bar.
        if (h != TfrxDesignerDocument::SpaceHorizontally && h != TfrxDesignerDocument::SpaceVertically)
            alignBar->addAction(a);
    }
    alignMenu->addSeparator();
    QAction *toGrid = addCommand(alignMenu, QStringLiteral("aAlignToGrid"), QStringLiteral("По сетке"), QKeySequence(), [this] { m_doc->alignToGrid(); });
    alignBar->addAction(toGrid);
    // Snap and grid are checkable toggles with empty handlers: their state is passed on through
    // toggled, not triggered, and the initial check marks are read from the document and the
    // canvas.
    QAction *snap = addCommand(alignMenu, QStringLiteral("aSnapToGrid"), QStringLiteral("Привязка к сетке"), QKeySequence(), [] {});
    snap->setCheckable(true);
    snap->setChecked(m_doc->snapToGrid());
    connect(snap, &QAction::toggled, this, [this](bool on) { m_doc->setSnapToGrid(on); });
    QAction *grid = addCommand(alignMenu, QStringLiteral("aShowGrid"), QStringLiteral("Показывать сетку"), QKeySequence(), [] {});
    grid->setCheckable(true);
    grid->setChecked(m_canvas->showGrid());
    connect(grid, &QAction::toggled, m_canvas, &TfrxDesignerCanvas::setShowGrid);
    alignMenu->addAction(QStringLiteral("Шаг сетки..."), this, [this] {
        bool ok = false;
        // The grid size is kept in report units but asked for in millimetres, hence the division
        // by frxUnitsPerMM and the multiplication back. The dialog limits input to 0.5–50 mm with
        // one decimal, and setGridSize still clamps the result to at least one unit.
        const double mm = QInputDialog::getDouble(this, windowTitle(), QStringLiteral("Шаг сетки, мм:"), m_doc->gridSize() / frxUnitsPerMM, 0.5, 50, 1, &ok);
        if (ok) {
            m_doc->setGridSize(mm * frxUnitsPerMM);
            // The grid belongs to the document, not to the saved template, so this makes no undo
            // step; only a repaint is needed.
            m_canvas->update();
        }
    });

    QMenu *view = menuBar->addMenu(QStringLiteral("В&ид"));
    m_zoom = new QComboBox;
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    // Each item carries its factor as data (50 becomes 0.5). Index 2 is 100%, chosen before the
    // connection below exists, so the canvas is not told about it and keeps its own starting zoom.
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    m_zoom->setCurrentIndex(2);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int i) { m_canvas->setZoom(m_zoom->itemData(i).toDouble()); });
    // The View menu entries select the combo item whose data matches, so the combo and the canvas
    // stay in step; 125% is offered only in the combo.
    for (int z : {50, 75, 100, 150, 200})
        view->addAction(QStringLiteral("Масштаб %1%").arg(z), this, [this, z] { m_zoom->setCurrentIndex(m_zoom->findData(z / 100.0)); });

    // Tool bars: files and editing above, adding and arranging below.
    for (const char *n : {"aNew", "aOpen", "aSave", "aPreview"})
        toolbar->addAction(m_actions.value(QString::fromLatin1(n)));
    toolbar->addSeparator();
    for (const char *n : {"aUndo", "aRedo", "aCut", "aCopy", "aPaste", "aDelete"})
        toolbar->addAction(m_actions.value(QString::fromLatin1(n)));
    toolbar->addSeparator();
    // The band button is not registered in m_actions; it only opens the band submenu. InstantPopup
    // makes a plain click open the menu instead of needing the arrow.
    auto bandButton = new QAction(QStringLiteral("Добавить бэнд"), this);
    bandButton->setObjectName(QStringLiteral("aBands"));
    bandButton->setMenu(bands);
    toolbar->addAction(bandButton);
    if (auto button = qobject_cast<QToolButton *>(toolbar->widgetForAction(bandButton)))
        button->setPopupMode(QToolButton::InstantPopup);
    toolbar->addAction(m_actions.value(QStringLiteral("aAddDataSet")));
    toolbar->addAction(m_actions.value(QStringLiteral("aAddVariable")));
    toolbar->addAction(m_actions.value(QStringLiteral("aPageSetup")));
    alignBar->addSeparator();
    alignBar->addWidget(new QLabel(QStringLiteral(" Масштаб: ")));
    alignBar->addWidget(m_zoom);
    // aSelectTool and the aInsert_ actions exist only after this call, and the toolUsed handler
    // below looks aSelectTool up and uses it directly.
    buildPalette(palette);

    // Context menu of the surface.
    m_contextMenu = new QMenu(this);
    // The context menu reuses the same action objects, so the enabled states set by updateActions
    // hold there too.
    for (const char *n : {"aEditObject", "aCut", "aCopy", "aPaste", "aDelete", "aBringToFront", "aSendToBack", "aBandUp", "aBandDown"})
        m_contextMenu->addAction(m_actions.value(QString::fromLatin1(n)));

    // ---- wiring ----------------------------------------------------------------------------
    connect(m_canvas, &TfrxDesignerCanvas::statusText, m_status, &QLabel::setText);
    // The canvas passes an object name rather than a pointer; editObject looks it up, and run()
    // reports any error.
    connect(m_canvas, &TfrxDesignerCanvas::editRequested, this, [this](const QString &n) { run([&] { editObject(n); }); });
    connect(m_canvas, &TfrxDesignerCanvas::contextMenuRequested, this, [this](const QPoint &p) { m_contextMenu->popup(p); });
    // After the canvas reports that a tool was used, every insert tool is unchecked and the select
    // tool checked again. setChecked does not emit triggered, so this only changes the palette's
    // look and does not call setTool.
    connect(m_canvas, &TfrxDesignerCanvas::toolUsed, this, [this] {
        for (QAction *a : m_actions)
            if (a->objectName().startsWith(u"aInsert_"))
                a->setChecked(false);
        m_actions.value(QStringLiteral("aSelectTool"))->setChecked(true);
    });
    // Index -1 arrives when the bar loses its last tab and is ignored. Changes made by updateTabs
    // never get here because that method blocks the bar's signals, so only the user's clicks
    // switch the document's page.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            m_doc->setCurrentPage(i);
    });
    connect(m_doc, &TfrxDesignerDocument::pageChanged, this, &TfrxDesignerForm::updateTabs);
    // Tabs are refreshed after every change too, since an edit, undo or redo may add, remove or
    // rename pages.
    connect(m_doc, &TfrxDesignerDocument::changed, this, &TfrxDesignerForm::updateTabs);
    connect(m_doc, &TfrxDesignerDocument::changed, this, &TfrxDesignerForm::updateTitle);
    // cleanChanged fires when setSaved moves the clean point or when undo and redo cross it, which
    // adds or removes the asterisk in the title.
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, &TfrxDesignerForm::updateTitle);
    connect(m_doc, &TfrxDesignerDocument::selectionChanged, this, &TfrxDesignerForm::updateActions);
    connect(m_doc, &TfrxDesignerDocument::changed, this, &TfrxDesignerForm::updateActions);
    // indexChanged keeps the undo and redo states and their tooltips in step with each push, undo
    // and redo.
    connect(m_doc->undoStack(), &QUndoStack::indexChanged, this, &TfrxDesignerForm::updateActions);
    connect(m_dataTree->tree(), &QWidget::customContextMenuRequested, this, &TfrxDesignerForm::dataTreeMenu);
    // A field, variable or function picked in the data tree is appended to the text of the
    // selected memo, else put as a new text at the top left of the selected band; with neither
    // selected, only a hint appears in the status line.
    connect(m_dataTree, &TfrxDesignerDataTree::insertRequested, this, [this](const QString &text) {
        run([&] {
            if (auto memo = qobject_cast<TfrxMemoView *>(m_doc->selected()))
                m_doc->setText(memo, memo->text() + text);
            else if (auto band = qobject_cast<TfrxBand *>(m_doc->selected()))
                m_doc->insertText(band, QPointF(0, 0), text);
            else
                m_status->setText(QStringLiteral("Выберите бэнд или текст, куда вставить %1, или перетащите его мышью").arg(text));
        });
    });
    // The form's eventFilter receives the tree's events from here on.
    m_dataTree->tree()->installEventFilter(this);

    updateTabs();
    updateActions();
    updateTitle();
    // Focus on the canvas at once so the shortcuts scoped to it work without a first click.
    m_canvas->setFocus();
}

// Disconnects the document and its undo stack from the form in the destructor's body. The document
// is a child of the form and is destroyed later, in the base class destructor, so anything it
// emitted then would otherwise still reach the form's slots after the form's own part is gone.
TfrxDesignerForm::~TfrxDesignerForm() {
    m_doc->undoStack()->disconnect(this);
    m_doc->disconnect(this);
}

QAction *TfrxDesignerForm::action(const QString &name) const { return m_actions.value(name); }

// The action is owned by the form and gets a shortcut only when one is given. Its handler always
// goes through run(). It joins the menu when one is passed (the palette passes null), is always
// added to the form, and is stored in m_actions under its name, which every later lookup by name
// relies on.
QAction *TfrxDesignerForm::addCommand(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key,
                                      std::function<void()> handler) {
    auto a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
    if (menu)
        menu->addAction(a);
    addAction(a);
    m_actions.insert(name, a);
    return a;
}

// True while the inspector or the data tree still has a refresh pending.
bool TfrxDesignerForm::updatesPending() const { return m_inspector->updatePending() || m_dataTree->updatePending(); }

// Only EfrxError and std::exception are caught, each shown as a warning titled with the window
// title. EfrxError comes first so its own message() is shown; exceptions of other types leave this
// method.
void TfrxDesignerForm::run(const std::function<void()> &command) {
    try {
        command();
    } catch (const EfrxError &e) {
        MessageDlgCaption(windowTitle(), e.message(), TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
    } catch (const std::exception &e) {
        MessageDlgCaption(windowTitle(), QString::fromUtf8(e.what()),
                          TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
    }
}

// The exclusive group keeps at most one tool checked. The select tool sets an empty tool on the
// canvas, and each object class from TfrxClasses::objects() gets an action named "aInsert_" plus
// the class name, the prefix the toolUsed handler looks for.
void TfrxDesignerForm::buildPalette(QToolBar *bar) {
    auto group = new QActionGroup(this);
    group->setExclusive(true);
    QAction *select = addCommand(nullptr, QStringLiteral("aSelectTool"), QStringLiteral("Выбор"), QKeySequence(), [this] { m_canvas->setTool(QString()); });
    select->setCheckable(true);
    select->setChecked(true);
    select->setToolTip(QStringLiteral("Выбор и перемещение объектов"));
    group->addAction(select);
    bar->addAction(select);
    bar->addSeparator();
    for (const TfrxObjectItem &item : TfrxClasses::objects()) {
        const QString cls = QString::fromLatin1(item.meta->className());
        const QString caption = frxObjectCaption(item.meta);
        QAction *a = addCommand(nullptr, QStringLiteral("aInsert_") + cls, caption, QKeySequence(), [this, cls] { m_canvas->setTool(cls); });
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("%1: щелкните по бэнду или обведите место мышью").arg(caption));
        group->addAction(a);
        bar->addAction(a);
    }
}

// Brings the tab bar in line with the page list without moving the document. Signals are blocked
// so these changes do not call setCurrentPage back. Surplus tabs are dropped from the end,
// existing ones renamed and missing ones appended, so tab i always shows page i: with three tabs
// and two pages the last tab is removed and the other two are renamed.
void TfrxDesignerForm::updateTabs() {
    QSignalBlocker b(m_tabs);
    const auto pages = m_doc->pages();
    while (m_tabs->count() > pages.size())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < pages.size(); ++i) {
        const QString t = pages[i]->name();
        if (i < m_tabs->count())
            m_tabs->setTabText(i, t);
        else
            m_tabs->addTab(t);
    }
    m_tabs->setCurrentIndex(m_doc->currentPageIndex());
}

// Recomputes enabled states from the selection. `views` is true when any selected object is a
// TfrxView, while `band` looks only at the first selected object. Cut, copy and the stacking
// commands need a view; delete and edit work on any selection, bands included.
void TfrxDesignerForm::updateActions() {
    const auto sel = m_doc->selection();
    bool views = false;
    for (TfrxComponent *c : sel)
        views = views || qobject_cast<TfrxView *>(c);
    const bool band = qobject_cast<TfrxBand *>(m_doc->selected()) != nullptr;
    m_actions.value(QStringLiteral("aUndo"))->setEnabled(m_doc->undoStack()->canUndo());
    m_actions.value(QStringLiteral("aRedo"))->setEnabled(m_doc->undoStack()->canRedo());
    // The tooltips name the step that would be undone or redone, which is the caption given to the
    // document's edit.
    m_actions.value(QStringLiteral("aUndo"))->setToolTip(m_doc->undoStack()->canUndo() ? QStringLiteral("Отменить: ") + m_doc->undoStack()->undoText()
                                                                                       : QStringLiteral("Отменить"));
    m_actions.value(QStringLiteral("aRedo"))->setToolTip(m_doc->undoStack()->canRedo() ? QStringLiteral("Повторить: ") + m_doc->undoStack()->redoText()
                                                                                       : QStringLiteral("Повторить"));
    for (const char *n : {"aCut", "aCopy", "aBringToFront", "aSendToBack"})
        m_actions.value(QString::fromLatin1(n))->setEnabled(views);
    m_actions.value(QStringLiteral("aDelete"))->setEnabled(!sel.isEmpty());
    m_actions.value(QStringLiteral("aEditObject"))->setEnabled(!sel.isEmpty());
    m_actions.value(QStringLiteral("aBandUp"))->setEnabled(band);
    m_actions.value(QStringLiteral("aBandDown"))->setEnabled(band);
    m_actions.value(QStringLiteral("aDeletePage"))->setEnabled(m_doc->pages().size() > 1);
    // Alignment actions need a selected view and at least two selected objects; only aAlignToGrid
    // works on one. With one memo selected, aAlignToGrid is enabled and aAlignLefts is not.
    for (QAction *a : m_actions)
        if (a->objectName().startsWith(u"aAlign") || a->objectName().startsWith(u"aSame") || a->objectName().startsWith(u"aSpace"))
            a->setEnabled(views && (sel.size() > 1 || a->objectName() == u"aAlignToGrid"));
    // aCenterInBand matches none of the prefixes above, so it is set on its own and needs just one
    // selected view.
    m_actions.value(QStringLiteral("aCenterInBand"))->setEnabled(views);
}

// The title shows the file name, or a placeholder for an unnamed report, the catalogue number when
// the tag is non-zero, and an asterisk while the undo stack is away from its clean point.
void TfrxDesignerForm::updateTitle() {
    QString name = m_report->fileName();
    if (name.isEmpty())
        name = QStringLiteral("новый отчет");
    if (m_report->tag() != 0)
        name += QStringLiteral(" (каталог, № %1)").arg(m_report->tag());
    setWindowTitle(QStringLiteral("Дизайнер отчетов — %1%2").arg(name, m_doc->isModified() ? QStringLiteral(" *") : QString()));
}

// ---- commands -----------------------------------------------------------------------------------------

bool TfrxDesignerForm::save(bool saveAs) {
    // With an OnSaveReport callback in the settings, the callback decides where and whether to
    // save. The document is marked saved only if the report no longer calls itself modified
    // afterwards, since the callback may decline. Without one, a save dialog is shown with the
    // extension and filter from the settings or the fr3 defaults.
    bool saved = false;
    try {
        if (m_settings && m_settings->OnSaveReport) {
            saved = m_settings->OnSaveReport(m_report, saveAs);
            if (!m_report->modified())
                m_doc->setSaved();
        } else {
            const QString ext = m_settings ? m_settings->templateExt() : QStringLiteral("fr3");
            const QString filter = m_settings ? m_settings->fileFilter() : QStringLiteral("Файлы отчетов (*.fr3)");
            QFileDialog dlg(this, QStringLiteral("Сохранить отчет"), QString(), filter);
            dlg.setObjectName(QStringLiteral("dlgSave"));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(ext);
            // A cancelled dialog returns false at once and leaves the title and the status line
            // untouched.
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                return false;
            const QString path = dlg.selectedFiles().first();
            m_report->saveToFile(path);
            // A report with a catalogue tag keeps its file name and so its catalogue link; only an
            // untagged report takes the chosen path as its name.
            if (m_report->tag() == 0)
                m_report->setFileName(path);
            // setSaved makes this state the clean point, so isModified turns false and
            // cleanChanged refreshes the title.
            m_doc->setSaved();
            saved = true;
        }
    } catch (const EfrxError &e) {
        // A failed save shows an error box and returns false; the document stays modified, so
        // confirmClose keeps asking.
        MessageDlgCaption(QStringLiteral("Сохранить отчет"), e.message(),
                          TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
        return false;
    } catch (const std::exception &e) {
        MessageDlgCaption(QStringLiteral("Сохранить отчет"), QString::fromUtf8(e.what()),
                          TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
        return false;
    }
    updateTitle();
    // The status line is cleared when the callback reports that nothing was saved.
    m_status->setText(saved ? QStringLiteral("Отчет сохранен") : QString());
    return saved;
}

void TfrxDesignerForm::openFile() {
    const QString filter = m_settings ? m_settings->fileFilter() : QStringLiteral("Файлы отчетов (*.fr3)");
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), QString(), filter);
    if (path.isEmpty())
        return;
    // An empty path means the dialog was cancelled. The document reads the file as one undo step,
    // and run() turns read errors into a warning.
    run([&] { m_doc->openFile(path); });
    updateTitle();
}

void TfrxDesignerForm::preview() {
    // The designer's preview shows the template's samples of the values the program did not
    // supply; its pages are marked so and are neither printed nor exported.
    const bool samples = m_report->allowSampleValues;
    m_report->allowSampleValues = true;
    // The scope guard puts the flag back however showReport ends, by return or by exception. Only
    // std::exception is caught here, and with an error box, not through run().
    const auto restore = qScopeGuard([this, samples] { m_report->allowSampleValues = samples; });
    try {
        m_report->showReport();
    } catch (const std::exception &e) {
        MessageDlgCaption(QStringLiteral("Предварительный просмотр"), QString::fromUtf8(e.what()),
                          TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, this);
    }
}

// The page pointer is taken before the dialog. Size and margins are set inside one edit call, so
// one page setup is one undo step; with no current page nothing is shown.
void TfrxDesignerForm::pageSetup() {
    TfrxReportPage *page = m_doc->currentPage();
    if (!page)
        return;
    TfrxPageSetupDialog dlg(page, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    run([&] {
        m_doc->edit(QStringLiteral("Параметры страницы"), [&] {
            m_doc->setPageSize(page, dlg.paperWidth(), dlg.paperHeight(), dlg.orientation());
            m_doc->setPageMargins(page, dlg.margin(0), dlg.margin(1), dlg.margin(2), dlg.margin(3));
        });
    });
}

void TfrxDesignerForm::addDataSet() {
    // An empty name is passed here where editDataSet passes the dataset's name; the dialog works
    // through the document itself.
    TfrxDataSetDialog dlg(m_doc, QString(), this);
    dlg.exec();
}

void TfrxDesignerForm::editDataSet(const QString &name) {
    TfrxDataSetDialog dlg(m_doc, name, this);
    dlg.exec();
}

void TfrxDesignerForm::deleteDataSet(const QString &name) {
    // Removal only after a Yes, and through run() so an error becomes a warning box.
    if (MessageDlgCaption(windowTitle(), QStringLiteral("Удалить набор данных %1?").arg(name),
                          TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this) ==
        QMessageBox::Yes)
        run([&] { m_doc->removeDataSet(name); });
}

void TfrxDesignerForm::addVariable() {
    TfrxVariableDialog dlg(QString(), QString(), this);
    // On an EfrxError the message is shown and the same dialog opens again, still holding what was
    // typed; the loop ends on success or when the dialog is cancelled.
    while (dlg.exec() == QDialog::Accepted) {
        try {
            m_doc->addVariable(dlg.variableName(), dlg.value());
            return;
        } catch (const EfrxError &e) {
            MessageDlgCaption(dlg.windowTitle(), e.message(),
                              TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        }
    }
}

void TfrxDesignerForm::editVariable(const QString &name) {
    TfrxVariableDialog dlg(name, m_report->variable(name), this);
    while (dlg.exec() == QDialog::Accepted) {
        try {
            // Rename and new expression form one undo step; if setting the expression throws after
            // the rename, edit() leaves the template as before and the dialog reopens.
            m_doc->edit(QStringLiteral("Изменить переменную"), [&] {
                if (dlg.variableName() != name)
                    m_doc->renameVariable(name, dlg.variableName());
                // The expression is set under the name from the dialog, since after a rename the
                // old name no longer exists.
                m_doc->setVariableExpression(dlg.variableName(), dlg.value());
            });
            return;
        } catch (const EfrxError &e) {
            MessageDlgCaption(dlg.windowTitle(), e.message(),
                              TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        }
    }
}

void TfrxDesignerForm::deleteVariable(const QString &name) {
    if (MessageDlgCaption(windowTitle(), QStringLiteral("Удалить переменную %1?").arg(name),
                          TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this) ==
        QMessageBox::Yes)
        run([&] { m_doc->removeVariable(name); });
}

// Data bands first ask for a dataset and a row count, group headers for a condition; cancelling
// either dialog returns before anything changes. A class name that TfrxClasses::find does not know
// gets no dialog and goes straight to the document.
void TfrxDesignerForm::addBand(const QString &className) {
    const QMetaObject *meta = TfrxClasses::find(className);
    QString dataSet;
    QString condition;
    int rows = 0;
    if (meta && meta->inherits(&TfrxDataBand::staticMetaObject)) {
        TfrxDataBandDialog dlg(m_doc, QString(), 0, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        dataSet = dlg.dataSet();
        rows = dlg.rowCount();
    }
    if (meta && meta->inherits(&TfrxGroupHeader::staticMetaObject)) {
        TfrxGroupDialog dlg(m_doc, QString(), this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        condition = dlg.condition();
    }
    run([&] {
        // Adding the band and setting its properties make one undo step. The new band is found
        // again by the name addBand returns, and a row count of 0 or an empty condition is left
        // unset.
        m_doc->edit(QStringLiteral("Добавить бэнд"), [&] {
            const QString name = m_doc->addBand(className, dataSet);
            if (rows > 0)
                m_doc->setProperty({m_doc->find(name)}, QStringLiteral("RowCount"), rows);
            if (!condition.isEmpty())
                m_doc->setProperty({m_doc->find(name)}, QStringLiteral("Condition"), condition);
        });
    });
}

bool TfrxDesignerForm::editText(TfrxComponent *component, const QString &path, QString &text) {
    // The dialog caption joins the object name and the property path; a null component gives an
    // empty name part.
    TfrxTextDialog dlg(m_doc, QStringLiteral("%1 — %2").arg(component ? component->name() : QString(), path), text, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    text = dlg.text();
    return true;
}

// Each branch looks the object up again by name when it makes the change, following the document's
// rule of remembering objects by name rather than by pointer.
void TfrxDesignerForm::editObject(const QString &name) {
    TfrxComponent *c = m_doc->find(name);
    if (!c)
        return;
    if (auto memo = qobject_cast<TfrxMemoView *>(c)) {
        QString text = memo->text();
        if (editText(memo, QStringLiteral("Text"), text))
            run([&] { m_doc->setText(m_doc->find(name), text); });
        return;
    }
    // Dataset and row count are set in one edit, so the data band dialog gives one undo step.
    if (auto data = qobject_cast<TfrxDataBand *>(c)) {
        TfrxDataBandDialog dlg(m_doc, data->dataSetName(), data->rowCount(), this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        run([&] {
            m_doc->edit(QStringLiteral("Набор данных бэнда"), [&] {
                m_doc->setProperty({m_doc->find(name)}, QStringLiteral("DataSet"), dlg.dataSet());
                m_doc->setProperty({m_doc->find(name)}, QStringLiteral("RowCount"), dlg.rowCount());
            });
        });
        return;
    }
    if (auto group = qobject_cast<TfrxGroupHeader *>(c)) {
        TfrxGroupDialog dlg(m_doc, group->condition(), this);
        if (dlg.exec() == QDialog::Accepted)
            run([&] { m_doc->setProperty({m_doc->find(name)}, QStringLiteral("Condition"), dlg.condition()); });
        return;
    }
    // Other objects: the text-like property in the editor, else the property list.
    for (const char *prop : {"Text", "Expression"})
        if (c->metaObject()->indexOfProperty(prop) >= 0 && qobject_cast<TfrxView *>(c)) {
            QString text = c->property(prop).toString();
            if (editText(c, QString::fromLatin1(prop), text))
                run([&] { m_doc->setProperty({m_doc->find(name)}, QString::fromLatin1(prop), text); });
            return;
        }
    m_inspector->tree()->setFocus();
}

void TfrxDesignerForm::dataTreeMenu(const QPoint &pos) {
    QTreeWidgetItem *item = m_dataTree->tree()->itemAt(pos);
    QMenu menu(this);
    // Without an item under the cursor, kind and folder are -1 and key is empty, so only the add
    // entries and the refresh entry appear.
    const int kind = item ? item->data(0, TfrxDesignerDataTree::KindRole).toInt() : -1;
    const QString key = item ? item->data(0, Qt::UserRole).toString() : QString();
    const int folder = item ? item->data(0, TfrxDesignerDataTree::NameRole).toInt() : -1;
    menu.addAction(QStringLiteral("Добавить набор данных..."), this, [this] { addDataSet(); });
    // Edit and delete are offered only when the key names a TfrxFIBQuery the document can find,
    // the same kind the Report menu lists.
    if (kind == TfrxDesignerDataTree::DataSet && qobject_cast<TfrxFIBQuery *>(m_doc->find(key))) {
        menu.addAction(QStringLiteral("Изменить набор данных %1...").arg(key), this, [this, key] { editDataSet(key); });
        menu.addAction(QStringLiteral("Удалить набор данных %1").arg(key), this, [this, key] { deleteDataSet(key); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Добавить переменную..."), this, [this] { addVariable(); });
    if (kind == TfrxDesignerDataTree::Variable) {
        menu.addAction(QStringLiteral("Изменить переменную %1...").arg(key), this, [this, key] { editVariable(key); });
        menu.addAction(QStringLiteral("Удалить переменную %1").arg(key), this, [this, key] { deleteVariable(key); });
    }
    Q_UNUSED(folder);
    menu.addSeparator();
    // Drops every remembered field list and rebuilds the tree, so the fields are looked up again
    // through the document.
    menu.addAction(QStringLiteral("Обновить поля"), this, [this] {
        m_doc->forgetAllFields();
        m_dataTree->rebuild();
    });
    // The position arrives in viewport coordinates, hence the mapping through the viewport before
    // the menu runs modally.
    menu.exec(m_dataTree->tree()->viewport()->mapToGlobal(pos));
}

// ---- closing ------------------------------------------------------------------------------------------

bool TfrxDesignerForm::confirmClose() {
    // Closes without asking when asking is turned off or nothing changed since the last save.
    // Cancel keeps the window; No closes without saving; Yes saves and then checks again.
    if (!askOnClose || !m_doc->isModified())
        return true;
    const auto answer = MessageDlgCaption(windowTitle(), QStringLiteral("Отчет изменен. Сохранить изменения?"),
                                          TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton, this);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        save(false);
        // A "No" to the catalogue's question, or a failed save, keeps the designer open.
        return !m_doc->isModified() || MessageDlgCaption(windowTitle(), QStringLiteral("Отчет не сохранен. Все равно закрыть?"),
                                                         TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this) == QMessageBox::Yes;
    }
    return true;
}

// Escape and the window's close button both end here. QDialog::closeEvent calls reject() while the
// dialog is visible, so once the first path has confirmed, m_closing keeps the question from being
// asked a second time.
void TfrxDesignerForm::reject() {
    if (m_closing || confirmClose()) {
        m_closing = true;
        QDialog::reject();
    }
}

// Ignoring the event keeps the designer open when the user cancels or refuses to close without
// saving.
void TfrxDesignerForm::closeEvent(QCloseEvent *e) {
    if (m_closing || confirmClose()) {
        m_closing = true;
        e->accept();
        QDialog::closeEvent(e);
    } else {
        e->ignore();
    }
}
