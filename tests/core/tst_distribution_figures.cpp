// What the distributions page draws from a calculation: the ring's hit
// test, the bar weights, the money and percentage texts and the two checks.
#include "rules/distribution_figures.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace distribution;

Q_DECLARE_METATYPE(std::optional<int>)

class TestDistributionFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ringHit_data();
    void ringHit();
    void ringAngleFromTheTop();
    void barWeight_data();
    void barWeight();
    void moneyText_data();
    void moneyText();
    void percentAndCentreTexts();
    void shareTotal_data();
    void shareTotal();
    void balanceWithCentimes();
    void invalidPaymentUnbalances();
};

namespace {
// A point at distance d from the centre, at angle a from the top, clockwise.
QPointF at(double d, double a)
{
    const double c = kRingSide / 2;
    return {c + d * std::sin(a), c - d * std::cos(a)};
}
constexpr double kPi = std::numbers::pi;
} // namespace

void TestDistributionFigures::ringHit_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("received");
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<std::optional<int>>("expected");

    // 20 % realisation, 15 % founders, 5 % introduction, 60 % product share.
    const QList<double> split{20, 15, 5, 60};
    QTest::newRow("inner edge 59 hits") << at(59, 0.1) << 100.0 << split << std::optional<int>(0);
    QTest::newRow("outer edge 99 hits") << at(99, 0.1) << 100.0 << split << std::optional<int>(0);
    QTest::newRow("58.9 misses") << at(58.9, 0.1) << 100.0 << split << std::optional<int>();
    QTest::newRow("99.1 misses") << at(99.1, 0.1) << 100.0 << split << std::optional<int>();
    QTest::newRow("centre misses") << QPointF(95, 95) << 100.0 << split << std::optional<int>();
    // Ends: realisation to 0.4π, founders to 0.7π, introduction to 0.8π.
    QTest::newRow("founders after the realisation") << at(80, 0.5 * kPi) << 100.0 << split << std::optional<int>(1);
    QTest::newRow("introduction") << at(80, 0.75 * kPi) << 100.0 << split << std::optional<int>(2);
    QTest::newRow("product share, left of the top") << at(80, 1.9 * kPi) << 100.0 << split << std::optional<int>(3);
    // The right-hand point lies at exactly a quarter turn: with a quarter
    // for the first part, the end itself belongs to it.
    QTest::newRow("an end belongs to the part ending there")
        << QPointF(95 + 80, 95) << 100.0 << QList<double>{25, 0, 0, 75} << std::optional<int>(0);
    QTest::newRow("beyond the last end hits nothing")
        << at(80, 1.5 * kPi) << 100.0 << QList<double>{20, 10, 0, 0} << std::optional<int>();
    // All zero: only the angle 0 (straight above the centre) reaches the
    // first end, which is 0.
    QTest::newRow("all zero, straight above")
        << QPointF(95, 15) << 0.0 << QList<double>{0, 0, 0, 0} << std::optional<int>(0);
    QTest::newRow("all zero, elsewhere") << at(80, 0.3) << 0.0 << QList<double>{0, 0, 0, 0} << std::optional<int>();
    // Invalid payments: the parts total more than a turn; where they
    // overlap the earlier part wins.
    QTest::newRow("overlap belongs to the earlier part")
        << at(80, 0.1) << 100.0 << QList<double>{20, 80, 5, 0} << std::optional<int>(0);
    QTest::newRow("past a full turn still found")
        << at(80, 1.95 * kPi) << 100.0 << QList<double>{20, 80, 5, 0} << std::optional<int>(1);
}

void TestDistributionFigures::ringHit()
{
    QFETCH(QPointF, point);
    QFETCH(double, received);
    QFETCH(QList<double>, amounts);
    QFETCH(std::optional<int>, expected);
    const PartAmounts parts{amounts[0], amounts[1], amounts[2], amounts[3]};
    QCOMPARE(ringPartAt(point.x(), point.y(), parts, received), expected);
}

void TestDistributionFigures::ringAngleFromTheTop()
{
    QCOMPARE(ringAngle(95, 10), 0.0);
    QVERIFY(std::fabs(ringAngle(180, 95) - kPi / 2) < 1e-12);  // right: a quarter, clockwise
    QVERIFY(std::fabs(ringAngle(95, 180) - kPi) < 1e-12);      // bottom
    QVERIFY(std::fabs(ringAngle(10, 95) - 1.5 * kPi) < 1e-12); // left: never negative
}

