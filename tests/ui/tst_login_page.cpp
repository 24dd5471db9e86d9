// The sign-in and sign-up page over the embedded accounts: field rules, the
// notices of the account errors and of the reset link, the gate's refusal,
// the sign-up that creates its enterprise before the gate may decide (and
// takes its login out again when that fails), the layout switch and the
// typing cycle of the branded panel.
#include "services/app_services.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "backends/embedded/local_accounts.h"
#include "backends/forwarding_database.h"
#include "shell/connect_services.h"
#include "shell/auth_wrapper.h"
#include "shell/login_page.h"
#include "shell/login_widgets.h"
#include "shell/main_window.h"
#include "support/login_notices.h"
#include "support/full_disk.h"
#include "support/test_backends.h"
#include "kit/frame_clock.h"
#include "kit/theme.h"
#include "support/event_drain.h"
#include "support/keyboard_mark.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QPaintEvent>
#include <QVariantAnimation>

namespace {

const QString kKnown = QStringLiteral("known@brivane.test");
const QString kRejectedCredential =
    QStringLiteral("An error occurred: The supplied auth credential is incorrect, malformed or has expired.");
const QString kLonely = QStringLiteral("lonely@brivane.test");
const QString kPassword = QStringLiteral("secret1");

// Refuses every write to one collection, as a database that is down would.
class RefusingWrites : public ForwardingDatabase {
public:
    RefusingWrites(DocumentDatabase &inner, QString collection)
        : ForwardingDatabase(inner), m_collection(std::move(collection))
    {
    }

    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        refuse(c);
        return inner().set(c, id, data, merge);
    }
    QCoro::Task<void> update(QString c, QString id, ValueMap f) override
    {
        refuse(c);
        return inner().update(c, id, f);
    }
    QCoro::Task<QString> add(QString c, ValueMap data) override
    {
        refuse(c);
        return inner().add(c, data);
    }

private:
    void refuse(const QString &c) const
    {
        if (c == m_collection)
            throw Failure::database(QStringLiteral("unavailable"),
                                    QStringLiteral("The service is currently unavailable."));
    }
    QString m_collection;
};

// The services of a run over the embedded backends: the accounts service
// with its own data service, and the shared data service the page writes
// the new enterprise through (optionally over a refusing database).
struct Fixture {
    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<RefusingWrites> refusing;
    Backends sharedBackends;
    std::unique_ptr<FirestoreService> shared;
    UiContext ctx;

    explicit Fixture(const QString &refusedCollection = QString())
    {
        // An installation whose operator enterprise exists: sign-ups make
        // partner accounts. The first-run test clears it.
        t.backends.settings.operatorEnterpriseId = QStringLiteral("operator");
        t.backends.settingsFile = t.dir.filePath(QStringLiteral("config/Brivane Vedureve.ini"));
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        t.backends.accounts = accounts.get();
        auth = std::make_unique<AuthService>(t.backends);
        sharedBackends = t.backends;
        if (!refusedCollection.isEmpty()) {
            refusing = std::make_unique<RefusingWrites>(*t.database, refusedCollection);
            sharedBackends.database = refusing.get();
        }
        shared = std::make_unique<FirestoreService>(sharedBackends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = shared.get();
    }

    // A login, with or without an enterprise of its own, left signed out.
    void addAccount(const QString &email, bool withEnterprise)
    {
        await(auth->signUpWithEmailAndPassword(email, kPassword));
        if (withEnterprise)
            await(auth->firestore().createEnterpriseForUser(accounts->currentUser()->uid, email,
                                                            QStringLiteral("Brivane")));
        await(auth->signOut());
    }

    void fill(LoginPageModel &m, bool signUp, const QString &name, const QString &email, const QString &password,
              const QString &confirmation)
    {
        if (signUp != m.isSignUp())
            m.toggleMode();
        m.setEnterpriseName(name);
        m.setEmail(email);
        m.setPassword(password);
        m.setConfirmation(confirmation);
    }
};

} // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::install();
        FullDisk::install();
    }

    void fieldRules_data();
    void fieldRules();
    void accountErrorsShowTheirTextAlone_data();
    void accountErrorsShowTheirTextAlone();
    void signInReportsAccountKind();
    void signInOnAFullDisk_data();
    void signInOnAFullDisk();
    void signUpCreatesEnterpriseBeforeGateDecides();
    void firstSignUpCreatesTheOperatorEnterprise();
    void firstRunOnTheInstalledServices();
    void failedEnterpriseCreationRemovesLogin();
    void pageClosedDuringSignUp();
    void demoModeReportsEveryAction();
    void resetNotices_data();
    void resetNotices();
    void messageSignsOutAfterFirstFrame_data();
    void messageSignsOutAfterFirstFrame();
    void noticeShowsWhole_data();
    void noticeShowsWhole();
    void refusalKeepsTheTypedSignIn_data();
    void refusalKeepsTheTypedSignIn();
    void foundersNoticesKeepOneTypography_data();
    void foundersNoticesKeepOneTypography();
    void formLaidOutBeforeFirstFrame();
    void windowGoesFromCoverToWholeForm();
    void coverShowsThePageBackground_data();
    void coverShowsThePageBackground();
    void modeSwitchKeepsTypedFields();
    void tabStopsOnlyWhereItCanBeUsed_data();
    void tabStopsOnlyWhereItCanBeUsed();
    void keyboardsMarkOnlyFromTheKeyboard();
    void signInByReturnMarksNoButton();
    void busyDisablesSubmitAndReset();
    void signUpFormFitsShortWindows_data();
    void signUpFormFitsShortWindows();
    void layoutSwitchesAt900_data();
    void layoutSwitchesAt900();
    void typingCycleWrapsAfterTenthSentence();
    void typingStopsWithPage();
    void brandPanelRepaintsOnlyWhatMoves();
    void brandPanelOutlinesLookAsStroked();
    void minimisedPageStandsStill();
};

void TestLoginPage::fieldRules_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QStringList>("messages"); // name, e-mail, password, confirmation
    const QString ok;
    const QString email = QStringLiteral("jean@mail.example.com");

    QTest::newRow("sign-in, nothing typed")
        << false << ok << ok << ok << ok
        << QStringList{ok, "Veuillez entrer votre email", "Veuillez entrer votre mot de passe", ok};
    QTest::newRow("one character after the last dot") << false << ok << "jean@mail.c" << kPassword << ok
                                                      << QStringList{ok, "Veuillez entrer un email valide", ok, ok};
    QTest::newRow("four characters after the last dot")
        << false << ok << "jean@mail.abcd" << kPassword << ok << QStringList{ok, ok, ok, ok};
    QTest::newRow("five characters after the last dot") << false << ok << "jean@mail.abcde" << kPassword << ok
                                                        << QStringList{ok, "Veuillez entrer un email valide", ok, ok};
    QTest::newRow("trailing blank") << false << ok << email + " " << kPassword << ok
                                    << QStringList{ok, "Veuillez entrer un email valide", ok, ok};
    QTest::newRow("accented letter") << false << ok << "josé@mail.com" << kPassword << ok
                                     << QStringList{ok, "Veuillez entrer un email valide", ok, ok};
    QTest::newRow("no dot after the at sign")
        << false << ok << "jean@mail" << kPassword << ok << QStringList{ok, "Veuillez entrer un email valide", ok, ok};
    QTest::newRow("dots, hyphens and underscores")
        << false << ok << "jean.paul-x_y@sub-domain.mail.co" << kPassword << ok << QStringList{ok, ok, ok, ok};
    QTest::newRow("sign-in, five-character password")
        << false << ok << email << "12345" << ok
        << QStringList{ok, ok, "Le mot de passe doit contenir au moins 6 caractères", ok};
    QTest::newRow("sign-up, blank name, no confirmation")
        << true << "   " << email << kPassword << ok
        << QStringList{"Veuillez entrer le nom de votre entreprise", ok, ok, "Veuillez confirmer votre mot de passe"};
    QTest::newRow("sign-up, confirmation differs") << true << "Taldrin LLC" << email << kPassword << "secret2"
                                                   << QStringList{ok, ok, ok, "Les mots de passe ne correspondent pas"};
    QTest::newRow("sign-up, all valid") << true << "Taldrin LLC" << email << kPassword << kPassword
                                        << QStringList{ok, ok, ok, ok};
}

