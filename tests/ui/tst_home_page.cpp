// The main page's rules: which sections a user may open in each mode, the
// values the frame shows, the application items and the set-up timer, and
// that only the newest load changes the page.
#include "support/database_decorator.h"
#include "kit/dialog_sheet.h"
#include "kit/page_loading_shimmer.h"
#include "dashboard/dashboard_page.h"
#include "messages/notifications_page.h"
#include "partner_home/partner_home_page.h"
#include "shell/desktop_layout.h"
#include "shell/home_page.h"
#include "shell/home_page_model.h"
#include "profile/profile_page.h"
#include "support/page_fixture.h"
#include "support/test_backends.h"
#include "support/event_drain.h"
#include "support/whole_sheet.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

namespace {

struct Fixture : PageFixture {
    Fixture() { t.backends.settings.fallbackEmail = QStringLiteral("contact@brivane.test"); }

    // An enterprise owned by "owner", signed in as uid.
    void signedIn(const QString &uid, const ValueMap &extra = {})
    {
        ValueMap ent{{"userId", "owner"}, {"name", "Brivane"}};
        for (const auto &e : extra)
            ent.insert(e.first, e.second);
        t.put("Entreprises", "ent1", ent);
        t.put("Utilisateurs", uid, ValueMap{{"entrepriseId", "ent1"}});
        t.accounts.user = AuthUser{uid, std::nullopt, std::nullopt};
    }

    void application(const QString &id, const QString &name, bool blocked, const QString &icon = {})
    {
        ValueMap data{{"enterpriseId", "ent1"}, {"name", name}, {"url", "https://app.test"}, {"isBlocked", blocked}};
        if (!icon.isEmpty())
            data.insert("iconName", icon);
        t.put("EnterpriseApplications", id, data);
    }

    // A partner account with one application, whose space goes live in ms.
    void partnerGoingLive(qint64 ms)
    {
        signedIn("owner");
        application("a1", "Caisse", false);
        const DateTime goLive = t.clock.now().addMilliseconds(ms);
        t.put("Partenaires", "p1", ValueMap{{"partnerEnterpriseId", "ent1"}, {"targetDate", goLive.toIso8601()}});
    }
};

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterpriseRules_data();
    void enterpriseRules();
    void partnerRules();
    void routerPages_data();
    void routerPages();
    void partnerLandsOnTheBoard();
    void ownersSectionLockedAfterOwnershipMoves();
    void frameValues();
    void setupLockAndTimer();
    void longWaitsGoInSteps();
    void onlyTheNewestLoadCounts();
    void sectionsShareTheFrameUntilALoad();
    void firstDataFillTheSkeletonsFrame();
    void goLiveWithTheMainPageOpen();
    void openPageOutlivesNewFrameValues();
    void refreshTellsTheOutcome();
    void logoutAsksOnASheet();
    void logoutSheetShowsWhole_data();
    void logoutSheetShowsWhole();
};

namespace {
QStringList snackTexts(QWidget *window)
{
    QStringList out;
    for (QLabel *bar : window->findChildren<QLabel *>(QStringLiteral("snackBar")))
        out << bar->text();
    return out;
}
} // namespace

// Signing out asks on a sheet over the dimmed page: "Annuler" keeps the
// account, "Se déconnecter" signs out.
void TestHomePage::logoutAsksOnASheet()
{
    Fixture f;
    f.signedIn("owner");
    HomePage page(f.ctx, false);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(!page.model().loading());
    for (const char *button : {"Annuler", "confirmLogout"}) {
        auto asked = page.logout();
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = page.findChild<DialogSheet *>(QStringLiteral("logoutDialog"))) && sheet->isVisible());
        QPushButton *press = nullptr;
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            if (b->objectName() == QLatin1String(button) || b->text() == QLatin1String(button))
                press = b;
        QVERIFY(press);
        press->click();
        await(std::move(asked));
        QCOMPARE(f.t.accounts.user.has_value(), QByteArray(button) == "Annuler");
        QTRY_VERIFY(!page.findChild<DialogSheet *>(QStringLiteral("logoutDialog")));
    }
}

