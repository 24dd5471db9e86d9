// The split of partner payments between people, product share and fund.
#include "base/value_codec.h"
#include "rules/payment_distribution.h"

#include <QTest>

using namespace distribution;

namespace {

// Builds a member of enterprise "ent1" by default. A share of std::nullopt stands for an employee
// with no share percentage, like the manager "m" and the salaried employee.
Employee person(const QString &id, const QString &name, std::optional<double> share, bool member = true)
{
    Employee e;
    e.id = id;
    e.enterpriseId = "ent1";
    e.fullName = name;
    e.contact = "000";
    e.isMember = member;
    e.sharePercentage = share;
    return e;
}

// Every payment gets id "x". The date and creation time are added only when non-empty, so an empty
// string gives a payment without that key.
RecordMap payment(const Value &amount, const QString &date, const QString &created = QString())
{
    RecordMap m{{"id", "x"}, {"amount", amount}};
    if (!date.isEmpty())
        m.insert("paymentDate", date);
    if (!created.isEmpty())
        m.insert("createdAt", created);
    return m;
}

// Members A 20 %, B 30 % and the product founder 50 %.
QList<Employee> team() { return {person("a", "A", 20), person("b", "B", 30), person("brv", "  Brivane ", 50)}; }

// Keeps members only. run passes these as the founders, so a non-member, such as the salaried
// employee, is never a founder.
QList<Employee> membersOf(const QList<Employee> &employees)
{
    QList<Employee> out;
    for (const Employee &e : employees)
        if (e.isMember)
            out.append(e);
    return out;
}

Calculation run(const QList<Partner> &partners, const QList<Employee> &employees)
{
    return calculate(partners, employees, membersOf(employees));
}

// qFatal aborts the whole test program when no share has that id, so a missing entry stops every
// later test too.
const FounderShare &shareOf(const Calculation &c, const QString &id)
{
    for (const FounderShare &s : c.founders)
        if (s.founder.id == id)
            return s;
    qFatal("no share");
}

// Manager A, outside introducer X, payments of 100000 in January and 50000 in February. With
// februaryFirst they are stored out of date order, and the split must still sort them by date.
Partner workedPartner(bool februaryFirst)
{
    Partner p;
    p.projectManagerId = "a";
    p.referrerName = "X";
    const RecordMap jan = payment(100000, "2024-01-10T00:00:00.000");
    const RecordMap feb = payment(50000, "2024-02-10T00:00:00.000");
    p.payments = februaryFirst ? RecordList{feb, jan} : RecordList{jan, feb};
    return p;
}

} // namespace

class TestDistribution : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExample_data();
    void workedExample();
    void introductions_data();
    void introductions();
    void firstPaymentByDateThenCreation();
    void decodedPaymentsOfMixedKeyOrders();
    void datesOfEveryFormSortByInstant();
    void foundersCreditedWhateverTheirOrder_data();
    void foundersCreditedWhateverTheirOrder();
    void visitorSeesTheSplitsOfTheList();
    void foundersPartsAddedOneByOne_data();
    void foundersPartsAddedOneByOne();
    void founderCountLimits_data();
    void founderCountLimits();
    void shareTotalInEitherOrder_data();
    void shareTotalInEitherOrder();
    void amountsAndManagers();
    void twoProductFoundersAndNoFounders();
    void textAmountFailsTheWholeCalculation();
};

void TestDistribution::workedExample_data()
{
    QTest::addColumn<bool>("februaryFirst");
    QTest::newRow("stored in date order") << false;
    QTest::newRow("February stored first") << true;
}

