#pragma once
// TDBGridEh: the program's data-aware grid over a TpFIBDataSet (through a TDataSource).
//
//   TDBGridEh grid(window);  grid.setObjectName("DBGridStudents");
//   grid.SetDataSource(&dsStudent);
//   TColumnEh *c = grid.Columns().Add("F");            // "Group|Caption" titles span their group
//   c->Title().Caption = "ФИО|Фамилия";
//   c->Footer().ValueType = TFooterValueType::fvtCount;
//   grid.SetFooterRowCount(1); grid.SumList().Active = true;
//   grid.GetCellParams = [](TDBGridEh &, TColumnEh *, TCellParamsEh &p) { p.Background = Qt::yellow; };
//
// The grid is a QTableView with a model that reads rows from the dataset on demand; the
// dataset's current record is the grid's current row. Above the data: the search panel and the
// multi-level titles with the filter row; below: the footer rows; on the left: the indicator
// column with its title button, whose menu the installed grid centre (TDBGridEhCenter) builds.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QLineEdit;
class QToolButton;
#include "DataSource.h"
#include "TpFIBDataSet.h"
class TFIBField;
class TDataSource;
class TDBGridEh;
class TColumnEh;
class TDBGridEhModel;
class TDBGridEhHeader;
class TDBGridEhFooter;
class TDBGridEhSearchPanel;
class TDBGridEhRowDetailPanel;
class TDBGridEhDelegate;
class TRegIniFile;

// What a footer cell shows.
enum class TFooterValueType {
    fvtNon,         // nothing
    fvtSum,         // sum of the column's field (or Footer.FieldName) over the shown records
    fvtAvg,         // average of the same
    fvtCount,       // number of shown records
    fvtFieldValue,  // the field's value in the current record
    fvtStaticText,  // Footer.Value as it stands
};

// Sort marker of a column title. smDownEh: ascending (the arrow points down to larger values).
enum class TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

enum class TEditButtonStyleEh { ebsDropDownEh, ebsEllipsisEh, ebsUpDownEh, ebsPlusEh, ebsMinusEh };

// The column's main edit button.
enum class TColumnButtonStyleEh {
    cbsAuto,      // a drop-down when the column has a pick list, a lookup field or a key list; none otherwise
    cbsEllipsis,  // "..." button: OnEditButtonClick
    cbsNone,
    cbsUpDown,    // spin buttons for numbers
    cbsDropDown,  // drop-down list (pick list), OnEditButtonDown before it opens
};

// Handler of an edit button: the grid, the column and the in-place editor that owns the button.
using TEditButtonEventEh = std::function<void(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled)>;

struct TEditButtonEh {
    TEditButtonStyleEh Style = TEditButtonStyleEh::ebsEllipsisEh;
    bool Visible = true;
    QString Hint;
    TEditButtonEventEh OnClick;
    TEditButtonEventEh OnDown;
};

struct TColumnTitleEh {
    QString Caption;  // "Caption", or "Group|Caption" (more levels allowed); empty: the field's label
    QString Hint;
    bool TitleButton = false;
    TSortMarkerEh SortMarker = TSortMarkerEh::smNoneEh;
    int SortIndex = 0;  // 1-based position among sort columns; 0 with a single sort column
    Qt::Alignment Alignment = Qt::AlignCenter;
    bool Bold = false;
    QColor Color;  // background; invalid: the grid's fixed colour
};

struct TColumnFooterEh {
    TFooterValueType ValueType = TFooterValueType::fvtNon;
    QString Value;          // static text
    QString FieldName;      // field summed or shown; empty: the column's field
    QString DisplayFormat;  // "#,##0.00"; empty: the field's display format
    Qt::Alignment Alignment = {};  // empty: the column's alignment
};

// The filter row cell of a column: an expression typed by the user.
//   text             text columns: contains (case-insensitive); other columns: equals
//   = <> > >= < <=   comparison with a value of the field's type
//   ~ !~             like / not like, with * and ? wildcards (~ without wildcards: contains)
//   null, !null      empty or not
// Several expressions joined by " and " / " or " (the first kind wins for the whole cell).
struct TSTColumnFilterEh {
    QString Expression;
    bool Visible = true;  // the column has a filter cell
};

