// The employees section: a top bar with the report and the way to add an
// employee, three figures over the staff, and one row per salaried employee
// that opens on its details. Obligations fallen due are stored when the
// page loads. Every action asks through a dialog sheet, writes through the
// model and reloads; a failure is shown, never a success.
#pragma once

#include "employees/employees_model.h"
#include "kit/section_flows.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class LazyRowList;

class EmployeesPage : public QWidget {
    Q_OBJECT
public:
    EmployeesPage(UiContext &ctx, QWidget *parent = nullptr);

    EmployeesModel &model() { return m_model; }
    LazyRowList *list() const { return m_list; }

    // The choosers of a file and of an image; tests put their own.
    std::function<QString()> chooseDocument;
    std::function<QString()> chooseImage;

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
    void rebuild();
    QWidget *buildHeader();
    void showError(const QString &text);
    QCoro::Task<void> attempt(QCoro::Task<void> work);

    UiContext &m_ctx;
    EmployeesModel m_model;
    section::States *m_states = nullptr;
    LazyRowList *m_list = nullptr;
    // Open rows, by row key: a changed employee comes back closed.
    section::OpenRows m_open;
    section::RowIdentities<Employee> m_rows;
};
