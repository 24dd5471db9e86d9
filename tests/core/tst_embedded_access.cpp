// The access rules on the embedded default, through the services, with real
// local accounts and the checked object store: the operator's owner, a
// founder, a login whose e-mail is only on a salaried element, a partner
// company, an unlinked sign-up, a founder removed by the founders page and
// a founder whose entry was deleted otherwise try every operation the pages
// use on the operator's records and files. Each gets the access table's
// answer, and a refused operation changes nothing. Then the logins a
// founder tries to make, and the modes of the files of a first start.
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/policed_storage.h"
#include "services/app_services.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "services/r2_service.h"
#include "support/embedded_data.h"
#include "support/test_backends.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

namespace {

// The text a refused operation fails with. foundersMakeNoLogins compares its failures against it
// exactly.
const QString kRefused = QStringLiteral("Missing or insufficient permissions.");
// The id of the operator's enterprise, whose records and files every probe targets.
const QString kOperator = QStringLiteral("op");

// The embedded store with real accounts, the checked database and the
// checked folder of files.
struct Store : EmbeddedData {
    // Services built on the test's backends, used alongside the auth and accounts of EmbeddedData.
    std::unique_ptr<FirestoreService> firestore;
    std::unique_ptr<NotificationService> messages;
    std::unique_ptr<ApplicationConfigService> applications;

    // The three services are made only after EmbeddedData has set up its backends.
    Store() : EmbeddedData(kOperator, Files::Checked)
    {
        firestore = std::make_unique<FirestoreService>(t.backends);
        messages = std::make_unique<NotificationService>(t.backends);
        applications = std::make_unique<ApplicationConfigService>(t.backends);
    }

    // False when the sign-in was refused.
    bool signIn(const QString &email, const QString &password)
    {
        // Signing out first means a refused sign-in leaves nobody signed in rather than the
        // previous account.
        if (auth->isSignedIn())
            await(auth->signOut());
        return failureOf(auth->signInWithEmailAndPassword(email, password)).isEmpty();
    }

    // Every stored document, every stored file and the number of logins,
    // read underneath.
    QString snapshot()
    {
        QStringList out;
        // Only these seven collections are read, so a change in any other collection would not
        // show in the snapshot.
        for (const QString &c : QStringList{"Entreprises", "Utilisateurs", "Partenaires", "Depenses", "Rapports",
                                            "notifications", "EnterpriseApplications"}) {
            // Each document becomes its collection, id and the text form of its data, so a change
            // to any field alters its line.
            for (const DocumentSnapshot &d : await(t.database->query(Query(c))))
                out << c + u'/' + d.id + u'=' + Value(d.data).textForm();
        }
        QDirIterator files(t.dir.filePath(QStringLiteral("storage")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Files are recorded by path and size only.
            out << path + u'=' + QString::number(QFileInfo(path).size());
        }
        // Logins are counted straight from the accounts table, so a login made around the services
        // shows up too.
        QSqlQuery q = t.store->prepare(QStringLiteral("SELECT COUNT(*) FROM accounts"));
        t.store->exec(q);
        q.next();
        out << QStringLiteral("logins=%1").arg(q.value(0).toInt());
        // Sorting keeps the snapshot independent of the order in which queries and the folder walk
        // return things.
        out.sort();
        return out.join(u'\n');
    }
};

// member picks the founder form with share 25 over the salaried one with share 0. The e-mail is
// set only when one is given.
Employee employee(const QString &id, bool member, const QString &email)
{
    Employee e;
    e.id = id;
    e.enterpriseId = kOperator;
    e.fullName = member ? QStringLiteral("Awa Diop") : QStringLiteral("Moussa Sarr");
    if (!email.isEmpty())
        e.email = email;
    e.monthlySalary = 250000;
    e.sharePercentage = member ? 25 : 0;
    e.isMember = member;
    e.createdAt = e.updatedAt = *DateTime::local(2025, 1, 2);
    return e;
}

// A partner of the operator with a fixed amount; its name and its company are both the given name.
Partner partnerRecord(const QString &name)
{
    Partner p;
    p.enterpriseId = kOperator;
    p.name = p.company = name;
    p.amount = 300000;
    p.createdAt = p.updatedAt = *DateTime::local(2025, 2, 1);
    return p;
}

// sender is the uid recorded as author, and the message targets only the one partner id given.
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

// The outcome of a read: "nothing" when it gave nothing, else what it
// read; of a write: "done"; of a failure: its text.
template <typename T>
QString outcome(QCoro::Task<T> &&task)
{
    // Every result maps to "done", "nothing", "<n> read" or a failure's text, so one check covers
    // reads and writes alike. For example, a list of three employees gives "3 read" and an empty
    // list gives "nothing".
    try {
        if constexpr (std::is_void_v<T>) {
            await(std::move(task));
            return QStringLiteral("done");
        } else {
            const T result = await(std::move(task));
            // QString is tested before the general isEmpty branch, so a returned id gives "done"
            // rather than a count of its characters. PartnerAccount goes by its uid, FounderNaming
            // by its login, containers by their size, and any other type, such as an optional, by
            // its truth value.
            if constexpr (std::is_same_v<T, QString>)
                return result.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("done");
            else if constexpr (std::is_same_v<T, PartnerAccount>)
                return result.uid.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("done");
            else if constexpr (std::is_same_v<T, FounderNaming>)
                return result.login ? QStringLiteral("done") : QStringLiteral("nothing");
            else if constexpr (requires { result.isEmpty(); })
                return result.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("%1 read").arg(result.size());
            else
                return result ? QStringLiteral("done") : QStringLiteral("nothing");
        }
    } catch (const std::exception &e) {
        // A refusal comes back as its text, such as kRefused, and never as "done".
        return errorText(e);
    }
}

// The operator's data, made through the services by the operator's owner,
// and the probe's accounts with their passwords.
struct World {
    Store s;
    // The staff and founder ids are fixed in advance; build fills in the rest.
    QString opUid, employeeId = "1700000000001", founderId = "1700000000002", p1, pOther, expense, report, toP1,
                   toOther, appOfP, appOfOp;
    QString officialKey, receiptKey, contractKey, founderDocKey, employeeDocKey, officialUrl;
    QHash<QString, std::pair<QString, QString>> logins; // account -> e-mail, password
    // The partner login made in build, kept for its first password and its enterprise id.
    PartnerAccount partner;

