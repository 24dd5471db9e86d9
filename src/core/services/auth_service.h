// The door to the accounts: who is signed in, sign-in, sign-up, password
// reset and change, display name, deletion, and the logins provisioned for
// founders and partner companies while the current user stays signed in.
// Errors are raised as Failure whose text is a fixed English sentence.
#pragma once

#include "base/failure.h"
#include "base/installation_settings.h"
#include "base/task_utils.h"
#include "services/firestore_service.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

struct Backends;
class AccountsBackend;
class ApartLogin;
class DocumentDatabase;

struct PartnerAccount {
    QString uid;
    QString enterpriseId;
    // The login's first password, for whoever made it to hand on.
    QString firstPassword;
};

// A login made for a founder, and its first password.
struct FounderLogin {
    QString uid;
    QString firstPassword;
};

// What naming a founder's e-mail gave, shown once to the owner: a new login
// and its first password; or, when the address already had a login, the
// one-time code that opens the place waiting for that login, for the owner
// to hand over; or, when that login runs a company of its own (which the
// sign-in keeps opening first), that company's name, and no place; or,
// when that login already enters the enterprise (the owner's own, or a
// founder's that has its way in), nothing at all.
struct FounderNaming {
    std::optional<FounderLogin> login;
    QString code;
    QString ownCompany;
    bool entersAlready = false;
    // The login was locked when its founder was removed (embedded default):
    // it signs in again only once the data folder's owner sets it a new
    // password.
    bool lockedLogin = false;
    // An earlier naming of the address was cut short after it made the
    // login, whose first password was never shown: a message to choose one
    // was sent to the address (passwordResetSent), or could not be, and the
    // founder asks for one on the sign-in page.
    bool passwordLost = false;
    bool passwordResetSent = false;
    // An earlier naming of the address was cut short before it noted a
    // login: the login there may be the one it made, whose password nobody
    // was shown, or anyone's. No message was sent.
    bool perhapsLeft = false;
};

// What the person who made a login is shown once: its e-mail and first
// password.
struct NewLogin {
    QString email;
    QString password;
};

class AuthService : public QObject {
    Q_OBJECT
public:
    explicit AuthService(Backends &backends, QObject *parent = nullptr);

    bool isSignedIn() const { return currentUser().has_value(); }
    std::optional<AuthUser> currentUser() const;

    QCoro::Task<bool> hasEnterpriseConfigured();
    // True once for each account on this installation (kept in the settings
    // file, else once a run), after a check that found the account opening
    // a company of its own while a founder's place named for its address
    // stays closed to it: the account is to be told why.
    bool takeClosedPlaceNotice();
    // For an account the enterprise lookup did not place: when a founder's
    // place waits under its e-mail until the address is proved, the
    // verification message is sent (once a run for each account: callers
    // that ask while it is being sent share its outcome) and the outcome
    // says so; once the address is proved, the place waits for the
    // owner's one-time code (CodeWanted). An account whose own profile names
    // a company of its own never takes the place (OwnCompany): it needs to
    // be named with another address. Never raises.
    enum class FounderVerification { None, Sent, NotSent, CodeWanted, OwnCompany };
    QCoro::Task<FounderVerification> founderVerification();
    // Takes the founder's place waiting for the signed-in account with the
    // code the owner handed over. Raises a French sentence when the code is
    // not the place's or the place cannot be taken.
    QCoro::Task<void> claimFounderPlace(QString code);
    // A remembered session is still being restored (nobody is signed in
    // yet), or could not be checked for want of an answer.
    bool restoringSession() const;
    bool sessionUnreachable() const;
    // Logs and passes on a failed read: the gate counts it as a failed check.
    QCoro::Task<bool> isPartnerAccount();

    QCoro::Task<void> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<void> signUpWithEmailAndPassword(QString email, QString password);
    QCoro::Task<void> resetPassword(QString email);
    QCoro::Task<void> signOut();
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<void> updateProfile(QString displayName);
    QCoro::Task<void> deleteAccount();

