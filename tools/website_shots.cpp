// Screenshots of the website page: no site, a site published on the
// program's own worker, a domain whose DNS waits, a connected domain (a
// scripted loopback worker answers), the technical details open, the four
// tabs of the profile editor and the preview in its desktop and mobile
// frames (the desktop one with its menu open); at 1280 wide and at 560
// (the published site also as the page is in windows 1280 and 1024 wide,
// with the cut address's menu). Run under xvfb-run (the first argument is
// the output folder); the views draw in software by themselves:
//   xvfb-run -a -s "-screen 0 1280x800x24" env QTWEBENGINE_DISABLE_SANDBOX=1 build/tools/website_shots /tmp/shots
#include "kit/theme.h"
#include "services/r2_service.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/website_worker_peer.h"
#include "websites/website_preview.h"
#include "websites/website_profile_dialog.h"
#include "websites/website_screen.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QScreen>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Output folder, set once in main; save joins each picture's name to it.
QString g_out;

// Writes an already captured pixmap; a failed write is not checked, and the path is logged anyway.
void save(const QPixmap &picture, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    picture.save(path);
    qInfo().noquote() << "saved" << path;
}

// The whole page, its scroll area made as tall as its content.
void shootPage(PartnerWebsiteScreen &page, const QString &name, int width)
{
    // The page first gets a normal height so its content lays out at this width before being
    // measured.
    page.resize(width, 800);
    QTest::qWait(1300); // the entrance, the ring and the bars
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("websiteScroll"));
    // Measures the scroll area's content at this width, then makes the page that tall, but never
    // below 800. Example: content 1900 tall gives a 1904 page; content 600 tall stays at 800.
    // grab() renders the widget itself, so a page taller than the screen is captured whole.
    const int height = scroll->widget()->sizeHint().height();
    page.resize(width, std::max(800, height + 4));
    QTest::qWait(400);
    save(page.grab(), name);
}

// Polls until the model has loaded and none of its five busy flags is set. After 30 s it warns and
// lets the caller shoot the page as it is.
struct Settled {
    static void wait(WebsitePageModel &m)
    {
        const bool settled = QTest::qWaitFor(
            [&] {
                return m.loaded() && !m.isCheckingAvailability() && !m.isRefreshingDomain() && !m.isPublishing()
                       && !m.isConfiguringDomain() && !m.isSavingProfile();
            },
            30000);
        if (!settled)
            qWarning("website_shots: the page still works after 30 s; the picture shows it as it is");
    }
};

// Builds the /domain-status answer the scripted worker returns. domainCreated is always true and
// issues always empty; reason is added only when non-empty.
QJsonObject domainState(bool dns, const QString &host, const QString &owner, const QString &cert, bool connected,
                        const QString &reason = {})
{
    QJsonObject hostinger{{QStringLiteral("configured"), dns}};
    if (!reason.isEmpty())
        hostinger.insert(QStringLiteral("reason"), reason);
    return QJsonObject{{QStringLiteral("domainCreated"), true},   {QStringLiteral("hostState"), host},
                       {QStringLiteral("ownershipState"), owner}, {QStringLiteral("certState"), cert},
                       {QStringLiteral("connected"), connected},  {QStringLiteral("issues"), QJsonArray()},
                       {QStringLiteral("hostinger"), hostinger}};
}

