/*
 * Drives the website page's state. The constructor arms a single-shot timer that delays name
 * checks, start() derives a first name from the enterprise name and launches the document load,
 * and the load then schedules an availability check and, for a recorded site with a domain, a
 * domain refresh. The coroutines copy what they need, including a shared alive flag, before their
 * first await and return early after each await once the flag is false, so close() or destruction
 * stops later state changes. Loads carry a token and name checks a generation, so only the latest
 * answer is applied; changes are announced through update(), which emits changed().
 */
#include "websites/website_page_model.h"

#include "base/failure.h"
#include "rules/site_address.h"

namespace {

// One place that turns a caught exception into the text shown in messages and logs.
QString describe(const std::exception &e) { return errorText(e); }

} // namespace

const QString WebsitePageModel::kPublishedSiteText = QStringLiteral("Cette entreprise a déjà un site Web publié.");
// Put before the read failure's text, which then stays on the availability line while the document
// remains unread.
const QString WebsitePageModel::kUnreadPrefix = QStringLiteral("Site enregistré non lu : ");

WebsitePageModel::WebsitePageModel(WebsiteFieldsService &fields, std::shared_ptr<PartnerWebsiteWorkerService> worker,
                                   const Clock &clock, Opener opener, QString enterpriseId, QString enterpriseName,
                                   QObject *parent)
    : QObject(parent), m_fields(fields), m_worker(std::move(worker)), m_workerSettings(m_worker->settings()),
      m_clock(clock), m_opener(std::move(opener)), m_enterpriseId(std::move(enterpriseId)),
      m_enterpriseName(std::move(enterpriseName))
{
    // One empty text per key of WebsiteProfileFields::kKeys, held until a load replaces the
    // profile.
    m_profile.texts = QStringList(WebsiteProfileFields::kKeys.size(), QString());
    // Restarted by each scheduleAvailabilityCheck, so a check runs only after a pause of
    // kAvailabilityDelayMs (450 ms) in the typing.
    m_availabilityTimer.setSingleShot(true);
    m_availabilityTimer.setInterval(kAvailabilityDelayMs);
    // The generation is read when the timer fires, so the check carries the latest one; a later
    // edit bumps it and that answer is dropped.
    connect(&m_availabilityTimer, &QTimer::timeout, this, [this] { checkAvailability(m_availabilityGeneration); });
}

// The installation's worker, or on the embedded default the program's own
// (opened here, on the page's first use), with the domains that go with it.
WebsitePageModel::WebsitePageModel(UiContext &ctx, QString enterpriseId, QString enterpriseName, QObject *parent)
    : WebsitePageModel(ctx.services->websiteFields(), ctx.services->websiteWorker(), ctx.clock(), ctx.openExternal,
                       std::move(enterpriseId), std::move(enterpriseName), parent)
{
    // The lambda keeps the services pointer itself, not ctx; the services must outlive this model.
    PageServices *services = ctx.services;
    setLocalSiteAddress([services](const QString &siteId) { return services->localSiteAddress(siteId); });
}

// Coroutines still suspended hold copies of this flag, so they see it false when they resume and
// leave the destroyed object alone.
WebsitePageModel::~WebsitePageModel() { *m_alive = false; }

void WebsitePageModel::start()
{
    // The first name comes from the enterprise name, bounded by the new-site length; a successful
    // load may replace it with the recorded domain's name.
    m_siteSlug = siteaddress::normalizeSlug(m_enterpriseName, m_workerSettings.publishingDomain,
                                            m_workerSettings.hostingDefaultDomain, siteaddress::kNewSiteMaxLength);
    m_slugFieldText = m_siteSlug;
    loadSavedSite();
}

void WebsitePageModel::close()
{
    *m_alive = false;
    // Stopping the timer keeps a pending check from sending its request at all after close.
    m_availabilityTimer.stop();
}

QString WebsitePageModel::siteId() const { return siteaddress::siteId(m_siteSlug, m_savedSiteId); }

QString WebsitePageModel::publicDomain() const
{
    return siteaddress::publicDomain(m_siteSlug, m_workerSettings.publishingDomain);
}

QString WebsitePageModel::shownDomain() const
{
    // The recorded domain may lie outside the publishing domain, which the
    // name field cannot give back: while the field holds the name it shows,
    // the recorded one stands.
    if (m_hasPublishedSite && m_savedPublicDomain
        && m_siteSlug == siteaddress::slugOfPublicDomain(*m_savedPublicDomain, m_workerSettings.publishingDomain))
        return *m_savedPublicDomain;
    return publicDomain();
}

