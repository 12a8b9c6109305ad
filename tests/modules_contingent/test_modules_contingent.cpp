// The student window (module 6, "Студенты") opened from the main window's action on the run's demo
// database, with students of its own: students in two groups, the colours, the column groups and
// their settings, the detail tabs, the certificate, the reports and the network accounts. The same
// program runs connected as users of the dean's office (faculty 100), the military desk and a
// department (see CMakeLists.txt).
#include "ContingentUnit.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "FotoForm.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwAccounts.h"
#include "kwAccountsPage.h"
#include "kwApplication.h"
#include "kwChildForm.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "studentmodules.h"
#include "tag.h"
#include "testldap.h"
#include "testprogram.h"

#include <QApplication>
#include <QStatusBar>
#include <QBuffer>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Admin = kalmora::test::AdminConnection;
using kalmora::test::Answers;
using kalmora::test::closeModule;
using kalmora::test::columnFields;
using kalmora::test::pdfText;

// Set once by Env::SetUp and shared by every test. Being a QPointer, it reads as null once the
// main window has been destroyed, which is why the tests only check it rather than keep a raw
// pointer of their own.
QPointer<TfrmMain> g_main;

// Read from the environment on each call. Empty means the run is the administrator's. ADMIN_ONLY
// and ROLE_ONLY compare against it, and fixture() creates a server user only when it is non-empty.
QString role() { return qEnvironmentVariable("KALMORA_CONTINGENT_ROLE"); }

// The fixture's names.
struct Names {
    QString spec;              // a speciality of its own, of faculty 100
    QString g1, g2, g3;        // groups: two with students, one without
    kalmora::test::ServerUser user;    // the role's user of this process
    // Filled by fixture() in kStudents order and keyed by the UTF-8 surname. QMap::operator[]
    // inserts and returns 0 for a surname that is not there, so a mistyped surname reads as ID 0
    // rather than failing.
    QMap<QString, int> ids;    // surname → ID
    QString login;             // a login on the directory's list
    // The value DateTimePicker1 is expected to show on opening, and the date a new certificate row
    // gets.
    QDate today;               // the server's date, the program's today for the whole run
} g_n;

// Created in fixture(), before startProgram. This way the program sees the fixed noon of the
// server's date from its first moment. It is released in TearDown only after the main window has
// been deleted.
std::unique_ptr<kalmora::test::FixedNow> g_today;

// Fills an image of the given size with one colour and encodes it as JPG at quality 90 into
// memory. The bytes go into PHOTO for students whose photo flag is set.
QByteArray jpeg(QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

// One fixture student. The defaults describe a plain case: BUGET 1, INFOCHECK 1, not marked for
// expulsion, fluorography 30 days back, no payment, two exam scores. Each entry in kStudents
// changes only what its test needs.
struct Student {
    const char *f;
    // Traced through fixture(): 1 and 12 both give GROUP_CODE g1, 2 gives g2. Only 12 also sets
    // GROUP_CODE2 to g2, which is what lists one student under both groups.
    int group;          // 1, 2 or 12 (group 1 and, second, group 2)
    bool buget = true;
    bool infocheck = true;
    bool drop = false;
    // FLUORO is written as today minus this many days. For example, 800 puts it more than two
    // years back, the case ColoursFollowTheirPrecedence expects to turn yellow. A negative value
    // writes null.
    int fluoroDaysAgo = 30;  // < 0: none
    // A non-zero amount inserts one PAY row dated 60 days before today with TO_DATE 30 days
    // before. A debt date 90 days back therefore falls before the entry.
    double balance = 0;      // an entry of this amount
    int military = 0;        // OK$IN_16
    bool photo = false;
    // When set, subjects 1 and 2 get scores 60 + subject, that is 61 and 62, so the window's SCORE
    // is 123. When clear, no EGE rows are written and SCORE is null.
    bool ege = true;
};

// Six rows get GROUP_CODE g1 and one gets g2. Двугруппов also appears under g2 through
// GROUP_CODE2, and g3 gets no student. The window test expects five of the g1 rows while
// "Обучающиеся" is on.
const Student kStudents[] = {
    {.f = "Двугруппов", .group = 12},
    {.f = "Должников", .group = 1, .buget = false, .balance = -1500},
    {.f = "Отчисляемов", .group = 1, .drop = true},
    {.f = "Просроченов", .group = 1, .drop = true, .fluoroDaysAgo = 800},
    {.f = "Непроверенов", .group = 1, .infocheck = false, .balance = -200},
    {.f = "Призывников", .group = 1, .military = 1, .photo = true},
    {.f = "Безэкзаменов", .group = 2, .ege = false},
};

// Registered once as a global environment. Its SetUp runs before the first test and its TearDown
// after the last, so every test shares one program, one fixture and one fixed clock.
class Env : public ::testing::Environment {
public:
    // The fixture has to come first. It creates the role's user that startProgram logs in with,
    // and it fixes the clock before the program starts.
    void SetUp() override {
        fixture();
        g_main = kalmora::test::startProgram("KWCONTINGENT", kalmora::test::loginOf(g_n.user), true);
        ASSERT_TRUE(g_main);
        RegisterStudentModules();
    }
    // The program is deleted before the user is dropped and before the clock is released. Deleting
    // a null QPointer does nothing, so a failed start still tears down.
    void TearDown() override {
        delete g_main;
        // A user exists only in role runs, where fixture() filled in its name.
        if (!g_n.user.name.isEmpty()) {
            Admin a;
            kalmora::test::dropUser(a, g_n.user.name);
        }
        g_today.reset();
    }

    // Writes a speciality, three groups, seven students and their payments, exam scores, diplomas
    // and a certificate on the server through an administrator connection. In role runs it also
    // creates the role's user. The tests read every date back against the server's today.
    static void fixture() {
        Admin a;
        // True when the count query, given V, returns zero.
        auto unused = [&a](const QString &sql, const QVariant &v) { return a.value(sql, {{"V", v}}).toInt() == 0; };
        // A speciality of its own, claimed by its row (a unique short name and the next id): a
        // program running beside this one that claimed the same name or id first makes this one
        // take the next name.
        for (int i = 0; g_n.spec.isEmpty(); ++i) {
            // Two letters after "К" taken from i in base 32 from "А". For example, i = 0 gives
            // "КАА", i = 1 gives "КАБ" and i = 33 gives "КББ".
            const QString code = QString("К") + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
            // A code already used as a speciality's short name, or as any group's SPEC, is passed
            // over without trying the insert.
            if (!unused("select count(*) from DIC$SPEC where SHORT_NAME = :V", code) ||
                !unused("select count(*) from STUDENT_GROUP where SPEC = :V", code))
                continue;
            // The id is max + 1, computed inside the insert itself. If another process claims the
            // same id or name first, the statement throws and the loop goes on with the next code.
            try {
                a.db.execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, UNIT_ID) select coalesce(max(SPEC_ID), 0) + 1, "
                             "'Тестовая специальность', :S, 100 from DIC$SPEC",
                             {{"S", code}});
                g_n.spec = code;
            } catch (const std::exception &) {
                // Failed inserts are passed over only while i is below 1024. From there on the
                // exception leaves fixture() and SetUp.
                if (i >= 32 * 32)
                    throw;
            }
        }
        // The groups are named after the claimed code, for example "КАА-901", so their names are
        // as unique as the speciality's.
        g_n.g1 = g_n.spec + "-901";
        g_n.g2 = g_n.spec + "-902";
        g_n.g3 = g_n.spec + "-903";
        // All three groups are inserted, but only g1 and g2 get students. g3 is the group the
        // tests expect "Обучающиеся" to hide.
        for (const QString &g : {g_n.g1, g_n.g2, g_n.g3})
            a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', 2025, '_', ' ')",
                         {{"C", g}, {"S", g_n.spec}});
        // The dates of the fixture are counted from the server's date, and the program's clock is
        // fixed at it, so that the window and the server agree on today even across midnight.
        const QDate today = a.value("select current_date from rdb$database").toDate();
        g_n.today = today;
        // Noon is used so the fixed moment falls well inside the server's date.
        g_today = std::make_unique<kalmora::test::FixedNow>(QDateTime(today, QTime(12, 0)));
        // Record book numbers start in a block of ten per process id, and ++book uses the block's
        // next numbers. For example, pid 12345 gives 12345 % 9000 = 3345, so a start of 1023450
        // and numbers 1023451 to 1023457 for the seven students.
        int book = 990000 + int(QCoreApplication::applicationPid() % 9000) * 10;
        for (const Student &s : kStudents) {
            // The id is drawn from the generator before the insert, so the same value can go into
            // the child rows and g_n.ids.
            const QVariant id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            a.db.execute("insert into STUDENT (ID, GROUP_CODE, GROUP_CODE2, F, I, O, BUGET, INFOCHECK, DROP_CANDIDAT, FLUORO, "
                         "OK$IN_16, PHOTO, RECORD_BOOK) values (:ID, :G, :G2, :F, 'Тест', 'Тестович', :B, :IC, :D, :FL, :M, :P, :R)",
                         {{"ID", id},
                          {"G", s.group == 2 ? g_n.g2 : g_n.g1},
                          {"G2", s.group == 12 ? QVariant(g_n.g2) : QVariant()},
                          {"F", QString::fromUtf8(s.f)},
                          {"B", int(s.buget)},
                          {"IC", int(s.infocheck)},
                          {"D", int(s.drop)},
                          {"FL", s.fluoroDaysAgo < 0 ? QVariant() : QVariant(today.addDays(-s.fluoroDaysAgo))},
                          {"M", s.military},
                          {"P", s.photo ? QVariant(jpeg({60, 80}, Qt::darkCyan)) : QVariant()},
                          {"R", ++book}});
            // Tests find the fixture's students through this map, and compare IDs and report
            // variables against it.
            g_n.ids[QString::fromUtf8(s.f)] = id.toInt();
            // Only the two students with a balance get a PAY row. Должников's -1500 is what BALANS
            // shows on today's debt date.
            if (s.balance != 0)
                a.db.execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE, DOC, HANDED) values (:S, :P, :A, :T, 'тест', 1)",
                             {{"S", id}, {"P", QDateTime(today.addDays(-60), QTime(10, 0))}, {"A", s.balance},
                              {"T", today.addDays(-30)}});
            if (s.ege)
                for (int subject : {1, 2})
                    a.db.execute("insert into EGE (STUDENT_ID, SUBJECT_ID, SCORE) values (:S, :J, :C)",
                                 {{"S", id}, {"J", subject}, {"C", 60 + subject}});
        }
        // Two diplomas of one institution, a certificate with a date.
        const int two = g_n.ids["Двугруппов"];
        // Two rows that differ only in EXIT_YEAR. DetailTabsWriteTheirRowsForTheCurrentStudent
        // edits and deletes the 2019 one and expects the 2023 one to stay as it was.
        for (int year : {2019, 2023})
            a.db.execute("insert into EDUCATION (PERSON_ID, VUZ_NAME, DOC_NAME, EXIT_YEAR, AFTERVUZ, DOC_ORIGINAL) "
                         "values (:P, 'Калморский колледж', :D, :Y, 0, 0)",
                         {{"P", two}, {"D", QString("Диплом %1").arg(year)}, {"Y", year}});
        // A fixed date, so the certificate tests can expect the report variable '05.10.2026' and
        // the text "от 05.10.2026" whatever today is.
        a.db.execute("insert into MILBILL (ID, STUDENT_ID, DATE_) values (gen_id(GEN_MILBILL_ID, 1), :S, :D)",
                     {{"S", g_n.ids["Призывников"]}, {"D", QDate(2026, 10, 5)}});
        // SECRETARY gets "DEAN100_<pid>", which FacultyOfUser reads as faculty 100. Any other role
        // gets "KWC_" plus its first four letters, for example "KWC_OK_S_<pid>" for OK_STUDENT,
        // which reads as 0.
        if (!role().isEmpty()) {
            // Characters 5 to 7 of the dean's office user name are its faculty.
            const QString name = role() == "SECRETARY" ? QString("DEAN100_%1").arg(QCoreApplication::applicationPid())
                                             : QString("KWC_%1_%2").arg(role().left(4)).arg(QCoreApplication::applicationPid());
            // Kept in g_n.user, so TearDown drops the same user.
            g_n.user = kalmora::test::createUser(a, name, role());
        }
    }
};
// Runs during static initialisation, before main runs the tests. Google Test takes ownership of
// the Env passed in.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Module 6 is the student window. Each test opens its own instance this way and closes it with
// closeModule before returning.
TfrmContingent *openWindow() {
    return kalmora::test::openModuleQuietly<TfrmContingent>(g_main, 6);
}

