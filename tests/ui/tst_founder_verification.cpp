// A founder's place named for an e-mail that already had a login. Whoever
// made that login may not be the person named: the place opens only to the
// login that proved the e-mail and handed in the one-time code the owner
// was shown, so a login whose password was chosen before the naming takes
// nothing, whatever link the mailbox owner follows. A partner company names
// no founder, a login that runs its own company keeps opening it (and the
// owner is told so), and a founder without a login gets one as before. Run
// on the embedded store with its access rules and, with the peers, on the
// Firestore emulator loaded with firestore.rules and the accounts emulator.
// Also the gate while a remembered cloud session is being restored, the
// window of a founder removed while it is open, and the folder commands
// while the program holds the folder.
#include "backends/embedded/folder_lock.h"
#include "backends/http_client.h"
#include "founders/founders_model.h"
#include "kit/dialog_sheet.h"
#include "rules/access_policy.h"
#include "services/password_reset_command.h"
#include "shell/auth_wrapper.h"
#include "shell/desktop_layout.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/login_page_model.h"
#include "support/login_notices.h"
#include "support/failure_code.h"
#include "support/emulator_fixture.h"
#include "support/local_http_server.h"
#include "support/policed_world.h"
#include "support/record_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Screen = AuthWrapperModel::Screen;

namespace {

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

// The accounts emulator's latest out-of-band code of that kind for email.
QString oobCode(const QString &email, const QString &kind)
{
    HttpClient http;
    HttpRequest list;
    list.url = QUrl(QStringLiteral("http://%1/emulator/v1/projects/demo-brivane/oobCodes").arg(emulators::authHost()));
    const HttpResponse codes = await(http.send(list));
    QString code;
    for (const QJsonValue &v : QJsonDocument::fromJson(codes.body).object().value("oobCodes").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("email").toString() == email && o.value("requestType").toString() == kind)
            code = o.value("oobCode").toString();
    }
    return code;
}

// A link of the accounts service's messages followed: the verification
// (body {"oobCode"}) or the password reset with the password the mailbox
// owner chooses. The emulator keeps the logins made with an API key under
// the project scripts/test-peers starts it with.
int followLink(const InstallationSettings &settings, const QString &endpoint, const QJsonObject &body)
{
    HttpClient http;
    HttpRequest apply;
    apply.method = "POST";
    apply.url = QUrl(settings.authBaseUrl + QStringLiteral("/v1/accounts:") + endpoint + QStringLiteral("?key=")
                     + settings.apiKey);
    apply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    apply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return await(http.send(apply)).status;
}

// The mailbox owner of an address on the accounts emulator, following the
// links of the messages the service sent it. Each step is true when the
// service took the link.
struct Mailbox {
    const InstallationSettings &settings;
    QString email;

    // Follows the latest verification link: the address is proved from
    // the login's next sign-in on.
    bool verify() const
    {
        return followLink(settings, QStringLiteral("update"),
                          QJsonObject{{"oobCode", oobCode(email, QStringLiteral("VERIFY_EMAIL"))}})
               == 200;
    }
    // Asks for the reset message through auth, then sets password through
    // its link.
    bool reset(AuthService &auth, const QString &password) const
    {
        await(auth.resetPassword(email));
        return followLink(settings, QStringLiteral("resetPassword"),
                          QJsonObject{{"oobCode", oobCode(email, QStringLiteral("PASSWORD_RESET"))},
                                      {"newPassword", password}})
               == 200;
    }
};

// The status of a raw request to the Firestore emulator with an identity
// token kept apart from the program: a document read (GET of path) or a
// document made (POST of path, a collection, with fields).
int withToken(const InstallationSettings &settings, const QString &token, const QString &path,
              const QJsonObject &fields = {})
{
    HttpClient http;
    HttpRequest request;
    request.method = fields.isEmpty() ? "GET" : "POST";
    request.url = QUrl(settings.firestoreBaseUrl + QStringLiteral("/v1/projects/") + settings.projectId
                       + QStringLiteral("/databases/(default)/documents/") + path);
    request.headers.append({QByteArrayLiteral("Authorization"), QByteArray("Bearer " + token.toLatin1())});
    if (!fields.isEmpty()) {
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        request.body = QJsonDocument(QJsonObject{{"fields", fields}}).toJson(QJsonDocument::Compact);
    }
    return await(http.send(request)).status;
}

// What an identity token opens of the operator's enterprise: the
// enterprise, a partner record, a new expense; each status.
QList<int> operatorDataWith(const InstallationSettings &settings, const QString &token, const QString &op)
{
    const QJsonObject expense{{"enterpriseId", QJsonObject{{"stringValue", op}}},
                              {"amount", QJsonObject{{"integerValue", "5000"}}}};
    return {withToken(settings, token, QStringLiteral("Entreprises/") + op),
            withToken(settings, token, QStringLiteral("Partenaires/p1")),
            withToken(settings, token, QStringLiteral("Depenses"), expense)};
}

// A claim written around the program, with the right code: the login's
// uid, the code, when its session began, and whatever else is given.
ValueMap rawClaim(const AuthUser &user, const QString &code, const ValueMap &more = {})
{
    ValueMap claim{{QStringLiteral("claimedUid"), user.uid},
                   {QStringLiteral("claimCode"), acl::normalizedFounderCode(code)},
                   {QStringLiteral("claimedAuthTime"), user.signedInAt}};
    for (const auto &e : more)
        claim.insert(e.first, e.second);
    return claim;
}

// The takeover's attempts on the place waiting under email, each refused
// where access is decided: the enterprise, its partners, the claim with a
// wrong code, with the stored hash, and without a code.
void takeoverRefused(DocumentDatabase &db, const QString &enterpriseId, const QString &uid, const QString &email)
{
    QCOMPARE(codeOf(db.get(QStringLiteral("Entreprises"), enterpriseId)), QStringLiteral("permission-denied"));
    Query partners(QStringLiteral("Partenaires"));
    partners.where(QStringLiteral("enterpriseId"), enterpriseId);
    QCOMPARE(codeOf(db.query(partners)), QStringLiteral("permission-denied"));
    const QString pendingId = email.toLower();
    const ValueMap place = await(db.get(QStringLiteral("Utilisateurs"), pendingId)).data;
    const QString hash = place.value(QStringLiteral("codeHash")).toText();
    QCOMPARE(hash.size(), 64);
    for (const Value &code : {Value(QStringLiteral("AAAABBBBCCCCDDDD")), Value(hash), Value(hash.toUpper())}) {
        const ValueMap claim{{QStringLiteral("claimedUid"), uid}, {QStringLiteral("claimCode"), code}};
        QCOMPARE(codeOf(db.update(QStringLiteral("Utilisateurs"), pendingId, claim)),
                 QStringLiteral("permission-denied"));
    }
    const ValueMap noCode{{QStringLiteral("claimedUid"), uid}};
    QCOMPARE(codeOf(db.update(QStringLiteral("Utilisateurs"), pendingId, noCode)), QStringLiteral("permission-denied"));
    // Nor may it write the place again with its uid in it.
    ValueMap moved = place;
    moved.insert(QStringLiteral("claimedUid"), uid);
    QCOMPARE(codeOf(db.set(QStringLiteral("Utilisateurs"), pendingId, moved)), QStringLiteral("permission-denied"));
}

// A partner company without a profile (an enterprise of its own, as a
// sign-up through the accounts service and a write allow) names someone
// else's address as a founder of its enterprise: refused.
void partnerCompanyNamesNobody(DocumentDatabase &db, const QString &ownEnterprise, const QString &victim);

// A company, or a founder, provisions a "partner" whose login would be
// someone else's address, to hold the key of that address's place: the
// enterprise is refused, and so is the profile over such an enterprise
// stored before (seed writes it around the rules).
using Seed = std::function<void(const QString &id, const ValueMap &doc)>;
void provisionedKeyRefused(DocumentDatabase &db, const Seed &seed, const QString &callerUid,
                           const QString &ownEnterprise, const QString &victim)
{
    const QString id = QStringLiteral("prise-") + callerUid.left(6);
    const ValueMap company{{"userId", victim.toLower()},
                           {"provisionedByUid", callerUid},
                           {"provisionedByEnterpriseId", ownEnterprise},
                           {"name", "Prise"},
                           {"employees", ValueList{}}};
    QCOMPARE(codeOf(db.set(QStringLiteral("Entreprises"), id, company)), QStringLiteral("permission-denied"));
    seed(id, company);
    const ValueMap profile{{"email", victim.toLower()}, {"entrepriseId", id}, {"role", "partner"}};
    QCOMPARE(codeOf(db.set(QStringLiteral("Utilisateurs"), victim.toLower(), profile)),
             QStringLiteral("permission-denied"));
}

void partnerCompanyNamesNobody(DocumentDatabase &db, const QString &ownEnterprise, const QString &victim)
{
    const ValueMap place{{"email", victim},
                         {"entrepriseId", ownEnterprise},
                         {"role", "founder"},
                         {"pendingUid", true},
                         {"createdAt", "2025-03-10T09:30:00.000"},
                         {"codeHash", QString(64, u'0')}};
    QCOMPARE(codeOf(db.set(QStringLiteral("Utilisateurs"), victim.toLower(), place)),
             QStringLiteral("permission-denied"));
    ValueMap login = place;
    login.remove(QStringLiteral("pendingUid"));
    login.remove(QStringLiteral("codeHash"));
    QCOMPARE(codeOf(db.set(QStringLiteral("Utilisateurs"), QStringLiteral("someone-else"), login)),
             QStringLiteral("permission-denied"));
}

// A login that runs its own company, signed in while a founder's place
// named for its address waits in the operator's enterprise: the gate opens
// its own company (partner mode) and says once why the place stays closed;
// the operator's enterprise, its partners and the claim with the right code
// are refused.
void ownCompanyOpensThePlaceStaysClosed(UiContext &ctx, DocumentDatabase &db, const QString &ownId,
                                        const QString &operatorId, const QString &code)
{
    AuthWrapperModel gate(&ctx, true);
    QCOMPARE(decided(gate), Screen::PartnerHome);
    QCOMPARE(gate.takeHomeNotice(), AuthWrapperModel::closedPlaceMessage());
    QCOMPARE(await(ctx.firestore->getEnterpriseData())->id, ownId);
    QCOMPARE(decided(gate), Screen::PartnerHome);
    QCOMPARE(gate.takeHomeNotice(), QString());
    QCOMPARE(codeOf(db.get(QStringLiteral("Entreprises"), operatorId)), QStringLiteral("permission-denied"));
    Query partners(QStringLiteral("Partenaires"));
    partners.where(QStringLiteral("enterpriseId"), operatorId);
    QCOMPARE(codeOf(db.query(partners)), QStringLiteral("permission-denied"));
    const auto user = ctx.auth->currentUser();
    QCOMPARE(codeOf(db.update(QStringLiteral("Utilisateurs"), user->email->toLower(), rawClaim(*user, code))),
             QStringLiteral("permission-denied"));
}

