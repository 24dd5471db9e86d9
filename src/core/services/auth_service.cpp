#include "services/auth_service.h"

#include "backends/backends.h"
#include "records/collections.h"
#include "rules/access_policy.h"

#include "base/failure.h"
#include "base/kill_point.h"
#include "base/text.h"

#include <QDebug>
#include <QRandomGenerator>

namespace {

const Failure *asFailure(const std::exception &e) { return dynamic_cast<const Failure *>(&e); }

bool isAuthError(const std::exception &e)
{
    const Failure *f = asFailure(e);
    return f && f->isAuthError();
}

// Re-raises an accounts error as its sentence and any other error as it is.
[[noreturn]] void raiseMapped(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure &f) {
        if (f.isAuthError())
            throw Failure(AuthService::errorMessage(f));
        throw;
    }
}

// Inside a catch: an accounts error becomes its sentence; any other error
// becomes prefix + its text, or passes on unchanged when there is no prefix.
[[noreturn]] void raiseAccountsError(const std::exception &e, const QString &prefix = QString())
{
    if (const Failure *f = asFailure(e); f && f->isAuthError())
        throw Failure(AuthService::errorMessage(*f));
    if (prefix.isEmpty())
        throw;
    throw Failure(prefix + errorText(e));
}

} // namespace

bool AuthService::restoringSession() const { return m_accounts.restoringSession(); }

bool AuthService::sessionUnreachable() const { return m_accounts.sessionUnreachable(); }

AuthService::AuthService(Backends &backends, QObject *parent)
    : QObject(parent), m_backends(backends), m_accounts(*backends.accounts),
      m_firestore(std::make_unique<FirestoreService>(backends))
{
    connect(&m_accounts, &AccountsBackend::authStateChanged, this, &AuthService::changed);
}

std::optional<AuthUser> AuthService::currentUser() const { return m_accounts.currentUser(); }

QString AuthService::errorMessage(const Failure &error)
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("user-not-found"), QStringLiteral("No user found with this email.")},
        {QStringLiteral("wrong-password"), QStringLiteral("Incorrect password provided.")},
        {QStringLiteral("email-already-in-use"), QStringLiteral("An account already exists with this email.")},
        {QStringLiteral("invalid-email"), QStringLiteral("The email address is not valid.")},
        {QStringLiteral("weak-password"), QStringLiteral("The password is too weak.")},
        {QStringLiteral("user-disabled"), QStringLiteral("This user account has been disabled.")},
        {QStringLiteral("too-many-requests"), QStringLiteral("Too many attempts. Try again later.")},
        {QStringLiteral("operation-not-allowed"), QStringLiteral("Email/password accounts are not enabled.")},
    };
    for (const auto &row : table) {
        if (row.first == error.code())
            return row.second;
    }
    const QString message = error.message();
    return QStringLiteral("An error occurred: ") + (message.isNull() ? QStringLiteral("null") : message);
}

QString AuthService::randomPassword()
{
    // No 0/O, 1/l/I: the password is read off the screen and typed again.
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    for (int i = 0; i < 12; ++i)
        out += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return out;
}

QString AuthService::randomFounderCode()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");
    QString out;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0)
            out += u'-';
        out += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    }
    return out;
}

QString AuthService::firstPassword() const
{
    const QString configured = m_backends.initialPassword();
    return configured.isEmpty() ? randomPassword() : configured;
}

