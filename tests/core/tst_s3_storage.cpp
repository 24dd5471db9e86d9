// The S3 object store: round trips against the s3rver peer (started by
// scripts/test-peers, found through BV_TEST_S3_ENDPOINT), and the requests
// it sends and the failures it raises against a small local peer that
// answers whatever each test asks, including answers that misbehave.
#include "backends/backends.h"
#include "base/failure.h"
#include "backends/http_client.h"
#include "services/r2_service.h"
#include "support/local_http_server.h"
#include "backends/cloud/s3_object_storage.h"

#include "support/test_backends.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace {

// Keys shaped like the real ones, so that a leak would be noticed.
const QString kPeerKeyId = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
// The secret access key given to every store built here; logsHoldNoSecret checks that no log line
// contains it.
const QString kSecret = QStringLiteral("9c8cebf90b462f81fb15aa68136c3f969a42fcf2c3cd2682bced634e03248028");
// s3rver knows one access key id only; it does not check V4 signatures.
const QString kS3rverKeyId = QStringLiteral("S3RVER");

// One received request, copied out of the server's record so that tests can read it after the
// store call returns.
struct PeerRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;

    // The part before the first '?', or the whole target when there is no query.
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // The part after the first '?', empty when there is none.
    QByteArray query() const { return target.contains('?') ? target.mid(target.indexOf('?') + 1) : QByteArray(); }
    // True for a bare parameter or for one of the form name=value, so "uploads" does not match
    // "uploadId=..." and "location" matches "location=".
    bool hasQuery(const QByteArray &name) const
    {
        for (const QByteArray &part : query().split('&')) {
            if (part == name || part.startsWith(QByteArray(name + '=')))
                return true;
        }
        return false;
    }
};

// What a handler wants sent back; it defaults to 200 with an empty body and no headers.
struct PeerAnswer {
    // Tests use CutShort for an object body that ends early and Silent for a peer that never
    // answers.
    enum class Mode { Normal, CutShort, Silent };
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    Mode mode = Mode::Normal;
};

// A loopback server answering each request with what the handler returns.
class Peer : public LocalHttpServer {
public:
    using Handler = std::function<PeerAnswer(const PeerRequest &)>;

    // The lambda captures this, so it can append to requests.
    explicit Peer(Handler handler)
        : LocalHttpServer([this, handler](const RecordedRequest &r) {
              const PeerRequest request{r.method, r.target, r.headers, r.body};
              // The request is recorded before the handler runs, so the list holds every request
              // sent, including those answered with errors.
              requests.append(request);
              const PeerAnswer answer = handler(request);
              // Extra headers and the misbehaving modes are carried over onto the server's canned
              // answer.
              CannedAnswer canned{answer.status, QByteArray(), answer.body};
              canned.headers = answer.headers;
              if (answer.mode == PeerAnswer::Mode::CutShort)
                  canned.mode = CannedAnswer::Mode::CutShort;
              else if (answer.mode == PeerAnswer::Mode::Silent)
                  canned.mode = CannedAnswer::Mode::Silent;
              return canned;
          })
    {
    }

    // The requests as this test reads them (hides the server's own list).
    QList<PeerRequest> requests;

    // The received requests carrying a given query parameter, in arrival order.
    QList<PeerRequest> requestsWith(const QByteArray &queryName) const
    {
        QList<PeerRequest> out;
        for (const PeerRequest &r : requests) {
            if (r.hasQuery(queryName))
                out.append(r);
        }
        return out;
    }
};

// An answer with an XML content type and any status, used both for successes and for error bodies.
PeerAnswer xml(int status, const QByteArray &body)
{
    PeerAnswer a;
    a.status = status;
    a.body = body;
    a.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/xml"));
    return a;
}

// A bucket-location answer. An empty region gives an empty constraint, which s3rver also sends and
// which the store reads as us-east-1.
PeerAnswer locationAnswer(const QByteArray &region)
{
    return xml(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationConstraint "
                    "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                        + region + "</LocationConstraint>");
}

// Points a store at loopback over plain HTTP with the test key. The timeout is 5000 ms unless a
// test needs a quick failure.
InstallationSettings settingsFor(quint16 port, const QString &bucket, const QString &keyId, int timeoutMs = 5000)
{
    InstallationSettings s;
    s.storageEndpointHost = QStringLiteral("127.0.0.1");
    s.storageEndpointPort = port;
    s.storageUseTls = false;
    s.storageAccessKeyId = keyId;
    s.storageSecretAccessKey = kSecret;
    s.documentsBucket = bucket;
    s.requestTimeoutMs = timeoutMs;
    return s;
}

// Runs a task to completion and returns the Failure it raised, or nullopt on success; exceptions
// of other types still propagate.
template <typename T>
std::optional<Failure> failureOfTask(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        return f;
    }
    return std::nullopt;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file yields a marker rather than empty bytes, so a comparison with an expected
    // empty content still fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A loopback port with nothing listening, so connecting to it is refused.
quint16 closedPort() { return LocalHttpServer::closedPort(); }

// Shaped like the keys the program stores; used wherever the key itself does not matter.
const QString kKey = QStringLiteral("DocumentsOfficiels/P1/1700000000000.pdf");

} // namespace

