// How long the window's event loop stays stalled while the data layer works:
// the longest gap between the ticks of a 1 ms timer during a sign-in to the
// embedded accounts (production hash cost) and during the partner list of
// an enterprise with 2,000 partners of 24 payments each, with the time the
// list itself takes. Each figure is the worst and the median of the runs.
// The first list of a fresh process (the cold read: the program opening its
// data file and reading a large enterprise at start) is timed in child
// processes of this one, each opening the data file written here.
// Run: build/tests/bench_event_loop [runs]
#include "backends/embedded/local_accounts.h"
#include "base/heap_settings.h"
#include "bench/bench_partners.h"
#include "services/firestore_service.h"
#include "support/test_backends.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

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

qint64 pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The child's part: opens the data file at path as the program does and
// prints the duration of its first partner list, in milliseconds, and the
// pages of memory the process touched for the first time meanwhile.
int coldRead(const QString &path)
{
    const FixedClock clock(*DateTime::local(2025, 3, 10, 9, 30));
    EmbeddedStore store(path);
    SqliteDocumentDatabase database(store);
    Backends backends;
    backends.clock = &clock;
    backends.database = &database;
    FirestoreService service(backends);
    const QString enterpriseId = QStringLiteral("ent1");
    const qint64 faults = pageFaults();
    QElapsedTimer clockTime;
    clockTime.start();
    const QList<Partner> partners = await(service.getPartners(enterpriseId));
    const double ms = clockTime.nsecsElapsed() / 1e6;
    std::printf("%.3f %lld\n", ms, pageFaults() - faults);
    return partners.size() == 2000 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    heap::keepFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "cold")
        return coldRead(QString::fromLocal8Bit(argv[2]));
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

        // The cold read, in fresh processes over the same file.
        Figures cold, faults;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("cold"), t.store->path()});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "the cold read failed: %s\n", child.readAllStandardError().constData());
                return 1;
            }
            const QString out = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
            cold.values.append(out.section(u' ', 0, 0).toDouble());
            faults.values.append(out.section(u' ', 1, 1).toDouble());
        }
        report("getPartners 2,000 x 24: cold, fresh process", cold);
        std::printf("%-44s median %7.0f (%.1f MB)\n", "getPartners 2,000 x 24: cold, pages touched", faults.median(),
                    faults.median() * double(sysconf(_SC_PAGESIZE)) / 1e6);
    }
    return 0;
}