// Parameters of one data cell, passed to GetCellParams before the cell is drawn.
struct TCellParamsEh {
    int Row = -1;   // 0-based row of the dataset
    int RecNo = 0;  // Row + 1
    QColor Background;
    QColor FontColor;
    QFont Font;     // Bold, Italic, Underline, StrikeOut
    QString Text;   // the text the cell shows
    Qt::Alignment Alignment;
    bool Selected = false;
    bool Current = false;
    // Value of a field in the drawn record.
    QVariant value(const QString &fieldName) const;
    TDBGridEh *grid = nullptr;
};

struct TGridDrawStateEh {
    bool Selected = false;
    bool Focused = false;
    bool CurrentRow = false;
};

// Parameters of a footer cell, passed to OnGetFooterParams.
struct TFooterParamsEh {
    int FooterRow = 0;
    QString Text;
    QColor Background;
    QFont Font;
    Qt::Alignment Alignment;
    QVariant Value;  // the computed value (sum, count, ...)
};

// Parameters of a column title, passed to OnGetBtnParams (title-button parameters).
struct TTitleParamsEh {
    QColor Background;
    QFont Font;
    bool Pressed = false;
};

// The recently used values of a column, offered by its cell's drop-down list, newest first: a value
// entered in the cell moves to the top, and the list keeps at most Limit values.
struct TMRUListEh {
    bool Active = false;
    int Limit = 10;
    QStringList Items;
    void Add(const QString &value);
};

class TColumnEh : public QObject {
    Q_OBJECT
public:
    explicit TColumnEh(TDBGridEh *grid, const QString &fieldName = QString());
    ~TColumnEh() override;

    TDBGridEh *Grid() const { return m_grid; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The bound field of the grid's dataset, or nullptr (no dataset, closed, no such field).
    TFIBField *Field() const;

    // Position among the grid's columns in display order (hidden columns included).
    int Index() const;
    void SetIndex(int index);

    TColumnTitleEh &Title() { return m_title; }
    const TColumnTitleEh &Title() const { return m_title; }
    // The title text as drawn: Title.Caption, or the field's display label.
    QString TitleCaption() const;
    // Levels of the caption split at "|".
    QStringList TitleLevels() const;

    TColumnFooterEh &Footer() { return footerAt(0); }
    TColumnFooterEh &Footers(int row) { return footerAt(row); }
    int FootersCount() const { return int(m_footers.size()); }

    // The column's width: the one given by the program (SetWidth), the user's (a drag, a
    // restored layout), or one made from the field's size and the title.
    int Width() const;
    void SetWidth(int w);
    // The width the column is shown in. A width of the user's is shown as it is; any other is
    // scaled to the grid's font (given widths are made for an 8-point font) and is never less
    // than the longest word of the title nor the typical width of the values first shown.
    int ShownWidth() const;
    bool WidthByUser() const { return m_widthByUser; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    // Read-only by the column, the field, the dataset or the grid.
    bool IsReadOnly() const;
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a) { m_alignment = a; m_alignmentSet = true; }
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &f) { m_displayFormat = f; }
    QString EditMask() const;  // the column's, or the field's
    void SetEditMask(const QString &m) { m_editMask = m; }

