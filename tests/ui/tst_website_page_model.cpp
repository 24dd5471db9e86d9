// The website page's logic against a website worker and the embedded
// database: what the page reads at start, the live name check, the
// publishing run with its log and its record, the domain actions, and what a
// closed page still does (records a published site) or no longer does
// (stores a late status). Each case runs on a scripted worker on a loopback
// server and on the program's own worker of the embedded default; where
// that worker answers otherwise by design (its health stage, its domains,
// a domain never created), the row says what it expects.
#include "websites/website_page_model.h"
#include "websites/website_views.h"

#include "backends/embedded/local_website_worker.h"
#include "backends/http_client.h"
#include "support/database_decorator.h"
#include "support/event_drain.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/website_worker_peer.h"

#include <QTest>

#include <memory>

namespace {

// The name has spaces around it and accented letters; the rows expect it to become the slug
// "cafe-du-marche" and the site id "brivane-cafe-du-marche", so every open with the default name
// checks trimming, accent folding and the prefix.
const QString kName = QStringLiteral(" Café du Marché ");
const QString kScripted = QStringLiteral("scripted");
const QString kLocal = QStringLiteral("local");
// The tables and workerRows walk this list, so each case runs once per worker, and the row is
// named by the worker's string.
const QStringList kWorkers{kScripted, kLocal};

// Any string other than kLocal gets the scripted worker, not only kScripted.
std::unique_ptr<WebsiteWorkerPeer> makePeer(const QString &worker)
{
    if (worker == kLocal)
        return std::make_unique<LocalWebsiteWorkerPeer>();
    // Only a local peer exposes fixture(); hostingLine tells the two peers apart with dynamic_cast
    // on the object made here.
    return std::make_unique<ScriptedWebsiteWorker>();
}

// A page over the worker's run: its database (through a decorator that can
// refuse), its signed-in member, the clock at 09:30 for the log.
struct Fixture {
    // Owns the peer. Members are built in declaration order, so owned must stay above peer and
    // database: the constructor builds both from *owned, and moving it lower would dereference an
    // empty pointer.
    std::unique_ptr<WebsiteWorkerPeer> owned;
    WebsiteWorkerPeer &peer;
    // Wraps the peer's database; tests set refusalFor on it to make the page's reads or writes
    // fail, either before opening (a failed load) or after (a failed record).
    DatabaseDecorator database;
    // Built from database by its brace initializer, so it must be declared after database.
    WebsiteFieldsService fields{database};
    // Every log line starts with this time, which is why stamped prefixes "09:30  ".
    FixedClock clock{*DateTime::local(2025, 3, 10, 9, 30)};
    // The page's worker client: each of the page's requests to the worker
    // holds it too until its answer has been dealt with.
    std::shared_ptr<PartnerWebsiteWorkerService> worker;
    // A unique_ptr so that leavingMidRunStillRecords can destroy the page in the middle of a run
    // with reset().
    std::unique_ptr<WebsitePageModel> model;
    // Every URL the page asked to open, in order, filled by the callback given in open().
    QList<QUrl> opened;

    // makePeer runs first; peer and database are then taken from the object it made.
    explicit Fixture(const QString &worker) : owned(makePeer(worker)), peer(*owned), database(peer.database()) {}

    // The scripted worker, to change how it answers; none on the other.
    ScriptedWebsiteWorker *scripted() { return dynamic_cast<ScriptedWebsiteWorker *>(owned.get()); }
    QString enterpriseId() const { return peer.enterpriseId(); }
    void put(const ValueMap &data) { peer.put(data); }
    ValueMap document() { return peer.document(); }
    // "%p" in a text: the worker's publishing domain.
    QString domain(const QString &text) const
    {
        // The copy is needed because text is const; every "%p" is replaced, so "abc.%p" becomes
        // "abc." followed by the peer's publishing domain.
        return QString(text).replace(QLatin1String("%p"), peer.publishingDomain());
    }
    QString hostingAddress(const QString &siteId) const
    {
        return QStringLiteral("https://") + siteId + u'.' + peer.hostingDefaultDomain();
    }

    WebsitePageModel &open(std::optional<QString> enterpriseId = std::nullopt, const QString &name = kName)
    {
        // Each open makes a new worker client, taking the base URL and both domains from the peer,
        // and replaces the one the fixture holds.
        worker =
            std::make_shared<PartnerWebsiteWorkerService>(peer.accounts(),
                                                          WebsiteWorkerSettings{peer.baseUrl(), peer.publishingDomain(),
                                                                                peer.hostingDefaultDomain()});
        // Assigning here destroys any page opened before. The callback records the URL and reports
        // success. When no id is given, the peer's enterprise is used; an empty QString, as in the
        // "no enterprise" rows, gives a page with no enterprise.
        model = std::make_unique<WebsitePageModel>(
            fields, worker, clock,
            [this](const QUrl &url) {
                opened.append(url);
                return true;
            },
            enterpriseId.value_or(peer.enterpriseId()), name);
        // start() runs before the page is returned, so the load and any first check or refresh may
        // already be under way.
        model->start();
        return *model;
    }

