// Stored values, the ISO-8601 reader and writer, trimming and typed numbers,
// and the binary codec's limit on nesting.
#include "base/date_time.h"
#include "base/failure.h"
#include "base/heap_settings.h"
#include "base/text.h"
#include "base/value.h"
#include "base/value_codec.h"

#include <QTest>

#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

class TestValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Offsets are remembered by hour; around the changes to and from summer
    // time every minute must still match the system's own conversion.
    void offsetsAroundZoneChangesMatchTheSystem()
    {
        for (const QDate day : {QDate(2025, 3, 30), QDate(2025, 10, 26)}) {
            for (int minute = 0; minute < 5 * 60; ++minute) {
                const QTime time(minute / 60, minute % 60);
                const QDateTime system(day, time, Qt::LocalTime);
                const auto wall = DateTime::local(day.year(), day.month(), day.day(), time.hour(), time.minute());
                QVERIFY(wall);
                // The instant found shows that wall time again (a repeated
                // autumn hour may take either of its two instants).
                if (system.isValid()) {
                    const QDateTime back =
                        QDateTime::fromMSecsSinceEpoch(wall->millisecondsSinceEpoch(), Qt::LocalTime);
                    QCOMPARE(back.date(), day);
                    QCOMPARE(back.time(), time);
                }
                // An instant every minute of the same span, read back as local fields.
                const qint64 ms = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + qint64(minute) * 60000;
                const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                const DateTime::Fields f = DateTime::fromMillisecondsSinceEpoch(ms).fields();
                QCOMPARE(QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute)),
                         QDateTime(expected.date(), QTime(expected.time().hour(), expected.time().minute())));
            }
        }
    }
    void mapKeepsInsertionOrder();
    void decodedMapsChangeAlone_data();
    void decodedMapsChangeAlone();
    void codecWritesOnlyWhatItReads_data();
    void codecWritesOnlyWhatItReads();
    void codecKeepsEveryText_data();
    void codecKeepsEveryText();
    void decoderKeepsEachMapsKeys_data();
    void decoderKeepsEachMapsKeys();
    void decoderSharesOnlyEqualTexts_data();
    void decoderSharesOnlyEqualTexts();
    void listMapsLiveApart_data();
    void listMapsLiveApart();
    void lookupsInAnyOrder_data();
    void lookupsInAnyOrder();
    void readiedPagesStayInTheHeap();
    void storedTextsStandAlone_data();
    void storedTextsStandAlone();
    void valuesAssignedFromWithinThemselves();
    void checkedReadsRejectOtherKinds();
    void isoReader_data();
    void isoReader();
    void isoReaderStopsAtTheEndOfItsView_data();
    void isoReaderStopsAtTheEndOfItsView();
    void isoRoundTripToTheMicrosecond_data();
    void isoRoundTripToTheMicrosecond();
    void localTimeAcrossSummerTime();
    void localDatesReadAlikeOnEveryThread();
    void trimming_data();
    void trimming();
    void typedNumbers_data();
    void typedNumbers();
};

void TestValues::mapKeepsInsertionOrder()
{
    ValueMap m{{"zeta", 1}, {"alpha", 2}, {"mid", 3}};
    m.insert("alpha", "replaced");
    m.insert("beta", nullptr);
    QCOMPARE(m.keys(), (QStringList{"zeta", "alpha", "mid", "beta"}));
    QCOMPARE(m.value("alpha"), Value("replaced"));
    QVERIFY(m.contains("beta"));
    QVERIFY(m.value("beta").isNull());
    QVERIFY(m.value("missing").isNull());
    QVERIFY(!m.contains("missing"));
    QVERIFY(m.remove("zeta"));
    QCOMPARE(m.keys(), (QStringList{"alpha", "mid", "beta"}));
    // Whole and floating-point numbers compare by value.
    QCOMPARE(Value(5), Value(5.0));
    QVERIFY(Value("5") != Value(5));
}

// Decoded maps of the same keys share one key list and copies share their
// values: a change to one map (a value replaced, a key added or removed, on
// the map itself or on a copy of it) leaves every other map as it was.
void TestValues::decodedMapsChangeAlone_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replace") << "replace";
    QTest::newRow("add") << "add";
    QTest::newRow("remove") << "remove";
    QTest::newRow("remove then add") << "remove then add";
}

