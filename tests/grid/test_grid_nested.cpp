// Row-detail panels nested five levels deep: a discipline's work programmes, their modules,
// topics, lessons and the lessons' competences, each grid in the row-detail panel of the grid
// above it. Every level opens under its master's current row, can be resized, follows its
// master, and edits in place and posts to the database.
#include "DBGridEh.h"
#include "DataSource.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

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

struct Level {
    const char *name;
    const char *select;
    const char *table;
    const char *keys;
    const char *editField;  // a text column edited in place
};

// Level 0 is the top grid; levels 1..5 sit in the row-detail panel of the level above.
const std::array<Level, 6> kLevels{{
    {"fdsDiscipline",
     "select CODE, NAME, ACRONYM from DISCIPLINE d where exists (select 1 from LESSON_COMP lc where lc.DIS_CODE = d.CODE) "
     "order by CODE",
     "DISCIPLINE", "CODE", "ACRONYM"},
    {"fdsRPD", "select PLAN_CODE, DIS, PLAN_CODE as NOTE from RPD where DIS = :CODE order by PLAN_CODE", "RPD",
     "PLAN_CODE;DIS", nullptr},
    {"fdsModule", "select PLAN_CODE, DIS_CODE, N, SEMESTER, TITLE from MODULE where DIS_CODE = :DIS and PLAN_CODE = :PLAN_CODE order by N",
     "MODULE", "PLAN_CODE;DIS_CODE;N", "TITLE"},
    {"fdsSubject",
     "select PLAN_CODE, DIS_CODE, MODULE_N, N, WEEK, TITLE from SUBJECT where DIS_CODE = :DIS_CODE and PLAN_CODE = :PLAN_CODE "
     "and MODULE_N = :MAS_N order by N",
     "SUBJECT", "PLAN_CODE;DIS_CODE;MODULE_N;N", "TITLE"},
    {"fdsLesson",
     "select PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, N, TITLE, H from LESSON where DIS_CODE = :MAS_DIS_CODE "
     "and PLAN_CODE = :MAS_PLAN_CODE and SUBJECT_N = :MAS_N and MODULE_N = :MAS_MODULE_N order by N",
     "LESSON", "PLAN_CODE;DIS_CODE;MODULE_N;SUBJECT_N;N", "TITLE"},
    {"fdsLessonComp",
     "select PLAN_CODE, DIS_CODE, MODULE_N, SUBJECT_N, LESSON_N, COMPETENCE_CODE from LESSON_COMP where "
     "DIS_CODE = :MAS_DIS_CODE and PLAN_CODE = :PLAN_CODE and SUBJECT_N = :SUBJECT_N and MODULE_N = :MAS_MODULE_N "
     "and LESSON_N = :N order by COMPETENCE_CODE",
     "LESSON_COMP", "PLAN_CODE;DIS_CODE;MODULE_N;SUBJECT_N;LESSON_N;COMPETENCE_CODE", nullptr},
}};

struct NestedFixture {
    QWidget window;
    std::array<std::unique_ptr<TpFIBDataSet>, 6> ds;
    std::array<std::unique_ptr<TDataSource>, 6> src;
    std::array<TDBGridEh *, 6> grid{};

