// Dates typed into the grid's date cells and into the data-aware date control, the way a clerk
// types them: the forms read, the empty date, a text that is no date refused and kept, and the
// Russian drop-down calendar. Over students of a group of the test's own on the run's database.
#include "DBCtrlsEh.h"
#include "DBDateEditEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "messages.h"
#include "testsupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using kalmora::test::Answers;
using kalmora::test::FixedNow;

struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    Connection() {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        tr.setDefaultDatabase(&db);
        db.setDefaultTransaction(&tr);
        db.open();
    }
};

Connection &conn() {
    static Connection *c = new Connection;
    return *c;
}

// A group of this test program's own with three students born on no known date, shown in a
// grid (surname, birthday) over a dataset that commits every post.
struct DateFixture {
    QWidget window;
    QLineEdit *other;  // a control beside the grid
    TpFIBDataSet ds;
    TDataSource src;
    TDBGridEh *grid;
    TColumnEh *fam;
    TColumnEh *birthday;
    QString group = QStringLiteral("DT%1").arg(QCoreApplication::applicationPid() % 10000000);

    DateFixture() {
        auto &db = conn().db;
        db.execute("delete from STUDENT where GROUP_CODE = :G", {{"G", group}});
        db.execute("update or insert into STUDENT_GROUP (CODE, MAX_COUNT) values (:G, 5) matching (CODE)", {{"G", group}});
        for (const char *name : {"Датова", "Числов", "Календарёв"})
            db.execute("insert into STUDENT (GROUP_CODE, F, I) values (:G, :F, 'Тест')",
                       {{"G", group}, {"F", QString::fromUtf8(name)}});
        window.resize(700, 300);
        ds.setDatabase(&db);
        ds.setSelectSQL("select ID, F, BIRTHDAY from STUDENT where GROUP_CODE = '" + group + "' order by ID");
        ds.autoUpdateOptions().UpdateTableName = "STUDENT";
        ds.autoUpdateOptions().KeyFields = "ID";
        ds.autoUpdateOptions().UpdateOnlyModifiedFields = true;
        ds.setAutoCommit(true);
        src.SetDataSet(&ds);
        auto *lay = new QVBoxLayout(&window);
        grid = new TDBGridEh(&window);
        lay->addWidget(grid);
        other = new QLineEdit(&window);
        lay->addWidget(other);
        grid->SetDataSource(&src);
        fam = grid->Columns().Add("F");
        birthday = grid->Columns().Add("BIRTHDAY");
        birthday->SetWidth(110);
        ds.open();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~DateFixture() {
        if (ds.isEditing())
            ds.cancel();
        ds.close();
        conn().db.execute("delete from STUDENT where GROUP_CODE = :G", {{"G", group}});
        conn().db.execute("delete from STUDENT_GROUP where CODE = :G", {{"G", group}});
    }
    int id(int row) { return ds.value(row, ds.fieldByName("ID").index()).toInt(); }
    QVariant stored(int row) {
        return conn().db.queryValue("select BIRTHDAY from STUDENT where ID = :ID", {{"ID", id(row)}});
    }
    QVariant birthdayOf(int row) { return ds.value(row, ds.fieldByName("BIRTHDAY").index()); }
    QModelIndex cell(int row, TColumnEh *c) { return grid->model()->index(row, grid->logicalOf(c)); }
    void click(int row, TColumnEh *c) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, c)).center());
    }
    // Makes a date cell current with the mouse, as a clerk does (from another cell: a click on
    // the current cell would open its editor after the double-click time).
    void select(int row) {
        click(row, fam);
        click(row, birthday);
    }
    // Keys go where the focus is, as a keyboard's do: the first to the grid, which opens the
    // cell's editor, the rest to the editor.
    static void type(const QString &text) {
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QApplication::processEvents();  // the delegate commits on the next turn
    }
    TDateEditEh *editor() { return qobject_cast<TDateEditEh *>(grid->InplaceEditor()); }
};

} // namespace

