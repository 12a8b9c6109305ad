/*
 * A search-as-you-type box for the main window's toolbar, with its results in a popup list. Each
 * new text is split into steps: an exact comparison for each kind that has one, when the text is a
 * single word with a digit, and then a word search for each visible kind. A zero-interval
 * single-shot timer runs one step per turn of the event loop, so results arrive section by section
 * while the user keeps typing. Each step adds hits to its kind's Section, and rebuild turns all
 * sections into rows of a QStandardItemModel shown in a frameless list. Activating a row either
 * opens the hit or reads more rows of that kind.
 */
#include "kwSearchBox.h"

#include "Main.h"
#include "actions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// kTypeRole holds a RowType; kKindRole holds the kind's index in SearchKinds(); kHitRole holds the
// hit's index in its section's hits. With these, a row finds its SearchHit again through
// m_sections.
enum Role { kTypeRole = Qt::UserRole + 1, kTitleHtmlRole, kDetailsHtmlRole, kKindRole, kHitRole };
// kNothing marks both the "nothing found" row and a failed kind's message; neither row is
// selectable.
enum RowType { kHeading, kHit, kMore, kNothing };

const QString kMoreText = QStringLiteral("Ещё…");
const QString kNothingText = QStringLiteral("Ничего не найдено");
const QString kFailedText = QStringLiteral("Поиск не выполнен: ");

// A row of the list: the title with its matched beginnings in bold, then the details in grey.
class SearchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the background, selection and focus with the text cleared. The row's HTML is
    // then laid out in a QTextDocument and drawn over it, centred vertically in the rect inset 4
    // px left and 2 px right. The clip keeps long text inside the row, and the text colour
    // switches to HighlightedText on selected rows.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString html = rowHtml(index, o.state & QStyle::State_Selected);
        o.text.clear();
        const QStyle *style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QTextDocument doc;
        doc.setDefaultFont(o.font);
        doc.setDocumentMargin(2);
        doc.setHtml(html);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                               : QPalette::Text));
        painter->save();
        const QRect r = o.rect.adjusted(4, 0, -2, 0);
        painter->translate(r.left(), r.top() + (r.height() - doc.size().height()) / 2);
        painter->setClipRect(QRect(0, 0, r.width(), r.height()));
        doc.documentLayout()->draw(painter, ctx);
        painter->restore();
    }

    // Measures the unselected HTML; selection changes only a colour, not the size. The extra 8 px
    // covers the 6 px inset that paint uses plus a margin.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QTextDocument doc;
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(2);
        doc.setHtml(rowHtml(index, false));
        return QSize(int(doc.idealWidth()) + 8, int(doc.size().height()) + 2);
    }

    // Heading and italic rows are escaped here. Hit rows are not escaped again, because they
    // already hold HTML from HighlightMatches. white-space:pre keeps the &nbsp; indents and stops
    // wrapping, so each row stays one line. Details are grey only when the row is not selected.
    static QString rowHtml(const QModelIndex &index, bool selected) {
        const int type = index.data(kTypeRole).toInt();
        if (type == kHeading)
            return QStringLiteral("<b>%1</b>").arg(index.data(Qt::DisplayRole).toString().toHtmlEscaped());
        if (type != kHit)
            return QStringLiteral("<i>%1</i>").arg(index.data(Qt::DisplayRole).toString().toHtmlEscaped());
        QString html = QStringLiteral("&nbsp;&nbsp;") + index.data(kTitleHtmlRole).toString();
        const QString details = index.data(kDetailsHtmlRole).toString();
        if (!details.isEmpty())
            html += selected ? QStringLiteral("&nbsp;&nbsp;&nbsp;%1").arg(details)
                             : QStringLiteral("&nbsp;&nbsp;&nbsp;<span style=\"color:#6b6b6b\">%1</span>").arg(details);
        return QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(html);
    }
};

// Title and the exact flag do not count, so a row that the exact comparison already found is not
// added a second time by the word search.
bool sameHit(const kw::SearchHit &a, const kw::SearchHit &b) { return a.kind == b.kind && a.key == b.key; }

} // namespace

