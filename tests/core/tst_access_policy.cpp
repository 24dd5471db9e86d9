// The access policy's table: each request, for five accounts in turn (the
// operator's owner, a founder of the operator, the owner of a second
// enterprise in enterprise mode, a partner account, a signed-in account
// without an enterprise), allowed or refused.
#include "rules/access_policy.h"

#include <QTest>

using namespace acl;

namespace {

// A document the row hands the policy: where it is looked up, and its content, with nullopt
// meaning the lookup finds nothing. table() substitutes the account's placeholders into the lookup
// id and the content before use.
struct Doc {
    Lookup where;
    std::optional<ValueMap> data;
};

// The enterprises: "op" the operator's, "other" a second one in enterprise
// mode, "entP" a partner enterprise provisioned by the operator; "p1" the
// operator's partner record of entP, "p2" a partner record of "other".
const QList<std::pair<QChar, Identity>> &accounts()
{
    // Built once by an immediately invoked lambda on the first call. The order of this list fixes
    // the order of the letters in every "allowed" string: O, F, X, P, L.
    static const QList<std::pair<QChar, Identity>> list = [] {
        Identity op{"u-op", "boss@op.test", "op", true, false, true, {}};
        Identity founder{"u-f", "founder@op.test", "op", false, false, true, {"op"}};
        Identity other{"u-o", "owner@other.test", "other", true, false, false, {}};
        Identity partner{"u-p", "kora@client.test", "entP", true, true, false, {"entP"}};
        // L has an empty enterprise id, so "$E" becomes "" for it. Its list names "gone", the
        // enterprise the row "get one a profile names" expects only O, F and L to read.
        Identity lonely{"u-l", "lonely@nowhere.test", "", false, false, false, {"gone"}};
        QList<std::pair<QChar, Identity>> out{{u'O', op},
                                              {u'F', founder},
                                              {u'X', other},
                                              {u'P', partner},
                                              {u'L', lonely}};
        // Each of the five accounts is told the operator's enterprise is "op", X included, so all
        // of them agree on which enterprise is the operator's.
        for (auto &account : out)
            account.second.operatorEnterpriseId = QStringLiteral("op");
        return out;
    }();
    return list;
}

// "$uid", "$E", "$email" stand for the account's own; "$owner" for E's
// owner (the account when it owns E).
QString sub(QString t, const Identity &w)
{
    // QString::replace edits t in place, but t is a copy, so the caller's template keeps its
    // placeholders. "$E" is matched with case, so it never eats the start of "$email". "$owner"
    // becomes the account's uid when it owns E. Otherwise it becomes "u-boss", a uid none of the
    // five accounts has.
    return t.replace("$uid", w.uid)
        .replace("$E", w.enterpriseId)
        .replace("$email", w.email)
        .replace("$owner", w.owner ? w.uid : QStringLiteral("u-boss"));
}

// Walks a value recursively. Text is substituted, and lists and maps are rebuilt element by
// element, with map keys kept as written. Any other kind, such as numbers, booleans, timestamps or
// null, comes back as it was.
Value sub(const Value &v, const Identity &w)
{
    if (v.isText())
        return sub(v.toText(), w);
    if (const ValueList *list = v.listIf()) {
        ValueList out;
        for (const Value &e : *list)
            out.append(sub(e, w));
        return out;
    }
    if (const ValueMap *map = v.mapIf()) {
        ValueMap out;
        for (const auto &e : *map)
            out.insert(e.first, sub(e.second, w));
        return out;
    }
    return v;
}

// Wraps the map as a Value to reuse the recursive walk, then unwraps the rebuilt map.
ValueMap sub(const ValueMap &m, const Identity &w) { return sub(Value(m), w).toMap(); }

// Takes the request by value, so the row's template keeps its placeholders for the next account.
// Only the id, the filter values, before and after are substituted. The collection name and the
// list of written keys pass through unchanged.
Request forAccount(Request r, const Identity &w)
{
    r.id = sub(r.id, w);
    for (Filter &f : r.filters)
        f.value = sub(f.value, w);
    r.before = sub(r.before, w);
    r.after = sub(r.after, w);
    return r;
}

// Builds an update whose after is before overlaid with fields, and whose list of written keys is
// fields' keys. Example: before {userId:$owner, name:Maison} with fields {name:Autre} gives after
// {userId:$owner, name:Autre}, written ["name"].
Request update(const QString &c, const QString &id, const ValueMap &before, const ValueMap &fields)
{
    ValueMap after = before;
    for (const auto &e : fields)
        after.insert(e.first, e.second);
    return Request::update(c, id, before, after, fields.keys());
}

// An equality filter. The middle flag is false here; only the message rows set it true, and only
// on the list field targetPartnerIds.
Filter eq(const QString &field, const Value &v) { return Filter{field, false, v}; }
// A lookup of one document by collection and id, with its other two members empty. table() skips
// such a lookup when its id comes out empty after substitution.
Doc byId(const QString &c, const QString &id, std::optional<ValueMap> data) { return Doc{Lookup{c, id, {}, {}}, data}; }

// kP1 is the operator's partner record for entP, whose login u-p is account P. kP2 is a record of
// "other" for entQ, whose login is none of the five accounts.
const ValueMap kP1{{"enterpriseId", "op"}, {"partnerEnterpriseId", "entP"}, {"partnerUid", "u-p"}, {"amount", 100000}};
const ValueMap kP2{{"enterpriseId", "other"}, {"partnerEnterpriseId", "entQ"}, {"partnerUid", "u-q"}};
// entP is owned by P's login and marked as provisioned by the operator's owner u-op for "op". The
// provisioning rows use this kind of mark.
const ValueMap kEntP{{"userId", "u-p"},
                     {"name", "Kora"},
                     {"provisionedByUid", "u-op"},
                     {"provisionedByEnterpriseId", "op"}};
// A message sent by the operator's owner to partner record p1, still active. The message rows edit
// or withdraw it.
const ValueMap kMessage{{"senderId", "u-op"},
                        {"targetPartnerIds", ValueList{"p1"}},
                        {"createdAt", Timestamp{1, 0}},
                        {"isActive", true}};

} // namespace

// Registering these types lets QTest::addColumn and QFETCH carry them in data rows. Doc is used
// inside a QList column.
Q_DECLARE_METATYPE(acl::Request)
Q_DECLARE_METATYPE(QList<Doc>)
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(std::optional<ValueMap>)

class TestAccessPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each *_data slot to fill a table of named rows, then runs the matching slot once
    // per row. Slots without a _data twin run once.
    void table_data();
    void table();
    void nobodySignedInIsRefusedEverything();
    void firstRunOwnerProfileWithoutRole();
    void files_data();
    void files();
    void founderPlaceClaims_data();
    void founderPlaceClaims();
    void loginModes_data();
    void loginModes();
};

