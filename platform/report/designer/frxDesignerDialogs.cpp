/*
 * Builds the designer's modal dialogs on Qt widgets, plus a helper that evaluates an expression
 * against the report's variables alone. Each dialog is filled from its constructor arguments and
 * read back after exec through const getters. The dataset dialog is the only one that changes the
 * report: in accept it calls addDataSet or changeDataSet on the document. It can also run its SQL
 * on the report's default connection and hand the field list it got to the document's cache. The
 * page-setup dialog keeps its paper combo box and its width and height spin boxes in step with
 * each other.
 */
#include "frxDesignerDialogs.h"

#include "frxDesignerDataTree.h"
#include "frxdata.h"
#include "frxscript.h"
#include "messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds a throwaway report that holds only the caller's variables, one page, one title band and a
// memo whose text is the expression in square brackets. It prepares that report and reads what the
// memo printed. No datasets are copied, so an expression that needs a field fails and gives false.
// A blank expression, a failed prepare and any std::exception also give false, and value is left
// untouched in all those cases.
bool frxTryEvaluate(TfrxReport *report, const QString &expression, QVariant &value) {
    if (expression.trimmed().isEmpty())
        return false;
    TfrxReport tmp;
    tmp.showDialogs = false;
    tmp.setVariables(report->variables());
    auto page = new TfrxReportPage(&tmp);
    auto band = new TfrxReportTitle(page);
    band->setHeight(20);
    auto memo = new TfrxMemoView(band);
    memo->setName(QStringLiteral("Probe"));
    memo->setWidth(100);
    memo->setHeight(20);
    // With the expression <Grp> the memo text becomes [<Grp>], so the report's own bracket syntax
    // does the evaluation.
    memo->setText(QStringLiteral("[") + expression + QStringLiteral("]"));
    try {
        if (!tmp.prepareReport())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    // printedValue is what the memo received during prepareReport. tmp and its objects are
    // destroyed on return, so the value is read out here.
    value = memo->printedValue;
    return true;
}

// ---- dataset ------------------------------------------------------------------------------------------

TfrxDataSetDialog::TfrxDataSetDialog(TfrxDesignerDocument *doc, const QString &name, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_original(name) {
    setObjectName(QStringLiteral("TfrxDataSetDialog"));
    setWindowTitle(name.isEmpty() ? QStringLiteral("Новый набор данных") : QStringLiteral("Набор данных %1").arg(name));
    resize(860, 640);
    auto l = new QVBoxLayout(this);
    auto form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Имя набора данных:"), m_name);
    l->addLayout(form);
    auto split = new QSplitter(Qt::Vertical, this);
    auto top = new QWidget(split);
    auto tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel(QStringLiteral("Запрос SQL (параметры — :ИМЯ):"), top));
    m_sql = new QPlainTextEdit(top);
    m_sql->setObjectName(QStringLiteral("edSQL"));
    // The style hint lets Qt pick another monospace font when the named family is not installed.
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    m_sql->setFont(mono);
    tl->addWidget(m_sql, 1);
    tl->addWidget(new QLabel(QStringLiteral("Параметры: выражение задает значение при построении отчета (переменная, поле главного набора, "
                                            "число или текст в кавычках); значение для проверки — то, с которым запрос проверяется сейчас "
                                            "(пусто — NULL)"),
                             top));
    // The hint label was just added and is the layout's last item. Its word wrap is switched on
    // through the layout because no pointer to it was kept.
    tl->itemAt(tl->count() - 1)->widget()->setProperty("wordWrap", true);
    // Column 0 is the parameter name, which syncParams makes read-only. Column 1 is the expression
    // used when the report runs. Column 2 is the value used only by test(), where an empty cell is
    // sent as NULL.
    m_params = new QTableWidget(0, 3, top);
    m_params->setObjectName(QStringLiteral("tblParams"));
    m_params->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Выражение"), QStringLiteral("Значение для проверки")});
    m_params->horizontalHeader()->setStretchLastSection(true);
    m_params->setColumnWidth(1, 260);
    tl->addWidget(m_params, 1);
    auto buttons = new QHBoxLayout;
    auto btnParams = new QPushButton(QStringLiteral("Обновить параметры"), top);
    btnParams->setObjectName(QStringLiteral("btnParams"));
    auto btnTest = new QPushButton(QStringLiteral("Проверить запрос"), top);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    buttons->addWidget(btnParams);
    buttons->addWidget(btnTest);
    buttons->addStretch();
    tl->addLayout(buttons);
    auto bottom = new QWidget(split);
    auto bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    m_status = new QLabel(bottom);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->setText(QStringLiteral("Запрос еще не проверялся"));
    bl->addWidget(m_status);
    m_result = new QTableWidget(bottom);
    m_result->setObjectName(QStringLiteral("tblResult"));
    // Query results are shown for inspection only, so their cells cannot be edited.
    m_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bl->addWidget(m_result, 1);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    l->addWidget(split, 1);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TfrxDataSetDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TfrxDataSetDialog::reject);
    connect(btnParams, &QPushButton::clicked, this, &TfrxDataSetDialog::syncParams);
    connect(btnTest, &QPushButton::clicked, this, [this] { test(); });

    // For an existing name, the current SQL and parameter expressions are loaded with empty test
    // values. syncParams then orders the rows by the SQL and tries to evaluate each expression
    // into a test value. A name that does not resolve to a TfrxFIBQuery leaves every field empty.
    if (!name.isEmpty()) {
        if (auto q = qobject_cast<TfrxFIBQuery *>(doc->find(name))) {
            m_name->setText(q->name());
            m_sql->setPlainText(q->sql());
            for (TfrxParamItem *p : q->params()) {
                const int r = m_params->rowCount();
                m_params->insertRow(r);
                m_params->setItem(r, 0, new QTableWidgetItem(p->name()));
                m_params->setItem(r, 1, new QTableWidgetItem(p->expression()));
                m_params->setItem(r, 2, new QTableWidgetItem());
            }
            syncParams();
        }
    } else {
        // For a new dataset the name field proposes the first QueryN that no component uses: with
        // Query1 and Query2 present it proposes Query3.
        for (int i = 1;; ++i) {
            const QString n = QStringLiteral("Query%1").arg(i);
            if (!doc->find(n)) {
                m_name->setText(n);
                break;
            }
        }
    }
}

