/*
 * Keeps the reports page's data and the views derived from it. load() fetches the enterprise, then
 * its employees, partners and expenses, then hands over to loadReports(), which replaces the
 * report list and calls applyFilter(). applyFilter() rebuilds the filtered list from the search
 * text and the period chip, then emits changed(), the signal the page listens to. load() drops
 * stale answers with a LoadState token and loadReports() with a generation counter, and both check
 * a QPointer in case the model is destroyed during an await. Statistics, new report figures and
 * PDF export all read the lists as last loaded.
 */
#include "reports/reports_model.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "documents/stored_report.h"
#include "rules/report_data.h"

#include <QCoroFuture>
#include <QPointer>

ReportsModel::ReportsModel(FirestoreService &firestore, const Clock &clock, QString imagesFolder, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock), m_imagesFolder(std::move(imagesFolder))
{
}

QCoro::Task<void> ReportsModel::load()
{
    QPointer<ReportsModel> self(this);
    // Each call takes a fresh token. An older load that is still awaiting sees current() return
    // false and drops its answer, so only the latest load writes.
    const quint64 mine = m_load.begin();
    try {
        std::optional<EnterpriseData> enterprise = co_await m_firestore.getEnterpriseData();
        if (!self || !m_load.current(mine))
            co_return;
        if (!enterprise)
            co_return; // nobody's enterprise: the page keeps loading
        const QString id = enterprise->id;
        // The three lists are all requested before any is awaited. None is stored until all three
        // have arrived, so a failure keeps the lists of the previous load.
        auto employees = m_firestore.getEmployees(id);
        auto partners = m_firestore.getPartners(id);
        auto expenses = m_firestore.getExpenses(id);
        QList<Employee> e = co_await std::move(employees);
        QList<Partner> p = co_await std::move(partners);
        QList<Expense> x = co_await std::move(expenses);
        if (!self || !m_load.current(mine))
            co_return;
        m_enterprise = std::move(enterprise);
        m_employees = std::move(e);
        m_partners = std::move(p);
        m_expenses = std::move(x);
    } catch (const std::exception &error) {
        if (!self || !m_load.current(mine))
            co_return;
        qWarning("reports: %s", qPrintable(errorText(error)));
        // changed() is emitted only when fail() returns true. After a failure, loadReports() is
        // not reached.
        if (m_load.fail(errorText(error)))
            Q_EMIT changed();
        co_return;
    }
    co_await loadReports();
}

QCoro::Task<void> ReportsModel::loadReports()
{
    if (!m_enterprise)
        co_return;
    QPointer<ReportsModel> self(this);
    // The newest call wins: a reply whose generation was overtaken by a later call is dropped,
    // whether it succeeded or failed.
    const quint64 generation = ++m_reportsGeneration;
    QList<Report> reports;
    try {
        reports = co_await m_firestore.getReports(m_enterprise->id);
    } catch (const std::exception &error) {
        if (!self || generation != m_reportsGeneration)
            co_return;
        qWarning("reports: %s", qPrintable(errorText(error)));
        if (m_load.fail(errorText(error)))
            Q_EMIT changed();
        co_return;
    }
    if (!self || generation != m_reportsGeneration)
        co_return;
    m_reports = std::move(reports);
    m_load.succeed();
    applyFilter();
}

void ReportsModel::setQuery(const QString &query)
{
    m_query = query;
    applyFilter();
}

void ReportsModel::setFilter(Filter filter)
{
    m_filter = filter;
    applyFilter();
}

void ReportsModel::applyFilter()
{
    const QString query = m_query.toLower();
    const DateTime::Fields today = m_clock.now().toLocal().fields();
    m_filtered.clear();
    for (const Report &r : m_reports) {
        // The search ignores case because both sides are lowered. An empty query is contained in
        // every name, so it lets every report through.
        if (!r.name.toLower().contains(query))
            continue;
        const DateTime::Fields created = r.createdAt.toLocal().fields();
        // Periods compare local calendar fields. With today in March 2025, ThisMonth keeps only
        // reports created in March 2025, and March 2024 fails on the year. ThisYear keeps any
        // report created in 2025.
        if (m_filter == Filter::ThisMonth && (created.year != today.year || created.month != today.month))
            continue;
        if (m_filter == Filter::ThisYear && created.year != today.year)
            continue;
        m_filtered.append(r);
    }
    Q_EMIT changed();
}

ReportsModel::Stats ReportsModel::stats() const
{
    Stats s;
    const DateTime::Fields today = m_clock.now().toLocal().fields();
    s.total = m_reports.size();
    for (const Report &r : m_reports) {
        const DateTime::Fields created = r.createdAt.toLocal().fields();
        if (created.year != today.year)
            continue;
        ++s.thisYear;
        // thisMonth is counted only inside the current year, so a report from this month of last
        // year counts in neither figure.
        if (created.month == today.month)
            ++s.thisMonth;
    }
    s.last = m_reports.isEmpty() ? QStringLiteral("N/A") : formatDateUnpadded(m_reports.first().createdAt.toLocal());
    return s;
}

ValueMap ReportsModel::buildReportData(const DateTime &start, const DateTime &end) const
{
    return reportdata::build(m_employees, m_partners, m_expenses, start, end);
}

QCoro::Task<void> ReportsModel::deleteReport(Report report)
{
    if (report.id.isEmpty())
        co_return;
    QPointer<ReportsModel> self(this);
    co_await m_firestore.deleteReport(report.id);
    // The model may be destroyed while the deletion is awaited, so the reload runs only if it
    // still exists. A store error raised by the deletion skips the reload and reaches the caller.
    if (self)
        co_await loadReports();
}

QCoro::Task<QString> ReportsModel::exportReport(Report report)
{
    co_return co_await storedreport::exportReport(m_enterprise, m_employees, m_partners, m_expenses, std::move(report),
                                                  m_clock, m_imagesFolder);
}
