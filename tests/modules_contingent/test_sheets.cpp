// The marks sheets of the student window (module 6) on the run's database, with a group and sheets
// of its own: the page and its grids, the mark column following the sheet while the sheets are
// scrolled, the barcode round trip (the printed sheet read back from its PDF by zbarimg and typed
// into the barcode field), code boundaries and errors, sub-group sheets in group mode, a sheet
// post, the link to the distance-learning site and the jump from the progress tab.
#include "ContingentUnit.h"
#include "DBGridEh.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "clock.h"
#include "data.h"
#include "frxclass.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwReportCatalogue.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "studentmodules.h"
#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

QPointer<TfrmMain> g_main;

// The fixture's names and keys.
struct Names {
    QString spec, group, other;       // a speciality of faculty 100, its group, a second group
    QList<int> students;              // four students of the group, by name
    int cy = 0;                       // the current academic year
    int exam = 0, pass = 0, sub1 = 0, sub2 = 0, sub3 = 0, dated = 0, old = 0;  // sheets
} g_n;

const char *const kSurnames[] = {"Ведомостев", "Зачетов", "Отметкин", "Пятерочкин"};

struct Admin {
    TpFIBDatabase db;
    Admin() {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        db.open();
    }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return db.queryValue(sql, params); }
};

QVariant dbValue(const QString &sql, const QVariantMap &params = {}) { return Admin().value(sql, params); }
QVariant markOf(int sheet, int student) {
    return dbValue("select MARK from SM where SHEET_ID = :S and STUDENT_ID = :T", {{"S", sheet}, {"T", student}});
}

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        fixture();
        const auto c = kalmora::test::sysdba();
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        FIBAliasStore::save("KWSHEETS", TFIBAlias{kalmora::test::database(), {"lc_ctype=WIN1251", "user_name=" + c.user}});
        InitializeUnits();
        InstallKwDBGridEhCenter();
        new TdmCommonData({"KWSHEETS"});
        ASSERT_TRUE(dmCommonData->Connected());
        if (!dmCommonData->frxReport1)
            SetupReportComponents(*dmCommonData);
        g_main = new TfrmMain(dmCommonData, QStringList{"/silent"});
        g_main->show();
        g_main->resize(1600, 1000);
        RegisterStudentModules();
    }
    void TearDown() override { delete g_main; }

    static void fixture() {
        Admin a;
        for (int i = 0; g_n.spec.isEmpty(); ++i) {
            const QString code = QString("В") + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
            if (a.value("select count(*) from DIC$SPEC where SHORT_NAME = :V", {{"V", code}}).toInt() == 0 &&
                a.value("select count(*) from STUDENT_GROUP where SPEC = :V", {{"V", code}}).toInt() == 0)
                g_n.spec = code;
        }
        g_n.group = g_n.spec + "-901";
        g_n.other = g_n.spec + "-902";
        g_n.cy = a.value("select gen_id(C_Y, 0) from rdb$database").toInt();
        // Other programs number their specialities max + 1 meanwhile: this one keeps clear of that
        // number and tries another on a clash.
        for (int attempt = 0;; ++attempt) {
            try {
                a.db.execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME, UNIT_ID) values "
                             "((select coalesce(max(SPEC_ID), 0) from DIC$SPEC) + :N, 'Ведомости', :S, 100)",
                             {{"N", 101 + int(QCoreApplication::applicationPid() % 500) + 1000 * attempt}, {"S", g_n.spec}});
                break;
            } catch (const std::exception &) {
                if (attempt == 20)
                    throw;
            }
        }
        for (const QString &g : {g_n.group, g_n.other})
            a.db.execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', :Y, '_', ' ')",
                         {{"C", g}, {"S", g_n.spec}, {"Y", g_n.cy}});
        for (const char *f : kSurnames) {
            const int id = a.value("select gen_id(GEN_PERSON_ID, 1) from rdb$database").toInt();
            a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, INFOCHECK, RECORD_BOOK) values (:ID, :G, :F, 'Тест', 'Тестович', 1, :R)",
                         {{"ID", id}, {"G", g_n.group}, {"F", QString::fromUtf8(f)}, {"R", 880000 + id % 100000}});
            g_n.students << id;
        }
        // The second group has a student of its own, so that the group list shows it.
        a.db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, INFOCHECK) values (gen_id(GEN_PERSON_ID, 1), :G, "
                     "'Другогруппов', 'Тест', 'Тестович', 1)",
                     {{"G", g_n.other}});
        const QString dis = a.value("select first 1 CODE from DISCIPLINE order by CODE").toString();
        const int teacher = a.value("select first 1 PERSON_ID from POST order by ID").toInt();
        auto sheet = [&](int lf, const QString &audience, const QVariant &date, int year) {
            const int id = int(a.db.genId("GEN_SHEET_ID"));
            a.db.execute("insert into SHEET (ID, YEAR_, DIS_CODE, LESSON_FORM, AUDIENCE, S, PERSON_ID, DATE_) "
                         "values (:I, :Y, :D, :L, :A, 1, :P, :T)",
                         {{"I", id}, {"Y", year}, {"D", dis}, {"L", lf}, {"A", audience}, {"P", teacher}, {"T", date}});
            return id;
        };
        g_n.exam = sheet(-1, g_n.group, QVariant(), g_n.cy);
        g_n.pass = sheet(-8, g_n.group, QDate(g_n.cy, 12, 18), g_n.cy);
        g_n.sub1 = sheet(-1, g_n.group + "/1", QDate(g_n.cy, 12, 20), g_n.cy);
        g_n.sub2 = sheet(-8, g_n.group + "*англ", QVariant(), g_n.cy);
        g_n.sub3 = sheet(-1, g_n.group + " №2", QVariant(), g_n.cy);
        g_n.dated = sheet(-3, g_n.group, QDate(g_n.cy, 9, 23), g_n.cy);
        g_n.old = sheet(-1, g_n.group, QDate(g_n.cy - 1, 6, 20), g_n.cy - 1);
        for (int k = 0; k < g_n.students.size(); ++k) {
            const int s = g_n.students[k];
            auto mark = [&](int sheetId, const QVariant &m, const QVariant &rid = QVariant()) {
                a.db.execute("insert into SM (SHEET_ID, STUDENT_ID, MARK, PERSON_ID, RID) values (:S, :T, :M, :P, :R)",
                             {{"S", sheetId}, {"T", s}, {"M", m}, {"P", teacher}, {"R", rid}});
            };
            mark(g_n.exam, QVariant(), k == 0 ? QVariant(70000 + k) : QVariant());
            mark(g_n.pass, 0);
            mark(g_n.sub3, QVariant());
            if (k < 2)
                mark(g_n.sub1, 4);
            else
                mark(g_n.sub2, QVariant());
            if (k == 0)
                mark(g_n.old, 4);
        }
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Answers every message box with `button` and keeps their texts.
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

