// The embedded default's access rules: a document database that checks
// every read, query and write of the signed-in local account against the
// access policy before passing it to the database underneath, and refuses
// with the cloud's own failure: "permission-denied", "Missing or
// insufficient permissions.".
//
// Who the account is (its enterprise, its mode) is found as the sign-in
// gate finds it, through the database underneath without checks; it is
// kept until the account changes or a write touches enterprises, profiles
// or partner records.
#pragma once

#include "backends/accounts_backend.h"
#include "backends/document_database.h"
#include "base/failure.h"
#include "rules/access_policy.h"

#include <QObject>

#include <memory>

class PolicedDatabase : public DocumentDatabase {
public:
    // The installation's operator enterprise, read at each check (the first
    // run records it while the program runs); empty: none yet.
    using OperatorSource = std::function<QString()>;

    PolicedDatabase(DocumentDatabase &inner, AccountsBackend &accounts, QString operatorEnterpriseId);
    PolicedDatabase(DocumentDatabase &inner, AccountsBackend &accounts, OperatorSource operatorEnterpriseId);
    PolicedDatabase(std::unique_ptr<DocumentDatabase> inner, AccountsBackend &accounts,
                    OperatorSource operatorEnterpriseId);
    // The policy over the same documents for one caller that never
    // changes: a login made apart, for what it writes of its own.
    PolicedDatabase(DocumentDatabase &inner, AuthUser caller, OperatorSource operatorEnterpriseId);
    ~PolicedDatabase() override;

    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString collection, QStringList ids) override;
    QCoro::Task<void> set(QString collection, QString id, ValueMap data, bool merge = false) override;
    QCoro::Task<void> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<void> remove(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> query(Query query) override;
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override;
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &login) override;

    // The signed-in account as the policy sees it.
    QCoro::Task<acl::Identity> identity();

    // The failure of a refused request.
    static Failure refusal();

private:
    friend class PolicedTransaction;

    QCoro::Task<acl::Identity> resolve(AuthUser user);
    // Sets what depends on the operator enterprise as it is now.
    acl::Identity withOperator(acl::Identity who) const;
    // Raises refusal() unless the policy allows the request.
    QCoro::Task<void> check(acl::Identity who, acl::Request request);
    // The request of a write of data to a document stored as stored.
    static acl::Request writeRequest(const QString &collection, const QString &id, const DocumentSnapshot &stored,
                                     const ValueMap &data, bool isUpdate, bool merge);
    void forget();
    void wrote(const QString &collection);
    std::optional<AuthUser> caller() const;

    std::unique_ptr<DocumentDatabase> m_owned;
    DocumentDatabase &m_inner;
    AccountsBackend *m_accounts = nullptr; // null: m_fixedCaller
    std::optional<AuthUser> m_fixedCaller;
    OperatorSource m_operatorEnterpriseId;
    QObject m_context; // ends the connection to the accounts with this object
    std::optional<acl::Identity> m_cached;
    std::optional<AuthUser> m_cachedFor;
    quint64 m_generation = 0;
};