    // Opens the page and waits until its load and its first check ended.
    WebsitePageModel &openSettled(std::optional<QString> enterpriseId = std::nullopt, const QString &name = kName)
    {
        WebsitePageModel &page = open(std::move(enterpriseId), name);
        // Settled means loaded, with no check and no refresh running. On a timeout it only warns,
        // and the checks that follow then fail with their own message.
        if (!QTest::qWaitFor([&] {
                return page.loaded() && !page.isCheckingAvailability() && !page.isRefreshingDomain();
            }))
            qWarning("the page did not settle");
        return page;
    }
};

// Prefixes the fixed clock's time and two spaces, e.g. "[HTTP] GET /health." becomes "09:30
// [HTTP] GET /health.".
QStringList stamped(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << QStringLiteral("09:30  ") + line;
    return out;
}

// Only keys that start with "website" are kept, so fields such as "name" never count. The kept
// keys stay in the order keys() yields them, and the tests compare the result with lists in a
// fixed order.
QStringList websiteKeys(const ValueMap &document)
{
    QStringList keys;
    for (const QString &key : document.keys()) {
        if (key.startsWith(QLatin1String("website")))
            keys << key;
    }
    return keys;
}

// One row per worker, for the cases without a table of their own.
void workerRows()
{
    QTest::addColumn<QString>("worker");
    for (const QString &worker : kWorkers)
        QTest::newRow(qPrintable(worker)) << worker;
}

} // namespace

// Lets QTest table columns hold a ValueMap, as the "data" column of loadFillsTheState does.
Q_DECLARE_METATYPE(ValueMap)

class WebsitePageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these private slots in the order they are declared; each name_data slot fills
    // the table that the slot called name runs over.
    void unconfiguredPublishingIsOneSentence();
    void loadFillsTheState_data();
    void loadFillsTheState();
    void unreadDocumentBlocksChecksAndPublishing_data();
    void unreadDocumentBlocksChecksAndPublishing();
    void quickKeystrokesSendOneCheck_data() { workerRows(); }
    void quickKeystrokesSendOneCheck();
    void firstPublication_data();
    void firstPublication();
    void workerStoppedWritesNothing_data() { workerRows(); }
    void workerStoppedWritesNothing();
    void nameTakenElsewhere_data();
    void nameTakenElsewhere();
    void alreadyPublishedSiteIsRecorded_data() { workerRows(); }
    void alreadyPublishedSiteIsRecorded();
    void failedRecordLeavesNoSite_data() { workerRows(); }
    void failedRecordLeavesNoSite();
    void anotherAccountsTokenIsRefused_data();
    void anotherAccountsTokenIsRefused();
    void busyActionIgnoresASecondPress_data() { workerRows(); }
    void busyActionIgnoresASecondPress();
    void domainMessages_data() { workerRows(); }
    void domainMessages();
    void domainStatusIsStored_data();
    void domainStatusIsStored();
    void leavingMidRunStillRecords_data();
    void leavingMidRunStillRecords();
    void statusAfterClosingIsNotStored_data() { workerRows(); }
    void statusAfterClosingIsNotStored();
    void openWebsite();
    void publishedSiteIsServedOnTheRunsOwnWorker();
    void hostingLine_data();
    void hostingLine();
};

void WebsitePageModelTest::loadFillsTheState_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<bool>("exists");   // the program's own worker needs the document: it always exists there
    QTest::addColumn<ValueMap>("data"); // "%p" in a text: the publishing domain
    QTest::addColumn<bool>("hasEnterprise");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("siteId");
    QTest::addColumn<QString>("savedDomain"); // empty: none
    QTest::addColumn<bool>("domainCreated");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QString>("message"); // empty: none

    // Every row with a published site expects this text as its availability message.
    const QString published = WebsitePageModel::kPublishedSiteText;
    for (const QString &w : kWorkers) {
        const QByteArray name = w.toUtf8();
        const char *n = name.constData();
        // No document: the slug comes from the name, one check is sent, there is no site id and so
        // no refresh, and no message is shown.
        QTest::addRow("%s: no document", n) << w << false << ValueMap() << true << kName << false << "cafe-du-marche"
                                            << "brivane-cafe-du-marche"
                                            << "" << false << 1 << 0 << "";
        // A websiteUrl alone counts as published, but without a site id the site id still comes
        // from the name and no refresh is sent. The spaces around the address are stored as they
        // are.
        QTest::addRow("%s: an address without a site id", n)
            << w << true << ValueMap{{"websiteUrl", " https://x.%p "}} << true << kName << true << "cafe-du-marche"
            << "brivane-cafe-du-marche"
            << "" << false << 0 << 0 << published;
        // The slug "abc" is the stored id without its "brivane-" prefix; the public domain is
        // derived from it, and the stored id triggers the one refresh, which fails by design.
        QTest::addRow("%s: only a site id", n)
            << w << true << ValueMap{{"websiteSiteId", "brivane-abc"}} << true << kName << true << "abc"
            << "brivane-abc"
            << "abc.%p" << false << 0 << 1 << published;
        // The custom domain is trimmed of its spaces and becomes both the slug and the saved
        // domain; only this row expects domainCreated.
        QTest::addRow("%s: a custom domain elsewhere", n)
            << w << true << ValueMap{{"websiteSiteId", "brivane-abc"}, {"websiteCustomDomain", " www.boutique.fr "}}
            << true << kName << true << "www.boutique.fr"
            << "brivane-abc"
            << "www.boutique.fr" << true << 0 << 1 << published;
        // A requested domain "abc2.%p" gives the slug "abc2" and is used as the saved domain,
        // although the site id is "brivane-abc".
        QTest::addRow("%s: a requested domain", n)
            << w << true << ValueMap{{"websiteSiteId", "brivane-abc"}, {"websiteDomainRequested", "abc2.%p"}} << true
            << kName << true << "abc2"
            << "brivane-abc"
            << "abc2.%p" << false << 0 << 1 << published;
        // With no enterprise there is no document (exists is false), no check and no refresh;
        // "Nom" still gives the slug "nom".
        QTest::addRow("%s: no enterprise", n) << w << false << ValueMap() << false << "Nom" << false << "nom"
                                              << "brivane-nom"
                                              << "" << false << 0 << 0 << "";
        // An empty name gives an empty slug, the bare prefix "brivane-" and no check; the message
        // asks for a name.
        QTest::addRow("%s: no name", n) << w << true << ValueMap() << true << "" << false << ""
                                        << "brivane-"
                                        << "" << false << 0 << 0 << "Saisis le nom du sous-domaine.";
    }
}

