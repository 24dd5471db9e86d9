// One employee and one founder as an older version or another client may
// have stored them (no "contact", no dates), read by every page that shows
// the enterprise's people: each page shows them, none leaves them out while
// another lists them.
#include "distributions/distributions_model.h"
#include "employees/employees_model.h"
#include "finances/finances_model.h"
#include "founders/founders_model.h"
#include "partners/partners_model.h"
#include "reports/reports_model.h"
#include "shell/home_page_model.h"
#include "support/page_fixture.h"
#include "support/record_fixtures.h"

#include <QTest>

namespace {

// A salaried employee and a founder without "contact", "createdAt" or
// "updatedAt".
void storeSparseTeam(TestBackends &t)
{
    // The employee is appended as a raw map, not built from a typed record, so every page has to
    // read an entry that lacks "contact", "createdAt" and "updatedAt". Its isMember false and
    // monthlySalary mark it as salaried.
    const ValueMap employee{{"id", "e1"},
                            {"enterpriseId", "ent1"},
                            {"fullName", "Awa Ndiaye"},
                            {"isMember", false},
                            {"monthlySalary", 150000}};
    // Unlike the employee map, the founder map has no enterpriseId. With isMember true and a 60
    // share it sits beside the stored founder f2 at 40, so the founders' shares add up to 100.
    const ValueMap founder{{"id", "f1"}, {"fullName", "Binta Sow"}, {"isMember", true}, {"sharePercentage", 60}};
    // The enterprise is written first with only f2 in it. The two sparse maps are then added to
    // the end of the list that was read back, so f2 stays first.
    storeOwnedEnterprise(t, {teamMember("f2", "Cheikh Fall", 40)});
    // Reading the stored record back keeps every field storeOwnedEnterprise wrote. Only
    // "employees" is replaced before the put.
    ValueMap enterprise = t.read("Entreprises", "ent1");
    ValueList elements = enterprise.value("employees").toList();
    elements.append(employee);
    elements.append(founder);
    enterprise.insert("employees", elements);
    t.put("Entreprises", "ent1", enterprise);
}

// Keeps the model's order, but the test only checks whether a name is present, so that order does
// not matter.
QStringList namesOf(const QList<Employee> &people)
{
    QStringList out;
    for (const Employee &e : people)
        out.append(e.fullName);
    return out;
}

// The names the given page shows among the enterprise's people.
QStringList shownBy(PageFixture &f, const QString &page)
{
    // Each branch builds one page's model over the same fixture, waits for its load and reduces
    // its list of people to names. The models differ only in the services they are given.
    PageServices &services = f.t.pages;
    if (page == QLatin1String("employees")) {
        EmployeesModel model(*f.ctx.firestore, f.t.clock, services.imgbb(), services.attachments());
        await(model.load());
        return namesOf(model.employees());
    }
    if (page == QLatin1String("founders")) {
        FoundersModel model(*f.ctx.firestore, f.auth.get(), f.t.clock, services.imgbb(), services.attachments());
        await(model.load());
        return namesOf(model.founders());
    }
    if (page == QLatin1String("main")) {
        HomePageModel model(f.ctx, false, f.t.clock);
        await(model.load());
        return namesOf(model.employees());
    }
    if (page == QLatin1String("reports")) {
        ReportsModel model(*f.ctx.firestore, f.t.clock, f.t.dir.path());
        await(model.load());
        return namesOf(model.employees());
    }
    if (page == QLatin1String("partners")) {
        PartnersModel model(*f.ctx.firestore, f.t.clock, services.imgbb(), services.attachments());
        await(model.load());
        return namesOf(model.founders());
    }
    if (page == QLatin1String("expenses")) {
        FinancesModel model(*f.ctx.firestore, f.t.clock, services.attachments(), f.t.dir.path());
        await(model.load());
        return namesOf(model.founders());
    }
    if (page == QLatin1String("distributions")) {
        DistributionsModel model(f.ctx);
        await(model.load());
        // Only f1 is resolved here. The check is that a founder stored without dates or contact
        // still turns into its name on this page.
        return {model.founderName(QStringLiteral("f1"))};
    }
    // An unknown page yields no names, so every expected name in its row fails with the "missing
    // from" message.
    qWarning() << "no such page" << page;
    return {};
}

} // namespace

// One data-driven slot: each row of the table names a page and the names it must and must not
// show.
class TestEmployeeEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPageShowsThem_data();
    void everyPageShowsThem();
};

void TestEmployeeEntries::everyPageShowsThem_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // Columns are the page key, the names that must appear and the names that must not. The
    // salaried employee stays off the founders, partners and expenses pages, and the founder stays
    // off the employees page.
    QTest::newRow("employees page") << "employees" << QStringList{"Awa Ndiaye"} << QStringList{"Binta Sow"};
    QTest::newRow("founders page") << "founders" << QStringList{"Cheikh Fall", "Binta Sow"}
                                   << QStringList{"Awa Ndiaye"};
    // The main and reports pages list both kinds of people, so their absent list is empty.
    QTest::newRow("main page, dashboard and assistant")
        << "main" << QStringList{"Cheikh Fall", "Awa Ndiaye", "Binta Sow"} << QStringList{};
    QTest::newRow("reports page") << "reports" << QStringList{"Cheikh Fall", "Awa Ndiaye", "Binta Sow"}
                                  << QStringList{};
    QTest::newRow("partners page, payment receivers")
        << "partners" << QStringList{"Cheikh Fall", "Binta Sow"} << QStringList{"Awa Ndiaye"};
    QTest::newRow("expense form, spenders")
        << "expenses" << QStringList{"Cheikh Fall", "Binta Sow"} << QStringList{"Awa Ndiaye"};
    // The row checks only f1, because shownBy resolves only that id for distributions.
    QTest::newRow("distributions page") << "distributions" << QStringList{"Binta Sow"} << QStringList{};
}

void TestEmployeeEntries::everyPageShowsThem()
{
    QFETCH(QString, page);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    // A fresh fixture for each row, so no store or model carries over from one page to the next.
    PageFixture f;
    storeSparseTeam(f.t);
    const QStringList names = shownBy(f, page);
    for (const QString &name : std::as_const(shown))
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" missing from ") + names.join(", ")));
    for (const QString &name : std::as_const(absent))
        QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" shown")));
}

QTEST_MAIN(TestEmployeeEntries)
#include "tst_employee_entries.moc"
