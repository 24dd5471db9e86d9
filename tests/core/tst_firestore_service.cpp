// The data service over the embedded database: the enterprise lookups, the
// record operations and their failures, the partner links and the
// assistant's access preferences.
#include "backends/forwarding_database.h"
#include "services/firestore_service.h"
#include "support/database_decorator.h"
#include "support/record_fixtures.h"
#include "support/test_backends.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace {

// Collection names the service reads and writes; the database queries these names directly.
const QString kEnterprises = QStringLiteral("Entreprises");
const QString kUsers = QStringLiteral("Utilisateurs");
const QString kPartners = QStringLiteral("Partenaires");
const QString kExpenses = QStringLiteral("Depenses");
const QString kReports = QStringLiteral("Rapports");
// Fixed stamp for fixture enterprises. Tests compare updatedAt with clock.now() to see whether a
// write refreshed it.
const QString kOldStamp = QStringLiteral("2025-01-01T00:00:00.000");

// One document to seed: collection, id and fields. Data rows carry Docs lists that are put in
// order before the service is built.
struct Doc {
    QString collection;
    QString id;
    ValueMap data;
};
using Docs = QList<Doc>;
using Action = std::function<QString(FirestoreService &)>;
using Preferences = QMap<QString, bool>;

// Minimal enterprise document owned by userId. name is a Value so a row can store a number there
// and make the document unreadable.
ValueMap enterprise(const QString &userId, const Value &name)
{
    return ValueMap{{"userId", userId}, {"name", name}, {"createdAt", kOldStamp}, {"updatedAt", kOldStamp}};
}

// A salaried employee unless told (no share either way).
Employee person(const QString &id, const QString &name, bool member = false)
{
    return teamMember(id, name, std::nullopt, member);
}

// The array element the service stores for an employee; stored arrays are compared against these
// maps.
ValueMap element(const Employee &e) { return employeeElement(e); }

ValueList elementsOf(const ValueMap &enterpriseDoc) { return enterpriseDoc.value("employees").toList(); }

// A complete partner record of ent1. updatedAt equals createdAt, so toMap() gives a stable map to
// store and compare.
Partner partner(const QString &id, const QString &name)
{
    Partner p;
    p.id = id;
    p.enterpriseId = "ent1";
    p.name = name;
    p.company = name + " SARL";
    p.amount = 450000;
    p.createdAt = *DateTime::local(2025, 2, 1, 10, 0);
    p.updatedAt = p.createdAt;
    return p;
}

// Keeps the order the service returned, so comparing the lists checks the ordering too.
QStringList idsOf(const auto &records)
{
    QStringList ids;
    for (const auto &r : records)
        ids.append(r.id);
    return ids;
}

// Duplicate keys collapse in the map, which is why accessPreferences also compares sizes.
Preferences asMap(const AccessPreferences &prefs)
{
    Preferences out;
    for (const auto &p : prefs)
        out.insert(p.first, p.second);
    return out;
}

// A database whose queries on "Entreprises" fail with a given code, as a
// cloud database that refuses them would.
class RefusingDatabase : public ForwardingDatabase {
public:
    // Only query is overridden; get and every write pass through to the wrapped database
    // unchanged.
    RefusingDatabase(DocumentDatabase &inner, QString code) : ForwardingDatabase(inner), m_code(std::move(code)) {}

    QCoro::Task<QList<DocumentSnapshot>> query(Query q) override
    {
        // Only Entreprises queries are caught. With an empty code, the query answers with no
        // documents instead of failing.
        if (q.collection == kEnterprises)
            return refuse(m_code);
        return inner().query(q);
    }

private:
    // A coroutine, so the throw is stored in the task and raised when the caller awaits, not when
    // query is called.
    static QCoro::Task<QList<DocumentSnapshot>> refuse(QString code)
    {
        if (!code.isEmpty())
            throw Failure::database(code, QStringLiteral("Missing or insufficient permissions."));
        co_return {};
    }

    QString m_code;
};

// The embedded backends with the service, and an enterprise "ent1" owned by
// "owner" with an employee e1 and a founder f1. The founder "fdr" works in
// it through its profile; "owner2" owns "ent2", whose array is malformed;
// "nobody" has no enterprise.
struct Shop : TestBackends {
    // Built from the base's backends before the constructor body runs. The documents put below are
    // still seen, because the service reads at call time.
    FirestoreService service{backends};
    const Employee e1 = person("e1", "Awa Diop");
    const Employee f1 = person("f1", "Moussa Sarr", true);

    Shop()
    {
        ValueMap ent1 = enterprise("owner", "Brivane");
        ent1.insert("employees", ValueList{element(e1), element(f1)});
        put(kEnterprises, "ent1", ent1);
        put(kUsers, "owner", ValueMap{{"email", "owner@example.com"}, {"entrepriseId", "ent1"}, {"role", "partner"}});
        put(kUsers, "fdr", ValueMap{{"email", "fdr@example.com"}, {"entrepriseId", "ent1"}, {"role", "founder"}});
        ValueMap ent2 = enterprise("owner2", "Autre");
        // ent2's array holds a map whose fullName is a number and a bare text, so any operation
        // that converts ent2's staff fails.
        ent2.insert("employees", ValueList{ValueMap{{"id", "x"}, {"fullName", 12}}, "texte"});
        put(kEnterprises, "ent2", ent2);
    }

    // Service stamps are expected to equal this, since the test clock only moves when a test
    // advances it.
    QString nowIso() const { return clock.now().toIso8601(); }

    // Every document of the collections the service writes, for checking
    // that a failed operation wrote nothing.
    ValueMap everything()
    {
        ValueMap all;
        // All five collections the service writes. Comparing snapshots taken before and after
        // proves a failed call wrote nothing.
        for (const QString &c : {kEnterprises, kUsers, kPartners, kExpenses, kReports}) {
            // Reads the Shop's own database, not any wrapper a test installs, so the snapshot
            // works even while Entreprises queries are refused.
            for (const DocumentSnapshot &d : await(database->query(Query(c))))
                all.insert(c + "/" + d.id, d.data);
        }
        return all;
    }
};

} // namespace

// Registers the column types so QTest can carry them in data rows.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Docs)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Preferences)

class TestFirestoreService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Enterprise and lookups.
    void enterpriseLookup_data();
    void enterpriseLookup();
    void refusalEndsTheLookup_data();
    void refusalEndsTheLookup();
    void enterpriseConfigured_data();
    void enterpriseConfigured();
    void ownedCompanyWhileAPlaceWaits_data();
    void ownedCompanyWhileAPlaceWaits();
    void currentUserPartner_data();
    void currentUserPartner();
    void createEnterpriseForUser();
    void enterpriseInfoAndDocuments();
    void modifyEnterpriseDocuments();

    // Record operations.
    void employeeList_data();
    void employeeList();
    void failedWritesWriteNothing_data();
    void failedWritesWriteNothing();
    void employeeElements();
    void deleteEmployee();
    void recordPayment();
    void updatePartnerKeepsLinks_data();
    void updatePartnerKeepsLinks();
    void orderedLists_data();
    void orderedLists();
    void damagedPartnerDocumentIsLeftOut();
    void createPartner();
    void interleavedWritesBothSurvive();
    void staleCopiesOfOneEmployeeAllSurvive();
    void modifyEmployeeFailures();
    void failedReadReachesTheCaller_data();
    void failedReadReachesTheCaller();

    // Partner links and access preferences.
    void partnerForEnterprise_data();
    void partnerForEnterprise();
    void partnerLinkedEnterprises();
    void availablePartnerCompanies();
    void accessPreferences_data();
    void accessPreferences();
};

// ------------------------------------------------------------------ lookups

