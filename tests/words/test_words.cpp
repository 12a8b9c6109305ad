// Amounts, numbers and periods in words, and the report functions' table and call handler.
#include "kwFRFunctions.h"
#include "numberwords.h"
#include "padegFIO.h"
#include "testsupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

// Declaring PrintTo in the namespace that holds QString lets gtest find it by argument-dependent
// lookup, so a failed EXPECT_EQ prints both strings as quoted UTF-8 text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Every expected text is a UTF-8 literal, so each is turned into a QString here before it is
// compared with a routine's QString result.
QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

// The amounts cover the three noun forms: one (1, 21, 101 take рубль), few (2 to 4, 22, 342 take
// рубля) and many (5 to 20, 25, 999 take рублей). The teens 11 to 14 take the many form although
// they end in 1 to 4. Thousands take feminine numerals (одна тысяча), and zero roubles leaves only
// the kopeck part.
TEST(MoneyToStr, WordsAndFormsAroundOneFewAndMany) {
    struct Case {
        double amount;
        const char *text;
    };
    const Case cases[] = {
        {1234.56, "Одна тысяча двести тридцать четыре рубля 56 копеек"},
        {21000.01, "Двадцать одна тысяча рублей 01 копейка"},
        {0.05, "05 копеек"},
        {1000, "Одна тысяча рублей 00 копеек"},
        {11, "Одиннадцать рублей 00 копеек"},
        {2, "Два рубля 00 копеек"},
        {1, "Один рубль 00 копеек"},
        {3, "Три рубля 00 копеек"},
        {4, "Четыре рубля 00 копеек"},
        {5, "Пять рублей 00 копеек"},
        {10, "Десять рублей 00 копеек"},
        {12, "Двенадцать рублей 00 копеек"},
        {14, "Четырнадцать рублей 00 копеек"},
        {19, "Девятнадцать рублей 00 копеек"},
        {20, "Двадцать рублей 00 копеек"},
        {21, "Двадцать один рубль 00 копеек"},
        {22, "Двадцать два рубля 00 копеек"},
        {25, "Двадцать пять рублей 00 копеек"},
        {100, "Сто рублей 00 копеек"},
        {111, "Сто одиннадцать рублей 00 копеек"},
        {101, "Сто один рубль 00 копеек"},
        {342, "Триста сорок два рубля 00 копеек"},
        {999, "Девятьсот девяносто девять рублей 00 копеек"},
        {0, "00 копеек"},
    };
    // Streaming the amount into the expectation names the failing case, since every case runs in
    // the same loop.
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToStr(c.amount), u(c.text)) << c.amount;
}

