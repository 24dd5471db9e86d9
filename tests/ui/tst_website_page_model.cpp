// The website page's logic against a website worker on a loopback server
// and the embedded database: what the page reads at start, the live name
// check, the publishing run with its log and its record, the domain
// actions, and what a closed page still does (records a published site) or
// no longer does (stores a late status).
#include "websites/website_page_model.h"

#include "support/database_decorator.h"
#include "support/test_backends.h"
#include "support/website_worker_peer.h"

#include <QTest>

#include <memory>

namespace {

const QString kCollection = QStringLiteral("Entreprises");
const QString kId = QStringLiteral("E1");
const QString kName = QStringLiteral(" Café du Marché ");

// A page over its own database, the worker given, and a user of the
// enterprise signed in with a token the worker takes.
struct Fixture {
    WebsiteWorkerPeer &peer;
    TestBackends backends;
    DatabaseDecorator database{*backends.database};
    std::unique_ptr<WebsitePageModel> model;
    QList<QUrl> opened;
    QString baseUrl; // the worker's, unless a test points elsewhere

    explicit Fixture(WebsiteWorkerPeer &p, const QString &enterpriseId = kId) : peer(p), baseUrl(p.baseUrl())
    {
        backends.accounts.signInAs(QStringLiteral("u1"));
        backends.accounts.token = peer.tokenFor(enterpriseId);
    }

    void put(const ValueMap &data) { backends.put(kCollection, kId, data); }
    ValueMap document() { return backends.read(kCollection, kId); }

    WebsitePageModel &open(const QString &enterpriseId = kId, const QString &name = kName)
    {
        model = std::make_unique<WebsitePageModel>(
            database, backends.accounts,
            WebsiteWorkerSettings{baseUrl, peer.publishingDomain(), peer.hostingDefaultDomain()}, backends.clock,
            [this](const QUrl &url) {
                opened.append(url);
                return true;
            },
            enterpriseId, name);
        model->start();
        return *model;
    }

    // Opens the page and waits until its load and its first check ended.
    WebsitePageModel &openSettled(const QString &enterpriseId = kId, const QString &name = kName)
    {
        WebsitePageModel &page = open(enterpriseId, name);
        if (!QTest::qWaitFor([&] { return page.loaded() && !page.isCheckingAvailability() && !page.isRefreshingDomain(); }))
            qWarning("the page did not settle");
        return page;
    }
};

QStringList stamped(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << QStringLiteral("09:30  ") + line;
    return out;
}

QStringList websiteKeys(const ValueMap &document)
{
    QStringList keys;
    for (const QString &key : document.keys()) {
        if (key.startsWith(QLatin1String("website")))
            keys << key;
    }
    return keys;
}

} // namespace

Q_DECLARE_METATYPE(ValueMap)

class WebsitePageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadFillsTheState_data();
    void loadFillsTheState();
    void unreadDocumentBlocksChecksAndPublishing_data();
    void unreadDocumentBlocksChecksAndPublishing();
    void quickKeystrokesSendOneCheck();
    void firstPublication_data();
    void firstPublication();
    void workerDownWritesNothing();
    void nameTakenElsewhere();
    void alreadyPublishedSiteIsRecorded();
    void failedRecordLeavesNoSite();
    void anotherEnterprisesTokenIsRefused();
    void busyActionIgnoresASecondPress();
    void domainMessages();
    void connectedStatusWritesTheAddress_data();
    void connectedStatusWritesTheAddress();
    void leavingMidRunStillRecords_data();
    void leavingMidRunStillRecords();
    void statusAfterClosingIsNotStored();
    void openWebsite();
};

