#pragma once
// Conversion between QString and the connection's character set (WIN1251 by table; UTF8, NONE).
#include <QByteArray>
#include <QString>

namespace fib {

enum class TCharset { Win1251, Utf8, None };

TCharset charsetFromName(const QString &lcCtype);  // "WIN1251", "UTF8", "NONE" (others: WIN1251)

QString win1251ToString(const char *data, qsizetype size);
QByteArray stringToWin1251(const QString &text);  // characters outside the code page become '?'
// True when every character of the text has a WIN1251 code.
bool fitsWin1251(const QString &text);

QString decodeText(TCharset cs, const char *data, qsizetype size);
QByteArray encodeText(TCharset cs, const QString &text);

} // namespace fib