// The engine, the popup, the model and the timer are all children of the box, so they are deleted
// with it.
TkwSearchBox::TkwSearchBox(TpFIBDatabase *db, QWidget *parent)
    : QLineEdit(parent), m_engine(new kw::TkwSearchEngine(db, this)), m_popup(new QListView(this)),
      m_model(new QStandardItemModel(this)), m_step(new QTimer(this)) {
    setPlaceholderText(QStringLiteral("Найти: фамилия, группа, номер…"));
    setClearButtonEnabled(true);
    setToolTip(QStringLiteral("Поиск студентов, абитуриентов, сотрудников, групп, приказов и изданий (Ctrl+Shift+F)"));

    // The list is a window of its own that never takes the focus: the keys stay with the box.
    m_popup->setObjectName(QStringLiteral("SearchPopup"));
    m_popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->viewport()->setFocusPolicy(Qt::NoFocus);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setUniformItemSizes(false);
    m_popup->setMouseTracking(true);
    m_popup->setModel(m_model);
    m_popup->setItemDelegate(new SearchDelegate(m_popup));
    m_popup->hide();
    // A click goes through the same Activate path as Enter.
    connect(m_popup, &QListView::clicked, this, [this](const QModelIndex &i) { Activate(i.row()); });

    m_step->setSingleShot(true);
    m_step->setInterval(0);
    connect(m_step, &QTimer::timeout, this, &TkwSearchBox::runStep);
    // textChanged also fires on clear() and setText(), so Escape's clear() resets the search as
    // well.
    connect(this, &QLineEdit::textChanged, this, &TkwSearchBox::textChangedByUser);
}

TkwSearchBox::~TkwSearchBox() = default;

// Hits are returned in the order of the list's rows, which is rebuild's order with exact sections
// first. Headings, "more" rows and messages are skipped.
QList<kw::SearchHit> TkwSearchBox::Hits() const {
    QList<kw::SearchHit> out;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex i = m_model->index(r, 0);
        if (i.data(kTypeRole).toInt() != kHit)
            continue;
        for (const Section &s : m_sections)
            if (s.kind == i.data(kKindRole).toInt())
                out << s.hits.value(i.data(kHitRole).toInt());
    }
    return out;
}

// Returns the section of a kind, appending an empty one at the end when the kind has none yet.
TkwSearchBox::Section *TkwSearchBox::section(int kind) {
    for (Section &s : m_sections)
        if (s.kind == kind)
            return &s;
    m_sections.append(Section{kind, {}, 0, false});
    return &m_sections.last();
}

// Pending steps and old results are dropped before anything else, so no step of the previous text
// runs or shows rows for the new one.
void TkwSearchBox::textChangedByUser(const QString &text) {
    m_step->stop();
    m_pending.clear();
    m_sections.clear();
    m_failed.clear();
    m_text = text;
    m_words.clear();
    if (!kw::TkwSearchEngine::Searchable(text)) {
        m_model->clear();
        hidePopup();
        emit searchFinished();
        return;
    }
    // m_words is used only for highlighting. It holds the search words plus the Russian-layout
    // reading of each word that has Latin letters, so rows found through that reading are
    // highlighted too.
    m_words = kw::SearchWords(text);
    for (const QString &w : kw::SearchWords(text))
        if (kw::HasLatinLetters(w))
            m_words << kw::SearchNormalize(kw::FromLatinLayout(w));
    const QList<int> visible = m_engine->VisibleKinds();
    m_focusLost = false;
    // Example: with an available height of 1000, a row height of 20 and 4 visible kinds, rows =
    // 1000*3/4/20 = 37, and 37/4 - 2 = 7 rows per kind. With one kind, the result 35 is clamped to
    // 10. Without a screen, 30 rows are assumed.
    if (m_fixedPageSize > 0) {
        m_pageSize = m_fixedPageSize;
    } else {
        // A screenful: the rows the screen holds, shared by the kinds, headings included.
        const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
        const int rowHeight = std::max(1, fontMetrics().height() + 6);
        const int rows = scr ? scr->availableGeometry().height() * 3 / 4 / rowHeight : 30;
        m_pageSize = std::clamp(rows / std::max<int>(1, int(visible.size())) - 2, 3, 10);
    }
    // Exact comparisons for a single word with a digit in it: a number or a code.
    const QStringList words = kw::SearchWords(text);
    // Exact steps are queued ahead of every word step, so their rows are read first.
    if (words.size() == 1 && std::any_of(words.first().begin(), words.first().end(), [](QChar c) { return c.isDigit(); }))
        for (int k : visible)
            if (!kw::SearchKinds()[size_t(k)].exact.empty())
                m_pending.append({k, true});
    for (int k : visible)
        m_pending.append({k, false});
    // With no visible kinds, rebuild shows "nothing found" at once.
    if (m_pending.isEmpty()) {
        rebuild();
        emit searchFinished();
        return;
    }
    m_step->start();
}

