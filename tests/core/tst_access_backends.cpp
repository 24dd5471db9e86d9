// The access table on both backends: the same accounts (the operator's
// owner, a founder, a partner with its provisioned enterprise, an outsider
// with an enterprise of its own) over the same records, each request sent
// through the document database of a run signed in as that account, on the
// embedded default (its access policy) and on the Firestore emulator loaded
// with firestore.rules. Each row states the answer; a row where the cloud
// may answer otherwise carries the limit of the rules that explains it (the
// README's list: rules run no queries and cannot look inside lists). The
// cloud half skips without the emulators (scripts/test-peers).
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "support/emulator_fixture.h"

#include <QTest>

#include <functional>

namespace {

// The operator's enterprise id is also what the policed database and the emulator project are
// given, so both backends treat it as the operator.
const QString kOperator = QStringLiteral("operatorEnterprise01");
const QString kPartnerEnterprise = QStringLiteral("partnerEnterprise001");
const QString kOutsiderEnterprise = QStringLiteral("outsiderEnterprise01");

// The values index kWhoNames and the arrays of People, and the loops run from Owner to Outsider.
// The order here must therefore stay the same as in kWhoNames.
enum Who { Owner, Founder, Partner, Outsider };
// Used for the embedded logins' e-mail addresses and the emulator accounts' names.
const char *const kWhoNames[] = {"owner", "founder", "partner", "outsider"};

// The logins' uids and addresses on one backend.
struct People {
    // Both arrays are indexed by Who and filled per backend, since each backend assigns its own
    // uids.
    QString uid[4];
    QString email[4];
};

// A fixed base instant plus the given seconds. The seeded records use 10 to 70, new notifications
// 80, an edited one 99, and every update 1000, so the instants stay distinct and ordered.
Timestamp at(qint64 seconds) { return Timestamp{1735689600 + seconds, 0}; }

// The records every row starts from.
QList<std::tuple<QString, QString, ValueMap>> world(const People &p)
{
    // f1 carries the founder login's e-mail with isMember true. e1 is a non-member with a salary
    // of 150,000, the entry a row later raises.
    const ValueList employees{ValueMap{{"id", "f1"},
                                       {"name", "Fatou Diop"},
                                       {"isMember", true},
                                       {"email", p.email[Founder]}},
                              ValueMap{{"id", "e1"}, {"name", "Awa Ba"}, {"isMember", false}, {"salary", 150000.0}}};
    // The partner's enterprise names the owner and the operator's enterprise as its provisioners.
    // The outsider's enterprise has no such link.
    return {
        {"Entreprises", kOperator,
         ValueMap{{"name", "Sahel Numérique"},
                  {"userId", p.uid[Owner]},
                  {"sector", "Numérique"},
                  {"employees", employees}}},
        {"Entreprises", kPartnerEnterprise,
         ValueMap{{"name", "Kora"},
                  {"userId", p.uid[Partner]},
                  {"sector", "Commerce"},
                  {"provisionedByUid", p.uid[Owner]},
                  {"provisionedByEnterpriseId", kOperator}}},
        {"Entreprises", kOutsiderEnterprise,
         ValueMap{{"name", "Dehors"}, {"userId", p.uid[Outsider]}, {"sector", "Autre"}}},
        {"Utilisateurs", p.uid[Owner], ValueMap{{"email", p.email[Owner]}, {"entrepriseId", kOperator}}},
        {"Utilisateurs", p.uid[Founder],
         ValueMap{{"email", p.email[Founder]}, {"role", "founder"}, {"entrepriseId", kOperator}}},
        {"Utilisateurs", p.uid[Partner],
         ValueMap{{"email", p.email[Partner]}, {"role", "partner"}, {"entrepriseId", kPartnerEnterprise}}},
        {"Utilisateurs", p.uid[Outsider],
         ValueMap{{"email", p.email[Outsider]}, {"role", "partner"}, {"entrepriseId", kOutsiderEnterprise}}},
        {"Partenaires", "linked",
         ValueMap{{"enterpriseId", kOperator},
                  {"name", "Kora"},
                  {"partnerEnterpriseId", kPartnerEnterprise},
                  {"partnerUid", p.uid[Partner]},
                  {"createdAt", at(10)}}},
        {"Partenaires", "unlinked", ValueMap{{"enterpriseId", kOperator}, {"name", "Baobab"}, {"createdAt", at(20)}}},
        {"Partenaires", "outsiders",
         ValueMap{{"enterpriseId", kOutsiderEnterprise}, {"name", "Sien"}, {"createdAt", at(30)}}},
        {"Depenses", "d1", ValueMap{{"enterpriseId", kOperator}, {"amount", 5000.0}, {"createdAt", at(40)}}},
        {"Rapports", "r1", ValueMap{{"enterpriseId", kOperator}, {"name", "Janvier"}, {"createdAt", at(50)}}},
        {"notifications", "toLinked",
         ValueMap{{"title", "Bienvenue"},
                  {"targetPartnerIds", ValueList{"linked"}},
                  {"isActive", true},
                  {"senderId", p.uid[Owner]},
                  {"createdAt", at(60)}}},
        {"notifications", "toUnlinked",
         ValueMap{{"title", "Relance"},
                  {"targetPartnerIds", ValueList{"unlinked"}},
                  {"isActive", true},
                  {"senderId", p.uid[Owner]},
                  {"createdAt", at(70)}}},
        {"EnterpriseApplications", "appOfPartner", ValueMap{{"enterpriseId", kPartnerEnterprise}, {"name", "Caisse"}}},
        {"EnterpriseApplications", "appOfOutsider", ValueMap{{"enterpriseId", kOutsiderEnterprise}, {"name", "Stock"}}},
        {"EnterprisePages", "page1", ValueMap{{"enterpriseId", kOperator}, {"title", "Accueil"}}},
    };
}

// Selects which database call answerOf makes for a row.
enum class Op { Get, Query, Create, Update, Delete };

// One line of the access table: who asks, which operation on which document or query, the data
// written, and the expected embedded answer.
struct Row {
    const char *name;
    Who who;
    Op op;
    QString collection;
    // Besides real ids, this holds placeholders. "self" and "founder-uid" are resolved for
    // document calls, and "own-uid", "owner-uid", "own-email" and "partner-uid" are turned into
    // query filters.
    QString id;                 // get, create (none: one the database chooses), update, delete
    QList<QueryFilter> filters; // query
    // create: the document; update: the fields written. Built from the
    // backend's people (uids differ between backends).
    std::function<ValueMap(const People &)> data;
    // The embedded answer the row must get, "allowed" when true and "refused" otherwise. The cloud
    // must get the same unless cloudLimit is set.
    bool allowed;
    // Set where the rules cannot say what the embedded policy says: the
    // cloud answers the opposite, for this reason.
    const char *cloudLimit = nullptr;
};

QueryFilter eq(const QString &field, const Value &value) { return {field, QueryFilter::Op::Equal, value}; }
// An array-contains filter, used on targetPartnerIds.
QueryFilter contains(const QString &field, const Value &value)
{
    return {field, QueryFilter::Op::ArrayContains, value};
}
// Wraps a map that names no login in the form data expects. The People argument is ignored.
std::function<ValueMap(const People &)> fixed(ValueMap m)
{
    return [m](const People &) { return m; };
}

// The table is built once, on the first call, and shared by table_data and table. Each row's index
// is its position here.
const QList<Row> &rows()
{
    // Positional fields: name, who, op, collection, id, filters, data, allowed, and an optional
    // cloudLimit.
    static const QList<Row> table{
        // Entreprises
        {"E get own: owner", Owner, Op::Get, "Entreprises", kOperator, {}, {}, true},
        {"E get own: founder", Founder, Op::Get, "Entreprises", kOperator, {}, {}, true},
        {"E get own: partner", Partner, Op::Get, "Entreprises", kPartnerEnterprise, {}, {}, true},
        {"E get the operator's: partner", Partner, Op::Get, "Entreprises", kOperator, {}, {}, false},
        {"E get the operator's: outsider", Outsider, Op::Get, "Entreprises", kOperator, {}, {}, false},
        {"E get any: operator's owner", Owner, Op::Get, "Entreprises", kOutsiderEnterprise, {}, {}, true},
        {"E get any: partner", Partner, Op::Get, "Entreprises", kOutsiderEnterprise, {}, {}, false},
        {"E query own userId: outsider", Outsider, Op::Query, "Entreprises", "own-uid", {}, {}, true},
        {"E query another's userId: outsider", Outsider, Op::Query, "Entreprises", "owner-uid", {}, {}, false},
        {"E query all: operator's founder", Founder, Op::Query, "Entreprises", {}, {}, {}, true},
        {"E query all: partner", Partner, Op::Query, "Entreprises", {}, {}, {}, false},
        {"E create own sign-up: outsider",
         Outsider,
         Op::Create,
         "Entreprises",
         {},
         {},
         [](const People &p) {
             // The userId is the outsider's own uid, a sign-up for itself. The next row differs
             // only in writing the owner's uid instead.
             return ValueMap{{"name", "Neuve"}, {"userId", p.uid[Outsider]}};
         },
         true},
        {"E create for another: outsider",
         Outsider,
         Op::Create,
         "Entreprises",
         {},
         {},
         [](const People &p) {
             return ValueMap{{"name", "Volée"}, {"userId", p.uid[Owner]}};
         },
         false},
        {"E update identity: owner",
         Owner,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"name", "Sahel SA"}}),
         true},
        {"E update identity: founder",
         Founder,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"name", "Pris"}}),
         false},
        {"E update identity: partner of its own",
         Partner,
         Op::Update,
         "Entreprises",
         kPartnerEnterprise,
         {},
         fixed({{"slogan", "Toujours"}}),
         true},
        {"E update aiAccessPreferences: founder",
         Founder,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"aiAccessPreferences", ValueMap{{"partners", false}}}}),
         true},
        {"E update website keys: partner of its own",
         Partner,
         Op::Update,
         "Entreprises",
         kPartnerEnterprise,
         {},
         fixed({{"websiteUrl", "https://kora.test"}}),
         true},
        {"E update website keys: partner on the operator's",
         Partner,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"websiteUrl", "https://pris.test"}}),
         false},
        {"E update salaried staff: founder",
         Founder,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         [](const People &p) {
             // Rewrites the whole employees list. f1 is unchanged, and e1's salary goes from
             // 150,000 to 175,000.
             return ValueMap{
                 {"employees",
                  ValueList{
                      ValueMap{{"id", "f1"}, {"name", "Fatou Diop"}, {"isMember", true}, {"email", p.email[Founder]}},
                      ValueMap{{"id", "e1"}, {"name", "Awa Ba"}, {"isMember", false}, {"salary", 175000.0}}}}};
         },
         true},
        {"E update employees: partner on the operator's",
         Partner,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"employees", ValueList{}}}),
         false},
        {"E update employees: partner of its own",
         Partner,
         Op::Update,
         "Entreprises",
         kPartnerEnterprise,
         {},
         fixed({{"employees", ValueList{ValueMap{{"id", "x"}}}}}),
         false},
        {"E update userId: owner",
         Owner,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"userId", "someone-else"}}),
         false},
        {"E update sector: owner",
         Owner,
         Op::Update,
         "Entreprises",
         kOperator,
         {},
         fixed({{"sector", "Autre"}}),
         false},
        {"E delete: owner", Owner, Op::Delete, "Entreprises", kOperator, {}, {}, false},
        // Utilisateurs
        {"U get own: partner", Partner, Op::Get, "Utilisateurs", "self", {}, {}, true},
        {"U get another's: partner", Partner, Op::Get, "Utilisateurs", "founder-uid", {}, {}, false},
        {"U query own e-mail: outsider", Outsider, Op::Query, "Utilisateurs", "own-email", {}, {}, true},
        {"U query all: operator's owner", Owner, Op::Query, "Utilisateurs", {}, {}, {}, true},
        {"U query all: partner", Partner, Op::Query, "Utilisateurs", {}, {}, {}, false},
        {"U create a founder of the operator's: outsider",
         Outsider,
         Op::Create,
         "Utilisateurs",
         "intruderProfile00001",
         {},
         [](const People &) {
             // A profile under a fixed id rather than the outsider's own uid, claiming the founder
             // role in the operator's enterprise.
             return ValueMap{{"email", "x@brivane.test"}, {"role", "founder"}, {"entrepriseId", kOperator}};
         },
         false},
        {"U update own role: outsider",
         Outsider,
         Op::Update,
         "Utilisateurs",
         "self",
         {},
         fixed({{"role", "founder"}}),
         false},
        {"U update own enterprise: partner",
         Partner,
         Op::Update,
         "Utilisateurs",
         "self",
         {},
         fixed({{"entrepriseId", kOperator}}),
         false},
        {"U delete own: partner", Partner, Op::Delete, "Utilisateurs", "self", {}, {}, false},
        // Partenaires
        {"P get one: owner", Owner, Op::Get, "Partenaires", "unlinked", {}, {}, true},
        {"P get one: outsider", Outsider, Op::Get, "Partenaires", "unlinked", {}, {}, false},
        {"P query enterpriseId = E: founder",
         Founder,
         Op::Query,
         "Partenaires",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         true},
        {"P query enterpriseId = the operator's: partner",
         Partner,
         Op::Query,
         "Partenaires",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         false},
        {"P query partnerEnterpriseId = E: partner",
         Partner,
         Op::Query,
         "Partenaires",
         {},
         {eq("partnerEnterpriseId", kPartnerEnterprise)},
         {},
         true},
        {"P query partnerUid = own: partner", Partner, Op::Query, "Partenaires", "partner-uid", {}, {}, true},
        {"P query all: operator's founder", Founder, Op::Query, "Partenaires", {}, {}, {}, true},
        {"P query all: partner", Partner, Op::Query, "Partenaires", {}, {}, {}, false},
        {"P create for E: founder",
         Founder,
         Op::Create,
         "Partenaires",
         {},
         {},
         fixed({{"enterpriseId", kOperator}, {"name", "Nouveau"}}),
         true},
        {"P create for the operator: outsider",
         Outsider,
         Op::Create,
         "Partenaires",
         {},
         {},
         fixed({{"enterpriseId", kOperator}, {"name", "Intrus"}}),
         false},
        {"P update name: founder",
         Founder,
         Op::Update,
         "Partenaires",
         "linked",
         {},
         fixed({{"name", "Kora SARL"}}),
         true},
        {"P update links: founder",
         Founder,
         Op::Update,
         "Partenaires",
         "linked",
         {},
         fixed({{"partnerUid", "someone"}}),
         false},
        {"P update enterpriseId: founder",
         Founder,
         Op::Update,
         "Partenaires",
         "unlinked",
         {},
         fixed({{"enterpriseId", kOutsiderEnterprise}}),
         false},
        {"P update own record: partner",
         Partner,
         Op::Update,
         "Partenaires",
         "linked",
         {},
         fixed({{"amount", 1.0}}),
         false},
        {"P delete: owner", Owner, Op::Delete, "Partenaires", "unlinked", {}, {}, true},
        {"P delete: partner", Partner, Op::Delete, "Partenaires", "linked", {}, {}, false},
        // Depenses, Rapports
        {"D query enterpriseId = E: founder",
         Founder,
         Op::Query,
         "Depenses",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         true},
        {"D query the operator's: partner",
         Partner,
         Op::Query,
         "Depenses",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         false},
        {"D create for E: founder",
         Founder,
         Op::Create,
         "Depenses",
         "newExpense0000000001",
         {},
         fixed({{"enterpriseId", kOperator}, {"amount", 100.0}}),
         true},
        {"D create for the operator's: outsider",
         Outsider,
         Op::Create,
         "Depenses",
         "newExpense0000000002",
         {},
         fixed({{"enterpriseId", kOperator}, {"amount", 100.0}}),
         false},
        {"D update amount: founder", Founder, Op::Update, "Depenses", "d1", {}, fixed({{"amount", 7000.0}}), true},
        {"D move to another enterprise: founder",
         Founder,
         Op::Update,
         "Depenses",
         "d1",
         {},
         fixed({{"enterpriseId", kOutsiderEnterprise}}),
         false},
        {"D delete: partner", Partner, Op::Delete, "Depenses", "d1", {}, {}, false},
        {"R query enterpriseId = E: founder",
         Founder,
         Op::Query,
         "Rapports",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         true},
        {"R create: owner",
         Owner,
         Op::Create,
         "Rapports",
         "newReport00000000001",
         {},
         fixed({{"enterpriseId", kOperator}, {"name", "Février"}}),
         true},
        {"R create: founder",
         Founder,
         Op::Create,
         "Rapports",
         "newReport00000000002",
         {},
         fixed({{"enterpriseId", kOperator}, {"name", "Mars"}}),
         false},
        {"R delete: founder", Founder, Op::Delete, "Rapports", "r1", {}, {}, false},
        // notifications
        {"N query all: operator's founder", Founder, Op::Query, "notifications", {}, {}, {}, true},
        {"N query all: partner", Partner, Op::Query, "notifications", {}, {}, {}, false},
        {"N query own record's active: partner",
         Partner,
         Op::Query,
         "notifications",
         {},
         {contains("targetPartnerIds", "linked"), eq("isActive", true)},
         {},
         true},
        {"N query another record's active: partner",
         Partner,
         Op::Query,
         "notifications",
         {},
         {contains("targetPartnerIds", "unlinked"), eq("isActive", true)},
         {},
         false,
         "rules cannot tie targetPartnerIds to the account's partner record"},
        {"N query a record's active: outsider",
         Outsider,
         Op::Query,
         "notifications",
         {},
         {contains("targetPartnerIds", "linked"), eq("isActive", true)},
         {},
         false,
         "rules cannot tie targetPartnerIds to the account's partner record"},
        {"N query own record's, withdrawn too: partner",
         Partner,
         Op::Query,
         "notifications",
         {},
         {contains("targetPartnerIds", "linked")},
         {},
         false},
        {"N create: owner",
         Owner,
         Op::Create,
         "notifications",
         "newMessage0000000001",
         {},
         [](const People &p) {
             // senderId is the owner's own uid, and the target is the operator's linked partner
             // record. The two rows after it change only the sender or the target.
             return ValueMap{{"title", "Nouveau"},
                             {"targetPartnerIds", ValueList{"linked"}},
                             {"isActive", true},
                             {"senderId", p.uid[Owner]},
                             {"createdAt", at(80)}};
         },
         true},
        {"N create as another sender: owner",
         Owner,
         Op::Create,
         "notifications",
         "newMessage0000000002",
         {},
         [](const People &p) {
             return ValueMap{{"title", "Faux"},
                             {"targetPartnerIds", ValueList{"linked"}},
                             {"isActive", true},
                             {"senderId", p.uid[Founder]},
                             {"createdAt", at(80)}};
         },
         false},
        {"N create to another's partner: owner",
         Owner,
         Op::Create,
         "notifications",
         "newMessage0000000003",
         {},
         [](const People &p) {
             // Targets the "outsiders" partner record, which belongs to the outsider's enterprise,
             // not the operator's.
             return ValueMap{{"title", "Ailleurs"},
                             {"targetPartnerIds", ValueList{"outsiders"}},
                             {"isActive", true},
                             {"senderId", p.uid[Owner]},
                             {"createdAt", at(80)}};
         },
         false,
         "rules cannot look inside targetPartnerIds"},
        {"N create: partner",
         Partner,
         Op::Create,
         "notifications",
         "newMessage0000000004",
         {},
         [](const People &p) {
             return ValueMap{{"title", "Moi"},
                             {"targetPartnerIds", ValueList{"linked"}},
                             {"isActive", true},
                             {"senderId", p.uid[Partner]},
                             {"createdAt", at(80)}};
         },
         false},
        {"N withdraw: owner", Owner, Op::Update, "notifications", "toLinked", {}, fixed({{"isActive", false}}), true},
        {"N change createdAt: owner",
         Owner,
         Op::Update,
         "notifications",
         "toLinked",
         {},
         fixed({{"createdAt", at(99)}}),
         false},
        {"N withdraw: partner",
         Partner,
         Op::Update,
         "notifications",
         "toLinked",
         {},
         fixed({{"isActive", false}}),
         false},
        {"N delete: owner", Owner, Op::Delete, "notifications", "toLinked", {}, {}, false},
        // EnterpriseApplications, EnterprisePages
        {"A query own: partner",
         Partner,
         Op::Query,
         "EnterpriseApplications",
         {},
         {eq("enterpriseId", kPartnerEnterprise)},
         {},
         true},
        {"A query another's: partner",
         Partner,
         Op::Query,
         "EnterpriseApplications",
         {},
         {eq("enterpriseId", kOutsiderEnterprise)},
         {},
         false},
        {"A query a partner's: operator's owner",
         Owner,
         Op::Query,
         "EnterpriseApplications",
         {},
         {eq("enterpriseId", kPartnerEnterprise)},
         {},
         true},
        {"A create for a linked enterprise: operator's owner",
         Owner,
         Op::Create,
         "EnterpriseApplications",
         "newApplication000001",
         {},
         fixed({{"enterpriseId", kPartnerEnterprise}, {"name", "Paie"}}),
         true},
        // The operator's people manage the applications of any enterprise,
        // linked by a partner record or not, on both backends.
        {"A create for an unlinked enterprise: operator's owner",
         Owner,
         Op::Create,
         "EnterpriseApplications",
         "newApplication000002",
         {},
         fixed({{"enterpriseId", kOutsiderEnterprise}, {"name", "Paie"}}),
         true},
        {"A create own: partner",
         Partner,
         Op::Create,
         "EnterpriseApplications",
         "newApplication000003",
         {},
         fixed({{"enterpriseId", kPartnerEnterprise}, {"name", "Moi"}}),
         false},
        {"A update name: operator's founder",
         Founder,
         Op::Update,
         "EnterpriseApplications",
         "appOfPartner",
         {},
         fixed({{"name", "Caisse 2"}}),
         true},
        {"A delete: outsider", Outsider, Op::Delete, "EnterpriseApplications", "appOfPartner", {}, {}, false},
        {"G query enterpriseId = E: owner",
         Owner,
         Op::Query,
         "EnterprisePages",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         true},
        {"G query the operator's: partner",
         Partner,
         Op::Query,
         "EnterprisePages",
         {},
         {eq("enterpriseId", kOperator)},
         {},
         false},
    };
    // Returned by reference to the static, so rows().at(i) stays valid for the whole run.
    return table;
}

