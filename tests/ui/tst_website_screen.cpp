// The website page as the partner sees it: the launch card, the domain card
// and the details for each state of the site and its domain (a scripted
// loopback worker answers), the configuration panel's line, buttons and
// layouts, and the profile editor, against the program's own worker and
// image folder and, for the refusals that worker never gives, the scripted
// one.
#include "websites/website_screen.h"

#include "kit/elided_label.h"
#include "kit/frame_clock.h"
#include "kit/plain_tip.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "support/database_decorator.h"
#include "support/keyboard_mark.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/website_worker_peer.h"
#include "websites/website_parts.h"
#include "websites/website_preview.h"
#include "websites/website_profile_dialog.h"
#include "websites/website_views.h"

#include "backends/http_client.h"
#include "records/collections.h"
#include "services/r2_service.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Drives the partner's website page as a widget test, with each case opening a
// PartnerWebsiteScreen over a WebsitePageModel built by Page::open. The worker behind it is either
// a ScriptedWebsiteWorker, whose replies, failures and delays the test sets before opening, or the
// program's own local worker, reached through LocalWorkerFixture and runPage. Page::open builds
// the model, shows the screen, starts the model and waits in settle until nothing is checking,
// refreshing, publishing, configuring, saving or uploading, so the assertions read a quiet page.
// Widgets are found by object name, and the worker's recorded requests show what the page sent.
// The last group drives WebsiteProfileDialog through LocalPage or Scripted in the same way.
const QString kCollection = QStringLiteral("Entreprises");
// The enterprise the scripted worker's token is issued for in Scripted, and the default of
// Page::open.
const QString kId = QStringLiteral("E1");
// The spaces at both ends are part of the test data: the slug field later shows "cafe-du-marche",
// so the page drops them and the accent when it derives a slug.
const QString kName = QStringLiteral(" Café du Marché ");
// "brivane-" followed by the slug, the same rule typingKeyByKey checks through siteId().
const QString kSiteId = QStringLiteral("brivane-cafe-du-marche");

using websiteparts::StatusChip;

// The page over a database of its own and a worker; the enterprise's user
// signed in with a token the worker takes.
// Where a worker listens, and its domains.
WebsiteWorkerSettings workerOf(const WebsiteWorkerPeer &peer)
{
    // Fields go in the order base URL, publishing domain, hosting default domain; this overload
    // points the page at the scripted worker.
    return {peer.baseUrl(), peer.publishingDomain(), peer.hostingDefaultDomain()};
}
WebsiteWorkerSettings workerOf(const Backends &b)
{
    // This overload takes the same three values from the backends of a run of the program's own
    // worker.
    return {b.websiteWorkerBaseUrl(), b.publishingDomain(), b.hostingDefaultDomain()};
}

// One page at a time, with everything it is built from; open may run again over the same database
// and replaces the screen. Because the opener lambda captures this, a Page must stay at one
// address once open has run, which is why LocalPage holds it through a unique_ptr.
struct Page {
    WebsiteWorkerSettings worker;
    // Not owned; in Scripted it points at the DatabaseDecorator, so refusals installed there reach
    // the page.
    DocumentDatabase *database;
    AccountsBackend *accounts;
    const Clock *clock;
    // The upload function and the image folder handed to each screen.
    PartnerWebsiteScreen::Ports ports;
    // One for each page opened, kept while the page may use it.
    std::vector<std::unique_ptr<WebsiteFieldsService>> fields;
    // Replaced by each open, which destroys the earlier screen; the fields services stay in
    // fields.
    std::unique_ptr<PartnerWebsiteScreen> screen;
    // Every URL the page asked to open, in order. The opener records it and returns true without
    // launching anything, so a test can assert on exactly what would have been opened.
    QList<QUrl> opened;
    // Where the program's own worker serves a site (none: a remote worker).
    WebsitePageModel::LocalSiteAddress local;

    // The page is 900 pixels high; width defaults to 1000 but layoutWidths and
    // publicAddressShowsWholeOrCut vary it.
    PartnerWebsiteScreen &open(const QString &enterpriseId = kId, const QString &name = kName, int width = 1000)
    {
        fields.push_back(std::make_unique<WebsiteFieldsService>(*database));
        // The model gets the fields service just added, a new worker service on the signed-in
        // accounts, the clock, the opener and the enterprise's id and name; the screen receives
        // the model pointer.
        auto *model = new WebsitePageModel(
            *fields.back(), std::make_shared<PartnerWebsiteWorkerService>(*accounts, worker), *clock,
            [this](const QUrl &url) {
                opened.append(url);
                return true;
            },
            enterpriseId, name);
        model->setLocalSiteAddress(local);
        screen = std::make_unique<PartnerWebsiteScreen>(model, ports);
        // The screen is sized and shown before the model starts, and settle then waits, so every
        // caller gets a page whose first load and checks are done.
        screen->resize(width, 900);
        screen->show();
        model->start();
        settle();
        return *screen;
    }
    // Waits for every busy flag of the model to clear and for its first load.
    void settle()
    {
        WebsitePageModel &m = screen->model();
        // qWaitFor gives up after its default of five seconds; a timeout only warns, so the test
        // goes on and the next assertion is the one that reports it.
        if (!QTest::qWaitFor([&] {
                return m.loaded() && !m.isCheckingAvailability() && !m.isRefreshingDomain() && !m.isPublishing()
                       && !m.isConfiguringDomain() && !m.isSavingProfile() && !m.isUploadingMedia();
            }))
            qWarning("the page did not settle");
        // One more round of events so the widgets take the model's last changes before the test
        // reads them.
        QCoreApplication::processEvents();
    }
    // Searches the whole widget tree of the screen by object name; a missing name is warned about
    // before the caller uses the null it gets.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        T *w = screen->findChild<T *>(name);
        if (!w)
            qWarning() << "no" << name;
        return w;
    }
    QString label(const QString &name) const { return find<QLabel>(name)->text(); }
    // Visible relative to the screen, so it holds while the window is on screen or not, and is
    // false when any parent inside the page is hidden.
    bool shown(const QString &name) const { return find(name)->isVisibleTo(screen.get()); }
    // The full texts of the state tiles in child order, the order pageStates compares three values
    // against.
    QStringList tileValues() const
    {
        QStringList values;
        for (QWidget *tile : screen->findChildren<QWidget *>(QStringLiteral("stateTile")))
            values << tile->findChild<LinesLabel *>(QStringLiteral("tileValue"))->full();
        return values;
    }
    QString heroChip() const { return find<StatusChip>(QStringLiteral("heroChip"))->text(); }
    // The value the ring animates towards, not what it currently draws; pageStates waits for
    // shown() to reach it separately.
    double ringTarget() const { return find<websiteparts::ProgressShape>(QStringLiteral("progressRing"))->target(); }
    // The domain card keeps its tone as an int property; it is cast back to Tone for comparison.
    websiteview::Tone accent() const
    {
        return websiteview::Tone(find(QStringLiteral("domainCard"))->property("accent").toInt());
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
};

// The page as a run of the embedded default makes it: the program's own
// worker, where it serves the sites, the image host and its folder.
Page runPage(Backends &b)
{
    // Falls back to the system clock when the backends carry none. The upload port owns a shared
    // ImgBBService built from the backends' image host, kept alive by the lambda for as long as
    // the port is; the folder is empty when there is no image host.
    Page p{workerOf(b), b.database, b.accounts, b.clock ? b.clock : &Clock::system(),
           PartnerWebsiteScreen::Ports{[images = std::make_shared<ImgBBService>(b.images)](QByteArray bytes) {
                                           return images->uploadImageFromBytes(std::move(bytes));
                                       },
                                       b.images ? b.images->localFolder() : QString()}};
    // Captures the backends by reference, so they must outlive the page; in each test the fixture
    // that owns them does.
    p.local = [&b](const QString &siteId) { return b.localSiteAddress(siteId); };
    return p;
}

// A scripted worker and the embedded database of a test.
struct Scripted {
    ScriptedWebsiteWorker peer;
    TestBackends backends;
    DatabaseDecorator database{*backends.database};
    int uploads = 0;
    Page page{workerOf(peer), &database, &backends.accounts, &backends.clock,
              PartnerWebsiteScreen::Ports{[this](QByteArray) -> QCoro::Task<std::optional<QString>> {
                  co_return QStringLiteral("https://images.example.test/%1.png").arg(++uploads);
              }}};

    // The user signs in and takes the worker's token for kId, so the worker accepts the page's
    // calls for that enterprise. The empty document written last gives the page an enterprise with
    // no site.
    Scripted()
    {
        backends.accounts.signInAs(QStringLiteral("u1"));
        backends.accounts.token = peer.tokenFor(kId);
        put({});
    }
    void put(const ValueMap &data) { backends.put(kCollection, kId, data); }
    ValueMap document() { return backends.read(kCollection, kId); }
};

// Builds a /domain-status reply. The DNS flag sits under its own key, and its reason is added only
// when one is given; the "dns waiting, no reason" row shows the page's own amber text in that
// case.
QJsonObject domainState(bool created, bool dns, const QString &host, const QString &owner, const QString &cert,
                        bool connected = false, const QString &dnsMessage = {}, const QStringList &issues = {})
{
    QJsonObject hostinger{{QStringLiteral("configured"), dns}};
    if (!dnsMessage.isEmpty())
        hostinger.insert(QStringLiteral("reason"), dnsMessage);
    return QJsonObject{{QStringLiteral("domainCreated"), created},
                       {QStringLiteral("hostState"), host},
                       {QStringLiteral("ownershipState"), owner},
                       {QStringLiteral("certState"), cert},
                       {QStringLiteral("connected"), connected},
                       {QStringLiteral("issues"), QJsonArray::fromStringList(issues)},
                       {QStringLiteral("hostinger"), hostinger}};
}

