/*
 * Works out the dashboard's figures for one period: money received, money still to receive, money
 * paid out, counts of projects, staff and founders, salaries owed, the enterprise fund, a
 * day-by-day chart and an activity list. The constructor fixes the period from the label and the
 * clock, plus a previous period of equal elapsed length. It reads every partner and staff payment
 * once into date-and-amount entries, kept in the same order as the partners and staff. Period sums
 * test dates against half-open ranges, while the other figures are states at an instant (now or
 * the previous end) built only from what was created or paid before it. kpis pairs each value with
 * its previous one as a percentage change.
 */
#include "rules/dashboard_figures.h"

#include "base/formatting.h"
#include "rules/payment_distribution.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace dashboard {

namespace {

// periodStart and previousPeriodStart compare labels with these four, and any other label starts a
// monthly period.
const QString kToday = QStringLiteral("Aujourd\u2019hui");
const QString kWeek = QStringLiteral("Cette semaine");
const QString kQuarter = QStringLiteral("Ce trimestre");
const QString kYear = QStringLiteral("Cette année");

// Microseconds in 24 hours. Day steps made with it are fixed lengths of time, not calendar days.
constexpr qint64 kDayUs = qint64(86400) * 1000 * 1000;

// Month 0 gives December and month -2 gives October of the year before. The day is used as given,
// and when DateTime::local yields nothing the epoch is returned instead.
DateTime localMidnight(int year, int month, int day)
{
    // A month before January is December of the year before.
    while (month < 1) {
        month += 12;
        --year;
    }
    return DateTime::local(year, month, day).value_or(DateTime::epoch());
}

// An absent date is never before anything, so an undated payment counts in no instant's total.
bool before(const std::optional<DateTime> &date, const DateTime &instant) { return date && date->isBefore(instant); }

// One number per calendar day as fields() gives it, with year, month and day in separate decimal
// places. Two instants on the same day share a key whatever their time.
int dayKey(const DateTime &date)
{
    const auto f = date.fields();
    return f.year * 10000 + f.month * 100 + f.day;
}

using distribution::paymentAmount;

} // namespace

QStringList periodLabels() { return {kToday, kWeek, kDefaultPeriod, kQuarter, kYear}; }

// Only a text "paymentDate" that DateTime::parse can read gives a date. A missing, non-text or
// unreadable value gives none, and such a payment then falls outside every period.
std::optional<DateTime> paymentDate(const RecordMap &payment)
{
    const Value *v = payment.find(QStringLiteral("paymentDate"));
    const std::optional<QString> text = v ? v->textIf() : std::nullopt;
    if (!text)
        return std::nullopt;
    return DateTime::parse(*text);
}

// Only a stored boolean true marks a payment as manual; any other value, a text "true" included,
// leaves it automatic.
bool isManual(const RecordMap &payment)
{
    const Value *v = payment.find(QStringLiteral("isManual"));
    return v && v->isBool() && v->toBool();
}

// With no previous value the change cannot be computed: zero against zero gives "0,0 %", and any
// other value, even a negative one, gives "+INF %". Otherwise 150 against 100 is a change of 50,
// written with one decimal after a "+", and 80 against 100 gives -20 with no "+" added.
QString comparisonLabel(double current, double previous)
{
    if (previous == 0)
        return current == 0 ? QStringLiteral("0,0 %") : QStringLiteral("+INF %");
    const double change = (current - previous) / previous * 100;
    return (change >= 0 ? QStringLiteral("+") : QString()) + toFixed(change, 1) + QStringLiteral(" %");
}

bool sameDay(const std::optional<DateTime> &a, const DateTime &b)
{
    if (!a)
        return false;
    const auto fa = a->fields();
    const auto fb = b.fields();
    return fa.year == fb.year && fa.month == fb.month && fa.day == fb.day;
}

// Only amounts above zero get a "+"; zero and negative amounts are written without it.
QString activityAmountText(double amount)
{
    return (amount > 0 ? QStringLiteral("+") : QString()) + toFixed(amount, 0) + QStringLiteral(" F");
}

QString FigureRow::valueText() const { return isMoney ? money(value) : toFixed(value, 0); }

