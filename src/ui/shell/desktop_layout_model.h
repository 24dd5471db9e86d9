// What the main page's frame shows, worked out from its arguments alone:
// the sidebar entries, the user row, the support chat. The frame's widget is
// DesktopLayout (shell/desktop_layout).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One sidebar entry.
struct NavigationItem {
    QString icon;
    QString label;
    QString id;
    bool locked = false;
    QStringList keywords; // read by the feature search only
};

struct DesktopLayoutArgs {
    QString currentSectionId;
    QString displayName;
    QString email;
    std::optional<QString> enterpriseName; // none while no enterprise is loaded
    std::optional<QString> logoUrl;
    bool partnerMode = false;
    bool isOwner = false;
    bool showWebsite = false;
    bool setupLocked = false;               // partner mode: placeholders stand for the applications
    QList<NavigationItem> applicationItems; // partner mode: one entry per application
    QStringList partnerNavigationOrder;     // partner mode: ids in the enterprise's order
};

// What the frame shows, worked out from its arguments alone.
class DesktopLayoutModel {
public:
    explicit DesktopLayoutModel(DesktopLayoutArgs args = {});

    const DesktopLayoutArgs &args() const { return m_args; }
    bool partnerMode() const { return m_args.partnerMode; }

    // The sidebar entries, in order.
    QList<NavigationItem> navigationItems() const;
    // The partner's applications in the enterprise's navigation order: ids
    // of the order first (each once, unknown ids skipped), then the rest in
    // the order given. Of two items with one id the later one counts, in the
    // place of the earlier.
    static QList<NavigationItem> orderApplications(const QList<NavigationItem> &items, const QStringList &order);

    // True for the entry drawn as selected (at most one).
    bool isSelected(const NavigationItem &item) const { return item.id == m_args.currentSectionId; }
    // Partner mode under the set-up lock: placeholder rows follow the entries.
    bool showsSetupPlaceholders() const { return m_args.partnerMode && m_args.setupLocked; }
    static constexpr int kPlaceholderRows = 7;

    bool showsNotificationBell() const { return !m_args.partnerMode; }

    // The user row: the enterprise's name, else the display name; the letter
    // of the avatar; the logo address when there is a non-empty one.
    QString userRowText() const;
    QString avatarLetter() const;
    std::optional<QString> logoAddress() const;

    // Partner mode's support chat: the prefilled message and the WhatsApp
    // address of the support number (with its leading plus sign).
    QString supportMessage() const;
    QUrl supportChatUrl(const QString &supportPhone) const;

private:
    DesktopLayoutArgs m_args;
};
