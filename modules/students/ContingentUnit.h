#pragma once
// TfrmContingent ("Студенты", module 6): the registrar's window of the student body. The study
// groups on the left (group mode, "По группам"), the students of the chosen group (or of every
// group) on the right with their personal card in 41 columns shown by column groups, and under
// each student a row-detail panel with entrance exams, additional applications, family,
// education, languages, the certificates for the military commissariat and the network accounts.
//
// The applicants window derives from it: it gives its own tables (TContingentTables) to the
// protected constructor, may replace the show step (FormShow) and adds datasets to the faculty
// restriction and the group mode (FacultyDataSets, GroupModeDataSets). A condition that a derived
// window's tables lack is skipped, never an error. The marks sheets page (tsSheet) and the
// student's progress tab (tsProgress) are built in ContingentSheets.cpp; a derived window that
// has no marks hides them (HasMarksSheets) and its sheets are never read.
#include "kwChildForm.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QUrl>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TfrxReport;
class TkwAccountListBox;
class TkwAccountsPage;
class TpFIBDataSet;

namespace kw {
struct DataSetDef;
struct GridDef;
} // namespace kw

// The tables a student window is made of: its datasets and its two main grids; the entrance
// exams (with their grid) and the applications are the student window's own unless given.
struct TContingentTables {
    const kw::DataSetDef *groups;     // fdsStGroup
    const kw::DataSetDef *students;   // fdsStudent
    const kw::GridDef *groupGrid;     // DBGridGroups
    const kw::GridDef *studentGrid;   // DBGridStudents
    const kw::DataSetDef *ege = nullptr;    // fdsEGE
    const kw::GridDef *egeGrid = nullptr;   // DBGridEGE
    const kw::DataSetDef *ag = nullptr;     // fdsAG
};

class TfrmContingent : public TkwChildForm {
    Q_OBJECT
public:
    TfrmContingent();
    ~TfrmContingent() override;

    // The tables of the student window.
    static const TContingentTables &DefaultTables();

    // Datasets.
    TpFIBDataSet *fdsStGroup;    // groups (read-only), source dsStGroup
    TpFIBDataSet *fdsStudent;    // students of the group, source DataSource1
    TpFIBDataSet *fdsEGE;        // entrance exams
    TpFIBDataSet *fdsAG;         // additional applications (tab hidden)
    TpFIBDataSet *pFIBDataSet1;  // family
    TpFIBDataSet *pFIBDataSet3;  // education
    TpFIBDataSet *pFIBDataSet2;  // foreign languages
    TpFIBDataSet *fdsMilBill;    // certificates for the military commissariat

    // Marks sheets (ContingentSheets.cpp).
    TpFIBDataSet *fdsSheet = nullptr;      // sheets of the group (or of all groups), source dsSheet
    TpFIBDataSet *fdsSM = nullptr;         // marks of the current sheet, source dsSM
    TpFIBDataSet *fdsStudentSM = nullptr;  // the current student's marks ("Успеваемость"), source dsStudentSM

    // Layout.
    QGroupBox *gbUnits_;         // "Группы", 121 pixels wide: the group mode
    QSplitter *Splitter1;
    TDBGridEh *DBGridGroups;
    QTabWidget *PageControl2;    // "Студенты", "Ведомости"
    QWidget *tsStudent;
    QWidget *tsSheet;            // "Ведомости": the marks sheets
    QToolBar *ToolBar10 = nullptr;         // aTOC and the barcode field
    QLineEdit *BarEdit1 = nullptr;         // "Введите штрих-код": the scanner types a code and Enter
    TDBGridEh *DBGridSheets = nullptr;     // the sheets; a sheet row opens its marks panel
    QWidget *SheetDetail = nullptr;        // the marks panel: navigator and marks
    TDBNavigator *DBNavigatorSM = nullptr;
    TDBGridEh *DBGridMarks = nullptr;
    QGroupBox *GroupBox1;        // "Основные сведения"
    QToolBar *ToolBar1;
    QDateEdit *DateTimePicker1;  // "Дата расчета долга"
    TDBGridEh *DBGridStudents;
    QTabWidget *PageControl1;    // the row-detail tabs
    QWidget *tsProgress;         // "Успеваемость": the student's marks
    TDBGridEh *DBGridEh1 = nullptr;        // the progress grid
    QWidget *tsEGE;              // "Результаты ЕГЭ"
    QWidget *tsAG;               // "Доп. заявления" (hidden)
    QWidget *tsFamily;           // "Состав семьи"
    QWidget *tsEducation;        // "Образование"
    QWidget *tsLanguages;        // "Иностранные языки"
    QWidget *tsMilBill;          // "Справки в военкомат"
    TDBGridEh *DBGridEGE;
    TDBGridEh *DBGridAG;
    TDBGridEh *DBGridFamily;
    TDBGridEh *DBGridEducation;
    TDBGridEh *DBGridLanguages;
    TDBGridEh *DBGridMilBill;
    QToolBar *ToolBarMilBill;
    TkwAccountsPage *tsAccounts;  // "Учетные записи"
    TkwAccountListBox *ListBox1;

