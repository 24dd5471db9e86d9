// The embedded document database: document writes, queries, transactions and
// the checks made when its data file is opened.
#include "support/test_backends.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

namespace {

// The process has a mount namespace of its own (see main).
bool privateMounts = false;

// A query as a row of a table (Query itself has no default value).
struct QueryCase {
    Query query{QString()};
};

QStringList idsOf(const QList<DocumentSnapshot> &docs)
{
    QStringList ids;
    for (const DocumentSnapshot &d : docs)
        ids.append(d.id);
    return ids;
}

// The code of the Failure that run raises, or "none".
template <typename F>
QString failureCode(F run)
{
    try {
        run();
    } catch (const Failure &f) {
        return f.code();
    }
    return QStringLiteral("none");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs statements on an SQLite file through a connection of its own, as
// another program (or an earlier version of this one) would.
void runSql(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The bytes of an SQLite file made by the statements.
QByteArray sqliteFile(const QStringList &statements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.sqlite"));
    runSql(path, statements);
    return readFile(path);
}

// A document in the first stored form: texts in UTF-16, every key in full.
// Enough of it for texts and integers.
QByteArray firstFormDocument(const ValueMap &map)
{
    QByteArray out("BV1M");
    const auto varint = [&out](quint64 v) {
        for (; v >= 0x80; v >>= 7)
            out.append(char(v | 0x80));
        out.append(char(v));
    };
    const auto text = [&](const QString &s) {
        varint(quint64(s.size()));
        out.append(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
    };
    varint(quint64(map.size()));
    for (const auto &e : map) {
        text(e.first);
        if (e.second.isText()) {
            out.append('S');
            text(e.second.toText());
        } else {
            const qint64 n = e.second.toInt();
            out.append('I');
            out.append(reinterpret_cast<const char *>(&n), sizeof n);
        }
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QueryCase)

class TestDocumentDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setGetAndMerge();
    void updateNeedsTheDocument();
    void addAndRemove();
    void queries_data();
    void queriesGiveEachDocumentOnce_data();
    void queriesGiveEachDocumentOnce();
    void queries();
    void indexFollowsRewritesAndRemovals();
    void transactionRetriesAfterAConcurrentWrite();
    void transactionIsAllOrNothing();
    void transactionGivesUpWhenAlwaysOutrun();
    void reopenedFileKeepsItsDocuments();
    void damagedFileIsRefusedAndUntouched_data();
    void damagedFileIsRefusedAndUntouched();
    void newerSchemaIsRefused();
    void fullDiskIsToldAndNotCalledDamage();
    void earlierFilesOpenAndAreMarked();
    void newEmptyFileOpensMarkedInWal();
    void schemaOneFileIsBroughtUpToDate();
};

void TestDocumentDatabase::setGetAndMerge()
{
    TestBackends t;
    const ValueMap stored{
        {"name", "Brivane"},
        {"count", 5},
        {"amount", -25000.0},
        {"active", true},
        {"logo", nullptr},
        {"at", Timestamp{1704067200, 500000000}},
        {"tags", ValueList{"a", 1, ValueMap{{"k", "v"}}}},
        {"inner", ValueMap{{"z", 1}, {"a", 2}}},
    };
    t.put("c", "doc", stored);
    const DocumentSnapshot snap = await(t.database->get("c", "doc"));
    QVERIFY(snap.exists);
    QCOMPARE(snap.id, QStringLiteral("doc"));
    QCOMPARE(snap.data, stored); // keys in stored order, nested maps included
    QVERIFY(snap.data.value("count").isInt());
    QVERIFY(snap.data.value("amount").isDouble());

    // Merge replaces the given keys in place, adds new ones, keeps the rest.
    await(t.database->set("c", "doc", ValueMap{{"count", 6}, {"extra", "x"}}, true));
    QCOMPARE(t.read("c", "doc").keys(),
             (QStringList{"name", "count", "amount", "active", "logo", "at", "tags", "inner", "extra"}));
    QCOMPARE(t.read("c", "doc").value("count"), Value(6));
    // Merge into a missing document creates it.
    await(t.database->set("c", "new", ValueMap{{"a", 1}}, true));
    QCOMPARE(t.read("c", "new"), (ValueMap{{"a", 1}}));
    // A plain set replaces the whole document.
    await(t.database->set("c", "doc", ValueMap{{"only", 1}}));
    QCOMPARE(t.read("c", "doc"), (ValueMap{{"only", 1}}));

    const auto many = await(t.database->getAll("c", {"new", "missing", "doc"}));
    QCOMPARE(idsOf(many), (QStringList{"new", "missing", "doc"}));
    QCOMPARE(many.at(0).exists, true);
    QCOMPARE(many.at(1).exists, false);
    QVERIFY(many.at(1).data.isEmpty());
    // The same id in another collection is another document.
    QVERIFY(!await(t.database->get("autre", "doc")).exists);
}

void TestDocumentDatabase::updateNeedsTheDocument()
{
    TestBackends t;
    t.put("c", "doc", ValueMap{{"a", 1}, {"b", 2}});
    await(t.database->update("c", "doc", ValueMap{{"b", 3}, {"c", 4}}));
    QCOMPARE(t.read("c", "doc"), (ValueMap{{"a", 1}, {"b", 3}, {"c", 4}}));

    QCOMPARE(failureCode([&] {
                 await(t.database->update("c", "missing", ValueMap{{"a", 1}}));
             }),
             QStringLiteral("not-found"));
    QVERIFY(!await(t.database->get("c", "missing")).exists);
}

void TestDocumentDatabase::addAndRemove()
{
    TestBackends t;
    const QString first = await(t.database->add("c", ValueMap{{"n", 1}}));
    const QString second = await(t.database->add("c", ValueMap{{"n", 2}}));
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
    QVERIFY(shape.match(second).hasMatch());
    QVERIFY(first != second);
    QCOMPARE(t.read("c", first), (ValueMap{{"n", 1}}));

    await(t.database->remove("c", first));
    QVERIFY(!await(t.database->get("c", first)).exists);
    QVERIFY(await(t.database->get("c", second)).exists);
    // Removing what is not there is not an error.
    await(t.database->remove("c", first));
}

void TestDocumentDatabase::queries_data()
{
    QTest::addColumn<QueryCase>("query");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("5 finds 5 and 5.0") << QueryCase{Query("c").where("n", 5)} << QStringList{"a", "b"};
    QTest::newRow("5.0 finds 5 and 5.0") << QueryCase{Query("c").where("n", 5.0)} << QStringList{"a", "b"};
    QTest::newRow("text 5 is not a number") << QueryCase{Query("c").where("n", "5")} << QStringList{"d"};
    QTest::newRow("null") << QueryCase{Query("c").where("n", nullptr)} << QStringList{"e"};
    QTest::newRow("no match") << QueryCase{Query("c").where("owner", "u3")} << QStringList{};
    QTest::newRow("equal to a list") << QueryCase{Query("c").where("tags", ValueList{"y"})} << QStringList{"b"};
    QTest::newRow("array-contains, text field left out")
        << QueryCase{Query("c").whereArrayContains("tags", "x")} << QStringList{"a"};
    QTest::newRow("array-contains number") << QueryCase{Query("c").whereArrayContains("tags", 7.0)} << QStringList{"d"};
    QTest::newRow("two filters") << QueryCase{Query("c").where("owner", "u1").whereArrayContains("tags", "y")}
                                 << QStringList{"a", "b"};
    QTest::newRow("descending, documents without the field left out")
        << QueryCase{Query("c").where("owner", "u1").orderDescending("at")} << QStringList{"b", "a"};
    QTest::newRow("descending then limit")
        << QueryCase{Query("c").where("owner", "u1").orderDescending("at").limitTo(1)} << QStringList{"b"};
    QTest::newRow("descending across kinds")
        << QueryCase{Query("c").orderDescending("m")} << QStringList{"b", "d", "a", "c", "e"};
    QTest::newRow("limit without order") << QueryCase{Query("c").limitTo(2)} << QStringList{"a", "b"};
}

void TestDocumentDatabase::queries()
{
    QFETCH(QueryCase, query);
    QFETCH(QStringList, ids);
    TestBackends t;
    t.put("c", "c", ValueMap{{"n", 6}, {"tags", "x"}, {"owner", "u2"}, {"at", "2024-04-01"}, {"m", false}});
    t.put("c", "a",
          ValueMap{{"n", 5}, {"tags", ValueList{"x", "y"}}, {"owner", "u1"}, {"at", "2024-03-01"}, {"m", 10}});
    t.put("c", "b", ValueMap{{"n", 5.0}, {"tags", ValueList{"y"}}, {"owner", "u1"}, {"at", "2024-05-01"}, {"m", "b"}});
    t.put("c", "d", ValueMap{{"n", "5"}, {"tags", ValueList{7}}, {"owner", "u1"}, {"m", Timestamp{1, 0}}});
    t.put("c", "e", ValueMap{{"n", nullptr}, {"m", nullptr}});
    t.put("autre", "a2", ValueMap{{"n", 5}, {"owner", "u1"}, {"tags", ValueList{"x", "y"}}});
    QCOMPARE(idsOf(await(t.database->query(query.query))), ids);
}

void TestDocumentDatabase::queriesGiveEachDocumentOnce_data()
{
    QTest::addColumn<QueryCase>("query");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("an element listed twice")
        << QueryCase{Query("c").whereArrayContains("tags", "x")} << QStringList{"a", "b"};
    QTest::newRow("ordered") << QueryCase{Query("c").whereArrayContains("tags", "x").orderDescending("at")}
                             << QStringList{"b", "a"};
    QTest::newRow("a field named as the array's elements")
        << QueryCase{Query("c").where("tags[]", "x")} << QStringList{"b"};
    QTest::newRow("a plain field") << QueryCase{Query("c").where("owner", "u1")} << QStringList{"a", "b"};
}

void TestDocumentDatabase::queriesGiveEachDocumentOnce()
{
    // The index holds a row for each element of an array, and a field
    // named "tags[]" shares the rows of the array "tags": a document they
    // match twice still comes back once.
    QFETCH(QueryCase, query);
    QFETCH(QStringList, ids);
    TestBackends t;
    t.put("c", "a", ValueMap{{"tags", ValueList{"x", "x"}}, {"owner", "u1"}, {"at", "2024-01-01"}});
    t.put("c", "b",
          ValueMap{{"tags", ValueList{"x", "y", "x"}}, {"tags[]", "x"}, {"owner", "u1"}, {"at", "2024-02-01"}});
    QCOMPARE(idsOf(await(t.database->query(query.query))), ids);
}

void TestDocumentDatabase::indexFollowsRewritesAndRemovals()
{
    TestBackends t;
    t.put("c", "a", ValueMap{{"owner", "u1"}, {"tags", ValueList{"x"}}});
    t.put("c", "b", ValueMap{{"owner", "u1"}, {"tags", ValueList{"x"}}});
    await(t.database->set("c", "a", ValueMap{{"owner", "u2"}, {"tags", ValueList{"z"}}}));
    await(t.database->update("c", "b", ValueMap{{"owner", "u2"}}));
    QCOMPARE(idsOf(await(t.database->query(Query("c").where("owner", "u1")))), QStringList{});
    QCOMPARE(idsOf(await(t.database->query(Query("c").where("owner", "u2")))), (QStringList{"a", "b"}));
    QCOMPARE(idsOf(await(t.database->query(Query("c").whereArrayContains("tags", "x")))), QStringList{"b"});
    await(t.database->remove("c", "b"));
    QCOMPARE(idsOf(await(t.database->query(Query("c").where("owner", "u2")))), QStringList{"a"});
}

void TestDocumentDatabase::transactionRetriesAfterAConcurrentWrite()
{
    TestBackends t;
    t.put("c", "counter", ValueMap{{"n", 1}, {"label", "x"}});
    int runs = 0;
    await(t.database->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentSnapshot snap = co_await tx.get("c", "counter");
        const qint64 n = snap.data.value("n").toInt();
        if (runs == 1) {
            // Someone else changes the document between the read and the commit.
            const ValueMap outside{{"n", 10}};
            co_await t.database->update("c", "counter", outside);
        }
        const ValueMap fields{{"n", n + 1}};
        tx.update("c", "counter", fields);
    }));
    QCOMPARE(runs, 2);
    QCOMPARE(t.read("c", "counter"), (ValueMap{{"n", 11}, {"label", "x"}}));

    // A document read as missing that appears meanwhile counts as a change.
    runs = 0;
    await(t.database->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentSnapshot snap = co_await tx.get("c", "fresh");
        if (runs == 1) {
            const ValueMap outside{{"by", "other"}};
            co_await t.database->set("c", "fresh", outside);
        }
        const ValueMap mine{{"by", "tx"}, {"sawExisting", snap.exists}};
        tx.set("c", "fresh", mine);
    }));
    QCOMPARE(runs, 2);
    QCOMPARE(t.read("c", "fresh"), (ValueMap{{"by", "tx"}, {"sawExisting", true}}));
}