// Each message sits under its field; a request goes out only when every
// shown field passes.
void TestLoginPage::fieldRules()
{
    QFETCH(bool, signUp);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, messages);
    Fixture f;
    LoginPageModel m(f.ctx);
    f.fill(m, signUp, name, email, password, confirmation);
    bool sent = false;
    connect(&m, &LoginPageModel::changed, &m, [&] { sent = sent || m.isBusy(); });

    await(m.submit());

    const QStringList shown{m.enterpriseNameError(), m.emailError(), m.passwordError(), m.confirmationError()};
    QCOMPARE(shown, messages);
    QCOMPARE(sent, std::all_of(messages.cbegin(), messages.cend(), [](const QString &s) { return s.isEmpty(); }));
}

void TestLoginPage::accountErrorsShowTheirTextAlone_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    // One sentence for both, as a cloud project with e-mail enumeration
    // protection answers.
    QTest::newRow("unknown e-mail") << false << "nobody@brivane.test" << kPassword << kRejectedCredential;
    QTest::newRow("wrong password") << false << kKnown << "wrong99" << kRejectedCredential;
    QTest::newRow("login without enterprise") << false << kLonely << kPassword << LoginPageModel::kNoEnterpriseMessage;
    QTest::newRow("sign-up, e-mail taken")
        << true << kKnown << kPassword << "An account already exists with this email.";
}

void TestLoginPage::accountErrorsShowTheirTextAlone()
{
    QFETCH(bool, signUp);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, error);
    Fixture f;
    f.addAccount(kKnown, true);
    f.addAccount(kLonely, false);
    LoginPageModel m(f.ctx);
    f.fill(m, signUp, QStringLiteral("Taldrin LLC"), email, password, password);
    QSignalSpy errors(&m, &LoginPageModel::errorNotice);
    QSignalSpy successes(&m, &LoginPageModel::successNotice);
    QSignalSpy signedIn(&m, &LoginPageModel::signedIn);

    await(m.submit());

    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), error);
    QCOMPARE(m.lastError(), error);
    QCOMPARE(successes.size(), 0);
    QCOMPARE(signedIn.size(), 0);
    QVERIFY(!m.isBusy());
    QVERIFY(!m.signUpInProgress());
    QVERIFY(!f.auth->isSignedIn());
}

void TestLoginPage::signInReportsAccountKind()
{
    Fixture f;
    f.addAccount(kKnown, true);
    LoginPageModel m(f.ctx);
    f.fill(m, false, QString(), kKnown, kPassword, QString());
    QSignalSpy successes(&m, &LoginPageModel::successNotice);
    QSignalSpy signedIn(&m, &LoginPageModel::signedIn);

    await(m.submit());

    QVERIFY(f.auth->isSignedIn());
    QCOMPARE(successes.size(), 1);
    QCOMPARE(successes.at(0).at(0).toString(), QStringLiteral("Signed in successfully!"));
    QCOMPARE(signedIn.size(), 1);
    QCOMPARE(signedIn.at(0).at(0).toBool(), true); // a self-registered enterprise is a partner account
    QVERIFY(!m.isBusy());
}

// The disk filled up after the start: the session cannot be remembered,
// but a right password still opens it, as a plain success; a wrong one is
// still refused.
void TestLoginPage::signInOnAFullDisk_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("right password") << kPassword << QString();
    QTest::newRow("wrong password") << "wrong99" << kRejectedCredential;
}

void TestLoginPage::signInOnAFullDisk()
{
    QFETCH(QString, password);
    QFETCH(QString, error);
    Fixture f;
    f.addAccount(kKnown, true);
    LoginPageModel m(f.ctx);
    f.fill(m, false, QString(), kKnown, password, QString());
    QSignalSpy errors(&m, &LoginPageModel::errorNotice);
    QSignalSpy successes(&m, &LoginPageModel::successNotice);
    QSignalSpy signedIn(&m, &LoginPageModel::signedIn);

    FullDisk full;
    await(m.submit());

    QCOMPARE(m.lastError(), error);
    QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
    QCOMPARE(f.auth->isSignedIn(), error.isEmpty());
    QCOMPARE(signedIn.size(), error.isEmpty() ? 1 : 0);
    QCOMPARE(successes.size(), error.isEmpty() ? 1 : 0);
    if (error.isEmpty())
        QCOMPARE(successes.at(0).at(0).toString(), QStringLiteral("Signed in successfully!"));
    QVERIFY(!m.isBusy());
}

// The sign-up's own authentication event reaches the gate while the
// enterprise is still being written: the flag must be up then, and come
// down only once the enterprise and the profile exist.
void TestLoginPage::signUpCreatesEnterpriseBeforeGateDecides()
{
    Fixture f;
    LoginPageModel m(f.ctx);
    f.fill(m, true, QStringLiteral("  Taldrin LLC "), QStringLiteral("Jean@Brivane.test"), kPassword, kPassword);
    QList<bool> flagAtAnnouncements;
    connect(f.auth.get(), &AuthService::changed, &m, [&] { flagAtAnnouncements << m.signUpInProgress(); });
    bool enterpriseWrittenBeforeFlagDropped = false;
    bool enterpriseWritten = false;
    connect(f.shared.get(), &FirestoreService::changed, &m, [&] { enterpriseWritten = true; });
    QSignalSpy flag(&m, &LoginPageModel::signUpInProgressChanged);
    connect(&m, &LoginPageModel::signUpInProgressChanged, &m, [&](bool on) {
        if (!on)
            enterpriseWrittenBeforeFlagDropped = enterpriseWritten;
    });
    QSignalSpy successes(&m, &LoginPageModel::successNotice);
    QSignalSpy signedIn(&m, &LoginPageModel::signedIn);

    await(m.submit());

    QCOMPARE(flag.size(), 2);
    QCOMPARE(flag.at(0).at(0).toBool(), true);
    QCOMPARE(flag.at(1).at(0).toBool(), false);
    QVERIFY(!flagAtAnnouncements.isEmpty());
    QVERIFY(!flagAtAnnouncements.contains(false));
    QVERIFY(enterpriseWrittenBeforeFlagDropped);

    QVERIFY(f.auth->isSignedIn());
    const auto enterprise = await(f.auth->firestore().getEnterpriseData());
    QVERIFY(enterprise.has_value());
    QCOMPARE(enterprise->name, QStringLiteral("Taldrin LLC"));
    const QString uid = f.auth->currentUser()->uid;
    const ValueMap profile = f.t.read(QStringLiteral("Utilisateurs"), uid);
    QCOMPARE(profile.value(QStringLiteral("role")).toText(), QStringLiteral("partner"));
    QCOMPARE(profile.value(QStringLiteral("email")).toText(), QStringLiteral("jean@brivane.test"));
    QVERIFY(await(f.auth->hasEnterpriseConfigured()));
    QVERIFY(await(f.auth->isPartnerAccount()));

    QCOMPARE(successes.size(), 1);
    QCOMPARE(successes.at(0).at(0).toString(), QStringLiteral("Compte et entreprise créés avec succès."));
    QCOMPARE(signedIn.size(), 1);
    QCOMPARE(signedIn.at(0).at(0).toBool(), true);
    QVERIFY(!m.isBusy());
}