void WebsitePageModelTest::loadFillsTheState()
{
    QFETCH(QString, worker);
    QFETCH(bool, exists);
    QFETCH(ValueMap, data);
    QFETCH(bool, hasEnterprise);
    QFETCH(QString, name);
    QFETCH(bool, published);
    QFETCH(QString, slug);
    QFETCH(QString, siteId);
    QFETCH(QString, savedDomain);
    QFETCH(bool, domainCreated);
    QFETCH(int, checks);
    QFETCH(int, refreshes);
    QFETCH(QString, message);

    Fixture f(worker);
    // The refresh at start fails, so that what the load read stays in view.
    f.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("panne"));
    // The "no document" and "no enterprise" rows store nothing at all.
    if (exists) {
        ValueMap fields;
        for (const auto &[key, value] : data)
            fields.insert(key, value.isText() ? Value(f.domain(*value.textIf())) : value);
        f.put(fields);
    }
    WebsitePageModel &page = f.openSettled(hasEnterprise ? f.enterpriseId() : QString(), name);
    QVERIFY(!page.availabilityCheckDue()); // no check may come late
    QVERIFY(!page.savedSiteUnread());
    QCOMPARE(page.hasPublishedSite(), published);
    QCOMPARE(page.isCurrentSite(), published);
    QCOMPARE(page.siteSlug(), slug);
    QCOMPARE(page.siteId(), siteId);
    // An absent domain compares as the empty string, and f.domain("") is "".
    QCOMPARE(page.savedPublicDomain().value_or(QString()), f.domain(savedDomain));
    QCOMPARE(page.domainCreated(), domainCreated);
    QCOMPARE(f.peer.requestsTo("/check-site").size(), checks);
    QCOMPARE(f.peer.requestsTo("/domain-status").size(), refreshes);
    QCOMPARE(page.availabilityMessage().value_or(QString()), message);
    // Always an engaged value: true when the one check ran, false when none ran, never nullopt.
    QCOMPARE(page.siteAvailable(), std::optional<bool>(checks == 1));
}

void WebsitePageModelTest::unreadDocumentBlocksChecksAndPublishing_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<bool>("refused"); // the read fails; else a field has the wrong kind
    for (const QString &w : kWorkers) {
        QTest::addRow("%s: read refused", qPrintable(w)) << w << true;
        QTest::addRow("%s: site id not text", qPrintable(w)) << w << false;
    }
}

void WebsitePageModelTest::unreadDocumentBlocksChecksAndPublishing()
{
    QFETCH(QString, worker);
    QFETCH(bool, refused);
    Fixture f(worker);
    // The "refused" row stores a valid text id that can't be read; the other stores the number 5,
    // which the page can read but not as text.
    f.put(ValueMap{{"websiteSiteId", refused ? Value("brivane-abc") : Value(5)}});
    if (refused)
        f.database.refusalFor = [](const QString &) {
            return std::optional<Failure>(Failure::database(QStringLiteral("unavailable"),
                                                            QStringLiteral("Hors ligne.")));
        };
    WebsitePageModel &page = f.openSettled();
    const QString expected = refused ? QStringLiteral("Site enregistré non lu : Hors ligne.")
                                     : QStringLiteral("Site enregistré non lu : \"websiteSiteId\" holds ");
    QVERIFY(page.savedSiteUnread());
    QVERIFY2(page.availabilityMessage().value_or(QString()).startsWith(expected),
             qPrintable(page.availabilityMessage().value_or(QString())));
    // The slug still falls back to the name while the document is unread.
    QCOMPARE(page.siteSlug(), QStringLiteral("cafe-du-marche"));

    // Typing changes the name but sends no check and keeps the reason.
    page.onSiteSlugChanged(QStringLiteral("Autre Nom"));
    QVERIFY(!page.availabilityCheckDue());
    drainEvents();
    QCOMPARE(page.siteSlug(), QStringLiteral("autre-nom"));
    QVERIFY(page.availabilityMessage().value_or(QString()).startsWith(expected));
    // Engaged false, not nullopt: with the document unread, the name counts as unavailable.
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QVERIFY(!page.canPublish());
    // The run returns without doing anything. With no request recorded during the whole test,
    // neither the open nor the run reached the worker, and the stored id gave no refresh.
    await(page.runDebugTest());
    QVERIFY(f.peer.requests().isEmpty());
    // Not even the run's first debug line was written.
    QVERIFY(page.logs().isEmpty());
}

