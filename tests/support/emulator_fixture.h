// The cloud backends against the local emulators: the Firebase
// Authentication emulator (BV_TEST_AUTH_EMULATOR=host:port) and the
// Firestore emulator (BV_TEST_FIRESTORE_EMULATOR=host:port), both started by
// scripts/test-peers. Each EmulatorProject is a project of its own on the
// Firestore emulator, loaded with the repository's firestore.rules for the
// operator enterprise it is given, so tests never see each other's data.
// Records are seeded with the emulator's administrator access, which passes
// the rules; each account gets the program's own services, signed in to the
// accounts emulator.
#pragma once

#include "backends/cloud/firebase_accounts.h"
#include "backends/cloud/firestore_emulator.h"
#include "backends/cloud/firestore_rest_database.h"
#include "backends/cloud/token_store.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "support/test_backends.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

namespace emulators {
QString authHost();
QString firestoreHost();
// Empty when both emulators are configured, else why the test skips.
QString missing();
} // namespace emulators

// Skips the calling test function when an emulator is missing.
#define REQUIRE_EMULATORS()                                                                                            \
    do {                                                                                                               \
        if (!emulators::missing().isEmpty())                                                                           \
            QSKIP(qPrintable(emulators::missing()));                                                                   \
    } while (false)

// One login and the services of a run signed in with it.
struct CloudAccount {
    QString email;
    QString password;
    QString uid;
    std::unique_ptr<FileTokenStore> tokens;
    std::unique_ptr<FirebaseAccounts> accounts;
    std::unique_ptr<FirestoreRestDatabase> database;
    Backends backends;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<FirestoreService> firestore;
    std::unique_ptr<NotificationService> messages;
    std::unique_ptr<ApplicationConfigService> applications;
};

class EmulatorProject {
public:
    // A new project whose rules name operatorEnterpriseId as the operator's
    // enterprise. Raises Failure when the rules cannot be loaded.
    explicit EmulatorProject(const QString &operatorEnterpriseId);
    ~EmulatorProject();

    const QString &projectId() const { return m_settings.projectId; }
    // The settings of a run against both emulators (the operator enterprise
    // included).
    const InstallationSettings &settings() const { return m_settings; }

    // The database with the administrator's access.
    FirestoreRestDatabase &admin() { return *m_admin; }

    // A new login (an address of its own made from name) signed in, with its
    // services; the same object for the same name afterwards.
    CloudAccount &signUp(const QString &name);
    CloudAccount &account(const QString &name) { return *m_accounts.at(name); }

    // The repository's firestore.rules with operatorEnterpriseId as the
    // operator's enterprise.
    static QString rulesFor(const QString &operatorEnterpriseId);

private:
    QTemporaryDir m_dir;
    InstallationSettings m_settings;
    firestore_emulator::AdministratorAccounts m_adminAccounts;
    std::unique_ptr<FirestoreRestDatabase> m_admin;
    std::map<QString, std::unique_ptr<CloudAccount>> m_accounts;
};
