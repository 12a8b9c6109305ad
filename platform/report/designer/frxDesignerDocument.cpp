/*
 * Keeps the designer's editable state for one report: the current page index, the selection as a
 * list of component names, a snapping grid, a cache of dataset field names and an undo stack.
 * Every change goes through edit(), which takes a serialized snapshot of the report before and
 * after and pushes both as one undo step. Undo and redo therefore reload the whole report through
 * restore(), which is why the selection is held by name. Band positions are derived from the
 * bands' order on the page by bandPlaces and written back by normalizeBands. Free helpers read and
 * write properties by dotted path and clone components for the clipboard.
 */
#include "frxDesignerDocument.h"

#include "frxDesigner.h"
#include "frxbarcode.h"
#include "frxcross.h"
#include "frxdata.h"
#include "kwQRcode.h"
#include "valuetext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QMimeData>
#include <QRegularExpression>
#include <QUndoCommand>

#include <algorithm>

namespace {

// The private MIME type under which copy() stores serialized objects and where pasteFromClipboard
// looks for them.
const QString kObjectsMime = QStringLiteral("application/x-kalmora-fr3-objects");

// Copies each property declared below QObject. A property holding a TfrxPersistent sub-object,
// such as a font, holds a pointer, so its contents are copied with assign into the destination's
// own sub-object. Other properties are copied only when writable.
void copyProperties(const QObject *src, QObject *dst) {
    const QMetaObject *m = src->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        if (frxIsPersistentProperty(p)) {
            auto from = qobject_cast<TfrxPersistent *>(p.read(src).value<QObject *>());
            auto to = qobject_cast<TfrxPersistent *>(p.read(dst).value<QObject *>());
            if (from && to)
                to->assign(from);
            continue;
        }
        if (p.isWritable())
            p.write(dst, p.read(src));
    }
}

// Converts a value to the property's type as the template reader does (texts of enums are
// their keys, colours are names, booleans "true"/"false").
bool convertFor(const QMetaProperty &p, const QVariant &in, QVariant &out) {
    // An enum accepts the text of one of its keys, failing on an unknown key, or any value
    // convertible to int.
    if (p.isEnumType()) {
        if (in.typeId() == QMetaType::QString) {
            bool ok = false;
            const int v = p.enumerator().keyToValue(in.toString().toLatin1().constData(), &ok);
            if (!ok)
                return false;
            out = v;
            return true;
        }
        bool ok = false;
        out = in.toInt(&ok);
        return ok;
    }
    const int type = p.metaType().id();
    // A value that already has the property's type is passed through unchanged.
    if (in.typeId() == type) {
        out = in;
        return true;
    }
    const QString text = in.toString().trimmed();
    switch (type) {
    case QMetaType::Bool:
        // Text goes through kw::textToBool, and text it cannot read fails. Other types use
        // QVariant::toBool, which does not fail.
        if (in.typeId() == QMetaType::QString) {
            const std::optional<bool> b = kw::textToBool(text);
            if (!b)
                return false;
            out = *b;
            return true;
        }
        out = in.toBool();
        return true;
    case QMetaType::Int: {
        bool ok = false;
        out = in.typeId() == QMetaType::QString ? text.toInt(&ok) : in.toInt(&ok);
        return ok;
    }
    case QMetaType::Double: {
        bool ok = false;
        // A decimal comma is accepted: the text 1,5 becomes 1.5.
        if (in.typeId() == QMetaType::QString) {
            QString t = text;
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            out = t.toDouble(&ok);
        } else {
            out = in.toDouble(&ok);
        }
        return ok;
    }
    case QMetaType::QColor:
        if (in.typeId() == QMetaType::QString) {
            // An empty text gives an invalid QColor and succeeds, so a colour can be cleared. Any
            // other text must parse as a QColor, such as a colour name or #rrggbb.
            if (text.isEmpty()) {
                out = QColor();
                return true;
            }
            const QColor c(text);
            if (!c.isValid())
                return false;
            out = c;
            return true;
        }
        out = in.value<QColor>();
        return true;
    case QMetaType::QStringList:
        // A text is split at line breaks. An empty text gives an empty list rather than a list
        // with one empty item.
        out = in.typeId() == QMetaType::QString ? (in.toString().isEmpty() ? QStringList() : in.toString().split(QLatin1Char('\n')))
                                                : in.toStringList();
        return true;
    default: {
        // Every other type relies on QVariant::convert to the property's meta type.
        QVariant v = in;
        if (!v.convert(p.metaType()))
            return false;
        out = v;
        return true;
    }
    }
}

// Requires a letter from any script or an underscore first, then letters, digits and underscores.
// Query1 and _x pass; 1Query and a.b fail.
bool isIdentifier(const QString &s) {
    static const QRegularExpression re(QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_]*$)"), QRegularExpression::UseUnicodePropertiesOption);
    return re.match(s).hasMatch();
}

// Rank decides where addBand places a band among the others: report title 0, page header 1, column
// header 2, report summary 4, page footer 5, and every other band 3.
int bandRank(const QMetaObject *m) {
    if (m->inherits(&TfrxReportTitle::staticMetaObject))
        return 0;
    if (m->inherits(&TfrxPageHeader::staticMetaObject))
        return 1;
    if (m->inherits(&TfrxColumnHeader::staticMetaObject))
        return 2;
    if (m->inherits(&TfrxReportSummary::staticMetaObject))
        return 4;
    if (m->inherits(&TfrxPageFooter::staticMetaObject))
        return 5;
    return 3;
}

// A report title or summary starts 10 mm high and any other band 6 mm, both converted to report
// units.
double defaultBandHeight(const QMetaObject *m) {
    if (m->inherits(&TfrxReportTitle::staticMetaObject) || m->inherits(&TfrxReportSummary::staticMetaObject))
        return 10 * frxUnitsPerMM;
    return 6 * frxUnitsPerMM;
}

// Renames references <Old...> in an expression text: <Old."F">, <Old.F> and <Old>.
QString renameRefs(const QString &text, const QString &oldName, const QString &newName, bool variable) {
    // In variable mode only the whole reference <Old> matches. In dataset mode the prefix <Old.
    // matches, which covers both field forms. Matching ignores case and the old name is escaped so
    // that its characters are taken literally. Example: with Old = Groups and New = Grp,
    // <groups."NAME"> becomes <Grp."NAME">.
    const QString pattern = variable ? QStringLiteral("<%1>").arg(QRegularExpression::escape(oldName))
                                     : QStringLiteral("<%1\\.").arg(QRegularExpression::escape(oldName));
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, variable ? QStringLiteral("<%1>").arg(newName) : QStringLiteral("<%1.").arg(newName));
    return out;
}

}   // namespace

// ---- helpers ------------------------------------------------------------------------------------

bool frxReadProperty(const QObject *o, const QString &path, QVariant &value, QMetaProperty *meta) {
    // Follows a dotted path. For Font.Size, the head Font must be a TfrxPersistent sub-object
    // property, and Size is then read from that object recursively. A missing head gives index -1,
    // which, like QObject's own properties, falls below QObject's property count and is refused.
    // When meta is given, it receives the leaf property.
    const int dot = path.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? path : path.left(dot);
    const QMetaObject *m = o->metaObject();
    const int idx = m->indexOfProperty(head.toLatin1().constData());
    if (idx < QObject::staticMetaObject.propertyCount())
        return false;
    const QMetaProperty p = m->property(idx);
    if (dot >= 0) {
        if (!frxIsPersistentProperty(p))
            return false;
        QObject *sub = p.read(o).value<QObject *>();
        return sub && frxReadProperty(sub, path.mid(dot + 1), value, meta);
    }
    value = p.read(o);
    if (meta)
        *meta = p;
    return true;
}