// Moves the group list's current row. Returns false when the code is not among the listed groups,
// for example g3 while "Обучающиеся" is on, or another faculty's group in the dean's office run.
bool toGroup(TfrmContingent *w, const QString &code) { return w->fdsStGroup->locate("CODE", QVariantList{code}); }

// Rows of the student list with this surname, as (CODE, row).
QList<QPair<QString, int>> rowsOf(TfrmContingent *w, const char *f) {
    // Collects (CODE, row) pairs in row order. toStudent takes the first pair, so a student of two
    // groups resolves to whichever row comes first unless a code is given.
    QList<QPair<QString, int>> out;
    TpFIBDataSet *ds = w->fdsStudent;
    // Fetches every row first, so recordCount and the row indexes cover the whole list and not
    // just what the grid has loaded.
    ds->fetchAll();
    const int fi = ds->fieldByName("F").index(), ci = ds->fieldByName("CODE").index();
    // Only rows of the fixture's groups count, so a student of the same surname elsewhere in the
    // demo data is never matched.
    const QSet<QString> ours{g_n.g1, g_n.g2, g_n.g3};
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->value(r, fi).toString() == QString::fromUtf8(f) && ours.contains(ds->value(r, ci).toString()))
            out << qMakePair(ds->value(r, ci).toString(), r);
    return out;
}

// With an empty code, any of the fixture's groups matches. Returns false when the student is not
// in the list at all, for example one hidden by the military desk's condition.
bool toStudent(TfrmContingent *w, const char *f, const QString &code = QString()) {
    for (auto [c, r] : rowsOf(w, f))
        if (code.isEmpty() || c == code) {
            w->fdsStudent->setCurrentRow(r);
            return true;
        }
    return false;
}

// The preview the last report opened, exported to PDF and closed.
QString previewToPdf(const QString &name) {
    // Lets the report's preview appear before the top-level widgets are searched.
    QApplication::processEvents();
    TfrxPreviewForm *preview = nullptr;
    // If several previews are visible, the last one in the list is the one exported.
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    // An empty result is how tests tell that a menu item showed nothing.
    if (!preview)
        return {};
    const QString pdf = QDir(kalmora::test::privateDir()).filePath(name);
    // Exported under the export's own name "Файл PDF" into the run's private folder, then closed.
    // The events after closing let the preview go away before the next report opens.
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QApplication::processEvents();
    return pdf;
}

// Must be the first statement of a test. GTEST_SKIP returns from the test body, so nothing after
// it runs in role runs.
#define ADMIN_ONLY() \
    if (!role().isEmpty()) GTEST_SKIP() << "run as the administrator"
// The name is joined to the message as a string literal, so it must be given as a literal.
#define ROLE_ONLY(name) \
    if (role() != name) GTEST_SKIP() << "run as a user of the role " name

} // namespace

// ---- The window ------------------------------------------------------------------------------

