// A stored report's figures, the split of its period, and the texts of its
// eleven metrics.
#include "rules/report_data.h"

#include <QTest>

using namespace reportdata;

namespace {

// Builds a local date with minutes defaulting to zero. iso gives the ISO text that payment records
// store as paymentDate.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }
QString iso(int y, int mo, int d, int h = 0, int mi = 0) { return at(y, mo, d, h, mi).toIso8601(); }

// The id is the lowercased, trimmed name, so "A" becomes "a", matching the partner's
// projectManagerId, and " brivane " becomes "brivane". createdAt and updatedAt are fixed at
// 2024-01-01.
Employee person(const QString &name, bool member, std::optional<double> share = std::nullopt, RecordList payments = {})
{
    Employee e;
    e.id = name.toLower().trimmed();
    e.fullName = name;
    e.isMember = member;
    e.sharePercentage = share;
    e.payments = std::move(payments);
    e.createdAt = at(2024, 1, 1);
    e.updatedAt = e.createdAt;
    return e;
}

// Founders A 30 %, B 30 %, C 20 % and the product 20 %; A manages the
// partner, which came through an outside introducer and paid 100,000 on
// 10 January and 50,000 on 10 March.
QList<Employee> founders()
{
    // Four founders whose shares add up to 100. The "Brivane" entry acts as the product founder
    // and gets no founder row.
    return {person("A", true, 30), person("B", true, 30), person("C", true, 20), person("Brivane", true, 20)};
}

// By default, 150000 starting on 5 January, managed by "a", with a referrer name. That introducer
// is why the January split has a non-zero introduction part.
Partner client(RecordList payments, double amount = 150000, const DateTime &started = at(2025, 1, 5))
{
    Partner p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Client");
    p.company = QStringLiteral("Client SARL");
    p.amount = amount;
    p.subscriptionStartDate = started;
    p.projectManagerId = QStringLiteral("a");
    p.referrerName = QStringLiteral("Apporteur");
    p.payments = std::move(payments);
    p.createdAt = started;
    p.updatedAt = started;
    return p;
}

// isManual is written only when a value is passed, so default rows carry no flag at all.
RecordMap pay(const Value &amount, const QString &date, const Value &manual = Value())
{
    RecordMap p{{"amount", amount}, {"paymentDate", date}};
    if (!manual.isNull())
        p.insert(QStringLiteral("isManual"), manual);
    return p;
}

// The payments are listed out of date order: March before January.
Partner workedPartner() { return client({pay(50000.0, iso(2025, 3, 10)), pay(100000.0, iso(2025, 1, 10))}); }

// Dated 12 March by default, inside the test period, with spenders kept as raw records.
Expense expense(double amount, RecordList spenders, const DateTime &date = at(2025, 3, 12))
{
    Expense x;
    x.id = QStringLiteral("x");
    x.amount = amount;
    x.description = QStringLiteral("Fournitures");
    x.expenseDate = date;
    x.spenders = std::move(spenders);
    x.createdAt = date;
    x.updatedAt = date;
    return x;
}

// Reads a numeric figure. Value::toNumber throws on a non-number, which fails the test.
double num(const ValueMap &m, const char *key) { return m.value(QString::fromUtf8(key)).toNumber(); }

// The start at 15:30 and the end at 08:00 do not narrow the period. A payment at 23:30 on 31 March
// still counts, as periodEndsAtLastMillisecond shows.
const DateTime kMarch1 = at(2025, 3, 1, 15, 30); // times of day play no part
const DateTime kMarch31 = at(2025, 3, 31, 8);

} // namespace

class ReportDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedSplit_data();
    void workedSplit();
    void productPartNeedsWholeShares_data();
    void productPartNeedsWholeShares();
    void periodEndsAtLastMillisecond();
    void splitKeysAndRows();
    void reportData();
    void allocations_data();
    void allocations();
    void partnersAndEmployeesLeftOut();
    void wrongKindsRaise_data();
    void wrongKindsRaise();
    void metricValues_data();
    void metricValues();
};

