// Website workers for the website page's tests. WebsiteWorkerPeer is what
// those tests need of any worker and of the run around it (where it listens,
// the database and the signed-in member of an enterprise, a name held
// elsewhere, the requests as they arrived), so that the same cases run on
// every worker:
// - ScriptedWebsiteWorker, on a loopback server, keeps its sites in memory
//   and can be told to answer otherwise (connected, no status);
// - LocalWebsiteWorkerPeer is the program's own worker on the embedded
//   default, reached through a relay that records each request and can
//   hold it back, refuse it or stop answering.
#pragma once

#include "support/local_http_server.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>

class WebsiteWorkerPeer {
public:
    virtual ~WebsiteWorkerPeer() = default;
    virtual QString baseUrl() const = 0;
    virtual QString publishingDomain() const = 0;
    virtual QString hostingDefaultDomain() const = 0;

    // The run the page works in, a member of enterpriseId() signed in.
    virtual DocumentDatabase &database() = 0;
    virtual AccountsBackend &accounts() = 0;
    virtual QString enterpriseId() const = 0;
    // The enterprise's document, past the access rules; put() sets these
    // fields beside the ones the enterprise itself needs.
    virtual void put(const ValueMap &fields) = 0;
    virtual ValueMap document() = 0;

    // The worker holds siteId, published but not recorded, for this
    // enterprise or for another one.
    virtual void holdSite(const QString &siteId, bool ours) = 0;
    // The site ids the worker holds.
    virtual QStringList heldSites() const = 0;
    // Before the page opens: its requests carry another account's token.
    virtual void carryForeignToken() = 0;
    // Nothing answers at baseUrl() any more.
    virtual void stop() = 0;

    // The requests as they reached the worker, and those to one path.
    virtual const QList<RecordedRequest> &requests() const = 0;
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    // Paths answered with 500 and this "error" without asking the worker,
    // and paths answered this many milliseconds late.
    QHash<QString, QString> failures;
    QHash<QString, int> delays;
};

class ScriptedWebsiteWorker : public WebsiteWorkerPeer {
public:
    static const QString kEnterpriseId; // "E1"; "E2" is the other one

    ScriptedWebsiteWorker();

    QString baseUrl() const override { return m_server.baseUrl(); }
    QString publishingDomain() const override { return QStringLiteral("sites.example.test"); }
    QString hostingDefaultDomain() const override { return QStringLiteral("web.app"); }
    DocumentDatabase &database() override { return *m_backends.database; }
    AccountsBackend &accounts() override { return m_backends.accounts; }
    QString enterpriseId() const override { return kEnterpriseId; }
    void put(const ValueMap &fields) override;
    ValueMap document() override;
    void holdSite(const QString &siteId, bool ours) override;
    QStringList heldSites() const override { return sites.keys(); }
    void carryForeignToken() override;
    void stop() override { m_server.close(); }
    const QList<RecordedRequest> &requests() const override { return m_server.requests; }

    // Sites held: site id -> enterprise id.
    QHash<QString, QString> sites;
    // The next domain states: connected, and a status sent with a deployment.
    bool connected = false;
    bool deploymentSendsStatus = true;
    // Paths answered with 200 and this object in place of the usual answer
    // (a domain state, an unconfirmed update); a domain answer takes the
    // asked domain when the object names none.
    QHash<QString, QJsonObject> replies;
    // The text of a refused deployment of a site another enterprise holds.
    QString takenText = QStringLiteral("Ce nom est DÉJÀ UTILISÉ par une autre entreprise.");

    // A token that this worker takes for a member of enterpriseId.
    QString tokenFor(const QString &enterpriseId);

private:
    CannedAnswer answer(const RecordedRequest &request);
    TestBackends m_backends;
    LocalHttpServer m_server;
    QHash<QString, QString> m_tokens; // token -> enterprise id
};

class LocalWebsiteWorkerPeer : public WebsiteWorkerPeer {
public:
    static const QString kEmail;      // the member of the enterprise, "Café du Marché"
    static const QString kOtherEmail; // the member of another enterprise

    LocalWebsiteWorkerPeer();
    ~LocalWebsiteWorkerPeer() override;

    QString baseUrl() const override;
    QString publishingDomain() const override;
    QString hostingDefaultDomain() const override;
    DocumentDatabase &database() override;
    AccountsBackend &accounts() override;
    QString enterpriseId() const override { return m_ours; }
    void put(const ValueMap &fields) override;
    ValueMap document() override;
    void holdSite(const QString &siteId, bool ours) override;
    QStringList heldSites() const override;
    void carryForeignToken() override;
    void stop() override;
    const QList<RecordedRequest> &requests() const override;

    LocalWorkerFixture &fixture() { return m_fixture; }

private:
    class Relay;
    LocalWorkerFixture m_fixture;
    QString m_ours;
    QString m_other;
    ValueMap m_base; // the enterprise's document as it was made
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<StubAccounts> m_foreign; // the page's accounts once a foreign token is carried
};
