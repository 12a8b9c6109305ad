// The main window's search box on the run's database, with rows of its own: word beginnings in any
// order, ё and е, text typed in the Latin layout, numbers found exactly and first, the list grouped
// by kind with "Ещё…", a found row opened in its window (group chosen, row located, conditions that
// hide it switched off), applicants in the applicants window, and the same program
// connected as a cashier (see CMakeLists.txt), who does not see what the cashier's windows do not
// show, and as a dean's office, which finds the students of its own faculty only.
#include "AbiturientUnit.h"
#include "ContingentUnit.h"
#include "FIBAliasStore.h"
#include "Group.h"
#include "Main.h"
#include "Order.h"
#include "PersonnelUnit.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "biblio.h"
#include "data.h"
#include "kwApplication.h"
#include "kwChildForm.h"
#include "kwReportCatalogue.h"
#include "kwSearch.h"
#include "kwSearchBox.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QPointer<TfrmMain> g_main;
TkwSearchBox *g_box = nullptr;

QString role() { return qEnvironmentVariable("KALMORA_SEARCH_ROLE"); }

const kalmora::test::Credentials &sysdba() {
    static const kalmora::test::Credentials c = kalmora::test::sysdba();
    return c;
}

struct Admin {
    TpFIBDatabase db;
    Admin() {
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + sysdba().user, "password=" + sysdba().password, "lc_ctype=WIN1251"});
        db.open();
    }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return db.queryValue(sql, params); }
};

// Letters that make this process's names its own: the same program runs again on the same
// database (repeated runs, the role's run beside it).
QString tag() {
    static const QString t = [] {
        const QString letters = QStringLiteral("бвгдклмнпрстфхцш");
        QString out;
        for (quint32 v = QUuid::createUuid().data1, i = 0; i < 5; ++i, v >>= 4)
            out += letters[int(v & 15)];
        return out;
    }();
    return t;
}

// The fixture's rows.
struct Fixture {
    QString spec, groupA, groupB, applicantGroup;
    QString surname;       // "Ёлкин" + tag: Пётр Семёнович in group A
    QString namesake;      // the same surname, four of them in group B
    int student = 0, hidden = 0, applicant = 0, person = 0, book = 0;
    // A group of a speciality of another faculty than 100; a student of it only, and one whose
    // second group is group A.
    QString otherGroup;
    int stranger = 0, twoFaculties = 0;
    int recordBook = 0;
    QString order;          // an order's number
    int orderYear = 0, orderUnit = 0;
    QString user, password;
} g_f;

