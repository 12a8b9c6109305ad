/*
 * Reads and edits INI text in place: the bytes stay as written, parse() records where each section
 * header and each key=value line lies, and every edit replaces a byte range and parses again, so
 * comments, order and untouched lines survive. Keys use percent escapes, values use backslash
 * escapes, quotes, comma-separated lists and "@" forms for typed values. Lookups take the last
 * line of a group and key. Every position held in m_entries and m_headers is out of date after any
 * change to m_bytes until parse() runs again.
 */
#include "initext.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Blanks here include line breaks, so skipping them also skips empty lines.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The only bytes readLine inspects; runs of any other bytes are passed over unchecked.
bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }
bool isHexDigit(uint c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One logical line from dataPos on, as QSettings cuts it: blanks before it skipped, comment
// lines skipped, a comment after the text ends it, quotes and a backslash before a line break
// carry it over the break. equalsPos: the first "=" outside quotes, or -1.
bool readLine(const QByteArray &data, qsizetype &dataPos, qsizetype &lineStart, qsizetype &lineLen,
              qsizetype &equalsPos) {
    const qsizetype dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLen && isSpace(data.at(lineStart)))
        ++lineStart;
    qsizetype i = lineStart;
    while (i < dataLen) {
        char ch = data.at(i);
        // Runs of ordinary bytes are skipped at once; reaching the end of the data ends the line
        // with everything read so far.
        while (!isSpecial(ch)) {
            if (++i == dataLen)
                goto out;
            ch = data.at(i);
        }
        ++i;
        // Only the first "=" outside quotes splits key from value, so "a=b=c" has key "a" and
        // value "b=c".
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto out;
            }
        } else if (ch == '\\') {
            // The byte after a backslash is taken unexamined, so an escaped quote does not toggle
            // quoting and an escaped ";" starts no comment; a backslash before "\r\n" or "\n\r"
            // swallows the pair and joins the next physical line.
            if (i < dataLen) {
                const char c = data.at(i++);
                if (i < dataLen) {
                    const char c2 = data.at(i);
                    if ((c == '\n' && c2 == '\r') || (c == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {   // ';'
            // A ";" that opens the line makes the whole physical line a comment: it and the blanks
            // after it are skipped and scanning restarts on the next line. Later in the line,
            // outside quotes, it ends the line, and the next call meets it first and skips the
            // rest, so "a=1 ; note" yields "a=1 ".
            if (i == lineStart + 1) {
                while (i < dataLen && (ch = data.at(i)) != '\n' && ch != '\r')
                    ++i;
                while (i < dataLen && isSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto out;
            }
        }
    }
out:
    dataPos = i;
    lineLen = i - lineStart;
    // After blank skipping and comment handling a line is empty only when the data has run out,
    // which is what ends parse()'s loop.
    return lineLen > 0;
}

// Moves back to the first byte of the physical line holding p, so a cut starting here also takes
// the line's indentation.
qsizetype physicalStart(const QByteArray &data, qsizetype p) {
    while (p > 0 && data.at(p - 1) != '\n' && data.at(p - 1) != '\r')
        --p;
    return p;
}

// Moves past the end of the physical line holding p and its break, "\r\n" counted as one; a range
// from physicalStart to here is the whole line, and cutting it leaves no empty line behind.
qsizetype physicalEnd(const QByteArray &data, qsizetype p) {
    while (p < data.size() && data.at(p) != '\n' && data.at(p) != '\r')
        ++p;
    if (p < data.size()) {
        const char c = data.at(p++);
        if (p < data.size() && c == '\r' && data.at(p) == '\n')
            ++p;
    }
    return p;
}

// Characters below limit are never chopped: the reader moves limit past each escape, so a tab or
// space written as "\t" or "\x20" at the end survives while typed trailing blanks do not.
void chopTrailingSpaces(QString &s, qsizetype limit) {
    qsizetype to = s.size();
    while (to > limit && (s.at(to - 1) == u' ' || s.at(to - 1) == u'\t'))
        --to;
    s.truncate(to);
}

// The text of a value as a string, or as a list when it has commas outside quotes.
bool unescapeStringList(const QByteArray &str, QString &stringResult, QStringList &listResult) {
    // Each pair maps the letter after a backslash to the character it stands for.
    static const char escapeCodes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool isList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    char16_t escapeVal = 0;
    qsizetype i = 0;
    qsizetype chopLimit = 0;
    const qsizetype n = str.size();
    char ch;

skipSpaces:
    // Blanks after a comma or after a closing quote are dropped.
    while (i < n && ((ch = str.at(i)) == ' ' || ch == '\t'))
        ++i;
normal:
    // Everything already in stringResult is shielded from the trailing-blank chop; only plain text
    // added from here on can lose blanks.
    chopLimit = stringResult.size();
    while (i < n) {
        switch (str.at(i)) {
        case '\\':
            ++i;
            if (i >= n)
                goto end;
            ch = str.at(i++);
            for (const auto &code : escapeCodes) {
                if (ch == code[0]) {
                    stringResult += QLatin1Char(code[1]);
                    goto normal;
                }
            }
            // "\x" reads every hex digit that follows, so "\x41" gives "A"; with no hex digit
            // after it the escape adds nothing.
            if (ch == 'x') {
                escapeVal = 0;
                if (i >= n)
                    goto end;
                if (isHexDigit(static_cast<uchar>(str.at(i))))
                    goto hexEscape;
            } else if (ch >= '0' && ch <= '7') {
                // Octal escapes take the first digit here and any further digits in octEscape:
                // "\101" gives "A", "\0" a NUL.
                escapeVal = static_cast<char16_t>(ch - '0');
                goto octEscape;
            } else if (ch == '\n' || ch == '\r') {
                if (i < n) {
                    const char ch2 = str.at(i);
                    if ((ch2 == '\n' || ch2 == '\r') && ch2 != ch)
                        ++i;
                }
            }
            // any other character after a backslash is left out
            chopLimit = stringResult.size();
            break;
        case '"':
            ++i;
            // A value with any quote keeps its trailing blanks, and while quotes are open a comma
            // is text, not a separator.
            currentValueIsQuoted = true;
            inQuotedString = !inQuotedString;
            if (!inQuotedString)
                goto skipSpaces;
            break;
        case ',':
            // The first comma outside quotes turns the result into a list, and the text before
            // each comma moves into listResult: "a, b" gives ["a", "b"], "a," gives ["a", ""].
            if (!inQuotedString) {
                if (!currentValueIsQuoted)
                    chopTrailingSpaces(stringResult, chopLimit);
                if (!isList) {
                    isList = true;
                    listResult.clear();
                }
                listResult.append(stringResult);
                stringResult.clear();
                currentValueIsQuoted = false;
                ++i;
                goto skipSpaces;
            }
            [[fallthrough]];
        default: {
            qsizetype j = i + 1;
            while (j < n) {
                ch = str.at(j);
                if (ch == '\\' || ch == '"' || ch == ',')
                    break;
                ++j;
            }
            // The run stops only at ASCII bytes, so a multibyte UTF-8 character is never split
            // when the run is converted.
            stringResult += QString::fromUtf8(str.constData() + i, j - i);
            i = j;
        }
        }
    }
    // Trailing blanks of an unquoted last value go; its leading blanks went at skipSpaces.
    if (!currentValueIsQuoted)
        chopTrailingSpaces(stringResult, chopLimit);
    goto end;

// Hex digits accumulate into one 16-bit character until a non-digit or the end; the non-digit is
// then read as normal text.
hexEscape:
    if (i >= n) {
        stringResult += QChar(escapeVal);
        goto end;
    }
    ch = str.at(i);
    if (isHexDigit(static_cast<uchar>(ch))) {
        const int digit = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
        escapeVal = static_cast<char16_t>((escapeVal << 4) + digit);
        ++i;
        goto hexEscape;
    }
    stringResult += QChar(escapeVal);
    goto normal;

octEscape:
    if (i >= n) {
        stringResult += QChar(escapeVal);
        goto end;
    }
    ch = str.at(i);
    if (ch >= '0' && ch <= '7') {
        escapeVal = static_cast<char16_t>((escapeVal << 3) + (ch - '0'));
        ++i;
        goto octEscape;
    }
    stringResult += QChar(escapeVal);
    goto normal;

// In list mode the text after the last comma is the last item; the return value tells decodeValue
// which output holds the result.
end:
    if (isList)
        listResult.append(stringResult);
    return isList;
}

QVariant fromDataStream(const QString &text) {
    // Each character is one byte of a QDataStream in the Qt 4.0 format, the bytes variantToString
    // packs into "@Variant(...)"; toLatin1 undoes its QLatin1String step.
    QByteArray bytes = text.toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    QVariant result;
    stream >> result;
    return result;
}

QVariant stringToVariant(const QString &s) {
    // Only a text starting with "@" that matches a typed form is decoded: "@ByteArray(ab)" gives
    // bytes "ab" (11 is the prefix's length), "@@x" gives the string "@x", and any other text
    // stays a string as written.
    if (s.startsWith(u'@')) {
        if (s.endsWith(u')')) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(s.sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(s.sliced(8).chopped(1));
            if (s.startsWith(QLatin1String("@Variant(")))
                return fromDataStream(s.sliced(9).chopped(1));
            if (s == QLatin1String("@Invalid()"))
                return QVariant();
        }
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.sliced(1));
    }
    return QVariant(s);
}

// Items beginning with "@@" lose one "@"; the first item in any other "@" form makes the whole
// list a QVariantList, rebuilt from list rather than out because earlier items in out have already
// lost their "@".
QVariant stringListToVariant(const QStringList &list) {
    QStringList out = list;
    for (QString &s : out) {
        if (!s.startsWith(u'@'))
            continue;
        if (s.size() < 2 || s.at(1) != u'@') {
            QVariantList variants;
            for (const QString &t : list)
                variants.append(stringToVariant(t));
            return variants;
        }
        s.remove(0, 1);
    }
    return out;
}

// The inverse of stringToVariant: a string starting with "@" gets a second one and a string with a
// NUL is wrapped, so neither reads back as a typed form; Booleans and numbers go out as plain text
// and read back as strings.
QString variantToString(const QVariant &v) {
    if (!v.isValid())
        return QStringLiteral("@Invalid()");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QLatin1String("@ByteArray(") + QLatin1String(v.toByteArray()) + QLatin1Char(')');
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.contains(QChar(0)))
            return QLatin1String("@String(") + s + QLatin1Char(')');
        if (s.startsWith(u'@'))
            return QLatin1Char('@') + s;
        return s;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toString();
    default: {
        // Other types are serialised in the Qt 4.0 stream format, one character per byte;
        // escapeString then writes the bytes from 0x7F up as "\x" escapes instead of UTF-8.
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String("@Variant(") + QLatin1String(bytes) + QLatin1Char(')');
    }
    }
}

// Appends to result, which may already hold earlier list items; startPos marks where this item
// begins.
void escapeString(const QString &str, QByteArray &result) {
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // "@ByteArray(" and "@Variant(" texts carry raw bytes, one per character, so their characters
    // from 0x7F up become "\x" escapes; every other text goes out as UTF-8.
    const bool useCodec = !(str.startsWith(QLatin1String("@ByteArray(")) || str.startsWith(QLatin1String("@Variant(")));
    const qsizetype startPos = result.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qch : str) {
        const uint ch = qch.unicode();
        // "=" and ";" would be read as the key separator or a comment, "," as a list separator;
        // any of them puts the whole item in quotes.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // After a "\x" or "\0" escape a following hex digit would be read into the escape, so it
        // is escaped too: character 0x01 then "5" becomes "\x1\x35"; the flag stays set through a
        // run of such digits.
        if (escapeNextIfDigit && isHexDigit(ch)) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += static_cast<char>(ch);
            break;
        default:
            // Control characters, and for raw-byte texts the bytes from 0x7F up, become lower-case
            // hex escapes without leading zeros.
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (useCodec) {
                result += toUtf8(QStringView(&qch, 1));
            } else {
                result += static_cast<char>(ch);
            }
        }
    }
    // A blank at either end of this item would be trimmed by the reader, so it also forces quotes.
    if (needsQuotes ||
        (startPos < result.size() && (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

QByteArray headerOf(const QString &group) {
    // The unnamed group is written "[General]"; a group actually named "general" in any case gets
    // "%" in front so parse() does not take it for the unnamed one.
    if (group.isEmpty())
        return QByteArrayLiteral("[General]");
    const QByteArray name = TIniText::encodeKey(group);
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return "[%" + name + ']';
    return '[' + name + ']';
}

} // namespace

TIniText::TIniText(const QByteArray &bytes) : m_bytes(bytes) { parse(); }

namespace {

// A character of a key that needs no escape to be read back as it is: a printable character
// beyond ASCII that is not a blank, or a plain space between two other characters.
bool readableAsIs(const QString &key, qsizetype i) {
    const QChar c = key.at(i);
    // A space at either end of the key or beside another space is escaped; parse() trims blanks
    // around keys.
    if (c == u' ')
        return i > 0 && i < key.size() - 1 && key.at(i - 1) != u' ' && key.at(i + 1) != u' ';
    return c.unicode() >= 0x80 && !c.isSurrogate() && c.isPrint() && !c.isSpace();
}

} // namespace

// "/" becomes a backslash, ASCII letters, digits, "_", "-" and "." stay, readable characters stay
// as UTF-8, other characters up to 0xFF become "%XX" and the rest "%UXXXX": "a=b" gives "a%3Db", a
// trailing blank gives "%20".
QByteArray TIniText::encodeKey(const QString &key) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(key.size() * 3 / 2);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        uint ch = c.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            result += static_cast<char>(ch);
        } else if (readableAsIs(key, i)) {
            // Letters of any script and blanks between words are written as they are, so that a
            // person reads and edits the file; QSettings reads them so.
            result += QString(c).toUtf8();
        } else if (ch <= 0xFF) {
            result += '%';
            result += hex[ch / 16];
            result += hex[ch % 16];
        } else {
            result += "%U";
            char code[4];
            // Four hex digits are filled from the last, so U+2028 becomes "%U2028"; characters
            // beyond U+FFFF arrive as two surrogates and get one escape each.
            for (int k = 3; k >= 0; --k) {
                code[k] = hex[ch % 16];
                ch >>= 4;
            }
            result.append(code, 4);
        }
    }
    return result;
}

