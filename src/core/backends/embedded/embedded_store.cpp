#include "backends/embedded/embedded_store.h"

#include "base/failure.h"
#include "base/value_codec.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw Failure::database(QStringLiteral("unavailable"), message);
}

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

// The mark of this program's files: SQLite's application id ("BVED"). A
// file without it is taken as ours only when it holds nothing yet, or only
// our own tables with a schema version (files written before the mark);
// such a file is marked. Anything else is refused before it changes.
constexpr int kApplicationId = 0x42564544;

void claimFile(QSqlDatabase &db, const QString &path)
{
    const auto refuse = [&db, &path] {
        db.close();
        fail(QStringLiteral("The data file %1 belongs to another program; it was left untouched.").arg(path));
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next())
        fail(QStringLiteral("The data file %1 cannot be read: %2").arg(path, q.lastError().text()));
    const int mark = q.value(0).toInt();
    q.finish();
    if (mark == kApplicationId)
        return;
    if (mark != 0)
        refuse();

    static const QStringList ours{QStringLiteral("documents"), QStringLiteral("document_fields"),
                                  QStringLiteral("accounts"), QStringLiteral("settings")};
    QStringList found;
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger')"
                               " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        fail(QStringLiteral("The data file %1 cannot be read: %2").arg(path, q.lastError().text()));
    while (q.next())
        found.append(q.value(0).toString());
    q.finish();
    if (!found.isEmpty()) {
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            fail(QStringLiteral("The data file %1 cannot be read: %2").arg(path, q.lastError().text()));
        const int version = q.value(0).toInt();
        q.finish();
        for (const QString &name : std::as_const(found)) {
            if (!ours.contains(name))
                refuse();
        }
        if (version < 1)
            refuse();
    }
    if (!q.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)))
        fail(QStringLiteral("The data file %1 cannot be written: %2").arg(path, q.lastError().text()));
}

} // namespace

QString EmbeddedStore::defaultPath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("brivane.sqlite"));
}

EmbeddedStore::EmbeddedStore(const QString &path) : m_worker(QStringLiteral("bv-database")), m_path(path)
{
    m_worker.runAndWait<void>([this] { openOrClose(); });
}

EmbeddedStore::EmbeddedStore(const QString &path, OpenInBackground how)
    : m_worker(QStringLiteral("bv-database")), m_path(path), m_released(!how.held)
{
    std::shared_future<void> go;
    if (how.held)
        go = m_go.get_future().share();
    m_worker.queue([this, go] {
        if (go.valid())
            go.wait_for(std::chrono::milliseconds(kHeldAtMostMs));
        try {
            openOrClose();
        } catch (...) {
            m_openError = std::current_exception();
        }
    });
}

void EmbeddedStore::release()
{
    if (!m_released.exchange(true))
        m_go.set_value();
}

void EmbeddedStore::waitUntilOpen()
{
    release();
    m_worker.runAndWait<void>([] {});
    if (m_openError)
        std::rethrow_exception(m_openError);
}

void EmbeddedStore::openOrClose()
{
    try {
        open();
    } catch (...) {
        close(); // the connection goes with the refusal
        throw;
    }
}

void EmbeddedStore::open()
{
    const QString &path = m_path;
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile() || !info.isReadable())
            fail(QStringLiteral("The data file %1 cannot be read.").arg(path));
        if (!looksLikeSqlite(path))
            fail(QStringLiteral("The data file %1 is not a database of this program; it was left untouched.").arg(path));
    } else if (!QDir().mkpath(info.absolutePath())) {
        fail(QStringLiteral("The data folder %1 cannot be created.").arg(info.absolutePath()));
    }

    m_connection = QStringLiteral("bv-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        fail(QStringLiteral("The data file %1 cannot be opened: %2").arg(path, m_db.lastError().text()));
    // A new, empty file is put in its journal mode first: its first writes
    // (the mark and the tables below) then commit without waiting for the
    // disk, where the default journal waits four times for each.
    if (info.exists() && info.size() == 0) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()
        || check.value(0).toString() != QLatin1String("ok")) {
        const QString why = check.lastError().isValid() ? check.lastError().text() : check.value(0).toString();
        m_db.close();
        fail(QStringLiteral("The data file %1 is damaged (%2); it was left untouched.").arg(path, why));
    }
    check.finish(); // ends the read, which would keep the journal mode from changing
    claimFile(m_db, path);
    // A file from a newer version is refused before anything in it changes.
    QSqlQuery version(m_db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        fail(QStringLiteral("The data file %1 cannot be read: %2").arg(path, version.lastError().text()));
    if (version.value(0).toInt() > kSchemaVersion) {
        const int found = version.value(0).toInt();
        version.finish();
        m_db.close();
        fail(QStringLiteral("The data file %1 was written by a newer version of the program (schema %2).")
                 .arg(path)
                 .arg(found));
    }
    version.finish();
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Pages are read through a memory map of the file's first 32 MiB (an
    // enterprise of 2,000 partners fills about 19 MB) and, past it,
    // through a cache of 32 MiB. Every mapped page a read touches stays in
    // the process's memory while the file is open: a map of the whole file
    // made a file of 20,000 partners (180 MB) cost as much memory again.
    exec(QStringLiteral("PRAGMA mmap_size=33554432"));
    exec(QStringLiteral("PRAGMA cache_size=-32768"));
    migrate();
}