// The operator's owner names email on the founders page; what it is told
// of the address's login.
std::optional<FoundersModel::ExistingLogin> namedByTheOwner(PolicedWorld &w, const QString &email)
{
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    if (!await(owner.addFounder(founderInput(email))))
        return std::nullopt;
    return owner.takeExistingLogin();
}

// The folder's owner's commands on the world's data folder, answering
// every password prompt with "mon-nouveau-secret"; what they say is kept.
struct FolderCommands {
    InstallationSettings settings;
    QStringList said;
    PasswordResetTerminal io;
    explicit FolderCommands(const QString &dataDir)
    {
        settings.embeddedDataDir = dataDir;
        io.say = [this](const QString &line) { said << line; };
        io.askSecret = [](const QString &) { return std::optional<QString>(QStringLiteral("mon-nouveau-secret")); };
    }
    static bool owned(const QString &) { return true; }
    int reset(const QString &email) { return runPasswordResetCommand(settings, email, io, owned); }
    int verify(const QString &email) { return runVerifyEmailCommand(settings, email, io, owned); }
};

// The program's sign-in form, as the founder uses it: e-mail, password and,
// once the form offers it, the code. Gives the error shown, empty when the
// sign-in went through.
QString signInThroughForm(UiContext &ctx, const QString &email, const QString &password, const QString &code)
{
    LoginPageModel form(ctx);
    form.setEmail(email);
    form.setPassword(password);
    QString error;
    QObject::connect(&form, &LoginPageModel::errorNotice, &form, [&error](const QString &text) { error = text; });
    await(form.submit());
    if (!code.isEmpty() && form.founderCodeShown()) {
        error.clear();
        form.setFounderCode(code);
        await(form.submit());
    }
    return error;
}

// The operator's enterprise on the emulators, its owner signed in, and the
// owner's founders page model, loaded.
struct CloudOperator {
    static inline const QString kOp = QStringLiteral("operatorEnterprise01");
    EmulatorProject project{kOp};
    CloudAccount &boss = project.signUp(QStringLiteral("boss"));
    FixedClock clock{*DateTime::local(2025, 3, 10, 9, 30)};
    ImgBBService images{nullptr};
    R2Service files{nullptr, clock};
    AttachmentsService attachments{files};
    FoundersModel owner{*boss.firestore, boss.auth.get(), clock, images, attachments};

    CloudOperator()
    {
        await(project.admin().set(QStringLiteral("Entreprises"), kOp,
                                  ValueMap{{"userId", boss.uid}, {"name", "Brivane"}, {"employees", ValueList{}}}));
        await(owner.load());
    }
    // A partner record of the operator's ("p1"), to read with a token.
    void partnerRecord()
    {
        await(project.admin().set(QStringLiteral("Partenaires"), QStringLiteral("p1"),
                                  ValueMap{{"enterpriseId", kOp}, {"name", "Sahel"}, {"amount", 100}}));
    }
};

// A run of the program on another device, nobody remembered: its own
// accounts, database and services over the emulators.
struct CloudDevice {
    QTemporaryDir dir;
    FileTokenStore tokens{dir.filePath(QStringLiteral("session.token"))};
    FirebaseAccounts accounts;
    FirestoreRestDatabase database;
    Backends backends;
    std::unique_ptr<AuthService> auth;

    explicit CloudDevice(const InstallationSettings &settings)
        : accounts(settings, tokens), database(settings, accounts)
    {
        QSignalSpy started(&accounts, &AccountsBackend::authStateChanged);
        started.wait(5000); // no remembered session
        backends.settings = settings;
        backends.accounts = &accounts;
        backends.database = &database;
        auth = std::make_unique<AuthService>(backends);
    }
};

// The founders page's model of the operator's owner, over db: an add with
// the address of a founder already listed (trimmed, any capitals) changes
// nothing of that founder, makes no login for the address and says, in
// French, whose address it is and where to change it. An add whose row was
// written but whose answer was lost ends, tried again, with that one row.
// listed: stores the operator's "employees" as given; domain: the
// addresses' own (the accounts emulator keeps its logins between runs).
void addingNeverRewritesAnotherFounder(FoundersModel &owner, FixedClock &clock, DatabaseDecorator &db,
                                       AccountsBackend &accounts, const std::function<void(const ValueList &)> &listed,
                                       const QString &domain)
{
    const QString kofiAddress = QStringLiteral("kofi.mensah@") + domain;
    await(owner.load());
    Employee kofi = teamMember(QStringLiteral("kofi"), QStringLiteral("Kofi Mensah"), 20);
    kofi.enterpriseId = owner.enterpriseId();
    kofi.position = QStringLiteral("Directeur technique");
    kofi.email = kofiAddress;
    kofi.payments = {ValueMap{{"id", "1"}, {"amount", -5000}, {"isManual", true}}};
    Employee salaried = teamMember(QStringLiteral("s"), QStringLiteral("Salarié"), std::nullopt, false);
    salaried.enterpriseId = owner.enterpriseId();
    salaried.email = QStringLiteral("salarie@") + domain;
    listed({employeeElement(kofi), employeeElement(salaried)});
    await(owner.load());
    const QList<Employee> before = owner.employees();
    QCOMPARE(owner.founders().size(), 1);
    const QStringList typings{kofiAddress, QStringLiteral("  Kofi.Mensah@") + domain.toUpper() + u' ',
                              QStringLiteral("\tKOFI.MENSAH@") + domain.toUpper()};
    for (const QString &typed : typings) {
        const QString refusal = failureOf(owner.addFounder({QStringLiteral("Doublon Test"), QStringLiteral("Stagiaire"),
                                                            QStringLiteral("78"), typed, QStringLiteral("7")}));
        QCOMPARE(refusal, FoundersModel::alreadyListed(before.first(), typed.trimmed()));
        QVERIFY2(refusal.contains(QStringLiteral("«\u00A0Kofi Mensah\u00A0»"))
                     && refusal.contains(QStringLiteral("«\u00A0Modifier\u00A0»")),
                 qPrintable(refusal));
        await(owner.load());
        QCOMPARE(owner.employees(), before);
        QVERIFY(!owner.takeNewLogin() && !owner.takeExistingLogin());
    }
    // No login was made for the address: it is free still.
    QVERIFY(!await(accounts.createUserApart(kofiAddress, QStringLiteral("essai-12345678"))).isEmpty());
    // A salaried employee's address is no founder's.
    QVERIFY(await(owner.addFounder({QStringLiteral("Salarié Associé"), QString(), QStringLiteral("79"),
                                    QStringLiteral("salarie@") + domain, QStringLiteral("5")})));
    QCOMPARE(owner.founders().size(), 2);
    QVERIFY(owner.takeNewLogin());

    // The row written, its answer lost: the same add tried again (with a
    // corrected share) completes that row, and names the address no second
    // time; a later add of the address is refused as any other founder's.
    const QString awa = QStringLiteral("awa.ndiaye@") + domain;
    db.lostAnswer = [&db] {
        db.lostAnswer = [] { return std::optional<Failure>(); };
        return std::optional<Failure>(Failure::database(QStringLiteral("unavailable"), QStringLiteral("lost")));
    };
    QVERIFY(!failureOf(owner.addFounder({QStringLiteral("Awa Ndiaye"), QStringLiteral("Associée"), QStringLiteral("77"),
                                         awa, QStringLiteral("10")}))
                 .isEmpty());
    clock.advanceMilliseconds(5000);
    QVERIFY(await(owner.addFounder({QStringLiteral("Awa Ndiaye"), QStringLiteral("Associée"), QStringLiteral("77"),
                                    QStringLiteral(" Awa.Ndiaye@") + domain.toUpper(), QStringLiteral("12.5")})));
    QList<Employee> awas;
    for (const Employee &e : owner.founders())
        if (e.email && e.email->toLower() == awa)
            awas << e;
    QCOMPARE(awas.size(), 1);
    QCOMPARE(awas.first().sharePercentage, std::optional<double>(12.5));
    QCOMPARE(owner.founders().size(), 3);
    const auto login = owner.takeNewLogin();
    QVERIFY(login && login->email.toLower() == awa);
    QVERIFY(!owner.takeExistingLogin());
    QCOMPARE(failureOf(owner.addFounder({QStringLiteral("Awa Bis"), QString(), QStringLiteral("70"), awa,
                                         QStringLiteral("1")})),
             FoundersModel::alreadyListed(awas.first(), awa));
    await(owner.load());
    QCOMPARE(owner.founders().size(), 3);
    QCOMPARE(owner.founders().first(), before.first());
}

} // namespace

class TestFounderVerification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void embeddedPlaceOpensOnlyWithTheCode();
    void oneVerificationMessageWhenTwoAsk();
    void cloudPlaceOpensOnlyWithTheCode();
    void embeddedPartnerCompanyNamesNoFounder();
    void cloudPartnerCompanyNamesNoFounder();
    void embeddedOwnCompanyLoginKeepsItsCompany();
    void embeddedRemovedFounderNamedAgain();
    void embeddedRemovedFoundersOpenWindow_data();
    void embeddedRemovedFoundersOpenWindow();
    void cloudRemovedFounderNamedAgain();
    void embeddedPlaceWithoutCodeNamedAgain();
    void cloudOwnCompanyAndNewLogins();
    void embeddedLookAlikeCompanyAsksForTheCode();
    void cloudLookAlikeCompanyAsksForTheCode();
    void embeddedLookAlikeAfterTheNaming();
    void cloudLookAlikeAfterTheNaming();
    void cloudLoginThatEntersAlreadyGetsNoPlace();
    void embeddedProfileCarriesItsOwnAddress();
    void cloudProfileCarriesItsOwnAddress();
    void embeddedClaimCutShort();
    void cloudClaimCutShort();
    void embeddedRemovalDropsASpentCode();
    void cloudRemovalDropsASpentCode();
    void embeddedEarlierSessionLosesThePlace();
    void cloudEarlierSessionLosesThePlace();
    void accentedCapitalsNamedOnBoth();
    void embeddedAddingNeverRewritesAnotherFounder();
    void cloudAddingNeverRewritesAnotherFounder();
    void resetEndsTheRememberedSession();
    void foldersCommandsWaitForTheProgram();
    void gateWaitsForARememberedCloudSession();
    void unreachableSessionOffersTheSignIn();
};

