/*
 * Builds the designer's data panel: a tree of four top-level folders (datasets with their fields,
 * report variables, fixed system values, and script functions grouped by category) above a label
 * that shows the current item's description. Each item stores its kind, a key, the expression it
 * inserts and its description in item data roles. The tree widget subclass turns the insert texts
 * of dragged items into plain-text mime data, and activating an item emits insertRequested with
 * the same text. Document changes schedule a single rebuild on the next event-loop turn, and the
 * rebuild recreates all items while carrying over expanded nodes and the current item by kind and
 * key.
 */
#include "frxDesignerDataTree.h"

#include "frxDesignerDocument.h"
#include "frxdata.h"
#include "frxscript.h"

#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct SysValue {
    QString name;
    QString text;
    QString description;
};

// Built once on first call as a function-local static and shared by every rebuild.
const QList<SysValue> &systemValues() {
    static const QList<SysValue> list = {
        {QStringLiteral("Date"), QStringLiteral("[Date]"), QStringLiteral("Дата построения отчета")},
        {QStringLiteral("Time"), QStringLiteral("[Time]"), QStringLiteral("Время построения отчета")},
        {QStringLiteral("Page#"), QStringLiteral("[Page#]"), QStringLiteral("Номер текущей страницы")},
        {QStringLiteral("TotalPages#"), QStringLiteral("[TotalPages#]"), QStringLiteral("Число страниц отчета (отчет строится в два прохода)")},
        {QStringLiteral("Line#"), QStringLiteral("[Line#]"), QStringLiteral("Номер строки данных в своем бэнде")},
    };
    return list;
}

// For example, dataset Groups and field CODE give [Groups."CODE"].
QString fieldRef(const QString &ds, const QString &field) { return QStringLiteral("[%1.\"%2\"]").arg(ds, field); }

}   // namespace

// Only plain text is offered, which matches what mimeData sets.
QStringList TfrxDataTreeWidget::mimeTypes() const { return {QStringLiteral("text/plain")}; }

// Joins the insert texts of the dragged items with no separator; under single selection that is
// one item's text.
QMimeData *TfrxDataTreeWidget::mimeData(const QList<QTreeWidgetItem *> &items) const {
    QString text;
    for (const QTreeWidgetItem *i : items)
        text += TfrxDesignerDataTree::insertText(i);
    // Null when no dragged item inserts anything, so there is no data to drag.
    if (text.isEmpty())
        return nullptr;
    auto mime = new QMimeData;
    mime->setText(text);
    return mime;
}

TfrxDesignerDataTree::TfrxDesignerDataTree(TfrxDesignerDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc) {
    auto l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_tree = new TfrxDataTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvData"));
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    // Plain text, so SQL and declarations in descriptions are shown as written rather than read as
    // rich text.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setMinimumHeight(48);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(m_tree, 1);
    l->addWidget(m_description);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) { showDescription(cur); });
    // Fires on double click or Enter; items with empty insert text (folders, datasets, categories)
    // are ignored.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const QString t = insertText(item);
        if (!t.isEmpty())
            emit insertRequested(t);
    });
    // Coalesces bursts of change signals: any number of them before control returns to the event
    // loop yield one rebuild, because m_pending stays true until rebuild clears it.
    auto schedule = [this] {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, &TfrxDesignerDataTree::rebuild);
    };
    connect(m_doc, &TfrxDesignerDocument::changed, this, schedule);
    // The tree is still empty here, which rebuild treats as the first build and so applies the
    // default expansion.
    rebuild();
}

// Static so the tree widget's mimeData can use it without an instance; a null item gives an empty
// string.
QString TfrxDesignerDataTree::insertText(const QTreeWidgetItem *item) {
    return item ? item->data(0, InsertRole).toString() : QString();
}

// Folders are recognised by NameRole, which holds the Kind they gather; their KindRole is Folder.
QTreeWidgetItem *TfrxDesignerDataTree::folder(Kind kind) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->data(0, NameRole).toInt() == kind)
            return m_tree->topLevelItem(i);
    return nullptr;
}

