// The base module window, the grid colours, the pick-list routines and the grid options dialog,
// with a small module window registered in the launcher like a real module, on the run's database.
#include "frmGridTest.h"
#include "frmTablesTest.h"

#include "FIBAliasStore.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "Main.h"
#include "kwColumnGroups.h"
#include "kwEhGridOptions.h"
#include "kwPendingChanges.h"
#include "launcher.h"
#include "messages.h"
#include "regini.h"
#include "tag.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The same tag links the factory registered in Env with the action returned by moduleAction(). The
// launcher finds the window's factory through this number.
constexpr int kModuleTag = 77;

// The connection is closed before its parameters change. The alias is cleared so that the explicit
// database name and credentials are used. The login prompt is turned off so that opening never
// waits for a dialog in an unattended run. sql_role_name is added only when a role is given.
void connectAs(const QString &user, const QString &password, const QString &role) {
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    if (db->connected())
        db->close();
    db->setAliasName(QString());
    db->setDatabaseName(kalmora::test::database());
    db->setConnectParams({"user_name=" + user, "password=" + password, "lc_ctype=WIN1251"});
    if (!role.isEmpty())
        db->setConnectParam("sql_role_name", role);
    db->setUseLoginPrompt(false);
    db->open();
}

// With the default empty role, no sql_role_name parameter is sent, so the user connects without a
// role.
void connectSysdba(const QString &role = QString()) {
    const auto c = kalmora::test::sysdba();
    connectAs(c.user, c.password, role);
}

