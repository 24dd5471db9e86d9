// Screenshots of the web views: the application viewer in the full-screen
// application page on a loopback application, its blocked notice and its
// load error, and the website preview in its three frames. Run under
// xvfb-run (the first argument is the output folder); the views draw in
// software by themselves (the sandbox is left out when run as root):
//   xvfb-run -a -s "-screen 0 1280x800x24" env QTWEBENGINE_DISABLE_SANDBOX=1 build/tools/web_shots /tmp/shots-web
#include "applications/application_viewer_screen.h"
#include "kit/theme.h"
#include "shell/application_page.h"
#include "webview/web_view_controller.h"
#include "websites/website_preview.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Output folder, set once in main before any shot is taken; shoot joins each picture's name to it.
QString g_out;

// Grabs the whole screen rather than one widget, so web content and anything shown in its own
// window land in the picture. The failure of save is not checked, and the path is logged either
// way.
void shoot(const QString &name)
{
    // The event loop keeps running during this 1.5 s pause, so pending loads, layouts and paints
    // can finish before the grab.
    QTest::qWait(1500);
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    QApplication::primaryScreen()->grabWindow(0).save(path);
    qInfo().noquote() << "saved" << path;
}

// Served for every path that does not start with /site. Its elements with the ids note and blank
// are the ones the about:blank scene's script fills and clicks.
const QByteArray kApplication =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>CRM</title><style>"
    "body{margin:0;font-family:sans-serif;background:#f1f5f9;color:#0f172a}"
    "header{background:#1e3a8a;color:white;padding:18px 28px;font-size:22px;font-weight:bold}"
    "main{display:flex;gap:18px;padding:28px}"
    ".card{background:white;border-radius:10px;padding:22px;flex:1;box-shadow:0 2px 8px rgba(0,0,0,.08)}"
    ".figure{font-size:34px;font-weight:bold;color:#10b981}"
    "</style></head><body><header>CRM Kora &mdash; Tableau de bord</header><main>"
    "<div class=\"card\"><div>Clients actifs</div><div class=\"figure\">128</div></div>"
    "<div class=\"card\"><div>Devis en cours</div><div class=\"figure\">17</div></div>"
    "<div class=\"card\"><div>Factures du mois</div><div class=\"figure\">2 450 000 F</div></div>"
    "</main><p style=\"padding:0 28px\"><a href=\"#\" onclick=\"window.print()\">Imprimer</a>"
    " &middot; <a id=\"blank\" href=\"about:blank\">Page vide</a>"
    " &middot; Note : <input id=\"note\"></p></body></html>";

// Served for paths starting with /site. This is the page the website preview shows in its desktop,
// tablet and mobile frames.
const QByteArray kSite =
    "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
    "<style>body{margin:0;font-family:sans-serif}"
    ".hero{background:linear-gradient(135deg,#065f46,#10b981);color:white;padding:48px 24px;text-align:center}"
    ".hero h1{margin:0 0 8px;font-size:34px}.grid{display:flex;flex-wrap:wrap;gap:16px;padding:24px}"
    ".item{flex:1 1 220px;background:#f8fafc;border:1px solid #e2e8f0;padding:18px}</style></head><body>"
    "<div class=\"hero\"><h1>Kora Services</h1><div>Nettoyage et entretien à Dakar</div></div>"
    "<div class=\"grid\"><div class=\"item\"><b>Bureaux</b><p>Entretien quotidien.</p></div>"
    "<div class=\"item\"><b>Vitres</b><p>Intervention en hauteur.</p></div>"
    "<div class=\"item\"><b>Contact</b><p>+221 77 000 00 00</p></div></div></body></html>";

// Every answer is a 200 HTML answer with a UTF-8 charset, which the accented text in both pages
// needs.
CannedAnswer page(const QByteArray &body) { return CannedAnswer{200, "text/html; charset=UTF-8", body}; }