// Each row holds a request, the documents the policy may look up for it, and one expected letter
// per account. Placeholders in the request and documents are filled per account in table().
void TestAccessPolicy::table_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QList<Doc>>("found");
    QTest::addColumn<QString>("allowed"); // for O, F, X, P, L in turn

    // The collection names exactly as requests carry them, shortened for the rows below.
    const QString E = "Entreprises", U = "Utilisateurs", P = "Partenaires", D = "Depenses", R = "Rapports",
                  N = "notifications", A = "EnterpriseApplications", G = "EnterprisePages";
    // An enterprise document owned by "$owner". For an account owning E this is itself; for F, for
    // example, it is "u-boss".
    const ValueMap own{{"userId", "$owner"}, {"name", "Maison"}};
    // Turns the C string of letters into the QString column the test compares against.
    const auto row = [](const char *name, Request r, QList<Doc> found, const char *allowed) {
        QTest::newRow(name) << r << found << QString::fromLatin1(allowed);
    };

    // Entreprises
    row("enterprise: get own", Request::get(E, "$E", own), {}, "YYYYN");
    // Only the operator's owner and its founder may read the operator's enterprise. X, another
    // enterprise's owner, is refused.
    row("enterprise: get the operator's", Request::get(E, "op", own), {}, "YYNNN");
    // P reads entP, the enterprise kEntP says its login owns. X and L are refused.
    row("enterprise: get a partner's", Request::get(E, "entP", kEntP), {}, "YYNYN");
    row("enterprise: get one a profile names", Request::get(E, "gone", std::nullopt), {}, "YYNNY");
    // A query filtered on the caller's own uid is expected to pass for every account, L included.
    row("enterprise: query own", Request::query(E, {eq("userId", "$uid")}), {}, "YYYYY");
    // The same query shape with a uid no account has is refused for all five.
    row("enterprise: query another owner", Request::query(E, {eq("userId", "u-z")}), {}, "NNNNN");
    row("enterprise: query all", Request::query(E, {}), {}, "YYNNN");
    // A sign-up creates with no id and the caller's own uid as owner. All five accounts are
    // allowed, L included.
    row("enterprise: create own (sign-up)", Request::create(E, {}, ValueMap{{"userId", "$uid"}, {"name", "Neuve"}}), {},
        "YYYYY");
    // The store chooses a new enterprise's or partner record's id: it names
    // a folder of documents.
    row("enterprise: create own under an id of its choice",
        Request::create(E, "1", ValueMap{{"userId", "$uid"}, {"name", "Neuve"}}), {}, "NNNNN");
    // Provisioning marks on an ordinary own sign-up are refused for everyone. Marks are accepted
    // only on the profile-less path below.
    row("enterprise: create own with provisioning marks",
        Request::create(
            E, {}, ValueMap{{"userId", "$uid"}, {"provisionedByUid", "$uid"}, {"provisionedByEnterpriseId", "$E"}}),
        {}, "NNNNN");
    // No login writes a company for another, provisioning marks or not;
    // the partner login made apart writes its own, marked, while it has no
    // profile and no enterprise, the marks naming an enterprise and a login
    // that runs it.
    const ValueMap forAnother{{"userId", "new-login"},
                              {"provisionedByUid", "$uid"},
                              {"provisionedByEnterpriseId", "$E"}};
    // The marks naming the caller do not help when the company is for a different login.
    row("enterprise: create one for another login", Request::create(E, {}, forAnother), {}, "NNNNN");
    row("enterprise: create an unmarked one for another login",
        Request::create(E, {}, ValueMap{{"userId", "new-login"}, {"name", "Leurre"}}), {}, "NNNNN");
    // The company the provisioning rows create: owned by the caller, marked as provisioned by u-op
    // for "op".
    const ValueMap provisioned{{"userId", "$uid"}, {"provisionedByUid", "u-op"}, {"provisionedByEnterpriseId", "op"}};
    // The caller's own profile lookup, finding nothing; "$uid" resolves per account.
    const Doc noOwnProfile = byId(U, "$uid", std::nullopt);
    // The operator's enterprise, owned by u-op, which makes u-op a login that runs it.
    const Doc operatorDoc = byId(E, "op", ValueMap{{"userId", "u-op"}});
    // Copies the provisioned document with a different provisioner uid. The create carries no id,
    // as the store chooses it.
    const auto marked = [&](const char *by) {
        ValueMap doc = provisioned;
        doc.insert("provisionedByUid", by);
        return Request::create(E, {}, doc);
    };
    // Only L is allowed, the one account with no enterprise, since this row says it has no
    // profile.
    row("enterprise: own new company provisioned by the operator's owner", marked("u-op"), {noOwnProfile, operatorDoc},
        "NNNNY");
    // A founder profile in "op" counts as running the operator, so this mark passes for L as well.
    row("enterprise: own new company provisioned by a founder", marked("u-f"),
        {noOwnProfile, operatorDoc, byId(U, "u-f", ValueMap{{"entrepriseId", "op"}, {"role", "founder"}})}, "NNNNY");
    // A partner-role profile inside "op" is not enough, so all five are refused.
    row("enterprise: own new company provisioned by a partner", marked("u-q"),
        {noOwnProfile, operatorDoc, byId(U, "u-q", ValueMap{{"entrepriseId", "op"}, {"role", "partner"}})}, "NNNNN");
    // The provisioner has no profile at all, so all five are refused.
    row("enterprise: own new company provisioned by an outsider", marked("u-z"),
        {noOwnProfile, operatorDoc, byId(U, "u-z", std::nullopt)}, "NNNNN");
    // The operator's enterprise document is absent here, so even the operator owner's mark fails.
    row("enterprise: own new company provisioned by an enterprise that is not there", marked("u-op"),
        {noOwnProfile, byId(E, "op", std::nullopt)}, "NNNNN");
    // L is refused once its own profile exists. The profile-less condition is checked, not just
    // the marks.
    row("enterprise: own new company provisioned, for a login with a profile", marked("u-op"),
        {byId(U, "$uid", ValueMap{{"role", "partner"}}), operatorDoc}, "NNNNN");
    // The employee list with updatedAt is allowed for O, F and X, the members of an enterprise in
    // enterprise mode. P, owner of entP, is refused.
    row("enterprise: update own employees", update(E, "$E", own, {{"employees", ValueList{}}, {"updatedAt", "t"}}), {},
        "YYYNN");
    // Founders' elements are the owner's; salaried staff any member's.
    const ValueMap founderElement{{"id", "1"}, {"fullName", "Awa"}, {"isMember", true}, {"sharePercentage", 25}};
    const ValueMap salariedElement{{"id", "2"}, {"fullName", "Moussa"}, {"isMember", false}, {"monthlySalary", 1000}};
    ValueMap staffed = own;
    staffed.insert("employees", ValueList{founderElement, salariedElement});
    // Takes the element by value and returns a copy with one key replaced, leaving the originals
    // for later rows.
    const auto changed = [](ValueMap element, const char *key, const Value &v) {
        element.insert(key, v);
        return element;
    };
    // A founder's share changed: only the owners O and X are allowed. F is a founder, not the
    // owner, and P is refused as it is for any employee change.
    row("enterprise: a founder's share changed",
        update(E, "$E", staffed,
               {{"employees", ValueList{changed(founderElement, "sharePercentage", 90), salariedElement}}}),
        {}, "YNYNN");
    row("enterprise: a founder added",
        update(E, "$E", staffed,
               {{"employees", ValueList{founderElement, salariedElement, changed(founderElement, "id", "3")}}}),
        {}, "YNYNN");
    row("enterprise: a founder removed", update(E, "$E", staffed, {{"employees", ValueList{salariedElement}}}), {},
        "YNYNN");
    row("enterprise: a salaried member made a founder",
        update(E, "$E", staffed,
               {{"employees", ValueList{founderElement, changed(salariedElement, "isMember", true)}}}),
        {}, "YNYNN");
    // Only the salaried element changes, while the founder element just moves position. The row
    // expects F allowed, so founders are compared as elements, not by index.
    row("enterprise: a salary changed, founders reordered",
        update(E, "$E", staffed,
               {{"employees", ValueList{changed(salariedElement, "monthlySalary", 2000), founderElement}}}),
        {}, "YYYNN");
    // Renaming is expected for the owners O, X and P; F, a founder, is refused.
    row("enterprise: update own name", update(E, "$E", own, {{"name", "Autre"}}), {}, "YNYYN");
    row("enterprise: update own documents", update(E, "$E", own, {{"documents", ValueList{}}}), {}, "YNYYN");
    // Writing websiteProfile together with description counts as a site save, which F may do.
    row("enterprise: website profile with description",
        update(E, "$E", own, {{"websiteProfile", ValueMap{}}, {"description", "Site"}}), {}, "YYYYN");
    // The same description without websiteProfile is refused for F.
    row("enterprise: description alone", update(E, "$E", own, {{"description", "Site"}}), {}, "YNYYN");
    // Judged by the keys whose values change: a site save that changes the
    // slogan only, the stored profile written again as it was.
    ValueMap withSite = own;
    withSite.insert("websiteProfile", ValueMap{{"phone", "77"}});
    // F is allowed here, where a site profile is stored. In the next row, where none is stored,
    // the same slogan change refuses F.
    row("enterprise: site save changing the slogan only",
        update(E, "$E", withSite, {{"slogan", "Neuf"}, {"websiteProfile", ValueMap{{"phone", "77"}}}}), {}, "YYYYN");
    row("enterprise: slogan alone without a site", update(E, "$E", own, {{"slogan", "Neuf"}}), {}, "YNYYN");
    row("enterprise: assistant preferences", update(E, "$E", own, {{"aiAccessPreferences", ValueMap{}}}), {}, "YYYNN");
    // Changing the owning uid is refused for all five accounts.
    row("enterprise: change owner", update(E, "$E", own, {{"userId", "u-z"}}), {}, "NNNNN");
    // The owner field is written again with its stored value; every member of an E passes. L's E
    // is empty, so it is refused.
    row("enterprise: rewrite unchanged owner", update(E, "$E", own, {{"userId", "$owner"}}), {}, "YYYYN");
    row("enterprise: landing page", update(E, "$E", own, {{"partnerLandingPage", "notifications"}}), {}, "NNNNN");
    // The "other" enterprise's before document uses "$owner", so only X sees itself as owner, and
    // X alone is allowed.
    row("enterprise: employees of the second", update(E, "other", own, {{"employees", ValueList{}}}), {}, "NNYNN");
    row("enterprise: delete own", Request::remove(E, "$E", own), {}, "NNNNN");
    // Removing the caller's provisioned company while it has no profile undoes a provisioning, and
    // all five are allowed.
    row("enterprise: undo own provisioning", Request::remove(E, "entNew", provisioned), {noOwnProfile}, "YYYYY");
    // The same removal is refused once the caller's profile exists.
    row("enterprise: own provisioned company once its profile is written", Request::remove(E, "entNew", provisioned),
        {byId(U, "$uid", ValueMap{{"role", "partner"}})}, "NNNNN");
    row("enterprise: undo another login's provisioning", Request::remove(E, "entNew", forAnother), {}, "NNNNN");

    // Utilisateurs
    row("profile: get own", Request::get(U, "$uid", std::nullopt), {}, "YYYYY");
    // Pending places are stored under an e-mail as id, so reading the one under the caller's own
    // address passes for all.
    row("profile: get pending under own e-mail", Request::get(U, "$email", std::nullopt), {}, "YYYYY");
    // The operator's people read the profiles of the companies' owners; no
    // founder's profile or place, nor the operator's owner's.
    row("profile: get another", Request::get(U, "u-z", ValueMap{}), {}, "YYNNN");
    row("profile: get a partner company's owner",
        Request::get(U, "u-z", ValueMap{{"entrepriseId", "entZ"}, {"role", "partner"}}), {}, "YYNNN");
    row("profile: get one that is not there", Request::get(U, "u-z", std::nullopt), {}, "YYNNN");
    // A profile attached to "op" with no role stands for the operator's owner. Only O itself may
    // read it.
    row("profile: get the operator's owner's", Request::get(U, "u-z", ValueMap{{"entrepriseId", "op"}}), {}, "YNNNN");
    row("profile: get a removed founder's", Request::get(U, "u-z", ValueMap{{"role", "founder"}}), {}, "YNNNN");
    // An e-mail id finding nothing: only O may look at such places.
    row("profile: get a place that is not there", Request::get(U, "x@op.test", std::nullopt), {}, "YNNNN");
    row("profile: query own e-mail", Request::query(U, {eq("email", "$email")}), {}, "YYYYY");
    // Querying by an address other than the caller's own is reserved to O.
    row("profile: query another e-mail", Request::query(U, {eq("email", "boss@op.test")}), {}, "YNNNN");
    row("profile: query all", Request::query(U, {}), {}, "YNNNN");
    // Signing up as a partner of one's own enterprise: X and P are allowed, O and F are refused,
    // and L has no E.
    row("profile: own sign-up profile",
        Request::create(U, "$uid", ValueMap{{"email", "$email"}, {"entrepriseId", "$E"}, {"role", "partner"}}),
        {byId(E, "$E", ValueMap{{"userId", "$owner"}})}, "YNYYN");
    // The profile must carry the caller's own address; any other refuses all five.
    row("profile: own sign-up profile carrying another address",
        Request::create(U, "$uid",
                        ValueMap{{"email", "victime@ailleurs.test"}, {"entrepriseId", "$E"}, {"role", "partner"}}),
        {byId(E, "$E", ValueMap{{"userId", "$owner"}})}, "NNNNN");
    // Without a role, the profile is refused for everyone here. firstRunOwnerProfileWithoutRole
    // shows the one exception.
    row("profile: own profile without a role",
        Request::create(U, "$uid", ValueMap{{"email", "$email"}, {"entrepriseId", "$E"}}),
        {byId(E, "$E", ValueMap{{"userId", "$owner"}})}, "NNNNN");
    row("profile: own profile as founder",
        Request::create(U, "$uid", ValueMap{{"entrepriseId", "$E"}, {"role", "founder"}}),
        {byId(E, "$E", ValueMap{{"userId", "$owner"}})}, "NNNNN");
    // A founder's profile is written by its own new login, as the owner of
    // the operator's enterprise named its address for that login; the owner
    // writes the naming, never the profile, and takes the naming back.
    row("profile: founder of own enterprise, written by the owner",
        Request::create(U, "u-new", ValueMap{{"email", "m@b.t"}, {"entrepriseId", "$E"}, {"role", "founder"}}), {},
        "NNNNN");
    // A naming: a place under the caller's e-mail, founder of "op", naming the caller's uid.
    // pendingUid marks it as a place, not a profile.
    const ValueMap naming{{"email", "$email"},
                          {"entrepriseId", "op"},
                          {"role", "founder"},
                          {"pendingUid", true},
                          {"namedUid", "$uid"}};
    const auto namedAs = [&naming](const char *key, const Value &v) {
        ValueMap out = naming;
        out.insert(key, v);
        return out;
    };
    // Every account creates the same founder profile of "op" under its own uid and address.
    const Request ownFounder =
        Request::create(U, "$uid", ValueMap{{"email", "$email"}, {"entrepriseId", "op"}, {"role", "founder"}});
    // With its address named for its uid, every account is allowed, X, P and L included.
    row("profile: own founder profile, its address named for it", ownFounder, {byId(U, "$email", naming)}, "YYYYY");
    row("profile: own founder profile, its address named for another login", ownFounder,
        {byId(U, "$email", namedAs("namedUid", "u-z"))}, "NNNNN");
    row("profile: own founder profile, its address named for another enterprise", ownFounder,
        {byId(U, "$email", namedAs("entrepriseId", "other"))}, "NNNNN");
    // A null namedUid means the place waits for a code. That path goes through founderPlaceClaims,
    // not this create.
    row("profile: own founder profile, its address waiting for a code", ownFounder,
        {byId(U, "$email", namedAs("namedUid", Value()))}, "NNNNN");
    row("profile: own founder profile, its address not named", ownFounder, {byId(U, "$email", std::nullopt)}, "NNNNN");
    row("profile: own founder profile carrying another address",
        Request::create(U, "$uid", ValueMap{{"email", "m@b.t"}, {"entrepriseId", "op"}, {"role", "founder"}}),
        {byId(U, "$email", naming)}, "NNNNN");
    const ValueMap newLoginNaming{{"email", "M@b.t"},
                                  {"entrepriseId", "$E"},
                                  {"role", "founder"},
                                  {"pendingUid", true},
                                  {"namedUid", "u-new"}};
    // Only O, the operator's owner, names an address for a new login or takes the naming back.
    row("profile: naming a new login's address", Request::create(U, "m@b.t", newLoginNaming), {}, "YNNNN");
    row("profile: taking back a naming", Request::remove(U, "m@b.t", newLoginNaming), {}, "YNNNN");
    const auto placeWith = [&newLoginNaming](const char *key, const Value &v) {
        ValueMap out = newLoginNaming;
        out.insert(key, v);
        return out;
    };
    // A place waiting for its code carries a hash and names no login. The owner may not delete it,
    // nor one already claimed.
    ValueMap waiting = placeWith("codeHash", "aa");
    waiting.remove("namedUid");
    row("profile: deleting a place waiting for its code", Request::remove(U, "m@b.t", waiting), {}, "NNNNN");
    row("profile: deleting a place taken", Request::remove(U, "m@b.t", placeWith("claimedUid", "u-z")), {}, "NNNNN");
    row("profile: founder of the second enterprise",
        Request::create(U, "u-new", ValueMap{{"entrepriseId", "other"}, {"role", "founder"}}), {}, "NNNNN");
    // A pending founder place for the caller's E, named by address alone, is again reserved to O.
    row("profile: pending founder",
        Request::create(
            U, "m@b.t",
            ValueMap{{"email", "M@b.t"}, {"entrepriseId", "$E"}, {"role", "founder"}, {"pendingUid", true}}),
        {}, "YNNNN");
    // Moving an existing place from another enterprise to E is refused for everyone.
    row("profile: pending over another enterprise's",
        update(U, "m@b.t",
               ValueMap{{"email", "m@b.t"}, {"entrepriseId", "elsewhere"}, {"role", "founder"}, {"pendingUid", true}},
               ValueMap{{"entrepriseId", "$E"}}),
        {}, "NNNNN");
    // A login may not promote its own profile from partner to founder.
    row("profile: own role changed",
        update(U, "$uid", ValueMap{{"entrepriseId", "$E"}, {"role", "partner"}}, ValueMap{{"role", "founder"}}),
        {byId(E, "$E", ValueMap{{"userId", "$owner"}})}, "NNNNN");
    // Writing a partner profile for another login is refused, even when the company is marked as
    // that login's own.
    row("profile: another login's, partner of a company marked as its own",
        Request::create(U, "new-login", ValueMap{{"entrepriseId", "entNew"}, {"role", "partner"}}),
        {byId(E, "entNew", forAnother)}, "NNNNN");
    // The provisioned login writes its own partner profile of the company marked for it. The row
    // expects all five allowed.
    row("profile: own, partner of its provisioned company",
        Request::create(U, "$uid",
                        ValueMap{{"email", "$email"},
                                 {"entrepriseId", "entNew"},
                                 {"provisionedByUid", "u-op"},
                                 {"provisionedByEnterpriseId", "op"},
                                 {"role", "partner"}}),
        {byId(E, "entNew", provisioned)}, "YYYYY");
    // A removed founder's profile: its enterprise's owner reads it, finds
    // it by e-mail, and takes the enterprise off it, changing nothing else.
    const ValueMap founderProfile{{"email", "m@b.t"}, {"entrepriseId", "$E"}, {"role", "founder"}};
    // The same profile with entrepriseId removed and nothing else changed: the shape of an unlink.
    const ValueMap unlinked{{"email", "m@b.t"}, {"role", "founder"}};
    // A founder of the caller's own E: readable by O and by X as owners. F and P are refused.
    row("profile: get a founder of own enterprise", Request::get(U, "u-f2", founderProfile), {}, "YNYNN");
    row("profile: get a founder of the operator",
        Request::get(U, "u-f2", ValueMap{{"entrepriseId", "op"}, {"role", "founder"}}), {}, "YNNNN");
    row("profile: query founders of own enterprise by e-mail",
        Request::query(U, {eq("email", "m@b.t"), eq("entrepriseId", "$E"), eq("role", "founder")}), {}, "YNYNN");
    row("profile: query founders of another enterprise",
        Request::query(U, {eq("email", "m@b.t"), eq("entrepriseId", "op"), eq("role", "founder")}), {}, "YNNNN");
    // Called directly with no written keys, so before and after alone carry the change. The owners
    // O and X may unlink.
    row("profile: unlink a founder of own enterprise", Request::update(U, "u-f2", founderProfile, unlinked, {}), {},
        "YNYNN");
    // Changing the role while unlinking is refused for all.
    row("profile: unlink and change the role",
        Request::update(U, "u-f2", founderProfile, ValueMap{{"email", "m@b.t"}, {"role", "partner"}}, {}), {}, "NNNNN");
    // Only founder profiles may be unlinked; a partner's is refused.
    row("profile: unlink a partner's profile",
        Request::update(U, "u-f2", ValueMap{{"entrepriseId", "$E"}, {"role", "partner"}}, ValueMap{{"role", "partner"}},
                        {}),
        {}, "NNNNN");
    row("profile: delete own", Request::remove(U, "$uid", ValueMap{}), {}, "NNNNN");

    // Partenaires
    row("partner: get the operator's record of entP", Request::get(P, "p1", kP1), {}, "YYNYN");
    // p2 belongs to "other": O, F and X read it. P is refused, as the record names entQ and u-q.
    row("partner: get the second's record", Request::get(P, "p2", kP2), {}, "YYYNN");
    row("partner: query the operator's", Request::query(P, {eq("enterpriseId", "op")}), {}, "YYNNN");
    row("partner: query own managed", Request::query(P, {eq("enterpriseId", "$E")}), {}, "YYYNN");
    // A query by partnerEnterpriseId equal to the caller's E lets a partner find the records
    // naming it. L, with no E, is refused.
    row("partner: query own record", Request::query(P, {eq("partnerEnterpriseId", "$E")}), {}, "YYYYN");
    row("partner: query by own login", Request::query(P, {eq("partnerUid", "$uid")}), {}, "YYYYY");
    row("partner: query all", Request::query(P, {}), {}, "YYNNN");
    // A record with a null partnerEnterpriseId links to nothing yet. Any member of an enterprise
    // in enterprise mode may create one.
    row("partner: create unlinked",
        Request::create(P, {}, ValueMap{{"enterpriseId", "$E"}, {"partnerEnterpriseId", Value()}}), {}, "YYYNN");
    row("partner: create for the operator", Request::create(P, {}, ValueMap{{"enterpriseId", "op"}}), {}, "YYNNN");
    row("partner: create under an id of its choice", Request::create(P, "1", ValueMap{{"enterpriseId", "op"}}), {},
        "NNNNN");
    // Builds the link fields. partnerUid is added only when a login is given, so linkTo("op", "")
    // names no login.
    const auto linkTo = [](const QString &enterprise, const QString &login) {
        ValueMap links{{"enterpriseId", "$E"}, {"partnerEnterpriseId", enterprise}};
        if (!login.isEmpty())
            links.insert("partnerUid", login);
        return links;
    };
    const Doc partnerProfile = byId(U, "u-p", ValueMap{{"role", "partner"}, {"entrepriseId", "entP"}});
    // Linking to entP and its login u-p, whose profile is a partner of entP, passes for O and F.
    row("partner: create linked to entP", Request::create(P, {}, linkTo("entP", "u-p")),
        {byId(E, "entP", kEntP), partnerProfile}, "YYNNN");
    // The login named must be the one whose partner profile matches; u-z's profile does not, so
    // all are refused.
    row("partner: create linked to entP, another login", Request::create(P, {}, linkTo("entP", "u-z")),
        {byId(E, "entP", kEntP), byId(U, "u-z", ValueMap{{"role", "partner"}})}, "NNNNN");
    // Only a login that its own profile makes a partner: the operator's
    // owner (no role), a founder, a founder who entered through its place
    // (no profile) work in enterprise mode.
    const ValueMap bossSide{{"userId", "u-boss"}, {"name", "Seconde"}};
    row("partner: create linked to the operator's own", Request::create(P, {}, linkTo("op", "")), {byId(E, "op", own)},
        "NNNNN");
    row("partner: create linked to a company of a login without a role",
        Request::create(P, {}, linkTo("side", "u-boss")),
        {byId(E, "side", bossSide), byId(U, "u-boss", ValueMap{{"entrepriseId", "op"}})}, "NNNNN");
    row("partner: create linked to a company of a founder", Request::create(P, {}, linkTo("side", "u-boss")),
        {byId(E, "side", bossSide), byId(U, "u-boss", ValueMap{{"entrepriseId", "op"}, {"role", "founder"}})}, "NNNNN");
    row("partner: create linked to a company of a login without a profile",
        Request::create(P, {}, linkTo("side", "u-boss")), {byId(E, "side", bossSide), byId(U, "u-boss", {})}, "NNNNN");
    row("partner: link an unlinked one to a founder's company",
        update(P, "p3", ValueMap{{"enterpriseId", "op"}}, linkTo("side", "u-boss")),
        {byId(E, "side", bossSide), byId(U, "u-boss", ValueMap{{"role", "founder"}})}, "NNNNN");
    // An unlinked record becomes linked under the same checks as a create, so O and F pass.
    row("partner: link an unlinked one to entP",
        update(P, "p3", ValueMap{{"enterpriseId", "op"}}, linkTo("entP", "u-p")),
        {byId(E, "entP", kEntP), partnerProfile}, "YYNNN");
    row("partner: update the amount", update(P, "p1", kP1, {{"amount", 1}}), {}, "YYNNN");
    // Moving a record to another enterprise is refused even for the operator's people.
    row("partner: move to the second", update(P, "p1", kP1, {{"enterpriseId", "other"}}), {}, "NNNNN");
    row("partner: relink", update(P, "p1", kP1, {{"partnerEnterpriseId", "entQ"}}), {byId(E, "entQ", ValueMap{})},
        "NNNNN");
    const ValueMap entQ2{{"userId", "u-q2"}, {"provisionedByUid", "u-op"}, {"provisionedByEnterpriseId", "op"}};
    // Switching to another provisioned company and its own partner login is still refused.
    row("partner: relink to another provisioned company and its login",
        update(P, "p1", kP1, {{"partnerEnterpriseId", "entQ2"}, {"partnerUid", "u-q2"}}),
        {byId(E, "entQ2", entQ2), byId(U, "u-q2", ValueMap{{"role", "partner"}, {"entrepriseId", "entQ2"}})}, "NNNNN");
    row("partner: delete", Request::remove(P, "p1", kP1), {}, "YYNNN");

    // Depenses, Rapports
    const ValueMap expense{{"enterpriseId", "op"}, {"amount", 5000}};
    row("expense: query the operator's", Request::query(D, {eq("enterpriseId", "op")}), {}, "YYNNN");
    row("expense: create own", Request::create(D, {}, ValueMap{{"enterpriseId", "$E"}}), {}, "YYYNN");
    row("expense: update", update(D, "e1", expense, {{"amount", 1}}), {}, "YYNNN");
    row("expense: move to the second", update(D, "e1", expense, {{"enterpriseId", "other"}}), {}, "NNNNN");
    row("expense: delete", Request::remove(D, "e1", expense), {}, "YYNNN");
    row("report: query own", Request::query(R, {eq("enterpriseId", "$E")}), {}, "YYYNN");
    // F may read reports but not create them; only the owners O and X create.
    row("report: create own", Request::create(R, {}, ValueMap{{"enterpriseId", "$E"}}), {}, "YNYNN");
    // Deleting a report is left to the operator's owner alone.
    row("report: delete the operator's", Request::remove(R, "r1", ValueMap{{"enterpriseId", "op"}}), {}, "YNNNN");

    // notifications
    const Filter active = eq("isActive", true);
    row("message: query all", Request::query(N, {}), {}, "YYNNN");
    // The flag set true filters on the list field. p1's record names u-p, so only P reads messages
    // aimed at it.
    row("message: query own partner record's", Request::query(N, {Filter{"targetPartnerIds", true, "p1"}, active}),
        {byId(P, "p1", kP1)}, "NNNYN");
    row("message: query another partner record's", Request::query(N, {Filter{"targetPartnerIds", true, "p2"}, active}),
        {byId(P, "p2", kP2)}, "NNNNN");
    row("message: query own record's, withdrawn too", Request::query(N, {Filter{"targetPartnerIds", true, "p1"}}),
        {byId(P, "p1", kP1)}, "NNNNN");
    // A copy of the message with the caller as sender. The next row adds it, and newMessage is
    // then changed for the row after.
    ValueMap newMessage = kMessage;
    newMessage.insert("senderId", "$uid");
    row("message: create to own partner", Request::create(N, {}, newMessage), {byId(P, "p1", kP1)}, "YYNNN");
    // Retargeting the same draft at p2, the second enterprise's record, refuses everyone.
    newMessage.insert("targetPartnerIds", ValueList{"p2"});
    row("message: create to the second's partner", Request::create(N, {}, newMessage), {byId(P, "p2", kP2)}, "NNNNN");
    row("message: withdraw", update(N, "m1", kMessage, {{"isActive", false}}), {}, "YYNNN");
    // The sender may be written again unchanged, so the operator's people may edit another
    // member's message.
    row("message: edit another member's, sender written unchanged",
        update(N, "m1", kMessage, {{"title", "Dimanche"}, {"senderId", "u-op"}}), {}, "YYNNN");
    row("message: edit, sender changed to another", update(N, "m1", kMessage, {{"senderId", "u-z"}}), {}, "NNNNN");
    // Changing the creation timestamp is refused for all.
    row("message: edit, creation date changed", update(N, "m1", kMessage, {{"createdAt", Timestamp{2, 0}}}), {},
        "NNNNN");
    row("message: delete", Request::remove(N, "m1", kMessage), {}, "NNNNN");

    // EnterpriseApplications, EnterprisePages
    const ValueMap app{{"enterpriseId", "entP"}, {"name", "Caisse"}};
    // Applications of the caller's own E are readable by O, F, X and P. entP's are readable by the
    // operator's people and P.
    row("application: query own", Request::query(A, {eq("enterpriseId", "$E")}), {}, "YYYYN");
    row("application: query entP's", Request::query(A, {eq("enterpriseId", "entP")}), {}, "YYNYN");
    row("application: create for entP", Request::create(A, {}, app), {}, "YYNNN");
    row("application: create own", Request::create(A, {}, ValueMap{{"enterpriseId", "$E"}}), {}, "YYYNN");
    row("application: move to the second", update(A, "a1", app, {{"enterpriseId", "other"}}), {}, "NNNNN");
    row("application: delete entP's", Request::remove(A, "a1", app), {}, "YYNNN");
    row("pages: query own", Request::query(G, {eq("enterpriseId", "$E")}), {}, "YYYNN");
    // Pages differ from applications: P is refused even for entP's.
    row("pages: query entP's", Request::query(G, {eq("enterpriseId", "entP")}), {}, "YYNNN");
    row("pages: get own", Request::get(G, "g1", ValueMap{{"enterpriseId", "$E"}}), {}, "YYYNN");
    row("pages: get entP's", Request::get(G, "g1", ValueMap{{"enterpriseId", "entP"}}), {}, "YYNNN");
    // A page that is not there passes for O, F and X. No stored enterprise id is there to check.
    row("pages: get one that does not exist", Request::get(G, "g9", std::nullopt), {}, "YYYNN");
    row("pages: write", Request::create(G, {}, ValueMap{{"enterpriseId", "$E"}}), {}, "NNNNN");
    // A collection the policy does not list is refused outright.
    row("another collection", Request::get("Secrets", "s1", ValueMap{}), {}, "NNNNN");
}