QCoro::Task<AuthService::FounderVerification> AuthService::founderVerification()
{
    FirestoreService::WaitingPlace place = FirestoreService::WaitingPlace::None;
    try {
        place = co_await m_firestore->waitingFounderPlace();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Founder place lookup skipped: ") + errorText(e);
    }
    const auto user = m_accounts.currentUser();
    if (place == FirestoreService::WaitingPlace::None || !user)
        co_return FounderVerification::None;
    if (place == FirestoreService::WaitingPlace::AwaitsCode)
        co_return FounderVerification::CodeWanted;
    if (place == FirestoreService::WaitingPlace::OwnCompany)
        co_return FounderVerification::OwnCompany;
    const QString uid = user->uid;
    if (m_verificationSent.contains(uid))
        co_return FounderVerification::Sent;
    // The start-up gate and the sign-in form ask at once after a sign-in:
    // the second waits for the first one's message rather than sending
    // another.
    if (const std::shared_ptr<RaceState<bool>> sending = m_verificationSending.value(uid)) {
        if (!sending->finished)
            co_await qCoro(&sending->signal, &RaceSignal::done);
        co_return sending->value.value_or(false) ? FounderVerification::Sent : FounderVerification::NotSent;
    }
    const auto sending = std::make_shared<RaceState<bool>>();
    m_verificationSending.insert(uid, sending);
    bool sent = true;
    try {
        co_await m_accounts.sendEmailVerification();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The verification message could not be sent: ") + errorText(e);
        sent = false;
    }
    m_verificationSending.remove(uid);
    if (sent)
        m_verificationSent.insert(uid);
    sending->value = sent;
    sending->finished = true;
    Q_EMIT sending->signal.done();
    co_return sent ? FounderVerification::Sent : FounderVerification::NotSent;
}

QCoro::Task<void> AuthService::claimFounderPlace(QString code)
{
    if (acl::normalizedFounderCode(code).isEmpty())
        throw Failure(QStringLiteral("Saisissez le code de fondateur que le gérant vous a remis."));
    try {
        co_await m_firestore->claimFounderPlace(code);
    } catch (const Failure &f) {
        if (f.code() == QLatin1String("permission-denied"))
            throw Failure(QStringLiteral("Ce code ne correspond pas à la place de fondateur qui vous attend\u00A0: "
                                         "vérifiez-le auprès du gérant."));
        throw Failure(QStringLiteral("Le code de fondateur n’a pas pu être vérifié\u00A0: ") + f.message());
    }
}

QCoro::Task<bool> AuthService::hasEnterpriseConfigured()
{
    const FirestoreService::EnterpriseCheck check = co_await m_firestore->checkEnterprise();
    const auto user = m_accounts.currentUser();
    if (check.placeClosed && user && !closedPlaceTold(user->uid))
        m_closedPlaceToTell.insert(user->uid);
    co_return check.configured;
}

bool AuthService::closedPlaceTold(const QString &uid) const
{
    if (m_closedPlaceTold.contains(uid))
        return true;
    const QString &file = m_backends.settingsFile;
    return !file.isEmpty() && InstallationSettings::closedPlaceTold(file).contains(uid);
}

bool AuthService::takeClosedPlaceNotice()
{
    const auto user = m_accounts.currentUser();
    if (!user || !m_closedPlaceToTell.remove(user->uid))
        return false;
    m_closedPlaceTold.insert(user->uid);
    // Told once on this installation, not at every start; a file that
    // cannot be written tells it again at the next run.
    const QString &file = m_backends.settingsFile;
    if (!file.isEmpty() && !InstallationSettings::saveClosedPlaceTold(file, user->uid))
        qWarning().noquote()
            << QStringLiteral("The closed founder's place notice could not be recorded in %1").arg(file);
    return true;
}

QCoro::Task<bool> AuthService::isPartnerAccount()
{
    try {
        co_return co_await m_firestore->isCurrentUserPartner();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error checking partner account: ") + errorText(e);
        throw;
    }
}

QCoro::Task<void> AuthService::signInWithEmailAndPassword(QString email, QString password)
{
    try {
        co_await m_accounts.signIn(email, password);
    } catch (const std::exception &e) {
        if (isAuthError(e))
            raiseAccountsError(e);
        const QString text = errorText(e);
        bool signedInAnyway = false;
        if (text.contains(QLatin1String("keychain"))) {
            qDebug().noquote() << QStringLiteral(
                "Keychain error during sign in, but authentication may have succeeded");
            signedInAnyway = m_accounts.currentUser().has_value();
            if (signedInAnyway)
                qDebug().noquote() << QStringLiteral("User is signed in despite keychain error");
        }
        if (!signedInAnyway)
            throw Failure(QStringLiteral("An error occurred: ") + text);
    }
}