void TestLoginPage::firstSignUpCreatesTheOperatorEnterprise()
{
    Fixture f;
    f.t.backends.settings.operatorEnterpriseId.clear(); // a fresh installation
    AuthWrapperModel gate(&f.ctx, true);
    LoginPageModel m(f.ctx);
    m.toggleMode();
    QTRY_COMPARE(m.signUpKind(), LoginPageModel::SignUpKind::Operator);

    f.fill(m, true, QStringLiteral("Brivane Services"), QStringLiteral("fondatrice@brivane.test"), kPassword,
           kPassword);
    await(m.submit());
    QVERIFY(m.lastError().isEmpty());
    await(gate.decide());
    QCOMPARE(gate.screen(), AuthWrapperModel::Screen::Home); // enterprise mode
    const auto enterprise = await(f.auth->firestore().getEnterpriseData());
    QVERIFY(enterprise);
    QCOMPARE(enterprise->userId, f.auth->currentUser()->uid);
    QVERIFY(!f.t.read(QStringLiteral("Utilisateurs"), enterprise->userId).contains(QStringLiteral("role")));
    // Recorded in the user's settings file and in the settings of the run.
    QCOMPARE(InstallationSettings::fromFile(f.t.backends.settingsFile).operatorEnterpriseId, enterprise->id);
    QCOMPARE(f.t.backends.settings.operatorEnterpriseId, enterprise->id);
    QTRY_COMPARE(m.signUpKind(), LoginPageModel::SignUpKind::Partner);

    // Every later sign-up is a partner account.
    await(f.auth->signOut());
    await(gate.decide());
    f.fill(m, true, QStringLiteral("Boutique Awa"), QStringLiteral("awa@boutique.test"), kPassword, kPassword);
    await(m.submit());
    QVERIFY(m.lastError().isEmpty());
    await(gate.decide());
    QCOMPARE(gate.screen(), AuthWrapperModel::Screen::PartnerHome);
    QCOMPARE(InstallationSettings::fromFile(f.t.backends.settingsFile).operatorEnterpriseId, enterprise->id);

    // An installation that already holds enterprises, from before the
    // setting existed, has its operator: partner sign-ups only.
    f.t.backends.settings.operatorEnterpriseId.clear();
    await(m.checkSignUpKind());
    QCOMPARE(m.signUpKind(), LoginPageModel::SignUpKind::Partner);
}

// The same first run on the services a real start opens, where every read
// and write passes the signed-in account's access rules: the operator's
// owner gets its enterprise, its profile and the enterprise console, and
// then reaches the listings kept for the operator's people.
void TestLoginPage::firstRunOnTheInstalledServices()
{
    QTemporaryDir dir;
    InstallationSettings settings;
    settings.embeddedDataDir = dir.filePath(QStringLiteral("data"));
    settings.initialPassword = QStringLiteral("24681357");
    const QString settingsFile = dir.filePath(QStringLiteral("Brivane Vedureve.ini"));
    std::unique_ptr<AppServices> services = AppServices::open(settings, settingsFile);
    if (auto *local = dynamic_cast<LocalAccounts *>(services->backends().accounts))
        local->setHashCost(LocalAccounts::HashCost::Fast);
    UiContext ctx;
    connectServices(ctx, *services);
    AuthWrapperModel gate(&ctx, true);
    LoginPageModel m(ctx);
    m.toggleMode();
    QTRY_COMPARE(m.signUpKind(), LoginPageModel::SignUpKind::Operator);
    m.setEnterpriseName(QStringLiteral("Brivane Services"));
    m.setEmail(QStringLiteral("fondatrice@brivane.test"));
    m.setPassword(kPassword);
    m.setConfirmation(kPassword);
    await(m.submit());
    QVERIFY2(m.lastError().isEmpty(), qPrintable(m.lastError()));
    await(gate.decide());
    QCOMPARE(gate.screen(), AuthWrapperModel::Screen::Home);
    const auto enterprise = await(ctx.firestore->getEnterpriseData());
    QVERIFY(enterprise);
    QCOMPARE(services->backends().settings.operatorEnterpriseId, enterprise->id);
    QCOMPARE(InstallationSettings::fromFile(settingsFile).operatorEnterpriseId, enterprise->id);
    const auto listed = await(services->backends().database->query(Query(QStringLiteral("Entreprises"))));
    QCOMPARE(listed.size(), 1);

    // A later sign-up is a partner, refused the operator's listings.
    await(ctx.auth->signOut());
    await(gate.decide());
    m.setEnterpriseName(QStringLiteral("Boutique Awa"));
    m.setEmail(QStringLiteral("awa@boutique.test"));
    m.setPassword(kPassword);
    m.setConfirmation(kPassword);
    await(m.submit());
    QVERIFY2(m.lastError().isEmpty(), qPrintable(m.lastError()));
    await(gate.decide());
    QCOMPARE(gate.screen(), AuthWrapperModel::Screen::PartnerHome);
    QVERIFY(!failureOf(services->backends().database->query(Query(QStringLiteral("Entreprises")))).isEmpty());
}

void TestLoginPage::failedEnterpriseCreationRemovesLogin()
{
    Fixture f(QStringLiteral("Entreprises"));
    LoginPageModel m(f.ctx);
    f.fill(m, true, QStringLiteral("Taldrin LLC"), kKnown, kPassword, kPassword);
    QList<bool> flagAtAnnouncements;
    connect(f.auth.get(), &AuthService::changed, &m, [&] { flagAtAnnouncements << m.signUpInProgress(); });
    QSignalSpy errors(&m, &LoginPageModel::errorNotice);
    QSignalSpy signedIn(&m, &LoginPageModel::signedIn);

    await(m.submit());

    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Failed to create enterprise: The service is currently unavailable."));
    QCOMPARE(signedIn.size(), 0);
    QVERIFY(!f.auth->isSignedIn());
    // Sign-up and removal were both announced while the flag was up.
    QVERIFY(flagAtAnnouncements.size() >= 2);
    QVERIFY(!flagAtAnnouncements.contains(false));
    QVERIFY(!m.signUpInProgress());
    QVERIFY(!m.isBusy());
    QCOMPARE(failureOf(f.auth->signInWithEmailAndPassword(kKnown, kPassword)), kRejectedCredential);
}

