// The enterprise dashboard, the main page's section "dashboard": the
// period's key figures, the cash-flow chart, the outflow pie, the compact
// assistant and the recent activity, over the lists the main page loaded.
// Its logic is DashboardModel; the widget only shows it.
#pragma once

#include "dashboard/dashboard_model.h"
#include "kit/ui_context.h"

#include <QWidget>

class DashboardPanel;
class DashboardShell;

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(UiContext &ctx, HomeData &home, QWidget *parent = nullptr);
    ~DashboardPage() override;

    DashboardModel &model() { return m_model; }
    DashboardShell *shell() const { return m_shell; }
    // The selector's choice.
    void choosePeriod(const QString &label);

    static QString figuresErrorPrefix() { return DashboardModel::figuresErrorPrefix(); }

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