// A speciality of its own, of the unit given: the first code of the letter ("ПАА", "ПАБ", …) that
// no speciality or group has, numbered after the others. The other programs on this database (this
// one's runs in other roles among them) take codes and numbers so meanwhile: on a clash the next
// code and the next number are tried.
QString addSpec(Admin &a, const QString &letter, const QString &name, int unit) {
    auto used = [&a](const QString &sql, const QString &v) { return a.value(sql, {{"V", v}}).toInt() > 0; };
    for (int i = 0, clashes = 0;; ++i) {
        const QString code = letter + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
        if (used("select count(*) from DIC$SPEC where SHORT_NAME = :V", code) ||
            used("select count(*) from STUDENT_GROUP where SPEC = :V", code))
            continue;
        try {
            a.db.execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, UNIT_ID) "
                         "values ((select coalesce(max(SPEC_ID), 0) + 1 + cast(:A as integer) from DIC$SPEC), :N, :S, :U)",
                         {{"A", clashes}, {"N", name}, {"S", code}, {"U", unit}});
            return code;
        } catch (const std::exception &) {
            if (++clashes > 20)
                throw;
        }
    }
}

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        QStringList params{"lc_ctype=WIN1251"};
        if (role().isEmpty()) {
            params << "user_name=" + sysdba().user;
            qputenv("ISC_USER", sysdba().user.toUtf8());
            qputenv("ISC_PASSWORD", sysdba().password.toUtf8());
        } else {
            params << "user_name=" + g_f.user << "sql_role_name=" + role();
            qputenv("ISC_USER", g_f.user.toUtf8());
            qputenv("ISC_PASSWORD", g_f.password.toUtf8());
        }
        FIBAliasStore::save("KWSEARCH", TFIBAlias{kalmora::test::database(), params});
        InitializeUnits();
        InstallKwDBGridEhCenter();
        QStringList boxes;
        setMessageHook([&boxes](const TMessageInfo &i) {
            boxes << i.text;
            return QMessageBox::Ok;
        });
        new TdmCommonData({"KWSEARCH"});
        setMessageHook(kalmora::test::answerUnattended);
        ASSERT_TRUE(dmCommonData->Connected()) << boxes.join("\n").toStdString();
        if (!dmCommonData->frxReport1)
            SetupReportComponents(*dmCommonData);
        g_main = new TfrmMain(dmCommonData, QStringList{"/silent"});
        RegisterStudentModules();
        RegisterStaffModules();
        g_box = InstallSearchBox(g_main, dmCommonData->pFIBDatabase1);
        g_main->show();
        g_main->showNormal();
        g_main->resize(1600, 1000);
        g_main->activateWindow();
    }
    void TearDown() override {
        delete g_main;
        if (!g_f.user.isEmpty()) {
            kalmora::test::AdminConnection admin;
            kalmora::test::dropUser(admin, g_f.user);
        }
    }

    static void fixture() {
        Admin a;
        g_f.spec = addSpec(a, "П", "Поисковая специальность", 100);
        g_f.groupA = g_f.spec + "-701";
        g_f.groupB = g_f.spec + "-702";
        g_f.applicantGroup = g_f.spec + "-703";
        const int year = a.value("select gen_id(C_Y, 0) from rdb$database").toInt();
        for (const auto &[code, start] : {std::pair{g_f.groupA, year - 2}, std::pair{g_f.groupB, year - 1},
                                          std::pair{g_f.applicantGroup, year}})
            a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', :Y, '_', ' ')",
                         {{"C", code}, {"S", g_f.spec}, {"Y", start}});
        g_f.surname = "Ёлкин" + tag();
        g_f.namesake = "Ёжов" + tag();
        g_f.recordBook = 800000000 + int(QUuid::createUuid().data1 % 90000000);
        auto student = [&a](const QString &group, const QString &f, const QString &i, const QString &o, int infocheck,
                            const QVariant &book) {
            const int id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
            a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, BIRTHDAY, INFOCHECK, RECORD_BOOK) "
                         "values (:ID, :G, :F, :I, :O, :B, :IC, :R)",
                         {{"ID", id}, {"G", group}, {"F", f}, {"I", i}, {"O", o}, {"B", QDate(2005, 3, 4)},
                          {"IC", infocheck}, {"R", book}});
            return id;
        };
        g_f.student = student(g_f.groupA, g_f.surname, "Пётр", "Семёнович", 1, g_f.recordBook);
        // Three students before and after him in his group, so that locating moves the row.
        for (const char *n : {"Аааев", "Бббев", "Яяяев"})
            student(g_f.groupA, QString::fromUtf8(n) + tag(), "Иван", "Иванович", 1, {});
        for (const char *n : {"Анна", "Борис", "Вера", "Глеб"})
            student(g_f.groupB, g_f.namesake, QString::fromUtf8(n), "Тестович", 1, {});
        // Not studying: the student window's "Обучающиеся" hides him.
        g_f.hidden = student(g_f.groupB, "Скрытнов" + tag(), "Олег", "Олегович", 0, {});
        g_f.applicant = student(g_f.applicantGroup, "Поступаев" + tag(), "Андрей", "Андреевич", 1, {});
        const int otherFaculty = a.value("select first 1 ID from UNIT where ID <> 100 order by ID").toInt();
        ASSERT_GT(otherFaculty, 0);
        const QString otherSpec = addSpec(a, "Ч", "Чужая специальность", otherFaculty);
        g_f.otherGroup = otherSpec + "-704";
        a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', :Y, '_', ' ')",
                     {{"C", g_f.otherGroup}, {"S", otherSpec}, {"Y", year - 1}});
        g_f.stranger = student(g_f.otherGroup, "Чужаков" + tag(), "Семён", "Семёнович", 1, 700000000 + g_f.recordBook % 100000000);
        g_f.twoFaculties = student(g_f.otherGroup, "Двухфакультетов" + tag(), "Савва", "Саввич", 1, {});
        a.db.execute("update STUDENT set GROUP_CODE2 = :G where ID = :ID", {{"G", g_f.groupA}, {"ID", g_f.twoFaculties}});

        g_f.person = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
        a.db.execute("insert into PERSON (ID, F, I, O, BIRTHDAY) values (:ID, :F, 'Ольга', 'Петровна', :B)",
                     {{"ID", g_f.person}, {"F", "Кадров" + tag()}, {"B", QDate(1980, 1, 2)}});
        g_f.order = "П" + tag().left(3);
        g_f.orderYear = year;
        g_f.orderUnit = 100;
        a.db.execute("insert into ORDER_ (ID, YEAR_, UNIT_ID, DATE_, TITLE) values (:ID, :Y, 100, :D, :T)",
                     {{"ID", g_f.order}, {"Y", year}, {"D", QDate(year, 9, 1)}, {"T", "О переводе студентов " + tag()}});
        g_f.book = a.value("select gen_id(GEN_BOOK_ID, 1) from rdb$database").toInt();
        a.db.execute("insert into BOOK (ID, NAME, AUTHOR, PUBLISH_YEAR) values (:ID, :N, 'Книжников А. Б.', 2020)",
                     {{"ID", g_f.book}, {"N", "Основы поиска " + tag()}});

        if (!role().isEmpty()) {
            // Characters 5 to 7 of the dean's office user's name are its faculty; the other roles'
            // users have none.
            const QString name = role() == "SECRETARY" ? QString("DEAN100_%1").arg(QCoreApplication::applicationPid())
                                                       : QString("KWS_%1_%2").arg(role().left(4)).arg(QCoreApplication::applicationPid());
            kalmora::test::AdminConnection admin;
            const kalmora::test::ServerUser u = kalmora::test::createUser(admin, name, role());
            g_f.user = u.name;
            g_f.password = u.password;
        }
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

