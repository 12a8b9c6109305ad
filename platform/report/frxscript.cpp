/*
 * Keeps a process-wide, mutex-guarded registry of script module factories and builds each
 * TfsScript from it. The constructor first adds the standard functions, then copies the factory
 * list under the lock and calls every factory in id order, so each module's constructor can add
 * its functions to the new script. Functions enter through AddMethod, which parses the declaration
 * with fsParseDeclaration and replaces any earlier method whose name matches ignoring case. The
 * file also holds the shared value-to-text conversion and the splitter that cuts text into plain
 * and bracketed expression parts.
 */
#include "frxscript.h"

#include "frxclass.h"

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <map>

namespace {
// Ids start at 1 and only grow, so a removed id is never reused. The ordered map keeps factories
// in registration order.
struct ModuleList {
    QMutex mutex;
    std::map<int, TfsRTTIModuleFactory> factories;
    int next = 1;
};
ModuleList &modules() {
    // As a function-local static it is created on first use, so registering from static
    // initialisers in other files does not depend on initialisation order.
    static ModuleList m;
    return m;
}
}   // namespace

int TfsRTTIModules::add(TfsRTTIModuleFactory factory) {
    ModuleList &m = modules();
    QMutexLocker lock(&m.mutex);
    const int id = m.next++;
    m.factories.emplace(id, std::move(factory));
    return id;
}

// Erasing an unknown id does nothing. Scripts already built keep their module instances; only
// scripts created later lack the module.
void TfsRTTIModules::remove(int id) {
    ModuleList &m = modules();
    QMutexLocker lock(&m.mutex);
    m.factories.erase(id);
}

bool fsParseDeclaration(const QString &declaration, QString &name, QStringList &paramTypes, QString &resultType) {
    // Captures: 1 is function or procedure, 2 the name, 4 the text inside the parentheses and 6
    // the result type. Case is ignored and a trailing semicolon is optional.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(function|procedure)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\((.*)\))?\s*(:\s*([A-Za-z_][A-Za-z0-9_]*))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaration);
    if (!m.hasMatch())
        return false;
    // The outputs are written while parsing goes on, so after a false return name, resultType and
    // paramTypes may already hold partial values.
    name = m.captured(2);
    resultType = m.captured(6).toLower();
    // A procedure may omit the result type; a function without one is rejected.
    if (m.captured(1).compare(u"function", Qt::CaseInsensitive) == 0 && resultType.isEmpty())
        return false;
    paramTypes.clear();
    const QString params = m.captured(4).trimmed();
    if (params.isEmpty())
        return true;
    // Each ';' group repeats its type once per name: "a: double; b, c: string" gives [double,
    // string, string]. A leading const or var is dropped. A group without a colon, names or type
    // fails the whole declaration.
    for (const QString &group : params.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = group.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        QString names = group.left(colon).trimmed();
        for (const QString &prefix : {QStringLiteral("const "), QStringLiteral("var ")})
            if (names.startsWith(prefix, Qt::CaseInsensitive))
                names = names.mid(prefix.size()).trimmed();
        const QString type = group.mid(colon + 1).trimmed().toLower();
        const QStringList list = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (list.isEmpty() || type.isEmpty())
            return false;
        for (int i = 0; i < list.size(); ++i)
            paramTypes.append(type);
    }
    return true;
}

void frxAddStandardFunctions(TfsScript *s);

TfsScript::TfsScript() {
    frxAddStandardFunctions(this);
    // Factories are copied while the lock is held and called after it is released, so a module
    // constructor that adds or removes a module does not block on the mutex this thread already
    // holds.
    std::vector<TfsRTTIModuleFactory> factories;
    {
        ModuleList &m = modules();
        QMutexLocker lock(&m.mutex);
        for (auto &[id, f] : m.factories)
            factories.push_back(f);
    }
    for (auto &f : factories)
        m_modules.push_back(f(this));
}

TfsScript::~TfsScript() = default;

void TfsScript::AddMethod(const QString &declaration, TfsCallMethod handler, const QString &category,
                          const QString &description) {
    TfsMethodInfo info;
    if (!fsParseDeclaration(declaration, info.name, info.paramTypes, info.resultType))
        throw EfrxError(QStringLiteral("Неверное объявление функции: \"%1\"").arg(declaration));
    info.declaration = declaration;
    info.description = description;
    info.category = category;
    info.handler = std::move(handler);
    // A name that matches ignoring case replaces the earlier entry in place and keeps its
    // position; a new name is appended. A bad declaration throws before the list changes.
    for (TfsMethodInfo &m : m_methods)
        if (m.name.compare(info.name, Qt::CaseInsensitive) == 0) {
            m = info;
            return;
        }
    m_methods.append(info);
}

void TfsScript::AddClass(const QString &className, const QString &ancestor) { m_classes.insert(className, ancestor); }

// Returns the first case-insensitive match, or nullptr when there is none. The pointer points into
// m_methods, so it is good only until the list next changes.
const TfsMethodInfo *TfsScript::findMethod(const QString &name) const {
    for (const TfsMethodInfo &m : m_methods)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// Categories come in order of first appearance. Methods added without a category together add one
// empty-string entry.
QStringList TfsScript::categories() const {
    QStringList out;
    for (const TfsMethodInfo &m : m_methods)
        if (!out.contains(m.category))
            out.append(m.category);
    return out;
}

QString frxValueToText(const QVariant &value) {
    // Invalid or null values give empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers as long as a double holds them exactly (2^53): codes such as
        // sheet × 100000000 + student print as digits, not in exponent form.
        if (d == std::floor(d) && std::abs(d) <= 9007199254740992.0)
            return QString::number(qint64(d));
        // Other doubles get up to 15 significant digits, with a comma as the decimal separator:
        // 2.5 gives "2,5".
        QString s = QString::number(d, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time exactly at midnight prints like a QDate, with no time part.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return value.toString();
    }
}

// Walks the text once. Outside brackets every character is plain, quotes included. "a[x]b" gives
// plain "a", expression "x", plain "b". Nested brackets stay inside one expression, so "[f([1])]"
// yields "f([1])".
QList<TfrxTextPart> frxSplitExpressions(const QString &text, QChar open, QChar close) {
    QList<TfrxTextPart> parts;
    QString plain;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == open) {
            // Find the matching close bracket, skipping nested brackets and text literals.
            int depth = 1;
            int j = i + 1;
            QChar quote;
            // Inside a quote only the same quote character ends it, so the bracket in 'a]b' does
            // not count. The doubled '' in a literal closes and reopens the quote, which has the
            // same effect.
            while (j < n && depth > 0) {
                const QChar d = text[j];
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == u'\'' || d == u'"') {
                    quote = d;
                } else if (d == open) {
                    ++depth;
                } else if (d == close) {
                    --depth;
                }
                ++j;
            }
            if (depth != 0) {   // unbalanced: plain text
                plain += text.mid(i);
                break;
            }
            if (!plain.isEmpty()) {
                parts.append({false, plain});
                plain.clear();
            }
            // j is one past the closing bracket, so the length j - i - 2 leaves out both brackets.
            // For "a[x]b", i is 1 and j is 4, giving mid(2, 1) = "x". Empty brackets "[]" give an
            // empty expression part.
            parts.append({true, text.mid(i + 1, j - i - 2)});
            i = j;
            continue;
        }
        plain += c;
        ++i;
    }
    // Trailing plain text is flushed here; empty input yields no parts.
    if (!plain.isEmpty())
        parts.append({false, plain});
    return parts;
}
