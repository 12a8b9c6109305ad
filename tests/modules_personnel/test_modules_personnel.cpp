// The personnel window on the run's demo database, opened from the main window's module action
// like in the program, as the administrator and (KALMORA_PERSONNEL_ROLE) as a user of a role,
// with people of the test's own: with and without posts, liable for military service or not,
// with records whose lengths of service are known. The accounts run against the run's directory.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "FotoForm.h"
#include "Main.h"
#include "PersonnelUnit.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwAccounts.h"
#include "kwApplication.h"
#include "kwHistory.h"
#include "kwPhoto.h"
#include "kwReportCatalogue.h"
#include "kwUtils.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "netapi.h"
#include "numberwords.h"
#include "regini.h"
#include "staffmodules.h"
#include "tag.h"
#include "testldap.h"
#include "testprogram.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QPainter>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;
using kalmora::test::closeModule;

QPointer<TfrmMain> g_main;

QString role() { return qEnvironmentVariable("KALMORA_PERSONNEL_ROLE"); }

// The fixture's people (surname → ID) and the role's user of this process.
struct Names {
    QMap<QString, int> ids;
    kalmora::test::ServerUser user;  // the role's user of this process
} g_n;

struct Person {
    const char *f;
    bool post;
    int ok16, ok17;  // military registration
};

const Person kPeople[] = {
    {"Работающев", true, 0, 0},
    {"Военнов", true, 2, 0},
    {"Запасов", false, 0, 4},
    {"Бывшев", false, 0, 0},
    {"Стажев", true, 0, 0},
};

int id(const char *surname) { return g_n.ids.value(QString::fromUtf8(surname)); }

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWPERSONNEL", kalmora::test::loginOf(g_n.user));
        ASSERT_TRUE(g_main);
        RegisterStaffModules();
    }
    void TearDown() override {
        delete g_main;
        if (!g_n.user.name.isEmpty()) {
            Admin a;
            kalmora::test::dropUser(a, g_n.user.name);
        }
    }

    static void fixture() {
        Admin a;
        for (const Person &p : kPeople) {
            const QVariant pid = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            a.db.execute("insert into PERSON (ID, F, I, O, OK$IN_16, OK$IN_17, FLUORO) "
                         "values (:ID, :F, 'Иван', 'Сергеевич', :A, :B, date '2026-03-01')",
                         {{"ID", pid}, {"F", QString::fromUtf8(p.f)}, {"A", p.ok16}, {"B", p.ok17}});
            g_n.ids[QString::fromUtf8(p.f)] = pid.toInt();
            if (p.post)
                a.db.execute("insert into POST (ID, UNIT_ID, POST, PERSON_ID, STAFF, RATE, SALARY) "
                             "values (gen_id(GEN_POST_REC_NO, 1), 101, 4, :P, 0, 1, 40000)",
                             {{"P", pid}});
        }
        // Work periods of 1.00 and 0.30 years (1.30 in all); education, leaves.
        const int b = id("Бывшев");
        for (auto [start, stop] : {std::pair{"2021-01-01", "2021-12-31"}, {"2022-01-01", "2022-04-20"}})
            a.db.execute("insert into EXPERIENCE (PERSON_ID, START_DATE, STOP_DATE, BYSPEC) values (:P, :A, :B, 1)",
                         {{"P", b}, {"A", QDate::fromString(start, Qt::ISODate)}, {"B", QDate::fromString(stop, Qt::ISODate)}});
        for (int year : {1990, 2005, 1998})
            a.db.execute("insert into EDUCATION (PERSON_ID, VUZ_NAME, EXIT_YEAR, L) values (:P, :V, :Y, 7)",
                         {{"P", b}, {"V", QString("Университет %1").arg(year)}, {"Y", year}});
        for (int year : {2024, 2025})
            a.db.execute("insert into LO (PERSON_ID, START_DATE, STOP_DATE) values (:P, :A, :B)",
                         {{"P", b}, {"A", QDate(year, 7, 1)}, {"B", QDate(year, 7, 28)}});
        // 12.75 years, then a period that goes on.
        const int s = id("Стажев");
        a.db.execute("insert into EXPERIENCE (PERSON_ID, START_DATE, STOP_DATE, BYSPEC) values (:P, date '2000-01-01', "
                     "date '2012-09-30', 1)", {{"P", s}});
        a.db.execute("insert into EXPERIENCE (PERSON_ID, START_DATE, STOP_DATE, BYSPEC) values (:P, date '2025-09-01', "
                     "null, 1)", {{"P", s}});
        a.db.execute("insert into PEDAGOGIC (PERSON_ID, START_DATE, STOP_DATE, VUZNAME) values (:P, date '2025-09-01', "
                     "null, 'КГУ')", {{"P", s}});
        if (!role().isEmpty()) {
            const QString name = QString("KWK_%1_%2").arg(role().left(4)).arg(QCoreApplication::applicationPid());
            g_n.user = kalmora::test::createUser(a, name, role());
        }
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Opens the window; the test closes it when it ends.
struct Window {
    TfrmPersonnel *w = nullptr;
    Window() {
        w = kalmora::test::openModuleQuietly<TfrmPersonnel>(g_main, 1);
    }
    ~Window() {
        if (w)
            closeModule(w);
    }
    TfrmPersonnel *operator->() const { return w; }
    explicit operator bool() const { return w; }
};

QSet<int> idsShown(TfrmPersonnel *w) {
    TpFIBDataSet *ds = w->dsPerson;
    ds->fetchAll();
    QSet<int> out;
    const int f = ds->fieldByName("ID").index();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, f).toInt();
    return out;
}

// Shows everyone and moves to the person.
void goTo(TfrmPersonnel *w, const char *surname) {
    if (w->N2->isChecked())
        w->N2->trigger();
    ASSERT_TRUE(w->dsPerson->locate("ID", id(surname))) << surname;
}

QString footerShown(TDBGridEh *g, const QString &field) {
    TColumnEh *c = g->Columns().ColumnByName(field);
    TFooterParamsEh p;
    p.Value = g->FooterValue(c, 0);
    p.Text = g->FooterText(c, 0);
    if (g->OnGetFooterParams)
        g->OnGetFooterParams(*g, c, p);
    return p.Text;
}