// The student window, opened by its action, on the sheets page of the fixture's group.
TfrmContingent *openSheets() {
    TAction *a = g_main->moduleAction(6);
    EXPECT_TRUE(a);
    if (!a)
        return nullptr;
    {
        Answers boxes(QMessageBox::Ok);
        a->Execute();
        QApplication::processEvents();
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
    }
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    if (!w)
        return nullptr;
    EXPECT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.group)));
    w->PageControl2->setCurrentWidget(w->tsSheet);
    QApplication::processEvents();
    return w;
}

void closeModule(QWidget *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    sub ? sub->close() : w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QList<int> sheetIds(TfrmContingent *w) {
    QList<int> out;
    w->fdsSheet->fetchAll();
    const int i = w->fdsSheet->fieldByName("ID").index();
    for (int r = 0; r < w->fdsSheet->recordCount(); ++r)
        out << w->fdsSheet->value(r, i).toInt();
    return out;
}

TColumnEh *markColumn(TfrmContingent *w) { return w->DBGridMarks->Columns().FindColumnByName("MARK"); }

// Types a code into the barcode field as the scanner does: the text, then Enter.
void scan(TfrmContingent *w, const QString &code) {
    w->BarEdit1->setFocus();
    w->BarEdit1->clear();
    QTest::keyClicks(w->BarEdit1, code);
    QTest::keyClick(w->BarEdit1, Qt::Key_Return);
    QApplication::processEvents();
}
void scan(TfrmContingent *w, qint64 code) { scan(w, QString::number(code)); }

// The preview the last report opened, exported to PDF and closed.
QString previewToPdf(const QString &name) {
    QApplication::processEvents();
    TfrxPreviewForm *preview = nullptr;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible())
            preview = p;
    if (!preview)
        return {};
    const QString pdf = QDir(kalmora::test::privateDir()).filePath(name);
    preview->exportTo("Файл PDF", pdf);
    preview->close();
    QApplication::processEvents();
    return pdf;
}

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every barcode of every page of a PDF, as zbarimg reads them from 200 dpi pictures.
QStringList barcodesOf(const QString &pdf) {
    const QString prefix = pdf + "-page";
    run("pdftoppm", {"-r", "200", "-png", pdf, prefix});
    QStringList pages;
    for (const QFileInfo &f : QFileInfo(pdf).dir().entryInfoList({QFileInfo(prefix).fileName() + "*.png"}, QDir::Files, QDir::Name))
        pages << f.filePath();
    QStringList codes;
    if (pages.isEmpty())
        return codes;
    for (const QString &line : run("zbarimg", QStringList{"--quiet", "--raw"} + pages).split('\n', Qt::SkipEmptyParts))
        codes << line.trimmed();
    return codes;
}

