// The founders page with 10 founders and 2,000 partners of 24 payments each
// on the embedded store: the balances alone (best and median of 20 runs),
// the page's reads once without the page (a cold start), then the time from
// creating the page to its first paint, three times. Run by hand:
//   QT_QPA_PLATFORM=offscreen TZ=Europe/Paris build/tests/bench_founders_page
#include "founders/founders_page.h"
#include "rules/founder_balances.h"
#include "services/auth_service.h"
#include "support/record_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

// Builds 10 founders, one other member and partnersCount partners, then times the balances alone,
// one load of the founders model without a page, and three opens of the founders page up to the
// first paint.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int partnersCount = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2000;
    TestBackends t;
    QList<Employee> team;
    // Founders f0 to f9, each with a single manual payment of -1000.
    for (int i = 0; i < 10; ++i) {
        Employee f = teamMember(QStringLiteral("f%1").arg(i), QStringLiteral("Fondateur %1").arg(i), 10);
        f.payments = {ValueMap{{"id", "1"}, {"amount", -1000}, {"isManual", true}}};
        team.append(f);
    }
    // An eleventh member; founders below takes only the first ten entries of team.
    team.append(teamMember("s", "Salarié", std::nullopt, false));
    QList<Partner> partners;
    for (int p = 0; p < partnersCount; ++p) {
        RecordList payments;
        // Payment k has amount 10000 + k, month 1 + k % 12 and day 1 + (k × 7 + p) % 28, which is
        // never above 28 and so valid in every month: for p = 0 and k = 13 this gives
        // "2024-02-08T10:00:00".
        for (int k = 0; k < 24; ++k)
            payments.append(partnerPayment(10000 + k, QStringLiteral("2024-%1-%2T10:00:00")
                                                          .arg(1 + k % 12, 2, 10, QLatin1Char('0'))
                                                          .arg(1 + (k * 7 + p) % 28, 2, 10, QLatin1Char('0'))));
        Partner partner = partnerOf(QStringLiteral("p%1").arg(p), QStringLiteral("Client %1").arg(p),
                                    QStringLiteral("Société %1").arg(p), 1 + p % 28, payments);
        // The project manager rotates through f0 to f9.
        partner.projectManagerId = QStringLiteral("f%1").arg(p % 10);
        // One partner in three (p = 0, 3, 6 …) is referred by founder (p + 1) % 10, so p = 9 gives
        // f0; the others get a named referrer.
        if (p % 3 == 0) {
            partner.referrerIsFounder = true;
            partner.referrerFounderId = QStringLiteral("f%1").arg((p + 1) % 10);
        } else {
            partner.referrerName = QStringLiteral("Apporteur");
        }
        partners.append(partner);
        // Each partner is stored and also kept in the local list; the timed balances below read
        // the list, not the store.
        t.put("Partenaires", partner.id, partner.toMap());
    }
    storeOwnedEnterprise(t, team);

    QList<Employee> founders = team.mid(0, 10);
    QList<qint64> runs;
    double check = 0;
    // Twenty runs, each recorded in microseconds and printed divided by 1000.0 as milliseconds
    // with two decimals.
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto balances = founders::balances(team, founders, partners);
        runs.append(timer.nsecsElapsed() / 1000);
        // Adding up f0's balance makes each result used; the printed figure is its average over
        // the 20 runs.
        check += balances.value("f0");
    }
    // Once sorted, best is the first entry and the median is at index 10 of 20.
    std::sort(runs.begin(), runs.end());
    qInfo().noquote() << QStringLiteral(
                             "balances, 10 founders, %1 partners of 24 payments: best %2 ms, median %3 ms (f0 %4)")
                             .arg(partnersCount)
                             .arg(runs.first() / 1000.0, 0, 'f', 2)
                             .arg(runs[runs.size() / 2] / 1000.0, 0, 'f', 2)
                             .arg(check / 20, 0, 'f', 0);

    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();
    {
        // The reads and balances alone, once, as a cold start makes them.
        FoundersModel model(*ctx.firestore, ctx.auth, t.clock, ctx.services->imgbb(), ctx.services->attachments());
        QElapsedTimer timer;
        timer.start();
        model.load();
        // Polls in slices of at most 5 ms until Ready.
        while (model.state() != FoundersModel::State::Ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        qInfo().noquote() << QStringLiteral("first load without the page: %1 ms").arg(timer.elapsed());
    }
    // A new page each round, so each open reloads from the store.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        FoundersPage page(ctx);
        page.resize(1280, 860);
        page.show();
        while (page.model().state() != FoundersModel::State::Ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A synchronous paint, so the time includes the first paint.
        page.repaint();
        qInfo().noquote() << QStringLiteral("page opened and painted in %1 ms (%2 founders)")
                                 .arg(timer.elapsed())
                                 .arg(page.model().founders().size());
    }
    return 0;
}
