// The dashboard of an enterprise with 2,000 partners of 24 payments each
// (spread over the last two years), 200 employees with a year of pay and
// 600 expenses: the figures, the chart series, the outflow and the
// activity for "Ce mois" and "Cette année", then the whole section built
// and painted once over the main page's loaded lists. Aim: under 100 ms.
#include "base/heap_settings.h"
#include "dashboard/dashboard_page.h"
#include "rules/dashboard_figures.h"
#include "shell/home_page.h"
#include "support/test_backends.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {

// One day in milliseconds (86,400,000), held as qint64 so products such as 800 × kDayMs =
// 69,120,000,000 do not overflow int.
constexpr qint64 kDayMs = qint64(86400) * 1000;

struct Lists {
    QList<Employee> staff;
    QList<Partner> partners;
    QList<Expense> expenses;
};

// Puts five founders first, each a member with a 20 % share (100 in all), then 200 employees,
// 2,000 partners and 600 expenses, all dated back from now.
Lists makeLists(const DateTime &now)
{
    Lists l;
    for (int f = 0; f < 5; ++f) {
        Employee e;
        e.id = QStringLiteral("f%1").arg(f);
        e.fullName = f == 0 ? QStringLiteral("Brivane") : QStringLiteral("Fondateur %1").arg(f);
        e.isMember = true;
        e.sharePercentage = 20;
        e.createdAt = now.addMilliseconds(-800 * kDayMs);
        e.updatedAt = e.createdAt;
        l.staff.append(e);
    }
    for (int i = 0; i < 200; ++i) {
        Employee e;
        e.id = QStringLiteral("e%1").arg(i);
        e.fullName = QStringLiteral("Employé %1").arg(i);
        // Employee i started 400 + i days ago, so every one of them started before the year of
        // pay.
        e.createdAt = now.addMilliseconds(-qint64(400 + i) * kDayMs);
        e.updatedAt = e.createdAt;
        // Twelve due dates 30 days apart, each with one automatic and one manual payment of the
        // same amount: 24 payments per employee.
        for (int n = 1; n <= 12; ++n) {
            const QString due = now.addMilliseconds(-qint64(n * 30) * kDayMs).toIso8601();
            e.payments.append(ValueMap{{"id", "o"}, {"amount", 250000.0}, {"paymentDate", due}, {"isManual", false}});
            e.payments.append(ValueMap{{"id", "m"}, {"amount", 250000.0}, {"paymentDate", due}, {"isManual", true}});
        }
        l.staff.append(e);
    }
    for (int p = 0; p < 2000; ++p) {
        Partner partner;
        partner.id = QStringLiteral("p%1").arg(p);
        partner.enterpriseId = QStringLiteral("ent1");
        partner.company = QStringLiteral("Société %1").arg(p);
        partner.amount = 600000;
        // Project managers cycle through f1 to f4; founder f0 manages no partner.
        partner.projectManagerId = QStringLiteral("f%1").arg(1 + p % 4);
        // p % 300 ranges over 0–299, so partners were created between 730 and 431 days ago.
        partner.createdAt = now.addMilliseconds(-qint64(730 - p % 300) * kDayMs);
        partner.updatedAt = partner.createdAt;
        for (int k = 0; k < 24; ++k) {
            // The days back, (k × 30 + p) % 730, stay within the last two years; the extra p
            // seconds keeps partners' times apart. For p = 5, k = 2: 65 days and 5,000 ms before
            // now. Payment ids repeat from one partner to the next.
            const QString date = now.addMilliseconds(-qint64((k * 30 + p) % 730) * kDayMs - p * 1000).toIso8601();
            partner.payments.append(ValueMap{{"id", QString::number(1700000000000 + k)},
                                             {"amount", 25000.0},
                                             {"description", "Mensualité"},
                                             {"paymentDate", date},
                                             {"receiverFounderId", "f1"},
                                             {"isManual", true},
                                             {"createdAt", date}});
        }
        l.partners.append(partner);
    }
    for (int x = 0; x < 600; ++x) {
        Expense e;
        e.id = QStringLiteral("x%1").arg(x);
        e.amount = 10000 + x;
        e.description = QStringLiteral("Dépense %1").arg(x);
        // Expense x is dated x days ago, so the 600 expenses cover one a day back to 599 days.
        e.expenseDate = now.addMilliseconds(-qint64(x) * kDayMs);
        l.expenses.append(e);
    }
    return l;
}

} // namespace

class BenchDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { heap::keepFreedMemory(); } // as the application does
    void figures_data();
    void figures();
    void wholeSection();
};

void BenchDashboard::figures_data()
{
    QTest::addColumn<QString>("period");
    QTest::newRow("Ce mois") << QStringLiteral("Ce mois");
    QTest::newRow("Cette année") << QStringLiteral("Cette année");
}

void BenchDashboard::figures()
{
    QFETCH(QString, period);
    // A fixed clock keeps the generated dates and the period bounds the same on every run.
    const FixedClock clock(*DateTime::local(2025, 3, 10, 9, 30));
    const Lists l = makeLists(clock.now());
    // The first build after a load reads every payment date for the first
    // time on this thread: the dates' zone offsets are not known yet.
    static bool first = true;
    if (first) {
        first = false;
        QElapsedTimer timer;
        timer.start();
        const dashboard::Figures f(period, l.staff, l.partners, l.expenses, clock);
        f.kpis();
        f.chart();
        f.outflow();
        f.activity();
        qInfo().noquote() << "first build, date offsets not yet known:" << timer.elapsed() << "ms";
    }
    QBENCHMARK
    {
        const dashboard::Figures f(period, l.staff, l.partners, l.expenses, clock);
        const auto rows = f.kpis();
        const auto chart = f.chart();
        const auto outflow = f.outflow();
        const auto events = f.activity();
        QVERIFY(rows.size() == 8 && chart.maxValue > 0 && outflow.total() > 0 && events.size() > 48000);
        QVERIFY(!events.at(0).title.isEmpty());
    }
}

void BenchDashboard::wholeSection()
{
    TestBackends t;
    const Lists l = makeLists(t.clock.now());
    ValueList employees;
    // Each stored employee element is its id plus every entry of toMap, inserted over it.
    for (const Employee &e : l.staff) {
        ValueMap element{{"id", e.id}};
        for (const auto &entry : e.toMap())
            element.insert(entry.first, entry.second);
        employees.append(element);
    }
    t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Kora"}, {"employees", employees}});
    t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    for (const Partner &p : l.partners)
        t.put("Partenaires", p.id, p.toMap());
    for (const Expense &x : l.expenses)
        t.put("Depenses", x.id, [&] {
            Expense e = x;
            e.enterpriseId = "ent1";
            return e.toMap();
        }());
    // The signed-in owner matches the Utilisateurs record that points at ent1, so the home page
    // loads that enterprise.
    t.accounts.user = AuthUser{"owner", std::nullopt, std::nullopt};
    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();
    HomePage home(ctx, false);
    // Waits up to 60 s for the home model to finish loading the stored records.
    QTRY_VERIFY_WITH_TIMEOUT(!home.model().loading(), 60000);
    // Confirms that every partner loaded before the page build is timed.
    QCOMPARE(home.model().partners().size(), 2000);
    QBENCHMARK
    {
        // Built and painted once, as the main page shows it after its load.
        DashboardPage page(ctx, home.homeData());
        page.resize(1400, 1000);
        const QPixmap shot = page.grab();
        QVERIFY(!shot.isNull());
    }
}

QTEST_MAIN(BenchDashboard)
#include "bench_dashboard.moc"
