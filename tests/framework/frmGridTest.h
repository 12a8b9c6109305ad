/*
 * Builds a test child window with a student dataset and a family dataset tied to the current
 * student through the :ID parameter and setMaster, plus a groups dataset marked with tag 1. Two
 * data sources connect the student and family datasets to two grids. The student grid fills the
 * window, and its row-detail panel holds a tab page with the family grid. The constructor only
 * wires these objects together; FormCreate then records the state of the student data and calls
 * FillOkinColumns on both grids. FormClose and FormCloseQuery let tests count close events and
 * refuse a close.
 */
#pragma once
// A small module window for the tests: students with grouped titles, footers, a classifier
// column, a check-box column and a row-detail panel holding a page control with the family grid.
#include "DBGridEh.h"
#include "DataSource.h"
#include "TpFIBDataSet.h"
#include "data.h"
#include "kwChildForm.h"
#include "kwUtils.h"

#include <QTabWidget>
#include <QVBoxLayout>

class TfrmGridTest : public TkwChildForm {
    Q_OBJECT
public:
    TpFIBDataSet *fdsStudent;
    TpFIBDataSet *fdsFamily;
    TpFIBDataSet *fdsGroups;  // Tag 1: opened by the module itself when it wants
    TDataSource *dsStudent;
    TDataSource *dsFamily;
    TDBGridEh *DBGridStudents;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    TDBGridEh *DBGridFamily;
    // Set only in FormCreate: true when the student dataset is already active and the student grid
    // sorts locally at that moment.
    bool createdWithOpenData = false;
    // Incremented on every FormClose call, so a test can check how many times the close handler
    // ran.
    int closeHandlerRuns = 0;
    // When true, FormCloseQuery returns false, so the close request is refused.
    bool refuseClose = false;

