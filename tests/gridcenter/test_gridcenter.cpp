// The grid command centre: the indicator-title menu and its commands, the exports read back by
// real readers (LibreOffice for HTML, RTF and Excel; plain parsing for text and CSV), and the
// print layout of the preview, offscreen on the run's database.
#include "../editdlg/kwfixture.h"

#include "DBCtrlsEh.h"
#include "DBGridEhExport.h"
#include "FIBFormat.h"
#include "PrintDBGridEh.h"
#include "kwEditDlg.h"
#include "kwEhGridOptions.h"
#include "regini.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace kwtest;

namespace {

// Registers the shared Env with googletest at static initialisation, so it exists before any test
// below runs; googletest takes ownership of the object, and the pointer is kept only so that the
// call runs.
const auto *env = ::testing::AddGlobalTestEnvironment(new Env);

// Flattens a menu into its captions, with "-" for each separator, so a whole menu's order can be
// checked against one QStringList.
QStringList texts(const QList<QAction *> &actions) {
    QStringList l;
    for (QAction *a : actions)
        l << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return l;
}

// Returns the first action whose caption matches exactly, or nullptr; the conditions test relies
// on nullptr to prove that "Условия" is absent when the dataset has no conditions.
QAction *byText(QMenu *m, const QString &text) {
    for (QAction *a : m->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Yields nullptr both when no action has the text and when the action is not a TDBGridEhMenuItem.
// That is why submenu actions such as "Условия" are reached through byText instead.
TDBGridEhMenuItem *item(QMenu *m, const QString &text) {
    return qobject_cast<TDBGridEhMenuItem *>(byText(m, text));
}

// The caller owns the built menu, so each menu is deleted when its unique_ptr leaves scope. A menu
// built after the grid's state changes is a fresh one that reads that state anew.
std::unique_ptr<QMenu> buildMenu(TDBGridEh *g) {
    return std::unique_ptr<QMenu>(g->BuildIndicatorTitleMenu());
}

// Waits up to three minutes by default, which leaves room for a cold LibreOffice start. On failure
// it prints the program and its stderr. The ASSERTs return only from this helper, so the calling
// test is marked failed but goes on.
void run(const QString &program, const QStringList &args, int timeoutMs = 180000) {
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(timeoutMs)) << program.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
}

// The byte order mark is removed so that the first cell of a file compares equal to the expected
// title. A file that cannot be opened reads as an empty string.
QString readUtf8(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QString s = QString::fromUtf8(f.readAll());
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

// LibreOffice headless conversion into a folder beside the file; returns the converted file.
QString soffice(const QString &file, const QString &to, const QStringList &extra = {}) {
    // A user profile of its own, inside the run's private folder, keeps the conversions apart from
    // any LibreOffice profile of the person running the tests.
    const QString profile = QDir(kalmora::test::privateDir()).filePath(QStringLiteral("lo-profile"));
    const QFileInfo info(file);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--norestore"), QStringLiteral("--convert-to"), to};
    args += extra;
    // Output goes to a "lo" subfolder beside the source file, so the converted file never replaces
    // the exported one even when both have the same extension.
    args += {QStringLiteral("--outdir"), info.absolutePath() + QStringLiteral("/lo"), file};
    run(QStringLiteral("soffice"), args);
    // The extension is the part of the target before the first colon. For example, converting
    // "grid.htm" to "csv:Text - txt - csv (StarCalc):…" returns "<dir>/lo/grid.csv". As a result,
    // grid.htm and grid.rtf both land on the same lo/grid.csv.
    return info.absolutePath() + QStringLiteral("/lo/") + info.completeBaseName() + QLatin1Char('.') +
           to.section(QLatin1Char(':'), 0, 0);
}

// Rows of a delimited text (quotes doubled inside quoted cells; line breaks allowed in them).
QList<QStringList> parseDelimited(const QString &text, QChar sep) {
    // A character-by-character state machine. A quote opens a quoted cell only at the cell's
    // start. Inside quotes, a doubled quote is one literal quote and a single quote ends the
    // quoting. Outside quotes, the separator ends a cell and CR, LF or CRLF ends a row. Example
    // with ';': a;"b""c";\r\nx gives rows [a, b"c, ""] and [x].
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
        } else if (c == sep) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CRLF pair is taken as a single break, so Windows line endings do not produce an
            // empty row between records.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last row is kept only when something is pending, so a file ending in a line break gets
    // no trailing empty row. Text ending in "a;" still yields [a, ""].
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

// The grid as the exports must show it: title lines, records, footers.
QList<QStringList> expectedTable(TDBGridEh *g) {
    // Rows come in this order: the title lines of TitleGrid, then one row per record from
    // CellText, then one row per footer from FooterText. The exports are expected to have the same
    // layout.
    const TDBGridEhExportTable t(g, true);
    QList<QStringList> rows = t.TitleGrid();
    for (int r = 0; r < t.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t.ColumnCount(); ++c)
            row << t.CellText(r, c);
        rows << row;
    }
    for (int f = 0; f < t.FooterRowCount(); ++f) {
        QStringList row;
        for (int c = 0; c < t.ColumnCount(); ++c)
            row << t.FooterText(f, c);
        rows << row;
    }
    return rows;
}

// Line breaks and blanks as a reader may give them back.
QString norm(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    return s.trimmed();
}

// Only the cells that the wanted table has are compared, so extra columns in the read-back rows
// are ignored. value(c) turns a missing cell into an empty string, so a short row fails cell by
// cell instead of going out of range.
void expectSameTable(const QList<QStringList> &got, const QList<QStringList> &want, const char *what) {
    SCOPED_TRACE(what);
    // A read-back with fewer rows than the grid stops the comparison here, so the row loops below
    // never index past the end of got.
    ASSERT_GE(got.size(), want.size());
    for (int r = 0; r < want.size(); ++r)
        for (int c = 0; c < want.at(r).size(); ++c) {
            const QString g = norm(got.at(r).value(c));
            const QString w = norm(want.at(r).at(c));
            EXPECT_EQ(g, w) << "row " << r << " column " << c;
        }
    // Readers can append blank lines after the table. Extra rows are accepted only if every cell
    // in them is blank.
    for (int r = want.size(); r < got.size(); ++r)
        EXPECT_TRUE(got.at(r).join(QString()).trimmed().isEmpty()) << "extra row " << r;
}

// Cells of the first sheet of a flat OpenDocument spreadsheet: type, value and text.
struct OdsCell {
    QString type;  // float, date, string, ...
    // Holds office:date-value for dates and office:value otherwise, so both numbers and dates are
    // compared through this one string.
    QString value;
    QString text;
    // Both spans default to 1 when the attribute is missing, so a merged title shows up as a value
    // greater than 1.
    int colSpan = 1;
    int rowSpan = 1;
};
// QXmlStreamReader::name() is the local name without the namespace prefix, so "table" matches
// table:table. Reading stops at the second table, which keeps only the first sheet.
QList<QList<OdsCell>> readFods(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader x(&f);
    QList<QList<OdsCell>> rows;
    int tables = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"table") {
            if (++tables > 1)
                break;
        } else if (tables == 1 && x.isStartElement() && x.name() == u"table-row") {
            // Repeated rows are expanded, but at most five times. Trailing empty rows can carry a
            // very large repeat count, and the cap keeps the list small while still covering the
            // rows the tests read.
            const int repeat = std::max(1, x.attributes().value("table:number-rows-repeated").toInt());
            QList<OdsCell> row;
            while (!(x.isEndElement() && x.name() == u"table-row") && !x.atEnd()) {
                x.readNext();
                // Covered cells, which lie under a merged title, are kept as empty cells. This
                // keeps column positions aligned, so sheet.at(1).at(2) is still the third column
                // under a span.
                if (x.isStartElement() && (x.name() == u"table-cell" || x.name() == u"covered-table-cell")) {
                    OdsCell c;
                    const auto a = x.attributes();
                    const int cr = std::max(1, a.value("table:number-columns-repeated").toInt());
                    c.type = a.value("office:value-type").toString();
                    c.value = a.hasAttribute("office:date-value") ? a.value("office:date-value").toString()
                                                                  : a.value("office:value").toString();
                    c.colSpan = std::max(1, a.value("table:number-columns-spanned").toInt());
                    c.rowSpan = std::max(1, a.value("table:number-rows-spanned").toInt());
                    // The view returned by name() is valid only until the next readNext, so the
                    // end tag's name is copied into a QString before the inner loop moves the
                    // reader on.
                    const QStringView cellName = x.name();
                    const QString endName = cellName.toString();
                    QStringList paras;
                    while (!(x.isEndElement() && x.name() == endName) && !x.atEnd()) {
                        x.readNext();
                        // IncludeChildElements flattens spans and similar children into the
                        // paragraph's text. A cell with several paragraphs is joined with line
                        // breaks, the same way the grid writes a line break inside a cell.
                        if (x.isStartElement() && x.name() == u"p")
                            paras << x.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                    c.text = paras.join(QLatin1Char('\n'));
                    // A column repeat count is expanded up to 300 copies, for the same reason as
                    // the row cap: trailing empty cells can be repeated across the sheet's full
                    // width.
                    for (int i = 0; i < std::min(cr, 300); ++i)
                        row << c;
                }
            }
            for (int i = 0; i < std::min(repeat, 5); ++i)
                rows << row;
        }
    }
    return rows;
}

// Cells of the first table of a flat OpenDocument text as LibreOffice Writer lays them out: its
// frame, its shading and the alignment of its first paragraph (covered cells of merged titles
// are left out; `col` is the cell's column).
struct WriterCell {
    int col = 0;
    bool framed = false;  // a line on all four sides
    QString background;
    QString align;  // start, center, end
    QString text;
};
// Collects styles while reading. Each style element sets the current name and family, and the
// property elements after it are filed under that style. In a flat ODF document the automatic
// styles come before the body, so every style is known before the first table cell refers to it.
QList<QList<WriterCell>> readFodtTable(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader x(&f);
    struct CellStyle {
        bool framed = false;
        QString background;
    };
    QHash<QString, CellStyle> cellStyles;
    QHash<QString, QString> paraAlign;
    QList<QList<WriterCell>> rows;
    QString style, family;
    int tables = 0;
    // A border is a line unless it is absent or "none". A cell counts as framed when it has either
    // a single border for all sides or four individual borders that are all lines.
    auto line = [](QStringView v) { return !v.isEmpty() && v != u"none"; };
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == u"style") {
            style = a.value("style:name").toString();
            family = a.value("style:family").toString();
        } else if (x.name() == u"table-cell-properties" && family == u"table-cell") {
            CellStyle &cs = cellStyles[style];
            cs.framed = line(a.value("fo:border")) ||
                        (line(a.value("fo:border-left")) && line(a.value("fo:border-right")) &&
                         line(a.value("fo:border-top")) && line(a.value("fo:border-bottom")));
            cs.background = a.value("fo:background-color").toString();
        } else if (x.name() == u"paragraph-properties" && family == u"paragraph") {
            paraAlign[style] = a.value("fo:text-align").toString();
        } else if (x.name() == u"table") {
            if (++tables > 1)
                break;
        } else if (tables == 1 && x.name() == u"table-row") {
            rows.append(QList<WriterCell>());
        } else if (tables == 1 && (x.name() == u"table-cell" || x.name() == u"covered-table-cell")) {
            // Each cell's column is one past the previous cell's, with covered cells counted.
            // After the rows of a merged title, the cells still carry the grid column they belong
            // to.
            const int col = rows.last().isEmpty() ? 0 : rows.last().last().col + 1;
            if (x.name() == u"covered-table-cell") {
                // Covered cells are marked with the align value "covered". They stay in the row
                // only until the end, so that column numbering runs past them, and are then
                // removed.
                rows.last().append(WriterCell{col, false, {}, QStringLiteral("covered"), {}});
                continue;
            }
            WriterCell c;
            c.col = col;
            // A cell whose style was never seen gets a default CellStyle: not framed and with no
            // background.
            const CellStyle cs = cellStyles.value(a.value("table:style-name").toString());
            c.framed = cs.framed;
            c.background = cs.background;
            bool first = true;
            // Only the first paragraph's style gives the alignment. The texts of all paragraphs
            // are concatenated without a separator.
            while (!(x.isEndElement() && x.name() == u"table-cell") && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"p") {
                    if (first)
                        c.align = paraAlign.value(x.attributes().value("text:style-name").toString());
                    first = false;
                    c.text += x.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            }
            rows.last().append(c);
        }
    }
    for (QList<WriterCell> &r : rows)
        r.removeIf([](const WriterCell &c) { return c.align == u"covered"; });
    return rows;
}