// The gate may close the page as soon as the new login is announced: the
// sign-up still creates the enterprise, and nothing touches the page.
void TestLoginPage::pageClosedDuringSignUp()
{
    Fixture f;
    auto *page = new LoginPage(f.ctx);
    QPointer<LoginPage> alive(page);
    f.fill(*page->model(), true, QStringLiteral("Taldrin LLC"), kKnown, kPassword, kPassword);
    connect(f.auth.get(), &AuthService::changed, page, [page] { QTimer::singleShot(0, [page] { delete page; }); });

    await(page->model()->submit());

    QVERIFY(alive.isNull());
    QVERIFY(f.auth->isSignedIn());
    const auto enterprise = await(f.auth->firestore().getEnterpriseData());
    QVERIFY(enterprise.has_value());
    QCOMPARE(enterprise->name, QStringLiteral("Taldrin LLC"));
}

// Without services (demo mode) every action ends in an error notice.
void TestLoginPage::demoModeReportsEveryAction()
{
    UiContext none;
    LoginPageModel m(none);
    QSignalSpy errors(&m, &LoginPageModel::errorNotice);
    m.setEmail(kKnown);
    m.setPassword(kPassword);
    m.setConfirmation(kPassword);
    m.setEnterpriseName(QStringLiteral("Taldrin LLC"));

    await(m.submit());
    m.toggleMode();
    await(m.submit());
    await(m.resetPassword());

    QCOMPARE(errors.size(), 3);
    const QString unavailable = errors.at(0).at(0).toString();
    QVERIFY(!unavailable.isEmpty());
    QCOMPARE(errors.at(1).at(0).toString(), unavailable);
    QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("Password reset failed. Please try again."));
    QVERIFY(!m.isBusy());
    QVERIFY(!m.signUpInProgress());
}

void TestLoginPage::resetNotices_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("blocked"); // the outbox cannot be made (a file holds its name)
    QTest::newRow("empty e-mail") << QString() << false << false << "Please enter your email first" << 0 << false;
    QTest::newRow("blanks only") << "   " << false << false << "Please enter your email first" << 0 << false;
    QTest::newRow("known, typed with blanks")
        << "  " + kKnown + " " << false << true << "Password reset email sent!" << 1 << false;
    // The same notice for an address without an account; no message.
    QTest::newRow("unknown e-mail") << "nobody@brivane.test" << false << true << "Password reset email sent!" << 0
                                    << false;
    // With no mail service the notice says where the message is, and says
    // it alike for an unknown address.
    const char *outbox = "Aucun courriel n’est envoyé par cette installation\u00A0: le message de réinitialisation est "
                         "dans le dossier OUTBOX et indique comment choisir un nouveau mot de passe.";
    QTest::newRow("known, embedded outbox") << kKnown << true << true << outbox << 1 << false;
    QTest::newRow("unknown, embedded outbox") << "nobody@brivane.test" << true << true << outbox << 0 << false;
    // A message that cannot be written is never said to be sent.
    QTest::newRow("known, the message not written")
        << kKnown << true << false << "Password reset failed. Please try again." << 0 << true;
}

void TestLoginPage::resetNotices()
{
    QFETCH(QString, email);
    QFETCH(bool, embedded);
    QFETCH(bool, success);
    QFETCH(QString, notice);
    QFETCH(int, written);
    QFETCH(bool, blocked);
    Fixture f;
    if (embedded)
        f.t.backends.outboxDir = f.accounts->outboxDir();
    if (blocked) {
        QFile file(f.accounts->outboxDir());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    notice.replace(QStringLiteral("OUTBOX"), QDir::toNativeSeparators(f.accounts->outboxDir()));
    f.addAccount(kKnown, true);
    LoginPageModel m(f.ctx);
    m.setEmail(email); // the password is empty: the field rules do not apply here
    QSignalSpy errors(&m, &LoginPageModel::errorNotice);
    QSignalSpy successes(&m, &LoginPageModel::successNotice);

    await(m.resetPassword());

    QSignalSpy &expected = success ? successes : errors;
    QCOMPARE(errors.size() + successes.size(), 1);
    QCOMPARE(expected.size(), 1);
    QCOMPARE(expected.at(0).at(0).toString(), notice);
    QVERIFY(m.passwordError().isEmpty());
    QVERIFY(!m.isBusy());
    // The message is written before the answer.
    if (!blocked)
        QCOMPARE(QDir(f.accounts->outboxDir()).entryList(QDir::Files).size(), written);
}

void TestLoginPage::messageSignsOutAfterFirstFrame_data()
{
    QTest::addColumn<std::optional<QString>>("message");
    QTest::newRow("check refused") << std::optional<QString>(LoginPageModel::kCannotVerifyMessage);
    QTest::newRow("no enterprise") << std::optional<QString>(LoginPageModel::kNoEnterpriseMessage);
    QTest::newRow("no message") << std::optional<QString>();
    // A long message (45 words) stays until it can be read.
    QTest::newRow("long message") << std::optional<QString>(
        QStringLiteral("Votre compte attend encore sa vérification. ").repeated(7)
        + QStringLiteral("Merci de patienter un peu."));
}

// The gate checks the account while its loading skeleton shows; when it
// sends the account back, the sign-in page it signed in from comes back with
// the address and password as typed (and, for a founder's place, the code
// field to fill in).
void TestLoginPage::refusalKeepsTheTypedSignIn_data()
{
    QTest::addColumn<bool>("place");
    QTest::addColumn<QString>("message");
    QTest::newRow("a founder's place asks for its code")
        << true << LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::CodeWanted, QString());
    QTest::newRow("no enterprise") << false << LoginPageModel::kNoEnterpriseMessage;
}

// The notices of a founder's way in are written as the closed place's
// sheet is: the typographic apostrophe, a non-breaking space before ":".
void TestLoginPage::foundersNoticesKeepOneTypography_data()
{
    using V = AuthService::FounderVerification;
    QTest::addColumn<QString>("notice");
    const QString outbox = QStringLiteral("/home/awa/brivane/outbox");
    QTest::newRow("code wanted") << LoginPageModel::founderVerificationMessage(V::CodeWanted, QString());
    QTest::newRow("own company") << LoginPageModel::founderVerificationMessage(V::OwnCompany, QString());
    QTest::newRow("message not sent") << LoginPageModel::founderVerificationMessage(V::NotSent, QString());
    QTest::newRow("message sent") << LoginPageModel::founderVerificationMessage(V::Sent, QString());
    QTest::newRow("message in the outbox") << LoginPageModel::founderVerificationMessage(V::Sent, outbox);
    QTest::newRow("session unreachable") << LoginPageModel::kSessionUnreachableMessage;
}

void TestLoginPage::foundersNoticesKeepOneTypography()
{
    QFETCH(QString, notice);
    QVERIFY2(!notice.contains(u'\''), qPrintable(notice));
    for (qsizetype at = notice.indexOf(u':'); at >= 0; at = notice.indexOf(u':', at + 1))
        QVERIFY2(at > 0 && notice.at(at - 1) == QChar(0x00A0), qPrintable(notice));
}

