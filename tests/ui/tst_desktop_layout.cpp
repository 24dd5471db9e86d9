// The desktop frame: its sidebar entries in both modes, the clicks it hands
// to the main page, the refresh flow and its notices, the support chat
// address; and the two shared views it uses, the refresh button and the
// loading skeleton.
#include "backends/embedded/folder_image_host.h"
#include "shell/desktop_layout.h"
#include "shell/feature_search.h"
#include "shell/frame_widgets.h"
#include "kit/dialog_sheet.h"
#include "shell/main_window.h"
#include "base/failure.h"
#include "kit/fade_veil.h"
#include "kit/page_loading_shimmer.h"
#include "kit/refresh_button.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "support/event_drain.h"
#include "support/test_backends.h"

#include <QAbstractButton>
#include <QDir>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Metatypes for the data columns that carry layout arguments and optional names.
Q_DECLARE_METATYPE(DesktopLayoutArgs)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The refresh hold the tests give the frame in place of its 800 ms.
constexpr int kShortHoldMs = 120;

// Application entry for partner mode: the id gets an "app_" prefix, and a blocked one gets a lock
// icon, a "Bloquée" suffix and the locked flag; app("b", "Stock", true) gives id "app_b" and label
// "Stock • Bloquée".
NavigationItem app(const QString &id, const QString &name, bool blocked = false)
{
    NavigationItem item;
    item.id = QStringLiteral("app_") + id;
    item.label = blocked ? name + QStringLiteral(" • Bloquée") : name;
    item.icon = blocked ? QStringLiteral("lock_rounded") : QStringLiteral("apps");
    item.locked = blocked;
    return item;
}

// Enterprise-mode arguments with the dashboard as the current section; owner and website vary per
// test.
DesktopLayoutArgs enterpriseArgs(bool owner = true, bool website = false)
{
    DesktopLayoutArgs args;
    args.currentSectionId = QStringLiteral("dashboard");
    args.displayName = QStringLiteral("Awa Koné");
    args.email = QStringLiteral("awa@example.com");
    args.enterpriseName = QStringLiteral("Koné Services");
    args.isOwner = owner;
    args.showWebsite = website;
    return args;
}

// Partner-mode arguments with configuration as the current section and no applications.
DesktopLayoutArgs partnerArgs()
{
    DesktopLayoutArgs args;
    args.partnerMode = true;
    args.currentSectionId = QStringLiteral("configuration");
    args.displayName = QStringLiteral("Jean Yao");
    args.email = QStringLiteral("jean@client.ci");
    args.enterpriseName = QStringLiteral("Client & Fils");
    return args;
}

QStringList labels(const QList<NavigationItem> &items)
{
    QStringList out;
    for (const NavigationItem &i : items)
        out << i.label;
    return out;
}

QStringList ids(const QList<NavigationItem> &items)
{
    QStringList out;
    for (const NavigationItem &i : items)
        out << i.id;
    return out;
}

// Collects every snack bar's text under the widget, so a test can require exactly one notice.
QStringList snackTexts(QWidget *window)
{
    QStringList out;
    for (QLabel *bar : window->findChildren<QLabel *>(QStringLiteral("snackBar")))
        out << bar->text();
    return out;
}

// A reload that the test finishes, succeeds or fails, when it chooses.
class ManualReload : public QObject {
    Q_OBJECT
public:
    // Counts the calls of run(), so a test can see whether a press started a reload.
    int started = 0;
    bool done = false;
    QString failure;

