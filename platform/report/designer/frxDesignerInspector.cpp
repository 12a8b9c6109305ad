/*
 * The property editor of the designer: a combo box listing the report and every named component,
 * above a two-column tree of the properties of the inspected objects (the selection, or the
 * current page when nothing is selected). Document change, selection and page signals schedule
 * rebuild() through a zero-delay timer, so several signals in one pass cause one rebuild. Each row
 * carries its dotted property path in kPathRole, and object-valued properties become group rows
 * whose children use "Group.Child" paths. The column-1 delegate picks an editor per path and type
 * and hands its result to setValue() on a later event-loop pass. setValue() passes the value to
 * the document and shows any EfrxError in a message box.
 */
#include "frxDesignerInspector.h"

#include "frxDesignerDocument.h"
#include "frxDesignerNames.h"
#include "frxdata.h"
#include "messages.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds a row's property path, such as "Font.Size". Plain rows set it on both columns and group
// rows only on column 0. The delegate, item() and paths() find rows by it.
constexpr int kPathRole = Qt::UserRole + 1;

// Properties edited with the long-text editor.
bool isLongText(const QString &path) {
    // The comparison is exact, so only top-level names match; a nested path such as "Font.Name"
    // never gets the long-text editor.
    static const QStringList names = {QStringLiteral("Text"), QStringLiteral("SQL"), QStringLiteral("Condition"),
                                      QStringLiteral("Expression"), QStringLiteral("ScriptText"), QStringLiteral("FileLink")};
    return names.contains(path);
}

QString mmText(double units) {
    QString s = QString::number(units / frxUnitsPerMM, 'f', 2);
    // The check for a point keeps whole numbers such as "100" from losing their zeros.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// Enums show their key, bools "True"/"False", colours #rrggbb or nothing when invalid, pictures
// their byte count, and string lists are joined with "; ".
QString displayText(const QMetaProperty &p, const QVariant &v) {
    if (p.isEnumType())
        return QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        // Up to ten significant digits with a comma separator, so 0.1 shows as "0,1".
        QString s = QString::number(v.toDouble(), 'g', 10);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QColor: {
        const QColor c = v.value<QColor>();
        return c.isValid() ? c.name() : QString();
    }
    case QMetaType::QByteArray:
        return v.toByteArray().isEmpty() ? QStringLiteral("(нет)") : QStringLiteral("(рисунок, %1 байт)").arg(v.toByteArray().size());
    case QMetaType::QStringList:
        return v.toStringList().join(QStringLiteral("; "));
    default: {
        QString s = v.toString();
        // Multi-line text stays on one row, with each line break shown as a marker.
        s.replace(QLatin1Char('\n'), QStringLiteral(" ¶ "));
        return s;
    }
    }
}

// A line edit with a "..." button.
class ButtonEdit : public QWidget {
public:
    // onButton receives the widget itself so it can write the shown text or the stored value.
    // Pictures pass readOnly so that typed text cannot replace a loaded picture. The focus proxy
    // sends the delegate's focus to the line edit.
    ButtonEdit(QWidget *parent, std::function<void(ButtonEdit *)> onButton, bool readOnly = false) : QWidget(parent) {
        auto l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setReadOnly(readOnly);
        edit->setFrame(false);
        auto b = new QToolButton(this);
        b->setText(QStringLiteral("…"));
        b->setObjectName(QStringLiteral("btnMore"));
        l->addWidget(edit);
        l->addWidget(b);
        setFocusProxy(edit);
        QObject::connect(b, &QToolButton::clicked, this, [this, onButton] { onButton(this); });
    }
    QLineEdit *edit;
    // Set only by the button. setModelData uses it in place of the shown text only while hasValue
    // is true.
    QVariant value;   // a value set by the button (colour, picture, long text)
    bool hasValue = false;
};

}   // namespace

// Installed for column 1 only, so names in column 0 are never edited.
class TfrxInspectorDelegate : public QStyledItemDelegate {
public:
    TfrxInspectorDelegate(TfrxDesignerInspector *inspector) : QStyledItemDelegate(inspector), m_i(inspector) {}

