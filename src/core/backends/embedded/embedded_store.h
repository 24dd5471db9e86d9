// The embedded default's database file: one SQLite file under the data
// folder, shared by the document database and the local accounts. Opening
// checks the file and brings its schema up to date; a damaged or unreadable
// file is reported and never overwritten.
//
// The one connection to the file lives on the store's own thread: it is
// opened, used and closed only there, so the window's event loop never waits
// on the disk. Work on the database goes through run(); the query helpers
// below (prepare, exec, begin, ...) are for use inside such work only.
#pragma once

#include "base/failure.h"
#include "base/worker_thread.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <future>

class EmbeddedStore {
public:
    // The schema version this program writes.
    static constexpr int kSchemaVersion = 3;

    // Opens (creating when missing) the database file at path, waiting for
    // the store's thread to do it. Raises Failure with a French message for
    // the user when the file cannot be opened: its disk is full, the disk or
    // the rights keep it from being read, it is not a database of this
    // program, it is damaged, or it comes from a newer version.
    explicit EmbeddedStore(const QString &path);
    // Starts opening on the store's thread and returns at once, so that the
    // caller can do other work meanwhile; waitUntilOpen() then raises what
    // the opening raised. Work given before that runs after the opening.
    //
    // held: for a data file that does not exist yet (a first start), whose
    // making can wait until the window shows: the opening then starts at
    // release(), at the first work asked of the store (run, runAndWait,
    // waitUntilOpen), or after kHeldAtMostMs, whichever comes first. Until
    // then the store holds no data, so nothing needs to wait for it.
    struct OpenInBackground {
        bool held = false;
    };
    static constexpr int kHeldAtMostMs = 2000;
    EmbeddedStore(const QString &path, OpenInBackground how);
    void waitUntilOpen();
    void release();
    bool openingHeld() const { return !m_released.load(); }
    // On the store's thread, after the opening: what it raised, if anything.
    std::exception_ptr openError() const { return m_openError; }
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore &) = delete;
    EmbeddedStore &operator=(const EmbeddedStore &) = delete;

    // Runs work on the store's thread; the caller resumes with its value or
    // its error.
    template <typename R>
    QCoro::Task<R> run(std::function<R()> work)
    {
        release();
        return m_worker.run<R>(std::move(work));
    }
    // The same, blocking the caller: for start-up and tests.
    template <typename R>
    R runAndWait(std::function<R()> work)
    {
        release();
        return m_worker.runAndWait<R>(std::move(work));
    }
    // The thread that serves the store, for work that must not wait behind
    // the database (see LocalAccounts).
    WorkerThread &worker() { return m_worker; }

    QSqlDatabase &db() { return m_db; }
    QString path() const { return m_path; }

    // A prepared query on this database.
    QSqlQuery prepare(const QString &sql);
    // Runs a prepared query; raises Failure ("unavailable") with the
    // database's message when it fails.
    void exec(QSqlQuery &query);
    void exec(const QString &sql);
    // The failure raised for a query that failed, its text clean of the
    // driver's words: a French sentence when the disk is full, else
    // "Database error: " and the database's message.
    Failure failureOf(const QSqlError &error) const;

    void begin(); // BEGIN IMMEDIATE
    void commit();
    void rollback();

    // The default file name inside a data folder.
    static QString defaultPath(const QString &dataDir);

private:
    // On the store's thread.
    void open();
    void close();
    void migrate();
    void openOrClose(); // the opening; closes again when it fails
    [[noreturn]] void failed(const QSqlError &error);

    WorkerThread m_worker; // first in, last out: it outlives the connection
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_opening = false;         // on the store's thread, while open() runs
    std::exception_ptr m_openError; // written on the store's thread, read after waiting for it
    // A held opening waits on m_go; m_released says it was let go.
    std::atomic<bool> m_released{true};
    std::promise<void> m_go;
};
