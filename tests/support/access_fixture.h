// A backend on which the access table's rows run through the services: the
// embedded default (checked database and folder store, local accounts), and
// wherever the peers run, the cloud's: the Firestore emulator loaded with
// firestore.rules (a project of its own per backend), the accounts emulator
// and a bucket of its own on s3rver. A row seeds the same records on each,
// signs in one of the table's accounts and asks one request.
#pragma once

#include "backends/backends.h"
#include "base/value.h"

#include <QString>

#include <memory>
#include <optional>

struct StoredDocument {
    QString collection;
    QString id;
    ValueMap data;
};

class AccessBackend {
public:
    virtual ~AccessBackend() = default;
    virtual QString name() const = 0;
    // The run's backends: the database, accounts and object store under
    // test, the settings naming the operator enterprise.
    virtual Backends &backends() = 0;
    // Writes and reads documents past the access rules, as an administrator
    // does; peek gives one answer per document asked, in order.
    virtual void seed(const QList<StoredDocument> &documents) = 0;
    virtual QList<std::optional<ValueMap>> peek(const QList<std::pair<QString, QString>> &documents) = 0;
    // Stores a file, and tells whether one is stored, past the access rules.
    virtual void seedFile(const QString &key, const QByteArray &bytes) = 0;
    virtual bool fileStored(const QString &key) = 0;
    // Makes a login (nobody signed in afterwards) and gives its id.
    virtual QString createLogin(const QString &email, const QString &password) = 0;
    virtual void signIn(const QString &email, const QString &password) = 0;
    // The login of email proves its address, as its mailbox's owner does
    // (nobody signed in afterwards; its next sign-in holds the proof).
    virtual void proveEmail(const QString &email, const QString &password) = 0;
    virtual void signOut() = 0;
    // True where the backend is the cloud's rules: the rows that state a
    // limit of the rules answer otherwise there.
    virtual bool rules() const = 0;
};

// The embedded default over a temporary folder, with operatorId as the
// installation's operator enterprise.
std::unique_ptr<AccessBackend> makeEmbeddedAccessBackend(const QString &operatorId);

// The cloud backends on the local peers; empty when one is missing.
QString cloudAccessBackendMissing();
std::unique_ptr<AccessBackend> makeCloudAccessBackend(const QString &operatorId);