// Someone signs up with the founder's address before the owner names it;
// the mailbox owner confirms the address and even resets the password: the
// first login's holder still gets nothing. The person named, with the code,
// takes the place through the sign-in form.
void TestFounderVerification::embeddedPlaceOpensOnlyWithTheCode()
{
    PolicedWorld w;
    const QString email = QStringLiteral("nouvel.associe@op.test");
    const QString typed = QStringLiteral("Nouvel.Associe@op.test"); // the owner types capitals
    const QString password = QStringLiteral("secret-") + email;
    await(w.accounts->signUp(email, password));
    QVERIFY(!w.accounts->currentUser()->emailVerified);
    await(w.auth->signOut());

    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(typed))));
    QVERIFY(!owner.takeNewLogin());
    const auto existing = owner.takeExistingLogin();
    QVERIFY(existing && existing->ownCompany.isEmpty());
    const QString code = existing->code;
    QCOMPARE(code.size(), 19);
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::Waiting);

    // Unproved, the login gets nothing; the gate sends the verification
    // message to the outbox and says so.
    w.signIn(email);
    QVERIFY(!await(w.auth->hasEnterpriseConfigured()));
    const QString outbox = w.t.dir.filePath(QStringLiteral("outbox"));
    w.t.backends.outboxDir = outbox;
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::Login);
    QCOMPARE(gate.loginMessage(),
             LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::Sent, outbox));
    const QStringList messages = QDir(outbox).entryList({QStringLiteral("verify-*.txt")}, QDir::Files);
    QCOMPARE(messages.size(), 1);

    // The owner of the data folder confirms the address, as the message
    // says; the login signed in again holds a proved e-mail and still gets
    // nothing: the gate asks for the code.
    InstallationSettings settings;
    settings.embeddedDataDir = w.t.dir.path();
    QStringList said;
    PasswordResetTerminal io;
    io.say = [&said](const QString &line) { said << line; };
    QCOMPARE(runVerifyEmailCommand(settings, email, io, [](const QString &) { return true; }), 0);
    w.signIn(email);
    QVERIFY(w.accounts->currentUser()->emailVerified);
    QVERIFY(!await(w.auth->hasEnterpriseConfigured()));
    QCOMPARE(decided(gate), Screen::Login);
    QCOMPARE(gate.loginMessage(),
             LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::CodeWanted, QString()));
    w.signIn(email);
    takeoverRefused(*w.t.backends.database, PolicedWorld::kOperator, w.accounts->currentUser()->uid, email);
    await(w.auth->signOut());
    // Through the form, a wrong code is refused and signs the login out.
    QCOMPARE(signInThroughForm(w.ctx, email, password, QStringLiteral("ABCD-EFGH-JKMN-PQRS")),
             QStringLiteral("Ce code ne correspond pas à la place de fondateur qui vous attend\u00A0: vérifiez-le "
                            "auprès du gérant."));
    QVERIFY(!w.auth->isSignedIn());

    // The person named never chose that password: the mailbox owner sets a
    // new one from the reset message, then signs in with the code (typed in
    // lower case, without dashes).
    await(w.auth->resetPassword(email));
    io.askSecret = [](const QString &) { return std::optional<QString>(QStringLiteral("mon-nouveau-secret")); };
    QCOMPARE(runPasswordResetCommand(settings, email, io, [](const QString &) { return true; }), 0);
    QVERIFY(!failureOf(w.auth->signInWithEmailAndPassword(email, password)).isEmpty());
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"),
                               QString(code).remove(u'-').toLower()),
             QString());
    QCOMPARE(await(w.auth->firestore().getEnterpriseData())->id, PolicedWorld::kOperator);
    QCOMPARE(decided(gate), Screen::Home);
    const ValueMap place = w.t.read(QStringLiteral("Utilisateurs"), email);
    QCOMPARE(place.value(QStringLiteral("claimedUid")), Value(w.accounts->currentUser()->uid));
    // The code served once.
    const ValueMap again{{QStringLiteral("claimedUid"), w.accounts->currentUser()->uid},
                         {QStringLiteral("claimCode"), QString(code).remove(u'-')}};
    QCOMPARE(codeOf(w.t.backends.database->update(QStringLiteral("Utilisateurs"), email, again)),
             QStringLiteral("permission-denied"));
    w.signInOperator();
    await(owner.load());
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::Joined);
}

// After a waiting founder's sign-in the start-up gate and the sign-in form
// ask for the verification message at once: one message is written, and
// both are told it was sent. Two messages would come if the second caller
// checked what was sent before the first send had ended.
void TestFounderVerification::oneVerificationMessageWhenTwoAsk()
{
    PolicedWorld w;
    const QString email = QStringLiteral("attente@op.test");
    w.login(email);
    const auto named = namedByTheOwner(w, email);
    QVERIFY(named && !named->code.isEmpty());
    const QString outbox = w.t.dir.filePath(QStringLiteral("outbox"));
    const auto messages = [&outbox] {
        return QDir(outbox).entryList({QStringLiteral("verify-*.txt")}, QDir::Files).size();
    };
    w.signIn(email);
    QVERIFY(!await(w.auth->hasEnterpriseConfigured()));
    QCoro::Task<AuthService::FounderVerification> byGate = w.auth->founderVerification();
    QCoro::Task<AuthService::FounderVerification> byForm = w.auth->founderVerification();
    QCOMPARE(await(std::move(byGate)), AuthService::FounderVerification::Sent);
    QCOMPARE(await(std::move(byForm)), AuthService::FounderVerification::Sent);
    QCOMPARE(messages(), 1);
    // Asked again in the same run: still the one message.
    QCOMPARE(await(w.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QCOMPARE(messages(), 1);
}

void TestFounderVerification::cloudPlaceOpensOnlyWithTheCode()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    cloud.partnerRecord();
    // Anyone signs up with the address through the accounts service's
    // public sign-up, with a password of their own.
    CloudAccount &intruder = cloud.project.signUp(QStringLiteral("nouvel.associe"));
    QVERIFY(!intruder.accounts->currentUser()->emailVerified);

    // The owner types the address with capitals.
    const QString typed = intruder.email.left(1).toUpper() + intruder.email.mid(1);
    QVERIFY(await(cloud.owner.addFounder(founderInput(typed))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && !existing->code.isEmpty());
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Waiting);

    // The gate sends the verification message; the mailbox owner follows
    // its link. Signed in again, the login holds a proved e-mail.
    QCOMPARE(await(intruder.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{cloud.project.settings(), intruder.email}.verify()));
    await(intruder.accounts->signIn(intruder.email, intruder.password));
    QVERIFY(intruder.accounts->currentUser()->emailVerified);
    QVERIFY(!await(intruder.firestore->getEnterpriseData()));
    QCOMPARE(await(intruder.auth->founderVerification()), AuthService::FounderVerification::CodeWanted);
    // Raw requests with the login's own token, around the program.
    takeoverRefused(*intruder.database, op, intruder.uid, intruder.email);
    QCOMPARE(failureOf(intruder.auth->claimFounderPlace(QStringLiteral("ABCD-EFGH-JKMN-PQRS"))).left(24),
             QStringLiteral("Ce code ne correspond pa"));

    // The mailbox owner, who never chose that password, sets a new one
    // through the reset link, and takes the place with the code.
    QVERIFY((Mailbox{cloud.project.settings(), intruder.email}.reset(*intruder.auth,
                                                                     QStringLiteral("Choisi-par-la-personne"))));
    await(intruder.auth->signOut());
    QVERIFY(!failureOf(intruder.auth->signInWithEmailAndPassword(intruder.email, intruder.password)).isEmpty());
    await(intruder.auth->signInWithEmailAndPassword(intruder.email, QStringLiteral("Choisi-par-la-personne")));
    QVERIFY(!await(intruder.firestore->getEnterpriseData()));
    await(intruder.auth->claimFounderPlace(existing->code));
    QCOMPARE(await(intruder.firestore->getEnterpriseData())->id, op);
    QCOMPARE(codeOf(intruder.database->query(
                 Query(QStringLiteral("Partenaires")).where(QStringLiteral("enterpriseId"), op))),
             QString());
    QCOMPARE(await(intruder.auth->founderVerification()), AuthService::FounderVerification::None);
    await(cloud.owner.load());
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Joined);
}

void TestFounderVerification::embeddedPartnerCompanyNamesNoFounder()
{
    PolicedWorld w;
    const QString victim = QStringLiteral("Awa.Ndiaye@op.test");
    w.login(victim);
    // A company of its own, without a profile, and one made by the
    // program's sign-up (role "partner").
    const QString stranger = w.login(QStringLiteral("etranger@ailleurs.test"));
    w.t.put(QStringLiteral("Entreprises"), QStringLiteral("strange"),
            ValueMap{{"userId", stranger}, {"name", "Etrange"}, {"employees", ValueList{}}});
    w.signIn(QStringLiteral("etranger@ailleurs.test"));
    partnerCompanyNamesNobody(*w.t.backends.database, QStringLiteral("strange"), victim);
    const Seed seed = [&w](const QString &id, const ValueMap &doc) { w.t.put(QStringLiteral("Entreprises"), id, doc); };
    provisionedKeyRefused(*w.t.backends.database, seed, stranger, QStringLiteral("strange"), victim);
    QCOMPARE(failureOf(w.auth->createFounderAccount(victim, QStringLiteral("strange"))),
             QStringLiteral("Missing or insufficient permissions."));
    const QString partner = w.enterprise(QStringLiteral("kora"), QStringLiteral("Kora"), QString(), QString(), true);
    w.signIn(partner);
    partnerCompanyNamesNobody(*w.t.backends.database, QStringLiteral("kora"), victim);

    // The owner's naming afterwards goes through: the address's place
    // waits with its code.
    w.signInOperator();
    const FounderNaming named = await(w.auth->createFounderAccount(victim, PolicedWorld::kOperator));
    QVERIFY(!named.code.isEmpty());
    QCOMPARE(w.t.read(QStringLiteral("Utilisateurs"), victim.toLower()).value(QStringLiteral("role")),
             Value(QStringLiteral("founder")));
}