TEST(Contingent, OpenedByItsActionWithItsLayoutGridsAndConditions) {
    ADMIN_ONLY();
    // The action's Checked state follows the window: true once it is open and false again after
    // closeModule, as the test's end checks.
    TAction *a = g_main->moduleAction(6);
    ASSERT_TRUE(a);
    EXPECT_EQ(ModuleWindowClassName(6), "TfrmContingent");
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // The window opened is the instance the global frmContingent points to.
    EXPECT_EQ(w, frmContingent.data());
    EXPECT_EQ(w->windowTitle(), "Студенты");
    EXPECT_TRUE(a->Checked());
    EXPECT_EQ(w->gbUnits_->title(), "Группы");
    EXPECT_EQ(w->gbUnits_->width(), 121);
    EXPECT_TRUE(w->GroupMode());
    EXPECT_TRUE(w->aTOC->Checked());
    EXPECT_EQ(w->PageControl2->tabText(0), "Студенты");
    EXPECT_EQ(w->GroupBox1->title(), "Основные сведения");
    // The detail tabs in their order, the first one shown being the entrance exams.
    QStringList tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs << w->PageControl1->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Успеваемость", "Результаты ЕГЭ", "Доп. заявления", "Состав семьи", "Образование",
                                 "Иностранные языки", "Справки в военкомат", "Учетные записи"}));
    // Tab 2, "Доп. заявления", is present but hidden, and the entrance exams tab is the one shown.
    EXPECT_FALSE(w->PageControl1->isTabVisible(2));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsEGE);
    EXPECT_TRUE(w->DBGridStudents->RowDetailPanel().Active);
    EXPECT_EQ(w->DBGridStudents->RowDetailPanel().Height, 320);
    // The toolbar: group mode, the column groups, the debt date, the accounts.
    QStringList tools;
    // Separators are written as "-", so the first twelve entries can be compared together with
    // their layout.
    for (QAction *t : w->ToolBar1->actions())
        tools << (t->isSeparator() ? "-" : t->text());
    EXPECT_EQ(tools.mid(0, 12), QStringList({"По группам", "-", "Основные сведения", "Фотография", "Семейное положение",
                                             "Воинский учет", "Образование", "Адреса", "Телефоны", "Паспорт", "Номера",
                                             "Оплата"}));
    EXPECT_EQ(tools.last(), "aAccounts");
    // The debt date starts at the fixed today, not at the machine's date.
    EXPECT_EQ(w->DateTimePicker1->date(), g_n.today);
    EXPECT_EQ(w->DateTimePicker1->toolTip(), "Дата расчета долга");
    // The columns in their order; three frozen.
    EXPECT_EQ(columnFields(w->DBGridStudents),
              QStringList({"ID", "CODE", "F", "GIRL_F", "I", "O", "OK$IN_01", "OK$IN_02", "BIRTHDAY", "BIRTH_PLACE", "PHOTO",
                           "OK$IN_10", "OK$IN_16", "COMMISSARIAT", "OK$IN_30", "REG_ZIP", "REG_ADRESS", "REG_DATE", "REEL_ZIP",
                           "REEL_ADRESS", "PHONE_HOME", "PHONE_CELL", "PASSPORT_NUMBER", "PASSPORT_GRAND", "PASSPORT_DATE",
                           "RECORD_BOOK", "INN", "PENS_ID", "DROP_CANDIDAT", "BALANS", "DECLARATION_ID", "DECLARATION_DATE",
                           "isUser", "USER_NAME", "FLUORO", "FLU_N", "FLU_PLACE", "FLDAYS", "SCORE", "BUGET", "QUOTE"}));
    // The three frozen columns are the first three of the order above: ID, CODE and F.
    EXPECT_EQ(w->DBGridStudents->FrozenCols(), 3);
    auto col = [w](const char *f) { return w->DBGridStudents->Columns().ColumnByName(f); };
    EXPECT_EQ(col("BIRTHDAY")->TitleCaption(), "Рождение|дата");
    EXPECT_EQ(col("ID")->Title().Hint, "Код студента|Внутренний код студента");
    EXPECT_TRUE(col("PHOTO")->BlobImage);
    EXPECT_EQ(col("PHOTO")->PopupMenu, w->PopupMenuFoto);
    EXPECT_EQ(col("USER_NAME")->PopupMenu, w->PopupMenu1);
    EXPECT_TRUE(col("CODE")->HideDuplicates);
    EXPECT_FALSE(col("BALANS")->Visible());
    EXPECT_FALSE(col("DROP_CANDIDAT")->Visible());
    EXPECT_EQ(col("PHONE_CELL")->EditMask(), "0-000-000-00-00;1;_");
    EXPECT_EQ(col("QUOTE")->TitleCaption(), "Квота");
    EXPECT_EQ(w->DBGridStudents->IndicatorTitleMenu, w->PopupMenu2);
    // Datasets: every one commits each post (the exam scores too).
    for (TpFIBDataSet *ds : {w->fdsStudent, w->fdsEGE, w->fdsAG, w->pFIBDataSet1, w->pFIBDataSet2, w->pFIBDataSet3,
                             w->fdsMilBill})
        EXPECT_TRUE(ds->autoCommit()) << ds->objectName().toStdString();
    EXPECT_TRUE(w->fdsStudent->conditions().find("$По группам")->enabled);
    EXPECT_TRUE(w->fdsStudent->conditions().find("Обучающиеся")->enabled);
    EXPECT_FALSE(w->fdsStudent->conditions().find("$Факультет")->enabled);
    EXPECT_FALSE(w->fdsStudent->conditions().find("Военкомат")->enabled);
    EXPECT_TRUE(w->fdsStGroup->conditions().find("Обучающиеся")->enabled);
    // Menus: "Группа" (folder 1) and "Студент" (folder 26).
    EXPECT_EQ(Tag(w->miLists->menuAction()), 1);
    EXPECT_EQ(Tag(w->miStudentReport->menuAction()), 26);
    QStringList photoMenu;
    for (QAction *i : w->PopupMenuFoto->actions())
        photoMenu << i->text();
    EXPECT_EQ(photoMenu, QStringList({"Посмотреть фотографию", "&Загрузить фотографию...",
                                      "&Сохранить фотографию как...", "Удалить фотографию"}));
    EXPECT_EQ(w->PopupMenuFoto->defaultAction(), w->N12);
    // A group without students is left out while "Обучающиеся" is on.
    EXPECT_FALSE(toGroup(w, g_n.g3));
    ASSERT_TRUE(toGroup(w, g_n.g1));
    w->fdsStudent->fetchAll();
    // Six of the fixture's rows have GROUP_CODE g1, and the count expects one of them left out.
    EXPECT_EQ(w->fdsStudent->recordCount(), 5) << "the student not studying is left out";
    for (int r = 0; r < w->fdsStudent->recordCount(); ++r)
        EXPECT_EQ(w->fdsStudent->value(r, w->fdsStudent->fieldByName("CODE").index()).toString(), g_n.g1);
    EXPECT_TRUE(closeModule(w));
    EXPECT_FALSE(a->Checked());
}

TEST(Contingent, StudentOfTwoGroupsIsListedUnderBothAndEditingKeepsEachRowsGroup) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g2));
    // In group mode Двугруппов is listed under g2 once, reached through GROUP_CODE2.
    ASSERT_EQ(rowsOf(w, "Двугруппов").size(), 1);
    EXPECT_EQ(rowsOf(w, "Двугруппов")[0].first, g_n.g2);
    // Without the group list: every student, the student of two groups twice, each row its group.
    w->aTOC->Execute();
    EXPECT_FALSE(w->GroupMode());
    EXPECT_FALSE(w->aTOC->Checked());
    EXPECT_FALSE(w->fdsStudent->conditions().find("$По группам")->enabled);
    auto rows = rowsOf(w, "Двугруппов");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(QSet<QString>({rows[0].first, rows[1].first}), QSet<QString>({g_n.g1, g_n.g2}));
    // Editing the row of the second group keeps both rows with their groups.
    ASSERT_TRUE(toStudent(w, "Двугруппов", g_n.g2));
    // The row edited is the g2 one. After the post, each row must still carry its own CODE, and
    // the phone must show on the g2 row.
    w->fdsStudent->edit();
    w->fdsStudent->fieldByName("PHONE_CELL").setValue("8-921-555-11-22");
    w->fdsStudent->post();
    EXPECT_EQ(w->fdsStudent->fieldByName("CODE").asString(), g_n.g2);
    rows = rowsOf(w, "Двугруппов");
    ASSERT_EQ(rows.size(), 2);
    for (auto [code, r] : rows) {
        w->fdsStudent->setCurrentRow(r);
        EXPECT_EQ(w->fdsStudent->fieldByName("CODE").asString(), code);
        if (code == g_n.g2) {
            EXPECT_EQ(w->fdsStudent->fieldByName("PHONE_CELL").asString(), "8-921-555-11-22");
        }
    }
    EXPECT_EQ(QSet<QString>({rows[0].first, rows[1].first}), QSet<QString>({g_n.g1, g_n.g2}));
    // The server keeps one STUDENT row, so the phone typed on the g2 row is the student's phone.
    Admin a;
    EXPECT_EQ(a.value("select PHONE_CELL from STUDENT where ID = :I", {{"I", g_n.ids["Двугруппов"]}}).toString(),
              "8-921-555-11-22");
    // The "Группа" reports print the row's group without the group list, the list's with it.
    ASSERT_TRUE(toStudent(w, "Двугруппов", g_n.g2));
    // Without the group list, the group reported is the current row's CODE.
    EXPECT_EQ(w->ReportGroup(), g_n.g2);
    w->aTOC->Execute();
    EXPECT_TRUE(w->GroupMode());
    ASSERT_TRUE(toGroup(w, g_n.g2));
    ASSERT_TRUE(toStudent(w, "Двугруппов"));
    // With the group list on g2, the row's GROUP_CODE is still g1, yet ReportGroup gives the
    // list's group g2.
    EXPECT_EQ(w->fdsStudent->fieldByName("GROUP_CODE").asString(), g_n.g1);
    EXPECT_EQ(w->ReportGroup(), g_n.g2);
    closeModule(w);
}