void TestDocumentDatabase::transactionIsAllOrNothing()
{
    TestBackends t;
    t.put("c", "kept", ValueMap{{"n", 1}});
    // An update of a missing document fails the commit; the other write of
    // the transaction is not applied either.
    const QString code = failureCode([&] {
        await(t.database->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.get("c", "kept");
            const ValueMap two{{"n", 2}};
            tx.set("c", "kept", two);
            tx.update("c", "missing", two);
        }));
    });
    QCOMPARE(code, QStringLiteral("not-found"));
    QCOMPARE(t.read("c", "kept"), (ValueMap{{"n", 1}}));

    // An error raised by the body passes through at once, without a retry.
    int runs = 0;
    QVERIFY_THROWS_EXCEPTION(Failure, await(t.database->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
                                 ++runs;
                                 co_await tx.get("c", "kept");
                                 const ValueMap three{{"n", 3}};
                                 tx.set("c", "kept", three);
                                 throw Failure(QStringLiteral("Employee not found"));
                             })));
    QCOMPARE(runs, 1);
    QCOMPARE(t.read("c", "kept"), (ValueMap{{"n", 1}}));
}

void TestDocumentDatabase::transactionGivesUpWhenAlwaysOutrun()
{
    TestBackends t;
    t.put("c", "hot", ValueMap{{"n", 0}});
    int runs = 0;
    const QString code = failureCode([&] {
        await(t.database->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
            ++runs;
            co_await tx.get("c", "hot");
            const ValueMap outside{{"n", runs}};
            co_await t.database->set("c", "hot", outside);
            const ValueMap mine{{"n", -1}};
            tx.set("c", "hot", mine);
        }));
    });
    QCOMPARE(code, QStringLiteral("aborted"));
    QCOMPARE(runs, SqliteDocumentDatabase::kTransactionAttempts);
    QCOMPARE(t.read("c", "hot").value("n"), Value(runs));
}

