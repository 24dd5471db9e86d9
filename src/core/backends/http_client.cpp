/*
 * Implements the response helpers and the client's sending. send loads the network module at the
 * first request, makes the client's own manager then if none was given, and awaits the module's
 * task for the request. Without a module it returns an unanswered response carrying
 * UnknownNetworkError. decodeBodyText chooses a decoder from the Content-Type's charset parameter,
 * while isLoopbackHost defers to the module.
 */
#include "backends/http_client.h"

#include "backends/network/network_module.h"

#include <QStringDecoder>

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // Names match case-insensitively and the first match wins; a missing header gives an empty
    // array, the same as one sent empty.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QString HttpResponse::transportError() const
{
    // Checked before the error code, so a time-out reads the same whatever error the reply ended
    // with.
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
    // Only the error's number is shown, never the address.
    default: return QStringLiteral("A network error occurred (%1).").arg(int(error));
    }
}

// Owned only when none was given, so the manager made later in send is the one released here.
HttpClient::HttpClient(QNetworkAccessManager *manager) : m_manager(manager), m_owned(manager == nullptr) {}

HttpClient::~HttpClient()
{
    // A client often ends with the coroutine that awaited its reply, and
    // that coroutine resumes inside the reply's own signal (a time-out
    // fires from a timer the reply owns): deleting the manager there would
    // delete the reply under its running slot.
    if (m_owned && m_manager)
        static_cast<QObject *>(m_manager)->deleteLater();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    const network::Module *net = network::module();
    // The status stays 0, so answered() is false.
    if (!net) {
        HttpResponse unsent;
        unsent.error = QNetworkReply::UnknownNetworkError;
        co_return unsent;
    }
    // Made once and reused by every later send of this client.
    if (!m_manager)
        m_manager = net->makeManager();
    QCoro::Task<HttpResponse> sending = net->send(m_manager, std::move(request));
    co_return co_await std::move(sending);
}

std::optional<QString> decodeBodyText(const QByteArray &body, const QByteArray &contentType, bool unnamedJsonIsUtf8)
{
    const QList<QByteArray> params = contentType.split(';');
    QByteArray charset;
    // Index 0 is the media type, so parameters start at 1; when charset appears twice, the last
    // one wins.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            // A quoted name such as "UTF-8" in quotes becomes utf-8.
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2).trimmed();
        }
    }
    if (charset.isEmpty()) {
        const QByteArray mime = params.value(0).trimmed().toLower();
        const bool json = mime == "application/json" || (mime.startsWith("application/") && mime.endsWith("+json"));
        // For example, "application/vnd.api+json" without a charset decodes as UTF-8, while
        // "text/plain" decodes as Latin-1.
        return json && unnamedJsonIsUtf8 ? QString::fromUtf8(body) : QString::fromLatin1(body);
    }
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 127)
                return std::nullopt;
        }
        // Every byte is 127 or below here, so Latin-1 reads it exactly as ASCII.
        return QString::fromLatin1(body);
    }
    // The system's own encoding is no name a server can mean.
    if (charset != "system" && charset != "locale") {
        if (const auto encoding = QStringConverter::encodingForName(charset.constData())) {
            // Stateless makes this call independent of any other; hasError reports a sequence
            // invalid in the named encoding.
            QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(body);
            if (decoder.hasError())
                return std::nullopt;
            return text;
        }
    }
    // Names Qt does not know, and "system" or "locale", fall back to Latin-1.
    return QString::fromLatin1(body);
}

bool isLoopbackHost(const QString &host)
{
    const network::Module *net = network::module();
    return net && net->isLoopbackAddress(host);
}

// User info is removed as well, so a user name or password never reaches a log.
QString redactedUrl(const QUrl &url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(); }