// Runs once before the first test. Every test relies on what it sets up: the connected data
// module, the direct sysdba connection and the registered module window.
class Env : public ::testing::Environment {
public:
    void SetUp() override {
        // The data module connects through an alias; the server's credentials come from ISC_USER
        // and ISC_PASSWORD, as on a workstation.
        const auto c = kalmora::test::sysdba();
        // The alias holds no password. The password reaches the server only through ISC_PASSWORD,
        // set just below.
        FIBAliasStore::save("KWGRIDTEST", TFIBAlias{kalmora::test::database(), {"user_name=" + c.user, "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        // Collects the text of every message box shown while the data module connects, so that a
        // failed connection reports them in the assertion below. The hook captures the local list
        // by reference, so it is replaced before the list goes out of scope.
        QStringList boxes;
        setMessageHook([&boxes](const TMessageInfo &i) {
            boxes << i.text;
            return QMessageBox::Ok;
        });
        // The data module connects through the KWGRIDTEST alias. The assertion below reads the
        // result through dmCommonData.
        new TdmCommonData({"KWGRIDTEST"});
        setMessageHook(kalmora::test::answerUnattended);
        // The credentials in the environment are needed only while the data module connects. They
        // are removed afterwards.
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        // A failed ASSERT returns from SetUp at once. The sysdba connection and the module
        // registration that follow are then skipped.
        ASSERT_TRUE(dmCommonData->Connected()) << boxes.join("\n").toStdString();
        // Reconnects the same database object straight to the test database with a password. From
        // here on the alias is no longer used.
        connectSysdba();
        RegisterModuleWindow(kModuleTag, "TfrmGridTest", [] { return TkwChildForm::Create<TfrmGridTest>(); });
    }
};
// Registration happens during static initialisation, before RUN_ALL_TESTS. googletest takes
// ownership of the environment object.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The action is created on the first call and shared by all tests, so its Checked state carries
// from one test to the next. The tests rely on closing a module to clear it again.
TAction &moduleAction() {
    static auto *a = [] {
        auto *act = new TAction("aGridTest", "Тестовый модуль", nullptr);
        act->SetTag(kModuleTag);
        act->SetCategory("Модули");
        return act;
    }();
    return *a;
}

// Returns null when the launcher gives no window or a window of another class. show() and
// processEvents() let the first show and the events it posts run before the caller checks
// anything.
TfrmGridTest *openModule() {
    auto *w = qobject_cast<TfrmGridTest *>(ShowOrCreateModuleWindow(&moduleAction()));
    if (w) {
        w->show();
        QApplication::processEvents();
    }
    return w;
}

// close() schedules the window for deletion. Outside an event loop the deferred delete is not run
// by itself, so it is delivered here explicitly. After this call the window pointer is dangling.
void closeModule(TfrmGridTest *w) {
    QPointer<TfrmGridTest> p(w);
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

using kalmora::test::Answers;

// Simulates the grid's context menu being opened on g without showing it. The window's aboutToShow
// handlers read PopupComponent to learn which grid the commands act on.
void popupOn(TkwChildForm *w, TDBGridEh *g) {
    w->GridPopupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(g));
    emit w->GridPopupMenu->aboutToShow();
}

} // namespace

TEST(BaseWindow, PreparationOpensDataPreparesGridsThenRunsTheModuleCreation) {
    // Connecting with role PREP checks that a SYSDBA connection does not switch on that role's
    // condition.
    connectSysdba("PREP");
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Тестовый модуль");
    EXPECT_TRUE(moduleAction().Checked());
    EXPECT_TRUE(w->createdWithOpenData);
    EXPECT_TRUE(w->fdsStudent->active());
    EXPECT_TRUE(w->fdsStudent->autoCommit());
    EXPECT_TRUE(w->fdsFamily->active());
    // Tag 1: left closed, its conditions untouched.
    EXPECT_FALSE(w->fdsGroups->active());
    EXPECT_FALSE(w->fdsGroups->conditions().find("PREP$")->enabled);
    EXPECT_TRUE(w->fdsGroups->autoCommit());
    // SYSDBA with role PREP does not get the role's condition.
    EXPECT_FALSE(w->fdsStudent->conditions().find("PREP$")->enabled);
    auto *g = w->DBGridStudents;
    EXPECT_EQ(g->PopupMenu, w->GridPopupMenu);
    EXPECT_TRUE(g->SortLocal());
    EXPECT_TRUE(g->HorzScrollBarExtraPanelVisible());
    EXPECT_TRUE(g->UseMultiTitle());
    EXPECT_TRUE(g->DrawMemoText);
    EXPECT_TRUE(g->ColumnDefTitleButton);
    EXPECT_TRUE(g->FooterFont.bold());
    EXPECT_EQ(g->FooterColor, QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(g->RowDetailPanel().VertSizing);
    EXPECT_TRUE(g->AutoSortMarking && g->MultiSortMarking && g->RowHighlight);
    EXPECT_TRUE(static_cast<bool>(g->OnDblClick));
    EXPECT_TRUE(static_cast<bool>(g->GetCellParams));
    EXPECT_FALSE(g->SearchPanel().Enabled);
    // Titles "Caption - description": the description, with its leading space, is the hint.
    auto *id = g->Columns().ColumnByName("ID");
    // A title written as "Caption - description" is split at the dash. The hint keeps the space
    // that came after the dash.
    EXPECT_EQ(id->Title().Caption, "№");
    EXPECT_EQ(id->Title().Hint, " Код студента");
    EXPECT_EQ(g->Columns().ColumnByName("BUGET")->Title().Caption, "Бюджет");
    EXPECT_EQ(g->Columns().ColumnByName("BUGET")->Title().Hint, " Оплачивается ли обучение из средств бюджета");
    // The classifier column got the facet-1 lists from the module's creation.
    auto *sex = g->Columns().ColumnByName("OK$IN_01");
    EXPECT_EQ(sex->KeyList(), QStringList({"1", "2"}));
    EXPECT_EQ(sex->PickList(), QStringList({"Мужской", "Женский"}));
    // The grid shows the pick text that matches the stored key of row 0, not the key itself.
    EXPECT_EQ(g->CellText(0, sex), sex->PickTextOf(w->fdsStudent->value(0, w->fdsStudent->fieldByName("OK$IN_01").index())));
    // Footers: count of the rows and the static text.
    EXPECT_EQ(g->FooterText(id, 0), QString::number(w->fdsStudent->recordCount()));
    EXPECT_EQ(g->FooterText(sex, 0), "Всего:");
    // Title-button parameters: required fields get bold titles.
    w->fdsStudent->fieldByName("F").setRequired(true);
    TTitleParamsEh tp;
    tp.Font = g->font();
    g->OnGetBtnParams(*g, g->Columns().ColumnByName("F"), tp);
    EXPECT_TRUE(tp.Font.bold());
    tp.Font.setBold(false);
    g->OnGetBtnParams(*g, g->Columns().ColumnByName("I"), tp);
    EXPECT_FALSE(tp.Font.bold());
    w->fdsStudent->fieldByName("F").setRequired(false);
    closeModule(w);
    // Later tests expect a connection without a role.
    connectSysdba();
}

TEST(BaseWindow, RoleConditionIsSwitchedOnForAUserOfThatRole) {
    // The user name is unique per run. Id128 gives bare hex digits, and the first 8 are taken in
    // upper case, so reruns do not clash with a leftover user.
    const QString user = "KWGRID" + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    const QString password = QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto *db = dmCommonData->pFIBDatabase1;
    db->execute("create user " + user + " password '" + password + "'");
    db->execute("grant PREP to " + user);
    // The window's tables, granted to the user (the role's own rights are the database's).
    db->execute("grant select on STUDENT to " + user);
    db->execute("grant select on FAMILY to " + user);
    // This user holds PREP. The role's condition is switched on and adds ID > 0 to the select. The
    // other condition, and the closed tag-1 dataset's condition, stay off.
    connectAs(user, password, "PREP");
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->fdsStudent->conditions().find("PREP$")->enabled);
    EXPECT_TRUE(w->fdsStudent->active());
    EXPECT_NE(w->fdsStudent->effectiveSelectSQL().indexOf("ID > 0"), -1);
    EXPECT_FALSE(w->fdsStudent->conditions().find("Бюджетники")->enabled);
    EXPECT_FALSE(w->fdsGroups->conditions().find("PREP$")->enabled);
    closeModule(w);
    // The user is dropped only after the connection returns to sysdba. Its rights are revoked
    // first.
    connectSysdba();
    db->execute("revoke all on all from user " + user);
    db->execute("drop user " + user);
}

TEST(BaseWindow, GridColoursByParityFilterRowAndColumnKind) {
    // The expected values fit c + (255 − c) × p / 100, rounded half up. For example, 230 at 50
    // gives 242.5, which rounds to 243, and 240 gives 247.5, which rounds to 248. At 0 the colour
    // is unchanged.
    EXPECT_EQ(LightenColor(QColor(230, 230, 240), 50), QColor(243, 243, 248));
    EXPECT_EQ(LightenColor(QColor(196, 228, 255), 70), QColor(237, 247, 255));
    EXPECT_EQ(LightenColor(QColor(0, 100, 255), 0), QColor(0, 100, 255));
    EXPECT_EQ(LightenColor(QColor(0, 1, 254), 50), QColor(128, 128, 255));  // 127.5 → 128, 0.5 → 1
    const TGridColors &c = GridColors();
    EXPECT_EQ(c.ReadOnlyEven, QColor(230, 230, 240));
    EXPECT_EQ(c.ReadOnlyOdd, QColor(243, 243, 248));
    EXPECT_EQ(c.FilterEven, QColor(196, 228, 255));
    EXPECT_EQ(c.FilterOdd, QColor(237, 247, 255));
    EXPECT_EQ(c.InfoEven, QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(c.InfoOdd, LightenColor(c.InfoEven, 70));

    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *g = w->DBGridStudents;
    auto *fam = g->Columns().ColumnByName("F");
    auto *id = g->Columns().ColumnByName("ID");  // read-only column
    struct Case {
        bool filterRow;
        TColumnEh *col;
        QColor row1, row2;
    };
    // An editable column uses the info colours, or the filter colours while the filter row is
    // shown. A read-only column keeps the read-only colours either way. Row 0 takes the Odd colour
    // and row 1 the Even colour.
    const Case cases[] = {
        {false, fam, c.InfoOdd, c.InfoEven},
        {true, fam, QColor(237, 247, 255), QColor(196, 228, 255)},
        {false, id, QColor(243, 243, 248), QColor(230, 230, 240)},
        {true, id, QColor(243, 243, 248), QColor(230, 230, 240)},
    };
    for (const Case &k : cases) {
        g->SetSTFilterVisible(k.filterRow);
        EXPECT_EQ(g->CellParams(0, k.col).Background, k.row1) << k.col->FieldName().toStdString() << k.filterRow;
        EXPECT_EQ(g->CellParams(1, k.col).Background, k.row2) << k.col->FieldName().toStdString() << k.filterRow;
    }
    // Hides the filter row again so that the check that follows sees the default colours.
    g->SetSTFilterVisible(false);
    // A column made read-only by the module is lavender-grey too.
    g->Columns().ColumnByName("O")->SetReadOnly(true);
    EXPECT_EQ(g->CellParams(1, g->Columns().ColumnByName("O")).Background, QColor(230, 230, 240));
    closeModule(w);
}

TEST(BaseWindow, LayoutSavedAfterMovingAColumnIsRestoredInANewWindow) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *h = w->DBGridStudents->horizontalHeader();
    const int from = w->DBGridStudents->Columns().ColumnByName("BIRTHDAY")->Index();
    // Moving the header section is the same path as a user's drag. The layout is saved at once, so
    // its section exists before the window closes.
    h->moveSection(from, 1);  // as a drag by the user does
    EXPECT_EQ(w->DBGridStudents->Columns()[1]->FieldName(), "BIRTHDAY");
    // The layout section is the form class and grid name joined by a dot.
    const QString section = w->LayoutSection(w->DBGridStudents);
    EXPECT_EQ(section, "TfrmGridTest.DBGridStudents");
    EXPECT_TRUE(programSettings().SectionExists(section));
    h->resizeSection(w->DBGridStudents->logicalOf(w->DBGridStudents->Columns().ColumnByName("F")), 177);
    closeModule(w);

    // A new window object reads the saved layout back. Both the column order and F's width of 177
    // come back.
    TfrmGridTest *again = openModule();
    ASSERT_TRUE(again);
    EXPECT_NE(again, w);
    EXPECT_EQ(again->DBGridStudents->Columns()[1]->FieldName(), "BIRTHDAY");
    EXPECT_EQ(again->DBGridStudents->Columns().ColumnByName("F")->Width(), 177);
    closeModule(again);
    // Removes the saved layout so that later tests start from the default column order.
    programSettings().EraseSection(section);
}

TEST(BaseWindow, DetailPanelAsksToPostAPendingInsertAndRestoresDetailLayouts) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *g = w->DBGridStudents;
    auto *ds = w->fdsStudent;
    // A saved layout of the detail grid is applied when the panel opens.
    {
        TDBGridEh probe;
        probe.setObjectName("DBGridFamily");
        TDataSource src(w->fdsFamily, nullptr);
        for (const char *n : {"OK$IN_11", "F", "I", "BIRTH_YEAR"})
            probe.Columns().Add(n);
        probe.SetDataSource(&src);
        probe.Columns().ColumnByName("BIRTH_YEAR")->SetIndex(0);
        probe.SaveColumnsLayoutIni(programSettings(), w->LayoutSection(w->DBGridFamily));
    }
    // While an insert is pending, opening the detail panel asks whether to post the record first.
    ds->insert();
    {
        // Answering No leaves the panel closed and the record still in insert state.
        Answers no(QMessageBox::No);
        EXPECT_FALSE(g->OpenRowDetailPanel());
        EXPECT_EQ(no.seen, QStringList({"Новая запись не подтверждена. Подтвердить?"}));
        EXPECT_FALSE(g->RowDetailPanel().Visible());
        EXPECT_EQ(ds->state(), TpFIBDataSet::State::Insert);
    }
    // GROUP_CODE is taken from row 1 so that the new student belongs to a group that exists. The
    // post can then succeed.
    ds->fieldByName("GROUP_CODE").setValue(ds->value(1, ds->fieldByName("GROUP_CODE").index()));
    ds->fieldByName("F").setValue("Панелев");
    {
        // Answering Yes posts the record, fills ID and opens the panel. The family grid then comes
        // up in the saved layout.
        Answers yes(QMessageBox::Yes);
        EXPECT_TRUE(g->OpenRowDetailPanel());
        EXPECT_EQ(yes.seen.size(), 1);
    }
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Browse);
    const QVariant newId = ds->fieldByName("ID").value();
    EXPECT_FALSE(newId.isNull());
    EXPECT_EQ(dmCommonData->pFIBDatabase1->queryValue("select F from STUDENT where ID=:ID", {{"ID", newId}}).toString(),
              "Панелев");
    EXPECT_TRUE(g->RowDetailPanel().Control()->isVisible());
    EXPECT_EQ(w->DBGridFamily->Columns()[0]->FieldName(), "BIRTH_YEAR")
        << programSettings().ReadString(w->LayoutSection(w->DBGridFamily), "BIRTH_YEAR", "-").toStdString();
    g->CloseRowDetailPanel();
    // Removes the student inserted above.
    ds->deleteRecord();
    // In edit state (not insert) the panel stays closed without asking.
    ds->first();
    ds->edit();
    {
        Answers yes(QMessageBox::Yes);
        EXPECT_FALSE(g->OpenRowDetailPanel());
        EXPECT_TRUE(yes.seen.isEmpty());
    }
    ds->cancel();
    programSettings().EraseSection(w->LayoutSection(w->DBGridFamily));
    closeModule(w);
}

