#pragma once
// The bank's payments register: reading the file and matching its lines to students.
//
// A register is a text in Windows-1251, one payment a line, fields separated by ";" and counted
// from 0: 0 the date "dd-mm-yyyy", 1 the time "hh-mm-ss", 5 the student's number, 6 the payer's
// full name (surname first), 7 the amount ("1500,00" or "1500.00"); the other fields are not read.
// The file may come packed as the first file of a ZIP archive, which is recognised by its content
// (the ZIP signature), whatever the file's extension, and is read in memory: nothing of an archive
// is ever written to disk.
//
// Lines whose date, time or amount do not read (headings, totals, blank lines) are skipped
// silently; a line that starts with a date and a time but has fewer than eight fields is skipped
// with a note, since it is a payment cut short.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace plato {

// A register that cannot be read at all: a missing file, an empty or broken archive.
class ERegisterError : public std::runtime_error {
public:
    explicit ERegisterError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One payment line as read.
struct TRegisterLine {
    int lineNo = 0;       // in the file, from 1
    QDateTime stamp;      // date and time of field 0 and 1, to the second
    QString idText;       // field 5 as written, trimmed
    qint64 id = 0;        // field 5 when it is a whole number above 0, else 0
    QString fio;          // field 6 in upper case, trimmed
    double amount = 0;    // field 7
    QString comment;      // the whole line, at most kCommentSize characters
};

inline constexpr int kCommentSize = 100;  // PAY.DOC

enum class TLineResult {
    Read,          // a payment line
    Skipped,       // not a payment line: date, time or amount do not read
    TooFewFields,  // date and time read, but fewer than eight fields
};

// Reads one line (without its line break).
TLineResult ParseRegisterLine(const QString &text, TRegisterLine &out);

// Texts of the register's fields; false when the text does not read.
bool ParseRegisterDate(QStringView text, QDate &out);   // "05-09-2021"
bool ParseRegisterTime(QStringView text, QTime &out);   // "10-15-30"
// A decimal number with "," or "." as its separator ("1500,00", "1500.00", "1 500,5", "-12").
bool ParseRegisterAmount(QStringView text, double &out);

struct TRegister {
    QString fileName;     // the file (or the archive's entry) without its path
    bool fromArchive = false;
    QList<TRegisterLine> lines;
    QStringList notes;    // lines skipped with a reason
    int skipped = 0;      // lines skipped silently
};

// The bytes of a register file: the file itself, or the first file of the ZIP archive it is
// (entryName gets that file's name inside the archive). Throws ERegisterError.
QByteArray LoadRegisterBytes(const QString &path, QString *entryName = nullptr, bool *fromArchive = nullptr);
// True when the bytes are a ZIP archive (local file header or the end record of an empty one).
bool IsZipArchive(const QByteArray &bytes);
// The first file of a ZIP archive held in memory; throws ERegisterError for an empty or broken one.
QByteArray FirstZipEntry(const QByteArray &archive, const QString &archiveName, QString *entryName = nullptr);
// Decodes a register's bytes: Windows-1251, or UTF-8 when the text starts with its byte order mark.
QString DecodeRegisterText(const QByteArray &bytes);
// Reads every line of a decoded register text.
void ParseRegisterText(const QString &text, TRegister &out);
// Loads, decodes and reads a register file. Throws ERegisterError.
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
