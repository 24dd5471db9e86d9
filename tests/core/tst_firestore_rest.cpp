// The document database over the Cloud Firestore REST API, against a
// loopback server that answers with the documented JSON forms: typed values,
// the requests each operation sends, error codes, bad answers, transactions.
#include "backends/cloud/firestore_rest_database.h"
#include "services/firestore_service.h"
#include "support/failure_code.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

Q_DECLARE_METATYPE(Value)

using namespace firestore_json;

namespace {

// Path prefix of every request target: the project id matches settings.projectId set in the
// fixture, followed by the default database and the documents root.
const QByteArray kRoot = "/v1/projects/demo-brivane/databases/(default)/documents";

// Reads a recorded request body. Invalid JSON or a non-object gives an empty object, so the
// chained value() lookups below fail the comparison instead of crashing.
QJsonObject jsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

// Builds a document resource shaped like the API's answers: a full resource name under the
// project, the given fields JSON and fixed create and update times. The path's last segment
// becomes the snapshot id, so "Entreprises/ent1" reads back as id "ent1".
QByteArray documentJson(const QString &path, const QByteArray &fields)
{
    return "{\"name\":\"projects/demo-brivane/databases/(default)/documents/" + path.toUtf8() + "\",\"fields\":"
           + fields + ",\"createTime\":\"2024-01-01T00:00:00.000000Z\",\"updateTime\":\"2024-01-01T00:00:00.000000Z\"}";
}

// Each test gets its own loopback server, stub accounts and database. The database is built last,
// after the settings point at the server and a user is signed in.
struct Fixture {
    LocalHttpServer server;
    StubAccounts accounts;
    InstallationSettings settings;
    std::unique_ptr<FirestoreRestDatabase> db;

    // The default time-out is long enough for normal answers. The error and silent-server tests
    // pass a few hundred milliseconds so that a request with no answer fails quickly.
    explicit Fixture(int timeoutMs = 5000)
    {
        settings.projectId = QStringLiteral("demo-brivane");
        settings.firestoreBaseUrl = server.baseUrl();
        settings.requestTimeoutMs = timeoutMs;
        // With this user signed in, requests carry an authorization header. The get test expects
        // it to read "Bearer token".
        accounts.signInAs(QStringLiteral("u1"), QStringLiteral("u1@brivane.test"));
        db = std::make_unique<FirestoreRestDatabase>(settings, accounts);
    }
};

} // namespace

class TestFirestoreRest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedValuesRoundTrip_data();
    void typedValuesRoundTrip();
    void decodesTheDocumentedForms();
    void getSendsTokenAndReadsMissing();
    void writesSendTheirMasks();
    void queryAsStructuredQuery();
    void batchGetKeepsTheAskedOrder();
    void errorAnswers_data();
    void errorAnswers();
    void transactionRetriesWhenAborted();
    void serviceOnTheRestBackend();
    void lookupEndsAtTheFirstUnansweredRead();
};

// One row per value kind, including empty list and empty map. Those must come back empty, not as
// null or missing, and a list of maps nested inside a map must survive unchanged.
void TestFirestoreRest::typedValuesRoundTrip_data()
{
    QTest::addColumn<Value>("value");
    QTest::newRow("null") << Value();
    QTest::newRow("bool") << Value(true);
    QTest::newRow("big integer") << Value(Q_INT64_C(9007199254740993));
    QTest::newRow("double") << Value(150000.5);
    QTest::newRow("text") << Value("Société «Kora»");
    QTest::newRow("timestamp") << Value(Timestamp{1704067200, 123456789});
    QTest::newRow("empty list") << Value(ValueList{});
    QTest::newRow("empty map") << Value(ValueMap{});
    QTest::newRow("nested") << Value(ValueMap{
        {"payments", ValueList{ValueMap{{"amount", -25000.0}, {"isManual", true}}}}});
}