    // Check boxes: Boolean fields always; other fields when Checkboxes is on, with KeyList
    // "checked value\runchecked value" (for example "-1\r0" or "1\r0").
    //
    // The kind of a column (check box, pick list, key list) may change at any time, for example
    // on every move to another master record whose values are marked otherwise. The column is
    // drawn again at once; a switch between check box and list (SetCheckboxes, SetKind) also
    // closes an in-place editor open in the column without storing its text. A list changed
    // alone (a drop-down refilled while it opens) keeps the editor.
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool on);
    bool ShowsCheckbox() const;

    // Pick list (texts shown) and key list (values stored), paired by position.
    QStringList &PickList() { return m_pickList; }
    QStringList &KeyList() { return m_keyList; }
    const QStringList &PickList() const { return m_pickList; }
    const QStringList &KeyList() const { return m_keyList; }
    // Delphi TStrings.Text: lines separated by "\r\n", "\r" or "\n"; a final line break adds no line.
    void SetPickListText(const QString &text);
    void SetKeyListText(const QString &text);
    // Check boxes on or off together with the lists, as one change of the column's kind.
    void SetKind(bool checkboxes, const QString &keyListText, const QString &pickListText);
    QString PickListText() const;
    QString KeyListText() const;
    // The pick text of a stored value when the key list is in use; the value's text otherwise.
    QString PickTextOf(const QVariant &value) const;

    // Images: the cell shows the image whose index is the field's value (or its position in KeyList).
    void SetImageList(const QList<QIcon> &images) { m_images = images; }
    const QList<QIcon> &ImageList() const { return m_images; }
    bool ShowImageAndText = false;
    // A picture kept in the field's blob (JPEG, PNG, anything Qt's image plugins decode), drawn
    // in the cell scaled to fit with its proportions kept, in the cell's top-left corner: a
    // portrait photo takes the cell's full height. An empty or undecodable blob leaves the cell
    // filled with its background. The cell is never edited in place.
    bool BlobImage = false;
    // The rectangle a picture of `imageSize` takes in `cell` (BlobImage).
    static QRect BlobImageRect(const QSize &imageSize, const QRect &cell);

    TColumnButtonStyleEh ButtonStyle = TColumnButtonStyleEh::cbsAuto;
    bool AlwaysShowEditButton = false;
    std::vector<TEditButtonEh> EditButtons;  // extra buttons of the in-place editor
    TEditButtonEventEh OnEditButtonClick;    // ellipsis button
    TEditButtonEventEh OnEditButtonDown;     // before the drop-down list opens (button down)
    int DropDownRows = 12;
    bool LimitToList = false;  // the drop-down accepts only pick-list values
    TMRUListEh MRUList;        // offered when the column has no pick list

    bool HideDuplicates = false;  // show a value only where it differs from the row above
    bool WordWrap = false;
    bool AutoFitColWidth = true;  // takes part in AutoFitColWidths
    int MinWidth = 0;
    int MaxWidth = 0;

    TSTColumnFilterEh &STFilter() { return m_stFilter; }
    const TSTColumnFilterEh &STFilter() const { return m_stFilter; }

    // Text of the cell in a row (pick list, display format, check box and memo rules applied).
    QString DisplayText(int row) const;
    QVariant Value(int row) const;
    // Kind of the drawn cell.
    bool IsMemo() const;
    bool IsImage() const { return !m_images.isEmpty() || BlobImage; }
    bool IsLookup() const;
    bool HasDropDown() const;

    // Per-column cell parameters, after the grid's GetCellParams.
    std::function<void(TColumnEh *column, TCellParamsEh &params)> OnGetCellParams;
    // The column's own pop-up menu, opened by a right click on its cells instead of the grid's.
    QPointer<QMenu> PopupMenu;

signals:
    void changed();

private:
    friend class TDBGridEh;
    TColumnFooterEh &footerAt(int row);

    TDBGridEh *m_grid;
    mutable TFIBField *m_fieldCache = nullptr;  // valid while m_fieldEpoch is the grid's
    mutable quint64 m_fieldEpoch = 0;
    QString m_fieldName;
    TColumnTitleEh m_title;
    std::vector<TColumnFooterEh> m_footers;
    int m_width = -1;
    bool m_widthByUser = false;
    int m_contentWidth = 0;       // typical width of the values, at the font they were measured in
    bool m_contentMeasured = false;
    bool m_visible = true;
    bool m_readOnly = false;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    QString m_displayFormat;
    QString m_editMask;
    bool m_checkboxes = false;
    QStringList m_pickList;
    QStringList m_keyList;
    QList<QIcon> m_images;
    TSTColumnFilterEh m_stFilter;
};

