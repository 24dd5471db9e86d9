// The figures and cell texts of the employees, founders and expenses
// reports, and the period rule they share.
#include "base/formatting.h"
#include "rules/employees_report.h"
#include "rules/expenses_report.h"
#include "rules/founders_report.h"
#include "rules/report_period.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Builds a local wall-clock time from its fields, with the time of day defaulting to midnight; the
// optional from DateTime::local is dereferenced directly, so every caller passes a date that
// exists.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *DateTime::local(y, mo, d, h, mi, s); }

// The period bounds carry times of day, but period_data shows that the whole first and last days
// count, so these hours do not narrow the range.
const DateTime kStart = at(2025, 3, 1, 15, 30);
const DateTime kEnd = at(2025, 3, 31, 8);

// Builds a stored payment record; a null isManual leaves the key out entirely, which is how tests
// reach a record with no isManual field, as distinct from one holding false.
RecordMap payment(const Value &amount, const Value &isManual, const QString &date)
{
    RecordMap p{{"amount", amount}, {"paymentDate", date}};
    if (!isManual.isNull())
        p.insert(QStringLiteral("isManual"), isManual);
    return p;
}

// The id is the lowered name, so the founders test can key amounts due by it; createdAt defaults
// to well before any tested period, so creation excludes no one unless a test overrides it.
Employee person(const QString &name, RecordList payments, bool member = false)
{
    Employee e;
    e.id = name.toLower();
    e.fullName = name;
    e.contact = QStringLiteral("+225 07 00 00 00");
    e.isMember = member;
    e.payments = std::move(payments);
    e.createdAt = at(2024, 1, 1);
    return e;
}

// Finds a section by exact title; a missing title ends the whole run through qFatal, so a renamed
// section stops the tests at once instead of comparing against an empty section.
const ReportSection &section(const ReportContent &c, const QString &title)
{
    for (const ReportSection &s : c.sections)
        if (s.title == title)
            return s;
    qFatal("no section %s", qPrintable(title));
}

// Matches on the first cell only and returns the first hit, or an empty list when nothing matches;
// the exclusion checks rely on that empty list meaning no row names the person.
QStringList rowOf(const ReportSection &s, const QString &first)
{
    for (const QStringList &r : s.rows)
        if (r.value(0) == first)
            return r;
    return {};
}

// Reads the second cell of an indicator row; when the row is absent, QStringList::value gives an
// empty string, so the comparison fails cleanly instead of indexing out of range.
QString value(const ReportContent &c, const QString &title, const QString &indicator)
{
    return rowOf(section(c, title), indicator).value(1);
}

// The description stays a null string when not given, which the detail section later shows as "-".
Expense expense(double amount, RecordList spenders, const DateTime &date, const QString &description = QString())
{
    Expense e;
    e.amount = amount;
    e.description = description;
    e.expenseDate = date;
    e.spenders = std::move(spenders);
    return e;
}

} // namespace

// Each x_data slot feeds rows into the x slot of the same name; the other slots each trace one
// report end to end through its figures and cell texts.
class ReportRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void money_data();
    void money();
    void period_data();
    void period();
    void employeesHeadline_data();
    void employeesHeadline();
    void employeesIncludedAndTyped();
    void employeesWrongKinds_data();
    void employeesWrongKinds();
    void founders();
    void expensesSplit_data();
    void expensesSplit();
    void expensesDetailAndEmptyPeriod();
};

// 999 already shows in thousands as 1.0k, 999999 stays in thousands as 1000k with no larger unit,
// a negative amount keeps its sign, and an absent amount reads 0 XOF.
void ReportRulesTest::money_data()
{
    QTest::addColumn<std::optional<double>>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("999") << std::optional<double>(999) << "1.0k XOF";
    QTest::newRow("999999") << std::optional<double>(999999) << "1000k XOF";
    QTest::newRow("-1500") << std::optional<double>(-1500) << "-1.5k XOF";
    QTest::newRow("none") << std::optional<double>() << "0 XOF";
}

