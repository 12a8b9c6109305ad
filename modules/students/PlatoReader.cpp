/*
 * Reads a bank's payments register from disk (a text file, or the first file of a ZIP archive),
 * turns each line into a payment or a note, and matches payments to students. ReadRegisterFile
 * passes the source's bytes through a TLineSplitter twice. The first pass keeps nothing and only
 * checks the size and line limits. The second decodes each line and gives it to addLine, which
 * uses ParseRegisterLine and ParseRegisterAmount. TStudentIndex holds the students with hashes by
 * id, by full normalized name and by surname plus first name; match tries the number first, then
 * the names.
 */
#include "PlatoReader.h"

#include "FIBCharset.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVarLengthArray>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace plato {

namespace {

constexpr qsizetype kPiece = 65536;        // bytes read at a time
constexpr int kNoteTextSize = 60;          // characters of a line quoted in a note
constexpr int kMaxAmountDigits = 15;       // digits before the decimal separator
constexpr int kExactDigits = 15;           // digits of a whole number a double holds exactly

// An empty text is not a number, so an empty group of a date or an empty student number is
// refused; only the ASCII digits 0 to 9 count.
bool allDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A blank as banks put it between thousands: a space, a no-break space (U+00A0, byte 0xA0 of
// Windows-1251), a narrow or figure space.
bool isBlank(QChar c) { return c.isSpace(); }

QStringView trimBlanks(QStringView s) {
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// The same three characters HasDamagedCharacters looks for, so the characters replaced on screen
// are exactly those that flag a line.
bool isDamaged(char16_t u) { return u == 0 || u == 0x0098 || u == 0xFFFD; }

// The text with damaged characters and control characters shown as U+FFFD.
QString shown(QStringView text) {
    QString s = text.toString();
    for (QChar &c : s)
        if (isDamaged(c.unicode()) || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            c = QChar(0xFFFD);
    return s;
}

// A line quoted in a note: its beginning, shown.
QString quoted(QStringView text) {
    text = trimBlanks(text);
    // A line of 100 characters, for example, is quoted as its first 60 characters followed by an
    // ellipsis; shorter lines are quoted whole.
    return text.size() > kNoteTextSize ? shown(text.left(kNoteTextSize)) + QChar(0x2026) : shown(text);
}

// "dd-mm-yyyy" or "hh-mm-ss": three groups of digits of the given lengths separated by "-".
bool threeParts(QStringView text, int a, int b, int c, int &x, int &y, int &z) {
    // For "05-03-2024" with lengths 2, 2, 4: the size is 10, the dashes are at 2 and 5, and x=5,
    // y=3, z=2024. A sign such as "+5" fails allDigits, so the ranges are checked only by QDate or
    // QTime afterwards.
    text = text.trimmed();
    if (text.size() != a + b + c + 2 || text[a] != QLatin1Char('-') || text[a + b + 1] != QLatin1Char('-'))
        return false;
    const QStringView p1 = text.mid(0, a), p2 = text.mid(a + 1, b), p3 = text.mid(a + b + 2, c);
    if (!allDigits(p1) || !allDigits(p2) || !allDigits(p3))
        return false;
    x = p1.toInt();
    y = p2.toInt();
    z = p3.toInt();
    return true;
}

QString baseName(const QString &path) {
    // Both "/" and "\" are accepted, and the later one wins; a path with neither is returned
    // whole.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Integer division rounds down to whole megabytes, so 1 572 864 bytes is shown as "1".
QString megabytes(qint64 bytes) { return QLocale(QLocale::Russian).toString(bytes / (1024 * 1024)); }

struct ZipCloser {
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // read-only.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

QString zipErrorText(zip_error_t *e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

QString zipErrorText(int code) {
    // The zip_error_t is initialised from the code and finished after its text is copied into the
    // QString.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = zipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

// The bytes of a register file, read a piece at a time and as often as asked: the file itself,
// or the first file of the ZIP archive it is, unpacked as it is read.
class TRegisterSource {
public:
    // Only the first four bytes are read here, to tell a ZIP archive from plain text. A plain
    // file's size is checked at once, so an oversized file fails before anything is read; an
    // archive is closed and reopened through libzip.
    explicit TRegisterSource(const QString &path) : m_path(path), m_fileName(QFileInfo(path).fileName()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ERegisterError(QStringLiteral("Файл %1 не открывается: %2").arg(path, file.errorString()));
        const QByteArray head = file.read(4);
        if (file.error() != QFileDevice::NoError)
            throw ERegisterError(QStringLiteral("Файл %1 не читается: %2").arg(path, file.errorString()));
        m_zip = IsZipArchive(head);
        if (!m_zip) {
            m_entry = m_fileName;
            if (file.size() > kMaxRegisterBytes)
                throw tooLarge();
            return;
        }
        file.close();
        openArchive();
    }

    bool fromArchive() const { return m_zip; }
    // The register's file: the file itself or the archive's file.
    const QString &entryName() const { return m_entry; }
    // The register as named in messages: "ved.txt", or "ved.txt (архив ved.zip)".
    QString title() const {
        return m_zip ? QStringLiteral("%1 (архив %2)").arg(baseName(m_entry), m_fileName) : m_fileName;
    }

    ERegisterError tooLarge() const {
        return ERegisterError(QStringLiteral("Ведомость %1%2 больше %3 МБ, а ведомости банка так велики не бывают. "
                                             "Ведомость не загружена, ни один платеж из нее не проведен.")
                                  .arg(title(), m_zip ? QStringLiteral(" после распаковки") : QString(),
                                       megabytes(kMaxRegisterBytes)));
    }

    // Reads the bytes from the start, passing each piece on; throws when they do not read or
    // go beyond kMaxRegisterBytes.
    void read(const std::function<void(const char *, qsizetype)> &piece) {
        // One buffer of kPiece bytes is reused for every piece, so the callback must copy what it
        // keeps; the data is valid only during the call.
        std::unique_ptr<char[]> buffer(new char[kPiece]);
        qint64 total = 0;
        // The running total is checked before the piece is passed on, so the piece that crosses
        // kMaxRegisterBytes never reaches the callback.
        const auto pass = [&](qint64 n) {
            total += n;
            if (total > kMaxRegisterBytes)
                throw tooLarge();
            piece(buffer.get(), qsizetype(n));
        };
        // The file is opened afresh on each call. This is what lets ReadRegisterFile read it
        // twice, once to measure and once to parse.
        if (!m_zip) {
            QFile file(m_path);
            if (!file.open(QIODevice::ReadOnly))
                throw ERegisterError(QStringLiteral("Файл %1 не открывается: %2").arg(m_path, file.errorString()));
            for (;;) {
                const qint64 n = file.read(buffer.get(), kPiece);
                if (n < 0)
                    throw ERegisterError(QStringLiteral("Файл %1 не читается: %2").arg(m_path, file.errorString()));
                if (n == 0)
                    return;
                pass(n);
            }
        }
        // The archive's file is reopened by index on each call and unpacked again from its start.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_archive.get(), m_index, 0));
        if (!file)
            throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 не читается: %3")
                                     .arg(baseName(m_entry), m_fileName, zipErrorText(zip_get_error(m_archive.get()))));
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.get(), zip_uint64_t(kPiece));
            if (n < 0)
                throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 поврежден: %3")
                                         .arg(baseName(m_entry), m_fileName, zipErrorText(zip_file_get_error(file.get()))));
            if (n == 0)
                return;
            pass(n);
        }
    }

private:
    void openArchive() {
        int code = 0;
        // ZIP_CHECKCONS has libzip check the archive's consistency on open; an inconsistent
        // archive is then reported as damaged, not read.
        m_archive.reset(zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
        if (!m_archive) {
            // Open, read and memory errors are told as a file that does not read; any other code
            // is told as a damaged archive.
            const bool unreadable = code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY;
            throw ERegisterError(QStringLiteral("Архив %1 %2: %3")
                                     .arg(m_fileName, unreadable ? QStringLiteral("не читается") : QStringLiteral("поврежден"),
                                          zipErrorText(code)));
        }
        // The first file: folders stored as entries of their own are passed over.
        const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_archive.get(), zip_uint64_t(i), 0, &st) != 0)
                throw ERegisterError(
                    QStringLiteral("Архив %1 поврежден: %2").arg(m_fileName, zipErrorText(zip_get_error(m_archive.get()))));
            // An entry without a name becomes an empty string, which does not end in "/" and so is
            // taken as the register.
            const QString entry = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
            if (entry.endsWith(QLatin1Char('/')))
                continue;
            m_entry = entry;
            m_index = zip_uint64_t(i);
            // The size the archive gives is checked at once; the bytes are counted as they are
            // unpacked all the same, since an archive may give a size smaller than its file's.
            if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxRegisterBytes))
                throw tooLarge();
            return;
        }
        // Reached when the archive has no entries, or only folders.
        throw ERegisterError(QStringLiteral("Архив %1 не содержит файла ведомости").arg(m_fileName));
    }