    // Picks the editor from the path and from the property type of the first inspected object.
    // Returns nullptr, so no editing starts, for rows without a path in column 1 (groups) and for
    // unreadable paths.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        const QString path = index.data(kPathRole).toString();
        const auto objects = m_i->inspected();
        if (path.isEmpty() || objects.isEmpty())
            return nullptr;
        TfrxComponent *first = objects.first();
        QVariant value;
        QMetaProperty p;
        if (!frxReadProperty(first, path, value, &p))
            return nullptr;
        // Enums and bools are checked first, so a bool or enum named DataSet still gets a fixed
        // list.
        if (p.isEnumType() || p.metaType().id() == QMetaType::Bool) {
            auto box = new QComboBox(parent);
            if (p.isEnumType()) {
                const QMetaEnum e = p.enumerator();
                for (int i = 0; i < e.keyCount(); ++i)
                    box->addItem(QString::fromLatin1(e.key(i)));
            } else {
                box->addItems({QStringLiteral("False"), QStringLiteral("True")});
            }
            return box;
        }
        if (path == u"DataSet") {
            auto box = new QComboBox(parent);
            // The blank first entry lets the dataset be cleared.
            box->addItem(QString());
            box->addItems(m_i->m_doc->dataSetNames());
            return box;
        }
        if (path == u"DataField") {
            auto box = new QComboBox(parent);
            // Editable so a field not in the list can be typed. Only the first object's DataSet is
            // consulted, and without one the list holds just the blank entry.
            box->setEditable(true);
            box->addItem(QString());
            const QString ds = first->property("DataSet").toString();
            if (!ds.isEmpty())
                box->addItems(m_i->m_doc->fieldsOf(ds));
            return box;
        }
        if (p.metaType().id() == QMetaType::Int) {
            auto spin = new QSpinBox(parent);
            // Widens QSpinBox's default 0–99 range, which would otherwise clamp negative or larger
            // values.
            spin->setRange(-1000000, 1000000);
            return spin;
        }
        if (p.metaType().id() == QMetaType::QColor) {
            auto inspector = m_i;
            return new ButtonEdit(parent, [inspector](ButtonEdit *e) {
                // The dialog starts from the typed colour. Cancelling returns an invalid colour,
                // which leaves the text unchanged.
                const QColor c = QColorDialog::getColor(QColor(e->edit->text()), inspector, QStringLiteral("Цвет"));
                if (c.isValid())
                    e->edit->setText(c.name());
            });
        }
        if (p.metaType().id() == QMetaType::QByteArray) {
            auto inspector = m_i;
            return new ButtonEdit(
                parent,
                [inspector](ButtonEdit *e) {
                    const QString file = QFileDialog::getOpenFileName(inspector, QStringLiteral("Рисунок"), QString(),
                                                                      QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp)"));
                    if (file.isEmpty())
                        return;
                    QFile f(file);
                    // peek checks the file without consuming it, so readAll below still reads from
                    // the start. Files QImage cannot decode are refused with a warning.
                    if (!f.open(QIODevice::ReadOnly) || QImage::fromData(f.peek(64 * 1024 * 1024)).isNull()) {
                        MessageDlgCaption(QStringLiteral("Рисунок"), QStringLiteral("Файл \"%1\" не является рисунком").arg(file),
                                          TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, inspector);
                        return;
                    }
                    e->value = f.readAll();
                    e->hasValue = true;
                    // Uses the same wording as displayText for pictures.
                    e->edit->setText(QStringLiteral("(рисунок, %1 байт)").arg(e->value.toByteArray().size()));
                },
                true);
        }
        // Only string properties in the long-text list reach here; the rest fall through to a
        // plain line edit.
        if (isLongText(path) && p.metaType().id() == QMetaType::QString) {
            auto inspector = m_i;
            auto objectsCopy = objects;
            return new ButtonEdit(parent, [inspector, path, first](ButtonEdit *e) {
                // A second press in the same editor starts from the text the first press produced,
                // otherwise from the first object's property. Without editTextHook, or when the
                // hook returns false, nothing changes.
                QString text = e->hasValue ? e->value.toString() : first->property(path.toLatin1().constData()).toString();
                if (inspector->editTextHook && inspector->editTextHook(first, path, text)) {
                    e->value = text;
                    e->hasValue = true;
                    QString shown = text;
                    shown.replace(QLatin1Char('\n'), QStringLiteral(" ¶ "));
                    e->edit->setText(shown);
                }
            });
        }
        // Also used for doubles and for geometry typed in millimetres.
        return new QLineEdit(parent);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        // Editors start from the shown text, not the raw property, so geometry appears in mm and
        // enums by key. Mixed values start empty.
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto box = qobject_cast<QComboBox *>(editor)) {
            const int i = box->findText(text);
            if (i >= 0)
                box->setCurrentIndex(i);
            else if (box->isEditable())
                box->setEditText(text);
        } else if (auto spin = qobject_cast<QSpinBox *>(editor)) {
            // Text that is not a number, including the empty text of mixed values, becomes 0.
            spin->setValue(text.toInt());
        } else if (auto be = dynamic_cast<ButtonEdit *>(editor)) {
            be->edit->setText(text);
        } else if (auto line = qobject_cast<QLineEdit *>(editor)) {
            const QString path = index.data(kPathRole).toString();
            QString raw = text;
            if (path == u"Text" || path == u"SQL")
                raw = m_i->inspected().value(0) ? m_i->inspected().value(0)->property(path.toLatin1().constData()).toString() : text;
            line->setText(raw);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
        const QString path = index.data(kPathRole).toString();
        QVariant value;
        if (auto box = qobject_cast<QComboBox *>(editor))
            value = box->currentText();
        else if (auto spin = qobject_cast<QSpinBox *>(editor))
            value = spin->value();
        else if (auto be = dynamic_cast<ButtonEdit *>(editor))
            value = be->hasValue ? be->value : QVariant(be->edit->text());
        else if (auto line = qobject_cast<QLineEdit *>(editor))
            value = line->text();
        // An unchanged string skips the edit, so closing a combo or line edit without changes
        // applies nothing. A spin box value is always applied, even when it is the same: 5 over 5
        // is not a string.
        if (index.data(Qt::DisplayRole).toString() == value.toString() && value.typeId() == QMetaType::QString)
            return;
        // Applied after the editor is gone: the tree is rebuilt by the change.
        auto inspector = m_i;
        // Counts edits that are queued but not applied yet.
        ++inspector->m_pendingEdits;
        // Applied on a later pass because setValue rebuilds and clears the tree while the view is
        // still closing this editor and using its index.
        QTimer::singleShot(0, inspector, [inspector, path, value] {
            --inspector->m_pendingEdits;
            inspector->setValue(path, value);
        });
    }