void TestHomePage::logoutSheetShowsWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    QTest::newRow("1024 x 600, the smallest") << QSize(1024, 600);
}

// The sign-out sheet shows its title, its question and both its buttons at
// their whole height, whatever the window's size.
void TestHomePage::logoutSheetShowsWhole()
{
    QFETCH(QSize, window);
    Fixture f;
    f.signedIn("owner");
    HomePage page(f.ctx, false);
    page.resize(window);
    page.show();
    QTRY_VERIFY(!page.model().loading());
    auto asked = page.logout();
    DialogSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = page.findChild<DialogSheet *>(QStringLiteral("logoutDialog"))) && sheet->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(sheet->size(), window);
    const QString squeezed = squeezedInSheet(sheet);
    QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed));
    sheet->reject();
    await(std::move(asked));
    QVERIFY(f.t.accounts.user.has_value());
}

void TestHomePage::refreshTellsTheOutcome()
{
    Fixture f;
    f.signedIn("owner");
    QWidget window;
    auto *page = new HomePage(f.ctx, false, &window);
    window.resize(1280, 800);
    page->resize(1280, 800);
    window.show();
    QTRY_VERIFY(!page->model().loading());

    // The database refuses the reads: the notice says so, with the error.
    f.db.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database("permission-denied", "Missing or insufficient permissions."));
    };
    page->frame()->refreshHoldMs = 100; // in place of its 800 ms
    page->frame()->handleRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!snackTexts(&window).isEmpty(), 3000);
    const QStringList failed = snackTexts(&window);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(DesktopLayout::refreshFailedPrefix()), qPrintable(failed.first()));
    QVERIFY2(failed.first().contains("Missing or insufficient permissions."), qPrintable(failed.first()));
    QCOMPARE(page->model().enterprise()->name, QStringLiteral("Brivane")); // what it had stays

    // An account without an enterprise is no success either.
    f.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    qDeleteAll(window.findChildren<QLabel *>(QStringLiteral("snackBar")));
    f.t.put("Utilisateurs", "owner", ValueMap{});
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "autre"}, {"name", "Brivane"}});
    QTRY_VERIFY(!page->frame()->isRefreshing());
    page->frame()->refreshHoldMs = 100;
    page->frame()->handleRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!snackTexts(&window).isEmpty(), 3000);
    QCOMPARE(snackTexts(&window).first(), DesktopLayout::refreshFailedPrefix() + HomePageModel::noEnterpriseText());
}

void TestHomePage::goLiveWithTheMainPageOpen()
{
    Fixture f;
    f.partnerGoingLive(300);
    HomePage page(f.ctx, true);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(!page.model().loading());
    QPointer<DesktopLayout> frame = page.frame();
    QTRY_VERIFY(frame->setupPlaceholders() && frame->setupPlaceholders()->isVisible());
    QVERIFY(!frame->entryWidget("app_a1"));
    // The frame's own animations running when the instant comes (its
    // entrance, unless a slow machine has already seen it end).
    QList<QPointer<QVariantAnimation>> running;
    for (QVariantAnimation *a : frame->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly))
        if (a->state() == QAbstractAnimation::Running)
            running << a;
    f.t.clock.advanceMilliseconds(400);
    // The set-up timer fires at the instant: the application entry appears
    // in the same frame and the placeholders go.
    QTRY_VERIFY_WITH_TIMEOUT(frame && frame->entryWidget("app_a1"), 3000);
    QCOMPARE(page.frame(), frame.data());
    QVERIFY(!frame->setupPlaceholders());
    // What ran goes on over the new sidebar to its end, never cut short.
    for (const QPointer<QVariantAnimation> &a : running) {
        QVERIFY(a);
        QTRY_VERIFY_WITH_TIMEOUT(a->state() != QAbstractAnimation::Running, 3000);
        QCOMPARE(a->currentTime(), a->duration());
    }
    // The partner's frame has no assistant button: with the placeholders
    // gone nothing follows the highlight, and it stands still.
    QVERIFY(!frame->isAnimating());
}

