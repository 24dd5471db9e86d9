// The accounts service over the embedded accounts: messages of the accounts
// errors, password change, profile announcements and the provisioning of
// founder and partner logins while the current user stays signed in.
#include "services/auth_service.h"
#include "backends/cloud/firebase_accounts.h"
#include "backends/embedded/local_accounts.h"
#include "backends/forwarding_database.h"
#include "support/test_backends.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kRejectedCredential =
    QStringLiteral("An error occurred: The supplied auth credential is incorrect, malformed or has expired.");

// Fails the writes of one collection, to break a provisioning midway.
class FailingWrites : public ForwardingDatabase {
public:
    FailingWrites(DocumentDatabase &inner, QString collection)
        : ForwardingDatabase(inner), m_collection(std::move(collection))
    {
    }
    bool failing = true;
    bool removesFail = false;

    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        if (failing && c == m_collection)
            throw Failure::database(QStringLiteral("unavailable"),
                                    QStringLiteral("The service is currently unavailable."));
        co_await inner().set(c, id, data, merge);
    }
    QCoro::Task<void> remove(QString c, QString id) override
    {
        if (removesFail && c == m_collection)
            throw Failure::database(QStringLiteral("unavailable"),
                                    QStringLiteral("The service is currently unavailable."));
        co_await inner().remove(c, id);
    }
    // The new login's writes fail alike; without acts, the database cannot
    // act as another login.
    bool acts = true;
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &) override
    {
        return acts ? std::make_unique<FailingWrites>(*this, QString()) : nullptr;
    }

private:
    QString m_collection;
};

// Accounts whose sign-in fails with a keychain error after signing in.
class KeychainAccounts : public StubAccounts {
public:
    bool signsIn = true;
    QCoro::Task<void> signIn(QString, QString) override
    {
        if (signsIn)
            user = AuthUser{QStringLiteral("u1"), QStringLiteral("a@b.co"), std::nullopt};
        throw Failure(QStringLiteral("Unable to store the session in the keychain"));
        co_return;
    }
};

struct Fixture {
    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<AuthService> auth;

    Fixture()
    {
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        t.backends.accounts = accounts.get();
        t.backends.settings.initialPassword = QStringLiteral("48213570");
        auth = std::make_unique<AuthService>(t.backends);
    }

    // A member in enterprise mode: the owner of "ent1", an enterprise made
    // outside the program (no profile, hence no role).
    QString memberOfEnt1()
    {
        await(auth->signUpWithEmailAndPassword(QStringLiteral("owner@brivane.test"), QStringLiteral("secret1")));
        const QString uid = accounts->currentUser()->uid;
        t.put("Entreprises", "ent1", ValueMap{{"userId", uid}, {"name", "Brivane"}});
        t.backends.settings.operatorEnterpriseId = QStringLiteral("ent1");
        return uid;
    }

    // An owner signed in with an enterprise of its own (a sign-up: partner
    // mode).
    QString ownerWithEnterprise()
    {
        await(auth->signUpWithEmailAndPassword(QStringLiteral("owner@brivane.test"), QStringLiteral("secret1")));
        const QString uid = accounts->currentUser()->uid;
        await(auth->firestore().createEnterpriseForUser(uid, QStringLiteral("owner@brivane.test"),
                                                        QStringLiteral("Brivane")));
        return uid;
    }
};

} // namespace

class TestAuthService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accountErrorsAreSentences_data();
    void accountErrorsAreSentences();
    void keychainErrorAfterSignIn();
    void changePassword();
    void profileChangeIsAnnounced();
    void founderAccounts();
    void namingNotTakenBackIsTakenBackNext();
    void partnerAccount();
    void eachLoginGetsItsOwnFirstPassword();
    void partnerAccountUndoneOnFailure();
    void newLoginsWriteOnlyWithTheirOwnRights();
    void provisioningRefusedOutsideOwnEnterprise();
    void deleteAccountKeepsDocuments();
};

