/*
 * Keeps documents in SQLite: each is an encoded blob in documents with a version number, and
 * document_fields holds a row per scalar field, and per scalar element of a list field under its
 * name with "[]", for equality and array lookups. Every public operation runs as one piece of work
 * on the store's thread, writes inside begin and commit with a rollback on any exception. A query
 * narrows its rows by the first filter the index can serve, rechecks every filter on the decoded
 * data, then sorts and limits. A transaction buffers its writes and commits only if each document
 * it read keeps the version it saw.
 */
#include "backends/embedded/sqlite_document_database.h"

#include "backends/forwarding_database.h"
#include "base/failure.h"
#include "base/heap_settings.h"
#include "base/value_codec.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

// The text under which a scalar value is indexed; numbers by value so that
// 5 and 5.0 match. Lists, maps and timestamps are not indexed as scalars.
std::optional<QString> indexText(const Value &v)
{
    switch (v.kind()) {
    // Each kind has its own prefix, so values of different kinds never share an index text: the
    // text "b1" is indexed as "sb1", the value true as "b1".
    case Value::Kind::Null: return QStringLiteral("z");
    case Value::Kind::Bool: return v.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    case Value::Kind::Int:
    case Value::Kind::Double: {
        const double d = v.toNumber();
        if (std::isnan(d))
            return QStringLiteral("nnan");
        // Seventeen significant digits keep distinct doubles apart, while the Int 5 and the Double
        // 5.0 both give "n5".
        return QStringLiteral("n") + QString::number(d, 'g', 17);
    }
    case Value::Kind::Text: return QStringLiteral("s") + v.toText();
    // A timestamp, list or map gives no index text, so candidates skips such a filter when
    // choosing one to narrow by.
    default: return std::nullopt;
    }
}

// The order of kinds when sorting: null, bool, number, timestamp, text, list, map; Int and Double
// share a rank so that they compare by value.
int kindRank(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Bool: return 1;
    case Value::Kind::Int:
    case Value::Kind::Double: return 2;
    case Value::Kind::Timestamp: return 3;
    case Value::Kind::Text: return 4;
    case Value::Kind::List: return 5;
    case Value::Kind::Map: return 6;
    }
    return 7;
}

// A missing field never matches; Equal compares the whole value, and the other operator needs the
// field to be a list containing the value, so a scalar field never satisfies it.
bool matches(const ValueMap &data, const QueryFilter &f)
{
    const Value *v = data.find(f.field);
    if (!v)
        return false;
    if (f.op == QueryFilter::Op::Equal)
        return *v == f.value;
    const ValueList *list = v->listIf();
    return list && list->contains(f.value);
}

[[noreturn]] void notFound(const QString &collection, const QString &id)
{
    throw Failure::database(QStringLiteral("not-found"),
                            QStringLiteral("Some requested document was not found: %1/%2").arg(collection, id));
}

} // namespace