void TestDocumentDatabase::reopenedFileKeepsItsDocuments()
{
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        await(db.set("c", "a", ValueMap{{"owner", "u1"}, {"n", 1}}));
    }
    EmbeddedStore store(path);
    SqliteDocumentDatabase db(store);
    QCOMPARE(await(db.get("c", "a")).data, (ValueMap{{"owner", "u1"}, {"n", 1}}));
    QCOMPARE(idsOf(await(db.query(Query("c").where("owner", "u1")))), QStringList{"a"});
    // Writes after reopening still count as changes for a transaction.
    int runs = 0;
    await(db.runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentSnapshot snap = co_await tx.get("c", "a");
        if (runs == 1) {
            const ValueMap outside{{"n", 5}};
            co_await db.update("c", "a", outside);
        }
        const ValueMap fields{{"n", snap.data.value("n").toInt() + 1}};
        tx.update("c", "a", fields);
    }));
    QCOMPARE(runs, 2);
    QCOMPARE(await(db.get("c", "a")).data.value("n"), Value(6));
}

void TestDocumentDatabase::damagedFileIsRefusedAndUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage.append(char((i * 37 + 11) % 251));
    QTest::newRow("not a database") << garbage;
    QTest::newRow("database header, damaged pages")
        << QByteArray("SQLite format 3\0", 16) + QByteArray("\x10\x00\x01\x01", 4) + garbage;
    // Another program's database: refused, not given our tables, not
    // switched to WAL.
    QTest::newRow("foreign database") << sqliteFile(
        {QStringLiteral("CREATE TABLE clients (id INTEGER PRIMARY KEY, nom TEXT)"),
         QStringLiteral("INSERT INTO clients (nom) VALUES ('Awa')")});
    QTest::newRow("foreign database with a table named like ours")
        << sqliteFile({QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)")});
    QTest::newRow("our tables beside a foreign one")
        << sqliteFile({QStringLiteral("CREATE TABLE documents (x)"), QStringLiteral("CREATE TABLE clients (x)"),
                       QStringLiteral("PRAGMA user_version = 1")});
    QTest::newRow("marked by another program")
        << sqliteFile({QStringLiteral("PRAGMA application_id = 1234"), QStringLiteral("PRAGMA user_version = 1")});
}

