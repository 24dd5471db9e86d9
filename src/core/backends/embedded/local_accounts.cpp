/*
 * Keeps e-mail and password logins in the shared database's accounts table, and one remembered
 * session in its settings table, answering with the codes and messages of a cloud accounts
 * service. Database steps run as work on the store's thread, most of them through onStore, which
 * turns database failures into "internal-error". Password hashing and checking run on m_hasher, a
 * worker apart from the store's thread. The signed-in user and a random token live only in memory,
 * while the session's uid and start time go to settings so that the constructor can restore them.
 * The "Apart" methods act on other logins without opening a session, and reset and verification
 * mails become text files in an outbox folder.
 */
#include "backends/embedded/local_accounts.h"

#include "base/failure.h"
#include "base/file_writer.h"
#include "base/program_command.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QTimer>
#include <QVariant>

#include <sodium.h>

#include <chrono>
#include <functional>

namespace {

// The settings key that holds the uid of the login to restore at the next start; when it is
// absent, no one is signed in at start-up.
const QString kSessionKey = QStringLiteral("session.uid");
// When the remembered session began, in seconds since the epoch.
const QString kSessionSinceKey = QStringLiteral("session.since");

// Hashes of a random password nobody knows, one per cost. Checking a
// password against them when the e-mail is unknown makes that failure take
// as long as a wrong password.
const char kDummyHashInteractive[] =
    "$argon2id$v=19$m=65536,t=2,p=1$lha2bTgaq2vNtWu/UBnnjA$hQ1LdzAZKuoz1fsHgn2RaNoTdNa8xxqSpsdUCdWAJLA";
// Chosen by m_cost in the same way hashPassword picks its cost, so the dummy check costs as much
// as a real one would.
const char kDummyHashFast[] =
    "$argon2id$v=19$m=8,t=1,p=1$JY4Kp0Q1R3FQBy/BKba58g$nYWOybu512BXqyJhjjOdnMJD9Wuvla11sSLOV7qeX70";

// A locked login keeps its hash behind this mark, which no Argon2 hash
// starts with.
const QChar kLockMark = u'!';

// A value of the store's settings table, none when the key is absent. On
// the store's thread.
std::optional<QString> setting(EmbeddedStore &store, const QString &key)
{
    // The key is bound rather than written into the SQL; a missing row leaves next() false, which
    // gives nullopt.
    QSqlQuery q = store.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
    q.addBindValue(key);
    store.exec(q);
    return q.next() ? std::optional<QString>(q.value(0).toString()) : std::nullopt;
}

// Each operation completes on a later turn of the event loop, as the cloud
// backend would, so callers never depend on an immediate answer.
QCoro::Task<void> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

[[noreturn]] void fail(const char *code, const QString &message)
{
    // Every accounts error is a Failure in the auth domain; code is the short machine-readable
    // part that callers match on.
    throw Failure::auth(QString::fromLatin1(code), message);
}

[[noreturn]] void failInvalidEmail() { fail("invalid-email", QStringLiteral("The email address is badly formatted.")); }
[[noreturn]] void failWeakPassword()
{
    fail("weak-password", QStringLiteral("Password should be at least 6 characters"));
}
[[noreturn]] void failWrongPassword()
{
    fail("wrong-password", QStringLiteral("The password is invalid or the user does not have a password."));
}
[[noreturn]] void failUserNotFound()
{
    fail("user-not-found", QStringLiteral("There is no user record corresponding to this identifier. "
                                          "The user may have been deleted."));
}
[[noreturn]] void failNoCurrentUser() { fail("no-current-user", QStringLiteral("No user is currently signed in.")); }
[[noreturn]] void failUserMismatch()
{
    fail("user-mismatch",
         QStringLiteral("The supplied credentials do not correspond to the previously signed in user."));
}

// Runs a piece of database work; a failure of the database becomes the
// accounts' "internal-error". The database's messages never hold the bound
// values, so no secret can leak through them.
template <typename F>
auto guarded(F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const Failure &e) {
        // Only database-domain failures are rewritten; an auth Failure raised inside the work,
        // such as user-not-found, passes through unchanged.
        if (e.domain() == Failure::Domain::Database)
            fail("internal-error", e.message());
        throw;
    }
}

QString normalizedEmail(const QString &email) { return email.trimmed().toLower(); }