void TestLoginPage::refusalKeepsTheTypedSignIn()
{
    QFETCH(bool, place);
    QFETCH(QString, message);
    Fixture f;
    f.addAccount(kKnown, false);
    if (place) {
        await(f.accounts->markEmailVerified(kKnown));
        f.t.put("Entreprises", "operator", ValueMap{{"userId", "boss"}, {"name", "Brivane"}});
        f.t.put("Utilisateurs", kKnown,
                ValueMap{{"email", kKnown},
                         {"entrepriseId", "operator"},
                         {"role", "founder"},
                         {"pendingUid", true},
                         {"codeHash", QString(64, u'a')}});
    }
    AuthWrapper gate(&f.ctx, true);
    gate.resize(1280, 800);
    gate.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gate));
    QPointer<LoginPage> page = qobject_cast<LoginPage *>(gate.currentScreen());
    QVERIFY(page);
    page->model()->setEmail(kKnown);
    page->model()->setPassword(kPassword);
    await(page->model()->submit());
    QTRY_VERIFY(!f.auth->isSignedIn() && gate.model().screen() == AuthWrapperModel::Screen::Login);
    QVERIFY2(page && gate.currentScreen() == page.data(), "the sign-in page was made anew");
    QVERIFY(page->isVisible());
    QCOMPARE(page->model()->email(), kKnown);
    QCOMPARE(page->model()->password(), kPassword);
    QCOMPARE(page->model()->founderCodeShown(), place);
    QTRY_COMPARE(shownNotices(&gate), QStringList{message});
}

void TestLoginPage::messageSignsOutAfterFirstFrame()
{
    QFETCH(std::optional<QString>, message);
    Fixture f;
    f.addAccount(kKnown, true);
    await(f.auth->signInWithEmailAndPassword(kKnown, kPassword));

    LoginPage page(f.ctx, message);
    page.resize(1280, 800);
    QVERIFY(f.auth->isSignedIn()); // nothing happens before the page is shown
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    if (message) {
        QTRY_VERIFY(!f.auth->isSignedIn());
        QCOMPARE(shownNotices(&page), QStringList{*message});
        QCOMPARE(page.model()->lastError(), *message);
        // The notice lets clicks through to the form under it and stays
        // the time its words take to read (200 a minute), 4 s at least.
        auto *notice = page.findChild<QWidget *>(QStringLiteral("loginNotice"));
        QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto *timer = notice->findChild<QTimer *>(QStringLiteral("noticeTimer"));
        QVERIFY(timer && timer->isActive());
        const qsizetype words = message->split(u' ', Qt::SkipEmptyParts).size();
        QVERIFY(timer->interval() >= qMax<qsizetype>(4000, words * 300));
    } else {
        drainEvents();
        QVERIFY(f.auth->isSignedIn());
        QVERIFY(shownNotices(&page).isEmpty());
    }
}

void TestLoginPage::noticeShowsWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280 × 800") << QSize(1280, 800);
    QTest::newRow("1024 × 600") << QSize(1024, 600);
}

// The longest notice the sign-in page shows, the one for a founder whose
// address is not yet proved on an installation without mail: every line of
// it inside what shows of its label (the label whole in its notice, the
// notice in the window), and nothing cut with "…".
void TestLoginPage::noticeShowsWhole()
{
    QFETCH(QSize, window);
    Fixture f;
    f.addAccount(kKnown, true);
    await(f.auth->signInWithEmailAndPassword(kKnown, kPassword));
    const QString message =
        LoginPageModel::founderVerificationMessage(AuthService::FounderVerification::Sent, f.accounts->outboxDir());
    LoginPage page(f.ctx, message);
    page.resize(window);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(shownNotices(&page), QStringList{message});
    auto *notice = page.findChild<QWidget *>(QStringLiteral("loginNotice"));
    QLabel *label = nullptr;
    for (QLabel *l : notice->findChildren<QLabel *>())
        if (l->text() == message)
            label = l;
    QVERIFY(label);
    QVERIFY(!label->text().contains(QChar(0x2026)));
    QVERIFY2(page.rect().contains(notice->geometry()), qPrintable(QStringLiteral("%1 × %2 at %3, %4")
                                                                      .arg(notice->width())
                                                                      .arg(notice->height())
                                                                      .arg(notice->x())
                                                                      .arg(notice->y())));
    QVERIFY(notice->rect().contains(label->geometry()));
    const QRect area = label->contentsRect();
    const QRect lines = label->fontMetrics().boundingRect(area, Qt::TextWordWrap | int(label->alignment()), message);
    QVERIFY2(lines.height() <= area.height(),
             qPrintable(QStringLiteral("%1 px of lines in %2 px").arg(lines.height()).arg(area.height())));
    QVERIFY(lines.top() >= area.top() && lines.bottom() <= area.bottom());
}

// The form is made with the page and laid out once, at its final size,
// before the page's first frame: that frame draws it fully transparent (its
// entrance starts from nothing), it takes typing from then on and shows what
// the model already holds, then fades in.
void TestLoginPage::formLaidOutBeforeFirstFrame()
{
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.model()->setEmail(kKnown);
    auto *card = page.findChild<QWidget *>(QStringLiteral("loginCard"));
    QVERIFY(card);
    QCOMPARE(page.findChildren<QLineEdit *>().size(), 5); // the four fields and the founder's code, hidden

    struct Watcher : QObject {
        QWidget *page = nullptr;
        QWidget *card = nullptr;
        QList<QSize> cardSizes;
        std::optional<qreal> opacityAtFirstPaint;
        int scrollBarsAtFirstPaint = 0;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (watched == card && e->type() == QEvent::Resize && !opacityAtFirstPaint)
                cardSizes << static_cast<QResizeEvent *>(e)->size();
            if (watched != card && e->type() == QEvent::Paint && !opacityAtFirstPaint) {
                const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(card->graphicsEffect());
                opacityAtFirstPaint = fade ? fade->opacity() : 1.0;
                for (const QScrollBar *bar : page->findChildren<QScrollBar *>())
                    scrollBarsAtFirstPaint += bar->isVisible() ? 1 : 0;
            }
            return false;
        }
    } watcher;
    watcher.page = &page;
    watcher.card = card;
    card->installEventFilter(&watcher);
    page.findChild<QWidget *>(QStringLiteral("formArea"))->installEventFilter(&watcher);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(watcher.opacityAtFirstPaint.has_value());
    QCOMPARE(*watcher.opacityAtFirstPaint, 0.0);
    QCOMPARE(watcher.scrollBarsAtFirstPaint, 0); // the form fits: nothing scrolls
    QCOMPARE(watcher.cardSizes.size(), 1);
    QCOMPARE(watcher.cardSizes.first().width(), login::kCardMaxWidth);
    QCOMPARE(watcher.cardSizes.first(), card->size());

    QLineEdit *email = nullptr;
    for (QLineEdit *e : page.findChildren<QLineEdit *>())
        if (e->accessibleName() == QStringLiteral("Adresse Email"))
            email = e;
    QVERIFY(email && email->isVisible());
    QCOMPARE(email->text(), kKnown);
    QTRY_VERIFY(!card->graphicsEffect()); // the entrance ends
}

// As the program starts: the window shows the cover, then the gate puts the
// sign-in page in its place, and the window's next frame is the whole page,
// its form at its final size, nothing scrolling.
void TestLoginPage::windowGoesFromCoverToWholeForm()
{
    Fixture f;
    MainWindow window(MainWindow::Gate::Later);
    window.resize(1264, 760);
    window.showCover(MainWindow::Cover::SignIn);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.startGate(&f.ctx, true);
    window.repaint();
    auto *page = window.findChild<LoginPage *>();
    QVERIFY(page && page->isVisible());
    auto *card = page->findChild<QWidget *>(QStringLiteral("loginCard"));
    QVERIFY(card && card->isVisible());
    QCOMPARE(card->width(), login::kCardMaxWidth);
    QCOMPARE(card->height(), card->heightForWidth(login::kCardMaxWidth));
    for (const QScrollBar *bar : page->findChildren<QScrollBar *>())
        QVERIFY(!bar->isVisible());
}

