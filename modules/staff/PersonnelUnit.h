#pragma once
// TfrmPersonnel ("Персонал", module 1): the personnel department's register of the people who
// work, or have worked, at the institution. One grid of people (PERSON) with about forty columns
// in ten column groups; under the current row a panel of pages with the person's records: family,
// education, foreign languages, network accounts, teaching experience, work experience with the
// length of service, leaves. Photos are kept in PERSON.PHOTO and shown as thumbnails and in the
// photo window; the menu "Персональные" (catalogue folder 14) prints a person's documents.
//
// A connection in the role MEDIC sees only the names and the fluorography columns, without pages.
#include "kwChildForm.h"

#include <QPointer>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TkwAccountListBox;
class TpFIBDataSet;
struct TFooterParamsEh;
struct TTitleParamsEh;

class TfrmPersonnel : public TkwChildForm {
    Q_OBJECT
public:
    TfrmPersonnel();
    ~TfrmPersonnel() override;

    // A person (PERSON, key ID).
    bool LocateRecord(const QString &table, const QVariantList &key) override;

    // People and their records (the records follow the current person).
    TpFIBDataSet *dsPerson;       // PERSON, source DataSource1
    TpFIBDataSet *fdsFamily;      // FAMILY
    TpFIBDataSet *pFIBDataSet2;   // OKIN_04, foreign languages
    TpFIBDataSet *fdsEducation;   // EDUCATION
    TpFIBDataSet *fdsPedagogic;   // PEDAGOGIC
    TpFIBDataSet *fdsExperience;  // EXPERIENCE
    TpFIBDataSet *fdsLO;          // LO, leaves

    QGroupBox *GroupBox1;         // "Основные сведения"
    QToolBar *ToolBar1;           // the column-group commands
    TDBGridEh *DBGridPerson;
    QGroupBox *GroupBox2;         // "Дополнительные сведения", in the row-detail panel
    QTabWidget *PageControl1;
    QWidget *tsFamily;            // "Состав семьи", Tag 2
    QWidget *tsEducation;         // "Образование", Tag 4
    QWidget *TabSheetFL;          // "Иностранные языки", Tag 4
    QWidget *TabSheet1;           // "Учетные записи", Tag 10
    QWidget *TabSheet2;           // "Педстаж", Tag 4
    QWidget *TabSheet3;           // "Стаж", Tag 0
    QWidget *Отпуска;             // "Отпуска", Tag 0
    TDBNavigator *DBNavigator1;   // family
    TDBGridEh *DBGridEhFamily;
    TDBGridEh *DBGridEhEducation;
    TDBGridEh *DBGridEhFL;
    TDBGridEh *DBGridEh2;         // teaching experience
    TDBGridEh *DBGridEh3;         // work experience
    TDBGridEh *DBGridEh1;         // leaves
    QToolBar *ToolBar2;           // the account commands
    TkwAccountListBox *ListBox1;  // the accounts of the account server

    // Column groups (category "Колонки").
    TAction *aBith, *aFam, *aCallUp, *aEducation, *aAdress, *aTelefon, *aPassport, *aNumbers, *aFoto, *aLogin;
    // Photos (category "Фото").
    TAction *OpenPicture3, *SavePicture3, *aPhotoClear;
    // Accounts (category "Учетные записи").
    TAction *aListAccounts, *aNewAccount, *aAssociate;

    QMenuBar *MainMenu;
    QMenu *miPersonReports;       // "Персональные", catalogue folder 14
    QMenu *miPeople;              // "Люди"
    QAction *N2;                  // "Только работающие"
    QAction *miMil;               // "Только военнообязанные"
    QMenu *PopupMenuFoto;         // of the PHOTO column
    QAction *N12;                 // "Посмотреть фотографию"
    QMenu *PopupMenu1;            // of the LOGIN column
    QAction *miNewAccount;        // Tag 425

    // The commands of the column groups in their order.
    QList<TAction *> ColumnGroupActions() const;

    // Handlers.
    void dsPersonAfterOpen(TpFIBDataSet &ds);
    void dsPersonCalcFields(TpFIBDataSet &ds);
    void ViewExecute(TAction *a);
    void aBithUpdate(TAction *a);
    void FilterClick(QAction *item);
    void DBGridEh1ColumnsDICEditButtonDown(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    void DBGridPersonGetBtnParams(TDBGridEh &grid, TColumnEh *column, TTitleParamsEh &p);
    void DBGridPersonGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void N12Click();
    void DBGridEh1Columns8EditButtonClick(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    void OpenPicture3Execute();
    void SavePicture3Execute();
    void SavePicture3Update();
    void aPhotoClearExecute();
    void aListAccountsExecute();
    void aNewAccountExecute();
    void aAssociateExecute();
    void aAssociateUpdate();
    void N13Click(QAction *item);

    // The records (PersonnelRecords.cpp).
    void fdsFamilyAfterOpen(TpFIBDataSet &ds);
    void fdsFamilyAfterInsert(TpFIBDataSet &ds);
    void fdsEducationAfterOpen(TpFIBDataSet &ds);
    void fdsExperienceCalcFields(TpFIBDataSet &ds);
    void DBGridEh3GetFooterParams(TDBGridEh &grid, TColumnEh *column, TFooterParamsEh &p);

    // The person's name "F I O" of the current record.
    QString PersonName() const;
    // The proposed file name of "Сохранить фотографию как...".
    QString SavePictureFileName() const { return m_savePictureName; }

    // The total of a footer sum of lengths in years as "%d лет %d мес %d дней": whole years, whole
    // months of the remaining fraction, then the days left of it counted at 365.25 a year.
    static QString ExperienceTotal(double years);
    // The text of a stop date: a date as it stands, an empty one (the period goes on) as today's
    // date followed by " (наст. время)" for display; an empty text for editing, so that an
    // accepted editor leaves the period open.
    static QString StopDateText(const QVariant &stopDate, bool displayText);

protected:
    void FormCreate() override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void createRecords();  // the pages of the row-detail panel (PersonnelRecords.cpp)
    void createActions();
    void createMenus();
    bool m_medic = false;
    QString m_savePictureName;
};

// The window last created for module 1 (nullptr when none is open).
extern QPointer<TfrmPersonnel> frmPersonnel;
