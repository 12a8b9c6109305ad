// Small SQL text analysis: parameters, the WHERE clause of a select, the column lists of plain
// insert and update statements. Literals, quoted identifiers and comments are never touched.
#include "datasetsql.h"
#include "fbcore.h"

#include <QRegularExpression>
#include <QSet>

namespace fib::detail {

namespace {

// One lexical unit of the SQL text. start and end are character offsets into the scanned string,
// so callers can slice or splice the original text around a token. Comments are kept as tokens so
// that offsets stay exact.
struct Token {
    enum Kind { Ident, Quoted, String, Param, Symbol, Number, Comment } kind;
    qsizetype start;
    qsizetype end;  // exclusive
    // For "(" this is the depth before it opens, and for ")" the depth after it closes. A matching
    // pair therefore shares the depth of the tokens around it, and the tokens inside it sit one
    // level deeper.
    int depth;      // parenthesis depth at the token
    QString text;   // identifiers: upper case; params: normalized name
};

inline bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
inline bool identChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

std::vector<Token> tokenize(const QString &s) {
    std::vector<Token> out;
    int depth = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // A line comment stops before the newline. At the end of the text it runs to the end.
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            out.push_back({Token::Comment, start, i, depth, {}});
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            // An unterminated block comment takes the rest of the text, so nothing after it is
            // parsed.
            i = e < 0 ? n : e + 2;
            out.push_back({Token::Comment, start, i, depth, {}});
            continue;
        }
        // In a string literal a doubled quote is an escaped quote, so 'it''s' is one token. An
        // unterminated string runs to the end of the text.
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Token::String, start, i, depth, {}});
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // The name between the quotes, with doubled quotes collapsed: "a""b" gives a"b. The
            // case is kept, unlike plain identifiers.
            QString name = s.mid(start + 1, i - start - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            out.push_back({Token::Quoted, start, i, depth, name});
            continue;
        }
        // A colon is a parameter only when a letter, "_", "$" or a double quote follows. Otherwise
        // it falls through and becomes a one-character symbol.
        if (c == QLatin1Char(':') && i + 1 < n && (identStart(s[i + 1]) || s[i + 1] == QLatin1Char('"'))) {
            ++i;
            QString name;
            // A quoted parameter name runs to the next double quote and keeps its case.
            if (s[i] == QLatin1Char('"')) {
                const qsizetype e = s.indexOf(QLatin1Char('"'), i + 1);
                const qsizetype stop = e < 0 ? n : e;
                name = s.mid(i + 1, stop - i - 1);
                i = e < 0 ? n : e + 1;
            } else {
                const qsizetype b = i;
                while (i < n && identChar(s[i]))
                    ++i;
                // Plain parameter names are upper-cased, so :id and :ID name the same parameter.
                name = s.mid(b, i - b).toUpper();
            }
            out.push_back({Token::Param, start, i, depth, name});
            continue;
        }
        if (identStart(c)) {
            while (i < n && identChar(s[i]))
                ++i;
            out.push_back({Token::Ident, start, i, depth, s.mid(start, i - start).toUpper()});
            continue;
        }
        if (c.isDigit()) {
            // Letters and dots are taken too, so 1.5E3 is one Number token.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('.')))
                ++i;
            out.push_back({Token::Number, start, i, depth, {}});
            continue;
        }
        if (c == QLatin1Char('(')) {
            out.push_back({Token::Symbol, start, i + 1, depth, QStringLiteral("(")});
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // The depth is lowered first and clamped at zero, so a stray ")" cannot push later
            // tokens to a negative depth.
            depth = qMax(0, depth - 1);
            out.push_back({Token::Symbol, start, i + 1, depth, QStringLiteral(")")});
            ++i;
            continue;
        }
        // Any other character is a one-character symbol, so "<=" becomes two tokens.
        out.push_back({Token::Symbol, start, i + 1, depth, QString(c)});
        ++i;
    }
    return out;
}

// Drops comment tokens but keeps every other token's offsets, so callers still slice the original
// text.
std::vector<Token> significant(const std::vector<Token> &all) {
    std::vector<Token> out;
    out.reserve(all.size());
    for (const Token &t : all)
        if (t.kind != Token::Comment)
            out.push_back(t);
    return out;
}

