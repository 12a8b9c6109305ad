// The applicants window (module 12, "Абитуриенты") opened from the main window's action on the
// run's demo database, with applicants of its own in groups of the admission year (C_Y) and of the
// year before: the listing rule, "Зачисленные", new applicants and new groups, applications,
// exams, colours. The same program runs connected as a user whose role is granted the applicants
// window but not the student window (see CMakeLists.txt).
#include "AbiturientUnit.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwChildForm.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "studentmodules.h"
#include "tag.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Set by Env::SetUp and deleted in Env::TearDown; every test reaches the window through this main
// window's module actions, and QPointer goes null if the main window is destroyed elsewhere.
QPointer<TfrmMain> g_main;

// "ADMISSIONS": a user whose role has the applicants window (module 12) and not the student window.
QString role() { return qEnvironmentVariable("KALMORA_ABITURIENT_ROLE"); }

// Filled once, before any test, by Env::fixture and createRoleUser; every test reads it, and
// rowsOf treats gA, gB, gC and gOld as the only groups of this program.
struct Names {
    int year = 0;                  // the admission year (C_Y)
    QString spec;                  // a speciality of its own
    QString gA, gB, gC, gOld;      // groups of the admission year (gC without anybody) and of the year before
    // These stay empty unless the run has a role; TearDown reads an empty user as "nothing to
    // drop".
    QString user, password, sqlRole;
    // Keys are the Applicant::f surnames; values come from GEN_PERSON_ID in fixture, so tests can
    // check by ID what the window wrote.
    QMap<QString, int> ids;        // surname → ID
} g_n;

// Opens one administrator connection on first use and keeps it for the whole process, never
// closing it. It stays separate from dmCommonData's connection, which may belong to the role user,
// so setup, checks and teardown do not depend on that user's rights. Its lc_ctype matches the
// alias that SetUp saves.
TpFIBDatabase &admin() {
    static TpFIBDatabase *db = [] {
        const kalmora::test::Credentials c = kalmora::test::sysdba();
        auto *d = new TpFIBDatabase;
        d->setDatabaseName(kalmora::test::database());
        d->setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        d->open();
        return d;
    }();
    return *db;
}
// Returns the first value of a query run on the administrator connection. Tests use it to read
// back what the window's datasets posted.
QVariant value(const QString &sql, const QVariantMap &params = {}) { return admin().queryValue(sql, params); }

// One fixture applicant. The defaults are enrolled, no payment, budget place, not marked for
// expulsion, and fluorography 30 days ago. The field f is the surname, which is also the key in
// g_n.ids.
struct Applicant {
    const char *f;
    const char *group;   // "A", "B" or "OLD"
    const char *group2;  // nullptr or "A"
    bool enrolled = true;
    // Only a nonzero value makes fixture insert a PAY row with this AMOUNT; the two debtors get
    // negative amounts.
    double balance = 0;
    bool budget = true;
    bool drop = false;
    // FLUORO is written as today minus this many days; Должнов's 800 is the overdue case that the
    // colour test expects in red.
    int fluoroDaysAgo = 30;
};

// Each row sets up one rule. Прошлогоднев is only in last year's group and must not be listed.
// Двухгруппов moves to A as a second group and is listed once, under A. Незачисленов is hidden by
// "Зачисленные". Передумавшев gets two applications. Зачисленов gets exams. Должнов combines debt,
// contract, expulsion mark and old fluorography for the red font.
const Applicant kApplicants[] = {
    {.f = "Прошлогоднев", .group = "OLD", .group2 = nullptr},
    {.f = "Двухгруппов", .group = "OLD", .group2 = "A"},
    {.f = "Зачисленов", .group = "A", .group2 = nullptr},
    {.f = "Незачисленов", .group = "A", .group2 = nullptr, .enrolled = false, .balance = -500},
    {.f = "Передумавшев", .group = "B", .group2 = nullptr},
    {.f = "Должнов", .group = "B", .group2 = nullptr, .balance = -1500, .budget = false, .drop = true,
     .fluoroDaysAgo = 800},
};

// A null key gives a null string. "A" and "B" map to their groups, and any other key, not only
// "OLD", maps to gOld.
QString groupOf(const char *key) {
    if (!key)
        return {};
    const QString k = QString::fromLatin1(key);
    return k == "A" ? g_n.gA : k == "B" ? g_n.gB : g_n.gOld;
}

