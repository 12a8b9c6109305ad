#pragma once
// The declension adapter: full names, posts and unit names in a grammatical case, by the
// outside declension library libpadeg.so.
//
// The library is loaded by name on the first call (the normal library search, then the
// program's own folder, then ../lib beside it) and kept until the process ends; each call looks its export up by
// name, hands it the text in Windows-1251 with a buffer of the text's length + 10 bytes, and
// turns a non-zero result code into an error with the user's text. When the library cannot
// be loaded the call is abandoned silently (PadegAbort) and the next call tries again.
//
// The adapter serves one caller at a time (reports are built on the user-interface thread);
// a mutex keeps a stray second thread from corrupting it.
#include <QByteArray>
#include <QString>

#include <exception>
#include <mutex>
#include <stdexcept>

// An error of the declension library, with the text the user sees.
class PadegError : public std::runtime_error {
public:
    explicit PadegError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The silent abort: the operation is abandoned and no message is shown.
class PadegAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// One declension library, loaded on first use.
class PadegLibrary {
public:
    // The library's file name: a plain name is looked up by the system's library search,
    // then beside the program, then in ../lib beside the program's folder; a path is used as it is.
    static constexpr const char *defaultFileName = "libpadeg.so";

    explicit PadegLibrary(const QString &fileName = QString::fromLatin1(defaultFileName));
    ~PadegLibrary();
    PadegLibrary(const PadegLibrary &) = delete;
    PadegLibrary &operator=(const PadegLibrary &) = delete;

    // The adapter operations: 8-bit (Windows-1251) text in and out; nPadeg is passed on as it is.
    QByteArray fioPadeg(const QByteArray &fio, qint32 nPadeg);
    QByteArray appointmentPadeg(const QByteArray &post, qint32 nPadeg);
    QByteArray officePadeg(const QByteArray &office, qint32 nPadeg);

    bool isLoaded() const;
    int loadCount() const;        // times the library was actually loaded (0 or 1)
    qint32 lastResult() const;    // the last result code the library returned
    QString fileName() const { return m_fileName; }

    // The process-wide adapter over libpadeg.so.
    static PadegLibrary &instance();

    // The user's text of a non-zero result code.
    static QString errorText(qint32 code);

private:
    QByteArray call(const char *exportName, const QByteArray &text, qint32 nPadeg);
    void *load();

    QString m_fileName;
    void *m_handle = nullptr;
    int m_loadCount = 0;
    qint32 m_lastResult = 0;
    mutable std::mutex m_mutex;
};

// The report functions: text in any script's string, converted to Windows-1251 for the
// library (characters it cannot hold become '?') and back.
QString FIOPadeg(const QString &FIO, qint32 nPadeg);
QString PostPadeg(const QString &post, qint32 nPadeg);
QString OfficePadeg(const QString &office, qint32 nPadeg);

// Windows-1251 conversions used at the library boundary.
QByteArray toWindows1251(const QString &text);
QString fromWindows1251(const QByteArray &bytes);