TEST(Contingent, NewStudentJoinsTheChosenGroupAndIsDeletedByItsKey) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g2));
    TpFIBDataSet *ds = w->fdsStudent;
    // The grid gets the focus before Update, so the insert action's enabled state is worked out
    // with the grid focused.
    w->DBGridStudents->setFocus();
    w->DatasetInsert1->Update();
    EXPECT_TRUE(w->DatasetInsert1->isEnabled());
    // The new row takes GROUP_CODE from the chosen group, with INFOCHECK and BUGET defaulting to
    // 1.
    ds->append();
    EXPECT_EQ(ds->fieldByName("GROUP_CODE").asString(), g_n.g2);
    EXPECT_EQ(ds->fieldByName("INFOCHECK").asInteger(), 1);
    EXPECT_EQ(ds->fieldByName("BUGET").asInteger(), 1);
    ds->fieldByName("F").setValue("Новиков");
    ds->fieldByName("I").setValue("Олег");
    ds->post();
    // The ID exists only after post. Both the server check and deleteRecord rely on it.
    const int id = ds->fieldByName("ID").asInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(ds->fieldByName("CODE").asString(), g_n.g2);
    Admin a;
    EXPECT_EQ(a.value("select GROUP_CODE from STUDENT where ID = :I", {{"I", id}}).toString(), g_n.g2);
    ds->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from STUDENT where ID = :I", {{"I", id}}).toInt(), 0);
    // After the delete, the list can still be positioned on g2's remaining student.
    EXPECT_TRUE(toStudent(w, "Безэкзаменов"));
    closeModule(w);
}

TEST(Contingent, ColoursFollowTheirPrecedence) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    // The condition is switched off and reapplied, so every g1 student is in the list whatever its
    // study state.
    w->fdsStudent->conditions().find("Обучающиеся")->enabled = false;
    w->fdsStudent->applyConditions(true);
    TDBGridEh *g = w->DBGridStudents;
    // Returns the cell parameters of the student's first row. An empty result records a failure
    // and falls back to row 0.
    auto params = [&](const char *f, const char *column) {
        const auto rows = rowsOf(w, f);
        EXPECT_FALSE(rows.isEmpty()) << f;
        return g->CellParams(rows.value(0).second, g->Columns().ColumnByName(column));
    };
    const QColor red(Qt::red), gray(128, 128, 128), yellow(255, 255, 0), green(200, 255, 200);
    // A negative balance: red font; a contract student: green only in the ID cell.
    EXPECT_EQ(params("Должников", "F").FontColor, red);
    EXPECT_EQ(params("Должников", "ID").Background, green);
    EXPECT_NE(params("Должников", "F").Background, green);
    // Marked for expulsion: gray background; with the fluorography overdue yellow wins.
    EXPECT_EQ(params("Отчисляемов", "F").Background, gray);
    // Просроченов is marked for expulsion too, yet yellow for its 800-day-old fluorography takes
    // both cells, so yellow outranks the expulsion gray.
    EXPECT_EQ(params("Просроченов", "F").Background, yellow);
    EXPECT_EQ(params("Просроченов", "ID").Background, yellow);
    // Not checked: the gray font wins over the red one of its debt.
    EXPECT_EQ(params("Непроверенов", "F").FontColor, gray);
    // Nothing special: the base colours.
    const TCellParamsEh plain = params("Призывников", "F");
    EXPECT_NE(plain.Background, gray);
    EXPECT_NE(plain.Background, yellow);
    EXPECT_NE(plain.FontColor, red);
    // Groups without students are gray in the group list.
    w->fdsStGroup->conditions().find("Обучающиеся")->enabled = false;
    w->fdsStGroup->applyConditions(true);
    ASSERT_TRUE(toGroup(w, g_n.g3));
    EXPECT_EQ(w->DBGridGroups->CellParams(w->fdsStGroup->currentRow(), w->DBGridGroups->Columns().ColumnByName("CODE")).FontColor,
              gray);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    EXPECT_NE(w->DBGridGroups->CellParams(w->fdsStGroup->currentRow(), w->DBGridGroups->Columns().ColumnByName("CODE")).FontColor,
              gray);
    closeModule(w);
}

TEST(Contingent, FacultyNumberFromTheUserName) {
    const struct {
        const char *user;
        int faculty;
    } cases[] = {{"DEAN100", 100}, {"DEAN100_4711", 100}, {"SYSDBA", 0}, {"DEAN", 0}, {"", 0},
                 {"DEAN1", 1},     {"DEAN12X", 0},        {"KWC_OK_1", 0}, {"ABCD007", 7}};
    // Traced through the cases: the digits after the first four characters give the faculty, and
    // anything after those three characters is ignored. "DEAN1" gives 1, "ABCD007" gives 7, and
    // "DEAN12X", "DEAN", "SYSDBA" and "" give 0.
    for (const auto &c : cases)
        EXPECT_EQ(TfrmContingent::FacultyOfUser(c.user), c.faculty) << c.user;
}

TEST(Contingent, ScoresBalancesAndTheDebtDate) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g2));
    ASSERT_TRUE(toStudent(w, "Безэкзаменов"));
    // Безэкзаменов has no EGE rows, so SCORE is null rather than 0.
    EXPECT_TRUE(w->fdsStudent->fieldByName("SCORE").isNull());
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Двугруппов"));
    // 61 + 62 from the fixture's two scores.
    EXPECT_EQ(w->fdsStudent->fieldByName("SCORE").asInteger(), 61 + 62);
    ASSERT_TRUE(toStudent(w, "Должников"));
    EXPECT_DOUBLE_EQ(w->fdsStudent->fieldByName("BALANS").asDouble(), -1500);
    // A debt date before the entry: no debt yet.
    w->DateTimePicker1->setDate(g_n.today.addDays(-90));
    EXPECT_EQ(w->DebtDate(), g_n.today.addDays(-90));
    // The student is found again after each date change, so its row is read back with the new debt
    // date.
    ASSERT_TRUE(toStudent(w, "Должников"));
    EXPECT_GE(w->fdsStudent->fieldByName("BALANS").asDouble(), 0);
    w->DateTimePicker1->setDate(g_n.today);
    ASSERT_TRUE(toStudent(w, "Должников"));
    EXPECT_DOUBLE_EQ(w->fdsStudent->fieldByName("BALANS").asDouble(), -1500);
    closeModule(w);
}

