/*
 * Builds each service over the shared backends the first time its accessor is called, then keeps
 * it for the object's lifetime, so repeated calls return the same instance. websiteWorker is the
 * exception: each call builds a new client from the backends' current worker address and domains.
 * attachments() builds on r2(), so its first call also creates the object-store service. settings,
 * clock, outboxDir, imagesFolder and localSiteAddress forward to the backends without caching
 * anything.
 */
#include "services/page_services.h"

#include "backends/backends.h"
#include "backends/embedded/private_files.h"
#include "services/attachments_service.h"
#include "services/notification_service.h"
#include "services/operator_setup.h"
#include "services/partner_website_worker_service.h"
#include "services/r2_service.h"
#include "services/website_fields_service.h"

#include <QDir>

PageServices::PageServices(Backends &backends) : m_backends(backends) {}

PageServices::~PageServices() = default;

const InstallationSettings &PageServices::settings() const { return m_backends.settings; }

// Falls back to the system clock when the backends carry none.
const Clock &PageServices::clock() const { return m_backends.clock ? *m_backends.clock : Clock::system(); }

QString PageServices::outboxDir() const { return m_backends.outboxDir; }

R2Service &PageServices::r2()
{
    // The R2 service receives the clock at creation, so a later change to the backends' clock does
    // not reach it.
    if (!m_r2)
        m_r2 = std::make_unique<R2Service>(m_backends.storage, clock());
    return *m_r2;
}

AttachmentsService &PageServices::attachments()
{
    if (!m_attachments)
        m_attachments = std::make_unique<AttachmentsService>(r2());
    return *m_attachments;
}

// With no image host in the backends, the folder is empty.
QString PageServices::imagesFolder() const { return m_backends.images ? m_backends.images->localFolder() : QString(); }

ImgBBService &PageServices::imgbb()
{
    if (!m_imgbb)
        m_imgbb = std::make_unique<ImgBBService>(m_backends.images);
    return *m_imgbb;
}

NotificationService &PageServices::notifications()
{
    if (!m_notifications)
        m_notifications = std::make_unique<NotificationService>(m_backends);
    return *m_notifications;
}

WebsiteFieldsService &PageServices::websiteFields()
{
    if (!m_websiteFields)
        m_websiteFields = std::make_unique<WebsiteFieldsService>(*m_backends.database);
    return *m_websiteFields;
}

OperatorSetup &PageServices::operatorSetup()
{
    if (!m_operatorSetup)
        m_operatorSetup = std::make_unique<OperatorSetup>(m_backends);
    return *m_operatorSetup;
}

std::shared_ptr<PartnerWebsiteWorkerService> PageServices::websiteWorker()
{
    // The address and domains are read anew on each call, and the shared pointer lets the caller
    // keep the client beyond this object.
    WebsiteWorkerSettings worker{m_backends.websiteWorkerBaseUrl(), m_backends.publishingDomain(),
                                 m_backends.hostingDefaultDomain()};
    return std::make_shared<PartnerWebsiteWorkerService>(*m_backends.accounts, std::move(worker));
}

std::optional<QString> PageServices::localSiteAddress(const QString &siteId) const
{
    return m_backends.localSiteAddress(siteId);
}

QString PageServices::applicationStorageFolder() const
{
    const QString folder = QDir(m_backends.settings.dataDirectory()).filePath(QStringLiteral("web"));
    // privatefiles::folder reports whether the folder is available as owner-only. When it reports
    // false, callers get an empty path and not a folder they should not use.
    return privatefiles::folder(folder) ? folder : QString();
}