// Where the pictures of the window go: KALMORA_PERSONNEL_SHOTS (run under Xvfb to see them as drawn)
// or the test's own folder.
QString shots() {
    const QString out = qEnvironmentVariable("KALMORA_PERSONNEL_SHOTS");
    return out.isEmpty() ? kalmora::test::privateDir() : out;
}

#define ADMIN_ONLY \
    if (!role().isEmpty()) GTEST_SKIP() << "run as the administrator only"

} // namespace

namespace {

QByteArray jpegOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray storedPhoto(int pid) {
    Admin a;
    return a.value("select PHOTO from PERSON where ID = :I", {{"I", pid}}).toByteArray();
}

// Accepts the next file dialog of that name with the file, and notes the file it proposed.
void acceptDialog(const QString &name, const QString &file, QString *proposed = nullptr) {
    QTimer::singleShot(0, [=] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<QFileDialog *>(t); dlg && dlg->objectName() == name && dlg->isVisible()) {
                if (proposed)
                    *proposed = dlg->selectedFiles().value(0);
                dlg->selectFile(file);
                QMetaObject::invokeMethod(dlg, "accept");
            }
    });
}

} // namespace

TEST(Personnel, OpenedByItsActionWithColumnsGroupsPagesAndMenus) {
    ADMIN_ONLY;
    TAction *a = g_main->moduleAction(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->objectName(), "aPersonnel");
    EXPECT_EQ(ModuleWindowClassName(1), "TfrmPersonnel");
    Window w;
    ASSERT_TRUE(w);
    EXPECT_EQ(w.w, frmPersonnel.data());
    EXPECT_EQ(w->GroupBox1->title(), "Основные сведения");
    EXPECT_EQ(w->GroupBox2->title(), "Дополнительные сведения");
    EXPECT_EQ(w->DBGridPerson->toolTip(), "Персональные данные");
    EXPECT_EQ(kalmora::test::columnFields(w->DBGridPerson),
              QStringList({"F", "I", "O", "OK$IN_01", "OK$IN_02", "BIRTHDAY", "BIRTH_PLACE", "OK$IN_10", "PHOTO",
                           "OK$IN_16", "OK$IN_17", "MIL_STAFF", "READY_CAT", "COMMISSARIAT", "VUS", "OK$IN_30",
                           "OK$IN_35", "SPHERE", "OK$IN_36", "REG_ZIP", "REG_ADRESS", "REG_DATE", "REEL_ZIP",
                           "REEL_ADRESS", "PHONE_HOME", "PHONE_CELL", "PHONE_WORK", "PASSPORT_NUMBER", "PASSPORT_GRAND",
                           "PASSPORT_DATE", "PASSPORT_UNIT", "INN", "PENS_ID", "LOGIN", "isUser", "FLUORO", "FLDAYS",
                           "ATTDATE", "FLU_PLACE", "FLU_N"}));
    EXPECT_EQ(w->DBGridPerson->FrozenCols(), 1);
    EXPECT_TRUE(w->DBGridPerson->RowDetailPanel().Active);
    EXPECT_EQ(w->DBGridPerson->RowDetailPanel().Height, 300);
    // Column groups by Tag; labels from the field-label repository.
    const QMap<QString, int> groups{{"F", 0},        {"O", 0},         {"BIRTHDAY", 1}, {"OK$IN_10", 2}, {"PHOTO", 9},
                                    {"READY_CAT", 3}, {"SPHERE", 4},    {"REEL_ADRESS", 5}, {"PHONE_WORK", 6},
                                    {"PASSPORT_DATE", 7}, {"PASSPORT_UNIT", 0}, {"PENS_ID", 8}, {"isUser", 10},
                                    {"FLU_N", 0}};
    for (auto it = groups.begin(); it != groups.end(); ++it)
        EXPECT_EQ(Tag(w->DBGridPerson->Columns().ColumnByName(it.key())), it.value()) << it.key().toStdString();
    auto &cols = w->DBGridPerson->Columns();
    EXPECT_EQ(cols.ColumnByName("F")->TitleCaption(), "Личные данные|Фамилия");
    EXPECT_EQ(cols.ColumnByName("FLDAYS")->TitleCaption(), "Флюорограмма|осталось дней");
    EXPECT_EQ(cols.ColumnByName("isUser")->TitleCaption(), "Учетная запись|есть");
    EXPECT_EQ(cols.ColumnByName("VUS")->Title().Hint, "Военно-учетная специальность");
    EXPECT_EQ(cols.ColumnByName("I")->Title().SortMarker, TSortMarkerEh::smUpEh);
    EXPECT_EQ(w->dsPerson->fieldByName("PHONE_CELL").editMask(), "0-000-000-00-00;1;_");
    EXPECT_EQ(cols.ColumnByName("READY_CAT")->PickList(), QStringList({"А", "Б", "В", "Г", "Д"}));
    EXPECT_FALSE(cols.ColumnByName("OK$IN_01")->PickList().isEmpty());  // classifier list

    // Pages of the row-detail panel with their Tags.
    QStringList pages;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        pages << QString("%1:%2:%3").arg(w->PageControl1->widget(i)->objectName(), w->PageControl1->tabText(i)).arg(Tag(w->PageControl1->widget(i)));
    EXPECT_EQ(pages, QStringList({"tsFamily:Состав семьи:2", "tsEducation:Образование:4", "TabSheetFL:Иностранные языки:4",
                                  "TabSheet1:Учетные записи:10", "TabSheet2:Педстаж:4", "TabSheet3:Стаж:0",
                                  "Отпуска:Отпуска:0"}));
    EXPECT_EQ(kalmora::test::columnFields(w->DBGridEhEducation),
              QStringList({"VUZ_NAME", "DOC_NAME", "DOC_SER", "DOC_NUMBER", "EXIT_YEAR", "QUALIFICATION", "PROFESSION",
                           "DOC_DATE", "DOC_ORIGINAL", "EduTypeName", "Level"}));
    EXPECT_EQ(kalmora::test::columnFields(w->DBGridEh3), QStringList({"START_DATE", "STOP_DATE", "S", "Стаж", "BYSPEC"}));
    // Foreign languages: every field of the page's dataset, with the classifiers' lists.
    EXPECT_EQ(kalmora::test::columnFields(w->DBGridEhFL), QStringList({"OK$IN_04", "OK$IN_05"}));
    EXPECT_FALSE(w->DBGridEhFL->Columns().ColumnByName("OK$IN_04")->PickList().isEmpty());
    EXPECT_EQ(w->DBGridEhFL->Columns().ColumnByName("OK$IN_05")->TitleCaption(), "Уровень знания");

    // Commands.
    QStringList groupCommands;
    for (TAction *c : w->ColumnGroupActions()) {
        groupCommands << QString("%1:%2:%3").arg(c->objectName(), c->text()).arg(c->Tag());
        EXPECT_EQ(c->Category(), "Колонки");
        EXPECT_TRUE(c->Checked());
    }
    EXPECT_EQ(groupCommands, QStringList({"aBith:Основные сведения:1", "aFam:Семейное положение:2", "aCallUp:Воинский учет:3",
                                          "aEducation:Образование:4", "aAdress:Адреса:5", "aTelefon:Телефоны:6",
                                          "aPassport:Паспорт:7", "aNumbers:Номера:8", "aFoto:Фотография:9",
                                          "aLogin:Учетная запись:10"}));
    EXPECT_EQ(w->aCallUp->toolTip(), "Отношение к воинской службе и другие сведения о воинском учете");
    EXPECT_EQ(w->OpenPicture3->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w->SavePicture3->shortcut(), QKeySequence("Ctrl+Alt+S"));
    EXPECT_EQ(w->aNewAccount->Tag(), 42);
    EXPECT_EQ(w->aNewAccount->text(), "Создать");
    EXPECT_EQ(w->aAssociate->toolTip(), "Установить логин по выделенному в списке");

    // Menus.
    QStringList menus;
    for (QAction *m : w->MainMenu->actions())
        menus << m->text();
    EXPECT_EQ(menus, QStringList({"Персональные", "Люди"}));
    EXPECT_EQ(Tag(w->miPersonReports->menuAction()), 14);
    QStringList reports;
    for (QAction *i : w->miPersonReports->actions())
        reports << i->text();
    EXPECT_TRUE(reports.contains("Личная карточка работника")) << reports.join(", ").toStdString();
    EXPECT_TRUE(w->N2->isChecked());
    EXPECT_FALSE(w->miMil->isChecked());
    QStringList photoItems;
    for (QAction *i : w->PopupMenuFoto->actions())
        photoItems << i->text();
    EXPECT_EQ(photoItems, QStringList({"Посмотреть фотографию", "&Загрузить фотографию...", "&Сохранить фотографию как...",
                                       "Удалить фотографию"}));
    EXPECT_EQ(w->PopupMenuFoto->defaultAction(), w->N12);
    EXPECT_EQ(w->PopupMenu1->actions().value(0), w->miNewAccount);
    EXPECT_EQ(Tag(w->miNewAccount), 425);

    for (TpFIBDataSet *ds : {w->dsPerson, w->fdsFamily, w->pFIBDataSet2, w->fdsEducation, w->fdsPedagogic,
                             w->fdsExperience, w->fdsLO})
        EXPECT_TRUE(ds->autoCommit()) << ds->objectName().toStdString();
}