bool isValidEmail(const QString &normalized)
{
    static const QRegularExpression shape(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return shape.match(normalized).hasMatch();
}

// size() counts UTF-16 code units, so "abcdef" passes and "abcde" fails; a character outside the
// basic plane counts as two.
bool isWeakPassword(const QString &password) { return password.size() < 6; }

QString randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]));
    return out;
}

QString newToken()
{
    // 32 random bytes become 43 URL-safe Base64 characters once the padding is dropped. The token
    // is kept only in memory.
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

LocalAccounts::LocalAccounts(EmbeddedStore &store, QString outboxDir, const Clock &clock, QObject *parent)
    : AccountsBackend(parent), m_store(store), m_outboxDir(std::move(outboxDir)), m_clock(clock),
      m_hasher(QStringLiteral("bv-passwords"))
{
    // A function-local static, so sodium_init runs once per process however many LocalAccounts are
    // made; if it failed, each constructor raises.
    static const bool sodiumReady = sodium_init() >= 0;
    if (!sodiumReady)
        fail("internal-error", QStringLiteral("The cryptography library cannot be initialised."));
    // A store whose opening is held makes a new database (a first start):
    // no session to restore, and nothing to wait for.
    if (!m_store.openingHeld())
        restoreSession();
    // Emitted on the next turn rather than now, so that whoever connects to the signal after
    // construction still hears the first state, whether restored or empty.
    QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(); });
}

LocalAccounts::~LocalAccounts()
{
    // Work still queued refers to this object: let it finish first.
    m_store.runAndWait<void>([] {});
}

template <typename R>
QCoro::Task<R> LocalAccounts::onStore(std::function<R()> work)
{
    // Wraps the work so that its database failures leave as "internal-error" carrying the
    // database's message, while the work itself still runs on the store's thread.
    const std::function<R()> guardedWork = [work] { return guarded(work); };
    co_return co_await m_store.run(guardedWork);
}

QCoro::Task<void> LocalAccounts::disableUserApart(QString uid)
{
    co_await nextTurn();
    // The login signed in within this program is never locked from here: the call returns quietly
    // and changes nothing.
    if (m_current && m_current->uid == uid)
        co_return;
    const std::function<bool()> lock = [this, uid] {
        // The lock mark is prefixed in SQL, and only when the hash does not already start with it,
        // so locking twice still leaves a single mark: "$argon2id..." becomes "!$argon2id..."
        // once.
        QSqlQuery q = m_store.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? || password_hash WHERE uid "
                                                     "= ? AND substr(password_hash, 1, 1) <> ?"));
        q.addBindValue(QString(kLockMark));
        q.addBindValue(uid);
        q.addBindValue(QString(kLockMark));
        m_store.exec(q);
        return true;
    };
    co_await onStore(lock);
}

QCoro::Task<bool> LocalAccounts::isDisabledApart(QString email)
{
    const QString normalized = normalizedEmail(email);
    const std::function<bool()> locked = [this, normalized] {
        const auto account = accountByEmail(normalized);
        // An unknown address answers false, as an unlocked login does.
        return account && account->passwordHash.startsWith(kLockMark);
    };
    co_return co_await onStore(locked);
}

QCoro::Task<std::optional<QString>> LocalAccounts::uidOfApart(QString email)
{
    const QString normalized = normalizedEmail(email);
    const std::function<std::optional<QString>()> uid = [this, normalized]() -> std::optional<QString> {
        const auto account = accountByEmail(normalized);
        return account ? account->uid : QString();
    };
    co_return co_await onStore(uid);
}

void LocalAccounts::restoreSession()
{
    using Remembered = std::pair<Account, qint64>;
    // On the store's thread, the settings row names a uid. When that uid's account is gone or
    // locked, the remembered session is cleared, so the next start does not look for it again.
    const std::function<std::optional<Remembered>()> remembered = [this]() -> std::optional<Remembered> {
        const std::optional<QString> uid = setting(m_store, kSessionKey);
        if (!uid)
            return std::nullopt;
        const auto account = accountByUid(*uid);
        if (!account || account->passwordHash.startsWith(kLockMark)) {
            forgetSession();
            return std::nullopt;
        }
        // A session remembered before its start was kept began at no known
        // time: it counts as older than any founder's claim.
        return Remembered{*account, setting(m_store, kSessionSinceKey).value_or(QString()).toLongLong()};
    };
    try {
        // At start-up, before the window shows: waiting here is harmless.
        if (const auto session = m_store.runAndWait(remembered)) {
            // The account and its start time are copied into memory. The token is made anew at
            // each start and is never read from disk.
            m_current = userOf(session->first);
            m_current->signedInAt = session->second;
            m_token = newToken();
        }
    } catch (const Failure &e) {
        // A failure leaves no one signed in rather than stopping the start; the user then signs in
        // again.
        qWarning().noquote() << "Accounts: the remembered session cannot be restored:" << e.message();
        m_current.reset();
        m_token.clear();
    }
}

