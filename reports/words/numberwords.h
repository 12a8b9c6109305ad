#pragma once
// Amounts of money, integers and periods written out in Russian words, for printed documents
// (receipts, bills, contracts, certificates) and for the windows that show lengths of service.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

// An amount that cannot be written in words (negative, not a number, or 10^15 and more).
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// "Одна тысяча двести тридцать четыре рубля 56 копеек": the amount in roubles in words and
// the kopecks as two digits; the first letter is upper case. Kopecks are rounded half to
// even; 99.5 kopecks and more make one more rouble ("0.999" gives "Один рубль 00 копеек").
// Throws ConversionError for a negative amount and for 10^15 and more.
QString MoneyToStr(double Amount);

// "две тысячи двадцать один": the absolute value of N in words (no sign word), all groups
// feminine when Female is set (the thousands are always feminine); 0 gives the empty text.
QString IntegerInWords(qint32 N, bool Female);

// The decimal text of N padded with zeros on the left to an even length of at least 4
// characters: 5 gives "0005", 12345 gives "012345" (a minus sign counts as a character).
QString OddDigits(qint64 N);

// "2 года 3 мес", "11 лет", "5 мес 12 дней", "1 год 1 день": the span between two dates in whole years and
// months counted with the average lengths of 365.25 and 30.4375 days, optionally followed by
// the whole days left over.
QString PeriodToStr(const QDateTime &StartDate, const QDateTime &EndDate, bool WithDays);
QString PeriodToStr(const QDate &StartDate, const QDate &EndDate, bool WithDays);

// The form of a noun after a count: NounForm(1, "год", "года", "лет") is "год", 3 gives "года",
// 5, 11 and 0 give "лет".
QString NounForm(qint64 count, const QString &one, const QString &few, const QString &many);

// The period from aDate to today in years and months, without days.
QString Srok(const QDate &aDate);