// Builds a role named after the process id, so concurrent runs do not collide. It copies
// SECRETARY's database privileges and adds ROLE_INTERFACE rows for the applicants window and four
// of its items. It then creates a user of that role, whose name and random password go to g_n for
// SetUp and TearDown.
void createRoleUser() {
    TpFIBDatabase &a = admin();
    const qint64 pid = QCoreApplication::applicationPid();
    // A role of the admissions office: the secretaries' rights on the database, but in the
    // program only the applicants window with some of its commands.
    g_n.sqlRole = QString("KWA_ROLE_%1").arg(pid);
    a.execute(QString("create role %1").arg(g_n.sqlRole));
    // The query packs all of SECRETARY's privileges into one string: entries are joined by ';' and
    // fields by '|' as privilege, object, field (empty when none) and object type. For example,
    // "U|STUDENT|F|0" becomes grant update ("F") on "STUDENT" to KWA_ROLE_<pid>.
    const QString rights =
        value("select list(trim(RDB$PRIVILEGE) || '|' || trim(RDB$RELATION_NAME) || '|' || coalesce(trim(RDB$FIELD_NAME), '') "
              "|| '|' || RDB$OBJECT_TYPE, ';') from RDB$USER_PRIVILEGES where RDB$USER = 'SECRETARY' and RDB$USER_TYPE = 13")
            .toString();
    QStringList grants;
    for (const QString &right : rights.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = right.split('|');
        // An entry that does not split into exactly four parts is skipped, so no grant is built
        // from a partial entry.
        if (parts.size() != 4)
            continue;
        const QString &p = parts[0], &obj = parts[1], &field = parts[2];
        const int type = parts[3].toInt();
        static const QMap<QString, QString> table{{"S", "select"}, {"I", "insert"}, {"U", "update"}, {"D", "delete"},
                                                  {"R", "references"}};
        // Object types 0 and 1 with a letter from the table give table or column grants. Type 5
        // with X gives procedure grants, type 15 with X function grants, and type 14 with G
        // sequence usage. Any other combination is dropped.
        if ((type == 0 || type == 1) && table.contains(p))
            grants << QString("grant %1%2 on \"%3\" to %4")
                          .arg(table[p], field.isEmpty() ? QString() : QString(" (\"%1\")").arg(field), obj, g_n.sqlRole);
        else if (type == 5 && p == "X")
            grants << QString("grant execute on procedure \"%1\" to %2").arg(obj, g_n.sqlRole);
        else if (type == 15 && p == "X")
            grants << QString("grant execute on function \"%1\" to %2").arg(obj, g_n.sqlRole);
        else if (type == 14 && p == "G")
            grants << QString("grant usage on sequence \"%1\" to %2").arg(obj, g_n.sqlRole);
    }
    // Source rows that differ only in columns the query does not select yield identical
    // statements; each statement is then executed once.
    grants.removeDuplicates();
    for (const QString &g : grants)
        a.execute(g);
    // The row with a null ITEM_TAG grants window 12 itself. Items 1, 4 and 12 are the column
    // groups, and 43 is the new-account command that the role test expects visible; 41 is left
    // out, so the certificate stays hidden.
    a.execute(QString("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG) values ('%1', 12, null)").arg(g_n.sqlRole));
    for (int item : {1, 4, 12, 43})
        a.execute(QString("insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG) values ('%1', 12, %2)")
                      .arg(g_n.sqlRole)
                      .arg(item));
    // Characters 5 to 7 of the name make it a user of faculty 100, which this window does not restrict.
    g_n.user = QString("ABIT100_%1").arg(pid);
    // QUuid::Id128 gives 32 hex digits without braces or dashes, and the first 20 become the
    // password.
    g_n.password = QUuid::createUuid().toString(QUuid::Id128).left(20);
    // "create or alter" resets a user left over with the same process id instead of failing.
    a.execute(QString("create or alter user %1 password '%2'").arg(g_n.user, g_n.password));
    a.execute(QString("grant %1 to %2").arg(g_n.sqlRole, g_n.user));
}

// Registered as a gtest global environment: SetUp runs once before the first test and TearDown
// once after the last.
class Env : public ::testing::Environment {
public:
    void SetUp() override {
        // The fixture runs first, on the administrator connection, so its groups and applicants
        // exist before the data module connects and the window's datasets open.
        fixture();
        QStringList params{"lc_ctype=WIN1251"};
        const kalmora::test::Credentials c = kalmora::test::sysdba();
        // KALMORA_ABITURIENT_ROLE picks the mode: empty connects as the administrator, any value
        // creates and uses the role user.
        if (role().isEmpty()) {
            params << "user_name=" + c.user;
            // The alias carries a user name but no password; the Firebird client's ISC_USER and
            // ISC_PASSWORD environment variables supply the credentials.
            qputenv("ISC_USER", c.user.toUtf8());
            qputenv("ISC_PASSWORD", c.password.toUtf8());
        } else {
            createRoleUser();
            params << "user_name=" + g_n.user << "sql_role_name=" + g_n.sqlRole;
            qputenv("ISC_USER", g_n.user.toUtf8());
            qputenv("ISC_PASSWORD", g_n.password.toUtf8());
        }
        // The alias name KWABITUR is the one the data module below is created with.
        FIBAliasStore::save("KWABITUR", TFIBAlias{kalmora::test::database(), params});
        InitializeUnits();
        InstallKwDBGridEhCenter();
        QStringList boxes;
        // While connecting, every message box is answered Ok and its text kept, so a failed
        // connection reports its reason in the assertion instead of waiting for a click.
        setMessageHook([&boxes](const TMessageInfo &i) {
            boxes << i.text;
            return QMessageBox::Ok;
        });
        new TdmCommonData({"KWABITUR"});
        // This replaces the hook before boxes, which the previous lambda holds by reference, goes
        // out of scope.
        setMessageHook(kalmora::test::answerUnattended);
        ASSERT_TRUE(dmCommonData->Connected()) << boxes.join("\n").toStdString();
        // Report components are set up only when the data module has none, so they are not created
        // twice.
        if (!dmCommonData->frxReport1)
            SetupReportComponents(*dmCommonData);
        g_main = new TfrmMain(dmCommonData, QStringList{"/silent"});
        g_main->show();
        g_main->showNormal();
        g_main->resize(1600, 1000);
        RegisterStudentModules();
    }
    // The main window goes first, before the role objects are dropped. The user, its
    // ROLE_INTERFACE rows and the role are removed only when a role run created them. The
    // fixture's speciality, groups and applicants remain in the database.
    void TearDown() override {
        delete g_main;
        if (!g_n.user.isEmpty()) {
            admin().execute(QString("drop user %1").arg(g_n.user));
            admin().execute(QString("delete from ROLE_INTERFACE where ROLE_NAME = '%1'").arg(g_n.sqlRole));
            admin().execute(QString("drop role %1").arg(g_n.sqlRole));
        }
    }

