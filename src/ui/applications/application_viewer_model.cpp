/*
 * Drives a web view that shows one application and decides what may load inside it. loadConfigs
 * first awaits the optional readEnterprise port, then either stops at the blocked notice or
 * validates the address and hands it, with an injected page script, to the load port. The web
 * view's events (navigation, load start, progress and finish, new windows, channel messages,
 * print, downloads) come back through the on* handlers. They update m_load, m_progress and
 * m_application, emit changed() and tell the loading listener. view() reads that shared state to
 * pick what the page shows. Anything kept out of the view may go to the external opener instead.
 */
#include "applications/application_viewer_model.h"

#include "base/failure.h"
#include "kit/web_view.h"

#include <QDebug>
#include <QPointer>

ApplicationViewerModel::ApplicationViewerModel(ApplicationConfig application, Ports ports, QObject *parent)
    : QObject(parent), m_given(std::move(application)), m_ports(std::move(ports))
{
}

QString ApplicationViewerModel::completeAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

QUrl ApplicationViewerModel::applicationAddress(const QString &address)
{
    // Tolerant parsing encodes spaces and the other characters an address
    // may not hold, as a browser's address bar does; what stays invalid (a
    // broken host) is refused by the caller.
    return QUrl(completeAddress(address), QUrl::TolerantMode);
}

// Route is {proceed, openExternally}. Only a main-frame http(s) address that is not local stays in
// the view. For example, an https frame a script loads is {false, false}, and a link clicked
// inside that frame is {false, true}.
ApplicationViewerModel::Route ApplicationViewerModel::navigationRoute(const webview::NavigationRequest &request)
{
    const QString text = request.url.toString();
    const QString scheme = request.url.scheme().toLower();
    const bool local = text.contains(QLatin1String("about:blank")) || text.contains(QLatin1String("blob:"))
                       || text.contains(QLatin1String("data:"));
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (request.mainFrame && web && !local)
        return {true, false};
    // Kept out. A frame that the page loads by itself stays closed; what
    // the user asked for in a frame (a link, a form) goes to the browser.
    const bool userStarted =
        request.type == webview::NavigationType::LinkClicked || request.type == webview::NavigationType::FormSubmitted;
    return {false, request.mainFrame || userStarted};
}

bool ApplicationViewerModel::openableExternally(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("tel")};
    if (!url.isValid() || !schemes.contains(url.scheme().toLower()))
        return false;
    // A web address names a host.
    return url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive) ? !url.host().isEmpty() : true;
}

QString ApplicationViewerModel::blockedText(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Cette application a été bloquée par l'administrateur.");
    return QStringLiteral("L'application \"") + name + QStringLiteral("\" a été bloquée par l'administrateur.");
}

// Both replacements post to the single PrintHandler channel, so onChannelMessage cannot tell a
// window.open address from a print request and treats both the same.
QString ApplicationViewerModel::pageScript()
{
    return QStringLiteral("(function() {\n"
                          "  // Keep the page's own window.open and replace it:\n"
                          "  const originalOpen = window.open;\n"
                          "  // every address it is given goes to the channel, and the page gets null.\n"
                          "  window.open = function(url, target, features) {\n"
                          "    if (url) {\n"
                          "      PrintHandler.postMessage(url);\n"
                          "    }\n"
                          "    return null;\n"
                          "  };\n"
                          "  // Keep the page's own window.print and replace it:\n"
                          "  const originalPrint = window.print;\n"
                          "  // the page's address goes to the channel, to be printed from the browser.\n"
                          "  window.print = function() {\n"
                          "    PrintHandler.postMessage(window.location.href);\n"
                          "  };\n"
                          "})();\n");
}

// The listener is optional; without one, loading changes are only seen through changed().
void ApplicationViewerModel::tell(bool loading)
{
    if (m_ports.loadingListener)
        m_ports.loadingListener(loading);
}

// The QPointer lets each resume after the await return quietly if the model was destroyed
// meanwhile. m_given is copied before the wait, and the port's result is not used: the shown
// application is always the one given at construction.
QCoro::Task<void> ApplicationViewerModel::loadConfigs()
{
    QPointer<ApplicationViewerModel> self(this);
    m_load.restart();
    m_load.forget();
    Q_EMIT changed();
    const ApplicationConfig application = m_given;
    try {
        if (m_ports.readEnterprise)
            co_await m_ports.readEnterprise();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The application stays unset, so view() can only report a failure without an application.
        m_load.fail(errorText(e));
        Q_EMIT changed();
        tell(false);
        co_return;
    }
    if (!self)
        co_return;
    m_load.endKeepingFailure();
    m_application = application;
    Q_EMIT changed();
    if (application.isBlocked) {
        // Its pages never load: behind the notice their scripts would run.
        tell(false);
        co_return;
    }
    loadApplicationUrl(application.url);
}

