// The partners of the benchmarks: an enterprise "ent1" with partners of 24
// manual payments each, written straight into a test database.
#pragma once

#include "records/records.h"
#include "support/test_backends.h"

// Writes count partners of "ent1", each with 24 manual payments of 25000, which add up to the
// amount of 600000.
inline void putBenchPartners(TestBackends &t, int count)
{
    for (int p = 0; p < count; ++p) {
        Partner partner;
        partner.enterpriseId = QStringLiteral("ent1");
        partner.name = QStringLiteral("Partenaire %1").arg(p);
        partner.company = QStringLiteral("Société %1").arg(p);
        partner.amount = 600000;
        for (int k = 0; k < 24; ++k)
            partner.payments.append(ValueMap{{"id", QString::number(1700000000000 + k)},
                                             {"amount", 25000.0},
                                             {"description", "Mensualité"},
                                             {"paymentDate", "2024-01-10T10:00:00.000"},
                                             {"receiverFounderId", "f1"},
                                             {"receiverFounderName", "Fondateur"},
                                             {"isManual", true},
                                             {"createdAt", "2024-01-10T10:00:00.000"}});
        // Partners are created one second apart in the order they are written, so a list sorted by
        // createdAt descending puts the last one written first.
        partner.createdAt = DateTime::fromMillisecondsSinceEpoch(1700000000000 + p * 1000);
        partner.updatedAt = partner.createdAt;
        t.put(QStringLiteral("Partenaires"), newDocumentId(), partner.toMap());
    }
}
