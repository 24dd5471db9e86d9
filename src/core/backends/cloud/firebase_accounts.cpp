/*
 * Implements the accounts seam over the REST endpoints of Firebase Authentication and its token
 * service. Every call goes through exchange(), which posts the request, turns the HTTP answer into
 * JSON or a Failure with the client libraries' codes, and logs refusals. The session (user, id and
 * refresh tokens, expiry) lives in m_session; m_generation is bumped on each start and end, so a
 * coroutine that resumes after a sign-in or sign-out sees its work is stale and drops it. The
 * refresh token is kept through TokenStore, restored once after construction, and id tokens are
 * renewed on demand by idToken().
 */
#include "backends/cloud/firebase_accounts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Used when the settings leave the address empty.
const QString kDefaultAuthBase = QStringLiteral("https://identitytoolkit.googleapis.com");
const QString kDefaultTokenBase = QStringLiteral("https://securetoken.googleapis.com");
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");

const QString kUnreadable = QStringLiteral("The server's answer could not be read.");

QString baseUrl(const QString &configured, const QString &fallback)
{
    QString base = configured.trimmed();
    if (base.isEmpty())
        base = fallback;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

Failure authFailure(const char *code, const QString &message)
{
    return Failure::auth(QString::fromLatin1(code), message);
}

Failure unreadable() { return authFailure("internal-error", kUnreadable); }
Failure noCurrentUser() { return authFailure("no-current-user", QStringLiteral("No user is currently signed in.")); }
Failure userMismatch()
{
    return authFailure("user-mismatch",
                       QStringLiteral("The supplied credentials do not correspond to the previously signed in user."));
}
Failure weakPassword(const QString &detail = QString())
{
    return authFailure("weak-password",
                       detail.isEmpty() ? QStringLiteral("Password should be at least 6 characters") : detail);
}
Failure wrongPassword()
{
    return authFailure("wrong-password",
                       QStringLiteral("The password is invalid or the user does not have a password."));
}

// The service's error message ("WEAK_PASSWORD : Password should be at least
// 6 characters") as the code of the client libraries.
Failure mapServiceError(const QString &serviceMessage, bool emptyPasswordIsWeak)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters" has " : " at 13: reason
    // "WEAK_PASSWORD", detail after the three separator characters. Without the separator, the
    // whole trimmed message is the reason and the detail is empty.
    const qsizetype colon = serviceMessage.indexOf(QLatin1String(" : "));
    const QString reason = (colon < 0 ? serviceMessage : serviceMessage.left(colon)).trimmed();
    const QString detail = colon < 0 ? QString() : serviceMessage.mid(colon + 3).trimmed();

    if (reason == QLatin1String("EMAIL_NOT_FOUND") || reason == QLatin1String("USER_NOT_FOUND"))
        return authFailure("user-not-found", QStringLiteral("There is no user record corresponding to this "
                                                            "identifier. The user may have been deleted."));
    if (reason == QLatin1String("INVALID_PASSWORD"))
        return wrongPassword();
    // The client libraries check an empty password before asking: it is a
    // wrong password at sign-in, and a weak one for a new password ("Missing
    // Password"). The service's MISSING_PASSWORD is read the same way.
    if (reason == QLatin1String("MISSING_PASSWORD"))
        return emptyPasswordIsWeak ? weakPassword(QStringLiteral("Missing Password")) : wrongPassword();
    if (reason == QLatin1String("EMAIL_EXISTS"))
        return authFailure("email-already-in-use",
                           QStringLiteral("The email address is already in use by another account."));
    // An empty address is reported as MISSING_EMAIL; the page shows it as an
    // address that is not valid, as the embedded accounts do.
    if (reason == QLatin1String("INVALID_EMAIL") || reason == QLatin1String("MISSING_EMAIL")
        || reason == QLatin1String("INVALID_IDENTIFIER"))
        return authFailure("invalid-email", QStringLiteral("The email address is badly formatted."));
    // The service's detail is kept; an empty one falls back to the six-character message.
    if (reason == QLatin1String("WEAK_PASSWORD"))
        return weakPassword(detail);
    if (reason == QLatin1String("USER_DISABLED"))
        return authFailure("user-disabled", QStringLiteral("The user account has been disabled by an administrator."));
    if (reason == QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER")
        || reason == QLatin1String("RESET_PASSWORD_EXCEED_LIMIT"))
        return authFailure("too-many-requests", QStringLiteral("We have blocked all requests from this device due to "
                                                               "unusual activity. Try again later."));
    if (reason == QLatin1String("OPERATION_NOT_ALLOWED") || reason == QLatin1String("PASSWORD_LOGIN_DISABLED"))
        return authFailure("operation-not-allowed",
                           QStringLiteral("The given sign-in provider is disabled for this Firebase project."));
    // With e-mail enumeration protection the service no longer tells an
    // unknown address from a wrong password.
    if (reason == QLatin1String("INVALID_LOGIN_CREDENTIALS"))
        return authFailure("invalid-credential",
                           QStringLiteral("The supplied auth credential is incorrect, malformed or has expired."));
    if (reason == QLatin1String("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"))
        return authFailure("requires-recent-login", QStringLiteral("This operation is sensitive and requires recent "
                                                                   "authentication. Log in again before retrying "
                                                                   "this request."));
    if (reason == QLatin1String("INVALID_ID_TOKEN") || reason == QLatin1String("TOKEN_EXPIRED")
        || reason == QLatin1String("INVALID_REFRESH_TOKEN"))
        return authFailure("user-token-expired",
                           QStringLiteral("The user's credential is no longer valid. The user must sign in again."));
    // An unknown reason keeps the service's whole message as the text of an internal error.
    return authFailure("internal-error", serviceMessage);
}

