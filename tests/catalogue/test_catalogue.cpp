// The report catalogue on the run's database: report menus by rights and names, loading
// templates with their catalogue name, id and copies, saving back into the row or to a file;
// the data module's report components; the demo templates of folder 5 run end to end.
#include "FIBAliasStore.h"
#include "FIBErrors.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "data.h"
#include "frxFIBComponents.h"
#include "frxDesigner.h"
#include "frxDesignerForm.h"
#include "frxclass.h"
#include "frxexport.h"
#include "frxprepared.h"
#include "frxpreview.h"
#include "kwApplication.h"
#include "kwQRcode.h"
#include "kwReportCatalogue.h"
#include "kwReportRun.h"
#include "messages.h"
#include "numberwords.h"
#include "tag.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <span>

using namespace kalmora::test;

// Google Test looks for a PrintTo overload by argument lookup, so a failed comparison of two
// QStrings prints the text in quotes, such as "Акт сверки", instead of the object's bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A 64-bit number from the system generator is written in base 36 and cut to its first 8
// characters. A small number gives a shorter password; 35, for example, gives "z". Each run of the
// program gets fresh passwords for its users.
QString randomPassword() { return QString::number(QRandomGenerator::system()->generate64(), 36).left(8); }

// A connection of the test itself.
struct Connection {
    TpFIBDatabase db;
    // The transaction is made the database's default below, so every helper of this struct runs
    // its statements in it and commits it itself.
    TpFIBTransaction tr;
    Connection(const QString &user, const QString &password, const QString &role = {}) {
        db.setDatabaseName(database());
        QStringList params{"user_name=" + user, "password=" + password, "lc_ctype=WIN1251"};
        if (!role.isEmpty())
            params << "sql_role_name=" + role;
        db.setConnectParams(params);
        tr.setDefaultDatabase(&db);
        // The parameters give read committed with record versions and nowait, so each statement
        // sees rows that other connections have committed, and a lock conflict fails at once
        // instead of waiting.
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        db.setDefaultTransaction(&tr);
        db.open();
    }
    // Committing after each statement lets the data module's and the admin's own connections see
    // the change right away; without it, the rows stay in this connection's open transaction.
    void exec(const QString &sql, const QVariantMap &params = {}) {
        db.execute(sql, params);
        if (tr.inTransaction())
            tr.commit();
    }
    // The first column of the first row is returned. The transaction is then committed in the same
    // way as in exec.
    QVariant value(const QString &sql, const QVariantMap &params = {}) {
        const QVariant v = db.queryValue(sql, params);
        if (tr.inTransaction())
            tr.commit();
        return v;
    }
    // The rows come straight from selectRows; this helper has no commit step of its own.
    QList<QVariantList> rows(const QString &sql, const QVariantMap &params = {}) {
        return selectRows(db, sql, params);
    }
    // The template blob of one catalogue row is read. A missing row and a null source both give an
    // empty QByteArray, so callers such as the row 7 check cannot tell the two apart.
    QByteArray source(int id) {
        TpFIBDataSet ds;
        ds.setDatabase(&db);
        ds.setSelectSQL("select IBE$REPORT_SOURCE from IBE$REPORTS where IBE$REPORT_ID = :ID");
        ds.setParamValue("ID", id);
        ds.open();
        // isNull is checked before asBytes, so a null blob becomes an empty array rather than
        // being read.
        QByteArray b = ds.isEmpty() || ds.field(0)->isNull() ? QByteArray() : ds.field(0)->asBytes();
        ds.close();
        if (tr.inTransaction())
            tr.commit();
        return b;
    }
};

// Makes the program's transaction a snapshot: a report prepared in it and the counts it is
// checked against (read in the same transaction) see the same rows while other programs on the run's
// database add theirs.
void readOneSnapshot(TdmCommonData &data) {
    // The running transaction is ended before the parameters change, so that the transaction
    // started on the next line runs with the new ones.
    if (data.pFIBTransaction1->inTransaction())
        data.pFIBTransaction1->commit();
    // A read-only concurrency (snapshot) transaction: the report and the counts read after it in
    // this transaction see the same committed rows, even if other connections keep inserting.
    data.pFIBTransaction1->setTRParams({"read", "nowait", "concurrency"});
    data.pFIBTransaction1->startTransaction();
}

// Each call opens a new SYSDBA connection without a role. The caller owns it and closes it when
// the pointer goes.
std::unique_ptr<Connection> admin() {
    const Credentials c = sysdba();
    return std::make_unique<Connection>(c.user, c.password);
}

// A user name, its password and the one role it is granted, as created by fixture().
struct ServerUser {
    QString name, password, role;
};

// Server users of the roles, and a folder of catalogue rows, made once for the program.
struct Fixture {
    // The three roles' users. Their names carry the process id and their passwords are random, so
    // they are made fresh in each run.
    ServerUser rector, kassa, prep;
    // The parent id shared by the fixture's catalogue rows. It is also the tag of the menus built
    // in the menu tests.
    int folder = 0;
    QMap<QString, int> ids;   // report name -> id
};

// A one-page template is built: title band "ReportTitle1", 30 high, holding memo "Memo1", 500 by
// 30, with the given text. Its bytes are returned. Tests find the text again through
// textsOf(report, "Memo1") once the report is prepared.
QByteArray smallTemplate(const QString &text) {
    TfrxReport r;
    auto page = new TfrxReportPage(&r);
    page->setName("Page1");
    auto title = new TfrxReportTitle(page);
    title->setName("ReportTitle1");
    title->setHeight(30);
    auto m = new TfrxMemoView(title);
    m->setName("Memo1");
    m->setWidth(500);
    m->setHeight(30);
    m->setText(text);
    return r.saveToBytes();
}

// The users and rows are made once per process. The flag is set before any work, so a second call
// never creates them again; SetUpTestSuite and each test reach the same object.
Fixture &fixture() {
    static Fixture f;
    static bool made = false;
    if (made)
        return f;
    made = true;
    // With pid 4242 the users are KWC_R4242, KWC_K4242 and KWC_P4242. Processes running at the
    // same time on one database therefore do not share users.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    f.rector = {"KWC_R" + pid, randomPassword(), "RECTOR"};
    f.kassa = {"KWC_K" + pid, randomPassword(), "KASSA"};
    f.prep = {"KWC_P" + pid, randomPassword(), "PREP"};
    // The folder is 700000 plus the pid modulo 100000. Pid 123456 gives 700000 + 23456 = 723456,
    // so the value always lies between 700000 and 799999.
    f.folder = 700000 + int(QCoreApplication::applicationPid() % 100000);
    auto a = admin();
    for (const ServerUser *u : {&f.rector, &f.kassa, &f.prep}) {
        // "create or alter" reuses a user left over by an earlier run that had the same pid,
        // giving it the new password instead of failing.
        a->exec(QStringLiteral("create or alter user %1 password '%2'").arg(u->name, u->password));
        a->exec(QStringLiteral("grant %1 to %2").arg(u->role, u->name));
    }
    // A null rights value leaves IBE$REPORT_RIGHTS null, source false leaves the row without a
    // template, and copies 0 leaves COPIES null.
    struct Row {
        const char *name;
        const char *rights;
        bool source;
        int copies;
    };
    // The rows are what the menu test counts on. "Акт сверки" has no rights and 3 copies, so every
    // role sees it. "Журнал без шаблона" has no template, so it appears in no menu. "Ярлык
    // кафедры" is open only to KAFEDRA, a role no fixture user has.
    const Row rows[] = {
        {"Ведомость оплат", "KASSA, RECTOR", true, 0},
        {"Акт сверки", nullptr, true, 3},
        {"Журнал без шаблона", nullptr, false, 0},
        {"Квитанция", "KASSA", true, 0},
        {"Ярлык кафедры", "KAFEDRA", true, 0},
    };
    for (const Row &r : rows) {
        const QString name = QString::fromUtf8(r.name);
        QVariantMap p{{"P", f.folder}, {"N", name}};
        // A null pointer or false flag becomes an invalid QVariant. The insert then writes SQL
        // null rather than an empty string or an empty blob.
        p["R"] = r.rights ? QVariant(QString::fromUtf8(r.rights)) : QVariant();
        p["S"] = r.source ? QVariant(smallTemplate(QStringLiteral("Отчет «%1»").arg(name))) : QVariant();
        p["C"] = r.copies ? QVariant(r.copies) : QVariant();
        a->exec("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_RIGHTS, "
                "IBE$REPORT_SOURCE, COPIES) values (:P, :N, :R, :S, :C)",
                p);
        // The id the server generated is read back by parent and name, which are unique within the
        // fixture's folder. Tests then find each row by its name.
        f.ids[name] = a->value("select IBE$REPORT_ID from IBE$REPORTS where IBE$REPORT_PARENT_ID = :P and "
                               "IBE$REPORT_NAME = :N",
                               {{"P", f.folder}, {"N", name}})
                          .toInt();
    }
    return f;
}