class S3StorageTest : public QObject {
    Q_OBJECT

private:
    // The s3rver bucket, created once for the whole case and dropped at its end; the s3rver tests
    // skip when it is not available.
    S3rverBucket m_s3;
    // Replaced by init before each test, so files left by one test never satisfy another test's
    // checks.
    std::unique_ptr<QTemporaryDir> m_dir;

    bool haveS3rver() const { return m_s3.available(); }
    std::unique_ptr<S3ObjectStorage> s3rverStore() const
    {
        // Uses the one access key id that s3rver knows.
        auto store = std::make_unique<S3ObjectStorage>(settingsFor(m_s3.port, m_s3.name, kS3rverKeyId));
        return store;
    }

private Q_SLOTS:
    void initTestCase();
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanupTestCase();

    // Against s3rver.
    void putDownloadRemove();
    void presignedAddressOpensWithPlainGet();
    void keysWithReservedCharactersRoundTrip();
    void multipartRoundTrip();
    void regionOfS3rverIsTheDefault();
    void missingBucketFails();

    // Against the local peer.
    void regionIsLookedUpOnceAndSigned();
    void requestsAreSignedAndAddressedByPath();
    void multipartSendsPartsInOrder();
    void fileUploadSendsHashedParts();
    void multipartFailureAbortsTheUpload_data();
    void multipartFailureAbortsTheUpload();
    void badAnswersFail_data();
    void badAnswersFail();
    void noAnswerFailsWithoutHanging_data();
    void noAnswerFailsWithoutHanging();
    void settingsAreChecked_data();
    void settingsAreChecked();
    void partSizeRule_data();
    void partSizeRule();
    void logsHoldNoSecret();
};

