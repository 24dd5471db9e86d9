// The founders' balances from the partners' payments, the payout checks and
// the founders page's texts.
#include "rules/founder_balances.h"

#include <QTest>

#include <array>

using namespace founders;

namespace {

// Builds an employee whose share may be absent (no share at all, not zero); `member` defaults to
// true, so only the salaried row passes false.
Employee person(const QString &id, const QString &name, std::optional<double> share, bool member = true)
{
    Employee e;
    e.id = id;
    e.fullName = name;
    e.sharePercentage = share;
    e.isMember = member;
    return e;
}

// Leaves a key out instead of storing an empty value, so a null amount or an empty date makes a
// payment that lacks that field entirely.
ValueMap pay(const Value &amount, const QString &date)
{
    ValueMap m;
    if (!amount.isNull())
        m.insert("amount", amount);
    if (!date.isEmpty())
        m.insert("paymentDate", date);
    return m;
}

// One scenario for `balances()`: shares are listed in the order A, B, C, then the product founder,
// and a share of 0 reaches `balances()` as no share at all (see the lambda in `balances()`).
struct Case {
    std::array<double, 4> shares{30, 30, 20, 20}; // A, B, C, the product founder
    // A founder id ("a", "b", "c", "p"), the salaried employee "s", or an id that matches nobody.
    std::optional<QString> manager;
    bool referrerIsFounder = false;
    std::optional<QString> referrerFounderId;
    std::optional<QString> referrerName;
    RecordList payments;
    std::array<double, 4> expected{}; // A, B, C, the product founder
};

// A January payment then a March one; the "stored latest first" row swaps them and expects the
// same balances.
RecordList twoPayments() { return {pay(100000, "2025-01-10T10:00:00"), pay(50000, "2025-03-10T10:00:00")}; }

// The order of these rows must match `kNames`; `balances_data` checks only that the two counts
// agree, not that the names fit.
QList<Case> cases()
{
    QList<Case> out;
    Case worked;
    worked.manager = "a";
    worked.referrerName = "Moussa Diop";
    worked.payments = twoPayments();
    worked.expected = {65250, 35250, 26000, 0};
    out << worked;

    Case reversed = worked; // stored latest first: the sort puts January first
    reversed.payments = {twoPayments()[1], twoPayments()[0]};
    out << reversed;

    Case byB = worked;
    byB.referrerIsFounder = true;
    byB.referrerFounderId = "b";
    byB.referrerName.reset();
    byB.expected = {64500, 42000, 25500, 0};
    out << byB;

    // Shares summing to 99.99 and to 100.01 both expect the same balances as each other, unlike
    // the worked example's 100.
    Case under = worked;
    under.shares = {30, 30, 20, 19.99};
    under.expected = {37500, 7500, 7500, 0};
    out << under;
    Case over = under;
    over.shares = {30, 30, 20, 20.01};
    out << over;

    Case fractions; // 16.1 + 48.2 + 35.7 is 100.00000000000001 in this order
    fractions.shares = {16.1, 48.2, 35.7, 0};
    fractions.payments = {pay(100000, "2025-01-10")};
    fractions.expected = {15465, 36330, 28205, 0};
    out << fractions;

    // The text "1500" and the number -1500 are both expected to give 367.5 + 367.5 + 270, the same
    // as each other.
    Case text;
    text.payments = {pay(QStringLiteral("1500"), "2025-01-10")};
    text.expected = {367.5, 367.5, 270, 0};
    out << text;
    Case negative = text;
    negative.payments = {pay(-1500, "2025-01-10")};
    out << negative;
    // Text that is not a number and a payment with no amount key both add nothing.
    Case unreadable;
    unreadable.payments = {pay(QStringLiteral("abc"), "2025-01-10"), pay(Value(), "2025-01-11")};
    unreadable.expected = {0, 0, 0, 0};
    out << unreadable;

    Case undated; // the undated payment counts as 1970 and carries the outside introduction
    undated.referrerName = "Moussa Diop";
    undated.payments = {pay(100000, "2025-01-10"), pay(50000, QString())};
    undated.expected = {36000, 36000, 26500, 0};
    out << undated;

    // `none` is never appended itself; the salaried, product-founder and unknown manager rows copy
    // it and expect its balances unchanged.
    Case none; // one payment of 100,000 without manager or introducer
    none.payments = {pay(100000, "2025-01-10")};
    none.expected = {24500, 24500, 18000, 0};
    Case salaried = none;
    salaried.manager = "s";
    Case product = none;
    product.manager = "p";
    Case unknown = none;
    unknown.manager = "zz";
    out << salaried << product << unknown;

    Case productIntroducer = none; // refused: the pool keeps 65 %
    productIntroducer.referrerIsFounder = true;
    productIntroducer.referrerFounderId = "p";
    productIntroducer.referrerName = "Brivane";
    out << productIntroducer;

    Case goneFounder = none; // an introducer founder who no longer exists counts as outside
    goneFounder.referrerIsFounder = true;
    goneFounder.referrerFounderId = "gone";
    goneFounder.referrerName = "Moussa Diop";
    goneFounder.expected = {23000, 23000, 17000, 0};
    out << goneFounder;

    Case blankName = none; // a blank outside name is no introducer
    blankName.referrerName = " \u00A0";
    out << blankName;

    // With no payments the partner list passed is empty, yet every founder must still appear with
    // 0.
    Case noPayments;
    noPayments.expected = {0, 0, 0, 0};
    out << noPayments;
    return out;
}

// Row i takes the i-th name, so a new case needs its name at the same position.
const QStringList kNames{"worked example",
                         "stored latest first",
                         "B introduces",
                         "shares 99.99",
                         "shares 100.01",
                         "shares 16.1 48.2 35.7",
                         "amount as text",
                         "negative amount",
                         "unreadable or missing amounts",
                         "undated payment introduced",
                         "salaried manager",
                         "product founder manager",
                         "unknown manager",
                         "product founder introduces",
                         "introducer founder gone",
                         "blank outside name",
                         "no payments"};

} // namespace

