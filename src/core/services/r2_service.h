// Document files: stored under "DocumentsOfficiels/<owner id>/<ms><ext>" in
// the object store of the run (a folder on the embedded default), with the
// address that the document records keep. The operations never raise: they
// log an English line and return no address, no file or false (so does
// every operation of a service without a store, as in the demo mode).
#pragma once

#include "base/clock.h"
#include "base/date_time.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ObjectStorage;

class R2Service {
public:
    // Over the run's object store (none: every operation fails) and clock.
    R2Service(ObjectStorage *storage, const Clock &clock) : m_storage(storage), m_clock(clock) {}

    QCoro::Task<std::optional<QString>> uploadFile(QString ownerId, QString filePath, QString fileName);
    QCoro::Task<std::optional<QString>> downloadFile(QString objectKey, QString localPath);
    // The same download, raising the store's failure (diskfull::kCode for
    // a disk without room) for a caller that tells the user why.
    QCoro::Task<void> download(QString objectKey, QString localPath);
    // True once the object is gone (a key that was already gone counts).
    QCoro::Task<bool> deleteFile(QString objectKey);
    static QString getObjectKeyFromUrl(const QString &url);
    // An address to open a stored document now, whatever the age of the
    // address kept in its record: the key is derived from it again.
    QCoro::Task<std::optional<QString>> openableAddress(QString storedUrl);

    // The extension of a file name, dot included; empty without a dot or
    // when the only dot is the first character.
    static QString extensionOf(const QString &fileName);
    // A key unused by this run for the owner and extension: the time in
    // milliseconds, moved on when an earlier upload already took it.
    static QString newObjectKey(const QString &ownerId, const QString &fileName, const DateTime &now);

    // How many keys an upload tries when the store answers that the key is
    // taken (by another copy of the program in the same millisecond).
    static constexpr int kUploadAttempts = 100;

private:
    // The store, or Failure when there is none.
    ObjectStorage &storage() const;

    ObjectStorage *m_storage = nullptr;
    const Clock &m_clock;
};

class ImageHost;

// Logos and photos, sent to the run's image host (a folder on the embedded
// default).
class ImgBBService {
public:
    explicit ImgBBService(ImageHost *host) : m_host(host) {}
    // The image's address, or none on any failure or without a host
    // (nothing is logged).
    QCoro::Task<std::optional<QString>> uploadImageFromBytes(QByteArray bytes);

    // The same upload, with why it failed where the user can act on it.
    struct Upload {
        std::optional<QString> address;
        // The French words of a refusal for want of room on the disk
        // (diskfull::dataText()); empty for any other failure.
        QString refusal;
    };
    QCoro::Task<Upload> upload(QByteArray bytes);
    // The folder the host keeps its pictures in, whose files the pictures
    // may be read from (PictureSource); empty for a web host or none.
    QString localFolder() const;

private:
    ImageHost *m_host = nullptr;
};