TEST(Contingent, DetailTabsWriteTheirRowsForTheCurrentStudent) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Двугруппов"));
    const int id = g_n.ids["Двугруппов"];
    Admin a;
    // Two diplomas of one institution: editing or deleting one leaves the other.
    TpFIBDataSet *edu = w->pFIBDataSet3;
    // The diplomas dataset is already open for the current student when the window has positioned
    // on it.
    ASSERT_TRUE(edu->active());
    ASSERT_EQ(edu->recordCount(), 2);
    ASSERT_TRUE(edu->locate("EXIT_YEAR", QVariantList{2019}));
    edu->edit();
    edu->fieldByName("DOC_ORIGINAL").setValue(1);
    edu->post();
    // Only the 2019 row changed, though both rows share the institution and the person.
    EXPECT_EQ(a.value("select DOC_ORIGINAL from EDUCATION where PERSON_ID = :P and EXIT_YEAR = 2019", {{"P", id}}).toInt(), 1);
    EXPECT_EQ(a.value("select DOC_ORIGINAL from EDUCATION where PERSON_ID = :P and EXIT_YEAR = 2023", {{"P", id}}).toInt(), 0);
    edu->deleteRecord();
    EXPECT_EQ(a.value("select count(*) from EDUCATION where PERSON_ID = :P", {{"P", id}}).toInt(), 1);
    // A family member: the student's surname by default, a key at once, editable after posting.
    TpFIBDataSet *fam = w->pFIBDataSet1;
    fam->append();
    // A new family row starts with the student's surname.
    EXPECT_EQ(fam->fieldByName("F").asString(), "Двугруппов");
    fam->fieldByName("I").setValue("Пётр");
    fam->fieldByName("OK$IN_11").setValue(7);
    fam->post();
    // FID is assigned when the row is posted, and HUMAN_ID ties it to the current student.
    const int fid = fam->fieldByName("FID").asInteger();
    EXPECT_GT(fid, 0);
    EXPECT_EQ(a.value("select HUMAN_ID from FAMILY where FID = :F", {{"F", fid}}).toInt(), id);
    fam->edit();
    fam->fieldByName("BIRTH_YEAR").setValue(2012);
    fam->post();
    EXPECT_EQ(a.value("select BIRTH_YEAR from FAMILY where FID = :F", {{"F", fid}}).toInt(), 2012);
    // An exam score is committed with its post: a rollback of the common transaction keeps it.
    TpFIBDataSet *ege = w->fdsEGE;
    ASSERT_TRUE(ege->locate("SUBJECT_ID", QVariantList{1}));
    ege->edit();
    ege->fieldByName("SCORE").setValue(88);
    ege->post();
    // fdsEGE commits each post itself, so rolling back the common transaction does not undo the
    // score of 88.
    dmCommonData->pFIBTransaction1->rollback();
    EXPECT_EQ(a.value("select SCORE from EGE where STUDENT_ID = :S and SUBJECT_ID = 1", {{"S", id}}).toInt(), 88);
    // A language, a certificate with today's date and a number from the generator.
    TpFIBDataSet *lang = w->pFIBDataSet2;
    lang->append();
    // A new language row starts with ACTUAL set to 1.
    EXPECT_EQ(lang->fieldByName("ACTUAL").asInteger(), 1);
    lang->fieldByName("OK$IN_04").setValue(2);
    lang->fieldByName("OK$IN_05").setValue(1);
    lang->post();
    EXPECT_EQ(a.value("select count(*) from OKIN_04 where PERSON_ID = :P and OK$IN_04 = 2", {{"P", id}}).toInt(), 1);
    TpFIBDataSet *bill = w->fdsMilBill;
    bill->append();
    // The new certificate's date is the program's fixed today.
    EXPECT_EQ(bill->fieldByName("DATE_").asDate(), g_n.today);
    bill->post();
    EXPECT_GE(bill->fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(a.value("select STUDENT_ID from MILBILL where ID = :I", {{"I", bill->fieldByName("ID").asInteger()}}).toInt(), id);
    closeModule(w);
}

// A detail that fails to read when the student changes, long after the window opened, says so
// at once: the failure is not taken for an empty list.
TEST(Contingent, DetailThatFailsToReadLaterIsShown) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Призывников"));
    TpFIBDataSet *edu = w->pFIBDataSet3;
    ASSERT_TRUE(edu->active());
    // The student's diplomas now end in a division by zero when read.
    const QString sql = edu->selectSQL();
    // Every one of the student's rows divides by zero when read. Двугруппов still has at least one
    // diploma from the fixture, so moving to it makes the server evaluate the division.
    edu->setSelectSQL("SELECT * FROM EDUCATION where PERSON_ID=:ID and 1/(PERSON_ID-:ID) = 0 order by exit_year desc");
    edu->open();
    {
        // Message boxes shown while this scope lasts are collected in answers.seen, so the read
        // error can be checked and does not block the run.
        Answers answers;
        ASSERT_TRUE(toStudent(w, "Двугруппов"));
        QApplication::processEvents();
        ASSERT_FALSE(answers.seen.isEmpty()) << "the failed read was swallowed";
        // The server's wording may be English or Russian, so either text counts.
        EXPECT_TRUE(answers.seen.join('\n').contains("divide by zero", Qt::CaseInsensitive) ||
                    answers.seen.join('\n').contains("деление на ноль", Qt::CaseInsensitive))
            << answers.seen.join('\n').toStdString();
    }
    // The original query is restored so the rest of the test and later tests read diplomas
    // normally.
    edu->setSelectSQL(sql);
    edu->open();
    Admin a;
    EXPECT_EQ(edu->recordCount(),
              a.value("select count(*) from EDUCATION where PERSON_ID = :P", {{"P", g_n.ids["Двугруппов"]}}).toInt());
    // A family member the server refuses to store when the student changes: the refusal is shown,
    // and the row stays in its edit for the clerk to mend.
    a.db.execute("insert into FAMILY (HUMAN_ID, I) values (:P, 'Иван')", {{"P", g_n.ids["Двугруппов"]}});
    // The FID just taken by the server. Setting the new family row's FID to it makes its insert
    // collide when it is posted.
    const int taken = a.value("select max(FID) from FAMILY").toInt();
    TpFIBDataSet *fam = w->pFIBDataSet1;
    fam->append();
    fam->fieldByName("I").setValue("Пётр");
    fam->fieldByName("FID").setValue(taken);
    {
        Answers answers;
        // Moving to another student posts the pending family row. The server refuses it, and the
        // refusal must show in a message box.
        ASSERT_TRUE(toStudent(w, "Призывников"));
        QApplication::processEvents();
        EXPECT_FALSE(answers.seen.isEmpty()) << "the refused family member was dropped in silence";
    }
    // The row stays inserting with what was typed. The cancel below clears it so closeModule meets
    // no pending insert.
    EXPECT_EQ(fam->state(), TpFIBDataSet::State::Insert);
    EXPECT_EQ(fam->fieldByName("I").asString(), "Пётр");
    fam->cancel();
    closeModule(w);
}

// A new certificate row left before anything was typed into it (today's date only) is not
// stored, and the status bar says so; one changed in any field is stored on leaving.
TEST(Contingent, NewCertificateLeftUntouchedIsDroppedInSight) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Должников"));
    const int id = w->fdsStudent->fieldByName("ID").asInteger();
    Admin a;
    const int before = a.value("select count(*) from MILBILL where STUDENT_ID = :S", {{"S", id}}).toInt();
    // Cleared first, so the message checked afterwards can only come from leaving the new row.
    frmMain->statusBar()->clearMessage();
    w->fdsMilBill->append();
    EXPECT_EQ(w->fdsMilBill->fieldByName("DATE_").asDate(), g_n.today);
    // Leaving a new row that holds only its default date drops it: the status bar shows
    // UntouchedNewRecordText and the server count is unchanged.
    ASSERT_TRUE(toStudent(w, "Призывников"));
    EXPECT_EQ(frmMain->statusBar()->currentMessage(), UntouchedNewRecordText());
    EXPECT_EQ(a.value("select count(*) from MILBILL where STUDENT_ID = :S", {{"S", id}}).toInt(), before);
    ASSERT_TRUE(toStudent(w, "Должников"));
    frmMain->statusBar()->clearMessage();
    w->fdsMilBill->append();
    // A changed date makes the row count as touched, so leaving stores it and leaves the status
    // bar empty.
    w->fdsMilBill->fieldByName("DATE_").setValue(g_n.today.addDays(-1));
    ASSERT_TRUE(toStudent(w, "Призывников"));
    EXPECT_TRUE(frmMain->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(a.value("select count(*) from MILBILL where STUDENT_ID = :S", {{"S", id}}).toInt(), before + 1);
    // The stored row is deleted, so later tests find Должников without a certificate.
    a.db.execute("delete from MILBILL where STUDENT_ID = :S and DATE_ = :D", {{"S", id}, {"D", g_n.today.addDays(-1)}});
    closeModule(w);
}