TEST(BaseWindow, CloneRecordClearsTheKeyFieldsOnYes) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *ds = w->fdsStudent;
    // Before the menu was opened on a grid, the commands do nothing.
    w->aClonRecordExecute();
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Browse);
    popupOn(w, w->DBGridStudents);
    EXPECT_EQ(w->PopupGrid(), w->DBGridStudents);
    EXPECT_TRUE(w->aClonRecord->isEnabled());
    ds->setCurrentRow(2);
    const QVariant id = ds->fieldByName("ID").value(), f = ds->fieldByName("F").value();
    {
        // Yes starts an insert that copies the current row but leaves the key field ID empty. The
        // other fields, such as F, keep their values.
        Answers yes(QMessageBox::Yes);
        w->aClonRecordExecute();
        EXPECT_EQ(yes.seen, QStringList({"Очистить ключевые поля?"}));
    }
    EXPECT_EQ(ds->state(), TpFIBDataSet::State::Insert);
    EXPECT_TRUE(ds->fieldByName("ID").isNull());
    EXPECT_EQ(ds->fieldByName("F").value(), f);
    ds->cancel();
    {
        // No copies the key as well, so ID equals the original row's ID.
        Answers no(QMessageBox::No);
        w->aClonRecordExecute();
    }
    EXPECT_EQ(ds->fieldByName("ID").value(), id);
    ds->cancel();
    // The grid no longer allows inserting: the action is disabled.
    w->DBGridStudents->AllowInsert = false;
    w->aClonRecordUpdate();
    EXPECT_FALSE(w->aClonRecord->isEnabled());
    closeModule(w);
}

TEST(BaseWindow, DocumentCommandWritesMarkdownAndPicture) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *g = w->DBGridFamily;
    // The classifier column is removed so that it does not appear in the expected text.
    g->Columns().Delete(g->Columns().ColumnByName("OK$IN_11"));
    g->Columns().ColumnByName("F")->Title().Caption = "ФИО|Фамилия";
    g->Columns().ColumnByName("F")->Title().Hint = " Фамилия родственника";
    g->Columns().ColumnByName("I")->Title().Hint = " Имя родственника";
    g->Columns().ColumnByName("BIRTH_YEAR")->Title().Hint = " Год рождения родственника";
    w->fdsFamily->fieldByName("F").setRequired(true);
    g->setToolTip(QString());
    // One line per visible column, each ending in "\r". A two-level title gives a "+" group line
    // with its sub-titles indented by a tab. A required field is bold and the others are italic.
    // The hint follows " - " with its own leading space, so two spaces appear.
    const QString expected =
        "#DBGridFamily\r\r![DBGridFamily](DBGridFamily.png)\r\r"
        "+ *ФИО*\r\t- **Фамилия** -  Фамилия родственника\r"
        "\t- *Имя* -  Имя родственника\r"
        "- *Год рождения* -  Год рождения родственника\r";
    EXPECT_EQ(TkwChildForm::GridMarkdown(g), expected);
    EXPECT_EQ(g->toolTip(), "DBGridFamily");  // the grid keeps the hint

    w->fdsStudent->setCurrentRow(1);
    // The family grid must be showing on screen for its picture to be taken.
    ASSERT_TRUE(w->DBGridStudents->OpenRowDetailPanel());  // the family grid is showing
    QApplication::processEvents();
    const QString base = kalmora::test::privateDir();
    QDir(base).mkpath("work");
    QDir(base).mkpath("help");
    const QString old = QDir::currentPath();
    // With the working folder set to work, the picture is found in the sibling help folder.
    QDir::setCurrent(base + "/work");
    popupOn(w, g);
    {
        Answers ok(QMessageBox::Ok);
        w->Документировать->trigger();
        EXPECT_EQ(ok.seen, QStringList({"Описания полей скопированы в буфер обмена"}));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    // Ctrl+D in the grid runs the same command, ahead of any equal shortcut elsewhere.
    QApplication::clipboard()->setText("до");
    g->setFocus();
    {
        Answers ok(QMessageBox::Ok);
        // Accepting the override means the grid claims Ctrl+D before any application shortcut with
        // the same keys.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_D, Qt::ControlModifier);
        QApplication::sendEvent(g, &override);
        EXPECT_TRUE(override.isAccepted());
        QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(ok.seen, QStringList({"Описания полей скопированы в буфер обмена"}));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    QImage png(base + "/help/DBGridFamily.png");
    EXPECT_FALSE(png.isNull());
    // The picture is in device pixels, so its size is the widget size times the device pixel
    // ratio.
    EXPECT_EQ(png.size(), g->size() * g->devicePixelRatio());
    // Without the folder: the error box, nothing on the clipboard.
    QApplication::clipboard()->setText("до");
    // Once the folder is gone, the picture cannot be written. The box names the file and the
    // clipboard keeps its earlier text.
    QDir(base + "/help").removeRecursively();
    {
        Answers ok(QMessageBox::Ok);
        w->Документировать->trigger();
        ASSERT_EQ(ok.seen.size(), 1);
        EXPECT_TRUE(ok.seen[0].contains("DBGridFamily.png"));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "до");
    // Restores the working folder before anything else can depend on it.
    QDir::setCurrent(old);
    w->fdsFamily->fieldByName("F").setRequired(false);
    closeModule(w);
}

TEST(BaseWindow, ClosingUnchecksTheActionWritesFalseAndFreesTheWindow) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    // The open state is written under "Модули" with the action's caption as the key.
    EXPECT_TRUE(programSettings().ReadBool("Модули", "Тестовый модуль", false));
    QPointer<TfrmGridTest> p(w);
    // A module that refuses in its close query stays open, still marked open.
    w->refuseClose = true;
    EXPECT_FALSE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(w->closeHandlerRuns, 0);
    EXPECT_TRUE(moduleAction().Checked());
    w->refuseClose = false;
    closeModule(w);
    // After a real close, the window is deleted, the action is unchecked and false is written
    // under the same key.
    EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(moduleAction().Checked());
    EXPECT_FALSE(programSettings().ReadBool("Модули", "Тестовый модуль", true));
}

