#include "services/app_services.h"

#include "backends/backends.h"
#include "backends/embedded/embedded_store.h"
#include "base/failure.h"
#include "backends/cloud/firebase_accounts.h"
#include "backends/cloud/firestore_rest_database.h"
#include "backends/cloud/imgbb_image_host.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/cloud/token_store.h"
#include "backends/unavailable_backends.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_lock.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/local_website_worker.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/policed_storage.h"
#include "backends/embedded/private_files.h"
#include "backends/embedded/sqlite_document_database.h"
#include "services/page_services.h"
#include "services/picture_source.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace {

// One program or command per data folder; heldElsewhere is what the user is
// told while another holds it.
std::unique_ptr<FolderLock> lockDataFolder(const QString &dataDir, const QString &heldElsewhere)
{
    auto lock = std::make_unique<FolderLock>(dataDir);
    if (lock->outcome() == FolderLock::Outcome::Locked)
        return lock;
    if (lock->outcome() == FolderLock::Outcome::HeldElsewhere)
        throw Failure(Failure::Domain::Plain, QStringLiteral("already-open"), heldElsewhere);
    throw Failure(QStringLiteral("The data folder %1 cannot be locked.").arg(dataDir));
}

// A picture of a site by PictureSource's rules, for the local website
// worker: ten seconds each, so that eight pictures fit in a publication's
// 90 s.
QCoro::Task<std::optional<QByteArray>> sitePicture(QString address, QString imagesFolder)
{
    const PictureBytes picture = co_await PictureSource::fetch(address, imagesFolder, 10000);
    if (picture.outcome != PictureBytes::Outcome::Loaded)
        co_return std::nullopt;
    co_return picture.bytes;
}

} // namespace

std::unique_ptr<AppServices> AppServices::open(InstallationSettings settings, const QString &settingsFile)
{
    std::unique_ptr<AppServices> services = begin(std::move(settings), settingsFile);
    services->finishOpening();
    if (services->m_store)
        services->m_store->waitUntilOpen();
    return services;
}

void AppServices::releaseStore(QObject *context, std::function<void(std::exception_ptr)> failed)
{
    if (!m_store || !m_store->openingHeld())
        return;
    m_store->release();
    // After the opening, on the store's thread.
    EmbeddedStore *store = m_store.get();
    store->worker().queue([store, context = QPointer<QObject>(context), failed = std::move(failed)] {
        const std::exception_ptr error = store->openError();
        if (error && context)
            QMetaObject::invokeMethod(
                context.data(), [failed, error] { failed(error); }, Qt::QueuedConnection);
    });
}

std::unique_ptr<AppServices> AppServices::begin(InstallationSettings settings, const QString &settingsFile)
{
    std::unique_ptr<AppServices> services(new AppServices);
    services->m_backends.settings = settings;
    services->m_backends.settingsFile = settingsFile;
    if (settings.usesCloud())
        return services;

    const QString dataDir = settings.dataDirectory();
    services->m_lock =
        lockDataFolder(dataDir, QStringLiteral("Brivane Vedureve est déjà ouvert sur ce dossier de données :\n%1\n"
                                               "Fermez l'autre fenêtre du programme avant de le relancer.")
                                    .arg(QDir::toNativeSeparators(dataDir)));
    // The data folder, its database file and companions, the stored
    // files and the outbox are readable by their owner only.
    const QString dbPath = EmbeddedStore::defaultPath(dataDir);
    const QString storageDir = QDir(dataDir).filePath(QStringLiteral("storage"));
    const QString outboxDir = QDir(dataDir).filePath(QStringLiteral("outbox"));
    for (const QString &folder : {dataDir, storageDir, outboxDir}) {
        if (!privatefiles::folder(folder))
            qWarning().noquote() << QStringLiteral("The folder %1 cannot be kept to its owner").arg(folder);
    }
    services->m_freshInstallation = QFileInfo(dbPath).size() <= 0; // no file yet, or an empty one
    privatefiles::file(dbPath);
    privatefiles::narrowIfExists(dbPath + QStringLiteral("-wal"));
    privatefiles::narrowIfExists(dbPath + QStringLiteral("-shm"));
    // A new database is made once the first screen shows (releaseStore):
    // the sign-in form needs nothing from it.
    services->m_store =
        std::make_unique<EmbeddedStore>(dbPath, EmbeddedStore::OpenInBackground{services->m_freshInstallation});
    return services;
}

