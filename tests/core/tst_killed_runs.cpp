// What a run killed in the middle of a write leaves, and what the next run
// makes of it: a site is served whole, the old or the new, the program's
// own leftovers go and a user's files stay, a password reset that
// answered has its message, and a founder's or a partner's login cut short
// is finished or explained by the owner's next attempt. Each run to be killed is this program again,
// in a child process that ends itself (SIGKILL) at a point between two
// steps of the write, as a kill from outside landing there would.
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/sqlite_document_database.h"
#include "backends/http_client.h"
#include "base/file_writer.h"
#include "base/kill_point.h"
#include "base/value_codec.h"
#include "records/collections.h"
#include "services/auth_service.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"
#include "support/worker_requests.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

const char *const kKilledRun = "--killed-run";
const QString kOwner = QStringLiteral("awa@mode.test");
const QString kSite = QStringLiteral("brivane-awa");
// Where the child ends once its reset answered.
const char *const kAnswered = "answered";

// The point the child ends at, and the end of the name of the file or site
// it is reached for there.
const char *g_point = "";
QString g_subject;

void killAt(const char *point, const QString &subject)
{
    if (std::strcmp(point, g_point) == 0 && (g_subject.isEmpty() || subject.endsWith(g_subject)))
        std::raise(SIGKILL);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The error the worker answered, or empty for a success.
QString post(LocalWorkerFixture &f, const QString &path, const ValueMap &body)
{
    HttpClient http;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(f.backends().websiteWorkerBaseUrl() + path);
    request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + f.token().toUtf8()));
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    request.body = codec::toJson(Value(body)).toUtf8();
    const HttpResponse r = await(http.send(request));
    return r.status == 200 ? QString() : QString::fromUtf8(r.body);
}

LocalAccounts::HashCost fast() { return LocalAccounts::HashCost::Fast; }

QString outboxOf(const QString &folder) { return QDir(folder).filePath(QStringLiteral("outbox")); }
QString storageOf(const QString &folder) { return QDir(folder).filePath(QStringLiteral("storage")); }

// A stored object's key, in a key folder of its own.
const QString kStoredKey = QStringLiteral("uid-awa/documents/contrat.pdf");

// The operator's data folder with its rules on, as a run opens it: the
// owner of the operator's enterprise "op" signs in.
const QString kOperator = QStringLiteral("op");
const QString kBoss = QStringLiteral("boss@op.test");
const QString kBossPassword = QStringLiteral("patron-1");
const QString kFirstPassword = QStringLiteral("48213570");

struct OperatorRun {
    EmbeddedStore store;
    SqliteDocumentDatabase raw{store};
    LocalAccounts accounts;
    PolicedDatabase database{raw, accounts, kOperator};
    Backends backends;
    std::unique_ptr<AuthService> auth;

    OperatorRun(const QString &folder, bool installationPassword)
        : store(EmbeddedStore::defaultPath(folder)), accounts(store, outboxOf(folder))
    {
        accounts.setHashCost(fast());
        backends.database = &database;
        backends.accounts = &accounts;
        backends.settingsFile = QDir(folder).filePath(QStringLiteral("settings.ini"));
        backends.settings.operatorEnterpriseId = kOperator;
        if (installationPassword)
            backends.settings.initialPassword = kFirstPassword;
        auth = std::make_unique<AuthService>(backends);
    }
    // The first run: the owner and its enterprise.
    void found()
    {
        await(accounts.signUp(kBoss, kBossPassword));
        await(raw.set(kEnterprises, kOperator, ValueMap{{"userId", accounts.currentUser()->uid}, {"name", "Brivane"}},
                      false));
    }
    void signInBoss() { await(accounts.signIn(kBoss, kBossPassword)); }
    // The founder on the enterprise's list, as the founders page adds it.
    void list(const QString &email)
    {
        ValueMap op = await(raw.get(kEnterprises, kOperator)).data;
        op.insert(QStringLiteral("employees"), ValueList{ValueMap{{"id", "1"},
                                                                  {"enterpriseId", kOperator},
                                                                  {"fullName", "Moussa"},
                                                                  {"contact", "77"},
                                                                  {"email", email},
                                                                  {"isMember", true},
                                                                  {"createdAt", "2025-01-02T00:00:00.000"},
                                                                  {"updatedAt", "2025-01-02T00:00:00.000"},
                                                                  {"sharePercentage", 10},
                                                                  {"payments", ValueList{}},
                                                                  {"documents", ValueList{}}}});
        await(raw.set(kEnterprises, kOperator, op, false));
    }
};

