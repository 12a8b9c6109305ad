/*
 * Turns barcode text into a string of modules, '1' for a bar and '0' for a space, and draws that
 * string as report primitives. frxCode128Modules switches between code sets B and C around runs of
 * digits, then appends the checksum and stop code. frxEAN13Modules checks or completes the check
 * digit and places guard patterns around two halves of six digits. TfrxBarcodeView sets
 * printedText in getData, and draw encodes it and emits a background box, one box per bar and an
 * optional caption.
 */
#include "frxbarcode.h"

#include "frxdata.h"
#include "frxengine.h"

namespace {

const char *const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kStartB = 104, kStartC = 105, kCodeB = 100, kCodeC = 99, kStop = 106;

// Each digit is a run length, alternating bar then space and starting with a bar, so "212" gives
// "11011".
QString widthsToModules(const char *widths) {
    QString out;
    bool bar = true;
    for (const char *p = widths; *p; ++p) {
        out += QString(*p - '0', bar ? u'1' : u'0');
        bar = !bar;
    }
    return out;
}

// Counts only ASCII digits, because QChar::isDigit also accepts digits from other scripts.
int digitRun(const QString &s, int from) {
    int n = 0;
    while (from + n < s.size() && s[from + n].isDigit() && s[from + n].unicode() < 128)
        ++n;
    return n;
}

const char *const kL[] = {"0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"};
const char *const kG[] = {"0100111", "0110011", "0011011", "0100001", "0011101", "0111001", "0000101", "0010001", "0001001", "0010111"};
const char *const kR[] = {"1110010", "1100110", "1101100", "1000010", "1011100", "1001110", "1010000", "1000100", "1001000", "1110100"};
const char *const kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

}   // namespace

QString frxCode128Modules(const QString &text) {
    if (text.isEmpty())
        throw EfrxError(QStringLiteral("Штрих-код Code 128: пустой текст"));
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            throw EfrxError(QStringLiteral("Штрих-код Code 128: символ \"%1\" не кодируется").arg(c));
    QList<int> codes;
    int i = 0;
    bool setC = false;
    const int run0 = digitRun(text, 0);
    // The code starts in C when the text opens with at least four digits, or consists only of
    // digits and has an even length. So "1234" starts in C, while "123" starts in B and stays
    // there.
    if (run0 >= 4 || (run0 == text.size() && run0 % 2 == 0 && run0 >= 2)) {
        codes.append(kStartC);
        setC = true;
    } else {
        codes.append(kStartB);
    }
    while (i < text.size()) {
        const int run = digitRun(text, i);
        // In C each code takes two digits. When fewer than two digits remain, a switch to B is
        // emitted and the same position is read again in B.
        if (setC) {
            if (run >= 2) {
                codes.append(text.mid(i, 2).toInt());
                i += 2;
                continue;
            }
            codes.append(kCodeB);
            setC = false;
            continue;
        }
        // Switch to C for a run of at least four digits (six inside the text), even length.
        if ((run >= 4 && i + run == text.size()) || run >= 6) {
            codes.append(kCodeC);
            setC = true;
            if (run % 2) {
                // Odd run: the first digit stays in B.
                codes.insert(codes.size() - 1, text[i].unicode() - 32);
                ++i;
            }
            continue;
        }
        codes.append(text[i].unicode() - 32);
        ++i;
    }
    // The start code counts once, and each later code is multiplied by its position. For "1234":
    // 105 + 12*1 + 34*2 = 185, and 185 mod 103 = 82.
    int sum = codes[0];
    for (int k = 1; k < codes.size(); ++k)
        sum += codes[k] * k;
    codes.append(sum % 103);
    codes.append(kStop);
    QString modules;
    for (int c : codes)
        modules += widthsToModules(kCode128[c]);
    return modules;
}