// At start only people with a post; without the filter everyone, those without a post in grey;
// the military filter together with the first, and alone.
TEST(Personnel, FiltersOfWorkingAndMilitaryPeople) {
    ADMIN_ONLY;
    Window w;
    ASSERT_TRUE(w);
    struct Case {
        bool working, military;
        QSet<const char *> shown;
    };
    const QSet<const char *> everyone{"Работающев", "Военнов", "Запасов", "Бывшев", "Стажев"};
    const Case cases[] = {
        {true, false, {"Работающев", "Военнов", "Стажев"}},
        {true, true, {"Военнов"}},
        {false, true, {"Военнов", "Запасов"}},
        {false, false, everyone},
    };
    for (const Case &c : cases) {
        if (w->N2->isChecked() != c.working)
            w->N2->trigger();
        if (w->miMil->isChecked() != c.military)
            w->miMil->trigger();
        EXPECT_EQ(w->dsPerson->conditions().byName("Только работающие").enabled, c.working);
        EXPECT_EQ(w->dsPerson->conditions().byName("Только военнообязанные").enabled, c.military);
        const QSet<int> shown = idsShown(w.w);
        for (const char *f : everyone)
            EXPECT_EQ(shown.contains(id(f)), c.shown.contains(f))
                << f << " working=" << c.working << " military=" << c.military;
    }
    // Grey text for a person without a post, in the person grid and on the education page.
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    TpFIBDataSet *ds = w->dsPerson;
    TColumnEh *f = w->DBGridPerson->Columns().ColumnByName("F");
    const int former = ds->findRow("ID", {id("Бывшев")}), working = ds->findRow("ID", {id("Работающев")});
    EXPECT_EQ(w->DBGridPerson->CellParams(former, f).FontColor, grey);
    EXPECT_NE(w->DBGridPerson->CellParams(working, f).FontColor, grey);
    ds->setCurrentRow(former);
    EXPECT_EQ(w->DBGridEhEducation->CellParams(0, w->DBGridEhEducation->Columns().ColumnByName("VUZ_NAME")).FontColor, grey);
    // Titles of the required fields in bold.
    TTitleParamsEh t;
    w->DBGridPerson->OnGetBtnParams(*w->DBGridPerson, f, t);
    EXPECT_TRUE(t.Font.bold());
    TTitleParamsEh t2;
    w->DBGridPerson->OnGetBtnParams(*w->DBGridPerson, w->DBGridPerson->Columns().ColumnByName("BIRTHDAY"), t2);
    EXPECT_FALSE(t2.Font.bold());
}

