/*
 * Stores, reads and deletes objects in an S3-compatible store using path-style addresses, signing
 * each request with Signature Version 4 through the sigv4 helpers. Each public operation checks
 * the settings and the key, finds the bucket's region through bucketRegion, which caches it in
 * m_regions, and then builds a Call. send signs that Call through signedRequest and sends it,
 * turning no answer or a status outside 2xx into a storage Failure. Larger uploads go through
 * putMultipart, which pulls parts from a PartSource, either bytes in memory or a file read on a
 * worker thread, and aborts the upload on any failure.
 */
#include "backends/cloud/s3_object_storage.h"

#include "base/failure.h"
#include "base/file_writer.h"
#include "base/worker_thread.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

namespace {

// The service name placed in each signature's credential scope.
const QString kService = QStringLiteral("s3");
const QString kDefaultRegion = QStringLiteral("us-east-1");

// Always throws a storage Failure carrying the given code, such as "unavailable" or
// "invalid-argument".
[[noreturn]] void fail(const char *code, const QString &message)
{
    throw Failure::storage(QString::fromLatin1(code), message);
}

// What an XML answer of the store holds: the root element's name and the
// text of the first element of each name. ok is false when the document is
// not well-formed XML to its end (a truncated answer, an HTML page).
struct XmlAnswer {
    bool ok = false;
    QString root;
    // Keyed by element name; on a repeated name, only the text of the first element to close is
    // kept.
    QHash<QString, QString> first;
};

// A stack of open element names and their texts. Text is added only to the innermost open element,
// and each element is recorded when it closes, so
// <Error><Code>C</Code><Message>M</Message></Error> gives root "Error", Code "C" and Message "M".
XmlAnswer readXml(const QByteArray &body)
{
    XmlAnswer answer;
    QXmlStreamReader reader(body);
    QStringList names;
    QStringList texts;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (answer.root.isEmpty())
                answer.root = reader.name().toString();
            names.append(reader.name().toString());
            texts.append(QString());
            break;
        case QXmlStreamReader::Characters:
            if (!texts.isEmpty())
                texts.last() += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (!names.isEmpty()) {
                const QString name = names.takeLast();
                const QString text = texts.takeLast();
                if (!answer.first.contains(name))
                    answer.first.insert(name, text);
            }
            break;
        default: break;
        }
    }
    // A body with no element at all, including an empty one, counts as unreadable.
    answer.ok = !reader.hasError() && !answer.root.isEmpty();
    return answer;
}

QString unreadableAnswer() { return QStringLiteral("The object store's answer could not be read."); }

// No answer came, or it broke off: a refused or closed connection, a
// time-out, a body cut short. Statuses of 400 and more also set an error on
// the reply; those are answers and are read as such.
bool noAnswer(const HttpResponse &response)
{
    // QNetworkReply error codes 1 to 199 are connection and proxy failures; higher codes accompany
    // HTTP statuses that did arrive.
    const int error = int(response.error);
    return !response.answered() || response.timedOut || (error >= 1 && error <= 199);
}

QString codeForStatus(int status)
{
    // 412 means a precondition failed, which for the if-none-match uploads means the key is
    // already taken; any status not listed, such as 500, gives "unknown".
    switch (status) {
    case 404: return QStringLiteral("not-found");
    case 401:
    case 403: return QStringLiteral("permission-denied");
    case 400: return QStringLiteral("invalid-argument");
    case 412: return QStringLiteral("already-exists");
    default: return QStringLiteral("unknown");
    }
}

QString unexpectedStatus(int expected, int got)
{
    return QString::number(expected) + QStringLiteral(" expected, got ") + QString::number(got);
}

bool isIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part) {
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

} // namespace

S3ObjectStorage::S3ObjectStorage(const InstallationSettings &settings, const Clock &clock,
                                 QNetworkAccessManager *manager)
    : m_settings(settings), m_clock(clock), m_http(manager), m_partSize(partSizeFor())
{
}