// The refusals after which the session cannot go on.
bool endsTheSession(const Failure &failure)
{
    // Only these three end the session; a wrong password or a network failure leaves it as it is.
    const QString code = failure.code();
    return code == QLatin1String("user-token-expired") || code == QLatin1String("user-not-found")
           || code == QLatin1String("user-disabled");
}

// The failure an answer stands for, if any; the JSON object of a success
// goes to json.
std::optional<Failure> interpret(const HttpResponse &response, bool emptyPasswordIsWeak, QJsonObject *json)
{
    // No answer at all becomes network-request-failed, which restore() takes as unreachable rather
    // than as an invalid session.
    if (!response.answered()) {
        QString text = response.transportError();
        if (text.isEmpty())
            text = QStringLiteral("A network error occurred.");
        return authFailure("network-request-failed", text);
    }
    // A redirection is never followed with the account's credentials: the
    // configured address is not the service's.
    if (response.status >= 300 && response.status < 400)
        return authFailure("internal-error",
                           QStringLiteral("The server sent the request to another address (HTTP %1); it was not "
                                          "followed. Check the accounts service's address in the settings.")
                               .arg(response.status));
    // Read for every status outside 3xx: successes need the object, refusals carry their message
    // in it.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    const bool readable = parseError.error == QJsonParseError::NoError && document.isObject();
    if (response.status >= 200 && response.status < 300) {
        // A body cut short by a closed connection is not taken, even when
        // what came parses.
        if (!readable || response.error != QNetworkReply::NoError)
            return unreadable();
        *json = document.object();
        return std::nullopt;
    }
    // A refusal is read from {"error":{"message":...}}; any other body, or an empty message,
    // becomes an unreadable answer.
    const QJsonValue message =
        readable ? document.object().value(QLatin1String("error")).toObject().value(QLatin1String("message"))
                 : QJsonValue();
    if (message.isString() && !message.toString().isEmpty())
        return mapServiceError(message.toString(), emptyPasswordIsWeak);
    return unreadable();
}

// Empty when the key is missing or its value is not a string.
QString text(const QJsonObject &json, const char *key) { return json.value(QLatin1String(key)).toString(); }

std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    const QString value = text(json, key);
    // An empty string counts as absent.
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

[[noreturn]] void raise(const Failure &failure) { throw failure; }

// The account in a "lookup" answer: none when the answer names none.
std::optional<AuthUser> accountIn(const QJsonObject &lookup)
{
    // The first entry of "users"; a missing array or entry gives an empty object, and so no
    // account.
    const QJsonObject user = lookup.value(QLatin1String("users")).toArray().at(0).toObject();
    if (text(user, "localId").isEmpty())
        return std::nullopt;
    return AuthUser{text(user, "localId"), optionalText(user, "email"), optionalText(user, "displayName")};
}