// The id is always "a1", and blocked becomes isBlocked. Only name and url vary between the scenes.
ApplicationConfig application(const QString &url, bool blocked, const QString &name = QStringLiteral("CRM Kora"))
{
    ApplicationConfig a;
    a.id = QStringLiteral("a1");
    a.name = name;
    a.url = url;
    a.isBlocked = blocked;
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::install();
    // Without an argument, the pictures go to shots-web under the temporary folder. mkpath also
    // creates missing parents and is harmless when the folder already exists.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath(QStringLiteral("shots-web"));
    QDir().mkpath(g_out);

    // Routes by prefix only: "/site" and "/site/x" get kSite, and "/" and any other path get
    // kApplication.
    LocalHttpServer server([](const RecordedRequest &r) {
        return page(r.url().path().startsWith(QLatin1String("/site")) ? kSite : kApplication);
    });
    TestBackends t;
    t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.test"));
    FirestoreService firestore(t.backends);
    AuthService auth(t.backends);
    // ctx holds raw pointers to t.pages, auth and firestore. They are locals of main, so they
    // outlive every page built below.
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &firestore;
    // Logs the address instead of opening a browser, and returns true so the caller treats it as
    // handled.
    ctx.openExternal = [](const QUrl &url) {
        qInfo().noquote() << "external:" << url.toString();
        return true;
    };

    // Each page is local to one call and is destroyed after its shot, so the next scene starts
    // alone on the screen. If loading does not end within 30 s, the picture is still taken after a
    // warning.
    const auto viewer = [&](const QString &name, const ApplicationConfig &a) {
        ApplicationFullscreenPage shown(ctx, a, std::nullopt, false);
        shown.resize(QApplication::primaryScreen()->size());
        shown.move(0, 0);
        shown.show();
        if (!QTest::qWaitFor([&] { return !shown.model().viewerLoading(); }, 30000))
            qWarning() << "the viewer is still loading";
        shoot(name);
    };
    viewer(QStringLiteral("01-viewer"), application(server.baseUrl() + QStringLiteral("/"), false));
    {
        // A link to about:blank in the application: the page stays as it
        // was, the note typed in it included.
        ApplicationFullscreenPage shown(ctx, application(server.baseUrl() + QStringLiteral("/"), false), std::nullopt,
                                        false);
        shown.resize(QApplication::primaryScreen()->size());
        shown.move(0, 0);
        shown.show();
        if (!QTest::qWaitFor([&] { return !shown.model().viewerLoading(); }, 30000))
            qWarning() << "the viewer is still loading";
        // findChild searches the whole subtree and yields null when no viewer screen exists, for
        // example when the application is blocked; both checks guard the script.
        auto *screen = shown.findChild<ApplicationViewerScreen *>();
        if (screen && screen->webView()) {
            // The note is filled before the click, so the shot shows whether typed text survives
            // the about:blank link. The trailing true gives the script a plain result.
            const QString script = QStringLiteral("document.getElementById('note').value = 'saisie conservée';"
                                                  " document.getElementById('blank').click(); true");
            screen->webView()->runScript(script);
        }
        shoot(QStringLiteral("01b-viewer-after-blank-link"));
    }
    viewer(QStringLiteral("02-viewer-blocked"), application(server.baseUrl() + QStringLiteral("/"), true));
    // closedPort gives a port with nothing listening, so the load fails and the viewer shows its
    // error state.
    viewer(QStringLiteral("03-viewer-load-error"),
           application(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()), false));
    // Long words: a name of 77 letters, an address with a long word.
    viewer(QStringLiteral("02b-viewer-blocked-long-name"),
           application(server.baseUrl() + QStringLiteral("/"), true, QString(77, u'M')));
    // The url is not an address at all: "crm " followed by a 27-letter word repeated 4 times, i.e.
    // 108 letters with no break.
    viewer(QStringLiteral("03b-viewer-load-error-long-address"),
           application(QStringLiteral("crm ") + QStringLiteral("gestionclientsetfacturation").repeated(4), false));

    // The preview under a dark hero that holds its toggles, as on the
    // website page.
    QWidget window;
    // WA_StyledBackground lets the hero's stylesheet paint its background on a plain QWidget;
    // without it, the dark band would not be drawn.
    window.setStyleSheet(QStringLiteral("background: #F8FAFC;"));
    auto *column = new QVBoxLayout(&window);
    auto *hero = new QWidget;
    hero->setAttribute(Qt::WA_StyledBackground);
    hero->setStyleSheet(QStringLiteral("background: #0F172A;"));
    hero->setFixedHeight(64);
    auto *heroRow = new QHBoxLayout(hero);
    // Created without a parent. The layouts reparent the preview and the hero to window, which
    // owns them from then on.
    auto *preview = new WebsitePreview;
    heroRow->addStretch(1);
    // Placed after the stretch, so the device toggles sit at the right end of the dark band.
    heroRow->addWidget(preview->deviceControls(false));
    column->addWidget(hero);
    column->addWidget(preview);
    column->addStretch(1);
    window.resize(1280, 800);
    window.move(0, 0);
    window.show();
    preview->model().selectDevice(WebsitePreviewDevice::Desktop);
    // Taken before any address is set, so the preview shows its state before publication.
    shoot(QStringLiteral("04-preview-before-publication"));
    preview->setLiveAddress(server.baseUrl() + QStringLiteral("/site"));
    // The device is selected again after the address changes, and the shot waits up to 30 s for
    // the load to end.
    preview->model().selectDevice(WebsitePreviewDevice::Desktop);
    if (!QTest::qWaitFor([&] { return !preview->model().isLoading(); }, 30000))
        qWarning() << "the preview is still loading";
    shoot(QStringLiteral("05-preview-desktop"));
    // No load wait follows the device changes; shoot's 1.5 s pause covers each new frame.
    preview->model().selectDevice(WebsitePreviewDevice::Tablet);
    shoot(QStringLiteral("06-preview-tablet"));
    preview->model().selectDevice(WebsitePreviewDevice::Mobile);
    shoot(QStringLiteral("07-preview-mobile"));
    // The closed port makes the load fail; the wait below ends once error() holds a value.
    preview->setLiveAddress(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()));
    preview->model().selectDevice(WebsitePreviewDevice::Tablet);
    if (!QTest::qWaitFor([&] { return preview->model().error().has_value(); }, 30000))
        qWarning() << "the preview reported no failure";
    shoot(QStringLiteral("08-preview-load-error"));
    // app.exec() is never entered: all drawing happened inside the event loops that qWait and
    // qWaitFor run.
    return 0;
}
