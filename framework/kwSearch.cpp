/*
 * Builds and runs the SQL of the quick search over a registry of search kinds. Each kind supplies
 * a select, a key count, word columns, exact conditions and restriction conditions. ExactStatement
 * and WordsStatement turn typed text into a SearchStatement (SQL, parameters, cache key); the
 * engine prepares each distinct key once on a read-only, read-committed transaction, binds the
 * parameters and reads hits as key columns followed by title and details. A failure is recorded
 * per kind for TakeFailure and drops the cached statement. OpenSearchHit opens the first allowed
 * module window of a hit's kind and asks it to locate the hit's key.
 */
#include "kwSearch.h"

#include "FIBErrors.h"
#include "FIBUserMessages.h"
#include "Main.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"
#include "actions.h"
#include "data.h"
#include "kwChildForm.h"
#include "launcher.h"
#include "messages.h"

#include <QHash>
#include <QStatusBar>

#include <algorithm>

namespace kw {

namespace {

std::vector<SearchKindDef> &kinds() {
    // A function-local static, so the registry exists before any registration call. Indices into
    // it are the kind numbers used everywhere below, and they shift when a kind is unregistered.
    static std::vector<SearchKindDef> k;
    return k;
}

// The longest text a word is compared with: no name or title word is longer, and a parameter
// longer than its column would be an error rather than no match.
constexpr int kMaxWordLength = 30;

// Separators after which a word begins inside a text (`anyWord` columns).
const char *const kWordStarts[] = {" ", "-", "(", "«", "\""};

QString normalized(const char *column) {
    // Folds case and Ё to Е in SQL, the same as SearchNormalize does to the typed words, so both
    // sides compare in one form.
    return QStringLiteral("replace(upper(%1), 'Ё', 'Е')").arg(QString::fromUtf8(column));
}

// One word's condition: some column begins with the word (or its Latin-layout variant), or has a
// word inside that does.
// A text parameter of its own length, whatever the column it is compared with (a word longer than
// a column simply does not match it).
QString textParam(const QString &name) { return QStringLiteral("cast(:%1 as varchar(%2))").arg(name).arg(kMaxWordLength); }

QString wordCondition(const SearchKindDef &kind, int word, bool variant) {
    // Word i binds W{i}, plus V{i} for its layout variant; with two plain columns a word that has
    // a variant gives four "starting with" tests joined by or.
    QStringList params{textParam(QStringLiteral("W%1").arg(word))};
    if (variant)
        params << textParam(QStringLiteral("V%1").arg(word));
    QStringList ors;
    for (const SearchWordColumn &c : kind.words) {
        const QString expr = normalized(c.column);
        for (const QString &p : params) {
            ors << QStringLiteral("%1 starting with %2").arg(expr, p);
            // An anyWord column also matches the word after each separator, so each parameter adds
            // five "containing" tests for it.
            if (c.anyWord)
                for (const char *sep : kWordStarts)
                    ors << QStringLiteral("%1 containing '%2' || %3").arg(expr, QString::fromUtf8(sep), p);
        }
    }
    return QLatin1Char('(') + ors.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The kind's own condition and those of the user's restriction.
QString kindWhere(const SearchKindDef &kind, const SearchRestriction &restriction) {
    QStringList conds;
    if (kind.where)
        conds << QStringLiteral("(%1)").arg(QString::fromUtf8(kind.where));
    for (int i : restriction.conditions)
        conds << QStringLiteral("(%1)").arg(QString::fromUtf8(kind.conditions[size_t(i)].text));
    // With no condition at all, 1=1 keeps the where clause well formed.
    return conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" and "));
}

// Statements of different restrictions are prepared apart.
QString restrictionKey(const SearchRestriction &restriction) {
    QStringList out;
    for (int i : restriction.conditions)
        out << QString::number(i);
    // Example: conditions 0 and 2 give ":0,2"; no conditions give an empty suffix, so the base key
    // stays as it is.
    return out.isEmpty() ? QString() : QLatin1Char(':') + out.join(QLatin1Char(','));
}

// The module window a kind's rows open in for the user: the first of its windows that is
// registered and that the role may open; 0 when none.
int openingModule(const SearchKindDef &kind) {
    for (int module : kind.modules)
        if (ModuleWindowRegistered(module) && dmCommonData && dmCommonData->ModuleAllowed(module))
            return module;
    return 0;
}

bool isLetterOrDigit(QChar c) { return c.isLetterOrNumber(); }

bool wholeNumber(const QString &word, int *value) {
    // At most nine digits, so toInt cannot overflow an int.
    if (word.isEmpty() || word.size() > 9)
        return false;
    // Only ASCII digits count; other Unicode digits make the word non-numeric.
    for (QChar c : word)
        if (c < u'0' || c > u'9')
            return false;
    *value = word.toInt();
    return true;
}

} // namespace

