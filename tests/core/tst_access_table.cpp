// The access table, row by row: for each request the pages make (a read, a
// query with its filters, a write), who asks it and the answer the table
// gives, run through the services on each backend that is available. Every
// row seeds the same records: the operator's enterprise "op" (its owner, a
// founder on its list, a salaried member), a partner company "entP" it
// provisioned and links, a second enterprise "other" in enterprise mode,
// and a founder whose entry was deleted. A refused request leaves the
// seeded records as they were. Rows that state a limit of the cloud's rules
// (they run no queries and cannot look inside lists) are not compared
// there, and say why.
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "support/access_fixture.h"
#include "support/test_backends.h"

#include <QTest>

#include <functional>

namespace {

const QString kOp = QStringLiteral("op");

// The accounts of the table: O the operator's owner, F a founder on its
// list, P the partner company's login, X the owner of a second enterprise,
// G a founder whose entry was deleted, N a new sign-up with nothing yet.
const QHash<QString, QString> &emails()
{
    static const QHash<QString, QString> map{{"O", "boss@op.test"},    {"F", "awa@op.test"},
                                             {"P", "kora@client.test"}, {"X", "owner@other.test"},
                                             {"G", "gone@op.test"},     {"N", "new@new.test"}};
    return map;
}
const QString kPassword = QStringLiteral("secret-pass");

struct Context {
    AccessBackend &backend;
    QHash<QString, QString> uid; // by account letter
    std::unique_ptr<FirestoreService> firestore;
    std::unique_ptr<NotificationService> messages;
    std::unique_ptr<ApplicationConfigService> applications;
    std::unique_ptr<AuthService> auth;
    DocumentDatabase &db() { return *backend.backends().database; }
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
    return ValueMap{{"id", id}, {"enterpriseId", "op"}, {"fullName", "Awa Diop"}, {"contact", "77"}, {"email", email}, {"isMember", true},
                    {"createdAt", "2025-01-02T00:00:00.000"}, {"updatedAt", "2025-01-02T00:00:00.000"},
                    {"sharePercentage", share}, {"payments", ValueList{}}, {"documents", ValueList{}}};
}
const ValueMap kSalaried{{"id", "2"}, {"enterpriseId", "op"}, {"fullName", "Moussa Sarr"}, {"isMember", false}, {"monthlySalary", 250000},
                         {"payments", ValueList{}}, {"documents", ValueList{}}};

void seedWorld(Context &c)
{
    AccessBackend &b = c.backend;
    for (auto it = emails().begin(); it != emails().end(); ++it)
        c.uid.insert(it.key(), b.createLogin(it.value(), kPassword));
    const Timestamp created{1735689600, 0};
    b.seed("Entreprises", kOp,
           ValueMap{{"userId", c.uid["O"]}, {"name", "Brivane"}, {"description", ""}, {"slogan", Value()},
                    {"employees", ValueList{founderElement("1", "awa@op.test", 25), kSalaried}},
                    {"documents", ValueList{ValueMap{{"name", "Statuts"}, {"url", "bvstore://local/docs/DocumentsOfficiels/op/1.pdf"}}}}});
    b.seed("Utilisateurs", c.uid["F"], ValueMap{{"email", "awa@op.test"}, {"entrepriseId", kOp}, {"role", "founder"}});
    b.seed("Utilisateurs", c.uid["G"], ValueMap{{"email", "gone@op.test"}, {"entrepriseId", kOp}, {"role", "founder"}});
    b.seed("Entreprises", "entP",
           ValueMap{{"userId", c.uid["P"]}, {"provisionedByUid", c.uid["O"]}, {"provisionedByEnterpriseId", kOp},
                    {"name", "Kora"}, {"description", ""}, {"slogan", Value()}, {"logoUrl", Value()},
                    {"employees", ValueList{}}, {"documents", ValueList{}},
                    {"websiteProfile", ValueMap{{"phone", "77"}}}});
    b.seed("Utilisateurs", c.uid["P"],
           ValueMap{{"email", "kora@client.test"}, {"entrepriseId", "entP"}, {"role", "partner"}});
    b.seed("Entreprises", "other",
           ValueMap{{"userId", c.uid["X"]}, {"name", "Autre"}, {"employees", ValueList{}}, {"documents", ValueList{}}});
    const ValueMap partner{{"enterpriseId", kOp}, {"name", "Kora"}, {"company", "Kora SARL"}, {"email", "kora@client.test"},
                           {"amount", 300000}, {"plan", "1_year"}, {"status", "programmed"}, {"payments", ValueList{}},
                           {"documents", ValueList{}}, {"createdAt", created}, {"updatedAt", created}};
    ValueMap linked = partner;
    linked.insert("partnerEnterpriseId", "entP");
    linked.insert("partnerUid", c.uid["P"]);
    b.seed("Partenaires", "p1", linked);
    b.seed("Partenaires", "p2", partner);
    ValueMap foreign = partner;
    foreign.insert("enterpriseId", "other");
    b.seed("Partenaires", "pX", foreign);
    b.seed("Depenses", "d1", ValueMap{{"enterpriseId", kOp}, {"amount", 45000}, {"description", "Loyer"},
                                      {"expenseDate", created}, {"createdAt", created}, {"updatedAt", created}});
    b.seed("Rapports", "r1", ValueMap{{"enterpriseId", kOp}, {"name", "Mars"}, {"createdAt", created}});
    b.seed("notifications", "m1",
           ValueMap{{"title", "Maintenance"}, {"description", "Samedi"}, {"targetPartnerIds", ValueList{"p1"}},
                    {"senderId", c.uid["O"]}, {"senderName", "Brivane"}, {"createdAt", created}, {"isActive", true}});
    b.seed("notifications", "m2",
           ValueMap{{"title", "Tarifs"}, {"description", "Hausse"}, {"targetPartnerIds", ValueList{"p2"}},
                    {"senderId", c.uid["O"]}, {"senderName", "Brivane"}, {"createdAt", created}, {"isActive", true}});
    b.seed("EnterpriseApplications", "a1", ValueMap{{"enterpriseId", "entP"}, {"name", "Caisse"}, {"url", "https://c.example"},
                                                    {"createdAt", created}, {"updatedAt", created}});
    b.seed("EnterpriseApplications", "a2", ValueMap{{"enterpriseId", kOp}, {"name", "Stock"}, {"url", "https://s.example"},
                                                    {"createdAt", created}, {"updatedAt", created}});
    b.seed("EnterprisePages", "g1", ValueMap{{"enterpriseId", kOp}, {"title", "Accueil"}});
}

// The seeded records as they are, read past the rules.
QString seeded(Context &c)
{
    static const QList<std::pair<QString, QString>> docs{
        {"Entreprises", "op"},    {"Entreprises", "entP"},  {"Entreprises", "other"}, {"Partenaires", "p1"},
        {"Partenaires", "p2"},    {"Partenaires", "pX"},    {"Depenses", "d1"},       {"Rapports", "r1"},
        {"notifications", "m1"},  {"notifications", "m2"},  {"EnterpriseApplications", "a1"},
        {"EnterpriseApplications", "a2"}, {"EnterprisePages", "g1"}};
    QStringList out;
    for (const auto &[collection, id] : docs) {
        const auto doc = c.backend.peek(collection, id);
        out << collection + u'/' + id + u'=' + (doc ? Value(*doc).textForm() : QStringLiteral("-"));
    }
    for (const QString &who : QStringList{"F", "G", "P"}) {
        const auto doc = c.backend.peek("Utilisateurs", c.uid[who]);
        out << who + u'=' + (doc ? Value(*doc).textForm() : QStringLiteral("-"));
    }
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

struct Row {
    const char *name;
    const char *who;
    bool allowed;
    Request request;
    const char *rulesLimit = nullptr; // why the cloud's rules answer otherwise
};

const char *const kNoListLookups = "the rules cannot look inside lists";
const char *const kNoQueries = "the rules run no queries";

QString update(Context &c, const QString &collection, const QString &id, const ValueMap &fields)
{
    return answer(c.db().update(collection, id, fields));
}

const QList<Row> &rows()
{
    static const QList<Row> list{
        // Entreprises
        {"enterprise: a founder gets E", "F", true, [](Context &c) { return answer(c.db().get("Entreprises", kOp)); }},
        {"enterprise: the partner gets its own", "P", true, [](Context &c) { return answer(c.db().get("Entreprises", "entP")); }},
        {"enterprise: another owner gets E", "X", false, [](Context &c) { return answer(c.db().get("Entreprises", kOp)); }},
        {"enterprise: the operator gets a linked one", "O", true,
         [](Context &c) { return answer(c.firestore->getPartnerLinkedEnterprises()); }},
        {"enterprise: another owner gets a partner's", "X", false,
         [](Context &c) { return answer(c.db().get("Entreprises", "entP")); }},
        {"enterprise: the gate's owner query", "X", true, [](Context &c) { return answer(c.auth->hasEnterpriseConfigured()); }},
        {"enterprise: the operator lists all", "O", true,
         [](Context &c) { return answer(c.firestore->getAvailablePartnerCompanies(kOp, {})); }},
        {"enterprise: the partner lists all", "P", false, [](Context &c) { return answer(c.db().query(Query("Entreprises"))); }},
        {"enterprise: a sign-up creates its own", "N", true,
         [](Context &c) { return answer(c.firestore->createEnterpriseForUser(c.uid["N"], "new@new.test", "Neuve")); }},
        {"enterprise: a founder adds a salaried member", "F", true,
         [](Context &c) {
             Employee e;
             e.id = QStringLiteral("3");
             e.enterpriseId = kOp;
             e.fullName = QStringLiteral("Ibou Fall");
             e.monthlySalary = 150000;
             e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 1);
             return answer(c.firestore->addEmployee(e));
         }},
        {"enterprise: a founder changes a founder's share", "F", false,
         [](Context &c) {
             const std::function<Employee(Employee)> change = [](Employee e) {
                 e.sharePercentage = 90;
                 return e;
             };
             return answer(c.firestore->modifyEmployee("1", change));
         },
         kNoListLookups},
        {"enterprise: the owner changes a founder's share", "O", true,
         [](Context &c) {
             const std::function<Employee(Employee)> change = [](Employee e) {
                 e.sharePercentage = 30;
                 return e;
             };
             return answer(c.firestore->modifyEmployee("1", change));
         }},
        {"enterprise: the owner records a payout", "O", true,
         [](Context &c) { return answer(c.firestore->recordPayment("1", std::nullopt, *DateTime::local(2025, 3, 9), 1000)); }},
        {"enterprise: a founder changes the name", "F", false,
         [](Context &c) { return update(c, "Entreprises", kOp, ValueMap{{"name", "Prise"}}); }},
        {"enterprise: the owner changes the documents", "O", true,
         [](Context &c) { return answer(c.firestore->updateEnterpriseDocuments(kOp, {})); }},
        {"enterprise: a founder changes the documents", "F", false,
         [](Context &c) { return answer(c.firestore->updateEnterpriseDocuments(kOp, {})); }},
        {"enterprise: a founder changes the assistant's preferences", "F", true,
         [](Context &c) {
             const AccessPreferences prefs{{QStringLiteral("employees"), false}};
             return answer(c.firestore->updateAIAccessPreferences(prefs));
         }},
        {"enterprise: the partner's site save changing the slogan only", "P", true,
         [](Context &c) {
             return update(c, "Entreprises", "entP",
                           ValueMap{{"description", ""}, {"slogan", "Au coin"}, {"logoUrl", Value()},
                                    {"websiteProfile", ValueMap{{"phone", "77"}}}, {"updatedAt", "2025-03-10T09:30:00"}});
         }},
        {"enterprise: a founder's slogan alone, no site", "F", false,
         [](Context &c) { return update(c, "Entreprises", kOp, ValueMap{{"slogan", "Neuf"}}); }},
        {"enterprise: the owner hands it over", "O", false,
         [](Context &c) { return update(c, "Entreprises", kOp, ValueMap{{"userId", c.uid["X"]}}); }},
        {"enterprise: the owner deletes it", "O", false, [](Context &c) { return answer(c.db().remove("Entreprises", kOp)); }},

        // Utilisateurs and provisioning
        {"profile: own", "P", true, [](Context &c) { return answer(c.auth->isPartnerAccount()); }},
        {"profile: the operator lists all", "O", true, [](Context &c) { return answer(c.db().query(Query("Utilisateurs"))); }},
        {"profile: another owner lists all", "X", false, [](Context &c) { return answer(c.db().query(Query("Utilisateurs"))); }},
        {"profile: the owner makes a founder login", "O", true,
         [](Context &c) { return answer(c.auth->createFounderAccount("binta@op.test", kOp)); }},
        {"profile: a founder makes a founder login", "F", false,
         [](Context &c) { return answer(c.auth->createFounderAccount("binta@op.test", kOp)); }},
        {"profile: a founder makes a partner login", "F", true,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", "sahel@client.test", std::nullopt, ""));
         }},
        {"profile: another owner makes a partner login", "X", true,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", "sahel@client.test", std::nullopt, ""));
         }},
        {"profile: the partner makes a partner login", "P", false,
         [](Context &c) {
             return answer(c.auth->createPartnerAccount("Sahel", std::nullopt, "", "sahel@client.test", std::nullopt, ""));
         }},
        {"profile: the partner changes its role", "P", false,
         [](Context &c) { return update(c, "Utilisateurs", c.uid["P"], ValueMap{{"role", "founder"}}); }},

