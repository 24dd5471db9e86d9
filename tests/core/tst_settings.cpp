// The installation settings: read and checked once; a value that does not
// read is named in a start-up message and its default is used, so that no
// request of the run waits without a time-out.
#include "backends/cloud/firestore_rest_database.h"
#include "backends/http_client.h"
#include "base/failure.h"
#include "base/installation_settings.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString settingsFile(const QTemporaryDir &dir, const QString &name, const QByteArray &lines)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(lines);
    return path;
}

// The field of the settings that a key sets, as text.
QString fieldOf(const InstallationSettings &s, const QString &key)
{
    if (key == QLatin1String("cloud/requestTimeoutMs"))
        return QString::number(s.requestTimeoutMs);
    if (key == QLatin1String("storage/endpointPort"))
        return QString::number(s.storageEndpointPort);
    if (key == QLatin1String("storage/useTls"))
        return s.storageUseTls ? QStringLiteral("true") : QStringLiteral("false");
    if (key == QLatin1String("accounts/initialPassword"))
        return s.initialPassword;
    if (key == QLatin1String("assistant/timeoutMs"))
        return QString::number(s.chatTimeoutMs);
    if (key == QLatin1String("assistant/model"))
        return s.chatModel;
    if (key == QLatin1String("assistant/founder2Share"))
        return s.assistantFounders[1].share;
    if (key == QLatin1String("storage/serviceDomain"))
        return s.documentsDomain();
    return QStringLiteral("<unknown key>");
}

struct Timed {
    qint64 elapsedMs = -1;
    QString failure;
};

QCoro::Task<Timed> timedGet(FirestoreRestDatabase *db)
{
    Timed out;
    QElapsedTimer timer;
    timer.start();
    try {
        const QString collection = QStringLiteral("Entreprises");
        const QString id = QStringLiteral("ent1");
        co_await db->get(collection, id);
    } catch (const Failure &f) {
        out.failure = f.code() + QStringLiteral(": ") + f.message();
    }
    out.elapsedMs = timer.elapsed();
    co_return out;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesAreChecked_data();
    void valuesAreChecked();
    void silentRequestsEndWithinTheirBound();
    void assistantDefaults();
    void madeLoginsNoted();
};