void TestFirestoreService::enterpriseLookup_data()
{
    QTest::addColumn<Docs>("docs");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected"); // empty: none

    // An enterprise owned by someone else, reachable by u1 only through a profile or a founder's
    // place.
    const Doc shop{kEnterprises, "ent", enterprise("boss", "Boutique")};
    // Founders' places waiting under an e-mail, taken by u1 with its code.
    const Doc pendingLower{kUsers, "awa@example.com",
                           ValueMap{{"email", "awa@example.com"}, {"entrepriseId", "ent"}, {"claimedUid", "u1"}}};

    // u1 owns "own" and its profile also names "ent". The owned document takes precedence.
    QTest::newRow("owner's document wins over its profile") << Docs{{kEnterprises, "own", enterprise("u1", "Mienne")},
                                                                    shop,
                                                                    {kUsers, "u1", ValueMap{{"entrepriseId", "ent"}}}}
                                                            << "u1"
                                                            << ""
                                                            << "own";
    QTest::newRow("founder through its profile")
        << Docs{shop, {kUsers, "u1", ValueMap{{"entrepriseId", "ent"}}}} << "u1"
        << ""
        << "ent";
    // A place stored under an arbitrary id, with the same e-mail case as the sign-in and claimed
    // by u1, leads to its enterprise.
    QTest::newRow("pending profile, e-mail of the same case")
        << Docs{shop,
                {kUsers, "p1", ValueMap{{"email", "Awa@Example.com"}, {"entrepriseId", "ent"}, {"claimedUid", "u1"}}}}
        << "u1"
        << "Awa@Example.com"
        << "ent";
    QTest::newRow("pending profile under the lower-cased e-mail")
        << Docs{shop,
                {kUsers, "awa@example.com",
                 ValueMap{{"email", "Awa@Example.com"}, {"entrepriseId", "ent"}, {"claimedUid", "u1"}}}}
        << "u1"
        << "awa@example.com"
        << "ent";
    // A place under the lower-cased address leads nowhere until claimedUid equals the signed-in
    // uid; a claim by u2 also gives none.
    QTest::newRow("pending profile not taken with its code")
        << Docs{shop, {kUsers, "awa@example.com", ValueMap{{"email", "Awa@Example.com"}, {"entrepriseId", "ent"}}}}
        << "u1"
        << "awa@example.com"
        << "";
    QTest::newRow("pending profile taken by another login")
        << Docs{shop,
                {kUsers, "awa@example.com",
                 ValueMap{{"email", "Awa@Example.com"}, {"entrepriseId", "ent"}, {"claimedUid", "u2"}}}}
        << "u1"
        << "awa@example.com"
        << "";
    // A place stored under another id, whose e-mail differs in case from the sign-in and which has
    // no claim, is not found.
    QTest::newRow("e-mail of another case, no pending key")
        << Docs{shop, {kUsers, "p1", ValueMap{{"email", "Awa@Example.com"}, {"entrepriseId", "ent"}}}} << "u1"
        << "awa@example.com"
        << "";
    // The profile names an enterprise that does not exist, so the lookup moves on to the e-mail
    // place.
    QTest::newRow("deleted enterprise, then the e-mail lookup")
        << Docs{shop, {kUsers, "u1", ValueMap{{"entrepriseId", "gone"}}}, pendingLower} << "u1"
        << "awa@example.com"
        << "ent";
    QTest::newRow("deleted enterprise and nothing else")
        << Docs{shop, {kUsers, "u1", ValueMap{{"entrepriseId", "gone"}}}} << "u1"
        << "awa@example.com"
        << "";
    // An unreadable owned enterprise ends the whole lookup with none, even though the profile and
    // the place would lead to "ent".
    QTest::newRow("owner's name is a number: none for the whole lookup")
        << Docs{{kEnterprises, "own", enterprise("u1", 42)},
                shop,
                {kUsers, "u1", ValueMap{{"entrepriseId", "ent"}}},
                pendingLower}
        << "u1"
        << "awa@example.com"
        << "";
    // An unreadable enterprise reached through the profile only skips that step, and the place
    // still leads to "ent".
    QTest::newRow("profile's enterprise unreadable: step skipped")
        << Docs{{kEnterprises, "bad", enterprise("boss", 42)},
                shop,
                {kUsers, "u1", ValueMap{{"entrepriseId", "bad"}}},
                pendingLower}
        << "u1"
        << "awa@example.com"
        << "ent";
    // A non-text entrepriseId is also skipped. An empty one with no e-mail gives none.
    QTest::newRow("entrepriseId not text: step skipped")
        << Docs{shop, {kUsers, "u1", ValueMap{{"entrepriseId", 7}}}, pendingLower} << "u1"
        << "awa@example.com"
        << "ent";
    QTest::newRow("empty entrepriseId") << Docs{shop, {kUsers, "u1", ValueMap{{"entrepriseId", ""}}}} << "u1"
                                        << ""
                                        << "";
    // Signed out, not even an enterprise with an empty userId matches.
    QTest::newRow("signed out") << Docs{{kEnterprises, "own", enterprise("", "Sans")}} << ""
                                << ""
                                << "";
    // A company made under the founder's address before the naming: once
    // the place is taken with the code, the place's enterprise opens.
    const Doc lookAlike{kEnterprises, "own", enterprise("u1", "Sahel Numérique")};
    // u1 owns "own", but a place claimed with the code overrides it. An unclaimed place, or one
    // claimed by u2, leaves "own" in force.
    QTest::newRow("owned company gives way to the place taken") << Docs{lookAlike, shop, pendingLower} << "u1"
                                                                << "awa@example.com"
                                                                << "ent";
    QTest::newRow("owned company, place not taken")
        << Docs{lookAlike,
                shop,
                {kUsers, "awa@example.com", ValueMap{{"email", "awa@example.com"}, {"entrepriseId", "ent"}}}}
        << "u1"
        << "awa@example.com"
        << "own";
    QTest::newRow("owned company, place taken by another login")
        << Docs{lookAlike,
                shop,
                {kUsers, "awa@example.com",
                 ValueMap{{"email", "awa@example.com"}, {"entrepriseId", "ent"}, {"claimedUid", "u2"}}}}
        << "u1"
        << "awa@example.com"
        << "own";
}

void TestFirestoreService::enterpriseLookup()
{
    QFETCH(Docs, docs);
    QFETCH(QString, uid);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    // A fresh backend per row. Documents go in before sign-in and before the service is built.
    TestBackends t;
    for (const Doc &d : docs)
        t.put(d.collection, d.id, d.data);
    if (!uid.isEmpty())
        t.accounts.signInAs(uid, email);
    FirestoreService service(t.backends);
    const auto found = await(service.getEnterpriseData());
    // Compares the id, then the whole record against EnterpriseData parsed from the stored
    // document.
    QCOMPARE(found ? found->id : QString(), expected);
    if (found)
        QCOMPARE(*found, EnterpriseData::fromMap(t.read(kEnterprises, expected), expected));
}

void TestFirestoreService::refusalEndsTheLookup_data()
{
    QTest::addColumn<QString>("code");
    // Whether the code should end the lookup (permission-denied) or only skip the owner query
    // (unavailable).
    QTest::addColumn<bool>("refused");
    QTest::newRow("permission-denied") << "permission-denied" << true;
    QTest::newRow("unavailable") << "unavailable" << false;
}

void TestFirestoreService::refusalEndsTheLookup()
{
    QFETCH(QString, code);
    QFETCH(bool, refused);
    Shop shop;
    // Wraps the Shop's database, so only this service sees the refused Entreprises queries.
    RefusingDatabase refusing(*shop.database, code);
    Backends backends = shop.backends;
    backends.database = &refusing;
    FirestoreService service(backends);
    // owner owns ent1 by userId, and its profile names ent1 too.
    shop.accounts.signInAs("owner", "owner@example.com");
    LogCapture log;

    if (refused) {
        try {
            await(service.getEnterpriseData());
            QFAIL("the refusal was not passed on");
        } catch (const Failure &f) {
            QCOMPARE(f.code(), code);
        }
        // hasEnterpriseConfigured throws too, instead of answering false.
        QVERIFY_THROWS_EXCEPTION(Failure, await(service.hasEnterpriseConfigured()));
        const ValueMap before = shop.everything();
        // The write fails with its own prefix followed by the refusal's message, and the snapshot
        // after it is unchanged.
        QCOMPARE(failureOf(service.updateEmployee(shop.e1)),
                 QStringLiteral("Failed to update employee: Missing or insufficient permissions."));
        QCOMPARE(shop.everything(), before);
    } else {
        // The owner lookup is skipped; the profile still leads to ent1.
        const auto found = await(service.getEnterpriseData());
        QCOMPARE(found ? found->id : QString(), QStringLiteral("ent1"));
        QVERIFY(await(service.hasEnterpriseConfigured()));
    }
    // In both branches the skipped owner query is logged with the refusal's message.
    QVERIFY(log.contains("Owner enterprise lookup skipped: Missing or insufficient permissions."));
}

void TestFirestoreService::enterpriseConfigured_data()
{
    QTest::addColumn<Value>("name"); // null: no enterprise at all
    QTest::addColumn<bool>("configured");
    QTest::newRow("no enterprise") << Value() << false;
    QTest::newRow("empty name") << Value("") << false;
    // Only an empty name counts as not configured; a single blank is not trimmed away.
    QTest::newRow("a single blank") << Value(" ") << true;
    QTest::newRow("a name") << Value("Brivane") << true;
}

void TestFirestoreService::enterpriseConfigured()
{
    QFETCH(Value, name);
    QFETCH(bool, configured);
    TestBackends t;
    if (!name.isNull())
        t.put(kEnterprises, "ent", enterprise("u1", name));
    t.accounts.signInAs("u1");
    FirestoreService service(t.backends);
    QCOMPARE(await(service.hasEnterpriseConfigured()), configured);
}

