// The cloud accounts: Firebase Authentication through its REST interface
// (Identity Toolkit v1 for the accounts, the Secure Token service for the
// renewal of identity tokens). The session is the signed-in user, its
// identity token with the token's expiry, and its refresh token, which the
// TokenStore keeps between runs.
//
// Failures carry the codes the Firebase client libraries report, as the
// embedded accounts do, so that the services treat both backends alike; a
// request that gets no answer fails with "network-request-failed", an
// answer that cannot be read with "internal-error".
//
// The API key travels in the query of each address, so log lines only show
// addresses through redactedUrl(). Passwords and tokens never appear in a
// log line or in the text of a failure.
#pragma once

#include "backends/accounts_backend.h"
#include "base/clock.h"
#include "base/failure.h"
#include "backends/http_client.h"
#include "base/installation_settings.h"
#include "backends/cloud/token_store.h"

#include <QJsonObject>

class FirebaseAccounts : public AccountsBackend {
    Q_OBJECT
public:
    // An identity token is renewed when less than this is left of it.
    static constexpr qint64 kRefreshMarginMs = 5 * 60 * 1000;

    // Restores the remembered session from the stored refresh token, from
    // the next turn of the event loop on, and announces the starting state
    // through authStateChanged once that is known. Until then nobody is
    // signed in. A stored token that the service refuses is forgotten; one
    // that could not be checked for want of an answer is kept for the next
    // run.
    FirebaseAccounts(const InstallationSettings &settings, TokenStore &tokens, const Clock &clock = Clock::system(),
                     QObject *parent = nullptr);
    ~FirebaseAccounts() override;

    std::optional<AuthUser> currentUser() const override;

    QCoro::Task<void> signIn(QString email, QString password) override;
    QCoro::Task<void> signUp(QString email, QString password) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    // Forgets the session here and in the store; no request is made.
    QCoro::Task<void> signOut() override;
    // A sign-in with the given credentials that must name the signed-in
    // user ("user-mismatch" otherwise); its fresh tokens are kept.
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    // An empty name removes it.
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> deleteCurrentUser() override;
    QCoro::Task<QString> createUserApart(QString email, QString password) override;
    // The sign-up's answer is the new login's session: its id token is kept
    // for the caller, never in the store.
    QCoro::Task<ApartLogin> createLoginApart(QString email, QString password) override;
    // Its id token is kept for the caller, never in the store.
    QCoro::Task<ApartLogin> signInApart(QString email, QString password) override;
    // Signs in apart as that login to delete it. Removing the signed-in
    // account this way also ends its session, as with the embedded accounts.
    QCoro::Task<void> deleteUserApart(QString uid, QString email, QString password) override;
    // Renewed first when less than kRefreshMarginMs is left of it.
    QCoro::Task<QString> idToken() override;
    // The accounts service's own verification message to the user's
    // e-mail; its link marks the address as verified.
    QCoro::Task<void> sendEmailVerification() override;
    // From construction until the remembered session, if any, is known.
    bool restoringSession() const override { return m_restoring; }
    bool sessionUnreachable() const override { return m_unreachable; }

    // When the current identity token expires, by the clock given at
    // construction; nothing when nobody is signed in.
    std::optional<DateTime> idTokenExpiry() const;

private:
    // What an empty password means to the request that reports it.
    enum class PasswordUse { Existing, New };

    struct Tokens {
        QString idToken;
        QString refreshToken;
        DateTime expiresAt;
    };
    struct Session {
        AuthUser user;
        Tokens tokens;
    };
    // The outcome of one request: its JSON answer, or the failure it maps to.
    struct Answer {
        QJsonObject json;
        std::optional<Failure> failure;
    };

    QUrl accountsUrl(const QString &method) const;
    QUrl tokenUrl() const;
    // Never raises.
    QCoro::Task<Answer> exchange(QUrl url, QByteArray contentType, QByteArray body, PasswordUse use);
    QCoro::Task<Answer> callAccounts(QString method, QJsonObject body, PasswordUse use);
    // Signs in or up with an e-mail and a password, keeps the session and
    // its refresh token, and announces the change.
    QCoro::Task<void> startPasswordSession(QString method, QString email, QString password, PasswordUse use);
    QCoro::Task<Answer> callTokenEndpoint(QString refreshToken);
    // The account as the service keeps it ("lookup"). Never raises.
    QCoro::Task<Answer> lookUp(QString idToken);
    // A request made with the session's tokens: a refusal that means the
    // session is over (tokens revoked, account deleted or disabled) ends
    // it before the failure is raised.
    QCoro::Task<QJsonObject> sessionCall(QString method, QJsonObject body, PasswordUse use, quint64 generation);
    QCoro::Task<void> dropRevokedSession(Failure failure, quint64 generation);

    // The generation of the current session; raises "no-current-user".
    quint64 sessionGeneration() const;
    Tokens tokensFrom(const QJsonObject &answer, bool tokenEndpoint) const;
    Session sessionFrom(const QJsonObject &answer) const;
    // A login's session apart (method "signUp" or "signInWithPassword"),
    // its id token for the caller only.
    QCoro::Task<ApartLogin> loginApart(QString method, QString email, QString password, PasswordUse use);

    void startSession(const Session &session);
    QCoro::Task<void> endSession();
    // New tokens of the same user, when the session is still the one that
    // asked for them.
    QCoro::Task<void> keepTokens(Tokens tokens, quint64 generation);
    QCoro::Task<void> restore();

    QString m_authBase;
    QString m_tokenBase;
    QString m_apiKey;
    int m_timeoutMs;
    TokenStore &m_tokens;
    const Clock &m_clock;
    HttpClient m_http;
    std::optional<Session> m_session;
    bool m_restoring = true;
    bool m_unreachable = false;
    // Changes at every sign-in and sign-out, so that an answer that comes
    // back after the session changed is not applied to the new one.
    quint64 m_generation = 0;
};