// Orders two values first by kind rank, so any number sorts before any text, then within the kind;
// the result is always -1, 0 or 1.
int compareStoredValues(const Value &a, const Value &b)
{
    const int ra = kindRank(a), rb = kindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (a.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Bool: return int(a.toBool()) - int(b.toBool());
    case Value::Kind::Int:
    case Value::Kind::Double: {
        const double x = a.toNumber(), y = b.toNumber();
        // NaN is neither below nor above any number here, so it compares equal to all of them.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Value::Kind::Timestamp: {
        const Timestamp &x = a.toTimestamp(), &y = b.toTimestamp();
        if (x.seconds != y.seconds)
            return x.seconds < y.seconds ? -1 : 1;
        return x.nanoseconds < y.nanoseconds ? -1 : (x.nanoseconds > y.nanoseconds ? 1 : 0);
    }
    case Value::Kind::Text: {
        // Case-sensitive: "B" sorts before "a".
        const int c = a.textView().compare(b.textView(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Kind::List: {
        const ValueList &x = a.toList(), &y = b.toList();
        // Element by element; when one list is a prefix of the other the shorter comes first, so
        // [1, 2] sorts before [1, 2, 0].
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (const int c = compareStoredValues(x.at(i), y.at(i)))
                return c;
        }
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    case Value::Kind::Map: {
        const ValueMap &x = a.toMap(), &y = b.toMap();
        // Pairs are compared by position, the key at each index before its value.
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (const int c = QString::compare(x.keyAt(i), y.keyAt(i)))
                return c < 0 ? -1 : 1;
            if (const int c = compareStoredValues(x.valueAt(i), y.valueAt(i)))
                return c;
        }
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    }
    return 0;
}

// Reads go to the store at once and record the version seen; writes are only buffered, so a get
// inside the body does not see the body's own set or update.
class SqliteTransaction : public Transaction {
public:
    explicit SqliteTransaction(SqliteDocumentDatabase &db) : m_db(db) {}

    QCoro::Task<DocumentSnapshot> get(const QString &collection, const QString &id) override
    {
        const std::function<SqliteDocumentDatabase::Stored()> work = [this, collection, id] {
            return m_db.load(collection, id);
        };
        const auto stored = co_await m_db.m_store.run(work);
        // A missing document is recorded as version 0, so that its creation by another writer
        // before the commit shows up as a changed version.
        m_reads.append({collection, id, stored.exists ? stored.version : 0});
        co_return DocumentSnapshot{id, stored.exists, stored.data};
    }

    void set(const QString &collection, const QString &id, const ValueMap &data) override
    {
        m_writes.append({collection, id, data, false});
    }

    void update(const QString &collection, const QString &id, const ValueMap &fields) override
    {
        m_writes.append({collection, id, fields, true});
    }

    // Applies the writes when nothing read has changed; false when it has.
    // On the store's thread.
    bool commit()
    {
        EmbeddedStore &store = m_db.m_store;
        // The version checks and all the writes share one store transaction, so a write that
        // throws undoes the ones before it.
        store.begin();
        try {
            for (const Read &r : m_reads) {
                const auto now = m_db.load(r.collection, r.id, false);
                // E.g. a document read at version 7 and since written as 9: everything is rolled
                // back, and false makes runTransaction run the body again.
                if ((now.exists ? now.version : 0) != r.version) {
                    store.rollback();
                    return false;
                }
            }
            for (const Write &w : m_writes) {
                // An update merges its fields into the document as stored at commit time; a
                // missing one throws not-found, which the catch below rolls back and rethrows.
                if (w.isUpdate) {
                    auto stored = m_db.load(w.collection, w.id);
                    if (!stored.exists)
                        notFound(w.collection, w.id);
                    for (const auto &e : w.data)
                        stored.data.insert(e.first, e.second);
                    m_db.write(w.collection, w.id, stored.data);
                } else {
                    // A set replaces the whole document.
                    m_db.write(w.collection, w.id, w.data);
                }
            }
            store.commit();
            return true;
        } catch (...) {
            store.rollback();
            throw;
        }
    }

private:
    struct Read {
        QString collection, id;
        qint64 version;
    };
    struct Write {
        QString collection, id;
        ValueMap data;
        bool isUpdate;
    };
    SqliteDocumentDatabase &m_db;
    QList<Read> m_reads;
    QList<Write> m_writes;
};

// A login made apart gets the same documents through a ForwardingDatabase; nothing is checked at
// this level.
std::unique_ptr<DocumentDatabase> SqliteDocumentDatabase::actingAs(const ApartLogin &)
{
    return std::make_unique<ForwardingDatabase>(*this);
}

SqliteDocumentDatabase::SqliteDocumentDatabase(EmbeddedStore &store) : m_store(store)
{
    // Read on the store's thread before any work given later, without
    // waiting for it: a first start makes its database after the window
    // shows. A store that failed to open has no versions to read, and every
    // later work reports the failure.
    m_store.worker().queue([this] {
        try {
            QSqlQuery q = m_store.prepare(QStringLiteral("SELECT MAX(version) FROM documents"));
            m_store.exec(q);
            if (q.next())
                m_lastVersion = q.value(0).toLongLong();
        } catch (const std::exception &) {
        }
    });
}

SqliteDocumentDatabase::~SqliteDocumentDatabase()
{
    // Work still queued refers to this object: let it finish first.
    m_store.runAndWait<void>([] {});
}

SqliteDocumentDatabase::Stored SqliteDocumentDatabase::load(const QString &collection, const QString &id, bool withData)
{
    checkDocumentId(id); // every read and write of one document passes here
    QSqlQuery q =
        m_store.prepare(withData ? QStringLiteral("SELECT version, data FROM documents WHERE collection = ? AND id = ?")
                                 : QStringLiteral("SELECT version FROM documents WHERE collection = ? AND id = ?"));
    q.addBindValue(collection);
    q.addBindValue(id);
    m_store.exec(q);
    Stored s;
    if (q.next()) {
        s.exists = true;
        s.version = q.value(0).toLongLong();
        // Version-only loads skip decoding the blob.
        if (withData)
            s.data = codec::decode(q.value(1).toByteArray());
    }
    return s;
}

void SqliteDocumentDatabase::write(const QString &collection, const QString &id, const ValueMap &data)
{
    // The new version exceeds both the counter and the document's own version: a counter of 10 and
    // a stored version of 12 give 13.
    m_lastVersion = std::max(m_lastVersion + 1, load(collection, id, false).version + 1);
    QSqlQuery put = m_store.prepare(
        QStringLiteral("INSERT OR REPLACE INTO documents (collection, id, data, version) VALUES (?, ?, ?, ?)"));
    put.addBindValue(collection);
    put.addBindValue(id);
    put.addBindValue(codec::encode(data));
    put.addBindValue(m_lastVersion);
    m_store.exec(put);

    // Old index rows go first, so a field dropped from the document stops matching.
    QSqlQuery clear = m_store.prepare(QStringLiteral("DELETE FROM document_fields WHERE collection = ? AND id = ?"));
    clear.addBindValue(collection);
    clear.addBindValue(id);
    m_store.exec(clear);

    QVariantList cols, ids, fields, values;
    const auto addRow = [&](const QString &field, const QString &value) {
        cols << collection;
        ids << id;
        fields << field;
        values << value;
    };
    // E.g. {n: 5, tags: ["a", "a", [1]]} gives the row (n, "n5") and the row (tags[], "sa") twice;
    // the nested list and any map field give none.
    for (const auto &e : data) {
        if (const auto text = indexText(e.second)) {
            addRow(e.first, *text);
        } else if (const ValueList *list = e.second.listIf()) {
            for (const Value &element : *list) {
                if (const auto t = indexText(element))
                    addRow(e.first + QStringLiteral("[]"), *t);
            }
        }
    }
    if (!cols.isEmpty()) {
        QSqlQuery idx = m_store.prepare(
            QStringLiteral("INSERT INTO document_fields (collection, id, field, value) VALUES (?, ?, ?, ?)"));
        idx.addBindValue(cols);
        idx.addBindValue(ids);
        idx.addBindValue(fields);
        idx.addBindValue(values);
        if (!idx.execBatch())
            m_store.exec(idx); // reports the error
    }
}

// Deletes the document and its index rows; a missing document deletes nothing and is no error.
void SqliteDocumentDatabase::erase(const QString &collection, const QString &id)
{
    checkDocumentId(id);
    for (const char *sql : {"DELETE FROM documents WHERE collection = ? AND id = ?",
                            "DELETE FROM document_fields WHERE collection = ? AND id = ?"}) {
        QSqlQuery q = m_store.prepare(QLatin1String(sql));
        q.addBindValue(collection);
        q.addBindValue(id);
        m_store.exec(q);
    }
}

// Each operation runs as one piece of work on the store's thread; the
// caller resumes on a later turn of its event loop, as with a network
// backend.

QCoro::Task<DocumentSnapshot> SqliteDocumentDatabase::get(QString collection, QString id)
{
    // Runs on the store's thread; the id is put in the snapshot even when the document is missing.
    const std::function<DocumentSnapshot()> work = [this, collection, id] {
        const Stored s = load(collection, id);
        return DocumentSnapshot{id, s.exists, s.data};
    };
    co_return co_await m_store.run(work);
}

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentDatabase::getAll(QString collection, QStringList ids)
{
    const std::function<QList<DocumentSnapshot>()> work = [this, collection, ids] {
        QList<DocumentSnapshot> out;
        out.reserve(ids.size());
        // One snapshot per requested id, in the order given, missing ones with exists false.
        for (const QString &id : ids) {
            const Stored s = load(collection, id);
            out.append({id, s.exists, s.data});
        }
        return out;
    };
    co_return co_await m_store.run(work);
}

QCoro::Task<void> SqliteDocumentDatabase::set(QString collection, QString id, ValueMap data, bool merge)
{
    const std::function<void()> work = [this, collection, id, data, merge] {
        m_store.begin();
        try {
            // A merge overlays data on the fields stored now, inside the same store transaction,
            // so keys not in data are kept.
            if (merge) {
                Stored s = load(collection, id);
                for (const auto &e : data)
                    s.data.insert(e.first, e.second);
                write(collection, id, s.data);
            } else {
                write(collection, id, data);
            }
            m_store.commit();
        } catch (...) {
            m_store.rollback();
            throw;
        }
    };
    co_await m_store.run(work);
}

QCoro::Task<void> SqliteDocumentDatabase::update(QString collection, QString id, ValueMap fields)
{
    const std::function<void()> work = [this, collection, id, fields] {
        m_store.begin();
        try {
            Stored s = load(collection, id);
            // Unlike set, update never creates: a missing document throws not-found and the store
            // transaction is rolled back.
            if (!s.exists)
                notFound(collection, id);
            for (const auto &e : fields)
                s.data.insert(e.first, e.second);
            write(collection, id, s.data);
            m_store.commit();
        } catch (...) {
            m_store.rollback();
            throw;
        }
    };
    co_await m_store.run(work);
}

QCoro::Task<QString> SqliteDocumentDatabase::add(QString collection, ValueMap data)
{
    const std::function<QString()> work = [this, collection, data] {
        QString id;
        // Fresh ids are drawn until one is unused in this collection; the check runs before begin,
        // on the same thread.
        do {
            id = newDocumentId();
        } while (load(collection, id, false).exists);
        m_store.begin();
        try {
            write(collection, id, data);
            m_store.commit();
        } catch (...) {
            m_store.rollback();
            throw;
        }
        return id;
    };
    co_return co_await m_store.run(work);
}

QCoro::Task<void> SqliteDocumentDatabase::remove(QString collection, QString id)
{
    const std::function<void()> work = [this, collection, id] {
        m_store.begin();
        try {
            // No existence check: removing a missing document succeeds.
            erase(collection, id);
            m_store.commit();
        } catch (...) {
            m_store.rollback();
            throw;
        }
    };
    co_await m_store.run(work);
}

QList<DocumentSnapshot> SqliteDocumentDatabase::candidates(const Query &query)
{
    // The first filter that the index can serve narrows the documents read;
    // every filter is then checked on the decoded data.
    QSqlQuery q(m_store.db());
    bool narrowed = false;
    // Only an array may list the same element twice, and so give its
    // document twice (a field named with "[]" shares the rows of the
    // array of that name); any other field is indexed once.
    bool mayRepeat = false;
    for (const QueryFilter &f : query.filters) {
        const auto text = indexText(f.value);
        // A filter value without index text, such as a list or map, cannot narrow; the next filter
        // is tried.
        if (!text)
            continue;
        q = m_store.prepare(QStringLiteral(
            "SELECT d.id, d.data FROM document_fields f JOIN documents d ON d.collection = f.collection AND d.id = f.id"
            " WHERE f.collection = ? AND f.field = ? AND f.value = ?"));
        q.addBindValue(query.collection);
        // An array-contains filter looks up the element rows stored under the field name with
        // "[]".
        q.addBindValue(f.op == QueryFilter::Op::Equal ? f.field : f.field + QStringLiteral("[]"));
        q.addBindValue(*text);
        narrowed = true;
        // E.g. tags ["a", "a"] has two rows for "a", so the join gives its document twice; seen
        // drops the second.
        mayRepeat = f.op != QueryFilter::Op::Equal || f.field.endsWith(QLatin1String("[]"));
        break;
    }
    if (!narrowed) {
        // No filter can use the index: every document of the collection is read and filtered here.
        q = m_store.prepare(QStringLiteral("SELECT id, data FROM documents WHERE collection = ?"));
        q.addBindValue(query.collection);
    }
    q.setForwardOnly(true);
    m_store.exec(q);
    QList<DocumentSnapshot> out;
    QSet<QString> seen;
    codec::Decoder decoder;
    // The decoded documents take about two and a half times their stored
    // size (a partner of 24 payments: 2 kB stored, 5 kB decoded): their
    // pages are readied a step ahead of the decoder.
    constexpr qint64 kStep = 1 << 20;
    qint64 stored = 0, readied = 0;
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (mayRepeat) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        const QByteArray bytes = q.value(1).toByteArray();
        stored += bytes.size();
        // E.g. the first 2 kB document readies 1 MiB at once; the next step comes once about 419
        // kB have been read, since 419 kB times 2.5 passes 1 MiB.
        if (stored * 5 / 2 > readied) {
            heap::preparePages(kStep);
            readied += kStep;
        }
        // A damaged document is left out of the answer and logged; the
        // others still come back.
        DocumentSnapshot s{id, true, {}};
        try {
            s.data = decoder.decode(bytes);
        } catch (const Failure &e) {
            qWarning().noquote()
                << QStringLiteral("Damaged document %1/%2 left out: %3").arg(query.collection, id, e.message());
            continue;
        }
        // The index match says nothing of the other filters, so each one is checked here on the
        // decoded data.
        bool ok = true;
        for (const QueryFilter &f : query.filters) {
            if (!matches(s.data, f)) {
                ok = false;
                break;
            }
        }
        if (ok)
            out.append(std::move(s));
    }
    return out;
}

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentDatabase::query(Query query)
{
    const std::function<QList<DocumentSnapshot>()> work = [this, query] { return answer(query); };
    co_return co_await m_store.run(work);
}

QList<DocumentSnapshot> SqliteDocumentDatabase::answer(const Query &query)
{
    QList<DocumentSnapshot> docs = candidates(query);
    if (!query.orderByDescending.isEmpty()) {
        // Each document's ordered value is looked up once, not at every
        // comparison.
        const QString field = query.orderByDescending;
        std::vector<std::pair<const Value *, qsizetype>> keyed;
        keyed.reserve(size_t(docs.size()));
        for (qsizetype i = 0; i < docs.size(); ++i) {
            // Documents without the ordered field are left out of the answer, not put last.
            if (const Value *v = std::as_const(docs).at(i).data.find(field))
                keyed.emplace_back(v, i);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            const int c = compareStoredValues(*a.first, *b.first);
            // Descending by value, ties by id descending: values 3, 5, 5 under ids a, b, c come
            // out as c, b, a.
            return c != 0 ? c > 0 : docs.at(a.second).id > docs.at(b.second).id;
        });
        QList<DocumentSnapshot> sorted;
        sorted.reserve(qsizetype(keyed.size()));
        for (const auto &k : keyed)
            sorted.append(std::move(docs[k.second]));
        docs = std::move(sorted);
    } else {
        // Without an ordering, ascending by id, so the order does not depend on the order of
        // SQLite's rows.
        std::sort(docs.begin(), docs.end(),
                  [](const DocumentSnapshot &a, const DocumentSnapshot &b) { return a.id < b.id; });
    }
    // The limit applies after sorting; zero or less means no limit.
    if (query.limit > 0 && docs.size() > query.limit)
        docs.resize(query.limit);
    return docs;
}

QCoro::Task<void> SqliteDocumentDatabase::runTransaction(std::function<QCoro::Task<void>(Transaction &)> body)
{
    // Each attempt runs the body again with a new transaction, so the body must tolerate being run
    // more than once.
    for (int attempt = 0; attempt < kTransactionAttempts; ++attempt) {
        SqliteTransaction transaction(*this);
        co_await body(transaction);
        // The commit runs as one piece of work on the store's thread; the reference to the local
        // transaction holds because the work is awaited here.
        const std::function<bool()> commit = [&transaction] { return transaction.commit(); };
        if (co_await m_store.run(commit))
            co_return;
    }
    // Reached after kTransactionAttempts commits each found a changed read.
    throw Failure::database(QStringLiteral("aborted"),
                            QStringLiteral("Too much contention on these documents. Please try again."));
}
