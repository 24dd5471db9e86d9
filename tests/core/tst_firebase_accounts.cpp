// The cloud accounts against the Firebase Authentication emulator
// (BV_TEST_AUTH_EMULATOR=host:port; those tests are skipped without it), and
// against a small scripted server for the answers the emulator never gives:
// other refusals, unreadable answers, silence and a closed port. Also the
// keychain store's fallback file and the secrecy of keys, passwords and
// tokens.
#include "services/auth_service.h"
#include "backends/cloud/firebase_accounts.h"
#include "support/local_http_server.h"
#include "backends/embedded/local_accounts.h"
#include "support/failure_code.h"
#include "support/test_backends.h"
#include "support/event_drain.h"
#include "backends/cloud/token_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// Sent with every request. secretsStayOutOfLogsAndFailures looks for this exact text in every log
// line and failure message, so it must stay nonempty and distinctive.
const QString kApiKey = QStringLiteral("test-api-key-not-secret");
// The password of the accounts made here. It is longer than the five-character passwords that the
// refusal rows expect to be refused as weak.
const QString kPassword = QStringLiteral("Tr3s-Secret-Alice");

// Gives a fresh address for each call, such as "alice-" plus the first 16 hex digits of a new
// UUID. Sign-ups then never find an address taken by another test or an earlier run against the
// same emulator.
QString uniqueEmail(const QString &who)
{
    return QStringLiteral("%1-%2@brivane.test").arg(who, QUuid::createUuid().toString(QUuid::Id128).left(16));
}

// Empty when the variable is unset. REQUIRE_EMULATOR and init both test for that to decide whether
// the emulator is used.
QString emulator() { return qEnvironmentVariable("BV_TEST_AUTH_EMULATOR"); }

// The account a session is of, whenever it began: a new sign-in of the same
// account starts a later session (the emulator counts in whole seconds).
std::optional<AuthUser> account(std::optional<AuthUser> user)
{
    // Only the session start is cleared, so comparing two results compares every other field of
    // the account.
    if (user)
        user->signedInAt = 0;
    return user;
}

// Both base URLs point at the emulator's host:port, with the service host name as a path prefix.
// Requests to either service then reach the one emulator.
InstallationSettings emulatorSettings()
{
    InstallationSettings s;
    s.projectId = QStringLiteral("demo-brivane");
    s.apiKey = kApiKey;
    s.authBaseUrl = QStringLiteral("http://%1/identitytoolkit.googleapis.com").arg(emulator());
    s.secureTokenBaseUrl = QStringLiteral("http://%1/securetoken.googleapis.com").arg(emulator());
    // Ten seconds per request, more than the scripted tests allow. The emulator answers real
    // requests.
    s.requestTimeoutMs = 10000;
    return s;
}

// Points auth and token requests at one base URL, so a single scripted server or a closed port
// receives both kinds. brokenAnswers lowers the timeout to 800 ms so that silent answers fail
// quickly.
InstallationSettings settingsFor(const QString &base, int timeoutMs = 3000)
{
    InstallationSettings s;
    s.projectId = QStringLiteral("demo-brivane");
    s.apiKey = kApiKey;
    s.authBaseUrl = base;
    s.secureTokenBaseUrl = base;
    s.requestTimeoutMs = timeoutMs;
    return s;
}

// A local address where nothing listens.
QString closedPortBase() { return QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort()); }

// A loopback server that answers the n-th request with the n-th reply of
// its script (the last one again once the script is used up).
class ScriptedServer : public LocalHttpServer {
public:
    // One scripted answer. The defaults give a 200 with an empty body and a JSON content type.
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=UTF-8";
        bool silent = false;   // never answers
        bool cutShort = false; // announces more than it sends, then hangs up
    };
    // The script, read at each request rather than copied at start. A test may therefore change it
    // after the server exists, as brokenAnswers does with removeFirst before any request.
    QList<Reply> replies;
    // Holds one entry per request served, in order. Tests use its size to check how many requests
    // a call made.
    QList<QByteArray> requests; // the request line of each request served

    ScriptedServer()
        : LocalHttpServer([this](const RecordedRequest &r) {
              // Recording comes first because the index below depends on requests.size() including
              // this request.
              requests.append(r.method + ' ' + r.target + " HTTP/1.1");
              // Choosing the reply: requests already holds this request, so its size is this
              // request's 1-based number. With replies [A, B], the first request picks min(1, 2) -
              // 1 = 0, which is A. The second picks index 1, which is B. The third picks min(3, 2)
              // - 1 = 1, which is B again. An empty script answers every request with a default
              // Reply: status 200 with an empty JSON body.
              const Reply reply = replies.isEmpty() ? Reply{} : replies.at(qMin(requests.size(), replies.size()) - 1);
              // Status, content type and body are copied from the reply. When both flags are set,
              // silent takes precedence over cutShort.
              CannedAnswer canned{reply.status, reply.contentType, reply.body};
              if (reply.silent)
                  canned.mode = CannedAnswer::Mode::Silent;
              else if (reply.cutShort)
                  canned.mode = CannedAnswer::Mode::CutShort;
              return canned;
          })
    {
    }

    // Exposes the server's base URL for settingsFor.
    QString base() const { return baseUrl(); }
};

// Builds a reply from a status and a body, keeping the default JSON content type.
ScriptedServer::Reply json(int status, const QByteArray &body)
{
    ScriptedServer::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// Builds a 400 error body with the message both at error.message and in errors[0].message. The
// message goes in as is, so it must hold no quote or backslash for the body to stay valid JSON.
// The rows of serviceRefusalsOnAScriptedServer_data keep to that.
ScriptedServer::Reply serviceError(const QString &message)
{
    const QByteArray m = message.toUtf8();
    return json(400, "{\"error\":{\"code\":400,\"message\":\"" + m + "\",\"errors\":[{\"message\":\"" + m
                         + "\",\"reason\":\"invalid\",\"domain\":\"global\"}]}}");
}

// These tokens come back from fakeSignIn. tokensThatComeWithANewPasswordAreKept compares the
// stored refresh token with kFakeRefreshToken.
const QByteArray kFakeIdToken = "fake-id-token-7f3a0c";
const QByteArray kFakeRefreshToken = "fake-refresh-token-91c2d4";

// A successful password sign-in answer for fake-uid with expiresIn of 3600 seconds. Scripted tests
// put it first to get a session before the reply under test.
ScriptedServer::Reply fakeSignIn()
{
    return json(200, "{\"kind\":\"identitytoolkit#VerifyPasswordResponse\",\"localId\":\"fake-uid\","
                     "\"email\":\"fake@brivane.test\",\"displayName\":\"\",\"idToken\":\""
                         + kFakeIdToken + "\",\"registered\":true,\"refreshToken\":\"" + kFakeRefreshToken
                         + "\",\"expiresIn\":\"3600\"}");
}

} // namespace