// For a quarter, month 5 goes back (5-1)%3 = 1 month to month 4, so months 1, 4, 7 and 10 each
// start their own quarter. For a week, weekday 3 goes back 2 days, and weekday 1 starts the week
// itself.
DateTime Figures::periodStart(const QString &label, const DateTime &now)
{
    const auto f = now.fields();
    if (label == kToday)
        return localMidnight(f.year, f.month, f.day);
    if (label == kWeek)
        return localMidnight(f.year, f.month, f.day).addDays(-(f.weekday - 1));
    if (label == kQuarter)
        return localMidnight(f.year, f.month - (f.month - 1) % 3, 1);
    if (label == kYear)
        return localMidnight(f.year, 1, 1);
    return localMidnight(f.year, f.month, 1);
}

// Today and week step back fixed 24-hour lengths from start. The calendar periods are rebuilt from
// start's local fields, and localMidnight carries a month below 1 into the year before: a quarter
// starting in month 1 gives month -2, which is October.
DateTime Figures::previousPeriodStart(const QString &label, const DateTime &start)
{
    if (label == kToday)
        return start.addMicroseconds(-kDayUs);
    if (label == kWeek)
        return start.addMicroseconds(-7 * kDayUs);
    const auto f = start.toLocal().fields();
    if (label == kQuarter)
        return localMidnight(f.year, f.month - 3, 1);
    if (label == kYear)
        return localMidnight(f.year - 1, 1, 1);
    return localMidnight(f.year, f.month - 1, 1);
}

// An unknown label falls back to kDefaultPeriod. The previous period is cut to the elapsed length
// of the current one, so a partial period is compared with an equally long part. For example, ten
// and a half days into a month, the previous month counts only its first ten and a half days.
Figures::Figures(const QString &periodLabel, const QList<Employee> &employees, const QList<Partner> &partners,
                 const QList<Expense> &expenses, const Clock &clock)
    : m_staff(employees), m_partners(partners), m_expenses(expenses),
      m_label(periodLabels().contains(periodLabel) ? periodLabel : kDefaultPeriod), m_now(clock.now())
{
    m_start = periodStart(m_label, m_now);
    m_previousStart = previousPeriodStart(m_label, m_start);
    m_previousEnd = m_previousStart.addMicroseconds(m_now.microsecondsSinceEpoch() - m_start.microsecondsSinceEpoch());

    // The entry lists are built in the same order as m_partners and m_staff, because later code
    // reads entry list i for partner or staff member i.
    m_partnerPayments.reserve(size_t(m_partners.size()));
    for (const Partner &p : std::as_const(m_partners)) {
        std::vector<PaymentEntry> entries;
        entries.reserve(size_t(p.payments.size()));
        for (const RecordMap &payment : p.payments)
            entries.push_back({paymentDate(payment), paymentAmount(payment), false});
        m_partnerPayments.push_back(std::move(entries));
    }
    m_staffPayments.reserve(size_t(m_staff.size()));
    for (const Employee &e : std::as_const(m_staff)) {
        std::vector<PaymentEntry> entries;
        entries.reserve(size_t(e.payments.size()));
        for (const RecordMap &payment : e.payments) {
            const PaymentEntry entry{paymentDate(payment), paymentAmount(payment), isManual(payment)};
            entries.push_back(entry);
            // Founders' manual payments are left out, so only the other staff's manual payments
            // count as salaries paid out.
            if (!e.isMember && entry.manual)
                m_manual.append({entry.amount, e, payment, entry.date});
        }
        m_staffPayments.push_back(std::move(entries));
    }
    // Sorted newest first. An undated payment sorts as the epoch and so comes after every dated
    // one, and payments with equal dates keep their staff order.
    std::stable_sort(m_manual.begin(), m_manual.end(), [](const ManualSalaryPayment &a, const ManualSalaryPayment &b) {
        const qint64 da = a.date.value_or(DateTime::epoch()).microsecondsSinceEpoch();
        const qint64 db = b.date.value_or(DateTime::epoch()).microsecondsSinceEpoch();
        return da > db;
    });
}

// Whole days elapsed since the start, plus one: an instant still on the starting day gives 1.
int Figures::periodDays() const
{
    return int((m_now.microsecondsSinceEpoch() - m_start.microsecondsSinceEpoch()) / kDayUs) + 1;
}

// A half-open range: a date at the start counts, while a date at now or later does not.
bool Figures::inSelectedPeriod(const std::optional<DateTime> &date) const
{
    return date && !date->isBefore(m_start) && date->isBefore(m_now);
}

bool Figures::inPreviousPeriod(const std::optional<DateTime> &date) const
{
    return date && !date->isBefore(m_previousStart) && date->isBefore(m_previousEnd);
}

