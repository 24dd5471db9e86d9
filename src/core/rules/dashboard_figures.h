// The enterprise dashboard's figures for a chosen period: the eight key
// figures with their change against the previous period, the cash-flow
// chart's series, the two parts of the outflow and the recent activity.
// Computed in memory from the lists the main page loaded; "now" is read once
// from the clock when the figures are made, so that every figure of one
// build speaks of the same instant.
#pragma once

#include "base/clock.h"
#include "records/records.h"
#include "rules/payment_distribution.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace dashboard {

// The five period choices, in the selector's order. The first has the
// typographic apostrophe.
QStringList periodLabels();
inline const QString kDefaultPeriod = QStringLiteral("Ce mois");

// The date of a payment record: its "paymentDate" text read as ISO-8601;
// none when absent, not text or unparsable.
std::optional<DateTime> paymentDate(const RecordMap &payment);
// Its "isManual" flag: only a stored true counts.
bool isManual(const RecordMap &payment);

// "0,0 %" when both are 0, "+INF %" from 0, else the signed change with one
// decimal and a point ("+12.5 %", "-25.0 %", "+0.0 %").
QString comparisonLabel(double current, double previous);

// Same calendar day, each date read in the zone it carries; none never
// matches.
bool sameDay(const std::optional<DateTime> &a, const DateTime &b);

// An activity amount: "+" before a positive one, no decimal, no grouping,
// then " F" ("+150000 F", "-25000 F").
QString activityAmountText(double amount);

struct ManualSalaryPayment {
    double amount = 0; // absolute
    Employee employee;
    RecordMap payment;
    std::optional<DateTime> date;
};

// One tile: label, value, icon, colour, caption (tooltip) and comparison.
struct FigureRow {
    QString label;
    double value = 0;
    QString icon;
    QString colour; // "#RRGGBB"
    QString caption;
    QString comparison;
    bool isMoney = true; // else a count

    // money() for sums, the whole number for counts.
    QString valueText() const;
};

// The chart's four series, in order: current inflows, current outflows,
// previous inflows, previous outflows; x runs from 1 to the number of days.
struct ChartData {
    double maxValue = 0;
    QList<QPointF> series[4];
};

// The two parts of the period's cash outflow.
struct Outflow {
    double expenses = 0;
    double salaries = 0;
    double total() const { return expenses + salaries; }
};

struct ActivityEvent {
    DateTime date;
    QString title;
    QString subtitle;
    double amount = 0; // positive in, negative out
    QString colour;
};

// Every movement (expense, salary payment, partner payment) newest first.
// Only the order is worked out in advance; an event is made when asked, so
// a list of tens of thousands costs the rows that are shown.
class ActivityFeed {
public:
    qsizetype size() const { return qsizetype(m_keys.size()); }
    bool isEmpty() const { return m_keys.empty(); }
    ActivityEvent at(qsizetype i) const;

private:
    friend class Figures;
    enum Kind : quint8 { ExpenseEvent, SalaryEvent, PartnerEvent };
    struct Key {
        qint64 us;     // the event's instant
        double amount; // signed
        qint32 owner;  // expense, manual payment or partner position
        Kind kind;
    };
    std::vector<Key> m_keys;
    QList<Expense> m_expenses;
    QList<ManualSalaryPayment> m_manual;
    QList<Partner> m_partners;
};

class Figures {
public:
    // Raises TypeError when a stored payment amount is not a number: the
    // figures cannot be made from such data.
    Figures(const QString &periodLabel, const QList<Employee> &employees, const QList<Partner> &partners,
            const QList<Expense> &expenses, const Clock &clock);

    // The label in use: an unknown label reads as "Ce mois".
    QString periodLabel() const { return m_label; }
    DateTime now() const { return m_now; }

    static DateTime periodStart(const QString &label, const DateTime &now);
    static DateTime previousPeriodStart(const QString &label, const DateTime &selectedStart);

    DateTime selectedStart() const { return m_start; }
    DateTime selectedEnd() const { return m_now; }
    DateTime previousStart() const { return m_previousStart; }
    DateTime previousEnd() const { return m_previousEnd; }
    // Whole days elapsed since the period's start, plus one.
    int periodDays() const;
    bool inSelectedPeriod(const std::optional<DateTime> &date) const;
    bool inPreviousPeriod(const std::optional<DateTime> &date) const;

    // Salaried staff, founders left out, in loaded order.
    QList<Employee> employees() const;
    // Every manual payment of the salaried staff, newest first (undated
    // ones as 1 January 1970).
    const QList<ManualSalaryPayment> &manualSalaryPayments() const { return m_manual; }
    QList<Expense> periodExpenses() const;

    double revenue() const;
    double previousRevenue() const;
    double remainingAt(const Partner &partner, const DateTime &instant) const;
    double receivableAt(const DateTime &instant) const;
    double receivable() const { return receivableAt(m_now); }
    double previousReceivable() const { return receivableAt(m_previousEnd); }
    double costs() const;
    double cashOut() const;
    double previousCashOut() const;
    QList<Partner> realizedProjectsAt(const DateTime &instant) const;
    QList<Employee> employeesAt(const DateTime &instant) const;
    double employeeBalanceAt(const Employee &employee, const DateTime &instant) const;
    double employeeBalancesDueAt(const DateTime &instant) const;
    QList<Employee> foundersAt(const DateTime &instant) const;
    // The distribution rules' enterprise fund over the partners and staff
    // created before the instant, with their payments dated before it.
    double enterpriseFundAt(const DateTime &instant) const;
    // The fund at now and at the previous end, as enterpriseFundAt gives
    // them, from one split of the records when the founders are the same.
    std::pair<double, double> enterpriseFunds() const;

    // The eight tiles, in display order.
    // The counts of the lists above, without copying the records.
    int realizedProjectCountAt(const DateTime &instant) const;
    int staffCountAt(const DateTime &instant, bool members) const;
    // Not in "development", "cancelled" or "terminated".
    static bool isRealized(const Partner &partner);

    QList<FigureRow> kpis() const;
    ChartData chart() const;
    Outflow outflow() const;
    // Every movement, newest first.
    ActivityFeed activity() const;

private:
    // dates, when given, receives the kept payments' dates, as the split
    // takes them.
    QList<Partner> partnersAt(const DateTime &instant, distribution::KnownDates *dates = nullptr) const;

    struct PaymentEntry {
        std::optional<DateTime> date;
        double amount = 0;
        bool manual = false;
    };

    // Shared copies: the lists may be replaced by a later load meanwhile.
    QList<Employee> m_staff;
    QList<Partner> m_partners;
    QList<Expense> m_expenses;
    QString m_label;
    DateTime m_now;
    DateTime m_start;
    DateTime m_previousStart;
    DateTime m_previousEnd;
    // Each partner's payments read once, in stored order.
    std::vector<std::vector<PaymentEntry>> m_partnerPayments;
    std::vector<std::vector<PaymentEntry>> m_staffPayments;
    QList<ManualSalaryPayment> m_manual;
};

} // namespace dashboard