void TestFirestoreService::ownedCompanyWhileAPlaceWaits_data()
{
    QTest::addColumn<Docs>("docs");
    // verified is the third argument to signInAs. configured and closed are the two flags
    // checkEnterprise is expected to give.
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("closed"); // the place stays closed to the account, which is told
    // u1 owns "own", made under awa@example.com; the operator's "op" names
    // that address as a founder's place.
    const Doc own{kEnterprises, "own", enterprise("u1", "Sahel Numérique")};
    const Doc op{kEnterprises, "op", enterprise("boss", "Brivane")};
    // A founder's place for u1's address, keyed by the lower-cased e-mail with a 64-character
    // codeHash. claimedUid is added only when taken is true.
    const auto place = [](const QString &enterpriseId, bool taken) {
        ValueMap p{{"email", "Awa@Example.com"},
                   {"entrepriseId", enterpriseId},
                   {"role", "founder"},
                   {"pendingUid", true},
                   {"codeHash", QString(64, u'a')}};
        if (taken)
            p.insert("claimedUid", "u1");
        return Doc{kUsers, "awa@example.com", p};
    };
    QTest::newRow("no place") << Docs{own, op} << true << true << false;
    // While a place in another company waits, u1's own company does not count as configured,
    // whether or not the e-mail is proven.
    QTest::newRow("a place waits for the code") << Docs{own, op, place("op", false)} << true << false << false;
    QTest::newRow("a place waits for the proof") << Docs{own, op, place("op", false)} << false << false << false;
    // Once the place is claimed, or if it lies in the company u1 owns, the account is configured.
    QTest::newRow("the place is taken") << Docs{own, op, place("op", true)} << true << true << false;
    QTest::newRow("a place in the company it owns") << Docs{own, op, place("own", false)} << true << true << false;
    // A company with its own profile never takes the place (nor enters
    // through one it took): its company opens, and the account is told.
    const Doc ownProfile{kUsers, "u1", ValueMap{{"entrepriseId", "own"}, {"role", "partner"}}};
    // A profile naming u1's own company keeps it configured and marks the place closed, claimed or
    // not, proven or not.
    QTest::newRow("its own profile names its company")
        << Docs{own, op, place("op", false), ownProfile} << true << true << true;
    QTest::newRow("its own profile names its company, the place taken")
        << Docs{own, op, place("op", true), ownProfile} << true << true << true;
    QTest::newRow("its own profile names its company, unproved")
        << Docs{own, op, place("op", false), ownProfile} << false << true << true;
    // If the place is in the company the profile already names, nothing is closed.
    QTest::newRow("its own profile names the place's company")
        << Docs{own, op, place("own", false), ownProfile} << true << true << false;
}

void TestFirestoreService::ownedCompanyWhileAPlaceWaits()
{
    QFETCH(Docs, docs);
    QFETCH(bool, verified);
    QFETCH(bool, configured);
    QFETCH(bool, closed);
    TestBackends t;
    for (const Doc &d : docs)
        t.put(d.collection, d.id, d.data);
    t.accounts.signInAs("u1", "awa@example.com", verified);
    FirestoreService service(t.backends);
    const FirestoreService::EnterpriseCheck check = await(service.checkEnterprise());
    QCOMPARE(check.configured, configured);
    QCOMPARE(check.placeClosed, closed);
    // hasEnterpriseConfigured must agree with checkEnterprise's configured flag.
    QCOMPARE(await(service.hasEnterpriseConfigured()), configured);
}

void TestFirestoreService::currentUserPartner_data()
{
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<ValueMap>("profile");
    QTest::addColumn<bool>("partnerRecord");
    QTest::addColumn<bool>("hasEnterprise");
    QTest::addColumn<bool>("partner");

    // Role "partner" is enough on its own; role "founder" gives false despite a partner record and
    // an owned enterprise.
    QTest::newRow("role partner") << true << ValueMap{{"role", "partner"}} << false << false << true;
    QTest::newRow("role founder despite a partner record")
        << true << ValueMap{{"role", "founder"}} << true << true << false;
    // Without a role, a partner record naming u1 decides, but only if u1 also owns an enterprise.
    QTest::newRow("no role, partner record") << true << ValueMap{{"email", "u1@example.com"}} << true << true << true;
    QTest::newRow("no role, no partner record")
        << true << ValueMap{{"email", "u1@example.com"}} << false << true << false;
    QTest::newRow("no profile, partner record") << false << ValueMap{} << true << true << true;
    QTest::newRow("partner record but no enterprise") << false << ValueMap{} << true << false << false;
}

void TestFirestoreService::currentUserPartner()
{
    QFETCH(bool, hasProfile);
    QFETCH(ValueMap, profile);
    QFETCH(bool, partnerRecord);
    QFETCH(bool, hasEnterprise);
    QFETCH(bool, partner);
    TestBackends t;
    if (hasProfile)
        t.put(kUsers, "u1", profile);
    // A partner record under "operator" that names u1 through partnerUid.
    if (partnerRecord)
        t.put(kPartners, "p1", ValueMap{{"enterpriseId", "operator"}, {"partnerUid", "u1"}, {"name", "U1"}});
    if (hasEnterprise)
        t.put(kEnterprises, "ent", enterprise("u1", "Boutique"));
    FirestoreService service(t.backends);
    // Checked once before sign-in: signed out always answers false.
    QCOMPARE(await(service.isCurrentUserPartner()), false); // signed out
    t.accounts.signInAs("u1", "u1@example.com");
    QCOMPARE(await(service.isCurrentUserPartner()), partner);
}

void TestFirestoreService::createEnterpriseForUser()
{
    TestBackends t;
    // An existing profile with a display name and an older e-mail, to check that the profile is
    // merged rather than replaced.
    t.put(kUsers, "u9", ValueMap{{"displayName", "Awa"}, {"email", "ancienne@example.com"}});
    FirestoreService service(t.backends);
    QSignalSpy changed(&service, &FirestoreService::changed);
    // Padded, mixed-case input: the stored name is trimmed, and the e-mail is trimmed and
    // lower-cased.
    await(service.createEnterpriseForUser("u9", "  Awa@Example.COM ", "  Ma Boutique  "));
    QCOMPARE(changed.count(), 1);

    const auto owned = await(t.database->query(Query(kEnterprises).where("userId", "u9")));
    QCOMPARE(owned.size(), 1);
    const QString stamp = t.clock.now().toIso8601();
    // Every key is written: the optional ones as null, sector, modules and staff empty, and both
    // stamps set to the current clock.
    QCOMPARE(owned.first().data, (ValueMap{{"userId", "u9"},
                                           {"name", "Ma Boutique"},
                                           {"sector", ""},
                                           {"selectedModules", ValueList{}},
                                           {"createdAt", stamp},
                                           {"updatedAt", stamp},
                                           {"description", nullptr},
                                           {"slogan", nullptr},
                                           {"logoUrl", nullptr},
                                           {"brandingColors", nullptr},
                                           {"employees", ValueList{}}}));
    // The profile is merged into what was there.
    QCOMPARE(t.read(kUsers, "u9"), (ValueMap{{"displayName", "Awa"},
                                             {"email", "awa@example.com"},
                                             {"entrepriseId", owned.first().id},
                                             {"role", "partner"},
                                             {"createdAt", stamp}}));

    // Signed in with the new uid, the lookup finds the new enterprise as owner, and role "partner"
    // makes the account a partner.
    t.accounts.signInAs("u9", "awa@example.com");
    const auto found = await(service.getEnterpriseData());
    QCOMPARE(found ? found->id : QString(), owned.first().id);
    QVERIFY(await(service.isCurrentUserPartner()));
}