// Prints the folder-1 marks sheet from the window's "Группа" menu; the report stays loaded.
QString printSheet(TfrmContingent *w, const QString &name) {
    QAction *item = nullptr;
    for (QAction *i : w->miLists->actions())
        if (i->text() == "Ведомость")
            item = i;
    EXPECT_TRUE(item) << "the marks sheet is filed in folder 1";
    if (!item)
        return {};
    dmCommonData->frxReport1->previewOptions()->setModal(false);
    item->trigger();
    return previewToPdf(name);
}

// Catches the addresses given to the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    UrlCatcher() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST(Sheets, PageGridsAndTheSheetsOfTheGroupWithItsSubGroups) {
    auto *w = openSheets();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->PageControl2->isTabVisible(w->PageControl2->indexOf(w->tsSheet)));
    EXPECT_EQ(w->PageControl2->tabText(w->PageControl2->indexOf(w->tsSheet)), "Ведомости");
    EXPECT_TRUE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->tsProgress)));
    EXPECT_EQ(w->BarEdit1->width(), 209);
    EXPECT_EQ(w->BarEdit1->placeholderText(), "Введите штрих-код");
    EXPECT_TRUE(w->ToolBar10->actions().contains(w->aTOC));
    // The barcode field takes the keyboard when the page is chosen.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    w->DBGridStudents->setFocus();
    w->PageControl2->setCurrentWidget(w->tsSheet);
    EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::focusWidget() == w->BarEdit1; }, 2000));
    QStringList fields;
    for (TColumnEh *c : w->DBGridSheets->Columns().toList())
        fields << c->FieldName();
    EXPECT_EQ(fields, QStringList({"ID", "DATE_", "YEAR_", "S", "NAME", "NAME1", "PrepFIO", "AUDIENCE"}));
    fields.clear();
    for (TColumnEh *c : w->DBGridMarks->Columns().toList())
        fields << c->FieldName();
    EXPECT_EQ(fields, QStringList({"FIO", "MARK", "DATE_", "SUBJECT", "METODIST", "STAMP", "PrepFIO", "RID"}));
    EXPECT_FALSE(w->DBGridSheets->AllowInsert || w->DBGridSheets->AllowDelete || w->DBGridMarks->AllowInsert);
    // The group's sheets of this year, the sub-groups' included; last year's only without "Текущий год".
    QList<int> ids = sheetIds(w);
    std::sort(ids.begin(), ids.end());
    QList<int> expected{g_n.exam, g_n.pass, g_n.sub1, g_n.sub2, g_n.sub3, g_n.dated};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.sub1)));
    EXPECT_EQ(w->fdsSheet->fieldByName("NAME1").asString(),
              dbValue("select d.NAME from DISCIPLINE d join SHEET s on s.DIS_CODE = d.CODE where s.ID = :I", {{"I", g_n.sub1}}).toString())
        << "the discipline's name beside the lesson form's NAME";
    EXPECT_FALSE(w->fdsSheet->fieldByName("PrepFIO").asString().isEmpty());
    w->fdsSheet->conditions().find("Текущий год")->enabled = false;
    w->fdsSheet->applyConditions(true);
    EXPECT_TRUE(sheetIds(w).contains(g_n.old));
    // Another group shows none of them.
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.other)));
    EXPECT_TRUE(sheetIds(w).isEmpty());
    closeModule(w);
}

TEST(Sheets, MarkColumnFollowsTheSheetWhileScrolling) {
    auto *w = openSheets();
    ASSERT_TRUE(w);
    TColumnEh *mark = markColumn(w);
    ASSERT_TRUE(mark);
    const QList<int> ids = sheetIds(w);
    // Rows of the sheets grid chosen the way the user does, every kind in turn, twice.
    for (int round = 0; round < 2; ++round)
        for (int id : {g_n.pass, g_n.exam, g_n.sub2, g_n.sub1}) {
            const int row = int(ids.indexOf(id));
            ASSERT_GE(row, 0);
            w->DBGridSheets->setCurrentIndex(w->DBGridSheets->model()->index(row, 0));
            QApplication::processEvents();
            ASSERT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), id);
            const bool passFail = w->fdsSheet->fieldByName("LESSON_FORM").asInteger() == -8;
            EXPECT_EQ(mark->Checkboxes(), passFail) << id;
            EXPECT_EQ(mark->ShowsCheckbox(), passFail);
            if (passFail) {
                EXPECT_EQ(mark->KeyList(), QStringList({"-1", "0"}));
                EXPECT_FALSE(mark->HasDropDown());
            } else {
                EXPECT_EQ(mark->KeyList(), QStringList({"2", "3", "4", "5"}));
                EXPECT_EQ(mark->PickList(), QStringList({"2", "3", "4", "5"}));
                EXPECT_TRUE(mark->HasDropDown());
            }
        }
    // The pass/fail marks as check boxes: checked stores -1.
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.pass)));
    ASSERT_TRUE(w->OpenMarksPanel());
    ASSERT_TRUE(w->fdsSM->locate("STUDENT_ID", QVariant(g_n.students[3])));
    const QModelIndex cell = w->DBGridMarks->model()->index(w->fdsSM->currentRow(), 1);
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ASSERT_TRUE(w->DBGridMarks->model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
    w->fdsSM->post();
    EXPECT_EQ(markOf(g_n.pass, g_n.students[3]).toInt(), -1);
    closeModule(w);
}

