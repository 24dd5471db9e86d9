// The partners' rules: statuses around every plan's boundaries, the compact
// amounts, the plan ranges, the payment amounts typed by hand, the contract
// file names and the login e-mails.
#include "base/formatting.h"
#include "rules/partner_status.h"

#include <QTest>

using namespace partner_rules;

namespace {
// Local-time DateTime with every field after the day defaulting to zero; the dereference requires
// DateTime::local to succeed for the given fields.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return *DateTime::local(y, mo, d, h, mi, s, ms);
}
using OptDate = std::optional<DateTime>;
} // namespace

// Lets DateTime and the optional date be QTest columns and QFETCH targets.
Q_DECLARE_METATYPE(DateTime)
Q_DECLARE_METATYPE(OptDate)

class TestPartnerRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void autoStatus_data();
    void autoStatus();
    void periodEnds_data();
    void periodEnds();
    void compactAmounts_data();
    void compactAmounts();
    void paymentAmounts_data();
    void paymentAmounts();
    void planRanges_data();
    void planRanges();
    void contractNames_data();
    void contractNames();
    void emails_data();
    void emails();
    void paymentsAndTotals();
};

void TestPartnerRules::autoStatus_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<OptDate>("start");
    QTest::addColumn<OptDate>("target");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<DateTime>("now");
    QTest::addColumn<QString>("expected");

    const OptDate s1 = at(2024, 3, 10, 15);
    const OptDate none;
    // With s1 at 15:00 on 10 March 2024, one year ends at midnight of 10 March 2025 because the
    // time is dropped, so the last millisecond of 9 March is still in_progress and midnight itself
    // is grace.
    QTest::newRow("1 year, day before end")
        << "1_year" << s1 << none << false << "programmed" << at(2025, 3, 9, 23, 59, 59, 999) << "in_progress";
    QTest::newRow("1 year, at the end") << "1_year" << s1 << none << false << "programmed" << at(2025, 3, 10)
                                        << "grace";
    // Grace lasts seven days and includes its last instant: 17 March 00:00 is grace, one
    // millisecond later finished.
    QTest::newRow("1 year, grace last instant")
        << "1_year" << s1 << none << false << "in_progress" << at(2025, 3, 17) << "grace";
    QTest::newRow("1 year, after grace") << "1_year" << s1 << none << false << "in_progress"
                                         << at(2025, 3, 17, 0, 0, 0, 1) << "finished";
    QTest::newRow("2 years, before end") << "2_years" << s1 << none << false << "programmed" << at(2026, 3, 9, 12)
                                         << "in_progress";
    QTest::newRow("2 years, grace") << "2_years" << s1 << none << false << "programmed" << at(2026, 3, 12) << "grace";
    // Three years from s1 end on 10 March 2027; 18 March is past the seven-day grace, while 9
    // March is still inside the period.
    QTest::newRow("3 years, finished") << "3_years" << s1 << none << false << "programmed" << at(2027, 3, 18)
                                       << "finished";
    QTest::newRow("3 years, running") << "3_years" << s1 << none << false << "programmed" << at(2027, 3, 9)
                                      << "in_progress";
    // A plan name outside the known ones counts as one year, so 12 March 2025 falls in grace.
    QTest::newRow("unknown plan counts one year")
        << "monthly" << s1 << none << false << "programmed" << at(2025, 3, 12) << "grace";
    // A 29 February start has no such day a year later, so the period ends on 1 March and 28
    // February 23:00 is still running.
    QTest::newRow("29 February, still running 28/02")
        << "1_year" << OptDate(at(2024, 2, 29, 8)) << none << false << "" << at(2025, 2, 28, 23) << "in_progress";
    QTest::newRow("29 February ends 1 March")
        << "1_year" << OptDate(at(2024, 2, 29, 8)) << none << false << "" << at(2025, 3, 1) << "grace";
    // Lifetime never ends: with a start it stays in_progress decades later, and without one it is
    // programmed.
    QTest::newRow("lifetime with start") << "lifetime" << OptDate(at(2000, 1, 1)) << none << false << ""
                                         << at(2090, 1, 1) << "in_progress";
    QTest::newRow("lifetime without start")
        << "lifetime" << none << none << false << "" << at(2090, 1, 1) << "programmed";
    // A future target gives development even after the start has passed; a past target with no
    // start gives programmed.
    QTest::newRow("target in future beats start")
        << "1_year" << s1 << OptDate(at(2025, 6, 1)) << false << "" << at(2025, 5, 31) << "development";
    QTest::newRow("past target, no start")
        << "1_year" << none << OptDate(at(2025, 1, 1)) << false << "" << at(2025, 5, 31) << "programmed";
    // With statusManuallySet the stored text is returned whatever it is, even one that is not a
    // known status; without the flag a stored cancelled is recomputed.
    QTest::newRow("manual kept") << "1_year" << s1 << none << true << "cancelled" << at(2030, 1, 1) << "cancelled";
    QTest::newRow("manual unknown text kept")
        << "1_year" << none << OptDate(at(2099, 1, 1)) << true << "paused" << at(2025, 1, 1) << "paused";
    QTest::newRow("stored cancelled without flag is replaced")
        << "1_year" << s1 << none << false << "cancelled" << at(2024, 6, 1) << "in_progress";
}