void TestFirestoreService::enterpriseInfoAndDocuments()
{
    TestBackends t;
    ValueMap stored = enterprise("owner", "Ancien nom");
    stored.insert("description", "Conseil");
    stored.insert("slogan", "Toujours");
    stored.insert("logoUrl", "https://img.example/logo.png");
    // brandingColors is stored as a string list; the comparisons below expect the same form back.
    stored.insert("brandingColors", QStringList{"#10B981"});
    stored.insert("documents", ValueList{ValueMap{{"id", "d0"}}});
    t.put(kEnterprises, "own", stored);
    t.accounts.signInAs("owner");
    FirestoreService service(t.backends);
    QSignalSpy changed(&service, &FirestoreService::changed);
    const QString stamp = t.clock.now().toIso8601();

    // Only the name given: every optional key stays as stored.
    await(service.updateEnterpriseInfo("Nouveau nom"));
    ValueMap expected = stored;
    expected.insert("name", "Nouveau nom");
    expected.insert("updatedAt", stamp);
    QCOMPARE(t.read(kEnterprises, "own"), expected);

    const DateTime founded = *DateTime::local(2020, 5, 4, 12, 0);
    // name "", description, two nullopts, colors and a founding date. nullopt keeps the stored
    // slogan and logo, and the empty name is stored as given.
    await(service.updateEnterpriseInfo("", QStringLiteral("Audit"), std::nullopt, std::nullopt,
                                       QStringList{"#000000", "#FFFFFF"}, founded));
    expected.insert("name", "");
    expected.insert("description", "Audit");
    expected.insert("brandingColors", QStringList{"#000000", "#FFFFFF"});
    // The founding date replaces createdAt. updatedAt stays at stamp because the clock has not
    // moved.
    expected.insert("createdAt", founded.toIso8601());
    QCOMPARE(t.read(kEnterprises, "own"), expected);
    QCOMPARE(changed.count(), 0); // the identity update does not announce

    // The documents are replaced as a whole and announced.
    t.clock.advanceMilliseconds(60000);
    const RecordList documents{ValueMap{{"id", "d1"}, {"name", "statuts.pdf"}}, ValueMap{{"id", "d2"}}};
    // The old "d0" list is replaced, not merged with the new one.
    await(service.updateEnterpriseDocuments("own", documents));
    expected.insert("documents", ValueList{documents.at(0), documents.at(1)});
    expected.insert("updatedAt", t.clock.now().toIso8601());
    QCOMPARE(t.read(kEnterprises, "own"), expected);
    QCOMPARE(changed.count(), 1);

    // Empty values are stored as such: a cleared field stays cleared.
    await(service.updateEnterpriseInfo("Nouveau nom", QString(), QString(), std::nullopt, QStringList()));
    const ValueMap cleared = t.read(kEnterprises, "own");
    QCOMPARE(cleared.value("description"), Value(QString()));
    QCOMPARE(cleared.value("slogan"), Value(QString()));
    QCOMPARE(cleared.value("brandingColors"), Value(ValueList()));
    QCOMPARE(cleared.value("logoUrl").toText(), QStringLiteral("https://img.example/logo.png"));
}

// The documents changed as stored, in one transaction: two changes made from
// the same stale copy both survive; a missing enterprise fails with the
// operation's name and writes nothing.
void TestFirestoreService::modifyEnterpriseDocuments()
{
    TestBackends t;
    t.put(kEnterprises, "own",
          ValueMap{{"userId", "owner"},
                   {"name", "Kora"},
                   {"documents", ValueList{ValueMap{{"name", "a"}, {"url", "u1"}}, QString("stray")}}});
    t.accounts.signInAs("owner");
    FirestoreService service(t.backends);
    QSignalSpy changed(&service, &FirestoreService::changed);
    // Makes a modifier that appends one named document. The service applies it to the list it
    // reads inside the transaction.
    auto append = [](QString name) {
        return std::function<RecordList(RecordList)>([name](RecordList list) {
            list.append(ValueMap{{"name", name}, {"url", name}});
            return list;
        });
    };
    // Both calls start before either is awaited, so both begin from the same stored list.
    auto first = service.modifyEnterpriseDocuments("own", append("b"));
    auto second = service.modifyEnterpriseDocuments("own", append("c"));
    await(std::move(first));
    await(std::move(second));
    const ValueMap stored = t.read(kEnterprises, "own");
    QStringList names;
    const Value documents = stored.value("documents");
    // listIf and mapIf are dereferenced directly, because the stored array is expected to hold
    // only maps after the write.
    for (const Value &v : *documents.listIf())
        names << v.mapIf()->value("name").toText();
    QCOMPARE(names, (QStringList{"a", "b", "c"})); // non-map elements are dropped
    QCOMPARE(stored.value("updatedAt").toText(), t.clock.now().toIso8601());
    QCOMPARE(changed.count(), 2);

    // A missing enterprise fails with the operation's prefix and sends no change signal.
    QVERIFY(
        failureOf(service.modifyEnterpriseDocuments("gone", append("d"))).startsWith("Failed to update documents: "));
    QCOMPARE(changed.count(), 2);
}

// ------------------------------------------------------- record operations

void TestFirestoreService::employeeList_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<ValueMap>("doc");
    QTest::addColumn<QStringList>("ids");

    // b loses createdAt to test how a missing date is read.
    const Employee a = person("a", "A"), b = person("b", "B");
    ValueMap noCreatedAt = element(b);
    noCreatedAt.remove("createdAt");
    QTest::newRow("no document") << false << ValueMap{} << QStringList{};
    QTest::newRow("no employees key") << true << ValueMap{{"name", "X"}} << QStringList{};
    // A null or missing staff array reads as no employees, not as a failure.
    QTest::newRow("employees null") << true << ValueMap{{"employees", nullptr}} << QStringList{};
    QTest::newRow("two sound elements") << true << ValueMap{{"employees", ValueList{element(a), element(b)}}}
                                        << QStringList{"a", "b"};
    // Read as every page reads it: a missing date is the time of reading.
    QTest::newRow("one element without createdAt")
        << true << ValueMap{{"employees", ValueList{element(a), noCreatedAt}}} << QStringList{"a", "b"};
    // An element that is not a map is dropped, and the rest are still returned.
    QTest::newRow("one element not a map")
        << true << ValueMap{{"employees", ValueList{element(a), "b"}}} << QStringList{"a"};
}

void TestFirestoreService::employeeList()
{
    QFETCH(bool, exists);
    QFETCH(ValueMap, doc);
    QFETCH(QStringList, ids);
    TestBackends t;
    if (exists)
        t.put(kEnterprises, "ent1", doc);
    FirestoreService service(t.backends);
    const QList<Employee> employees = await(service.getEmployees("ent1"));
    QCOMPARE(idsOf(employees), ids);
    // The first record must equal the one it was stored from, field for field.
    if (!employees.isEmpty())
        QCOMPARE(employees.first(), person("a", "A"));
}

void TestFirestoreService::failedWritesWriteNothing_data()
{
    QTest::addColumn<QString>("uid"); // empty: signed out
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("whole"); // the failure's whole text, else its beginning

    const DateTime day = *DateTime::local(2025, 3, 1);
    // Signed out, writes fail with "User not authenticated"; "nobody" has no enterprise, so its
    // writes fail with "Enterprise not found".
    QTest::newRow("add, signed out") << "" << Action([](FirestoreService &s) {
        return failureOf(s.addEmployee(person("n", "N")));
    }) << "Failed to add employee: User not authenticated"
                                     << true;
    QTest::newRow("add, no enterprise") << "nobody" << Action([](FirestoreService &s) {
        return failureOf(s.addEmployee(person("n", "N")));
    }) << "Failed to add employee: Enterprise not found"
                                        << true;
    // An id that no element has gives "Employee not found".
    QTest::newRow("update, unknown employee")
        << "owner" << Action([](FirestoreService &s) { return failureOf(s.updateEmployee(person("e99", "N"))); })
        << "Failed to update employee: Employee not found" << true;
    QTest::newRow("delete, no enterprise")
        << "nobody" << Action([](FirestoreService &s) { return failureOf(s.deleteEmployee("e1")); })
        << "Failed to delete employee: Enterprise not found" << true;
    // fdr reaches ent1 through its profile, yet a payment and an info update by fdr both answer
    // "Enterprise not found".
    QTest::newRow("payment by a founder who does not own the enterprise")
        << "fdr"
        << Action([day](FirestoreService &s) { return failureOf(s.recordPayment("f1", std::nullopt, day, 1000)); })
        << "Failed to record payment: Enterprise not found" << true;
    QTest::newRow("payment, unknown employee")
        << "owner"
        << Action([day](FirestoreService &s) { return failureOf(s.recordPayment("zz", std::nullopt, day, 1000)); })
        << "Failed to record payment: Employee not found" << true;
    // ent2's array cannot be converted, so only the prefix is fixed and the rest of the message is
    // left open.
    QTest::newRow("payment, array holding a text") << "owner2" << Action([day](FirestoreService &s) {
        return failureOf(s.recordPayment("x", std::nullopt, day, 1000));
    }) << "Failed to record payment: " << false;
    QTest::newRow("enterprise info by a founder")
        << "fdr" << Action([](FirestoreService &s) { return failureOf(s.updateEnterpriseInfo("Autre nom")); })
        << "Failed to update enterprise info: Enterprise not found" << true;
    QTest::newRow("enterprise info, signed out")
        << "" << Action([](FirestoreService &s) { return failureOf(s.updateEnterpriseInfo("Autre nom")); })
        << "Failed to update enterprise info: User not authenticated" << true;
    QTest::newRow("documents of a missing enterprise")
        << "owner" << Action([](FirestoreService &s) { return failureOf(s.updateEnterpriseDocuments("gone", {})); })
        << "Failed to update documents: " << false;
    // Partners and expenses that do not exist fail with their prefix followed by some message.
    QTest::newRow("partner that does not exist")
        << "owner" << Action([](FirestoreService &s) { return failureOf(s.updatePartner(partner("nope", "P"))); })
        << "Failed to update partner: " << false;
    QTest::newRow("expense that does not exist") << "owner" << Action([](FirestoreService &s) {
        Expense e;
        e.id = "nope";
        e.enterpriseId = "ent1";
        return failureOf(s.updateExpense(e));
    }) << "Failed to update expense: " << false;
}

