#include "backends/embedded/embedded_store.h"

#include "base/failure.h"
#include "base/value_codec.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QStorageInfo>
#include <QUuid>

namespace {

[[noreturn]] void fail(const QString &message) { throw Failure::database(QStringLiteral("unavailable"), message); }

// What the opening of the data file tells its user, in French; the path on
// a line of its own. The database's own words go to the log.
QString onItsOwnLine(const QString &sentence, const QString &path, const QString &after = QString())
{
    QString text = sentence + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!after.isEmpty())
        text += QLatin1Char('\n') + after;
    return text;
}

const QString kUntouched = QStringLiteral("Le fichier n'a pas été modifié.");

[[noreturn]] void damaged(const QString &path, const QString &why)
{
    qWarning().noquote() << QStringLiteral("Data file %1 is damaged: %2").arg(path, why);
    fail(onItsOwnLine(QStringLiteral("Le fichier de données de l'application est endommagé :"), path, kUntouched));
}

// A disk with less room than this is taken as full: a database cannot open
// its journal in it.
constexpr qint64 kFullBelowBytes = 1024 * 1024;

bool diskFull(const QString &path)
{
    QStorageInfo disk(QFileInfo(path).absolutePath());
    disk.refresh();
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kFullBelowBytes;
}

// The database's primary result code (SQLite's, without its extended part),
// or -1 when the error carries none.
int primaryCode(const QSqlError &error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    return known ? code & 0xff : -1;
}

constexpr int kSqliteIoError = 10, kSqliteCorrupt = 11, kSqliteFull = 13, kSqliteNotADatabase = 26;

// A write refused for want of room: the database says so, or the disk
// could not be written and has (almost) no room left.
bool fullDiskError(const QString &path, const QSqlError &error)
{
    const int primary = primaryCode(error);
    return primary == kSqliteFull || (primary == kSqliteIoError && diskFull(path));
}

[[noreturn]] void fullDisk(const QString &path)
{
    fail(onItsOwnLine(diskfull::dataDiskIsFull() + QStringLiteral(" : elles ne peuvent pas être ouvertes."), path,
                      QStringLiteral("Libérez de la place sur ce disque, puis relancez l'application. ") + kUntouched));
}

// The refusal of a file the database could not open or check, by the
// database's answer: a damaged file, a full disk, or a disk (or rights) that
// keep it from being read or written.
[[noreturn]] void refuseOpening(const QString &path, const QSqlError &error)
{
    const int primary = primaryCode(error);
    if (primary == kSqliteCorrupt || primary == kSqliteNotADatabase)
        damaged(path, error.text());
    qWarning().noquote() << QStringLiteral("Data file %1 cannot be opened: %2 (code %3)")
                                .arg(path, error.text(), error.nativeErrorCode());
    if (primary == kSqliteFull || diskFull(path))
        fullDisk(path);
    fail(onItsOwnLine(
        QStringLiteral("Le fichier de données de l'application ne peut pas être lu ou écrit sur ce disque :"), path,
        QStringLiteral("Vérifiez le disque et les droits sur ce dossier, puis relancez l'application. ") + kUntouched));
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
        fail(onItsOwnLine(QStringLiteral("Le fichier de données appartient à un autre programme :"), path, kUntouched));
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next())
        refuseOpening(path, q.lastError());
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
        refuseOpening(path, q.lastError());
    while (q.next())
        found.append(q.value(0).toString());
    q.finish();
    if (!found.isEmpty()) {
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            refuseOpening(path, q.lastError());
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
        refuseOpening(path, q.lastError());
}

[[noreturn]] void newerVersion(const QString &path, int schema)
{
    fail(onItsOwnLine(QStringLiteral("Le fichier de données a été écrit par une version plus récente de l'application "
                                     "(schéma %1) :")
                          .arg(schema),
                      path, QStringLiteral("Installez cette version pour l'ouvrir. ") + kUntouched));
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
            fail(onItsOwnLine(QStringLiteral("Le fichier de données de l'application ne peut pas être lu :"), path,
                              QStringLiteral("Vérifiez les droits sur ce fichier, puis relancez l'application.")));
        if (!looksLikeSqlite(path))
            fail(onItsOwnLine(QStringLiteral("Le fichier de données n'est pas une base de cette application :"), path,
                              kUntouched));
    } else if (!QDir().mkpath(info.absolutePath())) {
        fail(onItsOwnLine(QStringLiteral("Le dossier des données de l'application ne peut pas être créé :"),
                          info.absolutePath()));
    }

    m_connection = QStringLiteral("bv-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        refuseOpening(path, m_db.lastError());
    // Until the opening ends, a query that fails says why the file cannot
    // be opened (a full disk, a damaged file) in the user's words.
    m_opening = true;
    const auto opened = qScopeGuard([this] { m_opening = false; });
    // A new, empty file is put in its journal mode first: its first writes
    // (the mark and the tables below) then commit without waiting for the
    // disk, where the default journal waits four times for each.
    if (info.exists() && info.size() == 0) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    // The check either fails to run (the disk, or a file too damaged to
    // read: the database's answer tells which) or lists what it found
    // wrong: only then is the file damaged.
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        const QSqlError error = check.lastError();
        m_db.close();
        refuseOpening(path, error);
    }
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        const QString why = check.lastError().isValid() ? check.lastError().text() : check.value(0).toString();
        m_db.close();
        damaged(path, why);
    }
    check.finish(); // ends the read, which would keep the journal mode from changing
    claimFile(m_db, path);
    // A file from a newer version is refused before anything in it changes.
    QSqlQuery version(m_db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        refuseOpening(path, version.lastError());
    if (version.value(0).toInt() > kSchemaVersion) {
        const int found = version.value(0).toInt();
        version.finish();
        m_db.close();
        newerVersion(path, found);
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
        failed(q.lastError());
    return q;
}

void EmbeddedStore::exec(QSqlQuery &query)
{
    if (!query.exec())
        failed(query.lastError());
}

void EmbeddedStore::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        failed(q.lastError());
}

void EmbeddedStore::failed(const QSqlError &error)
{
    if (m_opening)
        refuseOpening(m_path, error);
    throw failureOf(error);
}

Failure EmbeddedStore::failureOf(const QSqlError &error) const
{
    // The database's own words go to the log; the driver's (which Qt
    // translates) are left out of the text, which a page shows after its
    // own phrase and the operation's.
    qWarning().noquote()
        << QStringLiteral("Data file %1: %2 (code %3)").arg(m_path, error.databaseText(), error.nativeErrorCode());
    if (fullDiskError(m_path, error))
        return Failure::database(QStringLiteral("unavailable"), diskfull::dataText());
    const QString cause = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return Failure::database(QStringLiteral("unavailable"), QStringLiteral("Database error: ") + cause);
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
        refuseOpening(m_path, q.lastError());
    const int version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion)
        newerVersion(m_path, version);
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
            exec(QStringLiteral(
                "CREATE TABLE document_fields ("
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
            QSqlQuery put =
                prepare(QStringLiteral("INSERT INTO documents_v2 (collection, id, data, version) VALUES (?, ?, ?, ?)"));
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
            exec(QStringLiteral(
                "CREATE INDEX document_fields_lookup ON document_fields (collection, field, value, id)"));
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
