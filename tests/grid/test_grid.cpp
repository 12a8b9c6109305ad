// The data grid over real datasets of the run's database: rows on demand, titles, lists and check
// boxes, footers, sorting, the filter row, the search panel, layouts, the row-detail panel,
// frozen columns, editing in place and the indicator title menu hook.
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DataSource.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "messages.h"
#include "regini.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    Connection() {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        // One snapshot for the whole program: other test programs change the run's database
        // meanwhile, and what a grid shows is compared with counts read later (nothing is posted).
        tr.setTRParams({"write", "nowait", "concurrency"});
        tr.setDefaultDatabase(&db);
        db.setDefaultTransaction(&tr);
        db.open();
    }
};

Connection &conn() {
    static Connection *c = new Connection;
    return *c;
}

// A window with one grid over STUDENT.
struct GridFixture {
    QWidget window;
    TpFIBDataSet ds;
    TDataSource src;
    TDBGridEh *grid;
    explicit GridFixture(const QString &sql = QStringLiteral(
                             "select ID, GROUP_CODE, F, I, O, BIRTHDAY, OK$IN_01, BUGET, REG_ADRESS, QUOTE from STUDENT order by ID"),
                         int fetchBlock = 0) {
        window.resize(900, 500);
        ds.setObjectName("fdsStudent");
        ds.setDatabase(&conn().db);
        ds.setSelectSQL(sql.isEmpty() ? QStringLiteral("select ID, GROUP_CODE, F, I, O, BIRTHDAY, OK$IN_01, BUGET, REG_ADRESS, QUOTE from STUDENT order by ID") : sql);
        ds.autoUpdateOptions().UpdateTableName = "STUDENT";
        ds.autoUpdateOptions().KeyFields = "ID";
        if (fetchBlock > 0)
            ds.setFetchBlockSize(fetchBlock);
        src.SetDataSet(&ds);
        auto *lay = new QVBoxLayout(&window);
        grid = new TDBGridEh(&window);
        grid->setObjectName("DBGridStudents");
        lay->addWidget(grid);
        grid->SetDataSource(&src);
    }
    int count(const QString &where = QString()) {
        return conn().db.queryValue("select count(*) from STUDENT" + (where.isEmpty() ? QString() : " where " + where)).toInt();
    }
};

} // namespace

TEST(Grid, RowsComeFromTheDataSetOnDemandAndFollowTheCurrentRecord) {
    GridFixture f(QString(), 25);
    f.ds.open();
    const int total = f.count();
    ASSERT_GT(total, 60);
    // Columns from the dataset's fields when the grid has none.
    EXPECT_EQ(f.grid->Columns().Count(), f.ds.fieldCount());
    EXPECT_EQ(f.grid->model()->rowCount(), 25);
    EXPECT_TRUE(f.grid->model()->canFetchMore({}));
    f.window.show();
    f.grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(f.grid->model()->rowCount(), 25);
    while (f.grid->model()->canFetchMore({}))
        f.grid->model()->fetchMore({});
    EXPECT_EQ(f.grid->model()->rowCount(), total);
    // The grid's current row is the dataset's current record, both ways.
    f.ds.setCurrentRow(40);
    EXPECT_EQ(f.grid->currentIndex().row(), 40);
    f.grid->setCurrentIndex(f.grid->model()->index(7, 2));
    EXPECT_EQ(f.ds.currentRow(), 7);
    EXPECT_EQ(f.grid->SelectedColumn()->FieldName(), "F");
    EXPECT_EQ(f.grid->CellText(7, f.grid->Columns().ColumnByName("F")), f.ds.displayText(7, f.ds.fieldByName("F").index()));
    // The extra panel of the horizontal scroll bar tells the record and the records.
    f.grid->SetHorzScrollBarExtraPanelVisible(true);
    EXPECT_EQ(f.grid->HorzScrollBarExtraPanelText(), QStringLiteral("8/%1").arg(total));
    auto *extra = f.grid->findChild<QLabel *>("HorzScrollBarExtraPanel");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->text(), QStringLiteral("8/%1").arg(total));
    // Re-opening keeps the columns and their order.
    f.grid->Columns().ColumnByName("O")->SetIndex(0);
    f.ds.close();
    f.ds.open();
    EXPECT_EQ(f.grid->Columns()[0]->FieldName(), "O");
    EXPECT_EQ(f.grid->horizontalHeader()->logicalIndex(0), f.grid->logicalOf(f.grid->Columns().ColumnByName("O")));
}