// After each step the list is rebuilt, and the timer is restarted while steps remain.
// searchFinished is emitted once the queue is empty.
void TkwSearchBox::runStep() {
    if (m_pending.isEmpty())
        return;
    const Step step = m_pending.takeFirst();
    if (step.exact) {
        const QList<kw::SearchHit> hits = m_engine->FindExact(step.kind, m_text);
        if (!hits.isEmpty())
            section(step.kind)->hits += hits;
    } else {
        // An existing section (one that exact hits created) is extended, so its word rows follow
        // its exact rows and duplicates drop out. Otherwise a probe is filled and kept only when
        // it found something.
        Section probe{step.kind, {}, 0, false};
        Section *s = nullptr;
        for (Section &x : m_sections)
            if (x.kind == step.kind)
                s = &x;
        readWords(s ? *s : probe, m_pageSize);
        if (!s && !probe.hits.isEmpty())
            m_sections.append(probe);
    }
    // A failure is kept by kind and shown by rebuild in place of that kind's rows.
    if (const QString why = m_engine->TakeFailure(step.kind); !why.isEmpty())
        m_failed[step.kind] = why;
    rebuild();
    if (!m_pending.isEmpty())
        m_step->start();
    else
        emit searchFinished();
}

// Asks for count + 1 rows starting at wordRows; the extra row only shows that more exist and is
// dropped. wordRows counts rows read, including those skipped as duplicates, so the next page
// starts after them. Example: count 7 and 8 rows back gives more = true, 7 kept and wordRows 7.
void TkwSearchBox::readWords(Section &s, int count) {
    QList<kw::SearchHit> hits = m_engine->FindWords(s.kind, m_text, s.wordRows, count + 1);
    s.more = hits.size() > count;
    if (s.more)
        hits.removeLast();
    s.wordRows += int(hits.size());
    for (const kw::SearchHit &h : std::as_const(hits))
        if (std::none_of(s.hits.begin(), s.hits.end(), [&h](const kw::SearchHit &x) { return sameHit(x, h); }))
            s.hits << h;
}