void AppServices::finishOpening()
{
    InstallationSettings &settings = m_backends.settings;
    const QString dataDir = settings.dataDirectory();

    if (settings.usesCloud()) {
        const QString missing = missingCloudOptions(settings);
        if (!missing.isEmpty())
            throw Failure(QStringLiteral("The cloud project's options are incomplete: %1").arg(missing));
        m_tokens = std::make_unique<KeychainTokenStore>(settings.projectId, dataDir);
        auto accounts = std::make_unique<FirebaseAccounts>(settings, *m_tokens, Clock::system());
        m_database = std::make_unique<FirestoreRestDatabase>(settings, *accounts);
        m_accounts = std::move(accounts);
        m_storage = std::make_unique<S3ObjectStorage>(settings);
        m_images = std::make_unique<ImgBBImageHost>(settings);
    } else {
        if (!m_store->openingHeld())
            m_store->waitUntilOpen();
        const QString storageDir = QDir(dataDir).filePath(QStringLiteral("storage"));
        const QString outboxDir = QDir(dataDir).filePath(QStringLiteral("outbox"));
        m_accounts = std::make_unique<LocalAccounts>(*m_store, outboxDir);
        // Every read and write is checked against the access rules, as the
        // cloud database checks them.
        // The operator enterprise is read where the first run records it.
        auto raw = std::make_unique<SqliteDocumentDatabase>(*m_store);
        m_installationDatabase = raw.get();
        auto policed = std::make_unique<PolicedDatabase>(std::move(raw), *m_accounts, [b = &m_backends] {
            return b->settings.operatorEnterpriseId;
        });
        // The stored files are checked against the owner id in their keys.
        auto folders = std::make_unique<FolderStorage>(storageDir, settings.documentsBucket);
        // What killed runs left named in the data folder's folders (the
        // pictures', the outbox, the store's keys) goes on the store's
        // thread, before its first write. A site's build and a site moved
        // aside are the website worker's, removed or put back whole at its
        // start.
        folders->removeLeftoversUnder(dataDir, [](const QString &name) {
            return name.startsWith(QLatin1String(".build-")) || name.startsWith(QLatin1String(".old-"));
        });
        m_storage = std::make_unique<PolicedStorage>(std::move(folders), *policed, *m_installationDatabase);
        PolicedDatabase &checked = *policed;
        m_database = std::move(policed);
        auto images = std::make_unique<FolderImageHost>(storageDir);
        const QString imagesFolder = images->localFolder();
        m_images = std::move(images);
        m_backends.outboxDir = outboxDir;
        // With no worker address, the program publishes the sites itself.
        if (settings.websiteWorkerBaseUrl.trimmed().isEmpty()) {
            LocalWebsiteWorker::Options options;
            options.dataDir = dataDir;
            options.hostingDomain = settings.hostingDefaultDomain;
            options.fetchPicture = [imagesFolder](QString address) { return sitePicture(address, imagesFolder); };
            m_websiteWorker = std::make_unique<LocalWebsiteWorker>(*m_accounts, checked, options);
        }
    }

    Backends &b = m_backends;
    b.database = m_database.get();
    b.installationDatabase = m_installationDatabase;
    b.accounts = m_accounts.get();
    b.storage = m_storage.get();
    b.images = m_images.get();
    b.websiteHost = m_websiteWorker.get();
    qInfo().noquote() << QStringLiteral("Data services: ") + settings.describe();
}

