// Document files through R2Service on both stores: whatever the user named
// the file, its stored address opens it, downloads it and deletes it again;
// and an upload never replaces an object that another copy of the program
// stored under the same key in the same millisecond.
#include "backends/backends.h"
#include "backends/http_client.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_storage.h"
#include "base/failure.h"
#include "services/r2_service.h"
#include "support/timing.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// The bucket the folder store files objects under. The s3rver store takes its bucket name from
// m_s3 instead.
const QString kBucket = QStringLiteral("brivane-business-docs");

// Settings for an S3 store at host and port. TLS stays off because both test servers are reached
// over plain HTTP, and timeoutMs is raised only for the 200 MB upload.
InstallationSettings s3Settings(const QString &host, quint16 port, const QString &bucket, int timeoutMs = 5000)
{
    InstallationSettings s;
    s.storageEndpointHost = host;
    s.storageEndpointPort = port;
    s.storageUseTls = false;
    s.storageAccessKeyId = QStringLiteral("S3RVER"); // the one key s3rver knows
    s.storageSecretAccessKey = QStringLiteral("S3RVER");
    s.documentsBucket = bucket;
    s.requestTimeoutMs = timeoutMs;
    return s;
}

// Gives a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to expected content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns the path whether or not the write happened, so the call can be passed straight to
// uploadFile. A failed write then shows up as a content mismatch.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// An owner id no other run of the tests uses: keys stay apart on s3rver.
QString freshOwner() { return QStringLiteral("P%1").arg(QRandomGenerator::global()->generate64(), 0, 16); }

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when
// it cannot be read.
qint64 statusKb(const QByteArray &field)
{
    // /proc/self/status exists only on Linux; anywhere else this returns -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon after the field stops a longer name with the same start from matching. For
        // "VmRSS:\t  51200 kB", the rest trims to "51200 kB", its first word is "51200", and the
        // result is 51200.
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    // -1 also when the field is not in the file.
    return -1;
}

// Sets the kernel's peak of this process's memory back to its present use.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM to the present resident size. The result is
    // true only when the file opens and its single byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestDocumentFiles : public QObject {
    Q_OBJECT

private:
    // Holds the folder store's "storage" tree, the source files and the downloaded copies for
    // every test.
    QTemporaryDir m_dir;
    // Created in initTestCase and dropped in cleanupTestCase. Its host, port and name feed every
    // s3rver store.
    S3rverBucket m_s3;

    // Any kind other than "s3rver" gives the folder store under m_dir, with the fixed bucket.
    std::unique_ptr<ObjectStorage> storeFor(const QString &kind, int timeoutMs = 5000)
    {
        if (kind == QLatin1String("s3rver"))
            return std::make_unique<S3ObjectStorage>(s3Settings(m_s3.host, m_s3.port, m_s3.name, timeoutMs));
        return std::make_unique<FolderStorage>(m_dir.filePath(QStringLiteral("storage")), kBucket);
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void fileNamesRoundTrip_data();
    void fileNamesRoundTrip();
    void addressesGiveTheirKeyBack_data();
    void addressesGiveTheirKeyBack();
    void uploadsNeverReplaceAnotherProgramsFile();
    void cloudUploadsAreCreateOnly();
    void largeUploadsKeepTheWindowFree_data();
    void largeUploadsKeepTheWindowFree();
};

void TestDocumentFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // An empty text means the bucket was made; otherwise the text says why it was not.
    const QString failure = m_s3.create(QStringLiteral("bv-files-"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestDocumentFiles::cleanupTestCase() { m_s3.drop(); }

void TestDocumentFiles::fileNamesRoundTrip_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    // Every row exists once per store, so each kind of name must survive both the folder store and
    // the S3 store.
    for (const char *store : {"embedded", "s3rver"}) {
        const auto row = [store](const char *name, const QString &fileName, const QString &extension) {
            QTest::addRow("%s, %s", store, name) << QString::fromLatin1(store) << fileName << extension;
        };
        // The expected extension is everything after the last dot, kept as typed. Blanks, accents,
        // percent and plus signs stay, and "contrat.final.pdf" gives only ".pdf".
        row("blank", QStringLiteral("scan.final version"), QStringLiteral(".final version"));
        row("accents", QStringLiteral("facture.r\u00e9sum\u00e9"), QStringLiteral(".r\u00e9sum\u00e9"));
        row("accent in a short extension", QStringLiteral("photo.jp\u00e9g"), QStringLiteral(".jp\u00e9g"));
        row("blank in a short extension", QStringLiteral("rapport.p df"), QStringLiteral(".p df"));
        row("percent and plus", QStringLiteral("devis.50%+v2"), QStringLiteral(".50%+v2"));
        row("plain", QStringLiteral("contrat.final.pdf"), QStringLiteral(".pdf"));
    }
}

void TestDocumentFiles::fileNamesRoundTrip()
{
    QFETCH(QString, store);
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    // An s3rver row is skipped, not failed, when no S3 endpoint is configured.
    if (store == QLatin1String("s3rver") && !m_s3.available())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");

    auto objects = storeFor(store);
    R2Service files(objects.get(), Clock::system());
    const QString owner = freshOwner();
    // The data tag makes each row's content differ, so an object left by another row never
    // compares equal.
    const QByteArray bytes = QByteArray("document ") + QTest::currentDataTag();
    const QString source = writeFile(m_dir.filePath(QStringLiteral("source")), bytes);

    const std::optional<QString> address = await(files.uploadFile(owner, source, fileName));
    QVERIFY(address);
    const QString key = R2Service::getObjectKeyFromUrl(*address);
    // The key must be DocumentsOfficiels, the owner, then 13 digits of upload time in milliseconds
    // and the extension. The extension is escaped because '.' and '+' would otherwise act as
    // pattern syntax.
    QVERIFY2(QRegularExpression(QStringLiteral("^DocumentsOfficiels/%1/[0-9]{13}%2$")
                                    .arg(owner, QRegularExpression::escape(extension)))
                 .match(key)
                 .hasMatch(),
             qPrintable(key));

    // Opened from the stored address, as the pages do.
    const std::optional<QString> openable = await(files.openableAddress(*address));
    QVERIFY(openable);
    // Parsed as an encoded address, as a page would open it. A local file address is read from
    // disk; any other is fetched over HTTP.
    const QUrl url = QUrl::fromEncoded(openable->toUtf8());
    if (url.isLocalFile()) {
        QCOMPARE(readFile(url.toLocalFile()), bytes);
    } else {
        HttpClient http;
        HttpRequest get;
        get.url = url;
        const HttpResponse response = await(http.send(get));
        // The fetch must answer 200 with exactly the uploaded bytes.
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, bytes);
    }

    // Nothing here makes the copies folder, so downloadFile must create it for the first row. The
    // copy keeps the user's file name.
    const QString copy = m_dir.filePath(QStringLiteral("copies/") + fileName);
    // Success gives back the destination path itself.
    QCOMPARE(await(files.downloadFile(key, copy)), std::optional<QString>(copy));
    QCOMPARE(readFile(copy), bytes);

    // True means gone: the object can no longer be fetched.
    QVERIFY(await(files.deleteFile(key)));
    // Once deleted, a download gives nullopt rather than throwing.
    QCOMPARE(await(files.downloadFile(key, m_dir.filePath(QStringLiteral("again")))), std::nullopt);
    // For the folder store the openable address needs the object, so none is given after deletion.
    // The S3 store still hands out an address for the deleted key.
    QCOMPARE(await(files.openableAddress(*address)).has_value(), !url.isLocalFile());
}

void TestDocumentFiles::addressesGiveTheirKeyBack_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    // A presigned address: the key is the path after the bucket segment, and the signing query is
    // dropped.
    const QString host = QStringLiteral("https://0123.r2.cloudflarestorage.com/brivane-business-docs/");
    const QString query = QStringLiteral("?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Expires=86400&X-Amz-Signature=ab12");
    QTest::newRow("stored without escapes")
        << host + "DocumentsOfficiels/P1/1700000000000.pdf" + query << "DocumentsOfficiels/P1/1700000000000.pdf";
    QTest::newRow("escaped accents") << host + "DocumentsOfficiels/P1/1700000000000.r%C3%A9sum%C3%A9" + query
                                     << QStringLiteral("DocumentsOfficiels/P1/1700000000000.r\u00e9sum\u00e9");
    // The local scheme uses the same layout of host, bucket and key, and its %20 decodes to a
    // blank.
    QTest::newRow("escaped blank") << "bvstore://local/brivane-business-docs/DocumentsOfficiels/P1/1.final%20version"
                                   << "DocumentsOfficiels/P1/1.final version";
    // %25 decodes to one percent sign and is decoded once only.
    QTest::newRow("escaped percent") << host + "DocumentsOfficiels/P1/1.50%25" + query << "DocumentsOfficiels/P1/1.50%";
    // %2F decodes to a slash inside the key, so "a%2Fb/c" gives the same key as "a/b/c".
    QTest::newRow("escaped slash") << host + "a%2Fb/c"
                                   << "a/b/c";
    // With a single path segment there is no key after the bucket, and the address comes back as
    // given.
    QTest::newRow("one segment") << "https://host/only"
                                 << "https://host/only";
}