// The child's run: the write asked for, ended at the point. Not ended
// there, it exits normally.
int runToBeKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    static const QByteArray point = args.value(0).toUtf8();
    g_point = point.constData();
    g_subject = args.value(1);
    killpoint::setHandler(&killAt);
    const QString what = args.value(2);
    try {
        if (what == QLatin1String("update-site")) {
            LocalWorkerFixture f(args.value(3));
            f.signIn(kOwner);
            post(f, QStringLiteral("/update-site"), ValueMap{{"enterpriseId", args.value(4)}});
        } else if (what == QLatin1String("write")) {
            FileWriter(args.value(3)).writeWhole("les nouveaux octets, entiers");
        } else if (what == QLatin1String("picture")) {
            FolderImageHost images(storageOf(args.value(3)));
            await(images.uploadImage(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64 * 1024, 'p')));
        } else if (what == QLatin1String("upload")) {
            FolderStorage store(storageOf(args.value(3)), InstallationSettings().documentsBucket);
            await(store.put(kStoredKey, QByteArray(256 * 1024, 'd')));
        } else if (what == QLatin1String("reset")) {
            EmbeddedStore store(EmbeddedStore::defaultPath(args.value(3)));
            LocalAccounts accounts(store, outboxOf(args.value(3)));
            accounts.setHashCost(fast());
            await(accounts.sendPasswordResetEmail(kOwner));
            // The page now says that the message was sent.
            killAt(kAnswered, QString());
        } else if (what == QLatin1String("name-founder") || what == QLatin1String("make-partner")) {
            OperatorRun run(args.value(3), args.value(4) == QLatin1String("installation"));
            run.signInBoss();
            if (what == QLatin1String("name-founder"))
                await(run.auth->createFounderAccount(args.value(5), kOperator));
            else
                await(run.auth->createPartnerAccount(QStringLiteral("Kora"), std::nullopt, QString(), args.value(5),
                                                     std::nullopt, QString()));
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << errorText(e);
    }
    return 0;
}

// Runs the child to its end; true when it was killed.
bool killedRun(const QString &point, const QString &subject, const QStringList &what)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(kKilledRun), point, subject} + what);
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() == QProcess::CrashExit;
}

// The writers' named temporaries in folder.
QStringList writerTemporaries(const QString &folder)
{
    static const QRegularExpression named(QStringLiteral("^\\..*\\.brivane-[0-9]+-[0-9a-f]{16}\\.tmp$"));
    return entries(folder).filter(named);
}

// What the program's writers leave when killed, anywhere under root: the
// writer's named temporaries of ended processes and the store's uploads.
// A temporary of this process (a write under way) is not one.
QStringList programTemporaries(const QString &root)
{
    static const QRegularExpression named(QStringLiteral("^\\..*\\.brivane-([0-9]+)-[0-9a-f]{16}\\.tmp$"));
    static const QRegularExpression upload(QStringLiteral("^\\.upload-[0-9a-f]{16}$"));
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QRegularExpressionMatch m = named.match(it.fileName());
        if ((m.hasMatch() && m.captured(1).toLongLong() != QCoreApplication::applicationPid())
            || (upload.match(it.fileName()).hasMatch() && path.contains(QStringLiteral("/storage/"))))
            found << QDir(root).relativeFilePath(path);
    }
    return found;
}

} // namespace

class TestKilledRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void siteUpdateKilled_data();
    void siteUpdateKilled();
    void writeKilledInAUsersFolder();
    void writerKilledInTheDataFolder_data();
    void writerKilledInTheDataFolder();
    void resetAnsweredHasItsMessage();
    void founderNamingCutShort_data();
    void founderNamingCutShort();
    void partnerMakingCutShort_data();
    void partnerMakingCutShort();
};

void TestKilledRuns::siteUpdateKilled_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("served"); // the slogan of the site served after it
    QTest::newRow("while the new site's page is written")
        << killpoint::kFileNamed << "index.html" << QStringLiteral("Première version");
    QTest::newRow("between moving the old site aside and putting the new one in its place")
        << killpoint::kSiteMovedAside << kSite << QStringLiteral("Première version");
    QTest::newRow("while the registry is written, the new site in place")
        << killpoint::kFileNamed << "website-registry.json" << QStringLiteral("Seconde version");
}

void TestKilledRuns::siteUpdateKilled()
{
    QFETCH(QString, point);
    QFETCH(QString, subject);
    QFETCH(QString, served);
    LocalWorkerFixture f;
    const QString awa = f.addEnterprise(kOwner, QStringLiteral("Boutique Awa Mode"),
                                        ValueMap{{"slogan", QStringLiteral("Première version")}});
    f.signIn(kOwner);
    QCOMPARE(post(f, QStringLiteral("/deploy-test"), ValueMap{{"enterpriseId", awa}, {"siteId", kSite}}), QString());
    ValueMap changed = f.peek(kEnterprises, awa);
    changed.insert(QStringLiteral("slogan"), QStringLiteral("Seconde version"));
    f.seed(kEnterprises, awa, changed);
    const QByteArray registry = readFile(f.worker().registryFile());
    const QString sites = f.worker().sitesDirectory();
    f.close();

    QVERIFY(killedRun(point, subject, QStringList{QStringLiteral("update-site"), f.dataDir(), awa}));
    // A user's files that only begin like the program's own names stay,
    // folders with a page of their own included.
    QStringList usersOwn{QStringLiteral(".build-plan"), QStringLiteral(".old-notes"),
                         QStringLiteral(".old-brivane-awa"), QStringLiteral(".build-brivane-awa-notes")};
    QVERIFY(writeFile(QDir(sites).filePath(usersOwn.at(0)), "à l'utilisateur"));
    for (const QString &name : usersOwn.mid(1)) {
        QVERIFY(QDir(sites).mkdir(name));
        QVERIFY(writeFile(QDir(sites).filePath(name + QStringLiteral("/index.html")), "à l'utilisateur"));
    }

    // The next start serves the site whole and removes what the kill left.
    f.reopen();
    const quint16 port = QUrl(f.backends().websiteWorkerBaseUrl()).port();
    const worker_requests::RawReply page = worker_requests::raw(port, worker_requests::get(kSite, port));
    QCOMPARE(page.status, 200);
    QVERIFY2(QString::fromUtf8(page.body).contains(served), page.body.left(200).constData());
    QStringList kept = usersOwn + QStringList{kSite};
    kept.sort();
    QTRY_COMPARE(entries(sites), kept);
    QTRY_COMPARE(writerTemporaries(f.dataDir()), QStringList());
    QCOMPARE(readFile(f.worker().registryFile()), registry);
}