    NestedFixture() {
        window.resize(1500, 980);
        auto *lay = new QVBoxLayout(&window);
        QWidget *parent = &window;
        for (size_t i = 0; i < kLevels.size(); ++i) {
            const Level &l = kLevels[i];
            ds[i] = std::make_unique<TpFIBDataSet>();
            ds[i]->setObjectName(l.name);
            ds[i]->setDatabase(&conn().db);
            ds[i]->setSelectSQL(l.select);
            ds[i]->autoUpdateOptions().UpdateTableName = l.table;
            ds[i]->autoUpdateOptions().KeyFields = l.keys;
            ds[i]->setAutoCommit(true);
            if (i > 0)
                ds[i]->setMaster(ds[i - 1].get());
            src[i] = std::make_unique<TDataSource>();
            src[i]->SetDataSet(ds[i].get());
            grid[i] = new TDBGridEh(parent);
            grid[i]->setObjectName(QStringLiteral("DBGridEh%1").arg(i + 1));
            if (i == 0) {
                lay->addWidget(grid[i]);
            } else {
                auto *pl = new QVBoxLayout(parent);
                pl->setContentsMargins(2, 2, 2, 2);
                pl->addWidget(grid[i]);
            }
            grid[i]->SetDataSource(src[i].get());
            if (i + 1 < kLevels.size()) {
                grid[i]->SetRowDetailPanelActive(true);
                // Each panel leaves room for the levels inside it.
                grid[i]->SetRowDetailPanelHeight(150 * int(kLevels.size() - 1 - i) + 20);
                parent = grid[i]->RowDetailPanel().Control();
            }
        }
        ds[0]->open();
        for (size_t i = 1; i < ds.size(); ++i)
            ds[i]->open();
        for (auto *g : grid)
            g->Columns().AddAllColumns();
        window.show();
        QApplication::processEvents();
    }
    ~NestedFixture() {
        for (auto it = ds.rbegin(); it != ds.rend(); ++it)
            (*it)->close();
    }
    // The panel of level i lies inside the viewport of grid i, right under its detail row.
    void expectPanelUnderRow(size_t i) {
        TDBGridEh *g = grid[i];
        QWidget *panel = g->RowDetailPanel().Control();
        ASSERT_TRUE(g->RowDetailPanel().Visible()) << "level " << i;
        EXPECT_TRUE(panel->isVisible()) << "level " << i;
        EXPECT_TRUE(grid[i + 1]->isVisible()) << "level " << i + 1;
        const int row = g->detailRow();
        EXPECT_EQ(row, ds[i]->currentRow()) << "level " << i;
        EXPECT_EQ(panel->y(), g->viewport()->y() + g->rowViewportPosition(row) + g->defaultRowHeight()) << "level " << i;
        EXPECT_EQ(panel->height(), g->RowDetailPanel().Height) << "level " << i;
        EXPECT_GT(grid[i + 1]->height(), 40) << "level " << i + 1;
    }
};

// Opens every panel from the top down (each on the first row of its level).
void openAll(NestedFixture &f) {
    for (size_t i = 0; i + 1 < f.grid.size(); ++i) {
        ASSERT_GT(f.ds[i]->recordCount(), 0) << "level " << i;
        f.ds[i]->first();
        ASSERT_TRUE(f.grid[i]->OpenRowDetailPanel()) << "level " << i;
        QApplication::processEvents();
        ASSERT_GT(f.ds[i + 1]->recordCount(), 0) << "level " << i + 1;
    }
}

TEST(GridNested, FiveLevelsOpenInsideEachOtherAndFollowTheirMasters) {
    NestedFixture f;
    openAll(f);
    for (size_t i = 0; i + 1 < f.grid.size(); ++i)
        f.expectPanelUnderRow(i);
    // The innermost grid is a descendant of the top grid, five panels down.
    int depth = 0;
    for (QWidget *w = f.grid[5]; w && w != f.grid[0]; w = w->parentWidget())
        depth += w->objectName() == QLatin1String("RowDetailData");
    EXPECT_EQ(depth, 5);
    // The inner details follow their masters: the lesson competences are those of the current lesson.
    const QString lessonComp = f.ds[5]->fieldByName("COMPETENCE_CODE").asString();
    EXPECT_EQ(f.ds[5]->fieldByName("LESSON_N").asInteger(), f.ds[4]->fieldByName("N").asInteger());
    EXPECT_EQ(f.ds[5]->fieldByName("SUBJECT_N").asInteger(), f.ds[3]->fieldByName("N").asInteger());
    EXPECT_EQ(f.ds[5]->fieldByName("MODULE_N").asInteger(), f.ds[2]->fieldByName("N").asInteger());
    EXPECT_EQ(f.ds[5]->fieldByName("PLAN_CODE").asString(), f.ds[1]->fieldByName("PLAN_CODE").asString());
    EXPECT_EQ(f.ds[5]->fieldByName("DIS_CODE").asString(), f.ds[0]->fieldByName("CODE").asString());
    EXPECT_FALSE(lessonComp.isEmpty());
    // Moving a middle level keeps its panel open under the new row and re-reads everything below.
    if (f.ds[3]->recordCount() > 1) {
        f.ds[3]->setCurrentRow(1);
        QApplication::processEvents();
        f.expectPanelUnderRow(3);
        EXPECT_EQ(f.ds[4]->fieldByName("SUBJECT_N").asInteger(), f.ds[3]->fieldByName("N").asInteger());
        EXPECT_EQ(f.ds[5]->fieldByName("SUBJECT_N").asInteger(), f.ds[3]->fieldByName("N").asInteger());
    }
    // Closing an outer panel hides everything inside it; opening it again shows the inner panels still open.
    f.grid[1]->CloseRowDetailPanel();
    QApplication::processEvents();
    EXPECT_FALSE(f.grid[5]->isVisible());
    EXPECT_FALSE(f.grid[2]->isVisible());
    ASSERT_TRUE(f.grid[1]->OpenRowDetailPanel());
    QApplication::processEvents();
    for (size_t i = 1; i + 1 < f.grid.size(); ++i)
        f.expectPanelUnderRow(i);
    EXPECT_TRUE(f.grid[5]->isVisible());
}

