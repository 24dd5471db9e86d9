#include "services/firestore_service.h"

#include "backends/backends.h"
#include "services/employee_entries.h"
#include "services/payment_entries.h"
#include "backends/record_collection.h"
#include "records/collections.h"
#include "records/record_fields.h"

#include "base/failure.h"
#include "base/heap_settings.h"
#include "base/text.h"
#include "backends/http_client.h"
#include "rules/access_policy.h"

#include <QDebug>

#include <algorithm>
#include <memory>
#include <tuple>

// A note on the coroutines below: a lambda given to an awaited call is first
// stored in a named std::function. GCC 12 destroys a lambda temporary in an
// awaited call's arguments twice, which frees its captures too early.

namespace {

QString textOf(const std::exception &e) { return errorText(e); }

bool isDenied(const std::exception &e)
{
    const auto *f = dynamic_cast<const Failure *>(&e);
    return f && f->isPermissionDenied();
}

// The database gave no answer in time: the next read would wait as long
// for nothing.
bool isTimedOut(const std::exception &e)
{
    const auto *f = dynamic_cast<const Failure *>(&e);
    return f && f->domain() == Failure::Domain::Database && f->code() == QLatin1String("unavailable")
           && f->message() == HttpResponse::timedOutText();
}

// The non-empty text under key, or nothing; a present value of another kind
// fails the step that reads it.
std::optional<QString> nonEmptyText(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isText())
        throw TypeError(QStringLiteral("\"%1\" holds %2 where a text is expected").arg(key, describeKind(*v)));
    return v->toText().isEmpty() ? std::nullopt : std::optional<QString>(v->toText());
}

// The array's map elements, in stored order; other elements are dropped.
RecordList mapElements(const Value &value)
{
    RecordList out;
    if (const ValueList *list = value.listIf()) {
        for (const Value &e : *list) {
            if (const ValueMap *m = e.mapIf())
                out.append(*m);
        }
    }
    return out;
}

Value listValue(const RecordList &list)
{
    ValueList out;
    out.reserve(list.size());
    for (const ValueMap &m : list)
        out.append(m);
    return out;
}

// The stored array element of an employee: "id" first, then its stored
// keys, with "documents" after "profilePhoto" when asked.
ValueMap employeeElement(const Employee &e, bool withDocuments)
{
    ValueMap element{{QStringLiteral("id"), e.id}};
    for (const auto &entry : e.toMap()) {
        if (withDocuments && entry.first == QLatin1String("createdAt"))
            element.insert(QStringLiteral("documents"), listValue(e.documents));
        element.insert(entry.first, entry.second);
    }
    return element;
}

} // namespace

FirestoreService::FirestoreService(Backends &backends, QObject *parent)
    : QObject(parent), m_backends(backends), m_db(*backends.database), m_records(QStringLiteral("bv-records"))
{
}

std::optional<AuthUser> FirestoreService::currentUser() const
{
    return m_backends.accounts ? m_backends.accounts->currentUser() : std::nullopt;
}

QString FirestoreService::now() const { return m_backends.clock->now().toIso8601(); }

// ---------------------------------------------------------------- enterprise

