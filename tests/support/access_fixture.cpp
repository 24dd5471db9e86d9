/*
 * Provides the two AccessBackend implementations that the access tests run against: one over
 * embedded storage in a temporary folder, one over the local cloud emulators and an S3 bucket.
 * Each one hands out the backends under test through backends(). In the embedded one, seed, peek,
 * seedFile and fileStored skip the policing wrappers and go straight to the raw database and
 * folder store. In the cloud one, seed and peek go through the emulator project's admin access.
 * The factories build either kind, and the cloud factory returns null whenever
 * cloudAccessBackendMissing names a missing peer.
 */
#include "support/access_fixture.h"

#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/policed_storage.h"
#include "backends/http_client.h"
#include "support/emulator_fixture.h"
#include "support/test_backends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <map>

namespace {

// Any Failure from the download counts as "not stored", whatever its cause. The copy lands in a
// temporary directory that is removed on return.
bool stored(ObjectStorage &store, const QString &key)
{
    QTemporaryDir dir;
    try {
        await(store.download(key, dir.filePath(QStringLiteral("copy"))));
        return true;
    } catch (const Failure &) {
        return false;
    }
}

class EmbeddedAccessBackend : public AccessBackend {
public:
    explicit EmbeddedAccessBackend(const QString &operatorId)
    {
        // m_t is declared first, so it is built before this body and destroyed last, after the
        // wrappers that refer to its store, database and clock.
        m_accounts = std::make_unique<LocalAccounts>(*m_t.store, m_t.dir.filePath(QStringLiteral("outbox")), m_t.clock);
        // Hashing is set to the fast cost for these accounts.
        m_accounts->setHashCost(LocalAccounts::HashCost::Fast);
        m_policed = std::make_unique<PolicedDatabase>(*m_t.database, *m_accounts, operatorId);
        auto folder =
            std::make_unique<FolderStorage>(m_t.dir.filePath(QStringLiteral("storage")), QStringLiteral("docs"));
        // PolicedStorage takes ownership of the folder store; m_folder keeps a non-owning pointer
        // to reach files past the policing.
        m_folder = folder.get();
        m_storage = std::make_unique<PolicedStorage>(std::move(folder), *m_policed, *m_t.database);
        // backends() hands out the policed wrappers, while seed and peek use m_t's raw database
        // directly.
        m_t.backends.accounts = m_accounts.get();
        m_t.backends.database = m_policed.get();
        m_t.backends.storage = m_storage.get();
        m_t.backends.settings.operatorEnterpriseId = operatorId;
    }

    QString name() const override { return QStringLiteral("embedded"); }
    Backends &backends() override { return m_t.backends; }
    void seed(const QList<StoredDocument> &documents) override
    {
        for (const StoredDocument &d : documents)
            m_t.put(d.collection, d.id, d.data);
    }
    QList<std::optional<ValueMap>> peek(const QList<std::pair<QString, QString>> &documents) override
    {
        QList<std::optional<ValueMap>> out;
        for (const auto &[collection, id] : documents) {
            // One get per document, in the order asked. A missing document gives nullopt.
            const DocumentSnapshot s = await(m_t.database->get(collection, id));
            out.append(s.exists ? std::optional<ValueMap>(s.data) : std::nullopt);
        }
        return out;
    }
    void seedFile(const QString &key, const QByteArray &bytes) override { await(m_folder->put(key, bytes)); }
    bool fileStored(const QString &key) override { return stored(*m_folder, key); }
    QString createLogin(const QString &email, const QString &password) override
    {
        return await(m_accounts->createUserApart(email, password));
    }
    void signIn(const QString &email, const QString &password) override { await(m_accounts->signIn(email, password)); }
    // Marks the address verified directly; the password is not used.
    void proveEmail(const QString &email, const QString &) override { await(m_accounts->markEmailVerified(email)); }
    void signOut() override { await(m_accounts->signOut()); }
    bool rules() const override { return false; }

private:
    TestBackends m_t;
    std::unique_ptr<LocalAccounts> m_accounts;
    std::unique_ptr<PolicedDatabase> m_policed;
    // Owned by m_storage and valid as long as it is.
    FolderStorage *m_folder = nullptr;
    std::unique_ptr<PolicedStorage> m_storage;
};

// The cloud's backends as a run builds them from its settings, on the
// peers: the REST database and the accounts of one signed-in login, the S3
// store with the installation's one key.
class CloudAccessBackend : public AccessBackend {
public:
    // m_project is declared first, so it exists before its settings are read here. A bucket
    // creation failure throws and the backend is never built.
    explicit CloudAccessBackend(const QString &operatorId) : m_project(operatorId)
    {
        InstallationSettings settings = m_project.settings();
        const QString s3Failure = m_bucket.create(QStringLiteral("access-"));
        if (!s3Failure.isEmpty())
            throw Failure(s3Failure);
        settings.storageEndpointHost = m_bucket.host;
        settings.storageEndpointPort = m_bucket.port;
        settings.storageUseTls = false;
        settings.storageAccessKeyId = QStringLiteral("S3RVER"); // the one key s3rver knows
        settings.storageSecretAccessKey = QStringLiteral("S3RVER");
        settings.documentsBucket = m_bucket.name;
        m_tokens = std::make_unique<FileTokenStore>(m_dir.filePath(QStringLiteral("session.token")));
        m_accounts = std::make_unique<FirebaseAccounts>(settings, *m_tokens);
        {
            // The accounts first look for a remembered session (there is none).
            QSignalSpy started(m_accounts.get(), &AccountsBackend::authStateChanged);
            started.wait(2000);
        }
        m_database = std::make_unique<FirestoreRestDatabase>(settings, *m_accounts);
        m_storage = std::make_unique<S3ObjectStorage>(settings);
        m_backends.settings = settings;
        m_backends.clock = &m_clock;
        m_backends.database = m_database.get();
        m_backends.accounts = m_accounts.get();
        m_backends.storage = m_storage.get();
    }
    // Removes the test bucket when the backend is destroyed.
    ~CloudAccessBackend() override { m_bucket.drop(); }