void TestFirestoreRest::typedValuesRoundTrip()
{
    QFETCH(Value, value);
    const QJsonObject encoded = encodeValue(value);
    // Through text, as over the wire.
    const QJsonObject back = QJsonDocument::fromJson(QJsonDocument(encoded).toJson()).object();
    const Value decoded = decodeValue(back);
    QCOMPARE(decoded, value);
    // The kind is checked separately from equality, so a value that comes back as another kind
    // with equal content still fails the row.
    QCOMPARE(decoded.kind(), value.kind());
}

void TestFirestoreRest::decodesTheDocumentedForms()
{
    // Documented wire forms: an integer as a string, NaN as a string, a timestamp with a fraction,
    // one with an offset, a null, empty array and map values with no inner keys, a reference and a
    // geo point.
    const QByteArray json = R"({
        "n": {"integerValue": "42"}, "d": {"doubleValue": 1.5}, "nan": {"doubleValue": "NaN"},
        "t": {"timestampValue": "2024-01-01T10:00:00.5Z"}, "t2": {"timestampValue": "2024-01-01T10:00:00+01:00"},
        "z": {"nullValue": null}, "l": {"arrayValue": {}}, "m": {"mapValue": {}},
        "r": {"referenceValue": "projects/p/databases/(default)/documents/A/b"},
        "g": {"geoPointValue": {"latitude": 14.7, "longitude": -17.4}}})";
    const ValueMap m = decodeFields(QJsonDocument::fromJson(json).object());
    QCOMPARE(m.value("n"), Value(42));
    // "42" in integerValue must decode to an integer, not a double.
    QVERIFY(m.value("n").isInt());
    QCOMPARE(m.value("d"), Value(1.5));
    QVERIFY(std::isnan(m.value("nan").toDouble()));
    // The ".5" fraction becomes 500000000 nanoseconds.
    QCOMPARE(m.value("t").toTimestamp(), (Timestamp{1704103200, 500000000}));
    // The +01:00 offset puts the instant one hour before the same clock time in Z: 1704103200 -
    // 3600 = 1704099600.
    QCOMPARE(m.value("t2").toTimestamp().seconds, 1704099600);
    QVERIFY(m.value("z").isNull());
    // An arrayValue without "values" and a mapValue without "fields" decode to an empty list and
    // an empty map.
    QVERIFY(m.value("l").toList().isEmpty());
    QVERIFY(m.value("m").toMap().isEmpty());
    // A reference decodes as plain text; a geo point decodes as a map with latitude and longitude
    // keys.
    QVERIFY(m.value("r").isText());
    QCOMPARE(m.value("g").toMap().value("latitude"), Value(14.7));
    // Timestamps are written with all nine fraction digits, so 5 nanoseconds becomes ".000000005".
    QCOMPARE(timestampText(Timestamp{1704067200, 5}), QStringLiteral("2024-01-01T00:00:00.000000005Z"));
    // A non-numeric integerValue and an unknown value key both throw Failure instead of decoding
    // to something else.
    QVERIFY_THROWS_EXCEPTION(Failure, decodeValue(QJsonObject{{"integerValue", "douze"}}));
    QVERIFY_THROWS_EXCEPTION(Failure, decodeValue(QJsonObject{{"strangeValue", 1}}));
}

