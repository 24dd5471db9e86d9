// The Firestore emulator's administrator access, for the developer tools and
// the tests that run the cloud backends on the local emulators (never linked
// into the program). Its "owner" bearer passes every rule, as the Firebase
// console does; the rules a project enforces are loaded through the
// emulator's own endpoint.
#pragma once

#include "backends/accounts_backend.h"

#include <QString>

namespace firestore_emulator {

// Accounts that present the administrator bearer: a database built over
// them reads and writes past the rules.
class AdministratorAccounts : public AccountsBackend {
public:
    using AccountsBackend::AccountsBackend;
    std::optional<AuthUser> currentUser() const override;
    QCoro::Task<void> signIn(QString, QString) override { co_return; }
    QCoro::Task<void> signUp(QString, QString) override { co_return; }
    QCoro::Task<void> sendPasswordResetEmail(QString) override { co_return; }
    QCoro::Task<void> signOut() override { co_return; }
    QCoro::Task<void> reauthenticate(QString, QString) override { co_return; }
    QCoro::Task<void> updatePassword(QString) override { co_return; }
    QCoro::Task<void> updateDisplayName(QString) override { co_return; }
    QCoro::Task<void> deleteCurrentUser() override { co_return; }
    QCoro::Task<QString> createUserApart(QString, QString) override { co_return QString(); }
    QCoro::Task<void> deleteUserApart(QString, QString, QString) override { co_return; }
    QCoro::Task<QString> idToken() override { co_return QStringLiteral("owner"); }
    QCoro::Task<void> sendEmailVerification() override { co_return; }
};

// firestore.rules's text with its operator enterprise placeholder replaced.
QString rulesFor(QString rulesText, const QString &operatorEnterpriseId);

// Loads rulesText into projectId on the emulator at firestoreBaseUrl
// ("http://host:port"). Raises Failure when the emulator refuses it.
QCoro::Task<void> loadRules(QString firestoreBaseUrl, QString projectId, QString rulesText);

} // namespace firestore_emulator
