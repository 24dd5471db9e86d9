/*
 * Builds per-test projects on the Firestore and Authentication emulators and the logins inside
 * them. The constructor fills the run settings from the two emulator addresses, loads the rules
 * for the operator enterprise into a fresh project and only then makes the administrator database.
 * signUp makes a login whose token file lives in the project's temporary folder, lets the accounts
 * settle, signs up and wires the services onto the new backends. The project keeps each account by
 * name and owns it.
 */
#include "support/emulator_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QUuid>

namespace emulators {

QString authHost() { return qEnvironmentVariable("BV_TEST_AUTH_EMULATOR"); }
QString firestoreHost() { return qEnvironmentVariable("BV_TEST_FIRESTORE_EMULATOR"); }

// Firestore is checked first, so when both variables are unset the text names only the Firestore
// one; an empty text means both are set.
QString missing()
{
    if (firestoreHost().isEmpty())
        return QStringLiteral("BV_TEST_FIRESTORE_EMULATOR is not set (scripts/test-peers starts the Firestore emulator "
                              "where google-cloud-cli-firestore-emulator is installed)");
    if (authHost().isEmpty())
        return QStringLiteral("BV_TEST_AUTH_EMULATOR is not set");
    return {};
}

} // namespace emulators

namespace {

// The first 12 hex digits of a fresh UUID written without braces or dashes, enough to keep names
// apart between projects and runs.
QString shortUnique() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

} // namespace

// Reads the whole rules file as UTF-8; a file that cannot be opened raises a Failure naming it,
// which the constructor lets through.
QString EmulatorProject::rulesFor(const QString &operatorEnterpriseId)
{
    QFile file(QStringLiteral(BV_FIRESTORE_RULES));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read %1").arg(file.fileName()));
    return firestore_emulator::rulesFor(QString::fromUtf8(file.readAll()), operatorEnterpriseId);
}

EmulatorProject::EmulatorProject(const QString &operatorEnterpriseId)
{
    // A fresh project id for each EmulatorProject, so no two share data on the emulator.
    m_settings.projectId = QStringLiteral("demo-bv-") + shortUnique().toLower();
    m_settings.apiKey = QStringLiteral("test-api-key-not-secret");
    m_settings.appId = QStringLiteral("1:0:web:0");
    m_settings.messagingSenderId = QStringLiteral("0");
    m_settings.firestoreBaseUrl = QStringLiteral("http://%1").arg(emulators::firestoreHost());
    // The accounts emulator serves both the identity toolkit and the secure token paths under its
    // one host.
    m_settings.authBaseUrl = QStringLiteral("http://%1/identitytoolkit.googleapis.com").arg(emulators::authHost());
    m_settings.secureTokenBaseUrl = QStringLiteral("http://%1/securetoken.googleapis.com").arg(emulators::authHost());
    m_settings.requestTimeoutMs = 20000;
    m_settings.operatorEnterpriseId = operatorEnterpriseId;
    m_settings.initialPassword = QStringLiteral("48213570");
    // Blocks until the rules are loaded; a failure here leaves no object made and no administrator
    // database.
    await(firestore_emulator::loadRules(m_settings.firestoreBaseUrl, m_settings.projectId,
                                        rulesFor(operatorEnterpriseId)));
    m_admin = std::make_unique<FirestoreRestDatabase>(m_settings, m_adminAccounts);
}

EmulatorProject::~EmulatorProject() = default;

CloudAccount &EmulatorProject::signUp(const QString &name)
{
    auto account = std::make_unique<CloudAccount>();
    account->email = QStringLiteral("%1-%2@brivane.test").arg(name, shortUnique());
    account->password = QStringLiteral("Secret-") + shortUnique();
    account->tokens = std::make_unique<FileTokenStore>(m_dir.filePath(name + QStringLiteral(".token")));
    // tokens is declared before accounts in CloudAccount, so it is destroyed after the accounts
    // that use it.
    account->accounts = std::make_unique<FirebaseAccounts>(m_settings, *account->tokens);
    {
        // The accounts first look for a remembered session (there is none).
        QSignalSpy started(account->accounts.get(), &AccountsBackend::authStateChanged);
        started.wait(2000);
    }
    await(account->accounts->signUp(account->email, account->password));
    // After a successful signUp the accounts are taken to have a current user.
    account->uid = account->accounts->currentUser()->uid;
    account->database = std::make_unique<FirestoreRestDatabase>(m_settings, *account->accounts);
    account->backends.settings = m_settings;
    account->backends.database = account->database.get();
    account->backends.accounts = account->accounts.get();
    // The services are made only once backends holds the settings, database and accounts.
    account->auth = std::make_unique<AuthService>(account->backends);
    account->firestore = std::make_unique<FirestoreService>(account->backends);
    account->messages = std::make_unique<NotificationService>(account->backends);
    account->applications = std::make_unique<ApplicationConfigService>(account->backends);
    // The reference is taken before the move; the map keeps the object at the same address, so it
    // stays valid while the project holds that entry.
    CloudAccount &out = *account;
    m_accounts[name] = std::move(account);
    return out;
}