    // Reads the admission year as C_Y's current value (gen_id with step 0 does not advance it). It
    // then inserts a free speciality, four groups, the applicants with their payments, two
    // applications and two exams.
    static void fixture() {
        g_n.year = value("select gen_id(C_Y, 0) from rdb$database").toInt();
        ASSERT_GT(g_n.year, 2000);
        // A speciality of its own, free in this database (other programs of the run make theirs).
        for (int i = 0; g_n.spec.isEmpty() && i < 1024; ++i) {
            // The code is Cyrillic А followed by the letters at offsets i / 32 and i % 32 from А.
            // For example, i = 0 gives ААА and i = 33 gives АББ; i runs up to 1023, which gives
            // offset 31 for both.
            const QString code = QString("А") + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
            if (value("select count(*) from DIC$SPEC where SHORT_NAME = :V", {{"V", code}}).toInt() == 0 &&
                value("select count(*) from STUDENT_GROUP where SPEC = :V", {{"V", code}}).toInt() == 0) {
                try {
                    // SPEC_ID is max + 1 computed inside the insert. A program inserting at the
                    // same moment can make this insert throw, and then the loop tries the next
                    // code.
                    admin().execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, UNIT_ID) values "
                                    "((select coalesce(max(SPEC_ID), 0) + 1 from DIC$SPEC), 'Приемная специальность', :S, 100)",
                                    {{"S", code}});
                    // Set only after a successful insert; a non-empty spec ends the loop.
                    g_n.spec = code;
                } catch (const std::exception &) {
                    // Taken by another program at the same moment: the next one.
                }
            }
        }
        ASSERT_FALSE(g_n.spec.isEmpty());
        // Each group code is the speciality, a dash, the year modulo 100 and a suffix, with the
        // space removed. With spec ААА and yy = 31 this gives ААА-311, ААА-312, ААА-313 and, for
        // the year before, ААА-301.
        const int yy = g_n.year % 100;
        g_n.gA = QString("%1-%2 1").arg(g_n.spec).arg(yy).remove(' ');
        g_n.gB = QString("%1-%2 2").arg(g_n.spec).arg(yy).remove(' ');
        g_n.gC = QString("%1-%2 3").arg(g_n.spec).arg(yy).remove(' ');
        g_n.gOld = QString("%1-%2 1").arg(g_n.spec).arg(yy - 1).remove(' ');
        // Only gOld starts in the year before; the other three start in the admission year. gC
        // gets no applicant at all.
        for (const auto &[code, year] : {std::pair{g_n.gA, g_n.year}, std::pair{g_n.gB, g_n.year},
                                         std::pair{g_n.gC, g_n.year}, std::pair{g_n.gOld, g_n.year - 1}})
            admin().execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) "
                            "values (:C, :S, 'О', :Y, '_', ' ')",
                            {{"C", code}, {"S", g_n.spec}, {"Y", year}});
        const QDate today = QDate::currentDate();
        for (const Applicant &s : kApplicants) {
            // The generator is advanced once per applicant, and the same ID is used for the PAY
            // row and g_n.ids.
            const QVariant id = value("select gen_id(GEN_PERSON_ID, 1) from rdb$database");
            // INFOCHECK holds the enrolled flag, BUGET the budget flag and DROP_CANDIDAT the
            // expulsion mark. GROUP_CODE2 stays null unless group2 is set.
            admin().execute("insert into STUDENT (ID, GROUP_CODE, GROUP_CODE2, F, I, O, INFOCHECK, BUGET, DROP_CANDIDAT, FLUORO) "
                            "values (:ID, :G, :G2, :F, 'Тест', 'Тестович', :IC, :B, :D, :FL)",
                            {{"ID", id},
                             {"G", groupOf(s.group)},
                             {"G2", s.group2 ? QVariant(groupOf(s.group2)) : QVariant()},
                             {"F", QString::fromUtf8(s.f)},
                             {"IC", int(s.enrolled)},
                             {"B", int(s.budget)},
                             {"D", int(s.drop)},
                             {"FL", today.addDays(-s.fluoroDaysAgo)}});
            g_n.ids[QString::fromUtf8(s.f)] = id.toInt();
            // The payment is dated 60 days ago, runs to 30 days ago and is marked handed. Its
            // negative amount is the debt that the colour test relies on for Должнов.
            if (s.balance != 0)
                admin().execute("insert into PAY (STUDENT_ID, PAY_DATE, AMOUNT, TO_DATE, DOC, HANDED) "
                                "values (:S, :P, :A, :T, 'тест', 1)",
                                {{"S", id}, {"P", QDateTime(today.addDays(-60), QTime(10, 0))}, {"A", s.balance},
                                 {"T", today.addDays(-30)}});
        }
        // Two applications of one applicant, the second withdrawn; exams of another.
        const int changed = g_n.ids["Передумавшев"];
        // Priority 1 to B is active with consent. It is the application the ranking list of B
        // counts.
        admin().execute("insert into AG (STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE) values (:S, :G, 1, 1, 0, 1, 0)",
                        {{"S", changed}, {"G", g_n.gB}});
        // Priority 2 to A is withdrawn, with QUOTE 2. The applications grid must still list it and
        // show "целевая", and A's ranking list must leave it out.
        admin().execute("insert into AG (STUDENT_ID, GROUP_CODE, N, BUGET, CANCEL, CONSENT, QUOTE) values (:S, :G, 2, 0, 1, 0, 2)",
                        {{"S", changed}, {"G", g_n.gA}});
        // Subjects 1 and 2 score 61 and 62, so Зачисленов's SCORE is 123 before the exams test
        // adds or removes any.
        for (int subject : {1, 2})
            admin().execute("insert into EGE (STUDENT_ID, SUBJECT_ID, SCORE, STAMP, INSIDE) values (:S, :J, :C, :D, 0)",
                            {{"S", g_n.ids["Зачисленов"]}, {"J", subject}, {"C", 60 + subject}, {"D", QDate(g_n.year, 6, 10)}});
    }
};
// Registering at static initialisation hands the environment to gtest before main runs the tests.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// While in scope, every message box is answered with b and its text is recorded in seen. The
// destructor puts the previous hook back, even when an assertion leaves the test early.
struct Answers {
    QStringList seen;
    TMessageHook previous;
    explicit Answers(QMessageBox::StandardButton b) {
        previous = setMessageHook([this, b](const TMessageInfo &i) {
            seen << i.text;
            return b;
        });
    }
    ~Answers() { setMessageHook(previous); }
};

// Runs module action 12 with every box answered Ok and expects none to appear. It returns the
// module's instance cast to TfrmAbiturient, or null when the action is missing or the instance is
// of another class.
TfrmAbiturient *openWindow() {
    TAction *a = g_main->moduleAction(12);
    EXPECT_TRUE(a);
    if (!a)
        return nullptr;
    {
        Answers boxes(QMessageBox::Ok);
        a->Execute();
        // Events queued while the window opens are handled before the messages are checked.
        QApplication::processEvents();
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
    }
    return qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
}

// Closes the MDI subwindow around the form, or the form itself when it has none, and returns
// whether the close was accepted.
bool closeWindow(QWidget *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    const bool closed = sub ? sub->close() : w->close();
    // Delivers pending deleteLater calls, so the window is gone before the next test opens a new
    // one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return closed;
}

