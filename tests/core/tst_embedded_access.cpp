// The access rules on the embedded default, through the services, with real
// local accounts: the operator's member does its own work; a partner account
// (signed in with its initial password) and the owner of a second enterprise
// are refused every operation on the operator's records, which stay as they
// were; a founder login is never made for a foreign enterprise. Then the
// modes of the files of a first start.
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "services/app_services.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "support/test_backends.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString kRefused = QStringLiteral("Missing or insufficient permissions.");
const QString kInitialPassword = QStringLiteral("48213570");
const QString kOperator = QStringLiteral("op");

// The embedded store with real accounts and the checked database.
struct Store {
    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<PolicedDatabase> policed;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<FirestoreService> firestore;
    std::unique_ptr<NotificationService> messages;
    std::unique_ptr<ApplicationConfigService> applications;

    Store()
    {
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        policed = std::make_unique<PolicedDatabase>(*t.database, *accounts, kOperator);
        t.backends.accounts = accounts.get();
        t.backends.database = policed.get();
        t.backends.settings.initialPassword = kInitialPassword;
        t.backends.settings.operatorEnterpriseId = kOperator;
        auth = std::make_unique<AuthService>(t.backends);
        firestore = std::make_unique<FirestoreService>(t.backends);
        messages = std::make_unique<NotificationService>(t.backends);
        applications = std::make_unique<ApplicationConfigService>(t.backends);
    }

    void signIn(const QString &email, const QString &password)
    {
        if (auth->isSignedIn())
            await(auth->signOut());
        await(auth->signInWithEmailAndPassword(email, password));
    }

    // Every stored document and the number of logins, read underneath.
    QString snapshot()
    {
        QStringList out;
        for (const QString &c : {"Entreprises", "Utilisateurs", "Partenaires", "Depenses", "Rapports", "notifications",
                                 "EnterpriseApplications"}) {
            for (const DocumentSnapshot &d : await(t.database->query(Query(c))))
                out << c + u'/' + d.id + u'=' + Value(d.data).textForm();
        }
        QSqlQuery q = t.store->prepare(QStringLiteral("SELECT COUNT(*) FROM accounts"));
        t.store->exec(q);
        q.next();
        out << QStringLiteral("logins=%1").arg(q.value(0).toInt());
        return out.join(u'\n');
    }
};

// The operator's data, made through the services by the operator's owner.
struct World {
    Store s;
    QString opUid, otherUid, employeeId = "e1", founderId = "f1", p1, pOther, expense, report, toP1, toOther, appOfP,
                                appOfOp;
    PartnerAccount partner;

    World()
    {
        opUid = await(s.accounts->createUserApart("boss@op.test", "secret-boss"));
        otherUid = await(s.accounts->createUserApart("owner@other.test", "secret-other"));
        // Both enterprises were made outside the program: no profile, so
        // their owners work in enterprise mode.
        s.t.put("Entreprises", kOperator, ValueMap{{"userId", opUid}, {"name", "Brivane"}, {"employees", ValueList{}}});
        s.t.put("Entreprises", "other", ValueMap{{"userId", otherUid}, {"name", "Autre"}, {"employees", ValueList{}}});
        s.signIn("boss@op.test", "secret-boss");
    }
};

Employee employee(const QString &id, bool member)
{
    Employee e;
    e.id = id;
    e.enterpriseId = kOperator;
    e.fullName = member ? QStringLiteral("Awa Diop") : QStringLiteral("Moussa Sarr");
    e.monthlySalary = 250000;
    e.isMember = member;
    e.createdAt = e.updatedAt = *DateTime::local(2025, 1, 2);
    return e;
}

Partner partnerRecord(const QString &name)
{
    Partner p;
    p.enterpriseId = kOperator;
    p.name = p.company = name;
    p.amount = 300000;
    p.createdAt = p.updatedAt = *DateTime::local(2025, 2, 1);
    return p;
}

NotificationMessage message(const QString &sender, const QString &target)
{
    NotificationMessage m;
    m.title = m.description = QStringLiteral("Maintenance samedi");
    m.targetPartnerIds = {target};
    m.senderId = sender;
    m.senderName = QStringLiteral("Brivane");
    m.createdAt = *DateTime::local(2025, 3, 1);
    return m;
}

