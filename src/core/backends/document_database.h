// The document database seam: collections of documents, each an ordered map
// of stored values under an id. The embedded default keeps them in SQLite;
// the cloud implementation speaks to Cloud Firestore. Every operation is a
// coroutine; failures are raised as Failure with Domain::Database and a code
// ("not-found", "permission-denied", "aborted", "unavailable", ...).
#pragma once

#include "base/value.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApartLogin;

struct DocumentSnapshot {
    QString id;
    bool exists = false;
    ValueMap data;
};

struct QueryFilter {
    enum class Op { Equal, ArrayContains };
    QString field;
    Op op = Op::Equal;
    Value value;
};

// A query on one collection: equality and array-contains filters on
// top-level fields, an optional descending order (documents without the
// ordered field are left out) and an optional limit.
struct Query {
    QString collection;
    QList<QueryFilter> filters;
    QString orderByDescending;
    int limit = 0; // 0: no limit

    explicit Query(QString c) : collection(std::move(c)) {}
    Query &where(const QString &field, const Value &value)
    {
        filters.append({field, QueryFilter::Op::Equal, value});
        return *this;
    }
    Query &whereArrayContains(const QString &field, const Value &value)
    {
        filters.append({field, QueryFilter::Op::ArrayContains, value});
        return *this;
    }
    Query &orderDescending(const QString &field)
    {
        orderByDescending = field;
        return *this;
    }
    Query &limitTo(int n)
    {
        limit = n;
        return *this;
    }
};

// Reads inside a transaction come first; writes are buffered and applied
// together at commit, and only if nothing read has changed meanwhile.
class Transaction {
public:
    virtual ~Transaction() = default;
    virtual QCoro::Task<DocumentSnapshot> get(const QString &collection, const QString &id) = 0;
    virtual void set(const QString &collection, const QString &id, const ValueMap &data) = 0;
    // Replaces the given top-level fields; the document must exist at commit.
    virtual void update(const QString &collection, const QString &id, const ValueMap &fields) = 0;
};

class DocumentDatabase {
public:
    virtual ~DocumentDatabase() = default;

    virtual QCoro::Task<DocumentSnapshot> get(QString collection, QString id) = 0;
    // Several documents of one collection at once, in the order asked.
    virtual QCoro::Task<QList<DocumentSnapshot>> getAll(QString collection, QStringList ids) = 0;
    // Writes the whole document, or with merge only the given top-level keys.
    virtual QCoro::Task<void> set(QString collection, QString id, ValueMap data, bool merge = false) = 0;
    // Replaces the given top-level fields; "not-found" when there is no
    // such document.
    virtual QCoro::Task<void> update(QString collection, QString id, ValueMap fields) = 0;
    // Adds a document under a new 20-character id and returns the id.
    virtual QCoro::Task<QString> add(QString collection, ValueMap data) = 0;
    virtual QCoro::Task<void> remove(QString collection, QString id) = 0;
    virtual QCoro::Task<QList<DocumentSnapshot>> query(Query query) = 0;
    // Runs body (reads, then writes) atomically, running it again when a
    // document it read changed before the commit; "aborted" after too many
    // attempts.
    virtual QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) = 0;

    // The same documents, read and written with the rights of a login made
    // apart (AccountsBackend::createLoginApart) instead of the signed-in
    // account's: what a new login writes of its own is checked as its own.
    // Null from a database that cannot act as another login: the caller
    // then writes nothing for it (never with the signed-in account's rights).
    // Every database says which it is; one that wraps another passes it on
    // (ForwardingDatabase).
    virtual std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &login) = 0;
};

// A new document id: 20 characters of letters and digits.
QString newDocumentId();

// Raises Failure (Domain::Database, "invalid-argument") for an id that
// would name another place than one document of its collection: an id
// holding "/" (a path into other collections) or an id "." or "..".
// Every backend checks the ids it is given before it reads or sends.
void checkDocumentId(const QString &id);
