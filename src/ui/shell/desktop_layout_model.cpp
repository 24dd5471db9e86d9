/*
 * Derives the frame's sidebar entries, user row and support chat address from one
 * DesktopLayoutArgs held by value. navigationItems walks the section table, keeps the sections the
 * current mode places, locks owner-only ones for non-owners and sorts them by place. In partner
 * mode the partner's applications follow, ordered by orderApplications. The user row and the
 * support message fall back to the display name or a generic enterprise phrase while no enterprise
 * name is set.
 */
#include "shell/desktop_layout_model.h"

#include "base/support_chat.h"
#include "shell/sections.h"

#include <QHash>

#include <algorithm>

DesktopLayoutModel::DesktopLayoutModel(DesktopLayoutArgs args) : m_args(std::move(args)) {}

QList<NavigationItem> DesktopLayoutModel::navigationItems() const
{
    const bool partner = m_args.partnerMode;
    QList<std::pair<int, NavigationItem>> fixed;
    for (const Section &section : sections::all()) {
        const SectionEntry &entry = partner ? section.partner : section.enterprise;
        // Place 0 means the section has no entry in this mode; a section that needs the website is
        // also dropped while showWebsite is false.
        if (entry.place == 0 || (section.needsWebsite && !m_args.showWebsite))
            continue;
        NavigationItem item;
        item.id = section.id;
        // A locked entry keeps its id and keywords, so it is still selectable and searchable, but
        // shows the lock icon and the locked label.
        item.locked = section.ownerOnly && !m_args.isOwner;
        item.icon = item.locked ? sections::lockedIcon() : section.icon;
        item.label = item.locked ? section.lockedLabel : section.label;
        item.keywords = entry.keywords;
        fixed.append({entry.place, item});
    }
    // The stable sort keeps table order among equal places: places 2, 1, 2 for sections A, B, C
    // give B, A, C.
    std::stable_sort(fixed.begin(), fixed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<NavigationItem> items;
    for (const auto &placed : std::as_const(fixed))
        items.append(placed.second);
    if (partner)
        items += orderApplications(m_args.applicationItems, m_args.partnerNavigationOrder);
    return items;
}

QList<NavigationItem> DesktopLayoutModel::orderApplications(const QList<NavigationItem> &items,
                                                            const QStringList &order)
{
    if (order.isEmpty())
        return items;
    // ids keeps the first-seen order of each id while byId keeps the last item for it: items a1,
    // b, a2 with order [b] give b, then a2 in a's place.
    QStringList ids; // first position of each id
    QHash<QString, NavigationItem> byId;
    for (const NavigationItem &item : items) {
        if (!byId.contains(item.id))
            ids.append(item.id);
        byId.insert(item.id, item);
    }
    QList<NavigationItem> ordered;
    for (const QString &id : order) {
        auto it = byId.find(id);
        if (it == byId.end())
            continue;
        ordered.append(*it);
        // Erasing the hit makes an id repeated in order add nothing the second time, and keeps the
        // item out of the loop below.
        byId.erase(it);
    }
    for (const QString &id : std::as_const(ids)) {
        auto it = byId.find(id);
        if (it == byId.end())
            continue;
        ordered.append(*it);
        byId.erase(it);
    }
    return ordered;
}

QString DesktopLayoutModel::userRowText() const
{
    return m_args.enterpriseName ? *m_args.enterpriseName : m_args.displayName;
}

QString DesktopLayoutModel::avatarLetter() const
{
    const QString text = userRowText();
    // An empty row text gives "A"; otherwise the first character, upper-cased, so "dupont" gives
    // "D".
    return text.isEmpty() ? QStringLiteral("A") : text.left(1).toUpper();
}

std::optional<QString> DesktopLayoutModel::logoAddress() const
{
    // The address is trimmed, and one that is empty or only whitespace counts as no logo.
    if (m_args.logoUrl && !m_args.logoUrl->trimmed().isEmpty())
        return m_args.logoUrl->trimmed();
    return std::nullopt;
}

QString DesktopLayoutModel::supportMessage() const
{
    const QString enterprise = m_args.enterpriseName ? *m_args.enterpriseName : QStringLiteral("mon entreprise");
    return QStringLiteral("Bonjour, je suis ") + m_args.displayName + QStringLiteral(" de ") + enterprise
           + QStringLiteral(". Mon adresse e-mail est ") + m_args.email
           + QStringLiteral(". Je souhaite obtenir de l\u2019aide concernant mon espace partenaire.");
}

QUrl DesktopLayoutModel::supportChatUrl(const InstallationSettings &settings) const
{
    // The prefilled message built above goes to supportchat::chatUrl with the installation's base
    // address and support phone.
    return supportchat::chatUrl(settings.supportChatBaseUrl, settings.supportPhone, supportMessage(), true);
}