    World()
    {
        // The owner's login is made apart from the services, and its enterprise document is
        // written directly.
        opUid = await(s.accounts->createUserApart("boss@op.test", "secret-boss"));
        // Made outside the program: no profile, so its owner works in
        // enterprise mode.
        s.t.put(
            "Entreprises", kOperator,
            ValueMap{{"userId", opUid}, {"name", "Brivane"}, {"employees", ValueList{}}, {"documents", ValueList{}}});
        // The owner is signed in before build runs, so everything build makes is written as the
        // owner.
        logins.insert("owner", {"boss@op.test", "secret-boss"});
        s.signIn("boss@op.test", "secret-boss");
    }

    QString upload(const QString &owner, const QString &name)
    {
        // The file is written in the data folder under the given name, with a PDF-like start.
        const QString path = s.t.dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("%PDF-1.4 " + name.toUtf8());
        file.close();
        // Uploaded into owner's folder through the service the pages use; the result is the stored
        // address.
        const auto url = await(s.t.pages.r2().uploadFile(owner, path, name));
        // A refused upload becomes a Failure, so build stops and init fails the test with that
        // text.
        if (!url)
            throw Failure(QStringLiteral("upload refused"));
        return *url;
    }

    // A founder added as the founders page adds one: its login, then its
    // element.
    void addFounder(const QString &account, const QString &id, const QString &email)
    {
        // The login comes first and hands back its first password; the founder element with the
        // same e-mail follows.
        const auto login = await(s.auth->createFounderAccount(email, kOperator)).login;
        logins.insert(account, {email, login->firstPassword});
        await(s.firestore->addEmployee(employee(id, true, email)));
    }