// The do/while(false) makes the macro one statement after an if. QSKIP returns from the test
// function, so the macro must come before anything that uses m_accounts, which is null without the
// emulator.
#define REQUIRE_EMULATOR()                                                                                             \
    do {                                                                                                               \
        if (emulator().isEmpty())                                                                                      \
            QSKIP("BV_TEST_AUTH_EMULATOR is not set");                                                                 \
    } while (false)

// Each test gets a fresh token file from init and, when the emulator is set, a FirebaseAccounts
// opened over it. cleanup destroys the accounts before the store they were given.
class TestFirebaseAccounts : public QObject {
    Q_OBJECT

private:
    // Holds every token file made by newStore. It is removed with the fixture.
    QTemporaryDir m_dir;
    // Starts at the real time and moves only when a test advances it. Expiry checks can therefore
    // compare exactly with now() plus 3600 seconds.
    FixedClock m_clock{DateTime::fromMillisecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch())};
    // The store of the current test, recreated in init and handed by reference to every instance
    // that open() builds over it.
    std::unique_ptr<FileTokenStore> m_store;
    std::unique_ptr<FirebaseAccounts> m_accounts;
    // Set by open(). With an empty store, signUpSignOutSignIn expects exactly one signal.
    int m_startupSignals = 0;

    // A random file name gives each store its own empty file, so two instances in one test never
    // share a session unless given the same store.
    std::unique_ptr<FileTokenStore> newStore()
    {
        return std::make_unique<FileTokenStore>(m_dir.filePath(QUuid::createUuid().toString(QUuid::Id128) + ".token"));
    }

    // A new instance over the store, once its starting state is known;
    // m_startupSignals counts the signals of its start.
    std::unique_ptr<FirebaseAccounts> open(const InstallationSettings &settings, TokenStore &store)
    {
        auto accounts = std::make_unique<FirebaseAccounts>(settings, store, m_clock);
        // The spy is attached only after construction, yet the tests expect one start signal here.
        // The starting state is therefore announced later from the event loop, not inside the
        // constructor.
        QSignalSpy started(accounts.get(), &AccountsBackend::authStateChanged);
        // The result is not checked. Against a closed port the signal may come only after the
        // request fails, which can take up to the timeout.
        started.wait(15000);
        // A short extra wait lets a second, late start signal be counted, so a count of 1 means
        // exactly one.
        QTest::qWait(30);
        m_startupSignals = int(started.count());
        return accounts;
    }

    // The new instance is built before the old one is released, so both briefly exist over the
    // same store. The old one is destroyed by the assignment.
    void reopen() { m_accounts = open(emulatorSettings(), *m_store); }

    // Empty when nobody is signed in.
    QString signedInUid() const { return m_accounts->currentUser() ? m_accounts->currentUser()->uid : QString(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Every store file lives in m_dir, so nothing can run without it.
        QVERIFY(m_dir.isValid());
        // No keychain service in the tests: the keychain store must fall
        // back to its file.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brivane-test-bus");
    }

    // Runs before every test function and every data row.
    void init()
    {
        m_store = newStore();
        // Without the emulator m_accounts stays null. Tests that need it skip, and the scripted
        // tests build their own instance.
        if (!emulator().isEmpty())
            reopen();
    }

    // The accounts are reset first so they never outlive the store they were given.
    void cleanup()
    {
        m_accounts.reset();
        m_store.reset();
    }

    // One account through a full cycle. Each step must emit exactly one signal and leave the store
    // holding a token, or empty after sign-out.
    void signUpSignOutSignIn()
    {
        REQUIRE_EMULATOR();
        // A start with an empty store announces "nobody signed in" once.
        QCOMPARE(m_startupSignals, 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        const QString email = uniqueEmail(QStringLiteral("alice"));
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);

        // An empty code means the task succeeded.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(email, kPassword)), QString());
        QCOMPARE(changes.count(), 1);
        const auto user = m_accounts->currentUser();
        QVERIFY(user && !user->uid.isEmpty());
        QCOMPARE(user->email, std::optional<QString>(email));
        QCOMPARE(user->displayName, std::nullopt);
        QVERIFY(!m_store->read().isEmpty());
        // A JWT has three dot-separated parts, hence two dots.
        QCOMPARE(await(m_accounts->idToken()).count(QLatin1Char('.')), 2); // a JWT
        // The fixed clock has not moved, so the expiry is exactly now plus the answer's 3600
        // seconds.
        QCOMPARE(m_accounts->idTokenExpiry(), std::optional(m_clock.now().addMilliseconds(3600 * 1000)));

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(m_store->read(), QString());
        // Without a session, asking for a token fails instead of returning an empty string.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->idToken()), QStringLiteral("no-current-user"));

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(email, kPassword)), QString());
        QCOMPARE(changes.count(), 3);
        // The new sign-in may start a later session, so only the account fields are compared.
        QCOMPARE(account(m_accounts->currentUser()), account(user));
        QVERIFY(m_accounts->currentUser()->signedInAt >= user->signedInAt);
        QVERIFY(!m_store->read().isEmpty());
    }

    // What the emulator reports (e-mail enumeration protection is off in
    // it): EMAIL_NOT_FOUND and INVALID_PASSWORD, MISSING_PASSWORD and
    // MISSING_EMAIL for empty fields, EMAIL_NOT_FOUND also for a reset to a
    // malformed address.
    void refusals_data()
    {
        // The email column takes a literal address or one of the two placeholders that refusals
        // replaces.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email"); // "known" and "unknown" stand for addresses made here
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");

        QTest::newRow("sign-in wrong password") << "signIn"
                                                << "known"
                                                << "not-the-one"
                                                << "wrong-password";
        QTest::newRow("sign-in unknown e-mail") << "signIn"
                                                << "unknown" << kPassword << "user-not-found";
        // An empty password at sign-in gives wrong-password, not a separate missing-password code.
        QTest::newRow("sign-in empty password") << "signIn"
                                                << "known"
                                                << ""
                                                << "wrong-password";
        QTest::newRow("sign-in malformed e-mail") << "signIn"
                                                  << "alice.brivane.test" << kPassword << "invalid-email";
        QTest::newRow("sign-in empty e-mail") << "signIn"
                                              << "" << kPassword << "invalid-email";
        QTest::newRow("sign-up taken") << "signUp"
                                       << "known"
                                       << "another1"
                                       << "email-already-in-use";
        // Five characters is the longest password refused as weak here. kPassword and "secret1"
        // pass.
        QTest::newRow("sign-up five characters") << "signUp"
                                                 << "unknown"
                                                 << "12345"
                                                 << "weak-password";
        QTest::newRow("sign-up empty password") << "signUp"
                                                << "unknown"
                                                << ""
                                                << "weak-password";
        QTest::newRow("sign-up malformed e-mail") << "signUp"
                                                  << "bob@"
                                                  << "secret1"
                                                  << "invalid-email";
        QTest::newRow("sign-up empty e-mail") << "signUp"
                                              << ""
                                              << "secret1"
                                              << "invalid-email";
        // Accounts made apart are refused with the same codes as sign-up.
        QTest::newRow("apart taken") << "createUserApart"
                                     << "known"
                                     << "another1"
                                     << "email-already-in-use";
        QTest::newRow("apart weak") << "createUserApart"
                                    << "unknown"
                                    << "abc"
                                    << "weak-password";
        QTest::newRow("reset unknown") << "sendPasswordResetEmail"
                                       << "unknown"
                                       << ""
                                       << "user-not-found";
        QTest::newRow("reset malformed") << "sendPasswordResetEmail"
                                         << "bob"
                                         << ""
                                         << "user-not-found";
    }

    // Each row makes its own known account apart, so the instance starts every row with nobody
    // signed in.
    void refusals()
    {
        REQUIRE_EMULATOR();
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);

        const QString known = uniqueEmail(QStringLiteral("known"));
        // createUserApart yields the new account's uid, which is nonempty on success.
        QVERIFY(!await(m_accounts->createUserApart(known, kPassword)).isEmpty());
        if (email == QLatin1String("known"))
            email = known;
        else if (email == QLatin1String("unknown"))
            email = uniqueEmail(QStringLiteral("unknown"));

        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QString actual;
        // Any operation name not matched here falls to the password reset, which takes no
        // password.
        if (operation == QLatin1String("signIn"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->signIn(email, password));
        else if (operation == QLatin1String("signUp"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->signUp(email, password));
        else if (operation == QLatin1String("createUserApart"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->createUserApart(email, password));
        else
            actual = codeOf(Failure::Domain::Auth, m_accounts->sendPasswordResetEmail(email));
        // A refusal must leave everything as it was: no user, no signal and nothing stored.
        QCOMPARE(actual, code);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_store->read(), QString());
    }

    // Succeeds with an empty code, and checks only that no failure comes back.
    void resetOfAKnownAddress()
    {
        REQUIRE_EMULATOR();
        const QString email = uniqueEmail(QStringLiteral("forgetful"));
        QVERIFY(!await(m_accounts->createUserApart(email, kPassword)).isEmpty());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->sendPasswordResetEmail(email)), QString());
    }

    // Sensitive changes need a recent sign-in of the same account. The test covers the refusals
    // before and after sign-in, then checks that the new password holds and that other accounts
    // keep theirs.
    void passwordChangeAfterReauthentication()
    {
        REQUIRE_EMULATOR();
        const QString alice = uniqueEmail(QStringLiteral("alice"));
        const QString bob = uniqueEmail(QStringLiteral("bob"));
        // Without a session, both calls refuse before reaching the service.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(alice, kPassword)),
                 QStringLiteral("no-current-user"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("whatever1"))),
                 QStringLiteral("no-current-user"));

        // A second account made apart, whose credentials are tried against alice's session below.
        QVERIFY(!await(m_accounts->createUserApart(bob, QStringLiteral("bob-secret"))).isEmpty());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(alice, kPassword)), QString());
        const auto user = m_accounts->currentUser();
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(alice, QStringLiteral("not-the-one"))),
                 QStringLiteral("wrong-password"));
        // The right credentials of another account do not switch sessions. They are refused as a
        // mismatch.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(bob, QStringLiteral("bob-secret"))),
                 QStringLiteral("user-mismatch"));
        // An address with no account at all is also a mismatch, not user-not-found.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->reauthenticate(uniqueEmail(QStringLiteral("nobody")), kPassword)),
                 QStringLiteral("user-mismatch"));
        // None of these refusals touched the session.
        QCOMPARE(m_accounts->currentUser(), user);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(alice, kPassword)), QString());

        // "short" has five characters, as does "12345" in the refusal table, so it is refused as
        // weak. An empty password is refused the same way.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("short"))),
                 QStringLiteral("weak-password"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QString())), QStringLiteral("weak-password"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("new-alice-secret"))),
                 QString());
        // The same account, its session begun at the new sign-in.
        QCOMPARE(account(m_accounts->currentUser()), account(user));
        QVERIFY(m_accounts->currentUser()->signedInAt >= user->signedInAt);
        // The session's tokens were replaced without any sign-out or sign-in signal.
        QCOMPARE(changes.count(), 0);
        // The tokens that came with the new password serve on.
        const auto reauthenticated = m_accounts->currentUser();
        // reopen restores the session from the stored token, and the restore must leave the store
        // as it was.
        const QString stored = m_store->read();
        reopen();
        QCOMPARE(m_accounts->currentUser(), reauthenticated);
        QCOMPARE(m_store->read(), stored);

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        // The old password no longer opens the account.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(alice, kPassword)), QStringLiteral("wrong-password"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(alice, QStringLiteral("new-alice-secret"))),
                 QString());
        // Changing alice's password left bob's account alone.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("bob-secret"))), QString());
    }

    // The display name lives with the account at the service, not only in this instance.
    void displayNameFollowsTheAccount()
    {
        REQUIRE_EMULATOR();
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Alice"))),
                 QStringLiteral("no-current-user"));
        const QString email = uniqueEmail(QStringLiteral("alice"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(email, kPassword)), QString());
        // Accented letters check that the name survives the round trip unchanged.
        const QString name = QStringLiteral("Alice Éloïse Martin");
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(name)), QString());
        QCOMPARE(m_accounts->currentUser()->displayName, std::optional(name));

        reopen();
        // After reopen the name comes from the service, since the store only holds a token.
        QCOMPARE(m_accounts->currentUser()->displayName, std::optional(name));
        // A fresh sign-in has it too (the emulator's answer leaves it out).
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(email, kPassword)), QString());
        QCOMPARE(m_accounts->currentUser()->displayName, std::optional(name));

        // An empty name removes it, which reads back as no name at all, both now and after a
        // restore.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QString())), QString());
        QCOMPARE(m_accounts->currentUser()->displayName, std::nullopt);
        reopen();
        QVERIFY(m_accounts->currentUser());
        QCOMPARE(m_accounts->currentUser()->displayName, std::nullopt);
    }

    // The deletion ends the session with one signal and clears the store. The account is gone from
    // the service afterwards.
    void deletingTheCurrentUser()
    {
        REQUIRE_EMULATOR();
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteCurrentUser()), QStringLiteral("no-current-user"));
        const QString email = uniqueEmail(QStringLiteral("alice"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(email, kPassword)), QString());
        // The spy starts after the sign-up, so only the deletion's signal is counted.
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteCurrentUser()), QString());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(m_store->read(), QString());
        // The address now belongs to nobody.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(email, kPassword)), QStringLiteral("user-not-found"));
    }

    // Creating and deleting other accounts must not disturb the signed-in one. The exception is
    // deleting the signed-in account itself.
    void accountsCreatedApartLeaveTheSessionAlone()
    {
        REQUIRE_EMULATOR();
        const QString alice = uniqueEmail(QStringLiteral("alice"));
        const QString bob = uniqueEmail(QStringLiteral("bob"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(alice, kPassword)), QString());
        const auto user = m_accounts->currentUser();
        // Kept to prove that the session's id token is unchanged after the work done apart.
        const QString token = await(m_accounts->idToken());
        const QString stored = m_store->read();
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);

        // Done with a session open, yet the uid returned is bob's own.
        const QString bobUid = await(m_accounts->createUserApart(bob, QStringLiteral("bob-secret")));
        QVERIFY(!bobUid.isEmpty() && bobUid != user->uid);
        // Any signal queued by the work apart is delivered before the count is checked.
        drainEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_accounts->currentUser(), user);
        QCOMPARE(await(m_accounts->idToken()), token);
        QCOMPARE(m_store->read(), stored);

        // A wrong password is reported first. With correct credentials of a different account, the
        // uid does not match and nothing is deleted.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, bob, QStringLiteral("wrong-one"))),
                 QStringLiteral("wrong-password"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, alice, kPassword)),
                 QStringLiteral("user-mismatch"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, bob, QStringLiteral("bob-secret"))),
                 QString());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_accounts->currentUser(), user);
        QCOMPARE(await(m_accounts->idToken()), token);
        QCOMPARE(m_store->read(), stored);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->createUserApart(bob, QStringLiteral("bob-again"))),
                 QString()); // the address is free

        // Deleting the signed-in account this way ends its session.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(user->uid, alice, kPassword)), QString());
        // Deleting the signed-in account this way emits one signal, like deleteCurrentUser.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(m_store->read(), QString());
    }

    // At start a stored token is only a candidate. The tests show the outcomes when the service
    // confirms it, gives no answer, or refuses it.
    void sessionIsRestoredFromTheStoredToken()
    {
        REQUIRE_EMULATOR();
        const QString email = uniqueEmail(QStringLiteral("alice"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(email, kPassword)), QString());
        const auto user = m_accounts->currentUser();
        const QString stored = m_store->read();

        // Nobody is signed in until the service has confirmed the token;
        // then one signal.
        m_accounts.reset();
        // The instance is built directly, not through open(), so its state can be seen before the
        // first signal.
        m_accounts = std::make_unique<FirebaseAccounts>(emulatorSettings(), *m_store, m_clock);
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        // At most one restore round trip is allowed for, within 15 seconds.
        QVERIFY(changes.wait(15000));
        QTest::qWait(30);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_accounts->currentUser(), user);
        QVERIFY(!await(m_accounts->idToken()).isEmpty());
        // The restored session's tokens are accepted by the service.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Alice"))), QString());

        // Without an answer the token is kept for the next run.
        m_accounts.reset();
        // A closed port gives no answer, so the start ends with nobody signed in but the token
        // still stored.
        m_accounts = open(settingsFor(closedPortBase()), *m_store);
        QCOMPARE(m_startupSignals, 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(m_store->read(), stored);

        // A token the service refuses is forgotten.
        QVERIFY(m_store->write(QStringLiteral("not-a-refresh-token")));
        reopen();
        QCOMPARE(m_startupSignals, 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(m_store->read(), QString());
    }

    // A sign-in begun while the restore is still running must decide the final session.
    void signInDuringTheRestoreWins()
    {
        REQUIRE_EMULATOR();
        const QString alice = uniqueEmail(QStringLiteral("alice"));
        const QString bob = uniqueEmail(QStringLiteral("bob"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(alice, kPassword)), QString());
        QVERIFY(!await(m_accounts->createUserApart(bob, QStringLiteral("bob-secret"))).isEmpty());

        m_accounts.reset();
        // Built directly so the sign-in below starts before the restore has finished.
        m_accounts = std::make_unique<FirebaseAccounts>(emulatorSettings(), *m_store, m_clock);
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("bob-secret"))), QString());
        // The sign-in's signal and the restore's, which ends before or after.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 15000);
        QCOMPARE(m_accounts->currentUser()->email, std::optional(bob));
        reopen();
        // The stored token is bob's too, since a fresh start restores him.
        QCOMPARE(m_accounts->currentUser()->email, std::optional(bob));
    }

    // idToken renews a token that is about to expire without any auth signal.
    void idTokenIsRenewedBeforeItExpires()
    {
        REQUIRE_EMULATOR();
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(uniqueEmail(QStringLiteral("alice")), kPassword)),
                 QString());
        // The expiry is one hour after the sign-up, counted on the fixed clock.
        const DateTime first = *m_accounts->idTokenExpiry();
        QCOMPARE(first, m_clock.now().addMilliseconds(3600 * 1000));

        // 3600 - 54 × 60 = 360 seconds remain, which is not yet close enough to renew: the same
        // token, the same expiry.
        m_clock.advanceMilliseconds(54 * 60 * 1000); // six minutes left
        const QString token = await(m_accounts->idToken());
        QCOMPARE(*m_accounts->idTokenExpiry(), first);

        // After 56 minutes, 240 seconds remain. That is close enough, so the token is renewed, and
        // the new expiry is an hour after the moved clock. The threshold lies between four and six
        // minutes.
        m_clock.advanceMilliseconds(2 * 60 * 1000); // four minutes left
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        const QString renewed = await(m_accounts->idToken());
        QCOMPARE(*m_accounts->idTokenExpiry(), m_clock.now().addMilliseconds(3600 * 1000));
        QCOMPARE(renewed.count(QLatin1Char('.')), 2);
        // A renewal is not a change of who is signed in.
        QCOMPARE(changes.count(), 0);
        // The renewed token is accepted.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Renewed"))), QString());
        QVERIFY(!m_store->read().isEmpty());
    }

    // When the service refuses this session's tokens, the session ends at the next call. This
    // holds whether the refusal comes from a renewal or from an update.
    void refusedTokensEndTheSession()
    {
        REQUIRE_EMULATOR();
        auto otherStore = newStore();
        // A second instance with its own store. It deletes the account while this one still
        // believes it is signed in.
        auto other = open(emulatorSettings(), *otherStore);
        for (const QString &renewal : {QStringLiteral("renewal"), QStringLiteral("update")}) {
            const QString email = uniqueEmail(QStringLiteral("alice"));
            QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(email, kPassword)), QString());
            // The account goes away behind this session's back.
            QCOMPARE(codeOf(Failure::Domain::Auth, other->deleteUserApart(signedInUid(), email, kPassword)), QString());
            QVERIFY(m_accounts->currentUser());
            QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
            if (renewal == QLatin1String("renewal")) {
                // One more hour makes the id token expired. idToken must renew it, and the service
                // refuses the refresh for the deleted account.
                m_clock.advanceMilliseconds(3600 * 1000);
                QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->idToken()), QStringLiteral("user-token-expired"));
            } else {
                // The id token is still within its hour here. The update itself is refused because
                // the account is gone.
                QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Ghost"))),
                         QStringLiteral("user-not-found"));
            }
            // Either way: one signal, no user, store cleared.
            QCOMPARE(changes.count(), 1);
            QCOMPARE(m_accounts->currentUser(), std::nullopt);
            QCOMPARE(m_store->read(), QString());
        }
    }

    // Through the accounts service the cloud accounts give the same
    // sentences as the embedded default.
    void sameSentencesAsTheEmbeddedAccounts_data()
    {
        // signedIn says whether the attempt signs the known account in first. An empty email is
        // used by the password changes.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email"); // "known", "unknown" or literal
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("sentence");

        QTest::newRow("sign-in") << "signIn"
                                 << "known" << kPassword << "" << false << "";
        QTest::newRow("wrong password") << "signIn"
                                        << "known"
                                        << "wrong99"
                                        << "" << false << "Incorrect password provided.";
        QTest::newRow("unknown e-mail") << "signIn"
                                        << "unknown" << kPassword << "" << false << "No user found with this email.";
        QTest::newRow("malformed e-mail")
            << "signIn"
            << "pas-une-adresse" << kPassword << "" << false << "The email address is not valid.";
        QTest::newRow("taken") << "signUp"
                               << "known"
                               << "secret1"
                               << "" << false << "An account already exists with this email.";
        QTest::newRow("weak") << "signUp"
                              << "unknown"
                              << "12345"
                              << "" << false << "The password is too weak.";
        QTest::newRow("reset unknown") << "reset"
                                       << "unknown"
                                       << ""
                                       << "" << false << "No user found with this email.";
        // For "change", password is the current one and newPassword the one asked for.
        QTest::newRow("change, wrong current") << "change"
                                               << ""
                                               << "wrong99"
                                               << "new-secret" << true << "Incorrect password provided.";
        QTest::newRow("change, weak new") << "change"
                                          << "" << kPassword << "123" << true << "The password is too weak.";
        // Here the signed-out instance refuses before contacting the service, with the service's
        // own sentence.
        QTest::newRow("change, signed out")
            << "change"
            << "" << kPassword << "new-secret" << false << "Failed to change password: No user logged in";
        QTest::newRow("change") << "change"
                                << "" << kPassword << "new-secret" << true << "";
    }

    // The same row runs through AuthService over both backends, and the sentences are compared.
    void sameSentencesAsTheEmbeddedAccounts()
    {
        REQUIRE_EMULATOR();
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, newPassword);
        QFETCH(bool, signedIn);
        QFETCH(QString, sentence);

        TestBackends embedded;
        // An embedded accounts backend kept in the embedded test directory. The service below
        // talks only to it.
        LocalAccounts local(*embedded.store, embedded.dir.filePath(QStringLiteral("outbox")), embedded.clock);
        local.setHashCost(LocalAccounts::HashCost::Fast);
        embedded.backends.accounts = &local;
        TestBackends cloud;
        // The cloud side reuses this fixture's emulator-backed instance. Its session may therefore
        // carry over between rows.
        cloud.backends.accounts = m_accounts.get();

        // Makes a known account apart in the given backend and optionally signs it in through the
        // service. It then runs the row's operation and returns its failure sentence, which is
        // empty on success.
        const auto attempt = [&](AccountsBackend &accounts, Backends &backends) -> QString {
            AuthService auth(backends);
            const QString known = uniqueEmail(QStringLiteral("known"));
            // The result is not checked. A failure here would show up as a different sentence
            // below.
            await(accounts.createUserApart(known, kPassword));
            if (signedIn)
                await(auth.signInWithEmailAndPassword(known, kPassword));
            // The placeholders become a fresh known or unknown address. Any other text is used as
            // the address itself.
            const QString address = email == QLatin1String("known")     ? known
                                    : email == QLatin1String("unknown") ? uniqueEmail(QStringLiteral("unknown"))
                                                                        : email;
            if (operation == QLatin1String("signIn"))
                return failureOf(auth.signInWithEmailAndPassword(address, password));
            if (operation == QLatin1String("signUp"))
                return failureOf(auth.signUpWithEmailAndPassword(address, password));
            if (operation == QLatin1String("reset"))
                return failureOf(auth.resetPassword(address));
            return failureOf(auth.changePassword(password, newPassword));
        };
        // The emulator answers as a project without e-mail enumeration
        // protection; the embedded accounts answer as one with it: one
        // sentence for an unknown address and a wrong password, and a reset
        // that says nothing about the address.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Three rows differ on the embedded side. A wrong password and an unknown address share
        // one sentence, and a reset to an unknown address succeeds quietly.
        QString embeddedSentence = sentence;
        if (tag == QLatin1String("wrong password") || tag == QLatin1String("unknown e-mail"))
            embeddedSentence = QStringLiteral(
                "An error occurred: The supplied auth credential is incorrect, malformed or has expired.");
        else if (tag == QLatin1String("reset unknown"))
            embeddedSentence = QString();
        QCOMPARE(attempt(local, embedded.backends), embeddedSentence);
        QCOMPARE(attempt(*m_accounts, cloud.backends), sentence);
    }

    // Refusals the emulator does not give, each with the code and the
    // sentence of the accounts service; the ones that end the session do so.
    void serviceRefusalsOnAScriptedServer_data()
    {
        // serviceMessage is the text the scripted server puts in its error body. code and sentence
        // are what the instance and AuthService must turn it into.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("serviceMessage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("endsSession");

        QTest::newRow("enumeration protection")
            << "signIn"
            << "INVALID_LOGIN_CREDENTIALS"
            << "invalid-credential"
            << "An error occurred: The supplied auth credential is incorrect, malformed or has expired." << false;
        QTest::newRow("disabled") << "signIn"
                                  << "USER_DISABLED"
                                  << "user-disabled"
                                  << "This user account has been disabled." << false;
        QTest::newRow("throttled") << "signIn"
                                   << "TOO_MANY_ATTEMPTS_TRY_LATER : Too many unsuccessful login attempts."
                                   << "too-many-requests"
                                   << "Too many attempts. Try again later." << false;
        QTest::newRow("provider off") << "signUp"
                                      << "OPERATION_NOT_ALLOWED"
                                      << "operation-not-allowed"
                                      << "Email/password accounts are not enabled." << false;
        // Text after " : " does not change the code. It is also left out of the sentence.
        QTest::newRow("weak, with detail") << "signUp"
                                           << "WEAK_PASSWORD : Password should be at least 6 characters"
                                           << "weak-password"
                                           << "The password is too weak." << false;
        // An unrecognised reason becomes internal-error. The full message, detail included, is
        // shown after "An error occurred: ".
        QTest::newRow("unknown reason") << "signIn"
                                        << "SOMETHING_NEW : with a detail"
                                        << "internal-error"
                                        << "An error occurred: SOMETHING_NEW : with a detail" << false;
        QTest::newRow("old credential") << "deleteCurrentUser"
                                        << "CREDENTIAL_TOO_OLD_LOGIN_AGAIN"
                                        << "requires-recent-login"
                                        << "An error occurred: This operation is sensitive and requires recent "
                                           "authentication. Log in again before retrying this request."
                                        << false;
        QTest::newRow("token expired") << "updateDisplayName"
                                       << "TOKEN_EXPIRED"
                                       << "user-token-expired"
                                       << "An error occurred: The user's credential is no longer valid. The user "
                                          "must sign in again."
                                       << true;
        QTest::newRow("invalid token") << "deleteCurrentUser"
                                       << "INVALID_ID_TOKEN"
                                       << "user-token-expired"
                                       << "An error occurred: The user's credential is no longer valid. The user "
                                          "must sign in again."
                                       << true;
        // A disabled account seen during a signed-in call ends the session, unlike the same
        // refusal at sign-in.
        QTest::newRow("disabled meanwhile") << "updatePassword"
                                            << "USER_DISABLED"
                                            << "user-disabled"
                                            << "This user account has been disabled." << true;
    }

    // Needs no emulator. Each row scripts at most one successful sign-in and then the refusal
    // under test.
    void serviceRefusalsOnAScriptedServer()
    {
        QFETCH(QString, operation);
        QFETCH(QString, serviceMessage);
        QFETCH(QString, code);
        QFETCH(QString, sentence);
        QFETCH(bool, endsSession);

        ScriptedServer server;
        // Operations that need a session get fakeSignIn as the first reply. The error then answers
        // their own request, and every later one.
        const bool needsSession = operation != QLatin1String("signIn") && operation != QLatin1String("signUp");
        if (needsSession)
            server.replies.append(fakeSignIn());
        server.replies.append(serviceError(serviceMessage));
        auto store = newStore();
        // The store is empty, so starting makes no request and the first request served is the
        // sign-in.
        auto accounts = open(settingsFor(server.base()), *store);
        if (needsSession)
            QCOMPARE(codeOf(Failure::Domain::Auth, accounts->signIn(QStringLiteral("fake@brivane.test"), kPassword)),
                     QString());
        const auto before = accounts->currentUser();
        QSignalSpy changes(accounts.get(), &AccountsBackend::authStateChanged);

        QCoro::Task<void> task =
            operation == QLatin1String("signIn")              ? accounts->signIn(QStringLiteral("a@b.co"), kPassword)
            : operation == QLatin1String("signUp")            ? accounts->signUp(QStringLiteral("a@b.co"), kPassword)
            : operation == QLatin1String("updateDisplayName") ? accounts->updateDisplayName(QStringLiteral("X"))
            : operation == QLatin1String("updatePassword")    ? accounts->updatePassword(QStringLiteral("new-secret"))
                                                              : accounts->deleteCurrentUser();
        QString message;
        // codeOf awaits the task and also hands back the failure's message.
        QCOMPARE(codeOf(Failure::Domain::Auth, std::move(task), &message), code);
        // The sentence is rebuilt from the code and the message, so this checks the wording that
        // AuthService gives the user.
        QCOMPARE(AuthService::errorMessage(Failure::auth(code, message)), sentence);
        // A refusal of the tokens ends the session with one signal. Any other refusal leaves the
        // session exactly as before.
        if (endsSession) {
            QCOMPARE(changes.count(), 1);
            QCOMPARE(accounts->currentUser(), std::nullopt);
            QCOMPARE(store->read(), QString());
        } else {
            QCOMPARE(changes.count(), 0);
            QCOMPARE(accounts->currentUser(), before);
        }
    }

    // A new password revokes the earlier tokens (the emulator's tokens do
    // not change, hence the scripted server): the ones in the answer serve
    // from then on and are the ones remembered.
    void tokensThatComeWithANewPasswordAreKept()
    {
        ScriptedServer server;
        // The second reply answers accounts:update with new tokens, and nothing else is scripted.
        server.replies = {fakeSignIn(),
                          json(200, "{\"localId\":\"fake-uid\",\"idToken\":\"fake-id-token-after\","
                                    "\"refreshToken\":\"fake-refresh-token-after\",\"expiresIn\":\"3600\"}")};
        auto store = newStore();
        auto accounts = open(settingsFor(server.base()), *store);
        QCOMPARE(codeOf(Failure::Domain::Auth, accounts->signIn(QStringLiteral("fake@brivane.test"), kPassword)),
                 QString());
        // After sign-in the store holds exactly the refresh token from the answer.
        QCOMPARE(store->read(), QString::fromLatin1(kFakeRefreshToken));

        QCOMPARE(codeOf(Failure::Domain::Auth, accounts->updatePassword(QStringLiteral("new-secret"))), QString());
        // The new id token comes back without any further request, since only two were served.
        QCOMPARE(await(accounts->idToken()), QStringLiteral("fake-id-token-after"));
        QCOMPARE(store->read(), QStringLiteral("fake-refresh-token-after"));
        // One sign-in and one update, so no renewal request was made.
        QCOMPARE(server.requests.size(), 2);
        QVERIFY(server.requests.at(1).startsWith("POST /v1/accounts:update?key="));
    }

    // Answers that cannot be read and requests that get none: a failure
    // with its code, in bounded time, and the session as it was, signed in
    // or not.
    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("code");

        for (const bool signedIn : {false, true}) {
            const char *state = signedIn ? "signed in" : "signed out";
            QTest::addRow("truncated JSON, %s", state) << "truncated" << signedIn << "internal-error";
            QTest::addRow("body cut short, %s", state) << "cut short" << signedIn << "internal-error";
            QTest::addRow("HTML error page, %s", state) << "html" << signedIn << "internal-error";
            QTest::addRow("JSON that is not an object, %s", state) << "array" << signedIn << "internal-error";
            // Silence until the timeout and a refused connection both count as network failures.
            // Unreadable answers count as internal errors.
            QTest::addRow("no answer, %s", state) << "silent" << signedIn << "network-request-failed";
            QTest::addRow("closed port, %s", state) << "closed" << signedIn << "network-request-failed";
        }
    }

    // A broken answer must yield a failure within five seconds and change neither the signal
    // count, the session nor the store.
    void brokenAnswers()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signedIn);
        QFETCH(QString, code);

        ScriptedServer server;
        // The first reply is a good sign-in, used only by the signed-in rows.
        server.replies.append(fakeSignIn());
        ScriptedServer::Reply broken;
        if (kind == QLatin1String("truncated")) {
            // The JSON stops inside a string value.
            broken = json(200, "{\"localId\":\"fake-uid\",\"idToken\":\"abc");
        } else if (kind == QLatin1String("cut short")) {
            // A correct sign-in body that the server announces in full but sends only in part
            // before hanging up.
            broken = fakeSignIn();
            broken.cutShort = true;
        } else if (kind == QLatin1String("html")) {
            // A 500 with an HTML page instead of a JSON error.
            broken.status = 500;
            broken.contentType = "text/html";
            broken.body = "<html><body><h1>500 Internal Server Error</h1></body></html>";
        } else if (kind == QLatin1String("array")) {
            broken = json(200, "[1, 2, 3]");
        } else {
            // Both "silent" and "closed" use a silent reply. For "closed" the server is no longer
            // used after the reopen below.
            broken.silent = true;
        }
        server.replies.append(broken);

        auto store = newStore();
        // An 800 ms timeout bounds the silent rows well under the five seconds checked below.
        auto accounts = open(settingsFor(server.base(), 800), *store);
        if (signedIn)
            QCOMPARE(codeOf(Failure::Domain::Auth, accounts->signIn(QStringLiteral("fake@brivane.test"), kPassword)),
                     QString());
        else
            server.replies.removeFirst();
        const auto before = accounts->currentUser();
        const QString storedBefore = store->read();
        // The stored token of the signed-in row now meets a closed port. The start cannot confirm
        // it, so nobody is signed in, but the token stays for the next run.
        if (kind == QLatin1String("closed")) {
            // The same session, now facing a closed port.
            accounts.reset();
            accounts = open(settingsFor(closedPortBase(), 800), *store);
            QCOMPARE(accounts->currentUser(), std::nullopt); // not restored without an answer
            QCOMPARE(store->read(), storedBefore);
        }
        QSignalSpy changes(accounts.get(), &AccountsBackend::authStateChanged);

        QElapsedTimer clock;
        clock.start();
        QString message;
        // A signed-in row tries an update with its session. Otherwise, including "closed", where
        // no session was restored, a sign-in is tried.
        if (signedIn && kind != QLatin1String("closed"))
            QCOMPARE(codeOf(Failure::Domain::Auth, accounts->updateDisplayName(QStringLiteral("X")), &message), code);
        else
            QCOMPARE(codeOf(Failure::Domain::Auth, accounts->signIn(QStringLiteral("fake@brivane.test"), kPassword),
                            &message),
                     code);
        // Covers the silent timeout and the cut-short body alike.
        QVERIFY2(clock.elapsed() < 5000, "no hang");
        // Every unreadable answer gives this one fixed message, not the raw body.
        if (code == QLatin1String("internal-error"))
            QCOMPARE(message, QStringLiteral("The server's answer could not be read."));
        else
            QVERIFY(!message.isEmpty());
        QCOMPARE(changes.count(), 0);
        // For "closed" the user before was the one from the earlier instance, so it is not
        // compared.
        if (kind != QLatin1String("closed"))
            QCOMPARE(accounts->currentUser(), before);
        QCOMPARE(store->read(), storedBefore);
    }

    // Passwords, the API key and both tokens must never appear in a log line or a failure message.
    // This is checked across successes, refusals, a server error and a failed restore.
    void secretsStayOutOfLogsAndFailures()
    {
        REQUIRE_EMULATOR();
        const QString first = QStringLiteral("Premier-Mot-De-Passe");
        const QString second = QStringLiteral("Second-Mot-De-Passe");
        QStringList messages;
        // Runs a call for its failure message only. The code is ignored and an empty message is
        // still recorded.
        const auto attempt = [&](auto &&task) {
            QString message;
            codeOf(Failure::Domain::Auth, std::move(task), &message);
            messages.append(message);
        };
        // Captures the log lines from here on.
        LogCapture log;

        const QString email = uniqueEmail(QStringLiteral("alice"));
        attempt(m_accounts->signUp(email, first));
        // Read right after sign-up. Both tokens are then among the secrets searched for below.
        const QString idToken = await(m_accounts->idToken());
        const QString refreshToken = m_store->read();
        attempt(m_accounts->signIn(email, second));
        attempt(m_accounts->reauthenticate(email, second));
        // A weak new password, so the refusal may echo what it refused.
        attempt(m_accounts->updatePassword(QStringLiteral("12345")));
        attempt(m_accounts->createUserApart(email, second));
        reopen();
        // A malformed address with the first password, after a restore that sent the stored
        // refresh token.
        attempt(m_accounts->signIn(QStringLiteral("bob"), first));
        {
            ScriptedServer server;
            // A server error whose body names no known reason.
            server.replies.append(json(500, "{\"error\":{\"message\":\"BACKEND_ERROR\"}}"));
            auto store = newStore();
            auto scripted = open(settingsFor(server.base()), *store);
            attempt(scripted->signIn(email, first));
            // This reopen uses m_store, which holds the real refresh token. The failed restore
            // against the closed port must not log it either.
            scripted = open(settingsFor(closedPortBase()), *m_store); // restore without an answer
            attempt(scripted->signIn(email, first));
        }

        const QStringList lines = log.lines();
        // Request paths do appear in the log, so the absence checks below search real output.
        QVERIFY(log.contains(QStringLiteral("/v1/accounts:signInWithPassword"))); // addresses are logged, redacted
        QVERIFY(log.contains(QStringLiteral("/v1/token")));
        // Each secret is checked to be nonempty, since an empty string would be contained in every
        // line.
        for (const QString &secret : {kApiKey, first, second, idToken, refreshToken}) {
            QVERIFY(!secret.isEmpty());
            for (const QString &line : lines)
                QVERIFY2(!line.contains(secret), qPrintable(line));
            for (const QString &message : messages)
                QVERIFY2(!message.contains(secret), qPrintable(message));
        }
    }

    // With no keychain reachable, the store falls back to a file. That file must be readable and
    // writable by its owner only, kept per project, and removed by clear.
    void keychainStoreFallsBackToAnOwnerOnlyFile()
    {
        QTemporaryDir dir;
        // The project id contains a slash and a random part, so its file cannot clash with another
        // run. The slash must not turn into a subdirectory.
        const QString projectId = QStringLiteral("demo-brivane/") + QUuid::createUuid().toString(QUuid::Id128);
        KeychainTokenStore store(projectId, dir.path());
        // The keychain attempt gives up after five seconds, and the fallback file is used instead.
        store.setKeychainTimeoutMs(5000);
        QVERIFY(store.fallbackPath().startsWith(dir.path() + QLatin1Char('/')));
        QVERIFY(!QFileInfo(store.fallbackPath()).fileName().contains(QLatin1Char('/')));
        LogCapture log;

        // Nothing has been saved yet, so loading gives an empty token.
        QCOMPARE(await(store.load()), QString());
        QVERIFY(await(store.save(QStringLiteral("first-refresh-token"))));
        // A second save replaces the first, as the load below shows.
        QVERIFY(await(store.save(QStringLiteral("second-refresh-token"))));
        QVERIFY(QFile::exists(store.fallbackPath()));
        // Every group and other bit. None may be set on the fallback file.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther;
        const QFileDevice::Permissions permissions = QFile::permissions(store.fallbackPath());
        QCOMPARE(permissions & others, QFileDevice::Permissions());
        // The owner must still be able to read and write the file.
        QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(await(store.load()), QStringLiteral("second-refresh-token"));
        // Another project keeps its own session.
        QCOMPARE(await(KeychainTokenStore(projectId + QStringLiteral("-other"), dir.path()).load()), QString());

        await(store.clear());
        // Clearing removes the file itself, not just its contents.
        QVERIFY(!QFile::exists(store.fallbackPath()));
        QCOMPARE(await(store.load()), QString());
        // The fallback is announced in the log, yet neither token's text appears in any line.
        QVERIFY(log.contains(QStringLiteral("keychain")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("first-refresh")) && !line.contains(QLatin1String("second-refresh")),
                     qPrintable(line));
    }
};

// Runs the tests without a GUI. The moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestFirebaseAccounts)
#include "tst_firebase_accounts.moc"
