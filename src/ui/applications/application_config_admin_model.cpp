/*
 * Holds the applications page's data and runs its reads and writes through FirestoreService and
 * ApplicationConfigService. load reads the enterprises first, then awaits loadApplications for
 * each in turn; that call replaces one enterprise's slice of m_applications. The query, sort and
 * count methods only read m_enterprises and m_applications. After each await a QPointer check
 * keeps a destroyed model from being touched, and m_load's token lets a newer load stop an older
 * one. Each state change emits changed.
 */
#include "applications/application_config_admin_model.h"

#include "base/failure.h"
#include "base/text.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

ApplicationConfigAdminModel::ApplicationConfigAdminModel(FirestoreService &firestore,
                                                         ApplicationConfigService &applications,
                                                         QString operatorEnterpriseId, const Clock &clock,
                                                         QObject *parent)
    : QObject(parent), m_firestore(firestore), m_service(applications), m_operatorId(std::move(operatorEnterpriseId)),
      m_clock(clock)
{
}

void ApplicationConfigAdminModel::loadFailed(const QString &error)
{
    m_load.fail(error);
    m_error = error;
    Q_EMIT changed();
}

// An empty operator id matches no enterprise, so with none set every user takes the non-operator
// path.
bool ApplicationConfigAdminModel::isOperator(const QString &enterpriseId) const
{
    return !m_operatorId.isEmpty() && enterpriseId == m_operatorId;
}

void ApplicationConfigAdminModel::setError(const std::optional<QString> &error)
{
    m_error = error;
    Q_EMIT changed();
}

QList<ApplicationConfig> ApplicationConfigAdminModel::applicationsOf(const QString &enterpriseId) const
{
    QList<ApplicationConfig> out;
    for (const ApplicationConfig &a : m_applications)
        if (a.enterpriseId == enterpriseId)
            out.append(a);
    return out;
}

QCoro::Task<void> ApplicationConfigAdminModel::load()
{
    QPointer<ApplicationConfigAdminModel> self(this);
    // restart gives this run its token. current() turns false once a later load restarts m_load or
    // the model is gone; self is tested first so a destroyed model's m_load is never read.
    const quint64 mine = m_load.restart();
    const auto current = [&] { return self && m_load.current(mine); };
    m_error.reset();
    Q_EMIT changed();
    QList<EnterpriseData> list;
    try {
        // No enterprise of one's own leaves the list empty; an operator gets the linked
        // enterprises minus the operator's own.
        std::optional<EnterpriseData> own = co_await m_firestore.getEnterpriseData();
        if (!current())
            co_return;
        if (own && isOperator(own->id)) {
            const QList<EnterpriseData> linked = co_await m_firestore.getPartnerLinkedEnterprises();
            if (!current())
                co_return;
            for (const EnterpriseData &e : linked)
                if (!isOperator(e.id))
                    list.append(e);
        } else if (own) {
            list.append(*own);
        }
    } catch (const std::exception &e) {
        // A failure from a superseded load is dropped so it cannot overwrite the newer load's
        // state.
        if (current())
            loadFailed(errorText(e));
        co_return;
    }
    // The list is replaced only after the reads succeed. m_applications keeps its earlier entries
    // until each enterprise is read again.
    m_enterprises = list;
    m_load.succeed();
    // Only a load that finds the set of open cards empty opens one, the first enterprise;
    // otherwise the open cards are kept.
    if (m_expanded.isEmpty() && !list.isEmpty())
        m_expanded.insert(list.first().id);
    Q_EMIT changed();
    // The reads run one after another, one await per enterprise; a newer load ends this loop at
    // its next check.
    for (const EnterpriseData &e : list) {
        const QString id = e.id;
        co_await loadApplications(id);
        if (!current())
            co_return;
    }
}