// With visibleOnly false, hidden tabs are listed too. This is how the first test sees that the
// second "Доп. заявления" still exists but stays hidden.
QStringList tabTexts(QTabWidget *t, bool visibleOnly) {
    QStringList out;
    for (int i = 0; i < t->count(); ++i)
        if (!visibleOnly || t->isTabVisible(i))
            out << t->tabText(i);
    return out;
}

// Rows of the applicants with this surname, as (CODE, row): in the groups of this program (other
// programs of the run make applicants of the same names), or in any group.
QList<QPair<QString, int>> rowsOf(TfrmAbiturient *w, const char *f, bool anyGroup = false) {
    QList<QPair<QString, int>> out;
    TpFIBDataSet *ds = w->fdsStudent;
    // Fetching every record first makes recordCount cover the whole result set, not only the rows
    // fetched so far.
    ds->fetchAll();
    const int fi = ds->fieldByName("F").index(), ci = ds->fieldByName("CODE").index();
    const QSet<QString> ours{g_n.gA, g_n.gB, g_n.gC, g_n.gOld};
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->value(r, fi).toString() == QString::fromUtf8(f) && (anyGroup || ours.contains(ds->value(r, ci).toString())))
            out << qMakePair(ds->value(r, ci).toString(), r);
    return out;
}

// Makes the first matching row current, which drives the detail datasets; returns false when no
// row has that surname.
bool toApplicant(TfrmAbiturient *w, const char *f) {
    const auto rows = rowsOf(w, f);
    if (rows.isEmpty())
        return false;
    w->fdsStudent->setCurrentRow(rows.first().second);
    return true;
}

void setCondition(TpFIBDataSet *ds, const char *name, bool on) {
    TFIBCondition *c = ds->conditions().find(QString::fromUtf8(name));
    ASSERT_TRUE(c) << name;
    c->enabled = on;
    // Re-runs the dataset with the changed condition, so rowsOf sees the new result.
    ds->applyConditions(true);
}

// The text of the report that the item `name` of a menu shows in its preview, exported to PDF and
// read back by pdftotext; the preview is closed.
QString reportText(QMenu *menu, const QString &name) {
    // With a non-modal preview, triggering the item returns while the preview stays open and can
    // be found among the top-level widgets.
    dmCommonData->frxReport1->previewOptions()->setModal(false);
    QAction *item = nullptr;
    // If several items have the name, the last one is used. The strings "no report …" and "no
    // preview" are returned as text, and the tests compare against them.
    for (QAction *i : menu->actions())
        if (i->text() == name)
            item = i;
    if (!item)
        return "no report " + name;
    item->trigger();
    QApplication::processEvents();
    TfrxPreviewForm *preview = nullptr;
    // When several previews are visible, the last one in the list is used.
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    if (!preview)
        return "no preview";
    const QString pdf = QDir(kalmora::test::privateDir()).filePath("report.pdf");
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QApplication::processEvents();
    QProcess text;
    // pdftotext writes to standard output when given "-". The call waits up to 60 seconds, and if
    // it has not finished the text read may be empty or partial.
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Each test runs in only one of the two modes. GTEST_SKIP ends the test body when the run has a
// role.
#define ADMIN_ONLY() \
    if (!role().isEmpty()) GTEST_SKIP() << "run as the administrator"
// name must be a string literal, because it is joined to the message by literal concatenation.
#define ROLE_ONLY(name) \
    if (role() != name) GTEST_SKIP() << "run as a user of the role " name

} // namespace

// ---- The window ------------------------------------------------------------------------------

