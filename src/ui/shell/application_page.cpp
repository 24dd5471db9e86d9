/*
 * Hosts one application full screen. ApplicationPageModel keeps the application's configuration,
 * the enterprise, the partner mode and whether the viewer is still loading, and it builds the
 * support message and chat URL. ApplicationFullscreenPage places a top bar above the viewer
 * widget. The bar's main button is Assistance in partner mode and the assistant otherwise. The
 * viewer reports loading through a callback into the model, whose changed() signal makes
 * refreshLook() recolour the bar's left block. A repeating highlight animation, driven through a
 * FrameClock, runs only while the page is shown.
 */
#include "shell/application_page.h"

#include "applications/application_viewer_screen.h"

#include "base/support_chat.h"
#include "kit/frame_clock.h"
#include "kit/gradient_button.h"
#include "kit/theme.h"
#include "kit/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

ApplicationPageModel::ApplicationPageModel(UiContext &ctx, ApplicationConfig application,
                                           std::optional<EnterpriseData> enterprise, bool partnerMode, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_application(std::move(application)), m_enterprise(std::move(enterprise)),
      m_partnerMode(partnerMode)
{
}

void ApplicationPageModel::setViewerLoading(bool loading)
{
    // Emits changed() only on a real change, so repeated reports of the same state do not restyle
    // the page.
    if (loading == m_viewerLoading)
        return;
    m_viewerLoading = loading;
    Q_EMIT changed();
}

QString ApplicationPageModel::supportText() const
{
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    // The name falls back from the signed-in user's non-empty display name to the enterprise's
    // non-empty name, then to "Admin". With no enterprise, the company repeats that name.
    QString name;
    if (user && user->displayName && !user->displayName->isEmpty())
        name = *user->displayName;
    else if (m_enterprise && !m_enterprise->name.isEmpty())
        name = m_enterprise->name;
    else
        name = QStringLiteral("Admin");
    const QString company = m_enterprise ? m_enterprise->name : name;
    // For example, with no user and an enterprise that has a name, the greeting shows that name
    // twice and the address reads "non renseignée".
    const QString email = user && user->email ? *user->email : QStringLiteral("non renseignée");
    return QStringLiteral("Bonjour, je suis ") + name + QStringLiteral(" de ") + company
           + QStringLiteral(". Mon adresse e-mail est ") + email
           + QStringLiteral(". Je souhaite obtenir de l'aide concernant mon espace partenaire.");
}

QUrl ApplicationPageModel::supportChatUrl() const
{
    // Without services the settings are not read, and the URL is built with an empty base and an
    // empty phone.
    if (!m_ctx.services)
        return supportchat::chatUrl(QString(), QString(), supportText(), false);
    const InstallationSettings &settings = m_ctx.settings();
    return supportchat::chatUrl(settings.supportChatBaseUrl, settings.supportPhone, supportText(), false);
}

namespace {

QPushButton *squareButton(const QString &icon, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(48, 48);
    b->setIcon(theme::icon(icon, 22, theme::kMutedText));
    b->setIconSize(QSize(22, 22));
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid %1; }").arg(theme::hex(theme::kBorder)));
    return b;
}

} // namespace