std::optional<QString> WebsitePageModel::servedHere(const QString &siteId) const
{
    // Without a local-address function, as with the first constructor, nothing is served here and
    // callers fall back to the hosting or public address.
    return m_localSiteAddress ? m_localSiteAddress(siteId) : std::nullopt;
}

QString WebsitePageModel::shownSiteId() const
{
    return siteaddress::siteId(siteaddress::shownSlug(m_siteSlug), m_savedSiteId);
}

QString WebsitePageModel::hostingAddressShown() const
{
    return servedHere(shownSiteId())
        .value_or(siteaddress::hostingAddress(siteId(), m_workerSettings.hostingDefaultDomain));
}

QString WebsitePageModel::publicAddressShown() const
{
    return servedHere(shownSiteId()).value_or(siteaddress::publicAddress(shownDomain()));
}

std::optional<QString> WebsitePageModel::previewAddress() const
{
    // A site recorded only by its URL has hasPublishedSite set but no id, so it has no preview
    // address.
    if (!m_hasPublishedSite || !m_savedSiteId)
        return std::nullopt;
    return servedHere(*m_savedSiteId)
        .value_or(siteaddress::hostingAddress(*m_savedSiteId, m_workerSettings.hostingDefaultDomain));
}

std::optional<QString> WebsitePageModel::siteIdError() const
{
    return siteaddress::siteIdError(m_siteSlug, m_savedSiteId);
}

bool WebsitePageModel::canPublish() const
{
    // Every condition must hold; an undecided m_siteAvailable (empty, while a check is due or
    // running) does not equal true and so forbids publishing.
    return !m_isPublishing && !m_hasPublishedSite && !savedSiteUnread() && loaded() && !siteIdError()
           && !m_isCheckingAvailability && m_siteAvailable == true && !m_enterpriseId.isEmpty();
}

void WebsitePageModel::addLog(const QString &text)
{
    // After close no line is added; the coroutines call this after their awaits, so this check
    // guards them too.
    if (!*m_alive)
        return;
    // Hours and minutes are padded to two digits: 9:05 gives "09:05  text", with two spaces before
    // the text.
    const DateTime::Fields f = m_clock.now().fields();
    m_logs.append(QStringLiteral("%1:%2  %3")
                      .arg(f.hour, 2, 10, QLatin1Char('0'))
                      .arg(f.minute, 2, 10, QLatin1Char('0'))
                      .arg(text));
    update();
}

// ---- loading

QCoro::Task<void> WebsitePageModel::loadSavedSite()
{
    // These copies are all the coroutine uses until alive is checked, since this object may be
    // gone when the read answers.
    Alive alive = m_alive;
    WebsiteFieldsService *store = &m_fields;
    const QString enterpriseId = m_enterpriseId;
    const QString publishing = m_workerSettings.publishingDomain;
    // Each load takes a token; an older load that resumes after a newer one began fails current()
    // and leaves the state alone.
    const quint64 mine = m_load.begin();

    std::optional<ValueMap> document;
    QString failure;
    // With no enterprise nothing is read: the document stays empty, and the branch below counts
    // that as a successful load.
    if (!enterpriseId.isEmpty()) {
        try {
            document = co_await store->read(enterpriseId);
        } catch (const std::exception &e) {
            failure = describe(e);
        }
    }
    if (!*alive || !m_load.current(mine))
        co_return;

    if (document) {
        // Every field is read before anything is applied: a field of the
        // wrong kind fails the whole read.
        try {
            const StoredWebsite stored = StoredWebsite::fromDocument(*document);
            const std::optional<WebsiteDomainStatus> status = stored.domainStatus;
            // A site counts as recorded by its id or by its URL alone; the latter leaves
            // m_savedSiteId empty.
            const bool hasSite = stored.siteId || !stored.siteUrl.isEmpty();
            m_profile = stored.profile;
            m_hasWebsiteProfile = stored.hasProfile;
            m_hasPublishedSite = hasSite;
            // Stays equal to hasSite until an availability check answers.
            m_isCurrentSite = hasSite;
            m_savedSiteId = stored.siteId;
            m_domainCreated = !stored.customDomain.isEmpty();
            // When a domain is recorded for the site, the name field takes its name instead of the
            // one from the enterprise name.
            m_savedPublicDomain =
                siteaddress::savedPublicDomain(stored.customDomain, stored.requestedDomain, stored.siteId, publishing);
            if (m_savedPublicDomain) {
                m_siteSlug = siteaddress::slugOfPublicDomain(*m_savedPublicDomain, publishing);
                m_slugFieldText = m_siteSlug;
            }
            // A document without a status keeps the status already held.
            if (status)
                m_domainStatus = status;
        } catch (const std::exception &e) {
            failure = describe(e);
            document.reset();
        }
    }
    // A document that could not be read says nothing about a recorded
    // site: taking it for "no site" would let a run record a second one.
    if (!document && !enterpriseId.isEmpty()) {
        // The failure's reason stays on the availability line: scheduleAvailabilityCheck keeps it
        // there and blocks checks, and canPublish refuses.
        m_load.fail(failure);
        m_availabilityMessage = kUnreadPrefix + failure;
    } else {
        m_load.succeed();
    }
    update();

    // Runs after the load's outcome is set, so its unread and published branches see it.
    scheduleAvailabilityCheck();
    // Started, not awaited; the refresh refuses itself while another one runs.
    if (m_hasPublishedSite && m_savedPublicDomain)
        refreshDomainStatus();
}

