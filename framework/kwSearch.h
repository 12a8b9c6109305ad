#pragma once
// Search anywhere: the kinds of records the main window's search box finds (students, staff,
// groups, orders, …), each a table of constant data registered by the module library whose
// windows show them, and the prepared queries that find them as the user types.
//
//   kw::RegisterSearchKinds({{
//       .name = "groups", .caption = "Группы", .modules = {8}, .table = "STUDENT_GROUP",
//       .select = "select g.CODE, g.CODE, g.SPEC from STUDENT_GROUP g",
//       .words = {{.column = "g.CODE", .anyWord = true}},
//       .exact = {{.condition = "upper(g.CODE) = :TXT"}},
//       .order = "g.CODE"}});
//
// A kind's select returns its key columns (`keyCount` of them, in the order of the table's key),
// the title and the details that tell two namesakes apart. Matching: every search word begins a
// word of one of the kind's word columns, in any order, letter case and ё/е ignored; text typed in
// the Latin layout on Russian keys is looked for as the Russian letters too. A single word that is
// a number or a code is also compared exactly (record book, ID, order number): those rows come
// first. Only kinds that some module window of the user's role shows are searched, and a found
// row opens in the first such window (TkwChildForm::LocateRecord). A kind finds the rows that
// window shows the user: the conditions that hold the user to his own rows there (his faculty's
// students, his role's rows: UserConditionOn) are the kind's conditions too.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class TpFIBDatabase;
class TpFIBQuery;
class TpFIBTransaction;

namespace kw {

// A text column matched by the beginnings of its words. The search compares
// "replace(upper(<column>), 'Ё', 'Е')": an index on that expression serves a column matched at
// its start (STUDENT.F: IX_STUDENT_SEARCH_F). `anyWord` also finds a word inside the text (after
// a space, "-", "(", "«" or a quote), which scans the table: for small tables.
struct SearchWordColumn {
    const char *column;
    bool anyWord = false;
};

// An exact comparison with the typed word: ":NUM" stands for it as a whole number (the condition
// is left out when the word is not one), ":TXT" for it upper-cased with ё as е.
struct SearchExactCondition {
    const char *condition;
};

// A condition of the rows that a module window shows only to some users, under the name its
// dataset gives it ("$Факультет", "KAFEDRA$"; see UserConditionOn). The search adds it for a user
// for whom that window switches it on; its parameters are those the window gives it (:FAK).
struct SearchCondition {
    const char *name;
    const char *text;
    int module = 0;  // the window whose list has it; 0: every window of the kind
};

struct SearchKindDef {
    const char *name;                  // "students"
    const char *caption;               // "Студенты": the heading of its results
    std::vector<int> modules;          // module numbers of the windows that show it, preferred first
    const char *table;                 // the table the windows locate ("STUDENT")
    int keyCount = 1;                  // the first columns of the select are the key
    const char *select;                // "select <key>, <title>, <details> from ..."
    const char *where = nullptr;       // a condition of the kind's own (applicants: this year's groups)
    std::vector<SearchCondition> conditions{};  // conditions of the user's own rows
    std::vector<SearchWordColumn> words{};
    std::vector<SearchExactCondition> exact{};
    const char *order = nullptr;       // "s.F, s.I, s.O"
};

// Adds kinds (a kind of the same name is replaced); the order of registration is the order of
// the results' sections.
void RegisterSearchKinds(std::initializer_list<SearchKindDef> kinds);
void UnregisterSearchKind(const QString &name);
const std::vector<SearchKindDef> &SearchKinds();
int SearchKindIndex(const QString &name);  // -1 when none

// At most this many words of a text are looked for; the others are ignored.
constexpr int kMaxSearchWords = 4;

// Upper case with Ё as Е.
QString SearchNormalize(const QString &text);
// Text typed in the Latin layout on the keys of the Russian one, as the Russian letters it was meant
// to be ("bdfyjd" → "иванов", "," → "б"); characters of no key stay.
QString FromLatinLayout(const QString &text);
// Whether the text has Latin letters (then the Russian layout is tried as well).
bool HasLatinLetters(const QString &text);
// The search words of a text, normalised: separated by spaces (and commas, in a text without Latin
// letters), at most kMaxSearchWords.
QStringList SearchWords(const QString &text);
// `text` as HTML with the beginnings of its words that begin with one of `words` (normalised, as
// SearchWords gives them) in <b>.
QString HighlightMatches(const QString &text, const QStringList &words);

// A statement of the search: its text with parameters, their values, and the name under which the
// engine keeps it prepared (statements of the same text differ only in their values).
struct SearchStatement {
    QString sql;
    QVariantMap params;
    QString key;
    // The text with the values written in, for isql-fb.
    QString script() const;
};
// The conditions of a kind that hold for a user (SearchCondition), with their parameters.
struct SearchRestriction {
    QList<int> conditions;  // indexes in the kind's `conditions`
    QVariantMap params;
};
// The exact comparison of a kind for a text (empty when the text is not a single word or the kind
// compares nothing with it), and its match by words: `count` rows from row `skip`; both within the
// user's restriction.
SearchStatement ExactStatement(int kind, const QString &text, const SearchRestriction &restriction = {});
SearchStatement WordsStatement(int kind, const QString &text, int skip, int count,
                               const SearchRestriction &restriction = {});

// One found row.
struct SearchHit {
    int kind = -1;  // index in SearchKinds()
    QVariantList key;
    QString title;
    QString details;
    bool exact = false;  // found by the exact comparison
};

// The prepared queries of every kind on one connection, in a read-only transaction of their own.
// Statements are prepared at first use and kept: one per kind and number of words (with and
// without the Latin-layout variant), one per kind for the exact comparison.
class TkwSearchEngine : public QObject {
    Q_OBJECT
public:
    explicit TkwSearchEngine(TpFIBDatabase *db, QObject *parent = nullptr);
    ~TkwSearchEngine() override;