qint64 S3ObjectStorage::filePartSizeFor(qint64 fileSize, qint64 base)
{
    // Starts from base (at least 1 byte) and grows in 1 MiB steps until kMaxParts parts of that
    // size cover the whole file.
    constexpr qint64 step = 1024 * 1024;
    qint64 size = qMax<qint64>(1, base);
    while (size * kMaxParts < fileSize)
        size += step;
    return size;
}

qint64 S3ObjectStorage::partSizeFor(qint64 objectSize)
{
    // The same search as filePartSizeFor, but from 64 MiB in 16 MiB steps; the constructor keeps
    // the result as m_partSize for put.
    constexpr qint64 base = 64LL * 1024 * 1024;
    constexpr qint64 step = 16LL * 1024 * 1024;
    qint64 size = base;
    while (size * kMaxParts < objectSize)
        size += step;
    return size;
}

bool S3ObjectStorage::isValidBucketName(const QString &name)
{
    if (name.size() < 3 || name.size() > 63)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-'))
            return false;
    }
    const auto alnum = [](QChar c) { return c != u'.' && c != u'-'; };
    if (!alnum(name.front()) || !alnum(name.back()))
        return false;
    if (name.contains(QLatin1String("..")))
        return false;
    return !isIPv4(name);
}

bool S3ObjectStorage::isValidEndpoint(const QString &host)
{
    // An IPv4 address is accepted directly. Otherwise the host must be at most 253 characters of
    // dot-separated labels, each 1 to 63 letters, digits, hyphens or underscores, not starting or
    // ending with a hyphen or underscore; "localhost" passes and "a..b" fails.
    if (isIPv4(host))
        return true;
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(u'.');
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        if (label.front() == u'-' || label.back() == u'-' || label.front() == u'_' || label.back() == u'_')
            return false;
        for (QChar c : label) {
            if (!isAsciiLetterOrDigit(c) && c != u'-' && c != u'_')
                return false;
        }
    }
    return true;
}

QString S3ObjectStorage::settingsError(const QString &bucket, const QString &endpointHost)
{
    // An empty result means both are valid; the bucket is checked first, so only its message shows
    // when both are wrong.
    if (!isValidBucketName(bucket))
        return QStringLiteral("Invalid bucket name: ") + bucket;
    if (!isValidEndpoint(endpointHost))
        return QStringLiteral("End point ") + endpointHost + QStringLiteral(" is not a valid domain or ip address");
    return QString();
}

void S3ObjectStorage::checkSettings() const
{
    const QString error = settingsError(m_settings.documentsBucket, m_settings.storageEndpointHost);
    if (!error.isEmpty())
        fail("invalid-argument", error);
}

QString S3ObjectStorage::hostHeader() const
{
    // The port is left out when it is not set (zero or less) or when it is the scheme's default,
    // so TLS on 443 gives "host" while TLS on 9000 gives "host:9000".
    const int defaultPort = m_settings.storageUseTls ? 443 : 80;
    const int port = m_settings.storageEndpointPort;
    if (port <= 0 || port == defaultPort)
        return m_settings.storageEndpointHost;
    return m_settings.storageEndpointHost + u':' + QString::number(port);
}

QByteArray S3ObjectStorage::baseAddress() const
{
    return (m_settings.storageUseTls ? QByteArray("https://") : QByteArray("http://")) + hostHeader().toUtf8();
}

QString S3ObjectStorage::objectPath(const QString &bucket, const QString &key)
{
    // Path-style: the bucket is the first segment. An empty key gives the bucket path alone, which
    // the region lookup uses.
    QString path = u'/' + bucket;
    if (!key.isEmpty())
        path += u'/' + key;
    return path;
}

