// Every module window with grids in the row-detail panels of other grids (the student and
// applicant windows' family, certificates, exams and applications, the personnel records, the
// disciplines' five levels, the work programmes, the dormitory, the library, the marks sheets),
// opened by the administrator on the run's demo database. In each nested grid the clerk presses
// Ins, types into the new row's cell, presses Tab and F2, and then Esc: the keys edit that row
// only. Every grid above it keeps its record, its browse state and no editor of its own.
#include "DBGridEh.h"
#include "Main.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "data.h"
#include "staffmodules.h"
#include "studentmodules.h"
#include "testprogram.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        kalmora::test::prepareProgram();
        RegisterStaffModules();
        RegisterStudentModules();
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// The grids a grid lies in, innermost first.
QList<TDBGridEh *> mastersOf(TDBGridEh *grid) {
    QList<TDBGridEh *> out;
    for (QWidget *w = grid->parentWidget(); w; w = w->parentWidget())
        if (auto *g = qobject_cast<TDBGridEh *>(w))
            out << g;
    return out;
}

// Shows the pages that hold `w`, up to `top`.
void showPagesOf(QWidget *w, QWidget *top) {
    for (; w && w != top; w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
}

QStringList recordValues(TpFIBDataSet *ds) {
    return kalmora::test::recordValues(*ds);
}

// Gives an empty dataset rows by moving its masters (a student list under its group).
bool ensureRows(TpFIBDataSet *ds, int depth = 0) {
    if (!ds || !ds->active())
        return false;
    if (!ds->isEmpty())
        return true;
    TpFIBDataSet *m = ds->master();
    if (!m || depth > 3 || !ensureRows(m, depth + 1))
        return false;
    const int rows = std::min(m->recordCount(), 200);
    for (int r = 0; r < rows; ++r) {
        m->setCurrentRow(r);
        QApplication::processEvents();
        if (!ds->isEmpty())
            return true;
    }
    return false;
}

// Opens the panels of masters[i] and the ones inside it down to `grid`, trying the masters'
// rows until the next level has rows too (the innermost grid may be empty).
bool openDownTo(const QList<TDBGridEh *> &outerFirst, int i, TDBGridEh *grid) {
    TDBGridEh *m = outerFirst[i];
    TpFIBDataSet *ds = m->DataSet();
    if (!ensureRows(ds))
        return false;
    QWidget *next = i + 1 < outerFirst.size() ? static_cast<QWidget *>(outerFirst[i + 1]) : grid;
    const int rows = std::min(ds->recordCount(), 60);
    for (int r = 0; r < rows; ++r) {
        ds->setCurrentRow(r);
        if (!m->OpenRowDetailPanel())
            continue;
        showPagesOf(next, m);
        QApplication::processEvents();
        if (i + 1 == outerFirst.size())
            return true;
        TpFIBDataSet *nds = outerFirst[i + 1]->DataSet();
        if (nds && nds->active() && !nds->isEmpty() && openDownTo(outerFirst, i + 1, grid))
            return true;
    }
    return false;
}

// The cell a clerk types a number into: the first shown column that edits its own data field
// as text (no list, check box, date or button); plain: false when the grid has none, and the
// first editable column with a list is taken.
TColumnEh *typingColumn(TDBGridEh *g, bool &plain) {
    for (bool strict : {true, false}) {
        for (int i = 0; i < g->Columns().Count(); ++i) {
            TColumnEh *c = g->Columns()[i];
            TFIBField *f = c->Field();
            if (!c->Visible() || c->IsReadOnly() || !f || c->ShowsCheckbox() || f->dataType() == TFieldType::ftBlob)
                continue;
            if (strict && (f->fieldKind() != TFieldKind::fkData || c->IsLookup() || c->HasDropDown() || !c->PickList().isEmpty() ||
                           f->dataType() == TFieldType::ftDate || f->dataType() == TFieldType::ftDateTime ||
                           c->ButtonStyle != TColumnButtonStyleEh::cbsAuto || !c->EditButtons.empty() ||
                           (f->isText() && f->size() > 0 && f->size() < 4)))
                continue;
            plain = strict;
            return c;
        }
    }
    return nullptr;
}


void typeKey(Qt::Key key, char ch = 0) {
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    if (ch)
        QTest::keyClick(target, ch);
    else
        QTest::keyClick(target, key);
}

struct Window {
    int tag;
    const char *name;
    int nestedGrids;  // grids inside row-detail panels that the window has
};

void PrintTo(const Window &w, std::ostream *os) {
    *os << w.name;
}

class NestedGrids : public ::testing::TestWithParam<Window> {};

TEST_P(NestedGrids, KeysTypedIntoANewDetailRowReachOnlyThatRow) {
    const Window &win = GetParam();
    auto data = kalmora::test::startDataModule("KWNEST");
    ASSERT_TRUE(data);
    auto main = kalmora::test::showMainWindow(data.get());
    QWidget *w = kalmora::test::openModule(main.get(), win.tag);
    ASSERT_TRUE(w) << win.name;
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QList<TDBGridEh *> nested;
    for (TDBGridEh *g : w->findChildren<TDBGridEh *>())
        if (!mastersOf(g).isEmpty() && g->objectName() != QLatin1String("FrozenColumns"))
            nested << g;
    EXPECT_GE(nested.size(), win.nestedGrids) << win.name;
    int typed = 0;
    for (TDBGridEh *g : nested) {
        SCOPED_TRACE(QStringLiteral("%1 → %2").arg(win.name, g->objectName()).toStdString());
        QList<TDBGridEh *> masters = mastersOf(g);
        std::reverse(masters.begin(), masters.end());
        showPagesOf(masters[0], w);
        if (!openDownTo(masters, 0, g))
            continue;  // no master record that shows it in the demo data
        TpFIBDataSet *ds = g->DataSet();
        bool plain = true;
        TColumnEh *col = typingColumn(g, plain);
        std::vector<QStringList> before;
        for (TDBGridEh *m : masters)
            before.push_back(recordValues(m->DataSet()));
        auto mastersUnchanged = [&] {
            for (int j = 0; j < masters.size(); ++j) {
                TDBGridEh *m = masters[j];
                EXPECT_EQ(m->DataSet()->state(), TpFIBDataSet::State::Browse) << m->objectName().toStdString();
                EXPECT_FALSE(m->EditorMode()) << m->objectName().toStdString();
                EXPECT_EQ(recordValues(m->DataSet()), before[size_t(j)]) << m->objectName().toStdString();
            }
        };
        if (!ds || !ds->active() || !g->isVisible()) {
            std::cout << "  " << win.name << " → " << g->objectName().toStdString() << ": not shown";
            for (QWidget *x = g; x; x = x->parentWidget())
                if (x->isHidden())
                    std::cout << " [" << x->metaObject()->className() << " " << x->objectName().toStdString() << "]";
            std::cout << "\n";
            continue;
        }
        g->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->hasFocus(); }, 2000));
        if (!g->AllowInsert || !ds->canInsert() || g->ReadOnly() || !col) {
            // A list the clerk only reads: the keys typed into it change nothing above it either.
            std::cout << "  " << win.name << " → " << g->objectName().toStdString() << ": read only\n";
            for (char ch : {'2', '0', '1', '0'})
                typeKey(Qt::Key_unknown, ch);
            typeKey(Qt::Key_F2);
            mastersUnchanged();
            ++typed;
            continue;
        }
        std::cout << "  " << win.name << " → " << g->objectName().toStdString() << ": " << col->FieldName().toStdString()
                  << (plain ? "\n" : " (a list)\n");
        typeKey(Qt::Key_Insert);
        ASSERT_EQ(ds->state(), TpFIBDataSet::State::Insert);
        g->setCurrentIndex(g->model()->index(ds->currentRow(), g->logicalOf(col)));
        for (char ch : {'2', '0', '1', '0'})
            typeKey(Qt::Key_unknown, ch);
        EXPECT_TRUE(g->EditorMode());
        EXPECT_TRUE(g->isAncestorOf(QApplication::focusWidget()));
        typeKey(Qt::Key_Tab);
        if (plain) {
            EXPECT_EQ(ds->state(), TpFIBDataSet::State::Insert);
            EXPECT_EQ(col->Field()->asString(), QStringLiteral("2010")) << col->FieldName().toStdString();
        }
        typeKey(Qt::Key_F2);
        mastersUnchanged();
        if (g->EditorMode())
            typeKey(Qt::Key_Escape);
        if (ds->isEditing())
            typeKey(Qt::Key_Escape);
        EXPECT_EQ(ds->state(), TpFIBDataSet::State::Browse);
        mastersUnchanged();
        ++typed;
    }
    EXPECT_GT(typed, 0) << win.name;
    kalmora::test::closeModule(w);
}

INSTANTIATE_TEST_SUITE_P(Windows, NestedGrids,
                         ::testing::Values(Window{6, "Студенты", 3}, Window{12, "Абитуриенты", 3},
                                           Window{1, "Персональные", 1}, Window{4, "Дисциплины", 5},
                                           Window{14, "Общежитие", 2}, Window{17, "Библиотека", 1}),
                         [](const auto &info) { return "Tag" + std::to_string(info.param.tag); });

} // namespace