// For each account the row's templates are filled in and the policy lists the lookups it wants.
// Every supplied document must match one of them; the contents become facts keyed by lookup key,
// and the verdict becomes a letter.
void TestAccessPolicy::table()
{
    QFETCH(Request, request);
    QFETCH(QList<Doc>, found);
    QFETCH(QString, allowed);
    QString actual;
    // accounts() returns pairs, unpacked here into the letter and the identity.
    for (const auto &[letter, who] : accounts()) {
        const Request r = forAccount(request, who);
        Found facts;
        QStringList keys;
        // Gathers the keys of the lookups this request needs for this account, to check the row's
        // documents against.
        for (const Lookup &l : AccessPolicy::lookups(who, r))
            keys << l.key();
        for (const Doc &d : found) {
            Lookup l = d.where;
            // Only the id is substituted; the collection and any field come from the row as
            // written.
            l.id = sub(l.id, who);
            if (l.field.isEmpty() && l.id.isEmpty())
                continue; // an account without an enterprise
            // The policy asks for every document the row supplies.
            QVERIFY2(keys.contains(l.key()), qPrintable(l.key()));
            // An absent document enters the facts as nullopt, not as a missing key.
            facts.insert(l.key(), d.data ? std::optional<ValueMap>(sub(*d.data, who)) : std::nullopt);
        }
        actual += AccessPolicy::allows(who, r, facts) ? u'Y' : u'N';
    }
    // Comparing the whole string makes a failure show which accounts differ.
    QCOMPARE(actual, allowed);
}

