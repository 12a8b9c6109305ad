#pragma once
// TkwDBGridEhCenter: the one process-wide grid command centre. It builds the menu that opens
// from the indicator title of every grid (filter row, preview, export, re-read, dialog edit,
// auto width, totals, local sort, navigator, search panel, options, the dataset's conditions and
// the visible columns) and runs its commands on the grid the menu was built for.
#include "DBGridEh.h"

#include <QAction>
#include <QIcon>
#include <QPointer>

class QMenu;
class QToolBar;
class TPrintDBGridEh;

// A command item of the menu: it knows its grid.
class TDBGridEhMenuItem : public QAction {
    Q_OBJECT
public:
    TDBGridEhMenuItem(const QString &caption, QObject *owner);
    TDBGridEh *Grid() const { return m_grid; }
    void SetGrid(TDBGridEh *grid) { m_grid = grid; }
    // The tick belongs to the program: a click runs the handler, which sets it.
    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    // Radio items of a condition group (GroupIndex > 0).
    bool RadioItem() const { return m_radio; }
    void SetRadioItem(bool on) { m_radio = on; }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    // The handler, run on a click with the item as the sender.
    std::function<void(QObject *sender)> OnClick;
    void Click();

private:
    QPointer<TDBGridEh> m_grid;
    bool m_checked = false;
    bool m_radio = false;
    int m_groupIndex = 0;
};

// An item of the visible-columns submenu: refers to a column, or to none (a group, "Все поля",
// a separator).
class TkwColumnEhMenuItem : public TDBGridEhMenuItem {
    Q_OBJECT
public:
    TkwColumnEhMenuItem(const QString &caption, QObject *owner);
    TColumnEh *Column() const { return m_column; }
    void SetColumn(TColumnEh *column) { m_column = column; }
    // The default item of a group ("Все поля").
    bool Default() const { return m_default; }
    void SetDefault(bool on);
    // The sub-items of a group item (created on first use, owned by the item's menu).
    QMenu *SubMenu();
    QList<TkwColumnEhMenuItem *> Items() const;

private:
    QPointer<TColumnEh> m_column;
    bool m_default = false;
};

class TkwDBGridEhCenter : public TDBGridEhCenter {
public:
    TkwDBGridEhCenter();
    ~TkwDBGridEhCenter() override;

    void DefaultBuildIndicatorTitleMenu(TDBGridEh *AGrid, QMenu *&PopupMenu) override;
    // The drop-down values of the filter row are the grid library's own.
    virtual void DefaultFillSTFilterListCommandValues(TDBGridEh *AGrid, TColumnEh *Column, QStringList &Items);

    // Handlers; Sender is the clicked menu item, which names the grid.
    virtual void ColumnItemClick(QObject *Sender);
    virtual void ConditionClick(QObject *Sender);
    virtual void PreviewClick(QObject *Sender);
    virtual void DialogEdit(QObject *Sender);
    virtual void RecordHistoryClick(QObject *Sender);  // "История записи": the current record's changes
    virtual void FilterClick(QObject *Sender);
    virtual void ExportClick(QObject *Sender);
    virtual void AutoWidthClick(QObject *Sender);
    virtual void TitleShowing(QObject *Sender);
    virtual void NavigatorClick(QObject *Sender);
    virtual void ReopenClick(QObject *Sender);
    virtual void FooterClick(QObject *Sender);
    virtual void SortLocalClick(QObject *Sender);
    virtual void SearchPanelClick(QObject *Sender);
    virtual void OptionsClick(QObject *Sender);

    // The navigator toolbar that "Навигатор" made for the grid (in the grid's parent), or nullptr.
    QToolBar *TopToolbar(TDBGridEh *AGrid) const;

    // The texts and the file-name rules of the export command.
    static QString ExportFilter();  // the save dialog's filter, as the program keeps it
    static QStringList ExportNameFilters();
    static QString ExportFileName(TDBGridEh *AGrid);
    // "Данные.doc" with filter 2 → "Данные.csv" (the extension of the chosen filter, 1-based).
    static QString ExportFileNameFor(const QString &fileName, int filterIndex);
    // Exports the grid to a file by the filter index (1 text, 2 CSV, 3 HTML, 4 RTF, 5 Excel).
    static void ExportGrid(TDBGridEh *AGrid, const QString &fileName, int filterIndex);

    // The glyphs of the menu (drawn once).
    static QIcon Glyph(const QString &name);
};

// The shared visible-columns submenu ("Видимые колонки").
QMenu *DBGridEhVisibleColumnsIndicatorMenuItem();
// The shared print component of the preview command.
TPrintDBGridEh *PrintDBGridEh1();

// Installs the command centre for the process (once; later calls do nothing): creates the
// centre, installs it for every grid, frees the centre installed before, creates the shared
// print component, and installs the record edit dialog as the grids' double-click command.
// The centre is removed and freed when the application ends.
void InstallKwDBGridEhCenter();
TkwDBGridEhCenter *KwDBGridEhCenter();
