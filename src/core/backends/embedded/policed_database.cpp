#include "backends/embedded/policed_database.h"
#include "records/collections.h"

// As elsewhere in the data layer, a lambda given to an awaited call is first
// stored in a named std::function, and braced lists and the requests checked
// are built outside the awaited expressions (GCC 12 frees them too early
// otherwise).

namespace {

QString textOf(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    return v && v->isText() ? v->toText() : QString();
}

QList<acl::Filter> filtersOf(const Query &q)
{
    QList<acl::Filter> out;
    for (const QueryFilter &f : q.filters)
        out.append(acl::Filter{f.field, f.op == QueryFilter::Op::ArrayContains, f.value});
    return out;
}

std::optional<ValueMap> stored(const DocumentSnapshot &s)
{
    return s.exists ? std::optional<ValueMap>(s.data) : std::nullopt;
}

} // namespace

// Checks the reads of a transaction at once, and its writes when the body
// has ended, before handing them to the transaction underneath.
class PolicedTransaction : public Transaction {
public:
    PolicedTransaction(PolicedDatabase &db, Transaction &inner, acl::Identity who)
        : m_db(db), m_inner(inner), m_who(std::move(who))
    {
    }

    QCoro::Task<DocumentSnapshot> get(const QString &collection, const QString &id) override
    {
        const QString c = collection;
        const QString i = id;
        const DocumentSnapshot snapshot = co_await m_inner.get(c, i);
        const acl::Request request = acl::Request::get(c, i, stored(snapshot));
        co_await m_db.check(m_who, request);
        co_return snapshot;
    }
    void set(const QString &collection, const QString &id, const ValueMap &data) override
    {
        m_writes.append({collection, id, data, false});
    }
    void update(const QString &collection, const QString &id, const ValueMap &fields) override
    {
        m_writes.append({collection, id, fields, true});
    }

    QCoro::Task<void> checkAndApply()
    {
        for (const Write &w : std::as_const(m_writes)) {
            const DocumentSnapshot before = co_await m_inner.get(w.collection, w.id);
            // An update of a missing document fails at the commit, for
            // whoever may be told that it is not there.
            const acl::Request request =
                !before.exists && w.isUpdate
                    ? acl::Request::get(w.collection, w.id, std::nullopt)
                    : PolicedDatabase::writeRequest(w.collection, w.id, before, w.data, w.isUpdate, false);
            co_await m_db.check(m_who, request);
        }
        for (const Write &w : std::as_const(m_writes)) {
            if (w.isUpdate)
                m_inner.update(w.collection, w.id, w.data);
            else
                m_inner.set(w.collection, w.id, w.data);
            m_db.wrote(w.collection);
        }
    }

private:
    struct Write {
        QString collection;
        QString id;
        ValueMap data;
        bool isUpdate;
    };
    PolicedDatabase &m_db;
    Transaction &m_inner;
    acl::Identity m_who;
    QList<Write> m_writes;
};

PolicedDatabase::PolicedDatabase(DocumentDatabase &inner, AccountsBackend &accounts, QString operatorEnterpriseId)
    : PolicedDatabase(inner, accounts, OperatorSource([id = std::move(operatorEnterpriseId)] { return id; }))
{
}

PolicedDatabase::PolicedDatabase(DocumentDatabase &inner, AccountsBackend &accounts,
                                 OperatorSource operatorEnterpriseId)
    : m_inner(inner), m_accounts(&accounts), m_operatorEnterpriseId(std::move(operatorEnterpriseId))
{
    QObject::connect(m_accounts, &AccountsBackend::authStateChanged, &m_context, [this] { forget(); });
}

PolicedDatabase::PolicedDatabase(DocumentDatabase &inner, AuthUser caller, OperatorSource operatorEnterpriseId)
    : m_inner(inner), m_fixedCaller(std::move(caller)), m_operatorEnterpriseId(std::move(operatorEnterpriseId))
{
}

PolicedDatabase::PolicedDatabase(std::unique_ptr<DocumentDatabase> inner, AccountsBackend &accounts,
                                 OperatorSource operatorEnterpriseId)
    : PolicedDatabase(*inner, accounts, std::move(operatorEnterpriseId))
{
    m_owned = std::move(inner);
}

PolicedDatabase::~PolicedDatabase() = default;

std::optional<AuthUser> PolicedDatabase::caller() const
{
    return m_accounts ? m_accounts->currentUser() : m_fixedCaller;
}

std::unique_ptr<DocumentDatabase> PolicedDatabase::actingAs(const ApartLogin &login)
{
    return std::make_unique<PolicedDatabase>(m_inner, login.user, m_operatorEnterpriseId);
}

Failure PolicedDatabase::refusal()
{
    return Failure::database(QStringLiteral("permission-denied"),
                             QStringLiteral("Missing or insufficient permissions."));
}

void PolicedDatabase::forget()
{
    ++m_generation;
    m_cached.reset();
    m_cachedFor.reset();
}

