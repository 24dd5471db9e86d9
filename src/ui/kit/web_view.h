// An embedded web view (webview/web_view_controller.h says what it offers).
//
// The web engine lives in a module (bv_webview) loaded on the first call:
// the program starts without it. When the module cannot be loaded, the view
// is a French message saying so, and it refuses every load (false), so that
// its host shows that message as its failure.
#pragma once

#include "webview/web_view_controller.h"

namespace theme {

// Never null; the caller owns the widget.
webview::Controller *makeWebView(const webview::Options &options, const webview::Handlers &handlers);
// The message of a view whose module is missing.
QString webViewMissingText();
// A failed load said in French: what happened, then the engine's own
// description in brackets ("le serveur a refusé la connexion
// (net::ERR_CONNECTION_REFUSED)"); a description the engine leaves empty
// gives the phrase alone.
QString loadFailureText(const QString &engineDescription);
// True once the module is loaded (for tests: nothing loads it at start).
bool webViewModuleLoaded();

} // namespace theme