QString TfrxDataSetDialog::dataSetName() const { return m_name->text().trimmed(); }
QString TfrxDataSetDialog::sql() const { return m_sql->toPlainText(); }
QString TfrxDataSetDialog::status() const { return m_status->text(); }

// Rows whose name is empty after trimming are left out. The expression is trimmed, and a missing
// cell gives an empty expression, which accept() refuses.
QList<TfrxDesignerDocument::ParamDef> TfrxDataSetDialog::params() const {
    QList<TfrxDesignerDocument::ParamDef> out;
    for (int r = 0; r < m_params->rowCount(); ++r) {
        const QString name = m_params->item(r, 0) ? m_params->item(r, 0)->text().trimmed() : QString();
        if (!name.isEmpty())
            out.append({name, m_params->item(r, 1) ? m_params->item(r, 1)->text().trimmed() : QString()});
    }
    return out;
}

// Rebuilds the table in the order in which sqlParams finds the :NAME parameters. Each row's
// expression and test value are carried over by name, ignoring case, and rows for parameters no
// longer in the SQL are dropped. Example: a row ID with expression <Grp> survives when the SQL
// changes :ID to :id, and the row is then shown as id.
void TfrxDataSetDialog::syncParams() {
    const QStringList names = TfrxDesignerDocument::sqlParams(m_sql->toPlainText());
    QHash<QString, QPair<QString, QString>> old;
    for (int r = 0; r < m_params->rowCount(); ++r)
        if (m_params->item(r, 0))
            old.insert(m_params->item(r, 0)->text().toUpper(),
                       {m_params->item(r, 1) ? m_params->item(r, 1)->text() : QString(), m_params->item(r, 2) ? m_params->item(r, 2)->text() : QString()});
    // Clearing deletes the old items, which is why their texts were copied into old first.
    m_params->setRowCount(0);
    for (const QString &n : names) {
        const int r = m_params->rowCount();
        m_params->insertRow(r);
        auto nameItem = new QTableWidgetItem(n);
        // Names always come from the SQL text, so editing them in the table would be undone by the
        // next sync.
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_params->setItem(r, 0, nameItem);
        const auto prev = old.value(n.toUpper());
        m_params->setItem(r, 1, new QTableWidgetItem(prev.first));
        QString testValue = prev.second;
        // Only an empty test value is filled in. The expression is evaluated with the report's
        // variables, and a valid non-null result is shown as text. Otherwise the cell stays empty
        // and the test sends NULL.
        if (testValue.isEmpty()) {
            QVariant v;
            if (frxTryEvaluate(m_doc->report(), prev.first, v) && v.isValid() && !v.isNull())
                testValue = frxValueToText(v);
        }
        m_params->setItem(r, 2, new QTableWidgetItem(testValue));
    }
}