void TestDistribution::workedExample()
{
    QFETCH(bool, februaryFirst);
    const Partner partner = workedPartner(februaryFirst);
    const Calculation c = run({partner}, team());

    QCOMPARE(c.partners.size(), 1);
    const auto &payments = c.partners.first().payments;
    QCOMPARE(payments.size(), 2);
    // With A and B eligible (n = 2; the product founder is not), the first 100000 splits as
    // realization 20 % = 20000, 5 % = 5000 to each founder and a 5 % introduction of 5000. That
    // leaves 100000 − 20000 − 10000 − 5000 = 65000 of product share, and people() is the other
    // 35000.
    const PaymentDistribution &first = payments.at(0);
    QCOMPARE(first.amount, 100000.0);
    QCOMPARE(first.realization, 20000.0);
    QCOMPARE(first.managerName, QStringLiteral("A"));
    QCOMPARE(first.founderParts(), (QList<std::pair<QString, double>>{{"a", 5000.0}, {"b", 5000.0}}));
    QCOMPARE(first.introduction, 5000.0);
    QCOMPARE(first.productShare, 65000.0);
    QCOMPARE(first.people(), 35000.0);
    QCOMPARE(first.introducerName, std::optional<QString>("X"));
    // The second payment of 50000 gives 10000 realization and 2500 to each founder. It pays no
    // introduction, because an outside introducer is paid on the first payment only, so the
    // product share is 50000 − 15000 = 35000.
    const PaymentDistribution &second = payments.at(1);
    QCOMPARE(second.realization, 10000.0);
    QCOMPARE(second.introduction, 0.0);
    QCOMPARE(second.productShare, 35000.0);
    QCOMPARE(second.date.toIso8601(), QStringLiteral("2024-02-10T00:00:00.000"));
    // The stored order of the partner's payments is left as it was.
    QCOMPARE(c.partners.first().partner.payments, partner.payments);

    QCOMPARE(c.totals.received, 150000.0);
    QCOMPARE(c.totals.realization, 30000.0);
    QCOMPARE(c.totals.founders, 15000.0);
    QCOMPARE(c.totals.introduction, 5000.0);
    QCOMPARE(c.totals.people, 50000.0);
    QCOMPARE(c.totals.productShare, 100000.0);
    // The fund is the product founder's 50 % of the 100000 product share, less 5 % for the
    // operating company: 50000 × 0.95 = 47500, with 2500 going to the operating company.
    QCOMPARE(c.totals.enterpriseFund, 47500.0);
    QCOMPARE(c.shareTotal, 100.0);

    // A's direct is its 30000 realization plus founder parts 5000 + 2500 = 37500. Product parts
    // follow the share percentages: 20 % and 30 % of 100000.
    QCOMPARE(shareOf(c, "a").direct, 37500.0);
    QCOMPARE(shareOf(c, "a").productPart, 20000.0);
    QCOMPARE(shareOf(c, "b").direct, 7500.0);
    QCOMPARE(shareOf(c, "b").productPart, 30000.0);
    const FounderShare &product = shareOf(c, "brv");
    QCOMPARE(product.direct, 0.0);
    QCOMPARE(product.productPart, 50000.0);
    QCOMPARE(product.operatingCompanyPart, 2500.0);
    QCOMPARE(product.enterpriseFundPart, 47500.0);
    // calculateEnterpriseFund on its own gives the same fund as the full calculation.
    QCOMPARE(calculateEnterpriseFund({partner}, team()), 47500.0);
}

