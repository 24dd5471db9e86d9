// The dashboard's compact assistant. For now an empty panel that holds its
// place and size beside the recent activity; it is given the enterprise
// and the lists exactly as the main page loaded them.
#pragma once

#include "records/enterprise_data.h"
#include "records/records.h"
#include "shell/ui_context.h"

#include <QWidget>

#include <optional>

class DashboardAiChat : public QWidget {
    Q_OBJECT
public:
    DashboardAiChat(UiContext &ctx, std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                    QList<Partner> partners, QList<Expense> expenses, QWidget *parent = nullptr);

    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    const QList<Employee> &employees() const { return m_employees; }
    const QList<Partner> &partners() const { return m_partners; }
    const QList<Expense> &expenses() const { return m_expenses; }

    // At least as tall as the activity list beside it; the row makes both
    // panels equally high.
    static constexpr int kMinimumHeight = 390;

private:
    UiContext &m_ctx;
    std::optional<EnterpriseData> m_enterprise;
    QList<Employee> m_employees;
    QList<Partner> m_partners;
    QList<Expense> m_expenses;
};
