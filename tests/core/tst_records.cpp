// Conversions of the stored records: strict versus lenient reads, defaults,
// key orders and round trips.
#include "records/enterprise_data.h"
#include "records/records.h"
#include "rules/payment_distribution.h"

#include <functional>

#include <QTest>

// Registers both types with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry them as test-data columns.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// A fixed instant that FixedClock hands out as "now". Tests compare defaulted createdAt, updatedAt
// and expenseDate against it to show the value came from the clock.
const DateTime kNow = *DateTime::local(2025, 6, 1, 9, 15, 0, 250, 7);

// A stored employee that reads without error. Each rejection row changes one key of it, so a
// failure points at that key. It mixes kinds on purpose: a whole-number salary, a null share, a
// payment carrying an unknown key, six fractional digits in createdAt and a trailing Z in
// updatedAt.
ValueMap employeeMap()
{
    return ValueMap{
        {"enterpriseId", "ent1"},
        {"fullName", "Awa Diop"},
        {"contact", "+221 77 000 00 00"},
        {"email", "awa@example.com"},
        {"position", "Développeuse"},
        {"monthlySalary", 150000},
        {"sharePercentage", nullptr},
        {"isMember", false},
        {"employmentStartDate", "2024-01-10T00:00:00.000"},
        {"payments", ValueList{ValueMap{{"id", "1"}, {"amount", 150000.0}, {"extra", "kept"}}}},
        {"documents", ValueList{ValueMap{{"id", "d1"}, {"name", "contrat.pdf"}}}},
        {"createdAt", "2024-01-10T08:00:00.123456"},
        {"updatedAt", "2024-02-10T08:00:00.000Z"},
    };
}

// Takes the map by value, so the caller's baseline stays unchanged. insert replaces a key that is
// already present.
ValueMap with(ValueMap map, const QString &key, const Value &value)
{
    map.insert(key, value);
    return map;
}

// Also works on a copy. Removing a key that is absent leaves the map as it was.
ValueMap without(ValueMap map, const QString &key)
{
    map.remove(key);
    return map;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void employeeReads();
    void employeeRejects_data();
    void employeeRejects();
    void wrongKindsSayFieldAndKinds_data();
    void wrongKindsSayFieldAndKinds();
    void employeeWritesSixteenKeys();
    void employeeCopyWithNeverClears();
    void partnerDefaults();
    void partnerLenientAndStrict_data();
    void partnerLenientAndStrict();
    void partnerRoundTripAndCopyWith();
    void expenseDates_data();
    void expenseDates();
    void reportReads_data();
    void reportReads();
    void enterpriseReads();
    void enterpriseWritesFourteenKeys();
};

void TestRecords::employeeReads()
{
    const Employee e = Employee::fromMap(employeeMap(), "42");
    QCOMPARE(e.id, QStringLiteral("42"));
    // The salary is stored as the whole number 150000 and is read back as the decimal 150000.0.
    // The null sharePercentage becomes an empty optional, not zero.
    QCOMPARE(e.monthlySalary, std::optional<double>(150000.0));
    QVERIFY(!e.sharePercentage);
    QCOMPARE(e.payments.size(), 1);
    // Payment entries stay raw maps, so keys unknown to Employee, such as "extra", survive the
    // read.
    QCOMPARE(e.payments.first().value("extra"), Value("kept"));
    // The remainder 123456 shows that all six fractional digits of "08:00:00.123456" reach
    // microsecond precision.
    QCOMPARE(e.createdAt.microsecondsSinceEpoch() % 1000000, 123456);
    QVERIFY(e.updatedAt.isUtc());
    // A null email and a missing payments key both read as empty. By contrast, the rejection table
    // shows that email 42 or payments given as a map fail.
    const Employee noEmail = Employee::fromMap(with(without(employeeMap(), "payments"), "email", nullptr), "1");
    QVERIFY(!noEmail.email);
    QVERIFY(noEmail.payments.isEmpty());
}