// Every row under the fixture's folder is removed, including any a test added there, and then the
// three users are dropped.
void dropFixture() {
    Fixture &f = fixture();
    auto a = admin();
    a->exec("delete from IBE$REPORTS where IBE$REPORT_PARENT_ID = :P", {{"P", f.folder}});
    for (const ServerUser *u : {&f.rector, &f.kassa, &f.prep})
        a->exec("drop user " + u->name);
}

// Acts on modal windows while a call that opens them runs: `act` gets each new active modal
// window and returns true when it has dealt with it.
class ModalAnswers {
public:
    // A timer polls the active modal window every 20 ms. A modal dialog runs its own event loop,
    // so the timer still fires while the call that opened the dialog is blocked. The answers stop
    // when this object goes, together with its timer.
    explicit ModalAnswers(std::function<bool(QWidget *)> act) : m_act(std::move(act)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // A window that is still up after the action is tried again at the next tick.
            QWidget *w = QApplication::activeModalWidget();
            // A window counts as handled only when act returns true and the window is hidden
            // afterwards. Otherwise it is tried again on the next tick. m_last keeps one window
            // from being acted on twice.
            if (w && w != m_last && m_act(w) && !w->isVisible())
                m_last = w;
        });
        // The timer polls every 20 ms. That is short enough that a dialog is answered almost at
        // once, and it does not stall the loop.
        m_timer.start(20);
    }

private:
    std::function<bool(QWidget *)> m_act;
    // A QPointer becomes null when its widget is deleted, so the comparison never reads a window
    // that is gone.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Types the path into a save dialog and accepts it.