// The folder of the exported files (KALMORA_EXPORT_DIR keeps them for a look after the run).
QString tempDir() {
    // Without KALMORA_EXPORT_DIR, the files go under the run's private folder. mkpath creates the
    // folder if it is missing and leaves an existing one as it is.
    const QString keep = qEnvironmentVariable("KALMORA_EXPORT_DIR");
    const QString d = keep.isEmpty() ? kalmora::test::privateDir() + "/export" : keep;
    QDir().mkpath(d);
    return d;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Menu

TEST(GridCenter, IsInstalledOnceForTheProcess) {
    // The centre already exists before this test touches it.
    TkwDBGridEhCenter *c = KwDBGridEhCenter();
    ASSERT_TRUE(c);
    EXPECT_EQ(DBGridEhCenter(), c);
    // A second install keeps the same centre, and the base accessor returns it too, so the grids
    // never end up with two centres.
    InstallKwDBGridEhCenter();
    EXPECT_EQ(KwDBGridEhCenter(), c);
    EXPECT_EQ(DBGridEhCenter(), c);
    ASSERT_TRUE(PrintDBGridEh1());
    // The print component belongs to the application object, so it outlives every module window
    // the tests open and close.
    EXPECT_EQ(PrintDBGridEh1()->parent(), qApp);
}

TEST(GridCenter, MenuItemsInOrderWithTheirTicks) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    {
        // The braces delete this menu before the grid's options are changed below.
        auto menu = buildMenu(g);
        EXPECT_EQ(texts(menu->actions()),
                  QStringList({"Фильтр", "Условия", "Просмотр...", "Экспорт...", "Перечитать данные", "Редактировать в диалоге...",
                               "История записи", "-", "Автоширина колонок", "Итоги", "Локальная сортировка", "Навигатор", "Панель поиска",
                               "Настройки...", "Видимые колонки"}));
        // Ticks as the grid is now: totals on, local sorting on (the base window), the rest off.
        const QStringList ticked = {"Итоги", "Локальная сортировка"};
        // The six options are checkable, and each one's tick mirrors the grid's state at the
        // moment the menu was built.
        for (const QString &t : QStringList{"Фильтр", "Автоширина колонок", "Итоги", "Локальная сортировка", "Навигатор", "Панель поиска"}) {
            SCOPED_TRACE(t.toStdString());
            EXPECT_TRUE(item(menu.get(), t)->isCheckable());
            EXPECT_EQ(item(menu.get(), t)->isChecked(), ticked.contains(t));
        }
        // Command items are not checkable and each carries the grid it was built for, which is the
        // grid its command acts on.
        for (const QString &t : QStringList{"Просмотр...", "Экспорт...", "Перечитать данные", "Редактировать в диалоге...", "Настройки..."}) {
            EXPECT_FALSE(item(menu.get(), t)->isCheckable());
            EXPECT_EQ(item(menu.get(), t)->Grid(), g);
        }
        EXPECT_FALSE(item(menu.get(), "Просмотр...")->icon().isNull());
        EXPECT_FALSE(item(menu.get(), "Экспорт...")->icon().isNull());
        EXPECT_FALSE(item(menu.get(), "Перечитать данные")->icon().isNull());
        EXPECT_FALSE(item(menu.get(), "Редактировать в диалоге...")->icon().isNull());
        // "Условия" is a plain submenu action and not a TDBGridEhMenuItem, so it is looked up with
        // byText.
        EXPECT_FALSE(byText(menu.get(), "Условия")->icon().isNull());
        EXPECT_TRUE(item(menu.get(), "Фильтр")->icon().isNull());
        const QString dir = screenshotDir();
        // Screenshots are taken only when a screenshot folder is set. Each submenu is popped up to
        // the right of the main menu so that it can be grabbed.
        if (!dir.isEmpty()) {
            menu->popup(g->mapToGlobal(QPoint(0, 20)));
            QApplication::processEvents();
            menu->grab().save(dir + "/grid-menu.png");
            byText(menu.get(), "Условия")->menu()->popup(menu->mapToGlobal(QPoint(menu->width(), 20)));
            QApplication::processEvents();
            byText(menu.get(), "Условия")->menu()->grab().save(dir + "/grid-menu-conditions.png");
            byText(menu.get(), "Видимые колонки")->menu()->popup(menu->mapToGlobal(QPoint(menu->width(), 200)));
            QApplication::processEvents();
            byText(menu.get(), "Видимые колонки")->menu()->grab().save(dir + "/grid-menu-columns.png");
            menu->hide();
        }
    }
    // The options are flipped, and a new menu is built to show that the ticks follow the current
    // state and not the state of the earlier menu.
    g->SetSTFilterVisible(true);
    g->SetAutoFitColWidths(true);
    g->SetSumListActive(false);
    g->SetSortLocal(false);
    g->SetSearchPanelEnabled(true);
    {
        auto menu = buildMenu(g);
        for (const QString &t : QStringList{"Фильтр", "Автоширина колонок", "Панель поиска"})
            EXPECT_TRUE(item(menu.get(), t)->isChecked()) << t.toStdString();
        for (const QString &t : QStringList{"Итоги", "Локальная сортировка", "Навигатор"})
            EXPECT_FALSE(item(menu.get(), t)->isChecked()) << t.toStdString();
    }
    closeModule(w);
}