void TestFounderVerification::cloudPartnerCompanyNamesNoFounder()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    const QString victim = cloud.project.signUp(QStringLiteral("Awa.Ndiaye")).email;
    CloudAccount &stranger = cloud.project.signUp(QStringLiteral("etranger"));
    // Its own enterprise, written as the rules allow anyone.
    const QString own =
        await(stranger.database->add(QStringLiteral("Entreprises"), ValueMap{{"userId", stranger.uid},
                                                                             {"name", "Etrange"},
                                                                             {"employees", ValueList{}}}));
    partnerCompanyNamesNobody(*stranger.database, own, victim);
    const Seed seed = [&cloud](const QString &id, const ValueMap &doc) {
        await(cloud.project.admin().set(QStringLiteral("Entreprises"), id, doc));
    };
    provisionedKeyRefused(*stranger.database, seed, stranger.uid, own, victim);
    // With a partner profile too, as the program's sign-up leaves it.
    await(stranger.firestore->createEnterpriseForUser(stranger.uid, stranger.email, QStringLiteral("Etrange SARL")));
    const auto second = await(stranger.firestore->getEnterpriseData());
    partnerCompanyNamesNobody(*stranger.database, second->id, victim);

    const FounderNaming named = await(cloud.boss.auth->createFounderAccount(victim, op));
    QVERIFY(!named.code.isEmpty());
}

// A login made by the program's own sign-up runs a partner company: named
// as a founder, it keeps opening its company, the owner is told so, no
// place waits, and the list shows it without access.
void TestFounderVerification::embeddedOwnCompanyLoginKeepsItsCompany()
{
    PolicedWorld w;
    w.t.backends.outboxDir = w.t.dir.filePath(QStringLiteral("outbox"));
    const QString omar = QStringLiteral("omar@conseil.test");
    {
        LoginPageModel form(w.ctx);
        form.toggleMode();
        form.setEnterpriseName(QStringLiteral("Omar Conseil"));
        form.setEmail(omar);
        form.setPassword(QStringLiteral("secret-") + omar);
        form.setConfirmation(QStringLiteral("secret-") + omar);
        await(form.submit());
    }
    QVERIFY(await(w.auth->isPartnerAccount()));

    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(omar))));
    const auto existing = owner.takeExistingLogin();
    QVERIFY(existing);
    QCOMPARE(existing->ownCompany, QStringLiteral("Omar Conseil"));
    QVERIFY(existing->code.isEmpty());
    QVERIFY(!await(w.t.database->get(QStringLiteral("Utilisateurs"), omar)).exists);
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::None);

    // Omar keeps opening his own partner home, with nothing of the
    // operator's and no message.
    w.signIn(omar);
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::PartnerHome);
    QCOMPARE(codeOf(w.t.backends.database->get(QStringLiteral("Entreprises"), PolicedWorld::kOperator)),
             QStringLiteral("permission-denied"));
    QVERIFY(QDir(w.t.backends.outboxDir).entryList(QDir::Files).isEmpty());
}

// A founder removed from the list keeps its login, its profile taken off
// the enterprise and its password locked, whether it entered with a login
// of its own or through a place it took. Named again, it gets a code: once
// the folder's owner has set a new password and confirmed the address, the
// person enters with that code. Each time, nothing of the claim before
// (its code, a session begun before the new claim) opens the enterprise.
void TestFounderVerification::embeddedRemovedFounderNamedAgain()
{
    PolicedWorld w;
    const QString email = QStringLiteral("ex.associe@op.test");
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(email))));
    QVERIFY(owner.takeNewLogin());
    await(owner.removeFounder(owner.founders().last()));
    QVERIFY(await(owner.addFounder(founderInput(email))));
    const auto first = owner.takeExistingLogin();
    QVERIFY(first && first->ownCompany.isEmpty() && !first->code.isEmpty() && first->locked);
    await(w.auth->signOut());

    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(commands.verify(email), 0);
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"), first->code), QString());
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::Home);

    // A session of the founder's left open (a second program over the same
    // data, started anew for each look) reads the enterprise while the
    // founder is one.
    LocalAccounts kept(*w.t.store, w.t.dir.filePath(QStringLiteral("outbox")), w.t.clock);
    kept.setHashCost(LocalAccounts::HashCost::Fast);
    await(kept.signIn(email, QStringLiteral("mon-nouveau-secret")));
    const auto keptReads = [&w, &kept] {
        PolicedDatabase keptDb(*w.t.database, kept, PolicedWorld::kOperator);
        return codeOf(keptDb.get(QStringLiteral("Entreprises"), PolicedWorld::kOperator));
    };
    QCOMPARE(keptReads(), QString());
    w.t.clock.advanceMilliseconds(90 * 1000);

    // Removed again: its login is locked though it entered through its
    // place, and the session left open reads nothing more.
    w.signInOperator();
    await(owner.load());
    await(owner.removeFounder(owner.founders().last()));
    await(w.auth->signOut());
    QCOMPARE(failureOf(w.auth->signInWithEmailAndPassword(email, QStringLiteral("mon-nouveau-secret"))),
             QStringLiteral("This user account has been disabled."));
    QCOMPARE(keptReads(), QStringLiteral("permission-denied"));

    // Named again: a new code, the sheet saying the login is locked, and a
    // place that keeps nothing of the claim before.
    w.signInOperator();
    QVERIFY(await(owner.addFounder(founderInput(email))));
    const auto second = owner.takeExistingLogin();
    QVERIFY(second && second->ownCompany.isEmpty() && !second->code.isEmpty() && second->locked);
    QVERIFY(second->code != first->code);
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::Waiting);
    const ValueMap place = w.t.read(QStringLiteral("Utilisateurs"), email);
    QCOMPARE(place.value(QStringLiteral("entrepriseId")), Value(PolicedWorld::kOperator));
    QCOMPARE(place.value(QStringLiteral("codeHash")), Value(acl::founderCodeHash(second->code)));
    QVERIFY(!place.contains(QStringLiteral("claimedUid")) && !place.contains(QStringLiteral("claimedAuthTime")));
    await(w.auth->signOut());

    // The folder's owner opens the login again; the old code opens nothing,
    // the new one the enterprise, and the session left open stays out.
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(commands.verify(email), 0);
    QVERIFY(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"), first->code)
                .contains(QStringLiteral("Ce code ne correspond pas")));
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"), second->code), QString());
    QCOMPARE(await(w.auth->firestore().getEnterpriseData())->id, PolicedWorld::kOperator);
    QCOMPARE(decided(gate), Screen::Home);
    QCOMPARE(keptReads(), QStringLiteral("permission-denied"));
    w.signInOperator();
    await(owner.load());
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::Joined);
}

void TestFounderVerification::embeddedRemovedFoundersOpenWindow_data()
{
    QTest::addColumn<bool>("throughItsPlace");
    QTest::newRow("a founder with its own login") << false;
    QTest::newRow("a founder who entered through its place") << true;
}

// The owner removes a founder, from a program of its own, while the
// founder's window is open: the window's next refresh goes back to the
// sign-in with the gate's refusal and signs the login out, as its next
// sign-in would, and says nothing of the refresh over it.
void TestFounderVerification::embeddedRemovedFoundersOpenWindow()
{
    QFETCH(bool, throughItsPlace);
    PolicedWorld w;
    const QString email = QStringLiteral("associe.ouvert@op.test");
    if (throughItsPlace) {
        await(w.accounts->signUp(email, QStringLiteral("secret-") + email));
        await(w.auth->signOut());
    }
    LocalAccounts ownersAccounts(*w.t.store, w.t.dir.filePath(QStringLiteral("outbox")), w.t.clock);
    ownersAccounts.setHashCost(LocalAccounts::HashCost::Fast);
    await(ownersAccounts.signIn(QStringLiteral("boss@op.test"), QStringLiteral("secret-boss@op.test")));
    PolicedDatabase ownersDatabase(*w.t.database, ownersAccounts, PolicedWorld::kOperator);
    Backends ownersBackends = w.t.backends;
    ownersBackends.accounts = &ownersAccounts;
    ownersBackends.database = &ownersDatabase;
    AuthService ownersAuth(ownersBackends);
    FoundersModel owner(ownersAuth.firestore(), &ownersAuth, w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(email))));
    const auto existing = owner.takeExistingLogin();
    QCOMPARE(existing.has_value(), throughItsPlace);
    QCOMPARE(owner.takeNewLogin().has_value(), !throughItsPlace);

    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(commands.verify(email), 0);
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"),
                               existing ? existing->code : QString()),
             QString());
    QWidget window;
    window.resize(1280, 800);
    auto *gate = new AuthWrapper(&w.ctx, true, &window);
    gate->resize(window.size());
    window.show();
    QPointer<HomePage> home;
    QTRY_VERIFY((home = qobject_cast<HomePage *>(gate->currentScreen())) && !home->model().loading() && home->frame());
    QCOMPARE(home->model().enterprise()->id, PolicedWorld::kOperator);

    await(owner.load());
    await(owner.removeFounder(owner.founders().last()));
    home->frame()->refreshHoldMs = 0;
    home->frame()->handleRefresh();
    QPointer<LoginPage> login;
    QTRY_VERIFY((login = qobject_cast<LoginPage *>(gate->currentScreen())));
    QTRY_VERIFY(shownNotices(login->window()).contains(AuthWrapperModel::noEnterpriseMessage()));
    QTRY_VERIFY(!w.auth->isSignedIn());
    QTRY_VERIFY(!home);
    for (const QString &notice : snackTexts())
        QVERIFY2(!notice.startsWith(DesktopLayout::refreshFailedPrefix()), qPrintable(notice));
    QCOMPARE(failureOf(w.auth->signInWithEmailAndPassword(email, QStringLiteral("mon-nouveau-secret"))),
             QStringLiteral("This user account has been disabled."));
}

