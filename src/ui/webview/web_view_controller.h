// The interface between the program and the web view module (bv_webview),
// included by both sides. The module is loaded at run time, so nothing here
// names Qt WebEngine: the program sees a widget with a few operations, and
// the view reports its events through plain callbacks. No signals cross the
// boundary (the module and the program each have their own copy of any
// meta-object declared here).
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace webview {

// What started a navigation, as the web engine tells it.
enum class NavigationType { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

struct NavigationRequest {
    QUrl url;
    bool mainFrame = true;
    NavigationType type = NavigationType::Other;
};

// How a page load ended. A load that failed in any error domain but the
// HTTP status one is a resource error (errorString is then the engine's
// description); an HTTP error status shows the server's own page and counts
// as loaded. An aborted load (a stop, a refused navigation) is neither.
struct LoadResult {
    enum class Status { Loaded, ResourceError, Aborted };
    Status status = Status::Loaded;
    QUrl url;
    QString errorString; // only for a resource error
    int httpStatus = 0;  // the HTTP error status when the server sent one
};

struct Handlers {
    // Called for every navigation of the view; true lets it proceed. The
    // engine does not ask for an "about:" address of the main frame: the
    // page's own navigation there is stopped before the page is left and
    // put to it (let through, the view loads the address); one the page
    // cannot stop is put to it once shown and, refused, the view goes back
    // to the page before.
    std::function<bool(const NavigationRequest &)> navigation;
    std::function<void()> loadStarted;
    std::function<void(int percent)> loadProgress;
    std::function<void(const LoadResult &)> loadFinished;
    // A page asked for a new window (a link with a new-window target, a
    // script); the window is never made.
    std::function<void(const QUrl &url, bool userInitiated)> newWindow;
    // The page's own print request (window.print where the page script does
    // not replace it); pageUrl is the page's current address.
    std::function<void(const QUrl &pageUrl)> printRequested;
    // A download the page started; it is cancelled in the view.
    std::function<void(const QUrl &url)> download;
    // A message the page posted through the channel named in the options;
    // userInitiated: posted while the user's click or key press was still
    // in effect (the page's transient activation).
    std::function<void(const QString &text, bool userInitiated)> channelMessage;
};

struct Options {
    // The folder where cookies and site storage persist across runs; empty:
    // nothing outlives the run. The caller makes it owner-only.
    QString storageFolder;
    // The name of the script channel the page sees (an object with
    // postMessage(text)); empty: none.
    QString channelName;
    // The style sheet of the view's menu (the program's menus' look).
    QString menuStyle;
};

class Controller : public QWidget {
public:
    using QWidget::QWidget;
    ~Controller() override = default;

    // Loads address with a plain GET; false when the view cannot (the module
    // is missing).
    virtual bool load(const QUrl &address) = 0;
    // Reloads the current page; false when the request cannot be handed over.
    virtual bool reload() = 0;
    virtual QUrl url() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    virtual qreal zoomFactor() const = 0;
    // Runs source in the current page; done receives its result.
    virtual void runScript(const QString &source, std::function<void(const QVariant &)> done = {}) = 0;
    // Installs source (replacing the one installed before) as a script that
    // runs at the creation of every main-frame document the view shows,
    // before the page's own scripts.
    virtual void setDocumentScript(const QString &source) = 0;
};

} // namespace webview

// The one function the module exports. The controller is a widget with no
// parent; whoever owns it ends it, and its callbacks with it.
using BvCreateWebView = webview::Controller *(*)(const webview::Options &, const webview::Handlers &);
