// Backends for a run whose cloud project could not be connected (demo
// mode): nobody is signed in and every operation fails, so the sign-in page
// reports an error for every action.
#pragma once

#include "backends/accounts_backend.h"
#include "backends/document_database.h"

class UnavailableAccounts : public AccountsBackend {
    Q_OBJECT
public:
    using AccountsBackend::AccountsBackend;
    std::optional<AuthUser> currentUser() const override { return std::nullopt; }
    QCoro::Task<void> signIn(QString, QString) override;
    QCoro::Task<void> signUp(QString, QString) override;
    QCoro::Task<void> sendPasswordResetEmail(QString) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> reauthenticate(QString, QString) override;
    QCoro::Task<void> updatePassword(QString) override;
    QCoro::Task<void> updateDisplayName(QString) override;
    QCoro::Task<void> deleteCurrentUser() override;
    QCoro::Task<QString> createUserApart(QString, QString) override;
    QCoro::Task<ApartLogin> createLoginApart(QString, QString) override;
    QCoro::Task<void> deleteUserApart(QString, QString, QString) override;
    QCoro::Task<QString> idToken() override;
    QCoro::Task<void> sendEmailVerification() override;
};

class UnavailableDatabase : public DocumentDatabase {
public:
    QCoro::Task<DocumentSnapshot> get(QString, QString) override;
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString, QStringList) override;
    QCoro::Task<void> set(QString, QString, ValueMap, bool) override;
    QCoro::Task<void> update(QString, QString, ValueMap) override;
    QCoro::Task<QString> add(QString, ValueMap) override;
    QCoro::Task<void> remove(QString, QString) override;
    QCoro::Task<QList<DocumentSnapshot>> query(Query) override;
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)>) override;
    // None: nothing is written for a login made apart.
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &) override { return nullptr; }
};
