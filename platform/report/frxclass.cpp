/*
 * Implements the report template model declared in the header. Sub-objects are copied property by
 * property through the meta-object system. Fonts map their family names and cache the QFont they
 * build. Components are found by walking the QObject child tree. A process-wide registry, guarded
 * by a mutex and filled lazily by frxRegisterStandardClasses, lets the template reader create
 * objects by class name and gives the designer its object list. The report keeps its declared
 * variables together with the set of names the program supplied, and saves or loads itself through
 * a buffer or a file.
 */
#include "frxclass.h"

#include "frxbarcode.h"
#include "frxcross.h"
#include "frxdata.h"
#include "frxdialog.h"
#include "frxprepared.h"
#include "kwQRcode.h"

#include <QLocale>
#include <QBuffer>
#include <QSaveFile>
#include <QFile>
#include <QMetaProperty>
#include <QMutex>
#include <QRawFont>

// ---- sub-objects ----------------------------------------------------------------------------

void TfrxPersistent::assign(const TfrxPersistent *source) {
    // A null source changes nothing and emits no signal.
    if (!source)
        return;
    const QMetaObject *m = metaObject();
    // Starting at propertyOffset copies only the properties declared by this object's own class,
    // so QObject's objectName and any properties of intermediate bases are skipped. Each property
    // is read from the source by the same index.
    for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
        QMetaProperty p = m->property(i);
        if (p.isWritable())
            p.write(this, p.read(source));
    }
    // Setters that emit changed themselves, such as TfrxFont's, have already signalled once per
    // property, so listeners can get several signals for one assign.
    emit changed();
}

TfrxFont::TfrxFont(QObject *parent) : TfrxPersistent(parent) {}

namespace {
// Families of the Windows originals mapped to Debian fonts with the same metrics and full
// Cyrillic: Liberation for Arial, Times New Roman and Courier New; DejaVu otherwise.
QString mapFamily(const QString &name) {
    // The match ignores case and surrounding spaces: "  Times New Roman " becomes "times new
    // roman" and maps to Liberation Serif. An empty name also gets Liberation Sans.
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == u"arial" || n == u"helvetica" || n == u"ms sans serif" || n == u"tahoma" || n == u"verdana")
        return QStringLiteral("Liberation Sans");
    if (n == u"arial narrow")
        return QStringLiteral("Liberation Sans Narrow");
    if (n.startsWith(u"times"))
        return QStringLiteral("Liberation Serif");
    if (n.startsWith(u"courier") || n == u"consolas" || n == u"lucida console")
        return QStringLiteral("Liberation Mono");
    // Any other family is returned untrimmed and in its original case, and Qt's own font matching
    // resolves it.
    return name;
}
}   // namespace

QFont TfrxFont::qfont() const {
    // The cache is reset by the Name, Size, Bold, Italic and Underline setters. Color is not part
    // of a QFont, so changing it keeps the cache.
    if (m_qfontValid)
        return m_qfont;
    // Worked size: 10 × 96 / 72 × 16 = 213.33, which rounds to a pixel size of 213. A size of zero
    // or below still gives 1.
    QFont f(mapFamily(m_name));
    // Measured and drawn at frxFontScale times the size, so that sizes in points that are not
    // whole pixels keep their exact width on every device.
    f.setPixelSize(qMax(1, qRound(m_size * 96.0 / 72.0 * frxFontScale)));
    f.setBold(m_bold);
    f.setItalic(m_italic);
    f.setUnderline(m_underline);
    // With hinting and kerning off, glyph widths at the enlarged size are neither snapped to the
    // pixel grid nor adjusted per letter pair.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    m_qfont = f;
    m_qfontValid = true;
    return f;
}

// ---- components -----------------------------------------------------------------------------

TfrxComponent::TfrxComponent(QObject *parent) : QObject(parent) {}

// Classes without an override return their C++ class name, for example "TfrxPage".
QString TfrxComponent::description() const { return QString::fromLatin1(metaObject()->className()); }

TfrxReport *TfrxComponent::report() const {
    // The walk starts at this object itself, so a TfrxReport returns itself. If no ancestor is a
    // report, the result is nullptr.
    QObject *o = const_cast<TfrxComponent *>(this);
    while (o) {
        if (auto r = qobject_cast<TfrxReport *>(o))
            return r;
        o = o->parent();
    }
    return nullptr;
}

