// The website fields of an enterprise's own document ("Entreprises"/<id>),
// read and written for the website page: one read of the whole document,
// and the stored form of the website's profile, of a published site and of
// its domain's state, read and written here and nowhere else.
#pragma once

#include "base/date_time.h"
#include "base/value.h"
#include "services/partner_website_worker_service.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class DocumentDatabase;

// What the website's profile editor shows and saves: the enterprise's
// description, slogan and logo, and its "websiteProfile".
struct WebsiteProfileFields {
    static const QStringList kKeys; // the thirteen texts of "websiteProfile", in order
    static constexpr int kGalleryLimit = 6;
    QString description;
    QString slogan;
    QStringList texts; // one per key of kKeys
    std::optional<QString> logoUrl;
    std::optional<QString> heroImageUrl;
    QStringList galleryImageUrls;
};

// The website fields as the enterprise's document stores them.
struct StoredWebsite {
    std::optional<QString> siteId; // "websiteSiteId", trimmed; none when blank
    QString siteUrl;               // "websiteUrl", trimmed
    QString customDomain;          // "websiteCustomDomain", trimmed
    QString requestedDomain;       // "websiteDomainRequested", trimmed
    std::optional<WebsiteDomainStatus> domainStatus;
    bool hasProfile = false; // whether "websiteProfile" is a map
    WebsiteProfileFields profile;

    // Every field read from the document; a field of the wrong kind raises.
    static StoredWebsite fromDocument(const ValueMap &document);
};

class WebsiteFieldsService {
public:
    explicit WebsiteFieldsService(DocumentDatabase &database) : m_database(database) {}

    // The document's fields, an empty map when it does not exist. Raises
    // the database's failures.
    QCoro::Task<ValueMap> read(QString enterpriseId);
    // Writes the profile (its texts trimmed) and "updatedAt" = at, leaving
    // the other fields as they are. Raises the database's failures.
    QCoro::Task<void> saveProfile(QString enterpriseId, WebsiteProfileFields edited, DateTime at);
    // A site the worker published or already held: "websiteSiteId",
    // "websiteSiteUrl", the public address ("websiteUrl") and the domain
    // asked for; the domain as created ("websiteCustomDomain") and its state
    // when the worker gave them. Raises the database's failures.
    QCoro::Task<void> recordPublished(QString enterpriseId, WorkerDeploymentResult site);
    // The domain's state as the worker last gave it, with the public
    // address once the domain is connected. Raises the database's failures.
    QCoro::Task<void> recordDomainStatus(QString enterpriseId, WebsiteDomainStatus status);

private:
    // Writes the given fields, leaving the others as they are.
    QCoro::Task<void> update(QString enterpriseId, ValueMap fields);

    DocumentDatabase &m_database;
};
