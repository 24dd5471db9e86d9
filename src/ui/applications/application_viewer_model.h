// The rules of the application viewer, without a web engine: the
// configuration step, the address completion, which navigations stay in the
// view and which go to the external browser, what is shown and every text.
// The viewer's widget feeds it the web view's events and carries out its
// load requests.
#pragma once

#include "kit/load_state.h"
#include "services/application_config_service.h"
#include "webview/web_view_controller.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class ApplicationViewerModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        // The configuration step's read of the user's enterprise; a failure
        // it raises is the step's failure.
        std::function<QCoro::Task<void>()> readEnterprise;
        // Loads address in the view with the page script installed (it runs
        // in every main-frame document the view shows); returns the failure's
        // text, empty when the view took the request.
        std::function<QString(const QUrl &address, const QString &pageScript)> load;
        // Opens an address in an external application; false when it cannot.
        std::function<bool(const QUrl &)> openExternal;
        // Told true when a page starts loading, false when loading ends in
        // any way.
        std::function<void(bool)> loadingListener;
    };

    enum class View { Spinner, ConfigurationError, Blocked, Loading, LoadError, WebView };

    // What becomes of a navigation: it proceeds in the view, or it is kept
    // out, and then handed to the external opening or dropped.
    struct Route {
        bool proceed = false;
        bool openExternally = false;
    };

    ApplicationViewerModel(ApplicationConfig application, Ports ports, QObject *parent = nullptr);

    static inline const QString kChannel = QStringLiteral("PrintHandler");

    // "https://" before an address without a web scheme (the scheme's case
    // does not matter); the address trimmed.
    static QString completeAddress(const QString &address);
    // The completed address as a browser takes it: what an address may not
    // hold as typed (a space, a letter with an accent) encoded.
    static QUrl applicationAddress(const QString &address);
    static Route navigationRoute(const webview::NavigationRequest &request);
    // The addresses handed to an external application: web, mail and
    // telephone ones.
    static bool openableExternally(const QUrl &url);
    static QString blockedText(const QString &name);
    // The page script that hands "window.open" and "window.print" to the
    // channel.
    static QString pageScript();

    // The configuration step (at start and from both "Réessayer").
    QCoro::Task<void> loadConfigs();
    void loadApplicationUrl(const QString &address);

    // The web view's events.
    bool onNavigation(const webview::NavigationRequest &request);
    void onLoadStarted();
    void onLoadProgress(int percent);
    void onLoadFinished(const webview::LoadResult &result);
    // A new window or a message of the channel reaches the browser only
    // when the user started it (a click, a key); one the page makes by
    // itself is dropped with the debug line, as a sub-frame is.
    void onNewWindow(const QUrl &url, bool userStarted);
    void onPrintRequested(const QUrl &pageUrl);
    void onDownload(const QUrl &url);
    void onChannelMessage(const QString &text, bool userStarted);
    // One message of the channel.
    void handlePrintRequest(const QString &text);
    void openUrlInExternalBrowser(const QString &text);

    bool loading() const { return m_load.loading(); }
    // The failure of the configuration step or of a page; it stays until
    // the configuration step runs again, a page loaded since included.
    std::optional<QString> error() const { return m_load.keptError(); }
    const std::optional<ApplicationConfig> &application() const { return m_application; }
    int progress() const { return m_progress; }
    View view() const;
    QString loadingText() const;

Q_SIGNALS:
    void changed();

private:
    void tell(bool loading);
    void openExternally(const QString &text, const QString &failurePrefix);

    ApplicationConfig m_given;
    Ports m_ports;
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};
    std::optional<ApplicationConfig> m_application;
    int m_progress = 0;
};
