// The dashboard's figures over one enterprise at a fixed instant
// (Wednesday 12 March 2025, 15:00) for each period: the period bounds, the
// eight figures and their comparison captions, the chart's buckets, the
// outflow's parts and the recent activity.
#include "base/formatting.h"
#include "base/value.h"
#include "rules/dashboard_figures.h"

#include <QTest>

using namespace dashboard;

namespace {

// Builds a local date-time at the given minute by dereferencing the optional from DateTime::local;
// hours and minutes default to midnight.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }

// Builds one payment record; a null date leaves "paymentDate" out entirely (an undated payment),
// and an unset manual flag leaves "isManual" out rather than storing false.
RecordMap pay(double amount, const QString &date, std::optional<bool> manual = std::nullopt)
{
    RecordMap m{{"id", "p"}, {"amount", amount}};
    // isNull rather than isEmpty: QString() marks the undated case, while a non-null text such as
    // "pas une date" is stored and stays unparsable.
    if (!date.isNull())
        m.insert("paymentDate", date);
    if (manual)
        m.insert("isManual", *manual);
    return m;
}

// Uses the company name as both id and company; every partner's last update is 1 January 2025,
// which is where outflowAndActivity expects the undated and unparsable payments to stand in the
// feed.
Partner partner(const QString &company, const QString &status, double amount, const DateTime &created,
                RecordList payments)
{
    Partner p;
    p.id = company;
    p.company = company;
    p.name = company + " (contact)";
    p.status = status;
    p.amount = amount;
    p.createdAt = created;
    p.updatedAt = at(2025, 1, 1);
    p.payments = std::move(payments);
    return p;
}

// Members carry a share percentage, which the fund needs; updatedAt simply repeats the creation
// instant.
Employee person(const QString &name, bool member, const DateTime &created, RecordList payments,
                std::optional<double> share = std::nullopt)
{
    Employee e;
    e.id = name;
    e.fullName = name;
    e.isMember = member;
    e.sharePercentage = share;
    e.createdAt = created;
    e.updatedAt = created;
    e.payments = std::move(payments);
    return e;
}

Expense expense(double amount, const DateTime &date, const QString &description)
{
    Expense x;
    x.id = description;
    x.amount = amount;
    x.expenseDate = date;
    x.description = description;
    return x;
}

// Groups the three lists that are handed to the Figures constructor.
struct Enterprise {
    QList<Employee> staff;
    QList<Partner> partners;
    QList<Expense> expenses;
};

// Built so that each period sees other payments: today, earlier this week,
// earlier this month, last month, this quarter, last year; with a payment
// later today, undated and unparsable ones, a negative one, a refund, a
// founder payout and an employee paid in advance.
Enterprise sample()
{
    Enterprise e;
    e.partners = {
        partner("Alpha", "in_progress", 1000000, at(2024, 6, 1),
                {pay(200000, "2025-03-12T09:00:00"), pay(100000, "2025-03-12T18:00:00"),
                 pay(-50000, "2025-03-10T10:00:00"), pay(150000, "2025-03-11T10:00:00"),
                 pay(300000, "2025-02-20T10:00:00"), pay(80000, QString()), pay(40000, "pas une date"),
                 pay(70000, "2024-12-20T10:00:00"), pay(60000, "2025-03-05T10:00:00")}),
        partner("Beta", "development", 500000, at(2025, 3, 1), {}),
        partner("Gamma", "cancelled", 300000, at(2024, 1, 1), {pay(100000, "2025-01-10T10:00:00")}),
    };
    e.staff = {
        person("Awa", false, at(2024, 1, 1),
               {pay(150000, "2025-02-28T10:00:00"), pay(150000, "2025-03-11T12:00:00", true),
                pay(150000, "2025-03-12T10:00:00", false)}),
        person("Moussa", false, at(2025, 3, 3),
               {pay(300000, "2025-03-05T10:00:00", true), pay(100000, "2025-03-06T10:00:00")}),
        person("Ines", false, at(2024, 6, 1), {pay(10000, QString(), true)}),
        person("Kofi", true, at(2024, 1, 1), {pay(-500000, "2025-03-12T09:30:00", true)}, 60),
        person("Brivane", true, at(2024, 1, 1), {}, 40),
    };
    e.expenses = {
        expense(100000, at(2025, 3, 12, 8), "Loyer"),
        expense(-20000, at(2025, 3, 11, 9), "Remboursement"),
        expense(50000, at(2025, 2, 5, 10), ""),
    };
    return e;
}

// Wednesday 12 March 2025 at 15:00, so Alpha's 18:00 payment and nothing else dated today lies
// after now.
const DateTime kNow = at(2025, 3, 12, 15);

} // namespace

