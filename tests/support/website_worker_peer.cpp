/*
 * Implements the two website worker peers that the page tests share. ScriptedWebsiteWorker answers
 * each request from memory inside its loopback server's handler: failures first, then health, then
 * a bearer token check, then canned replies, then per-path logic over its sites map.
 * LocalWebsiteWorkerPeer seeds two enterprises in a LocalWorkerFixture, signs in the first member
 * and starts the real worker. Its Relay records each request, answers the peer's failures itself,
 * and otherwise forwards the request to that worker after any delay. Both peers read the failures
 * and delays fields of the base class on every request, so tests may change them between requests.
 */
#include "support/website_worker_peer.h"

#include "records/collections.h"
#include "services/partner_website_worker_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

CannedAnswer jsonAnswer(int status, const QJsonObject &object)
{
    return CannedAnswer::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

CannedAnswer errorAnswer(int status, const QString &text)
{
    return jsonAnswer(status, QJsonObject{{QStringLiteral("error"), text}});
}

// Raw response bytes that the relay writes itself, with Content-Length taken from the body and
// Connection: close so the client reads until the socket ends.
QByteArray errorReply(int status, const QString &text)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json; charset=UTF-8\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// Compares the whole target exactly, so a path with a query string does not match a bare path.
QList<RecordedRequest> WebsiteWorkerPeer::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : requests()) {
        if (r.target == path)
            out.append(r);
    }
    return out;
}

// ---------------------------------------------------------------- scripted

const QString ScriptedWebsiteWorker::kEnterpriseId = QStringLiteral("E1");

ScriptedWebsiteWorker::ScriptedWebsiteWorker()
{
    // The delay is looked up by target for every answer, failures included, and defaults to 0.
    m_server.setHandler([this](const RecordedRequest &r) {
        CannedAnswer a = answer(r);
        a.delayMs = delays.value(QString::fromLatin1(r.target), 0);
        return a;
    });
    m_backends.accounts.signInAs(QStringLiteral("u1"));
    // The first token issued maps to E1, so requests naming E1 pass the token check until
    // carryForeignToken replaces it.
    m_backends.accounts.token = tokenFor(kEnterpriseId);
}

void ScriptedWebsiteWorker::put(const ValueMap &fields) { m_backends.put(kEnterprises, kEnterpriseId, fields); }

ValueMap ScriptedWebsiteWorker::document() { return m_backends.read(kEnterprises, kEnterpriseId); }

void ScriptedWebsiteWorker::holdSite(const QString &siteId, bool ours)
{
    sites.insert(siteId, ours ? kEnterpriseId : QStringLiteral("E2"));
}

// Requests still name E1 while the token maps to E2, so every checked path answers 401.
void ScriptedWebsiteWorker::carryForeignToken() { m_backends.accounts.token = tokenFor(QStringLiteral("E2")); }

QString ScriptedWebsiteWorker::tokenFor(const QString &enterpriseId)
{
    // The number is the count of tokens already issued plus one, so the first call with "E1" gives
    // "jeton-1-E1". Tokens are never removed, so earlier ones stay valid.
    const QString token = QStringLiteral("jeton-") + QString::number(m_tokens.size() + 1) + u'-' + enterpriseId;
    m_tokens.insert(token, enterpriseId);
    return token;
}