// A default Identity: requests whose uid-shaped values are empty strings are expected to be
// refused, even where the empty filter matches the empty uid.
void TestAccessPolicy::nobodySignedInIsRefusedEverything()
{
    const Identity nobody;
    QVERIFY(!AccessPolicy::allows(nobody, Request::query("Entreprises", {eq("userId", "")})));
    QVERIFY(!AccessPolicy::allows(nobody, Request::get("Utilisateurs", "", std::nullopt)));
    QVERIFY(!AccessPolicy::allows(nobody, Request::create("Entreprises", {}, ValueMap{{"userId", ""}})));
    QVERIFY(!AccessPolicy::allows(nobody, Request::query("Partenaires", {eq("partnerUid", "")})));
}

// Before the installation names an operator enterprise, the first sign-up's
// owner keeps a profile without a role (enterprise mode); only for the
// enterprise it owns, and never once an operator is named.
void TestAccessPolicy::firstRunOwnerProfileWithoutRole()
{
    // An owner of ent1 before any operator is named. With firstRun set, a role-less own profile
    // passes, but only when ent1 is owned by u-first.
    Identity fresh;
    fresh.uid = "u-first";
    fresh.email = "first@kora.test";
    fresh.enterpriseId = "ent1";
    fresh.owner = true;
    fresh.firstRun = true;
    const Request own =
        Request::create("Utilisateurs", "u-first", ValueMap{{"email", "first@kora.test"}, {"entrepriseId", "ent1"}});
    // The same enterprise lookup key, once with the caller as owner and once with another uid.
    const Found owned{{Lookup{"Entreprises", "ent1", {}, {}}.key(), ValueMap{{"userId", "u-first"}}}};
    const Found foreign{{Lookup{"Entreprises", "ent1", {}, {}}.key(), ValueMap{{"userId", "u-else"}}}};
    QVERIFY(AccessPolicy::allows(fresh, own, owned));
    QVERIFY(!AccessPolicy::allows(fresh, own, foreign));
    // The same request and facts are refused once firstRun is cleared.
    fresh.firstRun = false;
    QVERIFY(!AccessPolicy::allows(fresh, own, owned));
}

