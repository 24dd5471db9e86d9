// Compact amounts, whole francs and day/month/year dates.
#include "base/formatting.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compact_data();
    void compact();
    void fixedDecimalsUseTheExactValue();
    void wholeFrancs_data();
    void wholeFrancs();
    void dates();
    void dashboardMoney_data();
    void dashboardMoney();
};

// Unit and decimals are chosen from the raw value, not the rounded one: 998.5 stays below 999 and
// rounds to 999, while 9999 is under 10000 and keeps one decimal as 10.0k.
void TestFormatting::compact_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("998.4") << 998.4 << "998";
    QTest::newRow("998.5 goes up") << 998.5 << "999";
    // From 999 thousands are used, so 999 shows as 0.999k rounded to 1.0k rather than as 999.
    QTest::newRow("999 is 1.0k") << 999.0 << "1.0k";
    QTest::newRow("1500") << 1500.0 << "1.5k";
    QTest::newRow("-1500") << -1500.0 << "-1.5k";
    // 2.25 is exact in binary and rounds up to 2.3; 9.95 is stored a little below the half and so
    // gives 9.9.
    QTest::newRow("2250 half up") << 2250.0 << "2.3k";
    QTest::newRow("9950 below half") << 9950.0 << "9.9k";
    QTest::newRow("9999") << 9999.0 << "10.0k";
    QTest::newRow("10000") << 10000.0 << "10k";
    QTest::newRow("12500") << 12500.0 << "13k";
    // 999999 is still under a million, so it stays in thousands with no decimal and shows 1000k,
    // not 1.0M.
    QTest::newRow("999999") << 999999.0 << "1000k";
    QTest::newRow("1e6") << 1000000.0 << "1.0M";
    QTest::newRow("2.5e9") << 2500000000.0 << "2.5B";
    QTest::newRow("whole count") << 3.0 << "3";
    // A sum that overflowed to infinity shows a message instead of a number.
    QTest::newRow("overflowed sum") << std::numeric_limits<double>::infinity() << "Somme trop grande";
}

void TestFormatting::compact()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(compactAmount(value), text);
}

void TestFormatting::fixedDecimalsUseTheExactValue()
{
    // toFixed rounds the exact binary value: a true half goes away from zero, as in -2.5 to -3,
    // while 1.005 and 99.95 follow their stored digits.
    QCOMPARE(toFixed(2.25, 1), QStringLiteral("2.3")); // exactly halfway: up
    QCOMPARE(toFixed(0.125, 2), QStringLiteral("0.13"));
    QCOMPARE(toFixed(1.005, 2), QStringLiteral("1.00"));  // 1.00499999...
    QCOMPARE(toFixed(99.95, 1), QStringLiteral("100.0")); // 99.9500000000000028...
    QCOMPARE(toFixed(-2.5, 0), QStringLiteral("-3"));
    QCOMPARE(toFixed(1234.5, 2), QStringLiteral("1234.50"));
}

void TestFormatting::wholeFrancs_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The narrow no-break space U+202F is the thousands separator, so grouped amounts do not wrap
    // across lines.
    const QChar nnbsp(0x202F);
    QTest::newRow("small") << 950.0 << "950";
    QTest::newRow("thousands") << 150000.0 << QString("150") + nnbsp + "000";
    QTest::newRow("millions") << 1234567.0 << QString("1") + nnbsp + "234" + nnbsp + "567";
    // 1999.5 rounds up to 2000, which then gains its separator.
    QTest::newRow("rounded half up") << 1999.5 << QString("2") + nnbsp + "000";
    QTest::newRow("negative") << -25000.0 << QString("-25") + nnbsp + "000";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestFormatting::wholeFrancs()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatWholeFrancs(value), text);
}

void TestFormatting::dates()
{
    // 23:30 local time keeps the 5 March date; formatting reads the fields as they are.
    const DateTime march = *DateTime::local(2024, 3, 5, 23, 30);
    QCOMPARE(formatDate(march), QStringLiteral("05/03/2024"));
    QCOMPARE(formatDateUnpadded(march), QStringLiteral("5/3/2024"));
    QCOMPARE(formatDate(*DateTime::local(2024, 12, 25)), QStringLiteral("25/12/2024"));
    // Day and month are padded to two digits but the year is not: 987 stays three digits.
    QCOMPARE(formatDate(*DateTime::local(987, 1, 2)), QStringLiteral("02/01/987"));
    // A UTC date shows its UTC fields: no conversion to local time.
    QCOMPARE(formatDate(*DateTime::utcFields(2024, 3, 5, 23, 30)), QStringLiteral("05/03/2024"));
}

// The dashboard's three money texts: the full sum of the tiles and chart
// read-outs, the pie's short form and the chart axis.
void TestFormatting::dashboardMoney_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QChar nnbsp(0x202F);
    // Halves round away from zero: 1234567.5 becomes 1 234 568 and -2500.5 becomes -2 501.
    QTest::newRow("money rounds half away")
        << "money" << 1234567.5 << QString("1") + nnbsp + "234" + nnbsp + "568 F CFA";
    QTest::newRow("money negative") << "money" << -2500.5 << QString("-2") + nnbsp + "501 F CFA";
    QTest::newRow("money zero") << "money" << 0.0 << "0 F CFA";
    QTest::newRow("pie 999 is a thousand") << "pie" << 999.0 << "1.0k F CFA";
    QTest::newRow("pie below 999") << "pie" << 998.0 << "998 F CFA";
    QTest::newRow("pie millions") << "pie" << 1500000.0 << "1.5M F CFA";
    QTest::newRow("pie billions") << "pie" << 2340000000.0 << "2.3B F CFA";
    // The pie form keeps one decimal in thousands, so -45000 shows -45.0k, where compactAmount
    // drops decimals from 10000 up.
    QTest::newRow("pie negative") << "pie" << -45000.0 << "-45.0k F CFA";
    QTest::newRow("axis millions") << "axis" << 1250000.0 << "1.3M";
    // The axis form has no decimal in thousands: 187500 becomes 187.5k, rounded to 188k.
    QTest::newRow("axis thousands") << "axis" << 187500.0 << "188k";
    // Unlike the pie form, the axis keeps 999 as a plain number.
    QTest::newRow("axis 999") << "axis" << 999.0 << "999";
    QTest::newRow("axis zero") << "axis" << 0.0 << "0";
    // A sum beyond the largest number says so; the largest ones keep their
    // exact digits.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("money of an overflowed sum") << "money" << inf << "Somme trop grande";
    QTest::newRow("money not a number") << "money" << std::nan("") << "Somme trop grande";
    QTest::newRow("pie of an overflowed sum") << "pie" << -inf << "Somme trop grande";
    // 1e20 is exact as a double and beyond the 64-bit integer range, yet every digit is written
    // out with its separators.
    QTest::newRow("money beyond 64 bits") << "money" << 1e20
                                          << QString("100") + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp
                                                 + "000" + nnbsp + "000" + nnbsp + "000 F CFA";
}

void TestFormatting::dashboardMoney()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    // Any kind other than money or pie selects the axis form.
    const QString got = kind == "money" ? money(value) : kind == "pie" ? compactCfa(value) : compactAxisLabel(value);
    QCOMPARE(got, text);
}

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