struct Answers {
    QStringList seen;
    TMessageHook previous;
    Answers() {
        previous = setMessageHook([this](const TMessageInfo &i) {
            seen << i.text;
            return QMessageBox::Ok;
        });
    }
    ~Answers() { setMessageHook(previous); }
};

// Text typed with the Latin layout on the Russian keys.
QString onLatinKeys(const QString &russian) {
    const QString ru = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
    const QString en = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`");
    QString out;
    for (QChar c : russian.toLower())
        out += ru.contains(c) ? en[ru.indexOf(c)] : c;
    return out;
}

kw::TkwSearchEngine &engine() { return *g_box->Engine(); }

int kind(const char *name) { return kw::SearchKindIndex(QString::fromUtf8(name)); }

bool found(const QList<kw::SearchHit> &hits, const QVariant &id) {
    return std::any_of(hits.begin(), hits.end(), [&id](const kw::SearchHit &h) { return h.key.value(0) == id; });
}

// Types the text into the box as a user does and waits until its search has run all its queries.
bool typeAndWait(const QString &text) {
    g_box->clear();
    g_box->setFocus();
    // Key by key, each with its text (the test library's key clicks know only ASCII).
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(g_box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(g_box, &release);
    }
    return QTest::qWaitFor([] { return g_box->Finished(); }, 10000);
}

QStringList listed() {
    QStringList rows;
    for (int r = 0; r < g_box->Model()->rowCount(); ++r)
        rows << g_box->Model()->item(r)->text();
    return rows;
}

int rowOf(const QString &text) {
    for (int r = 0; r < g_box->Model()->rowCount(); ++r)
        if (g_box->Model()->item(r)->text().startsWith(text))
            return r;
    return -1;
}

void closeModules() {
    for (QMdiSubWindow *sub : g_main->mdiArea()->subWindowList())
        sub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Whether the student of another faculty than 100 is found by his surname and by his ID.
bool strangerFound() {
    const int students = kind("students");
    const bool byWords = found(engine().FindWords(students, "Чужаков" + tag(), 0, 10), g_f.stranger);
    const bool byId = found(engine().FindExact(students, QString::number(g_f.stranger)), g_f.stranger);
    EXPECT_EQ(byWords, byId);
    return byWords && byId;
}

// Whether a kind of students whose rows a condition of the role SECRETARY hides, and one of the
// role KASSA in the payments window (3) only, finds the student of group A.
bool probeKindFinds() {
    kw::RegisterSearchKinds({{.name = "probe",
                              .caption = "Проба",
                              .modules = {6, 3},
                              .table = "STUDENT",
                              .select = "select s.ID, s.F, s.GROUP_CODE from STUDENT s",
                              .conditions = {{.name = "SECRETARY$", .text = "s.ID < 0"},
                                             {.name = "KASSA$", .text = "s.ID < 0", .module = 3}},
                              .exact = {{"s.ID = :NUM"}}}});
    const bool out = found(engine().FindExact(kind("probe"), QString::number(g_f.student)), g_f.student);
    kw::UnregisterSearchKind("probe");
    return out;
}

class Search : public ::testing::Test {
protected:
    void TearDown() override {
        g_box->SetPageSize(0);
        closeModules();
    }
};

// ---- matching ----------------------------------------------------------------------------------

TEST_F(Search, WordBeginningsInAnyOrderCaseAndYo) {
    const QString f = g_f.surname;               // "Ёлкин…"
    const QString e = "Е" + f.mid(1);            // the same with Е
    struct Case {
        QString text;
        bool found;
    };
    const Case cases[] = {
        {f.left(6) + " пет", true},               // "ёлкинб пет": beginnings, in order
        {"пёт " + f.left(7).toLower(), true},     // the name first
        {e.toUpper() + " ПЕТР", true},            // capitals, Е for Ё
        {e.left(5).toLower() + " сем пет", true}, // three words
        {f + " Семён Пётр", true},
        {f.mid(1, 5), false},                     // inside the surname: no word begins so
        {f + " ёмён", false},                     // inside the patronymic
        {f + " Павел", false},                    // a word that matches nothing
    };
    for (const Case &c : cases) {
        const QList<kw::SearchHit> hits = engine().FindWords(kind("students"), c.text, 0, 50);
        EXPECT_EQ(found(hits, g_f.student), c.found) << c.text.toStdString();
    }
}

TEST_F(Search, TextTypedInTheLatinLayoutIsCorrected) {
    EXPECT_EQ(kw::FromLatinLayout("bdfyjd"), "иванов");
    EXPECT_EQ(kw::FromLatinLayout("Gtnh Bdfyjdbx"), "Петр Иванович");
    EXPECT_EQ(kw::FromLatinLayout("`krf ,e"), "ёлка бу");
    EXPECT_EQ(kw::FromLatinLayout("ИС-21"), "ИС-21");
    // The surname and the name typed on Latin keys, and one word on each layout.
    for (const QString &text : {onLatinKeys(g_f.surname.left(7)), onLatinKeys(g_f.surname + " пётр"),
                                g_f.surname.left(7) + " " + onLatinKeys("пёт")}) {
        const QList<kw::SearchHit> hits = engine().FindWords(kind("students"), text, 0, 50);
        EXPECT_TRUE(found(hits, g_f.student)) << text.toStdString();
    }
    // The box lists it under "Студенты" with the Russian letters highlighted.
    ASSERT_TRUE(typeAndWait(onLatinKeys(g_f.surname)));
    const int row = rowOf(g_f.surname);
    ASSERT_GE(row, 0) << listed().join("\n").toStdString();
    EXPECT_TRUE(g_box->Model()->item(row)->data(Qt::UserRole + 2).toString().startsWith("<b>" + g_f.surname + "</b>"));
}