TEST(Grid, TitlesInLevelsHintsListsAndCheckBoxes) {
    GridFixture f;
    auto *fcol = f.grid->Columns().Add("F");
    auto *icol = f.grid->Columns().Add("I");
    auto *sex = f.grid->Columns().Add("OK$IN_01");
    auto *bud = f.grid->Columns().Add("BUGET");
    auto *memo = f.grid->Columns().Add("REG_ADRESS");
    fcol->Title().Caption = "ФИО|Фамилия";
    icol->Title().Caption = "ФИО|Имя";
    fcol->Title().Hint = " Фамилия студента";
    sex->Title().Caption = "Пол";
    sex->SetKeyListText("1\r2");
    sex->SetPickListText("мужской\r\nженский\r\n");
    bud->SetCheckboxes(true);
    bud->SetKeyListText("1\r0");
    f.ds.open();
    auto *header = f.grid->horizontalHeader();
    const int oneLevel = header->fontMetrics().height() + 6;
    EXPECT_EQ(header->sizeHint().height(), 2 * oneLevel);
    EXPECT_EQ(fcol->TitleLevels(), QStringList({"ФИО", "Фамилия"}));
    EXPECT_EQ(f.grid->model()->headerData(f.grid->logicalOf(fcol), Qt::Horizontal, Qt::ToolTipRole).toString(),
              " Фамилия студента");
    // Pick texts of stored keys; an unknown key shows nothing.
    EXPECT_EQ(sex->PickTextOf(1), "мужской");
    EXPECT_EQ(sex->PickTextOf(2), "женский");
    EXPECT_EQ(sex->PickTextOf(3), "");
    EXPECT_EQ(sex->PickListText(), "мужской\r\nженский\r\n");
    const int row = f.ds.findRow("OK$IN_01", {2});
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.grid->CellText(row, sex), "женский");
    // Check box by key list: "1" checked, "0" not.
    const int budRow = f.ds.findRow("BUGET", {0});
    ASSERT_GE(budRow, 0);
    const QModelIndex bi = f.grid->model()->index(budRow, f.grid->logicalOf(bud));
    EXPECT_EQ(bi.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(bud->ShowsCheckbox());
    EXPECT_FALSE(bi.flags() & Qt::ItemIsEditable);
    // Toggling puts the key of the other state into the field, in edit.
    f.grid->setCurrentIndex(bi);
    ASSERT_TRUE(f.grid->model()->setData(bi, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(f.ds.fieldByName("BUGET").asInteger(), 1);
    EXPECT_EQ(bi.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    f.ds.cancel();
    // Memo text drawn in cells only when asked.
    const int memoRow = f.ds.findRow("ID", {f.ds.value(0, 0)});
    f.grid->DrawMemoText = true;
    EXPECT_EQ(f.grid->CellText(memoRow, memo), f.ds.value(memoRow, f.ds.fieldByName("REG_ADRESS").index()).toString());
    // Pick-list columns drop down; a column with an edit-button-down handler too.
    EXPECT_TRUE(sex->HasDropDown());
    EXPECT_FALSE(fcol->HasDropDown());
    fcol->OnEditButtonDown = [](TDBGridEh &, TColumnEh *, QWidget *, bool &) {};
    EXPECT_TRUE(fcol->HasDropDown());
}

// Totals are of every record of the dataset, also of those not read yet.
TEST(Grid, FootersTotalTheRecordsNotReadYet) {
    GridFixture f("with recursive n (I) as (select 1 from rdb$database union all select I + 1 from n where I < 900) "
                  "select I as ID, I as ST_COUNT from n",
                  100);
    auto *id = f.grid->Columns().Add("ID");
    auto *cnt = f.grid->Columns().Add("ST_COUNT");
    f.ds.open();
    ASSERT_TRUE(f.ds.canFetchMore());
    id->Footer().ValueType = TFooterValueType::fvtCount;
    cnt->Footer().ValueType = TFooterValueType::fvtSum;
    f.grid->SetFooterRowCount(1);
    f.grid->SetSumListActive(true);
    EXPECT_EQ(f.grid->FooterText(id, 0), "900");
    EXPECT_EQ(f.grid->FooterValue(cnt, 0).toDouble(), 900.0 * 901 / 2);
    EXPECT_EQ(f.ds.recordCount(), 900);
}

TEST(Grid, FootersCountSumStaticTextAndHandler) {
    GridFixture f("select ID, F, ST_COUNT, CODE from STUDENT_GROUP order by CODE");
    auto *code = f.grid->Columns().Add("CODE");
    auto *cnt = f.grid->Columns().Add("ST_COUNT");
    auto *fcol = f.grid->Columns().Add("F");
    (void)fcol;
    f.ds.setSelectSQL("select CODE, ST_COUNT, SPEC as F from STUDENT_GROUP order by CODE");
    f.ds.autoUpdateOptions().UpdateTableName = "STUDENT_GROUP";
    f.ds.open();
    code->Footer().ValueType = TFooterValueType::fvtCount;
    cnt->Footer().ValueType = TFooterValueType::fvtSum;
    fcol->Footer().ValueType = TFooterValueType::fvtStaticText;
    fcol->Footer().Value = "Итого";
    f.grid->SetFooterRowCount(1);
    // Totals show only while the sum list is active; static text always.
    EXPECT_EQ(f.grid->FooterText(code, 0), "");
    EXPECT_EQ(f.grid->FooterText(fcol, 0), "Итого");
    f.grid->SetSumListActive(true);
    const int groups = conn().db.queryValue("select count(*) from STUDENT_GROUP").toInt();
    const int students = conn().db.queryValue("select coalesce(sum(ST_COUNT), 0) from STUDENT_GROUP").toInt();
    EXPECT_EQ(f.grid->FooterText(code, 0), QString::number(groups));
    EXPECT_EQ(f.grid->FooterText(cnt, 0), QString::number(students));
    // A handler may change the text.
    f.grid->OnGetFooterParams = [](TDBGridEh &, TColumnEh *c, TFooterParamsEh &p) {
        if (c->FieldName() == "CODE")
            p.Text = "Групп: " + p.Text;
    };
    f.window.show();
    QApplication::processEvents();
    auto *footer = f.grid->findChild<QWidget *>("Footer");
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->height(), QFontMetrics(f.grid->FooterFont).height() + 6);
    // A filter changes the totals.
    code->STFilter().Expression = "=" + f.ds.value(0, 0).toString();
    f.grid->SetSTFilterVisible(true);
    f.grid->ApplyFilter();
    EXPECT_EQ(f.grid->FooterText(code, 0), "1");
    f.grid->SetFooterRowCount(0);
    QApplication::processEvents();
    EXPECT_FALSE(footer->isVisible());
}

TEST(Grid, TitleClicksSortLocallyByOneOrSeveralColumns) {
    GridFixture f;
    auto *g = f.grid->Columns().Add("GROUP_CODE");
    auto *fam = f.grid->Columns().Add("F");
    f.grid->Columns().Add("ID");
    f.grid->ColumnDefTitleButton = true;
    f.grid->SetSortLocal(true);
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    auto *h = f.grid->horizontalHeader();
    auto click = [&](TColumnEh *c, Qt::KeyboardModifiers mods) {
        const int l = f.grid->logicalOf(c);
        const QPoint p(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, 5);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
    };
    click(fam, Qt::NoModifier);
    EXPECT_EQ(fam->Title().SortMarker, TSortMarkerEh::smDownEh);
    auto column = [&](const QString &name) {
        QStringList v;
        const int fi = f.ds.fieldByName(name).index();
        for (int r = 0; r < f.ds.recordCount(); ++r)
            v << f.ds.value(r, fi).toString();
        return v;
    };
    auto ordered = [](const QStringList &v, bool asc) {
        for (int r = 1; r < v.size(); ++r) {
            const int c = QString::compare(v[r - 1], v[r], Qt::CaseInsensitive);
            if (asc ? c > 0 : c < 0)
                return false;
        }
        return true;
    };
    EXPECT_EQ(f.ds.recordCount(), f.count());
    EXPECT_TRUE(ordered(column("F"), true));
    EXPECT_EQ(f.ds.sortFields().size(), 1);
    // Second click: descending.
    click(fam, Qt::NoModifier);
    EXPECT_EQ(fam->Title().SortMarker, TSortMarkerEh::smUpEh);
    ASSERT_EQ(f.ds.sortFields().size(), 1);
    EXPECT_FALSE(f.ds.sortFields()[0].ascending);
    EXPECT_TRUE(ordered(column("F"), false));
    // A click on another title starts over; Ctrl+click adds a second key with numbered markers.
    click(g, Qt::NoModifier);
    click(fam, Qt::ControlModifier);
    EXPECT_EQ(fam->Title().SortMarker, TSortMarkerEh::smDownEh);
    EXPECT_EQ(g->Title().SortIndex, 1);
    EXPECT_EQ(fam->Title().SortIndex, 2);
    const auto keys = f.ds.sortFields();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].fieldName, "GROUP_CODE");
    EXPECT_EQ(keys[1].fieldName, "F");
    // Within one group the surnames are in order.
    const QStringList groups = column("GROUP_CODE"), fams = column("F");
    EXPECT_TRUE(ordered(groups, true));
    for (int r = 1; r < groups.size(); ++r)
        if (groups[r - 1] == groups[r]) {
            EXPECT_LE(QString::compare(fams[r - 1], fams[r], Qt::CaseInsensitive), 0);
        }
    // Without SortLocal the markers change and the module is told instead.
    int told = 0;
    f.grid->SetSortLocal(false);
    f.grid->OnSortMarkingChanged = [&](TDBGridEh &) { ++told; };
    click(g, Qt::NoModifier);
    EXPECT_EQ(told, 1);
}