HttpRequest S3ObjectStorage::signedRequest(const Call &call) const
{
    const QDateTime now = m_clock.now().toQDateTime();
    sigv4::Request request;
    request.method = call.method;
    // A call naming no bucket goes to the documents bucket.
    request.path = objectPath(call.bucket.isEmpty() ? m_settings.documentsBucket : call.bucket, call.key);
    request.query = call.query;
    // A precomputed hash, as from FileParts, is used as it is; otherwise an empty body gets the
    // fixed empty-payload hash and any other body is hashed here.
    request.payloadHash = !call.payloadHash.isEmpty() ? call.payloadHash
                          : call.body.isEmpty()       ? QByteArray(sigv4::kEmptyPayloadHash)
                                                      : sigv4::sha256Hex(call.body);
    const QByteArray host = hostHeader().toUtf8();
    const QByteArray date = sigv4::amzDate(now);
    request.headers.append({"host", host});
    request.headers.append({"x-amz-content-sha256", request.payloadHash});
    request.headers.append({"x-amz-date", date});
    // The call's own headers join the list that is both signed and sent, so the server sees the
    // same headers the signature covers.
    request.headers.append(call.headers);

    const sigv4::Credentials credentials{m_settings.storageAccessKeyId, m_settings.storageSecretAccessKey};
    const sigv4::Scope scope{call.region, kService};
    const QByteArray authorization = sigv4::authorization(request, sigv4::PathRule::S3, credentials, scope, now);

    // The address is built from the same canonical path and query that were signed, so the server
    // rebuilds the same canonical request.
    QByteArray address = baseAddress() + sigv4::canonicalUri(request.path, sigv4::PathRule::S3);
    if (!call.query.isEmpty())
        address += '?' + sigv4::canonicalQuery(call.query);

    HttpRequest out;
    out.method = call.method;
    out.url = QUrl::fromEncoded(address);
    out.headers = request.headers;
    out.headers.append({"authorization", authorization});
    out.body = call.body;
    out.timeoutMs = m_settings.requestTimeoutMs;
    return out;
}

QCoro::Task<HttpResponse> S3ObjectStorage::send(Call call)
{
    HttpRequest request = signedRequest(call);
    // With a sink, the answer's body is written to that device as it arrives instead of being held
    // in the response.
    request.sink = call.sink;
    // The logged address passes through redactedUrl.
    const QString where = QString::fromLatin1(call.method) + u' ' + redactedUrl(request.url);
    HttpResponse response = co_await m_http.send(std::move(request));

    if (noAnswer(response)) {
        QString why = response.transportError();
        if (why.isEmpty())
            why = QStringLiteral("No answer came from the object store.");
        qDebug().noquote() << QStringLiteral("Object store request %1 failed: %2").arg(where, why);
        fail("unavailable", why);
    }
    // Only a 2xx is a success: a 3xx (a redirect that was not followed)
    // stored and read nothing.
    if (response.status < 200 || response.status >= 300) {
        const XmlAnswer xml = readXml(response.body);
        // The message is taken from an <Error><Message> answer when there is one; otherwise it
        // falls back to the numeric status.
        QString message =
            xml.ok && xml.root == QLatin1String("Error") ? xml.first.value(QStringLiteral("Message")) : QString();
        if (message.isEmpty())
            message = QStringLiteral("The object store answered with status %1.").arg(response.status);
        qDebug().noquote() << QStringLiteral("Object store request %1 failed with status %2: %3")
                                  .arg(where, QString::number(response.status), message);
        throw Failure::storage(codeForStatus(response.status), message);
    }
    co_return response;
}

