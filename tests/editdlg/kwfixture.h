/*
 * Sets up the tests in order. A global gtest environment connects the data module through a saved
 * alias, shows the main window, installs the dataset actions and the grid centre, and registers
 * module window 991. openModule then opens that window through a shared action tagged 991, and
 * closeModule destroys it at once. The other helpers run checks inside a modal window from a
 * zero-delay timer, send text as key events, and name a screenshot directory. Env::SetUp must run
 * before any window is built, because the constructor reads dmCommonData->pFIBDatabase1.
 */
#pragma once
// The shared fixture of the edit-dialog and grid-centre tests: the data module on the run's
// database, the main window with the dataset actions, the command centre installed, and a small
// module window with a students grid that has every kind of column (grouped titles, a classifier
// key list, a date, a memo, a float, a Boolean, a lookup, a three-level title, a hidden column).
#include "DBGridEh.h"
#include "DataSource.h"
#include "FIBAliasStore.h"
#include "Main.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "actions.h"
#include "data.h"
#include "kwChildForm.h"
#include "kwStdAction.h"
#include "kwUtils.h"
#include "kwUtilsEh.h"
#include "launcher.h"
#include "messages.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Readable texts in the test messages.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

// The constructor only builds the datasets and the grid; opening the groups dataset, filling the
// classifier columns and marking F required wait for FormCreate.
class TfrmKwTest : public TkwChildForm {
    Q_OBJECT
public:
    TpFIBDataSet *fdsStudent;
    TpFIBDataSet *fdsGroups;
    TDataSource *dsStudent;
    TDBGridEh *DBGridStudents;
    QLineEdit *edtNote;  // a control of the window that is not a grid

    TfrmKwTest() {
        setObjectName("frmKwTest");
        resize(1100, 600);
        auto *db = dmCommonData->pFIBDatabase1;
        fdsGroups = new TpFIBDataSet(this);
        fdsGroups->setObjectName("fdsGroups");
        fdsGroups->setDatabase(db);
        fdsGroups->setSelectSQL("select CODE, SPEC from STUDENT_GROUP order by CODE");

        fdsStudent = new TpFIBDataSet(this);
        fdsStudent->setObjectName("fdsStudent");
        fdsStudent->setDatabase(db);
        // The computed RATE, FLAG_B and STAMP columns give a float, a Boolean and a timestamp
        // field from the one STUDENT table; ID < 1040 keeps the row set small.
        fdsStudent->setSelectSQL(
            "select ID, GROUP_CODE, F, I, O, OK$IN_01, BIRTHDAY, REG_ADRESS, "
            "cast(ID * 1.5 as double precision) as RATE, (ID > 1010) as FLAG_B, "
            "cast(BIRTHDAY as timestamp) as STAMP, BUGET from STUDENT where ID < 1040 order by ID");
        // Automatic updates go to STUDENT by the key ID and write only the fields that were
        // changed.
        fdsStudent->autoUpdateOptions().UpdateTableName = "STUDENT";
        fdsStudent->autoUpdateOptions().KeyFields = "ID";
        fdsStudent->autoUpdateOptions().UpdateOnlyModifiedFields = true;
        // The same select list restricted to :OLD_ID, so a refresh rereads one record with the
        // same columns as the main query.
        fdsStudent->setRefreshSQL(
            "select ID, GROUP_CODE, F, I, O, OK$IN_01, BIRTHDAY, REG_ADRESS, "
            "cast(ID * 1.5 as double precision) as RATE, (ID > 1010) as FLAG_B, "
            "cast(BIRTHDAY as timestamp) as STAMP, BUGET from STUDENT where ID = :OLD_ID");
        // GROUP_SPEC takes the SPEC of the fdsGroups row whose CODE equals the student's
        // GROUP_CODE.
        fdsStudent->addLookupField("GROUP_SPEC", TFieldType::ftString, "GROUP_CODE", fdsGroups, "CODE", "SPEC", 3);
        fdsStudent->conditions().add("PREP$", "ID > 0", false);
        fdsStudent->conditions().add("Бюджетники", "BUGET = 1", false);
        fdsStudent->conditions().add("Мужчины|2", "OK$IN_01 = 1", false);
        fdsStudent->conditions().add("Женщины|2", "OK$IN_01 = 2", false);
        dsStudent = new TDataSource(fdsStudent, this);
        dsStudent->setObjectName("dsStudent");

        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        edtNote = new QLineEdit(this);
        edtNote->setObjectName("edtNote");
        lay->addWidget(edtNote);
        DBGridStudents = new TDBGridEh(this);
        DBGridStudents->setObjectName("DBGridStudents");
        DBGridStudents->setToolTip("Студенты");
        lay->addWidget(DBGridStudents, 1);
        DBGridStudents->SetDataSource(dsStudent);
        auto add = [this](const char *field, const QString &title) {
            TColumnEh *c = DBGridStudents->Columns().Add(field);
            c->Title().Caption = title;
            return c;
        };
        // ID cannot be edited in the grid and counts the rows in the footer, while RATE sums in
        // it; the footers show only because of the footer row and the active SumList set at the
        // end.
        TColumnEh *id = add("ID", "Код");
        id->SetReadOnly(true);
        id->Footer().ValueType = TFooterValueType::fvtCount;
        // A "|" in a caption puts the column under a shared group title; the edit dialog turns
        // each first-level group into a page of its own.
        add("F", "ФИО|Фамилия");
        add("I", "ФИО|Имя");
        // The hidden column gets no editor in the edit dialog.
        add("O", "ФИО|Отчество")->SetVisible(false);
        add("OK$IN_01", "Пол");
        add("BIRTHDAY", "Даты|Рождение");
        add("REG_ADRESS", "Адрес");
        TColumnEh *rate = add("RATE", "Основные сведения|Ставка");
        rate->SetDisplayFormat("#,##0.00");
        rate->Footer().ValueType = TFooterValueType::fvtSum;
        add("FLAG_B", "Признак");
        add("GROUP_SPEC", "Группа|Специальность");
        add("GROUP_CODE", "Группа|Код группы");
        add("STAMP", "Отметки|Время|Записано");
        DBGridStudents->SetFooterRowCount(1);
        DBGridStudents->SumList().Active = true;
    }

protected:
    // The groups dataset is opened first so that the lookup column has values; making F required
    // is what gives its dialog label a bold font.
    void FormCreate() override {
        fdsGroups->open();
        FillOkinColumns(DBGridStudents);
        fdsStudent->fieldByName("F").setRequired(true);
    }
};