void WebsitePageModelTest::loadFillsTheState_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<ValueMap>("data");
    QTest::addColumn<QString>("enterpriseId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("siteId");
    QTest::addColumn<QString>("savedDomain"); // empty: none
    QTest::addColumn<bool>("domainCreated");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QString>("message"); // empty: none

    const QString published = WebsitePageModel::kPublishedSiteText;
    QTest::newRow("no document") << false << ValueMap() << kId << kName << false << "cafe-du-marche"
                                 << "brivane-cafe-du-marche" << "" << false << 1 << 0 << "";
    QTest::newRow("an address without a site id")
        << true << ValueMap{{"websiteUrl", " https://x.sites.example.test "}} << kId << kName << true << "cafe-du-marche"
        << "brivane-cafe-du-marche" << "" << false << 0 << 0 << published;
    QTest::newRow("only a site id") << true << ValueMap{{"websiteSiteId", "brivane-abc"}} << kId << kName << true << "abc"
                                    << "brivane-abc" << "abc.sites.example.test" << false << 0 << 1 << published;
    QTest::newRow("a custom domain elsewhere")
        << true << ValueMap{{"websiteSiteId", "brivane-abc"}, {"websiteCustomDomain", " www.boutique.fr "}} << kId << kName
        << true << "www.boutique.fr" << "brivane-abc" << "www.boutique.fr" << true << 0 << 1 << published;
    QTest::newRow("a requested domain")
        << true
        << ValueMap{{"websiteSiteId", "brivane-abc"}, {"websiteDomainRequested", "abc2.sites.example.test"}}
        << kId << kName << true << "abc2" << "brivane-abc" << "abc2.sites.example.test" << false << 0 << 1 << published;
    QTest::newRow("no enterprise") << false << ValueMap() << "" << "Nom" << false << "nom" << "brivane-nom" << "" << false
                                   << 0 << 0 << "";
    QTest::newRow("no name") << true << ValueMap() << kId << "" << false << "" << "brivane-" << "" << false << 0 << 0
                             << "Saisis le nom du sous-domaine.";
}

void WebsitePageModelTest::loadFillsTheState()
{
    QFETCH(bool, exists);
    QFETCH(ValueMap, data);
    QFETCH(QString, enterpriseId);
    QFETCH(QString, name);
    QFETCH(bool, published);
    QFETCH(QString, slug);
    QFETCH(QString, siteId);
    QFETCH(QString, savedDomain);
    QFETCH(bool, domainCreated);
    QFETCH(int, checks);
    QFETCH(int, refreshes);
    QFETCH(QString, message);

    ScriptedWebsiteWorker worker;
    // The refresh at start fails, so that what the load read stays in view.
    worker.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("panne"));
    Fixture f(worker, enterpriseId);
    if (exists)
        f.put(data);
    WebsitePageModel &page = f.openSettled(enterpriseId, name);
    QTest::qWait(WebsitePageModel::kAvailabilityDelayMs + 150); // no check may come late
    QVERIFY(!page.savedSiteUnread());
    QCOMPARE(page.hasPublishedSite(), published);
    QCOMPARE(page.isCurrentSite(), published);
    QCOMPARE(page.siteSlug(), slug);
    QCOMPARE(page.siteId(), siteId);
    QCOMPARE(page.savedPublicDomain().value_or(QString()), savedDomain);
    QCOMPARE(page.domainCreated(), domainCreated);
    QCOMPARE(worker.requestsTo("/check-site").size(), checks);
    QCOMPARE(worker.requestsTo("/domain-status").size(), refreshes);
    QCOMPARE(page.availabilityMessage().value_or(QString()), message);
    QCOMPARE(page.siteAvailable(), std::optional<bool>(checks == 1));
}

void WebsitePageModelTest::unreadDocumentBlocksChecksAndPublishing_data()
{
    QTest::addColumn<bool>("refused"); // the read fails; else a field has the wrong kind
    QTest::newRow("read refused") << true;
    QTest::newRow("site id not text") << false;
}

