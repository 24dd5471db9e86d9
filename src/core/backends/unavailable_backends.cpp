/*
 * Implements the demo-mode backends, in which every account and database call fails. Account calls
 * raise an auth Failure with code "no-app", and database calls raise a database Failure with code
 * "unavailable", both with the same message. Each method is a coroutine that throws before it
 * could yield a value, so the exception travels in the returned task.
 */
#include "backends/unavailable_backends.h"

#include "base/failure.h"

namespace {
// Being noreturn, this leaves the co_return lines after each call unreachable, so those lines only
// give each body its coroutine form and return type.
[[noreturn]] void noAccounts()
{
    throw Failure::auth(QStringLiteral("no-app"), QStringLiteral("The cloud project is not connected (demo mode)."));
}
[[noreturn]] void noDatabase()
{
    throw Failure::database(QStringLiteral("unavailable"),
                            QStringLiteral("The cloud project is not connected (demo mode)."));
}
} // namespace

QCoro::Task<void> UnavailableAccounts::signIn(QString, QString)
{
    noAccounts();
    // The co_return makes the body a coroutine. Without it, the throw would leave the call itself
    // rather than the task the caller awaits.
    co_return;
}
QCoro::Task<void> UnavailableAccounts::signUp(QString, QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::sendPasswordResetEmail(QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::signOut()
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::reauthenticate(QString, QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::updatePassword(QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::updateDisplayName(QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<void> UnavailableAccounts::deleteCurrentUser()
{
    noAccounts();
    co_return;
}
QCoro::Task<QString> UnavailableAccounts::createUserApart(QString, QString)
{
    noAccounts();
    co_return QString();
}
QCoro::Task<ApartLogin> UnavailableAccounts::createLoginApart(QString, QString)
{
    noAccounts();
    // Never reached, because noAccounts() has already thrown; the value only matches the declared
    // return type.
    co_return refusedApart();
}
QCoro::Task<void> UnavailableAccounts::deleteUserApart(QString, QString, QString)
{
    noAccounts();
    co_return;
}
QCoro::Task<QString> UnavailableAccounts::idToken()
{
    noAccounts();
    co_return QString();
}
QCoro::Task<void> UnavailableAccounts::sendEmailVerification()
{
    noAccounts();
    co_return;
}

QCoro::Task<DocumentSnapshot> UnavailableDatabase::get(QString, QString)
{
    noDatabase();
    co_return {};
}
QCoro::Task<QList<DocumentSnapshot>> UnavailableDatabase::getAll(QString, QStringList)
{
    noDatabase();
    co_return {};
}
QCoro::Task<void> UnavailableDatabase::set(QString, QString, ValueMap, bool)
{
    noDatabase();
    co_return;
}
QCoro::Task<void> UnavailableDatabase::update(QString, QString, ValueMap)
{
    noDatabase();
    co_return;
}
QCoro::Task<QString> UnavailableDatabase::add(QString, ValueMap)
{
    noDatabase();
    co_return QString();
}
QCoro::Task<void> UnavailableDatabase::remove(QString, QString)
{
    noDatabase();
    co_return;
}
QCoro::Task<QList<DocumentSnapshot>> UnavailableDatabase::query(Query)
{
    noDatabase();
    co_return {};
}
// The transaction body is dropped unrun, so none of its reads or writes take place.
QCoro::Task<void> UnavailableDatabase::runTransaction(std::function<QCoro::Task<void>(Transaction &)>)
{
    noDatabase();
    co_return;
}