void TestAuthService::accountErrorsAreSentences_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown e-mail") << "signin"
                                    << "nobody@brivane.test"
                                    << "secret1" << kRejectedCredential;
    QTest::newRow("wrong password") << "signin"
                                    << "Known@Brivane.test"
                                    << "wrong99" << kRejectedCredential;
    QTest::newRow("e-mail taken, other case") << "signup"
                                              << "KNOWN@brivane.test"
                                              << "secret1"
                                              << "An account already exists with this email.";
    QTest::newRow("invalid e-mail") << "signup"
                                    << "pas-une-adresse"
                                    << "secret1"
                                    << "The email address is not valid.";
    QTest::newRow("weak password") << "signup"
                                   << "new@brivane.test"
                                   << "12345"
                                   << "The password is too weak.";
    QTest::newRow("reset, unknown e-mail") << "reset"
                                           << "nobody@brivane.test"
                                           << ""
                                           << "";
}

void TestAuthService::accountErrorsAreSentences()
{
    QFETCH(QString, action);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, message);
    Fixture f;
    await(f.auth->signUpWithEmailAndPassword(QStringLiteral("known@brivane.test"), QStringLiteral("secret1")));
    await(f.auth->signOut());
    QString failure;
    if (action == "signin")
        failure = failureOf(f.auth->signInWithEmailAndPassword(email, password));
    else if (action == "signup")
        failure = failureOf(f.auth->signUpWithEmailAndPassword(email, password));
    else
        failure = failureOf(f.auth->resetPassword(email));
    QCOMPARE(failure, message);
    QVERIFY(!f.auth->isSignedIn());

    // A code outside the table shows the service's own message.
    QCOMPARE(AuthService::errorMessage(Failure::auth("invalid-credential",
                                                     "The supplied auth credential is incorrect.")),
             QStringLiteral("An error occurred: The supplied auth credential is incorrect."));
}

void TestAuthService::keychainErrorAfterSignIn()
{
    TestBackends t;
    KeychainAccounts accounts;
    t.backends.accounts = &accounts;
    AuthService auth(t.backends);
    QCOMPARE(failureOf(auth.signInWithEmailAndPassword("a@b.co", "secret1")), QString());
    QVERIFY(auth.isSignedIn());
    accounts.user.reset();
    accounts.signsIn = false;
    QCOMPARE(failureOf(auth.signInWithEmailAndPassword("a@b.co", "secret1")),
             QStringLiteral("An error occurred: Unable to store the session in the keychain"));
}

void TestAuthService::changePassword()
{
    Fixture f;
    QCOMPARE(failureOf(f.auth->changePassword("secret1", "secret2")),
             QStringLiteral("Failed to change password: No user logged in"));
    await(f.auth->signUpWithEmailAndPassword("awa@brivane.test", "secret1"));
    QCOMPARE(failureOf(f.auth->changePassword("wrong99", "secret2")), QStringLiteral("Incorrect password provided."));
    QCOMPARE(failureOf(f.auth->changePassword("secret1", "123")), QStringLiteral("The password is too weak."));
    QCOMPARE(failureOf(f.auth->changePassword("secret1", "secret2")), QString());
    await(f.auth->signOut());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("awa@brivane.test", "secret1")), kRejectedCredential);
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("awa@brivane.test", "secret2")), QString());
}

