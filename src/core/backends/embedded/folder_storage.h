// The embedded default's object store: each object is a file under
// rootDir/bucket/<key>. Keys are checked so that none can reach outside the
// bucket's folder, and an object whose file is a link that leads out of it
// is neither downloaded nor opened (not-found). Failures are raised as
// Failure with Domain::Storage.
// An object is written to a ".upload-" file beside its place first, by the
// one writer (base/file_writer: on the disk before it is linked). What a
// run stopped while writing one left, the ".upload-" file or the writer's
// temporary of it ("..upload-<hex>.brivane-<process id>-<hex>.tmp"), is removed
// when the store is made (one program uses the data folder at a time: its
// lock), on the store's own thread, before it writes any of its own there.
#pragma once

#include "backends/object_storage.h"
#include "base/worker_thread.h"

#include <QString>

#include <functional>

class FolderStorage : public ObjectStorage {
public:
    FolderStorage(QString rootDir, QString bucket);

    // Written on the store's own thread.
    QCoro::Task<void> put(QString key, QByteArray data) override;
    // Copied in chunks on the store's own thread.
    QCoro::Task<void> putFile(QString key, QString path) override;
    // Copied in chunks on the store's own thread, written whole or not at
    // all: a failed write leaves a file at path as it was (diskfull::kCode
    // when the disk has no room).
    QCoro::Task<void> download(QString key, QString path) override;
    // A missing object is not an error.
    QCoro::Task<void> remove(QString key) override;
    // "bvstore://local/<bucket>/<key>", each part of the key
    // percent-encoded. The object need not exist yet.
    QCoro::Task<QString> downloadAddress(QString key) override;
    // The file address of the stored object.
    QCoro::Task<QString> openableAddress(QString key) override;

    // The folder that holds the objects.
    QString bucketDir() const;
    // The file of the object with that key; raises "invalid-argument" for a
    // key that is empty, absolute, or has a "." or ".." part, an empty part
    // or a backslash.
    QString filePath(const QString &key) const;

    // Removes on the store's thread, after what the store's making queued,
    // what writers of ended runs left named in folder and every folder
    // under it but the skipped ones (removeWriterLeftoversUnder): the data
    // folder's, at the start.
    void removeLeftoversUnder(const QString &folder, std::function<bool(const QString &)> skipped);

    // Waits until the store's thread is idle: the removal of what an
    // earlier run left included (tests).
    void waitUntilIdle();

private:
    QString m_rootDir;
    QString m_bucket;
    WorkerThread m_worker{QStringLiteral("folder-storage")};
};