void ReportDataTest::workedSplit_data()
{
    QTest::addColumn<DateTime>("start");
    QTest::addColumn<DateTime>("end");
    QTest::addColumn<QList<double>>("totals"); // received realization founders introduction brivane
    QTest::addColumn<QList<double>>("fund");   // brivaneFounderShare taldrin enterpriseFund
    // March, 50000 received: realization 10000 (20%), founders 7500 (15%), no introduction,
    // product 32500. Product founder 20% of 32500 = 6500, taldrin 5% of that = 325, and the fund
    // gets the other 6175.
    QTest::newRow("march") << kMarch1 << kMarch31 << QList<double>{50000, 10000, 7500, 0, 32500}
                           << QList<double>{6500, 325, 6175};
    // January, 100000: 20000, 15000, introduction 5000 and product 60000. Then 20% of 60000 =
    // 12000, 5% of that = 600, fund 11400.
    QTest::newRow("january") << at(2025, 1, 1) << at(2025, 1, 31) << QList<double>{100000, 20000, 15000, 5000, 60000}
                             << QList<double>{12000, 600, 11400};
}

void ReportDataTest::workedSplit()
{
    QFETCH(DateTime, start);
    QFETCH(DateTime, end);
    QFETCH(QList<double>, totals);
    QFETCH(QList<double>, fund);
    const ValueMap d = buildDistribution(founders(), {workedPartner()}, start, end);
    QCOMPARE((QList<double>{num(d, "received"), num(d, "realization"), num(d, "founders"), num(d, "introduction"),
                            num(d, "brivane")}),
             totals);
    QCOMPARE((QList<double>{num(d, "brivaneFounderShare"), num(d, "taldrin"), num(d, "enterpriseFund")}), fund);
}

void ReportDataTest::productPartNeedsWholeShares_data()
{
    QTest::addColumn<QList<Employee>>("people");
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("fund");
    // With no referrer, the expected figures put the product pool at 70000: 100000 minus 20000 and
    // 15000, plus the unused 5000 introduction.
    QTest::addColumn<double>("firstRowProduct");
    // 16.1 + 48.2 + 35.7 is not exactly 100 in binary.
    QTest::newRow("shares within tolerance")
        << QList<Employee>{person("A", true, 16.1), person("B", true, 48.2), person(" brivane ", true, 35.7)} << 24990.0
        << 23740.5 << 70000 * 0.161;
    // Shares summing to 100.01 fall outside the tolerance, so the product share, the fund and each
    // row's product part are all zero.
    QTest::newRow("shares of 100.01") << QList<Employee>{person("A", true, 30), person("B", true, 30.01),
                                                         person("Brivane", true, 40)}
                                      << 0.0 << 0.0 << 0.0;
    // Without a product founder, share and fund are zero, but each row still gets 50% of the 70000
    // pool, which is 35000.
    QTest::newRow("no product founder") << QList<Employee>{person("A", true, 50), person("B", true, 50)} << 0.0 << 0.0
                                        << 35000.0;
}

void ReportDataTest::productPartNeedsWholeShares()
{
    QFETCH(QList<Employee>, people);
    QFETCH(double, share);
    QFETCH(double, fund);
    QFETCH(double, firstRowProduct);
    Partner p = client({pay(100000.0, iso(2025, 3, 10))});
    // Removing the referrer is what moves the introduction part into the product pool.
    p.referrerName.reset();
    const ValueMap d = buildDistribution(people, {p}, kMarch1, kMarch31);
    QCOMPARE(num(d, "brivaneFounderShare"), share);
    QCOMPARE(num(d, "enterpriseFund"), fund);
    const ValueList rows = d.value(QStringLiteral("founderRows")).toList();
    // Two rows in every case: the product founder, even spelled " brivane ", never gets a row of
    // its own.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toMap().value(QStringLiteral("brivane")).toNumber(), firstRowProduct);
}

void ReportDataTest::periodEndsAtLastMillisecond()
{
    // The 23:30 payment on 31 March counts, and the one at midnight on 1 April does not, so the
    // end runs to the last millisecond of its day.
    const Partner p = client({pay(1000.0, iso(2025, 3, 31, 23, 30)), pay(2000.0, iso(2025, 4, 1))});
    QCOMPARE(num(buildDistribution(founders(), {p}, kMarch1, kMarch31), "received"), 1000.0);
    // build applies the same period bounds to partnerCollected.
    const ValueMap data = build(founders(), {p}, {}, kMarch1, kMarch31);
    QCOMPARE(num(data, "partnerCollected"), 1000.0);
}

