// The partners page with 2,000 partners on the embedded store: the time
// from creating the page to its first paint (load, statuses, rows in view),
// then the cost of scrolling the list through, step by step (each step
// with its repaint and the deletion of the rows it scrolled out), with the
// page faults up to the first paint. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/bench_partners_page
#include "base/heap_settings.h"
#include "bench/bench_partners.h"
#include "kit/lazy_row_list.h"
#include "partners/partners_page.h"
#include "services/auth_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS
#endif

namespace {
// The process's page faults so far (fresh memory touched, mapped pages
// read in).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
} // namespace

int main(int argc, char **argv)
{
    heap::keepFreedMemory(); // as the application does
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2000;
    TestBackends t;
    t.put(QStringLiteral("Entreprises"), QStringLiteral("ent1"), ValueMap{{"userId", "owner"}, {"name", "Brivane"}});
    t.accounts.user = AuthUser{QStringLiteral("owner"), std::nullopt, std::nullopt};
    putBenchPartners(t, count);
    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();

    if (argc > 2 && QByteArray(argv[2]) == "parts") {
        // Where a cold first open spends its time.
        QElapsedTimer timer;
        timer.start();
        const auto enterprise = await(ctx.firestore->getEnterpriseData());
        const qint64 a = timer.elapsed();
        const auto partners = await(ctx.firestore->getPartners(QStringLiteral("ent1")));
        const qint64 b = timer.elapsed();
        await(ctx.firestore->getEmployees(QStringLiteral("ent1")));
        const qint64 c = timer.elapsed();
        qInfo() << "enterprise" << a << "ms, partners" << b - a << "ms, employees" << c - b << "ms";
    }
    for (int run = 0; run < 3; ++run) {
        // Under callgrind (--instr-atstart=no), only the page's work up to
        // its first paint is counted, one profile a run.
        CALLGRIND_START_INSTRUMENTATION;
        const long faultsBefore = minorFaults();
        QElapsedTimer timer;
        timer.start();
        PartnersPage page(ctx);
        page.resize(1280, 860);
        page.show();
        // Waits as the window's event loop does: asleep until the next
        // event. A loop that polls would take the core from the read.
        while (page.model().state() != PartnersModel::State::Ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const qint64 loaded = timer.elapsed();
        // Painted in full, as at the end of the fade-in.
        page.list()->setGraphicsEffect(nullptr);
        page.repaint();
        const qint64 firstPaint = timer.elapsed();
        const long faults = minorFaults() - faultsBefore;
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS; // one profile a run

        QScrollBar *bar = page.list()->verticalScrollBar();
        qint64 worst = 0, total = 0;
        int steps = 0;
        for (int y = 0; y < bar->maximum() && steps < 400; y += 137, ++steps) {
            QElapsedTimer step;
            step.start();
            bar->setValue(y);
            page.repaint();
            // The rows scrolled out are deleted when the window's event
            // loop next runs, as after every scroll step of a user.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const qint64 ns = step.nsecsElapsed();
            worst = qMax(worst, ns);
            total += ns;
        }
        qInfo().noquote() << QStringLiteral("run %1: %2 partners, loaded %8 ms, first paint %3 ms; scroll %4 steps, "
                                            "mean %5 ms, worst %6 ms, rows built %7; page faults to the first paint %9")
                                 .arg(run)
                                 .arg(page.model().partners().size())
                                 .arg(firstPaint)
                                 .arg(steps)
                                 .arg(steps ? total / steps / 1e6 : 0, 0, 'f', 2)
                                 .arg(worst / 1e6, 0, 'f', 2)
                                 .arg(page.list()->builtRowCount())
                                 .arg(loaded)
                                 .arg(faults);
    }
    return 0;
}