// The same on the emulators: a founder named with a new login, removed,
// named again (a code), who takes its place with it, is removed again and
// named once more; the old code and an identity token kept from before the
// new claim open nothing, the new code the enterprise. (A cloud login is not
// locked: nothing here may lock another person's login.)
void TestFounderVerification::cloudRemovedFounderNamedAgain()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    const InstallationSettings &settings = cloud.project.settings();
    cloud.partnerRecord();
    const QString email = QStringLiteral("ex-%1@brivane.test").arg(cloud.boss.uid.left(6).toLower());
    QVERIFY(await(cloud.owner.addFounder(founderInput(email))));
    const auto login = cloud.owner.takeNewLogin();
    QVERIFY(login);
    await(cloud.owner.removeFounder(cloud.owner.founders().last()));
    QVERIFY(await(cloud.owner.addFounder(founderInput(email))));
    const auto first = cloud.owner.takeExistingLogin();
    QVERIFY(first && !first->code.isEmpty());

    CloudDevice device(settings);
    FirebaseAccounts &founder = device.accounts;
    AuthService &founderAuth = *device.auth;
    await(founderAuth.signInWithEmailAndPassword(email, login->password));
    QCOMPARE(await(founderAuth.founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{settings, email}.verify()));
    await(founderAuth.signInWithEmailAndPassword(email, login->password));
    await(founderAuth.claimFounderPlace(first->code));
    QCOMPARE(await(founderAuth.firestore().getEnterpriseData())->id, op);
    const qint64 keptSince = founder.currentUser()->signedInAt;
    const QString keptId = await(founder.idToken());
    QCOMPARE(operatorDataWith(settings, keptId, op), (QList<int>{200, 200, 200}));

    // Removed again: the place names the enterprise no more.
    await(cloud.owner.load());
    await(cloud.owner.removeFounder(cloud.owner.founders().last()));
    QVERIFY(!await(founderAuth.firestore().getEnterpriseData()));
    QCOMPARE(operatorDataWith(settings, keptId, op), (QList<int>{403, 403, 403}));

    // Named again: a new code and a place that keeps nothing of the claim.
    QVERIFY(await(cloud.owner.addFounder(founderInput(email))));
    const auto second = cloud.owner.takeExistingLogin();
    QVERIFY(second && !second->code.isEmpty() && second->code != first->code);
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Waiting);
    const ValueMap place = await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), email)).data;
    QVERIFY(!place.contains(QStringLiteral("claimedUid")) && !place.contains(QStringLiteral("claimedAuthTime")));
    QCOMPARE(operatorDataWith(settings, keptId, op), (QList<int>{403, 403, 403}));

    // The person signs in again, in a later second, and takes the new
    // place with the new code; the old code is refused.
    QTRY_VERIFY_WITH_TIMEOUT((await(founderAuth.signInWithEmailAndPassword(email, login->password)),
                              founder.currentUser()->signedInAt > keptSince),
                             10000);
    QCOMPARE(failureOf(founderAuth.claimFounderPlace(first->code)).left(24),
             QStringLiteral("Ce code ne correspond pa"));
    await(founderAuth.claimFounderPlace(second->code));
    QCOMPARE(await(founderAuth.firestore().getEnterpriseData())->id, op);
    QCOMPARE(operatorDataWith(settings, await(founder.idToken()), op), (QList<int>{200, 200, 200}));
    QCOMPARE(operatorDataWith(settings, keptId, op), (QList<int>{403, 403, 403}));
    await(cloud.owner.load());
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Joined);
}

// A place named before codes (no hash) never opens; the list shows it
// waiting, and saving the founder names the address again with a code.
void TestFounderVerification::embeddedPlaceWithoutCodeNamedAgain()
{
    PolicedWorld w;
    const QString email = QStringLiteral("ancien@op.test");
    w.login(email);
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(email))));
    QVERIFY(owner.takeExistingLogin());
    w.t.put(QStringLiteral("Utilisateurs"), email,
            ValueMap{{"email", email},
                     {"entrepriseId", PolicedWorld::kOperator},
                     {"role", "founder"},
                     {"pendingUid", true},
                     {"createdAt", "2025-01-01T10:00:00.000"}});
    await(owner.load());
    const Employee founder = owner.founders().last();
    QCOMPARE(owner.accessOf(founder), FoundersModel::Access::Waiting);
    QVERIFY(await(owner.editFounder(founder, founderInput(email))));
    const auto existing = owner.takeExistingLogin();
    QVERIFY(existing && !existing->code.isEmpty());
    QCOMPARE(w.t.read(QStringLiteral("Utilisateurs"), email).value(QStringLiteral("codeHash")),
             Value(acl::founderCodeHash(existing->code)));
}

void TestFounderVerification::cloudOwnCompanyAndNewLogins()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    CloudAccount &omar = cloud.project.signUp(QStringLiteral("omar"));
    await(omar.firestore->createEnterpriseForUser(omar.uid, omar.email, QStringLiteral("Omar Conseil")));

    QVERIFY(await(cloud.owner.addFounder(founderInput(omar.email))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing);
    QCOMPARE(existing->ownCompany, QStringLiteral("Omar Conseil"));
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::None);
    QCOMPARE(await(omar.firestore->getEnterpriseData())->name, QStringLiteral("Omar Conseil"));
    QVERIFY(await(omar.auth->isPartnerAccount()));

    // A founder named with no login yet gets one and enters at once.
    const QString fresh = QStringLiteral("binta-%1@brivane.test").arg(omar.uid.left(6).toLower());
    QVERIFY(await(cloud.owner.addFounder(founderInput(fresh))));
    const auto login = cloud.owner.takeNewLogin();
    QVERIFY(login);
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Joined);
    await(omar.auth->signOut());
    await(omar.auth->signInWithEmailAndPassword(fresh, login->password));
    QCOMPARE(await(omar.firestore->getEnterpriseData())->id, op);
    QVERIFY(!await(omar.auth->isPartnerAccount()));
}

// Someone signs up with the founder's address and makes a company under
// it, without a profile, before the owner names the address; the owner is
// shown a code. The person named, having set a new password and proved the
// address, is asked for the code at the sign-in instead of landing in that
// company, and with the code enters the operator's enterprise.
void TestFounderVerification::embeddedLookAlikeCompanyAsksForTheCode()
{
    PolicedWorld w;
    const QString email = QStringLiteral("awa.ndiaye@op.test");
    const QString first = w.login(email);
    w.t.put(QStringLiteral("Entreprises"), QStringLiteral("lookalike"),
            ValueMap{{"userId", first}, {"name", "Sahel Numérique"}, {"employees", ValueList{}}});
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    QVERIFY(await(owner.addFounder(founderInput(email))));
    const auto existing = owner.takeExistingLogin();
    QVERIFY(existing && existing->ownCompany.isEmpty() && !existing->code.isEmpty());
    await(w.auth->signOut());

    InstallationSettings settings;
    settings.embeddedDataDir = w.t.dir.path();
    PasswordResetTerminal io;
    io.say = [](const QString &) {};
    io.askSecret = [](const QString &) { return std::optional<QString>(QStringLiteral("choisi-par-awa")); };
    QCOMPARE(runPasswordResetCommand(settings, email, io, [](const QString &) { return true; }), 0);
    QCOMPARE(runVerifyEmailCommand(settings, email, io, [](const QString &) { return true; }), 0);

    // Without the code: asked for it, and signed out.
    const QString asked = signInThroughForm(w.ctx, email, QStringLiteral("choisi-par-awa"), QString());
    QVERIFY2(LoginPageModel::asksFounderCode(asked), qPrintable(asked));
    QVERIFY(!w.auth->isSignedIn());
    await(w.auth->signInWithEmailAndPassword(email, QStringLiteral("choisi-par-awa")));
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::Login);
    QVERIFY(LoginPageModel::asksFounderCode(gate.loginMessage()));
    await(w.auth->signOut());

    // With it: the operator's enterprise, also for the pages' lookups.
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("choisi-par-awa"), existing->code), QString());
    QCOMPARE(await(w.ctx.firestore->getEnterpriseData())->id, PolicedWorld::kOperator);
    QCOMPARE(decided(gate), Screen::Home);
    Query partners(QStringLiteral("Partenaires"));
    partners.where(QStringLiteral("enterpriseId"), PolicedWorld::kOperator);
    QCOMPARE(codeOf(w.t.backends.database->query(partners)), QString());
}

void TestFounderVerification::cloudLookAlikeCompanyAsksForTheCode()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    CloudAccount &first = cloud.project.signUp(QStringLiteral("awa.sosie"));
    const ValueMap lookAlike{{"userId", first.uid}, {"name", "Sahel Numérique"}, {"employees", ValueList{}}};
    const QString made = await(first.database->add(QStringLiteral("Entreprises"), lookAlike));
    QCOMPARE(await(first.firestore->getEnterpriseData())->id, made);

    QVERIFY(await(cloud.owner.addFounder(founderInput(first.email))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && existing->ownCompany.isEmpty() && !existing->code.isEmpty());

    // The address is proved and the password set by the mailbox owner.
    QCOMPARE(await(first.auth->founderVerification()), AuthService::FounderVerification::Sent);
    const Mailbox mailbox{cloud.project.settings(), first.email};
    QVERIFY(mailbox.verify());
    QVERIFY(mailbox.reset(*first.auth, QStringLiteral("Choisi-par-Awa")));
    await(first.auth->signOut());

    PageServices pages(first.backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = first.auth.get();
    ctx.firestore = first.firestore.get();
    const QString asked = signInThroughForm(ctx, first.email, QStringLiteral("Choisi-par-Awa"), QString());
    QVERIFY2(LoginPageModel::asksFounderCode(asked), qPrintable(asked));
    QVERIFY(!first.auth->isSignedIn());
    QCOMPARE(signInThroughForm(ctx, first.email, QStringLiteral("Choisi-par-Awa"), existing->code), QString());
    QCOMPARE(await(first.firestore->getEnterpriseData())->id, op);
    AuthWrapperModel gate(&ctx, true);
    QCOMPARE(decided(gate), Screen::Home);
}

// Whoever holds the login's password before the person named resets it
// makes a company under the address after the naming, through the
// services' own interfaces: its profile is refused (the enterprise alone
// gives way to the place, as above). A look-alike whose profile was stored
// all the same (an earlier version refused nothing) keeps the place from
// ever opening: the person's sign-in, even with the right code, opens the
// login's own company and tells it once why the place stays closed; the
// owner's list shows the founder without access, and nothing of the
// operator's opens to the login.
void TestFounderVerification::embeddedLookAlikeAfterTheNaming()
{
    PolicedWorld w;
    const QString email = QStringLiteral("awa.ndiaye@op.test");
    const QString first = w.login(email);
    const auto named = namedByTheOwner(w, email);
    QVERIFY(named && !named->code.isEmpty());
    w.signIn(email);
    QCOMPARE(failureOf(w.ctx.firestore->createEnterpriseForUser(first, email, QStringLiteral("Sahel Numérique"))),
             QStringLiteral("Failed to create enterprise: Missing or insufficient permissions."));
    const QList<DocumentSnapshot> made =
        await(w.t.database->query(Query(QStringLiteral("Entreprises")).where(QStringLiteral("userId"), first)));
    QCOMPARE(made.size(), 1);
    QVERIFY(!await(w.t.database->get(QStringLiteral("Utilisateurs"), first)).exists);
    w.t.put(QStringLiteral("Utilisateurs"), first,
            ValueMap{{"email", email}, {"entrepriseId", made.first().id}, {"role", "partner"}});

    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    w.signInOperator();
    await(owner.load());
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::None);
    await(w.auth->signOut());

    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(commands.verify(email), 0);
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"), named->code), QString());
    ownCompanyOpensThePlaceStaysClosed(w.ctx, *w.t.backends.database, made.first().id, PolicedWorld::kOperator,
                                       named->code);
    // Without a settings file, once a run: the next run tells it again, on
    // a sheet over the partner home, and records it in the installation's
    // settings file; the runs after it tell nothing more.
    w.t.backends.settingsFile = w.t.dir.filePath(QStringLiteral("config/Brivane Vedureve.ini"));
    {
        AuthService nextRun(w.t.backends);
        UiContext ctx = w.ctx;
        ctx.auth = &nextRun;
        ctx.firestore = &nextRun.firestore();
        AuthWrapper window(&ctx, true);
        window.resize(1280, 800);
        window.show();
        const auto notice = [&window] {
            auto *sheet = window.findChild<DialogSheet *>(QStringLiteral("closedPlaceNotice"));
            return sheet && sheet->isVisible() ? sheet : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 10000);
        QCOMPARE(window.model().screen(), Screen::PartnerHome);
        QStringList texts;
        for (const QLabel *label : notice()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(AuthWrapperModel::closedPlaceMessage()));
        auto *ok = notice()->findChild<QPushButton *>(QStringLiteral("closedPlaceOk"));
        // French marks, as the founders' sheets write them: the curved
        // apostrophe, a no-break space before a colon.
        for (const QString &text : texts + QStringList{ok->text()})
            QVERIFY2(!text.contains(u'\'') && !text.contains(QStringLiteral(" :")), qPrintable(text));
        ok->click();
        QTRY_VERIFY(!notice());
    }
    QCOMPARE(InstallationSettings::closedPlaceTold(w.t.backends.settingsFile), QStringList{first});
    for (int run = 0; run < 2; ++run) {
        AuthService laterRun(w.t.backends);
        UiContext ctx = w.ctx;
        ctx.auth = &laterRun;
        ctx.firestore = &laterRun.firestore();
        AuthWrapperModel gate(&ctx, true);
        QCOMPARE(decided(gate), Screen::PartnerHome);
        QCOMPARE(gate.takeHomeNotice(), QString());
    }
    w.signInOperator();
    await(owner.load());
    QCOMPARE(owner.accessOf(owner.founders().last()), FoundersModel::Access::None);
}