// The claims of an identity token that the database's rules read: whether
// the e-mail was proved ("email_verified") and when the session began
// ("auth_time", which a refreshed token keeps). The token's payload is read,
// not checked: the rules check the token itself, and this only lets the
// program see what they will see.
void readClaims(AuthUser &user, const QString &idToken)
{
    // Reset first, so a malformed token leaves the user unverified with 0 rather than with the
    // previous token's claims.
    user.emailVerified = false;
    user.signedInAt = 0;
    const QStringList parts = idToken.split(QLatin1Char('.'));
    // Header, payload and signature: only the middle part is decoded.
    if (parts.size() != 3)
        return;
    // Base64url; any decoding error gives a failed result and the claims stay reset.
    const auto payload =
        QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                       QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return;
    const QJsonObject claims = QJsonDocument::fromJson(*payload).object();
    user.emailVerified = claims.value(QLatin1String("email_verified")).toBool(false);
    // Seconds as a JSON number, truncated to an integer; 0 when absent.
    user.signedInAt = qint64(claims.value(QLatin1String("auth_time")).toDouble(0));
}

} // namespace

// A non-positive timeout in the settings means 30000 ms.
FirebaseAccounts::FirebaseAccounts(const InstallationSettings &settings, TokenStore &tokens, const Clock &clock,
                                   QObject *parent)
    : AccountsBackend(parent), m_authBase(baseUrl(settings.authBaseUrl, kDefaultAuthBase)),
      m_tokenBase(baseUrl(settings.secureTokenBaseUrl, kDefaultTokenBase)), m_apiKey(settings.apiKey),
      m_timeoutMs(settings.requestTimeoutMs > 0 ? settings.requestTimeoutMs : 30000), m_tokens(tokens), m_clock(clock)
{
    // Restoring starts from the event loop after the constructor returns, so a caller can connect
    // to authStateChanged before it fires.
    QTimer::singleShot(0, this, [this] {
        // Runs on by itself; it never raises.
        auto task = restore();
        Q_UNUSED(task);
    });
}

// A request still under way is dropped with the network manager and never
// resumes its coroutine.
FirebaseAccounts::~FirebaseAccounts() = default;

std::optional<AuthUser> FirebaseAccounts::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

std::optional<DateTime> FirebaseAccounts::idTokenExpiry() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->tokens.expiresAt;
}

// For "lookup": base + "/v1/accounts:lookup?key=" followed by the percent-encoded API key.
QUrl FirebaseAccounts::accountsUrl(const QString &method) const
{
    QUrl url(m_authBase + QStringLiteral("/v1/accounts:") + method);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    url.setQuery(query);
    return url;
}

QUrl FirebaseAccounts::tokenUrl() const
{
    QUrl url(m_tokenBase + QStringLiteral("/v1/token"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    url.setQuery(query);
    return url;
}

// Every call is a POST bounded by m_timeoutMs.
QCoro::Task<FirebaseAccounts::Answer> FirebaseAccounts::exchange(QUrl url, QByteArray contentType, QByteArray body,
                                                                 PasswordUse use)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    request.body = std::move(body);
    request.timeoutMs = m_timeoutMs;
    const HttpResponse response = co_await m_http.send(std::move(request));
    Answer answer;
    // PasswordUse::New makes a missing password a weak one rather than a wrong one.
    answer.failure = interpret(response, use == PasswordUse::New, &answer.json);
    if (answer.failure) {
        const QString code = answer.failure->code();
        // The URL's query carries the API key, so logs show redactedUrl's form of it.
        const QString where = redactedUrl(url);
        // Missing answers and internal errors are warnings; ordinary refusals such as a wrong
        // password are only info.
        if (code == QLatin1String("network-request-failed"))
            qWarning().noquote()
                << QStringLiteral("Accounts: no answer from %1: %2").arg(where, answer.failure->message());
        else if (code == QLatin1String("internal-error"))
            qWarning().noquote() << QStringLiteral("Accounts: %1 answered %2 (%3): %4")
                                        .arg(where, QString::number(response.status), code, answer.failure->message());
        else
            qInfo().noquote() << QStringLiteral("Accounts: %1 refused the request (%2)").arg(where, code);
    }
    co_return answer;
}

QCoro::Task<FirebaseAccounts::Answer> FirebaseAccounts::callAccounts(QString method, QJsonObject body, PasswordUse use)
{
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QUrl url = accountsUrl(method);
    Answer answer = co_await exchange(url, kJson, payload, use);
    co_return answer;
}

QCoro::Task<FirebaseAccounts::Answer> FirebaseAccounts::lookUp(QString idToken)
{
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), idToken);
    const QString method = QStringLiteral("lookup");
    Answer answer = co_await callAccounts(method, body, PasswordUse::Existing);
    co_return answer;
}