// ---- the name and its availability

void WebsitePageModel::onSiteSlugChanged(const QString &typed)
{
    // The length limit depends on whether a site id is recorded.
    const int limit = siteaddress::slugLimit(m_savedSiteId.has_value());
    const QString normalized = siteaddress::normalizeSlug(typed, m_workerSettings.publishingDomain,
                                                          m_workerSettings.hostingDefaultDomain, limit);
    m_siteSlug = normalized;
    // The field may keep a just-typed separator that the normalised name drops; checks and
    // addresses use m_siteSlug only.
    m_slugFieldText = siteaddress::typingSlug(typed, normalized, limit);
    scheduleAvailabilityCheck();
}

void WebsitePageModel::scheduleAvailabilityCheck()
{
    // Stopping the timer and bumping the generation first cancels any pending or running check,
    // whichever branch follows.
    m_availabilityTimer.stop();
    ++m_availabilityGeneration;
    if (savedSiteUnread()) {
        // The reason stays on the line; no name can be checked.
        m_isCheckingAvailability = false;
        m_siteAvailable = false;
        m_isCurrentSite = false;
        update();
        return;
    }
    // With a recorded site no name is checked: availability stays closed and the line says a site
    // is already published.
    if (m_hasPublishedSite) {
        m_isCheckingAvailability = false;
        m_siteAvailable = false;
        m_isCurrentSite = true;
        m_availabilityMessage = kPublishedSiteText;
        update();
        return;
    }
    const std::optional<QString> error = siteIdError();
    // Only a valid name with an enterprise waits for the timer; checkAvailability then supplies
    // the answer.
    if (!error && !m_enterpriseId.isEmpty()) {
        m_isCheckingAvailability = true;
        m_siteAvailable.reset();
        m_isCurrentSite = false;
        m_availabilityMessage.reset();
        update();
        m_availabilityTimer.start();
        return;
    }
    m_isCheckingAvailability = false;
    m_siteAvailable = false;
    m_isCurrentSite = false;
    // With no enterprise and a valid name the line is empty; an invalid name shows its error
    // whether or not there is an enterprise.
    m_availabilityMessage = m_enterpriseId.isEmpty() && !error ? std::nullopt : error;
    update();
}

QCoro::Task<void> WebsitePageModel::checkAvailability(int generation)
{
    Alive alive = m_alive;
    std::shared_ptr<PartnerWebsiteWorkerService> worker = m_worker;
    const QString enterpriseId = m_enterpriseId;
    // Taken when the timer fires, so the request asks about the name the timer saw.
    const QString siteId = this->siteId();
    try {
        const SiteAvailabilityResult result = co_await worker->checkSiteAvailability(enterpriseId, siteId);
        // A newer schedule bumped the generation: this answer is for an outdated name and is
        // dropped.
        if (!*alive || generation != m_availabilityGeneration)
            co_return;
        m_siteAvailable = result.available;
        m_isCurrentSite = result.isCurrentSite;
        m_availabilityMessage = result.error;
        m_isCheckingAvailability = false;
        update();
    } catch (const std::exception &e) {
        if (!*alive || generation != m_availabilityGeneration)
            co_return;
        m_siteAvailable = false;
        // An installation without a publishing service is said in one
        // sentence, not as a failed check.
        m_availabilityMessage = m_workerSettings.isUsable() ? QStringLiteral("Vérification impossible : ") + describe(e)
                                                            : PartnerWebsiteWorkerService::kNotConfiguredText;
        m_isCheckingAvailability = false;
        update();
    }
}

// ---- publishing

