/*
 * Writes money, integers and periods in Russian words, using fixed tables of unit, teen, ten and
 * hundred words and of noun forms. formFor and NounForm choose the one, few or many form of a
 * counted noun from the last two digits of the count. MoneyToStr and IntegerInWords cut a number
 * into three-digit groups, spell each group and follow it with its scale word in the form its own
 * units ask for. PeriodToStr measures a span in average-length years and months, adding them to
 * the start on the calendar before measuring what is left; Srok applies it from a date to today.
 */
#include "numberwords.h"

#include "clock.h"

#include <QStringList>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace {

const std::array<const char16_t *, 10> kUnitsMasculine = {
    u"", u"один", u"два", u"три", u"четыре", u"пять", u"шесть", u"семь", u"восемь", u"девять"};
const std::array<const char16_t *, 10> kUnitsFeminine = {
    u"", u"одна", u"две", u"три", u"четыре", u"пять", u"шесть", u"семь", u"восемь", u"девять"};
const std::array<const char16_t *, 10> kTeens = {
    u"десять", u"одиннадцать", u"двенадцать", u"тринадцать", u"четырнадцать", u"пятнадцать",
    u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"};
const std::array<const char16_t *, 10> kTens = {
    u"", u"десять", u"двадцать", u"тридцать", u"сорок", u"пятьдесят", u"шестьдесят", u"семьдесят",
    u"восемьдесят", u"девяносто"};
const std::array<const char16_t *, 10> kHundreds = {
    u"", u"сто", u"двести", u"триста", u"четыреста", u"пятьсот", u"шестьсот", u"семьсот",
    u"восемьсот", u"девятьсот"};

struct Forms {
    const char16_t *one;    // after a count ending in 1
    const char16_t *few;    // ending in 2 to 4
    const char16_t *many;   // every other count, and 11 to 19
};

const Forms kThousand = {u"тысяча", u"тысячи", u"тысяч"};
const Forms kMillion = {u"миллион", u"миллиона", u"миллионов"};
const Forms kMilliard = {u"миллиард", u"миллиарда", u"миллиардов"};
const Forms kRouble = {u"рубль", u"рубля", u"рублей"};
const Forms kKopeck = {u"копейка", u"копейки", u"копеек"};
const Forms kYear = {u"год", u"года", u"лет"};
const Forms kDay = {u"день", u"дня", u"дней"};

// The scale words of MoneyToStr by group index (1 thousands, 2 millions, ...).
const std::array<Forms, 14> kScale = {{
    {u"", u"", u""},
    kThousand,
    kMillion,
    kMilliard,
    {u"триллион", u"триллиона", u"триллионов"},
    {u"квадриллион", u"квадриллиона", u"квадриллионов"},
    {u"квинтиллион", u"квинтиллиона", u"квинтиллионов"},
    {u"секстиллион", u"секстиллиона", u"секстиллионов"},
    {u"сентиллион", u"сентиллиона", u"сентиллионов"},
    {u"октиллион", u"октиллиона", u"октиллионов"},
    {u"нониллион", u"нониллиона", u"нониллионов"},
    {u"дециллион", u"дециллиона", u"дециллионов"},
    {u"ундециллион", u"ундециллиона", u"ундециллионов"},
    {u"додециллион", u"додециллиона", u"додециллионов"},
}};

QString str(const char16_t *s) { return QString::fromUtf16(s); }

// The form of a counted word after `count`.
QString formFor(qint64 count, const Forms &forms) {
    // Teens are tested first because 11 to 14 end in 1 to 4 yet take the many form: 21 gives the
    // one form, 12 gives many and 22 gives few. A negative count falls through to the many form.
    const qint64 lastTwo = count % 100;
    const qint64 last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 19) return str(forms.many);
    if (last == 1) return str(forms.one);
    if (last >= 2 && last <= 4) return str(forms.few);
    return str(forms.many);
}

