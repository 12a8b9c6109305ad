#pragma once
// A small HTTP/1.1 server on loopback for the update tests: fixed answers by path, redirects,
// bodies sent slowly in pieces, and the list of every request target it was asked for.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kalmora::test {

struct HttpAnswer {
    HttpAnswer(int status = 200, const QByteArray &body = {}, const QByteArray &location = {}, int pieceSize = 0,
               int pieceIntervalMs = 0)
        : status(status), body(body), location(location), pieceSize(pieceSize), pieceIntervalMs(pieceIntervalMs) {}
    int status;  // 0: no answer at all
    QByteArray body;
    QByteArray location;  // for redirects
    int pieceSize;        // > 0: the body goes in pieces of this size ...
    int pieceIntervalMs;  // ... one every this many milliseconds
};

class LoopbackHttp : public QObject {
public:
    LoopbackHttp() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:PORT" + path
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    void set(const QString &path, const HttpAnswer &answer) { m_answers.insert(path, answer); }
    void remove(const QString &path) { m_answers.remove(path); }
    // Request targets (path and query) in the order they came.
    QStringList requests;
    // Value of the User-Agent header of the last request.
    QByteArray lastAgent;

private:
    void serve(QTcpSocket *socket) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            const QString target = QString::fromLatin1(first.value(1));
            for (const QByteArray &line : lines)
                if (line.toLower().startsWith("user-agent:"))
                    lastAgent = line.mid(11).trimmed();
            requests << target;
            const QString path = target.section(u'?', 0, 0);
            answer(socket, m_answers.value(path, HttpAnswer{404, "not found", {}, 0, 0}));
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static QByteArray reason(int status) {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    void answer(QTcpSocket *socket, const HttpAnswer &a) {
        if (a.status == 0)
            return;  // a site that hangs: the request is taken and never answered
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
        if (!a.location.isEmpty())
            head += "Location: " + a.location + "\r\n";
        head += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(a.body.size())
                + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        if (a.pieceSize <= 0) {
            socket->write(a.body);
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        auto offset = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guard, timer, offset, a] {
            if (!guard)
                return;
            guard->write(a.body.mid(*offset, a.pieceSize));
            *offset += a.pieceSize;
            if (*offset >= a.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(a.pieceIntervalMs);
    }

    QTcpServer m_server;
    QHash<QString, HttpAnswer> m_answers;
};

} // namespace kalmora::test