void TestAuthService::profileChangeIsAnnounced()
{
    Fixture f;
    QSignalSpy spy(f.auth.get(), &AuthService::changed);
    QTRY_VERIFY(spy.count() >= 1); // the first state of the session
    spy.clear();
    await(f.auth->updateProfile("Awa"));
    QCOMPARE(spy.count(), 1); // announced with nobody signed in too
    await(f.auth->signUpWithEmailAndPassword("awa@brivane.test", "secret1"));
    spy.clear();
    await(f.auth->updateProfile("Awa Diop"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.auth->currentUser()->displayName, std::optional<QString>("Awa Diop"));
}

void TestAuthService::founderAccounts()
{
    Fixture f;
    const QString owner = f.memberOfEnt1();
    QSignalSpy spy(f.auth.get(), &AuthService::changed);

    const auto login = await(f.auth->createFounderAccount("  moussa@brivane.test ", "ent1")).login;
    QVERIFY(login.has_value());
    QCOMPARE(login->firstPassword, QStringLiteral("48213570")); // the installation's
    QCOMPARE(f.auth->currentUser()->uid, owner);
    QCOMPARE(spy.count(), 0);
    const ValueMap profile = f.t.read("Utilisateurs", login->uid);
    QCOMPARE(profile.keys(), (QStringList{"email", "entrepriseId", "role", "createdAt"}));
    QCOMPARE(profile.value("role"), Value("founder"));
    QCOMPARE(profile.value("email"), Value("moussa@brivane.test"));

    // Its password handed over (the founder's row stored), named again,
    // that login already enters: no place, no code.
    f.auth->founderLoginHandedOver(" Moussa@brivane.test");
    const FounderNaming again = await(f.auth->createFounderAccount("Moussa@Brivane.test", "ent1"));
    QVERIFY(again.entersAlready && again.code.isEmpty() && !again.login);
    QVERIFY(f.t.read("Utilisateurs", "moussa@brivane.test").isEmpty());

    // An e-mail that already has a login of its own gets a pending profile
    // under the lower-cased e-mail, its case kept inside, and a one-time
    // code of which the profile keeps only the hash.
    QVERIFY(!await(f.t.backends.accounts->createUserApart("awa@brivane.test", "secret-awa")).isEmpty());
    const FounderNaming existing = await(f.auth->createFounderAccount("Awa@Brivane.test", "ent1"));
    QVERIFY(!existing.entersAlready);
    QVERIFY(!existing.login.has_value());
    QVERIFY(existing.ownCompany.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-HJKMNP-Z2-9]{4}-){3}[A-HJKMNP-Z2-9]{4}$"))
                 .match(existing.code)
                 .hasMatch(),
             qPrintable(existing.code));
    const ValueMap pending = f.t.read("Utilisateurs", "awa@brivane.test");
    QCOMPARE(pending.keys(), (QStringList{"email", "entrepriseId", "role", "pendingUid", "createdAt", "codeHash"}));
    QCOMPARE(pending.value("email"), Value("Awa@Brivane.test"));
    QCOMPARE(pending.value("pendingUid"), Value(true));
    QCOMPARE(pending.value("entrepriseId"), Value("ent1"));
    QCOMPARE(pending.value("codeHash"),
             Value(QString::fromLatin1(QCryptographicHash::hash(QString(existing.code).remove(u'-').toUtf8(),
                                                                QCryptographicHash::Sha256)
                                           .toHex())));
    QCOMPARE(f.auth->currentUser()->uid, owner);

    // The new founder signs in with the initial password.
    await(f.auth->signOut());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("moussa@brivane.test", "48213570")), QString());
}

// A naming whose take-back failed once the founder was made stays until
// the owner names that address again, other addresses named meanwhile; the
// new attempt for the same address shows that founder's password again.
void TestAuthService::namingNotTakenBackIsTakenBackNext()
{
    Fixture f;
    f.memberOfEnt1();
    FailingWrites flaky(*f.t.database, QStringLiteral("Utilisateurs"));
    flaky.failing = false;
    flaky.removesFail = true;
    f.t.backends.database = &flaky;
    const auto awa = await(f.auth->createFounderAccount("awa@brivane.test", "ent1")).login;
    QVERIFY(awa);
    QCOMPARE(f.t.read("Utilisateurs", "awa@brivane.test").value("namedUid"), Value(awa->uid));
    flaky.removesFail = false;

    const FounderNaming again = await(f.auth->createFounderAccount("Awa@Brivane.test", "ent1"));
    QVERIFY(again.login);
    QCOMPARE(again.login->uid, awa->uid);
    QCOMPARE(again.login->firstPassword, QStringLiteral("48213570"));
    QVERIFY(f.t.read("Utilisateurs", "awa@brivane.test").isEmpty());

    // Another address named meanwhile leaves it for its own address.
    flaky.removesFail = true;
    const auto binta = await(f.auth->createFounderAccount("binta@brivane.test", "ent1")).login;
    QVERIFY(binta);
    flaky.removesFail = false;
    QVERIFY(await(f.auth->createFounderAccount("chaka@brivane.test", "ent1")).login);
    QCOMPARE(f.t.read("Utilisateurs", "binta@brivane.test").value("namedUid"), Value(binta->uid));
    QVERIFY(f.t.read("Utilisateurs", "chaka@brivane.test").isEmpty());
    const FounderNaming bintaAgain = await(f.auth->createFounderAccount("binta@brivane.test", "ent1"));
    QVERIFY(bintaAgain.login);
    QCOMPARE(bintaAgain.login->uid, binta->uid);
    QVERIFY(f.t.read("Utilisateurs", "binta@brivane.test").isEmpty());
}