// "Образование" off hides its four columns and its three pages; "Стаж" and "Отпуска" stay and the
// panel stays active; the state goes to the settings section "Поля"; the next window starts with
// every group shown.
TEST(Personnel, ColumnGroupHidesColumnsAndPagesAndIsKeptForTheStudentWindow) {
    ADMIN_ONLY;
    {
        Window w;
        ASSERT_TRUE(w);
        w->aEducation->Execute();
        EXPECT_FALSE(w->aEducation->Checked());
        for (const char *f : {"OK$IN_30", "OK$IN_35", "SPHERE", "OK$IN_36"})
            EXPECT_FALSE(w->DBGridPerson->Columns().ColumnByName(f)->Visible()) << f;
        for (const char *f : {"F", "BIRTHDAY", "FLUORO", "LOGIN"})
            EXPECT_TRUE(w->DBGridPerson->Columns().ColumnByName(f)->Visible()) << f;
        for (QWidget *p : {w->tsEducation, w->TabSheetFL, w->TabSheet2})
            EXPECT_FALSE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(p))) << p->objectName().toStdString();
        for (QWidget *p : {w->tsFamily, w->TabSheet1, w->TabSheet3, w->Отпуска})
            EXPECT_TRUE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(p))) << p->objectName().toStdString();
        EXPECT_TRUE(w->DBGridPerson->RowDetailPanel().Active);
        EXPECT_FALSE(programSettings().ReadBool("Поля", "Образование", true));
        // The family group hides its page too; back on, both show again.
        w->aFam->Execute();
        EXPECT_FALSE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->tsFamily)));
        EXPECT_FALSE(w->DBGridPerson->Columns().ColumnByName("OK$IN_10")->Visible());
        w->aFam->Execute();
        w->aEducation->Execute();
        EXPECT_TRUE(w->DBGridPerson->Columns().ColumnByName("SPHERE")->Visible());
        EXPECT_TRUE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->TabSheet2)));
        EXPECT_TRUE(programSettings().ReadBool("Поля", "Образование", false));
        w->aEducation->Execute();
    }
    Window again;
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->aEducation->Checked());
    EXPECT_TRUE(again->DBGridPerson->Columns().ColumnByName("SPHERE")->Visible());
}

// A new person: F, I and O required, empty strings stored as NULL, the fluorography place and
// number written by the insert.
TEST(Personnel, NewPersonRequiresNamesStoresEmptyAsNullAndKeepsFluorography) {
    ADMIN_ONLY;
    Window w;
    ASSERT_TRUE(w);
    TpFIBDataSet *ds = w->dsPerson;
    ds->append();
    EXPECT_FALSE(ds->fieldByName("ID").isNull());  // numbered as soon as it is created
    ds->fieldByName("F").setValue("Новиков");
    ds->fieldByName("I").setValue("Пётр");
    EXPECT_THROW(ds->post(), std::exception);
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Insert);
    ds->fieldByName("O").setValue("Ильич");
    ds->fieldByName("PHONE_HOME").setAsString("");
    ds->fieldByName("BIRTH_PLACE").setValue("");
    ds->fieldByName("FLU_PLACE").setValue("Поликлиника № 7");
    ds->fieldByName("FLU_N").setValue("A-17");
    ds->post();
    const int pid = ds->fieldByName("ID").asInteger();
    Admin a;
    EXPECT_EQ(a.value("select FLU_PLACE from PERSON where ID = :I", {{"I", pid}}).toString(), "Поликлиника № 7");
    EXPECT_EQ(a.value("select FLU_N from PERSON where ID = :I", {{"I", pid}}).toString(), "A-17");
    EXPECT_EQ(a.value("select count(*) from PERSON where ID = :I and PHONE_HOME is null and BIRTH_PLACE is null",
                      {{"I", pid}}).toInt(), 1);
    EXPECT_EQ(a.value("select OK$IN_02 from PERSON where ID = :I", {{"I", pid}}).toInt(), 1);
    // An edit that empties a name is refused; the record stays in edit.
    ds->edit();
    ds->fieldByName("I").setValue("");
    EXPECT_THROW(ds->post(), std::exception);
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Edit);
    ds->cancel();
    a.db.execute("delete from PERSON where ID = :I", {{"I", pid}});
}

// Records of a person: their order, the length of each work period, the total footer, a new family
// member with the person's surname.
TEST(Personnel, RecordsInOrderWithLengthsOfServiceAndTotals) {
    ADMIN_ONLY;
    kalmora::test::FixedNow now(QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
    Window w;
    ASSERT_TRUE(w);
    goTo(w.w, "Бывшев");
    auto column = [](TpFIBDataSet *ds, const char *field) {
        ds->fetchAll();
        QStringList out;
        const int f = ds->fieldByName(field).index();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->displayText(r, f);
        return out;
    };
    EXPECT_EQ(column(w->fdsEducation, "EXIT_YEAR"), QStringList({"2005", "1998", "1990"}));
    EXPECT_EQ(column(w->fdsLO, "START_DATE"), QStringList({"01.07.2025", "01.07.2024"}));
    EXPECT_EQ(column(w->fdsExperience, "START_DATE"), QStringList({"01.01.2021", "01.01.2022"}));
    EXPECT_EQ(column(w->fdsEducation, "Level").value(0), w->fdsEducation->lookup("EXIT_YEAR", {2005}, "Level").toString());
    EXPECT_EQ(column(w->fdsExperience, "Стаж").value(0),
              PeriodToStr(QDate(2021, 1, 1), QDate(2021, 12, 31), true));
    EXPECT_EQ(footerShown(w->DBGridEh3, "Стаж"), "1 год 3 мес 18 дней");

    goTo(w.w, "Стажев");
    EXPECT_EQ(column(w->fdsExperience, "STOP_DATE"), QStringList({"30.09.2012", "12.12.2026 (наст. время)"}));
    EXPECT_EQ(column(w->fdsPedagogic, "STOP_DATE"), QStringList({"12.12.2026 (наст. время)"}));
    // The open period counts to today.
    EXPECT_EQ(column(w->fdsExperience, "Стаж").value(1), PeriodToStr(QDate(2025, 9, 1), QDate(2026, 12, 12), true));
    EXPECT_NE(column(w->fdsExperience, "Стаж").value(1), PeriodToStr(QDate(2025, 9, 1), QDate(2026, 11, 12), true));
    // The footer of S is the database's lengths summed; "Стаж" turns it into words.
    const double total = w->DBGridEh3->FooterValue(w->DBGridEh3->Columns().ColumnByName("S"), 0).toDouble();
    EXPECT_EQ(footerShown(w->DBGridEh3, "Стаж"), TfrmPersonnel::ExperienceTotal(total));
    EXPECT_FALSE(footerShown(w->DBGridEh2, "S").isEmpty());

    // A new family member starts with the person's surname and belongs to the person.
    w->fdsFamily->append();
    EXPECT_EQ(w->fdsFamily->fieldByName("F").asString(), "Стажев");
    w->fdsFamily->fieldByName("I").setValue("Мария");
    w->fdsFamily->post();
    Admin a;
    EXPECT_EQ(a.value("select count(*) from FAMILY where HUMAN_ID = :P and F = 'Стажев' and I = 'Мария'",
                      {{"P", id("Стажев")}}).toInt(), 1);

    // The new member's history names the columns and the coded values as the window does:
    // "Брат", not 7; the record's number and the person, not FID and HUMAN_ID.
    w->fdsFamily->edit();
    w->fdsFamily->fieldByName("OK$IN_11").setValue(7);
    w->fdsFamily->post();
    TfrmRecordHistory *h = TfrmRecordHistory::ShowFor(w->DBGridEhFamily);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->windowTitle().startsWith("История записи «Брат, ")) << h->windowTitle().toStdString();
    TpFIBDataSet *hd = h->fdsHistory;
    hd->fetchAll();
    QMap<QString, QStringList> seen;  // column → its label, then each new value shown
    for (hd->first(); !hd->eof(); hd->next()) {
        const QString column = hd->fieldByName("FIELD_NAME").asString();
        if (!seen.contains(column))
            seen[column] << hd->fieldByName("FIELD_TEXT").asString();
        seen[column] << hd->fieldByName("NEW_TEXT").asString();
    }
    EXPECT_EQ(seen.value("FID").value(0), "Номер записи");
    EXPECT_EQ(seen.value("HUMAN_ID").value(0), "Сотрудник");
    EXPECT_EQ(seen.value("HUMAN_ID").value(1), QString::number(id("Стажев")));
    ASSERT_TRUE(seen.contains("OK$IN_11"));
    EXPECT_NE(seen.value("OK$IN_11").value(0), "OK$IN_11");
    EXPECT_TRUE(seen.value("OK$IN_11").contains("Брат")) << seen.value("OK$IN_11").join(" | ").toStdString();
    EXPECT_FALSE(seen.value("OK$IN_11").contains("7"));
    for (const QString &column : seen.keys())
        EXPECT_NE(seen.value(column).value(0), column) << "no label for " << column.toStdString();
    h->close();
}

