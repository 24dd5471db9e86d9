#include "shell/desktop_layout.h"

#include "base/failure.h"
#include "shell/feature_search.h"
#include "shell/frame_widgets.h"
#include "shell/sections.h"
#include "kit/frame_clock.h"
#include "kit/motion.h"
#include "kit/avatar.h"
#include "kit/fade_veil.h"
#include "kit/gradient_button.h"
#include "kit/refresh_button.h"
#include "kit/top_bar.h"
#include "kit/plain_tip.h"
#include "kit/elided_label.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

using namespace frame;

namespace {

// The line above the sidebar's user row.
const QColor kUserRowLine(0x26, 0x26, 0x2B);

// What a press of the refresh button leaves running: the 800 ms hold and
// the reload. The notice waits for both, and goes to the window the frame
// was in, since a completed reload replaces the frame; it is not given
// when the page holding the frame left the window meanwhile (the account
// sent back to the sign-in).
struct RefreshRun {
    QPointer<QWidget> window;
    // The page holding the frame, when the frame is not a window itself.
    QPointer<QWidget> holder;
    bool hasHolder = false;
    bool held = false;
    bool finished = false;
    bool failed = false;
    bool notified = false;
    QString error;
};

void notifyWhenDone(const std::shared_ptr<RefreshRun> &run)
{
    if (!run->held || !run->finished || run->notified)
        return;
    run->notified = true;
    if (!run->window || (run->hasHolder && (!run->holder || !run->holder->isVisible())))
        return;
    if (run->failed)
        theme::showSnackBar(run->window, DesktopLayout::refreshFailedPrefix() + run->error, theme::Notice::Error, 4000);
    else
        theme::showSnackBar(run->window, DesktopLayout::refreshSucceededText(), theme::Notice::Success, 4000);
}

QCoro::Task<void> followReload(std::function<QCoro::Task<void>()> reload, std::shared_ptr<RefreshRun> run)
{
    bool failed = false;
    QString error;
    try {
        QCoro::Task<void> task = reload();
        co_await std::move(task);
    } catch (const std::exception &e) {
        failed = true;
        error = errorText(e);
    } catch (...) {
        failed = true;
        error = QStringLiteral("erreur inconnue");
    }
    run->finished = true;
    run->failed = failed;
    run->error = error;
    notifyWhenDone(run);
}

} // namespace

DesktopLayout::DesktopLayout(QWidget *page, DesktopLayoutArgs args, UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_model(std::move(args)), m_ctx(ctx), m_page(page)
{
    setObjectName(QStringLiteral("desktopLayout"));
    // Opaque: while the frame fades in, nothing of the screen it replaces
    // shows through.
    setAutoFillBackground(true);
    QPalette framePalette = palette();
    framePalette.setColor(QPalette::Window, theme::kBackground);
    setPalette(framePalette);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_body = new QWidget(this);
    m_body->setAutoFillBackground(true);
    QPalette pal = m_body->palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    m_body->setPalette(pal);
    outer->addWidget(m_body);

    // The one repeating highlight for the assistant button and the set-up
    // placeholders.
    m_shimmer = new QVariantAnimation(this);
    m_shimmer->setStartValue(-1.0);
    m_shimmer->setEndValue(1.0);
    m_shimmer->setDuration(4000);
    m_shimmer->setLoopCount(-1);
    // Stepped at the assistant button's pace, not at every step of Qt's
    // animations; it moves only while the frame can be seen and something
    // follows it (the assistant button, the placeholders), and goes on from
    // where it stood.
    m_shimmerClock = new FrameClock(m_shimmer, theme::GradientButton::kFrameMs, this);
    m_seenWatch = new motion::SeenWatch(this, [this](bool seen) {
        m_seen = seen;
        followShimmer();
    });

    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *host = new SidebarHost;
    m_sidebarHost = host;
    row->addWidget(host);

    host->setSidebar(buildSidebar(true));

    auto *column = new QVBoxLayout;
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    if (page) {
        // The page fills the rest of the window under the top bar.
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(page, 1);
    } else
        column->addStretch(1);
    row->addLayout(column, 1);

    // The highlight's phase lives in the frame; each widget that draws it
    // follows the animation for as long as that widget lives.
    connect(m_shimmer, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_shimmerPhase = v.toReal(); });

    // Entrance: the frame fades in while the sidebar slides in from a tenth
    // of its width to the left.
    // The fade is a veil of the background colour drawn over the frame and
    // thinning out: everything under it paints opaquely, so nothing of the
    // screen before can show through.
    m_veil = new FadeVeil(theme::kBackground, this);
    m_veil->hide();
    m_entrance = progressAnimation(this, 800, [this, host](qreal t) {
        m_slide = 1 - t;
        m_veil->setCover(1 - t);
        host->setOffset(-kSidebarWidth / 10.0 * m_slide);
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this, host] {
        m_slide = 0;
        host->setOffset(0);
        m_veil->hide();
    });
}

