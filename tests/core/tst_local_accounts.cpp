// The embedded accounts: logins in the data file, the remembered session,
// the Firebase error codes, the reset outbox and the secrecy of passwords.
#include "backends/embedded/embedded_store.h"
#include "base/failure.h"
#include "backends/embedded/local_accounts.h"
#include "services/auth_service.h"
#include "support/failure_code.h"
#include "support/test_backends.h"
#include "support/event_drain.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Tests LocalAccounts against a real EmbeddedStore file kept in a temporary directory. Before each
// test the data file and the outbox are deleted, and a store and an accounts instance with the
// fast hash cost are opened. Each test drives operations whose tasks are awaited through codeOf or
// await; an empty code means success, and the tests also check authStateChanged counts, stored
// rows and outbox files. A message handler installed for the whole run copies every Qt log message
// into g_log, so tests can search the log for outbox paths and for leaked secrets. Teardown order
// matters: the accounts object holds a reference to the store, so it is always destroyed first.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Takes the lock only for the append because messages may arrive from the store's thread as well
// as the test thread.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.append(message);
    }
    // Forwarding happens after the lock is released, so the previous handler never runs while the
    // non-recursive mutex is held, and messages still reach the normal output.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Returns a copy made under the lock, so callers can iterate it while other threads keep
// appending.
QStringList loggedLines()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

// Written in the trimmed, lower-case form that the accounts store and return. Tests that pass
// other spellings of the address expect this form back.
const QString kAlice = QStringLiteral("alice@example.com");
// Long enough to pass the weak-password check that rejects the five-character and three-character
// passwords in failures_data.
const QString kAlicePassword = QStringLiteral("Tr3s-Secret-Alice");

} // namespace

// Qt Test runs init before and cleanup after every private slot, so each test starts with no
// accounts, no remembered session and no outbox.
class TestLocalAccounts : public QObject {
    Q_OBJECT

private:
    // Outlives every test: it holds both the data file and the outbox directory, and it is removed
    // when the test object goes away.
    QTemporaryDir m_dir;
    // Owned separately from m_accounts so that reopen can rebuild the accounts object on the same
    // store or rebuild both.
    std::unique_ptr<EmbeddedStore> m_store;
    // Refers to *m_store, so it must be reset before m_store whenever both go.
    std::unique_ptr<LocalAccounts> m_accounts;

    // The file name comes from EmbeddedStore::defaultPath, rooted in the temporary directory.
    QString dbPath() const { return EmbeddedStore::defaultPath(m_dir.path()); }
    // May not exist until the first reset message is written, which is why failures accepts an
    // outbox that is either missing or empty.
    QString outbox() const { return m_dir.filePath(QStringLiteral("outbox")); }

    // A fresh run over the same data file: the previous instance goes
    // first, then the startup signal is let through.
    void reopen(bool reopenFile = false)
    {
        m_accounts.reset();
        if (reopenFile) {
            // Destroying the store before building a new one on the same path means everything the
            // new instance sees is read back from the file.
            m_store.reset();
            m_store = std::make_unique<EmbeddedStore>(dbPath());
        }
        m_accounts = std::make_unique<LocalAccounts>(*m_store, outbox());
        // The fast cost keeps the many sign-ins quick; productionCostIsInteractiveArgon2id checks
        // the default cost on an instance that never calls this.
        m_accounts->setHashCost(LocalAccounts::HashCost::Fast);
        // Turning the loop here delivers the queued startup authStateChanged, so a QSignalSpy
        // created later in a test does not count it.
        QCoreApplication::processEvents();
    }

