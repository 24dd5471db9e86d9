/*
 * Opens the application services on a data folder and drives them synchronously for tests: each
 * helper awaits one backend call and hands back its result. open() builds the services from
 * m_settings and a settings.ini kept inside the data folder, and close() and reopen() drop and
 * rebuild them on that same folder, so what was written before is read again after a reopen. Every
 * login addEnterprise makes shares kPassword, which signIn() then uses. All accessors go through
 * the open services, so they need open() to have run since the last close().
 */
#include "support/local_worker_fixture.h"

#include "backends/embedded/local_accounts.h"
#include "records/collections.h"
#include "support/test_backends.h"

#include <QDir>
#include <QFile>

const QString LocalWorkerFixture::kPassword = QStringLiteral("site-pass-4821");

LocalWorkerFixture::LocalWorkerFixture(const InstallationSettings &extra) : m_settings(extra)
{
    m_settings.embeddedDataDir = m_dir.path();
    // Cleared even when extra carried an address, so the services start the program's own worker
    // that worker() looks for.
    m_settings.websiteWorkerBaseUrl.clear();
    // Only a default: an operator id given in extra is kept.
    if (m_settings.operatorEnterpriseId.isEmpty())
        m_settings.operatorEnterpriseId = QStringLiteral("operator");
    open();
}

LocalWorkerFixture::LocalWorkerFixture(const QString &folder)
{
    m_dir.remove(); // not used
    m_settings.embeddedDataDir = folder;
    m_settings.operatorEnterpriseId = QStringLiteral("operator");
    open();
}

LocalWorkerFixture::~LocalWorkerFixture() = default;

void LocalWorkerFixture::open()
{
    // The settings file lives in the data folder, so a reopen reads the same one.
    m_services = AppServices::open(m_settings, QDir(dataDir()).filePath(QStringLiteral("settings.ini")));
    // Applied on each open, since every open makes new accounts.
    if (auto *local = dynamic_cast<LocalAccounts *>(backends().accounts))
        local->setHashCost(LocalAccounts::HashCost::Fast);
}

// After this, backends(), services() and worker() have no services to reach until open() runs
// again.
void LocalWorkerFixture::close() { m_services.reset(); }

void LocalWorkerFixture::reopen()
{
    // The old services are dropped before new ones open the same folder.
    close();
    open();
}

LocalWebsiteWorker &LocalWorkerFixture::worker()
{
    auto *worker = dynamic_cast<LocalWebsiteWorker *>(backends().websiteHost);
    Q_ASSERT(worker);
    return *worker;
}

QString LocalWorkerFixture::addEnterprise(const QString &email, const QString &name, const ValueMap &extra)
{
    const QString uid = await(backends().accounts->createUserApart(email, kPassword));
    // The counter survives reopen(), so ids stay distinct within one folder: the first call gives
    // "ent-1", the second "ent-2".
    const QString id = QStringLiteral("ent-%1").arg(++m_logins);
    ValueMap enterprise{{"userId", uid}, {"name", name}, {"employees", ValueList{}}};
    // A key of extra replaces the default of the same name, for example a different "name".
    for (const auto &[key, value] : extra)
        enterprise.insert(key, value);
    seed(kEnterprises, id, enterprise);
    seed(kUsers, uid, ValueMap{{"email", email}, {"entrepriseId", id}, {"role", QStringLiteral("partner")}});
    return id;
}

void LocalWorkerFixture::seed(const QString &collection, const QString &id, const ValueMap &data)
{
    await(backends().installationDatabase->set(collection, id, data));
}

ValueMap LocalWorkerFixture::peek(const QString &collection, const QString &id)
{
    return await(backends().installationDatabase->get(collection, id)).data;
}

QString LocalWorkerFixture::storePicture(const QByteArray &bytes)
{
    // An empty text when the upload gives no address.
    return await(backends().images->uploadImage(bytes)).value_or(QString());
}

void LocalWorkerFixture::signIn(const QString &email) { await(backends().accounts->signIn(email, kPassword)); }

void LocalWorkerFixture::signOut() { await(backends().accounts->signOut()); }

QString LocalWorkerFixture::token() { return await(backends().accounts->idToken()); }