TEST(Contingent, CertificateNeedsANumberAndADateAndPrintsItsVariables) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Должников"));
    w->aBill->Update();
    // Должников has no stored certificate, so printing is off.
    EXPECT_FALSE(w->aBill->isEnabled()) << "no certificate";
    w->fdsMilBill->append();
    w->aBill->Update();
    EXPECT_FALSE(w->aBill->isEnabled()) << "not posted";
    // The date is cleared before cancel so the appended row is discarded.
    w->fdsMilBill->fieldByName("DATE_").clear();
    w->fdsMilBill->cancel();
    ASSERT_TRUE(toStudent(w, "Призывников"));
    ASSERT_EQ(w->fdsMilBill->recordCount(), 1);
    w->aBill->Update();
    EXPECT_TRUE(w->aBill->isEnabled());
    EXPECT_TRUE(w->aBill->isVisible());
    const QString number = w->fdsMilBill->fieldByName("ID").asString();
    TfrxReport *r = dmCommonData->frxReport1;
    // A non-modal preview lets Execute return, so previewToPdf can find and export the open
    // preview.
    r->previewOptions()->setModal(false);
    w->aBill->Execute();
    EXPECT_EQ(r->variable("Студент"), QString::number(g_n.ids["Призывников"]));
    EXPECT_EQ(r->variable("Номер справки"), number);
    // The date variable holds the fixture's date in quotes, '05.10.2026', as a literal for the
    // report.
    EXPECT_EQ(r->variable("Дата справки"), "'05.10.2026'");
    const QString pdf = previewToPdf("certificate.pdf");
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Призывников")) << text.toStdString();
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    // Either the spelled-out form of the date or the numeric one counts as printed.
    EXPECT_TRUE(text.contains("5 октября 2026") || text.contains("05.10.2026")) << text.toStdString();
    closeModule(w);
}

TEST(Contingent, StudentCardPrintsThePhotoAndGroupListPrintsTheGroup) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Призывников"));
    TfrxReport *r = dmCommonData->frxReport1;
    r->previewOptions()->setModal(false);
    QAction *card = nullptr;
    for (QAction *i : w->miStudentReport->actions())
        if (i->text() == "Личная карточка студента")
            card = i;
    ASSERT_TRUE(card);
    card->trigger();
    EXPECT_EQ(r->variable("Студент"), QString::number(g_n.ids["Призывников"]));
    QString pdf = previewToPdf("card.pdf");
    ASSERT_FALSE(pdf.isEmpty());
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Призывников")) << text.toStdString();
    EXPECT_TRUE(text.contains(g_n.g1)) << text.toStdString();
    // pdfimages -list prints two header lines and then one line per image, so at least three lines
    // means the card holds at least one image.
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 3) << "the photo is in the card";
    // The group list of the group chosen in the group list.
    QAction *list = nullptr;
    for (QAction *i : w->miLists->actions())
        if (i->text() == "Список группы")
            list = i;
    ASSERT_TRUE(list);
    list->trigger();
    // The group variable is the chosen group, quoted as a literal.
    EXPECT_EQ(r->variable("Группа"), "'" + g_n.g1 + "'");
    pdf = previewToPdf("list.pdf");
    text = pdfText(pdf);
    for (const char *f : {"Двугруппов", "Должников", "Призывников"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(f))) << f;
    // Безэкзаменов belongs to g2 only, so it must not be on g1's list.
    EXPECT_FALSE(text.contains("Безэкзаменов"));
    closeModule(w);
}

namespace {

// Returns the first action whose Tag equals id, or null when the menu has none.
QAction *reportItem(QMenu *menu, int id) {
    for (QAction *i : menu->actions())
        if (Tag(i) == id)
            return i;
    return nullptr;
}

// The warnings a menu item shows (answered with OK), and whether it opened a preview.
struct Outcome {
    QStringList said;
    QString pdf;
};
// Message boxes are collected only while the item runs. The preview is exported afterwards, and an
// empty pdf means nothing was shown.
Outcome trigger(QAction *item, const QString &pdf, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    Outcome out;
    {
        Answers boxes(answer);
        item->trigger();
        out.said = boxes.seen;
    }
    out.pdf = previewToPdf(pdf);
    return out;
}

} // namespace