void WebsitePageModelTest::quickKeystrokesSendOneCheck()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café"}});
    WebsitePageModel &page = f.openSettled();
    // The name "Café" (a document with no website keys) gives exactly one check at open.
    QCOMPARE(f.peer.requestsTo("/check-site").size(), 1);

    // Each keystroke starts the delay again, before it ends: no check yet.
    page.onSiteSlugChanged(QStringLiteral("B"));
    QVERIFY(page.availabilityCheckDue());
    drainEvents();
    page.onSiteSlugChanged(QStringLiteral("Bo"));
    QVERIFY(page.availabilityCheckDue());
    drainEvents();
    // "Bou!" becomes "bou": characters outside the allowed set are dropped and letters are
    // lowercased.
    page.onSiteSlugChanged(QStringLiteral("Bou!"));
    QCOMPARE(f.peer.requestsTo("/check-site").size(), 1);
    QCOMPARE(page.siteSlug(), QStringLiteral("bou"));
    // The page already counts as checking while the delay runs, and the previous answer is cleared
    // to nullopt.
    QVERIFY(page.isCheckingAvailability());
    QCOMPARE(page.siteAvailable(), std::nullopt);
    // Polls until the delayed check has answered.
    QTRY_VERIFY(!page.isCheckingAvailability());
    QVERIFY(!page.availabilityCheckDue());
    const QList<RecordedRequest> checks = f.peer.requestsTo("/check-site");
    QCOMPARE(checks.size(), 2);
    // The body carries the enterprise id and the prefixed site id "brivane-bou", nothing else.
    QCOMPARE(checks.last().body,
             QStringLiteral(R"({"enterpriseId":"%1","siteId":"brivane-bou"})").arg(f.enterpriseId()).toUtf8());
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.canPublish());

    // A name that breaks a rule is refused here, without a request.
    page.onSiteSlugChanged(QString(25, u'a'));
    QCOMPARE(page.siteSlug(), QString(22, u'a'));
    // "--" reduces to an empty slug, which gives the "enter a name" message and no pending check.
    page.onSiteSlugChanged(QStringLiteral("--"));
    QCOMPARE(page.availabilityMessage(), std::optional<QString>(QStringLiteral("Saisis le nom du sous-domaine.")));
    QVERIFY(!page.availabilityCheckDue());
    drainEvents();
    // Still the two checks from before: neither refused name reached the worker.
    QCOMPARE(f.peer.requestsTo("/check-site").size(), 2);
}

void WebsitePageModelTest::firstPublication_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<bool>("withStatus"); // the deployment's reply carries a domain status
    QTest::addColumn<bool>("created");    // ... that says the domain exists
    QTest::addColumn<QString>("stage");
    // Only the scripted worker can be told to leave the status out of its deployment reply.
    QTest::newRow("scripted: with a domain status") << kScripted << true << true << "essai";
    QTest::newRow("scripted: without a domain status") << kScripted << false << false << "essai";
    // The local worker always sends a status, one that never says the domain was created.
    QTest::newRow("local: its status, no public domain") << kLocal << true << false << "serveur local";
}

void WebsitePageModelTest::firstPublication()
{
    QFETCH(QString, worker);
    QFETCH(bool, withStatus);
    QFETCH(bool, created);
    QFETCH(QString, stage);
    Fixture f(worker);
    // scripted() is null on the local worker, so only the scripted worker gets the flag.
    if (ScriptedWebsiteWorker *scripted = f.scripted())
        scripted->deploymentSendsStatus = withStatus;
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QVERIFY(page.canPublish());
    await(page.runDebugTest());

    const QString site = QStringLiteral("brivane-cafe-du-marche");
    const QString domain = f.domain(QStringLiteral("cafe-du-marche.%p"));
    // The full run in order: health check, hosting address, deployment, the two addresses, the
    // record in the database, and a closing info line. The health stage is the one the row
    // expects.
    QCOMPARE(page.logs(), stamped({
                              QStringLiteral("[DEBUG] Vérification de la connexion au Worker."),
                              QStringLiteral("[HTTP] GET /health."),
                              QStringLiteral("[OK] Worker joignable; état annoncé : ") + stage + u'.',
                              QStringLiteral("[SITE FIREBASE] ") + f.hostingAddress(site),
                              QStringLiteral("[HTTP] POST /deploy-test pour brivane-cafe-du-marche."),
                              QStringLiteral("[OK] Nouveau site publié : brivane-cafe-du-marche."),
                              QStringLiteral("[URL Firebase] ") + f.hostingAddress(site),
                              QStringLiteral("[URL publique] https://") + domain,
                              QStringLiteral("[OK] Site associé à l\u2019entreprise dans Firestore."),
                              QStringLiteral("[INFO] URL publique : ") + domain,
                          }));
    // customDomain is the slug under the publishing domain, and the name has no spaces around it
    // although the page was opened with kName.
    QCOMPARE(
        f.peer.requestsTo("/deploy-test").first().body,
        QStringLiteral(
            R"({"enterpriseId":"%1","siteId":"brivane-cafe-du-marche","customDomain":"%2","name":"Café du Marché"})")
            .arg(f.enterpriseId(), domain)
            .toUtf8());

    const ValueMap doc = f.document();
    // Four keys are written on every first publication; the custom domain is added only when the
    // status says the domain was created, and the status only when the reply carried one.
    QStringList keys{"websiteSiteId", "websiteSiteUrl", "websiteUrl", "websiteDomainRequested"};
    if (created)
        keys << "websiteCustomDomain";
    if (withStatus)
        keys << "websiteDomainStatus";
    QCOMPARE(websiteKeys(doc), keys);
    QCOMPARE(doc.value("websiteSiteId"), Value(site));
    QCOMPARE(doc.value("websiteSiteUrl"), Value(f.hostingAddress(site)));
    QCOMPARE(doc.value("websiteUrl"), Value(QStringLiteral("https://") + domain));
    QCOMPARE(doc.value("websiteDomainRequested"), Value(domain));
    QCOMPARE(doc.value("name"), Value("Café du Marché"));
    if (created)
        QCOMPARE(doc.value("websiteCustomDomain"), Value(domain));
    if (withStatus)
        QCOMPARE(WebsiteDomainStatus::fromMap(doc.value("websiteDomainStatus").toMap()), *page.domainStatus());
    else
        QCOMPARE(page.domainStatus(), std::nullopt);

    QVERIFY(!page.isPublishing());
    QVERIFY(page.hasPublishedSite());
    QVERIFY(page.publishedNow());
    QCOMPARE(page.savedSiteId(), std::optional<QString>(site));
    QCOMPARE(page.savedPublicDomain(), std::optional<QString>(domain));
    QCOMPARE(page.domainCreated(), created);
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.isCurrentSite());
    // After publishing, this name is the current published site, so publishing is no longer
    // offered.
    QVERIFY(!page.canPublish());
    // The worker now holds exactly this one site.
    QCOMPARE(f.peer.heldSites(), QStringList{site});
}