void TestFounderVerification::cloudLookAlikeAfterTheNaming()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    CloudAccount &first = cloud.project.signUp(QStringLiteral("awa.tard"));
    QVERIFY(await(cloud.owner.addFounder(founderInput(first.email))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && !existing->code.isEmpty());
    QVERIFY(failureOf(first.firestore->createEnterpriseForUser(first.uid, first.email,
                                                               QStringLiteral("Sahel Numérique")))
                .startsWith(QStringLiteral("Failed to create enterprise: ")));
    const QString made = await(first.firestore->getEnterpriseData())->id;
    QVERIFY(!await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), first.uid)).exists);
    const ValueMap profile{{"email", first.email.toLower()}, {"entrepriseId", made}, {"role", "partner"}};
    QCOMPARE(codeOf(first.database->set(QStringLiteral("Utilisateurs"), first.uid, profile)),
             QStringLiteral("permission-denied"));
    await(cloud.project.admin().set(QStringLiteral("Utilisateurs"), first.uid, profile));
    await(cloud.owner.load());
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::None);

    // The address is proved and the password set by the mailbox owner, who
    // signs in with the right code.
    QCOMPARE(await(first.auth->founderVerification()), AuthService::FounderVerification::OwnCompany);
    await(first.accounts->sendEmailVerification());
    const Mailbox mailbox{cloud.project.settings(), first.email};
    QVERIFY(mailbox.verify());
    QVERIFY(mailbox.reset(*first.auth, QStringLiteral("Choisi-par-Awa")));
    await(first.auth->signOut());
    PageServices pages(first.backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = first.auth.get();
    ctx.firestore = first.firestore.get();
    QCOMPARE(signInThroughForm(ctx, first.email, QStringLiteral("Choisi-par-Awa"), existing->code), QString());
    QVERIFY(first.accounts->currentUser()->emailVerified);
    ownCompanyOpensThePlaceStaysClosed(ctx, *first.database, made, CloudOperator::kOp, existing->code);
    await(cloud.owner.load());
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::None);
}

// Naming the owner's own address, or the address of a founder that already
// enters, writes no place and shows no code: those logins enter as before.
void TestFounderVerification::cloudLoginThatEntersAlreadyGetsNoPlace()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString fresh = QStringLiteral("binta-%1@brivane.test").arg(cloud.boss.uid.left(6).toLower());
    QVERIFY(await(cloud.owner.addFounder(founderInput(fresh))));
    QVERIFY(cloud.owner.takeNewLogin());
    const Employee listed = cloud.owner.founders().last();
    const QString own = cloud.boss.email.toUpper();
    QVERIFY(await(cloud.owner.addFounder(founderInput(own))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && existing->entersAlready && existing->code.isEmpty() && existing->ownAddress);
    QVERIFY(!await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), own.toLower())).exists);
    QCOMPARE(cloud.owner.accessOf(cloud.owner.founders().last()), FoundersModel::Access::Joined);
    // A founder's address that enters already: the page refuses to add it
    // again, and a naming of it writes no place either.
    QCOMPARE(failureOf(cloud.owner.addFounder(founderInput(fresh))), FoundersModel::alreadyListed(listed, fresh));
    const FounderNaming again = await(cloud.boss.auth->createFounderAccount(fresh, CloudOperator::kOp));
    QVERIFY(again.entersAlready && again.code.isEmpty() && !again.login);
    QVERIFY(!await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), fresh)).exists);
    QCOMPARE(await(cloud.boss.firestore->getEnterpriseData())->id, CloudOperator::kOp);
}

// Whoever signed up first with the founder's address keeps a session begun
// before the real founder's claim (here a second program over the same
// data, as a session left open): once the founder has set a new password
// and taken the place with the code, that session opens nothing of the
// operator's. The claim is refused without a proved e-mail, the place keeps
// only the code's hash, and the founder provisions no login under an
// address's key.
void TestFounderVerification::embeddedEarlierSessionLosesThePlace()
{
    PolicedWorld w;
    const QString email = QStringLiteral("nouvel.associe@op.test");
    const QString password = QStringLiteral("secret-") + email;
    w.login(email);
    const auto named = namedByTheOwner(w, email);
    QVERIFY(named && !named->code.isEmpty());
    await(w.auth->signOut());

    // Unproved, the login cannot take the place even with the code.
    w.signIn(email);
    QCOMPARE(codeOf(w.t.backends.database->update(QStringLiteral("Utilisateurs"), email,
                                                  rawClaim(*w.accounts->currentUser(), named->code))),
             QStringLiteral("permission-denied"));
    await(w.auth->signOut());
    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.verify(email), 0);

    // The first registrant signs in again and keeps that session.
    LocalAccounts kept(*w.t.store, w.t.dir.filePath(QStringLiteral("outbox")), w.t.clock);
    kept.setHashCost(LocalAccounts::HashCost::Fast);
    await(kept.signIn(email, password));
    QVERIFY(kept.currentUser()->emailVerified);
    PolicedDatabase keptDb(*w.t.database, kept, PolicedWorld::kOperator);

    w.t.clock.advanceMilliseconds(90 * 1000);
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(signInThroughForm(w.ctx, email, QStringLiteral("mon-nouveau-secret"), named->code), QString());
    QCOMPARE(await(w.auth->firestore().getEnterpriseData())->id, PolicedWorld::kOperator);
    const ValueMap place = w.t.read(QStringLiteral("Utilisateurs"), email);
    QVERIFY(!place.contains(QStringLiteral("claimCode")));
    QCOMPARE(place.value(QStringLiteral("codeHash")), Value(acl::founderCodeHash(named->code)));

    QCOMPARE(codeOf(keptDb.get(QStringLiteral("Entreprises"), PolicedWorld::kOperator)),
             QStringLiteral("permission-denied"));
    QCOMPARE(codeOf(keptDb.query(
                 Query(QStringLiteral("Partenaires")).where(QStringLiteral("enterpriseId"), PolicedWorld::kOperator))),
             QStringLiteral("permission-denied"));
    QCOMPARE(codeOf(keptDb.add(QStringLiteral("Depenses"),
                               ValueMap{{"enterpriseId", PolicedWorld::kOperator}, {"amount", 5000}})),
             QStringLiteral("permission-denied"));
    // The founder's own session writes the same expense.
    QCOMPARE(codeOf(w.t.backends.database->add(QStringLiteral("Depenses"),
                                               ValueMap{{"enterpriseId", PolicedWorld::kOperator}, {"amount", 5000}})),
             QString());

    const Seed seed = [&w](const QString &id, const ValueMap &doc) { w.t.put(QStringLiteral("Entreprises"), id, doc); };
    const QString victim = QStringLiteral("binta@ailleurs.test");
    w.login(victim);
    provisionedKeyRefused(*w.t.backends.database, seed, w.accounts->currentUser()->uid, PolicedWorld::kOperator,
                          victim);
}

