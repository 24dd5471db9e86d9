/*
 * Reads and writes the website fields of an enterprise document. StoredWebsite::fromDocument turns
 * a read document into typed fields, with WebsiteProfileFields holding the profile texts in kKeys
 * order, and saveProfile writes them back in that same order. recordPublished and
 * recordDomainStatus store what the website worker returned, setting the custom domain and the
 * public address only when the status confirms them. Every write goes through update, which passes
 * a partial map of fields to the database for the document with the enterprise's id.
 */
#include "services/website_fields_service.h"

#include "backends/document_database.h"
#include "records/collections.h"
#include "records/record_fields.h"
#include "rules/site_address.h"

namespace {

// Trimmed text, empty when absent; another kind raises.
QString trimmedText(const ValueMap &map, const QString &key) { return fields::textOr(map, key, QString()).trimmed(); }

} // namespace

// The order binds the two directions: texts[i] is the value stored under kKeys[i], so texts[6] is
// "openingHours" both when read and when saved.
const QStringList WebsiteProfileFields::kKeys{QStringLiteral("phone"),        QStringLiteral("whatsapp"),
                                              QStringLiteral("email"),        QStringLiteral("address"),
                                              QStringLiteral("city"),         QStringLiteral("country"),
                                              QStringLiteral("openingHours"), QStringLiteral("latitude"),
                                              QStringLiteral("longitude"),    QStringLiteral("instagram"),
                                              QStringLiteral("facebook"),     QStringLiteral("tiktok"),
                                              QStringLiteral("snapchat")};

StoredWebsite StoredWebsite::fromDocument(const ValueMap &data)
{
    StoredWebsite stored;
    const std::optional<QString> siteIdText = fields::optionalText(data, QStringLiteral("websiteSiteId"));
    // A site id made only of spaces leaves siteId unset, while the text fields below become empty
    // strings.
    if (siteIdText && !siteIdText->trimmed().isEmpty())
        stored.siteId = siteIdText->trimmed();
    stored.siteUrl = trimmedText(data, QStringLiteral("websiteUrl"));
    stored.customDomain = trimmedText(data, QStringLiteral("websiteCustomDomain"));
    stored.requestedDomain = trimmedText(data, QStringLiteral("websiteDomainRequested"));
    const Value statusValue = data.value(QStringLiteral("websiteDomainStatus"));
    // A status that is not a map is ignored, which leaves domainStatus empty.
    if (const ValueMap *status = statusValue.mapIf())
        stored.domainStatus = WebsiteDomainStatus::fromMap(*status);
    const Value profileValue = data.value(QStringLiteral("websiteProfile"));
    const ValueMap profileMap = profileValue.isMap() ? profileValue.toMap() : ValueMap();
    // hasProfile tells an absent or non-map "websiteProfile" apart from a present one; in the
    // first case the profile values are read from an empty map.
    stored.hasProfile = profileValue.isMap();

    WebsiteProfileFields &profile = stored.profile;
    // Every key appends an entry, even when its value is missing, so texts has exactly
    // kKeys.size() elements.
    for (const QString &key : WebsiteProfileFields::kKeys)
        profile.texts.append(profileMap.value(key).textForm());
    // Description, slogan and logo are read from the document's top level, not from the profile
    // map; the hero and gallery addresses are read from the profile map.
    profile.description = fields::textOr(data, QStringLiteral("description"), QString());
    profile.slogan = fields::textOr(data, QStringLiteral("slogan"), QString());
    profile.logoUrl = fields::optionalText(data, QStringLiteral("logoUrl"));
    profile.heroImageUrl = fields::optionalText(profileMap, QStringLiteral("heroImageUrl"));
    // A value, named: a pointer into the map's answer must outlive the statement.
    const Value galleryValue = profileMap.value(QStringLiteral("galleryImageUrls"));
    if (const ValueList *gallery = galleryValue.listIf()) {
        // Gallery entries that are not text are skipped, so positions can differ from the stored
        // list.
        for (const Value &v : *gallery) {
            if (const std::optional<QString> text = v.textIf())
                profile.galleryImageUrls.append(*text);
        }
    }
    return stored;
}