void TestPartnerRules::autoStatus()
{
    QFETCH(QString, plan);
    QFETCH(OptDate, start);
    QFETCH(OptDate, target);
    QFETCH(bool, manual);
    QFETCH(QString, stored);
    QFETCH(DateTime, now);
    QFETCH(QString, expected);
    // Only the fields autoStatus reads are set; the rest keep Partner's defaults.
    Partner p;
    p.plan = plan;
    p.subscriptionStartDate = start;
    p.targetDate = target;
    p.statusManuallySet = manual;
    p.status = stored;
    QCOMPARE(partner_rules::autoStatus(p, now), expected);
    // The same instant written in UTC gives the same answer.
    QCOMPARE(partner_rules::autoStatus(p, now.toUtc()), expected);
}

void TestPartnerRules::periodEnds_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<DateTime>("start");
    QTest::addColumn<OptDate>("end");
    QTest::newRow("1 year drops the time") << "1_year" << at(2024, 3, 10, 15) << OptDate(at(2025, 3, 10));
    // 2027 has no 29 February, so three years on lands on 1 March 2027.
    QTest::newRow("3 years from 29 February") << "3_years" << at(2024, 2, 29) << OptDate(at(2027, 3, 1));
    // The start falls on a day when the clock changes; the end is still local midnight of the same
    // calendar day two years later.
    QTest::newRow("across summer time") << "2_years" << at(2024, 10, 27, 2, 30) << OptDate(at(2026, 10, 27));
    QTest::newRow("lifetime has none") << "lifetime" << at(2024, 1, 1) << OptDate();
}

void TestPartnerRules::periodEnds()
{
    QFETCH(QString, plan);
    QFETCH(DateTime, start);
    QFETCH(OptDate, end);
    Partner p;
    p.plan = plan;
    const auto got = periodEnd(p, start);
    QCOMPARE(got.has_value(), end.has_value());
    if (end)
        QCOMPARE(got->microsecondsSinceEpoch(), end->microsecondsSinceEpoch());
}

void TestPartnerRules::compactAmounts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("998.4") << 998.4 << "998";
    // The unit is chosen from the unrounded value: 998.6 is below 999 and rounds to 999 with no
    // unit, while exactly 999 already gives 1.0k.
    QTest::newRow("998.6 stays below the threshold") << 998.6 << "999";
    QTest::newRow("999") << 999.0 << "1.0k";
    QTest::newRow("1500") << 1500.0 << "1.5k";
    // 9999 divides to 9.999 and rounds to one decimal, giving 10.0k rather than moving to a larger
    // unit.
    QTest::newRow("9999") << 9999.0 << "10.0k";
    QTest::newRow("150000") << 150000.0 << "150k";
    // 999999 is still below the million unit, so after rounding it reads 1000k.
    QTest::newRow("999999") << 999999.0 << "1000k";
    QTest::newRow("2500000") << 2500000.0 << "2.5M";
    QTest::newRow("3 billions") << 3e9 << "3.0B";
    // The sign stays in front and the unit is chosen by size, as for 1500.
    QTest::newRow("-1500") << -1500.0 << "-1.5k";
}

