/*
 * Serves canned HTTP answers on a loopback port the system picks and records each request it
 * parses. Each connection has its own byte buffer; every read appends to it and takeRequest cuts
 * out one request once its headers and announced body have arrived. The handler's answer then
 * decides how the socket behaves: silent, closed without a reply, answered whole, answered with
 * less body than announced, cut in half, or trickled a byte at a time, optionally after a delay.
 * closedPort gives a loopback port with no listener.
 */
#include "support/local_http_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

LocalHttpServer::LocalHttpServer(Handler handler) : m_handler(std::move(handler))
{
    // Port 0 lets the system pick a free one.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several connections, so every pending one is taken.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The buffer lives as long as the connection; the disconnect handler deletes it.
            auto *buffer = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
                delete buffer;
                socket->deleteLater();
                Q_EMIT hungUp();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // At most one request is taken per read; bytes after it stay in the buffer until
                // more arrive.
                const std::optional<RecordedRequest> taken = takeRequest(*buffer);
                if (!taken)
                    return;
                const RecordedRequest &request = *taken;
                requests.append(request);
                const CannedAnswer answer =
                    m_handler ? m_handler(request) : CannedAnswer{404, "text/plain", "no handler"};
                switch (answer.mode) {
                // The request is recorded but the socket stays open with no reply, so the client
                // waits until its own time limit.
                case CannedAnswer::Mode::Silent: return; // never answers
                case CannedAnswer::Mode::Close: socket->disconnectFromHost(); return;
                default: break;
                }
                auto send = [socket, answer] {
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
                    if (!answer.contentType.isEmpty())
                        reply += "Content-Type: " + answer.contentType + "\r\n";
                    for (const auto &h : answer.headers)
                        reply += h.first + ": " + h.second + "\r\n";
                    const qsizetype announced =
                        answer.body.size() + (answer.mode == CannedAnswer::Mode::CutShort ? 100 : 0);
                    reply += "Content-Length: " + QByteArray::number(announced) + "\r\n";
                    reply += "Connection: close\r\n\r\n";
                    if (answer.mode == CannedAnswer::Mode::Trickle) {
                        socket->write(reply);
                        // Parented to the socket, so it goes when the socket is deleted.
                        auto *timer = new QTimer(socket);
                        auto sent = std::make_shared<qsizetype>(0);
                        // One byte per 100 ms tick, then a close on the tick after the last: a
                        // 5-byte body closes after about 600 ms.
                        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
                            if (*sent >= body.size()) {
                                timer->stop();
                                socket->disconnectFromHost();
                                return;
                            }
                            socket->write(body.mid((*sent)++, 1));
                        });
                        timer->start(100);
                        return;
                    }
                    if (answer.mode == CannedAnswer::Mode::Truncated)
                        reply += answer.body.left(answer.body.size() / 2);
                    else
                        reply += answer.body;
                    socket->write(reply);
                    socket->flush();
                    socket->disconnectFromHost();
                };
                if (answer.delayMs > 0)
                    QTimer::singleShot(answer.delayMs, socket, send);
                else
                    send();
            });
        }
    });
}

std::optional<RecordedRequest> takeRequest(QByteArray &buffer)
{
    // No blank line yet means the headers are incomplete: wait for more bytes.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    RecordedRequest request;
    // Split on the line feed only; trimming removes each line's carriage return.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // A request without Content-Length has an empty body.
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.insert(name, value);
        if (name == "content-length")
            length = value.toLongLong();
    }
    // The whole body must be present: with the blank line ending at 100, a length of 20 needs 124
    // bytes in the buffer.
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    // The consumed bytes go, so a following request starts at the buffer's front.
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

quint16 LocalHttpServer::closedPort()
{
    // Binds a free port, then closes it, so connecting there is refused unless something else
    // takes it in the meantime.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
