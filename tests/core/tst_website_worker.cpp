// The website worker's client against a loopback server: what each request
// carries, how every kind of reply reads, the deadlines, redirects, and the
// checks that keep the token from leaving (nobody signed in, an address
// that is not https or this computer).
#include "services/partner_website_worker_service.h"

#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <functional>

namespace {

// Publishing domain handed to every worker. The operations in run() build the custom domain
// "abc.sites.example.test" by prefixing "abc." to it, and the request bodies below expect that
// exact string.
const QString kPublishing = QStringLiteral("sites.example.test");
// Hosting domain. Its value is never checked here, but an empty one makes the settings unusable
// (row "no hosting domain").
const QString kHosting = QStringLiteral("web.app");

// Settings that work against the loopback server. The braces take the base URL first, then the
// publishing domain, then the hosting domain, the same order unusableSettingsStopEveryOperation
// uses.
WebsiteWorkerSettings settingsFor(const QString &baseUrl) { return {baseUrl, kPublishing, kHosting}; }

// Runs one operation by name with fixed arguments; gives the failure's
// text or, on success, a short form of the result.
QString run(PartnerWebsiteWorkerService &worker, const QString &op)
{
    // Every failure comes back as text through errorText(). Tests can then compare the
    // kind-prefixed messages ("Exception: …", "FormatException: …", "Bad state: …") as plain
    // strings, and no exception escapes to abort a test.
    try {
        if (op == QLatin1String("check")) {
            // The booleans print as 1 or 0, and a missing error prints "none". So "available=0
            // current=0 error=none" means a reply that set none of these fields.
            const SiteAvailabilityResult r =
                await(worker.checkSiteAvailability(QStringLiteral("E1"), QStringLiteral("brivane-abc")));
            return QStringLiteral("available=%1 current=%2 error=%3")
                .arg(r.available)
                .arg(r.isCurrentSite)
                .arg(r.error.value_or(QStringLiteral("none")));
        }
        if (op == QLatin1String("deploy")) {
            // Five fields joined by '|'. An empty publicUrl leaves two bars side by side, and a
            // missing domain status prints "no status", e.g.
            // "brivane-abc||0|abc.sites.example.test|no status".
            const WorkerDeploymentResult r =
                await(worker.deployTest(QStringLiteral("abc.") + kPublishing, QStringLiteral("E1"),
                                        QStringLiteral("Café Abc"), QStringLiteral("brivane-abc")));
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(r.siteId, r.publicUrl)
                .arg(r.alreadyPublished)
                .arg(r.customDomain, r.domainStatus ? r.domainStatus->label() : QStringLiteral("no status"));
        }
        // configure and refresh both return a domain status; only its label() is compared.
        if (op == QLatin1String("configure"))
            return await(worker.configureDomain(QStringLiteral("abc.") + kPublishing, QStringLiteral("E1"))).label();
        if (op == QLatin1String("refresh"))
            return await(worker.refreshDomainStatus(QStringLiteral("abc.") + kPublishing, QStringLiteral("E1")))
                .label();
        // updatePublishedSite yields no value, so the word "updated" stands for success.
        if (op == QLatin1String("update")) {
            await(worker.updatePublishedSite(QStringLiteral("E1")));
            return QStringLiteral("updated");
        }
        // Any other name, which in kOperations is only "health", falls through to checkHealth().
        // Its string result is the stage text.
        return await(worker.checkHealth());
    } catch (const std::exception &e) {
        return errorText(e);
    }
}

// "health" is kept last so that mid(0, 5) selects exactly the five operations that need a
// signed-in user.
const QStringList kOperations{QStringLiteral("check"),   QStringLiteral("deploy"), QStringLiteral("configure"),
                              QStringLiteral("refresh"), QStringLiteral("update"), QStringLiteral("health")};

} // namespace

class WebsiteWorkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestsCarryTwoHeadersAndOrderedBodies_data();
    void requestsCarryTwoHeadersAndOrderedBodies();
    void replies_data();
    void replies();
    void health_data();
    void health();
    void signInComesBeforeAnyRequest();
    void unusableSettingsStopEveryOperation_data();
    void unusableSettingsStopEveryOperation();
    void slowAnswersEndAtTheirDeadline();
    void noRedirectIsFollowed();
};