void ReportRulesTest::money()
{
    QFETCH(std::optional<double>, amount);
    QFETCH(QString, text);
    // money takes an optional, so an empty one is a normal input and not an error.
    QCOMPARE(reporttext::money(amount), text);
}

// Each row stores one date string under paymentDate and says whether storedDate followed by
// inPeriod places it inside the period.
void ReportRulesTest::period_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("in");
    // The last second of the end day is inside and the next midnight is outside: the end bound is
    // widened to the close of its day, even though kEnd sits in the morning.
    QTest::newRow("end day 23:59:59") << "2025-03-31T23:59:59" << true;
    QTest::newRow("next day 00:00") << "2025-04-01T00:00:00" << false;
    // The start bound is likewise pulled back to the beginning of its day, although kStart is
    // mid-afternoon, and fractional seconds parse in both directions.
    QTest::newRow("start day 00:00") << "2025-03-01T00:00:00.000" << true;
    QTest::newRow("day before 23:59:59.999") << "2025-02-28T23:59:59.999" << false;
    // Instants marked Z are converted to local time before the day is judged, so two UTC instants
    // an hour apart on the same UTC day land on opposite sides of the local end.
    QTest::newRow("UTC instant inside local end day") << "2025-03-31T21:30:00Z" << true;
    QTest::newRow("UTC instant on the next local day") << "2025-03-31T22:30:00Z" << false;
    // A day/month/year string and an empty string both fail to parse; storedDate then yields no
    // date, and inPeriod rejects it.
    QTest::newRow("unparsable") << "31/03/2025" << false;
    QTest::newRow("empty") << "" << false;
}

void ReportRulesTest::period()
{
    QFETCH(QString, stored);
    QFETCH(bool, in);
    const RecordMap record{{"paymentDate", stored}};
    // The same key name is used to build the record and to read it back; with any other key
    // storedDate finds nothing and every row would read false.
    QCOMPARE(inPeriod(storedDate(record, QStringLiteral("paymentDate")), kStart, kEnd), in);
    // An absent date is never in the period, whatever the bounds.
    QVERIFY(!inPeriod(std::nullopt, kStart, kEnd));
    // An end day before the start day holds nothing, not even the start.
    QVERIFY(!inPeriod(at(2025, 3, 10, 12), at(2025, 3, 10), at(2025, 3, 9)));
}

// The headline is the automatic obligations minus the manual payments, shown with its sign: 100000
// - 70000 gives +30k, equal sums give +0 and are not negative, and 100000 - 120000 gives -20k with
// the negative flag set.
void ReportRulesTest::employeesHeadline_data()
{
    QTest::addColumn<double>("manual");
    QTest::addColumn<double>("automatic");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<bool>("negative");
    QTest::newRow("obligations above") << 70000.0 << 100000.0 << "+30k XOF" << false;
    QTest::newRow("equal") << 50000.0 << 50000.0 << "+0 XOF" << false;
    QTest::newRow("manual above") << 120000.0 << 100000.0 << "-20k XOF" << true;
}

void ReportRulesTest::employeesHeadline()
{
    QFETCH(double, manual);
    QFETCH(double, automatic);
    QFETCH(QString, figure);
    QFETCH(bool, negative);
    // Both payments fall inside the period, one manual and one automatic, so the whole difference
    // comes from this single employee.
    const Employee e = person(QStringLiteral("Awa"), {payment(manual, true, "2025-03-05T10:00:00"),
                                                      payment(automatic, false, "2025-03-06T10:00:00")});
    const ReportContent c = EmployeesReport::compute({e}, kStart, kEnd).content();
    QCOMPARE(c.headlineFigure, figure);
    QCOMPARE(c.headlineNegative, negative);
    // Column 7 of the employee's situation row carries the same signed difference, which equals
    // the headline when there is only one employee.
    QCOMPARE(rowOf(section(c, QStringLiteral("Situation par employé")), QStringLiteral("Awa")).value(7), figure);
}

