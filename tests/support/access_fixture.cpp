#include "support/access_fixture.h"

#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/policed_storage.h"
#include "support/test_backends.h"

namespace {

class EmbeddedAccessBackend : public AccessBackend {
public:
    explicit EmbeddedAccessBackend(const QString &operatorId)
    {
        m_accounts = std::make_unique<LocalAccounts>(*m_t.store, m_t.dir.filePath(QStringLiteral("outbox")), m_t.clock);
        m_accounts->setHashCost(LocalAccounts::HashCost::Fast);
        m_policed = std::make_unique<PolicedDatabase>(*m_t.database, *m_accounts, operatorId);
        m_storage = std::make_unique<PolicedStorage>(
            std::make_unique<FolderStorage>(m_t.dir.filePath(QStringLiteral("storage")), QStringLiteral("docs")),
            *m_policed, *m_t.database);
        m_t.backends.accounts = m_accounts.get();
        m_t.backends.database = m_policed.get();
        m_t.backends.storage = m_storage.get();
        m_t.backends.settings.operatorEnterpriseId = operatorId;
    }

    QString name() const override { return QStringLiteral("embedded"); }
    Backends &backends() override { return m_t.backends; }
    void seed(const QString &collection, const QString &id, const ValueMap &data) override { m_t.put(collection, id, data); }
    std::optional<ValueMap> peek(const QString &collection, const QString &id) override
    {
        const DocumentSnapshot s = await(m_t.database->get(collection, id));
        return s.exists ? std::optional<ValueMap>(s.data) : std::nullopt;
    }
    QString createLogin(const QString &email, const QString &password) override
    {
        return await(m_accounts->createUserApart(email, password));
    }
    void signIn(const QString &email, const QString &password) override { await(m_accounts->signIn(email, password)); }
    void signOut() override { await(m_accounts->signOut()); }
    bool rules() const override { return false; }

private:
    TestBackends m_t;
    std::unique_ptr<LocalAccounts> m_accounts;
    std::unique_ptr<PolicedDatabase> m_policed;
    std::unique_ptr<PolicedStorage> m_storage;
};

} // namespace

std::unique_ptr<AccessBackend> makeEmbeddedAccessBackend(const QString &operatorId)
{
    return std::make_unique<EmbeddedAccessBackend>(operatorId);
}
