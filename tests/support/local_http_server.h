// A loopback HTTP server for the cloud backends' tests: it records each
// request and answers with what the test's handler says, including answers
// that misbehave (a truncated body, a closed connection, no answer at all).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;
    QUrl url() const { return QUrl(QString::fromLatin1(target)); }
};

// The first whole request in the buffer, taken out of it; none while it
// has not all come.
std::optional<RecordedRequest> takeRequest(QByteArray &buffer);

struct CannedAnswer {
    // Truncated sends half the body it announces; CutShort sends the body
    // but announces 100 bytes more; both then hang up. Trickle sends the
    // head at once and then one byte of the body every 100 ms.
    enum class Mode { Normal, Truncated, CutShort, Close, Silent, Trickle };
    int status = 200;
    QByteArray contentType = "application/json; charset=UTF-8"; // empty: no header
    QByteArray body;
    Mode mode = Mode::Normal;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // the answer leaves this long after the request came

    static CannedAnswer json(int status, const QByteArray &body)
    {
        return {status, "application/json; charset=UTF-8", body};
    }
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<CannedAnswer(const RecordedRequest &)>;

    explicit LocalHttpServer(Handler handler = {});
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QList<RecordedRequest> requests;
    // Stops listening: new connections are refused.
    void close() { m_server.close(); }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

Q_SIGNALS:
    // A connection ended (the client hung up, or the server did).
    void hungUp();

private:
    void serve(QTcpSocket *socket);
    QTcpServer m_server;
    Handler m_handler;
};