void ReportRulesTest::employeesIncludedAndTyped()
{
    // An employment start after the period excludes this employee even though a manual payment
    // falls inside it; the 500000 salary is then absent from the declared payroll.
    Employee late = person(QStringLiteral("Tardif"), {payment(90000, true, "2025-03-10T10:00:00")});
    late.employmentStartDate = at(2025, 4, 1);
    late.monthlySalary = 500000;
    // No start date: its creation decides, and "Début" stays "-".
    Employee created = person(QStringLiteral("Koffi"),
                              {payment(-20000, Value(), "2025-03-20T09:00:00"),
                               payment(5000, true, "2025-03-02T09:00:00"), payment(7000, true, "2025-04-02T09:00:00")});
    // Created at the last second of the end day, which still counts as inside the period, so this
    // employee is included.
    created.createdAt = at(2025, 3, 31, 23, 59, 59);
    created.monthlySalary = 150000;
    created.isAnnualSalary = true;
    // The history's note column reads "notes"; the "description" key set next is not used, as the
    // expected row shows only the note.
    created.payments[1].insert(QStringLiteral("notes"), QStringLiteral("Avance"));
    created.payments[1].insert(QStringLiteral("description"), QStringLiteral("ignorée"));
    // A member is left out of the employees report, whatever payments it has in the period.
    Employee founder = person(QStringLiteral("Fondatrice"), {payment(1000, true, "2025-03-10T10:00:00")}, true);

    const EmployeesReport report = EmployeesReport::compute({late, created, founder}, kStart, kEnd);
    // Of the three people, only the one included through its creation date remains.
    QCOMPARE(report.employees.size(), 1);
    // Payroll sums monthlySalary over included employees only: 150000 from the created one. The
    // annual flag does not change the sum.
    QCOMPARE(report.declaredPayroll, 150000.0);
    // Only in-period manual payments count: 5000. The 7000 payment dated in the following month is
    // left out.
    QCOMPARE(report.manualTotal, 5000.0);
    // The payment with no isManual key counts as automatic, and its -20000 is taken by magnitude,
    // giving 20000.
    QCOMPARE(report.automaticTotal, 20000.0);
    const ReportContent c = report.content();
    QCOMPARE(value(c, QStringLiteral("Synthèse financière"), QStringLiteral("Employés concernés")),
             QStringLiteral("1"));
    // Two payments: the in-period manual one and the in-period automatic one; the payment after
    // the period is not counted.
    QCOMPARE(value(c, QStringLiteral("Synthèse financière"), QStringLiteral("Nombre total de paiements")),
             QStringLiteral("2"));
    const ReportSection &history = section(c, QStringLiteral("Historique détaillé des paiements"));
    QCOMPARE(history.rows.size(), 2);
    // Oldest first; the stored order was the other way round.
    QCOMPARE(history.rows[0], (QStringList{"02/03/2025", "Koffi", "Employé", "Paiement manuel", "Avance", "5.0k XOF"}));
    // A payment with no notes shows "-", and the automatic amount appears without its minus sign
    // as 20k.
    QCOMPARE(history.rows[1],
             (QStringList{"20/03/2025", "Koffi", "Employé", "Obligation automatique", "-", "20k XOF"}));
    const QStringList situation = rowOf(section(c, QStringLiteral("Situation par employé")), QStringLiteral("Koffi"));
    // Column 3 holds the employment start date, shown as "-" when none is set, even though
    // creation decided inclusion.
    QCOMPARE(situation.value(3), QStringLiteral("-"));
    // Column 4 holds the monthly salary as given, 150000.
    QCOMPARE(situation.value(4), QStringLiteral("150k XOF"));
    const QStringList admin =
        rowOf(section(c, QStringLiteral("Informations administratives")), QStringLiteral("Koffi"));
    // From column 3 on, the administrative row shows the salary per month and "Annuel" for an
    // employee flagged isAnnualSalary.
    QCOMPARE(admin.mid(3), (QStringList{"150k XOF / mois", "Annuel", "-"}));
    // The excluded employee appears in no section at all, not only in the totals.
    for (const ReportSection &s : c.sections)
        QVERIFY(rowOf(s, QStringLiteral("Tardif")).isEmpty());
}