DesktopLayout::~DesktopLayout()
{
    delete m_seenWatch;
    m_entrance->stop();
    m_shimmerClock->stop();
}

QWidget *DesktopLayout::buildSidebar(bool entrance)
{
    m_entries.clear();
    m_placeholders = nullptr;
    m_sidebarScroll = nullptr;
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setAutoFillBackground(true);
    QPalette pal = sidebar->palette();
    pal.setColor(QPalette::Window, kSidebarBlack);
    sidebar->setPalette(pal);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->setSpacing(0);

    // Header: the framed logo, the title and the subtitle.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    header->setSpacing(12);
    auto *logo = new QLabel;
    logo->setTextFormat(Qt::PlainText);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    logo->setFixedSize(48, 48);
    {
        const qreal ratio = devicePixelRatioF();
        QPixmap pm(QSize(48, 48) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::kAccent, 2));
        p.setBrush(theme::kGray900);
        p.drawRoundedRect(QRectF(1, 1, 46, 46), 12, 12);
        theme::drawBrandMark(p, QRectF(8, 8, 32, 32));
        p.end();
        logo->setPixmap(pm);
    }
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title =
        new QLabel(QStringLiteral("<span style=\"color:%1\">Brivane</span><span style=\"color:%2\"> Vedureve</span>")
                       .arg(theme::kAccent.name(), theme::hex(theme::kWhite)));
    title->setObjectName(QStringLiteral("sidebarTitle"));
    title->setTextFormat(Qt::RichText);
    title->setFont(theme::font(19, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("Votre partenaire de gestion"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(theme::font(12));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(kEntryGrey.name()));
    titles->addStretch(1);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addSpacing(24);

    // The entries: a scrolling list, or under the set-up lock the entries
    // and the placeholder block, without scrolling.
    auto *entries = new QWidget;
    entries->setObjectName(QStringLiteral("sidebarEntries"));
    auto *entriesLayout = new QVBoxLayout(entries);
    entriesLayout->setContentsMargins(0, 0, 0, 8);
    entriesLayout->setSpacing(kEntrySpacing);
    const QList<NavigationItem> items = m_model.navigationItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *nav = new NavEntry(items.at(i), m_model.isSelected(items.at(i)), i, entrance, [this](const QString &id) {
            const auto navigate = onNavigate;
            if (navigate)
                navigate(id);
        });
        m_entries.append(nav);
        entriesLayout->addWidget(nav);
    }
    if (m_model.showsSetupPlaceholders()) {
        entriesLayout->addSpacing(kEntrySpacing);
        auto *placeholders = new SetupPlaceholders(&m_shimmerPhase);
        connect(m_shimmer, &QVariantAnimation::valueChanged, placeholders, [placeholders] { placeholders->update(); });
        m_placeholders = placeholders;
        entriesLayout->addWidget(placeholders);
        entriesLayout->addStretch(1);
        layout->addWidget(entries, 1);
    } else {
        entriesLayout->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sidebarScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(
            QStringLiteral(
                "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
                "QScrollBar:vertical { background: transparent; width: 6px; } QScrollBar::handle:vertical { "
                "background: %1; "
                "border-radius: 3px; min-height: 24px; } QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical "
                "{ height: 0; }"
                "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(theme::hex(theme::kGray700)));
        scroll->setWidget(entries);
        m_sidebarScroll = scroll;
        layout->addWidget(scroll, 1);
    }

    // The user row under a thin line.
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePal = line->palette();
    linePal.setColor(QPalette::Window, kUserRowLine);
    line->setPalette(linePal);
    auto *lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(16, 0, 16, 0);
    lineRow->addWidget(line);
    layout->addLayout(lineRow);
    layout->addSpacing(16);

    auto *user = new QHBoxLayout;
    user->setContentsMargins(20, 0, 12, 0);
    user->setSpacing(12);
    AvatarLook look;
    look.radius = 10;
    look.fit = RemotePicture::Fit::Contain;
    look.fillFrom = theme::kAccent;
    look.fillTo = theme::kAccent600;
    look.letterWhileLoading = true;
    // The logo through the picture source: web addresses and the embedded
    // image folder only, never another local file named by stored data.
    m_avatar =
        makeAvatar(m_ctx.imagesFolder(), m_model.logoAddress().value_or(QString()), m_model.avatarLetter(), look);
    m_avatar->setObjectName(QStringLiteral("userAvatar"));
    user->addWidget(m_avatar);
    // Cut to the room left between the logo and the logout button.
    auto *name = new ElidedLabel(m_model.userRowText(), 14, QFont::DemiBold, Qt::white);
    name->setObjectName(QStringLiteral("userName"));
    user->addWidget(name, 1);
    auto *logout = new QToolButton;
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setIcon(theme::icon(QStringLiteral("logout"), 20, kEntryGrey));
    logout->setIconSize(QSize(20, 20));
    logout->setFixedSize(36, 36);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setToolTip(QStringLiteral("Se déconnecter"));
    logout->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                         "QToolButton:hover { background: %1; }")
                              .arg(theme::hex(theme::kGray800)));
    connect(logout, &QToolButton::clicked, this, [this] {
        const auto logoutCallback = onLogout;
        if (logoutCallback)
            logoutCallback();
    });
    m_logoutButton = logout;
    user->addWidget(logout);
    layout->addLayout(user);
    return sidebar;
}

