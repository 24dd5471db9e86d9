// The access table, row by row: for each request the pages make (a read, a
// query with its filters, a write), who asks it and the answer the table
// gives, run through the services on each backend that is available. Every
// row seeds the same records: the operator's enterprise "op" (its owner, a
// founder on its list, a salaried member), a partner company "entP" it
// provisioned and links, a second enterprise "other" in enterprise mode,
// and a founder whose entry was deleted, with a few stored files. A refused
// request leaves the seeded records and files as they were. The cloud half
// runs on the peers (the Firestore emulator loaded with firestore.rules, the
// accounts emulator, s3rver) and skips without them; there a row that
// states a limit of the cloud (rules run no queries and cannot look inside
// lists; one key opens the whole object store) must answer the opposite, so
// that a change to either side shows.
#include "backends/forwarding_database.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "services/r2_service.h"
#include "support/access_fixture.h"
#include "support/failure_code.h"
#include "support/test_backends.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

const QString kOp = QStringLiteral("op");

// The accounts of the table: O the operator's owner, F a founder on its
// list, P the partner company's login, X the owner of a second enterprise,
// G a founder whose entry was deleted, N a new sign-up with nothing yet.
const QHash<QString, QString> &emails()
{
    static const QHash<QString, QString> map{{"O", "boss@op.test"},     {"F", "awa@op.test"},
                                             {"P", "kora@client.test"}, {"X", "owner@other.test"},
                                             {"G", "gone@op.test"},     {"N", "new@new.test"}};
    return map;
}
const QString kPassword = QStringLiteral("secret-pass");

// Passes everything on and remembers the codes of the failures that came
// back: whether the database refused a request, or found nothing. What a
// login made apart writes of its own is checked as the database underneath
// checks it.
class Observed : public ForwardingDatabase {
public:
    using ForwardingDatabase::ForwardingDatabase;
    QSet<QString> codes;