QCoro::Task<void> ApplicationConfigAdminModel::loadApplications(QString enterpriseId)
{
    QPointer<ApplicationConfigAdminModel> self(this);
    QList<ApplicationConfig> fetched;
    std::optional<QString> failure;
    try {
        // A failure still falls through: the enterprise's old applications are removed and the
        // empty fetched list is appended, so it shows none.
        fetched = co_await m_service.getApplicationsForEnterprise(enterpriseId);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // Only the model's existence is checked here, so whichever call for an enterprise finishes
    // last sets its applications.
    if (!self)
        co_return;
    m_applications.removeIf([&](const ApplicationConfig &a) { return a.enterpriseId == enterpriseId; });
    m_applications.append(fetched);
    // A successful read leaves m_error as it was; only a failure sets it.
    if (failure)
        m_error = failure;
    Q_EMIT changed();
}

QList<EnterpriseData> ApplicationConfigAdminModel::sortByApplicationCount(QList<EnterpriseData> enterprises) const
{
    QHash<QString, int> counts;
    for (const ApplicationConfig &a : m_applications)
        ++counts[a.enterpriseId];
    // stable_sort keeps the input order for exact ties. Names are lower-cased before the
    // case-sensitive compare, so "alpha" comes before "Beta", and UTF-16 code order puts "é" after
    // "z".
    std::stable_sort(enterprises.begin(), enterprises.end(), [&](const EnterpriseData &a, const EnterpriseData &b) {
        const int ca = counts.value(a.id), cb = counts.value(b.id);
        if (ca != cb)
            return ca > cb;
        return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
    });
    return enterprises;
}

void ApplicationConfigAdminModel::setQuery(const QString &query)
{
    m_query = query;
    Q_EMIT changed();
}

QList<EnterpriseData> ApplicationConfigAdminModel::shownEnterprises() const
{
    const QString query = trimText(m_query).toLower();
    QList<EnterpriseData> shown;
    for (const EnterpriseData &e : m_enterprises) {
        if (isOperator(e.id))
            continue;
        // The fields are joined with spaces, so a query spanning two of them, such as the end of
        // the name and the start of the id, matches here but not in offeredEnterprises.
        const QString haystack = (e.name + QLatin1Char(' ') + e.id + QLatin1Char(' ') + e.sector).toLower();
        if (query.isEmpty() || haystack.contains(query))
            shown.append(e);
    }
    return sortByApplicationCount(shown);
}

QList<EnterpriseData> ApplicationConfigAdminModel::offeredEnterprises(const QString &search) const
{
    const QString query = trimText(search).toLower();
    QList<EnterpriseData> offered;
    for (const EnterpriseData &e : m_enterprises) {
        if (isOperator(e.id))
            continue;
        if (query.isEmpty() || e.name.toLower().contains(query) || e.id.toLower().contains(query)
            || e.sector.toLower().contains(query))
            offered.append(e);
    }
    return sortByApplicationCount(offered);
}

QString ApplicationConfigAdminModel::initialEnterpriseId(const QString &given) const
{
    if (!given.isEmpty())
        return given;
    // The fallback is the first enterprise in load order, not the sorted order the cards show.
    return m_enterprises.isEmpty() ? QString() : m_enterprises.first().id;
}

ApplicationConfigAdminModel::Counts ApplicationConfigAdminModel::counts() const
{
    Counts c;
    c.enterprises = m_enterprises.size();
    c.applications = m_applications.size();
    // Each application counts in exactly one of active and blocked, so active plus blocked equals
    // applications.
    for (const ApplicationConfig &a : m_applications)
        ++(a.isBlocked ? c.blocked : c.active);
    return c;
}

void ApplicationConfigAdminModel::toggle(const QString &enterpriseId)
{
    // remove gives true when the card was open; otherwise it is opened.
    if (!m_expanded.remove(enterpriseId))
        m_expanded.insert(enterpriseId);
    Q_EMIT changed();
}

bool ApplicationConfigAdminModel::hasActive(const QString &enterpriseId) const
{
    return std::any_of(m_applications.begin(), m_applications.end(),
                       [&](const ApplicationConfig &a) { return a.enterpriseId == enterpriseId && !a.isBlocked; });
}

QString ApplicationConfigAdminModel::countLine(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("Aucune application configurée");
    // 1 gives "1 application configurée"; 3 gives "3 applications configurées".
    return QString::number(count) + QStringLiteral(" application")
           + (count == 1 ? QStringLiteral(" configurée") : QStringLiteral("s configurées"));
}

QString ApplicationConfigAdminModel::sectorText(const QString &sector)
{
    return sector.isEmpty() ? QStringLiteral("Sans secteur") : sector;
}

QCoro::Task<bool> ApplicationConfigAdminModel::create(QString targetEnterpriseId, QString iconName)
{
    QPointer<ApplicationConfigAdminModel> self(this);
    const QString name = trimText(m_draft.name);
    const QString url = trimText(m_draft.url);
    // The checks run on trimmed text, so a field of spaces alone fails and nothing is written. The
    // enterprise id is checked trimmed but stored as given.
    if (trimText(targetEnterpriseId).isEmpty() || name.isEmpty() || url.isEmpty()) {
        setError(kInvalidCreate);
        co_return false;
    }
    ApplicationConfig record;
    record.enterpriseId = targetEnterpriseId;
    record.name = name;
    record.description = trimText(m_draft.description);
    record.url = url;
    record.iconName = ApplicationConfig::normalizedIconName(iconName);
    record.isBlocked = false;
    // Both timestamps take the same instant.
    record.createdAt = record.updatedAt = m_clock.now();
    try {
        co_await m_service.createApplication(record);
    } catch (const std::exception &e) {
        if (self)
            setError(errorText(e));
        co_return false;
    }
    if (!self)
        co_return false;
    // The draft is emptied only after a successful write with the model still alive; a failed
    // create keeps the typed fields.
    m_draft = Draft{};
    m_error.reset();
    // loadApplications never raises and writes a failed reread into the banner itself, yet create
    // still returns true because the write succeeded.
    co_await loadApplications(targetEnterpriseId);
    co_return true;
}

std::optional<QString> ApplicationConfigAdminModel::editFault(const QString &name, const QString &url)
{
    if (trimText(name).isEmpty() || trimText(url).isEmpty())
        return kInvalidEdit;
    return std::nullopt;
}

QCoro::Task<bool> ApplicationConfigAdminModel::edit(ApplicationConfig application, QString name, QString description,
                                                    QString url, QString iconName)
{
    QPointer<ApplicationConfigAdminModel> self(this);
    // No banner text is set on this early return; editFault gives the message to whoever asks it.
    if (editFault(name, url))
        co_return false;
    const QString trimmedName = trimText(name);
    const QString trimmedUrl = trimText(url);
    ApplicationConfig::Changes changes;
    changes.name = trimmedName;
    changes.description = trimText(description);
    changes.url = trimmedUrl;
    changes.iconName = ApplicationConfig::normalizedIconName(iconName);
    const ApplicationConfig updated = application.copyWith(m_clock.now(), changes);
    // The row shows the new values while the write runs.
    std::optional<ApplicationConfig> stored;
    // Every entry with this id is replaced; the previous value of the last match is kept for
    // restoring.
    for (ApplicationConfig &a : m_applications) {
        if (a.id == application.id) {
            stored = a;
            a = updated;
        }
    }
    Q_EMIT changed();
    try {
        co_await m_service.updateApplication(updated);
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        // A refused write leaves the stored values: the row shows them again.
        if (stored) {
            // Only rows still equal to updated are restored, so a row that a reload changed
            // meanwhile keeps its newer values.
            for (ApplicationConfig &a : m_applications)
                if (a.id == application.id && a == updated)
                    a = *stored;
        }
        setError(errorText(e));
        co_return false;
    }
    if (!self)
        co_return false;
    co_await loadApplications(application.enterpriseId);
    if (!self)
        co_return false;
    // Cleared after the reread, so even a failed reread leaves no banner after a successful edit.
    m_error.reset();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<std::optional<QString>> ApplicationConfigAdminModel::toggleBlocked(ApplicationConfig application)
{
    QPointer<ApplicationConfigAdminModel> self(this);
    ApplicationConfig::Changes changes;
    // Only isBlocked flips. Unlike edit, the row is not changed before the write; the reread after
    // it shows the new state.
    changes.isBlocked = !application.isBlocked;
    const ApplicationConfig updated = application.copyWith(m_clock.now(), changes);
    try {
        co_await m_service.updateApplication(updated);
    } catch (const std::exception &e) {
        if (self)
            setError(errorText(e));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_await loadApplications(application.enterpriseId);
    if (!self)
        co_return std::nullopt;
    co_return updated.isBlocked ? QStringLiteral("Application bloquée.") : QStringLiteral("Application débloquée.");
}

QCoro::Task<void> ApplicationConfigAdminModel::remove(QString applicationId)
{
    QPointer<ApplicationConfigAdminModel> self(this);
    try {
        co_await m_service.deleteApplication(applicationId);
    } catch (const std::exception &e) {
        if (self)
            setError(errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    // After a delete only the local list is trimmed; the enterprise is not read again.
    m_applications.removeIf([&](const ApplicationConfig &a) { return a.id == applicationId; });
    Q_EMIT changed();
}

QStringList ApplicationConfigAdminModel::matchingIcons(const QString &search)
{
    const QString query = trimText(search).toLower();
    QStringList out;
    // Catalogue order is kept; an empty query returns every name.
    for (const QString &name : ApplicationConfig::iconNames()) {
        if (query.isEmpty() || name.toLower().contains(query)
            || ApplicationConfig::iconDisplayName(name).toLower().contains(query))
            out.append(name);
    }
    return out;
}
