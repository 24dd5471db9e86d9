// Benchmarks of the data service on the embedded database: the partner list
// of an enterprise with 2,000 partners of 24 payments each, and the
// enterprise lookup followed by the employee list with 200 employees; each
// also through the access rules' checked database (signed in as the owner),
// and the creation of an expense both ways.
// Run: build/tests/bench_services
#include "backends/embedded/policed_database.h"
#include "bench/bench_partners.h"
#include "services/firestore_service.h"
#include "support/test_backends.h"

#include <QTest>

// A data-driven QtTest benchmark. Each case runs once on FirestoreService over the embedded
// database and once on a second FirestoreService whose database is the PolicedDatabase over that
// same database.
class BenchServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all cases, so every benchmark reads the same seeded collections.
    void initTestCase()
    {
        m_t = std::make_unique<TestBackends>();
        // Signs in before the policed database is built. Its checks then see the owner's uid, the
        // same "owner" stored as the enterprise's userId.
        m_t->accounts.signInAs(QStringLiteral("owner"), QStringLiteral("owner@brivane.test"));
        ValueList employees;
        for (int i = 0; i < 200; ++i) {
            Employee e;
            // Offsets a large number by i, giving 200 distinct numeric ids.
            e.id = QString::number(1700000000000 + i);
            e.enterpriseId = QStringLiteral("ent1");
            e.fullName = QStringLiteral("Employé %1").arg(i);
            e.contact = QStringLiteral("+221 77 000 00 %1").arg(i);
            e.email = QStringLiteral("e%1@brivane.test").arg(i);
            e.monthlySalary = 150000;
            e.isMember = i < 5;
            // Five members at 20 percent each. The others carry no share at all, not a zero.
            e.sharePercentage = i < 5 ? std::optional<double>(20) : std::nullopt;
            e.employmentStartDate = DateTime::local(2023, 1 + i % 12, 1 + i % 28);
            for (int k = 0; k < 12; ++k)
                e.payments.append(ValueMap{{"id", QString::number(k)},
                                           {"amount", 150000.0},
                                           {"notes", nullptr},
                                           {"isManual", false},
                                           {"paymentDate", "2024-01-01T00:00:00.000"},
                                           {"createdAt", "2024-01-01T00:00:00.000"}});
            e.createdAt = m_t->clock.now();
            e.updatedAt = m_t->clock.now();
            // The element starts with the id, then every entry of toMap() is inserted. An "id" key
            // from toMap() would overwrite the first one.
            ValueMap element{{"id", e.id}};
            for (const auto &entry : e.toMap())
                element.insert(entry.first, entry.second);
            employees.append(element);
        }
        // The employees live inside the enterprise document as one list, so reading them means
        // loading that whole document with 200 employees of 12 payments each.
        m_t->put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Brivane"}, {"employees", employees}});

        putBenchPartners(*m_t, 2000);
        // Another enterprise's partners share the collection.
        for (int p = 0; p < 200; ++p)
            m_t->put("Partenaires", newDocumentId(), ValueMap{{"enterpriseId", "other"}, {"createdAt", "2024-01-01"}});
        m_service = std::make_unique<FirestoreService>(m_t->backends);
        m_policed = std::make_unique<PolicedDatabase>(*m_t->database, m_t->accounts, QString());
        // A copy of the backends with only the database swapped. The checked service then differs
        // from the raw one in nothing else.
        m_checkedBackends = m_t->backends;
        m_checkedBackends.database = m_policed.get();
        m_checked = std::make_unique<FirestoreService>(m_checkedBackends);
    }

    // Each data function adds the same two rows, "raw" and "checked", through both().
    void partnersOfAnEnterprise_data() { both(); }
    void enterpriseThenEmployees_data() { both(); }
    void createExpense_data() { both(); }

    void createExpense()
    {
        QFETCH(bool, checked);
        Expense e;
        e.enterpriseId = QStringLiteral("ent1");
        e.amount = 45000;
        e.expenseDate = e.createdAt = e.updatedAt = m_t->clock.now();
        // Counts through the raw database, so the count itself is never subject to the access
        // checks.
        const auto count = [&] { return await(m_t->database->query(Query("Depenses"))).size(); };
        const qsizetype before = count();
        int made = 0;
        // QBENCHMARK may run its body several times. made counts each creation, so the final
        // comparison holds whatever the repetition count.
        QBENCHMARK
        {
            await(service(checked).createExpense(e));
            ++made;
        }
        QCOMPARE(count(), before + made);
    }

    void partnersOfAnEnterprise()
    {
        QFETCH(bool, checked);
        QList<Partner> partners;
        // The result is kept outside the benchmark loop so the last run's list can be checked.
        QBENCHMARK { partners = await(service(checked).getPartners(QStringLiteral("ent1"))); }
        QCOMPARE(partners.size(), 2000);
    }

    void enterpriseThenEmployees()
    {
        QFETCH(bool, checked);
        QList<Employee> employees;
        QBENCHMARK
        {
            const auto enterprise = await(service(checked).getEnterpriseData());
            employees = await(service(checked).getEmployees(enterprise->id));
        }
        QCOMPARE(employees.size(), 200);
    }

private:
    static void both()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("raw") << false;
        QTest::newRow("checked") << true;
    }
    // Both services stay alive for the whole run. The row's flag picks which one a case times.
    FirestoreService &service(bool checked) { return checked ? *m_checked : *m_service; }

    // Declared first, so it is destroyed last, after the services and the policed database that
    // were built from its backends.
    std::unique_ptr<TestBackends> m_t;
    std::unique_ptr<FirestoreService> m_service;
    std::unique_ptr<PolicedDatabase> m_policed;
    Backends m_checkedBackends;
    std::unique_ptr<FirestoreService> m_checked;
};

// A GUI-less QtTest entry point. None of these cases paints or loads images.
QTEST_GUILESS_MAIN(BenchServices)
#include "bench_services.moc"