QString frxEAN13Modules(const QString &text, QString *humanText) {
    QString digits = text.trimmed();
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            throw EfrxError(QStringLiteral("Штрих-код EAN-13: \"%1\" содержит не только цифры").arg(text));
    if (digits.size() != 12 && digits.size() != 13)
        throw EfrxError(QStringLiteral("Штрих-код EAN-13: нужно 12 или 13 цифр, в \"%1\" их %2").arg(text).arg(digits.size()));
    // The weights alternate 1 and 3 from the first digit. For 123456789012 the sum is 92 and the
    // check digit is (10 - 2) % 10 = 8, giving 1234567890128. A supplied 13th digit must equal
    // this value.
    int sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += (digits[k].unicode() - '0') * (k % 2 ? 3 : 1);
    const int check = (10 - sum % 10) % 10;
    if (digits.size() == 13 && digits[12].unicode() - '0' != check)
        throw EfrxError(QStringLiteral("Штрих-код EAN-13: неверная контрольная цифра в \"%1\"").arg(text));
    if (digits.size() == 12)
        digits += QChar(u'0' + check);
    if (humanText)
        *humanText = digits;
    // The first digit gets no modules of its own; it chooses which of the left six digits use kL
    // and which use kG. The total is 3 + 42 + 5 + 42 + 3 = 95 modules.
    const char *parity = kParity[digits[0].unicode() - '0'];
    QString m = QStringLiteral("101");
    for (int k = 1; k <= 6; ++k) {
        const int d = digits[k].unicode() - '0';
        m += QString::fromLatin1(parity[k - 1] == 'L' ? kL[d] : kG[d]);
    }
    m += QStringLiteral("01010");
    for (int k = 7; k <= 12; ++k)
        m += QString::fromLatin1(kR[digits[k].unicode() - '0']);
    m += QStringLiteral("101");
    return m;
}

TfrxBarcodeView::TfrxBarcodeView(QObject *parent) : TfrxView(parent), m_font(new TfrxFont(this)) {
    setWidth(150);
    setHeight(60);
}

// Precedence: the bound field, then a non-blank expression, then the static text with its
// bracketed parts expanded.
void TfrxBarcodeView::getData(TfrxEngine &engine) {
    if (isDataBound())
        printedText = frxValueToText(engine.fieldValue(dataSetName(), dataField()));
    else if (!m_expression.trimmed().isEmpty())
        printedText = frxValueToText(engine.calcInBand(m_expression));
    else
        printedText = engine.expandInBand(m_text, u'[', u']', nullptr, nullptr);
}

void TfrxBarcodeView::draw(TfrxEngine &engine, TfrxBandOutput &out) {
    QString human = printedText;
    // Invalid text throws here, before any primitive is added. For EAN-13 the caption shows the
    // completed 13 digits.
    const QString modules = m_type == bcEAN13 ? frxEAN13Modules(printedText, &human) : frxCode128Modules(printedText);
    // Each side gets a margin of ten modules. With auto size, 95 EAN-13 modules at zoom 1 give a
    // width of 95 + 20 = 115. Without it, the remaining width is shared among the modules.
    const double quiet = 10 * m_zoom;
    if (m_autoSize)
        setWidth(modules.size() * m_zoom + 2 * quiet);
    const double module = m_autoSize ? m_zoom : (width() - 2 * quiet) / modules.size();
    const double x0 = engine.pageLeft() + left() + quiet;
    QFont font = m_font->qfont();
    const double textHeight = m_showText ? frxLineHeight(font) : 0;
    // The caption's line height comes out of the bar area, but the bars keep a height of at least
    // 1.
    const double barHeight = qMax(1.0, height() - textHeight);
    TfrxPrimitive bg;
    bg.kind = TfrxPrimitive::Box;
    bg.rect = QRectF(engine.pageLeft() + left(), top(), width(), height());
    bg.fill = color().isValid() ? color() : QColor(Qt::white);
    bg.frameSides = frame()->sides();
    bg.frameWidth = frame()->width();
    bg.frameColor = frame()->color();
    bg.objectName = name();
    out.items.append(bg);
    // Neighbouring '1' modules merge into a single box for each bar.
    for (int k = 0; k < modules.size();) {
        if (modules[k] != u'1') {
            ++k;
            continue;
        }
        int n = 1;
        while (k + n < modules.size() && modules[k + n] == u'1')
            ++n;
        TfrxPrimitive bar;
        bar.kind = TfrxPrimitive::Box;
        bar.rect = QRectF(x0 + k * module, top(), n * module, barHeight);
        bar.fill = Qt::black;
        bar.objectName = name();
        out.items.append(bar);
        k += n;
    }
    if (m_showText) {
        TfrxPrimitive t;
        t.kind = TfrxPrimitive::Text;
        t.rect = QRectF(engine.pageLeft() + left(), top() + barHeight, width(), textHeight);
        t.font = font;
        t.textColor = m_font->color();
        t.lines = QStringList{human};
        t.hAlign = 2;
        t.lineHeight = textHeight;
        t.ascent = frxAscent(font);
        t.objectName = name();
        out.items.append(t);
    }
}