    QString m_path, m_fileName, m_entry;
    bool m_zip = false;
    std::unique_ptr<zip_t, ZipCloser> m_archive;
    zip_uint64_t m_index = 0;
};

// Splits a stream of bytes into lines: "\r\n", "\n" and "\r" all end a line. At most
// kMaxLineBytes of a line are kept (none when there is nothing to pass them to); more than
// kMaxRegisterLines lines are refused.
class TLineSplitter {
public:
    using Sink = std::function<void(int lineNo, const QByteArray &line, bool tooLong)>;
    TLineSplitter(QString title, Sink sink) : m_title(std::move(title)), m_sink(std::move(sink)) {
        if (m_sink)
            m_line.reserve(256);
    }

    void feed(const char *p, qsizetype n) {
        const char *const end = p + n;
        while (p < end) {
            // A "\r" that ended the previous piece and a "\n" that starts this one are one line
            // break, not an empty line between two.
            if (m_afterCR) {
                m_afterCR = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            // The next "\n", or a "\r" before it.
            const auto *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *q = nl ? nl : end;
            if (const auto *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(q - p))))
                q = cr;
            // The bytes are appended even when the piece ends mid-line, so a line may be gathered
            // from several pieces.
            append(p, q - p);
            if (q == end)
                return;
            // A "\r" is remembered so that a following "\n", in this piece or the next, is passed
            // over.
            m_afterCR = *q == '\r';
            endLine();
            p = q + 1;
        }
    }

    // The last line, when the text does not end with a line break.
    void finish() {
        // A line break at the very end leaves m_bytes at 0, so no empty last line is counted.
        if (m_bytes > 0)
            endLine();
    }

