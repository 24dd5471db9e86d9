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
#include "backends/website_host.h"

#include <memory>
#include <optional>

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
    // The first password of the logins made for founders and partners when
    // the installation sets one ([accounts] initialPassword); empty: each
    // such login gets a random one of its own.
    QString initialPassword() const { return settings.initialPassword; }

    // The program's own website worker: on the embedded default when the
    // installation names no worker address; null otherwise.
    WebsiteHost *websiteHost = nullptr;
    // The website worker the client speaks to: the installation's address,
    // else the program's own worker (started by this call); empty: none.
    QString websiteWorkerBaseUrl() const;
    // The publishing and hosting default domains: the settings, or
    // "localhost" when the program's own worker serves and they are empty.
    QString publishingDomain() const;
    QString hostingDefaultDomain() const;
    // A site's address on the hosting default domain where it opens: with
    // the program's own worker, its local address; otherwise unchanged.
    QString siteAddress(const QString &address) const;
    // Where the program's own worker serves a site, by the site's id: the
    // address it answers at ("http://<site id>.localhost:<port>/"); none
    // where no such worker runs and a site opens at its hosting and public
    // addresses.
    std::optional<QString> localSiteAddress(const QString &siteId) const;
};
