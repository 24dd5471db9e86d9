#include "rules/access_policy.h"
#include "records/collections.h"

#include <QCryptographicHash>

namespace acl {

namespace {

using Op = Request::Op;

QString text(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    return v && v->isText() ? v->toText() : QString();
}

QStringList textList(const ValueMap &map, const QString &key)
{
    QStringList out;
    const Value *v = map.find(key);
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &e : *list)
            out.append(e.isText() ? e.toText() : QString());
    }
    return out;
}

// The query's filters are exactly these, in any order: a query is judged
// by its shape, the pages' own (the cloud's rules judge what it may
// return, and let a narrower one through).
bool filtersAre(const Request &r, const QList<Filter> &expected)
{
    if (r.filters.size() != expected.size())
        return false;
    for (const Filter &e : expected) {
        bool found = false;
        for (const Filter &f : r.filters)
            found = found || (f.field == e.field && f.arrayContains == e.arrayContains && f.value == e.value);
        if (!found)
            return false;
    }
    return true;
}

// The single equality filter on field, or nothing.
std::optional<QString> onlyEquality(const Request &r, const QString &field)
{
    if (r.filters.size() != 1 || r.filters.first().arrayContains || r.filters.first().field != field
        || !r.filters.first().value.isText())
        return std::nullopt;
    return r.filters.first().value.toText();
}

// The one enterprise the gate opens for the account (the cloud's rules,
// which cannot run the gate's owner query, open each it may find).
bool isE(const Identity &who, const QString &id) { return !who.enterpriseId.isEmpty() && id == who.enterpriseId; }

// The keys whose stored value the write changes, "updatedAt" aside.
QSet<QString> changedKeys(const Request &r)
{
    QSet<QString> out;
    for (const QString &k : r.before.keys() + r.after.keys()) {
        if (k != QLatin1String("updatedAt") && r.before.value(k) != r.after.value(k))
            out.insert(k);
    }
    return out;
}

QString normalizedEmail(const QString &email) { return email.trimmed().toLower(); }

// The key the account's own founder's place is found under: its address
// as the cloud's rules lower it (the accounts hand it out trimmed).
QString placeKey(const Identity &who) { return rulesLower(who.email); }

// Keys that are e-mail addresses belong to founders' places: no login's id
// holds an "@".
bool isEmailKey(const QString &id) { return id.contains(u'@'); }

Lookup byId(const QString &collection, const QString &id) { return Lookup{collection, id, QString(), Value()}; }

std::optional<ValueMap> foundDoc(const Found &found, const Lookup &l) { return found.value(l.key()); }

// ------------------------------------------------------------ Entreprises

const QSet<QString> &identityKeys()
{
    static const QSet<QString> keys{QStringLiteral("name"),           QStringLiteral("description"),
                                    QStringLiteral("slogan"),         QStringLiteral("logoUrl"),
                                    QStringLiteral("brandingColors"), QStringLiteral("createdAt"),
                                    QStringLiteral("documents")};
    return keys;
}

const QSet<QString> &websiteKeys()
{
    static const QSet<QString> keys{QStringLiteral("websiteSiteId"),
                                    QStringLiteral("websiteSiteUrl"),
                                    QStringLiteral("websiteUrl"),
                                    QStringLiteral("websiteCustomDomain"),
                                    QStringLiteral("websiteDomainRequested"),
                                    QStringLiteral("websiteDomainStatus"),
                                    QStringLiteral("websiteProfile")};
    return keys;
}

// The founders' elements of "employees" (those with "isMember" true) are the
// same before and after, whatever their order: only the owner adds, removes
// or changes a founder.
QStringList founderElements(const ValueMap &doc)
{
    QStringList out;
    const Value *v = doc.find(QStringLiteral("employees"));
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &e : *list) {
            const ValueMap *m = e.mapIf();
            if (m && m->value(QStringLiteral("isMember")) == Value(true))
                out.append(e.textForm());
        }
    }
    out.sort();
    return out;
}

bool sameFounderElements(const ValueMap &before, const ValueMap &after)
{
    return founderElements(before) == founderElements(after);
}

// The founder's place a login took with its code (keyed by its address).
Lookup placeTakenBy(const QString &uid) { return Lookup{kUsers, QString(), QStringLiteral("claimedUid"), uid}; }

bool provisionedShape(const ValueMap &doc)
{
    return doc.contains(QStringLiteral("provisionedByUid"))
           || doc.contains(QStringLiteral("provisionedByEnterpriseId"));
}