TEST(Personnel, ExperienceTotalInYearsMonthsAndDays) {
    const struct {
        double years;
        const char *text;
    } cases[] = {
        {1.30, "1 год 3 мес 18 дней"}, {12.75, "12 лет 9 мес 0 дней"}, {0.0, "0 лет 0 мес 0 дней"},
        {0.99, "0 лет 11 мес 26 дней"}, {2.25, "2 года 3 мес 0 дней"},  {1.3 + 1e-12, "1 год 3 мес 18 дней"},
        // The words agree with their numbers.
        {34.0, "34 года 0 мес 0 дней"}, {21.01, "21 год 0 мес 3 дня"}, {11.09, "11 лет 1 мес 2 дня"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmPersonnel::ExperienceTotal(c.years), QString::fromUtf8(c.text)) << c.years;
    // With no rows the sum is 0; the design text is what the footer holds before it is worked out.
    if (!role().isEmpty())
        return;
    Window w;
    ASSERT_TRUE(w);
    goTo(w.w, "Работающев");
    EXPECT_EQ(w->fdsExperience->recordCount(), 0);
    EXPECT_EQ(w->DBGridEh3->FooterText(w->DBGridEh3->Columns().ColumnByName("Стаж"), 0), "сумма...");
    EXPECT_EQ(footerShown(w->DBGridEh3, "Стаж"), "0 лет 0 мес 0 дней");
}

// The faults the window does not have: a corrected start of a work period or a leave is written,
// education writes its level and the original's mark, and accepting the editor of an open period's
// stop date leaves the period open.
TEST(Personnel, CorrectionsOfRecordsAreWrittenAndOpenPeriodsStayOpen) {
    ADMIN_ONLY;
    kalmora::test::FixedNow now(QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
    Window w;
    ASSERT_TRUE(w);
    goTo(w.w, "Бывшев");
    Admin a;
    const int b = id("Бывшев");
    // Work period: 01.01.2022 corrected to 10.01.2022.
    ASSERT_TRUE(w->fdsExperience->locate("START_DATE", QDate(2022, 1, 1)));
    w->fdsExperience->edit();
    w->fdsExperience->fieldByName("START_DATE").setValue(QDate(2022, 1, 10));
    w->fdsExperience->post();
    EXPECT_EQ(a.value("select count(*) from EXPERIENCE where PERSON_ID = :P and START_DATE = date '2022-01-10'", {{"P", b}}).toInt(), 1);
    EXPECT_EQ(a.value("select count(*) from EXPERIENCE where PERSON_ID = :P and START_DATE = date '2022-01-01'", {{"P", b}}).toInt(), 0);
    // Leave: 01.07.2024 corrected to 02.07.2024.
    ASSERT_TRUE(w->fdsLO->locate("START_DATE", QDate(2024, 7, 1)));
    w->fdsLO->edit();
    w->fdsLO->fieldByName("START_DATE").setValue(QDate(2024, 7, 2));
    w->fdsLO->post();
    EXPECT_EQ(a.value("select DAYS from LO where PERSON_ID = :P and START_DATE = date '2024-07-02'", {{"P", b}}).toInt(), 27);
    // Education: level and original.
    ASSERT_TRUE(w->fdsEducation->locate("EXIT_YEAR", 1998));
    w->fdsEducation->edit();
    w->fdsEducation->fieldByName("L").setValue(8);
    w->fdsEducation->fieldByName("DOC_ORIGINAL").setValue(1);
    w->fdsEducation->post();
    EXPECT_EQ(a.value("select L || '/' || DOC_ORIGINAL from EDUCATION where PERSON_ID = :P and EXIT_YEAR = 1998", {{"P", b}}).toString(), "8/1");
    // A new education row of the person.
    w->fdsEducation->append();
    w->fdsEducation->fieldByName("VUZ_NAME").setValue("Курсы повышения квалификации");
    w->fdsEducation->fieldByName("EXIT_YEAR").setValue(2020);
    w->fdsEducation->fieldByName("L").setValue(7);
    w->fdsEducation->post();
    EXPECT_EQ(a.value("select L from EDUCATION where PERSON_ID = :P and EXIT_YEAR = 2020", {{"P", b}}).toInt(), 7);

    // The open period of Стажев: its stop date edited in the grid and accepted unchanged.
    goTo(w.w, "Стажев");
    const int s = id("Стажев");
    ASSERT_TRUE(w->fdsExperience->locate("START_DATE", QDate(2025, 9, 1)));
    EXPECT_EQ(w->fdsExperience->fieldByName("STOP_DATE").editText(), "");
    EXPECT_EQ(w->fdsExperience->fieldByName("STOP_DATE").displayText(), "12.12.2026 (наст. время)");
    w->DBGridPerson->OpenRowDetailPanel();
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    QApplication::processEvents();
    w->DBGridEh3->SetSelectedColumn(w->DBGridEh3->Columns().ColumnByName("STOP_DATE"));
    ASSERT_TRUE(w->DBGridEh3->ShowEditor());
    QWidget *editor = w->DBGridEh3->InplaceEditor();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    if (w->fdsExperience->isEditing())
        w->fdsExperience->post();
    EXPECT_EQ(a.value("select count(*) from EXPERIENCE where PERSON_ID = :P and START_DATE = date '2025-09-01' and STOP_DATE is null",
                      {{"P", s}}).toInt(), 1);
}

// The account marker: -1 for everyone until the accounts page has been shown; then 8 for a login on
// the list, ignoring letter case, also for the first name of the sorted list; "Установить" links
// the selected account; "Создать" makes the account and prints the handout with a password that
// opens it.
TEST(Personnel, AccountsListMarkersLinkingAndNewAccount) {
    ADMIN_ONLY;
    SetNetApiSettings(kalmora::test::directorySettings(TDirectoryKind::ActiveDirectory));
    Window w;
    ASSERT_TRUE(w);
    goTo(w.w, "Работающев");
    TpFIBDataSet *ds = w->dsPerson;
    // A login names one person: the logins this test gives are taken from whoever had them.
    Admin a;
    auto release = [&a](const QString &login) {
        a.db.execute("update PERSON set LOGIN = null where upper(LOGIN) = upper(:L)", {{"L", login}});
    };
    release("old_account");
    ds->edit();
    ds->fieldByName("LOGIN").setValue("OLD_Account");
    ds->post();
    EXPECT_EQ(ds->fieldByName("isUser").asInteger(), -1);
    EXPECT_EQ(w->ListBox1->count(), 0);
    // Showing the page fetches the list.
    w->DBGridPerson->OpenRowDetailPanel();
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    QApplication::processEvents();
    ASSERT_GT(w->ListBox1->count(), 500);
    ASSERT_TRUE(ds->locate("ID", id("Работающев")));
    EXPECT_EQ(ds->fieldByName("isUser").asInteger(), 8);
    const int isUser = ds->fieldByName("isUser").index();
    EXPECT_EQ(ds->value(ds->currentRow(), isUser).toInt(), 8);
    // "Установить": the first name of the sorted list for Военнов.
    ASSERT_TRUE(ds->locate("ID", id("Военнов")));
    EXPECT_EQ(ds->fieldByName("isUser").asInteger(), -1);
    w->aAssociate->Update();
    EXPECT_FALSE(w->aAssociate->isEnabled());
    w->ListBox1->setCurrentRow(0);
    w->aAssociate->Update();
    ASSERT_TRUE(w->aAssociate->isEnabled());
    const QString first = w->ListBox1->item(0)->text();
    release(first);
    w->aAssociate->Execute();
    EXPECT_EQ(ds->fieldByName("LOGIN").asString(), first);
    EXPECT_EQ(ds->fieldByName("isUser").asInteger(), 8);

    // "Создать" for a new login: account made, handout printed with its password.
    ASSERT_TRUE(ds->locate("ID", id("Стажев")));
    w->aNewAccount->Update();
    EXPECT_FALSE(w->aNewAccount->isEnabled());
    const QString login = QString("stazhev_%1").arg(QCoreApplication::applicationPid());
    ds->edit();
    ds->fieldByName("LOGIN").setValue(login);
    ds->post();
    w->aNewAccount->Update();
    ASSERT_TRUE(w->aNewAccount->isEnabled());
    QStringList printed;
    const THandoutPrinter previous = SetHandoutPrinter([&printed](TfrxReport *report) {
        const QString path = kalmora::test::privateDir() + QString("/handout%1.pdf").arg(printed.size());
        report->printOptions()->setShowDialog(false);
        report->printOptions()->setPrintToFile(path);
        const bool ok = report->print();
        report->printOptions()->setPrintToFile(QString());
        printed << path;
        return ok;
    });
    const auto restorePrinter = qScopeGuard([&previous] { SetHandoutPrinter(previous); });
    {
        Answers answers;
        w->miNewAccount->trigger();
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join("\n").toStdString();
    }
    ASSERT_EQ(printed.size(), 1);
    QProcess p;
    p.start("pdftotext", {"-layout", printed[0], "-"});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(login)) << text.toStdString();
    const QRegularExpressionMatch m = QRegularExpression("Пароль:\\s*(\\S+)").match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QString dn = kalmora::test::accountDn(TDirectoryKind::ActiveDirectory, login);
    ASSERT_FALSE(dn.isEmpty());
    EXPECT_TRUE(kalmora::test::canBind(dn, m.captured(1)));
    // The handout of the menu "Персональные" is the same command, after a yes: the person's
    // login and a new password, never the template's samples.
    QAction *handout = nullptr;
    for (QAction *i : w->miPersonReports->actions())
        if (Tag(i) == kwAccounts::handoutStaff)
            handout = i;
    ASSERT_TRUE(handout) << "the handout is filed in the menu";
    {
        Answers yes(QMessageBox::Yes);
        handout->trigger();
        ASSERT_EQ(yes.seen.size(), 1);
        EXPECT_TRUE(yes.seen[0].contains("учетная запись " + login + " (Стажев")) << yes.seen[0].toStdString();
    }
    ASSERT_EQ(printed.size(), 2);
    const QString again = kalmora::test::pdfText(printed[1]);
    EXPECT_TRUE(again.contains(login)) << again.toStdString();
    const QRegularExpressionMatch renewed = QRegularExpression("Пароль:\\s*(\\S+)").match(again);
    ASSERT_TRUE(renewed.hasMatch()) << again.toStdString();
    EXPECT_TRUE(kalmora::test::canBind(dn, renewed.captured(1)));
    EXPECT_FALSE(again.contains("ivanov_ii")) << "the sample login";
    EXPECT_FALSE(again.contains("******")) << "the sample password";
    // Without a login the menu says so and prints nothing.
    ASSERT_TRUE(ds->locate("ID", id("Работающев")));
    ds->edit();
    ds->fieldByName("LOGIN").clear();
    ds->post();
    {
        Answers ok(QMessageBox::Yes);
        handout->trigger();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("логин не задан, учетной записи нет")) << ok.seen[0].toStdString();
    }
    EXPECT_EQ(printed.size(), 2);
    EXPECT_TRUE(w->ListBox1->containsLogin(login));
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(shots() + "/personnel-accounts.png"));
    ASSERT_TRUE(ds->locate("ID", id("Стажев")));
    EXPECT_EQ(ds->fieldByName("isUser").asInteger(), 8);
    ResetNetApiSettings();
}