TEST(Grid, FilterRowExpressions) {
    GridFixture f;
    auto *fam = f.grid->Columns().Add("F");
    auto *id = f.grid->Columns().Add("ID");
    auto *bd = f.grid->Columns().Add("BIRTHDAY");
    f.ds.open();
    f.grid->SetSTFilterVisible(true);
    const QString some = f.ds.value(3, f.ds.fieldByName("F").index()).toString();
    ASSERT_FALSE(some.isEmpty());
    const QString part = some.mid(1, 3);
    struct Case {
        TColumnEh *col;
        QString expr;
        QString where;
    };
    const Case cases[] = {
        {fam, part, "upper(F) containing upper('" + part + "')"},
        {fam, "=" + some, "F = '" + some + "'"},
        {fam, "~" + some.left(2) + "*", "F like '" + some.left(2) + "%'"},
        {id, ">=1500", "ID >= 1500"},
        {id, "1001", "ID = 1001"},
        {id, ">1100 and <1200", "ID > 1100 and ID < 1200"},
        {id, "1001 or 1002", "ID in (1001, 1002)"},
        {bd, "null", "BIRTHDAY is null"},
        {bd, ">01.01.2000", "BIRTHDAY > '2000-01-01'"},
    };
    for (const Case &c : cases) {
        f.grid->ClearFilter();
        c.col->STFilter().Expression = c.expr;
        f.grid->ApplyFilter();
        f.ds.fetchAll();
        EXPECT_EQ(f.ds.recordCount(), f.count(c.where)) << c.expr.toStdString();
        EXPECT_EQ(f.grid->model()->rowCount(), f.ds.recordCount());
    }
    f.grid->ClearFilter();
    f.ds.fetchAll();
    EXPECT_EQ(f.ds.recordCount(), f.count());
    // A value that does not fit the column's type is an error, not an empty grid.
    id->STFilter().Expression = ">abc";
    EXPECT_THROW(f.grid->ApplyFilter(), std::exception);
}

TEST(Grid, FilterRowOverASortedDataSetFiltersOnceAndKeepsTheOrder) {
    GridFixture f;
    f.grid->Columns().Add("F");
    auto *id = f.grid->Columns().Add("ID");
    f.ds.open();
    f.ds.sortBy({{"F", false}, {"ID", true}});
    auto ids = [&] {
        QList<int> v;
        const int fi = f.ds.fieldByName("ID").index();
        for (int r = 0; r < f.ds.recordCount(); ++r)
            v << f.ds.value(r, fi).toInt();
        return v;
    };
    const QList<int> sorted = ids();
    ASSERT_GT(sorted.size(), 100);
    int passes = 0;
    QObject::connect(&f.ds, &TpFIBDataSet::dataReset, [&] { ++passes; });
    // Each change of the filter row goes over the rows once: setting it, changing it while the
    // rows are filtered, clearing it.
    id->STFilter().Expression = ">1100";
    f.grid->ApplyFilter();
    EXPECT_EQ(passes, 1);
    id->STFilter().Expression = ">1200";
    f.grid->ApplyFilter();
    EXPECT_EQ(passes, 2);
    QList<int> want;
    for (int v : sorted)
        if (v > 1200)
            want << v;
    EXPECT_EQ(ids(), want);
    f.grid->ClearFilter();
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(ids(), sorted);
}

TEST(Grid, SearchPanelFindsFiltersAndCancels) {
    GridFixture f;
    f.grid->Columns().Add("ID");
    auto *fam = f.grid->Columns().Add("F");
    f.ds.open();
    f.ds.fetchAll();
    const int total = f.ds.recordCount();
    f.grid->SetSearchPanelEnabled(true);
    f.window.show();
    QApplication::processEvents();
    auto *panel = f.grid->findChild<QWidget *>("SearchPanel");
    ASSERT_TRUE(panel && panel->isVisible());
    const QString target = f.ds.value(total - 5, f.ds.fieldByName("F").index()).toString();
    f.ds.first();
    f.grid->SetSearchText(target);
    EXPECT_TRUE(fam->DisplayText(f.ds.currentRow()).contains(target, Qt::CaseInsensitive));
    f.grid->ApplySearchFilter();
    EXPECT_TRUE(f.grid->SearchFilterActive());
    EXPECT_EQ(f.ds.recordCount(), f.count("upper(F) containing upper('" + target + "') or cast(ID as varchar(20)) containing '" +
                                        target + "'"));
    f.grid->CancelSearchFilter();
    EXPECT_EQ(f.ds.recordCount(), total);
    // Typing in the panel's edit searches as well.
    auto *edit = panel->findChild<QLineEdit *>("SearchEdit");
    ASSERT_TRUE(edit);
    f.ds.first();
    edit->clear();
    for (QChar ch : target.left(4)) {  // Cyrillic text: key events with the text, not ASCII keys
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_A, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_A, QString(ch), Qt::NoModifier);
    }
    EXPECT_EQ(edit->text(), target.left(4));
    EXPECT_TRUE(fam->DisplayText(f.ds.currentRow()).contains(target.left(4), Qt::CaseInsensitive))
        << fam->DisplayText(f.ds.currentRow()).toStdString() << " / " << target.toStdString();
    // Incremental search by typing in a read-only column: the first row that begins with the text.
    fam->SetReadOnly(true);
    f.grid->SetSelectedColumn(fam);
    f.ds.first();
    EXPECT_TRUE(f.grid->IncrementalSearch(fam, target.left(3)));
    EXPECT_TRUE(fam->DisplayText(f.ds.currentRow()).startsWith(target.left(3), Qt::CaseInsensitive));
    f.grid->SetSearchPanelEnabled(false);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
}

TEST(Grid, LayoutRoundTripThroughTheSettingsStore) {
    TRegIniFile ini("test_grid_layout");
    {
        GridFixture f;
        f.grid->Columns().Add("ID");
        f.grid->Columns().Add("F");
        auto *i = f.grid->Columns().Add("I");
        f.ds.open();
        i->SetIndex(0);
        // The user's width (a drag of the title's edge) is saved and restored as it is.
        f.grid->horizontalHeader()->resizeSection(f.grid->logicalOf(f.grid->Columns().ColumnByName("F")), 211);
        EXPECT_TRUE(f.grid->Columns().ColumnByName("F")->WidthByUser());
        f.grid->Columns().ColumnByName("F")->Title().SortMarker = TSortMarkerEh::smUpEh;
        f.grid->Columns().ColumnByName("ID")->SetVisible(false);
        f.grid->SaveColumnsLayoutIni(ini, "TfrmTest.DBGridStudents");
    }
    GridFixture g;
    g.grid->Columns().Add("ID");
    g.grid->Columns().Add("F");
    g.grid->Columns().Add("I");
    g.grid->SetSortLocal(true);
    g.ds.open();
    g.grid->RestoreColumnsLayoutIni(ini, "TfrmTest.DBGridStudents",
                                    TRestoreColumnsParamEh::crpColIndexEh | TRestoreColumnsParamEh::crpColWidthsEh |
                                        TRestoreColumnsParamEh::crpSortMarkerEh);
    EXPECT_EQ(g.grid->Columns()[0]->FieldName(), "I");
    EXPECT_EQ(g.grid->Columns().ColumnByName("F")->Width(), 211);
    EXPECT_TRUE(g.grid->Columns().ColumnByName("F")->WidthByUser());
    EXPECT_EQ(g.grid->horizontalHeader()->sectionSize(g.grid->logicalOf(g.grid->Columns().ColumnByName("F"))), 211);
    EXPECT_EQ(g.grid->Columns().ColumnByName("F")->Title().SortMarker, TSortMarkerEh::smUpEh);
    // The markers sort the data again; visibility is not part of this restore.
    ASSERT_EQ(g.ds.sortFields().size(), 1);
    EXPECT_FALSE(g.ds.sortFields()[0].ascending);
    EXPECT_TRUE(g.grid->Columns().ColumnByName("ID")->Visible());
}