void TestAuthService::partnerAccount()
{
    Fixture f;
    await(f.auth->signUpWithEmailAndPassword("alone@brivane.test", "secret1"));
    QCOMPARE(failureOf(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, "")),
             QStringLiteral("Impossible de déterminer l’entreprise gestionnaire."));
    await(f.auth->signOut());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("kora@client.test", "48213570")), kRejectedCredential);

    Fixture g;
    const QString owner = g.memberOfEnt1();
    const PartnerAccount account =
        await(g.auth->createPartnerAccount(" Kora SARL ", DateTime::local(2020, 5, 1), " Boutique ",
                                           " Kora@Client.test ", QStringLiteral("https://i/logo.png"), " Commerce "));
    QCOMPARE(g.auth->currentUser()->uid, owner);
    const ValueMap enterprise = g.t.read("Entreprises", account.enterpriseId);
    QCOMPARE(enterprise.keys(), (QStringList{"userId", "provisionedByUid", "provisionedByEnterpriseId", "name",
                                             "sector", "selectedModules", "createdAt", "updatedAt", "description",
                                             "slogan", "logoUrl", "brandingColors", "employees", "documents"}));
    QCOMPARE(enterprise.value("userId"), Value(account.uid));
    QCOMPARE(enterprise.value("name"), Value("Kora SARL"));
    QCOMPARE(enterprise.value("createdAt"), Value("2020-05-01T00:00:00.000"));
    const ValueMap profile = g.t.read("Utilisateurs", account.uid);
    QCOMPARE(profile.keys(), (QStringList{"email", "entrepriseId", "provisionedByUid", "provisionedByEnterpriseId",
                                          "role", "createdAt"}));
    QCOMPARE(profile.value("email"), Value("kora@client.test"));
    QCOMPARE(profile.value("role"), Value("partner"));
    QCOMPARE(profile.value("createdAt"), enterprise.value("updatedAt"));
}

// Without an installation password, each login made for a founder or a
// partner gets a random first password of its own, which signs it in.
void TestAuthService::eachLoginGetsItsOwnFirstPassword()
{
    Fixture f;
    f.t.backends.settings.initialPassword.clear();
    f.memberOfEnt1();
    const auto founder = await(f.auth->createFounderAccount("awa@brivane.test", "ent1")).login;
    const PartnerAccount partner =
        await(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, ""));
    QVERIFY(founder);
    const QRegularExpression form(QStringLiteral("^[a-km-zA-HJ-NP-Z2-9]{12}$"));
    QVERIFY2(form.match(founder->firstPassword).hasMatch(), qPrintable(founder->firstPassword));
    QVERIFY2(form.match(partner.firstPassword).hasMatch(), qPrintable(partner.firstPassword));
    QVERIFY(founder->firstPassword != partner.firstPassword);
    await(f.auth->signOut());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("awa@brivane.test", partner.firstPassword)),
             kRejectedCredential);
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("awa@brivane.test", founder->firstPassword)), QString());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("kora@client.test", partner.firstPassword)), QString());
}

void TestAuthService::partnerAccountUndoneOnFailure()
{
    Fixture f;
    f.memberOfEnt1();
    FailingWrites failing(*f.t.database, "Utilisateurs");
    f.t.backends.database = &failing;
    const QString failure =
        failureOf(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, ""));
    QCOMPARE(failure, QStringLiteral("The service is currently unavailable."));
    // Neither the login nor the enterprise document stayed behind, so a
    // second attempt succeeds.
    const auto orphans = await(f.t.database->query(Query("Entreprises").where("name", "Kora")));
    QVERIFY(orphans.isEmpty());
    failing.failing = false;
    QCOMPARE(failureOf(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, "")),
             QString());
}

// Only the accounts make a login apart, and nothing changes it afterwards.
static_assert(!std::is_default_constructible_v<ApartLogin>);
static_assert(!std::is_constructible_v<ApartLogin, AuthUser, QString>);
static_assert(!std::is_copy_assignable_v<ApartLogin> && !std::is_move_assignable_v<ApartLogin>);