AuthUser LocalAccounts::userOf(const Account &account)
{
    // signedInAt is not set here; each caller fills it, either from the session's start or from
    // the clock.
    return AuthUser{account.uid, account.email, account.displayName, account.emailVerified};
}

std::optional<LocalAccounts::Account> LocalAccounts::accountByUid(const QString &uid)
{
    QSqlQuery q = m_store.prepare(
        QStringLiteral("SELECT uid, email, password_hash, display_name, email_verified FROM accounts WHERE uid = ?"));
    q.addBindValue(uid);
    m_store.exec(q);
    if (!q.next())
        return std::nullopt;
    // email_verified is stored as an integer, and any non-zero value counts as verified; a NULL
    // display name stays nullopt.
    Account a{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), std::nullopt,
              q.value(4).toInt() != 0};
    if (!q.value(3).isNull())
        a.displayName = q.value(3).toString();
    return a;
}

std::optional<LocalAccounts::Account> LocalAccounts::accountByEmail(const QString &email)
{
    // Looks up the uid first and then reads the row through accountByUid, so both lookups build an
    // Account in one way. finish() frees the first query's result before the second query runs.
    QSqlQuery q = m_store.prepare(QStringLiteral("SELECT uid FROM accounts WHERE email = ?"));
    q.addBindValue(email);
    m_store.exec(q);
    if (!q.next())
        return std::nullopt;
    const QString uid = q.value(0).toString();
    q.finish();
    return accountByUid(uid);
}

QCoro::Task<QString> LocalAccounts::hashPassword(QString password)
{
    const QByteArray utf8 = password.toUtf8();
    // The cost is read on the calling side before the work leaves, so the hasher thread never
    // touches m_cost.
    const bool fast = m_cost == HashCost::Fast;
    std::function<QByteArray()> work = [utf8, fast]() -> QByteArray {
        char out[crypto_pwhash_STRBYTES];
        // crypto_pwhash_str writes a self-describing string that carries its own salt and cost, so
        // checking it needs no cost setting. A non-zero return leaves the result empty.
        const int rc = crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()),
                                         fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
        return rc == 0 ? QByteArray(out) : QByteArray();
    };
    const QByteArray hash = co_await m_hasher.run(work);
    if (hash.isEmpty())
        fail("internal-error", QStringLiteral("The password could not be protected (out of memory)."));
    co_return QString::fromLatin1(hash);
}