// The grid's columns in display order.
class TDBGridColumnsEh {
public:
    explicit TDBGridColumnsEh(TDBGridEh *grid) : m_grid(grid) {}
    TColumnEh *Add(const QString &fieldName = QString());
    int Count() const;
    TColumnEh *Items(int index) const;  // display order
    TColumnEh *operator[](int index) const { return Items(index); }
    TColumnEh *FindColumnByName(const QString &fieldName) const;  // case-insensitive; nullptr
    TColumnEh *ColumnByName(const QString &fieldName) const;      // throws std::runtime_error
    void Clear();
    void Delete(TColumnEh *column);
    // Columns for every visible field of the dataset (replaces the present columns).
    void AddAllColumns();
    QList<TColumnEh *> toList() const;  // display order

private:
    TDBGridEh *m_grid;
};

struct TSumListEh {
    bool Active = false;
};

struct TSTFilterEh {
    bool Visible = false;
    bool Local = true;  // filtering is done in memory over the fetched rows
};

// Row-detail panel: an inline panel under the current row that holds any widgets.
class TRowDetailPanelEh {
public:
    bool Active = false;          // rows can be expanded
    int Height = 120;
    bool VertSizing = false;      // the user can drag its bottom edge
    // The panel's data area (object name "RowDetailData"); put the detail widgets into it.
    QWidget *Control() const;
    bool Visible() const;         // the panel is open

private:
    friend class TDBGridEh;
    QWidget *m_control = nullptr;
    bool m_visible = false;
    bool m_reopen = false;  // open when the data was read again without a row: opens with the next rows
};

// The search panel above the grid.
struct TSearchPanelEh {
    bool Enabled = false;
    bool FilterOnTyping = false;   // the search text filters the rows while typing
    QString SearchingText;
};

// The process-wide grid centre: builds the indicator title menu of every grid.
class TDBGridEhCenter {
public:
    virtual ~TDBGridEhCenter() = default;
    // Fills the menu that opens from a grid's indicator title; PopupMenu may be replaced.
    virtual void DefaultBuildIndicatorTitleMenu(TDBGridEh *grid, QMenu *&popupMenu);
};
// Installs a centre and returns the one installed before (the caller owns both); nullptr
// installs the default centre.
TDBGridEhCenter *SetDBGridEhCenter(TDBGridEhCenter *center);
TDBGridEhCenter *DBGridEhCenter();

enum class TRestoreColumnsParamEh { crpColIndexEh = 1, crpColWidthsEh = 2, crpSortMarkerEh = 4, crpColVisibleEh = 8 };
Q_DECLARE_FLAGS(TRestoreColumnsParamsEh, TRestoreColumnsParamEh)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRestoreColumnsParamsEh)

