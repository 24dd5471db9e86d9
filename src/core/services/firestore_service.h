// The data service: every read and write of the enterprise's records goes
// through it. It announces a change (changed()) after the writes that say
// so; reads never announce.
#pragma once

#include "base/worker_thread.h"
#include "records/auth_user.h"
#include "records/enterprise_data.h"
#include "records/records.h"

#include <QCoroTask>
#include <QObject>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

struct Backends;
class DocumentDatabase;

// An existing enterprise with its owner's profile, that may be linked as a
// partner; never stored.
struct AvailablePartnerCompany {
    QString id;
    QString userId;
    QString displayName;
    QString name;
    QString email;
    QString contact;
    QString roleName;
    QString sector;
    QString description;
    std::optional<QString> logoUrl;
    std::optional<DateTime> createdAt;
};

// A stored partner record that does not read as a partner (a value of the
// wrong kind, written by hand): what can be read of it, so that the owner
// sees it and can delete it. Nothing else is done with it.
struct UnreadablePartner {
    QString id;
    // The stored texts; empty when a value is not text.
    QString name;
    QString email;
    QString contact;
    QString company;
    // The stored keys whose values are not of the kind a partner holds.
    QStringList wrongKeys;

    friend bool operator==(const UnreadablePartner &, const UnreadablePartner &) = default;
};

// An enterprise's partner records: those that read as partners, newest
// first, and those that do not, in the same order.
struct PartnerListing {
    QList<Partner> partners;
    QList<UnreadablePartner> unreadable;
};

// A founder's way into the enterprise: a login of its own (or a waiting
// place it took with its code), or a place that still waits, named with a
// code or (before codes) without one; or none, its place waiting for (or
// taken by) a login that runs a company of its own, made after the naming.
enum class FounderAccess { Joined, Waiting, WaitingWithoutCode, OwnCompany };

using AccessPreferences = QList<std::pair<QString, bool>>; // category -> allowed, in stored order

class FirestoreService : public QObject {
    Q_OBJECT
public:
    explicit FirestoreService(Backends &backends, QObject *parent = nullptr);

    std::optional<AuthUser> currentUser() const;

    // Enterprise and lookups.
    QCoro::Task<std::optional<EnterpriseData>> getEnterpriseData();
    // A founder's place waiting under the signed-in account's e-mail (a
    // pending profile naming an enterprise, not yet taken), for an account
    // whose own profile names no enterprise: it opens once the address is proved and
    // the account has handed in the owner's one-time code. A place in the
    // company the account owns does not count. An account whose own profile
    // names a company of its own never takes a place named elsewhere (nor
    // enters through one it took): OwnCompany, while that place waits for it
    // or is its own.
    enum class WaitingPlace { None, AwaitsVerification, AwaitsCode, OwnCompany };
    QCoro::Task<WaitingPlace> waitingFounderPlace();
    // Takes that place with the code; the database refuses a wrong code
    // ("permission-denied").
    QCoro::Task<void> claimFounderPlace(QString code);
    // The name of the company that the login with this e-mail (lower-cased)
    // runs as a partner, from its own profile; empty when there is none or
    // the lookup fails (the operator's owner may read every profile). Where
    // the accounts cannot tell which login holds the address (the cloud),
    // the profiles carrying it answer: only its own login may write it in
    // its profile.
    QCoro::Task<QString> ownCompanyOf(QString email);
    // The same for a login known by its id.
    QCoro::Task<QString> companyOfLogin(QString uid);
    // How each founder of the enterprise reaches it, by its e-mail
    // (trimmed, lower-cased): the founder profiles naming the enterprise
    // (the owner's query) and, for a place, whether the login that took it
    // (companyOfLogin), or while it waits the address's login
    // (ownCompanyOf), runs a company of its own. An address absent from the
    // result has no way in.
    QCoro::Task<QHash<QString, FounderAccess>> founderAccess(QString enterpriseId);
    // The account belongs to an enterprise with a name; a company of its
    // own does not count while a founder's place waits for the account
    // (its holder is asked for the code first), unless the account's own
    // profile names that company (the place never opens to it).
    QCoro::Task<bool> hasEnterpriseConfigured();
    // The same check, also telling whether a founder's place named for the
    // account's address stays closed to it because the account runs its
    // own company (which opens). It first drops the code of a place the
    // account took, left in clear by a claim cut short.
    struct EnterpriseCheck {
        bool configured = false;
        bool placeClosed = false;
    };
    QCoro::Task<EnterpriseCheck> checkEnterprise();
    // Raises when a read fails, so that no home of the wrong mode opens.
    QCoro::Task<bool> isCurrentUserPartner();
    QCoro::Task<void> createEnterpriseForUser(QString userId, QString email, QString enterpriseName);
    // The operator's own enterprise, made by the first sign-up of an
    // embedded installation: as createEnterpriseForUser, but the owner's
    // profile carries no role, so the account opens enterprise mode.
    // Gives the new enterprise's id.
    QCoro::Task<QString> createOperatorEnterprise(QString userId, QString email, QString enterpriseName);
    QCoro::Task<void> updateEnterpriseInfo(QString name, std::optional<QString> description = std::nullopt,
                                           std::optional<QString> slogan = std::nullopt,
                                           std::optional<QString> logoUrl = std::nullopt,
                                           std::optional<QStringList> brandingColors = std::nullopt,
                                           std::optional<DateTime> createdAt = std::nullopt);
    QCoro::Task<void> updateEnterpriseDocuments(QString enterpriseId, RecordList documents);
    // The same write as a change of the stored list, read and written in one
    // transaction so that a concurrent change is not lost.
    QCoro::Task<void> modifyEnterpriseDocuments(QString enterpriseId, std::function<RecordList(RecordList)> change);