void TestDocumentFiles::addressesGiveTheirKeyBack()
{
    QFETCH(QString, address);
    QFETCH(QString, key);
    QCOMPARE(R2Service::getObjectKeyFromUrl(address), key);
}

void TestDocumentFiles::uploadsNeverReplaceAnotherProgramsFile()
{
    // Two copies of the program on one data folder, each with its own
    // store, upload for one owner and extension in one millisecond.
    const QString root = m_dir.filePath(QStringLiteral("shared"));
    // Two stores on one root stand for two copies of the program sharing a data folder.
    FolderStorage mine(root, kBucket);
    FolderStorage theirs(root, kBucket);
    const QString owner = freshOwner();
    // The fixed clock puts both attempts in the same millisecond, so the first key R2Service tries
    // is known in advance.
    FixedClock clock(DateTime::fromMillisecondsSinceEpoch(1741599000125, true));
    const qint64 ms = clock.now().millisecondsSinceEpoch();
    const QString taken = QStringLiteral("DocumentsOfficiels/%1/%2.pdf").arg(owner).arg(ms);

    await(theirs.put(taken, "theirs"));
    // A put never overwrites: a second put on a taken key fails with exactly this text.
    QCOMPARE(failureOf(mine.put(taken, "mine")), QStringLiteral("Object '%1' already exists.").arg(taken));

    R2Service files(&mine, clock);
    const std::optional<QString> address =
        await(files.uploadFile(owner, writeFile(m_dir.filePath(QStringLiteral("mine.pdf")), "mine"),
                               QStringLiteral("devis.pdf")));
    QVERIFY(address);
    const QString key = R2Service::getObjectKeyFromUrl(*address);
    // The key at ms is taken, so uploadFile moves on to ms + 1 instead of failing or overwriting.
    QCOMPARE(key, QStringLiteral("DocumentsOfficiels/%1/%2.pdf").arg(owner).arg(ms + 1));
    // The other copy's object keeps its own bytes.
    QCOMPARE(readFile(theirs.filePath(taken)), QByteArray("theirs"));
    QCOMPARE(readFile(mine.filePath(key)), QByteArray("mine"));
}

void TestDocumentFiles::cloudUploadsAreCreateOnly()
{
    // The store answers 412 to the first key, as a store that honours
    // "If-None-Match: *" does for a key another copy took.
    int putCount = 0;
    // The fake store answers the bucket-location query with an empty constraint and fails only the
    // first PUT, with 412. Every other request gets the default answer.
    LocalHttpServer server([&putCount](const RecordedRequest &r) {
        CannedAnswer answer;
        answer.contentType = "application/xml";
        if (r.target.contains("?location")) {
            answer.body = "<LocationConstraint></LocationConstraint>";
        } else if (r.method == "PUT" && ++putCount == 1) {
            answer.status = 412;
            answer.body = "<Error><Code>PreconditionFailed</Code><Message>At least one of the pre-conditions you "
                          "specified did not hold</Message></Error>";
        }
        return answer;
    });
    S3ObjectStorage store(s3Settings(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("docs")));
    // With the clock fixed, the first key is at ms and the retry at ms + 1.
    FixedClock clock(DateTime::fromMillisecondsSinceEpoch(1741599000500, true));
    const qint64 ms = clock.now().millisecondsSinceEpoch();
    R2Service files(&store, clock);
    const QString owner = freshOwner();

    const std::optional<QString> address =
        await(files.uploadFile(owner, writeFile(m_dir.filePath(QStringLiteral("c.pdf")), "c"),
                               QStringLiteral("c.pdf")));
    QVERIFY(address);
    QCOMPARE(R2Service::getObjectKeyFromUrl(*address),
             QStringLiteral("DocumentsOfficiels/%1/%2.pdf").arg(owner).arg(ms + 1));
    QStringList puts;
    for (const RecordedRequest &r : std::as_const(server.requests)) {
        if (r.method != "PUT")
            continue;
        puts << QString::fromLatin1(r.target);
        // Every PUT must ask for create-only with If-None-Match: *. The header name must also
        // appear in the Authorization header, among the signed headers.
        QCOMPARE(r.headers.value("if-none-match"), QByteArray("*"));
        QVERIFY(r.headers.value("authorization").contains("if-none-match")); // signed
    }
    // Exactly two PUTs, in order: the refused key at ms, then the accepted one at ms + 1.
    QCOMPARE(puts, (QStringList{QStringLiteral("/docs/DocumentsOfficiels/%1/%2.pdf").arg(owner).arg(ms),
                                QStringLiteral("/docs/DocumentsOfficiels/%1/%2.pdf").arg(owner).arg(ms + 1)}));
}