QCoro::Task<std::optional<EnterpriseData>> FirestoreService::getEnterpriseData()
{
    const auto user = currentUser();
    if (!user || user->uid.isEmpty())
        co_return std::nullopt;
    const QString uid = user->uid;

    // In each step a refusal ends the lookup, and so does a read that got
    // no answer in time (the next steps would wait as long); any other error is
    // logged and only skips the step. A lookup that then finds nothing
    // raises the first skipped error: a failed read is no proof that the
    // user has no enterprise.
    std::exception_ptr skipped;
    const auto skip = [&skipped](const std::exception &e, const QString &step) {
        qDebug().noquote() << step + textOf(e);
        if (isDenied(e) || isTimedOut(e))
            throw;
        if (!skipped)
            skipped = std::current_exception();
    };

    // 1. The enterprise the user owns; a stored document that cannot be
    // read ends the lookup with nothing.
    std::optional<QList<DocumentSnapshot>> owned;
    try {
        const Query query = Query(kEnterprises).where(QStringLiteral("userId"), uid).limitTo(1);
        owned = co_await m_db.query(query);
    } catch (const std::exception &e) {
        skip(e, QStringLiteral("Owner enterprise lookup skipped: "));
    }
    if (owned && !owned->isEmpty()) {
        std::optional<EnterpriseData> own;
        try {
            own = EnterpriseData::fromMap(owned->first().data, owned->first().id);
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
        // A company made under the account's address before the owner named
        // it a founder gives way to the place the account took with the
        // owner's code: the person holding the code came for that one.
        // A company whose profile the account wrote keeps it out of any
        // place, as the access rules do.
        if (user->email && !user->email->isEmpty() && user->emailVerified) {
            try {
                const QString pendingId = trimText(*user->email).toLower();
                const DocumentSnapshot place = co_await m_db.get(kUsers, pendingId);
                if (place.exists && place.data.value(QStringLiteral("claimedUid")) == Value(uid)) {
                    const auto company = co_await ownProfileEnterprise(uid);
                    if (!company) {
                        if (auto taken = co_await enterpriseOfProfile(place.data))
                            co_return taken;
                    }
                }
            } catch (const std::exception &e) {
                skip(e, QStringLiteral("Founder enterprise lookup skipped: "));
            }
        }
        co_return own;
    }

    // 2. The enterprise named by the user's profile.
    try {
        const DocumentSnapshot profile = co_await m_db.get(kUsers, uid);
        if (profile.exists) {
            if (auto found = co_await enterpriseOfProfile(profile.data))
                co_return found;
        }
    } catch (const std::exception &e) {
        skip(e, QStringLiteral("User profile lookup skipped: "));
    }

    // 3. A profile that carries the user's e-mail: a founder's place
    // waiting under it. It is keyed by the lower-cased e-mail while its
    // "email" keeps the case it was typed with, so the key is tried when the
    // exact e-mail finds nothing. The place is the account's only once the
    // account, with a proved e-mail, took
    // it with the owner's one-time code: anyone can make a login with an
    // address that is not theirs, and a proved address does not tell who
    // chose the password.
    if (user->email && !user->email->isEmpty() && user->emailVerified) {
        const QString email = *user->email;
        try {
            // The query may also find the account's own profile (a removed
            // founder's carries its e-mail): then the key is tried too.
            const auto takenByUser = [&uid](const ValueMap &p) {
                return p.value(QStringLiteral("claimedUid")) == Value(uid);
            };
            std::optional<ValueMap> profile;
            const Query query = Query(kUsers).where(QStringLiteral("email"), email).limitTo(1);
            const auto byEmail = co_await m_db.query(query);
            if (!byEmail.isEmpty() && takenByUser(byEmail.first().data)) {
                profile = byEmail.first().data;
            } else {
                const QString pendingId = trimText(email).toLower();
                const DocumentSnapshot pending = co_await m_db.get(kUsers, pendingId);
                if (pending.exists)
                    profile = pending.data;
            }
            if (profile && takenByUser(*profile)) {
                if (auto found = co_await enterpriseOfProfile(*profile))
                    co_return found;
            }
        } catch (const std::exception &e) {
            skip(e, QStringLiteral("Founder enterprise lookup skipped: "));
        }
    }
    if (skipped)
        std::rethrow_exception(skipped);
    co_return std::nullopt;
}

QCoro::Task<std::optional<EnterpriseData>> FirestoreService::enterpriseOfProfile(ValueMap profile)
{
    const auto id = nonEmptyText(profile, QStringLiteral("entrepriseId"));
    if (!id)
        co_return std::nullopt;
    const DocumentSnapshot enterprise = co_await m_db.get(kEnterprises, *id);
    if (!enterprise.exists)
        co_return std::nullopt;
    co_return EnterpriseData::fromMap(enterprise.data, enterprise.id);
}

QCoro::Task<std::optional<QString>> FirestoreService::ownProfileEnterprise(QString uid)
{
    const DocumentSnapshot own = co_await m_db.get(kUsers, uid);
    const auto named = own.exists ? nonEmptyText(own.data, QStringLiteral("entrepriseId")) : std::nullopt;
    if (!named)
        co_return std::nullopt;
    try {
        const DocumentSnapshot enterprise = co_await m_db.get(kEnterprises, *named);
        if (!enterprise.exists)
            co_return std::nullopt;
    } catch (const std::exception &e) {
        if (!isDenied(e))
            throw;
    }
    co_return named;
}

QCoro::Task<FirestoreService::WaitingPlace> FirestoreService::waitingFounderPlace()
{
    const auto user = currentUser();
    if (!user || !user->email || trimText(*user->email).isEmpty())
        co_return WaitingPlace::None;
    const QString pendingId = trimText(*user->email).toLower();
    const auto ownNamed = co_await ownProfileEnterprise(user->uid);
    const DocumentSnapshot pending = co_await m_db.get(kUsers, pendingId);
    const auto placeOf = pending.exists ? nonEmptyText(pending.data, QStringLiteral("entrepriseId")) : std::nullopt;
    const bool place = placeOf && pending.data.value(QStringLiteral("pendingUid")) == Value(true)
                       && pending.data.value(QStringLiteral("role")) == Value(QStringLiteral("founder"));
    const bool waits = place && !pending.data.contains(QStringLiteral("claimedUid"));
    // A company whose profile the account wrote after the owner named its
    // address: the access rules let no place open to it (nothing may
    // remove that profile), whatever code it hands in.
    if (ownNamed) {
        const bool taken = place && pending.data.value(QStringLiteral("claimedUid")) == Value(user->uid);
        co_return (waits || taken) && *placeOf != *ownNamed ? WaitingPlace::OwnCompany : WaitingPlace::None;
    }
    if (!waits)
        co_return WaitingPlace::None;
    // A place in the company the account owns leads nowhere new (an owner
    // named among its own founders).
    const Query ownerQuery = Query(kEnterprises).where(QStringLiteral("userId"), user->uid).limitTo(1);
    const auto owned = co_await m_db.query(ownerQuery);
    if (!owned.isEmpty() && owned.first().id == *placeOf)
        co_return WaitingPlace::None;
    co_return user->emailVerified ? WaitingPlace::AwaitsCode : WaitingPlace::AwaitsVerification;
}

QCoro::Task<void> FirestoreService::claimFounderPlace(QString code)
{
    const auto user = currentUser();
    if (!user || !user->email || trimText(*user->email).isEmpty())
        throw Failure(QStringLiteral("User not authenticated"));
    const QString pendingId = trimText(*user->email).toLower();
    // The claim names the session that makes it: the place opens to no
    // session begun earlier.
    const ValueMap claim{
        {QStringLiteral("claimedUid"), user->uid},
        {QStringLiteral("claimCode"), acl::normalizedFounderCode(code)},
        {QStringLiteral("claimedAuthTime"), user->signedInAt},
    };
    co_await m_db.update(kUsers, pendingId, claim);
    // The code served; the place keeps only its hash. Failing that, the
    // claim stands all the same, and the next sign-in drops the code.
    co_await dropSpentFounderCode();
}

QCoro::Task<void> FirestoreService::dropSpentFounderCode()
{
    // Only a login that proved its address takes a place.
    const auto user = currentUser();
    if (!user || !user->emailVerified || !user->email || trimText(*user->email).isEmpty())
        co_return;
    const QString pendingId = trimText(*user->email).toLower();
    ValueMap kept;
    try {
        const DocumentSnapshot taken = co_await m_db.get(kUsers, pendingId);
        kept = taken.data;
        if (!taken.exists || kept.value(QStringLiteral("claimedUid")) != Value(user->uid)
            || !kept.remove(QStringLiteral("claimCode")))
            co_return;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Founder place lookup skipped: ") + textOf(e);
        co_return;
    }
    try {
        co_await m_db.set(kUsers, pendingId, kept);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The founder code could not be dropped from the place taken: ")
                                    + textOf(e);
    }
}

QCoro::Task<QString> FirestoreService::ownCompanyOf(QString email)
{
    try {
        // Where the accounts tell which login holds the address, that
        // login's own profile answers, whatever another profile carries.
        std::optional<QString> login;
        if (m_backends.accounts)
            login = co_await m_backends.accounts->uidOfApart(email);
        if (login && login->isEmpty())
            co_return QString();
        if (login)
            co_return co_await companyOfLogin(*login);
        // Else the profiles that carry the address: the access rules let
        // only its own login write it in a profile of its own.
        const Query query = Query(kUsers).where(QStringLiteral("email"), email);
        const auto profiles = co_await m_db.query(query);
        for (const DocumentSnapshot &p : profiles) {
            if (p.id == email)
                continue;
            const QString company = co_await companyOfProfile(p.data);
            if (!company.isEmpty())
                co_return company;
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Own company lookup skipped: ") + textOf(e);
    }
    co_return QString();
}

QCoro::Task<QString> FirestoreService::companyOfLogin(QString uid)
{
    try {
        const DocumentSnapshot own = co_await m_db.get(kUsers, uid);
        if (own.exists)
            co_return co_await companyOfProfile(own.data);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Own company lookup skipped: ") + textOf(e);
    }
    co_return QString();
}

QCoro::Task<QString> FirestoreService::companyOfProfile(ValueMap profile)
{
    const auto named = nonEmptyText(profile, QStringLiteral("entrepriseId"));
    if (!named || profile.value(QStringLiteral("role")) != Value(QStringLiteral("partner")))
        co_return QString();
    const DocumentSnapshot company = co_await m_db.get(kEnterprises, *named);
    if (!company.exists)
        co_return QString();
    const auto name = nonEmptyText(company.data, QStringLiteral("name"));
    co_return name ? *name : *named;
}

QCoro::Task<QHash<QString, FounderAccess>> FirestoreService::founderAccess(QString enterpriseId)
{
    QHash<QString, FounderAccess> out;
    // The places by address, with the login that took each (empty while
    // it waits).
    QHash<QString, QString> places;
    Query query(kUsers);
    query.where(QStringLiteral("entrepriseId"), enterpriseId).where(QStringLiteral("role"), QStringLiteral("founder"));
    const auto profiles = co_await m_db.query(query);
    for (const DocumentSnapshot &p : profiles) {
        const Value email = p.data.value(QStringLiteral("email"));
        if (!email.isText())
            continue;
        const bool waits =
            p.data.value(QStringLiteral("pendingUid")) == Value(true) && !p.data.contains(QStringLiteral("claimedUid"));
        const QString key = trimText(email.toText()).toLower();
        // A login of its own, or a taken place, wins over a place still
        // waiting for the same address.
        const FounderAccess access = !waits ? FounderAccess::Joined
                                     : p.data.value(QStringLiteral("codeHash")).isText()
                                         ? FounderAccess::Waiting
                                         : FounderAccess::WaitingWithoutCode;
        if (!out.contains(key) || !waits) {
            out.insert(key, access);
            const Value taker = p.data.value(QStringLiteral("claimedUid"));
            if (p.data.value(QStringLiteral("pendingUid")) == Value(true))
                places.insert(key, taker.isText() ? taker.toText() : QString());
            else
                places.remove(key);
        }
    }
    // A place never opens to a login whose own profile names a company of
    // its own (the access rules see to it): that founder has no way in. A
    // taken place asks the login that took it; a waiting one, the login
    // that holds the address.
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const QString key = it.key();
        const QString taker = it.value();
        QString company;
        if (taker.isEmpty())
            company = co_await ownCompanyOf(key);
        else
            company = co_await companyOfLogin(taker);
        if (!company.isEmpty())
            out.insert(key, FounderAccess::OwnCompany);
    }
    co_return out;
}

QCoro::Task<bool> FirestoreService::hasEnterpriseConfigured()
{
    const EnterpriseCheck check = co_await checkEnterprise();
    co_return check.configured;
}

QCoro::Task<FirestoreService::EnterpriseCheck> FirestoreService::checkEnterprise()
{
    const auto enterprise = co_await getEnterpriseData();
    // A code that a claim cut short (the program ended before the code was
    // dropped) is dropped at the next sign-in or start.
    co_await dropSpentFounderCode();
    if (!enterprise || enterprise->name.isEmpty())
        co_return EnterpriseCheck{};
    // A company the account owns does not open while a founder's place waits
    // for the account elsewhere: whoever signs in with the owner's code came
    // for that place, and a look-alike made under the address beforehand
    // must not take them in unawares. The sign-in asks for the address's
    // proof and the code, as for an account without a company. An account
    // whose own profile names its company opens it: the place stays closed
    // to it, and the check says so.
    const auto user = currentUser();
    if (!user || enterprise->userId != user->uid)
        co_return EnterpriseCheck{true, false};
    const WaitingPlace place = co_await waitingFounderPlace();
    if (place == WaitingPlace::OwnCompany)
        co_return EnterpriseCheck{true, true};
    co_return EnterpriseCheck{place == WaitingPlace::None, false};
}

QCoro::Task<bool> FirestoreService::isCurrentUserPartner()
{
    // A read that fails raises: an account whose mode cannot be told must
    // not open the other mode's home.
    const auto user = currentUser();
    if (!user)
        co_return false;
    // The mode as the access policy decides it (acl::loginMode): a
    // partner's login whose provisioning was cut short before its profile
    // was written opens its company, marked as provisioned, as a partner's.
    const DocumentSnapshot profile = co_await m_db.get(kUsers, user->uid);
    const std::optional<ValueMap> own = profile.exists ? std::optional<ValueMap>(profile.data) : std::nullopt;
    std::optional<ValueMap> company;
    if (acl::modeNeedsEnterprise(own)) {
        const auto enterprise = co_await getEnterpriseData();
        if (enterprise) {
            const DocumentSnapshot stored = co_await m_db.get(kEnterprises, enterprise->id);
            if (stored.exists)
                company = stored.data;
        }
    }
    switch (acl::loginMode(user->uid, own, company)) {
    case acl::LoginMode::Partner: co_return true;
    case acl::LoginMode::Enterprise: co_return false;
    case acl::LoginMode::PartnerIfARecordNamesIt: break;
    }
    const Query query = Query(kPartners).where(QStringLiteral("partnerUid"), user->uid).limitTo(1);
    const auto partners = co_await m_db.query(query);
    co_return !partners.isEmpty();
}

QCoro::Task<void> FirestoreService::createEnterpriseForUser(QString userId, QString email, QString enterpriseName)
{
    const QString role = QStringLiteral("partner");
    co_await createEnterprise(userId, email, enterpriseName, role);
}

QCoro::Task<QString> FirestoreService::createOperatorEnterprise(QString userId, QString email, QString enterpriseName)
{
    co_return co_await createEnterprise(userId, email, enterpriseName, std::nullopt);
}

QCoro::Task<QString> FirestoreService::createEnterprise(QString userId, QString email, QString enterpriseName,
                                                        std::optional<QString> role)
{
    QString id;
    try {
        const QString stamp = now();
        // Braced lists are built outside the awaited expressions: GCC 12
        // cannot keep an initializer list alive across a suspension.
        const ValueMap enterprise{
            {QStringLiteral("userId"), userId},         {QStringLiteral("name"), trimText(enterpriseName)},
            {QStringLiteral("sector"), QString()},      {QStringLiteral("selectedModules"), ValueList{}},
            {QStringLiteral("createdAt"), stamp},       {QStringLiteral("updatedAt"), stamp},
            {QStringLiteral("description"), Value()},   {QStringLiteral("slogan"), Value()},
            {QStringLiteral("logoUrl"), Value()},       {QStringLiteral("brandingColors"), Value()},
            {QStringLiteral("employees"), ValueList{}},
        };
        id = co_await m_db.add(kEnterprises, enterprise);
        ValueMap profile{
            {QStringLiteral("email"), trimText(email).toLower()},
            {QStringLiteral("entrepriseId"), id},
        };
        if (role)
            profile.insert(QStringLiteral("role"), *role);
        profile.insert(QStringLiteral("createdAt"), stamp);
        co_await m_db.set(kUsers, userId, profile, true);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to create enterprise: ") + textOf(e));
    }
    Q_EMIT changed();
    co_return id;
}

QCoro::Task<void> FirestoreService::updateEnterpriseInfo(QString name, std::optional<QString> description,
                                                         std::optional<QString> slogan, std::optional<QString> logoUrl,
                                                         std::optional<QStringList> brandingColors,
                                                         std::optional<DateTime> createdAt)
{
    try {
        const auto user = currentUser();
        if (!user)
            throw Failure(QStringLiteral("User not authenticated"));
        const Query query = Query(kEnterprises).where(QStringLiteral("userId"), user->uid).limitTo(1);
        const auto owned = co_await m_db.query(query);
        if (owned.isEmpty())
            throw Failure(QStringLiteral("Enterprise not found"));
        ValueMap fields{{QStringLiteral("name"), name}, {QStringLiteral("updatedAt"), now()}};
        if (description)
            fields.insert(QStringLiteral("description"), *description);
        if (slogan)
            fields.insert(QStringLiteral("slogan"), *slogan);
        if (logoUrl)
            fields.insert(QStringLiteral("logoUrl"), *logoUrl);
        if (brandingColors)
            fields.insert(QStringLiteral("brandingColors"), Value(*brandingColors));
        if (createdAt)
            fields.insert(QStringLiteral("createdAt"), createdAt->toIso8601());
        const QString ownedId = owned.first().id;
        co_await m_db.update(kEnterprises, ownedId, fields);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update enterprise info: ") + textOf(e));
    }
}

QCoro::Task<void> FirestoreService::updateEnterpriseDocuments(QString enterpriseId, RecordList documents)
{
    try {
        const ValueMap fields{{QStringLiteral("documents"), listValue(documents)},
                              {QStringLiteral("updatedAt"), now()}};
        co_await m_db.update(kEnterprises, enterpriseId, fields);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update documents: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::modifyEnterpriseDocuments(QString enterpriseId,
                                                              std::function<RecordList(RecordList)> change)
{
    try {
        const std::function<QCoro::Task<void>(Transaction &)> body = [this, enterpriseId,
                                                                      change](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get(kEnterprises, enterpriseId);
            const RecordList documents = change(mapElements(doc.data.value(QStringLiteral("documents"))));
            tx.update(kEnterprises, enterpriseId,
                      ValueMap{{QStringLiteral("documents"), listValue(documents)},
                               {QStringLiteral("updatedAt"), now()}});
        };
        co_await m_db.runTransaction(body);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update documents: ") + textOf(e));
    }
    Q_EMIT changed();
}

// ----------------------------------------------------------------- employees

QCoro::Task<QList<Employee>> FirestoreService::getEmployees(QString enterpriseId)
{
    DocumentSnapshot doc;
    try {
        doc = co_await m_db.get(kEnterprises, enterpriseId);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to get employees: ") + textOf(e));
    }
    const Value employees = doc.data.value(QStringLiteral("employees"));
    const ValueList *elements = employees.listIf();
    if (!doc.exists || employees.isNull())
        co_return QList<Employee>();
    if (!elements)
        throw Failure(QStringLiteral("Failed to get employees: \"employees\" of %1/%2 is not a list")
                          .arg(kEnterprises, enterpriseId));
    co_return readEmployeeEntries(*elements, enterpriseId, m_backends.clock->now());
}

QCoro::Task<void> FirestoreService::rewriteEmployees(std::function<RecordList(RecordList)> change)
{
    const std::function<RecordList(RecordList, QString)> ofEnterprise = [change](RecordList list, QString) {
        return change(std::move(list));
    };
    co_await rewriteEmployees(ofEnterprise);
}

QCoro::Task<void> FirestoreService::rewriteEmployees(std::function<RecordList(RecordList, QString)> change)
{
    const auto user = currentUser();
    if (!user)
        throw Failure(QStringLiteral("User not authenticated"));
    const auto enterprise = co_await getEnterpriseData();
    if (!enterprise)
        throw Failure(QStringLiteral("Enterprise not found"));
    const QString id = enterprise->id;
    // Read again inside the transaction, so that a change made meanwhile by
    // someone else is kept.
    const std::function<QCoro::Task<void>(Transaction &)> body = [this, id,
                                                                  change](Transaction &tx) -> QCoro::Task<void> {
        const DocumentSnapshot doc = co_await tx.get(kEnterprises, id);
        if (!doc.exists)
            throw Failure(QStringLiteral("Enterprise not found"));
        const RecordList employees = change(mapElements(doc.data.value(QStringLiteral("employees"))), id);
        tx.update(kEnterprises, id,
                  ValueMap{{QStringLiteral("employees"), listValue(employees)}, {QStringLiteral("updatedAt"), now()}});
    };
    co_await m_db.runTransaction(body);
}

QCoro::Task<void> FirestoreService::addEmployee(Employee employee)
{
    try {
        const std::function<RecordList(RecordList)> change = [employee](RecordList list) {
            list.append(employeeElement(employee, false));
            return list;
        };
        co_await rewriteEmployees(change);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to add employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<std::optional<Employee>> FirestoreService::addFounder(Employee founder, QStringList ownRows)
{
    const QString key = founder.email ? trimText(*founder.email).toLower() : QString();
    // The founder found holding the address, as the transaction last read it.
    const auto holder = std::make_shared<std::optional<Employee>>();
    try {
        const DateTime now = m_backends.clock->now();
        const std::function<RecordList(RecordList, QString)> add = [founder, ownRows, key, holder,
                                                                    now](RecordList list, QString enterpriseId) {
            holder->reset();
            const auto holds = [&](const Employee &e) {
                return !key.isEmpty() && e.isMember && e.email && trimText(*e.email).toLower() == key;
            };
            // The earlier attempt's own row first: it is completed.
            for (ValueMap &element : list) {
                const Employee stored = Employee::fromEntry(element, enterpriseId, now);
                if (!holds(stored) || !ownRows.contains(stored.id))
                    continue;
                Employee::Changes typed;
                typed.fullName = founder.fullName;
                typed.contact = founder.contact;
                typed.email = founder.email;
                typed.position = founder.position;
                typed.sharePercentage = founder.sharePercentage;
                typed.updatedAt = founder.updatedAt;
                ValueMap written = employeeElement(stored.copyWith(typed), true);
                for (const auto &entry : element) {
                    if (!written.contains(entry.first))
                        written.insert(entry.first, entry.second);
                }
                element = written;
                return list;
            }
            for (const ValueMap &element : std::as_const(list)) {
                const Employee stored = Employee::fromEntry(element, enterpriseId, now);
                if (holds(stored)) {
                    *holder = stored;
                    throw Failure(QStringLiteral("Founder already listed"));
                }
            }
            list.append(employeeElement(founder, false));
            return list;
        };
        co_await rewriteEmployees(add);
    } catch (const std::exception &e) {
        if (*holder)
            co_return *holder;
        throw Failure(QStringLiteral("Failed to add employee: ") + textOf(e));
    }
    Q_EMIT changed();
    co_return std::nullopt;
}

QCoro::Task<void> FirestoreService::updateEmployee(Employee employee)
{
    try {
        const std::function<RecordList(RecordList)> change = [employee](RecordList list) {
            for (ValueMap &element : list) {
                if (element.value(QStringLiteral("id")) == Value(employee.id)) {
                    element = employeeElement(employee, true);
                    return list;
                }
            }
            throw Failure(QStringLiteral("Employee not found"));
        };
        co_await rewriteEmployees(change);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::modifyEmployee(QString employeeId, std::function<Employee(Employee)> change)
{
    try {
        const DateTime now = m_backends.clock->now();
        const std::function<RecordList(RecordList, QString)> rewrite = [employeeId, change, now](RecordList list,
                                                                                                 QString enterpriseId) {
            for (ValueMap &element : list) {
                if (element.value(QStringLiteral("id")) != Value(employeeId))
                    continue;
                const Employee changedEmployee = change(Employee::fromEntry(element, enterpriseId, now));
                ValueMap written = employeeElement(changedEmployee, true);
                for (const auto &entry : element) {
                    if (!written.contains(entry.first))
                        written.insert(entry.first, entry.second);
                }
                element = written;
                return list;
            }
            throw Failure(QStringLiteral("Employee not found"));
        };
        co_await rewriteEmployees(rewrite);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::modifyEmployees(std::function<RecordList(RecordList)> change)
{
    try {
        co_await rewriteEmployees(change);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::deleteEmployee(QString employeeId)
{
    try {
        const std::function<RecordList(RecordList)> change = [employeeId](RecordList list) {
            list.removeIf([&](const ValueMap &m) { return m.value(QStringLiteral("id")) == Value(employeeId); });
            return list;
        };
        co_await rewriteEmployees(change);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to delete employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::removeFounder(QString employeeId)
{
    try {
        const QString noSuccessor;
        co_await takeOffFounder(employeeId, noSuccessor);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to delete employee: ") + textOf(e));
    }
    Q_EMIT changed();
}

QCoro::Task<void> FirestoreService::releaseFounderLogin(QString email)
{
    if (trimText(email).isEmpty())
        co_return;
    try {
        co_await takeOffFounder(std::nullopt, email);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to update employee: ") + textOf(e));
    }
}

QCoro::Task<void> FirestoreService::takeOffFounder(std::optional<QString> employeeId, QString email)
{
    const auto user = currentUser();
    if (!user)
        throw Failure(QStringLiteral("User not authenticated"));
    const auto enterprise = co_await getEnterpriseData();
    if (!enterprise)
        throw Failure(QStringLiteral("Enterprise not found"));
    if (enterprise->userId != user->uid)
        throw Failure(QStringLiteral("Only the enterprise's owner may remove a founder"));
    const QString enterpriseId = enterprise->id;
    // The e-mail as the enterprise stores it for that founder.
    if (employeeId) {
        for (const ValueMap &element : std::as_const(enterprise->employees))
            if (element.value(QStringLiteral("id")) == Value(*employeeId))
                email = element.value(QStringLiteral("email")).isText()
                            ? element.value(QStringLiteral("email")).toText()
                            : QString();
    }
    // The profiles that let that e-mail into the enterprise: the login's
    // own (keyed by its id) and a pending one (keyed by the lower-cased
    // e-mail), both carrying the e-mail as it was typed. Queries cannot run
    // inside a transaction; each profile is read again there.
    QSet<QString> profileIds;
    const QString trimmed = trimText(email);
    if (!trimmed.isEmpty()) {
        QStringList spellings{trimmed};
        if (trimmed.toLower() != trimmed)
            spellings.append(trimmed.toLower());
        for (const QString &spelling : std::as_const(spellings)) {
            Query query(kUsers);
            query.where(QStringLiteral("email"), spelling)
                .where(QStringLiteral("entrepriseId"), enterpriseId)
                .where(QStringLiteral("role"), QStringLiteral("founder"));
            const auto found = co_await m_db.query(query);
            for (const DocumentSnapshot &d : found)
                profileIds.insert(d.id);
        }
    }
    auto released = std::make_shared<QStringList>();
    const std::optional<QString> removed = employeeId;
    const QString stamp = now();
    const std::function<QCoro::Task<void>(Transaction &)> body =
        [this, enterpriseId, removed, trimmed, profileIds, released, stamp](Transaction &tx) -> QCoro::Task<void> {
        released->clear();
        const DocumentSnapshot doc = co_await tx.get(kEnterprises, enterpriseId);
        if (!doc.exists)
            throw Failure(QStringLiteral("Enterprise not found"));
        RecordList employees = mapElements(doc.data.value(QStringLiteral("employees")));
        if (removed) {
            employees.removeIf([&](const ValueMap &m) { return m.value(QStringLiteral("id")) == Value(*removed); });
            tx.update(kEnterprises, enterpriseId,
                      ValueMap{{QStringLiteral("employees"), listValue(employees)},
                               {QStringLiteral("updatedAt"), stamp}});
        }
        // A member who still has the e-mail keeps its login.
        for (const ValueMap &m : std::as_const(employees)) {
            const Value e = m.value(QStringLiteral("email"));
            if (m.value(QStringLiteral("isMember")) == Value(true) && e.isText()
                && trimText(e.toText()).toLower() == trimmed.toLower())
                co_return;
        }
        for (const QString &id : profileIds) {
            const DocumentSnapshot profile = co_await tx.get(kUsers, id);
            if (!profile.exists || profile.data.value(QStringLiteral("role")) != Value(QStringLiteral("founder"))
                || profile.data.value(QStringLiteral("entrepriseId")) != Value(enterpriseId))
                continue;
            // A code a claim left in clear goes too: the login removed
            // never signs in again to drop it.
            ValueMap unlinked = profile.data;
            unlinked.remove(QStringLiteral("entrepriseId"));
            unlinked.remove(QStringLiteral("claimCode"));
            tx.set(kUsers, id, unlinked);
            // The login that entered: the profile's own, or the one that
            // took the place with its code. A place nobody took lets no
            // login in, and the address's login may be anyone's.
            if (profile.data.value(QStringLiteral("pendingUid")) != Value(true))
                released->append(id);
            else if (const Value taker = profile.data.value(QStringLiteral("claimedUid"));
                     taker.isText() && !taker.toText().isEmpty())
                released->append(taker.toText());
        }
    };
    co_await m_db.runTransaction(body);
    for (const QString &uid : std::as_const(*released)) {
        try {
            co_await m_backends.accounts->disableUserApart(uid);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("A removed founder's login could not be locked: ") + textOf(e);
        }
    }
}

QCoro::Task<void> FirestoreService::recordPayment(QString employeeId, std::optional<QString> notes,
                                                  DateTime paymentDate, double amount)
{
    try {
        const auto user = currentUser();
        if (!user)
            throw Failure(QStringLiteral("User not authenticated"));
        const Query query = Query(kEnterprises).where(QStringLiteral("userId"), user->uid).limitTo(1);
        const auto owned = co_await m_db.query(query);
        if (owned.isEmpty())
            throw Failure(QStringLiteral("Enterprise not found"));
        const QString id = owned.first().id;
        const Clock *clock = m_backends.clock;
        const std::function<QCoro::Task<void>(Transaction &)> body = [=](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get(kEnterprises, id);
            if (!doc.exists)
                throw Failure(QStringLiteral("Enterprise not found"));
            const Value stored = doc.data.value(QStringLiteral("employees"));
            ValueList employees = stored.isNull() ? ValueList{} : stored.toList();
            for (const Value &element : std::as_const(employees))
                element.toMap(); // every element must be a map
            qsizetype index = -1;
            for (qsizetype i = 0; i < employees.size(); ++i) {
                if (employees.at(i).toMap().value(QStringLiteral("id")) == Value(employeeId)) {
                    index = i;
                    break;
                }
            }
            if (index < 0)
                throw Failure(QStringLiteral("Employee not found"));
            ValueMap element = employees.at(index).toMap();
            const Value paymentsValue = element.value(QStringLiteral("payments"));
            ValueList payments = paymentsValue.isNull() ? ValueList{} : paymentsValue.toList();
            const DateTime at = clock->now();
            payments.append(founderPayoutEntry(at, amount, notes, paymentDate));
            element.insert(QStringLiteral("payments"), payments);
            element.insert(QStringLiteral("updatedAt"), at.toIso8601());
            employees[index] = element;
            tx.update(kEnterprises, id,
                      ValueMap{{QStringLiteral("employees"), employees},
                               {QStringLiteral("updatedAt"), at.toIso8601()}});
        };
        co_await m_db.runTransaction(body);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("Failed to record payment: ") + textOf(e));
    }
    Q_EMIT changed();
}

// ------------------------------------------------- partners, expenses, reports

namespace {

// The partner's stored form, keeping the stored links when the record has
// lost them.
ValueMap partnerWithLinks(const Partner &partner, const DocumentSnapshot &stored)
{
    ValueMap map = partner.toMap();
    if (stored.exists) {
        for (const QString &key : {QStringLiteral("partnerEnterpriseId"), QStringLiteral("partnerUid")}) {
            if (map.value(key).isNull())
                map.insert(key, stored.data.value(key));
        }
    }
    const auto shown = [&](const QString &key) {
        const Value v = map.value(key);
        return v.isNull() ? QStringLiteral("null") : v.textForm();
    };
    qDebug().noquote() << QStringLiteral("[PARTNER_WRITE] update ") + partner.id
                              + QStringLiteral(": partnerEnterpriseId=") + shown(QStringLiteral("partnerEnterpriseId"))
                              + QStringLiteral(", partnerUid=") + shown(QStringLiteral("partnerUid"));
    return map;
}

const RecordKind<Partner> &partners()
{
    static const RecordKind<Partner> kind{kPartners, QStringLiteral("partner"), QStringLiteral("partners"),
                                          [](const ValueMap &data, const QString &id, const Clock &clock) {
                                              return Partner::fromMap(data, id, clock);
                                          },
                                          partnerWithLinks};
    return kind;
}

const RecordKind<Expense> &expenses()
{
    static const RecordKind<Expense> kind{kExpenses,
                                          QStringLiteral("expense"),
                                          QStringLiteral("expenses"),
                                          [](const ValueMap &data, const QString &id, const Clock &clock) {
                                              return Expense::fromMap(data, id, clock);
                                          },
                                          {}};
    return kind;
}

const RecordKind<Report> &reports()
{
    static const RecordKind<Report> kind{kReports,
                                         QStringLiteral("report"),
                                         QStringLiteral("reports"),
                                         [](const ValueMap &data, const QString &id, const Clock &) {
                                             return Report::fromMap(data, id);
                                         },
                                         {}};
    return kind;
}

// When a partner record was made, in milliseconds since the epoch: its
// "createdAt", ISO-8601 text or a database timestamp; none without one.
std::optional<qint64> madeAt(const ValueMap &record)
{
    const Value *v = record.find(QStringLiteral("createdAt"));
    if (v && v->isTimestamp())
        return v->toTimestamp().seconds * 1000 + v->toTimestamp().nanoseconds / 1000000;
    const auto at = fields::lenientDate(record, QStringLiteral("createdAt"));
    return at ? std::optional<qint64>(at->millisecondsSinceEpoch()) : std::nullopt;
}

// The record a partner company's home and board follow when several name
// it, among those that read as partners: the operator's before another
// enterprise's, then the oldest, a record without a date after the dated
// ones, then the smallest id. None when no record reads.
std::optional<Partner> followedRecord(const QList<DocumentSnapshot> &records, const QString &operatorId,
                                      const Clock &clock)
{
    const auto rank = [&](const DocumentSnapshot &d) {
        const auto at = madeAt(d.data);
        const bool ofOperator =
            !operatorId.isEmpty() && d.data.value(QStringLiteral("enterpriseId")) == Value(operatorId);
        return std::make_tuple(!ofOperator, !at.has_value(), at.value_or(0), d.id);
    };
    QList<const DocumentSnapshot *> order;
    order.reserve(records.size());
    for (const DocumentSnapshot &d : records)
        order.append(&d);
    std::sort(order.begin(), order.end(),
              [&](const DocumentSnapshot *a, const DocumentSnapshot *b) { return rank(*a) < rank(*b); });
    for (const DocumentSnapshot *d : std::as_const(order)) {
        try {
            return Partner::fromMap(d->data, d->id, clock);
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] unreadable partner document passed over: ") + d->id
                                      + QStringLiteral(" (") + textOf(e) + u')';
        }
    }
    return std::nullopt;
}

// What can be read of a partner record that does not convert.
UnreadablePartner unreadablePartner(const DocumentSnapshot &d)
{
    UnreadablePartner out;
    out.id = d.id;
    const auto text = [&d](const QString &key) {
        const Value v = d.data.value(key);
        return v.isText() ? v.toText() : QString();
    };
    out.name = text(QStringLiteral("name"));
    out.email = text(QStringLiteral("email"));
    out.contact = text(QStringLiteral("contact"));
    out.company = text(QStringLiteral("company"));
    // Each key is read on its own: the partner's fields are independent.
    for (qsizetype i = 0; i < d.data.size(); ++i) {
        try {
            const ValueMap alone{{d.data.keyAt(i), d.data.valueAt(i)}};
            Partner::fromMap(alone, d.id);
        } catch (const std::exception &) {
            out.wrongKeys.append(d.data.keyAt(i));
        }
    }
    return out;
}

// The enterprise's records of a collection, newest first by field.
Query byEnterprise(const QString &collection, const QString &enterpriseId, const QString &newestFirst)
{
    return Query(collection).where(QStringLiteral("enterpriseId"), enterpriseId).orderDescending(newestFirst);
}

} // namespace

QCoro::Task<QString> FirestoreService::told(QCoro::Task<QString> write)
{
    const QString id = co_await std::move(write);
    Q_EMIT changed();
    co_return id;
}

QCoro::Task<void> FirestoreService::told(QCoro::Task<void> write)
{
    co_await std::move(write);
    Q_EMIT changed();
}

QCoro::Task<QList<Partner>> FirestoreService::getPartners(QString enterpriseId)
{
    auto reading = getPartnerListing(std::move(enterpriseId));
    PartnerListing listing = co_await std::move(reading);
    co_return std::move(listing.partners);
}

QCoro::Task<PartnerListing> FirestoreService::getPartnerListing(QString enterpriseId)
{
    // Every record of the enterprise, newest first: a query ordered by
    // "createdAt" would leave out a record without one, which nobody could
    // then see to delete. Such a record reads as made now.
    const Query query = Query(kPartners).where(QStringLiteral("enterpriseId"), enterpriseId);
    const std::function<bool(const DocumentSnapshot &, const DocumentSnapshot &)> newestFirst =
        [](const DocumentSnapshot &a, const DocumentSnapshot &b) {
            const auto at = madeAt(a.data);
            const auto bt = madeAt(b.data);
            if (at.has_value() != bt.has_value())
                return !at.has_value();
            return at != bt ? *at > *bt : a.id > b.id;
        };
    auto reading = records_io::readQueryWhole(m_db, m_records, *m_backends.clock, partners(), query, newestFirst);
    records_io::ReadRecords<Partner> read = co_await std::move(reading);
    PartnerListing listing;
    listing.partners = std::move(read.records);
    for (const DocumentSnapshot &d : std::as_const(read.leftOut))
        listing.unreadable.append(unreadablePartner(d));
    co_return listing;
}

QCoro::Task<QString> FirestoreService::createPartner(Partner partner)
{
    return told(records_io::create(m_db, partners(), std::move(partner)));
}

QCoro::Task<void> FirestoreService::updatePartner(Partner partner)
{
    return told(records_io::update(m_db, partners(), std::move(partner)));
}

QCoro::Task<void> FirestoreService::modifyPartner(QString partnerId, std::function<Partner(Partner)> change)
{
    return told(records_io::modify(m_db, *m_backends.clock, partners(), std::move(partnerId), std::move(change)));
}

QCoro::Task<void> FirestoreService::deletePartner(QString partnerId)
{
    return told(records_io::remove(m_db, partners(), std::move(partnerId)));
}

QCoro::Task<QList<Expense>> FirestoreService::getExpenses(QString enterpriseId)
{
    const Query query = byEnterprise(kExpenses, enterpriseId, QStringLiteral("expenseDate"));
    auto reading = records_io::readQuery(m_db, m_records, *m_backends.clock, expenses(), query);
    co_return co_await std::move(reading);
}

QCoro::Task<QString> FirestoreService::createExpense(Expense expense)
{
    return told(records_io::create(m_db, expenses(), std::move(expense)));
}

QCoro::Task<void> FirestoreService::updateExpense(Expense expense)
{
    return told(records_io::update(m_db, expenses(), std::move(expense)));
}

QCoro::Task<void> FirestoreService::modifyExpense(QString expenseId, std::function<Expense(Expense)> change)
{
    return told(records_io::modify(m_db, *m_backends.clock, expenses(), std::move(expenseId), std::move(change)));
}

QCoro::Task<void> FirestoreService::deleteExpense(QString expenseId)
{
    return told(records_io::remove(m_db, expenses(), std::move(expenseId)));
}

QCoro::Task<QList<Report>> FirestoreService::getReports(QString enterpriseId)
{
    const Query query = byEnterprise(kReports, enterpriseId, QStringLiteral("createdAt"));
    auto reading = records_io::readQuery(m_db, m_records, *m_backends.clock, reports(), query);
    co_return co_await std::move(reading);
}

QCoro::Task<QString> FirestoreService::createReport(Report report)
{
    return told(records_io::create(m_db, reports(), std::move(report)));
}

QCoro::Task<void> FirestoreService::deleteReport(QString reportId)
{
    return told(records_io::remove(m_db, reports(), std::move(reportId)));
}

// ------------------------------------------------------------- partner links

QCoro::Task<std::optional<Partner>> FirestoreService::getPartnerForEnterprise(QString enterpriseId)
{
    const auto user = currentUser();
    if (!user)
        co_return std::nullopt;
    qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] lookup: enterpriseId=") + enterpriseId
                              + QStringLiteral(", uid=") + user->uid;
    try {
        const DocumentSnapshot profile = co_await m_db.get(kUsers, user->uid);
        const auto shown = [&](const QString &key) {
            const Value v = profile.data.value(key);
            return v.isNull() ? QStringLiteral("null") : v.textForm();
        };
        qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] user profile: exists=")
                                  + (profile.exists ? QStringLiteral("true") : QStringLiteral("false"))
                                  + QStringLiteral(", role=") + shown(QStringLiteral("role"))
                                  + QStringLiteral(", entrepriseId=") + shown(QStringLiteral("entrepriseId"));
        if (profile.data.value(QStringLiteral("entrepriseId")) != Value(enterpriseId)) {
            qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] user enterprise does not match loaded enterprise");
            co_return std::nullopt;
        }
        // Every record naming the company: a second one, written by hand,
        // does not take the partner's home away from the first.
        const Query byPartnerEnterprise = Query(kPartners).where(QStringLiteral("partnerEnterpriseId"), enterpriseId);
        const auto docs = co_await m_db.query(byPartnerEnterprise);
        std::optional<Partner> followed =
            followedRecord(docs, m_backends.settings.operatorEnterpriseId, *m_backends.clock);
        if (!followed) {
            qDebug().noquote() << QStringLiteral(
                "[PARTNER_CONFIG] no partner document linked to current user enterprise");
            co_return std::nullopt;
        }
        qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] lookup by current user enterprise matched: ")
                                  + followed->id;
        co_return followed;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[PARTNER_CONFIG] current-user lookup denied/failed: ") + textOf(e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<EnterpriseData>> FirestoreService::getPartnerLinkedEnterprises()
{
    const Query allPartners(kPartners);
    const auto partners = co_await m_db.query(allPartners);
    const QString operatorId = m_backends.settings.operatorEnterpriseId;
    QStringList ids;
    for (const DocumentSnapshot &p : partners) {
        const Value v = p.data.value(QStringLiteral("partnerEnterpriseId"));
        const QString id = v.isNull() ? QString() : v.toText();
        if (!id.isEmpty() && id != operatorId && !ids.contains(id))
            ids.append(id);
    }
    const auto docs = co_await m_db.getAll(kEnterprises, ids);
    QList<EnterpriseData> out;
    for (const DocumentSnapshot &d : docs) {
        if (d.exists)
            out.append(EnterpriseData::fromMap(d.data, d.id));
    }
    std::stable_sort(out.begin(), out.end(), [](const EnterpriseData &a, const EnterpriseData &b) {
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    co_return out;
}

// The profiles of the owners of the enterprises that may be listed, by
// login: read by id, as the operator's founders read the companies' owners'
// profiles one by one (they list no profiles). When the batch is refused
// (an owner whose profile is a founder's, which only the owner reads), each
// is read alone and a refused one counts as missing.
QCoro::Task<QHash<QString, ValueMap>> FirestoreService::ownersProfiles(QStringList owners)
{
    QHash<QString, ValueMap> out;
    if (owners.isEmpty())
        co_return out;
    QList<DocumentSnapshot> found;
    bool refused = false;
    try {
        found = co_await m_db.getAll(kUsers, owners);
    } catch (const Failure &f) {
        if (f.code() != QLatin1String("permission-denied"))
            throw;
        refused = true;
    }
    if (refused) {
        for (const QString &owner : owners) {
            try {
                const DocumentSnapshot profile = co_await m_db.get(kUsers, owner);
                found.append(profile);
            } catch (const Failure &f) {
                if (f.code() != QLatin1String("permission-denied"))
                    throw;
            }
        }
    }
    for (const DocumentSnapshot &u : found) {
        if (u.exists)
            out.insert(u.id, u.data);
    }
    co_return out;
}

QCoro::Task<QList<AvailablePartnerCompany>> FirestoreService::getAvailablePartnerCompanies(QString currentEnterpriseId,
                                                                                           QSet<QString> excludedIds)
{
    try {
        const Query allEnterprises(kEnterprises);
        const auto enterprises = co_await m_db.query(allEnterprises);
        QStringList owners;
        for (const DocumentSnapshot &e : enterprises) {
            const Value userId = e.data.value(QStringLiteral("userId"));
            if (e.id != currentEnterpriseId && !excludedIds.contains(e.id) && userId.isText()
                && !userId.toText().isEmpty() && !owners.contains(userId.toText()))
                owners.append(userId.toText());
        }
        const QHash<QString, ValueMap> profiles = co_await ownersProfiles(owners);
        const auto text = [](const ValueMap &m, const QString &key) {
            const Value v = m.value(key);
            return v.isNull() ? QString() : trimText(v.toText());
        };
        QList<AvailablePartnerCompany> out;
        for (const DocumentSnapshot &e : enterprises) {
            if (e.id == currentEnterpriseId || excludedIds.contains(e.id))
                continue;
            const Value userIdValue = e.data.value(QStringLiteral("userId"));
            const QString userId = userIdValue.isNull() ? QString() : userIdValue.toText();
            if (userId.isEmpty() || !profiles.contains(userId))
                continue;
            const QString name = text(e.data, QStringLiteral("name"));
            if (name.isEmpty())
                continue;
            const ValueMap &profile = profiles[userId];
            AvailablePartnerCompany c;
            c.id = e.id;
            c.userId = userId;
            const Value display = profile.value(QStringLiteral("displayName"));
            c.displayName = !display.isNull() ? trimText(display.toText()) : text(profile, QStringLiteral("name"));
            c.name = name;
            c.email = text(profile, QStringLiteral("email"));
            c.contact = text(profile, QStringLiteral("contact"));
            c.roleName = text(profile, QStringLiteral("roleName"));
            c.sector = text(e.data, QStringLiteral("sector"));
            c.description = text(e.data, QStringLiteral("description"));
            const Value logo = e.data.value(QStringLiteral("logoUrl"));
            if (!logo.isNull())
                c.logoUrl = logo.toText();
            const Value created = e.data.value(QStringLiteral("createdAt"));
            if (const std::optional<QString> when = created.textIf())
                c.createdAt = DateTime::parse(*when);
            out.append(c);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const AvailablePartnerCompany &a, const AvailablePartnerCompany &b) {
                             return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                         });
        co_return out;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error loading available partner companies: ") + textOf(e);
    }
    co_return {};
}

QCoro::Task<AccessPreferences> FirestoreService::getAIAccessPreferences()
{
    const AccessPreferences fallback{{QStringLiteral("enterprise"), true}};
    try {
        const auto enterprise = co_await getEnterpriseData();
        if (!enterprise)
            co_return fallback;
        const DocumentSnapshot doc = co_await m_db.get(kEnterprises, enterprise->id);
        const Value preferences = doc.data.value(QStringLiteral("aiAccessPreferences")); // kept: mapIf points into it
        const ValueMap *stored = preferences.mapIf();
        if (!stored)
            co_return fallback;
        AccessPreferences prefs;
        std::optional<bool> contracts;
        bool hasConfiguration = false;
        for (const auto &e : *stored) {
            if (!e.second.isBool())
                continue;
            if (e.first == QLatin1String("contracts")) {
                contracts = e.second.toBool();
                continue;
            }
            if (e.first == QLatin1String("configuration"))
                hasConfiguration = true;
            prefs.append({e.first, e.second.toBool()});
        }
        if (!hasConfiguration && contracts)
            prefs.append({QStringLiteral("configuration"), *contracts});
        co_return prefs;
    } catch (const std::exception &) {
    }
    co_return fallback;
}

QCoro::Task<void> FirestoreService::updateAIAccessPreferences(AccessPreferences preferences)
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        if (!enterprise)
            co_return;
        ValueMap stored;
        for (const auto &p : preferences)
            stored.insert(p.first, p.second);
        const ValueMap fields{{QStringLiteral("aiAccessPreferences"), stored}, {QStringLiteral("updatedAt"), now()}};
        co_await m_db.update(kEnterprises, enterprise->id, fields);
    } catch (const std::exception &) {
    }
}