void TestFirestoreRest::getSendsTokenAndReadsMissing()
{
    Fixture f;
    // Only ent1 has a document. Every other target gets the documented 404 NOT_FOUND body, which
    // get must turn into a snapshot with exists false, not a failure.
    f.server.setHandler([](const RecordedRequest &r) {
        if (r.target.endsWith("/Entreprises/ent1"))
            return CannedAnswer::json(200, documentJson("Entreprises/ent1", R"({"name":{"stringValue":"Brivane"}})"));
        return CannedAnswer::json(404, R"({"error":{"code":404,"message":"Document not found","status":"NOT_FOUND"}})");
    });
    const DocumentSnapshot found = await(f.db->get("Entreprises", "ent1"));
    QVERIFY(found.exists);
    QCOMPARE(found.id, QStringLiteral("ent1"));
    QCOMPARE(found.data.value("name"), Value("Brivane"));
    QCOMPARE(f.server.requests.first().method, QByteArray("GET"));
    QCOMPARE(f.server.requests.first().target, kRoot + "/Entreprises/ent1");
    // Header names are recorded in lower case here, and the token comes from the stub accounts.
    QCOMPARE(f.server.requests.first().headers.value("authorization"), QByteArray("Bearer token"));
    QVERIFY(!await(f.db->get("Entreprises", "gone")).exists);

    // Signed out: no identity token is sent.
    f.accounts.user.reset();
    // With the user reset, the call still goes out. The next line checks that the header is absent
    // entirely, not sent empty.
    await(f.db->get("Entreprises", "ent1"));
    QVERIFY(!f.server.requests.last().headers.contains("authorization"));
}

void TestFirestoreRest::writesSendTheirMasks()
{
    Fixture f;
    // Answers by method: POST, used by add, returns a document with a server-made id; DELETE
    // returns an empty object; PATCH from set and update gets a document back.
    f.server.setHandler([](const RecordedRequest &r) {
        if (r.method == "POST")
            return CannedAnswer::json(200, documentJson("Partenaires/NEWID12345678901234", "{}"));
        if (r.method == "DELETE")
            return CannedAnswer::json(200, "{}");
        return CannedAnswer::json(200, documentJson("Entreprises/ent1", "{}"));
    });
    // A merging set becomes a PATCH whose updateMask lists only the given keys, so stored fields
    // outside the mask are left as they are.
    await(f.db->set("Utilisateurs", "u1", ValueMap{{"role", "partner"}}, true));
    // takeLast removes the request, so each later check reads the request of the next call.
    const RecordedRequest merge = f.server.requests.takeLast();
    QCOMPARE(merge.method, QByteArray("PATCH"));
    QCOMPARE(QUrlQuery(merge.url()).allQueryItemValues("updateMask.fieldPaths"), QStringList{"role"});
    QCOMPARE(jsonOf(merge.body).value("fields").toObject().value("role").toObject().value("stringValue").toString(),
             QStringLiteral("partner"));

    await(f.db->set("Utilisateurs", "u1", ValueMap{{"role", "partner"}}));
    // A non-merging set sends no mask, which replaces the whole document.
    QVERIFY(!f.server.requests.takeLast().target.contains("updateMask"));

    await(f.db->update("Entreprises", "ent1", ValueMap{{"employees", ValueList{}}, {"updatedAt", "x"}}));
    const RecordedRequest update = f.server.requests.takeLast();
    const QUrlQuery q(update.url());
    // update masks every given key, in key order, and adds the currentDocument.exists=true
    // precondition, so a missing document makes the call fail instead of being created.
    QCOMPARE(q.allQueryItemValues("updateMask.fieldPaths"), (QStringList{"employees", "updatedAt"}));
    QCOMPARE(q.queryItemValue("currentDocument.exists"), QStringLiteral("true"));

    // add POSTs to the collection path and returns the last segment of the name in the answer.
    QCOMPARE(await(f.db->add("Partenaires", ValueMap{{"name", "A"}})), QStringLiteral("NEWID12345678901234"));
    QCOMPARE(f.server.requests.takeLast().target, kRoot + "/Partenaires");
    await(f.db->remove("Partenaires", "p1"));
    QCOMPARE(f.server.requests.last().method, QByteArray("DELETE"));
}

