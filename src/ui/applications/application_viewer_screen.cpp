/*
 * Builds the viewer widget around ApplicationViewerModel and wires the two together. The web
 * view's events reach the model through guards that drop them once the screen or its model is
 * gone. The model's ports load addresses into the web view, read the enterprise through Firestore
 * and pass loading changes on to the caller's listener. A stacked layout holds the spinner, the
 * configuration failure, the blocked notice, the loading panel, the load failure and the web view.
 * refresh picks one of them from the model's view and fills in its text, and both "Réessayer"
 * buttons run the configuration step again.
 */
#include "applications/application_viewer_screen.h"

#include "kit/elided_label.h"
#include "kit/section_chrome.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/web_view.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Adapts the enterprise read to the port's Task<void>. The data is discarded, so the only thing
// the configuration step can get from this call is a failure that getEnterpriseData raises.
QCoro::Task<void> readEnterprise(FirestoreService *firestore)
{
    co_await firestore->getEnterpriseData(); // only its failure matters
}

// The notices' box and the room its texts have.
constexpr int kNoticeWidth = 520;
// The explanation's usable width is the box width less both side margins: 520 − 2 × 32 = 456 px,
// which noticeText hands to breakableText.
constexpr int kNoticeMargin = 32;

// A white box 520 wide with a thin border, centred on the light
// background: a 64 px tinted square with the icon, a bold title, the
// explanation and, when given, a button. The explanation goes to *text
// (set it through noticeText).
QWidget *notice(const QString &name, const QString &icon, const QColor &tint, const QString &title, QLabel **text,
                QPushButton *button)
{
    // The page and the box each get an object name so their style sheets can select "#name".
    // Without that selector, the background would cascade to every child widget, including the
    // labels and the button.
    auto *page = new QWidget;
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(name, theme::kBackground.name()));
    auto *outer = new QVBoxLayout(page);
    outer->setAlignment(Qt::AlignCenter);
    auto *box = new QWidget(page);
    box->setObjectName(name + QStringLiteral("Box"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("QWidget#%1Box { background: white; border: 1px solid %2; }").arg(name, theme::kBorder.name()));
    box->setFixedWidth(kNoticeWidth);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(kNoticeMargin, kNoticeMargin, kNoticeMargin, kNoticeMargin);
    column->setSpacing(14);
    auto *square = new QWidget(box);
    square->setFixedSize(64, 64);
    square->setAttribute(Qt::WA_StyledBackground);
    // The icon square is the tint at alpha 30 behind the same tint's 32 px icon.
    square->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hexAlpha(tint, 30)));
    auto *squareRow = new QVBoxLayout(square);
    squareRow->setContentsMargins(0, 0, 0, 0);
    squareRow->addWidget(new theme::IconLabel(icon, 32, tint, square), 0, Qt::AlignCenter);
    column->addWidget(square, 0, Qt::AlignHCenter);
    // Each part's object name is built from the notice's name ("…Title", "…Text"), so each part
    // can be found by name on its own notice.
    auto *titleLabel = section::label(title, 20, QFont::Bold, theme::kText);
    titleLabel->setObjectName(name + QStringLiteral("Title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    *text = section::label(QString(), 14, QFont::Normal, theme::kMutedText);
    (*text)->setObjectName(name + QStringLiteral("Text"));
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    column->addWidget(*text);
    // The button is optional: the blocked notice passes nullptr and shows no action.
    if (button)
        column->addWidget(button, 0, Qt::AlignHCenter);
    outer->addWidget(box);
    return page;
}

// Shows text in a notice's explanation: wrapped inside the box, a word too
// long for a line (a name, an address) broken where it must be.
void noticeText(QLabel *label, const QString &text)
{
    // The text is broken with the label's own font metrics at the 456 px content width, so a long
    // unbroken word such as an address cannot widen the fixed-width box.
    label->setText(breakableText(text, label->fontMetrics(), kNoticeWidth - 2 * kNoticeMargin));
}

// Centres content and an optional label under it, 16 px apart, on the notices' background. It is
// used for the plain spinner page and for the loading panel with its text.
QWidget *centred(const QString &name, QWidget *content, QLabel *under = nullptr)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    // The notices' background, not the window's default grey.
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(name, theme::kBackground.name()));
    auto *column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(16);
    column->addWidget(content, 0, Qt::AlignHCenter);
    if (under)
        column->addWidget(under, 0, Qt::AlignHCenter);
    return page;
}

} // namespace

