// Fills an embedded data folder with a believable operator enterprise, dated
// relative to today: the owner's account, founders with shares and payouts,
// a dozen employees with a year of salary obligations and payments, thirty
// partners on every plan with their payments (each with the status the
// rules give its plan and dates, two in seven stopped by hand), two of them
// live with a login of their own (one whose applications open, one whose
// enterprise lands on the message board with messages addressed to it),
// expenses with the
// founders who paid them, and two stored reports. Everything is written
// through the program's own services, signed in as the owner, so the data
// passes the same checks as the data the program writes itself.
//
// Run by scripts/demo-data:  demo_data <folder> [--replace] [--password <text>] [--serve]
//
// In the embedded folder one partner also gets a login, and its showcase
// website is published on the program's own website worker as the website
// page publishes it (the worker's protocol, then the enterprise's website
// fields). With --serve the tool then keeps that worker running and prints
// the site's address, for a browser or curl, until it is stopped.
//
// On the local cloud emulators (scripts/cloud-demo):
//   demo_data --cloud <settings file> --rules <firestore.rules> [--password <text>]
// writes the same company into the Firestore emulator the settings point
// at. The operator's first account is made as docs/FIREBASE_SETUP.md says:
// a sign-up (a partner account), then the console's steps done through the
// emulator's administrator access (the profile's role removed, the rules
// loaded with the new enterprise as the operator's); its id goes into the
// settings file. One partner gets a login of its own, linked to its record.
#include "backends/backends.h"
#include "backends/cloud/firestore_emulator.h"
#include "backends/cloud/firestore_rest_database.h"
#include "backends/document_database.h"
#include "base/failure.h"
#include "base/formatting.h"
#include "base/value_codec.h"
#include "records/collections.h"
#include "records/website_domain_status.h"
#include "rules/site_address.h"
#include "documents/partner_contract.h"
#include "records/record_fields.h"
#include "rules/partner_status.h"
#include "rules/payment_distribution.h"
#include "services/app_services.h"
#include "services/document_entries.h"
#include "services/notification_service.h"
#include "services/operator_setup.h"
#include "services/page_services.h"
#include "services/r2_service.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// The owner's login in the embedded folder. On the cloud emulators run() builds another address
// that carries the project id, so accounts left by earlier runs are not reused.
const QString kOwnerEmail = QStringLiteral("gerant@sahel-numerique.test");
const QString kEnterpriseName = QStringLiteral("Sahel Numérique");
// One day in milliseconds (86,400,000). It is a qint64, so products such as 30 * kDayMs or n * 30
// * kDayMs stay in 64-bit arithmetic.
constexpr qint64 kDayMs = qint64(86400) * 1000;

// Every report the tool prints goes through this one stream on stdout, created on first use. It
// buffers, so each report ends with flush() before the run goes on or exits.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The names the embedded default keeps in its folder: the only ones that
// --replace removes.
bool isDataFolderEntry(const QString &name)
{
    // Only these exact names, plus the database prefix below, count as the program's data. Any
    // other entry makes prepareFolder refuse to delete anything.
    static const QStringList names{QStringLiteral("brivane.lock"), QStringLiteral("storage"),
                                   QStringLiteral("outbox"),       QStringLiteral("images"),
                                   QStringLiteral("sites"),        QStringLiteral("website-registry.json"),
                                   QStringLiteral("website-port"), QStringLiteral("web")};
    // A prefix match, so any file whose name starts with the database name (the database and any
    // files kept beside it) is accepted without being listed.
    return name.startsWith(QLatin1String("brivane.sqlite")) || names.contains(name);
}

// Empty (or missing) folder: fine. A folder of the program's data: removed
// when asked. Anything else: refused.
QString prepareFolder(const QString &path, bool replace)
{
    // A missing folder is created along with its parents. The function returns an empty string on
    // success and a message to print on refusal.
    QDir dir(path);
    if (!dir.exists())
        return QDir().mkpath(path) ? QString() : QStringLiteral("Impossible de créer le dossier %1.").arg(path);
    // Hidden and system entries are listed too, so a folder holding only a dot-file counts as not
    // empty and needs --replace.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return {};
    if (!replace)
        return QStringLiteral("Le dossier %1 contient déjà des données ; relancez avec --replace pour les remplacer.")
            .arg(path);
    // Every entry is checked before anything is removed. One foreign name refuses the whole folder
    // and leaves all its entries in place.
    for (const QString &name : entries) {
        if (!isDataFolderEntry(name))
            return QStringLiteral("Le dossier %1 contient « %2 », qui n'est pas une donnée du programme : rien n'a été "
                                  "supprimé.")
                .arg(path, name);
    }
    // Second pass, reached only when every entry is the program's own. Folders are removed
    // recursively and files one by one. The first failure stops the loop, and entries removed
    // before it stay removed.
    for (const QString &name : entries) {
        const QFileInfo info(dir.filePath(name));
        const bool removed = info.isDir() ? QDir(info.filePath()).removeRecursively() : QFile::remove(info.filePath());
        if (!removed)
            return QStringLiteral("Impossible de supprimer %1.").arg(info.filePath());
    }
    return {};
}