QCoro::Task<FirebaseAccounts::Answer> FirebaseAccounts::callTokenEndpoint(QString refreshToken)
{
    // Form-encoded, with the refresh token percent-encoded.
    const QByteArray payload =
        QByteArrayLiteral("grant_type=refresh_token&refresh_token=") + QUrl::toPercentEncoding(refreshToken);
    const QUrl url = tokenUrl();
    Answer answer = co_await exchange(url, kForm, payload, PasswordUse::Existing);
    co_return answer;
}

// Calls made under the current session. A refusal that ends the session drops it (only if the
// generation still matches) and is then raised, so the caller still sees it.
QCoro::Task<QJsonObject> FirebaseAccounts::sessionCall(QString method, QJsonObject body, PasswordUse use,
                                                       quint64 generation)
{
    const Answer answer = co_await callAccounts(method, body, use);
    if (answer.failure) {
        const Failure failure = *answer.failure;
        co_await dropRevokedSession(failure, generation);
        raise(failure);
    }
    const QJsonObject json = answer.json;
    co_return json;
}

QCoro::Task<void> FirebaseAccounts::dropRevokedSession(Failure failure, quint64 generation)
{
    // Nothing happens for other failures, when already signed out, or when another session began
    // meanwhile.
    if (!endsTheSession(failure) || !m_session || generation != m_generation)
        co_return;
    qInfo().noquote() << QStringLiteral("Accounts: the session has ended (%1)").arg(failure.code());
    co_await endSession();
}

// Raises no-current-user when signed out; callers take the generation before their first co_await
// so a later change is seen.
quint64 FirebaseAccounts::sessionGeneration() const
{
    if (!m_session)
        raise(noCurrentUser());
    return m_generation;
}

FirebaseAccounts::Tokens FirebaseAccounts::tokensFrom(const QJsonObject &answer, bool tokenEndpoint) const
{
    Tokens tokens;
    // The token endpoint answers in snake_case, the accounts endpoints in camelCase.
    tokens.idToken = text(answer, tokenEndpoint ? "id_token" : "idToken");
    tokens.refreshToken = text(answer, tokenEndpoint ? "refresh_token" : "refreshToken");
    if (tokens.idToken.isEmpty() || tokens.refreshToken.isEmpty())
        raise(unreadable());
    // Seconds, as text; an hour when the answer leaves it out.
    const QJsonValue expiresIn = answer.value(QLatin1String(tokenEndpoint ? "expires_in" : "expiresIn"));
    qint64 seconds = -1;
    if (expiresIn.isString()) {
        bool ok = false;
        seconds = expiresIn.toString().toLongLong(&ok);
        if (!ok)
            seconds = -1;
    } else if (expiresIn.isDouble()) {
        seconds = qint64(expiresIn.toDouble());
    }
    if (seconds < 0)
        seconds = 3600;
    tokens.expiresAt = m_clock.now().addMilliseconds(seconds * 1000);
    return tokens;
}

FirebaseAccounts::Session FirebaseAccounts::sessionFrom(const QJsonObject &answer) const
{
    Session session;
    session.user.uid = text(answer, "localId");
    // An answer without localId cannot open a session.
    if (session.user.uid.isEmpty())
        raise(unreadable());
    session.user.email = optionalText(answer, "email");
    session.user.displayName = optionalText(answer, "displayName");
    session.tokens = tokensFrom(answer, false);
    // Verification and sign-in time come from the token, not from the answer's fields.
    readClaims(session.user, session.tokens.idToken);
    return session;
}

void FirebaseAccounts::startSession(const Session &session)
{
    m_session = session;
    // A fresh session is reachable by definition, and the generation change makes pending work of
    // the previous one stale.
    m_unreachable = false;
    ++m_generation;
}

