#include "shell/auth_wrapper.h"

#include "base/failure.h"
#include "shell/desktop_layout.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "kit/dialog_sheet.h"
#include "kit/page_loading_shimmer.h"
#include "base/task_utils.h"
#include "kit/theme.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

AuthWrapperModel::AuthWrapperModel(UiContext *ctx, bool connected, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_connected(connected && ctx && ctx->auth)
{
    if (!m_connected) {
        m_screen = Screen::Demo;
        return;
    }
    connect(m_ctx->auth, &AuthService::changed, this, [this] { decide(); });
}

void AuthWrapperModel::show(Screen screen, const QString &message, const QString &notice)
{
    // A home notice not shown yet waits for the next home, not for whoever
    // signs in after a sign-out.
    if (screen == Screen::Login || screen == Screen::Demo)
        m_homeNotice.clear();
    if (m_screen == screen && m_loginMessage == message && m_loginNotice == notice)
        return;
    m_screen = screen;
    m_loginMessage = message;
    m_loginNotice = notice;
    Q_EMIT screenChanged();
}

void AuthWrapperModel::setSignUpInProgress(bool inProgress)
{
    if (m_signUpInProgress == inProgress)
        return;
    m_signUpInProgress = inProgress;
    if (!inProgress && m_connected)
        decide();
}

QCoro::Task<void> AuthWrapperModel::decide()
{
    if (!m_connected)
        co_return;
    QPointer<AuthWrapperModel> self(this);
    const quint64 generation = ++m_generation;
    const auto current = [self, generation] { return self && self->m_generation == generation; };

    if (!m_ctx->auth->isSignedIn()) {
        // A remembered session still being restored: the gate waits for it
        // rather than offer a sign-in that may not be needed.
        if (m_ctx->auth->restoringSession()) {
            show(Screen::Loading);
            co_return;
        }
        show(Screen::Login, QString(),
             m_ctx->auth->sessionUnreachable() ? LoginPageModel::kSessionUnreachableMessage : QString());
        co_return;
    }
    // A sign-up still creating its enterprise keeps its page (and its busy
    // state); the gate decides once the enterprise exists.
    if (m_signUpInProgress)
        co_return;
    show(Screen::Loading);

    std::optional<bool> configured;
    bool failed = false;
    try {
        auto check = m_ctx->auth->hasEnterpriseConfigured();
        configured = co_await withTimeout(std::move(check), m_limit);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Enterprise check failed: ") + errorText(e);
        failed = true;
    }
    if (!current())
        co_return;
    // A check that did not finish in time is a failed check, not a no.
    if (failed || !configured) {
        show(Screen::Login, refusedMessage());
        co_return;
    }
    if (!*configured) {
        // A founder's place that waits for a verified e-mail is said so,
        // with the verification message sent.
        const AuthService::FounderVerification verification = co_await m_ctx->auth->founderVerification();
        if (!current())
            co_return;
        const QString outboxDir = m_ctx->services ? m_ctx->services->outboxDir() : QString();
        show(Screen::Login, LoginPageModel::founderVerificationMessage(verification, outboxDir));
        co_return;
    }
    // A mode that cannot be told is a failed check too.
    bool partner = false;
    try {
        partner = co_await m_ctx->auth->isPartnerAccount();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Partner check failed: ") + errorText(e);
        failed = true;
    }
    if (!current())
        co_return;
    if (failed) {
        show(Screen::Login, refusedMessage());
        co_return;
    }
    // A home screen shown before is created afresh.
    m_screen = Screen::Loading;
    if (m_ctx->auth->takeClosedPlaceNotice())
        m_homeNotice = closedPlaceMessage();
    show(partner ? Screen::PartnerHome : Screen::Home);
}

AuthWrapper::AuthWrapper(UiContext *ctx, bool connected, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(ctx, connected)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &AuthWrapperModel::screenChanged, this, &AuthWrapper::rebuild);
    // The first decision is taken before the first screen is made: nobody
    // signed in goes straight to the sign-in page, without a loading
    // skeleton made for nothing; a check that waits shows the skeleton.
    if (connected && ctx && ctx->auth)
        m_model.decide();
    if (!m_current)
        rebuild();
}