// Every refusal goes through fail, which records the text, refreshes the view and ends the loading
// state. An empty or blank address gives "URL de l'application non configurée." without touching
// the web view.
void ApplicationViewerModel::loadApplicationUrl(const QString &address)
{
    const auto fail = [this](const QString &text) {
        m_load.fail(text);
        Q_EMIT changed();
        tell(false);
    };
    if (address.trimmed().isEmpty()) {
        fail(QStringLiteral("URL de l'application non configurée."));
        return;
    }
    const QString complete = completeAddress(address);
    const QUrl url = applicationAddress(address);
    if (!url.isValid() || url.host().isEmpty()) {
        // The parser's own reason is English and technical: the address is
        // named instead.
        fail(QStringLiteral("Erreur de chargement de l'URL: adresse invalide (") + complete + u')');
        return;
    }
    // An empty string means the load was accepted; with no load port, nothing is refused.
    const QString refused = m_ports.load ? m_ports.load(url, pageScript()) : QString();
    if (!refused.isEmpty())
        fail(QStringLiteral("Erreur de chargement de l'URL: ") + refused);
}

// The returned flag tells the web view whether to carry on; a refused request may still be opened
// outside.
bool ApplicationViewerModel::onNavigation(const webview::NavigationRequest &request)
{
    const Route route = navigationRoute(request);
    if (!route.proceed && route.openExternally)
        openUrlInExternalBrowser(request.url.toString());
    return route.proceed;
}

void ApplicationViewerModel::onLoadStarted()
{
    m_load.restart();
    Q_EMIT changed();
    tell(true);
}

// Clamped to 0–100, so a reported 130 shows as 100.
void ApplicationViewerModel::onLoadProgress(int percent)
{
    m_progress = qBound(0, percent, 100);
    Q_EMIT changed();
}

// Only a resource error counts as a failure; any other status ends the load.
void ApplicationViewerModel::onLoadFinished(const webview::LoadResult &result)
{
    if (result.status == webview::LoadResult::Status::ResourceError)
        m_load.fail(QStringLiteral("Erreur de chargement: ") + theme::loadFailureText(result.errorString));
    else
        m_load.endKeepingFailure();
    Q_EMIT changed();
    tell(false);
}

namespace {

// Shared by the two handlers that drop events the user did not trigger.
const QString kNotUserStarted = QStringLiteral("not started by the user: ");

} // namespace

// Popups opened by the page on its own are only logged; user-started ones go to the external
// browser.
void ApplicationViewerModel::onNewWindow(const QUrl &url, bool userStarted)
{
    if (!userStarted) {
        qDebug().noquote() << QStringLiteral("Error opening URL in external browser: ") + kNotUserStarted
                                  + url.toString();
        return;
    }
    openUrlInExternalBrowser(url.toString());
}

// Messages come from the script in pageScript; one the user did not trigger is logged and dropped.
void ApplicationViewerModel::onChannelMessage(const QString &text, bool userStarted)
{
    if (!userStarted) {
        qDebug().noquote() << QStringLiteral("Error handling print request: ") + kNotUserStarted + text;
        return;
    }
    handlePrintRequest(text);
}

void ApplicationViewerModel::onPrintRequested(const QUrl &pageUrl) { handlePrintRequest(pageUrl.toString()); }

// A download is not saved here; its address goes to the external opener, under the same scheme
// rules.
void ApplicationViewerModel::onDownload(const QUrl &url) { openUrlInExternalBrowser(url.toString()); }

void ApplicationViewerModel::handlePrintRequest(const QString &text)
{
    openExternally(text, QStringLiteral("Error handling print request: "));
}

void ApplicationViewerModel::openUrlInExternalBrowser(const QString &text)
{
    openExternally(text, QStringLiteral("Error opening URL in external browser: "));
}

// A "javascript:" text fails the scheme check and is only logged. The opener's result is ignored
// either way.
void ApplicationViewerModel::openExternally(const QString &text, const QString &failurePrefix)
{
    // The text as received: a relative address is not resolved.
    const QUrl url(text);
    if (!openableExternally(url)) {
        qDebug().noquote() << failurePrefix + QStringLiteral("not a web, mail or telephone address: ") + text;
        return;
    }
    if (m_ports.openExternal)
        m_ports.openExternal(url); // false: it cannot be opened, nothing happens
}

// The order of the checks is the rule. With no application yet, loading gives Spinner and a kept
// failure gives ConfigurationError. A blocked application shows Blocked even while a failure is
// kept. Only then come Loading, LoadError and the web view.
ApplicationViewerModel::View ApplicationViewerModel::view() const
{
    const bool failed = m_load.keptError().has_value();
    if (m_load.loading() && !m_application)
        return View::Spinner;
    if (failed && !m_application)
        return View::ConfigurationError;
    if (m_application && m_application->isBlocked)
        return View::Blocked;
    if (m_load.loading())
        return View::Loading;
    if (failed)
        return View::LoadError;
    return View::WebView;
}

// With m_progress at 42 this reads "Chargement de l'application... 42%".
QString ApplicationViewerModel::loadingText() const
{
    return QStringLiteral("Chargement de l'application... ") + QString::number(m_progress) + u'%';
}
