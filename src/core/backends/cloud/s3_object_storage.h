// The cloud object store: an S3-compatible bucket (Cloudflare R2) reached
// over path-style addresses ("/<bucket>/<key>") with requests signed by
// Signature Version 4 for the service "s3". Each bucket's region is looked
// up once and kept. Failures are raised as Failure with Domain::Storage:
// "not-found", "permission-denied", "invalid-argument", "unavailable" (no
// answer came) or "unknown".
#pragma once

#include "base/clock.h"
#include "backends/http_client.h"
#include "base/installation_settings.h"
#include "backends/object_storage.h"
#include "backends/cloud/sigv4.h"

#include <QHash>
#include <QString>

class S3ObjectStorage : public ObjectStorage {
public:
    // The settings give the endpoint, the keys, the bucket and the time-out
    // of every request. A bad bucket name or endpoint does not raise here:
    // every operation raises it, so that the client can be built at start.
    // The manager, when given, is not owned.
    explicit S3ObjectStorage(const InstallationSettings &settings, const Clock &clock = Clock::system(),
                             QNetworkAccessManager *manager = nullptr);

    static constexpr qint64 kMaxObjectSize = 5LL * 1024 * 1024 * 1024 * 1024;
    static constexpr qint64 kMaxParts = 10000;
    static constexpr qint64 kPresignedLifetimeSeconds = 86400;

    // 64 MiB raised in steps of 16 MiB until kMaxParts parts hold the
    // object: 528 MiB for the largest object, the size every upload uses.
    static qint64 partSizeFor(qint64 objectSize = kMaxObjectSize);

    // Objects larger than the part size go as a multipart upload in parts
    // of that size. Tests lower it to exercise the multipart path.
    qint64 partSize() const { return m_partSize; }
    void setPartSize(qint64 bytes) { m_partSize = bytes; }

    // A file is sent in parts small enough to hold in memory: 8 MiB (the
    // stores want parts of 5 MiB at least, all but the last of one size),
    // raised in steps of 1 MiB until kMaxParts parts hold the file. Tests
    // lower the base.
    static constexpr qint64 kFilePartSize = 8LL * 1024 * 1024;
    static qint64 filePartSizeFor(qint64 fileSize, qint64 base = kFilePartSize);
    void setFilePartSize(qint64 bytes) { m_filePartSize = bytes; }

    // The text of the error that every operation raises, empty when the
    // bucket name and the endpoint pass their checks.
    static QString settingsError(const QString &bucket, const QString &endpointHost);
    static bool isValidBucketName(const QString &name);
    static bool isValidEndpoint(const QString &host);

    // Sent with "If-None-Match: *" (on the completion of a multipart
    // upload): a store that honours it answers 412 for a key already taken,
    // raised as "already-exists".
    QCoro::Task<void> put(QString key, QByteArray data) override;
    // Each part is read and hashed on a thread of its own, one part in
    // memory at a time: a file no larger than its part size goes in one
    // request, a larger one as a multipart upload (aborted on failure).
    QCoro::Task<void> putFile(QString key, QString path) override;
    QCoro::Task<void> download(QString key, QString path) override;
    QCoro::Task<void> remove(QString key) override;
    // A presigned GET address valid kPresignedLifetimeSeconds from now,
    // signed with the bucket's region and an unsigned payload.
    QCoro::Task<QString> downloadAddress(QString key) override;
    QCoro::Task<QString> openableAddress(QString key) override;

    // The bucket's region: the first LocationConstraint of "GET ?location"
    // signed for us-east-1, "us-east-1" when empty; kept once known.
    QCoro::Task<QString> bucketRegion(QString bucket);

    const QString &bucket() const { return m_settings.documentsBucket; }

    // The bytes of one request's body and their SHA-256 in hexadecimal.
    struct Part {
        QByteArray bytes;
        QByteArray sha256;
    };
    // Where the parts of an upload come from: memory, or a file read on a
    // thread of its own.
    class PartSource {
    public:
        virtual ~PartSource() = default;
        virtual qint64 size() const = 0;
        virtual QCoro::Task<Part> read(qint64 offset, qint64 length) = 0;
    };

private:
    struct Call {
        QByteArray method;
        QString bucket;
        QString key; // empty for the bucket itself
        QList<std::pair<QString, QString>> query;
        QByteArray body;
        QByteArray payloadHash; // of body; computed when empty
        QString region;
        sigv4::Pairs headers;      // signed with the others
        QIODevice *sink = nullptr; // receives the body of a successful answer
    };

    void checkSettings() const;
    QString hostHeader() const;
    static QString objectPath(const QString &bucket, const QString &key);
    QByteArray baseAddress() const;
    HttpRequest signedRequest(const Call &call) const;
    // Sends the request; raises for a transport failure and for a status
    // of 400 or more, with the message of the store's XML error answer.
    QCoro::Task<HttpResponse> send(Call call);

    QCoro::Task<void> putSingle(QString key, QByteArray data, QString region, QByteArray sha256 = QByteArray());
    QCoro::Task<void> putMultipart(QString key, PartSource &parts, qint64 partSize, QString region);

    InstallationSettings m_settings;
    const Clock &m_clock;
    HttpClient m_http;
    qint64 m_partSize;
    qint64 m_filePartSize = kFilePartSize;
    QHash<QString, QString> m_regions;
};