void WebsitePageModelTest::unreadDocumentBlocksChecksAndPublishing()
{
    QFETCH(bool, refused);
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", refused ? Value("brivane-abc") : Value(5)}});
    if (refused)
        f.database.refusalFor = [](const QString &) {
            return std::optional<Failure>(Failure::database(QStringLiteral("unavailable"), QStringLiteral("Hors ligne.")));
        };
    WebsitePageModel &page = f.openSettled();
    const QString expected = refused ? QStringLiteral("Site enregistré non lu : Hors ligne.")
                                     : QStringLiteral("Site enregistré non lu : \"websiteSiteId\" holds ");
    QVERIFY(page.savedSiteUnread());
    QVERIFY2(page.availabilityMessage().value_or(QString()).startsWith(expected),
             qPrintable(page.availabilityMessage().value_or(QString())));
    QCOMPARE(page.siteSlug(), QStringLiteral("cafe-du-marche"));

    // Typing changes the name but sends no check and keeps the reason.
    page.onSiteSlugChanged(QStringLiteral("Autre Nom"));
    QTest::qWait(WebsitePageModel::kAvailabilityDelayMs + 150);
    QCOMPARE(page.siteSlug(), QStringLiteral("autre-nom"));
    QVERIFY(page.availabilityMessage().value_or(QString()).startsWith(expected));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QVERIFY(!page.canPublish());
    await(page.runDebugTest());
    QVERIFY(worker.requests().isEmpty());
    QVERIFY(page.logs().isEmpty());
}

void WebsitePageModelTest::quickKeystrokesSendOneCheck()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(worker.requestsTo("/check-site").size(), 1);

    page.onSiteSlugChanged(QStringLiteral("B"));
    QTest::qWait(100);
    page.onSiteSlugChanged(QStringLiteral("Bo"));
    QTest::qWait(100);
    page.onSiteSlugChanged(QStringLiteral("Bou!"));
    QCOMPARE(page.siteSlug(), QStringLiteral("bou"));
    QVERIFY(page.isCheckingAvailability());
    QCOMPARE(page.siteAvailable(), std::nullopt);
    QTRY_VERIFY(!page.isCheckingAvailability());
    QTest::qWait(WebsitePageModel::kAvailabilityDelayMs + 150);
    const QList<RecordedRequest> checks = worker.requestsTo("/check-site");
    QCOMPARE(checks.size(), 2);
    QCOMPARE(checks.last().body, QByteArray(R"({"enterpriseId":"E1","siteId":"brivane-bou"})"));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.canPublish());

    // A name that breaks a rule is refused here, without a request.
    page.onSiteSlugChanged(QString(25, u'a'));
    QCOMPARE(page.siteSlug(), QString(22, u'a'));
    page.onSiteSlugChanged(QStringLiteral("--"));
    QCOMPARE(page.availabilityMessage(), std::optional<QString>(QStringLiteral("Saisis le nom du sous-domaine.")));
    QTest::qWait(WebsitePageModel::kAvailabilityDelayMs + 150);
    QCOMPARE(worker.requestsTo("/check-site").size(), 2);
}

void WebsitePageModelTest::firstPublication_data()
{
    QTest::addColumn<bool>("withStatus");
    QTest::newRow("with a domain status") << true;
    QTest::newRow("without a domain status") << false;
}

