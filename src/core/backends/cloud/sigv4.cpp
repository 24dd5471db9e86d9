/*
 * Builds Signature Version 4 signatures. A request's method, path, query, headers and payload hash
 * form a canonical request. Its hash goes into a string to sign with the time and the scope. A key
 * derived from the secret through a chain of HMAC-SHA256 steps signs that string. The signature
 * then goes into either an Authorization header value or a presigned query string. Nothing is kept
 * between calls, and header names pass through headerMap, so the canonical headers and the
 * signed-header list share one sorted order.
 */
#include "backends/cloud/sigv4.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace sigv4 {

namespace {

// Only ASCII letters, digits and "-._~" pass. Each UTF-8 byte above 0x7F is a negative char here,
// fails every test and is percent-encoded.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Removes "." and ".." segments and empty segments; keeps a final "/".
QString normalisedPath(const QString &path)
{
    QStringList kept;
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    // For example, "/a/./b/../c/" keeps [a, c] and gives "/a/c/". "/.." keeps nothing and gives
    // "/" with no second slash, and "//a" gives "/a".
    QString out = u'/' + kept.join(u'/');
    const bool trailingSlash =
        path.endsWith(u'/') || path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/.."));
    if (trailingSlash && !kept.isEmpty())
        out += u'/';
    return out;
}

QByteArray collapseBlanks(const QByteArray &value)
{
    // A run of blanks becomes one space, so "  a \t b " turns into "a b".
    const QByteArray trimmed = value.trimmed();
    QByteArray out;
    out.reserve(trimmed.size());
    bool previousBlank = false;
    for (char c : trimmed) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            if (!previousBlank)
                out += ' ';
        } else {
            out += c;
        }
        previousBlank = blank;
    }
    return out;
}

// Lower-cased names in order, each with its values joined by ",".
std::map<QByteArray, QByteArray> headerMap(const Pairs &headers)
{
    // std::map orders names bytewise, which gives the sorted order both canonicalHeaders and
    // signedHeaders need. A repeated name merges its values, so ("X-A","1") and ("x-a"," 2")
    // become "x-a" with "1,2".
    std::map<QByteArray, QByteArray> map;
    for (const auto &h : headers) {
        const QByteArray name = h.first.trimmed().toLower();
        const QByteArray value = collapseBlanks(h.second);
        auto it = map.find(name);
        if (it == map.end())
            map.emplace(name, value);
        else
            it->second += ',' + value;
    }
    return map;
}

} // namespace

QByteArray uriEncode(const QString &text, bool keepSlash)
{
    // The upper-case hex digits matter, because "%2f" and "%2F" would hash differently. A space
    // becomes "%20" and "é" becomes "%C3%A9".
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out += c;
        } else {
            // The cast to unsigned keeps b >> 4 in 0..15 for bytes above 0x7F.
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0f];
        }
    }
    return out;
}

QByteArray canonicalUri(const QString &path, PathRule rule)
{
    // An empty path signs as "/". Only the Generic rule removes "." and ".." segments, so any
    // other rule signs a key with "//" or ".." as given.
    QString p = path.isEmpty() ? QStringLiteral("/") : path;
    if (rule == PathRule::Generic)
        p = normalisedPath(p);
    return uriEncode(p, true);
}

QByteArray canonicalQuery(const QList<std::pair<QString, QString>> &query)
{
    QList<std::pair<QByteArray, QByteArray>> encoded;
    encoded.reserve(query.size());
    for (const auto &q : query)
        encoded.append({uriEncode(q.first, false), uriEncode(q.second, false)});
    // Sorting comes after encoding, by name and then by value, so repeated names stay and order
    // follows the encoded bytes.
    std::sort(encoded.begin(), encoded.end());
    QByteArray out;
    for (const auto &q : encoded) {
        if (!out.isEmpty())
            out += '&';
        out += q.first + '=' + q.second;
    }
    return out;
}

QByteArray canonicalHeaders(const Pairs &headers)
{
    QByteArray out;
    for (const auto &[name, value] : headerMap(headers))
        out += name + ':' + value + '\n';
    return out;
}

