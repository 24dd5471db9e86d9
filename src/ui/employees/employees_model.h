// The employees page's state and actions, apart from its widgets: the load
// (the enterprise and its salaried employees), the obligations stored as they
// fall due, and every change to an employee. Each change is applied to the
// employee as stored, in one transaction, and touches only its own fields,
// so that an obligation run and a dialog on the same employee both survive.
// A failed action raises its error; the page shows it.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "rules/salary_obligations.h"
#include "services/firestore_service.h"
#include "services/attachments_service.h"
#include "services/r2_service.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QSet>

#include <optional>

class EmployeesModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;

    EmployeesModel(FirestoreService &firestore, const Clock &clock, ImgBBService &images,
                   AttachmentsService &attachments, QObject *parent = nullptr);

    State state() const { return m_load.phase(); }
    QString loadError() const { return m_load.error(); }
    const section::LoadState &loadState() const { return m_load; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    QString enterpriseId() const { return m_enterprise ? m_enterprise->id : QString(); }
    // The salaried employees (founders left out), in stored order.
    const QList<Employee> &employees() const { return m_employees; }
    std::optional<Employee> employee(const QString &id) const;
    const salary::StaffFigures &figures() const { return m_figures; }
    const Clock &clock() const { return m_clock; }
    // Where the photos are sent.
    ImgBBService &images() const { return m_images; }

    // A row's identity: the employee's id and its last change, so that an
    // employee written again comes back as a new row.
    static QString rowKey(const Employee &employee);

    // Reads the enterprise again and keeps it when it is the newest load;
    // then stores the obligations fallen due for the rows not seen before.
    // Never raises: a failed first load ends in State::Failed, a later one
    // keeps the data and says so
    // (LoadState::laterFailed).
    QCoro::Task<void> load();
    // Appends, in one transaction, the obligations that the stored payments
    // of the given employees do not cover yet; reloads when it wrote. Gives
    // true when it wrote. A failure is logged; the next load tries again.
    QCoro::Task<bool> storeDueObligations(QList<Employee> employees);

    // The employee form as entered.
    struct FormInput {
        QString name;
        QString position;
        QString contact;
        QString salary;
        std::optional<DateTime> startDate;
        std::optional<QString> photo;
    };
    enum class FormCheck { Ok, Incomplete, BadSalary };
    // Incomplete: no name or contact, or a new employee without a start
    // date. BadSalary: a salary typed that is not a number.
    static FormCheck checkForm(const FormInput &input, bool editing);
    // Adds or changes the employee (blank position or salary keep the
    // stored ones); raises on a refused form.
    QCoro::Task<void> saveForm(std::optional<Employee> editing, FormInput input);

    QCoro::Task<void> addPayment(QString employeeId, double amount, QString notes);
    // Blank texts keep the stored description and website.
    QCoro::Task<void> saveDetails(QString employeeId, QString description, QString website);
    QCoro::Task<void> changePhoto(QString employeeId, QByteArray imageBytes);
    QCoro::Task<void> addDocument(QString employeeId, QString filePath);
    QCoro::Task<void> editDocument(QString employeeId, QString documentId, QString name, QString description);
    // Removes the record, then the stored file; gives false when the file
    // could not be removed (the record is gone all the same).
    QCoro::Task<bool> deleteDocument(QString employeeId, ValueMap document);
    QCoro::Task<void> deleteEmployee(QString employeeId);

    // The employees report over [start, end], saved; gives the file's path.
    QCoro::Task<QString> exportReport(QDate start, QDate end);

Q_SIGNALS:
    void changed();

private:
    // Applies change to the stored employee, then reloads.
    QCoro::Task<void> modify(QString employeeId, std::function<Employee(Employee)> change);

    FirestoreService &m_firestore;
    const Clock &m_clock;
    ImgBBService &m_images;
    AttachmentsService &m_attachments;
    section::LoadState m_load;
    std::optional<EnterpriseData> m_enterprise;
    QList<Employee> m_employees;
    salary::StaffFigures m_figures;
    // Rows whose obligations were already looked at.
    QSet<QString> m_checked;
};