void TestDistribution::introductions_data()
{
    QTest::addColumn<bool>("referrerIsFounder");
    QTest::addColumn<QString>("referrerFounderId"); // empty: none
    QTest::addColumn<QString>("referrerName");      // "-": none
    QTest::addColumn<QList<double>>("introductions");
    QTest::addColumn<QList<double>>("productShares");
    QTest::addColumn<double>("directOfA");
    // Payments 100000 then 50000; eligible founders A and B (n = 2); A is
    // not the manager here, so A's direct is its founder parts plus any
    // commission credited to it.
    QTest::newRow("outside introducer") << false << ""
                                        << "X" << QList<double>{5000, 0} << QList<double>{65000, 35000} << 7500.0;
    // A as founder introducer earns 5 % on every payment, 5000 then 2500. Its direct is 7500 in
    // founder parts plus 7500 in commission = 15000.
    QTest::newRow("founder A introduces") << true << "a"
                                          << "" << QList<double>{5000, 2500} << QList<double>{65000, 32500} << 15000.0;
    // When the introducer id is the product founder's, nobody earns an introduction, with the flag
    // on or off. The 5 % stays in the product share: 70000 and 35000.
    QTest::newRow("product founder introduces") << true << "brv"
                                                << "X" << QList<double>{0, 0} << QList<double>{70000, 35000} << 7500.0;
    QTest::newRow("product founder id, flag off")
        << false << "brv"
        << "X" << QList<double>{0, 0} << QList<double>{70000, 35000} << 7500.0;
    // An id matching no founder, or a founder id with the flag off, falls back to the name. It is
    // then treated as an outside introducer, paid on the first payment only.
    QTest::newRow("unknown founder id, a name")
        << true << "ghost"
        << "X" << QList<double>{5000, 0} << QList<double>{65000, 35000} << 7500.0;
    QTest::newRow("founder id but flag off") << false << "a"
                                             << "X" << QList<double>{5000, 0} << QList<double>{65000, 35000} << 7500.0;
    // A name of spaces only counts as no introducer.
    QTest::newRow("blank name") << false << ""
                                << "   " << QList<double>{0, 0} << QList<double>{70000, 35000} << 7500.0;
    QTest::newRow("nobody") << false << ""
                            << "-" << QList<double>{0, 0} << QList<double>{70000, 35000} << 7500.0;
}

void TestDistribution::introductions()
{
    QFETCH(bool, referrerIsFounder);
    QFETCH(QString, referrerFounderId);
    QFETCH(QString, referrerName);
    QFETCH(QList<double>, introductions);
    QFETCH(QList<double>, productShares);
    QFETCH(double, directOfA);
    Partner p;
    p.referrerIsFounder = referrerIsFounder;
    // An empty id and the "-" name leave the optional fields unset.
    if (!referrerFounderId.isEmpty())
        p.referrerFounderId = referrerFounderId;
    if (referrerName != "-")
        p.referrerName = referrerName;
    p.payments = {payment(100000, "2024-01-10"), payment(50000, "2024-02-10")};
    const Calculation c = run({p}, team());
    const auto &splits = c.partners.first().payments;
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(splits.at(k).introduction, introductions.at(k));
        QCOMPARE(splits.at(k).productShare, productShares.at(k));
        QVERIFY(splits.at(k).valid);
    }
    QCOMPARE(shareOf(c, "a").direct, directOfA);
    // With no projectManagerId the manager gets the placeholder name, yet the 20 % realization is
    // still taken out: product share 70000, not 90000.
    QCOMPARE(splits.first().managerName, QStringLiteral("Charge du projet non renseignee"));
}

void TestDistribution::firstPaymentByDateThenCreation()
{
    Partner sameDay;
    sameDay.referrerName = "X";
    // Same date, so createdAt decides: the 08:00 payment of 20000 comes first and alone pays the 5
    // % introduction, 1000.
    sameDay.payments = {payment(10000, "2024-03-01", "2024-03-01T12:00:00"),
                        payment(20000, "2024-03-01", "2024-03-01T08:00:00")};
    const auto splits = run({sameDay}, team()).partners.first().payments;
    QCOMPARE(splits.at(0).amount, 20000.0);
    QCOMPARE(splits.at(0).introduction, 1000.0);
    QCOMPARE(splits.at(1).introduction, 0.0);

    Partner undated;
    undated.referrerName = "X";
    // A payment without a date sorts before the dated ones, with date DateTime::epoch() not marked
    // UTC. Here the 30000 comes first and pays 1500.
    undated.payments = {payment(10000, "2024-03-01"), payment(30000, QString())};
    const auto undatedSplits = run({undated}, team()).partners.first().payments;
    QCOMPARE(undatedSplits.at(0).amount, 30000.0);
    QCOMPARE(undatedSplits.at(0).introduction, 1500.0);
    QCOMPARE(undatedSplits.at(0).date, DateTime::epoch());
    QVERIFY(!undatedSplits.at(0).date.isUtc());

    // A date in the basic form sorts by its instant like any other.
    Partner basic;
    basic.referrerName = "X";
    // "20240301T100000" names 1 March and so comes before "2024-03-02".
    basic.payments = {payment(10000, "2024-03-02"), payment(40000, "20240301T100000")};
    QCOMPARE(run({basic}, team()).partners.first().payments.first().amount, 40000.0);
}

