// The expenses page's rules: the bounds of each period on a fixed clock
// (weeks from a Monday and a Sunday, a leap February, the last second of a
// period, a custom range of one day), the figures of a period, the row
// texts and the amount texts of the form.
#include "rules/expense_rules.h"

#include <QTest>

using namespace expenses;

namespace {

// Builds a local date-time for the test clock; the result of DateTime::local is dereferenced
// unchecked, so every date passed here must be one it accepts.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return *DateTime::local(y, mo, d, h, mi, s, ms);
}

// An empty description falls back to the id, so expense("a", 1000, d) carries the description "a"
// and rows stay distinguishable.
Expense expense(const QString &id, double amount, const DateTime &date, const QString &description = QString())
{
    Expense e;
    e.id = id;
    e.amount = amount;
    e.expenseDate = date;
    e.description = description.isEmpty() ? id : description;
    return e;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestExpenseRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a period name and a clock with the expected bounds; every end is the last
    // whole second of a day, with zero milliseconds.
    void bounds_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<DateTime>("end");
        // 2024-03-04 is a Monday, 2024-03-10 a Sunday.
        QTest::newRow("week on a Monday")
            << kWeek << at(2024, 3, 4, 15, 20) << at(2024, 3, 4) << at(2024, 3, 4, 23, 59, 59);
        // A Sunday still belongs to the week that began on the previous Monday, and as in the
        // Monday row, the end is the close of the clock's own day rather than of a fixed weekday.
        QTest::newRow("week on a Sunday")
            << kWeek << at(2024, 3, 10, 8, 0) << at(2024, 3, 4) << at(2024, 3, 10, 23, 59, 59);
        // February of a leap year must end on the 29th, not the 28th.
        QTest::newRow("leap February") << kMonth << at(2024, 2, 10, 12) << at(2024, 2, 1)
                                       << at(2024, 2, 29, 23, 59, 59);
        // With the clock one hour before the year ends, the month's end must stay on the 31st of
        // the same year.
        QTest::newRow("December") << kMonth << at(2024, 12, 31, 23, 0) << at(2024, 12, 1)
                                  << at(2024, 12, 31, 23, 59, 59);
        QTest::newRow("today") << kToday << at(2024, 5, 6, 10) << at(2024, 5, 6) << at(2024, 5, 6, 23, 59, 59);
        QTest::newRow("year") << kYear << at(2024, 5, 6, 10) << at(2024, 1, 1) << at(2024, 12, 31, 23, 59, 59);
    }
    void bounds()
    {
        QFETCH(QString, period);
        QFETCH(DateTime, now);
        QFETCH(DateTime, start);
        QFETCH(DateTime, end);
        // No custom range is given, so the period name alone decides; QVERIFY(b) runs first
        // because the comparisons dereference b.
        const auto b = periodBounds(period, std::nullopt, now);
        QVERIFY(b);
        QCOMPARE(b->start, start);
        QCOMPARE(b->end, end);
    }

    // The all-periods name, an empty name and an unknown label all yield no bounds.
    void noBoundsAndCustomWins()
    {
        const DateTime now = at(2024, 5, 6, 10);
        QVERIFY(!periodBounds(kAllPeriods, std::nullopt, now));
        QVERIFY(!periodBounds(QString(), std::nullopt, now));
        QVERIFY(!periodBounds(QStringLiteral("Ce trimestre"), std::nullopt, now));
        // The custom range overrides kToday even though the clock says May 6.
        const auto b = periodBounds(kToday, DayRange{QDate(2024, 3, 3), QDate(2024, 3, 3)}, now);
        QCOMPARE(b->start, at(2024, 3, 3));
        QCOMPARE(b->end, at(2024, 3, 3, 23, 59, 59));
    }

    void edgesOfAPeriod()
    {
        // The last second ends at hh:mm:59.000: half a second later is out;
        // the first instant is in.
        const QList<Expense> all{expense("late", 1, at(2024, 2, 29, 23, 59, 59, 500)),
                                 expense("last", 2, at(2024, 2, 29, 23, 59, 59)), expense("first", 3, at(2024, 2, 1)),
                                 expense("before", 4, at(2024, 1, 31, 23, 59, 59, 999))};
        // The clock of Feb 15 gives bounds from Feb 1 00:00:00 to Feb 29 23:59:59.
        const auto shown = filter(all, periodBounds(kMonth, std::nullopt, at(2024, 2, 15)));
        QStringList ids;
        for (const Expense &e : shown)
            ids << e.id;
        // The kept ids follow the input order; "late" is 500 ms past the end and "before" 1 ms
        // before the start.
        QCOMPARE(ids, (QStringList{"last", "first"}));
        // A custom day from the 3rd to the 3rd holds that whole day.
        const QList<Expense> day{expense("morning", 1, at(2024, 3, 3)), expense("night", 1, at(2024, 3, 3, 23, 59, 59)),
                                 expense("next", 1, at(2024, 3, 4))};
        // With an empty period name and a one-day range, two of the three rows fall inside.
        QCOMPARE(
            filter(day, periodBounds(QString(), DayRange{QDate(2024, 3, 3), QDate(2024, 3, 3)}, at(2024, 5, 1))).size(),
            2);
        // Without bounds, the list comes back equal to the input.
        QCOMPARE(filter(day, std::nullopt), day);
    }

    void figures()
    {
        // Newest first, two largest of 50,000: the newer wins.
        const QList<Expense> list{expense("a", 1000, at(2024, 3, 9)), expense("b", 50000, at(2024, 3, 8), "Loyer"),
                                  expense("c", 50000, at(2024, 3, 7), "Matériel")};
        // Count 3 and total 1000 + 50000 + 50000 = 101000; "b" is the first of the tied 50,000
        // rows in this newest-first list.
        const Figures f = figuresOf(list);
        QCOMPARE(f.count, 3);
        QCOMPARE(f.total, 101000.0);
        QCOMPARE(f.largest->id, QStringLiteral("b"));
        // 50000 is shortened to "50k" in the largest-amount text.
        QCOMPARE(largestText(f), QStringLiteral("50k XOF"));
        // An empty list gives no largest expense, yet every text still shows a zero.
        const Figures none = figuresOf({});
        QCOMPARE(countText(none), QStringLiteral("0"));
        QCOMPARE(totalText(none), QStringLiteral("0 XOF"));
        QCOMPARE(largestText(none), QStringLiteral("0 XOF"));
        QVERIFY(!none.largest);
        // Two amounts near the largest number add up beyond it: the total
        // says so instead of a number.
        const Figures huge = figuresOf({expense("x", 1.7e308, at(2024, 3, 9)), expense("y", 1.7e308, at(2024, 3, 8))});
        // 1.7e308 + 1.7e308 exceeds the largest double and becomes infinity, which the total text
        // replaces with a message.
        QCOMPARE(totalText(huge), QStringLiteral("Somme trop grande"));
    }

    void rowTexts()
    {
        // The singular form is used only for 1; zero takes the plural.
        QCOMPARE(documentsText(1), QStringLiteral("1 document joint"));
        QCOMPARE(documentsText(0), QStringLiteral("0 documents joints"));
        QCOMPARE(documentsText(3), QStringLiteral("3 documents joints"));
        QCOMPARE(spendersText(1), QStringLiteral("1 dépenseur"));
        QCOMPARE(spendersText(0), QStringLiteral("0 dépenseurs"));
        QCOMPARE(spendersText(2), QStringLiteral("2 dépenseurs"));
        // Amounts round to the nearest unit without grouping digits: 750.5 gives 751 and 1000000.4
        // gives 1000000.
        QCOMPARE(amountText(1000000.4), QStringLiteral("1000000 XOF"));
        QCOMPARE(amountText(750.5), QStringLiteral("751 XOF"));
        QCOMPARE(amountText(12345.6), QStringLiteral("12346 XOF"));
        // A missing name becomes "Fondateur" and a missing amount becomes 0; the amount is read
        // whether it is stored as a double or as a qint64.
        QCOMPARE(spenderTag(ValueMap{{"amount", 5000.0}}), QStringLiteral("Fondateur · 5000 XOF"));
        QCOMPARE(spenderTag(ValueMap{{"name", "Awa"}}), QStringLiteral("Awa · 0 XOF"));
        QCOMPARE(spenderTag(ValueMap{{"name", "Awa"}, {"amount", qint64(2500)}}), QStringLiteral("Awa · 2500 XOF"));
    }

    void formTexts_data()
    {
        QTest::addColumn<double>("assigned");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("balanced");
        QTest::newRow("balanced") << 25000.0 << "25000"
                                  << "Réparti : 25000 / 25000.0 XOF" << true;
        // The assigned sum displays as 25000, yet it is not balanced, so balance is judged on the
        // values, not on the rounded text.
        QTest::newRow("a little short") << 24999.995 << "25000"
                                        << "Réparti : 25000 / 25000.0 XOF" << false;
        // "1500.50" is read as 1500.5 and shown with one decimal, while the assigned side rounds
        // to 1501 and still counts as balanced.
        QTest::newRow("decimals") << 1500.5 << "1500.50"
                                  << "Réparti : 1501 / 1500.5 XOF" << true;
        // An unreadable amount reads as 0, and even a 0 assignment is then not balanced.
        QTest::newRow("unreadable") << 0.0 << "abc"
                                    << "Réparti : 0 / 0.0 XOF" << false;
    }
    void formTexts()
    {
        QFETCH(double, assigned);
        QFETCH(QString, amount);
        QFETCH(QString, line);
        QFETCH(bool, balanced);
        const SplitLine l = splitLine(assigned, amount);
        QCOMPARE(l.text, line);
        QCOMPARE(l.balanced, balanced);
    }

    // The field text shows the stored value without rounding or forced decimals, keeping the sign.
    void amountFieldKeepsTheStoredValue()
    {
        QCOMPARE(amountFieldText(1500.6), QStringLiteral("1500.6"));
        QCOMPARE(amountFieldText(25000), QStringLiteral("25000"));
        QCOMPARE(amountFieldText(0.1), QStringLiteral("0.1"));
        QCOMPARE(amountFieldText(-5), QStringLiteral("-5"));
    }
};

// This runs under a QCoreApplication, so no display is needed; the moc include below is required
// because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestExpenseRules)
#include "tst_expense_rules.moc"