QCoro::Task<ValueMap> WebsiteFieldsService::read(QString enterpriseId)
{
    const QString collection = kEnterprises;
    const DocumentSnapshot snapshot = co_await m_database.get(collection, enterpriseId);
    // A missing document reads as an empty map, not as a failure.
    co_return snapshot.exists ? snapshot.data : ValueMap();
}

QCoro::Task<void> WebsiteFieldsService::update(QString enterpriseId, ValueMap fields)
{
    const QString collection = kEnterprises;
    co_await m_database.update(collection, enterpriseId, std::move(fields));
}

QCoro::Task<void> WebsiteFieldsService::saveProfile(QString enterpriseId, WebsiteProfileFields edited, DateTime at)
{
    ValueMap profile;
    for (int i = 0; i < WebsiteProfileFields::kKeys.size(); ++i)
        profile.insert(WebsiteProfileFields::kKeys.at(i), edited.texts.value(i).trimmed());
    profile.insert(QStringLiteral("heroImageUrl"), fields::optionalValue(edited.heroImageUrl));
    ValueList gallery;
    for (const QString &address : std::as_const(edited.galleryImageUrls))
        gallery.append(address);
    profile.insert(QStringLiteral("galleryImageUrls"), gallery);
    // The whole "websiteProfile" map is written as one value, gallery included, with updatedAt
    // taken from the caller's time.
    ValueMap record{{QStringLiteral("description"), edited.description.trimmed()},
                    {QStringLiteral("slogan"), edited.slogan.trimmed()},
                    {QStringLiteral("logoUrl"), fields::optionalValue(edited.logoUrl)},
                    {QStringLiteral("websiteProfile"), profile},
                    {QStringLiteral("updatedAt"), at.toIso8601()}};
    co_await update(std::move(enterpriseId), std::move(record));
}

QCoro::Task<void> WebsiteFieldsService::recordPublished(QString enterpriseId, WorkerDeploymentResult site)
{
    const QString domain = site.customDomain;
    // websiteUrl is derived from the requested domain through siteaddress::publicAddress, while
    // websiteSiteUrl keeps the worker's publicUrl as given.
    ValueMap record{{QStringLiteral("websiteSiteId"), site.siteId},
                    {QStringLiteral("websiteSiteUrl"), site.publicUrl},
                    {QStringLiteral("websiteUrl"), siteaddress::publicAddress(domain)},
                    {QStringLiteral("websiteDomainRequested"), domain}};
    // The custom domain is written only when the worker reports the domain created; without a
    // status, neither it nor websiteDomainStatus is written, so earlier values stay.
    if (site.domainStatus && site.domainStatus->domainCreated)
        record.insert(QStringLiteral("websiteCustomDomain"), domain);
    if (site.domainStatus)
        record.insert(QStringLiteral("websiteDomainStatus"), site.domainStatus->toMap());
    co_await update(std::move(enterpriseId), std::move(record));
}

QCoro::Task<void> WebsiteFieldsService::recordDomainStatus(QString enterpriseId, WebsiteDomainStatus status)
{
    // The requested domain and the full status are always written; the custom domain needs
    // domainCreated and the public address needs connected, so a domain that is created but not
    // yet connected keeps the earlier websiteUrl.
    ValueMap record{{QStringLiteral("websiteDomainRequested"), status.domain}};
    if (status.domainCreated)
        record.insert(QStringLiteral("websiteCustomDomain"), status.domain);
    if (status.connected)
        record.insert(QStringLiteral("websiteUrl"), siteaddress::publicAddress(status.domain));
    record.insert(QStringLiteral("websiteDomainStatus"), status.toMap());
    co_await update(std::move(enterpriseId), std::move(record));
}