    // Column groups (category "Колонки", kept in the settings section "Поля").
    TAction *aBith;
    TAction *aFam;
    TAction *aCallUp;
    TAction *aEducation;
    TAction *aAdress;
    TAction *aTelefon;
    TAction *aPassport;
    TAction *aNumbers;
    TAction *aFoto;
    TAction *aPays;
    TAction *aAccounts;
    QList<TAction *> ColumnActions;

    TAction *aTOC;           // "По группам"
    TAction *aBill;          // "Справка" (Tag 41)
    TAction *OpenPicture3;   // "&Загрузить фотографию..."
    TAction *SavePicture3;   // "&Сохранить фотографию как..."
    TAction *aPhotoClear;    // "Удалить фотографию"
    TAction *aGetAccounts;   // "Получить список"
    TAction *aNewAccount;    // "Новая запись" (Tag 43)
    TAction *aGenName;       // "Генерировать"
    TAction *InternetBrowseRID = nullptr;  // opens the student's work in the distance-learning site

    // Menus.
    QMenuBar *MainMenu;
    QMenu *miLists;          // "Группа", catalogue folder 1
    QMenu *miStudentReport;  // "Студент", catalogue folder 26
    QMenu *PopupMenuFoto;    // the PHOTO column's menu
    QAction *N12;            // "Посмотреть фотографию", its default item
    QMenu *PopupMenu2;       // aTOC: the indicator title menu of the student grid
    QMenu *PopupMenu1;       // the USER_NAME column's menu

    // The window's image list: index 8 is the account image of the isUser column.
    static QList<QIcon> ImageList();

