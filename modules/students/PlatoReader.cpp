#include "PlatoReader.h"

#include "FIBCharset.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace plato {

namespace {

// The largest register read from an archive: far above any bank's, far below what would
// exhaust memory when an archive claims a huge size.
constexpr qint64 kMaxEntrySize = qint64(512) * 1024 * 1024;

bool allDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "dd-mm-yyyy" or "hh-mm-ss": three groups of digits of the given lengths separated by "-".
bool threeParts(QStringView text, int a, int b, int c, int &x, int &y, int &z) {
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
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.mid(slash + 1);
}

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

QString zipErrorText(zip_error_t *e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

} // namespace

bool ParseRegisterDate(QStringView text, QDate &out) {
    int d, m, y;
    if (!threeParts(text, 2, 2, 4, d, m, y))
        return false;
    out = QDate(y, m, d);
    return out.isValid();
}

bool ParseRegisterTime(QStringView text, QTime &out) {
    int h, m, s;
    if (!threeParts(text, 2, 2, 2, h, m, s))
        return false;
    out = QTime(h, m, s);
    return out.isValid();
}

bool ParseRegisterAmount(QStringView text, double &out) {
    QString s;
    s.reserve(text.size());
    int separators = 0, digits = 0;
    for (QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;  // blanks between thousands
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            ++separators;
            s += QLatin1Char('.');
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            s += c;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && s.isEmpty()) {
            s += c;
        } else {
            return false;
        }
    }
    if (digits == 0 || separators > 1 || s.endsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('.')))
        return false;
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

TLineResult ParseRegisterLine(const QString &text, TRegisterLine &out) {
    const QList<QStringView> f = QStringView(text).split(QLatin1Char(';'));
    QDate date;
    QTime time;
    if (f.size() < 2 || !ParseRegisterDate(f[0], date) || !ParseRegisterTime(f[1], time))
        return TLineResult::Skipped;
    if (f.size() < 8)
        return TLineResult::TooFewFields;
    double amount = 0;
    if (!ParseRegisterAmount(f[7], amount))
        return TLineResult::Skipped;
    out.stamp = QDateTime(date, time);
    out.idText = f[5].trimmed().toString();
    bool ok = false;
    const qint64 id = allDigits(out.idText) ? out.idText.toLongLong(&ok) : 0;
    out.id = ok && id > 0 ? id : 0;
    out.fio = f[6].trimmed().toString().toUpper();
    out.amount = amount;
    out.comment = text.left(kCommentSize);
    return TLineResult::Read;
}

bool IsZipArchive(const QByteArray &bytes) {
    return bytes.startsWith(QByteArrayLiteral("PK\x03\x04")) || bytes.startsWith(QByteArrayLiteral("PK\x05\x06")) ||
           bytes.startsWith(QByteArrayLiteral("PK\x07\x08"));
}

QByteArray FirstZipEntry(const QByteArray &archive, const QString &archiveName, QString *entryName) {
    const QString name = baseName(archiveName);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        const QString why = zipErrorText(&error);
        zip_error_fini(&error);
        throw ERegisterError(QStringLiteral("Архив %1 не читается: %2").arg(name, why));
    }
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zip_source_free(source);
        const QString why = zipErrorText(&error);
        zip_error_fini(&error);
        throw ERegisterError(QStringLiteral("Архив %1 поврежден: %2").arg(name, why));
    }
    zip_error_fini(&error);
    // The first file: folders stored as entries of their own are passed over.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0)
            throw ERegisterError(QStringLiteral("Архив %1 поврежден: %2").arg(name, zipErrorText(zip_get_error(zip.get()))));
        const QString entry = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
        if (entry.endsWith(QLatin1Char('/')))
            continue;
        if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > kMaxEntrySize)
            throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 слишком велик для ведомости").arg(baseName(entry), name));
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file)
            throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 не читается: %3")
                                     .arg(baseName(entry), name, zipErrorText(zip_get_error(zip.get()))));
        QByteArray out;
        if (st.valid & ZIP_STAT_SIZE)
            out.reserve(qsizetype(st.size));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 поврежден: %3")
                                         .arg(baseName(entry), name, zipErrorText(zip_file_get_error(file.get()))));
            if (n == 0)
                break;
            if (out.size() + n > kMaxEntrySize)
                throw ERegisterError(QStringLiteral("Файл %1 в архиве %2 слишком велик для ведомости").arg(baseName(entry), name));
            out.append(buffer, qsizetype(n));
        }
        if (entryName)
            *entryName = entry;
        return out;
    }
    throw ERegisterError(QStringLiteral("Архив %1 не содержит файла ведомости").arg(name));
}