TEST(GridCenter, ConditionsSubmenuRadioGroupsAndHiddenProgramConditions) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TpFIBDataSet *ds = w->fdsStudent;
    // Enabled before the menu is built, so the radio item for "Женщины" comes up ticked.
    ds->conditions().byName("Женщины|2").enabled = true;
    {
        auto menu = buildMenu(g);
        QMenu *cond = byText(menu.get(), "Условия")->menu();
        ASSERT_TRUE(cond);
        EXPECT_TRUE(cond->menuAction()->isEnabled());
        // Conditions named with a "|2" suffix appear without it in their captions. The suffix
        // shows up as group index 2, while "Бюджетники", which has no suffix, stays a plain item
        // in group 0.
        EXPECT_EQ(texts(cond->actions()), QStringList({"Бюджетники", "Мужчины", "Женщины"}));
        auto *plain = item(cond, "Бюджетники");
        auto *men = item(cond, "Мужчины");
        auto *women = item(cond, "Женщины");
        EXPECT_FALSE(plain->RadioItem());
        EXPECT_EQ(plain->GroupIndex(), 0);
        EXPECT_TRUE(men->RadioItem() && women->RadioItem());
        EXPECT_EQ(men->GroupIndex(), 2);
        EXPECT_EQ(men->toolTip(), "Мужчины|2");
        // Both items of group 2 share a single exclusive QActionGroup.
        EXPECT_TRUE(men->actionGroup() && men->actionGroup() == women->actionGroup() && men->actionGroup()->isExclusive());
        EXPECT_FALSE(plain->isChecked());
        EXPECT_FALSE(men->isChecked());
        EXPECT_TRUE(women->isChecked());
        // Choosing the other radio item switches the first one off.
        men->trigger();
        EXPECT_TRUE(ds->conditions().byName("Мужчины|2").enabled);
        EXPECT_FALSE(ds->conditions().byName("Женщины|2").enabled);
        EXPECT_NE(ds->effectiveSelectSQL().indexOf("OK$IN_01 = 1"), -1);
        for (int r = 0; r < ds->recordCount(); ++r)
            EXPECT_EQ(ds->value(r, ds->fieldByName("OK$IN_01").index()).toInt(), 1);
    }
    {
        // Clicking the ticked radio item switches it off: no condition of the group is left on.
        auto menu = buildMenu(g);
        QMenu *cond = byText(menu.get(), "Условия")->menu();
        EXPECT_TRUE(item(cond, "Мужчины")->isChecked());
        // Triggering the ticked radio item turns its condition off, which leaves the group with no
        // condition enabled.
        item(cond, "Мужчины")->trigger();
        EXPECT_FALSE(ds->conditions().byName("Мужчины|2").enabled);
        EXPECT_FALSE(ds->conditions().byName("Женщины|2").enabled);
    }
    // Only "$" conditions: a disabled "Условия" without items; no conditions at all: no item.
    ds->conditions().clear();
    // The only condition is one whose name ends in "$", which the menu does not offer.
    ds->conditions().add("PREP$", "ID > 0", false);
    {
        auto menu = buildMenu(g);
        QAction *c = byText(menu.get(), "Условия");
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->isEnabled());
        EXPECT_TRUE(c->menu()->actions().isEmpty());
        // The disabled "Условия" item keeps its place right after "Фильтр".
        EXPECT_EQ(menu->actions().indexOf(c), 1);
    }
    ds->conditions().clear();
    {
        auto menu = buildMenu(g);
        EXPECT_EQ(byText(menu.get(), "Условия"), nullptr);
        // With no conditions at all there is no "Условия" item, so "Просмотр..." moves up to
        // position 1.
        EXPECT_EQ(menu->actions().at(1)->text(), "Просмотр...");
    }
    // The now empty set of conditions is re-applied so that the dataset's select returns to its
    // plain form before the module closes.
    ds->applyConditions(true);
    closeModule(w);
}