// A login's own new company marked as provisioned: the partner login made
// apart writes it itself, before it has a profile or any enterprise. The
// marks claim only that "provisionedByUid" runs "provisionedByEnterpriseId"
// (its owner, a login whose profile names it in enterprise mode, or one of
// the operator's founders who entered through the place it took); they
// open nothing of that enterprise to the new company, and let only that
// enterprise's people link it to a partner record of theirs.
bool provisionedOwnCompany(const Identity &who, const ValueMap &doc, const Found &found)
{
    const QString by = text(doc, QStringLiteral("provisionedByUid"));
    const QString from = text(doc, QStringLiteral("provisionedByEnterpriseId"));
    if (!who.enterpriseId.isEmpty() || by.isEmpty() || from.isEmpty() || by == who.uid || isEmailKey(by)
        || foundDoc(found, byId(kUsers, who.uid)))
        return false;
    const auto managing = foundDoc(found, byId(kEnterprises, from));
    if (!managing)
        return false;
    if (text(*managing, QStringLiteral("userId")) == by)
        return true;
    const auto profile = foundDoc(found, byId(kUsers, by));
    if (profile && text(*profile, QStringLiteral("entrepriseId")) == from
        && text(*profile, QStringLiteral("role")) != QLatin1String("partner"))
        return true;
    // A founder without a profile naming an enterprise (one removed and
    // named again keeps its old one, which names none) took a place naming
    // it.
    if (profile && profile->contains(QStringLiteral("entrepriseId")))
        return false;
    const auto place = foundDoc(found, placeTakenBy(by));
    return place && text(*place, QStringLiteral("entrepriseId")) == from;
}

bool enterprises(const Identity &who, const Request &r, const Found &found)
{
    switch (r.op) {
    case Op::Get: return isE(who, r.id) || who.namedEnterpriseIds.contains(r.id) || who.operatorMember;
    case Op::Query:
        if (const auto owner = onlyEquality(r, QStringLiteral("userId")))
            return *owner == who.uid;
        return r.filters.isEmpty() && who.operatorMember;
    case Op::Create:
        // A sign-up's own enterprise; no login writes one for another. Its
        // id is the store's: one chosen by the caller could name another's
        // folder of documents (a partner record's, a founder's).
        if (!r.id.isEmpty() || text(r.after, QStringLiteral("userId")) != who.uid)
            return false;
        return !provisionedShape(r.after) || provisionedOwnCompany(who, r.after, found);
    case Op::Update: {
        if (!isE(who, r.id))
            return false;
        // The website page's profile save also writes "description",
        // "slogan" and "logoUrl"; whoever may change the site's keys may
        // change these three on a document that holds the site's profile.
        const bool websiteSave = r.after.value(QStringLiteral("websiteProfile")).isMap();
        for (const QString &k : changedKeys(r)) {
            bool ok = false;
            if (k == QLatin1String("employees"))
                ok = who.member() && (who.owner || sameFounderElements(r.before, r.after));
            else if (k == QLatin1String("aiAccessPreferences"))
                ok = who.member();
            else if (websiteKeys().contains(k))
                ok = true; // either mode, its own enterprise
            else if (identityKeys().contains(k))
                ok = who.owner
                     || (websiteSave
                         && (k == QLatin1String("description") || k == QLatin1String("slogan")
                             || k == QLatin1String("logoUrl")));
            if (!ok)
                return false;
        }
        return true;
    }
    case Op::Delete:
        // Undoing a provisioning whose profile could not be written: the
        // new login removes its own marked company while it has no profile.
        return r.exists && text(r.before, QStringLiteral("userId")) == who.uid && provisionedShape(r.before)
               && !foundDoc(found, byId(kUsers, who.uid));
    }
    return false;
}

// ----------------------------------------------------------- Utilisateurs

// A founder profile of the owner's own enterprise.
bool ownFounderProfile(const Identity &who, const ValueMap &profile)
{
    return who.owner && !who.partnerMode && text(profile, QStringLiteral("role")) == QLatin1String("founder")
           && isE(who, text(profile, QStringLiteral("entrepriseId")));
}

// The owner takes a removed founder's profile off the enterprise: the
// same profile without its "entrepriseId", nothing else changed but the
// drop of a spent code a claim left in clear (its holder, removed, never
// signs in again to drop it).
bool unlinksFounder(const Identity &who, const Request &r)
{
    if (!r.exists || !ownFounderProfile(who, r.before) || r.after.contains(QStringLiteral("entrepriseId")))
        return false;
    ValueMap expected = r.before;
    expected.remove(QStringLiteral("entrepriseId"));
    if (!r.after.contains(QStringLiteral("claimCode")))
        expected.remove(QStringLiteral("claimCode"));
    for (const QString &k : expected.keys() + r.after.keys())
        if (expected.value(k) != r.after.value(k))
            return false;
    return true;
}