void TestRecords::employeeRejects_data()
{
    QTest::addColumn<ValueMap>("map");
    QTest::newRow("no createdAt") << without(employeeMap(), "createdAt");
    QTest::newRow("createdAt not a date") << with(employeeMap(), "createdAt", "pas une date");
    QTest::newRow("no fullName") << without(employeeMap(), "fullName");
    QTest::newRow("email is 42") << with(employeeMap(), "email", 42);
    // Numeric text is not converted: "150000" fails where 150000 succeeds.
    QTest::newRow("salary as text") << with(employeeMap(), "monthlySalary", "150000");
    QTest::newRow("payments is a map") << with(employeeMap(), "payments", ValueMap{});
    QTest::newRow("payment not a map") << with(employeeMap(), "payments", ValueList{1, 2});
    // Month 13 cannot be parsed, and for employees that is an error, not a fallback.
    QTest::newRow("start date unparsable") << with(employeeMap(), "employmentStartDate", "2024-13-01");
    QTest::newRow("isMember as text") << with(employeeMap(), "isMember", "true");
}

void TestRecords::employeeRejects()
{
    QFETCH(ValueMap, map);
    QVERIFY_THROWS_EXCEPTION(ConversionError, Employee::fromMap(map, "1"));
}

void TestRecords::employeeWritesSixteenKeys()
{
    const Employee e = Employee::fromMap(employeeMap(), "42");
    const ValueMap m = e.toMap();
    // QCOMPARE on keys() checks the exact order, so ValueMap keeps the order in which keys are
    // written. Fields missing from the input, such as isAnnualSalary and website, are still
    // written. The id "42" is not among the keys and is passed to fromMap separately.
    QCOMPARE(m.keys(), (QStringList{"enterpriseId", "fullName", "contact", "email", "position", "monthlySalary",
                                    "sharePercentage", "isMember", "isAnnualSalary", "employmentStartDate", "payments",
                                    "description", "website", "profilePhoto", "createdAt", "updatedAt"}));
    // An empty optional is written as an explicit null, not left out.
    QVERIFY(m.value("description").isNull());
    // Through toMap alone an employee loses its documents; the rest comes
    // back equal, dates to the microsecond.
    const Employee back = Employee::fromMap(m, "42");
    QVERIFY(back.documents.isEmpty());
    Employee expected = e;
    // Clearing documents makes the expected value match what a toMap round trip can carry.
    expected.documents.clear();
    QCOMPARE(back, expected);
}

void TestRecords::employeeCopyWithNeverClears()
{
    const Employee e = Employee::fromMap(employeeMap(), "42");
    // In copyWith, std::nullopt means "keep", so an optional field cannot be cleared through it.
    const Employee same = e.copyWith({.email = std::nullopt});
    QCOMPARE(same.email, e.email);
    // C++ designated initializers must follow the option struct's declaration order. Fields not
    // named here keep the source's values.
    const Employee changed = e.copyWith({.fullName = "Awa Ndiaye", .sharePercentage = 25.0, .updatedAt = kNow});
    QCOMPARE(changed.fullName, QStringLiteral("Awa Ndiaye"));
    QCOMPARE(changed.sharePercentage, std::optional<double>(25.0));
    QCOMPARE(changed.updatedAt, kNow);
    QCOMPARE(changed.createdAt, e.createdAt);
    QCOMPARE(changed.id, e.id);
}

void TestRecords::partnerDefaults()
{
    const FixedClock clock(kNow);
    // Only the name is given, so every other field takes its default.
    const Partner p = Partner::fromMap(ValueMap{{"name", "Société A"}}, "p1", clock);
    QCOMPARE(p.name, QStringLiteral("Société A"));
    QCOMPARE(p.enterpriseId, QString());
    // The defaults are the plan "lifetime", an amount of 0.0 and the status "programmed".
    QCOMPARE(p.plan, QStringLiteral("lifetime"));
    QCOMPARE(p.amount, 0.0);
    QCOMPARE(p.status, QStringLiteral("programmed"));
    QVERIFY(!p.referrerIsFounder && !p.statusManuallySet);
    QVERIFY(p.payments.isEmpty() && p.documents.isEmpty());
    QVERIFY(!p.partnerEnterpriseId && !p.partnerUid && !p.targetDate);
    // Both missing timestamps take the clock's current time, here kNow.
    QCOMPARE(p.createdAt, kNow);
    QCOMPARE(p.updatedAt, kNow);
}