    // Kinds the current user may see, in section order: some module window that shows the kind is
    // registered and the role may open it.
    QList<int> VisibleKinds() const;
    // The conditions of a kind that the window it opens in switches on for the user.
    SearchRestriction Restriction(int kind) const;
    // Whether a text is worth looking for: two letters or more, or a digit.
    static bool Searchable(const QString &text);
    // Rows of a kind whose exact comparisons hold for the text (a single word); empty otherwise.
    QList<SearchHit> FindExact(int kind, const QString &text);
    // Rows of a kind whose word columns match every word of the text, in the kind's order: `count`
    // rows from row `skip`.
    QList<SearchHit> FindWords(int kind, const QString &text, int skip, int count);

    // The statements prepared so far.
    int PreparedCount() const { return int(m_queries.size()); }
    // Why the last search of the kind failed (a failing query, a lock, a lost connection), and
    // forgets it; empty when it did not fail. A kind the role may not read is not a failure: it
    // finds nothing.
    QString TakeFailure(int kind);

private:
    TpFIBQuery *query(const QString &key, const QString &sql);
    bool restriction(int kind, SearchRestriction &out);
    QList<SearchHit> run(int kind, const SearchStatement &st, bool exact);
    QList<SearchHit> fetch(int kind, TpFIBQuery *q, bool exact);
    void fail(int kind, const QString &key, const QString &why);

    TpFIBDatabase *m_db;
    TpFIBTransaction *m_tr;
    std::map<QString, TpFIBQuery *> m_queries;
    std::map<int, QString> m_failures;
};

// Opens a found row: the first module window of its kind that the user may open is opened (or
// brought to the front) and asked to locate the row. Returns whether the row was located; when it
// was not, the main window's status bar says so.
bool OpenSearchHit(const SearchHit &hit);

} // namespace kw