// The outcome of a read: "nothing" when it gave nothing or failed; the
// outcome of a write: the failure's text, or "done".
template <typename T>
QString outcome(QCoro::Task<T> &&task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            await(std::move(task));
            return QStringLiteral("done");
        } else {
            const T result = await(std::move(task));
            if constexpr (std::is_same_v<T, QString>)
                return result.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("done");
            else if constexpr (requires { result.isEmpty(); })
                return result.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("%1 read").arg(result.size());
            else
                return result ? QStringLiteral("done") : QStringLiteral("nothing");
        }
    } catch (const std::exception &e) {
        return errorText(e);
    }
}

} // namespace

class TestEmbeddedAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        try {
            m_world = std::make_unique<World>();
            setUpAsOperator();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(errorText(e)));
        }
    }
    void cleanup() { m_world.reset(); }

    void operatorWorksAndPartnerUsesItsOwnPages();
    void othersAreRefusedOnTheOperatorsRecords_data();
    void othersAreRefusedOnTheOperatorsRecords();
    void founderLoginNeverMadeForAForeignEnterprise();
    void firstStartKeepsFilesToTheirOwner();

private:
    void setUpAsOperator();
    QString run(const QString &operation);
    std::unique_ptr<World> m_world;
};

// The operator's owner builds its records through the services; each step
// is its own work, so each is allowed.
void TestEmbeddedAccess::setUpAsOperator()
{
    World &w = *m_world;
    Store &s = w.s;
    await(s.firestore->addEmployee(employee(w.employeeId, false)));
    await(s.firestore->addEmployee(employee(w.founderId, true)));
    w.partner = await(s.auth->createPartnerAccount("Kora SARL", std::nullopt, "", "kora@client.test", std::nullopt, ""));
    Partner linked = partnerRecord("Kora SARL");
    linked.partnerEnterpriseId = w.partner.enterpriseId;
    linked.partnerUid = w.partner.uid;
    w.p1 = await(s.firestore->createPartner(linked));
    w.pOther = await(s.firestore->createPartner(partnerRecord("Sahel Bois")));
    Expense e;
    e.enterpriseId = kOperator;
    e.amount = 45000;
    e.description = QStringLiteral("Loyer");
    e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
    w.expense = await(s.firestore->createExpense(e));
    Report r;
    r.enterpriseId = kOperator;
    r.name = QStringLiteral("Mars");
    r.startDate = r.endDate = r.createdAt = r.updatedAt = *DateTime::local(2025, 3, 1);
    w.report = await(s.firestore->createReport(r));
    w.toP1 = await(s.messages->createMessage(message(w.opUid, w.p1)));
    w.toOther = await(s.messages->createMessage(message(w.opUid, w.pOther)));
    ApplicationConfig app;
    app.enterpriseId = w.partner.enterpriseId;
    app.name = QStringLiteral("Caisse");
    app.url = QStringLiteral("https://caisse.example");
    w.appOfP = await(s.applications->createApplication(app));
    app.enterpriseId = kOperator;
    w.appOfOp = await(s.applications->createApplication(app));
}