TEST_F(Search, NumbersAreFoundExactlyAndFirst) {
    // The record book, and the ID.
    for (const QVariant &number : {QVariant(g_f.recordBook), QVariant(g_f.student)}) {
        const QList<kw::SearchHit> exact = engine().FindExact(kind("students"), number.toString());
        ASSERT_EQ(exact.size(), 1) << number.toString().toStdString();
        EXPECT_EQ(exact.first().key.value(0), g_f.student);
        EXPECT_TRUE(exact.first().exact);
    }
    // A part of the number is no exact match.
    EXPECT_FALSE(found(engine().FindExact(kind("students"), QString::number(g_f.recordBook).left(5)), g_f.student));
    // The order number, as text, in any case.
    const QList<kw::SearchHit> orders = engine().FindExact(kind("orders"), g_f.order.toLower());
    ASSERT_EQ(orders.size(), 1);
    QStringList key;
    for (const QVariant &v : orders.first().key)
        key << v.toString();
    EXPECT_EQ(key, (QStringList{g_f.order, QString::number(g_f.orderYear), QString::number(g_f.orderUnit)}));
    // In the box, the kind with the exact match comes first and the row first in it.
    ASSERT_TRUE(typeAndWait(QString::number(g_f.recordBook)));
    ASSERT_GE(g_box->Model()->rowCount(), 2);
    EXPECT_EQ(g_box->Model()->item(0)->text(), "Студенты");
    EXPECT_TRUE(g_box->Model()->item(1)->text().startsWith(g_f.surname)) << listed().join("\n").toStdString();
    EXPECT_TRUE(g_box->Hits().first().exact);
}