// The reverse of encodeKey over the UTF-8 text: a backslash gives "/", "%XX" and "%UXXXX" give one
// character each, and a "%" with too few or non-hex digits after it stays as it is, so "100%"
// reads back unchanged.
QString TIniText::decodeKey(const QByteArray &text) {
    const QString decoded = QString::fromUtf8(text);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(i + 1) == u'U') {
            ++first;
            digits = 4;
        }
        if (first + digits > size) {
            result += u'%';
            ++i;
            continue;
        }
        bool ok = false;
        const ushort code = QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

QByteArray TIniText::encodeValue(const QVariant &value) {
    QByteArray result;
    const int type = value.typeId();
    // Lists are written as their items joined by ", ", and an empty list as "@Invalid()"; a
    // QVariantList of exactly one item is written as that item alone.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty())
            return QByteArrayLiteral("@Invalid()");
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                result += ", ";
            escapeString(variantToString(items.at(i)), result);
        }
        return result;
    }
    escapeString(variantToString(type == QMetaType::QVariantList ? value.toList().first() : value), result);
    return result;
}

QVariant TIniText::decodeValue(const QByteArray &text) {
    QString string;
    QStringList list;
    // The result is a string list, a QVariantList when an item carries an "@" form, or a single
    // value; numbers and Booleans come back as strings.
    if (unescapeStringList(text, string, list))
        return stringListToVariant(list);
    return stringToVariant(string);
}