private:
    void append(const char *p, qsizetype n) {
        m_bytes += n;
        if (!m_sink || n == 0)
            return;
        // Once the line is full, room goes to zero or below and nothing more is kept. m_bytes
        // still counts every byte, so endLine can tell that the line was too long.
        const qsizetype room = kMaxLineBytes - m_line.size();
        m_line.append(p, std::min(n, std::max<qsizetype>(room, 0)));
    }

    void endLine() {
        // Lines are counted even by the pass with no sink, so a file with too many lines is
        // refused before any line is parsed.
        if (++m_lineNo > kMaxRegisterLines)
            throw ERegisterError(QStringLiteral("В ведомости %1 больше %2 строк, а в ведомостях банка их не бывает столько. "
                                                "Ведомость не загружена, ни один платеж из нее не проведен.")
                                     .arg(m_title, QLocale(QLocale::Russian).toString(kMaxRegisterLines)));
        if (m_sink)
            m_sink(m_lineNo, m_line, m_bytes > kMaxLineBytes);
        // resize(0) empties the line but keeps its capacity for the next one.
        m_line.resize(0);
        m_bytes = 0;
    }

    QString m_title;
    Sink m_sink;
    QByteArray m_line;
    qint64 m_bytes = 0;  // of the current line, kept or not
    int m_lineNo = 0;
    bool m_afterCR = false;
};