// The logins noted as made, by kind and address, each with its id; an
// older program's partner note (the address alone) has none. Dropping the
// last note leaves no empty list behind, and the file's other values stay.
void TestSettings::madeLoginsNoted()
{
    using Making = InstallationSettings::Making;
    QTemporaryDir dir;
    const QString path = settingsFile(dir, QStringLiteral("settings.ini"),
                                      "[accounts]\ninitialPassword=48213570\n[provisioning]\n"
                                      "partnerMakings=old@client.test\n");
    QCOMPARE(InstallationSettings::madeLogin(path, Making::Partner, QStringLiteral("old@client.test")), QString());
    QVERIFY(InstallationSettings::saveMadeLogin(path, Making::Partner, QStringLiteral("kora@client.test"),
                                                QStringLiteral("uid-kora")));
    QVERIFY(InstallationSettings::saveMadeLogin(path, Making::Founder, QStringLiteral("kora@client.test"),
                                                QStringLiteral("uid-founder")));
    QCOMPARE(InstallationSettings::madeLogin(path, Making::Partner, QStringLiteral("kora@client.test")),
             QStringLiteral("uid-kora"));
    QCOMPARE(InstallationSettings::madeLogin(path, Making::Founder, QStringLiteral("kora@client.test")),
             QStringLiteral("uid-founder"));
    QVERIFY(!InstallationSettings::madeLogin(path, Making::Founder, QStringLiteral("old@client.test")));
    for (const QString &address : {QStringLiteral("old@client.test"), QStringLiteral("kora@client.test")})
        QVERIFY(InstallationSettings::saveMadeLogin(path, Making::Partner, address, std::nullopt));
    QVERIFY(InstallationSettings::saveMadeLogin(path, Making::Founder, QStringLiteral("kora@client.test"),
                                                std::nullopt));
    QVERIFY(!InstallationSettings::madeLogin(path, Making::Partner, QStringLiteral("kora@client.test")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY2(!text.contains("Makings") && !text.contains("Logins") && !text.contains("@Invalid"), text.constData());
    QCOMPARE(InstallationSettings::fromFile(path).initialPassword, QStringLiteral("48213570"));
}

void TestSettings::assistantDefaults()
{
    InstallationSettings s;
    QCOMPARE(s.chatModel, QStringLiteral("openai/gpt-oss-120b"));
    QCOMPARE(s.chatPath, QStringLiteral("/openai/v1/chat/completions"));
    QCOMPARE(s.chatTimeoutMs, 120000);
    // Without a domain of their own, stored documents live on the endpoint.
    s.storageEndpointHost = QStringLiteral("acct.r2.cloudflarestorage.com");
    QCOMPARE(s.documentsDomain(), QStringLiteral("acct.r2.cloudflarestorage.com"));
    s.chatApiKey = QStringLiteral("gsk_secret");
    s.projectId = QStringLiteral("p");
    QVERIFY(!s.describe().contains(QStringLiteral("gsk_secret")));
}

void TestSettings::valuesAreChecked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("named");
    const QString timeout = QStringLiteral("cloud/requestTimeoutMs");
    QTest::newRow("time-out: letters") << timeout << "abc"
                                       << "30000" << true;
    QTest::newRow("time-out: with a unit") << timeout << "30s"
                                           << "30000" << true;
    QTest::newRow("time-out: negative") << timeout << "-5"
                                        << "30000" << true;
    QTest::newRow("time-out: beyond a whole number") << timeout << "99999999999"
                                                     << "30000" << true;
    QTest::newRow("time-out: zero") << timeout << "0"
                                    << "30000" << true;
    QTest::newRow("time-out: under a second") << timeout << "999"
                                              << "30000" << true;
    QTest::newRow("time-out: over ten minutes") << timeout << "600001"
                                                << "30000" << true;
    QTest::newRow("time-out: two seconds") << timeout << "2000"
                                           << "2000" << false;
    QTest::newRow("time-out: ten minutes") << timeout << " 600000 "
                                           << "600000" << false;
    const QString port = QStringLiteral("storage/endpointPort");
    QTest::newRow("port: out of range") << port << "70000"
                                        << "443" << true;
    QTest::newRow("port: letters") << port << "https"
                                   << "443" << true;
    QTest::newRow("port: zero") << port << "0"
                                << "443" << true;
    QTest::newRow("port: a port") << port << "4569"
                                  << "4569" << false;
    const QString tls = QStringLiteral("storage/useTls");
    QTest::newRow("switch: neither") << tls << "peut-etre"
                                     << "true" << true;
    QTest::newRow("switch: false") << tls << "false"
                                   << "false" << false;
    QTest::newRow("switch: 0") << tls << "0"
                               << "false" << false;
    const QString chatTimeout = QStringLiteral("assistant/timeoutMs");
    QTest::newRow("assistant time-out: letters") << chatTimeout << "2min"
                                                 << "120000" << true;
    QTest::newRow("assistant time-out: a minute") << chatTimeout << "60000"
                                                  << "60000" << false;
    QTest::newRow("assistant model") << QStringLiteral("assistant/model") << "llama-3.3-70b"
                                     << "llama-3.3-70b" << false;
    QTest::newRow("assistant founder share") << QStringLiteral("assistant/founder2Share") << "40 %"
                                             << "40 %" << false;
    QTest::newRow("documents domain") << QStringLiteral("storage/serviceDomain") << "r2.example.com"
                                      << "r2.example.com" << false;
    const QString password = QStringLiteral("accounts/initialPassword");
    QTest::newRow("initial password: four digits") << password << "1234"
                                                   << "" << true;
    QTest::newRow("initial password: nine digits") << password << "123456789"
                                                   << "" << true;
    QTest::newRow("initial password: letters") << password << "abcdefgh"
                                               << "" << true;
    QTest::newRow("initial password: eight digits") << password << "48213570"
                                                    << "48213570" << false;
}

void TestSettings::valuesAreChecked()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, used);
    QFETCH(bool, named);
    QTemporaryDir dir;
    const QString section = key.section(u'/', 0, 0);
    const QString name = key.section(u'/', 1);
    const QString path = settingsFile(dir, QStringLiteral("settings.ini"),
                                      QStringLiteral("[%1]\n%2=%3\n").arg(section, name, text).toUtf8());

    const InstallationSettings settings = InstallationSettings::fromFile(path);
    QCOMPARE(fieldOf(settings, key), used);
    QCOMPARE(settings.problems.size(), named ? 1 : 0);
    if (named) {
        const QString message = settings.problems.first();
        QVERIFY2(message.contains(key) && message.contains(path), qPrintable(message));
        // A secret is named, never shown.
        QCOMPARE(message.contains(text), key != QLatin1String("accounts/initialPassword"));
    }
}

