// The services of one run over the backends that the installation settings
// choose. With no cloud project configured the embedded default serves: the
// database file, the accounts and the stored files live under the data
// folder. The shared services are created on first use and live for the run.
#pragma once

#include "base/installation_settings.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"

#include <exception>
#include <functional>
#include <memory>

struct Backends;
class AccountsBackend;
class DocumentDatabase;
class EmbeddedStore;
class ImageHost;
class ObjectStorage;
class PageServices;
class FolderLock;
class LocalWebsiteWorker;

class AppServices {
public:
    // Opens the backends. Raises Failure with a clear message when they
    // cannot be opened: a damaged data file, or cloud settings that miss a
    // required option (the caller then runs in demo mode). The embedded
    // default locks its data folder for the run; a folder that another
    // program holds raises Failure "already-open" with a French message whose
    // second line is the folder's path.
    static std::unique_ptr<AppServices> open(InstallationSettings settings, const QString &settingsFile);

    // open() in two steps, so that start-up can build its window while the
    // embedded database opens on its own thread: begin() locks the data
    // folder and starts the opening (raising "already-open" at once);
    // finishOpening() waits for it and makes the services, raising what
    // open() raises. Nothing may use the services between the two.
    // On a first start (freshInstallation) finishOpening() does not wait:
    // the new database is made once releaseStore() is called (or any work
    // reaches it), and what that raises goes to failed, called on
    // context's thread.
    static std::unique_ptr<AppServices> begin(InstallationSettings settings, const QString &settingsFile);
    void finishOpening();
    void releaseStore(QObject *context, std::function<void(std::exception_ptr)> failed);

    // Services over backends that fail every operation: the demo mode of a
    // run whose cloud project could not be connected.
    static std::unique_ptr<AppServices> openDemo(InstallationSettings settings);

    // Sets a local account's password in the embedded data folder dataDir
    // (the command line's reset). Raises the accounts' failures; a folder
    // without a data file has no account ("user-not-found").
    static QCoro::Task<void> setLocalPassword(QString dataDir, QString email, QString password);
    // Marks a local account's e-mail as verified (the --verify-email command).
    static QCoro::Task<void> verifyLocalEmail(QString dataDir, QString email);
    // Both commands hold the data folder's lock, as the program does; while
    // the program has the folder open they fail with the code
    // "already-open" and this message.
    static QString folderOpenMessage(const QString &dataDir);
    // The program has the folder open now (a command checks it before it
    // asks anything).
    static bool folderOpen(const QString &dataDir);

    // The options the cloud project needs; empty when they are all there.
    static QString missingCloudOptions(const InstallationSettings &settings);
    ~AppServices();

    // True when begin() found no database in the embedded data folder: a
    // first start, where nobody can be signed in yet. False on the cloud.
    bool freshInstallation() const { return m_freshInstallation; }

    Backends &backends() { return m_backends; }
    AuthService &auth();
    FirestoreService &firestore();
    ApplicationConfigService &applicationConfig();
    // The pages' other services, the settings and the clock of the run.
    PageServices &pages();

private:
    AppServices();

    std::unique_ptr<Backends> m_ownBackends;
    Backends &m_backends;
    std::unique_ptr<FolderLock> m_lock;
    bool m_freshInstallation = false;
    std::unique_ptr<EmbeddedStore> m_store;
    std::unique_ptr<class TokenStore> m_tokens;
    std::unique_ptr<DocumentDatabase> m_database;
    DocumentDatabase *m_installationDatabase = nullptr;
    std::unique_ptr<AccountsBackend> m_accounts;
    std::unique_ptr<ObjectStorage> m_storage;
    std::unique_ptr<ImageHost> m_images;
    // The embedded default's own website worker when no worker address is
    // set: it goes before the accounts and database it reads.
    std::unique_ptr<LocalWebsiteWorker> m_websiteWorker;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<FirestoreService> m_firestore;
    std::unique_ptr<ApplicationConfigService> m_applicationConfig;
    std::unique_ptr<PageServices> m_pages;
};