std::unique_ptr<AppServices> AppServices::openDemo(InstallationSettings settings)
{
    std::unique_ptr<AppServices> services(new AppServices);
    services->m_database = std::make_unique<UnavailableDatabase>();
    services->m_accounts = std::make_unique<UnavailableAccounts>();
    Backends &b = services->m_backends;
    b.settings = settings;
    b.database = services->m_database.get();
    b.installationDatabase = services->m_installationDatabase;
    b.accounts = services->m_accounts.get();
    return services;
}

namespace {

// A command on the data folder holds the folder's lock as the program does,
// and is refused while the program has the folder open.
std::unique_ptr<FolderLock> lockForCommand(const QString &dataDir)
{
    return lockDataFolder(dataDir, AppServices::folderOpenMessage(dataDir));
}

} // namespace

QString AppServices::folderOpenMessage(const QString &dataDir)
{
    return QStringLiteral("Brivane Vedureve est ouvert sur le dossier de données %1 : fermez le programme, puis "
                          "relancez cette commande.")
        .arg(QDir::toNativeSeparators(dataDir));
}

bool AppServices::folderOpen(const QString &dataDir)
{
    return FolderLock(dataDir).outcome() == FolderLock::Outcome::HeldElsewhere;
}

QCoro::Task<void> AppServices::setLocalPassword(QString dataDir, QString email, QString password)
{
    const QString path = EmbeddedStore::defaultPath(dataDir);
    if (!QFileInfo::exists(path))
        throw Failure::auth(QStringLiteral("user-not-found"), QStringLiteral("No data file in %1.").arg(dataDir));
    const auto lock = lockForCommand(dataDir);
    EmbeddedStore store(path);
    LocalAccounts accounts(store, QDir(dataDir).filePath(QStringLiteral("outbox")));
    co_await accounts.setPassword(email, password);
}

QCoro::Task<void> AppServices::verifyLocalEmail(QString dataDir, QString email)
{
    const QString path = EmbeddedStore::defaultPath(dataDir);
    if (!QFileInfo::exists(path))
        throw Failure::auth(QStringLiteral("user-not-found"), QStringLiteral("No data file in %1.").arg(dataDir));
    const auto lock = lockForCommand(dataDir);
    EmbeddedStore store(path);
    LocalAccounts accounts(store, QDir(dataDir).filePath(QStringLiteral("outbox")));
    co_await accounts.markEmailVerified(email);
}

ApplicationConfigService &AppServices::applicationConfig()
{
    if (!m_applicationConfig)
        m_applicationConfig = std::make_unique<ApplicationConfigService>(m_backends);
    return *m_applicationConfig;
}

QString AppServices::missingCloudOptions(const InstallationSettings &settings)
{
    QStringList missing;
    if (settings.apiKey.trimmed().isEmpty())
        missing << QStringLiteral("apiKey");
    if (settings.appId.trimmed().isEmpty())
        missing << QStringLiteral("appId");
    if (settings.messagingSenderId.trimmed().isEmpty())
        missing << QStringLiteral("messagingSenderId");
    if (settings.projectId.trimmed().isEmpty())
        missing << QStringLiteral("projectId");
    return missing.join(QStringLiteral(", "));
}

AppServices::AppServices() : m_ownBackends(std::make_unique<Backends>()), m_backends(*m_ownBackends) {}

AppServices::~AppServices() = default;

PageServices &AppServices::pages()
{
    if (!m_pages)
        m_pages = std::make_unique<PageServices>(m_backends);
    return *m_pages;
}

AuthService &AppServices::auth()
{
    if (!m_auth)
        m_auth = std::make_unique<AuthService>(m_backends);
    return *m_auth;
}

FirestoreService &AppServices::firestore()
{
    if (!m_firestore)
        m_firestore = std::make_unique<FirestoreService>(m_backends);
    return *m_firestore;
}