// A user's folder (Téléchargements): the next write into it removes the
// temporary a killed write left there, and nothing else.
void TestKilledRuns::writeKilledInAUsersFolder()
{
    QTemporaryDir downloads;
    const QString target = downloads.filePath(QStringLiteral("rapport.pdf"));
    QVERIFY(writeFile(target, "les anciens octets"));
    const QString running = QStringLiteral(".facture.pdf.brivane-%1-0123456789abcdef.tmp")
                                .arg(QCoreApplication::applicationPid()); // a write of this process, under way
    QStringList kept{QStringLiteral("rapport.pdf"),
                     QStringLiteral("rapport.pdf.backup"),
                     QStringLiteral("rapport.pdf.IdRWfL"),
                     QStringLiteral(".rapport.pdf.brivane-notes.tmp"),
                     QStringLiteral(".rapport.pdf.brivane-12-0123456789abcdef.tmp.txt"),
                     running};
    for (const QString &name : kept.mid(1))
        QVERIFY(writeFile(downloads.filePath(name), "à l'utilisateur"));

    QVERIFY(killedRun(QString::fromLatin1(killpoint::kFileNamed), QStringLiteral("rapport.pdf"),
                      QStringList{QStringLiteral("write"), target}));
    QCOMPARE(readFile(target), QByteArray("les anciens octets"));
    const QStringList left = writerTemporaries(downloads.path()).filter(QStringLiteral(".rapport.pdf."));
    QCOMPARE(left.size(), 1);
    QCOMPARE(readFile(downloads.filePath(left.first())), QByteArray("les nouveaux octets, entiers"));

    FileWriter next(downloads.filePath(QStringLiteral("facture.pdf")));
    QVERIFY(next.writeWhole("une facture"));
    kept << QStringLiteral("facture.pdf");
    kept.sort();
    QCOMPARE(entries(downloads.path()), kept);
}

void TestKilledRuns::writerKilledInTheDataFolder_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("subject");
    QTest::newRow("a picture, named") << "picture" << killpoint::kFileNamed << ".png";
    QTest::newRow("an outbox message, named") << "reset" << killpoint::kFileNamed << ".txt";
    QTest::newRow("a stored object's upload, named") << "upload" << killpoint::kFileNamed << "";
    QTest::newRow("a stored object's upload, written, not yet in place")
        << "upload" << killpoint::kUploadWritten << "contrat.pdf";
}

// A write killed in one of the data folder's inner folders (the pictures',
// the outbox, a key folder of the store): the next start removes what it
// left, though nothing is written into that folder again, and keeps the
// files that only look like it.
void TestKilledRuns::writerKilledInTheDataFolder()
{
    QFETCH(QString, what);
    QFETCH(QString, point);
    QFETCH(QString, subject);
    LocalWorkerFixture f;
    f.addEnterprise(kOwner, QStringLiteral("Boutique Awa Mode"));
    f.close();
    const QDir data(f.dataDir());
    const QString bucket = QStringLiteral("storage/") + InstallationSettings().documentsBucket;
    const QStringList lookAlikes{
        QStringLiteral("storage/images/.logo.png.brivane-notes.tmp"),
        QStringLiteral("outbox/.upload-0123456789abcdef"),
        QStringLiteral("outbox/.reset.txt.brivane-%1-0123456789abcdef.tmp").arg(QCoreApplication::applicationPid()),
        bucket + QStringLiteral("/uid-awa/.upload-brouillon.txt"),
    };
    for (const QString &name : lookAlikes) {
        QVERIFY(QDir().mkpath(QFileInfo(data.filePath(name)).path()));
        QVERIFY(writeFile(data.filePath(name), "à l'utilisateur"));
    }

    QVERIFY(killedRun(point, subject, QStringList{what, f.dataDir()}));
    QCOMPARE(programTemporaries(f.dataDir()).size(), 1);

    f.reopen();
    QTRY_COMPARE(programTemporaries(f.dataDir()), QStringList());
    for (const QString &name : lookAlikes)
        QVERIFY2(QFileInfo::exists(data.filePath(name)), qPrintable(name));
}