void TestValues::decodedMapsChangeAlone()
{
    QFETCH(QString, change);
    const ValueMap payment{{"id", "1"}, {"amount", 25000.0}, {"paymentDate", "2024-01-10T10:00:00.000"}};
    const ValueList written{payment, payment, payment};
    codec::Decoder decoder;
    const ValueMap doc = decoder.decode(codec::encode(ValueMap{{"payments", written}}));
    const ValueList payments = doc.value("payments").toList();
    QCOMPARE(payments.size(), 3);

    ValueMap changed = payments.at(1).toMap(); // a copy sharing its values
    ValueMap expected = payment;
    if (change == "replace") {
        changed.insert("amount", 1.5);
        expected.insert("amount", 1.5);
    } else if (change == "add") {
        changed.insert("isManual", true);
        expected.insert("isManual", true);
    } else {
        QVERIFY(changed.remove("id"));
        QVERIFY(expected.remove("id"));
        if (change == "remove then add") {
            changed.insert("id", "2");
            expected.insert("id", "2");
        }
    }
    QCOMPARE(changed, expected);
    QCOMPARE(changed.keys(), expected.keys());
    for (const Value &p : payments)
        QCOMPARE(p.toMap(), payment);
    QCOMPARE(payments.at(0).toMap().keys(), payment.keys());
    // A map read again from the same bytes is unchanged too.
    QCOMPARE(decoder.decode(codec::encode(ValueMap{{"payments", written}})), doc);
}

// A value keeps a reference to a text's characters, not the text itself:
// whatever the text was (a literal, null, empty, one whose head was cut off
// near or far from its start), the stored text reads back the same through
// every copy, after the source has changed and is gone.
void TestValues::storedTextsStandAlone_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("null");
    QTest::newRow("literal") << "literal" << QStringLiteral("Mensualité") << false;
    QTest::newRow("null") << "null" << QString() << true;
    QTest::newRow("empty") << "empty" << QString() << false;
    QTest::newRow("allocated") << "allocated" << QStringLiteral("Partenaire 12") << false;
    QTest::newRow("head cut off") << "head" << QStringLiteral("Mensualité") << false;
    QTest::newRow("far head cut off") << "far head" << QStringLiteral("Mensualité") << false;
}

void TestValues::storedTextsStandAlone()
{
    QFETCH(QString, origin);
    QFETCH(QString, expected);
    QFETCH(bool, null);
    std::optional<Value> stored;
    {
        QString source;
        if (origin == "literal")
            source = QStringLiteral("Mensualité");
        else if (origin == "empty")
            source = QStringLiteral("");
        else if (origin == "allocated")
            source = QStringLiteral("Partenaire %1").arg(12);
        else if (origin == "head" || origin == "far head") {
            const qsizetype cut = origin == "head" ? 4 : 70000;
            source = QString(cut, u'x') + QStringLiteral("Mensualité");
            source.remove(0, cut);
        }
        QCOMPARE(source, expected);
        stored.emplace(source);
        source.append(u'!'); // the source changes, then goes
    }
    const Value copy = *stored;
    Value assigned = 1.5;
    assigned = copy;
    Value moved = Value(copy);
    for (const Value *v : std::initializer_list<const Value *>{&*stored, &copy, &assigned, &moved}) {
        QVERIFY(v->isText());
        QCOMPARE(v->toText(), expected);
        QCOMPARE(v->toText().isNull(), null);
        QCOMPARE(v->textIf(), std::optional<QString>(expected));
        QCOMPARE(v->textView(), QStringView(expected));
        QCOMPARE(*v, Value(expected));
    }
    stored.reset();
    QCOMPARE(copy.toText(), expected);
    // A copy read out and changed leaves the value as it was.
    QString read = copy.toText();
    read.append(u'?');
    QCOMPARE(copy.toText(), expected);
    const ValueMap doc = codec::decode(codec::encode(ValueMap{{"text", copy}}));
    QCOMPARE(doc.value("text").toText(), expected);
}

// A value assigned something held inside itself (an element of its own
// list, a value of its own map) keeps it whole.
void TestValues::valuesAssignedFromWithinThemselves()
{
    Value list = ValueList{Value(QStringLiteral("Partenaire %1").arg(1)), Value(2)};
    list = list.toList().at(0);
    QCOMPARE(list, Value("Partenaire 1"));
    Value map = ValueMap{{"inner", ValueList{Value(QStringLiteral("Fondateur %1").arg(1))}}};
    map = std::move(*map.toMap().find("inner"));
    QCOMPARE(map.toList(), ValueList{Value("Fondateur 1")});
    map = map;
    QCOMPARE(map.toList().size(), 1);
    const Timestamp before{-5, 999999999};
    QCOMPARE(Value(before).toTimestamp(), before);
    QCOMPARE(codec::decode(codec::encode(ValueMap{{"t", before}})).value("t").toTimestamp(), before);
}

