#include "dashboard/dashboard_ai_chat.h"

DashboardAiChat::DashboardAiChat(UiContext &ctx, std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                 QList<Partner> partners, QList<Expense> expenses, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_enterprise(std::move(enterprise)), m_employees(std::move(employees)),
      m_partners(std::move(partners)), m_expenses(std::move(expenses))
{
    setObjectName(QStringLiteral("dashboardAiChat"));
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(280);
}