TEST(GridNested, EveryLevelResizes) {
    NestedFixture f;
    openAll(f);
    // From the innermost panel outwards: each gets a new height, its rows grow with it and
    // the panels inside keep their places.
    for (size_t k = f.grid.size() - 1; k-- > 0;) {
        TDBGridEh *g = f.grid[k];
        const int h = g->RowDetailPanel().Height + 37;
        g->SetRowDetailPanelHeight(h);
        QApplication::processEvents();
        EXPECT_EQ(g->RowDetailPanel().Control()->height(), h) << "level " << k;
        EXPECT_EQ(g->rowHeight(g->detailRow()), g->defaultRowHeight() + h) << "level " << k;
        for (size_t i = k; i + 1 < f.grid.size(); ++i)
            f.expectPanelUnderRow(i);
    }
    // The user's drag on the sizer of the innermost panel resizes that panel only.
    TDBGridEh *inner = f.grid[4];
    QWidget *sizer = inner->RowDetailPanel().Control()->findChild<QWidget *>("RowDetailSizer");
    ASSERT_TRUE(sizer);
    const int before = inner->RowDetailPanel().Height;
    const int outer = f.grid[3]->RowDetailPanel().Height;
    QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseMove(sizer, QPoint(10, 2 - 30));
    QTest::mouseRelease(sizer, Qt::LeftButton, {}, QPoint(10, 2 - 30));
    EXPECT_EQ(inner->RowDetailPanel().Height, before - 30);
    EXPECT_EQ(f.grid[3]->RowDetailPanel().Height, outer);
}

TEST(GridNested, EveryLevelEditsInPlaceAndPosts) {
    NestedFixture f;
    openAll(f);
    auto &db = conn().db;
    for (size_t i = 0; i < f.grid.size(); ++i) {
        const Level &l = kLevels[i];
        if (!l.editField)
            continue;
        TDBGridEh *g = f.grid[i];
        TColumnEh *col = g->Columns().ColumnByName(l.editField);
        ASSERT_TRUE(col) << l.name;
        const int row = f.ds[i]->currentRow();
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, g->logicalOf(col)));
        QTest::keyClick(g, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(g->InplaceEditor());
        ASSERT_TRUE(ed) << l.name;
        const QString text = QStringLiteral("Уровень %1").arg(i);
        const QVariant original = f.ds[i]->fieldByName(l.editField).value();
        ed->setText(text);
        QTest::keyClick(ed, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !g->EditorMode(); }, 5000)) << l.name;
        EXPECT_EQ(f.ds[i]->state(), TpFIBDataSet::State::Edit) << l.name;
        f.ds[i]->post();
        EXPECT_EQ(f.ds[i]->state(), TpFIBDataSet::State::Browse) << l.name;
        // Committed: another statement of the connection reads it from the table by its key.
        QString where;
        QVariantMap params;
        for (const QString &k : QString(l.keys).split(';')) {
            where += (where.isEmpty() ? "" : " and ") + k + " = :" + k;
            params.insert(k, f.ds[i]->fieldByName(k).value());
        }
        EXPECT_EQ(db.queryValue(QStringLiteral("select %1 from %2 where %3").arg(l.editField, l.table, where), params).toString(),
                  text)
            << l.name;
        // The panel under the posted row stays open and its details are still those of the row.
        if (i + 1 < f.grid.size())
            f.expectPanelUnderRow(i);
        // The run's other tests see the demo text again.
        f.ds[i]->edit();
        f.ds[i]->fieldByName(l.editField).setValue(original);
        f.ds[i]->post();
    }
    // Levels without a free text column: a new lesson competence, inserted and posted in the
    // innermost grid, takes its master keys from the lesson.
    TpFIBDataSet &lc = *f.ds[5];
    const int before = lc.recordCount();
    const QString code = db.queryValue(
        "select first 1 c.CODE from COMPETENCE c where not exists (select 1 from LESSON_COMP x where x.COMPETENCE_CODE = c.CODE "
        "and x.PLAN_CODE = :P and x.DIS_CODE = :D and x.MODULE_N = :M and x.SUBJECT_N = :S and x.LESSON_N = :L) order by c.CODE",
        {{"P", f.ds[4]->fieldByName("PLAN_CODE").value()}, {"D", f.ds[4]->fieldByName("DIS_CODE").value()},
         {"M", f.ds[4]->fieldByName("MODULE_N").value()}, {"S", f.ds[4]->fieldByName("SUBJECT_N").value()},
         {"L", f.ds[4]->fieldByName("N").value()}}).toString();
    ASSERT_FALSE(code.isEmpty());
    lc.append();
    for (const char *k : {"PLAN_CODE", "DIS_CODE", "MODULE_N", "SUBJECT_N"})
        lc.fieldByName(k).setValue(f.ds[4]->fieldByName(k).value());
    lc.fieldByName("LESSON_N").setValue(f.ds[4]->fieldByName("N").value());
    lc.fieldByName("COMPETENCE_CODE").setValue(code);
    lc.post();
    EXPECT_EQ(lc.recordCount(), before + 1);
    EXPECT_TRUE(f.grid[5]->isVisible());
    lc.deleteRecord();
    EXPECT_EQ(lc.recordCount(), before);
}

