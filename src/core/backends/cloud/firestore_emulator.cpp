/*
 * Gives the emulator tools an accounts backend whose user is always "administrator" (its other two
 * fields empty), fills the operator placeholder into rules text, and loads rules with one PUT to
 * the emulator's securityRules endpoint that raises Failure unless the answer is 200.
 */
#include "backends/cloud/firestore_emulator.h"

#include "backends/http_client.h"
#include "base/failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace firestore_emulator {

std::optional<AuthUser> AdministratorAccounts::currentUser() const
{
    return AuthUser{QStringLiteral("administrator"), std::nullopt, std::nullopt};
}

// Every occurrence is replaced, in the caller's copy taken by value.
QString rulesFor(QString rulesText, const QString &operatorEnterpriseId)
{
    return rulesText.replace(QStringLiteral("OPERATOR_ENTERPRISE_ID"), operatorEnterpriseId);
}

QCoro::Task<void> loadRules(QString firestoreBaseUrl, QString projectId, QString rulesText)
{
    while (firestoreBaseUrl.endsWith(u'/'))
        firestoreBaseUrl.chop(1);
    HttpClient http;
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl(firestoreBaseUrl + QStringLiteral("/emulator/v1/projects/%1:securityRules").arg(projectId));
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const QJsonObject file{{QStringLiteral("name"), QStringLiteral("firestore.rules")},
                           {QStringLiteral("content"), rulesText}};
    const QJsonObject body{{QStringLiteral("rules"), QJsonObject{{QStringLiteral("files"), QJsonArray{file}}}}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = 20000;
    const HttpResponse response = co_await http.send(std::move(request));
    // The failure shows the emulator's body when it answered, otherwise the transport error.
    if (response.status != 200)
        throw Failure(QStringLiteral("L'émulateur Firestore a refusé les règles (%1) : %2")
                          .arg(response.status)
                          .arg(response.answered() ? QString::fromUtf8(response.body) : response.transportError()));
}

} // namespace firestore_emulator
