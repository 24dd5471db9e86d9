// Benchmarks of the payment split and of the partner conversion over a large
// enterprise: 2,000 partners of 24 payments each and 10 founders. The
// partner documents are read back from their stored form, as the program
// gets them from its database.
// Run: build/tests/bench_core
#include "base/heap_settings.h"
#include "base/value_codec.h"
#include "rules/payment_distribution.h"

#include <QTest>

namespace {

// Builds ten founders who are all members with a 10 % share each, so the shares add up to 100;
// only the last one gets a distinct full name, the rest are numbered.
QList<Employee> founders()
{
    QList<Employee> out;
    for (int i = 0; i < 10; ++i) {
        Employee e;
        e.id = QStringLiteral("f%1").arg(i);
        e.enterpriseId = "ent1";
        e.fullName = i == 9 ? QStringLiteral("Brivane") : QStringLiteral("Fondateur %1").arg(i);
        e.contact = "000";
        e.isMember = true;
        e.sharePercentage = 10;
        out.append(e);
    }
    return out;
}

QList<ValueMap> partnerDocuments()
{
    codec::Decoder decoder;
    QList<ValueMap> docs;
    for (int p = 0; p < 2000; ++p) {
        ValueList payments;
        for (int k = 0; k < 24; ++k) {
            // Spreads the 24 dates over two years, with k 0–11 in 2022 and k 12–23 in 2023, and
            // shifts the month by partner. The day stays in 1–28 so every month is valid. For p =
            // 0, k = 13: year 2023, month 1 + 91 % 12 = 8, day 14.
            const DateTime date = *DateTime::local(2022 + k / 12, 1 + (k * 7 + p) % 12, 1 + (p + k) % 28, 10, 30);
            // The payment id is p × 100 + k over a fixed base, and k stays below 100, so no two
            // payments in the whole set share an id.
            payments.append(ValueMap{{"id", QString::number(1700000000000 + p * 100 + k)},
                                     {"amount", 25000.0 + k * 1000},
                                     {"description", "Mensualité"},
                                     {"paymentDate", date.toIso8601()},
                                     {"receiverFounderId", "f1"},
                                     {"receiverFounderName", "Fondateur 1"},
                                     {"isManual", true},
                                     {"createdAt", date.addMilliseconds(1234).toIso8601()}});
        }
        // The referrer and manager fields cycle with p (modulo 3, 7, 2 and 10), so the conversion
        // meets both true and false flags, empty and filled names, and every founder as a manager.
        const ValueMap written{{"enterpriseId", "ent1"},
                               {"name", QStringLiteral("Partenaire %1").arg(p)},
                               {"email", "contact@example.com"},
                               {"company", QStringLiteral("Société %1").arg(p)},
                               {"projectManagerId", QStringLiteral("f%1").arg(p % 10)},
                               {"referrerIsFounder", p % 3 == 0},
                               {"referrerFounderId", QStringLiteral("f%1").arg(p % 7)},
                               {"referrerName", p % 2 ? "Apporteur" : ""},
                               {"plan", "2_years"},
                               {"amount", 600000.0},
                               {"status", "in_progress"},
                               {"subscriptionStartDate", "2022-01-01T00:00:00.000"},
                               {"targetDate", "2022-03-01T00:00:00.000"},
                               {"payments", payments},
                               {"documents", ValueList{}},
                               {"createdAt", "2021-12-20T09:00:00.000"},
                               {"updatedAt", "2024-01-05T09:00:00.000"}};
        // Round-trips each map through codec::encode and Decoder::decode, so the partner
        // conversion reads decoded values rather than the maps built above.
        docs.append(decoder.decode(codec::encode(written)));
    }
    return docs;
}

} // namespace

class BenchCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Converts the documents once outside any benchmark, so splitOfAllPayments times only
        // distribution::calculate; each partner's id is its index as text.
        m_docs = partnerDocuments();
        for (qsizetype i = 0; i < m_docs.size(); ++i)
            m_partners.append(Partner::fromMap(m_docs.at(i), QString::number(i)));
        m_founders = founders();
    }

    void splitOfAllPayments()
    {
        distribution::Calculation c;
        // The same founder list is passed as both of the last two arguments.
        QBENCHMARK { c = distribution::calculate(m_partners, m_founders, m_founders); }
        // A positive received total shows the loop did split the payments and was not timing an
        // empty result.
        QCOMPARE(c.totals.received > 0, true);
    }

    void partnerConversion()
    {
        QList<Partner> partners;
        // Clears and reserves on every pass, so each iteration converts all 2,000 documents from
        // scratch.
        QBENCHMARK
        {
            partners.clear();
            partners.reserve(m_docs.size());
            for (qsizetype i = 0; i < m_docs.size(); ++i)
                partners.append(Partner::fromMap(m_docs.at(i), QString::number(i)));
        }
        QCOMPARE(partners.size(), 2000);
    }

private:
    QList<ValueMap> m_docs;
    QList<Partner> m_partners;
    QList<Employee> m_founders;
};

int main(int argc, char **argv)
{
    // Set before the application object exists, so it is in force for everything the benchmark
    // allocates.
    heap::keepFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    BenchCore bench;
    return QTest::qExec(&bench, argc, argv);
}
#include "bench_core.moc"