void PolicedDatabase::wrote(const QString &collection)
{
    if (collection == kEnterprises || collection == kUsers || collection == kPartners)
        forget();
}

QCoro::Task<acl::Identity> PolicedDatabase::identity()
{
    const auto user = caller();
    if (!user || user->uid.isEmpty())
        co_return acl::Identity{};
    if (m_cached && m_cachedFor == user) {
        // A copy: QCoro moves from an lvalue given to co_return.
        const acl::Identity cached = withOperator(*m_cached);
        co_return cached;
    }
    const quint64 generation = m_generation;
    const acl::Identity who = co_await resolve(*user);
    if (generation == m_generation && caller() == user) {
        m_cached = who;
        m_cachedFor = user;
    }
    co_return withOperator(who);
}

acl::Identity PolicedDatabase::withOperator(acl::Identity who) const
{
    const QString operatorId = m_operatorEnterpriseId ? m_operatorEnterpriseId().trimmed() : QString();
    who.firstRun = operatorId.isEmpty();
    who.operatorEnterpriseId = operatorId;
    who.operatorMember =
        !who.partnerMode && !who.enterpriseId.isEmpty() && !operatorId.isEmpty() && who.enterpriseId == operatorId;
    return who;
}

// The lookups of the sign-in gate: the enterprise the account owns, else the
// one its profile names, else, for an account whose profile names none that proved
// its e-mail, the one named by the founder's place waiting under that e-mail
// (keyed by the lower-cased e-mail) once the account has taken it with its
// code, which also wins over a company the account owns; then its mode.
QCoro::Task<acl::Identity> PolicedDatabase::resolve(AuthUser user)
{
    acl::Identity who;
    who.uid = user.uid;
    who.email = user.email.value_or(QString());
    who.emailVerified = user.emailVerified;
    who.signedInAt = user.signedInAt;

    Query ownerQuery(kEnterprises);
    ownerQuery.where(QStringLiteral("userId"), who.uid).limitTo(1);
    const auto owned = co_await m_inner.query(ownerQuery);
    if (!owned.isEmpty()) {
        who.enterpriseId = owned.first().id;
        who.owner = true;
    }

    // A founder's profile counts only while its enterprise still lists a
    // founder with the account's e-mail: a founder taken off the enterprise
    // in any way loses it, as the gate's refusal shows.
    std::function<QCoro::Task<void>(ValueMap)> follow = [this, &who](ValueMap profile) -> QCoro::Task<void> {
        const QString named = textOf(profile, QStringLiteral("entrepriseId"));
        if (named.isEmpty())
            co_return;
        const DocumentSnapshot enterprise = co_await m_inner.get(kEnterprises, named);
        if (textOf(profile, QStringLiteral("role")) == QLatin1String("founder")
            && !(enterprise.exists && acl::listsFounder(enterprise.data, who.email)))
            co_return;
        who.namedEnterpriseIds.insert(named);
        if (who.enterpriseId.isEmpty() && enterprise.exists)
            who.enterpriseId = named;
    };

    const DocumentSnapshot profile = co_await m_inner.get(kUsers, who.uid);
    const QString ownNamed = profile.exists ? textOf(profile.data, QStringLiteral("entrepriseId")) : QString();
    if (!ownNamed.isEmpty())
        who.profileNamesEnterprise = (co_await m_inner.get(kEnterprises, ownNamed)).exists;
    if (profile.exists)
        co_await follow(profile.data);
    // A login made with somebody else's address takes nothing, nor does one
    // whose password was chosen before the owner named the address: only
    // the code the owner handed over opens the place, and only to sessions
    // begun at or after the claim.
    const QString pendingId = acl::rulesLower(who.email); // as the cloud's rules key the place
    if (!who.profileNamesEnterprise && !pendingId.isEmpty() && user.emailVerified) {
        const DocumentSnapshot pending = co_await m_inner.get(kUsers, pendingId);
        if (pending.exists && acl::holdsPlace(who, pending.data)) {
            // The place taken with the owner's code wins over a company
            // made under the address before: the gate opens the place's.
            const QString owned = who.owner ? who.enterpriseId : QString();
            if (who.owner) {
                who.enterpriseId.clear();
                who.owner = false;
            }
            co_await follow(pending.data);
            if (who.enterpriseId.isEmpty()) {
                who.enterpriseId = owned;
                who.owner = !owned.isEmpty();
            }
        }
    }

    // The mode as the gate decides it.
    const std::optional<ValueMap> ownProfile = stored(profile);
    std::optional<ValueMap> enterprise;
    if (acl::modeNeedsEnterprise(ownProfile) && !who.enterpriseId.isEmpty())
        enterprise = stored(co_await m_inner.get(kEnterprises, who.enterpriseId));
    switch (acl::loginMode(who.uid, ownProfile, enterprise)) {
    case acl::LoginMode::Partner: who.partnerMode = true; break;
    case acl::LoginMode::Enterprise: who.partnerMode = false; break;
    case acl::LoginMode::PartnerIfARecordNamesIt: {
        Query partnerQuery(kPartners);
        partnerQuery.where(QStringLiteral("partnerUid"), who.uid).limitTo(1);
        who.partnerMode = !(co_await m_inner.query(partnerQuery)).isEmpty();
        break;
    }
    }
    co_return who;
}