// ---------------------------------------------------------------------------------------------
// Pick lists

namespace {
// A table of names made through a connection of its own; it stays in the run's database, which
// is dropped with the run (dropping it here would wait for the program's connection to let go).
struct PickTable {
    // The random suffix keeps the table names apart between tests and between runs.
    QString name = "KW_PICK_" + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    explicit PickTable(const QStringList &values) {
        const auto c = kalmora::test::sysdba();
        // Uses a connection and transaction of its own. The commit makes the rows visible to the
        // program's connection before the test reads them.
        TpFIBDatabase db;
        TpFIBTransaction tr;
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setDefaultDatabase(&db);
        db.setDefaultTransaction(&tr);
        db.open();
        db.execute("create table " + name + " (ID integer, NAME varchar(30))");
        int id = 0;
        for (const QString &v : values)
            db.execute("insert into " + name + " (ID, NAME) values (:ID, :NAME)",
                       {{"ID", ++id}, {"NAME", v == "<null>" ? QVariant() : QVariant(v)}});
        tr.commit();
        db.close();
    }
};
} // namespace

TEST(PickLists, DistinctValuesTrimBlanksAndKeepServerDuplicates) {
    // The values are made distinct on the server before trimming, so "Анна" and " Анна" both come
    // back as "Анна". Empty, blank and NULL values are dropped. Seven rows give three lines.
    PickTable t({"Анна", " Анна", "Борис", "", "<null>", "  ", "Борис"});
    auto *db = dmCommonData->pFIBDatabase1;
    QStringList lines = GetDistinctValues(db, "NAME", t.name, "1=1").split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");  // every line ends with "\r\n"
    // Sorted because the order of the distinct values is not part of the result.
    lines.sort();
    EXPECT_EQ(lines, QStringList({"Анна", "Анна", "Борис"}));
    // The condition is program text.
    EXPECT_EQ(GetDistinctValues(db, "NAME", t.name, "ID > 2"), "Борис\r\n");
    // Table list: every distinct value, NULL as an empty line, ordered.
    const QString asc = GetPicklistFromTable("NAME", t.name, "ASC");
    EXPECT_EQ(GetPicklistFromTable("NAME", t.name, ""), asc);
    EXPECT_TRUE(asc.endsWith("\r\n"));
    const QStringList ascLines = asc.split("\r\n");
    EXPECT_TRUE(ascLines.contains("Борис"));
    EXPECT_TRUE(ascLines.contains(" Анна"));
    const QStringList descLines = GetPicklistFromTable("NAME", t.name, "DESC").split("\r\n");
    EXPECT_EQ(descLines.first(), "Борис");
    // Identifiers and order words come only from program code and are checked.
    EXPECT_THROW(GetDistinctValues(db, "NAME from RDB$DATABASE --", t.name, "1=1"), std::exception);
    EXPECT_THROW(GetPicklistFromTable("NAME", t.name + " where 1=0", ""), std::exception);
    EXPECT_THROW(GetPicklistFromTable("NAME", t.name, "ASC; delete from STUDENT"), std::exception);
}

TEST(PickLists, ColumnPickListsFromTheEditButtonAndTheUnderscoreRule) {
    PickTable t({"Минск", " Минск", "Брест"});
    PickTable empty({"", "<null>", "   "});
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *g = w->DBGridStudents;
    auto *fam = g->Columns().ColumnByName("F");
    // The fill routines write to the grid's selected column.
    g->SetSelectedColumn(fam);
    // Spaces around the condition are accepted. With the key flag false, only the pick list is
    // filled.
    FillColumnPickList(g, "NAME", t.name, false, " 1=1 ");
    QStringList picks = fam->PickList();
    picks.sort();
    EXPECT_EQ(picks, QStringList({"Брест", "Минск", "Минск"}));
    EXPECT_TRUE(fam->KeyList().isEmpty());
    // When the source has no non-blank value and the key flag is set, both lists get the single
    // entry "_".
    FillColumnPickList(g, "NAME", empty.name, true, "1=1");
    EXPECT_EQ(fam->PickList(), QStringList({"_"}));
    EXPECT_EQ(fam->KeyList(), QStringList({"_"}));
    // Defaults: the column's field and the dataset's update table.
    fam->KeyList().clear();
    // Empty field and table names default to the column's field and the dataset's update table.
    // Here that counts the distinct trimmed non-blank surnames.
    FillColumnPickList(g, QString(), QString(), false, "ID < 1010");
    const int n = dmCommonData->pFIBDatabase1
                      ->queryValue("select count(distinct trim(F)) from STUDENT where ID < 1010 and trim(F) <> ''")
                      .toInt();
    EXPECT_EQ(fam->PickList().size(), n);
    // The table variant keeps the leading space, so " Минск" sorts apart from "Минск". With the
    // key flag set, the key list equals the pick list.
    FillColumnPickListFromTable(g, "NAME", t.name, "DESC", true);
    EXPECT_EQ(fam->PickList(), QStringList({"Минск", "Брест", " Минск"}));
    EXPECT_EQ(fam->KeyList(), fam->PickList());
    // "Autolist" from an edit button: the editor belongs to the grid.
    g->setFocus();
    // The editor opens on row 0 of F. The Autolist handler needs an editor that belongs to the
    // grid.
    g->setCurrentIndex(g->model()->index(0, g->logicalOf(fam)));
    fam->OnEditButtonDown = Autolist;
    ASSERT_TRUE(g->ShowEditor());
    QWidget *editor = g->InplaceEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(GridOfControl(editor), g);
    bool handled = false;
    fam->PickList().clear();
    // Called with an empty pick list, Autolist fills it with every distinct trimmed surname, with
    // no condition.
    fam->OnEditButtonDown(*g, fam, editor, handled);
    EXPECT_EQ(fam->PickList().size(),
              dmCommonData->pFIBDatabase1->queryValue("select count(distinct trim(F)) from STUDENT where trim(F) <> ''").toInt());
    // Escape closes the editor before the window is closed.
    QTest::keyClick(editor, Qt::Key_Escape);
    closeModule(w);
}

TEST(PickLists, ClassifierColumnsTakeTheFacetFromTheFieldName) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    // Reads a facet's values in the order the server returns them, which is the order
    // FillOkinColumns is expected to give.
    auto vals = [](int faset) {
        QStringList v;
        TpFIBQuery q;
        q.setDatabase(dmCommonData->pFIBDatabase1);
        q.setSQL("select VAL from OK$IN where FASET=:F order by VAL");
        q.paramByName("F").setValue(faset);
        q.execQuery();
        while (!q.eof()) {
            v << q.field(0).asString();
            q.next();
        }
        return v;
    };
    TDBGridEh grid;
    TDataSource src(w->fdsStudent, nullptr);
    grid.SetDataSource(&src);
    // The facet number is the part after "OK$IN_": "01" gives facet 1 and "16" gives facet 16.
    auto *c1 = grid.Columns().Add("OK$IN_01");
    auto *c16 = grid.Columns().Add("OK$IN_16");
    auto *own = grid.Columns().Add("OK$IN_02");
    // A column that already has its own pick list keeps it, and its key list stays empty.
    own->SetPickListText("свой\r\n");
    FillOkinColumns(&grid);
    EXPECT_EQ(c1->KeyList(), vals(1));
    EXPECT_EQ(c16->KeyList(), vals(16));
    EXPECT_FALSE(vals(16).isEmpty());
    EXPECT_EQ(own->PickList(), QStringList({"свой"}));
    EXPECT_TRUE(own->KeyList().isEmpty());
    // "X1" is not a number, so filling this column throws.
    auto *bad = grid.Columns().Add("OK$IN_X1");
    EXPECT_THROW(FillColumnLists(bad), std::exception);
    closeModule(w);
}