void TIniText::parse() {
    m_entries.clear();
    m_headers.clear();
    // A UTF-8 byte-order mark is skipped but kept in m_bytes, so every recorded position is an
    // offset into the text as read, mark included.
    qsizetype pos = m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString group;
    qsizetype lineStart = 0, lineLen = 0, equalsPos = -1;
    while (readLine(m_bytes, pos, lineStart, lineLen, equalsPos)) {
        const qsizetype contentEnd = lineStart + lineLen;
        // A header's name runs from "[" to the first "]" in the line, or to the line's end without
        // one; text after "]" is ignored.
        if (m_bytes.at(lineStart) == '[') {
            const qsizetype close = m_bytes.indexOf(']', lineStart);
            const qsizetype nameEnd = close == -1 || close >= contentEnd ? contentEnd : close;
            const QByteArray name = m_bytes.mid(lineStart + 1, nameEnd - lineStart - 1).trimmed();
            // "[General]" in any case is the unnamed group, the same group as the lines before the
            // first header; "[%general]" is a group literally named so, in the case written.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                group.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                group = QString::fromLatin1(name.mid(1));
            else
                group = decodeKey(name);
            // Headers and entries record whole physical lines, break included, so cutting from
            // lineStart to lineEnd removes the line outright.
            m_headers.push_back({group, physicalStart(m_bytes, lineStart), physicalEnd(m_bytes, contentEnd)});
            continue;
        }
        // Lines that are neither headers nor key=value pairs are passed over and stay in the text
        // untouched.
        if (equalsPos == -1)
            continue;
        qsizetype keyEnd = equalsPos;
        // The key loses blanks before "=" (readLine already dropped those in front of it); the
        // value loses blanks, line breaks included, on both sides.
        while (keyEnd > lineStart && (m_bytes.at(keyEnd - 1) == ' ' || m_bytes.at(keyEnd - 1) == '\t'))
            --keyEnd;
        qsizetype valueStart = equalsPos + 1, valueEnd = contentEnd;
        while (valueStart < valueEnd && isSpace(m_bytes.at(valueStart)))
            ++valueStart;
        while (valueEnd > valueStart && isSpace(m_bytes.at(valueEnd - 1)))
            --valueEnd;
        // The fields in order: group, key, line start, key start, value start, value end, line
        // end.
        m_entries.push_back({group, decodeKey(m_bytes.mid(lineStart, keyEnd - lineStart)), physicalStart(m_bytes, lineStart),
                             lineStart, valueStart, valueEnd, physicalEnd(m_bytes, contentEnd)});
    }
}