void TestValues::checkedReadsRejectOtherKinds()
{
    QCOMPARE(Value(150000).toNumber(), 150000.0);
    QVERIFY_THROWS_EXCEPTION(TypeError, Value("150000").toNumber());
    QVERIFY_THROWS_EXCEPTION(TypeError, Value(42).toText());
    QVERIFY_THROWS_EXCEPTION(TypeError, Value(ValueMap{}).toList());
    QVERIFY_THROWS_EXCEPTION(TypeError, Value(1).toDouble());
    QCOMPARE(Value(3.0).textForm(), QStringLiteral("3.0"));
    QCOMPARE(Value(20240115).textForm(), QStringLiteral("20240115"));
}

void TestValues::isoReader_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("written"); // empty: does not parse
    QTest::newRow("date alone") << "2024-01-15"
                                << "2024-01-15T00:00:00.000";
    QTest::newRow("basic date") << "20240115"
                                << "2024-01-15T00:00:00.000";
    QTest::newRow("minutes only") << "2024-01-15T10:30"
                                  << "2024-01-15T10:30:00.000";
    QTest::newRow("blank separator") << "2024-01-15 10:30:45"
                                     << "2024-01-15T10:30:45.000";
    QTest::newRow("basic date-time") << "20240115T103045"
                                     << "2024-01-15T10:30:45.000";
    QTest::newRow("microseconds") << "2024-01-15T10:30:45.123456"
                                  << "2024-01-15T10:30:45.123456";
    QTest::newRow("seven digits cut") << "2024-01-15T10:30:45.1234567"
                                      << "2024-01-15T10:30:45.123456";
    QTest::newRow("comma fraction") << "2024-01-15T10:30:45,5"
                                    << "2024-01-15T10:30:45.500";
    QTest::newRow("Z") << "2024-01-15T10:30:45Z"
                       << "2024-01-15T10:30:45.000Z";
    QTest::newRow("lower z") << "2024-01-15T10:30:45z"
                             << "2024-01-15T10:30:45.000Z";
    QTest::newRow("offset") << "2024-01-15T10:30:45+01:00"
                            << "2024-01-15T09:30:45.000Z";
    QTest::newRow("basic offset") << "2024-01-15T10:30:45-0230"
                                  << "2024-01-15T13:00:45.000Z";
    QTest::newRow("hour offset blank") << "2024-01-15T10:30:45 +01"
                                       << "2024-01-15T09:30:45.000Z";
    QTest::newRow("six digit year") << "+002024-01-15"
                                    << "2024-01-15T00:00:00.000";
    QTest::newRow("leap day") << "2024-02-29"
                              << "2024-02-29T00:00:00.000";
    QTest::newRow("written form") << "2023-11-05T08:09:10.011Z"
                                  << "2023-11-05T08:09:10.011Z";
    QTest::newRow("written form, seconds") << "2023-11-05T08:09:10"
                                           << "2023-11-05T08:09:10.000";
    QTest::newRow("written form, microseconds") << "2023-11-05T08:09:10.011012Z"
                                                << "2023-11-05T08:09:10.011012Z";
    QTest::newRow("written form, 31 April") << "2024-04-31T10:00:00.000"
                                            << "";
    QTest::newRow("written form, letter") << "2024-01-15T10:3a:00.000"
                                          << "";
    QTest::newRow("written form, minute 60") << "2024-01-15T10:60:00.000"
                                             << "";
    QTest::newRow("written form, 24:00") << "2024-01-15T24:00:00.000"
                                         << "2024-01-16T00:00:00.000";
    // Texts of the written form's lengths that the general reader must take.
    QTest::newRow("written length, offset") << "2024-01-15T10:30:45.000-01"
                                            << "2024-01-15T11:30:45.000Z";
    QTest::newRow("written length, comma") << "2024-01-15T10:30:45,123"
                                           << "2024-01-15T10:30:45.123";
    QTest::newRow("written length, blank") << "2024-01-15 10:30:45.123456"
                                           << "2024-01-15T10:30:45.123456";
    // A digit of another script, and characters whose low byte is the
    // expected one.
    QTest::newRow("written form, wide digit") << QStringLiteral("2024-01-15T10:3\uFF10:00.000") << "";
    QTest::newRow("written form, digit's low byte") << QStringLiteral("2024-01-15T10:30:00.00\u0135") << "";
    QTest::newRow("written form, dash's low byte") << QStringLiteral("2024\u012D01-15T10:30:00.000") << "";
    QTest::newRow("written form, leap day") << "2024-02-29T10:00:00.000"
                                            << "2024-02-29T10:00:00.000";
    QTest::newRow("written form, 29 February 2023") << "2023-02-29T10:00:00.000"
                                                    << "";
    QTest::newRow("written form, 29 February 1900") << "1900-02-29T00:00:00Z"
                                                    << "";
    QTest::newRow("written form, 29 February 2000") << "2000-02-29T00:00:00Z"
                                                    << "2000-02-29T00:00:00.000Z";
    QTest::newRow("written form, 31 December") << "2023-12-31T23:59:59.999999"
                                               << "2023-12-31T23:59:59.999999";
    QTest::newRow("written form, day 0") << "2024-01-00T10:00:00"
                                         << "";
    QTest::newRow("written form, month 0") << "2024-00-10T10:00:00"
                                           << "";
    QTest::newRow("written form, second 60") << "2024-01-15T10:00:60Z"
                                             << "";
    QTest::newRow("written form, year 0") << "0000-01-01T00:00:00Z"
                                          << "0000-01-01T00:00:00.000Z";
    QTest::newRow("written form, year 9999") << "9999-12-31T23:59:59.999999Z"
                                             << "9999-12-31T23:59:59.999999Z";
    // The millisecond form is read eight characters at a time: a character
    // out of shape in each group, and just outside the digits.
    QTest::newRow("written form, slash for a digit") << "/024-01-15T10:30:00.000"
                                                     << "";
    QTest::newRow("written form, colon for the year's digit") << "202:-01-15T10:30:00.000"
                                                              << "";
    QTest::newRow("written form, colon for the day's digit") << "2024-01-1:T10:30:00.000"
                                                             << "";
    QTest::newRow("written form, colon for the last digit") << "2024-01-15T10:30:00.00:"
                                                            << "";
    QTest::newRow("written form, digit for a dash") << "2024-01015T10:30:00.000"
                                                    << "";
    QTest::newRow("written form, lower t") << "2024-01-15t10:30:00.000"
                                           << "";
    QTest::newRow("written form, digit for a colon") << "2024-01-15T10:30500.000"
                                                     << "";
    QTest::newRow("written form, blank for a digit") << "2024-01-15T10:30:00.0 0"
                                                     << "";
    QTest::newRow("written form, every digit 9") << "1999-09-09T19:59:59.999"
                                                 << "1999-09-09T19:59:59.999";
    QTest::newRow("written form, year 9999 to the millisecond") << "9999-12-31T23:59:59.999Z"
                                                                << "9999-12-31T23:59:59.999Z";
    QTest::newRow("written form, year 0 to the millisecond") << "0000-01-01T00:00:00.001Z"
                                                             << "0000-01-01T00:00:00.001Z";
    QTest::newRow("month 13") << "2024-13-01"
                              << "";
    QTest::newRow("30 February") << "2024-02-30"
                                 << "";
    QTest::newRow("29 February 2023") << "2023-02-29"
                                      << "";
    QTest::newRow("hour 25") << "2024-01-15T25:00"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("words") << "hier"
                           << "";
    QTest::newRow("single-digit month") << "2024-1-5"
                                        << "";
    QTest::newRow("dangling T") << "2024-01-15T"
                                << "";
    QTest::newRow("zone without time") << "2024-01-15Z"
                                       << "";
    QTest::newRow("leading blank") << " 2024-01-15"
                                   << "";
    QTest::newRow("trailing garbage") << "2024-01-15T10:00:00abc"
                                      << "";
}