QCoro::Task<bool> LocalAccounts::verifyPassword(QString hash, QString password)
{
    // The stored hash is ASCII, so toLatin1 keeps it byte for byte; the password goes as UTF-8, as
    // it did when it was hashed.
    const QByteArray storedHash = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    std::function<bool()> work = [storedHash, utf8]() {
        // Any non-zero answer counts as no match, whether the password is wrong or the library
        // cannot read the hash.
        return crypto_pwhash_str_verify(storedHash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
    };
    const bool matches = co_await m_hasher.run(work);
    co_return matches;
}

QCoro::Task<LocalAccounts::Account> LocalAccounts::createAccount(QString email, QString password)
{
    const QString normalized = normalizedEmail(email);
    if (!isValidEmail(normalized))
        failInvalidEmail();
    if (isWeakPassword(password))
        failWeakPassword();
    const auto inUse = [] {
        fail("email-already-in-use", QStringLiteral("The email address is already in use by another account."));
    };
    // Checked before the costly hash, and again by the unique column.
    const std::function<std::optional<Account>()> existing = [this, normalized] { return accountByEmail(normalized); };
    if (co_await onStore(existing))
        inUse();

    const QString hash = co_await hashPassword(password);
    // The uid is 28 random letters and digits, and the display name starts empty.
    const Account account{randomText(28), normalized, hash, std::nullopt};
    // created_at is written as UTC ISO 8601 text, whatever the local time zone is.
    const QString createdAt = m_clock.now().toUtc().toIso8601();
    const std::function<bool()> insert = [this, account, normalized, createdAt]() -> bool {
        QSqlQuery q = m_store.prepare(QStringLiteral(
            "INSERT INTO accounts (uid, email, password_hash, display_name, created_at) VALUES (?, ?, ?, NULL, ?)"));
        q.addBindValue(account.uid);
        q.addBindValue(account.email);
        q.addBindValue(account.passwordHash);
        q.addBindValue(createdAt);
        // A failed insert is not raised through exec. If the e-mail now exists, another sign-up
        // won the race for the unique column, and the caller gets email-already-in-use; any other
        // error becomes internal-error.
        if (q.exec())
            return true;
        if (accountByEmail(normalized))
            return false;
        fail("internal-error", m_store.failureOf(q.lastError()).message());
    };
    const bool inserted = co_await onStore(insert);
    if (!inserted)
        inUse();
    co_return account;
}

QCoro::Task<void> LocalAccounts::startSession(Account account)
{
    const QString uid = account.uid;
    // Seconds, not milliseconds: for example, 1500 ms after the epoch becomes 1 through integer
    // division.
    const qint64 since = m_clock.now().millisecondsSinceEpoch() / 1000;
    const std::function<void()> remember = [this, uid, since] {
        // Both keys are written in one immediate transaction, so the next start sees either the
        // old pair or the new pair, never a uid paired with another session's start.
        m_store.begin();
        try {
            for (const auto &[key, value] : {std::pair(kSessionKey, QVariant(uid)),
                                             std::pair(kSessionSinceKey, QVariant(QString::number(since)))}) {
                QSqlQuery q =
                    m_store.prepare(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
                q.addBindValue(key);
                q.addBindValue(value);
                m_store.exec(q);
            }
            m_store.commit();
        } catch (...) {
            // Rolled back before rethrowing, so the connection is not left inside a transaction
            // when the next work arrives.
            m_store.rollback();
            throw;
        }
    };
    // The password is proved: the session opens even when it cannot be
    // remembered (a full disk), and then lasts for this run only.
    try {
        co_await onStore(remember);
    } catch (const Failure &e) {
        qWarning().noquote() << "Accounts: the session cannot be remembered for the next start:" << e.message();
    }
    // The in-memory session is set only after the write has been tried; signIn and signUp emit
    // authStateChanged once this returns.
    m_current = userOf(account);
    m_current->signedInAt = since;
    m_token = newToken();
}

void LocalAccounts::forgetSession(const QString &uid)
{
    // With a uid given, only that login's remembered session is cleared, and another login's
    // stays; when nothing is remembered, nothing is done. An empty uid clears whatever is
    // remembered.
    if (!uid.isEmpty() && setting(m_store, kSessionKey) != uid)
        return;
    // Both keys are deleted even when only one is present; deleting an absent row is not an error.
    for (const QString &key : {kSessionKey, kSessionSinceKey}) {
        QSqlQuery q = m_store.prepare(QStringLiteral("DELETE FROM settings WHERE key = ?"));
        q.addBindValue(key);
        m_store.exec(q);
    }
}

QCoro::Task<void> LocalAccounts::endSession()
{
    const std::function<void()> forget = [this] { forgetSession(); };
    co_await onStore(forget);
    // The settings rows go first, and memory is cleared only once that succeeds, so a failed
    // forget leaves the user signed in.
    m_current.reset();
    m_token.clear();
}

QCoro::Task<void> LocalAccounts::signIn(QString email, QString password)
{
    co_await nextTurn();
    const QString normalized = normalizedEmail(email);
    if (!isValidEmail(normalized))
        failInvalidEmail();
    // An empty password is refused before any lookup or hashing, and it does not count against the
    // throttle.
    if (password.isEmpty())
        failWrongPassword();
    // As a cloud project with e-mail enumeration protection: an unknown
    // address and a wrong password give one answer, and an address with too
    // many failures is refused for a while.
    if (m_throttle.refuses(normalized))
        fail("too-many-requests", QStringLiteral("Access to this account has been temporarily disabled due to many "
                                                 "failed login attempts. Try again later."));
    // The lookup runs on the store's thread and the verification on the hasher's, so the read and
    // the check are two separate awaits.
    const std::function<std::optional<Account>()> lookup = [this, normalized] { return accountByEmail(normalized); };
    const auto account = co_await onStore(lookup);
    // An unknown address is checked against the dummy hash, and a locked one against its hash
    // without the mark, so each path spends one full verification.
    const QString dummy = QString::fromLatin1(m_cost == HashCost::Fast ? kDummyHashFast : kDummyHashInteractive);
    const bool locked = account && account->passwordHash.startsWith(kLockMark);
    const QString hash = !account ? dummy : locked ? account->passwordHash.mid(1) : account->passwordHash;
    const bool matches = co_await verifyPassword(hash, password);
    // The throttle counts only wrong answers, unknown addresses included; a locked login given the
    // right password is refused as disabled and not counted.
    if (!account || !matches) {
        m_throttle.failed(normalized);
        fail("invalid-credential",
             QStringLiteral("The supplied auth credential is incorrect, malformed or has expired."));
    }
    // Only a caller who knows the password learns that the login is locked; a wrong password to a
    // locked login gives the general invalid-credential answer.
    if (locked)
        fail("user-disabled", QStringLiteral("The user account has been disabled by an administrator."));
    m_throttle.succeeded(normalized);
    co_await startSession(*account);
    Q_EMIT authStateChanged();
}

QCoro::Task<void> LocalAccounts::signUp(QString email, QString password)
{
    co_await nextTurn();
    // A failed sign-up creates no account: validation, the duplicate check and the insert all come
    // before the session starts.
    const Account account = co_await createAccount(email, password);
    co_await startSession(account);
    Q_EMIT authStateChanged();
}

QCoro::Task<void> LocalAccounts::sendPasswordResetEmail(QString email)
{
    co_await nextTurn();
    const QString normalized = normalizedEmail(email);
    if (!isValidEmail(normalized))
        failInvalidEmail();
    const std::function<std::optional<Account>()> lookup = [this, normalized] { return accountByEmail(normalized); };
    const auto account = co_await onStore(lookup);
    // The message is in the outbox before the reset answers: a reset whose
    // message cannot be written fails (on a full disk, with the disk-full
    // words). An unknown address answers as a known one whose message was
    // written.
    if (account) {
        // The file is written on the store's thread, behind any database work already queued
        // there.
        const std::function<QString()> write = [this, found = *account] { return writeResetMessage(found); };
        try {
            const QString path = co_await onStore(write);
            qInfo().noquote() << "Accounts: password reset message written to" << QDir::toNativeSeparators(path);
        } catch (const Failure &e) {
            qWarning().noquote() << "Accounts: the password reset message cannot be written:" << e.message();
            // Rethrown after logging, so the caller sees keepMessage's internal-error, which
            // carries the disk-full words when the disk was full.
            throw;
        }
    }
}

QString LocalAccounts::outboxPath(const QString &kind, const Account &account, const DateTime &now)
{
    bool noRoom = false;
    // The folder is made at each write, so a removed outbox comes back. A full disk gives the data
    // disk-full words instead of the folder's name.
    if (!makeFolder(m_outboxDir, &noRoom))
        fail("internal-error", noRoom ? diskfull::dataText()
                                      : QStringLiteral("The outbox folder %1 cannot be created.").arg(m_outboxDir));
    // A millisecond stamp in the clock's time. Two messages of one kind for one uid within the
    // same millisecond get -2, -3 and so on, for example reset-<stamp>-<uid>-2.txt.
    const QString stamp = now.toQDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    const QDir outbox(m_outboxDir);
    QString path = outbox.filePath(QStringLiteral("%1-%2-%3.txt").arg(kind, stamp, account.uid));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = outbox.filePath(QStringLiteral("%1-%2-%3-%4.txt").arg(kind, stamp, account.uid).arg(n));
    return path;
}

QString LocalAccounts::keepMessage(const QString &kind, const Account &account, const QString &subject,
                                   const QString &body, const QString &what)
{
    const DateTime now = m_clock.now();
    const QString path = outboxPath(kind, account, now);
    // Laid out as a mail: To, Subject and Date lines, a blank line, then the body between a
    // greeting and a signature.
    const QString text = QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\nBonjour,\n\n%4\nBrivane Vedureve\n")
                             .arg(account.email, subject, now.toIso8601(), body);
    FileWriter file(path);
    if (!file.writeWhole(text.toUtf8())) {
        const QString why = QStringLiteral("The %1 cannot be written to %2: %3").arg(what, path, file.errorString());
        // Failures other than a full disk raise the path and the system's reason.
        if (!file.outOfRoom())
            fail("internal-error", why);
        // The user reads that the disk is full; the log keeps the file.
        qWarning().noquote() << QStringLiteral("Accounts: ") + why;
        fail("internal-error", diskfull::dataText());
    }
    return path;
}

QString LocalAccounts::writeResetMessage(const Account &account)
{
    // The user-facing French text names the folder that holds the outbox and the exact command
    // line to run, with the account's e-mail as its argument; it carries no link and no secret.
    const QString body =
        QStringLiteral("Une réinitialisation du mot de passe a été demandée pour le compte %1 "
                       "de Brivane Vedureve.\n"
                       "\n"
                       "Cette installation n'envoie pas de courriels : ce message a été conservé dans "
                       "la boîte d'envoi de l'application et ne contient pas de lien de réinitialisation.\n"
                       "\n"
                       "Pour choisir un nouveau mot de passe, l'utilisateur du système propriétaire du "
                       "dossier de données (%2) ferme Brivane Vedureve, puis lance dans un terminal :\n"
                       "\n"
                       "    %3\n"
                       "\n"
                       "La commande demande deux fois le nouveau mot de passe (au moins 6 caractères), "
                       "sans l'afficher.\n"
                       "\n"
                       "Si vous n'êtes pas à l'origine de cette demande, ignorez ce message : votre mot de "
                       "passe actuel reste valable.\n")
            .arg(account.email, QDir::toNativeSeparators(QFileInfo(m_outboxDir).absolutePath()),
                 programCommand({QStringLiteral("--reset-password"), account.email}));
    // The kind starts the file name, so reset and verification messages sort apart in the outbox.
    return keepMessage(QStringLiteral("reset"), account, QStringLiteral("Réinitialisation de votre mot de passe"), body,
                       QStringLiteral("password reset message"));
}

QString LocalAccounts::writeVerificationMessage(const Account &account)
{
    // Shaped like the reset message but with the --verify-email command; the address counts as
    // verified only once that command has run.
    const QString body =
        QStringLiteral("Une place de fondateur attend le compte %1 de Brivane Vedureve. Elle ne lui est "
                       "ouverte qu'une fois cette adresse e-mail vérifiée.\n"
                       "\n"
                       "Cette installation n'envoie pas de courriels : ce message a été conservé dans la "
                       "boîte d'envoi de l'application.\n"
                       "\n"
                       "Pour confirmer que cette adresse appartient bien à ce compte, l'utilisateur du système "
                       "propriétaire du dossier de données (%2) ferme Brivane Vedureve, puis lance dans un "
                       "terminal :\n"
                       "\n"
                       "    %3\n"
                       "\n"
                       "La personne se connecte ensuite de nouveau.\n"
                       "\n"
                       "Si ce compte n'est pas celui de la personne ajoutée comme fondateur, ne confirmez pas "
                       "l'adresse.\n")
            .arg(account.email, QDir::toNativeSeparators(QFileInfo(m_outboxDir).absolutePath()),
                 programCommand({QStringLiteral("--verify-email"), account.email}));
    return keepMessage(QStringLiteral("verify"), account, QStringLiteral("Vérification de votre adresse e-mail"), body,
                       QStringLiteral("verification message"));
}

QCoro::Task<void> LocalAccounts::sendEmailVerification()
{
    co_await nextTurn();
    if (!m_current)
        failNoCurrentUser();
    const QString uid = m_current->uid;
    const std::function<std::optional<Account>()> lookup = [this, uid] { return accountByUid(uid); };
    const auto account = co_await onStore(lookup);
    if (!account)
        failUserNotFound();
    // The account is read again by uid so that the message uses the stored e-mail; a login deleted
    // meanwhile gives user-not-found.
    const QString path = writeVerificationMessage(*account);
    qInfo().noquote() << "Accounts: e-mail verification message written to" << QDir::toNativeSeparators(path);
}

QCoro::Task<void> LocalAccounts::markEmailVerified(QString email)
{
    co_await nextTurn();
    const QString normalized = normalizedEmail(email);
    // Matched by normalized e-mail. SQLite counts a matched row as changed even when it already
    // held 1, so a login that is already verified still counts as found.
    const std::function<int()> mark = [this, normalized] {
        QSqlQuery q = m_store.prepare(QStringLiteral("UPDATE accounts SET email_verified = 1 WHERE email = ?"));
        q.addBindValue(normalized);
        m_store.exec(q);
        return q.numRowsAffected();
    };
    if (co_await onStore(mark) == 0)
        failUserNotFound();
    // The memory copy changes only when the marked address belongs to the signed-in user, so the
    // window sees the change without a new sign-in.
    if (m_current && m_current->email == normalized)
        m_current->emailVerified = true;
}

QCoro::Task<void> LocalAccounts::signOut()
{
    co_await endSession();
    Q_EMIT authStateChanged();
}

QCoro::Task<void> LocalAccounts::reauthenticate(QString email, QString password)
{
    co_await nextTurn();
    if (!m_current)
        failNoCurrentUser();
    const QString normalized = normalizedEmail(email);
    if (!isValidEmail(normalized))
        failInvalidEmail();
    // Compared after normalizing, so case and surrounding spaces do not matter; a current user
    // with no e-mail never matches a valid address.
    if (normalized != m_current->email.value_or(QString()))
        failUserMismatch();
    if (password.isEmpty())
        failWrongPassword();
    const QString uid = m_current->uid;
    const std::function<std::optional<Account>()> lookup = [this, uid] { return accountByUid(uid); };
    // Read again from the database, so a password changed since sign-in is the one checked.
    const auto account = co_await onStore(lookup);
    if (!account)
        failUserNotFound();
    const bool matches = co_await verifyPassword(account->passwordHash, password);
    if (!matches)
        failWrongPassword();
}

QCoro::Task<void> LocalAccounts::updatePassword(QString newPassword)
{
    co_await nextTurn();
    if (!m_current)
        failNoCurrentUser();
    if (isWeakPassword(newPassword))
        failWeakPassword();
    const QString uid = m_current->uid;
    // The uid is taken before the costly hash because m_current may change while the hash is being
    // made.
    const QString hash = co_await hashPassword(newPassword);
    const std::function<int()> store = [this, hash, uid] {
        QSqlQuery q = m_store.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE uid = ?"));
        q.addBindValue(hash);
        q.addBindValue(uid);
        m_store.exec(q);
        return q.numRowsAffected();
    };
    const int changed = co_await onStore(store);
    // No row changed means the login was deleted meanwhile.
    if (changed == 0)
        failUserNotFound();
}

QCoro::Task<void> LocalAccounts::updateDisplayName(QString displayName)
{
    co_await nextTurn();
    if (!m_current)
        failNoCurrentUser();
    // An empty name is stored as NULL, which accountByUid reads back as nullopt.
    const std::optional<QString> name = displayName.isEmpty() ? std::nullopt : std::optional(displayName);
    const QString uid = m_current->uid;
    const std::function<void()> store = [this, name, uid] {
        QSqlQuery q = m_store.prepare(QStringLiteral("UPDATE accounts SET display_name = ? WHERE uid = ?"));
        q.addBindValue(name ? QVariant(*name) : QVariant(QMetaType::fromType<QString>()));
        q.addBindValue(uid);
        m_store.exec(q);
    };
    co_await onStore(store);
    // Checked again after the await: if a sign-in or sign-out happened meanwhile, the memory copy
    // of another user is left alone.
    if (m_current && m_current->uid == uid)
        m_current->displayName = name;
}

QCoro::Task<void> LocalAccounts::deleteCurrentUser()
{
    co_await nextTurn();
    if (!m_current)
        failNoCurrentUser();
    const QString uid = m_current->uid;
    const std::function<void()> remove = [this, uid] {
        // The row and the remembered session go in one transaction, so a failure leaves both as
        // they were.
        m_store.begin();
        try {
            QSqlQuery q = m_store.prepare(QStringLiteral("DELETE FROM accounts WHERE uid = ?"));
            q.addBindValue(uid);
            m_store.exec(q);
            forgetSession();
            m_store.commit();
        } catch (...) {
            m_store.rollback();
            throw;
        }
    };
    co_await onStore(remove);
    // The in-memory session ends only after the commit.
    m_current.reset();
    m_token.clear();
    Q_EMIT authStateChanged();
}

QCoro::Task<QString> LocalAccounts::createUserApart(QString email, QString password)
{
    // Makes a login without signing it in: the current session, if any, stays untouched and no
    // authStateChanged is emitted.
    co_await nextTurn();
    const Account account = co_await createAccount(email, password);
    co_return account.uid;
}

QCoro::Task<ApartLogin> LocalAccounts::createLoginApart(QString email, QString password)
{
    co_await nextTurn();
    const Account account = co_await createAccount(email, password);
    AuthUser user = userOf(account);
    // The new login gets no remembered session and an empty token; only its start time comes from
    // the clock, in seconds.
    user.signedInAt = m_clock.now().millisecondsSinceEpoch() / 1000;
    co_return ApartLogin(user, QString());
}

QCoro::Task<ApartLogin> LocalAccounts::signInApart(QString email, QString password)
{
    co_await nextTurn();
    const QString normalized = normalizedEmail(email);
    const std::function<std::optional<Account>()> lookup = [this, normalized] { return accountByEmail(normalized); };
    const auto account = co_await onStore(lookup);
    if (!account)
        failUserNotFound();
    // An unknown address answers user-not-found and a locked login wrong-password, both before any
    // hash is checked.
    if (password.isEmpty() || account->passwordHash.startsWith(kLockMark))
        failWrongPassword();
    const bool matches = co_await verifyPassword(account->passwordHash, password);
    if (!matches)
        failWrongPassword();
    AuthUser user = userOf(*account);
    user.signedInAt = m_clock.now().millisecondsSinceEpoch() / 1000;
    co_return ApartLogin(user, QString());
}

QCoro::Task<void> LocalAccounts::deleteUserApart(QString uid, QString email, QString password)
{
    co_await nextTurn();
    const std::function<std::optional<Account>()> lookup = [this, uid] { return accountByUid(uid); };
    const auto account = co_await onStore(lookup);
    if (!account)
        failUserNotFound();
    // The e-mail, once normalized, must match the uid's stored one, and the password must verify,
    // before the row is removed.
    if (normalizedEmail(email) != account->email)
        failUserMismatch();
    if (password.isEmpty())
        failWrongPassword();
    const bool matches = co_await verifyPassword(account->passwordHash, password);
    if (!matches)
        failWrongPassword();
    const std::function<void()> remove = [this, uid] {
        QSqlQuery q = m_store.prepare(QStringLiteral("DELETE FROM accounts WHERE uid = ?"));
        q.addBindValue(uid);
        m_store.exec(q);
    };
    co_await onStore(remove);
    // When the removed login is the signed-in one, its session ends as well, both in memory and in
    // settings.
    if (m_current && m_current->uid == uid) {
        co_await endSession();
        Q_EMIT authStateChanged();
    }
}

QCoro::Task<void> LocalAccounts::setPassword(QString email, QString newPassword)
{
    co_await nextTurn();
    // No old password is asked for; knowing the e-mail is enough here.
    if (isWeakPassword(newPassword))
        failWeakPassword();
    const QString normalized = normalizedEmail(email);
    const std::function<std::optional<Account>()> lookup = [this, normalized] { return accountByEmail(normalized); };
    // The address is normalized, so a reset typed with other case or spaces still finds the login.
    const auto account = co_await onStore(lookup);
    if (!account)
        failUserNotFound();
    const QString hash = co_await hashPassword(newPassword);
    // A reset ends the login's remembered session, as the cloud's revokes
    // its tokens: whoever knew the old password signs in no more.
    const std::function<int()> store = [this, hash, uid = account->uid] {
        m_store.begin();
        try {
            QSqlQuery q = m_store.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE uid = ?"));
            q.addBindValue(hash);
            q.addBindValue(uid);
            m_store.exec(q);
            const int changed = q.numRowsAffected();
            // Inside the same transaction: the new hash and the cleared session row are kept
            // together or not at all.
            forgetSession(uid);
            m_store.commit();
            return changed;
        } catch (...) {
            m_store.rollback();
            throw;
        }
    };
    // Zero rows changed means the login vanished between the lookup and the update.
    if (co_await onStore(store) == 0)
        failUserNotFound();
}

QCoro::Task<QString> LocalAccounts::idToken()
{
    co_await nextTurn();
    // The token is made at each sign-in or restore and cleared when the session ends, so two calls
    // within one session give the same answer.
    if (!m_current)
        failNoCurrentUser();
    // A copy: QCoro moves from an lvalue given to co_return.
    const QString token = m_token;
    co_return token;
}
