// Ids and keys that would name another place: a document id holding "/" or
// being "." or "..", an object key with a "." or ".." part. Every backend
// refuses them before it reads, writes or sends anything; the cloud ones
// are checked against a loopback server that must see no request.
#include "backends/cloud/firestore_rest_database.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_storage.h"
#include "base/failure.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "domain:code" of the failure a task ends with; "none" when it succeeds.
template <typename T>
QString outcome(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        switch (f.domain()) {
        case Failure::Domain::Database: return QStringLiteral("database:") + f.code();
        case Failure::Domain::Storage: return QStringLiteral("storage:") + f.code();
        default: return QStringLiteral("other:") + f.code();
        }
    }
    return QStringLiteral("none");
}

// Answers every request without an error (a missing document for a read),
// so that an id or key let through shows as a recorded request rather than
// as a failure.
CannedAnswer anything(const RecordedRequest &r)
{
    if (r.target.contains("?location"))
        return {200, "application/xml", "<LocationConstraint></LocationConstraint>"};
    if (r.method == "GET" && r.target.contains("/documents/"))
        return CannedAnswer::json(404, R"({"error":{"code":404,"status":"NOT_FOUND"}})");
    if (r.target.endsWith(":beginTransaction"))
        return CannedAnswer::json(200, R"({"transaction":"dHgx"})");
    if (r.target.endsWith(":batchGet")) {
        QJsonArray missing;
        for (const QJsonValue &name : QJsonDocument::fromJson(r.body).object().value("documents").toArray())
            missing.append(QJsonObject{{"missing", name}});
        return CannedAnswer::json(200, QJsonDocument(missing).toJson(QJsonDocument::Compact));
    }
    return CannedAnswer::json(200, "{}");
}

QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void documentIds_data();
    void documentIds();
    void objectKeys_data();
    void objectKeys();
};

void TestPlaces::documentIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("refused");
    QTest::newRow("into another collection") << "../Utilisateurs/x" << true;
    QTest::newRow("sub-collection path") << "ent1/private/doc" << true;
    QTest::newRow("parent") << ".." << true;
    QTest::newRow("current") << "." << true;
    QTest::newRow("parent inside") << "a/../b" << true;
    QTest::newRow("dots inside a name") << "a..b" << false;
    QTest::newRow("leading dots") << "..a" << false;
    QTest::newRow("generated id") << "Xy3kP9qLm2Nv8Rt4Ws6A" << false;
}

void TestPlaces::documentIds()
{
    QFETCH(QString, id);
    QFETCH(bool, refused);
    const QString expected = refused ? QStringLiteral("database:invalid-argument") : QStringLiteral("none");

    // The embedded database: nothing is written under the id.
    TestBackends t;
    DocumentDatabase &sqlite = *t.database;
    QCOMPARE(outcome(sqlite.set("Partenaires", id, ValueMap{{"name", "x"}})), expected);
    QCOMPARE(outcome(sqlite.set("Partenaires", id, ValueMap{{"name", "y"}}, true)), expected);
    QCOMPARE(outcome(sqlite.get("Partenaires", id)), expected);
    QCOMPARE(outcome(sqlite.getAll("Partenaires", {id})), expected);
    QCOMPARE(outcome(sqlite.update("Partenaires", id, ValueMap{{"name", "z"}})), expected);
    QCOMPARE(outcome(sqlite.runTransaction([id](Transaction &tx) -> QCoro::Task<void> {
                 tx.set("Partenaires", id, ValueMap{{"name", "t"}});
                 co_return;
             })),
             expected);
    QCOMPARE(outcome(sqlite.remove("Partenaires", id)), expected);
    if (refused)
        QVERIFY(await(sqlite.query(Query("Partenaires"))).isEmpty());

    // Firestore over REST: no request leaves for a refused id.
    LocalHttpServer server(anything);
    StubAccounts accounts;
    InstallationSettings settings;
    settings.projectId = QStringLiteral("demo-brivane");
    settings.firestoreBaseUrl = server.baseUrl();
    settings.requestTimeoutMs = 5000;
    FirestoreRestDatabase rest(settings, accounts);
    QCOMPARE(outcome(rest.get("Partenaires", id)), expected);
    QCOMPARE(outcome(rest.getAll("Partenaires", {"ok", id})), expected);
    QCOMPARE(outcome(rest.set("Partenaires", id, ValueMap{{"name", "x"}})), expected);
    QCOMPARE(outcome(rest.set("Partenaires", id, ValueMap{{"name", "x"}}, true)), expected);
    QCOMPARE(outcome(rest.update("Partenaires", id, ValueMap{{"name", "x"}})), expected);
    QCOMPARE(outcome(rest.remove("Partenaires", id)), expected);
    QCOMPARE(server.requests.size(), refused ? 0 : 6);

    // In a transaction, a refused id ends it before any read or write of
    // a document: it is rolled back.
    server.requests.clear();
    QCOMPARE(outcome(rest.runTransaction([id](Transaction &tx) -> QCoro::Task<void> {
                 co_await tx.get("Partenaires", id);
                 tx.set("Partenaires", id, ValueMap{{"name", "t"}});
             })),
             expected);
    QStringList sent;
    for (const RecordedRequest &r : std::as_const(server.requests))
        sent << QString::fromLatin1(r.target).section(u':', -1);
    if (refused)
        QCOMPARE(sent, (QStringList{"beginTransaction", "rollback"}));
    else
        QCOMPARE(sent.last(), QStringLiteral("commit"));
}

