// AWS Signature Version 4: the canonical request, the string to sign, the
// signing key, the Authorization header and query presigning. Pure
// functions; the signing time is always an argument.
//
// The object store signs with the S3 rule for paths. The generic rule of
// the other services is kept beside it so that the published signing
// vectors, written for a service named "service", can be checked too.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace sigv4 {

using Pairs = QList<std::pair<QByteArray, QByteArray>>;

// The hash of an empty payload, and the marker of a payload left unsigned.
inline constexpr char kEmptyPayloadHash[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
inline constexpr char kUnsignedPayload[] = "UNSIGNED-PAYLOAD";
inline constexpr char kAlgorithm[] = "AWS4-HMAC-SHA256";

enum class PathRule {
    // Each segment percent-encoded once, "/" kept, no normalisation: a key
    // "a/./b" or "a//b" is signed as written.
    S3,
    // Dot segments and repeated slashes removed first. The path is encoded
    // as given, so a path that already holds escapes is encoded a second
    // time ("%20" becomes "%2520"), as the services other than S3 expect.
    Generic,
};

struct Credentials {
    QString accessKeyId;
    QString secretAccessKey;
};

struct Scope {
    QString region;
    QString service;
};

struct Request {
    QByteArray method;
    // The path as text, not percent-encoded ("/bucket/a b.pdf").
    QString path;
    // Query parameters as text, not percent-encoded; the order is free.
    QList<std::pair<QString, QString>> query;
    // Headers to sign, with any case and untrimmed values. A name given
    // twice is signed once with its values joined by ",".
    Pairs headers;
    // Hex SHA-256 of the body, or kUnsignedPayload.
    QByteArray payloadHash = kEmptyPayloadHash;
};

// Percent-encoding of the UTF-8 bytes: A-Z a-z 0-9 - . _ ~ kept, every
// other byte as %XY with upper-case hex digits; "/" kept when keepSlash.
QByteArray uriEncode(const QString &text, bool keepSlash);

QByteArray canonicalUri(const QString &path, PathRule rule);
// Names and values encoded, sorted by name then value, "name=value" joined
// by "&"; an empty value keeps its "=".
QByteArray canonicalQuery(const QList<std::pair<QString, QString>> &query);
// "name:value\n" lines, names lower-cased and sorted, values trimmed with
// inner runs of blanks reduced to one.
QByteArray canonicalHeaders(const Pairs &headers);
// The lower-cased, sorted names joined by ";".
QByteArray signedHeaders(const Pairs &headers);
QByteArray canonicalRequest(const Request &request, PathRule rule);

// "20150830T123600Z" and "20150830" of the time, in UTC.
QByteArray amzDate(const QDateTime &time);
QByteArray dateStamp(const QDateTime &time);
// "20150830/us-east-1/service/aws4_request".
QByteArray credentialScope(const QDateTime &time, const Scope &scope);

QByteArray stringToSign(const QByteArray &canonicalRequest, const QDateTime &time, const Scope &scope);
// The raw 32-byte key.
QByteArray signingKey(const QString &secretAccessKey, const QDateTime &time, const Scope &scope);
// Lower-case hex.
QByteArray signature(const QByteArray &stringToSign, const QByteArray &signingKey);

QByteArray sha256Hex(const QByteArray &data);

// The Authorization header value of the request, whose headers must
// already hold the host and the x-amz-date of the time.
QByteArray authorization(const Request &request, PathRule rule, const Credentials &credentials, const Scope &scope,
                         const QDateTime &time);

// The encoded query of a presigned address: the request's own parameters
// with X-Amz-Algorithm, X-Amz-Credential, X-Amz-Date, X-Amz-Expires and
// X-Amz-SignedHeaders, in canonical order, then X-Amz-Signature last.
// The request's headers (at least the host) are the signed headers.
QByteArray presignedQuery(const Request &request, PathRule rule, const Credentials &credentials, const Scope &scope,
                          const QDateTime &time, qint64 expiresSeconds);

} // namespace sigv4
