// The template format: XML with one element per component, named by its class; properties are
// attributes ("Font.Name" for a property of a sub-object); the report element carries the
// format's version, its variables and its script.
#include "frxclass.h"
#include "frxdata.h"
#include "valuetext.h"

#include <QMetaProperty>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <map>
#include <memory>

namespace {

// Saves a report template as XML and loads it back. Saving walks the component tree from the
// report down. Each component becomes an element, and its writable properties that differ from a
// cached default instance of its class become attributes. Sub-objects flatten into dotted names,
// and elements the reader could not place are written back unchanged after the children. Loading
// checks the root and its version, then reads attributes and children recursively, turning each
// attribute path into a property write through the matching text conversion. Problems become
// warnings on the report, while a parse error throws and leaves the report empty.
const QString kVariables = QStringLiteral("Variables");
const QString kVariable = QStringLiteral("Variable");
const QString kScript = QStringLiteral("Script");
const QString kParam = QStringLiteral("Param");

// A property counts as a sub-object when its type is a QObject class derived from TfrxPersistent;
// such a property is stored as dotted attributes of its own properties, never as one value.
bool isPersistentProperty(const QMetaProperty &p) {
    const QMetaObject *m = p.metaType().metaObject();
    return m && m->inherits(&TfrxPersistent::staticMetaObject);
}

QObject *subObject(QObject *o, const QMetaProperty &p) { return p.read(o).value<QObject *>(); }

// Gives the text form of a value, which fromText reads back: enums by key name, bools as true or
// false, doubles with 15 significant digits (0.1 gives 0.1), byte arrays as Base64, string lists
// joined by newlines, and anything else through QVariant's own conversion.
QString toText(const QMetaProperty &p, const QVariant &v) {
    if (p.isEnumType())
        return QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QColor: {
        QColor c = v.value<QColor>();
        if (!c.isValid())
            return QString();
        // An opaque color keeps six hex digits, and a translucent one gets its alpha first: red at
        // alpha 128 gives #80ff0000. An invalid color is written as empty text, which fromText
        // reads back as an invalid color.
        return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    case QMetaType::QStringList:
        return v.toStringList().join(QLatin1Char('\n'));
    default:
        return v.toString();
    }
}

// Parses text into a value of the property's own type. It returns false on text the type rejects
// (an unknown enum key, a non-number, an unknown color name), so the caller can warn; Base64,
// lists and strings accept any text.
bool fromText(const QMetaProperty &p, const QString &text, QVariant &out) {
    if (p.isEnumType()) {
        bool ok = false;
        int value = p.enumerator().keyToValue(text.toLatin1().constData(), &ok);
        if (!ok)
            return false;
        out = value;
        return true;
    }
    bool ok = true;
    switch (p.metaType().id()) {
    case QMetaType::Bool: {
        // The accepted bool spellings are left to kw::textToBool, and no value means the text is
        // rejected.
        const std::optional<bool> b = kw::textToBool(text);
        if (!b)
            return false;
        out = *b;
        return true;
    }
    case QMetaType::Int:
        out = text.toInt(&ok);
        return ok;
    case QMetaType::Double:
        out = text.toDouble(&ok);
        return ok;
    case QMetaType::QColor:
        if (text.isEmpty()) {
            out = QColor();
            return true;
        }
        out = QColor(text);
        return out.value<QColor>().isValid();
    case QMetaType::QByteArray:
        out = QByteArray::fromBase64(text.toLatin1());
        return true;
    case QMetaType::QStringList:
        // Empty text means an empty list, because splitting it would give a list of one empty
        // string.
        out = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        return true;
    default:
        out = text;
        return true;
    }
}

// A default instance of each class, to store only properties that differ from it.
QObject *defaultInstance(const QMetaObject *meta) {
    // Keeps one default object per class for the life of the program. Each is built on first use
    // with a null parent through the class's invokable constructor, and the cache owns it.
    static std::map<const QMetaObject *, std::unique_ptr<QObject>> cache;
    auto it = cache.find(meta);
    if (it != cache.end())
        return it->second.get();
    QObject *o = meta->newInstance(Q_ARG(QObject *, nullptr));
    cache[meta].reset(o);
    return o;
}

// A class declares frxAlwaysStored as true in its class info to have every property written,
// defaults included.
bool alwaysStored(const QObject *o) {
    const QMetaObject *m = o->metaObject();
    int i = m->indexOfClassInfo("frxAlwaysStored");
    return i >= 0 && QByteArray(m->classInfo(i).value()) == "true";
}

// Writes o's own properties as attributes named prefix plus property name, starting after
// QObject's properties so objectName is left out, and skips values equal to the same property of
// def. Without def, or when o is always stored, every writable property is written. Sub-objects
// recurse with the prefix extended, so Font's Name becomes Font.Name.
void writeProperties(QXmlStreamWriter &w, const QObject *o, const QObject *def, const QString &prefix) {
    const QMetaObject *m = o->metaObject();
    const bool all = alwaysStored(o) || !def;
    for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
        QMetaProperty p = m->property(i);
        const QString name = prefix + QString::fromLatin1(p.name());
        if (isPersistentProperty(p)) {
            QObject *sub = subObject(const_cast<QObject *>(o), p);
            QObject *subDef = def ? subObject(const_cast<QObject *>(def), p) : nullptr;
            if (sub)
                writeProperties(w, sub, subDef, name + QLatin1Char('.'));
            continue;
        }
        // Read-only values are skipped because the reader could not set them. The top-level Name
        // is written by writeComponent from the component's name.
        if (!p.isWritable() || (prefix.isEmpty() && p.name() == QByteArray("Name")))
            continue;
        const QVariant v = p.read(o);
        if (!all && def && p.read(def) == v)
            continue;
        w.writeAttribute(name, toText(p, v));
    }
}