// fails means fromMap must throw. hasTarget and payments describe the result of a read that
// succeeds.
void TestRecords::partnerLenientAndStrict_data()
{
    QTest::addColumn<ValueMap>("map");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("hasTarget");
    QTest::addColumn<int>("payments");
    const ValueMap base{{"name", "A"}};
    // For a partner, a Timestamp or an impossible date in targetDate leaves it empty instead of
    // throwing. Text that parses, as in "target ok", is kept.
    QTest::newRow("target timestamp") << with(base, "targetDate", Timestamp{1700000000, 0}) << false << false << 0;
    QTest::newRow("target month 13") << with(base, "targetDate", "2024-13-01") << false << false << 0;
    QTest::newRow("target ok") << with(base, "targetDate", "2024-12-01") << false << true << 0;
    // Other fields stay strict: numeric text for amount, non-map payment entries, a numeric name
    // and a text flag all throw.
    QTest::newRow("amount as text") << with(base, "amount", "150000") << true << false << 0;
    QTest::newRow("payments [1, 2]") << with(base, "payments", ValueList{1, 2}) << true << false << 0;
    // A null payments value reads as an empty list. Empty maps still count as entries, so two of
    // them give two payments.
    QTest::newRow("payments null") << with(base, "payments", nullptr) << false << false << 0;
    QTest::newRow("payments maps") << with(base, "payments", ValueList{ValueMap{}, ValueMap{}}) << false << false << 2;
    QTest::newRow("name is a number") << ValueMap{{"name", 5}} << true << false << 0;
    QTest::newRow("flag as text") << with(base, "statusManuallySet", "yes") << true << false << 0;
}

void TestRecords::partnerLenientAndStrict()
{
    QFETCH(ValueMap, map);
    QFETCH(bool, fails);
    QFETCH(bool, hasTarget);
    QFETCH(int, payments);
    const FixedClock clock(kNow);
    // Failing rows stop here, so their hasTarget and payments columns are never checked.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, Partner::fromMap(map, "p", clock));
        return;
    }
    const Partner p = Partner::fromMap(map, "p", clock);
    QCOMPARE(p.targetDate.has_value(), hasTarget);
    QCOMPARE(p.payments.size(), payments);
}

void TestRecords::partnerRoundTripAndCopyWith()
{
    Partner p;
    p.id = "p9";
    p.enterpriseId = "ent1";
    p.partnerUid = "uid7";
    p.name = "Moussa";
    p.company = "Kora SARL";
    p.targetDate = *DateTime::local(2025, 9, 1, 10, 0, 0, 0, 999);
    p.projectManagerId = "emp1";
    p.referrerIsFounder = true;
    p.referrerFounderId = "f1";
    p.plan = "2_years";
    p.amount = 450000;
    p.subscriptionStartDate = DateTime::fromMicrosecondsSinceEpoch(1718451045123456, true);
    p.payments = {ValueMap{{"id", "1"}, {"amount", 100000.0}}};
    p.createdAt = kNow;
    p.updatedAt = kNow;
    const ValueMap m = p.toMap();
    // Unset optional fields are written too, which makes 32 keys. amount at index 24 shows the
    // order is fixed, from enterpriseId through updatedAt.
    QCOMPARE(m.size(), 32);
    QCOMPARE(m.keys().first(), QStringLiteral("enterpriseId"));
    QCOMPARE(m.keys().last(), QStringLiteral("updatedAt"));
    QCOMPARE(m.keys().at(24), QStringLiteral("amount"));
    // The whole number 450000 assigned to amount is written as a decimal.
    QVERIFY(m.value("amount").isDouble());
    QVERIFY(m.value("logoUrl").isNull());
    // This overload takes no clock, and every field, including the microsecond subscription start,
    // reads back equal.
    QCOMPARE(Partner::fromMap(m, "p9"), p);

    const Partner c =
        p.copyWith({.status = "grace", .statusManuallySet = true, .updatedAt = *DateTime::local(2026, 1, 1)});
    QCOMPARE(c.status, QStringLiteral("grace"));
    QVERIFY(c.statusManuallySet);
    QCOMPARE(c.plan, p.plan);
    QCOMPARE(c.targetDate, p.targetDate);
    QCOMPARE(c.createdAt, p.createdAt);
    // A nullopt option leaves the copy equal to the original, so partnerUid is carried through.
    QCOMPARE(p.copyWith({.logoUrl = std::nullopt}).partnerUid, p.partnerUid);
}