// A medical officer: the names and the fluorography, no pages, no column-group commands.
TEST(RoleMEDIC, SeesOnlyNamesAndFluorographyWithoutPages) {
    if (role() != "MEDIC")
        GTEST_SKIP() << "run as a user of the role MEDIC";
    Window w;
    ASSERT_TRUE(w);
    EXPECT_EQ(kalmora::test::columnFields(w->DBGridPerson), QStringList({"F", "I", "O", "FLUORO", "FLDAYS", "FLU_PLACE", "FLU_N"}));
    EXPECT_FALSE(w->DBGridPerson->RowDetailPanel().Active);
    EXPECT_FALSE(w->DBGridPerson->OpenRowDetailPanel());
    for (TAction *a : w->ColumnGroupActions()) {
        a->Update();
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    }
    EXPECT_TRUE(idsShown(w.w).contains(id("Военнов")));
    // The fluorography is written through PERSON_MEDIC and the row read again through it.
    TpFIBDataSet *ds = w->dsPerson;
    ASSERT_TRUE(ds->locate("ID", id("Военнов")));
    const QDate date(2026, 3, 14);  // the fixture's is 1 March
    ds->edit();
    ds->fieldByName("FLUORO").setValue(date);
    EXPECT_NO_THROW(ds->post());
    EXPECT_EQ(ds->fieldByName("FLUORO").asDate(), date);
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), id("Военнов"));
    Admin a;
    EXPECT_EQ(a.value("select FLUORO from PERSON where ID = :I", {{"I", id("Военнов")}}).toDate(), date);
    QApplication::processEvents();
    EXPECT_TRUE(g_main->grab().save(shots() + "/personnel-medic.png"));
}

