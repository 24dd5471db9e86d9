// The program's own website worker serving a demo-sized site (a full
// profile, a logo, a cover and six gallery pictures of 300 KB) from a
// temporary data folder: 30 page requests and 30 picture requests, the
// page's median under 20 ms.
// Run: build/tests/bench_website_pages
#include "backends/http_client.h"
#include "base/value_codec.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/timing.h"
#include "support/worker_requests.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace worker_requests;

// A single-case QtTest class. The timings are printed with qInfo, and the aim is checked only when
// kTimingAims is set.
class BenchWebsitePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesADemoSizedSite();
};

// Seeds a showcase site, deploys it through the worker's deploy-test endpoint, then alternates 30
// page and 30 picture requests on raw connections.
void BenchWebsitePages::servesADemoSizedSite()
{
    LocalWorkerFixture f;
    const QString awa = f.addEnterprise("awa@mode.test", "Boutique Awa Mode");
    // Signs in before deploying, so the bearer token below belongs to this enterprise's account.
    f.signIn("awa@mode.test");
    seedShowcaseSite(f, awa);
    HttpRequest deploy;
    deploy.method = "POST";
    deploy.url = QUrl(f.backends().websiteWorkerBaseUrl() + QStringLiteral("/deploy-test"));
    deploy.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + f.token().toUtf8()));
    deploy.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // The siteId given here is the same name the later requests use to reach the site.
    deploy.body = codec::toJson(Value(ValueMap{{"enterpriseId", awa},
                                               {"siteId", "brivane-awa"},
                                               {"customDomain", "awa.localhost"},
                                               {"name", "Nom"}}))
                      .toUtf8();
    HttpClient http;
    // A deploy that does not answer 200 ends the case here, before any timing.
    QCOMPARE(await(http.send(deploy)).status, 200);
    const quint16 port = f.worker().port();

    QList<qint64> pageMs, pictureMs;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        // Each request is timed on its own raw connection to the worker's port. Dividing the
        // nanoseconds by 1000 stores microseconds.
        const RawReply page = raw(port, get("brivane-awa", port));
        pageMs.append(t.nsecsElapsed() / 1000);
        QCOMPARE(page.status, 200);
        t.restart();
        const RawReply picture = raw(port, get("brivane-awa", port, "/images/gallery-3.png"));
        pictureMs.append(t.nsecsElapsed() / 1000);
        // Checks the full body size, so a picture cut short fails instead of passing as a faster
        // request.
        QCOMPARE(picture.body.size(), 8 + 300 * 1024);
    }
    // After sorting, index 15 of the 30 is the upper of the two middle values, the one printed and
    // checked as the median.
    std::sort(pageMs.begin(), pageMs.end());
    std::sort(pictureMs.begin(), pictureMs.end());
    qInfo("page: median %lld us, slowest %lld us; 300 KB picture: median %lld us", pageMs[15], pageMs.last(),
          pictureMs[15]);
    // Without kTimingAims the figures are only printed, so a slow machine does not fail the case.
    if (kTimingAims)
        QVERIFY2(pageMs[15] < 20000, qPrintable(QString::number(pageMs[15])));
}

QTEST_GUILESS_MAIN(BenchWebsitePages)
#include "bench_website_pages.moc"
