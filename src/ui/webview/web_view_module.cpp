// The embedded web view, built as a module that the program loads the first
// time it shows a web page (kit/web_view). Qt WebEngine prepares its
// graphics when its library is loaded: kept out of the program, that work
// waits until a web view is needed instead of delaying every start.
#include "webview/web_view_controller.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>

#include <optional>
#include <utility>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class View;

// Calls a handler when the host gave one.
template <typename F, typename... A>
void call(const F &handler, A &&...args)
{
    if (handler)
        handler(std::forward<A>(args)...);
}

webview::NavigationType navigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked: return webview::NavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped: return webview::NavigationType::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted: return webview::NavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return webview::NavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload: return webview::NavigationType::Reload;
    case QWebEnginePage::NavigationTypeRedirect: return webview::NavigationType::Redirect;
    default: return webview::NavigationType::Other;
    }
}

class Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, View *view);
    ~Page() override;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    View *m_view;
};

class View final : public webview::Controller {
public:
    View(const webview::Options &options, const webview::Handlers &handlers);
    ~View() override
    {
        // Nothing reaches the host while the view is being taken apart.
        m_handlers = {};
    }

    // Once the page is released (the application ends), nothing more loads.
    bool load(const QUrl &address) override
    {
        if (!m_page)
            return false;
        m_page->load(address);
        return true;
    }
    bool reload() override
    {
        if (!m_page)
            return false;
        m_page->triggerAction(QWebEnginePage::Reload);
        return true;
    }
    QUrl url() const override { return m_page ? m_page->url() : QUrl(); }
    void setZoomFactor(qreal factor) override
    {
        if (m_page)
            m_page->setZoomFactor(factor);
    }
    qreal zoomFactor() const override { return m_page ? m_page->zoomFactor() : 1.0; }
    void runScript(const QString &source, std::function<void(const QVariant &)> done) override
    {
        if (!m_page)
            return;
        if (done)
            m_page->runJavaScript(source, [done](const QVariant &result) { done(result); });
        else
            m_page->runJavaScript(source);
    }
    void setDocumentScript(const QString &source) override
    {
        m_documentScript = source;
        installScript();
    }

    const webview::Handlers &handlers() const { return m_handlers; }
    // The main-frame address the host last let through.
    void accepted(const QUrl &url) { m_accepted = url; }
    // What the channel's posts begin with on the console; other console
    // lines are the page's own.
    const QString &marker() const { return m_marker; }
    // What the view's own script writes on the console when the page had no
    // use for a wheel turn.
    const QString &wheelMarker() const { return m_wheelMarker; }
    void passOnLastTurn();
    // What the view's own script writes before the address of a navigation
    // it stopped for the host to decide on.
    const QString &navigationMarker() const { return m_navigationMarker; }
    void stopped(const QUrl &url, bool userInitiated);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(const QPoint &at);
    void installScript();
    void onLoading(const QWebEngineLoadingInfo &info);
    void onUrlChanged(const QUrl &url);

    webview::Handlers m_handlers;
    QString m_channelName;
    QString m_menuStyle;
    QString m_marker;
    QString m_wheelMarker;
    QString m_navigationMarker;
    // The last wheel turn over the page, until the page says whether it used
    // it.
    struct Turn {
        QPointF globalPosition;
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase;
        bool inverted;
        Qt::MouseEventSource source;
    };
    std::optional<Turn> m_lastTurn;
    QString m_documentScript;
    QWebEngineView *m_view = nullptr;
    QPointer<Page> m_page; // released before the application ends
    QUrl m_accepted;
};

// The pages and the profiles made, by storage folder for the profiles.
QSet<Page *> g_pages;
QHash<QString, QWebEngineProfile *> g_profiles;

// Releases the pages, then the profiles made, while the engine still runs:
// a profile released only with the application object would be taken
// apart after the engine stopped, and what it keeps on disk (a sign-in's
// cookies set just before quitting) might never be written.
void releaseProfiles()
{
    const QSet<Page *> pages = std::exchange(g_pages, {});
    for (Page *page : pages)
        delete page;
    const QHash<QString, QWebEngineProfile *> profiles = std::exchange(g_profiles, {});
    for (QWebEngineProfile *profile : profiles) {
        if (profile != QWebEngineProfile::defaultProfile())
            delete profile;
    }
}