// Used when --password is not given. It draws 14 characters from the system random generator, so
// each run gets a new password that is printed at the end.
QString randomPassword()
{
    // 54 characters: letters and the digits 2 to 9, without 0, 1, i, l, o and their capitals.
    static const QString alphabet = QStringLiteral("abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789");
    QString password;
    for (int i = 0; i < 14; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

// Writes the whole demonstration company through AppServices. run() is the only entry point and
// calls the private steps in order. The steps share the random generator, the id counter and the
// partner-login fields, which later steps read.
class Generator {
public:
    // The generator has a fixed seed, so for the same sequence of calls the names, amounts and day
    // offsets come out the same on every run. Only the dates move, because they are taken back
    // from m_now.
    Generator(AppServices &services, DateTime now) : m_services(services), m_now(now), m_random(20261214) {}

    // Takes fractional days back from the run's start time. For example, daysAgo(0.5) is 12 hours
    // earlier. A negative value gives a future date, as partnerHomes uses for a target 20 days
    // ahead.
    DateTime daysAgo(double days) const { return m_now.addMilliseconds(-qint64(days * kDayMs)); }
    // Both bounds are included: bounded(n) returns 0 to n-1, so between(8, 25) yields 8 to 25, and
    // between(350, 350) always yields 350.
    int between(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }
    QString stamp(const DateTime &d) const { return d.toIso8601(); }
    // Record ids for embedded payment maps: the date's milliseconds plus a counter that grows on
    // every call, so two payments at the same instant still differ. With n above 0 a suffix is
    // added; for example, 1000 ms, counter 5 and n 3 give "1005_3".
    QString id(const DateTime &d, int n = 0)
    {
        return QString::number(d.millisecondsSinceEpoch() + (m_counter++))
               + (n > 0 ? u'_' + QString::number(n) : QString());
    }

    // The embedded mode fills the folder and then publishes one partner site. The cloud mode works
    // against the emulators and returns before any publishing.
    QCoro::Task<void> run(const QString &password);
    // On the cloud emulators: the rules text loaded once the operator's
    // enterprise is known.
    void useCloudEmulator(QString rules) { m_cloudRules = std::move(rules); }

private:
    QCoro::Task<QString> makeCloudOperator(const QString &uid);
    QCoro::Task<QList<Employee>> founders(const QString &enterpriseId);
    QCoro::Task<QList<Employee>> employees(const QString &enterpriseId);
    QCoro::Task<QList<Partner>> partners(const QString &enterpriseId, const QList<Employee> &founders);
    QCoro::Task<QList<Expense>> expenses(const QString &enterpriseId, const QList<Employee> &founders);
    QCoro::Task<void> reports(const QString &enterpriseId, const QList<Employee> &staff, const QList<Partner> &partners,
                              const QList<Expense> &expenses);
    // Signs the partner with a login in and publishes its site on the
    // program's own worker; returns the site id.
    QCoro::Task<QString> publishPartnerSite();
    // Partner logins whose homes show each state: no record linked yet, a
    // record without contract, a contract 30 % paid, a contract paid in full.
    struct PartnerLogin {
        // state is the label printed next to the login, such as the home's situation or the linked
        // partner's role and company.
        QString state, email, password;
    };
    QCoro::Task<QList<PartnerLogin>> partnerHomes(const QString &enterpriseId);
    // Two linked partners, one whose applications open and one that lands
    // on the message board, their applications and the operator's messages.
    QCoro::Task<void> applicationsAndMessages(QString enterpriseId, QList<Partner> partners);
    // The page a partner's enterprise opens on, written as the operator's
    // console would (the program never writes it).
    QCoro::Task<void> setLandingPage(QString enterpriseId, QString page);

    // Held by reference: the AppServices object created in fill() must outlive the Generator and
    // every task it starts.
    AppServices &m_services;
    // Fixed once at construction. Every relative date and every autoStatus call uses it, so the
    // whole data set shares one notion of today.
    DateTime m_now;
    QRandomGenerator m_random;
    // Incremented by each id() call, so ids drawn from the same instant keep their order.
    qint64 m_counter = 0;
    // Empty in the embedded mode. Each step tests it to tell the cloud mode apart.
    QString m_cloudRules;
    QString m_ownerEmail; // the owner's login, also her founder record's address
    // Set by partners() for the first partner given a login, then read by publishPartnerSite() to
    // sign in and by run() to print it. Empty means no partner qualified yet.
    QString m_partnerLogin;
    QString m_partnerPassword;
    QString m_partnerCompany;
    QString m_partnerEnterpriseId;
    // Filled by applicationsAndMessages() and printed by run() in both modes.
    QList<PartnerLogin> m_linkedLogins; // the partner logins the applications were written for

public:
    // Set only at the end of the embedded run. fill() reads it to decide whether --serve has a
    // site to serve.
    QString siteId;
};

// The console's steps for the operator's first account, on the emulator:
// the sign-up's profile loses its role, and the rules are loaded with its
// enterprise as the operator's. Returns that enterprise's id.
QCoro::Task<QString> Generator::makeCloudOperator(const QString &uid)
{
    // Runs the console's steps with the emulator's administrator access, which writes the user
    // profile outside the signed-in user's rights.
    Backends &backends = m_services.backends();
    firestore_emulator::AdministratorAccounts administrator;
    FirestoreRestDatabase console(backends.settings, administrator);
    const QString &users = kUsers;
    // The sign-up and createEnterpriseForUser must have written this profile and its enterprise id
    // first. Otherwise the function throws before changing anything.
    const DocumentSnapshot profile = co_await console.get(users, uid);
    const QString enterpriseId = profile.data.value(QStringLiteral("entrepriseId")).textForm();
    if (!profile.exists || enterpriseId.isEmpty())
        throw Failure(QStringLiteral("Le profil du gérant n'a pas été créé."));
    // The whole profile is written back without its role field, because set replaces the document
    // rather than merging.
    ValueMap withoutRole = profile.data;
    withoutRole.remove(QStringLiteral("role"));
    co_await console.set(users, uid, withoutRole);

    const QString base = backends.settings.firestoreBaseUrl;
    const QString project = backends.settings.projectId;
    // The rules can only be loaded now, because they need the new enterprise id.
    // recordOperatorEnterprise then stores that id in the settings.
    const QString rules = firestore_emulator::rulesFor(m_cloudRules, enterpriseId);
    co_await firestore_emulator::loadRules(base, project, rules);
    OperatorSetup(backends).recordOperatorEnterprise(enterpriseId);
    co_return enterpriseId;
}

QCoro::Task<void> Generator::run(const QString &password)
{
    // The steps below must run in this order. Founders come first because partners and expenses
    // pick payers and receivers among them. The reports come after every list they total.
    // publishPartnerSite needs the login that partners() made.
    Backends &backends = m_services.backends();
    AuthService &auth = m_services.auth();
    FirestoreService &store = m_services.firestore();

    // The owner's sign-up, as the sign-in page makes the operator's first
    // account: the first sign-up of an empty installation; on the cloud a
    // partner sign-up that the console's steps turn into the operator's.
    const bool cloud = !m_cloudRules.isEmpty();
    // The cloud's accounts outlive a run: each run's logins carry its
    // project's name.
    const QString ownerEmail =
        cloud ? QStringLiteral("gerant.%1@sahel-numerique.test").arg(backends.settings.projectId) : kOwnerEmail;
    // Kept for founders(), which gives this address to the owner's founder record.
    m_ownerEmail = ownerEmail;
    OperatorSetup setup(backends);
    // The embedded mode refuses to write into an installation that already has an enterprise. The
    // check happens before the sign-up, so nothing is written on refusal.
    if (!cloud && !co_await setup.signUpCreatesOperator())
        throw Failure(QStringLiteral("Ce dossier a déjà une entreprise : rien n'a été écrit."));
    co_await auth.signUpWithEmailAndPassword(ownerEmail, password);
    const auto user = auth.currentUser();
    if (!user)
        throw Failure(QStringLiteral("Le compte du gérant n'a pas pu être ouvert."));
    QString enterpriseId;
    // On the cloud the sign-up is a partner account. Once its enterprise is promoted, signing out
    // and in again opens a session that sees the changed profile.
    if (cloud) {
        co_await store.createEnterpriseForUser(user->uid, ownerEmail, kEnterpriseName);
        enterpriseId = co_await makeCloudOperator(user->uid);
        // Signed out and in again, the account opens in enterprise mode.
        co_await auth.signOut();
        co_await auth.signInWithEmailAndPassword(ownerEmail, password);
    } else {
        enterpriseId = co_await store.createOperatorEnterprise(user->uid, ownerEmail, kEnterpriseName);
    }
    const QString ownerName = QStringLiteral("Mariam Traoré");
    co_await auth.updateProfile(ownerName);
    const QString description = QStringLiteral("Studio de solutions numériques pour les PME d'Afrique de l'Ouest.");
    const QString slogan = QStringLiteral("Le numérique au service de votre croissance");
    co_await store.updateEnterpriseInfo(kEnterpriseName, description, slogan);

    // Each step awaits the one before, and each throws on failure, so a broken run stops at the
    // first step that fails.
    const QList<Employee> founderList = co_await founders(enterpriseId);
    const QList<Employee> staff = co_await employees(enterpriseId);
    const QList<Partner> partnerList = co_await partners(enterpriseId, founderList);
    const QList<Expense> expenseList = co_await expenses(enterpriseId, founderList);
    const QList<Employee> everyone = founderList + staff;
    co_await reports(enterpriseId, everyone, partnerList, expenseList);
    QList<PartnerLogin> homes;
    // The four partner-home logins are written only in the embedded folder. On the cloud the list
    // stays empty and is not printed.
    if (!cloud)
        homes = co_await partnerHomes(enterpriseId);
    // Runs while the owner is still signed in. Its messages take the owner's uid as the sender.
    co_await applicationsAndMessages(enterpriseId, partnerList);

    // The cloud report ends the run here: no site is published, and the operator id is already in
    // the settings file that makeCloudOperator updated.
    if (cloud) {
        out() << "Entreprise « " << kEnterpriseName << " » créée sur " << backends.settings.firestoreBaseUrl
              << " (projet " << backends.settings.projectId << ")\n"
              << "  " << founderList.size() << " fondateurs, " << staff.size() << " employés, " << partnerList.size()
              << " partenaires, " << expenseList.size() << " dépenses, 2 rapports\n\n"
              << "Compte du gérant (propriétaire de l'entreprise) :\n"
              << "  Adresse Email : " << ownerEmail << "\n"
              << "  Mot de passe  : " << password << "\n"
              << "Compte partenaire :\n"
              << "  Adresse Email partenaire : " << m_partnerLogin << "\n"
              << "  Mot de passe partenaire  : " << backends.initialPassword() << "\n\n";
        for (const PartnerLogin &login : m_linkedLogins)
            out() << "Compte partenaire, " << login.state << " :\n  " << login.email << " / " << login.password << "\n";
        out() << "\n"
              << "[company] operatorEnterpriseId=" << enterpriseId << " est écrit dans " << backends.settingsFile
              << "\n";
        out().flush();
        co_await auth.signOut();
        co_return;
    }
    // publishPartnerSite signs in as the partner, so the owner's session is closed first.
    co_await auth.signOut();
    siteId = co_await publishPartnerSite();
    out() << "Entreprise « " << kEnterpriseName << " » créée dans " << backends.settings.dataDirectory() << "\n"
          << "  " << founderList.size() << " fondateurs, " << staff.size() << " employés, " << partnerList.size()
          << " partenaires, " << expenseList.size() << " dépenses, 2 rapports\n\n"
          << "Compte du gérant (propriétaire de l'entreprise) :\n"
          << "  Adresse Email : " << ownerEmail << "\n"
          << "  Mot de passe  : " << password << "\n"
          << "Compte partenaire (" << m_partnerCompany << ", site vitrine " << siteId << " publié) :\n"
          << "  Adresse Email partenaire : " << m_partnerLogin << "\n"
          << "  Mot de passe partenaire  : " << m_partnerPassword << "\n\n";
    // Empty in the cloud mode, where partnerHomes is skipped.
    if (!homes.isEmpty()) {
        out() << "Comptes partenaires (accueil partenaire) :\n";
        for (const PartnerLogin &login : homes)
            out() << "  " << login.state << " : " << login.email << " / " << login.password << "\n";
        out() << "\n";
    }
    if (!m_linkedLogins.isEmpty()) {
        out() << "Comptes partenaires (applications, messages) :\n";
        for (const PartnerLogin &login : m_linkedLogins)
            out() << "  " << login.state << " : " << login.email << " / " << login.password << "\n";
        out() << "\n";
    }
    // Prints the two settings the program needs to open this folder as the operator's
    // installation: the data folder and the operator enterprise id.
    out() << "Réglages du programme pour ce dossier (~/.config/Brivane/Brivane Vedureve.ini) :\n"
          << "  [embedded]\n  dataDir=" << backends.settings.dataDirectory() << "\n"
          << "  [company]\n  operatorEnterpriseId=" << enterpriseId << "\n";
    out().flush();
    co_await auth.signOut();
}

// A picture of the demonstration site: a gradient with a few shapes, as
// PNG bytes (no text: the tool runs without fonts).
QByteArray demoPicture(int width, int height, QColor from, QColor to, int shapes)
{
    // Example for the 256 by 256 logo with 2 shapes: radii 256/3 = 85 and 256/4 = 64, centres at x
    // = 85 and 170, and y = 64 and 128.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < shapes; ++i) {
        // The fill is white with an alpha that cycles through 40, 65, 90 and 115, so neighbouring
        // shapes differ in strength.
        painter.setBrush(QColor(255, 255, 255, 40 + 25 * (i % 4)));
        const int r = std::min(width, height) / (3 + i % 3);
        painter.drawEllipse(QPoint(width * (i + 1) / (shapes + 1), height * ((i % 3) + 1) / 4), r, r);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory; the picture never touches the disk before upload.
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<QString> Generator::publishPartnerSite()
{
    Backends &backends = m_services.backends();
    AuthService &auth = m_services.auth();
    // The partner's session is needed because the id token sent to the worker below is the
    // signed-in account's.
    co_await auth.signInWithEmailAndPassword(m_partnerLogin, m_partnerPassword);

    // The site's profile, as the website page's profile editor saves it.
    ImageHost &images = *backends.images;
    const QByteArray logoBytes = demoPicture(256, 256, QColor(0x10b981), QColor(0x064e3b), 2);
    const QByteArray heroBytes = demoPicture(1280, 480, QColor(0x0ea5e9), QColor(0x1e3a8a), 5);
    // A failed upload gives an empty optional. The logo and hero then become empty values, and a
    // gallery picture is left out, instead of stopping the run.
    const std::optional<QString> logo = co_await images.uploadImage(logoBytes);
    const std::optional<QString> hero = co_await images.uploadImage(heroBytes);
    ValueList gallery;
    const QList<std::pair<QColor, QColor>> tones{{QColor(0xf59e0b), QColor(0xb45309)},
                                                 {QColor(0xec4899), QColor(0x831843)},
                                                 {QColor(0x8b5cf6), QColor(0x312e81)}};
    for (const auto &[from, to] : tones) {
        const QByteArray bytes = demoPicture(640, 480, from, to, 3);
        if (const std::optional<QString> address = co_await images.uploadImage(bytes))
            gallery.append(*address);
    }
    const ValueMap profile{{"phone", QStringLiteral("+221 33 820 14 14")},
                           {"whatsapp", QStringLiteral("+221 77 640 52 18")},
                           {"email", QStringLiteral("reservation@hotel-corniche.test")},
                           {"address", QStringLiteral("Route de la Corniche Ouest")},
                           {"city", QStringLiteral("Dakar")},
                           {"country", QStringLiteral("Sénégal")},
                           {"openingHours", QStringLiteral("Réception ouverte 24 h sur 24")},
                           {"latitude", QStringLiteral("14.6937")},
                           {"longitude", QStringLiteral("-17.4731")},
                           {"instagram", QStringLiteral("https://instagram.com/hotelcorniche")},
                           {"facebook", QStringLiteral("https://facebook.com/hotelcorniche")},
                           {"tiktok", QString()},
                           {"snapchat", QString()},
                           {"heroImageUrl", hero ? Value(*hero) : Value()},
                           {"galleryImageUrls", gallery}};
    ValueMap fields{{"description",
                     QStringLiteral("Face à l'océan, quarante chambres climatisées, un restaurant de poissons "
                                    "grillés et une terrasse pour les couchers de soleil sur la Corniche.")},
                    {"slogan", QStringLiteral("L'océan au pied de votre chambre")},
                    {"logoUrl", logo ? Value(*logo) : Value()},
                    {"websiteProfile", profile},
                    {"updatedAt", Clock::system().now().toIso8601()}};
    // Written straight to the partner's enterprise document, with the same field names the website
    // page's profile editor uses.
    co_await backends.database->update(kEnterprises, m_partnerEnterpriseId, fields);

    // The publishing run: "/health", then "/deploy-test", as the client
    // sends them.
    const QString publishing = backends.publishingDomain();
    const QString hosting = backends.hostingDefaultDomain();
    // The slug comes from the company name. The site id and public domain are both derived from
    // it, so the deploy request and the stored fields agree.
    const QString slug = siteaddress::normalizeSlug(m_partnerCompany, publishing, hosting);
    const QString id = siteaddress::siteId(slug, std::nullopt);
    const QString domain = siteaddress::publicDomain(slug, publishing);
    const QString base = backends.websiteWorkerBaseUrl();
    HttpClient http;
    HttpRequest health;
    health.url = QUrl(base + QStringLiteral("/health"));
    // The worker must answer /health with 200 before anything is deployed. Any other status stops
    // the run with a message.
    const HttpResponse healthy = co_await http.send(health);
    if (healthy.status != 200)
        throw Failure(QStringLiteral("Le serveur de publication local ne répond pas."));
    const QString token = co_await backends.accounts->idToken();
    HttpRequest deploy;
    deploy.method = "POST";
    deploy.url = QUrl(base + QStringLiteral("/deploy-test"));
    // Deploys get 90 seconds before the request gives up.
    deploy.timeoutMs = 90000;
    deploy.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token.toUtf8()));
    deploy.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    const ValueMap body{{"enterpriseId", m_partnerEnterpriseId},
                        {"siteId", id},
                        {"customDomain", domain},
                        {"name", m_partnerCompany}};
    deploy.body = codec::toJson(Value(body)).toUtf8();
    const HttpResponse deployed = co_await http.send(deploy);
    // The reply is parsed before the status check, so the worker's error text can be quoted in the
    // failure message.
    const QJsonObject reply = QJsonDocument::fromJson(deployed.body).object();
    if (deployed.status != 200)
        throw Failure(QStringLiteral("Publication du site refusée : ")
                      + reply.value(QStringLiteral("error")).toString());

    // Recorded in the enterprise document as a new site.
    WebsiteDomainStatus status;
    status.domain = domain;
    // Only a string reason under the reply's domain status is copied into the status message. A
    // missing or non-string value leaves the message unset.
    const QJsonObject hostinger =
        reply.value(QStringLiteral("domainStatus")).toObject().value(QStringLiteral("hostinger")).toObject();
    if (hostinger.value(QStringLiteral("reason")).isString())
        status.hostingerMessage = hostinger.value(QStringLiteral("reason")).toString();
    const ValueMap record{{"websiteSiteId", id},
                          {"websiteSiteUrl", reply.value(QStringLiteral("publicUrl")).toString()},
                          {"websiteUrl", siteaddress::publicAddress(domain)},
                          {"websiteDomainRequested", domain},
                          {"websiteDomainStatus", status.toMap()}};
    // The second enterprise update records the site id, the URLs and the requested domain. The
    // site is marked published only after the worker accepted the deploy.
    co_await backends.database->update(kEnterprises, m_partnerEnterpriseId, record);
    co_return id;
}

QCoro::Task<QList<Employee>> Generator::founders(const QString &enterpriseId)
{
    // share is a percentage. The four shares add up to 100, which reports() totals as founder
    // equity.
    struct Spec {
        QString name, position, email;
        double share;
    };
    // "Brivane" stands for the platform itself: its share feeds the
    // enterprise fund. The shares add up to 100.
    const QList<Spec> specs{
        {QStringLiteral("Brivane"), QStringLiteral("Plateforme"), QString(), 40},
        {QStringLiteral("Mariam Traoré"), QStringLiteral("Directrice générale"), m_ownerEmail, 25},
        {QStringLiteral("Kofi Mensah"), QStringLiteral("Directeur technique"),
         QStringLiteral("kofi@sahel-numerique.test"), 20},
        {QStringLiteral("Aïcha Diallo"), QStringLiteral("Responsable commerciale"),
         QStringLiteral("aicha@sahel-numerique.test"), 15},
    };
    QList<Employee> list;
    for (const Spec &s : specs) {
        Employee e;
        e.id = newDocumentId();
        e.enterpriseId = enterpriseId;
        e.fullName = s.name;
        e.contact = QStringLiteral("+221 77 %1 %2 %3").arg(between(100, 999)).arg(between(10, 99)).arg(between(10, 99));
        // The platform's founder has no address and keeps an empty email. The owner's founder
        // record gets the owner's login address.
        if (!s.email.isEmpty())
            e.email = s.email;
        e.position = s.position;
        e.sharePercentage = s.share;
        e.isMember = true;
        // All founders start 420 days back, before any employee, partner or expense date.
        e.employmentStartDate = daysAgo(420);
        e.createdAt = daysAgo(420);
        e.updatedAt = e.createdAt;
        co_await m_services.firestore().addEmployee(e);
        list.append(e);
    }
    // Payouts to the founders other than the platform, as the founders page
    // records them (stored negative).
    for (int k = 1; k < list.size(); ++k) {
        for (int month = 1; month <= 3; ++month) {
            // The loop index stands for a quarter: the payouts fall about 90, 180 and 270 days
            // back, each up to 10 days later. For example, 2 gives 170 to 180 days ago.
            const DateTime when = daysAgo(30.0 * month * 3 - between(0, 10));
            const std::optional<QString> notes = QStringLiteral("Versement trimestriel");
            // Multiples of 10,000 from 80,000 to 250,000.
            const double amount = double(between(8, 25)) * 10000;
            co_await m_services.firestore().recordPayment(list[k].id, notes, when, amount);
        }
    }
    co_return list;
}

QCoro::Task<QList<Employee>> Generator::employees(const QString &enterpriseId)
{
    // The salary is monthly. startDaysAgo sets both the start date and how many obligations are
    // written.
    struct Spec {
        QString name, position;
        double salary;
        int startDaysAgo;
    };
    const QList<Spec> specs{
        {QStringLiteral("Awa Ndiaye"), QStringLiteral("Développeuse mobile"), 450000, 400},
        {QStringLiteral("Moussa Keita"), QStringLiteral("Développeur web"), 420000, 390},
        {QStringLiteral("Fatou Sow"), QStringLiteral("Designer UI/UX"), 380000, 380},
        {QStringLiteral("Ibrahima Ba"), QStringLiteral("Chef de projet"), 550000, 370},
        {QStringLiteral("Khadija Camara"), QStringLiteral("Comptable"), 350000, 365},
        {QStringLiteral("Ousmane Diop"), QStringLiteral("Administrateur systèmes"), 400000, 330},
        {QStringLiteral("Ramatou Sidibé"), QStringLiteral("Chargée de clientèle"), 250000, 300},
        {QStringLiteral("Yao Kouassi"), QStringLiteral("Développeur back-end"), 430000, 240},
        {QStringLiteral("Nafissatou Fall"), QStringLiteral("Community manager"), 220000, 180},
        {QStringLiteral("Cheikh Mbaye"), QStringLiteral("Technicien support"), 200000, 120},
        {QStringLiteral("Salimata Ouédraogo"), QStringLiteral("Testeuse qualité"), 280000, 75},
        {QStringLiteral("Jean-Baptiste Kaboré"), QStringLiteral("Stagiaire développeur"), 100000, 20},
    };
    QList<Employee> list;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const Spec &s = specs.at(i);
        Employee e;
        e.id = newDocumentId();
        e.enterpriseId = enterpriseId;
        e.fullName = s.name;
        e.contact = QStringLiteral("+221 76 %1 %2 %3").arg(between(100, 999)).arg(between(10, 99)).arg(between(10, 99));
        // The address is the name's first word in lower case, so names sharing a first word would
        // share an address.
        e.email = s.name.section(u' ', 0, 0).toLower() + QStringLiteral("@sahel-numerique.test");
        e.position = s.position;
        e.monthlySalary = s.salary;
        const DateTime start = daysAgo(s.startDaysAgo);
        e.employmentStartDate = start;
        e.createdAt = start;
        e.updatedAt = start;
        // An obligation every 30 days from the start, as the employees page
        // stores them, and a manual payment for each but the latest ones
        // (one employee is a month ahead, two are behind).
        const int obligations = s.startDaysAgo / 30;
        for (int n = 1; n <= obligations; ++n) {
            const DateTime due = start.addMilliseconds(qint64(n) * 30 * kDayMs);
            const DateTime from = start.addMilliseconds(qint64(n - 1) * 30 * kDayMs);
            // The automatic obligation is always written, even when its manual payment is skipped
            // below. This gives the dashboard its owed amounts.
            e.payments.append(RecordMap{{"id", id(due, n)},
                                        {"amount", s.salary},
                                        {"notes", QStringLiteral("Paiement automatique (%1 - %2)")
                                                      .arg(formatDateUnpadded(from), formatDateUnpadded(due))},
                                        {"paymentDate", stamp(due)},
                                        {"createdAt", stamp(due)},
                                        {"isManual", false}});
            // Employees at indexes 3 and 6 miss only their latest salary, which leaves them one
            // payment behind.
            const bool behind = (i == 3 || i == 6) && n == obligations;
            if (behind)
                continue;
            // Paid 0 to 4 days and 8 to 17 hours after the due date. A payment that would land
            // after m_now is not written.
            const DateTime paid = due.addMilliseconds(qint64(between(0, 4)) * kDayMs + between(8, 17) * 3600000LL);
            if (paid.isAfter(m_now))
                continue;
            e.payments.append(RecordMap{{"id", id(paid)},
                                        {"amount", s.salary},
                                        {"notes", QStringLiteral("Salaire")},
                                        {"paymentDate", stamp(paid)},
                                        {"createdAt", stamp(paid)},
                                        {"isManual", true}});
        }
        // Only the first employee gets an extra payment two days ago, which puts that employee a
        // month ahead.
        if (i == 0) {
            const DateTime advance = daysAgo(2);
            e.payments.append(RecordMap{{"id", id(advance)},
                                        {"amount", s.salary},
                                        {"notes", QStringLiteral("Avance sur salaire")},
                                        {"paymentDate", stamp(advance)},
                                        {"createdAt", stamp(advance)},
                                        {"isManual", true}});
        }
        co_await m_services.firestore().addEmployee(e);
        list.append(e);
    }
    co_return list;
}