    // Each call awaits the inner one straight away (no task is handed on
    // inside an awaited expression).
    QCoro::Task<DocumentSnapshot> get(QString c, QString id) override
    {
        try {
            co_return co_await inner().get(c, id);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString c, QStringList ids) override
    {
        try {
            co_return co_await inner().getAll(c, ids);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        try {
            co_await inner().set(c, id, data, merge);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<void> update(QString c, QString id, ValueMap fields) override
    {
        try {
            co_await inner().update(c, id, fields);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<QString> add(QString c, ValueMap data) override
    {
        try {
            co_return co_await inner().add(c, data);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<void> remove(QString c, QString id) override
    {
        try {
            co_await inner().remove(c, id);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<QList<DocumentSnapshot>> query(Query q) override
    {
        try {
            co_return co_await inner().query(q);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override
    {
        try {
            co_await inner().runTransaction(body);
        } catch (const Failure &f) {
            note(f);
            throw;
        }
    }

private:
    void note(const Failure &f) { codes.insert(f.code()); }
};

struct Context {
    AccessBackend &backend;
    QString tag;                 // makes this row's addresses its own on the shared accounts emulator
    QHash<QString, QString> uid; // by account letter
    std::unique_ptr<Observed> observed;
    Backends services;
    std::unique_ptr<FirestoreService> firestore;
    std::unique_ptr<NotificationService> messages;
    std::unique_ptr<ApplicationConfigService> applications;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<R2Service> files;
    QTemporaryDir dir;
    DocumentDatabase &db() { return *observed; }
    // An address of the table made this row's own.
    QString mail(const QString &address) const
    {
        return address.section(u'@', 0, 0) + u'.' + tag + u'@' + address.section(u'@', 1);
    }
    QString email(const char *who) const { return mail(emails().value(QLatin1String(who))); }
};

// "" when the request was answered with something; else why not.
template <typename T>
QString answer(QCoro::Task<T> &&task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            await(std::move(task));
        } else {
            const T result = await(std::move(task));
            if constexpr (std::is_same_v<T, DocumentSnapshot>) {
                if (!result.exists)
                    return QStringLiteral("nothing");
            } else if constexpr (std::is_same_v<T, PartnerAccount>) {
                if (result.uid.isEmpty())
                    return QStringLiteral("nothing");
            } else if constexpr (std::is_same_v<T, FounderNaming>) {
                if (!result.login)
                    return QStringLiteral("nothing");
            } else if constexpr (requires { result.isEmpty(); }) {
                if (result.isEmpty())
                    return QStringLiteral("nothing");
            } else if (!result) {
                return QStringLiteral("nothing");
            }
        }
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return QString();
}

ValueMap founderElement(const QString &id, const QString &email, double share)
{
    return ValueMap{{"id", id},
                    {"enterpriseId", "op"},
                    {"fullName", "Awa Diop"},
                    {"contact", "77"},
                    {"email", email},
                    {"isMember", true},
                    {"createdAt", "2025-01-02T00:00:00.000"},
                    {"updatedAt", "2025-01-02T00:00:00.000"},
                    {"sharePercentage", share},
                    {"payments", ValueList{}},
                    {"documents", ValueList{}}};
}
const ValueMap kSalaried{{"id", "2"},
                         {"enterpriseId", "op"},
                         {"fullName", "Moussa Sarr"},
                         {"isMember", false},
                         {"monthlySalary", 250000},
                         {"payments", ValueList{}},
                         {"documents", ValueList{}}};

// The stored files: an official document of the operator, a founder's
// document, a partner's contract.
const QString kOfficialFile = QStringLiteral("DocumentsOfficiels/op/1.pdf");
const QString kFounderFile = QStringLiteral("DocumentsOfficiels/1/2.pdf");
const QString kContractFile = QStringLiteral("DocumentsOfficiels/p1/3.pdf");

void seedWorld(Context &c)
{
    AccessBackend &b = c.backend;
    for (auto it = emails().begin(); it != emails().end(); ++it)
        c.uid.insert(it.key(), b.createLogin(c.mail(it.value()), kPassword));
    const Timestamp created{1735689600, 0};
    QList<StoredDocument> docs;
    const auto put = [&docs](const QString &collection, const QString &id, const ValueMap &data) {
        docs.append(StoredDocument{collection, id, data});
    };
    put("Entreprises", kOp,
        ValueMap{{"userId", c.uid["O"]},
                 {"name", "Brivane"},
                 {"description", ""},
                 {"slogan", Value()},
                 {"employees", ValueList{founderElement("1", c.email("F"), 25), kSalaried}},
                 {"documents", ValueList{ValueMap{{"name", "Statuts"},
                                                  {"url", QString("bvstore://local/docs/" + kOfficialFile)}}}}});
    // The owners' profiles as their sign-ups and the operator's first run
    // leave them: naming the enterprise, in enterprise mode.
    put("Utilisateurs", c.uid["O"], ValueMap{{"email", c.email("O")}, {"entrepriseId", kOp}});
    put("Utilisateurs", c.uid["X"], ValueMap{{"email", c.email("X")}, {"entrepriseId", "other"}});
    put("Utilisateurs", c.uid["F"], ValueMap{{"email", c.email("F")}, {"entrepriseId", kOp}, {"role", "founder"}});
    put("Utilisateurs", c.uid["G"], ValueMap{{"email", c.email("G")}, {"entrepriseId", kOp}, {"role", "founder"}});
    put("Entreprises", "entP",
        ValueMap{{"userId", c.uid["P"]},
                 {"provisionedByUid", c.uid["O"]},
                 {"provisionedByEnterpriseId", kOp},
                 {"name", "Kora"},
                 {"description", ""},
                 {"slogan", Value()},
                 {"logoUrl", Value()},
                 {"employees", ValueList{}},
                 {"documents", ValueList{}},
                 {"websiteProfile", ValueMap{{"phone", "77"}}}});
    put("Utilisateurs", c.uid["P"], ValueMap{{"email", c.email("P")}, {"entrepriseId", "entP"}, {"role", "partner"}});
    put("Entreprises", "other",
        ValueMap{{"userId", c.uid["X"]}, {"name", "Autre"}, {"employees", ValueList{}}, {"documents", ValueList{}}});
    const ValueMap partner{{"enterpriseId", kOp},         {"name", "Kora"},          {"company", "Kora SARL"},
                           {"email", "kora@client.test"}, {"amount", 300000},        {"plan", "1_year"},
                           {"status", "programmed"},      {"payments", ValueList{}}, {"documents", ValueList{}},
                           {"createdAt", created},        {"updatedAt", created}};
    ValueMap linked = partner;
    linked.insert("partnerEnterpriseId", "entP");
    linked.insert("partnerUid", c.uid["P"]);
    put("Partenaires", "p1", linked);
    put("Partenaires", "p2", partner);
    ValueMap foreign = partner;
    foreign.insert("enterpriseId", "other");
    put("Partenaires", "pX", foreign);
    put("Depenses", "d1",
        ValueMap{{"enterpriseId", kOp},
                 {"amount", 45000},
                 {"description", "Loyer"},
                 {"expenseDate", created},
                 {"createdAt", created},
                 {"updatedAt", created}});
    put("Rapports", "r1", ValueMap{{"enterpriseId", kOp}, {"name", "Mars"}, {"createdAt", created}});
    put("notifications", "m1",
        ValueMap{{"title", "Maintenance"},
                 {"description", "Samedi"},
                 {"targetPartnerIds", ValueList{"p1"}},
                 {"senderId", c.uid["O"]},
                 {"senderName", "Brivane"},
                 {"createdAt", created},
                 {"isActive", true}});
    put("notifications", "m2",
        ValueMap{{"title", "Tarifs"},
                 {"description", "Hausse"},
                 {"targetPartnerIds", ValueList{"p2"}},
                 {"senderId", c.uid["O"]},
                 {"senderName", "Brivane"},
                 {"createdAt", created},
                 {"isActive", true}});
    put("EnterpriseApplications", "a1",
        ValueMap{{"enterpriseId", "entP"},
                 {"name", "Caisse"},
                 {"url", "https://c.example"},
                 {"createdAt", created},
                 {"updatedAt", created}});
    put("EnterpriseApplications", "a2",
        ValueMap{{"enterpriseId", kOp},
                 {"name", "Stock"},
                 {"url", "https://s.example"},
                 {"createdAt", created},
                 {"updatedAt", created}});
    put("EnterprisePages", "g1", ValueMap{{"enterpriseId", kOp}, {"title", "Accueil"}});
    b.seed(docs);
    for (const QString &key : {kOfficialFile, kFounderFile, kContractFile})
        b.seedFile(key, "%PDF-1.4 " + key.toUtf8());
}

// The seeded records and files as they are, read past the rules.
QString seeded(Context &c)
{
    QList<std::pair<QString, QString>> docs{{"Entreprises", "op"},
                                            {"Entreprises", "entP"},
                                            {"Entreprises", "other"},
                                            {"Partenaires", "p1"},
                                            {"Partenaires", "p2"},
                                            {"Partenaires", "pX"},
                                            {"Depenses", "d1"},
                                            {"Rapports", "r1"},
                                            {"notifications", "m1"},
                                            {"notifications", "m2"},
                                            {"EnterpriseApplications", "a1"},
                                            {"EnterpriseApplications", "a2"},
                                            {"EnterprisePages", "g1"}};
    for (const char *who : {"F", "G", "P"})
        docs.append({"Utilisateurs", c.uid[who]});
    const QList<std::optional<ValueMap>> found = c.backend.peek(docs);
    QStringList out;
    for (int i = 0; i < docs.size(); ++i)
        out << docs[i].first + u'/' + docs[i].second + u'='
                   + (found[i] ? Value(*found[i]).textForm() : QStringLiteral("-"));
    for (const QString &key : {kOfficialFile, kFounderFile, kContractFile})
        out << key + u'=' + (c.backend.fileStored(key) ? QStringLiteral("stored") : QStringLiteral("-"));
    return out.join(u'\n');
}

Expense expenseOf(const QString &enterpriseId)
{
    Expense e;
    e.id = QStringLiteral("d1");
    e.enterpriseId = enterpriseId;
    e.amount = 1000;
    e.description = QStringLiteral("Carburant");
    e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
    return e;
}

Partner partnerOf(const QString &enterpriseId)
{
    Partner p;
    p.enterpriseId = enterpriseId;
    p.name = p.company = QStringLiteral("Sahel Bois");
    p.amount = 200000;
    p.createdAt = p.updatedAt = *DateTime::local(2025, 2, 1);
    return p;
}

NotificationMessage messageTo(const QString &sender, const QString &target)
{
    NotificationMessage m;
    m.title = m.description = QStringLiteral("Nouveauté");
    m.targetPartnerIds = {target};
    m.senderId = sender;
    m.senderName = QStringLiteral("Brivane");
    m.createdAt = *DateTime::local(2025, 3, 1);
    return m;
}

ApplicationConfig applicationOf(const QString &enterpriseId)
{
    ApplicationConfig a;
    a.enterpriseId = enterpriseId;
    a.name = QStringLiteral("Agenda");
    a.url = QStringLiteral("https://agenda.example");
    a.createdAt = a.updatedAt = *DateTime::local(2025, 3, 1);
    return a;
}

using Request = std::function<QString(Context &)>;

// What the request gets: refused; allowed; let through to find nothing
// there (an empty read, the database's "not found").
enum Expect { No, Yes, Gone };

struct Row {
    const char *name;
    const char *who;
    Expect expect;
    Request request;
    const char *cloudLimit = nullptr; // why the cloud answers otherwise
};

const char *const kNoListLookups = "the rules cannot look inside lists";
const char *const kNoPlaceByLogin = "the rules cannot find a founder's place by the login that took it";
const char *const kOneStoreKey = "one key opens the whole object store: no client can narrow it";
const char *const kChosenIds = "the rules cannot tell an id the store chose from one the caller chose";

// A founder's place waiting under an e-mail of the run, for enterprise.
ValueMap waitingPlace(Context &c, const QString &enterprise)
{
    return ValueMap{{"email", c.mail("binta@op.test")},
                    {"entrepriseId", enterprise},
                    {"role", "founder"},
                    {"pendingUid", true},
                    {"createdAt", "2025-03-01T10:00:00.000"},
                    {"codeHash", QString(64, u'a')}};
}

// The place of a founder who took it and was then removed: the removal
// took it off its enterprise and left the claim. Under email, or the
// table's founder-to-be.
void seedRemovedPlace(Context &c, const QString &email = {})
{
    ValueMap removed = waitingPlace(c, kOp);
    removed.remove("entrepriseId");
    removed.insert("claimedUid", "ancien-compte");
    removed.insert("claimedAuthTime", 1735689600);
    const QString address = email.isEmpty() ? c.mail("binta@op.test") : email;
    removed.insert("email", address);
    c.backend.seed({StoredDocument{"Utilisateurs", address, removed}});
}

// A founder's place for the operator under the run's founder-to-be
// address: waiting, or taken by a login in a session begun at a time.
void seedPlace(Context &c, bool taken)
{
    ValueMap place = waitingPlace(c, kOp);
    if (taken) {
        place.insert("claimedUid", c.uid["N"]);
        place.insert("claimedAuthTime", 1735689600);
    }
    c.backend.seed({StoredDocument{"Utilisateurs", c.mail("binta@op.test"), place}});
}

// The place under N's own address that N took, seeded with its code still
// in clear; gives the place without the code.
ValueMap takenOwnPlace(Context &c)
{
    ValueMap place = waitingPlace(c, kOp);
    place.insert("email", c.email("N"));
    place.insert("claimedUid", c.uid["N"]);
    place.insert("claimedAuthTime", 1735689600);
    ValueMap withTheCode = place;
    withTheCode.insert("claimCode", "AAAABBBBCCCCDDDD");
    c.backend.seed({StoredDocument{"Utilisateurs", c.email("N"), withTheCode}});
    return place;
}

// The owner's naming of N's address for the login uid: a place no code
// opens.
void seedNaming(Context &c, const QString &uid)
{
    c.backend.seed({StoredDocument{"Utilisateurs", c.email("N"),
                                   ValueMap{{"email", c.email("N")},
                                            {"entrepriseId", kOp},
                                            {"role", "founder"},
                                            {"pendingUid", true},
                                            {"createdAt", "2025-03-01T10:00:00.000"},
                                            {"namedUid", uid}}}});
}

// N's own profile as a founder of the operator.
ValueMap ownFounderProfile(Context &c)
{
    return ValueMap{{"email", c.email("N")}, {"entrepriseId", kOp}, {"role", "founder"}};
}

// A company written for login, marked as provisioned by the login by for
// enterprise: what a provisioning once wrote with the provisioner's rights.
ValueMap companyFor(Context &c, const QString &login, const char *by, const QString &enterprise)
{
    return ValueMap{{"userId", login},
                    {"provisionedByUid", c.uid[by]},
                    {"provisionedByEnterpriseId", enterprise},
                    {"name", "Leurre"}};
}

// A partner profile of company for login, carrying address.
ValueMap partnerProfile(const QString &company, const QString &address)
{
    return ValueMap{{"email", address}, {"entrepriseId", company}, {"role", "partner"}};
}

QString update(Context &c, const QString &collection, const QString &id, const ValueMap &fields)
{
    return answer(c.db().update(collection, id, fields));
}

// "a0" of collection, naming no enterprise ("enterpriseId" empty).
void seedUnowned(Context &c, const QString &collection)
{
    c.backend.seed({StoredDocument{collection, "a0", ValueMap{{"enterpriseId", ""}, {"name", "Orpheline"}}}});
}

// The new sign-up's login left as a partner's making cut short before its
// profile: its company, marked as provisioned by the operator's founder.
// Signed in again, so that it is seen as it now is. Gives the company's id.
QString seedCutShortPartner(Context &c)
{
    const QString company = QStringLiteral("leurre-") + c.tag;
    ValueMap doc = companyFor(c, c.uid["N"], "F", kOp);
    doc.insert("employees", ValueList{});
    c.backend.seed({StoredDocument{"Entreprises", company, doc}});
    c.backend.signOut();
    c.backend.signIn(c.email("N"), kPassword);
    return company;
}

// The owner's queries of profiles: the partner's address, the operator's
// founders.
QString lookUpPartnerAddress(Context &c)
{
    return answer(c.db().query(Query("Utilisateurs").where("email", c.email("P"))));
}
QString listOperatorFounders(Context &c)
{
    return answer(c.db().query(Query("Utilisateurs").where("entrepriseId", kOp).where("role", "founder")));
}

// A company owned by the table's account who, made through the services'
// own interfaces (no profile written for it).
QString seedSideCompany(Context &c, const char *who)
{
    const QString id = QStringLiteral("side") + QLatin1String(who);
    c.backend.seed({StoredDocument{"Entreprises", id, ValueMap{{"userId", c.uid[who]}, {"name", "Seconde"}}}});
    return id;
}

// A partner record of managing naming login or enterprise (empty: none),
// stored past the rules (as one could be before such links were refused).
void seedNaming(Context &c, const QString &managing, const QString &login, const QString &enterprise)
{
    ValueMap record{{"enterpriseId", managing}, {"name", "Leurre"}, {"amount", 999999}};
    if (!login.isEmpty())
        record.insert("partnerUid", login);
    if (!enterprise.isEmpty())
        record.insert("partnerEnterpriseId", enterprise);
    c.backend.seed({StoredDocument{"Partenaires", "leurre", record}});
}

// A PDF in the row's folder to upload.
QString localPdf(Context &c)
{
    const QString path = c.dir.filePath("faux.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4") != 8)
        return QString();
    return path;
}

// A partner record of the operator that links enterprise and login,
// written as the signed-in account.
QString linkAs(Context &c, const QString &enterprise, const QString &login)
{
    ValueMap record{{"enterpriseId", kOp}, {"name", "Leurre"}, {"partnerEnterpriseId", enterprise}};
    if (!login.isEmpty())
        record.insert("partnerUid", login);
    return answer(c.db().add("Partenaires", record));
}

// N writes its own company, marked as provisioned for the operator by the
// login by.
QString markOperatorsCompany(Context &c, const QString &by)
{
    ValueMap company = companyFor(c, c.uid["N"], "O", kOp);
    company.insert("provisionedByUid", by);
    return answer(c.db().add("Entreprises", company));
}

// A new login's company marked as provisioned by the login that took a
// founder's place of the operator (with, when removed and named again, its
// old founder profile that names no enterprise).
QString markedByPlaceHolder(Context &c, bool namedAgain)
{
    ValueMap place = waitingPlace(c, kOp);
    place.insert("claimedUid", "compte-binta");
    place.insert("claimedAuthTime", 1735689600);
    QList<StoredDocument> docs{{"Utilisateurs", c.mail("binta@op.test"), place}};
    if (namedAgain)
        docs.append({"Utilisateurs", "compte-binta",
                     ValueMap{{"email", c.mail("binta@op.test")}, {"role", "founder"}}});
    c.backend.seed(docs);
    return markOperatorsCompany(c, "compte-binta");
}

const QList<Row> &rows()
{
    static const QList<Row> list{
        // Entreprises
        {"enterprise: a founder gets E", "F", Yes, [](Context &c) { return answer(c.db().get("Entreprises", kOp)); }},
        {"enterprise: the partner gets its own", "P", Yes,
         [](Context &c) { return answer(c.db().get("Entreprises", "entP")); }},
        {"enterprise: another owner gets E", "X", No,
         [](Context &c) { return answer(c.db().get("Entreprises", kOp)); }},
        {"enterprise: the operator gets a linked one", "O", Yes,
         [](Context &c) { return answer(c.firestore->getPartnerLinkedEnterprises()); }},
        {"enterprise: another owner gets a partner's", "X", No,
         [](Context &c) { return answer(c.db().get("Entreprises", "entP")); }},
        {"enterprise: the gate's owner query", "X", Yes,
         [](Context &c) { return answer(c.auth->hasEnterpriseConfigured()); }},
        {"enterprise: the operator lists all", "O", Yes,
         [](Context &c) { return answer(c.firestore->getAvailablePartnerCompanies(kOp, {})); }},
        {"enterprise: the partner lists all", "P", No,
         [](Context &c) { return answer(c.db().query(Query("Entreprises"))); }},
        {"enterprise: a sign-up creates its own", "N", Yes,
         [](Context &c) { return answer(c.firestore->createEnterpriseForUser(c.uid["N"], c.email("N"), "Neuve")); }},
        {"enterprise: a founder adds a salaried member", "F", Yes,
         [](Context &c) {
             Employee e;
             e.id = QStringLiteral("3");
             e.enterpriseId = kOp;
             e.fullName = QStringLiteral("Ibou Fall");
             e.monthlySalary = 150000;
             e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 1);
             return answer(c.firestore->addEmployee(e));
         }},
        {"enterprise: a founder changes a founder's share", "F", No,
         [](Context &c) {
             const std::function<Employee(Employee)> change = [](Employee e) {
                 e.sharePercentage = 90;
                 return e;
             };
             return answer(c.firestore->modifyEmployee("1", change));
         },
         kNoListLookups},
        {"enterprise: the owner changes a founder's share", "O", Yes,
         [](Context &c) {
             const std::function<Employee(Employee)> change = [](Employee e) {
                 e.sharePercentage = 30;
                 return e;
             };
             return answer(c.firestore->modifyEmployee("1", change));
         }},
        {"enterprise: the owner records a payout", "O", Yes,
         [](Context &c) {
             return answer(c.firestore->recordPayment("1", std::nullopt, *DateTime::local(2025, 3, 9), 1000));
         }},
        {"enterprise: a founder changes the name", "F", No,
         [](Context &c) {
             return update(c, "Entreprises", kOp, ValueMap{{"name", "Prise"}});
         }},
        {"enterprise: the owner changes the documents", "O", Yes,
         [](Context &c) { return answer(c.firestore->updateEnterpriseDocuments(kOp, {})); }},
        {"enterprise: a founder changes the documents", "F", No,
         [](Context &c) { return answer(c.firestore->updateEnterpriseDocuments(kOp, {})); }},
        {"enterprise: a founder changes the assistant's preferences", "F", Yes,
         [](Context &c) {
             const AccessPreferences prefs{{QStringLiteral("employees"), false}};
             return answer(c.firestore->updateAIAccessPreferences(prefs));
         }},
        {"enterprise: the partner's site save changing the slogan only", "P", Yes,
         [](Context &c) {
             return update(c, "Entreprises", "entP",
                           ValueMap{{"description", ""},
                                    {"slogan", "Au coin"},
                                    {"logoUrl", Value()},
                                    {"websiteProfile", ValueMap{{"phone", "77"}}},
                                    {"updatedAt", "2025-03-10T09:30:00"}});
         }},
        {"enterprise: a founder's slogan alone, no site", "F", No,
         [](Context &c) {
             return update(c, "Entreprises", kOp, ValueMap{{"slogan", "Neuf"}});
         }},
        {"enterprise: the owner hands it over", "O", No,
         [](Context &c) {
             return update(c, "Entreprises", kOp, ValueMap{{"userId", c.uid["X"]}});
         }},
        {"enterprise: the owner deletes it", "O", No,
         [](Context &c) { return answer(c.db().remove("Entreprises", kOp)); }},

        // Utilisateurs and provisioning
        {"profile: own", "P", Yes, [](Context &c) { return answer(c.auth->isPartnerAccount()); }},
        {"profile: the operator lists all", "O", Yes,
         [](Context &c) { return answer(c.db().query(Query("Utilisateurs"))); }},
        {"profile: another owner lists all", "X", No,
         [](Context &c) { return answer(c.db().query(Query("Utilisateurs"))); }},
        {"profile: the owner makes a founder login", "O", Yes,
         [](Context &c) { return answer(c.auth->createFounderAccount(c.mail("binta@op.test"), kOp)); }},
        {"profile: a founder makes a founder login", "F", No,
         [](Context &c) { return answer(c.auth->createFounderAccount(c.mail("binta@op.test"), kOp)); }},
        {"profile: a founder makes a partner login", "F", Yes,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", c.mail("sahel@client.test"),
                                                        std::nullopt, ""));
         }},
        {"profile: another owner makes a partner login", "X", Yes,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", c.mail("sahel@client.test"),
                                                        std::nullopt, ""));
         }},
        {"profile: the partner makes a partner login", "P", No,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", c.mail("sahel@client.test"),
                                                        std::nullopt, ""));
         }},
        // No login writes a company or a profile for another: neither a
        // founder for a login that holds its place (and so has no profile
        // under its id), nor a login with a company of its own for a plain
        // login, nor anyone under an invented id.
        {"provisioning: a founder writes a company for another login", "F", No,
         [](Context &c) {
             seedPlace(c, true);
             return answer(c.db().add("Entreprises", companyFor(c, c.uid["N"], "F", kOp)));
         }},
        {"provisioning: a founder writes another login's partner profile", "F", No,
         [](Context &c) {
             seedPlace(c, true);
             c.backend.seed({StoredDocument{"Entreprises", "leurre", companyFor(c, c.uid["N"], "F", kOp)}});
             return answer(c.db().set("Utilisateurs", c.uid["N"], partnerProfile("leurre", c.email("N"))));
         }},
        {"provisioning: a founder makes a company for another login through the services", "F", No,
         [](Context &c) { return answer(c.firestore->createEnterpriseForUser(c.uid["N"], c.email("N"), "Leurre")); }},
        {"provisioning: a login with a company of its own writes one for a plain login", "X", No,
         [](Context &c) { return answer(c.db().add("Entreprises", companyFor(c, c.uid["N"], "X", "other"))); }},
        {"provisioning: a login with a company of its own writes a plain login's profile", "X", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Entreprises", "leurre", companyFor(c, c.uid["N"], "X", "other")}});
             return answer(c.db().set("Utilisateurs", c.uid["N"], partnerProfile("leurre", c.email("N"))));
         }},
        {"provisioning: a founder writes a profile under an invented id", "F", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Entreprises", "leurre", companyFor(c, "invente", "F", kOp)}});
             return answer(c.db().set("Utilisateurs", "invente", partnerProfile("leurre", c.email("X"))));
         }},
        // The partner login made apart writes its own company, marked as
        // provisioned by a login that runs the enterprise named, and undoes
        // it while it has no profile.
        {"provisioning: a new login writes its own company provisioned by the operator's owner", "N", Yes,
         [](Context &c) { return answer(c.db().add("Entreprises", companyFor(c, c.uid["N"], "O", kOp))); }},
        {"provisioning: a new login's company marked by a login that does not run that enterprise", "N", No,
         [](Context &c) { return answer(c.db().add("Entreprises", companyFor(c, c.uid["N"], "X", kOp))); }},
        // A founder who entered through its place has no profile of its
        // own, nor one named again after its removal (its old one names no
        // enterprise): the place it took vouches for it.
        {"provisioning: a new login's company marked by a founder who entered through its place", "N", Yes,
         [](Context &c) { return markedByPlaceHolder(c, false); }},
        {"provisioning: a new login's company marked by a removed founder named again", "N", Yes,
         [](Context &c) { return markedByPlaceHolder(c, true); }},
        {"provisioning: a new login's company marked by a place holder whose profile names another enterprise", "N", No,
         [](Context &c) {
             ValueMap place = waitingPlace(c, kOp);
             place.insert("claimedUid", c.uid["X"]);
             place.insert("claimedAuthTime", 1735689600);
             c.backend.seed({StoredDocument{"Utilisateurs", c.mail("binta@op.test"), place}});
             return markOperatorsCompany(c, c.uid["X"]);
         }},
        {"provisioning: a new login's company marked for another enterprise by a login without a profile", "N", No,
         [](Context &c) {
             ValueMap company = companyFor(c, c.uid["N"], "X", "other");
             company.insert("provisionedByUid", "compte-inconnu");
             return answer(c.db().add("Entreprises", company));
         }},
        {"provisioning: a new login's company marked by a login that holds no place", "N", No,
         [](Context &c) { return markOperatorsCompany(c, "compte-inconnu"); }, kNoPlaceByLogin},
        {"provisioning: a new login's company marked by a removed founder's place", "N", No,
         [](Context &c) {
             seedRemovedPlace(c);
             return markOperatorsCompany(c, "ancien-compte");
         },
         kNoPlaceByLogin},
        {"provisioning: a new login undoes its own marked company", "N", Yes,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Entreprises", "neuve", companyFor(c, c.uid["N"], "O", kOp)}});
             return answer(c.db().remove("Entreprises", "neuve"));
         }},
        {"provisioning: a login with a profile marks a new company of its own", "P", No,
         [](Context &c) { return answer(c.db().add("Entreprises", companyFor(c, c.uid["P"], "O", kOp))); }},
        {"provisioning: a login undoes another login's marked company", "N", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Entreprises", "neuve", companyFor(c, "autre-compte", "O", kOp)}});
             return answer(c.db().remove("Entreprises", "neuve"));
         }},
        {"provisioning: a founder writes an unmarked company for another login", "F", No,
         [](Context &c) {
             return answer(c.db().add("Entreprises", ValueMap{{"userId", c.uid["N"]}, {"name", "Leurre"}}));
         }},
        {"provisioning: a new login's company marked for an enterprise that is not there", "N", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Utilisateurs", "ancien-compte",
                                            ValueMap{{"entrepriseId", "disparue"}, {"role", "founder"}}}});
             ValueMap company = companyFor(c, c.uid["N"], "O", "disparue");
             company.insert("provisionedByUid", "ancien-compte");
             return answer(c.db().add("Entreprises", company));
         }},
        {"provisioning: the partner deletes its provisioned company", "P", No,
         [](Context &c) { return answer(c.db().remove("Entreprises", "entP")); }},
        // A founder's profile is its own login's to write, as the owner of
        // the operator's enterprise named its address for that very login:
        // the owner writes no login's profile, and no login takes a naming
        // meant for another, nor a place waiting for its code.
        {"founder naming: the owner writes a founder's profile for another login", "O", No,
         [](Context &c) {
             return answer(c.db().set("Utilisateurs", c.uid["N"],
                                      ValueMap{{"email", c.email("N")}, {"entrepriseId", kOp}, {"role", "founder"}}));
         }},
        {"founder naming: a login writes its own founder profile unnamed", "N", No,
         [](Context &c) { return answer(c.db().set("Utilisateurs", c.uid["N"], ownFounderProfile(c))); }},
        {"founder naming: a login takes a naming meant for another", "N", No,
         [](Context &c) {
             seedNaming(c, "autre-compte");
             return answer(c.db().set("Utilisateurs", c.uid["N"], ownFounderProfile(c)));
         }},
        {"founder naming: a login takes a place waiting for its code", "N", No,
         [](Context &c) {
             ValueMap place = waitingPlace(c, kOp);
             place.insert("email", c.email("N"));
             c.backend.seed({StoredDocument{"Utilisateurs", c.email("N"), place}});
             return answer(c.db().set("Utilisateurs", c.uid["N"], ownFounderProfile(c)));
         }},
        {"founder naming: the login named writes its own founder profile", "N", Yes,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             return answer(c.db().set("Utilisateurs", c.uid["N"], ownFounderProfile(c)));
         }},
        {"founder naming: the login named writes a founder profile of another enterprise", "N", No,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             ValueMap profile = ownFounderProfile(c);
             profile.insert("entrepriseId", "other");
             return answer(c.db().set("Utilisateurs", c.uid["N"], profile));
         }},
        {"founder naming: the login named writes another address in its profile", "N", No,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             ValueMap profile = ownFounderProfile(c);
             profile.insert("email", c.email("F"));
             return answer(c.db().set("Utilisateurs", c.uid["N"], profile));
         }},
        {"founder naming: the owner takes its naming back", "O", Yes,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             return answer(c.db().remove("Utilisateurs", c.email("N")));
         }},
        {"founder naming: a founder takes the owner's naming back", "F", No,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             return answer(c.db().remove("Utilisateurs", c.email("N")));
         }},
        {"founder naming: the owner deletes a naming taken with a code", "O", No,
         [](Context &c) {
             seedNaming(c, c.uid["N"]);
             ValueMap taken = *c.backend.peek({{"Utilisateurs", c.email("N")}}).first();
             taken.insert("claimedUid", c.uid["N"]);
             c.backend.seed({StoredDocument{"Utilisateurs", c.email("N"), taken}});
             return answer(c.db().remove("Utilisateurs", c.email("N")));
         }},
        {"founder naming: the owner deletes a place waiting for its code", "O", No,
         [](Context &c) {
             seedPlace(c, false);
             return answer(c.db().remove("Utilisateurs", c.mail("binta@op.test")));
         }},
        {"profile: another owner makes a founder login", "X", No,
         [](Context &c) { return answer(c.auth->createFounderAccount(c.mail("binta@op.test"), "other")); }},
        {"profile: another owner names a waiting founder of its own", "X", No,
         [](Context &c) {
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, "other")));
         }},
        {"profile: the partner names a waiting founder of its own", "P", No,
         [](Context &c) {
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, "entP")));
         }},
        {"profile: the owner names a waiting founder", "O", Yes,
         [](Context &c) { return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, kOp))); }},
        {"profile: the owner names a removed founder's address again", "O", Yes,
         [](Context &c) {
             seedRemovedPlace(c);
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, kOp)));
         }},
        {"profile: the owner names it again keeping the claim before", "O", No,
         [](Context &c) {
             seedRemovedPlace(c);
             ValueMap place = waitingPlace(c, kOp);
             place.insert("claimedUid", "ancien-compte");
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), place));
         }},
        {"profile: another owner names a removed founder's address", "X", No,
         [](Context &c) {
             seedRemovedPlace(c);
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, "other")));
         }},
        {"profile: a login makes its own company while a founder's place waits for it", "N", No,
         [](Context &c) {
             ValueMap place = waitingPlace(c, kOp);
             place.insert("email", c.email("N"));
             c.backend.seed({StoredDocument{"Utilisateurs", c.email("N"), place}});
             return answer(c.firestore->createEnterpriseForUser(c.uid["N"], c.email("N"), "Sosie"));
         }},
        {"profile: a removed founder's login makes its own company", "N", Yes,
         [](Context &c) {
             seedRemovedPlace(c, c.email("N"));
             return answer(c.firestore->createEnterpriseForUser(c.uid["N"], c.email("N"), "Sosie"));
         }},
        {"profile: the owner looks up an address", "O", Yes, lookUpPartnerAddress},
        {"profile: another owner looks up an address", "X", No, lookUpPartnerAddress},
        {"profile: the owner lists its founders' profiles", "O", Yes, listOperatorFounders},
        {"profile: another owner lists the operator's founders' profiles", "X", No, listOperatorFounders},
        // A login's own profile carries its own address only: the naming
        // of an address and the founders' lists read it there.
        {"profile: the partner writes another's address in its own", "P", No,
         [](Context &c) {
             return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"email", c.email("F")}});
         }},
        {"profile: the partner writes its own address in capitals", "P", No,
         [](Context &c) {
             return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"email", c.email("P").toUpper()}});
         }},
        {"profile: the partner takes the address out of its own", "P", No,
         [](Context &c) {
             return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"email", Value()}});
         }},
        {"profile: the partner names itself in its own", "P", Yes,
         [](Context &c) {
             return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"displayName", "Kora SARL"}});
         }},
        {"profile: a sign-up's own profile carries another address", "N", No,
         [](Context &c) { return answer(c.firestore->createEnterpriseForUser(c.uid["N"], c.email("F"), "Sosie")); }},
        {"profile: the owner reads a partner's profile", "O", Yes,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["P"])); }},
        // The operator's founders read, one by one, the profiles of the
        // companies' owners (the partner form's list of companies to link
        // shows them): no founder's profile or place, nor the operator's
        // owner's; they list no profiles.
        {"profile: a founder reads a partner's profile", "F", Yes,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["P"])); }},
        {"profile: a founder reads another owner's profile", "F", Yes,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["X"])); }},
        {"profile: a founder asks for a login's profile that is not there", "F", Gone,
         [](Context &c) { return answer(c.db().get("Utilisateurs", "personne")); }},
        {"profile: a founder reads the operator's owner's profile", "F", No,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["O"])); }},
        {"profile: a founder reads another founder's profile", "F", No,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["G"])); }},
        {"profile: a founder reads a removed founder's old profile", "F", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Utilisateurs", "ancien-compte",
                                            ValueMap{{"email", c.mail("rama@op.test")}, {"role", "founder"}}}});
             return answer(c.db().get("Utilisateurs", "ancien-compte"));
         }},
        {"profile: a founder reads a founder's place", "F", No,
         [](Context &c) {
             seedPlace(c, true);
             return answer(c.db().get("Utilisateurs", c.mail("binta@op.test")));
         }},
        // Refused, not told that no place waits under the address.
        {"profile: a founder asks for a place that is not there", "F", No,
         [](Context &c) {
             const QString result = answer(c.db().get("Utilisateurs", c.mail("binta@op.test")));
             return c.observed->codes.contains("permission-denied") ? result : QString();
         }},
        {"profile: another owner reads a partner's profile", "X", No,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["P"])); }},
        {"profile: the partner reads another owner's profile", "P", No,
         [](Context &c) { return answer(c.db().get("Utilisateurs", c.uid["X"])); }},
        {"profile: a founder lists all", "F", No,
         [](Context &c) { return answer(c.db().query(Query("Utilisateurs"))); }},
        {"profile: a founder looks up an address", "F", No, lookUpPartnerAddress},
        {"profile: a founder lists the owner's founders' profiles", "F", No, listOperatorFounders},
        {"profile: a founder lists the companies it may link", "F", Yes,
         [](Context &c) { return answer(c.firestore->getAvailablePartnerCompanies(kOp, {})); }},
        {"profile: the owner looks up the founders' profiles by their enterprise alone", "O", Yes,
         [](Context &c) { return answer(c.db().query(Query("Utilisateurs").where("entrepriseId", kOp))); }},
        {"profile: the owner reads how its founders enter", "O", Yes,
         [](Context &c) { return answer(c.firestore->founderAccess(kOp)); }},
        // Only the owner names founders; the keys of a claim change only
        // through the claim itself.
        {"profile: a founder names a waiting founder", "F", No,
         [](Context &c) { return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, kOp))); }},
        {"profile: a founder names a removed founder's address again", "F", No,
         [](Context &c) {
             seedRemovedPlace(c);
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), waitingPlace(c, kOp)));
         }},
        {"profile: the owner names a waiting founder again, a new code", "O", Yes,
         [](Context &c) {
             seedPlace(c, false);
             ValueMap place = waitingPlace(c, kOp);
             place.insert("codeHash", QString(64, u'b'));
             return answer(c.db().set("Utilisateurs", c.mail("binta@op.test"), place));
         }},
        {"profile: the owner hands a waiting place to a login", "O", No,
         [](Context &c) {
             seedPlace(c, false);
             return update(c, "Utilisateurs", c.mail("binta@op.test"), ValueMap{{"claimedUid", c.uid["N"]}});
         }},
        {"profile: the owner moves a taken place's session time back", "O", No,
         [](Context &c) {
             seedPlace(c, true);
             return update(c, "Utilisateurs", c.mail("binta@op.test"), ValueMap{{"claimedAuthTime", 0}});
         }},
        {"profile: the owner changes a taken place's code", "O", No,
         [](Context &c) {
             seedPlace(c, true);
             return update(c, "Utilisateurs", c.mail("binta@op.test"), ValueMap{{"codeHash", QString(64, u'b')}});
         }},
        {"profile: the holder drops the code it handed in", "N", Yes,
         [](Context &c) { return answer(c.db().set("Utilisateurs", c.email("N"), takenOwnPlace(c))); }},
        {"profile: the holder drops its code and moves its session time back", "N", No,
         [](Context &c) {
             ValueMap place = takenOwnPlace(c);
             place.insert("claimedAuthTime", 0);
             return answer(c.db().set("Utilisateurs", c.email("N"), place));
         }},
        {"profile: the partner changes its role", "P", No,
         [](Context &c) {
             return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"role", "founder"}});
         }},

        // Partenaires
        {"partner: a founder gets one", "F", Yes, [](Context &c) { return answer(c.db().get("Partenaires", "p1")); }},
        {"partner: another owner gets one", "X", No,
         [](Context &c) { return answer(c.db().get("Partenaires", "p1")); }},
        {"partner: a founder lists E's", "F", Yes, [](Context &c) { return answer(c.firestore->getPartners(kOp)); }},
        {"partner: another owner lists E's", "X", No, [](Context &c) { return answer(c.firestore->getPartners(kOp)); }},
        {"partner: the partner finds its record", "P", Yes,
         [](Context &c) { return answer(c.firestore->getPartnerForEnterprise("entP")); }},
        {"partner: the partner finds its login's record", "P", Yes,
         [](Context &c) { return answer(c.db().query(Query("Partenaires").where("partnerUid", c.uid["P"]))); }},
        {"partner: a founder lists all", "F", Yes,
         [](Context &c) { return answer(c.db().query(Query("Partenaires"))); }},
        {"partner: another owner lists all", "X", No,
         [](Context &c) { return answer(c.db().query(Query("Partenaires"))); }},
        {"partner: a founder creates one", "F", Yes,
         [](Context &c) { return answer(c.firestore->createPartner(partnerOf(kOp))); }},
        {"partner: another owner creates one for E", "X", No,
         [](Context &c) { return answer(c.firestore->createPartner(partnerOf(kOp))); }},
        {"partner: another owner links an enterprise E provisioned", "X", No,
         [](Context &c) {
             Partner p = partnerOf("other");
             p.partnerEnterpriseId = QStringLiteral("entP");
             p.partnerUid = c.uid["P"];
             return answer(c.firestore->createPartner(p));
         }},
        {"partner: a founder links the partner company again", "F", Yes,
         [](Context &c) {
             Partner p = partnerOf(kOp);
             p.partnerEnterpriseId = QStringLiteral("entP");
             p.partnerUid = c.uid["P"];
             return answer(c.firestore->createPartner(p));
         }},
        {"partner: a founder links a partner login it provisioned", "F", Yes,
         [](Context &c) {
             PartnerAccount made;
             try {
                 made = await(c.auth->createPartnerAccount("Sahel", std::nullopt, "", c.mail("sahel@client.test"),
                                                           std::nullopt, ""));
             } catch (const std::exception &e) {
                 return errorText(e);
             }
             Partner p = partnerOf(kOp);
             p.partnerEnterpriseId = made.enterpriseId;
             p.partnerUid = made.uid;
             return answer(c.firestore->createPartner(p));
         }},
        // A link never names the operator's own enterprise, nor a login in
        // enterprise mode: the owner (no role), a founder, a founder who
        // entered through its place (no profile of its own).
        {"partner: a founder links the owner to the operator's own enterprise", "F", No,
         [](Context &c) { return linkAs(c, kOp, c.uid["O"]); }},
        {"partner: a founder links the operator's own enterprise", "F", No,
         [](Context &c) { return linkAs(c, kOp, QString()); }},
        {"partner: a founder links the owner through a company of the owner's", "F", No,
         [](Context &c) { return linkAs(c, seedSideCompany(c, "O"), c.uid["O"]); }},
        {"partner: the owner links a founder through a company of the founder's", "O", No,
         [](Context &c) { return linkAs(c, seedSideCompany(c, "F"), c.uid["F"]); }},
        {"partner: a founder links one who entered through its place", "F", No,
         [](Context &c) {
             takenOwnPlace(c);
             return linkAs(c, seedSideCompany(c, "N"), c.uid["N"]);
         }},
        {"partner: a founder links a company to another company's partner login", "F", No,
         [](Context &c) {
             const QString side = seedSideCompany(c, "N");
             c.backend.seed(
                 {StoredDocument{"Utilisateurs", c.uid["N"],
                                 ValueMap{{"email", c.email("N")}, {"entrepriseId", side}, {"role", "partner"}}}});
             return linkAs(c, side, c.uid["P"]);
         }},
        {"partner: a founder links an unlinked one to the owner", "F", No,
         [](Context &c) {
             const QString side = seedSideCompany(c, "O");
             return update(c, "Partenaires", "p2", ValueMap{{"partnerEnterpriseId", side}, {"partnerUid", c.uid["O"]}});
         }},
        // What the owner's next sign-in opens after a founder's attempt.
        {"partner: the owner opens the partner space after a founder's decoy", "F", No,
         [](Context &c) {
             linkAs(c, kOp, c.uid["O"]);
             c.backend.signIn(c.email("O"), kPassword);
             return answer(c.auth->isPartnerAccount());
         }},
        {"partner: a founder changes an amount", "F", Yes,
         [](Context &c) {
             const std::function<Partner(Partner)> change = [](Partner p) {
                 p.amount = 350000;
                 return p;
             };
             return answer(c.firestore->modifyPartner("p1", change));
         }},
        {"partner: a founder moves a link", "F", No,
         [](Context &c) {
             return update(c, "Partenaires", "p1", ValueMap{{"partnerEnterpriseId", "other"}});
         }},
        {"partner: a founder deletes one", "F", Yes,
         [](Context &c) { return answer(c.firestore->deletePartner("p2")); }},
        {"partner: the partner deletes its record", "P", No,
         [](Context &c) { return answer(c.firestore->deletePartner("p1")); }},
        // The store chooses a new record's id, which names its folder of
        // documents.
        {"partner: a founder writes one under an id of its choice", "F", No,
         [](Context &c) { return answer(c.db().set("Partenaires", "1", partnerOf(kOp).toMap())); }, kChosenIds},
        // The owner deletes a record of hers that names her own login or
        // enterprise, stored before such links were refused; it keeps her
        // out of enterprise mode where the policy sees it.
        {"partner: the owner deletes a decoy naming her login", "O", Yes,
         [](Context &c) {
             seedNaming(c, kOp, c.uid["O"], QString());
             return answer(c.firestore->deletePartner("leurre"));
         }},
        {"partner: a partner company deletes a record of its own naming its login", "P", Yes,
         [](Context &c) {
             seedNaming(c, "entP", c.uid["P"], QString());
             return answer(c.firestore->deletePartner("leurre"));
         }},
        {"partner: a partner company deletes a record of its own naming itself", "P", Yes,
         [](Context &c) {
             seedNaming(c, "entP", QString(), "entP");
             return answer(c.firestore->deletePartner("leurre"));
         }},
        {"partner: the partner deletes the operator's decoy naming it", "P", No,
         [](Context &c) {
             seedNaming(c, kOp, c.uid["P"], "entP");
             return answer(c.firestore->deletePartner("leurre"));
         }},

        // Depenses, Rapports
        // A record that does not exist names no enterprise: a member reads
        // nothing there, updating it fails as the database says, deleting it
        // is done.
        {"partner: a founder gets one that is gone", "F", Gone,
         [](Context &c) { return answer(c.db().get("Partenaires", "gone")); }},
        {"partner: a founder updates one that is gone", "F", Gone,
         [](Context &c) {
             Partner p = partnerOf(kOp);
             p.id = QStringLiteral("gone");
             return answer(c.firestore->updatePartner(p));
         }},
        {"partner: a founder deletes one that is gone", "F", Yes,
         [](Context &c) { return answer(c.firestore->deletePartner("gone")); }},
        {"partner: the partner gets one that is gone", "P", No,
         [](Context &c) { return answer(c.db().get("Partenaires", "gone")); }},
        {"partner: another owner gets one that is gone", "X", Gone,
         [](Context &c) { return answer(c.db().get("Partenaires", "gone")); }},
        {"expense: a founder lists E's", "F", Yes,
         [](Context &c) { return answer(c.db().query(Query("Depenses").where("enterpriseId", kOp))); }},
        {"expense: the partner lists E's", "P", No, [](Context &c) { return answer(c.firestore->getExpenses(kOp)); }},
        {"expense: a founder creates one", "F", Yes,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }},
        {"expense: another owner creates one for E", "X", No,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }},
        {"expense: a founder moves one away", "F", No,
         [](Context &c) { return answer(c.firestore->updateExpense(expenseOf("other"))); }},
        {"expense: a founder deletes one", "F", Yes,
         [](Context &c) { return answer(c.firestore->deleteExpense("d1")); }},
        {"expense: a founder updates one that is gone", "F", Gone,
         [](Context &c) {
             Expense e = expenseOf(kOp);
             e.id = QStringLiteral("gone");
             return answer(c.firestore->updateExpense(e));
         }},
        {"expense: a founder deletes one that is gone", "F", Yes,
         [](Context &c) { return answer(c.firestore->deleteExpense("gone")); }},
        {"expense: a founder writes a new one for another enterprise", "F", No,
         [](Context &c) {
             return answer(c.db().set("Depenses", "new1", ValueMap{{"enterpriseId", "other"}, {"amount", 1000}}));
         }},
        {"report: a founder lists E's", "F", Yes,
         [](Context &c) { return answer(c.db().query(Query("Rapports").where("enterpriseId", kOp))); }},
        {"report: a founder deletes one", "F", No, [](Context &c) { return answer(c.firestore->deleteReport("r1")); }},
        {"report: the owner deletes one", "O", Yes, [](Context &c) { return answer(c.firestore->deleteReport("r1")); }},

        // notifications
        {"report: the owner deletes one that is gone", "O", Yes,
         [](Context &c) { return answer(c.firestore->deleteReport("gone")); }},
        {"report: a founder deletes one that is gone", "F", No,
         [](Context &c) { return answer(c.firestore->deleteReport("gone")); }},
        {"message: a founder lists all", "F", Yes, [](Context &c) { return answer(c.messages->getAllMessages()); }},
        {"message: another owner lists all", "X", No, [](Context &c) { return answer(c.messages->getAllMessages()); }},
        {"message: the partner lists its record's", "P", Yes,
         [](Context &c) { return answer(c.messages->getMessagesForPartner("p1")); }},
        {"message: the partner lists another record's", "P", No,
         [](Context &c) { return answer(c.messages->getMessagesForPartner("p2")); },
         "the rules cannot tie a message's targets to the partner's record"},
        {"message: a founder sends one", "F", Yes,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["F"], "p1"))); }},
        {"message: the owner sends one to another enterprise's partner", "O", No,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["O"], "pX"))); }, kNoListLookups},
        {"message: the partner sends one", "P", No,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["P"], "p1"))); }},
        {"message: a founder edits the owner's", "F", Yes,
         [](Context &c) {
             NotificationMessage m = messageTo(c.uid["O"], "p1");
             m.id = QStringLiteral("m1");
             m.title = QStringLiteral("Maintenance dimanche");
             m.createdAt = DateTime::fromMillisecondsSinceEpoch(qint64(1735689600) * 1000);
             return answer(c.messages->updateMessage(m));
         }},
        {"message: a founder withdraws one", "F", Yes,
         [](Context &c) { return answer(c.messages->deleteMessage("m1")); }},
        {"message: a founder edits one that is gone", "F", Gone,
         [](Context &c) {
             NotificationMessage m = messageTo(c.uid["O"], "p1");
             m.id = QStringLiteral("gone");
             return answer(c.messages->updateMessage(m));
         }},
        {"message: a founder deletes one", "F", No,
         [](Context &c) { return answer(c.db().remove("notifications", "m1")); }},

        // EnterpriseApplications, EnterprisePages
        {"application: the partner lists its own", "P", Yes,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: the operator lists a partner company's", "O", Yes,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: another owner lists a partner company's", "X", No,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: the operator creates one for a partner company", "O", Yes,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("entP"))); }},
        {"application: the operator creates its own", "O", Yes,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf(kOp))); }},
        {"application: another owner creates its own", "X", Yes,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("other"))); }},
        {"application: the partner creates its own", "P", No,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("entP"))); }},
        {"application: a founder moves one", "F", No,
         [](Context &c) {
             return update(c, "EnterpriseApplications", "a1", ValueMap{{"enterpriseId", "other"}});
         }},
        {"application: a founder deletes a partner company's", "F", Yes,
         [](Context &c) { return answer(c.applications->deleteApplication("a1")); }},
        {"application: a founder deletes one that is gone", "F", Yes,
         [](Context &c) { return answer(c.applications->deleteApplication("gone")); }},
        {"application: the operator lists all", "O", No,
         [](Context &c) { return answer(c.db().query(Query("EnterpriseApplications"))); }},
        // A document without an enterprise is nobody's, the operator's
        // people's neither.
        {"application: the operator reads one without an enterprise", "O", No,
         [](Context &c) {
             seedUnowned(c, "EnterpriseApplications");
             return answer(c.db().get("EnterpriseApplications", "a0"));
         }},
        {"application: the operator changes one without an enterprise", "O", No,
         [](Context &c) {
             seedUnowned(c, "EnterpriseApplications");
             return update(c, "EnterpriseApplications", "a0", ValueMap{{"name", "Reprise"}});
         }},
        {"application: the operator deletes one without an enterprise", "O", No,
         [](Context &c) {
             seedUnowned(c, "EnterpriseApplications");
             return answer(c.applications->deleteApplication("a0"));
         }},
        {"page: the operator reads one without an enterprise", "O", No,
         [](Context &c) {
             seedUnowned(c, "EnterprisePages");
             return answer(c.db().get("EnterprisePages", "a0"));
         }},
        {"page: the operator lists all", "O", No,
         [](Context &c) { return answer(c.db().query(Query("EnterprisePages"))); }},
        {"page: a founder lists E's", "F", Yes,
         [](Context &c) { return answer(c.db().query(Query("EnterprisePages").where("enterpriseId", kOp))); }},
        {"page: a founder gets one", "F", Yes, [](Context &c) { return answer(c.db().get("EnterprisePages", "g1")); }},
        {"page: another owner gets one", "X", No,
         [](Context &c) { return answer(c.db().get("EnterprisePages", "g1")); }},

        // A founder whose entry was deleted otherwise than by the founders
        // page.
        {"page: a founder gets one that is gone", "F", Gone,
         [](Context &c) { return answer(c.db().get("EnterprisePages", "gone")); }},
        // A partner's login whose making was cut short before its profile
        // was written: its company, marked as provisioned, opens as a
        // partner's, to the gate and to the rules alike.
        {"cut-short partner login: the gate opens its partner space", "N", Yes,
         [](Context &c) {
             seedCutShortPartner(c);
             const QString opened = answer(c.auth->hasEnterpriseConfigured());
             return !opened.isEmpty() ? opened : await(c.auth->isPartnerAccount()) ? QString() : "enterprise mode";
         }},
        {"cut-short partner login: adds an expense to its company", "N", No,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(seedCutShortPartner(c)))); }},
        {"cut-short partner login: changes its company's staff", "N", No,
         [](Context &c) {
             const QString company = seedCutShortPartner(c);
             return update(c, "Entreprises", company, ValueMap{{"employees", ValueList{kSalaried}}});
         }},
        {"cut-short partner login: changes its company's site", "N", Yes,
         [](Context &c) {
             const QString company = seedCutShortPartner(c);
             return update(c, "Entreprises", company, ValueMap{{"websiteUrl", "https://leurre.example"}});
         }},
        {"deleted founder: the gate", "G", No, [](Context &c) { return answer(c.auth->hasEnterpriseConfigured()); },
         kNoListLookups},
        {"deleted founder: reads the staff", "G", No, [](Context &c) { return answer(c.firestore->getEmployees(kOp)); },
         kNoListLookups},
        {"deleted founder: adds an expense", "G", No,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }, kNoListLookups},

        // Stored files
        {"file: a founder downloads an official document", "F", Yes,
         [](Context &c) { return answer(c.files->downloadFile(kOfficialFile, c.dir.filePath("statuts.pdf"))); }},
        {"file: the partner downloads its contract", "P", Yes,
         [](Context &c) { return answer(c.files->downloadFile(kContractFile, c.dir.filePath("contrat.pdf"))); }},
        {"file: the partner downloads the operator's official document", "P", No,
         [](Context &c) { return answer(c.files->downloadFile(kOfficialFile, c.dir.filePath("statuts.pdf"))); },
         kOneStoreKey},
        {"file: a founder downloads a founder's document", "F", No,
         [](Context &c) { return answer(c.files->downloadFile(kFounderFile, c.dir.filePath("piece.pdf"))); },
         kOneStoreKey},
        {"file: another owner removes the operator's official document", "X", No,
         [](Context &c) { return answer(c.files->deleteFile(kOfficialFile)); }, kOneStoreKey},
        {"file: another owner adds a file among the operator's", "X", No,
         [](Context &c) { return answer(c.files->uploadFile(kOp, localPdf(c), "faux.pdf")); }, kOneStoreKey},
        // An owner id names an enterprise, a partner record and entries of
        // the caller's "employees" alike: no id chosen for one of them
        // opens another's folder (the founder's entry is "1").
        {"file: a login reads a founder's documents through a company under the founder's id", "N", No,
         [](Context &c) {
             const QString made =
                 answer(c.db().set("Entreprises", "1", ValueMap{{"userId", c.uid["N"]}, {"name", "Leurre"}}));
             return made + answer(c.files->downloadFile(kFounderFile, c.dir.filePath("piece.pdf")));
         },
         kChosenIds},
        {"file: a founder reads a founder's documents through a record under its id", "F", No,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Partenaires", "1", ValueMap{{"enterpriseId", kOp}, {"name", "Leurre"}}}});
             return answer(c.files->downloadFile(kFounderFile, c.dir.filePath("piece.pdf")));
         },
         kOneStoreKey},
        {"file: the owner adds a founder's document beside a record under its id", "O", Yes,
         [](Context &c) {
             c.backend.seed({StoredDocument{"Partenaires", "1", ValueMap{{"enterpriseId", kOp}, {"name", "Leurre"}}}});
             return answer(c.files->uploadFile("1", localPdf(c), "piece.pdf"));
         }},
    };
    return list;
}