// One profile per storage folder for the whole run (the engine refuses two
// profiles on one folder); none: the engine's default profile, which keeps
// nothing on disk. Downloads never start: their address goes to the host.
QWebEngineProfile *profileFor(const QString &folder)
{
    if (QWebEngineProfile *known = g_profiles.value(folder))
        return known;
    QWebEngineProfile *profile = nullptr;
    if (folder.isEmpty()) {
        profile = QWebEngineProfile::defaultProfile();
    } else {
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        profile = new QWebEngineProfile(QStringLiteral("bv-") + name, QCoreApplication::instance());
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + QStringLiteral("/cache"));
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // At the end of the event loop, or, where none ends (a test's
        // run), as the application object goes: before the engine's own
        // end, added earlier and so run later.
        static const bool released = [] {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &releaseProfiles);
            qAddPostRoutine(&releaseProfiles);
            return true;
        }();
        Q_UNUSED(released);
    }
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest *request) {
        const QUrl url = request->url();
        request->cancel();
        if (auto *page = dynamic_cast<Page *>(request->page()))
            if (auto *view = dynamic_cast<View *>(page->parent()))
                call(view->handlers().download, url);
    });
    g_profiles.insert(folder, profile);
    return profile;
}

Page::Page(QWebEngineProfile *profile, View *view) : QWebEnginePage(profile, view), m_view(view)
{
    g_pages.insert(this);
}

Page::~Page() { g_pages.remove(this); }

bool Page::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const auto &decide = m_view->handlers().navigation;
    if (!decide)
        return true;
    const bool proceed = decide(webview::NavigationRequest{url, isMainFrame, navigationType(type)});
    if (proceed && isMainFrame)
        m_view->accepted(url);
    return proceed;
}

void Page::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                    const QString &source)
{
    if (message == m_view->wheelMarker()) {
        m_view->passOnLastTurn();
        return;
    }
    if (message.startsWith(m_view->navigationMarker())) {
        // The marker, "1" or "0" for the user's activation, the address.
        const QString rest = message.mid(m_view->navigationMarker().size());
        m_view->stopped(QUrl(rest.mid(1)), rest.startsWith(u'1'));
        return;
    }
    if (!m_view->marker().isEmpty() && message.startsWith(m_view->marker())) {
        // The marker, "1" or "0" for the page's transient activation, the text.
        const QString rest = message.mid(m_view->marker().size());
        call(m_view->handlers().channelMessage, rest.mid(1), rest.startsWith(u'1'));
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

View::View(const webview::Options &options, const webview::Handlers &handlers)
    : m_handlers(handlers), m_channelName(options.channelName), m_menuStyle(options.menuStyle)
{
    if (!m_channelName.isEmpty())
        m_marker = QStringLiteral("bv-channel-%1:").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_wheelMarker = QStringLiteral("bv-wheel-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    m_navigationMarker =
        QStringLiteral("bv-navigation-%1:").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    m_view = new QWebEngineView(this);
    // The engine draws the page in a child of the view that it makes (and
    // may make again): each one's wheel turns are watched.
    m_view->installEventFilter(this);
    m_page = new Page(profileFor(options.storageFolder), this);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    m_view->setPage(m_page);
    column->addWidget(m_view);
    setFocusProxy(m_view);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &View::onLoading);
    connect(m_page, &QWebEnginePage::urlChanged, this, &View::onUrlChanged);
    connect(m_page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { call(m_handlers.loadProgress, percent); });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Not opened: the window is never made and a script gets null.
        call(m_handlers.newWindow, request.requestedUrl(), request.isUserInitiated());
    });
    connect(m_page, &QWebEnginePage::printRequested, this, [this] { call(m_handlers.printRequested, m_page->url()); });

    // Zoom: Ctrl and the wheel (the engine's own), and the keyboard.
    const auto zoomBy = [this](qreal step) {
        m_page->setZoomFactor(step == 0 ? 1.0 : qBound(0.25, m_page->zoomFactor() + step, 5.0));
    };
    auto *zoomIn = new QShortcut(QKeySequence::ZoomIn, this, [zoomBy] { zoomBy(0.1); });
    auto *zoomOut = new QShortcut(QKeySequence::ZoomOut, this, [zoomBy] { zoomBy(-0.1); });
    auto *zoomReset = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this, [zoomBy] { zoomBy(0); });
    for (QShortcut *s : {zoomIn, zoomOut, zoomReset})
        s->setContext(Qt::WidgetWithChildrenShortcut);

    // The engine's own menu is English and offers what the view does not
    // do (saving the page, its source, new windows): the view's menu holds
    // what works here, in French.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &View::showMenu);

    installScript();
}