// Each *_data slot feeds the slot of the same name, which QTest runs once per row.
class TestDashboardFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periods_data();
    void periods();
    void figures_data();
    void figures();
    void comparisonCaptions_data();
    void comparisonCaptions();
    void emptyEnterprise();
    void fundWithinShareTolerance();
    void amountOfTheWrongKind();
    void chartBuckets();
    void chartOfLongPeriods();
    void outflowAndActivity();
};

void TestDashboardFigures::periods_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<DateTime>("now");
    QTest::addColumn<DateTime>("start");
    QTest::addColumn<DateTime>("previousStart");
    QTest::addColumn<DateTime>("previousEnd");
    QTest::addColumn<int>("days");
    const QString today = QStringLiteral("Aujourd\u2019hui");
    // Today at noon: the previous period starts at midnight the day before and ends 12 hours into
    // it, the same time elapsed as in the selected period.
    QTest::newRow("today: 24 hours back")
        << today << at(2025, 3, 31, 12) << at(2025, 3, 31) << at(2025, 3, 30) << at(2025, 3, 30, 12) << 1;
    // The week starts on Monday, so on a Monday the period is one day and the previous one starts
    // seven days earlier.
    QTest::newRow("week on a Monday") << "Cette semaine" << at(2025, 3, 31, 12) << at(2025, 3, 31) << at(2025, 3, 24)
                                      << at(2025, 3, 24, 12) << 1;
    // Sunday 2 March: the week began Monday 24 February, giving 7 days; the previous end is 17
    // February plus 6 days and 10 hours, which is 23 February at 10:00.
    QTest::newRow("week on a Sunday, into last month")
        << "Cette semaine" << at(2025, 3, 2, 10) << at(2025, 2, 24) << at(2025, 2, 17) << at(2025, 2, 23, 10) << 7;
    // February is shorter: the previous period runs into March.
    QTest::newRow("month on 31 March") << "Ce mois" << at(2025, 3, 31, 12) << at(2025, 3, 1) << at(2025, 2, 1)
                                       << at(2025, 3, 3, 12) << 31;
    QTest::newRow("month in January") << "Ce mois" << at(2025, 1, 10, 6) << at(2025, 1, 1) << at(2024, 12, 1)
                                      << at(2024, 12, 10, 6) << 10;
    QTest::newRow("quarter in January") << "Ce trimestre" << at(2025, 1, 15, 8) << at(2025, 1, 1) << at(2024, 10, 1)
                                        << at(2024, 10, 15, 8) << 15;
    // From 1 April to 20 May at midnight is 49 days, and 1 January plus 49 days is 19 February;
    // the day count is still 50 because the day holding now is included.
    QTest::newRow("quarter in May") << "Ce trimestre" << at(2025, 5, 20) << at(2025, 4, 1) << at(2025, 1, 1)
                                    << at(2025, 2, 19) << 50;
    // 1 January to 13 December 2026 is 346 days elapsed, which gives 347 counted; 2025 is also a
    // common year, so the previous end falls on 13 December 2025 at 12:00.
    QTest::newRow("year on 13 December") << "Cette année" << at(2026, 12, 13, 12) << at(2026, 1, 1) << at(2025, 1, 1)
                                         << at(2025, 12, 13, 12) << 347;
    QTest::newRow("unknown label is the month")
        << "Hier" << at(2025, 3, 31, 12) << at(2025, 3, 1) << at(2025, 2, 1) << at(2025, 3, 3, 12) << 31;
}