QByteArray signedHeaders(const Pairs &headers)
{
    QByteArray out;
    for (const auto &entry : headerMap(headers)) {
        if (!out.isEmpty())
            out += ';';
        out += entry.first;
    }
    return out;
}

QByteArray canonicalRequest(const Request &request, PathRule rule)
{
    // The canonical headers end with their own newline, so a blank line comes before the
    // signed-header list.
    return request.method + '\n' + canonicalUri(request.path, rule) + '\n' + canonicalQuery(request.query) + '\n'
           + canonicalHeaders(request.headers) + '\n' + signedHeaders(request.headers) + '\n' + request.payloadHash;
}

QByteArray amzDate(const QDateTime &time)
{
    // Converting to UTC keeps the local zone out of the date, so 01:00 at UTC+2 stamps the
    // previous day's 23:00Z.
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray dateStamp(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

QByteArray credentialScope(const QDateTime &time, const Scope &scope)
{
    return dateStamp(time) + '/' + scope.region.toUtf8() + '/' + scope.service.toUtf8() + "/aws4_request";
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray stringToSign(const QByteArray &canonicalRequest, const QDateTime &time, const Scope &scope)
{
    return QByteArray(kAlgorithm) + '\n' + amzDate(time) + '\n' + credentialScope(time, scope) + '\n'
           + sha256Hex(canonicalRequest);
}

QByteArray signingKey(const QString &secretAccessKey, const QDateTime &time, const Scope &scope)
{
    // Each key depends on the day, the region and the service. A signature made for one region or
    // date fails checking under another.
    const QByteArray dateKey = hmac("AWS4" + secretAccessKey.toUtf8(), dateStamp(time));
    const QByteArray regionKey = hmac(dateKey, scope.region.toUtf8());
    const QByteArray serviceKey = hmac(regionKey, scope.service.toUtf8());
    return hmac(serviceKey, "aws4_request");
}

QByteArray signature(const QByteArray &stringToSign, const QByteArray &signingKey)
{
    return hmac(signingKey, stringToSign).toHex();
}

QByteArray authorization(const Request &request, PathRule rule, const Credentials &credentials, const Scope &scope,
                         const QDateTime &time)
{
    const QByteArray toSign = stringToSign(canonicalRequest(request, rule), time, scope);
    const QByteArray sig = signature(toSign, signingKey(credentials.secretAccessKey, time, scope));
    // The value reads "<algorithm> Credential=<id>/<scope>, SignedHeaders=<names>,
    // Signature=<hex>".
    return QByteArray(kAlgorithm) + " Credential=" + credentials.accessKeyId.toUtf8() + '/'
           + credentialScope(time, scope) + ", SignedHeaders=" + signedHeaders(request.headers) + ", Signature=" + sig;
}

QByteArray presignedQuery(const Request &request, PathRule rule, const Credentials &credentials, const Scope &scope,
                          const QDateTime &time, qint64 expiresSeconds)
{
    // Working on a copy leaves the caller's query unchanged. The five X-Amz parameters join the
    // query before signing, so they are covered by the signature.
    Request signing = request;
    const QString credential = credentials.accessKeyId + u'/' + QString::fromUtf8(credentialScope(time, scope));
    signing.query.append({QStringLiteral("X-Amz-Algorithm"), QString::fromLatin1(kAlgorithm)});
    signing.query.append({QStringLiteral("X-Amz-Credential"), credential});
    signing.query.append({QStringLiteral("X-Amz-Date"), QString::fromLatin1(amzDate(time))});
    signing.query.append({QStringLiteral("X-Amz-Expires"), QString::number(expiresSeconds)});
    signing.query.append({QStringLiteral("X-Amz-SignedHeaders"), QString::fromLatin1(signedHeaders(request.headers))});
    const QByteArray toSign = stringToSign(canonicalRequest(signing, rule), time, scope);
    const QByteArray sig = signature(toSign, signingKey(credentials.secretAccessKey, time, scope));
    // The signature is appended after the canonical query rather than sorted into it, since it
    // cannot sign itself. The rest of the address matches the signed bytes exactly.
    return canonicalQuery(signing.query) + "&X-Amz-Signature=" + sig;
}

} // namespace sigv4