// Stored files by the owner id in their keys: an enterprise, a partner
// record, a staff member or founder of the caller's own enterprise; an id
// that names several opens only to whom each of them lets in.
void TestAccessPolicy::files_data()
{
    using Op = FileRequest::Op;
    // The op enum is stored as int, since it has no registered metatype; files() casts it back.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("key");
    // "enterprise", "partner", "namesake" (a salaried entry named as the
    // founder's, first in the list), "listedElsewhere" (the elements of
    // the operator's enterprise, listed by the second one too) or ""
    // (elements of E alone)
    QTest::addColumn<QString>("names");
    // kept is set on the FileRequest as keptByDocuments. It separates an official document, which
    // F may not remove, from a receipt, which F may remove.
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("allowed"); // for O, F, X, P, L in turn
    const auto row = [](const char *name, Op op, const char *key, const char *names, bool kept, const char *allowed) {
        QTest::newRow(name) << int(op) << QString::fromLatin1(key) << QString::fromLatin1(names) << kept
                            << QString::fromLatin1(allowed);
    };
    // The key's middle part is the owner id; "$E" puts the account's own enterprise there.
    row("own enterprise's file: read", Op::Read, "DocumentsOfficiels/$E/1.pdf", "enterprise", false, "YYYYN");
    row("own enterprise's file: put", Op::Put, "DocumentsOfficiels/$E/1.pdf", "enterprise", false, "YYYYN");
    row("operator's file: put", Op::Put, "DocumentsOfficiels/op/1.pdf", "enterprise", false, "YYNNN");
    row("receipt: remove", Op::Remove, "DocumentsOfficiels/$E/1.pdf", "enterprise", false, "YYYYN");
    row("official document: remove", Op::Remove, "DocumentsOfficiels/$E/1.pdf", "enterprise", true, "YNYYN");
    // "p1" names the partner record, so P reads its contract but may not remove it.
    row("partner's contract: read", Op::Read, "DocumentsOfficiels/p1/1.pdf", "partner", false, "YYNYN");
    row("partner's contract: remove", Op::Remove, "DocumentsOfficiels/p1/1.pdf", "partner", false, "YYNNN");
    // Element "1" is a founder in the listing. Only the owners O and X reach its files, and F is
    // refused.
    row("founder's document: read", Op::Read, "DocumentsOfficiels/1/1.pdf", "", false, "YNYNN");
    row("founder's document: put", Op::Put, "DocumentsOfficiels/1/1.pdf", "", false, "YNYNN");
    // Element "2" is salaried staff, so F may remove its file as well.
    row("staff member's document: remove", Op::Remove, "DocumentsOfficiels/2/1.pdf", "", false, "YYYNN");
    // No enterprise, record or element bears id "9", so all five are refused.
    row("an id nothing names", Op::Read, "DocumentsOfficiels/9/1.pdf", "", false, "NNNNN");
    // Id "1" names both a founder element and a partner record. Only O, whom both let in, is
    // allowed.
    row("founder's document under a partner record's id: read", Op::Read, "DocumentsOfficiels/1/1.pdf", "partner",
        false, "YNNNN");
    row("founder's document under a partner record's id: put", Op::Put, "DocumentsOfficiels/1/1.pdf", "partner", false,
        "YNNNN");
    // A salaried element with id "1" listed first does not change the founder's result.
    row("founder's document beside a salaried namesake: read", Op::Read, "DocumentsOfficiels/1/1.pdf", "namesake",
        false, "YNYNN");
    // The operator's founder "1" and staff member "2", listed again by the
    // second enterprise (any member writes its own list).
    row("founder's document another enterprise lists: read", Op::Read, "DocumentsOfficiels/1/1.pdf", "listedElsewhere",
        false, "NNNNN");
    row("staff member's document another enterprise lists: put", Op::Put, "DocumentsOfficiels/2/1.pdf",
        "listedElsewhere", false, "NNNNN");
    row("staff member's document another enterprise lists: remove", Op::Remove, "DocumentsOfficiels/2/1.pdf",
        "listedElsewhere", false, "NNNNN");
    // The key must lie in the documents folder, contain no ".." part and end in a file name.
    row("outside the documents folder", Op::Read, "Autre/$E/1.pdf", "enterprise", false, "NNNNN");
    row("a \"..\" part", Op::Read, "DocumentsOfficiels/$E/../1.pdf", "enterprise", false, "NNNNN");
    row("no file name", Op::Read, "DocumentsOfficiels/$E", "enterprise", false, "NNNNN");
}