namespace kwtest {

// Does nothing when already connected. Otherwise it clears the alias so that the database name and
// the explicit SYSDBA credentials are used without a login prompt.
inline void connectSysdba() {
    TpFIBDatabase *db = dmCommonData->pFIBDatabase1;
    if (db->connected())
        return;
    const auto c = kalmora::test::sysdba();
    db->setAliasName(QString());
    db->setDatabaseName(kalmora::test::database());
    db->setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
    db->setUseLoginPrompt(false);
    db->open();
}

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        const auto c = kalmora::test::sysdba();
        // The alias keeps no password; the password is passed through ISC_USER/ISC_PASSWORD only
        // while the data module connects, and those variables are removed right after.
        FIBAliasStore::save("KWEDITTEST", TFIBAlias{kalmora::test::database(), {"user_name=" + c.user, "lc_ctype=WIN1251"}});
        qputenv("ISC_USER", c.user.toUtf8());
        qputenv("ISC_PASSWORD", c.password.toUtf8());
        QStringList boxes;
        // Message boxes raised while connecting are collected and printed if the connection fails;
        // the hook is replaced before the local list goes out of scope.
        setMessageHook([&boxes](const TMessageInfo &i) {
            boxes << i.text;
            return QMessageBox::Ok;
        });
        new TdmCommonData({"KWEDITTEST"});
        setMessageHook(kalmora::test::answerUnattended);
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        ASSERT_TRUE(dmCommonData->Connected()) << boxes.join("\n").toStdString();
        connectSysdba();
        main = new TfrmMain(dmCommonData, {"/silent"});
        main->resize(1400, 900);
        main->show();
        QApplication::setActiveWindow(main);
        InstallDatasetActions(main);
        InstallKwDBGridEhCenter();
        // Number 991 must match the tag of moduleAction.
        RegisterModuleWindow(991, "TfrmKwTest", [] { return TkwChildForm::Create<TfrmKwTest>(); });
    }
    void TearDown() override {
        delete main;
        main = nullptr;
    }
    TfrmMain *main = nullptr;
};

inline TAction &moduleAction() {
    // A function-local static, so every test shares one action; it has no parent and is never
    // freed.
    static auto *a = [] {
        auto *act = new TAction("aKwTest", "Проверочный модуль", nullptr);
        act->SetTag(991);
        act->SetCategory("Модули");
        return act;
    }();
    return *a;
}

inline TfrmKwTest *openModule() {
    // Yields nullptr if the window made for the action is not a TfrmKwTest. The main window is
    // made active again so that focus-based actions see it.
    auto *w = qobject_cast<TfrmKwTest *>(ShowOrCreateModuleWindow(&moduleAction()));
    if (w) {
        w->show();
        QApplication::setActiveWindow(frmMain);
        QApplication::processEvents();
    }
    return w;
}

inline void closeModule(TfrmKwTest *w) {
    w->close();
    // close() only posts the deletion; sending the posted DeferredDelete events destroys the
    // window before the function returns.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

using kalmora::test::Answers;

// Runs `check` on the modal window that `open` shows, then closes it if it is still open.
inline void whileModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check) {
    bool ran = false;
    // The timer fires inside the event loop of the modal window that open() starts. If open()
    // starts no loop, the timer has not run when open() returns, and the check fails.
    QTimer::singleShot(0, [&] {
        QWidget *m = QApplication::activeModalWidget();
        ran = true;
        if (m)
            check(m);
        // Closes the window only if the same one is still modal, so a check that closed it, or
        // opened another, is left alone.
        if (QWidget *still = QApplication::activeModalWidget(); still && still == m)
            still->close();
    });
    open();
    EXPECT_TRUE(ran);
}

// The column of a field in the test grid.
inline TColumnEh *col(TfrmKwTest *w, const char *field) {
    return w->DBGridStudents->Columns().ColumnByName(field);
}

// Types a text into a widget as key presses (any characters, Cyrillic included).
inline void typeText(QWidget *w, const QString &text) {
    // A newline is sent as Return; each other character goes as a press and a release with
    // Key_unknown carrying only its text, so the keyboard layout does not matter.
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(w, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A directory for screenshots when KALMORA_SCREENSHOTS is set, else empty.
inline QString screenshotDir() {
    // When the variable is unset the result is empty and no directory is made.
    const QString d = qEnvironmentVariable("KALMORA_SCREENSHOTS");
    if (!d.isEmpty())
        QDir().mkpath(d);
    return d;
}

} // namespace kwtest