std::unique_ptr<AccessBackend> makeBackend(const QString &name)
{
    if (name == QLatin1String("embedded"))
        return makeEmbeddedAccessBackend(kOp);
    return makeCloudAccessBackend(kOp);
}

const char *expectName(Expect e)
{
    return e == Yes ? "allowed" : e == No ? "refused" : "answered that nothing is there";
}

// Whether the answer is the one expected: for Gone, the request was let
// through (no refusal on the way) and found nothing.
bool matches(Expect expect, const QString &result, const Observed &observed)
{
    switch (expect) {
    case Yes: return result.isEmpty();
    case No: return !result.isEmpty();
    case Gone:
        return !observed.codes.contains(QStringLiteral("permission-denied"))
               && (result == QLatin1String("nothing") || observed.codes.contains(QStringLiteral("not-found")));
    }
    return false;
}

// The table's world on one backend, with the accounts' service, signed in
// as who.
struct World {
    std::unique_ptr<AccessBackend> backend;
    Context c;
    World(const QString &name, const char *who)
        : backend(makeBackend(name)), c{*backend, QString::number(QRandomGenerator::global()->generate64(), 36)}
    {
        seedWorld(c);
        c.auth = std::make_unique<AuthService>(backend->backends());
        backend->signIn(c.email(who), kPassword);
    }
};