    // A founder's login, made by the owner of the operator's enterprise in
    // enterprise mode only. When the e-mail already has a login, a pending
    // profile is written under the lower-cased e-mail instead, keeping the
    // hash of a new one-time code; when that login runs a company of its
    // own, or already enters the enterprise, nothing is written and the
    // naming says so.
    // A login it makes, or finishes, is noted on the installation as soon
    // as it exists, and finished by the address's next naming, until the
    // owner was handed its first password: founderLoginHandedOver, once the
    // founder's row that goes with it is stored.
    QCoro::Task<FounderNaming> createFounderAccount(QString email, QString enterpriseId);
    void founderLoginHandedOver(const QString &email);
    // A one-time code: sixteen letters and digits without look-alikes, in
    // four groups (about 79 bits).
    static QString randomFounderCode();
    QCoro::Task<PartnerAccount> createPartnerAccount(QString companyName, std::optional<DateTime> createdAt,
                                                     QString description, QString email, std::optional<QString> logoUrl,
                                                     QString sector);

    // The sentence shown for an accounts error.
    static QString errorMessage(const Failure &error);

    // The service's own data service, used for its checks.
    FirestoreService &firestore() { return *m_firestore; }

    // Twelve random letters and digits, without look-alikes.
    static QString randomPassword();

Q_SIGNALS:
    void changed();

private:
    // The first password of a new login: the installation's when it sets
    // one, else a random one of its own.
    QString firstPassword() const;
    // Removes the owner's naming of a new founder's address under key
    // (logged when it cannot).
    QCoro::Task<void> takeBackNaming(QString key);
    // The database with the rights of a login being provisioned; raises
    // when the database cannot act as it, so that nothing is written for it
    // with the signed-in account's rights.
    std::unique_ptr<DocumentDatabase> actingAsNewLogin(const ApartLogin &login) const;
    // Takes back the naming of a new founder's address under key that an
    // earlier naming left behind (cut short, or its take-back failed),
    // unless one under way in this run holds it, and gives the login it
    // named (empty when it named none yet; none when no naming was left
    // there). The namings left under other addresses stay for their own
    // address's next naming.
    QCoro::Task<std::optional<QString>> takeBackLeftNaming(QString enterpriseId, QString key);
    // For a naming whose login's first password nobody was shown: sends
    // the address a message to choose one, and says whether it went.
    QCoro::Task<void> sendLostPassword(FounderNaming &naming, QString trimmed);

    Backends &m_backends;
    AccountsBackend &m_accounts;
    std::unique_ptr<FirestoreService> m_firestore;
    // Whether the installation's settings file, or this run, has told the
    // account that a founder's place stays closed to it.
    bool closedPlaceTold(const QString &uid) const;

    // The accounts sent a verification message in this run, and those
    // whose message is being sent, with what that send will give.
    QSet<QString> m_verificationSent;
    QHash<QString, std::shared_ptr<RaceState<bool>>> m_verificationSending;
    // Accounts to tell that a founder's place stays closed to them, and
    // those told in this run.
    QSet<QString> m_closedPlaceToTell;
    QSet<QString> m_closedPlaceTold;
    // The logins this installation made for an address and did not see
    // finished or undone, by the id noted as each was made (kept in the
    // settings file, else for the run): the id noted for address (empty
    // when its note has none; none without a note), and a note written or,
    // with no uid, dropped.
    using Making = InstallationSettings::Making;
    std::optional<QString> madeLogin(Making kind, const QString &address) const;
    void noteMadeLogin(Making kind, const QString &address, const std::optional<QString> &uid);
    QHash<QString, std::optional<QString>> m_madeLogins[2];
    // The founders' addresses (keys) being named in this run.
    QSet<QString> m_namingsUnderWay;
};