bool isKw(const Token &t, const char *kw) {
    // Only Ident tokens match, so a quoted "SET" is never taken as a keyword. The text is already
    // upper case, so callers must pass upper-case keywords.
    return t.kind == Token::Ident && t.text == QLatin1String(kw);
}

// Index of the first token from `from` on, at depth 0, that is one of the keywords; t.size() if none.
size_t findKeyword(const std::vector<Token> &t, size_t from, std::initializer_list<const char *> words) {
    for (size_t k = from; k < t.size(); ++k)
        if (t[k].depth == 0)
            for (const char *w : words)
                if (isKw(t[k], w))
                    return k;
    return t.size();
}

// Comma-separated parts at depth `depth` between token indexes [from, to).
std::vector<std::pair<qsizetype, qsizetype>> splitList(const QString &s, const std::vector<Token> &t, size_t from,
                                                       size_t to, int depth, qsizetype textStart, qsizetype textEnd) {
    // Each part is a raw character range, not trimmed. Commas at other depths, such as those
    // inside f(a, b), do not split. There is always at least one part, even when the range is
    // empty: "a, f(b, c)" gives two parts.
    std::vector<std::pair<qsizetype, qsizetype>> parts;
    qsizetype partStart = textStart;
    for (size_t k = from; k < to; ++k)
        if (t[k].kind == Token::Symbol && t[k].depth == depth && t[k].text == QLatin1String(",")) {
            parts.emplace_back(partStart, t[k].start);
            partStart = t[k].end;
        }
    parts.emplace_back(partStart, textEnd);
    // The text itself is not needed, because the token offsets already locate the commas.
    Q_UNUSED(s);
    return parts;
}

// The parameter name when the text is exactly one parameter, else empty.
QString loneParam(const QString &text) {
    // Comments are dropped before counting, so " :id -- note" still gives "ID". ":id + 1" has
    // three tokens and gives an empty string.
    const std::vector<Token> t = significant(tokenize(text));
    if (t.size() == 1 && t[0].kind == Token::Param)
        return t[0].text;
    return {};
}

} // namespace

// Keeps the first appearance of each name in order: A, B, A gives A, B.
QStringList ParsedSql::uniqueNames() const {
    QStringList out;
    for (const QString &p : params)
        if (!out.contains(p))
            out << p;
    return out;
}

// Replaces each :name with "?" and appends its name to params in the same order. Duplicates are
// kept, so the n-th name belongs to the n-th "?".
ParsedSql parseParams(const QString &sql) {
    ParsedSql r;
    const std::vector<Token> all = tokenize(sql);
    const std::vector<Token> sig = significant(all);
    // DDL carries no parameters (":var" in procedure bodies belongs to PSQL); in EXECUTE BLOCK only
    // the header before the first AS may have them.
    qsizetype stopAt = sql.size();
    if (!sig.empty()) {
        // stopAt = 0 makes every parameter token fall past the limit, so DDL text is returned
        // unchanged with no params.
        if (isKw(sig[0], "CREATE") || isKw(sig[0], "ALTER") || isKw(sig[0], "RECREATE") || isKw(sig[0], "DROP"))
            stopAt = 0;
        else if (sig.size() > 1 && isKw(sig[0], "EXECUTE") && isKw(sig[1], "BLOCK")) {
            // Only a top-level AS ends the header. The parameters inside the header parentheses
            // come before it and are still replaced.
            for (const Token &t : sig)
                if (t.depth == 0 && isKw(t, "AS")) {
                    stopAt = t.start;
                    break;
                }
        }
    }
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const Token &t : all) {
        // Colons inside strings, quoted names or comments never became Param tokens, so they are
        // copied as they are.
        if (t.kind != Token::Param || t.start >= stopAt)
            continue;
        // Copies the text between the previous parameter and this one.
        out += QStringView(sql).mid(pos, t.start - pos);
        out += QLatin1Char('?');
        pos = t.end;
        r.params << t.text;
    }
    // The text after the last parameter, or all of it when there is none.
    out += QStringView(sql).mid(pos);
    r.text = out;
    return r;
}