// Each row replaces one field of a payment with a value of the wrong type: text for a number or a
// flag, a number for a date.
void ReportRulesTest::employeesWrongKinds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Value>("stored");
    QTest::newRow("amount as text") << "amount" << Value("1000");
    QTest::newRow("isManual as text") << "isManual" << Value("true");
    QTest::newRow("paymentDate as number") << "paymentDate" << Value(20250301);
}

void ReportRulesTest::employeesWrongKinds()
{
    QFETCH(QString, key);
    QFETCH(Value, stored);
    // Dated outside the period: a malformed payment still fails the report.
    RecordMap p = payment(1000, true, "2020-01-01T00:00:00");
    // insert overwrites the well-typed value the payment helper stored under the same key.
    p.insert(key, stored);
    // Type checks come before the period filter: the payment is dated years before the period, yet
    // the employees report throws TypeError.
    QVERIFY_THROWS_EXCEPTION(TypeError, EmployeesReport::compute({person(QStringLiteral("A"), {p})}, kStart, kEnd));
    // The founders report applies the same rule to a member's payments.
    QVERIFY_THROWS_EXCEPTION(TypeError,
                             FoundersReport::compute({person(QStringLiteral("A"), {p}, true)}, {}, kStart, kEnd));
}

void ReportRulesTest::founders()
{
    // One in-period payment without isManual, one manual negative payment well before the period,
    // and one in-period automatic payment.
    Employee a = person(QStringLiteral("Ama"),
                        {payment(10000, Value(), "2025-03-10T10:00:00"), payment(-15000, true, "2024-12-01T10:00:00"),
                         payment(99000, false, "2025-03-11T10:00:00")},
                        true);
    a.sharePercentage = 40;
    Employee b = person(QStringLiteral("Yao"), {}, true);
    b.sharePercentage = 60;
    b.position = QStringLiteral("CTO");
    // A member with a padded name, a share and a large amount due; it appears in no section, and
    // its share and due amount are absent from every total checked below.
    Employee product = person(QStringLiteral("  Brivane "), {payment(5000, true, "2025-03-10T10:00:00")}, true);
    product.sharePercentage = 10;
    // A non-member is never a founder.
    const Employee employee = person(QStringLiteral("Salarié"), {});
    // Amounts due are keyed by the lowered-name ids; the padded member's 1e6 would dominate every
    // total if it were counted.
    const QHash<QString, double> due{{a.id, 10000}, {b.id, 50000}, {product.id, 1e6}};

    // The input order puts the padded member and the employee between the two founders; the output
    // keeps Ama first.
    const FoundersReport report = FoundersReport::compute({a, product, b, employee}, due, kStart, kEnd);
    QCOMPARE(report.founders.size(), 2);
    // Cumulative withdrawals add every non-automatic payment by magnitude, whatever its date:
    // 10000 + 15000 = 25000. The automatic 99000 is not a withdrawal.
    QCOMPARE(report.founders[0].withdrawn, 25000.0);
    // Within the period only the 10000 payment counts.
    QCOMPARE(report.founders[0].withdrawnInPeriod, 10000.0);
    // Remaining is due minus withdrawn, floored at zero per founder: Ama 10000 - 25000 gives 0,
    // Yao 50000 - 0 gives 50000, so the total is 50000.
    QCOMPARE(report.totalRemaining, 50000.0);
    const ReportContent c = report.content();
    QCOMPARE(c.headlineFigure, QStringLiteral("50k XOF"));
    const QString synth = QStringLiteral("Synthèse des fondateurs");
    // 40 + 60 gives 100.0%; the padded member's 10 is not added.
    QCOMPARE(value(c, synth, QStringLiteral("Participation totale")), QStringLiteral("100.0%"));
    // The total due is 10000 + 50000; the padded member's amount is not included.
    QCOMPARE(value(c, synth, QStringLiteral("Montant total dû")), QStringLiteral("60k XOF"));
    QCOMPARE(value(c, synth, QStringLiteral("Retraits sur la période")), QStringLiteral("10k XOF"));
    QCOMPARE(value(c, synth, QStringLiteral("Retraits cumulés")), QStringLiteral("25k XOF"));
    const ReportSection &shares = section(c, QStringLiteral("Participations et situation financière"));
    QCOMPARE(rowOf(shares, QStringLiteral("Ama")).mid(1),
             (QStringList{"Fondateur", a.contact, "40.0%", "10k XOF", "25k XOF", "0 XOF"}));
    QCOMPARE(rowOf(shares, QStringLiteral("Yao")).value(1), QStringLiteral("CTO"));
    const ReportSection &history = section(c, QStringLiteral("Historique détaillé des paiements"));
    // The history holds only in-period non-automatic payments, so here it has a single row.
    QCOMPARE(history.rows, (QList<QStringList>{{"Ama", "10/03/2025", "Retrait", "Retrait", "10k XOF"}}));
    for (const ReportSection &s : c.sections)
        QVERIFY(rowOf(s, QStringLiteral("  Brivane ")).isEmpty() && rowOf(s, QStringLiteral("Salarié")).isEmpty());

    // A founder with no sharePercentage and no payments, reported over a period that contains
    // nothing.
    Employee noShare = person(QStringLiteral("Eli"), {}, true);
    const ReportContent empty = FoundersReport::compute({noShare}, {}, at(2025, 6, 1), at(2025, 6, 2)).content();
    // An unset share shows as 0.0%.
    QCOMPARE(rowOf(section(empty, QStringLiteral("Informations administratives")), QStringLiteral("Eli")).value(3),
             QStringLiteral("0.0%"));
    QVERIFY(section(empty, QStringLiteral("Historique détaillé des paiements")).rows.isEmpty());
}

