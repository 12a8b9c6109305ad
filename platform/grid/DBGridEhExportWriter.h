/*
 * Gathers output in one buffer and writes it to the device in large pieces. bytes and utf8 append,
 * then flush once the buffer reaches the chunk size (1 MiB by default); the destructor flushes the
 * rest. A short write throws std::runtime_error carrying the device's error string, from the
 * destructor as well.
 */
#pragma once
// What the export formats share: buffered writing to the device.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringEncoder>

#include <stdexcept>

namespace gridexport {

class Writer {
public:
    explicit Writer(QIODevice &out, int chunk = 1 << 20) : m_out(out), m_chunk(chunk) { m_buf.reserve(chunk + 4096); }
    ~Writer() noexcept(false) { flush(); }
    void bytes(const QByteArray &b) {
        m_buf += b;
        if (m_buf.size() >= m_chunk)
            flush();
    }
    void bytes(const char *s) { bytes(QByteArray(s)); }
    // The text as UTF-8, encoded straight into the buffer.
    void utf8(QStringView s) {
        const qsizetype used = m_buf.size();
        // requiredSpace is an upper bound, so the buffer is grown first and then shrunk to what
        // the encoder actually wrote.
        m_buf.resize(used + m_encoder.requiredSpace(s.size()));
        char *end = m_encoder.appendToBuffer(m_buf.data() + used, s);
        m_buf.resize(end - m_buf.constData());
        if (m_buf.size() >= m_chunk)
            flush();
    }
    void flush() {
        if (m_buf.isEmpty())
            return;
        if (m_out.write(m_buf) != m_buf.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(m_out.errorString()).toStdString());
        m_buf.resize(0);
    }

private:
    QIODevice &m_out;
    const int m_chunk;
    QByteArray m_buf;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

inline const char kUtf8Bom[] = "\xEF\xBB\xBF";

} // namespace gridexport