void TestAccessPolicy::files()
{
    QFETCH(int, op);
    QFETCH(QString, key);
    QFETCH(QString, names);
    QFETCH(bool, kept);
    QFETCH(QString, allowed);
    // The listing: element "1" a founder, element "2" salaried. The namesake case prepends a
    // salaried "1".
    ValueList elements{ValueMap{{"id", "1"}, {"isMember", true}}, ValueMap{{"id", "2"}, {"isMember", false}}};
    if (names == QLatin1String("namesake"))
        elements.prepend(ValueMap{{"id", "1"}, {"isMember", false}});
    const ValueMap staff{{"employees", elements}};
    QString actual;
    for (const auto &[letter, who] : accounts()) {
        FileRequest r;
        r.op = FileRequest::Op(op);
        r.key = sub(key, who);
        r.keptByDocuments = kept;
        // names picks the enterprise or partner record document carried by the request. "" carries
        // neither, leaving only the listing to match.
        if (names == QLatin1String("enterprise"))
            r.enterprise = ValueMap{{"userId", "$owner"}};
        else if (names == QLatin1String("partner"))
            r.partner = kP1;
        // listedElsewhere lists the same elements under "op" and "other". Otherwise only the
        // account's own enterprise lists them, and L has none.
        if (names == QLatin1String("listedElsewhere")) {
            r.listing.insert(QStringLiteral("op"), staff);
            r.listing.insert(QStringLiteral("other"), ValueMap{{"employees", elements}});
        } else if (!who.enterpriseId.isEmpty()) {
            r.listing.insert(who.enterpriseId, staff);
        }
        actual += AccessPolicy::allowsFile(who, r) ? u'Y' : u'N';
    }
    QCOMPARE(actual, allowed);
}