// Kopecks are always written as two digits, with a leading zero below ten. They follow the same
// one, few and many rule as roubles: 21 takes копейка, and 11 to 14 take копеек.
TEST(MoneyToStr, KopeckForms) {
    struct Case {
        double amount;
        const char *text;
    };
    const Case cases[] = {
        {0.01, "01 копейка"},   {0.02, "02 копейки"},  {0.04, "04 копейки"},  {0.1, "10 копеек"},
        {0.11, "11 копеек"},    {0.12, "12 копеек"},   {0.13, "13 копеек"},   {0.14, "14 копеек"},
        {0.19, "19 копеек"},    {0.21, "21 копейка"},  {0.22, "22 копейки"},  {0.25, "25 копеек"},
        {0.99, "99 копеек"},    {5.31, "Пять рублей 31 копейка"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToStr(c.amount), u(c.text)) << c.amount;
}

// Each group of three digits takes its own noun form from its own last two digits, so 2002002
// gives миллиона, тысячи and рубля. Thousands use feminine numerals and millions and above
// masculine ones. The last case, 999999999999999, is the largest whole amount accepted; 1e15 is
// rejected below.
TEST(MoneyToStr, ScaleGroups) {
    struct Case {
        double amount;
        const char *text;
    };
    const Case cases[] = {
        {2000, "Две тысячи рублей 00 копеек"},
        {5000, "Пять тысяч рублей 00 копеек"},
        {11000, "Одиннадцать тысяч рублей 00 копеек"},
        {12000, "Двенадцать тысяч рублей 00 копеек"},
        {21000, "Двадцать одна тысяча рублей 00 копеек"},
        {1000000, "Один миллион рублей 00 копеек"},
        {2000000, "Два миллиона рублей 00 копеек"},
        {5000000, "Пять миллионов рублей 00 копеек"},
        {11000000, "Одиннадцать миллионов рублей 00 копеек"},
        {21000000, "Двадцать один миллион рублей 00 копеек"},
        {1001001, "Один миллион одна тысяча один рубль 00 копеек"},
        {2002002, "Два миллиона две тысячи два рубля 00 копеек"},
        {1000001000, "Один миллиард одна тысяча рублей 00 копеек"},
        {3000000000.0, "Три миллиарда рублей 00 копеек"},
        {1000000000000.0, "Один триллион рублей 00 копеек"},
        {14000000000000.0, "Четырнадцать триллионов рублей 00 копеек"},
        {999999999999999.0,
         "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов девятьсот девяносто девять "
         "миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 00 копеек"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToStr(c.amount), u(c.text)) << c.amount;
}

// Ties are rounded to the even kopeck. 0.125, 0.375 and 10.625 are exact in binary, so their
// halves are true ties: 12.5 goes to 12, 37.5 to 38 and 62.5 to 62.
TEST(MoneyToStr, KopecksRoundHalfToEvenAndCarryIntoRoubles) {
    EXPECT_EQ(MoneyToStr(0.125), u("12 копеек"));   // 12.5 -> 12
    EXPECT_EQ(MoneyToStr(0.375), u("38 копеек"));   // 37.5 -> 38
    EXPECT_EQ(MoneyToStr(10.625), u("Десять рублей 62 копейки"));
    EXPECT_EQ(MoneyToStr(0.994), u("99 копеек"));
    // 99.5 kopecks and more make a rouble instead of "100 копеек".
    EXPECT_EQ(MoneyToStr(0.995), u("Один рубль 00 копеек"));
    EXPECT_EQ(MoneyToStr(0.999), u("Один рубль 00 копеек"));
    EXPECT_EQ(MoneyToStr(1.999), u("Два рубля 00 копеек"));
    // 999.9999 is 99.99 kopecks, which round to 100. That carries a rouble, so the total becomes
    // 1000 and reads as Одна тысяча.
    EXPECT_EQ(MoneyToStr(999.9999), u("Одна тысяча рублей 00 копеек"));
    // A sum that is a whole number only to the 16th digit is not "Один рубль 100 копеек".
    EXPECT_EQ(MoneyToStr(std::nextafter(1.0, 0.0)), u("Один рубль 00 копеек"));
    // Float noise near zero is no kopeck at all.
    EXPECT_EQ(MoneyToStr(0.1 + 0.2 - 0.3), u("00 копеек"));
    // Negative zero counts as zero, not as a negative amount, which the next test rejects.
    EXPECT_EQ(MoneyToStr(-0.0), u("00 копеек"));
}

// Every negative value fails, even -1e-9, which would round to no kopecks. So does
// 999999999999999.9, whose kopecks would carry it up to 1e15. Infinity and NaN fail as well.
TEST(MoneyToStr, NegativeAndTooLargeAmountsFail) {
    for (double bad : {-1.0, -0.01, -1e-9, 1e15, 1e16, 999999999999999.9, 1e300,
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(MoneyToStr(bad), ConversionError) << bad;
    }
    // FAIL() is reached only if no exception escapes. Catching the error shows that its text
    // quotes the rejected amount.
    try {
        MoneyToStr(-5);
        FAIL();
    } catch (const ConversionError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("-5")));
    }
}

// The same amount must give the same words under Qt default locales and C numeric locales whose
// decimal separator is a comma.
TEST(MoneyToStr, DoesNotDependOnTheLocale) {
    const QString expected = u("Одна тысяча двести тридцать четыре рубля 56 копеек");
    const QLocale saved;
    for (auto language : {QLocale::Russian, QLocale::German, QLocale::French}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(MoneyToStr(1234.56), expected);
    }
    // Restoring the saved default keeps the locale change from leaking into later tests in the
    // same process.
    QLocale::setDefault(saved);
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The name that setlocale returns may be overwritten by the next setlocale call, so it is
    // copied before the locale is changed.
    const std::string restore = old ? old : "C";
    // The C locale check runs only when the system has one of these locales installed; otherwise
    // it is skipped without a failure.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(MoneyToStr(1234.56), expected);
    }
    std::setlocale(LC_NUMERIC, restore.c_str());
}