// Whether a class derived from Accounts can make a login apart for a login
// of its choosing, by the login's constructor or by a helper of Accounts.
template <typename Accounts, typename Login = ApartLogin>
struct DerivedAccounts : Accounts {
    static constexpr bool byConstructor = requires(AuthUser user, QString token) { Login(user, token); };
    static constexpr bool byHelper = requires(AuthUser user, QString token) { Accounts::madeApart(user, token); };
    static constexpr bool makesApart = byConstructor || byHelper;
};
// Only the embedded accounts and the Firebase accounts make one: no class
// derived from the seam or from either of them.
static_assert(!DerivedAccounts<AccountsBackend>::makesApart);
static_assert(!DerivedAccounts<LocalAccounts>::makesApart);
static_assert(!DerivedAccounts<FirebaseAccounts>::makesApart);
static_assert(!DerivedAccounts<StubAccounts>::makesApart);

// What a login being made writes of its own is written with its own rights
// or not at all: with a database that cannot act as it, the partner's
// company and profile and the founder's profile are not written with the
// owner's rights, no naming stays, and the login is removed, so that the
// same address is made once the database can.
void TestAuthService::newLoginsWriteOnlyWithTheirOwnRights()
{
    Fixture f;
    f.memberOfEnt1();
    FailingWrites cannotAct(*f.t.database, QString());
    cannotAct.acts = false;
    f.t.backends.database = &cannotAct;
    QVERIFY(!failureOf(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, ""))
                 .isEmpty());
    QVERIFY(!failureOf(f.auth->createFounderAccount("awa@brivane.test", "ent1")).isEmpty());
    QVERIFY(await(f.t.database->query(Query("Entreprises").where("name", "Kora"))).isEmpty());
    QVERIFY(await(f.t.database->query(Query("Utilisateurs").where("email", "kora@client.test"))).isEmpty());
    QVERIFY(await(f.t.database->query(Query("Utilisateurs").where("email", "awa@brivane.test"))).isEmpty());
    QVERIFY(!await(f.t.database->get("Utilisateurs", "awa@brivane.test")).exists);

    cannotAct.acts = true;
    QCOMPARE(failureOf(f.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, "")),
             QString());
    const FounderNaming naming = await(f.auth->createFounderAccount("awa@brivane.test", "ent1"));
    QVERIFY(naming.login);
}

// Founders are added only to the caller's own enterprise, by a member in
// enterprise mode, and partner logins only by such a member; a refused call
// creates no login.
void TestAuthService::provisioningRefusedOutsideOwnEnterprise()
{
    const QString refused = QStringLiteral("Missing or insufficient permissions.");
    Fixture f;
    f.memberOfEnt1();
    f.t.put("Entreprises", "ent2", ValueMap{{"userId", "someone-else"}, {"name", "Autre"}});
    QCOMPARE(failureOf(f.auth->createFounderAccount("intrus@brivane.test", "ent2")), refused);

    Fixture g;
    g.ownerWithEnterprise(); // a sign-up: partner mode
    const auto enterprise = await(g.auth->firestore().getEnterpriseData());
    QCOMPARE(failureOf(g.auth->createFounderAccount("intrus@brivane.test", enterprise->id)), refused);
    QCOMPARE(failureOf(g.auth->createPartnerAccount("Kora", std::nullopt, "", "kora@client.test", std::nullopt, "")),
             refused);

    for (Fixture *x : {&f, &g}) {
        await(x->auth->signOut());
        QCOMPARE(failureOf(x->auth->signInWithEmailAndPassword("intrus@brivane.test", "48213570")),
                 kRejectedCredential);
        QCOMPARE(failureOf(x->auth->signInWithEmailAndPassword("kora@client.test", "48213570")), kRejectedCredential);
    }
}

void TestAuthService::deleteAccountKeepsDocuments()
{
    Fixture f;
    const QString uid = f.ownerWithEnterprise();
    await(f.auth->deleteAccount());
    QVERIFY(!f.auth->isSignedIn());
    QVERIFY(!f.t.read("Utilisateurs", uid).isEmpty());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword("owner@brivane.test", "secret1")), kRejectedCredential);
    QCOMPARE(failureOf(f.auth->deleteAccount()), QString()); // nobody signed in: nothing to do
}

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