TEST(DateText, ReadsTheTypedFormsAndRefusesWhatIsNoDate) {
    const QDate today(2026, 12, 13);
    struct Case {
        const char *text;
        TDateTextEh::Kind kind;
        QDate date;
    };
    const Case cases[] = {
        {"15.03.1985", TDateTextEh::Date, {1985, 3, 15}},
        {"15031985", TDateTextEh::Date, {1985, 3, 15}},
        {"150385", TDateTextEh::Date, {1985, 3, 15}},
        {"15.3.85", TDateTextEh::Date, {1985, 3, 15}},
        {"1.3.1985", TDateTextEh::Date, {1985, 3, 1}},
        {" 01/03/1985 ", TDateTextEh::Date, {1985, 3, 1}},
        {"1-3-1985", TDateTextEh::Date, {1985, 3, 1}},
        {"29.02.2024", TDateTextEh::Date, {2024, 2, 29}},
        // Two-digit years: the hundred years from 1946 to 2045 (today minus 80, plus 19).
        {"01.09.45", TDateTextEh::Date, {2045, 9, 1}},
        {"01.09.46", TDateTextEh::Date, {1946, 9, 1}},
        {"010900", TDateTextEh::Date, {2000, 9, 1}},
        {"01.09.26", TDateTextEh::Date, {2026, 9, 1}},
        {"", TDateTextEh::Empty, {}},
        {"   ", TDateTextEh::Empty, {}},
        {"31.02.2020", TDateTextEh::Invalid, {}},
        {"29.02.2023", TDateTextEh::Invalid, {}},
        {"abc", TDateTextEh::Invalid, {}},
        {"15.13.1985", TDateTextEh::Invalid, {}},
        {"00.03.1985", TDateTextEh::Invalid, {}},
        {"15.03.985", TDateTextEh::Invalid, {}},
        {"15.03", TDateTextEh::Invalid, {}},
        {"1503", TDateTextEh::Invalid, {}},
        {"1503198", TDateTextEh::Invalid, {}},
        {"15.03.1985.", TDateTextEh::Invalid, {}},
        {"15.03.1985 12:00", TDateTextEh::Invalid, {}},
        {"15..1985", TDateTextEh::Invalid, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TDateTextEh r = ParseDateText(QString::fromUtf8(c.text), today);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.date, c.date);
    }
    // The window moves with today.
    EXPECT_EQ(ParseDateText("01.09.46", QDate(2030, 1, 1)).date, QDate(2046, 9, 1));
    EXPECT_EQ(ParseDateText("01.09.50", QDate(2030, 1, 1)).date, QDate(1950, 9, 1));
    EXPECT_EQ(ParseDateText("01.09.99", QDate(2000, 1, 1)).date, QDate(1999, 9, 1));
    EXPECT_EQ(ParseDateText("01.09.19", QDate(2000, 1, 1)).date, QDate(2019, 9, 1));
    EXPECT_EQ(ParseDateText("01.09.20", QDate(2000, 1, 1)).date, QDate(1920, 9, 1));
}