bool frxWriteProperty(QObject *o, const QString &path, const QVariant &value) {
    // Walks the path the same way frxReadProperty does. An unknown, read-only or sub-object leaf
    // gives false. A value that cannot be converted throws EfrxError naming the value and the
    // path. Otherwise the result of QMetaProperty::write is returned.
    const int dot = path.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? path : path.left(dot);
    const QMetaObject *m = o->metaObject();
    const int idx = m->indexOfProperty(head.toLatin1().constData());
    if (idx < QObject::staticMetaObject.propertyCount())
        return false;
    const QMetaProperty p = m->property(idx);
    if (dot >= 0) {
        if (!frxIsPersistentProperty(p))
            return false;
        QObject *sub = p.read(o).value<QObject *>();
        return sub && frxWriteProperty(sub, path.mid(dot + 1), value);
    }
    // A sub-object property cannot be replaced as a whole; only its own properties can be set,
    // through a longer path.
    if (!p.isWritable() || frxIsPersistentProperty(p))
        return false;
    QVariant v;
    if (!convertFor(p, value, v))
        throw EfrxError(QStringLiteral("Неверное значение \"%1\" свойства %2").arg(value.toString(), path));
    return p.write(o, v);
}

// Re-creates the component from its class name through TfrxClasses and returns null when the class
// is not registered. The clone gets the same name as the source, its unknownElements, its dataset
// parameters, and clones of all child components under it. Dataset parameters are not properties,
// so they are copied separately.
TfrxComponent *frxCloneComponent(const TfrxComponent *source, QObject *parent) {
    TfrxComponent *c = TfrxClasses::create(QString::fromLatin1(source->metaObject()->className()), parent);
    if (!c)
        return nullptr;
    copyProperties(source, c);
    c->unknownElements = source->unknownElements;
    if (auto ds = qobject_cast<const TfrxDataSet *>(source)) {
        auto to = qobject_cast<TfrxDataSet *>(c);
        for (TfrxParamItem *p : ds->params())
            to->addParam(p->name(), p->expression());
    }
    for (const TfrxComponent *child : source->components())
        frxCloneComponent(child, c);
    return c;
}

// ---- undo step ------------------------------------------------------------------------------------

class TfrxSnapshotCommand : public QUndoCommand {
public:
    // Holds the serialized report, the selection names and the page index from before and after
    // one edit. Undo and redo reload whole reports instead of replaying individual changes.
    TfrxSnapshotCommand(TfrxDesignerDocument *doc, const QString &text, QByteArray before, QByteArray after,
                        QStringList selBefore, QStringList selAfter, int pageBefore, int pageAfter)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter)), m_pageBefore(pageBefore), m_pageAfter(pageAfter) {}
    // QUndoStack::push calls redo at once. The edit has already run by then, so that first call
    // only clears the flag.
    void redo() override {
        if (m_first) {   // the change is made already
            m_first = false;
            return;
        }
        m_doc->restore(m_after, m_selAfter, m_pageAfter);
    }
    void undo() override { m_doc->restore(m_before, m_selBefore, m_pageBefore); }

private:
    TfrxDesignerDocument *m_doc;
    QByteArray m_before, m_after;
    QStringList m_selBefore, m_selAfter;
    int m_pageBefore, m_pageAfter;
    bool m_first = true;
};

// ---- document ---------------------------------------------------------------------------------------

TfrxDesignerDocument::TfrxDesignerDocument(TfrxReport *report, TfrxDesigner *settings, QObject *parent)
    : QObject(parent), m_report(report), m_settings(settings), m_grid(2 * frxUnitsPerMM) {
    // A report without pages gets one, as a new report does; codes take the size of their picture.
    if (m_report->reportPages().isEmpty()) {
        auto page = new TfrxReportPage(m_report);
        applyNewPageDefaults(page);
    }
    for (TfrxComponent *c : m_report->allComponents())
        updateContentSizes(c);
    // Marks the loaded state as saved. From then on, cleanChanged keeps the report's modified flag
    // equal to "not at the clean index", so undoing back to this state clears the flag.
    m_undo.setClean();
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { m_report->setModified(!clean); });
}

TfrxDesignerDocument::~TfrxDesignerDocument() {
    // Clearing the stack on the way out is no change anybody listens to.
    m_undo.blockSignals(true);
}

// Called after the report is saved. The current undo index becomes clean, which clears the
// modified flag through cleanChanged.
void TfrxDesignerDocument::setSaved() { m_undo.setClean(); }

// Rounds to the nearest grid multiple when snapping is on. With a grid of 10 units, 17 gives 20
// and 14 gives 10.
double TfrxDesignerDocument::snap(double v) const {
    if (!m_snap)
        return v;
    return std::round(v / m_grid) * m_grid;
}

// Without designer settings the fallback is Arial at 10 pt.
QFont TfrxDesignerDocument::defaultFont() const {
    if (m_settings)
        return m_settings->defaultFont();
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    return f;
}

// m_page can be out of range after pages change, so it is clamped here rather than trusted.
TfrxReportPage *TfrxDesignerDocument::currentPage() const {
    const auto pages = m_report->reportPages();
    if (pages.isEmpty())
        return nullptr;
    return pages.value(qBound(0, m_page, int(pages.size()) - 1));
}

// Clamps the index and does nothing if that page is already current. Otherwise it empties the
// selection, which belongs to the page being left.
void TfrxDesignerDocument::setCurrentPage(int index) {
    const int n = int(m_report->reportPages().size());
    index = qBound(0, index, qMax(0, n - 1));
    if (index == m_page)
        return;
    m_page = index;
    m_selection.clear();
    emit pageChanged();
    emit selectionChanged();
}

// A band's Top is the sort key for its place on the page, and stable_sort keeps bands with equal
// tops in child order. A null page gives an empty list.
QList<TfrxBand *> TfrxDesignerDocument::orderedBands(const TfrxReportPage *page) {
    QList<TfrxBand *> bands = page ? page->bands() : QList<TfrxBand *>();
    std::stable_sort(bands.begin(), bands.end(), [](TfrxBand *a, TfrxBand *b) { return a->top() < b->top(); });
    return bands;
}

// Lays the bands out one under another in design units, starting at the top margin. Each band gets
// a caption strip of captionHeight, then its body, then bandGap before the next band. For example,
// the first band's top is top margin + captionHeight. The second band's top is that value plus the
// first band's height, bandGap and captionHeight.
QList<TfrxBandPlace> TfrxDesignerDocument::bandPlaces(const TfrxReportPage *page) {
    QList<TfrxBandPlace> out;
    if (!page)
        return out;
    double y = page->topMargin() * frxUnitsPerMM;
    for (TfrxBand *b : orderedBands(page)) {
        TfrxBandPlace p;
        p.band = b;
        p.captionTop = y;
        p.top = y + captionHeight;
        y = p.top + b->height() + bandGap;
        out.append(p);
    }
    return out;
}

// Returns at least the sheet height, and more when the laid-out bands plus the bottom margin run
// past the sheet. The page must not be null.
double TfrxDesignerDocument::designHeight(const TfrxReportPage *page) {
    const double sheet = page->sheetHeightMM() * frxUnitsPerMM;
    const auto places = bandPlaces(page);
    if (places.isEmpty())
        return sheet;
    const TfrxBandPlace &last = places.last();
    return qMax(sheet, last.top + last.band->height() + page->bottomMargin() * frxUnitsPerMM);
}