TEST(Sheets, PrintedBarcodesTypedIntoTheFieldMarkTheStudents) {
    const kalmora::test::FixedNow fixed(QDateTime(QDate(g_n.cy, 12, 24), QTime(10, 0)));
    auto *w = openSheets();
    ASSERT_TRUE(w);
    TfrxReport *r = dmCommonData->frxReport1;
    // The exam sheet has no date: printing asks to date it.
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.exam)));
    QString pdf;
    {
        Answers yes(QMessageBox::Yes);
        pdf = printSheet(w, "exam.pdf");
        EXPECT_TRUE(yes.seen.contains("Дата ведомости не проставлена. Установить?")) << yes.seen.join("\n").toStdString();
    }
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(dbValue("select DATE_ from SHEET where ID = :I", {{"I", g_n.exam}}).toDate(), QDate(g_n.cy, 12, 24));
    EXPECT_EQ(r->variable("Ведомость"), QString::number(g_n.exam));
    EXPECT_EQ(r->variable("Группа_по_ведомости"), "'" + g_n.group + "'");
    EXPECT_EQ(r->variable("Семестр"), "1");
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("ЭКЗАМЕНАЦИОННАЯ ВЕДОМОСТЬ № " + QString::number(g_n.exam))) << text.toStdString();
    for (const char *f : kSurnames)
        EXPECT_TRUE(text.contains(QString::fromUtf8(f))) << f;
    const QStringList codes = barcodesOf(pdf);
    QStringList expected{QString::number(g_n.exam)};
    for (int s : g_n.students)
        expected << QString::number(qint64(g_n.exam) * 100000000 + s);
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()), QSet<QString>(expected.begin(), expected.end())) << codes.join(" ").toStdString();
    ASSERT_EQ(codes.size(), expected.size());

    // From another group's page the sheet's code finds the sheet; its line four times gives 3, 4, 5, 5.
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.other)));
    scan(w, codes.at(codes.indexOf(QString::number(g_n.exam))));
    EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_n.group);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.exam);
    EXPECT_TRUE(w->MarksPanelOpen());
    EXPECT_TRUE(w->BarEdit1->text().isEmpty());
    const QString line = QString::number(qint64(g_n.exam) * 100000000 + g_n.students[1]);
    ASSERT_TRUE(codes.contains(line));
    QList<int> marks;
    for (int k = 0; k < 4; ++k) {
        scan(w, line);
        marks << markOf(g_n.exam, g_n.students[1]).toInt();
    }
    EXPECT_EQ(marks, QList<int>({3, 4, 5, 5}));
    EXPECT_EQ(w->fdsSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[1]);
    EXPECT_EQ(w->fdsSM->fieldByName("MARK").asInteger(), 5);
    EXPECT_FALSE(w->fdsSM->fieldByName("METODIST").asString().isEmpty()) << "the database records who marked";
    EXPECT_TRUE(markOf(g_n.exam, g_n.students[0]).isNull()) << "the others untouched";
    // With the marks panel open a single code is a student's.
    scan(w, g_n.students[2]);
    EXPECT_EQ(markOf(g_n.exam, g_n.students[2]).toInt(), 3);

    // The pass/fail sheet's printed line, whatever the mark was: passed (-1).
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.pass)));
    {
        Answers none(QMessageBox::Ok);
        pdf = printSheet(w, "pass.pdf");
        EXPECT_TRUE(none.seen.isEmpty()) << "a dated sheet is not asked about";
    }
    EXPECT_TRUE(run("pdftotext", {"-layout", pdf, "-"}).contains("ЗАЧЕТНАЯ ВЕДОМОСТЬ"));
    const QString passLine = QString::number(qint64(g_n.pass) * 100000000 + g_n.students[0]);
    ASSERT_TRUE(barcodesOf(pdf).contains(passLine));
    w->DBGridSheets->CloseRowDetailPanel();
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.sub1)));  // another sheet is current: the code finds its own
    scan(w, passLine);
    EXPECT_EQ(markOf(g_n.pass, g_n.students[0]).toInt(), -1);
    scan(w, passLine);
    EXPECT_EQ(markOf(g_n.pass, g_n.students[0]).toInt(), -1);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.pass);
    EXPECT_EQ(markOf(g_n.sub1, g_n.students[0]).toInt(), 4);
    // The group report of the sheet with its marks open names the current student.
    ASSERT_TRUE(w->fdsSM->locate("STUDENT_ID", QVariant(g_n.students[2])));
    printSheet(w, "pass2.pdf");
    EXPECT_EQ(r->variable("Студент"), QString::number(g_n.students[2]));
    EXPECT_EQ(w->fdsSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[2]);
    EXPECT_EQ(dbValue("select DATE_ from SM where SHEET_ID = :S and STUDENT_ID = :T", {{"S", g_n.pass}, {"T", g_n.students[2]}}).toDate(),
              QDate(g_n.cy, 12, 24)) << "the mark row without a date dated today";
    closeModule(w);
}