QString ApplicationViewerScreen::storageFolder(const UiContext &ctx)
{
    // Without services in the context, the folder is an empty string.
    return ctx.services ? ctx.services->applicationStorageFolder() : QString();
}

ApplicationViewerScreen::ApplicationViewerScreen(UiContext &ctx, const ApplicationConfig &application,
                                                 std::function<void(bool)> loadingListener, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("applicationViewer"));
    // The QPointer becomes null when the screen is destroyed. Every lambda handed to the web view
    // or to the ports checks it before touching the screen.
    QPointer<ApplicationViewerScreen> self(this);
    // Events that arrive once the viewer is gone change nothing.
    const auto guarded = [self](auto action) {
        return [self, action](auto &&...args) {
            // The destructor nulls m_model before deleting the web view, so this check also drops
            // events the view raises while it is being torn down.
            if (self && self->m_model)
                return action(*self->m_model, args...);
            using R = decltype(action(*self->m_model, args...));
            // if constexpr keeps "return R{}" out of the void handlers, where it would not
            // compile.
            if constexpr (!std::is_void_v<R>)
                return R{};
        };
    };
    webview::Handlers handlers;
    handlers.navigation =
        guarded([](ApplicationViewerModel &m, const webview::NavigationRequest &r) { return m.onNavigation(r); });
    handlers.loadStarted = guarded([](ApplicationViewerModel &m) { m.onLoadStarted(); });
    handlers.loadProgress = guarded([](ApplicationViewerModel &m, int p) { m.onLoadProgress(p); });
    handlers.loadFinished =
        guarded([](ApplicationViewerModel &m, const webview::LoadResult &r) { m.onLoadFinished(r); });
    handlers.newWindow =
        guarded([](ApplicationViewerModel &m, const QUrl &url, bool user) { m.onNewWindow(url, user); });
    handlers.printRequested = guarded([](ApplicationViewerModel &m, const QUrl &url) { m.onPrintRequested(url); });
    handlers.download = guarded([](ApplicationViewerModel &m, const QUrl &url) { m.onDownload(url); });
    handlers.channelMessage =
        guarded([](ApplicationViewerModel &m, const QString &t, bool user) { m.onChannelMessage(t, user); });
    // The web view gets the persistent storage folder and the channel name that the model's page
    // script posts to.
    m_webView = theme::makeWebView(webview::Options{storageFolder(ctx), ApplicationViewerModel::kChannel}, handlers);

    ApplicationViewerModel::Ports ports;
    // Without Firestore in the context, readEnterprise is left unset.
    if (ctx.firestore) {
        FirestoreService *firestore = ctx.firestore;
        ports.readEnterprise = [firestore] { return readEnterprise(firestore); };
    }
    // Returns an empty string when the view accepted the address. It returns
    // theme::webViewMissingText when the screen or the view is gone, or when load reports false.
    ports.load = [self](const QUrl &url, const QString &script) -> QString {
        if (!self || !self->m_webView)
            return theme::webViewMissingText();
        // Installed once per call: it then runs in every main-frame
        // document of the view, the application's own links included.
        self->m_webView->setDocumentScript(script);
        return self->m_webView->load(url) ? QString() : theme::webViewMissingText();
    };
    ports.openExternal = ctx.openExternal;
    // The caller's listener is told about loading only while the screen still exists.
    ports.loadingListener = [self, loadingListener](bool loading) {
        if (self && loadingListener)
            loadingListener(loading);
    };
    m_model = new ApplicationViewerModel(application, ports, this);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The spinner page is added first, so it is the stack's current page until refresh runs.
    m_spinner = centred(QStringLiteral("viewerSpinner"), new Spinner(nullptr, 36, theme::kAccent, 2));
    m_stack->addWidget(m_spinner);

    auto *retryConfig = section::primaryButton(QStringLiteral("refresh"), QStringLiteral("Réessayer"));
    m_configError = notice(QStringLiteral("configurationError"), QStringLiteral("error_outline"), theme::kError,
                           QStringLiteral("Erreur de configuration"), &m_configErrorText, retryConfig);
    m_stack->addWidget(m_configError);
    m_blocked = notice(QStringLiteral("blockedNotice"), QStringLiteral("lock"), theme::kAccent,
                       QStringLiteral("Application bloquée"), &m_blockedText, nullptr);
    m_stack->addWidget(m_blocked);
    m_loadingText = section::label(QString(), 14, QFont::Normal, theme::kMutedText);
    m_loadingText->setObjectName(QStringLiteral("loadingText"));
    m_loadingPanel =
        centred(QStringLiteral("loadingPanel"), new Spinner(nullptr, 36, theme::kAccent, 2), m_loadingText);
    m_stack->addWidget(m_loadingPanel);
    auto *retryLoad = section::primaryButton(QStringLiteral("refresh"), QStringLiteral("Réessayer"));
    m_loadError = notice(QStringLiteral("loadError"), QStringLiteral("error_outline"), theme::kError,
                         QStringLiteral("Erreur de chargement"), &m_loadErrorText, retryLoad);
    m_stack->addWidget(m_loadError);
    m_stack->addWidget(m_webView);
    // Both retry buttons run the configuration step again; per the model, that is what clears a
    // kept failure.
    for (QPushButton *retry : {retryConfig, retryLoad})
        connect(retry, &QPushButton::clicked, this, [this] { m_model->loadConfigs(); });

    connect(m_model, &ApplicationViewerModel::changed, this, &ApplicationViewerScreen::refresh);
    // refresh runs once before loadConfigs, so the stack already shows the model's first view;
    // later views arrive through changed.
    refresh();
    m_model->loadConfigs();
}