ApplicationFullscreenPage::ApplicationFullscreenPage(UiContext &ctx, ApplicationConfig application,
                                                     std::optional<EnterpriseData> enterprise, bool partnerMode,
                                                     QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(ctx, std::move(application), std::move(enterprise), partnerMode)
{
    setObjectName(QStringLiteral("applicationPage"));
    setStyleSheet(QStringLiteral("QWidget#applicationPage { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The 4-second highlight of the assistant button, repeating while the
    // page is shown; it belongs to the page and ends with it.
    m_shimmer = new QVariantAnimation(this);
    m_shimmer->setStartValue(-1.0);
    m_shimmer->setEndValue(1.0);
    m_shimmer->setDuration(4000);
    // A loop count of -1 repeats the 4-second sweep from -1 to 1 without end. The FrameClock is
    // what gets started and stopped, in showEvent() and hideEvent().
    m_shimmer->setLoopCount(-1);
    m_shimmerClock = new FrameClock(m_shimmer, theme::GradientButton::kFrameMs, this);

    auto *bar = new theme::TopBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 24, 0);
    row->setSpacing(12);
    m_leftBlock = new QWidget(bar);
    // A fixed 280 × 80 block at the bar's left whose colour shows the viewer's loading state, as
    // set by refreshLook().
    m_leftBlock->setFixedSize(280, 80);
    row->addWidget(m_leftBlock);

    if (partnerMode) {
        auto *support =
            new theme::GradientButton(QStringLiteral("support_agent"), QStringLiteral("Assistance"),
                                      QStringLiteral("Un humain vous répondra"), QStringLiteral("open_in_new"), bar);
        support->setObjectName(QStringLiteral("supportButton"));
        connect(support, &QAbstractButton::clicked, this, [this] {
            // Without a configured support phone, only an error notice shows, for 4 seconds.
            // Otherwise the chat URL opens through the openExternal hook, when one is set.
            if (!supportPhoneConfigured(m_ctx))
                theme::showSnackBar(window(), supportPhoneMissingText(), theme::Notice::Error, 4000);
            else if (m_ctx.openExternal)
                m_ctx.openExternal(m_model.supportChatUrl());
        });
        m_support = support;
        row->addWidget(support);
    } else {
        auto *assistant =
            new theme::GradientButton(QString(), QStringLiteral("Brivane AI"), QStringLiteral("Assistant Intelligent"),
                                      QStringLiteral("auto_awesome"), bar);
        assistant->setObjectName(QStringLiteral("assistantButton"));
        // Only the assistant button follows the shared highlight; the support button is not
        // attached to it.
        assistant->followHighlight(m_shimmer);
        connect(assistant, &QAbstractButton::clicked, this, [this] {
            // Both hooks must be set. A new assistant page is made and pushed at each click.
            if (m_ctx.pushPage && m_ctx.makeAssistantPage)
                m_ctx.pushPage(m_ctx.makeAssistantPage());
        });
        m_assistant = assistant;
        row->addWidget(assistant);
    }
    row->addStretch(1);

    auto *close = squareButton(QStringLiteral("close"), bar);
    // Replaces squareButton()'s white, bordered look with a borderless grey one.
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; }").arg(theme::hex(theme::kSlate100)));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_ctx.popPage)
            m_ctx.popPage();
    });
    m_close = close;
    row->addWidget(close);

    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("Rechercher..."));
    // 380 wide when there is room; on a narrow window it narrows first.
    m_search->setFixedHeight(48);
    m_search->setMinimumWidth(200);
    m_search->setMaximumWidth(380);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(theme::icon(QStringLiteral("search"), 20, theme::kMutedText), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 0 10px; }")
                                .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
    row->addWidget(m_search, 1);
    row->addWidget(squareButton(QStringLiteral("notifications_none"), bar));
    row->addWidget(squareButton(QStringLiteral("account_circle"), bar));
    column->addWidget(bar);
    column->addWidget(new theme::TopBarShadow(this));

    QPointer<ApplicationFullscreenPage> self(this);
    // The callback checks that the page still exists before forwarding to the model, since the
    // viewer may call it at any time.
    const std::function<void(bool)> onLoading = [self](bool loading) {
        if (self)
            self->m_model.setViewerLoading(loading);
    };
    // A makeApplicationViewer hook replaces the default ApplicationViewerScreen. Either way the
    // viewer is reparented to the page, so it is deleted with the page.
    QWidget *viewer = m_ctx.makeApplicationViewer
                          ? m_ctx.makeApplicationViewer(m_model.application(), onLoading)
                          : new ApplicationViewerScreen(m_ctx, m_model.application(), onLoading);
    viewer->setParent(this);
    column->addWidget(viewer, 1);

    connect(&m_model, &ApplicationPageModel::changed, this, &ApplicationFullscreenPage::refreshLook);
    // Applies the initial look before any loading report arrives.
    refreshLook();
}

void ApplicationFullscreenPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Avoids restarting a running clock when the page is shown twice without being hidden.
    if (m_shimmerClock->state() != QAbstractAnimation::Running)
        m_shimmerClock->start();
}

void ApplicationFullscreenPage::hideEvent(QHideEvent *event)
{
    // Stops the highlight while the page is hidden; showEvent() starts it again.
    m_shimmerClock->stop();
    QWidget::hideEvent(event);
}

void ApplicationFullscreenPage::refreshLook()
{
    // White while the application loads, black once it is shown.
    m_leftBlock->setStyleSheet(m_model.viewerLoading() ? QStringLiteral("background: white;")
                                                       : QStringLiteral("background: black;"));
}