// The login holding the proved e-mail takes the founder's place waiting
// under it (keyed by that e-mail, lower-cased) with the code the owner was
// shown: it records its uid and the code, nothing else, and only once. A
// login whose own profile names an enterprise never reaches that place (the
// gate finds that one first), and a place named without a code is never
// taken.
bool claimsFounderPlace(const Identity &who, const Request &r)
{
    const QString pendingId = placeKey(who);
    if (r.op != Op::Update || !r.exists || !who.emailVerified || who.profileNamesEnterprise || pendingId.isEmpty()
        || r.id != pendingId)
        return false;
    const ValueMap &b = r.before;
    const QString hash = text(b, QStringLiteral("codeHash"));
    if (b.value(QStringLiteral("pendingUid")) != Value(true)
        || text(b, QStringLiteral("role")) != QLatin1String("founder") || b.contains(QStringLiteral("claimedUid"))
        || hash.isEmpty())
        return false;
    for (const QString &k : r.before.keys() + r.after.keys()) {
        if (r.before.value(k) != r.after.value(k) && k != QLatin1String("claimedUid") && k != QLatin1String("claimCode")
            && k != QLatin1String("claimedAuthTime"))
            return false;
    }
    // The claim records when the claiming session began: the place opens
    // to no session begun before it.
    const Value code = r.after.value(QStringLiteral("claimCode"));
    return text(r.after, QStringLiteral("claimedUid")) == who.uid && code.isText()
           && r.after.value(QStringLiteral("claimedAuthTime")) == Value(who.signedInAt)
           && QCryptographicHash::hash(code.toText().toUtf8(), QCryptographicHash::Sha256).toHex() == hash.toLatin1();
}

// The owner of the operator's enterprise names a removed founder's address
// again: the place its removal took off the enterprise (a founder's place
// without "entrepriseId") is written anew for E, keeping nothing of the
// claim before (no uid, code or session time), so only the new code opens
// it, to a session begun at or after the new claim.
bool reopensPlace(const Identity &who, const Request &r)
{
    const ValueMap &b = r.before;
    const ValueMap &a = r.after;
    if (r.op != Op::Update || !r.exists || !who.owner || !who.operatorMember || who.partnerMode
        || b.contains(QStringLiteral("entrepriseId")) || text(b, QStringLiteral("role")) != QLatin1String("founder")
        || b.value(QStringLiteral("pendingUid")) != Value(true))
        return false;
    for (const QString &k :
         {QStringLiteral("claimedUid"), QStringLiteral("claimCode"), QStringLiteral("claimedAuthTime")})
        if (a.contains(k))
            return false;
    return text(a, QStringLiteral("role")) == QLatin1String("founder")
           && a.value(QStringLiteral("pendingUid")) == Value(true) && isE(who, text(a, QStringLiteral("entrepriseId")))
           && r.id == rulesLower(text(a, QStringLiteral("email")));
}

// Once the place is taken, its holder drops the code it handed in: the
// place keeps only the code's hash.
bool dropsClaimCode(const Identity &who, const Request &r)
{
    if (r.op != Op::Update || !r.exists || r.id != placeKey(who) || who.email.isEmpty()
        || r.before.value(QStringLiteral("claimedUid")) != Value(who.uid)
        || r.after.contains(QStringLiteral("claimCode")))
        return false;
    for (const QString &k : r.before.keys() + r.after.keys()) {
        if (r.before.value(k) != r.after.value(k) && k != QLatin1String("claimCode"))
            return false;
    }
    return true;
}

// The keys of a founder's claim change only through the claim with its
// code, the code's drop and the rewrite of a removed founder's place: any
// other write leaves them as they are. The naming writes a new code's hash
// over a place nobody has taken.
bool claimKeysKept(const Request &r)
{
    const auto kept = [&r](const QString &key) {
        return r.before.contains(key) == r.after.contains(key) && r.before.value(key) == r.after.value(key);
    };
    return kept(QStringLiteral("claimedUid")) && kept(QStringLiteral("claimedAuthTime"))
           && kept(QStringLiteral("claimCode"))
           && (!r.before.contains(QStringLiteral("claimedUid")) || kept(QStringLiteral("codeHash")));
}

// The key the owner's naming of the account's address is found under, as
// the cloud's rules lower it.
QString namingKey(const Identity &who) { return placeKey(who); }

// A founder's own profile, written once by its new login made apart: the
// owner of the operator's enterprise named the login's own address for that
// very login (a founder's place under the address naming its uid, which no
// code opens), for the same enterprise. No other login takes that naming,
// and no naming makes a founder of a login that does not write its own.
bool namedFounderProfile(const Identity &who, const Request &r, const Found &found)
{
    const QString key = namingKey(who);
    const QString enterprise = text(r.after, QStringLiteral("entrepriseId"));
    if (r.exists || key.isEmpty() || enterprise.isEmpty() || rulesLower(text(r.after, QStringLiteral("email"))) != key)
        return false;
    const auto naming = foundDoc(found, byId(kUsers, key));
    return naming && naming->value(QStringLiteral("pendingUid")) == Value(true)
           && text(*naming, QStringLiteral("namedUid")) == who.uid
           && text(*naming, QStringLiteral("role")) == QLatin1String("founder")
           && text(*naming, QStringLiteral("entrepriseId")) == enterprise;
}

