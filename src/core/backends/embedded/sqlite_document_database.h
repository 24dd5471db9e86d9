// The embedded document database: every document of every collection in one
// SQLite table, its fields stored in the compact binary form, with an index
// table of top-level scalar fields and array elements for the filters of
// queries. Writes bump a version number that transactions check at commit.
// Every reading and writing of the file, decoding included, runs on the
// store's thread; the members below marked so are used only there.
#pragma once

#include "backends/document_database.h"
#include "backends/embedded/embedded_store.h"

class SqliteDocumentDatabase : public DocumentDatabase {
public:
    explicit SqliteDocumentDatabase(EmbeddedStore &store);
    // Waits for the work it has queued on the store's thread.
    ~SqliteDocumentDatabase() override;

    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString collection, QStringList ids) override;
    QCoro::Task<void> set(QString collection, QString id, ValueMap data, bool merge = false) override;
    QCoro::Task<void> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<void> remove(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> query(Query query) override;
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override;
    // This database checks nobody's rights: every login reads and writes
    // the same documents through it.
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &login) override;

    // How many times a transaction body may run before "aborted".
    static constexpr int kTransactionAttempts = 5;

private:
    friend class SqliteTransaction;

    struct Stored {
        bool exists = false;
        qint64 version = 0;
        ValueMap data;
    };

    // On the store's thread.
    Stored load(const QString &collection, const QString &id, bool withData = true);
    // Writes inside an open SQL transaction.
    void write(const QString &collection, const QString &id, const ValueMap &data);
    void erase(const QString &collection, const QString &id);
    QList<DocumentSnapshot> candidates(const Query &query);
    QList<DocumentSnapshot> answer(const Query &query);

    EmbeddedStore &m_store;
    qint64 m_lastVersion = 0; // on the store's thread
};

// Orders stored values as Cloud Firestore does: null, booleans, numbers,
// timestamps, texts, lists, maps; within a kind by value.
int compareStoredValues(const Value &a, const Value &b);