void copyElement(QXmlStreamReader &r, QXmlStreamWriter &w) {
    // r is on a start element: copy it and everything inside it. Only the element's own start
    // tag is indented: inside it the text is kept as it was read, so that the size stays that
    // of the element however deep it nests (indenting each level would grow as its square).
    const bool formatted = w.autoFormatting();
    // depth counts open elements. For b nested in a: start a gives 1, start b gives 2, end b gives
    // 1, end a gives 0, so the loop stops on the matching end tag and leaves the reader there for
    // the caller.
    int depth = 0;
    do {
        if (r.tokenType() == QXmlStreamReader::StartElement)
            ++depth;
        else if (r.tokenType() == QXmlStreamReader::EndElement)
            --depth;
        w.writeCurrentToken(r);
        if (depth == 0)
            break;
        w.setAutoFormatting(false);
        r.readNext();
    } while (!r.atEnd());
    // Restores the caller's formatting even when the input ends early.
    w.setAutoFormatting(formatted);
}

// Writes back each top-level element of a fragment kept by keepUnknown, in order.
void writeRaw(QXmlStreamWriter &w, const QString &fragment) {
    QXmlStreamReader r(fragment);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            copyElement(r, w);
        }
    }
}

// Writes one component as an element named after its class, then a data set's parameters, the
// children in their order, and last the kept unknown elements. A template that is read and saved
// again therefore keeps what this program does not know.
void writeComponent(QXmlStreamWriter &w, const TfrxComponent *c) {
    w.writeStartElement(QString::fromLatin1(c->metaObject()->className()));
    if (!c->name().isEmpty())
        w.writeAttribute(QStringLiteral("Name"), c->name());
    auto report = qobject_cast<const TfrxReport *>(c);
    if (report)
        w.writeAttribute(QStringLiteral("Version"), QString::number(TfrxReport::formatVersion));
    // The default is of the component's exact class, so only properties changed from that class's
    // fresh state are stored.
    QObject *def = defaultInstance(c->metaObject());
    // The report's script is an element of its own, and its version is written above.
    if (report) {
        const QMetaObject *m = c->metaObject();
        // The report's attributes are written here without the alwaysStored check. Name and
        // Version are skipped because they were written above, and ScriptText is skipped because
        // it goes into the Script element.
        for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
            QMetaProperty p = m->property(i);
            const QByteArray n = p.name();
            if (n == "Name" || n == "Version" || n == "ScriptText")
                continue;
            if (isPersistentProperty(p)) {
                writeProperties(w, subObject(const_cast<TfrxComponent *>(c), p), subObject(def, p),
                                QString::fromLatin1(n) + QLatin1Char('.'));
                continue;
            }
            const QVariant v = p.read(c);
            if (p.isWritable() && p.read(def) != v)
                w.writeAttribute(QString::fromLatin1(n), toText(p, v));
        }
        // Each variable becomes a Variable element with Name and Value attributes; an empty list
        // writes no Variables element.
        if (!report->variables().isEmpty()) {
            w.writeStartElement(kVariables);
            for (const TfrxVariable &v : report->variables()) {
                w.writeStartElement(kVariable);
                w.writeAttribute(QStringLiteral("Name"), v.name);
                w.writeAttribute(QStringLiteral("Value"), v.value);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        if (!report->scriptText().isEmpty()) {
            w.writeStartElement(kScript);
            // The script is element text, so the writer escapes it and readElementText gives back
            // the same characters.
            w.writeCharacters(report->scriptText());
            w.writeEndElement();
        }
    } else {
        writeProperties(w, c, def, QString());
    }
    if (auto ds = qobject_cast<const TfrxDataSet *>(c)) {
        // A data set's parameters become Param elements with Name and Expression, which
        // readChildren reads back into new TfrxParamItem objects.
        for (TfrxParamItem *p : ds->params()) {
            w.writeStartElement(kParam);
            w.writeAttribute(QStringLiteral("Name"), p->name());
            w.writeAttribute(QStringLiteral("Expression"), p->expression());
            w.writeEndElement();
        }
    }
    for (const TfrxComponent *child : c->components())
        writeComponent(w, child);
    for (const QString &raw : c->unknownElements)
        writeRaw(w, raw);
    w.writeEndElement();
}

}   // namespace