// A page over the scripted worker, an enterprise whose document is given.
void scripted(const QString &name, const ValueMap &document, const std::optional<QJsonObject> &state, bool details,
              QList<int> widths)
{
    // Each call builds its own worker, backends, model and page, so no scene inherits state from
    // another; the locals go when it returns.
    ScriptedWebsiteWorker peer;
    TestBackends t;
    t.accounts.signInAs(QStringLiteral("u1"));
    // The token comes from the peer for E1, matching the enterprise stored below.
    t.accounts.token = peer.tokenFor(QStringLiteral("E1"));
    t.put(QStringLiteral("Entreprises"), QStringLiteral("E1"), document);
    // Without a state, no /domain-status reply is scripted.
    if (state)
        peer.replies.insert(QStringLiteral("/domain-status"), *state);
    WebsiteFieldsService fields(*t.database);
    auto *model = new WebsitePageModel(
        fields,
        std::make_shared<PartnerWebsiteWorkerService>(t.accounts,
                                                      WebsiteWorkerSettings{peer.baseUrl(), peer.publishingDomain(),
                                                                            peer.hostingDefaultDomain()}),
        t.clock, [](const QUrl &) { return true; }, QStringLiteral("E1"), QStringLiteral("Hôtel de la Corniche"));
    // The upload callback always yields no address, so image uploads never succeed on these pages.
    PartnerWebsiteScreen page(model,
                              {[](QByteArray) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }});
    page.move(0, 0);
    // The first width, or 0 if the list is empty, in which case the loop below takes no shot.
    page.resize(widths.value(0), 800);
    page.show();
    model->start();
    Settled::wait(*model);
    if (details) {
        // A publication on this worker fills the log.
        peer.deploymentSendsStatus = true;
        model->runDebugTest();
        Settled::wait(*model);
        page.findChild<QAbstractButton *>(QStringLiteral("detailsHeader"))->click();
    }
    // Names such as "01-no-site-1280", one shot per width, in the list's order.
    for (int width : widths)
        shootPage(page, QStringLiteral("%1-%2").arg(name).arg(width), width);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::install();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath(QStringLiteral("shots-website"));
    QDir().mkpath(g_out);

    // An enterprise with a site id and a requested domain; the DNS-waiting and connected scenes
    // share it and differ only in the scripted domain state.
    const ValueMap published{{QStringLiteral("name"), QStringLiteral("Hôtel de la Corniche")},
                             {QStringLiteral("websiteSiteId"), QStringLiteral("brivane-hotel-corniche")},
                             {QStringLiteral("websiteDomainRequested"),
                              QStringLiteral("hotel-corniche.sites.example.test")}};
    // An empty document: the enterprise has no site.
    scripted(QStringLiteral("01-no-site"), {}, std::nullopt, false, {1280, 560});
    scripted(
        QStringLiteral("03-dns-waiting"), published,
        domainState(false, "HOST_UNHOSTED", "OWNERSHIP_MISSING", "CERT_PREPARING", false,
                    QStringLiteral("La zone DNS de sites.example.test n'accepte pas encore l'enregistrement CNAME.")),
        false, {1280, 560});
    scripted(QStringLiteral("04-connected"), published,
             domainState(true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true), false, {1280, 560});
    // Starts from an empty document; the debug publication in scripted fills the technical
    // details.
    scripted(QStringLiteral("05-technical-details"), {}, std::nullopt, true, {1280});

    // The program's own worker: a site published from the page, its profile
    // editor and its preview.
    LocalWorkerFixture f;
    // A 120×120 transparent logo: a circle inset by 6 px on each side (108 across) with a white
    // letter centred on it.
    QImage logo(120, 120, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x0E, 0x74, 0x90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(6, 6, 108, 108));
        p.setPen(Qt::white);
        p.setFont(theme::font(54, QFont::Black));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("H"));
    }
    // The buffer lives in its own scope, so it is closed before logoBytes is handed to the
    // fixture.
    QByteArray logoBytes;
    {
        QBuffer b(&logoBytes);
        b.open(QIODevice::WriteOnly);
        logo.save(&b, "PNG");
    }
    // storePicture returns an address, which the document stores as logoUrl.
    const QString logoUrl = f.storePicture(logoBytes);
    ValueList gallery;
    // Three flat JPEG photos at quality 88, with hues 170, 195 and 220, for the gallery.
    for (int i = 0; i < 3; ++i) {
        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(170 + 25 * i, 140, 200));
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        photo.save(&b, "JPEG", 88);
        gallery.append(f.storePicture(bytes));
    }
    // addEnterprise returns the id the model is built for below.
    const QString id =
        f.addEnterprise(QStringLiteral("corniche@example.test"), QStringLiteral("Hôtel de la Corniche"),
                        {{QStringLiteral("slogan"), QStringLiteral("L'océan au pied de votre chambre")},
                         {QStringLiteral("description"),
                          QStringLiteral("Vingt chambres face à la mer, un restaurant de poissons "
                                         "et une terrasse ouverte toute l'année.")},
                         {QStringLiteral("logoUrl"), logoUrl},
                         {QStringLiteral("websiteProfile"),
                          ValueMap{{QStringLiteral("phone"), QStringLiteral("+221 33 820 00 00")},
                                   {QStringLiteral("email"), QStringLiteral("accueil@corniche.example.test")},
                                   {QStringLiteral("city"), QStringLiteral("Dakar")},
                                   {QStringLiteral("country"), QStringLiteral("Sénégal")},
                                   {QStringLiteral("openingHours"), QStringLiteral("7 j/7, 24 h/24")},
                                   {QStringLiteral("instagram"), QStringLiteral("https://instagram.com/corniche")},
                                   {QStringLiteral("galleryImageUrls"), gallery}}}});
    // Signs in before the services and the model are created over the fixture's backends.
    f.signIn(QStringLiteral("corniche@example.test"));
    Backends &b = f.backends();
    PageServices services(b);
    auto *model = new WebsitePageModel(
        services.websiteFields(), services.websiteWorker(), services.clock(), [](const QUrl &) { return true; }, id,
        QStringLiteral("Hôtel de la Corniche"));
    // The lambda captures services by reference; services is a local of main and lives past every
    // use of the model here.
    model->setLocalSiteAddress([&services](const QString &siteId) { return services.localSiteAddress(siteId); });
    ImgBBService *images = &services.imgbb();
    // Uploads go through the ImgBB service; the pointer stays valid because services outlives the
    // page.
    PartnerWebsiteScreen page(model,
                              {[images](QByteArray bytes) { return images->uploadImageFromBytes(std::move(bytes)); }});
    page.move(0, 0);
    page.resize(1280, 800);
    page.show();
    model->start();
    Settled::wait(*model);
    // Publishes, then refreshes the domain status, each step waiting until the model is idle, so
    // the shots show a published site with a known domain state.
    model->runDebugTest();
    Settled::wait(*model);
    model->refreshDomainStatus();
    Settled::wait(*model);
    shootPage(page, QStringLiteral("02-published-local-1280"), 1280);
    shootPage(page, QStringLiteral("02-published-local-560"), 560);
    // The page in the window's frame (its sidebar 280 wide) at 1280 and at
    // the window's smallest width, 1024.
    shootPage(page, QStringLiteral("02-published-local-1000-in-1280"), 1000);
    shootPage(page, QStringLiteral("02-published-local-744-in-1024"), 744);
    // The cut address's menu, and the domain card's address's, brought
    // into view (a menu is a window of its own: the screen's pixels).
    page.resize(744, 800);
    QTest::qWait(400);
    // Does nothing when no widget has that object name. Otherwise it scrolls the nearest enclosing
    // QScrollArea until the address is visible, with 160 px of vertical margin.
    const auto shootMenu = [&page](const QString &name, const QString &shot) {
        QWidget *address = page.findChild<QWidget *>(name);
        if (!address)
            return;
        for (QWidget *up = address->parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(address, 0, 160);
                break;
            }
        QTest::qWait(300);
        const QPoint at = address->rect().center();
        // The timer is armed before the event is sent. If the handler opens the menu with a
        // blocking exec, sendEvent returns only after this callback has grabbed the screen and
        // closed the popup.
        QTimer::singleShot(900, [shot] {
            save(QApplication::primaryScreen()->grabWindow(0), shot);
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        // The local position is the address's centre, and the global one maps that point to the
        // screen, where the menu opens.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, address->mapToGlobal(at));
        QApplication::sendEvent(address, &menu);
    };
    shootMenu(QStringLiteral("addressText"), QStringLiteral("02-published-local-744-copier"));
    shootMenu(QStringLiteral("domainAddress"), QStringLiteral("02-published-local-744-domain-copier"));

    page.resize(1280, 800);
    QTest::qWait(300);
    // qWaitFor runs with its default timeout here. If the dialog does not show, the run ends with
    // 1 and the later shots are skipped.
    page.showWebsiteProfileDialog();
    if (!QTest::qWaitFor([&] { return page.profileDialog() && page.profileDialog()->isVisible(); })) {
        qCritical("website_shots: the profile dialog did not open");
        return 1;
    }
    WebsiteProfileDialog *dialog = page.profileDialog();
    // These names only label the files and must follow the tabs' order: index i gets the name
    // tabs[i].
    const QStringList tabs{"identite", "contact", "reseaux", "images"};
    for (int i = 0; i < 4; ++i) {
        dialog->tabs()->setCurrentIndex(i);
        // The fourth tab gets 1.5 s instead of 0.4 s before its grab.
        QTest::qWait(i == 3 ? 1500 : 400);
        save(dialog->grab(), QStringLiteral("06-editor-%1-%2").arg(i + 1).arg(tabs[i]));
    }
    // Cancel closes the dialog, so it does not cover the preview shots that follow.
    dialog->cancelButton()->click();
    QTest::qWait(300);

    page.resize(1280, 800);
    page.preview()->model().selectDevice(WebsitePreviewDevice::Desktop);
    // Waits up to 30 s for a web view that has finished loading; failing that, the run ends with
    // 1.
    if (!QTest::qWaitFor([&] { return page.preview()->model().hasWebView() && !page.preview()->model().isLoading(); },
                         30000)) {
        qCritical("website_shots: the preview did not load");
        return 1;
    }
    QTest::qWait(1500);
    // Scrolls back to the top so the preview sits in view for the screen grab.
    page.findChild<QScrollArea *>(QStringLiteral("websiteScroll"))->verticalScrollBar()->setValue(0);
    QTest::qWait(300);
    save(QApplication::primaryScreen()->grabWindow(0), QStringLiteral("07-preview-desktop"));
    // A right click on the site: the view's own French menu.
    if (webview::Controller *shown = page.preview()->webView()) {
        // The mouse goes to the focus proxy's own focus proxy when both exist, otherwise to the
        // controller.
        QWidget *input =
            shown->focusProxy() && shown->focusProxy()->focusProxy() ? shown->focusProxy()->focusProxy() : shown;
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, QPoint(input->width() / 3, input->height() / 3));
        // Waits up to 5 s for a popup. If none appears, no 07-preview-menu picture is written and
        // the run goes on.
        if (QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000)) {
            QTest::qWait(300);
            save(QApplication::primaryScreen()->grabWindow(0), QStringLiteral("07-preview-menu"));
            QApplication::activePopupWidget()->close();
        }
    }
    page.preview()->model().selectDevice(WebsitePreviewDevice::Mobile);
    // No load wait follows the switch to mobile; the 1.8 s pause covers the new frame.
    QTest::qWait(1800);
    save(QApplication::primaryScreen()->grabWindow(0), QStringLiteral("08-preview-mobile"));

    // Wheel turns over the mobile frame: the site scrolls to its end, then
    // the page around the preview scrolls on.
    webview::Controller *view = page.preview()->webView();
    // Same choice of target as for the right click. A missing view leaves surface null, and the
    // wheel loop is then skipped.
    QWidget *surface =
        view && view->focusProxy() && view->focusProxy()->focusProxy() ? view->focusProxy()->focusProxy() : view;
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("websiteScroll"));
    const int before = scroll->verticalScrollBar()->value();
    // Sends at most 40 downward notches of 120, 150 ms apart, stopping once the outer page has
    // scrolled 300 px past its start; the whole loop lasts at most 6 s.
    for (int i = 0; surface && i < 40 && scroll->verticalScrollBar()->value() < before + 300; ++i) {
        const QPointF at(surface->width() / 2.0, surface->height() / 3.0);
        QWheelEvent down(at, surface->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &down);
        QTest::qWait(150);
    }
    // Prints how far the outer page moved, which is 0 if the wheel never reached it.
    std::printf("page scrolled by %d px under the wheel\n", scroll->verticalScrollBar()->value() - before);
    QTest::qWait(500);
    save(QApplication::primaryScreen()->grabWindow(0), QStringLiteral("09-preview-wheel-page"));
    // Like the other tool, this ends without app.exec(); all drawing happened inside the waits.
    return 0;
}
