/*
 * Turns the page model's state and a domain status into what the website page paints: theme
 * colours for tones, French labels, progress fractions, button states and small records such as
 * launch steps, state tiles, badges and save progress. Each function only reads its arguments (an
 * optional WebsiteDomainStatus, flags, or a WebsitePageModel through const access) and returns a
 * value, with no state kept between calls. A missing status is read as empty state strings, so
 * each label function falls to its default text. isConnected, isVerified and isUnderWay are the
 * shared tests that the progress, the launch steps, the accent and the domain button build on.
 */
#include "websites/website_views.h"

#include "kit/theme.h"
#include "rules/site_address.h"

#include <QtMath>

namespace websiteview {

namespace {

// Exact, case-sensitive match against each option in turn; an empty option list gives false.
bool isAnyOf(const QString &value, std::initializer_list<const char *> options)
{
    for (const char *option : options) {
        if (value == QLatin1String(option))
            return true;
    }
    return false;
}

} // namespace

// The final default-constructed colour is reached only for a value outside the listed tones.
QColor color(Tone tone)
{
    switch (tone) {
    case Tone::Green: return theme::kAccent;
    case Tone::Amber: return theme::kWarning700;
    case Tone::Slate: return theme::kMutedText;
    case Tone::Red: return theme::kError700;
    case Tone::Grey: return theme::kSlate400;
    case Tone::LightGreen: return theme::kAccent300;
    case Tone::DeepGreen: return theme::kAccent800;
    case Tone::DarkGreen: return theme::kAccent700;
    }
    return {};
}

bool isConnected(const std::optional<WebsiteDomainStatus> &status) { return status && status->connected; }

// Both the host and the ownership must be active; a missing status is never verified.
bool isVerified(const std::optional<WebsiteDomainStatus> &status)
{
    return status && status->hostState == QLatin1String("HOST_ACTIVE")
           && status->ownershipState == QLatin1String("OWNERSHIP_ACTIVE");
}

bool isUnderWay(const std::optional<WebsiteDomainStatus> &status)
{
    return status && status->domainCreated && status->hostingerConfigured;
}

// Tests run from the most to the least advanced state and the first match wins: a status with
// hostingerConfigured set and hostState "HOST_ACTIVE" but ownership not active gives 0.76, not
// 0.58. The separate domainCreated flag lifts progress to 0.38 even when the status has not yet
// reported the domain. Without a published site the result is 0 whatever the status says.
double domainProgress(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status, bool domainCreated)
{
    if (!hasPublishedSite)
        return 0;
    if (!status)
        return 0.22;
    if (status->connected)
        return 1.0;
    if (status->ownershipState == QLatin1String("OWNERSHIP_ACTIVE"))
        return 0.88;
    if (status->hostState == QLatin1String("HOST_ACTIVE"))
        return 0.76;
    if (status->hostingerConfigured)
        return 0.58;
    if (status->domainCreated || domainCreated)
        return 0.38;
    return 0.22;
}

// Any state not listed, including a missing status, reads "En vérification".
QString hostStateLabel(const std::optional<WebsiteDomainStatus> &status)
{
    const QString state = status ? status->hostState : QString();
    if (state == QLatin1String("HOST_ACTIVE"))
        return QStringLiteral("Connecté");
    if (state == QLatin1String("HOST_UNHOSTED"))
        return QStringLiteral("En attente du DNS");
    if (state == QLatin1String("HOST_MISMATCH"))
        return QStringLiteral("Cible DNS à vérifier");
    if (state == QLatin1String("HOST_CONFLICT"))
        return QStringLiteral("Conflit DNS à résoudre");
    if (state == QLatin1String("HOST_UNREACHABLE"))
        return QStringLiteral("Domaine inaccessible");
    return QStringLiteral("En vérification");
}

QString ownershipStateLabel(const std::optional<WebsiteDomainStatus> &status)
{
    const QString state = status ? status->ownershipState : QString();
    if (state == QLatin1String("OWNERSHIP_ACTIVE"))
        return QStringLiteral("Validée");
    if (state == QLatin1String("OWNERSHIP_PENDING"))
        return QStringLiteral("Vérification en cours");
    if (state == QLatin1String("OWNERSHIP_MISSING"))
        return QStringLiteral("En attente");
    if (isAnyOf(state, {"OWNERSHIP_MISMATCH", "OWNERSHIP_CONFLICT"}))
        return QStringLiteral("Vérification requise");
    if (state == QLatin1String("OWNERSHIP_UNREACHABLE"))
        return QStringLiteral("Domaine inaccessible");
    return QStringLiteral("En vérification");
}

// Unknown or missing certificate states read "En attente".
QString certificateStateLabel(const std::optional<WebsiteDomainStatus> &status)
{
    const QString state = status ? status->certState : QString();
    if (state == QLatin1String("CERT_ACTIVE"))
        return QStringLiteral("Sécurisé");
    if (state == QLatin1String("CERT_EXPIRING_SOON"))
        return QStringLiteral("Renouvellement automatique");
    if (isAnyOf(state, {"CERT_PREPARING", "CERT_VALIDATING"}))
        return QStringLiteral("Préparation");
    if (state == QLatin1String("CERT_PROPAGATING"))
        return QStringLiteral("Activation");
    if (state == QLatin1String("CERT_EXPIRED"))
        return QStringLiteral("Certificat à renouveler");
    return QStringLiteral("En attente");
}

QString heroChipText(bool hasPublishedSite, bool connected)
{
    if (!hasPublishedSite)
        return QStringLiteral("PRÊT POUR LE LANCEMENT");
    return connected ? QStringLiteral("VOTRE SITE EST SÉCURISÉ") : QStringLiteral("MISE EN LIGNE EN COURS");
}

// Each bar's delay grows by kStepBarStepMs, so the three bars fill one after another; the second
// step is done once the domain is verified, the third only once it is connected.
std::array<LaunchStep, 3> launchSteps(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status)
{
    return {LaunchStep{QStringLiteral("Site publié"), hasPublishedSite, kStepBarBaseMs},
            LaunchStep{QStringLiteral("Domaine relié"), isVerified(status), kStepBarBaseMs + kStepBarStepMs},
            LaunchStep{QStringLiteral("SSL actif"), isConnected(status), kStepBarBaseMs + 2 * kStepBarStepMs}};
}

// Rounds to the nearest whole percent: 0.88 gives "88%", 1.0 gives "100%".
QString percentText(double value) { return QString::number(qRound(value * 100)) + u'%'; }

// Amber only when a status exists and the Hostinger setup is not done; a missing status stays
// Slate.
Tone domainAccent(const std::optional<WebsiteDomainStatus> &status)
{
    if (isConnected(status))
        return Tone::Green;
    if (status && !status->hostingerConfigured)
        return Tone::Amber;
    return Tone::Slate;
}

// The status's own label takes priority; without a status the text depends only on whether a site
// is published.
QString domainChipText(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status)
{
    if (status)
        return status->label();
    return hasPublishedSite ? QStringLiteral("Prêt à configurer")
                            : QStringLiteral("Configuration automatique après publication");
}

// Each tile has a done flag and a waiting flag; states that are neither, such as "HOST_MISMATCH"
// or "CERT_EXPIRED", leave both false. With no status all three strings are empty, so every tile
// is neither done nor waiting.
std::array<StateTile, 3> stateTiles(const std::optional<WebsiteDomainStatus> &status)
{
    const QString host = status ? status->hostState : QString();
    const QString owner = status ? status->ownershipState : QString();
    const QString cert = status ? status->certState : QString();
    return {StateTile{QStringLiteral("DNS"), hostStateLabel(status), host == QLatin1String("HOST_ACTIVE"),
                      isAnyOf(host, {"HOST_UNHOSTED", "HOST_UNREACHABLE"})},
            StateTile{QStringLiteral("Vérification"), ownershipStateLabel(status),
                      owner == QLatin1String("OWNERSHIP_ACTIVE"),
                      isAnyOf(owner, {"OWNERSHIP_PENDING", "OWNERSHIP_MISSING"})},
            StateTile{QStringLiteral("Certificat SSL"), certificateStateLabel(status),
                      isAnyOf(cert, {"CERT_ACTIVE", "CERT_EXPIRING_SOON"}),
                      isAnyOf(cert, {"CERT_PREPARING", "CERT_VALIDATING", "CERT_PROPAGATING"})}};
}

// Done beats waiting; a tile that is neither is painted Slate.
Tone tileTone(const StateTile &tile)
{
    if (tile.done)
        return Tone::Green;
    return tile.waiting ? Tone::Amber : Tone::Slate;
}

// A line appears only for a published site whose status shows Hostinger not yet configured; a
// non-empty server message is preferred over the fixed text.
std::optional<QString> dnsWaitingLine(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status)
{
    if (!hasPublishedSite || !status || status->hostingerConfigured)
        return std::nullopt;
    if (status->hostingerMessage && !status->hostingerMessage->isEmpty())
        return status->hostingerMessage;
    return QStringLiteral("La configuration DNS Hostinger est en attente.");
}

// Configuring overrides everything for the text and spinner, and the check mark shows only when
// connected and not configuring. underWay excludes connected, so a connected domain reads
// "configuré" rather than "en cours". The button is enabled only when nothing is connected or
// under way, no configuration runs and the site name has no error.
DomainButton domainButton(const std::optional<WebsiteDomainStatus> &status, bool configuring,
                          const std::optional<QString> &siteIdError)
{
    const bool connected = isConnected(status);
    const bool underWay = !connected && isUnderWay(status);
    DomainButton button;
    button.spinner = configuring;
    button.check = !configuring && connected;
    if (configuring)
        button.text = QStringLiteral("Configuration…");
    else if (connected)
        button.text = QStringLiteral("Sous-domaine configuré");
    else if (underWay)
        button.text = QStringLiteral("Configuration en cours");
    else
        button.text = QStringLiteral("Configurer mon sous-domaine");
    button.enabled = !connected && !underWay && !configuring && !siteIdError;
    button.tone = connected ? Tone::Green : Tone::Slate;
    return button;
}

// Zero lines shows the generic title instead of "0 étapes".
QString logSubtitle(int lines)
{
    if (lines == 0)
        return QStringLiteral("Journal de configuration");
    return QString::number(lines) + QStringLiteral(" étapes enregistrées");
}

// Order matters: a site-name error shows even for a published site, and a published site wins over
// a running availability check. siteAvailable() == true is false for both an unknown and a refused
// answer, so both end on the red line with the model's message or the default text.
AvailabilityLine availabilityLine(const WebsitePageModel &page)
{
    using Icon = AvailabilityLine::Icon;
    if (const std::optional<QString> error = page.siteIdError())
        return {Icon::Error, *error, Tone::Red};
    if (page.hasPublishedSite()) {
        return {Icon::Verified,
                page.publishedNow() ? QStringLiteral("Site publié et associé à votre entreprise.")
                                    : QStringLiteral("Un site est déjà associé à cette entreprise."),
                Tone::Green};
    }
    if (page.isCheckingAvailability())
        return {Icon::Spinner, QStringLiteral("Vérification du nom en cours…"), Tone::Grey};
    if (page.siteAvailable() == true) {
        if (page.isCurrentSite())
            return {Icon::Check, QStringLiteral("Ce site est déjà associé à votre entreprise."), Tone::Green};
        return {Icon::Check, QStringLiteral("Nom disponible · %1/30 caractères.").arg(page.siteId().size()),
                Tone::Green};
    }
    return {Icon::Error, page.availabilityMessage().value_or(QStringLiteral("Nom de site indisponible.")), Tone::Red};
}

QString publishButtonText(bool publishing)
{
    return publishing ? QStringLiteral("Publication en cours…") : QStringLiteral("Publier mon site vitrine");
}

QString hostingLine(const WebsitePageModel &page)
{
    // Where the program's own worker serves the site, the address is plain
    // http on this computer: nothing there is secured.
    const QString address = page.hostingAddressShown();
    const bool secure = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return (secure ? QStringLiteral("Hébergement sécurisé · ") : QStringLiteral("Hébergement local · ")) + address;
}

// The limit depends on whether a site name has already been saved.
int slugMaxLength(const WebsitePageModel &page) { return siteaddress::slugLimit(page.savedSiteId().has_value()); }

bool slugFieldEnabled(const WebsitePageModel &page)
{
    // Once the site is published the name stays open until its domain is
    // created: the address shown and the domain actions follow it.
    return !page.domainCreated() && !page.isPublishing();
}

// Counts each field that is non-blank after trimming; absent logo or hero addresses count as
// empty. Two filled texts, a description and three gallery addresses give 6.
int filledProfileItems(const WebsiteProfileFields &fields)
{
    int count = 0;
    const auto filled = [](const QString &text) { return !text.trimmed().isEmpty(); };
    for (const QString &text : fields.texts)
        count += filled(text);
    count += filled(fields.description);
    count += filled(fields.slogan);
    count += filled(fields.logoUrl.value_or(QString()));
    count += filled(fields.heroImageUrl.value_or(QString()));
    for (const QString &address : fields.galleryImageUrls)
        count += filled(address);
    return count;
}

// A saved profile shows "Enregistré"; otherwise the badge counts the filled items, e.g. "6 infos".
Badge profileBadge(bool hasWebsiteProfile, const WebsiteProfileFields &fields)
{
    if (hasWebsiteProfile)
        return {QStringLiteral("Enregistré"), Tone::Green};
    return {QString::number(filledProfileItems(fields)) + QStringLiteral(" infos"), Tone::Slate};
}

// Two steps, or three with the preview refresh; the step is clamped into range and the fraction
// marks the middle of the current step. Step 1 with preview gives "2 / 3" and (1 + 0.5) / 3 = 0.5;
// step 5 without preview clamps to 1, giving "2 / 2" and 0.75.
SaveProgress saveProgress(int step, bool withPreview)
{
    QStringList steps{QStringLiteral("Enregistrement du profil"), QStringLiteral("Publication de la mise à jour")};
    if (withPreview)
        steps << QStringLiteral("Actualisation de l’aperçu");
    const int n = int(steps.size());
    const int i = std::clamp(step, 0, n - 1);
    return {QStringLiteral("Mise à jour de votre vitrine"), steps.at(i), QStringLiteral("%1 / %2").arg(i + 1).arg(n),
            (i + 0.5) / n};
}

// The denominator is fixed text, while canAddToGallery below compares against kGalleryLimit.
QString galleryCount(const WebsiteProfileFields &fields)
{
    return QString::number(fields.galleryImageUrls.size()) + QStringLiteral("/6");
}

// Strictly less, so a gallery already at the limit refuses another image.
bool canAddToGallery(const WebsiteProfileFields &fields)
{
    return fields.galleryImageUrls.size() < WebsiteProfileFields::kGalleryLimit;
}

} // namespace websiteview
