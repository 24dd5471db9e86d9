/*
 * HTTP client of the website worker. Each operation builds a JSON body and sends it through
 * authorizedPost. That method first checks the settings, the signed-in user and the ID token, then
 * posts with a bearer header and redirects off. decodeResponse turns the reply into a ValueMap for
 * 2xx statuses and into a failure otherwise. checkHealth sends an unauthenticated request to
 * "/health". Replies become Values through fromJson. Failures come as state failures for setup or
 * sign-in, format failures for unreadable or unconfirmed replies, exceptions carrying the worker's
 * own error text, and transport failures when nothing answered.
 */
#include "services/partner_website_worker_service.h"

#include "backends/accounts_backend.h"
#include "backends/http_client.h"
#include "base/failure.h"
#include "base/value_codec.h"
#include "records/record_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

const QString PartnerWebsiteWorkerService::kNotConfiguredText =
    QStringLiteral("Le service de publication n'est pas configuré sur cette installation.");
const QString PartnerWebsiteWorkerService::kSignInText =
    QStringLiteral("Connecte-toi pour gérer le site de ton entreprise.");
const QString PartnerWebsiteWorkerService::kNoTokenText =
    QStringLiteral("La session Firebase ne fournit aucun jeton valide.");
// The message used when a failing reply carries no "error" field.
const QString PartnerWebsiteWorkerService::kFallbackErrorText = QStringLiteral("Échec du déploiement de test.");
const QString PartnerWebsiteWorkerService::kInvalidReplyText = QStringLiteral("Réponse du Worker invalide.");
const QString PartnerWebsiteWorkerService::kInvalidHealthText = QStringLiteral("Réponse /health du Worker invalide.");
const QString PartnerWebsiteWorkerService::kUpdateNotConfirmedText =
    QStringLiteral("Le Worker n\u2019a pas confirmé la mise à jour du site.");
const QString PartnerWebsiteWorkerService::kUnknownStageText = QStringLiteral("étape inconnue");

namespace {

// Declared ahead because fromJson and fromJsonObject call each other for nested objects.
Value fromJson(const QJsonValue &v);

ValueMap fromJsonObject(const QJsonObject &object)
{
    ValueMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return map;
}

Value fromJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 in size become integers, and other numbers stay doubles. For
        // example, 3.0 gives qint64 3, 2.5 stays 2.5, and 1e16 stays a double.
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return qint64(d);
        return d;
    }
    case QJsonValue::String: return v.toString();
    case QJsonValue::Array: {
        ValueList list;
        for (const QJsonValue &e : v.toArray())
            list.append(fromJson(e));
        return list;
    }
    case QJsonValue::Object: return fromJsonObject(v.toObject());
    // JSON null, and any other type, becomes an empty Value.
    default: return Value();
    }
}

// The reply's body parsed: its object, or none for JSON of another kind (a
// list, a text, a number). Text that is not JSON at all raises a format
// failure with the reader's own words. Qt's reader refuses a top-level
// scalar as it refuses broken text, so a refusal is tried again inside a
// list to tell the two apart.
std::optional<ValueMap> parseReply(const HttpResponse &response)
{
    // The body is decoded by the charset in its Content-Type before parsing.
    const std::optional<QString> text = decodeBodyText(response.body, response.header("Content-Type"));
    if (!text)
        throw Failure::format(QStringLiteral("The reply's bytes do not match its character set."));
    const QByteArray utf8 = text->toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? std::optional<ValueMap>(fromJsonObject(document.object())) : std::nullopt;
    QJsonParseError wrappedError;
    // Example: if the reader refuses the top-level text "ok", then ["ok"] parses with one element,
    // so the reply counts as valid but not an object. Broken text such as {"a": fails both parses.
    // Text such as 1,2 wraps to a list of two and also raises. In both cases the message carries
    // the first parse's error and offset.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return std::nullopt;
    throw Failure::format(QStringLiteral("Invalid JSON: %1 at offset %2.").arg(error.errorString()).arg(error.offset));
}

bool isTrue(const ValueMap &map, const QString &key)
{
    // Only a boolean true counts; the text "true" or the number 1 reads as false.
    const Value *v = map.find(key);
    return v && v->isBool() && v->toBool();
}