TEST_F(Search, ListGroupedByKindWithDetailsAndMoreOnDemand) {
    // Every kind the administrator may open, found by the word the fixture gave each.
    ASSERT_TRUE(typeAndWait(tag()));
    EXPECT_FALSE(g_box->Popup()->isHidden());
    // The order's title and the edition's name end with the tag; nobody's name does.
    EXPECT_GE(rowOf("Приказы"), 0) << listed().join("\n").toStdString();
    EXPECT_GE(rowOf("Издания библиотеки"), 0);
    EXPECT_LT(rowOf("Студенты"), 0);

    ASSERT_TRUE(typeAndWait(g_f.namesake.left(6) + " " + g_f.spec));
    EXPECT_LT(rowOf("Студенты"), 0) << "the group is no word of a name";

    // Four namesakes, two at a time: "Ещё…" reads the others.
    g_box->SetPageSize(2);
    ASSERT_TRUE(typeAndWait(g_f.namesake));
    QStringList rows = listed();
    ASSERT_EQ(rows.size(), 4) << rows.join("\n").toStdString();
    EXPECT_EQ(rows[0], "Студенты");
    EXPECT_EQ(rows[1], g_f.namesake + " Анна Тестович — " + g_f.groupB + ", 2005 г. р.");
    EXPECT_EQ(rows[3], "Ещё…");
    g_box->Activate(3);
    rows = listed();
    ASSERT_EQ(rows.size(), 5) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows[4].startsWith(g_f.namesake + " Глеб"));
    // The first row read is the current one; the keys move among the rows, past the heading.
    EXPECT_EQ(g_box->Popup()->currentIndex().row(), 3);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(g_box, Qt::Key_Down);
    EXPECT_EQ(g_box->Popup()->currentIndex().row(), 4);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(g_box, Qt::Key_Up);
    EXPECT_EQ(g_box->Popup()->currentIndex().row(), 1);
    // Escape closes the list, a second one empties the box.
    QTest::keyClick(g_box, Qt::Key_Escape);
    EXPECT_TRUE(g_box->Popup()->isHidden());
    QTest::keyClick(g_box, Qt::Key_Escape);
    EXPECT_TRUE(g_box->text().isEmpty());

    // One letter is not looked for; nothing found says so.
    ASSERT_TRUE(typeAndWait("ж"));
    EXPECT_EQ(g_box->Model()->rowCount(), 0);
    ASSERT_TRUE(typeAndWait(g_f.surname + "щщщ"));
    EXPECT_EQ(listed(), QStringList{"Ничего не найдено"});
}