void AuthWrapper::rebuild()
{
    const auto screen = m_model.screen();
    // The sign-in page already shown stays, and takes a new message.
    if (screen == AuthWrapperModel::Screen::Login && m_shown == screen && m_current) {
        if (auto *login = qobject_cast<LoginPage *>(m_current.data())) {
            if (!m_model.loginMessage().isEmpty())
                login->model()->showRefusal(m_model.loginMessage());
            else if (!m_model.loginNotice().isEmpty())
                login->model()->showNotice(m_model.loginNotice());
        }
        return;
    }
    // The sign-in page the account signed in from comes back as it was
    // left, its typed address and password included, when the check sends
    // the account back to it (a founder's place asking for its code).
    if (screen == AuthWrapperModel::Screen::Login && m_parkedLogin) {
        auto *login = static_cast<LoginPage *>(std::exchange(m_parkedLogin, nullptr).data());
        login->setParked(false);
        putInPlace(login, screen);
        if (!m_model.loginMessage().isEmpty())
            login->model()->showRefusal(m_model.loginMessage());
        else if (!m_model.loginNotice().isEmpty())
            login->model()->showNotice(m_model.loginNotice());
        return;
    }
    QWidget *next = nullptr;
    switch (screen) {
    case AuthWrapperModel::Screen::Demo: next = new DemoModeScreen(m_ctx, this); break;
    case AuthWrapperModel::Screen::Login: {
        const QString message = m_model.loginMessage();
        auto *login = new LoginPage(*m_ctx, message.isEmpty() ? std::nullopt : std::optional<QString>(message), this);
        if (!m_model.loginNotice().isEmpty())
            login->model()->showNotice(m_model.loginNotice());
        connect(login->model(), &LoginPageModel::signUpInProgressChanged, &m_model,
                [this, login] { m_model.setSignUpInProgress(login->model()->signUpInProgress()); });
        next = login;
        break;
    }
    case AuthWrapperModel::Screen::Loading: next = new PageLoadingShimmer(4, 5, this); break;
    case AuthWrapperModel::Screen::Home: next = new HomePage(*m_ctx, false, this); break;
    case AuthWrapperModel::Screen::PartnerHome: next = new HomePage(*m_ctx, true, this); break;
    }
    putInPlace(next, screen);
    if (auto *home = qobject_cast<HomePage *>(next)) {
        // An account whose enterprise went while its window was open is
        // checked again: the gate's refusal then signs it out.
        connect(&home->model(), &HomePageModel::enterpriseGone, &m_model, [this] { m_model.decide(); });
        showHomeNotice(home);
    }
}

void AuthWrapper::showHomeNotice(HomePage *home)
{
    const QString notice = m_model.takeHomeNotice();
    if (!notice.isEmpty())
        openNoticeWhenDrawn(home, notice);
}

void AuthWrapper::openNoticeWhenDrawn(QPointer<HomePage> home, const QString &notice)
{
    // A home replaced before it showed hands the notice on to the next one.
    if (!home) {
        m_model.keepHomeNotice(notice);
        if (auto *next = qobject_cast<HomePage *>(m_current.data()))
            showHomeNotice(next);
        return;
    }
    // The sheet dims a picture of the window taken as it opens: it waits
    // for the home's data and the end of the frame's entrance.
    const DesktopLayout *frame = home->frame();
    if (home->model().loading() || !frame || frame->isAnimatingEntrance()) {
        QTimer::singleShot(100, this, [this, home, notice] { openNoticeWhenDrawn(home, notice); });
        return;
    }
    // A child of the window, so that a home made afresh meanwhile keeps it.
    auto *sheet = new DialogSheet(this, AuthWrapperModel::closedPlaceTitle(), 520);
    sheet->setObjectName(QStringLiteral("closedPlaceNotice"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTitleIcon(QStringLiteral("lock"));
    sheet->addText(notice);
    sheet->addButton(QStringLiteral("J’ai compris"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("closedPlaceOk"));
    sheet->open();
}

void AuthWrapper::putInPlace(QWidget *next, AuthWrapperModel::Screen screen)
{
    // The next screen is shown in the same pass as the old one is hidden (a
    // layout would show it only on the next pass, after a paint of the
    // empty gate), and the next screen never fades in over the old one.
    layout()->addWidget(next);
    next->show();
    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        auto *login = qobject_cast<LoginPage *>(m_current.data());
        if (login && screen == AuthWrapperModel::Screen::Loading) {
            login->setParked(true);
            m_parkedLogin = login;
        } else {
            m_current->deleteLater();
        }
    }
    if (m_parkedLogin && screen != AuthWrapperModel::Screen::Loading && screen != AuthWrapperModel::Screen::Login)
        std::exchange(m_parkedLogin, nullptr)->deleteLater();
    m_current = next;
    m_shown = screen;
}

DemoModeScreen::DemoModeScreen(UiContext *ctx, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    auto *warning = new theme::IconLabel(QStringLiteral("warning"), 64, theme::kWarning, this);
    auto *title = new QLabel(QStringLiteral("Demo Mode"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(24, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("Firebase not configured"), this);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
    auto *hint =
        new QLabel(QStringLiteral("Configure Firebase following FIREBASE_SETUP.md to enable authentication"), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
    hint->setAlignment(Qt::AlignCenter);
    auto *button = new QPushButton(QStringLiteral("Continue to Login UI"), this);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; padding: 10px 22px; font-weight: 600; }")
            .arg(theme::hex(theme::kAccent)));
    for (QWidget *w : {static_cast<QWidget *>(warning), static_cast<QWidget *>(title), static_cast<QWidget *>(subtitle),
                       static_cast<QWidget *>(hint), static_cast<QWidget *>(button)})
        column->addWidget(w, 0, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, [ctx, this] {
        // The sign-in page above the demo screen; every action on it fails.
        if (ctx && ctx->pushPage)
            ctx->pushPage(new LoginPage(*ctx, std::nullopt));
    });
    Q_UNUSED(this);
}
