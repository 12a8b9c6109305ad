/*
 * Turns typed text into Booleans, numbers, dates, times and date-times, giving no value instead of
 * a default when nothing parses. textToDateTime splits its text and reuses textToDate and
 * textToTime, so both halves follow the same rules.
 */
#include "valuetext.h"

namespace kw {

std::optional<bool> textToBool(const QString &text) {
    // After trimming and lowering the case, "ДА" and " Yes " match as well.
    const QString s = text.trimmed().toLower();
    static const QString yes[] = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("t"),
                                  QStringLiteral("yes"), QStringLiteral("y"), QStringLiteral("да")};
    static const QString no[] = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("f"),
                                 QStringLiteral("no"), QStringLiteral("n"), QStringLiteral("нет")};
    for (const QString &w : yes)
        if (s == w)
            return true;
    for (const QString &w : no)
        if (s == w)
            return false;
    return std::nullopt;
}

std::optional<double> textToDouble(const QString &text) {
    QString s = text.trimmed();
    // Both kinds of no-break space and plain spaces are dropped before "," becomes ".", so "1
    // 234,5" parses as 1234.5, while "1,234.5" becomes "1.234.5" and gives no value.
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QDate> textToDate(const QString &text) {
    const QString s = text.trimmed();
    static const char *const formats[] = {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd", "d/M/yyyy", "d-M-yyyy", "yyyy.MM.dd"};
    for (const char *f : formats) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            // Qt reads "yy" as 1900-1999, so "01.02.24" first gives 1924 and moves to 2024, while
            // "01.02.75" stays 1975.
            if (QLatin1String(f) == QLatin1String("d.M.yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

std::optional<QTime> textToTime(const QString &text) {
    const QString s = text.trimmed();
    static const char *const formats[] = {"H:mm:ss", "H:mm", "H:mm:ss.zzz", "H:mm:ss.z"};
    for (const char *f : formats) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

std::optional<QDateTime> textToDateTime(const QString &text) {
    const QString s = text.trimmed();
    // A blank is tried before "T", so "2024-02-01T10:30" splits at "T" only because it has no
    // blank.
    qsizetype cut = s.indexOf(QLatin1Char(' '));
    if (cut < 0)
        cut = s.indexOf(QLatin1Char('T'));
    const QString datePart = cut > 0 ? s.left(cut) : s;
    const QString timePart = cut > 0 ? s.mid(cut + 1).trimmed() : QString();
    const std::optional<QDate> d = textToDate(datePart);
    if (!d)
        return std::nullopt;
    if (timePart.isEmpty())
        return QDateTime(*d, QTime(0, 0));
    const std::optional<QTime> t = textToTime(timePart);
    if (!t)
        return std::nullopt;
    return QDateTime(*d, *t);
}

} // namespace kw
