/*
 * Builds the embedded default's services: a store file in the data folder, the SQLite document
 * database and the local accounts over it, and folder-backed storage and images sharing one
 * storage folder. It then publishes them as the current Backends. AppServices owns every backend
 * and each service made on demand, and its destructor withdraws the current Backends only while
 * they are still its own.
 */
#include "app_services.h"

#include "embedded_store.h"
#include "failure.h"
#include "folder_image_host.h"
#include "folder_storage.h"
#include "local_accounts.h"
#include "sqlite_document_database.h"

#include <QDebug>
#include <QDir>

std::unique_ptr<AppServices> AppServices::open(InstallationSettings settings, const QString &settingsFile)
{
    std::unique_ptr<AppServices> services(new AppServices);
    // Cloud settings are refused before anything is opened; the unique_ptr frees the empty object.
    if (settings.usesCloud())
        throw Failure(QStringLiteral("The cloud backends are not available in this build."));

    // A missing initial password is generated and saved once; a failed save only warns, and
    // opening goes on.
    if (settings.initialPassword.isEmpty() && !settings.ensureInitialPassword(settingsFile))
        qWarning().noquote() << QStringLiteral("The initial password of new accounts could not be saved in %1").arg(settingsFile);

    const QString dataDir = settings.dataDirectory();
    services->m_store = std::make_unique<EmbeddedStore>(EmbeddedStore::defaultPath(dataDir));
    // The database and the accounts take the store by reference, so it is made first.
    services->m_database = std::make_unique<SqliteDocumentDatabase>(*services->m_store);
    services->m_accounts = std::make_unique<LocalAccounts>(*services->m_store, QDir(dataDir).filePath(QStringLiteral("outbox")));
    const QString storageDir = QDir(dataDir).filePath(QStringLiteral("storage"));
    services->m_storage = std::make_unique<FolderStorage>(storageDir, settings.documentsBucket);
    services->m_images = std::make_unique<FolderImageHost>(storageDir);

    Backends &b = services->m_backends;
    b.settings = settings;
    b.database = services->m_database.get();
    b.accounts = services->m_accounts.get();
    b.storage = services->m_storage.get();
    b.images = services->m_images.get();
    // The current Backends points at a member, valid for as long as this object lives.
    Backends::setCurrent(&b);
    qInfo().noquote() << QStringLiteral("Data services: ") + settings.describe();
    return services;
}

AppServices::~AppServices()
{
    // A Backends made current by someone else later is left in place.
    if (&Backends::current() == &m_backends)
        Backends::setCurrent(nullptr);
}

AuthService &AppServices::auth()
{
    // Made on first use, over the same m_backends.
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