// A search that fails (here: its connection is gone) says so, per kind, instead of "nothing
// found"; a kind the role may not read is not a failure.
TEST_F(Search, AFailingSearchSaysSoAndIsNotNothingFound) {
    const kalmora::test::Credentials c = kalmora::test::administrator();
    TpFIBDatabase db;
    db.setDatabaseName(kalmora::test::database());
    db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
    db.open();
    TkwSearchBox box(&db);
    box.SetPageSize(5);
    db.close();
    Answers boxes;
    box.setText(g_f.surname);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.Finished(); }, 10000));
    QStringList rows;
    for (int r = 0; r < box.Model()->rowCount(); ++r)
        rows << box.Model()->item(r)->text();
    EXPECT_FALSE(rows.contains("Ничего не найдено")) << rows.join(" | ").toStdString();
    const auto failed = std::count_if(rows.begin(), rows.end(), [](const QString &t) { return t.startsWith("Поиск не выполнен: "); });
    EXPECT_EQ(failed, qsizetype(engine().VisibleKinds().size())) << rows.join(" | ").toStdString();
}

// The administrator's rows are held by no condition of a faculty or a role.
TEST_F(Search, AUserWithoutConditionsFindsTheStudentsOfEveryFaculty) {
    EXPECT_TRUE(engine().Restriction(kind("students")).conditions.isEmpty());
    EXPECT_TRUE(strangerFound());
    EXPECT_TRUE(found(engine().FindWords(kind("students"), "Двухфакультетов" + tag(), 0, 10), g_f.twoFaculties));
    EXPECT_TRUE(probeKindFinds());
}

// ---- opening -----------------------------------------------------------------------------------

TEST_F(Search, EnterOpensTheStudentWindowOnHisGroupAndRow) {
    // His whole surname: Enter opens the first hit, and the earlier runs on this database left
    // students whose surnames begin like his ("Ёлкин" and two of the five letters of the tag).
    ASSERT_TRUE(typeAndWait(g_f.surname + " пет"));
    {
        Answers boxes;
        QTest::keyClick(g_box, Qt::Key_Return);
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
    }
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    ASSERT_TRUE(w);
    EXPECT_TRUE(g_main->moduleAction(6)->Checked());
    ASSERT_TRUE(g_main->mdiArea()->currentSubWindow());
    EXPECT_EQ(g_main->mdiArea()->currentSubWindow()->widget(), w);
    EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_f.groupA);
    EXPECT_EQ(w->fdsStudent->fieldByName("ID").asInteger(), g_f.student);
    EXPECT_GT(w->fdsStudent->recordCount(), 1);

    // The window is open: another student is located in it, in another group; one that the
    // window's "Обучающиеся" hides is shown by switching it off.
    ASSERT_TRUE(typeAndWait("Скрытнов" + tag()));
    ASSERT_EQ(g_box->Hits().size(), 1);
    g_box->Activate(1);
    EXPECT_EQ(ModuleWindowInstance(6), w);
    EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_f.groupB);
    EXPECT_EQ(w->fdsStudent->fieldByName("ID").asInteger(), g_f.hidden);
    EXPECT_FALSE(w->fdsStudent->conditions().find("Обучающиеся")->enabled);
}