TEST(GridDateCell, TypedDatesGoIntoTheRecordAndTheDatabase) {
    DateFixture f;
    struct Case {
        const char *typed;
        Qt::Key leaveBy;
        QDate date;
    };
    const Case cases[] = {
        {"15.03.1985", Qt::Key_Return, {1985, 3, 15}},
        {"15031985", Qt::Key_Tab, {1985, 3, 15}},
        {"150385", Qt::Key_Return, {1985, 3, 15}},
        {"15.3.85", Qt::Key_Down, {1985, 3, 15}},
        {"1.3.1985", Qt::Key_Return, {1985, 3, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // An empty cell: click it, type the date key by key, leave it.
        f.ds.setCurrentRow(0);
        f.ds.edit();
        f.ds.fieldByName("BIRTHDAY").clear();
        f.ds.post();
        ASSERT_TRUE(f.stored(0).isNull());
        f.select(0);
        ASSERT_EQ(f.grid->currentIndex(), f.cell(0, f.birthday));
        f.type(QString::fromUtf8(c.typed));
        ASSERT_TRUE(f.editor());
        EXPECT_EQ(f.editor()->text(), QString::fromUtf8(c.typed));
        f.key(c.leaveBy);
        // Tab and Down go on to the next row (Tab with the editor of its first cell open).
        EXPECT_EQ(f.grid->currentIndex().row(), c.leaveBy == Qt::Key_Return ? 0 : 1);
        if (f.grid->EditorMode())
            f.key(Qt::Key_Escape);
        EXPECT_EQ(f.birthdayOf(0).toDate(), c.date);
        EXPECT_EQ(f.grid->CellText(0, f.birthday), c.date.toString("dd.MM.yyyy"));
        f.grid->PostRecord();
        EXPECT_FALSE(f.ds.isEditing());
        EXPECT_EQ(f.stored(0).toDate(), c.date);
    }
    // A date over a date: typing replaces the whole text.
    f.select(0);
    f.type("01.09.2001");
    f.key(Qt::Key_Return);
    f.grid->PostRecord();
    EXPECT_EQ(f.stored(0).toDate(), QDate(2001, 9, 1));
    // Delete over the whole text empties the date: NULL.
    f.key(Qt::Key_F2);
    ASSERT_TRUE(f.editor());
    EXPECT_EQ(f.editor()->text(), "01.09.2001");
    f.editor()->selectAll();
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.editor()->text(), "");
    f.key(Qt::Key_Return);
    EXPECT_TRUE(f.ds.fieldByName("BIRTHDAY").isNull());
    f.grid->PostRecord();
    EXPECT_TRUE(f.stored(0).isNull());
    // An empty cell left empty stays NULL and puts nothing into edit.
    f.select(1);
    f.key(Qt::Key_F2);
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.ds.isEditing());
    EXPECT_TRUE(f.birthdayOf(1).isNull());
}

TEST(GridDateCell, TextThatIsNoDateIsRefusedAndKeptInTheCell) {
    DateFixture f;
    struct Leave {
        const char *how;
        std::function<void()> act;
    };
    const Leave leaves[] = {
        {"Enter", [&] { f.key(Qt::Key_Return); }},
        {"Tab", [&] { f.key(Qt::Key_Tab); }},
        {"Down", [&] { f.key(Qt::Key_Down); }},
        {"a click on another row", [&] { f.click(2, f.fam); }},
        {"a click on the indicator", [&] {
             QTest::mouseClick(f.grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                               QPoint(5, f.grid->visualRect(f.cell(2, f.fam)).center().y()));
         }},
        {"the post", [&] { f.grid->PostRecord(); }},
        {"the focus going elsewhere", [&] {
             f.other->setFocus(Qt::TabFocusReason);
             QApplication::processEvents();
         }},
    };
    for (const char *typed : {"31.02.2020", "abc", "15.13.1985"}) {
        for (const Leave &l : leaves) {
            SCOPED_TRACE(std::string(typed) + " / " + l.how);
            f.select(1);
            f.type(QString::fromUtf8(typed));
            ASSERT_TRUE(f.editor());
            Answers answers(QMessageBox::Ok);
            l.act();
            ASSERT_EQ(answers.seen.size(), 1);
            EXPECT_TRUE(answers.seen.first().contains(QString::fromUtf8(typed)));
            // Still in the cell, the text kept for correction, the focus back in it; nothing written.
            ASSERT_TRUE(f.editor());
            EXPECT_EQ(f.editor()->text(), QString::fromUtf8(typed));
            EXPECT_EQ(f.grid->currentIndex(), f.cell(1, f.birthday));
            EXPECT_EQ(QApplication::focusWidget(), f.editor());
            EXPECT_TRUE(f.birthdayOf(1).isNull());
            EXPECT_TRUE(f.stored(1).isNull());
            // Esc gives the cell its value back.
            f.key(Qt::Key_Escape);
            EXPECT_FALSE(f.grid->EditorMode());
            if (f.ds.isEditing())
                f.ds.cancel();
        }
    }
    // Corrected, the date goes in.
    f.select(1);
    f.type("31.02.1985");
    {
        Answers answers(QMessageBox::Ok);
        f.key(Qt::Key_Return);
        EXPECT_EQ(answers.seen.size(), 1);
    }
    f.editor()->selectAll();
    f.type("28.02.1985");
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.grid->EditorMode());
    f.grid->PostRecord();
    EXPECT_EQ(f.stored(1).toDate(), QDate(1985, 2, 28));
}