TEST(GridCenter, SwitchingAConditionOffSwitchesTotalsOffAndAFailedReopenIsReported) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TpFIBDataSet *ds = w->fdsStudent;
    // The totals start out active with one footer row. Both facts are checked again below.
    ASSERT_TRUE(g->SumList().Active);
    ASSERT_EQ(g->FooterRowCount(), 1);
    {
        // Switching one on leaves the totals alone.
        auto menu = buildMenu(g);
        item(byText(menu.get(), "Условия")->menu(), "Бюджетники")->trigger();
        EXPECT_TRUE(ds->conditions().byName("Бюджетники").enabled);
        EXPECT_TRUE(g->SumList().Active);
        EXPECT_EQ(g->FooterRowCount(), 1);
    }
    {
        auto menu = buildMenu(g);
        auto *budget = item(byText(menu.get(), "Условия")->menu(), "Бюджетники");
        EXPECT_TRUE(budget->isChecked());
        // Turning a condition off also turns off the totals and removes their footer row. Turning
        // one on, as in the block above, leaves them as they were.
        budget->trigger();
        EXPECT_FALSE(ds->conditions().byName("Бюджетники").enabled);
        EXPECT_FALSE(g->SumList().Active);
        EXPECT_EQ(g->FooterRowCount(), 0);
    }
    // A condition the server refuses: the message, and the condition keeps its new state.
    ds->conditions().add("Сломанное", "NO_SUCH_COLUMN = 1", false);
    {
        // Every message box is answered Ok and its text is kept, so the reopen error can be
        // compared word for word.
        Answers answers(QMessageBox::Ok);
        auto menu = buildMenu(g);
        item(byText(menu.get(), "Условия")->menu(), "Сломанное")->trigger();
        EXPECT_EQ(answers.seen, QStringList({"Ошибка повторного открытия данных. Перечитайте данные."}));
        EXPECT_TRUE(ds->conditions().byName("Сломанное").enabled);
    }
    // The broken condition is disabled and the conditions are re-applied. The dataset is reopened
    // if the failed reopen left it closed, so that closeModule finds it active.
    ds->conditions().byName("Сломанное").enabled = false;
    ds->applyConditions(true);
    if (!ds->active())
        ds->open();
    EXPECT_TRUE(ds->active());
    closeModule(w);
}

TEST(GridCenter, VisibleColumnsSubmenuGroupsAndTheLastVisibleColumn) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    auto menu = buildMenu(g);
    QMenu *cols = byText(menu.get(), "Видимые колонки")->menu();
    ASSERT_TRUE(cols);
    // The global accessor returns the "Видимые колонки" submenu of the menu built most recently.
    EXPECT_EQ(cols, DBGridEhVisibleColumnsIndicatorMenuItem());
    EXPECT_EQ(texts(cols->actions()), QStringList({"Код", "ФИО", "Пол", "Даты", "Адрес", "Основные сведения", "Признак", "Группа",
                                                   "Отметки"}));
    auto *fio = qobject_cast<TkwColumnEhMenuItem *>(byText(cols, "ФИО"));
    ASSERT_TRUE(fio && fio->menu());
    // A group item stands for several columns, so it has no single column. Its tooltip is the
    // group's caption.
    EXPECT_EQ(fio->Column(), nullptr);
    EXPECT_EQ(fio->toolTip(), "ФИО");
    EXPECT_EQ(texts(fio->menu()->actions()), QStringList({"Все поля", "-", "Фамилия", "Имя", "Отчество"}));
    auto *all = fio->Items().at(0);
    EXPECT_TRUE(all->Default());
    EXPECT_EQ(fio->menu()->defaultAction(), all);
    // "Отчество" is hidden: its item is unticked and so is "Все поля".
    EXPECT_FALSE(all->isChecked());
    // Items() follows the submenu's actions including the separator: index 0 is "Все поля", 1 the
    // separator, and 2 to 4 are the three name columns.
    EXPECT_TRUE(fio->Items().at(2)->isChecked());
    EXPECT_FALSE(fio->Items().at(4)->isChecked());
    EXPECT_EQ(fio->Items().at(4)->toolTip(), "ФИО|Отчество");
    EXPECT_EQ(fio->Items().at(4)->Column(), col(w, "O"));
    auto *three = qobject_cast<TkwColumnEhMenuItem *>(byText(cols, "Отметки"));
    // A column whose title has more than two levels keeps the rest of its title path, joined by
    // "|", as the item's caption.
    EXPECT_EQ(texts(three->menu()->actions()).last(), "Время|Записано");
    auto *sex = qobject_cast<TkwColumnEhMenuItem *>(byText(cols, "Пол"));
    EXPECT_EQ(sex->Column(), col(w, "OK$IN_01"));
    EXPECT_TRUE(sex->isChecked());
    // A plain column item shows and hides its column.
    sex->trigger();
    EXPECT_FALSE(col(w, "OK$IN_01")->Visible());
    // "Все поля" (unticked) ticks and shows the whole group; again: hides it, even to no column.
    all->trigger();
    EXPECT_TRUE(all->isChecked());
    EXPECT_TRUE(col(w, "F")->Visible() && col(w, "I")->Visible() && col(w, "O")->Visible());
    all->trigger();
    EXPECT_FALSE(col(w, "F")->Visible() || col(w, "I")->Visible() || col(w, "O")->Visible());
    // With one visible column left its own item cannot hide it.
    for (TColumnEh *c : g->Columns().toList())
        c->SetVisible(c == col(w, "ID"));
    auto menu2 = buildMenu(g);
    // Looked up through the global accessor, which now returns menu2's submenu, built while only
    // ID is visible.
    auto *idItem = qobject_cast<TkwColumnEhMenuItem *>(byText(DBGridEhVisibleColumnsIndicatorMenuItem(), "Код"));
    // The item refuses to hide the last visible column, so the grid never ends up with zero
    // columns.
    idItem->trigger();
    EXPECT_TRUE(col(w, "ID")->Visible());
    EXPECT_EQ(g->VisibleColumnCount(), 1);
    // The menus are the grid's children: gone before the window.
    menu2.reset();
    menu.reset();
    closeModule(w);
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST(GridCenter, FilterAutoWidthTotalsSortNavigatorAndSearchPanel) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TpFIBDataSet *ds = w->fdsStudent;
    // Each click builds a fresh menu, triggers one item and deletes the menu on return, just as
    // each right-click would.
    auto click = [&](const char *text) {
        auto menu = buildMenu(g);
        item(menu.get(), QString::fromUtf8(text))->trigger();
    };
    click("Фильтр");
    EXPECT_TRUE(g->STFilter().Visible);
    EXPECT_TRUE(g->STFilter().Local);
    EXPECT_TRUE(ds->filtered());
    // A local filter on F narrows the records. The second "Фильтр" click then has to clear this
    // expression and restore at least as many records.
    col(w, "F")->STFilter().Expression = QStringLiteral("~а*");
    g->ApplyFilter();
    const int filtered = ds->recordCount();
    click("Фильтр");
    EXPECT_FALSE(g->STFilter().Visible);
    EXPECT_FALSE(ds->filtered());
    EXPECT_TRUE(col(w, "F")->STFilter().Expression.isEmpty());
    EXPECT_GE(ds->recordCount(), filtered);

    click("Автоширина колонок");
    EXPECT_TRUE(g->AutoFitColWidths());
    click("Автоширина колонок");
    EXPECT_FALSE(g->AutoFitColWidths());

    click("Итоги");
    EXPECT_FALSE(g->SumList().Active);
    EXPECT_EQ(g->FooterRowCount(), 0);
    // Turning the totals back on fetches every record, since the footer sums cover the whole
    // dataset and not only the rows read so far.
    click("Итоги");
    EXPECT_TRUE(g->SumList().Active);
    EXPECT_EQ(g->FooterRowCount(), 1);
    EXPECT_TRUE(ds->allFetched());

    const bool sortLocal = g->SortLocal();
    click("Локальная сортировка");
    EXPECT_EQ(g->SortLocal(), !sortLocal);
    // The second click restores the original sorting mode for the rest of the test.
    click("Локальная сортировка");

    // The navigator: a toolbar with a navigator bound to the grid's data source; twice: none left.
    TkwDBGridEhCenter *centre = KwDBGridEhCenter();
    EXPECT_EQ(centre->TopToolbar(g), nullptr);
    click("Навигатор");
    QToolBar *tb = centre->TopToolbar(g);
    ASSERT_TRUE(tb);
    // The toolbar is placed beside the grid, as a child of the grid's parent, and not inside the
    // grid.
    EXPECT_EQ(tb->parentWidget(), g->parentWidget());
    auto *nav = tb->findChild<TDBNavigator *>();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->DataSource(), w->dsStudent);
    EXPECT_TRUE(nav->Flat());
    EXPECT_EQ(nav->width(), 200);
    EXPECT_TRUE(item(buildMenu(g).get(), "Навигатор")->isChecked());
    click("Навигатор");
    EXPECT_EQ(centre->TopToolbar(g), nullptr);
    EXPECT_TRUE(g->parentWidget()->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly).isEmpty());
    // A toolbar of the module itself is not the navigator.
    auto *own = new QToolBar(g->parentWidget());
    EXPECT_EQ(centre->TopToolbar(g), nullptr);
    EXPECT_FALSE(item(buildMenu(g).get(), "Навигатор")->isChecked());
    delete own;

    // The search panel: stored per grid; switching it off drops the search filter.
    click("Панель поиска");
    EXPECT_TRUE(g->SearchPanel().Enabled);
    // ReadBool is given the opposite default in each of the two checks, so a pass shows that the
    // value was really written to the grid's section.
    EXPECT_TRUE(programSettings().ReadBool(g->gridSectionName(), "Панель поиска", false));
    // The settings section is the class name of the grid's parent followed by the grid's object
    // name, which keeps grids with the same name in different modules apart.
    EXPECT_EQ(g->gridSectionName(), QString(g->parentWidget()->metaObject()->className()) + "DBGridStudents");
    g->SetSearchText(ds->fieldByName("F").asString());
    g->ApplySearchFilter();
    EXPECT_TRUE(g->SearchFilterActive());
    click("Панель поиска");
    EXPECT_FALSE(g->SearchPanel().Enabled);
    // Switching the panel off also drops an active search filter, so the dataset shows every
    // record again.
    EXPECT_FALSE(g->SearchFilterActive());
    EXPECT_FALSE(programSettings().ReadBool(g->gridSectionName(), "Панель поиска", true));
    closeModule(w);
}

