/*
 * Collects Qt log messages for LogCapture and creates or removes a test's s3rver bucket over plain
 * HTTP. The captured lines and the handler being replaced live in file-level globals that one
 * mutex guards.
 */
#include "support/test_backends.h"

#include "backends/http_client.h"
#include "base/failure.h"

#include <QMutex>
#include <QRandomGenerator>

namespace {
QStringList g_lines;
QMutex g_mutex;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    // Debug messages stay in the list only; every other kind still reaches the handler installed
    // before.
    if (g_previous && type != QtDebugMsg)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    // Each new capture starts from an empty list, so lines from an earlier capture never show.
    g_lines.clear();
    g_previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() { qInstallMessageHandler(g_previous); }

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &line : lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QString S3rverBucket::create(const QString &prefix)
{
    const QString endpoint = qEnvironmentVariable("BV_TEST_S3_ENDPOINT");
    if (endpoint.isEmpty())
        return QString();
    host = endpoint.section(u':', 0, 0);
    // "localhost:4569" gives host "localhost" and port 4569; a value without a colon leaves port
    // 0, so available() stays false.
    port = quint16(endpoint.section(u':', 1, 1).toUInt());
    name = prefix + QString::number(QRandomGenerator::global()->generate64(), 16);
    HttpClient http;
    HttpRequest make;
    make.method = "PUT";
    make.url = QUrl(QStringLiteral("http://%1:%2/%3").arg(host).arg(port).arg(name));
    const HttpResponse made = await(http.send(make));
    // Only 200 counts as created; any other status, a transport failure included, becomes the
    // returned text.
    if (made.status == 200)
        return QString();
    return QStringLiteral("s3rver did not create the bucket: %1 %2").arg(made.status).arg(made.transportError());
}

void S3rverBucket::drop()
{
    if (!available())
        return;
    HttpClient http;
    HttpRequest drop;
    drop.method = "DELETE";
    drop.url = QUrl(QStringLiteral("http://%1:%2/%3").arg(host).arg(port).arg(name));
    await(http.send(drop));
}