    // Each run resets the outcome, waits for finished and then throws Failure carrying the message
    // if fail() was used; otherwise it completes normally.
    QCoro::Task<void> run()
    {
        ++started;
        done = false;
        failure.clear();
        // done was just cleared, so each run waits for a finished emitted after it started.
        if (!done)
            co_await qCoro(this, &ManualReload::finished);
        if (!failure.isEmpty())
            throw Failure(failure);
    }
    void succeed()
    {
        done = true;
        Q_EMIT finished();
    }
    // The message is stored before the signal, so the awaiting run sees it when it resumes.
    void fail(const QString &message)
    {
        failure = message;
        done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

// A frame shown in its own window, with a context that records what the
// frame asks of the window.
struct Frame {
    // Declared before pages, which is built from it, so it exists when pages is constructed.
    Backends backends;
    PageServices pages{backends};
    UiContext ctx;
    // Pages the frame pushes; the Frame deletes them in its destructor.
    QList<QWidget *> pushed;
    // Addresses the frame asks the window to open externally.
    QList<QUrl> opened;
    // Section ids the frame hands to the main page through onNavigate.
    QStringList navigations;
    int logouts = 0;
    // Held so a test can destroy the frame early, as
    // reloadThatReplacesTheFrameStillReportsToTheWindow does.
    std::unique_ptr<DesktopLayout> layout;

    // images: the run's image host (none by default).
    explicit Frame(const DesktopLayoutArgs &args, ImageHost *images = nullptr)
    {
        // A support number is set so opening the support chat has somewhere to go.
        backends.settings.supportPhone = QStringLiteral("+2250700000000");
        backends.images = images;
        ctx.services = &pages;
        ctx.pushPage = [this](QWidget *page) { pushed << page; };
        ctx.popPage = [] {};
        // Records the address and reports success, so no real application opens.
        ctx.openExternal = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        // A label reading "assistant", so topBarPerMode can recognise the pushed page.
        ctx.makeAssistantPage = [] { return new QLabel(QStringLiteral("assistant")); };
        // The page beside the sidebar is a label reading "page", which the hover test finds.
        layout = std::make_unique<DesktopLayout>(new QLabel(QStringLiteral("page")), args, ctx);
        layout->onNavigate = [this](const QString &id) { navigations << id; };
        layout->onLogout = [this] { ++logouts; };
        layout->resize(1280, 800);
        layout->show();
    }
    ~Frame()
    {
        // The frame goes first, then the pushed pages, which the recording lambda never gave a
        // parent.
        layout.reset();
        qDeleteAll(pushed);
    }

    // Left click at the widget's centre.
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

} // namespace

class TestDesktopLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ the smallest window

    void everyControlOnAScreensFreeArea_data()
    {
        // The free area of a screen; the first row has a 32 px panel on top.
        QTest::addColumn<QRect>("available");
        QTest::newRow("1024 x 600, a panel of 32 px") << QRect(0, 32, 1024, 568);
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600);
        QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768);
        QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 800);
    }

    // The window as it opens on a screen's free area, however low: the
    // account row and "Se déconnecter" lie within it, and the sidebar's
    // entries that have no room scroll into view.
    void everyControlOnAScreensFreeArea()
    {
        QFETCH(QRect, available);
        // The size the main window would open with on that area.
        const QSize size = MainWindow::initialGeometry(available).size();
        Frame f(enterpriseArgs(true, true));
        // Cleared so the layout can take sizes below its own minimum.
        f.layout->setMinimumSize(0, 0);
        f.layout->resize(size);
        QTRY_COMPARE(f.layout->size(), size);
        drainEvents();
        // The minimum height the layout asks for fits the window, printed on failure.
        QVERIFY2(f.layout->minimumSizeHint().height() <= size.height(),
                 qPrintable(QString::number(f.layout->minimumSizeHint().height())));
        auto *logout = f.layout->findChild<QWidget *>(QStringLiteral("logoutButton"));
        QVERIFY(logout && logout->isVisible());
        // The logout button, mapped to layout coordinates, must lie wholly inside the layout.
        const QRect at(logout->mapTo(f.layout.get(), QPoint(0, 0)), logout->size());
        QVERIFY2(f.layout->rect().contains(at), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.bottom())));
        auto *scroll = f.layout->findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
        QVERIFY(scroll);
        QVERIFY(scroll->viewport()->height() > 0);
        // The scroll range equals the content height beyond the viewport, or 0, so every entry
        // that has no room can be scrolled into view.
        QCOMPARE(scroll->verticalScrollBar()->maximum(),
                 qMax(0, scroll->widget()->height() - scroll->viewport()->height()));
    }

    void topBarFitsTheSmallestWindow_data()
    {
        // The top bar is checked in both modes because their buttons differ.
        QTest::addColumn<bool>("partner");
        QTest::newRow("enterprise mode") << false;
        QTest::newRow("partner mode") << true;
    }

    void topBarFitsTheSmallestWindow()
    {
        QFETCH(bool, partner);
        Frame f(partner ? partnerArgs() : enterpriseArgs());
        f.layout->resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
        QTRY_COMPARE(f.layout->width(), MainWindow::kMinimumWidth);
        QWidget *bar = f.layout->findChild<QWidget *>(QStringLiteral("topBar"));
        QVERIFY(bar);
        // The top bar leaves at least 280 px of the minimum width to the rest of the frame.
        QTRY_VERIFY(bar->width() <= MainWindow::kMinimumWidth - 280);
        QList<QWidget *> controls;
        // Only the bar's direct visible children count as its controls.
        for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controls << w;
        QVERIFY(controls.size() >= 4);
        // Each control lies inside the bar and overlaps no other control.
        for (QWidget *w : controls) {
            QVERIFY2(bar->rect().contains(w->geometry()), qPrintable(w->objectName()));
            for (QWidget *other : controls)
                QVERIFY2(w == other || !w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + " / " + other->objectName()));
        }
        // The mode button keeps its whole width; the search field narrows.
        QWidget *modeButton = partner ? f.layout->supportButton() : f.layout->assistantButton();
        QCOMPARE(modeButton->width(), modeButton->sizeHint().width()); // never squeezed
        // The search field narrows but never below its minimum width.
        QVERIFY(f.layout->searchField()->width() >= FeatureSearchField::kMinimumWidth);
        f.layout->resize(1600, 900);
        // With room to spare, the search field takes 380 px.
        QTRY_COMPARE(f.layout->searchField()->width(), 380);
    }

    // While the frame fades in, a veil of the background colour covers all
    // of it above opaque widgets: nothing of the screen before shows through.
    void entranceCoversTheWholeFrame()
    {
        Frame f(enterpriseArgs());
        QWidget *veil = f.layout->findChild<QWidget *>(QStringLiteral("fadeVeil"));
        QVERIFY(veil && veil->isVisible());
        // The frame paints its own background, so nothing behind it shows through gaps.
        QVERIFY(f.layout->autoFillBackground());
        QCOMPARE(veil->geometry(), f.layout->rect());
        // The last child is stacked above the others, so the veil covers every widget.
        QCOMPARE(f.layout->children().last(), veil); // above every other child
        const QImage start = f.layout->grab().toImage();
        // A point in the sidebar still shows only the background colour at the start.
        QCOMPARE(start.pixelColor(140, 400), theme::kBackground); // the sidebar is still covered
        // The veil goes away within 3 s and the sidebar then shows.
        QTRY_VERIFY_WITH_TIMEOUT(!veil->isVisible(), 3000);
        QVERIFY(f.layout->grab().toImage().pixelColor(140, 400) != theme::kBackground);
    }

    // Whole, the veil hides everything: the frame's first paint spares the
    // page under it, which is painted as soon as the veil thins.
    void wholeVeilSparesThePageUnderIt()
    {
        // A page that only counts its paint events.
        struct CountedPage : QWidget {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        };
        // Built without Frame so the page can be the counting one.
        Backends backends;
        PageServices pages(backends);
        UiContext ctx;
        ctx.services = &pages;
        ctx.makeAssistantPage = [] { return new QLabel(QStringLiteral("assistant")); };
        auto *page = new CountedPage;
        DesktopLayout layout(page, enterpriseArgs(), ctx);
        layout.resize(1280, 800);
        layout.show();
        auto *veil = layout.findChild<FadeVeil *>(QStringLiteral("fadeVeil"));
        QVERIFY(veil);
        // The veil starts fully opaque.
        QCOMPARE(veil->cover(), 1.0);
        const QImage first = layout.grab().toImage();
        // A point over the page shows only the background colour.
        QCOMPARE(first.pixelColor(700, 400), theme::kBackground);
        // The page was not painted at all under the whole veil.
        QCOMPARE(page->paints, 0);
        // Once the veil thins, a new grab paints the page.
        QTRY_VERIFY(veil->cover() < 1);
        layout.grab();
        QVERIFY(page->paints > 0);
    }

    // ------------------------------------------------------------ sidebar entries

    void entriesPerMode_data()
    {
        // The layout arguments for each mode.
        QTest::addColumn<DesktopLayoutArgs>("args");
        // The ids of the sidebar entries, in their order.
        QTest::addColumn<QStringList>("expectedIds");
        // The ids of the locked entries, in their order.
        QTest::addColumn<QStringList>("lockedIds");

        // The ten enterprise entries in their fixed order.
        const QStringList enterprise{"dashboard", "partners", "configs", "notifications", "employees",
                                     "founder",   "billing",  "reports", "distributions", "profil"};
        QTest::newRow("enterprise owner, no partners") << enterpriseArgs(true, false) << enterprise << QStringList();
        QStringList withSite = enterprise;
        // Inserted at index 3, the website entry becomes the fourth.
        withSite.insert(3, QStringLiteral("website"));
        QTest::newRow("enterprise with partners: website fourth")
            << enterpriseArgs(true, true) << withSite << QStringList();
        // A non-owner sees the same entries, with reports and distributions locked.
        QTest::newRow("enterprise non-owner")
            << enterpriseArgs(false, false) << enterprise << QStringList{"reports", "distributions"};

        // Enterprise mode ignores the applications, their order and the lock.
        DesktopLayoutArgs ignored = enterpriseArgs(true, false);
        ignored.applicationItems = {app("a", "Caisse")};
        ignored.partnerNavigationOrder = {"app_a"};
        ignored.setupLocked = true;
        QTest::newRow("enterprise ignores partner arguments") << ignored << enterprise << QStringList();

        // Partner mode always leads with profile and configuration, then the applications, a
        // blocked one locked.
        DesktopLayoutArgs noPartner = partnerArgs();
        noPartner.applicationItems = {app("a", "Caisse"), app("b", "Stock", true)};
        QTest::newRow("partner without partner record")
            << noPartner << QStringList{"profil", "configuration", "app_a", "app_b"} << QStringList{"app_b"};

        // The website entry goes between configuration and the applications.
        DesktopLayoutArgs site = partnerArgs();
        site.showWebsite = true;
        site.applicationItems = {app("a", "Caisse")};
        QTest::newRow("partner with website")
            << site << QStringList{"profil", "configuration", "website", "app_a"} << QStringList();
    }

    void entriesPerMode()
    {
        QFETCH(DesktopLayoutArgs, args);
        QFETCH(QStringList, expectedIds);
        QFETCH(QStringList, lockedIds);
        // Only the model is used: no widgets are built.
        const QList<NavigationItem> items = DesktopLayoutModel(args).navigationItems();
        QCOMPARE(ids(items), expectedIds);
        QStringList locked;
        for (const NavigationItem &i : items) {
            if (i.locked)
                locked << i.id;
        }
        QCOMPARE(locked, lockedIds);
    }

    void fixedEntriesCarryTheirLabelsIconsAndKeywords()
    {
        // The owner with the website: eleven entries, website at index 3, so notifications is at 4
        // and reports at 8.
        const QList<NavigationItem> owner = DesktopLayoutModel(enterpriseArgs(true, true)).navigationItems();
        QCOMPARE(labels(owner),
                 (QStringList{"Dashboard", "Partenaires", "Configs", QStringLiteral("Site de l\u2019entreprise"),
                              "Notifications", QStringLiteral("Employés"), "Fondateurs", QStringLiteral("Dépenses"),
                              "Rapports", "Distributions", "Profile d'entreprise"}));
        QCOMPARE(owner.at(2).keywords, (QStringList{"configuration", "admin", "administration", "pages"}));
        QCOMPARE(owner.at(3).keywords, (QStringList{"vitrine", "site internet", "domaine"}));
        QCOMPARE(owner.at(4).keywords, (QStringList{"messages", "annonces", "alertes"}));
        QCOMPARE(owner.at(8).icon, QStringLiteral("bar_chart"));

        const QList<NavigationItem> member = DesktopLayoutModel(enterpriseArgs(false)).navigationItems();
        // Without the website, reports and distributions sit at indexes 7 and 8, with plural
        // "Bloqués"/"Bloquées" suffixes and a lock_outline icon, not the lock_rounded icon of
        // blocked applications.
        QCOMPARE(member.at(7).label, QStringLiteral("Rapports • Bloqués"));
        QCOMPARE(member.at(8).label, QStringLiteral("Distributions • Bloquées"));
        QCOMPARE(member.at(7).icon, QStringLiteral("lock_outline"));
        QCOMPARE(member.at(8).icon, QStringLiteral("lock_outline"));

        DesktopLayoutArgs partner = partnerArgs();
        partner.showWebsite = true;
        // Partner entries: profile 0, configuration 1, website 2.
        const QList<NavigationItem> p = DesktopLayoutModel(partner).navigationItems();
        QCOMPARE(p.at(1).keywords, (QStringList{"admin", "administration", "configs", "pages"}));
        QVERIFY(p.at(2).keywords.isEmpty()); // the partner's website entry has none
    }

    void partnerApplicationOrder_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty order keeps the given order") << QStringList() << QStringList{"app_a", "app_b", "app_c"};
        // app_b moves first, app_zz is unknown and skipped, the second app_b is ignored, then a
        // and c follow in their given order.
        QTest::newRow("listed first, unknown and repeated ids skipped")
            << QStringList{"app_b", "app_zz", "app_b"} << QStringList{"app_b", "app_a", "app_c"};
        // Fixed ids in the order are skipped; only app_c moves.
        QTest::newRow("fixed ids never move")
            << QStringList{"profil", "app_c", "configuration"} << QStringList{"app_c", "app_a", "app_b"};
        QTest::newRow("whole order") << QStringList{"app_c", "app_b", "app_a"}
                                     << QStringList{"app_c", "app_b", "app_a"};
    }

    void partnerApplicationOrder()
    {
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        DesktopLayoutArgs args = partnerArgs();
        args.applicationItems = {app("a", "A"), app("b", "B"), app("c", "C")};
        args.partnerNavigationOrder = order;
        const QList<NavigationItem> items = DesktopLayoutModel(args).navigationItems();
        // The two fixed entries lead whatever the order lists.
        QCOMPARE(ids(items), (QStringList{"profil", "configuration"} + expected));
    }

    void duplicateApplicationIdsKeepTheLaterItemInTheEarlierPlace()
    {
        // Two items share id app_a: the later one ("Nouveau") takes the earlier one's place, and B
        // moves first because the order lists it.
        const QList<NavigationItem> ordered =
            DesktopLayoutModel::orderApplications({app("a", "Ancien"), app("b", "B"), app("a", "Nouveau")},
                                                  {QStringLiteral("app_b")});
        QCOMPARE(labels(ordered), (QStringList{"B", "Nouveau"}));
    }

    void setupLockShowsSevenPlaceholdersInPartnerModeOnly()
    {
        DesktopLayoutArgs locked = partnerArgs();
        locked.setupLocked = true;
        // A locked partner set-up shows placeholder rows, seven of them.
        QVERIFY(DesktopLayoutModel(locked).showsSetupPlaceholders());
        QCOMPARE(DesktopLayoutModel::kPlaceholderRows, 7);
        Frame frame(locked);
        QVERIFY(frame.layout->setupPlaceholders());
        // The placeholder widget exposes its row count as the "rows" property.
        QCOMPARE(frame.layout->setupPlaceholders()->property("rows").toInt(), 7);
        // The locked partner has no applications here, so only the two fixed entries remain.
        QCOMPARE(ids(frame.layout->model().navigationItems()), (QStringList{"profil", "configuration"}));

        Frame open(partnerArgs());
        // No placeholder widget without the lock.
        QVERIFY(!open.layout->setupPlaceholders());
        DesktopLayoutArgs enterprise = enterpriseArgs();
        enterprise.setupLocked = true;
        // Enterprise mode ignores the set-up lock.
        QVERIFY(!DesktopLayoutModel(enterprise).showsSetupPlaceholders());
    }

    void selectedEntryFollowsTheCurrentSection()
    {
        Frame frame(enterpriseArgs());
        int selected = 0;
        // Exactly one entry is marked selected: the current section's.
        for (QWidget *w : frame.layout->findChildren<QWidget *>(QStringLiteral("navEntry")))
            selected += w->property("selected").toBool();
        QCOMPARE(selected, 1);
        QVERIFY(frame.layout->entryWidget(QStringLiteral("dashboard"))->property("selected").toBool());

        // The partner's message board has no entry: nothing is selected.
        DesktopLayoutArgs board = partnerArgs();
        // The partner's current section is one with no sidebar entry.
        board.currentSectionId = QStringLiteral("notifications");
        Frame partner(board);
        for (QWidget *w : partner.layout->findChildren<QWidget *>(QStringLiteral("navEntry")))
            QVERIFY(!w->property("selected").toBool());
    }

    // ------------------------------------------------------------ clicks

    void clicksReachTheMainPage()
    {
        Frame frame(enterpriseArgs(true));
        frame.click(frame.layout->entryWidget(QStringLiteral("partners")));
        // Clicking the current section's entry still navigates.
        frame.click(frame.layout->entryWidget(QStringLiteral("dashboard"))); // the current section again
        // The notification and profile buttons navigate with the ids "notifications" and "profil".
        frame.click(frame.layout->notificationButton());
        frame.click(frame.layout->profileButton());
        frame.click(frame.layout->entryWidget(QStringLiteral("reports")));
        QCOMPARE(frame.navigations, (QStringList{"partners", "dashboard", "notifications", "profil", "reports"}));
        // Logout goes through onLogout, not through navigation.
        frame.click(frame.layout->logoutButton());
        QCOMPARE(frame.logouts, 1);
    }

    void lockedEntriesDoNothing()
    {
        DesktopLayoutArgs args = partnerArgs();
        args.applicationItems = {app("a", "Caisse", true)};
        Frame partner(args);
        partner.click(partner.layout->entryWidget(QStringLiteral("app_a")));
        // The blocked application's entry keeps its locked property after the click.
        QVERIFY(partner.layout->entryWidget(QStringLiteral("app_a"))->property("locked").toBool());

        Frame member(enterpriseArgs(false));
        member.click(member.layout->entryWidget(QStringLiteral("reports")));
        member.click(member.layout->entryWidget(QStringLiteral("distributions")));
        // Neither locked application entries nor locked enterprise entries navigate.
        QVERIFY(partner.navigations.isEmpty());
        QVERIFY(member.navigations.isEmpty());
    }

    void topBarPerMode()
    {
        Frame enterprise(enterpriseArgs());
        QVERIFY(enterprise.layout->notificationButton());
        // The enterprise notification button carries a badge.
        QVERIFY(enterprise.layout->notificationButton()->property("badge").toBool());
        QVERIFY(enterprise.layout->assistantButton());
        QVERIFY(!enterprise.layout->supportButton());
        // The assistant button pushes the page made by makeAssistantPage instead of navigating.
        enterprise.click(enterprise.layout->assistantButton());
        QCOMPARE(enterprise.pushed.size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(enterprise.pushed.first())->text(), QStringLiteral("assistant"));
        QVERIFY(enterprise.navigations.isEmpty());

        Frame partner(partnerArgs());
        // Partner mode has neither a notification nor an assistant button.
        QVERIFY(!partner.layout->notificationButton());
        QVERIFY(!partner.layout->assistantButton());
        partner.click(partner.layout->profileButton());
        QCOMPARE(partner.navigations, QStringList{"profil"});
        // The support button opens an external address and pushes nothing.
        partner.click(partner.layout->supportButton());
        QCOMPARE(partner.opened.size(), 1);
        QVERIFY(partner.pushed.isEmpty());
    }

    void supportChatAddress_data()
    {
        // The enterprise name the partner's message names, if any.
        QTest::addColumn<std::optional<QString>>("enterprise");
        QTest::addColumn<QString>("expectedMessage");
        QTest::newRow("with enterprise") << std::optional<QString>(QStringLiteral("Client & Fils"))
                                         << QStringLiteral(
                                                "Bonjour, je suis Jean Yao de Client & Fils. Mon adresse e-mail est "
                                                "jean@client.ci. Je souhaite obtenir de l\u2019aide concernant mon "
                                                "espace partenaire.");
        // With no enterprise name, the message says "mon entreprise" instead.
        QTest::newRow("no enterprise loaded")
            << std::optional<QString>()
            << QStringLiteral("Bonjour, je suis Jean Yao de mon entreprise. Mon adresse e-mail "
                              "est jean@client.ci. Je souhaite obtenir de l\u2019aide concernant "
                              "mon espace partenaire.");
    }

    void supportChatAddress()
    {
        QFETCH(std::optional<QString>, enterprise);
        QFETCH(QString, expectedMessage);
        DesktopLayoutArgs args = partnerArgs();
        args.enterpriseName = enterprise;
        const DesktopLayoutModel model(args);
        QCOMPARE(model.supportMessage(), expectedMessage);

        InstallationSettings settings;
        // A stored number written with spaces.
        settings.supportPhone = QStringLiteral("+225 07 00 00 00 00");
        const QUrl url = model.supportChatUrl(settings);
        const QByteArray encoded = url.toEncoded();
        // The default click-to-chat base is followed by the number with its spaces dropped and the
        // message as the text parameter.
        QVERIFY2(encoded.startsWith("https://wa.me/+2250700000000?text="), encoded.constData());
        // The installation's click-to-chat address is the one used.
        settings.supportChatBaseUrl = QStringLiteral("https://chat.example.test");
        QVERIFY(
            model.supportChatUrl(settings).toEncoded().startsWith("https://chat.example.test/+2250700000000?text="));
        // indexOf finds "?text=" and adding its 6 characters skips it, leaving only the encoded
        // message.
        const QByteArray text = encoded.mid(encoded.indexOf("?text=") + 6);
        // UTF-8 percent-encoding as a URI component: spaces, "&", "@" and the
        // typographic apostrophe are encoded; "." and "-" stay.
        QVERIFY(text.contains("Bonjour%2C%20je%20suis%20Jean%20Yao"));
        QVERIFY(text.contains("e-mail"));
        QVERIFY(text.contains("%40client.ci."));
        QVERIFY(text.contains("l%E2%80%99aide"));
        QVERIFY(!text.contains(' '));
        // Decoding gives back the message exactly.
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(text)), expectedMessage);
    }

    void supportButtonOpensTheConfiguredNumber()
    {
        Frame frame(partnerArgs());
        // Opened through the context's openExternal with the installation settings of the Frame.
        frame.layout->openSupportChat();
        QCOMPARE(frame.opened.size(), 1);
        QCOMPARE(frame.opened.first(), frame.layout->model().supportChatUrl(frame.backends.settings));
        // The typographic apostrophe arrives percent-encoded as UTF-8.
        QVERIFY(frame.opened.first().toEncoded().contains("%E2%80%99"));

        // Without a number the chat would reach nobody: a notice instead.
        frame.backends.settings.supportPhone.clear();
        frame.layout->openSupportChat();
        // No address was opened without a number.
        QCOMPARE(frame.opened.size(), 1);
        QCOMPARE(snackTexts(frame.layout.get()), QStringList{supportPhoneMissingText()});
    }

    void userRowAndAvatar_data()
    {
        // An enterprise name present but empty is its own case, distinct from no name.
        QTest::addColumn<std::optional<QString>>("enterprise");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        // With an enterprise name, the row shows it and the avatar shows its first letter in upper
        // case.
        QTest::newRow("enterprise name") << std::optional<QString>(QStringLiteral("zénith sarl"))
                                         << QStringLiteral("Awa") << QStringLiteral("zénith sarl")
                                         << QStringLiteral("Z");
        // Without one, the display name is used; an accented first letter is upper-cased too.
        QTest::newRow("no enterprise: display name")
            << std::optional<QString>() << QStringLiteral("émile") << QStringLiteral("émile") << QStringLiteral("É");
        // An empty enterprise name gives empty row text, not the display name, and the letter
        // falls back to "A".
        QTest::newRow("empty text: A") << std::optional<QString>(QString()) << QStringLiteral("Awa") << QString()
                                       << QStringLiteral("A");
    }

    void userRowAndAvatar()
    {
        QFETCH(std::optional<QString>, enterprise);
        QFETCH(QString, displayName);
        QFETCH(QString, text);
        QFETCH(QString, letter);
        DesktopLayoutArgs args = enterpriseArgs();
        args.enterpriseName = enterprise;
        args.displayName = displayName;
        const DesktopLayoutModel model(args);
        QCOMPARE(model.userRowText(), text);
        QCOMPARE(model.avatarLetter(), letter);
    }

    void logoReplacesTheLetterOnlyWhenItLoads()
    {
        // Logos of the embedded default are files of its image folder; a
        // file elsewhere, named by stored data, is never read.
        QTemporaryDir dir;
        // An image host over a temporary folder.
        FolderImageHost host(dir.path());
        QVERIFY(QDir().mkpath(host.imagesDir()));
        // The same red image is saved inside the host's image folder and outside it.
        QImage logo(32, 32, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QString inside = QDir(host.imagesDir()).filePath(QStringLiteral("logo.png"));
        const QString outside = dir.filePath(QStringLiteral("elsewhere.png"));
        QVERIFY(logo.save(inside));
        QVERIFY(logo.save(outside));

        // No address, an empty one, blanks, a missing file inside the folder and a file URL
        // outside the folder each leave the letter avatar.
        for (const std::optional<QString> &address :
             {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("  ")),
              std::optional<QString>(QDir(host.imagesDir()).filePath(QStringLiteral("missing.png"))),
              std::optional<QString>(QUrl::fromLocalFile(outside).toString())}) {
            DesktopLayoutArgs args = enterpriseArgs();
            args.logoUrl = address;
            Frame frame(args, &host);
            auto *avatar = frame.layout->findChild<RemotePicture *>(QStringLiteral("userAvatar"));
            QVERIFY(avatar);
            // Waits until the picture has finished trying, so a letter still shown means the load
            // failed, not that it is pending.
            QTRY_VERIFY(avatar->state() != RemotePicture::State::Loading);
            QVERIFY2(frame.layout->showsLetterAvatar(), qPrintable(address.value_or(QStringLiteral("<none>"))));
        }
        DesktopLayoutArgs args = enterpriseArgs();
        // A file URL of the image inside the folder loads, and the logo replaces the letter.
        args.logoUrl = QUrl::fromLocalFile(inside).toString();
        Frame frame(args, &host);
        QTRY_VERIFY(!frame.layout->showsLetterAvatar());
    }

    // ------------------------------------------------------------ refresh

    void refreshHoldsForItsDelayAndIgnoresPresses()
    {
        Frame frame(enterpriseArgs());
        // The hold defaults to 800 ms; the short hold keeps the test fast.
        QCOMPARE(frame.layout->refreshHoldMs, 800);
        frame.layout->refreshHoldMs = kShortHoldMs;
        ManualReload reload;
        // Each refresh runs this reload and waits on its task.
        frame.layout->onRefresh = [&reload] { return reload.run(); };
        RefreshButton *button = frame.layout->refreshButton();
        QCOMPARE(button->toolTip(), QStringLiteral("Actualiser la page"));
        QCOMPARE(button->size(), QSize(48, 48));

        // The click starts the reload at once, and the button turns while busy.
        frame.click(button);
        QCOMPARE(reload.started, 1);
        QVERIFY(frame.layout->isRefreshing());
        QVERIFY(button->isBusy());
        QVERIFY(button->isTurning());
        // Both a second press and a direct handleRefresh are ignored while refreshing.
        frame.click(button);
        frame.layout->handleRefresh();
        QCOMPARE(reload.started, 1);

        // The hold ends after its delay even though the reload still runs;
        // a press then starts another reload.
        QTRY_VERIFY_WITH_TIMEOUT(!frame.layout->isRefreshing(), 2000);
        QVERIFY(!button->isBusy());
        // No notice while the reload is still running.
        QVERIFY(snackTexts(frame.layout.get()).isEmpty());
        // After the hold ends, a press starts a second reload even though the first has not
        // finished.
        frame.click(button);
        QCOMPARE(reload.started, 2);
        // Emits finished, so the reloads still waiting on it complete.
        reload.succeed();
    }

    void refreshNoticeFollowsTheOutcome_data()
    {
        QTest::addColumn<int>("finishAfterMs");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        // A fast reload ends within the hold, a slow one after it.
        const int fast = kShortHoldMs / 8, slow = kShortHoldMs * 2;
        QTest::newRow("fast success") << fast << QString() << QStringLiteral("Interface actualisée avec succès");
        QTest::newRow("slow success") << slow << QString() << QStringLiteral("Interface actualisée avec succès");
        // A failure's notice is prefixed with "Échec de l'actualisation : ".
        QTest::newRow("fast failure")
            << fast << QStringLiteral("Failed to read enterprise: offline")
            << QStringLiteral("Échec de l'actualisation : Failed to read enterprise: offline");
        QTest::newRow("slow failure") << slow << QStringLiteral("timeout")
                                      << QStringLiteral("Échec de l'actualisation : timeout");
    }

    void refreshNoticeFollowsTheOutcome()
    {
        QFETCH(int, finishAfterMs);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        Frame frame(enterpriseArgs());
        frame.layout->refreshHoldMs = kShortHoldMs;
        ManualReload reload;
        frame.layout->onRefresh = [&reload] { return reload.run(); };
        // Started before the refresh, so elapsed time covers both the hold and the reload.
        QElapsedTimer clock;
        clock.start();
        frame.layout->handleRefresh();
        // The reload is the timer's context object, so the timer callback cannot outlive it.
        QTimer::singleShot(finishAfterMs, &reload, [&] {
            if (failure.isEmpty())
                reload.succeed();
            else
                reload.fail(failure);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!snackTexts(frame.layout.get()).isEmpty(), 3000);
        // Never before the hold has ended, nor before the reload has.
        QVERIFY(clock.elapsed() >= qMax(kShortHoldMs, finishAfterMs));
        QCOMPARE(snackTexts(frame.layout.get()), QStringList{expected});
        // Refreshing is over by the time the notice shows.
        QVERIFY(!frame.layout->isRefreshing());
    }

    void reloadThatReplacesTheFrameStillReportsToTheWindow()
    {
        // The main page replaces the frame when its reload completes; the
        // notice then shows in the window the frame was in.
        QWidget window;
        window.resize(1280, 800);
        Frame frame(enterpriseArgs());
        // The frame is put inside a window that outlives it.
        frame.layout->setParent(&window);
        frame.layout->show();
        window.show();
        ManualReload reload;
        frame.layout->onRefresh = [&reload] { return reload.run(); };
        frame.layout->handleRefresh();
        // The reload finishes at once, but the 800 ms hold is not shortened here, so the notice is
        // still pending when the frame is destroyed.
        reload.succeed();
        // Destroys the frame before its notice; the 2000 ms wait covers the hold.
        frame.layout.reset();
        QTRY_COMPARE_WITH_TIMEOUT(snackTexts(&window), QStringList{QStringLiteral("Interface actualisée avec succès")},
                                  2000);
    }

    // ------------------------------------------------------------ refresh button

    void refreshButtonStates()
    {
        int presses = 0;
        // Arguments: the press callback, the initial busy state, the tooltip and the side length.
        RefreshButton button([&presses] { ++presses; }, false, QStringLiteral("Actualiser les données"), 44);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.size(), QSize(44, 44));
        QCOMPARE(button.toolTip(), QStringLiteral("Actualiser les données"));
        // An idle button shows a pointing hand.
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!button.isTurning());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);

        // Busy: the button turns and shows a wait cursor.
        button.setBusy(true);
        QVERIFY(button.isTurning());
        QCOMPARE(button.cursor().shape(), Qt::WaitCursor);
        // Mouse press, click and space key do nothing while busy, and the button shows no pressed
        // state.
        QTest::mousePress(&button, Qt::LeftButton);
        QVERIFY(!button.isDown()); // no splash
        QTest::mouseRelease(&button, Qt::LeftButton);
        button.click();
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(presses, 1);

        // Idle again at any point of a turn: upright at once.
        QTRY_VERIFY(button.turn() > 0.05);
        button.setBusy(false);
        // Going idle resets the turn to upright at once, without finishing it.
        QCOMPARE(button.turn(), 0.0);
        QVERIFY(!button.isTurning());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 2);
    }

    void refreshButtonCreatedBusyDoesNotTurnUntilToggled()
    {
        int presses = 0;
        // Created busy, with a 48 px side.
        RefreshButton button([&presses] { ++presses; }, true, QStringLiteral("Actualiser la page"), 48);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(button.isBusy());
        QCOMPARE(button.cursor().shape(), Qt::WaitCursor);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Presses are ignored from the start.
        QCOMPARE(presses, 0);
        drainEvents();
        // A button created busy does not turn until its busy state changes.
        QVERIFY(!button.isTurning());
        QCOMPARE(button.turn(), 0.0);
        button.setBusy(true); // unchanged: still no turn
        QVERIFY(!button.isTurning());

        // Going idle and busy again starts the turn.
        button.setBusy(false);
        button.setBusy(true);
        QVERIFY(button.isTurning());
        // Closing the button stops its turning.
        button.close();
        // Closing stops the turn.
        QVERIFY(!button.isTurning());
    }

    // ------------------------------------------------------------ the highlight's clock

    void highlightRunsOnlyForWhatFollowsIt_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::addColumn<bool>("setupLocked");
        QTest::addColumn<bool>("runs");
        // Enterprise mode has the assistant button, whose highlight keeps running.
        QTest::newRow("enterprise: the assistant button") << false << false << true;
        // Partner mode without a lock has nothing highlighted, so nothing runs.
        QTest::newRow("partner: nothing follows it") << true << false << false;
        // The set-up placeholders keep the highlight running.
        QTest::newRow("partner, set-up lock: the placeholders") << true << true << true;
    }

    // Once the entrance is over, the frame still wakes the window only for
    // a highlight that something shows.
    void highlightRunsOnlyForWhatFollowsIt()
    {
        QFETCH(bool, partner);
        QFETCH(bool, setupLocked);
        QFETCH(bool, runs);
        DesktopLayoutArgs args = partner ? partnerArgs() : enterpriseArgs();
        args.setupLocked = setupLocked;
        Frame f(args);
        QVERIFY(QTest::qWaitForWindowExposed(f.layout.get()));
        // Only after the entrance is the remaining animation checked.
        QTRY_VERIFY(!f.layout->isAnimatingEntrance());
        QCOMPARE(f.layout->isAnimating(), runs);
        f.layout->hide();
        // Hiding the frame stops its animation.
        QVERIFY(!f.layout->isAnimating());
    }

    // ------------------------------------------------------------ animations end with their widgets

    void animationsStopWhenClosed()
    {
        Frame frame(enterpriseArgs());
        // The entrance is still running right after the frame opens.
        QVERIFY(frame.layout->isAnimating());
        frame.layout->close();
        QVERIFY(!frame.layout->isAnimating());

        PageLoadingShimmer shimmer;
        shimmer.show();
        QVERIFY(shimmer.isAnimating());
        const qreal before = shimmer.highlightPhase();
        // The shimmer's phase moves while shown.
        QTRY_VERIFY(shimmer.highlightPhase() != before);
        shimmer.close();
        QVERIFY(!shimmer.isAnimating());
    }

    // ------------------------------------------------------------ loading skeleton

    void shimmerShowsHeaderFourCardsAndFiveRows()
    {
        PageLoadingShimmer shimmer;
        shimmer.resize(1000, 800);
        shimmer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
        // The shimmer reports four cards and five rows.
        QCOMPARE(shimmer.cardCount(), 4);
        QCOMPARE(shimmer.rowCount(), 5);

        auto *header = shimmer.findChild<QWidget *>(QStringLiteral("_header"));
        QVERIFY(header);
        // Fixed heights: header 126 px, cards 112 px, rows 42 px; the cards' widths differ by at
        // most 1 px.
        QCOMPARE(header->height(), 126);
        const QList<QWidget *> cards = shimmer.findChildren<QWidget *>(QStringLiteral("shimmerCard"));
        QCOMPARE(cards.size(), 4);
        for (QWidget *card : cards) {
            QCOMPARE(card->height(), 112);
            QVERIFY(qAbs(card->width() - cards.first()->width()) <= 1);
        }
        const QList<QWidget *> rows = shimmer.findChildren<QWidget *>(QStringLiteral("shimmerRow"));
        QCOMPARE(rows.size(), 5);
        for (QWidget *row : rows)
            QCOMPARE(row->height(), 42);
        // Top to bottom: header, cards, content.
        auto *content = shimmer.findChild<QWidget *>(QStringLiteral("_content"));
        // The header sits above the cards and the cards above the content.
        QVERIFY(header->mapTo(&shimmer, QPoint()).y() < cards.first()->mapTo(&shimmer, QPoint()).y());
        QVERIFY(cards.first()->mapTo(&shimmer, QPoint()).y() < content->mapTo(&shimmer, QPoint()).y());
    }

    // Wherever the highlight's gradient paints anything but its plain colour,
    // the skeleton counts the band as reaching there (it paints and repaints
    // only those shapes with the gradient).
    void shimmerBandReachesWhereTheGradientShows()
    {
        PageLoadingShimmer shimmer;
        shimmer.resize(1000, 800);
        const QColor plain = theme::kBorder;
        // 41 steps take the phase from 0 to 1.
        for (int step = 0; step <= 40; ++step) {
            const qreal phase = step / 40.0;
            QVariantAnimation *sweep = shimmer.findChild<QVariantAnimation *>();
            // Sets the sweep's time from the phase; at step 40 the modulo wraps the time back to
            // 0.
            sweep->setCurrentTime(int(phase * PageLoadingShimmer::kSweepMs) % PageLoadingShimmer::kSweepMs);
            // The phase the shimmer reports is used, not the step's, so the check matches what it
            // would paint.
            const qreal shown = shimmer.highlightPhase();
            // 90 by 22 shapes every 60 px across, on three rows.
            for (int x = 0; x < 1000; x += 60) {
                for (int y : {20, 300, 700}) {
                    const QRectF shape(x, y, 90, 22);
                    // Two identical white images: one gets the shape painted with the highlight
                    // brush, the other with the plain border colour.
                    QImage withGradient(1000, 800, QImage::Format_ARGB32_Premultiplied);
                    withGradient.fill(Qt::white);
                    QImage withPlain = withGradient;
                    for (auto [image, brush] :
                         {std::pair{&withGradient, shimmer.highlightBrush()}, std::pair{&withPlain, QBrush(plain)}}) {
                        QPainter p(image);
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setPen(Qt::NoPen);
                        p.setBrush(brush);
                        p.drawRoundedRect(shape, 6, 6);
                    }
                    // Wherever the two differ, highlightReaches must be true; a shape counted as
                    // reached whose gradient looks plain is allowed.
                    if (withGradient != withPlain)
                        QVERIFY2(shimmer.highlightReaches(shape, shown),
                                 qPrintable(QStringLiteral("phase %1, shape at %2, %3").arg(shown).arg(x).arg(y)));
                }
            }
        }
    }

    // The sweep repaints only what it changes: after each of its steps the
    // screen shows what a full paint of the skeleton shows.
    void shimmerStepsLeaveTheFullPicture()
    {
        PageLoadingShimmer shimmer;
        shimmer.resize(1000, 800);
        shimmer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
        QVariantAnimation *sweep = shimmer.findChild<QVariantAnimation *>();
        // Paused so only setCurrentTime moves the sweep.
        sweep->pause();
        QCoreApplication::processEvents();
        // Steps of 97 ms over two whole sweeps.
        for (int ms = 0; ms <= 2 * PageLoadingShimmer::kSweepMs; ms += 97) {
            sweep->setCurrentTime(ms % PageLoadingShimmer::kSweepMs);
            // Posted update events and paints are flushed before the screen is read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // What is on screen is compared with a fresh full paint, both in RGB32 so alpha does
            // not count.
            const QImage onScreen =
                shimmer.screen()->grabWindow(shimmer.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage painted = shimmer.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(onScreen == painted, qPrintable(QStringLiteral("after %1 ms of the sweep").arg(ms)));
        }
    }

    // ------------------------------------------------------------ hover

    // Under the pointer the sidebar keeps its width, so the page beside it
    // never moves; an entry lit by the pointer goes dark when a dialog
    // opens over the window.
    void sidebarHoverMovesNothingAndEndsUnderADialog()
    {
        Frame frame(enterpriseArgs());
        QVERIFY(QTest::qWaitForWindowExposed(frame.layout.get()));
        QLabel *page = nullptr;
        // The main page is the label reading "page".
        for (QLabel *l : frame.layout->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("page"))
                page = l;
        QVERIFY(page);
        // Waits until the page is placed beside the sidebar before its left edge is recorded.
        QTRY_VERIFY(page->mapTo(frame.layout.get(), QPoint(0, 0)).x() > 0);
        const int pageLeft = page->mapTo(frame.layout.get(), QPoint(0, 0)).x();
        QTRY_VERIFY(!frame.layout->isAnimatingEntrance());
        // The entries of the sidebar shown (a rebuilt sidebar's old ones go later).
        QPointer<frame::NavEntry> entry;
        // Picks the first visible entry more than 150 px down in the layout.
        for (frame::NavEntry *e : frame.layout->findChildren<frame::NavEntry *>())
            if (e->isVisible() && !entry && e->mapTo(frame.layout.get(), QPoint(0, 0)).y() > 150)
                entry = e;
        QVERIFY(entry);
        // The entry's own entrance animation must end before hover is measured.
        QTRY_VERIFY(!entry->entranceRunning());
        QTest::mouseMove(entry, entry->rect().center());
        // Fully lit by the pointer.
        QTRY_VERIFY(entry->hover() > 0.99);
        // The page's left edge did not move.
        QCOMPARE(page->mapTo(frame.layout.get(), QPoint(0, 0)).x(), pageLeft);

        DialogSheet sheet(frame.layout.get(), QStringLiteral("Confirmer"));
        sheet.open();
        // Opening a sheet over the window takes the hover away.
        QTRY_VERIFY(entry->hover() < 0.01);
        // The window as the sheet shows it, dimmed behind it: the entry at
        // rest there too, as under a sheet opened with the pointer away.
        const QRect spot(entry->mapTo(frame.layout->window(), QPoint(0, 0)), entry->size());
        const QImage covered = sheet.grab(spot).toImage();
        sheet.reject();
        // The pointer is moved to the far corner, off the entry, after the sheet closes.
        QTest::mouseMove(frame.layout.get(), QPoint(frame.layout->width() - 4, frame.layout->height() - 4));
        QTRY_VERIFY(entry->hover() < 0.01);
        DialogSheet calm(frame.layout.get(), QStringLiteral("Confirmer"));
        calm.open();
        // A sheet opened with the pointer away shows the entry exactly as the first sheet did.
        QCOMPARE(calm.grab(spot).toImage(), covered);
        calm.reject();
    }
};

// Creates the application the widget tests need and runs every slot.
QTEST_MAIN(TestDesktopLayout)
#include "tst_desktop_layout.moc"