QCoro::Task<QList<Partner>> Generator::partners(const QString &enterpriseId, const QList<Employee> &founders)
{
    const QStringList companies{"Boutique Awa Mode",
                                "Pharmacie du Plateau",
                                "Transports Diallo",
                                "Clinique Les Almadies",
                                "Restaurant Le Baobab",
                                "Agro Sahel",
                                "École Les Pépites",
                                "Immobilière Teranga",
                                "Garage Central",
                                "Hôtel de la Corniche",
                                "Cabinet Ndiaye Avocats",
                                "Boulangerie Jolof",
                                "Sénégal Textiles",
                                "Quincaillerie Moderne",
                                "Atelier Couture Khady",
                                "Auto-École Rapide",
                                "Salon Beauté Divine",
                                "Librairie Clairafrique",
                                "Pressing Étoile",
                                "Ferme Avicole Thiès",
                                "Cyber Espace Médina",
                                "Assurances Kora",
                                "Traiteur Saveurs d'Afrique",
                                "Logistique Dakar Port",
                                "Studio Photo Lumière",
                                "Mutuelle Solidarité",
                                "Électricité Générale Sarr",
                                "Fitness Club Océan",
                                "Voyages Horizon",
                                "Menuiserie Bois Noble"};
    // Seven sectors and four plans cycle with the index. planAmounts follows plans position by
    // position, so each partner's amount matches its plan.
    const QStringList sectors{"Commerce", "Santé", "Transport", "Restauration", "Éducation", "Immobilier", "Services"};
    const QStringList plans{"1_year", "2_years", "3_years", "lifetime"};
    const QList<double> planAmounts{600000, 1100000, 1500000, 2400000};
    // Three founders remain after the platform's founder is dropped. The modulo indexing below
    // needs at least one.
    QList<Employee> payable; // founders that receive payments: not the platform
    for (const Employee &f : founders)
        if (!distribution::isBrivaneFounder(f))
            payable.append(f);

    QList<Partner> list;
    for (int i = 0; i < companies.size(); ++i) {
        Partner p;
        p.enterpriseId = enterpriseId;
        p.company = companies[i];
        p.name = QStringLiteral("Contact %1").arg(companies[i].section(u' ', -1));
        p.email = QStringLiteral("contact%1@client.test").arg(i + 1);
        p.contact = QStringLiteral("+221 78 %1 %2 %3").arg(between(100, 999)).arg(between(10, 99)).arg(between(10, 99));
        p.projectDescription = QStringLiteral("Site vitrine, application de gestion et espace client");
        p.role = QStringLiteral("Gérant");
        p.sector = sectors[i % sectors.size()];
        p.plan = plans[i % plans.size()];
        p.amount = planAmounts[i % plans.size()];
        // Two in seven were stopped by hand; the others take the status the
        // rules give their plan and dates (set below, once the dates are).
        const QString stoppedByHand = i % 7 == 5   ? QStringLiteral("cancelled")
                                      : i % 7 == 6 ? QStringLiteral("terminated")
                                                   : QString();
        p.statusManuallySet = !stoppedByHand.isEmpty();
        p.status = stoppedByHand;
        // The project manager rotates through the payable founders.
        const Employee &manager = payable[i % payable.size()];
        p.projectManagerId = manager.id;
        // Every third partner has the next payable founder as its referrer; for example, partner 0
        // has payable[1]. Among the rest, those with i % 5 == 1 (such as 1 and 11) have an outside
        // referrer.
        if (i % 3 == 0) {
            p.referrerIsFounder = true;
            p.referrerFounderId = payable[(i + 1) % payable.size()].id;
            p.referrerName = payable[(i + 1) % payable.size()].fullName;
        } else if (i % 5 == 1) {
            p.referrerName = QStringLiteral("Apporteur Samba Gueye");
            p.referrerContact = QStringLiteral("+221 70 555 12 34");
        }
        // Created over the last year; a few in the last weeks.
        const int createdDaysAgo = i < 4 ? between(3, 25) : between(40, 360);
        const DateTime created = daysAgo(createdDaysAgo + between(0, 23) / 24.0);
        p.createdAt = created;
        p.subscriptionStartDate = created.addMilliseconds(5 * kDayMs);
        p.targetDate = created.addMilliseconds(45 * kDayMs);
        // Called only after the creation, start and target dates are set, because the status
        // depends on them and on m_now.
        p.status = partner_rules::autoStatus(p, m_now);
        // Instalments every month or so until paid, some stopping early.
        const int instalments = std::min(24, between(2, 12));
        // The amount is divided by at least 6 and rounded to thousands. For example, 1,100,000 / 6
        // gives 183,000. With 4 planned instalments on 600,000, each is 100,000, so only 400,000
        // is paid and the rest stays receivable.
        const double instalment = std::round(p.amount / std::max(instalments, 6) / 1000) * 1000;
        double paid = 0;
        // Stops at the planned count, when the next instalment would exceed the contract amount,
        // or at the first date after m_now.
        for (int k = 0; k < instalments && paid + instalment <= p.amount; ++k) {
            const DateTime when =
                created.addMilliseconds(qint64(k * 30 + between(0, 6)) * kDayMs + between(9, 18) * 3600000LL);
            if (when.isAfter(m_now))
                break;
            // The receiving founder rotates with both the partner and the instalment index.
            const Employee &receiver = payable[(i + k) % payable.size()];
            p.payments.append(RecordMap{{"id", id(when)},
                                        {"amount", instalment},
                                        {"description", k == 0 ? QStringLiteral("Acompte de démarrage")
                                                               : QStringLiteral("Mensualité %1").arg(k)},
                                        {"paymentDate", stamp(when)},
                                        {"receiverFounderId", receiver.id},
                                        {"receiverFounderName", receiver.fullName},
                                        {"isManual", true},
                                        {"createdAt", stamp(when)}});
            paid += instalment;
        }
        // The last payment's date becomes updatedAt. If it cannot be parsed, or there are no
        // payments, the creation date is used.
        p.updatedAt = p.payments.isEmpty()
                          ? created
                          : DateTime::parse(p.payments.last().value("paymentDate").textForm()).value_or(created);
        // On the cloud one partner in progress whose project is live (its
        // target date passed) gets its own login and enterprise, as the
        // partner form makes them.
        // The embedded folder's partner publishes its showcase website.
        if (m_partnerLogin.isEmpty() && p.status == QLatin1String("in_progress") && i >= 4) {
            if (!m_cloudRules.isEmpty())
                p.email =
                    QStringLiteral("contact%1.%2@client.test").arg(i + 1).arg(m_services.backends().settings.projectId);
            const std::optional<DateTime> since = created;
            const std::optional<QString> noLogo;
            // The partner's own account and enterprise are created before the record, so the
            // record can be stored with both ids.
            const PartnerAccount account =
                co_await m_services.auth().createPartnerAccount(p.company, since, p.projectDescription, p.email, noLogo,
                                                                p.sector);
            p.partnerEnterpriseId = account.enterpriseId;
            p.partnerUid = account.uid;
            m_partnerLogin = p.email;
            m_partnerPassword = account.firstPassword;
            m_partnerCompany = p.company;
            m_partnerEnterpriseId = account.enterpriseId;
        }
        // The stored copy in the list carries the id createPartner returned. Later steps update
        // partners by that id.
        p.id = co_await m_services.firestore().createPartner(p);
        list.append(p);
    }
    co_return list;
}