void chooseFile(QFileDialog *dialog, const QString &path) {
    // Qt's own file dialog has a line edit named "fileNameEdit", and typing there is what a user
    // does. If the edit is missing, selectFile is used instead. In both cases the dialog is then
    // accepted as if OK were pressed.
    if (auto edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
    else
        dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}

// The program's standard output is returned, decoded as UTF-8. If the program does not start
// within 10 s, a "<name did not start>" text is returned instead; it matches no expected text, so
// the assertion fails with that text in its message. The exit code is not checked.
QString run(const QString &program, const QStringList &args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("<%1 did not start>").arg(program);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each run of whitespace becomes one space and the ends are trimmed. pdftotext columns and line
// breaks such as "Всего групп:   3,\n студентов" then compare as "Всего групп: 3, студентов".
QString squeeze(QString s) { return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed(); }

// Texts of the objects of that name on every prepared page, in order.
QStringList textsOf(const TfrxReport &r, const QString &object) {
    QStringList out;
    for (const TfrxPreparedPage &p : r.preparedPages()->pages)
        for (const TfrxPrimitive &i : p.items)
            if (i.kind == TfrxPrimitive::Text && i.objectName == object)
                out.append(i.lines.join(QLatin1Char(' ')));
    return out;
}

QStringList captions(const QMenu &menu) {
    QStringList out;
    for (QAction *a : menu.actions())
        out.append(a->text());
    return out;
}

// The data module as the program makes it: an alias to the run's database, SYSDBA in the role
// RECTOR; then the report components.
class DataModule {
public:
    // The alias carries the user and the role RECTOR but no password. The password reaches the
    // connection through ISC_PASSWORD, which the Firebird client reads. The same sequence of calls
    // as the program's start follows.
    DataModule() {
        const Credentials c = sysdba();
        FIBAliasStore::save(QStringLiteral("KWCAT"), TFIBAlias{database(), {"user_name=" + c.user, "sql_role_name=RECTOR",
                                                                          "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        InitializeUnits();
        data = std::make_unique<TdmCommonData>(QStringList{QStringLiteral("KWCAT")});
        // The report components are added after the module exists. A second call keeps the
        // components already made, as the data module test checks.
        SetupReportComponents(*data);
    }
    // The module is destroyed first, while the variables it was made with are still set; only then
    // are the variables removed.
    ~DataModule() {
        data.reset();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }
    std::unique_ptr<TdmCommonData> data;
};

// The fixture is made once before the suite and dropped after it. The tests install message hooks
// that capture locals by reference, so TearDown puts back the unattended hook before those locals
// are gone.
class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture(); }
    static void TearDownTestSuite() { dropFixture(); }
    void TearDown() override { setMessageHook(kalmora::test::answerUnattended); }
};

}   // namespace

// ---- report menus ------------------------------------------------------------------------------

TEST_F(Catalogue, MenusListTheReportsEachRoleMaySeeByNameAboveTheFormItems) {
    Fixture &f = fixture();
    const Credentials c = sysdba();
    struct Case {
        QString user, password, role;
        QStringList expected;
    };
    // The expected lists are sorted by name. SYSDBA, with no role, sees every row that has a
    // template, "Ярлык кафедры" included. RECTOR and KASSA see the rows whose rights name their
    // role, plus the row with no rights. PREP sees only the row with no rights.
    const QList<Case> cases = {
        {c.user, c.password, QString(), {"Акт сверки", "Ведомость оплат", "Квитанция", "Ярлык кафедры"}},
        {f.rector.name, f.rector.password, f.rector.role, {"Акт сверки", "Ведомость оплат"}},
        {f.kassa.name, f.kassa.password, f.kassa.role, {"Акт сверки", "Ведомость оплат", "Квитанция"}},
        {f.prep.name, f.prep.password, f.prep.role, {"Акт сверки"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.user.toStdString() + " " + k.role.toStdString());
        Connection conn(k.user, k.password, k.role);
        QWidget form;
        QMenu menu;
        // The folder is taken from the menu's own tag here. The next test puts it on
        // menu.menuAction() instead.
        SetTag(&menu, f.folder);
        menu.addAction(QStringLiteral("Пункт формы"));
        QList<QAction *> clicked;
        // The report items are inserted above the form's own item, "Пункт формы", which was added
        // first. The expected list is therefore the reports followed by that item.
        BuildReportMenu(&menu, &conn.db, [&](QAction *item) { clicked.append(item); }, &form);
        QStringList expected = k.expected;
        expected << QStringLiteral("Пункт формы");
        EXPECT_EQ(captions(menu), expected);
        // The report without a template is nobody's item.
        EXPECT_FALSE(captions(menu).contains(QStringLiteral("Журнал без шаблона")));
        // Only the report items are checked. Each one's tag is its catalogue id, its status tip is
        // its caption, and the menu is its parent.
        for (QAction *a : menu.actions().mid(0, k.expected.size())) {
            EXPECT_EQ(Tag(a), f.ids.value(a->text())) << a->text().toStdString();
            EXPECT_EQ(a->statusTip(), a->text());
            EXPECT_EQ(a->parent(), &menu);
        }
        // Triggering an item calls the handler exactly once, with the action that was clicked.
        menu.actions().first()->trigger();
        ASSERT_EQ(clicked.size(), 1);
        EXPECT_EQ(clicked.first(), menu.actions().first());
    }
}

TEST_F(Catalogue, MenusTakeTheFolderFromTheMenuActionAndClicksEndWithTheForm) {
    Fixture &f = fixture();
    auto a = admin();
    QMenu menu;
    SetTag(menu.menuAction(), f.folder);
    int clicks = 0;
    auto form = std::make_unique<QObject>();
    BuildReportMenu(&menu, &a->db, [&](QAction *) { ++clicks; }, form.get());
    // SYSDBA sees 4 of the fixture's 5 rows; the row without a template is the one missing.
    ASSERT_EQ(captions(menu).size(), 4);
    menu.actions().at(1)->trigger();
    EXPECT_EQ(clicks, 1);
    // Once the form object is destroyed, a click reaches no handler. The form acts as the
    // handler's context, as with a Qt connection.
    form.reset();
    menu.actions().at(1)->trigger();
    EXPECT_EQ(clicks, 1) << "the handler is bound to the form";

    // An error of a report item goes to the standard error box, not through the menu.
    QMenu other;
    QStringList errors;
    // The hook collects the text of each message and answers Ok, so no box waits for a user.
    setMessageHook([&](const TMessageInfo &m) {
        errors << m.text;
        return QMessageBox::Ok;
    });
    QObject owner;
    // This overload takes the folder as an argument instead of a tag. An EfrxError thrown by the
    // handler is shown through the message box with the exception's text.
    BuildReportMenu(&other, f.folder, &a->db, [](QAction *) { throw EfrxError(QStringLiteral("Шаблон испорчен")); }, &owner);
    other.actions().first()->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Шаблон испорчен")});

    QMenu empty;
    // A folder with no rows leaves the menu empty. A null handler and a null form are then never
    // used.
    SetTag(&empty, 999999999);
    BuildReportMenu(&empty, &a->db, {}, nullptr);
    EXPECT_TRUE(empty.actions().isEmpty());
}

// ---- loading -----------------------------------------------------------------------------------

TEST_F(Catalogue, LoadingSetsTheTemplateNameIdAndCopies) {
    Fixture &f = fixture();
    auto a = admin();
    TfrxReport report;
    QAction item;
    // "Акт сверки" has COPIES 3 in the fixture. The last argument false loads the row without
    // showing it.
    SetTag(&item, f.ids.value(QStringLiteral("Акт сверки")));
    LoadCatalogueReport(&item, &a->db, &report, false);
    EXPECT_EQ(report.fileName(), QStringLiteral("Акт сверки"));
    EXPECT_EQ(report.tag(), f.ids.value(QStringLiteral("Акт сверки")));
    EXPECT_EQ(report.printOptions()->copies(), 3);
    // A report just loaded from the catalogue is not marked modified, so closing it asks nothing.
    EXPECT_FALSE(report.modified());
    ASSERT_TRUE(report.prepareReport());
    EXPECT_EQ(textsOf(report, "Memo1"), QStringList{QStringLiteral("Отчет «Акт сверки»")});

    // A row without a template clears the report; COPIES null prints one copy.
    SetTag(&item, f.ids.value(QStringLiteral("Журнал без шаблона")));
    // Although "Акт сверки" was loaded into this report a moment ago, its pages are gone. A row
    // without a template empties the report, yet name and tag still follow the row.
    LoadCatalogueReport(&item, &a->db, &report, false);
    EXPECT_TRUE(report.pages().isEmpty());
    EXPECT_EQ(report.fileName(), QStringLiteral("Журнал без шаблона"));
    EXPECT_EQ(report.tag(), f.ids.value(QStringLiteral("Журнал без шаблона")));
    EXPECT_EQ(report.printOptions()->copies(), 1);

    // Shown at once: prepared anew and previewed.
    SetTag(&item, f.ids.value(QStringLiteral("Квитанция")));
    int previewPages = -1;
    // Showing at once opens a modal preview. The answer records its page count and closes it,
    // which lets LoadCatalogueReport return.
    ModalAnswers answers([&](QWidget *w) {
        auto preview = qobject_cast<TfrxPreviewForm *>(w);
        if (!preview)
            return false;
        previewPages = preview->pageCount();
        preview->close();
        return true;
    });
    LoadCatalogueReport(&item, &a->db, &report, true);
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(textsOf(report, "Memo1"), QStringList{QStringLiteral("Отчет «Квитанция»")});

    // A template that cannot be read is an error of the report engine.
    const int broken = f.ids.value(QStringLiteral("Ярлык кафедры"));
    // The real template is kept and a broken one is written in its place. EXPECT_THROW does not
    // leave the test, so the restore on the last line runs either way and later tests load the
    // real template again.
    const QByteArray kept = a->source(broken);
    a->exec("update IBE$REPORTS set IBE$REPORT_SOURCE = :S where IBE$REPORT_ID = :ID",
            {{"S", QByteArray("<Page>not a report</Page>")}, {"ID", broken}});
    SetTag(&item, broken);
    EXPECT_THROW(LoadCatalogueReport(&item, &a->db, &report, false), EfrxError);
    a->exec("update IBE$REPORTS set IBE$REPORT_SOURCE = :S where IBE$REPORT_ID = :ID", {{"S", kept}, {"ID", broken}});
}

// ---- saving ------------------------------------------------------------------------------------

TEST_F(Catalogue, SavingAfterRunningReport7AsksAndWritesRow7) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    auto a = admin();
    ASSERT_TRUE(a->source(7).isEmpty()) << "row 7 is the folder \"Оплата\" without a template";
    QList<TMessageInfo> asked;
    // The hook reads answer by reference. Changing the variable later switches the hook's reply
    // from Yes to No without installing a new hook.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    setMessageHook([&](const TMessageInfo &m) {
        asked << m;
        return answer;
    });
    QAction item;
    SetTag(&item, 7);
    LoadCatalogueReport(&item, data.pFIBDatabase1, data.frxReport1, false);
    TfrxReport &report = *data.frxReport1;
    EXPECT_EQ(report.tag(), 7);
    EXPECT_EQ(report.fileName(), QStringLiteral("Оплата"));
    // Tag, name and modified flag are set again after loading the new bytes. The save therefore
    // sees row 7 and a pending change, whatever loading left in them.
    report.loadFromBytes(smallTemplate(QStringLiteral("Сохранено в строку 7")));
    report.setTag(7);
    report.setFileName(QStringLiteral("Оплата"));
    report.setModified(true);

    // The handler returns true only after writing the row. It asks one Yes/No confirmation that
    // names the id and the name.
    EXPECT_TRUE(frxDesigner1SaveReport(&report, false));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Сохранить отчет в базе c номером 7 и именем \"Оплата\"?"));
    EXPECT_EQ(asked[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(report.modified());
    const QByteArray saved = a->source(7);
    // The stored blob equals the report's own serialization, so loading it gives back the same
    // report.
    EXPECT_EQ(saved, report.saveToBytes());
    TfrxReport back;
    back.loadFromBytes(saved);
    ASSERT_TRUE(back.prepareReport());
    EXPECT_EQ(textsOf(back, "Memo1"), QStringList{QStringLiteral("Сохранено в строку 7")});

    // No: nothing written, the report stays modified.
    asked.clear();
    answer = QMessageBox::No;
    qobject_cast<TfrxMemoView *>(report.findComponent("Memo1"))->setText(QStringLiteral("Не сохранять"));
    // The flag is cleared before the save. The check after the No answer shows that the handler
    // itself marks the report modified again when the user refuses.
    report.setModified(false);
    EXPECT_FALSE(frxDesigner1SaveReport(&report, false));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(report.modified());
    EXPECT_EQ(a->source(7), saved);

    // Save as: always a file, no question, the row untouched.
    asked.clear();
    // The path has no extension. The dialog's "*.fr3" filter adds ".fr3", which is why the file is
    // looked for at path + ".fr3".
    const QString path = QDir(privateDir()).filePath(QStringLiteral("отчет 7"));
    QString title;
    QStringList filters;
    ModalAnswers answers([&](QWidget *w) {
        auto dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return false;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        chooseFile(dialog, path);
        return true;
    });
    // "Save as" shows no confirmation and leaves the row untouched. It returns false even though
    // the file was written.
    EXPECT_FALSE(frxDesigner1SaveReport(&report, true));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(title, QStringLiteral("Сохранить отчет"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Файлы отчетов (*.fr3)")});
    ASSERT_TRUE(QFile::exists(path + ".fr3"));
    TfrxReport file;
    ASSERT_TRUE(file.loadFromFile(path + ".fr3"));
    ASSERT_TRUE(file.prepareReport());
    EXPECT_EQ(textsOf(file, "Memo1"), QStringList{QStringLiteral("Не сохранять")});
    EXPECT_EQ(a->source(7), saved);

    // Row 7 is set back to a null source, so the first assertion of this test holds again in the
    // next run.
    a->exec("update IBE$REPORTS set IBE$REPORT_SOURCE = null where IBE$REPORT_ID = 7");
}

TEST_F(Catalogue, TheDesignerSavesThroughTheDataModulesHandler) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    auto a = admin();
    QStringList asked;
    setMessageHook([&](const TMessageInfo &m) {
        asked << m.text;
        return QMessageBox::Yes;
    });
    QAction item;
    SetTag(&item, 7);
    LoadCatalogueReport(&item, data.pFIBDatabase1, data.frxReport1, false);
    data.frxReport1->loadFromBytes(smallTemplate(QStringLiteral("Из конструктора")));
    TfrxDesigner frxDesigner1;
    // The designer form's save action goes to the data module's handler, the same function the
    // previous test calls directly.
    frxDesigner1.OnSaveReport = frxDesigner1SaveReport;
    {
        TfrxDesignerForm form(data.frxReport1, &frxDesigner1);
        // Without asking on close, destroying the form at the end of this scope opens no question
        // box that would block the test.
        form.askOnClose = false;
        data.frxReport1->setModified(true);
        EXPECT_TRUE(form.save(false));
        EXPECT_EQ(asked, QStringList{QStringLiteral("Сохранить отчет в базе c номером 7 и именем \"Оплата\"?")});
        EXPECT_EQ(a->source(7), data.frxReport1->saveToBytes());
        // "Сохранить как..." goes to a file.
        asked.clear();
        const QString path = QDir(privateDir()).filePath(QStringLiteral("designer.fr3"));
        ModalAnswers answers([&](QWidget *w) {
            auto dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return false;
            chooseFile(dialog, path);
            return true;
        });
        // "Сохранить как..." writes the file and asks nothing. The path already ends in .fr3, so
        // the file is found under that exact name.
        EXPECT_FALSE(form.save(true));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_TRUE(QFile::exists(path));
    }
    a->exec("update IBE$REPORTS set IBE$REPORT_SOURCE = null where IBE$REPORT_ID = 7");
}

TEST_F(Catalogue, ATemplateFromNoCatalogueRowIsSavedToAFile) {
    auto a = admin();
    QStringList asked;
    setMessageHook([&](const TMessageInfo &m) {
        asked << m.text;
        return QMessageBox::Yes;
    });
    TfrxReport report;
    report.loadFromBytes(smallTemplate(QStringLiteral("Новый отчет")));
    // Tag 0 stands for no catalogue row. For such a report SaveCatalogueReport asks no question
    // and goes straight to a file dialog.
    ASSERT_EQ(report.tag(), 0);
    // Cancelled: nothing written.
    bool seen = false;
    {
        ModalAnswers cancel([&](QWidget *w) {
            auto dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return false;
            seen = true;
            // Rejecting the dialog returns false and writes nothing. The flag shows that the
            // dialog did open.
            dialog->reject();
            return true;
        });
        EXPECT_FALSE(SaveCatalogueReport(&a->db, &report, false));
    }
    EXPECT_TRUE(seen);
    const QString path = QDir(privateDir()).filePath(QStringLiteral("new.fr3"));
    ModalAnswers save([&](QWidget *w) {
        auto dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return false;
        chooseFile(dialog, path);
        return true;
    });
    // The file is written but the call still returns false, because no catalogue row was saved.
    EXPECT_FALSE(SaveCatalogueReport(&a->db, &report, false));
    EXPECT_TRUE(asked.isEmpty());
    TfrxReport file;
    ASSERT_TRUE(file.loadFromFile(path));
    ASSERT_TRUE(file.prepareReport());
    EXPECT_EQ(textsOf(file, "Memo1"), QStringList{QStringLiteral("Новый отчет")});
}

TEST_F(Catalogue, AFailedSaveKeepsTheReportModified) {
    Fixture &f = fixture();
    setMessageHook([](const TMessageInfo &) { return QMessageBox::Yes; });
    auto a = admin();
    const int id = f.ids.value(QStringLiteral("Квитанция"));
    const QByteArray before = a->source(id);

    // The cashier may read the catalogue but not change it.
    Connection kassa(f.kassa.name, f.kassa.password, f.kassa.role);
    TfrxReport report;
    QAction item;
    SetTag(&item, id);
    LoadCatalogueReport(&item, &kassa.db, &report, false);
    report.setModified(true);
    EXPECT_THROW(SaveCatalogueReport(&kassa.db, &report, false), EDatabaseError);
    EXPECT_TRUE(report.modified());
    EXPECT_EQ(a->source(id), before);

    // A row that is gone is not reported as saved.
    report.setTag(999999999);
    try {
        SaveCatalogueReport(&a->db, &report, false);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("999999999"))) << e.message().toStdString();
    }
    EXPECT_TRUE(report.modified());
}

