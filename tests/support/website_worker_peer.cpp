#include "support/website_worker_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

CannedAnswer jsonAnswer(int status, const QJsonObject &object)
{
    return CannedAnswer::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

CannedAnswer errorAnswer(int status, const QString &text)
{
    return jsonAnswer(status, QJsonObject{{QStringLiteral("error"), text}});
}

} // namespace

ScriptedWebsiteWorker::ScriptedWebsiteWorker()
{
    m_server.setHandler([this](const RecordedRequest &r) {
        CannedAnswer a = answer(r);
        a.delayMs = delays.value(QString::fromLatin1(r.target), 0);
        return a;
    });
}

QString ScriptedWebsiteWorker::tokenFor(const QString &enterpriseId)
{
    const QString token = QStringLiteral("jeton-") + QString::number(m_tokens.size() + 1) + u'-' + enterpriseId;
    m_tokens.insert(token, enterpriseId);
    return token;
}

QList<RecordedRequest> ScriptedWebsiteWorker::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_server.requests) {
        if (r.target == path)
            out.append(r);
    }
    return out;
}

CannedAnswer ScriptedWebsiteWorker::answer(const RecordedRequest &r)
{
    const QString path = QString::fromLatin1(r.target);
    if (failures.contains(path))
        return errorAnswer(500, failures.value(path));
    if (path == QLatin1String("/health"))
        return jsonAnswer(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("stage"), QStringLiteral("essai")}});

    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString enterpriseId = body.value(QLatin1String("enterpriseId")).toString();
    const QByteArray authorization = r.headers.value("authorization");
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (!authorization.startsWith("Bearer ") || m_tokens.value(token) != enterpriseId || enterpriseId.isEmpty())
        return errorAnswer(401, QStringLiteral("Jeton refusé pour cette entreprise."));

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

    if (replies.contains(path)) {
        QJsonObject reply = replies.value(path);
        if (path.contains(QLatin1String("domain")) && !reply.contains(QLatin1String("domain")))
            reply.insert(QStringLiteral("domain"), body.value(QLatin1String("domain")).toString());
        return jsonAnswer(200, reply);
    }
    if (path == QLatin1String("/check-site")) {
        const QString siteId = body.value(QLatin1String("siteId")).toString();
        const QString owner = sites.value(siteId);
        if (owner.isEmpty())
            return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("isCurrentSite"), false}});
        if (owner == enterpriseId)
            return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("isCurrentSite"), true}});
        return jsonAnswer(200, QJsonObject{{QStringLiteral("available"), false},
                                           {QStringLiteral("isCurrentSite"), false},
                                           {QStringLiteral("error"), QStringLiteral("Ce nom est déjà pris.")}});
    }
    if (path == QLatin1String("/deploy-test")) {
        const QString siteId = body.value(QLatin1String("siteId")).toString();
        const QString domain = body.value(QLatin1String("customDomain")).toString();
        const QString owner = sites.value(siteId);
        if (!owner.isEmpty() && owner != enterpriseId)
            return errorAnswer(409, takenText);
        sites.insert(siteId, enterpriseId);
        QJsonObject reply{{QStringLiteral("siteId"), siteId},
                          {QStringLiteral("publicUrl"), QStringLiteral("https://%1.%2").arg(siteId, hostingDefaultDomain())},
                          {QStringLiteral("alreadyPublished"), owner == enterpriseId},
                          {QStringLiteral("customDomain"), domain}};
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
