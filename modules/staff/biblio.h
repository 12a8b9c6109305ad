#pragma once
// TfrmBiblio ("Библиотека"): the library's stock. Editions (BOOK) with their bibliographic data,
// the copies of each edition under inventory numbers (BI) with the acts that registered and wrote
// them off (BOOK_ACT), and the disciplines of the plans whose programmes use an edition (DPB).
//
// Pages: "Акты" (the acts), "Книги" (the editions; under the current one a row-detail panel
// with its copies and its discipline links), "Экземпляры" (every copy, found by inventory number).
#include "kwChildForm.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class QMenu;
class QMenuBar;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;

class TfrmBiblio : public TkwChildForm {
    Q_OBJECT
public:
    TfrmBiblio();
    ~TfrmBiblio() override;

    // An edition (BOOK, key ID) on the page of the editions.
    bool LocateRecord(const QString &table, const QVariantList &key) override;

    TpFIBDataSet *fdsBook;   // editions
    TpFIBDataSet *fdsBI;     // copies of the current edition
    TpFIBDataSet *fdsDPB;    // discipline links of the current edition
    TpFIBDataSet *fdsACT;    // acts
    TpFIBDataSet *fdsBIall;  // every copy with its edition's title

    QTabWidget *PageControl1;  // "Акты", "Книги", "Экземпляры"
    QWidget *tsActs;
    QWidget *tsBooks;
    QWidget *tsCopies;
    TDBNavigator *DBNavigator3;  // acts
    TDBGridEh *DBGridEh3;        // acts
    QWidget *ToolBar1;           // navigator and ISBN box
    TDBNavigator *DBNavigator1;  // editions
    QLineEdit *Edit1;            // ISBN search
    TDBGridEh *DBGridEh1;        // editions
    QTabWidget *PageControl2;    // the row-detail panel: "Акты", "Дисциплины"
    QWidget *tsBookCopies;
    QWidget *tsBookDisciplines;
    TDBNavigator *DBNavigator2;  // copies of the edition
    QSpinBox *SpinEdit1;         // how many copies to make
    QToolButton *btnCopies;
    TDBGridEh *DBGridEh2;        // copies of the edition
    QToolButton *btnRenumber;
    TDBGridEh *DBGridEh5;        // discipline links
    TDBNavigator *DBNavigator4;  // every copy
    QLineEdit *Edit2;            // inventory search
    TDBGridEh *DBGridEh4;        // every copy

    TAction *Action1;         // "Создать несколько экземпляров"
    TAction *aBookRenumber;   // "Перебросить дисциплины на другую книгу"

    QMenuBar *MainMenu;
    QMenu *miBook;  // "Книга", catalogue folder 512
    QMenu *miAct;   // "Акт", catalogue folder 590

    // Asks for the number of the edition that takes the discipline links; false when cancelled.
    // The input box by default; tests answer it.
    std::function<bool(QWidget *parent, QString &text)> AskEditionNumber;

    // Handlers.
    void Edit1KeyDown();
    void Edit2KeyDown();
    void dsBIallDataChange();
    void Action1Execute();
    void aBookRenumberExecute();
    void aBookRenumberUpdate(TAction *a);
    void N1Click(QAction *item);
    void ActClick(QAction *item);
    void fdsBINewRecord(TpFIBDataSet &ds);
    void fdsBIallBeforeInsert(TpFIBDataSet &ds);
    void fdsBIallNewRecord(TpFIBDataSet &ds);
    void DetailAfterPost(TpFIBDataSet &ds);
    void DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &params);

protected:
    void FormCreate() override;

private:
    QVariant m_newCopyBook;  // the edition of the copy the list stood on before an insert
};

// The window last created for module 17 (nullptr when none is open).
extern QPointer<TfrmBiblio> frmBiblio;
