// The employees section: a top bar with the report and the way to add an
// employee, three figures over the staff, and one row per salaried employee
// that opens on its details. Obligations fallen due are stored when the
// page loads. Every action asks through a dialog sheet, writes through the
// model and reloads; a failure is shown, never a success.
#pragma once

#include "employees/employees_model.h"
#include "kit/list_section.h"
#include "kit/section_flows.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class EmployeesPage : public ListSection {
    Q_OBJECT
public:
    EmployeesPage(UiContext &ctx, QWidget *parent = nullptr);

    EmployeesModel &model() { return m_model; }

    // The actions, as the rows and the top bar start them.
    QCoro::Task<void> openForm(std::optional<Employee> employee);
    QCoro::Task<void> addPayment(Employee employee);
    QCoro::Task<void> editDetails(Employee employee);
    QCoro::Task<void> changePhoto(Employee employee);
    QCoro::Task<void> addDocument(Employee employee);
    QCoro::Task<void> editDocument(Employee employee, ValueMap document);
    QCoro::Task<void> deleteDocument(Employee employee, ValueMap document);
    QCoro::Task<void> openDocument(ValueMap document);
    QCoro::Task<void> deleteEmployee(Employee employee);
    QCoro::Task<void> showReportDialog();
    // A contact ("tel:") or a website: a website opens only as an http or
    // https address.
    void openAddress(const QString &address);

private:
    void rebuild() override;
    QWidget *buildHeader();

    UiContext &m_ctx;
    EmployeesModel m_model;
    // Open rows, by row key: a changed employee comes back closed.
    section::OpenRows m_open;
    section::RowIdentities<Employee> m_rows;
};