void WebsitePageModelTest::workerStoppedWritesNothing()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QVERIFY(page.canPublish());
    const ValueMap before = f.document();

    // From here every request is refused at the connection.
    f.peer.stop();
    await(page.runDebugTest());
    const QString domain = f.domain(QStringLiteral("cafe-du-marche.%p"));
    // The run ends at the failed health check but still writes the closing info line with the
    // public domain.
    QCOMPARE(page.logs(),
             stamped({QStringLiteral("[DEBUG] Vérification de la connexion au Worker."),
                      QStringLiteral("[HTTP] GET /health."), QStringLiteral("[ERREUR] The connection was refused."),
                      QStringLiteral("[INFO] URL publique : ") + domain}));
    // Nothing was written to the document.
    QCOMPARE(f.document(), before);
    QVERIFY(!page.hasPublishedSite());
    QVERIFY(!page.isPublishing());
    QVERIFY(f.peer.heldSites().isEmpty());

    // The next check fails the same way.
    page.onSiteSlugChanged(QStringLiteral("Autre"));
    QTRY_VERIFY(!page.isCheckingAvailability());
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(QStringLiteral("Vérification impossible : The connection was refused.")));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
}

// An installation that names no publishing service: the check says so in
// one sentence, not as a failed request.
void WebsitePageModelTest::unconfiguredPublishingIsOneSentence()
{
    Fixture f(QStringLiteral("scripted"));
    f.put(ValueMap{{"name", "Café du Marché"}});
    // Empty settings: no worker address and no domains, so the client cannot send anything.
    WebsitePageModel page(
        f.fields, std::make_shared<PartnerWebsiteWorkerService>(f.peer.accounts(), WebsiteWorkerSettings{}), f.clock,
        [](const QUrl &) { return true; }, f.peer.enterpriseId(), kName);
    page.start();
    QTRY_VERIFY(page.loaded());
    page.onSiteSlugChanged(QStringLiteral("Autre"));
    // The message is awaited first, then the end of the check, so that the comparison sees the
    // final text.
    QTRY_VERIFY(page.availabilityMessage().has_value());
    QTRY_VERIFY(!page.isCheckingAvailability());
    QCOMPARE(page.availabilityMessage(), std::optional<QString>(PartnerWebsiteWorkerService::kNotConfiguredText));
}

void WebsitePageModelTest::nameTakenElsewhere_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QString>("checkText"); // the check's answer
    QTest::addColumn<QString>("refusal");   // the deployment's
    // The scripted worker answers the check and refuses the deployment with different texts; the
    // refusal, in capitals, must still be shown as it is.
    QTest::newRow("scripted: refused in capitals") << kScripted << "Ce nom est déjà pris."
                                                   << "Ce nom est DÉJÀ UTILISÉ par une autre entreprise.";
    // The local worker uses the same text for both refusals.
    QTest::newRow("local: a second enterprise")
        << kLocal << LocalWebsiteWorker::kNameTaken << LocalWebsiteWorker::kNameTaken;
}

void WebsitePageModelTest::nameTakenElsewhere()
{
    QFETCH(QString, worker);
    QFETCH(QString, checkText);
    QFETCH(QString, refusal);
    Fixture f(worker);
    const QString site = QStringLiteral("brivane-cafe-du-marche");
    // The false flag means the site is held for another enterprise; compare the true flag and the
    // comment in alreadyPublishedSiteIsRecorded.
    f.peer.holdSite(site, false);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QCOMPARE(page.availabilityMessage(), std::optional<QString>(checkText));

    // The worker refuses the deployment too.
    await(page.runDebugTest());
    // The message is the hosting address, " : ", then the worker's refusal.
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(f.hostingAddress(site) + QStringLiteral(" : ") + refusal));
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    // The sixth line is the error, and the run stops one line later, with seven lines in all.
    QCOMPARE(page.logs().value(5), QStringLiteral("09:30  [ERREUR] Exception: ") + refusal);
    QCOMPARE(page.logs().size(), 7);
    // No website key was written.
    QCOMPARE(websiteKeys(f.document()), QStringList());
    // The other enterprise's site is still the only one the worker holds.
    QCOMPARE(f.peer.heldSites(), QStringList{site});
}

void WebsitePageModelTest::alreadyPublishedSiteIsRecorded()
{
    // The worker holds the site of this enterprise (its first recording
    // failed); the document has none: the run records it.
    QFETCH(QString, worker);
    Fixture f(worker);
    f.peer.holdSite(QStringLiteral("brivane-cafe-du-marche"), true);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    // The check reports the site available because it belongs to this enterprise, so the page
    // treats it as its current site.
    QCOMPARE(page.siteAvailable(), std::optional<bool>(true));
    QVERIFY(page.isCurrentSite());
    await(page.runDebugTest());

    // The run skips the deployment and only records the site.
    QVERIFY(
        page.logs().contains(QStringLiteral("09:30  [INFO] Ce site est déjà publié; aucune nouvelle publication.")));
    QVERIFY(page.logs().contains(QStringLiteral("09:30  [OK] Site associé à l\u2019entreprise dans Firestore.")));
    const ValueMap doc = f.document();
    QCOMPARE(doc.value("websiteSiteId"), Value("brivane-cafe-du-marche"));
    // The public address is built from the slug and the publishing domain, as on a first
    // publication.
    QCOMPARE(doc.value("websiteUrl"), Value(f.domain(QStringLiteral("https://cafe-du-marche.%p"))));
    QVERIFY(page.hasPublishedSite());
    // Published, but not by this run.
    QVERIFY(!page.publishedNow());
    // Once the site is recorded, the check result is expected to read false, while the site stays
    // current.
    QCOMPARE(page.siteAvailable(), std::optional<bool>(false));
    QVERIFY(page.isCurrentSite());
    QCOMPARE(page.savedSiteId(), std::optional<QString>(QStringLiteral("brivane-cafe-du-marche")));
}

