/*
 * Turns a typed site name into a subdomain slug and builds the site id, domains and addresses that
 * derive from it. normalizeSlug removes a scheme, the known domain suffixes and the site-id
 * prefix. It then folds accented letters, collapses every other character into a single hyphen and
 * trims the result to a length limit. typingSlug keeps a trailing hyphen visible while the user
 * types, siteIdError checks a finished slug, and the remaining helpers put domains together or
 * take them apart.
 */
#include "rules/site_address.h"

#include "base/text.h"

#include <QRegularExpression>

namespace siteaddress {

namespace {

// Shown in place of an empty slug.
const QString kUnsetName = QStringLiteral("votre-site");

// Removes a final "." + domain, with or without a final "/".
QString withoutDomainSuffix(const QString &text, const QString &domain)
{
    // An empty domain would make the suffix a lone ".", so nothing is removed.
    if (domain.isEmpty())
        return text;
    // Lower-cased because the text it is matched against has already been lower-cased.
    const QString suffix = QLatin1Char('.') + domain.toLower();
    const QString withSlash = suffix + QLatin1Char('/');
    // The slash form is tested first because a text ending in "/" never ends with the bare suffix.
    if (text.endsWith(withSlash))
        return text.chopped(withSlash.size());
    if (text.endsWith(suffix))
        return text.chopped(suffix.size());
    return text;
}

// The accented letters with a plain form; any other letter outside a-z
// becomes part of a "-" run.
QString plainLetter(QChar c)
{
    switch (c.unicode()) {
    case 0x00E0:
    case 0x00E1:
    case 0x00E2:
    case 0x00E4:
    case 0x00E3: return QStringLiteral("a");
    case 0x00E7: return QStringLiteral("c");
    case 0x00E8:
    case 0x00E9:
    case 0x00EA:
    case 0x00EB: return QStringLiteral("e");
    case 0x00EC:
    case 0x00ED:
    case 0x00EE:
    case 0x00EF: return QStringLiteral("i");
    case 0x00F1: return QStringLiteral("n");
    case 0x00F2:
    case 0x00F3:
    case 0x00F4:
    case 0x00F6:
    case 0x00F5: return QStringLiteral("o");
    case 0x00F9:
    case 0x00FA:
    case 0x00FB:
    case 0x00FC: return QStringLiteral("u");
    case 0x00FD:
    case 0x00FF: return QStringLiteral("y");
    // The two-letter forms are walked character by character by the caller, so both letters are
    // kept.
    case 0x0153: return QStringLiteral("oe");
    case 0x00E6: return QStringLiteral("ae");
    // Any other character is returned unchanged, and the caller keeps it only if it is a-z or 0-9.
    default: return QString(c);
    }
}

bool isPlainLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool matchesWhole(const QRegularExpression &re, const QString &text) { return re.match(text).hasMatch(); }

} // namespace

int slugLimit(bool hasSavedSiteId) { return hasSavedSiteId ? kDomainLabelMaxLength : kNewSiteMaxLength; }

QString normalizeSlug(const QString &text, const QString &publishingDomain, const QString &hostingDefaultDomain,
                      int maxLength)
{
    QString s = trimText(text).toLower();
    for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
        if (s.startsWith(scheme)) {
            s.remove(0, scheme.size());
            break;
        }
    }
    // Each domain suffix is removed at most once, the publishing domain first.
    s = withoutDomainSuffix(s, publishingDomain);
    s = withoutDomainSuffix(s, hostingDefaultDomain);
    if (s.startsWith(kSiteIdPrefix))
        s.remove(0, kSiteIdPrefix.size());

    // Plain letters, then every run of other characters (and of "-") as one
    // "-"; a surrogate pair is two other characters of one run.
    QString out;
    out.reserve(s.size());
    // "Café  Été!" lower-cases to "café  été!", folds to "cafe-ete-" and loses the final hyphen
    // below, giving "cafe-ete".
    for (const QChar c : s) {
        const QString plain = plainLetter(c);
        for (const QChar p : plain) {
            if (isPlainLetterOrDigit(p))
                out.append(p);
            else if (!out.endsWith(u'-'))
                out.append(u'-');
        }
    }
    while (out.startsWith(u'-'))
        out.remove(0, 1);
    while (out.endsWith(u'-'))
        out.chop(1);
    // A negative maxLength means no limit. The cut can leave a final hyphen, which is dropped, so
    // "ab-cd" with limit 3 gives "ab".
    if (maxLength >= 0 && out.size() > maxLength) {
        out.truncate(maxLength);
        while (out.endsWith(u'-'))
            out.chop(1);
    }
    return out;
}

