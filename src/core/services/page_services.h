// What the pages of a run use besides the account, data and applications
// services, over one set of backends: the documents' files and the records'
// attachments, the image host's client and its folder, the message board,
// the website page's fields and its worker client, the operator's first
// sign-up, the application viewer's private storage; with the installation
// settings, the clock and the outbox folder. The pages reach
// them through their context and never the backends themselves. Each
// service is made on first use.
#pragma once

#include "base/clock.h"
#include "base/installation_settings.h"

#include <QString>

#include <memory>
#include <optional>

struct Backends;
class AttachmentsService;
class ImgBBService;
class NotificationService;
class OperatorSetup;
class PartnerWebsiteWorkerService;
class R2Service;
class WebsiteFieldsService;

class PageServices {
public:
    explicit PageServices(Backends &backends);
    ~PageServices();
    PageServices(const PageServices &) = delete;
    PageServices &operator=(const PageServices &) = delete;

    const InstallationSettings &settings() const;
    // The backends' clock (a fixed one in tests), else the system's.
    const Clock &clock() const;
    // On the embedded default, the folder that receives the password-reset
    // messages; empty on the cloud.
    QString outboxDir() const;

    // The documents' files in the run's object store.
    R2Service &r2();
    // The records' documents, over r2().
    AttachmentsService &attachments();
    ImgBBService &imgbb();
    // The folder of the embedded image host, whose files the pictures may
    // be read from (PictureSource); empty on the cloud.
    QString imagesFolder() const;
    NotificationService &notifications();
    WebsiteFieldsService &websiteFields();
    OperatorSetup &operatorSetup();
    // A client of the installation's website worker, else of the program's
    // own (started by this call), with the domains that go with it.
    std::shared_ptr<PartnerWebsiteWorkerService> websiteWorker();
    // Where the program's own worker serves a site, by the site's id (the
    // embedded default); none elsewhere (Backends::localSiteAddress).
    std::optional<QString> localSiteAddress(const QString &siteId) const;
    // The application viewer's storage folder ("web" in the data folder),
    // created owner-only; empty when it cannot be.
    QString applicationStorageFolder() const;

private:
    Backends &m_backends;
    std::unique_ptr<R2Service> m_r2;
    std::unique_ptr<AttachmentsService> m_attachments;
    std::unique_ptr<ImgBBService> m_imgbb;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<WebsiteFieldsService> m_websiteFields;
    std::unique_ptr<OperatorSetup> m_operatorSetup;
};