void WebsitePageModelTest::firstPublication()
{
    QFETCH(bool, withStatus);
    ScriptedWebsiteWorker worker;
    worker.deploymentSendsStatus = withStatus;
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QVERIFY(page.canPublish());
    await(page.runDebugTest());

    QCOMPARE(page.logs(), stamped({
        QStringLiteral("[DEBUG] Vérification de la connexion au Worker."),
        QStringLiteral("[HTTP] GET /health."),
        QStringLiteral("[OK] Worker joignable; état annoncé : essai."),
        QStringLiteral("[SITE FIREBASE] https://brivane-cafe-du-marche.web.app"),
        QStringLiteral("[HTTP] POST /deploy-test pour brivane-cafe-du-marche."),
        QStringLiteral("[OK] Nouveau site publié : brivane-cafe-du-marche."),
        QStringLiteral("[URL Firebase] https://brivane-cafe-du-marche.web.app"),
        QStringLiteral("[URL publique] https://cafe-du-marche.sites.example.test"),
        QStringLiteral("[OK] Site associé à l\u2019entreprise dans Firestore."),
        QStringLiteral("[INFO] URL publique : cafe-du-marche.sites.example.test"),
    }));
    QCOMPARE(worker.requestsTo("/deploy-test").first().body,
             QByteArray("{\"enterpriseId\":\"E1\",\"siteId\":\"brivane-cafe-du-marche\",\"customDomain\":"
                        "\"cafe-du-marche.sites.example.test\",\"name\":\"Caf\xc3\xa9 du March\xc3\xa9\"}"));

    const ValueMap doc = f.document();
    QStringList keys{"websiteSiteId", "websiteSiteUrl", "websiteUrl", "websiteDomainRequested"};
    if (withStatus)
        keys << "websiteCustomDomain" << "websiteDomainStatus";
    QCOMPARE(websiteKeys(doc), keys);
    QCOMPARE(doc.value("websiteSiteId"), Value("brivane-cafe-du-marche"));
    QCOMPARE(doc.value("websiteSiteUrl"), Value("https://brivane-cafe-du-marche.web.app"));
    QCOMPARE(doc.value("websiteUrl"), Value("https://cafe-du-marche.sites.example.test"));
    QCOMPARE(doc.value("websiteDomainRequested"), Value("cafe-du-marche.sites.example.test"));
    QCOMPARE(doc.value("name"), Value("Café du Marché"));
    if (withStatus) {
        QCOMPARE(doc.value("websiteCustomDomain"), Value("cafe-du-marche.sites.example.test"));
        QCOMPARE(WebsiteDomainStatus::fromMap(doc.value("websiteDomainStatus").toMap()), *page.domainStatus());
    } else {
        QCOMPARE(page.domainStatus(), std::nullopt);
    }

    QVERIFY(!page.isPublishing());
    QVERIFY(page.hasPublishedSite());
    QVERIFY(page.publishedNow());
    QCOMPARE(page.savedSiteId(), std::optional<QString>(QStringLiteral("brivane-cafe-du-marche")));
    QCOMPARE(page.savedPublicDomain(), std::optional<QString>(QStringLiteral("cafe-du-marche.sites.example.test")));
    QCOMPARE(page.domainCreated(), withStatus);
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.isCurrentSite());
    QVERIFY(!page.canPublish());
}

void WebsitePageModelTest::workerDownWritesNothing()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort());
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(QStringLiteral("Vérification impossible : The connection was refused.")));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    await(page.runDebugTest());
    QCOMPARE(page.logs(), stamped({QStringLiteral("[DEBUG] Vérification de la connexion au Worker."),
                                   QStringLiteral("[HTTP] GET /health."),
                                   QStringLiteral("[ERREUR] The connection was refused."),
                                   QStringLiteral("[INFO] URL publique : cafe-du-marche.sites.example.test")}));
    QCOMPARE(f.document(), (ValueMap{{"name", "Café du Marché"}}));
    QVERIFY(!page.hasPublishedSite());
    QVERIFY(!page.isPublishing());
}

void WebsitePageModelTest::nameTakenElsewhere()
{
    ScriptedWebsiteWorker worker;
    worker.sites.insert(QStringLiteral("brivane-cafe-du-marche"), QStringLiteral("E2"));
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QCOMPARE(page.availabilityMessage(), std::optional<QString>(QStringLiteral("Ce nom est déjà pris.")));

    // The worker refuses the deployment too, in capitals.
    await(page.runDebugTest());
    const QString refusal = QStringLiteral("Ce nom est DÉJÀ UTILISÉ par une autre entreprise.");
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(QStringLiteral("https://brivane-cafe-du-marche.web.app : ") + refusal));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QCOMPARE(page.logs().value(5), QStringLiteral("09:30  [ERREUR] Exception: ") + refusal);
    QCOMPARE(page.logs().size(), 7);
    QCOMPARE(websiteKeys(f.document()), QStringList());
}

