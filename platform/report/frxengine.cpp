/*
 * Runs a report template into prepared pages. run registers the components and data, installs the
 * script runtime and runs the report's script, shows the dialog pages, and then makes one pass
 * over each visible report page, or two when TotalPages is used anywhere. For each page,
 * buildStructure nests data bands with their headers and footers into Nodes, and collectAggregates
 * rewrites SUM/COUNT/AVG/MIN/MAX calls into __rt.agg(id). printNode walks the rows and groups,
 * printBand lays a band out with layoutBand, and placeOutput moves it to a new page or splits it
 * when it does not fit. Expressions go through calc, which tries fast paths first and otherwise
 * translates the expression to JavaScript inside a with(__scope) proxy that calls back into
 * has/get. A watchdog thread interrupts script code that runs past the report's time limit.
 */
#include "frxengine.h"

#include "clock.h"

#include "frxcross.h"
#include "frxdata.h"
#include "frxdialog.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

// Interrupts script code that runs longer than the report's limit: a thread of its own looks at
// the call in progress a few times a second. Starting and ending a call only notes the time, so
// expressions evaluated for every row stay cheap.
class TfrxEngine::Watchdog {
public:
    using Clock = std::chrono::steady_clock;
    // The check period is a quarter of the limit, clamped to 5–250 ms: a 2000 ms limit gives 250
    // ms, and a 10 ms limit gives 5 ms. An overrun is therefore caught at most one period late.
    // The thread starts in the body, after every member it reads has been initialised.
    Watchdog(QJSEngine *js, int limitMs) : m_js(js), m_limit(std::chrono::milliseconds(limitMs)) {
        const auto quarter = m_limit / 4;
        m_period = std::clamp<Clock::duration>(quarter, std::chrono::milliseconds(5), std::chrono::milliseconds(250));
        m_thread = std::thread([this] { watch(); });
    }
    // The thread must be stopped and joined before the mutex, condition variable and engine
    // pointer it uses are destroyed.
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Only the start time is noted; the thread compares now − m_started against the limit.
    void begin() {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_started = Clock::now();
    }
    void end() {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    // Read under the lock because the watcher thread sets it.
    bool fired() {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }
    // Clears the engine's interrupted state too; without this, every later script run would keep
    // aborting at once.
    void reset() {
        std::lock_guard lock(m_mutex);
        m_fired = false;
        m_js->setInterrupted(false);
    }
    int limitMs() const { return int(std::chrono::duration_cast<std::chrono::milliseconds>(m_limit).count()); }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // Returns early only when stop is set; otherwise it wakes once per period to look at
            // the call in progress.
            m_wake.wait_for(lock, m_period, [this] { return m_stop; });
            if (m_stop)
                break;
            // Fires at most once until reset, because m_fired stays set.
            // QJSEngine::setInterrupted(true) makes the running JavaScript abort, and calls from
            // this thread are allowed.
            if (m_running && !m_fired && Clock::now() - m_started >= m_limit) {
                m_fired = true;
                m_js->setInterrupted(true);
            }
        }
    }
    QJSEngine *m_js;
    Clock::duration m_limit, m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false, m_running = false, m_fired = false;
    Clock::time_point m_started;
    std::thread m_thread;
};

// One run of script code from the engine; only the outermost one is timed.
class TfrxEngine::ScriptCall {
public:
    // Only the step from depth 0 to 1 starts the timer, and only the step from 1 to 0 stops it. A
    // script that calls back into calc therefore runs under the same timer as its caller. The
    // destructor stops the timer even when an exception leaves the scope.
    explicit ScriptCall(TfrxEngine &e) : m_e(e) {
        if (m_e.m_scriptDepth++ == 0 && m_e.m_watchdog)
            m_e.m_watchdog->begin();
    }
    ~ScriptCall() {
        if (--m_e.m_scriptDepth == 0 && m_e.m_watchdog)
            m_e.m_watchdog->end();
    }
    ScriptCall(const ScriptCall &) = delete;
    ScriptCall &operator=(const ScriptCall &) = delete;

private:
    TfrxEngine &m_e;
};

// One per dataset name. row is the current row, opened tells whether open has run in this run, and
// fieldIndex caches name-to-column lookups, including −1 for a missing field. Each open clears
// that cache.
struct TfrxEngine::DataState {
    QString name;
    TfrxDataSet *component = nullptr;
    TfrxDataSource *source = nullptr;
    int row = 0;
    bool opened = false;
    QHash<QString, int> fieldIndex;
};

// A data band with the header and group headers that precede it in vertical order, the footers
// that follow it, and the data bands nested one level deeper.
struct TfrxEngine::Node {
    TfrxDataBand *band = nullptr;
    TfrxHeader *header = nullptr;
    TfrxFooter *footer = nullptr;
    QList<TfrxGroupHeader *> groups;
    QList<TfrxGroupFooter *> groupFooters;   // same index as groups; may hold nulls
    std::vector<std::unique_ptr<Node>> children;
};

// One per aggregate call found in an expression. dataBand is the band whose printing feeds it, and
// agg(id) reads the result.
struct TfrxEngine::Aggregate {
    enum Kind { Sum, Count, Avg, Min, Max };
    Kind kind = Sum;
    QString expression;        // empty: count rows
    TfrxBand *dataBand = nullptr;
    TfrxBand *resetBand = nullptr;   // reset after this band prints
    bool pageReset = false;
    // Fed before the band is laid out, so the value shown in a data band already includes the
    // current row.
    bool running = false;
    double sum = 0;
    qint64 count = 0;
    // Invalid until the first non-null value arrives; until then agg returns null for MIN and MAX.
    QVariant min, max;
    void reset() {
        sum = 0;
        count = 0;
        min = max = QVariant();
    }
};

namespace {

// Tolerance in layout units for comparing positions, so rounding does not cause extra page breaks
// or splits.
constexpr double kEps = 0.01;

// DS."FIELD" or DS.FIELD
bool splitFieldRef(const QString &ref, QString &ds, QString &field) {
    const int dot = ref.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    ds = ref.left(dot).trimmed();
    field = ref.mid(dot + 1).trimmed();
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2);
    return !ds.isEmpty() && !field.isEmpty();
}

// Builds a double-quoted JavaScript literal. Quote, backslash, CR, LF and tab are escaped, and so
// are U+2028/U+2029, which would end a line inside JavaScript source. For example, a"b becomes
// "a\"b".
QString jsString(const QString &s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// A whole expression that is one text literal ('...' with '' for an apostrophe) or a number.
bool literalValue(const QString &e, QVariant &out) {
    const QString s = e.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) {
        QString inner;
        for (int i = 1; i < s.size() - 1; ++i) {
            if (s[i] == u'\'') {
                if (i + 1 < s.size() - 1 && s[i + 1] == u'\'') {
                    inner += u'\'';
                    ++i;
                    continue;
                }
                return false;   // not a single literal
            }
            inner += s[i];
        }
        out = inner;
        return true;
    }
    // Only an optional minus, digits and an optional dot with more digits are accepted, with no
    // exponent or plus sign. "12" becomes qint64 12. "1.5", or an integer too long for qint64,
    // becomes a double.
    static const QRegularExpression num(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
    if (num.match(s).hasMatch()) {
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        out = ok ? QVariant(i) : QVariant(s.toDouble());
        return true;
    }
    return false;
}

// Compares as numbers only when both values convert and neither is a QString, so '10' and '9' held
// as text are compared as text. Otherwise dates are compared as date-times, and everything else
// with a locale-aware text comparison. qint64 10 against double 9.5 gives 1.
int compareValues(const QVariant &a, const QVariant &b) {
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return da < db ? -1 : (da > db ? 1 : 0);
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    return QString::localeAwareCompare(a.toString(), b.toString());
}

// A null value and a non-null value are different groups even when both print as empty text.
// Otherwise the text forms are compared, so values of different types with the same text stay in
// one group.
bool sameGroup(const QVariant &a, const QVariant &b) {
    if (a.isNull() != b.isNull())
        return false;
    return a.toString() == b.toString();
}

}   // namespace

