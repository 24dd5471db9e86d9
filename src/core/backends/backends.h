// The backends that serve the services of a run: the document database, the
// accounts, the object store and the image host, with the installation
// settings and the clock. main() builds them once from the settings (the
// embedded default when no cloud project is configured); tests build their
// own over temporary folders.
#pragma once

#include "backends/accounts_backend.h"
#include "base/clock.h"
#include "backends/document_database.h"
#include "base/installation_settings.h"
#include "backends/object_storage.h"

#include <future>
#include <memory>

struct Backends {
    InstallationSettings settings;
    const Clock *clock = &Clock::system();
    DocumentDatabase *database = nullptr;
    // The embedded default's database without the signed-in account's
    // access rules, for the installation's own first-run check only (is
    // there any enterprise yet?); null on the cloud.
    DocumentDatabase *installationDatabase = nullptr;
    AccountsBackend *accounts = nullptr;
    ObjectStorage *storage = nullptr;
    ImageHost *images = nullptr;
    // The user's settings file, where the first run records the operator
    // enterprise; and, on the embedded default, the folder that receives
    // the password-reset messages (empty on the cloud).
    QString settingsFile;
    QString outboxDir;
    // On the first start of an embedded installation, the initial password
    // of new accounts while it is being written into the settings file
    // (empty when it could not be). Only the new accounts need it, well
    // after the start.
    std::shared_future<QString> initialPasswordSaved;
    // The initial password of new accounts: the settings', else the one
    // written at this first start (waiting for the writing); empty when
    // there is none.
    QString initialPassword() const
    {
        if (!settings.initialPassword.isEmpty() || !initialPasswordSaved.valid())
            return settings.initialPassword;
        return initialPasswordSaved.get();
    }

    // The backends of this run, used by the static storage operations.
    static Backends &current();
    static void setCurrent(Backends *backends);
};
