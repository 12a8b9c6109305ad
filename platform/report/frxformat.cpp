// Display formats: numbers by a picture ("#,##0.00") or a printf-like format ("%2.2f", "%n"),
// dates by a picture ("dd.mm.yyyy", "d mmmm yyyy", "hh:nn"), booleans by "Да,Нет".
#include "frxclass.h"
#include "frxscript.h"
#include "valuetext.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Month names in the genitive, indexed by month minus one, used when a date picture has three or
// more m that are not minutes, as in "d mmmm yyyy".
const char16_t *const kMonthsGenitive[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                           u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
// Weekday names indexed by QDate::dayOfWeek() minus one, so Monday comes first; used for day
// pictures of three or more d.
const char16_t *const kDays[] = {u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота", u"воскресенье"};

// Inserts sep before each group of three digits counted from the right: "1234567" with "," gives
// "1,234,567". An empty separator returns the digits unchanged. The input must be digits only,
// with no sign or fraction.
QString groupDigits(const QString &digits, const QString &sep) {
    if (sep.isEmpty())
        return digits;
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

// Delphi-style FormatFloat picture: sections ";" (positive;negative;zero), 0 # . , and
// quoted literals.
QString formatPicture(double value, const QString &picture, const QString &dec, const QString &thou) {
    // Splits the picture at semicolons outside quotes; the text after the last ';' is always
    // appended, so sections[0] always exists even for an empty picture.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : picture) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                cur += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                cur += c;
            } else if (c == u';') {
                sections.append(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections.append(cur);
    }
    QString section = sections[0];
    bool negSection = false;
    // A negative value takes the second section only when it exists and is non-empty; then the
    // sign comes from that section's literals, so "0;(0)" turns -5 into "(5)" with no minus.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negSection = true;
    }
    // Zero likewise takes a non-empty third section, and this check comes after the negative one.
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        section = sections[2];

    // The integer part's pattern, for literals between its digit placeholders ("### ###").
    QString intPattern;
    {
        QChar q;
        for (QChar c : section) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'')
                q = c;
            else if (c == u'.')
                break;
            else
                intPattern += c;
        }
        // Trims intPattern to the span from its first to its last 0 or #, so only literals between
        // placeholders remain; with no placeholder, first equals the size and the pattern becomes
        // empty.
        auto placeholder = [](QChar c) { return c == u'0' || c == u'#'; };
        const int first = int(std::find_if(intPattern.cbegin(), intPattern.cend(), placeholder) - intPattern.cbegin());
        const int last = int(intPattern.size()) - 1 -
                         int(std::find_if(intPattern.crbegin(), intPattern.crend(), placeholder) - intPattern.crbegin());
        intPattern = first >= intPattern.size() ? QString() : intPattern.mid(first, last - first + 1);
    }
    // Analyse the digits part.
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool thousands = false, seenPoint = false, seenDigit = false;
    QString prefix, suffix;
    QChar quote;
    // Quoted text and other literals go to prefix until the first placeholder or point, and to
    // suffix after it; a later placeholder clears suffix, so only literals after the last digit
    // position remain as the suffix.
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? suffix : prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            suffix.clear();   // literals between placeholders belong to the pattern
            seenDigit = true;
            if (seenPoint) {
                if (c == u'0')
                    ++fracZeros;
                else
                    ++fracHashes;
            } else if (c == u'0') {
                ++intZeros;
            }
        } else if (c == u'.') {
            suffix.clear();
            seenPoint = true;
            seenDigit = true;
        } else if (c == u',') {
            thousands = true;
        } else {
            (seenDigit ? suffix : prefix) += c;
        }
    }
    const int decimals = fracZeros + fracHashes;
    const double absValue = std::abs(value);
    QString fixed = QString::number(absValue, 'f', decimals);
    QString intPart = fixed, fracPart;
    if (decimals > 0) {
        const int p = fixed.indexOf(QLatin1Char('.'));
        intPart = fixed.left(p);
        fracPart = fixed.mid(p + 1);
        // Trailing zeros beyond the 0 placeholders are chopped: "0.##" shows 2.5 as "2.5", and
        // shows 2.0 as "2" because an empty fraction drops the separator as well.
        while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
            fracPart.chop(1);
    }
    // A lone zero integer part is dropped when the picture has no 0 before the point, so "#.##"
    // gives 0.5 as ",5" with dec ","; padding then adds leading zeros up to intZeros.
    if (intPart == u"0" && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    QString out;
    static const QRegularExpression literal(QStringLiteral("[^0#,]"));
    // Example: "### ###" with 12345 fills 5, 4 and 3 from the right, writes the space while "12"
    // remains, then 2 and 1, giving "12 345"; 123 runs out of digits before the space and gives
    // "123".
    if (!thousands && intPattern.contains(literal)) {
        // Digits fill the placeholders from the right; a literal is written while digits remain.
        QString digits = intPart;
        for (int i = intPattern.size() - 1; i >= 0; --i) {
            const QChar c = intPattern[i];
            if (c == u'0' || c == u'#') {
                if (!digits.isEmpty()) {
                    out.prepend(digits.back());
                    digits.chop(1);
                } else if (c == u'0') {
                    out.prepend(u'0');
                }
            } else if (!digits.isEmpty()) {
                out.prepend(c);
            }
        }
        // Digits beyond the pattern's placeholders are all put in front, so the pattern never cuts
        // the number short.
        out.prepend(digits);
    } else {
        // Grouping path: "#,##0.00" with 1234.5, thou " " and dec "," gives intPart "1234",
        // grouped to "1 234", and then "1 234,50".
        out = thousands ? groupDigits(intPart, thou) : intPart;
    }
    if (!fracPart.isEmpty())
        out += dec + fracPart;
    // Output with no characters at all, as 0 with "#" produces, falls back to "0".
    if (out.isEmpty())
        out = QStringLiteral("0");
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // The minus depends on the rounded text: -0.001 with "0.00" rounds to "0.00" and gets no sign,
    // and a chosen negative section supplies its own. The minus goes before the prefix.
    const bool negative = value < 0 && !negSection && fixed.contains(nonZero);
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

// printf-like: %[-][width][.prec](d|f|n|m|e|g|s)
QString formatPrintf(const QVariant &value, const QString &fmt, const QString &dec, const QString &thou) {
    // Only the first conversion in fmt is formatted; later matches are copied as written along
    // with the text between them, so "%d of %d" fills only the first. Letters match in either case
    // and are lowered below.
    static const QRegularExpression re(QStringLiteral(R"(%(-?)(\d*)(?:\.(\d+))?([dfnmegsDFNMEGS]))"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(fmt);
    bool used = false;
    while (it.hasNext()) {
        const auto m = it.next();
        out += fmt.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (used) {
            out += m.captured(0);
            continue;
        }
        used = true;
        const QChar kind = m.captured(4).toLower()[0];
        const int width = m.captured(2).toInt();
        // Precision defaults to 0 for d and to 2 for the others. Width pads with spaces on the
        // left, or on the right when '-' is given, and never truncates: "%5d" with 42.6 gives "
        // 43".
        const int prec = m.captured(3).isEmpty() ? (kind == u'd' ? 0 : 2) : m.captured(3).toInt();
        const double d = value.toDouble();
        QString s;
        switch (kind.unicode()) {
        case 'd':
            // Rounds half away from zero: 42.5 gives "43" and -42.5 gives "-43".
            s = QString::number(qint64(std::llround(d)));
            break;
        case 'f':
            s = QString::number(d, 'f', prec).replace(QLatin1Char('.'), dec);
            break;
        case 'n':
        case 'm': {
            // n and m group the integer part of the absolute value and add the minus afterwards,
            // only if a non-zero digit survived rounding: -1234567.891 with "%.2n", thou " " and
            // dec "," gives "-1 234 567,89"; m then appends the ruble sign.
            QString f = QString::number(std::abs(d), 'f', prec);
            const int p = f.indexOf(QLatin1Char('.'));
            QString ip = p < 0 ? f : f.left(p);
            s = groupDigits(ip, thou) + (p < 0 ? QString() : dec + f.mid(p + 1));
            static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
            if (d < 0 && f.contains(nonZeroDigit))
                s.prepend(QLatin1Char('-'));
            if (kind == u'm')
                s += QStringLiteral(" ₽");
            break;
        }
        case 'e':
            s = QString::number(d, 'e', prec).replace(QLatin1Char('.'), dec);
            break;
        case 'g':
            // An explicit ".0" precision becomes 15 significant digits; without any precision, 2
            // is used as for the other kinds.
            s = QString::number(d, 'g', prec ? prec : 15).replace(QLatin1Char('.'), dec);
            break;
        default:
            // Reached by s, which prints the value through frxValueToText with no numeric
            // conversion.
            s = frxValueToText(value);
        }
        if (s.size() < width)
            s = m.captured(1).isEmpty() ? s.rightJustified(width) : s.leftJustified(width);
        out += s;
    }
    out += fmt.mid(last);
    return out;
}

// Walks the picture one run of the same letter at a time, comparing case-insensitively; quoted
// text is copied without its quotes, and an unterminated quote takes the rest of the picture.
QString formatDate(const QDateTime &dt, const QString &picture) {
    QString out;
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString p = picture;
    int i = 0;
    const int n = p.size();
    bool lastWasHour = false;
    auto count = [&](QChar c) {
        int k = 0;
        while (i + k < n && p[i + k].toLower() == c)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = p[i].toLower();
        if (c == u'"' || c == u'\'') {
            const int j = p.indexOf(p[i], i + 1);
            out += p.mid(i + 1, (j < 0 ? n : j) - i - 1);
            i = j < 0 ? n : j + 1;
            continue;
        }
        int k = count(c);
        switch (c.unicode()) {
        case 'y':
            // One or two y give the last two digits of the year, zero-padded; three or more give
            // the full year.
            out += k <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0')) : QString::number(d.year());
            break;
        case 'm':
            // m or mm right after an hour run means minutes, so "hh:mm" and "hh:nn" agree; three
            // or more m always mean the month name, even after an hour.
            if (lastWasHour && k <= 2) {
                out += k == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
            } else if (k == 1) {
                out += QString::number(d.month());
            } else if (k == 2) {
                out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            } else {
                out += QString::fromUtf16(kMonthsGenitive[d.month() - 1]);
            }
            break;
        case 'd':
            if (k == 1)
                out += QString::number(d.day());
            else if (k == 2)
                out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
            else
                out += QString::fromUtf16(kDays[d.dayOfWeek() - 1]);
            break;
        case 'h':
            out += k == 2 ? QString::number(t.hour()).rightJustified(2, QLatin1Char('0')) : QString::number(t.hour());
            break;
        case 'n':
            out += k == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
            break;
        case 's':
            out += k == 2 ? QString::number(t.second()).rightJustified(2, QLatin1Char('0')) : QString::number(t.second());
            break;
        default:
            // Characters with no meaning, including unknown letters, are copied as the whole run.
            out += p.mid(i, k);
        }
        // Spaces and colons leave lastWasHour as it was, so the hour still governs an m after
        // "hh:" or "hh "; any other run, a literal included, clears it unless that run is h.
        if (c != u' ' && c != u':')
            lastWasHour = c == u'h';
        i += k;
    }
    return out;
}

// A QDate becomes midnight of that day; a string is trimmed and tried first with
// kw::textToDateTime, then as ISO 8601; other types go through QVariant::toDateTime, whose result
// may be invalid, which format() checks.
QDateTime toDateTime(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (const std::optional<QDateTime> dt = kw::textToDateTime(s))
            return *dt;
        return QDateTime::fromString(s, Qt::ISODate);
    }
    default:
        return v.toDateTime();
    }
}

}   // namespace