void WebsitePageModelTest::alreadyPublishedSiteIsRecorded()
{
    // The worker holds the site of this enterprise (its first recording
    // failed); the document has none: the run records it.
    ScriptedWebsiteWorker worker;
    worker.sites.insert(QStringLiteral("brivane-cafe-du-marche"), kId);
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.isCurrentSite());
    await(page.runDebugTest());

    QVERIFY(page.logs().contains(QStringLiteral("09:30  [INFO] Ce site est déjà publié; aucune nouvelle publication.")));
    QVERIFY(page.logs().contains(QStringLiteral("09:30  [OK] Site associé à l\u2019entreprise dans Firestore.")));
    const ValueMap doc = f.document();
    QCOMPARE(doc.value("websiteSiteId"), Value("brivane-cafe-du-marche"));
    QCOMPARE(doc.value("websiteUrl"), Value("https://cafe-du-marche.sites.example.test"));
    QVERIFY(page.hasPublishedSite());
    QVERIFY(!page.publishedNow());
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QVERIFY(page.isCurrentSite());
    QCOMPARE(page.savedSiteId(), std::optional<QString>(QStringLiteral("brivane-cafe-du-marche")));
}

void WebsitePageModelTest::failedRecordLeavesNoSite()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    f.database.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database(QStringLiteral("permission-denied"), QStringLiteral("Refusé.")));
    };
    await(page.runDebugTest());
    QCOMPARE(page.logs().value(8),
             QStringLiteral("09:30  [AVERTISSEMENT] Site publié, association Firestore échouée : Refusé."));
    QCOMPARE(page.logs().size(), 10);
    QVERIFY(!page.hasPublishedSite());
    QVERIFY(!page.publishedNow());
    QCOMPARE(page.savedSiteId(), std::nullopt);
    // The status the worker sent is shown all the same.
    QVERIFY(page.domainStatus().has_value());
}

void WebsitePageModelTest::anotherEnterprisesTokenIsRefused()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.backends.accounts.token = worker.tokenFor(QStringLiteral("E2"));
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(QStringLiteral("Vérification impossible : Exception: Jeton refusé pour cette entreprise.")));
    await(page.runDebugTest());
    QCOMPARE(page.logs().value(5), QStringLiteral("09:30  [ERREUR] Exception: Jeton refusé pour cette entreprise."));
    QVERIFY(worker.sites.isEmpty());
    QCOMPARE(websiteKeys(f.document()), QStringList());
}

void WebsitePageModelTest::busyActionIgnoresASecondPress()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    worker.delays.insert(QStringLiteral("/health"), 300);
    worker.delays.insert(QStringLiteral("/configure-domain"), 300);
    worker.delays.insert(QStringLiteral("/domain-status"), 300);
    const int refreshes = worker.requestsTo("/domain-status").size();

    auto run = page.runDebugTest();
    auto configure = page.configureDomain();
    auto refresh = page.refreshDomainStatus();
    QVERIFY(page.isPublishing() && page.isConfiguringDomain() && page.isRefreshingDomain());
    await(page.runDebugTest());
    await(page.configureDomain());
    await(page.refreshDomainStatus());
    QTRY_VERIFY(!page.isPublishing() && !page.isConfiguringDomain() && !page.isRefreshingDomain());
    QCOMPARE(worker.requestsTo("/health").size(), 1);
    QCOMPARE(worker.requestsTo("/configure-domain").size(), 1);
    QCOMPARE(worker.requestsTo("/domain-status").size(), refreshes + 1);
}

void WebsitePageModelTest::domainMessages()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.domainMessage(), std::nullopt);

    // A failed refresh, then a configuration: the configuration clears it.
    worker.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("panne"));
    await(page.refreshDomainStatus());
    QCOMPARE(page.domainMessage(), std::optional<QString>(QStringLiteral("Actualisation impossible : Exception: panne")));
    QVERIFY(page.logs().isEmpty());
    await(page.configureDomain());
    QCOMPARE(page.domainMessage(), std::nullopt);
    QCOMPARE(page.logs(), stamped({QStringLiteral("[DOMAINE] Configuration demandée pour abc.sites.example.test.")}));

    // A failed configuration, then a refresh: the refresh leaves it.
    worker.failures.clear();
    worker.failures.insert(QStringLiteral("/configure-domain"), QStringLiteral("refus"));
    await(page.configureDomain());
    QCOMPARE(page.domainMessage(), std::optional<QString>(QStringLiteral("Exception: refus")));
    QCOMPARE(page.logs().last(), QStringLiteral("09:30  [ERREUR DOMAINE] Exception: refus"));
    await(page.refreshDomainStatus());
    QCOMPARE(page.domainMessage(), std::optional<QString>(QStringLiteral("Exception: refus")));
    QVERIFY(page.domainStatus().has_value());
}