void TestSettings::silentRequestsEndWithinTheirBound()
{
    // A server that takes every request and never answers. Each setting's
    // request must end by its time-out: the default for the values that do
    // not read (1.5 s here instead of 30 s), 2 s for "2000". The four run at
    // once.
    LocalHttpServer silent([](const RecordedRequest &) {
        CannedAnswer never;
        never.mode = CannedAnswer::Mode::Silent;
        return never;
    });
    QTemporaryDir dir;
    StubAccounts accounts;
    const QStringList texts{QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("99999999999"),
                            QStringLiteral("2000")};
    InstallationSettings defaults;
    defaults.requestTimeoutMs = 1500;
    std::vector<std::unique_ptr<FirestoreRestDatabase>> databases;
    std::vector<QCoro::Task<Timed>> running;
    QList<int> bounds;
    for (const QString &text : texts) {
        const QString path =
            settingsFile(dir, text + QStringLiteral(".ini"),
                         QStringLiteral("[cloud]\nprojectId=demo-brivane\nfirestoreBaseUrl=%1\nrequestTimeoutMs=%2\n")
                             .arg(silent.baseUrl(), text)
                             .toUtf8());
        const InstallationSettings settings = InstallationSettings::fromFile(path, defaults);
        bounds.append(settings.requestTimeoutMs);
        databases.push_back(std::make_unique<FirestoreRestDatabase>(settings, accounts));
        running.push_back(timedGet(databases.back().get()));
    }
    // Settings made in code, unchecked: the client still keeps a time-out,
    // the default 30 s.
    QCOMPARE(HttpClient::boundedTimeoutMs(0), 30000);
    QCOMPARE(HttpClient::boundedTimeoutMs(-1), 30000);
    QCOMPARE(HttpClient::boundedTimeoutMs(600001), 30000);
    QCOMPARE(HttpClient::boundedTimeoutMs(600000), 600000);

    QCOMPARE(bounds, (QList<int>{1500, 1500, 1500, 2000}));
    for (size_t i = 0; i < running.size(); ++i) {
        const Timed timed = await(std::move(running[i]));
        const int bound = bounds.at(qsizetype(i));
        QVERIFY2(timed.failure.startsWith(QStringLiteral("unavailable: The request timed out.")),
                 qPrintable(timed.failure));
        // Qt's transfer timer is coarse (up to 5 % early), so the lower
        // bound leaves it that much.
        QVERIFY2(timed.elapsedMs >= bound * 94 / 100 && timed.elapsedMs <= bound + 5000,
                 qPrintable(QStringLiteral("request %1: %2 ms").arg(i).arg(timed.elapsedMs)));
    }
    QCOMPARE(silent.requests.size(), 4);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
