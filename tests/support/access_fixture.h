// A backend on which the access table's rows run through the services: the
// embedded default (checked database and folder store, local accounts), and
// wherever a peer offers one, the cloud's document database loaded with
// firestore.rules and its accounts. A row seeds the same records on each,
// signs in one of the table's accounts and asks one request.
#pragma once

#include "backends/backends.h"
#include "base/value.h"

#include <QString>

#include <memory>
#include <optional>

class AccessBackend {
public:
    virtual ~AccessBackend() = default;
    virtual QString name() const = 0;
    // The run's backends: the database, accounts and object store under
    // test, the settings naming the operator enterprise.
    virtual Backends &backends() = 0;
    // Writes and reads a document past the access rules, as an
    // administrator does.
    virtual void seed(const QString &collection, const QString &id, const ValueMap &data) = 0;
    virtual std::optional<ValueMap> peek(const QString &collection, const QString &id) = 0;
    // Makes a login (nobody signed in afterwards) and gives its id.
    virtual QString createLogin(const QString &email, const QString &password) = 0;
    virtual void signIn(const QString &email, const QString &password) = 0;
    virtual void signOut() = 0;
    // True where the backend is the cloud's rules: the rows that state a
    // limit of the rules answer otherwise there.
    virtual bool rules() const = 0;
};

// The embedded default over a temporary folder, with operatorId as the
// installation's operator enterprise.
std::unique_ptr<AccessBackend> makeEmbeddedAccessBackend(const QString &operatorId);