void TestDocumentDatabase::damagedFileIsRefusedAndUntouched()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    writeFile(path, bytes);
    QVERIFY_THROWS_EXCEPTION(Failure, EmbeddedStore store(path));
    QCOMPARE(readFile(path), bytes);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

// A first start makes the data file empty (owner-only) before the store
// opens it; the store puts it in WAL mode before its first writes.
void TestDocumentDatabase::newEmptyFileOpensMarkedInWal()
{
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    writeFile(path, QByteArray());
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        await(db.set("c", "a", ValueMap{{"n", 1}}));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fresh"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA application_id")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0x42564544);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    EmbeddedStore again(path);
    SqliteDocumentDatabase reopened(again);
    QCOMPARE(await(reopened.get("c", "a")).data, (ValueMap{{"n", 1}}));
}

void TestDocumentDatabase::earlierFilesOpenAndAreMarked()
{
    // A file of the version before the mark: our tables, schema 1, no
    // application id. It opens with its documents and gets the mark.
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        await(db.set("c", "a", ValueMap{{"n", 1}}));
    }
    runSql(path, {QStringLiteral("PRAGMA application_id = 0")});
    const auto mark = [](const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
        db.setDatabaseName(path);
        int id = -1;
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA application_id")) && q.next())
                id = q.value(0).toInt();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("mark"));
        return id;
    };
    QCOMPARE(mark(path), 0);
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        QCOMPARE(await(db.get("c", "a")).data, (ValueMap{{"n", 1}}));
    }
    QCOMPARE(mark(path), 0x42564544);

    // A new file is marked from the start.
    QTemporaryDir other;
    const QString fresh = EmbeddedStore::defaultPath(other.path());
    {
        EmbeddedStore store(fresh);
    }
    QCOMPARE(mark(fresh), 0x42564544);
}

