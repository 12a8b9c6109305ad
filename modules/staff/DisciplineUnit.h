#pragma once
// TfrmDiscipline ("Дисциплины"): the catalogue of disciplines and, under the current one, its
// work programmes (one per study plan) with their modules, topics, lessons and the competences
// each lesson forms, in row-detail panels nested inside each other; the programme's books; the
// competences the discipline forms and the equipment it needs. The ACRONYM column opens the
// discipline's course on the distance-learning site; "Вид/Заголовки" shows or hides the titles of
// the inner grids; "Рабочая программа" (catalogue folder 12346) prints the programme's reports;
// "Рабочие программы дисциплин" opens the work-programmes window TfrmRPD.
// A teacher (role PREP) sees only the disciplines whose tutor is the teacher; a department user
// (role KAFEDRA) only those of the department numbered in characters 5 to 7 of the user name.
#include "kwChildForm.h"

#include <QPointer>
#include <QSet>

class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;
class TAction;
class TDBGridEh;
class TDBNavigator;
class TpFIBDataSet;
class TColumnEh;

class TfrmDiscipline : public TkwChildForm {
    Q_OBJECT
public:
    TfrmDiscipline();
    ~TfrmDiscipline() override;

    TpFIBDataSet *fdsDiscipline;
    TpFIBDataSet *fdsCompet;
    TpFIBDataSet *fdsRPD;
    TpFIBDataSet *fdsModule;
    TpFIBDataSet *fdsSubject;
    TpFIBDataSet *fdsLesson;
    TpFIBDataSet *fdsLessonComp;
    TpFIBDataSet *fdsDPB;
    TpFIBDataSet *pFIBDataSet1;      // equipment
    TpFIBDataSet *fdsCompList;       // competences of the discipline's speciality
    TpFIBDataSet *fdsLessonCompList; // the discipline's own competences

    TDBGridEh *DBGridEh1;  // disciplines
    TDBGridEh *DBGridEh2;  // competences
    TDBGridEh *DBGridEh3;  // work programmes
    TDBGridEh *DBGridEh4;  // modules
    TDBGridEh *DBGridEh5;  // topics
    TDBGridEh *DBGridEh6;  // lessons
    TDBGridEh *DBGridEh7;  // competences of a lesson
    TDBGridEh *DBGridEh8;  // books
    TDBGridEh *DBGridEh9;  // equipment
    QTabWidget *PageControl1;  // "Структура", "Компетенции", "Обеспечение"
    QTabWidget *PageControl2;  // "План", "Книги"
    TDBNavigator *DBNavigator1;

    TAction *BrowseURL1;  // "&Посмотреть": the course page
    TAction *aRPD;        // "Рабочие программы дисциплин" (module 15)
    QMenuBar *MainMenu;
    QMenu *N3;           // "Вид"
    QAction *N4;         // "Заголовки"
    QMenu *miRDP;        // "Рабочая программа", catalogue folder 12346

    // The address of a discipline's course page.
    static QUrl CourseUrl(const QString &code);

    // Handlers.
    void DBGridEh1Columns8EditButtonClick(TDBGridEh &g, TColumnEh *c, QWidget *ed, bool &handled);
    void TextEditButtonDown(TDBGridEh &g, TColumnEh *c, QWidget *ed, bool &handled);
    void BrowseURL1Execute();
    void BrowseURL1Update(TAction *a);
    void DBGridEh1GetCellParams(TDBGridEh &grid, TColumnEh *column, TCellParamsEh &params);
    void fdsModuleBeforeInsert(TpFIBDataSet &ds);
    void fdsModuleAfterInsert(TpFIBDataSet &ds);
    void fdsSubjectBeforeInsert(TpFIBDataSet &ds);
    void fdsSubjectAfterInsert(TpFIBDataSet &ds);
    void fdsLessonBeforeInsert(TpFIBDataSet &ds);
    void fdsLessonAfterInsert(TpFIBDataSet &ds);
    void fdsModuleAfterPost(TpFIBDataSet &ds);
    void fdsSubjectAfterPost(TpFIBDataSet &ds);
    void fdsLessonAfterPost(TpFIBDataSet &ds);
    void N4Click(bool checked);
    void rClick(QAction *item);
    void aRPDExecute();

protected:
    void FormCreate() override;

private:
    // The next free number after the current row's N among the rows of the list.
    struct Numbering {
        int current = 0;
        QSet<int> taken;
    };
    static void Remember(TpFIBDataSet &ds, Numbering &n);
    static void Assign(TpFIBDataSet &ds, const Numbering &n);
    void FillCompetencePicks();
    void SizeDetailPanels();
    Numbering m_module, m_subject, m_lesson;
};

extern QPointer<TfrmDiscipline> frmDiscipline;