void ReportRulesTest::expensesSplit_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<RecordList>("spenders");
    QTest::addColumn<QList<QStringList>>("split");
    QTest::addColumn<QString>("unassigned");
    using Rows = QList<QStringList>;
    // 6000 of 10000 is assigned, so A holds 60%. The remaining 4000 goes to a Non attribué row
    // that counts zero spenders.
    QTest::newRow("partly assigned") << 10000.0 << RecordList{{{"name", "A"}, {"amount", 6000}}}
                                     << Rows{{"A", "1", "6.0k XOF", "60.0%"},
                                             {"Non attribué", "0", "4.0k XOF", "40.0%"}}
                                     << "4.0k XOF";
    // When assignments exceed the total, the remainder row goes negative (-2000, -20%), but the
    // summary's unassigned figure stops at 0.
    QTest::newRow("assigned above the total")
        << 10000.0 << RecordList{{{"name", "A"}, {"amount", 12000}}}
        << Rows{{"A", "1", "12k XOF", "120.0%"}, {"Non attribué", "0", "-2.0k XOF", "-20.0%"}} << "0 XOF";
    // 100 - 99.995 leaves 0.005, below a centime, so there is no Non attribué row, and A's 99.995
    // shows as 100 XOF and 100.0%.
    QTest::newRow("gap below a centime") << 100.0 << RecordList{{{"name", "A"}, {"amount", 99.995}}}
                                         << Rows{{"A", "1", "100 XOF", "100.0%"}} << "0 XOF";
    // With no spenders, the whole amount is unassigned.
    QTest::newRow("no spender") << 5000.0 << RecordList{} << Rows{{"Non attribué", "0", "5.0k XOF", "100.0%"}}
                                << "5.0k XOF";
    // A blank name joins the Non attribué row and counts as one spender there. "A" and "A " stay
    // separate rows, and rows keep the input order. Each 1000 of 3000 shows as 33.3%.
    QTest::newRow("blank name and trailing blank") << 3000.0
                                                   << RecordList{{{"name", " "}, {"amount", 1000}},
                                                                 {{"name", "A"}, {"amount", 1000}},
                                                                 {{"name", "A "}, {"amount", 1000}}}
                                                   << Rows{{"Non attribué", "1", "1.0k XOF", "33.3%"},
                                                           {"A", "1", "1.0k XOF", "33.3%"},
                                                           {"A ", "1", "1.0k XOF", "33.3%"}}
                                                   << "0 XOF";
}