TEST(Sheets, CodeBoundariesErrorsAndMisses) {
    // Split of codes: above 100000000 combined, otherwise by the marks panel.
    struct Case {
        qint64 code;
        bool panel;
        qint64 sheet, student;
    };
    const Case cases[] = {
        {100000000, false, 100000000, 0}, {100000000, true, 0, 100000000}, {100000001, false, 1, 1},
        {100000001, true, 1, 1},          {99999999, false, 99999999, 0},  {12300000045, false, 123, 45},
        {200000000, true, 2, 0},          {1, true, 0, 1},                 {0, false, 0, 0},
        {Q_INT64_C(9223372036854775807), false, Q_INT64_C(92233720368), 54775807},
    };
    for (const Case &c : cases) {
        const auto s = TfrmContingent::SplitSheetCode(c.code, c.panel);
        EXPECT_EQ(s.sheet, c.sheet) << c.code;
        EXPECT_EQ(s.student, c.student) << c.code;
    }
    for (auto [audience, group] : {std::pair{"ИВТ-231/1", "ИВТ-231"}, {"ИВТ-231*англ", "ИВТ-231"}, {"ИВТ-231 №2", "ИВТ-231"},
                                   {"ИВТ-231", "ИВТ-231"}, {"ИВТ-231/2*a", "ИВТ-231"}})
        EXPECT_EQ(TfrmContingent::AudienceGroup(QString::fromUtf8(audience)), QString::fromUtf8(group));

    const kalmora::test::FixedNow fixed(QDateTime(QDate(g_n.cy, 12, 26), QTime(9, 0)));
    auto *w = openSheets();
    ASSERT_TRUE(w);
    const QVariant before = markOf(g_n.sub3, g_n.students[0]);
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.sub3)));
    ASSERT_TRUE(w->OpenMarksPanel());
    // Not a number, or past 64 bits: the conversion error; the text stays.
    for (const QString &text : {QString("12a4"), QString("9223372036854775808"), QString("  ")}) {
        Answers boxes(QMessageBox::Ok);
        scan(w, text);
        ASSERT_EQ(boxes.seen.size(), 1) << text.toStdString();
        EXPECT_TRUE(boxes.seen[0].contains("не является целым числом")) << boxes.seen[0].toStdString();
        EXPECT_EQ(w->BarEdit1->text(), text);
    }
    // A combined code whose sheet is not in the list (last year's, another's, none): told, nothing marked.
    for (qint64 sheet : {qint64(g_n.old), qint64(2147483647), Q_INT64_C(92233720368)}) {
        Answers boxes(QMessageBox::Ok);
        scan(w, sheet * 100000000 + g_n.students[0]);
        ASSERT_EQ(boxes.seen.size(), 1) << sheet;
        EXPECT_TRUE(boxes.seen[0].contains(QString::number(sheet))) << boxes.seen[0].toStdString();
        EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.sub3);
        EXPECT_TRUE(w->BarEdit1->text().isEmpty());
    }
    EXPECT_EQ(markOf(g_n.sub3, g_n.students[0]), before);
    EXPECT_EQ(markOf(g_n.old, g_n.students[0]).toInt(), 4);
    // A student who is not on the sheet: nothing changes, the field is cleared, the status bar says so.
    {
        Answers boxes(QMessageBox::Ok);
        scan(w, qint64(g_n.sub1) * 100000000 + g_n.students[3]);
        EXPECT_TRUE(boxes.seen.isEmpty());
    }
    EXPECT_TRUE(w->BarEdit1->text().isEmpty());
    EXPECT_TRUE(g_main->statusBar()->currentMessage().contains(QString::number(g_n.students[3])));
    EXPECT_TRUE(dbValue("select count(*) from SM where SHEET_ID = :S and STUDENT_ID = :T", {{"S", g_n.sub1}, {"T", g_n.students[3]}})
                    .toInt() == 0);
    // A sheet with a date but no mark rows gets today's date when scanned.
    w->DBGridSheets->CloseRowDetailPanel();
    scan(w, g_n.dated);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.dated);
    EXPECT_EQ(dbValue("select DATE_ from SHEET where ID = :I", {{"I", g_n.dated}}).toDate(), QDate(g_n.cy, 12, 26));
    EXPECT_TRUE(w->MarksPanelOpen());
    // Sub-group sheets are found from another group in group mode: "/", "*" and " №".
    for (int sheet : {g_n.sub1, g_n.sub2, g_n.sub3}) {
        w->DBGridSheets->CloseRowDetailPanel();
        ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.other)));
        scan(w, sheet);
        EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_n.group);
        EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), sheet);
    }
    // A dated sheet whose marks exist keeps its date.
    EXPECT_EQ(dbValue("select DATE_ from SHEET where ID = :I", {{"I", g_n.sub1}}).toDate(), QDate(g_n.cy, 12, 20));
    // Without the group mode the codes find the sheets in the whole list.
    w->aTOC->Execute();
    ASSERT_FALSE(w->GroupMode());
    w->DBGridSheets->CloseRowDetailPanel();
    scan(w, g_n.pass);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.pass);
    w->aTOC->Execute();
    closeModule(w);
}

