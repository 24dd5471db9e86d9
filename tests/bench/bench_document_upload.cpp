// A document of 200 MB uploaded through R2Service while the window's thread
// keeps turning every 2 ms: its longest stall (the processor time it works
// between two turns) stays under 50 ms. On the embedded store, and on the
// s3rver peer when BV_TEST_S3_ENDPOINT names one.
// Run: build/tests/bench_document_upload
#include "backends/backends.h"
#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_storage.h"
#include "services/r2_service.h"
#include "support/test_backends.h"
#include "support/timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <time.h>

namespace {

// The processor time of the calling thread, in microseconds.
qint64 threadProcessorUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

class BenchDocumentUpload : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    S3rverBucket m_s3;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString failure = m_s3.create(QStringLiteral("bv-bench-"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    void cleanupTestCase() { m_s3.drop(); }

    void uploadKeepsTheWindowTurning_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("s3rver") << QStringLiteral("s3rver");
    }
    void uploadKeepsTheWindowTurning()
    {
        QFETCH(QString, store);
        if (store == QLatin1String("s3rver") && !m_s3.available())
            QSKIP("BV_TEST_S3_ENDPOINT is not set");
        std::unique_ptr<ObjectStorage> objects;
        if (store == QLatin1String("s3rver")) {
            InstallationSettings s;
            s.storageEndpointHost = m_s3.host;
            s.storageEndpointPort = m_s3.port;
            s.storageUseTls = false;
            s.storageAccessKeyId = QStringLiteral("S3RVER");
            s.storageSecretAccessKey = QStringLiteral("S3RVER");
            s.documentsBucket = m_s3.name;
            s.requestTimeoutMs = 120000; // the store assembles 200 MB before it answers
            objects = std::make_unique<S3ObjectStorage>(s);
        } else {
            objects = std::make_unique<FolderStorage>(m_dir.filePath(QStringLiteral("storage")),
                                                      QStringLiteral("brivane-business-docs"));
        }
        R2Service files(objects.get(), Clock::system());

        const QString source = m_dir.filePath(QStringLiteral("grand.pdf"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(200LL * 1024 * 1024)); // sparse: quick to make
        }
        // A stall is the time the thread works between two turns (its own
        // processor time): on a loaded machine a thread that sleeps may also
        // wake late, which is not the program's.
        qint64 longestWorkUs = 0;
        qint64 longestGapMs = 0;
        qint64 lastWorkUs = threadProcessorUs();
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        const auto tick = [&] {
            const qint64 work = threadProcessorUs();
            longestWorkUs = qMax(longestWorkUs, work - lastWorkUs);
            lastWorkUs = work;
            longestGapMs = qMax(longestGapMs, sinceTick.restart());
        };
        connect(&ticker, &QTimer::timeout, this, tick);
        sinceTick.start();
        ticker.start();
        const std::optional<QString> address =
            await(files.uploadFile(QStringLiteral("bench"), source, QStringLiteral("grand.pdf")));
        ticker.stop();
        tick();
        QVERIFY(address);
        qInfo().noquote() << QStringLiteral("%1: longest stall %2 ms (longest wait between turns %3 ms)")
                                 .arg(store)
                                 .arg(double(longestWorkUs) / 1000, 0, 'f', 1)
                                 .arg(longestGapMs);
        if (kTimingAims)
            QVERIFY2(longestWorkUs < 50000, qPrintable(QString::number(longestWorkUs)));
    }
};

QTEST_GUILESS_MAIN(BenchDocumentUpload)
#include "bench_document_upload.moc"