// For expenses, empty, missing or unparsable text falls back to the clock's now, but a number or a
// Timestamp throws. This is the reverse of Partner.targetDate, which tolerates a Timestamp.
void TestRecords::expenseDates_data()
{
    QTest::addColumn<Value>("expenseDate");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("isNow");
    QTest::newRow("empty text") << Value("") << false << true;
    QTest::newRow("absent") << Value() << false << true;
    QTest::newRow("not a date") << Value("hier") << false << true;
    QTest::newRow("a date") << Value("2024-05-02T10:00:00.000") << false << false;
    QTest::newRow("number 5") << Value(5) << true << false;
    QTest::newRow("timestamp") << Value(Timestamp{1700000000, 0}) << true << false;
}

void TestRecords::expenseDates()
{
    QFETCH(Value, expenseDate);
    QFETCH(bool, fails);
    QFETCH(bool, isNow);
    const FixedClock clock(kNow);
    ValueMap map{{"enterpriseId", "ent1"}, {"amount", 12000}, {"description", "Loyer"}};
    // A null column leaves the key out altogether, so the "absent" row tests a missing key, not a
    // stored null.
    if (!expenseDate.isNull())
        map.insert("expenseDate", expenseDate);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, Expense::fromMap(map, "x", clock));
        return;
    }
    const Expense e = Expense::fromMap(map, "x", clock);
    // Only the fallback rows land exactly on kNow; a parsed date differs from it.
    QCOMPARE(e.expenseDate == kNow, isNow);
    QCOMPARE(e.createdAt, kNow);
    QCOMPARE(e.toMap().keys(), (QStringList{"enterpriseId", "amount", "description", "expenseDate", "spenders",
                                            "documents", "createdAt", "updatedAt"}));
    // The fallback date is written by toMap, so rereading it with the same clock gives an equal
    // expense.
    QCOMPARE(Expense::fromMap(e.toMap(), "x", clock), e);
}

void TestRecords::reportReads_data()
{
    // The smallest report that reads. Its endDate ends at .999, the last millisecond of the
    // quarter.
    const ValueMap base{{"enterpriseId", "ent1"},
                        {"name", "T1"},
                        {"startDate", "2024-01-01T00:00:00.000"},
                        {"endDate", "2024-03-31T23:59:59.999"},
                        {"createdAt", "2024-04-01T00:00:00.000"},
                        {"updatedAt", "2024-04-01T00:00:00.000"}};
    QTest::addColumn<ValueMap>("map");
    QTest::addColumn<bool>("fails");
    QTest::newRow("minimal") << base << false;
    // selectedMetrics is a list of metric keys, and data maps those keys to figures.
    QTest::newRow("with figures") << with(with(base, "selectedMetrics", QStringList{"net_cash_flow"}), "data",
                                          ValueMap{{"net_cash_flow", 1500.0}})
                                  << false;
    QTest::newRow("no name") << without(base, "name") << true;
    // A non-text metric, a data value that is not a map and an unparsable endDate all throw; none
    // of them falls back.
    QTest::newRow("metric not text") << with(base, "selectedMetrics", ValueList{1}) << true;
    QTest::newRow("data not a map") << with(base, "data", ValueList{}) << true;
    QTest::newRow("end date not a date") << with(base, "endDate", "fin") << true;
}

void TestRecords::reportReads()
{
    QFETCH(ValueMap, map);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, Report::fromMap(map, "r"));
        return;
    }
    const Report r = Report::fromMap(map, "r");
    // Both the minimal and the full report write 8 keys, so missing selectedMetrics and data are
    // still written.
    QCOMPARE(r.toMap().size(), 8);
    QCOMPARE(Report::fromMap(r.toMap(), "r"), r);
}