        // Partenaires
        {"partner: a founder gets one", "F", true, [](Context &c) { return answer(c.db().get("Partenaires", "p1")); }},
        {"partner: another owner gets one", "X", false, [](Context &c) { return answer(c.db().get("Partenaires", "p1")); }},
        {"partner: a founder lists E's", "F", true, [](Context &c) { return answer(c.firestore->getPartners(kOp)); }},
        {"partner: another owner lists E's", "X", false, [](Context &c) { return answer(c.firestore->getPartners(kOp)); }},
        {"partner: the partner finds its record", "P", true,
         [](Context &c) { return answer(c.firestore->getPartnerForEnterprise("entP")); }},
        {"partner: the partner finds its login's record", "P", true,
         [](Context &c) { return answer(c.db().query(Query("Partenaires").where("partnerUid", c.uid["P"]))); }},
        {"partner: a founder lists all", "F", true, [](Context &c) { return answer(c.db().query(Query("Partenaires"))); }},
        {"partner: another owner lists all", "X", false, [](Context &c) { return answer(c.db().query(Query("Partenaires"))); }},
        {"partner: a founder creates one", "F", true, [](Context &c) { return answer(c.firestore->createPartner(partnerOf(kOp))); }},
        {"partner: another owner creates one for E", "X", false,
         [](Context &c) { return answer(c.firestore->createPartner(partnerOf(kOp))); }},
        {"partner: another owner links an enterprise E provisioned", "X", false,
         [](Context &c) {
             Partner p = partnerOf("other");
             p.partnerEnterpriseId = QStringLiteral("entP");
             p.partnerUid = c.uid["P"];
             return answer(c.firestore->createPartner(p));
         }},
        {"partner: a founder links the partner company again", "F", true,
         [](Context &c) {
             Partner p = partnerOf(kOp);
             p.partnerEnterpriseId = QStringLiteral("entP");
             p.partnerUid = c.uid["P"];
             return answer(c.firestore->createPartner(p));
         }},
        {"partner: a founder changes an amount", "F", true,
         [](Context &c) {
             const std::function<Partner(Partner)> change = [](Partner p) {
                 p.amount = 350000;
                 return p;
             };
             return answer(c.firestore->modifyPartner("p1", change));
         }},
        {"partner: a founder moves a link", "F", false,
         [](Context &c) { return update(c, "Partenaires", "p1", ValueMap{{"partnerEnterpriseId", "other"}}); }},
        {"partner: a founder deletes one", "F", true, [](Context &c) { return answer(c.firestore->deletePartner("p2")); }},
        {"partner: the partner deletes its record", "P", false, [](Context &c) { return answer(c.firestore->deletePartner("p1")); }},

