/*
 * Implements EmployeesModel on top of FirestoreService, ImgBBService and AttachmentsService. load
 * keeps a result only while its LoadState token is the newest, then emits changed. Every edit
 * either sends a change function to modifyEmployee, which applies it to the stored employee, or
 * calls addEmployee or deleteEmployee, and then reloads. Each await is followed by a QPointer
 * check, since the model may be destroyed while a task is suspended. After a successful load,
 * employees whose rowKey has not been seen before go to storeDueObligations, which writes through
 * modifyEmployees and reloads again.
 */
#include "employees/employees_model.h"

#include "base/failure.h"
#include "base/text.h"
#include "documents/period_reports.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/employee_entries.h"
#include "services/r2_service.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

using namespace salary;

EmployeesModel::EmployeesModel(FirestoreService &firestore, const Clock &clock, ImgBBService &images,
                               AttachmentsService &attachments, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock), m_images(images), m_attachments(attachments)
{
}

// Searches the loaded list linearly and returns a copy; an id that is not loaded gives nullopt.
std::optional<Employee> EmployeesModel::employee(const QString &id) const
{
    for (const Employee &e : m_employees)
        if (e.id == id)
            return e;
    return std::nullopt;
}

QString EmployeesModel::rowKey(const Employee &employee)
{
    // Whole milliseconds, any part of one dropped toward the past.
    const qint64 us = employee.updatedAt.microsecondsSinceEpoch();
    // Floor division toward negative infinity. 2500 µs gives 2 ms, and -1500 µs gives -((1500 +
    // 999) / 1000) = -2 ms rather than -1.
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    return employee.id + u'_' + QString::number(ms);
}

QCoro::Task<void> EmployeesModel::load()
{
    // The coroutine can resume after the model is gone; self turns null in that case, and the code
    // stops before touching members.
    QPointer<EmployeesModel> self(this);
    // Only the load holding the newest token may store data or report failure; an older one
    // finishing later is dropped.
    const quint64 mine = m_load.begin();
    std::optional<EnterpriseData> enterprise;
    try {
        enterprise = co_await m_firestore.getEnterpriseData();
    } catch (const std::exception &e) {
        // A superseded or orphaned load drops its error without logging it or emitting changed.
        if (!self || !m_load.current(mine))
            co_return;
        qWarning().noquote() << "Employees load failed:" << errorText(e);
        // changed is emitted only when fail returns true.
        if (m_load.fail(errorText(e)))
            Q_EMIT changed();
        co_return;
    }
    if (!self || !m_load.current(mine))
        co_return;
    const DateTime now = m_clock.now();
    QList<Employee> employees;
    // A missing enterprise leaves the employee list empty; it still counts as a success and
    // replaces the earlier data.
    if (enterprise) {
        for (const Employee &e : employeesOf(*enterprise, now))
            if (!e.isMember)
                employees.append(e);
    }
    m_enterprise = std::move(enterprise);
    m_employees = std::move(employees);
    m_figures = staffFigures(m_employees);
    m_load.succeed();
    Q_EMIT changed();

    // Each key is queued at most once, unless storeDueObligations removes it after a failed write.
    // An employee saved again gets a new updatedAt, so a new key, and is checked again.
    QList<Employee> unseen;
    for (const Employee &e : std::as_const(m_employees)) {
        const QString key = rowKey(e);
        if (!m_checked.contains(key)) {
            m_checked.insert(key);
            unseen.append(e);
        }
    }
    // This runs after changed was emitted, so the page shows the data before any obligation write.
    if (!unseen.isEmpty())
        co_await storeDueObligations(unseen);
}