EmbeddedStore::~EmbeddedStore()
{
    release();
    m_worker.runAndWait<void>([this] { close(); });
}

void EmbeddedStore::close()
{
    if (m_connection.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

QSqlQuery EmbeddedStore::prepare(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        fail(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    return q;
}

void EmbeddedStore::exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(QStringLiteral("Database error: %1").arg(query.lastError().text()));
}

void EmbeddedStore::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        fail(QStringLiteral("Database error: %1").arg(q.lastError().text()));
}

void EmbeddedStore::begin() { exec(QStringLiteral("BEGIN IMMEDIATE")); }
void EmbeddedStore::commit() { exec(QStringLiteral("COMMIT")); }

void EmbeddedStore::rollback()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

void EmbeddedStore::migrate()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        fail(QStringLiteral("The data file %1 cannot be read: %2").arg(m_path, q.lastError().text()));
    const int version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion)
        fail(QStringLiteral("The data file %1 was written by a newer version of the program (schema %2).")
                 .arg(m_path)
                 .arg(version));
    if (version == kSchemaVersion)
        return;

    begin();
    try {
        if (version < 1) {
            exec(QStringLiteral("CREATE TABLE documents ("
                                " collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
                                " version INTEGER NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID"));
            // Top-level scalar fields and array elements, for the equality
            // and array-contains filters of queries.
            exec(QStringLiteral("CREATE TABLE document_fields ("
                                " collection TEXT NOT NULL, id TEXT NOT NULL, field TEXT NOT NULL, value TEXT NOT NULL)"));
            exec(QStringLiteral("CREATE INDEX document_fields_lookup ON document_fields (collection, field, value)"));
            exec(QStringLiteral("CREATE INDEX document_fields_owner ON document_fields (collection, id)"));
            exec(QStringLiteral("CREATE TABLE accounts ("
                                " uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
                                " display_name TEXT, created_at TEXT NOT NULL)"));
            exec(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"));
        }
        if (version < 2) {
            // Documents move to a table with row ids, whose rows keep a
            // document of a few kilobytes within one page (the table
            // without row ids spilled anything past a kilobyte into
            // overflow pages), and into the compact form of the codec.
            exec(QStringLiteral("CREATE TABLE documents_v2 ("
                                " collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
                                " version INTEGER NOT NULL, UNIQUE (collection, id))"));
            QSqlQuery read = prepare(QStringLiteral("SELECT collection, id, data, version FROM documents"));
            read.setForwardOnly(true);
            exec(read);
            QSqlQuery put = prepare(
                QStringLiteral("INSERT INTO documents_v2 (collection, id, data, version) VALUES (?, ?, ?, ?)"));
            while (read.next()) {
                QByteArray data = read.value(2).toByteArray();
                try {
                    data = codec::encode(codec::decode(data));
                } catch (const Failure &) {
                    // A damaged document keeps its bytes: reads go on
                    // leaving it out and naming it.
                }
                put.bindValue(0, read.value(0));
                put.bindValue(1, read.value(1));
                put.bindValue(2, data);
                put.bindValue(3, read.value(3));
                exec(put);
            }
            read.finish();
            exec(QStringLiteral("DROP TABLE documents"));
            exec(QStringLiteral("ALTER TABLE documents_v2 RENAME TO documents"));
            // The lookup of a filter carries the id: the index alone answers
            // which documents match.
            exec(QStringLiteral("DROP INDEX IF EXISTS document_fields_lookup"));
            exec(QStringLiteral("CREATE INDEX document_fields_lookup ON document_fields (collection, field, value, id)"));
        }
        if (version < 3) {
            // Whether the account's e-mail was proved; earlier accounts
            // start unproved.
            exec(QStringLiteral("ALTER TABLE accounts ADD COLUMN email_verified INTEGER NOT NULL DEFAULT 0"));
        }
        exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}
