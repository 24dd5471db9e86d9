// A login made with somebody else's e-mail before the owner names that
// e-mail as a founder's: the founder's place waits under the e-mail, every
// read of the enterprise is refused to that login and the gate says what to
// do, until the login proves the address; then the place is its own. Run on
// the embedded store with its access rules and, with the peers, on the
// Firestore emulator loaded with firestore.rules and the accounts emulator.
// Also the gate while a remembered cloud session is being restored.
#include "backends/http_client.h"
#include "founders/founders_model.h"
#include "services/password_reset_command.h"
#include "shell/auth_wrapper.h"
#include "shell/login_page_model.h"
#include "support/emulator_fixture.h"
#include "support/local_http_server.h"
#include "support/policed_world.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using Screen = AuthWrapperModel::Screen;

namespace {

const QString kOp = QStringLiteral("op");

template <typename T>
QString codeOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        return f.code();
    }
    return QString();
}

FoundersModel::MemberInput founderInput(const QString &email)
{
    return {QStringLiteral("Awa Ndiaye"), QStringLiteral("Associée"), QStringLiteral("770000000"), email,
            QStringLiteral("20")};
}

// What the gate shows to the signed-in account.
Screen decided(AuthWrapperModel &gate)
{
    await(gate.decide());
    return gate.screen();
}

// The accounts emulator's verification code for email, applied as the
// link of its message would. The emulator keeps the logins made with an
// API key under the project scripts/test-peers starts it with.
void followVerificationLink(const InstallationSettings &settings, const QString &email)
{
    HttpClient http;
    HttpRequest list;
    list.url = QUrl(QStringLiteral("http://%1/emulator/v1/projects/demo-brivane/oobCodes").arg(emulators::authHost()));
    const HttpResponse codes = await(http.send(list));
    QCOMPARE(codes.status, 200);
    QString oobCode;
    for (const QJsonValue &v : QJsonDocument::fromJson(codes.body).object().value("oobCodes").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("email").toString() == email && o.value("requestType").toString() == "VERIFY_EMAIL")
            oobCode = o.value("oobCode").toString();
    }
    QVERIFY2(!oobCode.isEmpty(), "no verification message was sent");
    HttpRequest apply;
    apply.method = "POST";
    apply.url = QUrl(settings.authBaseUrl + QStringLiteral("/v1/accounts:update?key=") + settings.apiKey);
    apply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    apply.body = QJsonDocument(QJsonObject{{"oobCode", oobCode}}).toJson(QJsonDocument::Compact);
    const HttpResponse applied = await(http.send(apply));
    QCOMPARE(applied.status, 200);
}

} // namespace

class TestFounderVerification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void embeddedPlaceWaitsForAVerifiedEmail();
    void cloudPlaceWaitsForAVerifiedEmail();
    void gateWaitsForARememberedCloudSession();
    void unreachableSessionOffersTheSignIn();
};

void TestFounderVerification::embeddedPlaceWaitsForAVerifiedEmail()
{
    PolicedWorld w;
    const QString email = QStringLiteral("nouvel.associe@op.test");
    const QString password = QStringLiteral("secret-") + email;
    // Anyone signs up with the address first: a bare login.
    await(w.accounts->signUp(email, password));
    QVERIFY(!w.accounts->currentUser()->emailVerified);
    await(w.auth->signOut());

    // The owner then adds that e-mail as a founder's and is told that the
    // address already had a login.
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(), w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(email))));
    QVERIFY(!owner.takeNewLogin());
    QCOMPARE(owner.takeAwaitingVerification(), std::optional<QString>(email));

    // The unproved login gets nothing of the enterprise.
    w.signIn(email);
    QVERIFY(!await(w.auth->hasEnterpriseConfigured()));
    QCOMPARE(codeOf(w.t.backends.database->get(QStringLiteral("Entreprises"), kOp)),
             QStringLiteral("permission-denied"));
    Query partners(QStringLiteral("Partenaires"));
    partners.where(QStringLiteral("enterpriseId"), kOp);
    QCOMPARE(codeOf(w.t.backends.database->query(partners)), QStringLiteral("permission-denied"));

    // The gate says what to do; the message waits in the outbox.
    const QString outbox = w.t.dir.filePath(QStringLiteral("outbox"));
    w.t.backends.outboxDir = outbox;
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::Login);
    QCOMPARE(decided(gate), Screen::Login);
    QCOMPARE(gate.loginMessage(),
             LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::Sent, outbox));
    const QStringList messages = QDir(outbox).entryList({QStringLiteral("verify-*.txt")}, QDir::Files);
    QCOMPARE(messages.size(), 1); // once a run, however often the gate asks
    QFile message(QDir(outbox).filePath(messages.first()));
    QVERIFY(message.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(message.readAll()).contains(QStringLiteral("--verify-email ") + email));

    // The owner of the data folder confirms the address; signed in again,
    // the login is the founder, in enterprise mode.
    InstallationSettings settings;
    settings.embeddedDataDir = w.t.dir.path();
    QStringList said;
    PasswordResetTerminal io;
    io.say = [&said](const QString &line) { said << line; };
    QCOMPARE(runVerifyEmailCommand(settings, email, io, [](const QString &) { return true; }), 0);
    w.signIn(email);
    QVERIFY(w.accounts->currentUser()->emailVerified);
    QVERIFY(await(w.auth->hasEnterpriseConfigured()));
    QCOMPARE(await(w.auth->firestore().getEnterpriseData())->id, kOp);
    QCOMPARE(codeOf(w.t.backends.database->get(QStringLiteral("Entreprises"), kOp)), QString());
    QCOMPARE(decided(gate), Screen::Home);
    // An unknown address is said so.
    QCOMPARE(runVerifyEmailCommand(settings, QStringLiteral("personne@op.test"), io, [](const QString &) { return true; }),
             1);
    QVERIFY(said.last().contains(QStringLiteral("Aucun compte local")));
}