private:
    TfrxDesignerInspector *m_i;
};

TfrxDesignerInspector::TfrxDesignerInspector(TfrxDesignerDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc) {
    auto l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_objects = new QComboBox(this);
    m_objects->setObjectName(QStringLiteral("cbObjects"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvProperties"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->setColumnWidth(0, 150);
    m_tree->setAlternatingRowColors(true);
    // AllEditTriggers opens an editor on a single click or a key press.
    m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tree->setItemDelegateForColumn(1, new TfrxInspectorDelegate(this));
    m_tree->setRootIsDecorated(true);
    l->addWidget(m_objects);
    l->addWidget(m_tree);

    // m_rebuildPending coalesces signals. rebuild() clears it first thing, so a change made during
    // a rebuild schedules another one.
    auto schedule = [this] {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        QTimer::singleShot(0, this, &TfrxDesignerInspector::rebuild);
    };
    connect(m_doc, &TfrxDesignerDocument::changed, this, schedule);
    connect(m_doc, &TfrxDesignerDocument::selectionChanged, this, schedule);
    connect(m_doc, &TfrxDesignerDocument::pageChanged, this, schedule);
    connect(m_objects, &QComboBox::activated, this, [this](int index) {
        if (m_filling)
            return;
        const QString name = m_objects->itemData(index).toString();
        // The item data is the component name.
        if (TfrxComponent *c = m_doc->find(name)) {
            // An object of another page: that page becomes the current one.
            QObject *o = c;
            // Walks up the parents to the owning page. For an object that has no page, such as the
            // report, the current page stays as it is.
            while (o && !qobject_cast<TfrxReportPage *>(o))
                o = o->parent();
            if (auto page = qobject_cast<TfrxReportPage *>(o))
                m_doc->setCurrentPage(int(m_doc->pages().indexOf(page)));
            m_doc->select(c);
        }
    });
    // Only rows whose path ends in "Font" react. The dialog starts from the first object's font,
    // and the choice is written as five sub-properties inside one m_doc->edit call on every
    // inspected object.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        // Font: the font dialog sets the whole font at once.
        const QString path = item->data(0, kPathRole).toString();
        const auto objects = inspected();
        if (!path.endsWith(u"Font") || objects.isEmpty())
            return;
        QVariant v;
        if (!frxReadProperty(objects.first(), path, v))
            return;
        auto font = qobject_cast<TfrxFont *>(v.value<QObject *>());
        if (!font)
            return;
        QFont f(font->name());
        f.setPointSizeF(font->size());
        f.setBold(font->bold());
        f.setItalic(font->italic());
        f.setUnderline(font->underline());
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, this, QStringLiteral("Шрифт"));
        if (!ok)
            return;
        try {
            m_doc->edit(QStringLiteral("Шрифт"), [&] {
                m_doc->setProperty(objects, path + QStringLiteral(".Name"), chosen.family());
                m_doc->setProperty(objects, path + QStringLiteral(".Size"), chosen.pointSizeF());
                m_doc->setProperty(objects, path + QStringLiteral(".Bold"), chosen.bold());
                m_doc->setProperty(objects, path + QStringLiteral(".Italic"), chosen.italic());
                m_doc->setProperty(objects, path + QStringLiteral(".Underline"), chosen.underline());
            });
        } catch (const EfrxError &e) {
            MessageDlgCaption(QStringLiteral("Шрифт"), e.message(),
                              TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        }
    });
    rebuild();
}