// Placeholders of ids and filters that name a backend's own logins.
QString resolved(const QString &id, Who who, const People &p)
{
    // "self" becomes the asking account's own uid on whichever backend is running.
    if (id == QLatin1String("self"))
        return p.uid[who];
    if (id == QLatin1String("founder-uid"))
        return p.uid[Founder];
    // Real ids and the query placeholders pass through unchanged.
    return id;
}

Query queryOf(const Row &row, const People &p)
{
    // The row's filters come first, then at most one equality filter from a placeholder. A row
    // with neither queries the whole collection.
    Query q(row.collection);
    q.filters = row.filters;
    // The gate's look-ups name the caller (or, refused, another login).
    if (row.id == QLatin1String("owner-uid"))
        q.where("userId", p.uid[Owner]);
    else if (row.id == QLatin1String("own-uid"))
        q.where("userId", p.uid[row.who]);
    else if (row.id == QLatin1String("own-email"))
        q.where("email", p.email[row.who]);
    else if (row.id == QLatin1String("partner-uid"))
        q.where("partnerUid", p.uid[Partner]);
    return q;
}

// "allowed", "refused" or the failure that came instead.
QCoro::Task<QString> answerOf(const Row &row, const People &p, DocumentDatabase &db)
{
    // Placeholders are resolved for every operation. For queries the resulting id goes unused,
    // since queryOf reads row.id itself.
    const QString id = resolved(row.id, row.who, p);
    const QString collection = row.collection;
    try {
        switch (row.op) {
        case Op::Get: co_await db.get(collection, id); break;
        case Op::Query: {
            const Query q = queryOf(row, p);
            co_await db.query(q);
            break;
        }
        case Op::Create: {
            // Without an id, under one the database chooses.
            const ValueMap data = row.data(p);
            // An empty id means add, so the database picks the new document's id.
            if (id.isEmpty())
                co_await db.add(collection, data);
            else
                co_await db.set(collection, id, data);
            break;
        }
        case Op::Update: {
            ValueMap fields = row.data(p);
            // Every update also writes updatedAt at the same instant, so both backends judge a
            // write that includes that field.
            fields.insert(QStringLiteral("updatedAt"), at(1000));
            co_await db.update(collection, id, fields);
            break;
        }
        case Op::Delete: co_await db.remove(collection, id); break;
        }
    } catch (const Failure &f) {
        if (f.code() == QLatin1String("permission-denied"))
            co_return QStringLiteral("refused");
        co_return QStringLiteral("failed: %1 %2").arg(f.code(), f.message());
    }
    co_return QStringLiteral("allowed");
}