// ANDs extra conditions into the top-level WHERE of a select. The old expression and each
// condition are wrapped in parentheses so that an OR in either cannot change precedence. Each ")"
// goes on a new line, so a trailing "--" comment in a condition cannot hide it.
QString addConditions(const QString &select, const QStringList &conditions) {
    if (conditions.isEmpty())
        return select;
    const std::vector<Token> t = significant(tokenize(select));
    // The top-level part before the first UNION.
    qsizetype whereAt = -1, whereEnd = -1, fromAt = -1, clauseAt = -1;
    // Only depth-0 identifiers count, so FROM and WHERE in subselects are ignored. WHERE counts
    // only after the first FROM.
    for (size_t k = 0; k < t.size(); ++k) {
        const Token &tk = t[k];
        if (tk.depth != 0 || tk.kind != Token::Ident)
            continue;
        if (tk.text == QLatin1String("FROM") && fromAt < 0 && whereAt < 0)
            fromAt = tk.start;
        else if (tk.text == QLatin1String("WHERE") && whereAt < 0 && fromAt >= 0) {
            whereAt = tk.start;
            whereEnd = tk.end;
        } else if (fromAt >= 0 &&
                   (tk.text == QLatin1String("GROUP") || tk.text == QLatin1String("HAVING") ||
                    tk.text == QLatin1String("PLAN") || tk.text == QLatin1String("ORDER") ||
                    tk.text == QLatin1String("ROWS") || tk.text == QLatin1String("UNION") ||
                    tk.text == QLatin1String("OFFSET") || tk.text == QLatin1String("FETCH") ||
                    (tk.text == QLatin1String("FOR") && k + 1 < t.size() && isKw(t[k + 1], "UPDATE")) ||
                    (tk.text == QLatin1String("WITH") && k + 1 < t.size() && isKw(t[k + 1], "LOCK")))) {
            // Any clause after FROM, UNION included, ends the WHERE region. Only the first select
            // of a union is changed.
            clauseAt = tk.start;
            break;
        }
    }
    QString conds;
    // Each condition becomes " AND (cond\n)".
    for (const QString &c : conditions)
        conds += QStringLiteral(" AND (") + c.trimmed() + QStringLiteral("\n)");
    // The end of the text without a trailing ";" and blanks.
    qsizetype textEnd = select.size();
    // Trailing blanks and semicolons are left out, so a new WHERE is placed before a final ";".
    while (textEnd > 0 && (select[textEnd - 1].isSpace() || select[textEnd - 1] == QLatin1Char(';')))
        --textEnd;
    if (!t.empty() && t.back().end > textEnd)
        textEnd = select.size();
    // The WHERE expression, or the insertion point, ends at the next clause or at the end of the
    // text.
    const qsizetype end = clauseAt >= 0 ? clauseAt : textEnd;
    if (whereAt >= 0) {
        // For example, "select * from t where a=1 or b=2 order by c" with "x=3" gives "select *
        // from t WHERE (a=1 or b=2\n) AND (x=3\n)\norder by c".
        const QString expr = select.mid(whereEnd, end - whereEnd);
        return select.left(whereAt) + QStringLiteral("WHERE (") + expr.trimmed() + QStringLiteral("\n)") + conds +
               QLatin1Char('\n') + select.mid(end);
    }
    // Cutting five characters removes the leading " AND ", so the text starts at "(". For "select
    // * from t" with x=3 and y=4 the result is "select * from t\nWHERE (x=3\n) AND (y=4\n)\n".
    conds = conds.mid(5);  // without the first " AND "
    return select.left(end).trimmed() + QStringLiteral("\nWHERE ") + conds + QLatin1Char('\n') + select.mid(end);
}