// A reset that answered has its message in the outbox, killed at once.
void TestKilledRuns::resetAnsweredHasItsMessage()
{
    QTemporaryDir data(dataFolderTemplate());
    {
        EmbeddedStore store(EmbeddedStore::defaultPath(data.path()));
        LocalAccounts accounts(store, outboxOf(data.path()));
        accounts.setHashCost(fast());
        await(accounts.signUp(kOwner, QStringLiteral("ancien1")));
        await(accounts.signOut());
    }
    QVERIFY(killedRun(QString::fromLatin1(kAnswered), QString(), QStringList{QStringLiteral("reset"), data.path()}));
    const QStringList messages = QDir(outboxOf(data.path())).entryList(QDir::Files);
    QCOMPARE(messages.size(), 1);
    QVERIFY(readFile(QDir(outboxOf(data.path())).filePath(messages.first())).contains("--reset-password"));
}

void TestKilledRuns::founderNamingCutShort_data()
{
    QTest::addColumn<QString>("point");
    // Whether the installation sets the first password of new logins.
    QTest::addColumn<bool>("installationPassword");
    // Whether the login had written its profile: it then enters already.
    QTest::addColumn<bool>("profileWritten");
    for (const bool installation : {true, false}) {
        const char *const mode = installation ? "installation's password" : "random password";
        QTest::addRow("login made, %s", mode)
            << QString::fromLatin1(killpoint::kFounderLoginMade) << installation << false;
        QTest::addRow("named, %s", mode) << QString::fromLatin1(killpoint::kFounderNamed) << installation << false;
        QTest::addRow("profile written, %s", mode)
            << QString::fromLatin1(killpoint::kFounderProfileWritten) << installation << true;
        // The naming ended and the run ended before the founder's row was
        // stored: nobody was handed the password either.
        QTest::addRow("named whole, no row, %s", mode) << QString() << installation << true;
    }
}

// The owner's next naming of an address whose naming was killed after its
// login was made (or ended before the founder's row was stored) takes back
// what was left, and finishes that founder with its password shown when it
// is the installation's; else a message goes to the address for the
// founder to choose one, with which the founder enters (its profile
// written) or then takes the place with its code. No naming stays.
void TestKilledRuns::founderNamingCutShort()
{
    QFETCH(QString, point);
    QFETCH(bool, installationPassword);
    QFETCH(bool, profileWritten);
    const QString founder = QStringLiteral("moussa@op.test");
    const QString mode = installationPassword ? QStringLiteral("installation") : QStringLiteral("random");
    QTemporaryDir data(dataFolderTemplate());
    OperatorRun(data.path(), installationPassword).found();
    const bool killed = !point.isEmpty();
    QCOMPARE(killedRun(point, QString(), QStringList{QStringLiteral("name-founder"), data.path(), mode, founder}),
             killed);

    OperatorRun run(data.path(), installationPassword);
    QCOMPARE(await(run.raw.get(kUsers, founder)).exists, killed); // the naming the kill left
    run.signInBoss();
    const FounderNaming again = await(run.auth->createFounderAccount(founder, kOperator));
    const QStringList messages = QDir(outboxOf(data.path())).entryList(QDir::Files);
    if (installationPassword) {
        QVERIFY(again.login);
        QCOMPARE(again.login->firstPassword, kFirstPassword);
        QVERIFY(!await(run.raw.get(kUsers, founder)).exists);
        QVERIFY(messages.isEmpty());
        run.list(founder);
        await(run.accounts.signOut());
        await(run.accounts.signIn(founder, kFirstPassword));
        QVERIFY(await(run.auth->hasEnterpriseConfigured()));
        QVERIFY(!await(run.auth->isPartnerAccount()));
        return;
    }
    // Nobody was shown the password: a message to choose one went.
    QVERIFY(!again.login);
    QVERIFY(again.passwordLost && again.passwordResetSent);
    QCOMPARE(messages.size(), 1);
    QVERIFY(readFile(QDir(outboxOf(data.path())).filePath(messages.first())).contains("--reset-password"));
    const ValueMap place = await(run.raw.get(kUsers, founder)).data;
    if (profileWritten) {
        QVERIFY(again.entersAlready);
        QVERIFY(place.isEmpty());
        return;
    }
    // The place waits for the owner's code.
    QVERIFY(!again.entersAlready && !again.code.isEmpty());
    QVERIFY(!place.contains(QStringLiteral("namedUid")));
    QVERIFY(place.value(QStringLiteral("codeHash")).isText());
    // A third attempt finds no naming left: no second message.
    const FounderNaming third = await(run.auth->createFounderAccount(founder, kOperator));
    QVERIFY(!third.passwordLost && !third.code.isEmpty());
    QCOMPARE(QDir(outboxOf(data.path())).entryList(QDir::Files).size(), 1);
}

