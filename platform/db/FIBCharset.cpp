/*
 * Converts text between QString and the connection's character set. Windows-1251 is done by lookup
 * tables built once on first use, UTF-8 through Qt. toUnicode maps each byte to one UTF-16 unit.
 * Two reverse tables, one for U+0000..U+04FF and one for U+2000..U+212F, hold the byte for each
 * code point, with 0 meaning none. Windows-1251 conversion keeps the length, one unit per byte.
 */
#include "FIBCharset.h"

#include <array>

namespace fib {

namespace {

// Unicode of the bytes 0x80..0xBF of Windows-1251 (0x98 has no character and maps to U+0098).
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    // Reverse map for U+0000..U+04FF and the punctuation block U+2000..U+212F.
    std::array<unsigned char, 0x500> fromBasic{};
    std::array<unsigned char, 0x130> fromPunct{};

    Tables() {
        for (int i = 0; i < 0x80; ++i)
            toUnicode[size_t(i)] = char16_t(i);
        for (int i = 0; i < 64; ++i)
            toUnicode[size_t(0x80 + i)] = kHigh[i];
        // Bytes 0xC0..0xFF map in order: 0xC0 + i gives U+0410 + i.
        for (int i = 0; i < 64; ++i)
            toUnicode[size_t(0xC0 + i)] = char16_t(0x0410 + i);
        // The reverse tables are filled from toUnicode, so each high byte round-trips, 0x98
        // included through U+0098. 0 can mark "no code" because no high byte is 0.
        for (int b = 0x80; b < 256; ++b) {
            const char16_t u = toUnicode[size_t(b)];
            if (u < 0x500)
                fromBasic[u] = static_cast<unsigned char>(b);
            else if (u >= 0x2000 && u < 0x2130)
                fromPunct[u - 0x2000] = static_cast<unsigned char>(b);
        }
        // ASCII maps to itself; toByte answers below 0x80 directly, so U+0000 still gives byte 0
        // despite the 0 mark.
        for (int i = 0; i < 0x80; ++i)
            fromBasic[size_t(i)] = static_cast<unsigned char>(i);
    }
};

// Built once, on first call; C++ initialises a function-local static once even when threads race
// to it.
const Tables &tables() {
    static const Tables t;
    return t;
}

// Returns the byte for a UTF-16 unit, or -1 when Windows-1251 has none. For example, U+2116 is
// looked up at fromPunct[0x116], while anything from U+2130 up, including a surrogate half, gives
// -1.
inline int toByte(char16_t u) {
    const Tables &t = tables();
    if (u < 0x80)
        return u;
    if (u < 0x500) {
        const unsigned char b = t.fromBasic[u];
        return b ? b : -1;
    }
    if (u >= 0x2000 && u < 0x2130) {
        const unsigned char b = t.fromPunct[u - 0x2000];
        return b ? b : -1;
    }
    return -1;
}

} // namespace

TCharset charsetFromName(const QString &lcCtype) {
    // Trimmed and upper-cased first: " utf-8" gives Utf8, and any unknown or empty name falls back
    // to Win1251.
    const QString n = lcCtype.trimmed().toUpper();
    if (n == QLatin1String("UTF8") || n == QLatin1String("UTF-8") || n == QLatin1String("UNICODE_FSS"))
        return TCharset::Utf8;
    if (n == QLatin1String("NONE"))
        return TCharset::None;
    return TCharset::Win1251;
}

QString win1251ToString(const char *data, qsizetype size) {
    const Tables &t = tables();
    QString s(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    const unsigned char *in = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = t.toUnicode[in[i]];
    return s;
}

QByteArray stringToWin1251(const QString &text) {
    QByteArray b(text.size(), Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char *out = b.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is mapped alone, so a character outside the BMP becomes two '?'.
        const int c = toByte(in[i]);
        out[i] = c < 0 ? '?' : char(c);
    }
    return b;
}

bool fitsWin1251(const QString &text) {
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (toByte(in[i]) < 0)
            return false;
    return true;
}

QString decodeText(TCharset cs, const char *data, qsizetype size) {
    switch (cs) {
    case TCharset::Utf8:
        return QString::fromUtf8(data, size);
    case TCharset::Win1251:
    case TCharset::None:
        break;
    }
    return win1251ToString(data, size);
}

QByteArray encodeText(TCharset cs, const QString &text) {
    switch (cs) {
    case TCharset::Utf8:
        return text.toUtf8();
    case TCharset::Win1251:
    case TCharset::None:
        break;
    }
    return stringToWin1251(text);
}

} // namespace fib