void TestDocumentDatabase::schemaOneFileIsBroughtUpToDate()
{
    // A file of schema 1 as the earlier version wrote it: its documents,
    // a damaged one among them, and their index rows.
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    const ValueMap awa{{"name", "Awa Diallo"}, {"city", "Thiès"}, {"note", "Ω ok"}, {"n", 1}};
    const QByteArray damaged = firstFormDocument(ValueMap{{"name", "Kora"}}).chopped(3);
    runSql(
        path,
        {QStringLiteral("CREATE TABLE documents (collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
                        " version INTEGER NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID"),
         QStringLiteral("CREATE TABLE document_fields (collection TEXT NOT NULL, id TEXT NOT NULL,"
                        " field TEXT NOT NULL, value TEXT NOT NULL)"),
         QStringLiteral("CREATE INDEX document_fields_lookup ON document_fields (collection, field, value)"),
         QStringLiteral("CREATE INDEX document_fields_owner ON document_fields (collection, id)"),
         QStringLiteral("CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
                        " password_hash TEXT NOT NULL, display_name TEXT, created_at TEXT NOT NULL)"),
         QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"),
         QStringLiteral("INSERT INTO documents VALUES ('c', 'a', x'%1', 7)")
             .arg(QString::fromLatin1(firstFormDocument(awa).toHex())),
         QStringLiteral("INSERT INTO documents VALUES ('c', 'b', x'%1', 8)").arg(QString::fromLatin1(damaged.toHex())),
         QStringLiteral("INSERT INTO document_fields VALUES ('c', 'a', 'n', 'n1'), ('c', 'b', 'n', 'n1')"),
         QStringLiteral("PRAGMA user_version = 1"), QStringLiteral("PRAGMA application_id = %1").arg(0x42564544)});
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        QCOMPARE(await(db.get("c", "a")).data, awa);
        QCOMPARE(failureCode([&] { await(db.get("c", "b")); }), QStringLiteral("data-loss"));
        // The damaged one is still left out of answers, the others found by
        // their index rows; writes go on from the versions kept.
        QCOMPARE(idsOf(await(db.query(Query("c").where("n", 1)))), QStringList{"a"});
        await(db.update("c", "a", ValueMap{{"n", 2}}));
        QCOMPARE(idsOf(await(db.query(Query("c").where("n", 2)))), QStringList{"a"});
        QCOMPARE(idsOf(await(db.query(Query("c").where("n", 1)))), QStringList{});
        const qint64 version = store.runAndWait<qint64>([&] {
            QSqlQuery q = store.prepare(QStringLiteral("SELECT version FROM documents WHERE id = 'a'"));
            store.exec(q);
            return q.next() ? q.value(0).toLongLong() : -1;
        });
        QVERIFY2(version > 8, qPrintable(QString::number(version)));
    }
    // Opened again, the file is of the current schema and reads the same.
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        const int schema = store.runAndWait<int>([&] {
            QSqlQuery q = store.prepare(QStringLiteral("PRAGMA user_version"));
            store.exec(q);
            return q.next() ? q.value(0).toInt() : -1;
        });
        QCOMPARE(schema, EmbeddedStore::kSchemaVersion);
        ValueMap changed = awa;
        changed.insert("n", 2);
        QCOMPARE(await(db.get("c", "a")).data, changed);
    }
}