// Writes the laid-out positions back into the bands: Top as computed by bandPlaces, Left 0, and
// Width equal to the sheet width between the margins, all rounded to 0.01. Callers that reorder
// bands by writing index tops rely on this call to turn those indexes into real positions.
void TfrxDesignerDocument::normalizeBands(TfrxReportPage *page) {
    if (!page)
        return;
    const double width = (page->sheetWidthMM() - page->leftMargin() - page->rightMargin()) * frxUnitsPerMM;
    for (const TfrxBandPlace &p : bandPlaces(page)) {
        p.band->setTop(std::round(p.top * 100) / 100);
        p.band->setLeft(0);
        p.band->setWidth(std::round(width * 100) / 100);
    }
}

// ---- selection -------------------------------------------------------------------------------------

TfrxComponent *TfrxDesignerDocument::find(const QString &name) const {
    // An empty name returns null without searching.
    if (name.isEmpty())
        return nullptr;
    return m_report->findComponent(name);
}

// Resolves the stored names on every call and skips names whose component is gone, so the result
// stays correct after undo or redo reloads the report.
QList<TfrxComponent *> TfrxDesignerDocument::selection() const {
    QList<TfrxComponent *> out;
    for (const QString &n : m_selection)
        if (TfrxComponent *c = find(n))
            out.append(c);
    return out;
}

TfrxComponent *TfrxDesignerDocument::selected() const {
    const auto s = selection();
    return s.isEmpty() ? nullptr : s.first();
}

// Keeps each named, non-null component once, in the given order. selectionChanged is emitted only
// when the resulting name list differs from the current one.
void TfrxDesignerDocument::select(const QList<TfrxComponent *> &components) {
    QStringList names;
    for (TfrxComponent *c : components)
        if (c && !c->name().isEmpty() && !names.contains(c->name()))
            names.append(c->name());
    if (names == m_selection)
        return;
    m_selection = names;
    emit selectionChanged();
}

void TfrxDesignerDocument::select(TfrxComponent *component) {
    select(component ? QList<TfrxComponent *>{component} : QList<TfrxComponent *>());
}

void TfrxDesignerDocument::selectNames(const QStringList &names) {
    QList<TfrxComponent *> list;
    for (const QString &n : names)
        if (TfrxComponent *c = find(n))
            list.append(c);
    select(list);
}

// Adds or removes the name and always emits selectionChanged, without creating an undo step.
void TfrxDesignerDocument::toggleSelected(TfrxComponent *component) {
    if (!component)
        return;
    if (m_selection.contains(component->name()))
        m_selection.removeAll(component->name());
    else
        m_selection.append(component->name());
    emit selectionChanged();
}

void TfrxDesignerDocument::clearSelection() { select(QList<TfrxComponent *>()); }

// Selects the objects on the current page's bands, in band order; the bands themselves are not
// included.
void TfrxDesignerDocument::selectAll() {
    QList<TfrxComponent *> all;
    if (TfrxReportPage *page = currentPage())
        for (TfrxBand *b : orderedBands(page))
            for (TfrxView *v : b->views())
                all.append(v);
    select(all);
}

// ---- editing ---------------------------------------------------------------------------------------

void TfrxDesignerDocument::restore(const QByteArray &bytes, const QStringList &selection, int page) {
    // Reloads the report from a snapshot. The modified flag set here is corrected by the undo
    // stack's cleanChanged when a step lands back on the clean index, and by edit() on its failure
    // path.
    m_report->loadFromBytes(bytes);
    m_report->setModified(true);
    // The page index is clamped, and only names that exist in the reloaded report are kept.
    m_page = qBound(0, page, qMax(0, int(m_report->reportPages().size()) - 1));
    m_selection.clear();
    for (const QString &n : selection)
        if (find(n))
            m_selection.append(n);
    // reloaded comes first so that views rebuild from the new objects before pageChanged, changed
    // and selectionChanged arrive.
    emit reloaded();
    emit pageChanged();
    emit changed();
    emit selectionChanged();
}

// Wraps change in one undo step. A nested call, such as insertObject inside insertText, just runs
// its change, so the outer call records a single step for both.
void TfrxDesignerDocument::edit(const QString &caption, const std::function<void()> &change) {
    if (m_inEdit) {
        change();
        return;
    }
    // The before-state is captured first. If the change throws anything, the report, selection and
    // page are restored from it, the modified flag is reset to match the stack, and the exception
    // passes on, leaving no undo step behind.
    const QByteArray before = snapshot();
    const QStringList selBefore = m_selection;
    const int pageBefore = m_page;
    m_inEdit = true;
    try {
        change();
    } catch (...) {
        m_inEdit = false;
        restore(before, selBefore, pageBefore);
        m_report->setModified(!m_undo.isClean());
        throw;
    }
    m_inEdit = false;
    // Selected names that no longer exist are dropped.
    QStringList alive;
    for (const QString &n : m_selection)
        if (find(n))
            alive.append(n);
    m_selection = alive;
    const QByteArray after = snapshot();
    // A change that leaves the serialized report identical, such as a move by zero, adds no undo
    // step. A possibly changed selection is still announced.
    if (after == before) {
        emit selectionChanged();
        return;
    }
    // The command skips its first redo because the report already holds the after-state.
    m_undo.push(new TfrxSnapshotCommand(this, caption, before, after, selBefore, m_selection, pageBefore, m_page));
    m_report->setModified(true);
    emit changed();
    emit selectionChanged();
}

// Names the page PageN and takes the paper size, orientation and margins from the designer
// settings. Without settings it uses A4 portrait with 10 mm margins.
void TfrxDesignerDocument::applyNewPageDefaults(TfrxReportPage *page) const {
    page->setName(uniqueName(QStringLiteral("Page")));
    if (m_settings) {
        page->setPaperWidth(m_settings->defaultPaperWidth());
        page->setPaperHeight(m_settings->defaultPaperHeight());
        page->setOrientation(m_settings->defaultOrientation());
        page->setLeftMargin(m_settings->defaultLeftMargin());
        page->setTopMargin(m_settings->defaultTopMargin());
        page->setRightMargin(m_settings->defaultRightMargin());
        page->setBottomMargin(m_settings->defaultBottomMargin());
    } else {
        page->setPaperWidth(210);
        page->setPaperHeight(297);
        page->setOrientation(TfrxReportPage::poPortrait);
        page->setLeftMargin(10);
        page->setTopMargin(10);
        page->setRightMargin(10);
        page->setBottomMargin(10);
    }
}

// Only objects with a Font sub-object are changed. A default font sized in pixels has no point
// size (pointSizeF is negative), so 10 pt is used in that case.
void TfrxDesignerDocument::applyNewObjectDefaults(TfrxComponent *c) const {
    QVariant v;
    if (frxReadProperty(c, QStringLiteral("Font"), v)) {
        if (auto font = qobject_cast<TfrxFont *>(v.value<QObject *>())) {
            const QFont f = defaultFont();
            font->setName(f.family());
            font->setSize(f.pointSizeF() > 0 ? f.pointSizeF() : 10);
        }
    }
}

// QR codes regenerate their picture, which also sets their size; other components are left alone.
void TfrxDesignerDocument::updateContentSizes(TfrxComponent *c) const {
    if (auto qr = qobject_cast<TfrxQRcode *>(c))
        qr->makePicture();
}

// Marks objects whose size comes from their content; resizing and the same-size alignments skip
// them.
bool TfrxDesignerDocument::sizeFollowsContent(const TfrxComponent *c) { return qobject_cast<const TfrxQRcode *>(c) != nullptr; }

// Walks up the parent chain. A band returns itself, and a component outside any band returns null.
TfrxBand *TfrxDesignerDocument::bandOf(TfrxComponent *c) const {
    QObject *o = c;
    while (o) {
        if (auto b = qobject_cast<TfrxBand *>(o))
            return b;
        o = o->parent();
    }
    return nullptr;
}

