/*
 * Reads stored salary payments leniently and derives three things from them: an employee's
 * balance, the position in the 30-day pay cycle, and the automatic obligations not yet recorded.
 * Due dates are the start date plus whole cycles, stepped as exact microsecond durations.
 * missingObligations compares them with the payments already stored that are not manual.
 * staffFigures adds up balances across employees and picks the latest dated manual payment.
 */
#include "rules/salary_obligations.h"

#include "base/formatting.h"
#include "base/text.h"
#include "records/record_fields.h"

#include <algorithm>

namespace salary {

namespace {
const QString kId = QStringLiteral("id");
const QString kAmount = QStringLiteral("amount");
const QString kNotes = QStringLiteral("notes");
const QString kPaymentDate = QStringLiteral("paymentDate");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kIsManual = QStringLiteral("isManual");

// One cycle in microseconds: 30 × 86,400,000,000 = 2,592,000,000,000.
qint64 cycleUs() { return kCycleDays * kDayUs; }
} // namespace

double amountOf(const ValueMap &payment)
{
    const Value *v = payment.find(kAmount);
    return v && v->isNumber() ? v->toNumber() : 0.0;
}

bool isManual(const ValueMap &payment)
{
    const Value *v = payment.find(kIsManual);
    return v && v->isBool() && v->toBool();
}

bool isObligation(const ValueMap &payment)
{
    const Value *v = payment.find(kIsManual);
    return v && v->isBool() && !v->toBool();
}

std::optional<DateTime> dateOf(const ValueMap &payment)
{
    const Value *v = payment.find(kPaymentDate);
    if (!v || !v->isText())
        return std::nullopt;
    return DateTime::parse(v->toText());
}

qint64 wholeDays(const DateTime &from, const DateTime &to)
{
    // Integer division truncates toward zero, so 36 hours gives 1 day and minus 36 hours gives -1.
    return (to.microsecondsSinceEpoch() - from.microsecondsSinceEpoch()) / kDayUs;
}

double balance(const Employee &employee)
{
    double sum = 0;
    for (const ValueMap &p : employee.payments)
        sum += isManual(p) ? -amountOf(p) : amountOf(p);
    return sum;
}

std::optional<PayCycle> payCycle(const Employee &employee, const DateTime &now)
{
    if (!employee.employmentStartDate)
        return std::nullopt;
    const DateTime start = *employee.employmentStartDate;
    const qint64 days = wholeDays(start, now);
    PayCycle c;
    // % keeps the sign of the dividend: 5 days ahead of the start is day 25.
    c.day = int(((days % kCycleDays) + kCycleDays) % kCycleDays);
    // Days 0 to 19 are Running, 20 to 24 are Near and 25 to 29 are Due. For example, day 22 is
    // Near with the alert set.
    c.status = c.day < 20 ? CycleStatus::Running : (c.day < 25 ? CycleStatus::Near : CycleStatus::Due);
    c.alert = c.day >= 20;
    c.progress = std::clamp(c.day / double(kCycleDays), 0.0, 1.0);
    // 65 days after the start gives 65/30 = 2, so the next payment is start + 90 days. Before the
    // start, -5/30 truncates to 0, so it is start + 30 days.
    c.nextPayment = start.addMicroseconds((days / kCycleDays + 1) * cycleUs());
    return c;
}

QString statusText(CycleStatus status)
{
    switch (status) {
    case CycleStatus::Running: return QStringLiteral("En cours");
    case CycleStatus::Near: return QStringLiteral("Paiement proche");
    case CycleStatus::Due: return QStringLiteral("Paiement dû");
    }
    // Reached only for a value outside the three enumerators, and gives an empty text.
    return {};
}

QString obligationNote(const DateTime &due)
{
    // The note spans the cycle that ends at the due date, from 30 days before it to the due date
    // itself.
    return QStringLiteral("Paiement automatique (") + formatDateUnpadded(due.addMicroseconds(-cycleUs()))
           + QStringLiteral(" - ") + formatDateUnpadded(due) + u')';
}

RecordList missingObligations(const Employee &employee, const RecordList &payments, const Clock &clock)
{
    RecordList added;
    // The negated comparison also rejects a NaN salary, along with zero and negatives.
    if (!employee.employmentStartDate || !employee.monthlySalary || !(*employee.monthlySalary > 0))
        return added;
    const DateTime start = *employee.employmentStartDate;
    // n counts completed cycles. 65 days after the start gives 2 obligations, due at start + 30
    // and start + 60 days. Before day 30, nothing is due.
    const qint64 n = wholeDays(start, clock.now()) / kCycleDays;
    if (n <= 0)
        return added;
    // The dates of the obligations already there (and of those appended
    // below, so one run never adds a due date twice).
    QList<DateTime> covering;
    for (const ValueMap &p : payments) {
        // Manual payments, and payments whose isManual is missing or not a boolean, never cover a
        // due date.
        if (!isObligation(p))
            continue;
        if (const auto d = dateOf(p))
            covering.append(*d);
    }
    for (qint64 i = 1; i <= n; ++i) {
        const DateTime due = start.addMicroseconds(i * cycleUs());
        const bool covered = std::any_of(covering.cbegin(), covering.cend(),
                                         [&](const DateTime &d) { return std::abs(wholeDays(d, due)) <= 1; });
        if (covered)
            continue;
        // The id is the creation millisecond plus the cycle index, so obligations made within the
        // same millisecond still get different ids.
        const DateTime made = clock.now();
        added.append(ValueMap{
            {kId, QString(QString::number(made.millisecondsSinceEpoch()) + u'_' + QString::number(i))},
            {kAmount, *employee.monthlySalary},
            {kNotes, obligationNote(due)},
            {kPaymentDate, due.toIso8601()},
            {kCreatedAt, made.toIso8601()},
            {kIsManual, false},
        });
        covering.append(due);
    }
    return added;
}

ValueMap manualPayment(double amount, const QString &notes, const DateTime &now)
{
    const QString trimmed = trimText(notes);
    return ValueMap{
        {kId, QString::number(now.millisecondsSinceEpoch())},
        {kAmount, amount},
        {kNotes, trimmed.isEmpty() ? Value() : Value(trimmed)},
        {kPaymentDate, now.toIso8601()},
        {kCreatedAt, now.toIso8601()},
        {kIsManual, true},
    };
}

std::optional<double> paymentAmount(const QString &typed)
{
    const auto value = parseDecimal(typed);
    // Rejects zero, negatives and NaN, as well as text that does not parse.
    if (!value || !(*value > 0))
        return std::nullopt;
    return value;
}

QString balanceText(double balance)
{
    return (balance >= 0 ? QStringLiteral("+") : QString()) + toFixed(balance, 0) + QStringLiteral(" XOF");
}

QString compactBalanceText(double balance)
{
    return (balance >= 0 ? QStringLiteral("+") : QString()) + compactAmount(balance) + QStringLiteral(" XOF");
}

StaffFigures staffFigures(const QList<Employee> &employees)
{
    StaffFigures f;
    f.count = int(employees.size());
    for (const Employee &e : employees) {
        f.totalBalance += balance(e);
        for (const ValueMap &p : e.payments) {
            if (!isManual(p))
                continue;
            const auto date = dateOf(p);
            // Manual payments without a readable date take no part in the latest-payment search.
            if (!date)
                continue;
            // Only a strictly later date replaces the current one, so on a tie the payment met
            // first stays.
            if (!f.lastManual || date->isAfter(f.lastManual->date))
                f.lastManual = StaffFigures::LastPayment{amountOf(p), *date, e.fullName};
        }
    }
    return f;
}

} // namespace salary