QCoro::Task<QString> S3ObjectStorage::bucketRegion(QString bucket)
{
    // Only successful lookups are cached, so a failed lookup is tried again on the next call.
    const auto known = m_regions.constFind(bucket);
    if (known != m_regions.constEnd()) {
        const QString region = known.value();
        co_return region;
    }

    // The bucket given here is checked itself, not only the configured one.
    const QString error = settingsError(bucket, m_settings.storageEndpointHost);
    if (!error.isEmpty())
        fail("invalid-argument", error);

    // The lookup itself is signed for the default region.
    Call call;
    call.method = "GET";
    call.bucket = bucket;
    call.query.append({QStringLiteral("location"), QString()});
    call.region = kDefaultRegion;
    const HttpResponse response = co_await send(call);

    const XmlAnswer xml = readXml(response.body);
    if (!xml.ok)
        fail("unknown", unreadableAnswer());
    // An empty LocationConstraint is how the store names its default region, so it maps to
    // us-east-1.
    QString region = xml.first.value(QStringLiteral("LocationConstraint")).trimmed();
    if (region.isEmpty())
        region = kDefaultRegion;
    m_regions.insert(bucket, region);
    co_return region;
}

namespace {

// The parts of bytes held in memory, hashed as they are sent.
class MemoryParts : public S3ObjectStorage::PartSource {
public:
    // Parts are sliced from memory with no hash, so signedRequest hashes each body itself.
    explicit MemoryParts(QByteArray data) : m_data(std::move(data)) {}
    qint64 size() const override { return m_data.size(); }
    QCoro::Task<S3ObjectStorage::Part> read(qint64 offset, qint64 length) override
    {
        S3ObjectStorage::Part part{m_data.mid(offset, length), QByteArray()};
        co_return part;
    }

private:
    QByteArray m_data;
};

// The parts of a file, each read and hashed on a thread of its own.
class FileParts : public S3ObjectStorage::PartSource {
public:
    FileParts(QString path, qint64 size)
        : m_path(std::move(path)), m_size(size), m_worker(std::make_shared<WorkerThread>(QStringLiteral("s3-upload")))
    {
    }
    qint64 size() const override { return m_size; }
    QCoro::Task<S3ObjectStorage::Part> read(qint64 offset, qint64 length) override
    {
        // Each read opens the file again, seeks and reads exactly length bytes; a short read means
        // the file shrank since its size was taken and raises. The hash is computed on the worker,
        // off the caller's thread.
        std::function<S3ObjectStorage::Part()> work = [path = m_path, offset, length] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
                fail("unknown", QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
            S3ObjectStorage::Part part;
            part.bytes.resize(length);
            if (file.read(part.bytes.data(), length) != length)
                fail("unknown", QStringLiteral("The file %1 changed while it was being sent.").arg(path));
            part.sha256 = sigv4::sha256Hex(part.bytes);
            return part;
        };
        // Kept alive by this frame while the part is read.
        const std::shared_ptr<WorkerThread> worker = m_worker;
        S3ObjectStorage::Part part = co_await worker->run<S3ObjectStorage::Part>(std::move(work));
        co_return part;
    }

private:
    QString m_path;
    qint64 m_size;
    std::shared_ptr<WorkerThread> m_worker;
};

} // namespace

QCoro::Task<void> S3ObjectStorage::put(QString key, QByteArray data)
{
    checkSettings();
    checkObjectKey(key);
    const QString region = co_await bucketRegion(m_settings.documentsBucket);
    // A part size of zero or less turns multipart off, so the data always goes as a single PUT.
    if (m_partSize > 0 && data.size() > m_partSize) {
        MemoryParts parts(data);
        co_await putMultipart(key, parts, m_partSize, region);
    } else {
        co_await putSingle(key, data, region);
    }
}

QCoro::Task<void> S3ObjectStorage::putFile(QString key, QString path)
{
    checkSettings();
    checkObjectKey(key);
    const QFileInfo info(path);
    if (!info.isFile())
        fail("unknown", QStringLiteral("Cannot read %1: no such file").arg(path));
    // The size is taken once, here; FileParts reads exactly this many bytes, even if the file
    // changes later.
    const qint64 size = info.size();
    const QString region = co_await bucketRegion(m_settings.documentsBucket);
    FileParts parts(path, size);
    // The file part size grows with the file so that no upload needs more than kMaxParts parts.
    const qint64 partSize = filePartSizeFor(size, m_filePartSize);
    if (size > partSize) {
        co_await putMultipart(key, parts, partSize, region);
        co_return;
    }
    // A small file is read whole on the worker, and its hash is passed on so that putSingle does
    // not hash it again here.
    const Part whole = co_await parts.read(0, size);
    co_await putSingle(key, whole.bytes, region, whole.sha256);
}

