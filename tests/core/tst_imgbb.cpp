// The imgbb image host against a small local peer: the form it posts and
// how it reads (or refuses) each kind of answer.
#include "backends/backends.h"
#include "backends/cloud/imgbb_image_host.h"
#include "support/local_http_server.h"
#include "services/r2_service.h"

#include "support/test_backends.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// The key is used only as text: formCarriesTheBytes expects it verbatim after "key=" in the
// request target, and nothingIsLogged checks that no log line contains it.
const QString kApiKey = QStringLiteral("5ec66850eafac6bb00ab4f278eaedcac");

using PeerRequest = RecordedRequest;

// One canned reply for the peer to give; silent switches it to the server's Silent mode, which
// noAnswerGivesNone pairs with a 300 ms timeout to get no address back.
struct PeerAnswer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool silent = false;
};

// A loopback server answering every request with the same answer.
class Peer : public LocalHttpServer {
public:
    explicit Peer(PeerAnswer answer)
        : LocalHttpServer([answer](const RecordedRequest &) {
              CannedAnswer canned{answer.status, answer.contentType, answer.body};
              if (answer.silent)
                  canned.mode = CannedAnswer::Mode::Silent;
              return canned;
          })
    {
    }
};

// Points the host at the local peer's base URL with the test key; timeoutMs defaults to 5000 and
// is lowered only where a silent peer must time out quickly.
InstallationSettings settingsFor(const QString &baseUrl, int timeoutMs = 5000)
{
    InstallationSettings s;
    s.imageHostBaseUrl = baseUrl;
    s.imageHostApiKey = kApiKey;
    s.requestTimeoutMs = timeoutMs;
    return s;
}

} // namespace

class ImgBBTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void formCarriesTheBytes_data();
    void formCarriesTheBytes();
    void noAnswerGivesNone();
    void nothingIsLogged();
};

