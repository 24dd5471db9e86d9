// One employee of the employees list: the closed line (avatar, name,
// contact, balance and pay cycle; role and salary; pay, edit and delete)
// and the view built when it opens (description and website, documents,
// the secondary actions, the figures and the payment history).
#pragma once

#include "kit/column_layout.h"
#include "records/records.h"

#include <QWidget>

#include <functional>

class ExpandableRow;

struct EmployeeRowActions {
    std::function<void(const Employee &)> pay, edit, remove, details, photo, addDocument;
    std::function<void(const Employee &, const ValueMap &)> editDocument, deleteDocument, openDocument;
    // A contact or a website pressed; the page opens what it may.
    std::function<void(const QString &address)> openAddress;
    // Where the photos may be read from (PageServices::imagesFolder).
    QString imagesFolder;
};

namespace employee_row {
constexpr int kHeaderHeight = 124;
// The line's columns: the person (3 parts), the role and salary (2 parts)
// and the three actions (120 pixels), 120 pixels apart while the row has
// room, closer (down to kSmallestGap) in a narrow window; the titles over
// the list use the same.
constexpr int kGap = 120;
constexpr int kSmallestGap = 24;
QList<ColumnLayout::Column> columns();
// The line's margins inside its row's header.
inline const QMargins kLineMargins{8, 10, 0, 10};
ExpandableRow *make(const Employee &employee, const DateTime &now, const EmployeeRowActions &actions);
} // namespace employee_row
