// Drives the program through its first screens on a temporary embedded data
// folder and saves a screenshot of each, as the X server shows it: the
// first run (sign-up of the operator's enterprise, enterprise mode), a
// section, the search results, the smallest window in both modes, a reload
// that fails, a partner whose space goes live with the window open, the
// full-screen application page in both modes, and the demo-mode screen.
// Run by scripts/screenshots under xvfb-run.
#include "backends/backends.h"
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/sqlite_document_database.h"
#include "records/collections.h"
#include "services/app_services.h"
#include "shell/connect_services.h"
#include "shell/application_page.h"
#include "shell/auth_wrapper.h"
#include "shell/desktop_layout.h"
#include "shell/feature_search.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "kit/theme.h"
#include "tour_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;
using shots::waitFor;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

template <typename T>
T *screen()
{
    return shots::screen<T>(g_window);
}

QCoro::Task<void> resizeWindow(int w, int h)
{
    g_window->resize(w, h);
    co_await pause(400);
}

QCoro::Task<void> signIn(const QString &email, const QString &password)
{
    const std::function<bool()> loginShown = [] { return screen<LoginPage>() != nullptr; };
    co_await waitFor(loginShown);
    LoginPageModel *login = screen<LoginPage>()->model();
    if (login->isSignUp())
        login->toggleMode();
    login->setEmail(email);
    login->setPassword(password);
    co_await login->submit();
}

