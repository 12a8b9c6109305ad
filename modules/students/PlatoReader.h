#pragma once
// The bank's payments register: reading the file and matching its lines to students.
//
// A register is a text in Windows-1251, one payment a line, fields separated by ";" and counted
// from 0: 0 the date "dd-mm-yyyy", 1 the time "hh-mm-ss", 5 the student's number, 6 the payer's
// full name (surname first), 7 the amount; the other fields are not read. The file may come packed
// as the first file of a ZIP archive, which is recognised by its content (the ZIP signature),
// whatever the file's extension. Nothing of an archive is ever written to disk.
//
// The file (or the archive's file) is read as a stream, a piece at a time, twice: first only its
// size and lines are counted, and a file beyond the limits below is refused before any of its
// lines is kept; then its lines are read. The limits lie far above any bank's register (a real
// one has tens of thousands of lines at most), so that a small archive that unpacks to gigabytes
// costs neither memory nor time.
//
// Nothing of a register goes unseen: a line that reads as a payment is a line of the register,
// flagged when it must not be booked (a negative or zero amount, more than two decimals, a NUL
// or a byte that Windows-1251 does not define); every other line that is not blank (a heading, a
// total, a payment cut short, an amount that does not read) is a note saying why it is not booked.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace plato {

// The most lines a register may have (blank ones included).
inline constexpr int kMaxRegisterLines = 200000;
// The most bytes a register may have: the file itself, or the archive's file once unpacked.
inline constexpr qint64 kMaxRegisterBytes = qint64(64) * 1024 * 1024;
// The most bytes of one line that are kept; a longer line is not a payment line.
inline constexpr int kMaxLineBytes = 4096;

// A register that cannot be read at all: a missing file, an empty or broken archive, a file
// beyond the limits.
class ERegisterError : public std::runtime_error {
public:
    explicit ERegisterError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Why a line that reads as a payment must not be booked.
enum class TLineFlag {
    None,        // a payment
    BadBytes,    // a NUL or a byte undefined in Windows-1251 (0x98): the line is damaged
    Negative,    // below zero: a charge, not a payment
    Zero,        // nothing paid
    TooPrecise,  // more than two decimals: not a sum of roubles and kopecks
};

// The reason shown for a flag ("" for None).
QString LineFlagText(TLineFlag flag);

// One payment line as read.
struct TRegisterLine {
    int lineNo = 0;       // in the file, from 1
    QDateTime stamp;      // date and time of field 0 and 1, to the second
    QString idText;       // field 5 as written, trimmed
    qint64 id = 0;        // field 5 when it is a whole number above 0, else 0
    QString fio;          // field 6 in upper case, trimmed
    double amount = 0;    // field 7
    int decimals = 0;     // digits written after the amount's decimal separator
    QString comment;      // the whole line, at most kCommentSize characters
    TLineFlag flag = TLineFlag::None;
};

inline constexpr int kCommentSize = 100;  // PAY.DOC

enum class TLineResult {
    Read,          // a payment line (flagged when it must not be booked)
    NotPayment,    // no date and time at its start: a heading, a total, a blank line
    TooFewFields,  // date and time read, but fewer than eight fields
    BadAmount,     // date, time and eight fields, but the amount does not read
};

// Reads one line (without its line break).
TLineResult ParseRegisterLine(const QString &text, TRegisterLine &out);

// Texts of the register's fields; false when the text does not read.
bool ParseRegisterDate(QStringView text, QDate &out);   // "05-09-2021"
bool ParseRegisterTime(QStringView text, QTime &out);   // "10-15-30"
// An amount as banks write it: "1500,00", "1500.00", "-12"; thousands separated by blanks
// (no-break ones too) or by points or commas ("1 500,00", "1.500,00", "1,500.00"); a currency
// word after it ("руб", "руб.", "р.", "RUB", "RUR"). A single separator followed by digits is the
// decimal one ("1.500" is one and a half). decimals gets the digits written after it.
bool ParseRegisterAmount(QStringView text, double &out, int *decimals = nullptr);
// True when the text holds a character that has no place in a register or in PAY.DOC: NUL,
// U+0098 (what the byte 0x98, undefined in Windows-1251, decodes to) or U+FFFD (a byte sequence
// that is not UTF-8 in a text marked as UTF-8).
bool HasDamagedCharacters(QStringView text);

struct TRegister {
    QString fileName;     // the file (or the archive's entry) without its path
    bool fromArchive = false;
    QList<TRegisterLine> lines;
    QStringList notes;    // every other line that is not blank, with the reason it is not booked
};

// True when the bytes (the first four of a file suffice) start a ZIP archive: a local file
// header, or the end record of an empty one.
bool IsZipArchive(const QByteArray &head);
// Decodes a register's bytes: Windows-1251, or UTF-8 when the text starts with its byte order mark.
QString DecodeRegisterText(const QByteArray &bytes);
// Reads every line of a decoded register text.
void ParseRegisterText(const QString &text, TRegister &out);
// Reads a register file or the first file of the archive it is, as a stream within the limits
// above. Throws ERegisterError.
TRegister ReadRegisterFile(const QString &path);

// ---- matching ---------------------------------------------------------------------------------

// How a line found its student.
enum class TMatchQuality {
    None,            // no student: struck out, not posted
    Ambiguous,       // no usable number, and several students have that name
    NumberOtherName, // the number is a student's, but the name written is another's
    NameNoPatronymic,// no usable number; the surname and first name of exactly one student
    Name,            // no usable number; the full name of exactly one student
    Number,          // the number is a student's, no name written
    NumberAndName,   // the number and the name agree
};

// Whether a match of that quality is taken for posting without the clerk's word.
bool IsSureMatch(TMatchQuality q);
// The text shown for the quality.
QString MatchQualityText(TMatchQuality q);

// A name as banks may write it, brought to one form: upper case, "Ё" as "Е", one blank between
// words, typographic apostrophes as "'", no blanks around hyphens.
QString NormalizeName(const QString &name);

struct TStudentName {
    qint64 id = 0;
    QString f, i, o;
};

struct TMatch {
    qint64 id = 0;
    TMatchQuality quality = TMatchQuality::None;
};

// The students of the database indexed by number and by name.
class TStudentIndex {
public:
    void clear();
    void reserve(int count);
    void add(const TStudentName &s);
    int size() const { return int(m_students.size()); }
    const TStudentName *byId(qint64 id) const;
    // The student's full name as it is shown ("Фамилия Имя Отчество").
    static QString FullName(const TStudentName &s);

    // A line is matched by the student's number first; by the name only when the number is not a
    // number or no student has it, and only when exactly one student has that name.
    TMatch match(qint64 id, const QString &fio) const;

private:
    QList<TStudentName> m_students;
    QHash<qint64, int> m_byId;
    // Normalised full name → index, or -2 for a name that several students share.
    QHash<QString, int> m_byFull;
    QHash<QString, int> m_byShort;  // surname and first name
};

} // namespace plato