TEST(Grid, RowDetailPanelOpensUnderTheCurrentRowAndAsksFirst) {
    GridFixture f;
    f.grid->Columns().Add("ID");
    f.grid->Columns().Add("F");
    f.grid->SetRowDetailPanelActive(true);
    f.grid->SetRowDetailPanelHeight(150);
    auto *data = f.grid->RowDetailPanel().Control();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->objectName(), "RowDetailData");
    EXPECT_EQ(data->parent(), f.grid);
    auto *label = new QLabel("деталь", data);
    (void)label;
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    f.ds.setCurrentRow(2);
    bool allow = false;
    int asked = 0;
    f.grid->OnRowDetailPanelShow = [&](TDBGridEh &, bool &can) {
        ++asked;
        can = allow;
    };
    EXPECT_FALSE(f.grid->OpenRowDetailPanel());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(data->isVisible());
    allow = true;
    // Ctrl+Down opens the panel, like the sign in the indicator.
    QTest::keyClick(f.grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(f.grid->RowDetailPanel().Visible());
    EXPECT_TRUE(data->isVisible());
    EXPECT_EQ(f.grid->rowHeight(2), f.grid->defaultRowHeight() + 150);
    EXPECT_EQ(data->height(), 150);
    EXPECT_EQ(data->y(), f.grid->viewport()->y() + f.grid->rowViewportPosition(2) + f.grid->defaultRowHeight());
    // It follows the current record and can be resized.
    f.ds.setCurrentRow(3);
    EXPECT_EQ(f.grid->rowHeight(2), f.grid->defaultRowHeight());
    EXPECT_EQ(f.grid->rowHeight(3), f.grid->defaultRowHeight() + 150);
    f.grid->SetRowDetailPanelHeight(90);
    EXPECT_EQ(data->height(), 90);
    QTest::keyClick(f.grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(f.grid->RowDetailPanel().Visible());
    EXPECT_EQ(f.grid->rowHeight(3), f.grid->defaultRowHeight());
}

TEST(Grid, FrozenColumnsAutoFitAndMultiSelect) {
    GridFixture f;
    for (const char *n : {"ID", "GROUP_CODE", "F", "I", "O", "BIRTHDAY"})
        f.grid->Columns().Add(n);
    f.ds.open();
    f.window.show();
    f.grid->SetFrozenCols(2);
    QApplication::processEvents();
    auto *frozen = f.grid->findChild<QTableView *>("FrozenColumns");
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->isVisible());
    int shown = 0;
    for (int l = 0; l < frozen->model()->columnCount(); ++l)
        shown += frozen->isColumnHidden(l) ? 0 : 1;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(frozen->width(), f.grid->columnWidth(0) + f.grid->columnWidth(1));
    f.grid->SetFrozenCols(0);
    EXPECT_FALSE(frozen->isVisible());
    // A count beyond the columns is kept as it is.
    f.grid->SetFrozenCols(50);
    EXPECT_EQ(f.grid->FrozenCols(), 50);
    f.grid->SetFrozenCols(0);
    // Auto-fit: the visible columns fill the width.
    f.grid->SetAutoFitColWidths(true);
    int sum = 0;
    for (int l = 0; l < 6; ++l)
        sum += f.grid->columnWidth(l);
    EXPECT_EQ(sum, f.grid->viewport()->width());
    // Several rows selected at once.
    f.grid->SetMultiSelect(TDBGridEh::TSelectionKind::Rows);
    f.grid->clearSelection();
    f.grid->selectionModel()->select(f.grid->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.grid->selectionModel()->select(f.grid->model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(f.grid->SelectedRows(), QList<int>({1, 4}));
}

// The frozen columns and the scrolling part draw one row on one line: every row starts at the
// same height of the window and is as tall in both parts.
void expectFrozenRowsAligned(TDBGridEh *grid, const char *when) {
    SCOPED_TRACE(when);
    auto *frozen = grid->findChild<QTableView *>("FrozenColumns");
    ASSERT_TRUE(frozen);
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->viewport()->mapTo(grid, QPoint(0, 0)).y(), grid->viewport()->mapTo(grid, QPoint(0, 0)).y());
    const int rows = grid->model()->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (grid->rowViewportPosition(r) > grid->viewport()->height())
            break;
        EXPECT_EQ(frozen->rowViewportPosition(r), grid->rowViewportPosition(r)) << "row " << r;
        EXPECT_EQ(frozen->rowHeight(r), grid->rowHeight(r)) << "row " << r;
    }
}

TEST(Grid, FrozenColumnsKeepTheirRowsBesideTheSameRecord) {
    GridFixture f;
    for (const char *n : {"ID", "F", "I", "O", "BIRTHDAY", "GROUP_CODE", "REG_ADRESS"})
        f.grid->Columns().Add(n);
    f.ds.open();
    f.window.show();
    f.grid->SetFrozenCols(2);
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "as opened");
    // The grids' font of the main window's menu, larger and smaller: the rows follow it, in both parts.
    for (int pt : {12, 16, 8}) {
        QFont font = f.grid->font();
        font.setPointSize(pt);
        f.grid->setFont(font);
        QApplication::processEvents();
        EXPECT_GE(f.grid->defaultRowHeight(), QFontMetrics(font).height()) << pt << " pt";
        expectFrozenRowsAligned(f.grid, "after a font change");
    }
    // A row-detail panel open while rows come and go above it and the current record moves.
    f.grid->RowDetailPanel().Control()->setMinimumHeight(10);
    f.grid->SetRowDetailPanelActive(true);
    f.ds.setCurrentRow(3);
    ASSERT_TRUE(f.grid->OpenRowDetailPanel());
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "panel open");
    f.ds.insert();
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "a new record with the panel open");
    EXPECT_EQ(f.grid->detailRow(), f.ds.currentRow());
    EXPECT_EQ(f.grid->rowHeight(f.ds.currentRow()), f.grid->defaultRowHeight() + f.grid->RowDetailPanel().Height);
    for (int r = 0; r < 8; ++r)
        if (r != f.grid->detailRow()) {
            EXPECT_EQ(f.grid->rowHeight(r), f.grid->defaultRowHeight()) << "row " << r;
        }
    f.ds.cancel();
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "the new record cancelled");
    EXPECT_EQ(f.grid->detailRow(), f.ds.currentRow());
    f.ds.setCurrentRow(6);
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "the panel moved with the record");
    f.ds.setCurrentRow(1);
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "and back");
    for (int r = 0; r < 8; ++r)
        if (r != 1) {
            EXPECT_EQ(f.grid->rowHeight(r), f.grid->defaultRowHeight()) << "row " << r;
        }
    f.ds.fullRefresh();
    QApplication::processEvents();
    expectFrozenRowsAligned(f.grid, "read again");
}

