// What the website page shows, computed from its state: the launch
// progress, the state labels of the domain, the chips and colours, the
// domain card's tiles and button, the availability line, the profile
// editor's badge and save progress. The widgets only paint these values.
#pragma once

#include "records/website_domain_status.h"
#include "websites/website_page_model.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace websiteview {

// The widths at which the page's parts change their layout.
inline constexpr int kLaunchWideFrom = 620;       // launch card: two rows
inline constexpr int kDomainHeaderWideFrom = 540; // domain card: chip beside the title
inline constexpr int kPanelHeaderWideFrom = 570;  // panel: button and badge beside the title
inline constexpr int kFieldRowWideFrom = 660;     // panel: field and address box side by side
inline constexpr int kEditorTabWideFrom = 280;    // editor: fields two by two

// Durations, in milliseconds.
inline constexpr int kRingMs = 900;
inline constexpr int kStepBarBaseMs = 420;
inline constexpr int kStepBarStepMs = 130;
inline constexpr int kDomainBarMs = 720;
inline constexpr int kChipFadeMs = 240;
inline constexpr int kCardChangeMs = 260;
inline constexpr int kTileChangeMs = 240;
inline constexpr int kCompactBarMs = 320;
inline constexpr int kCompactFadeMs = 220;
inline constexpr int kLineFadeMs = 220;
inline constexpr int kIntroMs = 720;
inline constexpr int kShimmerMs = 1800;
inline constexpr int kShimmerFrameMs = 33; // the pace of the sheen's clock
inline constexpr int kHoverMs = 180;
inline constexpr int kPreviewSizeMs = 320;

enum class Tone { Green, Amber, Slate, Red, Grey, LightGreen, DeepGreen, DarkGreen };
QColor color(Tone tone);

// ---- the domain
bool isConnected(const std::optional<WebsiteDomainStatus> &status);
bool isVerified(const std::optional<WebsiteDomainStatus> &status);
// Created and configured at the DNS provider, not connected yet.
bool isUnderWay(const std::optional<WebsiteDomainStatus> &status);
// From 0 to 1.
double domainProgress(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status, bool domainCreated);

// The labels of a state text; a missing status gives the neutral one.
QString hostStateLabel(const std::optional<WebsiteDomainStatus> &status);
QString ownershipStateLabel(const std::optional<WebsiteDomainStatus> &status);
QString certificateStateLabel(const std::optional<WebsiteDomainStatus> &status);

// ---- the launch card
QString heroChipText(bool hasPublishedSite, bool connected);
struct LaunchStep {
    QString label;
    bool done;
    int barMs;
};
std::array<LaunchStep, 3> launchSteps(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status);
// The ring's centre: the value as a whole percentage.
QString percentText(double value);

// ---- the domain card
Tone domainAccent(const std::optional<WebsiteDomainStatus> &status);
QString domainChipText(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status);
struct StateTile {
    QString title;
    QString value;
    bool done;
    bool waiting;
};
std::array<StateTile, 3> stateTiles(const std::optional<WebsiteDomainStatus> &status);
Tone tileTone(const StateTile &tile);
// The amber line of a DNS configuration that waits; none otherwise.
std::optional<QString> dnsWaitingLine(bool hasPublishedSite, const std::optional<WebsiteDomainStatus> &status);
struct DomainButton {
    QString text;
    bool enabled;
    bool spinner; // a configuration runs
    bool check;   // connected
    Tone tone;    // of the text while disabled
};
DomainButton domainButton(const std::optional<WebsiteDomainStatus> &status, bool configuring,
                          const std::optional<QString> &siteIdError);
// The technical details' subtitle.
QString logSubtitle(int lines);

// ---- the configuration panel
struct AvailabilityLine {
    enum class Icon { Error, Verified, Spinner, Check };
    Icon icon;
    QString text;
    Tone tone;
};
AvailabilityLine availabilityLine(const WebsitePageModel &page);
QString publishButtonText(bool publishing);
QString hostingLine(const WebsitePageModel &page);
int slugMaxLength(const WebsitePageModel &page);
bool slugFieldEnabled(const WebsitePageModel &page);

// ---- the profile editor
// The filled items: the non-blank profile texts, presentation, slogan,
// logo, cover and gallery addresses.
int filledProfileItems(const WebsiteProfileFields &fields);
// "Enregistré" (green) or the count and " infos" (grey).
struct Badge {
    QString text;
    Tone tone;
};
Badge profileBadge(bool hasWebsiteProfile, const WebsiteProfileFields &fields);
struct SaveProgress {
    QString title;
    QString line;
    QString stepLabel;
    double value;
};
SaveProgress saveProgress(int step, bool withPreview);
QString galleryCount(const WebsiteProfileFields &fields);
bool canAddToGallery(const WebsiteProfileFields &fields);

} // namespace websiteview
