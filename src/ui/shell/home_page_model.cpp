/*
 * Loads the signed-in account's enterprise and, by mode, either its partner record and
 * applications or its employees, partners and expenses, then derives the frame's values from what
 * it holds. Each load takes a generation from m_load and drops its results if a later load began
 * or the model is gone. A completed load bumps m_refreshKey and emits changed, which the page
 * reads to rebuild. In partner mode a single-shot timer emits changed again at the partner's
 * go-live instant. A signal from the applications service reloads only the application list, under
 * its own generation counter.
 */
#include "shell/home_page_model.h"

#include "base/failure.h"
#include "kit/startup_probe.h"
#include "shell/sections.h"

#include <QDebug>

HomePageModel::HomePageModel(UiContext &ctx, bool partnerMode, const Clock &clock, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_clock(clock), m_partnerMode(partnerMode),
      m_sectionId(sections::home(partnerMode).id), m_self(this)
{
    if (m_ctx.applicationConfig)
        connect(m_ctx.applicationConfig, &ApplicationConfigService::changed, this,
                &HomePageModel::onApplicationsChanged);
    // Single-shot: each step is armed by schedulePartnerSetupRefresh, never repeated by the timer
    // itself.
    m_setupTimer.setSingleShot(true);
    // With 20-day steps, a target 50 days away times out after 20 days, re-arms for the 30 left
    // (capped again to 20), then for the last 10. Only then is the target cleared and changed
    // emitted, so setupLocked turns false in the frame.
    connect(&m_setupTimer, &QTimer::timeout, this, [this] {
        // Not there yet (a long wait goes in steps): arm the next step.
        if (m_setupTarget && m_clock.now().isBefore(*m_setupTarget)) {
            schedulePartnerSetupRefresh(m_setupTarget);
            return;
        }
        m_setupTarget.reset();
        Q_EMIT changed();
    });
}

HomePageModel::~HomePageModel() { m_setupTimer.stop(); }

QCoro::Task<LoadOutcome> HomePageModel::load()
{
    QPointer<HomePageModel> self(this);
    // restart hands out the generation that current() compares against. Emitting changed at once
    // lets the page show the loading state, and in partner mode setupLocked turns true.
    const quint64 generation = m_load.restart();
    Q_EMIT changed();
    // Applies a result only while the page is there and no later load began.
    const auto current = [self, generation] { return self && self->m_load.current(generation); };

    try {
        const auto enterprise = co_await m_ctx.firestore->getEnterpriseData();
        // Checked after every await: a stale load, or one whose model is gone, returns without
        // touching any member.
        if (!current())
            co_return LoadOutcome{};
        // No enterprise: the failure text goes into the load state, and enterpriseGone follows
        // changed. The records of an earlier load stay as they were.
        if (!enterprise) {
            m_load.fail(noEnterpriseText());
            Q_EMIT changed();
            Q_EMIT enterpriseGone();
            co_return LoadOutcome{false, noEnterpriseText(), true};
        }
        const QString id = enterprise->id;
        if (m_partnerMode) {
            const auto partner = co_await m_ctx.firestore->getPartnerForEnterprise(id);
            if (!current())
                co_return LoadOutcome{};
            // Stays empty when there is no application service.
            QList<ApplicationConfig> applications;
            if (m_ctx.applicationConfig)
                applications = co_await m_ctx.applicationConfig->getApplicationsForEnterprise(id);
            if (!current())
                co_return LoadOutcome{};
            // Members are assigned together only after every read has come back, so the page never
            // sees a half-loaded partner state. The enterprise's landing page replaces whatever
            // section was chosen.
            m_enterprise = enterprise;
            m_partner = partner;
            m_applications = applications;
            m_partnerNavigationOrder = enterprise->partnerNavigationOrder;
            m_sectionId = enterprise->partnerLandingPage;
            m_load.succeed();
            ++m_refreshKey;
            Q_EMIT changed();
            // Re-armed on each partner load. A missing partner or target date cancels any armed
            // step.
            schedulePartnerSetupRefresh(partner ? partner->targetDate : std::nullopt);
        } else {
            // All three tasks are made before the first co_await. The current check runs once,
            // after all three results are in.
            auto employeesTask = m_ctx.firestore->getEmployees(id);
            auto partnersTask = m_ctx.firestore->getPartners(id);
            auto expensesTask = m_ctx.firestore->getExpenses(id);
            const QList<Employee> employees = co_await employeesTask;
            const QList<Partner> partners = co_await partnersTask;
            const QList<Expense> expenses = co_await expensesTask;
            StartupProbe::mark("home data");
            if (!current())
                co_return LoadOutcome{};
            m_enterprise = enterprise;
            m_employees = employees;
            m_partners = partners;
            m_expenses = expenses;
            m_load.succeed();
            ++m_refreshKey;
            Q_EMIT changed();
        }
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        qDebug().noquote() << QStringLiteral("Main page load failed: ") + error;
        if (current()) {
            m_load.fail(error);
            Q_EMIT changed();
        }
        co_return LoadOutcome{false, error};
    }
    co_return LoadOutcome{};
}

QString HomePageModel::displayName() const
{
    // Falls back from the account's non-empty display name to the enterprise's non-empty name,
    // then to the fixed label.
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    if (user && user->displayName && !user->displayName->isEmpty())
        return *user->displayName;
    if (m_enterprise && !m_enterprise->name.isEmpty())
        return m_enterprise->name;
    return QStringLiteral("Admin");
}

QString HomePageModel::email() const
{
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    if (user && user->email)
        return *user->email;
    const QString fallback = m_ctx.settings().fallbackEmail.trimmed();
    // An installation without a fallback address says so rather than
    // leaving a blank in the support message.
    return fallback.isEmpty() ? QStringLiteral("non renseignée") : fallback;
}

bool HomePageModel::isOwner() const
{
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    // False without a signed-in user or a loaded enterprise.
    return user && m_enterprise && m_enterprise->userId == user->uid;
}

// Partner mode asks whether a partner record was loaded; enterprise mode asks whether the
// enterprise has at least one partner.
bool HomePageModel::showWebsite() const { return m_partnerMode ? m_partner.has_value() : !m_partners.isEmpty(); }

bool HomePageModel::setupLocked() const
{
    if (!m_partnerMode)
        return false;
    // While a load runs, a partner's frame is locked whatever the previous target date was.
    // Afterwards only a target date still in the future locks it.
    if (m_load.loading())
        return true;
    return m_partner && m_partner->targetDate && m_clock.now().isBefore(*m_partner->targetDate);
}

QList<NavigationItem> HomePageModel::applicationItems() const
{
    QList<NavigationItem> items;
    if (setupLocked())
        return items;
    for (const ApplicationConfig &app : m_applications) {
        NavigationItem item;
        // A blocked application shows the lock icon and a suffixed label in place of its own glyph
        // and name.
        item.icon = app.isBlocked ? QStringLiteral("lock_rounded") : app.glyph();
        item.label = app.isBlocked ? app.name + QStringLiteral(" • Bloquée") : app.name;
        // The "app_" prefix is what navigate recognises and strips to find the application again.
        item.id = QStringLiteral("app_") + app.id;
        item.locked = app.isBlocked;
        items.append(item);
    }
    return items;
}

DesktopLayoutArgs HomePageModel::frameArgs() const
{
    DesktopLayoutArgs args;
    args.currentSectionId = m_sectionId;
    args.displayName = displayName();
    args.email = email();
    if (m_enterprise) {
        args.enterpriseName = m_enterprise->name;
        args.logoUrl = m_enterprise->logoUrl;
    }
    args.partnerMode = m_partnerMode;
    args.isOwner = isOwner();
    args.showWebsite = showWebsite();
    args.setupLocked = setupLocked();
    args.applicationItems = applicationItems();
    args.partnerNavigationOrder = m_partnerNavigationOrder;
    return args;
}

void HomePageModel::navigate(const QString &sectionId)
{
    const Section *section = sections::find(sectionId);
    // The owner check comes first and holds in both modes. An unknown id passes it, since section
    // is null.
    if (section && section->ownerOnly && !isOwner())
        return;
    // In partner mode only ids with a sidebar place, or with the "app_" prefix, go on. For
    // example, "app_42" looks up application "42" through mid(4) and asks for it to be opened
    // unless it is blocked; it never becomes the current section.
    if (m_partnerMode) {
        // A partner chooses only the sections of its sidebar and applications.
        const bool allowed = (section && section->partner.place > 0) || sectionId.startsWith(QLatin1String("app_"));
        if (!allowed)
            return;
        if (sectionId.startsWith(QLatin1String("app_"))) {
            const QString appId = sectionId.mid(4);
            for (const ApplicationConfig &app : std::as_const(m_applications)) {
                if (app.id == appId) {
                    if (!app.isBlocked)
                        Q_EMIT applicationRequested(app);
                    return;
                }
            }
            return;
        }
    }
    // In enterprise mode any id, known or not, becomes current. The page's route() maps an id that
    // the mode does not route to the home section.
    m_sectionId = sectionId;
    Q_EMIT changed();
}

void HomePageModel::schedulePartnerSetupRefresh(std::optional<DateTime> target)
{
    // Any armed step is cancelled before the new target is looked at, so a null or past target
    // leaves no timer running.
    m_setupTimer.stop();
    m_setupTarget.reset();
    if (!m_partnerMode || !target)
        return;
    // A target exactly at now gives 0 and arms a zero-length step. On timeout that step clears the
    // target and emits changed.
    const qint64 remaining = target->millisecondsSinceEpoch() - m_clock.now().millisecondsSinceEpoch();
    if (remaining < 0)
        return;
    m_setupTarget = target;
    // The cap of kLongestTimerStepMs (20 days, 1,728,000,000 ms) keeps the value within the int
    // interval.
    m_setupTimer.start(int(std::min(remaining, kLongestTimerStepMs)));
}

void HomePageModel::onApplicationsChanged()
{
    // Ignored until a partner load has set m_enterprise, because reloadApplications reads its id.
    if (!m_partnerMode || !m_enterprise)
        return;
    reloadApplications();
}

QCoro::Task<void> HomePageModel::reloadApplications()
{
    QPointer<HomePageModel> self(this);
    // This counter is apart from m_load: a newer applications reload wins over an older one, and a
    // full load does not invalidate it.
    const quint64 generation = ++m_applicationsGeneration;
    const QString id = m_enterprise->id;
    QList<ApplicationConfig> applications;
    try {
        applications = co_await m_ctx.applicationConfig->getApplicationsForEnterprise(id);
    } catch (const std::exception &) {
        // A failed read leaves an empty list, which still replaces the held applications.
        applications.clear();
    }
    if (!self || m_applicationsGeneration != generation)
        co_return;
    m_applications = applications;
    Q_EMIT changed();
}