QList<Employee> Figures::employees() const
{
    QList<Employee> out;
    for (const Employee &e : m_staff) {
        if (!e.isMember)
            out.append(e);
    }
    return out;
}

QList<Expense> Figures::periodExpenses() const
{
    QList<Expense> out;
    for (const Expense &e : m_expenses) {
        if (inSelectedPeriod(e.expenseDate))
            out.append(e);
    }
    return out;
}

double Figures::revenue() const
{
    double sum = 0;
    for (const auto &entries : m_partnerPayments)
        for (const PaymentEntry &p : entries)
            if (inSelectedPeriod(p.date))
                sum += p.amount;
    return sum;
}

double Figures::previousRevenue() const
{
    double sum = 0;
    for (const auto &entries : m_partnerPayments)
        for (const PaymentEntry &p : entries)
            if (inPreviousPeriod(p.date))
                sum += p.amount;
    return sum;
}

// Reads the partner's payment records directly, so it also works for a partner outside m_partners.
// The amount left is floored at zero, so an overpayment leaves 0 rather than a credit.
double Figures::remainingAt(const Partner &partner, const DateTime &instant) const
{
    double paid = 0;
    for (const RecordMap &payment : partner.payments) {
        if (before(paymentDate(payment), instant))
            paid += paymentAmount(payment);
    }
    return std::max(0.0, partner.amount - paid);
}

// The same floor as remainingAt, applied per partner on the pre-read entries, so one partner's
// overpayment lowers no other partner's balance.
double Figures::receivableAt(const DateTime &instant) const
{
    double sum = 0;
    for (qsizetype i = 0; i < m_partners.size(); ++i) {
        double paid = 0;
        for (const PaymentEntry &p : m_partnerPayments[size_t(i)])
            if (before(p.date, instant))
                paid += p.amount;
        sum += std::max(0.0, m_partners.at(i).amount - paid);
    }
    return sum;
}

double Figures::costs() const
{
    double sum = 0;
    for (const Expense &e : m_expenses)
        if (inSelectedPeriod(e.expenseDate))
            sum += e.amount;
    return sum;
}

// Adds the period's manual salary payments to its expenses; outflow returns the same two sums kept
// apart.
double Figures::cashOut() const
{
    double sum = costs();
    for (const ManualSalaryPayment &m : m_manual)
        if (inSelectedPeriod(m.date))
            sum += m.amount;
    return sum;
}

double Figures::previousCashOut() const
{
    double sum = 0;
    for (const Expense &e : m_expenses)
        if (inPreviousPeriod(e.expenseDate))
            sum += e.amount;
    for (const ManualSalaryPayment &m : m_manual)
        if (inPreviousPeriod(m.date))
            sum += m.amount;
    return sum;
}

// Any status except these three counts as realized, an empty status included.
bool Figures::isRealized(const Partner &partner)
{
    return partner.status != QLatin1String("development") && partner.status != QLatin1String("cancelled")
           && partner.status != QLatin1String("terminated");
}

QList<Partner> Figures::realizedProjectsAt(const DateTime &instant) const
{
    QList<Partner> out;
    for (const Partner &p : m_partners)
        if (p.createdAt.isBefore(instant) && isRealized(p))
            out.append(p);
    return out;
}

int Figures::realizedProjectCountAt(const DateTime &instant) const
{
    int n = 0;
    for (const Partner &p : m_partners)
        if (p.createdAt.isBefore(instant) && isRealized(p))
            ++n;
    return n;
}

// With members true it counts founders, with false the other staff; each must have been created
// strictly before the instant.
int Figures::staffCountAt(const DateTime &instant, bool members) const
{
    int n = 0;
    for (const Employee &e : m_staff)
        if (e.isMember == members && e.createdAt.isBefore(instant))
            ++n;
    return n;
}

QList<Employee> Figures::employeesAt(const DateTime &instant) const
{
    QList<Employee> out;
    for (const Employee &e : m_staff)
        if (!e.isMember && e.createdAt.isBefore(instant))
            out.append(e);
    return out;
}

// Automatic payments add to what is owed and manual ones pay it off, with the balance floored at
// zero. Automatic payments of 300 and 200 with a manual one of 450 leave 50.
double Figures::employeeBalanceAt(const Employee &employee, const DateTime &instant) const
{
    double balance = 0;
    for (const RecordMap &payment : employee.payments) {
        if (!before(paymentDate(payment), instant))
            continue;
        const double a = paymentAmount(payment);
        balance += isManual(payment) ? -a : a;
    }
    return std::max(0.0, balance);
}