void S3StorageTest::initTestCase()
{
    // create reports a problem as text, empty on success; any text stops the whole case with that
    // message.
    const QString failure = m_s3.create(QStringLiteral("bv-test-"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void S3StorageTest::cleanupTestCase() { m_s3.drop(); }

void S3StorageTest::putDownloadRemove()
{
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto store = s3rverStore();
    // The explicit length 21 keeps the embedded NUL and the bytes after it; without it,
    // construction would stop at the NUL.
    const QByteArray bytes("%PDF-1.4 contract\n\x00\x01\xff", 21);

    await(store->put(kKey, bytes));
    // The target folder does not exist yet.
    const QString target = m_dir->filePath(QStringLiteral("new/sub/contract.pdf"));
    // The download creates the missing folders on the way to its target.
    await(store->download(kKey, target));
    QCOMPARE(readFile(target), bytes);

    const QString address = await(store->downloadAddress(kKey));
    // The download address maps back to the same key through objectKeyFromAddress.
    QCOMPARE(objectKeyFromAddress(address), kKey);

    await(store->remove(kKey));
    // After removal, a download fails with not-found, and the message comes from the store's
    // answer.
    const auto missing = failureOfTask(store->download(kKey, m_dir->filePath(QStringLiteral("gone.pdf"))));
    QVERIFY(missing);
    QCOMPARE(missing->code(), QStringLiteral("not-found"));
    QCOMPARE(missing->message(), QStringLiteral("The specified key does not exist."));
    // Removing a key that is already gone succeeds: the store answers 204.
    await(store->remove(kKey));
}

void S3StorageTest::presignedAddressOpensWithPlainGet()
{
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto store = s3rverStore();
    const QString key = QStringLiteral("DocumentsOfficiels/E7/1700000000001.txt");
    // put accepts a string literal as the object's bytes.
    await(store->put(key, "receipt"));

    const QString address = await(store->openableAddress(key));
    const QUrlQuery query(QUrl(address).query());
    // The openable address stays valid for 86400 seconds, one day.
    QCOMPARE(query.queryItemValue(QStringLiteral("X-Amz-Expires")), QStringLiteral("86400"));
    // The signature is the last query parameter of the address.
    QVERIFY(address.endsWith(u'&' + QStringLiteral("X-Amz-Signature=")
                             + query.queryItemValue(QStringLiteral("X-Amz-Signature"))));

    HttpClient http;
    HttpRequest get;
    // A plain GET with no authorization header: the address alone grants the read.
    get.url = QUrl::fromEncoded(address.toLatin1());
    const HttpResponse response = await(http.send(get));
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray("receipt"));
    await(store->remove(key));
}

void S3StorageTest::keysWithReservedCharactersRoundTrip()
{
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto store = s3rverStore();
    // The key holds a blank, accented letters, parentheses and a plus sign, all of which must
    // survive encoding in both directions.
    const QString key = QStringLiteral("DocumentsOfficiels/P 2/r\u00e9sum\u00e9 (final)+v1.pdf");
    await(store->put(key, "cv"));
    const QString target = m_dir->filePath(QStringLiteral("cv.pdf"));
    await(store->download(key, target));
    QCOMPARE(readFile(target), QByteArray("cv"));

    HttpClient http;
    HttpRequest get;
    // The download address encodes the same characters, so a plain GET on it finds the object.
    get.url = QUrl::fromEncoded(await(store->downloadAddress(key)).toLatin1());
    QCOMPARE(await(http.send(get)).body, QByteArray("cv"));
    await(store->remove(key));
}

void S3StorageTest::multipartRoundTrip()
{
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto store = s3rverStore();
    // A part size of 7 splits the 40 bytes into five parts of 7 and a last part of 5, so a short
    // final part is also covered.
    store->setPartSize(7);
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += char('a' + i % 26);
    const QString key = QStringLiteral("DocumentsOfficiels/P1/1700000000002.bin");

    await(store->put(key, bytes));
    const QString target = m_dir->filePath(QStringLiteral("big.bin"));
    await(store->download(key, target));
    QCOMPARE(readFile(target), bytes);
    await(store->remove(key));
}

void S3StorageTest::regionOfS3rverIsTheDefault()
{
    // Runs against s3rver and is skipped when it is not available.
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    // s3rver answers an empty LocationConstraint.
    QCOMPARE(await(s3rverStore()->bucketRegion(m_s3.name)), QStringLiteral("us-east-1"));
}

void S3StorageTest::missingBucketFails()
{
    if (!haveS3rver())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    // A bucket name that was never created, on the same s3rver.
    S3ObjectStorage store(settingsFor(m_s3.port, m_s3.name + QStringLiteral("-none"), kS3rverKeyId));
    // The bucket error comes back from put as a Failure rather than an exception of another type.
    const auto failure = failureOfTask(store.put(kKey, "x"));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("not-found"));
    QCOMPARE(failure->message(), QStringLiteral("The specified bucket does not exist"));
}

void S3StorageTest::regionIsLookedUpOnceAndSigned()
{
    // The peer answers the location lookup with a region and gives every other request a plain
    // 200.
    Peer peer([](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("eu-west-3");
        return PeerAnswer{};
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));

    // The first operation triggers the region lookup.
    await(store.put(kKey, "a"));
    const QString first = await(store.downloadAddress(kKey));
    // A second presigned address must reuse the cached region.
    await(store.downloadAddress(kKey));
    QCOMPARE(await(store.bucketRegion(QStringLiteral("docs"))), QStringLiteral("eu-west-3"));

    const QList<PeerRequest> lookups = peer.requestsWith("location");
    // Exactly one lookup across the put, two addresses and the region query: the region is cached
    // per store.
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups[0].method, QByteArray("GET"));
    // The lookup uses path style with a bare location parameter.
    QCOMPARE(lookups[0].target, QByteArray("/docs?location="));
    // The lookup itself is signed for us-east-1, because the real region is not known yet.
    QVERIFY(lookups[0].headers.value("authorization").contains("/us-east-1/s3/aws4_request"));

    // The PUT is still the last request, so building presigned addresses and reading the cached
    // region send nothing.
    const PeerRequest put = peer.requests.last();
    QCOMPARE(put.method, QByteArray("PUT"));
    QVERIFY(put.headers.value("authorization").contains("/eu-west-3/s3/aws4_request"));
    // The presigned credential scope carries the looked-up region.
    QVERIFY(QUrlQuery(QUrl(first).query())
                .queryItemValue(QStringLiteral("X-Amz-Credential"), QUrl::FullyDecoded)
                .endsWith(QStringLiteral("/eu-west-3/s3/aws4_request")));
}

