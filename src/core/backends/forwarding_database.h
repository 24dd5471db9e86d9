// A document database that passes every operation to another one, acting
// as another login included. A database that wraps another derives from it
// and overrides only what it changes: whatever it leaves goes to the
// database underneath, never to a default that does something else.
#pragma once

#include "backends/document_database.h"

class ForwardingDatabase : public DocumentDatabase {
public:
    explicit ForwardingDatabase(DocumentDatabase &inner) : m_inner(inner) {}

    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override
    {
        return m_inner.get(std::move(collection), std::move(id));
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString collection, QStringList ids) override
    {
        return m_inner.getAll(std::move(collection), std::move(ids));
    }
    QCoro::Task<void> set(QString collection, QString id, ValueMap data, bool merge = false) override
    {
        return m_inner.set(std::move(collection), std::move(id), std::move(data), merge);
    }
    QCoro::Task<void> update(QString collection, QString id, ValueMap fields) override
    {
        return m_inner.update(std::move(collection), std::move(id), std::move(fields));
    }
    QCoro::Task<QString> add(QString collection, ValueMap data) override
    {
        return m_inner.add(std::move(collection), std::move(data));
    }
    QCoro::Task<void> remove(QString collection, QString id) override
    {
        return m_inner.remove(std::move(collection), std::move(id));
    }
    QCoro::Task<QList<DocumentSnapshot>> query(Query query) override { return m_inner.query(std::move(query)); }
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override
    {
        return m_inner.runTransaction(std::move(body));
    }
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &login) override { return m_inner.actingAs(login); }

protected:
    // The database underneath.
    DocumentDatabase &inner() const { return m_inner; }

private:
    DocumentDatabase &m_inner;
};