// Drops a leading Tfrx and a trailing View from the class name: TfrxMemoView gives Memo and
// TfrxPageHeader gives PageHeader.
QString TfrxDesignerDocument::baseName(const QMetaObject *meta) {
    QString n = QString::fromLatin1(meta->className());
    if (n.startsWith(u"Tfrx"))
        n = n.mid(4);
    if (n.endsWith(u"View"))
        n.chop(4);
    if (n == u"Shape")
        n = QStringLiteral("Shape");
    if (n == u"FIBQuery")
        n = QStringLiteral("FIBQuery");
    return n;
}

// Returns base plus the first number from 1 that no component uses and that differs from the
// report's own name in any case. With Memo1 present, Memo gives Memo2.
QString TfrxDesignerDocument::uniqueName(const QString &base) const {
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (!m_report->findComponent(name) && name.compare(m_report->name(), Qt::CaseInsensitive) != 0)
            return name;
    }
}

// Clearing runs inside edit, so a new report can be undone. The field cache is emptied because it
// described the old report's datasets. reloaded and pageChanged are emitted only when edit did not
// throw.
void TfrxDesignerDocument::newReport() {
    edit(QStringLiteral("Новый отчет"), [&] {
        m_report->clear();
        auto page = new TfrxReportPage(m_report);
        applyNewPageDefaults(page);
        m_page = 0;
        m_selection.clear();
        m_fields.clear();
    });
    emit reloaded();
    emit pageChanged();
}

// Loading is also an undo step. The report's tag survives the load, and when the tag is non-zero
// the previous file name is put back after reading.
void TfrxDesignerDocument::openFile(const QString &path) {
    edit(QStringLiteral("Открыть отчет"), [&] {
        const int tag = m_report->tag();
        const QString name = m_report->fileName();
        m_report->loadFromFile(path);
        m_report->setTag(tag);
        if (tag != 0)
            m_report->setFileName(name);
        // A file without pages gets one with the new-page defaults, and QR codes take the size of
        // their picture.
        if (m_report->reportPages().isEmpty()) {
            auto page = new TfrxReportPage(m_report);
            applyNewPageDefaults(page);
        }
        for (TfrxComponent *c : m_report->allComponents())
            updateContentSizes(c);
        m_page = 0;
        m_selection.clear();
        m_fields.clear();
    });
    emit reloaded();
    emit pageChanged();
}

// The new page is appended, becomes current, and its name is returned.
QString TfrxDesignerDocument::addPage() {
    QString name;
    edit(QStringLiteral("Добавить страницу"), [&] {
        auto page = new TfrxReportPage(m_report);
        applyNewPageDefaults(page);
        name = page->name();
        m_page = int(m_report->reportPages().size()) - 1;
        m_selection.clear();
    });
    emit pageChanged();
    return name;
}

// An out-of-range index is ignored. Removing the only page throws before any undo step is created.
void TfrxDesignerDocument::removePage(int index) {
    const auto pages = m_report->reportPages();
    if (index < 0 || index >= pages.size())
        return;
    if (pages.size() == 1)
        throw EfrxError(QStringLiteral("В отчете должна остаться хотя бы одна страница"));
    edit(QStringLiteral("Удалить страницу"), [&] {
        delete pages[index];
        // With n pages before the deletion, n - 2 is the last valid index afterwards. Removing any
        // of 3 pages while on page 2 leaves page 1 current.
        m_page = qMin(m_page, int(pages.size()) - 2);
        m_selection.clear();
    });
    emit reloaded();
    emit pageChanged();
}

// Sizes are checked before the edit starts. Bands are re-laid out because their width follows the
// sheet width between the margins.
void TfrxDesignerDocument::setPageSize(TfrxReportPage *page, double widthMM, double heightMM,
                                       TfrxReportPage::Orientation orientation) {
    if (widthMM <= 0 || heightMM <= 0)
        throw EfrxError(QStringLiteral("Размеры бумаги должны быть больше нуля"));
    edit(QStringLiteral("Размер бумаги"), [&] {
        page->setPaperWidth(widthMM);
        page->setPaperHeight(heightMM);
        page->setOrientation(orientation);
        normalizeBands(page);
    });
}

// Margins must be non-negative and leave room for content. On a 210 mm wide sheet, left 105 and
// right 105 are refused because 210 is not less than 210.
void TfrxDesignerDocument::setPageMargins(TfrxReportPage *page, double left, double top, double right, double bottom) {
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        throw EfrxError(QStringLiteral("Поля страницы не могут быть отрицательными"));
    if (left + right >= page->sheetWidthMM() || top + bottom >= page->sheetHeightMM())
        throw EfrxError(QStringLiteral("Поля страницы больше самой страницы"));
    edit(QStringLiteral("Поля страницы"), [&] {
        page->setLeftMargin(left);
        page->setTopMargin(top);
        page->setRightMargin(right);
        page->setBottomMargin(bottom);
        normalizeBands(page);
    });
}

// Creates a band of a registered band class on the current page, gives it a unique name and its
// default height, and selects it. A data band is linked to dataSet when one is given. The anchor
// is taken from the selection before the edit changes it.
QString TfrxDesignerDocument::addBand(const QString &className, const QString &dataSet) {
    const QMetaObject *meta = TfrxClasses::find(className);
    if (!meta || !meta->inherits(&TfrxBand::staticMetaObject))
        throw EfrxError(QStringLiteral("Неизвестный вид бэнда \"%1\"").arg(className));
    TfrxReportPage *page = currentPage();
    if (!page)
        throw EfrxError(QStringLiteral("В отчете нет страницы"));
    // The band the new one goes next to: the selected band or the band of the selected object.
    TfrxBand *anchor = nullptr;
    if (TfrxComponent *s = selected())
        if (TfrxBand *b = bandOf(s); b && b->parent() == page)
            anchor = b;
    QString name;
    edit(QStringLiteral("Добавить бэнд"), [&] {
        // The band is already a child of the page, so orderedBands includes it; it is removed from
        // that list before its place is chosen.
        auto band = qobject_cast<TfrxBand *>(TfrxClasses::create(className, page));
        name = uniqueName(baseName(meta));
        band->setName(name);
        band->setHeight(std::round(defaultBandHeight(meta) * 100) / 100);
        if (auto data = qobject_cast<TfrxDataBand *>(band); data && !dataSet.isEmpty())
            data->setDataSetName(dataSet);
        QList<TfrxBand *> order = orderedBands(page);
        order.removeAll(band);
        const int rank = bandRank(meta);
        int pos = 0;
        // A fixed-rank band, or any band without a rank-3 anchor, goes after the last band of
        // equal or lower rank. For example, with title(0), data(3) and footer(5), a summary(4)
        // lands at position 2, just before the footer.
        if (rank != 3 || !anchor || bandRank(anchor->metaObject()) != 3) {
            for (int i = 0; i < order.size(); ++i)
                if (bandRank(order[i]->metaObject()) <= rank)
                    pos = i + 1;
        } else {
            // When both the new band and the anchor have rank 3, a header or group header goes in
            // front of a data band, and any other band goes right after the anchor.
            const int at = int(order.indexOf(anchor));
            const bool before = (qobject_cast<TfrxHeader *>(band) || qobject_cast<TfrxGroupHeader *>(band)) &&
                                qobject_cast<TfrxDataBand *>(anchor);
            pos = before ? at : at + 1;
        }
        order.insert(pos, band);
        // Tops 0, 1, 2 and so on only record the new order; normalizeBands turns them into
        // positions.
        for (int i = 0; i < order.size(); ++i)
            order[i]->setTop(i);
        normalizeBands(page);
        m_selection = {name};
    });
    return name;
}