void TestLoginPage::coverShowsThePageBackground_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("points"); // away from the texts, the logo and the drifting outlines
    QTest::newRow("wide") << QSize(1280, 800) << QList<QPoint>{{4, 4},    {10, 400},   {600, 780}, {630, 790},
                                                               {660, 20}, {1275, 795}, {1270, 400}};
    QTest::newRow("narrow") << QSize(800, 800) << QList<QPoint>{{4, 4}, {4, 300}, {400, 5}, {4, 700}, {700, 790}};
}

// The program's window shows the cover until the first page is built: where
// the page has only its background, the two must look the same, so that the
// page seems to fill in over it.
void TestLoginPage::coverShowsThePageBackground()
{
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, points);
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    drainEvents();
    const QImage shown = page.grab().toImage();
    std::unique_ptr<QWidget> cover(LoginPage::makeCover(nullptr));
    cover->resize(size);
    const QImage covered = cover->grab().toImage();
    for (const QPoint &at : points) {
        const QColor a = shown.pixelColor(at), b = covered.pixelColor(at);
        const int distance = qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        QVERIFY2(
            distance <= 3,
            qPrintable(QStringLiteral("%1,%2: page %3, cover %4").arg(at.x()).arg(at.y()).arg(a.name(), b.name())));
    }
}

void TestLoginPage::tabStopsOnlyWhereItCanBeUsed_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QStringList>("stops");
    const QStringList signIn{"Adresse Email", "Mot de passe", "Mot de passe oublié?", "Se connecter", "S'inscrire"};
    const QStringList signUp{"Nom de l’entreprise",       "Adresse Email",   "Mot de passe",
                             "Confirmer le mot de passe", "Créer un compte", "Se connecter"};
    QTest::newRow("sign-in, side by side") << false << QSize(1280, 800) << signIn;
    QTest::newRow("sign-in, one column") << false << QSize(820, 700) << signIn;
    QTest::newRow("sign-up, side by side") << true << QSize(1280, 800) << signUp;
}

// Tab goes round the form's fields and buttons in their order and stops on
// nothing else: after the mode switch it comes back to the first field,
// never to an area that shows nothing and where typing goes nowhere.
void TestLoginPage::tabStopsOnlyWhereItCanBeUsed()
{
    QFETCH(bool, signUp);
    QFETCH(QSize, window);
    QFETCH(QStringList, stops);
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(window);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    if (signUp)
        page.model()->toggleMode();
    drainEvents();
    QLineEdit *first = nullptr;
    for (QLineEdit *e : page.findChildren<QLineEdit *>())
        if (e->accessibleName() == stops.first())
            first = e;
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    const auto name = [](QWidget *w) -> QString {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->accessibleName();
        if (auto *b = qobject_cast<QPushButton *>(w))
            return b->text().isEmpty() ? b->objectName() : b->text();
        return QStringLiteral("%1 « %2 »").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };
    QStringList visited{name(first)};
    for (int i = 0; i < stops.size(); ++i) {
        QWidget *at = QApplication::focusWidget();
        QVERIFY(at);
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next);
        visited << name(next);
        QVERIFY2(next->isVisible(), qPrintable(visited.join(QStringLiteral(" → "))));
    }
    QCOMPARE(visited, stops + QStringList{stops.first()});
}

namespace {

QLineEdit *fieldNamed(QWidget *page, const QString &name)
{
    for (QLineEdit *e : page->findChildren<QLineEdit *>())
        if (e->accessibleName() == name)
            return e;
    return nullptr;
}

} // namespace

// "S'inscrire" reached by Tab shows the keyboard's mark; a click elsewhere
// on the page (where nothing takes the focus) takes the mark away.
void TestLoginPage::keyboardsMarkOnlyFromTheKeyboard()
{
    theme::install();
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    drainEvents();
    QPushButton *toggle = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("S'inscrire"))
            toggle = b;
    QVERIFY(toggle);
    QLineEdit *password = fieldNamed(&page, QStringLiteral("Mot de passe"));
    QVERIFY(password);
    QTest::mouseClick(password, Qt::LeftButton);
    QTRY_VERIFY(password->hasFocus());
    for (int i = 0; i < 4 && !toggle->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(toggle->hasFocus());
    QVERIFY(keyMarked(toggle));
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(toggle->hasFocus());
    QVERIFY(!keyMarked(toggle));
}

// A sign-in by Return in the password field replaces the page with the
// home page; Qt hands the focus on to the next button as Tab would, but
// the keyboard did not put it there: no button shows a mark.
void TestLoginPage::signInByReturnMarksNoButton()
{
    theme::install();
    Fixture f;
    // The operator's owner: its home is the enterprise's, "Brivane AI" in
    // its top bar.
    f.t.backends.settings.operatorEnterpriseId.clear();
    await(f.auth->signUpWithEmailAndPassword(kKnown, kPassword));
    f.t.backends.settings.operatorEnterpriseId =
        await(f.auth->firestore().createOperatorEnterprise(f.accounts->currentUser()->uid, kKnown,
                                                           QStringLiteral("Brivane")));
    await(f.auth->signOut());
    await(f.accounts->markEmailVerified(kKnown));
    AuthWrapper gate(&f.ctx, true);
    gate.resize(1280, 800);
    gate.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gate));
    QApplication::setActiveWindow(&gate);
    QPointer<LoginPage> page = qobject_cast<LoginPage *>(gate.currentScreen());
    QVERIFY(page);
    QLineEdit *email = fieldNamed(page, QStringLiteral("Adresse Email"));
    QLineEdit *password = fieldNamed(page, QStringLiteral("Mot de passe"));
    QVERIFY(email && password);
    QTest::mouseClick(email, Qt::LeftButton);
    QTest::keyClicks(email, kKnown);
    QTest::mouseClick(password, Qt::LeftButton);
    QTest::keyClicks(password, kPassword);
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(gate.model().screen() == AuthWrapperModel::Screen::Home, 10000);
    QTRY_VERIFY(!page && gate.currentScreen());
    drainEvents();
    QVERIFY(QApplication::focusWidget());
    for (QAbstractButton *b : gate.findChildren<QAbstractButton *>())
        QVERIFY2(!keyMarked(b), qPrintable(b->objectName() + QLatin1Char(' ') + b->text()));
}