// A personnel officer's session: a new person with a photo, education, family and work periods, the
// record pages looked at, the personal card previewed and printed to PDF. Pictures of the window
// go to KALMORA_PERSONNEL_SHOTS (run under Xvfb to see them as drawn) or to the test's own folder.
TEST(Personnel, ClerkSessionNewPersonWithRecordsAndTheCard) {
    ADMIN_ONLY;
    const QString out = shots();
    Window w;
    ASSERT_TRUE(w);
    g_main->showNormal();
    g_main->resize(1600, 1000);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->showMaximized();
    w->N2->trigger();  // everyone, the new person too
    TpFIBDataSet *ds = w->dsPerson;
    ds->append();
    ds->fieldByName("F").setValue("Клерков");
    ds->fieldByName("I").setValue("Андрей");
    ds->fieldByName("O").setValue("Павлович");
    ds->fieldByName("OK$IN_01").setValue(1);
    ds->fieldByName("BIRTHDAY").setValue(QDate(1985, 4, 12));
    ds->fieldByName("BIRTH_PLACE").setValue("г. Калмора");
    ds->fieldByName("PASSPORT_NUMBER").setValue("63 05 123456");
    ds->fieldByName("FLUORO").setValue(QDate(2026, 5, 20));
    ds->post();
    const int pid = ds->fieldByName("ID").asInteger();
    // The photo from a file, by "Загрузить фотографию...".
    QImage face(120, 160, QImage::Format_RGB32);
    face.fill(QColor(196, 214, 232));
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(44, 62, 92));
        p.drawRect(10, 115, 100, 45);
        p.setBrush(QColor(236, 200, 176));
        p.drawEllipse(QPoint(60, 65), 28, 36);
    }
    const QString photoFile = kalmora::test::privateDir() + "/klerkov.jpg";
    ASSERT_TRUE(face.save(photoFile, "JPG"));
    acceptDialog("OpenPictureDialog1", photoFile);
    w->OpenPicture3->Execute();
    EXPECT_EQ(storedPhoto(pid), [&] {
        QFile f(photoFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());

    // The photo window, as "Посмотреть фотографию" shows it.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *foto = qobject_cast<TfrmFoto *>(t); foto && foto->isVisible()) {
                shown = foto->grab().save(out + "/personnel-photo.png");
                foto->close();
            }
    });
    w->N12->trigger();
    EXPECT_TRUE(shown);

    w->fdsEducation->append();
    w->fdsEducation->fieldByName("VUZ_NAME").setValue("Калморский государственный университет");
    w->fdsEducation->fieldByName("EXIT_YEAR").setValue(2007);
    w->fdsEducation->fieldByName("PROFESSION").setValue("Прикладная математика");
    w->fdsEducation->fieldByName("QUALIFICATION").setValue("Математик");
    w->fdsEducation->fieldByName("DOC_NAME").setValue("Диплом");
    w->fdsEducation->fieldByName("L").setValue(7);
    w->fdsEducation->post();
    w->fdsFamily->append();
    w->fdsFamily->fieldByName("I").setValue("Анна");
    w->fdsFamily->fieldByName("O").setValue("Андреевна");
    w->fdsFamily->fieldByName("BIRTH_YEAR").setValue(2012);
    w->fdsFamily->post();
    for (auto [start, stop] : {std::pair{QDate(2007, 9, 1), QDate(2015, 8, 31)}, {QDate(2015, 9, 1), QDate()}}) {
        w->fdsExperience->append();
        w->fdsExperience->fieldByName("START_DATE").setValue(start);
        if (stop.isValid())
            w->fdsExperience->fieldByName("STOP_DATE").setValue(stop);
        w->fdsExperience->post();
    }
    ds->reopenLocate("ID");  // the list read again, the new person in its place
    ASSERT_TRUE(ds->locate("ID", pid));
    w->DBGridPerson->scrollTo(w->DBGridPerson->currentIndex(), QAbstractItemView::PositionAtTop);
    w->DBGridPerson->OpenRowDetailPanel();
    for (auto [page, name] : {std::pair{w->TabSheet3, "experience"}, {w->tsEducation, "education"}, {w->tsFamily, "family"}}) {
        w->PageControl1->setCurrentWidget(page);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        EXPECT_TRUE(g_main->grab().save(out + QString("/personnel-%1.png").arg(name)));
    }
    EXPECT_EQ(footerShown(w->DBGridEh3, "Стаж"), TfrmPersonnel::ExperienceTotal(
        w->DBGridEh3->FooterValue(w->DBGridEh3->Columns().ColumnByName("S"), 0).toDouble()));

    // The personal card from the menu "Персональные": the preview, then the card printed to PDF.
    QAction *card = nullptr;
    for (QAction *i : w->miPersonReports->actions())
        if (i->text() == "Личная карточка работника")
            card = i;
    ASSERT_TRUE(card);
    TfrxReport *report = dmCommonData->frxReport1;
    report->previewOptions()->setModal(false);
    card->trigger();
    QApplication::processEvents();
    QWidget *preview = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->inherits("TfrxPreviewForm"))
            preview = t;
    ASSERT_TRUE(preview);
    preview->resize(900, 1000);
    QApplication::processEvents();
    EXPECT_TRUE(preview->grab().save(out + "/personnel-card-preview.png"));
    const QString pdf = out + "/personnel-card.pdf";
    report->printOptions()->setShowDialog(false);
    report->printOptions()->setPrintToFile(pdf);
    EXPECT_TRUE(report->print());
    report->printOptions()->setPrintToFile(QString());
    preview->close();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *s : {"Личная карточка работника", "Клерков Андрей Павлович", "Калморский государственный",
                          "Прикладная математика", "Клерков Анна Андреевна", "01.09.2007", "по наст. время",
                          "Общий трудовой стаж:", "лет", "мес", "дней"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(QProcess::execute("pdfimages", {"-list", pdf}), 0);
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    images.waitForFinished(60000);
    EXPECT_GE(QString::fromUtf8(images.readAllStandardOutput()).count('\n'), 3) << "the photo is printed";
}