// Moves the band delta places in band order, so -1 swaps it with the band above. A band without a
// page, or a target outside the list, returns false with no undo step.
bool TfrxDesignerDocument::moveBand(TfrxBand *band, int delta) {
    TfrxReportPage *page = band ? qobject_cast<TfrxReportPage *>(band->parent()) : nullptr;
    if (!page)
        return false;
    QList<TfrxBand *> order = orderedBands(page);
    const int at = int(order.indexOf(band));
    const int to = at + delta;
    if (at < 0 || to < 0 || to >= order.size())
        return false;
    const QString name = band->name();
    edit(QStringLiteral("Переместить бэнд"), [&] {
        order.move(at, to);
        for (int i = 0; i < order.size(); ++i)
            order[i]->setTop(i);
        normalizeBands(page);
        m_selection = {name};
    });
    return true;
}

// A negative height becomes 0. The height is rounded to 0.01, and the bands below are shifted by
// normalizeBands.
void TfrxDesignerDocument::setBandHeight(TfrxBand *band, double height) {
    edit(QStringLiteral("Высота бэнда"), [&] {
        band->setHeight(std::round(qMax(0.0, height) * 100) / 100);
        normalizeBands(qobject_cast<TfrxReportPage *>(band->parent()));
    });
}

// rect is in the band's coordinates. A size under 1 unit in both directions, as from a plain
// click, gets the type's default size in millimetres. The position is snapped to the grid, kept
// non-negative and rounded to 0.01.
QString TfrxDesignerDocument::insertObject(const QString &className, TfrxBand *band, const QRectF &rect) {
    const QMetaObject *meta = TfrxClasses::find(className);
    if (!meta || !meta->inherits(&TfrxView::staticMetaObject))
        throw EfrxError(QStringLiteral("Неизвестный вид объекта \"%1\"").arg(className));
    if (!band)
        throw EfrxError(QStringLiteral("Объект можно поместить только на бэнд"));
    QString name;
    edit(QStringLiteral("Вставить объект"), [&] {
        auto view = qobject_cast<TfrxView *>(TfrxClasses::create(className, band));
        name = uniqueName(baseName(meta));
        view->setName(name);
        applyNewObjectDefaults(view);
        QSizeF size = rect.size();
        if (size.width() < 1 && size.height() < 1) {
            const double mm = frxUnitsPerMM;
            if (qobject_cast<TfrxMemoView *>(view))
                size = QSizeF(25 * mm, 5 * mm);
            else if (qobject_cast<TfrxLineView *>(view))
                size = QSizeF(25 * mm, 0);
            else if (qobject_cast<TfrxShapeView *>(view))
                size = QSizeF(25 * mm, 10 * mm);
            else if (qobject_cast<TfrxBarcodeView *>(view))
                size = QSizeF(40 * mm, 15 * mm);
            else if (qobject_cast<TfrxCrossView *>(view))
                size = QSizeF(80 * mm, 20 * mm);
            else
                size = QSizeF(20 * mm, 20 * mm);
        }
        // A line less than 1 unit high lies flat and gets height 0.
        if (auto line = qobject_cast<TfrxLineView *>(view); line && size.height() < 1)
            size.setHeight(0);
        view->setLeft(std::round(qMax(0.0, snap(rect.left())) * 100) / 100);
        view->setTop(std::round(qMax(0.0, snap(rect.top())) * 100) / 100);
        view->setWidth(std::round(size.width() * 100) / 100);
        view->setHeight(std::round(size.height() * 100) / 100);
        // Runs after the geometry is set, so a QR code's picture size replaces the size set here.
        updateContentSizes(view);
        m_selection = {name};
    });
    return name;
}

// The nested insertObject joins this edit, so the memo and its text form one undo step. Width
// defaults to 25 mm when not positive, and the height is 5 mm.
QString TfrxDesignerDocument::insertText(TfrxBand *band, const QPointF &pos, const QString &text, double width) {
    if (!band)
        throw EfrxError(QStringLiteral("Объект можно поместить только на бэнд"));
    QString name;
    edit(QStringLiteral("Вставить текст"), [&] {
        name = insertObject(QStringLiteral("TfrxMemoView"), band, QRectF(pos, QSizeF(width > 0 ? width : 25 * frxUnitsPerMM, 5 * frxUnitsPerMM)));
        auto memo = qobject_cast<TfrxMemoView *>(find(name));
        memo->setText(text);
    });
    return name;
}

// Goes through setProperty, so the text change gets the same conversion and undo step as any
// property edit.
void TfrxDesignerDocument::setText(TfrxComponent *component, const QString &text) {
    setProperty({component}, QStringLiteral("Text"), text);
}

// Moves only views; dx and dy are in design units. When toBand differs from an object's band, its
// top is adjusted by the difference between the two bands' laid-out tops so it stays where it was
// dropped. For example, top 20 in a band at 100, moved to a band at 60, becomes 60. Left and top
// are kept non-negative.
void TfrxDesignerDocument::moveSelection(double dx, double dy, TfrxBand *toBand) {
    const auto sel = selection();
    QList<TfrxView *> views;
    for (TfrxComponent *c : sel)
        if (auto v = qobject_cast<TfrxView *>(c))
            views.append(v);
    if (views.isEmpty())
        return;
    edit(QStringLiteral("Переместить"), [&] {
        for (TfrxView *v : views) {
            TfrxBand *from = bandOf(v);
            double top = v->top() + dy;
            if (toBand && from && toBand != from) {
                double fromTop = 0, toTop = 0;
                for (const TfrxBandPlace &p : bandPlaces(qobject_cast<TfrxReportPage *>(from->parent())))
                    if (p.band == from)
                        fromTop = p.top;
                for (const TfrxBandPlace &p : bandPlaces(qobject_cast<TfrxReportPage *>(toBand->parent())))
                    if (p.band == toBand)
                        toTop = p.top;
                top += fromTop - toTop;
                v->setParent(toBand);
            }
            v->setLeft(std::round(qMax(0.0, v->left() + dx) * 100) / 100);
            v->setTop(std::round(qMax(0.0, top) * 100) / 100);
        }
    });
}

// Bands change only height, by dh, and their page is re-laid out. Views change width and height
// unless sized by content, and other selected components are skipped. Sizes never go below 0.
void TfrxDesignerDocument::resizeSelection(double dw, double dh) {
    const auto sel = selection();
    if (sel.isEmpty())
        return;
    edit(QStringLiteral("Изменить размер"), [&] {
        for (TfrxComponent *c : sel) {
            if (auto band = qobject_cast<TfrxBand *>(c)) {
                band->setHeight(std::round(qMax(0.0, band->height() + dh) * 100) / 100);
                normalizeBands(qobject_cast<TfrxReportPage *>(band->parent()));
                continue;
            }
            if (!qobject_cast<TfrxView *>(c) || sizeFollowsContent(c))
                continue;
            c->setWidth(std::round(qMax(0.0, c->width() + dw) * 100) / 100);
            c->setHeight(std::round(qMax(0.0, c->height() + dh) * 100) / 100);
        }
    });
}

// A band takes only the height from rect. Any other component takes its position, and also its
// size unless sized by content.
void TfrxDesignerDocument::setGeometry(TfrxComponent *component, const QRectF &rect) {
    edit(QStringLiteral("Изменить размер"), [&] {
        if (auto band = qobject_cast<TfrxBand *>(component)) {
            band->setHeight(std::round(qMax(0.0, rect.height()) * 100) / 100);
            normalizeBands(qobject_cast<TfrxReportPage *>(band->parent()));
            return;
        }
        component->setLeft(std::round(qMax(0.0, rect.left()) * 100) / 100);
        component->setTop(std::round(qMax(0.0, rect.top()) * 100) / 100);
        if (!sizeFollowsContent(component)) {
            component->setWidth(std::round(qMax(0.0, rect.width()) * 100) / 100);
            component->setHeight(std::round(qMax(0.0, rect.height()) * 100) / 100);
        }
    });
}

