// The payments recorded by hand, as the enterprise's lists store them: an
// employee's salary payment (in its "employees" element) and a partner's
// payment to the enterprise (in its "Partenaires" document). Each takes the
// time of its recording, in milliseconds since the epoch, as its "id" and
// that time as its "createdAt".
#pragma once

#include "records/records.h"

#include <optional>

// A salary paid: stored as the amount owed is reduced, negative.
RecordMap salaryPaymentEntry(const DateTime &at, double paid, const std::optional<QString> &notes,
                             const DateTime &paymentDate);
// A partner's payment, received by the founder named.
RecordMap partnerPaymentEntry(const DateTime &at, double amount, const QString &description,
                              const DateTime &paymentDate, const QString &founderId, const QString &founderName);