void TestFirestoreRest::queryAsStructuredQuery()
{
    Fixture f;
    f.server.setHandler([](const RecordedRequest &) {
        // runQuery answers with an array. The second element has only readTime and no document,
        // and must be skipped: one snapshot is expected.
        return CannedAnswer::json(
            200, "[{\"document\":" + documentJson("Partenaires/p2", R"({"enterpriseId":{"stringValue":"ent1"}})")
                     + ",\"readTime\":\"2024-01-01T00:00:00Z\"},{\"readTime\":\"2024-01-01T00:00:00Z\"}]");
    });
    // The equality and array-contains conditions must become two field filters inside a composite
    // filter, followed by one descending order and a limit of one.
    const auto docs = await(f.db->query(Query("Partenaires")
                                            .where("enterpriseId", "ent1")
                                            .whereArrayContains("tags", "a")
                                            .orderDescending("createdAt")
                                            .limitTo(1)));
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().id, QStringLiteral("p2"));
    const RecordedRequest r = f.server.requests.first();
    QCOMPARE(r.target, kRoot + ":runQuery");
    const QJsonObject sq = jsonOf(r.body).value("structuredQuery").toObject();
    QCOMPARE(sq.value("from").toArray().first().toObject().value("collectionId").toString(),
             QStringLiteral("Partenaires"));
    const QJsonArray filters =
        sq.value("where").toObject().value("compositeFilter").toObject().value("filters").toArray();
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters.at(0).toObject().value("fieldFilter").toObject().value("op").toString(), QStringLiteral("EQUAL"));
    QCOMPARE(filters.at(1).toObject().value("fieldFilter").toObject().value("op").toString(),
             QStringLiteral("ARRAY_CONTAINS"));
    QCOMPARE(sq.value("orderBy").toArray().first().toObject().value("direction").toString(),
             QStringLiteral("DESCENDING"));
    QCOMPARE(sq.value("limit").toInt(), 1);
}

void TestFirestoreRest::batchGetKeepsTheAskedOrder()
{
    Fixture f;
    f.server.setHandler([](const RecordedRequest &) {
        // The answer lists b as missing before a as found, the reverse of the asked order. getAll
        // must still return a first and b second.
        return CannedAnswer::json(
            200, "[{\"missing\":\"projects/demo-brivane/databases/(default)/documents/Entreprises/b\"},"
                 "{\"found\":"
                     + documentJson("Entreprises/a", R"({"name":{"stringValue":"A"}})") + "}]");
    });
    const auto docs = await(f.db->getAll("Entreprises", {"a", "b"}));
    QCOMPARE(docs.size(), 2);
    QVERIFY(docs.at(0).exists);
    QCOMPARE(docs.at(0).data.value("name"), Value("A"));
    QVERIFY(!docs.at(1).exists);
    // Both names go out in a single batchGet body.
    QCOMPARE(jsonOf(f.server.requests.first().body).value("documents").toArray().size(), 2);
    // An answer that leaves an asked document out cannot be read.
    QCOMPARE(codeOf([&] { await(f.db->getAll("Entreprises", {"a", "b", "c"})); }), QStringLiteral("internal"));
}

void TestFirestoreRest::errorAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The mode column picks how the server misbehaves: normal answer, truncated, closed connection
    // or no answer at all.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    const int normal = int(CannedAnswer::Mode::Normal);
    QTest::newRow("refused by the rules")
        << 403
        << QByteArray(
               R"({"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}})")
        << normal << "permission-denied";
    QTest::newRow("missing index")
        << 400
        << QByteArray(
               R"({"error":{"code":400,"message":"The query requires an index.","status":"FAILED_PRECONDITION"}})")
        << normal << "failed-precondition";
    // runQuery can carry its error as an element of the answer array; it maps the same way as a
    // top-level error.
    QTest::newRow("query error inside the array")
        << 400 << QByteArray(R"([{"error":{"code":400,"message":"index","status":"FAILED_PRECONDITION"}}])") << normal
        << "failed-precondition";
    // A non-JSON error page gives "internal"; an empty 503 maps to "unavailable" from the status
    // alone.
    QTest::newRow("HTML error page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << normal
                                     << "internal";
    QTest::newRow("unavailable") << 503 << QByteArray("") << normal << "unavailable";
    // A 200 whose JSON is cut off gives "internal", not an empty result.
    QTest::newRow("malformed answer") << 200 << QByteArray("[{\"document\": {\"name\"") << normal << "internal";
    QTest::newRow("truncated answer") << 200 << QByteArray("[{\"readTime\":\"2024-01-01T00:00:00Z\"}]")
                                      << int(CannedAnswer::Mode::Truncated) << "internal";
    // A closed connection and a time-out both map to "unavailable". The silent row depends on the
    // 400 ms time-out set below.
    QTest::newRow("connection closed") << 200 << QByteArray() << int(CannedAnswer::Mode::Close) << "unavailable";
    QTest::newRow("no answer: time-out") << 200 << QByteArray() << int(CannedAnswer::Mode::Silent) << "unavailable";
}