QByteArray LoadRegisterBytes(const QString &path, QString *entryName, bool *fromArchive) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERegisterError(QStringLiteral("Файл %1 не открывается: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ERegisterError(QStringLiteral("Файл %1 не читается: %2").arg(path, file.errorString()));
    const bool zip = IsZipArchive(bytes);
    if (fromArchive)
        *fromArchive = zip;
    if (!zip) {
        if (entryName)
            *entryName = QFileInfo(path).fileName();
        return bytes;
    }
    return FirstZipEntry(bytes, QFileInfo(path).fileName(), entryName);
}

QString DecodeRegisterText(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return fib::win1251ToString(bytes.constData(), bytes.size());
}

void ParseRegisterText(const QString &text, TRegister &out) {
    int lineNo = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    TRegisterLine line;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        ++lineNo;
        const QString s = text.mid(pos, end - pos);
        // "\r\n", "\n" and "\r" all end a line.
        pos = end + 1;
        if (end + 1 < n && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++pos;
        if (s.trimmed().isEmpty())
            continue;
        line.lineNo = lineNo;
        switch (ParseRegisterLine(s, line)) {
        case TLineResult::Read:
            out.lines.append(line);
            break;
        case TLineResult::Skipped:
            ++out.skipped;
            break;
        case TLineResult::TooFewFields:
            out.notes << QStringLiteral("Строка %1 пропущена: в ней меньше восьми полей").arg(lineNo);
            break;
        }
    }
}

TRegister ReadRegisterFile(const QString &path) {
    TRegister r;
    QString entry;
    const QByteArray bytes = LoadRegisterBytes(path, &entry, &r.fromArchive);
    r.fileName = baseName(entry);
    ParseRegisterText(DecodeRegisterText(bytes), r);
    return r;
}

// ---- matching ---------------------------------------------------------------------------------

bool IsSureMatch(TMatchQuality q) {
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

QString TStudentIndex::FullName(const TStudentName &s) {
    QString out = s.f;
    for (const QString *p : {&s.i, &s.o})
        if (!p->trimmed().isEmpty())
            out += QLatin1Char(' ') + p->trimmed();
    return out.trimmed();
}

void TStudentIndex::add(const TStudentName &s) {
    const int index = int(m_students.size());
    m_students.append(s);
    m_byId.insert(s.id, index);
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
    put(m_byShort, NormalizeName(s.f + QLatin1Char(' ') + s.i));
}

const TStudentName *TStudentIndex::byId(qint64 id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_students[*it];
}

TMatch TStudentIndex::match(qint64 id, const QString &fio) const {
    const QString name = NormalizeName(fio);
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
    if (const auto it = m_byFull.constFind(name); it != m_byFull.cend())
        return *it < 0 ? TMatch{0, TMatchQuality::Ambiguous} : TMatch{m_students[*it].id, TMatchQuality::Name};
    if (const auto it = m_byShort.constFind(name); it != m_byShort.cend())
        return *it < 0 ? TMatch{0, TMatchQuality::Ambiguous} : TMatch{m_students[*it].id, TMatchQuality::NameNoPatronymic};
    return {};
}

} // namespace plato