// Once on the operator's list, the founder with that address signs in and
// opens the operator's enterprise in enterprise mode.
bool opensAsListedFounder(Context &c, const QString &address, const QString &password)
{
    ValueMap op = *c.backend.peek({{"Entreprises", kOp}}).first();
    ValueList team = op.value("employees").toList();
    team.append(founderElement("3", address, 10));
    op.insert("employees", team);
    c.backend.seed({StoredDocument{"Entreprises", kOp, op}});
    c.backend.signOut();
    c.backend.signIn(address, password);
    const auto opened = await(c.auth->firestore().getEnterpriseData());
    return opened && opened->id == kOp && !await(c.auth->isPartnerAccount());
}

} // namespace

class TestAccessTable : public QObject {
    Q_OBJECT
    int m_agreeing = 0;
    int m_limits = 0;

private Q_SLOTS:
    void initTestCase()
    {
        if (!cloudAccessBackendMissing().isEmpty())
            qInfo().noquote() << "The cloud half skips:" << cloudAccessBackendMissing();
    }
    void cleanupTestCase()
    {
        if (m_agreeing + m_limits > 0)
            qInfo().noquote() << QStringLiteral("%1 rows on the cloud: %2 answered as on the embedded default, %3 "
                                                "otherwise by a stated limit of the cloud")
                                     .arg(m_agreeing + m_limits)
                                     .arg(m_agreeing)
                                     .arg(m_limits);
    }
    void table_data();
    void table();
    void provisioning_data();
    void provisioning();
    void founderNaming_data() { provisioning_data(); }
    void founderNaming();
    void everyKindOfFounder_data();
    void everyKindOfFounder();
    void partnerRecords_data() { provisioning_data(); }
    void partnerRecords();
    void cutShort_data();
    void cutShort();
    void strangerNeverAdopted_data();
    void strangerNeverAdopted();
};

