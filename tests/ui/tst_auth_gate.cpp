// The start-up gate's decisions: who sees the sign-in page (and with which
// message), the loading skeleton, or which home screen.
#include "shell/auth_wrapper.h"
#include "shell/desktop_layout.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "support/login_notices.h"
#include "support/database_decorator.h"
#include "support/page_fixture.h"
#include "support/test_backends.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Screen = AuthWrapperModel::Screen;

namespace {

struct Fixture {
    TestBackends t;
    DatabaseDecorator db{*t.database};
    std::unique_ptr<AuthService> auth;
    UiContext ctx;

    Fixture()
    {
        t.backends.database = &db;
        auth = std::make_unique<AuthService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
    }
    ~Fixture() { db.quietBeforeTeardown(); }

    void enterprise(const QString &owner, const Value &name)
    {
        t.put("Entreprises", "ent1", ValueMap{{"userId", owner}, {"name", name}});
    }
};

// Decides once and waits for the decision to settle.
Screen decided(AuthWrapperModel &gate)
{
    await(gate.decide());
    return gate.screen();
}

} // namespace

class TestAuthGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void checkTimeLimitIsARefusal();
    void waitsForASignUp();
    void onlyTheNewestCheckCounts();
    void demoMode();
    void homeWhoseEnterpriseWentGoesBackToTheSignIn_data();
    void homeWhoseEnterpriseWentGoesBackToTheSignIn();
};

void TestAuthGate::outcomes_data()
{
    QTest::addColumn<QString>("user");    // empty: nobody signed in
    QTest::addColumn<Value>("name");      // null: no enterprise
    QTest::addColumn<Value>("role");      // null: no profile role
    QTest::addColumn<QString>("failing"); // a collection whose reads fail
    QTest::addColumn<QString>("code");    // with this code
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("message");
    const QString none = AuthWrapperModel::noEnterpriseMessage();
    const QString refused = AuthWrapperModel::refusedMessage();
    const QString denied = "permission-denied", down = "unavailable";
    QTest::newRow("no account") << "" << Value("Brivane") << Value() << ""
                                << "" << int(Screen::Login) << "";
    QTest::newRow("no enterprise") << "u1" << Value() << Value() << ""
                                   << "" << int(Screen::Login) << none;
    QTest::newRow("empty name") << "u1" << Value("") << Value() << ""
                                << "" << int(Screen::Login) << none;
    QTest::newRow("partner role") << "u1" << Value("Kora") << Value("partner") << ""
                                  << "" << int(Screen::PartnerHome) << "";
    QTest::newRow("founder role") << "u1" << Value("Brivane") << Value("founder") << ""
                                  << "" << int(Screen::Home) << "";
    QTest::newRow("no role, no partner record") << "u1" << Value("Brivane") << Value() << ""
                                                << "" << int(Screen::Home) << "";
    QTest::newRow("failed check") << "u1" << Value("Brivane") << Value() << "Entreprises" << denied
                                  << int(Screen::Login) << refused;
    // A read that fails is no "no": neither an enterprise that is not
    // there nor a mode that is not a partner's.
    QTest::newRow("enterprise read fails")
        << "u1" << Value("Brivane") << Value() << "Entreprises" << down << int(Screen::Login) << refused;
    QTest::newRow("role read fails") << "u1" << Value("Kora") << Value("partner") << "Utilisateurs" << down
                                     << int(Screen::Login) << refused;
    QTest::newRow("partner record read fails")
        << "u1" << Value("Kora") << Value() << "Partenaires" << down << int(Screen::Login) << refused;
}

void TestAuthGate::outcomes()
{
    QFETCH(QString, user);
    QFETCH(Value, name);
    QFETCH(Value, role);
    QFETCH(QString, failing);
    QFETCH(QString, code);
    QFETCH(int, screen);
    QFETCH(QString, message);
    Fixture f;
    if (!name.isNull())
        f.enterprise("u1", name);
    if (!role.isNull())
        f.t.put("Utilisateurs", "u1", ValueMap{{"role", role}});
    if (!failing.isEmpty())
        f.db.refusalFor = [failing, code](const QString &c) {
            return c == failing ? std::optional(Failure::database(code, "The read failed.")) : std::nullopt;
        };
    if (!user.isEmpty())
        f.t.accounts.user = AuthUser{user, QStringLiteral("u1@brivane.test"), std::nullopt};
    AuthWrapperModel gate(&f.ctx, true);
    QCOMPARE(int(decided(gate)), screen);
    QCOMPARE(gate.loginMessage(), message);
}

void TestAuthGate::checkTimeLimitIsARefusal()
{
    Fixture f;
    f.enterprise("u1", "Brivane");
    f.t.accounts.user = AuthUser{"u1", std::nullopt, std::nullopt};
    f.db.delayFor = [](const QString &) { return 300; };
    AuthWrapperModel gate(&f.ctx, true);
    gate.setCheckTimeLimit(std::chrono::milliseconds(50));
    QCOMPARE(decided(gate), Screen::Login);
    // A check that did not finish is not a "no".
    QCOMPARE(gate.loginMessage(), AuthWrapperModel::refusedMessage());
}