QCoro::Task<void> AuthService::signUpWithEmailAndPassword(QString email, QString password)
{
    try {
        co_await m_accounts.signUp(email, password);
    } catch (const std::exception &e) {
        raiseAccountsError(e);
    }
}

QCoro::Task<void> AuthService::resetPassword(QString email)
{
    try {
        co_await m_accounts.sendPasswordResetEmail(email);
    } catch (const std::exception &e) {
        raiseAccountsError(e);
    }
}

QCoro::Task<void> AuthService::signOut()
{
    try {
        co_await m_accounts.signOut();
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to sign out: ") + errorText(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> AuthService::changePassword(QString currentPassword, QString newPassword)
{
    try {
        const auto user = m_accounts.currentUser();
        if (!user)
            throw Failure(QStringLiteral("No user logged in"));
        if (!user->email)
            throw Failure(QStringLiteral("The signed-in account has no e-mail address"));
        co_await m_accounts.reauthenticate(*user->email, currentPassword);
        co_await m_accounts.updatePassword(newPassword);
    } catch (const std::exception &e) {
        raiseAccountsError(e, QStringLiteral("Failed to change password: "));
    }
}

QCoro::Task<void> AuthService::updateProfile(QString displayName)
{
    try {
        if (m_accounts.currentUser())
            co_await m_accounts.updateDisplayName(displayName);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update profile: ") + errorText(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> AuthService::deleteAccount()
{
    try {
        if (m_accounts.currentUser())
            co_await m_accounts.deleteCurrentUser();
    } catch (const std::exception &e) {
        raiseAccountsError(e, QStringLiteral("Failed to delete account: "));
    }
}

namespace {
// A provisioning that the caller may not make, refused before any login
// exists, with the database's own refusal.
Failure provisioningRefused()
{
    return Failure::database(QStringLiteral("permission-denied"),
                             QStringLiteral("Missing or insufficient permissions."));
}

// A founder's address as its naming keeps it: a place is keyed by the
// address lowered, and the cloud's rules lower only A to Z, so the address
// kept has its other letters lowered already, for both backends to find the
// same key. Raises for an address that cannot be keyed alike.
QString keyedAlike(const QString &trimmed)
{
    QString kept;
    for (const QChar c : trimmed)
        kept += (c >= u'A' && c <= u'Z') ? QString(c) : QString(c).toLower();
    if (acl::rulesLower(kept) != trimmed.toLower())
        throw Failure(QStringLiteral("Cette adresse e-mail ne peut pas être nommée telle quelle\u00A0: "
                                     "saisissez-la en minuscules."));
    return kept;
}

// The owner's naming of a new founder's address for the login namedUid
// (empty: none made yet), and that login's own profile.
ValueMap founderNaming(const QString &address, const QString &enterpriseId, const QString &stamp,
                       const QString &namedUid)
{
    return ValueMap{
        {QStringLiteral("email"), address},
        {QStringLiteral("entrepriseId"), enterpriseId},
        {QStringLiteral("role"), QStringLiteral("founder")},
        {QStringLiteral("pendingUid"), true},
        {QStringLiteral("createdAt"), stamp},
        {QStringLiteral("namedUid"), namedUid},
    };
}

ValueMap founderProfile(const QString &address, const QString &enterpriseId, const QString &stamp)
{
    return ValueMap{
        {QStringLiteral("email"), address},
        {QStringLiteral("entrepriseId"), enterpriseId},
        {QStringLiteral("role"), QStringLiteral("founder")},
        {QStringLiteral("createdAt"), stamp},
    };
}
} // namespace

QCoro::Task<FounderNaming> AuthService::createFounderAccount(QString email, QString enterpriseId)
{
    // Only the owner of the operator's enterprise, in enterprise mode, adds
    // its founders; checked before any login exists.
    const auto user = m_accounts.currentUser();
    const auto own = co_await m_firestore->getEnterpriseData();
    const QString operatorId = m_backends.settings.operatorEnterpriseId.trimmed();
    if (!user || !own || own->id != enterpriseId || own->userId != user->uid || operatorId.isEmpty()
        || own->id != operatorId || co_await m_firestore->isCurrentUserPartner())
        throw provisioningRefused();

    const QString trimmed = trimText(email);
    const QString pendingId = trimmed.toLower();
    // A naming left behind under this address, or a login noted as made
    // for it, tells that an earlier naming was cut short: the login it made
    // never had its first password shown.
    const std::optional<QString> leftNaming = co_await takeBackLeftNaming(enterpriseId, pendingId);
    const std::optional<QString> noted = madeLogin(Making::Founder, pendingId);
    // Only a login whose id the program noted as it made it is finished;
    // a naming cut short before that names none (empty).
    QString leftLogin = leftNaming.value_or(QString());
    if (leftLogin.isEmpty())
        leftLogin = noted.value_or(QString());
    const bool leftBehind = leftNaming || noted;
    m_namingsUnderWay.insert(pendingId);
    struct UnderWay {
        QSet<QString> &set;
        QString key;
        ~UnderWay() { set.remove(key); }
    } const underWay{m_namingsUnderWay, pendingId};
    const QString stamp = m_backends.clock->now().toIso8601();
    const QString password = firstPassword();
    QString uid;
    QString address;
    bool named = false;
    std::exception_ptr failure;
    bool alreadyInUse = false;
    try {
        // The new login's address, as its naming and its profile keep it:
        // the rules find the naming under the address its token carries.
        address = keyedAlike(trimmed);
        // The naming is written before the login is made, naming no login
        // yet: a run cut short from there on leaves it, and the next naming
        // of the address knows from it that a login may have been made
        // whose password nobody was shown. A place already there (waiting
        // or taken) stays as it is.
        const DocumentSnapshot there = co_await m_backends.database->get(kUsers, pendingId);
        const ValueMap namingUnderWay = founderNaming(address, enterpriseId, stamp, QString());
        if (!there.exists) {
            co_await m_backends.database->set(kUsers, pendingId, namingUnderWay);
            named = true;
        }
        const ApartLogin login = co_await m_accounts.createLoginApart(address, password);
        uid = login.user.uid;
        // Noted at once, before the run can be cut short anywhere else: the
        // next naming of the address finishes this login and no other.
        noteMadeLogin(Making::Founder, pendingId, uid);
        killpoint::reach(killpoint::kFounderLoginMade, address);
        // The owner names the address for that very login (a place under the
        // address that no code opens); the new login then writes its own
        // profile, which the rules take only as so named.
        const ValueMap naming = founderNaming(address, enterpriseId, stamp, uid);
        co_await m_backends.database->set(kUsers, pendingId, naming);
        named = true;
        killpoint::reach(killpoint::kFounderNamed, address);
        const std::unique_ptr<DocumentDatabase> asNewLogin = actingAsNewLogin(login);
        DocumentDatabase &own = *asNewLogin;
        const ValueMap profile = founderProfile(address, enterpriseId, stamp);
        co_await own.set(kUsers, uid, profile);
        killpoint::reach(killpoint::kFounderProfileWritten, address);
        // The naming served: taken back, the address carries no place. Not
        // taken back, it is at the owner's next naming; the founder is made.
        // The login stays noted until its password is handed over
        // (founderLoginHandedOver).
        co_await takeBackNaming(pendingId);
        co_return FounderNaming{FounderLogin{uid, password}, QString(), QString()};
    } catch (const Failure &f) {
        if (f.isAuthError() && f.code() == QLatin1String("email-already-in-use") && uid.isEmpty())
            alreadyInUse = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alreadyInUse) {
        // The owner's own address, or a founder's that already has its way
        // in: that login enters as it did, with no place and no code.
        if (user->email && trimText(*user->email).toLower() == pendingId) {
            if (named)
                co_await takeBackNaming(pendingId);
            co_return FounderNaming{std::nullopt, QString(), QString(), true};
        }
        // An earlier naming of this address noted the login it made and was
        // cut short: nobody was shown that login's first password. One cut
        // short before it noted a login may have made this one, or not.
        FounderNaming lost;
        lost.passwordLost = !leftLogin.isEmpty();
        lost.perhapsLeft = leftBehind && leftLogin.isEmpty();
        const QString first = m_backends.initialPassword();
        bool joined = false;
        try {
            const QHash<QString, FounderAccess> access = co_await m_firestore->founderAccess(enterpriseId);
            joined = access.value(pendingId, FounderAccess::Waiting) == FounderAccess::Joined;
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Founders' access lookup skipped: ") + errorText(e);
        }
        if (joined) {
            if (named)
                co_await takeBackNaming(pendingId);
            // The founder cut short had written its profile: with the
            // installation's first password, that is its password still.
            if (lost.passwordLost && !first.isEmpty()) {
                noteMadeLogin(Making::Founder, pendingId, leftLogin);
                co_return FounderNaming{FounderLogin{leftLogin, first}, QString(), QString()};
            }
            noteMadeLogin(Making::Founder, pendingId, std::nullopt);
            co_await sendLostPassword(lost, trimmed);
            lost.entersAlready = true;
            co_return lost;
        }
        const QString kept = keyedAlike(trimmed);
        // Cut short before its profile was written: with the installation's
        // first password, the login it made writes its profile now. Another
        // login that holds the address with that password is an existing
        // login, whoever made it.
        if (lost.passwordLost && !first.isEmpty()) {
            try {
                const ApartLogin login = co_await m_accounts.signInApart(kept, first);
                const QString madeUid = login.user.uid;
                if (madeUid == leftLogin) {
                    const ValueMap naming = founderNaming(kept, enterpriseId, stamp, madeUid);
                    co_await m_backends.database->set(kUsers, pendingId, naming);
                    named = true;
                    const std::unique_ptr<DocumentDatabase> asMade = actingAsNewLogin(login);
                    DocumentDatabase &its = *asMade;
                    const ValueMap profile = founderProfile(kept, enterpriseId, stamp);
                    co_await its.set(kUsers, madeUid, profile);
                    co_await takeBackNaming(pendingId);
                    noteMadeLogin(Making::Founder, pendingId, madeUid);
                    co_return FounderNaming{FounderLogin{madeUid, first}, QString(), QString()};
                }
                qWarning().noquote() << QStringLiteral("The login holding a founder's address is not the one an "
                                                       "earlier naming made: it is not finished");
                lost.passwordLost = false;
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("The founder login left by an earlier naming was not "
                                                       "finished: ")
                                            + errorText(e);
            }
        }
        noteMadeLogin(Making::Founder, pendingId, std::nullopt);
        co_await sendLostPassword(lost, trimmed);
        // A login that runs its own company opens that company at every
        // sign-in (the owner lookup comes first): no place would ever open.
        const QString company = co_await m_firestore->ownCompanyOf(pendingId);
        if (!company.isEmpty()) {
            if (named)
                co_await takeBackNaming(pendingId);
            lost.ownCompany = company;
            co_return lost;
        }
        // Whoever chose that login's password may not be the person named:
        // the place opens only with a code the owner hands over. Only its
        // hash is kept by the place.
        const QString code = randomFounderCode();
        const ValueMap pending{
            {QStringLiteral("email"), kept},
            {QStringLiteral("entrepriseId"), enterpriseId},
            {QStringLiteral("role"), QStringLiteral("founder")},
            {QStringLiteral("pendingUid"), true},
            {QStringLiteral("createdAt"), stamp},
            {QStringLiteral("codeHash"), acl::founderCodeHash(code)},
        };
        co_await m_backends.database->set(kUsers, pendingId, pending);
        lost.code = code;
        lost.lockedLogin = co_await m_accounts.isDisabledApart(trimmed);
        co_return lost;
    }
    // A login and a naming created before the failing step are removed
    // again, so that a new attempt does not find the e-mail taken. A login
    // that stays keeps its naming, as a run cut short leaves it: the next
    // naming of the address takes it back and says how that founder gets a
    // password.
    bool loginStays = false;
    if (!uid.isEmpty()) {
        try {
            co_await m_accounts.deleteUserApart(uid, address, password);
        } catch (const std::exception &e) {
            loginStays = true;
            qWarning().noquote() << QStringLiteral("Could not remove the founder login after a failure: ")
                                        + errorText(e);
        }
    }
    if (!uid.isEmpty() && !loginStays)
        noteMadeLogin(Making::Founder, pendingId, std::nullopt);
    if (named && !loginStays)
        co_await takeBackNaming(pendingId);
    raiseMapped(failure);
}

void AuthService::founderLoginHandedOver(const QString &email)
{
    noteMadeLogin(Making::Founder, trimText(email).toLower(), std::nullopt);
}

std::unique_ptr<DocumentDatabase> AuthService::actingAsNewLogin(const ApartLogin &login) const
{
    std::unique_ptr<DocumentDatabase> own = m_backends.database->actingAs(login);
    if (!own)
        throw Failure::database(QStringLiteral("unavailable"),
                                QStringLiteral("The database cannot write with the new login's own rights."));
    return own;
}

QCoro::Task<void> AuthService::sendLostPassword(FounderNaming &naming, QString trimmed)
{
    if (!naming.passwordLost)
        co_return;
    try {
        const QString address = keyedAlike(trimmed);
        co_await m_accounts.sendPasswordResetEmail(address);
        naming.passwordResetSent = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The founder's password message was not sent: ") + errorText(e);
    }
}

QCoro::Task<std::optional<QString>> AuthService::takeBackLeftNaming(QString enterpriseId, QString key)
{
    if (m_namingsUnderWay.contains(key))
        co_return std::nullopt;
    ValueMap naming;
    try {
        naming = (co_await m_backends.database->get(kUsers, key)).data;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The naming left behind was not looked up: ") + errorText(e);
    }
    const Value named = naming.value(QStringLiteral("namedUid"));
    if (naming.value(QStringLiteral("pendingUid")) != Value(true) || !named.isText()
        || naming.value(QStringLiteral("entrepriseId")) != Value(enterpriseId)
        || naming.value(QStringLiteral("role")) != Value(QStringLiteral("founder"))
        || naming.contains(QStringLiteral("claimedUid")))
        co_return std::nullopt;
    co_await takeBackNaming(key);
    co_return named.toText();
}

QCoro::Task<void> AuthService::takeBackNaming(QString key)
{
    try {
        co_await m_backends.database->remove(kUsers, key);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The naming of a new founder's address stays: ") + errorText(e);
    }
}

QCoro::Task<PartnerAccount> AuthService::createPartnerAccount(QString companyName, std::optional<DateTime> createdAt,
                                                              QString description, QString email,
                                                              std::optional<QString> logoUrl, QString sector)
{
    const QString normalized = trimText(email).toLower();
    const auto user = m_accounts.currentUser();
    const auto enterprise = co_await m_firestore->getEnterpriseData();
    if (!user || !enterprise)
        throw Failure(QStringLiteral("Impossible de déterminer l’entreprise gestionnaire."));
    // Partner logins are made by the enterprise's people, not by a partner.
    if (co_await m_firestore->isCurrentUserPartner())
        throw provisioningRefused();

    const QString password = firstPassword();
    // The company and the profile, as the new login writes them.
    const auto companyOf = [&](const QString &loginUid, const QString &stamp) {
        return ValueMap{
            {QStringLiteral("userId"), loginUid},
            {QStringLiteral("provisionedByUid"), user->uid},
            {QStringLiteral("provisionedByEnterpriseId"), enterprise->id},
            {QStringLiteral("name"), trimText(companyName)},
            {QStringLiteral("sector"), trimText(sector)},
            {QStringLiteral("selectedModules"), ValueList{}},
            {QStringLiteral("createdAt"), createdAt ? createdAt->toIso8601() : stamp},
            {QStringLiteral("updatedAt"), stamp},
            {QStringLiteral("description"), trimText(description)},
            {QStringLiteral("slogan"), Value()},
            {QStringLiteral("logoUrl"), logoUrl ? Value(*logoUrl) : Value()},
            {QStringLiteral("brandingColors"), Value()},
            {QStringLiteral("employees"), ValueList{}},
            {QStringLiteral("documents"), ValueList{}},
        };
    };
    const auto profileOf = [&](const QString &companyId, const QString &stamp) {
        return ValueMap{
            {QStringLiteral("email"), normalized},
            {QStringLiteral("entrepriseId"), companyId},
            {QStringLiteral("provisionedByUid"), user->uid},
            {QStringLiteral("provisionedByEnterpriseId"), enterprise->id},
            {QStringLiteral("role"), QStringLiteral("partner")},
            {QStringLiteral("createdAt"), stamp},
        };
    };
    // The login made for the address is noted with its id as soon as it
    // exists: a run cut short leaves the note, and the next attempt
    // finishes that login and no other.
    const std::optional<QString> noted = madeLogin(Making::Partner, normalized);
    QString uid;
    QString enterpriseId;
    // Steps 5 and 6, and their undo, are written with the new login's own
    // rights (its session apart): the rules check its company and profile as
    // any sign-up's own, its address its own.
    std::unique_ptr<DocumentDatabase> asNewLogin;
    std::exception_ptr failure;
    bool alreadyInUse = false;
    try {
        const ApartLogin login = co_await m_accounts.createLoginApart(normalized, password);
        uid = login.user.uid;
        noteMadeLogin(Making::Partner, normalized, uid);
        killpoint::reach(killpoint::kPartnerLoginMade, normalized);
        asNewLogin = actingAsNewLogin(login);
        DocumentDatabase &own = *asNewLogin;
        const QString stamp = m_backends.clock->now().toIso8601();
        const ValueMap enterpriseDoc = companyOf(uid, stamp);
        enterpriseId = co_await own.add(kEnterprises, enterpriseDoc);
        killpoint::reach(killpoint::kPartnerCompanyAdded, normalized);
        const ValueMap profile = profileOf(enterpriseId, stamp);
        co_await own.set(kUsers, uid, profile);
        noteMadeLogin(Making::Partner, normalized, std::nullopt);
        co_return PartnerAccount{uid, enterpriseId, password};
    } catch (const Failure &f) {
        alreadyInUse = f.isAuthError() && f.code() == QLatin1String("email-already-in-use") && uid.isEmpty();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alreadyInUse) {
        // The login that an attempt of this installation made and noted, and
        // did not finish: finished now, when its first password is the
        // installation's (nobody else was shown one). Another login under
        // the address is not this installation's to touch, even with that
        // password.
        const QString madeUid = noted.value_or(QString());
        const QString first = m_backends.initialPassword();
        bool stays = false;
        if (!madeUid.isEmpty() && !first.isEmpty()) {
            try {
                const ApartLogin orphan = co_await m_accounts.signInApart(normalized, first);
                const QString orphanUid = orphan.user.uid;
                if (orphanUid == madeUid) {
                    const std::unique_ptr<DocumentDatabase> asOrphan = actingAsNewLogin(orphan);
                    DocumentDatabase &its = *asOrphan;
                    const DocumentSnapshot made = co_await its.get(kUsers, orphanUid);
                    const Query owned = Query(kEnterprises).where(QStringLiteral("userId"), orphanUid);
                    const QList<DocumentSnapshot> companies = co_await its.query(owned);
                    // A profile there: the making was whole after all.
                    bool ours = !made.exists && companies.size() <= 1;
                    QString companyId;
                    QString stamp = m_backends.clock->now().toIso8601();
                    for (const DocumentSnapshot &c : companies) {
                        ours = ours && c.data.value(QStringLiteral("provisionedByUid")) == Value(user->uid);
                        companyId = c.id;
                        if (c.data.value(QStringLiteral("updatedAt")).isText())
                            stamp = c.data.value(QStringLiteral("updatedAt")).toText();
                    }
                    if (ours) {
                        if (companyId.isEmpty()) {
                            const ValueMap company = companyOf(orphanUid, stamp);
                            companyId = co_await its.add(kEnterprises, company);
                        }
                        const ValueMap profile = profileOf(companyId, stamp);
                        co_await its.set(kUsers, orphanUid, profile);
                        noteMadeLogin(Making::Partner, normalized, std::nullopt);
                        co_return PartnerAccount{orphanUid, companyId, first};
                    }
                }
            } catch (const std::exception &e) {
                // Tried again at the next attempt.
                stays = true;
                qWarning().noquote() << QStringLiteral("The partner login left by an earlier attempt was not "
                                                       "finished: ")
                                            + errorText(e);
            }
        } else if (!madeUid.isEmpty()) {
            // Nobody was shown that login's password, and it has no company
            // that another way could link: the partner gets a login of its
            // own under another address.
            throw Failure(QStringLiteral("Une création interrompue a laissé un compte à cette adresse, sans que son "
                                         "mot de passe soit affiché\u00A0: il ne peut pas être terminé. "
                                         "Enregistrez ce partenaire avec une autre adresse e-mail de connexion."));
        }
        // Found whole, or not the login noted: nothing is left to finish.
        if (noted && !stays)
            noteMadeLogin(Making::Partner, normalized, std::nullopt);
        raiseMapped(failure);
    }
    // Undo what was created before the failing step: the enterprise
    // document, then the login, so that a new attempt can succeed.
    if (!enterpriseId.isEmpty() && asNewLogin) {
        try {
            co_await asNewLogin->remove(kEnterprises, enterpriseId);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Could not remove the partner enterprise after a failure: ")
                                        + errorText(e);
        }
    }
    bool loginStays = false;
    if (!uid.isEmpty()) {
        try {
            co_await m_accounts.deleteUserApart(uid, normalized, password);
        } catch (const std::exception &e) {
            loginStays = true;
            qWarning().noquote() << QStringLiteral("Could not remove the partner login after a failure: ")
                                        + errorText(e);
        }
    }
    // A login that stays is the next attempt's to finish.
    if (!uid.isEmpty() && !loginStays)
        noteMadeLogin(Making::Partner, normalized, std::nullopt);
    raiseMapped(failure);
}

std::optional<QString> AuthService::madeLogin(Making kind, const QString &address) const
{
    const QHash<QString, std::optional<QString>> &inRun = m_madeLogins[int(kind)];
    if (const auto it = inRun.constFind(address); it != inRun.constEnd())
        return *it;
    const QString &file = m_backends.settingsFile;
    return file.isEmpty() ? std::nullopt : InstallationSettings::madeLogin(file, kind, address);
}

void AuthService::noteMadeLogin(Making kind, const QString &address, const std::optional<QString> &uid)
{
    m_madeLogins[int(kind)].insert(address, uid);
    const QString &file = m_backends.settingsFile;
    if (!file.isEmpty() && !InstallationSettings::saveMadeLogin(file, kind, address, uid))
        qWarning().noquote() << QStringLiteral("The login being made could not be noted in %1").arg(file);
}