QWidget *DesktopLayout::buildTopBar()
{
    auto *bar = new theme::TopBar;
    auto *layout = new QHBoxLayout(bar);
    // The mode button keeps room for its glow: its green starts 24 pixels in.
    layout->setContentsMargins(24 - theme::GradientButton::kGlowMargin, 12, 24, 12);
    layout->setSpacing(12);

    if (m_model.partnerMode()) {
        auto *support =
            new theme::GradientButton(QStringLiteral("support_agent"), QStringLiteral("Assistance"),
                                      QStringLiteral("Un humain vous répondra"), QStringLiteral("open_in_new"));
        support->setObjectName(QStringLiteral("supportButton"));
        connect(support, &QAbstractButton::clicked, this, [this] { openSupportChat(); });
        m_supportButton = support;
        layout->addWidget(support);
    } else {
        auto *assistant =
            new theme::GradientButton(QString(), QStringLiteral("Brivane AI"), QStringLiteral("Assistant Intelligent"),
                                      QStringLiteral("auto_awesome"));
        assistant->followHighlight(m_shimmer);
        assistant->setObjectName(QStringLiteral("assistantButton"));
        connect(assistant, &QAbstractButton::clicked, this, [this] { openAssistant(); });
        m_assistantButton = assistant;
        layout->addWidget(assistant);
    }
    layout->addStretch(1);

    m_search = new FeatureSearchField;
    m_search->partnerMode = m_model.partnerMode();
    m_search->entries = [this] { return m_model.navigationItems(); };
    m_search->onSelect = [this](const QString &route) { chooseSearchResult(route); };
    layout->addWidget(m_search);

    m_refreshButton = new RefreshButton([this] { handleRefresh(); }, false, QStringLiteral("Actualiser la page"), 48);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    layout->addWidget(m_refreshButton);

    if (m_model.showsNotificationBell()) {
        auto *bell = new ActionButton(QStringLiteral("notifications_none"), true);
        bell->setObjectName(QStringLiteral("notificationButton"));
        bell->setToolTip(QStringLiteral("Notifications"));
        connect(bell, &QAbstractButton::clicked, this, [this] {
            const auto navigate = onNavigate;
            if (navigate)
                navigate(QStringLiteral("notifications"));
        });
        m_bellButton = bell;
        layout->addWidget(bell);
    }
    auto *profile = new ActionButton(QStringLiteral("account_circle"), false);
    profile->setObjectName(QStringLiteral("profileButton"));
    profile->setToolTip(QStringLiteral("Profil"));
    connect(profile, &QAbstractButton::clicked, this, [this] {
        const auto navigate = onNavigate;
        if (navigate)
            navigate(QStringLiteral("profil"));
    });
    m_profileButton = profile;
    layout->addWidget(profile);
    return bar;
}