// Payments read from their stored form share their keys; the split looks
// for a key where it found it in the payment before, and must still find it
// when the next payment holds its keys in another order or lacks one.
void TestDistribution::decodedPaymentsOfMixedKeyOrders()
{
    const ValueList written{
        ValueMap{{"id", "1"}, {"amount", 10000}, {"paymentDate", "2024-03-02T10:00:00.000"}},
        ValueMap{{"id", "2"}, {"paymentDate", "2024-03-01T10:00:00.000"}, {"amount", 20000}},
        ValueMap{{"id", "3"}, {"amount", 30000}, {"paymentDate", "2024-03-03T10:00:00.000"}},
        ValueMap{{"paymentDate", "2024-02-01T10:00:00.000"}, {"id", "4"}},
        ValueMap{{"id", "5"}, {"amount", 50000}, {"paymentDate", "2024-03-04T10:00:00.000"}},
    };
    codec::Decoder decoder;
    Partner p;
    p.referrerName = "X";
    const ValueMap doc = decoder.decode(codec::encode(ValueMap{{"payments", written}}));
    const Value payments = doc.value("payments");
    for (const Value &v : payments.toList())
        p.payments.append(v.toMap());
    const Calculation c = run({p}, team());
    QList<double> amounts;
    QList<QString> dates;
    for (const PaymentDistribution &split : c.partners.first().payments) {
        amounts.append(split.amount);
        dates.append(split.date.toIso8601());
    }
    // By date the order is id 4 (1 February, no amount, so 0), then ids 2, 1, 3 and 5. Received is
    // 20000 + 10000 + 30000 + 50000 = 110000.
    QCOMPARE(amounts, (QList<double>{0, 20000, 10000, 30000, 50000}));
    QCOMPARE(dates.first(), QStringLiteral("2024-02-01T10:00:00.000"));
    QCOMPARE(c.totals.received, 110000.0);
}

// Payment dates written with an offset, in UTC, in the basic form or with
// a zone after their milliseconds are ordered by the instant they name.
void TestDistribution::datesOfEveryFormSortByInstant()
{
    Partner p;
    p.payments = {payment(1, "2024-03-01T10:00:00.000+01:00"), payment(2, "2024-03-01T09:15:00.000-01"),
                  payment(3, "2024-03-01T09:30:00.000Z"), payment(4, "20240301T094500Z"),
                  payment(5, "2024-02-29T23:00:00.000Z")};
    const Calculation c = run({p}, team());
    QList<double> amounts;
    for (const PaymentDistribution &split : c.partners.first().payments)
        amounts.append(split.amount);
    // In UTC the instants are 29 February 23:00 (5), 09:00 (1, from 10:00+01:00), 09:30 (3), 09:45
    // (4) and 10:15 (2, from 09:15−01), hence 5, 1, 3, 4, 2.
    QCOMPARE(amounts, (QList<double>{5, 1, 3, 4, 2}));
}