TEST(Sheets, SheetPostReadsItsMarksAgainAndMarkPostReadsTheSheet) {
    auto *w = openSheets();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.sub2)));
    ASSERT_TRUE(w->OpenMarksPanel());
    int opens = 0;
    QObject::connect(w->fdsSM, &TpFIBDataSet::opened, w, [&opens] { ++opens; });
    // Another user's mark arrives; the sheet's post shows it.
    Admin().db.execute("update SM set MARK = -1 where SHEET_ID = :S and STUDENT_ID = :T", {{"S", g_n.sub2}, {"T", g_n.students[2]}});
    w->fdsSheet->edit();
    w->fdsSheet->fieldByName("DATE_").setValue(QDate(g_n.cy, 12, 27));
    w->fdsSheet->post();
    EXPECT_GE(opens, 1);
    ASSERT_TRUE(w->fdsSM->locate("STUDENT_ID", QVariant(g_n.students[2])));
    EXPECT_EQ(w->fdsSM->fieldByName("MARK").asInteger(), -1);
    // The teacher chosen by name is stored by key.
    const QVariant teacher = dbValue("select first 1 skip 1 p.PERSON_ID from POST p order by p.ID");
    w->fdsSheet->edit();
    w->fdsSheet->fieldByName("PERSON_ID").setValue(teacher);
    w->fdsSheet->post();
    EXPECT_EQ(dbValue("select PERSON_ID from SHEET where ID = :I", {{"I", g_n.sub2}}), teacher);
    closeModule(w);
}

TEST(Sheets, ReReadSheetRowShowsTheDisciplineUnderItsTitle) {
    // The select names two columns NAME (the lesson form's and the discipline's); a row re-read
    // after its post or on request gives each column of the grid its own value again.
    auto *w = openSheets();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.dated)));
    TColumnEh *title = w->DBGridSheets->Columns().ColumnByName("NAME1");
    EXPECT_EQ(title->TitleCaption(), "Название");
    const QVariantMap key{{"I", g_n.dated}};
    const QString discipline =
        dbValue("select d.NAME from DISCIPLINE d join SHEET s on s.DIS_CODE = d.CODE where s.ID = :I", key).toString();
    const QString lessonForm =
        dbValue("select f.NAME from DIC$LESSON_FORM f join SHEET s on s.LESSON_FORM = f.ID where s.ID = :I", key).toString();
    ASSERT_NE(discipline, lessonForm);
    const auto expectCells = [&](const char *when) {
        const int row = w->fdsSheet->currentRow();
        EXPECT_EQ(w->DBGridSheets->CellText(row, title).toStdString(), discipline.toStdString()) << when;
        EXPECT_EQ(w->fdsSheet->fieldByName("NAME").asString().toStdString(), lessonForm.toStdString()) << when;
        EXPECT_EQ(w->fdsSheet->fieldByName("CODE").asString().toStdString(),
                  dbValue("select DIS_CODE from SHEET where ID = :I", key).toString().toStdString()) << when;
    };
    expectCells("as read");
    w->fdsSheet->edit();
    w->fdsSheet->fieldByName("DATE_").setValue(QDate(g_n.cy, 9, 24));
    w->fdsSheet->post();
    expectCells("after the post");
    w->fdsSheet->refreshRecord();
    expectCells("after a re-read");
    EXPECT_EQ(w->fdsSheet->fieldByName("DATE_").asDate(), QDate(g_n.cy, 9, 24));
    closeModule(w);
}

