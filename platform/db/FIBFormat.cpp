/*
 * Formats numbers, dates and times by Delphi-style patterns, and parses user text, against one
 * process-wide TFormatSettings. formatFloat splits a pattern into up to three ';' sections
 * (positive, negative, zero) and parses each into a NumberSection. formatSection then renders the
 * absolute value from that section. Every date and time entry point ends in formatDT, which walks
 * the pattern token by token and may recurse into the settings' short date or long time format.
 * The str* parsers hand the text to the kw text functions and report failure through ok.
 */
#include "FIBFormat.h"

#include "valuetext.h"

#include <QLocale>

#include <cmath>

namespace fib {

// Built once by the lambda on the first call. The reference is non-const, so the program can
// replace separators, formats or names, and every later call sees the change. Only the name lists
// are filled here; separators and formats keep the struct's defaults.
TFormatSettings &formatSettings() {
    static TFormatSettings s = [] {
        TFormatSettings f;
        f.shortMonthNames = {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"),
                             QStringLiteral("апр"), QStringLiteral("май"), QStringLiteral("июн"),
                             QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"),
                             QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
        f.longMonthNames = {QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                            QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                            QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                            QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
        f.shortDayNames = {QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                           QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб")};
        f.longDayNames = {QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                          QStringLiteral("среда"), QStringLiteral("четверг"), QStringLiteral("пятница"),
                          QStringLiteral("суббота")};
        return f;
    }();
    return s;
}

namespace {

// Layout of one section. minInt counts the '0's before the point, maxDec all placeholders after
// it, and minDec the position of the last '0' there: "0.0##" gives minInt 1, minDec 1, maxDec 3.
// prefix and suffix hold the literal text around the placeholder run.
struct NumberSection {
    QString prefix, suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    QString groupSeparator;  // a space between integer placeholders ("# ###.##"); empty: the settings' one
    bool hasPoint = false;
};

// Splits on ';' outside quotes and keeps the quote characters for parseSection to strip. The
// result always has at least one element: "0;;" gives three pieces, and formatFloat treats the
// empty ones as absent.
QStringList splitSections(const QString &format) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// The first placeholder starts the number, and the first other character or a quote ends it for
// good. After that, any '0', '#' or ',' is literal suffix text. Quoted text is copied without its
// quotes.
NumberSection parseSection(const QString &f) {
    NumberSection s;
    bool inNumber = false, afterNumber = false, inDecimals = false;
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inNumber || afterNumber ? s.suffix : s.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') ||
                                 (c == QLatin1Char('.') && !afterNumber);
        if (placeholder && !afterNumber) {
            inNumber = true;
            if (c == QLatin1Char('.')) {
                s.hasPoint = true;
                inDecimals = true;
            } else if (c == QLatin1Char(',')) {
                if (!inDecimals)
                    s.thousands = true;
            } else if (inDecimals) {
                // minDec jumps to the current count on each '0', so "0.#0" always keeps two
                // decimals while "0.0#" keeps at least one.
                ++s.maxDec;
                if (c == QLatin1Char('0'))
                    s.minDec = s.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++s.minInt;
            }
            continue;
        }
        // A space between placeholders of the integer part groups its digits by thousands
        // with a space, as Russian formats write them ("# ###.##", "### ### ###.00").
        if (inNumber && !inDecimals && (c == QLatin1Char(' ') || c == QChar(0xA0)) && i + 1 < f.size() &&
            (f[i + 1] == QLatin1Char('#') || f[i + 1] == QLatin1Char('0'))) {
            // A following digit placeholder is required, so a space before a currency word, as in
            // "0 руб", stays literal suffix text.
            s.thousands = true;
            s.groupSeparator = c;
            continue;
        }
        if (inNumber) {
            inNumber = false;
            afterNumber = true;
        }
        (afterNumber ? s.suffix : s.prefix) += c;
    }
    return s;
}

// Renders |value|; the sign comes from formatFloat or from the negative section's literal text.
// For 1234.5 with "#,##0.00" the rounded integer 123450 splits into "1234" and "50". It is grouped
// as "1 234" with the settings' no-break space and joined as "1 234,50".
QString formatSection(const NumberSection &s, double value) {
    const TFormatSettings &fs = formatSettings();
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, s.maxDec));
    QString digits = QString::number(scaled, 'f', 0);
    // Padding to maxDec + 1 digits keeps at least one integer digit. For 0.05 with two decimals, 5
    // becomes "005" and splits into "0" and "05".
    if (digits.size() <= s.maxDec)
        digits = QString(s.maxDec - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - s.maxDec);
    QString decPart = digits.right(s.maxDec);
    while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Integer part: no leading zeros beyond minInt.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    // With no '0' before the point a zero integer part vanishes, so "#.##" shows 0.5 as ",5" and 0
    // as an empty string.
    if (intPart == QLatin1String("0") && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (s.thousands && intPart.size() > 3) {
        QString grouped;
        const qsizetype n = intPart.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A separator goes before each digit whose distance from the end is a multiple of
            // three: "1234567" gets one before the 2 and one before the 5.
            if (i > 0 && (n - i) % 3 == 0)
                grouped += s.groupSeparator.isEmpty() ? QString(fs.thousandSeparator) : s.groupSeparator;
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    QString out = s.prefix + intPart;
    if (!decPart.isEmpty())
        out += fs.decimalSeparator + decPart;
    out += s.suffix;
    return out;
}

// Uses the positive section's decimals, so the zero and minus decisions in formatFloat both follow
// what the positive section would show.
bool roundsToZero(const NumberSection &s, double value) {
    return std::round(std::fabs(value) * std::pow(10.0, s.maxDec)) == 0;
}

int countRun(const QString &f, qsizetype i, QChar c) {
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

QString two(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Runs of a letter are matched case-insensitively. d gives the day or day name, m the month or
// minutes, y the year, h, n, s and z the time parts, and c the settings' date and time. '/' and
// ':' become the settings' separators, quoted text is copied, and anything else passes through.
QString formatDT(const QString &format, const QDate &date, const QTime &time) {
    const TFormatSettings &fs = formatSettings();
    QString out;
    // A run of one or two m's right after an h run means minutes. Separators and literals in
    // between do not reset the flag, so "hh:mm" shows minutes while "dd.mm.yyyy" shows the month.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype e = format.indexOf(c, i + 1);
            const qsizetype stop = e < 0 ? format.size() : e;
            out += format.mid(i + 1, stop - i - 1);
            i = e < 0 ? format.size() : e + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int n = countRun(format, i, lc);
            i += n;
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so % 7 maps Sunday to 0 as the
            // Sunday-first lists need. Five or more d's give the short date format.
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3 && fs.shortDayNames.size() == 7)
                out += fs.shortDayNames[date.dayOfWeek() % 7];
            else if (n == 4 && fs.longDayNames.size() == 7)
                out += fs.longDayNames[date.dayOfWeek() % 7];
            else
                out += formatDT(fs.shortDateFormat, date, time);
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            const int n = countRun(format, i, lc);
            i += n;
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += two(date.month());
            } else if (n == 3) {
                out += fs.shortMonthNames.size() == 12 ? fs.shortMonthNames[date.month() - 1]
                                                       : QLocale().monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += fs.longMonthNames.size() == 12 ? fs.longMonthNames[date.month() - 1]
                                                      : QLocale().monthName(date.month());
            }
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int n = countRun(format, i, lc);
            i += n;
            // One or two y's give the last two digits (1999 → "99"); three or more give the full
            // year padded to four digits.
            out += n <= 2 ? two(date.year() % 100) : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const int n = countRun(format, i, lc);
            i += n;
            out += n == 1 ? QString::number(time.hour()) : two(time.hour());
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const int n = countRun(format, i, lc);
            i += n;
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const int n = countRun(format, i, lc);
            i += n;
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const int n = countRun(format, i, lc);
            i += n;
            out += n == 1 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            continue;
        }
        // A lone c writes the short date and adds the long time only for a valid time past
        // midnight. formatDate passes midnight, so there c gives the date alone.
        if (lc == QLatin1Char('c') && countRun(format, i, lc) == 1) {
            ++i;
            out += formatDT(fs.shortDateFormat, date, time);
            if (time.isValid() && time.msecsSinceStartOfDay() != 0)
                out += QLatin1Char(' ') + formatDT(fs.longTimeFormat, date, time);
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

// An empty format gives floatToStr's text. The zero section is checked before the negative one. A
// negative value that rounds to zero in the positive section shows without a minus: -0.004 with
// "0.00" gives "0,00". Without a negative section, the minus goes before the whole positive
// result, prefix included.
QString formatFloat(const QString &format, double value) {
    if (format.isEmpty())
        return floatToStr(value);
    const QStringList sections = splitSections(format);
    NumberSection pos = parseSection(sections[0]);
    if (sections.size() >= 3 && !sections[2].isEmpty() && roundsToZero(pos, value))
        return formatSection(parseSection(sections[2]), 0);
    if (value < 0 && !roundsToZero(pos, value)) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return formatSection(parseSection(sections[1]), value);
        return QLatin1Char('-') + formatSection(pos, value);
    }
    return formatSection(pos, value);
}

QString formatDateTime(const QString &format, const QDateTime &value) {
    if (!value.isValid())
        return {};
    return formatDT(format.isEmpty() ? QStringLiteral("c") : format, value.date(), value.time());
}

QString formatDate(const QString &format, const QDate &value) {
    if (!value.isValid())
        return {};
    return formatDT(format.isEmpty() ? formatSettings().shortDateFormat : format, value, QTime(0, 0));
}

QString formatTime(const QString &format, const QTime &value) {
    if (!value.isValid())
        return {};
    // Date tokens in a time format print this fixed date.
    return formatDT(format.isEmpty() ? formatSettings().longTimeFormat : format, QDate(1899, 12, 30), value);
}

// Up to 15 significant digits, with '.' replaced by the settings' decimal separator. An exponent
// form for a magnitude within [1e-4, 1e15) is rewritten as fixed text, with the trailing zeros and
// point stripped.
QString floatToStr(double value) {
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e')) && std::fabs(value) < 1e15 && std::fabs(value) >= 1e-4) {
        s = QString::number(value, 'f', 15);
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
    }
    s.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return s;
}

QString dateToStr(const QDate &value) {
    return formatDate(formatSettings().shortDateFormat, value);
}

QString timeToStr(const QTime &value) {
    return formatTime(formatSettings().longTimeFormat, value);
}

QString dateTimeToStr(const QDateTime &value) {
    return formatDateTime(QStringLiteral("c"), value);
}

namespace {

// Sets *ok, when given, to whether parsing succeeded, and returns T() on failure: 0, a null date
// or time, or false.
template <typename T>
T valueOr(const std::optional<T> &v, bool *ok) {
    if (ok)
        *ok = v.has_value();
    return v.value_or(T());
}

} // namespace

double strToFloat(const QString &text, bool *ok) {
    return valueOr(kw::textToDouble(text), ok);
}

QDate strToDate(const QString &text, bool *ok) {
    return valueOr(kw::textToDate(text), ok);
}

QTime strToTime(const QString &text, bool *ok) {
    return valueOr(kw::textToTime(text), ok);
}

QDateTime strToDateTime(const QString &text, bool *ok) {
    return valueOr(kw::textToDateTime(text), ok);
}

bool strToBool(const QString &text, bool *ok) {
    return valueOr(kw::textToBool(text), ok);
}

} // namespace fib