    QString name() const override { return QStringLiteral("cloud"); }
    Backends &backends() override { return m_backends; }
    void seed(const QList<StoredDocument> &documents) override
    {
        // One commit for each 500 of them (the most one commit takes).
        for (qsizetype from = 0; from < documents.size(); from += 500) {
            const QList<StoredDocument> some = documents.mid(from, 500);
            const std::function<QCoro::Task<void>(Transaction &)> write = [some](Transaction &tx) -> QCoro::Task<void> {
                for (const StoredDocument &d : some)
                    tx.set(d.collection, d.id, d.data);
                co_return;
            };
            await(m_project.admin().runTransaction(write));
        }
    }
    QList<std::optional<ValueMap>> peek(const QList<std::pair<QString, QString>> &documents) override
    {
        // One batch read per collection.
        std::map<QString, QStringList> idsOf;
        // std::map groups ids by collection, so each collection is read with one getAll call.
        for (const auto &[collection, id] : documents)
            idsOf[collection].append(id);
        QHash<QString, std::optional<ValueMap>> found;
        for (const auto &[collection, ids] : idsOf) {
            for (const DocumentSnapshot &s : await(m_project.admin().getAll(collection, ids)))
                found.insert(collection + u'/' + s.id, s.exists ? std::optional<ValueMap>(s.data) : std::nullopt);
        }
        QList<std::optional<ValueMap>> out;
        for (const auto &[collection, id] : documents)
            out.append(found.value(collection + u'/' + id));
        return out;
    }
    void seedFile(const QString &key, const QByteArray &bytes) override { await(m_storage->put(key, bytes)); }
    bool fileStored(const QString &key) override { return stored(*m_storage, key); }
    QString createLogin(const QString &email, const QString &password) override
    {
        return await(m_accounts->createUserApart(email, password));
    }
    void signIn(const QString &email, const QString &password) override { await(m_accounts->signIn(email, password)); }
    // The verification message's link followed: its code, from the
    // accounts emulator's mailbox, handed back to the service.
    void proveEmail(const QString &email, const QString &password) override
    {
        // Sending the verification needs a signed-in user, so the login signs in first and signs
        // out once the code is issued.
        signIn(email, password);
        await(m_accounts->sendEmailVerification());
        signOut();
        const InstallationSettings &settings = m_backends.settings;
        HttpClient http;
        HttpRequest list;
        list.url =
            QUrl(QStringLiteral("http://%1/emulator/v1/projects/demo-brivane/oobCodes").arg(emulators::authHost()));
        QString code;
        const HttpResponse codes = await(http.send(list));
        // If several verification codes match the email, the last one in the list is kept.
        for (const QJsonValue &v : QJsonDocument::fromJson(codes.body).object().value("oobCodes").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("email").toString() == email && o.value("requestType").toString() == "VERIFY_EMAIL")
                code = o.value("oobCode").toString();
        }
        HttpRequest apply;
        apply.method = "POST";
        apply.url = QUrl(settings.authBaseUrl + QStringLiteral("/v1/accounts:update?key=") + settings.apiKey);
        apply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        apply.body = QJsonDocument(QJsonObject{{"oobCode", code}}).toJson(QJsonDocument::Compact);
        const HttpResponse applied = await(http.send(apply));
        // The update is sent even when no code was found; the failure is raised only afterwards.
        if (code.isEmpty() || applied.status != 200)
            throw Failure(QStringLiteral("the accounts emulator did not take the verification of ") + email);
    }
    void signOut() override { await(m_accounts->signOut()); }
    bool rules() const override { return true; }

private:
    // m_backends is declared last, so it is destroyed before the members its pointers refer to.
    EmulatorProject m_project;
    S3rverBucket m_bucket;
    QTemporaryDir m_dir;
    // The clock handed out through m_backends is fixed at 10 March 2025 09:30.
    FixedClock m_clock{*DateTime::local(2025, 3, 10, 9, 30)};
    std::unique_ptr<FileTokenStore> m_tokens;
    std::unique_ptr<FirebaseAccounts> m_accounts;
    std::unique_ptr<FirestoreRestDatabase> m_database;
    std::unique_ptr<S3ObjectStorage> m_storage;
    Backends m_backends;
};

} // namespace

std::unique_ptr<AccessBackend> makeEmbeddedAccessBackend(const QString &operatorId)
{
    return std::make_unique<EmbeddedAccessBackend>(operatorId);
}

// Reports the first missing peer, checking the emulators before the S3 endpoint variable. An empty
// string means everything is present.
QString cloudAccessBackendMissing()
{
    const QString emulatorsMissing = emulators::missing();
    if (!emulatorsMissing.isEmpty())
        return emulatorsMissing;
    if (qEnvironmentVariableIsEmpty("BV_TEST_S3_ENDPOINT"))
        return QStringLiteral("BV_TEST_S3_ENDPOINT is not set (scripts/test-peers starts s3rver)");
    return QString();
}

// Returns null instead of throwing when a peer is missing, so callers must check the result.
std::unique_ptr<AccessBackend> makeCloudAccessBackend(const QString &operatorId)
{
    if (!cloudAccessBackendMissing().isEmpty())
        return nullptr;
    return std::make_unique<CloudAccessBackend>(operatorId);
}