// Enough for the page to treat the enterprise as published: a site id, its hosting URL and the
// requested domain under the publishing domain, with no custom domain recorded yet.
const ValueMap kPublished{{QStringLiteral("websiteSiteId"), kSiteId},
                          {QStringLiteral("websiteSiteUrl"), QStringLiteral("https://brivane-cafe-du-marche.web.app")},
                          {QStringLiteral("websiteDomainRequested"),
                           QStringLiteral("cafe-du-marche.sites.example.test")}};

// A file of exactly size bytes that starts as a PNG.
QString pictureFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    // The size must be at least eight, the head's length; for 5'242'880 the file holds the head
    // and 5'242'872 filler bytes.
    const QString path = dir.filePath(name);
    QFile f(path);
    // The open's result is not checked; a failed write shows up as the upload test failing.
    f.open(QIODevice::WriteOnly);
    const QByteArray head("\x89PNG\r\n\x1a\n", 8);
    f.write(head + QByteArray(size - head.size(), 'x'));
    return path;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows of the test
// of the same name.
class WebsiteScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once, before any test, for every page built later.
    void initTestCase() { theme::install(); }
    void pageStates_data();
    void pageStates();
    void workerTextsShowAsText();
    void oneLogLine();
    void domainButtonsKeepTheFocus();
    void publishButtonKeepsTheFocus();
    void localWorkerAnswer();
    void availabilityLine();
    void caretAndUndoSurviveUpdates();
    void typingKeyByKey_data();
    void typingKeyByKey();
    void emptyEnterpriseNeverPublishes();
    void publishedHereThenReopened();
    void layoutWidths_data();
    void layoutWidths();
    void domainActionsFollowTheName();
    void nameFieldAfterPublishing();
    void everyAddressShownOpensOnTheLocalWorker();
    void publicAddressShowsWholeOrCut_data();
    void publicAddressShowsWholeOrCut();
    void animationsStopWhenThePageCloses();
    void sheenStepsOnItsClockAndRepaintsItsBand();
    void profileTabsShowTheKeyboardOnly();
    void imageSizeLimit();
    void jpegReencoded();
    void galleryLimitAndCancel();
    void blankProfileSavesThirteenKeys();
    void memberSavesProfileOnTheLocalWorker();
    void saveProgressAndFailures_data();
    void saveProgressAndFailures();
    void savingLocksTheEditor();
    void everyStopShowsItsMark_data();
    void everyStopShowsItsMark();
};

// ---- the views of each state

void WebsiteScreenTest::everyStopShowsItsMark_data()
{
    // One row without a site, where the stops are the name field and the publish path, and one
    // with a connected site, where the domain card's buttons join them.
    QTest::addColumn<bool>("published");
    QTest::newRow("no site: the name to choose") << false;
    QTest::newRow("a site online: its domain's buttons") << true;
}

// Every stop Tab reaches on the page shows where the focus is: the page
// that scrolls, the fields, the buttons of the site and of its domain.
void WebsiteScreenTest::everyStopShowsItsMark()
{
    QFETCH(bool, published);
    Scripted s;
    if (published) {
        s.put(kPublished);
        // A connected, fully active domain, so the domain card shows all its buttons as stops.
        s.peer.replies.insert(QStringLiteral("/domain-status"),
                              domainState(true, true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true));
    }
    PartnerWebsiteScreen &screen = s.page.open();
    // The first line edit of the page is where the walk starts.
    QWidget *first = screen.findChild<QLineEdit *>();
    QVERIFY(first);
    // The names are joined for a readable failure; the test passes only when stopsWithoutMark
    // returns no stop at all.
    QCOMPARE(stopsWithoutMark(first).join(QStringLiteral(", ")), QString());
}

// Each row is one state of the site and its domain and what every part of the page should show for
// it. stepsDone has one character per launch step in child order, "x" for done and "-" for not.
void WebsiteScreenTest::pageStates_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<QJsonObject>("state"); // the worker's answer; empty: the refresh fails, no status
    QTest::addColumn<double>("ring");
    QTest::addColumn<QString>("heroChip");
    QTest::addColumn<QString>("cardChip");
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<int>("accent");
    QTest::addColumn<QString>("amberLine");    // empty: none
    QTest::addColumn<QString>("domainButton"); // empty: no buttons
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<bool>("openShown");
    QTest::addColumn<QString>("stepsDone");

    using T = websiteview::Tone;
    // No site: the ring is empty, nothing is done, and the domain card shows no buttons, only its
    // closing text.
    QTest::newRow("no site") << false << QJsonObject() << 0.0 << "PRÊT POUR LE LANCEMENT"
                             << "Configuration automatique après publication"
                             << QStringList{"En vérification", "En vérification", "En attente"} << int(T::Slate) << ""
                             << "" << false << false << "---";
    // A published site whose status request fails: the ring stands at 0.22, the first launch step
    // is done and the configure button is enabled.
    QTest::newRow("site without status") << true << QJsonObject() << 0.22 << "MISE EN LIGNE EN COURS"
                                         << "Prêt à configurer"
                                         << QStringList{"En vérification", "En vérification", "En attente"}
                                         << int(T::Slate) << ""
                                         << "Configurer mon sous-domaine" << true << false << "x--";
    // DNS not configured: the ring moves to 0.38, the tone turns amber and the worker's reason is
    // the amber line.
    QTest::newRow("dns waiting, worker's reason")
        << true
        << domainState(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING", "CERT_PREPARING", false,
                       "Zone DNS introuvable chez Hostinger.")
        << 0.38 << "MISE EN LIGNE EN COURS"
        << "DNS en attente" << QStringList{"En attente du DNS", "En attente", "Préparation"} << int(T::Amber)
        << "Zone DNS introuvable chez Hostinger."
        << "Configurer mon sous-domaine" << true << false << "x--";
    // The same state without a reason: the amber line falls back to the page's own text.
    QTest::newRow("dns waiting, no reason")
        << true << domainState(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING", "CERT_PREPARING") << 0.38
        << "MISE EN LIGNE EN COURS"
        << "DNS en attente" << QStringList{"En attente du DNS", "En attente", "Préparation"} << int(T::Amber)
        << "La configuration DNS Hostinger est en attente."
        << "Configurer mon sous-domaine" << true << false << "x--";
    // DNS configured but not connected: 0.58, slate, and the configure button shows the work in
    // progress, disabled.
    QTest::newRow("dns configured, not connected")
        << true << domainState(true, true, "HOST_UNHOSTED", "OWNERSHIP_PENDING", "CERT_VALIDATING") << 0.58
        << "MISE EN LIGNE EN COURS"
        << "DNS configuré · SSL en validation"
        << QStringList{"En attente du DNS", "Vérification en cours", "Préparation"} << int(T::Slate) << ""
        << "Configuration en cours" << false << false << "x--";
    // Ownership active with the host still unhosted: 0.88, and the second tile reads as validated.
    QTest::newRow("ownership active, host not")
        << true << domainState(true, true, "HOST_UNHOSTED", "OWNERSHIP_ACTIVE", "CERT_PROPAGATING") << 0.88
        << "MISE EN LIGNE EN COURS"
        << "Certificat SSL en propagation" << QStringList{"En attente du DNS", "Validée", "Activation"} << int(T::Slate)
        << ""
        << "Configuration en cours" << false << false << "x--";
    // Everything active and connected: a full ring, green tone, all three steps done and the open
    // button shown.
    QTest::newRow("connected") << true
                               << domainState(true, true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true) << 1.0
                               << "VOTRE SITE EST SÉCURISÉ"
                               << "Connecté · SSL actif" << QStringList{"Connecté", "Validée", "Sécurisé"}
                               << int(T::Green) << ""
                               << "Sous-domaine configuré" << false << true << "xxx";
    // An unknown host state: the first tile falls back to "En vérification" while the other two
    // and the ring follow ownership and certificate as in the "dns configured" row.
    QTest::newRow("unknown host state") << true
                                        << domainState(true, true, "HOST_RECONFIGURING", "OWNERSHIP_PENDING",
                                                       "CERT_VALIDATING")
                                        << 0.58 << "MISE EN LIGNE EN COURS"
                                        << "DNS configuré · SSL en validation"
                                        << QStringList{"En vérification", "Vérification en cours", "Préparation"}
                                        << int(T::Slate) << ""
                                        << "Configuration en cours" << false << false << "x--";
}

void WebsiteScreenTest::pageStates()
{
    QFETCH(bool, published);
    QFETCH(QJsonObject, state);
    Scripted s;
    if (published) {
        s.put(kPublished);
        // An empty state stands for a failing refresh, so the page has no status to show.
        if (state.isEmpty())
            s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
        else
            s.peer.replies.insert(QStringLiteral("/domain-status"), state);
    }
    Page &p = s.page;
    p.open();

    QTEST(p.ringTarget(), "ring");
    QTEST(p.heroChip(), "heroChip");
    QTEST(p.label(QStringLiteral("domainChip")), "cardChip");
    QTEST(p.tileValues(), "tiles");
    QTEST(int(p.accent()), "accent");
    QFETCH(QString, amberLine);
    // The amber line is shown exactly when the row expects text in it.
    QCOMPARE(p.shown(QStringLiteral("dnsWaitingLine")), !amberLine.isEmpty());
    if (!amberLine.isEmpty())
        QCOMPARE(p.label(QStringLiteral("dnsWaitingLine")), amberLine);
    QFETCH(QString, domainButton);
    QCOMPARE(p.shown(QStringLiteral("domainButtons")), !domainButton.isEmpty());
    // The closing text of the domain card shows only while no site is published.
    QCOMPARE(p.shown(QStringLiteral("domainClosing")), !published);
    if (!domainButton.isEmpty()) {
        QCOMPARE(p.button(QStringLiteral("configureButton"))->text(), domainButton);
        QTEST(p.button(QStringLiteral("configureButton"))->isEnabled(), "buttonEnabled");
        QTEST(p.shown(QStringLiteral("openSiteButton")), "openShown");
        QVERIFY(p.button(QStringLiteral("refreshButton"))->isEnabled());
    }
    // Builds the row's step string from the "done" property of each launch step, in child order.
    QString done;
    for (QLabel *step : p.screen->findChildren<QLabel *>(QStringLiteral("launchStep")))
        done += step->property("done").toBool() ? u'x' : u'-';
    QTEST(done, "stepsDone");
    // Only the connected state's button is checked for the green tone.
    if (domainButton == QStringLiteral("Sous-domaine configuré")) {
        QCOMPARE(websiteview::Tone(p.button(QStringLiteral("configureButton"))->property("tone").toInt()),
                 websiteview::Tone::Green);
    }
    // The ring reaches its value in 900 ms.
    QTRY_COMPARE_WITH_TIMEOUT(p.find<websiteparts::ProgressShape>(QStringLiteral("progressRing"))->shown(),
                              p.ringTarget(), 3000);
}

