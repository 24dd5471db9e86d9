// One expense of the expenses list: the line (description and its number
// of documents, date and number of spenders, amount, "Modifier" and
// "Supprimer") and the details it unfolds on (description, date, amount,
// the split between the founders who paid, the documents).
#pragma once

#include "kit/column_layout.h"
#include "records/records.h"

#include <functional>

class ExpandableRow;

struct ExpenseRowActions {
    std::function<void(const Expense &)> edit, remove;
    std::function<void(const Expense &, const ValueMap &)> openDocument, editDocument, deleteDocument;
};

namespace expense_row {
constexpr int kHeaderHeight = 84;
constexpr int kDetailsMs = 280;
constexpr int kHoverMs = 240;
// The line's columns: the expense (3 parts), its date and spenders (2
// parts), the amount (150 pixels) and the actions (120 pixels), 80, 80 and
// 16 pixels apart while the row has room, closer (down to kSmallestGap) in
// a narrow window, where the amount's column narrows too; the row's arrow
// takes the last 16 + 24 pixels. The titles over the list use the same.
constexpr int kSmallestGap = 16;
QList<ColumnLayout::Column> columns();
inline const QMargins kLineMargins{8, 0, 0, 0};
ExpandableRow *make(const Expense &expense, const ExpenseRowActions &actions);
} // namespace expense_row