void WebsitePageModelTest::failedRecordLeavesNoSite()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    // Set after the page has settled, so the load succeeds and only the write at the end of the
    // run is refused.
    f.database.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database(QStringLiteral("permission-denied"),
                                                        QStringLiteral("Refusé.")));
    };
    await(page.runDebugTest());
    // The ninth line is the warning; the run goes on to ten lines in all.
    QCOMPARE(page.logs().value(8),
             QStringLiteral("09:30  [AVERTISSEMENT] Site publié, association Firestore échouée : Refusé."));
    QCOMPARE(page.logs().size(), 10);
    // The worker published the site, but with the record refused the page counts it as not
    // published and keeps no saved id.
    QVERIFY(!page.hasPublishedSite());
    QVERIFY(!page.publishedNow());
    QCOMPARE(page.savedSiteId(), std::nullopt);
    // The status the worker sent is shown all the same.
    QVERIFY(page.domainStatus().has_value());
}

void WebsitePageModelTest::anotherAccountsTokenIsRefused_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QString>("refusal");
    // Each worker refuses in its own words: the scripted one names the enterprise, the local one
    // names the session.
    QTest::newRow("scripted: another enterprise's member") << kScripted << "Jeton refusé pour cette entreprise.";
    QTest::newRow("local: a session of another account") << kLocal << "Session invalide ou expirée : reconnecte-toi.";
}

void WebsitePageModelTest::anotherAccountsTokenIsRefused()
{
    QFETCH(QString, worker);
    QFETCH(QString, refusal);
    Fixture f(worker);
    // From here the client sends a token that belongs to another account, as the rows describe.
    f.peer.carryForeignToken();
    f.put(ValueMap{{"name", "Café du Marché"}});
    const ValueMap before = f.document();
    WebsitePageModel &page = f.openSettled();
    // The check at open is already refused, with the "Exception: " prefix.
    QCOMPARE(page.availabilityMessage(),
             std::optional<QString>(QStringLiteral("Vérification impossible : Exception: ") + refusal));
    await(page.runDebugTest());
    // The sixth log line is the worker's refusal of the deployment.
    QCOMPARE(page.logs().value(5), QStringLiteral("09:30  [ERREUR] Exception: ") + refusal);
    // The deployment was still sent, once, and refused by the worker.
    QCOMPARE(f.peer.requestsTo("/deploy-test").size(), 1);
    QVERIFY(f.peer.heldSites().isEmpty());
    QCOMPARE(f.document(), before);
}

void WebsitePageModelTest::busyActionIgnoresASecondPress()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    // A stored site id gives a refresh at open, which the counts below must allow for.
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    // Each action waits 300 ms at the worker, so the first press is still busy when the second
    // arrives.
    f.peer.delays.insert(QStringLiteral("/health"), 300);
    f.peer.delays.insert(QStringLiteral("/configure-domain"), 300);
    f.peer.delays.insert(QStringLiteral("/domain-status"), 300);
    // The refreshes sent at open, taken as the baseline.
    const int refreshes = f.peer.requestsTo("/domain-status").size();

    // The first presses are kept and not awaited, so all three actions are busy together.
    auto run = page.runDebugTest();
    auto configure = page.configureDomain();
    auto refresh = page.refreshDomainStatus();
    QVERIFY(page.isPublishing() && page.isConfiguringDomain() && page.isRefreshingDomain());
    // The second presses are awaited; the counts below show that none of them sent a request.
    await(page.runDebugTest());
    await(page.configureDomain());
    await(page.refreshDomainStatus());
    QTRY_VERIFY(!page.isPublishing() && !page.isConfiguringDomain() && !page.isRefreshingDomain());
    QCOMPARE(f.peer.requestsTo("/health").size(), 1);
    QCOMPARE(f.peer.requestsTo("/configure-domain").size(), 1);
    // One request per action, besides the refreshes from the open.
    QCOMPARE(f.peer.requestsTo("/domain-status").size(), refreshes + 1);
}

void WebsitePageModelTest::domainMessages()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    // A clean open leaves no domain message.
    QCOMPARE(page.domainMessage(), std::nullopt);

    // A failed refresh, then a configuration: the configuration clears it.
    f.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("panne"));
    await(page.refreshDomainStatus());
    // A failed refresh is shown with the prefix "Actualisation impossible : " and writes no log
    // line.
    QCOMPARE(page.domainMessage(),
             std::optional<QString>(QStringLiteral("Actualisation impossible : Exception: panne")));
    QVERIFY(page.logs().isEmpty());
    await(page.configureDomain());
    // A successful configuration clears the refresh's message and logs the domain it asked for.
    QCOMPARE(page.domainMessage(), std::nullopt);
    QCOMPARE(page.logs(), stamped({f.domain(QStringLiteral("[DOMAINE] Configuration demandée pour abc.%p."))}));

    // A failed configuration, then a refresh: the refresh leaves it.
    f.peer.failures.clear();
    f.peer.failures.insert(QStringLiteral("/configure-domain"), QStringLiteral("refus"));
    await(page.configureDomain());
    QCOMPARE(page.domainMessage(), std::optional<QString>(QStringLiteral("Exception: refus")));
    QCOMPARE(page.logs().last(), QStringLiteral("09:30  [ERREUR DOMAINE] Exception: refus"));
    await(page.refreshDomainStatus());
    // A successful refresh keeps the configuration's error, yet still brings a status.
    QCOMPARE(page.domainMessage(), std::optional<QString>(QStringLiteral("Exception: refus")));
    QVERIFY(page.domainStatus().has_value());
}