TEST(Sheets, DistanceLearningLinkOpensTheWorkOrNothing) {
    auto *w = openSheets();
    ASSERT_TRUE(w);
    programSettings().WriteString("СДО", "Адрес", "https://sdo.example.edu/");
    UrlCatcher catcher;
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.exam)));
    ASSERT_TRUE(w->OpenMarksPanel());
    TColumnEh *rid = w->DBGridMarks->Columns().FindColumnByName("RID");
    ASSERT_TRUE(rid && rid->OnEditButtonClick);
    bool handled = false;
    ASSERT_TRUE(w->fdsSM->locate("STUDENT_ID", QVariant(g_n.students[0])));
    rid->OnEditButtonClick(*w->DBGridMarks, rid, nullptr, handled);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), "https://sdo.example.edu/mod/data/view.php?rid=70000");
    // Another student's row has no work: nothing opens, not the work browsed before.
    ASSERT_TRUE(w->fdsSM->locate("STUDENT_ID", QVariant(g_n.students[1])));
    rid->OnEditButtonClick(*w->DBGridMarks, rid, nullptr, handled);
    EXPECT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(w->RIDUrl().isEmpty());
    programSettings().DeleteKey("СДО", "Адрес");
    closeModule(w);
}

TEST(Sheets, ProgressTabJumpsToTheSheetAndTheStudentsLine) {
    auto *w = openSheets();
    ASSERT_TRUE(w);
    w->PageControl2->setCurrentWidget(w->tsStudent);
    ASSERT_TRUE(w->fdsStudent->locate("ID", QVariant(g_n.students[0])));
    ASSERT_TRUE(w->DBGridStudents->OpenRowDetailPanel());
    w->PageControl1->setCurrentWidget(w->tsProgress);
    ASSERT_TRUE(w->fdsStudentSM->active());
    QStringList lessons;
    w->fdsStudentSM->fetchAll();
    EXPECT_EQ(w->fdsStudentSM->recordCount(), 4) << "this year's sheets of the student";
    EXPECT_EQ(w->fdsStudentSM->fieldByName("KURS").asInteger(), 1);
    TColumnEh *button = w->DBGridEh1->Columns().FindColumnByName("SHEET_ID");
    ASSERT_TRUE(button && button->OnEditButtonClick);
    ASSERT_TRUE(w->fdsStudentSM->locate("SHEET_ID", QVariant(g_n.sub3)));
    bool handled = false;
    button->OnEditButtonClick(*w->DBGridEh1, button, nullptr, handled);
    EXPECT_EQ(w->PageControl2->currentWidget(), w->tsSheet);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.sub3);
    EXPECT_TRUE(w->MarksPanelOpen());
    EXPECT_EQ(w->fdsSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[0]);
    // Last year's sheet is not in the list while "Текущий год" is on: the page keeps its sheet.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    w->fdsStudentSM->conditions().find("Текущий год")->enabled = false;
    w->fdsStudentSM->applyConditions(true);
    ASSERT_TRUE(w->fdsStudentSM->locate("SHEET_ID", QVariant(g_n.old)));
    EXPECT_EQ(w->fdsStudentSM->fieldByName("MarkName").asString(), "хорошо");
    button->OnEditButtonClick(*w->DBGridEh1, button, nullptr, handled);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.sub3);
    // Debts: the rows without a mark.
    w->fdsStudentSM->conditions().find("Долги")->enabled = true;
    w->fdsStudentSM->applyConditions(true);
    w->fdsStudentSM->fetchAll();
    for (int r = 0; r < w->fdsStudentSM->recordCount(); ++r)
        EXPECT_TRUE(w->fdsStudentSM->isNull(r, w->fdsStudentSM->fieldByName("MARK").index()));
    closeModule(w);
}

