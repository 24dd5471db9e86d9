/*
 * Keeps a refresh token either in one owner-only file or in the system keychain, with such a file
 * as the fallback. FileTokenStore does the file work synchronously, and its coroutine methods only
 * wrap it. KeychainTokenStore sends each operation as a qtkeychain job through run, which waits
 * with a time-out, and turns any outcome other than success into work on its own FileTokenStore. A
 * successful keychain save and every clear also remove the fallback file. Failures are logged with
 * the path or the keychain's message, never with the token.
 */
#include "backends/cloud/token_store.h"

#include "base/file_writer.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qt6keychain/keychain.h>

#include <chrono>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The defaults describe a time-out: when the job never finishes, callers see these values, so ok()
// is false and the message names the time-out.
struct KeychainOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString = QStringLiteral("The keychain did not answer in time.");
    QString text;

    bool ok() const { return finished && error == QKeychain::NoError; }
};

// Runs a keychain job to its end, for at most timeoutMs. The job deletes
// itself once finished, also when it finishes after the time-out.
QCoro::Task<KeychainOutcome> run(QKeychain::Job *job, int timeoutMs)
{
    job->setAutoDelete(true);
    // The job begins on a later turn of the event loop, after the wait
    // below is in place.
    job->start();
    // Holds no value when timeoutMs passes before finished is emitted; the job is then left
    // running and deletes itself later.
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    KeychainOutcome outcome;
    if (!done)
        co_return outcome;
    outcome.finished = true;
    outcome.error = job->error();
    outcome.errorString = job->errorString();
    // Only a read job carries text; the outcomes of write and delete jobs keep it empty.
    if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        outcome.text = read->textData();
    co_return outcome;
}

// Replaces each character outside letters, digits, ".", "_" and "-" with "_", so "acme prod/1"
// becomes "acme_prod_1"; an empty id gives "default".
QString fileNameFor(const QString &projectId)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = projectId;
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("default") : name;
}

} // namespace

// --- FileTokenStore -------------------------------------------------------

QString FileTokenStore::read() const
{
    QFile file(m_path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Accounts: the session file" << QDir::toNativeSeparators(m_path)
                             << "cannot be read:" << file.errorString();
        return QString();
    }
    // Trimmed, so a trailing newline or blank around the token is not taken as part of it.
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool FileTokenStore::write(const QString &refreshToken)
{
    const QString dir = QFileInfo(m_path).absolutePath();
    FileWriter file(m_path);
    // The permissions go on the temporary file before the token does, so
    // that the token never sits in a file others can read.
    const bool written = QDir().mkpath(dir) && file.writeWhole(refreshToken.toUtf8(), kOwnerOnly);
    if (!written) {
        qWarning().noquote() << "Accounts: the session file" << QDir::toNativeSeparators(m_path)
                             << "cannot be written:" << file.errorString();
        return false;
    }
    // Applied to the final path as well, once the write has succeeded.
    QFile::setPermissions(m_path, kOwnerOnly);
    return true;
}

void FileTokenStore::remove()
{
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        qWarning().noquote() << "Accounts: the session file" << QDir::toNativeSeparators(m_path)
                             << "cannot be removed.";
}

// These wrappers finish at once; the coroutine form only serves the TokenStore interface.
QCoro::Task<QString> FileTokenStore::load() { co_return read(); }

QCoro::Task<bool> FileTokenStore::save(QString refreshToken) { co_return write(refreshToken); }

QCoro::Task<void> FileTokenStore::clear()
{
    remove();
    co_return;
}

// --- KeychainTokenStore ---------------------------------------------------

const QString KeychainTokenStore::kService = QStringLiteral("Brivane Vedureve");

// Each project gets its own keychain key "refresh-token/<projectId>" and its own fallback file
// "session-<name>.token", with a name made file-safe by fileNameFor.
KeychainTokenStore::KeychainTokenStore(const QString &projectId, const QString &fallbackDir)
    : m_key(QStringLiteral("refresh-token/") + projectId),
      m_fallback(QDir(fallbackDir).filePath(QStringLiteral("session-%1.token").arg(fileNameFor(projectId))))
{
}

QCoro::Task<QString> KeychainTokenStore::load()
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(m_key);
    const KeychainOutcome outcome = co_await run(job, m_timeoutMs);
    // An empty keychain entry counts as none, so the file is tried too.
    if (outcome.ok() && !outcome.text.isEmpty())
        co_return outcome.text;
    // A missing entry is the ordinary signed-out case and is not logged; a time-out or any other
    // error is logged, and in every one of these cases the fallback file answers.
    if (!outcome.ok() && !(outcome.finished && outcome.error == QKeychain::EntryNotFound))
        qWarning().noquote() << QStringLiteral(
                                    "Accounts: the keychain cannot be read (%1); looking for the session in %2")
                                    .arg(outcome.errorString, QDir::toNativeSeparators(m_fallback.path()));
    co_return m_fallback.read();
}

QCoro::Task<bool> KeychainTokenStore::save(QString refreshToken)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(m_key);
    job->setTextData(refreshToken);
    const KeychainOutcome outcome = co_await run(job, m_timeoutMs);
    if (outcome.ok()) {
        // An older copy in the fallback file would outlive a later sign-out.
        m_fallback.remove();
        co_return true;
    }
    qWarning().noquote() << QStringLiteral(
                                "Accounts: the keychain cannot be used (%1); the session is kept in %2 instead")
                                .arg(outcome.errorString, QDir::toNativeSeparators(m_fallback.path()));
    // The result is that of the file write; only the keychain's failure text is logged.
    co_return m_fallback.write(refreshToken);
}

QCoro::Task<void> KeychainTokenStore::clear()
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(m_key);
    const KeychainOutcome outcome = co_await run(job, m_timeoutMs);
    if (!outcome.ok() && !(outcome.finished && outcome.error == QKeychain::EntryNotFound))
        qWarning().noquote()
            << QStringLiteral("Accounts: the keychain entry cannot be removed (%1)").arg(outcome.errorString);
    // Removed whether or not the keychain deletion worked, since a token may have been kept in
    // either place.
    m_fallback.remove();
}