void TestDistribution::foundersCreditedWhateverTheirOrder_data()
{
    // Founders a, b and the product ("brv"); m is a member who manages the
    // partner without being among the founders passed in.
    QTest::addColumn<QStringList>("founderIds");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<double>("aDirect");
    QTest::addColumn<double>("bDirect");
    // Per payment of 100000 with A managing: A gets 20000 realization + 5000 founder part = 25000,
    // B 5000 and the product founder nothing. The checks double these for the two payments.
    QTest::newRow("product founder last") << QStringList{"a", "b", "brv"} << "a" << 25000.0 << 5000.0;
    QTest::newRow("product founder first") << QStringList{"brv", "a", "b"} << "a" << 25000.0 << 5000.0;
    // A listed twice gets two founder parts per payment, 30000, and each of its entries shows that
    // total. c.founders keeps one entry per listed id, four here.
    QTest::newRow("an id listed twice") << QStringList{"a", "b", "a", "brv"} << "a" << 30000.0 << 5000.0;
    // When M manages, the realization goes to no listed founder, so A and B each get only their
    // 5000.
    QTest::newRow("manager outside the founders") << QStringList{"a", "b", "brv"} << "m" << 5000.0 << 5000.0;
}

void TestDistribution::foundersCreditedWhateverTheirOrder()
{
    QFETCH(QStringList, founderIds);
    QFETCH(QString, manager);
    QFETCH(double, aDirect);
    QFETCH(double, bDirect);
    QList<Employee> employees = team();
    employees.append(person("m", "M", std::nullopt));
    QList<Employee> founders;
    for (const QString &id : founderIds)
        for (const Employee &e : employees)
            if (e.id == id)
                founders.append(e);
    Partner p;
    p.projectManagerId = manager;
    p.payments = {payment(100000, "2024-01-01T10:00:00.000"), payment(100000, "2024-02-01T10:00:00.000")};
    // Calls calculate directly so the founder list can put the product founder anywhere, repeat an
    // id or leave out the manager.
    const Calculation c = calculate({p}, employees, founders);
    for (const FounderShare &share : c.founders) {
        if (share.founder.id == "a")
            QCOMPARE(share.direct, 2 * aDirect);
        else if (share.founder.id == "b")
            QCOMPARE(share.direct, 2 * bDirect);
        else
            QCOMPARE(share.direct, 0.0);
    }
    QCOMPARE(c.founders.size(), founderIds.size());
}

// The dashboard takes each split as it is made; it must see what the list
// holds, partner after partner.
void TestDistribution::visitorSeesTheSplitsOfTheList()
{
    Partner introduced = workedPartner(true);
    Partner plain;
    plain.projectManagerId = "b";
    plain.payments = {payment(30000, "2024-01-05T08:00:00.000")};
    Partner unmanaged;
    unmanaged.referrerIsFounder = true;
    unmanaged.referrerFounderId = "b";
    unmanaged.referrerName = "B";
    unmanaged.payments = {payment(20000, "2024-01-06T08:00:00.000"), payment(10000, "2024-01-04T08:00:00.000")};
    const QList<Partner> partners{introduced, plain, unmanaged};
    const QList<Employee> employees = team();

    const Calculation listed = run(partners, employees);
    QList<PaymentDistribution> visited;
    QStringList visitedPartners;
    const PaymentVisitor visit = [&](const Partner &partner, const PaymentDistribution &split) {
        visitedPartners.append(partner.projectManagerId.value_or(QStringLiteral("-")));
        visited.append(split);
    };
    // Given a visitor, calculate hands over each partner with each of its splits in turn and keeps
    // no partner entries. Totals and founder shares must still match the listed run.
    const Calculation seen = calculate(partners, employees, membersOf(employees), nullptr, &visit);

    QVERIFY(seen.partners.isEmpty());
    // Manager ids per split: two for the introduced partner (a), one for plain (b) and two for
    // unmanaged ("-").
    QCOMPARE(visitedPartners, (QStringList{"a", "a", "b", "-", "-"}));
    QList<PaymentDistribution> expected;
    for (const PartnerDistribution &pd : listed.partners)
        expected.append(pd.payments);
    QCOMPARE(visited.size(), expected.size());
    for (qsizetype i = 0; i < visited.size(); ++i) {
        const PaymentDistribution &v = visited.at(i), &e = expected.at(i);
        QCOMPARE(v.date, e.date);
        QCOMPARE(v.amount, e.amount);
        QCOMPARE(v.realization, e.realization);
        QCOMPARE(v.managerName, e.managerName);
        QCOMPARE(v.introduction, e.introduction);
        QCOMPARE(v.introducerName, e.introducerName);
        QCOMPARE(v.founderParts(), e.founderParts());
        QCOMPARE(v.productShare, e.productShare);
        QCOMPARE(v.valid, e.valid);
    }
    // The third split is plain's single payment, which has no introducer.
    QCOMPARE(visited.at(2).introducerName, std::nullopt);
    // The fourth split is unmanaged's first payment, which carries kNoManagerName.
    QCOMPARE(visited.at(3).managerName, kNoManagerName);
    QCOMPARE(seen.totals.people, listed.totals.people);
    QCOMPARE(seen.totals.productShare, listed.totals.productShare);
    QCOMPARE(shareOf(seen, "b").direct, shareOf(listed, "b").direct);
}