void TestKilledRuns::partnerMakingCutShort_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("companyAdded");
    QTest::newRow("login made") << QString::fromLatin1(killpoint::kPartnerLoginMade) << false;
    QTest::newRow("company added") << QString::fromLatin1(killpoint::kPartnerCompanyAdded) << true;
}

// A partner's making killed after its login was made: meanwhile the login
// opens no more than an ordinary partner's (its company, when it was added,
// as a partner's); the owner's next attempt for the address finishes it,
// its company made once. With random first passwords nobody holds the
// login's: the attempt says to use another address.
void TestKilledRuns::partnerMakingCutShort()
{
    QFETCH(QString, point);
    QFETCH(bool, companyAdded);
    const QString partner = QStringLiteral("kora@client.test");
    QTemporaryDir data(dataFolderTemplate());
    OperatorRun(data.path(), true).found();
    QVERIFY(killedRun(point, QString(),
                      QStringList{QStringLiteral("make-partner"), data.path(), QStringLiteral("installation"),
                                  partner}));

    OperatorRun run(data.path(), true);
    await(run.accounts.signIn(partner, kFirstPassword));
    QCOMPARE(await(run.auth->hasEnterpriseConfigured()), companyAdded);
    if (companyAdded)
        QVERIFY(await(run.auth->isPartnerAccount()));
    await(run.accounts.signOut());

    // With the installation's password unset, the login is not finished:
    // the attempt says what works instead.
    run.signInBoss();
    run.backends.settings.initialPassword.clear();
    const QString refusal = failureOf(run.auth->createPartnerAccount(QStringLiteral("Kora"), std::nullopt, QString(),
                                                                     partner, std::nullopt, QString()));
    QVERIFY2(refusal.startsWith(QStringLiteral("Une création interrompue a laissé un compte à cette adresse"))
                 && refusal.endsWith(QStringLiteral("avec une autre adresse e-mail de connexion.")),
             qPrintable(refusal));
    run.backends.settings.initialPassword = kFirstPassword;
    const PartnerAccount made = await(run.auth->createPartnerAccount(QStringLiteral("Kora"), std::nullopt, QString(),
                                                                     partner, std::nullopt, QString()));
    QCOMPARE(made.firstPassword, kFirstPassword);
    const QList<DocumentSnapshot> companies =
        await(run.raw.query(Query(kEnterprises).where(QStringLiteral("userId"), made.uid)));
    QCOMPARE(companies.size(), 1);
    QCOMPARE(companies.first().id, made.enterpriseId);
    QCOMPARE(await(run.raw.get(kUsers, made.uid)).data.value(QStringLiteral("entrepriseId")), Value(made.enterpriseId));
    // Finished, the address is no longer this installation's to finish.
    QCOMPARE(failureOf(run.auth->createPartnerAccount(QStringLiteral("Kora"), std::nullopt, QString(), partner,
                                                      std::nullopt, QString())),
             QStringLiteral("An account already exists with this email."));
    await(run.accounts.signOut());
    await(run.accounts.signIn(partner, kFirstPassword));
    QVERIFY(await(run.auth->hasEnterpriseConfigured()));
    QVERIFY(await(run.auth->isPartnerAccount()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kKilledRun) == 0)
        return runToBeKilled(argc, argv);
    QCoreApplication app(argc, argv);
    TestKilledRuns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_killed_runs.moc"