// Only direct children that are components are listed. Sub-objects such as the frame or the font
// derive from TfrxPersistent and are left out.
QList<TfrxComponent *> TfrxComponent::components() const {
    QList<TfrxComponent *> out;
    for (QObject *c : children())
        if (auto comp = qobject_cast<TfrxComponent *>(c))
            out.append(comp);
    return out;
}

// By default no child is accepted. Bands, report pages and the report override this.
bool TfrxComponent::acceptsChild(const QMetaObject *) const { return false; }

QList<TfrxComponent *> TfrxComponent::allComponents() const {
    QList<TfrxComponent *> out;
    // Pre-order: each child comes before its own subtree, so every parent precedes its
    // descendants.
    for (TfrxComponent *c : components()) {
        out.append(c);
        out.append(c->allComponents());
    }
    return out;
}

TfrxComponent *TfrxComponent::findComponent(const QString &name) const {
    // Names compare without case, and the first match in depth-first order wins when names repeat.
    // The component itself is never matched, and the full list is rebuilt on every call.
    for (TfrxComponent *c : allComponents())
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---- class registry -------------------------------------------------------------------------

namespace {
// Created on first use as a function-local static. One mutex guards both the class table and the
// object list.
struct Registry {
    QMutex mutex;
    QHash<QString, const QMetaObject *> classes;
    QList<TfrxObjectItem> objects;
};
Registry &registry() {
    static Registry r;
    return r;
}
}   // namespace

void TfrxClasses::registerClass(const QMetaObject *meta) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Registering a class name again replaces the earlier meta-object.
    r.classes.insert(QString::fromLatin1(meta->className()), meta);
}

const QMetaObject *TfrxClasses::find(const QString &className) {
    // Standard classes are registered before any lookup. An unknown name gives nullptr.
    frxRegisterStandardClasses();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.classes.value(className);
}

TfrxComponent *TfrxClasses::create(const QString &className, QObject *parent) {
    const QMetaObject *meta = find(className);
    if (!meta)
        return nullptr;
    // newInstance only succeeds with a Q_INVOKABLE constructor taking QObject*. Otherwise it
    // returns nullptr, as does the cast when the class is not a component.
    QObject *o = meta->newInstance(Q_ARG(QObject *, parent));
    return qobject_cast<TfrxComponent *>(o);
}

void TfrxClasses::registerObject(const QMetaObject *meta, int imageIndex, const QString &hint, const QString &category) {
    // registerClass takes and releases the same non-recursive mutex, so it has to run before the
    // lock below is taken.
    registerClass(meta);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Registering the same class again keeps the first image index, hint and category.
    for (const TfrxObjectItem &i : r.objects)
        if (i.meta == meta)
            return;
    r.objects.append({meta, imageIndex, hint, category});
}

void TfrxClasses::unregisterObject(const QMetaObject *meta) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The class stays in the class table, so templates that use it can still be read.
    r.objects.removeIf([meta](const TfrxObjectItem &i) { return i.meta == meta; });
}

QList<TfrxObjectItem> TfrxClasses::objects() {
    frxRegisterStandardClasses();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The caller receives a copy made while the lock is held.
    return r.objects;
}

void frxRegisterStandardClasses() {
    // The function uses its own mutex rather than the registry's, so the registry calls below can
    // lock that one without deadlock. Because done is set first, the registration runs once per
    // process.
    static bool done = false;
    static QMutex m;
    QMutexLocker lock(&m);
    if (done)
        return;
    done = true;
    for (const QMetaObject *meta :
         {&TfrxReport::staticMetaObject, &TfrxReportPage::staticMetaObject, &TfrxReportTitle::staticMetaObject,
          &TfrxReportSummary::staticMetaObject, &TfrxPageHeader::staticMetaObject, &TfrxPageFooter::staticMetaObject,
          &TfrxColumnHeader::staticMetaObject, &TfrxMasterData::staticMetaObject, &TfrxDetailData::staticMetaObject,
          &TfrxSubdetailData::staticMetaObject, &TfrxHeader::staticMetaObject, &TfrxFooter::staticMetaObject,
          &TfrxGroupHeader::staticMetaObject, &TfrxGroupFooter::staticMetaObject, &TfrxChild::staticMetaObject,
          &TfrxFIBQuery::staticMetaObject, &TfrxUserDataSet::staticMetaObject, &TfrxDialogPage::staticMetaObject,
          &TfrxLabelControl::staticMetaObject, &TfrxEditControl::staticMetaObject,
          &TfrxDateEditControl::staticMetaObject, &TfrxComboBoxControl::staticMetaObject,
          &TfrxCheckBoxControl::staticMetaObject, &TfrxButtonControl::staticMetaObject})
        TfrxClasses::registerClass(meta);
    // Only the classes registered from here on appear in the designer's object list; the classes
    // above can only be created by name.
    TfrxClasses::registerObject(&TfrxMemoView::staticMetaObject, 0, QStringLiteral("Text"));
    TfrxClasses::registerObject(&TfrxPictureView::staticMetaObject, 3, QStringLiteral("Picture"));
    TfrxClasses::registerObject(&TfrxLineView::staticMetaObject, 4, QStringLiteral("Line"));
    TfrxClasses::registerObject(&TfrxShapeView::staticMetaObject, 5, QStringLiteral("Rectangle"));
    TfrxClasses::registerObject(&TfrxBarcodeView::staticMetaObject, 6, QStringLiteral("Barcode"));
    TfrxClasses::registerObject(&TfrxCrossView::staticMetaObject, 7, QStringLiteral("Cross-tab"));
    // The QR object: image 23, no hint, no category.
    TfrxClasses::registerObject(&TfrxQRcode::staticMetaObject, 23);
}

