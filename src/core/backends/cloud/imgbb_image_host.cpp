#include "backends/cloud/imgbb_image_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

ImgBBImageHost::ImgBBImageHost(const InstallationSettings &settings, QNetworkAccessManager *manager)
    : m_baseUrl(settings.imageHostBaseUrl), m_apiKey(settings.imageHostApiKey),
      m_timeoutMs(settings.requestTimeoutMs), m_http(manager)
{
    while (m_baseUrl.endsWith(u'/'))
        m_baseUrl.chop(1);
}

std::optional<QString> ImgBBImageHost::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }

    if (charset == "utf-8" || charset == "utf8") {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 127)
                return std::nullopt;
        }
    }
    return QString::fromLatin1(body);
}

QCoro::Task<std::optional<QString>> ImgBBImageHost::uploadImage(QByteArray bytes)
{
    const QByteArray form = "image=" + QUrl::toPercentEncoding(QString::fromLatin1(bytes.toBase64()));

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_baseUrl + QStringLiteral("/1/upload?key=")
                       + QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.body = form;
    request.timeoutMs = m_timeoutMs;
    const HttpResponse response = co_await m_http.send(std::move(request));

    if (response.status != 200 || (int(response.error) >= 1 && int(response.error) <= 199))
        co_return std::nullopt;
    const std::optional<QString> text = decodeBody(response.body, response.header("Content-Type"));
    if (!text)
        co_return std::nullopt;

    QJsonParseError parseError;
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
