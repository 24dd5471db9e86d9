/*
 * Writes one expense spender as its stored map and reads a stored one back.
 */
#include "services/expense_entries.h"

namespace expense_entries {

RecordMap spender(const QString &founderId, const QString &name, double amount)
{
    return RecordMap{{QStringLiteral("founderId"), founderId},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("amount"), amount}};
}

StoredSpender readSpender(const RecordMap &stored)
{
    const Value id = stored.value(QStringLiteral("founderId"));
    const Value amount = stored.value(QStringLiteral("amount"));
    // An id of another kind reads as empty and a non-numeric amount as none, so a damaged spender
    // still reads.
    return StoredSpender{id.isText() ? id.toText() : QString(),
                         amount.isNumber() ? std::optional<double>(amount.toNumber()) : std::nullopt};
}

} // namespace expense_entries