// ---------------------------------------------------------------------------------------------
// Grid options dialog

TEST(GridOptions, AppliesVisibilityFrozenColumnsAndTheDialogSetting) {
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *g = w->DBGridStudents;
    // The options section joins the form class and grid name with no dot, unlike the layout
    // section.
    const QString section = g->gridSectionName();
    EXPECT_EQ(section, "TfrmGridTestDBGridStudents");
    // Erasing the section means the dialog starts from "never configured": the dialog box ticked
    // and no frozen columns.
    programSettings().EraseSection(section);
    {
        TdlgGridOptions dlg(g, nullptr);
        EXPECT_EQ(dlg.windowTitle(), "Настройка сетки");
        ASSERT_EQ(dlg.chColumns->count(), g->Columns().Count());
        EXPECT_EQ(dlg.chColumns->item(2)->text(), "ФИО|Фамилия");
        EXPECT_TRUE(dlg.cbDialog->isChecked());  // never configured
        EXPECT_EQ(dlg.cbFrozenCols->value(), 0);
        for (int i = 0; i < dlg.chColumns->count(); ++i)
            dlg.chColumns->item(i)->setCheckState(i == 3 ? Qt::Unchecked : Qt::Checked);
        // 40 is more than the grid has columns. The value is still taken as it is.
        dlg.cbFrozenCols->setValue(40);
        dlg.cbDialog->setChecked(false);
        // Applies the choices and writes the dialog setting at once. The double-click handler is
        // removed in this window.
        dlg.Button1Click();
    }
    EXPECT_FALSE(g->Columns()[3]->Visible());
    EXPECT_TRUE(g->Columns()[2]->Visible());
    EXPECT_EQ(g->FrozenCols(), 40);
    EXPECT_FALSE(static_cast<bool>(g->OnDblClick));
    EXPECT_FALSE(programSettings().ReadBool(section, "Диалог", true));
    // Unticking every column hides them all.
    {
        TdlgGridOptions dlg(g, nullptr);
        EXPECT_FALSE(dlg.cbDialog->isChecked());
        EXPECT_EQ(dlg.chColumns->item(3)->checkState(), Qt::Unchecked);
        for (int i = 0; i < dlg.chColumns->count(); ++i)
            dlg.chColumns->item(i)->setCheckState(Qt::Unchecked);
        dlg.cbDialog->setChecked(true);
        dlg.cbFrozenCols->setValue(0);
        dlg.Button1Click();
    }
    EXPECT_EQ(g->VisibleColumnCount(), 0);
    // Ticking "диалог" again does not bring double-click editing back in this window.
    EXPECT_FALSE(static_cast<bool>(g->OnDblClick));
    EXPECT_TRUE(programSettings().ReadBool(section, "Диалог", false));
    // The modal path: "Отмена" changes nothing and the dialog is gone afterwards.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(dlgGridOptions());
        dlgGridOptions()->cbFrozenCols->setValue(5);
        dlgGridOptions()->Button2->click();
    });
    ShowGridOptions(g);
    // The cancelled dialog is deleted later. Delivering the deferred delete clears
    // dlgGridOptions().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlgGridOptions(), nullptr);
    EXPECT_EQ(g->FrozenCols(), 0);
    closeModule(w);
    // Reopening the module window with "Диалог" true binds the double click again; false does not.
    TfrmGridTest *again = openModule();
    EXPECT_TRUE(static_cast<bool>(again->DBGridStudents->OnDblClick));
    closeModule(again);
    programSettings().WriteBool(section, "Диалог", false);
    again = openModule();
    EXPECT_FALSE(static_cast<bool>(again->DBGridStudents->OnDblClick));
    closeModule(again);
    programSettings().EraseSection(section);
}

// A picture of the test window for a person to look at (run under Xvfb with KALMORA_SCREENSHOT_DIR;
// without it the pictures go to the test's private folder).
TEST(Screenshot, ModuleWindowWithFootersAndDetailPanel) {
    // Falls back to the test's private folder when the variable is not set.
    QByteArray dir = qgetenv("KALMORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = kalmora::test::privateDir().toLocal8Bit();
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    w->resize(1100, 620);
    w->DBGridStudents->SetFrozenCols(1);
    w->fdsStudent->setCurrentRow(2);
    w->DBGridStudents->setFocus();
    ASSERT_TRUE(w->DBGridStudents->OpenRowDetailPanel());
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(dir) + "/module-window.png"));
    w->DBGridStudents->CloseRowDetailPanel();
    w->DBGridStudents->SetSTFilterVisible(true);
    // The filter expression takes effect only once ApplyFilter runs.
    w->DBGridStudents->Columns().ColumnByName("F")->STFilter().Expression = "ов";
    w->DBGridStudents->ApplyFilter();
    w->DBGridStudents->SetSearchPanelEnabled(true);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(dir) + "/module-window-filter.png"));
    closeModule(w);
}

// Inside the main window: an MDI child, maximised, with the main window's grid font; closing its
// frame closes the module.
TEST(BaseWindow, ModuleWindowIsAnMdiChildOfTheMainWindow) {
    // With a main window present, openModule places the module in the MDI area, not as a top-level
    // window.
    auto main = std::make_unique<TfrmMain>(dmCommonData, QStringList{"/silent"});
    QFont gridFont("DejaVu Sans", 13);
    main->SetGridFont(gridFont);
    main->show();
    QApplication::processEvents();
    TfrmGridTest *w = openModule();
    ASSERT_TRUE(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mdiArea(), main->mdiArea());
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(w->font(), gridFont);
    EXPECT_EQ(w->DBGridStudents->font(), gridFont);
    QPointer<TfrmGridTest> p(w);
    // Closing the MDI frame closes and deletes the module and unchecks its action.
    sub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(moduleAction().Checked());
    main.reset();
    frmMain = nullptr;
}

// ---- Module windows written as tables ----------------------------------------------------------

namespace {

// A speciality short name (3 characters) that the database does not have yet.
QString unusedSpec() {
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    for (int i = 0;; ++i) {
        // Tries codes in order: "Ф" plus two letters from А to Я, counted in base 32. For example,
        // i = 33 gives "ФББ". The loop runs until it finds a free code.
        const QString code = QString("Ф") + QChar(u'А' + i / 32) + QChar(u'А' + i % 32);
        if (db->queryValue("select count(*) from DIC$SPEC where SHORT_NAME = :S", {{"S", code}}).toInt() == 0)
            return code;
    }
}

} // namespace