    // Employees and founders: elements of the enterprise's "employees".
    QCoro::Task<QList<Employee>> getEmployees(QString enterpriseId);
    QCoro::Task<void> addEmployee(Employee employee);
    // Adds a founder, in one transaction, unless a founder's row already
    // holds its e-mail (trimmed, any capitals): then nothing is written and
    // that founder is given. A row whose id is among ownRows (written by an
    // earlier attempt at this same add, whose end was not seen) is no other
    // founder's: it takes the founder's fields as typed (its payouts and
    // documents kept), and no second row is added.
    QCoro::Task<std::optional<Employee>> addFounder(Employee founder, QStringList ownRows);
    QCoro::Task<void> updateEmployee(Employee employee);
    // Applies change to the employee as stored, in one transaction, so that
    // a payout or another change made meanwhile is kept. The element keeps
    // its stored keys that the record does not know.
    QCoro::Task<void> modifyEmployee(QString employeeId, std::function<Employee(Employee)> change);
    // Applies change to the whole stored list of employees and founders in
    // one transaction (a change of many employees written at once).
    QCoro::Task<void> modifyEmployees(std::function<RecordList(RecordList)> change);
    QCoro::Task<void> deleteEmployee(QString employeeId);
    // Takes a founder off the enterprise: removes it from the list and, in
    // the same transaction, takes the enterprise off the founder profiles
    // made for its e-mail (unless another member still has that e-mail),
    // then keeps the logins that entered through them (a login's own, or
    // the one that took a place) from signing in where the accounts allow
    // it.
    // The signed-in user must own the enterprise.
    QCoro::Task<void> removeFounder(QString employeeId);
    // The same release of the profiles of an e-mail that a founder no
    // longer uses (its e-mail changed).
    QCoro::Task<void> releaseFounderLogin(QString email);
    QCoro::Task<void> recordPayment(QString employeeId, std::optional<QString> notes, DateTime paymentDate,
                                    double amount);

