// The figures of a named period report and the revenue split of its
// period, computed from the enterprise's loaded lists; the catalogue of the
// eleven metrics every report carries and the text of each metric's value.
// Pure: nothing is read or written here, the lists come from the caller.
#pragma once

#include "records/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace reportdata {

// The name that stands for the product itself: trimmed and lower-cased,
// "brivane".
bool isBrivaneName(const std::optional<QString> &name);

// A payment's date: its "paymentDate" text read as a date; none when absent
// or unreadable. Another kind raises TypeError.
std::optional<DateTime> paymentDate(const RecordMap &payment);
// "isManual" when the payment has it (a boolean, else TypeError); without
// it, a payment whose amount is below zero is manual.
bool isManualPayment(const RecordMap &payment);

// The report's figures: nineteen keys, in their fixed order, holding only
// numbers, texts, lists and maps (counts as whole numbers), so the map can
// be stored as a report's "data". Lists as loaded: employees in stored order,
// partners newest first, expenses newest first. A stored value of the wrong
// kind raises TypeError.
ValueMap build(const QList<Employee> &employees, const QList<Partner> &partners, const QList<Expense> &expenses,
               const DateTime &start, const DateTime &end);

// The split of the period's partner payments: totals, one row per payment
// (its "date" a timestamp value) and one per eligible founder. Used in
// memory only. An "amount" of the wrong kind raises TypeError; dates never
// fail (an unreadable one counts as the epoch).
ValueMap buildDistribution(const QList<Employee> &employees, const QList<Partner> &partners, const DateTime &start,
                           const DateTime &end);

struct Metric {
    enum class Kind { Amount, SignedAmount, Percentage, Count };
    QString key;
    QString label;
    QString dataKey;
    Kind kind;
};

// The eleven metrics, in their order.
const QList<Metric> &catalogue();
QStringList catalogueKeys();

// The shown value of one catalogue metric read from a report data map:
// "+2.5M XOF", "-1.5k XOF", "80.0%", "3 dépense(s)", "N/A" for an amount
// that is missing. An unknown key gives "N/A".
QString metricValue(const QString &metricKey, const ValueMap &data);

} // namespace reportdata
