// What the partners' payments owe each founder, and the founders page's
// figures drawn from it: payouts already made, the amount still available,
// the check of a typed payout, the share and project texts. Pure: nothing
// is stored or cached, and payouts are never subtracted from the balances.
#pragma once

#include "records/records.h"

#include <QHash>
#include <QList>

#include <optional>

namespace founders {

// A stored value read as a number: a number as it is, any other value read
// from its text (a point, no grouping, blanks around allowed); 0 when it
// does not read.
double storedNumber(const Value &value);

// The gross amount due to every founder out of all the partners' payments,
// with exactly one entry per founder (the product founder's stays 0).
// employees: everyone in stored order; founders: its members, same order.
// Payments of one partner are taken earliest first; equal dates keep their
// stored order. The product share is credited only when the share
// percentages total 100 within distribution::kShareTotalTolerance.
QHash<QString, double> balances(const QList<Employee> &employees, const QList<Employee> &founders,
                                const QList<Partner> &partners);

// The absolute "amount" of a payout (absent: 0). An amount stored as
// anything but a number raises TypeError.
double payoutAmount(const RecordMap &payment);
// The payouts made to a founder: its payments whose "isManual" is true.
// Raises TypeError as payoutAmount does.
double payoutsTotal(const Employee &founder);
// The same sum for showing: an amount that is not a number counts 0.
double payoutsShown(const Employee &founder);
// What may still be paid out: due less the payouts, never below 0.
double available(double due, double paid);

// A typed payout checked against what is available: the amount to record,
// or the message to show.
struct PayoutCheck {
    std::optional<double> amount;
    QString error;
};
PayoutCheck checkPayout(const QString &typed, double available);
QString availableText(double available);

// "25.0% parts", or "—" without a share.
QString shareText(const std::optional<double> &share);
// A share as the edit dialog shows it: "25.0", "12.5", empty without one.
QString shareField(const std::optional<double> &share);

// The linked partner's project: what is left to pay on its amount, never
// below 0, whole francs without grouping and " F CFA".
QString remainingPaymentText(const Partner &partner);
// "5 mars 2025".
QString longDate(const DateTime &date);
// "1 an", "2 ans", "3 ans", "À vie", or the stored plan itself.
QString planLabel(const QString &plan);

} // namespace founders
