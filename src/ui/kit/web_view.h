// An embedded web view showing address. It reports through onLoading
// whether a page is loading (true when a page starts, false when it has
// finished or failed).
//
// The web engine lives in a module (bv_webview) loaded on the first call:
// the program starts without it. When the module cannot be loaded, the view
// is a French message saying so.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace theme {

QWidget *makeWebView(const QUrl &address, std::function<void(bool)> onLoading);
// True once the module is loaded (for tests: nothing loads it at start).
bool webViewModuleLoaded();

} // namespace theme