QCoro::Task<void> seed(DocumentDatabase &db, const People &p)
{
    // Each record is set in turn and awaited before the next.
    for (const auto &[collection, id, data] : world(p))
        co_await db.set(collection, id, data);
}

// The embedded default: local accounts and the policed database over a
// temporary data folder.
struct Embedded {
    // Provides the temporary folder, store, clock and raw database that the accounts and policed
    // database are built on.
    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<PolicedDatabase> policed;
    People people;
    // No login at first, so the first row always signs in.
    int signedIn = -1;

    Embedded()
    {
        // The outbox path sits inside the temporary folder, so nothing outside it is written.
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        // The Fast hash cost keeps the four sign-ups and the repeated sign-ins quick.
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        policed = std::make_unique<PolicedDatabase>(*t.database, *accounts, kOperator);
        // Each login signs up, its uid is recorded, and it signs out. Its password, "Secret-" plus
        // its Who value, is rebuilt in answer for the sign-in.
        for (int who = Owner; who <= Outsider; ++who) {
            people.email[who] = QStringLiteral("%1@brivane.test").arg(QLatin1String(kWhoNames[who]));
            await(accounts->signUp(people.email[who], QStringLiteral("Secret-%1").arg(who)));
            people.uid[who] = accounts->currentUser()->uid;
            await(accounts->signOut());
        }
    }

