// The embedded default's object store: each object is a file under
// rootDir/bucket/<key>. Keys are checked so that none can reach outside the
// bucket's folder. Failures are raised as Failure with Domain::Storage.
#pragma once

#include "backends/object_storage.h"

#include <QString>

class FolderStorage : public ObjectStorage {
public:
    FolderStorage(QString rootDir, QString bucket);

    QCoro::Task<void> put(QString key, QByteArray data) override;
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

private:
    QString m_rootDir;
    QString m_bucket;
};
