// The logic of the website page, without pixels: the enterprise's recorded
// site read from its own document ("Entreprises"/<id>, written back with
// partial updates), the sub-domain name with its live availability check,
// the publishing run through the website worker with its log, the domain's
// configuration and refresh, and opening the public site. The view shows
// this state, connects the name field to onSiteSlugChanged and starts the
// actions; each action is an awaitable that refuses a second instance of
// itself. The clock (log times) and the opener of addresses come from
// outside.
//
// After close() (or destruction) nothing of the state changes any more and
// no status is stored; a publishing run already past the worker still
// records its new site in the document.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/website_domain_status.h"
#include "services/partner_website_worker_service.h"
#include "services/website_fields_service.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class WebsitePageModel : public QObject {
    Q_OBJECT
public:
    // Opens an address outside the program; false when it cannot.
    using Opener = std::function<bool(const QUrl &)>;

    static constexpr int kAvailabilityDelayMs = 450;
    static const QString kPublishedSiteText;
    static const QString kUnreadPrefix;

    // enterpriseId and enterpriseName are empty when there is no enterprise.
    WebsitePageModel(WebsiteFieldsService &fields, std::shared_ptr<PartnerWebsiteWorkerService> worker,
                     const Clock &clock, Opener opener, QString enterpriseId, QString enterpriseName,
                     QObject *parent = nullptr);
    // The same over the run's services: the enterprise's website fields,
    // the worker's client, the clock and the external opener.
    WebsitePageModel(UiContext &ctx, QString enterpriseId, QString enterpriseName, QObject *parent = nullptr);
    ~WebsitePageModel() override;

    // The page opens: the name from the enterprise name, then the load
    // (not awaited; loaded() tells when it ended).
    void start();
    // The page goes: later answers are dropped.
    void close();
    bool isShown() const { return *m_alive; }

    // ---- state
    QString enterpriseId() const { return m_enterpriseId; }
    QString enterpriseName() const { return m_enterpriseName; }
    QString siteSlug() const { return m_siteSlug; }
    // What the name field shows: the name, with the separator just typed
    // after it while the user is between two words.
    QString slugFieldText() const { return m_slugFieldText; }
    QStringList logs() const { return m_logs; }
    int availabilityGeneration() const { return m_availabilityGeneration; }
    bool isPublishing() const { return m_isPublishing; }
    bool isCheckingAvailability() const { return m_isCheckingAvailability; }
    // Whether a check waits for the typing to pause: while it does not, no
    // check can start.
    bool availabilityCheckDue() const { return m_availabilityTimer.isActive(); }
    std::optional<bool> siteAvailable() const { return m_siteAvailable; } // none: undecided
    bool isCurrentSite() const { return m_isCurrentSite; }
    std::optional<QString> availabilityMessage() const { return m_availabilityMessage; }
    bool hasPublishedSite() const { return m_hasPublishedSite; }
    bool publishedNow() const { return m_publishedNow; }
    std::optional<QString> savedSiteId() const { return m_savedSiteId; }
    std::optional<QString> savedPublicDomain() const { return m_savedPublicDomain; }
    bool domainCreated() const { return m_domainCreated; }
    std::optional<WebsiteDomainStatus> domainStatus() const { return m_domainStatus; }
    bool isConfiguringDomain() const { return m_isConfiguringDomain; }
    bool isRefreshingDomain() const { return m_isRefreshingDomain; }
    std::optional<QString> domainMessage() const { return m_domainMessage; }
    bool hasWebsiteProfile() const { return m_hasWebsiteProfile; }
    const WebsiteProfileFields &profile() const { return m_profile; }
    // The load has ended (read or failed).
    bool loaded() const { return !m_load.loading(); }
    // The enterprise document could not be read: the page cannot tell
    // whether a site is recorded, so it neither checks names nor publishes.
    bool savedSiteUnread() const { return m_load.failed(); }

    // ---- address rules over the name field's text
    QString siteId() const;
    QString publicDomain() const;
    // The domain the page shows, its domain actions ask for and "Ouvrir le
    // site" opens: the recorded one once a site is published, while the
    // name field holds the name it gives; else the one the name gives.
    QString shownDomain() const;
    std::optional<QString> siteIdError() const;
    const WebsiteWorkerSettings &workerSettings() const { return m_workerSettings; }
    // Whether "Publier mon site vitrine" may be pressed.
    bool canPublish() const;

    // ---- the addresses the page shows and opens
    // Where the program's own worker serves a site, by the site's id: the
    // address it answers at (the embedded default, where no public domain
    // exists); none elsewhere, where a site opens at its hosting and public
    // addresses.
    using LocalSiteAddress = std::function<std::optional<QString>(const QString &siteId)>;
    void setLocalSiteAddress(LocalSiteAddress local) { m_localSiteAddress = std::move(local); }
    // The site's address on the hosting default domain, or where the
    // program's own worker serves it.
    QString hostingAddressShown() const;
    // "https://" and shownDomain(), or where the program's own worker
    // serves the site.
    QString publicAddressShown() const;
    // Where the preview loads the published site; none before.
    std::optional<QString> previewAddress() const;

    // ---- the name field
    // The typed text, normalised; the view puts slugFieldText() back into
    // the field (caret at its end) when it differs from what was typed.
    void onSiteSlugChanged(const QString &typed);
    void scheduleAvailabilityCheck();

    // ---- actions
    QCoro::Task<void> loadSavedSite();
    QCoro::Task<void> runDebugTest();
    QCoro::Task<void> configureDomain();
    QCoro::Task<void> refreshDomainStatus();
    void openWebsite();

    // ---- the profile editor
    // What the editor needs from outside: the image chooser (the chosen
    // image's bytes, ready to upload; none when the user gives up; raises
    // when the file cannot be read), the image host (the address, none on
    // failure), and the preview (shown with a web view; its reload).
    struct ProfilePorts {
        std::function<QCoro::Task<std::optional<QByteArray>>()> chooseImage;
        std::function<QCoro::Task<std::optional<QString>>(QByteArray)> uploadImage;
        std::function<bool()> previewShownWithWebView;
        std::function<QCoro::Task<void>()> reloadPreview;
    };
    void setProfilePorts(ProfilePorts ports) { m_profilePorts = std::move(ports); }

    bool isSavingProfile() const { return m_isSavingProfile; }
    int profileSaveStep() const { return m_profileSaveStep; }
    bool isUploadingMedia() const { return m_isUploadingMedia; }
    std::optional<QString> profileMessage() const { return m_profileMessage; }
    // Whether the current save's progress counts the preview's reload.
    bool saveIncludesPreview() const { return m_saveIncludesPreview; }

    void setSlogan(const QString &text);
    void setDescription(const QString &text);
    // index into WebsiteProfileFields::kKeys.
    void setProfileText(int index, const QString &text);
    void removeGalleryImage(int index);
    // kind: "logo", "hero" or "gallery".
    QCoro::Task<void> uploadWebsiteMedia(QString kind);
    QCoro::Task<void> saveWebsiteProfile();

