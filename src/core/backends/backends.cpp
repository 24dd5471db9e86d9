#include "backends/backends.h"

namespace {
Backends *g_current = nullptr;
Backends g_empty;
}

Backends &Backends::current() { return g_current ? *g_current : g_empty; }

void Backends::setCurrent(Backends *backends) { g_current = backends; }

namespace {
const QString kLocalDomain = QStringLiteral("localhost");
}

QString Backends::websiteWorkerBaseUrl() const
{
    const QString configured = settings.websiteWorkerBaseUrl.trimmed();
    if (!configured.isEmpty() || !websiteHost)
        return configured;
    return websiteHost->baseUrl();
}

QString Backends::publishingDomain() const
{
    const QString configured = settings.publishingDomain.trimmed();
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