void TestFirestoreService::failedWritesWriteNothing()
{
    QFETCH(QString, uid);
    QFETCH(Action, action);
    QFETCH(QString, failure);
    QFETCH(bool, whole);
    // Every row starts from the same Shop. An empty uid leaves the account signed out.
    Shop shop;
    if (!uid.isEmpty())
        shop.accounts.signInAs(uid);
    QSignalSpy changed(&shop.service, &FirestoreService::changed);
    const ValueMap before = shop.everything();

    const QString text = action(shop.service);
    if (whole)
        QCOMPARE(text, failure);
    else
        QVERIFY2(text.startsWith(failure) && text.size() > failure.size(), qPrintable(text));
    QCOMPARE(shop.everything(), before);
    QCOMPARE(changed.count(), 0);
}

void TestFirestoreService::employeeElements()
{
    Shop shop;
    // Replaces the staff with an old e1 carrying an extra key, a non-map element and f1, in that
    // order.
    ValueMap ent1 = shop.read(kEnterprises, "ent1");
    ValueMap oldE1 = element(shop.e1);
    oldE1.insert("legacy", "kept until the next update");
    ent1.insert("employees", ValueList{oldE1, "not a map", element(shop.f1)});
    shop.put(kEnterprises, "ent1", ent1);
    shop.accounts.signInAs("owner");
    QSignalSpy changed(&shop.service, &FirestoreService::changed);

    Employee added = person("e3", "Bintou Ba");
    added.documents = {ValueMap{{"id", "d9"}}};
    // The added employee carries documents, but the stored element is expected to have none.
    await(shop.service.addEmployee(added));
    ValueMap stored = shop.read(kEnterprises, "ent1");
    ValueList elements = elementsOf(stored);
    // Elements that are not maps are dropped on the way back; the new one
    // comes last, "id" first and no "documents" yet.
    QCOMPARE(elements.size(), 3);
    QCOMPARE(elements.last().toMap(), element(added));
    QCOMPARE(elements.last().toMap().keys().first(), QStringLiteral("id"));
    QVERIFY(!elements.last().toMap().contains("documents"));
    QCOMPARE(stored.value("updatedAt"), Value(shop.nowIso()));

    // Changes only fullName and documents on a copy of e1.
    Employee renamed = shop.e1.copyWith({.fullName = QStringLiteral("Awa Ndiaye"),
                                         .documents = RecordList{ValueMap{{"id", "d1"}, {"name", "contrat.pdf"}}}});
    await(shop.service.updateEmployee(renamed));
    elements = elementsOf(shop.read(kEnterprises, "ent1"));
    const ValueMap updated = elements.first().toMap();
    // The rewritten element has exactly these keys in this order: the extra "legacy" key is gone
    // and "documents" is now present.
    QCOMPARE(updated.keys(),
             (QStringList{"id", "enterpriseId", "fullName", "contact", "email", "position", "monthlySalary",
                          "sharePercentage", "isMember", "isAnnualSalary", "employmentStartDate", "payments",
                          "description", "website", "profilePhoto", "documents", "createdAt", "updatedAt"}));
    QCOMPARE(updated.value("fullName"), Value("Awa Ndiaye"));
    // One change signal per write.
    QCOMPARE(changed.count(), 2);

    // Read back as records, in the order of addition, documents included.
    const QList<Employee> employees = await(shop.service.getEmployees("ent1"));
    // The non-map element is gone, and the others keep their order of addition.
    QCOMPARE(idsOf(employees), (QStringList{"e1", "f1", "e3"}));
    QCOMPARE(employees.first(), renamed);
}

void TestFirestoreService::deleteEmployee()
{
    Shop shop;
    ValueMap ent1 = shop.read(kEnterprises, "ent1");
    // e1 appears twice; deleting e1 must remove both copies.
    ent1.insert("employees", ValueList{element(shop.e1), element(shop.f1), element(shop.e1)});
    shop.put(kEnterprises, "ent1", ent1);
    shop.accounts.signInAs("owner");
    QSignalSpy changed(&shop.service, &FirestoreService::changed);

    await(shop.service.deleteEmployee("e1"));
    QCOMPARE(elementsOf(shop.read(kEnterprises, "ent1")), (ValueList{element(shop.f1)}));
    QCOMPARE(changed.count(), 1);

    // An id that no element has still rewrites the array and the date.
    shop.clock.advanceMilliseconds(3600 * 1000);
    // Runs an hour later, so the refreshed updatedAt differs from the first delete's.
    await(shop.service.deleteEmployee("zz"));
    const ValueMap stored = shop.read(kEnterprises, "ent1");
    QCOMPARE(elementsOf(stored), (ValueList{element(shop.f1)}));
    QCOMPARE(stored.value("updatedAt"), Value(shop.nowIso()));
    QCOMPARE(changed.count(), 2);
}

void TestFirestoreService::recordPayment()
{
    Shop shop;
    ValueMap ent1 = shop.read(kEnterprises, "ent1");
    ValueMap founder = element(shop.f1);
    // f1 already has one payment, which must stay first.
    founder.insert("payments", ValueList{ValueMap{{"id", "old"}, {"amount", -1000.0}}});
    ent1.insert("employees", ValueList{element(shop.e1), founder});
    shop.put(kEnterprises, "ent1", ent1);
    shop.accounts.signInAs("owner");
    QSignalSpy changed(&shop.service, &FirestoreService::changed);

    const DateTime day = *DateTime::local(2025, 3, 1);
    await(shop.service.recordPayment("f1", QStringLiteral("Avance"), day, 25000));
    const ValueMap stored = shop.read(kEnterprises, "ent1");
    const ValueList elements = elementsOf(stored);
    QCOMPARE(elements.first().toMap(), element(shop.e1));
    const ValueMap paid = elements.at(1).toMap();
    const ValueList payments = paid.value("payments").toList();
    QCOMPARE(payments.size(), 2);
    QCOMPARE(payments.first().toMap().value("id"), Value("old"));
    const ValueMap payment = payments.last().toMap();
    // The payment id is the clock's milliseconds as text, and the amount is stored negated: 25000
    // becomes -25000.0, a double.
    QCOMPARE(payment, (ValueMap{{"id", QString::number(shop.clock.now().millisecondsSinceEpoch())},
                                {"amount", -25000.0},
                                {"notes", "Avance"},
                                {"isManual", true},
                                {"paymentDate", day.toIso8601()},
                                {"createdAt", shop.nowIso()}}));
    QVERIFY(payment.value("amount").isDouble());
    // Both the employee element's updatedAt and the enterprise's are set to now.
    QCOMPARE(paid.value("updatedAt"), Value(shop.nowIso()));
    QCOMPARE(stored.value("updatedAt"), Value(shop.nowIso()));
    QCOMPARE(changed.count(), 1);

    // With no notes, the "notes" key is still written, holding null.
    await(shop.service.recordPayment("f1", std::nullopt, day, 5000));
    const ValueMap second =
        elementsOf(shop.read(kEnterprises, "ent1")).at(1).toMap().value("payments").toList().last().toMap();
    QVERIFY(second.contains("notes") && second.value("notes").isNull());
}

void TestFirestoreService::updatePartnerKeepsLinks_data()
{
    QTest::addColumn<Value>("storedEnterprise");
    QTest::addColumn<Value>("storedUid");
    QTest::addColumn<QString>("givenEnterprise"); // empty: none
    QTest::addColumn<QString>("givenUid");
    QTest::addColumn<Value>("writtenEnterprise");
    QTest::addColumn<Value>("writtenUid");

    // Each link is kept from storage only when the record leaves it out; a link the record gives
    // replaces the stored one.
    QTest::newRow("links lost by the record are kept") << Value("pe1") << Value("pu1") << ""
                                                       << "" << Value("pe1") << Value("pu1");
    QTest::newRow("the record's own links win") << Value("pe1") << Value("pu1") << "pe2"
                                                << "pu2" << Value("pe2") << Value("pu2");
    QTest::newRow("only the login lost") << Value("pe1") << Value("pu1") << "pe2"
                                         << "" << Value("pe2") << Value("pu1");
    // Nothing stored and nothing given: both links are written as null.
    QTest::newRow("nothing stored, nothing given") << Value() << Value() << ""
                                                   << "" << Value() << Value();
}