TEST(Abiturient, OpenedByItsActionAsTheStudentWindowOfTheAdmissionYear) {
    // Run only as the administrator: the role user lacks the student window and some column
    // groups.
    ADMIN_ONLY();
    TAction *a = g_main->moduleAction(12);
    ASSERT_TRUE(a);
    EXPECT_EQ(ModuleWindowClassName(12), "TfrmAbiturient");
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // The returned window is the one the global frmAbiturient pointer holds.
    EXPECT_EQ(w, frmAbiturient.data());
    EXPECT_EQ(w->windowTitle(), "Абитуриенты");
    // The action stays checked while its window is open and is unchecked after closing, as checked
    // at the end.
    EXPECT_TRUE(a->Checked());
    // Pages: the applicants only, the marks sheets not shown.
    EXPECT_EQ(tabTexts(w->PageControl2, true), QStringList{"Абитуриенты"});
    // Row detail: the applications first and shown, no progress, the student window's hidden
    // applications tab still hidden.
    EXPECT_EQ(tabTexts(w->PageControl1, false),
              QStringList({"Доп. заявления", "Успеваемость", "Результаты ЕГЭ", "Доп. заявления", "Состав семьи",
                           "Образование", "Иностранные языки", "Справки в военкомат", "Учетные записи"}));
    // Of the two "Доп. заявления" tabs, only the first is visible. The progress tab "Успеваемость"
    // is hidden along with the second one.
    EXPECT_EQ(tabTexts(w->PageControl1, true),
              QStringList({"Доп. заявления", "Результаты ЕГЭ", "Состав семьи", "Образование", "Иностранные языки",
                           "Справки в военкомат", "Учетные записи"}));
    // The applications tab is current when the window opens, and its grid is bound to fdsAG.
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsApplications);
    EXPECT_EQ(w->DBGridEh2->DataSet(), w->fdsAG);
    EXPECT_EQ(w->DBGridStudents->RowDetailPanel().Height, 240);
    EXPECT_TRUE(w->DBGridStudents->AllowInsert);
    EXPECT_TRUE(w->DBGridStudents->AllowEdit);
    // The columns, in order; F, I and O editable, the consent shown, the fluorography hidden.
    QStringList fields;
    for (TColumnEh *c : w->DBGridStudents->Columns().toList())
        fields << c->FieldName();
    EXPECT_EQ(fields, QStringList({"ID", "CODE", "F", "GIRL_F", "I", "O", "INFOCHECK", "OK$IN_01", "OK$IN_02", "BIRTHDAY",
                                   "BIRTH_PLACE", "PHOTO", "OK$IN_10", "OK$IN_16", "COMMISSARIAT", "OK$IN_30", "REG_ZIP",
                                   "REG_ADRESS", "REG_DATE", "REEL_ZIP", "REEL_ADRESS", "PHONE_HOME", "PHONE_CELL",
                                   "PASSPORT_NUMBER", "PASSPORT_GRAND", "PASSPORT_DATE", "RECORD_BOOK", "INN", "PENS_ID",
                                   "DROP_CANDIDAT", "BALANS", "DECLARATION_ID", "DECLARATION_DATE", "isUser", "USER_NAME",
                                   "FLUORO", "FLDAYS", "SCORE", "BUGET", "QUOTE", "CONSENT"}));
    auto col = [w](const char *f) { return w->DBGridStudents->Columns().ColumnByName(f); };
    for (const char *f : {"F", "I", "O"})
        EXPECT_FALSE(col(f)->ReadOnly()) << f;
    EXPECT_TRUE(col("GIRL_F")->ReadOnly());
    EXPECT_TRUE(col("CONSENT")->Visible());
    EXPECT_EQ(col("CONSENT")->TitleCaption(), "CONSENT");
    EXPECT_FALSE(col("FLUORO")->Visible());
    EXPECT_FALSE(col("FLDAYS")->Visible());
    EXPECT_EQ(col("FLDAYS")->TitleCaption(), "Дней до флюорограммы");
    // The first three columns in the list above, ID, CODE and F, stay frozen.
    EXPECT_EQ(w->DBGridStudents->FrozenCols(), 3);
    // The quota kinds in both grids.
    for (TColumnEh *q : {col("QUOTE"), w->DBGridEh2->Columns().ColumnByName("QUOTE")}) {
        // PickList and KeyList line up by position: key 0 shows blank, 1 "особая" and 2 "целевая".
        EXPECT_EQ(q->PickList(), QStringList({"", "особая", "целевая"}));
        EXPECT_EQ(q->KeyList(), QStringList({"0", "1", "2"}));
    }
    QStringList appFields;
    for (TColumnEh *c : w->DBGridEh2->Columns().toList())
        appFields << c->FieldName();
    EXPECT_EQ(appFields, QStringList({"GROUP_CODE", "N", "BUGET", "CANCEL", "CONSENT", "QUOTE"}));
    QStringList egeFields;
    for (TColumnEh *c : w->DBGridEGE->Columns().toList())
        egeFields << c->FieldName();
    EXPECT_EQ(egeFields, QStringList({"SubjectName", "SCORE", "STAMP", "INSIDE"}));
    // Conditions: these only, both on.
    QStringList conditions;
    for (const TFIBCondition &c : w->fdsStudent->conditions())
        conditions << c.name + (c.enabled ? "+" : "-");
    EXPECT_EQ(conditions, QStringList({"Абитуриенты+", "Зачисленные+"}));
    conditions.clear();
    for (const TFIBCondition &c : w->fdsStGroup->conditions())
        conditions << c.name + (c.enabled ? "+" : "-");
    EXPECT_EQ(conditions, QStringList({"Абитуриенты+", "Актуальные+"}));
    // With autoCommit on every dataset, each post is visible at once to value() on the separate
    // administrator connection.
    for (TpFIBDataSet *ds : {w->fdsStudent, w->fdsStGroup, w->fdsEGE, w->fdsAG})
        EXPECT_TRUE(ds->autoCommit()) << ds->objectName().toStdString();
    // The group dataset must accept edits, because the new-group test appends and renames groups
    // through it.
    EXPECT_FALSE(w->fdsStGroup->readOnly());
    EXPECT_TRUE(closeWindow(w));
    // Closing the window unchecks its action.
    EXPECT_FALSE(a->Checked());
}