void RegisterSearchKinds(std::initializer_list<SearchKindDef> defs) {
    for (const SearchKindDef &d : defs) {
        // A kind whose name is already registered replaces the old one in place and keeps its
        // index; new names are appended.
        auto it = std::find_if(kinds().begin(), kinds().end(),
                               [&d](const SearchKindDef &k) { return qstrcmp(k.name, d.name) == 0; });
        if (it != kinds().end())
            *it = d;
        else
            kinds().push_back(d);
    }
}

void UnregisterSearchKind(const QString &name) {
    // Removing a kind shifts the index of every kind after it.
    std::erase_if(kinds(), [&name](const SearchKindDef &k) { return QString::fromUtf8(k.name) == name; });
}

const std::vector<SearchKindDef> &SearchKinds() { return kinds(); }

int SearchKindIndex(const QString &name) {
    // Linear lookup by name; -1 when no kind has it.
    for (size_t i = 0; i < kinds().size(); ++i)
        if (QString::fromUtf8(kinds()[i].name) == name)
            return int(i);
    return -1;
}

QString SearchNormalize(const QString &text) {
    QString s = text.toUpper();
    s.replace(u'Ё', u'Е');
    return s;
}

QString FromLatinLayout(const QString &text) {
    // Built once: each character of the first string maps to the character at the same position in
    // the second, so both strings must be the same length.
    static const QHash<QChar, QChar> map = [] {
        const QString latin = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~");
        const QString russian = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюёЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
        QHash<QChar, QChar> m;
        for (qsizetype i = 0; i < latin.size(); ++i)
            m.insert(latin[i], russian[i]);
        return m;
    }();
    QString out = text;
    for (QChar &c : out)
        c = map.value(c, c);
    return out;
}

bool HasLatinLetters(const QString &text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

QStringList SearchWords(const QString &text) {
    QString s = text;
    // A comma separates words, unless the text was typed in the Latin layout, where it is "б".
    if (!HasLatinLetters(s))
        s.replace(u',', u' ');
    QStringList words = s.split(u' ', Qt::SkipEmptyParts);
    for (QString &w : words)
        w = SearchNormalize(w.trimmed()).left(kMaxWordLength);
    // A part made only of other whitespace is trimmed to nothing and removed here.
    words.removeAll(QString());
    // Words past kMaxSearchWords are dropped.
    if (words.size() > kMaxSearchWords)
        words = words.mid(0, kMaxSearchWords);
    return words;
}

QString HighlightMatches(const QString &text, const QStringList &words) {
    const QString norm = SearchNormalize(text);
    // Marks of the characters to highlight: the longest word that begins at each word start.
    QList<bool> bold(text.size(), false);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only word starts are tried: a letter or digit whose previous character is not one. In
        // "Анна-Мария" with the word "МАР", position 5 is a start, so characters 5 to 7 are
        // marked.
        if (!isLetterOrDigit(text[i]) || (i > 0 && isLetterOrDigit(text[i - 1])))
            continue;
        qsizetype longest = 0;
        // The longest matching word wins, so with "И" and "ИВАН" the whole "Иван" is marked, not
        // just its first letter.
        for (const QString &w : words)
            if (w.size() > longest && QStringView(norm).mid(i).startsWith(w))
                longest = w.size();
        for (qsizetype j = i; j < i + longest; ++j)
            bold[j] = true;
    }
    QString html;
    qsizetype i = 0;
    // Collects runs of equal marks, escapes each run and wraps the marked runs in <b>.
    while (i < text.size()) {
        qsizetype j = i;
        while (j < text.size() && bold[j] == bold[i])
            ++j;
        const QString part = text.mid(i, j - i).toHtmlEscaped();
        html += bold[i] ? QStringLiteral("<b>%1</b>").arg(part) : part;
        i = j;
    }
    return html;
}