void WebsitePageModelTest::domainStatusIsStored_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<bool>("connected"); // what the scripted worker says
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reason"); // empty: none
    // On the scripted worker only the connected flag changes between rows; the domain counts as
    // created in both.
    QTest::newRow("scripted: connected") << kScripted << true << true << "Connecté · SSL actif"
                                         << "";
    QTest::newRow("scripted: not connected") << kScripted << false << true << "DNS configuré · SSL en validation"
                                             << "";
    // The local worker never connects or creates a domain and gives its own reason.
    QTest::newRow("local: never connected, its reason")
        << kLocal << false << false << "Préparation du domaine" << LocalWebsiteWorker::kNoPublicDomainReason;
}

void WebsitePageModelTest::domainStatusIsStored()
{
    QFETCH(QString, worker);
    QFETCH(bool, connected);
    QFETCH(bool, created);
    QFETCH(QString, label);
    QFETCH(QString, reason);
    Fixture f(worker);
    if (ScriptedWebsiteWorker *scripted = f.scripted())
        scripted->connected = connected;
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    await(page.configureDomain());

    const QString domain = f.domain(QStringLiteral("abc.%p"));
    const ValueMap doc = f.document();
    // Key order as written: the custom domain only when created, websiteUrl only when connected,
    // and the status always.
    QStringList keys{"websiteSiteId", "websiteDomainRequested"};
    if (created)
        keys << "websiteCustomDomain";
    if (connected)
        keys << "websiteUrl";
    keys << "websiteDomainStatus";
    QCOMPARE(websiteKeys(doc), keys);
    if (connected)
        QCOMPARE(doc.value("websiteUrl"), Value(QStringLiteral("https://") + domain));
    if (created)
        QCOMPARE(doc.value("websiteCustomDomain"), Value(domain));
    QCOMPARE(doc.value("websiteDomainRequested"), Value(domain));
    // The stored status is exactly the page's status turned into a map.
    QCOMPARE(doc.value("websiteDomainStatus"), Value(page.domainStatus()->toMap()));
    QCOMPARE(page.domainStatus()->connected, connected);
    QCOMPARE(page.domainStatus()->label(), label);
    // The reason is absent on the scripted worker, which compares as the empty string.
    QCOMPARE(page.domainStatus()->hostingerMessage.value_or(QString()), reason);
    QCOMPARE(page.domainCreated(), created);
    QCOMPARE(page.savedPublicDomain(), std::optional<QString>(domain));
    QCOMPARE(page.domainMessage(), std::nullopt);
}

void WebsitePageModelTest::leavingMidRunStillRecords_data()
{
    QTest::addColumn<QString>("worker");
    // Closing keeps the object alive, so the page can still be inspected; destroying it leaves
    // nothing to inspect.
    QTest::addColumn<bool>("destroyed"); // else closed
    for (const QString &w : kWorkers) {
        QTest::addRow("%s: page closed", qPrintable(w)) << w << false;
        QTest::addRow("%s: page destroyed", qPrintable(w)) << w << true;
    }
}

void WebsitePageModelTest::leavingMidRunStillRecords()
{
    QFETCH(QString, worker);
    QFETCH(bool, destroyed);
    Fixture f(worker);
    // The deployment is held 400 ms, long enough to leave the page while it is pending.
    f.peer.delays.insert(QStringLiteral("/deploy-test"), 400);
    f.put(ValueMap{{"name", "Café du Marché"}});
    WebsitePageModel &page = f.openSettled();
    auto run = page.runDebugTest();
    // Waits until the deployment has reached the worker, so the page is left mid-run rather than
    // before it.
    QTRY_COMPARE(f.peer.requestsTo("/deploy-test").size(), 1);
    // Taken so that later lines can be told apart from those already written.
    const QStringList logs = page.logs();
    if (destroyed)
        f.model.reset();
    else
        page.close();
    // The record still arrives, with the public address and the status, after the page is gone.
    QTRY_VERIFY(f.document().contains(QStringLiteral("websiteSiteId")));
    const ValueMap doc = f.document();
    QCOMPARE(doc.value("websiteUrl"), Value(f.domain(QStringLiteral("https://cafe-du-marche.%p"))));
    QVERIFY(doc.contains(QStringLiteral("websiteDomainStatus")));
    if (!destroyed) {
        QCOMPARE(page.logs(), logs);
        // A closed page takes in nothing more: its logs stay as they were and it still shows the
        // run as busy.
        QVERIFY(page.isPublishing()); // nothing changes on a closed page
        QVERIFY(!page.hasPublishedSite());
    }
}

void WebsitePageModelTest::statusAfterClosingIsNotStored()
{
    QFETCH(QString, worker);
    Fixture f(worker);
    // The refresh at open is held 300 ms so that the page can be closed before its answer arrives.
    f.peer.delays.insert(QStringLiteral("/domain-status"), 300);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    const ValueMap before = f.document();
    // open, not openSettled, because the page must be closed while its refresh is still pending.
    WebsitePageModel &page = f.open();
    QTRY_COMPARE(f.peer.requestsTo("/domain-status").size(), 1);
    // The page and its refresh hold the worker client besides the test.
    QVERIFY(f.worker.use_count() > 2);
    page.close();
    // The late answer came and the refresh ended: only the page and the
    // test hold the client.
    QTRY_COMPARE(f.worker.use_count(), 2);
    // The late answer wrote nothing to the document.
    QCOMPARE(f.document(), before);
    QCOMPARE(page.domainStatus(), std::nullopt);
    // The closed page keeps its state from before the answer: no status, and a refresh shown as
    // still running.
    QVERIFY(page.isRefreshingDomain());
}