TEST(ModuleTables, DataSetsFieldsLookupsAndHandlersAsDescribed) {
    connectSysdba();
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    // The window is owned here and deleted when the test ends.
    std::unique_ptr<TfrmTablesTest> w(TkwChildForm::Create<TfrmTablesTest>());
    TpFIBDataSet *g = w->fdsGroups;
    ASSERT_TRUE(g->active());
    EXPECT_TRUE(g->autoCommit());
    EXPECT_EQ(kw::SourceOf(g)->objectName(), "dsGroups");
    // The refresh is the select with the key condition, as the data layer ANDs conditions in.
    EXPECT_EQ(g->refreshCondition(), "G.CODE = :OLD_CODE");
    EXPECT_TRUE(g->effectiveRefreshSQL().contains("G.CODE = :OLD_CODE"));
    EXPECT_TRUE(g->effectiveRefreshSQL().startsWith("select g.CODE"));
    // The named conditions are added only to the select, not to the refresh statement.
    EXPECT_FALSE(g->effectiveRefreshSQL().contains("g.ST_COUNT > 0")) << "the named conditions are the select's only";
    EXPECT_TRUE(g->conditions().find("Обучающиеся|1")->enabled);
    EXPECT_FALSE(g->conditions().find("С наполнением|1")->enabled);
    EXPECT_TRUE(g->effectiveSelectSQL().contains("g.ST_COUNT > 0"));
    EXPECT_EQ(g->autoUpdateOptions().UpdateTableName, "STUDENT_GROUP");
    EXPECT_TRUE(g->autoUpdateOptions().UpdateOnlyModifiedFields);

    // Field properties.
    TFIBField &code = g->fieldByName("CODE");
    EXPECT_EQ(code.displayLabel(), "Группа");
    EXPECT_EQ(code.size(), 10);
    EXPECT_TRUE(code.required());
    EXPECT_EQ(g->fieldByName("START_YEAR").displayFormat(), "0000");
    EXPECT_TRUE(g->fieldByName("ST_COUNT").readOnly());
    EXPECT_FALSE(g->fieldByName("MAX_COUNT").visible());
    EXPECT_EQ(g->fieldByName("SpecName").lookupDataSet(), kw::SharedLookupList(kw::lists::Specialities));

    // A new record: defaults, the handler bound to the window, the range with its message.
    g->insert();
    EXPECT_EQ(w->newGroups, 1);
    EXPECT_EQ(g->fieldByName("NO").asInteger(), 1);
    EXPECT_EQ(g->fieldByName("FORM").asString(), "О");
    // A rejected value throws a message that names the field's label and its range. The field
    // keeps its earlier value of 1.
    try {
        g->fieldByName("NO").setValue(11);
        ADD_FAILURE() << "11 accepted";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "11 не является допустимым значением для поля 'Номер'. Допустимый диапазон от 1 до 10");
    }
    EXPECT_EQ(g->fieldByName("NO").asInteger(), 1);
    // The range is inclusive at both ends: 1989 is rejected and 2100 is accepted.
    EXPECT_THROW(g->fieldByName("START_YEAR").setValue(1989), std::exception);
    EXPECT_NO_THROW(g->fieldByName("START_YEAR").setValue(2100));
    g->cancel();

    // Master-detail: a new student belongs to the current group, numbered by the generator, and
    // is re-read by the refresh condition; the calculated field follows.
    ASSERT_TRUE(g->locate("CODE", db->queryValue("select first 1 CODE from STUDENT_GROUP where ST_COUNT > 0 order by CODE")));
    TpFIBDataSet *s = w->fdsStudents;
    const int before = s->recordCount();
    s->append();
    EXPECT_EQ(s->fieldByName("GROUP_CODE").asString(), g->fieldByName("CODE").asString());
    s->fieldByName("F").setValue("Таблицын");
    s->fieldByName("I").setValue("Тест");
    // On post the generator gives the row an ID and the refresh condition reads the row back, so
    // FIO is filled.
    s->post();
    const QVariant id = s->fieldValue("ID");
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(s->fieldByName("FIO").asString(), "Таблицын Тест");
    EXPECT_EQ(s->recordCount(), before + 1);
    EXPECT_EQ(db->queryValue("select GROUP_CODE from STUDENT where ID = :I", {{"I", id}}).toString(),
              g->fieldByName("CODE").asString());
    // Removes the student just added and checks that the row is gone from the table.
    s->deleteRecord();
    EXPECT_EQ(db->queryValue("select count(*) from STUDENT where ID = :I", {{"I", id}}).toInt(), 0);

    // A handler of one window class is refused by another.
    const kw::DataSetHandler handler = &TfrmTablesTest::fdsGroupsNewRecord;
    QObject other;
    EXPECT_THROW(handler.bind(&other), std::logic_error);
    EXPECT_NO_THROW(handler.bind(w.get()));
    // A detail whose master does not exist yet is a programming error.
    QObject empty;
    // The empty owner has no fdsGroups, so the students description cannot find its master.
    EXPECT_THROW(kw::AddDataSet(&empty, TfrmTablesTest::Students()), std::logic_error);
}

TEST(ModuleTables, SharedListsOpenedOnceAndReReadWhenTheirTableIsEdited) {
    connectSysdba();
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    // A new speciality and a group that uses it. The lookup's result is then known without reading
    // existing data.
    const QString spec = unusedSpec();
    const QVariant specId = db->queryValue("select coalesce(max(SPEC_ID), 0) + 1 from DIC$SPEC");
    db->execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME) values (:I, 'Табличная', :S)", {{"I", specId}, {"S", spec}});
    const QString group = spec + "-1";
    db->execute("insert into STUDENT_GROUP (CODE, SPEC, FORM, START_YEAR, DURATION, CITY) values (:C, :S, 'О', 2020, '_', ' ')",
                {{"C", group}, {"S", spec}});

    TpFIBDataSet *list = kw::SharedLookupList(kw::lists::Specialities);
    // Reopened so that the list includes the new speciality before the counters are attached.
    list->reopen();
    EXPECT_EQ(list->parent(), dmCommonData);
    int opened = 0, reread = 0;
    // The list outlives the test: the counters are connected only while `counting` lives.
    QObject counting;
    QObject::connect(list, &TpFIBDataSet::opened, &counting, [&opened] { ++opened; });
    QObject::connect(list, &TpFIBDataSet::dataReset, &counting, [&reread] { ++reread; });

    std::unique_ptr<TfrmTablesTest> a(TkwChildForm::Create<TfrmTablesTest>());
    std::unique_ptr<TfrmTablesTest> b(TkwChildForm::Create<TfrmTablesTest>());
    // Creating windows reuses the open shared list. It is neither opened nor re-read again.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(reread, 0);
    EXPECT_EQ(a->fdsGroups->fieldByName("SpecName").lookupDataSet(), list);
    EXPECT_EQ(b->fdsGroups->fieldByName("SpecName").lookupDataSet(), list);
    for (auto *w : {a.get(), b.get()}) {
        // Switching off the students-only condition makes the new group appear whatever its
        // ST_COUNT.
        w->fdsGroups->conditions().find("Обучающиеся|1")->enabled = false;
        w->fdsGroups->applyConditions(true);
        ASSERT_TRUE(w->fdsGroups->locate("CODE", group));
        EXPECT_EQ(w->fdsGroups->fieldByName("SpecName").asString(), "Табличная");
    }

    // The dictionary edited in a window of its own: both windows show the new name.
    QObject editor;
    // (Its update is a statement of its own, given in the table.)
    TpFIBDataSet *dic = kw::AddDataSet(
        &editor, {.name = "fdsDicSpec",
                  .select = "select SPEC_ID, SPEC_NAME, SHORT_NAME from DIC$SPEC",
                  .table = "DIC$SPEC",
                  .keys = "SPEC_ID",
                  .updateSQL = "update DIC$SPEC set SPEC_NAME = :SPEC_NAME where SPEC_ID = :OLD_SPEC_ID"});
    EXPECT_EQ(dic->effectiveUpdateSQL(), "update DIC$SPEC set SPEC_NAME = :SPEC_NAME where SPEC_ID = :OLD_SPEC_ID");
    dic->setAutoCommit(true);
    dic->open();
    ASSERT_TRUE(dic->locate("SPEC_ID", specId));
    dic->edit();
    dic->fieldByName("SPEC_NAME").setValue("Переименованная");
    // Posting to the dictionary's table makes the shared list re-read. Both windows' lookup fields
    // then show the new name.
    dic->post();
    EXPECT_GE(reread, 1);
    for (auto *w : {a.get(), b.get()})
        EXPECT_EQ(w->fdsGroups->fieldByName("SpecName").asString(), "Переименованная");
    // The same name with another select is a programming error.
    EXPECT_THROW(kw::SharedLookupList({.name = "fdsSpec", .select = "select * from DIC$SPEC"}), std::logic_error);

    // The windows go first, then the group, then the speciality it refers to.
    a.reset();
    b.reset();
    db->execute("delete from STUDENT_GROUP where CODE = :C", {{"C", group}});
    db->execute("delete from DIC$SPEC where SPEC_ID = :I", {{"I", specId}});
}