// One line of a register, as a payment or as a note.
void addLine(int lineNo, const QString &text, bool tooLong, TRegister &out) {
    // A cut line is not parsed; only its kept beginning is quoted in the note.
    if (tooLong) {
        out.notes << QStringLiteral("Строка %1 пропущена: она длиннее %2 байт — «%3»").arg(lineNo).arg(kMaxLineBytes).arg(quoted(text));
        return;
    }
    // Empty and blank lines are passed over without a note, though they still take a line number.
    if (trimBlanks(text).isEmpty())
        return;
    TRegisterLine line;
    line.lineNo = lineNo;
    switch (ParseRegisterLine(text, line)) {
    case TLineResult::Read:
        out.lines.append(std::move(line));
        break;
    case TLineResult::NotPayment:
        out.notes << QStringLiteral("Строка %1 пропущена: это не платеж, в начале нет даты и времени — «%2»").arg(lineNo).arg(quoted(text));
        break;
    case TLineResult::TooFewFields:
        out.notes << QStringLiteral("Строка %1 пропущена: в ней меньше восьми полей").arg(lineNo);
        break;
    case TLineResult::BadAmount:
        out.notes << QStringLiteral("Строка %1 пропущена: сумма «%2» не читается")
                         .arg(lineNo)
                         .arg(quoted(QStringView(text).split(QLatin1Char(';')).at(7)));
        break;
    }
}

} // namespace

// The reason shown in the grid for a row that is not posted.
QString LineFlagText(TLineFlag flag) {
    switch (flag) {
    case TLineFlag::None:
        return QString();
    case TLineFlag::BadBytes:
        return QStringLiteral("строка повреждена: в ней байт NUL или байт, которого нет в Windows-1251");
    case TLineFlag::Negative:
        return QStringLiteral("сумма меньше нуля — это не платеж");
    case TLineFlag::Zero:
        return QStringLiteral("сумма равна нулю");
    case TLineFlag::TooPrecise:
        return QStringLiteral("в сумме больше двух знаков после запятой");
    }
    return QString();
}

// The date is "dd-mm-yyyy"; a day or month out of range fails QDate's check, for example
// "31-02-2024".
bool ParseRegisterDate(QStringView text, QDate &out) {
    int d, m, y;
    if (!threeParts(text, 2, 2, 4, d, m, y))
        return false;
    out = QDate(y, m, d);
    return out.isValid();
}

// The time is "hh-mm-ss", with dashes rather than colons; QTime refuses values such as "24-00-00".
bool ParseRegisterTime(QStringView text, QTime &out) {
    int h, m, s;
    if (!threeParts(text, 2, 2, 2, h, m, s))
        return false;
    out = QTime(h, m, s);
    return out.isValid();
}

