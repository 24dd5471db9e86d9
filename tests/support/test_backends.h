// A fixture for service tests: the embedded document database in a
// temporary folder, a fixed clock, and accounts whose signed-in user the
// test chooses.
#pragma once

#include "backends/backends.h"
#include "backends/embedded/embedded_store.h"
#include "base/failure.h"
#include "services/page_services.h"
#include "backends/embedded/sqlite_document_database.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

// Drives a task to its end in a nested event loop and hands back its result
// or rethrows its exception. QCoro::waitFor alone never returns for a task
// that throws, so tests always go through await().
template <typename T>
QCoro::Task<T> trapping(QCoro::Task<T> task, std::exception_ptr *error)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return;
        } else {
            co_return co_await std::move(task);
        }
    } catch (...) {
        *error = std::current_exception();
    }
    if constexpr (!std::is_void_v<T>)
        co_return T{};
}

template <typename T>
T await(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(trapping(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        T result = QCoro::waitFor(trapping(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
        return result;
    }
}

class StubAccounts : public AccountsBackend {
public:
    std::optional<AuthUser> user;

    std::optional<AuthUser> currentUser() const override { return user; }
    // An e-mail given here counts as proved unless emailVerified is false.
    void signInAs(const QString &uid, const QString &email = QString(), bool emailVerified = true)
    {
        user = AuthUser{uid, email.isEmpty() ? std::nullopt : std::optional<QString>(email), std::nullopt,
                        !email.isEmpty() && emailVerified};
        Q_EMIT authStateChanged();
    }

    QCoro::Task<void> signIn(QString, QString) override { co_return; }
    QCoro::Task<void> signUp(QString, QString) override { co_return; }
    QCoro::Task<void> sendPasswordResetEmail(QString) override { co_return; }
    QCoro::Task<void> signOut() override
    {
        user.reset();
        Q_EMIT authStateChanged();
        co_return;
    }
    QCoro::Task<void> reauthenticate(QString, QString) override { co_return; }
    QCoro::Task<void> updatePassword(QString) override { co_return; }
    QCoro::Task<void> updateDisplayName(QString) override { co_return; }
    QCoro::Task<void> deleteCurrentUser() override { co_return; }
    QCoro::Task<QString> createUserApart(QString, QString) override { co_return QStringLiteral("apart-uid"); }
    QCoro::Task<void> deleteUserApart(QString, QString, QString) override { co_return; }
    int verificationsSent = 0;
    QCoro::Task<void> sendEmailVerification() override
    {
        ++verificationsSent;
        co_return;
    }
    // What idToken gives; tests of token checks change it.
    QString token = QStringLiteral("token");
    QCoro::Task<QString> idToken() override
    {
        // A copy: a member named in co_return is moved from.
        const QString copy = token;
        co_return copy;
    }
};

// The template of a test's data folder: beside the blank of the tests'
// temporary folder (as in the default "Brivane Vedureve"), an accent, "#"
// and "%", which file addresses must carry.
inline QString dataFolderTemplate() { return QDir::tempPath() + QStringLiteral("/Données #1 à 100 %-XXXXXX"); }

struct TestBackends {
    QTemporaryDir dir{dataFolderTemplate()};
    std::unique_ptr<EmbeddedStore> store;
    std::unique_ptr<SqliteDocumentDatabase> database;
    StubAccounts accounts;
    FixedClock clock{*DateTime::local(2025, 3, 10, 9, 30)};
    Backends backends;
    // The pages' services over these backends.
    PageServices pages{backends};

    TestBackends()
    {
        store = std::make_unique<EmbeddedStore>(EmbeddedStore::defaultPath(dir.path()));
        database = std::make_unique<SqliteDocumentDatabase>(*store);
        backends.settings.embeddedDataDir = dir.path();
        backends.clock = &clock;
        backends.database = database.get();
        backends.accounts = &accounts;
    }

    // Writes a document directly, for fixtures.
    void put(const QString &collection, const QString &id, const ValueMap &data)
    {
        await(database->set(collection, id, data));
    }
    ValueMap read(const QString &collection, const QString &id) { return await(database->get(collection, id)).data; }
};

// Runs a task to its end and gives the text of the failure it raised, or
// an empty text when it succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return QString();
}

// Collects debug lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
};

// A bucket of its own on the s3rver peer named by BV_TEST_S3_ENDPOINT
// ("host:port"), so that tests running at once never share objects.
// available() is false when the variable is not set.
class S3rverBucket {
public:
    QString host;
    quint16 port = 0;
    QString name;

    bool available() const { return port != 0; }
    // Creates a bucket named prefix + random hex digits; the text of the
    // failure, empty when it was created or there is no s3rver.
    QString create(const QString &prefix);
    void drop();
};
