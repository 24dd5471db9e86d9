// The salaried staff's money rules: the automatic obligation that falls due
// every 30 days from an employee's start, the manual salary payment, the
// balance (obligations owed less what was paid by hand), the position in
// the 30-day pay cycle and the figures over the whole staff. Pure functions;
// the present moment comes from the caller.
#pragma once

#include "base/clock.h"
#include "records/records.h"

#include <optional>

namespace salary {

// One cycle: an exact duration, so a step across a change of the local
// clock moves the time of day by the size of the change.
inline constexpr qint64 kCycleDays = 30;
inline constexpr qint64 kDayUs = qint64(86400) * 1000 * 1000;

// Reading a stored payment. A missing or null amount, or one that is not a
// number, counts as 0; "isManual" counts only when it is exactly true (or
// exactly false, for the obligations); a date that does not parse is none.
double amountOf(const ValueMap &payment);
bool isManual(const ValueMap &payment);
bool isObligation(const ValueMap &payment);
std::optional<DateTime> dateOf(const ValueMap &payment);

// Whole days from `from` to `to`, fractions dropped toward zero (negative
// when `to` is earlier).
qint64 wholeDays(const DateTime &from, const DateTime &to);

// Obligations add, manual payments subtract: a positive balance is salary
// still owed to the employee.
double balance(const Employee &employee);

enum class CycleStatus { Running, Near, Due };
struct PayCycle {
    int day = 0; // 0..29
    CycleStatus status = CycleStatus::Running;
    bool alert = false;  // red from day 20 on
    double progress = 0; // day / 30
    DateTime nextPayment;
};
// none without a start date.
std::optional<PayCycle> payCycle(const Employee &employee, const DateTime &now);
QString statusText(CycleStatus status);

// The obligations that fall due by now and that `payments` does not cover
// yet, as they would be appended (ids and creation times read the clock when
// each is made). Empty without a start date, without a salary above 0, or
// when every due date is covered. An obligation covers a due date when it
// lies less than 48 hours from it; a manual payment never does.
RecordList missingObligations(const Employee &employee, const RecordList &payments, const Clock &clock);

// The salary note of an obligation due at `due`.
QString obligationNote(const DateTime &due);

// A manual payment recorded now. Blank notes are stored as null.
ValueMap manualPayment(double amount, const QString &notes, const DateTime &now);
// The typed amount of a manual payment: a decimal number above 0, or none.
std::optional<double> paymentAmount(const QString &typed);

// "+12000 XOF" / "-500 XOF": whole francs, a plus at zero and above.
QString balanceText(double balance);
// The staff total in the compact form: "+1.5k XOF", "-50k XOF".
QString compactBalanceText(double balance);

struct StaffFigures {
    int count = 0;
    double totalBalance = 0;
    struct LastPayment {
        double amount = 0;
        DateTime date;
        QString employee;
    };
    // The latest manual payment with a date; on equal dates the first met
    // (employees in order, each one's payments in stored order).
    std::optional<LastPayment> lastManual;
};
StaffFigures staffFigures(const QList<Employee> &employees);

} // namespace salary
