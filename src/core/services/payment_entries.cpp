/*
 * Builds the maps for payments recorded by hand. Both builders go through manualEntry, which
 * stamps the id and the creation time around the fields given.
 */
#include "services/payment_entries.h"

#include <initializer_list>
#include <utility>

namespace {

RecordMap manualEntry(const DateTime &at, std::initializer_list<std::pair<QString, Value>> fields)
{
    // The id is the time as decimal text: 1700000000000 ms gives "1700000000000".
    RecordMap entry{{QStringLiteral("id"), QString::number(at.millisecondsSinceEpoch())}};
    for (const auto &field : fields)
        entry.insert(field.first, field.second);
    // createdAt is inserted after the fields, so it replaces any field with that key; a field
    // named "id" would replace the id.
    entry.insert(QStringLiteral("createdAt"), at.toIso8601());
    return entry;
}

} // namespace

RecordMap founderPayoutEntry(const DateTime &at, double paid, const std::optional<QString> &notes,
                             const DateTime &paymentDate)
{
    // The paid amount is negated (paid 150 is stored as -150); absent notes are stored as a null
    // Value, not left out.
    return manualEntry(at, {{QStringLiteral("amount"), -paid},
                            {QStringLiteral("notes"), notes ? Value(*notes) : Value()},
                            {QStringLiteral("isManual"), true},
                            {QStringLiteral("paymentDate"), paymentDate.toIso8601()}});
}

RecordMap partnerPaymentEntry(const DateTime &at, double amount, const QString &description,
                              const DateTime &paymentDate, const QString &founderId, const QString &founderName)
{
    // The partner's amount keeps the sign it is given, unlike a founder's payout.
    return manualEntry(at, {{QStringLiteral("amount"), amount},
                            {QStringLiteral("description"), description},
                            {QStringLiteral("paymentDate"), paymentDate.toIso8601()},
                            {QStringLiteral("receiverFounderId"), founderId},
                            {QStringLiteral("receiverFounderName"), founderName},
                            {QStringLiteral("isManual"), true}});
}