// The profile of another company's owner, as the operator's people read
// it: never a founder's profile or place (keyed by its address), nor one
// naming the operator's enterprise; one that is not there is not there.
bool companyOwnerProfile(const Identity &who, const Request &r)
{
    return !isEmailKey(r.id)
           && (!r.exists
               || (text(r.before, QStringLiteral("role")) != QLatin1String("founder")
                   && text(r.before, QStringLiteral("entrepriseId")) != who.operatorEnterpriseId));
}

bool users(const Identity &who, const Request &r, const Found &found)
{
    const QString pendingId = placeKey(who);
    switch (r.op) {
    case Op::Get:
        // The owner of the operator's enterprise reads any profile, as it
        // lists them all: its founders' lists ask what a login's own
        // profile says. The operator's people read, one by one, the
        // profiles of the other companies' owners (the partner companies
        // they may link show them).
        return r.id == who.uid || (!pendingId.isEmpty() && r.id == pendingId)
               || (r.exists && ownFounderProfile(who, r.before)) || (who.owner && who.operatorMember)
               || (who.operatorMember && companyOwnerProfile(who, r));
    case Op::Query:
        // The operator's owner lists them all, in any shape (the cloud's
        // rules cannot tell one from another); its founders list no other
        // tenant's profile.
        if (who.owner && who.operatorMember)
            return true;
        // Its own e-mail.
        if (const auto email = onlyEquality(r, QStringLiteral("email")))
            return !who.email.isEmpty() && *email == who.email;
        // The owner looks up the founder profiles of its enterprise, all of
        // them or by e-mail.
        if (who.owner && !who.partnerMode
            && filtersAre(r, {Filter{QStringLiteral("entrepriseId"), false, who.enterpriseId},
                              Filter{QStringLiteral("role"), false, QStringLiteral("founder")}}))
            return true;
        if (who.owner && !who.partnerMode && r.filters.size() == 3) {
            Value email;
            for (const Filter &f : r.filters)
                if (f.field == QLatin1String("email") && !f.arrayContains)
                    email = f.value;
            return email.isText()
                   && filtersAre(r, {Filter{QStringLiteral("email"), false, email},
                                     Filter{QStringLiteral("entrepriseId"), false, who.enterpriseId},
                                     Filter{QStringLiteral("role"), false, QStringLiteral("founder")}});
        }
        return false;
    case Op::Create:
    case Op::Update: {
        if (r.op == Op::Update
            && (unlinksFounder(who, r) || reopensPlace(who, r) || claimsFounderPlace(who, r) || dropsClaimCode(who, r)))
            return true;
        const QString role = text(r.after, QStringLiteral("role"));
        const QString enterprise = text(r.after, QStringLiteral("entrepriseId"));
        // Nothing changes a profile's role or enterprise once written.
        if (r.exists
            && (r.before.value(QStringLiteral("role")) != r.after.value(QStringLiteral("role"))
                || r.before.value(QStringLiteral("entrepriseId")) != r.after.value(QStringLiteral("entrepriseId"))))
            return false;
        if (!claimKeysKept(r))
            return false;
        if (r.id == who.uid && role == QLatin1String("founder"))
            return namedFounderProfile(who, r, found);
        if (r.id == who.uid) {
            // A sign-up's own profile: a partner of the enterprise it owns;
            // on a first run, the operator's owner, without a role. Not
            // while a founder's place names an enterprise for the account's
            // address: a company of its own would keep that place from ever
            // opening (whoever holds the login's password before the person
            // named resets it could make one).
            const auto named = foundDoc(found, byId(kEnterprises, enterprise));
            const auto place = pendingId.isEmpty() ? std::nullopt : foundDoc(found, byId(kUsers, pendingId));
            // It carries its login's own address (lower-cased, as the
            // places are keyed), at its creation and at every update: the
            // naming of an address and the founders' lists read which
            // company an address runs from it.
            const bool roleAllowed =
                role == QLatin1String("partner") || (who.firstRun && !r.after.contains(QStringLiteral("role")));
            const Value address = r.after.value(QStringLiteral("email"));
            return roleAllowed && named && text(*named, QStringLiteral("userId")) == who.uid && !pendingId.isEmpty()
                   && address.isText() && address.toText() == pendingId
                   && !(place && !text(*place, QStringLiteral("entrepriseId")).isEmpty());
        }
        if (!who.member())
            return false;
        if (role == QLatin1String("founder") && enterprise == who.enterpriseId) {
            // A founder's place, pending under its lower-cased e-mail (or
            // naming a new login, which writes its own profile): only the
            // owner of the operator's enterprise, in enterprise mode, names
            // founders, and a partner company names none. No login writes
            // another's profile.
            if (!who.owner || !who.operatorMember)
                return false;
            return r.after.value(QStringLiteral("pendingUid")) == Value(true)
                   && r.id == rulesLower(text(r.after, QStringLiteral("email")));
        }
        return false;
    }
    case Op::Delete:
        // The owner of the operator's enterprise takes back its naming of a
        // new login's address: once that login wrote its own profile, or
        // when its making failed. A naming that nobody took.
        return r.exists && who.owner && who.operatorMember && isE(who, text(r.before, QStringLiteral("entrepriseId")))
               && r.before.value(QStringLiteral("pendingUid")) == Value(true)
               && r.before.contains(QStringLiteral("namedUid")) && !r.before.contains(QStringLiteral("claimedUid"));
    }
    return false;
}

