/*
 * Derives the website worker's address and the domains from the settings, falling back to the
 * program's own worker when one runs. Each setting is trimmed, and a non-empty one always wins.
 */
#include "backends/backends.h"

#include "rules/site_address.h"

namespace {
const QString kLocalDomain = QStringLiteral("localhost");
}

QString Backends::websiteWorkerBaseUrl() const
{
    const QString configured = settings.websiteWorkerBaseUrl.trimmed();
    // A configured address wins; with none and no local worker, the empty string means no worker.
    if (!configured.isEmpty() || !websiteHost)
        return configured;
    return websiteHost->baseUrl();
}

QString Backends::publishingDomain() const
{
    const QString configured = settings.publishingDomain.trimmed();
    // Empty setting with a local worker gives "localhost"; without one, the empty string.
    return configured.isEmpty() && websiteHost ? kLocalDomain : configured;
}

QString Backends::hostingDefaultDomain() const
{
    const QString configured = settings.hostingDefaultDomain.trimmed();
    return configured.isEmpty() && websiteHost ? kLocalDomain : configured;
}

QString Backends::siteAddress(const QString &address) const
{
    return websiteHost ? websiteHost->servedAddress(address) : address;
}

std::optional<QString> Backends::localSiteAddress(const QString &siteId) const
{
    if (!websiteHost)
        return std::nullopt;
    // The hosting address is built on the hosting default domain, then turned into the worker's
    // served address.
    return siteAddress(siteaddress::hostingAddress(siteId, hostingDefaultDomain()));
}