TEST(GridCenter, TotalsFailureIsReportedAndTheCursorRestored) {
    QWidget host;
    // With no dataset the totals cannot be switched, which drives the command into its failure
    // path.
    TDBGridEh grid(&host);  // no dataset
    grid.Columns().Add("X");
    Answers answers(QMessageBox::Ok);
    auto menu = buildMenu(&grid);
    item(menu.get(), "Итоги")->trigger();
    EXPECT_EQ(answers.seen, QStringList({"Не удалось переключить режим суммирования"}));
    // After the failure the grid's own cursor is unset again, so no wait cursor is left on the
    // grid.
    EXPECT_FALSE(grid.testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(grid.SumList().Active);
}

TEST(GridCenter, RereadKeepsTheRecordAndDialogsOpenForTheGrid) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TpFIBDataSet *ds = w->fdsStudent;
    ds->setRecNo(7);
    const int id = ds->fieldByName("ID").asInteger();
    const QString original = ds->fieldByName("I").asString();
    // The row is changed through the database and not through the dataset, so only a reread can
    // show the new value.
    dmCommonData->pFIBDatabase1->execute("update STUDENT set I = 'Перечитан' where ID = :ID", {{"ID", id}});
    item(buildMenu(g).get(), "Перечитать данные")->trigger();
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), id);
    EXPECT_EQ(ds->fieldByName("I").asString(), "Перечитан");
    // The original name is written back and the dataset is reread in place, so later tests find
    // the demo data unchanged.
    dmCommonData->pFIBDatabase1->execute("update STUDENT set I = :I where ID = :ID", {{"ID", id}, {"I", original}});
    ds->reopenLocate();
    // "Редактировать в диалоге...": the record edit dialog of this grid.
    whileModal([&] { item(buildMenu(g).get(), "Редактировать в диалоге...")->trigger(); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TkwEditDialog *>(m);
                   ASSERT_TRUE(d);
                   EXPECT_EQ(d->fGrid(), g);
               });
    // "Настройки...": the grid options dialog of this grid.
    whileModal([&] { item(buildMenu(g).get(), "Настройки...")->trigger(); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<TdlgGridOptions *>(m);
                   ASSERT_TRUE(d);
                   EXPECT_EQ(d->Grid(), g);
               });
    // Double click: the edit dialog installed for the grids.
    whileModal([&] { g->OnDblClick(*g); }, [&](QWidget *m) { EXPECT_TRUE(qobject_cast<TkwEditDialog *>(m)); });
    closeModule(w);
}

// ---------------------------------------------------------------------------------------------
// Export