void WebsiteScreenTest::workerTextsShowAsText()
{
    // Texts from the worker, the log and the document never render as markup.
    Scripted s;
    s.put(kPublished);
    s.peer.replies.insert(QStringLiteral("/domain-status"),
                          domainState(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING", "CERT_PREPARING", false,
                                      QStringLiteral("<b>DNS</b> absent"),
                                      {QStringLiteral("<i>A</i> manquant"), QStringLiteral("CNAME <img src=x>")}));
    Page &p = s.page;
    p.open();
    // Every label that can carry text from the worker, the log or the document; each must be set
    // to plain text.
    const QStringList names{"dnsWaitingLine", "domainIssues", "availabilityText", "domainChip",   "logText",
                            "domainMessage",  "hostingLine",  "addressText",      "domainAddress"};
    for (const QString &name : names)
        QCOMPARE(p.find<QLabel>(name)->textFormat(), Qt::PlainText);
    QCOMPARE(p.label(QStringLiteral("dnsWaitingLine")), QStringLiteral("<b>DNS</b> absent"));
    // The worker's issues are joined one per line and shown as they came.
    QCOMPARE(p.label(QStringLiteral("domainIssues")), QStringLiteral("<i>A</i> manquant\nCNAME <img src=x>"));
    const QString iconFamily = theme::iconFont(12).family();
    // Then every label of the page: each is either plain text or empty, so a label added later
    // without plain text fails here.
    for (QLabel *l : p.screen->findChildren<QLabel *>()) {
        if (l->font().family() == iconFamily) // an icon drawn by its name
            continue;
        // The failure message names the label and its text.
        QVERIFY2(l->textFormat() == Qt::PlainText || l->text().isEmpty(), qPrintable(l->objectName() + l->text()));
    }
}

// The log starts empty and grows by one line per configuration attempt.
void WebsiteScreenTest::oneLogLine()
{
    Scripted s;
    s.put(kPublished);
    // The status fails, so the configure button is enabled as in the "site without status" row.
    s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
    Page &p = s.page;
    p.open();
    QCOMPARE(p.label(QStringLiteral("detailsSubtitle")), QStringLiteral("Journal de configuration"));
    // The log panel stays collapsed until its header is clicked.
    QVERIFY(!p.shown(QStringLiteral("logPanel")));
    p.find<QAbstractButton>(QStringLiteral("detailsHeader"))->click();
    QVERIFY(p.shown(QStringLiteral("logPanel")));
    QCOMPARE(p.label(QStringLiteral("logText")), QStringLiteral("Aucune activité pour le moment."));

    // The button's busy text and disabled state show at once, before the request has ended.
    p.button(QStringLiteral("configureButton"))->click();
    QCOMPARE(p.button(QStringLiteral("configureButton"))->text(), QStringLiteral("Configuration…"));
    QVERIFY(!p.button(QStringLiteral("configureButton"))->isEnabled());
    p.settle();
    // One configuration gives exactly one log line, and the log label shows it as written.
    QCOMPARE(p.screen->model().logs().size(), 1);
    QCOMPARE(p.label(QStringLiteral("detailsSubtitle")), QStringLiteral("1 étapes enregistrées"));
    QCOMPARE(p.label(QStringLiteral("logText")), p.screen->model().logs().constFirst());
}

// Space on "Configurer mon sous-domaine" leaves the keyboard on it while it
// works: a second Space asks nothing of "Actualiser", and the focus and its
// mark are back once it is done. A click on "Actualiser" gives it the
// focus, which draws nothing.
void WebsiteScreenTest::domainButtonsKeepTheFocus()
{
    Scripted s;
    // Both endpoints fail, so the busy state ends quickly and the buttons come back enabled.
    s.put(kPublished);
    s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
    s.peer.failures.insert(QStringLiteral("/configure-domain"), QStringLiteral("Hors service."));
    Page &p = s.page;
    p.open();
    QWidget *window = p.screen->window();
    QApplication::setActiveWindow(window);
    QPushButton *configure = p.button(QStringLiteral("configureButton"));
    QPushButton *refresh = p.button(QStringLiteral("refreshButton"));
    QVERIFY(configure->isEnabled());
    // Focus given by mouse draws no mark; a Backtab and Tab then bring it back by keyboard so the
    // button gets the keyboard's mark.
    configure->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(configure->hasFocus());
    QTest::keyClick(configure, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), configure);
    // The number of status requests so far; it must not grow, showing the second Space pressed
    // nothing.
    const qsizetype refreshes = s.peer.requestsTo("/domain-status").size();
    QTest::keyClick(configure, Qt::Key_Space);
    QVERIFY(!configure->isEnabled());
    QVERIFY(QApplication::focusWidget() != refresh);
    // The second Space goes to whatever widget holds the focus while the button is busy.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    p.settle();
    QCOMPARE(s.peer.requestsTo("/configure-domain").size(), 1);
    QCOMPARE(s.peer.requestsTo("/domain-status").size(), refreshes);
    QVERIFY(configure->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), configure);
    QVERIFY(keyMarked(configure));

    QTest::mouseClick(refresh, Qt::LeftButton);
    p.settle();
    QTRY_COMPARE(QApplication::focusWidget(), refresh);
    QVERIFY(!keyMarked(refresh));
    // What the refresh button looks like with focus from the mouse; after the focus leaves it, the
    // picture must be the same, so that focus drew nothing.
    const QImage focused = refresh->grab().toImage();
    configure->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!refresh->hasFocus());
    QCOMPARE(refresh->grab().toImage(), focused);
}

// The publish button keeps the focus while it works as every busy button
// does: the focus waits where no key presses anything, the page stays where
// it was, and the button gets the focus back, marked, when the publishing
// fails.
void WebsiteScreenTest::publishButtonKeepsTheFocus()
{
    Scripted s;
    // The deployment fails after 150 ms, so the button stays busy while the test presses keys.
    s.peer.failures.insert(QStringLiteral("/deploy-test"), QStringLiteral("Hors service."));
    s.peer.delays.insert(QStringLiteral("/deploy-test"), 150);
    Page &p = s.page;
    p.open();
    // 420 pixels high gives the scroll area a range, so a jump of the view on focus change would
    // show.
    p.screen->resize(1000, 420);
    QWidget *window = p.screen->window();
    QApplication::setActiveWindow(window);
    QPushButton *publish = p.button(QStringLiteral("publishButton"));
    QVERIFY(publish->isEnabled());
    auto *scroll = p.find<QScrollArea>(QStringLiteral("websiteScroll"));
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->ensureWidgetVisible(publish);
    publish->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(publish->hasFocus());
    QTest::keyClick(publish, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), publish);
    QVERIFY(keyMarked(publish));
    // The scroll position before the press, which must not change while the button is busy.
    const int scrolled = scroll->verticalScrollBar()->value();
    QTest::keyClick(publish, Qt::Key_Space);
    QVERIFY(!publish->isEnabled());
    QWidget *waiting = QApplication::focusWidget();
    QVERIFY(waiting);
    // The widget holding the focus while the button works must not be a button, so a Space there
    // presses nothing.
    QVERIFY2(!qobject_cast<QAbstractButton *>(waiting), waiting->metaObject()->className());
    QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    QTest::keyClick(waiting, Qt::Key_Space);
    p.settle();
    // Only one deployment was asked for, whatever the second Space reached.
    QCOMPARE(s.peer.requestsTo("/deploy-test").size(), 1);
    QVERIFY(publish->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), publish);
    QVERIFY(keyMarked(publish));
}

void WebsiteScreenTest::localWorkerAnswer()
{
    // The program's own worker publishes, then answers that no public domain
    // is connected on this computer: amber, with its reason.
    LocalWorkerFixture f;
    const QString id = f.addEnterprise(QStringLiteral("awa@example.test"), QStringLiteral("Awa Couture"));
    f.signIn(QStringLiteral("awa@example.test"));
    Backends &b = f.backends();
    // The page is built as a run of the embedded default builds it, then opened for the enterprise
    // the fixture created.
    Page p = runPage(b);
    p.open(id, QStringLiteral("Awa Couture"));
    QCOMPARE(p.screen->model().siteAvailable(), true);
    QVERIFY(p.button(QStringLiteral("publishButton"))->isEnabled());
    p.button(QStringLiteral("publishButton"))->click();
    // The busy text and progress show right after the click, before the publishing ends.
    QCOMPARE(p.button(QStringLiteral("publishButton"))->text(), QStringLiteral("Publication en cours…"));
    QVERIFY(p.shown(QStringLiteral("publishProgress")));
    p.settle();
    QVERIFY(p.screen->model().hasPublishedSite());
    // A refresh after publishing asks the local worker for the domain's state.
    p.button(QStringLiteral("refreshButton"))->click();
    p.settle();
    QCOMPARE(p.accent(), websiteview::Tone::Amber);
    QVERIFY(p.shown(QStringLiteral("dnsWaitingLine")));
    QVERIFY2(p.label(QStringLiteral("dnsWaitingLine")).contains(QStringLiteral("aucun domaine public")),
             qPrintable(p.label(QStringLiteral("dnsWaitingLine"))));
    // Once published, the lock notice takes the publish button's place.
    QVERIFY(p.shown(QStringLiteral("lockNotice")));
    QVERIFY(!p.shown(QStringLiteral("publishButton")));
    // The preview gets the site's local address.
    QVERIFY(p.screen->preview()->model().isLive());
}