// The certificate of the menu "Студент" is the one chosen on the tab "Справки в военкомат": its
// number and date, never the template's samples; without a saved certificate the menu says what
// to choose and shows nothing.
TEST(Contingent, StudentMenuCertificateIsTheChosenOne) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    dmCommonData->frxReport1->previewOptions()->setModal(false);
    QAction *item = reportItem(w->miStudentReport, 41);
    ASSERT_TRUE(item) << "the certificate is filed in the menu \"Студент\"";
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Призывников"));
    ASSERT_EQ(w->fdsMilBill->recordCount(), 1);
    const QString number = w->fdsMilBill->fieldByName("ID").asString();
    // A certificate numbered 1 would be indistinguishable from the template's sample number in the
    // printed text.
    ASSERT_NE(number, "1") << "the sample's number would not tell";
    Outcome printed = trigger(item, "menu-certificate.pdf");
    EXPECT_TRUE(printed.said.isEmpty()) << printed.said.join("\n").toStdString();
    ASSERT_FALSE(printed.pdf.isEmpty()) << "a preview";
    const QString text = pdfText(printed.pdf).simplified();
    EXPECT_TRUE(text.contains("СПРАВКА № " + number)) << text.toStdString();
    EXPECT_TRUE(text.contains("от 05.10.2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("Призывников")) << text.toStdString();
    EXPECT_FALSE(text.contains("12.12.2026")) << "the sample date";
    // The student is named in the dative, and as a man or a woman, never "он (она)".
    EXPECT_TRUE(text.contains("Дана Призывникову Тесту Тестовичу,")) << text.toStdString();
    EXPECT_TRUE(text.contains("в том, что он действительно является студентом ")) << text.toStdString();
    EXPECT_FALSE(text.contains("(она)") || text.contains("(студенткой)")) << text.toStdString();
    {
        Admin a;
        const QVariantMap id{{"ID", g_n.ids["Призывников"]}};
        // "2" and "null" go straight into the SQL. The first sets the sex on the card; the second
        // leaves it empty, so only the patronymic "Тестовна" can make her a woman.
        for (const char *sex : {"2", "null"}) {
            // A woman by her card, or with no sex on the card, by her patronymic.
            a.exec(QString("update STUDENT set F = 'Призывникова', I = 'Анна', O = 'Тестовна', OK$IN_01 = %1 where ID = :ID")
                       .arg(sex),
                   id);
            printed = trigger(item, "menu-certificate-woman.pdf");
            const QString woman = pdfText(printed.pdf).simplified();
            EXPECT_TRUE(woman.contains("Дана Призывниковой Анне Тестовне,")) << sex << woman.toStdString();
            EXPECT_TRUE(woman.contains("в том, что она действительно является студенткой ")) << sex << woman.toStdString();
        }
        // The fixture's man is restored for later tests.
        a.exec("update STUDENT set F = 'Призывников', I = 'Тест', O = 'Тестович', OK$IN_01 = null where ID = :ID", id);
    }

    const QString choose = "Отчет «Справка в военкомат» не построен: выберите справку в военкомат на вкладке «Справки в военкомат».";
    // A student without a certificate.
    ASSERT_TRUE(toStudent(w, "Должников"));
    // The certificate stored by NewCertificateLeftUntouchedIsDroppedInSight was deleted there, so
    // Должников has none.
    ASSERT_TRUE(w->fdsMilBill->isEmpty());
    Outcome refused = trigger(item, "menu-none.pdf");
    EXPECT_EQ(refused.said, QStringList{choose});
    EXPECT_TRUE(refused.pdf.isEmpty()) << "nothing shown";
    // A certificate being written is not one yet.
    w->fdsMilBill->append();
    refused = trigger(item, "menu-new.pdf");
    ASSERT_EQ(refused.said.size(), 1);
    EXPECT_TRUE(refused.said[0].contains("сохраните справку в военкомат")) << refused.said[0].toStdString();
    EXPECT_TRUE(refused.pdf.isEmpty());
    // Cancelled, so Должников is left without a certificate for the card report below.
    w->fdsMilBill->cancel();
    // The student's own reports of the same menu need no certificate.
    QAction *card = nullptr;
    for (QAction *i : w->miStudentReport->actions())
        if (i->text() == "Личная карточка студента")
            card = i;
    ASSERT_TRUE(card);
    Outcome shown = trigger(card, "menu-card.pdf");
    EXPECT_TRUE(shown.said.isEmpty()) << shown.said.join("\n").toStdString();
    EXPECT_TRUE(pdfText(shown.pdf).contains("Должников"));
    closeModule(w);
}

// The reports of the menu "Группа" get the group and the window's debt date as their balance
// date; the marks sheet of the same menu is printed from the page "Ведомости" only.
TEST(Contingent, GroupMenuReportsGetTheGroupAndTheDebtDate) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    dmCommonData->frxReport1->previewOptions()->setModal(false);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    // Called directly with the date, to set the window's debt date without typing into the picker.
    w->DateTimePicker1Change(QDate(2026, 11, 30));
    QAction *balances = nullptr, *sheet = nullptr;
    for (QAction *i : w->miLists->actions()) {
        if (i->text() == "Баланс студентов группы")
            balances = i;
        if (i->text() == "Ведомость")
            sheet = i;
    }
    ASSERT_TRUE(balances && sheet);
    Outcome shown = trigger(balances, "balances.pdf");
    EXPECT_TRUE(shown.said.isEmpty()) << shown.said.join("\n").toStdString();
    // The balance date reaches the report as the debt date in quotes, not as today.
    EXPECT_EQ(dmCommonData->frxReport1->variable("Дата"), "'30.11.2026'");
    const QString text = pdfText(shown.pdf).simplified();
    EXPECT_TRUE(text.contains("Баланс студентов группы " + g_n.g1)) << text.toStdString();
    EXPECT_TRUE(text.contains("на 30.11.2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("Должников")) << text.toStdString();
    EXPECT_FALSE(text.contains("12.12.2026")) << "the sample date";
    // Still on the students page, where the marks sheet must refuse to print.
    ASSERT_EQ(w->PageControl2->currentWidget(), w->tsStudent);
    Outcome refused = trigger(sheet, "sheet.pdf");
    ASSERT_EQ(refused.said.size(), 1);
    EXPECT_TRUE(refused.said[0].contains("выберите ведомость на странице «Ведомости»")) << refused.said[0].toStdString();
    EXPECT_TRUE(refused.pdf.isEmpty());
    // The debt date goes back to today for the tests that follow.
    w->DateTimePicker1Change(g_n.today);
    closeModule(w);
}

// The account handout of the menu "Студент" is made with the student's own login and a new
// password (the account command, after a yes); a student without a login gets a warning and
// nothing is printed.
TEST(Contingent, StudentMenuHandoutHasTheStudentsLogin) {
    ADMIN_ONLY();
    using namespace kalmora::test;
    // Later windows use a directory of this kind. The guard below resets the settings.
    SetNetApiSettings(directorySettings(TDirectoryKind::ActiveDirectory));
    auto *w = openWindow();
    ASSERT_TRUE(w);
    QAction *item = reportItem(w->miStudentReport, kwAccounts::handoutStudent);
    ASSERT_TRUE(item) << "the handout is filed in the menu \"Студент\"";
    QStringList handouts;
    // Each handout is printed without a dialog to its own numbered file in the private folder, and
    // its path is recorded. The previous printer is returned so it can be put back.
    const THandoutPrinter previous = SetHandoutPrinter([&handouts](TfrxReport *report) {
        const QString path = QDir(privateDir()).filePath(QString("handout%1.pdf").arg(handouts.size()));
        report->printOptions()->setShowDialog(false);
        report->printOptions()->setPrintToFile(path);
        const bool ok = report->print();
        report->printOptions()->setPrintToFile(QString());
        handouts << path;
        return ok;
    });
    // The previous printer and the directory settings are put back on every way out, including a
    // failed ASSERT.
    const auto restore = qScopeGuard([&previous] {
        SetHandoutPrinter(previous);
        ResetNetApiSettings();
    });
    ASSERT_TRUE(toGroup(w, g_n.g2));
    ASSERT_TRUE(toStudent(w, "Безэкзаменов"));
    // The process id keeps the login apart from other runs sharing the directory.
    const QString login = QString("st_m%1").arg(QCoreApplication::applicationPid());
    w->fdsStudent->edit();
    w->fdsStudent->fieldByName("USER_NAME").setValue(login);
    w->fdsStudent->post();
    // No: nothing happens.
    Outcome asked = trigger(item, "handout-no.pdf", QMessageBox::No);
    ASSERT_EQ(asked.said.size(), 1);
    EXPECT_TRUE(asked.said[0].contains("учетная запись " + login)) << asked.said[0].toStdString();
    EXPECT_TRUE(handouts.isEmpty());
    // Yes: the account is made and its handout printed with the student's login.
    Outcome made = trigger(item, "handout-yes.pdf", QMessageBox::Yes);
    ASSERT_EQ(handouts.size(), 1) << made.said.join("\n").toStdString();
    const QString text = pdfText(handouts[0]);
    static const QRegularExpression loginLine("Логин:\\s*(\\S+)"), passwordLine("Пароль:\\s*(\\S+)");
    EXPECT_EQ(loginLine.match(text).captured(1), login) << text.toStdString();
    // The password line must hold exactly six letters or digits.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{6}$").match(passwordLine.match(text).captured(1)).hasMatch()) << text.toStdString();
    EXPECT_FALSE(text.contains("st_12345")) << "the sample login";
    // A yes must have made the account in the directory itself.
    EXPECT_FALSE(accountDn(TDirectoryKind::ActiveDirectory, login).isEmpty());
    // A student without a login.
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Отчисляемов"));
    ASSERT_TRUE(w->fdsStudent->fieldByName("USER_NAME").isNull());
    // With no login, a warning naming the report and the student is shown and answered Yes, and
    // still nothing is printed: the handout count stays at one.
    Outcome refused = trigger(item, "handout-none.pdf", QMessageBox::Yes);
    ASSERT_EQ(refused.said.size(), 1);
    EXPECT_TRUE(refused.said[0].startsWith("Отчет «Учетная запись студента» не построен: Отчисляемов Тест Тестович — логин не задан"))
        << refused.said[0].toStdString();
    EXPECT_EQ(handouts.size(), 1) << "nothing printed";
    EXPECT_TRUE(refused.pdf.isEmpty());
    closeModule(w);
}

TEST(Contingent, PhotoCommandsActOnTheCurrentStudent) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    ASSERT_TRUE(toStudent(w, "Призывников"));
    // The PHOTO cell shows "Фото" when the blob is present and nothing when it is null.
    EXPECT_EQ(w->fdsStudent->fieldByName("PHOTO").displayText(), "Фото");
    EXPECT_EQ(w->StudentName(), "Призывников Тест Тестович");
    w->SavePicture3->Update();
    EXPECT_TRUE(w->SavePicture3->isEnabled());
    QString caption;
    // The caption is checked right after trigger returns, so this queued call has to run inside
    // trigger while the photo window is up. It records the caption and closes the window.
    QTimer::singleShot(0, [&] {
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfrmFoto *>(tw); f && f->isVisible()) {
                caption = f->windowTitle();
                f->close();
            }
    });
    w->N12->trigger();
    EXPECT_EQ(caption, "Призывников Тест Тестович");
    ASSERT_TRUE(toStudent(w, "Должников"));
    EXPECT_EQ(w->fdsStudent->fieldByName("PHOTO").displayText(), "");
    w->SavePicture3->Update();
    EXPECT_FALSE(w->SavePicture3->isEnabled());
    closeModule(w);
}

TEST(Contingent, ColumnGroupsAreKeptInTheFieldsSection) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    auto col = [w](const char *f) { return w->DBGridStudents->Columns().ColumnByName(f); };
    // The demo grants every group to the administrator.
    EXPECT_TRUE(w->aPassport->Checked());
    EXPECT_TRUE(col("PASSPORT_NUMBER")->Visible());
    w->aPassport->Execute();
    EXPECT_FALSE(w->aPassport->Checked());
    EXPECT_FALSE(col("PASSPORT_NUMBER")->Visible());
    EXPECT_FALSE(col("PASSPORT_DATE")->Visible());
    EXPECT_TRUE(col("F")->Visible());
    // Payments are hidden at first, so this Execute shows them, and the BALANS column follows the
    // action's check.
    w->aPays->Execute();  // hidden at first: shown now
    EXPECT_TRUE(col("BALANS")->Visible() == w->aPays->Checked());
    closeModule(w);
    // Closing writes each group's state to the "Поля" section. Each read's default is the opposite
    // of what is expected, so only a stored value passes.
    TRegIniFile &ini = programSettings();
    EXPECT_FALSE(ini.ReadBool("Поля", "Паспорт", true));
    EXPECT_TRUE(ini.ReadBool("Поля", "Фотография", false));
    // The reopened window reads the stored state, so the passport group starts hidden.
    w = openWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->aPassport->Checked());
    EXPECT_FALSE(w->DBGridStudents->Columns().ColumnByName("PASSPORT_GRAND")->Visible());
    w->aPassport->Execute();
    EXPECT_TRUE(w->DBGridStudents->Columns().ColumnByName("PASSPORT_GRAND")->Visible());
    closeModule(w);
    // Switched on again before closing, so later windows and runs start with passports shown.
    EXPECT_TRUE(ini.ReadBool("Поля", "Паспорт", false));
}