void TestLoginPage::modeSwitchKeepsTypedFields()
{
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto edit = [&](const QString &name) {
        for (QLineEdit *e : page.findChildren<QLineEdit *>())
            if (e->accessibleName() == name)
                return e;
        return static_cast<QLineEdit *>(nullptr);
    };
    QLineEdit *email = edit(QStringLiteral("Adresse Email"));
    QLineEdit *password = edit(QStringLiteral("Mot de passe"));
    QLineEdit *name = edit(QStringLiteral("Nom de l’entreprise"));
    QLineEdit *confirmation = edit(QStringLiteral("Confirmer le mot de passe"));
    QVERIFY(email && password && name && confirmation);
    QVERIFY(!name->isVisible() && !confirmation->isVisible());

    QTest::keyClicks(email, kKnown);
    QTest::keyClicks(password, QStringLiteral("abc"));
    QCOMPARE(page.model()->email(), kKnown);
    await(page.model()->submit());
    const QString tooShort = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");
    auto shownMessages = [&] {
        QStringList texts;
        for (QLabel *l : page.findChildren<QLabel *>())
            if (l->isVisible() && l->text() == tooShort)
                texts << l->text();
        return texts;
    };
    QCOMPARE(shownMessages(), QStringList{tooShort});

    QPushButton *toggle = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("S'inscrire"))
            toggle = b;
    QVERIFY(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(page.model()->isSignUp());
    QVERIFY(name->isVisible() && confirmation->isVisible());
    QCOMPARE(email->text(), kKnown);
    QCOMPARE(password->text(), QStringLiteral("abc"));
    QCOMPARE(toggle->text(), QStringLiteral("Se connecter"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Créer un compte"));
    QVERIFY(shownMessages().isEmpty()); // the messages go with the old form

    QTest::keyClicks(name, QStringLiteral("Taldrin"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(name->text(), QStringLiteral("Taldrin"));
    QCOMPARE(page.model()->enterpriseName(), QStringLiteral("Taldrin"));
}

void TestLoginPage::busyDisablesSubmitAndReset()
{
    Fixture f;
    f.addAccount(kKnown, true);
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *submit = page.findChild<QPushButton *>(QStringLiteral("submitButton"));
    QPushButton *forgot = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Mot de passe oublié?"))
            forgot = b;
    QVERIFY(submit && forgot);
    QCOMPARE(submit->text(), QStringLiteral("Se connecter"));

    struct Seen {
        bool submitEnabled;
        bool forgotEnabled;
        QString text;
    };
    QList<Seen> whileBusy;
    connect(page.model(), &LoginPageModel::changed, &page, [&] {
        if (page.model()->isBusy())
            whileBusy << Seen{submit->isEnabled(), forgot->isEnabled(), submit->text()};
    });
    page.model()->setEmail(kKnown);
    page.model()->setPassword(kPassword);
    await(page.model()->submit());

    QCOMPARE(whileBusy.size(), 1);
    QVERIFY(!whileBusy.at(0).submitEnabled);
    QVERIFY(!whileBusy.at(0).forgotEnabled);
    QVERIFY(whileBusy.at(0).text.isEmpty()); // the spinner takes the text's place
    QVERIFY(submit->isEnabled() && forgot->isEnabled());
    QCOMPARE(submit->text(), QStringLiteral("Se connecter"));
}

void TestLoginPage::signUpFormFitsShortWindows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    // A 720-pixel screen less a window manager's title bar.
    QTest::newRow("1264 x 680") << QSize(1264, 680);
}

// Side by side with the branded panel, the whole sign-up form stands in the
// window down to its mode switch, without scrolling: on a short window its
// gaps give way first.
void TestLoginPage::signUpFormFitsShortWindows()
{
    QFETCH(QSize, size);
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.model()->toggleMode();
    QVERIFY(page.model()->isSignUp());
    QPushButton *submit = page.findChild<QPushButton *>(QStringLiteral("submitButton"));
    QPushButton *toggle = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>(QStringLiteral("link")))
        if (b->text() == QStringLiteral("Se connecter"))
            toggle = b;
    QVERIFY(submit && toggle);
    const auto inView = [&page](QWidget *w) {
        return w->isVisible() && page.rect().contains(QRect(w->mapTo(&page, QPoint(0, 0)), w->size()));
    };
    // The form laid out again with its sign-up fields.
    QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("signUpKind"))->isVisible());
    drainEvents();
    QVERIFY2(inView(submit) && inView(toggle),
             qPrintable(QStringLiteral("submit at %1, switch at %2")
                            .arg(submit->mapTo(&page, QPoint(0, submit->height())).y())
                            .arg(toggle->mapTo(&page, QPoint(0, toggle->height())).y())));
    QCOMPARE(submit->height(), 52);
}

void TestLoginPage::layoutSwitchesAt900_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("900") << 900 << true;
    QTest::newRow("899") << 899 << false;
    QTest::newRow("800") << 800 << false;
}

void TestLoginPage::layoutSwitchesAt900()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.resize(width, 800);
    QTRY_COMPARE(page.isWideLayout(), wide);
    drainEvents();

    auto *brand = page.findChild<QWidget *>(QStringLiteral("brandPanel"));
    auto *form = page.findChild<QWidget *>(QStringLiteral("formArea"));
    QVERIFY(brand && form);
    const QRect panel(brand->mapTo(&page, QPoint()), brand->size());
    const QRect area(form->mapTo(&page, QPoint()), form->size());
    if (wide) {
        QVERIFY(qAbs(panel.width() - width / 2) <= 1);
        QCOMPARE(panel.height(), 800);
        QCOMPARE(area.y(), panel.y());
        QVERIFY(area.x() > panel.right());
    } else {
        const int viewport = page.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)->viewport()->width();
        QCOMPARE(panel.width(), viewport);
        QCOMPARE(panel.height(), 310);
        QVERIFY(area.y() > panel.bottom());
        QCOMPARE(area.width(), viewport);
    }
}

void TestLoginPage::typingCycleWrapsAfterTenthSentence()
{
    TypingCycle cycle;
    const QStringList &sentences = TypingCycle::sentences();
    QCOMPARE(sentences.size(), 10);
    cycle.start();
    QCOMPARE(cycle.shownText(), sentences.first().left(1));

    QStringList completed;
    QSet<int> delays;
    bool wrapped = false;
    for (int guard = 0; !wrapped && guard < 100000; ++guard) {
        const int before = cycle.textIndex();
        delays << cycle.timer()->interval();
        if (cycle.timer()->interval() == TypingCycle::kHoldDelayMs)
            completed << cycle.shownText();
        cycle.step();
        wrapped = before == 9 && cycle.textIndex() == 0;
    }
    QVERIFY(wrapped);
    QCOMPARE(completed, sentences);
    QCOMPARE(cycle.shownText(), QString());
    QCOMPARE(cycle.timer()->interval(), TypingCycle::kNextSentenceDelayMs);
    QCOMPARE(delays, (QSet<int>{30, 3000, 15, 500}));
    cycle.step();
    QCOMPARE(cycle.shownText(), sentences.first().left(1));
}

void TestLoginPage::typingStopsWithPage()
{
    Fixture f;
    auto *page = new LoginPage(f.ctx);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QPointer<QTimer> timer = page->model()->typing().timer();
    QTRY_VERIFY(page->model()->typing().shownText().size() > 2);
    QVERIFY(timer->isActive());

    page->hide();
    QVERIFY(!timer->isActive());
    const QString paused = page->model()->typing().shownText();
    drainEvents();
    QCOMPARE(page->model()->typing().shownText(), paused);
    page->show();
    QVERIFY(timer->isActive());

    delete page;
    QVERIFY(timer.isNull());
    drainEvents(); // no step runs on a page that is gone
}

namespace {

// The areas that widgets repaint, as their paint events ask.
struct PaintLog : QObject {
    QHash<QObject *, QRegion> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

qint64 area(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &r : region)
        sum += qint64(r.width()) * r.height();
    return sum;
}

} // namespace