void TestEmbeddedAccess::operatorWorksAndPartnerUsesItsOwnPages()
{
    World &w = *m_world;
    Store &s = w.s;
    QVERIFY(await(s.auth->hasEnterpriseConfigured()));
    QVERIFY(!await(s.auth->isPartnerAccount()));
    QCOMPARE(await(s.firestore->getEmployees(kOperator)).size(), 2);
    QCOMPARE(await(s.firestore->getPartners(kOperator)).size(), 2);
    QCOMPARE(await(s.firestore->getExpenses(kOperator)).size(), 1);
    QCOMPARE(await(s.firestore->getReports(kOperator)).size(), 1);
    QCOMPARE(await(s.messages->getAllMessages()).size(), 2);
    QCOMPARE(await(s.firestore->getPartnerLinkedEnterprises()).size(), 1);
    QCOMPARE(await(s.firestore->getAvailablePartnerCompanies(kOperator, {})).size(), 1); // Kora, whose owner has a profile
    QCOMPARE(await(s.applications->getApplicationsForEnterprise(w.partner.enterpriseId)).size(), 1);
    QCOMPARE(outcome(s.firestore->recordPayment(w.founderId, std::nullopt, *DateTime::local(2025, 3, 9), 25000)), "done");
    QCOMPARE(outcome(s.firestore->modifyPartner(w.p1, [](Partner p) { p.amount = 350000; return p; })), "done");
    QCOMPARE(outcome(s.messages->deleteMessage(w.toOther)), "done");
    QCOMPARE(outcome(s.firestore->deleteReport(w.report)), "done");
    QCOMPARE(outcome(s.firestore->updateEnterpriseInfo("Brivane SA")), "done");
    QCOMPARE(outcome(s.firestore->modifyEnterpriseDocuments(kOperator, [](RecordList d) { return d; })), "done");
    QCOMPARE(outcome(s.auth->createFounderAccount("awa@op.test", kOperator)), "done");

    // The partner signs in with its initial password and finds its own
    // enterprise, record, messages and applications.
    s.signIn("kora@client.test", kInitialPassword);
    QVERIFY(await(s.auth->hasEnterpriseConfigured()));
    QVERIFY(await(s.auth->isPartnerAccount()));
    const auto own = await(s.firestore->getEnterpriseData());
    QCOMPARE(own->id, w.partner.enterpriseId);
    const auto record = await(s.firestore->getPartnerForEnterprise(own->id));
    QVERIFY(record);
    QCOMPARE(record->id, w.p1);
    const auto mine = await(s.messages->getMessagesForPartner(w.p1));
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine.first().id, w.toP1);
    QCOMPARE(await(s.applications->getApplicationsForEnterprise(own->id)).size(), 1);
    QCOMPARE(outcome(s.firestore->updateEnterpriseInfo("Kora", QStringLiteral("Boutique"))), "done");
}

void TestEmbeddedAccess::othersAreRefusedOnTheOperatorsRecords_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("operation");
    const QStringList operations{
        "read employees",      "read expenses",         "read reports",          "read partners",
        "read every message",  "read every enterprise", "read linked enterprises", "read another's messages",
        "read applications",   "change a partner",      "create a partner",      "delete a partner",
        "change an expense",   "create an expense",     "delete an expense",     "delete a report",
        "withdraw a message",  "send a message",        "delete an application", "change an application",
        "record a payout",     "change documents",      "create a founder login",
        "change documents in a transaction"};
    for (const char *who : {"partner", "second owner"}) {
        for (const QString &op : operations)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(who, op))) << QString::fromLatin1(who) << op;
    }
}

QString TestEmbeddedAccess::run(const QString &op)
{
    World &w = *m_world;
    Store &s = w.s;
    FirestoreService &f = *s.firestore;
    if (op == "read employees") return outcome(f.getEmployees(kOperator));
    if (op == "read expenses") return outcome(f.getExpenses(kOperator));
    if (op == "read reports") return outcome(f.getReports(kOperator));
    if (op == "read partners") return outcome(f.getPartners(kOperator));
    if (op == "read every message") return outcome(s.messages->getAllMessages());
    if (op == "read every enterprise") return outcome(f.getAvailablePartnerCompanies(QString(), {}));
    if (op == "read linked enterprises") return outcome(f.getPartnerLinkedEnterprises());
    if (op == "read another's messages") return outcome(s.messages->getMessagesForPartner(w.pOther));
    if (op == "read applications") return outcome(s.applications->getApplicationsForEnterprise(kOperator));
    if (op == "change a partner") {
        Partner p = partnerRecord("Kora SARL");
        p.id = w.p1;
        p.amount = 1;
        return outcome(f.updatePartner(p));
    }
    if (op == "create a partner") return outcome(f.createPartner(partnerRecord("Intrus")));
    if (op == "delete a partner") return outcome(f.deletePartner(w.p1));
    if (op == "change an expense" || op == "create an expense") {
        Expense e;
        e.id = w.expense;
        e.enterpriseId = kOperator;
        e.amount = 1;
        e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
        return op == "create an expense" ? outcome(f.createExpense(e)) : outcome(f.updateExpense(e));
    }
    if (op == "delete an expense") return outcome(f.deleteExpense(w.expense));
    if (op == "delete a report") return outcome(f.deleteReport(w.report));
    if (op == "withdraw a message") return outcome(s.messages->deleteMessage(w.toOther));
    if (op == "send a message") return outcome(s.messages->createMessage(message(s.accounts->currentUser()->uid, w.pOther)));
    if (op == "delete an application") return outcome(s.applications->deleteApplication(w.appOfP));
    if (op == "change an application") {
        ApplicationConfig a;
        a.id = w.appOfOp;
        a.enterpriseId = kOperator;
        a.url = QStringLiteral("https://ailleurs.example");
        return outcome(s.applications->updateApplication(a));
    }
    if (op == "record a payout") return outcome(f.recordPayment(w.founderId, std::nullopt, *DateTime::local(2025, 3, 9), 1));
    if (op == "change documents") return outcome(f.updateEnterpriseDocuments(kOperator, {}));
    if (op == "change documents in a transaction")
        return outcome(f.modifyEnterpriseDocuments(kOperator, [](RecordList) { return RecordList(); }));
    if (op == "create a founder login") return outcome(s.auth->createFounderAccount("intrus@op.test", kOperator));
    return QStringLiteral("unknown operation");
}

