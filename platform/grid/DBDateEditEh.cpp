/*
 * Implements the shared date editor: free functions read a typed text as a date (ParseDateText),
 * word the refusal message and format a date for display, and TDateEditEh builds on them. The
 * editor keeps no date of its own: date(), Value(), IsEmpty() and Normalize() all re-read the
 * current text each time, so setDate() and setText() are the only ways a date gets in. A trailing
 * action, or Alt+Down or F4, opens a popup calendar. A click or Enter there goes through choose(),
 * which writes the text and then emits dateChosen.
 */
#include "DBDateEditEh.h"

#include "clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The one display form: setDate, Normalize and DateEditText all write it, so "1.3.85" always comes
// back as "01.03.1985".
const QString kFormat = QStringLiteral("dd.MM.yyyy");

// The year of a two-digit year: the one in the hundred years that end nineteen years after today.
int fullYear(int twoDigits, const QDate &today) {
    // Takes the first year of the hundred-year window and adds the two digits to its century. In
    // 2026, first is 1946, so "56" gives 1900 + 56 = 1956 and stays. "30" gives 1930, which is
    // below 1946, so 100 is added and it becomes 2030. "45" becomes 2045.
    const int first = today.year() - 80;
    int year = first - first % 100 + twoDigits;
    if (year < first)
        year += 100;
    return year;
}

// The drop-down of a date edit: a calendar in Russian, closed by a choice or by Esc.
class TCalendarPopupEh : public QWidget {
public:
    // Qt::Popup makes the window close on any click outside it. WA_DeleteOnClose frees it on every
    // close, and the owner's QPointer members then go null on their own.
    TCalendarPopupEh(TDateEditEh *owner, const QDate &shown) : QWidget(owner, Qt::Popup), m_owner(owner) {
        setObjectName(QStringLiteral("CalendarPopup"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        m_calendar->setLocale(russian);
        m_calendar->setFirstDayOfWeek(russian.firstDayOfWeek());
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        m_calendar->setSelectedDate(shown);
        m_calendar->setCurrentPage(shown.year(), shown.month());
        lay->addWidget(m_calendar);
        // Keyboard focus given to the popup goes on to the calendar, so arrow keys and Enter move
        // through the days at once.
        setFocusProxy(m_calendar);
    }
    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    // Esc closes only the popup; the edit's text is not touched.
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void hideEvent(QHideEvent *e) override {
        QWidget::hideEvent(e);
        // The focus goes back to the edit, however the calendar closed.
        if (m_owner && m_owner->isVisible()) {
            m_owner->activateWindow();
            m_owner->setFocus(Qt::PopupFocusReason);
        }
    }

private:
    // A guarded pointer, because the edit can be destroyed while its popup is still open.
    QPointer<TDateEditEh> m_owner;
    QCalendarWidget *m_calendar;
};

} // namespace

TDateTextEh ParseDateText(const QString &text, const QDate &today) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {TDateTextEh::Empty, {}};
    // Static, so each pattern is compiled once for all calls.
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})[.,/\\-\\s]+(\\d{1,2})[.,/\\-\\s]+(\\d{2}|\\d{4})$"));
    QString day, month, year;
    // A digits-only text counts only with 6 or 8 digits, split as DD MM and the rest. "150385"
    // gives 15, 03 and "85", and "15031985" gives 15, 03 and "1985". A seven-digit text matches
    // neither pattern and reads as Invalid.
    if (digitsOnly.match(s).hasMatch() && (s.size() == 6 || s.size() == 8)) {
        day = s.mid(0, 2);
        month = s.mid(2, 2);
        year = s.mid(4);
    } else if (const auto m = separated.match(s); m.hasMatch()) {
        day = m.captured(1);
        month = m.captured(2);
        year = m.captured(3);
    } else {
        return {TDateTextEh::Invalid, {}};
    }
    // A four-digit year is taken as typed. Out-of-range parts such as "31.02.2020" or month 13
    // give an invalid QDate, and so Invalid below.
    const int y = year.size() == 2 ? fullYear(year.toInt(), today) : year.toInt();
    const QDate d(y, month.toInt(), day.toInt());
    if (!d.isValid())
        return {TDateTextEh::Invalid, {}};
    return {TDateTextEh::Date, d};
}

