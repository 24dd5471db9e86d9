// Redirects and credentials: a request that carries a credential never
// follows a redirect to another origin, and every cloud client takes such an
// unfollowed redirect (or any other answer than its success status) as a
// failure. Two loopback servers stand for the service and for the other
// origin it points to.
#include "backends/cloud/firebase_accounts.h"
#include "backends/cloud/firestore_rest_database.h"
#include "backends/cloud/imgbb_image_host.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/cloud/token_store.h"
#include "backends/http_client.h"
#include "services/groq_service.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Fixed credentials handed to the clients. The servers here never check them; they only need to be
// present.
const QString kSecret = QStringLiteral("9c8cebf90b462f81fb15aa68136c3f969a42fcf2c3cd2682bced634e03248028");
const QString kKey = QStringLiteral("5e4d3c2b1a09f8e7d6c5b4a3928170f6");

// How the service answers the request under test.
enum class Answer {
    OtherOrigin, // 307 to the other server, same path and query
    NoLocation,  // a 3xx that names no place to go
};

// Builds a reply with no content type and no body. OtherOrigin adds a Location made of the other
// server's base plus the original target, so only the origin changes, while NoLocation leaves the
// headers empty.
CannedAnswer redirectAnswer(Answer kind, int status, const QString &otherBase, const RecordedRequest &r)
{
    CannedAnswer a{status, QByteArray(), QByteArray()};
    if (kind == Answer::OtherOrigin)
        a.headers.append({"Location", otherBase.toUtf8() + r.target});
    return a;
}

// The reply to a sign-in, with expiresIn of 3600 seconds to match the hour the tokens case moves
// the clock forward.
QByteArray fakeSignIn()
{
    return "{\"localId\":\"fake-uid\",\"email\":\"fake@brivane.test\",\"idToken\":\"fake-id-token\","
           "\"refreshToken\":\"fake-refresh-token\",\"expiresIn\":\"3600\"}";
}

// Reports whether run threw a Failure and, if asked, stores its message. Exceptions of any other
// type are not caught here and reach the test.
bool failed(const std::function<void()> &run, QString *message = nullptr)
{
    try {
        run();
    } catch (const Failure &f) {
        if (message)
            *message = f.message();
        return true;
    }
    return false;
}

} // namespace

// Lets QTest columns and QFETCH carry Answer values.
Q_DECLARE_METATYPE(Answer)

class HttpRedirectsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clientFollowsOnlyWhereNoCredentialLeaves_data();
    void clientFollowsOnlyWhereNoCredentialLeaves();
    void everyClientFailsOnAnUnfollowedRedirect_data();
    void everyClientFailsOnAnUnfollowedRedirect();
};

void HttpRedirectsTest::clientFollowsOnlyWhereNoCredentialLeaves_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("header"); // "name: value", or empty
    QTest::addColumn<QString>("query");     // the request's query
    QTest::addColumn<bool>("sameOrigin");   // the redirect stays on the server
    QTest::addColumn<int>("status");
    // Whether the client ends at the redirect's target instead of returning the redirect.
    QTest::addColumn<bool>("followed");

    const QByteArray none;
    // Each row before the same-server one carries something that counts as a credential: an auth
    // header, a key header, a key or signature in the query, or even an unrecognized header. In
    // each of them the redirect to another origin is not followed.
    QTest::newRow("bearer POST 307 elsewhere")
        << QByteArray("POST") << QByteArray("Authorization: Bearer tok") << QString() << false << 307 << false;
    QTest::newRow("bearer GET 301 elsewhere")
        << QByteArray("GET") << QByteArray("Authorization: Bearer tok") << QString() << false << 301 << false;
    QTest::newRow("api key header 308 elsewhere")
        << QByteArray("PUT") << QByteArray("X-Api-Key: k") << QString() << false << 308 << false;
    QTest::newRow("key in the address 302 elsewhere")
        << QByteArray("GET") << none << QStringLiteral("key=abc") << false << 302 << false;
    QTest::newRow("signed address 307 elsewhere")
        << QByteArray("GET") << none << QStringLiteral("X-Amz-Signature=ab12") << false << 307 << false;
    QTest::newRow("unknown header 307 elsewhere")
        << QByteArray("GET") << QByteArray("X-Session: s") << QString() << false << 307 << false;
    // A redirect that stays on the same server is followed even when the request carries a bearer
    // token.
    QTest::newRow("bearer 307 on the same server")
        << QByteArray("POST") << QByteArray("Authorization: Bearer tok") << QString() << true << 307 << true;
    // An Accept header and a plain query are not credentials, so this redirect elsewhere is
    // followed.
    QTest::newRow("no credential 302 elsewhere")
        << QByteArray("GET") << QByteArray("Accept: image/png") << QStringLiteral("v=2") << false << 302 << true;
}