QCoro::Task<void> FirebaseAccounts::endSession()
{
    // Cleared and the generation bumped before the store is awaited, so coroutines resuming
    // meanwhile already see no session.
    m_session.reset();
    ++m_generation;
    const QPointer<FirebaseAccounts> self(this);
    co_await m_tokens.clear();
    // The object may be destroyed while the store clears; the signal goes out only if it still
    // exists.
    if (self)
        Q_EMIT authStateChanged();
}

QCoro::Task<void> FirebaseAccounts::keepTokens(Tokens tokens, quint64 generation)
{
    // Tokens renewed for a session that has since ended or been replaced are dropped.
    if (!m_session || generation != m_generation)
        co_return;
    const bool rotated = tokens.refreshToken != m_session->tokens.refreshToken;
    m_session->tokens = tokens;
    readClaims(m_session->user, tokens.idToken);
    // The store is written only when the service rotated the refresh token.
    if (rotated)
        co_await m_tokens.save(tokens.refreshToken);
}

QCoro::Task<void> FirebaseAccounts::restore()
{
    const QPointer<FirebaseAccounts> self(this);
    // Taken before the load, so a sign-in or sign-out during the load or the requests wins.
    const quint64 generation = m_generation;
    const QString stored = co_await m_tokens.load();
    if (!self)
        co_return;
    // Nothing remembered, or overtaken: the state is announced as it is.
    if (stored.isEmpty() || generation != m_generation) {
        m_restoring = false;
        Q_EMIT authStateChanged();
        co_return;
    }

    std::optional<Session> session;
    std::optional<Failure> failure;
    const Answer refreshed = co_await callTokenEndpoint(stored);
    failure = refreshed.failure;
    if (!failure) {
        try {
            // The token endpoint names only the user id; e-mail and name come from the lookup
            // below.
            session = Session{AuthUser{text(refreshed.json, "user_id"), std::nullopt, std::nullopt},
                              tokensFrom(refreshed.json, true)};
        } catch (const Failure &f) {
            // tokensFrom raises on missing tokens; caught here so every outcome takes the one path
            // below.
            failure = f;
        }
    }
    if (session) {
        const Answer looked = co_await lookUp(session->tokens.idToken);
        failure = looked.failure;
        const std::optional<AuthUser> account = accountIn(looked.json);
        // An answered lookup that names no account is an unreadable answer.
        if (!failure && !account)
            failure = unreadable();
        if (!failure) {
            session->user = *account;
            readClaims(session->user, session->tokens.idToken);
        }
    }
    if (!self)
        co_return;

    // A sign-in or sign-out made meanwhile wins over the remembered session.
    if (generation == m_generation) {
        if (!failure) {
            startSession(*session);
            // The remembered token is rewritten only when the refresh rotated it.
            if (session->tokens.refreshToken != stored)
                co_await m_tokens.save(session->tokens.refreshToken);
        } else if (failure->code() == QLatin1String("network-request-failed")) {
            // No answer: the stored token is kept and sessionUnreachable() reports it.
            m_unreachable = true;
            qWarning().noquote() << QStringLiteral("Accounts: the remembered session cannot be checked now (%1); "
                                                   "it is kept for the next run")
                                        .arg(failure->message());
        } else {
            qInfo().noquote()
                << QStringLiteral("Accounts: the remembered session is no longer valid (%1)").arg(failure->code());
            // Any other refusal means the remembered token is useless and is forgotten.
            co_await m_tokens.clear();
        }
    }
    if (!self)
        co_return;
    // Reached on every path where the object survives, including overtaken ones, so listeners
    // always get one signal after start-up.
    m_restoring = false;
    Q_EMIT authStateChanged();
}

QCoro::Task<void> FirebaseAccounts::startPasswordSession(QString method, QString email, QString password,
                                                         PasswordUse use)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const Answer answer = co_await callAccounts(method, body, use);
    // Raised before any session state changes.
    if (answer.failure)
        raise(*answer.failure);
    Session session = sessionFrom(answer.json);
    const QPointer<FirebaseAccounts> self(this);
    // The hosted service's sign-in answer carries the account's name (empty
    // when it has none); the emulator's leaves it out: the account is read,
    // as a restored session's is. Without an answer the session opens
    // without its name.
    if (method == QLatin1String("signInWithPassword") && !answer.json.contains(QLatin1String("displayName"))) {
        const Answer looked = co_await lookUp(session.tokens.idToken);
        if (!self)
            co_return;
        const std::optional<AuthUser> account = looked.failure ? std::nullopt : accountIn(looked.json);
        // The name is taken only from the same account the sign-in named.
        if (account && account->uid == session.user.uid)
            session.user.displayName = account->displayName;
        else
            qWarning().noquote() << QStringLiteral("Accounts: the signed-in account's name cannot be read now");
    }
    // The session is set before the store is awaited, so currentUser() answers at once.
    startSession(session);
    co_await m_tokens.save(session.tokens.refreshToken);
    if (self)
        Q_EMIT authStateChanged();
}