void View::showMenu(const QPoint &at)
{
    const QWebEngineContextMenuRequest *request = m_view->lastContextMenuRequest();
    if (!request)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("webViewMenu"));
    menu->setStyleSheet(m_menuStyle);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const QString &text, QWebEnginePage::WebAction action) {
        QAction *item = menu->addAction(text);
        connect(item, &QAction::triggered, m_page, [page = m_page, action] { page->triggerAction(action); });
    };
    // A field's editing, each entry only while the field allows it.
    struct Editing {
        QWebEngineContextMenuRequest::EditFlag allowed;
        const char *text;
        QWebEnginePage::WebAction action;
    };
    static const Editing editing[] = {
        {QWebEngineContextMenuRequest::CanUndo, "Annuler", QWebEnginePage::Undo},
        {QWebEngineContextMenuRequest::CanRedo, "Rétablir", QWebEnginePage::Redo},
        {QWebEngineContextMenuRequest::CanCut, "Couper", QWebEnginePage::Cut},
        {QWebEngineContextMenuRequest::CanCopy, "Copier", QWebEnginePage::Copy},
        {QWebEngineContextMenuRequest::CanPaste, "Coller", QWebEnginePage::Paste},
        {QWebEngineContextMenuRequest::CanSelectAll, "Tout sélectionner", QWebEnginePage::SelectAll},
    };
    if (request->isContentEditable()) {
        // The engine allows a paste into any field, the clipboard empty or
        // not: "Coller" shows only while the clipboard holds what the field
        // takes, a text, or HTML for a rich text (an <input> or a
        // <textarea> takes no HTML alone).
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        const bool rich = request->editFlags() & QWebEngineContextMenuRequest::CanEditRichly;
        const bool somethingToPaste =
            clipboard && ((clipboard->hasText() && !clipboard->text().isEmpty()) || (rich && clipboard->hasHtml()));
        for (const Editing &e : editing)
            if ((request->editFlags() & e.allowed) && (e.action != QWebEnginePage::Paste || somethingToPaste))
                add(QString::fromUtf8(e.text), e.action);
    } else if (!request->selectedText().isEmpty()) {
        add(QStringLiteral("Copier"), QWebEnginePage::Copy);
    }
    if (request->linkUrl().isValid())
        add(QStringLiteral("Copier l'adresse du lien"), QWebEnginePage::CopyLinkToClipboard);
    if (!menu->isEmpty())
        menu->addSeparator();
    if (m_page->history()->canGoBack())
        add(QStringLiteral("Précédent"), QWebEnginePage::Back);
    if (m_page->history()->canGoForward())
        add(QStringLiteral("Suivant"), QWebEnginePage::Forward);
    add(QStringLiteral("Actualiser"), QWebEnginePage::Reload);
    menu->popup(m_view->mapToGlobal(at));
}

bool View::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (watched != m_view && event->type() == QEvent::Wheel) {
        const auto *turn = static_cast<QWheelEvent *>(event);
        m_lastTurn = Turn{turn->globalPosition(), turn->pixelDelta(), turn->angleDelta(), turn->buttons(),
                          turn->modifiers(),      turn->phase(),      turn->inverted(),   turn->source()};
    }
    return webview::Controller::eventFilter(watched, event);
}

// A wheel turn the page had no use for (nothing under the pointer can scroll
// further that way) goes on to the widgets around the view, as a browser
// passes it from a frame to the page around it: a page that holds the view
// scrolls on once the site is at its end.
void View::passOnLastTurn()
{
    if (!m_lastTurn)
        return;
    const Turn turn = *m_lastTurn;
    m_lastTurn.reset();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        QWheelEvent copy(w->mapFromGlobal(turn.globalPosition), turn.globalPosition, turn.pixelDelta, turn.angleDelta,
                         turn.buttons, turn.modifiers, turn.phase, turn.inverted, turn.source);
        copy.ignore();
        QCoreApplication::sendEvent(w, &copy);
        if (copy.isAccepted() || w->isWindow())
            return;
    }
}