// Sums of founders' parts are made one addition after the other, whatever
// the number of founders, and each founder's credit payment after payment:
// amounts whose parts do not add up exactly show any other order.
void TestDistribution::foundersPartsAddedOneByOne_data()
{
    QTest::addColumn<int>("eligible");
    for (int n : {1, 2, 3, 7, 8, 9, 15})
        QTest::addRow("%d founders", n) << n;
}

void TestDistribution::foundersPartsAddedOneByOne()
{
    QFETCH(int, eligible);
    QList<Employee> employees;
    // Each of the n members holds 100/n % of the share.
    for (int i = 0; i < eligible; ++i)
        employees.append(person(QString::number(i), QStringLiteral("F%1").arg(i), 100.0 / eligible));
    const QList<double> amounts{33333.33, 1234567.89, 0.07, 98765.4321};
    Partner p;
    for (qsizetype k = 0; k < amounts.size(); ++k)
        p.payments.append(payment(amounts.at(k), QStringLiteral("2024-0%1-01T10:00:00.000").arg(k + 1)));
    const Calculation c = run({p}, employees);

    double founders = 0;
    double each = 0;
    // The expected sums are built the same way the code must build them: 5 % of the amount added n
    // times in order, compared with ==. A multiplication or another order of additions would
    // differ for amounts like 33333.33.
    for (qsizetype k = 0; k < amounts.size(); ++k) {
        const double part = amounts.at(k) * 0.05;
        double sum = 0;
        for (int f = 0; f < eligible; ++f)
            sum += part;
        const PaymentDistribution &split = c.partners.first().payments.at(k);
        QVERIFY2(split.founderPartsSum() == sum, qPrintable(QString::number(k)));
        founders += sum;
        each += part;
    }
    QVERIFY(c.totals.founders == founders);
    QCOMPARE(c.founders.size(), eligible);
    // No manager is set, so each founder's direct is only its 5 % parts, added payment after
    // payment.
    for (const FounderShare &share : c.founders)
        QVERIFY2(share.direct == each, qPrintable(share.founder.id));
}

void TestDistribution::founderCountLimits_data()
{
    QTest::addColumn<int>("eligible");
    QTest::addColumn<bool>("introduced");
    QTest::addColumn<double>("productShare");
    QTest::addColumn<bool>("valid");
    // With 15 founders and no introducer, 100000 − 20000 − 15 × 5000 = 5000 is left. An
    // introducer's 5000 brings it to exactly 0, which is still valid.
    QTest::newRow("15 without") << 15 << false << 5000.0 << true;
    QTest::newRow("15 with") << 15 << true << 0.0 << true;
    QTest::newRow("16 without") << 16 << false << 0.0 << true;
    // 16 founders plus an introducer would need 105000 of a 100000 payment. The product share
    // stops at 0, the split is invalid, the partner has an issue, and people() still reports the
    // full 20000 + 80000 + 5000.
    QTest::newRow("16 with") << 16 << true << 0.0 << false;
}