// Drops SET assignments whose right side is a lone parameter that keep rejects. Assignments of
// expressions or literals always stay. *reduced becomes true once UPDATE ... SET is recognized,
// even when nothing is dropped. For "update t set a=:A, b=:B where id=:ID" with only A kept, the
// result is "update t set a=:A\nwhere id=:ID".
QString reduceUpdate(const QString &sql, const std::function<bool(const QString &)> &keep, bool *reduced) {
    *reduced = false;
    const std::vector<Token> t = significant(tokenize(sql));
    if (t.size() < 4 || !isKw(t[0], "UPDATE"))
        return sql;
    const size_t setIdx = findKeyword(t, 1, {"SET"});
    if (setIdx == t.size())
        return sql;
    // Only top-level keywords end the list, so a WHERE in a subselect on the right side does not
    // cut it.
    const size_t endIdx = findKeyword(t, setIdx + 1, {"WHERE", "RETURNING", "PLAN", "ORDER", "ROWS"});
    const qsizetype listStart = t[setIdx].end;
    // With no closing clause the list runs to the end of the text.
    qsizetype listEnd = endIdx < t.size() ? t[endIdx].start : sql.size();
    const auto parts = splitList(sql, t, setIdx + 1, endIdx, 0, listStart, listEnd);
    QStringList kept;
    for (const auto &[b, e] : parts) {
        const QString part = sql.mid(b, e - b).trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // The first "=" splits the part, and eq > 0 requires a column before it. Only the right
        // side is tested for a lone parameter.
        const QString param = eq > 0 ? loneParam(part.mid(eq + 1)) : QString();
        if (!param.isEmpty() && !keep(param))
            continue;
        kept << part;
    }
    *reduced = true;
    // An empty string means no assignment is left. It is distinct from the unchanged text returned
    // when the statement is not recognized.
    if (kept.isEmpty())
        return {};
    return sql.left(listStart) + QLatin1Char(' ') + kept.join(QStringLiteral(", ")) + QLatin1Char('\n') +
           sql.mid(listEnd);
}