// Only a connected domain offers its site (never on the program's own worker).
void WebsitePageModelTest::openWebsite()
{
    // Only the scripted worker is used here, as the comment above says.
    Fixture f(kScripted);
    f.put(ValueMap{{"websiteSiteId", "brivane-abc"}});
    WebsitePageModel &page = f.openSettled();
    page.openWebsite();
    // Exactly one address was handed to the callback: https on the slug "abc".
    QCOMPARE(f.opened, (QList<QUrl>{QUrl(QStringLiteral("https://abc.sites.example.test"))}));
}

// The page as the program makes it, over the services of an embedded run
// with no worker address: it talks to the program's own worker, and the
// site it records is served at the address the run maps it to.
void WebsitePageModelTest::publishedSiteIsServedOnTheRunsOwnWorker()
{
    LocalWorkerFixture run;
    // The slogan holds HTML markup, so that the served page can be checked for escaping.
    const QString id = run.addEnterprise(QStringLiteral("awa@mode.test"), QStringLiteral("Boutique Awa Mode"),
                                         ValueMap{{"slogan", "<b>La mode</b> d'ici"}});
    run.signIn(QStringLiteral("awa@mode.test"));
    PageServices pages(run.backends());
    UiContext ctx;
    ctx.services = &pages;
    // Built from a UiContext, as the program builds it, not from the fixture's parts.
    WebsitePageModel page(ctx, id, QStringLiteral("Boutique Awa Mode"));
    page.start();
    // Waits for the load and the first check, after which publishing is offered.
    QTRY_VERIFY(page.canPublish());
    await(page.runDebugTest());
    // On failure the whole log is printed, one line per entry.
    QVERIFY2(page.publishedNow(), qPrintable(page.logs().join(u'\n')));

    // Reads the document straight from the run's database, not through the page.
    const ValueMap doc = run.peek(QStringLiteral("Entreprises"), id);
    QCOMPARE(doc.value("websiteSiteId"), Value("brivane-boutique-awa-mode"));
    QCOMPARE(doc.value("websiteSiteUrl"), Value("https://brivane-boutique-awa-mode.localhost"));
    // The run maps the recorded .localhost address to the address it actually serves the site at.
    const QUrl served(run.backends().siteAddress(doc.value("websiteSiteUrl").toText()));
    QCOMPARE(served.host(), QStringLiteral("brivane-boutique-awa-mode.localhost"));

    // *.localhost is this computer (browsers know it; the system's resolver
    // may not): the request goes to 127.0.0.1 with the site's Host.
    HttpRequest request;
    request.url = served;
    request.url.setHost(QStringLiteral("127.0.0.1"));
    request.headers.append({"Host", served.authority().toUtf8()});
    HttpClient http;
    // The request goes to the loopback address with the site's Host header, as set above.
    const HttpResponse response = await(http.send(request));
    QCOMPARE(response.status, 200);
    QVERIFY(response.header("Content-Type").startsWith("text/html"));
    const QString html = QString::fromUtf8(response.body);
    QVERIFY(html.contains(QStringLiteral("Boutique Awa Mode")));
    // The slogan's markup comes back escaped, and the raw tags appear nowhere in the page.
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;La mode&lt;/b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<b>La mode")));
}

void WebsitePageModelTest::hostingLine_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QString>("siteId"); // recorded before the page opens; empty: none
    QTest::addColumn<QString>("line");   // "%1": the port of the program's own worker
    QTest::newRow("worker of the installation")
        << kScripted << "" << QStringLiteral("Hébergement sécurisé · https://brivane-cafe-du-marche.web.app");
    QTest::newRow("worker of the installation, published")
        << kScripted << "brivane-abc" << QStringLiteral("Hébergement sécurisé · https://brivane-abc.web.app");
    // Plain http on this computer: nothing there is called secure.
    QTest::newRow("program's own worker")
        << kLocal << "" << QStringLiteral("Hébergement local · http://brivane-cafe-du-marche.localhost:%1/");
    QTest::newRow("program's own worker, published")
        << kLocal << "brivane-abc" << QStringLiteral("Hébergement local · http://brivane-abc.localhost:%1/");
}

void WebsitePageModelTest::hostingLine()
{
    QFETCH(QString, worker);
    QFETCH(QString, siteId);
    QFETCH(QString, line);
    Fixture f(worker);
    // An empty site id stores nothing at all, so the page opens with no document.
    if (!siteId.isEmpty())
        f.put(ValueMap{{"websiteSiteId", siteId}});
    // Null on the scripted worker, which takes the short path below.
    auto *local = dynamic_cast<LocalWebsiteWorkerPeer *>(f.owned.get());
    if (!local) {
        QCOMPARE(websiteview::hostingLine(f.openSettled()), line);
        return;
    }
    // On the embedded default the page is made as the program makes it.
    PageServices pages(local->fixture().backends());
    UiContext ctx;
    ctx.services = &pages;
    WebsitePageModel page(ctx, f.enterpriseId(), kName);
    page.start();
    // Only the load is awaited; the line needs no check.
    QTRY_VERIFY(page.loaded());
    // The expected line gets the local worker's actual port, which differs between runs.
    QCOMPARE(websiteview::hostingLine(page), line.arg(local->fixture().worker().port()));
}

// A core application with no GUI; the delays, polls and HTTP calls need its event loop.
QTEST_GUILESS_MAIN(WebsitePageModelTest)
#include "tst_website_page_model.moc"