TEST(ModuleTables, LookupOverADataSetOfTheSameWindow) {
    connectSysdba();
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    const kw::DataSetDef students{
        .name = "fdsLookupStudents",
        .select = "select first 20 s.ID, s.F, s.GROUP_CODE from STUDENT s where s.GROUP_CODE is not null order by s.ID",
        .readOnly = true,
        .lookups = {{.name = "GroupSpec", .label = "Специальность группы", .key = "GROUP_CODE",
                     .dataSet = "fdsLookupGroups", .listKey = "CODE", .result = "SPEC", .size = 10}}};
    QObject form;
    // The list dataset is created first and on the same owner. The lookup finds it by name.
    TpFIBDataSet *groups = kw::AddDataSet(
        &form, {.name = "fdsLookupGroups", .select = "select CODE, SPEC from STUDENT_GROUP order by CODE", .readOnly = true});
    TpFIBDataSet *s = kw::AddDataSet(&form, students);
    groups->open();
    s->open();
    TFIBField &spec = s->fieldByName("GroupSpec");
    EXPECT_EQ(spec.lookupDataSet(), groups);
    EXPECT_EQ(spec.displayLabel(), "Специальность группы");
    ASSERT_FALSE(s->isEmpty());
    const QString group = s->fieldByName("GROUP_CODE").asString();
    EXPECT_EQ(spec.asString(), db->queryValue("select SPEC from STUDENT_GROUP where CODE = :C", {{"C", group}}).toString());
    // The lookup follows its list: an empty list shows nothing.
    groups->conditions().add("none", "1=0", true);
    groups->applyConditions(true);
    EXPECT_EQ(spec.asString(), "");
    // A list created after the dataset that uses it is a programming error.
    QObject other;
    // The other owner has no fdsLookupGroups, so the lookup's dataset cannot be found.
    EXPECT_THROW(kw::AddDataSet(&other, students), std::logic_error);
}

TEST(ModuleTables, EveryCommonDictionaryOpensWithItsRows) {
    connectSysdba();
    for (const kw::LookupList *l : {&kw::lists::Specialities, &kw::lists::Forms, &kw::lists::Durations, &kw::lists::Cities,
                                    &kw::lists::Units, &kw::lists::MovementTypes, &kw::lists::StudentNames, &kw::lists::Posts}) {
        SCOPED_TRACE(l->name);
        TpFIBDataSet *ds = kw::SharedLookupList(*l);
        ASSERT_TRUE(ds->active());
        EXPECT_GT(ds->recordCount(), 0);
        EXPECT_EQ(ds->objectName(), l->name);
        // Asking again returns the same dataset object, not a second copy.
        EXPECT_EQ(kw::SharedLookupList(*l), ds);
    }
    EXPECT_EQ(kw::SharedLookupList(kw::lists::Cities)->fieldByName("NAME").size(), 30);
}

