// The state of a showcase website's public domain, as the website worker
// reports it and as the enterprise document stores it ("websiteDomainStatus").
#pragma once

#include "base/value.h"

#include <QString>
#include <QStringList>

#include <optional>

struct WebsiteDomainStatus {
    QString domain;
    bool domainCreated = false;
    QString hostState = QStringLiteral("HOST_UNHOSTED");
    QString ownershipState = QStringLiteral("OWNERSHIP_MISSING");
    QString certState = QStringLiteral("CERT_PREPARING");
    bool connected = false;
    bool reconciling = false; // carried and stored only
    QStringList issues;
    bool hostingerConfigured = false;
    std::optional<QString> hostingerMessage;

    // From a worker reply (the DNS provider's fields inside "hostinger") or
    // from the stored map ("hostingerConfigured", "hostingerMessage").
    // Missing or null keys take the defaults above; a flag is set only by
    // the value true. A text key or "issues" of another kind raises
    // ConversionError.
    static WebsiteDomainStatus fromMap(const ValueMap &map);
    // The stored form, in its fixed key order; "hostingerMessage" only when
    // there is one.
    ValueMap toMap() const;
    // One French line for the whole state.
    QString label() const;

    friend bool operator==(const WebsiteDomainStatus &, const WebsiteDomainStatus &) = default;
};
