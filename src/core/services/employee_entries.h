// The enterprise's employees and founders as every page reads them: the
// elements of its document's "employees" list, each read by
// Employee::fromEntry. An element that does not read is left out and logged
// with its enterprise and id, so that the others still show; a page shows
// the same people whichever service or model read them.
#pragma once

#include "base/clock.h"
#include "records/enterprise_data.h"

#include <QList>
#include <QSet>

#include <optional>

// One element; none (logged) when it has no text "id" or a value of the
// wrong kind. enterpriseId, when given, is the enterprise's own id.
std::optional<Employee> readEmployeeEntry(const ValueMap &element, const QString &enterpriseId, const DateTime &now);
// The stored list's elements that read, in stored order; an element that is
// not a map is left out and logged too.
QList<Employee> readEmployeeEntries(const ValueList &elements, const QString &enterpriseId, const DateTime &now);
// The loaded enterprise's people, in stored order.
QList<Employee> employeesOf(const EnterpriseData &enterprise, const DateTime &now);
// Appends to the stored list the salary obligations due by now
// (salary::missingObligations) of the salaried employees whose ids are
// given, each changed element's "updatedAt" moving to now. False, with the
// list unchanged, when none was due any more.
bool appendDueObligations(RecordList &elements, const QSet<QString> &ids, const Clock &clock);