// Example "1 234,50 руб.": the word is removed, leaving runs "1", "234", "50" with separators
// blank and comma. The comma is written once, so it is the decimal separator. Then whole is 4,
// written is 2, and 123450 / 100 gives 1234.5 with decimals 2.
bool ParseRegisterAmount(QStringView text, double &out, int *decimals) {
    QStringView s = trimBlanks(text);
    // A currency word after the number.
    static const QString kWords[] = {QStringLiteral("руб."), QStringLiteral("руб"), QStringLiteral("р."),
                                     QStringLiteral("р"), QStringLiteral("rub"), QStringLiteral("rur")};
    // Words are only looked for when the text does not end in a digit. The comparison ignores
    // case, and only the first word that matches is removed.
    if (!s.isEmpty() && !isDigit(s.back()))
        for (const QString &w : kWords)
            if (s.endsWith(w, Qt::CaseInsensitive)) {
                s = trimBlanks(s.chopped(w.size()));
                break;
            }
    bool negative = false;
    // A hyphen or the minus sign U+2212 makes the amount negative; "+" is only dropped. Blanks
    // after the sign are allowed, as in "- 5".
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QChar(0x2212) || s.front() == QLatin1Char('+'))) {
        negative = s.front() != QLatin1Char('+');
        s = trimBlanks(s.mid(1));
    }
    // Runs of digits and the separators between them ("." "," or blanks).
    QVarLengthArray<QStringView, 8> runs;
    QVarLengthArray<QChar, 8> seps;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype from = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        // A text that is empty after the sign and the currency word leaves runs empty and is
        // refused below.
        if (i == from)
            return false;  // a separator first, two separators together, another character
        runs.append(s.mid(from, i - from));
        if (i == s.size())
            break;
        QChar sep = s[i];
        // A run of blanks of any kind counts as one blank separator.
        if (isBlank(sep)) {
            while (i < s.size() && isBlank(s[i]))
                ++i;
            sep = QLatin1Char(' ');
        } else if (sep == QLatin1Char('.') || sep == QLatin1Char(',')) {
            ++i;
        } else {
            return false;
        }
        if (i == s.size())
            return false;  // "12,"
        seps.append(sep);
    }
    if (runs.isEmpty())
        return false;
    // The decimal separator: the last one, when it is a point or a comma written once.
    qsizetype groups = runs.size();
    // A blank is never the decimal separator, and a point or comma written twice is taken as a
    // thousands separator. So "1,234,567" reads as 1234567, while "1,234" reads as 1.234 with
    // three decimals.
    if (!seps.isEmpty() && seps.back() != QLatin1Char(' ') && std::count(seps.begin(), seps.end(), seps.back()) == 1)
        groups = runs.size() - 1;
    // The separators between thousands: of one kind, the groups after the first of three digits.
    for (qsizetype k = 1; k < groups; ++k)
        if (seps[k - 1] != seps[0] || runs[k].size() != 3)
            return false;
    // When the amount is grouped, its first group may have at most three digits, so "1234 567" is
    // refused.
    if (groups > 1 && runs[0].size() > 3)
        return false;
    qsizetype whole = 0;
    for (qsizetype k = 0; k < groups; ++k)
        whole += runs[k].size();
    if (whole > kMaxAmountDigits)
        return false;
    const int written = groups < runs.size() ? int(runs.back().size()) : 0;
    double v = 0;
    // whole is at least 1, so written is at most 14 here. The joined digits stay below 10^15 and
    // fit a qint64 exactly.
    if (whole + written <= kExactDigits) {
        // The digits as one whole number divided by a power of ten: both are exact in a double,
        // so the quotient is the double nearest to the amount, as reading its text would give.
        static constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        qint64 digits = 0;
        for (const QStringView &run : runs)
            for (QChar c : run)
                digits = digits * 10 + (c.unicode() - u'0');
        v = double(digits) / kPowersOfTen[written];
    } else {
        QString number;
        number.reserve(whole + written + 1);
        for (qsizetype k = 0; k < groups; ++k)
            number += runs[k];
        number += QLatin1Char('.');
        number += runs.back();
        bool ok = false;
        v = number.toDouble(&ok);
        if (!ok)
            return false;
    }
    out = negative ? -v : v;
    // decimals may be null when the caller needs only the value.
    if (decimals)
        *decimals = written;
    return true;
}

bool HasDamagedCharacters(QStringView text) {
    return text.contains(QChar(0)) || text.contains(QChar(0x0098)) || text.contains(QChar(0xFFFD));
}

TLineResult ParseRegisterLine(const QString &text, TRegisterLine &out) {
    // The fields are split on every ";", with no quoting.
    const QList<QStringView> f = QStringView(text).split(QLatin1Char(';'));
    QDate date;
    QTime time;
    // A line whose first two fields are not a date and a time, such as a header or a total, is
    // told as not a payment rather than as damaged.
    if (f.size() < 2 || !ParseRegisterDate(f[0], date) || !ParseRegisterTime(f[1], time))
        return TLineResult::NotPayment;
    if (f.size() < 8)
        return TLineResult::TooFewFields;
    double amount = 0;
    int decimals = 0;
    // The amount is read before any field of out is set, so out is left untouched by every result
    // but Read.
    if (!ParseRegisterAmount(f[7], amount, &decimals))
        return TLineResult::BadAmount;
    out.stamp = QDateTime(date, time);
    out.idText = f[5].trimmed().toString();
    bool ok = false;
    // toLongLong fails on a number too large for qint64, and then id is 0. A non-digit number
    // keeps only its idText.
    const qint64 id = allDigits(out.idText) ? out.idText.toLongLong(&ok) : 0;
    out.id = ok && id > 0 ? id : 0;
    out.fio = f[6].trimmed().toString().toUpper();
    out.amount = amount;
    out.decimals = decimals;
    out.comment = text.left(kCommentSize);
    // The checks run in order, and the first that holds sets the flag. "-0,001" is Negative even
    // though it has three decimals, and "-0,00" compares equal to 0, so it is Zero.
    if (HasDamagedCharacters(text)) {
        // The fields are shown with the damaged characters replaced, while the amount is still
        // read from the line.
        out.flag = TLineFlag::BadBytes;
        out.idText = shown(out.idText);
        out.fio = shown(out.fio);
        out.comment = shown(out.comment);
    } else if (amount == 0) {
        out.flag = TLineFlag::Zero;
    } else if (amount < 0) {
        out.flag = TLineFlag::Negative;
    } else if (decimals > 2) {
        out.flag = TLineFlag::TooPrecise;
    } else {
        out.flag = TLineFlag::None;
    }
    return TLineResult::Read;
}