// The same on the emulators, with the identity token the first registrant
// kept: it is refused on the operator's enterprise, a partner record and a
// new expense once the real founder has taken the place. Each clause of the
// claim shows: a proved e-mail, nothing written but the uid, the code and
// the session's start (the claiming token's own), once.
void TestFounderVerification::cloudEarlierSessionLosesThePlace()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const QString op = CloudOperator::kOp;
    const InstallationSettings &settings = cloud.project.settings();
    cloud.partnerRecord();
    CloudAccount &first = cloud.project.signUp(QStringLiteral("nouvel.associe"));
    QVERIFY(await(cloud.owner.addFounder(founderInput(first.email))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && !existing->code.isEmpty());
    const QString code = existing->code;
    const QString pendingId = first.email.toLower();

    // Unproved, the login cannot take the place even with the code.
    QCOMPARE(codeOf(first.database->update(QStringLiteral("Utilisateurs"), pendingId,
                                           rawClaim(*first.accounts->currentUser(), code))),
             QStringLiteral("permission-denied"));

    // The mailbox owner follows the verification link; the first
    // registrant signs in again and keeps its tokens.
    QCOMPARE(await(first.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{settings, first.email}.verify()));
    await(first.accounts->signIn(first.email, first.password));
    QVERIFY(first.accounts->currentUser()->emailVerified);
    const qint64 keptSince = first.accounts->currentUser()->signedInAt;
    QVERIFY(keptSince > 0);
    const QString keptId = await(first.accounts->idToken());
    // A claim that writes more than the uid, the code and the session's
    // start, or another login's uid, is refused, even with the code.
    for (const ValueMap &more :
         {ValueMap{{"entrepriseId", "ailleurs"}}, ValueMap{{"createdAt", "2020-01-01T00:00:00.000"}},
          ValueMap{{"claimedUid", cloud.boss.uid}}}) {
        QCOMPARE(codeOf(first.database->update(QStringLiteral("Utilisateurs"), pendingId,
                                               rawClaim(*first.accounts->currentUser(), code, more))),
                 QStringLiteral("permission-denied"));
    }
    // Nor may another login with a proved address of its own take the
    // place, code in hand.
    CloudAccount &other = cloud.project.signUp(QStringLiteral("autre"));
    await(other.accounts->sendEmailVerification());
    QVERIFY((Mailbox{settings, other.email}.verify()));
    await(other.accounts->signIn(other.email, other.password));
    QVERIFY(other.accounts->currentUser()->emailVerified);
    QCOMPARE(codeOf(other.database->update(QStringLiteral("Utilisateurs"), pendingId,
                                           rawClaim(*other.accounts->currentUser(), code))),
             QStringLiteral("permission-denied"));

    // The mailbox owner sets its own password through the reset link and
    // signs in, in a later second than the kept session's start, then
    // takes the place with the code.
    QVERIFY((Mailbox{settings, first.email}.reset(*first.auth, QStringLiteral("Choisi-par-la-personne"))));
    CloudDevice device(settings);
    FirebaseAccounts &founder = device.accounts;
    FirestoreRestDatabase &founderDb = device.database;
    AuthService &founderAuth = *device.auth;
    QTRY_VERIFY_WITH_TIMEOUT((await(founder.signIn(first.email, QStringLiteral("Choisi-par-la-personne"))),
                              founder.currentUser()->signedInAt > keptSince),
                             10000);
    // A claim names the session that makes it: one naming an earlier time,
    // or none, would open the place to every session since, the kept one
    // among them.
    for (const qint64 since : {qint64(0), keptSince}) {
        QCOMPARE(codeOf(founderDb.update(QStringLiteral("Utilisateurs"), pendingId,
                                         rawClaim(*founder.currentUser(), code, ValueMap{{"claimedAuthTime", since}}))),
                 QStringLiteral("permission-denied"));
    }
    await(founderAuth.claimFounderPlace(code));
    QCOMPARE(await(founderAuth.firestore().getEnterpriseData())->id, op);
    QCOMPARE(operatorDataWith(settings, await(founder.idToken()), op), (QList<int>{200, 200, 200}));
    const ValueMap place = await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), pendingId)).data;
    QVERIFY(!place.contains(QStringLiteral("claimCode")));
    QCOMPARE(place.value(QStringLiteral("claimedAuthTime")), Value(founder.currentUser()->signedInAt));

    // The kept identity token opens nothing of the operator's. (A token
    // refreshed from the kept refresh token is not checked here: the
    // accounts emulator gives it the latest sign-in's "auth_time" and
    // revokes nothing at a reset, where the hosted service keeps the first
    // sign-in's and revokes the refresh tokens.)
    QCOMPARE(operatorDataWith(settings, keptId, op), (QList<int>{403, 403, 403}));

    // The place is taken once: not again, even by its holder with the code.
    QCOMPARE(codeOf(founderDb.update(QStringLiteral("Utilisateurs"), pendingId,
                                     rawClaim(*founder.currentUser(), code))),
             QStringLiteral("permission-denied"));
    // A founder provisions no login under an address's key.
    const Seed seed = [&cloud](const QString &id, const ValueMap &doc) {
        await(cloud.project.admin().set(QStringLiteral("Entreprises"), id, doc));
    };
    provisionedKeyRefused(founderDb, seed, first.uid, op,
                          QStringLiteral("binta-%1@brivane.test").arg(first.uid.left(6).toLower()));
}

// An address with accented capitals is named alike on both backends: its
// place is keyed by the address lowered, which the cloud's rules find too,
// and the person takes it with the code.
void TestFounderVerification::accentedCapitalsNamedOnBoth()
{
    {
        PolicedWorld w;
        const QString email = QStringLiteral("séne.cloud@op.test");
        w.login(email);
        w.signInOperator();
        const FounderNaming named =
            await(w.auth->createFounderAccount(QStringLiteral("SÉNE.cloud@op.test"), PolicedWorld::kOperator));
        QVERIFY(!named.code.isEmpty());
        QCOMPARE(w.t.read(QStringLiteral("Utilisateurs"), email).value(QStringLiteral("email")),
                 Value(QStringLiteral("SéNE.cloud@op.test")));
    }
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    CloudAccount &sene = cloud.project.signUp(QStringLiteral("SÉNE.cloud"));
    QVERIFY(await(cloud.owner.addFounder(founderInput(sene.email))));
    const auto existing = cloud.owner.takeExistingLogin();
    QVERIFY(existing && !existing->code.isEmpty());
    QCOMPARE(await(sene.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{cloud.project.settings(), sene.email.toLower()}.verify()));
    await(sene.accounts->signIn(sene.email, sene.password));
    await(sene.auth->claimFounderPlace(existing->code));
    QCOMPARE(await(sene.firestore->getEnterpriseData())->id, CloudOperator::kOp);
}

// The folder's owner resets a login's password: the session the data
// folder remembers for that login ends (another login's stays).
void TestFounderVerification::resetEndsTheRememberedSession()
{
    PolicedWorld w;
    const QString email = QStringLiteral("awa@op.test");
    w.login(email);
    FolderCommands commands(w.t.dir.path());
    const auto nextStart = [&w] {
        LocalAccounts restarted(*w.t.store, w.t.dir.filePath(QStringLiteral("outbox")), w.t.clock);
        const auto user = restarted.currentUser();
        return user ? user->email.value_or(QString()) : QString();
    };
    w.signIn(email);
    QCOMPARE(commands.reset(QStringLiteral("boss@op.test")), 0);
    QCOMPARE(nextStart(), email);
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(nextStart(), QString());
}

// The folder commands take the data folder's lock as the program does, and
// say in French to close the program while it holds the folder.
void TestFounderVerification::foldersCommandsWaitForTheProgram()
{
    PolicedWorld w;
    const QString email = QStringLiteral("nouvel.associe@op.test");
    w.login(email);
    FolderCommands commands(w.t.dir.path());
    const QStringList &said = commands.said;
    {
        FolderLock program(w.t.dir.path());
        QCOMPARE(program.outcome(), FolderLock::Outcome::Locked);
        QCOMPARE(commands.verify(email), 1);
        QVERIFY2(said.last().contains(QStringLiteral("fermez le programme")), qPrintable(said.last()));
        QCOMPARE(commands.reset(email), 1);
        QVERIFY2(said.last().contains(QStringLiteral("fermez le programme")), qPrintable(said.last()));
    }
    w.signIn(email);
    QVERIFY(!w.accounts->currentUser()->emailVerified);
    await(w.auth->signOut());
    QCOMPARE(commands.verify(email.toUpper()), 0);
    QCOMPARE(commands.reset(email), 0);
    QCOMPARE(failureOf(w.auth->signInWithEmailAndPassword(email, QStringLiteral("mon-nouveau-secret"))), QString());
    QVERIFY(w.accounts->currentUser()->emailVerified);
}

// A partner company writes another person's address in its own profile:
// refused, whichever address and however written. One stored all the same
// (an earlier version let it) changes nothing either: the owner's naming of
// that address gives a code, and a founder who already took its place
// stays entering and listed so.
void TestFounderVerification::embeddedProfileCarriesItsOwnAddress()
{
    PolicedWorld w;
    const QString victim = QStringLiteral("awa.victime@op.test");
    w.login(victim);
    const QString inside = QStringLiteral("deja.dedans@op.test");
    w.login(inside);
    const auto insideNamed = namedByTheOwner(w, inside);
    QVERIFY(insideNamed && !insideNamed->code.isEmpty());
    await(w.auth->signOut());
    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.verify(inside), 0);
    QCOMPARE(signInThroughForm(w.ctx, inside, QStringLiteral("secret-") + inside, insideNamed->code), QString());

    const QString kora = w.enterprise(QStringLiteral("kora"), QStringLiteral("Kora SARL"), {}, {}, true);
    const QString sahel = w.enterprise(QStringLiteral("sahel"), QStringLiteral("Sahel Bois"), {}, {}, true);
    w.signIn(kora);
    const QString koraUid = w.accounts->currentUser()->uid;
    for (const QString &address : {victim, inside, kora.toUpper(), QString()}) {
        const ValueMap profile{{"email", address.isEmpty() ? Value() : Value(address)}};
        QCOMPARE(codeOf(w.t.backends.database->update(QStringLiteral("Utilisateurs"), koraUid, profile)),
                 QStringLiteral("permission-denied"));
    }
    QCOMPARE(w.t.read(QStringLiteral("Utilisateurs"), koraUid).value(QStringLiteral("email")), Value(kora));
    w.signIn(sahel);
    const QString sahelUid = w.accounts->currentUser()->uid;
    w.t.put(QStringLiteral("Utilisateurs"), koraUid,
            ValueMap{{"email", victim}, {"entrepriseId", "kora"}, {"role", "partner"}});
    w.t.put(QStringLiteral("Utilisateurs"), sahelUid,
            ValueMap{{"email", inside}, {"entrepriseId", "sahel"}, {"role", "partner"}});

    const auto named = namedByTheOwner(w, victim);
    QVERIFY(named && named->ownCompany.isEmpty() && !named->code.isEmpty());
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    await(owner.load());
    const QList<Employee> founders = owner.founders();
    QCOMPARE(founders.size(), 2);
    QCOMPARE(owner.accessOf(founders.at(0)), FoundersModel::Access::Joined);
    QCOMPARE(owner.accessOf(founders.at(1)), FoundersModel::Access::Waiting);
    // Saving the founder inside again tells nothing of a company.
    QVERIFY(await(owner.editFounder(founders.at(0), founderInput(QStringLiteral("Deja.Dedans@op.test")))));
    const auto saved = owner.takeExistingLogin();
    QVERIFY(saved && saved->entersAlready && saved->ownCompany.isEmpty());
    w.signIn(inside);
    AuthWrapperModel gate(&w.ctx, true);
    QCOMPARE(decided(gate), Screen::Home);
}