void WebsitePageModelTest::connectedStatusWritesTheAddress_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("not connected") << false;
}

void WebsitePageModelTest::connectedStatusWritesTheAddress()
{
    QFETCH(bool, connected);
    ScriptedWebsiteWorker worker;
    worker.connected = connected;
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    await(page.configureDomain());

    const ValueMap doc = f.document();
    QStringList keys{"websiteSiteId", "websiteDomainRequested", "websiteCustomDomain"};
    if (connected)
        keys << "websiteUrl";
    keys << "websiteDomainStatus";
    QCOMPARE(websiteKeys(doc), keys);
    if (connected)
        QCOMPARE(doc.value("websiteUrl"), Value("https://abc.sites.example.test"));
    QCOMPARE(doc.value("websiteCustomDomain"), Value("abc.sites.example.test"));
    QCOMPARE(doc.value("websiteDomainStatus"), Value(page.domainStatus()->toMap()));
    QCOMPARE(page.domainStatus()->connected, connected);
    QVERIFY(page.domainCreated());
    QCOMPARE(page.savedPublicDomain(), std::optional<QString>(QStringLiteral("abc.sites.example.test")));
}

void WebsitePageModelTest::leavingMidRunStillRecords_data()
{
    QTest::addColumn<bool>("destroyed"); // else closed
    QTest::newRow("page closed") << false;
    QTest::newRow("page destroyed") << true;
}

void WebsitePageModelTest::leavingMidRunStillRecords()
{
    QFETCH(bool, destroyed);
    ScriptedWebsiteWorker worker;
    worker.delays.insert(QStringLiteral("/deploy-test"), 400);
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    auto run = page.runDebugTest();
    QTRY_COMPARE(worker.requestsTo("/deploy-test").size(), 1);
    const QStringList logs = page.logs();
    if (destroyed)
        f.model.reset();
    else
        page.close();
    QTRY_VERIFY(f.document().contains(QStringLiteral("websiteSiteId")));
    const ValueMap doc = f.document();
    QCOMPARE(doc.value("websiteUrl"), Value("https://cafe-du-marche.sites.example.test"));
    QVERIFY(doc.contains(QStringLiteral("websiteDomainStatus")));
    if (!destroyed) {
        QCOMPARE(page.logs(), logs);
        QVERIFY(page.isPublishing()); // nothing changes on a closed page
        QVERIFY(!page.hasPublishedSite());
    }
}

void WebsitePageModelTest::statusAfterClosingIsNotStored()
{
    ScriptedWebsiteWorker worker;
    worker.delays.insert(QStringLiteral("/domain-status"), 300);
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.open();
    QTRY_COMPARE(worker.requestsTo("/domain-status").size(), 1);
    page.close();
    QTest::qWait(700);
    QCOMPARE(f.document(), (ValueMap{{"websiteSiteId", "brivane-abc"}}));
    QCOMPARE(page.domainStatus(), std::nullopt);
    QVERIFY(page.isRefreshingDomain());
}

void WebsitePageModelTest::openWebsite()
{
    ScriptedWebsiteWorker worker;
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    page.openWebsite();
    QCOMPARE(f.opened, (QList<QUrl>{QUrl(QStringLiteral("https://abc.sites.example.test"))}));
}

QTEST_GUILESS_MAIN(WebsitePageModelTest)
#include "tst_website_page_model.moc"