void TestValues::isoReader()
{
    QFETCH(QString, input);
    QFETCH(QString, written);
    const auto parsed = DateTime::parse(input);
    if (written.isEmpty()) {
        QVERIFY2(!parsed, qPrintable(input));
        return;
    }
    QVERIFY2(parsed.has_value(), qPrintable(input));
    QCOMPARE(parsed->toIso8601(), written);
    QCOMPARE(parsed->isUtc(), written.endsWith(u'Z'));
}

// Every text above read through a view that ends where the text ends, with
// more characters after it in memory.
void TestValues::isoReaderStopsAtTheEndOfItsView_data() { isoReader_data(); }

void TestValues::isoReaderStopsAtTheEndOfItsView()
{
    QFETCH(QString, input);
    const QString longer = input + QStringLiteral("Z+01:00");
    QCOMPARE(DateTime::parse(QStringView(longer).first(input.size())), DateTime::parse(input));
}

void TestValues::isoRoundTripToTheMicrosecond_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<bool>("utc");
    QTest::newRow("local with micros") << Q_INT64_C(1718451045123456) << false;
    QTest::newRow("utc with micros") << Q_INT64_C(1718451045123456) << true;
    QTest::newRow("local whole ms") << Q_INT64_C(1700000000123000) << false;
    QTest::newRow("before the epoch") << Q_INT64_C(-86399999999) << true;
    QTest::newRow("winter local") << Q_INT64_C(1705314645000001) << false;
}