TEST(Grid, FootersStayUnderTheirColumnsWhileTheGridScrollsSideways) {
    GridFixture f;
    for (const char *n : {"ID", "F", "I", "O", "BIRTHDAY", "GROUP_CODE", "REG_ADRESS", "QUOTE"})
        f.grid->Columns().Add(n)->SetWidth(160);
    f.grid->Columns().ColumnByName("ID")->Footer().ValueType = TFooterValueType::fvtCount;
    f.grid->Columns().ColumnByName("QUOTE")->Footer().ValueType = TFooterValueType::fvtSum;
    f.grid->Columns().ColumnByName("GROUP_CODE")->Footer().ValueType = TFooterValueType::fvtCount;
    f.grid->SetFooterRowCount(1);
    f.grid->SumList().Active = true;
    f.window.resize(700, 400);
    f.ds.open();
    f.window.show();
    f.grid->SetFrozenCols(2);
    QApplication::processEvents();
    auto *frozen = f.grid->findChild<QTableView *>("FrozenColumns");
    ASSERT_TRUE(frozen);
    const int frozenRight = frozen->mapTo(f.grid, QPoint(frozen->width(), 0)).x();
    for (int scroll : {0, 1, 2}) {
        SCOPED_TRACE(scroll);
        auto *bar = f.grid->horizontalScrollBar();
        bar->setValue(bar->maximum() * scroll / 2);
        QApplication::processEvents();
        // The frozen column's count stays under it, wherever the rest has been scrolled.
        TColumnEh *id = f.grid->Columns().ColumnByName("ID");
        const QRect idCell = f.grid->FooterCellRect(id, 0);
        const int idLeft = frozen->viewport()->mapTo(f.grid, QPoint(frozen->columnViewportPosition(f.grid->logicalOf(id)), 0)).x();
        EXPECT_EQ(idCell.left(), idLeft);
        EXPECT_EQ(idCell.width(), f.grid->columnWidth(f.grid->logicalOf(id)));
        // A scrolling column's footer is under that column's cells, and never over the frozen part.
        for (const char *n : {"QUOTE", "GROUP_CODE"}) {
            TColumnEh *c = f.grid->Columns().ColumnByName(n);
            const QRect cell = f.grid->FooterCellRect(c, 0);
            if (cell.isEmpty())
                continue;
            EXPECT_GE(cell.left(), frozenRight) << n;
            const int x = f.grid->viewport()->mapTo(f.grid, QPoint(f.grid->columnViewportPosition(f.grid->logicalOf(c)), 0)).x();
            EXPECT_EQ(cell.left(), std::max(x, frozenRight)) << n;
            EXPECT_LE(cell.right(), x + f.grid->columnWidth(f.grid->logicalOf(c)) - 1) << n;
        }
        EXPECT_FALSE(f.grid->FooterCellRect(f.grid->Columns().ColumnByName("QUOTE"), 0).isEmpty() && scroll == 2);
    }
}

// With frozen columns the grid draws through two views; an edit in either is committed by that
// view alone (Qt warns when another view is handed an editor it does not have).
TEST(Grid, EditingBesideFrozenColumnsCommitsInTheEditorsOwnView) {
    GridFixture f;
    f.grid->Columns().Add("ID");
    auto *fam = f.grid->Columns().Add("F");
    f.grid->Columns().Add("I");
    f.ds.fieldDef("ID").setReadOnly(true);
    f.ds.open();
    f.window.show();
    f.grid->SetFrozenCols(1);
    QApplication::processEvents();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type != QtDebugMsg)
            warnings << m;
    });
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(2, f.grid->logicalOf(fam)));
    QTest::keyClick(f.grid, Qt::Key_F2);
    auto *ed = qobject_cast<QLineEdit *>(f.grid->InplaceEditor());
    if (ed) {
        ed->setText("Заморозков");
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    ASSERT_TRUE(ed);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.ds.fieldByName("F").asString(), "Заморозков");
    f.ds.cancel();
}

TEST(Grid, EditingInPlaceEnterEscAndCellParams) {
    GridFixture f;
    auto *fam = f.grid->Columns().Add("F");
    auto *quote = f.grid->Columns().Add("QUOTE");
    auto *id = f.grid->Columns().Add("ID");
    f.ds.fieldDef("ID").setReadOnly(true);
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(1, f.grid->logicalOf(fam)));
    const QString before = f.ds.fieldByName("F").asString();
    // Enter opens the editor; typing replaces the text; Enter stores it in the record.
    QTest::keyClick(f.grid, Qt::Key_Return);
    auto *ed = qobject_cast<QLineEdit *>(f.grid->InplaceEditor());
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->text(), before);
    EXPECT_EQ(ed->maxLength(), 30);
    ed->setText("Тестов");
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits and closes on the next turn
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(f.ds.fieldByName("F").asString(), "Тестов");
    // Esc cancels the record.
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(f.ds.fieldByName("F").asString(), before);
    // A read-only column opens no editor.
    f.grid->setCurrentIndex(f.grid->model()->index(1, f.grid->logicalOf(id)));
    EXPECT_FALSE(f.grid->ShowEditor());
    // Esc inside the editor gives the cell its value back.
    f.grid->setCurrentIndex(f.grid->model()->index(1, f.grid->logicalOf(fam)));
    ASSERT_TRUE(f.grid->ShowEditor());
    ed = qobject_cast<QLineEdit *>(f.grid->InplaceEditor());
    ed->setText("Другое");
    QTest::keyClick(ed, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.ds.fieldByName("F").asString(), before);
    // Up/down buttons give a spin box for integers.
    quote->ButtonStyle = TColumnButtonStyleEh::cbsUpDown;
    f.grid->setCurrentIndex(f.grid->model()->index(1, f.grid->logicalOf(quote)));
    ASSERT_TRUE(f.grid->ShowEditor());
    EXPECT_TRUE(f.grid->InplaceEditor()->inherits("QSpinBox"));
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Escape);
    // Cell parameters: background, font and text of the drawn row.
    f.grid->GetCellParams = [](TDBGridEh &, TColumnEh *c, TCellParamsEh &p) {
        if (c->FieldName() == "F" && p.value("ID").toInt() % 2 == 0) {
            p.Background = QColor(200, 255, 200);
            p.Font.setBold(true);
        }
    };
    for (int r = 0; r < 4; ++r) {
        const auto p = f.grid->CellParams(r, fam);
        const bool even = f.ds.value(r, f.ds.fieldByName("ID").index()).toInt() % 2 == 0;
        EXPECT_EQ(p.Background == QColor(200, 255, 200), even);
        EXPECT_EQ(p.Font.bold(), even);
        EXPECT_EQ(p.RecNo, r + 1);
    }
    // A failing handler leaves the defaults.
    f.grid->GetCellParams = [](TDBGridEh &, TColumnEh *, TCellParamsEh &p) {
        p.Background = Qt::red;
        throw std::runtime_error("x");
    };
    EXPECT_EQ(f.grid->CellParams(0, fam).Background, QColor(Qt::red));
}

TEST(Grid, EditMasksFromDelphiForm) {
    bool keep = false;
    EXPECT_EQ(qtInputMaskFromDelphi("0-000-000-00-00;1;_", &keep), "9-999-999-99-99;_");
    EXPECT_TRUE(keep);
    EXPECT_EQ(qtInputMaskFromDelphi("000000000000;0;_", &keep), "999999999999;_");
    EXPECT_FALSE(keep);
    EXPECT_EQ(qtInputMaskFromDelphi("", &keep), "");
}