void ReportDataTest::splitKeysAndRows()
{
    const ValueMap d = buildDistribution(founders(), {workedPartner()}, kMarch1, kMarch31);
    QCOMPARE(d.keys(), (QStringList{"received", "realization", "founders", "introduction", "brivane", "enterpriseFund",
                                    "brivaneFounderShare", "taldrin", "shareTotal", "payments", "founderRows"}));
    // shareTotal includes the product founder: 30 + 30 + 20 + 20 = 100.
    QCOMPARE(num(d, "shareTotal"), 100.0);
    const ValueList rows = d.value(QStringLiteral("founderRows")).toList();
    QCOMPARE(rows.size(), 3);
    // A's direct part is 12500: the 10000 realization, since A manages the partner, plus a third
    // of the 7500 founders part. B and C get 2500 each. The product part is 32500 × 30% = 9750 and
    // × 20% = 6500.
    const QList<std::pair<double, double>> expected{{12500, 9750}, {2500, 9750}, {2500, 6500}};
    for (int i = 0; i < 3; ++i) {
        const ValueMap r = rows[i].toMap();
        QCOMPARE(r.keys(), (QStringList{"name", "share", "direct", "brivane", "taldrin", "fund"}));
        QCOMPARE(r.value(QStringLiteral("direct")).toNumber(), expected[i].first);
        QCOMPARE(r.value(QStringLiteral("brivane")).toNumber(), expected[i].second);
        QCOMPARE(r.value(QStringLiteral("fund")).toNumber(), 0.0);
    }
    const ValueList payments = d.value(QStringLiteral("payments")).toList();
    // Only the March payment falls in the period, which gives one row.
    QCOMPARE(payments.size(), 1);
    const ValueMap row = payments[0].toMap();
    QVERIFY(row.value(QStringLiteral("date")).isTimestamp());
    // The manager is shown by name, "A", resolved from the id "a".
    QCOMPARE(row.value(QStringLiteral("manager")).toText(), QStringLiteral("A"));
    QCOMPARE(row.value(QStringLiteral("referrer")).toText(), QStringLiteral("Apporteur"));
}

void ReportDataTest::reportData()
{
    QList<Employee> people = founders();
    // Awa is not a member. The unflagged February entry of -5000 lies outside March.
    people.append(person("Awa", false, std::nullopt,
                         {pay(100000.0, iso(2025, 3, 2), false), pay(60000.0, iso(2025, 3, 15), true),
                          pay(-5000.0, iso(2025, 2, 15))}));
    const QList<Expense> expenses{expense(20000, {RecordMap{{"name", "A"}, {"amount", 15000.0}}})};
    const ValueMap data = build(people, {workedPartner()}, expenses, kMarch1, kMarch31);
    QCOMPARE(data.keys(), (QStringList{"employeeManualOutflows", "employeeAutomaticObligations", "partnerContracts",
                                       "partnerCollected", "partnerReceivables", "expenses", "enterpriseFund",
                                       "operatingProfit", "expenseAllocations", "founderDetails", "founderEquityTotal",
                                       "expenseCount", "employeeDetails", "employeePaymentDetails", "partnerDetails",
                                       "partnerPaymentDetails", "expenseDetails", "netCashFlow", "counts"}));
    QCOMPARE(num(data, "employeeManualOutflows"), 60000.0);
    QCOMPARE(num(data, "employeeAutomaticObligations"), 100000.0);
    QCOMPARE(num(data, "partnerCollected"), 50000.0);
    // No contracts, because the subscription started on 5 January, before the period.
    QCOMPARE(num(data, "partnerContracts"), 0.0);
    QCOMPARE(num(data, "partnerReceivables"), 0.0);
    // Only member founders with a row add up: 30 + 30 + 20 = 80, without the product founder.
    QCOMPARE(num(data, "founderEquityTotal"), 80.0);
    QCOMPARE(num(data, "enterpriseFund"), 6175.0);
    // Operating profit is the enterprise fund minus expenses: 6175 − 20000 = -13825.
    QCOMPARE(num(data, "operatingProfit"), -13825.0);
    // Net cash flow is collected minus manual outflows minus expenses: 50000 − 60000 − 20000. The
    // automatic obligation is not subtracted.
    QCOMPARE(num(data, "netCashFlow"), -30000.0);
    QCOMPARE(data.value(QStringLiteral("expenseCount")), Value(qint64(1)));
    // The share no spender claims, 20000 − 15000, goes under "Non attribué".
    QCOMPARE(data.value(QStringLiteral("expenseAllocations")).toMap(),
             (ValueMap{{"A", 15000.0}, {QStringLiteral("Non attribué"), 5000.0}}));
    // Employees count non-members only (1), and founders leave out the product founder (3).
    QCOMPARE(data.value(QStringLiteral("counts")).toMap(), (ValueMap{{"employees", qint64(1)},
                                                                     {"partners", qint64(1)},
                                                                     {"expenses", qint64(1)},
                                                                     {"founders", qint64(3)}}));
    // The employee's rows: the manual one first, then the obligation.
    const ValueList rows = data.value(QStringLiteral("employeePaymentDetails")).toList();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toMap().value(QStringLiteral("type")).toText(), QStringLiteral("Manuel"));
    QCOMPARE(rows[1].toMap().value(QStringLiteral("type")).toText(), QStringLiteral("Automatique mensuel"));
    const ValueMap partner = data.value(QStringLiteral("partnerDetails")).toList().at(0).toMap();
    // collected and remaining cover every payment, 150000 in total, while paymentDetails lists
    // only the March one.
    QCOMPARE(partner.value(QStringLiteral("collected")).toNumber(), 150000.0);
    QCOMPARE(partner.value(QStringLiteral("remaining")).toNumber(), 0.0);
    QCOMPARE(partner.value(QStringLiteral("paymentDetails")).toList().size(), 1);
}