// Deletes selected views and bands. If a view's band was deleted earlier in the loop, its QPointer
// is null, so the view is not deleted twice. Pages that lost a band are re-laid out.
void TfrxDesignerDocument::deleteSelection() {
    const auto sel = selection();
    if (sel.isEmpty())
        return;
    edit(QStringLiteral("Удалить"), [&] {
        QList<TfrxReportPage *> pages;
        QList<QPointer<TfrxComponent>> doomed;
        for (TfrxComponent *c : sel)
            if (qobject_cast<TfrxView *>(c) || qobject_cast<TfrxBand *>(c)) {
                doomed.append(c);
                if (auto page = qobject_cast<TfrxReportPage *>(c->parent()); page && !pages.contains(page))
                    pages.append(page);
            }
        for (const QPointer<TfrxComponent> &c : doomed)
            delete c.data();   // an object of a deleted band is gone already
        for (TfrxReportPage *p : pages)
            normalizeBands(p);
        m_selection.clear();
    });
}

// The first selected view is the reference. Every mode except CenterInBand needs at least two
// views, and spacing needs three.
void TfrxDesignerDocument::align(Alignment how) {
    QList<TfrxView *> views;
    for (TfrxComponent *c : selection())
        if (auto v = qobject_cast<TfrxView *>(c))
            views.append(v);
    if (views.isEmpty() || (views.size() < 2 && how != CenterInBand))
        return;
    edit(QStringLiteral("Выровнять"), [&] {
        TfrxView *a = views.first();
        auto set = [](TfrxView *v, double left, double top) {
            v->setLeft(std::round(qMax(0.0, left) * 100) / 100);
            v->setTop(std::round(qMax(0.0, top) * 100) / 100);
        };
        switch (how) {
        case AlignLefts:
            for (TfrxView *v : views) set(v, a->left(), v->top());
            break;
        case AlignRights:
            for (TfrxView *v : views) set(v, a->left() + a->width() - v->width(), v->top());
            break;
        case AlignTops:
            for (TfrxView *v : views) set(v, v->left(), a->top());
            break;
        case AlignBottoms:
            for (TfrxView *v : views) set(v, v->left(), a->top() + a->height() - v->height());
            break;
        case AlignHCenters:
            for (TfrxView *v : views) set(v, a->left() + (a->width() - v->width()) / 2, v->top());
            break;
        case AlignVCenters:
            for (TfrxView *v : views) set(v, v->left(), a->top() + (a->height() - v->height()) / 2);
            break;
        case CenterInBand:
            for (TfrxView *v : views) {
                TfrxBand *b = bandOf(v);
                auto page = b ? qobject_cast<TfrxReportPage *>(b->parent()) : nullptr;
                // Centres within the page's width between the margins, or within the band's own
                // width for a band not placed on a page.
                const double w = page ? (page->sheetWidthMM() - page->leftMargin() - page->rightMargin()) * frxUnitsPerMM : b->width();
                set(v, (w - v->width()) / 2, v->top());
            }
            break;
        case SameWidth:
            // Objects sized by content keep their width.
            for (TfrxView *v : views)
                if (!sizeFollowsContent(v))
                    v->setWidth(a->width());
            break;
        case SameHeight:
            for (TfrxView *v : views)
                if (!sizeFollowsContent(v))
                    v->setHeight(a->height());
            break;
        case SpaceHorizontally:
        // Keeps the outer edges of the first and last objects by position and spreads the others
        // with equal gaps. Example: widths of 10 at lefts 0, 30 and 90 give start 0, end 100 and
        // gap (100 - 0 - 30) / 2 = 35, so the lefts become 0, 45 and 90.
        case SpaceVertically: {
            if (views.size() < 3)
                break;
            const bool h = how == SpaceHorizontally;
            QList<TfrxView *> sorted = views;
            std::sort(sorted.begin(), sorted.end(), [h](TfrxView *x, TfrxView *y) { return h ? x->left() < y->left() : x->top() < y->top(); });
            double total = 0;
            for (TfrxView *v : sorted) total += h ? v->width() : v->height();
            const double start = h ? sorted.first()->left() : sorted.first()->top();
            const double end = h ? sorted.last()->left() + sorted.last()->width() : sorted.last()->top() + sorted.last()->height();
            const double gap = (end - start - total) / (sorted.size() - 1);
            double pos = start;
            for (TfrxView *v : sorted) {
                if (h) set(v, pos, v->top()); else set(v, v->left(), pos);
                pos += (h ? v->width() : v->height()) + gap;
            }
            break;
        }
        }
    });
}

// Rounds view positions to the nearest grid multiple even when snapping is off, then to 0.01.
void TfrxDesignerDocument::alignToGrid() {
    const auto sel = selection();
    edit(QStringLiteral("Выровнять по сетке"), [&] {
        for (TfrxComponent *c : sel)
            if (qobject_cast<TfrxView *>(c)) {
                c->setLeft(std::round(std::round(c->left() / m_grid) * m_grid * 100) / 100);
                c->setTop(std::round(std::round(c->top() / m_grid) * m_grid * 100) / 100);
            }
    });
}

// Detaching the object from its band and attaching it again puts it at the end of the band's child
// list. sendToBack gets the opposite result by moving every other child to the end.
void TfrxDesignerDocument::bringToFront() {
    const auto sel = selection();
    edit(QStringLiteral("На передний план"), [&] {
        for (TfrxComponent *c : sel)
            if (qobject_cast<TfrxView *>(c)) {
                QObject *band = c->parent();
                c->setParent(nullptr);
                c->setParent(band);
            }
    });
}

// For each selected view, all its siblings are re-attached, which leaves the view first in its
// band's child list.
void TfrxDesignerDocument::sendToBack() {
    const auto sel = selection();
    edit(QStringLiteral("На задний план"), [&] {
        for (TfrxComponent *c : sel) {
            auto band = qobject_cast<TfrxBand *>(c->parent());
            if (!band || !qobject_cast<TfrxView *>(c))
                continue;
            for (TfrxComponent *other : band->components())
                if (other != c) {
                    other->setParent(nullptr);
                    other->setParent(band);
                }
        }
    });
}

void TfrxDesignerDocument::setSelectionProperty(const QString &path, const QVariant &value) { setProperty(selection(), path, value); }

// Writes path on each component inside one edit. Components where the property is missing or
// read-only are skipped, while a bad value throws and undoes the whole step. A new name is checked
// before the edit: it must target one component, be a valid identifier and not be used by another
// component.
void TfrxDesignerDocument::setProperty(const QList<TfrxComponent *> &components, const QString &path, const QVariant &value) {
    if (components.isEmpty())
        return;
    if (path == u"Name") {
        const QString name = value.toString().trimmed();
        if (components.size() != 1)
            throw EfrxError(QStringLiteral("Имя можно задать только одному объекту"));
        if (!isIdentifier(name))
            throw EfrxError(QStringLiteral("\"%1\" не годится в имена: нужны буквы, цифры и знак подчеркивания, первой буквой").arg(name));
        TfrxComponent *other = find(name);
        if (other && other != components.first())
            throw EfrxError(QStringLiteral("Имя \"%1\" уже занято").arg(name));
    }
    edit(QStringLiteral("Изменить %1").arg(path), [&] {
        for (TfrxComponent *c : components) {
            const QString oldName = c->name();
            if (!frxWriteProperty(c, path, value))
                continue;
            if (path == u"Name") {
                // The selection stores names, so the renamed component's entry is replaced. The
                // pattern is anchored and escaped so that only the exact old name is changed.
                m_selection.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(oldName))), c->name());
            }
            // A band's Top or Height affects every band below it, so the page is re-laid out.
            if (path == u"Height" || path == u"Top")
                if (auto band = qobject_cast<TfrxBand *>(c))
                    normalizeBands(qobject_cast<TfrxReportPage *>(band->parent()));
            updateContentSizes(c);
        }
        // Paper size, orientation and margins change the width between the margins, so the bands
        // of every changed page are re-laid out.
        if (path.startsWith(u"PaperWidth") || path.startsWith(u"PaperHeight") || path.startsWith(u"Orientation") ||
            path.endsWith(u"Margin"))
            for (TfrxComponent *c : components)
                if (auto page = qobject_cast<TfrxReportPage *>(c))
                    normalizeBands(page);
    });
}

