// The cloud image host: imgbb. Each image goes as a form POST of its
// Base64 text to <base address>/1/upload with the API key in the query, and
// its public address comes back in the JSON answer. Nothing is logged and
// nothing is raised: any failure gives no address.
#pragma once

#include "backends/http_client.h"
#include "base/installation_settings.h"
#include "backends/object_storage.h"

class ImgBBImageHost : public ImageHost {
public:
    // The manager, when given, is not owned.
    explicit ImgBBImageHost(const InstallationSettings &settings, QNetworkAccessManager *manager = nullptr);

    // The "url" inside "data" of an answer of status 200 whose "success" is
    // true; none for any other answer, a missing url or one that is not text.
    // An empty byte array is sent like any other.
    QCoro::Task<std::optional<QString>> uploadImage(QByteArray bytes) override;

    // The body of an answer as text, by the charset its content type names
    // (decodeBodyText), Latin-1 when none is named, JSON included. None
    // when the bytes do not fit the charset.
    static std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QString m_baseUrl;
    QString m_apiKey;
    int m_timeoutMs;
    HttpClient m_http;
};