// The words of one three-digit group, 0 to 999 (empty for 0).
QStringList groupWords(int group, bool feminine) {
    QStringList words;
    // With t == 1 the tens and units make one teen word, so 215 gives "двести пятнадцать" while
    // 205 gives "двести пять".
    const int h = group / 100, t = group / 10 % 10, u = group % 10;
    if (h > 0) words << str(kHundreds[h]);
    if (t == 1 && u > 0) {
        words << str(kTeens[u]);
    } else {
        if (t > 0) words << str(kTens[t]);
        if (u > 0) words << str(feminine ? kUnitsFeminine[u] : kUnitsMasculine[u]);
    }
    return words;
}

QString upperFirst(const QString &s) {
    if (s.isEmpty()) return s;
    return s.left(1).toUpper() + s.mid(1);
}

// Whole days (with their fraction) from a to b, read as plain calendar dates and times.
double daySpan(const QDateTime &a, const QDateTime &b) {
    const double days = double(a.date().daysTo(b.date()));
    // Dates and times are measured apart, so 10:00 on one day to 06:00 the next is 1 day minus 4
    // hours, which is 0.833 days.
    const double ms = double(a.time().msecsTo(b.time()));
    return days + ms / 86400000.0;
}

QDateTime addYearsMonths(const QDateTime &d, int years, int months) {
    // Calendar arithmetic on the plain date: 29 February plus one year is 28 February.
    return QDateTime(d.date().addYears(years).addMonths(months), d.time(), d.timeSpec());
}

// Rounds half to the even neighbour, whatever rounding mode the process has set.
double roundHalfEven(double x) {
    // std::nearbyint follows the current rounding mode, so the mode is set to nearest (ties to
    // even) for this one call and then put back.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return r;
}

} // namespace