// ---- the configuration panel

void WebsiteScreenTest::availabilityLine()
{
    Scripted s;
    Page &p = s.page;
    p.open();
    auto *field = p.find<QLineEdit>(QStringLiteral("slugField"));
    auto *publish = p.button(QStringLiteral("publishButton"));
    // The slug comes from the enterprise's name.
    QCOMPARE(field->text(), QStringLiteral("cafe-du-marche"));
    // 22/30 is the site id's length: "brivane-" is 8 characters and "cafe-du-marche" 14, so 8 + 14
    // = 22 of 30.
    QCOMPARE(p.label(QStringLiteral("availabilityText")), QStringLiteral("Nom disponible · 22/30 caractères."));
    QVERIFY(publish->isEnabled());
    // 30 minus the 8 characters of "brivane-" leaves 22 for the name.
    QCOMPARE(field->maxLength(), 22);

    // A check under way: grey, publishing off though the last answer said yes.
    s.peer.delays.insert(QStringLiteral("/check-site"), 400);
    QTest::keyClicks(field, QStringLiteral("s"));
    QCOMPARE(p.label(QStringLiteral("availabilityText")), QStringLiteral("Vérification du nom en cours…"));
    QCOMPARE(websiteview::Tone(p.find(QStringLiteral("availabilityText"))->property("tone").toInt()),
             websiteview::Tone::Grey);
    QVERIFY(!publish->isEnabled());
    p.settle();

    // Twenty-two characters: a site id of thirty.
    field->selectAll();
    // The 26 letters are cut at 22 by the field's limit, giving a site id of 8 + 22 = 30
    // characters.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    QCOMPARE(field->text(), QStringLiteral("abcdefghijklmnopqrstuv"));
    p.settle();
    QCOMPARE(p.label(QStringLiteral("availabilityText")), QStringLiteral("Nom disponible · 30/30 caractères."));
    QCOMPARE(p.label(QStringLiteral("hostingLine")),
             QStringLiteral("Hébergement sécurisé · https://brivane-abcdefghijklmnopqrstuv.web.app"));
    QVERIFY(p.shown(QStringLiteral("addressCheck")));

    // Empty: the placeholder domain and the rule's error in red.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    p.settle();
    QCOMPARE(p.label(QStringLiteral("addressText")), QStringLiteral("https://votre-site.sites.example.test"));
    // The red line is whatever error the model gives for the empty name.
    QCOMPARE(p.label(QStringLiteral("availabilityText")), *p.screen->model().siteIdError());
    QCOMPARE(websiteview::Tone(p.find(QStringLiteral("availabilityText"))->property("tone").toInt()),
             websiteview::Tone::Red);
    QVERIFY(!publish->isEnabled());
}

void WebsiteScreenTest::caretAndUndoSurviveUpdates()
{
    Scripted s;
    Page &p = s.page;
    // "Keur Bois" gives the slug "keur-bois".
    p.open(kId, QStringLiteral("Keur Bois"));
    auto *field = p.find<QLineEdit>(QStringLiteral("slugField"));
    QCOMPARE(field->text(), QStringLiteral("keur-bois"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, QStringLiteral("ab"));
    QCOMPARE(field->text(), QStringLiteral("abkeur-bois"));
    // The caret stays after what was typed; the model's updates do not reset the field's text or
    // caret.
    QCOMPARE(field->cursorPosition(), 2);
    p.settle();
    QTest::keyClicks(field, QStringLiteral("c"));
    QCOMPARE(field->text(), QStringLiteral("abckeur-bois"));
    // The undo history also survives the check run by settle.
    QVERIFY(field->isUndoAvailable());
}

void WebsiteScreenTest::typingKeyByKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("slug");
    // Accents lose their marks, and spaces and "&" together become a single dash.
    QTest::newRow("words") << QStringLiteral("Keur Bois Déco & Fils") << QStringLiteral("keur-bois-deco-fils")
                           << QStringLiteral("keur-bois-deco-fils");
    // While typing, the field keeps a trailing dash so the next word can follow; the slug the
    // model uses has it trimmed.
    QTest::newRow("between words") << QStringLiteral("Keur Bois ") << QStringLiteral("keur-bois-")
                                   << QStringLiteral("keur-bois");
    // A run of separators gives one dash.
    QTest::newRow("separators run") << QStringLiteral("keur - ") << QStringLiteral("keur-") << QStringLiteral("keur");
    // Separators before the first letter are dropped.
    QTest::newRow("leading") << QStringLiteral(" -x") << QStringLiteral("x") << QStringLiteral("x");
    // After 22 letters the field is full, so the space that would add a dash finds no room.
    QTest::newRow("full") << QStringLiteral("abcdefghijklmnopqrstuv ") << QStringLiteral("abcdefghijklmnopqrstuv")
                          << QStringLiteral("abcdefghijklmnopqrstuv");
}

void WebsiteScreenTest::typingKeyByKey()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, slug);
    Scripted s;
    Page &p = s.page;
    p.open();
    auto *edit = p.find<QLineEdit>(QStringLiteral("slugField"));
    edit->clear();
    // Key by key, accented letters included.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), field);
    // The name the checks, the address and the run use is the trimmed one.
    const WebsitePageModel &m = p.screen->model();
    QCOMPARE(m.siteSlug(), slug);
    // The site id is always "brivane-" followed by the trimmed slug.
    QCOMPARE(m.siteId(), QStringLiteral("brivane-") + slug);
    QCOMPARE(p.label(QStringLiteral("addressText")), QStringLiteral("https://%1.sites.example.test").arg(slug));
}

void WebsiteScreenTest::emptyEnterpriseNeverPublishes()
{
    Scripted s;
    Page &p = s.page;
    // An empty enterprise id, with the usual name.
    p.open(QString(), kName);
    QTest::keyClicks(p.find<QLineEdit>(QStringLiteral("slugField")), QStringLiteral("x"));
    // Checked right after the key, before any timer could fire.
    QVERIFY(!p.screen->model().availabilityCheckDue()); // no check may come late
    p.settle();
    QVERIFY(!p.button(QStringLiteral("publishButton"))->isEnabled());
    // The worker got no request at all, neither a check nor a deployment.
    QVERIFY(s.peer.requests().isEmpty());
}

void WebsiteScreenTest::publishedHereThenReopened()
{
    Scripted s;
    s.peer.deploymentSendsStatus = false;
    Page &p = s.page;
    p.open();
    // Before publishing, neither the profile actions nor the lock notice show.
    QVERIFY(!p.shown(QStringLiteral("profileActions")));
    QVERIFY(!p.shown(QStringLiteral("lockNotice")));
    p.button(QStringLiteral("publishButton"))->click();
    p.settle();
    // After publishing here, the line says the site was published and tied to the enterprise.
    QCOMPARE(p.label(QStringLiteral("availabilityText")), QStringLiteral("Site publié et associé à votre entreprise."));
    QVERIFY(p.shown(QStringLiteral("lockNotice")));
    QVERIFY(!p.shown(QStringLiteral("publishButton")));
    QVERIFY(p.shown(QStringLiteral("profileActions")));
    QCOMPARE(p.find<StatusChip>(QStringLiteral("publishedBadge"))->text(), QStringLiteral("SITE PUBLIÉ"));
    // The recorded site id lifts the name's limit.
    QCOMPARE(p.find<QLineEdit>(QStringLiteral("slugField"))->maxLength(), 63);

    // Opening again over the same database: the new screen reads the recorded site and says one is
    // already tied to the enterprise.
    p.open();
    QCOMPARE(p.label(QStringLiteral("availabilityText")),
             QStringLiteral("Un site est déjà associé à cette entreprise."));
    QVERIFY(p.shown(QStringLiteral("lockNotice")));
}

void WebsiteScreenTest::layoutWidths_data()
{
    // Each row names a WidthSwitch and the width from which it is wide: one pixel narrower it is
    // narrow.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("threshold");
    QTest::newRow("field and address box") << "slugRow" << 660;
    QTest::newRow("panel header") << "configurationHeader" << 570;
    QTest::newRow("domain card header") << "domainHeader" << 540;
    QTest::newRow("launch card") << "launchLayout" << 620;
}

