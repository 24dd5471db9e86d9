// The spenders an expense stores in its "spenders" list: each names the
// founder who paid a part ("founderId"), that founder's full name when the
// expense was saved ("name", empty when no founder had that id) and the
// part in francs CFA ("amount"). Built and read here only; the form hands
// over what the user chose and typed.
#pragma once

#include "records/records.h"

#include <optional>

namespace expense_entries {

RecordMap spender(const QString &founderId, const QString &name, double amount);

// What a stored spender names: its founder's id (empty when it names none)
// and its part (none when the stored amount is not a number).
struct StoredSpender {
    QString founderId;
    std::optional<double> amount;
};
StoredSpender readSpender(const RecordMap &stored);

} // namespace expense_entries
