// The embedded web view, built as a module that the program loads the first
// time it shows a web application (kit/web_view). Qt WebEngine prepares its
// graphics when its library is loaded: kept out of the program, that work
// waits until a web view is needed instead of delaying every start.
#include <QUrl>
#include <QWebEngineView>

#include <functional>

extern "C" Q_DECL_EXPORT QWidget *bv_createWebView(const QUrl &url, const std::function<void(bool)> &onLoading)
{
    auto *view = new QWebEngineView;
    const std::function<void(bool)> report = onLoading;
    QObject::connect(view, &QWebEngineView::loadStarted, view, [report] { report(true); });
    QObject::connect(view, &QWebEngineView::loadFinished, view, [report](bool) { report(false); });
    view->load(url);
    return view;
}