// The login holding a proved e-mail takes the founder's place waiting
// under it only with the code whose hash the place keeps, writing its own
// uid, the code and when its session began, nothing else, once.
void TestAccessPolicy::founderPlaceClaims_data()
{
    // verified is set as emailVerified; profileNamesEnterprise blocks a login whose own profile
    // already names an enterprise.
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("profileNamesEnterprise");
    QTest::addColumn<QString>("id");
    QTest::addColumn<ValueMap>("before");
    QTest::addColumn<ValueMap>("fields");
    QTest::addColumn<bool>("allowed");
    const QString code = QStringLiteral("ABCDEFGHJKMNPQRS");
    // The place's address differs from the id only in case. It keeps the hash of the code, never
    // the code itself.
    const ValueMap place{{"email", "Nouvel@Op.test"}, {"entrepriseId", "op"},      {"role", "founder"},
                         {"pendingUid", true},        {"createdAt", "2025-03-01"}, {"codeHash", founderCodeHash(code)}};
    // A claim writes the claimer's uid, the plain code and its session start. claimedAuthTime 1000
    // equals the signedInAt that founderPlaceClaims sets.
    const ValueMap claim{{"claimedUid", "u-n"}, {"claimCode", code}, {"claimedAuthTime", 1000}};
    // Each variant below changes one thing, so its row's refusal points at that one thing.
    ValueMap otherSession = claim;
    otherSession.insert("claimedAuthTime", 999);
    ValueMap noSession = claim;
    noSession.remove("claimedAuthTime");
    ValueMap taken = place;
    taken.insert("claimedUid", "u-other");
    ValueMap withoutCode = place;
    withoutCode.remove("codeHash");
    ValueMap moved = claim;
    moved.insert("entrepriseId", "elsewhere");
    const ValueMap forOther{{"claimedUid", "u-other"}, {"claimCode", code}};
    const ValueMap wrong{{"claimedUid", "u-n"}, {"claimCode", "ABCDEFGHJKMNPQRT"}};
    // Sending the stored hash as the code must fail; only the code itself opens the place.
    const ValueMap theHash{{"claimedUid", "u-n"}, {"claimCode", founderCodeHash(code)}};
    QTest::newRow("the code") << true << false << "nouvel@op.test" << place << claim << true;
    QTest::newRow("the code, unproved e-mail") << false << false << "nouvel@op.test" << place << claim << false;
    QTest::newRow("the code, its own profile naming an enterprise")
        << true << true << "nouvel@op.test" << place << claim << false;
    QTest::newRow("the code, another address's place") << true << false << "autre@op.test" << place << claim << false;
    QTest::newRow("a wrong code") << true << false << "nouvel@op.test" << place << wrong << false;
    QTest::newRow("the stored hash as the code") << true << false << "nouvel@op.test" << place << theHash << false;
    QTest::newRow("for another login") << true << false << "nouvel@op.test" << place << forOther << false;
    QTest::newRow("with another enterprise") << true << false << "nouvel@op.test" << place << moved << false;
    QTest::newRow("naming another session's start")
        << true << false << "nouvel@op.test" << place << otherSession << false;
    QTest::newRow("naming no session") << true << false << "nouvel@op.test" << place << noSession << false;
    QTest::newRow("a place already taken") << true << false << "nouvel@op.test" << taken << claim << false;
    QTest::newRow("a place named without a code") << true << false << "nouvel@op.test" << withoutCode << claim << false;
}