namespace {
struct TestCenter : TDBGridEhCenter {
    int built = 0;
    void DefaultBuildIndicatorTitleMenu(TDBGridEh *grid, QMenu *&menu) override {
        ++built;
        menu->addAction("Фильтр")->setObjectName(grid->objectName());
    }
};
} // namespace

// A masked cell (a phone) typed key by key and left by Enter, Tab or a click: a mask filled in
// full is stored, an untouched one is an empty value, one filled in part is refused with a
// message and stays in the cell for correction, never stored as empty.
TEST(Grid, MaskFilledInPartIsRefusedAndKeptInTheCell) {
    GridFixture f;
    auto *phone = f.grid->Columns().Add("REG_ADRESS");
    phone->SetEditMask("0-000-000-00-00;1;_");
    f.grid->Columns().Add("F");
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    struct Case {
        const char *typed;
        Qt::Key leaveBy;
        bool refused;
        const char *stored;
    } cases[] = {
        {"88172345678", Qt::Key_Return, false, "8-817-234-56-78"},
        {"88172345678", Qt::Key_Tab, false, "8-817-234-56-78"},
        {"8817", Qt::Key_Return, true, nullptr},
        {"8817", Qt::Key_Tab, true, nullptr},
        {"8817", Qt::Key_Down, true, nullptr},
        {"", Qt::Key_Return, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / key " + std::to_string(c.leaveBy));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(2, f.grid->logicalOf(phone)));
        const QString before = f.ds.fieldByName("REG_ADRESS").asString();
        ASSERT_TRUE(f.grid->ShowEditor());
        auto *ed = qobject_cast<QLineEdit *>(f.grid->InplaceEditor());
        ASSERT_TRUE(ed);
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        ed->setCursorPosition(0);
        QTest::keyClicks(ed, c.typed);
        kalmora::test::Answers ok(QMessageBox::Ok);
        QTest::keyClick(ed, c.leaveBy);
        QApplication::processEvents();
        if (c.refused) {
            ASSERT_EQ(ok.seen.size(), 1);
            EXPECT_TRUE(ok.seen[0].contains("не полностью")) << ok.seen[0].toStdString();
            EXPECT_TRUE(f.grid->EditorMode());
            EXPECT_EQ(f.grid->currentIndex().row(), 2);
            EXPECT_EQ(ed->displayText(), "8-817-___-__-__");
            EXPECT_EQ(f.ds.fieldByName("REG_ADRESS").asString(), before);
            // A click on another cell does not leave it either.
            const QRect other = f.grid->visualRect(f.grid->model()->index(4, f.grid->logicalOf(phone)));
            QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, other.center());
            EXPECT_EQ(f.grid->currentIndex().row(), 2);
            EXPECT_TRUE(f.grid->EditorMode());
            QTest::keyClick(ed, Qt::Key_Escape);
            QApplication::processEvents();
        } else {
            EXPECT_TRUE(ok.seen.isEmpty());
            EXPECT_EQ(f.ds.fieldByName("REG_ADRESS").asString(), QString::fromUtf8(c.stored));
        }
        if (f.grid->EditorMode())
            QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Escape);
        f.ds.cancel();
        QApplication::processEvents();
    }
}

// The navigator's "+" with the keyboard on another grid: the keys typed next go into the new
// record, at its first cell that takes a value, not into the other grid's record.
TEST(Grid, NavigatorInsertGivesTheKeyboardToTheNewRecord) {
    GridFixture f;
    f.grid->Columns().Add("ID")->SetReadOnly(true);
    TColumnEh *fam = f.grid->Columns().Add("F");
    f.grid->Columns().Add("I");
    TpFIBDataSet other;
    other.setDatabase(&conn().db);
    other.setSelectSQL("select ID, F from STUDENT order by ID desc");
    other.autoUpdateOptions().UpdateTableName = "STUDENT";
    other.autoUpdateOptions().KeyFields = "ID";
    TDataSource otherSrc;
    otherSrc.SetDataSet(&other);
    auto *otherGrid = new TDBGridEh(&f.window);
    f.window.layout()->addWidget(otherGrid);
    otherGrid->SetDataSource(&otherSrc);
    auto *nav = new TDBNavigator(&f.window);
    f.window.layout()->addWidget(nav);
    nav->SetDataSource(&f.src);
    f.ds.open();
    other.open();
    f.window.show();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    otherGrid->setFocus();
    otherGrid->setCurrentIndex(otherGrid->model()->index(0, 1));
    QApplication::processEvents();
    const QString otherBefore = other.fieldByName("F").asString();
    QTest::mouseClick(nav->Button(TDBNavigator::nbInsert), Qt::LeftButton);
    ASSERT_EQ(f.ds.state(), TpFIBDataSet::State::Insert);
    EXPECT_TRUE(f.grid->hasFocus());
    EXPECT_EQ(f.grid->SelectedColumn(), fam);
    QTest::keyClicks(QApplication::focusWidget(), "N");
    QTest::keyClicks(QApplication::focusWidget(), "ovikov");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(f.ds.fieldByName("F").asString(), "Novikov");
    EXPECT_EQ(other.state(), TpFIBDataSet::State::Browse);
    EXPECT_EQ(other.fieldByName("F").asString(), otherBefore);
    f.ds.cancel();
}

// Esc after Tab into a cell that opens no editor (read-only, a check box) undoes that cell,
// which has nothing to undo: the new record keeps what was typed, and a second Esc cancels it.
TEST(Grid, EscAfterTabIntoACellWithoutEditorKeepsTheNewRecord) {
    GridFixture f;
    TColumnEh *fam = f.grid->Columns().Add("F");
    f.grid->Columns().Add("ID")->SetReadOnly(true);
    TColumnEh *budget = f.grid->Columns().Add("BUGET");
    budget->SetCheckboxes(true);
    budget->SetKeyListText("1\r0");
    f.grid->Columns().Add("I");
    f.ds.open();
    f.window.show();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    for (int tabs : {1, 2}) {
        SCOPED_TRACE(tabs == 1 ? "read-only cell" : "check box");
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(0, f.grid->logicalOf(fam)));
        QTest::keyClick(f.grid, Qt::Key_Insert);
        ASSERT_EQ(f.ds.state(), TpFIBDataSet::State::Insert);
        f.grid->setCurrentIndex(f.grid->model()->index(f.ds.currentRow(), f.grid->logicalOf(fam)));
        QTest::keyClicks(QApplication::focusWidget(), "S");
        QTest::keyClicks(QApplication::focusWidget(), "idorov");
        for (int t = 0; t < tabs; ++t)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(f.grid->EditorMode());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Insert);
        EXPECT_EQ(f.ds.fieldByName("F").asString(), "Sidorov");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Browse);
    }
}

TEST(Grid, IndicatorTitleMenuComesFromTheInstalledCentre) {
    GridFixture f;
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    auto *button = f.grid->IndicatorTitleButtonWidget();
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->height(), f.grid->horizontalHeader()->height());
    TestCenter center;
    TDBGridEhCenter *old = SetDBGridEhCenter(&center);
    QMenu *menu = f.grid->BuildIndicatorTitleMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(center.built, 1);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->objectName(), "DBGridStudents");
    delete menu;
    // A module's own indicator menu wins.
    QMenu own;
    f.grid->IndicatorTitleMenu = &own;
    EXPECT_EQ(f.grid->BuildIndicatorTitleMenu(), &own);
    EXPECT_EQ(center.built, 1);
    SetDBGridEhCenter(old);
}