// The sheets and the progress are read while their page is shown, and only then: hidden, they
// keep their rows while the group or the student changes, and are read again when shown.
TEST(Sheets, SheetsAndProgressAreReadWhileShownAndCurrentWhenShownAgain) {
    TAction *a = g_main->moduleAction(6);
    ASSERT_TRUE(a);
    {
        Answers boxes(QMessageBox::Ok);
        a->Execute();
        QApplication::processEvents();
    }
    auto *w = qobject_cast<TfrmContingent *>(ModuleWindowInstance(6));
    ASSERT_TRUE(w);
    int sheetReads = 0, progressReads = 0;
    QObject::connect(w->fdsSheet, &TpFIBDataSet::opened, w, [&] { ++sheetReads; });
    QObject::connect(w->fdsStudentSM, &TpFIBDataSet::opened, w, [&] { ++progressReads; });
    ASSERT_EQ(w->PageControl2->currentWidget(), w->tsStudent);
    EXPECT_FALSE(w->fdsSheet->active() || w->fdsSM->active() || w->fdsStudentSM->active())
        << "nothing of the sheets is read at opening";
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.group)));
    EXPECT_FALSE(w->fdsSheet->active());
    EXPECT_EQ(sheetReads, 0);

    // Shown: the group's sheets, and the list follows the group list.
    w->PageControl2->setCurrentWidget(w->tsSheet);
    EXPECT_TRUE(w->fdsSheet->active() && w->fdsSM->active());
    EXPECT_EQ(sheetReads, 1);
    EXPECT_EQ(sheetIds(w).size(), 6);
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.other)));
    EXPECT_TRUE(sheetIds(w).isEmpty());
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.group)));
    EXPECT_EQ(sheetIds(w).size(), 6);
    ASSERT_TRUE(w->fdsSheet->locate("ID", QVariant(g_n.sub1)));

    // Hidden: the group moves on, the sheets are not read.
    struct Step {
        const char *what;
        QString group;
        int reads;     // reads of the sheets when shown again
        int sheets;    // sheets listed then
    } steps[] = {{"another group", g_n.other, 1, 0},
                 {"the same group", g_n.other, 0, 0},
                 {"back to the group", g_n.group, 1, 6}};
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const int before = sheetReads;
        const QList<int> shown = sheetIds(w);
        w->PageControl2->setCurrentWidget(w->tsStudent);
        ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(st.group)));
        EXPECT_EQ(sheetReads, before) << "read while hidden";
        EXPECT_EQ(sheetIds(w), shown);
        w->PageControl2->setCurrentWidget(w->tsSheet);
        EXPECT_EQ(sheetReads - before, st.reads);
        EXPECT_EQ(sheetIds(w).size(), st.sheets);
        EXPECT_TRUE(w->fdsSM->active());
    }

    // The group mode switched off while the page is hidden: read when shown, every group's sheets.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    int before = sheetReads;
    w->aTOC->Execute();
    ASSERT_FALSE(w->GroupMode());
    EXPECT_EQ(sheetReads, before);
    w->PageControl2->setCurrentWidget(w->tsSheet);
    EXPECT_EQ(sheetReads, before + 1);
    EXPECT_TRUE(sheetIds(w).contains(g_n.exam));
    w->aTOC->Execute();  // shown: read at once
    ASSERT_TRUE(w->GroupMode());
    EXPECT_EQ(sheetReads, before + 2);
    EXPECT_EQ(sheetIds(w).size(), 6);

    // A barcode typed right after the group changed while hidden finds the group's sheet.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    ASSERT_TRUE(w->fdsStGroup->locate("CODE", QVariant(g_n.other)));
    w->PageControl2->setCurrentWidget(w->tsSheet);
    w->BarEdit1->setText(QString::number(g_n.sub1));
    QTest::keyClick(w->BarEdit1, Qt::Key_Return);
    EXPECT_EQ(w->fdsStGroup->fieldByName("CODE").asString(), g_n.group);
    EXPECT_EQ(w->fdsSheet->fieldByName("ID").asInteger(), g_n.sub1);
    EXPECT_TRUE(w->MarksPanelOpen());

    // The progress: read while the tab is shown in the student's open row.
    w->PageControl2->setCurrentWidget(w->tsStudent);
    ASSERT_TRUE(w->fdsStudent->locate("ID", QVariant(g_n.students[0])));
    w->PageControl1->setCurrentWidget(w->tsEGE);
    ASSERT_TRUE(w->DBGridStudents->OpenRowDetailPanel());
    EXPECT_EQ(progressReads, 0);
    EXPECT_FALSE(w->fdsStudentSM->active());
    w->PageControl1->setCurrentWidget(w->tsProgress);
    ASSERT_TRUE(w->fdsStudentSM->active());
    EXPECT_EQ(progressReads, 1);
    EXPECT_EQ(w->fdsStudentSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[0]);
    ASSERT_TRUE(w->fdsStudent->locate("ID", QVariant(g_n.students[1])));
    EXPECT_EQ(w->fdsStudentSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[1]) << "follows while shown";
    const int shownReads = progressReads;
    w->PageControl1->setCurrentWidget(w->tsEGE);
    ASSERT_TRUE(w->fdsStudent->locate("ID", QVariant(g_n.students[2])));
    EXPECT_EQ(progressReads, shownReads) << "read while hidden";
    EXPECT_EQ(w->fdsStudentSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[1]);
    w->PageControl1->setCurrentWidget(w->tsProgress);
    EXPECT_EQ(progressReads, shownReads + 1);
    EXPECT_EQ(w->fdsStudentSM->fieldByName("STUDENT_ID").asInteger(), g_n.students[2]);
    w->PageControl1->setCurrentWidget(w->tsEGE);
    w->PageControl1->setCurrentWidget(w->tsProgress);
    EXPECT_EQ(progressReads, shownReads + 1) << "shown again for the same student: not read";
    closeModule(w);
}

#include "test_sheets.moc"