// Rewrites names stored with "%" escapes into encodeKey's form when that differs, turning "a%20b"
// into "a b" or "caf%E9" into "café"; names without "%" and all values are left alone.
bool TIniText::makeKeysReadable() {
    struct Change {
        qsizetype start, end;
        QByteArray text;
    };
    std::vector<Change> changes;
    // A name written in escapes that now has a readable form.
    auto consider = [&](qsizetype start, qsizetype end) {
        const QByteArray written = m_bytes.mid(start, end - start);
        if (!written.contains('%'))
            return;
        const QString name = decodeKey(written);
        const QByteArray readable = encodeKey(name);
        // A name equal to "general" is skipped: written plainly it would turn into the unnamed
        // group.
        if (readable != written && name.compare(QLatin1String("general"), Qt::CaseInsensitive) != 0)
            changes.push_back({start, end, readable});
    };
    for (const Header &h : m_headers) {
        const qsizetype open = m_bytes.indexOf('[', h.lineStart);
        const qsizetype close = open < 0 ? -1 : m_bytes.indexOf(']', open);
        // Only the bracketed name of a header is considered; the unnamed group's header and
        // "[%general]" headers are not touched.
        if (open < 0 || close < 0 || close >= h.lineEnd || h.group.isEmpty())
            continue;
        if (m_bytes.mid(open + 1, close - open - 1).trimmed().compare("%general", Qt::CaseInsensitive) == 0)
            continue;
        consider(open + 1, close);
    }
    for (const Entry &e : m_entries) {
        // The key runs to the first "=" after its start, less trailing blanks, the same span
        // parse() decoded.
        qsizetype end = m_bytes.indexOf('=', e.keyStart);
        if (end < 0 || end > e.valueStart)
            continue;
        while (end > e.keyStart && (m_bytes.at(end - 1) == ' ' || m_bytes.at(end - 1) == '\t'))
            --end;
        consider(e.keyStart, end);
    }
    if (changes.empty())
        return false;
    // Replacements run from the end of the text backwards so each leaves the positions of those
    // still to come valid; parse() then rebuilds every position.
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.start > b.start; });
    for (const Change &c : changes)
        m_bytes.replace(c.start, c.end - c.start, c.text);
    parse();
    return true;
}

