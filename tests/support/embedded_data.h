// The embedded default as a run has it, for service and page tests: local
// accounts (fast hashing), the database checked by the access policy for
// the operator enterprise (behind a decorator whose delays and refusals a
// test chooses), a folder of files (checked too when asked), a folder of
// images and the account services. Its backends are the run's while it
// lives.
#pragma once

#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/policed_storage.h"
#include "services/auth_service.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <memory>

struct EmbeddedData {
    enum class Files { Plain, Checked };

    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<PolicedDatabase> policed;
    std::unique_ptr<DatabaseDecorator> db;
    // Under t.dir's "storage"; folder is the folder store itself, checked
    // or not.
    std::unique_ptr<ObjectStorage> storage;
    FolderStorage *folder = nullptr;
    std::unique_ptr<FolderImageHost> images;
    std::unique_ptr<AuthService> auth;

    explicit EmbeddedData(const QString &operatorId, Files files = Files::Plain)
    {
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        policed = std::make_unique<PolicedDatabase>(*t.database, *accounts, operatorId);
        db = std::make_unique<DatabaseDecorator>(*policed);
        auto made = std::make_unique<FolderStorage>(t.dir.filePath(QStringLiteral("storage")), QStringLiteral("docs"));
        folder = made.get();
        if (files == Files::Checked)
            storage = std::make_unique<PolicedStorage>(std::move(made), *policed, *t.database);
        else
            storage = std::move(made);
        images = std::make_unique<FolderImageHost>(t.dir.filePath(QStringLiteral("images")), t.clock);
        t.backends.settings.operatorEnterpriseId = operatorId;
        t.backends.accounts = accounts.get();
        t.backends.database = db.get();
        t.backends.storage = storage.get();
        t.backends.images = images.get();
        t.backends.settings.operatorEnterpriseId = operatorId;
        auth = std::make_unique<AuthService>(t.backends);
    }
    EmbeddedData(const EmbeddedData &) = delete;
    ~EmbeddedData()
    {
        if (db)
            db->quietBeforeTeardown();
    }
    EmbeddedData &operator=(const EmbeddedData &) = delete;
};