void TestRecords::enterpriseReads()
{
    // Mixed kinds on purpose: the employees and selectedModules lists hold entries of the wrong
    // kind, brandingColors is a single text, and updatedAt is a plain integer.
    const ValueMap stored{
        {"userId", "u1"},
        {"name", "Brivane"},
        {"employees", ValueList{ValueMap{{"id", "a"}}, "texte", ValueMap{{"id", "b"}}}},
        {"brandingColors", "#10B981"},
        {"selectedModules", ValueList{"rh", 3, "ventes"}},
        {"createdAt", Timestamp{1704067200, 500000000}},
        {"updatedAt", 1704067200},
    };
    const EnterpriseData e = EnterpriseData::fromMap(stored, "ent1");
    // The text "texte" is dropped, and only the two maps are kept.
    QCOMPARE(e.employees.size(), 2);
    // A single text for brandingColors becomes an empty list, not an error and not an absent
    // value.
    QCOMPARE(e.brandingColors, std::optional<QStringList>(QStringList{}));
    // The integer 3 is dropped from the modules, and the two texts keep their order.
    QCOMPARE(e.selectedModules, (QStringList{"rh", "ventes"}));
    // 1704067200 seconds plus 500000000 nanoseconds is the same instant as
    // 2024-01-01T00:00:00.500Z, compared in local time.
    QCOMPARE(e.createdAt, DateTime::parse("2024-01-01T00:00:00.500Z")->toLocal());
    // A plain integer is not taken as a date, and updatedAt falls back to the epoch without
    // throwing.
    QCOMPARE(e.updatedAt, DateTime::epoch());
    QCOMPARE(e.partnerLandingPage, QStringLiteral("configuration"));
    // A missing brandingColors stays absent, unlike the wrong-kind text above, which gives an
    // empty list.
    QVERIFY(!EnterpriseData::fromMap(ValueMap{{"name", "X"}}, "e").brandingColors);
    QCOMPARE(EnterpriseData::fromMap(ValueMap{{"createdAt", "2024-01-01T01:00:00.500"}}, "e").createdAt, e.createdAt);
    // The leniency covers only some fields: a numeric name still throws.
    QVERIFY_THROWS_EXCEPTION(ConversionError, EnterpriseData::fromMap(ValueMap{{"name", 12}}, "e"));
}

void TestRecords::enterpriseWritesFourteenKeys()
{
    EnterpriseData e;
    e.id = "ent1";
    e.name = "Brivane";
    e.createdAt = kNow;
    e.updatedAt = kNow;
    const ValueMap m = e.toMap();
    // A default enterprise still writes all 14 keys in this order, and the id is not one of them.
    QCOMPARE(m.keys(), (QStringList{"userId", "name", "sector", "selectedModules", "createdAt", "updatedAt",
                                    "description", "slogan", "logoUrl", "brandingColors", "employees", "documents",
                                    "partnerNavigationOrder", "partnerLandingPage"}));
    // An absent brandingColors is written as null and reads back as absent, which keeps the round
    // trip equal.
    QVERIFY(m.value("brandingColors").isNull());
    QCOMPARE(EnterpriseData::fromMap(m, "ent1"), e);
}

void TestRecords::wrongKindsSayFieldAndKinds_data()
{
    // Each row pairs a read that must throw with the exact text its exception must carry.
    QTest::addColumn<std::function<void()>>("read");
    QTest::addColumn<QString>("message");
    QTest::newRow("text field holding a number")
        << std::function<void()>([] { Employee::fromMap(with(employeeMap(), "fullName", 12), "1"); })
        << "\"fullName\" holds a whole number where a text is expected";
    QTest::newRow("list field holding a map")
        << std::function<void()>([] { Employee::fromMap(with(employeeMap(), "payments", ValueMap{}), "1"); })
        << "\"payments\" holds a map where a list is expected";
    QTest::newRow("yes/no field holding a text")
        << std::function<void()>([] { Employee::fromMap(with(employeeMap(), "isMember", "true"), "1"); })
        << "\"isMember\" holds a text where a yes/no value is expected";
    // distribution::paymentAmount uses the same wording as the record readers.
    QTest::newRow("payment amount holding a text") << std::function<void()>([] {
        distribution::paymentAmount(RecordMap{{"amount", "50000"}});
    }) << "\"amount\" holds a text where a number is expected";
    // A bare Value conversion has no field to name, so its message starts with "The value is" and
    // ends with a full stop.
    QTest::newRow("a value read as a number")
        << std::function<void()>([] { Value(QStringLiteral("150000")).toNumber(); })
        << "The value is a text where a number is expected.";
    QTest::newRow("a value read as a list") << std::function<void()>([] { Value(1.5).toList(); })
                                            << "The value is a decimal number where a list is expected.";
}

// The failures name the field, what it holds and what was expected, in
// this program's words (no foreign type names).
void TestRecords::wrongKindsSayFieldAndKinds()
{
    QFETCH(std::function<void()>, read);
    QFETCH(QString, message);
    // Catching std::exception compares the message whatever the concrete exception type. QFAIL
    // marks a read that did not throw.
    try {
        read();
        QFAIL("no failure");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, without a GUI, before running the slots.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