QCoro::Task<bool> EmployeesModel::storeDueObligations(QList<Employee> employees)
{
    QPointer<EmployeesModel> self(this);
    // Most loads find nothing due: only a copy that misses an obligation
    // leads to a write, which checks again against what is stored.
    QSet<QString> owed;
    // Pre-checks against the loaded copies, so the transaction is attempted only when some
    // employee appears to owe something.
    for (const Employee &e : std::as_const(employees))
        if (!missingObligations(e, e.payments, m_clock).isEmpty())
            owed.insert(e.id);
    if (owed.isEmpty())
        co_return false;
    // The flag is shared so the change function, which may be copied and rerun by the transaction,
    // and this frame see the same result.
    auto appended = std::make_shared<bool>(false);
    const Clock &clock = m_clock;
    const std::function<RecordList(RecordList)> change = [owed, appended, &clock](RecordList list) {
        *appended = appendDueObligations(list, owed, clock);
        // Throwing abandons the write when the stored list needs nothing appended. The catch below
        // tells this case apart through the flag.
        if (!*appended)
            throw Failure(QStringLiteral("nothing due"));
        return list;
    };
    try {
        co_await m_firestore.modifyEmployees(change);
    } catch (const std::exception &e) {
        if (!*appended)
            co_return false; // another run stored them meanwhile
        qWarning().noquote() << "Salary obligations not stored:" << errorText(e);
        // Forgetting the keys makes the next load check these employees again.
        if (self)
            for (const Employee &employee : std::as_const(employees))
                self->m_checked.remove(rowKey(employee));
        co_return false;
    }
    if (self)
        co_await self->load();
    co_return true;
}

EmployeesModel::FormCheck EmployeesModel::checkForm(const FormInput &input, bool editing)
{
    // Name and contact must be non-blank. A start date is required only for a new employee.
    // Incompleteness is checked before the salary.
    if (trimText(input.name).isEmpty() || trimText(input.contact).isEmpty() || (!editing && !input.startDate))
        return FormCheck::Incomplete;
    // A blank salary is accepted; "abc" gives BadSalary.
    if (!trimText(input.salary).isEmpty() && !parseDecimal(input.salary))
        return FormCheck::BadSalary;
    return FormCheck::Ok;
}

QCoro::Task<void> EmployeesModel::saveForm(std::optional<Employee> editing, FormInput input)
{
    if (checkForm(input, editing.has_value()) != FormCheck::Ok)
        throw Failure(QStringLiteral("formulaire incomplet."));
    const DateTime now = m_clock.now();
    // A blank salary becomes nullopt rather than a parse failure.
    const std::optional<double> salary = trimText(input.salary).isEmpty() ? std::nullopt : parseDecimal(input.salary);
    const QString position = trimText(input.position);
    Employee::Changes c;
    c.fullName = trimText(input.name);
    c.contact = trimText(input.contact);
    // A blank position leaves the Changes field unset.
    if (!position.isEmpty())
        c.position = position;
    c.monthlySalary = salary;
    c.employmentStartDate = input.startDate;
    c.profilePhoto = input.photo;
    c.updatedAt = now;
    if (editing) {
        // The change applies to the employee as stored when modify runs, not to the copy the form
        // was opened with.
        const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
        co_await modify(editing->id, change);
        co_return;
    }
    Employee e;
    // A new employee's id is the current time in milliseconds since the epoch.
    e.id = QString::number(now.millisecondsSinceEpoch());
    // This is empty when no enterprise has been loaded.
    e.enterpriseId = enterpriseId();
    e.createdAt = now;
    e = e.copyWith(c);
    QPointer<EmployeesModel> self(this);
    co_await m_firestore.addEmployee(e);
    if (self)
        co_await load();
}

QCoro::Task<void> EmployeesModel::modify(QString employeeId, std::function<Employee(Employee)> change)
{
    // The reload is skipped when the model was destroyed during the write.
    QPointer<EmployeesModel> self(this);
    co_await m_firestore.modifyEmployee(employeeId, change);
    if (self)
        co_await self->load();
}

QCoro::Task<void> EmployeesModel::addPayment(QString employeeId, double amount, QString notes)
{
    // The negated comparison also rejects NaN, since NaN > 0 is false; isfinite rejects infinity.
    // Zero and negative amounts are refused too.
    if (!(amount > 0) || !std::isfinite(amount))
        throw Failure(QStringLiteral("montant invalide."));
    const DateTime now = m_clock.now();
    const ValueMap payment = manualPayment(amount, notes, now);
    const std::function<Employee(Employee)> change = [payment, now](Employee e) {
        e.payments.append(payment);
        e.updatedAt = now;
        return e;
    };
    co_await modify(employeeId, change);
}

