/*
 * Thin wrapper over HttpClient that streams a GET into the caller's device and reports only the
 * status and any write failure.
 */
#include "services/web_file.h"

#include "backends/http_client.h"

QCoro::Task<WebFileAnswer> webfile::fetchInto(QUrl url, QIODevice *sink)
{
    HttpRequest request;
    request.url = url;
    request.sink = sink;
    HttpClient client;
    const HttpResponse response = co_await client.send(request);
    co_return WebFileAnswer{response.status, response.sinkFailed};
}

QString webfile::redactedAddress(const QUrl &url) { return redactedUrl(url); }