class TestFounderBalances : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row carries only an index into `cases()`, which `balances()` rebuilds for every row.
    void balances_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        QCOMPARE(all.size(), kNames.size());
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(kNames[i])) << i;
    }
    void balances()
    {
        QFETCH(int, index);
        const Case c = cases()[index];
        // Turns a 0 share into an absent one, so a 0 in `Case::shares` means the founder has no
        // share set.
        const auto share = [&](int i) { return c.shares[i] == 0 ? std::optional<double>() : c.shares[i]; };
        // The product founder's name is padded and cased differently from the introducer name
        // "Brivane" given in the "product founder introduces" row.
        const QList<Employee> founders{person("a", "Awa", share(0)), person("b", "Bakary", share(1)),
                                       person("c", "Coumba", share(2)), person("p", "  BriVane ", share(3))};
        // The salaried non-member is among the employees but not among the founders.
        QList<Employee> employees{person("s", "Salarié", std::nullopt, false)};
        employees += founders;
        Partner partner;
        partner.projectManagerId = c.manager;
        partner.referrerIsFounder = c.referrerIsFounder;
        partner.referrerFounderId = c.referrerFounderId;
        partner.referrerName = c.referrerName;
        partner.payments = c.payments;
        // A partner is passed only when it has payments.
        const QList<Partner> partners = c.payments.isEmpty() ? QList<Partner>{} : QList<Partner>{partner};
        const QHash<QString, double> result = founders::balances(employees, founders, partners);
        // Exactly the four founders come back; the salaried "s" never does.
        QCOMPARE(result.size(), 4);
        const QStringList ids{"a", "b", "c", "p"};
        for (int i = 0; i < 4; ++i) {
            // The -1 default makes a missing founder fail rather than pass as a zero balance.
            QVERIFY2(qAbs(result.value(ids[i], -1) - c.expected[i]) < 1e-6,
                     qPrintable(ids[i] + ": " + QString::number(result.value(ids[i], -1), 'f', 6)));
        }
    }

    // From 17 eligible founders the product share pool never receives
    // anything, while each founder still gets 5 % of every payment.
    void seventeenFounders()
    {
        // Sixteen shares of 6.25 make 100; the seventeenth founder is given 0 here, which
        // `person()` stores as a share of 0, not as an absent share.
        QList<Employee> founders;
        for (int i = 0; i < 17; ++i)
            founders.append(person(QString::number(i), "F" + QString::number(i), i < 16 ? 6.25 : 0));
        Partner partner;
        partner.payments = {pay(100000, "2025-01-10")};
        // The same list serves as both the employees and the founders.
        const auto result = founders::balances(founders, founders, {partner});
        QCOMPARE(result.size(), 17);
        for (const Employee &f : founders)
            QCOMPARE(result.value(f.id), 5000.0);
    }

    void payoutCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("amount"); // 0: refused
        QTest::addColumn<QString>("error");
        // The available 40250 is written as "40k" in the refusal.
        const QString tooMuch = QStringLiteral("Le paiement ne peut pas dépasser le solde disponible de 40k F CFA.");
        const QString invalid = QStringLiteral("Entrez un montant valide.");
        QTest::newRow("all that is available") << "40250" << 40250.0 << 40250.0 << QString();
        // Even 0.01 above the available balance is refused.
        QTest::newRow("one centime more") << "40250.01" << 40250.0 << 0.0 << tooMuch;
        // Surrounding blanks are trimmed and a comma is read as the decimal point, while a blank
        // inside the digits (next row) is refused.
        QTest::newRow("comma") << " 1500,50 " << 40250.0 << 1500.5 << QString();
        QTest::newRow("inner blank") << "1 500" << 40250.0 << 0.0 << invalid;
        QTest::newRow("zero") << "0" << 40250.0 << 0.0 << invalid;
        QTest::newRow("negative") << "-5" << 40250.0 << 0.0 << invalid;
        QTest::newRow("empty") << "" << 40250.0 << 0.0 << invalid;
        QTest::newRow("nothing available")
            << "1" << 0.0 << 0.0 << QStringLiteral("Le paiement ne peut pas dépasser le solde disponible de 0 F CFA.");
    }
    void payoutCheck()
    {
        QFETCH(QString, typed);
        QFETCH(double, available);
        QFETCH(double, amount);
        QFETCH(QString, error);
        const PayoutCheck check = checkPayout(typed, available);
        QCOMPARE(check.error, error);
        // A refusal has no amount, so `value_or(0)` compares it with the 0 in the data.
        QCOMPARE(check.amount.value_or(0), amount);
    }

    void payouts()
    {
        Employee f = person("a", "Awa", 25);
        // Only entries marked manual count: the -15000 and -10000 give a total of 25000, while the
        // unmarked and non-manual ones are left out.
        f.payments = {ValueMap{{"amount", -15000}, {"isManual", true}},
                      ValueMap{{"amount", -10000}, {"isManual", true}},
                      ValueMap{{"amount", 99999}, {"isManual", false}}, ValueMap{{"amount", 77777}}};
        QCOMPARE(payoutsTotal(f), 25000.0);
        // 65250 minus 25000 paid out leaves 40250.
        QCOMPARE(available(65250, payoutsTotal(f)), 40250.0);
        QCOMPARE(availableText(available(65250, payoutsTotal(f))), QStringLiteral("Solde disponible : 40k F CFA"));
        // Payouts above the balance give 0, never a negative amount.
        QCOMPARE(available(10000, 25000), 0.0);
        // A payout amount stored as text: the dialog raises, the card counts it 0.
        f.payments.append(ValueMap{{"amount", "abc"}, {"isManual", true}});
        QVERIFY_THROWS_EXCEPTION(std::exception, payoutsTotal(f));
        QCOMPARE(payoutsShown(f), 25000.0);
    }

    void texts()
    {
        // One decimal is always shown, even for a whole share.
        QCOMPARE(shareText(25.0), QStringLiteral("25.0% parts"));
        QCOMPARE(shareText(12.5), QStringLiteral("12.5% parts"));
        QCOMPARE(shareText(std::nullopt), QStringLiteral("—"));
        QCOMPARE(shareField(25.0), QStringLiteral("25.0"));
        QCOMPARE(shareField(std::nullopt), QString());
        QCOMPARE(longDate(*DateTime::local(2025, 3, 5)), QStringLiteral("5 mars 2025"));
        QCOMPARE(planLabel("2_years"), QStringLiteral("2 ans"));
        QCOMPARE(planLabel("lifetime"), QStringLiteral("À vie"));
        // A plan with no known label is shown as its raw key.
        QCOMPARE(planLabel("custom"), QStringLiteral("custom"));
        Partner p;
        p.amount = 150000;
        p.payments = {ValueMap{{"amount", 100000}}, ValueMap{{"amount", 80000}}};
        // 180,000 paid against 150,000 shows 0 rather than a negative remainder.
        QCOMPARE(remainingPaymentText(p), QStringLiteral("0 F CFA"));
        p.payments = {ValueMap{{"amount", 100000.6}}};
        // 150000 - 100000.6 = 49999.4, shown as 49999.
        QCOMPARE(remainingPaymentText(p), QStringLiteral("49999 F CFA"));
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestFounderBalances)
#include "tst_founder_balances.moc"