void TestDashboardFigures::periods()
{
    QFETCH(QString, label);
    QFETCH(DateTime, now);
    QFETCH(DateTime, start);
    QFETCH(DateTime, previousStart);
    QFETCH(DateTime, previousEnd);
    QFETCH(int, days);
    // The fixed clock pins now, so every bound follows from the row's now alone.
    const FixedClock clock(now);
    // Empty lists: the bounds depend only on the label and the clock.
    const Figures f(label, {}, {}, {}, clock);
    QCOMPARE(f.selectedStart(), start);
    QCOMPARE(f.selectedEnd(), now);
    QCOMPARE(f.previousStart(), previousStart);
    QCOMPARE(f.previousEnd(), previousEnd);
    QCOMPARE(f.periodDays(), days);
    // Start included, end excluded.
    QVERIFY(f.inSelectedPeriod(start));
    QVERIFY(!f.inSelectedPeriod(now));
    QVERIFY(f.inPreviousPeriod(previousStart));
    QVERIFY(!f.inPreviousPeriod(previousEnd));
    // An absent date lies in no period.
    QVERIFY(!f.inSelectedPeriod(std::nullopt));
}

void TestDashboardFigures::figures_data()
{
    QTest::addColumn<QString>("label");
    // Values then captions of the eight tiles, in display order.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("captions");
    // The stocks at now are the same for every period.
    const double fundNow = 0.285 * 930000; // Brivane's 40 % of the 75 % product share, less 5 %
    // Revenue today: only the 09:00 payment of 200000 counts, because the 18:00 one is later than
    // now; yesterday until 15:00 had 150000, and 200000 / 150000 − 1 gives +33.3 %.
    QTest::newRow("today") << QStringLiteral("Aujourd\u2019hui")
                           << QList<double>{200000, 870000, 100000, 1, 3, 150000, 2, fundNow}
                           << QStringList{"+33.3 %", "-18.7 %", "-23.1 %", "+0.0 %",
                                          "+0.0 %",  "+INF %",  "+0.0 %",  "+27.4 %"};
    // Week revenue is 200000 + 50000 + 150000, the negative payment counted by its size; the
    // previous week up to Wednesday 15:00 had only the 60000 of 5 March, and 400000 / 60000 − 1
    // gives +566.7 %.
    QTest::newRow("week") << "Cette semaine" << QList<double>{400000, 870000, 230000, 1, 3, 150000, 2, fundNow}
                          << QStringList{"+566.7 %", "-31.5 %", "-23.3 %", "+0.0 %",
                                         "+0.0 %",   "+0.0 %",  "+0.0 %",  "+75.5 %"};
    QTest::newRow("month") << "Ce mois" << QList<double>{460000, 870000, 530000, 1, 3, 150000, 2, fundNow}
                           << QStringList{"+INF %",  "-46.6 %", "+960.0 %", "+0.0 %",
                                          "+50.0 %", "+INF %",  "+0.0 %",   "+447.1 %"};
    // The quarter adds 300000 from 20 February and Gamma's 100000 from January, so a cancelled
    // partner's payment still counts as revenue; the December payment and the undated and
    // unparsable ones never do.
    QTest::newRow("quarter") << "Ce trimestre" << QList<double>{860000, 870000, 580000, 1, 3, 150000, 2, fundNow}
                             << QStringList{"+INF %",  "-51.7 %", "+INF %", "+0.0 %",
                                            "+50.0 %", "+INF %",  "+0.0 %", "+INF %"};
    QTest::newRow("year") << "Cette année" << QList<double>{860000, 870000, 580000, 1, 3, 150000, 2, fundNow}
                          << QStringList{"+INF %",   "-51.7 %", "+INF %", "+INF %",
                                         "+200.0 %", "+INF %",  "+0.0 %", "+INF %"};
}