TEST_F(Search, OtherKindsOpenInTheirWindows) {
    struct Case {
        QString text;
        int module;
        std::function<QVariant(QWidget *)> current;
        QVariant expected;
    };
    const Case cases[] = {
        {"Кадров" + tag(), 1,
         [](QWidget *w) { return qobject_cast<TfrmPersonnel *>(w)->dsPerson->fieldValue("ID"); }, g_f.person},
        {g_f.groupB, 8, [](QWidget *w) { return qobject_cast<TfrmGroup *>(w)->dsGroup->fieldValue("CODE"); }, g_f.groupB},
        {"переводе " + tag(), 10, [](QWidget *w) { return qobject_cast<TfrmOrder *>(w)->fdsOrder->fieldValue("ID"); },
         g_f.order},
        {"основы " + tag(), 17,
         [](QWidget *w) {
             auto *b = qobject_cast<TfrmBiblio *>(w);
             return b->PageControl1->currentWidget() == b->tsBooks ? b->fdsBook->fieldValue("ID") : QVariant("another page");
         },
         g_f.book},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(typeAndWait(c.text));
        ASSERT_EQ(g_box->Hits().size(), 1) << c.text.toStdString() << "\n" << listed().join("\n").toStdString();
        {
            Answers boxes;
            QTest::keyClick(g_box, Qt::Key_Enter);
        }
        QWidget *w = ModuleWindowInstance(c.module);
        ASSERT_TRUE(w) << c.text.toStdString();
        EXPECT_EQ(c.current(w).toString(), c.expected.toString()) << c.text.toStdString();
        closeModules();
    }
}

// Applicants: students of the groups that start in the admission year, opened in the applicants
// window (module 12), which locates them through the student window's entry.
TEST_F(Search, ApplicantsOpenInTheApplicantsWindow) {
    const QString name = "Поступаев" + tag();
    const QList<kw::SearchHit> hits = engine().FindWords(kind("applicants"), name, 0, 10);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().details, g_f.applicantGroup + ", 2005 г. р.");
    // The student of an earlier year's group is no applicant.
    EXPECT_TRUE(engine().FindWords(kind("applicants"), g_f.surname, 0, 10).isEmpty());
    ASSERT_TRUE(typeAndWait(name));
    const int heading = rowOf("Абитуриенты");
    ASSERT_GE(heading, 0) << listed().join("\n").toStdString();
    {
        Answers boxes;
        g_box->Activate(heading + 1);
    }
    auto *w = qobject_cast<TfrmAbiturient *>(ModuleWindowInstance(12));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->fdsStudent->fieldByName("ID").asInteger(), g_f.applicant);
}

TEST_F(Search, ShortcutPutsTheFocusIntoTheBox) {
    QToolBar *bar = g_main->findChild<QToolBar *>("SearchToolBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    auto *a = g_main->findChild<TAction *>("aSearch");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+Shift+F"));
    g_box->setText("что-то");
    g_main->setFocus();
    a->Execute();
    EXPECT_TRUE(g_box->hasFocus() || QApplication::focusWidget() == g_box);
    EXPECT_EQ(g_box->selectedText(), "что-то");
    // From the keyboard, wherever it is: the marks sheets' barcode field, a grid, a cell's editor.
    g_main->moduleAction(6)->Execute();
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    ASSERT_TRUE(w);
    w->PageControl2->setCurrentWidget(w->tsSheet);
    QApplication::processEvents();
    g_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g_main));
    w->BarEdit1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->BarEdit1->hasFocus(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g_box) << "from the barcode field";
    QTest::keyClicks(QApplication::focusWidget(), "1234");
    EXPECT_TRUE(w->BarEdit1->text().isEmpty());
    EXPECT_EQ(g_box->text(), "1234");
    w->PageControl2->setCurrentIndex(0);
    QApplication::processEvents();
    w->DBGridStudents->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DBGridStudents->hasFocus(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g_box) << "from the students grid";
    closeModules();
}

// ---- a role ------------------------------------------------------------------------------------