// ---- views and bands ------------------------------------------------------------------------

TfrxView::TfrxView(QObject *parent) : TfrxComponent(parent), m_frame(new TfrxFrame(this)) {}

void TfrxView::getData(TfrxEngine &) {}

TfrxMemoView::TfrxMemoView(QObject *parent)
    : TfrxView(parent), m_font(new TfrxFont(this)), m_format(new TfrxDisplayFormat(this)) {}

TfrxPictureView::TfrxPictureView(QObject *parent) : TfrxView(parent) {}

void TfrxPictureView::setImage(const QImage &image) {
    QBuffer b(&m_picture);
    // Old bytes are dropped first, so an image that cannot be encoded leaves the picture empty.
    m_picture.clear();
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
}

TfrxLineView::TfrxLineView(QObject *parent) : TfrxView(parent) {}
// A new shape starts with all four frame sides on.
TfrxShapeView::TfrxShapeView(QObject *parent) : TfrxView(parent) { frame()->setAll(true); }

TfrxBand::TfrxBand(QObject *parent) : TfrxComponent(parent) {}

// Any view class or subclass may be put on a band.
bool TfrxBand::acceptsChild(const QMetaObject *meta) const { return meta->inherits(&TfrxView::staticMetaObject); }

QList<TfrxView *> TfrxBand::views() const {
    QList<TfrxView *> out;
    for (QObject *c : children())
        if (auto v = qobject_cast<TfrxView *>(c))
            out.append(v);
    return out;
}

// A report page holds bands only.
bool TfrxReportPage::acceptsChild(const QMetaObject *meta) const { return meta->inherits(&TfrxBand::staticMetaObject); }

QList<TfrxBand *> TfrxReportPage::bands() const {
    QList<TfrxBand *> out;
    for (QObject *c : children())
        if (auto b = qobject_cast<TfrxBand *>(c))
            out.append(b);
    return out;
}

// ---- report ---------------------------------------------------------------------------------

TfrxReport::TfrxReport(QObject *parent)
    : TfrxComponent(parent), m_printOptions(new TfrxPrintOptions(this)), m_previewOptions(new TfrxPreviewOptions(this)) {
    // Registering here lets a new report read templates at once.
    frxRegisterStandardClasses();
    setName(QStringLiteral("frxReport1"));
    m_version = QString::number(formatVersion);
}

TfrxReport::~TfrxReport() = default;

bool TfrxReport::acceptsChild(const QMetaObject *meta) const {
    return meta->inherits(&TfrxPage::staticMetaObject) || meta->inherits(&TfrxDataSet::staticMetaObject);
}

void TfrxReport::clear() {
    // components() returns a copy, so deleting children while looping over it is sound. The print
    // and preview options are not components and keep their values.
    for (TfrxComponent *c : components())
        delete c;
    m_variables.clear();
    // After a clear, every variable of the next template counts as not supplied.
    m_supplied.clear();
    m_script.clear();
    m_title.clear();
    m_loadWarnings.clear();
    unknownElements.clear();
    m_version = QString::number(formatVersion);
    // The prepared pages are emptied but their object is kept.
    if (m_prepared)
        m_prepared->clear();
    m_modified = false;
}

