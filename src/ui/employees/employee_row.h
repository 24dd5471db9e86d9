// One employee of the employees list: the closed line (avatar, name,
// contact, balance and pay cycle; role and salary; pay, edit and delete)
// and the view built when it opens (description and website, documents,
// the secondary actions, the figures and the payment history).
#pragma once

#include "records/records.h"

#include <QWidget>

#include <functional>

class ExpandableRow;

struct EmployeeRowActions {
    std::function<void(const Employee &)> pay, edit, remove, details, photo, addDocument;
    std::function<void(const Employee &, const ValueMap &)> editDocument, deleteDocument, openDocument;
    // A contact or a website pressed; the page opens what it may.
    std::function<void(const QString &address)> openAddress;
};

namespace employee_row {
constexpr int kHeaderHeight = 112;
ExpandableRow *make(const Employee &employee, const DateTime &now, const EmployeeRowActions &actions);
} // namespace employee_row
