// The embedded default's database file: one SQLite file under the data
// folder, shared by the document database and the local accounts. Opening
// checks the file and brings its schema up to date; a damaged or unreadable
// file is reported and never overwritten.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class EmbeddedStore {
public:
    // The schema version this program writes.
    static constexpr int kSchemaVersion = 1;

    // Opens (creating when missing) the database file at path. Raises
    // Failure with a clear English message when the file cannot be opened,
    // is not a database, is damaged, or comes from a newer version.
    explicit EmbeddedStore(const QString &path);
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore &) = delete;
    EmbeddedStore &operator=(const EmbeddedStore &) = delete;

    QSqlDatabase &db() { return m_db; }
    QString path() const { return m_path; }

    // A prepared query on this database.
    QSqlQuery prepare(const QString &sql);
    // Runs a prepared query; raises Failure ("unavailable") with the
    // database's message when it fails.
    void exec(QSqlQuery &query);
    void exec(const QString &sql);

    void begin();   // BEGIN IMMEDIATE
    void commit();
    void rollback();

    // The default file name inside a data folder.
    static QString defaultPath(const QString &dataDir);

private:
    void migrate();

    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
};