QList<TfrxPage *> TfrxReport::pages() const {
    QList<TfrxPage *> out;
    for (QObject *c : children())
        if (auto p = qobject_cast<TfrxPage *>(c))
            out.append(p);
    return out;
}

QList<TfrxReportPage *> TfrxReport::reportPages() const {
    QList<TfrxReportPage *> out;
    for (QObject *c : children())
        if (auto p = qobject_cast<TfrxReportPage *>(c))
            out.append(p);
    return out;
}

QList<TfrxDataSet *> TfrxReport::dataSets() const {
    QList<TfrxDataSet *> out;
    for (QObject *c : children())
        if (auto d = qobject_cast<TfrxDataSet *>(c))
            out.append(d);
    return out;
}

void TfrxReport::setVariable(const QString &name, const QString &expression) {
    // The name is marked supplied even when it is new. An existing entry keeps its original
    // spelling of the name.
    m_supplied.insert(name.toLower());
    for (TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = expression;
            return;
        }
    m_variables.append({name, expression});
}

void TfrxReport::setVariables(const QList<TfrxVariable> &v) {
    // Supplied names the new list still declares stay supplied. For example, supplied {a, b} with
    // declared A and c leaves {a}.
    m_variables = v;
    QSet<QString> declared;
    for (const TfrxVariable &var : m_variables)
        declared.insert(var.name.toLower());
    m_supplied.intersect(declared);
}

bool TfrxReport::variableSupplied(const QString &name) const { return m_supplied.contains(name.toLower()); }

void TfrxReport::setVariable(const QString &name, const QVariant &value) {
    QString expr;
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        // Integers are written as bare digits.
        expr = QString::number(value.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float:
        // The shortest text that reads back as the same number: 3252.13, not 3252.1300000000001.
        expr = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::Bool:
        expr = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    default: {
        QString t = value.toString();
        // Other types, dates included, become quoted text, with inner quotes doubled: O'Neil
        // becomes 'O''Neil'.
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        expr = QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
    setVariable(name, expr);
}

QString TfrxReport::variable(const QString &name) const {
    // The first entry whose name matches without case gives the value; an unknown name gives an
    // empty string.
    for (const TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    return {};
}

bool TfrxReport::hasVariable(const QString &name) const {
    for (const TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TfrxReport::removeVariable(const QString &name) {
    // Every entry with a matching name is removed, and the name is no longer supplied.
    m_variables.removeIf([&](const TfrxVariable &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_supplied.remove(name.toLower());
}

QString frxVariableList(const QStringList &names) {
    QStringList quoted;
    for (const QString &n : names)
        quoted << QStringLiteral("«%1»").arg(n);
    return quoted.join(QStringLiteral(", "));
}

// Sources are stored under the lower-case name, so registering the same name in any case replaces
// the earlier source.
void TfrxReport::registerDataSource(const QString &name, TfrxDataSource *source) { m_external.insert(name.toLower(), source); }

void TfrxReport::unregisterDataSource(const QString &name) { m_external.remove(name.toLower()); }

QByteArray TfrxReport::saveToBytes() const {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    saveToStream(b);
    return bytes;
}

void TfrxReport::loadFromBytes(const QByteArray &bytes) {
    // QBuffer needs a non-const array, and the copy shares its data with the argument.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    loadFromStream(b);
}

bool TfrxReport::loadFromFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened throws rather than returning false, so every return gives true.
    if (!f.open(QIODevice::ReadOnly))
        throw EfrxError(QStringLiteral("Не удалось открыть файл отчета \"%1\": %2").arg(path, f.errorString()));
    loadFromStream(f);
    // The path is recorded only after a load that did not throw.
    m_fileName = path;
    return true;
}

void TfrxReport::saveToFile(const QString &path) const {
    // Written beside the file and put in its place only when complete: a failed save leaves the
    // file that was there.
    QSaveFile f(path);
    auto failed = [&] {
        // The message uses the file's error text at the moment of the failure.
        return EfrxError(QStringLiteral("Не удалось записать файл отчета \"%1\": %2").arg(path, f.errorString()));
    };
    if (!f.open(QIODevice::WriteOnly))
        throw failed();
    try {
        saveToStream(f);
    } catch (const EfrxError &) {
        // Only EfrxError is caught here, and its message is replaced by the file error. The
        // temporary file is discarded, so the old file stays as it was.
        f.cancelWriting();
        throw failed();
    }
    // The temporary file replaces the target only when commit succeeds.
    if (!f.commit())
        throw failed();
}
