/*
 * Holds the dashboard's figures, worked out from HomeData's lists, the chosen period and the
 * clock. compute rebuilds the rows, chart and outflow, and the activity feed only when asked, and
 * turns any std::exception into an error text instead. The constructor computes everything once.
 * choosePeriod stores the new period in HomeData and recomputes without the feed, so the feed
 * stays as first made.
 */
#include "dashboard/dashboard_model.h"

#include "base/failure.h"
#include "base/french.h"
#include "base/text.h"

#include <QDate>

DashboardModel::DashboardModel(HomeData &home, const Clock &clock) : m_home(home), m_clock(clock) { compute(true); }

void DashboardModel::compute(bool withActivity)
{
    // Everything is reset first, so no figures from a previous period survive this run.
    m_figuresError.clear();
    m_rows.clear();
    m_chart = {};
    m_outflow = {};
    try {
        const dashboard::Figures figures(m_home.periodLabel(), m_home.employees(), m_home.partners(), m_home.expenses(),
                                         m_clock);
        m_rows = figures.kpis();
        m_chart = figures.chart();
        m_outflow = figures.outflow();
        if (withActivity)
            m_activity = figures.activity();
    } catch (const std::exception &e) {
        // Data of an unexpected kind: the figures cannot be made, and the
        // page says why instead of ending the program.
        m_rows.clear();
        m_chart = {};
        m_outflow = {};
        m_activity = {};
        // The text shown is the fixed prefix followed by the exception's own text.
        m_figuresError = figuresErrorPrefix() + errorText(e);
    }
}

QString DashboardModel::title() const
{
    const auto &enterprise = m_home.enterprise();
    if (enterprise && !trimText(enterprise->name).isEmpty())
        return enterprise->name;
    // Used when there is no enterprise or its name is only whitespace.
    return QStringLiteral("Brivane Vedureve");
}

QString DashboardModel::greeting() const { return QStringLiteral("Bonjour, ") + m_home.displayName(); }

QString DashboardModel::dateText() const
{
    const DateTime::Fields f = m_clock.now().fields();
    return frenchLocale().toString(QDate(f.year, f.month, f.day), QStringLiteral("dddd d MMMM yyyy"));
}

bool DashboardModel::choosePeriod(const QString &label)
{
    if (label.isEmpty() || label == m_home.periodLabel())
        return false;
    m_home.setPeriodLabel(label);
    // False keeps the activity feed computed by the constructor.
    compute(false);
    return true;
}

// Only HomeData reloads here; the model's figures are not recomputed by this call.
void DashboardModel::reload() { m_home.reload(); }