void TestDistributionFigures::barWeight_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("base");
    QTest::addColumn<int>("weight");
    QTest::newRow("a fifth") << 20000.0 << 100000.0 << 200;
    QTest::newRow("rounded to the nearest") << 12345.0 << 100000.0 << 123;
    QTest::newRow("half a thousandth goes up") << 50.0 << 100000.0 << 1;
    QTest::newRow("under 0.05 % still weighs 1") << 40.0 << 100000.0 << 1;
    QTest::newRow("a tiny part weighs 1") << 0.01 << 100000.0 << 1;
    QTest::newRow("the whole") << 100000.0 << 100000.0 << 1000;
    QTest::newRow("more than the whole is kept at 1000") << 105000.0 << 100000.0 << 1000;
    QTest::newRow("a zero payment's base is 1") << 0.5 << baseOf(0) << 500;
}

void TestDistributionFigures::barWeight()
{
    QFETCH(double, amount);
    QFETCH(double, base);
    QFETCH(int, weight);
    QCOMPARE(distribution::barWeight(amount, base), weight);
}

void TestDistributionFigures::moneyText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("no grouping") << 150000.0 << "150000.00 FCFA";
    QTest::newRow("zero") << 0.0 << "0.00 FCFA";
    QTest::newRow("millions") << 1234567.891 << "1234567.89 FCFA";
    QTest::newRow("centimes") << 0.5 << "0.50 FCFA";
    // From the exact binary value: 2.675 is stored just below.
    QTest::newRow("binary value rounds") << 2.675 << "2.67 FCFA";
    QTest::newRow("negative zero") << -0.0 << "0.00 FCFA";
}

void TestDistributionFigures::moneyText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(money(amount), text);
}

void TestDistributionFigures::percentAndCentreTexts()
{
    QCOMPARE(percentText(5000, 100000), QStringLiteral("5.0 %"));
    QCOMPARE(percentText(0, baseOf(0)), QStringLiteral("0.0 %"));
    QCOMPARE(percentText(33333, 100000), QStringLiteral("33.3 %"));
    Totals t;
    QCOMPARE(ringCentreText(t), QStringLiteral("0%"));
    t.received = 150000;
    t.productShare = 100000;
    QCOMPARE(ringCentreText(t), QStringLiteral("67%"));
    t.productShare = 120000;
    QCOMPARE(ringCentreText(t), QStringLiteral("80%"));
}

void TestDistributionFigures::shareTotal_data()
{
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<bool>("complete");
    QTest::newRow("33.3, 33.3, 33.4") << QList<double>{33.3, 33.3, 33.4} << true;
    QTest::newRow("33.4, 33.3, 33.3") << QList<double>{33.4, 33.3, 33.3} << true;
    QTest::newRow("99.9") << QList<double>{50, 49.9} << false;
    QTest::newRow("none") << QList<double>{} << false;
}

void TestDistributionFigures::shareTotal()
{
    QFETCH(QList<double>, shares);
    QFETCH(bool, complete);
    double total = 0.0;
    for (double s : shares)
        total += s;
    QCOMPARE(sharesComplete(total), complete);
}

namespace {
Employee member(const QString &id, double share)
{
    Employee e;
    e.id = id;
    e.fullName = id;
    e.isMember = true;
    e.sharePercentage = share;
    return e;
}

Partner paid(const QList<double> &amounts, const QString &referrer = QString())
{
    Partner p;
    p.id = "p";
    p.name = "P";
    if (!referrer.isEmpty())
        p.referrerName = referrer;
    int day = 1;
    for (double a : amounts)
        p.payments.append(RecordMap{{"amount", a},
                                    {"paymentDate", QStringLiteral("2025-01-%1").arg(day++, 2, 10, QChar('0'))}});
    return p;
}
} // namespace

void TestDistributionFigures::balanceWithCentimes()
{
    const QList<Employee> founders{member("a", 60), member("b", 40)};
    const Calculation c = calculate({paid({1000.10, 2000.20, 0.30, 333.33, 777.77}, "X")}, founders, founders);
    // The sums differ by rounding only: exact equality would call this a
    // fault.
    QVERIFY(c.totals.received != c.totals.people + c.totals.productShare);
    QVERIFY(balanced(c.totals));
}

void TestDistributionFigures::invalidPaymentUnbalances()
{
    // 16 eligible founders and an introduction: the payment cannot be
    // distributed and the people alone exceed it.
    QList<Employee> founders;
    for (int i = 0; i < 16; ++i)
        founders.append(member(QString::number(i), 6.25));
    const Calculation c = calculate({paid({100000}, "X")}, founders, founders);
    QVERIFY(!c.partners.first().payments.first().valid);
    QVERIFY(!balanced(c.totals));
}

QTEST_APPLESS_MAIN(TestDistributionFigures)
#include "tst_distribution_figures.moc"