// Each row is one reply and whether an address should come out. Together the rows show what the
// host accepts: status 200, a JSON boolean success of true, and a string at data.url, read in the
// charset the content type names.
void ImgBBTest::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasUrl");
    QTest::addColumn<QString>("url");

    const QByteArray json = "application/json";
    QTest::newRow("success")
        << 200 << json
        << QByteArray(R"({"data":{"id":"a1","url":"https://i.ibb.co/a1/logo.png"},"success":true,"status":200})")
        << true << QStringLiteral("https://i.ibb.co/a1/logo.png");
    QTest::newRow("success false") << 200 << json
                                   << QByteArray(R"({"data":{"url":"https://i.ibb.co/x.png"},"success":false})")
                                   << false << QString();
    QTest::newRow("status 400")
        << 400 << json
        << QByteArray(R"({"status_code":400,"error":{"message":"Empty upload source."},"status_txt":"Bad Request"})")
        << false << QString();
    // The status is checked as well as the body: a 400 whose body claims success still gives no
    // address.
    QTest::newRow("status 400 claiming success")
        << 400 << json << QByteArray(R"({"data":{"url":"https://i.ibb.co/x.png"},"success":true})") << false
        << QString();
    QTest::newRow("malformed JSON") << 200 << json << QByteArray(R"({"success":true,"data":{"url":)") << false
                                    << QString();
    QTest::newRow("not JSON at all") << 200 << QByteArray("text/html") << QByteArray("<html>Service unavailable</html>")
                                     << false << QString();
    QTest::newRow("url not text") << 200 << json << QByteArray(R"({"success":true,"data":{"url":42}})") << false
                                  << QString();
    QTest::newRow("url missing") << 200 << json << QByteArray(R"({"success":true,"data":{"id":"a1"}})") << false
                                 << QString();
    QTest::newRow("data null") << 200 << json << QByteArray(R"({"success":true,"data":null})") << false << QString();
    QTest::newRow("data missing") << 200 << json << QByteArray(R"({"success":true})") << false << QString();
    // The text "true" is not accepted; success must be a JSON boolean.
    QTest::newRow("success as text") << 200 << json
                                     << QByteArray(R"({"success":"true","data":{"url":"https://i.ibb.co/x.png"}})")
                                     << false << QString();
    // Without a charset the body is Latin-1; with one it is read by it.
    QTest::newRow("no charset reads Latin-1")
        << 200 << json << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://i.ibb.co/caf\xe9.png\"}}") << true
        << QStringLiteral("https://i.ibb.co/caf\u00e9.png");
    QTest::newRow("UTF-8 charset")
        << 200 << QByteArray("application/json; charset=UTF-8")
        << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://i.ibb.co/caf\xc3\xa9.png\"}}") << true
        << QStringLiteral("https://i.ibb.co/caf\u00e9.png");
    QTest::newRow("quoted Latin-1 charset")
        << 200 << QByteArray("application/json; charset=\"ISO-8859-1\"")
        << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://i.ibb.co/caf\xe9.png\"}}") << true
        << QStringLiteral("https://i.ibb.co/caf\u00e9.png");
    // Byte 0xE9 is é in Latin-1, but it lies outside us-ascii and is invalid on its own in UTF-8.
    // So the same body that succeeds with no charset or ISO-8859-1 fails under these two charsets.
    QTest::newRow("ASCII charset with a byte beyond it")
        << 200 << QByteArray("application/json; charset=us-ascii")
        << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://i.ibb.co/caf\xe9.png\"}}") << false << QString();
    QTest::newRow("UTF-8 charset with invalid bytes")
        << 200 << QByteArray("application/json; charset=utf-8")
        << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://i.ibb.co/caf\xe9.png\"}}") << false << QString();
}

void ImgBBTest::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, hasUrl);
    QFETCH(QString, url);

    // Every row uploads the same six PNG-signature bytes. Exactly one request must reach the peer,
    // so a refused answer is never retried.
    Peer peer(PeerAnswer{status, contentType, body});
    ImgBBImageHost host(settingsFor(peer.baseUrl()));
    const std::optional<QString> address = await(host.uploadImage(QByteArray("\x89PNG\r\n", 6)));
    QCOMPARE(address.has_value(), hasUrl);
    if (hasUrl)
        QCOMPARE(*address, url);
    QCOMPARE(peer.requests.size(), 1);
}

// Each row gives a suffix added to the base address, the raw bytes, and the exact form body
// expected for them.
void ImgBBTest::formCarriesTheBytes_data()
{
    QTest::addColumn<QString>("baseSuffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("form");

    // Standard Base64 "+/8=": each of its signs percent-encoded in the form.
    QTest::newRow("signs of Base64") << QString() << QByteArray("\xfb\xff", 2) << QByteArray("image=%2B%2F8%3D");
    // Base64 of no bytes is empty, so the body is just the field name with nothing after it.
    QTest::newRow("empty bytes are still sent") << QString() << QByteArray() << QByteArray("image=");
    // A trailing slash on the base must not change the target "/1/upload?key=…". The six bytes of
    // "GIF89a" encode to eight Base64 characters with no padding, so nothing needs
    // percent-encoding.
    QTest::newRow("base address with a final slash")
        << QStringLiteral("/") << QByteArray("GIF89a") << QByteArray("image=R0lGODlh");
}

void ImgBBTest::formCarriesTheBytes()
{
    QFETCH(QString, baseSuffix);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, form);

    Peer peer(PeerAnswer{200, "application/json", R"({"success":true,"data":{"url":"https://i.ibb.co/u.png"}})"});
    ImgBBImageHost host(settingsFor(peer.baseUrl() + baseSuffix));
    QCOMPARE(await(host.uploadImage(bytes)), std::optional<QString>(QStringLiteral("https://i.ibb.co/u.png")));

    QCOMPARE(peer.requests.size(), 1);
    const PeerRequest &request = peer.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, "/1/upload?key=" + kApiKey.toLatin1());
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body, form);
    // mid(6) skips "image=" (six characters). Undoing the percent-encoding and then the Base64
    // must give back the original bytes.
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromPercentEncoding(request.body.mid(6))), bytes);
}

// Two ways of getting no answer: a peer that stays silent past the 300 ms timeout, and a local
// port where nothing listens. Both must end in nullopt.
void ImgBBTest::noAnswerGivesNone()
{
    Peer silent(PeerAnswer{200, "application/json", QByteArray(), true});
    ImgBBImageHost waiting(settingsFor(silent.baseUrl(), 300));
    QCOMPARE(await(waiting.uploadImage("x")), std::nullopt);

    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort());
    ImgBBImageHost refused(settingsFor(closed));
    QCOMPARE(await(refused.uploadImage("x")), std::nullopt);
}

void ImgBBTest::nothingIsLogged()
{
    Peer ok(PeerAnswer{200, "application/json", R"({"success":true,"data":{"url":"https://i.ibb.co/u.png"}})"});
    Peer refusing(PeerAnswer{400, "application/json", R"({"error":{"message":"Invalid API v1 key."}})"});
    ImgBBImageHost good(settingsFor(ok.baseUrl()));
    ImgBBImageHost bad(settingsFor(refusing.baseUrl()));

    // Captures log output while one accepted and one refused upload go through ImgBBService.
    LogCapture log;
    QVERIFY(await(ImgBBService(&good).uploadImageFromBytes("logo")).has_value());
    QVERIFY(!await(ImgBBService(&bad).uploadImageFromBytes("logo")).has_value());

    // Checked line by line first, so a leaked key fails with its own message before the count
    // check below.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(kApiKey), "a log line holds the API key");
    // Stricter than the loop: neither the success nor the 400 refusal may log anything at all.
    QCOMPARE(log.lines().size(), 0);
}

QTEST_GUILESS_MAIN(ImgBBTest)
#include "tst_imgbb.moc"
