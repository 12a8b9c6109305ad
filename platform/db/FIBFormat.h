#pragma once
// Delphi-style value formatting for fields: FormatFloat ("#,##0.00", "0.###", "0;-0;zero") and
// FormatDateTime ("dd.mm.yyyy", "d mmm yyyy", "hh:nn:ss"), with process-wide format settings
// (Russian defaults: decimal comma, no-break space between thousands, genitive month names for "mmm"
// can be installed by the program).
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QChar dateSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList shortMonthNames;  // 12 names for "mmm"
    QStringList longMonthNames;   // 12 names for "mmmm"
    QStringList shortDayNames;    // 7 names for "ddd", Sunday first
    QStringList longDayNames;     // 7 names for "dddd", Sunday first
};

namespace fib {

TFormatSettings &formatSettings();  // the process-wide settings

QString formatFloat(const QString &format, double value);
QString formatDateTime(const QString &format, const QDateTime &value);
QString formatDate(const QString &format, const QDate &value);
QString formatTime(const QString &format, const QTime &value);

// Plain texts in the process-wide settings (what asString() gives).
QString floatToStr(double value);
QString dateToStr(const QDate &value);
QString timeToStr(const QTime &value);
QString dateTimeToStr(const QDateTime &value);

// Parsing of user texts by the program's rules (valuetext.h): both "," and "." are accepted as the
// decimal separator; dates as "dd.mm.yyyy" (also "d.m.yy") or ISO "yyyy-mm-dd"; Booleans "true",
// "1", "да", "false", "0", "нет"... ok is false on failure (the value is then 0, null or false).
double strToFloat(const QString &text, bool *ok);
QDate strToDate(const QString &text, bool *ok);
QTime strToTime(const QString &text, bool *ok);
QDateTime strToDateTime(const QString &text, bool *ok);
bool strToBool(const QString &text, bool *ok);

} // namespace fib
