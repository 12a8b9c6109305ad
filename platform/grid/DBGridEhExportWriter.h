#pragma once
// What the export formats share: buffered writing to the device and the text helpers.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <stdexcept>

namespace gridexport {

class Writer {
public:
    explicit Writer(QIODevice &out) : m_out(out) { m_buf.reserve(kChunk + 4096); }
    ~Writer() noexcept(false) { flush(); }
    void bytes(const QByteArray &b) {
        m_buf += b;
        if (m_buf.size() >= kChunk)
            flush();
    }
    void bytes(const char *s) { bytes(QByteArray(s)); }
    void utf8(const QString &s) { bytes(s.toUtf8()); }
    void flush() {
        if (m_buf.isEmpty())
            return;
        if (m_out.write(m_buf) != m_buf.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(m_out.errorString()).toStdString());
        m_buf.clear();
    }

private:
    static constexpr int kChunk = 1 << 20;
    QIODevice &m_out;
    QByteArray m_buf;
};

inline const char kUtf8Bom[] = "\xEF\xBB\xBF";

inline QString oneLine(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

} // namespace gridexport
