// One expense of the expenses list: the line (description and its number
// of documents, date and number of spenders, amount, "Modifier" and
// "Supprimer") and the details it unfolds on (description, date, amount,
// the split between the founders who paid, the documents).
#pragma once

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
ExpandableRow *make(const Expense &expense, const ExpenseRowActions &actions);
} // namespace expense_row