// ---- the data module's components ----------------------------------------------------------------

TEST_F(Catalogue, DataModuleComponentsAndTheCommonReportsMenu) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    ASSERT_TRUE(data.Connected());
    ASSERT_TRUE(data.frxReport1 && data.frxFIBComponents1);
    EXPECT_EQ(data.frxReport1->name(), QStringLiteral("frxReport1"));
    EXPECT_EQ(data.frxFIBComponents1->objectName(), QStringLiteral("frxFIBComponents1"));
    // The report's default connection is the FIB components object, which in turn points at the
    // module's database.
    EXPECT_EQ(data.frxReport1->defaultConnection(), static_cast<TfrxDatabaseConnection *>(data.frxFIBComponents1));
    EXPECT_EQ(data.frxFIBComponents1->defaultDatabase(), data.pFIBDatabase1);
    EXPECT_TRUE(data.frxReport1->printOptions()->printer().isEmpty());

    // The export filters and their settings.
    ASSERT_TRUE(data.frxSimpleTextExport1 && data.frxCSVExport1 && data.frxPDFExport1 && data.frxRTFExport1 &&
                data.frxXLSExport1 && data.frxHTMLExport1);
    // Each entry gives a filter, its expected object name, and a property read by name through
    // QObject::property. A misspelled property name yields an invalid QVariant, so the comparison
    // fails instead of passing silently.
    struct Setting {
        QObject *filter;
        const char *name;
        const char *property;
        QVariant value;
    };
    const Setting settings[] = {
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "ShowProgress", true},
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "OverwritePrompt", false},
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "DeleteEmptyColumns", true},
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "Frames", false},
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "EmptyLines", false},
        {data.frxSimpleTextExport1, "frxSimpleTextExport1", "OEMCodepage", false},
        {data.frxCSVExport1, "frxCSVExport1", "Separator", QStringLiteral(";")},
        {data.frxCSVExport1, "frxCSVExport1", "OEMCodepage", false},
        {data.frxCSVExport1, "frxCSVExport1", "UTF8", false},
        {data.frxCSVExport1, "frxCSVExport1", "NoSysSymbols", true},
        {data.frxCSVExport1, "frxCSVExport1", "ForcedQuotes", false},
        {data.frxPDFExport1, "frxPDFExport1", "Quality", 95},
        {data.frxPDFExport1, "frxPDFExport1", "Outline", false},
        {data.frxPDFExport1, "frxPDFExport1", "Background", false},
        {data.frxRTFExport1, "frxRTFExport1", "ExportPictures", true},
        {data.frxRTFExport1, "frxRTFExport1", "Wysiwyg", true},
        {data.frxRTFExport1, "frxRTFExport1", "HeadersFootersAsText", true},
        {data.frxXLSExport1, "frxXLSExport1", "AsText", false},
        {data.frxXLSExport1, "frxXLSExport1", "Background", true},
        {data.frxXLSExport1, "frxXLSExport1", "FastExport", true},
        {data.frxXLSExport1, "frxXLSExport1", "PageBreaks", true},
        {data.frxXLSExport1, "frxXLSExport1", "EmptyLines", true},
        {data.frxHTMLExport1, "frxHTMLExport1", "FixedWidth", true},
        {data.frxHTMLExport1, "frxHTMLExport1", "ExportPictures", true},
        {data.frxHTMLExport1, "frxHTMLExport1", "Background", false},
        {data.frxHTMLExport1, "frxHTMLExport1", "Centered", false},
        {data.frxHTMLExport1, "frxHTMLExport1", "EmptyLines", true},
    };
    for (const Setting &s : settings) {
        EXPECT_EQ(s.filter->objectName(), QString::fromLatin1(s.name));
        EXPECT_EQ(s.filter->property(s.property), s.value) << s.name << "." << s.property;
        EXPECT_EQ(s.filter->parent(), &data);
    }
    // All six filters must also be among the registered export filters. Being registered is what
    // offers them in the preview's export list.
    const QList<TfrxCustomExportFilter *> offered = TfrxCustomExportFilter::registered();
    for (QObject *f : {static_cast<QObject *>(data.frxSimpleTextExport1), static_cast<QObject *>(data.frxCSVExport1),
                       static_cast<QObject *>(data.frxPDFExport1), static_cast<QObject *>(data.frxRTFExport1),
                       static_cast<QObject *>(data.frxXLSExport1), static_cast<QObject *>(data.frxHTMLExport1)})
        EXPECT_TRUE(offered.contains(qobject_cast<TfrxCustomExportFilter *>(f))) << f->objectName().toStdString();

    // A second set-up keeps the components it made.
    TfrxReport *report = data.frxReport1;
    TfrxPDFExport *pdf = data.frxPDFExport1;
    SetupReportComponents(data);
    EXPECT_EQ(data.frxReport1, report);
    EXPECT_EQ(data.frxPDFExport1, pdf);

    // "Общие отчеты": the demo templates of folder 5, each run and shown at once.
    ASSERT_TRUE(data.BuildReportMenu);
    QMenu common;
    SetTag(common.menuAction(), 5);
    // BuildReportMenu is a callable member of the module. The folder is passed explicitly, and the
    // menu action's tag is set to the same 5.
    data.BuildReportMenu(&common, 5);
    // The demo's templates of folder 5 (the designed group lists among them), by name.
    EXPECT_EQ(captions(common), (QStringList{"Карточки студентов с QR-кодом", "Сводка оплат по группам",
                                             "Списки студентов по группам", "Список учебных групп"}));
    // The item is found by its caption, because the order of the demo folder's rows is not relied
    // on here.
    QAction *groups = nullptr;
    for (QAction *a : common.actions())
        if (a->text() == QStringLiteral("Список учебных групп"))
            groups = a;
    ASSERT_TRUE(groups && groups->text() == QStringLiteral("Список учебных групп"));
    int pages = -1;
    ModalAnswers answers([&](QWidget *w) {
        auto preview = qobject_cast<TfrxPreviewForm *>(w);
        if (!preview)
            return false;
        pages = preview->pageCount();
        preview->close();
        return true;
    });
    // One click loads the row, prepares it and opens the modal preview, which the answer closes.
    // The report then carries the clicked item's id and name.
    groups->trigger();
    EXPECT_GE(pages, 1);
    EXPECT_EQ(data.frxReport1->tag(), Tag(groups));
    EXPECT_EQ(data.frxReport1->fileName(), QStringLiteral("Список учебных групп"));
}