QCoro::Task<QList<Generator::PartnerLogin>> Generator::partnerHomes(const QString &enterpriseId)
{
    struct Home {
        QString state, company, contact, email;
        // A paidShare below 0 means only the login is created. Otherwise it is the part of the
        // 1,100,000 contract already paid.
        double paidShare; // below 0: no record linked
        bool contract;
    };
    const QList<Home> homes{
        {QStringLiteral("sans partenaire lié"), QStringLiteral("Boutique Fatou Design"), QStringLiteral("Fatou Sow"),
         QStringLiteral("fatou@accueil-partenaire.test"), -1, false},
        {QStringLiteral("sans contrat"), QStringLiteral("Menuiserie Keur Bois"), QStringLiteral("Ibrahima Fall"),
         QStringLiteral("ibrahima@accueil-partenaire.test"), 0.3, false},
        {QStringLiteral("contrat payé à 30 %"), QStringLiteral("Clinique Dentaire Sourire"),
         QStringLiteral("Aminata Ba"), QStringLiteral("aminata@accueil-partenaire.test"), 0.3, true},
        {QStringLiteral("contrat entièrement payé"), QStringLiteral("Agence Voyages Teranga"),
         QStringLiteral("Cheikh Ndiaye"), QStringLiteral("cheikh@accueil-partenaire.test"), 1.0, true},
    };
    AuthService &auth = m_services.auth();
    FirestoreService &store = m_services.firestore();
    // Read once, because each contract's PDF is laid out from the operator's enterprise data.
    const std::optional<EnterpriseData> operatorEnterprise = co_await store.getEnterpriseData();
    if (!operatorEnterprise)
        throw Failure(QStringLiteral("L'entreprise du gérant est introuvable."));
    // Removed with everything in it when the function ends. The contract files only have to exist
    // until they are uploaded.
    QTemporaryDir scratch;
    QList<PartnerLogin> logins;
    for (int i = 0; i < homes.size(); ++i) {
        const Home &home = homes[i];
        // The homes are created 40, 35, 30 and 25 days back.
        const DateTime created = daysAgo(40 - 5 * i);
        const std::optional<DateTime> since = created;
        const std::optional<QString> noLogo;
        const QString description = QStringLiteral("Espace de gestion et site vitrine");
        const QString sector = QStringLiteral("Services");
        const PartnerAccount account =
            co_await auth.createPartnerAccount(home.company, since, description, home.email, noLogo, sector);
        // The login is recorded before the unlinked case skips ahead, so all four logins are
        // printed.
        logins.append(PartnerLogin{home.state, home.email, account.firstPassword});
        if (home.paidShare < 0)
            continue;
        Partner p;
        p.enterpriseId = enterpriseId;
        p.partnerEnterpriseId = account.enterpriseId;
        p.partnerUid = account.uid;
        p.company = home.company;
        p.name = home.contact;
        p.email = home.email;
        p.contact = QStringLiteral("+221 77 400 1%1 2%1").arg(i);
        p.projectDescription = description;
        p.role = QStringLiteral("Gérant");
        p.sector = sector;
        p.plan = QStringLiteral("2_years");
        p.amount = 1100000;
        p.createdAt = created;
        p.subscriptionStartDate = created.addMilliseconds(5 * kDayMs);
        // Paid in full: live since ten days; otherwise going live in 20.
        p.targetDate = home.paidShare >= 1 ? daysAgo(10) : daysAgo(-20);
        p.status = partner_rules::autoStatus(p, m_now);
        const double paid = p.amount * home.paidShare;
        // Split 60/40 and paid 3 and 15 days after creation. For example, 30 % of 1,100,000 is
        // 330,000, paid as 198,000 and 132,000. The second part takes the remainder, so the two
        // parts always add up to the paid total.
        const double parts[2] = {std::round(paid * 0.6), paid - std::round(paid * 0.6)};
        for (int k = 0; k < 2; ++k) {
            const DateTime when = created.addMilliseconds(qint64(3 + 12 * k) * kDayMs);
            p.payments.append(RecordMap{{"id", id(when)},
                                        {"amount", parts[k]},
                                        {"description", k == 0 ? QStringLiteral("Acompte") : QStringLiteral("Solde")},
                                        {"paymentDate", stamp(when)},
                                        {"isManual", true},
                                        {"createdAt", stamp(when)}});
        }
        p.updatedAt = created;
        p.id = co_await store.createPartner(p);
        // The live space has its applications in the sidebar, one blocked
        // (written as the operator, as in applicationsAndMessages).
        if (home.paidShare >= 1) {
            // Only the operator may write applications for another enterprise. If the settings
            // name no operator yet, this run's enterprise is set as the operator first.
            InstallationSettings &settings = m_services.backends().settings;
            if (settings.operatorEnterpriseId.trimmed().isEmpty())
                settings.operatorEnterpriseId = enterpriseId;
            const QList<std::pair<QString, bool>> apps{{QStringLiteral("Réservations"), false},
                                                       {QStringLiteral("Facturation"), true}};
            for (const auto &[name, blocked] : apps) {
                // Two applications go to the partner's own enterprise. The one flagged as blocked
                // gets the blocked icon and isBlocked set.
                ApplicationConfig app;
                app.enterpriseId = account.enterpriseId;
                app.name = name;
                app.description = QStringLiteral("Outil de l'agence.");
                app.url = QStringLiteral("https://agence-teranga.test/") + name.toLower();
                app.iconName = blocked ? QStringLiteral("receipt_long_rounded") : QStringLiteral("event_rounded");
                app.isBlocked = blocked;
                app.createdAt = app.updatedAt = created;
                co_await m_services.applicationConfig().createApplication(app);
            }
        }
        if (!home.contract)
            continue;
        // The contract as the partners page makes it, uploaded among the
        // partner's documents under its own name.
        const QString imagesFolder = m_services.pages().imagesFolder();
        // Written under the file name the rules derive from the company, uploaded against the
        // partner id, then attached to the stored record.
        const QByteArray pdf = co_await contract::generate(*operatorEnterprise, p, imagesFolder);
        const QString fileName = partner_rules::contractFileName(p.company);
        const QString path = QDir(scratch.path()).filePath(fileName);
        QFile file(path);
        // A short write counts as a failure, so an incomplete PDF is never uploaded.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            throw Failure(QStringLiteral("Le contrat de %1 n'a pas pu être écrit.").arg(p.company));
        file.close();
        R2Service &files = m_services.pages().r2();
        const std::optional<QString> address = co_await files.uploadFile(p.id, path, fileName);
        if (!address)
            throw Failure(QStringLiteral("Le contrat de %1 n'a pas pu être envoyé.").arg(p.company));
        const RecordMap document = document_entries::uploadedDocument(fileName, *address, m_now);
        // modifyPartner applies this function to the partner as stored and saves the result, so
        // the document is added to whatever the record already holds.
        const std::function<Partner(Partner)> attach = [document](Partner stored) {
            stored.documents.append(document);
            return stored;
        };
        co_await store.modifyPartner(p.id, attach);
    }
    co_return logins;
}