void TestAuthGate::waitsForASignUp()
{
    Fixture f;
    AuthWrapperModel gate(&f.ctx, true);
    QCOMPARE(decided(gate), Screen::Login);
    gate.setSignUpInProgress(true);
    // The new login is signed in before its enterprise exists: the sign-up
    // page stays, nobody is refused.
    f.t.accounts.user = AuthUser{"u1", std::nullopt, std::nullopt};
    QCOMPARE(decided(gate), Screen::Login);
    QCOMPARE(gate.loginMessage(), QString());
    f.enterprise("u1", "Kora");
    f.t.put("Utilisateurs", "u1", ValueMap{{"role", "partner"}});
    QSignalSpy spy(&gate, &AuthWrapperModel::screenChanged);
    gate.setSignUpInProgress(false);
    QTRY_COMPARE(gate.screen(), Screen::PartnerHome);
}

void TestAuthGate::onlyTheNewestCheckCounts()
{
    Fixture f;
    f.enterprise("u1", "Brivane");
    f.t.accounts.user = AuthUser{"u1", std::nullopt, std::nullopt};
    // The first check is slow and would find no enterprise; the second is
    // quick and finds one. The slow one ends last and must change nothing.
    int calls = 0;
    f.db.delayFor = [&](const QString &c) { return c == "Entreprises" && ++calls == 1 ? 300 : 0; };
    AuthWrapperModel gate(&f.ctx, true);
    auto first = gate.decide();
    await(gate.decide());
    QCOMPARE(gate.screen(), Screen::Home);
    f.enterprise("u1", ""); // the slow check reads after this: it would find no enterprise
    await(std::move(first));
    QCOMPARE(gate.screen(), Screen::Home);
}

void TestAuthGate::demoMode()
{
    AuthWrapperModel gate(nullptr, false);
    QCOMPARE(gate.screen(), Screen::Demo);
    await(gate.decide());
    QCOMPARE(gate.screen(), Screen::Demo);
}

void TestAuthGate::homeWhoseEnterpriseWentGoesBackToTheSignIn_data()
{
    QTest::addColumn<bool>("partner");
    QTest::newRow("a founder removed while its console is open") << false;
    QTest::newRow("a partner whose company went while its space is open") << true;
}

// The window of an account whose enterprise went since it opened: its
// next refresh finds none, and the window goes back to the sign-in with the
// gate's refusal, as the account's next sign-in would; the account is
// signed out and no refresh notice is said over the sign-in.
void TestAuthGate::homeWhoseEnterpriseWentGoesBackToTheSignIn()
{
    QFETCH(bool, partner);
    PageFixture f;
    const QString email = QStringLiteral("awa@brivane.test");
    const ValueMap profile{{"email", email}, {"role", partner ? "partner" : "founder"}};
    ValueMap linked = profile;
    linked.insert("entrepriseId", "ent1");
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", partner ? "u1" : "owner"}, {"name", "Brivane"}});
    f.t.put("Utilisateurs", "u1", linked);
    f.t.accounts.user = AuthUser{"u1", email, std::nullopt};
    QWidget window;
    window.resize(1280, 800);
    auto *gate = new AuthWrapper(&f.ctx, true, &window);
    gate->resize(window.size());
    window.show();
    QPointer<HomePage> home;
    QTRY_VERIFY((home = qobject_cast<HomePage *>(gate->currentScreen())) && !home->model().loading() && home->frame());
    QCOMPARE(home->model().partnerMode(), partner);

    // What the owner's removal leaves: the profile without its enterprise;
    // a partner's company is gone with its document.
    f.t.put("Utilisateurs", "u1", profile);
    if (partner)
        f.t.put("Entreprises", "ent1", ValueMap{{"userId", "autre"}, {"name", "Brivane"}});
    home->frame()->refreshHoldMs = 0;
    home->frame()->handleRefresh();
    QPointer<LoginPage> login;
    QTRY_VERIFY((login = qobject_cast<LoginPage *>(gate->currentScreen())));
    QTRY_VERIFY(shownNotices(login->window()).contains(AuthWrapperModel::noEnterpriseMessage()));
    QTRY_VERIFY(!f.t.accounts.user);
    QTRY_VERIFY(!home);
    // The refresh's hold ended before its reload: no notice of it came.
    for (QLabel *bar : window.findChildren<QLabel *>(QStringLiteral("snackBar")))
        QVERIFY2(!bar->text().startsWith(DesktopLayout::refreshFailedPrefix()), qPrintable(bar->text()));
}

QTEST_MAIN(TestAuthGate)
#include "tst_auth_gate.moc"