// ---- reports run from a window ------------------------------------------------------------------

namespace {

// A template of its own in the fixture's folder: six variables read with their samples, one
// declared and never read.
const char *const kRunTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TfrxReport Name=\"frxReport1\" Version=\"1\"><Variables>"
    "<Variable Name=\"Студент\" Value=\"1001\"/><Variable Name=\"Дата справки\" Value=\"'12.12.2026'\"/>"
    "<Variable Name=\"code\" Value=\"'ИВТ-231'\"/><Variable Name=\"Login_\" Value=\"'st_12345'\"/>"
    "<Variable Name=\"Ведомость\" Value=\"0\"/><Variable Name=\"Прочее\" Value=\"''\"/>"
    "<Variable Name=\"Не читается\" Value=\"5\"/></Variables>"
    "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"40\"><TfrxMemoView Name=\"M\" "
    "Width=\"700\" Height=\"20\" Text=\"[Студент] [Дата справки] [code] [Login_] [Ведомость] [Прочее]\"/>"
    "</TfrxReportTitle></TfrxReportPage></TfrxReport>";

// A window with three datasets of one row, a row with empty fields, and no row.
struct RunWindow {
    // The datasets are children of this widget. ds() finds them by object name, as a report run
    // looks in the window's children.
    QWidget window;
    // "full" has one row with every field set. "blank" has one row where DATE_ and LOGIN_ are
    // null. "none" has the same columns, but "where 1 = 0" leaves it without rows. Each dataset is
    // opened at once.
    RunWindow(TpFIBDatabase *db) {
        const struct {
            const char *name, *sql;
        } sets[] = {
            {"full", "select 5012 ID, date '2026-10-05' DATE_, 'ИВТ-231' CODE, 'st_5012' LOGIN_ from rdb$database"},
            {"blank", "select 5012 ID, cast(null as date) DATE_, 'ИВТ-231' CODE, cast(null as varchar(20)) LOGIN_ "
                      "from rdb$database"},
            {"none", "select 5012 ID, date '2026-10-05' DATE_, 'ИВТ-231' CODE, 'st_5012' LOGIN_ from rdb$database "
                     "where 1 = 0"},
        };
        for (const auto &d : sets) {
            auto *ds = new TpFIBDataSet(&window);
            ds->setObjectName(QString::fromLatin1(d.name));
            ds->setDatabase(db);
            ds->setSelectSQL(QString::fromUtf8(d.sql));
            ds->open();
        }
    }
    // A name with no dataset gives nullptr.
    TpFIBDataSet *ds(const char *name) { return window.findChild<TpFIBDataSet *>(QString::fromLatin1(name)); }
};

}   // namespace