// Reading a reply: the object of a success, the worker's failure for any
// other status.
ValueMap decodeResponse(const HttpResponse &response)
{
    const std::optional<ValueMap> object = parseReply(response);
    // A non-object reply raises this even on an error status, before the status is looked at.
    if (!object)
        throw Failure::format(PartnerWebsiteWorkerService::kInvalidReplyText);
    if (response.status >= 200 && response.status < 300)
        return *object;
    const Value *error = fields::present(*object, QStringLiteral("error"));
    // The worker's "error" value is shown as text whatever its kind. The fallback text is used
    // only when the key is absent.
    throw Failure::exception(error ? error->textForm() : PartnerWebsiteWorkerService::kFallbackErrorText);
}

void requireAnswer(const HttpResponse &response)
{
    // A request that got no HTTP answer raises its transport error before any status or body is
    // read.
    if (!response.answered())
        throw Failure(response.transportError());
}

} // namespace

WebsiteWorkerSettings WebsiteWorkerSettings::from(const InstallationSettings &settings)
{
    return {settings.websiteWorkerBaseUrl.trimmed(), settings.publishingDomain.trimmed(),
            settings.hostingDefaultDomain.trimmed()};
}

bool WebsiteWorkerSettings::isUsable() const
{
    // Both domains are required, and blank counts as missing.
    if (publishingDomain.trimmed().isEmpty() || hostingDefaultDomain.trimmed().isEmpty())
        return false;
    const QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    if (baseUrl.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

PartnerWebsiteWorkerService::PartnerWebsiteWorkerService(AccountsBackend &accounts, WebsiteWorkerSettings settings,
                                                         QNetworkAccessManager *manager)
    : m_accounts(accounts), m_settings(std::move(settings)), m_http(std::make_unique<HttpClient>(manager))
{
}

PartnerWebsiteWorkerService::~PartnerWebsiteWorkerService() = default;

void PartnerWebsiteWorkerService::requireConfigured() const
{
    if (!m_settings.isUsable())
        throw Failure::state(kNotConfiguredText);
}

QUrl PartnerWebsiteWorkerService::endpoint(const QString &path) const
{
    return QUrl(m_settings.baseUrl.trimmed()).resolved(QUrl(path));
}

QCoro::Task<ValueMap> PartnerWebsiteWorkerService::authorizedPost(QString path, ValueMap body, int deadlineMs)
{
    // Configuration, sign-in and token are all checked before anything is sent, so a missing one
    // never reaches the network.
    requireConfigured();
    if (!m_accounts.currentUser())
        throw Failure::state(kSignInText);
    const QString token = co_await m_accounts.idToken();
    if (token.trimmed().isEmpty())
        throw Failure::state(kNoTokenText);

    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(path);
    // The token is sent as a bearer credential, and the body is JSON.
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
    request.body = codec::toJson(body).toUtf8();
    // The same limit is set both as the timeout and as the overall deadline.
    request.timeoutMs = deadlineMs;
    request.deadlineMs = deadlineMs;
    // With redirects off, a 3xx reply is not followed. It goes through decodeResponse like any
    // non-2xx status and raises.
    request.followRedirects = false;
    const HttpResponse response = co_await m_http->send(std::move(request));
    requireAnswer(response);
    co_return decodeResponse(response);
}

QCoro::Task<SiteAvailabilityResult> PartnerWebsiteWorkerService::checkSiteAvailability(QString enterpriseId,
                                                                                       QString siteId)
{
    ValueMap body{{QStringLiteral("enterpriseId"), enterpriseId}, {QStringLiteral("siteId"), siteId}};
    const QString path = QStringLiteral("/check-site");
    const ValueMap reply = co_await authorizedPost(path, std::move(body), m_deadlines.checkSite);
    SiteAvailabilityResult result;
    // Flags the worker left out read as false.
    result.available = isTrue(reply, QStringLiteral("available"));
    result.isCurrentSite = isTrue(reply, QStringLiteral("isCurrentSite"));
    result.error = fields::optionalText(reply, QStringLiteral("error"));
    fields::optionalText(reply, QStringLiteral("currentUrl")); // must be text when present
    co_return result;
}

QCoro::Task<WorkerDeploymentResult> PartnerWebsiteWorkerService::deployTest(QString customDomain, QString enterpriseId,
                                                                            QString name, QString siteId)
{
    ValueMap body{{QStringLiteral("enterpriseId"), enterpriseId},
                  {QStringLiteral("siteId"), siteId},
                  {QStringLiteral("customDomain"), customDomain},
                  {QStringLiteral("name"), name}};
    const QString path = QStringLiteral("/deploy-test");
    const ValueMap reply = co_await authorizedPost(path, std::move(body), m_deadlines.deployTest);
    WorkerDeploymentResult result;
    // When the reply omits them, the site id and custom domain default to the values that were
    // sent.
    result.siteId = fields::textOr(reply, QStringLiteral("siteId"), siteId);
    // "publicUrl" is preferred, then "url", then empty.
    if (auto url = fields::optionalText(reply, QStringLiteral("publicUrl")))
        result.publicUrl = *url;
    else
        result.publicUrl = fields::textOr(reply, QStringLiteral("url"), QString());
    result.alreadyPublished = isTrue(reply, QStringLiteral("alreadyPublished"));
    result.customDomain = fields::textOr(reply, QStringLiteral("customDomain"), customDomain);
    const Value *status = reply.find(QStringLiteral("domainStatus"));
    // The domain status is read only when the reply holds it as an object. Otherwise the result
    // keeps its default.
    if (const ValueMap *map = status ? status->mapIf() : nullptr)
        result.domainStatus = WebsiteDomainStatus::fromMap(*map);
    co_return result;
}

QCoro::Task<WebsiteDomainStatus> PartnerWebsiteWorkerService::configureDomain(QString domain, QString enterpriseId)
{
    ValueMap body{{QStringLiteral("enterpriseId"), enterpriseId}, {QStringLiteral("domain"), domain}};
    const QString path = QStringLiteral("/configure-domain");
    const ValueMap reply = co_await authorizedPost(path, std::move(body), m_deadlines.configureDomain);
    // The whole reply object is the domain status.
    co_return WebsiteDomainStatus::fromMap(reply);
}

QCoro::Task<WebsiteDomainStatus> PartnerWebsiteWorkerService::refreshDomainStatus(QString domain, QString enterpriseId)
{
    ValueMap body{{QStringLiteral("enterpriseId"), enterpriseId}, {QStringLiteral("domain"), domain}};
    const QString path = QStringLiteral("/domain-status");
    const ValueMap reply = co_await authorizedPost(path, std::move(body), m_deadlines.domainStatus);
    co_return WebsiteDomainStatus::fromMap(reply);
}

QCoro::Task<void> PartnerWebsiteWorkerService::updatePublishedSite(QString enterpriseId)
{
    ValueMap body{{QStringLiteral("enterpriseId"), enterpriseId}};
    const QString path = QStringLiteral("/update-site");
    const ValueMap reply = co_await authorizedPost(path, std::move(body), m_deadlines.updateSite);
    // A 2xx reply without a boolean "updated" true still counts as a failure.
    if (!isTrue(reply, QStringLiteral("updated")))
        throw Failure::format(kUpdateNotConfirmedText);
}

QCoro::Task<QString> PartnerWebsiteWorkerService::checkHealth()
{
    // Only the configuration is checked here; no sign-in or token is needed.
    requireConfigured();
    HttpRequest request;
    request.url = endpoint(QStringLiteral("/health"));
    request.timeoutMs = m_deadlines.health;
    request.deadlineMs = m_deadlines.health;
    request.followRedirects = false;
    const HttpResponse response = co_await m_http->send(std::move(request));
    requireAnswer(response);
    // The check wants exactly 200, not any 2xx. It runs before parsing, so a failing status is
    // reported whatever the body holds.
    if (response.status != 200)
        throw Failure::exception(QStringLiteral("Le Worker a répondu HTTP %1.").arg(response.status));
    const std::optional<ValueMap> object = parseReply(response);
    if (!object || !isTrue(*object, QStringLiteral("ok")))
        throw Failure::format(kInvalidHealthText);
    // A healthy reply without a "stage" field yields the unknown-stage text.
    co_return fields::textOr(*object, QStringLiteral("stage"), kUnknownStageText);
}
