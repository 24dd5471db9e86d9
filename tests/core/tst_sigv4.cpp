// Signature Version 4 against published values: the AWS signing test suite
// (service "service", the generic path rule, or the S3 rule for its
// "unnormalized" cases) and the examples of the S3 documentation.
#include "backends/cloud/sigv4.h"

#include <QTest>
#include <QTimeZone>

using namespace sigv4;

namespace {

const char kSuiteKeyId[] = "AKIDEXAMPLE";
const char kSuiteSecret[] = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
const char kDocKeyId[] = "AKIAIOSFODNN7EXAMPLE";
const char kDocSecret[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

QDateTime utc(const char *amzDate)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(amzDate), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

// "a=1&b=2" into pairs; the suite's queries hold no escapes.
QList<std::pair<QString, QString>> queryPairs(const QString &text)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &part : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        out.append({part.left(eq), eq < 0 ? QString() : part.mid(eq + 1)});
    }
    return out;
}

// "Name:value" lines, values untouched (the signer trims them).
Pairs headerPairs(const QString &text)
{
    Pairs out;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        out.append({line.left(colon).toUtf8(), line.mid(colon + 1).toUtf8()});
    }
    return out;
}

const QByteArray kSuiteHeaders = "host:example.amazonaws.com\nx-amz-date:20150830T123600Z\n";
const QByteArray kSuiteAuthPrefix =
    "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=";

} // namespace

class SigV4Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishedVectors_data();
    void publishedVectors();
    void stringToSignOfTheSuite();
    void presignedS3Example();
    void pathEncoding_data();
    void pathEncoding();
    void queryEncoding_data();
    void queryEncoding();
    void datesAreUtc();
};