const TIniText::Entry *TIniText::find(const QString &group, const QString &key) const {
    // Searches from the back: with duplicate lines for one key, the last line is the one read and
    // changed.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->key == key && it->group == group)
            return &*it;
    return nullptr;
}

bool TIniText::contains(const QString &group, const QString &key) const { return find(group, key) != nullptr; }

QVariant TIniText::value(const QString &group, const QString &key) const {
    const Entry *e = find(group, key);
    return e ? decodeValue(m_bytes.mid(e->valueStart, e->valueEnd - e->valueStart)) : QVariant();
}

QString TIniText::rawValue(const QString &group, const QString &key) const {
    const Entry *e = find(group, key);
    // The value as written between "=" and the line's end, trimmed but not unescaped, so quotes
    // and backslashes remain.
    return e ? QString::fromUtf8(m_bytes.mid(e->valueStart, e->valueEnd - e->valueStart)) : QString();
}

QStringList TIniText::groups() const {
    // Groups in the order of their first key=value line; a header without entries does not count,
    // and the unnamed group is listed as an empty name when it has entries.
    QStringList out;
    for (const Entry &e : m_entries)
        if (!out.contains(e.group))
            out << e.group;
    return out;
}

QStringList TIniText::keys(const QString &group) const {
    // Each key once, in the order of its first line, even when the text repeats it.
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.group == group && !out.contains(e.key))
            out << e.key;
    return out;
}