// A report run from a window gets the values of the window's current rows: by its table, by a
// field of the same name, or as the window's own; what the template reads and the window does not
// give stops the run with one warning that says what to choose, and nothing is shown. While
// designing, the same template shows its samples, which print nowhere; the main window's common
// reports, which give nothing, refuse such a template too.
TEST_F(Catalogue, RunsFromAWindowGiveTheRowsValuesOrSayWhatIsMissing) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    Fixture &f = fixture();
    auto a = admin();
    // A temporary catalogue row holding kRunTemplate is added to the fixture's folder, and its
    // generated id is read back by name.
    a->exec("insert into IBE$REPORTS (IBE$REPORT_PARENT_ID, IBE$REPORT_NAME, IBE$REPORT_SOURCE) values (:P, 'Проба переменных', :S)",
            {{"P", f.folder}, {"S", QByteArray(kRunTemplate)}});
    const int id = a->value("select IBE$REPORT_ID from IBE$REPORTS where IBE$REPORT_PARENT_ID = :P and "
                            "IBE$REPORT_NAME = 'Проба переменных'",
                            {{"P", f.folder}})
                       .toInt();
    // The guard deletes the row even when an ASSERT leaves the test early, since leaving the
    // function still runs destructors.
    const auto dropRow = qScopeGuard([&a, id] { a->exec("delete from IBE$REPORTS where IBE$REPORT_ID = :I", {{"I", id}}); });
    QAction item;
    SetTag(&item, id);
    RunWindow w(data.pFIBDatabase1);
    QStringList said;
    setMessageHook([&said](const TMessageInfo &m) {
        said << m.text;
        return QMessageBox::Ok;
    });
    TfrxReport &r = *data.frxReport1;
    // With a modeless preview, show() returns while the preview is still open. closePreviews then
    // closes the visible preview forms and counts them, which tells whether the run showed a
    // preview.
    r.previewOptions()->setModal(false);
    const auto closePreviews = [] {
        int shown = 0;
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrxPreviewForm *>(tw); p && p->isVisible()) {
                ++shown;
                p->close();
            }
        return shown;
    };

    const char *const choose = "справку на вкладке «Справки»";
    // The row text of each definition is what a refusal asks the user to choose. A dataset with no
    // row gives "выберите справку на вкладке «Справки»" and no field name.
    const kw::ReportVariableDef fromNone[] = {
        {.name = "Студент", .dataSet = "none", .field = "ID", .kind = kw::ReportValue::Number, .row = choose},
        {.name = "Дата справки", .dataSet = "none", .field = "DATE_", .kind = kw::ReportValue::Date, .row = choose}};
    // A row is there but DATE_ is null. The refusal adds "с заполненным полем «DATE_»" to the same
    // request; ID 5012 is set and is not named.
    const kw::ReportVariableDef fromBlank[] = {
        {.name = "Студент", .dataSet = "blank", .field = "ID", .kind = kw::ReportValue::Number, .row = choose},
        {.name = "Дата справки", .dataSet = "blank", .field = "DATE_", .kind = kw::ReportValue::Date, .row = choose}};
    // "Не объявлена" does not appear in the template. The check in the loop shows that a
    // definition never adds a variable the template does not declare.
    const kw::ReportVariableDef fromFull[] = {
        {.name = "Студент", .dataSet = "full", .field = "ID", .kind = kw::ReportValue::Number, .row = choose},
        {.name = "Дата справки", .dataSet = "full", .field = "DATE_", .kind = kw::ReportValue::Date, .row = choose},
        {.name = "Не объявлена", .dataSet = "full", .field = "ID", .kind = kw::ReportValue::Number, .row = choose}};
    struct Case {
        const char *what;
        std::span<const kw::ReportVariableDef> table;
        const char *fields;   // the dataset whose fields give "code" and "Login_"
        bool own;             // the window gives "Ведомость" and "Прочее"
        QString said;         // empty: shown
    };
    const QString refused = QStringLiteral("Отчет «Проба переменных» не построен: ");
    // The second case gathers four problems into one message, joined by "; ". They are the empty
    // "none", the null LOGIN_ of "blank", the reason given for "Ведомость", and "Прочее", which
    // was neither set nor marked unavailable. "code" is set in "blank", so it is not named.
    const Case cases[] = {
        {"everything given", fromFull, "full", true, {}},
        {"no row, an empty field, a value of another page, one not given", fromNone, "blank", false,
         refused + "выберите справку на вкладке «Справки»; заполните поле «LOGIN_» в выбранной строке; "
                   "ведомость печатается со страницы «Ведомости»; значение переменной «Прочее» это окно отчету не передает."},
        {"a row whose field is empty", fromBlank, "full", true,
         refused + "выберите справку на вкладке «Справки» с заполненным полем «DATE_»."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        said.clear();
        // The run takes the catalogue row from the item and the window that supplies the values;
        // its name comes from the row.
        TkwReportRun run(&item, &w.window);
        EXPECT_EQ(run.name(), QStringLiteral("Проба переменных"));
        run.setFromRows(c.table);
        // The first listed dataset that has the field decides. In the second case "blank" is
        // searched before "full", so its null LOGIN_ is reported although "full" has a value. The
        // variables "code" and "Login_" match CODE and LOGIN_ whatever the case of the letters.
        run.setFromFields({w.ds(c.fields), w.ds("full")});
        if (c.own) {
            // The apostrophe in "д'Арк" comes out as typed in the printed text, so a quote inside
            // a value does not break the template's expression.
            run.set(QStringLiteral("Ведомость"), 77, kw::ReportValue::Number);
            run.set(QStringLiteral("Прочее"), QStringLiteral("д'Арк"), kw::ReportValue::Text);
        } else {
            run.unavailable(QStringLiteral("Ведомость"), QStringLiteral("ведомость печатается со страницы «Ведомости»"));
        }
        EXPECT_FALSE(r.hasVariable(QStringLiteral("Не объявлена"))) << "only what the template declares";
        // show() returns true only when a preview opened. A refusal shows exactly one message and
        // no preview.
        const bool shown = run.show();
        EXPECT_EQ(shown, c.said.isEmpty());
        EXPECT_EQ(closePreviews(), shown ? 1 : 0);
        if (shown) {
            EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
            // The values of the "full" row and of the window: ID 5012, date 05.10.2026, CODE,
            // LOGIN_, then 77 and the text of "Прочее".
            EXPECT_EQ(textsOf(r, "M"), QStringList{QStringLiteral("5012 05.10.2026 ИВТ-231 st_5012 77 д'Арк")});
        } else {
            EXPECT_EQ(said, QStringList{c.said});
        }
    }

    // Designing: the samples are shown in the preview, which says so and prints nothing; the
    // program's report refuses them again afterwards.
    LoadCatalogueReport(&item, data.pFIBDatabase1, &r, false);
    // The preview is made modal again so the answer below finds it as the active modal window.
    r.previewOptions()->setModal(true);
    said.clear();
    QString title;
    int pages = -1;
    QString printRefused;
    ModalAnswers answers([&](QWidget *window) {
        auto preview = qobject_cast<TfrxPreviewForm *>(window);
        if (!preview)
            return false;
        title = preview->windowTitle();
        pages = preview->pageCount();
        // Printing from a preview of samples raises an EfrxError starting "Документ не напечатан".
        // The message is kept so it can be checked after the preview closes.
        try {
            preview->print();
        } catch (const EfrxError &e) {
            printRefused = e.message();
        }
        preview->close();
        return true;
    });
    {
        TfrxDesigner designer;
        TfrxDesignerForm form(&r, &designer);
        form.askOnClose = false;
        form.action(QStringLiteral("aPreview"))->trigger();
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(title.contains("образец")) << title.toStdString();
    EXPECT_TRUE(printRefused.startsWith("Документ не напечатан")) << printRefused.toStdString();
    EXPECT_EQ(textsOf(r, "M"), QStringList{QStringLiteral("1001 12.12.2026 ИВТ-231 st_12345 0 ")});
    // Samples are allowed only while the designer's preview runs. Once the designer is gone,
    // preparing the template again throws EfrxSampleValues.
    EXPECT_FALSE(r.allowSampleValues);
    EXPECT_THROW(r.prepareReport(), EfrxSampleValues);

    // "Общие отчеты" give no values.
    QMenu common;
    // The common reports menu passes no values. Clicking the row therefore lists every variable
    // the template reads, in one message and in the template's order; "Не читается" is never read,
    // so it is not listed.
    data.BuildReportMenu(&common, f.folder);
    QAction *probe = nullptr;
    for (QAction *i : common.actions())
        if (Tag(i) == id)
            probe = i;
    ASSERT_TRUE(probe);
    said.clear();
    r.previewOptions()->setModal(false);
    probe->trigger();
    EXPECT_EQ(closePreviews(), 0);
    EXPECT_EQ(said, QStringList{refused + "значения переменных «Студент», «Дата справки», «code», «Login_», «Ведомость», "
                                          "«Прочее» это окно отчету не передает."});
    r.previewOptions()->setModal(true);
}

// ---- the demo templates ------------------------------------------------------------------------------

namespace {
// Looks up a demo row of folder 5 by name. A missing row gives a null value, which toInt turns
// into 0; callers assert the result is not 0.
int demoReport(Connection &c, const QString &name) {
    return c.value("select IBE$REPORT_ID from IBE$REPORTS where IBE$REPORT_PARENT_ID = 5 and IBE$REPORT_NAME = :N",
                   {{"N", name}})
        .toInt();
}

// The expected sums go through the same display format as the report's "#,##0.00", so group and
// decimal separators match whatever the engine prints.
QString money(double v) {
    TfrxDisplayFormat f;
    f.setKind(TfrxDisplayFormat::fkNumeric);
    f.setFormatStr(QStringLiteral("#,##0.00"));
    return f.format(v);
}
}   // namespace

TEST_F(Catalogue, DemoGroupListCountsTheStudentsAndExportsToPdf) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    auto a = admin();
    QAction item;
    SetTag(&item, demoReport(*a, QStringLiteral("Список учебных групп")));
    ASSERT_NE(Tag(&item), 0);
    LoadCatalogueReport(&item, data.pFIBDatabase1, data.frxReport1, false);
    TfrxReport &r = *data.frxReport1;
    EXPECT_TRUE(r.loadWarnings().isEmpty()) << r.loadWarnings().join("\n").toStdString();
    // The snapshot starts before the report runs, so the counts read below come from the same
    // committed rows as the printed totals.
    readOneSnapshot(data);
    ASSERT_TRUE(r.prepareReport());
    ASSERT_TRUE(data.pFIBTransaction1->inTransaction()) << "the report ended the snapshot";

    const qint64 groups = data.pFIBDatabase1->queryValue("select count(*) from STUDENT_GROUP").toLongLong();
    // Students are counted through the join, so a student whose group code matches no group is
    // left out, as in the report.
    const qint64 students = data.pFIBDatabase1->queryValue("select count(*) from STUDENT s join STUDENT_GROUP g on g.CODE = s.GROUP_CODE").toLongLong();
    ASSERT_GT(students, 0);
    EXPECT_EQ(textsOf(r, "TotalLabel"), QStringList{QStringLiteral("Всего групп: %1, студентов:").arg(groups)});
    EXPECT_EQ(textsOf(r, "Total"), QStringList{QString::number(students)});
    // One Cell2 is printed for each group, so its count equals the number of groups.
    EXPECT_EQ(textsOf(r, "Cell2").size(), groups);
    // Each speciality's subtotal is its students.
    const auto specialities = selectRows(*data.pFIBDatabase1, "select sp.SPEC_NAME, count(s.ID) from STUDENT_GROUP g left join DIC$SPEC sp on "
                               "sp.SHORT_NAME = g.SPEC left join STUDENT s on s.GROUP_CODE = g.CODE "
                               "group by sp.SPEC_NAME order by sp.SPEC_NAME");
    QStringList expected;
    for (const QVariantList &row : specialities)
        expected << QString::number(row[1].toLongLong());
    EXPECT_EQ(textsOf(r, "SpecTotal"), expected);
    // A group's row: its code and its students.
    const auto first = selectRows(*data.pFIBDatabase1, "select first 1 g.CODE, (select count(*) from STUDENT s where s.GROUP_CODE = g.CODE) "
                               "from STUDENT_GROUP g left join DIC$SPEC sp on sp.SHORT_NAME = g.SPEC "
                               "order by sp.SPEC_NAME, g.CODE");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(textsOf(r, "Cell2").value(0), first[0][0].toString());
    EXPECT_EQ(textsOf(r, "Cell5").value(0), QString::number(first[0][1].toLongLong()));

    const QString pdf = QDir(privateDir()).filePath(QStringLiteral("groups.pdf"));
    data.frxPDFExport1->setFileName(pdf);
    data.frxPDFExport1->exportReport(&r);
    // With -layout, pdftotext keeps the page's columns. squeeze then folds them, so "Всего групп:
    // N, студентов: M" is found on one line.
    const QString text = squeeze(run("pdftotext", {"-layout", pdf, "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("Список учебных групп"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Всего групп: %1, студентов: %2").arg(groups).arg(students)))
        << text.right(600).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из %1").arg(r.preparedPages()->count())));
}