void WebsiteScreenTest::layoutWidths()
{
    QFETCH(QString, box);
    QFETCH(int, threshold);
    Scripted s;
    s.put(kPublished);
    Page &p = s.page;
    p.open();
    // The layouts are checked on a published page, where all four boxes exist.
    auto *target = p.find<websiteparts::WidthSwitch>(box);
    // The page's width that gives the box exactly the width asked.
    auto widthOf = [&](int wanted) {
        int pageWidth = p.screen->width();
        // Up to six rounds, each resizing the page by the gap between the wanted and the actual
        // box width; with the box at 640 and 659 wanted, the page grows by 19. The width reached
        // is returned, so a box that never gets there fails the comparison that follows.
        for (int i = 0; i < 6 && target->width() != wanted; ++i) {
            pageWidth += wanted - target->width();
            p.screen->resize(pageWidth, 900);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        return target->width();
    };
    QCOMPARE(widthOf(threshold - 1), threshold - 1);
    QVERIFY(!target->isWide());
    QCOMPARE(widthOf(threshold), threshold);
    QVERIFY(target->isWide());

    // Wide: field and address side by side on one line, 14 pixels apart, their widths in the ratio
    // 5 to 6 within 12 pixels. Narrow: stacked at the same x, 10 pixels apart.
    if (box == QLatin1String("slugRow")) {
        QWidget *field = p.find(QStringLiteral("slugFieldBox"));
        QWidget *address = p.find(QStringLiteral("addressPreview"));
        QCOMPARE(field->y(), address->y());
        QVERIFY(field->x() + field->width() + 14 == address->x());
        QVERIFY(qAbs(field->width() * 6 - address->width() * 5) <= 12);
        widthOf(threshold - 1);
        QCOMPARE(field->x(), address->x());
        QCOMPARE(field->y() + field->height() + 10, address->y());
    }
    // Wide, the profile actions sit at the top of the header; narrow, they drop below the title
    // and end at the header's right edge.
    if (box == QLatin1String("configurationHeader")) {
        QWidget *actions = p.find(QStringLiteral("profileActions"));
        QVERIFY(actions->y() < 20);
        widthOf(threshold - 1);
        QVERIFY2(actions->y() > 30, qPrintable(QString::number(actions->y())));
        QCOMPARE(actions->x() + actions->width(), target->width());
    }
}

void WebsiteScreenTest::domainActionsFollowTheName()
{
    // Once published, no domain created yet: the field stays open. While it
    // holds the recorded name, the page shows and acts on the recorded
    // domain; a name typed since is the one shown, configured and opened.
    Scripted s;
    s.put(kPublished);
    // The scripted worker knows the site as this enterprise's; the status fails, so no domain is
    // created and the field stays open.
    s.peer.sites.insert(kSiteId, kId);
    s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
    Page &p = s.page;
    p.open();
    auto *field = p.find<QLineEdit>(QStringLiteral("slugField"));
    QVERIFY(field->isEnabled());
    QCOMPARE(field->text(), QStringLiteral("cafe-du-marche"));
    QCOMPARE(p.label(QStringLiteral("addressText")), QStringLiteral("https://cafe-du-marche.sites.example.test"));
    QCOMPARE(p.label(QStringLiteral("domainAddress")), QStringLiteral("https://cafe-du-marche.sites.example.test"));
    // From here on the worker answers, so the configuration and the refresh succeed.
    s.peer.failures.clear();

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Cafe Corniche"));
    // The typed name is turned into a slug as it is typed.
    QCOMPARE(field->text(), QStringLiteral("cafe-corniche"));
    QCOMPARE(p.label(QStringLiteral("addressText")), QStringLiteral("https://cafe-corniche.sites.example.test"));
    QCOMPARE(p.label(QStringLiteral("domainAddress")), QStringLiteral("https://cafe-corniche.sites.example.test"));
    p.settle();
    // The site keeps its recorded id and host.
    QCOMPARE(p.label(QStringLiteral("hostingLine")),
             QStringLiteral("Hébergement sécurisé · https://brivane-cafe-du-marche.web.app"));

    // The worker now reports the domain as connected, so the refresh brings the open button.
    s.peer.connected = true;
    p.button(QStringLiteral("configureButton"))->click();
    p.settle();
    p.button(QStringLiteral("refreshButton"))->click();
    p.settle();
    const QList<RecordedRequest> configure = s.peer.requestsTo("/configure-domain");
    const QList<RecordedRequest> refresh = s.peer.requestsTo("/domain-status");
    QCOMPARE(configure.size(), 1);
    // Both the configuration and the last refresh carry the newly typed domain, in quotes, in
    // their bodies.
    QVERIFY(configure[0].body.contains("\"cafe-corniche.sites.example.test\""));
    QVERIFY(refresh.constLast().body.contains("\"cafe-corniche.sites.example.test\""));
    QVERIFY(p.shown(QStringLiteral("openSiteButton")));
    p.button(QStringLiteral("openSiteButton"))->click();
    // Opening the site opens only the new domain, once.
    QCOMPARE(p.opened, QList<QUrl>{QUrl(QStringLiteral("https://cafe-corniche.sites.example.test"))});
    // The configured domain is recorded in the enterprise's document.
    QCOMPARE(s.document().value(QStringLiteral("websiteCustomDomain")).toText(),
             QStringLiteral("cafe-corniche.sites.example.test"));
    // The domain created, the name is locked, and looks it.
    QVERIFY(!field->isEnabled());
    QVERIFY(!p.find(QStringLiteral("slugFieldBox"))->isEnabled());
}

void WebsiteScreenTest::nameFieldAfterPublishing()
{
    // A name typed with a separator after it, published: the field shows the
    // recorded name, beside the box and the record, and takes typing.
    Scripted s;
    // The deployment sends no status.
    s.peer.deploymentSendsStatus = false;
    Page &p = s.page;
    p.open();
    auto *field = p.find<QLineEdit>(QStringLiteral("slugField"));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Sourire Dentaire "));
    QCOMPARE(field->text(), QStringLiteral("sourire-dentaire-"));
    p.settle();
    QVERIFY(p.button(QStringLiteral("publishButton"))->isEnabled());
    // A 300 ms deployment keeps the run going long enough to see the field locked right after the
    // click.
    s.peer.delays.insert(QStringLiteral("/deploy-test"), 300);
    p.button(QStringLiteral("publishButton"))->click();
    // Locked while the run lasts.
    QVERIFY(!field->isEnabled());
    p.settle();
    QVERIFY(p.screen->model().publishedNow());
    // The recorded domain has no trailing dash, though the field had one when publishing began.
    QCOMPARE(s.document().value(QStringLiteral("websiteDomainRequested")).toText(),
             QStringLiteral("sourire-dentaire.sites.example.test"));
    QCOMPARE(field->text(), QStringLiteral("sourire-dentaire"));
    QCOMPARE(p.label(QStringLiteral("addressText")), QStringLiteral("https://sourire-dentaire.sites.example.test"));
    QVERIFY(field->isEnabled());
    QVERIFY(p.find(QStringLiteral("slugFieldBox"))->isEnabled());
    QTest::keyClicks(field, QStringLiteral("-dakar"));
    QCOMPARE(field->text(), QStringLiteral("sourire-dentaire-dakar"));
    QCOMPARE(p.label(QStringLiteral("addressText")),
             QStringLiteral("https://sourire-dentaire-dakar.sites.example.test"));
}

namespace {

// What the program's own worker answers at an address: *.localhost is this
// computer (browsers know it; the system's resolver may not), so the request
// goes to 127.0.0.1 with the address's Host. 0: nothing answers there.
int answerAt(const QString &address, QByteArray *body = nullptr)
{
    // Only http addresses on localhost or a subdomain of it are tried; anything else returns 0
    // without a request.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http")
        || !(url.host() == QLatin1String("localhost") || url.host().endsWith(QLatin1String(".localhost"))))
        return 0;
    HttpRequest request;
    request.url = url;
    request.url.setHost(QStringLiteral("127.0.0.1"));
    request.headers.append({"Host", url.authority().toUtf8()});
    request.timeoutMs = 5000;
    HttpClient http;
    // Waits for the answer before returning; the body is copied out only when the caller asked for
    // it.
    const HttpResponse response = await(http.send(request));
    if (body)
        *body = response.body;
    return response.status;
}

} // namespace

void WebsiteScreenTest::everyAddressShownOpensOnTheLocalWorker()
{
    // The embedded default has no public domain: every address the page
    // shows (the box, the hosting line, the domain card, the log, the
    // preview's bar) is where the program's own worker serves the site.
    LocalWorkerFixture f;
    const QString id = f.addEnterprise(QStringLiteral("awa@example.test"), QStringLiteral("Sourire Dentaire"));
    f.signIn(QStringLiteral("awa@example.test"));
    Page p = runPage(f.backends());
    p.open(id, QStringLiteral("Sourire Dentaire"));
    // The local worker serves each site on its site id under .localhost, on the fixture's port.
    const QString served = QStringLiteral("http://brivane-sourire-dentaire.localhost:%1/").arg(f.worker().port());
    QCOMPARE(p.label(QStringLiteral("addressText")), served);
    // The hosting line is its label, " · " and the address.
    QCOMPARE(p.label(QStringLiteral("hostingLine")), QStringLiteral("Hébergement local · ") + served);
    p.button(QStringLiteral("publishButton"))->click();
    p.settle();
    QVERIFY2(p.screen->model().publishedNow(), qPrintable(p.screen->model().logs().join(u'\n')));

    // Four addresses from the page: the box, the domain card, the hosting line's part after " · "
    // and the preview's bar.
    QStringList shown{p.label(QStringLiteral("addressText")), p.label(QStringLiteral("domainAddress")),
                      p.label(QStringLiteral("hostingLine")).section(QStringLiteral(" · "), 1),
                      p.screen->preview()->model().barText()};
    // Each log line that names an address ends with it.
    for (const QString &line : p.screen->model().logs()) {
        // Log lines naming an address end with it, so the last space-separated word is taken.
        if (line.contains(QLatin1String("URL")) || line.contains(QLatin1String("[SITE ")))
            shown << line.section(u' ', -1);
    }
    // Four from the page and four from the log; a log that names more or fewer addresses fails
    // here.
    QCOMPARE(shown.size(), 4 + 4);
    for (const QString &address : shown) {
        QByteArray body;
        // Each address must answer 200 with a body carrying the enterprise's name.
        QCOMPARE(answerAt(address, &body), 200);
        QVERIFY2(body.contains("Sourire Dentaire"), qPrintable(address));
    }
}

void WebsiteScreenTest::publicAddressShowsWholeOrCut_data()
{
    // The page's width in the window's frame, whose sidebar takes 280.
    QTest::addColumn<QString>("name"); // the address's label
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    // The smallest window, 1024, leaves 1024 - 280 = 744 pixels for the page; there the public
    // address is too long and is cut.
    QTest::newRow("public address, window of 1024, the smallest") << "addressText" << 1024 - 280 << true;
    QTest::newRow("public address, window of 1600") << "addressText" << 1600 - 280 << false;
    // The domain card's address fits whole at both widths.
    QTest::newRow("domain card, window of 1024, the smallest") << "domainAddress" << 1024 - 280 << false;
    QTest::newRow("domain card, window of 1600") << "domainAddress" << 1600 - 280 << false;
}