void ReportDataTest::allocations_data()
{
    QTest::addColumn<RecordList>("spenders");
    QTest::addColumn<ValueMap>("expected");
    const QString none = QStringLiteral("Non attribué");
    QTest::newRow("partly allocated") << RecordList{RecordMap{{"name", "A"}, {"amount", 6000.0}}}
                                      << ValueMap{{"A", 6000.0}, {none, 4000.0}};
    // The 0.005 left over is within a hundredth, so no "Non attribué" entry appears.
    QTest::newRow("within a hundredth") << RecordList{RecordMap{{"name", "A"}, {"amount", 10000.005}}}
                                        << ValueMap{{"A", 10000.005}};
    // Spending more than the expense is not clipped; the remainder shows as -2000.
    QTest::newRow("over-allocated") << RecordList{RecordMap{{"name", "A"}, {"amount", 12000.0}}}
                                    << ValueMap{{"A", 12000.0}, {none, -2000.0}};
    // A spender named Brivane after trimming, and a nameless one, both go to the unassigned
    // bucket: 3000 + 7000.
    QTest::newRow("product and nameless")
        << RecordList{RecordMap{{"name", " Brivane "}, {"amount", 3000.0}}, RecordMap{{"amount", 7000}}}
        << ValueMap{{none, 10000.0}};
}

void ReportDataTest::allocations()
{
    QFETCH(RecordList, spenders);
    QFETCH(ValueMap, expected);
    const ValueMap data = build({}, {}, {expense(10000, spenders)}, kMarch1, kMarch31);
    QCOMPARE(data.value(QStringLiteral("expenseAllocations")).toMap(), expected);
}

void ReportDataTest::partnersAndEmployeesLeftOut()
{
    // Starting on 2 April keeps this partner out of the details and the contracts, yet its payment
    // of 3 March still counts toward partnerCollected (5000).
    Partner later = client({pay(5000.0, iso(2025, 3, 3))}, 90000, at(2025, 4, 2));
    later.name = QStringLiteral("Plus tard");
    // A cancelled partner that started in March is listed, with 90000 − 10000 remaining, and adds
    // 90000 to contracts, but adds nothing to receivables.
    Partner cancelled = client({pay(10000.0, iso(2025, 2, 3))}, 90000, at(2025, 3, 4));
    cancelled.name = QStringLiteral("Annulé");
    cancelled.status = QStringLiteral("cancelled");
    // Started in February, so no contract. Its 40000 (50000 − 10000) makes up all the receivables.
    Partner open = client({pay(10000.0, iso(2025, 2, 3))}, 50000, at(2025, 2, 1));
    // A non-member named Brivane is left out: zero employees, and its 9000 manual payment is not
    // an outflow.
    QList<Employee> people{person("Brivane", false, std::nullopt, {pay(9000.0, iso(2025, 3, 3), true)})};
    const ValueMap data = build(people, {later, cancelled, open}, {}, kMarch1, kMarch31);
    const ValueList details = data.value(QStringLiteral("partnerDetails")).toList();
    QCOMPARE(details.size(), 2);
    QCOMPARE(details[0].toMap().value(QStringLiteral("name")).toText(), QStringLiteral("Annulé"));
    QCOMPARE(details[0].toMap().value(QStringLiteral("remaining")).toNumber(), 80000.0);
    QCOMPARE(num(data, "partnerReceivables"), 40000.0);
    QCOMPARE(num(data, "partnerContracts"), 90000.0);
    QCOMPARE(num(data, "partnerCollected"), 5000.0);
    QCOMPARE(num(data, "employeeManualOutflows"), 0.0);
    QCOMPARE(data.value(QStringLiteral("counts")).toMap().value(QStringLiteral("employees")), Value(qint64(0)));
}

