// The payments recorded by hand outside the employees page, as the
// enterprise's lists store them: a founder's payout (in its "employees"
// element) and a partner's payment to the enterprise (in its "Partenaires"
// document). Each takes the time of its recording, in milliseconds since
// the epoch, as its "id" and that time as its "createdAt". An employee's
// salary payment and obligations are the salary rules' (manualPayment,
// missingObligations).
#pragma once

#include "records/records.h"

#include <optional>

// A founder's payout: stored as the amount owed is reduced, negative.
RecordMap founderPayoutEntry(const DateTime &at, double paid, const std::optional<QString> &notes,
                             const DateTime &paymentDate);
// A partner's payment, received by the founder named.
RecordMap partnerPaymentEntry(const DateTime &at, double amount, const QString &description,
                              const DateTime &paymentDate, const QString &founderId, const QString &founderName);