    // Partners, expenses, reports.
    QCoro::Task<QList<Partner>> getPartners(QString enterpriseId);
    // The same with the enterprise's records that do not read as partners.
    QCoro::Task<PartnerListing> getPartnerListing(QString enterpriseId);
    QCoro::Task<QString> createPartner(Partner partner);
    QCoro::Task<void> updatePartner(Partner partner);
    // Applies change to the partner as stored, in one transaction, then
    // writes it as updatePartner does.
    QCoro::Task<void> modifyPartner(QString partnerId, std::function<Partner(Partner)> change);
    QCoro::Task<void> deletePartner(QString partnerId);
    QCoro::Task<QList<Expense>> getExpenses(QString enterpriseId);
    QCoro::Task<QString> createExpense(Expense expense);
    QCoro::Task<void> updateExpense(Expense expense);
    // Applies change to the expense as stored, in one transaction.
    QCoro::Task<void> modifyExpense(QString expenseId, std::function<Expense(Expense)> change);
    QCoro::Task<void> deleteExpense(QString expenseId);
    QCoro::Task<QList<Report>> getReports(QString enterpriseId);
    QCoro::Task<QString> createReport(Report report);
    QCoro::Task<void> deleteReport(QString reportId);

    // Partner links and the assistant's access preferences.
    QCoro::Task<std::optional<Partner>> getPartnerForEnterprise(QString enterpriseId);
    QCoro::Task<QList<EnterpriseData>> getPartnerLinkedEnterprises();
    QCoro::Task<QList<AvailablePartnerCompany>> getAvailablePartnerCompanies(QString currentEnterpriseId,
                                                                             QSet<QString> excludedIds);
    QCoro::Task<AccessPreferences> getAIAccessPreferences();
    QCoro::Task<void> updateAIAccessPreferences(AccessPreferences preferences);

    // The assistant's data text: one block per authorised category.
    QCoro::Task<QString> getAllAuthorizedDataForAI(AccessPreferences authorizations);
    QCoro::Task<QString> getEnterpriseDataForAI();
    QCoro::Task<QString> getEmployeesDataForAI();
    QCoro::Task<QString> getPartnersDataForAI();
    QCoro::Task<QString> getExpensesDataForAI();
    QCoro::Task<QString> getReportsDataForAI();
    QCoro::Task<QString> getConfigurationDataForAI();

Q_SIGNALS:
    void changed();

private:
    // Adds the enterprise and merges the owner's profile (with role when
    // given); gives the enterprise's id.
    QCoro::Task<QString> createEnterprise(QString userId, QString email, QString enterpriseName,
                                          std::optional<QString> role);
    // Rewrites the enterprise's employee list through change, in a
    // transaction, after finding the signed-in user's enterprise.
    QCoro::Task<void> rewriteEmployees(std::function<RecordList(RecordList)> change);
    // The same, change also given the enterprise's id.
    QCoro::Task<void> rewriteEmployees(std::function<RecordList(RecordList, QString)> change);
    QString now() const;
    // The profiles of these logins that can be read, by login.
    QCoro::Task<QHash<QString, ValueMap>> ownersProfiles(QStringList owners);
    // Removes the founder (when given) and releases the profiles of email,
    // in one transaction.
    QCoro::Task<void> takeOffFounder(std::optional<QString> employeeId, QString email);
    // The enterprise the signed-in account's own profile names, when it
    // exists (one the account may not read counts as existing): such an
    // account takes no founder's place, and enters through none.
    QCoro::Task<std::optional<QString>> ownProfileEnterprise(QString uid);
    // The company a profile runs as a partner: its name (or id), or empty.
    QCoro::Task<QString> companyOfProfile(ValueMap profile);
    // Drops the code the signed-in account handed in from the place it
    // took, when the place still holds it; failures are only logged.
    QCoro::Task<void> dropSpentFounderCode();
    // The enterprise named by a user profile's "entrepriseId", if it exists.
    QCoro::Task<std::optional<EnterpriseData>> enterpriseOfProfile(ValueMap profile);
    // A write, then the change notice once it is done.
    QCoro::Task<QString> told(QCoro::Task<QString> write);
    QCoro::Task<void> told(QCoro::Task<void> write);

    Backends &m_backends;
    DocumentDatabase &m_db;
    // Converts long lists of records off the window's thread.
    WorkerThread m_records;
};