// ---- the engine ---------------------------------------------------------------------------------

TkwSearchEngine::TkwSearchEngine(TpFIBDatabase *db, QObject *parent)
    : QObject(parent), m_db(db), m_tr(new TpFIBTransaction(this)) {
    m_tr->setObjectName(QStringLiteral("trSearch"));
    m_tr->setDefaultDatabase(db);
    // Read-only and read committed: never in anybody's way, and it sees every commit at once.
    m_tr->setTRParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                       QStringLiteral("read_committed")});
}

TkwSearchEngine::~TkwSearchEngine() = default;

QList<int> TkwSearchEngine::VisibleKinds() const {
    QList<int> out;
    for (size_t i = 0; i < kinds().size(); ++i)
        if (openingModule(kinds()[i]) != 0)
            out << int(i);
    return out;
}

SearchRestriction TkwSearchEngine::Restriction(int kind) const {
    SearchRestriction r;
    if (kind < 0 || size_t(kind) >= kinds().size())
        return r;
    const SearchKindDef &k = kinds()[size_t(kind)];
    const int module = openingModule(k);
    for (size_t i = 0; i < k.conditions.size(); ++i) {
        const SearchCondition &c = k.conditions[i];
        // A condition with module 0 applies whatever module the kind opens in; otherwise it
        // applies only to that module. r.params is handed over for the condition's parameter
        // values.
        if ((c.module == 0 || c.module == module) && UserConditionOn(m_db, QString::fromUtf8(c.name), &r.params))
            r.conditions << int(i);
    }
    return r;
}

bool TkwSearchEngine::Searchable(const QString &text) {
    const QString t = text.trimmed();
    // Any digit makes the text searchable; otherwise it needs at least two letters, so "А" alone
    // is not searched but "А1" is.
    if (std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    return std::count_if(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }) >= 2;
}

TpFIBQuery *TkwSearchEngine::query(const QString &key, const QString &sql) {
    // Statements are cached by key, so the key must change whenever the SQL does; the same key
    // would reuse the statement prepared first.
    auto it = m_queries.find(key);
    if (it != m_queries.end())
        return it->second;
    auto *q = new TpFIBQuery(this);
    q->setDatabase(m_db);
    q->setTransaction(m_tr);
    q->setSQL(sql);
    try {
        q->prepare();
    } catch (...) {
        delete q;
        throw;
    }
    m_queries.emplace(key, q);
    return q;
}

QList<SearchHit> TkwSearchEngine::fetch(int kind, TpFIBQuery *q, bool exact) {
    QList<SearchHit> out;
    // Fields are read by position: the first keyCount are the key, then the title, then the
    // details.
    const int keys = kinds()[size_t(kind)].keyCount;
    // The transaction is started here only when it is not already running.
    if (!m_tr->inTransaction())
        m_tr->startTransaction();
    q->execQuery();
    while (!q->eof()) {
        SearchHit h;
        h.kind = kind;
        h.exact = exact;
        for (int i = 0; i < keys; ++i)
            h.key << q->field(i).value();
        h.title = q->field(keys).asString().simplified();
        h.details = q->field(keys + 1).asString().simplified();
        // Leading ", " separators are stripped: ", , Москва" becomes "Москва".
        while (h.details.startsWith(QLatin1String(", ")))
            h.details.remove(0, 2);
        out << h;
        q->next();
    }
    q->close();
    return out;
}