void TestPartnerRules::compactAmounts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(compactAmount(value), text);
}

void TestPartnerRules::paymentAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("amount"); // -1: refused
    // Zero, negatives, a decimal comma, an inner blank, empty text, words and infinity are
    // refused; exponent notation and blanks around the number are accepted.
    QTest::newRow("0") << "0" << -1.0;
    QTest::newRow("-5") << "-5" << -1.0;
    QTest::newRow("decimal comma") << "1500,50" << -1.0;
    QTest::newRow("blank inside") << "1 500" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("words") << "mille" << -1.0;
    QTest::newRow("infinity") << "inf" << -1.0;
    QTest::newRow("1e3") << "1e3" << 1000.0;
    QTest::newRow("blanks around") << "  2500.75 " << 2500.75;
    QTest::newRow("small") << "0.01" << 0.01;
}

void TestPartnerRules::paymentAmounts()
{
    QFETCH(QString, typed);
    QFETCH(double, amount);
    const auto read = readPaymentAmount(typed);
    if (amount < 0)
        QVERIFY(!read);
    else
        QCOMPARE(*read, amount);
}

void TestPartnerRules::planRanges_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("allowed");
    // Both bounds are allowed: 1_year takes 150000 to 200000, so 149999 and 200001 are out while
    // 175000.5 is in.
    QTest::newRow("1 year min") << "1_year" << 150000.0 << true;
    QTest::newRow("1 year max") << "1_year" << 200000.0 << true;
    QTest::newRow("1 year below") << "1_year" << 149999.0 << false;
    QTest::newRow("1 year above") << "1_year" << 200001.0 << false;
    QTest::newRow("1 year decimal inside") << "1_year" << 175000.5 << true;
    QTest::newRow("2 years min") << "2_years" << 250000.0 << true;
    // 300000.01 is refused, so the comparison is on the exact value, not a rounded one.
    QTest::newRow("2 years above") << "2_years" << 300000.01 << false;
    QTest::newRow("3 years max") << "3_years" << 400000.0 << true;
    QTest::newRow("3 years below") << "3_years" << 349999.0 << false;
    QTest::newRow("lifetime min") << "lifetime" << 500000.0 << true;
    QTest::newRow("lifetime max") << "lifetime" << 2000000.0 << true;
    QTest::newRow("lifetime above") << "lifetime" << 2000001.0 << false;
    // An amount of 0 lies outside the 1_year range.
    QTest::newRow("prepared partner's 0") << "1_year" << 0.0 << false;
}

void TestPartnerRules::planRanges()
{
    QFETCH(QString, plan);
    QFETCH(double, amount);
    QFETCH(bool, allowed);
    QCOMPARE(amountAllowed(plan, amount), allowed);
    // These texts are checked in every row; they show whole numbers without separators.
    QCOMPARE(allowedRangeText("1_year"), QStringLiteral("Autorisé : 150000 à 200000 FCFA"));
    QCOMPARE(allowedRangeText("lifetime"), QStringLiteral("Autorisé : 500000 à 2000000 FCFA"));
}

void TestPartnerRules::contractNames_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Kora"
                           << "brivane-kora.pdf";
    // After lower-casing, each run of characters outside a-z and 0-9 becomes one dash and dashes
    // at either end are dropped: Kora & Fils -- SARL gives kora-fils-sarl.
    QTest::newRow("runs become one dash") << "  Kora & Fils -- SARL  "
                                          << "brivane-kora-fils-sarl.pdf";
    // Accented letters are outside a-z, so each splits the word: Société gives soci-t.
    QTest::newRow("accents are outside a-z") << "Société Générale"
                                             << "brivane-soci-t-g-n-rale.pdf";
    QTest::newRow("leading and trailing") << "**Alpha 2**"
                                          << "brivane-alpha-2.pdf";
    // When nothing is left, partenaire is used, the same as for empty input.
    QTest::newRow("nothing left") << " ¤¤ "
                                  << "brivane-partenaire.pdf";
    QTest::newRow("empty") << ""
                           << "brivane-partenaire.pdf";
    // Dots and slashes are runs like any other, so the file name ends up with neither.
    QTest::newRow("path characters") << "../../etc/passwd"
                                     << "brivane-etc-passwd.pdf";
}