void TestValues::isoRoundTripToTheMicrosecond()
{
    QFETCH(qint64, us);
    QFETCH(bool, utc);
    const DateTime dt = DateTime::fromMicrosecondsSinceEpoch(us, utc);
    const QString text = dt.toIso8601();
    QCOMPARE(text.endsWith(u'Z'), utc);
    const auto back = DateTime::parse(text);
    QVERIFY(back.has_value());
    QCOMPARE(back->microsecondsSinceEpoch(), us);
    QCOMPARE(back->isUtc(), utc);
    // Three fraction digits exactly when the microseconds are zero.
    const qsizetype point = text.indexOf(u'.');
    const qsizetype digits = text.size() - point - 1 - (utc ? 1 : 0);
    QCOMPARE(digits, us % 1000 == 0 ? 3 : 6);
}

// Each thread keeps its own table of local offsets, made at its first read.
void TestValues::localDatesReadAlikeOnEveryThread()
{
    const QStringList texts{"2024-01-15T12:00:00.000", "2024-07-15T12:00:00.000", "2025-03-30T02:30:00.000",
                            "2025-10-26T02:30:00.000"};
    QList<qint64> here;
    for (const QString &text : texts)
        here.append(DateTime::parse(text)->microsecondsSinceEpoch());
    for (int round = 0; round < 2; ++round) {
        QList<qint64> there;
        std::thread reader([&] {
            for (const QString &text : texts)
                there.append(DateTime::parse(text)->microsecondsSinceEpoch());
        });
        reader.join();
        QCOMPARE(there, here);
    }
}

void TestValues::localTimeAcrossSummerTime()
{
    // Europe/Paris: UTC+1 in January, UTC+2 in July.
    const auto winter = DateTime::parse("2024-01-15T12:00:00");
    const auto summer = DateTime::parse("2024-07-15T12:00:00");
    QCOMPARE(winter->toUtc().toIso8601(), QStringLiteral("2024-01-15T11:00:00.000Z"));
    QCOMPARE(summer->toUtc().toIso8601(), QStringLiteral("2024-07-15T10:00:00.000Z"));
    QCOMPARE(summer->millisecondsSinceEpoch(),
             QDateTime(QDate(2024, 7, 15), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    // Days added to a local date keep the wall-clock time.
    QCOMPARE(DateTime::parse("2024-03-30T12:00:00")->addDays(1).toIso8601(), QStringLiteral("2024-03-31T12:00:00.000"));
    // A wall time of the repeated autumn hour is its earlier instant (still
    // summer time), whichever instants of that night were read before; a
    // skipped spring time takes the offset in force at the start of its day.
    for (const QString &earlier :
         {QStringLiteral("2025-10-26T00:59:00.000Z"), QStringLiteral("2025-10-26T01:30:00.000Z"),
          QStringLiteral("2024-10-27T01:05:00.000Z")}) {
        QVERIFY(DateTime::parse(earlier)->toLocal().fields().hour >= 0);
        QCOMPARE(DateTime::parse("2025-10-26T02:30:00")->toUtc().toIso8601(),
                 QStringLiteral("2025-10-26T00:30:00.000Z"));
        QCOMPARE(DateTime::parse("2024-10-27 02:04")->toUtc().toIso8601(), QStringLiteral("2024-10-27T00:04:00.000Z"));
    }
    QCOMPARE(DateTime::parse("2025-03-30T02:30:00")->toUtc().toIso8601(), QStringLiteral("2025-03-30T01:30:00.000Z"));
    // Instants a day and a minute apart over a year read back as the system
    // reads them.
    for (qint64 ms = QDateTime(QDate(2024, 1, 1), QTime(0, 7), Qt::UTC).toMSecsSinceEpoch();
         ms < QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(); ms += qint64(86400 + 61) * 1000) {
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        const DateTime::Fields f = DateTime::fromMillisecondsSinceEpoch(ms).fields();
        QCOMPARE(QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second)),
                 QDateTime(expected.date(),
                           QTime(expected.time().hour(), expected.time().minute(), expected.time().second())));
    }
}

void TestValues::trimming_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks") << "  Awa  "
                            << "Awa";
    QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "Awa"
                                     << "Awa";
    QTest::newRow("narrow no-break space") << QString(QChar(0x202F)) + "Awa" + QChar(0x00A0) << "Awa";
    QTest::newRow("inner blanks kept") << "\tA  B\n"
                                       << "A  B";
    QTest::newRow("only blanks") << " \u3000 "
                                 << "";
}

void TestValues::trimming()
{
    QFETCH(QString, input);
    QFETCH(QString, trimmed);
    QCOMPARE(trimText(input), trimmed);
}