// The cashier (KASSA: payments, students, dormitory) sees students, not the staff, groups, orders or
// library editions that no window of theirs shows.
TEST(RoleKASSA, SeesOnlyWhatTheRolesWindowsShow) {
    QStringList visible;
    for (int k : engine().VisibleKinds())
        visible << QString::fromUtf8(kw::SearchKinds()[size_t(k)].name);
    EXPECT_EQ(visible, QStringList{"students"});
    ASSERT_TRUE(typeAndWait("Кадров" + tag()));
    EXPECT_EQ(listed(), QStringList{"Ничего не найдено"});
    ASSERT_TRUE(typeAndWait(tag()));
    EXPECT_LT(rowOf("Приказы"), 0);
    EXPECT_LT(rowOf("Издания библиотеки"), 0);
    // A student is found and opens in the student window the role has.
    ASSERT_TRUE(typeAndWait(g_f.surname));
    ASSERT_EQ(g_box->Hits().size(), 1);
    {
        Answers boxes;
        g_box->Activate(1);
    }
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->fdsStudent->fieldByName("ID").asInteger(), g_f.student);
    closeModules();
    // No condition holds the cashier: every faculty's students; the role's condition of the
    // payments window does not hold the rows that open in the student window.
    EXPECT_TRUE(engine().Restriction(kind("students")).conditions.isEmpty());
    EXPECT_TRUE(strangerFound());
    EXPECT_TRUE(probeKindFinds());
}

// The dean's office of faculty 100 (role SECRETARY, user DEAN100_…): its student window lists the
// students of its faculty only, under either of their groups, and its search finds those only.
TEST(RoleSECRETARY, TheDeansOfficeFindsTheStudentsOfItsFacultyOnly) {
    const int students = kind("students");
    const kw::SearchRestriction r = engine().Restriction(students);
    EXPECT_EQ(r.conditions.size(), 1);
    EXPECT_EQ(r.params.value("FAK").toInt(), 100);
    struct Case {
        QString text;
        int id;
        bool found;
    };
    const Case cases[] = {
        {g_f.surname, g_f.student, true},                           // group A: faculty 100
        {"Двухфакультетов" + tag(), g_f.twoFaculties, true},        // group A is his second group
        {"Чужаков" + tag(), g_f.stranger, false},                   // another faculty's group only
    };
    for (const Case &c : cases) {
        EXPECT_EQ(found(engine().FindWords(students, c.text, 0, 10), c.id), c.found) << c.text.toStdString();
        EXPECT_EQ(found(engine().FindExact(students, QString::number(c.id)), c.id), c.found) << c.text.toStdString();
    }
    EXPECT_FALSE(strangerFound());
    EXPECT_TRUE(engine().FindExact(students, QString::number(700000000 + g_f.recordBook % 100000000)).isEmpty())
        << "the stranger's record book";
    // The role's condition of a kind holds its users.
    EXPECT_FALSE(probeKindFinds());
    // In the box: nothing, and what is typed is looked for, never read as a condition.
    for (const QString &text : {"Чужаков" + tag(), "Чужаков" + tag() + "' or 'а'='а", "Чужаков" + tag() + " ) or (1=1"}) {
        ASSERT_TRUE(typeAndWait(text));
        EXPECT_EQ(listed(), QStringList{"Ничего не найдено"}) << text.toStdString();
    }
    // The student of both faculties opens in the student window on his group of faculty 100.
    ASSERT_TRUE(typeAndWait("Двухфакультетов" + tag()));
    ASSERT_EQ(g_box->Hits().size(), 1) << listed().join("\n").toStdString();
    {
        Answers boxes;
        g_box->Activate(1);
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
    }
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Faculty(), 100);
    EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_f.groupA);
    EXPECT_EQ(w->fdsStudent->fieldByName("ID").asInteger(), g_f.twoFaculties);
    // The window does not show the stranger either.
    EXPECT_FALSE(w->LocateRecord("STUDENT", {g_f.stranger}));
    closeModules();
}

} // namespace