void TestAccessPolicy::founderPlaceClaims()
{
    QFETCH(bool, verified);
    QFETCH(bool, profileNamesEnterprise);
    QFETCH(QString, id);
    QFETCH(ValueMap, before);
    QFETCH(ValueMap, fields);
    QFETCH(bool, allowed);
    Identity who{"u-n", "nouvel@op.test", "", false, false, false, {}};
    who.emailVerified = verified;
    who.profileNamesEnterprise = profileNamesEnterprise;
    who.signedInAt = 1000;
    // Ids and fields are given directly, so no placeholder substitution is involved here.
    QCOMPARE(AccessPolicy::allows(who, update(QStringLiteral("Utilisateurs"), id, before, fields)), allowed);
    // Runs on every row: the hash is expected to ignore case, dashes and spaces in the typed code.
    QCOMPARE(founderCodeHash(QStringLiteral("abcd-efgh jkmn-pqrs")),
             founderCodeHash(QStringLiteral("ABCDEFGHJKMNPQRS")));
}

// A login's mode, as the sign-in gate and the policy decide it: the role
// of its own profile where there is one; else a company of its own marked
// as provisioned makes it a partner; else a partner record naming it
// decides.
void TestAccessPolicy::loginModes_data()
{
    QTest::addColumn<std::optional<ValueMap>>("profile");
    QTest::addColumn<std::optional<ValueMap>>("enterprise");
    QTest::addColumn<int>("mode");
    // A company owned by u-n and marked as provisioned by u-f for "op". Each variant below breaks
    // one part of the mark.
    const ValueMap marked{{"userId", "u-n"}, {"provisionedByUid", "u-f"}, {"provisionedByEnterpriseId", "op"}};
    ValueMap markedForAnother = marked;
    markedForAnother.insert("userId", "u-other");
    ValueMap markedWithoutLogin = marked;
    markedWithoutLogin.insert("provisionedByUid", Value());
    const ValueMap plain{{"userId", "u-n"}, {"name", "Maison"}};
    const ValueMap partner{{"entrepriseId", "ent1"}, {"role", "partner"}};
    const ValueMap founder{{"entrepriseId", "op"}, {"role", "founder"}};
    const ValueMap withoutRole{{"entrepriseId", "ent1"}};
    const std::optional<ValueMap> none;
    const auto row = [](const char *name, std::optional<ValueMap> p, std::optional<ValueMap> e, LoginMode m) {
        QTest::newRow(name) << p << e << int(m);
    };
    row("a partner's profile", partner, plain, LoginMode::Partner);
    // The profile's role wins over a marked company: a founder is in enterprise mode.
    row("a founder's profile, its company marked", founder, marked, LoginMode::Enterprise);
    row("no profile, its own company marked", none, marked, LoginMode::Partner);
    // A profile without a role does not decide, so the marked company makes the login a partner.
    row("a profile without a role, its own company marked", withoutRole, marked, LoginMode::Partner);
    // A mark on someone else's company, or one naming no provisioning login, leaves the decision
    // to partner records.
    row("no profile, another's company marked", none, markedForAnother, LoginMode::PartnerIfARecordNamesIt);
    row("no profile, a mark without its login", none, markedWithoutLogin, LoginMode::PartnerIfARecordNamesIt);
    row("no profile, its own company", none, plain, LoginMode::PartnerIfARecordNamesIt);
    // With neither a profile nor an enterprise, the mode is enterprise.
    row("no profile, no enterprise", none, none, LoginMode::Enterprise);
}

void TestAccessPolicy::loginModes()
{
    QFETCH(std::optional<ValueMap>, profile);
    QFETCH(std::optional<ValueMap>, enterprise);
    QFETCH(int, mode);
    // loginMode returns the enum; it is compared as the int stored in the row.
    QCOMPARE(int(loginMode(QStringLiteral("u-n"), profile, enterprise)), mode);
}

// Generates main without a GUI application. The moc include follows because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestAccessPolicy)
#include "tst_access_policy.moc"
