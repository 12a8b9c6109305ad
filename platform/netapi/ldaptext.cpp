/*
 * Turns Qt strings into the byte strings that LDAP calls take: UTF-8 with the special characters
 * of a filter or a DN escaped, and a password as the quoted UTF-16LE value that the unicodePwd
 * attribute takes.
 */
#include "ldaptext.h"

#include <QByteArray>

std::string ldapFilterValue(const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    std::string out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789abcdef";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // The escape is a backslash and two lower-case hex digits, e.g. '*' becomes \2a and '('
        // becomes \28. Bytes of multibyte UTF-8 pass unchanged.
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
            out += '\\';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ldapDnValue(const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    std::string out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
                             c == '=' || (i == 0 && (c == '#' || c == ' ')) || (i == utf8.size() - 1 && c == ' ');
        if (c == 0) {
            out += "\\00";
            continue;
        }
        if (special)
            out += '\\';
        out += c;
    }
    return out;
}

std::string unicodePwdValue(const QString &password) {
    const QString quoted = QLatin1Char('"') + password + QLatin1Char('"');
    std::string out;
    out.reserve(quoted.size() * 2);
    for (const QChar c : quoted) {
        // Each UTF-16 unit goes low byte first, then high byte; surrogate pairs pass as their two
        // units.
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}