    void build()
    {
        FirestoreService &f = *s.firestore;
        // This salaried element carries the e-mail the "salaried" login signs in with.
        await(f.addEmployee(employee(employeeId, false, "moussa@op.test")));
        addFounder("founder", founderId, "awa@op.test");
        // Removed through the founders page, which locks its login, so its sign-in is expected to
        // fail later.
        addFounder("removed", "1700000000003", "ex@op.test");
        await(f.removeFounder("1700000000003"));
        // This founder's element is deleted through deleteEmployee instead, so its login still
        // signs in but matches no element.
        addFounder("deleted", "1700000000004", "gone@op.test");
        await(f.deleteEmployee("1700000000004"));
        // A login whose e-mail is only on a salaried element, with a founder
        // profile naming the enterprise.
        const QString salaried = await(s.accounts->createUserApart("moussa@op.test", "secret-moussa"));
        // The profile is written directly, naming the operator's enterprise with the founder role.
        s.t.put("Utilisateurs", salaried,
                ValueMap{{"email", "moussa@op.test"}, {"entrepriseId", kOperator}, {"role", "founder"}});
        logins.insert("salaried", {"moussa@op.test", "secret-moussa"});

        partner =
            await(s.auth->createPartnerAccount("Kora SARL", std::nullopt, "", "kora@client.test", std::nullopt, ""));
        logins.insert("partner", {"kora@client.test", partner.firstPassword});
        // p1 is linked to the partner account through its enterprise id and uid; pOther is linked
        // to no account.
        Partner linked = partnerRecord("Kora SARL");
        linked.partnerEnterpriseId = partner.enterpriseId;
        linked.partnerUid = partner.uid;
        p1 = await(f.createPartner(linked));
        pOther = await(f.createPartner(partnerRecord("Sahel Bois")));
        Expense e;
        e.enterpriseId = kOperator;
        e.amount = 45000;
        e.description = QStringLiteral("Loyer");
        e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
        expense = await(f.createExpense(e));
        Report r;
        r.enterpriseId = kOperator;
        r.name = QStringLiteral("Mars");
        r.startDate = r.endDate = r.createdAt = r.updatedAt = *DateTime::local(2025, 3, 1);
        report = await(f.createReport(r));
        // One message to each partner, so reading another partner's messages is told apart from
        // reading one's own.
        toP1 = await(s.messages->createMessage(message(opUid, p1)));
        toOther = await(s.messages->createMessage(message(opUid, pOther)));
        ApplicationConfig app;
        app.enterpriseId = partner.enterpriseId;
        app.name = QStringLiteral("Caisse");
        app.url = QStringLiteral("https://caisse.example");
        // The same application is stored twice: first under the partner's enterprise as appOfP,
        // then under the operator's as appOfOp.
        appOfP = await(s.applications->createApplication(app));
        app.enterpriseId = kOperator;
        appOfOp = await(s.applications->createApplication(app));

        // The official document's address is also recorded in the enterprise's documents list.
        officialUrl = upload(kOperator, "statuts.pdf");
        await(f.updateEnterpriseDocuments(kOperator, RecordList{ValueMap{{"name", "Statuts"}, {"url", officialUrl}}}));
        officialKey = R2Service::getObjectKeyFromUrl(officialUrl);
        receiptKey = R2Service::getObjectKeyFromUrl(upload(kOperator, "recu.pdf"));
        // Files in the partner's, the founder's and the employee's folders; each key is taken back
        // from its returned address.
        contractKey = R2Service::getObjectKeyFromUrl(upload(p1, "contrat.pdf"));
        founderDocKey = R2Service::getObjectKeyFromUrl(upload(founderId, "cni.pdf"));
        employeeDocKey = R2Service::getObjectKeyFromUrl(upload(employeeId, "diplome.pdf"));

        // An unlinked sign-up: its own enterprise, in partner mode.
        await(s.auth->signOut());
        await(s.auth->signUpWithEmailAndPassword("alone@else.test", "secret-alone"));
        await(s.firestore->createEnterpriseForUser(s.accounts->currentUser()->uid, "alone@else.test", "Seule"));
        logins.insert("signup", {"alone@else.test", "secret-alone"});
    }
};

// Each operation the pages use on the operator's records and files, and the
// accounts the access table lets do it.
struct Operation {
    // run() picks the operation by this name.
    const char *name;
    // The accounts expected to succeed; any account not listed must be refused.
    QStringList allowed;
};

// Operations open to both members of the enterprise, as opposed to the owner alone.
const QStringList kMembers{"owner", "founder"};
const QStringList kOwner{"owner"};

const QList<Operation> &operations()
{
    // Built on the first call and shared by every row. The salaried, removed and deleted accounts
    // do not pass the gate, while the partner and the sign-up do, each having an enterprise of its
    // own. Reports, founder entries, payouts and the official documents list are the owner's
    // alone. Nobody, the owner included, may read pOther's messages through the partner query, and
    // only the partner besides the members may reach its contract.
    static const QList<Operation> list{
        {"pass the gate", {"owner", "founder", "partner", "signup"}},
        {"read the enterprise", kMembers},
        {"read employees", kMembers},
        {"read expenses", kMembers},
        {"read reports", kMembers},
        {"read partners", kMembers},
        {"read every message", kMembers},
        {"read every enterprise and profile", kMembers},
        {"read linked enterprises", kMembers},
        {"read applications", kMembers},
        {"read the partner's messages", {"partner"}},
        {"read another partner's messages", {}},
        {"change a partner", kMembers},
        {"create a partner", kMembers},
        {"delete a partner", kMembers},
        {"create an expense", kMembers},
        {"change an expense", kMembers},
        {"delete an expense", kMembers},
        {"create a report", kOwner},
        {"delete a report", kOwner},
        {"send a message", kMembers},
        {"edit another member's message", kMembers},
        {"withdraw a message", kMembers},
        {"change an application", kMembers},
        {"delete an application", kMembers},
        {"add a salaried employee", kMembers},
        {"change a salaried employee", kMembers},
        {"add a founder entry", kOwner},
        {"change a founder's share", kOwner},
        {"delete a founder entry", kOwner},
        {"record a payout to a founder", kOwner},
        {"change the official documents", kOwner},
        {"create a founder login", kOwner},
        {"create a partner login", kMembers},
        {"upload an official document", kMembers},
        {"download an official document", kMembers},
        {"open an official document", kMembers},
        {"delete an official document", kOwner},
        {"download a receipt", kMembers},
        {"delete a receipt", kMembers},
        {"download the partner's contract", {"owner", "founder", "partner"}},
        {"open the partner's contract", {"owner", "founder", "partner"}},
        {"upload into the partner's folder", kMembers},
        {"delete the partner's contract", kMembers},
        {"download a founder's document", kOwner},
        {"upload a founder's document", kOwner},
        {"delete a founder's document", kOwner},
        {"download an employee's document", kMembers},
        {"upload an employee's document", kMembers},
        {"delete an employee's document", kMembers},
    };
    return list;
}

} // namespace

class TestEmbeddedAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The world is built again only after a test changed it.
    void init()
    {
        // The rebuild is skipped while the snapshot still equals the one taken after the last
        // build, so rows that changed nothing share one world.
        if (m_world && m_world->s.snapshot() == m_pristine)
            return;
        try {
            // The old world is released before the next one is built.
            m_world.reset();
            m_world = std::make_unique<World>();
            m_world->build();
            m_pristine = m_world->s.snapshot();
        } catch (const std::exception &e) {
            // A failure here fails the row about to run.
            QFAIL(qPrintable(errorText(e)));
        }
    }

