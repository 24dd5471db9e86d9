// The expenses page with 2,000 expenses of two spenders and one receipt
// each on the embedded store: the time from creating the page to its first
// paint (load, figures, rows in view), then the time of each change of
// period until the page is painted again. Run by hand:
//   QT_QPA_PLATFORM=offscreen TZ=Europe/Paris build/tests/bench_expenses_page [count]
#include "finances/finances_page.h"
#include "kit/lazy_row_list.h"
#include "services/auth_service.h"
#include "support/record_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

using namespace expenses;

// Fills the embedded store with count expenses of "ent1", then opens the expenses page five times
// and reports the median and worst of two timings: from creating the page to its first paint, and
// from each change of period to the next paint.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Expense count from the first argument, 2000 by default; an argument that is not a number
    // gives 0 through toInt, so no expenses are stored.
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2000;
    TestBackends t;
    // The ids f1 and f2 are the ones each expense's spenders name below.
    storeOwnedEnterprise(t, {teamMember("f1", "Awa Ndiaye", 60), teamMember("f2", "Moussa Diop", 40)});
    const DateTime now = t.clock.now();
    for (int i = 0; i < count; ++i) {
        Expense e;
        e.enterpriseId = "ent1";
        e.amount = 10000 + i;
        e.description = QStringLiteral("Dépense %1").arg(i);
        // Spread over two years, a few hours apart.
        e.expenseDate = now.addMicroseconds(-qint64(i) * 9 * 3600 * 1000 * 1000);
        // The two shares always add up to the amount: for i = 0 the amount is 10000, so f1 gets
        // 5000 and f2 gets 10000 - 5000 = 5000. The dates above are i × 9 hours back, so i = 1999
        // lies 17991 hours, about 750 days, before now.
        e.spenders = {ValueMap{{"founderId", "f1"}, {"name", "Awa Ndiaye"}, {"amount", 5000.0}},
                      ValueMap{{"founderId", "f2"}, {"name", "Moussa Diop"}, {"amount", e.amount - 5000}}};
        e.documents = {ValueMap{{"id", QString::number(i)},
                                {"name", "Facture.pdf"},
                                {"url", "https://docs.example/b/DocumentsOfficiels/ent1/1.pdf"},
                                {"extension", "pdf"},
                                {"uploadedAt", now.toIso8601()}}};
        e.createdAt = e.expenseDate;
        e.updatedAt = e.expenseDate;
        // Document ids run x0 to x{count-1} in the "Depenses" collection.
        t.put("Depenses", QStringLiteral("x%1").arg(i), e.toMap());
    }
    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();

    QList<qint64> opens;
    QList<qint64> changes;
    // A fresh page each round, so each open repeats the whole load.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        FinancesPage page(ctx);
        page.resize(1280, 860);
        page.show();
        // Polls in slices of at most 5 ms until the model is Ready; this never ends if the load
        // never reaches Ready.
        while (page.model().state() != FinancesModel::State::Ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // repaint() paints at once, so the timer includes the first paint rather than a paint
        // queued for later.
        page.repaint();
        opens << timer.elapsed();
        // Six changes a round, 30 in all, with kAllPeriods chosen twice.
        for (const QString &period : {kMonth, kYear, kAllPeriods, kWeek, kToday, kAllPeriods}) {
            timer.restart();
            page.model().choosePeriod(period);
            page.repaint();
            changes << timer.elapsed();
        }
        // Counts are printed for the first round only.
        if (round == 0)
            qInfo().noquote() << QStringLiteral("%1 expenses loaded, %2 rows built")
                                     .arg(page.model().expenses().size())
                                     .arg(page.list()->builtRowCount());
    }
    // Printed before sorting, so the first open can be told apart from the later ones.
    qInfo() << "opens (ms, in order):" << opens;
    // After sorting, the median is taken at index size/2: the third of the 5 opens, and the
    // sixteenth of the 30 changes, the upper of the two middle values.
    std::sort(opens.begin(), opens.end());
    std::sort(changes.begin(), changes.end());
    qInfo().noquote()
        << QStringLiteral("open to first paint: median %1 ms, worst %2 ms; change of period: median %3 ms, worst %4 ms")
               .arg(opens[opens.size() / 2])
               .arg(opens.last())
               .arg(changes[changes.size() / 2])
               .arg(changes.last());
    return 0;
}