    QString answer(const Row &row)
    {
        // Signs in again only when the row's account differs from the current one, signing out
        // first if anyone is signed in.
        if (signedIn != row.who) {
            if (accounts->currentUser())
                await(accounts->signOut());
            await(accounts->signIn(people.email[row.who], QStringLiteral("Secret-%1").arg(int(row.who))));
            signedIn = row.who;
        }
        // Seeds through the raw database, so the reset is never refused by the policy the row is
        // testing.
        await(seed(*t.database, people));
        // The request itself goes through the policed database as the signed-in account.
        return await(answerOf(row, people, *policed));
    }
};

// The Firestore emulator with firestore.rules, one login per account.
struct Cloud {
    // The project is given the operator's enterprise id, as the policed database is on the
    // embedded side.
    EmulatorProject project{kOperator};
    People people;
    CloudAccount *account[4] = {};

    Cloud()
    {
        for (int who = Owner; who <= Outsider; ++who) {
            // Keeps a pointer to each account the project signs up. Its uid and e-mail are copied
            // into people for the data functions.
            account[who] = &project.signUp(QLatin1String(kWhoNames[who]));
            people.uid[who] = account[who]->uid;
            people.email[who] = account[who]->email;
        }
    }

    QString answer(const Row &row)
    {
        // Seeds through the admin database, which the rules do not check, before every row.
        await(seed(project.admin(), people));
        // The request goes through the asking account's own database, so the rules see that login.
        return await(answerOf(row, people, *account[row.who]->database));
    }
};

} // namespace