        // Depenses, Rapports
        {"expense: a founder lists E's", "F", true,
         [](Context &c) { return answer(c.db().query(Query("Depenses").where("enterpriseId", kOp))); }},
        {"expense: the partner lists E's", "P", false, [](Context &c) { return answer(c.firestore->getExpenses(kOp)); }},
        {"expense: a founder creates one", "F", true, [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }},
        {"expense: another owner creates one for E", "X", false,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }},
        {"expense: a founder moves one away", "F", false,
         [](Context &c) { return answer(c.firestore->updateExpense(expenseOf("other"))); }},
        {"expense: a founder deletes one", "F", true, [](Context &c) { return answer(c.firestore->deleteExpense("d1")); }},
        {"report: a founder lists E's", "F", true,
         [](Context &c) { return answer(c.db().query(Query("Rapports").where("enterpriseId", kOp))); }},
        {"report: a founder deletes one", "F", false, [](Context &c) { return answer(c.firestore->deleteReport("r1")); }},
        {"report: the owner deletes one", "O", true, [](Context &c) { return answer(c.firestore->deleteReport("r1")); }},

        // notifications
        {"message: a founder lists all", "F", true, [](Context &c) { return answer(c.messages->getAllMessages()); }},
        {"message: another owner lists all", "X", false, [](Context &c) { return answer(c.messages->getAllMessages()); }},
        {"message: the partner lists its record's", "P", true,
         [](Context &c) { return answer(c.messages->getMessagesForPartner("p1")); }},
        {"message: the partner lists another record's", "P", false,
         [](Context &c) { return answer(c.messages->getMessagesForPartner("p2")); },
         "the rules cannot tie a message's targets to the partner's record"},
        {"message: a founder sends one", "F", true,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["F"], "p1"))); }},
        {"message: the owner sends one to another enterprise's partner", "O", false,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["O"], "pX"))); }, kNoListLookups},
        {"message: the partner sends one", "P", false,
         [](Context &c) { return answer(c.messages->createMessage(messageTo(c.uid["P"], "p1"))); }},
        {"message: a founder edits the owner's", "F", true,
         [](Context &c) {
             NotificationMessage m = messageTo(c.uid["O"], "p1");
             m.id = QStringLiteral("m1");
             m.title = QStringLiteral("Maintenance dimanche");
             m.createdAt = DateTime::fromMillisecondsSinceEpoch(qint64(1735689600) * 1000);
             return answer(c.messages->updateMessage(m));
         }},
        {"message: a founder withdraws one", "F", true, [](Context &c) { return answer(c.messages->deleteMessage("m1")); }},
        {"message: a founder deletes one", "F", false, [](Context &c) { return answer(c.db().remove("notifications", "m1")); }},

        // EnterpriseApplications, EnterprisePages
        {"application: the partner lists its own", "P", true,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: the operator lists a partner company's", "O", true,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: another owner lists a partner company's", "X", false,
         [](Context &c) { return answer(c.applications->getApplicationsForEnterprise("entP")); }},
        {"application: the operator creates one for a partner company", "O", true,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("entP"))); }},
        {"application: the operator creates its own", "O", true,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf(kOp))); }},
        {"application: another owner creates its own", "X", true,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("other"))); }},
        {"application: the partner creates its own", "P", false,
         [](Context &c) { return answer(c.applications->createApplication(applicationOf("entP"))); }},
        {"application: a founder moves one", "F", false,
         [](Context &c) { return update(c, "EnterpriseApplications", "a1", ValueMap{{"enterpriseId", "other"}}); }},
        {"application: a founder deletes a partner company's", "F", true,
         [](Context &c) { return answer(c.applications->deleteApplication("a1")); }},
        {"page: a founder lists E's", "F", true,
         [](Context &c) { return answer(c.db().query(Query("EnterprisePages").where("enterpriseId", kOp))); }},
        {"page: a founder gets one", "F", true, [](Context &c) { return answer(c.db().get("EnterprisePages", "g1")); }},
        {"page: another owner gets one", "X", false, [](Context &c) { return answer(c.db().get("EnterprisePages", "g1")); }},

        // A founder whose entry was deleted otherwise than by the founders
        // page.
        {"deleted founder: the gate", "G", false, [](Context &c) { return answer(c.auth->hasEnterpriseConfigured()); },
         kNoListLookups},
        {"deleted founder: reads the staff", "G", false, [](Context &c) { return answer(c.firestore->getEmployees(kOp)); },
         kNoListLookups},
        {"deleted founder: adds an expense", "G", false,
         [](Context &c) { return answer(c.firestore->createExpense(expenseOf(kOp))); }, kNoListLookups},
    };
    return list;
}

