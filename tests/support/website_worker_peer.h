// A website worker for the website page's tests. WebsiteWorkerPeer is what
// those tests need of any worker (where it listens, which tokens it takes),
// so that the same cases run on another worker that speaks the protocol.
// ScriptedWebsiteWorker is one on a loopback server: it keeps its sites in
// memory and can be told to misbehave.
#pragma once

#include "support/local_http_server.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

class WebsiteWorkerPeer {
public:
    virtual ~WebsiteWorkerPeer() = default;
    virtual QString baseUrl() const = 0;
    virtual QString publishingDomain() const = 0;
    virtual QString hostingDefaultDomain() const = 0;
    // A token that the worker takes for a member of enterpriseId.
    virtual QString tokenFor(const QString &enterpriseId) = 0;
};

class ScriptedWebsiteWorker : public WebsiteWorkerPeer {
public:
    ScriptedWebsiteWorker();

    QString baseUrl() const override { return m_server.baseUrl(); }
    QString publishingDomain() const override { return QStringLiteral("sites.example.test"); }
    QString hostingDefaultDomain() const override { return QStringLiteral("web.app"); }
    QString tokenFor(const QString &enterpriseId) override;

    // Sites held: site id -> enterprise id.
    QHash<QString, QString> sites;
    // The next domain states: connected, and a status sent with a deployment.
    bool connected = false;
    bool deploymentSendsStatus = true;
    // Paths answered with 500 and this "error", and paths answered late.
    QHash<QString, QString> failures;
    QHash<QString, int> delays;
    // Paths answered with 200 and this object in place of the usual answer
    // (a domain state, an unconfirmed update); a domain answer takes the
    // asked domain when the object names none.
    QHash<QString, QJsonObject> replies;
    // The text of a refused deployment of a site another enterprise holds.
    QString takenText = QStringLiteral("Ce nom est DÉJÀ UTILISÉ par une autre entreprise.");

    const QList<RecordedRequest> &requests() const { return m_server.requests; }
    // The requests to one path.
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;

private:
    CannedAnswer answer(const RecordedRequest &request);
    LocalHttpServer m_server;
    QHash<QString, QString> m_tokens; // token -> enterprise id
};