TEST(Abiturient, ListsTheApplicantsOfTheAdmissionYearUnderEachGroupOfThatYear) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // The groups of the admission year with students; not those of the year before.
    EXPECT_TRUE(w->fdsStGroup->locate("CODE", g_n.gA));
    // B is listed because its only applicants are Передумавшев and Должнов, who both start in the
    // admission year.
    EXPECT_TRUE(w->fdsStGroup->locate("CODE", g_n.gB));
    // gOld started in the year before, so it is left out even though it has students.
    EXPECT_FALSE(w->fdsStGroup->locate("CODE", g_n.gOld));
    // "Актуальные" is on, and gC has no applicant.
    EXPECT_FALSE(w->fdsStGroup->locate("CODE", g_n.gC)) << "no student: not current";
    // The student of last year's group is no applicant; the one whose second group starts this
    // year is one, listed under that group only.
    EXPECT_TRUE(rowsOf(w, "Прошлогоднев").isEmpty());
    // Двухгруппов's first group is gOld and second is gA; they appear once, with CODE gA.
    const auto two = rowsOf(w, "Двухгруппов");
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two[0].first, g_n.gA);
    // Every applicant of every group at once, whatever group the list stands on.
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", g_n.gB));
    // The applicant list does not follow the current group: with B current, the applicants of A
    // are still there.
    EXPECT_EQ(rowsOf(w, "Зачисленов").size(), 1);
    EXPECT_EQ(rowsOf(w, "Передумавшев").size(), 1);
    // Hiding the group list changes nothing either.
    const int before = w->fdsStudent->recordCount();
    // aTOC toggles group mode; running it twice brings the window back to its opening state.
    w->aTOC->Execute();
    EXPECT_FALSE(w->GroupMode());
    w->fdsStudent->fetchAll();
    EXPECT_EQ(w->fdsStudent->recordCount(), before);
    w->aTOC->Execute();
    EXPECT_TRUE(w->GroupMode());
    // The demo's applicant whose second group starts this year.
    const auto demo = rowsOf(w, "Вторушин", true);
    // anyGroup is needed here because the demo applicant's group is not one of this program's.
    ASSERT_EQ(demo.size(), 1);
    EXPECT_EQ(demo[0].first, "ЭК-261");
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, EnrolledConditionHidesAndShowsTheApplicantsNotEnrolled) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->fdsStudent->conditions().find("Зачисленные")->enabled);
    EXPECT_TRUE(rowsOf(w, "Незачисленов").isEmpty());
    EXPECT_EQ(rowsOf(w, "Зачисленов").size(), 1);
    // With the condition off, the not-enrolled applicant appears and the enrolled one stays.
    setCondition(w->fdsStudent, "Зачисленные", false);
    EXPECT_EQ(rowsOf(w, "Незачисленов").size(), 1);
    EXPECT_EQ(rowsOf(w, "Зачисленов").size(), 1);
    // The admission-year rule applies apart from "Зачисленные", so last year's student stays out.
    EXPECT_TRUE(rowsOf(w, "Прошлогоднев").isEmpty()) << "still of the admission year only";
    setCondition(w->fdsStudent, "Зачисленные", true);
    EXPECT_TRUE(rowsOf(w, "Незачисленов").isEmpty());
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, NewApplicantTakesTheGroupOfTheGroupListAndIsRefusedWithoutOne) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    TpFIBDataSet *ds = w->fdsStudent;
    // The group list stands on B; the applicant is inserted in the grid itself.
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", g_n.gB));
    // Appending fills GROUP_CODE from the current group and sets INFOCHECK to 1 before any field
    // is typed.
    ds->append();
    EXPECT_EQ(w->NewApplicantGroup(), g_n.gB);
    EXPECT_EQ(ds->fieldByName("GROUP_CODE").asString(), g_n.gB);
    EXPECT_EQ(ds->fieldByName("INFOCHECK").asInteger(), 1);
    ds->fieldByName("F").setValue("Новоприбывшев");
    ds->fieldByName("I").setValue("Олег");
    ds->fieldByName("QUOTE").setValue(2);
    ds->post();
    // The ID is known only after the post.
    const int id = ds->fieldByName("ID").asInteger();
    EXPECT_GT(id, 0);
    // CODE shows the group that the new row was posted with.
    EXPECT_EQ(ds->fieldByName("CODE").asString(), g_n.gB);
    EXPECT_EQ(value("select GROUP_CODE from STUDENT where ID = :I", {{"I", id}}).toString(), g_n.gB);
    EXPECT_EQ(value("select QUOTE from STUDENT where ID = :I", {{"I", id}}).toInt(), 2);
    // Editing a name writes that column.
    ds->edit();
    ds->fieldByName("O").setValue("Петрович");
    ds->post();
    EXPECT_EQ(value("select O from STUDENT where ID = :I", {{"I", id}}).toString(), "Петрович");
    // With autoCommit on, deleting the row also removes it from the database, so the run leaves no
    // trace of it.
    ds->deleteRecord();
    EXPECT_EQ(value("select count(*) from STUDENT where ID = :I", {{"I", id}}).toInt(), 0);

    // With an empty group list the new applicant has no group and is not posted.
    w->fdsStGroup->setFilterPredicate([](TpFIBDataSet &) { return false; });
    // The predicate rejects every group, so the group list is empty and the append has no group to
    // take.
    w->fdsStGroup->setFiltered(true);
    ASSERT_TRUE(w->fdsStGroup->isEmpty());
    ds->append();
    EXPECT_TRUE(ds->fieldByName("GROUP_CODE").isNull());
    ds->fieldByName("F").setValue("Безгруппов");
    // The failed post leaves the dataset in Insert, so cancel is needed before anything else.
    EXPECT_ANY_THROW(ds->post());
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Insert);
    ds->cancel();
    EXPECT_EQ(value("select count(*) from STUDENT where F = 'Безгруппов'").toInt(), 0);
    // The filter is switched off first, and the empty predicate is set after it.
    w->fdsStGroup->setFiltered(false);
    w->fdsStGroup->setFilterPredicate({});
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, NewGroupStartsInTheAdmissionYearWhateverTheCalendarSays) {
    ADMIN_ONLY();
    // A day of another calendar year than the admission year.
    kalmora::test::FixedNow later(QDateTime(QDate(g_n.year + 5, 3, 1), QTime(10, 0)));
    // The fixed moment lasts for the whole test, covering opening the window and posting the
    // group.
    auto *w = openWindow();
    ASSERT_TRUE(w);
    TpFIBDataSet *g = w->fdsStGroup;
    // Suffix 9 gives a code none of the fixture's groups use.
    const QString code = QString("%1-%2 9").arg(g_n.spec).arg(g_n.year % 100).remove(' ');
    g->append();
    // Appending a group gives DURATION "_", the same value the fixture writes.
    EXPECT_EQ(g->fieldByName("DURATION").asString(), "_");
    g->fieldByName("CODE").setValue(code);
    g->fieldByName("SPEC").setValue(g_n.spec);
    g->fieldByName("FORM").setValue("О");
    {
        // Any message box raised by posting the group is answered Ok, so the post does not wait.
        Answers boxes(QMessageBox::Ok);
        g->post();
    }
    // START_YEAR comes from C_Y, not from the moment fixed five years ahead.
    EXPECT_EQ(value("select START_YEAR from STUDENT_GROUP where CODE = :C", {{"C", code}}).toInt(), g_n.year);
    // Without applicants it is not current; it is in the admission year's list.
    setCondition(g, "Актуальные", false);
    // The new group has no applicants, so it is found only with "Актуальные" off; this shows it is
    // in the admission year's list.
    EXPECT_TRUE(g->locate("CODE", code));
    // Renamed here, it keeps its year.
    const QString renamed = code + "а";
    // Renaming through the grid must not rewrite START_YEAR.
    g->edit();
    g->fieldByName("CODE").setValue(renamed);
    g->post();
    // The renamed group still starts in the admission year.
    EXPECT_EQ(value("select START_YEAR from STUDENT_GROUP where CODE = :C", {{"C", renamed}}).toInt(), g_n.year);
    ASSERT_TRUE(g->locate("CODE", renamed));
    // The renamed group is deleted, and the check below confirms it left the database.
    g->deleteRecord();
    EXPECT_EQ(value("select count(*) from STUDENT_GROUP where CODE = :C", {{"C", renamed}}).toInt(), 0);
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, ApplicationsKeepTheWithdrawnAndOfferTheGroupsOfTheAdmissionYear) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // Making Передумавшев current opens fdsAG on their applications.
    ASSERT_TRUE(toApplicant(w, "Передумавшев"));
    TpFIBDataSet *ag = w->fdsAG;
    ASSERT_TRUE(ag->active());
    ag->fetchAll();
    // Both applications, by priority; the withdrawn one too.
    ASSERT_EQ(ag->recordCount(), 2);
    // Records come in priority order: B with N 1, then the withdrawn A with N 2.
    ag->first();
    EXPECT_EQ(ag->fieldByName("GROUP_CODE").asString(), g_n.gB);
    EXPECT_EQ(ag->fieldByName("CANCEL").asInteger(), 0);
    ag->next();
    EXPECT_EQ(ag->fieldByName("GROUP_CODE").asString(), g_n.gA);
    EXPECT_EQ(ag->fieldByName("CANCEL").asInteger(), 1);
    // Row 1 is the withdrawn application with QUOTE 2, so the grid shows "целевая" through the
    // quota pick list.
    EXPECT_EQ(w->DBGridEh2->CellParams(1, w->DBGridEh2->Columns().ColumnByName("QUOTE")).Text, "целевая");
    // The drop-down: "..." until it is pressed, then the groups of the admission year, those
    // nobody applied to included, and no older group.
    TColumnEh *group = w->DBGridEh2->Columns().ColumnByName("GROUP_CODE");
    // The list holds only "..." until the edit button is pressed, and the handler then fills it.
    EXPECT_EQ(group->PickList(), QStringList{"..."});
    bool handled = false;
    w->DBGridEh2->SetSelectedColumn(group);
    // Calling the button handler directly, with the column selected, is what fills the group list.
    w->DBGridEh2EditButtonDown(*w->DBGridEh2, group, nullptr, handled);
    const QStringList offered = group->PickList();
    EXPECT_TRUE(offered.contains(g_n.gA));
    EXPECT_TRUE(offered.contains(g_n.gC)) << "a group nobody applied to";
    // ЮР-261 and ЮР-251 are demo groups. The first is offered and the second is not, matching this
    // program's gA and gOld.
    EXPECT_TRUE(offered.contains("ЮР-261"));
    EXPECT_FALSE(offered.contains(g_n.gOld));
    EXPECT_FALSE(offered.contains("ЮР-251"));
    // A new application: the applicant's, priority 1, budget, not withdrawn.
    ag->append();
    // A new application takes the current applicant's ID and defaults to priority 1, budget, not
    // withdrawn.
    EXPECT_EQ(ag->fieldByName("STUDENT_ID").asInteger(), g_n.ids["Передумавшев"]);
    EXPECT_EQ(ag->fieldByName("N").asInteger(), 1);
    EXPECT_EQ(ag->fieldByName("BUGET").asInteger(), 1);
    EXPECT_EQ(ag->fieldByName("CANCEL").asInteger(), 0);
    ag->fieldByName("GROUP_CODE").setValue(g_n.gC);
    ag->fieldByName("N").setValue(3);
    ag->fieldByName("QUOTE").setValue(1);
    // gC was not among this applicant's applications, so the new row does not clash with the two
    // already in AG.
    ag->post();
    const QVariantMap key{{"S", g_n.ids["Передумавшев"]}, {"G", g_n.gC}};
    EXPECT_EQ(value("select N from AG where STUDENT_ID = :S and GROUP_CODE = :G", key).toInt(), 3);
    EXPECT_EQ(value("select QUOTE from AG where STUDENT_ID = :S and GROUP_CODE = :G", key).toInt(), 1);
    // Withdrawn: still there, still listed.
    ag->edit();
    // Withdrawing only sets CANCEL; the row stays in AG.
    ag->fieldByName("CANCEL").setValue(1);
    ag->post();
    EXPECT_EQ(value("select CANCEL from AG where STUDENT_ID = :S and GROUP_CODE = :G", key).toInt(), 1);
    // After reopening, all three applications are listed, the withdrawn ones included.
    ag->reopen();
    ag->fetchAll();
    EXPECT_EQ(ag->recordCount(), 3);
    ASSERT_TRUE(ag->locate("GROUP_CODE", g_n.gC));
    // The new application is deleted so the other tests see the fixture's two again.
    ag->deleteRecord();
    EXPECT_EQ(value("select count(*) from AG where STUDENT_ID = :S and GROUP_CODE = :G", key).toInt(), 0);
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, ExamsWithTheirDateAndTheSumFollowingAPost) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(toApplicant(w, "Зачисленов"));
    // SCORE is the sum of the applicant's exams, 61 + 62 = 123 from the fixture.
    EXPECT_EQ(w->fdsStudent->fieldByName("SCORE").asInteger(), 61 + 62);
    TpFIBDataSet *ege = w->fdsEGE;
    // The exams detail follows the current applicant, so it holds that applicant's two rows.
    ASSERT_EQ(ege->recordCount(), 2);
    EXPECT_EQ(ege->fieldByName("STAMP").asDate(), QDate(g_n.year, 6, 10));
    ege->append();
    ege->fieldByName("SUBJECT_ID").setValue(5);
    ege->fieldByName("SCORE").setValue(70);
    ege->fieldByName("STAMP").setValue(QDate(g_n.year, 7, 1));
    ege->fieldByName("INSIDE").setValue(1);
    ege->post();
    // Posting an exam refreshes the current applicant's SCORE: 123 + 70 = 193.
    EXPECT_EQ(w->fdsStudent->fieldByName("SCORE").asInteger(), 61 + 62 + 70);
    const QVariantMap key{{"S", g_n.ids["Зачисленов"]}};
    EXPECT_EQ(value("select INSIDE from EGE where STUDENT_ID = :S and SUBJECT_ID = 5", key).toInt(), 1);
    ege->edit();
    ege->fieldByName("SCORE").setValue(75);
    ege->post();
    // Editing the score to 75 gives 123 + 75 = 198.
    EXPECT_EQ(w->fdsStudent->fieldByName("SCORE").asInteger(), 61 + 62 + 75);
    ege->deleteRecord();
    // Deleting the new exam brings SCORE back to 123, and the database keeps only the fixture's
    // two exams.
    EXPECT_EQ(w->fdsStudent->fieldByName("SCORE").asInteger(), 61 + 62);
    EXPECT_EQ(value("select count(*) from EGE where STUDENT_ID = :S", key).toInt(), 2);
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, RankingListOfAGroupLeavesTheWithdrawnOut) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", g_n.gB));
    // The ranking list of B counts only Передумавшев's priority-1 application, which is not
    // withdrawn.
    QString text = reportText(w->miLists, "Конкурсный список группы");
    // The report variable holds the group code as a quoted string.
    EXPECT_EQ(dmCommonData->frxReport1->variable("Группа"), "'" + g_n.gB + "'");
    EXPECT_TRUE(text.contains("Конкурсный список группы " + g_n.gB)) << text.toStdString();
    EXPECT_TRUE(text.contains("Передумавшев Тест Тестович")) << text.toStdString();
    EXPECT_TRUE(text.contains("Заявлений: 1")) << text.toStdString();
    // The application to A was withdrawn.
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", g_n.gA));
    // Moving the group list to A makes the same report print A's list.
    text = reportText(w->miLists, "Конкурсный список группы");
    EXPECT_TRUE(text.contains("Конкурсный список группы " + g_n.gA)) << text.toStdString();
    EXPECT_FALSE(text.contains("Передумавшев")) << text.toStdString();
    // A's only application is the withdrawn one, so the list is empty.
    EXPECT_TRUE(text.contains("Заявлений: 0")) << text.toStdString();
    // The marks sheet of the same folder is the student window's: this window says so.
    {
        // The marks sheet shows one message and opens no preview, so reportText returns "no
        // preview".
        Answers ok(QMessageBox::Ok);
        text = reportText(w->miLists, "Ведомость");
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("ведомости печатаются в окне «Студенты» со страницы «Ведомости»"))
            << ok.seen[0].toStdString();
    }
    EXPECT_EQ(text, "no preview");
    EXPECT_TRUE(closeWindow(w));
}

