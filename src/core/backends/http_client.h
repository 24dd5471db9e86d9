// A small HTTP client over QNetworkAccessManager for the cloud backends:
// one coroutine per request, a time-out on every request, and failure texts
// that never carry the request's address (its query may hold a key) nor its
// headers (they may hold a token). The requests are sent by the network
// module (backends/network), loaded at the first one; the manager given,
// or else one of the client's own made then, sends them.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <optional>
#include <utility>

struct HttpResponse {
    int status = 0; // 0 when no answer came back
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
    bool sinkFailed = false; // writing into the request's sink failed
    // A redirect to another origin that was not followed because the
    // request carries a credential: status is then the redirect's 3xx.
    bool redirectRefused = false;

    bool answered() const { return status > 0; }
    QByteArray header(const QByteArray &name) const;
    // A short English description of a transport failure ("timed out",
    // "connection refused", ...), without the address.
    QString transportError() const;
    // transportError() of a request that got no answer in time.
    static QString timedOutText() { return QStringLiteral("The request timed out."); }
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Milliseconds without progress before the request is given up; a
    // value of 0 or less, or over ten minutes, gives the default.
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kMaxTimeoutMs = 600000;
    int timeoutMs = kDefaultTimeoutMs;
    // Milliseconds from the start after which the request is given up even
    // while data still trickles in; 0: no such limit, only the stall
    // time-out above. An overrun reads as timedOut.
    int deadlineMs = 0;
    // False: no redirect is followed, whatever the request carries; the
    // answer is the redirect itself (its 3xx status, redirectRefused set).
    bool followRedirects = true;
    // When set, the body of a successful answer (status below 300) is
    // written here as it arrives instead of being kept in memory.
    QIODevice *sink = nullptr;
};

class HttpClient {
public:
    explicit HttpClient(QNetworkAccessManager *manager = nullptr);
    ~HttpClient();

    // Never raises for an HTTP status or a transport failure: the response
    // tells. The body is read whole.
    //
    // Redirects: a request that carries a credential (see
    // carriesCredential) follows a redirect only within its own origin
    // (scheme, host and port); any other redirect is answered with its 3xx
    // status and redirectRefused, never sent on. A request without one
    // follows redirects that are not less safe (never https to http).
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // The time-out a request is sent with: its own, or the default when
    // that is 0 or less or over ten minutes (Qt reads 0 as none).
    static int boundedTimeoutMs(int requestedMs);

private:
    QNetworkAccessManager *m_manager;
    bool m_owned;
};

// Whether a request may carry something that opens an account: an
// Authorization header or any header other than the plain content ones
// (an API key, a session token, a signature's headers), a query item whose
// name speaks of a key, token, signature, credential, secret or password,
// or a user name in the address. Unknown headers count as credentials.
bool carriesCredential(const HttpRequest &request);

// The text of an answer's body by the character set its Content-Type
// names: the named set when it is known (UTF-8, Latin-1, US-ASCII, UTF-16,
// UTF-32), Latin-1 for a name that is not. Without a name: UTF-8 for JSON
// ("application/json", "...+json") when unnamedJsonIsUtf8, Latin-1 for
// everything else. None when the bytes break the named set (an invalid
// UTF-8 sequence, a byte beyond US-ASCII).
std::optional<QString> decodeBodyText(const QByteArray &body, const QByteArray &contentType,
                                      bool unnamedJsonIsUtf8 = true);

// The host names and addresses of this computer's loopback interface
// ("localhost", 127.x.x.x, ::1).
bool isLoopbackHost(const QString &host);

// The address with its query removed, for log lines.
QString redactedUrl(const QUrl &url);
