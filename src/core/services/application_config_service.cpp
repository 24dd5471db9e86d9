/*
 * Converts "EnterpriseApplications" documents to and from ApplicationConfig records, maps icon
 * names to stored, drawn and shown forms, and serves an enterprise's applications through the
 * shared document database. Reads build records with fromMap, which fills absent keys with
 * defaults and the clock's time. Writes store the 8 keys of toMap. Each database error is rethrown
 * as a Failure whose text names the operation, and changed() is emitted only after the awaited
 * write returns.
 */
#include "services/application_config_service.h"

#include "backends/backends.h"
#include "records/collections.h"

#include "records/enterprise_data.h"
#include "base/failure.h"
#include "records/record_fields.h"
#include "base/text.h"

#include <QDebug>

#include <algorithm>

namespace {

// ISO text or a database timestamp; anything else gives nothing.
std::optional<DateTime> parseDate(const Value &value)
{
    // Text is tried first, so a text value is never read as a timestamp; a value of any other kind
    // gives no date.
    if (const std::optional<QString> s = value.textIf())
        return DateTime::parse(*s);
    if (value.isTimestamp())
        return timestampToDateTime(value.toTimestamp());
    return std::nullopt;
}

} // namespace

ApplicationConfig ApplicationConfig::fromMap(const ValueMap &map, const QString &id, const Clock &clock)
{
    using namespace fields;
    ApplicationConfig a;
    a.id = id;
    a.enterpriseId = textOr(map, QStringLiteral("enterpriseId"), QString());
    a.name = textOr(map, QStringLiteral("name"), kDefaultName);
    a.description = textOr(map, QStringLiteral("description"), QString());
    a.url = textOr(map, QStringLiteral("url"), QString());
    // The stored icon is only trimmed and defaulted here, not checked against iconNames();
    // effectiveIconName() does that when the icon is drawn.
    a.iconName = normalizedIconName(textOr(map, QStringLiteral("iconName"), kDefaultIcon));
    a.isBlocked = flagOr(map, QStringLiteral("isBlocked"), false);
    // Each absent date asks the clock separately, so createdAt and updatedAt of one record can
    // differ by the time between the two calls.
    a.createdAt = parseDate(map.value(QStringLiteral("createdAt"))).value_or(clock.now());
    a.updatedAt = parseDate(map.value(QStringLiteral("updatedAt"))).value_or(clock.now());
    return a;
}

ValueMap ApplicationConfig::toMap() const
{
    // The id is not stored, and dates are always written as ISO text, so a date read from a
    // database timestamp is written back as text.
    return ValueMap{
        {QStringLiteral("enterpriseId"), enterpriseId},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("url"), url},
        {QStringLiteral("iconName"), iconName},
        {QStringLiteral("isBlocked"), isBlocked},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
    };
}

ApplicationConfig ApplicationConfig::copyWith(const DateTime &newUpdatedAt, const Changes &changes) const
{
    ApplicationConfig a = *this;
    a.name = changes.name.value_or(name);
    a.description = changes.description.value_or(description);
    a.url = changes.url.value_or(url);
    // The replacement goes through the same normalisation as fromMap: " web_rounded " becomes
    // "web_rounded", and "" becomes "apps_rounded".
    a.iconName = normalizedIconName(changes.iconName.value_or(iconName));
    a.isBlocked = changes.isBlocked.value_or(isBlocked);
    a.updatedAt = newUpdatedAt;
    return a;
}

QString ApplicationConfig::normalizedIconName(const QString &name)
{
    const QString trimmed = trimText(name);
    return trimmed.isEmpty() ? kDefaultIcon : trimmed;
}

const QStringList &ApplicationConfig::iconNames()
{
    static const QStringList names{
        QStringLiteral("apps_rounded"),
        QStringLiteral("web_rounded"),
        QStringLiteral("language_rounded"),
        QStringLiteral("dashboard_rounded"),
        QStringLiteral("vodarado_rounded"),
        QStringLiteral("shopping_bag_rounded"),
        QStringLiteral("assessment_rounded"),
        QStringLiteral("analytics_rounded"),
        QStringLiteral("account_balance_rounded"),
        QStringLiteral("payments_rounded"),
        QStringLiteral("work_rounded"),
        QStringLiteral("inventory_2_rounded"),
        QStringLiteral("receipt_long_rounded"),
        QStringLiteral("calendar_today_rounded"),
        QStringLiteral("event_rounded"),
        QStringLiteral("description_rounded"),
        QStringLiteral("folder_rounded"),
        QStringLiteral("cloud_rounded"),
        QStringLiteral("devices_rounded"),
        QStringLiteral("security_rounded"),
        QStringLiteral("settings_rounded"),
    };
    return names;
}