void DesktopLayout::showSection(QWidget *page, DesktopLayoutArgs args)
{
    applyValues(std::move(args));
    if (m_page) {
        m_column->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_column->addWidget(page, 1);
        page->show();
    }
}

void DesktopLayout::setValues(DesktopLayoutArgs args)
{
    applyValues(std::move(args));
    // The page stays, with what it shows and what is open over it; one that
    // shows values of the main page redraws them.
    if (m_page && m_page->metaObject()->indexOfMethod("frameValuesChanged()") >= 0)
        QMetaObject::invokeMethod(m_page, "frameValuesChanged", Qt::DirectConnection);
}

void DesktopLayout::applyValues(DesktopLayoutArgs args)
{
    const DesktopLayoutModel previous = m_model;
    m_model = DesktopLayoutModel(std::move(args));
    if (sidebarMatches(previous)) {
        // The same entries: only the selection moves; the entries, their
        // entrance and the scroll position stay as they are.
        const QList<NavigationItem> items = m_model.navigationItems();
        for (int i = 0; i < items.size() && i < m_entries.size(); ++i) {
            if (m_entries.at(i))
                static_cast<NavEntry *>(m_entries.at(i).data())->setSelected(m_model.isSelected(items.at(i)));
        }
    } else {
        // Other entries (the partner's space went live, its applications
        // changed, the first data came while the frame still enters): a new
        // sidebar in place, scrolled as the old one was, without the
        // entrance unless the frame is still entering.
        const int scrolled = m_sidebarScroll ? m_sidebarScroll->verticalScrollBar()->value() : 0;
        const bool entering = m_entrance && m_entrance->state() == QAbstractAnimation::Running;
        static_cast<SidebarHost *>(m_sidebarHost)->setSidebar(buildSidebar(entering));
        followShimmer();
        if (m_sidebarScroll) {
            QPointer<QScrollArea> scroll = m_sidebarScroll.data();
            QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
        }
    }
}

bool DesktopLayout::sidebarMatches(const DesktopLayoutModel &previous) const
{
    const QList<NavigationItem> before = previous.navigationItems();
    const QList<NavigationItem> now = m_model.navigationItems();
    if (before.size() != now.size() || before.size() != m_entries.size())
        return false;
    for (int i = 0; i < now.size(); ++i) {
        const NavigationItem &a = before.at(i);
        const NavigationItem &b = now.at(i);
        if (a.id != b.id || a.label != b.label || a.icon != b.icon || a.locked != b.locked || !m_entries.at(i))
            return false;
    }
    return previous.showsSetupPlaceholders() == m_model.showsSetupPlaceholders()
           && previous.userRowText() == m_model.userRowText() && previous.logoAddress() == m_model.logoAddress();
}