// Each row gives an operation, the path it must POST to, its exact body bytes, and a reply good
// enough for the call to succeed. Bodies compare byte for byte, so key order and compact JSON are
// part of what is checked.
void WebsiteWorkerTest::requestsCarryTwoHeadersAndOrderedBodies_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("reply");

    // A reply carrying only a domain is enough for configure and refresh to produce a status.
    const QByteArray status = R"({"domain":"abc.sites.example.test"})";
    QTest::newRow("check-site") << "check" << QByteArray("/check-site")
                                << QByteArray(R"({"enterpriseId":"E1","siteId":"brivane-abc"})") << QByteArray("{}");
    QTest::newRow("deploy-test") << "deploy" << QByteArray("/deploy-test")
                                 << QByteArray("{\"enterpriseId\":\"E1\",\"siteId\":\"brivane-abc\",\"customDomain\":"
                                               "\"abc.sites.example.test\",\"name\":\"Caf\xc3\xa9 Abc\"}")
                                 << QByteArray("{}");
    QTest::newRow("configure-domain") << "configure" << QByteArray("/configure-domain")
                                      << QByteArray(R"({"enterpriseId":"E1","domain":"abc.sites.example.test"})")
                                      << status;
    QTest::newRow("domain-status") << "refresh" << QByteArray("/domain-status")
                                   << QByteArray(R"({"enterpriseId":"E1","domain":"abc.sites.example.test"})")
                                   << status;
    // The update reply must confirm with a JSON boolean true; the row "update not confirmed" shows
    // the string "true" is refused.
    QTest::newRow("update-site") << "update" << QByteArray("/update-site") << QByteArray(R"({"enterpriseId":"E1"})")
                                 << QByteArray(R"({"updated":true})");
}

void WebsiteWorkerTest::requestsCarryTwoHeadersAndOrderedBodies()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, reply);

    // Every request gets the row's reply as a 200 JSON answer. Capturing by reference is sound
    // because the server lives only in this scope.
    LocalHttpServer server([&](const RecordedRequest &) { return CannedAnswer::json(200, reply); });
    StubAccounts accounts;
    accounts.signInAs(QStringLiteral("u1"));
    // A distinctive token lets the log scan at the end look for it by plain substring.
    accounts.token = QStringLiteral("jeton-secret");
    PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
    // The capture is created before run() so it collects everything logged during the call.
    LogCapture log;
    const QString result = run(worker, op);
    // "Exception" also matches "FormatException". Any failure stops the test here, so the request
    // checks below always look at a completed call.
    QVERIFY2(!result.contains(QLatin1String("Exception")), qPrintable(result));

    // Exactly one request per operation: no retry and no preliminary call.
    QCOMPARE(server.requests.size(), 1);
    const RecordedRequest &r = server.requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, path);
    QCOMPARE(r.body, body);
    // Only the transport's own headers beside the two the program sets.
    static const QList<QByteArray> transport{"host",
                                             "content-length",
                                             "connection",
                                             "accept-encoding",
                                             "accept-language",
                                             "user-agent"};
    QStringList own;
    // Header keys are compared in lower case. Whatever is left after dropping the transport's
    // headers must be exactly the two lines below.
    for (auto it = r.headers.begin(); it != r.headers.end(); ++it) {
        if (!transport.contains(it.key()))
            own << QString::fromLatin1(it.key() + ": " + it.value());
    }
    // Sorting makes header order irrelevant; "authorization" then sorts before "content-type".
    own.sort();
    QCOMPARE(own, (QStringList{QStringLiteral("authorization: Bearer jeton-secret"),
                               QStringLiteral("content-type: application/json")}));
    // The bearer token may travel in the header but must never appear in any log line.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("jeton-secret")), qPrintable(line));
}