// ------------------------------------------------------------ Partenaires

// The links of a partner record to its own enterprise and login are
// consistent: none, or an existing enterprise provisioned by E (the
// operator may also link any other than its own) with its own login, which
// its own profile makes a partner. The operator's owner and its founders
// work in enterprise mode (a founder who entered through its place has no
// profile of its own): a link naming one of them would make the gate open
// the partner space to it.
bool linksAllowed(const Identity &who, const Request &r, const Found &found)
{
    const Value enterprise = r.after.value(QStringLiteral("partnerEnterpriseId"));
    const Value login = r.after.value(QStringLiteral("partnerUid"));
    if (r.exists && enterprise == r.before.value(QStringLiteral("partnerEnterpriseId"))
        && login == r.before.value(QStringLiteral("partnerUid")))
        return true;
    // Once linked, a partner record keeps its links.
    if (r.exists
        && (!r.before.value(QStringLiteral("partnerEnterpriseId")).isNull()
            || !r.before.value(QStringLiteral("partnerUid")).isNull()))
        return false;
    if (enterprise.isNull() || (enterprise.isText() && enterprise.toText().isEmpty()))
        return login.isNull();
    if (!enterprise.isText())
        return false;
    if (enterprise.toText() == who.operatorEnterpriseId)
        return false;
    const auto linked = foundDoc(found, byId(kEnterprises, enterprise.toText()));
    if (!linked)
        return false;
    if (!login.isNull()) {
        const auto profile = login.isText() ? foundDoc(found, byId(kUsers, login.toText())) : std::nullopt;
        if (login != linked->value(QStringLiteral("userId")) || !profile
            || text(*profile, QStringLiteral("role")) != QLatin1String("partner"))
            return false;
    }
    return who.operatorMember || text(*linked, QStringLiteral("provisionedByEnterpriseId")) == who.enterpriseId;
}

bool partners(const Identity &who, const Request &r, const Found &found)
{
    const auto managedByE = [&](const ValueMap &doc) {
        return who.member() && isE(who, text(doc, QStringLiteral("enterpriseId")));
    };
    switch (r.op) {
    case Op::Get:
        // A record that is not there: any member is told so (the cloud's
        // rules, which cannot find an owned enterprise without its id, tell
        // only the members its profile or place names).
        if (!r.exists)
            return who.member();
        return managedByE(r.before) || who.operatorMember
               || (who.signedIn() && isE(who, text(r.before, QStringLiteral("partnerEnterpriseId"))))
               || (who.signedIn() && text(r.before, QStringLiteral("partnerUid")) == who.uid);
    case Op::Query:
        if (const auto id = onlyEquality(r, QStringLiteral("enterpriseId")))
            return who.member() && isE(who, *id);
        if (const auto uid = onlyEquality(r, QStringLiteral("partnerUid")))
            return who.signedIn() && *uid == who.uid;
        if (const auto id = onlyEquality(r, QStringLiteral("partnerEnterpriseId")))
            return isE(who, *id);
        return r.filters.isEmpty() && who.operatorMember;
    // Under an id of the store's, as an enterprise's (its folder of
    // documents is named by it).
    case Op::Create: return r.id.isEmpty() && managedByE(r.after) && linksAllowed(who, r, found);
    case Op::Update: return managedByE(r.before) && managedByE(r.after) && linksAllowed(who, r, found);
    case Op::Delete:
        // The owner also deletes a record of hers that names her own login
        // or enterprise (one stored before such links were refused): it
        // would keep her in the partner space, where no member works.
        return r.exists ? managedByE(r.before)
                              || (who.owner && isE(who, text(r.before, QStringLiteral("enterpriseId")))
                                  && (text(r.before, QStringLiteral("partnerUid")) == who.uid
                                      || isE(who, text(r.before, QStringLiteral("partnerEnterpriseId")))))
                        : who.member();
    }
    return false;
}

// ------------------------------------------ Depenses, Rapports (enterprise)