void TestDashboardFigures::figures()
{
    QFETCH(QString, label);
    QFETCH(QList<double>, values);
    QFETCH(QStringList, captions);
    const Enterprise e = sample();
    const FixedClock clock(kNow);
    // The tiles are checked against the whole sample, with the clock held at kNow.
    const Figures f(label, e.staff, e.partners, e.expenses, clock);
    const QList<FigureRow> rows = f.kpis();
    QCOMPARE(rows.size(), 8);
    const QStringList labels{"Revenus entrants",
                             "Montant restant à recevoir",
                             "Sorties de trésorerie",
                             "Projets réalisés",
                             "Employés",
                             "Salaires à payer",
                             "Fondateurs",
                             "Fond propre"};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(rows[i].label, labels[i]);
        QVERIFY2(
            qFuzzyCompare(1 + rows[i].value, 1 + values[i]),
            qPrintable(QString("%1: %2 instead of %3").arg(labels[i]).arg(rows[i].value, 0, 'f', 2).arg(values[i])));
        QCOMPARE(rows[i].comparison, captions[i]);
    }
    // The fund tile's one split gives what a split at each instant gives.
    QVERIFY(qFuzzyCompare(rows[7].value, f.enterpriseFundAt(kNow)));
    QCOMPARE(rows[7].comparison, comparisonLabel(f.enterpriseFundAt(kNow), f.enterpriseFundAt(f.previousEnd())));
    // The outflow tile is always drawn in red.
    QCOMPARE(rows[2].colour, QStringLiteral("#EF4444"));
    QCOMPARE(rows[6].caption, QStringLiteral("Membres de l\u2019entreprise à la fin de la période"));
    // Count tiles print as bare numbers, while money tiles go through money().
    QCOMPARE(rows[3].valueText(), QStringLiteral("1"));
    QCOMPARE(rows[0].valueText(), money(rows[0].value));
}

void TestDashboardFigures::comparisonCaptions_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("previous");
    QTest::addColumn<QString>("caption");
    // With both values at zero the caption has no sign and uses a decimal comma, unlike every
    // other case.
    QTest::newRow("both zero, decimal comma") << 0.0 << 0.0 << "0,0 %";
    // Any change from zero gives "+INF %", whatever its direction.
    QTest::newRow("rise from zero") << 5.0 << 0.0 << "+INF %";
    QTest::newRow("fall from zero") << -5.0 << 0.0 << "+INF %";
    QTest::newRow("a quarter down") << 150.0 << 200.0 << "-25.0 %";
    QTest::newRow("unchanged") << 200.0 << 200.0 << "+0.0 %";
    QTest::newRow("an eighth up") << 225.0 << 200.0 << "+12.5 %";
    // A previous value of 80 and a current value of 0 give (0 − 80) / 80, which is −100.0 %.
    QTest::newRow("down to zero") << 0.0 << 80.0 << "-100.0 %";
}

void TestDashboardFigures::comparisonCaptions()
{
    QFETCH(double, current);
    QFETCH(double, previous);
    QFETCH(QString, caption);
    QCOMPARE(comparisonLabel(current, previous), caption);
}

void TestDashboardFigures::emptyEnterprise()
{
    const FixedClock clock(kNow);
    // Every period over empty data must give zero tiles, no activity, no outflow and a flat chart.
    for (const QString &label : periodLabels()) {
        const Figures f(label, {}, {}, {}, clock);
        for (const FigureRow &row : f.kpis()) {
            QCOMPARE(row.value, 0.0);
            QCOMPARE(row.comparison, QStringLiteral("0,0 %"));
        }
        QVERIFY(f.activity().isEmpty());
        QCOMPARE(f.outflow().total(), 0.0);
        QCOMPARE(f.chart().maxValue, 0.0);
    }
}

// Member shares are summed in floating point, so the fund must accept totals that fall just short
// of 100.
void TestDashboardFigures::fundWithinShareTolerance()
{
    // 33.4 + 33.3 + 33.3 adds up to 99.99999999999999 in this order.
    const QList<Employee> staff{person("Brivane", true, at(2024, 1, 1), {}, 33.4),
                                person("Kofi", true, at(2024, 1, 1), {}, 33.3),
                                person("Ama", true, at(2024, 1, 1), {}, 33.3)};
    const QList<Partner> partners{
        partner("Alpha", "in_progress", 0, at(2024, 6, 1), {pay(100000, "2025-03-01T10:00:00")})};
    const FixedClock clock(kNow);
    const Figures f("Ce mois", staff, partners, {}, clock);
    // Two eligible founders: 70 % product share, Brivane's 33.4 % of it, less 5 %.
    QVERIFY(qFuzzyCompare(f.enterpriseFundAt(kNow), 100000 * 0.70 * 0.334 * 0.95));
    // At midnight on 1 March the 10:00 payment has not yet been received, so there is nothing to
    // split.
    QCOMPARE(f.enterpriseFundAt(at(2025, 3, 1)), 0.0);

    // A founder who joined since the previous end: the shares were not
    // complete then, so there was no fund.
    const QList<Employee> joined{person("Brivane", true, at(2024, 1, 1), {}, 50),
                                 person("Kofi", true, at(2025, 3, 11), {}, 50)};
    const Figures week("Cette semaine", joined, partners, {}, clock);
    // The week's previous end is Wednesday 5 March at 15:00, before Kofi joined, so only 50 % of
    // the shares existed at that point and the fund was zero.
    QCOMPARE(week.enterpriseFundAt(week.previousEnd()), 0.0);
    const FigureRow fund = week.kpis().at(7);
    QVERIFY(qFuzzyCompare(fund.value, 100000 * 0.75 * 0.5 * 0.95));
    // A fund of zero at the previous end turns any positive fund into "+INF %".
    QCOMPARE(fund.comparison, QStringLiteral("+INF %"));
}