ConversionError::ConversionError(const QString &text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

QString MoneyToStr(double Amount) {
    // The text of the amount with 15 significant digits, the same in every locale.
    const QString text = QString::number(Amount, 'g', 15);
    // Infinity, NaN, negative amounts and 10^15 or more are refused before any digit is spelled,
    // and the amount's 15-digit text goes into the message.
    if (!std::isfinite(Amount) || Amount < 0 || Amount >= 1e15
        || (Amount >= 1 && text.contains(QLatin1Char('e'))))
        throw ConversionError(QStringLiteral("Сумма %1 не может быть записана прописью").arg(text));

    qint64 roubles = qint64(std::trunc(Amount));
    // The roubles are the truncated whole part and the kopecks are the rest times 100. So 0.999
    // gives 0 roubles and 99.9, which rounds to 100 kopecks and is carried below.
    qint64 kopecks = qint64(roundHalfEven((Amount - double(roubles)) * 100.0));
    if (kopecks >= 100) {   // 0.995 and more: one more rouble, not "100 копеек"
        roubles += 1;
        kopecks -= 100;
    }

    const QString digits = QString::number(roubles);
    QStringList words;
    int unitsOfGroup0 = 0;
    // Groups are counted from the right: 1234567 makes (7 + 2) / 3 = 3 groups, 567, 234 and 1.
    // Each is prepended to the words, so the highest group reads first.
    const int groups = int((digits.size() + 2) / 3);
    for (int g = 0; g < groups; ++g) {
        const int end = int(digits.size()) - 3 * g;
        const int begin = std::max(0, end - 3);
        const int value = digits.mid(begin, end - begin).toInt();
        const int h = value / 100;
        int t = value / 10 % 10;
        int u = value % 10;
        // Folding the teens into u lets one value drive both the word and the scale form: 112
        // gives u = 12, "сто двенадцать", and formFor(12) picks the many form.
        if (t == 1) {   // 10 to 19 fold into the units
            u += 10;
            t = 0;
        }
        if (g == 0) unitsOfGroup0 = u;
        QStringList group;
        if (h > 0) group << str(kHundreds[h]);
        if (t > 0) group << str(kTens[t]);
        if (u >= 10) group << str(kTeens[u - 10]);
        else if (u > 0) group << str(g == 1 ? kUnitsFeminine[u] : kUnitsMasculine[u]);
        // A group of zeros gets no scale word, so 1000005 gives "один миллион пять" with no word
        // for the thousands.
        if (g > 0 && !group.isEmpty() && g < int(kScale.size()))
            group << formFor(u, kScale[g]);
        words = group + words;
    }
    // An amount under one rouble names no roubles: 0.5 gives "50 копеек", which starts with a
    // digit and so is left unchanged by upperFirst. Otherwise the rouble form follows the lowest
    // group's units with teens folded, so 21 gives "рубль" and 111 gives "рублей".
    if (digits != QLatin1String("0"))
        words << formFor(unitsOfGroup0, kRouble);
    // Kopecks are written as two digits, so 5 kopecks show as "05".
    words << QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0'));
    words << formFor(kopecks, kKopeck);
    const QString result = upperFirst(words.join(QLatin1Char(' ')));
    return result.left(1001);
}

QString IntegerInWords(qint32 N, bool Female) {
    const qint64 n = std::llabs(qint64(N));   // 64 bits: the most negative value has one too
    // From the top, the groups are milliards, millions, thousands and units. A qint32 holds at
    // most 2 milliards, so four groups cover every value.
    const std::array<qint64, 4> groups = {n / 1000000000, n / 1000000 % 1000, n / 1000 % 1000, n % 1000};
    const std::array<const Forms *, 4> scale = {&kMilliard, &kMillion, &kThousand, nullptr};
    QStringList words;
    for (int i = 0; i < 4; ++i) {
        // The thousands group (i == 2) is feminine whatever Female says, so 2021 with Female unset
        // gives "две тысячи двадцать один".
        const bool feminine = Female || i == 2;
        words << groupWords(int(groups[i]), feminine);
        if (scale[i] && groups[i] > 0)
            words << formFor(groups[i], *scale[i]);
    }
    return words.join(QLatin1Char(' ')).trimmed();
}

QString OddDigits(qint64 N) {
    QString s = QString::number(N);
    // 5 becomes "05" and then "0005", 123 becomes "0123", and 12345 becomes "012345".
    if (s.size() % 2 == 1) s.prepend(QLatin1Char('0'));
    if (s.size() == 2) s.prepend(QStringLiteral("00"));
    return s;
}

QString PeriodToStr(const QDateTime &StartDate, const QDateTime &EndDate, bool WithDays) {
    // A span is the same whichever date comes first.
    const bool reversed = daySpan(StartDate, EndDate) < 0;
    const QDateTime start = reversed ? EndDate : StartDate;
    const QDateTime end = reversed ? StartDate : EndDate;

    // A span of 835 days gives 835 / 365.25 = 2.29, so 2 years. The two years are then added on
    // the calendar; if 104 days remain, 104 / 30.4375 = 3.4 gives 3 months, and the text is "2
    // года 3 мес". The max keeps the months at zero when the calendar years end past the end date.
    const int years = int(std::trunc(daySpan(start, end) / 365.25));
    const QDateTime afterYears = addYearsMonths(start, years, 0);
    const int months = std::max(0, int(std::trunc(daySpan(afterYears, end) / 30.4375)));

    QString text;
    if (years > 0)
        text = QStringLiteral("%1 %2").arg(years).arg(formFor(years, kYear));
    if (months > 0)
        text = (text + QStringLiteral(" %1 %2").arg(months).arg(QStringLiteral("мес"))).trimmed();
    if (WithDays) {
        // Average-length months can reach past the end date by a day; the days left over
        // are then none, not that day counted again.
        const QDateTime afterMonths = addYearsMonths(start, years, months);
        const int days = std::max(0, int(std::trunc(daySpan(afterMonths, end))));
        text = (text + QStringLiteral(" %1 %2").arg(days).arg(formFor(days, kDay))).trimmed();
    }
    return text;
}

QString NounForm(qint64 count, const QString &one, const QString &few, const QString &many) {
    const qint64 n = count < 0 ? -count : count;
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 19)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

QString PeriodToStr(const QDate &StartDate, const QDate &EndDate, bool WithDays) {
    // Both dates are taken at midnight, so only whole days count.
    return PeriodToStr(QDateTime(StartDate, QTime(0, 0)), QDateTime(EndDate, QTime(0, 0)), WithDays);
}

QString Srok(const QDate &aDate) {
    // Today comes from the program's clock, and no days are shown.
    return PeriodToStr(aDate, kalmora::clock::today(), false);
}