// Three ZIP signatures are recognised; a head shorter than four bytes matches none of them.
bool IsZipArchive(const QByteArray &head) {
    return head.startsWith(QByteArrayLiteral("PK\x03\x04")) || head.startsWith(QByteArrayLiteral("PK\x05\x06")) ||
           head.startsWith(QByteArrayLiteral("PK\x07\x08"));
}

// Decodes a whole text at once, with the same choice of encoding that ReadRegisterFile makes line
// by line.
QString DecodeRegisterText(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return fib::win1251ToString(bytes.constData(), bytes.size());
}

// Parses text already in memory. Lines are numbered and split as TLineSplitter does, but there is
// no limit on line length or count, so tooLong is always false.
void ParseRegisterText(const QString &text, TRegister &out) {
    int lineNo = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        ++lineNo;
        const QString s = text.mid(pos, end - pos);
        // "\r\n", "\n" and "\r" all end a line.
        pos = end + 1;
        // "\r\n" ends one line; a lone "\r" or "\n" ends one line each, so "\n\r" makes an empty
        // line between.
        if (end + 1 < n && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++pos;
        addLine(lineNo, s, false, out);
    }
}

TRegister ReadRegisterFile(const QString &path) {
    TRegisterSource source(path);
    // Measured first: a file beyond the limits is refused before any of its lines is kept.
    {
        // A splitter without a sink keeps no bytes; it only counts lines and bytes, and throws
        // when a limit is passed.
        TLineSplitter count(source.title(), nullptr);
        source.read([&](const char *p, qsizetype n) { count.feed(p, n); });
        count.finish();
    }
    TRegister r;
    r.fileName = baseName(source.entryName());
    r.fromArchive = source.fromArchive();
    // Windows-1251, or UTF-8 when the text starts with its byte order mark.
    bool utf8 = false;
    TLineSplitter lines(source.title(), [&](int lineNo, const QByteArray &bytes, bool tooLong) {
        const char *data = bytes.constData();
        qsizetype size = bytes.size();
        if (lineNo == 1 && bytes.startsWith("\xEF\xBB\xBF")) {
            utf8 = true;
            data += 3;
            size -= 3;
        }
        addLine(lineNo, utf8 ? QString::fromUtf8(data, size) : fib::win1251ToString(data, size), tooLong, r);
    });
    source.read([&](const char *p, qsizetype n) { lines.feed(p, n); });
    lines.finish();
    return r;
}

// ---- matching ---------------------------------------------------------------------------------

bool IsSureMatch(TMatchQuality q) {
    // The qualities counted as sure; None, Ambiguous, NumberOtherName and NameNoPatronymic are
    // not.
    return q == TMatchQuality::NumberAndName || q == TMatchQuality::Number || q == TMatchQuality::Name;
}

QString MatchQualityText(TMatchQuality q) {
    switch (q) {
    case TMatchQuality::None:
        return QStringLiteral("не найден");
    case TMatchQuality::Ambiguous:
        return QStringLiteral("несколько студентов с таким ФИО");
    case TMatchQuality::NumberOtherName:
        return QStringLiteral("номер другого студента?");
    case TMatchQuality::NameNoPatronymic:
        return QStringLiteral("по ФИО без отчества");
    case TMatchQuality::Name:
        return QStringLiteral("по ФИО");
    case TMatchQuality::Number:
        return QStringLiteral("по номеру");
    case TMatchQuality::NumberAndName:
        return QStringLiteral("номер и ФИО");
    }
    return QString();
}