void TestDocumentFiles::largeUploadsKeepTheWindowFree_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("s3rver") << QStringLiteral("s3rver");
}

// A file of 200 MB is uploaded without holding the file in memory (the
// peak under 64 MB above the use before); it is stored whole, in order.
void TestDocumentFiles::largeUploadsKeepTheWindowFree()
{
    QFETCH(QString, store);
    if (store == QLatin1String("s3rver") && !m_s3.available())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    // The store assembles 200 MB before it answers the completion.
    auto objects = storeFor(store, 120000);
    R2Service files(objects.get(), Clock::system());

    // Sparse: quick to make, with marks where parts meet and at the end.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("grand.pdf"));
    // 200 MiB, that is 209715200 bytes.
    constexpr qint64 kSize = 200LL * 1024 * 1024;
    // The second mark starts 3 bytes before the 8 MiB offset and, at 9 UTF-8 bytes, runs 6 bytes
    // past it. The last mark, 4 bytes long, ends exactly at the file's end.
    const QList<std::pair<qint64, QByteArray>> marks{{0, "%PDF-1.7 début"},
                                                     {8LL * 1024 * 1024 - 3, "à cheval"},
                                                     {kSize / 2, "milieu"},
                                                     {kSize - 4, "fin!"}};
    {
        // The block closes the file before the upload, so every mark is on disk by then.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize grows the file without writing the zeros, so the unwritten ranges read back as
        // zeros.
        QVERIFY(file.resize(kSize));
        for (const auto &[at, text] : marks)
            QVERIFY(file.seek(at) && file.write(text) == text.size());
    }

    // Resetting the peak first makes VmHWM afterwards measure this upload alone.
    QVERIFY(resetPeakMemory());
    const qint64 before = statusKb("VmRSS");
    // The window thread's longest stall meanwhile is bench_document_upload's.
    const std::optional<QString> address = await(files.uploadFile(freshOwner(), source, QStringLiteral("grand.pdf")));
    // Both values are in kB, so the 64 × 1024 bound below is 64 MB.
    const qint64 peakAboveKb = statusKb("VmHWM") - before;
    QVERIFY(address);
    qInfo().noquote()
        << QStringLiteral("%1: peak %2 MB above the use before").arg(store).arg(double(peakAboveKb) / 1024, 0, 'f', 1);
    // The bound is enforced only when kMemoryAims is set; otherwise the peak is only logged.
    if (kMemoryAims)
        QVERIFY2(peakAboveKb < 64 * 1024, qPrintable(QString::number(peakAboveKb)));

    const QString key = R2Service::getObjectKeyFromUrl(*address);
    const QString copy = dir.filePath(QStringLiteral("copie.pdf"));
    QCOMPARE(await(files.downloadFile(key, copy)), std::optional<QString>(copy));
    QFile stored(copy);
    // The copy must have the full size, and each mark must read back at its offset, so the parts
    // were joined whole and in order.
    QCOMPARE(stored.size(), kSize);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    for (const auto &[at, text] : marks) {
        QVERIFY(stored.seek(at));
        QCOMPARE(stored.read(text.size()), text);
    }
    // Removes the 200 MB object from the store again.
    QVERIFY(await(files.deleteFile(key)));
}

QTEST_GUILESS_MAIN(TestDocumentFiles)
#include "tst_document_files.moc"