// Each row sends one canned reply to one operation. The expected text is matched whole, or as a
// prefix when it ends in an ellipsis.
void WebsiteWorkerTest::replies_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // a prefix when it ends with "…"

    const QByteArray json = "application/json; charset=UTF-8";
    const QString invalid = QStringLiteral("FormatException: Réponse du Worker invalide.");
    // The parser's wording after "Invalid JSON: " is not pinned; only the prefix is compared.
    const QString notJson = QStringLiteral("FormatException: Invalid JSON: …");
    const QString fallback = QStringLiteral("Exception: Échec du déploiement de test.");

    // Errors: the object test comes before the status test.
    QTest::newRow("500, a JSON text") << "check" << 500 << json << QByteArray(R"("x")") << invalid;
    QTest::newRow("500, not JSON") << "check" << 500 << json << QByteArray("x") << notJson;
    QTest::newRow("200, a list") << "configure" << 200 << json << QByteArray("[1]") << invalid;
    QTest::newRow("200, empty body") << "refresh" << 200 << json << QByteArray() << notJson;
    // A string "error" becomes the exception message unchanged.
    QTest::newRow("409 with error") << "check" << 409 << json << QByteArray(R"({"error":"Nom déjà pris."})")
                                    << QStringLiteral("Exception: Nom déjà pris.");
    // A non-string error is turned into its text, so 42 gives "Exception: 42".
    QTest::newRow("error in its text form")
        << "update" << 500 << json << QByteArray(R"({"error":42})") << QStringLiteral("Exception: 42");
    // Without a usable error, every operation (check and configure included) gets the same fixed
    // message. A null error counts as missing.
    QTest::newRow("check-site without error") << "check" << 500 << json << QByteArray("{}") << fallback;
    QTest::newRow("error null") << "configure" << 502 << json << QByteArray(R"({"error":null})") << fallback;
    // The text/html type changes nothing: the body still goes to the JSON parser and fails there.
    QTest::newRow("an HTML error page") << "deploy" << 502 << QByteArray("text/html")
                                        << QByteArray("<html>Bad gateway</html>") << notJson;

    // Availability.
    QTest::newRow("available as text") << "check" << 200 << json << QByteArray(R"({"available":"true"})")
                                       << QStringLiteral("available=0 current=0 error=none");
    // currentUrl is accepted, but the result string does not show it.
    QTest::newRow("available, own site")
        << "check" << 200 << json << QByteArray(R"({"available":true,"isCurrentSite":true,"currentUrl":"https://abc"})")
        << QStringLiteral("available=1 current=1 error=none");
    // A present but wrongly typed text field fails. The message begins with the field name in
    // quotes, with no kind prefix.
    QTest::newRow("error not text") << "check" << 200 << json << QByteArray(R"({"available":false,"error":5})")
                                    << QStringLiteral("\"error\" holds …");
    QTest::newRow("currentUrl not text") << "check" << 200 << json << QByteArray(R"({"currentUrl":["x"]})")
                                         << QStringLiteral("\"currentUrl\" holds …");
    // The body's character set.
    QTest::newRow("declared Latin-1") << "check" << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                      << QByteArray("{\"error\":\"d\xe9j\xe0\"}")
                                      << QStringLiteral("available=0 current=0 error=déjà");
    // An unrecognised charset falls back to Latin-1 rather than failing.
    QTest::newRow("unknown charset reads Latin-1")
        << "check" << 200 << QByteArray("application/json; charset=x-nowhere")
        << QByteArray("{\"error\":\"d\xe9j\xe0\"}") << QStringLiteral("available=0 current=0 error=déjà");
    // A JSON content type without a charset is read as UTF-8, so the two-byte sequences become
    // single accented letters.
    QTest::newRow("JSON without charset is UTF-8")
        << "check" << 200 << QByteArray("application/json") << QByteArray("{\"error\":\"d\xc3\xa9j\xc3\xa0\"}")
        << QStringLiteral("available=0 current=0 error=déjà");
    // A non-JSON type without a charset is read as Latin-1. Each UTF-8 byte becomes its own
    // character, which gives "dÃ©".
    QTest::newRow("other type without charset is Latin-1")
        << "check" << 200 << QByteArray("text/plain") << QByteArray("{\"error\":\"d\xc3\xa9\"}")
        << QStringLiteral("available=0 current=0 error=dÃ©");

    // Deployment.
    QTest::newRow("publicUrl null, url")
        << "deploy" << 200 << json
        << QByteArray(R"({"siteId":"brivane-abc2","publicUrl":null,"url":"https://brivane-abc2.web.app"})")
        << QStringLiteral("brivane-abc2|https://brivane-abc2.web.app|0|abc.sites.example.test|no status");
    // Nothing usable comes back here. siteId and customDomain fall back to the request's values,
    // the string "true" reads as not published, and a domainStatus that is not an object yields no
    // status.
    QTest::newRow("neither address, nothing sent back")
        << "deploy" << 200 << json << QByteArray(R"({"alreadyPublished":"true","domainStatus":"x"})")
        << QStringLiteral("brivane-abc||0|abc.sites.example.test|no status");
    // A customDomain in the reply wins over the requested one. The status label comes from the
    // nested object: domain created but DNS provider not configured gives the pending label.
    QTest::newRow("already published with a status")
        << "deploy" << 200 << json
        << QByteArray(R"({"publicUrl":"https://p","alreadyPublished":true,"customDomain":"autre.test",)"
                      R"("domainStatus":{"domainCreated":true,"hostinger":{"configured":false}}})")
        << QStringLiteral("brivane-abc|https://p|1|autre.test|DNS en attente");
    // A siteId of the wrong type fails instead of falling back to the requested one.
    QTest::newRow("siteId a number") << "deploy" << 200 << json << QByteArray(R"({"siteId":5})")
                                     << QStringLiteral("\"siteId\" holds …");

    // Domain states: the whole reply, the DNS provider's fields inside "hostinger".
    QTest::newRow("configured, token missing at the worker")
        << "configure" << 200 << json
        << QByteArray(R"({"domain":"abc.sites.example.test","domainCreated":true,)"
                      R"("hostinger":{"configured":false,"reason":"HOSTINGER_API_TOKEN absent"}})")
        << QStringLiteral("Configuration Hostinger requise");
    // connected true alone is enough for the connected label.
    QTest::newRow("status connected") << "refresh" << 200 << json
                                      << QByteArray(R"({"domain":"abc.sites.example.test","connected":true})")
                                      << QStringLiteral("Connecté · SSL actif");
    // A wrongly typed state fails even when the reply holds nothing else.
    QTest::newRow("status with a state not text")
        << "refresh" << 200 << json << QByteArray(R"({"hostState":1})") << QStringLiteral("\"hostState\" holds …");

    // Update.
    QTest::newRow("update not confirmed")
        << "update" << 200 << json << QByteArray(R"({"updated":"true"})")
        << QStringLiteral("FormatException: Le Worker n\u2019a pas confirmé la mise à jour du site.");
}

void WebsiteWorkerTest::replies()
{
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    // The server answers with the row's status, content type and body exactly as given, in that
    // brace order.
    LocalHttpServer server([&](const RecordedRequest &) { return CannedAnswer{status, contentType, body}; });
    StubAccounts accounts;
    accounts.signInAs(QStringLiteral("u1"));
    PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
    const QString result = run(worker, op);
    // chopped(1) removes the ellipsis so the rest is compared as a prefix.
    if (expected.endsWith(u'…'))
        QVERIFY2(result.startsWith(expected.chopped(1)), qPrintable(result));
    else
        QCOMPARE(result, expected);
    // Every row, errors and 5xx included, costs exactly one request, so nothing is retried.
    QCOMPARE(server.requests.size(), 1);
}

void WebsiteWorkerTest::health_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QString invalid = QStringLiteral("FormatException: Réponse /health du Worker invalide.");
    // On success the result is the stage text itself.
    QTest::newRow("ok with a stage") << 200 << QByteArray(R"({"ok":true,"stage":"production"})") << "production";
    // A null stage gives a fixed placeholder instead of an error.
    QTest::newRow("ok without a stage") << 200 << QByteArray(R"({"ok":true,"stage":null})") << "étape inconnue";
    // Only status 200 is accepted. Other codes, even 2xx ones, fail with the code in the message,
    // and a 503's error body is not used as the message.
    QTest::newRow("204 is no answer") << 204 << QByteArray() << "Exception: Le Worker a répondu HTTP 204.";
    QTest::newRow("201") << 201 << QByteArray(R"({"ok":true})") << "Exception: Le Worker a répondu HTTP 201.";
    QTest::newRow("503") << 503 << QByteArray(R"({"error":"down"})") << "Exception: Le Worker a répondu HTTP 503.";
    // "ok" must be a JSON boolean; a string, or a body that is not an object, gives the
    // /health-specific invalid message.
    QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true"})") << invalid;
    QTest::newRow("a list") << 200 << QByteArray("[true]") << invalid;
    QTest::newRow("not JSON") << 200 << QByteArray("OK") << "FormatException: Invalid JSON: …";
    QTest::newRow("stage not text") << 200 << QByteArray(R"({"ok":true,"stage":2})") << "\"stage\" holds …";
}