void TestHomePage::openPageOutlivesNewFrameValues()
{
    Fixture f;
    f.partnerGoingLive(400);
    QWidget window;
    auto *page = new HomePage(f.ctx, true, &window);
    window.resize(1280, 800);
    page->resize(1280, 800);
    window.show();
    QTRY_VERIFY(!page->model().loading());
    page->model().navigate("profil");
    QPointer<DesktopLayout> frame = page->frame();
    QPointer<ProfilePage> profile = qobject_cast<ProfilePage *>(frame->page());
    QVERIFY(profile);
    QPointer<QDialog> dialog = profile->showChangePasswordDialog();
    dialog->findChild<QLineEdit *>("currentPassword")->setText("ancien-secret");
    QTRY_VERIFY(dialog->isVisible());
    const auto stillOpen = [&] {
        return page->frame() == frame.data() && frame->page() == profile.data() && dialog && dialog->isVisible()
               && dialog->findChild<QLineEdit *>("currentPassword")->text() == "ancien-secret";
    };

    // The go-live instant passes: the application entry appears in the same
    // frame, over the same page and its open dialog.
    f.t.clock.advanceMilliseconds(500);
    QTRY_VERIFY_WITH_TIMEOUT(frame->entryWidget("app_a1"), 3000);
    drainEvents(); // a replaced page goes on the next turn of the loop
    QVERIFY(stillOpen());

    // The applications change.
    f.application("a2", "Stock", false);
    Q_EMIT f.apps->changed();
    QTRY_VERIFY_WITH_TIMEOUT(frame->entryWidget("app_a2"), 3000);
    drainEvents();
    QVERIFY(stillOpen());

    // A load starts (the page starts afresh only when it has ended).
    f.db.delayFor = [](const QString &c) { return c == "Entreprises" ? 300 : 0; };
    page->model().load();
    QVERIFY(page->model().loading());
    drainEvents();
    QVERIFY(stillOpen());
    QTRY_VERIFY_WITH_TIMEOUT(page->frame() != frame.data(), 3000);
}

void TestHomePage::sectionsShareTheFrameUntilALoad()
{
    Fixture f;
    f.signedIn("owner");
    HomePage page(f.ctx, false);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(!page.model().loading());
    QPointer<DesktopLayout> frame = page.frame();
    QVERIFY(frame);
    page.model().navigate("partners");
    QCOMPARE(page.frame(), frame.data()); // the same frame shows the new section
    QCOMPARE(frame->model().args().currentSectionId, QStringLiteral("partners"));
    QVERIFY(frame->page()->objectName().endsWith("partners"));
    // Widgets added to a shown parent appear on the next turn of the loop.
    QTRY_VERIFY(frame->page()->isVisible());
    QTRY_VERIFY(frame->entryWidget("partners") && frame->entryWidget("partners")->isVisible());
    QVERIFY(frame->entryWidget("partners")->property("selected").toBool());
    QVERIFY(!frame->entryWidget("dashboard")->property("selected").toBool());

    // On a short window the sidebar scrolls: choosing an entry far down keeps
    // the entries (no second entrance) and the scroll position.
    page.resize(1280, 420);
    QScrollArea *scroll = frame->sidebarScroll();
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(!frame->isAnimatingEntrance());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const int scrolled = scroll->verticalScrollBar()->value();
    QPointer<QWidget> profile = frame->entryWidget("profil");
    page.model().navigate("profil");
    QCOMPARE(frame->entryWidget("profil"), profile.data());
    QCOMPARE(frame->sidebarScroll(), scroll);
    drainEvents();
    QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    QVERIFY(profile->property("selected").toBool());
    QVERIFY(!frame->isAnimatingEntrance());

    await(page.model().load()); // a completed load starts the frame afresh
    QVERIFY(page.frame() != frame.data());
    QCOMPARE(page.frame()->model().args().currentSectionId, QStringLiteral("profil"));
}