TEST(Grid, LookupColumnDropsDownTheLookupDataSetAndDrawCellHandlerRuns) {
    TpFIBDataSet subjects;
    subjects.setDatabase(&conn().db);
    subjects.setSelectSQL("select ID, NAME from DIC$SUBJECT order by ID");
    subjects.open();
    subjects.fetchAll();
    ASSERT_GE(subjects.recordCount(), 2);
    GridFixture f("select STUDENT_ID, SUBJECT_ID, SCORE from EGE order by STUDENT_ID, SUBJECT_ID");
    f.ds.autoUpdateOptions().UpdateTableName = "EGE";
    f.ds.autoUpdateOptions().KeyFields = "STUDENT_ID;SUBJECT_ID";
    f.ds.addLookupField("SubjectName", TFieldType::ftString, "SUBJECT_ID", &subjects, "ID", "NAME", 100);
    auto *name = f.grid->Columns().Add("SubjectName");
    f.grid->Columns().Add("SCORE");
    f.ds.open();
    ASSERT_GT(f.ds.recordCount(), 0);
    EXPECT_TRUE(name->IsLookup());
    EXPECT_TRUE(name->HasDropDown());
    const int subjectId = f.ds.value(0, f.ds.fieldByName("SUBJECT_ID").index()).toInt();
    EXPECT_EQ(f.grid->CellText(0, name),
              subjects.lookup("ID", {subjectId}, "NAME").toString());
    // The editor lists the lookup dataset's names; choosing one sets the key field.
    f.window.show();
    QApplication::processEvents();
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(0, f.grid->logicalOf(name)));
    ASSERT_TRUE(f.grid->ShowEditor());
    auto *combo = qobject_cast<QComboBox *>(f.grid->InplaceEditor());
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), subjects.recordCount());
    const int other = subjects.value(0, 0).toInt() == subjectId ? 1 : 0;
    combo->setCurrentIndex(other);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Edit);
    EXPECT_EQ(f.ds.fieldByName("SUBJECT_ID").asInteger(), subjects.value(other, 0).toInt());
    f.ds.cancel();
    // One click on the drop-down button of another row's cell opens its list; a click on the
    // rest of the cell only chooses the cell.
    if (f.ds.recordCount() > 2) {
        QApplication::processEvents();
        const QRect cell = f.grid->visualRect(f.grid->model()->index(1, f.grid->logicalOf(name)));
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
        EXPECT_EQ(f.grid->currentIndex().row(), 1);
        EXPECT_FALSE(f.grid->EditorMode());
        const QRect next = f.grid->visualRect(f.grid->model()->index(2, f.grid->logicalOf(name)));
        QTest::mousePress(f.grid->viewport(), Qt::LeftButton, {}, QPoint(next.right() - 6, next.center().y()));
        EXPECT_EQ(f.grid->currentIndex().row(), 2);
        auto *list = qobject_cast<QComboBox *>(f.grid->InplaceEditor());
        ASSERT_TRUE(list);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 2000));
        list->hidePopup();
        QTest::keyClick(list, Qt::Key_Escape);
        QApplication::processEvents();
        f.ds.cancel();
    }
    // The draw-cell handler runs for the painted cells of its column, over the cell's rectangle.
    int calls = 0;
    bool rectOk = true;
    f.grid->OnDrawColumnCell = [&](TDBGridEh &g, QPainter *, const QRect &r, int row, TColumnEh *c, const TGridDrawStateEh &,
                                   bool &) {
        if (c != name)
            return;
        ++calls;
        rectOk = rectOk && r == g.visualRect(g.model()->index(row, g.logicalOf(c)));
    };
    (void)f.grid->viewport()->grab();
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(rectOk);
}

TEST(Grid, DataSourceOrDataSetGoingAwayLeavesAnEmptyGrid) {
    QWidget window;
    auto *grid = new TDBGridEh(&window);
    auto ds = std::make_unique<TpFIBDataSet>();
    ds->setDatabase(&conn().db);
    ds->setSelectSQL("select ID, F from STUDENT");
    auto src = std::make_unique<TDataSource>(ds.get(), nullptr);
    grid->SetDataSource(src.get());
    ds->open();
    window.show();
    QApplication::processEvents();
    EXPECT_GT(grid->RowCount(), 0);
    src.reset();
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_EQ(grid->DataSet(), nullptr);
    EXPECT_EQ(grid->RowCount(), 0);
    (void)grid->grab();  // paints without the data
    auto src2 = std::make_unique<TDataSource>(ds.get(), nullptr);
    grid->SetDataSource(src2.get());
    EXPECT_GT(grid->RowCount(), 0);
    ds.reset();
    EXPECT_EQ(grid->DataSet(), nullptr);
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_EQ(grid->verticalHeader()->count(), 0);
    (void)grid->grab();
}

TEST(Grid, RectangleSelectionAndAColumnsOwnPopupMenu) {
    GridFixture f;
    for (const char *n : {"ID", "GROUP_CODE", "F", "I"})
        f.grid->Columns().Add(n);
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    // A rectangle of cells: rows 2 to 5 of two columns, chosen with the mouse and Shift.
    f.grid->SetMultiSelect(TDBGridEh::TSelectionKind::Rectangle);
    auto cellCentre = [&](int row, int col) { return f.grid->visualRect(f.grid->model()->index(row, col)).center(); };
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(5, 2));
    EXPECT_EQ(f.grid->SelectedRows(), QList<int>({2, 3, 4, 5}));
    EXPECT_EQ(f.grid->selectionModel()->selectedIndexes().size(), 8);
    // A column with a menu of its own shows it on its cells; the others show the grid's.
    QMenu gridMenu, fMenu;
    gridMenu.addAction("grid");
    fMenu.addAction("F");
    f.grid->PopupMenu = &gridMenu;
    f.grid->Columns().ColumnByName("F")->PopupMenu = &fMenu;
    auto rightClick = [&](int row, int col) {
        const QPoint at = cellCentre(row, col);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, f.grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.grid->viewport(), &e);
    };
    // Inside the selection the selection stays for the menu's commands.
    rightClick(4, 2);
    EXPECT_TRUE(fMenu.isVisible());
    EXPECT_EQ(f.grid->SelectedRows(), QList<int>({2, 3, 4, 5}));
    fMenu.hide();
    rightClick(1, 2);
    EXPECT_TRUE(fMenu.isVisible());
    EXPECT_FALSE(gridMenu.isVisible());
    EXPECT_EQ(fMenu.property("PopupComponent").value<QObject *>(), f.grid);
    fMenu.hide();
    rightClick(1, 1);
    EXPECT_TRUE(gridMenu.isVisible());
    EXPECT_FALSE(fMenu.isVisible());
    gridMenu.hide();
}

namespace {

int sectionOf(TDBGridEh *g, const char *field) {
    return g->horizontalHeader()->sectionSize(g->logicalOf(g->Columns().ColumnByName(field)));
}

} // namespace

