// A document database that passes everything to another one, after an
// optional delay and with optional refusals: for tests of time limits, of
// results that arrive out of order, and of refusals. A login made apart
// writes straight to the database underneath, with its checks.
#pragma once

#include "backends/forwarding_database.h"
#include "base/failure.h"
#include "support/event_drain.h"

#include <QCoroTimer>
#include <QDebug>
#include <QTest>

#include <chrono>
#include <functional>

class DatabaseDecorator : public ForwardingDatabase {
public:
    using ForwardingDatabase::ForwardingDatabase;

    // Milliseconds to wait before each operation on a collection (0: none).
    std::function<int(const QString &collection)> delayFor = [](const QString &) { return 0; };
    // A failure to raise for an operation on a collection, or none.
    std::function<std::optional<Failure>(const QString &collection)> refusalFor = [](const QString &) {
        return std::optional<Failure>();
    };

    // A failure to raise once a transaction has been written, as when its
    // answer is lost on the way back, or none.
    std::function<std::optional<Failure>()> lostAnswer = [] { return std::optional<Failure>(); };

    // How many operations are in their delay now.
    int delayed() const { return m_delayed; }
    // Waits until no operation is under way (in its delay or in the inner
    // database) and what the last ones left to the event loop has run;
    // false when one is still under way after ms. A fixture calls it before
    // the services above go: an operation a test left behind (a check past
    // its time limit) must not resume into them.
    bool waitQuiet(int ms = 5000)
    {
        for (int round = 0; round < 10; ++round) {
            if (!QTest::qWaitFor([this] { return m_running == 0; }, ms))
                return false;
            drainEvents();
            if (m_running == 0)
                return true;
        }
        return false;
    }
    // waitQuiet for a fixture's destructor, said in the log when it gives up.
    void quietBeforeTeardown()
    {
        if (!waitQuiet())
            qWarning() << "a database operation outlives its test";
    }

    QCoro::Task<DocumentSnapshot> get(QString c, QString id) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_return co_await inner().get(c, id);
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString c, QStringList ids) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_return co_await inner().getAll(c, ids);
    }
    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_await inner().set(c, id, data, merge);
    }
    QCoro::Task<void> update(QString c, QString id, ValueMap fields) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_await inner().update(c, id, fields);
    }
    QCoro::Task<QString> add(QString c, ValueMap data) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_return co_await inner().add(c, data);
    }
    QCoro::Task<void> remove(QString c, QString id) override
    {
        const UnderWay underWay(m_running);
        co_await before(c);
        co_await inner().remove(c, id);
    }
    QCoro::Task<QList<DocumentSnapshot>> query(Query q) override
    {
        const UnderWay underWay(m_running);
        co_await before(q.collection);
        co_return co_await inner().query(q);
    }
    // The transaction's reads wait and are refused as the plain ones are;
    // its writes are refused when their collection is.
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override
    {
        const UnderWay underWay(m_running);
        DatabaseDecorator *self = this;
        const std::function<QCoro::Task<void>(Transaction &)> checked =
            [self, body](Transaction &inner) -> QCoro::Task<void> {
            Checked tx(*self, inner);
            co_await body(tx);
        };
        co_await inner().runTransaction(checked);
        if (const auto lost = lostAnswer())
            throw *lost;
    }

private:
    // Counts an operation from its start to its end, failures included.
    class UnderWay {
    public:
        explicit UnderWay(int &count) : m_count(count) { ++m_count; }
        ~UnderWay() { --m_count; }
        UnderWay(const UnderWay &) = delete;
        UnderWay &operator=(const UnderWay &) = delete;

    private:
        int &m_count;
    };

    class Checked : public Transaction {
    public:
        Checked(DatabaseDecorator &d, Transaction &inner) : m_d(d), m_tx(inner) {}
        QCoro::Task<DocumentSnapshot> get(const QString &collection, const QString &id) override
        {
            const QString c = collection;
            const QString key = id;
            co_await m_d.before(c);
            co_return co_await m_tx.get(c, key);
        }
        void set(const QString &collection, const QString &id, const ValueMap &data) override
        {
            refuse(collection);
            m_tx.set(collection, id, data);
        }
        void update(const QString &collection, const QString &id, const ValueMap &fields) override
        {
            refuse(collection);
            m_tx.update(collection, id, fields);
        }

    private:
        void refuse(const QString &collection)
        {
            if (const auto refusal = m_d.refusalFor(collection))
                throw *refusal;
        }
        DatabaseDecorator &m_d;
        Transaction &m_tx;
    };

    QCoro::Task<void> before(const QString &collection)
    {
        const int ms = delayFor(collection);
        if (ms > 0) {
            ++m_delayed;
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
            --m_delayed;
        }
        if (const auto refusal = refusalFor(collection))
            throw *refusal;
    }

    int m_delayed = 0;
    int m_running = 0;
};