CannedAnswer ScriptedWebsiteWorker::answer(const RecordedRequest &r)
{
    const QString path = QString::fromLatin1(r.target);
    // Failures win over everything, even /health, and need no token.
    if (failures.contains(path))
        return errorAnswer(500, failures.value(path));
    if (path == QLatin1String("/health"))
        return jsonAnswer(200, QJsonObject{{QStringLiteral("ok"), true},
                                           {QStringLiteral("stage"), QStringLiteral("essai")}});

    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString enterpriseId = body.value(QLatin1String("enterpriseId")).toString();
    const QByteArray authorization = r.headers.value("authorization");
    // mid(7) drops the seven characters of "Bearer ". An unknown token maps to an empty id, which
    // would equal a missing enterpriseId, so the empty check below refuses that pair as well.
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (!authorization.startsWith("Bearer ") || m_tokens.value(token) != enterpriseId || enterpriseId.isEmpty())
        return errorAnswer(401, QStringLiteral("Jeton refusé pour cette entreprise."));

    // Reads connected when called, so the three states and the connected flag always agree within
    // one answer.
    auto status = [this](const QString &domain) {
        return QJsonObject{{QStringLiteral("domain"), domain},
                           {QStringLiteral("domainCreated"), true},
                           {QStringLiteral("hostState"), connected ? "HOST_ACTIVE" : "HOST_UNHOSTED"},
                           {QStringLiteral("ownershipState"), connected ? "OWNERSHIP_ACTIVE" : "OWNERSHIP_PENDING"},
                           {QStringLiteral("certState"), connected ? "CERT_ACTIVE" : "CERT_VALIDATING"},
                           {QStringLiteral("connected"), connected},
                           {QStringLiteral("reconciling"), false},
                           {QStringLiteral("issues"), QJsonArray()},
                           {QStringLiteral("hostinger"), QJsonObject{{QStringLiteral("configured"), true}}}};
    };

    // Replies are served only after the token check passes. For a path containing "domain", the
    // asked domain is copied from the request body unless the reply names one.
    if (replies.contains(path)) {
        QJsonObject reply = replies.value(path);
        if (path.contains(QLatin1String("domain")) && !reply.contains(QLatin1String("domain")))
            reply.insert(QStringLiteral("domain"), body.value(QLatin1String("domain")).toString());
        return jsonAnswer(200, reply);
    }
    if (path == QLatin1String("/check-site")) {
        const QString siteId = body.value(QLatin1String("siteId")).toString();
        const QString owner = sites.value(siteId);
        // No owner means free; the caller's own enterprise holding it means free and current; any
        // other owner means taken.
        if (owner.isEmpty())
            return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), true},
                                               {QStringLiteral("isCurrentSite"), false}});
        if (owner == enterpriseId)
            return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), true},
                                               {QStringLiteral("isCurrentSite"), true}});
        return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), false},
                                           {QStringLiteral("isCurrentSite"), false},
                                           {QStringLiteral("error"), QStringLiteral("Ce nom est déjà pris.")}});
    }
    if (path == QLatin1String("/deploy-test")) {
        const QString siteId = body.value(QLatin1String("siteId")).toString();
        const QString domain = body.value(QLatin1String("customDomain")).toString();
        const QString owner = sites.value(siteId);
        // A site held by another enterprise is refused with 409. Otherwise the caller claims it,
        // and alreadyPublished is true only when it already held the id.
        if (!owner.isEmpty() && owner != enterpriseId)
            return errorAnswer(409, takenText);
        sites.insert(siteId, enterpriseId);
        QJsonObject reply{{QStringLiteral("siteId"), siteId},
                          {QStringLiteral("publicUrl"),
                           QStringLiteral("https://%1.%2").arg(siteId, hostingDefaultDomain())},
                          {QStringLiteral("alreadyPublished"), owner == enterpriseId},
                          {QStringLiteral("customDomain"), domain}};
        // When deploymentSendsStatus is false, the deployment reply carries no domainStatus.
        if (deploymentSendsStatus)
            reply.insert(QStringLiteral("domainStatus"), status(domain));
        return jsonAnswer(200, reply);
    }
    if (path == QLatin1String("/configure-domain") || path == QLatin1String("/domain-status"))
        return jsonAnswer(200, status(body.value(QLatin1String("domain")).toString()));
    if (path == QLatin1String("/update-site"))
        return jsonAnswer(200, QJsonObject{{QStringLiteral("updated"), true}});
    return errorAnswer(404, QStringLiteral("Chemin inconnu."));
}

// ------------------------------------------------------ the program's own