// Does the same for INSERT INTO name (cols) VALUES (vals), pairing columns and values by position.
// For "insert into t (a, b) values (:A, 0)" with A rejected, the result is "insert into t
// (b)\nVALUES (0)". When every pair goes, DEFAULT VALUES takes the place of both lists.
QString reduceInsert(const QString &sql, const std::function<bool(const QString &)> &keep, bool *reduced) {
    *reduced = false;
    const std::vector<Token> t = significant(tokenize(sql));
    if (t.size() < 6 || !isKw(t[0], "INSERT") || !isKw(t[1], "INTO"))
        return sql;
    // INSERT INTO name ( cols ) VALUES ( vals ) ...
    size_t k = 3;
    // The table name must be exactly the one token at index 2, followed directly by "(".
    if (k >= t.size() || t[k].text != QLatin1String("("))
        return sql;
    const size_t colOpen = k;
    size_t colClose = colOpen + 1;
    // The ")" that closes the column list is the first one with depth 0, because a ")" records the
    // depth after closing.
    while (colClose < t.size() && !(t[colClose].depth == 0 && t[colClose].text == QLatin1String(")")))
        ++colClose;
    if (colClose + 2 >= t.size() || !isKw(t[colClose + 1], "VALUES") || t[colClose + 2].text != QLatin1String("("))
        return sql;
    const size_t valOpen = colClose + 2;
    size_t valClose = valOpen + 1;
    while (valClose < t.size() && !(t[valClose].depth == 0 && t[valClose].text == QLatin1String(")")))
        ++valClose;
    if (valClose >= t.size())
        return sql;
    // The list items sit at depth 1, inside the outer parentheses, so commas in nested calls at
    // depth 2 do not split them.
    const auto cols = splitList(sql, t, colOpen + 1, colClose, 1, t[colOpen].end, t[colClose].start);
    const auto vals = splitList(sql, t, valOpen + 1, valClose, 1, t[valOpen].end, t[valClose].start);
    // A column count that differs from the value count leaves the text unchanged, with *reduced
    // false.
    if (cols.size() != vals.size())
        return sql;
    QStringList keptCols, keptVals;
    for (size_t i = 0; i < cols.size(); ++i) {
        const QString v = sql.mid(vals[i].first, vals[i].second - vals[i].first).trimmed();
        const QString param = loneParam(v);
        if (!param.isEmpty() && !keep(param))
            continue;
        keptCols << sql.mid(cols[i].first, cols[i].second - cols[i].first).trimmed();
        keptVals << v;
    }
    *reduced = true;
    const QString head = sql.left(t[colOpen].start);
    // Whatever follows the values list, such as a RETURNING clause, is carried over as it is.
    const QString tail = sql.mid(t[valClose].end);
    if (keptCols.isEmpty())
        return head + QStringLiteral(" DEFAULT VALUES") + tail;
    return head + QLatin1Char('(') + keptCols.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (") +
           keptVals.join(QStringLiteral(", ")) + QLatin1Char(')') + tail;
}

// Finds the column of a table statement that the named parameter is assigned to, and writes the
// table name to *table. A plain UPDATE uses the assignments from statementObject. INSERT, UPDATE
// OR INSERT and MERGE pair the column and value lists. *table is set even when no column is found.
QString paramColumn(const QString &sql, const QString &param, QString *table) {
    const StatementObject object = statementObject(sql);
    if (object.kind != StatementObject::Table || param.isEmpty())
        return {};
    *table = object.name;
    if (object.updates && !object.inserts) {
        for (const auto &[column, assigned] : object.assignments)
            if (assigned == param)
                return column;
        return {};
    }
    if (!object.inserts)
        return {};
    // [UPDATE OR] INSERT INTO name ( cols ) VALUES ( vals )
    const std::vector<Token> t = significant(tokenize(sql));
    size_t k = 0;
    // Skips to the first INTO. Adding two passes INTO and the one-token table name.
    while (k < t.size() && !isKw(t[k], "INTO"))
        ++k;
    k += 2;
    if (k >= t.size() || t[k].text != QLatin1String("("))
        return {};
    const size_t colOpen = k;
    size_t colClose = colOpen + 1;
    while (colClose < t.size() && !(t[colClose].depth == 0 && t[colClose].text == QLatin1String(")")))
        ++colClose;
    if (colClose + 2 >= t.size() || !isKw(t[colClose + 1], "VALUES") || t[colClose + 2].text != QLatin1String("("))
        return {};
    const size_t valOpen = colClose + 2;
    size_t valClose = valOpen + 1;
    while (valClose < t.size() && !(t[valClose].depth == 0 && t[valClose].text == QLatin1String(")")))
        ++valClose;
    if (valClose >= t.size())
        return {};
    const auto cols = splitList(sql, t, colOpen + 1, colClose, 1, t[colOpen].end, t[colClose].start);
    const auto vals = splitList(sql, t, valOpen + 1, valClose, 1, t[valOpen].end, t[valClose].start);
    if (cols.size() != vals.size())
        return {};
    for (size_t i = 0; i < cols.size(); ++i)
        if (loneParam(sql.mid(vals[i].first, vals[i].second - vals[i].first)) == param) {
            QString column = sql.mid(cols[i].first, cols[i].second - cols[i].first).trimmed();
            // "T.COL" becomes "COL". A name ending in a double quote is left whole, so a dot
            // inside a quoted name is not cut.
            const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && !column.endsWith(QLatin1Char('"')))
                column = column.mid(dot + 1);
            return normalizeName(column);
        }
    return {};
}

// Collects (column, parameter) pairs for each "X = :P" or ":P = X" anywhere in the text, at any
// depth and in order, with duplicates kept. Plain names come out upper case, and quoted names come
// out without their quotes.
QList<QPair<QString, QString>> equalityLinks(const QString &sql) {
    QList<QPair<QString, QString>> out;
    const std::vector<Token> t = significant(tokenize(sql));
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        // COL = :P   or   Q.COL = :P
        if ((t[k].kind == Token::Ident || t[k].kind == Token::Quoted) && t[k + 1].text == QLatin1String("=") &&
            t[k + 2].kind == Token::Param) {
            // For "Q.COL = :P" the token before "=" is COL, so the qualifier is dropped.
            out << qMakePair(t[k].text, t[k + 2].text);
        } else if (t[k].kind == Token::Param && t[k + 1].text == QLatin1String("=") &&
                   (t[k + 2].kind == Token::Ident || t[k + 2].kind == Token::Quoted)) {
            // :P = COL  or  :P = Q.COL
            size_t c = k + 2;
            // ":P = Q.COL" moves c past ".COL" and gives (COL, P).
            if (c + 2 < t.size() && t[c + 1].text == QLatin1String(".") &&
                (t[c + 2].kind == Token::Ident || t[c + 2].kind == Token::Quoted))
                c += 2;
            out << qMakePair(t[c].text, t[k].text);
        }
    }
    return out;
}