void ReportRulesTest::expensesSplit()
{
    QFETCH(double, amount);
    QFETCH(RecordList, spenders);
    QFETCH(QList<QStringList>, split);
    QFETCH(QString, unassigned);
    const ReportContent c =
        ExpensesReport::compute({expense(amount, spenders, at(2025, 3, 31, 23, 59, 59))}, kStart, kEnd).content();
    QCOMPARE(section(c, QStringLiteral("Répartition par dépenseur")).rows, split);
    QCOMPARE(value(c, QStringLiteral("Synthèse financière"), QStringLiteral("Montant non attribué")), unassigned);
    QCOMPARE(c.firstColumnWeight, 1.5);
}

void ReportRulesTest::expensesDetailAndEmptyPeriod()
{
    // The first spender's name is blank, and the second has no name key at all.
    Expense first = expense(6000, {{{"name", " "}, {"amount", 1000}}, {{"amount", 2000}}}, at(2025, 3, 2));
    // A document's label comes from "name", then "fileName", and falls back to Document when both
    // are missing.
    first.documents = {{{"name", "Reçu"}}, {{"fileName", "f.pdf"}}, {}};
    const Expense second = expense(9000, {}, at(2025, 3, 1), QStringLiteral("Loyer"));
    // Dated just after the period, and large enough that any leak into the figures below would
    // show.
    const Expense outside = expense(1e6, {}, at(2025, 4, 1));
    const ReportContent c = ExpensesReport::compute({first, outside, second}, kStart, kEnd).content();
    const QString synth = QStringLiteral("Synthèse financière");
    QCOMPARE(value(c, synth, QStringLiteral("Nombre de dépenses")), QStringLiteral("2"));
    // (6000 + 9000) / 2 = 7500.
    QCOMPARE(value(c, synth, QStringLiteral("Montant moyen")), QStringLiteral("7.5k XOF"));
    QCOMPARE(value(c, synth, QStringLiteral("Plus grosse dépense")), QStringLiteral("9.0k XOF"));
    // The recorded split sums the spender amounts: 1000 + 2000 = 3000, below the 6000 expense.
    QCOMPARE(value(c, synth, QStringLiteral("Répartition enregistrée")), QStringLiteral("3.0k XOF"));
    // Rows go oldest first, so the second expense given comes first. A missing description shows
    // "-", no spenders shows Non attribué, and no documents shows Aucun. In this column a blank
    // name is kept as it is, while a missing name becomes Non attribué.
    QCOMPARE(section(c, QStringLiteral("Détail complet des dépenses")).rows,
             (QList<QStringList>{{"01/03/2025", "Loyer", "9.0k XOF", "Non attribué", "Aucun"},
                                 {"02/03/2025", "-", "6.0k XOF", " : 1.0k XOF\nNon attribué: 2.0k XOF",
                                  "Reçu, f.pdf, Document"}}));

    const ReportContent none = ExpensesReport::compute({outside}, kStart, kEnd).content();
    // With no expenses the average is 0 rather than a division by zero.
    QCOMPARE(value(none, synth, QStringLiteral("Montant moyen")), QStringLiteral("0 XOF"));
    // With no expenses the largest expense shows "-" rather than an amount.
    QCOMPARE(value(none, synth, QStringLiteral("Plus grosse dépense")), QStringLiteral("-"));
    QVERIFY(section(none, QStringLiteral("Répartition par dépenseur")).rows.isEmpty());
    QVERIFY(section(none, QStringLiteral("Détail complet des dépenses")).rows.isEmpty());
    QCOMPARE(none.headlineFigure, QStringLiteral("0 XOF"));

    // A spender amount stored as text makes the expenses report throw TypeError.
    const RecordList badSpender{{{"name", "A"}, {"amount", "100"}}};
    QVERIFY_THROWS_EXCEPTION(TypeError,
                             ExpensesReport::compute({expense(100, badSpender, at(2025, 3, 2))}, kStart, kEnd));
}

QTEST_GUILESS_MAIN(ReportRulesTest)
#include "tst_report_rules.moc"
