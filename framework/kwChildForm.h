#pragma once
// TkwChildForm: the base of every module window. A module window creates its datasets, data
// sources and grids as members (objectName = the component's name) in its constructor, from the
// tables of kwModuleDef.h and with the layout helpers of kwLayout.h (docs/architecture.md); the
// launcher creates it through TkwChildForm::Create<T>(), which runs the base preparation (MDI
// child, datasets opened with their role conditions, grids prepared, the record pop-up menu) and
// then the module's own FormCreate().
#include "DBGridEh.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QMenu;
class TAction;
class TDBGridEh;
class TColumnEh;
struct TCellParamsEh;
class TpFIBDataSet;
class TpFIBDatabase;

class TkwChildForm : public QWidget {
    Q_OBJECT
public:
    explicit TkwChildForm(QWidget *parent = nullptr);
    ~TkwChildForm() override;

    // Creates a module window: constructor, base preparation, then the module's FormCreate().
    // A window whose preparation or creation handler throws is destroyed (with its MDI frame)
    // and the exception passes on.
    template <class T, class... Args>
    static T *Create(Args &&...args) {
        auto *w = new T(std::forward<Args>(args)...);
        Prepare(w);
        return w;
    }

    // The record pop-up menu and its actions.
    QMenu *GridPopupMenu = nullptr;
    TAction *DatasetInsert1 = nullptr;
    TAction *DatasetPost1 = nullptr;
    TAction *DatasetDelete1 = nullptr;
    TAction *aClonRecord = nullptr;
    TAction *Документировать = nullptr;
    QList<TAction *> CommonActionManager;

    void aClonRecordExecute();
    void aClonRecordUpdate();
    void ДокументироватьExecute();
    // The grid on which GridPopupMenu was last opened (nullptr before the first time).
    TDBGridEh *PopupGrid() const { return m_popupGrid; }

    // The grid section of the settings store: parent's class name + grid name.
    static QString GridSection(const TDBGridEh *grid);
    // The section of a grid's saved column layout.
    QString LayoutSection(const TDBGridEh *grid) const;
    void SaveGridLayout(TDBGridEh *grid);
    void RestoreGridLayout(TDBGridEh *grid);
    // The base colouring of module grids (cell parameters).
    static void BaseGridCellParams(TDBGridEh &grid, TCellParamsEh &params, TColumnEh *column);
    // The check before a row-detail panel opens.
    void RowDetailPanelShow(TDBGridEh &grid, bool &canShow);

    // The Markdown text of the document command for a grid (without the picture).
    static QString GridMarkdown(TDBGridEh *grid);

    // Closes the module: runs FormClose, marks the launcher's action closed; the window is freed.
    void DoClose();

    // The locate entry of a module window: shows the window's row of `table` whose key (the
    // values of the table's key columns, in the order of the key) is `key`, choosing the rows of
    // the lists it lies under (the student's group). False when the window shows no rows of that
    // table or cannot find the row. The base window shows none.
    virtual bool LocateRecord(const QString &table, const QVariantList &key);

    // Makes the row of `ds` with these key values ("ID" or "ID;YEAR_;UNIT_ID") its current row.
    // When the conditions the user switches (names without "$") hide the row, they are switched
    // off one by one until it shows; false when it does not show even then (the conditions stay
    // as they were).
    static bool LocateShowing(TpFIBDataSet *ds, const QString &keyFields, const QVariantList &values);

signals:
    // A new record was posted and the handlers of its post left it out of the dataset's rows
    // (its conditions hide it); the text is the one shown in the status bar.
    void hiddenNewRecord(TpFIBDataSet *dataSet, const QString &text);

protected:
    // The base preparation; Create() calls it after the module's constructor.
    void PrepareChildForm();
    // The module's own creation handler (runs after the base preparation).
    virtual void FormCreate() {}
    // The module's own close handler (runs first when the window closes).
    virtual void FormClose() {}
    // The module's close query, asked before closing starts: false keeps the window open. The
    // base asks the close question of every pending-changes panel of the window.
    virtual bool FormCloseQuery();

    void closeEvent(QCloseEvent *e) override;
    // The window's own record commands come before equal shortcuts of the main window while
    // the focus is inside the window.
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static void Prepare(TkwChildForm *w);
    void createCommonActions();
    void prepareDataSet(TpFIBDataSet *ds);
    // Switches on the role's condition of a dataset on a connected database; false when not connected.
    static bool roleConditionSet(TpFIBDataSet *ds);
    void WatchHiddenNewRecords(TpFIBDataSet *ds);
    void prepareGrid(TDBGridEh *grid);
    TDBGridEh *focusedGrid() const;
    TAction *actionForKey(const QKeyEvent *e) const;

    QPointer<TDBGridEh> m_popupGrid;
    bool m_closed = false;
};

// The conditions that hold a user to his own rows, by the names datasets give them. The module
// windows switch them on in their lists and the main window's search in its kinds, so that both
// show the same rows:
//  - the role's condition, named after the connection's role and "$" ("KAFEDRA$"): for every user
//    of the role but SYSDBA (the base window switches it on in every dataset that has it);
//  - kFacultyCondition, the rows of the user's faculty: for a user whose name carries the
//    faculty's number in characters 5 to 7 (DEAN100: faculty 100), with the parameter FAK (the
//    student window switches it on in its lists of groups, students and sheets).
// Whether the condition `name` is switched on for the user connected to `db`; `params` receives
// the condition's parameters.
inline constexpr const char *kFacultyCondition = "$Факультет";
bool UserConditionOn(TpFIBDatabase *db, const QString &name, QVariantMap *params = nullptr);

// The status-bar text for a new record that the dataset's enabled conditions hide.
QString HiddenNewRecordText(const TpFIBDataSet &ds);
// What the status bar says when a new record left untouched (default values only) was dropped.
QString UntouchedNewRecordText();

// The record edit dialog that the base binds to double-clicks (installed by the dialog's unit).
using TEditGridRecordProc = std::function<void(TDBGridEh *grid)>;
void SetEditGridRecordProc(TEditGridRecordProc proc);
void EditGridRecord(TDBGridEh *grid);