class TestAccessBackends : public QObject {
    Q_OBJECT
    std::unique_ptr<Embedded> m_embedded;
    std::unique_ptr<Cloud> m_cloud;
    // Counts the cloud rows that matched the table exactly.
    int m_agreeing = 0;
    // Counts the cloud rows that gave the opposite answer, as their cloudLimit states.
    int m_limits = 0;

private Q_SLOTS:
    void initTestCase()
    {
        m_embedded = std::make_unique<Embedded>();
        // The emulator backend is created only when emulators::missing() is empty. Otherwise the
        // reason is logged and every row's cloud half skips.
        if (emulators::missing().isEmpty())
            m_cloud = std::make_unique<Cloud>();
        else
            qInfo().noquote() << "The cloud half skips:" << emulators::missing();
    }

    void cleanupTestCase()
    {
        // Prints the total rows and how the cloud rows split between exact agreement and stated
        // limits. Both counts stay 0 when the cloud half skipped.
        qInfo().noquote() << QStringLiteral("%1 rows; on the cloud %2 answered as the table says, %3 rows answered "
                                            "otherwise by a stated limit of the rules")
                                 .arg(rows().size())
                                 .arg(m_agreeing)
                                 .arg(m_limits);
    }

    void table_data()
    {
        QTest::addColumn<int>("index");
        // Each row's name becomes the data tag and its index the value, so a failure reports the
        // row by name.
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows().at(i).name) << i;
    }

    void table()
    {
        QFETCH(int, index);
        const Row &row = rows().at(index);
        const QString expected = row.allowed ? QStringLiteral("allowed") : QStringLiteral("refused");
        // The embedded answer is compared first. A mismatch there ends the row before the cloud is
        // asked.
        QCOMPARE(m_embedded->answer(row), expected);
        // QSKIP comes after the embedded comparison, so that half still runs without the
        // emulators.
        if (!m_cloud)
            QSKIP(qPrintable(emulators::missing()));
        const QString cloud = m_cloud->answer(row);
        // A row with a stated limit passes only if the cloud gives the opposite of the table, and
        // then it counts as a limit instead of an agreement.
        if (row.cloudLimit) {
            const QString opposite = row.allowed ? QStringLiteral("refused") : QStringLiteral("allowed");
            QVERIFY2(cloud == opposite, qPrintable(QStringLiteral("the cloud answered %1 despite the limit (%2)")
                                                       .arg(cloud, QLatin1String(row.cloudLimit))));
            ++m_limits;
            return;
        }
        // Without a limit, the cloud must give exactly the table's answer. A failure other than a
        // refusal shows here with its code.
        QCOMPARE(cloud, expected);
        ++m_agreeing;
    }
};

QTEST_GUILESS_MAIN(TestAccessBackends)
#include "tst_access_backends.moc"