    TfrmGridTest() {
        setObjectName("frmGridTest");
        resize(1000, 560);
        auto *db = dmCommonData->pFIBDatabase1;

        fdsStudent = new TpFIBDataSet(this);
        fdsStudent->setObjectName("fdsStudent");
        fdsStudent->setDatabase(db);
        fdsStudent->setSelectSQL("select ID, GROUP_CODE, F, I, O, OK$IN_01, BUGET, BIRTHDAY from STUDENT where ID < 1040 order by ID");
        fdsStudent->autoUpdateOptions().UpdateTableName = "STUDENT";
        fdsStudent->autoUpdateOptions().KeyFields = "ID";
        fdsStudent->autoUpdateOptions().GeneratorName = "GEN_PERSON_ID";
        // The new key is taken from GEN_PERSON_ID before the post, so a new row has its ID when it
        // is written.
        fdsStudent->autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgBeforePost;
        fdsStudent->autoUpdateOptions().UpdateOnlyModifiedFields = true;
        fdsStudent->conditions().add("PREP$", "ID > 0", false);
        fdsStudent->conditions().add("Бюджетники", "BUGET = 1", false);

        fdsFamily = new TpFIBDataSet(this);
        fdsFamily->setObjectName("fdsFamily");
        fdsFamily->setDatabase(db);
        // The :ID parameter comes from the current row of fdsStudent once setMaster links the two
        // datasets, so the family rows follow the selected student.
        fdsFamily->setSelectSQL("select FID, HUMAN_ID, OK$IN_11, F, I, O, BIRTH_YEAR from FAMILY where HUMAN_ID=:ID order by FID");
        fdsFamily->setMaster(fdsStudent);
        fdsFamily->autoUpdateOptions().UpdateTableName = "FAMILY";
        fdsFamily->autoUpdateOptions().KeyFields = "FID";
        fdsFamily->autoUpdateOptions().GeneratorName = "GEN_FAMILY_ID";
        fdsFamily->autoUpdateOptions().WhenGetGenID = TWhenGetGenID::wgBeforePost;

        fdsGroups = new TpFIBDataSet(this);
        fdsGroups->setObjectName("fdsGroups");
        fdsGroups->setDatabase(db);
        fdsGroups->setSelectSQL("select CODE, ST_COUNT from STUDENT_GROUP order by CODE");
        fdsGroups->conditions().add("PREP$", "ST_COUNT > 0", false);
        fdsGroups->setTag(1);

        dsStudent = new TDataSource(fdsStudent, this);
        dsStudent->setObjectName("dsStudent");
        dsFamily = new TDataSource(fdsFamily, this);
        dsFamily->setObjectName("dsFamily");

        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        DBGridStudents = new TDBGridEh(this);
        DBGridStudents->setObjectName("DBGridStudents");
        DBGridStudents->setToolTip("Студенты");
        lay->addWidget(DBGridStudents);
        DBGridStudents->SetDataSource(dsStudent);
        // The ID column is read-only, and its footer counts the rows.
        auto *id = DBGridStudents->Columns().Add("ID");
        id->Title().Caption = "№ - Код студента";
        id->Footer().ValueType = TFooterValueType::fvtCount;
        id->SetReadOnly(true);
        DBGridStudents->Columns().Add("GROUP_CODE")->Title().Caption = "Группа";
        DBGridStudents->Columns().Add("F")->Title().Caption = "ФИО|Фамилия";
        DBGridStudents->Columns().Add("I")->Title().Caption = "ФИО|Имя";
        DBGridStudents->Columns().Add("O")->Title().Caption = "ФИО|Отчество";
        DBGridStudents->Columns().Add("OK$IN_01")->Title().Caption = "Пол";
        auto *bud = DBGridStudents->Columns().Add("BUGET");
        bud->Title().Caption = "Бюджет - Оплачивается ли обучение из средств бюджета";
        bud->SetCheckboxes(true);
        // The first key in the list is stored when the box is checked and the second when it is
        // cleared, so BUGET holds 1 or 0.
        bud->SetKeyListText("1\r0");
        auto *bd = DBGridStudents->Columns().Add("BIRTHDAY");
        bd->Title().Caption = "Рождение|дата";
        // The column is found again by its field name after being added above, and its footer gets
        // a static label.
        auto *okin = DBGridStudents->Columns().ColumnByName("OK$IN_01");
        okin->Footer().ValueType = TFooterValueType::fvtStaticText;
        okin->Footer().Value = "Всего:";
        // The footer row must exist for the count and the label to be shown, and SumList must be
        // active for the count to be computed.
        DBGridStudents->SetFooterRowCount(1);
        DBGridStudents->SumList().Active = true;
        DBGridStudents->SetRowDetailPanelActive(true);
        DBGridStudents->SetRowDetailPanelHeight(170);

        // The detail panel's control is the parent of the tab widget, so the family grid appears
        // inside an expanded student row.
        auto *data = DBGridStudents->RowDetailPanel().Control();
        auto *dl = new QVBoxLayout(data);
        dl->setContentsMargins(2, 2, 2, 8);
        PageControl1 = new QTabWidget(data);
        PageControl1->setObjectName("PageControl1");
        dl->addWidget(PageControl1);
        // The page is created without a parent, and addTab places it under PageControl1.
        TabSheet1 = new QWidget;
        TabSheet1->setObjectName("TabSheet1");
        PageControl1->addTab(TabSheet1, "Состав семьи");
        auto *tl = new QVBoxLayout(TabSheet1);
        tl->setContentsMargins(0, 0, 0, 0);
        DBGridFamily = new TDBGridEh(TabSheet1);
        DBGridFamily->setObjectName("DBGridFamily");
        tl->addWidget(DBGridFamily);
        DBGridFamily->SetDataSource(dsFamily);
        DBGridFamily->Columns().Add("OK$IN_11")->Title().Caption = "Родство";
        DBGridFamily->Columns().Add("F")->Title().Caption = "ФИО|Фамилия";
        DBGridFamily->Columns().Add("I")->Title().Caption = "ФИО|Имя";
        DBGridFamily->Columns().Add("BIRTH_YEAR")->Title().Caption = "Год рождения";
    }

protected:
    void FormCreate() override {
        // Read once, when FormCreate runs after the constructor has built the datasets and grids.
        createdWithOpenData = fdsStudent->active() && DBGridStudents->SortLocal();
        // Called after construction, when both grids already have their columns.
        FillOkinColumns(DBGridStudents);
        FillOkinColumns(DBGridFamily);
    }
    void FormClose() override { ++closeHandlerRuns; }
    bool FormCloseQuery() override { return !refuseClose; }
};