void TestFirestoreService::updatePartnerKeepsLinks()
{
    QFETCH(Value, storedEnterprise);
    QFETCH(Value, storedUid);
    QFETCH(QString, givenEnterprise);
    QFETCH(QString, givenUid);
    QFETCH(Value, writtenEnterprise);
    QFETCH(Value, writtenUid);
    Shop shop;
    ValueMap stored = partner("p1", "Ancien").toMap();
    stored.insert("partnerEnterpriseId", storedEnterprise);
    stored.insert("partnerUid", storedUid);
    shop.put(kPartners, "p1", stored);
    QSignalSpy changed(&shop.service, &FirestoreService::changed);
    LogCapture log;

    // The new record has no links unless the row gives one.
    Partner p = partner("p1", "Nouveau");
    if (!givenEnterprise.isEmpty())
        p.partnerEnterpriseId = givenEnterprise;
    if (!givenUid.isEmpty())
        p.partnerUid = givenUid;
    await(shop.service.updatePartner(p));

    ValueMap expected = p.toMap();
    expected.insert("partnerEnterpriseId", writtenEnterprise);
    expected.insert("partnerUid", writtenUid);
    QCOMPARE(shop.read(kPartners, "p1"), expected);
    QCOMPARE(changed.count(), 1);
    // The log line shows null links as "null".
    const auto shown = [](const Value &v) { return v.isNull() ? QStringLiteral("null") : v.toText(); };
    const QString line = QStringLiteral("[PARTNER_WRITE] update p1: partnerEnterpriseId=%1, partnerUid=%2")
                             .arg(shown(writtenEnterprise), shown(writtenUid));
    QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));
}

void TestFirestoreService::orderedLists_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("orderField");
    QTest::addColumn<ValueMap>("base");
    QTest::addColumn<ValueMap>("malformed"); // empty: none stored
    QTest::addColumn<QStringList>("ids");

    const ValueMap partnerBase{{"enterpriseId", "ent1"}, {"name", "P"}, {"amount", 1000}};
    const ValueMap expenseBase{{"enterpriseId", "ent1"}, {"amount", 500}, {"description", "Loyer"}};
    const ValueMap reportBase{{"enterpriseId", "ent1"},
                              {"name", "T1"},
                              {"startDate", "2024-01-01T00:00:00.000"},
                              {"endDate", "2024-03-31T00:00:00.000"},
                              {"updatedAt", "2024-04-01T00:00:00.000"}};
    // Each malformed variant has a text amount or no name, and carries a date so it would
    // otherwise appear in the ordered list.
    ValueMap badPartner = partnerBase, badExpense = expenseBase, badReport = reportBase;
    badPartner.insert("amount", "mille");
    badPartner.insert("createdAt", "2024-02-15T00:00:00.000");
    badExpense.insert("amount", "cinq cents");
    badExpense.insert("expenseDate", "2024-02-15T00:00:00.000");
    badReport.remove("name");
    badReport.insert("createdAt", "2024-02-15T00:00:00.000");

    // Newest first by the stored date: x2 has the latest, x1 the earliest. x4 belongs to ent2 and
    // x5 has no date, so both are left out.
    const QStringList newestFirst{"x2", "x3", "x1"};
    // A partner record without the date is listed too, first as it reads as
    // made now: nobody could see it to delete it otherwise.
    const QStringList everyPartner{"x5", "x2", "x3", "x1"};
    QTest::newRow("partners") << kPartners << "createdAt" << partnerBase << ValueMap{} << everyPartner;
    QTest::newRow("expenses") << kExpenses << "expenseDate" << expenseBase << ValueMap{} << newestFirst;
    QTest::newRow("reports") << kReports << "createdAt" << reportBase << ValueMap{} << newestFirst;
    // A malformed document is left out and logged; the others come back.
    QTest::newRow("partners, one amount as text")
        << kPartners << "createdAt" << partnerBase << badPartner << everyPartner;
    QTest::newRow("expenses, one amount as text")
        << kExpenses << "expenseDate" << expenseBase << badExpense << newestFirst;
    QTest::newRow("reports, one without a name") << kReports << "createdAt" << reportBase << badReport << newestFirst;
}

void TestFirestoreService::orderedLists()
{
    QFETCH(QString, collection);
    QFETCH(QString, orderField);
    QFETCH(ValueMap, base);
    QFETCH(ValueMap, malformed);
    QFETCH(QStringList, ids);
    Shop shop;
    // An empty date leaves the ordered field out of the stored document.
    const auto store = [&](const QString &id, const QString &enterpriseId, const QString &date) {
        ValueMap m = base;
        m.insert("enterpriseId", enterpriseId);
        if (!date.isEmpty())
            m.insert(orderField, date);
        shop.put(collection, id, m);
    };
    store("x1", "ent1", "2024-01-01T00:00:00.000");
    store("x2", "ent1", "2024-03-01T00:00:00.000");
    store("x3", "ent1", "2024-02-01T00:00:00.000");
    store("x4", "ent2", "2024-12-01T00:00:00.000");
    store("x5", "ent1", ""); // without the ordered field
    if (!malformed.isEmpty())
        shop.put(collection, "x6", malformed);

    LogCapture log;
    QStringList got;
    if (collection == kPartners)
        got = idsOf(await(shop.service.getPartners("ent1")));
    else if (collection == kExpenses)
        got = idsOf(await(shop.service.getExpenses("ent1")));
    else
        got = idsOf(await(shop.service.getReports("ent1")));
    QCOMPARE(got, ids);
    // The left-out document's path is logged exactly when a malformed one was stored.
    QCOMPARE(log.contains(collection + QStringLiteral("/x6")), !malformed.isEmpty());
}

void TestFirestoreService::damagedPartnerDocumentIsLeftOut()
{
    Shop shop;
    // Five partners, with creation days 1 to 5.
    for (int i = 1; i <= 5; ++i) {
        Partner p = partner(QStringLiteral("p%1").arg(i), QStringLiteral("Kora %1").arg(i));
        p.createdAt = *DateTime::local(2025, 1, i);
        shop.put(kPartners, p.id, p.toMap());
    }
    // The stored bytes of one document lose their last seven bytes.
    shop.store->runAndWait<void>([&] {
        // Cuts the last seven bytes of p3's stored data so it can no longer be parsed.
        QSqlQuery cut = shop.store->prepare(QStringLiteral(
            "UPDATE documents SET data = substr(data, 1, length(data) - 7) WHERE collection = ? AND id = ?"));
        cut.addBindValue(kPartners);
        cut.addBindValue(QStringLiteral("p3"));
        shop.store->exec(cut);
    });
    LogCapture log;
    // p3 is left out and logged; the others come back newest first.
    QCOMPARE(idsOf(await(shop.service.getPartners("ent1"))), (QStringList{"p5", "p4", "p2", "p1"}));
    QVERIFY2(log.contains(QStringLiteral("Partenaires/p3")), qPrintable(log.lines().join('\n')));
    // Read alone, it fails rather than look like a missing document.
    QVERIFY(!failureOf(shop.database->get(kPartners, "p3")).isEmpty());
}

void TestFirestoreService::createPartner()
{
    Shop shop;
    QSignalSpy changed(&shop.service, &FirestoreService::changed);
    // The id "ignored" is not used: the partner gets a new 20-character id, and nothing is stored
    // under "ignored".
    Partner p = partner("ignored", "Kora");
    p.partnerUid = "pu1";
    const QString id = await(shop.service.createPartner(p));
    QCOMPARE(id.size(), 20);
    QVERIFY(!await(shop.database->get(kPartners, "ignored")).exists);
    const ValueMap stored = shop.read(kPartners, id);
    // The stored map has 32 keys and no "id", and equals toMap() of the record.
    QCOMPARE(stored.size(), 32);
    QVERIFY(!stored.contains("id"));
    QCOMPARE(stored, p.toMap());
    QCOMPARE(changed.count(), 1);
    p.id = id;
    // Read back with the new id, the record equals what was given.
    QCOMPARE(await(shop.service.getPartners("ent1")), QList<Partner>{p});
}

