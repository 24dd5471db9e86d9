/*
 * Uploads one image to the imgbb service and returns the public address found in the JSON answer,
 * or nothing on any failure; the base address, API key and time-out are copied from the settings
 * once, at construction.
 */
#include "backends/cloud/imgbb_image_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

ImgBBImageHost::ImgBBImageHost(const InstallationSettings &settings, QNetworkAccessManager *manager)
    : m_baseUrl(settings.imageHostBaseUrl), m_apiKey(settings.imageHostApiKey), m_timeoutMs(settings.requestTimeoutMs),
      m_http(manager)
{
    // Trailing slashes are cut so that appending "/1/upload" never produces a double slash.
    while (m_baseUrl.endsWith(u'/'))
        m_baseUrl.chop(1);
}

std::optional<QString> ImgBBImageHost::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    // Passing false reads JSON that names no charset as Latin-1, like any other text.
    return decodeBodyText(body, contentType, /*unnamedJsonIsUtf8=*/false);
}

QCoro::Task<std::optional<QString>> ImgBBImageHost::uploadImage(QByteArray bytes)
{
    // The Base64 text is percent-encoded because '+', '/' and '=' would otherwise be misread
    // inside a form body.
    const QByteArray form = "image=" + QUrl::toPercentEncoding(QString::fromLatin1(bytes.toBase64()));

    HttpRequest request;
    request.method = "POST";
    request.url =
        QUrl(m_baseUrl + QStringLiteral("/1/upload?key=") + QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.body = form;
    request.timeoutMs = m_timeoutMs;
    const HttpResponse response = co_await m_http.send(std::move(request));

    // QNetworkReply error codes 1 to 199 are connection and proxy failures; HTTP error statuses
    // already fail the 200 check.
    if (response.status != 200 || (int(response.error) >= 1 && int(response.error) <= 199))
        co_return std::nullopt;
    const std::optional<QString> text = decodeBody(response.body, response.header("Content-Type"));
    if (!text)
        co_return std::nullopt;

    QJsonParseError parseError;
    // The decoded text goes back to UTF-8 for the parser, so a Latin-1 body is parsed by its
    // characters and not by its raw bytes.
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (answer.value(QStringLiteral("success")) != QJsonValue(true) || data.isUndefined() || data.isNull())
        co_return std::nullopt;
    if (!data.isObject())
        co_return std::nullopt;
    const QJsonValue url = data.toObject().value(QStringLiteral("url"));
    if (!url.isString())
        co_return std::nullopt;
    const QString address = url.toString();
    co_return address;
}
