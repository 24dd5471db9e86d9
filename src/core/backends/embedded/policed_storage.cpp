/*
 * Guards an object store with the access policy: put, putFile, download, remove and
 * openableAddress each await check first and reach the inner store only when it returns, so a
 * refusal leaves the store untouched. check takes the caller from the policed database's identity,
 * but reads enterprises and partner records through the raw database, so its own lookups are not
 * themselves policed. downloadAddress is handed straight to the inner store.
 */
#include "backends/embedded/policed_storage.h"

#include "backends/embedded/policed_database.h"
#include "base/failure.h"
#include "records/collections.h"

namespace {

std::optional<ValueMap> stored(const DocumentSnapshot &s)
{
    return s.exists ? std::optional<ValueMap>(s.data) : std::nullopt;
}

// True when some map in the enterprise's "documents" list has a non-empty text "url" whose object
// key is key; entries that are not maps, and a missing or non-list "documents", count as not kept.
bool keptByDocuments(const ValueMap &enterprise, const QString &key)
{
    const Value *v = enterprise.find(QStringLiteral("documents"));
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &e : *list) {
            const ValueMap *m = e.mapIf();
            const Value url = m ? m->value(QStringLiteral("url")) : Value();
            if (url.isText() && !url.toText().isEmpty() && objectKeyFromAddress(url.toText()) == key)
                return true;
        }
    }
    return false;
}

} // namespace

PolicedStorage::PolicedStorage(std::unique_ptr<ObjectStorage> inner, PolicedDatabase &policed, DocumentDatabase &raw)
    : m_inner(std::move(inner)), m_policed(policed), m_raw(raw)
{
}

Failure PolicedStorage::refusal()
{
    return Failure::storage(QStringLiteral("permission-denied"),
                            QStringLiteral("Missing or insufficient permissions."));
}

QCoro::Task<void> PolicedStorage::check(QString key, acl::FileRequest::Op op)
{
    const acl::Identity who = co_await m_policed.identity();
    const QString owner = acl::FileRequest::ownerIdOf(key);
    // Refused before any lookup: a caller not signed in, or a key from which no owner id can be
    // read.
    if (!who.signedIn() || owner.isEmpty())
        throw refusal();
    acl::FileRequest request;
    request.op = op;
    request.key = key;
    // Every holder the owner id may name, so that none takes over another's
    // folder.
    request.enterprise = stored(co_await m_raw.get(kEnterprises, owner));
    // Only an enterprise stored under the owner id can keep the file through its documents list.
    if (request.enterprise)
        request.keptByDocuments = keptByDocuments(*request.enterprise, key);
    request.partner = stored(co_await m_raw.get(kPartners, owner));
    // Staff and founder ids are unique only inside an enterprise, and a
    // member writes its own enterprise's list: every enterprise listing the
    // id has its say, not only the caller's.
    const Query everyEnterprise(kEnterprises);
    // A query without filters, so every enterprise is read on each check.
    const QList<DocumentSnapshot> enterprises = co_await m_raw.query(everyEnterprise);
    for (const DocumentSnapshot &e : enterprises) {
        if (acl::listsEmployee(e.data, owner))
            request.listing.insert(e.id, e.data);
    }
    if (!acl::AccessPolicy::allowsFile(who, request))
        throw refusal();
}

QCoro::Task<void> PolicedStorage::put(QString key, QByteArray data)
{
    co_await check(key, acl::FileRequest::Op::Put);
    co_await m_inner->put(key, data);
}

QCoro::Task<void> PolicedStorage::putFile(QString key, QString path)
{
    co_await check(key, acl::FileRequest::Op::Put);
    co_await m_inner->putFile(key, path);
}

QCoro::Task<void> PolicedStorage::download(QString key, QString path)
{
    co_await check(key, acl::FileRequest::Op::Read);
    co_await m_inner->download(key, path);
}

QCoro::Task<void> PolicedStorage::remove(QString key)
{
    co_await check(key, acl::FileRequest::Op::Remove);
    co_await m_inner->remove(key);
}

QCoro::Task<QString> PolicedStorage::downloadAddress(QString key) { co_return co_await m_inner->downloadAddress(key); }

QCoro::Task<QString> PolicedStorage::openableAddress(QString key)
{
    co_await check(key, acl::FileRequest::Op::Read);
    co_return co_await m_inner->openableAddress(key);
}