TEST(GridCenter, ExportDialogFilterNamesAndTheForcedExtension) {
    // The filter descriptions are written with the pipe-separated pairs of description and mask.
    // The Excel description contains a double blank.
    EXPECT_EQ(TkwDBGridEhCenter::ExportFilter(),
              "Текстовый файл (*.txt)|*.TXT|Данные, разделённые запятыми (*.csv)|*.CSV|HTML файл (*.htm)|*.HTM|"
              "Rich Text Format (*.rtf)|*.RTF|Книга Microsoft Excel  (*.xls)|*.XLS");
    struct Case {
        const char *typed;
        int filter;
        const char *written;
    };
    // The filter numbers count from 1: txt, csv, htm, rtf, xls. Whatever extension was typed is
    // replaced by the chosen filter's extension, a name without one gets it added, and a dot in a
    // folder name such as "a.b" is left alone.
    const Case cases[] = {{"/d/Данные.doc", 2, "/d/Данные.csv"}, {"/d/list", 1, "/d/list.txt"},
                          {"/d/a.b/list", 3, "/d/a.b/list.htm"}, {"/d/x.rtf", 5, "/d/x.xls"},
                          {"/d/Студенты.xls", 4, "/d/Студенты.rtf"}};
    for (const Case &c : cases)
        EXPECT_EQ(TkwDBGridEhCenter::ExportFileNameFor(QString::fromUtf8(c.typed), c.filter), QString::fromUtf8(c.written));

    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    // The default file name is the grid's tooltip with ".rtf". Without a tooltip it falls back to
    // "Данные.rtf".
    EXPECT_EQ(TkwDBGridEhCenter::ExportFileName(g), "Студенты.rtf");
    g->setToolTip(QString());
    EXPECT_EQ(TkwDBGridEhCenter::ExportFileName(g), "Данные.rtf");
    g->setToolTip("Студенты");
    const QString dir = tempDir();
    w->fdsStudent->setRecNo(3);
    // The question whether to open the finished file is answered No, so no viewer starts.
    Answers answers(QMessageBox::No);
    whileModal([&] { item(buildMenu(g).get(), "Экспорт...")->trigger(); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<QFileDialog *>(m);
                   ASSERT_TRUE(d);
                   EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
                   EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
                   // The dialog shows the filters with their blanks simplified.
                   QStringList simplified;
                   // The dialog simplifies the filter descriptions, so the double blank in the
                   // Excel description appears as a single one.
                   for (const QString &f : TkwDBGridEhCenter::ExportNameFilters())
                       simplified << f.simplified();
                   EXPECT_EQ(d->nameFilters(), simplified);
                   EXPECT_EQ(d->nameFilters().size(), 5);
                   EXPECT_EQ(d->selectedNameFilter(), "Rich Text Format (*.rtf)");
                   auto *name = d->findChild<QLineEdit *>("fileNameEdit");
                   ASSERT_TRUE(name);
                   EXPECT_EQ(name->text(), "Студенты.rtf");
                   d->setDirectory(dir);
                   // The CSV filter is chosen with a ".doc" name typed in. The file has to be
                   // written as Список.csv, and no .doc file may appear.
                   d->selectNameFilter("Данные, разделённые запятыми (*.csv)");
                   d->selectFile(dir + "/Список.doc");
                   QMetaObject::invokeMethod(d, "accept");
               });
    EXPECT_TRUE(QFile::exists(dir + "/Список.csv"));
    EXPECT_FALSE(QFile::exists(dir + "/Список.doc"));
    EXPECT_EQ(answers.seen, QStringList({"Экспорт успешно завершен. Открыть файл?"}));
    // The dataset was moved to its first record, and all records were written.
    EXPECT_EQ(w->fdsStudent->recNo(), 1);
    const TDBGridEhExportTable t(g, true);
    // The row count is the title lines plus one row per record plus the single totals footer.
    EXPECT_EQ(parseDelimited(readUtf8(dir + "/Список.csv"), ';').size(), t.TitleRowCount() + w->fdsStudent->recordCount() + 1);
    // The Excel filter: the blanks of its description do not matter.
    whileModal([&] { item(buildMenu(g).get(), "Экспорт...")->trigger(); },
               [&](QWidget *m) {
                   auto *d = qobject_cast<QFileDialog *>(m);
                   d->setDirectory(dir);
                   // The last filter, Excel, is picked by its position, so the outcome does not
                   // depend on how its blanks are written.
                   d->selectNameFilter(d->nameFilters().last());
                   d->selectFile(dir + "/Список.rtf");
                   QMetaObject::invokeMethod(d, "accept");
               });
    EXPECT_TRUE(QFile::exists(dir + "/Список.xls"));
    EXPECT_FALSE(QFile::exists(dir + "/Список.rtf"));
    closeModule(w);
}

