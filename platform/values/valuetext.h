#pragma once
// Texts to values, the same rules everywhere a text becomes a number, a date, a time or a Boolean:
// values typed by users into fields and grid cells, parameters bound from text, properties of
// report templates. Leading and trailing blanks never matter; an empty text is no value.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace kw {

// Booleans, case-insensitive: "1", "true", "t", "yes", "y", "да" are true; "0", "false", "f",
// "no", "n", "нет" are false; anything else is no Boolean.
std::optional<bool> textToBool(const QString &text);

// Numbers with "," or "." as the decimal separator and blanks or no-break spaces between the
// thousands ("1 234,5", "-0.25", "1e3").
std::optional<double> textToDouble(const QString &text);

// Dates "dd.mm.yyyy" (also "d.m.yy": years 00-49 are 2000-2049), "yyyy-mm-dd", "d/m/yyyy",
// "d-m-yyyy", "yyyy.mm.dd".
std::optional<QDate> textToDate(const QString &text);

// Times "h:mm", "h:mm:ss", "h:mm:ss.zzz".
std::optional<QTime> textToTime(const QString &text);

// A date, optionally followed by a time after a blank or "T" ("01.02.2024 10:30",
// "2024-02-01T10:30:00"); a date alone is its midnight.
std::optional<QDateTime> textToDateTime(const QString &text);

} // namespace kw