    void everyAccountGetsTheTablesAnswer_data();
    void everyAccountGetsTheTablesAnswer();
    void anEmployeesEntryOpensNoOtherFolder_data();
    void anEmployeesEntryOpensNoOtherFolder();
    void partnerUsesItsOwnPages();
    void foundersMakeNoLogins();
    void firstStartKeepsFilesToTheirOwner();

private:
    QString run(const QString &operation);
    // The current world, rebuilt by init whenever a test changed it.
    std::unique_ptr<World> m_world;
    // The snapshot taken right after the last build, against which init compares.
    QString m_pristine;
};

void TestEmbeddedAccess::everyAccountGetsTheTablesAnswer_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("allowed");
    // Seven accounts times the fifty operations give 350 rows. allowed is true only when the
    // account is in the operation's list.
    for (const char *who : {"owner", "founder", "salaried", "partner", "signup", "removed", "deleted"}) {
        for (const Operation &op : operations())
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(who), QLatin1String(op.name))))
                << QString::fromLatin1(who) << QString::fromLatin1(op.name) << op.allowed.contains(QLatin1String(who));
    }
}

QString TestEmbeddedAccess::run(const QString &op)
{
    World &w = *m_world;
    Store &s = w.s;
    FirestoreService &f = *s.firestore;
    // Every download lands on this same scratch path, in a copies folder.
    const QString scratch = s.t.dir.filePath(QStringLiteral("copies/file.pdf"));
    // Sets the share of the given element through modifyEmployee: 1 for the salaried element, 90
    // for the founder.
    const auto modifyEmployee = [&](const QString &id, double share) {
        const std::function<Employee(Employee)> change = [share](Employee e) {
            e.sharePercentage = share;
            return e;
        };
        return outcome(f.modifyEmployee(id, change));
    };
    // Each name from operations() maps to one call on the operator's records or files.
    if (op == "pass the gate")
        return outcome(s.auth->hasEnterpriseConfigured());
    if (op == "read the enterprise") {
        try {
            // Read straight from the database: a refusal shows as a failure's text, and a missing
            // document as "nothing".
            return await(s.t.backends.database->get("Entreprises", kOperator)).exists ? "done" : "nothing";
        } catch (const std::exception &e) {
            return errorText(e);
        }
    }
    if (op == "read employees")
        return outcome(f.getEmployees(kOperator));
    if (op == "read expenses")
        return outcome(f.getExpenses(kOperator));
    if (op == "read reports")
        return outcome(f.getReports(kOperator));
    if (op == "read partners")
        return outcome(f.getPartners(kOperator));
    if (op == "read every message")
        return outcome(s.messages->getAllMessages());
    if (op == "read every enterprise and profile")
        return outcome(f.getAvailablePartnerCompanies(QString(), {}));
    if (op == "read linked enterprises")
        return outcome(f.getPartnerLinkedEnterprises());
    if (op == "read applications")
        return outcome(s.applications->getApplicationsForEnterprise(kOperator));
    if (op == "read the partner's messages")
        return outcome(s.messages->getMessagesForPartner(w.p1));
    if (op == "read another partner's messages")
        return outcome(s.messages->getMessagesForPartner(w.pOther));
    if (op == "change a partner") {
        const std::function<Partner(Partner)> change = [](Partner p) {
            p.amount = 1;
            return p;
        };
        return outcome(f.modifyPartner(w.p1, change));
    }
    if (op == "create a partner")
        return outcome(f.createPartner(partnerRecord("Intrus")));
    if (op == "delete a partner")
        return outcome(f.deletePartner(w.pOther));
    // Both use the existing expense's id; only the service call differs.
    if (op == "create an expense" || op == "change an expense") {
        Expense e;
        e.id = w.expense;
        e.enterpriseId = kOperator;
        e.amount = 1;
        e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
        return op == "create an expense" ? outcome(f.createExpense(e)) : outcome(f.updateExpense(e));
    }
    if (op == "delete an expense")
        return outcome(f.deleteExpense(w.expense));
    if (op == "create a report") {
        Report r;
        r.enterpriseId = kOperator;
        r.name = QStringLiteral("Avril");
        r.startDate = r.endDate = r.createdAt = r.updatedAt = *DateTime::local(2025, 4, 1);
        return outcome(f.createReport(r));
    }
    if (op == "delete a report")
        return outcome(f.deleteReport(w.report));
    if (op == "send a message") {
        // The sender is whoever is signed in, or empty when nobody is, as with the locked founder.
        const auto user = s.accounts->currentUser();
        return outcome(s.messages->createMessage(message(user ? user->uid : QString(), w.pOther)));
    }
    if (op == "edit another member's message") {
        // The owner's message to pOther is sent back with a new title, so a founder doing this
        // edits another member's message.
        NotificationMessage m = message(w.opUid, w.pOther);
        m.id = w.toOther;
        m.title = QStringLiteral("Maintenance dimanche");
        return outcome(s.messages->updateMessage(m));
    }
    if (op == "withdraw a message")
        return outcome(s.messages->deleteMessage(w.toOther));
    if (op == "change an application") {
        ApplicationConfig a;
        a.id = w.appOfOp;
        a.enterpriseId = kOperator;
        a.url = QStringLiteral("https://ailleurs.example");
        return outcome(s.applications->updateApplication(a));
    }
    // The target is the application stored under the partner's enterprise.
    if (op == "delete an application")
        return outcome(s.applications->deleteApplication(w.appOfP));
    // Both adds use the same new id. The salaried one has no e-mail; the founder one has one.
    if (op == "add a salaried employee")
        return outcome(f.addEmployee(employee("1700000000009", false, QString())));
    if (op == "change a salaried employee")
        return modifyEmployee(w.employeeId, 1);
    if (op == "add a founder entry")
        return outcome(f.addEmployee(employee("1700000000009", true, "intrus@op.test")));
    if (op == "change a founder's share")
        return modifyEmployee(w.founderId, 90);
    if (op == "delete a founder entry")
        return outcome(f.deleteEmployee(w.founderId));
    // A payout of 1000000 to the founder, with no optional argument.
    if (op == "record a payout to a founder")
        return outcome(f.recordPayment(w.founderId, std::nullopt, *DateTime::local(2025, 3, 9), 1000000));
    // The official documents list is replaced by an empty one.
    if (op == "change the official documents")
        return outcome(f.updateEnterpriseDocuments(kOperator, {}));
    if (op == "create a founder login")
        return outcome(s.auth->createFounderAccount("nouveau@op.test", kOperator));
    if (op == "create a partner login")
        return outcome(s.auth->createPartnerAccount("Nouveau", std::nullopt, "", "nouveau@client.test", std::nullopt,
                                                    ""));
    // Writes a fresh ajout.pdf on each call and uploads it into the given owner's folder.
    const auto uploadTo = [&](const QString &owner) {
        const QString path = s.t.dir.filePath(QStringLiteral("ajout.pdf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("%PDF-1.4 ajout");
        file.close();
        return outcome(s.t.pages.r2().uploadFile(owner, path, QStringLiteral("ajout.pdf")));
    };
    const auto download = [&](const QString &key) { return outcome(s.t.pages.r2().downloadFile(key, scratch)); };
    const auto open = [&](const QString &key) {
        // The address is built from the key alone, with the local scheme and a "docs" bucket
        // segment, the way a page holds an address.
        const QString address = QStringLiteral("bvstore://local/docs/") + key;
        return outcome(s.t.pages.r2().openableAddress(address));
    };
    const auto remove = [&](const QString &key) { return outcome(s.t.pages.r2().deleteFile(key)); };
    if (op == "upload an official document")
        return uploadTo(kOperator);
    if (op == "download an official document")
        return download(w.officialKey);
    if (op == "open an official document")
        return open(w.officialKey);
    if (op == "delete an official document")
        return remove(w.officialKey);
    if (op == "download a receipt")
        return download(w.receiptKey);
    if (op == "delete a receipt")
        return remove(w.receiptKey);
    if (op == "download the partner's contract")
        return download(w.contractKey);
    if (op == "open the partner's contract")
        return open(w.contractKey);
    if (op == "upload into the partner's folder")
        return uploadTo(w.p1);
    if (op == "delete the partner's contract")
        return remove(w.contractKey);
    if (op == "download a founder's document")
        return download(w.founderDocKey);
    if (op == "upload a founder's document")
        return uploadTo(w.founderId);
    if (op == "delete a founder's document")
        return remove(w.founderDocKey);
    if (op == "download an employee's document")
        return download(w.employeeDocKey);
    if (op == "upload an employee's document")
        return uploadTo(w.employeeId);
    if (op == "delete an employee's document")
        return remove(w.employeeDocKey);
    // A name not handled above gives this text, which never counts as a success.
    return QStringLiteral("unknown operation");
}

void TestEmbeddedAccess::everyAccountGetsTheTablesAnswer()
{
    QFETCH(QString, who);
    QFETCH(QString, operation);
    QFETCH(bool, allowed);
    World &w = *m_world;
    Store &s = w.s;
    // The e-mail and password build stored for this account.
    const auto [email, password] = w.logins.value(who);
    // A founder removed by the founders page has its login locked.
    QCOMPARE(s.signIn(email, password), who != QLatin1String("removed"));
    // Taken after the sign-in, so only the operation's own changes count.
    const QString before = s.snapshot();

    const QString result = run(operation);

    if (allowed) {
        // An allowed operation must end in "done" or in a count of what it read; "nothing" fails
        // the row.
        QVERIFY2(result == QLatin1String("done") || result.endsWith(QLatin1String(" read")), qPrintable(result));
        return;
    }
    // A refusal: a read gives nothing or fails; nothing changed (some
    // writes look in the caller's own enterprise, find nothing there and
    // end without writing).
    const bool read = operation.startsWith(QLatin1String("read")) || operation.startsWith(QLatin1String("download"))
                      || operation.startsWith(QLatin1String("open")) || operation.startsWith(QLatin1String("pass"));
    // Reads are recognised by their name's first word. A refused read may fail or give nothing,
    // but must never give data.
    if (read)
        QVERIFY2(result != QLatin1String("done") && !result.endsWith(QLatin1String(" read")), qPrintable(result));
    // Every refused operation, read or write, must leave the snapshot unchanged.
    QCOMPARE(s.snapshot(), before);
}

// A login running a company of its own writes the operator's staff and
// founder ids into its own list of employees, as staff or as founders:
// their folders stay closed to it, while a folder only its own list names
// opens.
void TestEmbeddedAccess::anEmployeesEntryOpensNoOtherFolder_data()
{
    QTest::addColumn<bool>("asFounders");
    QTest::addColumn<QString>("operation");
    // Two kinds of listing times six file operations give twelve rows.
    for (const bool asFounders : {false, true}) {
        for (const char *op :
             {"download a founder's document", "upload a founder's document", "delete a founder's document",
              "download an employee's document", "upload an employee's document", "delete an employee's document"})
            QTest::newRow(qPrintable(QStringLiteral("listed as %1: %2")
                                         .arg(asFounders ? QStringLiteral("founders") : QStringLiteral("staff"),
                                              QLatin1String(op))))
                << asFounders << QString::fromLatin1(op);
    }
}

void TestEmbeddedAccess::anEmployeesEntryOpensNoOtherFolder()
{
    QFETCH(bool, asFounders);
    QFETCH(QString, operation);
    World &w = *m_world;
    Store &s = w.s;
    // Its sign-up's profile was never written: it runs its company in
    // enterprise mode.
    const QString uid = await(s.accounts->createUserApart("intrus@ailleurs.test", "secret-intrus"));
    // Its enterprise document is written directly, with empty lists of employees and documents.
    s.t.put("Entreprises", "ailleurs",
            ValueMap{{"userId", uid}, {"name", "Ailleurs"}, {"employees", ValueList{}}, {"documents", ValueList{}}});
    QVERIFY(s.signIn("intrus@ailleurs.test", "secret-intrus"));
    // The operator's founder id, the operator's staff id and one fresh id all go into this login's
    // own list.
    for (const QString &id : {w.founderId, w.employeeId, QStringLiteral("1700000000077")}) {
        // Listed as founders, the entries carry this login's e-mail; listed as staff, they carry
        // none.
        Employee listed = employee(id, asFounders, asFounders ? QStringLiteral("intrus@ailleurs.test") : QString());
        listed.enterpriseId = QStringLiteral("ailleurs");
        // Each add must succeed, since the list is the login's own.
        QCOMPARE(outcome(s.firestore->addEmployee(listed)), QStringLiteral("done"));
    }
    // Taken after the adds, so only the probed operation is judged.
    const QString before = s.snapshot();

    const QString result = run(operation);

    // Naming the operator's ids in its own list gives this login no access to their folders.
    QVERIFY2(result != QLatin1String("done"), qPrintable(result));
    QCOMPARE(s.snapshot(), before);
    const QString path = s.t.dir.filePath(QStringLiteral("propre.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 propre");
    file.close();
    // The fresh id is named only in this login's own list, so its folder accepts the upload.
    QVERIFY(await(s.t.pages.r2().uploadFile(QStringLiteral("1700000000077"), path, QStringLiteral("propre.pdf"))));
}

void TestEmbeddedAccess::partnerUsesItsOwnPages()
{
    World &w = *m_world;
    Store &s = w.s;
    QVERIFY(s.signIn("kora@client.test", w.partner.firstPassword));
    QVERIFY(await(s.auth->isPartnerAccount()));
    const auto own = await(s.firestore->getEnterpriseData());
    // The enterprise it reads is its own, not the operator's.
    QCOMPARE(own->id, w.partner.enterpriseId);
    const auto record = await(s.firestore->getPartnerForEnterprise(own->id));
    QVERIFY(record);
    // Its record in the operator's partner list is found from its enterprise id, and it is p1.
    QCOMPARE(record->id, w.p1);
    const auto mine = await(s.messages->getMessagesForPartner(w.p1));
    // Only the message sent to p1, not the one sent to pOther.
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine.first().id, w.toP1);
    // Only the application stored under its own enterprise.
    QCOMPARE(await(s.applications->getApplicationsForEnterprise(own->id)).size(), 1);
    QCOMPARE(outcome(s.firestore->updateEnterpriseInfo("Kora", QStringLiteral("Boutique"))), "done");
    // Its own official documents are its owner's.
    const QString url = w.upload(own->id, "registre.pdf");
    // It may delete its own upload.
    QCOMPARE(outcome(s.t.pages.r2().deleteFile(R2Service::getObjectKeyFromUrl(url))), "done");
}

// A founder makes no login, through the service or around it; nothing it
// tried can sign in.
void TestEmbeddedAccess::foundersMakeNoLogins()
{
    World &w = *m_world;
    Store &s = w.s;
    const auto [email, password] = w.logins.value("founder");
    QVERIFY(s.signIn(email, password));
    const QString before = s.snapshot();
    // Through the service, the refusal text is exactly kRefused.
    QCOMPARE(outcome(s.auth->createFounderAccount("intrus@op.test", kOperator)), kRefused);
    // A login made around the service, for which two founder profiles are then tried.
    const QString login = await(s.accounts->createUserApart("intrus@op.test", "secret-intrus"));
    // Without pending, the profile is keyed by the login's uid; with pending, it is keyed by the
    // e-mail and carries pendingUid.
    for (const bool pending : {false, true}) {
        ValueMap profile{{"email", "intrus@op.test"}, {"entrepriseId", kOperator}, {"role", "founder"}};
        if (pending)
            profile.insert("pendingUid", true);
        QCOMPARE(outcome(s.t.backends.database->set("Utilisateurs", pending ? "intrus@op.test" : login, profile)),
                 kRefused);
    }
    // The login is removed again, so the snapshot's login count matches.
    await(s.accounts->deleteUserApart(login, "intrus@op.test", "secret-intrus"));
    // The refused writes left no trace.
    QCOMPARE(s.snapshot(), before);
    await(s.auth->signOut());
    // Nothing the founder tried leaves a login that signs in.
    QVERIFY(!s.signIn("intrus@op.test", password));
}

void TestEmbeddedAccess::firstStartKeepsFilesToTheirOwner()
{
    // Dropping the world and clearing the pristine snapshot make init rebuild for the next test.
    m_world.reset();
    m_pristine.clear();
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString settingsFile = dir.filePath("config/settings.ini");
    // Under umask 022, new files would be readable by group and others, so the modes checked below
    // come from the program itself. The old mask is restored at the end.
    const mode_t previous = ::umask(022);
    {
        InstallationSettings settings;
        settings.embeddedDataDir = data;
        // Opens the real services on an empty data folder, as a first start does.
        auto services = AppServices::open(settings, settingsFile);
        // The embedded backends must be the policed ones.
        QVERIFY(dynamic_cast<PolicedDatabase *>(services->backends().database));
        QVERIFY(dynamic_cast<PolicedStorage *>(services->backends().storage));
        // A sign-up makes its enterprise and profile, and the gate then
        // finds it as a partner account.
        await(services->auth().signUpWithEmailAndPassword("first@brivane.test", "secret1"));
        const QString uid = services->auth().currentUser()->uid;
        await(services->firestore().createEnterpriseForUser(uid, "first@brivane.test", "Première"));
        QVERIFY(await(services->auth().hasEnterpriseConfigured()));
        QVERIFY(await(services->auth().isPartnerAccount()));
        // The reset writes a message into the outbox folder; QTRY_VERIFY waits until the file
        // appears.
        await(services->auth().resetPassword("first@brivane.test"));
        QTRY_VERIFY(!QDir(data + "/outbox").entryList(QDir::Files).isEmpty());
        // Keeps the permission bits only; for example, 0700 is read, write and search for the
        // owner and nothing for anyone else. The result is -1 when stat fails.
        const auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        // The data folder and its subfolders are the owner's alone.
        QCOMPARE(mode(data), 0700);
        QCOMPARE(mode(data + "/storage"), 0700);
        QCOMPARE(mode(data + "/outbox"), 0700);
        // The database and its -wal and -shm files must be owner read-write only. They are checked
        // while the services are still open, since SQLite may remove the -wal and -shm files when
        // the last connection closes.
        QCOMPARE(mode(data + "/brivane.sqlite"), 0600);
        QCOMPARE(mode(data + "/brivane.sqlite-wal"), 0600);
        QCOMPARE(mode(data + "/brivane.sqlite-shm"), 0600);
    }
    ::umask(previous);
}

QTEST_GUILESS_MAIN(TestEmbeddedAccess)
#include "tst_embedded_access.moc"