// The branded panel on a clock moved by hand: what it repaints frame by
// frame.
struct PanelAtRest {
    Fixture f;
    LoginPage page{f.ctx};
    LoginBrandPanel *brand = nullptr;
    qint64 now = 0;
    PaintLog log;

    PanelAtRest()
    {
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        brand = page.findChild<LoginBrandPanel *>(QStringLiteral("brandPanel"));
        QTRY_VERIFY(brand->clock()->state() == QAbstractAnimation::Running);
        page.model()->typing().pause();
        now = brand->clock()->now();
        brand->clock()->setTimeSource([this] { return now; });
        drainEvents();
        brand->installEventFilter(&log);
        brand->typedText()->installEventFilter(&log);
    }
    // What was painted since the last call.
    QRegion painted()
    {
        drainEvents(3);
        QRegion all =
            log.painted.value(brand) + log.painted.value(brand->typedText()).translated(brand->typedText()->pos());
        log.painted.clear();
        return all;
    }
    // ms later, the clock's next frame.
    QRegion frameAfter(int ms)
    {
        now += ms;
        brand->clock()->stepNow();
        return painted();
    }
};

// A typed character repaints that character and the caret, in the frame
// of the outlines' step; a character typed sooner than a frame after the
// last waits for the next one. Over a whole loop of the outlines, each
// frame repaints the strips they cross, never the panel.
void TestLoginPage::brandPanelRepaintsOnlyWhatMoves()
{
    PanelAtRest rest;
    LoginPage &page = rest.page;
    LoginBrandPanel *brand = rest.brand;
    const qint64 panel = area(brand->rect());

    // Typed a frame after the last: drawn at once, with the outlines.
    rest.frameAfter(0);
    rest.now += LoginBrandPanel::kAmbientFrameMs;
    const QString before = page.model()->typing().shownText();
    page.model()->typing().step();
    QCOMPARE(brand->typedText()->shownText(), page.model()->typing().shownText());
    QCOMPARE(brand->typedText()->shownText().size(), before.size() + 1);
    QRegion typed = rest.painted();
    const QRect sentence = brand->typedText()->geometry();
    QVERIFY(!(typed & sentence).isEmpty());
    QVERIFY2((typed & sentence).boundingRect().width() < 80,
             qPrintable(QString::number((typed & sentence).boundingRect().width())));
    QVERIFY(area(typed) < panel / 12);
    // The strips hold the outlines where they are now.
    rest.now += 400;
    const QRegion moved = rest.frameAfter(0);
    for (const auto &outline : brand->outlinesAt(brand->ambient()->currentValue().toDouble())) {
        const QPoint onIt = (outline.centre + QPointF(0, outline.radius)).toPoint();
        if (brand->rect().contains(onIt))
            QVERIFY(moved.contains(onIt));
    }
    QVERIFY(area(moved) < panel / 4);

    // Two characters deleted 15 ms apart share the next frame.
    rest.now += 15;
    page.model()->typing().step();
    QVERIFY(rest.painted().isEmpty());
    rest.now += 15;
    page.model()->typing().step();
    QVERIFY(!(rest.painted() & sentence).isEmpty());

    // A whole loop of the outlines, a frame every kAmbientFrameMs, the
    // caret blinking: no frame repaints more than a sliver of the panel,
    // and a step that moves nothing by a whole pixel repaints nothing.
    int drawn = 0;
    qint64 largest = 0;
    for (int ms = 0; ms < 5200; ms += LoginBrandPanel::kAmbientFrameMs) {
        const auto outlinesBefore = brand->outlinesAt(brand->ambient()->currentValue().toDouble());
        const QRegion frame = rest.frameAfter(LoginBrandPanel::kAmbientFrameMs);
        const bool moved = brand->outlinesAt(brand->ambient()->currentValue().toDouble()) != outlinesBefore;
        const bool blinked = !(frame & sentence).isEmpty();
        if (!moved && !blinked)
            QVERIFY2(frame.isEmpty(), qPrintable(QString::number(area(frame))));
        drawn += frame.isEmpty() ? 0 : 1;
        largest = qMax(largest, area(frame));
    }
    QVERIFY(drawn > 100);
    QVERIFY2(largest < panel / 12, qPrintable(QStringLiteral("%1 of %2").arg(largest).arg(panel)));
}

// The outlines copied from their pictures look as they do stroked in the
// panel's first frame.
void TestLoginPage::brandPanelOutlinesLookAsStroked()
{
    PanelAtRest rest;
    LoginBrandPanel *brand = rest.brand;
    // The frames after the first draw from the pictures.
    for (int i = 0; i < 10; ++i)
        rest.frameAfter(LoginBrandPanel::kAmbientFrameMs);
    const QImage copied = brand->grab().toImage();
    // A new size drops the pictures: the same moment stroked again.
    QResizeEvent resize(brand->size(), brand->size());
    QCoreApplication::sendEvent(brand, &resize);
    const QImage stroked = brand->grab().toImage();
    QCOMPARE(copied.size(), stroked.size());
    int differing = 0;
    for (int y = 0; y < copied.height(); ++y) {
        for (int x = 0; x < copied.width(); ++x) {
            const QColor a = copied.pixelColor(x, y);
            const QColor b = stroked.pixelColor(x, y);
            // The antialiased edge may round a level or three apart.
            if (qAbs(a.red() - b.red()) > 4 || qAbs(a.green() - b.green()) > 4 || qAbs(a.blue() - b.blue()) > 4)
                ++differing;
        }
    }
    QCOMPARE(differing, 0);
    // Not a blank panel either way: the outlines lighten the gradient.
    const auto outlines = brand->outlinesAt(brand->ambient()->currentValue().toDouble());
    const qreal ratio = copied.devicePixelRatio();
    const QPoint onIt = ((outlines[1].centre + QPointF(0, -outlines[1].radius)) * ratio).toPoint();
    const QPoint beside = onIt + QPoint(0, -8);
    QVERIFY(copied.pixelColor(onIt).lightness() > copied.pixelColor(beside).lightness());
}

// Minimised, the page neither types nor moves; restored, both go on from
// where they stood.
void TestLoginPage::minimisedPageStandsStill()
{
    Fixture f;
    LoginPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *brand = page.findChild<LoginBrandPanel *>(QStringLiteral("brandPanel"));
    QTRY_VERIFY(page.model()->typing().shownText().size() > 2);
    QTRY_VERIFY(brand->clock()->state() == QAbstractAnimation::Running);

    page.showMinimized();
    QTRY_VERIFY(!page.model()->typing().timer()->isActive());
    QCOMPARE(brand->clock()->state(), QAbstractAnimation::Paused);
    const QString typed = page.model()->typing().shownText();
    const qint64 stood = brand->clock()->elapsed();
    QTest::qWait(40);
    QCOMPARE(page.model()->typing().shownText(), typed);
    QCOMPARE(brand->clock()->elapsed(), stood);

    page.showNormal();
    QTRY_VERIFY(page.model()->typing().timer()->isActive());
    QTRY_COMPARE(brand->clock()->state(), QAbstractAnimation::Running);
    QVERIFY(page.model()->typing().shownText().startsWith(typed.left(typed.size() - 1)));
    QVERIFY(brand->clock()->elapsed() >= stood);
}

QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