// Example: "Семёнова - Ли  анна" becomes "СЕМЕНОВА-ЛИ АННА". It is upper-cased first, so a
// lower-case "ё" is also folded to "Е". Quotes become an apostrophe and dashes a hyphen,
// whitespace is collapsed, and blanks next to a hyphen are removed.
QString NormalizeName(const QString &name) {
    QString s = name.toUpper();
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u == 0x0401)  // Ё
            c = QChar(0x0415);
        else if (u == 0x2019 || u == 0x2018 || u == 0x02BC || u == 0x0060 || u == 0x00B4)
            c = QLatin1Char('\'');
        else if (u == 0x2010 || u == 0x2011 || u == 0x2013)
            c = QLatin1Char('-');
    }
    s = s.simplified();
    s.replace(QStringLiteral(" -"), QStringLiteral("-"));
    s.replace(QStringLiteral("- "), QStringLiteral("-"));
    return s;
}

void TStudentIndex::clear() {
    m_students.clear();
    m_byId.clear();
    m_byFull.clear();
    m_byShort.clear();
}

void TStudentIndex::reserve(int count) {
    m_students.reserve(count);
    m_byId.reserve(count);
    m_byFull.reserve(count);
    m_byShort.reserve(count);
}

// An empty or blank first name or patronymic is left out, so no double blanks appear.
QString TStudentIndex::FullName(const TStudentName &s) {
    QString out = s.f;
    for (const QString *p : {&s.i, &s.o})
        if (!p->trimmed().isEmpty())
            out += QLatin1Char(' ') + p->trimmed();
    return out.trimmed();
}

// The index is the student's position in m_students. A second student with the same id replaces
// the first in m_byId.
void TStudentIndex::add(const TStudentName &s) {
    const int index = int(m_students.size());
    m_students.append(s);
    m_byId.insert(s.id, index);
    // A name held by two different students is marked -2 and stays marked, so match reports it as
    // ambiguous rather than picking one.
    auto put = [index](QHash<QString, int> &h, const QString &key) {
        if (key.isEmpty())
            return;
        auto it = h.find(key);
        if (it == h.end())
            h.insert(key, index);
        else if (*it != index)
            *it = -2;
    };
    put(m_byFull, NormalizeName(FullName(s)));
    // The short key is surname and first name. It lets a name written without the patronymic be
    // found, and is ambiguous on its own when shared.
    put(m_byShort, NormalizeName(s.f + QLatin1Char(' ') + s.i));
}

// The pointer points into m_students, so it is valid only until the next add, reserve or clear.
const TStudentName *TStudentIndex::byId(qint64 id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_students[*it];
}

TMatch TStudentIndex::match(qint64 id, const QString &fio) const {
    const QString name = NormalizeName(fio);
    // A number that is not a known student falls through to matching by name.
    if (id > 0)
        if (const TStudentName *s = byId(id)) {
            if (name.isEmpty())
                return {s->id, TMatchQuality::Number};
            // Written without the patronymic, the name still agrees.
            if (name == NormalizeName(FullName(*s)) || name == NormalizeName(s->f + QLatin1Char(' ') + s->i))
                return {s->id, TMatchQuality::NumberAndName};
            return {s->id, TMatchQuality::NumberOtherName};
        }
    if (name.isEmpty())
        return {};
    // The full name is tried before the short one, so a full match is never reported as
    // NameNoPatronymic.
    if (const auto it = m_byFull.constFind(name); it != m_byFull.cend())
        return *it < 0 ? TMatch{0, TMatchQuality::Ambiguous} : TMatch{m_students[*it].id, TMatchQuality::Name};
    if (const auto it = m_byShort.constFind(name); it != m_byShort.cend())
        return *it < 0 ? TMatch{0, TMatchQuality::Ambiguous} : TMatch{m_students[*it].id, TMatchQuality::NameNoPatronymic};
    // Nothing matched: the empty TMatch is returned.
    return {};
}

} // namespace plato