void TestValues::typedNumbers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "150000" << true << 150000.0;
    QTest::newRow("decimal point") << "1500.50" << true << 1500.5;
    QTest::newRow("blanks around") << " 42 " << true << 42.0;
    QTest::newRow("negative") << "-3" << true << -3.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("comma") << "1500,50" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("Infinity") << "Infinity" << false << 0.0;
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("grouped") << "1 000" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
}

void TestValues::typedNumbers()
{
    QFETCH(QString, input);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto parsed = parseDecimal(input);
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
    QCOMPARE(parseDecimalAcceptingComma("1500,50").value_or(-1), 1500.5);
}

void TestValues::codecWritesOnlyWhatItReads_data()
{
    QTest::addColumn<bool>("lists");
    QTest::newRow("maps in maps") << false;
    QTest::newRow("lists in lists") << true;
}

// A document whose one value is nested depth levels deep (depth 1: a
// plain value of the document itself).
static ValueMap nested(int depth, bool lists)
{
    Value v(QStringLiteral("leaf"));
    for (int level = depth; level > 1; --level)
        v = lists ? Value(ValueList{v}) : Value(ValueMap{{QStringLiteral("k"), v}});
    return ValueMap{{QStringLiteral("v"), v}};
}

void TestValues::codecWritesOnlyWhatItReads()
{
    // Whatever the writer accepts, the reader gives back; deeper values are
    // refused at write with a clear error instead of a document that no
    // read can open again.
    QFETCH(bool, lists);
    for (int depth = 1; depth <= 70; ++depth) {
        const ValueMap doc = nested(depth, lists);
        try {
            const QByteArray bytes = codec::encode(doc);
            QVERIFY2(depth <= codec::kMaxDepth, qPrintable(QString::number(depth)));
            QCOMPARE(codec::decode(bytes), doc);
        } catch (const Failure &f) {
            QVERIFY2(depth > codec::kMaxDepth, qPrintable(QString::number(depth)));
            QCOMPARE(f.code(), QStringLiteral("invalid-argument"));
            QCOMPARE(f.message(), QStringLiteral("A value nested more than 64 levels deep cannot be stored."));
        }
    }
    QVERIFY_THROWS_EXCEPTION(Failure, codec::encode(nested(70, lists)));
}

void TestValues::codecKeepsEveryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("Mensualité de janvier");
    QTest::newRow("empty") << QString();
    QTest::newRow("beyond Latin-1") << QStringLiteral("Ω 5 000 F CFA \u20AC \U0001F600");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x");
    QTest::newRow("long") << QStringLiteral("Société ").repeated(40);
}

void TestValues::codecKeepsEveryText()
{
    // A text comes back as it went, whether first met or met again as a key
    // or a value, in the document or deeper; a document cut short fails.
    QFETCH(QString, text);
    const ValueMap inner{{text, text}, {QStringLiteral("k"), text}};
    const ValueMap doc{{text, text},
                       {QStringLiteral("list"), ValueList{text, inner, text}},
                       {QStringLiteral("map"), inner},
                       {QStringLiteral("other"), QStringLiteral("k")}};
    const QByteArray bytes = codec::encode(doc);
    QCOMPARE(codec::decode(bytes), doc);
    // One decoder for many documents: what it shares between them is no
    // other document's text.
    const ValueMap other{{QStringLiteral("k"), QStringLiteral("l")}, {text + QStringLiteral("!"), text.size()}};
    codec::Decoder decoder;
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(decoder.decode(bytes), doc);
        QCOMPARE(decoder.decode(codec::encode(other)), other);
    }
    for (qsizetype cut = 1; cut < bytes.size(); cut += 3) {
        try {
            codec::decode(bytes.chopped(cut));
            QFAIL(qPrintable(QStringLiteral("cut by %1 read").arg(cut)));
        } catch (const Failure &f) {
            QCOMPARE(f.code(), QStringLiteral("data-loss"));
        }
    }
}