// The first data of a returning account go into the frame that showed the
// skeleton, which goes on entering instead of starting over.
void TestHomePage::firstDataFillTheSkeletonsFrame()
{
    Fixture f;
    f.signedIn("owner");
    f.db.delayFor = [](const QString &c) { return c == "Entreprises" ? 150 : 0; };
    HomePage page(f.ctx, false);
    page.resize(1280, 800);
    page.show();
    QVERIFY(page.model().loading());
    QPointer<DesktopLayout> frame = page.frame();
    QVERIFY(qobject_cast<PageLoadingShimmer *>(frame->page()));
    QVERIFY(frame->isAnimatingEntrance());
    // The frame's entrance, started when it showed: it must not start again.
    QVariantAnimation *entrance = nullptr;
    for (QVariantAnimation *a : frame->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly))
        if (a->state() == QAbstractAnimation::Running)
            entrance = a;
    QVERIFY(entrance);
    QSignalSpy restarts(entrance, &QAbstractAnimation::stateChanged);
    QTRY_VERIFY(!page.model().loading());
    QCOMPARE(page.frame(), frame.data());
    QVERIFY(qobject_cast<DashboardPage *>(frame->page()));
    // Still entering, or (on a slow machine) ended where it goes: never
    // stopped and started over.
    QTRY_VERIFY_WITH_TIMEOUT(entrance->state() != QAbstractAnimation::Running, 3000);
    QCOMPARE(entrance->currentTime(), entrance->duration());
    QCOMPARE(restarts.size(), 1);
}

void TestHomePage::enterpriseRules_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("section");
    QTest::newRow("owner opens reports") << "owner"
                                         << "reports"
                                         << "reports";
    QTest::newRow("owner opens distributions") << "owner"
                                               << "distributions"
                                               << "distributions";
    QTest::newRow("founder refused reports") << "founder"
                                             << "reports"
                                             << "dashboard";
    QTest::newRow("founder refused distributions") << "founder"
                                                   << "distributions"
                                                   << "dashboard";
    QTest::newRow("founder opens partners") << "founder"
                                            << "partners"
                                            << "partners";
    QTest::newRow("application id kept") << "owner"
                                         << "app_x"
                                         << "app_x";
}

void TestHomePage::enterpriseRules()
{
    QFETCH(QString, user);
    QFETCH(QString, request);
    QFETCH(QString, section);
    Fixture f;
    f.signedIn(user);
    HomePageModel model(f.ctx, false, f.t.clock);
    await(model.load());
    QCOMPARE(model.sectionId(), QStringLiteral("dashboard"));
    model.navigate(request);
    QCOMPARE(model.sectionId(), section);
}

void TestHomePage::partnerRules()
{
    Fixture f;
    f.signedIn("owner", ValueMap{{"partnerLandingPage", "notifications"}});
    f.application("a1", "Caisse", false);
    f.application("a2", "Stock", true);
    HomePageModel model(f.ctx, true, f.t.clock);
    QCOMPARE(model.sectionId(), QStringLiteral("configuration"));
    await(model.load());
    // The landing page is shown after a load, but cannot be chosen.
    QCOMPARE(model.sectionId(), QStringLiteral("notifications"));
    model.navigate("website");
    QCOMPARE(model.sectionId(), QStringLiteral("website"));
    for (const QString refused : {"notifications", "dashboard", "partners"}) {
        model.navigate(refused);
        QCOMPARE(model.sectionId(), QStringLiteral("website"));
    }
    QSignalSpy opened(&model, &HomePageModel::applicationRequested);
    model.navigate("app_a2"); // blocked
    model.navigate("app_zz"); // unknown
    QCOMPARE(opened.count(), 0);
    model.navigate("app_a1");
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().value<ApplicationConfig>().id, QStringLiteral("a1"));
    QCOMPARE(model.sectionId(), QStringLiteral("website"));

    const QList<NavigationItem> items = model.applicationItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).id, QStringLiteral("app_a1"));
    QCOMPARE(items.at(1).label, QStringLiteral("Stock • Bloquée"));
    QVERIFY(items.at(1).locked);
    QCOMPARE(items.at(0).icon, QStringLiteral("apps"));

    // A change of the applications updates the items without a load.
    const quint64 key = model.refreshKey();
    f.application("a3", "Agenda", false, "vodarado_rounded");
    Q_EMIT f.apps->changed();
    QTRY_COMPARE(model.applicationItems().size(), 3);
    // Drawn with the glyph of its table, not as the letters of its name.
    QCOMPARE(model.applicationItems().at(0).icon, QStringLiteral("business"));
    QCOMPARE(model.refreshKey(), key);
    QVERIFY(!model.loading());
}