// The same balance as employeeBalanceAt, worked out from the pre-read entries and summed over
// non-founders created before the instant.
double Figures::employeeBalancesDueAt(const DateTime &instant) const
{
    double sum = 0;
    for (qsizetype i = 0; i < m_staff.size(); ++i) {
        const Employee &e = m_staff.at(i);
        if (e.isMember || !e.createdAt.isBefore(instant))
            continue;
        double balance = 0;
        for (const PaymentEntry &p : m_staffPayments[size_t(i)])
            if (before(p.date, instant))
                balance += p.manual ? -p.amount : p.amount;
        sum += std::max(0.0, balance);
    }
    return sum;
}

QList<Employee> Figures::foundersAt(const DateTime &instant) const
{
    QList<Employee> out;
    for (const Employee &e : m_staff)
        if (e.isMember && e.createdAt.isBefore(instant))
            out.append(e);
    return out;
}

QList<Partner> Figures::partnersAt(const DateTime &instant, distribution::KnownDates *dates) const
{
    // The partners as they stood at the instant: created before it, with
    // only the payments dated before it (a list all of whose payments
    // qualify is shared, not copied).
    QList<Partner> partners;
    partners.reserve(m_partners.size());
    for (qsizetype i = 0; i < m_partners.size(); ++i) {
        const Partner &p = m_partners.at(i);
        if (!p.createdAt.isBefore(instant))
            continue;
        const std::vector<PaymentEntry> &entries = m_partnerPayments[size_t(i)];
        const bool all =
            std::all_of(entries.begin(), entries.end(), [&](const PaymentEntry &e) { return before(e.date, instant); });
        // One list of kept dates is added per partner kept, before the shortcut below, so dates
        // stays aligned, in order, with the partners returned.
        if (dates) {
            std::vector<std::optional<DateTime>> &keptDates = dates->emplace_back();
            keptDates.reserve(entries.size());
            for (const PaymentEntry &e : entries)
                if (before(e.date, instant))
                    keptDates.push_back(e.date);
        }
        if (all) {
            partners.append(p);
            continue;
        }
        // Records are picked by position, which matches entry k because the entries were read in
        // record order.
        RecordList kept;
        for (size_t k = 0; k < entries.size(); ++k)
            if (before(entries[k].date, instant))
                kept.append(p.payments.at(qsizetype(k)));
        Partner::Changes changes;
        changes.payments = std::move(kept);
        partners.append(p.copyWith(changes));
    }
    return partners;
}

double Figures::enterpriseFundAt(const DateTime &instant) const
{
    // The split reads no payment of the staff and takes the fund from the
    // founders' shares alone: the founders created before the instant give
    // the same fund as the whole staff of that instant with their payments
    // cut, without copying every salary record. The rules compare the
    // founders' share total with 100 within their own tolerance.
    return calculateEnterpriseFund(partnersAt(instant), foundersAt(instant));
}

std::pair<double, double> Figures::enterpriseFunds() const
{
    const QList<Employee> founders = foundersAt(m_now);
    // A founder who joined since the previous end changes every payment's
    // split: each instant then gets a split of its own.
    if (founders.size() != foundersAt(m_previousEnd).size())
        return {enterpriseFundAt(m_now), enterpriseFundAt(m_previousEnd)};
    // With the same founders, a payment made before the previous end is
    // split the same way at both instants (its place among its partner's
    // payments, in date order, is the same), and the fund is the product
    // shares times one factor of the founders' shares. One split of today's
    // records gives both.
    distribution::KnownDates dates;
    const QList<Partner> partners = partnersAt(m_now, &dates);
    // Each payment's split is looked at once, as it is made: the splits are
    // not kept.
    double productShareBefore = 0;
    const distribution::PaymentVisitor countBefore = [&](const Partner &partner,
                                                         const distribution::PaymentDistribution &payment) {
        if (partner.createdAt.isBefore(m_previousEnd) && payment.date.isBefore(m_previousEnd))
            productShareBefore += payment.productShare;
    };
    // calc's totals come from today's records, while productShareBefore sums only the splits of
    // partners created before the previous end and of payments dated before it.
    const distribution::Calculation calc = distribution::calculate(partners, founders, founders, &dates, &countBefore);
    const double fundNow = calc.totals.enterpriseFund;
    // With no positive product share (zero or not a number) there is nothing to scale, so the
    // previous fund is 0.
    if (!(calc.totals.productShare > 0))
        return {fundNow, 0.0};
    // The previous fund is the current one scaled by the product share made before the previous
    // end. A fund of 600 with a product share of 1000, of which 400 came before, gives 240.
    return {fundNow, fundNow / calc.totals.productShare * productShareBefore};
}