void TestDocumentDatabase::newerSchemaIsRefused()
{
    QTemporaryDir dir;
    const QString path = EmbeddedStore::defaultPath(dir.path());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE future (x INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 99")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA application_id = %1").arg(0x42564544))); // a newer version's file
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    const QByteArray before = readFile(path);
    QVERIFY(!before.isEmpty());
    bool refused = false;
    try {
        EmbeddedStore store(path);
    } catch (const Failure &f) {
        refused = true;
        QVERIFY2(f.message().contains(QStringLiteral("version plus récente de l'application (schéma 99)")),
                 qPrintable(f.message()));
        QVERIFY2(f.message().contains(QDir::toNativeSeparators(path)), qPrintable(f.message()));
    }
    QVERIFY(refused);
    QCOMPARE(readFile(path), before);
}

// A data file on a disk that has filled up since it was last closed: the
// opening says, in French, that the disk is full, not that the file is
// damaged, and leaves the sound file as it was. The disk is a small memory
// file system mounted in the test's folder, seen by this process alone (its
// own mount namespace, made before any thread): the test skips where the
// process may not mount one.
void TestDocumentDatabase::fullDiskIsToldAndNotCalledDamage()
{
    if (!privateMounts)
        QSKIP("no mount namespace of this process's own (needs the right to mount)");
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        QSKIP("a memory file system cannot be mounted here");
    const auto unmount = qScopeGuard([&disk] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });

    const QString path = EmbeddedStore::defaultPath(disk);
    {
        EmbeddedStore store(path);
        SqliteDocumentDatabase db(store);
        await(db.set("Partenaires", "p1", ValueMap{{"name", "Sourire dentaire"}}));
    }
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    const QByteArray before = readFile(path);
    QVERIFY(!before.isEmpty());
    {
        QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    QString message;
    try {
        EmbeddedStore store(path);
    } catch (const Failure &f) {
        message = f.message();
    }
    QVERIFY2(message.contains(QStringLiteral("Le disque qui contient les données de l'application est plein")),
             qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("endommagé")) && !message.contains(QStringLiteral("damaged")),
             qPrintable(message));
    QVERIFY(message.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(readFile(path), before);

    // Room again: the same file opens with its document.
    QVERIFY(QFile::remove(QDir(disk).filePath(QStringLiteral("filler"))));
    EmbeddedStore store(path);
    SqliteDocumentDatabase db(store);
    QCOMPARE(await(db.get("Partenaires", "p1")).data.value("name"), Value("Sourire dentaire"));
}

int main(int argc, char *argv[])
{
    // A mount namespace of the process's own, before any thread starts (a
    // namespace is per thread): the full-disk test mounts its small file
    // system there, where nothing outside the process sees it.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    TestDocumentDatabase test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_document_database.moc"