// Photos of the person grid: loaded from a file by "Загрузить фотографию...", its text "Фото", a
// thumbnail that keeps the picture's proportions, the photo window with the person's name, the
// name proposed for saving, a stored file that is no picture reported, "Удалить фотографию?".
TEST(Personnel, PhotosLoadedViewedSavedAndCleared) {
    ADMIN_ONLY;
    Window w;
    ASSERT_TRUE(w);
    goTo(w.w, "Военнов");
    const int pid = id("Военнов");
    TpFIBDataSet *ds = w->dsPerson;
    TColumnEh *photo = w->DBGridPerson->Columns().ColumnByName("PHOTO");
    EXPECT_TRUE(photo->BlobImage);
    EXPECT_EQ(photo->Width(), 36);
    EXPECT_EQ(photo->PopupMenu, w->PopupMenuFoto);
    EXPECT_EQ(w->DBGridPerson->Columns().ColumnByName("LOGIN")->PopupMenu, w->PopupMenu1);

    const QByteArray picture = jpegOf({60, 80}, Qt::darkCyan);
    const QString file = kalmora::test::privateDir() + "/portrait.jpg";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
    }
    acceptDialog("OpenPictureDialog1", file);
    w->OpenPicture3->Execute();
    EXPECT_EQ(storedPhoto(pid), picture);
    EXPECT_EQ(ds->fieldByName("PHOTO").displayText(), "Фото");
    // The thumbnail: k = max(W / w, H / h); the picture from the cell's top-left corner.
    const QRect cell(10, 20, 36, 24);
    const QRect thumb = TColumnEh::BlobImageRect(QSize(60, 80), cell);
    EXPECT_EQ(thumb.topLeft(), cell.topLeft());
    EXPECT_EQ(thumb.size(), QSize(qRound(60 / (80.0 / 24)), 24));

    // The photo window: the person's name, the picture's size.
    QString caption;
    QSize client;
    QTimer::singleShot(0, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *foto = qobject_cast<TfrmFoto *>(t); foto && foto->isVisible()) {
                caption = foto->windowTitle();
                client = foto->size();
                foto->close();
            }
    });
    w->N12->trigger();
    EXPECT_EQ(caption, "Военнов Иван Сергеевич");
    EXPECT_EQ(client, QSize(60, 80));

    // Saving proposes the person's name and writes the bytes unchanged.
    w->SavePicture3->Update();
    EXPECT_EQ(w->SavePictureFileName(), "Военнов Иван Сергеевич");
    QString proposed;
    const QString saved = kalmora::test::privateDir() + "/saved.jpg";
    acceptDialog("SavePictureDialog1", saved, &proposed);
    w->SavePicture3->Execute();
    EXPECT_EQ(QFileInfo(proposed).completeBaseName(), "Военнов Иван Сергеевич");
    QFile back(saved);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), picture);

    // "Удалить фотографию?": No keeps it, Yes clears it.
    {
        Answers no(QMessageBox::No);
        w->aPhotoClear->Execute();
        EXPECT_EQ(no.seen, QStringList({"Удалить фотографию?"}));
    }
    EXPECT_EQ(storedPhoto(pid), picture);
    {
        Answers yes(QMessageBox::Yes);
        w->aPhotoClear->Execute();
    }
    EXPECT_TRUE(storedPhoto(pid).isEmpty());
    EXPECT_EQ(ds->fieldByName("PHOTO").displayText(), "");

    // Bytes that are no picture (written by another program): viewing reports it, shows no window.
    Admin a;
    a.db.execute("update PERSON set PHOTO = :B where ID = :I", {{"B", QByteArray("not a picture")}, {"I", pid}});
    ds->refreshRecord();
    {
        Answers answers;
        w->N12->trigger();
        EXPECT_EQ(answers.seen.size(), 1);
    }
    for (QWidget *t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmFoto *>(t) && t->isVisible());
    EXPECT_TRUE(kw::PhotoImage(ds, "PHOTO").isNull());
    a.db.execute("update PERSON set PHOTO = null where ID = :I", {{"I", pid}});
}