// The web applications of the partners' own enterprises (one of them
// blocked) and the operator's messages to those partners. Two partners in
// progress get a login and an enterprise of their own when fewer are linked.
QCoro::Task<void> Generator::applicationsAndMessages(QString enterpriseId, QList<Partner> partners)
{
    // Only the operator's people write other enterprises' applications and
    // the messages: this run's operator is the enterprise just made (the
    // program reads it from the settings the run prints).
    InstallationSettings &settings = m_services.backends().settings;
    // The same operator assignment as in partnerHomes, repeated because on the cloud partnerHomes
    // does not run.
    if (settings.operatorEnterpriseId.trimmed().isEmpty())
        settings.operatorEnterpriseId = enterpriseId;
    FirestoreService &store = m_services.firestore();
    // Two partners in progress (live: their set-up is over) get a login and
    // an enterprise of their own: the first opens its applications, the
    // second lands on the message board.
    QList<Partner> linked;
    // Each element is a copy, so the new email and ids go into linked and the store, and the
    // partners argument stays as it was.
    for (Partner p : partners) {
        if (linked.size() >= 2)
            break;
        // A partner is skipped if it is already linked (such as the site's partner), is not in
        // progress, or has a target date still ahead. At most two are taken.
        if (!p.partnerEnterpriseId.value_or(QString()).isEmpty() || p.status != QLatin1String("in_progress")
            || (p.targetDate && m_now.isBefore(*p.targetDate)))
            continue;
        // The cloud's accounts outlive a run: there they carry the project.
        p.email = m_cloudRules.isEmpty() ? QStringLiteral("contact.%1@client.test").arg(linked.size() + 1)
                                         : QStringLiteral("contact.%1.%2@client.test")
                                               .arg(linked.size() + 1)
                                               .arg(m_services.backends().settings.projectId);
        const std::optional<DateTime> since = p.createdAt;
        const std::optional<QString> noLogo;
        const PartnerAccount account =
            co_await m_services.auth().createPartnerAccount(p.company, since, p.projectDescription, p.email, noLogo,
                                                            p.sector);
        p.partnerEnterpriseId = account.enterpriseId;
        p.partnerUid = account.uid;
        // The stored partner record is updated, so the operator sees it linked to the new account.
        co_await store.updatePartner(p);
        const QString role =
            linked.isEmpty() ? QStringLiteral("applications ouvertes") : QStringLiteral("tableau de messages");
        // The first linked partner is labelled as opening its applications and the second as
        // landing on the board. The label and company are printed with the login.
        m_linkedLogins.append(PartnerLogin{role + QStringLiteral(" (") + p.company + u')', p.email,
                                           account.firstPassword});
        linked.append(p);
    }
    // The landing page is set only when a second partner was linked. With one, nothing lands on
    // the board.
    if (linked.size() >= 2) {
        const QString boardEnterprise = linked[1].partnerEnterpriseId.value_or(QString());
        const QString landing = QStringLiteral("notifications");
        co_await setLandingPage(boardEnterprise, landing);
    }
    struct App {
        QString name, description, url, icon;
        bool blocked;
    };
    // Application lists by position: the first list goes to linked[0] and the second to linked[1].
    // Each list holds one blocked or differently set-up entry alongside the open ones.
    const QList<QList<App>> apps{
        {{QStringLiteral("Caisse"), QStringLiteral("Ventes du jour, tickets et clôture de caisse."),
          QStringLiteral("https://caisse.sahel-numerique.test"), QStringLiteral("payments_rounded"), false},
         {QStringLiteral("Stock"), QStringLiteral("Entrées, sorties et alertes de rupture."),
          QStringLiteral("https://stock.sahel-numerique.test"), QStringLiteral("inventory_2_rounded"), false},
         {QStringLiteral("Rendez-vous"), QString(), QStringLiteral("https://agenda.sahel-numerique.test"),
          QStringLiteral("calendar_today_rounded"), true}},
        {{QStringLiteral("Boutique en ligne"), QStringLiteral("Catalogue et commandes des clients."),
          QStringLiteral("https://boutique.sahel-numerique.test"), QStringLiteral("shopping_bag_rounded"), false},
         {QStringLiteral("Tableau de bord"), QStringLiteral("Chiffres de la semaine."),
          QStringLiteral("https://stats.sahel-numerique.test"), QStringLiteral("vodarado_rounded"), false}},
    };
    ApplicationConfigService &service = m_services.applicationConfig();
    NotificationService board(m_services.backends());
    // Taken before the messages are written. The owner is still signed in here, so the messages
    // carry the owner's uid.
    const auto user = m_services.auth().currentUser();
    for (int i = 0; i < linked.size() && i < apps.size(); ++i) {
        for (const App &a : apps[i]) {
            ApplicationConfig record;
            record.enterpriseId = linked[i].partnerEnterpriseId.value_or(QString());
            record.name = a.name;
            record.description = a.description;
            record.url = a.url;
            record.iconName = a.icon;
            record.isBlocked = a.blocked;
            // The first partner's applications date from 20 days back and the second's from 19.
            record.createdAt = record.updatedAt = daysAgo(20 - i);
            co_await service.createApplication(record);
        }
    }
    // If no partner was linked, or no session is open, no message is written.
    if (!user || linked.isEmpty())
        co_return;
    QStringList everyone;
    for (const Partner &p : linked)
        everyone.append(p.id);
    // With two linked partners this is the second one, whose enterprise lands on the board. With
    // one, the single linked partner gets the board message too.
    const QString boardPartner = everyone.last(); // the partner that lands on the board
    struct Message {
        QString title, description;
        QStringList targets;
        bool owner, all;
        double daysAgo;
    };
    // The messages cover three kinds of target: every linked partner, the board partner plus the
    // owner, and every employee with no partner targets. They are dated 12, 3 and 1 days back.
    const QList<Message> messages{
        {QStringLiteral("Bienvenue sur votre espace"),
         QStringLiteral("Retrouvez ici les messages de notre équipe : nouveautés, maintenances et rendez-vous."),
         everyone, false, false, 12},
        {QStringLiteral("Maintenance samedi"),
         QStringLiteral("Les applications seront indisponibles samedi de 7 h à 9 h."),
         {boardPartner},
         true,
         false,
         3},
        {QStringLiteral("Réunion d'équipe"), QStringLiteral("Point mensuel lundi à 10 h."), {}, false, true, 1},
    };
    for (const Message &m : messages) {
        NotificationMessage message;
        message.title = m.title;
        message.description = m.description;
        message.targetPartnerIds = m.targets;
        message.sendToOwner = m.owner;
        message.sendToAllEmployees = m.all;
        message.senderId = user->uid;
        message.senderName = kEnterpriseName;
        message.createdAt = daysAgo(m.daysAgo);
        co_await board.createMessage(message);
    }
}