void S3StorageTest::requestsAreSignedAndAddressedByPath()
{
    // Empty region for the lookup, 204 for a DELETE, and a fixed body for anything else, including
    // the GET.
    Peer peer([](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("");
        if (r.method == "DELETE") {
            PeerAnswer gone;
            gone.status = 204;
            return gone;
        }
        PeerAnswer ok;
        ok.body = "stored bytes";
        return ok;
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));
    const QString key = QStringLiteral("DocumentsOfficiels/P 1/a\u00e9(1).pdf");
    // Path-style addressing puts the bucket first; the blank becomes %20, é becomes its UTF-8
    // bytes, and parentheses are encoded too.
    const QByteArray encodedPath = "/docs/DocumentsOfficiels/P%201/a%C3%A9%281%29.pdf";

    await(store.put(key, "payload"));
    await(store.download(key, m_dir->filePath(QStringLiteral("x/y.pdf"))));
    await(store.remove(key));

    // Four requests: the location lookup, the PUT, the GET and the DELETE.
    QCOMPARE(peer.requests.size(), 4);
    const PeerRequest put = peer.requests[1];
    QCOMPARE(put.target, encodedPath);
    QCOMPARE(put.body, QByteArray("payload"));
    // The payload hash header is the hex SHA-256 of the exact body sent.
    QCOMPARE(put.headers.value("x-amz-content-sha256"),
             QCryptographicHash::hash("payload", QCryptographicHash::Sha256).toHex());
    // The PUT carries no content type.
    QVERIFY(!put.headers.contains("content-type"));
    // The host header includes the port because the endpoint uses a non-default one.
    QCOMPARE(put.headers.value("host"), QByteArray("127.0.0.1:") + QByteArray::number(peer.port()));
    const QByteArray authorization = put.headers.value("authorization");
    // The credential begins with the access key id, followed by the scope after the slash.
    QVERIFY(authorization.startsWith(QByteArray("AWS4-HMAC-SHA256 Credential=" + kPeerKeyId.toLatin1() + '/')));
    // Create-only: a key another copy of the program took is not replaced.
    QCOMPARE(put.headers.value("if-none-match"), QByteArray("*"));
    // The signed header names are lower-case, sorted, joined by semicolons, and include
    // if-none-match.
    QVERIFY(authorization.contains("SignedHeaders=host;if-none-match;x-amz-content-sha256;x-amz-date, Signature="));

    QCOMPARE(peer.requests[2].method, QByteArray("GET"));
    QCOMPARE(peer.requests[2].target, encodedPath);
    // The GET's body is written to a file in a folder that did not exist before.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("x/y.pdf"))), QByteArray("stored bytes"));
    QCOMPARE(peer.requests[3].method, QByteArray("DELETE"));
    QCOMPARE(peer.requests[3].target, encodedPath);
}

void S3StorageTest::multipartSendsPartsInOrder()
{
    Peer peer([](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("");
        // Initiation returns upload id up-1, which every later part and the completion must echo.
        if (r.method == "POST" && r.hasQuery("uploads"))
            return xml(200, "<InitiateMultipartUploadResult><Bucket>docs</Bucket><Key>k</Key>"
                            "<UploadId>up-1</UploadId></InitiateMultipartUploadResult>");
        if (r.method == "PUT" && r.hasQuery("partNumber")) {
            PeerAnswer part;
            const QByteArray number =
                QUrlQuery(QString::fromLatin1(r.query())).queryItemValue(QStringLiteral("partNumber")).toLatin1();
            // Each ETag names its part number, so the completion body shows which ETag went with
            // which part.
            part.headers.append({"ETag", "\"etag-" + number + '"'});
            return part;
        }
        if (r.method == "POST" && r.hasQuery("uploadId"))
            return xml(200, "<CompleteMultipartUploadResult><ETag>\"all\"</ETag></CompleteMultipartUploadResult>");
        if (r.method == "PUT" && r.query().isEmpty())
            return PeerAnswer{};
        // Any request not expected here gets a 400, so a stray request makes the put fail.
        return xml(400, "<Error><Message>unexpected request</Message></Error>");
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));
    // With a part size of 4, ten bytes split into 4, 4 and 2.
    store.setPartSize(4);

    await(store.put(kKey, "0123456789"));

    // Six requests: the lookup, the initiation, three parts and the completion.
    QCOMPARE(peer.requests.size(), 6);
    QCOMPARE(peer.requests[1].method, QByteArray("POST"));
    QVERIFY(peer.requests[1].hasQuery("uploads"));
    const QList<QByteArray> parts{"0123", "4567", "89"};
    for (int i = 0; i < 3; ++i) {
        const PeerRequest &part = peer.requests[2 + i];
        QCOMPARE(part.method, QByteArray("PUT"));
        // partNumber comes before uploadId in the query, and part numbers start at 1.
        QCOMPARE(part.query(), "partNumber=" + QByteArray::number(i + 1) + "&uploadId=up-1");
        QCOMPARE(part.body, parts[i]);
    }
    const PeerRequest complete = peer.requests[5];
    QCOMPARE(complete.query(), QByteArray("uploadId=up-1"));
    // The completion lists the parts in order, with the ETag quotes escaped as &quot;.
    QCOMPARE(complete.body, QByteArray("<CompleteMultipartUpload>"
                                       "<Part><PartNumber>1</PartNumber><ETag>&quot;etag-1&quot;</ETag></Part>"
                                       "<Part><PartNumber>2</PartNumber><ETag>&quot;etag-2&quot;</ETag></Part>"
                                       "<Part><PartNumber>3</PartNumber><ETag>&quot;etag-3&quot;</ETag></Part>"
                                       "</CompleteMultipartUpload>"));

    // An object no larger than the part size goes in one request.
    peer.requests.clear();
    // An object exactly the size of a part goes in a single PUT; the region is already cached, so
    // there is no lookup either.
    await(store.put(kKey, "0123"));
    QCOMPARE(peer.requests.size(), 1);
    QVERIFY(peer.requests[0].query().isEmpty());
}