void TestFirestoreService::interleavedWritesBothSurvive()
{
    Shop shop;
    shop.accounts.signInAs("owner");
    QSignalSpy changed(&shop.service, &FirestoreService::changed);

    // Both start before either has written.
    auto first = shop.service.updateEmployee(shop.e1.copyWith({.fullName = QStringLiteral("Awa Ndiaye")}));
    auto second = shop.service.updateEmployee(shop.f1.copyWith({.position = QStringLiteral("Gérant")}));
    // If either call wrote back the array it read at the start, the other's change would be lost;
    // the checks below require both.
    await(std::move(first));
    await(std::move(second));
    QList<Employee> employees = await(shop.service.getEmployees("ent1"));
    QCOMPARE(idsOf(employees), (QStringList{"e1", "f1"}));
    QCOMPARE(employees.at(0).fullName, QStringLiteral("Awa Ndiaye"));
    QCOMPARE(employees.at(1).position, std::optional<QString>(QStringLiteral("Gérant")));
    QCOMPARE(changed.count(), 2);

    // A payout racing an update of another employee.
    auto payout = shop.service.recordPayment("f1", std::nullopt, *DateTime::local(2025, 3, 1), 25000);
    // A payment on f1 racing an update of e1's contact.
    auto update =
        shop.service.updateEmployee(employees.at(0).copyWith({.contact = QStringLiteral("+221 70 111 11 11")}));
    await(std::move(payout));
    await(std::move(update));
    employees = await(shop.service.getEmployees("ent1"));
    QCOMPARE(employees.at(0).contact, QStringLiteral("+221 70 111 11 11"));
    QCOMPARE(employees.at(1).payments.size(), 1);
    // f1's position from the earlier step must survive this race too.
    QCOMPARE(employees.at(1).position, std::optional<QString>(QStringLiteral("Gérant")));
}

void TestFirestoreService::staleCopiesOfOneEmployeeAllSurvive()
{
    Shop shop;
    shop.accounts.signInAs("owner");
    QSignalSpy changed(&shop.service, &FirestoreService::changed);
    // Each modifier appends one payment whose id comes from its amount.
    const auto payoutOf = [](double amount) {
        return std::function<Employee(Employee)>([amount](Employee e) {
            e.payments.append(ValueMap{{"id", QString::number(amount)}, {"amount", -amount}, {"isManual", true}});
            return e;
        });
    };
    const std::function<Employee(Employee)> rename = [](Employee e) {
        e.position = QStringLiteral("Directeur");
        return e;
    };
    // All three start from the copy each caller loaded before any write.
    auto first = shop.service.modifyEmployee("f1", payoutOf(10000));
    auto second = shop.service.modifyEmployee("f1", payoutOf(20000));
    auto third = shop.service.modifyEmployee("f1", rename);
    // recordPayment races the three modifyEmployee calls on the same employee.
    auto fourth = shop.service.recordPayment("f1", QStringLiteral("avance"), *DateTime::local(2025, 3, 1), 5000);
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));
    await(std::move(fourth));

    const QList<Employee> employees = await(shop.service.getEmployees("ent1"));
    const Employee f1 = employees.at(1);
    QCOMPARE(f1.position, std::optional<QString>(QStringLiteral("Directeur")));
    QStringList amounts;
    for (const ValueMap &p : f1.payments)
        amounts.append(QString::number(p.value("amount").toNumber()));
    // Sorted because the order in which the calls complete is not checked.
    amounts.sort();
    // The sort compares text: "-10000" < "-20000" < "-5000".
    QCOMPARE(amounts, (QStringList{"-10000", "-20000", "-5000"}));
    QCOMPARE(employees.at(0), shop.e1); // the other employee is untouched
    QCOMPARE(changed.count(), 4);

    // Keys the record does not know stay in the element; "documents" joins.
    ValueMap ent = shop.read(kEnterprises, "ent1");
    ValueList elements = elementsOf(ent);
    ValueMap e1 = elements.at(0).toMap();
    // A key the Employee record does not know.
    e1.insert("badge", "A-12");
    elements[0] = e1;
    ent.insert("employees", elements);
    shop.put(kEnterprises, "ent1", ent);
    await(shop.service.modifyEmployee("e1", rename));
    const ValueMap written = elementsOf(shop.read(kEnterprises, "ent1")).at(0).toMap();
    QCOMPARE(written.value("badge"), Value("A-12"));
    QCOMPARE(written.value("position"), Value("Directeur"));
    // modifyEmployee keeps the unknown key and adds "documents", while updateEmployee, as tested
    // earlier, dropped "legacy".
    QVERIFY(written.contains("documents"));
}

void TestFirestoreService::modifyEmployeeFailures()
{
    Shop shop;
    QSignalSpy changed(&shop.service, &FirestoreService::changed);
    const std::function<Employee(Employee)> same = [](Employee e) { return e; };
    // Signed out, then an unknown id, then an array that cannot be converted: each fails with the
    // update prefix.
    QCOMPARE(failureOf(shop.service.modifyEmployee("e1", same)),
             QStringLiteral("Failed to update employee: User not authenticated"));
    shop.accounts.signInAs("owner");
    QCOMPARE(failureOf(shop.service.modifyEmployee("nope", same)),
             QStringLiteral("Failed to update employee: Employee not found"));
    shop.accounts.signInAs("owner2"); // its array holds an element that does not convert
    const ValueMap before = shop.everything();
    QVERIFY(
        failureOf(shop.service.modifyEmployee("x", same)).startsWith(QStringLiteral("Failed to update employee: ")));
    QCOMPARE(shop.everything(), before);
    QCOMPARE(changed.count(), 0);
}

void TestFirestoreService::failedReadReachesTheCaller_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<Action>("read");
    QTest::addColumn<QString>("prefix");

    // The employees are read from the enterprise document, so refusing Entreprises fails this
    // read.
    QTest::newRow("employees") << kEnterprises
                               << Action([](FirestoreService &s) { return failureOf(s.getEmployees("ent1")); })
                               << "Failed to get employees: ";
    QTest::newRow("partners") << kPartners
                              << Action([](FirestoreService &s) { return failureOf(s.getPartners("ent1")); })
                              << "Failed to get partners: ";
    QTest::newRow("expenses") << kExpenses
                              << Action([](FirestoreService &s) { return failureOf(s.getExpenses("ent1")); })
                              << "Failed to get expenses: ";
    QTest::newRow("reports") << kReports << Action([](FirestoreService &s) { return failureOf(s.getReports("ent1")); })
                             << "Failed to get reports: ";
}

void TestFirestoreService::failedReadReachesTheCaller()
{
    QFETCH(QString, collection);
    QFETCH(Action, read);
    QFETCH(QString, prefix);
    Shop shop;
    // Wraps the Shop's database. refusalFor picks the failure, if any, for each collection.
    DatabaseDecorator db(*shop.database);
    db.refusalFor = [collection](const QString &c) {
        return c == collection ? std::optional<Failure>(Failure::database("unavailable", "The service is unavailable."))
                               : std::nullopt;
    };
    // The swap happens before the service is built, so the service reads through the decorator.
    shop.backends.database = &db;
    FirestoreService service(shop.backends);
    QCOMPARE(read(service), prefix + QStringLiteral("The service is unavailable."));
    // With no refusal, the same read succeeds and failureOf gives an empty text.
    db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    QCOMPARE(read(service), QString());

    // A staff array that is not a list cannot give any employee: a failure,
    // not an empty staff.
    if (collection == kEnterprises) {
        ValueMap ent1 = shop.read(kEnterprises, "ent1");
        // A staff array stored as text, so the read is expected to fail with its prefix.
        ent1.insert("employees", "texte");
        shop.put(kEnterprises, "ent1", ent1);
        QVERIFY(read(service).startsWith(prefix));
    }
}

// ------------------------------------------------------------ partner links

void TestFirestoreService::partnerForEnterprise_data()
{
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<ValueMap>("profile");
    QTest::addColumn<ValueMap>("partnerDoc"); // empty: none stored
    QTest::addColumn<QString>("expected");    // empty: none
    QTest::addColumn<QString>("logLine");

    // A partner record under "operator" that links to ent9.
    const ValueMap linked{{"enterpriseId", "operator"}, {"partnerEnterpriseId", "ent9"}, {"name", "Kora"}};
    ValueMap unreadable = linked;
    unreadable.insert("amount", "mille");
    // A profile whose entrepriseId is the looked-up ent9.
    const ValueMap mine{{"role", "partner"}, {"entrepriseId", "ent9"}};

    // A profile naming another enterprise, or no profile at all, gives none. Each case logs why.
    QTest::newRow("profile of another enterprise")
        << true << ValueMap{{"entrepriseId", "ent1"}} << linked << ""
        << "[PARTNER_CONFIG] user enterprise does not match loaded enterprise";
    QTest::newRow("no profile") << false << ValueMap{} << linked << ""
                                << "[PARTNER_CONFIG] user profile: exists=false, role=null, entrepriseId=null";
    QTest::newRow("matching profile") << true << mine << linked << "pp"
                                      << "[PARTNER_CONFIG] lookup by current user enterprise matched: pp";
    QTest::newRow("matching profile, no partner document")
        << true << mine << ValueMap{} << ""
        << "[PARTNER_CONFIG] no partner document linked to current user enterprise";
    // A matching but unreadable partner document is passed over and logged, giving none.
    QTest::newRow("partner document unreadable") << true << mine << unreadable << ""
                                                 << "[PARTNER_CONFIG] unreadable partner document passed over: pp";
}