void TestFounderVerification::cloudPlaceWaitsForAVerifiedEmail()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(QStringLiteral("operatorEnterprise01"));
    const QString op = QStringLiteral("operatorEnterprise01");
    CloudAccount &boss = project.signUp(QStringLiteral("boss"));
    await(project.admin().set(QStringLiteral("Entreprises"), op,
                              ValueMap{{"userId", boss.uid}, {"name", "Brivane"}, {"employees", ValueList{}}}));
    // Anyone signs up with the address through the accounts service's
    // public sign-up: no verification.
    CloudAccount &intruder = project.signUp(QStringLiteral("nouvel.associe"));
    QVERIFY(!intruder.accounts->currentUser()->emailVerified);

    FixedClock clock(*DateTime::local(2025, 3, 10, 9, 30));
    ImgBBService images(nullptr);
    R2Service files(nullptr, clock);
    AttachmentsService attachments(files);
    FoundersModel owner(*boss.firestore, boss.auth.get(), clock, images, attachments);
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(intruder.email))));
    QCOMPARE(owner.takeAwaitingVerification(), std::optional<QString>(intruder.email));

    // The rules refuse the unproved login, and the lookup finds nothing.
    QCOMPARE(codeOf(intruder.database->get(QStringLiteral("Entreprises"), op)), QStringLiteral("permission-denied"));
    Query partners(QStringLiteral("Partenaires"));
    partners.where(QStringLiteral("enterpriseId"), op);
    QCOMPARE(codeOf(intruder.database->query(partners)), QStringLiteral("permission-denied"));
    QVERIFY(!await(intruder.firestore->getEnterpriseData()));
    QCOMPARE(await(intruder.auth->founderVerification()), AuthService::FounderVerification::Sent);

    // The link of the accounts service's message is followed; signed in
    // again, the login's token carries the proved address.
    followVerificationLink(project.settings(), intruder.email);
    await(intruder.accounts->signIn(intruder.email, intruder.password));
    QVERIFY(intruder.accounts->currentUser()->emailVerified);
    QCOMPARE(await(intruder.firestore->getEnterpriseData())->id, op);
    QCOMPARE(codeOf(intruder.database->get(QStringLiteral("Entreprises"), op)), QString());
    QCOMPARE(codeOf(intruder.database->query(partners)), QString());
    QCOMPARE(await(intruder.auth->founderVerification()), AuthService::FounderVerification::None);
}

// With a remembered cloud session the gate shows its waiting state, never
// the sign-in page, until the session is known.
void TestFounderVerification::gateWaitsForARememberedCloudSession()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(QStringLiteral("operatorEnterprise01"));
    CloudAccount &boss = project.signUp(QStringLiteral("boss"));
    await(project.admin().set(QStringLiteral("Entreprises"), QStringLiteral("operatorEnterprise01"),
                              ValueMap{{"userId", boss.uid}, {"name", "Brivane"}, {"employees", ValueList{}}}));
    QTemporaryDir dir;
    // A new run over the stored refresh token of boss's sign-in.
    FileTokenStore tokens(dir.filePath(QStringLiteral("session.token")));
    const QString refresh = await(boss.tokens->load());
    QVERIFY(!refresh.isEmpty());
    await(tokens.save(refresh));
    FirebaseAccounts accounts(project.settings(), tokens);
    FirestoreRestDatabase database(project.settings(), accounts);
    Backends backends;
    backends.settings = project.settings();
    backends.accounts = &accounts;
    backends.database = &database;
    AuthService auth(backends);
    PageServices pages(backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = &auth;
    AuthWrapperModel gate(&ctx, true);
    QList<Screen> shown;
    connect(&gate, &AuthWrapperModel::screenChanged, this, [&] { shown << gate.screen(); });
    QCOMPARE(decided(gate), Screen::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(gate.screen(), Screen::Home, 20000);
    QVERIFY2(!shown.contains(Screen::Login), "the sign-in page showed while the session was restored");
}

// A remembered session that cannot be checked (no answer): the sign-in page
// says so, and the session is kept for a later try.
void TestFounderVerification::unreachableSessionOffersTheSignIn()
{
    QTemporaryDir dir;
    FileTokenStore tokens(dir.filePath(QStringLiteral("session.token")));
    await(tokens.save(QStringLiteral("remembered-refresh-token")));
    InstallationSettings settings;
    settings.projectId = QStringLiteral("demo-brivane");
    settings.apiKey = QStringLiteral("test-api-key-not-secret");
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort());
    settings.authBaseUrl = nowhere;
    settings.secureTokenBaseUrl = nowhere;
    settings.firestoreBaseUrl = nowhere;
    FirebaseAccounts accounts(settings, tokens);
    FirestoreRestDatabase database(settings, accounts);
    Backends backends;
    backends.settings = settings;
    backends.accounts = &accounts;
    backends.database = &database;
    AuthService auth(backends);
    PageServices pages(backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = &auth;
    AuthWrapperModel gate(&ctx, true);
    QCOMPARE(decided(gate), Screen::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(gate.screen(), Screen::Login, 10000);
    QCOMPARE(gate.loginMessage(), QString()); // nobody to sign out
    QCOMPARE(gate.loginNotice(), LoginPageModel::kSessionUnreachableMessage);
    QCOMPARE(await(tokens.load()), QStringLiteral("remembered-refresh-token"));
}

QTEST_MAIN(TestFounderVerification)
#include "tst_founder_verification.moc"