class TDBGridEh : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridEh(QWidget *parent = nullptr);
    ~TDBGridEh() override;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TpFIBDataSet *DataSet() const;  // the data source's dataset, or nullptr

    TDBGridColumnsEh &Columns() { return m_columnsApi; }
    const TDBGridColumnsEh &Columns() const { return m_columnsApi; }
    TColumnEh *SelectedColumn() const;  // the column of the current cell
    void SetSelectedColumn(TColumnEh *column);
    int SelectedIndex() const;  // display index of the current column
    TFIBField *SelectedField() const;
    int VisibleColumnCount() const;
    // Lays the columns out again from their properties (widths, visibility, order), for
    // example after their pick lists were filled.
    void LayoutColumns() { syncColumnSections(); }

    // Appearance and behaviour.
    bool UseMultiTitle() const { return m_multiTitle; }
    void SetUseMultiTitle(bool on);
    bool DrawMemoText = false;
    // What the grid says over its empty area when the server refuses to let the user read its
    // dataset ("Нет прав на чтение: таблица PAY"); empty when it does not.
    static QString ReadRefusalText(const TpFIBDataSet &ds);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool RowHighlight = true;       // the current row is drawn highlighted
    bool IncSearch = true;          // typing in a read-only cell searches the column incrementally
    bool AutoSortMarking = true;    // title clicks set sort markers
    bool MultiSortMarking = true;   // Ctrl+click adds a sort column
    bool ColumnDefTitleButton = false;  // ColumnDefValues.Title.TitleButton
    bool AllowInsert = true;        // AllowedOperations
    bool AllowEdit = true;
    bool AllowDelete = true;
    bool FlatLines = true;
    QColor FixedColor;              // titles and indicator
    QColor FooterColor;
    QFont FooterFont;
    QColor EvenRowColor;            // record number parity colours; invalid: the base
    QColor OddRowColor;

    bool SortLocal() const { return m_sortLocal; }
    void SetSortLocal(bool on) { m_sortLocal = on; }
    // Applies the columns' sort markers (local sort, or SortMarkingChanged for the dataset).
    void ApplySorting();
    void ClearSortMarks();

    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int n);
    bool AutoFitColWidths() const { return m_autoFit; }
    void SetAutoFitColWidths(bool on);
    // Rows as high as the text of their word-wrapping columns (WordWrap, memo) needs, at most
    // `maxLines` lines; the heights follow the data and the columns' widths. Each row's text is
    // measured: meant for short lists, such as the messages of a day.
    bool RowHeightsFitText() const { return m_rowHeightsFitText; }
    void SetRowHeightsFitText(bool on, int maxLines = 8);

    // Footers.
    int FooterRowCount() const { return m_footerRowCount; }
    void SetFooterRowCount(int n);
    TSumListEh &SumList() { return m_sumList; }
    void SetSumListActive(bool on);
    // Text of a footer cell as drawn.
    QString FooterText(TColumnEh *column, int footerRow);
    // Where the column's footer cell is drawn, in the grid's coordinates, clipped to the part of
    // the footer it shows in (empty when scrolled out of sight or without footers).
    QRect FooterCellRect(TColumnEh *column, int footerRow) const;
    QVariant FooterValue(TColumnEh *column, int footerRow);
    void RecalcFooters();

    // Filter row.
    TSTFilterEh &STFilter() { return m_stFilter; }
    void SetSTFilterVisible(bool on);
    void ApplyFilter();   // applies the filter row's expressions
    void ClearFilter();   // clears them
    // Whether a record passes the filter row (the dataset's active record is the one tested).
    bool FilterAccepts() const;

    // Search panel.
    TSearchPanelEh &SearchPanel() { return m_searchPanel; }
    void SetSearchPanelEnabled(bool on);
    void SetSearchText(const QString &text);  // moves to the first match
    bool SearchNext(bool forward = true);
    void ApplySearchFilter();                  // shows only the rows that match the search text
    void CancelSearchFilter();
    bool SearchFilterActive() const { return m_searchFilterOn; }
    // Incremental search in a column: moves to the first row whose text begins with text.
    bool IncrementalSearch(TColumnEh *column, const QString &text);
    void ShowFindDialog();

    // Row-detail panel.
    TRowDetailPanelEh &RowDetailPanel() { return m_rowDetail; }
    void SetRowDetailPanelActive(bool on);
    bool OpenRowDetailPanel();   // asks OnRowDetailPanelShow; true when the panel is open
    void CloseRowDetailPanel();
    void SetRowDetailPanelHeight(int h);

    // Indicator title button and its menu.
    bool IndicatorTitleButton = true;
    bool IndicatorTitleDropdown = true;
    bool IndicatorTitleShowsVisibleColumns = true;

    // The extra panel of the horizontal scroll bar: "record / records" of the dataset.
    void SetHorzScrollBarExtraPanelVisible(bool on);
    bool HorzScrollBarExtraPanelVisible() const;
    QString HorzScrollBarExtraPanelText() const;
    QToolButton *IndicatorTitleButtonWidget() const { return m_indicatorButton; }
    // Builds the indicator title menu (through the installed centre) without showing it.
    QMenu *BuildIndicatorTitleMenu();
    void ShowIndicatorTitleMenu();
    // The same menu at a point of the screen (a right click on the titles or the indicator).
    void ShowIndicatorTitleMenu(const QPoint &globalPos);
    QPointer<QMenu> PopupMenu;  // the grid's own pop-up menu (right click; a column's own comes first)
    QPointer<QMenu> IndicatorTitleMenu;  // a menu of the module, shown instead of the centre's

    // Multi-select.
    enum class TSelectionKind { Cell, Rows, Rectangle };
    void SetMultiSelect(TSelectionKind kind);
    QList<int> SelectedRows() const;

    // The whole grid as rows of texts, for exports and printing: visible columns in display order.
    QStringList VisibleTitles(bool withGroups = true) const;
    QList<TColumnEh *> VisibleColumns() const;
    int RowCount() const;   // rows of the dataset fetched and shown
    QString CellText(int row, TColumnEh *column) const;
    QVariant FieldValue(int row, const QString &fieldName) const;
    // Cell parameters as drawn (GetCellParams applied).
    TCellParamsEh CellParams(int row, TColumnEh *column) const;

    // Column layouts in the settings store (one value per column in the given section).
    void SaveColumnsLayoutIni(TRegIniFile &ini, const QString &section) const;
    void RestoreColumnsLayoutIni(TRegIniFile &ini, const QString &section, TRestoreColumnsParamsEh params);

    // Record operations of the grid's dataset (allowed operations respected). DeleteRecord asks
    // "Удалить запись?" first while ConfirmDelete is on (as the navigator's delete button does).
    bool ConfirmDelete = true;
    void InsertRecord();
    void PostRecord();
    void DeleteRecord();
    void CancelRecord();

    // The in-place editor of the current cell, or nullptr.
    QWidget *InplaceEditor() const;
    bool EditorMode() const { return InplaceEditor() != nullptr; }
    // Starts editing the current cell; returns whether an editor opened.
    bool ShowEditor();

    // Handlers.
    std::function<void(TDBGridEh &, TColumnEh *, TCellParamsEh &)> GetCellParams;
    std::function<void(TDBGridEh &, TColumnEh *, TTitleParamsEh &)> OnGetBtnParams;
    std::function<void(TDBGridEh &, TColumnEh *, TFooterParamsEh &)> OnGetFooterParams;
    // Draws a data cell; set defaultDrawing false to skip the grid's own text.
    std::function<void(TDBGridEh &, QPainter *, const QRect &, int row, TColumnEh *, const TGridDrawStateEh &,
                       bool &defaultDrawing)>
        OnDrawColumnCell;
    std::function<void(TDBGridEh &)> OnDblClick;
    std::function<void(TDBGridEh &, bool &canShow)> OnRowDetailPanelShow;
    std::function<void(TDBGridEh &, bool &canHide)> OnRowDetailPanelHide;
    std::function<void(TDBGridEh &)> OnColumnMoved;
    std::function<void(TDBGridEh &)> OnColWidthsChanged;
    std::function<void(TDBGridEh &, TColumnEh *)> OnTitleBtnClick;
    std::function<void(TDBGridEh &)> OnSortMarkingChanged;  // when SortLocal is off
    std::function<void(TDBGridEh &, QKeyEvent *)> OnKeyDown;

    // Internal pieces, for the grid's own helpers.
    TDBGridEhModel *gridModel() const { return m_model; }
    TColumnEh *columnAtLogical(int logical) const;
    int logicalOf(const TColumnEh *column) const;
    int defaultRowHeight() const;
    int detailRow() const { return m_detailRow; }
    QString gridSectionName() const;  // parent's class name + grid name

