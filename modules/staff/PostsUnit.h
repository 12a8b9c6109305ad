#pragma once
// TfrmPosts ("Штат"): the staff schedule. The units on the left, the posts held in them on the
// right: holder, rate, salary and allowances, contract and budget source. Budget posts are drawn
// green, ended contracts grey. The menus "Штат" (catalogue folder 15) and "Документы" (folder 13)
// print staff reports and the documents of the current post.
//
// The commands "Действующий контракт" and "В подразделении" switch the posts' conditions 0 and 1
// (the latter restricts the posts to the current unit, and they then follow it); "Оплата" and
// "Контракт" show the payment and contract columns, kept in the settings section "Поля".
#include "kwChildForm.h"

#include <QPointer>

class QGroupBox;
class QMenu;
class QMenuBar;
class QSplitter;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmPosts : public TkwChildForm {
    Q_OBJECT
public:
    TfrmPosts();

    TpFIBDataSet *fdsUnitTree;  // units, source DataSource2
    TpFIBDataSet *fdsPPSPost;   // posts, source DataSource1

    QGroupBox *GroupBox1;  // "Подразделения"
    QGroupBox *GroupBox2;  // "Должности"
    QSplitter *Splitter1;
    TDBNavigator *DBNavigator2;  // units
    TDBNavigator *DBNavigator1;  // posts
    QToolBar *ToolBar1;          // the posts' commands
    TDBGridEh *DBGridEh2;        // units
    TDBGridEh *DBGridEh1;        // posts

    TAction *aCondContract;  // "Действующий контракт", condition 0
    TAction *aCondStaff;     // "В подразделении", condition 1
    TAction *aPay;           // "Оплата": payment columns (Tag 1)
    TAction *aContract;      // "Контракт": contract columns (Tag 2)

    QMenuBar *MainMenu;
    QMenu *miCommonReports;   // "Штат", catalogue folder 15
    QMenu *miPrivateReports;  // "Документы", catalogue folder 13

    // Handlers.
    void fdsPPSPostCalcFields(TpFIBDataSet &ds);
    void fdsPPSPostNewRecord(TpFIBDataSet &ds);
    void fdsPPSPostAfterDelete(TpFIBDataSet &ds);
    void aCondContractExecute(TAction *a);
    void aColumnsExecute(TAction *a);
    void DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void ReportClick(QAction *item);
    void miPrivateReportClick(QAction *item);

    // Whether a contract that ends on `end` has ended on `today` (a contract ending today has:
    // the current-contract condition hides it, and it is drawn grey).
    static bool ContractEnded(const QVariant &end, const QDate &today);

protected:
    void FormCreate() override;
    void FormClose() override;

private:
    void unitScroll();
};

// The window last created for module 2 (nullptr when none is open).
extern QPointer<TfrmPosts> frmPosts;