void ReportDataTest::wrongKindsRaise_data()
{
    QTest::addColumn<RecordMap>("payment");
    QTest::addColumn<RecordMap>("spender");
    const RecordMap good = pay(1000.0, iso(2025, 3, 3));
    const RecordMap okSpender{{"name", "A"}, {"amount", 1.0}};
    // Each row breaks one kind, in a payment or in a spender. The payment is used by both the
    // employee and the partner, and build must raise TypeError.
    QTest::newRow("text amount") << pay("1000", iso(2025, 3, 3)) << okSpender;
    QTest::newRow("numeric date") << RecordMap{{"amount", 1000.0}, {"paymentDate", 3}} << okSpender;
    QTest::newRow("text flag") << pay(1000.0, iso(2025, 3, 3), "true") << okSpender;
    QTest::newRow("numeric spender name") << good << RecordMap{{"name", 4}, {"amount", 1.0}};
    QTest::newRow("text spender amount") << good << RecordMap{{"name", "A"}, {"amount", "1"}};
}

void ReportDataTest::wrongKindsRaise()
{
    QFETCH(RecordMap, payment);
    QFETCH(RecordMap, spender);
    const QList<Employee> people{person("Awa", false, std::nullopt, {payment})};
    QVERIFY_THROWS_EXCEPTION(TypeError,
                             build(people, {client({payment})}, {expense(10, {spender})}, kMarch1, kMarch31));
}

void ReportDataTest::metricValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("expected");
    // Cash flow carries a sign even at zero. Thousands and millions are shortened to k and M.
    QTest::newRow("cash flow zero") << "net_cash_flow" << Value(0.0) << "+0 XOF";
    QTest::newRow("cash flow negative") << "net_cash_flow" << Value(-1500.0) << "-1.5k XOF";
    QTest::newRow("cash flow millions") << "net_cash_flow" << Value(2500000.0) << "+2.5M XOF";
    // The profit drops the decimal (-13.825k becomes -14k), while the fund keeps one (6.175k
    // becomes 6.2k) and has no sign.
    QTest::newRow("profit") << "operating_profit" << Value(-13825.0) << "-14k XOF";
    QTest::newRow("fund") << "enterprise_fund" << Value(6175.0) << "6.2k XOF";
    QTest::newRow("small fund") << "enterprise_fund" << Value(950) << "950 XOF";
    QTest::newRow("equity") << "founder_equity" << Value(80.0) << "80.0%";
    QTest::newRow("equity thirds") << "founder_equity" << Value(33.333) << "33.3%";
    // Missing equity and a missing count show as zero, but a missing amount such as
    // partner_collected shows "N/A".
    QTest::newRow("equity absent") << "founder_equity" << Value() << "0.0%";
    QTest::newRow("one expense") << "expense_count" << Value(qint64(1)) << "1 dépense(s)";
    QTest::newRow("no count") << "expense_count" << Value() << "0 dépense(s)";
    QTest::newRow("absent amount") << "partner_collected" << Value() << "N/A";
}

void ReportDataTest::metricValues()
{
    QFETCH(QString, key);
    QFETCH(Value, value);
    QFETCH(QString, expected);
    // Finds the metric by its key. The figure is stored under the metric's dataKey, which can
    // differ from that key.
    const auto it = std::find_if(catalogue().begin(), catalogue().end(), [&](const Metric &m) { return m.key == key; });
    QVERIFY(it != catalogue().end());
    ValueMap data;
    // A null column leaves data empty, which tests how each metric shows a missing figure.
    if (!value.isNull())
        data.insert(it->dataKey, value);
    QCOMPARE(metricValue(key, data), expected);
    QCOMPARE(catalogue().size(), 11);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(ReportDataTest)
#include "tst_report_data.moc"