// Null or invalid values print as empty text for every kind; otherwise the kind decides the path,
// and a value that cannot be read as that kind falls back to frxValueToText instead of failing.
QString TfrxDisplayFormat::format(const QVariant &value) const {
    if (!value.isValid() || value.isNull())
        return QString();
    switch (m_kind) {
    case fkNumeric: {
        bool ok = false;
        double d = value.toDouble(&ok);
        // A value that QVariant cannot convert to a number is parsed from its text by
        // kw::textToDouble; if that also fails, the original value is printed unformatted.
        if (!ok) {
            const std::optional<double> parsed = kw::textToDouble(value.toString());
            if (!parsed)
                return frxValueToText(value);
            d = *parsed;
        }
        if (m_format.isEmpty())
            return frxValueToText(d);
        // Any '%' selects the printf-like path; without one, the format is read as a picture, so
        // both "#,##0.00" and "%.2n" work here.
        if (m_format.contains(QLatin1Char('%')))
            return formatPrintf(d, m_format, m_decimal, m_thousand);
        return formatPicture(d, m_format, m_decimal, m_thousand);
    }
    case fkDateTime: {
        const QDateTime dt = toDateTime(value);
        // An unconvertible value is shown as plain text; an empty format means a two-digit day and
        // month with a four-digit year, separated by dots.
        if (!dt.isValid())
            return frxValueToText(value);
        return formatDate(dt, m_format.isEmpty() ? QStringLiteral("dd.mm.yyyy") : m_format);
    }
    case fkBoolean: {
        const QStringList words = m_format.split(QLatin1Char(','));
        // Strings go through kw::textToBool; when it does not recognise the text, any non-blank
        // string counts as true.
        const bool b = value.typeId() == QMetaType::QString
                           ? kw::textToBool(value.toString()).value_or(!value.toString().trimmed().isEmpty())
                           : value.toBool();
        // Exactly two comma-separated words are needed, the first for true and the second for
        // false, as in "Да,Нет"; any other count, an empty format included, gives "True" or
        // "False".
        if (words.size() == 2)
            return b ? words[1 - 1] : words[1];
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    case fkText:
    default:
        if (!m_format.isEmpty() && m_format.contains(QLatin1Char('%')))
            return formatPrintf(value, m_format, m_decimal, m_thousand);
        return frxValueToText(value);
    }
}
