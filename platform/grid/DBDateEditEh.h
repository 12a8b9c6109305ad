#pragma once
// The date editor shared by the grid's date cells and the data-aware date control: a line edit
// that takes a date typed with or without separators ("15.03.1985", "15031985", "150385",
// "15.3.85") and a drop-down calendar in Russian. An empty text is no date (a NULL field); a text
// that is not a date stays in the editor until the user corrects it.
//
//   auto *e = new TDateEditEh(parent);
//   e->setDate(QDate(1985, 3, 15));          // shows "15.03.1985"
//   if (e->Value().kind == TDateTextEh::Invalid)
//       MessageDlg(DateTextError(e->text()), TMsgDlgType::mtError, QMessageBox::Ok);
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QAction;
class QCalendarWidget;

// What a typed date text reads as.
struct TDateTextEh {
    enum Kind { Empty, Date, Invalid };
    Kind kind = Empty;
    QDate date;  // the date read (kind Date)
};

// Reads a typed date. Day, month and year come in that order, separated by ".", ",", "/", "-" or
// blanks ("15.03.1985", "1.3.85"), or run together as six or eight digits ("150385",
// "15031985"). A blank text is Empty. A two-digit year is placed in the hundred years that end
// nineteen years after `today` (in 2026: 1946 to 2045): the dates typed here are mostly in the
// past (birthdays of students and of staff up to eighty years back, documents, orders) and seldom
// more than a few years ahead (contract ends, exam and leave dates), so "56" is a staff member
// born in 1956, while "30" is a contract that ends in 2030.
TDateTextEh ParseDateText(const QString &text, const QDate &today);
// The same with the program's today.
TDateTextEh ParseDateText(const QString &text);

// The message that refuses a text that is not a date.
QString DateTextError(const QString &text);

// The text a date is shown with in the editor ("15.03.1985"; empty for a null date).
QString DateEditText(const QDate &date);

class TDateEditEh : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEditEh(QWidget *parent = nullptr);

    // The date of the text; a null date while the text is empty or is not a date.
    QDate date() const;
    // Shows a date; a null date empties the text.
    void setDate(const QDate &date);
    // The text is blank: no date.
    bool IsEmpty() const;
    // What the text reads as.
    TDateTextEh Value() const;
    // Rewrites a text that reads as a date in the standard form ("1.3.85" → "01.03.1985");
    // false, and the text untouched, when it is not a date.
    bool Normalize();

    // Opens the calendar under the edit at the date of the text, or at today when the text is
    // no date; a date clicked or chosen with Enter goes into the text. Alt+Down and F4 open it
    // too. Returns nullptr for a read-only edit.
    QCalendarWidget *DropDownCalendar();
    // The open calendar, or nullptr.
    QCalendarWidget *Calendar() const;
    // The drop-down button at the right of the edit.
    QAction *DropDownButton() const { return m_button; }

signals:
    // A date was chosen in the calendar (it is in the text already).
    void dateChosen(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void choose(const QDate &date);
    QAction *m_button;
    QPointer<QWidget> m_popup;
    QPointer<QCalendarWidget> m_calendar;
};
