/*
 * Reads and writes a website domain status and turns it into one French status line. fromMap
 * accepts the DNS provider's fields either nested under "hostinger" or flat, while toMap always
 * writes the flat form, so one pass turns a worker reply into the stored shape. label ranks the
 * states: a connected domain comes first, then a message naming the missing token, then each
 * earlier stage of setup.
 */
#include "records/website_domain_status.h"

#include "records/record_fields.h"

namespace {

// Unlike fields::flagOr, a missing, null or non-boolean value gives false instead of raising.
bool isTrue(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    return v && v->isBool() && v->toBool();
}

} // namespace

WebsiteDomainStatus WebsiteDomainStatus::fromMap(const ValueMap &map)
{
    WebsiteDomainStatus s;
    s.domain = fields::textOr(map, QStringLiteral("domain"), QString());
    s.domainCreated = isTrue(map, QStringLiteral("domainCreated"));
    // Passing the member's own initializer as the fallback keeps the struct default, such as
    // "HOST_UNHOSTED", when the key is absent.
    s.hostState = fields::textOr(map, QStringLiteral("hostState"), s.hostState);
    s.ownershipState = fields::textOr(map, QStringLiteral("ownershipState"), s.ownershipState);
    s.certState = fields::textOr(map, QStringLiteral("certState"), s.certState);
    s.connected = isTrue(map, QStringLiteral("connected"));
    s.reconciling = isTrue(map, QStringLiteral("reconciling"));
    s.issues = fields::textList(map, QStringLiteral("issues"));
    const Value *hostinger = map.find(QStringLiteral("hostinger"));
    // A "hostinger" value that is a map wins entirely over the flat keys; any other value there
    // falls back to the flat keys without raising.
    if (const ValueMap *wire = hostinger ? hostinger->mapIf() : nullptr) {
        s.hostingerConfigured = isTrue(*wire, QStringLiteral("configured"));
        s.hostingerMessage = fields::optionalText(*wire, QStringLiteral("reason"));
    } else {
        s.hostingerConfigured = isTrue(map, QStringLiteral("hostingerConfigured"));
        s.hostingerMessage = fields::optionalText(map, QStringLiteral("hostingerMessage"));
    }
    return s;
}

ValueMap WebsiteDomainStatus::toMap() const
{
    ValueMap map{
        {QStringLiteral("domain"), domain},
        {QStringLiteral("domainCreated"), domainCreated},
        {QStringLiteral("hostState"), hostState},
        {QStringLiteral("ownershipState"), ownershipState},
        {QStringLiteral("certState"), certState},
        {QStringLiteral("connected"), connected},
        {QStringLiteral("reconciling"), reconciling},
        {QStringLiteral("issues"), Value(issues)},
        {QStringLiteral("hostingerConfigured"), hostingerConfigured},
    };
    if (hostingerMessage)
        map.insert(QStringLiteral("hostingerMessage"), *hostingerMessage);
    return map;
}

QString WebsiteDomainStatus::label() const
{
    if (connected)
        return QStringLiteral("Connecté · SSL actif");
    if (hostingerMessage && hostingerMessage->contains(QLatin1String("HOSTINGER_API_TOKEN")))
        return QStringLiteral("Configuration Hostinger requise");
    if (!domainCreated)
        return QStringLiteral("Préparation du domaine");
    if (!hostingerConfigured)
        return QStringLiteral("DNS en attente");
    // With the domain created, DNS configured, no connection and the default "CERT_PREPARING", the
    // result is "DNS configuré · SSL en validation"; ownership is checked only after the
    // certificate has left these states.
    if (certState == QLatin1String("CERT_VALIDATING") || certState == QLatin1String("CERT_PREPARING"))
        return QStringLiteral("DNS configuré · SSL en validation");
    if (certState == QLatin1String("CERT_PROPAGATING"))
        return QStringLiteral("Certificat SSL en propagation");
    if (ownershipState != QLatin1String("OWNERSHIP_ACTIVE"))
        return QStringLiteral("Vérification DNS en cours");
    // When ownership is active but the domain is not connected, HOST_ACTIVE reads as still
    // configuring, and any other host state falls through to DNS propagation.
    if (hostState == QLatin1String("HOST_ACTIVE"))
        return QStringLiteral("Configuration en cours");
    return QStringLiteral("DNS en propagation");
}
