/*
 * Turns stored employee entries into Employee values and adds the salary obligations that have
 * come due for chosen employees. Every read goes through readEmployeeEntry, which catches what
 * Employee::fromEntry throws, logs the entry as left out and gives nothing. Because of this, one
 * malformed entry never stops the list readers or appendDueObligations from handling the rest.
 */
#include "services/employee_entries.h"

#include "base/failure.h"
#include "records/collections.h"
#include "records/record_fields.h"
#include "rules/salary_obligations.h"

#include <QDebug>

namespace {

void sayLeftOut(const QString &enterpriseId, const Value &id, const QString &cause)
{
    // The id is shown only when it is text, else "none".
    qWarning().noquote() << QStringLiteral("Malformed employee %1/%2 (id %3) left out: %4")
                                .arg(kEnterprises, enterpriseId, id.isText() ? id.toText() : QStringLiteral("none"),
                                     cause);
}

} // namespace

std::optional<Employee> readEmployeeEntry(const ValueMap &element, const QString &enterpriseId, const DateTime &now)
{
    // Only std::exception is caught; anything else thrown passes through.
    try {
        return Employee::fromEntry(element, enterpriseId, now);
    } catch (const std::exception &e) {
        sayLeftOut(enterpriseId, element.value(QStringLiteral("id")), errorText(e));
        return std::nullopt;
    }
}

QList<Employee> readEmployeeEntries(const ValueList &elements, const QString &enterpriseId, const DateTime &now)
{
    QList<Employee> out;
    for (const Value &element : elements) {
        const ValueMap *m = element.mapIf();
        if (!m) {
            // An element that is not a map has no id to read, so a null Value is logged.
            sayLeftOut(enterpriseId, Value(),
                       QStringLiteral("The element is %1 where a map of the employee's fields is expected")
                           .arg(describeKind(element)));
            continue;
        }
        if (auto e = readEmployeeEntry(*m, enterpriseId, now))
            out.append(std::move(*e));
    }
    return out;
}

QList<Employee> employeesOf(const EnterpriseData &enterprise, const DateTime &now)
{
    QList<Employee> out;
    for (const ValueMap &element : enterprise.employees)
        if (auto e = readEmployeeEntry(element, enterprise.id, now))
            out.append(std::move(*e));
    return out;
}

bool appendDueObligations(RecordList &elements, const QSet<QString> &ids, const Clock &clock)
{
    bool appended = false;
    const DateTime now = clock.now();
    for (ValueMap &element : elements) {
        const Value *id = element.find(QStringLiteral("id"));
        if (!id || !id->isText() || !ids.contains(id->toText()))
            continue;
        // Read with an empty enterprise id, which then appears in any warning about this entry.
        const auto stored = readEmployeeEntry(element, QString(), now);
        // Entries that fail to read, or whose isMember is set, get no obligations.
        if (!stored || stored->isMember)
            continue;
        const RecordList added = salary::missingObligations(*stored, stored->payments, clock);
        if (added.isEmpty())
            continue;
        // The whole payment list is rewritten as the stored payments followed by the added ones,
        // and "updatedAt" gets the same now used for the read.
        element.insert(QStringLiteral("payments"), fields::recordListValue(stored->payments + added));
        element.insert(QStringLiteral("updatedAt"), now.toIso8601());
        appended = true;
    }
    return appended;
}
