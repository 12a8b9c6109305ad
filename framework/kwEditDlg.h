#pragma once
// TkwEditDialog: the current record of a grid as a form, built at run time from the grid's
// visible columns: one labelled data-aware editor per column, on pages named after the columns'
// title groups. The editors are bound to the grid's own data source.
#include "DBGridEh.h"
#include "DataSource.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTabWidget;
class TAction;
class TColumnEh;
class TDBGridEh;
class TDBNavigator;
class TDataSource;

class TkwEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit TkwEditDialog(QWidget *owner);
    ~TkwEditDialog() override;

    // Builds the dialog for the grid, shows it modally and returns when it is closed.
    static void EditGridRecord(TDBGridEh *Grid);
    // The dialog being built or shown (nullptr when there is none).
    static TkwEditDialog *Current();

    // Adds the editors of the grid's visible columns (steps of EditGridRecord before showing).
    void Build(TDBGridEh *Grid);

    QTabWidget *PageControl1;
    QWidget *TabSheet1;  // "Основные сведения"
    TDBNavigator *DBNavigator1;
    QPushButton *Button1;  // "Ok": posts and closes
    QPushButton *Button3;  // "Применить": posts, stays open
    QPushButton *Button2;  // "Отмена": cancels the pending changes and closes
    TAction *DatasetPost1;
    TAction *DatasetCancel1;

    TDBGridEh *fGrid() const { return m_grid; }
    QWidget *fFocusEditor() const { return m_focusEditor; }
    // The page captioned with a title group (never TabSheet1), or nullptr.
    QWidget *GroupPage(const QString &caption) const;
    // The editor and the label made for a column (nullptr for a column without one).
    QWidget *EditorOf(const TColumnEh *column) const;
    QLabel *LabelOf(const TColumnEh *column) const;

    void FormShow();
    void Button1Click();
    void Button3Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    void reject() override;

private:
    QWidget *createEditor(TColumnEh *column, QWidget *page);
    void postRecord();
    void updateActions();

    QPointer<TDBGridEh> m_grid;
    QPointer<TDataSource> m_source;
    QPointer<QWidget> m_focusEditor;
    QList<QPair<QPointer<TColumnEh>, QWidget *>> m_editors;
    QList<QPair<QPointer<TColumnEh>, QLabel *>> m_labels;
    bool m_shownOnce = false;
    int m_labelWidth = 110;   // the label column: the longest word of any label, at least 110
    int m_editorLeft = 124;   // where the editors start
};
