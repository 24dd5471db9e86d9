#include "services/website_fields_service.h"

#include "backends/document_database.h"
#include "records/collections.h"
#include "rules/site_address.h"

QCoro::Task<ValueMap> WebsiteFieldsService::read(QString enterpriseId)
{
    const QString collection = kEnterprises;
    const DocumentSnapshot snapshot = co_await m_database.get(collection, enterpriseId);
    co_return snapshot.exists ? snapshot.data : ValueMap();
}

QCoro::Task<void> WebsiteFieldsService::update(QString enterpriseId, ValueMap fields)
{
    const QString collection = kEnterprises;
    co_await m_database.update(collection, enterpriseId, std::move(fields));
}

QCoro::Task<void> WebsiteFieldsService::recordPublished(QString enterpriseId, WorkerDeploymentResult site)
{
    const QString domain = site.customDomain;
    ValueMap record{{QStringLiteral("websiteSiteId"), site.siteId},
                    {QStringLiteral("websiteSiteUrl"), site.publicUrl},
                    {QStringLiteral("websiteUrl"), siteaddress::publicAddress(domain)},
                    {QStringLiteral("websiteDomainRequested"), domain}};
    if (site.domainStatus && site.domainStatus->domainCreated)
        record.insert(QStringLiteral("websiteCustomDomain"), domain);
    if (site.domainStatus)
        record.insert(QStringLiteral("websiteDomainStatus"), site.domainStatus->toMap());
    co_await update(std::move(enterpriseId), std::move(record));
}

QCoro::Task<void> WebsiteFieldsService::recordDomainStatus(QString enterpriseId, WebsiteDomainStatus status)
{
    ValueMap record{{QStringLiteral("websiteDomainRequested"), status.domain}};
    if (status.domainCreated)
        record.insert(QStringLiteral("websiteCustomDomain"), status.domain);
    if (status.connected)
        record.insert(QStringLiteral("websiteUrl"), siteaddress::publicAddress(status.domain));
    record.insert(QStringLiteral("websiteDomainStatus"), status.toMap());
    co_await update(std::move(enterpriseId), std::move(record));
}