// Reads a template into a report from a stream reader at its start. Warnings are collected on the
// report, and EfrxError is thrown only when the XML cannot be parsed, is empty, or has a root
// other than the report.
class TfrxXmlReader {
public:
    TfrxXmlReader(TfrxReport *report, QXmlStreamReader &r) : m_report(report), m_r(r) {}

    void read() {
        // Skips the prolog, comments and whitespace to reach the root element.
        while (!m_r.atEnd() && !m_r.isStartElement())
            m_r.readNext();
        if (m_r.hasError() || !m_r.isStartElement())
            throw EfrxError(QStringLiteral("Шаблон отчета не прочитан: %1").arg(m_r.hasError() ? m_r.errorString() : QStringLiteral("пустой файл")));
        if (m_r.name() != u"TfrxReport")
            throw EfrxError(QStringLiteral("Шаблон отчета не прочитан: корневой элемент \"%1\" вместо \"TfrxReport\"")
                                .arg(m_r.name().toString()));
        // The version only warns: when it is unreadable or newer than formatVersion the template
        // is still read, and the text is kept as it was.
        const QString version = m_r.attributes().value(QStringLiteral("Version")).toString();
        bool ok = false;
        const int v = version.toInt(&ok);
        if (!ok)
            warn(QStringLiteral("Версия шаблона \"%1\" не распознана").arg(version));
        else if (v > TfrxReport::formatVersion)
            warn(QStringLiteral("Шаблон сохранен более новой версией формата (%1, программа знает %2)")
                     .arg(v)
                     .arg(TfrxReport::formatVersion));
        m_report->m_version = version;
        // Version was handled above; passing it on to setPath would produce a warning.
        readAttributes(m_report, {QStringLiteral("Version")});
        readChildren(m_report);
        // The reader stops at the first malformed token, so a parse error shows up only here,
        // after everything before it has been read.
        if (m_r.hasError())
            throw EfrxError(QStringLiteral("Шаблон отчета не прочитан: %1 (строка %2)").arg(m_r.errorString()).arg(m_r.lineNumber()));
    }

private:
    void warn(const QString &text) { m_report->m_loadWarnings.append(text); }
    QString where(const QObject *o) const {
        return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    }

    // Sets a property from its attribute path, one dotted segment per nesting level: Font.Name
    // finds Font on o, checks that it is a persistent sub-object, and sets Name on it. It returns
    // false on an unknown name, a read-only or plain property in the path, text the type rejects,
    // or a failed write.
    bool setPath(QObject *o, const QString &path, const QString &text) {
        const int dot = path.indexOf(QLatin1Char('.'));
        const QString head = dot < 0 ? path : path.left(dot);
        const QMetaObject *m = o->metaObject();
        const int idx = m->indexOfProperty(head.toLatin1().constData());
        // indexOfProperty gives -1 for an unknown name, and both that and QObject's own properties
        // fall below this bound.
        if (idx < QObject::staticMetaObject.propertyCount())
            return false;
        QMetaProperty p = m->property(idx);
        if (dot >= 0) {
            if (!isPersistentProperty(p))
                return false;
            QObject *sub = subObject(o, p);
            return sub && setPath(sub, path.mid(dot + 1), text);
        }
        if (!p.isWritable())
            return false;
        QVariant v;
        if (!fromText(p, text, v))
            return false;
        return p.write(o, v);
    }