TEST(GridExport, AllFiveFormatsReadBackMatchTheGrid) {
    // A missing LibreOffice fails the test rather than skipping it, so the three converted formats
    // are never left unchecked.
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_FAIL() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TpFIBDataSet *ds = w->fdsStudent;
    // Cyrillic, separators, quotes and a line break in the texts.
    ds->first();
    const int id = ds->fieldByName("ID").asInteger();
    const QString oldF = ds->fieldByName("F").asString();
    const QString oldAddress = ds->fieldByName("REG_ADRESS").asString();
    ds->edit();
    // A ';', which is the CSV separator, and quotes are put into the first record, along with a
    // line break in its address. This exercises the quoting of every format.
    ds->fieldByName("F").setAsString("Щукина; \"Ёлка\"");
    ds->fieldByName("REG_ADRESS").setAsString("г. Ярославль,\nул. Чкалова, 3");
    ds->post();
    // The expected table is taken after the post, so it already contains the edited texts.
    const QList<QStringList> want = expectedTable(g);
    ASSERT_EQ(want.at(0).size(), 11);  // visible columns
    EXPECT_EQ(want.at(0).at(1), "ФИО");
    EXPECT_EQ(want.at(1).at(1), "Фамилия");
    EXPECT_EQ(want.at(0).at(0), "Код");
    EXPECT_EQ(want.at(3).at(1), "Щукина; \"Ёлка\"");
    const QString dir = tempDir();

    // Text and CSV: parsed as they are.
    TkwDBGridEhCenter::ExportGrid(g, dir + "/grid.txt", 1);
    TkwDBGridEhCenter::ExportGrid(g, dir + "/grid.csv", 2);
    // The text file is read raw here, because readUtf8 would strip the byte order mark that the
    // next line checks for.
    const QByteArray rawTxt = [&] {
        QFile f(dir + "/grid.txt");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(rawTxt.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> txt;
    // Records are separated by CRLF and cells by tabs. Empty lines, such as the one after the last
    // record, are skipped.
    for (const QString &line : readUtf8(dir + "/grid.txt").split("\r\n"))
        if (!line.isEmpty())
            txt << line.split('\t');
    // The text export puts a blank where a line break was inside a cell, so its expected table has
    // the line breaks replaced.
    QList<QStringList> wantOneLine = want;
    for (QStringList &r : wantOneLine)
        for (QString &c : r)
            c.replace('\n', ' ');
    expectSameTable(txt, wantOneLine, "text");
    expectSameTable(parseDelimited(readUtf8(dir + "/grid.csv"), ';'), want, "csv");

    // HTML and RTF: LibreOffice Calc reads the table and writes it as CSV.
    TkwDBGridEhCenter::ExportGrid(g, dir + "/grid.htm", 3);
    TkwDBGridEhCenter::ExportGrid(g, dir + "/grid.rtf", 4);
    // Every CSV that LibreOffice writes from these filter options is parsed below with ';'.
    const QString csvFilter = "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true";
    const QString html = soffice(dir + "/grid.htm", csvFilter, {"--infilter=HTML (StarCalc)"});
    // The HTML result is read before the RTF conversion, because both convert to the same
    // lo/grid.csv and the RTF one replaces it.
    expectSameTable(parseDelimited(readUtf8(html), ';'), want, "html");
    const QString rtfCsv = soffice(dir + "/grid.rtf", csvFilter, {"--infilter=Rich Text Format (StarCalc)"});
    // Calc's RTF import joins the lines of a cell with a blank.
    expectSameTable(parseDelimited(readUtf8(rtfCsv), ';'), wantOneLine, "rtf");
    // RTF in LibreOffice Writer: every cell framed on all sides, the titles shaded, numbers to
    // the right and texts to the left in every record.
    {
        const TDBGridEhExportTable t(g, true);
        const QList<QList<WriterCell>> doc = readFodtTable(soffice(dir + "/grid.rtf", "fodt"));
        // Writer's table must have exactly one row per title line, record and footer, so that the
        // record index computed below lines up.
        ASSERT_EQ(doc.size(), t.TitleRowCount() + t.RowCount() + t.FooterRowCount());
        int rights = 0;
        for (int r = 0; r < doc.size(); ++r)
            for (const WriterCell &c : doc.at(r)) {
                SCOPED_TRACE(QStringLiteral("rtf row %1 column %2").arg(r).arg(c.col).toStdString());
                EXPECT_TRUE(c.framed);
                const int record = r - t.TitleRowCount();
                if (record < 0) {
                    EXPECT_EQ(c.background.toLower(), "#d4d0c8");
                    EXPECT_EQ(c.align, "center");
                } else if (record < t.RowCount()) {
                    EXPECT_TRUE(c.background.isEmpty() || c.background == u"transparent") << c.background.toStdString();
                    // A right-aligned column in the grid ends up as end-aligned paragraphs in
                    // every record. Every other column is start-aligned.
                    EXPECT_EQ(c.align, t.RightAligned(c.col) ? "end" : "start");
                    rights += t.RightAligned(c.col);
                }
            }
        // There are at least as many right-aligned cells as records, so the check above cannot
        // pass on a table that has no right-aligned column.
        EXPECT_GE(rights, t.RowCount());
    }

    // Excel: LibreOffice opens it as a spreadsheet; numbers are numbers, dates are dates.
    TkwDBGridEhCenter::ExportGrid(g, dir + "/grid.xls", 5);
    const QString fods = soffice(dir + "/grid.xls", "fods");
    const QList<QList<OdsCell>> sheet = readFods(fods);
    const TDBGridEhExportTable t(g, true);
    // The "+ 1" is the footer row read below.
    ASSERT_GE(sheet.size(), t.TitleRowCount() + t.RowCount() + 1);
    // Titles: the group "ФИО" spans two columns; single-level titles span both title lines.
    EXPECT_EQ(sheet.at(0).at(1).text, "ФИО");
    EXPECT_EQ(sheet.at(0).at(1).colSpan, 2);
    EXPECT_EQ(sheet.at(0).at(0).text, "Код");
    // "Код" has a single-level title, so it spans every title line. That is why the cell under it
    // in row 1 is a covered cell.
    EXPECT_EQ(sheet.at(0).at(0).rowSpan, t.TitleRowCount());
    EXPECT_EQ(sheet.at(1).at(2).text, "Имя");
    int numbers = 0, dates = 0;
    for (int r = 0; r < t.RowCount(); ++r) {
        const QList<OdsCell> &row = sheet.at(t.TitleRowCount() + r);
        for (int c = 0; c < t.ColumnCount(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            const QVariant v = t.CellValue(r, c);
            const OdsCell &cell = row.value(c);
            switch (t.ColumnKind(c)) {
            case TDBGridEhExportTable::TCellKind::Number:
                // Empty numbers and dates are skipped, because an empty cell has no value type to
                // compare.
                if (v.isNull())
                    break;
                EXPECT_EQ(cell.type, "float");
                EXPECT_DOUBLE_EQ(cell.value.toDouble(), v.toDouble());
                ++numbers;
                break;
            case TDBGridEhExportTable::TCellKind::Date:
                if (v.isNull())
                    break;
                EXPECT_EQ(cell.type, "date");
                // Only the date part of the stored value is compared, while the shown text has to
                // match the grid's own formatting of that date.
                EXPECT_EQ(cell.value.left(10), v.toDate().toString(Qt::ISODate));
                EXPECT_EQ(cell.text, t.CellText(r, c));
                ++dates;
                break;
            case TDBGridEhExportTable::TCellKind::DateTime:
                if (v.isNull())
                    break;
                EXPECT_EQ(cell.type, "date");
                EXPECT_EQ(cell.value.left(10), v.toDateTime().date().toString(Qt::ISODate));
                break;
            default:
                EXPECT_EQ(norm(cell.text), norm(t.CellText(r, c)));
            }
        }
    }
    // More numbers than records means that more than one column is written as real numbers and not
    // as text.
    EXPECT_GT(numbers, t.RowCount());
    EXPECT_GT(dates, 0);
    // Footers: the count and the sum are numbers.
    const QList<OdsCell> &foot = sheet.at(t.TitleRowCount() + t.RowCount());
    EXPECT_EQ(foot.at(0).type, "float");
    EXPECT_EQ(foot.at(0).value.toInt(), t.RowCount());

    // The first record's original texts are written back, and the ID check shows that the edit
    // went to the same record.
    ds->first();
    ds->edit();
    ds->fieldByName("F").setAsString(oldF);
    ds->fieldByName("REG_ADRESS").setAsString(oldAddress);
    ds->post();
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), id);
    closeModule(w);
}

TEST(GridExport, ExcelSpillsOverSheetsPastTheRowLimit) {
    // A grid of a generated select longer than one sheet.
    QWidget host;
    TpFIBDataSet ds;
    ds.setDatabase(dmCommonData->pFIBDatabase1);
    // d yields 0 to 9. Crossing five copies of it, with f below 7, gives 7 × 10⁴ = 70000 rows,
    // numbered N = 1 to 70000. G is (N−1) mod 100 and P is (N−1) / 1000.
    ds.setSelectSQL("with recursive d (x) as (select 0 from rdb$database union all select x + 1 from d where x < 9) "
                    "select a.x + 10 * b.x + 100 * c.x + 1000 * e.x + 10000 * f.x + 1 as N, "
                    "'Строка ' || (a.x + 10 * b.x + 100 * c.x + 1000 * e.x + 10000 * f.x + 1) as T, "
                    // Texts that repeat all along, and texts that first come late in the grid and
                    // then repeat (the workbook shares repeated texts only up to a budget).
                    "'Группа ' || (a.x + 10 * b.x) as G, "
                    "'Поток ' || (e.x + 10 * f.x) as P "
                    "from d a, d b, d c, d e, d f where f.x < 7 order by 1");
    ds.open();
    TDataSource src(&ds, nullptr);
    TDBGridEh grid(&host);
    grid.SetDataSource(&src);
    // The four columns are made from scratch with their own captions, so the expected header row
    // is known exactly.
    grid.Columns().Clear();
    grid.Columns().Add("N")->Title().Caption = "Номер";
    grid.Columns().Add("T")->Title().Caption = "Текст";
    grid.Columns().Add("G")->Title().Caption = "Группа";
    grid.Columns().Add("P")->Title().Caption = "Поток";
    const QString file = tempDir() + "/long.xls";
    SaveDBGridEhToExportFile<TDBGridEhExportAsXLS>(&grid, file, true);
    EXPECT_EQ(ds.recordCount(), 70000);
    // The returned name is not used; only its folder is, because each sheet is written to its own
    // file next to it.
    const QString csv = soffice(file, "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1");
    // Every sheet written as its own CSV file ("long-<sheet>.csv").
    QDir lo(QFileInfo(csv).absolutePath());
    const QStringList parts = lo.entryList({"long*.csv"}, QDir::Files, QDir::Name);
    // The files are sorted by name, so the first sheet's file comes first.
    ASSERT_EQ(parts.size(), 2) << parts.join(",").toStdString();
    const QList<QStringList> first = parseDelimited(readUtf8(lo.filePath(parts.at(0))), ';');
    const QList<QStringList> second = parseDelimited(readUtf8(lo.filePath(parts.at(1))), ';');
    // The first sheet holds 65536 rows: the title row plus records 1 to 65535. The second
    // therefore starts at N = 65536, where N−1 = 65535 gives "Группа 35" and "Поток 65". Its last
    // row, N = 70000, gives 69999 mod 100 = 99 and 69999 / 1000 = 69.
    EXPECT_EQ(first.size(), 65536);
    EXPECT_EQ(first.at(0), QStringList({"Номер", "Текст", "Группа", "Поток"}));
    EXPECT_EQ(first.at(1), QStringList({"1", "Строка 1", "Группа 0", "Поток 0"}));
    EXPECT_EQ(second.at(0), QStringList({"Номер", "Текст", "Группа", "Поток"}));
    EXPECT_EQ(second.at(1), QStringList({"65536", "Строка 65536", "Группа 35", "Поток 65"}));
    EXPECT_EQ(second.last(), QStringList({"70000", "Строка 70000", "Группа 99", "Поток 69"}));
    // 65535 + 4465 = 70000. No record is lost or written twice across the sheet boundary, and each
    // sheet repeats the title row.
    EXPECT_EQ(first.size() - 1 + second.size() - 1, 70000);
    // Every row read back as written, on both sheets.
    for (const QList<QStringList> *part : {&first, &second})
        for (int r = 1; r < part->size(); ++r) {
            const QStringList &row = part->at(r);
            ASSERT_EQ(row.size(), 4) << r;
            // Every row is checked against the select's formulas using its own number, n = N−1.
            const int n = row.at(0).toInt() - 1;
            ASSERT_EQ(row.at(1), QStringLiteral("Строка %1").arg(n + 1)) << r;
            ASSERT_EQ(row.at(2), QStringLiteral("Группа %1").arg(n % 100)) << r;
            ASSERT_EQ(row.at(3), QStringLiteral("Поток %1").arg(n / 1000)) << r;
        }
}

// ---------------------------------------------------------------------------------------------
// Print preview

TEST(GridPrint, PagesWithTitlesRowsFootersAndPageNumbers) {
    TfrmKwTest *w = openModule();
    TDBGridEh *g = w->DBGridStudents;
    TPrintDBGridEh *print = PrintDBGridEh1();
    print->SetDBGridEh(g);
    // The grid is wider than a portrait page: landscape.
    EXPECT_TRUE(print->WideGrid());
    const QString pdf = tempDir() + "/grid.pdf";
    QPrinter printer(QPrinter::HighResolution);
    print->PreparePrinter(printer);
    // PreparePrinter turns the page to landscape because the grid is wide.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const int pages = print->Render(&printer);
    EXPECT_GE(pages, 1);
    // pdftotext -layout keeps the page layout, and the extracted text is then searched for the
    // title, the column titles, the first and last records and the footer.
    run("pdftotext", {"-layout", pdf, pdf + ".txt"});
    const QString text = readUtf8(pdf + ".txt");
    EXPECT_TRUE(text.contains("Студенты"));
    EXPECT_TRUE(text.contains("ФИО"));
    EXPECT_TRUE(text.contains("Фамилия"));
    const TDBGridEhExportTable t(g, true);
    EXPECT_TRUE(text.contains(t.CellText(0, 1)));
    EXPECT_TRUE(text.contains(t.CellText(t.RowCount() - 1, 1)));
    EXPECT_TRUE(text.contains(t.FooterText(0, 0)));
    // The last page number equals the page count, so "Страница N из N" shows that the numbering
    // ran to the end.
    EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished();
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)).match(infoText).hasMatch()) << infoText.toStdString();
    // 842 × 595 points is A4 in landscape, so the orientation reached the PDF as well.
    EXPECT_TRUE(infoText.contains("842 x 595")) << infoText.toStdString();

    // A narrow grid stays portrait; many rows take several numbered pages, the titles on each.
    for (TColumnEh *c : g->Columns().toList())
        c->SetVisible(c == col(w, "ID") || c == col(w, "F"));
    EXPECT_FALSE(print->WideGrid());
    QPrinter small(QPrinter::HighResolution);
    print->PreparePrinter(small);
    EXPECT_EQ(small.pageLayout().orientation(), QPageLayout::Portrait);
    // A 100 × 80 mm page is small enough that the records spread over several pages.
    small.setPageSize(QPageSize(QSizeF(100, 80), QPageSize::Millimeter));
    small.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf2 = tempDir() + "/small.pdf";
    small.setOutputFileName(pdf2);
    const int n = print->Render(&small);
    EXPECT_EQ(n, print->PageCount(&small));
    EXPECT_GT(n, 1);
    run("pdftotext", {"-layout", pdf2, pdf2 + ".txt"});
    // pdftotext puts a form feed between pages, so splitting on it gives the text of each page.
    const QStringList pageTexts = readUtf8(pdf2 + ".txt").split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), n);
    for (int p = 0; p < n; ++p) {
        // Every page repeats the column titles and carries its own number out of the total.
        EXPECT_TRUE(pageTexts.at(p).contains("Фамилия")) << p;
        EXPECT_TRUE(pageTexts.at(p).contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(n))) << p;
    }
    // The totals footer comes once, on the last page.
    EXPECT_TRUE(pageTexts.at(n - 1).contains(t.FooterText(0, 0)));

    // The preview window: a page preview of the grid with printing and page setup.
    for (TColumnEh *c : g->Columns().toList())
        c->SetVisible(c != col(w, "O"));
    bool shown = false;
    print->OnPreview = [&](QPrintPreviewDialog *d) {
        // The zero-delay timer runs once the preview's modal loop is running. It checks the dialog
        // and closes it, which ends the trigger call below.
        QTimer::singleShot(0, [&, d] {
            shown = true;
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->windowTitle().contains("Студенты"));
            const QString dir = screenshotDir();
            if (!dir.isEmpty())
                d->grab().save(dir + "/print-preview.png");
            d->close();
        });
    };
    item(buildMenu(g).get(), "Просмотр...")->trigger();
    // The callback is cleared because it captures `shown` by reference, and that variable is gone
    // once this test returns.
    print->OnPreview = nullptr;
    EXPECT_TRUE(shown);
    closeModule(w);
}