// Breadth-first search over the whole tree that matches KindRole and the Qt::UserRole key,
// ignoring case; field keys are "dataset.field", and the first match in breadth order wins.
QTreeWidgetItem *TfrxDesignerDataTree::find(Kind kind, const QString &name) const {
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack.append(m_tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeFirst();
        if (it->data(0, KindRole).toInt() == kind && it->data(0, Qt::UserRole).toString().compare(name, Qt::CaseInsensitive) == 0)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    return nullptr;
}

void TfrxDesignerDataTree::rebuild() {
    // Cleared first, so a change signalled while rebuilding schedules a fresh rebuild instead of
    // being lost.
    m_pending = false;
    // Keep what was open and current.
    QStringList expanded;
    // The current item is remembered by key and kind, because clear() destroys the items.
    QString current = m_tree->currentItem() ? m_tree->currentItem()->data(0, Qt::UserRole).toString() : QString();
    const int currentKind = m_tree->currentItem() ? m_tree->currentItem()->data(0, KindRole).toInt() : -1;
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack.append(m_tree->topLevelItem(i));
    const bool first = stack.isEmpty();
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeFirst();
        // Keys take the form "kind|key", e.g. "1|Groups" for a dataset, so a dataset and a
        // variable of the same name stay apart.
        if (it->isExpanded())
            expanded.append(QString::number(it->data(0, KindRole).toInt()) + QLatin1Char('|') + it->data(0, Qt::UserRole).toString());
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    // Deletes every item, so pointers into the old tree are invalid from here on.
    m_tree->clear();
    auto make = [](QTreeWidgetItem *parent, Kind kind, const QString &key, const QString &text, const QString &insert,
                   const QString &description) {
        auto it = new QTreeWidgetItem(parent);
        it->setText(0, text);
        it->setData(0, KindRole, kind);
        it->setData(0, Qt::UserRole, key);
        it->setData(0, InsertRole, insert);
        it->setToolTip(0, description);
        // A second copy of the description for the label, since the tooltip of a dataset without
        // fields is replaced below.
        it->setData(0, Qt::UserRole + 20, description);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only items that insert text can be dragged.
        if (!insert.isEmpty())
            f |= Qt::ItemIsDragEnabled;
        it->setFlags(f);
        return it;
    };
    // Folders use their text as key and record in NameRole the Kind they hold, which folder()
    // looks up.
    auto top = [&](Kind folderKind, const QString &text, const QString &description) {
        auto it = make(m_tree->invisibleRootItem(), Folder, text, text, QString(), description);
        it->setData(0, NameRole, folderKind);
        return it;
    };

    // Datasets and fields.
    QTreeWidgetItem *data = top(DataSet, QStringLiteral("Данные"), QStringLiteral("Наборы данных отчета и программы с их полями"));
    TfrxReport *report = m_doc->report();
    for (const QString &ds : m_doc->dataSetNames()) {
        QString desc = QStringLiteral("Набор данных %1").arg(ds);
        // Appends the SQL of a query dataset with the same user name, with its whitespace
        // collapsed.
        for (TfrxDataSet *d : report->dataSets())
            if (d->userName() == ds)
                if (auto q = qobject_cast<TfrxFIBQuery *>(d))
                    desc += QStringLiteral("\n") + q->sql().simplified();
        QTreeWidgetItem *dsItem = make(data, DataSet, ds, ds, QString(), desc);
        const QStringList fields = m_doc->fieldsOf(ds);
        for (const QString &f : fields)
            make(dsItem, Field, ds + QLatin1Char('.') + f, f, fieldRef(ds, f), QStringLiteral("Поле %1 набора данных %2").arg(f, ds));
        // Only the tooltip gets the warning; the description label keeps desc.
        if (fields.isEmpty())
            dsItem->setToolTip(0, desc + QStringLiteral("\nПоля не получены: проверьте запрос"));
    }

    // Variables.
    QTreeWidgetItem *vars = top(Variable, QStringLiteral("Переменные"), QStringLiteral("Переменные отчета; их значения — выражения"));
    // A variable Total with value Sum(x) shows "Total = Sum(x)" and inserts [<Total>]; with an
    // empty value only the name is shown.
    for (const TfrxVariable &v : report->variables())
        make(vars, Variable, v.name, v.value.isEmpty() ? v.name : QStringLiteral("%1 = %2").arg(v.name, v.value),
             QStringLiteral("[<%1>]").arg(v.name), QStringLiteral("Переменная %1\nЗначение по умолчанию: %2").arg(v.name, v.value));

    // System values.
    QTreeWidgetItem *sys = top(SystemValue, QStringLiteral("Системные переменные"), QStringLiteral("Значения, которые задает сам отчет"));
    for (const SysValue &s : systemValues())
        make(sys, SystemValue, s.name, s.name, s.text, s.description);

    // Registered functions by category.
    QTreeWidgetItem *funcs = top(Function, QStringLiteral("Функции"), QStringLiteral("Функции, доступные в выражениях, по категориям"));
    TfsScript script;
    for (const QString &cat : script.categories()) {
        // Functions with an empty category go under the catch-all category named here.
        const QString catName = cat.isEmpty() ? QStringLiteral("Прочие") : cat;
        // Searches the tree built so far, so categories that map to the same name share one item.
        QTreeWidgetItem *catItem = find(Category, catName);
        if (!catItem)
            catItem = make(funcs, Category, catName, catName, QString(), QStringLiteral("Категория функций \"%1\"").arg(catName));
        // Scans every method for each category; a function inserts [Name()] and is described by
        // its declaration plus any description on a new line.
        for (const TfsMethodInfo &m : script.methods())
            if (m.category == cat)
                make(catItem, Function, m.name, m.name, QStringLiteral("[%1()]").arg(m.name),
                     m.declaration + (m.description.isEmpty() ? QString() : QStringLiteral("\n") + m.description));
    }

    // Open what was open; at first the data and the variables.
    stack.clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack.append(m_tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeFirst();
        const QString key = QString::number(it->data(0, KindRole).toInt()) + QLatin1Char('|') + it->data(0, Qt::UserRole).toString();
        if (expanded.contains(key))
            it->setExpanded(true);
        // An item with the remembered kind and key becomes current again, even though it is a new
        // object.
        if (it->data(0, Qt::UserRole).toString() == current && it->data(0, KindRole).toInt() == currentKind)
            m_tree->setCurrentItem(it);
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    // On the first build only: opens the data folder, each dataset so its fields show, and the
    // variables folder.
    if (first) {
        data->setExpanded(true);
        for (int i = 0; i < data->childCount(); ++i)
            data->child(i)->setExpanded(true);
        vars->setExpanded(true);
    }
}

void TfrxDesignerDataTree::showDescription(QTreeWidgetItem *item) {
    // Reads the description copy made in rebuild; a null item clears the label.
    m_description->setText(item ? item->data(0, Qt::UserRole + 20).toString() : QString());
}

QString TfrxDesignerDataTree::description() const { return m_description->text(); }