void TestFirestoreRest::errorAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(QString, code);
    Fixture f(400);
    f.server.setHandler([=](const RecordedRequest &) {
        CannedAnswer a = CannedAnswer::json(status, body);
        // Bodies starting with '<' are served as text/html, so the page does not claim to be JSON.
        if (body.startsWith('<'))
            a.contentType = "text/html";
        a.mode = CannedAnswer::Mode(mode);
        return a;
    });
    QCOMPARE(codeOf([&] { await(f.db->query(Query("Partenaires"))); }), code);

    // A refused connection.
    InstallationSettings closed = f.settings;
    // A base URL on a port taken from closedPort(). The connection is expected to be refused, and
    // that maps to "unavailable".
    closed.firestoreBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort());
    // A second database for this, so the fixture's database keeps talking to the live server.
    FirestoreRestDatabase offline(closed, f.accounts);
    QCOMPARE(codeOf([&] { await(offline.get("Entreprises", "x")); }), QStringLiteral("unavailable"));
}

void TestFirestoreRest::transactionRetriesWhenAborted()
{
    Fixture f;
    // Counts commits across attempts. The first commit is answered 409 ABORTED and the second
    // succeeds.
    int commits = 0;
    f.server.setHandler([&](const RecordedRequest &r) {
        if (r.target.endsWith(":beginTransaction"))
            return CannedAnswer::json(200, R"({"transaction":"dHgx"})");
        if (r.target.endsWith(":commit")) {
            if (++commits == 1)
                return CannedAnswer::json(
                    409, R"({"error":{"code":409,"message":"Transaction lock timeout.","status":"ABORTED"}})");
            return CannedAnswer::json(200, R"({"writeResults":[{}],"commitTime":"2024-01-01T00:00:00Z"})");
        }
        if (r.target.endsWith(":batchGet"))
            return CannedAnswer::json(200, "[{\"found\":"
                                               + documentJson("Entreprises/ent1", R"({"employees":{"arrayValue":{}}})")
                                               + "}]");
        // Any request not listed above gets a 404, so an unexpected call makes the run fail.
        return CannedAnswer::json(404, R"({"error":{"code":404,"message":"unexpected","status":"NOT_FOUND"}})");
    });
    int runs = 0;
    // The body runs once per attempt. runs == 2 shows that an aborted commit re-runs the body and
    // its read, not just the commit.
    await(f.db->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentSnapshot doc = co_await tx.get("Entreprises", "ent1");
        ValueList employees = doc.data.value("employees").toList();
        employees.append(ValueMap{{"id", "e1"}});
        const ValueMap fields{{"employees", employees}};
        // The update is buffered and goes out inside the commit, not as a PATCH of its own.
        tx.update("Entreprises", "ent1", fields);
    }));
    QCOMPARE(runs, 2);
    QCOMPARE(commits, 2);
    // The read inside the transaction is a batch read carrying it in the body.
    const RecordedRequest read = f.server.requests.at(1);
    QCOMPARE(read.method, QByteArray("POST"));
    QCOMPARE(read.target, kRoot + ":batchGet");
    QCOMPARE(jsonOf(read.body).value("transaction").toString(), QStringLiteral("dHgx"));
    QCOMPARE(jsonOf(read.body).value("documents").toArray(),
             QJsonArray{"projects/demo-brivane/databases/(default)/documents/Entreprises/ent1"});
    // The last request is the second, successful commit, which carries the transaction id.
    const QJsonObject commit = jsonOf(f.server.requests.last().body);
    QCOMPARE(commit.value("transaction").toString(), QStringLiteral("dHgx"));
    const QJsonObject write = commit.value("writes").toArray().first().toObject();
    // The buffered update keeps update's semantics: an exists precondition and a mask of the given
    // key.
    QCOMPARE(write.value("currentDocument").toObject().value("exists").toBool(), true);
    QCOMPARE(write.value("updateMask").toObject().value("fieldPaths").toArray().first().toString(),
             QStringLiteral("employees"));
}

