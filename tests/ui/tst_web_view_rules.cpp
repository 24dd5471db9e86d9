// The rules of the application viewer and of the website preview, driven
// without a web engine: addresses, navigations, external opening, the
// configuration step and what each state shows.
#include "applications/application_viewer_model.h"
#include "services/firestore_service.h"
#include "websites/website_preview_model.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <QTest>

using webview::NavigationType;

namespace {

struct Viewer {
    TestBackends t;
    // Wraps the backends' database so that refuseEnterprises can make reads of a chosen collection
    // fail; the constructor installs it in t.backends before the FirestoreService is built from
    // them.
    DatabaseDecorator refusing{*t.database};
    std::unique_ptr<FirestoreService> firestore;
    // Each URL handed to the load port, in call order; scripts holds the page script passed with
    // it at the same index.
    QList<QUrl> loads;
    QStringList scripts;
    // What the load port answers. Empty (the default) accepts the load. A text makes the model
    // show LoadError with "Erreur de chargement de l'URL: " followed by that text, as
    // addressFailures checks.
    QString loadRefusal;
    QList<QUrl> opened;
    // The values given to the loading listener, in order: pageEvents sees true at onLoadStarted
    // and false when the load finishes or fails.
    QList<bool> told;
    std::unique_ptr<ApplicationViewerModel> model;

    explicit Viewer(const ApplicationConfig &application)
    {
        // Has to come before the service is made, so that the service is built from backends that
        // already point at the refusing decorator.
        t.backends.database = &refusing;
        t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.test"));
        firestore = std::make_unique<FirestoreService>(t.backends);
        ApplicationViewerModel::Ports ports;
        FirestoreService *fs = firestore.get();
        // The configuration step only awaits the enterprise read and drops its value. When that
        // read fails, the model shows ConfigurationError and loads nothing.
        ports.readEnterprise = [fs] { return read(fs); };
        ports.load = [this](const QUrl &url, const QString &script) {
            loads.append(url);
            scripts.append(script);
            // Returning loadRefusal lets a test make the view refuse an address that the model
            // itself accepted.
            return loadRefusal;
        };
        ports.openExternal = [this](const QUrl &url) {
            opened.append(url);
            // Answers true to every call, so each URL the model hands out is recorded in opened,
            // in order.
            return true;
        };
        ports.loadingListener = [this](bool loading) { told.append(loading); };
        model = std::make_unique<ApplicationViewerModel>(application, ports);
    }
    // Turns getEnterpriseData into a void task so that it fits the readEnterprise port.
    static QCoro::Task<void> read(FirestoreService *fs) { co_await fs->getEnterpriseData(); }
    void refuseEnterprises(bool refuse)
    {
        // Replaces any earlier rule. With refuse true, only reads of "Entreprises" fail, with a
        // database failure whose text "Service indisponible" ends up in the model's error. With
        // false, every read goes through; this is how configurationFailureThenRetry lifts the
        // failure before retrying.
        refusing.refusalFor = [refuse](const QString &c) {
            return refuse && c == QLatin1String("Entreprises")
                       ? std::optional<Failure>(Failure::database(QStringLiteral("unavailable"),
                                                                  QStringLiteral("Service indisponible")))
                       : std::nullopt;
        };
    }
    // Runs the configuration step and the load it leads to. Calling it again is the retry path,
    // which clears an earlier error and asks for a fresh load.
    void start() { await(model->loadConfigs()); }

    // Every config gets the same id "a1"; blocked defaults to false, so only the blocked tests
    // show the notice.
    static ApplicationConfig app(const QString &url, const QString &name = QStringLiteral("CRM"), bool blocked = false)
    {
        ApplicationConfig a;
        a.id = QStringLiteral("a1");
        a.name = name;
        a.url = url;
        a.isBlocked = blocked;
        return a;
    }
};

// A successful load that reports an HTTP status of 0.
webview::LoadResult loaded() { return {webview::LoadResult::Status::Loaded, QUrl(), QString(), 0}; }

} // namespace

class TestWebViewRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressCompletion_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("no scheme") << "app.example"
                                   << "https://app.example"
                                   << "https://app.example";
        QTest::newRow("http kept") << "http://x.test"
                                   << "http://x.test"
                                   << "http://x.test";
        QTest::newRow("trimmed") << " https://x.test "
                                 << "https://x.test"
                                 << "https://x.test";
        QTest::newRow("scheme in capitals") << "HTTPS://x.test"
                                            << "HTTPS://x.test"
                                            << "https://x.test";
        QTest::newRow("mixed case http") << "Http://x.test/a?b=1"
                                         << "Http://x.test/a?b=1"
                                         << "http://x.test/a?b=1";
        QTest::newRow("spaces encoded") << "crm.example/mes devis?client=Kora Services"
                                        << "https://crm.example/mes devis?client=Kora Services"
                                        << "https://crm.example/mes%20devis?client=Kora%20Services";
    }
    void addressCompletion()
    {
        QFETCH(QString, configured);
        QFETCH(QString, completed);
        QFETCH(QString, loaded);
        // completeAddress is static, so the text rule is checked apart from any model state.
        QCOMPARE(ApplicationViewerModel::completeAddress(configured), completed);
        Viewer v(Viewer::app(configured));
        v.start();
        // A valid address gives exactly one load per start.
        QCOMPARE(v.loads.size(), 1);
        // toEncoded yields the percent-encoded form, which is what the "spaces encoded" row
        // checks.
        QCOMPARE(QString::fromUtf8(v.loads.first().toEncoded()), loaded);
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::WebView);
        // The page script comes with every load: it hands window.open and
        // window.print to the channel.
        QVERIFY(v.scripts.first().contains(QLatin1String("PrintHandler.postMessage(url)")));
        QVERIFY(v.scripts.first().contains(QLatin1String("PrintHandler.postMessage(window.location.href)")));
    }

    // Empty and blank addresses stop at "non configurée". An address with no host, or with a space
    // in its host, is rejected with its completed form in brackets, before any load. Only the
    // "view refuses" row reaches the load port, whose refusal text becomes the error.
    void addressFailures_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << ""
                               << "URL de l'application non configurée.";
        QTest::newRow("blank") << "   "
                               << ""
                               << "URL de l'application non configurée.";
        QTest::newRow("no host") << "https://"
                                 << ""
                                 << "Erreur de chargement de l'URL: adresse invalide (https://)";
        QTest::newRow("space in the host")
            << "crm example.com"
            << ""
            << "Erreur de chargement de l'URL: adresse invalide (https://crm example.com)";
        QTest::newRow("view refuses") << "x.test"
                                      << "composant absent"
                                      << "Erreur de chargement de l'URL: composant absent";
    }
    void addressFailures()
    {
        QFETCH(QString, configured);
        QFETCH(QString, refusal);
        QFETCH(QString, error);
        Viewer v(Viewer::app(configured));
        v.loadRefusal = refusal;
        v.start();
        // startsWith allows text after the expected prefix. On failure the message prints the
        // actual error, or "-" when there is none.
        QVERIFY2(v.model->error() && v.model->error()->startsWith(error), qPrintable(v.model->error().value_or("-")));
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::LoadError);
        // A failed address sends the listener a single false and never a true.
        QCOMPARE(v.told, QList<bool>{false});
        // Only the row with a refusal text gets as far as a load call.
        QCOMPARE(v.loads.size(), refusal.isEmpty() ? 0 : 1);
    }

    void configurationFailureThenRetry()
    {
        Viewer v(Viewer::app(QStringLiteral("crm.example")));
        v.refuseEnterprises(true);
        v.start();
        // A configuration failure has its own view, distinct from LoadError, and its error carries
        // the database failure's text.
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::ConfigurationError);
        QVERIFY(v.model->error()->contains(QLatin1String("Service indisponible")));
        QCOMPARE(v.told, QList<bool>{false});
        // Nothing is loaded while configuration fails.
        QVERIFY(v.loads.isEmpty());

        // Lifting the refusal and starting again is the retry. The single entry in loads
        // afterwards shows that the failed first start loaded nothing.
        v.refuseEnterprises(false);
        v.start();
        QVERIFY(!v.model->error());
        QCOMPARE(v.loads, QList<QUrl>{QUrl(QStringLiteral("https://crm.example"))});
    }

    // The notice names the application in quotes when it has a name, and falls back to a generic
    // sentence when the name is empty.
    void blockedApplication_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << "CRM"
                               << "L'application \"CRM\" a été bloquée par l'administrateur.";
        QTest::newRow("no name") << ""
                                 << "Cette application a été bloquée par l'administrateur.";
    }
    void blockedApplication()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(ApplicationViewerModel::blockedText(name), text);
        // The address is valid, so only the blocked flag keeps the page from loading.
        Viewer v(Viewer::app(QStringLiteral("https://crm.example"), name, true));
        v.start();
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::Blocked);
        QVERIFY(v.loads.isEmpty()); // its pages never load behind the notice
        QCOMPARE(v.told, QList<bool>{false});
    }

    // proceeds is what onNavigation returns (whether the view follows it), and opened is whether
    // the URL went to openExternal. Main-frame http(s) navigations proceed. Clicked links and
    // forms in sub-frames go out, while a sub-frame the page loads itself goes nowhere. Data,
    // about, blob, file and custom schemes stay in neither place; mailto and tel go out. A
    // main-frame link with "data:" in its query does not proceed but is handed out.
    void navigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<NavigationType>("type");
        QTest::addColumn<bool>("proceeds");
        QTest::addColumn<bool>("opened");
        const auto link = NavigationType::LinkClicked;
        const auto other = NavigationType::Other;
        QTest::newRow("main-frame https") << "https://crm.example/clients" << true << link << true << false;
        QTest::newRow("main-frame redirect")
            << "http://crm.example/" << true << NavigationType::Redirect << true << false;
        QTest::newRow("clicked sub-frame link") << "https://maps.test/place" << false << link << false << true;
        QTest::newRow("sub-frame form") << "https://pay.test/go" << false << NavigationType::FormSubmitted << false
                                        << true;
        QTest::newRow("frame loaded by the page") << "https://maps.test/embed" << false << other << false << false;
        QTest::newRow("data: in the query") << "https://a.test/?q=data:x" << true << link << false << true;
        QTest::newRow("data address") << "data:text/html,x" << true << link << false << false;
        QTest::newRow("about:blank") << "about:blank" << true << other << false << false;
        QTest::newRow("blank frame") << "about:blank" << false << other << false << false;
        QTest::newRow("blob") << "blob:https://crm.example/1b2c" << true << link << false << false;
        QTest::newRow("local file") << "file:///etc/passwd" << true << link << false << false;
        QTest::newRow("custom scheme") << "crm-app://open/42" << true << link << false << false;
        QTest::newRow("mail") << "mailto:contact@crm.example" << true << link << false << true;
        QTest::newRow("telephone") << "tel:+221770000000" << true << link << false << true;
    }
    void navigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(NavigationType, type);
        QFETCH(bool, proceeds);
        QFETCH(bool, opened);
        // start is not called, so onNavigation is judged on the event alone, with no page loaded.
        Viewer v(Viewer::app(QStringLiteral("crm.example")));
        // Opened before the call so that the drop message the call writes can be checked.
        LogCapture log;
        QCOMPARE(v.model->onNavigation({QUrl(url), mainFrame, type}), proceeds);
        QCOMPARE(v.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        // What is kept out and may not go out is only written down.
        const bool dropped = !proceeds && !opened && (mainFrame || type == NavigationType::LinkClicked);
        QCOMPARE(log.contains(QStringLiteral("Error opening URL in external browser: ")), dropped);
    }

    // kind picks the model entry point; a kind ending in "alone" passes false as the second
    // argument, which the log reports as "not started by the user". The channel refuses relative
    // and javascript: addresses, and onNewWindow refuses a file address. Downloads and print
    // requests take no such flag and go out.
    void newWindowsDownloadsAndChannel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("new window") << "window"
                                    << "https://x.test/new" << true << "";
        QTest::newRow("new window, local") << "window"
                                           << "file:///home" << false << "Error opening URL in external browser: ";
        QTest::newRow("new window, page alone")
            << "window, page alone"
            << "https://x.test/pub" << false << "Error opening URL in external browser: not started by the user: ";
        QTest::newRow("download") << "download"
                                  << "https://x.test/report.pdf" << true << "";
        QTest::newRow("channel, absolute") << "channel"
                                           << "https://x.test/facture/12" << true << "";
        QTest::newRow("channel, relative") << "channel"
                                           << "facture.html" << false << "Error handling print request: ";
        QTest::newRow("channel, script") << "channel"
                                         << "javascript:alert(1)" << false << "Error handling print request: ";
        QTest::newRow("channel, page alone")
            << "channel, page alone"
            << "https://x.test/facture/12" << false << "Error handling print request: not started by the user: ";
        QTest::newRow("print request") << "print"
                                       << "https://crm.example/devis" << true << "";
    }
    void newWindowsDownloadsAndChannel()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, opened);
        QFETCH(QString, debugLine);
        Viewer v(Viewer::app(QStringLiteral("crm.example")));
        LogCapture log;
        // "window, page alone" reaches onNewWindow with false, and "channel, page alone" reaches
        // onChannelMessage with false; every other kind passes true.
        if (kind.startsWith(QLatin1String("window")))
            v.model->onNewWindow(QUrl(text), !kind.endsWith(QLatin1String("alone")));
        else if (kind == QLatin1String("download"))
            v.model->onDownload(QUrl(text));
        else if (kind == QLatin1String("print"))
            v.model->onPrintRequested(QUrl(text));
        else
            v.model->onChannelMessage(text, !kind.endsWith(QLatin1String("alone")));
        // A single call hands out at most one URL.
        QCOMPARE(v.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(v.opened.first().toString(), text);
        // Rows that go out carry no expected log text, so the log is checked only for refusals.
        if (!debugLine.isEmpty())
            QVERIFY(log.contains(debugLine));
    }

    void pageEvents()
    {
        Viewer v(Viewer::app(QStringLiteral("crm.example")));
        v.start();
        v.model->onLoadStarted();
        // While the view is Loading, the percentage appears in loadingText.
        v.model->onLoadProgress(42);
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::Loading);
        QCOMPARE(v.model->loadingText(), QStringLiteral("Chargement de l'application... 42%"));
        // An HTTP error status shows the server's own page.
        v.model->onLoadFinished({webview::LoadResult::Status::Loaded, QUrl(), QString(), 404});
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::WebView);
        // start itself told the listener nothing; onLoadStarted added true and onLoadFinished
        // added false, giving exactly {true, false}.
        QCOMPARE(v.told, (QList<bool>{true, false}));

        v.model->onLoadStarted();
        // A ResourceError carries the engine's code as its text, and the model turns it into a
        // French sentence with the code in brackets.
        v.model->onLoadFinished({webview::LoadResult::Status::ResourceError, QUrl(),
                                 QStringLiteral("net::ERR_CONNECTION_REFUSED"), 0});
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::LoadError);
        QCOMPARE(
            *v.model->error(),
            QStringLiteral("Erreur de chargement: le serveur a refusé la connexion (net::ERR_CONNECTION_REFUSED)"));
        // A failed load also ends the loading notice.
        QCOMPARE(v.told.last(), false);

        // "Réessayer": the error goes and the address loads again.
        v.start();
        // The retry called the load port a second time, for the same address.
        QCOMPARE(v.loads.size(), 2);
        QVERIFY(!v.model->error());
        v.model->onLoadStarted();
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::Loading);
        // A later successful load brings the view back from Loading to WebView.
        v.model->onLoadFinished(loaded());
        QCOMPARE(v.model->view(), ApplicationViewerModel::View::WebView);
    }

    // The engine's failures said in French, its code kept after.
    void loadErrorTexts_data()
    {
        // Each known code maps to its own sentence. An unknown code or free text gets the general
        // "la page n'a pas pu être chargée" with the text in brackets, and an empty text drops the
        // brackets entirely.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown host")
            << "net::ERR_NAME_NOT_RESOLVED"
            << "Erreur de chargement: serveur introuvable, vérifiez l'adresse (net::ERR_NAME_NOT_RESOLVED)";
        QTest::newRow("offline")
            << "net::ERR_INTERNET_DISCONNECTED"
            << "Erreur de chargement: pas de connexion à Internet (net::ERR_INTERNET_DISCONNECTED)";
        QTest::newRow("timed out")
            << "net::ERR_CONNECTION_TIMED_OUT"
            << "Erreur de chargement: le serveur n'a pas répondu à temps (net::ERR_CONNECTION_TIMED_OUT)";
        QTest::newRow("certificate") << "net::ERR_CERT_AUTHORITY_INVALID"
                                     << "Erreur de chargement: le certificat de sécurité du site n'est pas valide "
                                        "(net::ERR_CERT_AUTHORITY_INVALID)";
        QTest::newRow("secure link")
            << "net::ERR_SSL_PROTOCOL_ERROR"
            << "Erreur de chargement: la connexion sécurisée au serveur a échoué (net::ERR_SSL_PROTOCOL_ERROR)";
        QTest::newRow("code not known")
            << "net::ERR_QUIC_PROTOCOL_ERROR"
            << "Erreur de chargement: la page n'a pas pu être chargée (net::ERR_QUIC_PROTOCOL_ERROR)";
        QTest::newRow("free text") << "Something odd"
                                   << "Erreur de chargement: la page n'a pas pu être chargée (Something odd)";
        QTest::newRow("nothing said") << ""
                                      << "Erreur de chargement: la page n'a pas pu être chargée";
    }
    void loadErrorTexts()
    {
        QFETCH(QString, engine);
        QFETCH(QString, shown);
        Viewer v(Viewer::app(QStringLiteral("crm.example")));
        v.start();
        v.model->onLoadStarted();
        v.model->onLoadFinished({webview::LoadResult::Status::ResourceError, QUrl(), engine, 0});
        // value_or turns a missing error into an empty string, so the comparison fails instead of
        // reading an empty optional.
        QCOMPARE(v.model->error().value_or(QString()), shown);
    }

    // The preview's rules.
    void previewFrame_data()
    {
        // frameWidth is the smaller of the available width and the device's width. Desktop caps at
        // 1024 (1400 gives 1024) and mobile at 390 (700 gives 390). A narrower space wins: mobile
        // in 300 gives 300. Tablet in 700 keeps 700, so its cap is at least that.
        QTest::addColumn<int>("available");
        QTest::addColumn<WebsitePreviewDevice>("device");
        QTest::addColumn<int>("width");
        QTest::newRow("desktop in 700") << 700 << WebsitePreviewDevice::Desktop << 700;
        QTest::newRow("desktop in 1400") << 1400 << WebsitePreviewDevice::Desktop << 1024;
        QTest::newRow("tablet in 700") << 700 << WebsitePreviewDevice::Tablet << 700;
        QTest::newRow("mobile in 700") << 700 << WebsitePreviewDevice::Mobile << 390;
        QTest::newRow("mobile in 1400") << 1400 << WebsitePreviewDevice::Mobile << 390;
        QTest::newRow("mobile in 300") << 300 << WebsitePreviewDevice::Mobile << 300;
    }
    void previewFrame()
    {
        QFETCH(int, available);
        QFETCH(WebsitePreviewDevice, device);
        QFETCH(int, width);
        QCOMPARE(WebsitePreviewModel::frameWidth(available, device), width);
        // widthText is the number followed by " px"; for example, 390 gives "390 px".
        QCOMPARE(WebsitePreviewModel::widthText(width), QString::number(width) + QStringLiteral(" px"));
    }

    void previewTexts()
    {
        QCOMPARE(WebsitePreviewModel::toggleText(WebsitePreviewDevice::Desktop), QStringLiteral("Aperçu ordinateur"));
        QCOMPARE(WebsitePreviewModel::toggleText(WebsitePreviewDevice::Tablet), QStringLiteral("Aperçu tablette"));
        QCOMPARE(WebsitePreviewModel::toggleText(WebsitePreviewDevice::Mobile), QStringLiteral("Aperçu mobile"));
        // info(Tablet) carries a height of 620.
        QCOMPARE(WebsitePreviewModel::info(WebsitePreviewDevice::Tablet).height, 620);
    }

    void previewChoices()
    {
        // created records each URL for which the model asked for a web view, reloads counts reload
        // requests, and reloadHandedOver is the reload callback's answer.
        QList<QUrl> created;
        int reloads = 0;
        bool reloadHandedOver = true;
        // The model takes two callbacks. The first makes a web view for a URL and here returns an
        // empty text. The second asks the existing view to reload and returns whether the request
        // was handed over.
        WebsitePreviewModel m({[&](const QUrl &url) {
                                   created.append(url);
                                   return QString();
                               },
                               [&] {
                                   ++reloads;
                                   return reloadHandedOver;
                               }});
        QVERIFY(!m.device()); // no toggle lit
        // With no device chosen, the frame shown is Desktop.
        QCOMPARE(m.shownDevice(), WebsitePreviewDevice::Desktop);

        // Before publication: the section opens on its placeholder.
        m.selectDevice(WebsitePreviewDevice::Tablet);
        // Choosing a device opens the section even before there is an address.
        QVERIFY(m.isVisible());
        QCOMPARE(m.title(), QStringLiteral("Prévisualisation du site"));
        QVERIFY(created.isEmpty() && !m.hasWebView());
        await(m.reload()); // nothing to reload
        // With no web view, reload never calls the callback.
        QCOMPARE(reloads, 0);

        const QString site = QStringLiteral("https://kora.web.app");
        m.setLiveAddress(site);
        // The bar shows the address exactly as set.
        QCOMPARE(m.barText(), site);
        m.selectDevice(WebsitePreviewDevice::Desktop);
        // The first choice made with an address creates the web view, once, for that URL.
        QCOMPARE(created, QList<QUrl>{QUrl(site)});
        QCOMPARE(m.title(), QStringLiteral("Affichage ordinateur"));
        // A newly made view counts as loading until onLoadFinished.
        QVERIFY(m.isLoading());
        m.onLoadFinished(loaded());
        m.selectDevice(WebsitePreviewDevice::Mobile);
        // Closing hides the section but keeps its web view. Choosing a device again shows that
        // same view, with no new creation and no new load.
        m.close();
        QVERIFY(!m.isVisible());
        m.selectDevice(WebsitePreviewDevice::Tablet);
        QCOMPARE(created.size(), 1); // the same page, resized
        QVERIFY(!m.isLoading());

        // A failing load shows its description; a reload clears it.
        m.onLoadFinished({webview::LoadResult::Status::ResourceError, QUrl(),
                          QStringLiteral("net::ERR_NAME_NOT_RESOLVED"), 0});
        // Unlike the viewer, the preview keeps the engine's text as it is, untranslated.
        QCOMPARE(m.error().value_or(QString()), QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
        await(m.reload());
        // reload calls the callback once, marks the preview as loading and clears the error.
        QCOMPARE(reloads, 1);
        QVERIFY(m.isLoading() && !m.error());

        // A reload that cannot be handed over fails towards the caller.
        reloadHandedOver = false;
        // With the callback answering false, the awaited reload ends in a failure instead of
        // passing silently.
        QVERIFY(!failureOf(m.reload()).isEmpty());

        // A new site id makes a new web view.
        m.setLiveAddress(QStringLiteral("https://kora2.web.app"));
        m.selectDevice(WebsitePreviewDevice::Desktop);
        // A different address makes a second web view on the next device choice.
        QCOMPARE(created.size(), 2);
    }
};

// QTEST_GUILESS_MAIN builds only a QCoreApplication, which fits these tests that need no widgets
// or web engine.
QTEST_GUILESS_MAIN(TestWebViewRules)
#include "tst_web_view_rules.moc"