void TestDistribution::founderCountLimits()
{
    QFETCH(int, eligible);
    QFETCH(bool, introduced);
    QFETCH(double, productShare);
    QFETCH(bool, valid);
    QList<Employee> employees;
    for (int i = 0; i < eligible; ++i)
        employees.append(person(QString::number(i), QStringLiteral("F%1").arg(i), 100.0 / eligible));
    Partner p;
    if (introduced)
        p.referrerName = "X";
    p.payments = {payment(100000, "2024-01-01")};
    const Calculation c = run({p}, employees);
    const PaymentDistribution &split = c.partners.first().payments.first();
    QCOMPARE(split.productShare, productShare);
    QCOMPARE(split.valid, valid);
    QCOMPARE(c.partners.first().hasIssue(), !valid);
    if (!valid)
        QCOMPARE(split.people(), 105000.0);
}

void TestDistribution::shareTotalInEitherOrder_data()
{
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<bool>("complete");
    // 33.3 + 33.3 + 33.4 counts as 100 whichever order the shares are added in; totals of 90 and
    // 110 do not.
    QTest::newRow("33.3, 33.3, 33.4") << QList<double>{33.3, 33.3, 33.4} << true;
    QTest::newRow("33.4, 33.3, 33.3") << QList<double>{33.4, 33.3, 33.3} << true;
    QTest::newRow("50, 40") << QList<double>{50, 40} << false;
    QTest::newRow("60, 50") << QList<double>{60, 50} << false;
}

void TestDistribution::shareTotalInEitherOrder()
{
    QFETCH(QList<double>, shares);
    QFETCH(bool, complete);
    // The last member stands for the product, so the fund shows whether the
    // share total counted as 100.
    QList<Employee> employees;
    for (int i = 0; i < shares.size(); ++i) {
        const bool last = i == shares.size() - 1;
        // The last member gets the product founder's name, so its share sets the fund.
        employees.append(person(QString::number(i), last ? "Brivane" : QStringLiteral("F%1").arg(i), shares.at(i)));
    }
    Partner p;
    p.payments = {payment(100000, "2024-01-01")};
    const Calculation c = run({p}, employees);
    const double fund = c.totals.enterpriseFund;
    if (complete) {
        QVERIFY(fund > 0);
        // A complete total gives the fund the product founder's share of the product share less 5
        // %, and the other founders a positive product part. An incomplete total sets the fund and
        // every product part to 0.
        QCOMPARE(fund, c.totals.productShare * shares.last() / 100 * 0.95);
        QVERIFY(c.founders.first().productPart > 0);
    } else {
        QCOMPARE(fund, 0.0);
        for (const FounderShare &s : c.founders)
            QCOMPARE(s.productPart, 0.0);
    }
}