void TestPartnerRules::contractNames()
{
    QFETCH(QString, company);
    QFETCH(QString, file);
    QCOMPARE(contractFileName(company), file);
}

void TestPartnerRules::emails_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Blanks, tabs and a leading byte-order mark are stripped and letters lower-cased; U+FEFF is
    // not Unicode whitespace, so a plain trim would not remove it.
    QTest::newRow("capitals and blanks") << "  Kora@Client.TEST \t"
                                         << "kora@client.test";
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFa@b.c") << "a@b.c";
    QTest::newRow("already clean") << "a@b.c"
                                   << "a@b.c";
}

void TestPartnerRules::emails()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(normaliseEmail(typed), stored);
}

void TestPartnerRules::paymentsAndTotals()
{
    Partner p;
    p.amount = 150000;
    // Amounts count by absolute value: -120000 counts as 120000, the integer 80000 counts too, and
    // a payment with no amount counts as 0, so the total is 200000.
    p.payments = {ValueMap{{"amount", -120000.0}, {"note", "x"}}, ValueMap{{"amount", qint64(80000)}},
                  ValueMap{{"description", "no amount"}}};
    QCOMPARE(paidTotal(p), 200000.0);
    // Paid 200000 against 150000 leaves nothing remaining and 50000 of credit; remaining does not
    // go negative.
    QCOMPARE(remaining(p), 0.0);
    QCOMPARE(credit(p), 50000.0);
    const RecordList n = normalisedPayments(p.payments);
    // The first payment comes back with a positive amount, isManual true and its note kept; the
    // third gets an amount of 0.
    QCOMPARE(n[0].value("amount"), Value(120000.0));
    QCOMPARE(n[0].value("isManual"), Value(true));
    QCOMPARE(n[0].value("note"), Value("x"));
    QCOMPARE(n[2].value("amount"), Value(0.0));
    // With an amount of 0, the whole 200000 paid is credit.
    p.amount = 0;
    QCOMPARE(remaining(p), 0.0);
    QCOMPARE(credit(p), 200000.0);

    Partner a, b, c;
    a.plan = "1_year";
    a.amount = 150000;
    b.plan = "1_year";
    b.amount = 175000;
    b.status = "cancelled";
    b.statusManuallySet = true;
    c.plan = "weekly";
    c.amount = 999;
    // planTotal adds amounts of the plan's partners, including b despite its cancelled status:
    // 150000 + 175000 = 325000; c's weekly plan is not counted as 1_year here.
    QCOMPARE(planTotal({a, b, c}, "1_year"), 325000.0);
    QCOMPARE(planTotal({a, b, c}, "lifetime"), 0.0);

    // Known statuses get a French label; an unknown one is upper-cased as is and given the grey
    // tone.
    QCOMPARE(statusLabel("grace"), QStringLiteral("GRÂCE"));
    QCOMPARE(statusLabel("paused"), QStringLiteral("PAUSED"));
    QCOMPARE(statusTone("paused"), StatusTone::Grey);
    // From 1 March 12:00 to 10 March 11:00 is one hour short of nine days, so whole days give 8.
    QCOMPARE(lifetimeDuration(at(2025, 3, 1, 12), at(2025, 3, 10, 11)),
             QStringLiteral("Depuis 01/03/2025 · 8 jour(s)"));
    QCOMPARE(lifetimeDuration(std::nullopt, at(2025, 3, 10)), QStringLiteral("Date de début non renseignée"));
    // Payment dates are read from ISO text only; a number or unreadable text gives Date inconnue.
    QCOMPARE(paymentDateText(Value("2025-03-05T10:00:00.000")), QStringLiteral("05/03/2025"));
    QCOMPARE(paymentDateText(Value(12.0)), QStringLiteral("Date inconnue"));
    QCOMPARE(paymentDateText(Value("hier")), QStringLiteral("Date inconnue"));
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPartnerRules)
#include "tst_partner_rules.moc"