TEST(Abiturient, FontsOfTheStudentWindowOnTheBaseBackgrounds) {
    ADMIN_ONLY();
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // "Зачисленные" is turned off so the not-enrolled applicant has a row to colour.
    setCondition(w->fdsStudent, "Зачисленные", false);
    TDBGridEh *g = w->DBGridStudents;
    // For one cell this returns the grid's own params and the background that
    // TkwChildForm::BaseGridCellParams computes for the same cell. RecNo counts from 1, so row 0
    // is RecNo 1.
    auto params = [&](const char *f, const char *column) {
        const auto rows = rowsOf(w, f);
        EXPECT_FALSE(rows.isEmpty()) << f;
        const int row = rows.value(0).second;
        TCellParamsEh base;
        base.RecNo = row + 1;
        TkwChildForm::BaseGridCellParams(*g, base, g->Columns().ColumnByName(column));
        return std::pair{g->CellParams(row, g->Columns().ColumnByName(column)), base.Background};
    };
    // Gray is 128, 128, 128, the colour the not-enrolled applicant's font must have.
    const QColor red(Qt::red), gray(128, 128, 128);
    // A contract applicant in debt, marked for expulsion, fluorography overdue: red font, and
    // the base background in every cell, the ID cell too.
    for (const char *column : {"F", "ID"}) {
        // The ID cell is checked too, so the red font and base background are not limited to the
        // name columns.
        const auto [p, base] = params("Должнов", column);
        EXPECT_EQ(p.FontColor, red) << column;
        EXPECT_EQ(p.Background, base) << column;
    }
    // Not enrolled: the gray font wins over the red one of the debt.
    EXPECT_EQ(params("Незачисленов", "F").first.FontColor, gray);
    // Зачисленов has neither debt nor any other red-font case, so the font is not red.
    EXPECT_NE(params("Зачисленов", "F").first.FontColor, red);
    EXPECT_TRUE(closeWindow(w));
}