// The same on the emulators with the partner's own identity token: its
// writes of another address are refused. A profile stored before this
// version that carries the address of a founder inside does not move it:
// the list asks the login that took the place. (One that carries an
// address whose place still waits cannot be told from the address's own
// login there: the README says so.)
void TestFounderVerification::cloudProfileCarriesItsOwnAddress()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    const InstallationSettings &settings = cloud.project.settings();
    const QString victim = cloud.project.signUp(QStringLiteral("awa.victime")).email;
    CloudAccount &inside = cloud.project.signUp(QStringLiteral("deja.dedans"));
    QVERIFY(await(cloud.owner.addFounder(founderInput(inside.email))));
    const auto insideNamed = cloud.owner.takeExistingLogin();
    QVERIFY(insideNamed && !insideNamed->code.isEmpty());
    QCOMPARE(await(inside.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{settings, inside.email}.verify()));
    await(inside.accounts->signIn(inside.email, inside.password));
    await(inside.auth->claimFounderPlace(insideNamed->code));

    CloudAccount &kora = cloud.project.signUp(QStringLiteral("kora"));
    await(kora.firestore->createEnterpriseForUser(kora.uid, kora.email, QStringLiteral("Kora SARL")));
    const QString own = await(kora.firestore->getEnterpriseData())->id;
    for (const QString &address : {victim.toLower(), inside.email.toLower(), kora.email.toUpper(), QString()}) {
        const ValueMap profile{{"email", address.isEmpty() ? Value() : Value(address)}};
        QCOMPARE(codeOf(kora.database->update(QStringLiteral("Utilisateurs"), kora.uid, profile)),
                 QStringLiteral("permission-denied"));
    }
    await(cloud.project.admin().set(
        QStringLiteral("Utilisateurs"), kora.uid,
        ValueMap{{"email", inside.email.toLower()}, {"entrepriseId", own}, {"role", "partner"}}));

    const FounderNaming named = await(cloud.boss.auth->createFounderAccount(victim, CloudOperator::kOp));
    QVERIFY(named.ownCompany.isEmpty() && !named.code.isEmpty());
    await(cloud.owner.load());
    const QList<Employee> founders = cloud.owner.founders();
    QCOMPARE(cloud.owner.accessOf(founders.first()), FoundersModel::Access::Joined);
    QCOMPARE(await(inside.firestore->getEnterpriseData())->id, CloudOperator::kOp);
}

// A founder's place named by the owner for email's login and taken by a
// claim written around the program, cut short before the drop of its
// code: the place keeps the code in clear. The founder stays signed in;
// code is the owner's.
void embeddedClaimLeftInClear(PolicedWorld &w, const QString &email, QString &code)
{
    w.login(email);
    const auto named = namedByTheOwner(w, email);
    QVERIFY(named && !named->code.isEmpty());
    code = named->code;
    await(w.auth->signOut());
    FolderCommands commands(w.t.dir.path());
    QCOMPARE(commands.verify(email), 0);
    w.signIn(email);
    QCOMPARE(codeOf(w.t.backends.database->update(QStringLiteral("Utilisateurs"), email,
                                                  rawClaim(*w.accounts->currentUser(), code))),
             QString());
    QVERIFY(w.t.read(QStringLiteral("Utilisateurs"), email).contains(QStringLiteral("claimCode")));
}

// The same on the emulators, for first's login.
void cloudClaimLeftInClear(CloudOperator &cloud, CloudAccount &first, QString &code)
{
    QVERIFY(await(cloud.owner.addFounder(founderInput(first.email))));
    const auto named = cloud.owner.takeExistingLogin();
    QVERIFY(named && !named->code.isEmpty());
    code = named->code;
    QCOMPARE(await(first.auth->founderVerification()), AuthService::FounderVerification::Sent);
    QVERIFY((Mailbox{cloud.project.settings(), first.email}.verify()));
    await(first.accounts->signIn(first.email, first.password));
    const QString pendingId = first.email.toLower();
    QCOMPARE(codeOf(first.database->update(QStringLiteral("Utilisateurs"), pendingId,
                                           rawClaim(*first.accounts->currentUser(), code))),
             QString());
    QVERIFY(await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), pendingId))
                .data.contains(QStringLiteral("claimCode")));
}

// The program ends between the claim and the drop of its code: the place
// keeps the code in clear. The next start (a remembered session) or the
// next sign-in drops it; the place keeps its hash and stays taken.
void TestFounderVerification::embeddedClaimCutShort()
{
    PolicedWorld w;
    const QString email = QStringLiteral("coupe@op.test");
    QString code;
    embeddedClaimLeftInClear(w, email, code);
    if (QTest::currentTestFailed())
        return;

    // The next start over the same folder, the session remembered.
    LocalAccounts restarted(*w.t.store, w.t.dir.filePath(QStringLiteral("outbox")), w.t.clock);
    QCOMPARE(restarted.currentUser()->email.value_or(QString()), email);
    PolicedDatabase database(*w.t.database, restarted, PolicedWorld::kOperator);
    Backends backends = w.t.backends;
    backends.accounts = &restarted;
    backends.database = &database;
    AuthService auth(backends);
    UiContext ctx = w.ctx;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();
    AuthWrapperModel gate(&ctx, true);
    gate.decide();
    QTRY_COMPARE_WITH_TIMEOUT(gate.screen(), Screen::Home, 10000);
    const ValueMap place = w.t.read(QStringLiteral("Utilisateurs"), email);
    QVERIFY(!place.contains(QStringLiteral("claimCode")));
    QCOMPARE(place.value(QStringLiteral("codeHash")), Value(acl::founderCodeHash(code)));
    QCOMPARE(place.value(QStringLiteral("claimedUid")), Value(restarted.currentUser()->uid));
}

void TestFounderVerification::cloudClaimCutShort()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    CloudAccount &first = cloud.project.signUp(QStringLiteral("coupe"));
    QString code;
    cloudClaimLeftInClear(cloud, first, code);
    if (QTest::currentTestFailed())
        return;
    const QString pendingId = first.email.toLower();

    await(first.auth->signOut());
    PageServices pages(first.backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = first.auth.get();
    ctx.firestore = first.firestore.get();
    QCOMPARE(signInThroughForm(ctx, first.email, first.password, QString()), QString());
    const ValueMap place = await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), pendingId)).data;
    QVERIFY(!place.contains(QStringLiteral("claimCode")));
    QCOMPARE(place.value(QStringLiteral("claimedUid")), Value(first.uid));
    QCOMPARE(await(first.firestore->getEnterpriseData())->id, CloudOperator::kOp);
}

// The owner's writes to the place of a founder whose claim was cut short:
// taking it off the enterprise while writing another code is refused; the
// founder's removal takes it off and drops the code left in clear (the
// removed login, locked or refused, never signs in again to drop it), the
// code's hash kept.
void removalDropsASpentCode(DocumentDatabase &ownerDb, const std::function<ValueMap()> &place, const QString &email,
                            FoundersModel &owner, const QString &code)
{
    ValueMap recoded = place();
    QVERIFY(recoded.contains(QStringLiteral("claimCode")));
    recoded.remove(QStringLiteral("entrepriseId"));
    recoded.insert(QStringLiteral("claimCode"), QStringLiteral("AUTRECODEAUTRECO"));
    QCOMPARE(codeOf(ownerDb.set(QStringLiteral("Utilisateurs"), email, recoded)), QStringLiteral("permission-denied"));
    await(owner.load());
    await(owner.removeFounder(owner.founders().last()));
    const ValueMap left = place();
    QVERIFY(!left.contains(QStringLiteral("claimCode")));
    QVERIFY(!left.contains(QStringLiteral("entrepriseId")));
    QCOMPARE(left.value(QStringLiteral("codeHash")), Value(acl::founderCodeHash(code)));
}

void TestFounderVerification::embeddedRemovalDropsASpentCode()
{
    PolicedWorld w;
    const QString email = QStringLiteral("retire@op.test");
    QString code;
    embeddedClaimLeftInClear(w, email, code);
    QVERIFY(!QTest::currentTestFailed());
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    removalDropsASpentCode(
        *w.t.backends.database, [&w, &email] { return w.t.read(QStringLiteral("Utilisateurs"), email); }, email, owner,
        code);
}

void TestFounderVerification::cloudRemovalDropsASpentCode()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    CloudAccount &first = cloud.project.signUp(QStringLiteral("retire"));
    const QString place = first.email.toLower();
    QString code;
    cloudClaimLeftInClear(cloud, first, code);
    if (!QTest::currentTestFailed())
        removalDropsASpentCode(
            *cloud.boss.database,
            [&cloud, &place] { return await(cloud.project.admin().get(QStringLiteral("Utilisateurs"), place)).data; },
            place, cloud.owner, code);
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

void TestFounderVerification::embeddedAddingNeverRewritesAnotherFounder()
{
    PolicedWorld w;
    w.signInOperator();
    FoundersModel owner(*w.ctx.firestore, w.auth.get(), w.t.clock, w.ctx.services->imgbb(),
                        w.ctx.services->attachments());
    const auto listed = [&w](const ValueList &employees) {
        ValueMap op = w.t.read(QStringLiteral("Entreprises"), PolicedWorld::kOperator);
        op.insert(QStringLiteral("employees"), employees);
        w.t.put(QStringLiteral("Entreprises"), PolicedWorld::kOperator, op);
    };
    addingNeverRewritesAnotherFounder(owner, w.t.clock, *w.db, *w.accounts, listed, QStringLiteral("taldrin.test"));
}

void TestFounderVerification::cloudAddingNeverRewritesAnotherFounder()
{
    REQUIRE_EMULATORS();
    CloudOperator cloud;
    // The owner's services over a database whose answers the test may lose.
    DatabaseDecorator lossy{*cloud.boss.database};
    Backends backends = cloud.boss.backends;
    backends.database = &lossy;
    FirestoreService firestore(backends);
    FoundersModel owner(firestore, cloud.boss.auth.get(), cloud.clock, cloud.images, cloud.attachments);
    const auto listed = [&cloud](const ValueList &employees) {
        await(cloud.project.admin().update(QStringLiteral("Entreprises"), CloudOperator::kOp,
                                           ValueMap{{QStringLiteral("employees"), employees}}));
    };
    const QString domain = cloud.boss.uid.left(8).toLower() + QStringLiteral(".taldrin.test");
    addingNeverRewritesAnotherFounder(owner, cloud.clock, lossy, *cloud.boss.accounts, listed, domain);
    lossy.quietBeforeTeardown();
}

QTEST_MAIN(TestFounderVerification)
#include "tst_founder_verification.moc"
