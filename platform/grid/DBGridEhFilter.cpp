/*
 * Compiles each column's filter-row expression into terms and installs a dataset predicate that
 * tests every record against them and against the search-panel text. It also moves the current row
 * for panel, dialog and keyboard searches. ApplyFilter, ClearFilter, ApplySearchFilter and
 * CancelSearchFilter change the shared state (m_compiledFilters, m_searchFilterOn,
 * m_searchFilterText) and then call installFilterPredicate, whose lambda calls FilterAccepts for
 * each record. The searches never filter: they scan rows, fetching more blocks as they pass the
 * loaded end, and wrap around.
 */
#include "DBGridEh.h"

#include "DBGridEhParts.h"
#include "FIBFormat.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QRegularExpression>

// ---------------------------------------------------------------------------------------------
// Filter row and search

struct TDBGridEh::CompiledFilter {
    // Contains is the default for textual columns and Eq for the others; a prefix in the operand
    // overrides it.
    enum class Op { Contains, Eq, Ne, Gt, Ge, Lt, Le, Like, NotLike, Null, NotNull };
    // One comparison: text is the operand with its prefix stripped, re is set only for Like and
    // NotLike, num and numeric only for numeric or boolean fields, and date only for date fields
    // (left invalid otherwise, which FilterAccepts uses to pick the comparison).
    struct Term {
        Op op;
        QString text;
        QRegularExpression re;
        double num = 0;
        bool numeric = false;
        QDate date;
    };
    TColumnEh *column = nullptr;
    QString fieldName;
    // True when the expression split on "or" gave several parts: then one accepting term suffices,
    // otherwise every term must accept. Such parts are not split on "and", so "a and b or c" gives
    // the terms "a and b" and "c".
    bool orJoin = false;
    std::vector<Term> terms;
};