// ---- A user of the applicants window only ------------------------------------------------------------

TEST(RoleADMISSIONS, ColumnGroupsAndCommandsFollowTheApplicantsWindowsGrants) {
    ROLE_ONLY("ADMISSIONS");
    // The student window is not this user's; the applicants window is.
    g_main->moduleAction(6)->Update();
    // Module 6 stays hidden because this role has no ROLE_INTERFACE row for it.
    EXPECT_FALSE(g_main->moduleAction(6)->isVisible());
    auto *w = openWindow();
    ASSERT_TRUE(w);
    // Each column action's visibility and check state are re-evaluated against the role's grants
    // before they are read.
    for (TAction *a : w->ColumnActions)
        a->Update();
    // Granted: "Основные сведения" (1), "Образование" (4), the accounts (12).
    for (TAction *a : w->ColumnActions) {
        // These three actions correspond to items 1, 4 and 12 inserted by createRoleUser. Granted
        // groups are both visible and checked, and every other group is neither.
        const bool granted = a == w->aBith || a == w->aEducation || a == w->aAccounts;
        EXPECT_EQ(a->isVisible(), granted) << a->text().toStdString();
        EXPECT_EQ(a->Checked(), granted) << a->text().toStdString();
    }
    auto col = [w](const char *f) { return w->DBGridStudents->Columns().ColumnByName(f); };
    // BIRTHDAY and USER_NAME belong to granted groups. PASSPORT_NUMBER and PHONE_CELL do not, so
    // they are hidden.
    EXPECT_TRUE(col("BIRTHDAY")->Visible());
    // SCORE, F and CONSENT stay visible under this role as well.
    EXPECT_TRUE(col("SCORE")->Visible());
    EXPECT_TRUE(col("USER_NAME")->Visible());
    EXPECT_FALSE(col("PASSPORT_NUMBER")->Visible());
    EXPECT_FALSE(col("PHONE_CELL")->Visible());
    EXPECT_TRUE(col("F")->Visible());
    EXPECT_TRUE(col("CONSENT")->Visible());
    // The certificate (41) is not granted, a new account (43) is.
    w->aBill->Update();
    // aBill needs item 41, which the role lacks.
    EXPECT_FALSE(w->aBill->isVisible());
    // Item 43, the new-account command, was granted, so its action is visible.
    EXPECT_TRUE(w->aNewAccount->isVisible());
    // The applicants are there for this user too, those of other faculties as well.
    EXPECT_EQ(w->Faculty(), 100);
    // Двухгруппов, one of this program's applicants, is listed for this user too.
    EXPECT_EQ(rowsOf(w, "Двухгруппов").size(), 1);
    // anyGroup is needed because the demo group is not one of this program's; the user of faculty
    // 100 still sees it.
    EXPECT_EQ(rowsOf(w, "Вторушин", true).size(), 1) << "ЭК-261, a group of faculty 200";
    EXPECT_TRUE(closeWindow(w));
}