void TestAccessTable::table_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("row");
    for (const QString backend : {"embedded", "cloud"}) {
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(rows().at(i).name)))
                << backend << i;
    }
}

void TestAccessTable::table()
{
    QFETCH(QString, backend);
    QFETCH(int, row);
    const Row &r = rows().at(row);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    std::unique_ptr<AccessBackend> b;
    try {
        b = makeBackend(backend);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(errorText(e)));
    }
    Context c{*b, QString::number(QRandomGenerator::global()->generate64(), 36)};
    try {
        seedWorld(c);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(errorText(e)));
    }
    c.observed = std::make_unique<Observed>(*b->backends().database);
    c.services = b->backends();
    c.services.database = c.observed.get();
    c.firestore = std::make_unique<FirestoreService>(c.services);
    c.messages = std::make_unique<NotificationService>(c.services);
    c.applications = std::make_unique<ApplicationConfigService>(c.services);
    c.auth = std::make_unique<AuthService>(c.services);
    c.files = std::make_unique<R2Service>(c.services.storage, *c.services.clock);
    b->signIn(c.email(r.who), kPassword);
    const QString before = seeded(c);

    const QString result = r.request(c);

    const QString got = result.isEmpty() ? QStringLiteral("allowed") : result;
    if (b->rules() && r.cloudLimit) {
        // The cloud cannot say what the embedded default says here: it
        // answers the opposite.
        const bool opposite = r.expect == No ? result.isEmpty() : !result.isEmpty();
        QVERIFY2(opposite, qPrintable(QStringLiteral("the cloud answered as the table (%1) despite the limit: %2")
                                          .arg(got, QLatin1String(r.cloudLimit))));
        ++m_limits;
        return;
    }
    QVERIFY2(matches(r.expect, result, *c.observed),
             qPrintable(QStringLiteral("expected %1, got: %2").arg(QLatin1String(expectName(r.expect)), got)));
    if (r.expect != Yes)
        QCOMPARE(seeded(c), before);
    if (b->rules())
        ++m_agreeing;
}
void TestAccessTable::provisioning_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("cloud") << QStringLiteral("cloud");
}