void TkwSearchBox::rebuild() {
    // The current row is kept across the rebuild.
    kw::SearchHit current;
    bool hasCurrent = false;
    const QModelIndex ci = m_popup->currentIndex();
    if (ci.isValid() && ci.data(kTypeRole).toInt() == kHit)
        for (const Section &s : std::as_const(m_sections))
            if (s.kind == ci.data(kKindRole).toInt() && ci.data(kHitRole).toInt() < s.hits.size()) {
                current = s.hits[ci.data(kHitRole).toInt()];
                hasCurrent = true;
            }
    // Kinds with an exact match first, then the others, each in the order of the kinds.
    QList<const Section *> order;
    for (const Section &s : std::as_const(m_sections))
        if (!s.hits.isEmpty())
            order << &s;
    // Exact hits are added to a section before any word hits, so a section whose first hit is
    // exact began with an exact step. The stable sort puts those sections first and otherwise
    // orders by kind index, which is registration order.
    std::stable_sort(order.begin(), order.end(), [](const Section *a, const Section *b) {
        const bool ea = a->hits.first().exact, eb = b->hits.first().exact;
        if (ea != eb)
            return ea;
        return a->kind < b->kind;
    });
    m_model->clear();
    int restore = -1;
    const QColor headingBack = palette().color(QPalette::AlternateBase).darker(104);
    for (const Section *s : std::as_const(order)) {
        auto *heading = new QStandardItem(QString::fromUtf8(kw::SearchKinds()[size_t(s->kind)].caption));
        heading->setData(kHeading, kTypeRole);
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setBackground(headingBack);
        m_model->appendRow(heading);
        for (int i = 0; i < s->hits.size(); ++i) {
            const kw::SearchHit &h = s->hits[i];
            auto *item = new QStandardItem(h.details.isEmpty() ? h.title : h.title + QStringLiteral(" — ") + h.details);
            item->setData(kHit, kTypeRole);
            item->setData(kw::HighlightMatches(h.title, m_words), kTitleHtmlRole);
            item->setData(kw::HighlightMatches(h.details, m_words), kDetailsHtmlRole);
            item->setData(s->kind, kKindRole);
            item->setData(i, kHitRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_model->appendRow(item);
            if (hasCurrent && sameHit(current, h))
                restore = m_model->rowCount() - 1;
        }
        if (s->more) {
            auto *more = new QStandardItem(kMoreText);
            more->setData(kMore, kTypeRole);
            more->setData(s->kind, kKindRole);
            more->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_model->appendRow(more);
        }
    }
    // A kind whose search failed says so where its rows would be: a failure is not "nothing".
    for (auto it = m_failed.cbegin(); it != m_failed.cend(); ++it) {
        auto *heading = new QStandardItem(QString::fromUtf8(kw::SearchKinds()[size_t(it.key())].caption));
        heading->setData(kHeading, kTypeRole);
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setBackground(headingBack);
        m_model->appendRow(heading);
        auto *failed = new QStandardItem(kFailedText + it.value());
        failed->setData(kNothing, kTypeRole);
        failed->setFlags(Qt::ItemIsEnabled);
        failed->setForeground(QColor(160, 0, 0));
        m_model->appendRow(failed);
    }
    // "Nothing found" appears only once no step is left. While steps remain, an empty model hides
    // the list instead.
    if (order.isEmpty() && m_pending.isEmpty() && m_failed.isEmpty()) {
        auto *nothing = new QStandardItem(kNothingText);
        nothing->setData(kNothing, kTypeRole);
        nothing->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(nothing);
    }
    if (m_model->rowCount() == 0) {
        hidePopup();
        return;
    }
    if (restore >= 0)
        m_popup->setCurrentIndex(m_model->index(restore, 0));
    showPopup();
}

// Sets the list's geometry in screen coordinates: the height is the sum of all row heights plus
// the frame, limited to the space below the box less 4 px. The width is at least 560, and the list
// is shifted left to stay on the screen.
void TkwSearchBox::showPopup() {
    // Rows that arrive after the user left the box do not bring the list back.
    if (m_focusLost)
        return;
    const QRect avail = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    int height = 2 * m_popup->frameWidth();
    for (int r = 0; r < m_model->rowCount(); ++r)
        height += m_popup->sizeHintForRow(r);
    int width = std::max(this->width(), 560);
    QPoint pos = mapToGlobal(QPoint(0, this->height()));
    height = std::min(height, avail.bottom() - pos.y() - 4);
    if (pos.x() + width > avail.right())
        pos.setX(std::max(avail.left(), avail.right() - width));
    m_popup->setGeometry(QRect(pos, QSize(width, std::max(height, 24))));
    // The window's event filter is installed only when the list first appears, so window moves
    // hide it.
    if (!m_popup->isVisible()) {
        m_popup->show();
        window()->installEventFilter(this);
    }
}

void TkwSearchBox::hidePopup() {
    if (m_popup->isVisible())
        m_popup->hide();
    window()->removeEventFilter(this);
}

// Skips rows that are not selectable (headings and messages) in the direction of delta, without
// wrapping at either end. With no current row, Down starts at the first row and Up at the last.
void TkwSearchBox::moveCurrent(int delta) {
    if (!m_popup->isVisible() || m_model->rowCount() == 0)
        return;
    int row = m_popup->currentIndex().isValid() ? m_popup->currentIndex().row() : (delta > 0 ? -1 : m_model->rowCount());
    for (int r = row + delta; r >= 0 && r < m_model->rowCount(); r += delta)
        if (m_model->item(r)->flags() & Qt::ItemIsSelectable) {
            m_popup->setCurrentIndex(m_model->index(r, 0));
            m_popup->scrollTo(m_model->index(r, 0));
            return;
        }
}

void TkwSearchBox::Activate(int row) {
    const QModelIndex i = m_model->index(row, 0);
    if (!i.isValid())
        return;
    const int type = i.data(kTypeRole).toInt();
    const int kind = i.data(kKindRole).toInt();
    // "Ещё…" reads 20 more rows of the kind. before is the hit index of the first new row, which
    // then becomes current. If nothing new came back, the current row is left as it was.
    if (type == kMore) {
        Section *s = section(kind);
        const int before = int(s->hits.size());
        readWords(*s, 20);
        rebuild();
        // The first row read now becomes the current one.
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const QModelIndex x = m_model->index(r, 0);
            if (x.data(kKindRole).toInt() == kind && x.data(kTypeRole).toInt() == kHit && x.data(kHitRole).toInt() == before) {
                m_popup->setCurrentIndex(x);
                m_popup->scrollTo(x);
            }
        }
        return;
    }
    if (type != kHit)
        return;
    // The hit is looked up by kind and hit index. The list is hidden before the window opens.
    kw::SearchHit hit;
    for (const Section &s : std::as_const(m_sections))
        if (s.kind == kind)
            hit = s.hits.value(i.data(kHitRole).toInt());
    hidePopup();
    kw::OpenSearchHit(hit);
}