// The backends this run can reach.
QStringList backendNames() { return {QStringLiteral("embedded")}; }

std::unique_ptr<AccessBackend> makeBackend(const QString &name)
{
    if (name == QLatin1String("embedded"))
        return makeEmbeddedAccessBackend(kOp);
    return nullptr;
}

} // namespace

class TestAccessTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
};

void TestAccessTable::table_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("row");
    for (const QString &backend : backendNames()) {
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(rows().at(i).name))) << backend << i;
    }
}

void TestAccessTable::table()
{
    QFETCH(QString, backend);
    QFETCH(int, row);
    const Row &r = rows().at(row);
    std::unique_ptr<AccessBackend> b = makeBackend(backend);
    if (!b)
        QSKIP("this backend is not available here");
    if (b->rules() && r.rulesLimit)
        QSKIP(r.rulesLimit);
    Context c{*b, {}, {}, {}, {}, {}};
    try {
        seedWorld(c);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(errorText(e)));
    }
    Backends::setCurrent(&b->backends());
    c.firestore = std::make_unique<FirestoreService>(b->backends());
    c.messages = std::make_unique<NotificationService>(b->backends());
    c.applications = std::make_unique<ApplicationConfigService>(b->backends());
    c.auth = std::make_unique<AuthService>(b->backends());
    b->signIn(emails().value(QLatin1String(r.who)), kPassword);
    const QString before = seeded(c);

    const QString result = r.request(c);

    Backends::setCurrent(nullptr);
    QVERIFY2((result.isEmpty()) == r.allowed, qPrintable(result.isEmpty() ? QStringLiteral("allowed") : result));
    if (!r.allowed)
        QCOMPARE(seeded(c), before);
}

QTEST_GUILESS_MAIN(TestAccessTable)
#include "tst_access_table.moc"