    // Direct SQL, on the store's thread where its connection lives.
    QString storedHash(const QString &uid)
    {
        // runAndWait blocks until the lambda has run on the store's thread, which is why capturing
        // uid by reference is sound.
        return m_store->runAndWait<QString>([&] {
            QSqlQuery q = m_store->prepare(QStringLiteral("SELECT password_hash FROM accounts WHERE uid = ?"));
            q.addBindValue(uid);
            m_store->exec(q);
            // Yields an empty string when no row matches, so callers can test the prefix without
            // checking for a missing account.
            return q.next() ? q.value(0).toString() : QString();
        });
    }
    void execSql(const QString &sql)
    {
        // Blocks like storedHash; it is used to damage or forge data (dropping tables, deleting
        // rows, planting a session) behind the accounts object's back.
        m_store->runAndWait<void>([&] { m_store->exec(sql); });
    }

    // An empty string when signed out, so tests can compare uids without unwrapping the optional.
    QString signedInUid() const { return m_accounts->currentUser() ? m_accounts->currentUser()->uid : QString(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The previous handler is kept both to forward messages and to restore it in
        // cleanupTestCase.
        g_previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        // Removing the file and the outbox first means the store below creates fresh data for this
        // test.
        QFile::remove(dbPath());
        QDir(outbox()).removeRecursively();
        m_store = std::make_unique<EmbeddedStore>(dbPath());
        reopen();
    }

    void cleanup()
    {
        // Same order as reopen: the accounts object goes before the store it refers to, and only
        // then is the file removed.
        m_accounts.reset();
        m_store.reset();
        QFile::remove(dbPath());
    }

    void signUpThenSignInCaseInsensitively()
    {
        // The spy is made after init's reopen has already delivered the startup signal, so every
        // count below comes from this test's calls.
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->signUp(QStringLiteral("  Alice@Example.COM "), kAlicePassword)),
                 QString());
        QCOMPARE(changes.count(), 1);
        const auto user = m_accounts->currentUser();
        QVERIFY(user);
        // The uid must be exactly 28 characters, all ASCII letters or digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{28}$")).match(user->uid).hasMatch());
        QCOMPARE(user->email, std::optional<QString>(kAlice));
        QCOMPARE(user->displayName, std::nullopt);
        // The stored value is an Argon2id encoded hash, never the password itself.
        QVERIFY(storedHash(user->uid).startsWith(QLatin1String("$argon2id$")));

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        // Counts run 1 for sign-up, 2 for sign-out and 3 for the sign-in below: each change of
        // user emits once.
        QCOMPARE(changes.count(), 2);

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(QStringLiteral("ALICE@example.com"), kAlicePassword)),
                 QString());
        // A sign-in with a differently cased address finds the same account and restores an
        // identical user value.
        QCOMPARE(m_accounts->currentUser(), user);
        QCOMPARE(changes.count(), 3);
    }

    void resultsArriveOnALaterTurn()
    {
        // The operation has not taken effect when its task is handed back,
        // only once the event loop has turned.
        auto task = m_accounts->signUp(kAlice, kAlicePassword);
        // The task has been created but not yet awaited, so no user is set yet.
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        // Awaiting inside codeOf runs the event loop, and only then does the sign-up take effect.
        QCOMPARE(codeOf(Failure::Domain::Auth, std::move(task)), QString());
        QVERIFY(m_accounts->currentUser());
    }

    // Each row names an operation, its inputs and the expected code; an empty expected code means
    // the call succeeds while still changing nothing.
    void failures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");

        QTest::newRow("sign-in wrong password") << "signIn" << kAlice << "not-the-one"
                                                << "invalid-credential";
        QTest::newRow("sign-in unknown e-mail") << "signIn"
                                                << "bob@example.com" << kAlicePassword << "invalid-credential";
        QTest::newRow("sign-in empty e-mail") << "signIn"
                                              << "" << kAlicePassword << "invalid-email";
        // An empty password gives wrong-password, whereas the wrong non-empty password in the
        // first row gives invalid-credential.
        QTest::newRow("sign-in empty password") << "signIn" << kAlice << ""
                                                << "wrong-password";
        QTest::newRow("sign-in malformed e-mail") << "signIn"
                                                  << "alice.example.com" << kAlicePassword << "invalid-email";
        // The taken check ignores case and surrounding blanks, because the address is normalised
        // before lookup.
        QTest::newRow("sign-up taken, other case") << "signUp"
                                                   << " ALICE@Example.com"
                                                   << "another1"
                                                   << "email-already-in-use";
        QTest::newRow("sign-up five characters") << "signUp"
                                                 << "bob@example.com"
                                                 << "12345"
                                                 << "weak-password";
        QTest::newRow("sign-up empty password") << "signUp"
                                                << "bob@example.com"
                                                << ""
                                                << "weak-password";
        QTest::newRow("sign-up no dot in domain") << "signUp"
                                                  << "bob@example"
                                                  << "secret1"
                                                  << "invalid-email";
        QTest::newRow("sign-up blank inside") << "signUp"
                                              << "bo b@example.com"
                                              << "secret1"
                                              << "invalid-email";
        QTest::newRow("sign-up no local part") << "signUp"
                                               << "@example.com"
                                               << "secret1"
                                               << "invalid-email";
        QTest::newRow("sign-up two @") << "signUp"
                                       << "bob@x@example.com"
                                       << "secret1"
                                       << "invalid-email";
        // Both inputs are bad, yet the answer is invalid-email: the address is validated before
        // the password.
        QTest::newRow("sign-up invalid before weak") << "signUp"
                                                     << "bob"
                                                     << "123"
                                                     << "invalid-email";
        // createUserApart applies the same checks as signUp.
        QTest::newRow("apart taken") << "createUserApart"
                                     << "Alice@example.com"
                                     << "another1"
                                     << "email-already-in-use";
        QTest::newRow("apart weak") << "createUserApart"
                                    << "bob@example.com"
                                    << "abc"
                                    << "weak-password";
        QTest::newRow("apart invalid") << "createUserApart"
                                       << "bob@"
                                       << "secret1"
                                       << "invalid-email";
        // Resetting an unknown address succeeds and writes nothing, as
        // resetAnswersAlikeForKnownAndUnknown checks in detail.
        QTest::newRow("reset unknown") << "sendPasswordResetEmail"
                                       << "bob@example.com"
                                       << ""
                                       << "";
        QTest::newRow("reset invalid") << "sendPasswordResetEmail"
                                       << "bob"
                                       << ""
                                       << "invalid-email";
    }

    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);

        // The seed account is created apart, so nobody is signed in and the spy made next starts
        // from zero.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->createUserApart(kAlice, kAlicePassword)), QString());
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QString actual;
        if (operation == QLatin1String("signIn"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->signIn(email, password));
        else if (operation == QLatin1String("signUp"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->signUp(email, password));
        else if (operation == QLatin1String("createUserApart"))
            actual = codeOf(Failure::Domain::Auth, m_accounts->createUserApart(email, password));
        else
            actual = codeOf(Failure::Domain::Auth, m_accounts->sendPasswordResetEmail(email));
        QCOMPARE(actual, code);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        // None of the rows may sign anyone in or emit, not even the reset rows that succeed.
        QCOMPARE(changes.count(), 0);

        // The count is read on the store's thread; -1 when the query yields no row, which fails
        // the comparison below.
        const int accounts = m_store->runAndWait<int>([&] {
            QSqlQuery count = m_store->prepare(QStringLiteral("SELECT COUNT(*) FROM accounts"));
            m_store->exec(count);
            return count.next() ? count.value(0).toInt() : -1;
        });
        // Only the seeded account exists, so no failing sign-up or createUserApart left a row
        // behind.
        QCOMPARE(accounts, 1);
        // The outbox may be missing or empty, but holds no message: neither an invalid nor an
        // unknown address produces one.
        QVERIFY(!QDir(outbox()).exists() || QDir(outbox()).isEmpty());
    }

    void sessionIsRememberedBetweenRuns()
    {
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        const auto alice = m_accounts->currentUser();

        // The restored user is known at once; the startup signal comes on
        // the next turn of the event loop, exactly once.
        m_accounts.reset();
        // The store is rebuilt too, so the remembered session must come from the file.
        m_store.reset();
        m_store = std::make_unique<EmbeddedStore>(dbPath());
        m_accounts = std::make_unique<LocalAccounts>(*m_store, outbox());
        m_accounts->setHashCost(LocalAccounts::HashCost::Fast);
        // The spy is attached before the loop turns, so it catches the startup signal that reopen
        // would otherwise consume.
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);
        QCOMPARE(m_accounts->currentUser(), alice);
        QCOMPARE(changes.count(), 0);
        QVERIFY(changes.wait(1000));
        // The extra wait gives a second, duplicate emission time to arrive before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(changes.count(), 1);
        // The restored session is complete enough to issue an id token without a new sign-in.
        QVERIFY(!await(m_accounts->idToken()).isEmpty());

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        // Signing out clears the remembered session as well, so the next run starts signed out.
        reopen(true);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);

        // A remembered account that has since disappeared is not restored.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)), QString());
        // The session still names this uid, but its account row is gone.
        execSql(QStringLiteral("DELETE FROM accounts"));
        reopen(true);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
    }

    void passwordChangeAfterReauthentication()
    {
        // With nobody signed in, both operations fail before any credential or password check.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(kAlice, kAlicePassword)),
                 QStringLiteral("no-current-user"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("whatever1"))),
                 QStringLiteral("no-current-user"));

        // A second account is created apart so that reauthentication with valid but foreign
        // credentials can be tried.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->createUserApart(QStringLiteral("bob@example.com"), QStringLiteral("bob-secret"))),
                 QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        // Reauthentication reports a wrong password as wrong-password, unlike signIn, which says
        // invalid-credential.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->reauthenticate(kAlice, QStringLiteral("not-the-one"))),
                 QStringLiteral("wrong-password"));
        // The credentials are correct but belong to another account, so the answer is
        // user-mismatch rather than success.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->reauthenticate(QStringLiteral("bob@example.com"), QStringLiteral("bob-secret"))),
                 QStringLiteral("user-mismatch"));
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->reauthenticate(QStringLiteral(" Alice@EXAMPLE.com"), kAlicePassword)),
                 QString());

        // Five characters are rejected here just as they are at sign-up.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("short"))),
                 QStringLiteral("weak-password"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updatePassword(QStringLiteral("new-alice-secret"))),
                 QString());
        // Changing the password keeps the session.
        QVERIFY(m_accounts->currentUser());

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        // The old password no longer matches the stored hash.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)),
                 QStringLiteral("invalid-credential"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, QStringLiteral("new-alice-secret"))),
                 QString());
        // The other account kept its own password.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->signIn(QStringLiteral("bob@example.com"), QStringLiteral("bob-secret"))),
                 QString());
    }

    void displayNameIsKeptWithTheAccount()
    {
        // Changing the display name also needs a signed-in user.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Alice"))),
                 QStringLiteral("no-current-user"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QStringLiteral("Alice Éloïse Martin"))),
                 QString());
        // Non-ASCII characters are kept intact, both in memory and through the file reopen below.
        QCOMPARE(m_accounts->currentUser()->displayName, std::optional<QString>(QStringLiteral("Alice Éloïse Martin")));

        reopen(true);
        QCOMPARE(m_accounts->currentUser()->displayName, std::optional<QString>(QStringLiteral("Alice Éloïse Martin")));

        // An empty string clears the name; after a reopen it reads back as nullopt, not as an
        // empty optional.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->updateDisplayName(QString())), QString());
        reopen();
        QCOMPARE(m_accounts->currentUser()->displayName, std::nullopt);
    }

    void deletingTheCurrentUser()
    {
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteCurrentUser()), QStringLiteral("no-current-user"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        const QString oldUid = signedInUid();
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);

        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteCurrentUser()), QString());
        // Deletion emits exactly once, for the change to signed-out.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)),
                 QStringLiteral("invalid-credential"));
        // The remembered session was cleared with the account, so a new instance starts signed
        // out.
        reopen();
        QCOMPARE(m_accounts->currentUser(), std::nullopt);

        // The address is free again, for a new account.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, QStringLiteral("second-life"))), QString());
        // The new account gets a fresh uid; the old one is not reused.
        QVERIFY(signedInUid() != oldUid);
    }

    void accountsCreatedApartLeaveTheSessionAlone()
    {
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        const auto alice = m_accounts->currentUser();
        const QString token = await(m_accounts->idToken());
        QSignalSpy changes(m_accounts.get(), &AccountsBackend::authStateChanged);

        // createUserApart yields the new account's uid on success.
        const QString bobUid =
            await(m_accounts->createUserApart(QStringLiteral("Bob@Example.com"), QStringLiteral("bob-secret")));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{28}$")).match(bobUid).hasMatch());
        QVERIFY(bobUid != alice->uid);
        // Drains pending events so that any signal queued by createUserApart would be counted
        // below.
        drainEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_accounts->currentUser(), alice);
        // The id token is unchanged, so the session was left alone.
        QCOMPARE(await(m_accounts->idToken()), token);
        // The remembered session still names the account that was signed in.
        reopen();
        QCOMPARE(m_accounts->currentUser(), alice);

        // deleteUserApart needs the uid plus that account's own credentials; a wrong password
        // gives wrong-password.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, QStringLiteral("bob@example.com"),
                                                                           QStringLiteral("wrong-one"))),
                 QStringLiteral("wrong-password"));
        // Valid credentials of a different account give user-mismatch.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, kAlice, kAlicePassword)),
                 QStringLiteral("user-mismatch"));
        // An unknown uid gives user-not-found even with valid credentials, so the uid is checked
        // before the credentials.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->deleteUserApart(QStringLiteral("nobody"), kAlice, kAlicePassword)),
                 QStringLiteral("user-not-found"));
        QSignalSpy later(m_accounts.get(), &AccountsBackend::authStateChanged);
        // The address matches regardless of case, and the deletion succeeds without touching the
        // session.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->deleteUserApart(bobUid, QStringLiteral("BOB@example.com"),
                                                                           QStringLiteral("bob-secret"))),
                 QString());
        QCOMPARE(later.count(), 0);
        QCOMPARE(m_accounts->currentUser(), alice);
        // The deleted account's credentials are gone.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->signIn(QStringLiteral("bob@example.com"), QStringLiteral("bob-secret"))),
                 QStringLiteral("invalid-credential"));
    }

    // A login locked apart: a wrong password still reads as one, the right
    // one gives user-disabled, its remembered session is dropped, the
    // signed-in account cannot lock itself, and an administrator's reset
    // opens it again.
    void lockedLoginsNoLongerSignIn()
    {
        const QString bob = QStringLiteral("bob@example.com");
        const QString bobUid = await(m_accounts->createUserApart(bob, QStringLiteral("bob-secret")));
        // The second account is signed in so that the next line tries to disable the current user.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("bob-secret"))), QString());
        // The call reports success yet leaves the signed-in account unlocked; a lock is marked by
        // a leading '!' on the stored hash.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->disableUserApart(bobUid)), QString());
        QVERIFY(!storedHash(bobUid).startsWith(u'!')); // the signed-in account itself
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        // Once another account is signed in, the same call does lock it.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->disableUserApart(bobUid)), QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->disableUserApart(bobUid)), QString()); // twice is once
        // A repeated call adds no second mark, so exactly one '!' prefix is present.
        QVERIFY(storedHash(bobUid).startsWith(u'!') && !storedHash(bobUid).startsWith(QStringLiteral("!!")));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        // A wrong password still gives invalid-credential, so the lock shows only to someone who
        // knows the right password.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("wrong"))),
                 QStringLiteral("invalid-credential"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("bob-secret"))),
                 QStringLiteral("user-disabled"));
        QCOMPARE(m_accounts->currentUser(), std::nullopt);

        // A session of bob remembered from before is not restored.
        execSql(
            QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('session.uid', '%1')").arg(bobUid));
        // The planted session names the locked uid, and the reopen must refuse to restore it.
        reopen(true);
        QVERIFY(signedInUid() != bobUid);

        // setPassword works by address and needs no session; afterwards the new password signs in,
        // so the locked hash has been replaced.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->setPassword(bob, QStringLiteral("new-bob-secret"))),
                 QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(bob, QStringLiteral("new-bob-secret"))), QString());
    }

    void idTokenIsFreshAtEachSignIn()
    {
        // Without a signed-in user, no token is issued.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->idToken()), QStringLiteral("no-current-user"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        const QString first = await(m_accounts->idToken());
        // Tokens are at least 32 characters long.
        QVERIFY(first.size() >= 32);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)), QString());
        // Signing in again, even as the same account, issues a different token.
        QVERIFY(await(m_accounts->idToken()) != first);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->idToken()), QStringLiteral("no-current-user"));
    }

    void resetRequestLeavesAMessageInTheOutbox()
    {
        const QString uid = await(m_accounts->createUserApart(kAlice, kAlicePassword));
        // A padded, mixed-case address still finds the account created apart.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->sendPasswordResetEmail(QStringLiteral(" Alice@Example.com "))),
                 QString());
        // A second request adds a second file instead of overwriting the first.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->sendPasswordResetEmail(kAlice)), QString());

        // Written before the answer.
        QCOMPARE(QDir(outbox()).entryList(QDir::Files).size(), 2);
        // Sorted by name, so files.first() is stable for the log check below.
        const QStringList files = QDir(outbox()).entryList(QDir::Files, QDir::Name);
        for (const QString &name : files) {
            // Each file name carries the account's uid between the "reset-" prefix and the ".txt"
            // suffix.
            QVERIFY2(name.startsWith(QLatin1String("reset-")) && name.contains(uid)
                         && name.endsWith(QLatin1String(".txt")),
                     qPrintable(name));
            QFile file(QDir(outbox()).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The message is addressed to the stored, normalised address.
            QVERIFY(text.contains(QStringLiteral("To: ") + kAlice));
            QVERIFY(text.contains(QStringLiteral("Réinitialisation de votre mot de passe")));
            QVERIFY(text.contains(QStringLiteral("--reset-password")));
            // Neither the password nor any Argon2 hash may appear in the message.
            QVERIFY(!text.contains(kAlicePassword));
            QVERIFY(!text.contains(QLatin1String("$argon2")));
        }
        // The written file's path is logged in native separators, which is how a user finds the
        // message.
        const QStringList lines = loggedLines();
        QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QDir::toNativeSeparators(QDir(outbox()).filePath(files.first())));
        }));
    }

    // As a cloud project with e-mail enumeration protection: the same
    // answer for a known and an unknown address, the message written only
    // for the known one, before the answer.
    void resetAnswersAlikeForKnownAndUnknown()
    {
        await(m_accounts->createUserApart(kAlice, kAlicePassword));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->sendPasswordResetEmail(kAlice)), QString());
        // The file exists as soon as the answer arrives.
        QCOMPARE(QDir(outbox()).entryList(QDir::Files).size(), 1);
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->sendPasswordResetEmail(QStringLiteral("nobody@example.com"))),
                 QString());
        // Drains pending events so that a late write for the unknown address would show up in the
        // count below.
        drainEvents();
        QCOMPARE(QDir(outbox()).entryList(QDir::Files).size(), 1);
    }

    void fiveFailuresRefuseTheAddressForFifteenMinutes()
    {
        // The clock is fixed and moves only when advanced, so the window boundaries below are
        // exact.
        FixedClock clock(*DateTime::local(2025, 3, 10, 9, 30));
        m_accounts.reset();
        // The instance is rebuilt with the fixed clock; the store is kept.
        m_accounts = std::make_unique<LocalAccounts>(*m_store, outbox(), clock);
        m_accounts->setHashCost(LocalAccounts::HashCost::Fast);
        await(m_accounts->createUserApart(kAlice, kAlicePassword));
        const QString unknown = QStringLiteral("nobody@example.com");

        // Failures further apart than fifteen minutes do not add up.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, QStringLiteral("wrong-one"))),
                     QStringLiteral("invalid-credential"));
        // Four failures at minute 0 and a fifth at minute 15. Because failures exactly fifteen
        // minutes old no longer count, the window never holds five, and the right password then
        // succeeds.
        clock.advanceMilliseconds(15 * 60 * 1000);
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, QStringLiteral("wrong-one"))),
                 QStringLiteral("invalid-credential"));
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)), QString());
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signOut()), QString());

        // Five failures within fifteen minutes: the sixth attempt is refused,
        // even with the right password; an unknown address alike.
        for (const QString &address : {kAlice, unknown}) {
            // One minute between attempts: kAlice fails at minutes 16 to 20, and the unknown
            // address at minutes 21 to 25.
            for (int i = 0; i < 5; ++i) {
                clock.advanceMilliseconds(60 * 1000);
                QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(address, QStringLiteral("wrong-one"))),
                         QStringLiteral("invalid-credential"));
            }
        }
        // At minute 25, kAlice has five failures within the window, so even the right password,
        // given with other case and blanks, is refused.
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->signIn(QStringLiteral(" ALICE@example.com"), kAlicePassword)),
                 QStringLiteral("too-many-requests"));
        // An unknown address is refused in exactly the same way, so the answer does not reveal
        // whether an account exists.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(unknown, kAlicePassword)),
                 QStringLiteral("too-many-requests"));
        QCOMPARE(m_accounts->currentUser(), std::nullopt);
        // The code maps to this user-facing text.
        QCOMPARE(AuthService::errorMessage(Failure::auth("too-many-requests", QString())),
                 QStringLiteral("Too many attempts. Try again later."));

        // Alice's last failure was five minutes before the unknown address's
        // five: fifteen minutes after it, she signs in again.
        clock.advanceMilliseconds(10 * 60 * 1000 - 1);
        // At minute 35 less one millisecond, only the failure at minute 20 is still under fifteen
        // minutes old, yet sign-in is still refused: the refusal lasts until fifteen minutes after
        // the last failure.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)),
                 QStringLiteral("too-many-requests"));
        clock.advanceMilliseconds(1);
        // At exactly minute 35, sign-in succeeds. The refused attempts at minute 25 therefore did
        // not push the end of the refusal back.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword)), QString());
    }

    void databaseErrorsBecomeInternalErrors()
    {
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signUp(kAlice, kAlicePassword)), QString());
        // Dropping the table makes every later query on accounts fail.
        execSql(QStringLiteral("DROP TABLE accounts"));
        QString message;
        // The message is captured too, to check that the failure text leaks no credential.
        QCOMPARE(codeOf(Failure::Domain::Auth, m_accounts->signIn(kAlice, kAlicePassword), &message),
                 QStringLiteral("internal-error"));
        QVERIFY(!message.contains(kAlicePassword));
        QCOMPARE(codeOf(Failure::Domain::Auth,
                        m_accounts->createUserApart(QStringLiteral("bob@example.com"), QStringLiteral("bob-secret")),
                        &message),
                 QStringLiteral("internal-error"));
        QVERIFY(!message.contains(QLatin1String("bob-secret")));
    }

    void secretsNeverReachTheLogOrTheErrors()
    {
        const QString first = QStringLiteral("Premier-Mot-De-Passe");
        const QString second = QStringLiteral("Second-Mot-De-Passe");
        const QString carol = QStringLiteral("Carol-Mot-De-Passe");
        QStringList messages;
        // Only the failure message of each call is collected; the codes are not checked here.
        const auto attempt = [&](auto &&task) {
            QString message;
            codeOf(Failure::Domain::Auth, std::move(task), &message);
            messages.append(message);
        };
        // Only log lines written from here on are examined.
        const qsizetype logStart = loggedLines().size();

        attempt(m_accounts->signUp(kAlice, first));
        const QString uid = signedInUid();
        const QString firstHash = storedHash(uid);
        const QString token = await(m_accounts->idToken());
        // A duplicate sign-up, a wrong password, an unknown address and a wrong reauthentication
        // each produce a failure message that must stay free of secrets.
        attempt(m_accounts->signUp(kAlice, first));
        attempt(m_accounts->signIn(kAlice, second));
        attempt(m_accounts->signIn(QStringLiteral("nobody@example.com"), first));
        attempt(m_accounts->reauthenticate(kAlice, second));
        // The change to the second password is what makes the first password fail and the second
        // succeed after the reopen.
        attempt(m_accounts->updatePassword(second));
        attempt(m_accounts->createUserApart(QStringLiteral("carol@example.com"), carol));
        attempt(m_accounts->sendPasswordResetEmail(kAlice));
        attempt(m_accounts->signOut());
        reopen();
        attempt(m_accounts->signIn(kAlice, first));
        attempt(m_accounts->signIn(kAlice, second));
        QCOMPARE(signedInUid(), uid);
        // The new hash joins the secrets, because a hash must not leak either.
        const QString secondHash = storedHash(uid);

        const QStringList lines = loggedLines().mid(logStart);
        QVERIFY(!lines.isEmpty()); // the reset message at least was logged
        // The list covers both passwords, the password of the account created apart, both stored
        // hashes and the session token.
        const QStringList secrets{first, second, carol, firstHash, secondHash, token};
        for (const QString &secret : secrets) {
            // Guards that each secret was actually obtained, for instance that storedHash found
            // the row.
            QVERIFY(!secret.isEmpty());
            for (const QString &line : lines)
                QVERIFY2(!line.contains(secret), qPrintable(line));
            for (const QString &message : messages)
                QVERIFY2(!message.contains(secret), qPrintable(message));
        }
    }

    void productionCostIsInteractiveArgon2id()
    {
        // No setHashCost call here, so this instance runs with its default cost.
        LocalAccounts accounts(*m_store, outbox());
        QCOMPARE(accounts.hashCost(), LocalAccounts::HashCost::Interactive);
        QCOMPARE(codeOf(Failure::Domain::Auth, accounts.signUp(kAlice, kAlicePassword)), QString());
        // The prefix fixes the algorithm, the version and the memory, time and parallelism
        // parameters of the encoded hash.
        QVERIFY2(storedHash(accounts.currentUser()->uid).startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")),
                 "interactive Argon2id parameters");
        // At production cost, an unknown address still gives invalid-credential.
        QCOMPARE(codeOf(Failure::Domain::Auth, accounts.signIn(QStringLiteral("nobody@example.com"), kAlicePassword)),
                 QStringLiteral("invalid-credential"));

        // The hash runs off the calling thread: its event loop keeps turning
        // meanwhile, where a hash on it would stall it for the whole sign-in.
        QElapsedTimer clock;
        // longest holds the largest gap between timer ticks, in milliseconds.
        qint64 last = 0, longest = 0;
        QTimer ticker;
        // A 1 ms precise timer makes each gap close to how long the event loop was blocked.
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, this, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        ticker.start();
        QCOMPARE(codeOf(Failure::Domain::Auth, accounts.signIn(kAlice, kAlicePassword)), QString());
        ticker.stop();
        const qint64 total = clock.elapsed();
        // If the hash ran on the calling thread, one gap would span nearly the whole sign-in.
        // Requiring the longest gap to be under half the total shows the loop kept turning.
        QVERIFY2(longest * 2 < total,
                 qPrintable(QStringLiteral("longest stall %1 ms of %2 ms").arg(longest).arg(total)));
    }
};

// Runs the test object under a QCoreApplication with no GUI, which provides the event loop the
// awaited tasks need.
QTEST_GUILESS_MAIN(TestLocalAccounts)
#include "tst_local_accounts.moc"