// ---- clipboard ------------------------------------------------------------------------------------

QByteArray TfrxDesignerDocument::copySelection() const {
    // Copies only views, as clones placed in a throwaway report with one page and one child band
    // named Clipboard. paste reads back the first band it finds. With no views selected, an empty
    // array is returned.
    QList<TfrxView *> views;
    for (TfrxComponent *c : selection())
        if (auto v = qobject_cast<TfrxView *>(c))
            views.append(v);
    if (views.isEmpty())
        return {};
    TfrxReport tmp;
    auto page = new TfrxReportPage(&tmp);
    page->setName(QStringLiteral("Page1"));
    auto band = new TfrxChild(page);
    band->setName(QStringLiteral("Clipboard"));
    for (TfrxView *v : views)
        frxCloneComponent(v, band);
    return tmp.saveToBytes();
}

void TfrxDesignerDocument::copy() const {
    const QByteArray bytes = copySelection();
    if (bytes.isEmpty())
        return;
    // The clipboard takes ownership of the QMimeData.
    auto mime = new QMimeData;
    mime->setData(kObjectsMime, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Copies first, then deletes as an undo step. With no views selected, copy does nothing, but any
// selected bands are still deleted.
void TfrxDesignerDocument::cut() {
    copy();
    deleteSelection();
}

bool TfrxDesignerDocument::clipboardHasObjects() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(kObjectsMime);
}

QStringList TfrxDesignerDocument::pasteFromClipboard() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(kObjectsMime))
        return {};
    return paste(mime->data(kObjectsMime));
}

// Loads the fragment into a scratch report and takes the views of its first band. The target is
// band if given, else the selected object's band, else the first band of the current page. With no
// band at all it throws before any undo step. A fragment without views returns an empty list and
// makes no edit.
QStringList TfrxDesignerDocument::paste(const QByteArray &fragment, TfrxBand *band) {
    TfrxReport tmp;
    tmp.loadFromBytes(fragment);
    TfrxBand *source = nullptr;
    for (TfrxReportPage *p : tmp.reportPages())
        for (TfrxBand *b : p->bands())
            if (!source)
                source = b;
    if (!source || source->views().isEmpty())
        return {};
    if (!band)
        if (TfrxComponent *s = selected())
            band = bandOf(s);
    if (!band) {
        const auto bands = orderedBands(currentPage());
        if (bands.isEmpty())
            throw EfrxError(QStringLiteral("Объекты можно вставить только на бэнд: добавьте бэнд"));
        band = bands.first();
    }
    QStringList names;
    edit(QStringLiteral("Вставить"), [&] {
        for (TfrxView *v : source->views()) {
            // The clone keeps the source's name, so find() returns a different component when that
            // name was already in the report.
            auto copy = qobject_cast<TfrxView *>(frxCloneComponent(v, band));
            if (!copy)
                continue;
            if (find(v->name()) != copy) {   // the name is taken: a new name, a little aside
                copy->setName(uniqueName(baseName(copy->metaObject())));
                copy->setLeft(copy->left() + m_grid);
                copy->setTop(copy->top() + m_grid);
            }
            names.append(copy->name());
        }
        // The pasted objects become the selection.
        m_selection = names;
    });
    return names;
}

// ---- datasets -------------------------------------------------------------------------------------

QString TfrxDesignerDocument::addDataSet(const QString &name, const QString &sql, const QList<ParamDef> &params) {
    // The name is trimmed and must be an identifier used by neither a component nor a variable,
    // and the SQL must not be blank. The new TfrxFIBQuery is owned by the report.
    const QString n = name.trimmed();
    if (!isIdentifier(n))
        throw EfrxError(QStringLiteral("\"%1\" не годится в имена наборов данных: нужны буквы, цифры и знак подчеркивания, первой буквой").arg(n));
    if (find(n) || m_report->hasVariable(n))
        throw EfrxError(QStringLiteral("Имя \"%1\" уже занято").arg(n));
    if (sql.trimmed().isEmpty())
        throw EfrxError(QStringLiteral("Не задан текст запроса"));
    edit(QStringLiteral("Добавить набор данных"), [&] {
        auto ds = new TfrxFIBQuery(m_report);
        ds->setName(n);
        ds->setSql(sql);
        for (const ParamDef &p : params)
            ds->addParam(p.name, p.expression);
    });
    return n;
}

void TfrxDesignerDocument::changeDataSet(const QString &name, const QString &newName, const QString &sql, const QList<ParamDef> &params) {
    // Only TfrxFIBQuery datasets can be changed here. The name checks match addDataSet, except
    // that the dataset's own current name counts as free.
    auto ds = qobject_cast<TfrxFIBQuery *>(find(name));
    if (!ds)
        throw EfrxError(QStringLiteral("Набор данных \"%1\" не найден").arg(name));
    const QString n = newName.trimmed();
    if (!isIdentifier(n))
        throw EfrxError(QStringLiteral("\"%1\" не годится в имена наборов данных: нужны буквы, цифры и знак подчеркивания, первой буквой").arg(n));
    if (TfrxComponent *other = find(n); (other && other != ds) || m_report->hasVariable(n))
        throw EfrxError(QStringLiteral("Имя \"%1\" уже занято").arg(n));
    if (sql.trimmed().isEmpty())
        throw EfrxError(QStringLiteral("Не задан текст запроса"));
    // The user-visible name is read before renaming. If it was set and equal to the old component
    // name, it follows the rename; otherwise it stays as it was.
    const QString oldUser = ds->userName();
    edit(QStringLiteral("Изменить набор данных"), [&] {
        ds->setName(n);
        if (!ds->property("UserName").toString().isEmpty() && oldUser.compare(name, Qt::CaseInsensitive) == 0)
            ds->setUserName(n);
        ds->setSql(sql);
        // Parameters are replaced as a whole by the given list.
        for (TfrxParamItem *p : ds->params())
            delete p;
        for (const ParamDef &p : params)
            ds->addParam(p.name, p.expression);
        const QString newUser = ds->userName();
        // References are rewritten only when the user-visible name changed, ignoring case.
        if (newUser.compare(oldUser, Qt::CaseInsensitive) != 0) {
            // Bands, objects and expressions that used the old name now use the new one.
            for (TfrxComponent *c : m_report->allComponents()) {
                if (auto band = qobject_cast<TfrxDataBand *>(c); band && band->dataSetName().compare(oldUser, Qt::CaseInsensitive) == 0)
                    band->setDataSetName(newUser);
                if (auto view = qobject_cast<TfrxView *>(c); view && view->dataSetName().compare(oldUser, Qt::CaseInsensitive) == 0)
                    view->setDataSetName(newUser);
                const QMetaObject *m = c->metaObject();
                for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
                    const QMetaProperty p = m->property(i);
                    // Name and SQL are left alone; every other writable string property has <Old.
                    // references rewritten.
                    if (p.metaType().id() != QMetaType::QString || !p.isWritable() || p.name() == QByteArray("Name") ||
                        p.name() == QByteArray("SQL"))
                        continue;
                    const QString v = p.read(c).toString();
                    const QString r = renameRefs(v, oldUser, newUser, false);
                    if (r != v)
                        p.write(c, r);
                }
                if (auto other = qobject_cast<TfrxDataSet *>(c))
                    for (TfrxParamItem *p : other->params())
                        p->setExpression(renameRefs(p->expression(), oldUser, newUser, false));
            }
            QList<TfrxVariable> vars = m_report->variables();
            for (TfrxVariable &v : vars)
                v.value = renameRefs(v.value, oldUser, newUser, false);
            m_report->setVariables(vars);
            // The cached field list moves to the new lower-case key.
            m_fields.insert(newUser.toLower(), m_fields.take(oldUser.toLower()));
        }
    });
}

