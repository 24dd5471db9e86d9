// The enterprise dashboard, the main page's section "dashboard": the
// period's key figures, the cash-flow chart, the outflow pie, the compact
// assistant and the recent activity, over the lists the main page loaded.
// Its logic is DashboardModel; the widget only shows it.
#pragma once

#include "kit/home_data.h"
#include "kit/ui_context.h"
#include "rules/dashboard_figures.h"

#include <QWidget>

class DashboardPanel;
class DashboardShell;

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

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(UiContext &ctx, HomeData &home, QWidget *parent = nullptr);
    ~DashboardPage() override;

    DashboardModel &model() { return m_model; }
    DashboardShell *shell() const { return m_shell; }
    // The selector's choice.
    void choosePeriod(const QString &label);

    static QString figuresErrorPrefix() { return QStringLiteral("Impossible de calculer le tableau de bord : "); }

private:
    QWidget *makeFigures();
    QWidget *makeFlow();
    QWidget *makeOutflow();
    QWidget *makeActivity();
    QWidget *makeErrorNotice(const QString &text);

    UiContext &m_ctx;
    DashboardModel m_model;
    DashboardShell *m_shell = nullptr;
    DashboardPanel *m_flowPanel = nullptr;
    DashboardPanel *m_outflowPanel = nullptr;
};