bool enterpriseRecords(const Identity &who, const Request &r, bool ownerWrites)
{
    const auto ofE = [&](const ValueMap &doc) { return isE(who, text(doc, QStringLiteral("enterpriseId"))); };
    if (!who.member())
        return false;
    switch (r.op) {
    case Op::Get: return !r.exists || ofE(r.before);
    case Op::Query:
        if (const auto id = onlyEquality(r, QStringLiteral("enterpriseId")))
            return isE(who, *id);
        return false;
    case Op::Create: return ofE(r.after) && (!ownerWrites || who.owner);
    case Op::Update: return !ownerWrites && ofE(r.before) && ofE(r.after);
    case Op::Delete: return (!r.exists || ofE(r.before)) && (!ownerWrites || who.owner);
    }
    return false;
}

// ---------------------------------------------------------- notifications

// Each target a partner record that E manages. On an edit, the targets the
// message already had stay allowed.
bool targetsAllowed(const Identity &who, const Request &r, const Found &found)
{
    const QStringList before = textList(r.before, QStringLiteral("targetPartnerIds"));
    for (const QString &target : textList(r.after, QStringLiteral("targetPartnerIds"))) {
        if (before.contains(target))
            continue;
        const auto record = foundDoc(found, byId(kPartners, target));
        if (!record || !isE(who, text(*record, QStringLiteral("enterpriseId"))))
            return false;
    }
    return true;
}

bool messages(const Identity &who, const Request &r, const Found &found)
{
    switch (r.op) {
    case Op::Get: return who.operatorMember;
    case Op::Query: {
        if (r.filters.isEmpty())
            return who.operatorMember;
        for (const Filter &f : r.filters) {
            if (f.arrayContains && f.field == QLatin1String("targetPartnerIds") && f.value.isText()) {
                if (!filtersAre(r, {f, Filter{QStringLiteral("isActive"), false, true}}))
                    return false;
                // The partner's own record.
                const auto record = foundDoc(found, byId(kPartners, f.value.toText()));
                return who.partner() && record
                       && (isE(who, text(*record, QStringLiteral("partnerEnterpriseId")))
                           || text(*record, QStringLiteral("partnerUid")) == who.uid);
            }
        }
        return false;
    }
    case Op::Create:
        return who.operatorMember && text(r.after, QStringLiteral("senderId")) == who.uid
               && targetsAllowed(who, r, found);
    case Op::Update:
        return who.operatorMember && r.exists
               && (r.before.value(QStringLiteral("senderId")) == r.after.value(QStringLiteral("senderId"))
                   || text(r.after, QStringLiteral("senderId")) == who.uid)
               && r.before.value(QStringLiteral("createdAt")) == r.after.value(QStringLiteral("createdAt"))
               && targetsAllowed(who, r, found);
    case Op::Delete: return false; // a message is withdrawn ("isActive" false), never removed
    }
    return false;
}

// ------------------------------------ EnterpriseApplications, EnterprisePages

// The applications of enterprise x: its own members' (the operator's
// people manage those of every enterprise they serve); a partner reads its
// own.
bool applicationsOf(const Identity &who, const QString &x, bool write)
{
    if (x.isEmpty())
        return false;
    return who.operatorMember || (who.member() && isE(who, x)) || (!write && who.partner() && isE(who, x));
}

bool applications(const Identity &who, const Request &r)
{
    const auto of = [](const ValueMap &doc) { return text(doc, QStringLiteral("enterpriseId")); };
    switch (r.op) {
    case Op::Get: return r.exists ? applicationsOf(who, of(r.before), false) : who.member();
    case Op::Query:
        if (const auto id = onlyEquality(r, QStringLiteral("enterpriseId")))
            return applicationsOf(who, *id, false);
        return false;
    case Op::Create: return applicationsOf(who, of(r.after), true);
    case Op::Update: return applicationsOf(who, of(r.before), true) && of(r.after) == of(r.before);
    case Op::Delete: return r.exists ? applicationsOf(who, of(r.before), true) : who.member();
    }
    return false;
}

bool pages(const Identity &who, const Request &r)
{
    const auto readable = [&](const QString &x) {
        return !x.isEmpty() && (who.operatorMember || (who.member() && isE(who, x)));
    };
    if (r.op == Op::Get)
        return r.exists ? readable(text(r.before, QStringLiteral("enterpriseId"))) : who.member();
    if (r.op != Op::Query)
        return false;
    const auto id = onlyEquality(r, QStringLiteral("enterpriseId"));
    return id && readable(*id);
}

} // namespace

// ------------------------------------------------------------------ requests

namespace {

Request onDocument(Request::Op op, QString collection, QString id)
{
    Request r;
    r.op = op;
    r.collection = std::move(collection);
    r.id = std::move(id);
    return r;
}

Request onStored(Request::Op op, QString collection, QString id, std::optional<ValueMap> stored)
{
    Request r = onDocument(op, std::move(collection), std::move(id));
    r.exists = stored.has_value();
    r.before = stored.value_or(ValueMap());
    return r;
}

} // namespace