SearchStatement ExactStatement(int kind, const QString &text, const SearchRestriction &restriction) {
    if (kind < 0 || size_t(kind) >= kinds().size())
        return {};
    const SearchKindDef &k = kinds()[size_t(kind)];
    const QStringList words = SearchWords(text);
    // Exact search takes a single word only, and only for kinds that have exact conditions.
    if (words.size() != 1 || k.exact.empty())
        return {};
    int number = 0;
    const bool numeric = wholeNumber(words.first(), &number);
    // Each condition has parameters of its own (a statement binds a name once).
    SearchStatement st;
    st.params = restriction.params;
    QStringList ors;
    for (size_t i = 0; i < k.exact.size(); ++i) {
        QString cond = QString::fromUtf8(k.exact[i].condition);
        // A :NUM condition is skipped when the word is not a whole number.
        if (cond.contains(QLatin1String(":NUM")) && !numeric)
            continue;
        if (cond.contains(QLatin1String(":NUM")))
            st.params.insert(QStringLiteral("NUM%1").arg(i), number);
        if (cond.contains(QLatin1String(":TXT")))
            st.params.insert(QStringLiteral("TXT%1").arg(i), words.first());
        // Renames the parameters per condition: condition 2 "ID = :NUM" becomes "ID = :NUM2", so
        // no two conditions share a name.
        cond.replace(QLatin1String(":NUM"), QStringLiteral(":NUM%1").arg(i));
        cond.replace(QLatin1String(":TXT"), textParam(QStringLiteral("TXT%1").arg(i)));
        ors << QLatin1Char('(') + cond + QLatin1Char(')');
    }
    // When every condition needed a number and the word is not one, there is nothing to run.
    if (ors.isEmpty())
        return {};
    st.sql = QStringLiteral("%1\nwhere %2 and (%3)%4")
                 .arg(QString::fromUtf8(k.select), kindWhere(k, restriction), ors.join(QStringLiteral(" or ")),
                      k.order ? QStringLiteral("\norder by ") + QString::fromUtf8(k.order) : QString());
    // The key holds whether the word is numeric, since that decides which conditions are in the
    // SQL; the word itself is not part of the key, so one statement serves every number.
    st.key = QStringLiteral("exact:%1:%2").arg(kind).arg(numeric) + restrictionKey(restriction);
    return st;
}

SearchStatement WordsStatement(int kind, const QString &text, int skip, int count, const SearchRestriction &restriction) {
    if (kind < 0 || size_t(kind) >= kinds().size() || count <= 0)
        return {};
    const SearchKindDef &k = kinds()[size_t(kind)];
    const QStringList words = SearchWords(text);
    if (words.isEmpty() || k.words.empty())
        return {};
    SearchStatement st;
    st.params = restriction.params;
    QString mask;
    QStringList conds{kindWhere(k, restriction)};
    for (int i = 0; i < words.size(); ++i) {
        const bool latin = HasLatinLetters(words[i]);
        // The mask records for each word whether a variant parameter exists, since that changes
        // the SQL: "Иван smirnov" gives "wv".
        mask += latin ? u'v' : u'w';
        conds << wordCondition(k, i, latin);
        st.params.insert(QStringLiteral("W%1").arg(i), words[i]);
        if (latin)
            st.params.insert(QStringLiteral("V%1").arg(i), SearchNormalize(FromLatinLayout(words[i])));
    }
    // ROWS is 1-based and inclusive: skip 20 and count 10 give rows 21 to 30.
    st.params.insert(QStringLiteral("ROWS_FROM"), skip + 1);
    st.params.insert(QStringLiteral("ROWS_TO"), skip + count);
    st.sql = QStringLiteral("%1\nwhere %2%3\nrows :ROWS_FROM to :ROWS_TO")
                 .arg(QString::fromUtf8(k.select), conds.join(QStringLiteral("\nand ")),
                      k.order ? QStringLiteral("\norder by ") + QString::fromUtf8(k.order) : QString());
    // The key holds the mask and restriction, not the words, so texts with the same shape share
    // one prepared statement.
    st.key = QStringLiteral("words:%1:%2").arg(kind).arg(mask) + restrictionKey(restriction);
    return st;
}

QString SearchStatement::script() const {
    QString out = sql;
    // Longer names first, so that :W1 does not eat the beginning of :W10.
    QStringList names = params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : names) {
        const QVariant v = params.value(name);
        // Strings are quoted with embedded quotes doubled; other values are inserted as QVariant's
        // text.
        const QString literal = v.typeId() == QMetaType::QString
                                    ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                    : v.toString();
        out.replace(QLatin1Char(':') + name, literal);
    }
    return out;
}