QCoro::Task<void> PolicedDatabase::check(acl::Identity who, acl::Request request)
{
    acl::Found found;
    for (const acl::Lookup &l : acl::AccessPolicy::lookups(who, request)) {
        if (found.contains(l.key()))
            continue;
        if (l.field.isEmpty()) {
            found.insert(l.key(), stored(co_await m_inner.get(l.collection, l.id)));
        } else {
            Query q(l.collection);
            q.where(l.field, l.value).limitTo(1);
            const auto docs = co_await m_inner.query(q);
            found.insert(l.key(), docs.isEmpty() ? std::nullopt : std::optional<ValueMap>(docs.first().data));
        }
    }
    if (!acl::AccessPolicy::allows(who, request, found))
        throw refusal();
}

acl::Request PolicedDatabase::writeRequest(const QString &collection, const QString &id, const DocumentSnapshot &stored,
                                           const ValueMap &data, bool isUpdate, bool merge)
{
    if (!stored.exists)
        return acl::Request::create(collection, id, data);
    ValueMap after = (isUpdate || merge) ? stored.data : ValueMap();
    for (const auto &e : data)
        after.insert(e.first, e.second);
    QStringList written = data.keys();
    if (!isUpdate && !merge) {
        for (const QString &k : stored.data.keys()) {
            if (!written.contains(k))
                written.append(k);
        }
    }
    return acl::Request::update(collection, id, stored.data, after, written);
}

QCoro::Task<DocumentSnapshot> PolicedDatabase::get(QString collection, QString id)
{
    const acl::Identity who = co_await identity();
    const DocumentSnapshot snapshot = co_await m_inner.get(collection, id);
    const acl::Request request = acl::Request::get(collection, id, stored(snapshot));
    co_await check(who, request);
    co_return snapshot;
}

QCoro::Task<QList<DocumentSnapshot>> PolicedDatabase::getAll(QString collection, QStringList ids)
{
    const acl::Identity who = co_await identity();
    const QList<DocumentSnapshot> snapshots = co_await m_inner.getAll(collection, ids);
    for (const DocumentSnapshot &s : snapshots) {
        const acl::Request request = acl::Request::get(collection, s.id, stored(s));
        co_await check(who, request);
    }
    co_return snapshots;
}

QCoro::Task<void> PolicedDatabase::set(QString collection, QString id, ValueMap data, bool merge)
{
    const acl::Identity who = co_await identity();
    const DocumentSnapshot before = co_await m_inner.get(collection, id);
    const acl::Request write = writeRequest(collection, id, before, data, false, merge);
    co_await check(who, write);
    co_await m_inner.set(collection, id, data, merge);
    wrote(collection);
}

QCoro::Task<void> PolicedDatabase::update(QString collection, QString id, ValueMap fields)
{
    const acl::Identity who = co_await identity();
    const DocumentSnapshot before = co_await m_inner.get(collection, id);
    // A missing document: the database's own "not-found", for whoever may
    // be told that it is not there (as a read of it).
    const acl::Request request = before.exists ? writeRequest(collection, id, before, fields, true, false)
                                               : acl::Request::get(collection, id, std::nullopt);
    co_await check(who, request);
    co_await m_inner.update(collection, id, fields);
    wrote(collection);
}

QCoro::Task<QString> PolicedDatabase::add(QString collection, ValueMap data)
{
    const acl::Identity who = co_await identity();
    const acl::Request create = acl::Request::create(collection, QString(), data);
    co_await check(who, create);
    const QString id = co_await m_inner.add(collection, data);
    wrote(collection);
    co_return id;
}

QCoro::Task<void> PolicedDatabase::remove(QString collection, QString id)
{
    const acl::Identity who = co_await identity();
    const DocumentSnapshot before = co_await m_inner.get(collection, id);
    const acl::Request removal = acl::Request::remove(collection, id, stored(before));
    co_await check(who, removal);
    co_await m_inner.remove(collection, id);
    wrote(collection);
}

QCoro::Task<QList<DocumentSnapshot>> PolicedDatabase::query(Query query)
{
    const acl::Identity who = co_await identity();
    const acl::Request request = acl::Request::query(query.collection, filtersOf(query));
    co_await check(who, request);
    co_return co_await m_inner.query(query);
}

QCoro::Task<void> PolicedDatabase::runTransaction(std::function<QCoro::Task<void>(Transaction &)> body)
{
    const acl::Identity who = co_await identity();
    const std::function<QCoro::Task<void>(Transaction &)> policed = [this, body,
                                                                     who](Transaction &tx) -> QCoro::Task<void> {
        PolicedTransaction checked(*this, tx, who);
        co_await body(checked);
        co_await checked.checkAndApply();
    };
    co_await m_inner.runTransaction(policed);
}