void TestEmbeddedAccess::othersAreRefusedOnTheOperatorsRecords()
{
    QFETCH(QString, who);
    QFETCH(QString, operation);
    Store &s = m_world->s;
    if (who == "partner")
        s.signIn("kora@client.test", kInitialPassword);
    else
        s.signIn("owner@other.test", "secret-other");
    QVERIFY(await(s.auth->hasEnterpriseConfigured()));
    const QString before = s.snapshot();

    const QString result = run(operation);

    // A read gives nothing; a write fails, refused by the rules (a payout
    // looks in the caller's own enterprise only, and finds no such founder).
    const bool refused = result == QLatin1String("nothing") || result.endsWith(kRefused)
                         || (operation == "record a payout" && result.endsWith(QLatin1String("Employee not found")));
    QVERIFY2(refused, qPrintable(result));
    QCOMPARE(s.snapshot(), before);
}

void TestEmbeddedAccess::founderLoginNeverMadeForAForeignEnterprise()
{
    World &w = *m_world;
    Store &s = w.s;
    s.signIn("kora@client.test", kInitialPassword);
    const QString before = s.snapshot();
    QCOMPARE(outcome(s.auth->createFounderAccount("intrus@op.test", kOperator)), kRefused);
    // Even around the service, the profile write is refused and the login
    // made for it is removed again.
    const QString login = await(s.accounts->createUserApart("intrus@op.test", kInitialPassword));
    const ValueMap profile{{"email", "intrus@op.test"}, {"entrepriseId", kOperator}, {"role", "founder"}};
    QCOMPARE(outcome(s.t.backends.database->set("Utilisateurs", login, profile)), kRefused);
    await(s.accounts->deleteUserApart(login, "intrus@op.test", kInitialPassword));
    QCOMPARE(s.snapshot(), before);
    await(s.auth->signOut());
    QCOMPARE(outcome(s.auth->signInWithEmailAndPassword("intrus@op.test", kInitialPassword)),
             QStringLiteral("An error occurred: The supplied auth credential is incorrect, malformed or has expired."));
}

void TestEmbeddedAccess::firstStartKeepsFilesToTheirOwner()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString settingsFile = dir.filePath("config/settings.ini");
    const mode_t previous = ::umask(022);
    {
        InstallationSettings settings;
        settings.embeddedDataDir = data;
        auto services = AppServices::open(settings, settingsFile);
        QVERIFY(dynamic_cast<PolicedDatabase *>(services->backends().database));
        // A sign-up makes its enterprise and profile, and the gate then
        // finds it as a partner account.
        await(services->auth().signUpWithEmailAndPassword("first@brivane.test", "secret1"));
        const QString uid = services->auth().currentUser()->uid;
        await(services->firestore().createEnterpriseForUser(uid, "first@brivane.test", "Première"));
        QVERIFY(await(services->auth().hasEnterpriseConfigured()));
        QVERIFY(await(services->auth().isPartnerAccount()));
        await(services->auth().resetPassword("first@brivane.test"));
        QTest::qWait(20);
        const auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(data), 0700);
        QCOMPARE(mode(data + "/storage"), 0700);
        QCOMPARE(mode(data + "/outbox"), 0700);
        QCOMPARE(mode(data + "/brivane.sqlite"), 0600);
        QCOMPARE(mode(data + "/brivane.sqlite-wal"), 0600);
        QCOMPARE(mode(data + "/brivane.sqlite-shm"), 0600);
        QCOMPARE(mode(settingsFile), 0600);
        QVERIFY(!services->backends().settings.initialPassword.isEmpty());
    }
    ::umask(previous);
}

QTEST_GUILESS_MAIN(TestEmbeddedAccess)
#include "tst_embedded_access.moc"