// Passes each request on to the worker as it came (its Host made the
// worker's own) and the worker's answer back byte for byte, one request per
// connection as the worker serves them; records the request first, and
// answers a failure itself or passes the request on late when the peer
// says so.
class LocalWebsiteWorkerPeer::Relay : public QObject {
public:
    // Port 0 lets the system pick a free port, which baseUrl() reports.
    Relay(WebsiteWorkerPeer &peer, quint16 workerPort) : m_peer(peer), m_workerPort(workerPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal may stand for several.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                take(socket);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void close() { m_server.close(); }
    QList<RecordedRequest> requests;

private:
    void take(QTcpSocket *client)
    {
        // Shared between the readyRead calls of one client, so a request that arrives in pieces
        // accumulates until takeRequest finds a whole one.
        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
            // Once a request is taken, further bytes on this connection are ignored, keeping one
            // request per connection.
            if (client->property("bv_taken").toBool())
                return;
            buffer->append(client->readAll());
            const std::optional<RecordedRequest> taken = takeRequest(*buffer);
            if (!taken)
                return;
            const RecordedRequest &request = *taken;
            client->setProperty("bv_taken", true);
            // Recorded before any failure or delay applies, so requests() also lists refused and
            // held-back requests.
            requests.append(request);
            QByteArray forwarded = request.method + ' ' + request.target + " HTTP/1.1\r\n";
            for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
                // The client's Host header is left out, and the worker's own Host goes last,
                // before the blank line and the body.
                if (it.key() != "host")
                    forwarded += it.key() + ": " + it.value() + "\r\n";
            }
            forwarded += "Host: 127.0.0.1:" + QByteArray::number(m_workerPort) + "\r\n\r\n" + request.body;

            const QString path = QString::fromLatin1(request.target);
            // The worker is never contacted for a failing path; the client gets the 500 and the
            // connection closes.
            if (m_peer.failures.contains(path)) {
                client->write(errorReply(500, m_peer.failures.value(path)));
                client->disconnectFromHost();
                return;
            }
            // Copies the forwarded bytes and opens a fresh worker connection for each request. The
            // worker socket is a child of the client, so it goes away with the client.
            const auto pass = [this, client, forwarded] {
                auto *worker = new QTcpSocket(client);
                connect(worker, &QTcpSocket::connected, worker, [worker, forwarded] { worker->write(forwarded); });
                // The worker's bytes reach the client as they arrive, not only at the end.
                connect(worker, &QTcpSocket::readyRead, client, [worker, client] { client->write(worker->readAll()); });
                // Flushes what is left from the worker, then closes the client, which then deletes
                // itself on disconnect.
                const auto done = [worker, client] {
                    client->write(worker->readAll());
                    client->disconnectFromHost();
                };
                connect(worker, &QTcpSocket::disconnected, client, done);
                // A remote close is left to the disconnected signal. Other errors, such as a
                // refused connection, end the client at once.
                connect(worker, &QTcpSocket::errorOccurred, client, [done](QAbstractSocket::SocketError error) {
                    if (error != QAbstractSocket::RemoteHostClosedError)
                        done();
                });
                worker->connectToHost(QHostAddress::LocalHost, m_workerPort);
            };
            const int delay = m_peer.delays.value(path, 0);
            // The timer uses the client as its context, so the delayed pass is dropped if the
            // client goes first.
            if (delay > 0)
                QTimer::singleShot(delay, client, pass);
            else
                pass();
        });
    }

    WebsiteWorkerPeer &m_peer;
    quint16 m_workerPort;
    QTcpServer m_server;
};

const QString LocalWebsiteWorkerPeer::kEmail = QStringLiteral("gerant@cafe.test");
const QString LocalWebsiteWorkerPeer::kOtherEmail = QStringLiteral("chef@baobab.test");

LocalWebsiteWorkerPeer::LocalWebsiteWorkerPeer()
{
    m_ours = m_fixture.addEnterprise(kEmail, QStringLiteral("Café du Marché"));
    m_other = m_fixture.addEnterprise(kOtherEmail, QStringLiteral("Restaurant Le Baobab"));
    // The snapshot that put() builds on.
    m_base = m_fixture.peek(kEnterprises, m_ours);
    m_fixture.signIn(kEmail);
    // The worker opens on its first use, as the page's would open it.
    m_fixture.backends().websiteWorkerBaseUrl();
    // Built after the worker has started, so the worker's port is known.
    m_relay = std::make_unique<Relay>(*this, m_fixture.worker().port());
}