using kalmora::test::recordValues;

// Sends a key to whatever has the keyboard focus, as the keyboard does.
void typeKey(Qt::Key key, const QString &text = QString()) {
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    if (text.isEmpty())
        QTest::keyClick(target, key);
    else
        QTest::keyClick(target, text.at(0).toLatin1());
}

// A clerk presses Ins in a grid nested in its master's row-detail panel, types into the new
// row, presses Tab and F2, and cancels: at every level the key presses edit that row only.
// Every master above keeps its record, its browse state and no editor of its own.
TEST(GridNested, KeysTypedIntoANestedGridReachOnlyThatGrid) {
    NestedFixture f;
    openAll(f);
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    for (size_t i = 1; i < f.grid.size(); ++i) {
        SCOPED_TRACE(kLevels[i].name);
        std::vector<QStringList> masters;
        for (size_t j = 0; j < i; ++j)
            masters.push_back(recordValues(*f.ds[j]));
        TDBGridEh *g = f.grid[i];
        g->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->hasFocus(); }, 2000));
        typeKey(Qt::Key_Insert);
        ASSERT_EQ(f.ds[i]->state(), TpFIBDataSet::State::Insert);
        // The new row's first column; Tab then moves within the row.
        TColumnEh *col = g->Columns()[0];
        g->setCurrentIndex(g->model()->index(f.ds[i]->currentRow(), g->logicalOf(col)));
        for (const QString &ch : {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")})
            typeKey(Qt::Key_unknown, ch);
        ASSERT_TRUE(g->EditorMode());
        EXPECT_TRUE(g->isAncestorOf(QApplication::focusWidget()));
        typeKey(Qt::Key_Tab);
        EXPECT_EQ(f.ds[i]->state(), TpFIBDataSet::State::Insert);
        EXPECT_EQ(col->Field()->asString(), QStringLiteral("2010"));
        typeKey(Qt::Key_F2);
        for (size_t j = 0; j < i; ++j) {
            EXPECT_EQ(f.ds[j]->state(), TpFIBDataSet::State::Browse) << "master level " << j;
            EXPECT_FALSE(f.grid[j]->EditorMode()) << "master level " << j;
            EXPECT_EQ(recordValues(*f.ds[j]), masters[j]) << "master level " << j;
        }
        if (g->EditorMode())
            typeKey(Qt::Key_Escape);
        typeKey(Qt::Key_Escape);
        EXPECT_EQ(f.ds[i]->state(), TpFIBDataSet::State::Browse);
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(f.ds[j]->state(), TpFIBDataSet::State::Browse) << "master level " << j;
    }
}

} // namespace