void TestValues::decoderKeepsEachMapsKeys_data()
{
    // Maps of one size met one after another, in one document and in the
    // next: the keys of the one before must not be taken for their own,
    // even where they have the same lengths.
    const QString longKey = QStringLiteral("une clé bien plus longue que les clés des paiements ").repeated(2);
    const ValueMap payment{{"id", "1"}, {"amount", 25000.0}, {"createdAt", "2024-01-10"}, {"updatedAt", "2024-01-11"}};
    QTest::addColumn<ValueList>("maps");
    QTest::newRow("same keys") << ValueList{payment, payment};
    QTest::newRow("another order")
        << ValueList{payment, ValueMap{{"id", "2"}, {"amount", 1.0}, {"updatedAt", "x"}, {"createdAt", "y"}}};
    QTest::newRow("first key differs")
        << ValueList{payment, ValueMap{{"no", "2"}, {"amount", 1.0}, {"createdAt", "x"}, {"updatedAt", "y"}}};
    QTest::newRow("last key differs")
        << ValueList{payment, ValueMap{{"id", "2"}, {"amount", 1.0}, {"createdAt", "x"}, {"deletedAt", "y"}}};
    QTest::newRow("a key of another length")
        << ValueList{payment, ValueMap{{"id", "2"}, {"amount", 1.0}, {"createdAt", "x"}, {"updated", "y"}}};
    QTest::newRow("long keys") << ValueList{ValueMap{{longKey + "a", 1}, {"b", 2}},
                                            ValueMap{{longKey + "b", 1}, {"b", 2}},
                                            ValueMap{{longKey + "b", 1}, {"c", 2}}, payment};
    QTest::newRow("a map of the same size inside")
        << ValueList{payment,
                     ValueMap{{"id", "2"},
                              {"amount", ValueMap{{"ab", "f1"}, {"name", "A"}, {"createdAt", "x"}, {"share", 50}}},
                              {"createdAt", "x"},
                              {"deletedAt", "y"}},
                     payment};
}

void TestValues::decoderKeepsEachMapsKeys()
{
    QFETCH(ValueList, maps);
    const ValueMap doc{{"payments", maps}, {"createdAt", "2024-01-01"}, {"n", 3}};
    codec::Decoder decoder;
    for (int round = 0; round < 2; ++round) {
        const ValueMap read = decoder.decode(codec::encode(doc));
        QCOMPARE(read, doc);
        const ValueList payments = read.value("payments").toList();
        for (qsizetype i = 0; i < maps.size(); ++i)
            QCOMPARE(payments.at(i).toMap().keys(), maps.at(i).toMap().keys());
    }
}

void TestValues::decoderSharesOnlyEqualTexts_data()
{
    // Texts alike but for one character, at either end or around the
    // eighth, as keys and as values: a decoder that reads many documents
    // hands out a text it met before only when it is the same.
    QTest::addColumn<QStringList>("texts");
    QStringList ids, lengths, ends;
    // More texts of one length than the decoder keeps: some must meet in
    // its table.
    for (int k = 0; k < 1000; ++k)
        ids << QString::number(1700000000000 + k);
    for (int n = 1; n <= 41; ++n)
        lengths << QString(n, u'a') << QString(n - 1, u'a') + u'b';
    for (const char16_t c : {u'a', u'b', u'\u00e9', u'\u00ff'}) {
        ends << QString(c) + QStringLiteral("0000000") << QStringLiteral("0000000") + QChar(c)
             << QString(c) + QStringLiteral("00000000") << QStringLiteral("00000000") + QChar(c);
    }
    QTest::newRow("ids differing at the end") << ids;
    QTest::newRow("lengths up to the longest shared") << lengths;
    QTest::newRow("first or last character of eight and nine") << ends;
    QTest::newRow("beyond Latin-1") << QStringList{QStringLiteral("\u0100abc"), QStringLiteral("\u0101abc"),
                                                   QStringLiteral("Abc"), QStringLiteral("abc")};
}

void TestValues::decoderSharesOnlyEqualTexts()
{
    QFETCH(QStringList, texts);
    codec::Decoder decoder;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Each document holds one text of the list as a key and a value,
            // and as the value of a map inside, beside its neighbour.
            const QString &text = texts.at(i);
            const QString &next = texts.at((i + 1) % texts.size());
            const ValueMap doc{{text, next}, {QStringLiteral("v"), ValueList{text, ValueMap{{next, text}}}}};
            const ValueMap read = decoder.decode(codec::encode(doc));
            QCOMPARE(read, doc);
            QCOMPARE(read.keys(), doc.keys());
        }
    }
}

void TestValues::listMapsLiveApart_data()
{
    // The maps of a decoded list share one allocation where they can: each
    // one kept alone, after the document and the other maps are gone, still
    // holds its values and changes alone.
    const ValueMap two{{"id", "1"}, {"amount", 25000.0}};
    const ValueMap four{{"id", "2"}, {"amount", 1.5}, {"note", "Mensualité"}, {"at", "2024-01-10"}};
    QTest::addColumn<ValueList>("list");
    QTest::newRow("one kind") << ValueList{two, two, two, two, two};
    QTest::newRow("a larger map after") << ValueList{two, four, two};
    QTest::newRow("a smaller map after") << ValueList{four, two, four};
    QTest::newRow("other values between") << ValueList{two, 1, "x", four, nullptr, two};
    QTest::newRow("a map alone") << ValueList{four};
    QTest::newRow("empty maps") << ValueList{ValueMap(), two, ValueMap()};
    QTest::newRow("lists of maps inside")
        << ValueList{ValueMap{{"payments", ValueList{two, four}}}, ValueMap{{"payments", ValueList{four, two}}}};
}