QCoro::Task<void> FirebaseAccounts::signIn(QString email, QString password)
{
    const QString method = QStringLiteral("signInWithPassword");
    co_await startPasswordSession(method, email, password, PasswordUse::Existing);
}

QCoro::Task<void> FirebaseAccounts::signUp(QString email, QString password)
{
    const QString method = QStringLiteral("signUp");
    co_await startPasswordSession(method, email, password, PasswordUse::New);
}

// Needs no session: it is sent for an address, not for the signed-in user.
QCoro::Task<void> FirebaseAccounts::sendPasswordResetEmail(QString email)
{
    QJsonObject body;
    body.insert(QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET"));
    body.insert(QStringLiteral("email"), email);
    const QString method = QStringLiteral("sendOobCode");
    const Answer answer = co_await callAccounts(method, body, PasswordUse::Existing);
    if (answer.failure)
        raise(*answer.failure);
}

QCoro::Task<void> FirebaseAccounts::sendEmailVerification()
{
    const quint64 generation = sessionGeneration();
    // The id token may be renewed first (idToken()), which can itself end the session.
    const QString token = co_await idToken();
    QJsonObject body;
    body.insert(QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL"));
    body.insert(QStringLiteral("idToken"), token);
    const QString method = QStringLiteral("sendOobCode");
    co_await sessionCall(method, body, PasswordUse::Existing, generation);
}

QCoro::Task<void> FirebaseAccounts::signOut() { co_await endSession(); }

QCoro::Task<void> FirebaseAccounts::reauthenticate(QString email, QString password)
{
    const quint64 generation = sessionGeneration();
    // Safe to read: sessionGeneration() has raised if there is no session.
    const QString uid = m_session->user.uid;
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QString method = QStringLiteral("signInWithPassword");
    const Answer answer = co_await callAccounts(method, body, PasswordUse::Existing);
    if (answer.failure) {
        // As with the client libraries: an address without a login cannot
        // be the signed-in user's.
        if (answer.failure->code() == QLatin1String("user-not-found"))
            raise(userMismatch());
        raise(*answer.failure);
    }
    const Session confirmed = sessionFrom(answer.json);
    // The right password of another account is a mismatch, not a new session.
    if (confirmed.user.uid != uid)
        raise(userMismatch());
    // Signed out or switched during the request.
    if (!m_session || generation != m_generation)
        raise(noCurrentUser());
    // The confirmation's tokens replace the session's, keeping its user.
    co_await keepTokens(confirmed.tokens, generation);
}

QCoro::Task<void> FirebaseAccounts::updatePassword(QString newPassword)
{
    const quint64 generation = sessionGeneration();
    // The service takes an empty password as "no change".
    if (newPassword.isEmpty())
        raise(weakPassword(QStringLiteral("Missing Password")));
    const QString token = co_await idToken();
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), token);
    body.insert(QStringLiteral("password"), newPassword);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QString method = QStringLiteral("update");
    // PasswordUse::New: a missing password is reported as weak.
    const QJsonObject answer = co_await sessionCall(method, body, PasswordUse::New, generation);
    // A new password revokes the earlier tokens; the answer brings new ones.
    if (answer.contains(QLatin1String("idToken"))) {
        const Tokens tokens = tokensFrom(answer, false);
        co_await keepTokens(tokens, generation);
    }
}

