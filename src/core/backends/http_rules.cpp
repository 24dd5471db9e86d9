// The rules of a request that both the program and the network module
// apply: which requests carry a credential, and the time-out they are sent
// with.
#include "backends/http_client.h"

// Headers are trimmed and lowercased before the lookup, so " Content-Type" counts as plain, while
// any other header, such as X-Api-Key, makes the request carry a credential.
bool carriesCredential(const HttpRequest &request)
{
    static const QList<QByteArray> plainHeaders{"content-type",      "content-length",
                                                "content-encoding",  "accept",
                                                "accept-language",   "accept-encoding",
                                                "user-agent",        "range",
                                                "if-none-match",     "if-match",
                                                "if-modified-since", "cache-control"};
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
    // Each item's name is its text before the first '=', matched by substring without case:
    // "apiKey" and "monkey" both hit "key", "signature" hits "sig", "author" hits "auth".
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

int HttpClient::boundedTimeoutMs(int requestedMs)
{
    // For example, 0 and -5 give 30000, 600000 stays 600000, and 600001 gives 30000.
    const bool bounded = requestedMs > 0 && requestedMs <= HttpRequest::kMaxTimeoutMs;
    return bounded ? requestedMs : HttpRequest::kDefaultTimeoutMs;
}