void WebsitePageModel::showRecordedName()
{
    // The name of the recorded domain, without a separator typed after it:
    // the field shows what the page acts on.
    if (!m_savedPublicDomain || m_savedPublicDomain->isEmpty())
        return;
    m_siteSlug = siteaddress::slugOfPublicDomain(*m_savedPublicDomain, m_workerSettings.publishingDomain);
    m_slugFieldText = m_siteSlug;
}

QCoro::Task<void> WebsitePageModel::runDebugTest()
{
    // canPublish() is not rechecked here; only a run in progress or an unread document stops a
    // run, and the worker reports alreadyPublished for a site it holds.
    if (m_isPublishing || savedSiteUnread())
        co_return;
    Alive alive = m_alive;
    std::shared_ptr<PartnerWebsiteWorkerService> worker = m_worker;
    WebsiteFieldsService *store = &m_fields;
    const QString enterpriseId = m_enterpriseId;
    const QString hosting = m_workerSettings.hostingDefaultDomain;
    const QString siteId = this->siteId();
    const QString publicDomain = this->publicDomain();
    const QString name = m_enterpriseName.trimmed();
    // Whether the document records a site id; the page never reads it again.
    const bool documentHasSiteId = m_savedSiteId.has_value();

    // Set before the first await, so a second press returns at the guard above; the previous run's
    // log is cleared.
    m_isPublishing = true;
    m_logs.clear();
    update();

    try {
        addLog(QStringLiteral("[DEBUG] Vérification de la connexion au Worker."));
        addLog(QStringLiteral("[HTTP] GET /health."));
        const QString stage = co_await worker->checkHealth();
        // Log lines check alive; the run itself goes on to the worker and the document after
        // close.
        if (*alive) {
            addLog(QStringLiteral("[OK] Worker joignable; état annoncé : ") + stage + u'.');
            addLog(QStringLiteral("[SITE FIREBASE] ")
                   + servedHere(siteId).value_or(siteaddress::hostingAddress(siteId, hosting)));
            addLog(QStringLiteral("[HTTP] POST /deploy-test pour ") + siteId + u'.');
        }
        const WorkerDeploymentResult result = co_await worker->deployTest(publicDomain, enterpriseId, name, siteId);
        if (*alive) {
            if (result.alreadyPublished)
                addLog(QStringLiteral("[INFO] Ce site est déjà publié; aucune nouvelle publication."));
            else
                addLog(QStringLiteral("[OK] Nouveau site publié : ") + result.siteId + u'.');
            addLog(QStringLiteral("[URL Firebase] ") + servedHere(result.siteId).value_or(result.publicUrl));
        }
        // The public address comes from the domain the worker reports, not from the name typed.
        const QString domain = result.customDomain;
        const QString publicUrl = siteaddress::publicAddress(domain);
        // Domain and status are taken only when the worker reports a status.
        if (*alive && result.domainStatus) {
            m_savedPublicDomain = domain;
            m_domainStatus = result.domainStatus;
            m_domainCreated = result.domainStatus->domainCreated;
            update();
        }
        if (*alive)
            addLog(QStringLiteral("[URL publique] ") + servedHere(result.siteId).value_or(publicUrl));

        const bool created = result.domainStatus && result.domainStatus->domainCreated;
        // A site the worker already holds is recorded too when the document
        // has none: its first recording failed, or its deployment outlived
        // the wait.
        if (!result.alreadyPublished || !documentHasSiteId) {
            // The write runs even after close, so a site the worker created is still recorded; its
            // failure is only logged and does not end the run.
            bool recorded = false;
            QString writeFailure;
            try {
                co_await store->recordPublished(enterpriseId, result);
                recorded = true;
            } catch (const std::exception &e) {
                writeFailure = describe(e);
            }
            if (*alive) {
                // When the write fails nothing is applied; a later run gets alreadyPublished and,
                // with no id in the document, records the site then.
                if (recorded && !result.alreadyPublished) {
                    m_hasPublishedSite = true;
                    m_savedSiteId = result.siteId;
                    m_domainCreated = created;
                    m_publishedNow = true;
                    m_savedPublicDomain = domain;
                    showRecordedName();
                    m_siteAvailable = true;
                    m_isCurrentSite = true;
                    update();
                }
                if (recorded)
                    addLog(QStringLiteral("[OK] Site associé à l\u2019entreprise dans Firestore."));
                else
                    addLog(QStringLiteral("[AVERTISSEMENT] Site publié, association Firestore échouée : ")
                           + writeFailure);
            }
        }
        // A site the worker already held is taken on whether or not it was just recorded; its name
        // shows as unavailable but current.
        if (*alive && result.alreadyPublished) {
            m_hasPublishedSite = true;
            m_savedSiteId = result.siteId;
            m_domainCreated = created;
            m_savedPublicDomain = domain;
            showRecordedName();
            m_siteAvailable = false;
            m_isCurrentSite = true;
            update();
        }
    } catch (const std::exception &e) {
        if (*alive) {
            const QString description = describe(e);
            QString text = description;
            // "Exception: " is 11 characters: "Exception: Nom déjà utilisé" becomes "Nom déjà
            // utilisé"; the match below ignores case.
            if (text.startsWith(QLatin1String("Exception: ")))
                text = text.mid(11);
            // A name already taken goes to the availability line with the address it was tried at;
            // any other failure goes only to the log.
            if (text.toLower().contains(QStringLiteral("déjà utilisé"))) {
                m_siteAvailable = false;
                m_availabilityMessage = servedHere(siteId).value_or(siteaddress::hostingAddress(siteId, hosting))
                                        + QStringLiteral(" : ") + text;
                update();
            }
            addLog(QStringLiteral("[ERREUR] ") + description);
        }
    }
    if (!*alive)
        co_return;
    addLog(QStringLiteral("[INFO] URL publique : ") + servedHere(shownSiteId()).value_or(this->publicDomain()));
    // Cleared only while alive; after close the flag stays set.
    m_isPublishing = false;
    update();
}