QCoro::Task<void> EmployeesModel::saveDetails(QString employeeId, QString description, QString website)
{
    Employee::Changes c;
    if (const QString d = trimText(description); !d.isEmpty())
        c.description = d;
    if (const QString w = trimText(website); !w.isEmpty())
        c.website = w;
    c.updatedAt = m_clock.now();
    const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
    co_await modify(employeeId, change);
}

QCoro::Task<void> EmployeesModel::changePhoto(QString employeeId, QByteArray imageBytes)
{
    // The upload happens first; when it gives no address, the method raises before anything is
    // written.
    const auto address = co_await m_images.uploadImageFromBytes(imageBytes);
    if (!address)
        throw Failure(QStringLiteral("l’envoi de la photo a échoué."));
    Employee::Changes c;
    c.profilePhoto = *address;
    c.updatedAt = m_clock.now();
    const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
    co_await modify(employeeId, change);
}

QCoro::Task<void> EmployeesModel::addDocument(QString employeeId, QString filePath)
{
    const QString fileName = QFileInfo(filePath).fileName();
    // AttachmentsService calls this with the stored file's url. It records the document under the
    // current time and returns the modify task.
    const AttachmentsService::Write write = [this, employeeId, fileName](QString url) {
        const DateTime now = m_clock.now();
        const ValueMap document = document_entries::uploadedDocument(fileName, url, now);
        const std::function<Employee(Employee)> change = [document, now](Employee e) {
            e.documents.append(document);
            e.updatedAt = now;
            return e;
        };
        return modify(employeeId, change);
    };
    // When the attachment service gives no address, the method raises a failure.
    const auto address = co_await m_attachments.add(employeeId, filePath, fileName, write);
    if (!address)
        throw Failure(QStringLiteral("l’envoi du document a échoué."));
}

QCoro::Task<void> EmployeesModel::editDocument(QString employeeId, QString documentId, QString name,
                                               QString description)
{
    const DateTime now = m_clock.now();
    // The trimmed values are computed once, before the change function can be applied to the
    // stored employee.
    const QString newName = trimText(name);
    const QString newDescription = trimText(description);
    const std::function<Employee(Employee)> change = [=](Employee e) {
        document_entries::rename(e.documents, documentId, newName, newDescription);
        e.updatedAt = now;
        return e;
    };
    co_await modify(employeeId, change);
}

QCoro::Task<bool> EmployeesModel::deleteDocument(QString employeeId, ValueMap document)
{
    // The id is read from the document before removal and is used to find the entry in the stored
    // list.
    const Value id = document_entries::idOf(document);
    const DateTime now = m_clock.now();
    const AttachmentsService::Unlink unlink = [this, employeeId, id, now] {
        const std::function<Employee(Employee)> change = [id, now](Employee e) {
            document_entries::remove(e.documents, id);
            e.updatedAt = now;
            return e;
        };
        return modify(employeeId, change);
    };
    const QString url = AttachmentsService::urlOf(document);
    // The result from AttachmentsService::remove is returned as is.
    co_return co_await m_attachments.remove(url, unlink);
}

QCoro::Task<void> EmployeesModel::deleteEmployee(QString employeeId)
{
    QPointer<EmployeesModel> self(this);
    co_await m_firestore.deleteEmployee(employeeId);
    if (self)
        co_await self->load();
}

QCoro::Task<QString> EmployeesModel::exportReport(QDate start, QDate end)
{
    // Each date becomes its local midnight; a date that cannot be built raises "Période
    // invalide.".
    const auto from = DateTime::local(start.year(), start.month(), start.day());
    const auto to = DateTime::local(end.year(), end.month(), end.day());
    if (!from || !to)
        throw Failure(QStringLiteral("Période invalide."));
    const QString imagesFolder = m_images.localFolder();
    // The report uses the enterprise and employees from the last load, not a fresh read.
    co_return co_await reports::exportEmployees(m_enterprise, m_employees, *from, *to, m_clock, imagesFolder);
}