// "DOMAINE PUBLIC" and the domain card's address show the whole address,
// on one line, or, where its box is too narrow, the address cut in its
// middle with "…": its scheme, its port and its end still show, and its
// tooltip and its copy are the whole address.
void WebsiteScreenTest::publicAddressShowsWholeOrCut()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(bool, cut);
    LocalWorkerFixture f;
    const QString id = f.addEnterprise(QStringLiteral("awa@example.test"), QStringLiteral("Restaurant le Baobab"));
    f.signIn(QStringLiteral("awa@example.test"));
    Page p = runPage(f.backends());
    p.open(id, QStringLiteral("Restaurant le Baobab"), width);
    const QString served = QStringLiteral("http://brivane-restaurant-le-baobab.localhost:%1/").arg(f.worker().port());
    auto *label = p.find<QLabel>(name);
    // What shows holds in the label: never a text running past its end.
    const QString shown = label->text();
    // The shown text, cut or whole, never runs past the label's width.
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
    auto *address = qobject_cast<ElidedLabel *>(label);
    QVERIFY(address);
    QCOMPARE(address->full(), served);
    QCOMPARE(address->isCut(), cut);
    if (cut) {
        // A cut address has exactly one "…", splitting it in two.
        const QStringList ends = shown.split(QChar(0x2026));
        QCOMPARE(ends.size(), 2);
        // The part before starts the served address and the part after ends it with its port and
        // slash.
        QVERIFY(served.startsWith(ends.at(0)) && ends.at(0).startsWith(QLatin1String("http://brivane-")));
        QVERIFY(served.endsWith(ends.at(1)) && ends.at(1).endsWith(QStringLiteral(":%1/").arg(f.worker().port())));
    } else {
        QCOMPARE(shown, served);
    }
    // The tooltip is built from the whole address, not from what shows.
    QCOMPARE(address->toolTip(), theme::plainTip(served));

    // Cut or whole, the label has the same menu, which reads as the
    // program's menus do (dark text on white), and its "Copier" copies the
    // whole address.
    QGuiApplication::clipboard()->clear();
    QStringList entries;
    QColor background;
    // Queued to run once the context menu has opened and its own event loop is running: it records
    // the entries, reads a pixel three pixels in from the menu's right edge at mid-height, presses
    // "Copier" and closes the menu.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            const QImage drawn = menu->grab().toImage();
            background = drawn.pixelColor(drawn.width() - 3, drawn.height() / 2);
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                entries << action->text();
                if (action->text() == QStringLiteral("Copier"))
                    action->trigger();
            }
            menu->close();
        }
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, address->rect().center(),
                           address->mapToGlobal(address->rect().center()));
    // Sent synchronously; it returns only after the queued code has closed the menu, so the values
    // it recorded are ready.
    QApplication::sendEvent(address, &menu);
    QCOMPARE(entries, QStringList{QStringLiteral("Copier")});
    // A lightness above 240 is close to white.
    QVERIFY2(background.lightness() > 240, qPrintable(background.name()));
    QCOMPARE(QGuiApplication::clipboard()->text(), served);

    // A selection made with the mouse, copied with Ctrl+C: all of the
    // address is selected and copied, never the cut text with its "…".
    QGuiApplication::clipboard()->clear();
    // A drag from just inside the label across the width of its first eight shown characters.
    const int y = address->height() / 2;
    const int from = address->contentsRect().left() + 2;
    QTest::mousePress(address, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    QTest::mouseMove(address, QPoint(from + address->fontMetrics().horizontalAdvance(shown.left(8)), y));
    QTest::mouseRelease(address, Qt::LeftButton, Qt::NoModifier,
                        QPoint(from + address->fontMetrics().horizontalAdvance(shown.left(8)), y));
    QVERIFY(address->hasSelectedText());
    // On a cut address any drag selects the whole shown text; on a whole one only the dragged
    // start, which is then widened to all of it before the copy.
    QCOMPARE(address->selectedText(), cut ? shown : shown.left(address->selectedText().size()));
    if (!cut)
        address->setSelection(0, int(shown.size()));
    QTest::keyClick(address, Qt::Key_C, Qt::ControlModifier);
    // Both ways, the clipboard gets the whole served address.
    QCOMPARE(QGuiApplication::clipboard()->text(), served);
}

void WebsiteScreenTest::animationsStopWhenThePageCloses()
{
    Scripted s;
    s.put(kPublished);
    Page &p = s.page;
    p.open();
    // A published page runs at least the sheen while it is shown.
    QVERIFY(!p.screen->runningAnimations().isEmpty()); // at least the update button's sheen
    p.screen->hide();
    // Hiding the page stops every animation it runs.
    QVERIFY(p.screen->runningAnimations().isEmpty());
}

// The update button's sheen, looping for as long as the page is open, is
// stepped by its own clock: once the entrance is over the page runs nothing
// on Qt's animation timer (which wakes the window sixty times a second).
// Each step repaints only the strip the band leaves and reaches, nothing
// while it is off the button, and the screen then shows what a whole paint
// of the button shows.
void WebsiteScreenTest::sheenStepsOnItsClockAndRepaintsItsBand()
{
    const int kBand = 42; // the band's width
    Scripted s;
    s.put(kPublished);
    Page &p = s.page;
    p.open();
    QVERIFY(QTest::qWaitForWindowExposed(p.screen.get()));
    // True while any QVariantAnimation of the page is running on Qt's timer.
    const auto onQtsTimer = [&] {
        const auto animations = p.screen->findChildren<QVariantAnimation *>();
        return std::any_of(animations.begin(), animations.end(),
                           [](QVariantAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    };
    // Waits for the entrance animations to end.
    QTRY_VERIFY(!onQtsTimer());
    auto *clock = p.find<FrameClock>(QStringLiteral("sheenClock"));
    QVERIFY(clock);
    QCOMPARE(clock->state(), QAbstractAnimation::Running);
    QPushButton *button = p.button(QStringLiteral("updateProfileButton"));
    QWidget *sheen = p.find(QStringLiteral("updateSheen"));
    QVERIFY(button->isVisible() && sheen);

    // The rectangles of the band's paints, in the sheen's coordinates.
    struct Paints : QObject {
        QList<QRect> rects;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                    rects << r;
            return false;
        }
    } paints;
    qint64 now = 0;
    // The clock now reads its time from now, so a step happens only when the loop calls stepNow.
    clock->setTimeSource([&now] { return now; });
    QCoreApplication::processEvents();
    sheen->installEventFilter(&paints);
    const int step = websiteview::kShimmerFrameMs;
    // The band moves (2.4 + 2.8) widths a turn: the most one step adds to it.
    const int reach = kBand + int(std::ceil(5.2 * button->width() * step / websiteview::kShimmerMs)) + 1;
    int painted = 0;
    // Two whole turns, one step at a time.
    for (int ms = 0; ms <= 2 * websiteview::kShimmerMs; ms += step) {
        now = ms;
        paints.rects.clear();
        clock->stepNow();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const QRect &r : std::as_const(paints.rects)) {
            QVERIFY2(r.width() <= reach, qPrintable(QStringLiteral("%1 px wide after %2 ms").arg(r.width()).arg(ms)));
            ++painted;
        }
        // The button's area as the window shows it, compared with a whole paint of the button
        // after every step: painting only the band's strip must leave the same pixels.
        const QPoint at = button->mapTo(p.screen.get(), QPoint(0, 0));
        const QImage onScreen = p.screen->screen()
                                    ->grabWindow(p.screen->winId(), at.x(), at.y(), button->width(), button->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage whole = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(onScreen == whole, qPrintable(QStringLiteral("after %1 ms").arg(ms)));
    }
    // The band crosses the button once a turn and is off it most of the turn.
    const int steps = 2 * websiteview::kShimmerMs / step + 1;
    // More than four paints show the band moved over the button; fewer than half the steps show it
    // stayed off the button most of the turn.
    QVERIFY2(painted > 4 && painted < steps / 2, qPrintable(QString::number(painted)));
    p.screen->hide();
    // Hiding pauses the sheen's clock.
    QCOMPARE(clock->state(), QAbstractAnimation::Paused);
}

// ---- the profile editor

namespace {

// The program's own worker and image folder, an enterprise with a
// published site, its owner signed in; the page opened over them.
struct LocalPage {
    // The fixture is declared first, so it is built before the page and destroyed after it.
    LocalWorkerFixture f;
    QString id;
    QTemporaryDir files;
    // An empty string stands for a chooser that was given up.
    QString chosen; // the chooser's answer
    std::unique_ptr<Page> page;

    // extra is stored with the enterprise the fixture creates.
    explicit LocalPage(const ValueMap &extra = {})
    {
        id = f.addEnterprise(QStringLiteral("awa@example.test"), QStringLiteral("Awa Couture"), extra);
        f.signIn(QStringLiteral("awa@example.test"));
        Backends &b = f.backends();
        page = std::make_unique<Page>(runPage(b));
    }
    PartnerWebsiteScreen &open()
    {
        PartnerWebsiteScreen &screen = page->open(id, QStringLiteral("Awa Couture"));
        // Set after each open, because open replaces the screen.
        screen.setImagePathChooser([this] { return chosen; });
        return screen;
    }
    WebsiteProfileDialog *dialog()
    {
        page->screen->showWebsiteProfileDialog();
        // Null when it did not open: the caller checks what it gets.
        if (!QTest::qWaitFor([&] {
                return page->screen->profileDialog() && page->screen->profileDialog()->isVisible();
            }))
            return nullptr;
        return page->screen->profileDialog();
    }
};

} // namespace

// The profile sheet opens on its tabs, not on its close icon; the focus
// there draws no box of the style's, and the keyboard's own mark shows
// when Tab brings it back.
void WebsiteScreenTest::profileTabsShowTheKeyboardOnly()
{
    LocalPage l;
    l.open();
    WebsiteProfileDialog *d = l.dialog();
    QVERIFY(d);
    QApplication::setActiveWindow(d);
    QTabBar *tabs = d->tabs();
    // The tabs get the focus when the sheet opens.
    QTRY_COMPARE(QApplication::focusWidget(), tabs);
    QVERIFY(!keyMarked(tabs));
    // The tabs as they look with that first focus; after Tab moves the focus away they must look
    // the same, so the first focus drew nothing.
    const QImage opened = tabs->grab().toImage();
    QTest::keyClick(tabs, Qt::Key_Tab);
    QTRY_VERIFY(!tabs->hasFocus());
    QCOMPARE(tabs->grab().toImage(), opened);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_VERIFY(tabs->hasFocus());
    QVERIFY(keyMarked(tabs));
    // Coming back by Backtab, they carry the keyboard's mark and look different.
    QVERIFY(tabs->grab().toImage() != opened);
}

void WebsiteScreenTest::imageSizeLimit()
{
    LocalPage l;
    l.open();
    WebsiteProfileDialog *d = l.dialog();
    QVERIFY(d);
    QCOMPARE(d->tabs()->currentIndex(), 0);
    // 5'242'880 bytes is 5 × 1024 × 1024, the largest size accepted.
    l.chosen = pictureFile(l.files, QStringLiteral("logo.png"), 5'242'880);
    d->logoButton()->click();
    l.page->settle();
    const std::optional<QString> logo = l.page->screen->model().profile().logoUrl;
    QVERIFY(logo && !logo->isEmpty());
    QVERIFY(!d->message()->isVisibleTo(d));
    // The logo shows the uploaded address once the picture has loaded.
    QTRY_COMPARE(d->logoPicture()->address(), *logo);

    // One byte more is refused: the hero stays unset and the message appears.
    l.chosen = pictureFile(l.files, QStringLiteral("hero.png"), 5'242'881);
    d->heroButton()->click();
    l.page->settle();
    QCOMPARE(l.page->screen->model().profile().heroImageUrl, std::nullopt);
    QVERIFY(d->message()->isVisibleTo(d));
    QCOMPARE(d->message()->full(), QStringLiteral("Exception: Choisis une image de 5 Mo maximum."));
}

void WebsiteScreenTest::jpegReencoded()
{
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_ARGB32);
    // A colour with alpha 120, so the JPEG cannot keep it.
    image.fill(QColor(200, 30, 30, 120));
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(image.save(jpeg, "JPEG", 100));
    QVERIFY(image.save(png, "PNG"));
    QFile jf(jpeg);
    QVERIFY(jf.open(QIODevice::ReadOnly));
    const QByteArray original = jf.readAll();
    // A JPEG is re-encoded before upload: the bytes differ from the file's and are fewer, yet
    // decode as a JPEG of the same size.
    const QByteArray sent = PartnerWebsiteScreen::uploadBytes(jpeg);
    QVERIFY(sent != original);
    QVERIFY(sent.size() < original.size());
    QImage back;
    QVERIFY(back.loadFromData(sent, "JPEG"));
    QCOMPARE(back.size(), image.size());
    // A PNG goes as chosen (its transparency kept).
    QFile pf(png);
    QVERIFY(pf.open(QIODevice::ReadOnly));
    QCOMPARE(PartnerWebsiteScreen::uploadBytes(png), pf.readAll());
    // A missing file throws Failure.
    QVERIFY_THROWS_EXCEPTION(Failure, PartnerWebsiteScreen::uploadBytes(dir.filePath(QStringLiteral("none.png"))));
}