namespace {

// Turns a filter wildcard into a case-insensitive regex: * and % become .*, ? and _ become ., and
// every other character is escaped; "a*b?" gives ^a.*b.$.
QRegularExpression wildcardRe(const QString &pattern) {
    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?') || c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole text must match; DotMatchesEverything lets * span line breaks.
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

void TDBGridEh::SetSTFilterVisible(bool on) {
    m_stFilter.Visible = on;
    updateGeometries();
    m_header->viewport()->update();
    viewport()->update();
}

// Rebuilds every compiled filter from scratch and skips columns whose trimmed expression is empty
// or whose filter cell is hidden. A value that doesn't parse throws before installFilterPredicate
// runs.
void TDBGridEh::ApplyFilter() {
    m_compiledFilters.clear();
    for (auto &c : m_columns) {
        const QString ex = c->STFilter().Expression.trimmed();
        if (ex.isEmpty() || !c->STFilter().Visible)
            continue;
        auto cf = std::make_shared<CompiledFilter>();
        cf->column = c.get();
        cf->fieldName = c->FieldName();
        TFIBField *f = c->Field();
        // Textual columns compare displayed text: columns with no field, text or blob fields,
        // pick-list columns (KeyList) and lookup fields.
        const bool textual = !f || f->isText() || f->isBlob() || !c->KeyList().isEmpty() ||
                             f->fieldKind() == TFieldKind::fkLookup;
        static const QRegularExpression orSplit(QStringLiteral("\\s+or\\s+"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression andSplit(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
        // Splitting on "or" is tried first, and on "and" only when there is no "or"; "Ivan or
        // Petr" gives two OR-joined terms.
        QStringList parts = ex.split(orSplit);
        cf->orJoin = parts.size() > 1;
        if (!cf->orJoin)
            parts = ex.split(andSplit);
        for (QString part : parts) {
            part = part.trimmed();
            CompiledFilter::Term t{};
            using Op = CompiledFilter::Op;
            struct P {
                const char *s;
                Op op;
            };
            // Two-character prefixes come before the one-character ones they start with, so "<>"
            // and ">=" aren't read as "<" or ">".
            static const P prefixes[] = {{"<>", Op::Ne}, {">=", Op::Ge}, {"<=", Op::Le}, {"!~", Op::NotLike},
                                         {"=", Op::Eq},  {">", Op::Gt},  {"<", Op::Lt},  {"~", Op::Like}};
            t.op = textual ? Op::Contains : Op::Eq;
            // null, !null and not null are whole-term keywords, matched case-insensitively.
            if (part.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0) {
                t.op = Op::Null;
            } else if (part.compare(QStringLiteral("!null"), Qt::CaseInsensitive) == 0 ||
                       part.compare(QStringLiteral("not null"), Qt::CaseInsensitive) == 0) {
                t.op = Op::NotNull;
            } else {
                for (const P &p : prefixes)
                    if (part.startsWith(QLatin1String(p.s))) {
                        t.op = p.op;
                        // ">= 100" becomes Ge with the operand "100".
                        part = part.mid(int(strlen(p.s))).trimmed();
                        break;
                    }
            }
            t.text = part;
            if (t.op == Op::Like || t.op == Op::NotLike) {
                const bool wild = part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('%')) ||
                                  part.contains(QLatin1Char('?')) || part.contains(QLatin1Char('_'));
                // Without wildcards the operand is wrapped in *, so "~abc" accepts any text
                // containing abc.
                t.re = wildcardRe(wild ? part : QLatin1Char('*') + part + QLatin1Char('*'));
            }
            // Only non-textual columns parse the operand, by field type.
            if (!textual && f) {
                bool ok = false;
                if (f->dataType() == TFieldType::ftDate || f->dataType() == TFieldType::ftDateTime) {
                    t.date = fib::strToDate(part, &ok);
                } else if (f->dataType() == TFieldType::ftBoolean) {
                    const QString lp = part.toLower();
                    // "1", "true" or "да" give 1 and anything else gives 0, so a boolean operand
                    // never fails to parse.
                    t.num = (lp == QLatin1String("1") || lp == QLatin1String("true") || lp == QStringLiteral("да")) ? 1 : 0;
                    ok = true;
                    t.numeric = true;
                } else {
                    t.num = fib::strToFloat(part, &ok);
                    t.numeric = ok;
                }
                // Null, NotNull, Like and NotLike don't use the parsed operand, so a failed parse
                // matters only for the other ops.
                if (!ok && t.op != Op::Null && t.op != Op::NotNull && t.op != Op::Like && t.op != Op::NotLike)
                    throw std::runtime_error(
                        QStringLiteral("Неверное значение фильтра \"%1\" в колонке %2").arg(part, c->TitleCaption()).toStdString());
            }
            cf->terms.push_back(std::move(t));
        }
        m_compiledFilters.push_back(cf);
    }
    installFilterPredicate();
    emit filterChanged();
}

void TDBGridEh::ClearFilter() {
    for (auto &c : m_columns)
        c->STFilter().Expression.clear();
    m_compiledFilters.clear();
    installFilterPredicate();
    m_header->viewport()->update();
    emit filterChanged();
}

// With any column filter or search filter active, the grid's predicate is set and filtering is
// switched on. Otherwise the predicate is cleared only if this grid set it (m_filteredByGrid), and
// the dataset's filtered flag is left as it is.
void TDBGridEh::installFilterPredicate() {
    TpFIBDataSet *ds = DataSet();
    if (!ds)
        return;
    const bool any = !m_compiledFilters.empty() || (m_searchFilterOn && !m_searchFilterText.isEmpty());
    // A new predicate of a filtered dataset filters its rows again at once: one pass, not two.
    if (any) {
        // Once the grid is destroyed, a predicate still held by the dataset accepts every row.
        QPointer<TDBGridEh> self(this);
        ds->setFilterPredicate([self](TpFIBDataSet &) { return !self || self->FilterAccepts(); });
        m_filteredByGrid = true;
        if (!ds->filtered())
            ds->setFiltered(true);
    } else if (m_filteredByGrid) {
        ds->setFilterPredicate(nullptr);
        m_filteredByGrid = false;
    }
    // Footer totals depend on which rows pass, so they must be recomputed.
    m_footersDirty = true;
}

// Tests the dataset's current record, read through its fields. The column filters are ANDed
// together; then, if the search filter is on, at least one searchable column must contain its
// text.
bool TDBGridEh::FilterAccepts() const {
    TpFIBDataSet *ds = DataSet();
    if (!ds)
        return true;
    using Op = CompiledFilter::Op;
    for (const auto &cf : m_compiledFilters) {
        // A filter whose field no longer exists is skipped rather than rejecting the row.
        TFIBField *f = ds->findField(cf->fieldName);
        if (!f)
            continue;
        const QVariant v = f->value();
        const bool hasKeys = !cf->column->KeyList().isEmpty();
        // Key columns compare their pick-list caption; the others compare display text, which is
        // empty for null.
        const QString text = hasKeys ? cf->column->PickTextOf(v) : (v.isNull() ? QString() : f->displayText());
        // Starts true for AND (any failure clears it) and false for OR (any success sets it).
        bool result = !cf->orJoin;
        for (const auto &t : cf->terms) {
            bool ok = false;
            switch (t.op) {
            // An empty displayed text also counts as null.
            case Op::Null: ok = v.isNull() || text.isEmpty(); break;
            case Op::NotNull: ok = !v.isNull() && !text.isEmpty(); break;
            case Op::Contains: ok = text.contains(t.text, Qt::CaseInsensitive); break;
            case Op::Like: ok = t.re.match(text).hasMatch(); break;
            case Op::NotLike: ok = !t.re.match(text).hasMatch(); break;
            default: {
                int cmp = 0;
                // A null value fails every comparison, Ne included.
                if (v.isNull()) {
                    ok = false;
                    break;
                }
                // Compares as dates when the operand parsed as a date, as numbers when it is
                // numeric, and otherwise as case-insensitive text. For ">= 100" on a numeric
                // field, 150 gives cmp 1, so Ge accepts.
                if (t.date.isValid())
                    cmp = v.toDate() < t.date ? -1 : (v.toDate() > t.date ? 1 : 0);
                else if (t.numeric) {
                    // A boolean value becomes 0 or 1 to match the boolean operand.
                    const double d = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toDouble();
                    cmp = d < t.num ? -1 : (d > t.num ? 1 : 0);
                } else
                    cmp = text.compare(t.text, Qt::CaseInsensitive);
                switch (t.op) {
                case Op::Eq: ok = cmp == 0; break;
                case Op::Ne: ok = cmp != 0; break;
                case Op::Gt: ok = cmp > 0; break;
                case Op::Ge: ok = cmp >= 0; break;
                case Op::Lt: ok = cmp < 0; break;
                case Op::Le: ok = cmp <= 0; break;
                default: break;
                }
            }
            }
            if (cf->orJoin) {
                if (ok) {
                    result = true;
                    break;
                }
            } else if (!ok) {
                result = false;
                break;
            }
        }
        if (!result)
            return false;
    }
    // Only visible columns with a field name and a non-blob field are searched; one containing the
    // text accepts the row.
    if (m_searchFilterOn && !m_searchFilterText.isEmpty()) {
        for (const auto &c : m_columns) {
            if (!c->Visible() || c->FieldName().isEmpty())
                continue;
            TFIBField *f = ds->findField(c->FieldName());
            if (!f || f->isBlob())
                continue;
            const QVariant v = f->value();
            const QString text = !c->KeyList().isEmpty() ? c->PickTextOf(v) : (v.isNull() ? QString() : f->displayText());
            if (text.contains(m_searchFilterText, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    return true;
}

void TDBGridEh::SetSearchPanelEnabled(bool on) {
    m_searchPanel.Enabled = on;
    if (!on)
        CancelSearchFilter();
    updateGeometries();
}

// Used by navigation search, not by the filter: it tests the given row's display texts in visible
// non-checkbox columns.
bool TDBGridEh::matchesSearch(int row) const {
    const QString &t = m_searchPanel.SearchingText;
    for (const auto &c : m_columns)
        if (c->Visible() && !c->ShowsCheckbox() && c->DisplayText(row).contains(t, Qt::CaseInsensitive))
            return true;
    return false;
}

// The edit is updated only when its text differs. While filtering on typing or with the search
// filter on, the filter is reapplied instead of moving. Otherwise the current row stays if it
// matches, else the search moves forward.
void TDBGridEh::SetSearchText(const QString &text) {
    m_searchPanel.SearchingText = text;
    if (m_search->edit()->text() != text)
        m_search->edit()->setText(text);
    if (m_searchPanel.FilterOnTyping || m_searchFilterOn) {
        ApplySearchFilter();
        return;
    }
    TpFIBDataSet *ds = DataSet();
    if (!ds || text.isEmpty())
        return;
    // A current row of -1 starts at row 0.
    const int start = std::max(0, ds->currentRow());
    if (matchesSearch(start))
        return;
    SearchNext(true);
}

// Returns true only when it moved to a matching row; the current row itself is never tested.
bool TDBGridEh::SearchNext(bool forward) {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active() || m_searchPanel.SearchingText.isEmpty())
        return false;
    const int cur = ds->currentRow();
    // Past the end the search goes on from the other end, up to the current row.
    if (forward) {
        for (int r = cur + 1;; ++r) {
            // Reads further blocks of 1000 rows on passing the loaded end, and stops when none can
            // be read.
            if (r >= ds->recordCount() && (!ds->canFetchMore() || ds->fetchMore(1000) == 0))
                break;
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
        }
        // Wraps from row 0 up to, but not including, the current row.
        for (int r = 0; r < cur; ++r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
    } else {
        // A backward wrap starts at the last record, so every row is read first.
        ds->fetchAll();
        for (int r = cur - 1; r >= 0; --r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
        for (int r = ds->recordCount() - 1; r > cur; --r)
            if (matchesSearch(r)) {
                ds->setCurrentRow(r);
                return true;
            }
    }
    return false;
}

void TDBGridEh::ApplySearchFilter() {
    // Empty text turns the search filter off, but the predicate is still reinstalled, which clears
    // it if no column filter remains.
    m_searchFilterOn = !m_searchPanel.SearchingText.isEmpty();
    m_searchFilterText = m_searchPanel.SearchingText;
    installFilterPredicate();
    emit filterChanged();
}

void TDBGridEh::CancelSearchFilter() {
    // The predicate is reinstalled only if the search filter was on; filterChanged is emitted
    // either way.
    const bool was = m_searchFilterOn;
    m_searchFilterOn = false;
    m_searchFilterText.clear();
    if (was)
        installFilterPredicate();
    emit filterChanged();
}

// Finds a row whose display text in the column starts with the text. Pass 0 runs from the current
// row to the end, fetching as it goes, and pass 1 runs from row 0 up to the current row. The
// current row is tested first, so typing more of a matching prefix stays on it.
bool TDBGridEh::IncrementalSearch(TColumnEh *column, const QString &text) {
    TpFIBDataSet *ds = DataSet();
    if (!ds || !ds->active() || !column || text.isEmpty())
        return false;
    const int start = std::max(0, ds->currentRow());
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? start : 0;
        for (int r = from;; ++r) {
            if (r >= ds->recordCount()) {
                if (!ds->canFetchMore() || ds->fetchMore(1000) == 0)
                    break;
            }
            if (pass == 1 && r >= start)
                break;
            if (r < ds->recordCount() && column->DisplayText(r).startsWith(text, Qt::CaseInsensitive)) {
                ds->setCurrentRow(r);
                return true;
            }
        }
    }
    return false;
}

// Typed characters build one prefix; a pause over 1500 ms starts a new one, so "a" then "b" within
// that time searches "ab". It beeps when nothing matches.
void TDBGridEh::keyboardSearch(const QString &search) {
    if (!IncSearch)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_incSearchTime > 1500)
        m_incSearchText.clear();
    m_incSearchTime = now;
    m_incSearchText += search;
    if (!IncrementalSearch(SelectedColumn(), m_incSearchText))
        QApplication::beep();
}

// If the current row matches, it first tries to move on to the next match.
void TDBGridEh::ShowFindDialog() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Поиск"), QStringLiteral("Найти:"), QLineEdit::Normal,
                                               m_searchPanel.SearchingText, &ok);
    if (!ok || text.isEmpty())
        return;
    m_searchPanel.SearchingText = text;
    TpFIBDataSet *ds = DataSet();
    if (ds && ds->currentRow() >= 0 && matchesSearch(ds->currentRow()) && SearchNext(true))
        return;
    // A text found only on the current row is not reported as missing.
    if (!SearchNext(true) && !(ds && ds->currentRow() >= 0 && matchesSearch(ds->currentRow())))
        ShowMessage(QStringLiteral("Текст \"%1\" не найден").arg(text), this);
}