TEST(GridDateCell, CalendarOpensAtTheValueOrTodayInRussianAndTakesAChoice) {
    DateFixture f;
    FixedNow now(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    f.ds.edit();
    f.ds.fieldByName("BIRTHDAY").setValue(QDate(1985, 3, 15));
    f.ds.post();
    struct Case {
        int row;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int year, month;
    };
    // At the cell's value; at today for an empty cell. Alt+Down, F4 or the button open it.
    const Case cases[] = {{0, Qt::Key_Down, Qt::AltModifier, 1985, 3}, {1, Qt::Key_F4, {}, 2026, 12}, {2, Qt::Key_unknown, {}, 2026, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        f.select(c.row);
        f.key(Qt::Key_F2);
        TDateEditEh *ed = f.editor();
        ASSERT_TRUE(ed);
        if (c.key == Qt::Key_unknown)
            ed->DropDownButton()->trigger();
        else
            f.key(c.key, c.mods);
        QCalendarWidget *cal = ed->Calendar();
        ASSERT_TRUE(cal);
        EXPECT_TRUE(cal->isVisible());
        EXPECT_EQ(cal->yearShown(), c.year);
        EXPECT_EQ(cal->monthShown(), c.month);
        EXPECT_EQ(cal->locale().language(), QLocale::Russian);
        EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
        // Russian month and day names.
        auto *month = cal->findChild<QToolButton *>("qt_calendar_monthbutton");
        ASSERT_TRUE(month);
        EXPECT_EQ(month->text().toLower(), QLocale(QLocale::Russian).standaloneMonthName(c.month).toLower());
        auto *table = cal->findChild<QTableView *>("qt_calendar_calendarview");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->model()->index(0, 0).data().toString().toLower(),
                  QLocale(QLocale::Russian).standaloneDayName(1, QLocale::ShortFormat).toLower());
        if (c.row == 0 && !qEnvironmentVariableIsEmpty("KALMORA_SCREENSHOTS")) {
            QApplication::processEvents();
            const QString dir = qEnvironmentVariable("KALMORA_SCREENSHOTS");
            QDir().mkpath(dir);
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/grid-date-calendar.png");
        }
        QTest::keyClick(cal, Qt::Key_Escape);
        EXPECT_FALSE(ed->Calendar());
        EXPECT_EQ(QApplication::focusWidget(), ed);
        f.key(Qt::Key_Escape);
    }
    // A day chosen with the keys and Enter goes into the record at once; the cell stays in edit.
    f.select(1);
    f.key(Qt::Key_F2);
    f.key(Qt::Key_F4);
    QCalendarWidget *cal = f.editor()->Calendar();
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 13));
    QTest::keyClick(cal->findChild<QTableView *>("qt_calendar_calendarview"), Qt::Key_Right);
    QTest::keyClick(cal->findChild<QTableView *>("qt_calendar_calendarview"), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(f.editor());
    EXPECT_FALSE(f.editor()->Calendar());
    EXPECT_EQ(f.editor()->text(), "14.12.2026");
    EXPECT_EQ(f.ds.fieldByName("BIRTHDAY").asDate(), QDate(2026, 12, 14));
    f.key(Qt::Key_Return);
    f.grid->PostRecord();
    EXPECT_EQ(f.stored(1).toDate(), QDate(2026, 12, 14));
}