void HttpRedirectsTest::clientFollowsOnlyWhereNoCredentialLeaves()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, header);
    QFETCH(QString, query);
    QFETCH(bool, sameOrigin);
    QFETCH(int, status);
    QFETCH(bool, followed);

    // Each server answers with its own marker, so the body shows where the client ended.
    LocalHttpServer other([](const RecordedRequest &) { return CannedAnswer::json(200, "{\"from\":\"other\"}"); });
    // The handler is set after construction because it reads service.baseUrl() for same-server
    // redirects.
    LocalHttpServer service;
    service.setHandler([&](const RecordedRequest &r) {
        // /moved is the redirect's destination; a request there ends the chain.
        if (r.target.startsWith("/moved"))
            return CannedAnswer::json(200, "{\"from\":\"service\"}");
        CannedAnswer a{status, QByteArray(), QByteArray()};
        a.headers.append({"Location", (sameOrigin ? service.baseUrl() : other.baseUrl()).toUtf8() + "/moved"});
        return a;
    });

    HttpRequest request;
    request.method = method;
    request.url = QUrl(service.baseUrl() + QStringLiteral("/start") + (query.isEmpty() ? QString() : u'?' + query));
    // Splits "name: value" at the first colon and trims both parts.
    if (!header.isEmpty())
        request.headers.append({header.left(header.indexOf(':')).trimmed(),
                                header.mid(header.indexOf(':') + 1).trimmed()});
    // Methods other than GET carry a body, which a followed 307 or 308 would have to send again.
    if (method != "GET")
        request.body = "{\"secret\":\"body\"}";
    request.timeoutMs = 5000;
    HttpClient client;
    const HttpResponse response = await(client.send(request));

    if (followed) {
        QCOMPARE(response.status, 200);
        QVERIFY(!response.redirectRefused);
        QCOMPARE(response.body, sameOrigin ? QByteArray("{\"from\":\"service\"}") : QByteArray("{\"from\":\"other\"}"));
    } else {
        QCOMPARE(response.status, status);
        QVERIFY(response.redirectRefused);
        QVERIFY(!response.timedOut);
        QCOMPARE(response.error, QNetworkReply::NoError);
        QVERIFY(other.requests.isEmpty());
    }
}

void HttpRedirectsTest::everyClientFailsOnAnUnfollowedRedirect_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("status");

    // Eight clients times three answers gives 24 rows.
    const QStringList clients{QStringLiteral("documents read"),     QStringLiteral("documents write"),
                              QStringLiteral("accounts"),           QStringLiteral("tokens"),
                              QStringLiteral("object store write"), QStringLiteral("object store read"),
                              QStringLiteral("image host"),         QStringLiteral("assistant")};
    for (const QString &client : clients) {
        QTest::addRow("%s, 307 elsewhere", qPrintable(client)) << client << Answer::OtherOrigin << 307;
        QTest::addRow("%s, 308 elsewhere", qPrintable(client)) << client << Answer::OtherOrigin << 308;
        // A 3xx with no Location has nothing to follow, yet it must still count as a failure.
        QTest::addRow("%s, 300 going nowhere", qPrintable(client)) << client << Answer::NoLocation << 300;
    }
}