// New lines follow the text's style: "\r\n" if it appears anywhere, otherwise "\n".
QByteArray TIniText::newline() const { return m_bytes.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"); }

// Offsets are bytes into m_bytes; each caller parses again afterwards, since every recorded
// position after start may shift.
void TIniText::replace(qsizetype start, qsizetype end, const QByteArray &with) { m_bytes.replace(start, end - start, with); }

bool TIniText::setValue(const QString &group, const QString &key, const QVariant &value) {
    // Returns true only when the text changed; a written line carries encodeKey's form of the key
    // and encodeValue's of the value.
    const QByteArray encoded = encodeValue(value);
    const QByteArray line = encodeKey(key) + '=' + encoded;
    const QByteArray nl = newline();
    if (const Entry *e = find(group, key)) {
        const QByteArray written = m_bytes.mid(e->valueStart, e->valueEnd - e->valueStart);
        // Comparing encodings of the decoded current value with the new one treats spellings of
        // one value alike, so a quoted "x" and a plain x, or "a,b" and "a, b", leave the line as
        // it is.
        const QVariant current = decodeValue(written);
        // The same value, in the form the user wrote or in ours: the line stays as it is.
        const bool listAsText = current.typeId() == QMetaType::QStringList && value.typeId() == QMetaType::QString &&
                                value.toString() == QString::fromUtf8(written);
        if (listAsText || encodeValue(current) == encoded)
            return false;
        // Only key start to value end is replaced, so indentation, a trailing "; comment" and the
        // line break stay.
        replace(e->keyStart, e->valueEnd, line);
        parse();
        return true;
    }
    // The last block of the group's section; the new line goes after its last value.
    const Header *header = nullptr;
    qsizetype blockEnd = m_bytes.size();
    // When the group's header appears more than once, the last one wins; blockEnd is where the
    // next header's line begins.
    for (std::size_t h = 0; h < m_headers.size(); ++h) {
        if (m_headers[h].group == group) {
            header = &m_headers[h];
            blockEnd = h + 1 < m_headers.size() ? m_headers[h + 1].lineStart : m_bytes.size();
        }
    }
    if (header) {
        qsizetype at = header->lineEnd;
        for (const Entry &e : m_entries)
            if (e.lineStart >= header->lineEnd && e.lineStart < blockEnd)
                at = std::max(at, e.lineEnd);
        QByteArray insert = line + nl;
        // At the very end of a text without a final break a break is added first: "[a]\nx=1"
        // becomes "[a]\nx=1\nk=v\n".
        if (at == m_bytes.size() && at > 0 && m_bytes.at(at - 1) != '\n' && m_bytes.at(at - 1) != '\r')
            insert.prepend(nl);
        replace(at, at, insert);
    } else {
        // With no header for the group a new section goes at the end after a blank line; this
        // includes the unnamed group when no "[General]" header exists, even if it has lines
        // before the first header.
        QByteArray append;
        if (!m_bytes.isEmpty()) {
            if (!m_bytes.endsWith('\n') && !m_bytes.endsWith('\r'))
                append += nl;
            append += nl;
        }
        append += headerOf(group) + nl + line + nl;
        m_bytes += append;
    }
    parse();
    return true;
}

bool TIniText::remove(const QString &group, const QString &key) {
    bool changed = false;
    // Every line of the key in the group goes, duplicates included, each as a whole physical line;
    // walking from the last entry back keeps the positions of those not yet cut valid. A section
    // left empty keeps its header.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->group == group && it->key == key) {
            replace(it->lineStart, it->lineEnd, QByteArray());
            changed = true;
        }
    }
    if (changed)
        parse();
    return changed;
}

