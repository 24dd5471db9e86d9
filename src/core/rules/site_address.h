// The showcase website's address rules: how a typed name becomes the
// sub-domain name, which names are accepted, and the site id, public domain
// and addresses that follow from it. Pure; the publishing domain and the
// hosting default domain are installation settings the callers pass in.
#pragma once

#include <QString>

#include <optional>

namespace siteaddress {

// The prefix of every site id on the hosting service.
inline constexpr QLatin1StringView kSiteIdPrefix{"brivane-"};
// A name's length limit while the enterprise has no recorded site id (a site
// id has at most 30 characters with the prefix), and once it has one (one
// DNS label).
inline constexpr int kNewSiteMaxLength = 22;
inline constexpr int kDomainLabelMaxLength = 63;

// The limit of the typed name: 22 without a recorded site id, 63 with one.
int slugLimit(bool hasSavedSiteId);

// Any text (a name, a pasted address) to a valid name: lower case, without
// "http(s)://", without a final ".<publishing domain>" or ".<hosting default
// domain>" (with or without "/"), without a leading "brivane-", the French
// accented letters made plain, every other run of characters one "-", no
// "-" at either end, cut to maxLength.
QString normalizeSlug(const QString &text, const QString &publishingDomain, const QString &hostingDefaultDomain,
                      int maxLength = kNewSiteMaxLength);
// The name field's text while the user types: the normalised name, and one
// "-" after it when the typed text ends with a separator (a space, a "-", any
// character with no plain form) and the name has room for more, so that a
// name of several words can be typed key by key. The name itself (site id,
// domain, checks, records) stays the normalised one.
QString typingSlug(const QString &typed, const QString &normalized, int maxLength);

// The name, or "votre-site" while it is empty.
QString shownSlug(const QString &slug);
// The recorded site id when there is one, else "brivane-" and the name.
QString siteId(const QString &slug, const std::optional<QString> &savedSiteId);
// The name (or "votre-site" when empty), "." and the publishing domain.
QString publicDomain(const QString &slug, const QString &publishingDomain);
// One DNS label, and a site id of at most 30 characters.
bool isDomainLabel(const QString &name);
bool isNewSiteId(const QString &siteId);
// Why the name cannot be used, or none.
std::optional<QString> siteIdError(const QString &slug, const std::optional<QString> &savedSiteId);

// "https://" and the domain.
QString publicAddress(const QString &domain);
// The site's address on the hosting default domain.
QString hostingAddress(const QString &siteId, const QString &hostingDefaultDomain);

// The public domain an enterprise document records (its values trimmed):
// the custom domain, else the requested one, else the name of a
// "brivane-" site id under the publishing domain, else none.
std::optional<QString> savedPublicDomain(const QString &customDomain, const QString &requestedDomain,
                                         const std::optional<QString> &savedSiteId, const QString &publishingDomain);
// The name field's text for a recorded public domain: the domain without a
// final ".<publishing domain>", otherwise as it is.
QString slugOfPublicDomain(const QString &domain, const QString &publishingDomain);

} // namespace siteaddress