void TestDashboardFigures::amountOfTheWrongKind()
{
    Enterprise e = sample();
    // The amount is stored as text, not as a number, and the constructor must reject it by
    // throwing TypeError.
    e.partners[0].payments.append(RecordMap{{"amount", "150000"}, {"paymentDate", "2025-03-01T10:00:00"}});
    const FixedClock clock(kNow);
    QVERIFY_THROWS_EXCEPTION(TypeError, Figures("Ce mois", e.staff, e.partners, e.expenses, clock));

    // An "isManual" stored as text is no manual payment.
    Enterprise t;
    t.staff = {person("Awa", false, at(2024, 1, 1), {pay(5000, "2025-03-11T10:00:00")})};
    // "isManual" stored as the text "true" instead of a boolean.
    t.staff[0].payments[0].insert("isManual", "true");
    const Figures f("Ce mois", t.staff, {}, {}, clock);
    QVERIFY(f.manualSalaryPayments().isEmpty());
    // Because the payment is not manual, its 5000 counts toward the balance still due to Awa.
    QCOMPARE(f.employeeBalancesDueAt(kNow), 5000.0);
}

void TestDashboardFigures::chartBuckets()
{
    const Enterprise e = sample();
    const FixedClock clock(kNow);
    {
        // "Ce mois" on the 12th: 12 days, the previous series the last 12
        // days of February.
        const Figures f("Ce mois", e.staff, e.partners, e.expenses, clock);
        const ChartData c = f.chart();
        for (const auto &series : c.series)
            QCOMPARE(series.size(), 12);
        QCOMPARE(c.series[0].first().x(), 1.0);
        // The chart includes the payment later today, so today's point is 200000 + 100000, whereas
        // the revenue tile stops at now.
        QCOMPARE(c.series[0][11].y(), 300000.0); // today, the payment later today included
        QCOMPARE(c.series[0][10].y(), 150000.0);
        QCOMPARE(c.series[0][9].y(), 50000.0); // stored negative
        QCOMPARE(c.series[0][4].y(), 60000.0);
        QCOMPARE(c.series[1][11].y(), 100000.0);
        // Outflow on 11 March is the signed −20000 refund plus Awa's manual 150000.
        QCOMPARE(c.series[1][10].y(), 130000.0); // a refund and a salary
        QCOMPARE(c.series[1][4].y(), 300000.0);
        // The previous days are 17 to 28 February, so index 3 is 20 February.
        QCOMPARE(c.series[2][3].y(), 300000.0); // 20 February, 12 days before 4 March
        QCOMPARE(c.series[3][0].y(), 0.0);      // 5 February lies before the previous days
        // The maximum is taken over all four series.
        QCOMPARE(c.maxValue, 300000.0);
    }
    {
        // Today: one point, the previous series yesterday.
        const Figures f(QStringLiteral("Aujourd\u2019hui"), e.staff, e.partners, e.expenses, clock);
        const ChartData c = f.chart();
        QCOMPARE(c.series[0].size(), 1);
        // x starts at 1 even when there is a single bucket.
        QCOMPARE(c.series[0][0], QPointF(1, 300000));
        QCOMPARE(c.series[2][0], QPointF(1, 150000));
        // The previous outflow is yesterday's refund and salary together.
        QCOMPARE(c.series[3][0], QPointF(1, 130000));
    }
}

