// The accounts seam: the signed-in user and the operations on logins. The
// embedded default keeps local accounts in SQLite; the cloud implementation
// speaks to Firebase Authentication. Failures are raised as Failure with
// Domain::Auth and the codes of Firebase Authentication ("user-not-found",
// "wrong-password", "email-already-in-use", "invalid-email",
// "weak-password", ...).
#pragma once

#include "base/failure.h"
#include "records/auth_user.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// A login made apart, signed in apart from the current session: who it is
// and its identity token (empty where the accounts need none), for the
// documents it writes with its own rights while it is being provisioned
// (DocumentDatabase::actingAs). The current session is never touched.
// Only the accounts make one, as they create the login or sign it in with
// its password (a database acting as it trusts who it names): the embedded
// local accounts and the Firebase accounts, and no class derived from
// either or from AccountsBackend. Nobody changes it afterwards.
class ApartLogin {
public:
    const AuthUser user;
    const QString idToken;

private:
    friend class LocalAccounts;
    friend class FirebaseAccounts;
    ApartLogin(AuthUser u, QString token) : user(std::move(u)), idToken(std::move(token)) {}
};

class AccountsBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<AuthUser> currentUser() const = 0;

    virtual QCoro::Task<void> signIn(QString email, QString password) = 0;
    // Creates the login and signs it in.
    virtual QCoro::Task<void> signUp(QString email, QString password) = 0;
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<void> signOut() = 0;
    // Checks the current user's credentials again.
    virtual QCoro::Task<void> reauthenticate(QString email, QString password) = 0;
    virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;
    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;
    virtual QCoro::Task<void> deleteCurrentUser() = 0;
    // Creates another person's login without touching the current session
    // and returns its user id.
    virtual QCoro::Task<QString> createUserApart(QString email, QString password) = 0;
    // The same, signed in apart as the new login: its session for the
    // documents it writes itself (none where the accounts have no sessions
    // of their own). Accounts that cannot answer "operation-not-allowed"
    // and create nothing.
    virtual QCoro::Task<ApartLogin> createLoginApart(QString email, QString password)
    {
        Q_UNUSED(email);
        Q_UNUSED(password);
        co_return refusedApart();
    }
    // Signs in apart as an existing login, the current session untouched:
    // a provisioning cut short is finished with the login it had made.
    // Accounts that cannot answer "operation-not-allowed".
    virtual QCoro::Task<ApartLogin> signInApart(QString email, QString password)
    {
        Q_UNUSED(email);
        Q_UNUSED(password);
        co_return refusedApart();
    }
    // Removes a login created apart, when a later step of its provisioning
    // failed.
    virtual QCoro::Task<void> deleteUserApart(QString uid, QString email, QString password) = 0;
    // Keeps another person's login from signing in again (a founder taken
    // off its enterprise). The cloud accounts cannot do this from a client:
    // there the profile taken off the enterprise keeps the person out.
    virtual QCoro::Task<void> disableUserApart(QString uid)
    {
        Q_UNUSED(uid);
        co_return;
    }
    // Whether the login with that e-mail is locked that way: it signs in
    // again only once an administrator sets it a new password. The cloud
    // accounts lock nothing.
    virtual QCoro::Task<bool> isDisabledApart(QString email)
    {
        Q_UNUSED(email);
        co_return false;
    }
    // The id of the login that holds that e-mail (empty when none), where
    // the accounts can tell another person's login; nothing where they
    // cannot (the cloud accounts, from a client).
    virtual QCoro::Task<std::optional<QString>> uidOfApart(QString email)
    {
        Q_UNUSED(email);
        co_return std::nullopt;
    }
    // The current user's identity token for the cloud services.
    virtual QCoro::Task<QString> idToken() = 0;
    // Sends the current user a message that proves its e-mail when it is
    // followed; the account shows the address as verified from its next
    // sign-in on.
    virtual QCoro::Task<void> sendEmailVerification() = 0;

    // A remembered session is being restored: nobody is signed in yet, and
    // authStateChanged follows once it is known.
    virtual bool restoringSession() const { return false; }
    // The remembered session could not be checked for want of an answer
    // from the accounts service; it is kept for a later try.
    virtual bool sessionUnreachable() const { return false; }

protected:
    // Raises "operation-not-allowed": accounts that make no login apart.
    [[noreturn]] static ApartLogin refusedApart()
    {
        throw Failure::auth(QStringLiteral("operation-not-allowed"), QStringLiteral("Not available here."));
    }

Q_SIGNALS:
    // Every change of the signed-in account: sign-in, sign-out, deletion,
    // and once after start-up when the remembered account is known.
    void authStateChanged();
};
