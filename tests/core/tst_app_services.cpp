// Opening the services of a run from the installation settings: the
// embedded default in a data folder, a damaged data file, incomplete and
// complete cloud options, and no shared password for provisioned logins.
#include "services/app_services.h"
#include "backends/cloud/firebase_accounts.h"
#include "backends/embedded/local_accounts.h"
#include "support/event_drain.h"
#include "support/test_backends.h"

#include "base/task_utils.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

class TestAppServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoModeFailsEveryAction();
    void timeLimit();
    void embeddedDefault()
    {
        QTemporaryDir dir;
        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        const QString settingsFile = dir.filePath("settings.ini");
        auto services = AppServices::open(settings, settingsFile);
        QVERIFY(services->freshInstallation()); // nobody can be signed in yet
        QVERIFY(dynamic_cast<LocalAccounts *>(services->backends().accounts));
        QVERIFY(services->backends().database && services->backends().storage && services->backends().images);
        QVERIFY(QFile::exists(dir.filePath("brivane.sqlite")));

        // A first start hands out no shared password: each login made for
        // a founder or a partner gets its own.
        services.reset();
        QVERIFY(InstallationSettings::fromFile(settingsFile).initialPassword.isEmpty());
        // The file names no data folder: keep the test's own, never the
        // user's.
        InstallationSettings reread = InstallationSettings::fromFile(settingsFile);
        reread.embeddedDataDir = dir.path();
        auto again = AppServices::open(reread, settingsFile);
        QVERIFY(!again->freshInstallation());
        QVERIFY(again->backends().initialPassword().isEmpty());
    }

    void secondOpenOnOneFolderRefuses()
    {
        QTemporaryDir dir;
        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        settings.initialPassword = "12345678";
        const QString settingsFile = dir.filePath("settings.ini");
        auto first = AppServices::open(settings, settingsFile);

        QString code, text;
        try {
            AppServices::open(settings, settingsFile);
        } catch (const Failure &f) {
            code = f.code();
            text = f.text();
        }
        QCOMPARE(code, QStringLiteral("already-open"));
        QVERIFY2(text.startsWith(
                     QStringLiteral("Brivane Vedureve est d\u00e9j\u00e0 ouvert sur ce dossier de donn\u00e9es")),
                 qPrintable(text));
        // The folder's path whole, on a line of its own.
        QCOMPARE(text.split(u'\n').value(1), QDir::toNativeSeparators(dir.path()));
        // The first run keeps its backends; once it ends the folder opens.
        QVERIFY(first->backends().database && first->backends().storage && first->backends().images);
        first.reset();
        QVERIFY(AppServices::open(settings, settingsFile));

        // Another folder is another program's business.
        QTemporaryDir other;
        InstallationSettings elsewhere = settings;
        elsewhere.embeddedDataDir = other.path();
        auto one = AppServices::open(settings, settingsFile);
        QVERIFY(AppServices::open(elsewhere, other.filePath("settings.ini")));
    }

    void lockOfAProgramThatDiedIsTakenOver()
    {
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("brivane.lock");
        // The lock file a program leaves when it is killed: its own lines,
        // with the id of a process that has ended.
        QByteArray lines;
        {
            QLockFile lock(lockPath);
            QVERIFY(lock.tryLock(0));
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            lines = f.readAll();
        }
        QProcess gone;
        gone.start("sleep", {"0"});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        lines = QByteArray::number(pid) + lines.mid(lines.indexOf('\n'));
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines);
        f.close();

        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        settings.initialPassword = "12345678";
        QVERIFY(AppServices::open(settings, dir.filePath("settings.ini")));
    }

    void damagedDataFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("brivane.sqlite");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray garbage("SQLite format 3\0 but not really a database at all", 49);
        f.write(garbage.repeated(100));
        f.close();
        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        settings.initialPassword = "12345678";
        QVERIFY_THROWS_EXCEPTION(Failure, AppServices::open(settings, dir.filePath("settings.ini")));
        // Opened in two steps (start-up), the refusal comes at the second.
        auto opening = AppServices::begin(settings, dir.filePath("settings.ini"));
        QVERIFY_THROWS_EXCEPTION(Failure, opening->finishOpening());
        opening.reset();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), garbage.repeated(100));
    }

    // A first start opens its services without waiting for the new
    // database: it is made once released (after the first screen), or as
    // soon as any work reaches it, and a failure to make it is reported.
    void firstStartMakesItsDatabaseWhenReleased()
    {
        QTemporaryDir dir;
        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        const QString settingsFile = dir.filePath("settings.ini");
        const QString path = dir.filePath("brivane.sqlite");

        // Work reaching the store makes it at once.
        {
            auto services = AppServices::begin(settings, settingsFile);
            services->finishOpening();
            QVERIFY(services->freshInstallation());
            QCOMPARE(QFileInfo(path).size(), 0);
            QVERIFY(services->backends().accounts && !services->backends().accounts->currentUser());
            auto signUp = services->backends().accounts->signUp("owner@example.com", "a long pass phrase");
            QCoro::waitFor(signUp);
            QVERIFY(services->backends().accounts->currentUser());
        }
        QVERIFY(QFileInfo(path).size() > 0);
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));

        // Released after the first screen: made, nothing reported.
        {
            auto services = AppServices::begin(settings, settingsFile);
            services->finishOpening();
            QObject context;
            bool failed = false;
            services->releaseStore(&context, [&](const std::exception_ptr &) { failed = true; });
            QTRY_VERIFY(QFileInfo(path).size() > 0);
            drainEvents();
            QVERIFY(!failed);
        }

        // A data file that turned bad before it was made: reported, and
        // left as it is.
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        auto services = AppServices::begin(settings, settingsFile);
        services->finishOpening();
        const QByteArray garbage("not a database", 14);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
        f.close();
        QObject context;
        QString reason;
        services->releaseStore(&context, [&](const std::exception_ptr &error) {
            try {
                std::rethrow_exception(error);
            } catch (const Failure &e) {
                reason = e.text();
            }
        });
        QTRY_VERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(QStringLiteral("n'est pas une base de cette application")), qPrintable(reason));
        services.reset();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), garbage);
    }

    void cloudOptions()
    {
        QTemporaryDir dir;
        InstallationSettings settings;
        settings.embeddedDataDir = dir.path();
        settings.projectId = "demo-brivane";
        QString failure;
        try {
            AppServices::open(settings, dir.filePath("settings.ini"));
        } catch (const Failure &f) {
            failure = f.text();
        }
        QCOMPARE(failure,
                 QStringLiteral("The cloud project's options are incomplete: apiKey, appId, messagingSenderId"));

        settings.apiKey = "AIzaSy-not-a-real-key-000000000000000000";
        settings.appId = "1:123:web:abc";
        settings.messagingSenderId = "123";
        settings.authBaseUrl = "http://127.0.0.1:1/identitytoolkit.googleapis.com";
        auto services = AppServices::open(settings, dir.filePath("settings.ini"));
        QVERIFY(dynamic_cast<FirebaseAccounts *>(services->backends().accounts));
        QVERIFY(!services->backends().settings.describe().contains(settings.apiKey));
    }
};

namespace {
QCoro::Task<int> answerAfter(int ms, bool fail)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    if (fail)
        throw Failure(QStringLiteral("lookup failed"));
    co_return 42;
}
} // namespace

void TestAppServices::demoModeFailsEveryAction()
{
    auto services = AppServices::openDemo(InstallationSettings{});
    QVERIFY(!services->auth().isSignedIn());
    QCOMPARE(failureOf(services->auth().signInWithEmailAndPassword("a@b.co", "secret1")),
             QStringLiteral("An error occurred: The cloud project is not connected (demo mode)."));
    QVERIFY(
        failureOf(services->firestore().getPartners("ent1")).startsWith(QStringLiteral("Failed to get partners: ")));
}

void TestAppServices::timeLimit()
{
    using namespace std::chrono_literals;
    QCOMPARE(await(withTimeout(answerAfter(10, false), 2000ms)), std::optional<int>(42));
    QCOMPARE(await(withTimeout(answerAfter(500, false), 30ms)), std::nullopt);
    QCOMPARE(failureOf(withTimeout(answerAfter(10, true), 2000ms)), QStringLiteral("lookup failed"));
}

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"
