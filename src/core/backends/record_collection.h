// How the data service reads and writes a collection of records over the
// document database, the same way for every record type: read a query,
// create, update, modify (a change of the stored record in one transaction)
// and delete. A collection is a RecordKind: its name, the words of its
// failure texts ("Failed to get partners: ", "Failed to update partner: ")
// and its conversions; a new collection is one RecordKind and one line for
// each call. Lists are converted on the given worker thread; a document
// that does not convert is left out of the records and logged, so that the
// rest still shows, and handed back apart to a caller that lists it.
#pragma once

#include "backends/document_database.h"
#include "base/clock.h"
#include "base/failure.h"
#include "base/heap_settings.h"
#include "base/text.h"
#include "base/worker_thread.h"

#include <QCoroTask>
#include <QDebug>

#include <algorithm>
#include <functional>

template <typename T>
struct RecordKind {
    QString collection;
    QString one;  // "partner"
    QString many; // "partners"
    std::function<T(const ValueMap &data, const QString &id, const Clock &clock)> fromStored;
    // The stored form written over the stored document, which it may keep
    // fields of; an update then reads the stored document in a transaction.
    // Without it, a record is written as its toMap().
    std::function<ValueMap(const T &record, const DocumentSnapshot &stored)> storedOver;

    Failure failure(const char *verb, const QString &what, const std::exception &e) const
    {
        return Failure(QStringLiteral("Failed to %1 %2: ").arg(QLatin1String(verb), what) + errorText(e));
    }
    ValueMap written(const T &record, const DocumentSnapshot &stored) const
    {
        return storedOver ? storedOver(record, stored) : record.toMap();
    }
};

namespace records_io {

// What a read gives: the records that convert, in order, and the stored
// documents that do not, in the same order.
template <typename T>
struct ReadRecords {
    QList<T> records;
    QList<DocumentSnapshot> leftOut;
};

// Converts each document on worker; the documents, held by the work, are
// released there after the list has gone back to the caller.
template <typename T>
QCoro::Task<ReadRecords<T>> convertAll(WorkerThread &worker, QList<DocumentSnapshot> docs, QString collection,
                                       std::function<T(const DocumentSnapshot &)> convert)
{
    std::function<ReadRecords<T>()> work = [docs = std::move(docs), collection, convert]() mutable {
        ReadRecords<T> out;
        heap::preparePages(docs.size() * qsizetype(sizeof(T)));
        out.records.reserve(docs.size());
        for (const DocumentSnapshot &d : std::as_const(docs)) {
            try {
                out.records.append(convert(d));
            } catch (const std::exception &e) {
                qWarning().noquote()
                    << QStringLiteral("Malformed document %1/%2 left out: %3").arg(collection, d.id, errorText(e));
                out.leftOut.append(d);
            }
        }
        return out;
    };
    co_return co_await worker.run(std::move(work));
}

// The records the query finds, in the database's order, or sorted with
// before when it is given (on the stored documents, before conversion),
// with the documents that do not convert apart.
template <typename T>
QCoro::Task<ReadRecords<T>>
readQueryWhole(DocumentDatabase &db, WorkerThread &worker, const Clock &clock, const RecordKind<T> &kind, Query query,
               std::function<bool(const DocumentSnapshot &, const DocumentSnapshot &)> before = {})
{
    QList<DocumentSnapshot> docs;
    try {
        docs = co_await db.query(query);
    } catch (const std::exception &e) {
        throw kind.failure("get", kind.many, e);
    }
    if (before)
        std::stable_sort(docs.begin(), docs.end(), before);
    const Clock *at = &clock;
    const RecordKind<T> *k = &kind;
    const std::function<T(const DocumentSnapshot &)> convert = [k, at](const DocumentSnapshot &d) {
        return k->fromStored(d.data, d.id, *at);
    };
    co_return co_await convertAll<T>(worker, std::move(docs), kind.collection, convert);
}

// The same, the records alone.
template <typename T>
QCoro::Task<QList<T>> readQuery(DocumentDatabase &db, WorkerThread &worker, const Clock &clock,
                                const RecordKind<T> &kind, Query query,
                                std::function<bool(const DocumentSnapshot &, const DocumentSnapshot &)> before = {})
{
    auto reading = readQueryWhole(db, worker, clock, kind, std::move(query), std::move(before));
    ReadRecords<T> read = co_await std::move(reading);
    co_return std::move(read.records);
}

template <typename T>
QCoro::Task<QString> create(DocumentDatabase &db, const RecordKind<T> &kind, T record)
{
    try {
        const ValueMap fields = record.toMap();
        co_return co_await db.add(kind.collection, fields);
    } catch (const std::exception &e) {
        throw kind.failure("create", kind.one, e);
    }
}

template <typename T>
QCoro::Task<void> update(DocumentDatabase &db, const RecordKind<T> &kind, T record)
{
    try {
        if (!kind.storedOver) {
            const ValueMap fields = record.toMap();
            co_await db.update(kind.collection, record.id, fields);
            co_return;
        }
        const RecordKind<T> *k = &kind;
        const std::function<QCoro::Task<void>(Transaction &)> body = [k, record](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot stored = co_await tx.get(k->collection, record.id);
            tx.update(k->collection, record.id, k->written(record, stored));
        };
        co_await db.runTransaction(body);
    } catch (const std::exception &e) {
        throw kind.failure("update", kind.one, e);
    }
}

template <typename T>
QCoro::Task<void> modify(DocumentDatabase &db, const Clock &clock, const RecordKind<T> &kind, QString id,
                         std::function<T(T)> change)
{
    try {
        const RecordKind<T> *k = &kind;
        const Clock *at = &clock;
        const std::function<QCoro::Task<void>(Transaction &)> body = [k, at, id,
                                                                      change](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot stored = co_await tx.get(k->collection, id);
            if (!stored.exists)
                throw Failure::database(
                    QStringLiteral("not-found"),
                    QStringLiteral("Some requested document was not found: %1/%2").arg(k->collection, id));
            const T changed = change(k->fromStored(stored.data, id, *at));
            tx.update(k->collection, id, k->written(changed, stored));
        };
        co_await db.runTransaction(body);
    } catch (const std::exception &e) {
        throw kind.failure("update", kind.one, e);
    }
}

template <typename T>
QCoro::Task<void> remove(DocumentDatabase &db, const RecordKind<T> &kind, QString id)
{
    try {
        co_await db.remove(kind.collection, id);
    } catch (const std::exception &e) {
        throw kind.failure("delete", kind.one, e);
    }
}

} // namespace records_io