// Revenue and cash out compare period sums with the previous period's sums; every other row
// compares a state at now with the state at the previous end. Eight rows come out, always in this
// order.
QList<FigureRow> Figures::kpis() const
{
    const DateTime now = m_now;
    const DateTime prev = m_previousEnd;
    QList<FigureRow> rows;
    const auto add = [&](const QString &label, double value, double previous, const QString &icon,
                         const QString &colour, const QString &caption, bool isMoney) {
        rows.append({label, value, icon, colour, caption, comparisonLabel(value, previous), isMoney});
    };
    const QString green = QStringLiteral("#10B981");
    const QString red = QStringLiteral("#EF4444");
    add(QStringLiteral("Revenus entrants"), revenue(), previousRevenue(), QStringLiteral("south_west_rounded"), green,
        QStringLiteral("Revenus encaissés sur la période"), true);
    add(QStringLiteral("Montant restant à recevoir"), receivableAt(now), receivableAt(prev),
        QStringLiteral("schedule_rounded"), green, QStringLiteral("Créances restantes à la fin de la période"), true);
    add(QStringLiteral("Sorties de trésorerie"), cashOut(), previousCashOut(), QStringLiteral("payments_rounded"), red,
        QStringLiteral("Dépenses et salaires payés sur la période"), true);
    add(QStringLiteral("Projets réalisés"), realizedProjectCountAt(now), realizedProjectCountAt(prev),
        QStringLiteral("task_alt_rounded"), green, QStringLiteral("Projets avec un statut réalisé"), false);
    add(QStringLiteral("Employés"), staffCountAt(now, false), staffCountAt(prev, false),
        QStringLiteral("groups_rounded"), green, QStringLiteral("Employés opérationnels à la fin de la période"),
        false);
    add(QStringLiteral("Salaires à payer"), employeeBalancesDueAt(now), employeeBalancesDueAt(prev),
        QStringLiteral("payments_outlined"), red, QStringLiteral("Automatique moins paiements manuels"), true);
    add(QStringLiteral("Fondateurs"), staffCountAt(now, true), staffCountAt(prev, true),
        QStringLiteral("workspace_premium_rounded"), green,
        QStringLiteral("Membres de l\u2019entreprise à la fin de la période"), false);
    const auto [fundNow, fundBefore] = enterpriseFunds();
    add(QStringLiteral("Fond propre"), fundNow, fundBefore, QStringLiteral("account_balance_rounded"), green,
        QStringLiteral("Selon les règles de distribution"), true);
    return rows;
}

// One bucket per day of the period, keeping at most the last 30 days. Bucket i is the day n-i days
// before now, and its previous counterpart lies p days further back: after 10 days, bucket 1 is 9
// days back and its previous day is 19 days back. Series 0 and 2 hold partner payments now and
// before; series 1 and 3 hold expenses plus manual salaries.
ChartData Figures::chart() const
{
    const int p = periodDays();
    const int n = std::clamp(p, 1, 30);
    // Each bucket's calendar day, current and previous, to its position.
    QHash<int, int> current;
    QHash<int, int> previous;
    current.reserve(n);
    previous.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const DateTime d = m_now.addMicroseconds(-qint64(n - i) * kDayUs);
        const DateTime e = d.addMicroseconds(-qint64(p) * kDayUs);
        current.insert(dayKey(d), i - 1);
        previous.insert(dayKey(e), i - 1);
    }
    std::vector<double> values[4];
    for (auto &v : values)
        v.assign(size_t(n), 0.0);
    // A date more than two days away from every bucket's day cannot fall on
    // one, whatever its offset: its calendar day is not worked out.
    const qint64 lowest = m_now.microsecondsSinceEpoch() - qint64(n - 1 + p + 2) * kDayUs;
    const qint64 highest = m_now.microsecondsSinceEpoch() + 2 * kDayUs;
    const auto addOn = [&](const std::optional<DateTime> &date, double amount, int inSeries, int prevSeries) {
        if (!date)
            return;
        const qint64 us = date->microsecondsSinceEpoch();
        if (us < lowest || us > highest)
            return;
        const int key = dayKey(*date);
        if (auto it = current.constFind(key); it != current.constEnd())
            values[inSeries][size_t(*it)] += amount;
        if (auto it = previous.constFind(key); it != previous.constEnd())
            values[prevSeries][size_t(*it)] += amount;
    };
    for (const auto &entries : m_partnerPayments)
        for (const PaymentEntry &pe : entries)
            addOn(pe.date, pe.amount, 0, 2);
    for (const Expense &e : m_expenses)
        addOn(e.expenseDate, e.amount, 1, 3);
    for (const ManualSalaryPayment &m : m_manual)
        addOn(m.date, m.amount, 1, 3);

    ChartData data;
    for (int s = 0; s < 4; ++s) {
        data.series[s].reserve(n);
        for (int i = 0; i < n; ++i) {
            const double v = values[s][size_t(i)];
            // Points are numbered from 1, with the oldest day first.
            data.series[s].append(QPointF(i + 1, v));
            data.maxValue = std::max(data.maxValue, v);
        }
    }
    return data;
}