TEST_F(Catalogue, DemoPaymentsSummaryForADateWithTheTotalInWords) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    auto a = admin();
    const QDate date(2026, 6, 30);
    QAction item;
    SetTag(&item, demoReport(*a, QStringLiteral("Сводка оплат по группам")));
    ASSERT_NE(Tag(&item), 0);
    LoadCatalogueReport(&item, data.pFIBDatabase1, data.frxReport1, false);
    TfrxReport &r = *data.frxReport1;
    EXPECT_TRUE(r.loadWarnings().isEmpty()) << r.loadWarnings().join("\n").toStdString();

    // The date is asked in the dialog before the run; Cancel runs nothing.
    r.dialogHook = [](QWidget *w) { QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->reject(); }); };
    EXPECT_FALSE(r.prepareReport());
    r.dialogHook = [date](QWidget *w) {
        auto edit = w->findChild<QDateEdit *>(QStringLiteral("DateEdit1"));
        ASSERT_TRUE(edit);
        edit->setDate(date);
        QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->accept(); });
    };
    // The snapshot starts after the cancelled run and before the real one, so the sums below read
    // the same rows as the report.
    readOneSnapshot(data);
    ASSERT_TRUE(r.prepareReport());
    r.dialogHook = {};
    ASSERT_TRUE(data.pFIBTransaction1->inTransaction()) << "the report ended the snapshot";

    // Negative amounts are charges, shown as positive; positive amounts are payments; the balance
    // is their sum. "PAY_DATE < 1 July 00:00" includes every time on 30 June: a payment at
    // 30.06.2026 18:00 counts, one at 01.07.2026 00:00 does not.
    const auto totals = selectRows(*data.pFIBDatabase1, 
        "select sum(iif(p.AMOUNT < 0, -p.AMOUNT, 0)), sum(iif(p.AMOUNT > 0, p.AMOUNT, 0)), sum(p.AMOUNT) "
        "from PAY p join STUDENT s on s.ID = p.STUDENT_ID join STUDENT_GROUP g on g.CODE = s.GROUP_CODE "
        "where p.PAY_DATE < :D",
        {{"D", QDateTime(date.addDays(1), QTime(0, 0))}});
    ASSERT_EQ(totals.size(), 1);
    const double charged = totals[0][0].toDouble(), paid = totals[0][1].toDouble(), balance = totals[0][2].toDouble();
    ASSERT_GT(paid, 0) << "the demo has payments before " << date.toString().toStdString();
    EXPECT_EQ(textsOf(r, "TitleDate"), QStringList{QStringLiteral("на 30.06.2026")});
    EXPECT_EQ(textsOf(r, "Sum3"), QStringList{money(charged)});
    EXPECT_EQ(textsOf(r, "Sum4"), QStringList{money(paid)});
    EXPECT_EQ(textsOf(r, "Sum5"), QStringList{money(balance)});
    // The amount in words is built by MoneyToStr from the same paid total. The report prints it
    // after "Оплачено всего: ".
    const QString words = QStringLiteral("Оплачено всего: ") + MoneyToStr(paid);
    EXPECT_EQ(textsOf(r, "PaidInWords"), QStringList{words});

    const QString pdf = QDir(privateDir()).filePath(QStringLiteral("payments.pdf"));
    data.frxPDFExport1->setFileName(pdf);
    data.frxPDFExport1->exportReport(&r);
    const QString text = squeeze(run("pdftotext", {pdf, "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("Сводка оплат обучения по группам"))) << text.left(400).toStdString();
    // The words are squeezed like the PDF text, so a line break inside them in the PDF still
    // matches.
    EXPECT_TRUE(text.contains(squeeze(words))) << text.right(800).toStdString();
    EXPECT_TRUE(text.contains(money(paid))) << text.right(800).toStdString();
}

namespace {
// Decodes the QR codes of the object on the rendered pages, in page order.
QStringList decodeQRCodes(const TfrxReport &r, const QString &object) {
    QStringList out;
    int n = 0;
    const double dpi = 300;
    for (const TfrxPreparedPage &page : r.preparedPages()->pages) {
        QImage img;
        for (const TfrxPrimitive &p : page.items) {
            if (p.objectName != object || p.kind != TfrxPrimitive::Image)
                continue;
            if (img.isNull())
                img = frxRenderPage(page, dpi);
            const double k = dpi / 96.0;
            const QRect px = QRectF(p.rect.left() * k - 20, p.rect.top() * k - 20, p.rect.width() * k + 40,
                                    p.rect.height() * k + 40)
                                 .toRect();
            const QString file = QDir(privateDir()).filePath(QStringLiteral("qr%1.png").arg(++n));
            img.copy(px).save(file);
            out.append(run("zbarimg", {"--quiet", "--raw", "-Sbinary", file}).trimmed());
        }
    }
    return out;
}
}   // namespace

TEST_F(Catalogue, DemoStudentCardsCarryAQRCodeOfTheirRow) {
    DataModule dm;
    TdmCommonData &data = *dm.data;
    auto a = admin();
    // The smallest group code among the students is chosen, so the group is sure to have students.
    const QString group = a->value("select min(GROUP_CODE) from STUDENT").toString();
    ASSERT_FALSE(group.isEmpty());
    // Each expected payload reads "ID <id>; <surname name patronymic>; <group>", ordered by name
    // and then ID. Null name parts become empty, and the join is trimmed.
    const auto rows = a->rows("select 'ID ' || s.ID || '; ' || trim(coalesce(s.F, '') || ' ' || coalesce(s.I, '') || "
                              "' ' || coalesce(s.O, '')) || '; ' || s.GROUP_CODE from STUDENT s "
                              "where s.GROUP_CODE = :G order by s.F, s.I, s.O, s.ID",
                              {{"G", group}});
    ASSERT_GT(rows.size(), 1);
    QStringList expected;
    for (const QVariantList &row : rows)
        expected << row[0].toString();

    QAction item;
    SetTag(&item, demoReport(*a, QStringLiteral("Карточки студентов с QR-кодом")));
    ASSERT_NE(Tag(&item), 0);
    LoadCatalogueReport(&item, data.pFIBDatabase1, data.frxReport1, false);
    TfrxReport &r = *data.frxReport1;
    EXPECT_TRUE(r.loadWarnings().isEmpty()) << r.loadWarnings().join("\n").toStdString();
    r.dialogHook = [group](QWidget *w) {
        auto edit = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        ASSERT_TRUE(edit);
        // The code is typed with a trailing space. The "Группа" text checked below shows the code
        // without it.
        edit->setText(group + QStringLiteral(" "));
        QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->accept(); });
    };
    ASSERT_TRUE(r.prepareReport());
    r.dialogHook = {};
    EXPECT_EQ(textsOf(r, "Group"), QStringList{QStringLiteral("Группа ") + group});
    EXPECT_EQ(textsOf(r, "Name").size(), expected.size());
    // The decoded payloads, in page order, must equal the rows in the query's order: one card and
    // one QR code for each student.
    EXPECT_EQ(decodeQRCodes(r, "QRcode1"), expected);
}