LocalWebsiteWorkerPeer::~LocalWebsiteWorkerPeer() = default;

QString LocalWebsiteWorkerPeer::baseUrl() const { return m_relay->baseUrl(); }

QString LocalWebsiteWorkerPeer::publishingDomain() const
{
    // backends() is not const on the fixture, hence the const_cast in this const accessor.
    return const_cast<LocalWorkerFixture &>(m_fixture).backends().publishingDomain();
}

QString LocalWebsiteWorkerPeer::hostingDefaultDomain() const
{
    return const_cast<LocalWorkerFixture &>(m_fixture).backends().hostingDefaultDomain();
}

DocumentDatabase &LocalWebsiteWorkerPeer::database() { return *m_fixture.backends().database; }

AccountsBackend &LocalWebsiteWorkerPeer::accounts()
{
    // After carryForeignToken the page gets the foreign stub; before that it gets the fixture's
    // accounts.
    return m_foreign ? static_cast<AccountsBackend &>(*m_foreign) : *m_fixture.backends().accounts;
}

void LocalWebsiteWorkerPeer::put(const ValueMap &fields)
{
    // Fields are merged over the document as it was made, not over the current one. put({a})
    // followed by put({b}) leaves b but not a.
    ValueMap data = m_base;
    for (const auto &[key, value] : fields)
        data.insert(key, value);
    m_fixture.seed(kEnterprises, m_ours, data);
}

ValueMap LocalWebsiteWorkerPeer::document() { return m_fixture.peek(kEnterprises, m_ours); }

void LocalWebsiteWorkerPeer::holdSite(const QString &siteId, bool ours)
{
    // Published straight at the worker, by a member of the holding
    // enterprise, the way the page would send it.
    const WebsiteWorkerSettings settings{m_fixture.backends().websiteWorkerBaseUrl(), publishingDomain(),
                                         hostingDefaultDomain()};
    // The client reads the token of whoever is signed in when it sends, so the sign-in switch
    // below decides which member publishes.
    PartnerWebsiteWorkerService client(*m_fixture.backends().accounts, settings);
    if (!ours) {
        m_fixture.signOut();
        m_fixture.signIn(kOtherEmail);
    }
    // Drops the first eight characters of the site id: "site-01-cafe" gives "cafe." followed by
    // the publishing domain.
    const QString domain = siteId.mid(8) + u'.' + publishingDomain();
    const QString enterprise = ours ? m_ours : m_other;
    const QString name = ours ? QStringLiteral("Café du Marché") : QStringLiteral("Restaurant Le Baobab");
    await(client.deployTest(domain, enterprise, name, siteId));
    if (!ours) {
        m_fixture.signOut();
        m_fixture.signIn(kEmail);
    }
}

QStringList LocalWebsiteWorkerPeer::heldSites() const
{
    // A missing or unreadable registry gives an empty list; the ids come back in file order.
    QFile file(const_cast<LocalWorkerFixture &>(m_fixture).worker().registryFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    for (const QJsonValue &site :
         QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("sites")).toArray())
        ids << site.toObject().value(QStringLiteral("siteId")).toString();
    return ids;
}

void LocalWebsiteWorkerPeer::carryForeignToken()
{
    // A token of the other member's session, ended since; the member of
    // this enterprise is signed in again.
    m_fixture.signOut();
    m_fixture.signIn(kOtherEmail);
    // Taken while the other member is signed in, then kept after that session ends.
    const QString token = m_fixture.token();
    m_fixture.signOut();
    m_fixture.signIn(kEmail);
    m_foreign = std::make_unique<StubAccounts>();
    // The current user is the kEmail member again, so the stub shows that member while carrying
    // the other member's token.
    const std::optional<AuthUser> user = m_fixture.backends().accounts->currentUser();
    m_foreign->signInAs(user->uid, kEmail);
    m_foreign->token = token;
}

// Only the relay stops listening; the worker itself keeps running behind it.
void LocalWebsiteWorkerPeer::stop() { m_relay->close(); }

const QList<RecordedRequest> &LocalWebsiteWorkerPeer::requests() const { return m_relay->requests; }