// The period's expenses and salaries are kept apart here; together they equal cashOut.
Outflow Figures::outflow() const
{
    Outflow out;
    out.expenses = costs();
    for (const ManualSalaryPayment &m : m_manual)
        if (inSelectedPeriod(m.date))
            out.salaries += m.amount;
    return out;
}

// Copies the lists and keeps only a small key per event: one per expense, per manual salary and
// per partner payment. ActivityFeed::at builds each event from its key when asked. Outgoing
// amounts are stored as negative numbers.
ActivityFeed Figures::activity() const
{
    ActivityFeed feed;
    feed.m_expenses = m_expenses;
    feed.m_manual = m_manual;
    feed.m_partners = m_partners;
    size_t count = size_t(m_expenses.size() + m_manual.size());
    for (const auto &entries : m_partnerPayments)
        count += entries.size();
    feed.m_keys.reserve(count);
    for (qsizetype i = 0; i < m_expenses.size(); ++i) {
        const Expense &e = m_expenses.at(i);
        feed.m_keys.push_back({e.expenseDate.microsecondsSinceEpoch(), -e.amount, qint32(i),
                               ActivityFeed::ExpenseEvent});
    }
    // A salary payment without a date stands at the current time.
    for (qsizetype i = 0; i < m_manual.size(); ++i) {
        const ManualSalaryPayment &m = m_manual.at(i);
        feed.m_keys.push_back({m.date.value_or(m_now).microsecondsSinceEpoch(), -m.amount, qint32(i),
                               ActivityFeed::SalaryEvent});
    }
    // A partner payment without a date stands at the partner's last update.
    for (qsizetype i = 0; i < m_partners.size(); ++i) {
        const qint64 updated = m_partners.at(i).updatedAt.microsecondsSinceEpoch();
        for (const PaymentEntry &pe : m_partnerPayments[size_t(i)])
            feed.m_keys.push_back({pe.date ? pe.date->microsecondsSinceEpoch() : updated, pe.amount, qint32(i),
                                   ActivityFeed::PartnerEvent});
    }
    // Newest first. The sort is stable, so at equal times expenses come before salaries, and
    // salaries before partner payments.
    std::stable_sort(feed.m_keys.begin(), feed.m_keys.end(),
                     [](const ActivityFeed::Key &a, const ActivityFeed::Key &b) { return a.us > b.us; });
    return feed;
}

// Depending on the kind, the key's owner indexes the expense list, the manual salary list or the
// partner list. For a partner event it names the partner, not the payment.
ActivityEvent ActivityFeed::at(qsizetype i) const
{
    const Key &k = m_keys.at(size_t(i));
    const DateTime date = DateTime::fromMicrosecondsSinceEpoch(k.us);
    static const QString red = QStringLiteral("#EF4444");
    static const QString green = QStringLiteral("#10B981");
    switch (k.kind) {
    case ExpenseEvent: {
        // An expense shows its own date. The other kinds show the key's time, which for undated
        // ones is now or the partner's last update.
        const Expense &e = m_expenses.at(k.owner);
        return {e.expenseDate, QStringLiteral("Dépense enregistrée"),
                e.description.isEmpty() ? QStringLiteral("Dépense opérationnelle") : e.description, k.amount, red};
    }
    case SalaryEvent:
        return {date, QStringLiteral("Salaire payé"), m_manual.at(k.owner).employee.fullName, k.amount, red};
    case PartnerEvent: break;
    }
    const Partner &p = m_partners.at(k.owner);
    return {date, QStringLiteral("Paiement Partenaire"), p.company.isEmpty() ? p.name : p.company, k.amount, green};
}

} // namespace dashboard
