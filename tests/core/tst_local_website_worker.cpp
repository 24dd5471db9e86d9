// The program's own website worker on a temporary data folder, spoken to
// over HTTP with Qt's network classes: the protocol as the website client
// sends it (tokens, rights, names, publication, domains, updates), and the
// sites it serves (escaped texts, dropped links, copied pictures, refused
// paths and hosts, the time to serve a page).
#include "backends/http_client.h"
#include "base/value_codec.h"
#include "records/collections.h"
#include "records/website_domain_status.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/timing.h"
#include "support/worker_child.h"
#include "support/worker_requests.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using worker_requests::get;
using worker_requests::png;
using worker_requests::raw;
using worker_requests::RawReply;

// Parses the reply body as a JSON object; a body that is not JSON, or not an object, yields an
// empty object, so later value() lookups come back undefined instead of failing here.
QJsonObject objectOf(const HttpResponse &r) { return QJsonDocument::fromJson(r.body).object(); }

} // namespace

// Drives the embedded website worker through its HTTP protocol and its raw site port; each test
// slot gets a fresh fixture from init() and drops it in cleanup().
class TestLocalWebsiteWorker : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalWorkerFixture> f;
    // Enterprise ids returned by addEnterprise; the rightsAndNames rows use them as %1 (the
    // signed-in account's enterprise) and %2 (the other one).
    QString awa, baobab; // two enterprises, one login each
    // Sends the protocol requests; its replies are waited for with await() before each test
    // continues.
    HttpClient http;

    // Posts a JSON body to a worker protocol path with a bearer token. A token that is present,
    // even an empty one, is sent as given; only std::nullopt falls back to the fixture's current
    // session token.
    HttpResponse post(const QString &path, const ValueMap &body, const std::optional<QString> &token = std::nullopt)
    {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(f->backends().websiteWorkerBaseUrl() + path);
        // An empty QString wrapped in the optional is still "present", so the "none" row of
        // tokens() sends "Bearer " followed by nothing.
        const QString bearer = token ? *token : f->token();
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + bearer.toUtf8()));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        // The ValueMap is encoded through the program's own codec, so the worker receives the same
        // JSON the website client sends.
        request.body = codec::toJson(Value(body)).toUtf8();
        return await(http.send(request));
    }
    // Publishes a site for an enterprise. The custom domain is derived by dropping the first 8
    // characters of the site id: "brivane-awa" gives "awa.localhost", and "brivane-awa-bis" gives
    // "awa-bis.localhost".
    HttpResponse deploy(const QString &enterpriseId, const QString &siteId)
    {
        return post("/deploy-test", ValueMap{{"enterpriseId", enterpriseId},
                                             {"siteId", siteId},
                                             {"customDomain", QString(siteId.mid(8) + QStringLiteral(".localhost"))},
                                             {"name", "Nom"}});
    }
    // Reads 0 until the worker has been started by a first websiteWorkerBaseUrl() call, so callers
    // trigger that call before reading the port.
    quint16 port() { return f->worker().port(); }

