// The client of the website worker, the operator's service that publishes a
// partner's showcase site and sets up its public sub-domain. Each operation
// is one request; the client keeps no token, cache or connection between
// calls, and reads the signed-in user and its token afresh for every POST.
//
// Failures, by their text (errorText):
//   - nobody signed in, no token, the service not set up on this
//     installation: "Bad state: " + text (Failure::state);
//   - an error status: "Exception: " + the worker's "error", or
//     "Échec du déploiement de test." when it sends none;
//   - a reply that is not an object, an unconfirmed update, an invalid
//     "/health" reply: "FormatException: " + text (Failure::format); a body
//     that is not JSON at all: the same prefix and the reader's own words;
//   - a field of the wrong kind: the records' conversion error;
//   - a time-out or a transport failure: the HTTP client's own text.
// The token and the headers are never logged.
#pragma once

#include "base/installation_settings.h"
#include "records/website_domain_status.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AccountsBackend;
class HttpClient;
class QNetworkAccessManager;

struct SiteAvailabilityResult {
    bool available = false;     // only the JSON value true
    bool isCurrentSite = false; // the name already belongs to this enterprise
    std::optional<QString> error;
};

struct WorkerDeploymentResult {
    QString siteId;    // the reply's, else the one sent
    QString publicUrl; // "publicUrl", else "url", else empty
    bool alreadyPublished = false;
    QString customDomain; // the reply's, else the one sent
    std::optional<WebsiteDomainStatus> domainStatus;
};

// Where the worker is and the two domains of the site addresses.
struct WebsiteWorkerSettings {
    QString baseUrl;
    QString publishingDomain;
    QString hostingDefaultDomain;

    static WebsiteWorkerSettings from(const InstallationSettings &settings);
    // An https address, or plain http to this computer only (the token
    // must never cross a network in clear), and both domains named.
    bool isUsable() const;
};

class PartnerWebsiteWorkerService {
public:
    // How long each request may take in all, in milliseconds.
    struct Deadlines {
        int checkSite = 20000;
        int deployTest = 90000;
        int configureDomain = 60000;
        int domainStatus = 20000;
        int updateSite = 90000;
        int health = 12000;
    };

    static const QString kNotConfiguredText;
    static const QString kSignInText;
    static const QString kNoTokenText;
    static const QString kFallbackErrorText;
    static const QString kInvalidReplyText;
    static const QString kInvalidHealthText;
    static const QString kUpdateNotConfirmedText;
    static const QString kUnknownStageText;

    PartnerWebsiteWorkerService(AccountsBackend &accounts, WebsiteWorkerSettings settings,
                                QNetworkAccessManager *manager = nullptr);
    ~PartnerWebsiteWorkerService();

    const WebsiteWorkerSettings &settings() const { return m_settings; }
    // Tests shorten them; the program keeps the defaults.
    void setDeadlines(const Deadlines &deadlines) { m_deadlines = deadlines; }

    QCoro::Task<SiteAvailabilityResult> checkSiteAvailability(QString enterpriseId, QString siteId);
    QCoro::Task<WorkerDeploymentResult> deployTest(QString customDomain, QString enterpriseId, QString name,
                                                   QString siteId);
    QCoro::Task<WebsiteDomainStatus> configureDomain(QString domain, QString enterpriseId);
    QCoro::Task<WebsiteDomainStatus> refreshDomainStatus(QString domain, QString enterpriseId);
    QCoro::Task<void> updatePublishedSite(QString enterpriseId);
    // GET "/health" without a token; the stage the worker announces.
    QCoro::Task<QString> checkHealth();

private:
    QCoro::Task<ValueMap> authorizedPost(QString path, ValueMap body, int deadlineMs);
    QUrl endpoint(const QString &path) const;
    void requireConfigured() const;

    AccountsBackend &m_accounts;
    WebsiteWorkerSettings m_settings;
    Deadlines m_deadlines;
    std::unique_ptr<HttpClient> m_http;
};