// Runs syncParams first so the parameters sent match the current SQL text. It then empties the
// result grid so that a failed run shows no rows from an earlier one.
bool TfrxDataSetDialog::test() {
    syncParams();
    m_result->clear();
    m_result->setRowCount(0);
    m_result->setColumnCount(0);
    TfrxDatabaseConnection *conn = m_doc->report()->defaultConnection();
    if (!conn) {
        m_status->setText(QStringLiteral("Отчет не связан с базой данных: запрос проверить нельзя"));
        return false;
    }
    if (sql().trimmed().isEmpty()) {
        m_status->setText(QStringLiteral("Не задан текст запроса"));
        return false;
    }
    // Values are keyed by the parameter name as shown in the table. An empty test value becomes a
    // null QVariant, which the label above describes as NULL.
    QVariantMap values;
    for (int r = 0; r < m_params->rowCount(); ++r) {
        const QString name = m_params->item(r, 0)->text();
        const QString v = m_params->item(r, 2) ? m_params->item(r, 2)->text() : QString();
        values.insert(name, v.isEmpty() ? QVariant() : QVariant(v));
    }
    try {
        std::unique_ptr<TfrxDataSource> rows = conn->checkQuery(sql(), values);
        if (!rows->isOpen())
            rows->open();
        m_fields = rows->fieldNames();
        m_result->setColumnCount(int(m_fields.size()));
        m_result->setHorizontalHeaderLabels(m_fields);
        // At most 100 rows are copied into the grid, but the status still reports the full row
        // count. For example, 250 rows gives a count of 250 plus a note that the first 100 are
        // shown.
        const int shown = qMin(rows->rowCount(), 100);
        m_result->setRowCount(shown);
        for (int r = 0; r < shown; ++r)
            for (int c = 0; c < m_fields.size(); ++c)
                m_result->setItem(r, c, new QTableWidgetItem(frxValueToText(rows->value(r, c))));
        m_result->resizeColumnsToContents();
        m_status->setText(QStringLiteral("Запрос выполнен: полей %1, строк %2%3")
                              .arg(m_fields.size())
                              .arg(rows->rowCount())
                              .arg(rows->rowCount() > shown ? QStringLiteral(" (показаны первые %1)").arg(shown) : QString()));
        // accept() uses m_tested and m_fields to decide whether to hand this field list to the
        // document's cache.
        m_tested = true;
        return true;
    } catch (const std::exception &e) {
        // Clearing the fields makes accept() drop the cached list rather than keep one from an
        // earlier run.
        m_fields.clear();
        m_status->setText(QStringLiteral("Ошибка: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The dialog closes only when every step succeeds. The parameters are resynchronised, each one
// needs an expression, and the document must accept the name and SQL. Any failure shows a warning
// and leaves the dialog open with the user's input intact.
void TfrxDataSetDialog::accept() {
    syncParams();
    for (const auto &p : params())
        if (p.expression.isEmpty()) {
            MessageDlgCaption(windowTitle(), QStringLiteral("Параметру %1 не задано выражение").arg(p.name),
                              TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
            return;
        }
    // An empty m_original means the dialog was opened for a new dataset. Otherwise the dataset is
    // found by its old name so that it can be renamed. Each call becomes one undo step in the
    // document.
    try {
        if (m_original.isEmpty())
            m_doc->addDataSet(dataSetName(), sql(), params());
        else
            m_doc->changeDataSet(m_original, dataSetName(), sql(), params());
    } catch (const EfrxError &e) {
        MessageDlgCaption(windowTitle(), e.message(), TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    // After a successful test the fields found are cached under the dataset's name, so field lists
    // need no further query. Otherwise the cached list is dropped and fetched again when next
    // asked for.
    if (m_tested && !m_fields.isEmpty())
        m_doc->setFields(dataSetName(), m_fields);
    else
        m_doc->forgetFields(dataSetName());
    QDialog::accept();
}

// ---- variable -----------------------------------------------------------------------------------------

TfrxVariableDialog::TfrxVariableDialog(const QString &name, const QString &value, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxVariableDialog"));
    setWindowTitle(name.isEmpty() ? QStringLiteral("Новая переменная") : QStringLiteral("Переменная %1").arg(name));
    auto l = new QFormLayout(this);
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("edName"));
    m_value = new QLineEdit(value, this);
    m_value->setObjectName(QStringLiteral("edValue"));
    m_value->setMinimumWidth(320);
    l->addRow(QStringLiteral("Имя:"), m_name);
    l->addRow(QStringLiteral("Значение по умолчанию:"), m_value);
    auto hint = new QLabel(QStringLiteral("Значение — выражение: текст в одинарных кавычках ('ИС-21'), число, дата, функция."), this);
    hint->setWordWrap(true);
    l->addRow(hint);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Both getters trim their text. The value is kept as expression text and is not evaluated here.
QString TfrxVariableDialog::variableName() const { return m_name->text().trimmed(); }
QString TfrxVariableDialog::value() const { return m_value->text().trimmed(); }

// ---- text ---------------------------------------------------------------------------------------------

TfrxTextDialog::TfrxTextDialog(TfrxDesignerDocument *doc, const QString &caption, const QString &text, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxTextDialog"));
    setWindowTitle(caption);
    resize(820, 520);
    auto l = new QVBoxLayout(this);
    auto hint = new QLabel(QStringLiteral("Выражения пишутся в квадратных скобках: [Groups.\"NAME\"], [<Переменная>], [Date]. "
                                          "Перетащите поле, переменную или функцию из списка справа или дважды щелкните по ней."),
                           this);
    hint->setWordWrap(true);
    l->addWidget(hint);
    auto split = new QSplitter(this);
    m_edit = new QPlainTextEdit(split);
    m_edit->setObjectName(QStringLiteral("edText"));
    m_edit->setPlainText(text);
    // The tree lists what the document offers for expressions: fields, variables and functions.
    m_tree = new TfrxDesignerDataTree(doc, split);
    split->addWidget(m_edit);
    split->addWidget(m_tree);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    l->addWidget(split, 1);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The tree requests an insert with ready-made text. The text goes in at the editor's cursor,
    // and focus returns to the editor so typing can continue.
    connect(m_tree, &TfrxDesignerDataTree::insertRequested, this, [this](const QString &t) {
        m_edit->insertPlainText(t);
        m_edit->setFocus();
    });
    m_edit->setFocus();
}

QString TfrxTextDialog::text() const { return m_edit->toPlainText(); }

// ---- page setup ---------------------------------------------------------------------------------------

namespace {
// Sizes are in millimetres, width before height.
struct Paper {
    QString name;
    double w, h;
};
// Built once, on first use. Its order is the combo box order, and the combo's extra last entry, at
// index papers().size(), is the custom-size entry.
const QList<Paper> &papers() {
    static const QList<Paper> list = {{QStringLiteral("A4, 210 × 297 мм"), 210, 297}, {QStringLiteral("A5, 148 × 210 мм"), 148, 210},
                                      {QStringLiteral("A3, 297 × 420 мм"), 297, 420}, {QStringLiteral("B5, 176 × 250 мм"), 176, 250},
                                      {QStringLiteral("Letter, 216 × 279 мм"), 215.9, 279.4}};
    return list;
}
}   // namespace

TfrxPageSetupDialog::TfrxPageSetupDialog(TfrxReportPage *page, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxPageSetupDialog"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    auto l = new QVBoxLayout(this);
    auto paperBox = new QGroupBox(QStringLiteral("Бумага"), this);
    auto pf = new QFormLayout(paperBox);
    m_paper = new QComboBox(paperBox);
    m_paper->setObjectName(QStringLiteral("cbPaper"));
    for (const Paper &p : papers())
        m_paper->addItem(p.name);
    m_paper->addItem(QStringLiteral("Другой размер"));
    m_width = new QDoubleSpinBox(paperBox);
    m_height = new QDoubleSpinBox(paperBox);
    for (QDoubleSpinBox *s : {m_width, m_height}) {
        // The range is 10 to 2000 mm, so setValue clamps page sizes outside it. One decimal place
        // fits the 0.05 mm tolerance used by matchPaper.
        s->setRange(10, 2000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" мм"));
    }
    m_width->setObjectName(QStringLiteral("edWidth"));
    m_height->setObjectName(QStringLiteral("edHeight"));
    pf->addRow(QStringLiteral("Размер:"), m_paper);
    pf->addRow(QStringLiteral("Ширина:"), m_width);
    pf->addRow(QStringLiteral("Высота:"), m_height);
    m_portrait = new QRadioButton(QStringLiteral("Книжная"), paperBox);
    m_portrait->setObjectName(QStringLiteral("rbPortrait"));
    m_landscape = new QRadioButton(QStringLiteral("Альбомная"), paperBox);
    m_landscape->setObjectName(QStringLiteral("rbLandscape"));
    auto ol = new QHBoxLayout;
    ol->addWidget(m_portrait);
    ol->addWidget(m_landscape);
    pf->addRow(QStringLiteral("Ориентация:"), ol);
    l->addWidget(paperBox);
    auto marginBox = new QGroupBox(QStringLiteral("Поля"), this);
    auto mf = new QFormLayout(marginBox);
    const QStringList sides = {QStringLiteral("Левое:"), QStringLiteral("Верхнее:"), QStringLiteral("Правое:"), QStringLiteral("Нижнее:")};
    // Margins are read in left, top, right, bottom order, the same order that margin(side) uses.
    const double values[4] = {page->leftMargin(), page->topMargin(), page->rightMargin(), page->bottomMargin()};
    const char *names[4] = {"edLeft", "edTop", "edRight", "edBottom"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(marginBox);
        m_margins[i]->setRange(0, 500);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setSuffix(QStringLiteral(" мм"));
        m_margins[i]->setValue(values[i]);
        m_margins[i]->setObjectName(QString::fromLatin1(names[i]));
        mf->addRow(sides[i], m_margins[i]);
    }
    l->addWidget(marginBox);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // These values are set before the signal connections below exist, so setting them triggers no
    // matching. matchPaper is then run once by hand.
    m_width->setValue(page->paperWidth());
    m_height->setValue(page->paperHeight());
    (page->orientation() == TfrxReportPage::poLandscape ? m_landscape : m_portrait)->setChecked(true);
    // Selects the last paper whose width and height both lie within 0.05 mm of the spin boxes, or
    // the custom entry when none does. For example, 210 × 297 selects A4, while 210 × 298 selects
    // the custom entry.
    auto matchPaper = [this] {
        int idx = int(papers().size());
        for (int i = 0; i < papers().size(); ++i)
            if (std::abs(papers()[i].w - m_width->value()) < 0.05 && std::abs(papers()[i].h - m_height->value()) < 0.05)
                idx = i;
        // The combo box's signals are blocked so that changing its index does not run the handler
        // below, which would overwrite the sizes just typed.
        QSignalBlocker b(m_paper);
        m_paper->setCurrentIndex(idx);
    };
    matchPaper();
    // Choosing a listed paper copies its size into the spin boxes with their signals blocked, so
    // matchPaper does not run again. Choosing the custom entry keeps the current numbers.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i >= papers().size())
            return;
        QSignalBlocker b1(m_width), b2(m_height);
        m_width->setValue(papers()[i].w);
        m_height->setValue(papers()[i].h);
    });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, matchPaper);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, matchPaper);
}

double TfrxPageSetupDialog::paperWidth() const { return m_width->value(); }
double TfrxPageSetupDialog::paperHeight() const { return m_height->value(); }
TfrxReportPage::Orientation TfrxPageSetupDialog::orientation() const {
    return m_landscape->isChecked() ? TfrxReportPage::poLandscape : TfrxReportPage::poPortrait;
}
// side is clamped to 0..3, so margin(-1) reads the left margin and margin(9) the bottom one.
double TfrxPageSetupDialog::margin(int side) const { return m_margins[qBound(0, side, 3)]->value(); }

// ---- data band ----------------------------------------------------------------------------------------

TfrxDataBandDialog::TfrxDataBandDialog(TfrxDesignerDocument *doc, const QString &dataSet, int rowCount, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxDataBandDialog"));
    setWindowTitle(QStringLiteral("Набор данных бэнда"));
    auto l = new QFormLayout(this);
    m_dataSet = new QComboBox(this);
    m_dataSet->setObjectName(QStringLiteral("cbDataSet"));
    // The first entry carries an empty string as data, so dataSet() returns empty when no dataset
    // is chosen. The other entries carry the dataset name as shown.
    m_dataSet->addItem(QStringLiteral("(нет)"), QString());
    for (const QString &ds : doc->dataSetNames())
        m_dataSet->addItem(ds, ds);
    // A name that is not in the list, including an empty one, is not found, and the first entry is
    // selected.
    const int i = m_dataSet->findData(dataSet);
    m_dataSet->setCurrentIndex(i < 0 ? (m_dataSet->count() > 1 && dataSet.isEmpty() ? 0 : 0) : i);
    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("edRowCount"));
    // setValue clamps a larger count to 100000.
    m_rows->setRange(0, 100000);
    m_rows->setValue(rowCount);
    l->addRow(QStringLiteral("Набор данных:"), m_dataSet);
    l->addRow(QStringLiteral("Число строк без набора данных:"), m_rows);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns the data stored with the entry, not its display text.
QString TfrxDataBandDialog::dataSet() const { return m_dataSet->currentData().toString(); }
int TfrxDataBandDialog::rowCount() const { return m_rows->value(); }

// ---- group --------------------------------------------------------------------------------------------

TfrxGroupDialog::TfrxGroupDialog(TfrxDesignerDocument *doc, const QString &condition, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxGroupDialog"));
    setWindowTitle(QStringLiteral("Условие группы"));
    auto l = new QFormLayout(this);
    m_condition = new QComboBox(this);
    m_condition->setObjectName(QStringLiteral("cbCondition"));
    m_condition->setEditable(true);
    m_condition->setMinimumWidth(320);
    // Offers each dataset's fields in the form DataSet."Field". fieldsOf may run the dataset's
    // query on the report's connection to learn them, and it caches the result.
    for (const QString &ds : doc->dataSetNames())
        for (const QString &f : doc->fieldsOf(ds))
            m_condition->addItem(QStringLiteral("%1.\"%2\"").arg(ds, f));
    // The given condition is shown as edit text even when it is not among the offered items, and
    // whatever the user types is accepted.
    m_condition->setEditText(condition);
    l->addRow(QStringLiteral("Новая группа начинается, когда меняется:"), m_condition);
    auto hint = new QLabel(QStringLiteral("Данные должны быть упорядочены по этому выражению."), this);
    l->addRow(hint);
    auto box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    l->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns the typed or chosen text, trimmed, with no check that it names a real field.
QString TfrxGroupDialog::condition() const { return m_condition->currentText().trimmed(); }