void TestPlaces::objectKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("into another bucket") << "../other-bucket/x" << true;
    QTest::newRow("parent inside") << "DocumentsOfficiels/../../other-bucket/x" << true;
    QTest::newRow("current inside") << "DocumentsOfficiels/./P1/1.pdf" << true;
    QTest::newRow("parent") << ".." << true;
    QTest::newRow("current") << "." << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("document") << "DocumentsOfficiels/P1/1700000000000.pdf" << false;
    QTest::newRow("extension of dots only") << "DocumentsOfficiels/P1/1700000000000." << false;
}

void TestPlaces::objectKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, refused);
    const QString expected = refused ? QStringLiteral("storage:invalid-argument") : QStringLiteral("none");
    QTemporaryDir dir;

    // The folder store sits two levels down so that a key let out of it
    // would still land inside the temporary folder, where it would show.
    const QString root = dir.filePath(QStringLiteral("data/inner"));
    FolderStorage folder(root, QStringLiteral("docs"));
    const QString target = dir.filePath(QStringLiteral("download/copy"));
    QCOMPARE(outcome(folder.put(key, "x")), expected);
    QCOMPARE(outcome(folder.downloadAddress(key)), expected);
    QCOMPARE(outcome(folder.download(key, target)), expected);
    QCOMPARE(outcome(folder.remove(key)), expected);
    if (refused)
        QCOMPARE(filesUnder(dir.path()), QStringList());

    // The cloud store: no request leaves for a refused key, not even the
    // region lookup.
    LocalHttpServer server(anything);
    InstallationSettings settings;
    settings.storageEndpointHost = QStringLiteral("127.0.0.1");
    settings.storageEndpointPort = server.port();
    settings.storageUseTls = false;
    settings.storageAccessKeyId = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    settings.storageSecretAccessKey = QStringLiteral("secret");
    settings.documentsBucket = QStringLiteral("docs");
    settings.requestTimeoutMs = 5000;
    S3ObjectStorage s3(settings);
    const QString s3Expected = refused ? expected : QStringLiteral("none");
    QCOMPARE(outcome(s3.put(key, "x")), s3Expected);
    QCOMPARE(outcome(s3.downloadAddress(key)), s3Expected);
    QCOMPARE(outcome(s3.remove(key)), refused ? expected : QStringLiteral("storage:unknown")); // 200, not 204
    QCOMPARE(outcome(s3.download(key, target)), s3Expected);
    if (refused)
        QCOMPARE(server.requests.size(), 0);
    else
        QVERIFY(!server.requests.isEmpty());
}

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
