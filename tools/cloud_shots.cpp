// Two instances of the program in cloud mode on the local emulators, the
// operator's and a partner's (each its own settings file, services and
// window), over the company scripts/cloud-demo wrote: screenshots of the
// operator's dashboard, partners page, founders page and profile (right
// after a fresh sign-in) and of the partner's window; then
// each writes through its own services and the other sees the write after a
// refresh (an application the operator adds for the partner's enterprise,
// in the partner's sidebar; the slogan the partner gives its enterprise, in
// the operator's list of partner-linked enterprises). Run under xvfb-run by
// scripts/cloud-demo-screenshots:
//   cloud_shots <operator settings> <e-mail> <password> <partner settings> <e-mail> <password> <output folder>
#include "services/application_config_service.h"
#include "tour_support.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

using shots::pause;

struct Instance {
    std::unique_ptr<AppServices> services;
    UiContext ctx;
    std::unique_ptr<MainWindow> window;

    explicit Instance(const QString &settingsFile)
    {
        services = AppServices::open(InstallationSettings::fromFile(settingsFile), settingsFile);
        connectServices(ctx, *services);
        ctx.openExternal = [](const QUrl &) { return true; };
        window = std::make_unique<MainWindow>(&ctx, true);
        window->resize(1280, 800);
        window->move(0, 0);
        window->show();
    }

    HomePage *home() const { return shots::screen<HomePage>(window.get()); }
};

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Brings the instance's window to the front and saves it.
QCoro::Task<void> shoot(Instance &instance, QString out, QString name)
{
    instance.window->raise();
    instance.window->activateWindow();
    shots::restPointer(instance.window.get());
    co_await pause(1500);
    shots::shoot(instance.window.get(), out, name);
}

// Opens the section and saves the window once it has loaded.
QCoro::Task<void> shootSection(Instance &instance, QString out, QString section, QString name)
{
    instance.home()->model().navigate(section);
    co_await pause(2500);
    co_await shoot(instance, out, name);
}

QCoro::Task<bool> reload(Instance &instance)
{
    HomePage *home = instance.home();
    if (!home)
        co_return false;
    co_await home->model().load();
    const std::function<bool()> loaded = [&instance] {
        HomePage *h = instance.home();
        return h && !h->model().loading();
    };
    QCoro::Task<bool> waiting = shots::waitFor(loaded, 15000);
    co_return co_await std::move(waiting);
}

QCoro::Task<void> tour(Instance *op, Instance *partner, QStringList args)
{
    const QString out = args.at(7);
    QCoro::Task<bool> signingOperator = shots::signIn(op->window.get(), args.at(2), args.at(3));
    const bool operatorIn = co_await std::move(signingOperator);
    QCoro::Task<bool> signingPartner = shots::signIn(partner->window.get(), args.at(5), args.at(6));
    const bool partnerIn = co_await std::move(signingPartner);
    if (!operatorIn || !partnerIn) {
        report(QStringLiteral("sign-in failed"));
        qApp->exit(1);
        co_return;
    }
    co_await pause(1500);
    const QString shot01 = QStringLiteral("01-operateur-tableau-de-bord");
    co_await shoot(*op, out, shot01);
    const QString partners = QStringLiteral("partners");
    const QString shot02 = QStringLiteral("02-operateur-partenaires");
    co_await shootSection(*op, out, partners, shot02);
    const QString shot03 = QStringLiteral("03-partenaire");
    co_await shoot(*partner, out, shot03);
    // Right after the operator's fresh sign-in: her own founder row and
    // her name on the profile page.
    const QString founders = QStringLiteral("founder");
    const QString shot05 = QStringLiteral("05-operateur-fondateurs");
    co_await shootSection(*op, out, founders, shot05);
    const QString profile = QStringLiteral("profil");
    const QString shot06 = QStringLiteral("06-operateur-profil");
    co_await shootSection(*op, out, profile, shot06);

    // Each writes through its own services.
    const std::optional<EnterpriseData> partnerEnterprise = co_await partner->ctx.firestore->getEnterpriseData();
    if (!partnerEnterprise) {
        report(QStringLiteral("the partner has no enterprise"));
        qApp->exit(1);
        co_return;
    }
    ApplicationConfig application;
    application.enterpriseId = partnerEnterprise->id;
    application.name = QStringLiteral("Caisse en ligne");
    application.description = QStringLiteral("Encaissements et reçus");
    application.url = QStringLiteral("https://caisse.example.test");
    application.iconName = QStringLiteral("point_of_sale");
    const QString applicationId = co_await op->ctx.applicationConfig->createApplication(application);
    report(
        QStringLiteral("operator wrote: application %1 for enterprise %2").arg(applicationId, partnerEnterprise->id));
    const QString slogan = QStringLiteral("Le confort au bord de l'océan");
    const std::optional<QString> newSlogan = slogan;
    co_await partner->ctx.firestore->updateEnterpriseInfo(partnerEnterprise->name, partnerEnterprise->description,
                                                          newSlogan);
    report(QStringLiteral("partner wrote: slogan of %1").arg(partnerEnterprise->name));

    // After a refresh each sees the other's write.
    co_await reload(*partner);
    bool seen = false;
    for (const ApplicationConfig &a : partner->home()->model().applications())
        seen = seen || a.id == applicationId;
    report(QStringLiteral("partner after a refresh: the application is %1").arg(seen ? "listed" : "MISSING"));
    const QString shot04 = QStringLiteral("04-partenaire-apres-actualisation");
    co_await shoot(*partner, out, shot04);
    co_await reload(*op);
    QString seenSlogan;
    const QList<EnterpriseData> linked = co_await op->ctx.firestore->getPartnerLinkedEnterprises();
    for (const EnterpriseData &e : linked)
        if (e.id == partnerEnterprise->id)
            seenSlogan = e.slogan.value_or(QString());
    report(QStringLiteral("operator after a refresh: the partner's slogan is \"%1\"").arg(seenSlogan));
    qApp->exit(seen && seenSlogan == slogan ? 0 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    theme::install();
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: cloud_shots <operator settings> <e-mail> <password> <partner settings> <e-mail> "
                             "<password> <output folder>\n");
        return 2;
    }
    QDir().mkpath(args.at(7));
    Instance partner(args.at(4));
    Instance op(args.at(1));
    tour(&op, &partner, args);
    return app.exec();
}