QCoro::Task<void> Generator::setLandingPage(QString enterpriseId, QString page)
{
    // A single field is updated, so the rest of the enterprise document is left unchanged.
    const ValueMap fields{{QStringLiteral("partnerLandingPage"), page}};
    const QString &collection = kEnterprises;
    Backends &backends = m_services.backends();
    // On the cloud the field is written with the emulator's administrator access. In the embedded
    // folder it goes through the installation database, and a closed database stops the run.
    if (!m_cloudRules.isEmpty()) {
        firestore_emulator::AdministratorAccounts administrator;
        FirestoreRestDatabase console(backends.settings, administrator);
        co_await console.update(collection, enterpriseId, fields);
    } else {
        if (!backends.installationDatabase)
            throw Failure(QStringLiteral("La base de l'installation est fermée."));
        co_await backends.installationDatabase->update(collection, enterpriseId, fields);
    }
}

QCoro::Task<QList<Expense>> Generator::expenses(const QString &enterpriseId, const QList<Employee> &founders)
{
    struct Kind {
        QString description;
        // Amounts are drawn in thousands of francs and multiplied by 1,000. A pair with equal
        // bounds always gives the same amount, such as 350,000 for the rent.
        int low, high; // thousands of francs
    };
    const QList<Kind> monthly{{QStringLiteral("Loyer des bureaux"), 350, 350},
                              {QStringLiteral("Abonnement internet fibre"), 45, 45},
                              {QStringLiteral("Électricité"), 60, 110}};
    const QList<Kind> occasional{{QStringLiteral("Hébergement et noms de domaine"), 80, 250},
                                 {QStringLiteral("Fournitures de bureau"), 15, 60},
                                 {QStringLiteral("Carburant et déplacements"), 20, 90},
                                 {QStringLiteral("Matériel informatique"), 250, 900},
                                 {QStringLiteral("Publicité réseaux sociaux"), 50, 200},
                                 {QStringLiteral(""), 10, 40}};
    QList<Employee> payers;
    for (const Employee &f : founders)
        if (!distribution::isBrivaneFounder(f))
            payers.append(f);
    QList<Expense> list;
    // Every expense goes through this one helper, which also picks its payers. Each call is
    // awaited before the next, so the list keeps the order of creation.
    const auto add = [&](const QString &description, double amount, const DateTime &date) -> QCoro::Task<void> {
        Expense x;
        x.enterpriseId = enterpriseId;
        x.amount = amount;
        x.description = description;
        x.expenseDate = date;
        x.createdAt = date;
        x.updatedAt = date;
        // One founder pays, or two share it.
        const Employee &first = payers[between(0, int(payers.size()) - 1)];
        if (amount > 200000 && payers.size() > 1) {
            const Employee &second = payers[(payers.indexOf(first) + 1) % payers.size()];
            x.spenders = {RecordMap{{"founderId", first.id}, {"name", first.fullName}, {"amount", amount / 2}},
                          RecordMap{{"founderId", second.id}, {"name", second.fullName}, {"amount", amount / 2}}};
        } else {
            x.spenders = {RecordMap{{"founderId", first.id}, {"name", first.fullName}, {"amount", amount}}};
        }
        x.id = co_await m_services.firestore().createExpense(x);
        list.append(x);
    };
    // Each of the 12 months gets the 3 recurring costs and 2 occasional ones: 60 expenses, plus
    // the refund below makes 61.
    for (int month = 0; month < 12; ++month) {
        for (const Kind &k : monthly) {
            // The recurring costs fall 0 to 3 days after each 30-day step back. The occasional
            // ones spread over the whole step.
            const DateTime when = daysAgo(month * 30 + between(0, 3) + 0.4);
            const double amount = double(between(k.low, k.high)) * 1000;
            co_await add(k.description, amount, when);
        }
        for (int n = 0; n < 2; ++n) {
            const Kind &k = occasional[between(0, int(occasional.size()) - 1)];
            const double amount = double(between(k.low, k.high)) * 1000;
            const DateTime when = daysAgo(month * 30 + between(0, 29) + 0.3);
            co_await add(k.description, amount, when);
        }
    }
    // A supplier's refund, stored negative.
    const QString refund = QStringLiteral("Remboursement fournisseur");
    const DateTime refundedOn = daysAgo(6.2);
    // The negative amount stays below 200,000, so a single founder carries it. Six days back, it
    // falls outside both stored report periods.
    co_await add(refund, -45000, refundedOn);
    co_return list;
}