Request Request::get(QString collection, QString id, std::optional<ValueMap> stored)
{
    return onStored(Op::Get, std::move(collection), std::move(id), std::move(stored));
}

Request Request::remove(QString collection, QString id, std::optional<ValueMap> stored)
{
    return onStored(Op::Delete, std::move(collection), std::move(id), std::move(stored));
}

Request Request::query(QString collection, QList<Filter> filters)
{
    Request r = onDocument(Op::Query, std::move(collection), QString());
    r.filters = std::move(filters);
    return r;
}

Request Request::create(QString collection, QString id, ValueMap data)
{
    Request r = onDocument(Op::Create, std::move(collection), std::move(id));
    r.after = std::move(data);
    return r;
}

Request Request::update(QString collection, QString id, ValueMap before, ValueMap after, QStringList written)
{
    Request r = onStored(Op::Update, std::move(collection), std::move(id), std::move(before));
    r.after = std::move(after);
    r.written = std::move(written);
    return r;
}

QString normalizedFounderCode(const QString &code)
{
    QString out;
    for (const QChar c : code)
        if (c.isLetterOrNumber())
            out.append(c.toUpper());
    return out;
}

QString founderCodeHash(const QString &code)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(normalizedFounderCode(code).toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool holdsPlace(const Identity &who, const ValueMap &place)
{
    const Value since = place.value(QStringLiteral("claimedAuthTime"));
    return place.value(QStringLiteral("pendingUid")) == Value(true)
           && place.value(QStringLiteral("claimedUid")) == Value(who.uid)
           && (!place.contains(QStringLiteral("claimedAuthTime"))
               || (since.isInt() && who.signedInAt >= since.toInt()));
}

QString rulesLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

bool listsFounder(const ValueMap &enterprise, const QString &email)
{
    const QString wanted = normalizedEmail(email);
    if (wanted.isEmpty())
        return false;
    const Value *v = enterprise.find(QStringLiteral("employees"));
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &e : *list) {
            const ValueMap *m = e.mapIf();
            if (m && m->value(QStringLiteral("isMember")) == Value(true)
                && normalizedEmail(text(*m, QStringLiteral("email"))) == wanted)
                return true;
        }
    }
    return false;
}

QString Lookup::key() const
{
    if (field.isEmpty())
        return QString(collection + u'/' + id);
    return QString(collection + u'?' + field + u'=' + value.textForm());
}

// ------------------------------------------------------------------- policy

QList<Lookup> AccessPolicy::lookups(const Identity &who, const Request &r)
{
    QList<Lookup> out;
    if (!who.signedIn())
        return out;
    const auto newTargets = [&] {
        const QStringList before = textList(r.before, QStringLiteral("targetPartnerIds"));
        for (const QString &t : textList(r.after, QStringLiteral("targetPartnerIds"))) {
            if (!t.isEmpty() && !before.contains(t))
                out.append(byId(kPartners, t));
        }
    };
    if (r.collection == kEnterprises && (r.op == Op::Create || r.op == Op::Delete)) {
        // A company marked as provisioned: the writer's own profile, and
        // the enterprise and login the marks name.
        const ValueMap &doc = r.op == Op::Delete ? r.before : r.after;
        if (provisionedShape(doc)) {
            out.append(byId(kUsers, who.uid));
            const QString from = text(doc, QStringLiteral("provisionedByEnterpriseId"));
            const QString by = text(doc, QStringLiteral("provisionedByUid"));
            if (r.op == Op::Create && !from.isEmpty())
                out.append(byId(kEnterprises, from));
            if (r.op == Op::Create && !by.isEmpty() && !isEmailKey(by)) {
                out.append(byId(kUsers, by));
                out.append(placeTakenBy(by));
            }
        }
    } else if (r.collection == kUsers && (r.op == Op::Create || r.op == Op::Update)) {
        const QString enterprise = text(r.after, QStringLiteral("entrepriseId"));
        if (!enterprise.isEmpty())
            out.append(byId(kEnterprises, enterprise));
        // The founder's place under the account's own address, for its own
        // profile.
        const QString pendingId = placeKey(who);
        if (r.id == who.uid && !pendingId.isEmpty())
            out.append(byId(kUsers, pendingId));
        // The owner's naming of that address (the same key), for a
        // founder's own profile.
    } else if (r.collection == kPartners && (r.op == Op::Create || r.op == Op::Update)) {
        const QString enterprise = text(r.after, QStringLiteral("partnerEnterpriseId"));
        if (!enterprise.isEmpty())
            out.append(byId(kEnterprises, enterprise));
        const QString login = text(r.after, QStringLiteral("partnerUid"));
        if (!login.isEmpty())
            out.append(byId(kUsers, login));
    } else if (r.collection == kMessages) {
        if (r.op == Op::Query) {
            for (const Filter &f : r.filters) {
                if (f.arrayContains && f.field == QLatin1String("targetPartnerIds") && f.value.isText())
                    out.append(byId(kPartners, f.value.toText()));
            }
        } else if (r.op == Op::Create || r.op == Op::Update) {
            newTargets();
        }
    }
    return out;
}

