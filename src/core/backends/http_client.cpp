#include "backends/http_client.h"

#include <QCoroNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
        return QStringLiteral("The request timed out.");
    switch (error) {
    case QNetworkReply::NoError: return QString();
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("The connection was refused.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("The server closed the connection.");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("The server's host name was not found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("The request timed out.");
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

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    // Never a request without a time-out: Qt reads 0 as none.
    const bool bounded = request.timeoutMs > 0 && request.timeoutMs <= HttpRequest::kMaxTimeoutMs;
    req.setTransferTimeout(bounded ? request.timeoutMs : HttpRequest::kDefaultTimeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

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

    co_await reply;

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

QString redactedUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}