void SigV4Test::publishedVectors_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("amzDate");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("canonical");
    QTest::addColumn<QByteArray>("authorization");

    const QString plainHeaders = QStringLiteral("Host:example.amazonaws.com\nX-Amz-Date:20150830T123600Z");
    const QByteArray emptyHash = kEmptyPayloadHash;
    const auto suite = [&](const char *name, PathRule rule, const QByteArray &method, const QString &path,
                           const QString &query, const QString &headers, const QByteArray &body,
                           const QByteArray &canonical, const QByteArray &authorization) {
        QTest::newRow(name) << int(rule) << QString::fromLatin1(kSuiteKeyId) << QString::fromLatin1(kSuiteSecret)
                            << QStringLiteral("us-east-1") << QStringLiteral("service")
                            << QStringLiteral("20150830T123600Z") << method << path << query << headers << body
                            << canonical << authorization;
    };
    const auto plainGet = [&](const char *name, PathRule rule, const QString &path, const QByteArray &canonicalUri,
                              const char *signature) {
        suite(name, rule, "GET", path, QString(), plainHeaders, QByteArray(),
              "GET\n" + canonicalUri + "\n\n" + kSuiteHeaders + "\nhost;x-amz-date\n" + emptyHash,
              kSuiteAuthPrefix + "host;x-amz-date, Signature=" + signature);
    };

    plainGet("get-vanilla", PathRule::Generic, QStringLiteral("/"), "/",
             "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    plainGet("get-unreserved", PathRule::Generic,
             QStringLiteral("/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
             "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
             "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f");
    plainGet("get-utf8", PathRule::Generic, QStringLiteral("/\u1234"), "/%E1%88%B4",
             "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85");
    plainGet("get-space-normalized", PathRule::Generic, QStringLiteral("/example space/"), "/example%20space/",
             "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741");
    plainGet("get-slashes-normalized", PathRule::Generic, QStringLiteral("//example//"), "/example/",
             "9a624bd73a37c9a373b5312afbebe7a714a789de108f0bdfe846570885f57e84");
    plainGet("get-slash-dot-slash-normalized", PathRule::Generic, QStringLiteral("/./"), "/",
             "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    plainGet("get-relative-relative-normalized", PathRule::Generic, QStringLiteral("/example1/example2/../.."), "/",
             "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    // The suite's unnormalized cases sign the path as written: the S3 rule.
    plainGet("get-slashes-unnormalized", PathRule::S3, QStringLiteral("//example//"), "//example//",
             "87cca117541a147f6df867677d98a7d80dff226d2bfca9e4ffa899665623c7e5");
    plainGet("get-relative-relative-unnormalized", PathRule::S3, QStringLiteral("/example1/example2/../.."),
             "/example1/example2/../..", "dc33e0856fd4baca4d7aa2146c38958283844764f38c74252a333df5e613003b");

    suite("get-vanilla-query-order-key-case", PathRule::Generic, "GET", QStringLiteral("/"),
          QStringLiteral("Param2=value2&Param1=value1"), plainHeaders, QByteArray(),
          "GET\n/\nParam1=value1&Param2=value2\n" + kSuiteHeaders + "\nhost;x-amz-date\n" + emptyHash,
          kSuiteAuthPrefix
              + "host;x-amz-date, Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500");
    const QString unreserved = QStringLiteral("-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    suite("get-vanilla-query-unreserved", PathRule::Generic, "GET", QStringLiteral("/"), unreserved + u'=' + unreserved,
          plainHeaders, QByteArray(),
          "GET\n/\n" + unreserved.toLatin1() + '=' + unreserved.toLatin1() + '\n' + kSuiteHeaders
              + "\nhost;x-amz-date\n" + emptyHash,
          kSuiteAuthPrefix
              + "host;x-amz-date, Signature=9c3e54bfcdf0b19771a7f523ee5669cdf59bc7cc0884027167c21bb143a40197");
    suite("get-vanilla-utf8-query", PathRule::Generic, "GET", QStringLiteral("/"), QStringLiteral("\u1234=bar"),
          plainHeaders, QByteArray(), "GET\n/\n%E1%88%B4=bar\n" + kSuiteHeaders + "\nhost;x-amz-date\n" + emptyHash,
          kSuiteAuthPrefix
              + "host;x-amz-date, Signature=2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04");
    suite(
        "get-header-key-duplicate", PathRule::Generic, "GET", QStringLiteral("/"), QString(),
        QStringLiteral("Host:example.amazonaws.com\nMy-Header1:value2\nMy-Header1:value2\nMy-Header1:value1\n"
                       "X-Amz-Date:20150830T123600Z"),
        QByteArray(),
        "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value2,value2,value1\nx-amz-date:20150830T123600Z\n\n"
        "host;my-header1;x-amz-date\n"
            + emptyHash,
        kSuiteAuthPrefix
            + "host;my-header1;x-amz-date, Signature=c9d5ea9f3f72853aea855b47ea873832890dbdd183b4468f858259531a5138ea");
    suite("get-header-value-trim", PathRule::Generic, "GET", QStringLiteral("/"), QString(),
          QStringLiteral("Host:example.amazonaws.com\nMy-Header1: value1\nMy-Header2: \"a   b   c\"\n"
                         "X-Amz-Date:20150830T123600Z"),
          QByteArray(),
          "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nmy-header2:\"a b c\"\n"
          "x-amz-date:20150830T123600Z\n\nhost;my-header1;my-header2;x-amz-date\n"
              + emptyHash,
          kSuiteAuthPrefix
              + "host;my-header1;my-header2;x-amz-date, "
                "Signature=acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736");
    suite("post-vanilla", PathRule::Generic, "POST", QStringLiteral("/"), QString(), plainHeaders, QByteArray(),
          "POST\n/\n\n" + kSuiteHeaders + "\nhost;x-amz-date\n" + emptyHash,
          kSuiteAuthPrefix
              + "host;x-amz-date, Signature=5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b");
    const QByteArray formHash = "9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e";
    suite("post-x-www-form-urlencoded", PathRule::Generic, "POST", QStringLiteral("/"), QString(),
          QStringLiteral("Content-Type:application/x-www-form-urlencoded\nHost:example.amazonaws.com\n"
                         "X-Amz-Date:20150830T123600Z"),
          "Param1=value1",
          "POST\n/\n\ncontent-type:application/x-www-form-urlencoded\n" + kSuiteHeaders
              + "\ncontent-type;host;x-amz-date\n" + formHash,
          kSuiteAuthPrefix
              + "content-type;host;x-amz-date, "
                "Signature=ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a");
    // The same request as the suite signs it today, length and payload hash
    // among the signed headers.
    suite("post-x-www-form-urlencoded signing its length", PathRule::Generic, "POST", QStringLiteral("/"), QString(),
          QStringLiteral("Content-Type:application/x-www-form-urlencoded\nHost:example.amazonaws.com\n"
                         "Content-Length:13\nx-amz-content-sha256:")
              + QString::fromLatin1(formHash) + QStringLiteral("\nX-Amz-Date:20150830T123600Z"),
          "Param1=value1",
          "POST\n/\n\ncontent-length:13\ncontent-type:application/x-www-form-urlencoded\n"
          "host:example.amazonaws.com\nx-amz-content-sha256:"
              + formHash
              + "\nx-amz-date:20150830T123600Z\n\ncontent-length;content-type;host;x-amz-content-sha256;x-amz-date\n"
              + formHash,
          kSuiteAuthPrefix
              + "content-length;content-type;host;x-amz-content-sha256;x-amz-date, "
                "Signature=d3875051da38690788ef43de4db0d8f280229d82040bfac253562e56c3f20e0b");

    // The S3 documentation's GET Object example, a range request.
    QTest::newRow("s3 get object with range")
        << int(PathRule::S3) << QString::fromLatin1(kDocKeyId) << QString::fromLatin1(kDocSecret)
        << QStringLiteral("us-east-1") << QStringLiteral("s3") << QStringLiteral("20130524T000000Z")
        << QByteArray("GET") << QStringLiteral("/test.txt") << QString()
        << QStringLiteral("Host:examplebucket.s3.amazonaws.com\nRange:bytes=0-9\nx-amz-content-sha256:")
               + QString::fromLatin1(emptyHash) + QStringLiteral("\nx-amz-date:20130524T000000Z")
        << QByteArray()
        << QByteArray("GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\nx-amz-content-sha256:"
                      + emptyHash + "\nx-amz-date:20130524T000000Z\n\nhost;range;x-amz-content-sha256;x-amz-date\n"
                      + emptyHash)
        << QByteArray("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
                      "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    // Its PUT Object example: a "$" in the key, a signed payload.
    const QByteArray putHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
    QTest::newRow("s3 put object")
        << int(PathRule::S3) << QString::fromLatin1(kDocKeyId) << QString::fromLatin1(kDocSecret)
        << QStringLiteral("us-east-1") << QStringLiteral("s3") << QStringLiteral("20130524T000000Z")
        << QByteArray("PUT") << QStringLiteral("/test$file.text") << QString()
        << QStringLiteral("Host:examplebucket.s3.amazonaws.com\nDate:Fri, 24 May 2013 00:00:00 GMT\n"
                          "x-amz-date:20130524T000000Z\nx-amz-storage-class:REDUCED_REDUNDANCY\nx-amz-content-sha256:")
               + QString::fromLatin1(putHash)
        << QByteArray("Welcome to Amazon S3.")
        << QByteArray(
               "PUT\n/test%24file.text\n\ndate:Fri, 24 May 2013 00:00:00 GMT\nhost:examplebucket.s3.amazonaws.com\n"
               "x-amz-content-sha256:"
               + putHash
               + "\nx-amz-date:20130524T000000Z\n"
                 "x-amz-storage-class:REDUCED_REDUNDANCY\n\n"
                 "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n"
               + putHash)
        << QByteArray("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
                      "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

void SigV4Test::publishedVectors()
{
    QFETCH(int, rule);
    QFETCH(QString, keyId);
    QFETCH(QString, secret);
    QFETCH(QString, region);
    QFETCH(QString, service);
    QFETCH(QString, amzDate);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, canonical);
    QFETCH(QByteArray, authorization);

    Request request;
    request.method = method;
    request.path = path;
    request.query = queryPairs(query);
    request.headers = headerPairs(headers);
    request.payloadHash = sha256Hex(body);

    const PathRule pathRule = PathRule(rule);
    QCOMPARE(canonicalRequest(request, pathRule), canonical);
    QCOMPARE(sigv4::authorization(request, pathRule, Credentials{keyId, secret}, Scope{region, service},
                                  utc(amzDate.toLatin1().constData())),
             authorization);
}

void SigV4Test::stringToSignOfTheSuite()
{
    const QByteArray canonical = "GET\n/\n\n" + kSuiteHeaders + "\nhost;x-amz-date\n" + kEmptyPayloadHash;
    QCOMPARE(stringToSign(canonical, utc("20150830T123600Z"),
                          Scope{QStringLiteral("us-east-1"), QStringLiteral("service")}),
             QByteArray("AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
                        "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63"));
}

void SigV4Test::presignedS3Example()
{
    Request request;
    request.method = "GET";
    request.path = QStringLiteral("/test.txt");
    request.headers.append(std::pair<QByteArray, QByteArray>("host", "examplebucket.s3.amazonaws.com"));
    request.payloadHash = kUnsignedPayload;
    const QDateTime time = utc("20130524T000000Z");
    const Scope scope{QStringLiteral("us-east-1"), QStringLiteral("s3")};

    const QByteArray query =
        presignedQuery(request, PathRule::S3,
                       Credentials{QString::fromLatin1(kDocKeyId), QString::fromLatin1(kDocSecret)}, scope, time,
                       86400);
    QCOMPARE(query, QByteArray("X-Amz-Algorithm=AWS4-HMAC-SHA256"
                               "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                               "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                               "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
}

void SigV4Test::pathEncoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("s3");
    QTest::addColumn<QByteArray>("generic");

    QTest::newRow("reserved characters of a key")
        << QStringLiteral("/bucket/a b/\u00fc!(x)*'+=$@,;:.pdf")
        << QByteArray("/bucket/a%20b/%C3%BC%21%28x%29%2A%27%2B%3D%24%40%2C%3B%3A.pdf")
        << QByteArray("/bucket/a%20b/%C3%BC%21%28x%29%2A%27%2B%3D%24%40%2C%3B%3A.pdf");
    QTest::newRow("dots and empty segments") << QStringLiteral("/bucket/a/./b//c/../d")
                                             << QByteArray("/bucket/a/./b//c/../d") << QByteArray("/bucket/a/b/d");
    QTest::newRow("a percent sign is encoded, not taken as an escape")
        << QStringLiteral("/bucket/100%20.pdf") << QByteArray("/bucket/100%2520.pdf")
        << QByteArray("/bucket/100%2520.pdf");
    QTest::newRow("unreserved characters stay")
        << QStringLiteral("/bucket/A-z_0.9~") << QByteArray("/bucket/A-z_0.9~") << QByteArray("/bucket/A-z_0.9~");
    QTest::newRow("empty path") << QString() << QByteArray("/") << QByteArray("/");
}

void SigV4Test::pathEncoding()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, s3);
    QFETCH(QByteArray, generic);
    QCOMPARE(canonicalUri(path, PathRule::S3), s3);
    QCOMPARE(canonicalUri(path, PathRule::Generic), generic);
}

void SigV4Test::queryEncoding_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("canonical");

    QTest::newRow("a parameter without value keeps its =") << QStringLiteral("location") << QByteArray("location=");
    QTest::newRow("upper case sorts first")
        << QStringLiteral("uploadId=u&partNumber=2&X-Amz-Date=d") << QByteArray("X-Amz-Date=d&partNumber=2&uploadId=u");
    QTest::newRow("same name sorted by value") << QStringLiteral("a=2&a=10&a=1") << QByteArray("a=1&a=10&a=2");
    QTest::newRow("slash, blank and plus are encoded") << QStringLiteral("k=a/b c+d") << QByteArray("k=a%2Fb%20c%2Bd");
}

void SigV4Test::queryEncoding()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, canonical);
    QCOMPARE(canonicalQuery(queryPairs(query)), canonical);
}

void SigV4Test::datesAreUtc()
{
    // 12:36 at UTC+02:00 is 10:36 UTC, and 00:30 at UTC+02:00 is the day before.
    const QDateTime noon(QDate(2015, 8, 30), QTime(12, 36), QTimeZone(2 * 3600));
    QCOMPARE(amzDate(noon), QByteArray("20150830T103600Z"));
    const QDateTime earlyMorning(QDate(2015, 8, 30), QTime(0, 30), QTimeZone(2 * 3600));
    QCOMPARE(dateStamp(earlyMorning), QByteArray("20150829"));
    QCOMPARE(credentialScope(earlyMorning, Scope{QStringLiteral("auto"), QStringLiteral("s3")}),
             QByteArray("20150829/auto/s3/aws4_request"));
}

QTEST_GUILESS_MAIN(SigV4Test)
#include "tst_sigv4.moc"