QCoro::Task<void> Generator::reports(const QString &enterpriseId, const QList<Employee> &staff,
                                     const QList<Partner> &partners, const QList<Expense> &expenses)
{
    // Two stored period reports: the last quarter and the last month.
    struct Period {
        QString name;
        int fromDaysAgo, toDaysAgo;
    };
    // Both periods end 30 days back: the first spans 120 to 30 days back, and the second 60 to 30.
    const QList<Period> periods{{QStringLiteral("Bilan du dernier trimestre"), 120, 30},
                                {QStringLiteral("Rapport mensuel"), 60, 30}};
    const QStringList metrics{"employee_manual_outflows",
                              "employee_automatic_obligations",
                              "founder_equity",
                              "partner_contracts",
                              "partner_collected",
                              "partner_receivables",
                              "expenses",
                              "expense_count",
                              "enterprise_fund",
                              "operating_profit",
                              "net_cash_flow"};
    for (const Period &period : periods) {
        const DateTime start = daysAgo(period.fromDaysAgo);
        const DateTime end = daysAgo(period.toDaysAgo);
        // Both ends are included. A date that is missing or cannot be parsed is never in the
        // period.
        const auto inPeriod = [&](const std::optional<DateTime> &d) {
            return d && !d->isBefore(start) && !d->isAfter(end);
        };
        double manual = 0, automatic = 0, equity = 0, contracts = 0, collected = 0, receivable = 0, spent = 0;
        int count = 0;
        for (const Employee &e : staff) {
            // Founder records add their share percentage to the equity and none of their payments
            // are counted. Only employees feed the manual and automatic totals.
            if (e.isMember) {
                equity += e.sharePercentage.value_or(0);
                continue;
            }
            for (const RecordMap &pay : e.payments) {
                const auto d = DateTime::parse(pay.value("paymentDate").textForm());
                if (!inPeriod(d))
                    continue;
                (pay.value("isManual").isBool() && pay.value("isManual").toBool() ? manual : automatic) +=
                    pay.value("amount").toNumber();
            }
        }
        for (const Partner &p : partners) {
            // Contracts signed on or before the period's end count, even if they began before its
            // start.
            if (!p.createdAt.isAfter(end))
                contracts += p.amount;
            double paidBefore = 0;
            for (const RecordMap &pay : p.payments) {
                const auto d = DateTime::parse(pay.value("paymentDate").textForm());
                if (inPeriod(d))
                    collected += pay.value("amount").toNumber();
                if (d && !d->isAfter(end))
                    paidBefore += pay.value("amount").toNumber();
            }
            // What was still owed at the end of the period, never below zero. For example, a
            // 600,000 contract with 400,000 paid by then leaves 200,000.
            if (!p.createdAt.isAfter(end))
                receivable += std::max(0.0, p.amount - paidBefore);
        }
        for (const Expense &x : expenses) {
            if (inPeriod(x.expenseDate)) {
                // Negative amounts such as refunds reduce the total, but each one still counts in
                // expenseCount.
                spent += x.amount;
                ++count;
            }
        }
        // Computed from all partners and staff, not limited to the period, so both reports store
        // the same fund.
        const double fund = calculateEnterpriseFund(partners, staff);
        Report r;
        r.enterpriseId = enterpriseId;
        r.name = period.name;
        r.startDate = start;
        r.endDate = end;
        r.selectedMetrics = metrics;
        r.data = ValueMap{{"employeeManualOutflows", manual},
                          {"employeeAutomaticObligations", automatic},
                          {"founderEquityTotal", equity},
                          {"partnerContracts", contracts},
                          {"partnerCollected", collected},
                          {"partnerReceivables", receivable},
                          {"expenses", spent},
                          {"expenseCount", count},
                          {"enterpriseFund", fund},
                          {"operatingProfit", collected - spent - manual},
                          {"netCashFlow", collected - spent - manual}};
        // Each report is dated one day after its period ends.
        r.createdAt = end.addMilliseconds(kDayMs);
        r.updatedAt = r.createdAt;
        co_await m_services.firestore().createReport(r);
    }
}

