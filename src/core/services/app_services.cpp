#include "services/app_services.h"

#include "backends/embedded/embedded_store.h"
#include "base/failure.h"
#include "backends/cloud/firebase_accounts.h"
#include "backends/cloud/firestore_rest_database.h"
#include "backends/cloud/imgbb_image_host.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/cloud/token_store.h"
#include "backends/unavailable_backends.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/sqlite_document_database.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

std::unique_ptr<AppServices> AppServices::open(InstallationSettings settings, const QString &settingsFile)
{
    std::unique_ptr<AppServices> services(new AppServices);
    const QString dataDir = settings.dataDirectory();

    if (settings.usesCloud()) {
        const QString missing = missingCloudOptions(settings);
        if (!missing.isEmpty())
            throw Failure(QStringLiteral("The cloud project's options are incomplete: %1").arg(missing));
        services->m_tokens = std::make_unique<KeychainTokenStore>(settings.projectId, dataDir);
        auto accounts = std::make_unique<FirebaseAccounts>(settings, *services->m_tokens, Clock::system());
        services->m_database = std::make_unique<FirestoreRestDatabase>(settings, *accounts);
        services->m_accounts = std::move(accounts);
        services->m_storage = std::make_unique<S3ObjectStorage>(settings);
        services->m_images = std::make_unique<ImgBBImageHost>(settings);
    } else {
        if (settings.initialPassword.isEmpty() && !settings.ensureInitialPassword(settingsFile))
            qWarning().noquote() << QStringLiteral("The initial password of new accounts could not be saved in %1")
                                        .arg(settingsFile);
        services->m_store = std::make_unique<EmbeddedStore>(EmbeddedStore::defaultPath(dataDir));
        services->m_database = std::make_unique<SqliteDocumentDatabase>(*services->m_store);
        services->m_accounts =
            std::make_unique<LocalAccounts>(*services->m_store, QDir(dataDir).filePath(QStringLiteral("outbox")));
        const QString storageDir = QDir(dataDir).filePath(QStringLiteral("storage"));
        services->m_storage = std::make_unique<FolderStorage>(storageDir, settings.documentsBucket);
        services->m_images = std::make_unique<FolderImageHost>(storageDir);
    }

    Backends &b = services->m_backends;
    b.settings = settings;
    b.database = services->m_database.get();
    b.accounts = services->m_accounts.get();
    b.storage = services->m_storage.get();
    b.images = services->m_images.get();
    b.settingsFile = settingsFile;
    if (!settings.usesCloud())
        b.outboxDir = QDir(dataDir).filePath(QStringLiteral("outbox"));
    Backends::setCurrent(&b);
    qInfo().noquote() << QStringLiteral("Data services: ") + settings.describe();
    return services;
}

std::unique_ptr<AppServices> AppServices::openDemo(InstallationSettings settings)
{
    std::unique_ptr<AppServices> services(new AppServices);
    services->m_database = std::make_unique<UnavailableDatabase>();
    services->m_accounts = std::make_unique<UnavailableAccounts>();
    Backends &b = services->m_backends;
    b.settings = settings;
    b.database = services->m_database.get();
    b.accounts = services->m_accounts.get();
    return services;
}

QCoro::Task<void> AppServices::setLocalPassword(QString dataDir, QString email, QString password)
{
    const QString path = EmbeddedStore::defaultPath(dataDir);
    if (!QFileInfo::exists(path))
        throw Failure::auth(QStringLiteral("user-not-found"), QStringLiteral("No data file in %1.").arg(dataDir));
    EmbeddedStore store(path);
    LocalAccounts accounts(store, QDir(dataDir).filePath(QStringLiteral("outbox")));
    co_await accounts.setPassword(email, password);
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

AppServices::~AppServices()
{
    if (&Backends::current() == &m_backends)
        Backends::setCurrent(nullptr);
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