// Each section id leads to its page in its mode; an id the mode does not
// route shows the mode's home; a section still to come is named by its
// placeholder.
void TestHomePage::routerPages_data()
{
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("page"); // a class name, or the placeholder's object name
    const QList<std::pair<const char *, const char *>> enterprise{{"dashboard", "DashboardPage"},
                                                                  {"partners", "PartnersPage"},
                                                                  {"employees", "EmployeesPage"},
                                                                  {"founder", "FoundersPage"},
                                                                  {"billing", "FinancesPage"},
                                                                  {"reports", "ReportsPage"},
                                                                  {"distributions", "DistributionsPage"},
                                                                  {"ai", "AIChatPage"},
                                                                  {"profil", "ProfilePage"},
                                                                  {"configs", "ApplicationConfigAdminPage"},
                                                                  {"notifications", "NotificationsPage"},
                                                                  {"website", "PartnerWebsiteScreen"},
                                                                  {"app_x", "DashboardPage"}};
    for (const auto &[request, page] : enterprise)
        QTest::addRow("enterprise %s", request) << false << QString::fromLatin1(request) << QString::fromLatin1(page);
    const QList<std::pair<const char *, const char *>> partner{{"profil", "ProfilePage"},
                                                               {"website", "PartnerWebsiteScreen"},
                                                               {"configuration", "PartnerHomePage"}};
    for (const auto &[request, page] : partner)
        QTest::addRow("partner %s", request) << true << QString::fromLatin1(request) << QString::fromLatin1(page);
}

void TestHomePage::routerPages()
{
    QFETCH(bool, partner);
    QFETCH(QString, request);
    QFETCH(QString, page);
    Fixture f;
    f.signedIn("owner");
    if (partner)
        f.t.put("Partenaires", "p1", ValueMap{{"partnerEnterpriseId", "ent1"}});
    HomePage home(f.ctx, partner);
    home.resize(1280, 800);
    QTRY_VERIFY(!home.model().loading());
    home.model().navigate(request);
    QWidget *shown = home.frame()->page();
    QVERIFY(shown);
    QCOMPARE(page.startsWith(QLatin1String("section-")) ? shown->objectName()
                                                        : QString::fromLatin1(shown->metaObject()->className()),
             page);
}

// A partner whose enterprise lands on "notifications" reads its board inside
// the frame after every load; once it has chosen another section, only a
// load (the frame's refresh) leads back to the board.
void TestHomePage::partnerLandsOnTheBoard()
{
    Fixture f;
    f.signedIn("owner", ValueMap{{"partnerLandingPage", "notifications"}});
    f.t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}, {"role", "partner"}});
    f.t.put("Partenaires", "p1", ValueMap{{"partnerEnterpriseId", "ent1"}});
    HomePage home(f.ctx, true);
    home.resize(1280, 800);
    home.show();
    QTRY_VERIFY(!home.model().loading());
    auto *board = qobject_cast<NotificationsPage *>(home.frame()->page());
    QVERIFY(board);
    QVERIFY(home.frame()->isAncestorOf(board));
    QTRY_VERIFY(board->isVisible());
    QTRY_COMPARE(board->model().state(), NotificationsModel::State::Ready);
    QVERIFY(board->model().partnerSide());
    // No sidebar entry leads to the board, so none is the current one.
    for (const NavigationItem &item : home.frame()->model().navigationItems())
        QVERIFY(item.id != home.model().sectionId());

    home.model().navigate(QStringLiteral("configuration"));
    QVERIFY(qobject_cast<PartnerHomePage *>(home.frame()->page()));
    home.model().navigate(QStringLiteral("notifications"));
    QVERIFY(qobject_cast<PartnerHomePage *>(home.frame()->page()));
    await(home.model().load());
    QTRY_VERIFY(qobject_cast<NotificationsPage *>(home.frame()->page()));
}