// Without a positive time limit no watchdog thread exists, and checkInterrupted returns at once.
TfrxEngine::TfrxEngine(TfrxReport *report) : m_report(report), m_functions(std::make_unique<TfsScript>()) {
    m_js.installExtensions(QJSEngine::ConsoleExtension);
    if (report->scriptTimeLimitMs > 0)
        m_watchdog = std::make_unique<Watchdog>(&m_js, report->scriptTimeLimitMs);
}

void TfrxEngine::checkInterrupted(const QString &where) {
    if (!m_watchdog || !m_watchdog->fired())
        return;
    // The limit is shown in seconds with three significant digits, so 2500 ms prints as 2.5.
    const QString message = QStringLiteral("Сценарий отчета прерван: %1 выполнялся дольше %2 с (возможно, бесконечный цикл)")
                                .arg(where)
                                .arg(m_watchdog->limitMs() / 1000.0, 0, 'g', 3);
    if (m_scriptDepth == 0)
        m_watchdog->reset();   // inner calls leave the engine stopped until the outermost returns
    throw EfrxError(message);
}

// Lets each template dataset drop the source it made for this run; sources handed in by the
// program are not touched here.
TfrxEngine::~TfrxEngine() {
    for (TfrxDataSet *ds : m_report->dataSets())
        ds->releaseSource();
}

// ---- expressions ----------------------------------------------------------------------------

bool TfrxEngine::has(const QString &name) const {
    if (name.isEmpty())
        return false;
    if (m_scriptVars.contains(name.toLower()) || m_report->hasVariable(name) || m_data.contains(name.toLower()))
        return true;
    static const QStringList system = {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Page"),
                                       QStringLiteral("TotalPages"), QStringLiteral("Line")};
    if (system.contains(name))
        return true;
    return m_components.contains(name);
}

// Uses the same order as has, so when names collide a script variable hides a report variable,
// which hides a dataset. A dataset name yields a __mkds proxy whose properties read fields of the
// current row.
QJSValue TfrxEngine::get(const QString &name) {
    if (auto it = m_scriptVars.find(name.toLower()); it != m_scriptVars.end())
        return it.value();
    if (m_report->hasVariable(name)) {
        // Called from script code: errors go back to it as script errors.
        try {
            return toJs(variableValue(name));
        } catch (const EfrxError &e) {
            m_js.throwError(e.message());
            return {};
        }
    }
    bool found = false;
    QVariant sys = evalSystem(name, found);
    if (found)
        return toJs(sys);
    if (m_data.contains(name.toLower())) {
        QJSValue make = m_js.globalObject().property(QStringLiteral("__mkds"));
        return make.call({QJSValue(name)});
    }
    if (TfrxComponent *c = m_components.value(name))
        return wrap(c);
    return QJSValue(QJSValue::UndefinedValue);
}

// Target of <name> references produced by translate. Unlike get, it raises a script error when the
// name is neither a script variable, a system name nor a report variable.
QJSValue TfrxEngine::v(const QString &name) {
    if (auto it = m_scriptVars.find(name.toLower()); it != m_scriptVars.end())
        return it.value();
    bool found = false;
    QVariant sys = evalSystem(name, found);
    if (found)
        return toJs(sys);
    if (!m_report->hasVariable(name)) {
        m_js.throwError(QStringLiteral("Переменная \"%1\" не найдена").arg(name));
        return {};
    }
    try {
        return toJs(variableValue(name));
    } catch (const EfrxError &e) {
        m_js.throwError(e.message());
        return {};
    }
}

// Turns EfrxError into a JavaScript exception, so script try/catch sees it and calc reports it as
// an expression error.
QJSValue TfrxEngine::f(const QString &dataSet, const QString &field) {
    try {
        return toJs(fieldValue(dataSet, field));
    } catch (const EfrxError &e) {
        m_js.throwError(e.message());
        return {};
    }
}

// An unknown id gives 0, and AVG over no values gives 0 instead of dividing by zero. A sum of 10
// over 4 values gives 2.5.
QJSValue TfrxEngine::agg(int id) {
    if (id < 0 || id >= int(m_aggregates.size()))
        return QJSValue(0);
    const Aggregate &a = *m_aggregates[id];
    switch (a.kind) {
    case Aggregate::Sum: return QJSValue(a.sum);
    case Aggregate::Count: return QJSValue(double(a.count));
    case Aggregate::Avg: return QJSValue(a.count ? a.sum / double(a.count) : 0.0);
    case Aggregate::Min: return a.min.isValid() ? toJs(a.min) : QJSValue(QJSValue::NullValue);
    case Aggregate::Max: return a.max.isValid() ? toJs(a.max) : QJSValue(QJSValue::NullValue);
    }
    return {};
}

// Converts each JavaScript argument by the declared parameter type. Integer types try toLongLong
// and otherwise round the double, so 2.5 becomes 3. Text types go through frxValueToText. Date
// text is parsed as dd.MM.yyyy and stays text when it does not parse. Arguments beyond the
// declared types pass through fromJs. The handler receives the method name in upper case.
QJSValue TfrxEngine::call(int method, const QJSValue &args) {
    const auto &methods = m_functions->methods();
    if (method < 0 || method >= methods.size())
        return {};
    const TfsMethodInfo &m = methods[method];
    QVariantList params;
    const int n = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
        QJSValue a = args.property(quint32(i));
        const QString type = i < m.paramTypes.size() ? m.paramTypes[i] : QString();
        QVariant v;
        if (type == u"integer" || type == u"longint" || type == u"int64" || type == u"byte" || type == u"word" ||
            type == u"cardinal" || type == u"smallint") {
            QVariant raw = fromJs(a);
            bool ok = false;
            v = raw.toLongLong(&ok);
            if (!ok)
                v = qint64(std::llround(raw.toDouble()));
        } else if (type == u"double" || type == u"extended" || type == u"real" || type == u"currency" || type == u"single") {
            v = fromJs(a).toDouble();
        } else if (type == u"boolean") {
            v = a.toBool();
        } else if (type == u"string" || type == u"ansistring" || type == u"widestring" || type == u"char") {
            v = frxValueToText(fromJs(a));
        } else if (type == u"tdate" || type == u"tdatetime") {
            QVariant raw = fromJs(a);
            if (raw.typeId() == QMetaType::QString) {
                QDateTime dt = QDateTime::fromString(raw.toString(), QStringLiteral("dd.MM.yyyy"));
                v = dt.isValid() ? dt : raw;
            } else {
                v = raw;
            }
        } else {
            v = fromJs(a);
        }
        params.append(v);
    }
    // Too few arguments is an error, checked after conversion; extra arguments are passed on.
    if (n < m.paramTypes.size()) {
        m_js.throwError(QStringLiteral("Функция %1: ожидается аргументов: %2, передано: %3").arg(m.name).arg(m.paramTypes.size()).arg(n));
        return {};
    }
    try {
        return toJs(m.handler(m.name.toUpper(), params));
    } catch (const EfrxError &e) {
        m_js.throwError(e.message());
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    }
    return {};
}

QJSValue TfrxEngine::wrap(QObject *object) {
    // The report and the engine own what scripts see: marked before the script engine makes its
    // wrapper, which would otherwise take the object as its own (free it when collected, let a
    // script destroy() it).
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return m_js.newQObject(object);
}

// Names are lower-cased, so Set('X') and Get('x') refer to the same value. The counter grows only
// for new names, which invalidates calc's cached field references.
void TfrxEngine::setVar(const QString &name, const QJSValue &value) {
    const QString key = name.toLower();
    if (!m_scriptVars.contains(key))
        ++m_scriptVarsAdded;   // a new name may hide a field reference found before
    m_scriptVars.insert(key, value);
}