    // Applies every attribute of the current start element to o except those in skip. Name becomes
    // the object name, and each failed attribute adds a warning with its line rather than stopping
    // the load.
    void readAttributes(QObject *o, const QStringList &skip = {}) {
        const auto attrs = m_r.attributes();
        for (const QXmlStreamAttribute &a : attrs) {
            const QString n = a.name().toString();
            if (skip.contains(n))
                continue;
            if (n == u"Name") {
                o->setObjectName(a.value().toString());
                continue;
            }
            if (!setPath(o, n, a.value().toString()))
                warn(QStringLiteral("Неизвестное или неверное свойство \"%1\"=\"%2\" у \"%3\" (строка %4)")
                         .arg(n, a.value().toString(), where(o))
                         .arg(m_r.lineNumber()));
        }
    }

    // Copies the whole current element into a string on the parent and leaves the reader on its
    // end tag, so saving writes it back as it was.
    void keepUnknown(TfrxComponent *parent) {
        warn(QStringLiteral("Неизвестный элемент \"%1\" в \"%2\" (строка %3) сохранен без изменений")
                 .arg(m_r.name().toString(), where(parent))
                 .arg(m_r.lineNumber()));
        QString raw;
        QXmlStreamWriter w(&raw);
        copyElement(m_r, w);
        parent->unknownElements.append(raw);
    }

    // Reads the elements inside parent until parent's end tag. Each branch consumes its element up
    // to that element's own end tag, which is why the first end tag met here is parent's.
    void readChildren(TfrxComponent *parent) {
        while (!m_r.atEnd()) {
            m_r.readNext();
            if (m_r.isEndElement())
                return;
            if (!m_r.isStartElement())
                continue;
            const QString name = m_r.name().toString();
            auto report = qobject_cast<TfrxReport *>(parent);
            if (report && name == kVariables) {
                readVariables(report);
                continue;
            }
            if (report && name == kScript) {
                report->setScriptText(m_r.readElementText());
                continue;
            }
            if (auto ds = qobject_cast<TfrxDataSet *>(parent); ds && name == kParam) {
                // The data set is the new parameter's parent; its attributes set it, and anything
                // inside the Param element is skipped.
                auto p = new TfrxParamItem(ds);
                readAttributes(p);
                m_r.skipCurrentElement();
                continue;
            }
            // An element is kept as unknown when no class is registered under its name or the
            // parent refuses that class as a child.
            const QMetaObject *meta = TfrxClasses::find(name);
            if (!meta || !parent->acceptsChild(meta)) {
                keepUnknown(parent);
                continue;
            }
            TfrxComponent *child = TfrxClasses::create(name, parent);
            readAttributes(child);
            readChildren(child);
        }
    }

    // Replaces the report's variables with the Variable elements inside Variables, in order. Other
    // elements are skipped with a warning, and missing attributes give empty text.
    void readVariables(TfrxReport *report) {
        QList<TfrxVariable> vars;
        while (m_r.readNextStartElement()) {
            if (m_r.name() == kVariable) {
                vars.append({m_r.attributes().value(QStringLiteral("Name")).toString(), m_r.attributes().value(QStringLiteral("Value")).toString()});
            } else {
                warn(QStringLiteral("Неизвестный элемент \"%1\" в списке переменных (строка %2) пропущен")
                         .arg(m_r.name().toString())
                         .arg(m_r.lineNumber()));
            }
            m_r.skipCurrentElement();
        }
        report->setVariables(vars);
    }

    TfrxReport *m_report;
    QXmlStreamReader &m_r;
};

// Clears this report, then loads a template into it; the modified flag is reset only after a
// successful read.
void TfrxReport::loadFromStream(QIODevice &device) {
    clear();
    QXmlStreamReader r(&device);
    TfrxXmlReader reader(this, r);
    try {
        reader.read();
    } catch (...) {
        // A template that cannot be read leaves an empty report, not half of one.
        const QStringList warnings = m_loadWarnings;
        clear();
        m_loadWarnings = warnings;
        throw;
    }
    m_modified = false;
}

// Writes the report as indented XML, one space per level, starting from the report element. A
// write error on the device throws EfrxError with the device's message.
void TfrxReport::saveToStream(QIODevice &device) const {
    QXmlStreamWriter w(&device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    writeComponent(w, this);
    w.writeEndDocument();
    if (w.hasError())
        throw EfrxError(QStringLiteral("Шаблон отчета не записан: %1").arg(device.errorString()));
}
