// The network module (see network_module.h): Qt's network library behind
// the program's own calls. Built as bv_network and loaded at the first use.
#include "backends/network/network_module.h"

#include <QAbstractSocket>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

QNetworkAccessManager *makeManager() { return new QNetworkAccessManager; }

// The handlers set up below write into response, refusedStatus and overrun, which are locals of
// this coroutine, while it waits at co_await reply.
QCoro::Task<HttpResponse> sendRequest(QNetworkAccessManager *manager, HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    req.setTransferTimeout(HttpClient::boundedTimeoutMs(request.timeoutMs));
    // A credential must never reach another server: such a request decides
    // each redirect itself below.
    const bool credential = request.followRedirects && carriesCredential(request);
    // Without following, the 3xx answer itself comes back. A request carrying a credential needs
    // the redirected handler below to allow each hop. Every other request follows redirects unless
    // one would go from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     !request.followRedirects ? QNetworkRequest::ManualRedirectPolicy
                     : credential             ? QNetworkRequest::UserVerifiedRedirectPolicy
                                              : QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = nullptr;
    // A DELETE with a body goes through sendCustomRequest, because deleteResource sends no body.
    if (request.method == "GET")
        reply = manager->get(req);
    else if (request.method == "DELETE" && request.body.isEmpty())
        reply = manager->deleteResource(req);
    else
        reply = manager->sendCustomRequest(req, request.method, request.body);

    HttpResponse response;
    if (QIODevice *sink = request.sink) {
        // A success is streamed into the sink chunk by chunk, while a status of 300 or more is
        // kept in body instead. Once a write comes up short, sinkFailed stays set and later chunks
        // are dropped.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, sink, &response] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray chunk = reply->readAll();
            if (status >= 300)
                response.body += chunk;
            else if (!response.sinkFailed && sink->write(chunk) != chunk.size())
                response.sinkFailed = true;
        });
    }

    int refusedStatus = 0;
    if (credential) {
        const QUrl origin = request.url;
        // Each hop is resolved against the first address. A relative "/next" stays on the same
        // origin and is allowed; any other origin marks the answer refused, keeps the redirect's
        // status and aborts the reply.
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, origin, &response, &refusedStatus](const QUrl &to) {
                             if (sameOrigin(origin, origin.resolved(to))) {
                                 Q_EMIT reply->redirectAllowed();
                                 return;
                             }
                             response.redirectRefused = true;
                             refusedStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             // Not from inside the reply's own signal.
                             QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                         });
    }

    bool overrun = false;
    // deadlineMs bounds the whole exchange, while the transfer timeout only limits a stall. The
    // timer is a child of the reply, so it is deleted along with it.
    if (request.deadlineMs > 0) {
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, &overrun] {
            overrun = true;
            reply->abort();
        });
        deadline->start(request.deadlineMs);
    }

    co_await reply;

    // An expired deadline overrides whatever the reply reports: the abort leaves only part of an
    // answer, so the status becomes 0 and the body is emptied.
    if (overrun) {
        response.timedOut = true;
        response.error = QNetworkReply::TimeoutError;
        response.status = 0;
        response.body.clear();
        reply->deleteLater();
        co_return response;
    }
    // Under the manual policy, a 3xx status is the answer itself, and it is flagged as a redirect
    // the caller did not follow.
    if (!request.followRedirects) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.redirectRefused = status >= 300 && status < 400;
    }
    // Reached only after a cross-origin hop was refused. The status is the one the redirect
    // carried, or 300 when that one was not 3xx.
    if (response.redirectRefused && request.followRedirects) {
        // The answer is the redirect itself; the abort that ended it is no
        // transport failure.
        response.status = refusedStatus >= 300 && refusedStatus < 400 ? refusedStatus : 300;
        response.error = QNetworkReply::NoError;
        response.headers.clear();
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        reply->deleteLater();
        co_return response;
    }
    // A reply with no HTTP answer has no status attribute, which converts to 0. The sink test
    // below relies on this.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.timedOut =
        reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
    const QByteArray rest = reply->readAll();
    // The tail after the last readyRead follows the same rule as the chunks: a status from 1 to
    // 299 goes to the sink, and a status of 0 or 300 and above stays in body.
    if (request.sink && response.status > 0 && response.status < 300) {
        if (!response.sinkFailed && request.sink->write(rest) != rest.size())
            response.sinkFailed = true;
    } else {
        response.body += rest;
    }
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    reply->deleteLater();
    co_return response;
}

bool isLoopbackAddress(const QString &host)
{
    // An address, not a name that merely begins like one ("127.0.0.1.example.com").
    QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost"))
        return true;
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

// Valid only for connections this server handed out, which QTcpServer creates as QTcpSocket
// objects.
QAbstractSocket *socketOf(QIODevice *connection) { return static_cast<QAbstractSocket *>(connection); }

// Implements SocketServer over a single QTcpServer, forwarding each call to it or to the
// connection's socket.
class TcpSocketServer final : public network::SocketServer {
public:
    // The backlog and pending limits are set before listen. The server binds to the IPv4 loopback
    // address only.
    bool listenOnLoopback(quint16 port, int backlog, int maxPending) override
    {
        m_server.setListenBacklogSize(backlog);
        m_server.setMaxPendingConnections(maxPending);
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    bool isListening() const override { return m_server.isListening(); }
    quint16 port() const override { return m_server.serverPort(); }
    QString errorString() const override { return m_server.errorString(); }
    void close() override { m_server.close(); }
    void pauseAccepting() override { m_server.pauseAccepting(); }
    void resumeAccepting() override { m_server.resumeAccepting(); }
    bool hasPendingConnections() const override { return m_server.hasPendingConnections(); }
    QIODevice *nextPendingConnection() override { return m_server.nextPendingConnection(); }
    void setHandlers(QObject *context, std::function<void()> newConnection, std::function<void()> acceptError) override
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, context, std::move(newConnection));
        // The socket error is dropped, so the handler learns only that accepting failed. The
        // context object decides the thread both handlers run on, and their connection ends when
        // it is deleted.
        QObject::connect(&m_server, &QTcpServer::acceptError, context,
                         [acceptError = std::move(acceptError)](QAbstractSocket::SocketError) { acceptError(); });
    }
    qintptr descriptor(QIODevice *connection) const override { return socketOf(connection)->socketDescriptor(); }
    // LowDelayOption turns off Nagle's delay on small writes. A readBuffer of 0 leaves Qt's
    // read-ahead unlimited.
    void prepare(QIODevice *connection, qint64 readBuffer) override
    {
        socketOf(connection)->setReadBufferSize(readBuffer);
        socketOf(connection)->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    void abort(QIODevice *connection) override { socketOf(connection)->abort(); }
    void disconnectFromHost(QIODevice *connection) override { socketOf(connection)->disconnectFromHost(); }
    QMetaObject::Connection onDisconnected(QIODevice *connection, QObject *context, std::function<void()> then) override
    {
        return QObject::connect(socketOf(connection), &QAbstractSocket::disconnected, context, std::move(then));
    }

private:
    QTcpServer m_server;
};

network::SocketServer *makeServer() { return new TcpSocketServer; }

} // namespace

// The library's only export, looked up by name through C linkage. The table is a function-local
// static, so every call returns the same address.
extern "C" Q_DECL_EXPORT const network::Module *bv_networkModule()
{
    static const network::Module module{&makeManager, &sendRequest, &isLoopbackAddress, &makeServer};
    return &module;
}