void WebsiteWorkerTest::health()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    LocalHttpServer server([&](const RecordedRequest &) { return CannedAnswer::json(status, body); });
    StubAccounts accounts; // nobody signed in: "/health" needs no user
    PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
    const QString result = run(worker, QStringLiteral("health"));
    if (expected.endsWith(u'…'))
        QVERIFY2(result.startsWith(expected.chopped(1)), qPrintable(result));
    else
        QCOMPARE(result, expected);
    QCOMPARE(server.requests.size(), 1);
    // /health is a GET with no body, which is why the two headers checked next must be absent.
    QCOMPARE(server.requests.first().method, QByteArray("GET"));
    QCOMPARE(server.requests.first().target, QByteArray("/health"));
    QVERIFY(!server.requests.first().headers.contains("authorization"));
    QVERIFY(!server.requests.first().headers.contains("content-type"));
}

// Five operations refuse without a user or token, and none of them may reach the server.
void WebsiteWorkerTest::signInComesBeforeAnyRequest()
{
    LocalHttpServer server([](const RecordedRequest &) { return CannedAnswer::json(200, R"({"updated":true})"); });
    StubAccounts accounts;
    PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
    // With nobody signed in, each of the five gives the sign-in message.
    for (const QString &op : kOperations.mid(0, 5))
        QCOMPARE(run(worker, op), QStringLiteral("Bad state: Connecte-toi pour gérer le site de ton entreprise."));
    accounts.signInAs(QStringLiteral("u1"));
    // Both an empty token and a whitespace-only one count as no token.
    for (const QString &token : {QString(), QStringLiteral("  ")}) {
        accounts.token = token;
        for (const QString &op : kOperations.mid(0, 5))
            QCOMPARE(run(worker, op), QStringLiteral("Bad state: La session Firebase ne fournit aucun jeton valide."));
    }
    // Both refusals come before any request is sent.
    QCOMPARE(server.requests.size(), 0);
}