void TestFirestoreService::partnerForEnterprise()
{
    QFETCH(bool, hasProfile);
    QFETCH(ValueMap, profile);
    QFETCH(ValueMap, partnerDoc);
    QFETCH(QString, expected);
    QFETCH(QString, logLine);
    TestBackends t;
    if (hasProfile)
        t.put(kUsers, "u1", profile);
    if (!partnerDoc.isEmpty())
        t.put(kPartners, "pp", partnerDoc);
    // Signed in with a uid only.
    t.accounts.signInAs("u1");
    FirestoreService service(t.backends);
    LogCapture log;
    const auto found = await(service.getPartnerForEnterprise("ent9"));
    QCOMPARE(found ? found->id : QString(), expected);
    if (found)
        QCOMPARE(found->name, QStringLiteral("Kora"));
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    // Every row first logs the lookup with the enterprise id and uid.
    QVERIFY(log.contains("[PARTNER_CONFIG] lookup: enterpriseId=ent9, uid=u1"));
}

void TestFirestoreService::partnerLinkedEnterprises()
{
    TestBackends t;
    // Links to this enterprise id are left out of the result.
    t.backends.settings.operatorEnterpriseId = "operator";
    // A partner under manager, default ent1, linking to target. A null target stores no key at
    // all.
    const auto link = [&](const QString &id, const Value &target, const QString &manager = "ent1") {
        ValueMap m{{"enterpriseId", manager}, {"name", id}};
        if (!target.isNull())
            m.insert("partnerEnterpriseId", target);
        t.put(kPartners, id, m);
    };
    // entB is linked twice but listed once. Links to the operator, to "", to nothing and to "gone"
    // are left out. entC is listed even though its link is under another manager.
    link("p1", "entB");
    link("p2", "entA");
    link("p3", "entB");
    link("p4", "operator");
    link("p5", "");
    link("p6", Value());
    link("p7", "gone");
    link("p8", "entC", "another-manager");
    t.put(kEnterprises, "entA", enterprise("a", "alpha"));
    t.put(kEnterprises, "entB", enterprise("b", "Zeta"));
    t.put(kEnterprises, "entC", enterprise("c", "Beta"));
    t.put(kEnterprises, "operator", enterprise("o", "Opérateur"));
    t.accounts.signInAs("u1");
    FirestoreService service(t.backends);

    const QList<EnterpriseData> linked = await(service.getPartnerLinkedEnterprises());
    // Names compared as plain text, capitals first: Beta, then Zeta, then alpha.
    QCOMPARE(idsOf(linked), (QStringList{"entC", "entB", "entA"})); // Beta, Zeta, alpha

    // A linked enterprise that cannot be read fails the whole call.
    link("p9", "entD");
    t.put(kEnterprises, "entD", enterprise("d", 42));
    // An unreadable linked enterprise fails the whole call.
    QVERIFY(!failureOf(service.getPartnerLinkedEnterprises()).isEmpty());
}

void TestFirestoreService::availablePartnerCompanies()
{
    TestBackends t;
    const auto company = [&](const QString &id, const ValueMap &data) { t.put(kEnterprises, id, data); };
    // Left out: "me" is the caller's own, "ex" is in the exclusion list, two have no owner, one
    // owner has no profile, and "blank" has a name that is empty after trimming.
    company("me", enterprise("u1", "Moi"));
    company("ex", enterprise("u2", "Exclue"));
    company("noUser", ValueMap{{"name", "Sans propriétaire"}});
    company("emptyUser", enterprise("", "Vide"));
    company("noProfile", enterprise("ghost", "Fantôme"));
    company("blank", enterprise("u3", "   "));
    ValueMap z = enterprise("u3", "  zèbre ");
    z.insert("sector", " Tech ");
    z.insert("logoUrl", "https://img.example/z.png");
    z.insert("createdAt", "2024-02-01T10:00:00.000");
    company("z", z);
    ValueMap a = enterprise("u4", "alpha");
    // A database timestamp createdAt is not read, so the record's createdAt stays empty.
    a.insert("createdAt", Timestamp{1704067200, 0});
    a.insert("description", " Négoce ");
    company("a", a);
    company("b", enterprise("u5", "Beta"));
    t.put(kUsers, "u1", ValueMap{});
    t.put(kUsers, "u2", ValueMap{});
    t.put(
        kUsers, "u3",
        ValueMap{{"displayName", " Awa "}, {"email", " awa@example.com "}, {"contact", " 77 "}, {"roleName", " CEO "}});
    t.put(kUsers, "u4", ValueMap{{"name", "Moussa"}});
    // A null displayName falls back to the profile's name.
    t.put(kUsers, "u5", ValueMap{{"displayName", nullptr}, {"name", " Bintou "}});
    FirestoreService service(t.backends);

    const auto companies = await(service.getAvailablePartnerCompanies("me", {"ex"}));
    // Trimmed names compared as plain text: Beta, then alpha, then zèbre.
    QCOMPARE(idsOf(companies), (QStringList{"b", "a", "z"})); // Beta, alpha, zèbre
    const AvailablePartnerCompany &cz = companies.at(2);
    QCOMPARE(cz.userId, QStringLiteral("u3"));
    QCOMPARE(cz.name, QStringLiteral("zèbre"));
    QCOMPARE(cz.displayName, QStringLiteral("Awa"));
    QCOMPARE(cz.email, QStringLiteral("awa@example.com"));
    QCOMPARE(cz.contact, QStringLiteral("77"));
    QCOMPARE(cz.roleName, QStringLiteral("CEO"));
    QCOMPARE(cz.sector, QStringLiteral("Tech"));
    // An absent description reads as an empty text.
    QCOMPARE(cz.description, QString());
    QCOMPARE(cz.logoUrl, std::optional<QString>("https://img.example/z.png"));
    QCOMPARE(cz.createdAt, DateTime::parse("2024-02-01T10:00:00.000"));
    const AvailablePartnerCompany &ca = companies.at(1);
    QCOMPARE(ca.displayName, QStringLiteral("Moussa"));
    QCOMPARE(ca.description, QStringLiteral("Négoce"));
    QVERIFY(!ca.createdAt); // a database timestamp is not read
    QVERIFY(!ca.logoUrl);
    QCOMPARE(companies.at(0).displayName, QStringLiteral("Bintou"));

    // A value of the wrong kind empties the list.
    ValueMap bad = enterprise("u4", "Mauvaise");
    // One value of the wrong kind makes the whole call return an empty list and log the error.
    bad.insert("logoUrl", 5);
    company("bad", bad);
    LogCapture log;
    QVERIFY(await(service.getAvailablePartnerCompanies("me", {})).isEmpty());
    QVERIFY(log.contains("Error loading available partner companies: "));
}

void TestFirestoreService::accessPreferences_data()
{
    QTest::addColumn<bool>("hasEnterprise");
    QTest::addColumn<Value>("stored"); // null: no key
    QTest::addColumn<Preferences>("expected");

    // Fallback when no map is stored or there is no enterprise: only "enterprise", set to true.
    const Preferences fallback{{"enterprise", true}};
    // A "contracts" key is read as "configuration", unless "configuration" is itself present.
    QTest::newRow("contracts becomes configuration")
        << true << Value(ValueMap{{"contracts", false}}) << Preferences{{"configuration", false}};
    QTest::newRow("configuration wins over contracts")
        << true << Value(ValueMap{{"configuration", true}, {"contracts", false}})
        << Preferences{{"configuration", true}};
    // An empty stored map gives empty preferences, not the fallback.
    QTest::newRow("empty map") << true << Value(ValueMap{}) << Preferences{};
    // Non-boolean values are skipped, and the boolean ones are kept.
    QTest::newRow("values that are not booleans skipped")
        << true << Value(ValueMap{{"employees", true}, {"partners", "oui"}, {"reports", 1}})
        << Preferences{{"employees", true}};
    QTest::newRow("not a map") << true << Value("tout") << fallback;
    QTest::newRow("no preferences stored") << true << Value() << fallback;
    QTest::newRow("no enterprise") << false << Value() << fallback;
}

void TestFirestoreService::accessPreferences()
{
    QFETCH(bool, hasEnterprise);
    QFETCH(Value, stored);
    QFETCH(Preferences, expected);
    TestBackends t;
    if (hasEnterprise) {
        ValueMap doc = enterprise("u1", "Boutique");
        if (!stored.isNull())
            doc.insert("aiAccessPreferences", stored);
        t.put(kEnterprises, "ent", doc);
    }
    t.accounts.signInAs("u1");
    FirestoreService service(t.backends);
    const AccessPreferences prefs = await(service.getAIAccessPreferences());
    QCOMPARE(asMap(prefs), expected);
    QCOMPARE(prefs.size(), expected.size()); // no key twice
}

QTEST_GUILESS_MAIN(TestFirestoreService)
#include "tst_firestore_service.moc"