void TestDistribution::amountsAndManagers()
{
    QList<Employee> employees = team();
    employees.append(person("emp", "Salarié", std::nullopt, false));
    Partner p;
    p.projectManagerId = "emp";
    p.referrerName = "X";
    // Payments with a null amount, zero, a negative amount and no amount key, dated in that order.
    p.payments = {payment(nullptr, "2024-01-01"), payment(0, "2024-01-02"), payment(-40000.0, "2024-01-03"),
                  RecordMap{{"paymentDate", "2024-01-04"}}};
    const Calculation c = run({p}, employees);
    const auto &splits = c.partners.first().payments;
    // A zero or absent amount pays nothing, stays valid and keeps p = 70.
    QCOMPARE(splits.at(0).introduction, 0.0);
    QVERIFY(splits.at(0).valid);
    QCOMPARE(splits.at(1).productShare, 0.0);
    // A zero amount stays +0, not −0.
    QVERIFY(!std::signbit(splits.at(1).amount));
    // The third payment is the first with an amount but not the first in
    // order, so an outside introducer earns nothing on it.
    QCOMPARE(splits.at(2).amount, 40000.0);
    QCOMPARE(splits.at(2).introduction, 0.0);
    // The −40000 counts as 40000: 20 % realization = 8000, and 10 % for the two founders leaves
    // 28000.
    QCOMPARE(splits.at(2).productShare, 28000.0);
    // A salaried manager is named but credited nothing.
    QCOMPARE(splits.at(2).managerName, QStringLiteral("Salarié"));
    QCOMPARE(c.totals.realization, 8000.0);
    // A gets only its 5 % part, 2000; the 8000 realization is credited to no founder.
    QCOMPARE(shareOf(c, "a").direct, 2000.0);

    Partner unknownManager;
    unknownManager.projectManagerId = "nobody";
    unknownManager.payments = {payment(1000, "2024-01-01")};
    // A manager id matching no employee gets the placeholder name too.
    QCOMPARE(run({unknownManager}, team()).partners.first().payments.first().managerName,
             QStringLiteral("Charge du projet non renseignee"));
    // A partner without payments still has its entry.
    QCOMPARE(run({Partner{}}, team()).partners.first().total(), 0.0);
}

void TestDistribution::twoProductFoundersAndNoFounders()
{
    const QList<Employee> employees{person("a", "A", 50), person("p1", "Brivane", 30), person("p2", "BRIVANE", 20)};
    Partner p;
    p.payments = {payment(100000, "2024-01-01")};
    const Calculation c = run({p}, employees);
    // Only A is eligible: p = 75.
    QCOMPARE(c.partners.first().payments.first().productShare, 75000.0);
    // p1 and p2 carry the product founder's name, differing only in case, and both count as
    // product founders. Each gets its share of the 75000 product share less 5 %, 21375 and 14250,
    // and the fund is their sum.
    QCOMPARE(shareOf(c, "p1").enterpriseFundPart, 75000.0 * 30 / 100 * 0.95);
    QCOMPARE(shareOf(c, "p2").enterpriseFundPart, 75000.0 * 20 / 100 * 0.95);
    QCOMPARE(c.totals.enterpriseFund, shareOf(c, "p1").enterpriseFundPart + shareOf(c, "p2").enterpriseFundPart);

    Partner introduced;
    introduced.referrerName = "X";
    introduced.payments = {payment(100000, "2024-01-01")};
    // With no employees and no founders, only realization and introduction come out: 100000 −
    // 20000 − 5000 = 75000. The share total and the fund are 0.
    const Calculation none = calculate({introduced}, {}, {});
    QCOMPARE(none.partners.first().payments.first().productShare, 75000.0);
    QCOMPARE(none.shareTotal, 0.0);
    QVERIFY(none.founders.isEmpty());
    QCOMPARE(none.totals.enterpriseFund, 0.0);
    QCOMPARE(calculateEnterpriseFund({}, {}), 0.0);

    // FounderShare::unknown gives an entry named by the id with zero amounts.
    const FounderShare unknown = FounderShare::unknown("f-42");
    QCOMPARE(unknown.founder.fullName, QStringLiteral("f-42"));
    QCOMPARE(unknown.direct + unknown.productPart, 0.0);
}

void TestDistribution::textAmountFailsTheWholeCalculation()
{
    Partner good;
    good.payments = {payment(1000, "2024-01-01")};
    Partner bad;
    bad.payments = {payment("1000", "2024-01-01")};
    // A text amount throws TypeError even when it comes after a good partner, so no partial result
    // is returned.
    QVERIFY_THROWS_EXCEPTION(TypeError, run({good, bad}, team()));
    QVERIFY_THROWS_EXCEPTION(TypeError, calculateEnterpriseFund({bad}, team()));
}

QTEST_GUILESS_MAIN(TestDistribution)
#include "tst_distribution.moc"