// Fills the embedded folder, or with cloudSettings the cloud emulators
// that settings file names (rules: the rules file's text).
QCoro::Task<int> fill(QString folder, QString password, QString cloudSettings, QString rules, bool serve)
{
    // The temporary settings file is deleted when fill returns, so the user's own settings are
    // never written in the embedded mode.
    QTemporaryDir scratch; // the run's own settings: the user's file is not touched
    InstallationSettings settings;
    settings.embeddedDataDir = folder;
    QString settingsFile = QDir(scratch.path()).filePath(QStringLiteral("settings.ini"));
    if (!cloudSettings.isEmpty()) {
        // The cloud mode replaces the embedded settings entirely with the given file. That file
        // also receives the operator id.
        settings = InstallationSettings::fromFile(cloudSettings);
        settingsFile = cloudSettings;
    }
    try {
        // Opening the services, the generation and the serving all sit inside the try block, so
        // any failure is printed to stderr and gives exit code 1.
        std::unique_ptr<AppServices> services = AppServices::open(settings, settingsFile);
        Generator generator(*services, Clock::system().now());
        if (!cloudSettings.isEmpty())
            generator.useCloudEmulator(rules);
        co_await generator.run(password);
        Backends &backends = services->backends();
        // Serving needs a website host in the backends and a site id, so it never runs in the
        // cloud mode. The services object stays alive while the tool waits, which keeps the worker
        // answering.
        if (serve && backends.websiteHost && !generator.siteId.isEmpty()) {
            const QString address =
                backends.siteAddress(siteaddress::hostingAddress(generator.siteId, backends.hostingDefaultDomain()));
            out() << "Site vitrine servi à " << address << " ; arrêtez l'outil pour le fermer.\n";
            out().flush();
            QCoreApplication *const app = QCoreApplication::instance();
            // Waits until the application is about to quit, which happens when the tool is asked
            // to stop.
            co_await qCoro(app, &QCoreApplication::aboutToQuit);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText(e)));
        co_return 1;
    }
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The tool shows no window. The contracts are laid out with the PDF
    // writer's fonts, which need the GUI's platform: always the offscreen
    // one, which needs no display (a display that is set but cannot be
    // reached, or another platform asked for, would stop the tool before
    // it writes anything).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication rather than a QCoreApplication, because the PDF fonts need the GUI
    // platform set just above.
    QGuiApplication app(argc, argv);
    // The application and organisation names decide which settings location Qt uses by default.
    QCoreApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QStringList args = app.arguments().mid(1);
    // The flags are taken out of the list wherever they appear, so they may come before or after
    // the folder.
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    const bool serve = args.removeAll(QStringLiteral("--serve")) > 0;
    QString password;
    if (const qsizetype at = args.indexOf(QStringLiteral("--password")); at >= 0) {
        password = args.value(at + 1);
        // The option and its value are removed; at the end of the list only the option itself is
        // removed. A missing value gives an empty password, which fails the length check.
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        if (password.size() < 8) {
            std::fprintf(stderr, "Le mot de passe doit compter au moins 8 caractères.\n");
            return 2;
        }
    }
    QString cloudSettings;
    QString rules;
    if (const qsizetype at = args.indexOf(QStringLiteral("--cloud")); at >= 0) {
        cloudSettings = QFileInfo(args.value(at + 1)).absoluteFilePath();
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        const qsizetype r = args.indexOf(QStringLiteral("--rules"));
        QFile rulesFile(r >= 0 ? args.value(r + 1) : QString());
        // The rules file must be given and readable. Its text is loaded now, before any account is
        // created.
        if (r < 0 || !rulesFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Avec --cloud, --rules <firestore.rules> est requis.\n");
            return 2;
        }
        rules = QString::fromUtf8(rulesFile.readAll());
        args.remove(r, std::min<qsizetype>(2, args.size() - r));
        // Anything left after --cloud and --rules, --password included, is already removed. Any
        // remaining argument, such as a folder, gives the usage message.
        if (!args.isEmpty()) {
            std::fprintf(
                stderr, "Usage : demo_data --cloud <réglages> --rules <firestore.rules> [--password <mot de passe>]\n");
            return 2;
        }
    } else if (args.size() != 1 || args.first().startsWith(u'-')) {
        std::fprintf(stderr, "Usage : demo-data <dossier> [--replace] [--password <mot de passe>] [--serve]\n");
        return 2;
    }
    const QString folder = cloudSettings.isEmpty() ? QDir(args.first()).absolutePath() : QString();
    if (cloudSettings.isEmpty()) {
        // The folder is checked and emptied before any service opens, so a refusal leaves it
        // untouched.
        if (const QString refusal = prepareFolder(folder, replace); !refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refusal));
            return 1;
        }
    }
    if (password.isEmpty())
        password = randomPassword();
    // Stays 1 if the event loop ends before the coroutine sets it.
    int code = 1;
    // The task starts from the event loop once app.exec() runs. It writes its result through the
    // pointer to code and ends the loop with that same value.
    QTimer::singleShot(0, &app, [&] {
        [](QString f, QString p, QString c, QString r, bool s, int *result) -> QCoro::Task<void> {
            *result = co_await fill(f, p, c, r, s);
            QCoreApplication::exit(*result);
        }(folder, password, cloudSettings, rules, serve, &code);
    });
    app.exec();
    // The exit code is 0 on success, 1 on a failed run, and 2 for argument errors returned
    // earlier.
    return code;
}
