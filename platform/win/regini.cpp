/*
 * Implements a settings store over the four INI files QSettings would consult, reading and editing
 * them through TIniText so that the user's own text survives. Section and value names are escaped
 * before they reach TIniText, and unescaped again in ReadSection. Files keeps one cached text per
 * source, which is read again whenever a stat of the file differs from the one taken at the last
 * read; all access to it happens under one mutex. Reads walk the sources in order and stop at the
 * first file that holds the key. Writes go only to the first source, which is read again under a
 * lock file and then replaced whole.
 */
#include "regini.h"

#include "initext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Section and value names may hold any characters (Cyrillic captions, "|", "\");
// QSettings treats "/" and "\" as key separators, so they are escaped.
QString escapePart(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // The percent sign is escaped too, so that unescapePart can tell an escape from a literal
        // one: "a/b" becomes "a%002fb" and "50%" becomes "50%0025".
        if (c == u'/' || c == u'\\' || c == u'%') {
            out += u'%';
            out += QString::number(c.unicode(), 16).rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapePart(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A "%" followed by four characters that read as a hex number is decoded; a shorter tail
        // or non-hex text is copied as it is.
        if (s[i] == u'%' && i + 4 < s.size()) {
            bool ok = false;
            const ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 4;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::unique_ptr<TRegIniFile> &instance() {
    static std::unique_ptr<TRegIniFile> store;
    return store;
}

// What tells that a file changed since it was read: it is replaced (another inode) or written.
struct FileStamp {
    // A file that cannot be stat'ed keeps every field zero, so two looks at a missing file compare
    // equal and it is not read again.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const QString &path) {
        FileStamp s;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return s;
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
        return s;
    }
    // Nanoseconds are compared along with size and inode, so a rewrite within the same second is
    // noticed where the file system records them.
    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

} // namespace

// The files read, in the order a value is looked for; the first is the one written.
struct TRegIniFile::Files {
    struct Source {
        QString path;
        std::optional<FileStamp> stamp;   // nothing: not read yet
        TIniText text;
    };
    std::vector<Source> sources;
    std::mutex mutex;

    // The text of a file as it is now on disk (read again when it has changed). Under the mutex.
    const TIniText &text(Source &source) {
        const FileStamp now = FileStamp::of(source.path);
        // No stamp means the file was never read. A file that has vanished, or cannot be opened,
        // gives an empty text. The returned reference is valid only while the mutex is held.
        if (!source.stamp || !(*source.stamp == now)) {
            QByteArray bytes;
            QFile f(source.path);
            if (now.exists && f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
            source.text = TIniText(bytes);
            source.stamp = now;
        }
        return source.text;
    }

    // The value and its source, or nothing when no file has it.
    std::optional<QVariant> find(const QString &group, const QString &key, QString *raw) {
        std::lock_guard lock(mutex);
        // The first file that has the key wins, even when its value is "@Invalid()", which comes
        // back as an invalid QVariant inside a filled optional.
        for (Source &source : sources) {
            const TIniText &t = text(source);
            if (t.contains(group, key)) {
                if (raw)
                    *raw = t.rawValue(group, key);
                return t.value(group, key);
            }
        }
        return std::nullopt;
    }

    // Changes the user's file as it is on disk now, under its lock (the lock file QSettings uses
    // too), and replaces it whole by the changed text, or leaves it alone when nothing changed.
    void edit(const std::function<bool(TIniText &)> &change) {
        std::lock_guard lock(mutex);
        Source &user = sources.front();
        QDir().mkpath(QFileInfo(user.path).absolutePath());
        QLockFile fileLock(user.path + QStringLiteral(".lock"));
        fileLock.lock();
        QByteArray bytes;
        QFile current(user.path);
        // The file is read afresh rather than from the cache, so a change another program made
        // since the last read is kept.
        if (current.open(QIODevice::ReadOnly))
            bytes = current.readAll();
        current.close();
        TIniText t(bytes);
        // A file of an older version, its names in escapes, is made readable with the first write.
        const bool readable = t.makeKeysReadable();
        // The change is applied even when the escape rewrite already altered the text; when
        // neither changes anything, the file is not touched.
        if (!change(t) && !readable)
            return;
        QSaveFile out(user.path);
        // QSaveFile writes a temporary file and renames it over the old one; where that cannot be
        // done, it writes the file directly.
        out.setDirectWriteFallback(true);
        if (!out.open(QIODevice::WriteOnly) || out.write(t.bytes()) != t.bytes().size() || !out.commit())
            qWarning("settings: %s could not be written: %s", qPrintable(user.path), qPrintable(out.errorString()));
        // The cached text is dropped so that the next read sees the new file; a failed write is
        // only logged.
        user.stamp.reset();
    }
};

TRegIniFile::TRegIniFile(const QString &application) : m_files(std::make_unique<Files>()) {
    QString app = application;
    // Without a name, the program file's base name is used, and a fixed name when even that is
    // empty.
    if (app.isEmpty()) {
        app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (app.isEmpty())
            app = QStringLiteral("kalmora");
    }
    const QString organisation = QStringLiteral("Ferrand");
    // The places QSettings reads for the program's settings, in its order.
    const QString paths[] = {
        QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, app).fileName(),
        QSettings(QSettings::IniFormat, QSettings::UserScope, organisation).fileName(),
        QSettings(QSettings::IniFormat, QSettings::SystemScope, organisation, app).fileName(),
        QSettings(QSettings::IniFormat, QSettings::SystemScope, organisation).fileName(),
    };
    // The sources are in QSettings' search order, with the application's user file first, which is
    // also the only one edit writes.
    for (const QString &path : paths)
        m_files->sources.push_back({path, std::nullopt, TIniText()});
}

TRegIniFile::~TRegIniFile() = default;

QString TRegIniFile::fileName() const { return m_files->sources.front().path; }

QVariant TRegIniFile::ReadValue(const QString &section, const QString &name, const QVariant &def) const {
    const std::optional<QVariant> v = m_files->find(escapePart(section), escapePart(name), nullptr);
    return v ? *v : def;
}

bool TRegIniFile::ReadBool(const QString &section, const QString &name, bool def) const {
    // Case and surrounding blanks are ignored; any text other than 1, 0, true or false, or a
    // missing value, gives def.
    const QString s = ReadString(section, name, QString()).trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false"))
        return false;
    return def;
}

int TRegIniFile::ReadInteger(const QString &section, const QString &name, int def) const {
    bool ok = false;
    // An empty, missing or non-numeric text such as "12abc" fails toInt and gives def.
    const int v = ReadString(section, name, QString()).toInt(&ok);
    return ok ? v : def;
}

QString TRegIniFile::ReadString(const QString &section, const QString &name, const QString &def) const {
    QString raw;
    const std::optional<QVariant> v = m_files->find(escapePart(section), escapePart(name), &raw);
    if (!v || !v->isValid())
        return def;
    // QSettings splits a value at commas outside quotes; a string wanted is the text as written.
    if (v->typeId() == QMetaType::QStringList || v->typeId() == QMetaType::QVariantList)
        return raw;
    return v->toString();
}

void TRegIniFile::WriteValue(const QString &section, const QString &name, const QVariant &value) {
    const QString group = escapePart(section), key = escapePart(name);
    // Each write locks, reads, changes and replaces the user's file on its own; nothing is
    // batched.
    m_files->edit([&](TIniText &t) { return t.setValue(group, key, value); });
}

void TRegIniFile::WriteBool(const QString &section, const QString &name, bool value) {
    WriteValue(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegIniFile::WriteInteger(const QString &section, const QString &name, int value) {
    WriteValue(section, name, QString::number(value));
}

void TRegIniFile::WriteString(const QString &section, const QString &name, const QString &value) {
    WriteValue(section, name, value);
}

bool TRegIniFile::SectionExists(const QString &section) const {
    const QString group = escapePart(section);
    // A section with a header but no keys counts as absent, because only keys are looked at; every
    // source is checked.
    std::lock_guard lock(m_files->mutex);
    for (Files::Source &source : m_files->sources)
        if (!m_files->text(source).keys(group).isEmpty())
            return true;
    return false;
}

bool TRegIniFile::ValueExists(const QString &section, const QString &name) const {
    return m_files->find(escapePart(section), escapePart(name), nullptr).has_value();
}

QStringList TRegIniFile::ReadSection(const QString &section) const {
    const QString group = escapePart(section);
    QStringList names;
    std::lock_guard lock(m_files->mutex);
    for (Files::Source &source : m_files->sources)
        for (const QString &key : m_files->text(source).keys(group)) {
            const QString n = unescapePart(key);
            // Names from all sources are merged in the order they are first met, so a name found
            // in several files is listed once.
            if (!names.contains(n))
                names << n;
        }
    return names;
}

void TRegIniFile::DeleteKey(const QString &section, const QString &name) {
    const QString group = escapePart(section), key = escapePart(name);
    // Only the user's file is edited, so a value that a later source also holds is still read
    // after it is deleted here.
    m_files->edit([&](TIniText &t) { return t.remove(group, key); });
}

void TRegIniFile::EraseSection(const QString &section) {
    const QString group = escapePart(section);
    m_files->edit([&](TIniText &t) { return t.removeGroup(group); });
}

void TRegIniFile::sync() {
    std::lock_guard lock(m_files->mutex);
    for (Files::Source &source : m_files->sources)
        source.stamp.reset();
}

TRegIniFile &programSettings() {
    // The store is created on first use; a reference taken here must not be used after
    // destroyProgramSettings.
    if (!instance())
        instance() = std::make_unique<TRegIniFile>();
    return *instance();
}

void createProgramSettings() {
    if (!instance())
        instance() = std::make_unique<TRegIniFile>();
}

void destroyProgramSettings() { instance().reset(); }

bool programSettingsExist() { return static_cast<bool>(instance()); }
