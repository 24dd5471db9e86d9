// A run of the embedded default in a temporary data folder, opened from the
// installation settings as the program opens it (no worker address: the
// program's own website worker serves), with local logins that each own an
// enterprise and sign in. For the tests that talk to that worker as the
// website client does.
#pragma once

#include "backends/embedded/local_website_worker.h"
#include "services/app_services.h"
#include "support/test_backends.h"

#include <QTemporaryDir>

#include <memory>

class LocalWorkerFixture {
public:
    static const QString kPassword;

    // Extra settings before the services open (a hosting domain, ...).
    explicit LocalWorkerFixture(const InstallationSettings &extra = {});
    // On a data folder a run left (another process's): it stays.
    explicit LocalWorkerFixture(const QString &folder);
    ~LocalWorkerFixture();

    Backends &backends() { return m_services->backends(); }
    AppServices &services() { return *m_services; }
    LocalWebsiteWorker &worker();
    QString dataDir() const { return m_settings.embeddedDataDir; }

    // A login that owns a new enterprise (its profile a partner's), made
    // past the access rules; nobody signs in. Returns the enterprise id.
    QString addEnterprise(const QString &email, const QString &name, const ValueMap &extra = {});
    // Writes or reads a document past the access rules.
    void seed(const QString &collection, const QString &id, const ValueMap &data);
    ValueMap peek(const QString &collection, const QString &id);
    // A picture in the image host's folder; its stored address.
    QString storePicture(const QByteArray &bytes);

    void signIn(const QString &email);
    void signOut();
    // The signed-in account's current identity token.
    QString token();

    // Closes the services (the folder is free for another run), and opens
    // them again on the same folder.
    void close();
    void reopen();

private:
    void open();

    QTemporaryDir m_dir{dataFolderTemplate()};
    InstallationSettings m_settings;
    std::unique_ptr<AppServices> m_services;
    int m_logins = 0;
};
