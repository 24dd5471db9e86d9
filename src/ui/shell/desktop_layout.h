// The window frame around every section of the main page: the black
// sidebar with the navigation entries and the user row, and the white top
// bar with the assistant or support button, the feature search, the refresh
// button, the bell and the profile button.
//
// The frame calls no data service. Everything it shows comes from its
// arguments; it acts through the three callbacks of the main page, by
// pushing the assistant page and by opening the support chat address.
#pragma once

#include "kit/ui_context.h"
#include "shell/desktop_layout_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class FadeVeil;
class FeatureSearchField;
class RefreshButton;

class FrameClock;
namespace motion {
class SeenWatch;
}
class QVariantAnimation;
class QVBoxLayout;

class DesktopLayout : public QWidget {
    Q_OBJECT
public:
    DesktopLayout(QWidget *page, DesktopLayoutArgs args, UiContext &ctx, QWidget *parent = nullptr);
    ~DesktopLayout() override;

    // Asks the main page to show a section.
    std::function<void(QString)> onNavigate;
    // Asks the main page to log out (it confirms first).
    std::function<void()> onLogout;
    // Asks the main page to reload; the task raises when the reload fails.
    std::function<QCoro::Task<void>()> onRefresh;

    const DesktopLayoutModel &model() const { return m_model; }
    // Shows another section in the same frame: the new page under the top
    // bar and the sidebar redrawn for the new values, without the entrance.
    void showSection(QWidget *page, DesktopLayoutArgs args);
    // New values for the same page: the sidebar and the user row follow;
    // the page stays as it is, its dialogs and typed text with it. A page
    // that shows values of the main page (the set-up lock, what depends on
    // the time) declares a slot frameValuesChanged(), called here.
    void setValues(DesktopLayoutArgs args);
    QWidget *page() const { return m_page; }

    // The refreshing flag: set from a press of the refresh button for
    // refreshHoldMs (kRefreshHoldMs unless a test gives a shorter hold),
    // during which further presses are ignored.
    bool isRefreshing() const { return m_refreshing; }
    static constexpr int kRefreshHoldMs = 800;
    int refreshHoldMs = kRefreshHoldMs;
    static QString refreshSucceededText() { return QStringLiteral("Interface actualisée avec succès"); }
    static QString refreshFailedPrefix() { return QStringLiteral("Échec de l'actualisation : "); }

    // Controls, for the main page's tests and for tests of the frame.
    RefreshButton *refreshButton() const { return m_refreshButton; }
    FeatureSearchField *searchField() const { return m_search; }
    QWidget *entryWidget(const QString &id) const;
    QWidget *notificationButton() const { return m_bellButton; }
    QWidget *profileButton() const { return m_profileButton; }
    QWidget *assistantButton() const { return m_assistantButton; }
    QWidget *supportButton() const { return m_supportButton; }
    QWidget *logoutButton() const { return m_logoutButton; }
    QWidget *setupPlaceholders() const { return m_placeholders; }
    QScrollArea *sidebarScroll() const { return m_sidebarScroll; }
    // True while the user row shows the letter avatar (no logo, or one that
    // could not be loaded).
    bool showsLetterAvatar() const;
    bool isAnimating() const;
    // The frame's entrance or an entry's is playing.
    bool isAnimatingEntrance() const;

    // What the buttons and the search results do.
    void handleRefresh();
    void openAssistant();
    void openSupportChat();
    void chooseSearchResult(const QString &route);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The sidebar for the current values; its entries play their entrance
    // only in the frame's first sidebar.
    QWidget *buildSidebar(bool entrance);
    // Runs the highlight's clock while the frame can be seen and something
    // follows it.
    void followShimmer();
    // True when the current values show the same sidebar as previous.
    bool sidebarMatches(const DesktopLayoutModel &previous) const;
    // The new values in the sidebar: the selection alone, or a new sidebar.
    void applyValues(DesktopLayoutArgs args);
    QWidget *buildTopBar();
    void endRefreshHold();

    DesktopLayoutModel m_model;
    UiContext &m_ctx;
    QPointer<QWidget> m_page;
    QVBoxLayout *m_column = nullptr;
    bool m_refreshing = false;

    QWidget *m_body = nullptr;
    QWidget *m_sidebarHost = nullptr;
    // Widgets of the current sidebar: they go with it when it is replaced.
    QPointer<QWidget> m_placeholders;
    QPointer<QScrollArea> m_sidebarScroll;
    QPointer<QWidget> m_avatar;
    QPointer<QWidget> m_logoutButton;
    QWidget *m_assistantButton = nullptr;
    QWidget *m_supportButton = nullptr;
    QWidget *m_bellButton = nullptr;
    QWidget *m_profileButton = nullptr;
    RefreshButton *m_refreshButton = nullptr;
    FeatureSearchField *m_search = nullptr;
    QList<QPointer<QWidget>> m_entries;

    // The entrance (fade and sidebar slide), the 4 s highlight of the
    // assistant button and the placeholders.
    QVariantAnimation *m_entrance = nullptr;
    QVariantAnimation *m_shimmer = nullptr;
    FrameClock *m_shimmerClock = nullptr;
    // Whether the frame can be seen; its watch goes first when the frame
    // ends, since the window's last hiding comes after this class is gone.
    motion::SeenWatch *m_seenWatch = nullptr;
    bool m_seen = false;
    FadeVeil *m_veil = nullptr; // the entrance's fading cover
    qreal m_slide = 0;          // 0: in place; 1: a tenth of the width to the left
    qreal m_shimmerPhase = -1;  // -1 to 1
    bool m_entrancePlayed = false;
};
