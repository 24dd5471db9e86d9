#include "backends/http_client.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

} // namespace

bool carriesCredential(const HttpRequest &request)
{
    static const QList<QByteArray> plainHeaders{"content-type",  "content-length", "content-encoding",
                                                "accept",        "accept-language", "accept-encoding",
                                                "user-agent",    "range",           "if-none-match",
                                                "if-match",      "if-modified-since", "cache-control"};
    for (const auto &h : request.headers) {
        if (!plainHeaders.contains(h.first.trimmed().toLower()))
            return true;
    }
    if (!request.url.userName().isEmpty() || !request.url.password().isEmpty())
        return true;
    static const QList<QLatin1String> secretWords{QLatin1String("key"),    QLatin1String("token"),
                                                  QLatin1String("sig"),    QLatin1String("credential"),
                                                  QLatin1String("secret"), QLatin1String("password"),
                                                  QLatin1String("auth")};
    const QString query = request.url.query(QUrl::FullyDecoded);
    for (const QString &item : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0);
        for (const QLatin1String &word : secretWords) {
            if (name.contains(word, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QString HttpResponse::transportError() const
{
    if (timedOut)
        return timedOutText();
    switch (error) {
    case QNetworkReply::NoError: return QString();
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("The connection was refused.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("The server closed the connection.");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("The server's host name was not found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return timedOutText();
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("The secure connection failed.");
    default: return QStringLiteral("A network error occurred (%1).").arg(int(error));
    }
}

HttpClient::HttpClient(QNetworkAccessManager *manager)
    : m_manager(manager ? manager : new QNetworkAccessManager), m_owned(manager == nullptr)
{
}

HttpClient::~HttpClient()
{
    // A client often ends with the coroutine that awaited its reply, and
    // that coroutine resumes inside the reply's own signal (a time-out
    // fires from a timer the reply owns): deleting the manager there would
    // delete the reply under its running slot.
    if (m_owned)
        m_manager->deleteLater();
}

int HttpClient::boundedTimeoutMs(int requestedMs)
{
    const bool bounded = requestedMs > 0 && requestedMs <= HttpRequest::kMaxTimeoutMs;
    return bounded ? requestedMs : HttpRequest::kDefaultTimeoutMs;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    req.setTransferTimeout(boundedTimeoutMs(request.timeoutMs));
    // A credential must never reach another server: such a request decides
    // each redirect itself below.
    const bool credential = request.followRedirects && carriesCredential(request);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     !request.followRedirects ? QNetworkRequest::ManualRedirectPolicy
                     : credential             ? QNetworkRequest::UserVerifiedRedirectPolicy
                                              : QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = nullptr;
    if (request.method == "GET")
        reply = m_manager->get(req);
    else if (request.method == "DELETE" && request.body.isEmpty())
        reply = m_manager->deleteResource(req);
    else
        reply = m_manager->sendCustomRequest(req, request.method, request.body);

    HttpResponse response;
    if (QIODevice *sink = request.sink) {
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
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, &response, &refusedStatus](const QUrl &to) {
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

    if (overrun) {
        response.timedOut = true;
        response.error = QNetworkReply::TimeoutError;
        response.status = 0;
        response.body.clear();
        reply->deleteLater();
        co_return response;
    }
    if (!request.followRedirects) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.redirectRefused = status >= 300 && status < 400;
    }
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
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.timedOut = reply->error() == QNetworkReply::OperationCanceledError
                        || reply->error() == QNetworkReply::TimeoutError;
    const QByteArray rest = reply->readAll();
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

std::optional<QString> decodeBodyText(const QByteArray &body, const QByteArray &contentType, bool unnamedJsonIsUtf8)
{
    const QList<QByteArray> params = contentType.split(';');
    QByteArray charset;
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2).trimmed();
        }
    }
    if (charset.isEmpty()) {
        const QByteArray mime = params.value(0).trimmed().toLower();
        const bool json = mime == "application/json" || (mime.startsWith("application/") && mime.endsWith("+json"));
        return json && unnamedJsonIsUtf8 ? QString::fromUtf8(body) : QString::fromLatin1(body);
    }
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 127)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    }
    // The system's own encoding is no name a server can mean.
    if (charset != "system" && charset != "locale") {
        if (const auto encoding = QStringConverter::encodingForName(charset.constData())) {
            QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(body);
            if (decoder.hasError())
                return std::nullopt;
            return text;
        }
    }
    return QString::fromLatin1(body);
}

bool isLoopbackHost(const QString &host)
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

QString redactedUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}