// Case-insensitive lookup in a fixed word set, which is built once on first use.
bool isReservedWord(const QString &name) {
    // Firebird 3's reserved words, and the keywords that cannot stand as a column name either.
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
            "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
            "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
            "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
            "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
            "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
            "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
            "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
            "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT",
            "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
            "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT",
            "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
            "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
            "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX",
            "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY",
            "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW",
            "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR",
            "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN",
            "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN",
            "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR",
            "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
        };
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    // The name is upper-cased first, so "select" is reserved too.
    return words.contains(name.toUpper());
}

// Returns an upper-case, non-reserved name as it is. Anything else is wrapped in double quotes
// with inner quotes doubled: ID stays ID, ORDER becomes "ORDER", and a"b becomes "a""b".
QString quoteIdent(const QString &name) {
    // Lower-case letters fail this pattern, so mixed-case names are quoted and keep their case.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch() && !isReservedWord(name))
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Wraps the WHERE expression of an UPDATE in parentheses. For each "col = :P" assignment where
// compare(P) is true, it appends "and col is not distinct from" the reference paramRef builds from
// OLD_ and P. The text is unchanged when there is no WHERE, when it is a positioned update, or
// when there are no checks.
QString addUpdateConflictCheck(const QString &sql, const std::function<bool(const QString &)> &compare) {
    const std::vector<Token> t = significant(tokenize(sql));
    if (t.size() < 4 || !isKw(t[0], "UPDATE"))
        return sql;
    const size_t setIdx = findKeyword(t, 1, {"SET"});
    if (setIdx == t.size())
        return sql;
    const size_t whereIdx = findKeyword(t, setIdx + 1, {"WHERE"});
    // Without a WHERE, whereIdx equals t.size(), so this also covers a statement with no WHERE at
    // all.
    if (whereIdx + 1 >= t.size())
        return sql;  // an update of every row: nothing to compare against
    if (whereIdx + 2 < t.size() && isKw(t[whereIdx + 1], "CURRENT") && isKw(t[whereIdx + 2], "OF"))
        return sql;  // a positioned update
    const size_t endIdx = findKeyword(t, whereIdx + 1, {"RETURNING", "PLAN", "ORDER", "ROWS"});
    // Here the SET list runs to WHERE only, since WHERE was found above.
    const auto parts = splitList(sql, t, setIdx + 1, whereIdx, 0, t[setIdx].end, t[whereIdx].start);
    QString checks;
    for (const auto &[b, e] : parts) {
        const QString part = sql.mid(b, e - b).trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString param = loneParam(part.mid(eq + 1));
        if (param.isEmpty() || !compare(param))
            continue;
        // "is not distinct from" treats two NULLs as equal, where "=" would give unknown.
        checks += QStringLiteral("\n  and ") + part.left(eq).trimmed() + QStringLiteral(" is not distinct from ") +
                  paramRef(QStringLiteral("OLD_"), param);
    }
    if (checks.isEmpty())
        return sql;
    qsizetype exprEnd = endIdx < t.size() ? t[endIdx].start : sql.size();
    // With no trailing clause, blanks and a final ";" are kept out of the expression so they stay
    // in the tail.
    if (endIdx == t.size())
        while (exprEnd > t[whereIdx].end && (sql[exprEnd - 1].isSpace() || sql[exprEnd - 1] == QLatin1Char(';')))
            --exprEnd;
    const QString expr = sql.mid(t[whereIdx].end, exprEnd - t[whereIdx].end).trimmed();
    QString tail = sql.mid(exprEnd);
    // Leading blanks of the tail are dropped. A clause then starts on its own line, while a ";"
    // follows the last check directly.
    while (!tail.isEmpty() && tail.front().isSpace())
        tail.remove(0, 1);
    if (!tail.isEmpty() && tail.front() != QLatin1Char(';'))
        tail.prepend(QLatin1Char('\n'));
    // For "update t set a=:A where id=:ID;" with compare(A) true, the result is "update t set a=:A
    // where (id=:ID)\n  and a is not distinct from " followed by paramRef's text and ";".
    return sql.left(t[whereIdx].end) + QStringLiteral(" (") + expr + QLatin1Char(')') + checks + tail;
}

// "Name" in quotes becomes Name as written. An unquoted name becomes upper case: name gives NAME.
QString normalizeName(const QString &name) {
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name.toUpper();
}

// Finds the object a statement targets: a procedure for EXECUTE PROCEDURE, or a table for INSERT,
// UPDATE OR INSERT, MERGE, UPDATE and DELETE, with flags for what it does. A plain UPDATE also
// gets its (column, lone parameter) assignments.
StatementObject statementObject(const QString &sql) {
    StatementObject out;
    const std::vector<Token> t = significant(tokenize(sql));
    // Ident text is already upper case. A quoted name is re-normalized from the raw source slice,
    // so it keeps its case without the quotes.
    auto name = [&](size_t k) {
        if (k >= t.size())
            return QString();
        if (t[k].kind == Token::Ident)
            return t[k].text;
        if (t[k].kind == Token::Quoted)
            return normalizeName(sql.mid(t[k].start, t[k].end - t[k].start));
        return QString();
    };
    // at stays t.size() unless a table form is matched, so procedures and other statements skip
    // the table branch.
    size_t at = t.size();
    if (t.size() >= 3 && isKw(t[0], "EXECUTE") && isKw(t[1], "PROCEDURE")) {
        out.kind = StatementObject::Procedure;
        out.name = name(2);
    } else if (t.size() >= 3 && isKw(t[0], "INSERT") && isKw(t[1], "INTO")) {
        out.inserts = true;
        at = 2;
    } else if (t.size() >= 5 && isKw(t[0], "UPDATE") && isKw(t[1], "OR") && isKw(t[2], "INSERT") && isKw(t[3], "INTO")) {
        out.inserts = out.updates = true;
        at = 4;
    } else if (t.size() >= 3 && isKw(t[0], "MERGE") && isKw(t[1], "INTO")) {
        out.inserts = out.updates = true;
        at = 2;
    } else if (t.size() >= 2 && isKw(t[0], "UPDATE")) {
        out.updates = true;
        at = 1;
    } else if (t.size() >= 3 && isKw(t[0], "DELETE") && isKw(t[1], "FROM")) {
        out.deletes = true;
        at = 2;
    }
    if (at < t.size()) {
        out.kind = StatementObject::Table;
        out.name = name(at);
    }
    // Without a name, the whole result is reset to its default, flags included.
    if (out.name.isEmpty()) {
        out = StatementObject();
        return out;
    }
    if (out.kind == StatementObject::Table && out.updates && !out.inserts) {
        const size_t setIdx = findKeyword(t, at + 1, {"SET"});
        if (setIdx < t.size()) {
            const size_t endIdx = findKeyword(t, setIdx + 1, {"WHERE", "RETURNING", "PLAN", "ORDER", "ROWS"});
            const qsizetype listEnd = endIdx < t.size() ? t[endIdx].start : sql.size();
            for (const auto &[b, e] : splitList(sql, t, setIdx + 1, endIdx, 0, t[setIdx].end, listEnd)) {
                const QString part = sql.mid(b, e - b).trimmed();
                const qsizetype eq = part.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    continue;
                // The text left of the first "=" with any qualifier dropped, paired with the lone
                // parameter on the right or with an empty string. "t.a = :A" gives (A, A), and "b
                // = b + 1" gives (B, "").
                QString column = part.left(eq).trimmed();
                const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
                if (dot >= 0)
                    column = column.mid(dot + 1);
                out.assignments << qMakePair(normalizeName(column), loneParam(part.mid(eq + 1)));
            }
        }
    }
    return out;
}

} // namespace fib::detail