void TkwSearchBox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    m_focusLost = false;
}

void TkwSearchBox::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Down:
        moveCurrent(1);
        return;
    case Qt::Key_Up:
        moveCurrent(-1);
        return;
    case Qt::Key_PageDown:
        // Page keys move eight selectable rows, one step at a time, so headings are skipped.
        for (int i = 0; i < 8; ++i)
            moveCurrent(1);
        return;
    case Qt::Key_PageUp:
        for (int i = 0; i < 8; ++i)
            moveCurrent(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The current row, or the first one found.
        if (!m_popup->currentIndex().isValid())
            moveCurrent(1);
        if (m_popup->currentIndex().isValid())
            Activate(m_popup->currentIndex().row());
        return;
    }
    // The first Escape only hides the list; a second one clears the text, which also resets the
    // search through textChanged.
    case Qt::Key_Escape:
        if (m_popup->isVisible())
            hidePopup();
        else
            clear();
        return;
    default:
        // Other keys edit the text, and the resulting textChanged starts a new search.
        QLineEdit::keyPressEvent(e);
    }
}

// A click on the list takes the focus from the box, so the list stays while the mouse is over it
// and the click can reach it. Otherwise m_focusLost stops later steps from showing the list again.
void TkwSearchBox::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    if (!m_popup->underMouse()) {
        m_focusLost = true;
        hidePopup();
    }
}

void TkwSearchBox::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    if (m_popup->isVisible())
        showPopup();
}

// Never consumes the event: it only hides the list and passes the event on.
bool TkwSearchBox::eventFilter(QObject *watched, QEvent *event) {
    // The list follows the main window: it goes when the window moves, shrinks or loses the focus.
    if (watched == window() && m_popup->isVisible())
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            hidePopup();
            break;
        default:
            break;
        }
    return QLineEdit::eventFilter(watched, event);
}

// Returns nullptr without a main window or a database. Ctrl+Shift+F works from any window of the
// application; it focuses the box and selects its text, so typing replaces the previous search.
TkwSearchBox *InstallSearchBox(TfrmMain *main, TpFIBDatabase *db) {
    if (!main || !db)
        return nullptr;
    QToolBar *bar = main->addToolBar(QStringLiteral("Поиск"));
    bar->setObjectName(QStringLiteral("SearchToolBar"));
    bar->setMovable(false);
    auto *box = new TkwSearchBox(db, bar);
    box->setObjectName(QStringLiteral("SearchBox"));
    box->setMinimumWidth(300);
    bar->addWidget(box);
    auto *find = new TAction(QStringLiteral("aSearch"), QStringLiteral("Найти"), main);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    find->setShortcutContext(Qt::ApplicationShortcut);
    find->OnExecute = [box](TAction *) {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    };
    static_cast<QWidget *>(main)->addAction(find);
    return box;
}