// Empty only when there is neither a selection nor a current page; every caller returns early on
// that.
QList<TfrxComponent *> TfrxDesignerInspector::inspected() const {
    QList<TfrxComponent *> sel = m_doc->selection();
    if (sel.isEmpty())
        if (TfrxReportPage *p = m_doc->currentPage())
            sel.append(p);
    return sel;
}

// Left, Top, Width and Height of anything except a page or the report are shown and entered in
// millimetres.
bool TfrxDesignerInspector::isGeometry(const TfrxComponent *c, const QString &path) {
    if (qobject_cast<const TfrxPage *>(c) || qobject_cast<const TfrxReport *>(c))
        return false;
    return path == u"Left" || path == u"Top" || path == u"Width" || path == u"Height";
}

// Entry 0 is the report. Components without a name are left out. m_filling stays set while the box
// is repopulated.
void TfrxDesignerInspector::fillObjectBox() {
    m_filling = true;
    m_objects->clear();
    const auto sel = m_doc->selection();
    m_objects->addItem(m_doc->report()->name(), m_doc->report()->name());
    for (TfrxComponent *c : m_doc->report()->allComponents()) {
        if (c->name().isEmpty())
            continue;
        QString kind = qobject_cast<TfrxBand *>(c) ? frxBandKindCaption(c->metaObject())
                     : qobject_cast<TfrxView *>(c) ? frxObjectCaption(c->metaObject())
                                                   : c->description();
        m_objects->addItem(QStringLiteral("%1: %2").arg(c->name(), kind), c->name());
    }
    QString current;
    // One selected object is shown by name, no selection by the current page. Several selected
    // objects leave the box with no current entry and its text cleared.
    if (sel.size() == 1)
        current = sel.first()->name();
    else if (sel.isEmpty() && m_doc->currentPage())
        current = m_doc->currentPage()->name();
    // An object missing from the box also gives -1.
    const int i = current.isEmpty() ? -1 : m_objects->findData(current);
    m_objects->setCurrentIndex(i);
    if (i < 0 && sel.size() > 1)
        m_objects->setEditText(QString());
    m_filling = false;
}

// Recursive. The first object gives the candidate properties, starting after QObject's own ones so
// objectName is never listed.
void TfrxDesignerInspector::addProperties(QTreeWidgetItem *parent, const QString &prefix, const QList<QObject *> &objects) {
    const QObject *first = objects.first();
    const QMetaObject *m = first->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        const QString name = QString::fromLatin1(p.name());
        const QString path = prefix + name;
        // Only what every object has, of the same kind.
        bool common = true;
        for (const QObject *o : objects) {
            const int idx = o->metaObject()->indexOfProperty(p.name());
            if (idx < 0 || o->metaObject()->property(idx).metaType() != p.metaType()) {
                common = false;
                break;
            }
        }
        if (!common)
            continue;
        // Object-valued properties become groups built from the sub-objects of every inspected
        // object, one level deeper in the path.
        if (frxIsPersistentProperty(p)) {
            QList<QObject *> subs;
            for (const QObject *o : objects)
                if (QObject *s = o->metaObject()->property(o->metaObject()->indexOfProperty(p.name())).read(o).value<QObject *>())
                    subs.append(s);
            // If any object has no sub-object, the whole group is dropped.
            if (subs.size() != objects.size())
                continue;
            auto group = new QTreeWidgetItem(parent);
            group->setText(0, name);
            group->setData(0, kPathRole, path);
            group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (name == u"Font")
                group->setText(1, QStringLiteral("%1, %2 пт — двойной щелчок для выбора")
                                      .arg(subs.first()->property("Name").toString())
                                      .arg(subs.first()->property("Size").toDouble()));
            addProperties(group, path + QLatin1Char('.'), subs);
            // Only CodeParams and Font groups start expanded.
            group->setExpanded(name == u"CodeParams" || name == u"Font");
            continue;
        }
        // Read-only properties are not listed.
        if (!p.isWritable())
            continue;
        // A page's place and size are its paper's.
        if (prefix.isEmpty() && qobject_cast<const TfrxPage *>(first) &&
            (name == u"Left" || name == u"Top" || name == u"Width" || name == u"Height"))
            continue;
        const QVariant v = p.read(first);
        // When the objects hold different values, the value column stays empty.
        bool same = true;
        for (const QObject *o : objects)
            if (o->property(p.name()) != v)
                same = false;
        auto item = new QTreeWidgetItem(parent);
        item->setText(0, name);
        item->setData(0, kPathRole, path);
        item->setData(1, kPathRole, path);
        const auto comp = qobject_cast<const TfrxComponent *>(first);
        QString text;
        if (same)
            text = comp && prefix.isEmpty() && isGeometry(comp, name) ? mmText(v.toDouble()) : displayText(p, v);
        item->setText(1, text);
        if (comp && prefix.isEmpty() && isGeometry(comp, name))
            item->setText(0, name + QStringLiteral(", мм"));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Width and Height are locked when sizeFollowsContent says the size comes from the
        // content, and a tooltip points to CodeParams.
        const bool fixedSize = (name == u"Width" || name == u"Height") && comp && TfrxDesignerDocument::sizeFollowsContent(comp);
        // Name cannot be edited across several objects, because the same name would be written to
        // every one of them.
        if (!(name == u"Name" && objects.size() > 1) && !fixedSize)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (fixedSize)
            item->setToolTip(1, QStringLiteral("Размер QR-кода следует за кодом: его задают CodeParams"));
    }
}

