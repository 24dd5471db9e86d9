// Benchmark of a stored report's figures and its period's split over a year:
// 200 employees with 24 payments each, 2,000 partners of 24 payments, 2,000
// expenses with two spenders. The target is 50 ms for both computations.
// Run: build/tests/bench_report_data
#include "base/heap_settings.h"
#include "rules/report_data.h"

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

// Dereferences the optional from DateTime::local unchecked, so every date passed in must be one it
// accepts. The callers keep days in range: payments reach day 24 at most and expenses use 1 + i %
// 28, which is valid in every month.
DateTime at(int y, int mo, int d) { return *DateTime::local(y, mo, d, 10); }

} // namespace

int main()
{
    // Called before any test data is allocated, so every allocation below, and those inside the
    // timed calls, run under the same heap setting.
    heap::keepFreedMemory(); // as the application does
    QList<Employee> employees;
    // Only the first five employees are members, each with a 20 percent share, so the members'
    // shares add up to 100.
    for (int i = 0; i < 200; ++i) {
        Employee e;
        e.id = QStringLiteral("e%1").arg(i);
        e.fullName = i == 0 ? QStringLiteral("Brivane") : QStringLiteral("Personne %1").arg(i);
        e.isMember = i < 5;
        if (e.isMember)
            e.sharePercentage = 20;
        // Month 1 + n % 12 cycles through 2025 twice while the day 1 + n climbs. For example, n =
        // 13 gives February 14. Every payment falls inside the measured year, and every other one
        // is manual.
        for (int n = 0; n < 24; ++n)
            e.payments << RecordMap{{"amount", 100000.0 + n},
                                    {"isManual", n % 2 == 0},
                                    {"paymentDate", at(2025, 1 + n % 12, 1 + n).toIso8601()},
                                    {"notes", QStringLiteral("Salaire")}};
        employees << e;
    }
    QList<Partner> partners;
    // Subscriptions alternate between 2024 and 2025 by the parity of i. The project manager cycles
    // through e1 to e4, all of them members, and every third partner has a referrer.
    for (int i = 0; i < 2000; ++i) {
        Partner p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = p.company = QStringLiteral("Partenaire %1").arg(i);
        p.amount = 1200000;
        p.subscriptionStartDate = at(2024 + i % 2, 1 + i % 12, 5);
        p.projectManagerId = QStringLiteral("e%1").arg(1 + i % 4);
        p.referrerName = i % 3 == 0 ? QStringLiteral("Apporteur") : QString();
        p.createdAt = p.updatedAt = *p.subscriptionStartDate;
        // n / 12 picks the year, so the 24 payments of 50,000 cover January 2024 to December 2025.
        // Half fall before the measured period and half inside it.
        for (int n = 0; n < 24; ++n)
            p.payments << RecordMap{{"amount", 50000.0},
                                    {"paymentDate", at(2024 + n / 12, 1 + n % 12, 10).toIso8601()},
                                    {"createdAt", at(2024 + n / 12, 1 + n % 12, 10).toIso8601()},
                                    {"receiverFounderName", QStringLiteral("Personne 1")}};
        partners << p;
    }
    QList<Expense> expenses;
    for (int i = 0; i < 2000; ++i) {
        Expense x;
        x.amount = 25000;
        x.description = QStringLiteral("Dépense %1").arg(i);
        // The day 1 + i % 28 cycles 1 to 28 while the month cycles 1 to 12, spreading the 2,000
        // expenses over all of 2025.
        x.expenseDate = at(2025, 1 + i % 12, 1 + i % 28);
        x.spenders = {RecordMap{{"name", "Personne 1"}, {"amount", 10000.0}},
                      RecordMap{{"name", "Personne 2"}, {"amount", 10000.0}}};
        expenses << x;
    }
    // at() fixes 10:00, so the period runs from January 1 at 10:00 to December 31 at 10:00. No
    // generated date falls on December 31, and every one is at 10:00, so none sits on the edge.
    const DateTime start = at(2025, 1, 1), end = at(2025, 12, 31);
    double best = 1e9;
    // Five runs, keeping the fastest wall time. The processor time is printed but never compared.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        // Both computations sit between the timer's start and its reading, so the figure is their
        // sum, measured against the same 50 ms.
        const ValueMap data = reportdata::build(employees, partners, expenses, start, end);
        const ValueMap split = reportdata::buildDistribution(employees, partners, start, end);
        const double ms = timer.nsecsElapsed() / 1e6;
        // The processor time too: on a shared machine the wall time also
        // counts the waits for a core.
        const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        best = std::min(best, ms);
        // Prints two totals from the results, so every run can be checked for the same figures.
        std::printf("run %d: %.1f ms, %.1f ms of processor (collected %.0f, received %.0f)\n", run + 1, ms, cpuMs,
                    data.value(QStringLiteral("partnerCollected")).toNumber(),
                    split.value(QStringLiteral("received")).toNumber());
    }
    std::printf("best: %.1f ms (target 50 ms)\n", best);
    // A nonzero exit status when even the best run reaches 50 ms lets a test runner count it as a
    // failure.
    return best < 50 ? 0 : 1;
}