// A user who stands on an owner's section when the enterprise passes to
// another owner sees its name only after the next load, never its page.
void TestHomePage::ownersSectionLockedAfterOwnershipMoves()
{
    Fixture f;
    f.signedIn("owner");
    HomePage home(f.ctx, false);
    home.resize(1280, 800);
    QTRY_VERIFY(!home.model().loading());
    home.model().navigate(QStringLiteral("reports"));
    QCOMPARE(home.route(), QStringLiteral("reports"));
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "someone-else"}, {"name", "Brivane"}});
    await(home.model().load());
    QCOMPARE(home.model().sectionId(), QStringLiteral("reports"));
    QCOMPARE(home.route(), QStringLiteral("reports-locked"));
    QTRY_VERIFY(home.frame() && home.frame()->page());
    QCOMPARE(home.frame()->page()->objectName(), QStringLiteral("section-reports"));
}

void TestHomePage::frameValues()
{
    Fixture f;
    f.signedIn("founder");
    HomePageModel model(f.ctx, false, f.t.clock);
    await(model.load());
    QCOMPARE(model.displayName(), QStringLiteral("Brivane"));        // no display name: the enterprise's
    QCOMPARE(model.email(), QStringLiteral("contact@brivane.test")); // no e-mail: the fallback
    QVERIFY(!model.isOwner());
    QVERIFY(!model.showWebsite()); // no partners yet
    f.t.put("Partenaires", "p1", ValueMap{{"enterpriseId", "ent1"}, {"createdAt", "2024-01-01T00:00:00.000"}});
    await(model.load());
    QVERIFY(model.showWebsite());

    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", ""}});
    await(model.load());
    QCOMPARE(model.displayName(), QStringLiteral("Admin"));
    f.t.accounts.user->displayName = QStringLiteral("Awa");
    QCOMPARE(model.displayName(), QStringLiteral("Awa"));
}

void TestHomePage::setupLockAndTimer()
{
    Fixture f;
    f.partnerGoingLive(150);
    HomePageModel model(f.ctx, true, f.t.clock);
    QVERIFY(model.setupLocked()); // while loading
    await(model.load());
    QVERIFY(model.partner().has_value());
    QVERIFY(model.setupLocked());
    QVERIFY(model.applicationItems().isEmpty());
    QVERIFY(model.setupTimerActive());
    QSignalSpy rebuilt(&model, &HomePageModel::changed);
    f.t.clock.advanceMilliseconds(200);
    QVERIFY(rebuilt.wait(2000));
    QVERIFY(!model.setupLocked());
    QCOMPARE(model.applicationItems().size(), 1);

    // A date already passed arms nothing.
    model.schedulePartnerSetupRefresh(f.t.clock.now().addMilliseconds(-1));
    QVERIFY(!model.setupTimerActive());
}

void TestHomePage::longWaitsGoInSteps()
{
    Fixture f;
    HomePageModel model(f.ctx, true, f.t.clock);
    // 60 days: beyond what one timer can wait.
    model.schedulePartnerSetupRefresh(f.t.clock.now().addDays(60));
    QVERIFY(model.setupTimerActive());
    QCOMPARE(qint64(model.setupTimerInterval()), HomePageModel::kLongestTimerStepMs);
    model.schedulePartnerSetupRefresh(f.t.clock.now().addDays(3));
    QCOMPARE(qint64(model.setupTimerInterval()), qint64(3) * 24 * 3600 * 1000);
    HomePageModel enterprise(f.ctx, false, f.t.clock);
    enterprise.schedulePartnerSetupRefresh(f.t.clock.now().addDays(3));
    QVERIFY(!enterprise.setupTimerActive());
}

void TestHomePage::onlyTheNewestLoadCounts()
{
    Fixture f;
    f.signedIn("owner");
    int calls = 0;
    f.db.delayFor = [&](const QString &c) { return c == "Entreprises" && ++calls == 1 ? 300 : 0; };
    HomePageModel model(f.ctx, false, f.t.clock);
    auto slow = model.load();
    await(model.load());
    QCOMPARE(model.enterprise()->name, QStringLiteral("Brivane"));
    // The slow load reads after this change and ends last: it must not win.
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Ancien nom"}});
    await(std::move(slow));
    QCOMPARE(model.enterprise()->name, QStringLiteral("Brivane"));
    QVERIFY(!model.loading());
}

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