// Given widths were made for an 8-point font: shown scaled to the grid's font, never narrower than
// the title's longest word or the values first shown; a width of the user's stays as it is.
TEST(Grid, ColumnWidthsFollowTheFontTheTitleAndTheValuesUntilTheUserSetsThem) {
    GridFixture f;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    f.grid->setFont(font);
    const QFontMetrics fm(font);
    const double scale = DesignWidthScale(font);
    ASSERT_GT(scale, 1.0);
    TColumnEh *id = f.grid->Columns().Add("ID");
    TColumnEh *family = f.grid->Columns().Add("F");
    TColumnEh *birthday = f.grid->Columns().Add("BIRTHDAY");
    TColumnEh *sex = f.grid->Columns().Add("OK$IN_01");
    id->SetWidth(40);
    family->SetWidth(30);     // narrower than its values
    birthday->SetWidth(20);   // narrower than a date
    sex->SetWidth(12);
    sex->Title().Caption = QStringLiteral("Пол|Продолжительность");  // a long word in the title
    f.ds.open();
    f.window.show();
    QApplication::processEvents();

    EXPECT_EQ(id->Width(), 40);
    EXPECT_GE(sectionOf(f.grid, "ID"), int(std::lround(40 * scale)));
    EXPECT_FALSE(id->WidthByUser());
    // Every value of the first rows fits (nine in ten at least): dates keep their year.
    for (TColumnEh *c : {family, birthday}) {
        SCOPED_TRACE(c->FieldName().toStdString());
        const int width = f.grid->horizontalHeader()->sectionSize(f.grid->logicalOf(c));
        int fitting = 0;
        const int rows = std::min(f.ds.recordCount(), 200);
        for (int r = 0; r < rows; ++r)
            fitting += fm.horizontalAdvance(c->DisplayText(r)) < width ? 1 : 0;
        EXPECT_GE(fitting * 10, rows * 9);
    }
    EXPECT_GT(fm.horizontalAdvance(birthday->DisplayText(0)), 20);
    EXPECT_GE(sectionOf(f.grid, "OK$IN_01"), fm.horizontalAdvance(QStringLiteral("Продолжительность")));

    // A bigger font: the columns grow with it.
    QFont bigger = font;
    bigger.setPixelSize(22);
    f.grid->setFont(bigger);
    QApplication::processEvents();
    EXPECT_GE(sectionOf(f.grid, "ID"), int(std::lround(40 * DesignWidthScale(bigger))));
    EXPECT_GE(sectionOf(f.grid, "BIRTHDAY"), QFontMetrics(bigger).horizontalAdvance(birthday->DisplayText(0)));

    // The user's drag makes the widths the user's (they are saved with the layout): kept as
    // they are, also when the font changes again.
    f.grid->horizontalHeader()->resizeSection(f.grid->logicalOf(family), 33);
    EXPECT_TRUE(family->WidthByUser());
    EXPECT_TRUE(birthday->WidthByUser());
    EXPECT_EQ(family->Width(), 33);
    const int birthdayWidth = sectionOf(f.grid, "BIRTHDAY");
    f.grid->setFont(font);
    QApplication::processEvents();
    EXPECT_EQ(sectionOf(f.grid, "F"), 33);
    EXPECT_EQ(sectionOf(f.grid, "BIRTHDAY"), birthdayWidth);
    // A program's width given again is a given width once more.
    family->SetWidth(30);
    EXPECT_FALSE(family->WidthByUser());
}

// A right click on the titles or the indicator opens the grid's command menu, as its ▾ button
// does; the grid's own record menu stays on the cells.
TEST(Grid, RightClickOnTitlesOrIndicatorOpensTheIndicatorTitleMenu) {
    GridFixture f;
    f.grid->Columns().Add("ID");
    f.grid->Columns().Add("F");
    f.ds.open();
    QMenu own;
    own.setObjectName("IndicatorTitleMenu");
    own.addAction("Фильтр");
    f.grid->IndicatorTitleMenu = &own;
    QMenu record;
    record.addAction("Удалить");
    f.grid->PopupMenu = &record;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    struct Place {
        const char *what;
        QWidget *target;
        QPoint at;
        QMenu *expected;
    };
    QHeaderView *titles = f.grid->horizontalHeader();
    QHeaderView *indicator = f.grid->verticalHeader();
    const Place places[] = {
        {"title", titles->viewport(), QPoint(titles->sectionViewportPosition(0) + 5, 5), &own},
        {"indicator", indicator->viewport(), QPoint(3, indicator->sectionViewportPosition(0) + 3), &own},
        {"cell", f.grid->viewport(), f.grid->visualRect(f.grid->model()->index(0, 1)).center(), &record},
    };
    for (const Place &p : places) {
        SCOPED_TRACE(p.what);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p.at, p.target->mapToGlobal(p.at));
        QApplication::sendEvent(p.target, &e);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(p.expected->isVisible()); }, 10000)) << "p.expected->isVisible()";
        for (QMenu *m : {&own, &record})
            if (m != p.expected) {
                EXPECT_FALSE(m->isVisible());
            }
        p.expected->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!p.expected->isVisible()); }, 10000)) << "!p.expected->isVisible()";
    }
}

TEST(Grid, ColumnSwitchesBetweenCheckBoxAndListWhileTheGridIsShown) {
    GridFixture f;
    f.grid->Columns().Add("F");
    auto *bud = f.grid->Columns().Add("BUGET");
    f.ds.open();
    f.window.show();
    QApplication::processEvents();
    const int row = f.ds.findRow("BUGET", {1});
    ASSERT_GE(row, 0);
    const QModelIndex cell = f.grid->model()->index(row, f.grid->logicalOf(bud));
    f.grid->setFocus();
    f.grid->setCurrentIndex(cell);

    // A list: the editor drops the pick texts down; the cell shows the text of its key.
    bud->SetKind(false, "0\r1", "договор\rбюджет");
    EXPECT_FALSE(bud->ShowsCheckbox());
    EXPECT_TRUE(bud->HasDropDown());
    EXPECT_TRUE(cell.flags() & Qt::ItemIsEditable);
    EXPECT_EQ(f.grid->CellText(row, bud), "бюджет");
    ASSERT_TRUE(f.grid->ShowEditor());
    auto *combo = qobject_cast<QComboBox *>(f.grid->InplaceEditor());
    ASSERT_TRUE(combo);
    combo->setCurrentText("договор");

    // Switched to a check box while the list is open: the list closes without storing its text.
    bud->SetKind(true, "1\r0", "бюджет\rдоговор");
    QApplication::processEvents();
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.ds.fieldByName("BUGET").asInteger(), 1);
    EXPECT_TRUE(bud->ShowsCheckbox());
    EXPECT_FALSE(bud->HasDropDown()) << "a check box keeps its lists but never drops them down";
    EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable);
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(f.grid->ShowEditor());

    // And back, by the single setters: the list again, nothing stored by the switches.
    bud->SetCheckboxes(false);
    bud->SetKeyListText("0\r1");
    bud->SetPickListText("договор\rбюджет");
    EXPECT_FALSE(cell.data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(f.grid->CellText(row, bud), "бюджет");
    EXPECT_EQ(f.ds.state(), TpFIBDataSet::State::Browse);

    // A list refilled while its editor is open keeps the editor (drop-downs filled as they open).
    ASSERT_TRUE(f.grid->ShowEditor());
    QWidget *editor = f.grid->InplaceEditor();
    bud->SetPickListText("контракт\rбюджет");
    EXPECT_EQ(f.grid->InplaceEditor(), editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    f.ds.cancel();
}