ApplicationViewerScreen::~ApplicationViewerScreen()
{
    // The web view goes first, while the model its events reach still
    // exists (they are dropped from here on).
    ApplicationViewerModel *model = m_model;
    m_model = nullptr;
    // m_webView is a QPointer, so data() is null if the view was already destroyed, and deleting
    // null does nothing. Deleting a QObject child removes it from its parent, so neither the view
    // nor the model is deleted twice when QWidget's own teardown follows.
    delete m_webView.data();
    delete model;
}

// Returns the page the stack shows now.
QWidget *ApplicationViewerScreen::currentView() const { return m_stack->currentWidget(); }

void ApplicationViewerScreen::refresh()
{
    using View = ApplicationViewerModel::View;
    // Both failure notices share the model's kept error; with none, they show an empty text.
    const QString error = m_model->error().value_or(QString());
    switch (m_model->view()) {
    case View::Spinner: m_stack->setCurrentWidget(m_spinner); break;
    case View::ConfigurationError:
        noticeText(m_configErrorText, error);
        m_stack->setCurrentWidget(m_configError);
        break;
    case View::Blocked:
        // The blocked notice names the application the model holds, broken to fit like the other
        // notices.
        noticeText(m_blockedText, ApplicationViewerModel::blockedText(m_model->application()->name));
        m_stack->setCurrentWidget(m_blocked);
        break;
    case View::Loading:
        // The loading panel's text is set directly, not through noticeText, because it sits
        // outside the fixed-width box.
        m_loadingText->setText(m_model->loadingText());
        m_stack->setCurrentWidget(m_loadingPanel);
        break;
    case View::LoadError:
        noticeText(m_loadErrorText, error);
        m_stack->setCurrentWidget(m_loadError);
        break;
    case View::WebView: m_stack->setCurrentWidget(m_webView); break;
    }
}