// A file goes in parts read from the file, each signed with its own hash;
// the completion asks the store not to replace an object; a part the
// store does not answer with 200 ends the upload and aborts it.
void S3StorageTest::fileUploadSendsHashedParts()
{
    // Both statuses are captured by reference, so the same peer changes behaviour between the
    // steps below.
    int partStatus = 200;
    int completeStatus = 200;
    Peer peer([&partStatus, &completeStatus](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("");
        if (r.method == "POST" && r.hasQuery("uploads"))
            return xml(200, "<InitiateMultipartUploadResult><UploadId>up-3</UploadId></InitiateMultipartUploadResult>");
        if (r.method == "PUT" && r.hasQuery("partNumber")) {
            PeerAnswer part;
            // Only part 2 is answered with partStatus; the other parts always get 200.
            part.status = r.query().startsWith("partNumber=2") ? partStatus : 200;
            // The ETag echoes the part body, so the completion shows e-89 for the last part.
            part.headers.append({"ETag", "\"e-" + r.body + '"'});
            return part;
        }
        if (r.method == "POST" && r.hasQuery("uploadId") && completeStatus == 412)
            return xml(412, "<Error><Code>PreconditionFailed</Code><Message>At least one of the pre-conditions you "
                            "specified did not hold</Message></Error>");
        if (r.method == "POST" && r.hasQuery("uploadId"))
            return xml(200, "<CompleteMultipartUploadResult><ETag>\"all\"</ETag></CompleteMultipartUploadResult>");
        PeerAnswer done;
        done.status = r.method == "DELETE" ? 204 : 200;
        return done;
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));
    // The part size for files is set on its own, apart from setPartSize for in-memory puts.
    store.setFilePartSize(4);
    const QString path = m_dir->filePath(QStringLiteral("contrat.pdf"));
    QFile file(path);
    // WriteOnly truncates the file; ten bytes then split into parts of 4, 4 and 2.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
    file.close();

    await(store.putFile(kKey, path));
    const QList<PeerRequest> parts = peer.requestsWith("partNumber");
    QCOMPARE(parts.size(), 3);
    const QList<QByteArray> bodies{"0123", "4567", "89"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(parts[i].query(), "partNumber=" + QByteArray::number(i + 1) + "&uploadId=up-3");
        QCOMPARE(parts[i].body, bodies[i]);
        // Each part is signed with the hash of its own bytes, not that of the whole file.
        QCOMPARE(parts[i].headers.value("x-amz-content-sha256"),
                 QCryptographicHash::hash(bodies[i], QCryptographicHash::Sha256).toHex());
    }
    const PeerRequest complete = peer.requests.last();
    QCOMPARE(complete.method, QByteArray("POST"));
    // The completion, not the parts, carries the create-only header.
    QCOMPARE(complete.headers.value("if-none-match"), QByteArray("*"));
    QVERIFY(complete.body.contains("<PartNumber>3</PartNumber><ETag>&quot;e-89&quot;</ETag>"));

    // No larger than a part: one request, create-only.
    peer.requests.clear();
    // The file is rewritten to four bytes, which fit in one part.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123") == 4);
    file.close();
    await(store.putFile(kKey, path));
    QCOMPARE(peer.requests.size(), 1);
    QCOMPARE(peer.requests[0].method, QByteArray("PUT"));
    QCOMPARE(peer.requests[0].body, QByteArray("0123"));
    QCOMPARE(peer.requests[0].headers.value("if-none-match"), QByteArray("*"));

    // A part answered with another success than 200.
    peer.requests.clear();
    // 201 is a success status, but the upload requires exactly 200 for a part.
    partStatus = 201;
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
    file.close();
    const auto failure = failureOfTask(store.putFile(kKey, path));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("200 expected, got 201"));
    QCOMPARE(peer.requests.last().method, QByteArray("DELETE"));
    // The upload is aborted by a DELETE naming its upload id.
    QCOMPARE(peer.requests.last().query(), QByteArray("uploadId=up-3"));
    // The upload stops at the refused part: parts 1 and 2 were sent, part 3 never was.
    QCOMPARE(peer.requestsWith("partNumber").size(), 2);

    // A key another copy of the program took: "already-exists" (the
    // service then takes the next key), the upload aborted.
    peer.requests.clear();
    partStatus = 200;
    // 412 on completion stands for a key that already exists.
    completeStatus = 412;
    const auto taken = failureOfTask(store.putFile(kKey, path));
    QVERIFY(taken);
    // The precondition failure is turned into the already-exists code.
    QCOMPARE(taken->code(), QStringLiteral("already-exists"));
    QCOMPARE(peer.requests.last().method, QByteArray("DELETE"));
}

