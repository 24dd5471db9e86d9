// The enterprise dashboard's logic, over the lists the main page loaded:
// the title and date, the period and its key figures, the cash-flow chart,
// the outflow pie and the recent activity. No widgets: the page shows it.
#pragma once

#include "kit/home_data.h"
#include "rules/dashboard_figures.h"

class DashboardModel {
public:
    DashboardModel(HomeData &home, const Clock &clock);

    // The enterprise's name, or "Brivane Vedureve" when it is blank.
    QString title() const;
    QString greeting() const;
    // Today as the header writes it ("Sunday, December 13, 2026").
    QString dateText() const;
    QString periodLabel() const { return m_home.periodLabel(); }
    // Sets the period and computes the figures again; false (nothing
    // done) when it is the current one.
    bool choosePeriod(const QString &label);

    static QString figuresErrorPrefix() { return QStringLiteral("Impossible de calculer le tableau de bord : "); }
    // The figures could not be made from the loaded data (a stored amount
    // of the wrong kind): the text to show instead of them.
    QString figuresError() const { return m_figuresError; }
    // The error of the main page's last failed load; empty after a success.
    QString loadError() const { return m_home.lastLoadError(); }
    void reload();

    const QList<dashboard::FigureRow> &rows() const { return m_rows; }
    const dashboard::ChartData &chart() const { return m_chart; }
    dashboard::Outflow outflow() const { return m_outflow; }
    const dashboard::ActivityFeed &activity() const { return m_activity; }
    // The pie's touched slice (0 expenses, 1 salaries, -1 none), kept by
    // the main page across rebuilds.
    int pieTouchIndex() const { return m_home.pieTouchIndex(); }
    void touchPie(int slice) { m_home.setPieTouchIndex(slice); }

    HomeData &home() { return m_home; }

private:
    void compute(bool withActivity);

    HomeData &m_home;
    const Clock &m_clock;
    QString m_figuresError;
    QList<dashboard::FigureRow> m_rows;
    dashboard::ChartData m_chart;
    dashboard::Outflow m_outflow;
    dashboard::ActivityFeed m_activity;
};
