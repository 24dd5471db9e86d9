// The distributions page over an enterprise with 2,000 partners of 24
// payments each and 4 founders: the load until the figures show, the
// building of the loaded view (one step of the window's event loop, its
// longest wait), a keystroke of the search that keeps one
// partner in ten, and the opening of a partner card (24 payment cards).
// Median of the runs.
// Run: QT_QPA_PLATFORM=offscreen build/tests/bench_distributions_page [runs]
#include "bench/bench_partners.h"
#include "distributions/distribution_cards.h"
#include "distributions/distributions_page.h"
#include "kit/theme.h"
#include "support/record_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::install();
    const int runs = qMax(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    TestBackends t;
    storeOwnedEnterprise(t, {teamMember("f1", "Awa", 30), teamMember("f2", "Bakary", 30),
                             teamMember("f3", "Claire", 10), teamMember("brv", "Brivane", 30)});
    putBenchPartners(t, 2000);
    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();

    QList<double> loads, builds, searches, opens;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        DistributionsPage page(ctx);
        page.resize(1000, 800);
        page.show();
        if (!QTest::qWaitFor([&] { return !page.model().loading(); }, 60000))
            qFatal("no load");
        loads << clock.nsecsElapsed() / 1e6;
        // The loaded view is built in one step of the event loop: the
        // window's longest wait. Rebuilding it again measures that step.
        clock.restart();
        Q_EMIT page.model().changed();
        builds << clock.nsecsElapsed() / 1e6;

        auto *search = page.findChild<QLineEdit *>("searchField");
        clock.restart();
        search->setText(QStringLiteral("9"));
        searches << clock.nsecsElapsed() / 1e6;
        PartnerCard *card = page.findChildren<PartnerCard *>().first();
        clock.restart();
        card->setOpen(true);
        opens << clock.nsecsElapsed() / 1e6;
    }
    std::printf("load until shown %.1f ms (of which building the view %.1f ms), search keystroke %.1f ms, "
                "opening a card of 24 payments %.1f ms\n",
                median(loads), median(builds), median(searches), median(opens));
    return 0;
}