// Every numeric type becomes a JavaScript number (double). A QDate becomes a Date at local
// midnight, and a null or invalid value becomes null.
QJSValue TfrxEngine::toJs(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return QJSValue(QJSValue::NullValue);
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return QJSValue(v.toDouble());
    case QMetaType::Bool:
        return QJSValue(v.toBool());
    case QMetaType::QString:
        return QJSValue(v.toString());
    case QMetaType::QDate:
        return m_js.toScriptValue(QDateTime(v.toDate(), QTime(0, 0)));
    default:
        return m_js.toScriptValue(v);
    }
}

// A finite whole number under 9e15 in magnitude comes back as qint64, so 3.0 becomes 3; 2.5, NaN
// and 1e16 stay double. Byte arrays are kept, and any other object becomes its string form.
QVariant TfrxEngine::fromJs(const QJSValue &v) const {
    if (v.isNull() || v.isUndefined())
        return QVariant();
    if (v.isBool())
        return v.toBool();
    if (v.isNumber()) {
        const double d = v.toNumber();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15)
            return qint64(d);
        return d;
    }
    if (v.isString())
        return v.toString();
    if (v.isDate())
        return v.toDateTime();
    QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::QByteArray)
        return var;
    return v.toString();
}

// Names are matched exactly after trimming. Page is the number of pages output so far, which is
// the current page number. TotalPages is the count stored after a pass. Date and Time come from
// m_now, fixed once at the start of run, so every page shows the same moment.
QVariant TfrxEngine::evalSystem(const QString &name, bool &found) const {
    found = true;
    const QString n = name.trimmed();
    if (n == u"Page#" || n == u"Page")
        return m_out ? qint64(m_out->pages.size()) : qint64(0);
    if (n == u"TotalPages#" || n == u"TotalPages")
        return qint64(m_totalPages);
    if (n == u"Line#" || n == u"Line")
        return qint64(m_lineNo);
    if (n == u"Date")
        return m_now.date();
    if (n == u"Time")
        return m_now.time().toString(QStringLiteral("hh:mm:ss"));
    found = false;
    return {};
}

// Returns the spelling from the template's variable list, so the samples list uses the declared
// form rather than the caller's casing.
QString TfrxEngine::declaredName(const QString &name) const {
    for (const TfrxVariable &v : m_report->variables())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.name;
    return name;
}

// m_evaluating is the stack of variables being computed. With A = <B> and B = <A>, the second
// entry into A throws instead of recursing forever. An empty or literal value counts as a sample
// unless the program supplied the variable, and each sample name is recorded once.
QVariant TfrxEngine::variableValue(const QString &name) {
    const QString key = name.toLower();
    if (m_evaluating.contains(key))
        throw EfrxError(QStringLiteral("Переменная \"%1\" ссылается сама на себя").arg(name));
    m_evaluating.append(key);
    QVariant value;
    try {
        const QString expr = m_report->variable(name);
        bool sample = false;
        if (expr.trimmed().isEmpty()) {
            value = QVariant();
            sample = true;
        } else if (literalValue(expr, value)) {
            sample = true;
        } else {
            value = calc(expr);   // the template's own formula, not a sample
        }
        // A literal the program did not supply is the template's sample of the value.
        if (sample && !m_report->variableSupplied(name) && !m_samples.contains(name, Qt::CaseInsensitive))
            m_samples.append(declaredName(name));
    } catch (...) {
        // Unmarked on failure too; otherwise a variable whose formula failed once would later be
        // reported as referring to itself.
        m_evaluating.removeAll(key);
        throw;
    }
    m_evaluating.removeAll(key);
    return value;
}