bool AccessPolicy::allows(const Identity &who, const Request &r, const Found &found)
{
    if (!who.signedIn())
        return false;
    if (r.collection == kEnterprises)
        return enterprises(who, r, found);
    if (r.collection == kUsers)
        return users(who, r, found);
    if (r.collection == kPartners)
        return partners(who, r, found);
    if (r.collection == kExpenses)
        return enterpriseRecords(who, r, false);
    if (r.collection == kReports)
        return enterpriseRecords(who, r, true);
    if (r.collection == kMessages)
        return messages(who, r, found);
    if (r.collection == kApplications)
        return applications(who, r);
    if (r.collection == kPages)
        return pages(who, r);
    return false;
}

// --------------------------------------------------------------- files

bool modeNeedsEnterprise(const std::optional<ValueMap> &profile)
{
    return !profile || !profile->contains(QStringLiteral("role"));
}

LoginMode loginMode(const QString &uid, const std::optional<ValueMap> &profile,
                    const std::optional<ValueMap> &enterprise)
{
    if (!modeNeedsEnterprise(profile))
        return profile->value(QStringLiteral("role")) == Value(QStringLiteral("partner")) ? LoginMode::Partner
                                                                                          : LoginMode::Enterprise;
    if (!enterprise)
        return LoginMode::Enterprise;
    if (!uid.isEmpty() && text(*enterprise, QStringLiteral("userId")) == uid
        && enterprise->value(QStringLiteral("provisionedByUid")).isText())
        return LoginMode::Partner;
    return LoginMode::PartnerIfARecordNamesIt;
}

bool listsEmployee(const ValueMap &enterprise, const QString &id)
{
    const Value *v = enterprise.find(QStringLiteral("employees"));
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &e : *list) {
            const ValueMap *m = e.mapIf();
            if (m && !id.isEmpty() && text(*m, QStringLiteral("id")) == id)
                return true;
        }
    }
    return false;
}

QString FileRequest::ownerIdOf(const QString &key)
{
    const QStringList parts = key.split(u'/');
    if (parts.size() < 3 || parts.first() != QLatin1String("DocumentsOfficiels") || parts.at(1).isEmpty())
        return QString();
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return QString();
    return parts.at(1);
}

bool AccessPolicy::allowsFile(const Identity &who, const FileRequest &r)
{
    using FileOp = FileRequest::Op;
    const QString owner = FileRequest::ownerIdOf(r.key);
    if (!who.signedIn() || owner.isEmpty())
        return false;
    // The owner id may name more than one holder (an enterprise, a partner
    // record, elements of the caller's enterprise): the folder opens only
    // to a caller every one of them lets in, so that no id chosen for one
    // opens another's documents.
    bool held = false;
    if (r.enterprise) {
        // The enterprise's own files: receipts (its members) and official
        // documents (its owner, in either mode, once a record keeps them).
        held = true;
        if (!isE(who, owner))
            return false;
        bool allowed = false;
        switch (r.op) {
        case FileOp::Read: allowed = true; break;
        case FileOp::Put: allowed = who.member() || who.owner; break;
        case FileOp::Remove: allowed = who.owner || (who.member() && !r.keptByDocuments); break;
        }
        if (!allowed)
            return false;
    }
    if (r.partner) {
        // A partner's folder: the managing enterprise's members; the
        // partner company reads its contract.
        held = true;
        const bool managing = who.member() && isE(who, text(*r.partner, QStringLiteral("enterpriseId")));
        if (!(managing || (r.op == FileOp::Read && isE(who, text(*r.partner, QStringLiteral("partnerEnterpriseId"))))))
            return false;
    }
    // A staff member's or a founder's folder: the members of each
    // enterprise that lists the id, a founder's its owner alone. Any member
    // may write an id into its own enterprise's list, so one listed by
    // another enterprise too opens to nobody outside both.
    for (auto it = r.listing.constBegin(); it != r.listing.constEnd(); ++it) {
        const Value *v = it.value().find(QStringLiteral("employees"));
        const ValueList *list = v ? v->listIf() : nullptr;
        if (!list)
            continue;
        for (const Value &e : *list) {
            const ValueMap *m = e.mapIf();
            if (!m || text(*m, QStringLiteral("id")) != owner)
                continue;
            held = true;
            if (!who.member() || !isE(who, it.key())
                || (m->value(QStringLiteral("isMember")) == Value(true) && !who.owner))
                return false;
        }
    }
    return held;
}

} // namespace acl