void HttpRedirectsTest::everyClientFailsOnAnUnfollowedRedirect()
{
    QFETCH(QString, client);
    QFETCH(Answer, answer);
    QFETCH(int, status);

    // The other server answers 200, so a client that followed the redirect would look successful.
    LocalHttpServer other([](const RecordedRequest &) { return CannedAnswer::json(200, "{}"); });
    // The service answers its preliminaries (a sign-in, the bucket's
    // region) and redirects the call under test.
    LocalHttpServer service([&](const RecordedRequest &r) {
        // The tokens case needs a real sign-in first; only the later call is redirected.
        if (client == QLatin1String("tokens") && r.target.contains("accounts:signInWithPassword"))
            return CannedAnswer::json(200, fakeSignIn());
        // The object store clients first ask for the bucket's location; this answer lets them go
        // on to the call under test.
        if (client.startsWith(QLatin1String("object store")) && r.target.endsWith("?location="))
            return CannedAnswer{200, "application/xml",
                                "<LocationConstraint xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"/>"};
        return redirectAnswer(answer, status, other.baseUrl(), r);
    });

    // Every client is pointed at the same service, each with a 5 s bound.
    InstallationSettings settings;
    settings.projectId = QStringLiteral("demo-brivane");
    settings.requestTimeoutMs = 5000;
    settings.firestoreBaseUrl = service.baseUrl();
    settings.apiKey = kKey;
    settings.authBaseUrl = service.baseUrl();
    settings.secureTokenBaseUrl = service.baseUrl();
    settings.storageEndpointHost = QStringLiteral("127.0.0.1");
    settings.storageEndpointPort = service.port();
    // The loopback server speaks plain http.
    settings.storageUseTls = false;
    settings.storageAccessKeyId = QStringLiteral("0fabf4db4fc9e28984e52b5d08b5f9df");
    settings.storageSecretAccessKey = kSecret;
    settings.documentsBucket = QStringLiteral("docs");
    settings.imageHostBaseUrl = service.baseUrl();
    settings.imageHostApiKey = kKey;
    settings.chatBaseUrl = service.baseUrl() + u'/';
    settings.chatApiKey = kKey;
    settings.chatTimeoutMs = 5000;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    bool refused = false;
    if (client.startsWith(QLatin1String("documents"))) {
        // A signed-in stub user lets the document calls get past sign-in and reach the server.
        StubAccounts accounts;
        accounts.signInAs(QStringLiteral("u1"), QStringLiteral("u1@brivane.test"));
        FirestoreRestDatabase db(settings, accounts);
        if (client == QLatin1String("documents read"))
            refused = failed([&] { await(db.get(QStringLiteral("partners"), QStringLiteral("p1"))); });
        else
            refused = failed([&] {
                await(db.set(QStringLiteral("partners"), QStringLiteral("p1"),
                             ValueMap{{QStringLiteral("name"), QStringLiteral("A")}}));
            });
    } else if (client == QLatin1String("accounts") || client == QLatin1String("tokens")) {
        FileTokenStore store(dir.filePath(QStringLiteral("session.token")));
        // The clock starts at the current time; moving it forward expires the token without
        // waiting.
        FixedClock clock(DateTime::fromMillisecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch()));
        FirebaseAccounts accounts(settings, store, clock);
        // Waits up to 2 s for the first auth state change. The result is not checked, so the test
        // goes on even if no signal comes.
        QSignalSpy started(&accounts, &AccountsBackend::authStateChanged);
        started.wait(2000);
        QString why;
        if (client == QLatin1String("accounts")) {
            refused = failed(
                [&] { await(accounts.signIn(QStringLiteral("fake@brivane.test"), QStringLiteral("pw-123456"))); },
                &why);
        } else {
            await(accounts.signIn(QStringLiteral("fake@brivane.test"), QStringLiteral("pw-123456")));
            clock.advanceMilliseconds(3600 * 1000); // the identity token has run out
            // With the token expired, idToken has to call the token endpoint, which redirects.
            refused = failed([&] { await(accounts.idToken()); }, &why);
        }
        // Said as what it is, not as an unreadable answer.
        QVERIFY2(why.contains(QStringLiteral("(HTTP %1)").arg(status)), qPrintable(why));
    } else if (client.startsWith(QLatin1String("object store"))) {
        S3ObjectStorage store(settings);
        if (client == QLatin1String("object store write")) {
            refused = failed([&] { await(store.put(QStringLiteral("u1/official/a.pdf"), "bytes")); });
        } else {
            const QString path = dir.filePath(QStringLiteral("a.pdf"));
            refused = failed([&] { await(store.download(QStringLiteral("u1/official/a.pdf"), path)); });
            // A failed download must leave no file at the target path.
            QVERIFY(!QFile::exists(path));
        }
    } else if (client == QLatin1String("image host")) {
        ImgBBImageHost host(settings);
        // The image host reports failure as an empty result rather than by throwing.
        refused = !await(host.uploadImage("png bytes")).has_value();
    } else {
        GroqService groq(nullptr, settings);
        refused = failed([&] { await(groq.sendMessage(QStringLiteral("Bonjour"))); });
    }

    // Besides failing, the call must have reached the service, and the other origin must have seen
    // no request.
    QVERIFY2(refused, "the call was taken as a success");
    QVERIFY(!service.requests.isEmpty());
    QVERIFY(other.requests.isEmpty());
}

QTEST_GUILESS_MAIN(HttpRedirectsTest)
#include "tst_http_redirects.moc"