TDateTextEh ParseDateText(const QString &text) {
    return ParseDateText(text, kalmora::clock::today());
}

QString DateTextError(const QString &text) {
    return QStringLiteral("«%1» — это не дата.\nВведите дату в виде ДД.ММ.ГГГГ (например, 15.03.1985) "
                          "или очистите поле.")
        .arg(text.trimmed());
}

QString DateEditText(const QDate &date) {
    return date.isValid() ? date.toString(kFormat) : QString();
}

// ---------------------------------------------------------------------------------------------

TDateEditEh::TDateEditEh(QWidget *parent) : QLineEdit(parent) {
    // The trailing action is the drop-down button. Its icon is the "▾" glyph painted in the
    // palette's button text colour on a transparent 14×14 pixmap, so it follows the theme.
    m_button = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("DropDownCalendar"));
    m_button->setText(QStringLiteral("▾"));
    m_button->setToolTip(QStringLiteral("Календарь"));
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("▾"));
    p.end();
    m_button->setIcon(QIcon(pm));
    connect(m_button, &QAction::triggered, this, [this] { DropDownCalendar(); });
}

QDate TDateEditEh::date() const {
    const TDateTextEh v = Value();
    return v.kind == TDateTextEh::Date ? v.date : QDate();
}

void TDateEditEh::setDate(const QDate &date) {
    setText(DateEditText(date));
}

bool TDateEditEh::IsEmpty() const {
    return text().trimmed().isEmpty();
}

TDateTextEh TDateEditEh::Value() const {
    return ParseDateText(text());
}

bool TDateEditEh::Normalize() {
    const TDateTextEh v = Value();
    if (v.kind == TDateTextEh::Invalid)
        return false;
    const QString shown = DateEditText(v.date);
    if (shown != text())
        setText(shown);
    return true;
}

QCalendarWidget *TDateEditEh::Calendar() const {
    // Reports the calendar only while its popup is showing. A closed popup has already been
    // deleted, which makes both guarded pointers null.
    return m_popup && m_popup->isVisible() ? m_calendar.data() : nullptr;
}

QCalendarWidget *TDateEditEh::DropDownCalendar() {
    // A read-only or disabled edit gets no calendar. The nullptr return lets keyPressEvent hand
    // Alt+Down or F4 back to the line edit.
    if (isReadOnly() || !isEnabled())
        return nullptr;
    // Only one popup at a time: a second open first closes (and so deletes) the earlier one.
    if (m_popup)
        m_popup->close();
    const QDate shown = date().isValid() ? date() : kalmora::clock::today();
    auto *popup = new TCalendarPopupEh(this, shown);
    m_popup = popup;
    m_calendar = popup->calendar();
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) { choose(d); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) { choose(d); });
    popup->adjustSize();
    // The popup is placed below the edit. If it would run past the bottom of the screen's
    // available area, it is moved to end at the edit's top instead. Its left edge is clamped so
    // the whole width stays on screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        if (at.y() + popup->height() > a.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(std::max(a.left(), std::min(at.x(), a.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
    return m_calendar;
}

// The popup is closed before the text is set, and the signal is sent last, so a handler of
// dateChosen already finds the date in the text.
void TDateEditEh::choose(const QDate &date) {
    if (m_popup)
        m_popup->close();
    setDate(date);
    setFocus(Qt::PopupFocusReason);
    emit dateChosen(date);
}

void TDateEditEh::keyPressEvent(QKeyEvent *e) {
    // Only Alt+Down or a bare F4 open the calendar. F4 with any modifier goes to the line edit
    // unchanged.
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) ||
        (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier)) {
        if (DropDownCalendar()) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}