// ---- the domain

QCoro::Task<void> WebsitePageModel::saveDomainStatus(WebsiteDomainStatus status)
{
    // Checked before any change, so after close no status is applied or stored.
    if (!*m_alive)
        co_return;
    WebsiteFieldsService *store = &m_fields;
    const QString enterpriseId = m_enterpriseId;
    // Applied before the write is awaited, so the page shows the reported status even when storing
    // it fails.
    m_savedPublicDomain = status.domain;
    m_domainCreated = status.domainCreated;
    m_domainStatus = status;
    update();

    // Not caught here: a failed write reaches the caller's catch.
    co_await store->recordDomainStatus(enterpriseId, std::move(status));
}

QCoro::Task<void> WebsitePageModel::configureDomain()
{
    // Refused while another configuration runs and before a site is recorded.
    if (m_isConfiguringDomain || !m_hasPublishedSite)
        co_return;
    Alive alive = m_alive;
    std::shared_ptr<PartnerWebsiteWorkerService> worker = m_worker;
    // The domain the page shows: the recorded one, or the one of a name
    // typed since.
    const QString domain = shownDomain();
    const QString enterpriseId = m_enterpriseId;
    m_isConfiguringDomain = true;
    update();
    try {
        const WebsiteDomainStatus status = co_await worker->configureDomain(domain, enterpriseId);
        if (!*alive)
            co_return;
        // A store failure lands in the catch below: the reported status is already shown, and the
        // failure becomes the domain message.
        co_await saveDomainStatus(status);
        if (!*alive)
            co_return;
        // Cleared only once the status is both reported and stored.
        m_domainMessage.reset();
        update();
        addLog(QStringLiteral("[DOMAINE] Configuration demandée pour ") + status.domain + u'.');
    } catch (const std::exception &e) {
        if (*alive) {
            const QString description = describe(e);
            m_domainMessage = description;
            update();
            addLog(QStringLiteral("[ERREUR DOMAINE] ") + description);
        }
    }
    if (!*alive)
        co_return;
    m_isConfiguringDomain = false;
    update();
}

QCoro::Task<void> WebsitePageModel::refreshDomainStatus()
{
    if (m_isRefreshingDomain || !m_hasPublishedSite)
        co_return;
    Alive alive = m_alive;
    std::shared_ptr<PartnerWebsiteWorkerService> worker = m_worker;
    const QString domain = shownDomain();
    const QString enterpriseId = m_enterpriseId;
    m_isRefreshingDomain = true;
    update();
    try {
        const WebsiteDomainStatus status = co_await worker->refreshDomainStatus(domain, enterpriseId);
        if (!*alive)
            co_return;
        // A success here leaves an earlier domain message standing; only configureDomain clears
        // it.
        co_await saveDomainStatus(status);
    } catch (const std::exception &e) {
        if (*alive) {
            m_domainMessage = QStringLiteral("Actualisation impossible : ") + describe(e);
            update();
        }
    }
    if (!*alive)
        co_return;
    m_isRefreshingDomain = false;
    update();
}

void WebsitePageModel::openWebsite()
{
    // StrictMode rejects a malformed address; an address without a host, or a missing opener,
    // opens nothing.
    const QUrl url(publicAddressShown(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !m_opener)
        return;
    m_opener(url);
}