void View::installScript()
{
    if (!m_page)
        return;
    QWebEngineScriptCollection &scripts = m_page->scripts();
    const QString name = QStringLiteral("bv-document-script");
    for (const QWebEngineScript &old : scripts.find(name))
        scripts.remove(old);
    // After the page's own listeners: a turn no element under the pointer
    // (the document included) can scroll by, and that the page did not take
    // for itself, is reported to the view. Zoom turns (Ctrl) stay the
    // engine's.
    QString source =
        QStringLiteral(
            "(function () {\n"
            "  const report = console.debug.bind(console);\n"
            "  const scrolls = function (el, dx, dy) {\n"
            "    const root = el === document.scrollingElement;\n"
            "    const style = getComputedStyle(el);\n"
            "    const open = function (o) { return o === 'auto' || o === 'scroll' || o === 'overlay' || (root && o "
            "!== 'hidden' && o !== 'clip'); };\n"
            "    if (dy !== 0 && open(style.overflowY) && el.scrollHeight > el.clientHeight)\n"
            "      if (dy > 0 ? el.scrollTop + el.clientHeight < el.scrollHeight - 1 : el.scrollTop > 0) return true;\n"
            "    if (dx !== 0 && open(style.overflowX) && el.scrollWidth > el.clientWidth)\n"
            "      if (dx > 0 ? el.scrollLeft + el.clientWidth < el.scrollWidth - 1 : el.scrollLeft > 0) return true;\n"
            "    return false;\n"
            "  };\n"
            "  window.addEventListener('wheel', function (e) {\n"
            "    if (e.defaultPrevented || e.ctrlKey) return;\n"
            "    const path = e.composedPath();\n"
            "    if (document.scrollingElement) path.push(document.scrollingElement);\n"
            "    for (const el of path)\n"
            "      if (el instanceof Element && scrolls(el, e.deltaX, e.deltaY)) return;\n"
            "    report('%1');\n"
            "  }, { passive: true });\n"
            "})();\n")
            .arg(m_wheelMarker);
    if (m_handlers.navigation) {
        // The engine never asks the host about an "about:" address of the
        // main frame (a link to "about:blank"): it would replace the page,
        // its state and its scripts' state lost. The page's own navigation
        // is stopped before it starts and its address put to the host, which
        // may still let it through.
        source += QStringLiteral("(function () {\n"
                                 "  const report = console.debug.bind(console);\n"
                                 "  if (!window.navigation) return;\n"
                                 "  window.navigation.addEventListener('navigate', function (e) {\n"
                                 "    const url = e.destination.url;\n"
                                 "    if (!e.cancelable || !url.startsWith('about:')) return;\n"
                                 "    e.preventDefault();\n"
                                 "    report('%1' + (e.userInitiated ? '1' : '0') + url);\n"
                                 "  });\n"
                                 "})();\n")
                      .arg(m_navigationMarker);
    }
    if (!m_channelName.isEmpty()) {
        // The channel carries each post as a console line that begins with
        // this view's marker: it exists before the page's first script runs
        // and needs no connection, so a post made at once is never lost. The
        // console's function is kept before the page can replace it.
        source +=
            QStringLiteral(
                "(function () {\n"
                "  const post = console.debug.bind(console);\n"
                "  const active = function () { const a = navigator.userActivation; return a && a.isActive ? '1' : "
                "'0'; };\n"
                "  const channel = Object.freeze({ postMessage: function (message) { post('%1' + active() + "
                "String(message)); } });\n"
                "  Object.defineProperty(window, '%2', { value: channel, writable: false, configurable: false });\n"
                "})();\n")
                .arg(m_marker, m_channelName);
    }
    source += m_documentScript;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void View::stopped(const QUrl &url, bool userInitiated)
{
    const auto &decide = m_handlers.navigation;
    const webview::NavigationType type =
        userInitiated ? webview::NavigationType::LinkClicked : webview::NavigationType::Other;
    if (decide && decide(webview::NavigationRequest{url, true, type})) {
        m_accepted = url;
        m_page->load(url);
    }
}

void View::onUrlChanged(const QUrl &url)
{
    // What the page's script could not stop (a navigation it may not cancel,
    // one another frame started) is shown without the host being asked:
    // its rule is put to it once shown, and a refusal takes the view back to
    // the page it left, which loads again.
    const auto &decide = m_handlers.navigation;
    if (!decide || url.isEmpty() || url == m_accepted)
        return;
    if (decide(webview::NavigationRequest{url, true, webview::NavigationType::Other})) {
        m_accepted = url;
        return;
    }
    m_page->triggerAction(QWebEnginePage::Stop);
    if (m_page->history()->canGoBack())
        m_page->triggerAction(QWebEnginePage::Back);
    else if (m_accepted.isValid())
        m_page->load(m_accepted);
}

void View::onLoading(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: call(m_handlers.loadStarted); return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        call(m_handlers.loadFinished, webview::LoadResult{webview::LoadResult::Status::Loaded, info.url(), {}, 0});
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        call(m_handlers.loadFinished, webview::LoadResult{webview::LoadResult::Status::Aborted, info.url(), {}, 0});
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // The server answered with an error status: its page is shown.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            call(m_handlers.loadFinished,
                 webview::LoadResult{webview::LoadResult::Status::Loaded, info.url(), {}, info.errorCode()});
            return;
        }
        call(m_handlers.loadFinished,
             webview::LoadResult{webview::LoadResult::Status::ResourceError, info.url(), info.errorString(), 0});
        return;
    }
}

} // namespace

extern "C" Q_DECL_EXPORT webview::Controller *bv_createWebView(const webview::Options &options,
                                                               const webview::Handlers &handlers)
{
    // The views are drawn by the scene graph's software renderer, before the
    // first one is made. Drawn with OpenGL, a view needs its window composed
    // with OpenGL: Qt would make the program's window anew for the first
    // view (another native window, gone from the screen while OpenGL
    // starts), and a window made for OpenGL from the start would delay
    // every start by OpenGL's own.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    return new View(options, handlers);
}