TEST(ModuleTables, GridsColumnsAndLayoutAsDescribed) {
    connectSysdba();
    std::unique_ptr<TfrmTablesTest> w(TkwChildForm::Create<TfrmTablesTest>());
    w->show();
    QApplication::processEvents();
    TDBGridEh *g = w->DBGridGroups;
    EXPECT_EQ(g->DataSource(), kw::SourceOf(w->fdsGroups));
    EXPECT_EQ(g->FooterRowCount(), 1);
    EXPECT_EQ(g->FrozenCols(), 1);
    TColumnEh *spec = g->Columns().ColumnByName("SpecName");
    EXPECT_EQ(spec->TitleLevels(), QStringList({"Набор", "Специальность"}));
    EXPECT_EQ(spec->Width(), 120);
    EXPECT_TRUE(spec->HideDuplicates);
    EXPECT_EQ(g->Columns().ColumnByName("START_YEAR")->ButtonStyle, TColumnButtonStyleEh::cbsUpDown);
    TColumnEh *form = g->Columns().ColumnByName("FORM");
    EXPECT_EQ(form->PickList(), QStringList({"Очная", "Заочная"}));
    EXPECT_EQ(form->KeyList(), QStringList({"О", "З"}));
    EXPECT_EQ(g->Columns().ColumnByName("CODE")->Footer().ValueType, TFooterValueType::fvtCount);
    EXPECT_EQ(g->Columns().ColumnByName("ST_COUNT")->Footer().ValueType, TFooterValueType::fvtSum);
    // Footer values need the grid's sum list, which adding the footers has switched on.
    EXPECT_TRUE(g->SumList().Active);

    TDBGridEh *st = w->DBGridStudents;
    TColumnEh *buget = st->Columns().ColumnByName("BUGET");
    EXPECT_TRUE(buget->Checkboxes());
    EXPECT_EQ(buget->KeyList(), QStringList({"1", "0"}));
    EXPECT_FALSE(st->Columns().ColumnByName("O")->Visible());
    TColumnEh *f = st->Columns().ColumnByName("F");
    EXPECT_EQ(f->ButtonStyle, TColumnButtonStyleEh::cbsEllipsis);
    ASSERT_TRUE(f->OnEditButtonClick);
    bool handled = false;
    // The handler is called directly, with the grid standing in for the editor widget.
    f->OnEditButtonClick(*st, f, st, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(w->editButtonClicks, 1);

    // Layout: the fixed pane keeps its width when the window grows.
    EXPECT_EQ(w->GroupBox1->title(), "Группы");
    EXPECT_EQ(w->Splitter1->sizes().first(), 300);
    // The window gets wider, but the fixed first pane still gets no extra width.
    w->resize(1400, 560);
    QApplication::processEvents();
    EXPECT_EQ(w->Splitter1->sizes().first(), 300);
    EXPECT_EQ(w->DBNavigator1->DataSource(), kw::SourceOf(w->fdsGroups));
    EXPECT_TRUE(w->DBNavigator1->Button(TDBNavigator::nbInsert)->isVisibleTo(w->DBNavigator1));
    EXPECT_FALSE(w->DBNavigator1->Button(TDBNavigator::nbPrior)->isVisibleTo(w->DBNavigator1));
    EXPECT_EQ(w->PageControl1->tabText(0), "Студенты");
    EXPECT_EQ(st->parentWidget(), w->TabSheet1);
    EXPECT_TRUE(g->RowDetailPanel().Active);
    EXPECT_EQ(w->lblDetail->parentWidget(), g->RowDetailPanel().Control());
}

TEST(PendingChanges, LostWithTheConnectionTheWindowSaysWhoseChangesWereNotSaved) {
    connectSysdba();
    // A connection of its own, so that cutting it leaves the other tests' connection alone.
    const auto c = kalmora::test::sysdba();
    // This connection belongs to the test alone. Cutting it leaves the program's connection
    // working.
    TpFIBDatabase db;
    db.setDatabaseName(kalmora::test::database());
    db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
    db.open();
    QWidget window;
    window.setWindowTitle("Контракты");
    auto *lay = new QVBoxLayout(&window);
    auto *ds = new TpFIBDataSet(&window);
    ds->setDatabase(&db);
    // A fee row of this test's own.
    const QString spec = unusedSpec();
    const QVariant specId = dmCommonData->pFIBDatabase1->queryValue("select coalesce(max(SPEC_ID), 0) + 1 from DIC$SPEC");
    dmCommonData->pFIBDatabase1->execute("insert into DIC$SPEC (SPEC_ID, SPEC_NAME, SHORT_NAME) values (:I, 'Потерянная', :S)",
                                         {{"I", specId}, {"S", spec}});
    dmCommonData->pFIBDatabase1->execute(
        "insert into SPEC_FORM_PAY (SPEC, FORM, SHOOL_YEAR, DURATION, CITY, PAY) values (:S, 'О', 1, '_', '_', 100)",
        {{"S", spec}});
    ds->setSelectSQL("select SPEC, FORM, SHOOL_YEAR, DURATION, CITY, PAY from SPEC_FORM_PAY where SPEC = :S");
    ds->setParamValue("S", spec);
    ds->autoUpdateOptions().UpdateTableName = "SPEC_FORM_PAY";
    ds->autoUpdateOptions().KeyFields = "SPEC;FORM;SHOOL_YEAR;DURATION;CITY";
    auto *pnl = new TkwPendingChanges(&window, "pnlPending", ds,
                                      {.notice = "Изменения не сохранены", .commitHint = "", .rollbackHint = "",
                                       .closeQuestion = "Сохранить?"});
    // The panel places itself at the top of the window's layout.
    EXPECT_EQ(lay->indexOf(pnl), 0);
    window.show();
    ds->open();
    ASSERT_FALSE(ds->isEmpty());
    const QString where = "SPEC = :S and FORM = :F and SHOOL_YEAR = :Y and DURATION = :D and CITY = :C";
    const QVariantMap key{{"S", ds->fieldValue("SPEC")}, {"F", ds->fieldValue("FORM")}, {"Y", ds->fieldValue("SHOOL_YEAR")},
                          {"D", ds->fieldValue("DURATION")}, {"C", ds->fieldValue("CITY")}};
    const double pay = ds->fieldByName("PAY").asDouble();
    ds->edit();
    ds->fieldByName("PAY").setValue(pay + 1);
    // With the change posted but not committed, the panel shows the notice.
    ds->post();
    EXPECT_TRUE(pnl->Pending());
    EXPECT_TRUE(pnl->isVisible());
    EXPECT_FALSE(pnl->Lost());
    EXPECT_EQ(pnl->lblPending->text(), "Изменения не сохранены");

    // Another attachment cuts this one off the server, as a dropped network would.
    const QVariant attachment = db.queryValue("select current_connection from rdb$database");
    // Deleting the attachment's row in MON$ATTACHMENTS makes the server end that connection.
    dmCommonData->pFIBDatabase1->execute("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :A", {{"A", attachment}});
    {
        Answers ok(QMessageBox::Ok);
        // The commit fails and shows one box. The panel marks the changes as lost but still
        // pending, and names the window in its text.
        pnl->btnCommit->click();
        ASSERT_EQ(ok.seen.size(), 1);
    }
    EXPECT_TRUE(pnl->Lost());
    EXPECT_TRUE(pnl->Pending());
    EXPECT_TRUE(pnl->isVisible());
    EXPECT_TRUE(pnl->lblPending->text().contains("«Контракты»")) << pnl->lblPending->text().toStdString();
    EXPECT_TRUE(pnl->lblPending->text().contains("не сохранены"));
    // Saving again is refused as well; the close question's Yes keeps the window open.
    EXPECT_THROW(pnl->Commit(), std::exception);
    {
        Answers yes(QMessageBox::Yes);
        // Yes tries to save, fails, then explains why. Closing is refused, so two boxes appear.
        EXPECT_FALSE(pnl->CloseQuery());
        ASSERT_EQ(yes.seen.size(), 2);  // the question, then why the changes were not saved
        EXPECT_EQ(yes.seen[0], "Сохранить?");
        EXPECT_TRUE(yes.seen[1].contains("«Контракты»"));
    }
    // The table still holds the old PAY, because the edit was never committed.
    EXPECT_DOUBLE_EQ(dmCommonData->pFIBDatabase1->queryValue("select PAY from SPEC_FORM_PAY where " + where, key).toDouble(), pay);
    dmCommonData->pFIBDatabase1->execute("delete from SPEC_FORM_PAY where SPEC = :S", {{"S", spec}});
    dmCommonData->pFIBDatabase1->execute("delete from DIC$SPEC where SPEC_ID = :I", {{"I", specId}});
}

TEST(ColumnGroups, TaggedColumnsFollowTheActionAndTheCategoryIsWritten) {
    QWidget form;
    TDBGridEh grid(&form);
    // Tag 0 marks columns outside any group. Tags 3 and 4 tie BIRTHDAY and GIRL_F to the actions
    // with the same tags.
    for (auto [field, tag] : {std::pair{"ID", 0}, std::pair{"F", 0}, std::pair{"BIRTHDAY", 3}, std::pair{"GIRL_F", 4}})
        SetTag(grid.Columns().Add(field), tag);
    auto *birthday = new TAction("aBirthday", "Дата рождения", &form);
    auto *girl = new TAction("aGirlF", "Фамилия прежняя", &form);
    auto *debet = new TAction("aDebet", "Дебиторы", &form);
    for (TAction *a : {birthday, girl})
        a->SetCategory("Колонки");
    birthday->SetTag(3);
    girl->SetTag(4);
    auto visible = [&grid](const char *f) { return grid.Columns().ColumnByName(f)->Visible(); };

    birthday->SetChecked(false);
    girl->SetChecked(true);
    // Each tagged column takes its action's checked state. Untagged columns are left alone.
    kw::ToggleColumnGroup(&grid, birthday);
    EXPECT_FALSE(visible("BIRTHDAY"));
    EXPECT_TRUE(visible("GIRL_F"));
    EXPECT_TRUE(visible("ID"));
    // Every action of the category is written under its caption, the others not.
    TRegIniFile &ini = programSettings();
    EXPECT_FALSE(ini.ReadBool("Колонки", "Дата рождения", true));
    EXPECT_TRUE(ini.ReadBool("Колонки", "Фамилия прежняя", false));
    // Only actions in the "Колонки" category are written, under their captions. The action with no
    // category is not written.
    EXPECT_FALSE(ini.ValueExists("Колонки", "Дебиторы"));

    // An untagged action shows the untagged columns when checked and never hides them.
    grid.Columns().ColumnByName("F")->SetVisible(false);
    // Checking the untagged action shows the tag-0 columns. Unchecking it does not hide them, and
    // the tagged columns stay as they were.
    debet->SetChecked(true);
    kw::ToggleColumnGroup(&grid, debet);
    EXPECT_TRUE(visible("F"));
    debet->SetChecked(false);
    kw::ToggleColumnGroup(&grid, debet);
    EXPECT_TRUE(visible("F"));
    EXPECT_TRUE(visible("ID"));
    EXPECT_FALSE(visible("BIRTHDAY"));
}
