// Drives the program through its first screens on a temporary embedded data
// folder and saves a screenshot of each: sign-in, sign-up, the main page in
// partner and enterprise mode, a section, the search results and the
// demo-mode screen. Run by scripts/screenshots under xvfb-run.
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/sqlite_document_database.h"
#include "services/app_services.h"
#include "shell/auth_wrapper.h"
#include "shell/desktop_layout.h"
#include "shell/feature_search.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

QCoro::Task<void> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

void shoot(const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    g_window->grab().save(path);
    qInfo().noquote() << "saved" << path;
}

template <typename T>
T *screen()
{
    return qobject_cast<T *>(g_window->gate()->currentScreen());
}

QCoro::Task<bool> waitFor(std::function<bool()> ready, int ms = 8000)
{
    for (int waited = 0; waited < ms; waited += 100) {
        if (ready())
            co_return true;
        co_await pause(100);
    }
    co_return false;
}

QCoro::Task<void> signIn(const QString &email, const QString &password)
{
    const std::function<bool()> loginShown = [] { return screen<LoginPage>() != nullptr; };
    co_await waitFor(loginShown);
    LoginPageModel *login = screen<LoginPage>()->model();
    login->setEmail(email);
    login->setPassword(password);
    co_await login->submit();
}

QCoro::Task<void> tour(AppServices &services, UiContext &ctx)
{
    co_await pause(1500);
    shoot(QStringLiteral("01-sign-in"));

    LoginPageModel *login = screen<LoginPage>()->model();
    login->toggleMode();
    co_await pause(600);
    shoot(QStringLiteral("02-sign-up"));

    // A new enterprise signs up: a self-registered account is a partner
    // account.
    login->setEnterpriseName(QStringLiteral("Kora Services"));
    login->setEmail(QStringLiteral("gerant@kora.test"));
    login->setPassword(QStringLiteral("motdepasse1"));
    login->setConfirmation(QStringLiteral("motdepasse1"));
    co_await login->submit();
    const std::function<bool()> homeShown = [] { return screen<HomePage>() != nullptr; };
    co_await waitFor(homeShown);
    co_await pause(1500);
    shoot(QStringLiteral("03-after-sign-up"));

    // The operator's enterprise, made outside the program (no profile, so
    // its owner works in enterprise mode), written straight into the data
    // file; its owner signs in and adds a founder.
    const QString ownerPassword = QStringLiteral("direction1");
    const QString ownerUid =
        co_await services.backends().accounts->createUserApart(QStringLiteral("direction@brivane.test"), ownerPassword);
    {
        EmbeddedStore store(EmbeddedStore::defaultPath(services.backends().settings.dataDirectory()));
        SqliteDocumentDatabase raw(store);
        const ValueMap operatorEnterprise{{QStringLiteral("userId"), ownerUid},
                                          {QStringLiteral("name"), QStringLiteral("Brivane")},
                                          {QStringLiteral("employees"), ValueList{}}};
        co_await raw.set(QStringLiteral("Entreprises"), QStringLiteral("brivane"), operatorEnterprise);
    }
    co_await services.auth().signOut();
    co_await signIn(QStringLiteral("direction@brivane.test"), ownerPassword);
    co_await waitFor(homeShown);
    co_await services.auth().createFounderAccount(QStringLiteral("fondateur@brivane.test"), QStringLiteral("brivane"));
    co_await pause(1500);
    shoot(QStringLiteral("04-enterprise-home"));

    HomePage *home = screen<HomePage>();
    home->model().navigate(QStringLiteral("partners"));
    co_await pause(900);
    shoot(QStringLiteral("05-section-partners"));

    if (auto *search = home->frame()->findChild<QLineEdit *>()) {
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("partenaires"));
        co_await pause(900);
        shoot(QStringLiteral("06-search-results"));
        search->clear();
    }

    // A partner company provisioned by the owner signs in: partner mode.
    co_await services.auth().createPartnerAccount(QStringLiteral("Boutique Awa"), std::nullopt, QStringLiteral("Mode et accessoires"),
                                                  QStringLiteral("awa@boutique.test"), std::nullopt, QStringLiteral("Commerce"));
    co_await services.auth().signOut();
    co_await signIn(QStringLiteral("awa@boutique.test"), services.backends().settings.initialPassword);
    co_await waitFor(homeShown);
    co_await pause(1500);
    shoot(QStringLiteral("07-partner-home"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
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
            shoot(QStringLiteral("08-demo-mode"));
            qApp->quit();
        });
    } else {
        tour(*services, ctx);
    }
    return app.exec();
}