QList<SearchHit> TkwSearchEngine::run(int kind, const SearchStatement &st, bool exact) {
    // An empty SQL means the statement builder found nothing to search.
    if (st.sql.isEmpty())
        return {};
    try {
        TpFIBQuery *q = query(st.key, st.sql);
        for (auto it = st.params.begin(); it != st.params.end(); ++it)
            q->setParamValue(it.key(), it.value());
        return fetch(kind, q, exact);
    } catch (const EFIBError &e) {
        // A role without the rights on a table the kind reads: nothing found, quietly.
        if (fib::RefusedObject(e).isEmpty()) {
            QString text;
            // A user message from the data layer is preferred over the raw error text.
            fail(kind, st.key, fib::UserMessage(e, text) ? text : e.message());
        }
    } catch (const std::exception &e) {
        fail(kind, st.key, QString::fromUtf8(e.what()));
    }
    // Every failure ends as an empty list; its reason, when there is one, waits in m_failures.
    return {};
}

void TkwSearchEngine::fail(int kind, const QString &key, const QString &why) {
    // Only the latest failure of each kind is kept.
    m_failures[kind] = why;
    // The statement is prepared again next time: after a lost connection it is gone.
    if (auto it = m_queries.find(key); it != m_queries.end()) {
        delete it->second;
        m_queries.erase(it);
    }
}

QString TkwSearchEngine::TakeFailure(int kind) {
    auto it = m_failures.find(kind);
    if (it == m_failures.end())
        return {};
    const QString why = it->second;
    // Taking it removes it, so each failure is reported once.
    m_failures.erase(it);
    return why;
}

bool TkwSearchEngine::restriction(int kind, SearchRestriction &out) {
    // The user's conditions are read from the connection: a failure there fails the search,
    // rather than searching without them.
    try {
        out = Restriction(kind);
        return true;
    } catch (const std::exception &e) {
        // Statements are cached only under the non-empty keys the builders make, so this only
        // records the failure.
        fail(kind, QString(), QString::fromUtf8(e.what()));
        return false;
    }
}

QList<SearchHit> TkwSearchEngine::FindExact(int kind, const QString &text) {
    SearchRestriction r;
    // When the restriction cannot be read, the search is skipped and the list is empty.
    return restriction(kind, r) ? run(kind, ExactStatement(kind, text, r), true) : QList<SearchHit>();
}

QList<SearchHit> TkwSearchEngine::FindWords(int kind, const QString &text, int skip, int count) {
    SearchRestriction r;
    return restriction(kind, r) ? run(kind, WordsStatement(kind, text, skip, count, r), false) : QList<SearchHit>();
}

// ---- opening a found row ----------------------------------------------------------------------------

bool OpenSearchHit(const SearchHit &hit) {
    if (hit.kind < 0 || size_t(hit.kind) >= kinds().size() || !frmMain)
        return false;
    const SearchKindDef &k = kinds()[size_t(hit.kind)];
    // Modules are tried in the kind's order; the first one with an action, a registration and
    // permission is used, and no later module is tried even when locating fails.
    for (int module : k.modules) {
        TAction *action = frmMain->moduleAction(module);
        if (!action || !ModuleWindowRegistered(module) || !dmCommonData || !dmCommonData->ModuleAllowed(module))
            continue;
        QWidget *window = nullptr;
        try {
            // May create the window; a creation error is shown and ends the attempt.
            window = ShowOrCreateModuleWindow(action);
        } catch (const std::exception &e) {
            ShowException(e, frmMain);
            return false;
        }
        auto *form = qobject_cast<TkwChildForm *>(window);
        // A window that is not a module form cannot locate anything and counts as not found.
        const bool located = form && form->LocateRecord(QString::fromUtf8(k.table), hit.key);
        if (!located)
            frmMain->statusBar()->showMessage(
                QStringLiteral("«%1» не найдено в окне «%2»").arg(hit.title, action->text()));
        return located;
    }
    return false;
}

} // namespace kw
