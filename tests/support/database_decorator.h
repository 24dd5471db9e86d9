// A document database that passes everything to another one, after an
// optional delay and with optional refusals: for tests of time limits, of
// results that arrive out of order, and of refusals.
#pragma once

#include "backends/document_database.h"
#include "base/failure.h"

#include <QCoroTimer>

#include <chrono>
#include <functional>

class DatabaseDecorator : public DocumentDatabase {
public:
    explicit DatabaseDecorator(DocumentDatabase &inner) : m_inner(inner) {}

    // Milliseconds to wait before each operation on a collection (0: none).
    std::function<int(const QString &collection)> delayFor = [](const QString &) { return 0; };
    // A failure to raise for an operation on a collection, or none.
    std::function<std::optional<Failure>(const QString &collection)> refusalFor = [](const QString &) {
        return std::optional<Failure>();
    };

    QCoro::Task<DocumentSnapshot> get(QString c, QString id) override
    {
        co_await before(c);
        co_return co_await m_inner.get(c, id);
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString c, QStringList ids) override
    {
        co_await before(c);
        co_return co_await m_inner.getAll(c, ids);
    }
    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        co_await before(c);
        co_await m_inner.set(c, id, data, merge);
    }
    QCoro::Task<void> update(QString c, QString id, ValueMap fields) override
    {
        co_await before(c);
        co_await m_inner.update(c, id, fields);
    }
    QCoro::Task<QString> add(QString c, ValueMap data) override
    {
        co_await before(c);
        co_return co_await m_inner.add(c, data);
    }
    QCoro::Task<void> remove(QString c, QString id) override
    {
        co_await before(c);
        co_await m_inner.remove(c, id);
    }
    QCoro::Task<QList<DocumentSnapshot>> query(Query q) override
    {
        co_await before(q.collection);
        co_return co_await m_inner.query(q);
    }
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override
    {
        co_await m_inner.runTransaction(body);
    }

private:
    QCoro::Task<void> before(const QString &collection)
    {
        const int ms = delayFor(collection);
        if (ms > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        if (const auto refusal = refusalFor(collection))
            throw *refusal;
    }

    DocumentDatabase &m_inner;
};