void WebsiteWorkerTest::unusableSettingsStopEveryOperation_data()
{
    QTest::addColumn<QString>("baseUrl"); // "%1": the loopback server's port
    QTest::addColumn<QString>("publishing");
    QTest::addColumn<QString>("hosting");
    QTest::addColumn<bool>("usable");

    QTest::newRow("loopback http") << "http://127.0.0.1:%1" << kPublishing << kHosting << true;
    QTest::newRow("localhost http") << "http://localhost:%1" << kPublishing << kHosting << true;
    QTest::newRow("loopback IPv6 http") << "http://[::1]:%1" << kPublishing << kHosting << true;
    // An empty base URL is refused outright.
    QTest::newRow("no address") << "" << kPublishing << kHosting << false;
    QTest::newRow("http to another computer") << "http://worker.example.test:%1" << kPublishing << kHosting << false;
    QTest::newRow("http to another computer's address") << "http://192.0.2.7" << kPublishing << kHosting << false;
    // The host must equal a loopback name, not merely begin with one.
    QTest::newRow("a name that begins like loopback")
        << "http://127.0.0.1.example.test:%1" << kPublishing << kHosting << false;
    // Here the loopback address is user information; the actual host is worker.example.test, so
    // the row is refused.
    QTest::newRow("loopback as the user part")
        << "http://127.0.0.1@worker.example.test:%1" << kPublishing << kHosting << false;
    QTest::newRow("the unspecified address") << "http://0.0.0.0:%1" << kPublishing << kHosting << false;
    // A loopback host does not rescue a scheme other than http.
    QTest::newRow("another scheme") << "ftp://127.0.0.1:%1" << kPublishing << kHosting << false;
    // A whitespace-only publishing domain counts as missing.
    QTest::newRow("no publishing domain") << "http://127.0.0.1:%1"
                                          << " " << kHosting << false;
    QTest::newRow("no hosting domain") << "http://127.0.0.1:%1" << kPublishing << "" << false;
}