// A founder's provisioning of a partner, through the services as the
// partner form calls it: the login, its company and its profile, written
// with the new login's own rights, keys and marks as before; the new login
// opens its own company, its own address in its profile. A provisioning
// whose profile is refused (a founder's place waits under the address)
// leaves neither the company nor the login.
void TestAccessTable::provisioning()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    World w(backend, "F");
    const std::unique_ptr<AccessBackend> &b = w.backend;
    Context &c = w.c;

    const QString address = c.mail("Sahel@Client.test");
    const PartnerAccount account =
        await(c.auth->createPartnerAccount("Sahel", std::nullopt, "", address, std::nullopt, "Bois"));
    QCOMPARE(c.auth->currentUser()->uid, c.uid["F"]);
    const auto written = b->peek({{"Entreprises", account.enterpriseId}, {"Utilisateurs", account.uid}});
    QVERIFY(written[0] && written[1]);
    // The cloud gives the keys in its own order.
    const auto inOrder = [&b](QStringList keys) {
        if (b->rules())
            keys.sort();
        return keys;
    };
    QCOMPARE(inOrder(written[0]->keys()), inOrder({"userId", "provisionedByUid", "provisionedByEnterpriseId", "name",
                                                   "sector", "selectedModules", "createdAt", "updatedAt", "description",
                                                   "slogan", "logoUrl", "brandingColors", "employees", "documents"}));
    QCOMPARE(written[0]->value("userId"), Value(account.uid));
    QCOMPARE(written[0]->value("provisionedByUid"), Value(c.uid["F"]));
    QCOMPARE(written[0]->value("provisionedByEnterpriseId"), Value(kOp));
    QCOMPARE(inOrder(written[1]->keys()),
             inOrder({"email", "entrepriseId", "provisionedByUid", "provisionedByEnterpriseId", "role", "createdAt"}));
    QCOMPARE(written[1]->value("email"), Value(address.toLower()));
    QCOMPARE(written[1]->value("entrepriseId"), Value(account.enterpriseId));
    QCOMPARE(written[1]->value("provisionedByUid"), Value(c.uid["F"]));
    QCOMPARE(written[1]->value("role"), Value("partner"));

    b->signOut();
    b->signIn(address.toLower(), account.firstPassword);
    const auto opened = await(c.auth->firestore().getEnterpriseData());
    QVERIFY(opened);
    QCOMPARE(opened->id, account.enterpriseId);
    QVERIFY(await(c.auth->isPartnerAccount()));

    // Refused at its profile: undone with the new login's rights.
    const QString placed = c.mail("baobab@client.test");
    ValueMap place = waitingPlace(c, kOp);
    place.insert("email", placed);
    b->seed({StoredDocument{"Utilisateurs", placed, place}});
    b->signOut();
    b->signIn(c.email("F"), kPassword);
    QCOMPARE(codeOf(c.auth->createPartnerAccount("Baobab", std::nullopt, "", placed, std::nullopt, "")),
             QStringLiteral("permission-denied"));
    b->signOut();
    b->signIn(c.email("O"), kPassword);
    for (const DocumentSnapshot &company : await(b->backends().database->query(Query("Entreprises"))))
        QVERIFY2(company.data.value("name") != Value("Baobab"), qPrintable(company.id));
    QVERIFY(!b->createLogin(placed, kPassword).isEmpty());
}