// Refills the object box, then rebuilds the tree from scratch.
void TfrxDesignerInspector::rebuild() {
    m_rebuildPending = false;
    fillObjectBox();
    // Keep the scroll position and the row being looked at.
    const QString currentPath = m_tree->currentItem() ? m_tree->currentItem()->data(0, kPathRole).toString() : QString();
    const int scroll = m_tree->verticalScrollBar() ? m_tree->verticalScrollBar()->value() : 0;
    m_tree->clear();
    const auto objects = inspected();
    if (objects.isEmpty())
        return;
    QList<QObject *> list;
    for (TfrxComponent *c : objects)
        list.append(c);
    addProperties(m_tree->invisibleRootItem(), QString(), list);
    if (!currentPath.isEmpty())
        if (QTreeWidgetItem *i = item(currentPath))
            m_tree->setCurrentItem(i);
    // The scroll bar clamps the old value to the new range.
    m_tree->verticalScrollBar()->setValue(scroll);
}

// Breadth-first search on column-0 paths. Returns the first match, or nullptr.
QTreeWidgetItem *TfrxDesignerInspector::item(const QString &path) const {
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack.append(m_tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeFirst();
        if (it->data(0, kPathRole).toString() == path)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    return nullptr;
}

// Empty both for an unknown path and for a row whose objects differ.
QString TfrxDesignerInspector::valueText(const QString &path) const {
    QTreeWidgetItem *i = item(path);
    return i ? i->text(1) : QString();
}

// Breadth-first: all top-level paths come first, then the paths of their children.
QStringList TfrxDesignerInspector::paths() const {
    QStringList out;
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack.append(m_tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeFirst();
        out.append(it->data(0, kPathRole).toString());
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    return out;
}

// Writes to every inspected object. Returns false when nothing is inspected or the document
// refuses the value.
bool TfrxDesignerInspector::setValue(const QString &path, const QVariant &value) {
    const auto objects = inspected();
    if (objects.isEmpty())
        return false;
    QVariant v = value;
    try {
        // Only top-level geometry is parsed as millimetres. "12,5" becomes 12.5, and 12.5 ×
        // frxUnitsPerMM is rounded to hundredths. Text that is not a number is refused.
        if (!path.contains(QLatin1Char('.')) && isGeometry(objects.first(), path)) {
            QString t = value.toString().trimmed();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double mm = t.toDouble(&ok);
            if (!ok)
                throw EfrxError(QStringLiteral("\"%1\" не является числом").arg(value.toString()));
            v = std::round(mm * frxUnitsPerMM * 100) / 100;
            // A Height on a band goes through setBandHeight instead of setProperty, and the method
            // returns at once.
            if (path == u"Height")
                for (TfrxComponent *c : objects)
                    if (auto band = qobject_cast<TfrxBand *>(c)) {
                        m_doc->setBandHeight(band, v.toDouble());
                        return true;
                    }
        }
        m_doc->setProperty(objects, path, v);
        return true;
    } catch (const EfrxError &e) {
        MessageDlgCaption(QStringLiteral("Свойство %1").arg(path), e.message(),
                          TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, this);
        rebuild();
        return false;
    }
}