QString ApplicationConfig::effectiveIconName() const
{
    const QString trimmed = trimText(iconName);
    // contains() compares case-sensitively: " web_rounded" gives "web_rounded", while
    // "Web_rounded" gives "apps_rounded".
    return iconNames().contains(trimmed) ? trimmed : kDefaultIcon;
}

QString ApplicationConfig::iconGlyph(const QString &name)
{
    const QString trimmed = trimText(name);
    if (!iconNames().contains(trimmed))
        return QStringLiteral("apps");
    if (trimmed == QLatin1String("vodarado_rounded"))
        return QStringLiteral("business");
    // remove() drops every "_rounded" in the name: "inventory_2_rounded" is drawn as
    // "inventory_2".
    return QString(trimmed).remove(QStringLiteral("_rounded"));
}

QString ApplicationConfig::iconDisplayName(const QString &name)
{
    // Only the "vodarado_rounded" check trims; other names keep their blanks, so
    // "account_balance_rounded" shows as "account balance".
    if (trimText(name) == QLatin1String("vodarado_rounded"))
        return QStringLiteral("business");
    return QString(name).remove(QStringLiteral("_rounded")).replace(QLatin1Char('_'), QLatin1Char(' '));
}

ApplicationConfigService::ApplicationConfigService(Backends &backends, QObject *parent)
    : QObject(parent), m_backends(backends), m_db(*backends.database)
{
}

QCoro::Task<QList<ApplicationConfig>> ApplicationConfigService::getApplicationsForEnterprise(QString enterpriseId)
{
    QList<DocumentSnapshot> docs;
    try {
        Query query(kApplications);
        query.where(QStringLiteral("enterpriseId"), enterpriseId);
        // The query matches documents whose enterpriseId equals the given id exactly; an empty id
        // matches only documents with an empty enterpriseId.
        docs = co_await m_db.query(query);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to get applications: ") + errorText(e));
    }
    QList<ApplicationConfig> out;
    out.reserve(docs.size());
    for (const DocumentSnapshot &d : docs) {
        // A document that does not convert is left out and logged.
        try {
            // The run's clock from the backends supplies the time for absent or unreadable dates.
            out.append(ApplicationConfig::fromMap(d.data, d.id, *m_backends.clock));
        } catch (const std::exception &e) {
            qWarning().noquote()
                << QStringLiteral("Malformed document %1/%2 left out: %3").arg(kApplications, d.id, errorText(e));
        }
    }
    // Character-code order of the lower-cased names.
    std::stable_sort(out.begin(), out.end(), [](const ApplicationConfig &a, const ApplicationConfig &b) {
        return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
    });
    co_return out;
}

QCoro::Task<QString> ApplicationConfigService::createApplication(ApplicationConfig application)
{
    QString id;
    try {
        const ValueMap data = application.toMap();
        // The record's id is not in toMap(), so the database names the new document and that name
        // is returned.
        id = co_await m_db.add(kApplications, data);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to create application: ") + errorText(e));
    }
    // A failed add throws before this line, so listeners hear only of stored changes.
    Q_EMIT changed();
    co_return id;
}

QCoro::Task<void> ApplicationConfigService::updateApplication(ApplicationConfig application)
{
    try {
        const ValueMap data = application.toMap();
        // The document is the one named by application.id, and all 8 keys are sent, createdAt
        // included.
        co_await m_db.update(kApplications, application.id, data);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update application: ") + errorText(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> ApplicationConfigService::deleteApplication(QString applicationId)
{
    try {
        co_await m_db.remove(kApplications, applicationId);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to delete application: ") + errorText(e));
    }
    Q_EMIT changed();
}