TEST(DBDateTimeEdit, TypedDatesGoIntoTheFieldAndATextThatIsNoDateStopsThePost) {
    DateFixture f;
    auto *edit = new TDBDateTimeEditEh(&f.window);
    f.window.layout()->addWidget(edit);
    edit->SetDataSource(&f.src);
    edit->SetDataField("BIRTHDAY");
    edit->show();
    f.ds.setCurrentRow(0);
    EXPECT_TRUE(edit->IsEmpty());
    EXPECT_FALSE(edit->date().isValid());
    // Focus into the control, type, Tab out; then the post.
    auto enter = [&](const QString &text) {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        f.type(text);
    };
    struct Case {
        const char *typed;
        QDate date;
    };
    const Case cases[] = {{"15.03.1985", {1985, 3, 15}}, {"15031985", {1985, 3, 15}}, {"150385", {1985, 3, 15}},
                          {"15.3.85", {1985, 3, 15}},    {"1.3.1985", {1985, 3, 1}},   {"", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        enter(QString::fromUtf8(c.typed));
        if (!*c.typed)
            f.key(Qt::Key_Delete);
        EXPECT_TRUE(f.ds.isEditing());
        EXPECT_EQ(f.ds.fieldByName("BIRTHDAY").asDate(), c.date);
        f.other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->text(), c.date.isValid() ? c.date.toString("dd.MM.yyyy") : QString());
        FlushDataControls(&f.src);
        f.ds.post();
        EXPECT_EQ(f.stored(0).toDate(), c.date);
        EXPECT_EQ(f.stored(0).isNull(), !c.date.isValid());
        EXPECT_EQ(edit->date(), c.date);
        EXPECT_EQ(edit->IsEmpty(), !c.date.isValid());
    }
    // Not a date: refused when the focus leaves and at the post, kept in the control, the field
    // and the database untouched.
    f.ds.edit();
    f.ds.fieldByName("BIRTHDAY").setValue(QDate(1990, 1, 2));
    f.ds.post();
    for (const char *typed : {"31.02.2020", "abc", "15.13.1985"}) {
        SCOPED_TRACE(typed);
        enter(QString::fromUtf8(typed));
        Answers answers(QMessageBox::Ok);
        f.other->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().contains(QString::fromUtf8(typed)));
        EXPECT_EQ(edit->text(), QString::fromUtf8(typed));
        EXPECT_FALSE(edit->date().isValid());
        EXPECT_THROW(FlushDataControls(&f.src), std::exception);
        EXPECT_EQ(edit->text(), QString::fromUtf8(typed));
        EXPECT_EQ(f.ds.fieldByName("BIRTHDAY").asDate(), QDate(1990, 1, 2));
        EXPECT_EQ(f.stored(0).toDate(), QDate(1990, 1, 2));
        f.ds.cancel();
        EXPECT_EQ(edit->text(), "02.01.1990");
    }
    // The calendar of the control opens at its date; a chosen day goes into the field.
    QCalendarWidget *cal = edit->DropDownCalendar();
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->yearShown(), 1990);
    EXPECT_EQ(cal->monthShown(), 1);
    EXPECT_EQ(cal->locale().language(), QLocale::Russian);
    QTest::keyClick(cal->findChild<QTableView *>("qt_calendar_calendarview"), Qt::Key_Return);
    EXPECT_TRUE(f.ds.isEditing());
    edit->setDate(QDate(1990, 1, 3));
    EXPECT_EQ(f.ds.fieldByName("BIRTHDAY").asDate(), QDate(1990, 1, 3));
    f.ds.post();
    EXPECT_EQ(f.stored(0).toDate(), QDate(1990, 1, 3));
}