Q_SIGNALS:
    // One step of the page: the view rebuilds from the state.
    void changed();
    // A profile save ended well: the open dialog closes.
    void profileSaved();

private:
    using Alive = std::shared_ptr<bool>;
    QCoro::Task<void> checkAvailability(int generation);
    // Applies a reported status and stores it; raises the write's failure.
    QCoro::Task<void> saveDomainStatus(WebsiteDomainStatus status);
    void addLog(const QString &text);
    // Where the program's own worker serves the site of that id; none
    // elsewhere.
    std::optional<QString> servedHere(const QString &siteId) const;
    // siteId(), with the placeholder name while the field is empty.
    QString shownSiteId() const;
    // The name field takes the name of the recorded domain.
    void showRecordedName();
    void update() { Q_EMIT changed(); }

    WebsiteFieldsService &m_fields;
    std::shared_ptr<PartnerWebsiteWorkerService> m_worker;
    WebsiteWorkerSettings m_workerSettings;
    const Clock &m_clock;
    Opener m_opener;
    LocalSiteAddress m_localSiteAddress;
    QString m_enterpriseId;
    QString m_enterpriseName;
    Alive m_alive = std::make_shared<bool>(true);
    QTimer m_availabilityTimer;

    QString m_siteSlug;
    QString m_slugFieldText;
    QStringList m_logs;
    int m_availabilityGeneration = 0;
    bool m_isPublishing = false;
    bool m_isCheckingAvailability = false;
    std::optional<bool> m_siteAvailable;
    bool m_isCurrentSite = false;
    std::optional<QString> m_availabilityMessage;
    bool m_hasPublishedSite = false;
    bool m_publishedNow = false;
    std::optional<QString> m_savedSiteId;
    std::optional<QString> m_savedPublicDomain;
    bool m_domainCreated = false;
    std::optional<WebsiteDomainStatus> m_domainStatus;
    bool m_isConfiguringDomain = false;
    bool m_isRefreshingDomain = false;
    std::optional<QString> m_domainMessage;
    bool m_hasWebsiteProfile = false;
    WebsiteProfileFields m_profile;
    // Failed: the enterprise document could not be read.
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};

    ProfilePorts m_profilePorts;
    bool m_isSavingProfile = false;
    int m_profileSaveStep = 0;
    bool m_saveIncludesPreview = false;
    bool m_isUploadingMedia = false;
    std::optional<QString> m_profileMessage;
};
