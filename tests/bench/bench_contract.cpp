// Benchmark of the partner contract from the partner record to its bytes
// (layout and rendering, no logo download): the target is half a second.
// Run: QT_QPA_PLATFORM=offscreen build/tests/bench_contract
#include "documents/partner_contract.h"
#include "support/test_backends.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado Services");
    Partner p;
    p.name = QStringLiteral("Awa Koné");
    p.company = QStringLiteral("Boulangerie Étoile");
    p.email = QStringLiteral("awa@etoile.test");
    p.contact = QStringLiteral("+225 07 00 00 01");
    p.projectDescription = QStringLiteral("Gestion des commandes, des stocks et des livraisons");
    p.plan = QStringLiteral("1_year");
    p.amount = 250000;
    p.createdAt = *DateTime::local(2025, 3, 5);
    pdf::fontFamily();

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = await(contract::generate(enterprise, p, QString()));
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        std::printf("contract %d: %.1f ms, %lld bytes\n", run + 1, ms, qint64(bytes.size()));
    }
    std::printf("best contract: %.1f ms (target 500 ms)\n", best);
    return best < 500 ? 0 : 1;
}
