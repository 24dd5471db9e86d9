// The embedded default's accounts: logins kept in the `accounts` table of
// the data file, passwords stored as Argon2id hashes (libsodium), the
// signed-in account remembered in the `settings` table between runs.
// Failures carry the codes of Firebase Authentication so that the services
// treat both backends alike. There is no mail service: a password reset
// request leaves a text message in an outbox folder. The database work and
// the password hashing run off the window's thread.
//
// Passwords, hashes and identity tokens never appear in a log line or in
// the text of a failure.
#pragma once

#include "backends/accounts_backend.h"
#include "base/clock.h"
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/sign_in_throttle.h"

class LocalAccounts : public AccountsBackend {
    Q_OBJECT
public:
    // The work spent on each password hash. Interactive is the production
    // setting; Fast is for tests only.
    enum class HashCost { Interactive, Fast };

    // Restores the remembered account when it still exists and announces
    // the starting state through authStateChanged on the next turn of the
    // event loop. Reset messages are written into outboxDir.
    LocalAccounts(EmbeddedStore &store, QString outboxDir, const Clock &clock = Clock::system(),
                  QObject *parent = nullptr);
    // Waits for the work it has queued on the store's thread.
    ~LocalAccounts() override;

    void setHashCost(HashCost cost) { m_cost = cost; }
    HashCost hashCost() const { return m_cost; }
    QString outboxDir() const { return m_outboxDir; }

    std::optional<AuthUser> currentUser() const override { return m_current; }

    QCoro::Task<void> signIn(QString email, QString password) override;
    QCoro::Task<void> signUp(QString email, QString password) override;
    // Writes the reset message for the account into the outbox folder. An
    // unknown address gets the same answer, in the same time, and no message.
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    // An empty name clears it.
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> deleteCurrentUser() override;
    QCoro::Task<QString> createUserApart(QString email, QString password) override;
    // The new login as stored, its session begun now; no token, which the
    // embedded database does not ask for.
    QCoro::Task<ApartLogin> createLoginApart(QString email, QString password) override;
    // The login as stored, its session begun now; a locked login answers
    // as a wrong password.
    QCoro::Task<ApartLogin> signInApart(QString email, QString password) override;
    // Removing the signed-in account this way also ends its session, so
    // that the session never names a missing account.
    QCoro::Task<void> deleteUserApart(QString uid, QString email, QString password) override;
    // Marks the login's password as locked: it no longer signs in
    // ("user-disabled" once the password is right) and its remembered
    // session is not restored. An administrator's password reset opens it
    // again. The signed-in account itself is never locked this way.
    QCoro::Task<void> disableUserApart(QString uid) override;
    QCoro::Task<bool> isDisabledApart(QString email) override;
    QCoro::Task<std::optional<QString>> uidOfApart(QString email) override;
    // A random token made at each sign-in and kept in memory only.
    QCoro::Task<QString> idToken() override;
    // Writes the verification message for the signed-in account into the
    // outbox folder: it says how the owner of the data folder confirms
    // the address (markEmailVerified, from the command line).
    QCoro::Task<void> sendEmailVerification() override;

    // Sets the password of the account with this e-mail, without the old
    // one: the administrator's reset from the command line, run by the
    // owner of the data folder. Fails as a sign-up would on a weak
    // password, and with user-not-found for an unknown e-mail. Ends the
    // login's remembered session.
    QCoro::Task<void> setPassword(QString email, QString newPassword);
    // Marks the account with this e-mail as having a proved address: the
    // administrator's confirmation from the command line, after the
    // verification message. Fails with user-not-found for an unknown e-mail.
    QCoro::Task<void> markEmailVerified(QString email);

private:
    struct Account {
        QString uid;
        QString email;
        QString passwordHash;
        std::optional<QString> displayName;
        bool emailVerified = false;
    };

    // Lookups on the store's thread.
    std::optional<Account> accountByUid(const QString &uid);
    std::optional<Account> accountByEmail(const QString &email);
    // Runs work on the store's thread; a database failure becomes an
    // "internal-error" of the accounts.
    template <typename R>
    QCoro::Task<R> onStore(std::function<R()> work);
    // Validates, hashes and inserts; returns the new account.
    QCoro::Task<Account> createAccount(QString email, QString password);
    QCoro::Task<QString> hashPassword(QString password);
    QCoro::Task<bool> verifyPassword(QString hash, QString password);
    QCoro::Task<void> startSession(Account account);
    QCoro::Task<void> endSession();
    void restoreSession();
    // Forgets the remembered session (on the store's thread): any, or only
    // when it is uid's.
    void forgetSession(const QString &uid = QString());
    // Keeps a message to account in the outbox (this installation sends no
    // e-mail); gives its path. what names it in a failure.
    QString keepMessage(const QString &kind, const Account &account, const QString &subject, const QString &body,
                        const QString &what);
    QString writeResetMessage(const Account &account);
    QString writeVerificationMessage(const Account &account);
    // A new file of the outbox, named from its kind, the time and the uid.
    QString outboxPath(const QString &kind, const Account &account, const DateTime &now);
    static AuthUser userOf(const Account &account);

    EmbeddedStore &m_store;
    QString m_outboxDir;
    const Clock &m_clock;
    HashCost m_cost = HashCost::Interactive;
    // Password hashes take tenths of a second: they run on a thread of their
    // own, apart from the database's.
    WorkerThread m_hasher;
    std::optional<AuthUser> m_current;
    QString m_token;
    SignInThrottle m_throttle{m_clock};
};