void TestDashboardFigures::chartOfLongPeriods()
{
    // 13 December of a common year: 347 days; the chart shows the last 30,
    // the previous series the 30 days ending on 31 December before.
    const FixedClock clock(at(2026, 12, 13, 12));
    const QList<Partner> partners{
        partner("Alpha", "in_progress", 0, at(2024, 6, 1),
                {pay(1000, "2026-11-14T08:00:00"), pay(2000, "2026-11-13T08:00:00"), pay(3000, "2025-12-31T08:00:00"),
                 pay(4000, "2025-12-01T08:00:00"), pay(5000, "2025-12-02T08:00:00")})};
    // With no staff and no expenses, only partner payments can fill the chart.
    const Figures f("Cette année", {}, partners, {}, clock);
    const ChartData c = f.chart();
    QCOMPARE(c.series[0].size(), 30);
    // The 30 buckets run from 14 November to 13 December, so the 13 November payment falls outside
    // them.
    QCOMPARE(c.series[0][0].y(), 1000.0);
    double inSeries = 0;
    for (const QPointF &p : c.series[0])
        inSeries += p.y();
    QCOMPARE(inSeries, 1000.0);
    QCOMPARE(c.series[2][29].y(), 3000.0);
    // The previous buckets run from 2 to 31 December 2025, so 1 December is excluded.
    QCOMPARE(c.series[2][0].y(), 5000.0);
}

void TestDashboardFigures::outflowAndActivity()
{
    const Enterprise e = sample();
    const FixedClock clock(kNow);
    const Figures f("Ce mois", e.staff, e.partners, e.expenses, clock);
    const Outflow o = f.outflow();
    QCOMPARE(o.expenses, 80000.0);
    // Only the manual salary payments count, Awa's 150000 and Moussa's 300000; Kofi's manual
    // payout is left out because Kofi is a member.
    QCOMPARE(o.salaries, 450000.0); // the founder's payout is no salary

    const QList<ManualSalaryPayment> manual = f.manualSalaryPayments();
    // Awa, Moussa and Ines each have one manual payment; Kofi's is absent because Kofi is a
    // member.
    QCOMPARE(manual.size(), 3);
    QCOMPARE(manual.first().employee.fullName, QStringLiteral("Awa")); // newest first
    QCOMPARE(manual.last().employee.fullName, QStringLiteral("Ines")); // undated: 1970

    const ActivityFeed feed = f.activity();
    QList<ActivityEvent> events;
    // Copies the feed through size and at so that it can be indexed below.
    for (qsizetype i = 0; i < feed.size(); ++i)
        events.append(feed.at(i));
    // Alpha has 9 payments and Gamma 1; undated, unparsable and future payments are all listed.
    QCOMPARE(events.size(), 3 + 3 + 10); // every expense, salary and partner payment, whatever its date
    QCOMPARE(events[0].subtitle, QStringLiteral("Alpha")); // later today
    QCOMPARE(events[0].amount, 100000.0);
    // Ines's undated manual payment is placed at now, which is 15:00, just after the 18:00
    // payment.
    QCOMPARE(events[1].title, QStringLiteral("Salaire payé")); // undated: at now
    QCOMPARE(events[1].subtitle, QStringLiteral("Ines"));
    // Outflows show with a minus sign, inflows with a plus, and zero with no sign.
    QCOMPARE(activityAmountText(events[1].amount), QStringLiteral("-10000 F"));
    QCOMPARE(activityAmountText(150000), QStringLiteral("+150000 F"));
    QCOMPARE(activityAmountText(0), QStringLiteral("0 F"));
    // The partner's undated payments stand at its last update.
    int atUpdate = 0;
    for (const ActivityEvent &ev : events) {
        if (ev.title == QStringLiteral("Paiement Partenaire") && ev.date == at(2025, 1, 1))
            ++atUpdate;
        // The 50000 expense is listed as −50000, and its empty description is replaced by the
        // default subtitle.
        if (ev.title == QStringLiteral("Dépense enregistrée") && ev.amount == -50000)
            QCOMPARE(ev.subtitle, QStringLiteral("Dépense opérationnelle"));
    }
    // Alpha's undated payment and its unparsable one both sit at the partner's update date.
    QCOMPARE(atUpdate, 2);
    // The feed is sorted newest first, and equal dates are allowed next to each other.
    for (qsizetype i = 1; i < events.size(); ++i)
        QVERIFY(!events[i].date.isAfter(events[i - 1].date));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