TEST(Contingent, AccountsListMarksTheStudentsAndMakesAnAccount) {
    ADMIN_ONLY();
    using namespace kalmora::test;
    SetNetApiSettings(directorySettings(TDirectoryKind::ActiveDirectory));
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    // A login generated from the record book.
    ASSERT_TRUE(toStudent(w, "Должников"));
    const qint64 book = w->fdsStudent->fieldByName("RECORD_BOOK").asInt64();
    w->aGenName->Update();
    EXPECT_TRUE(w->aGenName->isEnabled());
    // The generated login is "st_" followed by the record book number.
    w->aGenName->Execute();
    EXPECT_EQ(w->fdsStudent->fieldByName("USER_NAME").asString(), QString("st_%1").arg(book));
    // A login of the directory on another student.
    ASSERT_TRUE(toStudent(w, "Призывников"));
    w->fdsStudent->edit();
    w->fdsStudent->fieldByName("USER_NAME").setValue("AD_USER_001");
    w->fdsStudent->post();
    // -1 until the directory's list has been fetched.
    EXPECT_EQ(w->fdsStudent->fieldByName("isUser").asInteger(), -1) << "no list yet";
    w->aGetAccounts->Execute();
    EXPECT_GT(w->ListBox1->count(), 500);
    ASSERT_TRUE(toStudent(w, "Призывников"));
    // After the fetch, a login on the list changes isUser from -1, to 8, while Должников, still
    // without an account, stays -1.
    EXPECT_EQ(w->fdsStudent->fieldByName("isUser").asInteger(), 8);
    ASSERT_TRUE(toStudent(w, "Должников"));
    EXPECT_EQ(w->fdsStudent->fieldByName("isUser").asInteger(), -1);
    Admin a;
    EXPECT_EQ(a.value("select count(*) from ADUSER where upper(LOGIN) = 'AD_USER_001'").toInt(), 1);
    // A new account for the generated login: made, the list fetched again, the handout printed.
    int printed = 0;
    // A printer that only counts: one handout expected, with nothing sent to paper.
    const THandoutPrinter previous = SetHandoutPrinter([&printed](TfrxReport *) { return ++printed > 0; });
    w->aNewAccount->Update();
    EXPECT_TRUE(w->aNewAccount->isEnabled());
    w->aNewAccount->Execute();
    SetHandoutPrinter(previous);
    EXPECT_EQ(printed, 1);
    EXPECT_FALSE(accountDn(TDirectoryKind::ActiveDirectory, QString("st_%1").arg(book)).isEmpty());
    ASSERT_TRUE(toStudent(w, "Должников"));
    // After the list is fetched again, the generated login has the same mark as the directory
    // login.
    EXPECT_EQ(w->fdsStudent->fieldByName("isUser").asInteger(), 8);
    closeModule(w);
    ResetNetApiSettings();
}

// ---- Roles -----------------------------------------------------------------------------------

TEST(RoleSECRETARY, DeanOfficeSeesItsFacultyOnly) {
    ROLE_ONLY("SECRETARY");
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // The user name "DEAN100_<pid>" gives faculty 100, which switches the "$Факультет" conditions
    // on.
    EXPECT_EQ(w->Faculty(), 100);
    EXPECT_TRUE(w->fdsStGroup->conditions().find("$Факультет")->enabled);
    EXPECT_TRUE(w->fdsStudent->conditions().find("$Факультет")->enabled);
    EXPECT_TRUE(toGroup(w, g_n.g1));
    EXPECT_FALSE(toGroup(w, "ЭК-231")) << "a group of faculty 200";
    EXPECT_TRUE(toGroup(w, "ИВТ-231"));
    // With group mode off, every listed student is checked against the prefixes of the other
    // faculties' groups.
    w->aTOC->Execute();
    w->fdsStudent->fetchAll();
    const int ci = w->fdsStudent->fieldByName("CODE").index();
    for (int r = 0; r < w->fdsStudent->recordCount(); ++r) {
        const QString code = w->fdsStudent->value(r, ci).toString();
        EXPECT_FALSE(code.startsWith("ЭК") || code.startsWith("ЮР") || code.startsWith("МН")) << code.toStdString();
    }
    // The marks sheets of the faculty's groups, their sub-groups included, and no others.
    w->PageControl2->setCurrentWidget(w->tsSheet);
    ASSERT_TRUE(w->fdsSheet->active());
    w->fdsSheet->fetchAll();
    const int ai = w->fdsSheet->fieldByName("AUDIENCE").index();
    QSet<QString> audiences;
    for (int r = 0; r < w->fdsSheet->recordCount(); ++r)
        audiences << w->fdsSheet->value(r, ai).toString();
    // Sub-groups written as "/1" and " №2" after the group's code count as the faculty's own.
    EXPECT_TRUE(audiences.contains("ИВТ-231") && audiences.contains("ИВТ-231/1") && audiences.contains("ИВТ-231 №2"))
        << QStringList(audiences.begin(), audiences.end()).join(", ").toStdString();
    for (const QString &a : audiences)
        EXPECT_FALSE(a.startsWith("ЭК") || a.startsWith("ЮР") || a.startsWith("МН")) << a.toStdString();
    // The registrar's grants: every column group, the certificate.
    for (TAction *a : w->ColumnActions)
        if (a != w->aPays && a != w->aAccounts) {
            EXPECT_TRUE(a->Checked()) << a->text().toStdString();
        }
    EXPECT_TRUE(w->aBill->isVisible());
    closeModule(w);
}

TEST(RoleOK_STUDENT, MilitaryDeskSeesTheStudentsOnTheRegister) {
    ROLE_ONLY("OK_STUDENT");
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // The name "KWC_OK_S_<pid>" reads as faculty 0, so no faculty condition applies.
    EXPECT_EQ(w->Faculty(), 0);
    EXPECT_TRUE(w->fdsStudent->conditions().find("Военкомат")->enabled);
    ASSERT_TRUE(toGroup(w, g_n.g1));
    EXPECT_TRUE(toStudent(w, "Призывников"));
    // Only students on the register pass "Военкомат", and Должников has OK$IN_16 of 0.
    EXPECT_FALSE(toStudent(w, "Должников"));
    // The group mode switched keeps the condition.
    w->aTOC->Execute();
    EXPECT_TRUE(w->fdsStudent->conditions().find("Военкомат")->enabled);
    EXPECT_TRUE(toStudent(w, "Призывников"));
    EXPECT_FALSE(toStudent(w, "Должников"));
    // Accounts are not this role's: group 12 hidden, the account command hidden.
    EXPECT_FALSE(w->aAccounts->Checked());
    EXPECT_FALSE(w->DBGridStudents->Columns().ColumnByName("USER_NAME")->Visible());
    EXPECT_FALSE(w->aNewAccount->isVisible());
    // Nor is the handout of the menu "Студент", which is made by the account command.
    QAction *handout = reportItem(w->miStudentReport, kwAccounts::handoutStudent);
    ASSERT_TRUE(handout) << "the catalogue lists it for every role";
    // Answered Yes, the refusal is still the only message, since the role has no accounts.
    Outcome refused = trigger(handout, "handout-role.pdf", QMessageBox::Yes);
    ASSERT_EQ(refused.said.size(), 1);
    EXPECT_TRUE(refused.said[0].contains("учетные записи этой роли не доступны")) << refused.said[0].toStdString();
    closeModule(w);
}

TEST(RoleKAFEDRA, DepartmentSeesOnlyItsColumnGroup) {
    ROLE_ONLY("KAFEDRA");
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // Of every column group, only aBith is checked.
    for (TAction *a : w->ColumnActions)
        EXPECT_EQ(a->Checked(), a == w->aBith) << a->text().toStdString();
    auto col = [w](const char *f) { return w->DBGridStudents->Columns().ColumnByName(f); };
    EXPECT_TRUE(col("BIRTHDAY")->Visible());
    EXPECT_FALSE(col("PASSPORT_NUMBER")->Visible());
    EXPECT_FALSE(col("PHOTO")->Visible());
    EXPECT_TRUE(col("F")->Visible());
    // The certificate action is hidden from the department.
    EXPECT_FALSE(w->aBill->isVisible());
    closeModule(w);
}