QCoro::Task<void> tour(AppServices &services, UiContext &ctx)
{
    // The tour's own changes behind the program's back (a moved enterprise,
    // a partner made outside the program) go straight into the data file,
    // past the signed-in account's access rules.
    EmbeddedStore rawStore(EmbeddedStore::defaultPath(services.backends().settings.dataDirectory()));
    SqliteDocumentDatabase raw(rawStore);
    DocumentDatabase &db = raw;
    const std::function<bool()> homeShown = [] {
        HomePage *home = screen<HomePage>();
        return home && !home->model().loading();
    };
    co_await pause(1500);
    shoot(QStringLiteral("01-sign-in"));

    // The longest notice of the sign-in page, a founder's whose address is
    // not yet proved, at the default size and at the smallest screen's.
    {
        const QString outbox = QDir(services.backends().settings.dataDirectory()).filePath(QStringLiteral("outbox"));
        const QString notice =
            LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::Sent, outbox);
        Q_EMIT screen<LoginPage>()->model()->errorNotice(notice);
        co_await pause(500);
        shoot(QStringLiteral("01-sign-in-founder-notice"));
        co_await resizeWindow(1024, 600);
        Q_EMIT screen<LoginPage>()->model()->errorNotice(notice);
        co_await pause(500);
        shoot(QStringLiteral("01-sign-in-founder-notice-1024"));
        co_await resizeWindow(1280, 800);
        for (QWidget *shown : g_window->findChildren<QWidget *>(QStringLiteral("loginNotice")))
            shown->deleteLater();
        co_await pause(300);
    }

    // A fresh installation: the sign-up form says it makes the operator's
    // enterprise.
    LoginPageModel *login = screen<LoginPage>()->model();
    login->toggleMode();
    co_await pause(800);
    shoot(QStringLiteral("02-first-sign-up"));

    login->setEnterpriseName(QStringLiteral("Kora Services"));
    login->setEmail(QStringLiteral("gerant@kora.test"));
    login->setPassword(QStringLiteral("motdepasse1"));
    login->setConfirmation(QStringLiteral("motdepasse1"));
    co_await login->submit();
    co_await waitFor(homeShown);
    co_await pause(200);
    shoot(QStringLiteral("03-first-run-fading-in")); // the frame's entrance, over nothing of the screen before
    co_await pause(1500);
    shoot(QStringLiteral("04-first-run-enterprise-home"));

    HomePage *home = screen<HomePage>();
    home->model().navigate(QStringLiteral("partners"));
    co_await pause(500);
    shoot(QStringLiteral("05-section-partners"));

    if (auto *search = home->frame()->findChild<QLineEdit *>()) {
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("rapport"));
        co_await pause(700);
        shoot(QStringLiteral("06-search-results"));
        search->clear();
    }

    co_await resizeWindow(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    shoot(QStringLiteral("07-smallest-window-enterprise"));
    co_await resizeWindow(1280, 800);

    // A reload that fails: the account's enterprise is gone meanwhile.
    const auto enterprise = co_await ctx.firestore->getEnterpriseData();
    const QString uid = ctx.auth->currentUser()->uid;
    const QString &enterprises = kEnterprises;
    const QString &users = kUsers;
    ValueMap stored = (co_await db.get(enterprises, enterprise->id)).data;
    ValueMap moved = stored;
    moved.insert(QStringLiteral("userId"), QStringLiteral("someone-else"));
    co_await db.set(enterprises, enterprise->id, moved);
    const ValueMap profile = (co_await db.get(users, uid)).data;
    const ValueMap emptied;
    co_await db.set(users, uid, emptied);
    home->frame()->handleRefresh();
    co_await pause(1300);
    shoot(QStringLiteral("08-reload-failed"));
    co_await db.set(enterprises, enterprise->id, stored);
    co_await db.set(users, uid, profile);
    co_await pause(3500);

    // The full-screen application page, enterprise mode: the assistant
    // button's sweep and glow.
    ApplicationConfig app;
    app.id = QStringLiteral("caisse");
    app.name = QStringLiteral("Caisse");
    app.url = QStringLiteral("data:text/html,<h1 style='font-family:sans-serif'>Caisse</h1>");
    ctx.pushPage(new ApplicationFullscreenPage(ctx, app, enterprise, false));
    co_await pause(2500);
    shoot(QStringLiteral("09-application-page-enterprise"));
    ctx.popPage();

    // A partner company whose space goes live four seconds from now.
    const QString company = QStringLiteral("Boutique Awa");
    const std::optional<DateTime> since;
    const QString about = QStringLiteral("Mode et accessoires");
    const QString email = QStringLiteral("awa@boutique.test");
    const std::optional<QString> noLogo;
    const QString sector = QStringLiteral("Commerce");
    const PartnerAccount partner =
        co_await services.auth().createPartnerAccount(company, since, about, email, noLogo, sector);
    const ValueMap partnerRecord{
        {QStringLiteral("enterpriseId"), enterprise->id},
        {QStringLiteral("companyName"), QStringLiteral("Boutique Awa")},
        {QStringLiteral("partnerEnterpriseId"), partner.enterpriseId},
        {QStringLiteral("partnerUid"), partner.uid},
        {QStringLiteral("createdAt"), Clock::system().now().toIso8601()},
        {QStringLiteral("targetDate"), Clock::system().now().addMilliseconds(9000).toIso8601()},
    };
    const QString &partners = kPartners;
    const QString partnerId = QStringLiteral("awa");
    co_await db.set(partners, partnerId, partnerRecord);
    const ValueMap application{{QStringLiteral("enterpriseId"), partner.enterpriseId},
                               {QStringLiteral("name"), QStringLiteral("Caisse")},
                               {QStringLiteral("url"), app.url}};
    const QString applications = QStringLiteral("EnterpriseApplications");
    const QString applicationId = QStringLiteral("caisse");
    co_await db.set(applications, applicationId, application);
    co_await services.auth().signOut();
    const std::function<bool()> loginShown = [] { return screen<LoginPage>() != nullptr; };
    co_await waitFor(loginShown);
    screen<LoginPage>()->model()->toggleMode();
    co_await pause(800);
    shoot(QStringLiteral("10-later-sign-up-is-partner"));

    const QString partnerEmail = QStringLiteral("awa@boutique.test");
    co_await signIn(partnerEmail, partner.firstPassword);
    co_await waitFor(homeShown);
    co_await pause(1500);
    shoot(QStringLiteral("11-partner-setup-lock"));
    co_await resizeWindow(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    shoot(QStringLiteral("12-smallest-window-partner"));
    co_await resizeWindow(1280, 800);
    // The go-live instant passes with the window open.
    const std::function<bool()> live = [] {
        HomePage *h = screen<HomePage>();
        return h && h->frame() && h->frame()->entryWidget(QStringLiteral("app_caisse"));
    };
    co_await waitFor(live, 12000);
    co_await pause(600);
    shoot(QStringLiteral("13-partner-live"));

    ctx.pushPage(new ApplicationFullscreenPage(ctx, app, co_await ctx.firestore->getEnterpriseData(), true));
    co_await pause(2500);
    shoot(QStringLiteral("14-application-page-partner"));
    ctx.popPage();
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (geteuid() == 0 && qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    theme::install();
    const QStringList args = app.arguments();
    g_out = args.value(1, QStringLiteral("screenshots"));
    QDir().mkpath(g_out);
    const bool demo = args.contains(QStringLiteral("--demo"));

    QString settingsFile;
    InstallationSettings settings = InstallationSettings::load(&settingsFile);
    std::unique_ptr<AppServices> services =
        demo ? AppServices::openDemo(settings) : AppServices::open(settings, settingsFile);
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &) { return true; };

    MainWindow window(&ctx, !demo);
    g_window = &window;
    window.resize(1280, 800);
    window.show();
    if (demo) {
        QTimer::singleShot(1200, [] {
            shoot(QStringLiteral("15-demo-mode"));
            qApp->quit();
        });
    } else {
        tour(*services, ctx);
    }
    return app.exec();
}