QCoro::Task<void> FirebaseAccounts::updateDisplayName(QString displayName)
{
    const quint64 generation = sessionGeneration();
    const QString token = co_await idToken();
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), token);
    // An empty name removes the attribute instead of setting an empty one.
    if (displayName.isEmpty())
        body.insert(QStringLiteral("deleteAttribute"), QJsonArray{QStringLiteral("DISPLAY_NAME")});
    else
        body.insert(QStringLiteral("displayName"), displayName);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QString method = QStringLiteral("update");
    const QJsonObject answer = co_await sessionCall(method, body, PasswordUse::Existing, generation);
    // The local name changes only if the same session is still current.
    if (!m_session || generation != m_generation)
        co_return;
    m_session->user.displayName = displayName.isEmpty() ? std::nullopt : std::optional<QString>(displayName);
    if (answer.contains(QLatin1String("idToken"))) {
        const Tokens tokens = tokensFrom(answer, false);
        co_await keepTokens(tokens, generation);
    }
}

QCoro::Task<void> FirebaseAccounts::deleteCurrentUser()
{
    const quint64 generation = sessionGeneration();
    const QString token = co_await idToken();
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), token);
    const QString method = QStringLiteral("delete");
    co_await sessionCall(method, body, PasswordUse::Existing, generation);
    // The local session ends only if it is the one whose account was deleted.
    if (m_session && generation == m_generation)
        co_await endSession();
}

QCoro::Task<QString> FirebaseAccounts::createUserApart(QString email, QString password)
{
    // The new login's token is dropped: the current session stays.
    const ApartLogin login = co_await createLoginApart(email, password);
    // Only the uid is returned; the login's token goes nowhere.
    co_return login.user.uid;
}

// The same request as a sign-in, but its session is returned, not started: m_session, the
// generation and the stored token are untouched.
QCoro::Task<ApartLogin> FirebaseAccounts::loginApart(QString method, QString email, QString password, PasswordUse use)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const Answer answer = co_await callAccounts(method, body, use);
    if (answer.failure)
        raise(*answer.failure);
    const Session session = sessionFrom(answer.json);
    if (session.user.uid.isEmpty() || session.tokens.idToken.isEmpty())
        raise(unreadable());
    co_return ApartLogin(session.user, session.tokens.idToken);
}

QCoro::Task<ApartLogin> FirebaseAccounts::createLoginApart(QString email, QString password)
{
    const QString method = QStringLiteral("signUp");
    co_return co_await loginApart(method, email, password, PasswordUse::New);
}

QCoro::Task<ApartLogin> FirebaseAccounts::signInApart(QString email, QString password)
{
    const QString method = QStringLiteral("signInWithPassword");
    co_return co_await loginApart(method, email, password, PasswordUse::Existing);
}

QCoro::Task<void> FirebaseAccounts::deleteUserApart(QString uid, QString email, QString password)
{
    // The delete endpoint takes the login's own id token, so the login is signed in apart first.
    const ApartLogin signedIn = co_await signInApart(email, password);
    // Guards against deleting another login that answers to that e-mail and password.
    if (signedIn.user.uid != uid)
        raise(userMismatch());
    const QString apartToken = signedIn.idToken;

    QJsonObject body;
    body.insert(QStringLiteral("idToken"), apartToken);
    const QString removal = QStringLiteral("delete");
    const Answer deleted = co_await callAccounts(removal, body, PasswordUse::Existing);
    if (deleted.failure)
        raise(*deleted.failure);
    // Deleting the signed-in user's own login also ends the local session.
    if (m_session && m_session->user.uid == uid)
        co_await endSession();
}

QCoro::Task<QString> FirebaseAccounts::idToken()
{
    const quint64 generation = sessionGeneration();
    // The current token is reused while now plus kRefreshMarginMs is not after its expiry, so a
    // token is renewed shortly before it expires rather than after.
    if (!m_clock.now().addMilliseconds(kRefreshMarginMs).isAfter(m_session->tokens.expiresAt)) {
        const QString current = m_session->tokens.idToken;
        co_return current;
    }
    const QString refreshToken = m_session->tokens.refreshToken;
    // Renewed with the refresh token; a refusal that ends the session drops it before being
    // raised.
    const Answer answer = co_await callTokenEndpoint(refreshToken);
    if (answer.failure) {
        const Failure failure = *answer.failure;
        co_await dropRevokedSession(failure, generation);
        raise(failure);
    }
    const Tokens tokens = tokensFrom(answer.json, true);
    // Signed out, or signed in as someone else, while the token was renewed.
    if (!m_session || generation != m_generation)
        raise(noCurrentUser());
    // Stores the refresh token if the service rotated it.
    co_await keepTokens(tokens, generation);
    co_return tokens.idToken;
}