    // Handlers.
    void fdsStudentNewRecord(TpFIBDataSet &ds);
    void fdsStudentCalcFields(TpFIBDataSet &ds);
    void fdsStudentAfterOpen();
    void pFIBDataSet1NewRecord(TpFIBDataSet &ds);
    void fdsMilBillNewRecord(TpFIBDataSet &ds);
    void aColumnsExecute(TAction *a);
    void aTOCExecute();
    void aBillExecute();
    void aBillUpdate();
    void N12Click();
    void OpenPicture3Execute();
    void SavePicture3Execute();
    void aPhotoClearExecute();
    void aGetAccountsExecute();
    void aNewAccountExecute();
    void aGenNameExecute();
    void DateTimePicker1Change(const QDate &date);
    void DBGridStudentsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void DBGridGroupsGetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &p);
    void DBGridAGEditButtonDown(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    void miListsClick(QAction *item);
    void miStudentReportClick(QAction *item);
    // The account handout chosen in the menu "Студент": the account command for the current
    // student (new password, handout printed), or a warning when the student has no login.
    void HandoutFromMenu(const QString &report);

    // Marks sheets.
    void BarEdit1KeyDown();                  // Enter in the barcode field
    void dsSheetDataChange();                // the mark column follows the current sheet
    void fdsSheetAfterPost(TpFIBDataSet &ds);
    void fdsSMAfterPost(TpFIBDataSet &ds);
    void DBGridMarksRIDButtonClick(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    void DBGridEh1SHEET_IDButtonClick(TDBGridEh &grid, TColumnEh *column, QWidget *editor, bool &handled);
    void InternetBrowseRIDExecute();
    // The address InternetBrowseRID opens (empty: none).
    QUrl RIDUrl() const { return m_ridUrl; }
    // The sheet variables of a group report printed while the sheets page is active.
    void SetSheetReportVariables(TfrxReport *report);
    // Whether the marks panel of the current sheet is open.
    bool MarksPanelOpen() const;
    bool OpenMarksPanel();
    // The group of a sheet's audience: "ИВТ-231/1", "ИВТ-231*англ", "ИВТ-231 №2" → "ИВТ-231".
    static QString AudienceGroup(const QString &audience);
    // A scanned code: a combined code sheet × 100000000 + student above 100000000, a single code
    // otherwise (a student while the marks panel is open, else a sheet).
    struct TSheetCode {
        qint64 sheet = 0;
        qint64 student = 0;
    };
    static TSheetCode SplitSheetCode(qint64 code, bool marksPanelOpen);

    // The faculty number of a database user: characters 5 to 7 read as a whole number, 0 when
    // they are not one ("DEAN100" → 100, "SYSDBA" → 0).
    static int FacultyOfUser(const QString &userName);
    int Faculty() const { return m_fak; }
    // The group of the "Группа" reports: the group chosen in the group list while it is shown,
    // otherwise the group of the current row.
    QString ReportGroup() const;
    // The group mode: the group list is shown and the students are those of its current group.
    bool GroupMode() const;
    // The debt date of BALANS (PAYS2).
    QDate DebtDate() const { return m_debtDate; }
    // The caption of the photo window and the proposed file name: "F I O" of the current student.
    QString StudentName() const;
    // Switches a named condition of a dataset; a dataset without it is left alone. Returns
    // whether the dataset has the condition.
    static bool SetCondition(TpFIBDataSet *ds, const QString &name, bool on);
    // A student (STUDENT, key ID): the group chosen first when the list shows one group at a time.
    bool LocateRecord(const QString &table, const QVariantList &key) override;

protected:
    // For derived windows: the window made of other tables.
    explicit TfrmContingent(const TContingentTables &tables);
    void FormCreate() override;
    void FormClose() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    // The show step: the condition "Военкомат" for the role OK_STUDENT.
    virtual void FormShow();
    // The datasets restricted to the user's faculty ("$Факультет", parameter fak) and those that
    // follow the group mode ("$По группам"); a derived window adds its own.
    virtual QList<TpFIBDataSet *> FacultyDataSets() const;
    virtual QList<TpFIBDataSet *> GroupModeDataSets() const;
    // Whether the window shows the marks sheets page and the progress tab (a derived window may
    // keep them hidden); applied when the window is created.
    virtual bool HasMarksSheets() const;
    // The module number of the window (6 here).
    virtual int ModuleTag() const;
    // The window's launcher action; a stand-in of the module's Tag when none is bound.
    TAction *ModuleAction() const;

private:
    void build(const TContingentTables &tables);
    void buildActions();
    void buildMenus();
    void buildDetail(const TContingentTables &tables);
    // ContingentSheets.cpp.
    void buildSheets();
    void sheetsCreate();
    // The sheets (page "Ведомости") and the progress (tab "Успеваемость") are read only while
    // their page is shown: shown, they follow their master and are read again when it moved or
    // their conditions changed while hidden; hidden, they keep their rows and stop following.
    void followShownPages();
    void followMaster(TpFIBDataSet *ds, TpFIBDataSet *master, bool follow);
    // The sheets list of the current group now, whether or not its page is shown.
    void currentSheets();
    bool sheetsShown() const;
    bool progressShown() const;
    // What a dataset's rows were read for: its select as it ran and its master's values.
    static QVariantList readKey(const TpFIBDataSet *ds, const TpFIBDataSet *master);
    bool locateSheet(qint64 id);
    void scoreStudent(qint64 studentId);
    void applyMilitaryCondition();
    void reopenStudents();
    bool hasStudent() const;

    int m_fak = 0;
    QDate m_debtDate;
    bool m_shown = false;
    bool m_ready = false;  // the creation handler has run
    TAction *m_moduleStandIn = nullptr;
    QUrl m_ridUrl;
    QHash<const TpFIBDataSet *, QVariantList> m_readFor;  // of the shown-only datasets, while current
};

// The window last created for module 6 (nullptr when none is open).
extern QPointer<TfrmContingent> frmContingent;