// The owner names a new founder's address: the login is made, its profile
// (written by that login) carries the address as given, the naming is taken
// back, and the founder, once listed, opens the operator's enterprise.
void TestAccessTable::founderNaming()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    World w(backend, "O");
    const std::unique_ptr<AccessBackend> &b = w.backend;
    Context &c = w.c;

    const QString address = c.mail("Binta@op.test");
    const FounderNaming naming = await(c.auth->createFounderAccount(address, kOp));
    QVERIFY(naming.login);
    const auto written = b->peek({{"Utilisateurs", naming.login->uid}, {"Utilisateurs", address.toLower()}});
    QVERIFY(written[0]);
    QCOMPARE(written[0]->value("email"), Value(address));
    QCOMPARE(written[0]->value("entrepriseId"), Value(kOp));
    QCOMPARE(written[0]->value("role"), Value("founder"));
    QVERIFY(!written[1]);

    QVERIFY(opensAsListedFounder(c, address, naming.login->firstPassword));
}

void TestAccessTable::cutShort_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("stage");
    for (const char *backend : {"embedded", "cloud"})
        for (const char *stage : {"founder login made", "founder named", "founder profile written",
                                  "partner login made", "partner company added"})
            QTest::addRow("%s, %s", backend, stage) << QString::fromLatin1(backend) << QString::fromLatin1(stage);
}

// What a founder's naming or a partner's making cut short after its login
// was made leaves (the login, with the installation's first password, noted
// on the installation with its id, and what the stage had written),
// finished by the next attempt for the same address: the owner's naming,
// after another address's naming, shows the founder's password and takes
// its naming back; a founder's new attempt at a partner it had begun writes
// what was missing with that login's rights, its company once. Each login
// then opens its own home.
void TestAccessTable::cutShort()
{
    QFETCH(QString, backend);
    QFETCH(QString, stage);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    const bool founder = stage.startsWith(QLatin1String("founder"));
    World w(backend, founder ? "O" : "F");
    const std::unique_ptr<AccessBackend> &b = w.backend;
    Context &c = w.c;
    const QString first = QStringLiteral("48213570");
    b->backends().settings.initialPassword = first;
    b->backends().settingsFile = c.dir.filePath(QStringLiteral("settings.ini"));

    if (founder) {
        const QString address = c.mail("moussa@op.test");
        const QString uid = b->createLogin(address, first);
        QVERIFY(InstallationSettings::saveMadeLogin(b->backends().settingsFile, InstallationSettings::Making::Founder,
                                                    address, uid));
        ValueMap naming{{"email", address},
                        {"entrepriseId", kOp},
                        {"role", "founder"},
                        {"pendingUid", true},
                        {"createdAt", "2025-03-01T10:00:00.000"},
                        {"namedUid", stage.endsWith("made") ? "" : uid}};
        QList<StoredDocument> left{StoredDocument{"Utilisateurs", address, naming}};
        if (stage.endsWith(QLatin1String("written")))
            left.append(StoredDocument{"Utilisateurs", uid,
                                       ValueMap{{"email", address}, {"entrepriseId", kOp}, {"role", "founder"}}});
        b->seed(left);
        // Another address named meanwhile leaves this one finishable.
        const QString binta = c.mail("binta@op.test");
        const FounderNaming other = await(c.auth->createFounderAccount(binta, kOp));
        QVERIFY(other.login);
        QVERIFY(b->peek({{"Utilisateurs", address}}).first());
        const FounderNaming again = await(c.auth->createFounderAccount(address, kOp));
        QVERIFY(again.login);
        QCOMPARE(again.login->uid, uid);
        QCOMPARE(again.login->firstPassword, first);
        const auto written = b->peek({{"Utilisateurs", uid}, {"Utilisateurs", address}});
        QVERIFY(written[0]);
        QCOMPARE(written[0]->value("role"), Value("founder"));
        QVERIFY(!written[1]);
        QVERIFY(opensAsListedFounder(c, address, first));
        return;
    }

    const QString address = c.mail("sahel@client.test");
    const QString uid = b->createLogin(address, first);
    QString company;
    if (stage.endsWith(QLatin1String("added"))) {
        company = QStringLiteral("sahel-") + c.tag;
        ValueMap doc = companyFor(c, uid, "F", kOp);
        doc.insert("name", "Sahel");
        doc.insert("updatedAt", "2025-03-01T10:00:00.000");
        b->seed({StoredDocument{"Entreprises", company, doc}});
    }
    // Another address with a login of its own is not this installation's.
    const QString other = c.mail("autre@client.test");
    QVERIFY(!b->createLogin(other, first).isEmpty());
    QCOMPARE(failureOf(c.auth->createPartnerAccount("Autre", std::nullopt, "", other, std::nullopt, "")),
             QStringLiteral("An account already exists with this email."));
    QVERIFY(InstallationSettings::saveMadeLogin(b->backends().settingsFile, InstallationSettings::Making::Partner,
                                                address, uid));
    const PartnerAccount made =
        await(c.auth->createPartnerAccount("Sahel", std::nullopt, "", address, std::nullopt, "Bois"));
    QCOMPARE(made.uid, uid);
    QCOMPARE(made.firstPassword, first);
    if (!company.isEmpty())
        QCOMPARE(made.enterpriseId, company);
    const auto written = b->peek({{"Entreprises", made.enterpriseId}, {"Utilisateurs", uid}});
    QVERIFY(written[0] && written[1]);
    QCOMPARE(written[0]->value("userId"), Value(uid));
    QCOMPARE(written[1]->value("role"), Value("partner"));
    QCOMPARE(written[1]->value("entrepriseId"), Value(made.enterpriseId));
    QVERIFY(!InstallationSettings::madeLogin(b->backends().settingsFile, InstallationSettings::Making::Partner,
                                             address));
    b->signOut();
    b->signIn(address, first);
    const auto opened = await(c.auth->firestore().getEnterpriseData());
    QVERIFY(opened);
    QCOMPARE(opened->id, made.enterpriseId);
    QVERIFY(await(c.auth->isPartnerAccount()));
}

void TestAccessTable::strangerNeverAdopted_data()
{
    QTest::addColumn<QString>("backend");
    // What the attempt cut short left for the address: a founder's naming
    // (naming no login, or another one), a partner's note (of another
    // login, or without an id, as an older program wrote it).
    QTest::addColumn<QString>("left");
    for (const char *backend : {"embedded", "cloud"})
        for (const char *left : {"founder naming of no login", "founder naming of another login",
                                 "partner note of another login", "partner note without id"})
            QTest::addRow("%s, %s", backend, left) << QString::fromLatin1(backend) << QString::fromLatin1(left);
}

