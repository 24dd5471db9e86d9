// The object storage seam: document files under keys in one bucket. The
// embedded default keeps them in a folder; the cloud implementation is an
// S3-compatible store. Failures are raised as Failure with Domain::Storage.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class ObjectStorage {
public:
    virtual ~ObjectStorage() = default;
    // Creates the object; never replaces one: a key already taken raises
    // "already-exists" and leaves the stored object as it was.
    virtual QCoro::Task<void> put(QString key, QByteArray data) = 0;
    // The same from the file at path, read as it is stored, off the
    // window's thread and never whole in memory (a file may be large).
    virtual QCoro::Task<void> putFile(QString key, QString path) = 0;
    // Writes the object's bytes into the local file at path, whole or not
    // at all: a failed write leaves a file already there as it was
    // (failDownloadWrite).
    virtual QCoro::Task<void> download(QString key, QString path) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // An address from which the object can be opened now. Its path is
    // "/" + bucket + "/" + key, so the key can be derived from it again.
    virtual QCoro::Task<QString> downloadAddress(QString key) = 0;
    // An address a local program can open: a fresh presigned address on the
    // cloud store, the local file on the embedded one.
    virtual QCoro::Task<QString> openableAddress(QString key) = 0;
};

// The object key of a stored address: the path split at "/", the first
// part empty, the second the bucket; fewer than three parts give the text
// unchanged; else the parts from the third on, each percent-decoded, joined
// with "/". The addresses hold the key's parts escaped ("a b" as "a%20b"),
// so this gives back the key the address was made from.
QString objectKeyFromAddress(const QString &address);

class FileWriter;

// The failure of a download whose file could not be written: diskfull::kCode
// when the disk had no room, "unknown" otherwise, the system's words after
// the file's path.
[[noreturn]] void failDownloadWrite(const FileWriter &file);

// Raises Failure (Domain::Storage, "invalid-argument") for a key that no
// store may be asked for: an empty key, or one with a "." or ".." part,
// which an address would resolve to another place (another bucket).
void checkObjectKey(const QString &key);

// The image seam: logos and photos. The embedded default keeps them in a
// folder and gives a local file address; the cloud implementation uploads
// them to the image host. Returns no address on a failure, or raises one
// whose cause the user is to read (a Failure with diskfull::kCode).
class ImageHost {
public:
    virtual ~ImageHost() = default;
    virtual QCoro::Task<std::optional<QString>> uploadImage(QByteArray bytes) = 0;
    // The folder whose files this host's addresses name (file addresses),
    // or empty when its addresses are web addresses.
    virtual QString localFolder() const { return {}; }
};
