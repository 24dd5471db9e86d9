// Benchmarks of the data service on the embedded database: the partner list
// of an enterprise with 2,000 partners of 24 payments each, and the
// enterprise lookup followed by the employee list with 200 employees.
// Run: build/tests/bench_services
#include "bench/bench_partners.h"
#include "services/firestore_service.h"
#include "support/test_backends.h"

#include <QTest>

class BenchServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_t = std::make_unique<TestBackends>();
        m_t->accounts.signInAs(QStringLiteral("owner"), QStringLiteral("owner@brivane.test"));
        ValueList employees;
        for (int i = 0; i < 200; ++i) {
            Employee e;
            e.id = QString::number(1700000000000 + i);
            e.enterpriseId = QStringLiteral("ent1");
            e.fullName = QStringLiteral("Employé %1").arg(i);
            e.contact = QStringLiteral("+221 77 000 00 %1").arg(i);
            e.email = QStringLiteral("e%1@brivane.test").arg(i);
            e.monthlySalary = 150000;
            e.isMember = i < 5;
            e.sharePercentage = i < 5 ? std::optional<double>(20) : std::nullopt;
            e.employmentStartDate = DateTime::local(2023, 1 + i % 12, 1 + i % 28);
            for (int k = 0; k < 12; ++k)
                e.payments.append(ValueMap{{"id", QString::number(k)}, {"amount", 150000.0}, {"notes", nullptr},
                                           {"isManual", false}, {"paymentDate", "2024-01-01T00:00:00.000"},
                                           {"createdAt", "2024-01-01T00:00:00.000"}});
            e.createdAt = m_t->clock.now();
            e.updatedAt = m_t->clock.now();
            ValueMap element{{"id", e.id}};
            for (const auto &entry : e.toMap())
                element.insert(entry.first, entry.second);
            employees.append(element);
        }
        m_t->put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Brivane"}, {"employees", employees}});

        putBenchPartners(*m_t, 2000);
        // Another enterprise's partners share the collection.
        for (int p = 0; p < 200; ++p)
            m_t->put("Partenaires", newDocumentId(), ValueMap{{"enterpriseId", "other"}, {"createdAt", "2024-01-01"}});
        m_service = std::make_unique<FirestoreService>(m_t->backends);
    }

    void partnersOfAnEnterprise()
    {
        QList<Partner> partners;
        QBENCHMARK {
            partners = await(m_service->getPartners(QStringLiteral("ent1")));
        }
        QCOMPARE(partners.size(), 2000);
    }

    void enterpriseThenEmployees()
    {
        QList<Employee> employees;
        QBENCHMARK {
            const auto enterprise = await(m_service->getEnterpriseData());
            employees = await(m_service->getEmployees(enterprise->id));
        }
        QCOMPARE(employees.size(), 200);
    }

private:
    std::unique_ptr<TestBackends> m_t;
    std::unique_ptr<FirestoreService> m_service;
};

QTEST_GUILESS_MAIN(BenchServices)
#include "bench_services.moc"