// Rewrites template syntax into JavaScript. '...' becomes a JavaScript string, "..." is copied as
// is, <> becomes !=, a <name> that is a system name or variable becomes __rt.v, <DS.FIELD> becomes
// __rt.f, and <Comp.Prop> is left for the with-scope. For example, <Students."NAME"> <> 'O''Hara'
// becomes __rt.f("Students","NAME") != "O'Hara".
QString TfrxEngine::translate(const QString &expression) {
    QString out;
    const QString &e = expression;
    const int n = e.size();
    int i = 0;
    while (i < n) {
        const QChar c = e[i];
        if (c == u'\'') {   // text literal, '' is one apostrophe
            QString lit;
            int j = i + 1;
            while (j < n) {
                if (e[j] == u'\'') {
                    if (j + 1 < n && e[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    // An unterminated literal takes the rest of the text, and i then passes n,
                    // ending the outer loop.
                    break;
                }
                lit += e[j++];
            }
            out += jsString(lit);
            i = j + 1;
            continue;
        }
        if (c == u'"') {
            int j = i + 1;
            while (j < n && e[j] != u'"') {
                // A backslash skips the next character, so \" does not close the string.
                if (e[j] == u'\\')
                    ++j;
                ++j;
            }
            out += e.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == u'<') {
            if (i + 1 < n && e[i + 1] == u'>') {
                out += QStringLiteral("!=");
                i += 2;
                continue;
            }
            const int close = e.indexOf(QLatin1Char('>'), i + 1);
            // When the text between < and the next > names nothing known, the < is copied and
            // scanning goes on from the next character. So a < b and c > d stays a comparison
            // unless " b and c " is a name.
            if (close > i + 1) {
                const QString ref = e.mid(i + 1, close - i - 1);
                QString ds, field;
                bool found = false;
                evalSystem(ref, found);
                if (found || m_report->hasVariable(ref) || m_scriptVars.contains(ref.toLower())) {
                    out += QStringLiteral("__rt.v(%1)").arg(jsString(ref));
                    i = close + 1;
                    continue;
                }
                if (splitFieldRef(ref, ds, field) && m_data.contains(ds.toLower())) {
                    out += QStringLiteral("__rt.f(%1,%2)").arg(jsString(ds), jsString(field));
                    i = close + 1;
                    continue;
                }
                // Only references with a dot are passed through; <Edit1> on its own is left
                // untranslated.
                if (TfrxComponent *comp = m_report->findComponent(ref.section(QLatin1Char('.'), 0, 0)); comp && ref.contains(u'.')) {
                    out += ref;   // <Edit1.Text>: the component's property
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Cached by the original text. The body runs inside with(__scope), so bare names resolve through
// has/get. The newline before ')' keeps a trailing // comment from swallowing the closing
// parenthesis. evaluate returns the function itself, so syntax errors show up here rather than
// when it is called.
QJSValue TfrxEngine::compile(const QString &expression) {
    auto it = m_compiled.find(expression);
    if (it != m_compiled.end())
        return it.value();
    const QString js = QStringLiteral("(function(){ with(__scope){ return (%1\n); } })").arg(translate(expression));
    QJSValue fn = m_js.evaluate(js);
    if (fn.isError())
        throw EfrxError(QStringLiteral("Ошибка в выражении \"%1\": %2").arg(expression, fn.toString()));
    m_compiled.insert(expression, fn);
    return fn;
}

QVariant TfrxEngine::calc(const QString &expression) {
    // A field of the current row, found the first time by the rules below: the same text reads
    // the same field until a script adds a variable of its own.
    if (auto it = m_fieldRefs.constFind(expression); it != m_fieldRefs.cend() && it->scriptVarsAdded == m_scriptVarsAdded)
        return fieldValue(*it->state, it->field, it->dataSet);
    QString e = expression.trimmed();
    if (e.isEmpty())
        return QVariant();
    // Fast paths: system variables, variables, fields and literals.
    bool found = false;
    QVariant sys = evalSystem(e, found);
    if (found)
        return sys;
    QString ref = e;
    // Outer <> are stripped only when the first > is the last character: <Page#> becomes Page#,
    // but <A> + <B> is left whole.
    if (ref.startsWith(QLatin1Char('<')) && ref.endsWith(QLatin1Char('>')) && ref.indexOf(QLatin1Char('>')) == ref.size() - 1)
        ref = ref.mid(1, ref.size() - 2);
    sys = evalSystem(ref, found);
    if (found)
        return sys;
    if (auto it = m_scriptVars.find(ref.toLower()); it != m_scriptVars.end())
        return fromJs(it.value());
    if (m_report->hasVariable(ref))
        return variableValue(ref);
    QString ds, field;
    // The fast path takes only plain field names. DS."FULL NAME", or anything with parentheses,
    // goes through JavaScript.
    if (splitFieldRef(ref, ds, field) && m_data.contains(ds.toLower()) && !field.contains(QLatin1Char('(')) &&
        !field.contains(QLatin1Char(' '))) {
        DataState *st = m_data.value(ds.toLower());
        m_fieldRefs.insert(expression, {st, ds, field, m_scriptVarsAdded});
        return fieldValue(*st, field, ds);
    }
    QVariant lit;
    if (literalValue(e, lit))
        return lit;
    QJSValue fn = compile(e);
    QJSValue r;
    {
        ScriptCall running(*this);
        r = fn.call();
    }
    // Checked before isError, because an interrupted call returns an error value; this way the
    // timeout message wins over a generic script error.
    checkInterrupted(QStringLiteral("расчет выражения \"%1\"").arg(expression));
    if (r.isError())
        throw EfrxError(QStringLiteral("Ошибка в выражении \"%1\"%2: %3")
                            .arg(expression,
                                 m_currentObject ? QStringLiteral(" (%1)").arg(m_currentObject->name()) : QString(),
                                 r.property(QStringLiteral("message")).toString()));
    return fromJs(r);
}

// The split of each text is cached in a thread-local table that is cleared whole once it passes
// 20000 entries. A format is applied only when it is not plain text or has a format string. single
// receives the value only when the text is exactly one expression part.
QString TfrxEngine::expandText(const QString &text, QChar open, QChar close, const TfrxDisplayFormat *format, QVariant *single) {
    static thread_local QHash<QString, QList<TfrxTextPart>> cache;
    auto it = cache.find(text);
    if (it == cache.end()) {
        if (cache.size() > 20000)
            cache.clear();
        it = cache.insert(text, frxSplitExpressions(text, open, close));
    }
    const QList<TfrxTextPart> &parts = it.value();
    const bool useFormat = format && (format->kind() != TfrxDisplayFormat::fkText || !format->formatStr().isEmpty());
    QString out;
    for (const TfrxTextPart &p : parts) {
        if (!p.expression) {
            out += p.text;
            continue;
        }
        const QVariant v = calc(p.text);
        if (single && parts.size() == 1)
            *single = v;
        out += useFormat ? format->format(v) : frxValueToText(v);
    }
    return out;
}

bool TfrxEngine::hasDataSet(const QString &name) const { return m_data.contains(name.toLower()); }

QVariant TfrxEngine::fieldValue(const QString &dataSet, const QString &field) {
    DataState *st = m_data.value(dataSet.toLower());
    if (!st)
        throw EfrxError(QStringLiteral("Набор данных \"%1\" не найден").arg(dataSet));
    return fieldValue(*st, field, dataSet);
}

// The dataset is opened on first access, so its parameters are evaluated at that moment. A missing
// field is cached as −1 and throws on every access. A row outside the source, such as row 0 of an
// empty dataset, gives null instead of an error.
QVariant TfrxEngine::fieldValue(DataState &state, const QString &field, const QString &dataSet) {
    DataState *st = &state;
    if (!st->opened)
        openDataSet(dataSet);
    int idx;
    auto it = st->fieldIndex.find(field);
    if (it != st->fieldIndex.end()) {
        idx = it.value();
    } else {
        idx = st->source->fieldIndex(field);
        st->fieldIndex.insert(field, idx);
    }
    if (idx < 0)
        throw EfrxError(QStringLiteral("Поле \"%1\" не найдено в наборе данных \"%2\"").arg(field, dataSet));
    if (st->row < 0 || st->row >= st->source->rowCount())
        return QVariant();
    return st->source->value(st->row, idx);
}

// Parameters are recalculated on each open. A detail dataset whose parameter reads a master field
// therefore sees the master's current row. Reopening resets the row to 0 and clears the field
// cache.
TfrxDataSource *TfrxEngine::openDataSet(const QString &name) {
    DataState *st = m_data.value(name.toLower());
    if (!st)
        throw EfrxError(QStringLiteral("Набор данных \"%1\" не найден").arg(name));
    QVariantMap params;
    if (st->component)
        for (TfrxParamItem *p : st->component->params())
            params.insert(p->name(), calc(p->expression()));
    if (!st->source)
        throw EfrxError(QStringLiteral("Набор данных \"%1\" не связан с данными").arg(name));
    st->source->open(params);
    st->opened = true;
    st->row = 0;
    st->fieldIndex.clear();
    return st->source;
}

// Unknown names are ignored.
void TfrxEngine::setCurrentRow(const QString &name, int row) {
    if (DataState *st = m_data.value(name.toLower()))
        st->row = row;
}

int TfrxEngine::currentRow(const QString &name) const {
    DataState *st = m_data.value(name.toLower());
    return st ? st->row : -1;
}

// Installs the engine as __rt, the scope proxy used by every compiled expression, the __mkds
// dataset-proxy maker, Set and Get, and one global function for each registered method, bound to
// its index by the factory closure. The report script then runs once under the watchdog, and the
// functions it defines become globals that OnBeforePrint names.
void TfrxEngine::setupScript() {
    m_js.globalObject().setProperty(QStringLiteral("__rt"), wrap(this));
    m_scope = m_js.evaluate(QStringLiteral(
        "(function(rt){ return new Proxy({}, { has: function(t,k){ return typeof k === 'string' && rt.has(k); },"
        " get: function(t,k){ return typeof k === 'string' ? rt.get(k) : undefined; } }); })(__rt)"));
    m_js.globalObject().setProperty(QStringLiteral("__scope"), m_scope);
    m_js.globalObject().setProperty(
        QStringLiteral("__mkds"),
        m_js.evaluate(QStringLiteral("(function(ds){ return new Proxy({}, { get: function(t,f){ return typeof f === 'string' ? "
                                     "__rt.f(ds,f) : undefined; } }); })")));
    m_js.globalObject().setProperty(QStringLiteral("Set"),
                                    m_js.evaluate(QStringLiteral("(function(n,v){ __rt.setVar(n,v); })")));
    m_js.globalObject().setProperty(QStringLiteral("Get"), m_js.evaluate(QStringLiteral("(function(n){ return __rt.v(n); })")));
    QJSValue factory = m_js.evaluate(QStringLiteral(
        "(function(i){ return function(){ return __rt.call(i, Array.prototype.slice.call(arguments)); }; })"));
    const auto &methods = m_functions->methods();
    // Registered methods are installed before the report script runs, so the script can use them
    // and can also redefine them under the same name.
    for (int i = 0; i < methods.size(); ++i)
        m_js.globalObject().setProperty(methods[i].name, factory.call({QJSValue(i)}));
    if (!m_report->scriptText().trimmed().isEmpty()) {
        QJSValue r;
        {
            ScriptCall running(*this);
            r = m_js.evaluate(m_report->scriptText(), QStringLiteral("script"));
        }
        checkInterrupted(QStringLiteral("сценарий"));
        if (r.isError())
            throw EfrxError(QStringLiteral("Ошибка в сценарии отчета, строка %1: %2")
                                .arg(r.property(QStringLiteral("lineNumber")).toInt())
                                .arg(r.property(QStringLiteral("message")).toString()));
    }
}

// ---- structure ------------------------------------------------------------------------------

void TfrxEngine::buildStructure(TfrxReportPage *page) {
    m_page = page;
    // Cleared for each page, because every report page has its own title, summary, page bands and
    // band tree.
    m_title = m_summary = m_pageHeader = m_pageFooter = m_columnHeader = nullptr;
    m_roots.clear();
    QList<TfrxBand *> bands = page->bands();
    // Bands are ordered by their top; a stable sort keeps the template order for bands at the same
    // top. This order decides which headers and footers belong to which data band.
    std::stable_sort(bands.begin(), bands.end(), [](TfrxBand *a, TfrxBand *b) { return a->top() < b->top(); });
    QList<TfrxBand *> body;
    for (TfrxBand *b : bands) {
        // Child bands are skipped; printBand reaches them through its parent's childName.
        if (qobject_cast<TfrxChild *>(b))
            continue;
        if (qobject_cast<TfrxReportTitle *>(b)) m_title = b;
        else if (qobject_cast<TfrxReportSummary *>(b)) m_summary = b;
        else if (qobject_cast<TfrxPageHeader *>(b)) m_pageHeader = b;
        else if (qobject_cast<TfrxPageFooter *>(b)) m_pageFooter = b;
        else if (qobject_cast<TfrxColumnHeader *>(b)) m_columnHeader = b;
        else body.append(b);
    }
    // Data bands with the headers, group headers and footers around them, nested by level.
    std::vector<Node *> stack;   // open nodes, outermost first
    QList<TfrxBand *> pending;   // headers waiting for their data band
    auto attachFooter = [&](TfrxBand *b) {
        // A footer belongs to the innermost open node that still lacks it.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            Node *n = *it;
            // A group footer goes to the innermost open node's innermost group that has no footer
            // yet. With GH1, GH2, Data, GF-a, GF-b, GF-a closes GH2 and GF-b closes GH1.
            if (auto gf = qobject_cast<TfrxGroupFooter *>(b)) {
                for (int g = n->groups.size() - 1; g >= 0; --g)
                    if (!n->groupFooters[g]) {
                        n->groupFooters[g] = gf;
                        return;
                    }
            } else if (auto f = qobject_cast<TfrxFooter *>(b); f && !n->footer) {
                n->footer = f;
                // Nodes inside are finished.
                while (!stack.empty() && stack.back() != n)
                    stack.pop_back();
                return;
            }
        }
    };
    for (TfrxBand *b : body) {
        if (auto data = qobject_cast<TfrxDataBand *>(b)) {
            auto node = std::make_unique<Node>();
            node->band = data;
            // All headers since the previous data band belong to this one. Group headers are kept
            // in top order, outermost first, and of several plain headers the last one wins.
            for (TfrxBand *p : pending) {
                if (auto gh = qobject_cast<TfrxGroupHeader *>(p)) {
                    node->groups.append(gh);
                    node->groupFooters.append(nullptr);
                } else if (auto h = qobject_cast<TfrxHeader *>(p)) {
                    node->header = h;
                }
            }
            pending.clear();
            // Nodes at the same or a deeper level are closed first. The new band thus becomes a
            // child of a shallower band, or a sibling, or a new root when the stack empties.
            while (!stack.empty() && stack.back()->band->level() >= data->level())
                stack.pop_back();
            Node *raw = node.get();
            if (stack.empty())
                m_roots.push_back(std::move(node));
            else
                stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
        } else if (qobject_cast<TfrxGroupHeader *>(b) || qobject_cast<TfrxHeader *>(b)) {
            pending.append(b);
        } else if (qobject_cast<TfrxGroupFooter *>(b) || qobject_cast<TfrxFooter *>(b)) {
            attachFooter(b);
        }
    }
    // Runs after the tree is built, because scanAggregates looks up the data band a footer belongs
    // to in m_roots.
    collectAggregates(page);
}

// Scans each memo's expression parts and each view's Expression property. Every aggregate is given
// an id, and the rewritten form is stored per band under the original trimmed text for calcInBand
// and expandInBand to find. The scan is rebuilt per page, so ids restart from 0.
void TfrxEngine::collectAggregates(TfrxReportPage *page) {
    m_aggregates.clear();
    m_rewrites.clear();
    for (TfrxBand *band : page->bands())
        for (TfrxView *view : band->views()) {
            QStringList exprs;
            if (auto memo = qobject_cast<TfrxMemoView *>(view)) {
                if (!memo->allowExpressions())
                    continue;
                const QString d = memo->expressionDelimiters();
                // The first and third characters of ExpressionDelimiters are the brackets ("[,]"
                // gives [ and ]); a shorter setting falls back to [ and ].
                const QChar open = d.size() >= 1 ? d[0] : u'[';
                const QChar close = d.size() >= 3 ? d[2] : u']';
                for (const TfrxTextPart &p : frxSplitExpressions(memo->text(), open, close))
                    if (p.expression)
                        exprs.append(p.text.trimmed());
            } else {
                const QString e = view->property("Expression").toString();
                if (!e.isEmpty())
                    exprs.append(e.trimmed());
            }
            for (const QString &e : exprs) {
                QString rewritten = e;
                scanAggregates(band, rewritten);
                if (rewritten != e)
                    m_rewrites[band].insert(e, rewritten);
            }
        }
}

namespace {
// Parentheses inside quotes are ignored. Returns −1 when the call is never closed.
int matchingParen(const QString &s, int open) {
    int depth = 0;
    QChar quote;
    for (int i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
    }
    return -1;
}
// Splits on commas at depth 0; depth counts (, < and [, so commas inside nested calls or field
// references do not split. <DS."X">, MasterData1, 2 gives three parts. An empty string gives no
// parts, and "a," gives "a" and "".
QStringList splitArgs(const QString &s) {
    QStringList out;
    int depth = 0;
    QChar quote;
    QString cur;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(' || c == u'<' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'>' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 0) {
            out.append(cur.trimmed());
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty() || !out.isEmpty())
        out.append(cur.trimmed());
    return out;
}
}   // namespace

// The regex needs the function name not to follow a word character or dot, so MySum( and DS.Sum(
// are skipped. An odd number of apostrophes before a match means it lies inside a text literal.
// Arguments are (expression, band, flags), or COUNT(DataBand) to count rows. Each call is replaced
// by __rt.agg(id), and scanning resumes after the replacement.
void TfrxEngine::scanAggregates(TfrxBand *band, QString &expression) {
    static const QRegularExpression re(QStringLiteral(R"((?<![\w.])(SUM|COUNT|AVG|MIN|MAX)\s*\()"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    int from = 0;
    while (true) {
        const auto m = re.match(expression, from);
        if (!m.hasMatch())
            return;
        // Skip matches inside text literals.
        int quotes = 0;
        for (int i = 0; i < m.capturedStart(); ++i)
            if (expression[i] == u'\'')
                ++quotes;
        if (quotes % 2) {
            from = m.capturedEnd();
            continue;
        }
        const int open = m.capturedEnd() - 1;
        const int close = matchingParen(expression, open);
        // An unbalanced call stops the scan; the text is left for compile to report.
        if (close < 0)
            return;
        const QStringList args = splitArgs(expression.mid(open + 1, close - open - 1));
        auto a = std::make_unique<Aggregate>();
        const QString kind = m.captured(1).toUpper();
        a->kind = kind == u"SUM" ? Aggregate::Sum : kind == u"COUNT" ? Aggregate::Count : kind == u"AVG" ? Aggregate::Avg
                : kind == u"MIN" ? Aggregate::Min : Aggregate::Max;
        QString bandName;
        int flags = 0;
        // COUNT with a single argument that names a data band counts that band's rows: the
        // expression stays empty, and bandPrinted just counts.
        if (a->kind == Aggregate::Count && args.size() == 1 && qobject_cast<TfrxDataBand *>(m_report->findComponent(args[0]))) {
            bandName = args[0];
        } else {
            a->expression = args.value(0);
            bandName = args.value(1);
            // A missing flags argument converts to 0.
            flags = args.value(2).toInt();
        }
        if (!bandName.isEmpty()) {
            a->dataBand = qobject_cast<TfrxBand *>(m_report->findComponent(bandName));
            if (!a->dataBand)
                throw EfrxError(QStringLiteral("Бэнд \"%1\" в выражении \"%2\" не найден").arg(bandName, expression));
        }
        // The data band a footer belongs to, else the first master band of the page.
        std::function<TfrxBand *(const std::vector<std::unique_ptr<Node>> &)> owner =
            [&](const std::vector<std::unique_ptr<Node>> &nodes) -> TfrxBand * {
            for (const auto &n : nodes) {
                if (n->band == band || n->header == band || n->footer == band || n->groups.contains(band) ||
                    n->groupFooters.contains(band))
                    return n->band;
                if (TfrxBand *b = owner(n->children))
                    return b;
            }
            return nullptr;
        };
        if (!a->dataBand)
            a->dataBand = owner(m_roots);
        // Used for bands outside the tree, such as the title, summary or page footer: they total
        // over the first root data band.
        if (!a->dataBand && !m_roots.empty())
            a->dataBand = m_roots.front()->band;
        // Flag bit 2, or sitting in a data band, makes the aggregate running. Otherwise page
        // header and footer totals restart on each page, footer totals restart after their footer
        // prints, and totals elsewhere run for the whole pass.
        a->running = (flags & 2) != 0 || qobject_cast<TfrxDataBand *>(band);
        if (!a->running) {
            if (qobject_cast<TfrxPageFooter *>(band) || qobject_cast<TfrxPageHeader *>(band))
                a->pageReset = true;
            else if (qobject_cast<TfrxGroupFooter *>(band) || qobject_cast<TfrxFooter *>(band))
                a->resetBand = band;
        }
        const int id = int(m_aggregates.size());
        m_aggregates.push_back(std::move(a));
        const QString call = QStringLiteral("__rt.agg(%1)").arg(id);
        // For example, 'Total: ' + SUM(<DS."X">, MasterData1) becomes 'Total: ' + __rt.agg(0).
        expression.replace(m.capturedStart(), close - m.capturedStart() + 1, call);
        from = m.capturedStart() + call.size();
    }
}

// Called twice for each data band print: with running true before layout and false after
// placement, and only aggregates of that kind are fed. Null values are skipped and not counted.
// For SUM and AVG, text with a decimal comma is accepted ("1,5" adds 1.5), while other text is
// counted but adds nothing.
void TfrxEngine::bandPrinted(TfrxBand *band, bool running) {
    for (auto &a : m_aggregates) {
        if (a->dataBand != band || a->running != running)
            continue;
        if (a->expression.isEmpty()) {
            ++a->count;
            continue;
        }
        const QVariant v = calc(a->expression);
        if (v.isNull())
            continue;
        ++a->count;
        if (a->kind == Aggregate::Min) {
            if (!a->min.isValid() || compareValues(v, a->min) < 0)
                a->min = v;
        } else if (a->kind == Aggregate::Max) {
            if (!a->max.isValid() || compareValues(v, a->max) > 0)
                a->max = v;
        } else {
            bool ok = false;
            double d = v.toDouble(&ok);
            if (!ok) {
                QString s = v.toString().trimmed();
                s.replace(QLatin1Char(','), QLatin1Char('.'));
                d = s.toDouble(&ok);
            }
            if (ok)
                a->sum += d;
        }
    }
}

// Runs after the band has printed, so a group footer shows its group's total before the total
// starts again at zero.
void TfrxEngine::resetAggregatesOf(TfrxBand *band) {
    for (auto &a : m_aggregates)
        if (a->resetBand == band)
            a->reset();
}

// ---- running --------------------------------------------------------------------------------

bool TfrxEngine::run(TfrxPreparedPages &pages) {
    m_now = kalmora::clock::now();
    for (TfrxComponent *c : m_report->allComponents()) {
        if (!c->name().isEmpty())
            m_components.insert(c->name(), c);
        if (auto memo = qobject_cast<TfrxMemoView *>(c))
            memo->lastPrinted.clear();
    }
    // Data of the template and of the program.
    for (TfrxDataSet *ds : m_report->dataSets()) {
        auto st = std::make_unique<DataState>();
        st->name = ds->userName();
        st->component = ds;
        st->source = ds->source(m_report);
        m_data.insert(st->name.toLower(), st.get());
        m_dataStates.push_back(std::move(st));
    }
    const auto external = m_report->externalDataSources();
    for (auto it = external.begin(); it != external.end(); ++it) {
        // A template dataset takes precedence over a program source registered under the same key.
        if (m_data.contains(it.key()))
            continue;
        auto st = std::make_unique<DataState>();
        st->name = it.key();
        st->source = it.value();
        m_data.insert(it.key(), st.get());
        m_dataStates.push_back(std::move(st));
    }
    setupScript();

    // Dialog pages ask their questions first.
    if (m_report->showDialogs)
        for (TfrxPage *p : m_report->pages())
            if (auto dlg = qobject_cast<TfrxDialogPage *>(p); dlg && dlg->visible())
                if (!dlg->execute(m_report->dialogHook))
                    return false;

    // Two passes only when the total page count is printed.
    m_needsTotal = false;
    for (TfrxComponent *c : m_report->allComponents()) {
        if (auto memo = qobject_cast<TfrxMemoView *>(c); memo && memo->text().contains(u"TotalPages"))
            m_needsTotal = true;
        if (c->property("Expression").toString().contains(u"TotalPages"))
            m_needsTotal = true;
    }
    for (const TfrxVariable &v : m_report->variables())
        if (v.value.contains(u"TotalPages"))
            m_needsTotal = true;
    m_passes = m_needsTotal ? 2 : 1;
    // Each pass starts from empty output and fresh aggregates. The second pass reads m_totalPages,
    // which the first pass set.
    for (m_pass = 1; m_pass <= m_passes; ++m_pass) {
        pages.clear();
        m_out = &pages;
        for (TfrxReportPage *page : m_report->reportPages())
            if (page->visible())
                runPage(page);
        m_totalPages = pages.count();
        for (auto &a : m_aggregates)
            a->reset();
    }
    m_out = nullptr;
    return true;
}

// Body height on a fresh page: used to tell whether moving to a new page could make a block fit at
// all.
double TfrxEngine::fullPageSpace() const { return m_pageBottom - m_footerReserve - m_bodyTop; }

void TfrxEngine::runPage(TfrxReportPage *page) {
    buildStructure(page);
    m_reprint.clear();
    // Margins and sheet sizes are in millimetres and converted to layout units once per page.
    m_pageLeft = page->leftMargin() * frxUnitsPerMM;
    m_contentWidth = (page->sheetWidthMM() - page->leftMargin() - page->rightMargin()) * frxUnitsPerMM;
    m_pageTop = page->topMargin() * frxUnitsPerMM;
    m_pageBottom = (page->sheetHeightMM() - page->bottomMargin()) * frxUnitsPerMM;
    m_firstPageOfRun = true;
    startPage();
    // Without titleBeforeHeader the title prints as the first body band; with it, startPage prints
    // the title above the page header.
    if (m_title && !page->titleBeforeHeader())
        printBand(m_title);
    printNodes(m_roots);
    if (m_summary)
        printBand(m_summary);
    endPage();
}

// Appends a page, reserves room for the page footer, resets per-page totals, prints the title (on
// the first page, when it comes first), the page header, the column header and the headers to
// repeat, and starts the body below them.
void TfrxEngine::startPage() {
    TfrxPreparedPage p;
    p.widthMM = m_page->sheetWidthMM();
    p.heightMM = m_page->sheetHeightMM();
    p.landscape = m_page->orientation() == TfrxReportPage::poLandscape;
    m_out->pages.append(p);
    m_curY = m_pageTop;
    m_bodyTop = m_curY;
    const bool first = m_firstPageOfRun;
    m_firstPageOfRun = false;
    m_onFirstPage = first;
    auto footer = qobject_cast<TfrxPageFooter *>(m_pageFooter);
    // Room is reserved only when the footer will print on this page; on a first page with
    // printOnFirstPage off, the reserve is 0.
    m_footerReserve = (footer && footer->visible() && (!first || footer->printOnFirstPage())) ? footer->height() : 0;
    for (auto &a : m_aggregates)
        if (a->pageReset)
            a->reset();
    if (first && m_title && m_page->titleBeforeHeader())
        printBand(m_title);
    auto header = qobject_cast<TfrxPageHeader *>(m_pageHeader);
    if (header && (!first || header->printOnFirstPage()))
        printPageBand(header);
    if (m_columnHeader)
        printPageBand(m_columnHeader);
    for (TfrxBand *b : m_reprint)
        printPageBand(b);
    m_bodyTop = m_curY;
}

// m_inPageBand makes placeOutput place the band whole, so page bands never split or call newPage
// from inside startPage.
void TfrxEngine::printPageBand(TfrxBand *band) {
    if (!band->visible())
        return;
    const bool was = m_inPageBand;
    m_inPageBand = true;
    TfrxBandOutput out = layoutBand(band);
    emitOutput(out, m_curY);
    m_curY += out.height;
    m_inPageBand = was;
}

void TfrxEngine::endPage() {
    auto footer = qobject_cast<TfrxPageFooter *>(m_pageFooter);
    const bool first = m_onFirstPage;
    if (footer && footer->visible() && (!first || footer->printOnFirstPage())) {
        const bool was = m_inPageBand;
        m_inPageBand = true;
        TfrxBandOutput out = layoutBand(footer);
        // The footer keeps its reserved room; one that grew is moved up, never cut.
        emitOutput(out, m_pageBottom - qMax(out.height, footer->height()));
        m_inPageBand = was;
    }
}

void TfrxEngine::newPage() {
    endPage();
    startPage();
}

// Items are copied and shifted down by y. Their row numbers are offset by the rows already on the
// page, and the page's row count grows by the band's highest row plus one, and by at least one.
void TfrxEngine::emitOutput(const TfrxBandOutput &out, double y) {
    TfrxPreparedPage &page = m_out->pages.last();
    const int row = page.rowCount;
    int rows = 1;
    for (TfrxPrimitive item : out.items) {
        rows = qMax(rows, item.row + 1);
        item.row += row;
        item.rect.translate(0, y);
        if (item.kind == TfrxPrimitive::Line)
            item.line.translate(0, y);
        if (item.kind == TfrxPrimitive::Image)
            item.imageRect.translate(0, y);
        page.items.append(std::move(item));
    }
    page.rowCount += rows;
}

void TfrxEngine::printNodes(const std::vector<std::unique_ptr<Node>> &nodes) {
    for (const auto &n : nodes)
        printNode(*n);
}

// True only when the node has children and each child has no rows. Child datasets are opened here
// with the master row current, so their parameters see it. A node without children is never empty.
bool TfrxEngine::detailEmpty(Node &node) {
    for (const auto &child : node.children) {
        const QString ds = child->band->dataSetName();
        if (ds.isEmpty() ? child->band->rowCount() > 0 : openDataSet(ds)->rowCount() > 0)
            return false;
    }
    return !node.children.empty();
}

// Prints the header, then for each row closes and opens groups, prints the row and its detail
// nodes, and at the end prints the remaining group footers and the footer. Headers set to reprint
// are added to m_reprint while they are open.
void TfrxEngine::printNode(Node &node) {
    TfrxDataBand *band = node.band;
    if (!band->visible())
        return;
    const QString dsName = band->dataSetName();
    // A band without a dataset prints its own RowCount times.
    int rows = band->rowCount();
    if (!dsName.isEmpty())
        rows = openDataSet(dsName)->rowCount();
    if (rows == 0)
        return;
    // Line is saved and restored, so numbering inside a detail does not disturb the master's Line.
    const int savedLine = m_lineNo;
    if (node.header) {
        printBand(node.header);
        if (node.header->reprintOnNewPage())
            m_reprint.append(node.header);
    }
    QVector<QVariant> groupValues(node.groups.size());
    auto groupValue = [&](int g) { return calc(node.groups[g]->condition()); };
    auto closeGroups = [&](int downTo) {
        for (int g = node.groups.size() - 1; g >= downTo; --g) {
            m_reprint.removeAll(node.groups[g]);
            if (node.groupFooters[g])
                printBand(node.groupFooters[g]);
        }
    };
    m_lineNo = 0;
    for (int row = 0; row < rows; ++row) {
        if (!dsName.isEmpty())
            setCurrentRow(dsName, row);
        // changed is the outermost group whose condition changed: 0 on the first row so every
        // group opens, and −1 when nothing changed or there are no groups.
        int changed = node.groups.isEmpty() ? -1 : 0;
        if (row > 0 && !node.groups.isEmpty()) {
            changed = -1;
            for (int g = 0; g < node.groups.size(); ++g)
                if (!sameGroup(groupValue(g), groupValues[g])) {
                    changed = g;
                    break;
                }
            if (changed >= 0) {
                // Steps back to the previous row while closing, so group footers show values from
                // the last row of the closing group.
                if (!dsName.isEmpty())
                    setCurrentRow(dsName, row - 1);
                closeGroups(changed);
                if (!dsName.isEmpty())
                    setCurrentRow(dsName, row);
            }
        }
        if (changed >= 0) {
            // The changed group and every group inside it reopen.
            for (int g = changed; g < node.groups.size(); ++g) {
                groupValues[g] = groupValue(g);
                TfrxGroupHeader *gh = node.groups[g];
                if (gh->keepTogether()) {
                    // The header is not left alone at the bottom of a page.
                    const double need = layoutBand(gh).height + layoutBand(band).height;
                    // Moves on only when the header plus one row does not fit, the page already
                    // has body content, and both would fit on a fresh page. Otherwise a new page
                    // would not help.
                    if (need > freeSpace() + kEps && m_curY > m_bodyTop + kEps && need <= fullPageSpace())
                        newPage();
                }
                printBand(gh);
                if (gh->reprintOnNewPage())
                    m_reprint.append(gh);
            }
            // Line restarts at 1 within each group.
            m_lineNo = 0;
        }
        // A skipped row does not advance Line.
        if (!band->printIfDetailEmpty() && detailEmpty(node)) {
            continue;
        }
        ++m_lineNo;
        printBand(band);
        const int line = m_lineNo;
        printNodes(node.children);
        m_lineNo = line;
        // The master's row is set again after the details, in case a detail band moved the same
        // dataset.
        if (!dsName.isEmpty())
            setCurrentRow(dsName, row);
    }
    if (!dsName.isEmpty())
        setCurrentRow(dsName, rows - 1);
    closeGroups(0);
    if (node.header)
        m_reprint.removeAll(node.header);
    if (node.footer)
        printBand(node.footer);
    m_lineNo = savedLine;
}

void TfrxEngine::printBand(TfrxBand *band, bool) {
    if (!band || !band->visible())
        return;
    if (!band->onBeforePrint().isEmpty()) {
        // OnBeforePrint names a global script function, which receives the wrapped band. If the
        // handler hides the band, it is shown again and only this instance is skipped.
        QJSValue fn = m_js.globalObject().property(band->onBeforePrint());
        if (!fn.isCallable())
            throw EfrxError(QStringLiteral("Функция сценария \"%1\" бэнда \"%2\" не найдена").arg(band->onBeforePrint(), band->name()));
        QJSValue r;
        {
            ScriptCall running(*this);
            r = fn.call({wrap(band)});
        }
        checkInterrupted(QStringLiteral("обработчик \"%1\" бэнда \"%2\"").arg(band->onBeforePrint(), band->name()));
        if (r.isError())
            throw EfrxError(QStringLiteral("Ошибка в сценарии (%1): %2").arg(band->onBeforePrint(), r.toString()));
        if (!band->visible()) {
            band->setVisible(true);   // hidden for this instance only
            return;
        }
    }
    // StartNewPage is ignored on a page whose body is still empty, so no blank page appears.
    if (band->startNewPage() && m_curY > m_bodyTop + kEps)
        newPage();
    const bool isData = qobject_cast<TfrxDataBand *>(band) != nullptr;
    if (isData)
        bandPrinted(band, true);   // running totals include this row
    TfrxBandOutput out = layoutBand(band);
    TfrxBand *child = band->childName().isEmpty() ? nullptr : qobject_cast<TfrxBand *>(m_report->findComponent(band->childName()));
    if (band->keepTogether() && child && child->visible()) {
        const double need = out.height + layoutBand(child).height;
        if (need > freeSpace() + kEps && m_curY > m_bodyTop + kEps && need <= fullPageSpace()) {
            newPage();
            // Laid out again on the new page, because page-dependent values such as Page have
            // changed.
            out = layoutBand(band);
        }
    }
    placeOutput(std::move(out), band->allowSplit());
    if (isData)
        bandPrinted(band, false);   // totals count the row on the page it went to
    resetAggregatesOf(band);
    // The child prints after its parent and may chain further; a band naming itself as child is
    // not printed twice.
    if (child && child != band)
        printBand(child);
}

namespace {
// Splits a band's output at height h. Items ending above the cut stay, and items starting below it
// move. Multi-line text crossing the cut is split by lines: the top part loses its bottom frame
// and the rest loses its top frame. With h 100, text top 80, gap 2 and line height 10, room is 18
// and one line fits. Other crossing items move whole, and delta lifts the rest so it starts at its
// highest moved item.
void splitOutput(const TfrxBandOutput &out, double h, TfrxBandOutput &first, TfrxBandOutput &rest) {
    first.items.clear();
    rest.items.clear();
    double delta = h;
    QVector<TfrxPrimitive> moved, cut;
    for (const TfrxPrimitive &it : out.items) {
        const QRectF r = it.rect;
        if (r.bottom() <= h + kEps) {
            first.items.append(it);
            continue;
        }
        if (r.top() >= h - kEps) {
            moved.append(it);
            continue;
        }
        // Crossing the cut.
        if (it.kind == TfrxPrimitive::Text && it.lineHeight > 0 && it.lines.size() > 1) {
            const double room = h - r.top() - it.gapY;
            const int fit = qMax(0, int(std::floor((room + kEps) / it.lineHeight)));
            if (fit > 0 && fit < it.lines.size()) {
                TfrxPrimitive a = it, b = it;
                a.lines = it.lines.mid(0, fit);
                a.rect.setBottom(h);
                a.vAlign = 0;
                a.frameSides &= ~8;
                b.lines = it.lines.mid(fit);
                b.rect.setTop(h);
                b.vAlign = 0;
                b.frameSides &= ~2;
                const double need = b.lines.size() * it.lineHeight + 2 * it.gapY;
                if (b.rect.height() < need)
                    b.rect.setHeight(need);
                first.items.append(a);
                cut.append(b);
                continue;
            }
        }
        delta = qMin(delta, r.top());
        moved.append(it);
    }
    for (TfrxPrimitive &m : moved) {
        m.rect.translate(0, -delta);
        m.line.translate(0, -delta);
        m.imageRect.translate(0, -delta);
        rest.items.append(m);
    }
    for (TfrxPrimitive &c : cut) {
        c.rect.translate(0, -delta);
        rest.items.append(c);
    }
    first.height = h;
    double bottom = 0;
    for (const TfrxPrimitive &it : rest.items)
        bottom = qMax(bottom, it.rect.bottom());
    // The rest is the original height less the lift, but never shorter than its lowest item.
    rest.height = qMax(out.height - delta, bottom);
}
}   // namespace

void TfrxEngine::placeOutput(TfrxBandOutput out, bool allowSplit) {
    int guard = 0;
    while (true) {
        const double free = freeSpace();
        // Page bands are always placed as they are, whatever the free space.
        if (out.height <= free + kEps || m_inPageBand) {
            emitOutput(out, m_curY);
            m_curY += out.height;
            return;
        }
        const bool atTop = m_curY <= m_bodyTop + kEps;
        // A band that may not split, and is not at the top of the body, goes whole to the next
        // page.
        if (!atTop && !allowSplit) {
            newPage();
            continue;
        }
        TfrxBandOutput first, rest;
        splitOutput(out, qMax(0.0, free), first, rest);
        // When nothing fits above the cut and the page already has content, a new page is tried
        // before splitting.
        if (first.items.isEmpty() && !atTop) {
            newPage();
            continue;
        }
        if (rest.items.isEmpty() && !first.items.isEmpty()) {
            // Only blank room of the band is left over: it ends with the page.
            emitOutput(first, m_curY);
            m_curY += free;
            return;
        }
        // When the rest is as tall as the whole band, splitting cannot make progress; the guard
        // also caps the loop at 10000 pieces.
        if (rest.height >= out.height - kEps || ++guard > 10000) {
            // Nothing can be cut off (one object taller than the page): print it clipped.
            emitOutput(out, m_curY);
            m_curY += qMin(out.height, free);
            return;
        }
        emitOutput(first, m_curY);
        m_curY += first.height;
        newPage();
        out = std::move(rest);
    }
}

// Each visible, printable view fetches its data, then draws primitives into the output;
// m_currentObject names the view in expression errors. The design height grows to the lowest item
// when the band can grow or holds a cross view, and shrinks when it can shrink: design 40 with
// items to 55 becomes 55. Items marked maxHeight are stretched to the band's bottom.
TfrxBandOutput TfrxEngine::layoutBand(TfrxBand *band) {
    TfrxBand *savedBand = m_currentBand;
    m_currentBand = band;
    TfrxBandOutput out;
    out.designHeight = band->height();
    out.canGrow = band->canGrow();
    out.canShrink = band->canShrink();
    bool grow = band->canGrow();
    for (TfrxView *view : band->views()) {
        if (qobject_cast<TfrxCrossView *>(view))
            grow = true;
        if (!view->visible() || !view->printable())
            continue;
        m_currentObject = view;
        view->getData(*this);
        view->draw(*this, out);
    }
    m_currentObject = nullptr;
    double bottom = 0;
    for (const TfrxPrimitive &p : out.items)
        bottom = qMax(bottom, p.kind == TfrxPrimitive::Line ? qMax(p.line.y1(), p.line.y2()) : p.rect.bottom());
    double h = band->height();
    if (grow && bottom > h)
        h = bottom;
    if (band->canShrink() && bottom < h)
        h = bottom;
    out.height = h;
    for (TfrxPrimitive &p : out.items)
        if (p.maxHeight && p.rect.bottom() < h)
            p.rect.setBottom(h);
    // The previous band is restored, so a layout made while another band is in progress leaves
    // calcInBand and expandInBand working on that band.
    m_currentBand = savedBand;
    return out;
}

// Uses the aggregate-rewritten form when the current band has one for this trimmed expression;
// otherwise the text is calculated as it is.
QVariant TfrxEngine::calcInBand(const QString &expression) {
    if (m_currentBand) {
        auto it = m_rewrites.find(m_currentBand);
        if (it != m_rewrites.end()) {
            auto r = it->find(expression.trimmed());
            if (r != it->end())
                return calc(r.value());
        }
    }
    return calc(expression);
}

// Same as expandText but with the current band's rewritten expressions; the split of the text is
// not cached on this path.
QString TfrxEngine::expandInBand(const QString &text, QChar open, QChar close, const TfrxDisplayFormat *format, QVariant *single) {
    if (m_currentBand && m_rewrites.contains(m_currentBand)) {
        const auto &map = m_rewrites[m_currentBand];
        const QList<TfrxTextPart> parts = frxSplitExpressions(text, open, close);
        const bool useFormat = format && (format->kind() != TfrxDisplayFormat::fkText || !format->formatStr().isEmpty());
        QString out;
        for (const TfrxTextPart &p : parts) {
            if (!p.expression) {
                out += p.text;
                continue;
            }
            const QVariant v = calc(map.value(p.text.trimmed(), p.text));
            if (single && parts.size() == 1)
                *single = v;
            out += useFormat ? format->format(v) : frxValueToText(v);
        }
        return out;
    }
    return expandText(text, open, close, format, single);
}