QCoro::Task<void> S3ObjectStorage::putSingle(QString key, QByteArray data, QString region, QByteArray sha256)
{
    Call call;
    call.method = "PUT";
    call.key = key;
    call.body = data;
    call.payloadHash = sha256;
    call.region = region;
    // if-none-match * makes the store refuse to overwrite an existing key; that refusal comes back
    // as 412, which send maps to "already-exists".
    call.headers.append(std::pair<QByteArray, QByteArray>("if-none-match", "*"));
    const HttpResponse response = co_await send(call);
    if (response.status != 200)
        fail("unknown", unexpectedStatus(200, response.status));
}

QCoro::Task<void> S3ObjectStorage::putMultipart(QString key, PartSource &source, qint64 partSize, QString region)
{
    Call start;
    start.method = "POST";
    start.key = key;
    start.query.append({QStringLiteral("uploads"), QString()});
    start.region = region;
    const HttpResponse started = co_await send(start);
    // A failure before the upload id is known raises straight away, since there is no upload yet
    // to abort.
    if (started.status != 200)
        fail("unknown", unexpectedStatus(200, started.status));
    const XmlAnswer startAnswer = readXml(started.body);
    const QString uploadId = startAnswer.first.value(QStringLiteral("UploadId"));
    if (!startAnswer.ok || uploadId.isEmpty())
        fail("unknown", unreadableAnswer());

    std::exception_ptr error;
    try {
        QString parts;
        int number = 1;
        const qint64 size = source.size();
        // Parts are numbered from 1, and the last part carries the remainder: a size of 10 with
        // parts of 4 sends offsets 0, 4 and 8 with lengths 4, 4 and 2, as parts 1 to 3.
        for (qint64 offset = 0; offset < size; offset += partSize, ++number) {
            const qint64 length = qMin(partSize, size - offset);
            Part bytes = co_await source.read(offset, length);
            Call part;
            part.method = "PUT";
            part.key = key;
            part.query.append({QStringLiteral("partNumber"), QString::number(number)});
            part.query.append({QStringLiteral("uploadId"), uploadId});
            part.body = std::move(bytes.bytes);
            part.payloadHash = bytes.sha256;
            part.region = region;
            const HttpResponse stored = co_await send(part);
            if (stored.status != 200)
                fail("unknown", unexpectedStatus(200, stored.status));
            // The store joins the parts by their ETags, so a part stored without one cannot be
            // completed.
            const QByteArray etag = stored.header("ETag");
            if (etag.isEmpty())
                fail("unknown", QStringLiteral("The object store gave no ETag for part %1.").arg(number));
            // ETags arrive wrapped in double quotes, so they are escaped before being put into the
            // XML body.
            parts += QStringLiteral("<Part><PartNumber>%1</PartNumber><ETag>%2</ETag></Part>")
                         .arg(QString::number(number), QString::fromLatin1(etag).toHtmlEscaped());
        }

        Call complete;
        complete.method = "POST";
        complete.key = key;
        complete.query.append({QStringLiteral("uploadId"), uploadId});
        complete.body = QStringLiteral("<CompleteMultipartUpload>%1</CompleteMultipartUpload>").arg(parts).toUtf8();
        complete.region = region;
        complete.headers.append(std::pair<QByteArray, QByteArray>("if-none-match", "*"));
        const HttpResponse completed = co_await send(complete);
        if (completed.status != 200)
            fail("unknown", unexpectedStatus(200, completed.status));
        // The store may answer 200 and still report an error in the body.
        const XmlAnswer done = readXml(completed.body);
        if (!done.ok)
            fail("unknown", unreadableAnswer());
        // An Error root with a 200 status still fails the upload, with the store's message when it
        // gives one.
        if (done.root == QLatin1String("Error")) {
            QString message = done.first.value(QStringLiteral("Message"));
            if (message.isEmpty())
                message = QStringLiteral("The object store could not complete the upload.");
            fail("unknown", message);
        }
    } catch (...) {
        error = std::current_exception();
    }

    // Any failure after the upload started aborts it with a DELETE of the upload id; the abort
    // happens outside the catch because co_await cannot run inside a handler.
    if (error) {
        Call abort;
        abort.method = "DELETE";
        abort.key = key;
        abort.query.append({QStringLiteral("uploadId"), uploadId});
        abort.region = region;
        try {
            co_await send(abort);
        } catch (...) {
            // The upload's own error is the one to report.
        }
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> S3ObjectStorage::download(QString key, QString path)
{
    checkSettings();
    checkObjectKey(key);
    // The target folder is created first, because FileWriter needs somewhere to write.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail("unknown", QStringLiteral("The folder %1 cannot be created.").arg(folder));
    const QString region = co_await bucketRegion(m_settings.documentsBucket);

    // The object's bytes go to the file as they arrive; the file takes its
    // place only once the whole object came.
    FileWriter file(path);
    if (!file.open())
        failDownloadWrite(file);
    Call call;
    call.method = "GET";
    call.key = key;
    call.region = region;
    call.sink = file.device();
    const HttpResponse response = co_await send(call);
    // send already raised for statuses outside 2xx, so this case catches other 2xx answers; the
    // partly written file is cancelled.
    if (response.status != 200) {
        file.cancel();
        fail("unknown", unexpectedStatus(200, response.status));
    }
    // A failed write to the sink, or a failed commit, is reported as a write failure for the
    // download.
    if (response.sinkFailed || !file.commit())
        failDownloadWrite(file);
}

QCoro::Task<void> S3ObjectStorage::remove(QString key)
{
    checkSettings();
    checkObjectKey(key);
    const QString region = co_await bucketRegion(m_settings.documentsBucket);
    Call call;
    call.method = "DELETE";
    call.key = key;
    call.region = region;
    const HttpResponse response = co_await send(call);
    // The only accepted success is 204; a 200 or another 2xx raises "unknown".
    if (response.status != 204)
        fail("unknown", unexpectedStatus(204, response.status));
}

QCoro::Task<QString> S3ObjectStorage::downloadAddress(QString key)
{
    checkSettings();
    checkObjectKey(key);
    const QString region = co_await bucketRegion(m_settings.documentsBucket);
    const QDateTime now = m_clock.now().toQDateTime();

    sigv4::Request request;
    request.method = "GET";
    request.path = objectPath(m_settings.documentsBucket, key);
    request.headers.append({"host", hostHeader().toUtf8()});
    // The payload is left unsigned because the address is opened later by a client that does not
    // compute a body hash.
    request.payloadHash = sigv4::kUnsignedPayload;
    const sigv4::Credentials credentials{m_settings.storageAccessKeyId, m_settings.storageSecretAccessKey};
    const sigv4::Scope scope{region, kService};
    // The signature goes into the query, with host as its only signed header, so the address works
    // in any client for kPresignedLifetimeSeconds.
    const QByteArray query =
        sigv4::presignedQuery(request, sigv4::PathRule::S3, credentials, scope, now, kPresignedLifetimeSeconds);
    const QByteArray address = baseAddress() + sigv4::canonicalUri(request.path, sigv4::PathRule::S3) + '?' + query;
    co_return QString::fromLatin1(address);
}

// The openable address is the same presigned download address.
QCoro::Task<QString> S3ObjectStorage::openableAddress(QString key) { co_return co_await downloadAddress(key); }
