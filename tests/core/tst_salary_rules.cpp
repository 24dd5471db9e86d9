// Salary obligations, balances, the pay cycle and the staff figures, with a
// fixed clock in a zone with summer time.
#include "base/formatting.h"
#include "rules/salary_obligations.h"
#include "services/employee_entries.h"

#include <QTest>

using namespace salary;

// Registers these types with the meta-type system so QTest data columns can carry them: Value in
// coverage_data and std::optional<double> in salaryMustBePositive_data.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Dereferences the optional from DateTime::local, so every call here passes wall-clock fields that
// exist in the local zone.
DateTime local(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }

// Builds an employee with a fixed id and name. Tests that need to tell employees apart overwrite
// fullName afterwards.
Employee salaried(std::optional<DateTime> start, std::optional<double> salary, RecordList payments = {})
{
    Employee e;
    e.id = "e1";
    e.fullName = "Awa Ndiaye";
    e.employmentStartDate = start;
    e.monthlySalary = salary;
    e.payments = std::move(payments);
    return e;
}

// Builds a stored payment record. An empty date leaves out "paymentDate", and a null Value leaves
// out "isManual", so tests can cover records that lack either key.
ValueMap payment(const Value &amount, const Value &manual, const QString &date = {})
{
    ValueMap m{{"id", "p"}, {"amount", amount}};
    if (!date.isEmpty())
        m.insert("paymentDate", date);
    if (!manual.isNull())
        m.insert("isManual", manual);
    return m;
}

} // namespace

class TestSalaryRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clock is 7 March at 10:00 and the start is 1 January. Due dates fall every 30 days: 31
    // January and 2 March are past, and 1 April is still ahead, so two obligations are added. Each
    // id is the clock's millisecond timestamp followed by a 1-based index.
    void obligationsFromTheStart()
    {
        FixedClock clock(local(2025, 3, 7, 10, 0));
        const Employee e = salaried(local(2025, 1, 1), 100000);
        const RecordList added = missingObligations(e, e.payments, clock);
        QCOMPARE(added.size(), 2);
        const QString ms = QString::number(clock.now().millisecondsSinceEpoch());
        QCOMPARE(added[0].value("id").toText(), ms + "_1");
        QCOMPARE(added[1].value("id").toText(), ms + "_2");
        // The notes give each period as d/m/yyyy without zero padding. The second period begins on
        // the first period's due date.
        QCOMPARE(added[0].value("notes").toText(), QStringLiteral("Paiement automatique (1/1/2025 - 31/1/2025)"));
        QCOMPARE(added[1].value("notes").toText(), QStringLiteral("Paiement automatique (31/1/2025 - 2/3/2025)"));
        QCOMPARE(added[0].value("amount").toNumber(), 100000.0);
        QCOMPARE(added[0].value("isManual").toBool(), false);
        QCOMPARE(added[0].value("paymentDate").toText(), local(2025, 1, 31).toIso8601());
        // The expected key order is part of the record layout checked here, and manualPayments
        // checks the same order.
        QCOMPARE(added[0].keys(), (QStringList{"id", "amount", "notes", "paymentDate", "createdAt", "isManual"}));

        // Once stored, the same run adds nothing.
        QVERIFY(missingObligations(e, added, clock).isEmpty());

        // The current cycle began on 2 March at 00:00. At 10:00 on 7 March, 5 days and 10 hours
        // have passed, and the partial day is dropped, giving day 5.
        const auto cycle = salary::payCycle(e, clock.now());
        QVERIFY(cycle);
        QCOMPARE(cycle->day, 5);
        QCOMPARE(statusText(cycle->status), QStringLiteral("En cours"));
        QVERIFY(!cycle->alert);
        // 90 days on, across the change to summer time: 1/4 at 01:00.
        QCOMPARE(QStringLiteral("Prochain paiement : ") + formatDate(cycle->nextPayment),
                 QStringLiteral("Prochain paiement : 01/04/2025"));
    }

    // The clock is 2 November and the start is 1 October. The first due date is thirty 24-hour
    // days later, which reads as 30 October at 23:00 local time because summer time ended in
    // between. The next due date falls after now, so only one obligation exists.
    void dueDatesAreExactDurations()
    {
        FixedClock clock(local(2025, 11, 2, 12, 0));
        const Employee e = salaried(local(2025, 10, 1), 50000);
        const RecordList added = missingObligations(e, {}, clock);
        QCOMPARE(added.size(), 1);
        // Thirty days of 24 hours across the end of summer time.
        QCOMPARE(added[0].value("paymentDate").toText(), local(2025, 10, 30, 23, 0).toIso8601());
        QCOMPARE(added[0].value("notes").toText(), QStringLiteral("Paiement automatique (1/10/2025 - 30/10/2025)"));
    }

    // Each row gives the start's offset from now in days, then the expected cycle day, status,
    // alert, count of missing obligations and days until the next payment. Rows 19, 20 and 29
    // probe the status boundaries.
    void payCycle_data()
    {
        QTest::addColumn<int>("startOffsetDays");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("obligations");
        QTest::addColumn<int>("nextInDays");
        QTest::newRow("29 days ago") << -29 << 29 << "Paiement dû" << true << 0 << 1;
        QTest::newRow("20 days ago") << -20 << 20 << "Paiement proche" << true << 0 << 10;
        QTest::newRow("19 days ago") << -19 << 19 << "En cours" << false << 0 << 11;
        // Exactly one full cycle has passed, so the day resets to 0, one obligation is due, and
        // the next payment is a whole cycle away.
        QTest::newRow("30 days ago") << -30 << 0 << "En cours" << false << 1 << 30;
        // A start five days in the future still gives a cycle: day 25 (which is −5 modulo 30), and
        // a next payment 35 days out, at start plus 30 days.
        QTest::newRow("5 days ahead") << 5 << 25 << "Paiement dû" << true << 0 << 35;
    }
    void payCycle()
    {
        QFETCH(int, startOffsetDays);
        QFETCH(int, day);
        QFETCH(QString, status);
        QFETCH(bool, alert);
        QFETCH(int, obligations);
        QFETCH(int, nextInDays);
        // Dakar-like arithmetic in UTC, so whole days stay whole.
        const DateTime now = *DateTime::utcFields(2025, 6, 15, 9, 0);
        FixedClock clock(now);
        // kDayUs is a day in microseconds, so the offset moves the start by whole 24-hour days.
        const DateTime start = now.addMicroseconds(startOffsetDays * kDayUs);
        const Employee e = salaried(start, 100000);
        const auto c = salary::payCycle(e, now);
        QVERIFY(c);
        QCOMPARE(c->day, day);
        QCOMPARE(statusText(c->status), status);
        QCOMPARE(c->alert, alert);
        // Progress is expected to be the cycle day as a fraction of the 30-day cycle, for example
        // 20/30 on day 20.
        QCOMPARE(c->progress, day / 30.0);
        QCOMPARE(c->nextPayment, now.addMicroseconds(nextInDays * kDayUs));
        // With no stored payments, the count equals the number of whole cycles already completed.
        QCOMPARE(int(missingObligations(e, {}, clock).size()), obligations);
    }

    // Without a start date, there is no cycle and no obligation. The balance still counts the
    // manual payment, and manual amounts subtract, giving −20000.
    void noStartDate()
    {
        const Employee e = salaried(std::nullopt, 100000, {payment(20000.0, true, "2025-01-02T00:00:00.000")});
        QVERIFY(!salary::payCycle(e, local(2025, 3, 1)));
        FixedClock clock(local(2025, 3, 1));
        QVERIFY(missingObligations(e, e.payments, clock).isEmpty());
        QCOMPARE(balance(e), -20000.0);
    }

    // Each row gives the offset of the stored payment's date from the first due date, in hours,
    // and its "isManual" value. Only a non-manual payment dated less than 48 hours from the due
    // date, on either side, covers it.
    void coverage_data()
    {
        QTest::addColumn<qint64>("hoursBeforeDue");
        QTest::addColumn<Value>("manual");
        QTest::addColumn<bool>("covered");
        QTest::newRow("automatic 47 h before") << qint64(47) << Value(false) << true;
        QTest::newRow("automatic 47 h after") << qint64(-47) << Value(false) << true;
        QTest::newRow("automatic 48 h before") << qint64(48) << Value(false) << false;
        QTest::newRow("manual on the day") << qint64(0) << Value(true) << false;
        QTest::newRow("no isManual on the day") << qint64(0) << Value() << false;
    }
    void coverage()
    {
        QFETCH(qint64, hoursBeforeDue);
        QFETCH(Value, manual);
        QFETCH(bool, covered);
        const DateTime start = local(2025, 1, 1);
        const DateTime due = start.addMicroseconds(30 * kDayUs);
        // On 10 February only the 31 January due date has passed. The 2 March due date is still
        // ahead, so the single stored payment decides the result.
        FixedClock clock(local(2025, 2, 10));
        // A negative hour count places the payment after the due date. 3600 × 1000000 converts
        // hours to microseconds.
        const QString date = due.addMicroseconds(-hoursBeforeDue * 3600 * 1000000).toIso8601();
        const Employee e = salaried(start, 100000, {payment(100000.0, manual, date)});
        QCOMPARE(missingObligations(e, e.payments, clock).isEmpty(), covered);
    }

    // A zero, missing or negative salary must never produce obligations.
    void salaryMustBePositive_data()
    {
        QTest::addColumn<std::optional<double>>("salary");
        QTest::newRow("zero") << std::optional<double>(0.0);
        QTest::newRow("none") << std::optional<double>();
        QTest::newRow("negative") << std::optional<double>(-10.0);
    }
    void salaryMustBePositive()
    {
        QFETCH(std::optional<double>, salary);
        FixedClock clock(local(2025, 6, 1));
        // The stored payment has neither a date nor "isManual".
        const Employee e = salaried(local(2025, 1, 1), salary, {payment(50000.0, Value())});
        QVERIFY(missingObligations(e, e.payments, clock).isEmpty());
        // A payment without "isManual" adds to the balance.
        QCOMPARE(balance(e), 50000.0);
    }

    void balancesAndTexts()
    {
        // The automatic amounts add and the manual one subtracts: 100000 + 100000 − 150000 =
        // 50000. The qint64 amount counts the same as a double.
        const Employee owed = salaried(local(2025, 1, 1), 100000,
                                       {payment(100000.0, false, "2025-01-31T00:00:00.000"),
                                        payment(qint64(100000), false, "2025-03-02T00:00:00.000"),
                                        payment(150000.0, true, "2025-03-03T00:00:00.000")});
        QCOMPARE(balance(owed), 50000.0);
        QCOMPARE(balanceText(balance(owed)), QStringLiteral("+50000 XOF"));
        // Zero is shown with a plus sign.
        QCOMPARE(balanceText(0), QStringLiteral("+0 XOF"));
        QCOMPARE(balanceText(-150000), QStringLiteral("-150000 XOF"));

        // Employee a has a balance of +150000. Employee b has −200000, and its null amount adds
        // nothing, so the staff total is −50000, shown compactly as "-50k XOF".
        Employee a = salaried(std::nullopt, std::nullopt, {payment(150000.0, false)});
        Employee b = salaried(std::nullopt, std::nullopt, {payment(200000.0, true), payment(Value(), true)});
        const StaffFigures f = staffFigures({a, b});
        QCOMPARE(f.count, 2);
        QCOMPARE(compactBalanceText(f.totalBalance), QStringLiteral("-50k XOF"));
        QCOMPARE(compactBalanceText(0), QStringLiteral("+0 XOF"));
        // Neither manual payment has a date.
        QVERIFY(!f.lastManual);
    }

    // Only dated manual payments compete. Employee a's later automatic payment and employee b's
    // unparseable date are ignored. Employees b and c tie on 5 March.
    void lastManualPayment()
    {
        Employee a = salaried(std::nullopt, std::nullopt,
                              {payment(1000.0, true, "2025-03-01T10:00:00.000"),
                               payment(9999.0, false, "2025-04-01T10:00:00.000")});
        a.fullName = "Premier";
        Employee b = salaried(std::nullopt, std::nullopt,
                              {payment(3000.0, true, "2025-03-05T10:00:00.000"), payment(4000.0, true, "not a date")});
        b.fullName = "Second";
        Employee c = salaried(std::nullopt, std::nullopt, {payment(5000.0, true, "2025-03-05T10:00:00.000")});
        c.fullName = "Troisième";
        const StaffFigures f = staffFigures({a, b, c});
        QVERIFY(f.lastManual);
        // Equal latest dates keep the first met.
        QCOMPARE(f.lastManual->amount, 3000.0);
        QCOMPARE(f.lastManual->employee, QStringLiteral("Second"));
        QCOMPARE(formatDate(f.lastManual->date), QStringLiteral("05/03/2025"));
    }

    // Notes made only of whitespace become null, and other notes are trimmed. The payment date is
    // the given now.
    void manualPayments()
    {
        const DateTime now = local(2025, 3, 7, 10, 0);
        const ValueMap p = manualPayment(15000, "   ", now);
        QCOMPARE(p.keys(), (QStringList{"id", "amount", "notes", "paymentDate", "createdAt", "isManual"}));
        QVERIFY(p.value("notes").isNull());
        QCOMPARE(p.value("amount").toNumber(), 15000.0);
        QCOMPARE(p.value("isManual").toBool(), true);
        QCOMPARE(p.value("paymentDate").toText(), now.toIso8601());
        QCOMPARE(manualPayment(1, "  avance ", now).value("notes").toText(), QStringLiteral("avance"));

        // Surrounding spaces are trimmed. Zero, negative, non-numeric and empty input is refused,
        // as are spaced thousands and comma decimals.
        QCOMPARE(paymentAmount(" 15000 "), std::optional<double>(15000));
        for (const char *refused : {"0", "-5", "abc", "", "15 000", "1500,50"})
            QVERIFY2(!paymentAmount(QString::fromUtf8(refused)), refused);
    }

    // Whole values keep a trailing ".0", and large values are written out in full without an
    // exponent.
    void shortestDecimalForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 150000.0 << "150000.0";
        QTest::newRow("fraction") << 1500.5 << "1500.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -42.0 << "-42.0";
        QTest::newRow("large") << 1e20 << "100000000000000000000.0";
    }
    void shortestDecimalForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(shortestDecimal(value), text);
    }

    void readingEmployeeEntries()
    {
        const DateTime now = local(2025, 3, 7, 10, 0);
        // The entry has a non-empty enterprise argument, an integer salary and an unparseable
        // start date.
        const auto e = readEmployeeEntry(ValueMap{{"id", "a"},
                                                  {"fullName", "Awa"},
                                                  {"monthlySalary", qint64(150000)},
                                                  {"employmentStartDate", "pas une date"},
                                                  {"enterpriseId", "old"}},
                                         "ent1", now);
        QVERIFY(e);
        // A non-empty argument replaces the stored enterpriseId, and the integer salary reads as a
        // double.
        QCOMPARE(e->enterpriseId, QStringLiteral("ent1"));
        QCOMPARE(e->monthlySalary, std::optional<double>(150000));
        // A bad start date is dropped rather than rejecting the entry. updatedAt is set to now,
        // and a missing contact becomes an empty string.
        QVERIFY(!e->employmentStartDate);
        QCOMPARE(e->updatedAt, now);
        QCOMPARE(e->contact, QString());
        // An empty enterprise argument keeps the stored enterpriseId.
        QCOMPARE(readEmployeeEntry(ValueMap{{"id", "a"}, {"enterpriseId", "old"}}, "", now)->enterpriseId,
                 QStringLiteral("old"));

        // An entry without an id, or with a non-numeric salary, is rejected with a warning
        // containing "left out". ignoreMessage also makes the test fail if that warning is
        // missing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out"));
        QVERIFY(!readEmployeeEntry(ValueMap{{"fullName", "Sans id"}}, "ent1", now));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out"));
        QVERIFY(!readEmployeeEntry(ValueMap{{"id", "b"}, {"monthlySalary", "beaucoup"}}, "ent1", now));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSalaryRules)
#include "tst_salary_rules.moc"
