// How long the window's event loop stays stalled while the data layer works:
// the longest gap between the ticks of a 1 ms timer during a sign-in to the
// embedded accounts (production hash cost) and during the partner list of
// an enterprise with 2,000 partners of 24 payments each, with the time the
// list itself takes. Each figure is the worst and the median of the runs.
// Run: build/tests/bench_event_loop [runs]
#include "backends/embedded/local_accounts.h"
#include "bench/bench_partners.h"
#include "services/firestore_service.h"
#include "support/test_backends.h"

#include <QCoreApplication>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Ticks every millisecond on the calling thread's event loop and keeps the
// longest gap between two ticks.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap, in milliseconds, counting the time up to now.
    double stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Figures {
    QList<double> values;
    double worst() const { return *std::max_element(values.begin(), values.end()); }
    double median() const
    {
        QList<double> v = values;
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    }
};

void report(const char *what, const Figures &f)
{
    std::printf("%-44s worst %7.1f ms   median %7.1f ms\n", what, f.worst(), f.median());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    StallMeter meter;

    // Sign-in with the production hash cost.
    {
        TestBackends t;
        LocalAccounts accounts(*t.store, t.dir.filePath(QStringLiteral("outbox")));
        QCoreApplication::processEvents();
        await(accounts.signUp(QStringLiteral("owner@brivane.test"), QStringLiteral("secret-123")));
        Figures stall;
        for (int i = 0; i < runs; ++i) {
            await(accounts.signOut());
            meter.start();
            await(accounts.signIn(QStringLiteral("owner@brivane.test"), QStringLiteral("secret-123")));
            stall.values.append(meter.stop());
        }
        report("sign-in (interactive hash): longest stall", stall);
    }

    // The partner list.
    {
        TestBackends t;
        putBenchPartners(t, 2000);
        FirestoreService service(t.backends);
        Figures stall, duration;
        await(service.getPartners(QStringLiteral("ent1"))); // warm the caches once
        for (int i = 0; i < runs; ++i) {
            // A list load comes alone, after the last one has been released.
            QTest::qWait(200);
            QElapsedTimer clock;
            meter.start();
            clock.start();
            const QList<Partner> partners = await(service.getPartners(QStringLiteral("ent1")));
            duration.values.append(clock.nsecsElapsed() / 1e6);
            stall.values.append(meter.stop());
            if (partners.size() != 2000) {
                std::fprintf(stderr, "expected 2000 partners, got %lld\n", qint64(partners.size()));
                return 1;
            }
        }
        report("getPartners 2,000 x 24: longest stall", stall);
        report("getPartners 2,000 x 24: duration", duration);

        // The database's part alone: the query, decoding included.
        Figures queryStall, queryDuration;
        const Query query = Query(QStringLiteral("Partenaires"))
                                .where(QStringLiteral("enterpriseId"), QStringLiteral("ent1"))
                                .orderDescending(QStringLiteral("createdAt"));
        for (int i = 0; i < runs; ++i) {
            QTest::qWait(200);
            QElapsedTimer clock;
            meter.start();
            clock.start();
            {
                const QList<DocumentSnapshot> docs = await(t.database->query(query));
                queryDuration.values.append(clock.nsecsElapsed() / 1e6);
            }
            queryStall.values.append(meter.stop());
        }
        report("query 2,000 x 24: longest stall", queryStall);
        report("query 2,000 x 24: duration", queryDuration);
    }
    return 0;
}