void WebsiteWorkerTest::unusableSettingsStopEveryOperation()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, publishing);
    QFETCH(QString, hosting);
    QFETCH(bool, usable);

    // The loopback server is also the client's proxy: whatever host an
    // address names, a request the client sends reaches it and nothing
    // leaves this computer, so a token that would go out in clear shows
    // here as a request.
    LocalHttpServer server([](const RecordedRequest &r) {
        // Only whether the refusal appears matters. Other operations may fail on this reply; what
        // counts is whether they reached the server.
        return CannedAnswer::json(200, r.target.endsWith("/health") ? R"({"ok":true})" : R"({"updated":true})");
    });
    QNetworkAccessManager manager;
    // The worker takes this manager as its third argument, so every request it sends goes through
    // the proxy.
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    StubAccounts accounts;
    accounts.signInAs(QStringLiteral("u1"));
    accounts.token = QStringLiteral("jeton-secret");
    // Rows without "%1" are used exactly as written.
    const QString base = baseUrl.contains(QLatin1String("%1")) ? baseUrl.arg(server.port()) : baseUrl;
    PartnerWebsiteWorkerService worker(accounts, WebsiteWorkerSettings{base, publishing, hosting}, &manager);
    for (const QString &op : kOperations) {
        const QString result = run(worker, op);
        const QString refusal =
            QStringLiteral("Bad state: Le service de publication n'est pas configuré sur cette installation.");
        // The result equals the refusal exactly when the row is unusable. For usable rows any
        // other outcome, including a parse failure, passes.
        QVERIFY2((result == refusal) == !usable, qPrintable(op + QStringLiteral(": ") + result));
    }
    // Usable settings give one request per operation, six in all. Unusable ones give none, even
    // though the proxy would have carried them.
    QCOMPARE(server.requests.size(), usable ? kOperations.size() : 0);
}

void WebsiteWorkerTest::slowAnswersEndAtTheirDeadline()
{
    // The answer trickles in, a byte every 100 ms, so the stall time-out
    // never fires: only the overall deadline ends the wait.
    LocalHttpServer server([](const RecordedRequest &) {
        // A stage of 400 characters makes the body about 420 bytes long.
        CannedAnswer a = CannedAnswer::json(200, QByteArray(R"({"ok":true,"stage":")") + QByteArray(400, 'x') + "\"}");
        a.mode = CannedAnswer::Mode::Trickle;
        return a;
    });
    StubAccounts accounts;
    accounts.signInAs(QStringLiteral("u1"));
    PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
    // Each operation has its own deadline: the whole answer would take 40 s.
    PartnerWebsiteWorkerService::Deadlines shorter;
    shorter.health = 600;
    shorter.checkSite = 800;
    // The deadlines are set before any call, so both operations use the shortened values.
    worker.setDeadlines(shorter);
    for (const QString &op : {QStringLiteral("health"), QStringLiteral("check")}) {
        QElapsedTimer clock;
        clock.start();
        // Both operations report the same timeout text.
        QCOMPARE(run(worker, op), QStringLiteral("The request timed out."));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(op + u' ' + QString::number(clock.elapsed())));
    }
}

void WebsiteWorkerTest::noRedirectIsFollowed()
{
    // Any request reaching this server would get a success reply. A followed redirect would
    // therefore show as both a success result and a recorded request.
    LocalHttpServer elsewhere([](const RecordedRequest &r) {
        return CannedAnswer::json(200, r.target == "/health" ? R"({"ok":true,"stage":"ailleurs"})"
                                                             : R"({"available":true})");
    });
    // Two passes: an absolute Location pointing at the other server, then an empty target, which
    // yields a relative Location on the same server.
    for (const QString &target : {elsewhere.baseUrl(), QString()}) {
        LocalHttpServer server([&](const RecordedRequest &r) {
            // A 307 keeps the method and body. A client that followed it would resend the
            // check-site POST, token included.
            CannedAnswer a{307, QByteArray(), QByteArray()};
            // Another origin, or the same server under another path.
            a.headers.append({"Location", (target.isEmpty() ? QByteArray("/moved") : target.toUtf8()) + r.target});
            return a;
        });
        StubAccounts accounts;
        accounts.signInAs(QStringLiteral("u1"));
        PartnerWebsiteWorkerService worker(accounts, settingsFor(server.baseUrl()));
        for (const QString &op : {QStringLiteral("check"), QStringLiteral("health")}) {
            const QString result = run(worker, op);
            // The redirect reply itself must end as a failure of either kind, never as the other
            // server's success.
            QVERIFY2(result.startsWith(QLatin1String("FormatException: "))
                         || result.startsWith(QLatin1String("Exception: ")),
                     qPrintable(result));
        }
        // One request per operation and no second request to /moved on the same server.
        QCOMPARE(server.requests.size(), 2);
    }
    // The other origin is never contacted.
    QCOMPARE(elsewhere.requests.size(), 0);
}

// Starts a QCoreApplication without a GUI; its event loop is what the network replies and the
// timeouts run on.
QTEST_GUILESS_MAIN(WebsiteWorkerTest)
#include "tst_website_worker.moc"