signals:
    void columnsChanged();
    void sortMarkingChanged();
    void filterChanged();

protected:
    bool event(QEvent *e) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *e) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString &search) override;

private:
    friend class TColumnEh;
    friend class TDBGridColumnsEh;
    friend class TDBGridEhModel;
    friend class TDBGridEhDelegate;
    friend class TDBGridEhHeader;
    friend class TDBGridEhFooter;
    void bindDataSet();
    void onDataSetCurrentChanged(int row);
    void columnKindChanged(TColumnEh *column, bool closeEditor);
    void onDataReset();
    void onRowsChanged();
    void syncColumnSections();
    void updateFrozenView();
    void updateRowDetailGeometry();
    void applyAutoFit();
    void installFilterPredicate();
    void titleClicked(int logical, Qt::KeyboardModifiers mods);
    void sectionMovedByUser();
    void sectionResizedByUser();
    bool matchesSearch(int row) const;
    void recomputeFooters();
    void toggleCheckbox(const QModelIndex &index);
    TCellParamsEh cellParams(int row, TColumnEh *column, bool selected) const;
    // Whether a key event that reaches the grid was typed into a widget of its row-detail
    // panel (a nested grid, its editor, a panel's edit) and only passes through on its way up.
    bool keyFromRowDetailPanel() const;

    QPointer<TDataSource> m_dataSource;
    QPointer<TpFIBDataSet> m_boundDataSet;
    TDBGridEhModel *m_model = nullptr;
    TDBGridEhHeader *m_header = nullptr;
    TDBGridEhFooter *m_footer = nullptr;
    TDBGridEhSearchPanel *m_search = nullptr;
    QToolButton *m_indicatorButton = nullptr;
    QTableView *m_frozenView = nullptr;
    TDBGridEhHeader *m_frozenHeader = nullptr;
    std::vector<std::unique_ptr<TColumnEh>> m_columns;  // logical order
    TDBGridColumnsEh m_columnsApi{this};
    bool m_multiTitle = true;
    bool m_readOnly = false;
    bool m_sortLocal = false;
    int m_frozenCols = 0;
    bool m_autoFit = false;
    bool m_rowHeightsFitText = false;
    int m_rowHeightMaxLines = 8;
    bool m_rowHeightFitPending = false;
    void scheduleRowHeightFit();
    void fitRowHeights();
    int m_footerRowCount = 0;
    TSumListEh m_sumList;
    TSTFilterEh m_stFilter;
    TSearchPanelEh m_searchPanel;
    bool m_searchFilterOn = false;
    QString m_searchFilterText;
    TRowDetailPanelEh m_rowDetail;
    int m_detailRow = -1;
    bool m_escCellOnly = false;  // the cell was entered by Tab and opened no editor
    bool m_syncing = false;
    bool m_inGeometries = false;
    bool m_footersDirty = true;
    std::vector<std::vector<QVariant>> m_footerValues;
    struct CompiledFilter;
    std::vector<std::shared_ptr<CompiledFilter>> m_compiledFilters;
    TSelectionKind m_selectionKind = TSelectionKind::Cell;
    int m_resizeDragY = -1;
    int m_resizeStartHeight = 0;
    QPointer<QWidget> m_editor;
    std::vector<int> m_order;  // display order of logical columns
    bool m_syncingSections = false;
    bool m_filteredByGrid = false;
    QString m_incSearchText;
    qint64 m_incSearchTime = 0;
    TDBGridEhDelegate *m_delegate = nullptr;
    quint64 m_fieldEpoch = 1;
    class QLabel *m_extraPanel = nullptr;
    void updateExtraPanel();  // changes whenever the fields of the dataset may have changed
    // Measures the values of the rows at hand for the columns not measured yet (all columns
    // when the font changed); returns whether any width changed.
    bool measureContentWidths(bool again = false);

protected:
    void changeEvent(QEvent *e) override;
};

// How much wider than the 8-point font that the program's pixel widths were made for a font is
// (the ratio of their digits' widths, at least 1).
double DesignWidthScale(const QFont &font);

// Finds the grid that owns a widget (an in-place editor, its button, the grid itself).
TDBGridEh *GridOfControl(QObject *control);

// A Delphi edit mask ("0-000-000-00-00;1;_") as a Qt input mask; keepLiterals: whether the
// mask's literal characters are stored with the value (the mask's second part).
QString qtInputMaskFromDelphi(const QString &mask, bool *keepLiterals = nullptr);