// Someone signed up with the address of a making cut short, and with the
// installation's first password: the next attempt finds that login, which
// the program never noted as its own, and treats it as any existing login
// (the owner gets a code for the founder's place; the partner's attempt is
// refused). Nothing is written with that login's rights, and the note is
// spent.
void TestAccessTable::strangerNeverAdopted()
{
    QFETCH(QString, backend);
    QFETCH(QString, left);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    const bool founder = left.startsWith(QLatin1String("founder"));
    World w(backend, founder ? "O" : "F");
    const std::unique_ptr<AccessBackend> &b = w.backend;
    Context &c = w.c;
    const QString first = QStringLiteral("48213570");
    b->backends().settings.initialPassword = first;
    const QString file = c.dir.filePath(QStringLiteral("settings.ini"));
    b->backends().settingsFile = file;
    const QString address = c.mail(founder ? "moussa@op.test" : "sahel@client.test");
    const QString stranger = b->createLogin(address, first);
    const auto kind = founder ? InstallationSettings::Making::Founder : InstallationSettings::Making::Partner;
    const QString another = left.contains(QLatin1String("another")) ? QStringLiteral("made-then-removed") : QString();

    if (founder) {
        ValueMap naming{{"email", address},
                        {"entrepriseId", kOp},
                        {"role", "founder"},
                        {"pendingUid", true},
                        {"createdAt", "2025-03-01T10:00:00.000"},
                        {"namedUid", another}};
        b->seed({StoredDocument{"Utilisateurs", address, naming}});
        const FounderNaming again = await(c.auth->createFounderAccount(address, kOp));
        QVERIFY(!again.login);
        QVERIFY(!again.code.isEmpty());
        QVERIFY(!again.passwordLost && !again.passwordResetSent);
        QCOMPARE(again.perhapsLeft, another.isEmpty());
        const auto written = b->peek({{"Utilisateurs", stranger}, {"Utilisateurs", address}});
        QVERIFY(!written[0]);
        QVERIFY(written[1]);
        QVERIFY(!written[1]->contains("namedUid"));
        QVERIFY(written[1]->value("codeHash").isText());
    } else {
        QVERIFY(InstallationSettings::saveMadeLogin(file, kind, address, another));
        QCOMPARE(failureOf(c.auth->createPartnerAccount("Sahel", std::nullopt, "", address, std::nullopt, "")),
                 QStringLiteral("An account already exists with this email."));
        QVERIFY(!b->peek({{"Utilisateurs", stranger}}).first());
    }
    QVERIFY(!InstallationSettings::madeLogin(file, kind, address));
    // The stranger's login has no company and opens none (a refusal or
    // nothing).
    b->signOut();
    b->signIn(address, first);
    std::optional<EnterpriseData> opened;
    try {
        opened = await(c.auth->firestore().getEnterpriseData());
    } catch (const std::exception &) {
    }
    QVERIFY(!opened);
}

void TestAccessTable::everyKindOfFounder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    for (const QString backend : {"embedded", "cloud"})
        for (const QString kind : {"owner", "own login", "through its place", "named again after its removal"})
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + kind)) << backend << kind;
}

// Each kind of the operator's founders, with 500 partner records of the
// operator linking as many provisioned companies: the owner, a founder
// with its own login (its own profile), one who entered through its place
// with its code (no profile under its id), and one named again after its
// removal (its old founder profile, which names no enterprise, and its
// place). Each lists every linked enterprise for "Configs" and the
// assistant, gets the owner's list of existing companies, and makes a
// partner login that opens its own company; the partner's own reads stay
// within the cloud rules' limits too.
void TestAccessTable::everyKindOfFounder()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    World w(backend, "O");
    const std::unique_ptr<AccessBackend> &b = w.backend;
    Context &c = w.c;
    const int many = 500;
    QList<StoredDocument> docs;
    for (int i = 0; i < many; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString company = QStringLiteral("societe") + n;
        const QString login = QStringLiteral("compte") + n;
        const QString name = QStringLiteral("Société ") + n;
        docs.append({"Entreprises", company,
                     ValueMap{{"userId", login},
                              {"provisionedByUid", c.uid["O"]},
                              {"provisionedByEnterpriseId", kOp},
                              {"name", name},
                              {"employees", ValueList{}},
                              {"documents", ValueList{}}}});
        docs.append({"Utilisateurs", login, partnerProfile(company, QStringLiteral("contact%1@client.test").arg(n))});
        docs.append({"Partenaires", QStringLiteral("partenaire") + n,
                     ValueMap{{"enterpriseId", kOp},
                              {"name", QString(QStringLiteral("Partenaire ") + n)},
                              {"company", name},
                              {"amount", 100000},
                              {"status", "programmed"},
                              {"payments", ValueList{}},
                              {"documents", ValueList{}},
                              {"partnerEnterpriseId", company},
                              {"partnerUid", login}}});
    }
    b->seed(docs);
    FirestoreService firestore(b->backends());
    b->signIn(c.email("O"), kPassword);
    const auto ownersList = await(firestore.getAvailablePartnerCompanies(kOp, {}));
    QCOMPARE(ownersList.size(), many + 2); // and "Kora", "Autre"
    b->signOut();

    QString email = c.email("O");
    if (kind == QLatin1String("own login")) {
        email = c.email("F");
    } else if (kind != QLatin1String("owner")) {
        // The founder-to-be's login proved its address and took its place
        // with the owner's code; the operator lists it.
        email = c.mail("binta@op.test");
        const QString uid = b->createLogin(email, kPassword);
        b->proveEmail(email, kPassword);
        ValueMap place = waitingPlace(c, kOp);
        place.insert("claimedUid", uid);
        place.insert("claimedAuthTime", 1);
        QList<StoredDocument> founder{{"Utilisateurs", email, place}};
        if (kind == QLatin1String("named again after its removal"))
            founder.append({"Utilisateurs", uid, ValueMap{{"email", email}, {"role", "founder"}}});
        ValueMap op = *b->peek({{"Entreprises", kOp}}).first();
        ValueList team = op.value("employees").toList();
        team.append(founderElement("3", email, 10));
        op.insert("employees", team);
        founder.append({"Entreprises", kOp, op});
        b->seed(founder);
    }
    b->signIn(email, kPassword);
    QVERIFY(!await(w.c.auth->isPartnerAccount()));
    const auto own = await(firestore.getEnterpriseData());
    QVERIFY(own);
    QCOMPARE(own->id, kOp);

    // "Configs" and the assistant's configuration: every linked enterprise.
    const QList<EnterpriseData> linked = await(firestore.getPartnerLinkedEnterprises());
    QCOMPARE(linked.size(), many + 1);
    QCOMPARE(linked.first().name, QStringLiteral("Kora"));
    const QString configuration = await(firestore.getConfigurationDataForAI());
    QVERIFY2(configuration.contains("Société 499") && configuration.contains("Kora"),
             qPrintable(configuration.left(300)));

    // The list of existing companies the partner form offers: the owner's.
    const auto list = await(firestore.getAvailablePartnerCompanies(kOp, {}));
    QCOMPARE(list.size(), ownersList.size());
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].id, ownersList[i].id);
        QCOMPARE(list[i].email, ownersList[i].email);
        QCOMPARE(list[i].displayName, ownersList[i].displayName);
    }

    // A partner login that opens its own company.
    const QString address = c.mail("sahel@client.test");
    const PartnerAccount account =
        await(c.auth->createPartnerAccount("Sahel", std::nullopt, "", address, std::nullopt, "Bois"));
    QCOMPARE(c.auth->currentUser()->email.value_or(QString()), email);
    b->signOut();
    b->signIn(address, account.firstPassword);
    const auto opened = await(firestore.getEnterpriseData());
    QVERIFY(opened);
    QCOMPARE(opened->id, account.enterpriseId);
    QVERIFY(await(c.auth->isPartnerAccount()));

    // The operator's partner reads its own record among the 500.
    b->signOut();
    b->signIn(c.email("P"), kPassword);
    const auto record = await(firestore.getPartnerForEnterprise("entP"));
    QVERIFY(record);
    QCOMPARE(record->id, QStringLiteral("p1"));
    QCOMPARE(await(b->backends().database->query(Query("Partenaires").where("partnerUid", c.uid["P"]))).size(), 1);
}

// A company is linked by one record of the operator. A second one naming
// it, written by a founder or stored by hand before (an id that sorts first,
// no "createdAt", another amount), and a founder's raw write that does not
// read as a partner (a number for its name, older than all), leave the
// partner's home and board on the operator's oldest record that reads; the
// owner's list, among 500 others, shows every record of the operator, the
// unreadable one apart, and she deletes the stray ones.
void TestAccessTable::partnerRecords()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("cloud") && !cloudAccessBackendMissing().isEmpty())
        QSKIP(qPrintable(cloudAccessBackendMissing()));
    World w(backend, "F");
    AccessBackend &b = *w.backend;
    Context &c = w.c;
    QList<StoredDocument> many;
    for (int i = 0; i < 500; ++i) {
        const QChar zero(u'0');
        const QString at = QStringLiteral("2025-02-01T08:%1:%2.000").arg(i / 60, 2, 10, zero).arg(i % 60, 2, 10, zero);
        many.append(StoredDocument{"Partenaires", QStringLiteral("m%1").arg(i, 3, 10, zero),
                                   ValueMap{{"enterpriseId", kOp},
                                            {"name", QStringLiteral("Client %1").arg(i)},
                                            {"amount", 100000},
                                            {"createdAt", at},
                                            {"updatedAt", at}}});
    }
    many.append(StoredDocument{"Partenaires", "000-x",
                               ValueMap{{"enterpriseId", kOp},
                                        {"partnerEnterpriseId", "entP"},
                                        {"partnerUid", c.uid["P"]},
                                        {"amount", 999999}}});
    b.seed(many);
    Partner second = partnerOf(kOp);
    second.partnerEnterpriseId = QStringLiteral("entP");
    second.partnerUid = c.uid["P"];
    second.amount = 888888;
    second.createdAt = second.updatedAt = *DateTime::local(2025, 3, 1);
    const QString secondId = await(c.auth->firestore().createPartner(second));
    const QString unreadableId =
        await(b.backends().database->add("Partenaires", ValueMap{{"enterpriseId", kOp},
                                                                 {"partnerEnterpriseId", "entP"},
                                                                 {"partnerUid", c.uid["P"]},
                                                                 {"name", 42},
                                                                 {"company", "Kora"},
                                                                 {"createdAt", "2024-06-01T00:00:00.000"}}));

    b.signOut();
    b.signIn(c.email("P"), kPassword);
    const std::optional<Partner> home = await(c.auth->firestore().getPartnerForEnterprise("entP"));
    QVERIFY(home);
    QCOMPARE(home->id, QStringLiteral("p1"));
    QCOMPARE(home->amount, 300000);

    b.signOut();
    b.signIn(c.email("O"), kPassword);
    FirestoreService &firestore = c.auth->firestore();
    QStringList listed;
    for (const Partner &p : await(firestore.getPartners(kOp)))
        listed << p.id;
    QCOMPARE(listed.size(), 504);
    // Newest first, a record without a date first as it reads as made now.
    QCOMPARE(listed.mid(0, 3), (QStringList{"000-x", secondId, "m499"}));
    QCOMPARE(listed.mid(501), (QStringList{"m000", "p2", "p1"}));
    const PartnerListing listing = await(firestore.getPartnerListing(kOp));
    QCOMPARE(listing.partners.size(), 504);
    QCOMPARE(listing.unreadable.size(), 1);
    const UnreadablePartner &unreadable = listing.unreadable.first();
    QCOMPARE(unreadable.id, unreadableId);
    QCOMPARE(unreadable.name, QString());
    QCOMPARE(unreadable.company, QStringLiteral("Kora"));
    QCOMPARE(unreadable.wrongKeys, QStringList{"name"});
    await(firestore.deletePartner("000-x"));
    await(firestore.deletePartner(secondId));
    await(firestore.deletePartner(unreadableId));
    const PartnerListing left = await(firestore.getPartnerListing(kOp));
    QCOMPARE(left.partners.size(), 502);
    QVERIFY(left.unreadable.isEmpty());
}

QTEST_GUILESS_MAIN(TestAccessTable)
#include "tst_access_table.moc"
