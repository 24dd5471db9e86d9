// Local calendar days in a zone whose clock change skips midnight (Havana
// moves from 00:00 to 01:00 in spring and back from 01:00 to 00:00 in
// autumn): a day always starts on that day.
#include "base/date_time.h"

#include <QTest>

class TestLocalDays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wallTimes_data();
    void wallTimes();
    void everyDayStartsOnItself();
};

void TestLocalDays::wallTimes_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("utc");
    QTest::newRow("skipped midnight is the day's first instant") << "2025-03-09T00:00:00"
                                                                 << "2025-03-09T01:00:00.000"
                                                                 << "2025-03-09T05:00:00.000Z";
    QTest::newRow("skipped minute moves past the change") << "2025-03-09T00:30:00"
                                                          << "2025-03-09T01:30:00.000"
                                                          << "2025-03-09T05:30:00.000Z";
    QTest::newRow("first hour after the change") << "2025-03-09T01:00:00"
                                                 << "2025-03-09T01:00:00.000"
                                                 << "2025-03-09T05:00:00.000Z";
    QTest::newRow("midnight the day before") << "2025-03-08T00:00:00"
                                             << "2025-03-08T00:00:00.000"
                                             << "2025-03-08T05:00:00.000Z";
    QTest::newRow("repeated autumn half hour is its earlier instant") << "2025-11-02T00:30:00"
                                                                      << "2025-11-02T00:30:00.000"
                                                                      << "2025-11-02T04:30:00.000Z";
    QTest::newRow("midnight after the autumn change") << "2025-11-03T00:00:00"
                                                      << "2025-11-03T00:00:00.000"
                                                      << "2025-11-03T05:00:00.000Z";
}

void TestLocalDays::wallTimes()
{
    QFETCH(QString, wall);
    QFETCH(QString, local);
    QFETCH(QString, utc);
    const auto read = DateTime::parse(wall);
    QVERIFY(read);
    QCOMPARE(read->toIso8601(), local);
    QCOMPARE(read->toUtc().toIso8601(), utc);
    const QDate day = QDate::fromString(wall.left(10), Qt::ISODate);
    const auto fields =
        DateTime::local(day.year(), day.month(), day.day(), wall.mid(11, 2).toInt(), wall.mid(14, 2).toInt());
    QVERIFY(fields);
    QCOMPARE(fields->toUtc().toIso8601(), utc);
}

void TestLocalDays::everyDayStartsOnItself()
{
    // A date picker's day, a period's first day and a report's start are
    // the local midnight of that day: the day's first instant.
    for (QDate d(2018, 1, 1); d < QDate(2030, 1, 1); d = d.addDays(1)) {
        const auto start = DateTime::local(d.year(), d.month(), d.day());
        QVERIFY(start);
        const DateTime::Fields f = start->fields();
        QCOMPARE(QDate(f.year, f.month, f.day), d);
        // Its first instant: the microsecond before belongs to the day before.
        const DateTime::Fields before = start->addMicroseconds(-1).fields();
        QCOMPARE(QDate(before.year, before.month, before.day), d.addDays(-1));
    }
}

QTEST_GUILESS_MAIN(TestLocalDays)
#include "tst_local_days.moc"