bool TIniText::removeGroup(const QString &group) {
    // Ranges to cut, from the end of the text backwards so that earlier positions stay valid.
    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    const qsizetype firstHeader = m_headers.empty() ? m_bytes.size() : m_headers.front().lineStart;
    // For the unnamed group its lines before the first header are cut one by one; a "[General]"
    // section later in the text is handled by the loop like any other.
    if (group.isEmpty())
        for (const Entry &e : m_entries)
            if (e.group.isEmpty() && e.lineStart < firstHeader)
                cuts.push_back({e.lineStart, e.lineEnd});
    for (std::size_t h = 0; h < m_headers.size(); ++h) {
        const Header &header = m_headers[h];
        if (header.group != group)
            continue;
        const qsizetype next = h + 1 < m_headers.size() ? m_headers[h + 1].lineStart : m_bytes.size();
        // Each header of the group is cut with everything up to its last entry, comments between
        // entries included; comments after the last entry stay.
        qsizetype end = header.lineEnd;
        for (const Entry &e : m_entries)
            if (e.lineStart >= header.lineEnd && e.lineStart < next)
                end = std::max(end, e.lineEnd);
        // Blank lines after the section go with it.
        for (;;) {
            const qsizetype lineEnd = physicalEnd(m_bytes, end);
            // Stops at the end of the data, where physicalEnd cannot move, and never runs into the
            // next header's line.
            if (lineEnd == end || lineEnd > next)
                break;
            bool blank = true;
            for (qsizetype p = end; p < lineEnd; ++p)
                blank = blank && isSpace(m_bytes.at(p));
            if (!blank)
                break;
            end = lineEnd;
        }
        cuts.push_back({header.lineStart, end});
    }
    if (cuts.empty())
        return false;
    // Cuts are sorted and applied from the last backwards, so earlier ranges keep their positions.
    std::sort(cuts.begin(), cuts.end());
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        replace(it->first, it->second, QByteArray());
    parse();
    return true;
}