QWidget *DesktopLayout::entryWidget(const QString &id) const
{
    for (const QPointer<QWidget> &w : m_entries) {
        if (w && w->property("entryId").toString() == id)
            return w;
    }
    return nullptr;
}

bool DesktopLayout::showsLetterAvatar() const
{
    const auto *avatar = qobject_cast<RemotePicture *>(m_avatar.data());
    return avatar && avatar->state() != RemotePicture::State::Loaded;
}

void DesktopLayout::followShimmer()
{
    if (m_seen && (m_assistantButton || m_placeholders))
        m_shimmerClock->resume();
    else
        m_shimmerClock->pause();
}

bool DesktopLayout::isAnimating() const
{
    return m_entrance->state() == QAbstractAnimation::Running || m_shimmerClock->state() == QAbstractAnimation::Running;
}

bool DesktopLayout::isAnimatingEntrance() const
{
    if (m_entrance->state() == QAbstractAnimation::Running)
        return true;
    for (const QPointer<QWidget> &w : m_entries) {
        if (w && static_cast<NavEntry *>(w.data())->entranceRunning())
            return true;
    }
    return false;
}

void DesktopLayout::handleRefresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_refreshButton->setBusy(true);

    auto run = std::make_shared<RefreshRun>();
    run->window = window();
    run->holder = parentWidget();
    run->hasHolder = !run->holder.isNull();
    QPointer<DesktopLayout> self(this);
    QTimer::singleShot(refreshHoldMs, run->window.data(), [self, run] {
        run->held = true;
        if (self)
            self->endRefreshHold();
        notifyWhenDone(run);
    });
    // The reload is not awaited here; it may replace this frame before it
    // returns, so nothing of the frame is touched after the call.
    const auto reload = onRefresh;
    if (reload)
        followReload(reload, run);
    else
        run->finished = true;
}

void DesktopLayout::endRefreshHold()
{
    m_refreshing = false;
    m_refreshButton->setBusy(false);
}

void DesktopLayout::openAssistant()
{
    if (!m_ctx.pushPage || !m_ctx.makeAssistantPage)
        return;
    QWidget *assistant = m_ctx.makeAssistantPage();
    if (assistant)
        m_ctx.pushPage(assistant);
}

void DesktopLayout::openSupportChat()
{
    if (!supportPhoneConfigured(m_ctx)) {
        theme::showSnackBar(window(), supportPhoneMissingText(), theme::Notice::Error, 4000);
        return;
    }
    // Whether the address could be opened is not checked.
    if (m_ctx.openExternal)
        m_ctx.openExternal(m_model.supportChatUrl(m_ctx.settings()));
}

void DesktopLayout::chooseSearchResult(const QString &route)
{
    const Section *section = sections::find(route);
    if (section && section->pushed) {
        openAssistant();
        return;
    }
    const auto navigate = onNavigate;
    if (navigate)
        navigate(route);
}

void DesktopLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

void DesktopLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_entrancePlayed) {
        m_entrancePlayed = true;
        m_veil->setCover(1);
        m_veil->setGeometry(rect());
        m_veil->raise();
        m_veil->show();
        m_entrance->start();
    }
}

void DesktopLayout::hideEvent(QHideEvent *event)
{
    if (m_entrance->state() == QAbstractAnimation::Running) {
        m_entrance->stop();
        m_slide = 0;
        static_cast<SidebarHost *>(m_sidebarHost)->setOffset(0);
        m_veil->hide();
    }
    QWidget::hideEvent(event);
}
