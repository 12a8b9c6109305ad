/*
 * Passes full names, posts and offices, together with a case number, to functions of a shared
 * library loaded at run time. The free functions convert Qt text to Windows-1251, hand it to the
 * single process-wide PadegLibrary, and convert the returned bytes back. PadegLibrary loads the
 * library lazily on the first call and keeps the handle until it is destroyed. Every call runs
 * under its mutex, so loading, the library call and the recorded last result never interleave
 * between threads.
 */
#include "padegFIO.h"

#include "cp1251.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using PadegExport = int32_t (*)(const char *, int32_t, char *, int32_t *);

// Without a QCoreApplication the folder comes from the running executable's link under /proc,
// which exists on Linux.
QString programDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

PadegError::PadegError(const QString &text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

// UTF-16 code units are converted one by one, so each Cyrillic letter becomes a single byte.
QByteArray toWindows1251(const QString &text) {
    const auto encoded = cp1251::encode(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())));
    return QByteArray(encoded.data(), qsizetype(encoded.size()));
}

QString fromWindows1251(const QByteArray &bytes) {
    const auto decoded = cp1251::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return QString::fromUtf16(decoded.data(), qsizetype(decoded.size()));
}

PadegLibrary::PadegLibrary(const QString &fileName) : m_fileName(fileName) {}

PadegLibrary::~PadegLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

// Constructed on first use with its default file name and destroyed at exit, which closes the
// library.
PadegLibrary &PadegLibrary::instance() {
    static PadegLibrary library;
    return library;
}

bool PadegLibrary::isLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}

int PadegLibrary::loadCount() const {
    std::lock_guard lock(m_mutex);
    return m_loadCount;
}

qint32 PadegLibrary::lastResult() const {
    std::lock_guard lock(m_mutex);
    return m_lastResult;
}

QString PadegLibrary::errorText(qint32 code) {
    switch (code) {
    case -1: return QStringLiteral("Недопустимое значение падежа");
    case -2: return QStringLiteral("Недопустимое значение рода");
    case -3: return QStringLiteral("Размер буфера недостаточен для размещения результата преобразования ФИО");
    default: return QStringLiteral("Неизвестный код ошибки: ") + QString::number(code);
    }
}

// Called by call with m_mutex already held. A failed load is not remembered, so every later call
// tries again; a loaded handle is reused, so m_loadCount never exceeds 1.
void *PadegLibrary::load() {
    if (m_handle)
        return m_handle;
    const QByteArray name = QFile::encodeName(m_fileName);
    void *handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    // The extra folders are tried only for a bare file name; a name containing a slash is used
    // only as given.
    if (!handle && !m_fileName.contains(QLatin1Char('/'))) {
        // Beside the program, then in ../lib beside its folder.
        const QDir dir(programDir());
        for (const QString &candidate : {dir.filePath(m_fileName), dir.filePath(QStringLiteral("../lib/") + m_fileName)}) {
            handle = dlopen(QFile::encodeName(QDir::cleanPath(candidate)).constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
        }
    }
    if (handle) {
        m_handle = handle;
        ++m_loadCount;
    }
    return m_handle;
}

QByteArray PadegLibrary::call(const char *exportName, const QByteArray &text, qint32 nPadeg) {
    std::lock_guard lock(m_mutex);
    void *handle = load();
    if (!handle)
        throw PadegAbort();
    QByteArray result;
    // The symbol is looked up on every call; a missing export raises PadegError rather than
    // PadegAbort.
    auto fn = reinterpret_cast<PadegExport>(dlsym(handle, exportName));
    if (!fn)
        throw PadegError(QStringLiteral("Функция '%1' в библиотеке PADEG.DLL не найдена")
                             .arg(QString::fromLatin1(exportName)));
    // The input stops at its first zero byte, as a zero-terminated text does.
    const QByteArray input(text.constData(), qsizetype(qstrlen(text.constData())));
    // The output buffer is the input length plus 10 bytes, so an 11-byte name gets 21. length
    // passes that size to the library and comes back holding the result's length.
    std::vector<char> buffer(std::size_t(input.size()) + 10);
    int32_t length = int32_t(buffer.size());
    const int32_t code = fn(input.constData(), nPadeg, buffer.data(), &length);
    // The code is stored before the error check, so lastResult reports failure codes too.
    m_lastResult = code;
    if (code != 0)
        throw PadegError(errorText(code));
    // Never read past the buffer, whatever length the library reports.
    length = std::clamp<int32_t>(length, 0, int32_t(buffer.size()));
    result = QByteArray(buffer.data(), length);
    return result;
}

QByteArray PadegLibrary::fioPadeg(const QByteArray &fio, qint32 nPadeg) {
    return call("GetFIOPadegFSAS", fio, nPadeg);
}

QByteArray PadegLibrary::appointmentPadeg(const QByteArray &post, qint32 nPadeg) {
    return call("GetAppointmentPadeg", post, nPadeg);
}

QByteArray PadegLibrary::officePadeg(const QByteArray &office, qint32 nPadeg) {
    return call("GetOfficePadeg", office, nPadeg);
}

// The text goes through Windows-1251 in both directions.
QString FIOPadeg(const QString &FIO, qint32 nPadeg) {
    return fromWindows1251(PadegLibrary::instance().fioPadeg(toWindows1251(FIO), nPadeg));
}

QString PostPadeg(const QString &post, qint32 nPadeg) {
    return fromWindows1251(PadegLibrary::instance().appointmentPadeg(toWindows1251(post), nPadeg));
}

QString OfficePadeg(const QString &office, qint32 nPadeg) {
    return fromWindows1251(PadegLibrary::instance().officePadeg(toWindows1251(office), nPadeg));
}