void WebsiteScreenTest::galleryLimitAndCancel()
{
    LocalPage l;
    ValueList gallery;
    QStringList addresses;
    // Six small distinct PNGs stored through the fixture, each at its own address.
    for (int i = 0; i < 6; ++i) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(40 * i, 120, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        addresses << l.f.storePicture(bytes);
        gallery.append(addresses.constLast());
    }
    // The fifth cannot be loaded: its thumbnail shows the broken state.
    gallery[4] = QString(addresses[4] + QStringLiteral("-gone"));
    // The document is replaced, keeping its userId and name, with a site id and a six-picture
    // gallery.
    l.f.seed(kEnterprises, l.id,
             ValueMap{{QStringLiteral("userId"), l.f.peek(kEnterprises, l.id).value(QStringLiteral("userId"))},
                      {QStringLiteral("name"), QStringLiteral("Awa Couture")},
                      {QStringLiteral("websiteSiteId"), QStringLiteral("brivane-awa")},
                      {QStringLiteral("websiteProfile"), ValueMap{{QStringLiteral("galleryImageUrls"), gallery}}}});
    l.open();
    WebsiteProfileDialog *d = l.dialog();
    QVERIFY(d);
    // Tab index 3 holds the gallery.
    d->tabs()->setCurrentIndex(3);
    // Six of six: the add button is hidden.
    QCOMPARE(d->galleryCount()->text(), QStringLiteral("6/6"));
    QVERIFY(!d->addGalleryButton()->isVisibleTo(d));
    QCOMPARE(d->galleryThumbnails().size(), 6);
    // The badge before any change.
    QCOMPARE(d->badge()->text(), QStringLiteral("Enregistré"));
    auto *first = qobject_cast<RemotePicture *>(d->galleryThumbnails().at(0));
    auto *broken = qobject_cast<RemotePicture *>(d->galleryThumbnails().at(4));
    QTRY_COMPARE(first->state(), RemotePicture::State::Loaded);
    QTRY_COMPARE(broken->state(), RemotePicture::State::Failed);

    // Removing the third picture frees a place: 5/6, the add button back, and the address gone
    // from the model's profile.
    d->galleryThumbnails().at(2)->findChild<QPushButton *>(QStringLiteral("removeGalleryImage"))->click();
    QCOMPARE(d->galleryCount()->text(), QStringLiteral("5/6"));
    QVERIFY(d->addGalleryButton()->isVisibleTo(d));
    QCOMPARE(d->galleryThumbnails().size(), 5);
    QVERIFY(!l.page->screen->model().profile().galleryImageUrls.contains(addresses[2]));
    QCOMPARE(d->badge()->text(), QStringLiteral("5 infos"));

    // The chooser given up: nothing changes, nothing said.
    l.chosen.clear();
    // The profile before the cancelled choice, to show it is unchanged afterwards.
    const WebsiteProfileFields before = l.page->screen->model().profile();
    d->addGalleryButton()->click();
    l.page->settle();
    QCOMPARE(l.page->screen->model().profile().galleryImageUrls, before.galleryImageUrls);
    QVERIFY(!d->message()->isVisibleTo(d));
    QCOMPARE(d->galleryCount()->text(), QStringLiteral("5/6"));
}

void WebsiteScreenTest::blankProfileSavesThirteenKeys()
{
    // A site id the local worker does not have, so the update step fails after the document write.
    LocalPage l({{QStringLiteral("websiteSiteId"), QStringLiteral("brivane-awa")}});
    l.open();
    WebsiteProfileDialog *d = l.dialog();
    QVERIFY(d);
    // Thirteen fields in the dialog.
    QCOMPARE(d->profileFields().size(), 13);
    d->profileFields().at(0)->setFocus();
    // Three spaces in the first field are trimmed to an empty text on save.
    QTest::keyClicks(d->profileFields().at(0), QStringLiteral("   "));
    d->saveButton()->click();
    // The worker has no such site: the document is written, the update fails.
    l.page->settle();
    const ValueMap doc = l.f.peek(QStringLiteral("Entreprises"), l.id);
    const ValueMap profile = doc.value(QStringLiteral("websiteProfile")).toMap();
    // The saved profile holds each text key and then the hero and gallery keys.
    QStringList expected = WebsiteProfileFields::kKeys;
    expected << QStringLiteral("heroImageUrl") << QStringLiteral("galleryImageUrls");
    QCOMPARE(profile.keys(), expected);
    // Every text saved blank, and the hero stored as null.
    for (const QString &key : WebsiteProfileFields::kKeys)
        QCOMPARE(profile.value(key).toText(), QString());
    QVERIFY(profile.value(QStringLiteral("heroImageUrl")).isNull());
    // The top-level description and slogan are written blank as well.
    QCOMPARE(doc.value(QStringLiteral("description")).toText(), QString());
    QCOMPARE(doc.value(QStringLiteral("slogan")).toText(), QString());
}