void TestFirestoreRest::serviceOnTheRestBackend()
{
    Fixture f;
    LogCapture log;
    // Routes by the queried collection: Entreprises queries are refused with 403, and every other
    // query gets one partner.
    f.server.setHandler([](const RecordedRequest &r) {
        const QJsonObject sq = jsonOf(r.body).value("structuredQuery").toObject();
        const QString from = sq.value("from").toArray().first().toObject().value("collectionId").toString();
        if (from == QLatin1String("Entreprises"))
            return CannedAnswer::json(
                403,
                R"({"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}})");
        return CannedAnswer::json(
            200,
            "[{\"document\":"
                + documentJson(
                    "Partenaires/p1",
                    R"({"name":{"stringValue":"Kora"},"amount":{"integerValue":"150000"},"payments":{"arrayValue":{"values":[{"mapValue":{"fields":{"amount":{"doubleValue":25000}}}}]}}})")
                + "}]");
    });
    Backends backends;
    backends.settings = f.settings;
    backends.database = f.db.get();
    backends.accounts = &f.accounts;
    FirestoreService service(backends);
    const auto partners = await(service.getPartners("ent1"));
    QCOMPARE(partners.size(), 1);
    QCOMPARE(partners.first().amount, 150000.0);
    QCOMPARE(partners.first().payments.first().value("amount"), Value(25000.0));
    // The lookup passes a refusal on.
    QString refusal;
    // getEnterpriseData's owner query meets the 403, and the permission-denied code must reach the
    // caller.
    try {
        await(service.getEnterpriseData());
    } catch (const Failure &e) {
        refusal = e.code();
    }
    QCOMPARE(refusal, QStringLiteral("permission-denied"));
    // No captured log line may contain the bearer header or the word "token".
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains("Bearer") && !line.contains("token"), qPrintable(line));
}

// A database that never answers: the enterprise lookup gives up with the
// first read's time-out instead of waiting as long again for each of its
// other ways.
void TestFirestoreRest::lookupEndsAtTheFirstUnansweredRead()
{
    // A short time-out, because the server below never answers.
    Fixture f(300);
    f.server.setHandler([](const RecordedRequest &) {
        CannedAnswer silent;
        silent.mode = CannedAnswer::Mode::Silent;
        return silent;
    });
    Backends backends;
    backends.settings = f.settings;
    backends.database = f.db.get();
    backends.accounts = &f.accounts;
    FirestoreService service(backends);
    QString code;
    try {
        await(service.getEnterpriseData());
    } catch (const Failure &e) {
        code = e.code();
    }
    QCOMPARE(code, QStringLiteral("unavailable"));
    // Exactly one request went out: the first read's time-out ended the lookup.
    QCOMPARE(f.server.requests.size(), 1);
}

// Runs every slot under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestFirestoreRest)
#include "tst_firestore_rest.moc"