void S3StorageTest::multipartFailureAbortsTheUpload_data()
{
    QTest::addColumn<bool>("partFails");
    QTest::addColumn<QString>("message");
    // A part answered 500: the failure carries the message from the error body.
    QTest::newRow("a part is refused") << true << QStringLiteral("Chunk refused");
    // S3 may answer a completion with 200 and an error in the body.
    QTest::newRow("completion reports an error") << false << QStringLiteral("We encountered an internal error.");
}

void S3StorageTest::multipartFailureAbortsTheUpload()
{
    QFETCH(bool, partFails);
    QFETCH(QString, message);
    // Initiation yields up-9; every PUT is a part; the only other POST is the completion; what
    // remains is the abort, answered 204.
    Peer peer([partFails](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("");
        if (r.method == "POST" && r.hasQuery("uploads"))
            return xml(200, "<InitiateMultipartUploadResult><UploadId>up-9</UploadId></InitiateMultipartUploadResult>");
        if (r.method == "PUT") {
            if (partFails && r.query().startsWith("partNumber=2"))
                return xml(500, "<Error><Code>InternalError</Code><Message>Chunk refused</Message></Error>");
            PeerAnswer part;
            part.headers.append(std::pair<QByteArray, QByteArray>("ETag", "\"e\""));
            return part;
        }
        // The completion is answered 200, yet its body is an Error.
        if (r.method == "POST")
            return xml(200,
                       "<Error><Code>InternalError</Code><Message>We encountered an internal error.</Message></Error>");
        PeerAnswer aborted;
        aborted.status = 204;
        return aborted;
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));
    store.setPartSize(4);

    const auto failure = failureOfTask(store.put(kKey, "0123456789"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    // Either way, the last request aborts the upload by its id.
    QCOMPARE(peer.requests.last().method, QByteArray("DELETE"));
    QCOMPARE(peer.requests.last().query(), QByteArray("uploadId=up-9"));
}

void S3StorageTest::badAnswersFail_data()
{
    QTest::addColumn<QString>("operation");
    // atLocation says whether the bad answer also replaces the location lookup, so that failures
    // during region resolution are covered.
    QTest::addColumn<bool>("atLocation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // 403 with code AccessDenied maps to permission-denied and keeps the store's message.
    QTest::newRow("error answer carries its message")
        << "put" << false << 403
        << QByteArray("<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code>"
                      "<Message>Access Denied</Message></Error>")
        << false << "permission-denied"
        << "Access Denied";
    // An error body that cannot be read falls back to a message naming the status.
    QTest::newRow("truncated XML error") << "download" << false << 500
                                         << QByteArray("<Error><Code>InternalError</Code><Message>We encount") << false
                                         << "unknown"
                                         << "The object store answered with status 500.";
    // A non-XML error page gets the same status-based fallback.
    QTest::newRow("HTML error page")
        << "remove" << false << 502
        << QByteArray("<!DOCTYPE html><html><head><title>502</title></head><body><h1>Bad Gateway</h1></body></html>")
        << false << "unknown"
        << "The object store answered with status 502.";
    // An unreadable location answer makes even address building fail.
    QTest::newRow("malformed location answer")
        << "address" << true << 200 << QByteArray("<LocationConstraint>eu-") << false << "unknown"
        << "The object store's answer could not be read.";
    // A refused lookup stops the put with not-found and the store's message.
    QTest::newRow("location refused")
        << "put" << true << 404
        << QByteArray("<Error><Code>NoSuchBucket</Code><Message>No such bucket</Message></Error>") << false
        << "not-found"
        << "No such bucket";
    // A 200 whose body ends early maps to unavailable; the message is not checked.
    QTest::newRow("object body cut short")
        << "download" << false << 200 << QByteArray("partial") << true << "unavailable" << QString();
    // remove requires exactly 204, so a 200 counts as an unexpected answer.
    QTest::newRow("remove answered 200") << "remove" << false << 200 << QByteArray() << false << "unknown"
                                         << "204 expected, got 200";
    // download requires exactly 200.
    QTest::newRow("get answered 204") << "download" << false << 204 << QByteArray() << false << "unknown"
                                      << "200 expected, got 204";
}

void S3StorageTest::badAnswersFail()
{
    QFETCH(QString, operation);
    QFETCH(bool, atLocation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, cutShort);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // The bad answer is built once and returned for every request the row does not exempt.
    PeerAnswer bad = xml(status, body);
    if (cutShort)
        bad.mode = PeerAnswer::Mode::CutShort;
    // The lambda captures by reference; bad and atLocation live until this function returns, after
    // the store is done.
    Peer peer([&](const PeerRequest &r) {
        if (r.hasQuery("location") && !atLocation)
            return locationAnswer("");
        return bad;
    });
    S3ObjectStorage store(settingsFor(peer.port(), QStringLiteral("docs"), kPeerKeyId));

    std::optional<Failure> failure;
    if (operation == QLatin1String("put"))
        failure = failureOfTask(store.put(kKey, "x"));
    else if (operation == QLatin1String("download"))
        failure = failureOfTask(store.download(kKey, m_dir->filePath(QStringLiteral("out.pdf"))));
    else if (operation == QLatin1String("remove"))
        failure = failureOfTask(store.remove(kKey));
    else
        failure = failureOfTask(store.downloadAddress(kKey));

    QVERIFY(failure);
    // Every row fails within the Storage domain.
    QCOMPARE(failure->domain(), Failure::Domain::Storage);
    QCOMPARE(failure->code(), code);
    if (!message.isEmpty())
        QCOMPARE(failure->message(), message);
    // No failed operation leaves a file at the target, not even when the body was cut short.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out.pdf"))));
}

void S3StorageTest::noAnswerFailsWithoutHanging_data()
{
    QTest::addColumn<bool>("silentPeer");
    QTest::addColumn<QString>("message");
    QTest::newRow("peer never answers") << true << QStringLiteral("The request timed out.");
    QTest::newRow("closed port") << false << QStringLiteral("The connection was refused.");
}

void S3StorageTest::noAnswerFailsWithoutHanging()
{
    QFETCH(bool, silentPeer);
    QFETCH(QString, message);
    // The peer accepts the connection but never answers.
    Peer peer([](const PeerRequest &) {
        PeerAnswer none;
        none.mode = PeerAnswer::Mode::Silent;
        return none;
    });
    // The closed-port row uses no peer, so its connection is refused.
    const quint16 port = silentPeer ? peer.port() : closedPort();
    // A 300 ms timeout keeps the silent row quick.
    S3ObjectStorage store(settingsFor(port, QStringLiteral("docs"), kPeerKeyId, 300));

    QElapsedTimer timer;
    timer.start();
    const auto failure = failureOfTask(store.put(kKey, "x"));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("unavailable"));
    QCOMPARE(failure->message(), message);
    // 10 seconds is far above the 300 ms timeout, so only a hang would fail this check.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void S3StorageTest::settingsAreChecked_data()
{
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error");

    const QString host = QStringLiteral("abc.r2.cloudflarestorage.com");
    // A bucket and host like the ones in use pass.
    QTest::newRow("the fixed settings") << "brivane-business-docs" << host << QString();
    // Dots and digits are allowed in a bucket, and an IP address is accepted as the host.
    QTest::newRow("dots and digits") << "a.b-1"
                                     << "127.0.0.1" << QString();
    // 63 characters is the longest bucket accepted; 64 is refused.
    QTest::newRow("63 characters") << QString(63, u'a') << host << QString();
    QTest::newRow("too short") << "ab" << host << "Invalid bucket name: ab";
    QTest::newRow("too long") << QString(64, u'a') << host << "Invalid bucket name: " + QString(64, u'a');
    QTest::newRow("upper case") << "Docs" << host << "Invalid bucket name: Docs";
    QTest::newRow("underscore") << "my_docs" << host << "Invalid bucket name: my_docs";
    QTest::newRow("starts with a hyphen") << "-docs" << host << "Invalid bucket name: -docs";
    QTest::newRow("ends with a dot") << "docs." << host << "Invalid bucket name: docs.";
    QTest::newRow("two dots") << "my..docs" << host << "Invalid bucket name: my..docs";
    // A bucket shaped like an IPv4 address is refused even though each of its characters is
    // allowed.
    QTest::newRow("shaped like an IPv4 address") << "192.168.5.4" << host << "Invalid bucket name: 192.168.5.4";
    // An empty host is inserted as is, leaving two blanks in the message.
    QTest::newRow("empty host") << "docs"
                                << ""
                                << "End point  is not a valid domain or ip address";
    QTest::newRow("host with a scheme") << "docs"
                                        << "https://abc.com"
                                        << "End point https://abc.com is not a valid domain or ip address";
    QTest::newRow("host with a port") << "docs"
                                      << "abc.com:443"
                                      << "End point abc.com:443 is not a valid domain or ip address";
    QTest::newRow("empty label") << "docs"
                                 << "abc..com"
                                 << "End point abc..com is not a valid domain or ip address";
    QTest::newRow("label ends with a hyphen") << "docs"
                                              << "abc-.com"
                                              << "End point abc-.com is not a valid domain or ip address";
    QTest::newRow("blank in host") << "docs"
                                   << "ab c.com"
                                   << "End point ab c.com is not a valid domain or ip address";
}

void S3StorageTest::settingsAreChecked()
{
    QFETCH(QString, bucket);
    QFETCH(QString, host);
    QFETCH(QString, error);
    // settingsError returns an empty string for valid settings.
    QCOMPARE(S3ObjectStorage::settingsError(bucket, host), error);
    if (error.isEmpty())
        return;

    // Every operation raises it, before any request.
    InstallationSettings settings = settingsFor(closedPort(), bucket, kPeerKeyId);
    // The port is closed, so a request would fail as unavailable; getting invalid-argument shows
    // that the check runs before any request is sent.
    settings.storageEndpointHost = host;
    S3ObjectStorage store(settings);
    const QStringList tasks{QStringLiteral("put"), QStringLiteral("download"), QStringLiteral("remove"),
                            QStringLiteral("address")};
    for (const QString &task : tasks) {
        std::optional<Failure> failure;
        if (task == QLatin1String("put"))
            failure = failureOfTask(store.put(kKey, "x"));
        else if (task == QLatin1String("download"))
            failure = failureOfTask(store.download(kKey, m_dir->filePath(QStringLiteral("f"))));
        else if (task == QLatin1String("remove"))
            failure = failureOfTask(store.remove(kKey));
        else
            failure = failureOfTask(store.downloadAddress(kKey));
        QVERIFY2(failure, qPrintable(task));
        QCOMPARE(failure->code(), QStringLiteral("invalid-argument"));
        QCOMPARE(failure->message(), error);
    }
}

void S3StorageTest::partSizeRule_data()
{
    QTest::addColumn<qint64>("objectSize");
    QTest::addColumn<qint64>("partSize");
    // mib is a qint64, so the products below are computed in 64 bits and do not overflow int.
    const qint64 mib = 1024 * 1024;
    // For the largest object, the part size is the value the store uses for every upload.
    QTest::newRow("largest object, every upload") << S3ObjectStorage::kMaxObjectSize << 553648128LL;
    // An empty object still gets a 64 MiB part size.
    QTest::newRow("empty") << 0LL << 64 * mib;
    // Exactly 10,000 parts of 64 MiB still fit in 64 MiB parts.
    QTest::newRow("10,000 parts of 64 MiB") << 10000 * 64 * mib << 64 * mib;
    // One byte more moves the part size straight to 80 MiB, not to a value just above 64 MiB.
    QTest::newRow("one byte more") << 10000 * 64 * mib + 1 << 80 * mib;
}

void S3StorageTest::partSizeRule()
{
    QFETCH(qint64, objectSize);
    QFETCH(qint64, partSize);
    QCOMPARE(S3ObjectStorage::partSizeFor(objectSize), partSize);
    // A store built from default settings already uses the part size for the largest object.
    if (objectSize == S3ObjectStorage::kMaxObjectSize)
        QCOMPARE(S3ObjectStorage(InstallationSettings()).partSize(), partSize);
}

void S3StorageTest::logsHoldNoSecret()
{
    // A GET gets no answer, so downloads time out; every other request except the location lookup
    // gets a 403 signature error.
    Peer failing([](const PeerRequest &r) {
        if (r.hasQuery("location"))
            return locationAnswer("");
        if (r.method == "GET") {
            PeerAnswer none;
            none.mode = PeerAnswer::Mode::Silent;
            return none;
        }
        return xml(403, "<Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does "
                        "not match the signature you provided.</Message></Error>");
    });
    // 300 ms keeps the silent download short.
    S3ObjectStorage peerStore(settingsFor(failing.port(), QStringLiteral("docs"), kPeerKeyId, 300));
    // The s3rver run is added only when it is available.
    std::unique_ptr<S3ObjectStorage> s3rver = haveS3rver() ? s3rverStore() : nullptr;

    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("document");
    file.close();

    LogCapture log;
    const auto runAll = [&](ObjectStorage *store) {
        R2Service files(store, Clock::system());
        const std::optional<QString> address =
            await(files.uploadFile(QStringLiteral("P1"), file.fileName(), QStringLiteral("contrat.pdf")));
        // A failed upload gives no address, so the later steps fall back to kKey.
        const QString key = address ? R2Service::getObjectKeyFromUrl(*address) : kKey;
        await(files.downloadFile(key, m_dir->filePath(QStringLiteral("copy.pdf"))));
        // With no address, openableAddress receives an empty string.
        await(files.openableAddress(address.value_or(QString())));
        await(files.deleteFile(key));
        // A download after deletion adds a failure on the s3rver run too.
        await(files.downloadFile(key, m_dir->filePath(QStringLiteral("again.pdf"))));
    };
    runAll(&peerStore);
    if (s3rver)
        runAll(s3rver.get());

    // Both failure paths did write log lines, so the scan below has something to read.
    QVERIFY(log.contains(QStringLiteral("Error uploading file to R2: ")));
    QVERIFY(log.contains(QStringLiteral("Error downloading file from R2: ")));
    for (const QString &line : log.lines()) {
        // No line may hold the secret, either key id, or the query and header names that carry
        // signatures and credentials.
        for (const QString &secret : {kSecret, kPeerKeyId, kS3rverKeyId, QStringLiteral("X-Amz-Signature"),
                                      QStringLiteral("Signature="), QStringLiteral("X-Amz-Credential")})
            QVERIFY2(!line.contains(secret), "a log line holds a key or a signature");
    }
}

QTEST_GUILESS_MAIN(S3StorageTest)
#include "tst_s3_storage.moc"