void TestValues::listMapsLiveApart()
{
    QFETCH(ValueList, list);
    const QByteArray bytes = codec::encode(ValueMap{{"list", list}});
    for (qsizetype kept = 0; kept < list.size(); ++kept) {
        Value one;
        {
            codec::Decoder decoder;
            const ValueMap doc = decoder.decode(bytes);
            QCOMPARE(doc.value("list").toList(), list);
            one = doc.value("list").toList().at(kept);
        }
        QCOMPARE(one, list.at(kept));
        if (const ValueMap *map = one.mapIf()) {
            ValueMap changed = *map;
            changed.insert("extra", true);
            changed.insert("id", "changed");
            QCOMPARE(one, list.at(kept));
            QCOMPARE(changed.value("extra"), Value(true));
            QCOMPARE(changed.size(), list.at(kept).toMap().size() + (list.at(kept).toMap().contains("id") ? 1 : 2));
        }
    }
}

void TestValues::lookupsInAnyOrder_data()
{
    // Positions of the keys looked up in turn, in a map of eight keys; -1
    // is a key that is missing, 8 + i the key at i of a second map of the
    // same keys, -2 the look-up of a map that is then released (the next
    // map may take its place).
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("stored order") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("backwards") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("the same key again") << QList<int>{3, 3, 3, 0, 0};
    QTest::newRow("past the end, then the start") << QList<int>{7, 0, 7, 1};
    QTest::newRow("missing between") << QList<int>{0, -1, 1, 7, -1, 0};
    QTest::newRow("two maps in turn") << QList<int>{0, 9, 1, 10, 7, 15, 8, 0};
    QTest::newRow("a released map before") << QList<int>{-2, 0, -2, 5, -2, 6, -2, 7};
}

void TestValues::lookupsInAnyOrder()
{
    QFETCH(QList<int>, order);
    QStringList keys;
    ValueMap first, second;
    for (int i = 0; i < 8; ++i) {
        keys << QStringLiteral("key%1").arg(i);
        first.insert(keys.last(), i);
        second.insert(keys.last(), 8 + i);
    }
    for (const int at : order) {
        if (at == -2) {
            // A larger map read at its end and released; a map of two keys
            // made with the same room may then take its place.
            {
                ValueMap gone;
                gone.reserve(32);
                for (int i = 0; i < 32; ++i)
                    gone.insert(QStringLiteral("more%1").arg(i), i);
                QCOMPARE(gone.value(QStringLiteral("more31")), Value(31));
            }
            ValueMap small;
            small.reserve(32);
            small.insert(QStringLiteral("a"), 1);
            small.insert(QStringLiteral("b"), 2);
            QCOMPARE(small.value(QStringLiteral("b")), Value(2));
            QVERIFY(!small.contains(QStringLiteral("more31")));
            continue;
        }
        if (at == -1) {
            QVERIFY(!first.find(QStringLiteral("key")));
            QVERIFY(!second.contains(QStringLiteral("key8")));
            continue;
        }
        const ValueMap &map = at < 8 ? first : second;
        const Value *found = map.find(keys.at(at % 8));
        QVERIFY(found);
        QCOMPARE(*found, Value(at));
    }
}

void TestValues::readiedPagesStayInTheHeap()
{
#if defined(BV_SANITIZE)
    QSKIP("the sanitizer's own allocator stands in for the heap");
#elif defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    // What a large read readies is handed back at once and stays in the
    // heap for the blocks that follow: nothing is kept in use, nothing is
    // mapped apart.
    heap::keepFreedMemory();
    constexpr long long kBytes = 8 << 20;
    const struct mallinfo2 before = mallinfo2();
    heap::preparePages(kBytes);
    const struct mallinfo2 after = mallinfo2();
    QCOMPARE(after.uordblks, before.uordblks);
    QCOMPARE(after.hblkhd, before.hblkhd);
    QVERIFY(after.fordblks >= before.fordblks + kBytes / 2);
    std::vector<void *> blocks; // the blocks taken next come from it
    for (long long taken = 0; taken < kBytes / 2; taken += 160)
        blocks.push_back(std::malloc(144));
    QVERIFY(mallinfo2().arena <= after.arena);
    for (void *b : blocks)
        std::free(b);
#else
    QSKIP("only where the heap reports its use");
#endif
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