void WebsiteScreenTest::memberSavesProfileOnTheLocalWorker()
{
    // A member of the enterprise who does not own it publishes and saves the
    // site's profile; markup typed in the slogan is served as text.
    LocalWorkerFixture f;
    const QString id = f.addEnterprise(QStringLiteral("owner@example.test"), QStringLiteral("Awa Couture"));
    // A second account, created apart from the owner's.
    const QString uid = await(f.backends().accounts->createUserApart(QStringLiteral("membre@example.test"),
                                                                     LocalWorkerFixture::kPassword));
    // The user document ties the new account to the enterprise as a partner.
    f.seed(kUsers, uid,
           ValueMap{{"email", QStringLiteral("membre@example.test")},
                    {"entrepriseId", id},
                    {"role", QStringLiteral("partner")}});
    f.signIn(QStringLiteral("membre@example.test"));
    Backends &b = f.backends();
    Page p = runPage(b);
    p.open(id, QStringLiteral("Awa Couture"));
    p.button(QStringLiteral("publishButton"))->click();
    p.settle();
    QVERIFY2(p.screen->model().hasPublishedSite(), qPrintable(p.screen->model().logs().join(u'\n')));

    p.screen->showWebsiteProfileDialog();
    QTRY_VERIFY(p.screen->profileDialog() && p.screen->profileDialog()->isVisible());
    WebsiteProfileDialog *d = p.screen->profileDialog();
    // The slogan gets markup, the description spaces at both ends.
    QTest::keyClicks(d->sloganField(), QStringLiteral("<b>Cousu</b> main"));
    d->descriptionField()->setPlainText(QStringLiteral("  Atelier à Dakar.  "));
    d->saveButton()->click();
    p.settle();
    // No message after the save; a failure prints the message.
    QVERIFY2(!p.screen->model().profileMessage(), qPrintable(p.screen->model().profileMessage().value_or(QString())));
    QTRY_VERIFY(!p.screen->profileDialog());
    const ValueMap doc = f.peek(QStringLiteral("Entreprises"), id);
    // The slogan is stored as typed, the description trimmed.
    QCOMPARE(doc.value(QStringLiteral("slogan")).toText(), QStringLiteral("<b>Cousu</b> main"));
    QCOMPARE(doc.value(QStringLiteral("description")).toText(), QStringLiteral("Atelier à Dakar."));
    QVERIFY(doc.value(QStringLiteral("websiteProfile")).isMap());
    QVERIFY(p.screen->model().hasWebsiteProfile());

    // The page the worker serves shows the slogan as text.
    const QString siteId = *p.screen->model().savedSiteId();
    HttpClient http;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(f.worker().port()));
    request.headers.append({"Host", siteId.toLatin1() + ".localhost:" + QByteArray::number(f.worker().port())});
    const HttpResponse page = await(http.send(request));
    QCOMPARE(page.status, 200);
    // The page the worker serves carries the slogan escaped, never as markup.
    QVERIFY(page.body.contains("&lt;b&gt;Cousu&lt;/b&gt; main"));
    QVERIFY(!page.body.contains("<b>Cousu</b>"));
}

void WebsiteScreenTest::saveProgressAndFailures_data()
{
    QTest::addColumn<ValueMap>("document");
    QTest::addColumn<bool>("refuseWrite");
    QTest::addColumn<bool>("unconfirmed");
    QTest::addColumn<QString>("message");   // empty: saved, the dialog closed
    QTest::addColumn<QStringList>("steps"); // the progress card's step labels seen
    QTest::addColumn<int>("updateRequests");

    // Both steps run and one update request goes out; the dialog closes.
    QTest::newRow("saved") << kPublished << false << false << "" << QStringList{"1 / 2", "2 / 2"} << 1;
    // The worker answers that it updated nothing: both steps run and the message says the profile
    // was saved but the site was not updated.
    QTest::newRow("update not confirmed")
        << kPublished << false << true
        << "Profil enregistré, mais la mise à jour du site a échoué : FormatException: Le Worker n’a pas confirmé "
           "la mise à jour du site."
        << QStringList{"1 / 2", "2 / 2"} << 1;
    // The document write is refused: the save stops at its first step and no update request is
    // sent.
    QTest::newRow("document refused") << kPublished << true << false << "Enregistrement impossible : Accès refusé."
                                      << QStringList{"1 / 2"} << 0;
    // A document with only an address and no site id: the write succeeds, no update request goes
    // out, and the message says no site is tied to the enterprise.
    QTest::newRow("site known by its address only")
        << ValueMap{{QStringLiteral("websiteUrl"), QStringLiteral("https://cafe.sites.example.test")}} << false << false
        << "Profil enregistré, mais la mise à jour du site a échoué : Bad state: Profil enregistré, mais aucun site "
           "Firebase n’est associé à cette entreprise."
        << QStringList{"1 / 2"} << 0;
}

void WebsiteScreenTest::saveProgressAndFailures()
{
    QFETCH(ValueMap, document);
    QFETCH(bool, refuseWrite);
    QFETCH(bool, unconfirmed);
    QFETCH(QString, message);
    QFETCH(QStringList, steps);
    Scripted s;
    s.put(document);
    // The status fails so no domain state changes the page during the save.
    s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
    if (unconfirmed)
        s.peer.replies.insert(QStringLiteral("/update-site"), QJsonObject{{QStringLiteral("updated"), false}});
    Page &p = s.page;
    p.open();
    // Installed after the page has loaded, so only the save's write is refused.
    if (refuseWrite) {
        s.database.refusalFor = [](const QString &) {
            return std::optional<Failure>(Failure::database(QStringLiteral("permission-denied"),
                                                            QStringLiteral("Accès refusé.")));
        };
    }
    p.screen->showWebsiteProfileDialog();
    QTRY_VERIFY(p.screen->profileDialog() && p.screen->profileDialog()->isVisible());
    WebsiteProfileDialog *d = p.screen->profileDialog();
    // An address typed in the third field, the one field changed in this test.
    QTest::keyClicks(d->profileFields().at(2), QStringLiteral("awa@example.test"));

    QStringList seen;
    QList<double> values;
    auto *card = d->saveProgress();
    // Records each new step label while the save runs, with the bar's target at that moment, and
    // checks the card's title.
    QMetaObject::Connection watch = connect(&p.screen->model(), &WebsitePageModel::changed, this, [&] {
        if (p.screen->model().isSavingProfile() && (seen.isEmpty() || seen.constLast() != card->stepLabel())) {
            seen << card->stepLabel();
            values << card->bar()->target();
            QCOMPARE(card->title(), QStringLiteral("Mise à jour de votre vitrine"));
        }
    });
    d->saveButton()->click();
    p.settle();
    // Disconnected before the locals the lambda captures go out of scope.
    disconnect(watch);
    QCOMPARE(seen, steps);
    // The bar aims at 0.25 during the first step and 0.75 during the second.
    QCOMPARE(values.value(0), 0.25);
    if (steps.size() > 1)
        QCOMPARE(values.value(1), 0.75);
    QTEST(int(s.peer.requestsTo("/update-site").size()), "updateRequests");
    if (message.isEmpty()) {
        QTRY_VERIFY(!p.screen->profileDialog());
        QCOMPARE(s.document().value(QStringLiteral("websiteProfile")).toMap().value(QStringLiteral("email")).toText(),
                 QStringLiteral("awa@example.test"));
        QVERIFY(p.screen->model().hasWebsiteProfile());
        // An edit after the save: the badge counts again.
        p.screen->showWebsiteProfileDialog();
        QTRY_VERIFY(p.screen->profileDialog() && p.screen->profileDialog()->isVisible());
        d = p.screen->profileDialog();
        // Reopened after the save, the badge reads saved; one field changed makes it count again.
        QCOMPARE(d->badge()->text(), QStringLiteral("Enregistré"));
        QTest::keyClicks(d->profileFields().at(4), QStringLiteral("Dakar"));
        QCOMPARE(d->badge()->text(), QStringLiteral("2 infos"));
        // Cancel closes the dialog but the model keeps the typed text.
        d->cancelButton()->click();
        QTRY_VERIFY(!p.screen->profileDialog());
        // Closing keeps the edits.
        QCOMPARE(p.screen->model().profile().texts.at(4), QStringLiteral("Dakar"));
    } else {
        // On failure the dialog stays open with its message as plain text, the typed address kept
        // and the save button enabled for another try.
        QVERIFY(d->isVisible());
        QCOMPARE(p.screen->model().profileMessage(), message);
        QVERIFY(d->message()->isVisibleTo(d));
        QCOMPARE(d->message()->textFormat(), Qt::PlainText);
        QCOMPARE(d->badge()->text(), QStringLiteral("1 infos"));
        QCOMPARE(d->profileFields().at(2)->text(), QStringLiteral("awa@example.test"));
        QVERIFY(d->saveButton()->isEnabled());
    }
}

void WebsiteScreenTest::savingLocksTheEditor()
{
    Scripted s;
    s.put(kPublished);
    s.peer.failures.insert(QStringLiteral("/domain-status"), QStringLiteral("Hors service."));
    // An 800 ms update keeps the save in its first step while the test tries to leave.
    s.peer.delays.insert(QStringLiteral("/update-site"), 800);
    Page &p = s.page;
    p.open();
    QPushButton *update = p.button(QStringLiteral("updateProfileButton"));
    update->click();
    QTRY_VERIFY(p.screen->profileDialog() && p.screen->profileDialog()->isVisible());
    WebsiteProfileDialog *d = p.screen->profileDialog();
    d->saveButton()->click();
    QTRY_COMPARE(p.screen->model().profileSaveStep(), 1);
    QVERIFY(p.screen->model().isSavingProfile());
    // While saving, every way out and the save itself are disabled, and so is the page's update
    // button.
    QVERIFY(!d->cancelButton()->isEnabled());
    QVERIFY(!d->closeButton()->isEnabled());
    QVERIFY(!d->saveButton()->isEnabled());
    QVERIFY(!update->isEnabled());
    // Every way of closing or saving again is tried during the save: the same dialog stays open.
    d->cancelButton()->click();
    QTest::keyClick(d, Qt::Key_Escape);
    d->reject();
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
    d->saveButton()->click();
    p.screen->showWebsiteProfileDialog();
    QVERIFY(d->isVisible());
    QVERIFY(p.screen->profileDialog() == d);
    p.settle();
    // Only one update request went out.
    QCOMPARE(s.peer.requestsTo("/update-site").size(), 1);
    QTRY_VERIFY(!p.screen->profileDialog());
    QVERIFY(update->isEnabled());

    // Without a save, Escape closes it and a press outside does not.
    update->click();
    QTRY_VERIFY(p.screen->profileDialog() && p.screen->profileDialog()->isVisible());
    d = p.screen->profileDialog();
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(d->isVisible());
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(!p.screen->profileDialog());
}

// Creates the application and runs every test slot in turn.
QTEST_MAIN(WebsiteScreenTest)
#include "tst_website_screen.moc"