private Q_SLOTS:
    void init()
    {
        // A new fixture per test means a new data folder, so registries, sites and kept ports
        // never carry over between test slots.
        f = std::make_unique<LocalWorkerFixture>();
        awa = f->addEnterprise("awa@mode.test", "Boutique Awa Mode");
        baobab = f->addEnterprise("chef@baobab.test", "Restaurant Le Baobab");
        // Only Awa's account starts signed in; tests that act as Baobab sign out and sign in again
        // themselves.
        f->signIn("awa@mode.test");
    }
    void cleanup() { f.reset(); }

    void addressesOfTheEmbeddedDefault()
    {
        Backends &b = f->backends();
        // Reads the port before websiteWorkerBaseUrl() is first called. That call starts the
        // worker, so the port() read on the next lines is already non-zero.
        QCOMPARE(f->worker().port(), quint16(0)); // started on first use only
        const QString base = b.websiteWorkerBaseUrl();
        QCOMPARE(base, QStringLiteral("http://127.0.0.1:%1").arg(port()));
        QCOMPARE(b.publishingDomain(), QStringLiteral("localhost"));
        QCOMPARE(b.hostingDefaultDomain(), QStringLiteral("localhost"));
        const QString local = QStringLiteral("http://brivane-awa.localhost:%1/").arg(port());
        // An https address under the local publishing domain is rewritten to plain http on the
        // worker's port, with a trailing slash added when the path is empty.
        QCOMPARE(b.siteAddress("https://brivane-awa.localhost"), local);
        QCOMPARE(b.siteAddress("https://brivane-awa.localhost/"), local);
        // The host is matched regardless of case and is lower-cased in the result, while the path
        // after it is kept.
        QCOMPARE(b.siteAddress("https://Brivane-Awa.LOCALHOST/images/logo.png"), local + "images/logo.png");
        // These are left unchanged: a foreign domain, an http address, a host with two labels
        // before localhost, and an address carrying user info.
        for (const QString &other :
             {QStringLiteral("https://awa.example.com"), QStringLiteral("http://brivane-awa.localhost"),
              QStringLiteral("https://a.b.localhost"), QStringLiteral("https://user@brivane-awa.localhost")})
            QCOMPARE(b.siteAddress(other), other);

        // A worker address in the settings: that worker, the settings' domains.
        InstallationSettings remote;
        remote.embeddedDataDir = f->dataDir();
        remote.websiteWorkerBaseUrl = "https://worker.example.com";
        // The first fixture is closed before a second AppServices is opened; the settings' data
        // folder is then pointed at a fresh temporary folder.
        f.reset();
        QTemporaryDir dir;
        remote.embeddedDataDir = dir.path();
        auto services = AppServices::open(remote, dir.filePath("settings.ini"));
        // When a worker address is configured, no local website host is created, and the
        // configured address is used as the protocol base.
        QVERIFY(!services->backends().websiteHost);
        QCOMPARE(services->backends().websiteWorkerBaseUrl(), QStringLiteral("https://worker.example.com"));
        QVERIFY(services->backends().publishingDomain().isEmpty());
        // With no publishing domain set, site addresses are returned as given.
        QCOMPARE(services->backends().siteAddress("https://brivane-awa.web.app"),
                 QStringLiteral("https://brivane-awa.web.app"));
    }

    // An address the page showed still answers after a restart: the port
    // is kept in the data folder. Taken by another socket, another one is
    // opened, and kept from then on.
    void portKeptAcrossStarts()
    {
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);
        const quint16 first = port();
        // Reopening alone does not start the worker again. The websiteWorkerBaseUrl() call starts
        // it, and only after that does port() report where it listens.
        const auto restart = [this] {
            f->reopen();
            f->backends().websiteWorkerBaseUrl();
            return port();
        };
        QCOMPARE(restart(), first);
        QCOMPARE(raw(first, get("brivane-awa", first)).status, 200);

        // The order matters here. Reopening stops the worker and frees the port, then the other
        // server takes that port before the worker starts again, so the worker has to choose
        // another one.
        QTcpServer other;
        f->reopen();
        QVERIFY(other.listen(QHostAddress::LocalHost, first));
        f->backends().websiteWorkerBaseUrl();
        const quint16 second = port();
        QVERIFY(second != 0 && second != first);
        QCOMPARE(raw(second, get("brivane-awa", second)).status, 200);
        // Once the other socket closes, the first port is free again. The restart still returns
        // the second port, which shows the new port was stored.
        other.close();
        QCOMPARE(restart(), second);
    }

    // Only this computer reaches the worker: at its port, the computer's
    // other addresses (those another computer could reach) find nothing.
    void listensOnLoopbackOnly()
    {
        f->backends().websiteWorkerBaseUrl();
        QList<QHostAddress> outside;
        // Loopback and link-local addresses are skipped, so only addresses another computer could
        // use are probed.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (!address.isLoopback() && !address.isLinkLocal())
                outside << address;
        }
        if (outside.isEmpty())
            QSKIP("this computer has no address but loopback");
        for (const QHostAddress &address : outside) {
            QTcpSocket socket;
            socket.connectToHost(address, port());
            // The connection must fail within 3000 ms, and the next check requires a refusal. A
            // connection that times out instead would fail that comparison.
            QVERIFY2(!socket.waitForConnected(3000), qPrintable(address.toString()));
            QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port());
        QVERIFY(socket.waitForConnected(3000));
    }

    void healthNeedsNoToken()
    {
        // The request built below adds no Authorization header, and no session exists either.
        f->signOut();
        HttpRequest request;
        request.url = QUrl(f->backends().websiteWorkerBaseUrl() + "/health");
        const HttpResponse r = await(http.send(request));
        QCOMPARE(r.status, 200);
        QCOMPARE(objectOf(r).value("ok").toBool(), true);
        // The stage field only has to be non-empty; its value is not checked.
        QVERIFY(!objectOf(r).value("stage").toString().isEmpty());
    }

    // Every protocol request: the signed-in account's current token, or 401.
    void tokens_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("none") << "none";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("expired: the same account's previous session") << "expired";
        QTest::newRow("foreign: another account signed in since") << "foreign";
        QTest::newRow("nobody signed in") << "signed-out";
    }
    void tokens()
    {
        QFETCH(QString, who);
        // The token is captured before any sign-out or sign-in below. For "expired" it therefore
        // belongs to Awa's earlier session, for "foreign" to Awa while Baobab is now signed in,
        // and for "signed-out" to a session that has ended.
        QString token = f->token();
        if (who == "none")
            token.clear();
        else if (who == "garbage")
            token = (token.startsWith(u'x') ? "y" : "x") + token.mid(1); // never the token itself
        else if (who == "expired") {
            f->signOut();
            f->signIn("awa@mode.test");
        } else if (who == "foreign") {
            f->signOut();
            f->signIn("chef@baobab.test");
        } else {
            f->signOut();
        }
        for (const QString &path :
             QStringList{"/check-site", "/deploy-test", "/update-site", "/domain-status", "/configure-domain"}) {
            // The captured token is passed explicitly, so post() does not substitute the fixture's
            // current token.
            const HttpResponse r = post(path, ValueMap{{"enterpriseId", awa}, {"siteId", "brivane-awa"}}, token);
            QCOMPARE(r.status, 401);
            QVERIFY(!objectOf(r).value("error").toString().isEmpty());
        }
        // No refused request may create the registry file.
        QVERIFY(!QFile::exists(f->worker().registryFile()));
    }

    void rightsAndNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // %1: the signed-in account's enterprise, %2: another's
        QTest::addColumn<int>("status");
        QTest::newRow("another enterprise")
            << "/check-site" << QByteArray(R"({"enterpriseId":"%2","siteId":"brivane-awa"})") << 403;
        QTest::newRow("another enterprise's update") << "/update-site" << QByteArray(R"({"enterpriseId":"%2"})") << 403;
        QTest::newRow("another enterprise's domain")
            << "/domain-status" << QByteArray(R"({"enterpriseId":"%2","domain":"x.localhost"})") << 403;
        QTest::newRow("no enterprise") << "/check-site" << QByteArray(R"({"siteId":"brivane-awa"})") << 400;
        QTest::newRow("enterprise not text")
            << "/deploy-test" << QByteArray(R"({"enterpriseId":5,"siteId":"brivane-awa"})") << 400;
        QTest::newRow("not JSON") << "/check-site" << QByteArray("enterpriseId=%1") << 400;
        // Names must be lower case, start with "brivane-" and stay within a length limit; the "too
        // long" row uses a 31-character name.
        QTest::newRow("upper case") << "/check-site" << QByteArray(R"({"enterpriseId":"%1","siteId":"brivane-Awa"})")
                                    << 400;
        QTest::newRow("no prefix") << "/deploy-test" << QByteArray(R"({"enterpriseId":"%1","siteId":"awa"})") << 400;
        QTest::newRow("too long") << "/deploy-test"
                                  << QByteArray(R"({"enterpriseId":"%1","siteId":"brivane-abcdefghijklmnopqrstuvw"})")
                                  << 400;
        QTest::newRow("path") << "/deploy-test" << QByteArray(R"({"enterpriseId":"%1","siteId":"brivane-../../x"})")
                              << 400;
        // An unknown path answers 404 even with a valid token and a body naming the caller's own
        // enterprise.
        QTest::newRow("unknown operation") << "/delete-site" << QByteArray(R"({"enterpriseId":"%1"})") << 404;
    }
    void rightsAndNames()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(f->backends().websiteWorkerBaseUrl() + path);
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + f->token().toUtf8()));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        // Fills in the placeholders; the "not JSON" body becomes a form-style string that the
        // worker must refuse with 400.
        request.body = QString::fromUtf8(body).replace("%1", awa).replace("%2", baobab).toUtf8();
        const HttpResponse r = await(http.send(request));
        QCOMPARE(r.status, status);
        QVERIFY(!objectOf(r).value("error").toString().isEmpty());
        // No refused request may create the sites folder.
        QVERIFY(!QDir(f->worker().sitesDirectory()).exists());
    }

    // A name is free, then one enterprise's own, then taken for any other;
    // one site per enterprise; the registry outlives the run.
    void publicationAndNames()
    {
        HttpResponse r = post("/check-site", ValueMap{{"enterpriseId", awa}, {"siteId", "brivane-awa"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(objectOf(r).value("available"), QJsonValue(true));
        QCOMPARE(objectOf(r).value("isCurrentSite"), QJsonValue(false));

        r = deploy(awa, "brivane-awa");
        QCOMPARE(r.status, 200);
        QJsonObject o = objectOf(r);
        QCOMPARE(o.value("siteId").toString(), QStringLiteral("brivane-awa"));
        QCOMPARE(o.value("publicUrl").toString(), QStringLiteral("https://brivane-awa.localhost"));
        QCOMPARE(o.value("alreadyPublished"), QJsonValue(false));
        QCOMPARE(o.value("customDomain").toString(), QStringLiteral("awa.localhost"));
        // Rebuilds a WebsiteDomainStatus from the reply's domain and reason, with configured set
        // to false, to check that the reason reaches hostingerMessage as the worker's
        // no-public-domain text.
        const WebsiteDomainStatus status = WebsiteDomainStatus::fromMap(ValueMap{
            {"domain", o.value("domainStatus").toObject().value("domain").toString()},
            {"hostinger",
             ValueMap{{"configured", false},
                      {"reason",
                       o.value("domainStatus").toObject().value("hostinger").toObject().value("reason").toString()}}}});
        QCOMPARE(status.hostingerMessage, std::optional<QString>(LocalWebsiteWorker::kNoPublicDomainReason));
        QCOMPARE(raw(port(), get("brivane-awa", port())).status, 200);

        r = post("/check-site", ValueMap{{"enterpriseId", awa}, {"siteId", "brivane-awa"}});
        QCOMPARE(objectOf(r).value("isCurrentSite"), QJsonValue(true));
        QCOMPARE(objectOf(r).value("currentUrl").toString(), QStringLiteral("https://brivane-awa.localhost"));

        // The same enterprise asking for another name gets its site back.
        r = deploy(awa, "brivane-awa-bis");
        QCOMPARE(r.status, 200);
        QCOMPARE(objectOf(r).value("alreadyPublished"), QJsonValue(true));
        QCOMPARE(objectOf(r).value("siteId").toString(), QStringLiteral("brivane-awa"));
        QCOMPARE(raw(port(), get("brivane-awa-bis", port())).status, 404);

        // After a restart, a second enterprise cannot take the name.
        f->reopen();
        f->signIn("chef@baobab.test");
        r = post("/check-site", ValueMap{{"enterpriseId", baobab}, {"siteId", "brivane-awa"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(objectOf(r).value("available"), QJsonValue(false));
        // Checking the name answers 200 with available false and an error message; deploying with
        // the same name answers 409 with the same message.
        QVERIFY(objectOf(r).value("error").toString().contains(QStringLiteral("déjà utilisé")));
        r = deploy(baobab, "brivane-awa");
        QCOMPARE(r.status, 409);
        QVERIFY(objectOf(r).value("error").toString().contains(QStringLiteral("déjà utilisé")));
        r = deploy(baobab, "brivane-baobab");
        QCOMPARE(objectOf(r).value("alreadyPublished"), QJsonValue(false));
        // Both sites are served side by side, each page built from its own enterprise's name.
        QVERIFY(raw(port(), get("brivane-awa", port())).body.contains("Boutique Awa Mode"));
        QVERIFY(raw(port(), get("brivane-baobab", port())).body.contains("Restaurant Le Baobab"));
    }

    // A site's own folders are their owner's alone, as the data folder's
    // others, under the usual umask: at its publication and at an update.
    void siteFoldersKeptToTheirOwner()
    {
        // Sets umask 022 for the scope of the test and restores the previous mask in the
        // destructor, even if a check fails early.
        struct Umask {
            mode_t previous = ::umask(022);
            ~Umask() { ::umask(previous); }
        } usual;
        const auto mode = [](const QString &path) {
            struct stat st {};
            // Keeps only the permission bits; a failed stat gives -1, so a missing folder fails
            // the 0700 comparison.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        const QString sites = f->worker().sitesDirectory();
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);
        // Checks the folders after the deploy, then again after the first update. The second
        // update is sent but its result on the folders is not checked.
        for (int round = 0; round < 2; ++round) {
            for (const QString &folder : QStringList{sites, sites + "/brivane-awa", sites + "/brivane-awa/images"})
                QCOMPARE(mode(folder), 0700);
            QCOMPARE(post("/update-site", ValueMap{{"enterpriseId", awa}}).status, 200);
        }
    }

    void noPublicDomain()
    {
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);
        for (const QString &path : QStringList{"/configure-domain", "/domain-status"}) {
            // Both domain operations answer 200 with domainCreated, connected and configured all
            // false, and give the same reason for the local domain.
            const HttpResponse r = post(path, ValueMap{{"enterpriseId", awa}, {"domain", "awa.localhost"}});
            QCOMPARE(r.status, 200);
            const QJsonObject o = objectOf(r);
            QCOMPARE(o.value("domain").toString(), QStringLiteral("awa.localhost"));
            QCOMPARE(o.value("domainCreated"), QJsonValue(false));
            QCOMPARE(o.value("connected"), QJsonValue(false));
            QCOMPARE(o.value("hostinger").toObject().value("configured"), QJsonValue(false));
            QCOMPARE(o.value("hostinger").toObject().value("reason").toString(),
                     LocalWebsiteWorker::kNoPublicDomainReason);
        }
    }

    // Stored texts are shown as text, only web links stay links, pictures
    // come from the program's own stores and are copied in.
    void servedPage()
    {
        const QByteArray logo = png('L');
        // The picture goes into the program's own picture store. Only addresses from that store
        // may be copied into the site.
        const QString logoAddress = f->storePicture(logo);
        QVERIFY(!logoAddress.isEmpty());
        // The data file's own URL is used as the cover picture; it must not be copied or linked.
        const QString database = QUrl::fromLocalFile(QDir(f->dataDir()).filePath("brivane.sqlite")).toString();
        // Each field carries markup, a script: scheme (one with mixed case and a leading space),
        // or a link with & and quotes, to check how each kind of value is rendered.
        ValueMap profile{{"phone", "+221 77 000 00 00"},
                         {"email", "\"><img src=x onerror=alert(1)>@x.test"},
                         {"instagram", "javascript:alert(document.cookie)"},
                         {"tiktok", " JaVaScRiPt:alert(2)"},
                         {"facebook", "https://facebook.com/awa.mode?x=1&y=\"2\""},
                         {"snapchat", "@awa_mode"},
                         {"latitude", "14.6928"},
                         {"longitude", "-17.4467"},
                         {"heroImageUrl", database},
                         {"galleryImageUrls", ValueList{logoAddress, "file:///etc/passwd", 7}}};
        // Keeps the document's userId so the enterprise still belongs to the same account after
        // seeding.
        f->seed(kEnterprises, awa,
                ValueMap{{"userId", f->peek(kEnterprises, awa).value("userId")},
                         {"name", "Boutique <b>Awa</b> & Fils"},
                         {"slogan", "<script>alert(1)</script>"},
                         {"description", "Mode & couture'\n<iframe src=//evil>"},
                         {"logoUrl", logoAddress},
                         {"websiteProfile", profile}});
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);

        const RawReply page = raw(port(), get("brivane-awa", port()));
        QCOMPARE(page.status, 200);
        QCOMPARE(page.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
        // The page is served with a content security policy that starts from default-src 'none'.
        QVERIFY(page.headers.value("content-security-policy").contains("default-src 'none'"));
        const QString html = QString::fromUtf8(page.body);
        QVERIFY2(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"), qPrintable(html));
        QVERIFY(html.contains("Boutique &lt;b&gt;Awa&lt;/b&gt; &amp; Fils"));
        QVERIFY(html.contains("&lt;iframe src=//evil&gt;"));
        QVERIFY(html.contains("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;@x.test"));
        // None of these fragments may appear anywhere in the page, in any attribute or text.
        for (const char *never :
             {"<script", "<iframe", "<b>", "onerror=alert(1)>", "javascript:", "JaVaScRiPt", "file:"})
            QVERIFY2(!html.contains(QLatin1String(never), Qt::CaseSensitive), never);
        // The facebook link survives as a link, with & escaped as &amp; and its quotes
        // percent-encoded as %22.
        QVERIFY(html.contains("href=\"https://facebook.com/awa.mode?x=1&amp;y=%222%22\""));
        QVERIFY(html.contains("@awa_mode"));
        // Coordinates are written with six decimals: "14.6928" becomes 14.692800 and "-17.4467"
        // becomes -17.446700.
        QVERIFY(html.contains("openstreetmap.org/?mlat=14.692800&amp;mlon=-17.446700"));

        // The logo and the one gallery picture of the image folder are
        // copied; the data file and a system file are not.
        QVERIFY(html.contains("src=\"images/logo.png\""));
        QVERIFY(html.contains("src=\"images/gallery-1.png\""));
        QVERIFY(!html.contains("images/hero"));
        QVERIFY(!html.contains("gallery-2"));
        // Exactly two files are in the images folder, the logo and gallery-1. The cover and the
        // other gallery entries were not copied.
        QCOMPARE(QDir(f->worker().sitesDirectory() + "/brivane-awa/images").entryList(QDir::Files).size(), 2);
        const RawReply picture = raw(port(), get("brivane-awa", port(), "/images/logo.png"));
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.headers.value("content-type"), QByteArray("image/png"));
        // The copied picture is served byte for byte, with an image/png content type.
        QCOMPARE(picture.body, logo);

        // An update rebuilds the page from the document as it is now.
        ValueMap changed = f->peek(kEnterprises, awa);
        changed.insert("slogan", "Le style de Dakar");
        f->seed(kEnterprises, awa, changed);
        const HttpResponse r = post("/update-site", ValueMap{{"enterpriseId", awa}});
        QCOMPARE(r.status, 200);
        QCOMPARE(objectOf(r).value("updated"), QJsonValue(true));
        QVERIFY(raw(port(), get("brivane-awa", port())).body.contains("Le style de Dakar"));
        // After the update, the sites folder holds only the site's own folder; hidden entries are
        // counted too.
        QVERIFY(QDir(f->worker().sitesDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                == QStringList{"brivane-awa"});

        f->signOut();
        f->signIn("chef@baobab.test");
        // Baobab has no published site, so its update answers 404.
        QCOMPARE(post("/update-site", ValueMap{{"enterpriseId", baobab}}).status, 404);
    }

    // Only a registered site's own files, named by a Host of this worker.
    void refusedRequests_data()
    {
        QTest::addColumn<QByteArray>("request"); // %P: the port
        QTest::addColumn<int>("status");
        // %P is replaced with the worker's port just before sending, because the port is known
        // only once the worker has started.
        const QByteArray host = "Host: brivane-awa.localhost:%P\r\n";
        QTest::newRow("parent") << "GET /../brivane.sqlite HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("parent of images") << "GET /images/../../../brivane.sqlite HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("encoded parent") << "GET /%2e%2e/brivane.sqlite HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("encoded slash") << "GET /images/%2e%2e%2f%2e%2e%2fbrivane.sqlite HTTP/1.1\r\n" + host + "\r\n"
                                       << 400;
        QTest::newRow("backslash") << "GET /images/..\\..\\brivane.sqlite HTTP/1.1\r\n" + host + "\r\n" << 400;
        // A folder path is not listed and answers 404.
        QTest::newRow("listing") << "GET /images/ HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("registry") << "GET /website-registry.json HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("absolute") << "GET //etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 400;
        // The symbolic link planted in refusedRequests points at the data file; following it must
        // not serve that file.
        QTest::newRow("link in the site") << "GET /images/evil.png HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("another site's host")
            << QByteArray("GET / HTTP/1.1\r\nHost: brivane-none.localhost:%P\r\n\r\n") << 404;
        // A Host outside the publishing domain, or on another port, is answered with 421.
        QTest::newRow("foreign host") << QByteArray("GET / HTTP/1.1\r\nHost: brivane-awa.evil.test:%P\r\n\r\n") << 421;
        QTest::newRow("other port") << QByteArray("GET / HTTP/1.1\r\nHost: brivane-awa.localhost:1\r\n\r\n") << 421;
        QTest::newRow("no host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
        // A request carrying two Host headers is refused with 400.
        QTest::newRow("two hosts") << "GET / HTTP/1.1\r\n" + host + "Host: brivane-b.localhost:%P\r\n\r\n" << 400;
        QTest::newRow("write") << "PUT /index.html HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n" << 405;
        QTest::newRow("site through the protocol host")
            << QByteArray("GET /brivane-awa/index.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\n\r\n") << 404;
    }
    void refusedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // Each row deploys first, so the site folder exists and its images subfolder can receive
        // the planted link.
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);
        // A link planted in the site's folder towards the data file.
        QVERIFY(QFile::link(QDir(f->dataDir()).filePath("brivane.sqlite"),
                            f->worker().sitesDirectory() + "/brivane-awa/images/evil.png"));
        const RawReply r = raw(port(), request.replace("%P", QByteArray::number(port())));
        QCOMPARE(r.status, status);
        // Whatever the status, the body must carry neither the data file's header text nor a line
        // from the system password file.
        QVERIFY(!r.body.contains("SQLite format"));
        QVERIFY(!r.body.contains("root:"));
    }

    // Demo-sized site: a full profile, a logo, a cover and six gallery
    // pictures of 300 KB, served whole (the time to serve it is
    // bench_website_pages').
    void demoSizedSiteIsServed()
    {
        worker_requests::seedShowcaseSite(*f, awa);
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);

        const RawReply page = raw(port(), get("brivane-awa", port()));
        QCOMPARE(page.status, 200);
        const RawReply picture = raw(port(), get("brivane-awa", port(), "/images/gallery-3.png"));
        // The whole picture must arrive, so a reply cut short fails the size check.
        QCOMPARE(picture.body.size(), 8 + 300 * 1024);
    }

    // Any local account reaches the port: what one connection can hold is
    // bounded, and the program's own requests still get through.

    // A request cut in pieces of any size, the blank line that ends its
    // head and its body included, reads as the same request.
    void requestInPieces_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("padding"); // blanks in the body's JSON
        QTest::newRow("1 byte") << 1 << 0;
        QTest::newRow("3 bytes") << 3 << 0;
        QTest::newRow("10 bytes") << 10 << 0;
        QTest::newRow("whole") << 0 << 0;
        QTest::newRow("whole, a body longer than a head may be") << 0 << 40000;
        QTest::newRow("4 KB at a time, the same body") << 4096 << 40000;
    }
    void requestInPieces()
    {
        QFETCH(int, piece);
        QFETCH(int, padding);
        f->backends().websiteWorkerBaseUrl(); // started on first use
        // padding adds that many blanks inside the JSON. The 40000-blank rows make the body longer
        // than a request head may be.
        const QByteArray body =
            "{\"enterpriseId\":\"" + awa.toUtf8() + "\",\"siteId\":\"brivane-awa\"" + QByteArray(padding, ' ') + "}";
        // Content-Length is the body's exact byte count, so the worker knows where the request
        // ends however it is split.
        const QByteArray request = "POST /check-site HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port())
                                   + "\r\nAuthorization: Bearer " + f->token().toUtf8()
                                   + "\r\nContent-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        workerchild::Connection c = workerchild::Connection::open(port());
        QVERIFY(c.valid());
        // A piece of 0 means the whole request goes out in a single send.
        const qsizetype step = piece > 0 ? piece : request.size();
        for (qsizetype at = 0; at < request.size(); at += step) {
            QVERIFY(c.send(request.mid(at, step)));
            // The worker reads each piece before the next comes.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QByteArray reply;
        // Keeps reading until the JSON reply's closing brace arrives or the worker closes the
        // connection. The read after the loop collects anything still buffered.
        QTRY_VERIFY((reply += c.readAll(0)).endsWith("}") || c.closedByPeer());
        reply += c.readAll(0);
        QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
        QVERIFY2(reply.contains("\"available\":true"), reply.constData());
    }

    // Beyond the connections held at once, the oldest one still sending
    // its request is closed; "/health" is answered meanwhile.
    void connectionsCapped()
    {
        LocalWebsiteWorker::Limits limits;
        limits.maxConnections = 4;
        limits.graceMs = 0;
        f->worker().setLimits(limits);
        f->backends().websiteWorkerBaseUrl();
        // Declares 1000 body bytes but sends 500, so every connection stays in the middle of its
        // request.
        const QByteArray unfinished = "POST /check-site HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port())
                                      + "\r\nContent-Length: 1000\r\n\r\n" + QByteArray(500, 'x');
        std::vector<workerchild::Connection> held;
        for (int i = 0; i < 6; ++i) {
            held.push_back(workerchild::Connection::open(port()));
            QVERIFY(held.back().send(unfinished));
            // The held count grows with each connection up to the cap of 4, then stays at 4:
            // min(1,4)=1 … min(6,4)=4.
            QTRY_COMPARE(f->worker().heldConnections(), std::min(i + 1, 4));
        }
        // With six connections and a cap of four, the two oldest (0 and 1) are closed and the four
        // newest stay open.
        QTRY_VERIFY(held[0].closedByPeer() && held[1].closedByPeer());
        for (int i = 2; i < 6; ++i)
            QVERIFY(!held[i].closedByPeer());

        QElapsedTimer clock;
        clock.start();
        // The health request arrives on yet another connection while four are held, and must still
        // be answered.
        const RawReply health = raw(port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(health.status, 200);
        // The time is checked only when kTimingAims is set; the status check above always runs.
        if (kTimingAims)
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Answering the health request must not leave more than the cap held.
        QVERIFY(f->worker().heldConnections() <= 4);
    }

    // A request that does not arrive whole, and a reply its reader does
    // not take, are cut off at their deadlines.
    void deadlines()
    {
        const QByteArray picture = png('p', 6 * 1024 * 1024);
        ValueMap doc = f->peek(kEnterprises, awa);
        // Stores a picture far larger than the 4096 that the reader connection below takes in, so
        // its reply cannot finish before the reply deadline.
        doc.insert("websiteProfile", ValueMap{{"galleryImageUrls", ValueList{f->storePicture(picture)}}});
        f->seed(kEnterprises, awa, doc);
        QCOMPARE(deploy(awa, "brivane-awa").status, 200);
        LocalWebsiteWorker::Limits limits;
        limits.requestDeadlineMs = 100;
        limits.replyDeadlineMs = 100;
        f->worker().setLimits(limits);

        workerchild::Connection head = workerchild::Connection::open(port());
        // The head is never finished by a blank line, so this request can only end at the request
        // deadline.
        QVERIFY(head.send("GET / HTTP/1.1\r\nHost: brivane-awa.localhost"));
        workerchild::Connection body = workerchild::Connection::open(port());
        // Only a few of the 100 announced body bytes are sent.
        QVERIFY(body.send("POST /check-site HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"enterp"));
        // Takes in as little as the system lets it, and reads none of it.
        workerchild::Connection reader = workerchild::Connection::open(port(), 4096);
        QVERIFY(reader.send(get("brivane-awa", port(), "/images/gallery-1.png")));
        QTRY_VERIFY(head.closedByPeer());
        QTRY_VERIFY(body.closedByPeer());
        QTRY_VERIFY(reader.closedByPeer());
        // Once the deadlines have passed, the worker holds no connection at all.
        QTRY_COMPARE(f->worker().heldConnections(), 0);
        // The picture is served whole to a reader that reads.
        f->worker().setLimits(LocalWebsiteWorker::Limits());
        QCOMPARE(raw(port(), get("brivane-awa", port(), "/images/gallery-1.png")).body, picture);
    }

    // Connections that hold the worker's port open do not take the open
    // files the program needs for its own: the worker runs in a child
    // process under the usual limit of 1,024 open files.
    void filesStillMadeUnderTheOpenFileLimit()
    {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        // Skips when the hard limit cannot reach 1400 open descriptors on this side; otherwise the
        // soft limit is raised to 4096, or to the hard limit if that is lower.
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1400)
            QSKIP("this side cannot open enough connections");
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(limit.rlim_max, 4096);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        workerchild::Child child(workerchild::Setup{1024, 0});
        QVERIFY(child.started());
        std::vector<workerchild::Connection> idle;
        // In batches the listen queue holds, as the worker takes them.
        for (int batch = 0; batch < 1100 / 25; ++batch) {
            for (workerchild::Connection &c : workerchild::Connection::openMany(child.port(), 25))
                idle.push_back(std::move(c));
            QTest::qWait(20);
        }
        // More than 1024 connections must actually be open towards the child before file creation
        // is checked.
        QVERIFY(std::count_if(idle.begin(), idle.end(), [](const auto &c) { return c.valid(); }) > 1024);
        // A file is made before and after the health request, and both attempts must report "ok".
        QCOMPARE(child.makeFile(), QStringLiteral("ok"));
        const std::optional<double> health = workerchild::healthMs(child.port());
        QVERIFY(health);
        if (kTimingAims)
            QVERIFY2(*health < 1000, qPrintable(QString::number(*health)));
        QCOMPARE(child.makeFile(), QStringLiteral("ok"));
    }
};

int main(int argc, char **argv)
{
    // The worker alone in a child process, for the test above.
    if (const std::optional<int> code = workerchild::serveIfAsked(argc, argv))
        return *code;
    // The core application supplies the event loop that the await() calls and the QTRY_ macros
    // rely on.
    QCoreApplication app(argc, argv);
    // Only the test class runs in this process; the worker child returned earlier through
    // serveIfAsked.
    TestLocalWebsiteWorker test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_website_worker.moc"