QString typingSlug(const QString &typed, const QString &normalized, int maxLength)
{
    // No hyphen is added once the slug has reached the limit, or when either text is empty.
    if (typed.isEmpty() || normalized.isEmpty() || (maxLength >= 0 && normalized.size() >= maxLength))
        return normalized;
    // Only the last typed character decides. Typed "mon " normalizes to "mon" but is shown as
    // "mon-", so the separator is not lost while typing.
    const QString last = plainLetter(typed.back().toLower());
    for (const QChar c : last) {
        if (!isPlainLetterOrDigit(c))
            return normalized + u'-';
    }
    return normalized;
}

QString siteId(const QString &slug, const std::optional<QString> &savedSiteId)
{
    // A saved site id is kept as it is; only a new site derives its id from the slug.
    return savedSiteId ? *savedSiteId : kSiteIdPrefix + slug;
}

QString shownSlug(const QString &slug) { return slug.isEmpty() ? kUnsetName : slug; }

QString publicDomain(const QString &slug, const QString &publishingDomain)
{
    return shownSlug(slug) + QLatin1Char('.') + publishingDomain;
}

bool isDomainLabel(const QString &name)
{
    // A single DNS label: 1 to 63 characters of a-z, 0-9 and hyphen, with no hyphen at either end.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?")));
    return matchesWhole(re, name);
}

bool isNewSiteId(const QString &siteId)
{
    // The fixed prefix followed by 1 to 22 label characters, with no hyphen at either end.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("brivane-[a-z0-9](?:[a-z0-9-]{0,20}[a-z0-9])?")));
    return matchesWhole(re, siteId);
}

std::optional<QString> siteIdError(const QString &slug, const std::optional<QString> &savedSiteId)
{
    if (slug.isEmpty())
        return QStringLiteral("Saisis le nom du sous-domaine.");
    if (!isDomainLabel(slug))
        return QStringLiteral("Utilise des lettres minuscules, chiffres et tirets.");
    // The length and the id pattern are checked only when there is no saved id; with a saved id,
    // any valid label passes.
    if (!savedSiteId && (slug.size() > kNewSiteMaxLength || !isNewSiteId(siteId(slug, savedSiteId))))
        return QStringLiteral("Le nom choisi dépasse la limite du site Firebase.");
    return std::nullopt;
}

QString publicAddress(const QString &domain) { return QStringLiteral("https://") + domain; }

QString hostingAddress(const QString &siteId, const QString &hostingDefaultDomain)
{
    return publicAddress(siteId + QLatin1Char('.') + hostingDefaultDomain);
}

std::optional<QString> savedPublicDomain(const QString &customDomain, const QString &requestedDomain,
                                         const std::optional<QString> &savedSiteId, const QString &publishingDomain)
{
    // Order of preference: the custom domain, then the requested one, then one built from a saved
    // id that carries the prefix. A saved id of any other form gives none.
    if (!customDomain.isEmpty())
        return customDomain;
    if (!requestedDomain.isEmpty())
        return requestedDomain;
    if (savedSiteId && savedSiteId->startsWith(kSiteIdPrefix))
        return savedSiteId->mid(kSiteIdPrefix.size()) + QLatin1Char('.') + publishingDomain;
    return std::nullopt;
}

QString slugOfPublicDomain(const QString &domain, const QString &publishingDomain)
{
    const QString suffix = QLatin1Char('.') + publishingDomain;
    // A domain without the suffix, or any domain when the publishing domain is empty, is returned
    // whole.
    return !publishingDomain.isEmpty() && domain.endsWith(suffix) ? domain.chopped(suffix.size()) : domain;
}

} // namespace siteaddress