// The words are lower case and carry no currency. A negative number loses its sign, zero gives an
// empty string, and thousands are feminine whatever the flag says.
TEST(IntegerInWords, Examples) {
    struct Case {
        qint32 n;
        bool female;
        const char *text;
    };
    const Case cases[] = {
        {1000, false, "одна тысяча"},
        {2021, false, "две тысячи двадцать один"},
        {12000, false, "двенадцать тысяч"},
        {1, true, "одна"},
        {1, false, "один"},
        {2, true, "две"},
        {22, true, "двадцать две"},
        {-5, false, "пять"},
        {0, false, ""},
        {0, true, ""},
        {10, false, "десять"},
        {110, false, "сто десять"},
        {1011, false, "одна тысяча одиннадцать"},
        {3000, false, "три тысячи"},
        {5000, false, "пять тысяч"},
        {11000, false, "одиннадцать тысяч"},
        {1000000, false, "один миллион"},
        {3000000, false, "три миллиона"},
        {1000000000, false, "один миллиард"},
        // Female is applied to every group, millions and milliards included.
        {2000002, true, "две миллиона две"},
        {2147483647, false,
         "два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь"},
        // The most negative value has an absolute value in 64 bits.
        {std::numeric_limits<qint32>::min(), false,
         "два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок восемь"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IntegerInWords(c.n, c.female), u(c.text)) << c.n << " " << c.female;
}

// The decimal text is padded with leading zeros to an even length of at least four. A minus sign
// counts as a character and the zeros go in front of it, so -5 becomes 00-5. The 19 digits of the
// largest qint64 are padded to 20.
TEST(OddDigits, EvenLengthOfAtLeastFour) {
    struct Case {
        qint64 n;
        const char *text;
    };
    const Case cases[] = {
        {5, "0005"},     {12, "0012"},      {123, "0123"},     {1234, "1234"},    {12345, "012345"},
        {0, "0000"},     {-5, "00-5"},      {-12, "0-12"},     {-123, "-123"},    {123456, "123456"},
        {std::numeric_limits<qint64>::max(), "09223372036854775807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OddDigits(c.n), u(c.text)) << c.n;
}

// The form is chosen from the last two digits of the count. 11 to 14 take the third form.
// Otherwise a last digit of 1 takes the first form, 2 to 4 the second, and anything else the
// third. Negative counts use their absolute value, so -1 gives год and -3 gives года.
TEST(NounForm, AfterEveryKindOfCount) {
    const std::pair<qint64, const char *> cases[] = {{0, "лет"},  {1, "год"},   {2, "года"},   {4, "года"},  {5, "лет"},
                                                     {11, "лет"}, {12, "лет"},  {14, "лет"},   {21, "год"},  {22, "года"},
                                                     {34, "года"}, {101, "год"}, {111, "лет"}, {-1, "год"}, {-3, "года"}};
    for (const auto &[n, form] : cases)
        EXPECT_EQ(NounForm(n, u("год"), u("года"), u("лет")), u(form)) << n;
}

// Without the days flag, the days left over are dropped, and a span under a month gives an empty
// string. With the flag, the days are always appended, even when there are none.
TEST(PeriodToStr, YearsAndMonthsByAverageLengths) {
    struct Case {
        QDate start, end;
        bool days;
        const char *text;
    };
    const Case cases[] = {
        {QDate(2013, 3, 1), QDate(2024, 3, 1), false, "11 лет"},
        {QDate(2023, 3, 1), QDate(2024, 3, 1), false, "1 год"},
        {QDate(2020, 1, 1), QDate(2022, 4, 5), false, "2 года 3 мес"},
        {QDate(2020, 1, 1), QDate(2022, 4, 5), true, "2 года 3 мес 4 дня"},
        {QDate(2000, 1, 1), QDate(2021, 1, 1), false, "21 год"},
        {QDate(2000, 1, 1), QDate(2022, 1, 2), false, "22 года"},
        {QDate(2000, 1, 1), QDate(2005, 1, 2), false, "5 лет"},
        {QDate(1900, 1, 1), QDate(2012, 1, 2), false, "112 лет"},
        {QDate(2000, 1, 1), QDate(2012, 1, 2), true, "12 лет 1 день"},
        // 152 days are 4.99 average months: four months, and the days from 1 May.
        {QDate(2024, 1, 1), QDate(2024, 6, 1), true, "4 мес 31 день"},
        // Less than a month: nothing, or only the days.
        {QDate(2024, 1, 1), QDate(2024, 1, 20), false, ""},
        {QDate(2024, 1, 1), QDate(2024, 1, 20), true, "19 дней"},
        {QDate(2024, 1, 1), QDate(2024, 1, 1), true, "0 дней"},
        // A calendar year of 365 days is short of an average year: the rule counts months.
        {QDate(2023, 1, 1), QDate(2024, 1, 1), false, "11 мес"},
        // Two average months reach one day past 31 August: the days left are none, not one.
        {QDate(2024, 7, 1), QDate(2024, 8, 31), true, "2 мес 0 дней"},
        // The same span whichever date comes first.
        {QDate(2022, 4, 5), QDate(2020, 1, 1), true, "2 года 3 мес 4 дня"},
    };
    // Both dates go into a failure message in ISO form, because the loop gives no other way to
    // tell the cases apart.
    for (const auto &c : cases)
        EXPECT_EQ(PeriodToStr(c.start, c.end, c.days), u(c.text))
            << c.start.toString(Qt::ISODate).toStdString() << " " << c.end.toString(Qt::ISODate).toStdString();
}

// From 18:00 to 12:00 ten days later is 9 days and 18 hours, which is shown as 9 days. Only whole
// elapsed days count, so the same time of day is needed to reach 10.
TEST(PeriodToStr, TimesOfDayCount) {
    const QDateTime start(QDate(2024, 1, 1), QTime(18, 0));
    EXPECT_EQ(PeriodToStr(start, QDateTime(QDate(2024, 1, 11), QTime(12, 0)), true), u("9 дней"));
    EXPECT_EQ(PeriodToStr(start, QDateTime(QDate(2024, 1, 11), QTime(18, 0)), true), u("10 дней"));
}

TEST(Srok, FromTheDateToToday) {
    // A day in the middle of a month and a leap day.
    for (const QDate today : {QDate(2026, 3, 15), QDate(2028, 2, 29)}) {
        // Srok measures up to the current moment. While this object is in scope, that moment is
        // pinned, so Srok must match PeriodToStr up to the pinned day with no days shown.
        const kalmora::test::FixedNow fixed(QDateTime(today, QTime(10, 0)));
        // A date equal to today is a span under a month with days off, so the result is empty.
        EXPECT_EQ(Srok(today), QString());
        for (const QDate d : {today.addYears(-2).addMonths(-3).addDays(-5), today.addYears(-11), today.addDays(-40)})
            EXPECT_EQ(Srok(d), PeriodToStr(d, today, false)) << today.toString(Qt::ISODate).toStdString();
        // One absolute check is added, so the comparison with PeriodToStr cannot pass merely
        // because both are wrong in the same way.
        EXPECT_TRUE(Srok(today.addYears(-2).addMonths(-3).addDays(-5)).startsWith(u("2 года 3 мес")));
    }
}

// The table is checked by position, so its order matters. Each entry has an upper-case name, a
// declaration in Pascal syntax and a description.
TEST(TFunctions, TableInRegistrationOrder) {
    EXPECT_EQ(TFunctions::category(), u("Функции Ферранда"));
    const auto &f = TFunctions::functions();
    // ASSERT stops the test here if the size differs, so f[i] below is never read past the end.
    ASSERT_EQ(f.size(), 7);
    const char *names[] = {"MONEYTOSTR", "INTEGERINWORDS", "ODDDIGITS", "FIOPADEG", "POSTPADEG", "SROK", "OFFICEPADEG"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f[i].name, QString::fromLatin1(names[i]));
    EXPECT_EQ(f[0].declaration, u("function MoneyToStr(d: double):string"));
    EXPECT_EQ(f[0].description, u("Форматирует денежную сумму прописью"));
    EXPECT_EQ(f[1].declaration, u("function IntegerInWords(N: integer; Female: boolean): string;"));
    EXPECT_EQ(f[1].description, u("Форматирует целое число прописью с учетом рода"));
    EXPECT_EQ(f[2].declaration, u("function OddDigits(N: LongInt):string"));
    EXPECT_EQ(f[2].description, u("Форматирует длинное целое число четным количеством символов длиной не менее 4"));
    EXPECT_EQ(f[3].declaration, u("function FIOPadeg(FIO: string; nPadeg: LongInt):string"));
    EXPECT_EQ(f[3].description, u("Преобразует ФИО в нужный падеж"));
    EXPECT_EQ(f[4].declaration, u("function PostPadeg(post: string; nPadeg: LongInt):string"));
    EXPECT_EQ(f[4].description, u("Склоняет должность в нужный падеж"));
    EXPECT_EQ(f[5].declaration, u("function Srok(aDate: TDate):string"));
    EXPECT_EQ(f[5].description, u("Вычисляет срок в годах и месяцах"));
    EXPECT_EQ(f[6].declaration, u("function OfficePadeg(office: string; nPadeg: LongInt):string"));
    EXPECT_EQ(f[6].description, u("Название подразделения в падеже"));
}

// Names are matched without regard to case, as IntegerInWords and INTEGERINWORDS both show. The
// case number passed to the declension routines selects the grammatical case: 3 gives the dative
// (Иванову) and 2 the genitive (кафедры).
TEST(TFunctions, CallHandlerRunsTheRoutinesByName) {
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("MONEYTOSTR"), {1234.56}),
              u("Одна тысяча двести тридцать четыре рубля 56 копеек"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("IntegerInWords"), {2021, false}), u("две тысячи двадцать один"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("INTEGERINWORDS"), {1, true}), u("одна"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("ODDDIGITS"), {qint64(5)}), u("0005"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("FIOPADEG"), {u("Иванов Иван Иванович"), 3}),
              u("Иванову Ивану Ивановичу"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("POSTPADEG"), {u("заведующий кафедрой"), 3}),
              u("заведующему кафедрой"));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("OFFICEPADEG"), {u("кафедра высшей математики"), 2}),
              u("кафедры высшей математики"));
    // SROK depends on today, so the clock is pinned before its results are compared with a direct
    // call to Srok.
    const kalmora::test::FixedNow fixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    const QDate start(2015, 3, 15);
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("SROK"), {start}), Srok(start));
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("SROK"), {QDateTime(start, QTime(10, 0))}), Srok(start));
    // SROK accepts a date, a date-time, or date text in ISO form, and all three give the same
    // span. dateArgument also takes a day number and drops its fraction, which is the time of day.
    EXPECT_EQ(TFunctions::CallMethod(QStringLiteral("SROK"), {start.toString(Qt::ISODate)}), Srok(start));
    // A day number as report scripts keep dates: 45292 is 1 January 2024.
    EXPECT_EQ(TFunctions::dateArgument(45292.75), QDate(2024, 1, 1));
    // A name it does not know gives no value.
    EXPECT_FALSE(TFunctions::CallMethod(QStringLiteral("NOSUCHFUNCTION"), {1}).has_value());
    // Errors of the routines pass through.
    EXPECT_THROW(TFunctions::CallMethod(QStringLiteral("MONEYTOSTR"), {-1.0}), ConversionError);
    // A case number of 9 makes FIOPADEG throw PadegError, and the call handler lets it through
    // rather than returning no value.
    EXPECT_THROW(TFunctions::CallMethod(QStringLiteral("FIOPADEG"), {u("Иванов"), 9}), PadegError);
}