// Accepts any TfrxDataSet; an unknown name is ignored without an undo step.
void TfrxDesignerDocument::removeDataSet(const QString &name) {
    auto ds = qobject_cast<TfrxDataSet *>(find(name));
    if (!ds)
        return;
    edit(QStringLiteral("Удалить набор данных"), [&] { delete ds; });
}

QStringList TfrxDesignerDocument::sqlParams(const QString &sql) {
    QStringList out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // An unterminated quote or block comment swallows the rest of the text.
        if (c == u'\'' || c == u'"') {   // literals and quoted names
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // A parameter is a colon followed by a letter or an underscore, and its name runs over
        // letters, digits, underscores and dollar signs. Duplicates that differ only in case keep
        // the first spelling.
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            bool seen = false;
            for (const QString &o : out)
                seen = seen || o.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                out.append(name);
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

// Lists the report's datasets by user-visible name first, then external sources whose key is not
// already listed, ignoring case.
QStringList TfrxDesignerDocument::dataSetNames() const {
    QStringList out;
    for (TfrxDataSet *ds : m_report->dataSets())
        out.append(ds->userName());
    const auto external = m_report->externalDataSources();
    for (auto it = external.begin(); it != external.end(); ++it) {
        bool seen = false;
        for (const QString &o : out)
            seen = seen || o.compare(it.key(), Qt::CaseInsensitive) == 0;
        if (!seen)
            out.append(it.key());
    }
    return out;
}

// Keys are lower-cased so that lookups ignore case.
void TfrxDesignerDocument::setFields(const QString &dataSet, const QStringList &fields) { m_fields.insert(dataSet.toLower(), fields); }

// Answers from the cache when it can. Otherwise it finds the dataset by user name, the last match
// winning. A query is run on the default connection with every parameter NULL. A user dataset asks
// its external source. A name with no dataset is looked up among the external sources. Errors and
// missing sources give an empty list, which is cached like any other result.
QStringList TfrxDesignerDocument::fieldsOf(const QString &dataSet) {
    const QString key = dataSet.toLower();
    if (auto it = m_fields.find(key); it != m_fields.end())
        return it.value();
    QStringList fields;
    TfrxDataSet *ds = nullptr;
    for (TfrxDataSet *d : m_report->dataSets())
        if (d->userName().compare(dataSet, Qt::CaseInsensitive) == 0)
            ds = d;
    if (auto q = qobject_cast<TfrxFIBQuery *>(ds)) {
        if (TfrxDatabaseConnection *conn = m_report->defaultConnection()) {
            QVariantMap params;
            for (const QString &p : sqlParams(q->sql()))
                params.insert(p, QVariant());
            try {
                fields = conn->checkQuery(q->sql(), params)->fieldNames();
            } catch (const std::exception &) {
                fields.clear();
            }
        }
    } else if (auto u = qobject_cast<TfrxUserDataSet *>(ds)) {
        if (TfrxDataSource *src = m_report->externalDataSources().value(u->sourceName().toLower()))
            fields = src->fieldNames();
    } else if (TfrxDataSource *src = m_report->externalDataSources().value(key)) {
        fields = src->fieldNames();
    }
    m_fields.insert(key, fields);
    return fields;
}

// ---- variables ------------------------------------------------------------------------------------

void TfrxDesignerDocument::addVariable(const QString &name, const QString &expression) {
    // The name is trimmed and must be non-empty and free of <, > and ., which appear in the <Name>
    // and <DataSet.Field> reference forms. The expression is stored as given.
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('<')) || n.contains(QLatin1Char('>')) || n.contains(QLatin1Char('.')))
        throw EfrxError(QStringLiteral("\"%1\" не годится в имена переменных").arg(n));
    if (m_report->hasVariable(n))
        throw EfrxError(QStringLiteral("Переменная \"%1\" уже есть").arg(n));
    edit(QStringLiteral("Добавить переменную"), [&] { m_report->setVariable(n, expression); });
}

// A change of case only is allowed. Every variable value, every writable string property except
// Name (SQL included) and every dataset parameter expression has <Old> rewritten to <New>.
void TfrxDesignerDocument::renameVariable(const QString &name, const QString &newName) {
    const QString n = newName.trimmed();
    if (!m_report->hasVariable(name))
        throw EfrxError(QStringLiteral("Переменная \"%1\" не найдена").arg(name));
    if (n.isEmpty() || n.contains(QLatin1Char('<')) || n.contains(QLatin1Char('>')) || n.contains(QLatin1Char('.')))
        throw EfrxError(QStringLiteral("\"%1\" не годится в имена переменных").arg(n));
    if (n.compare(name, Qt::CaseInsensitive) != 0 && m_report->hasVariable(n))
        throw EfrxError(QStringLiteral("Переменная \"%1\" уже есть").arg(n));
    edit(QStringLiteral("Переименовать переменную"), [&] {
        QList<TfrxVariable> vars = m_report->variables();
        for (TfrxVariable &v : vars) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                v.name = n;
            v.value = renameRefs(v.value, name, n, true);
        }
        m_report->setVariables(vars);
        for (TfrxComponent *c : m_report->allComponents()) {
            const QMetaObject *m = c->metaObject();
            for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
                const QMetaProperty p = m->property(i);
                if (p.metaType().id() != QMetaType::QString || !p.isWritable() || p.name() == QByteArray("Name"))
                    continue;
                const QString v = p.read(c).toString();
                const QString r = renameRefs(v, name, n, true);
                if (r != v)
                    p.write(c, r);
            }
            if (auto ds = qobject_cast<TfrxDataSet *>(c))
                for (TfrxParamItem *p : ds->params())
                    p->setExpression(renameRefs(p->expression(), name, n, true));
        }
    });
}

// The variable must already exist; the new expression is stored unchecked.
void TfrxDesignerDocument::setVariableExpression(const QString &name, const QString &expression) {
    if (!m_report->hasVariable(name))
        throw EfrxError(QStringLiteral("Переменная \"%1\" не найдена").arg(name));
    edit(QStringLiteral("Значение переменной"), [&] { m_report->setVariable(name, expression); });
}

// An unknown name is ignored without an undo step.
void TfrxDesignerDocument::removeVariable(const QString &name) {
    if (!m_report->hasVariable(name))
        return;
    edit(QStringLiteral("Удалить переменную"), [&] { m_report->removeVariable(name); });
}

// True for a property whose type is a QObject class derived from TfrxPersistent. Such properties
// are copied with assign and never written directly.
bool frxIsPersistentProperty(const QMetaProperty &p) {
    const QMetaObject *m = p.metaType().metaObject();
    return m && m->inherits(&TfrxPersistent::staticMetaObject);
}
