/*
 * Wraps the run's object store for document files and the image host for pictures. An upload takes
 * a key from newObjectKey, retries with a later key when the store says the key is taken, then
 * asks the store for the address. Every store operation goes through storage(), which raises when
 * no store was given. The public operations catch each standard exception, log an English line and
 * return an empty result, while download lets the failure through to its caller. ImgBBService
 * keeps only a disk-full refusal's text and drops every other failure.
 */
#include "services/r2_service.h"

#include "backends/object_storage.h"
#include "base/failure.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

ObjectStorage &R2Service::storage() const
{
    if (!m_storage)
        throw Failure(QStringLiteral("No object store is configured"));
    return *m_storage;
}

QString R2Service::extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // dot <= 0 covers both a missing dot (-1) and a leading dot: "report.pdf" gives ".pdf",
    // "a.tar.gz" gives ".gz", and ".env" or "README" give empty.
    return dot <= 0 ? QString() : fileName.mid(dot);
}

QString R2Service::newObjectKey(const QString &ownerId, const QString &fileName, const DateTime &now)
{
    // Process-wide table holding the last millisecond handed out per owner and extension; it lasts
    // the whole run and gains one entry per new pair.
    static QHash<QString, qint64> lastUsed;
    const QString extension = extensionOf(fileName);
    const QString slot = ownerId + u'/' + extension;
    qint64 ms = now.millisecondsSinceEpoch();
    const auto it = lastUsed.constFind(slot);
    // Example: three ".pdf" keys for owner "A", all requested at ms 1000, end in 1000.pdf,
    // 1001.pdf and 1002.pdf; a clock that goes back also gets last + 1.
    if (it != lastUsed.constEnd() && ms <= it.value())
        ms = it.value() + 1;
    lastUsed.insert(slot, ms);
    return QStringLiteral("DocumentsOfficiels/") + ownerId + u'/' + QString::number(ms) + extension;
}

QCoro::Task<std::optional<QString>> R2Service::uploadFile(QString ownerId, QString filePath, QString fileName)
{
    try {
        ObjectStorage &store = storage();
        const DateTime now = m_clock.now();
        // The file is read as it is stored, never whole in memory.
        if (!QFileInfo(filePath).isFile())
            throw Failure(QStringLiteral("Cannot read %1: no such file").arg(filePath));
        // The store never replaces an object: a key that another copy of
        // the program took in the same millisecond moves the time on.
        QString key = newObjectKey(ownerId, fileName, now);
        // Only an "already-exists" failure is retried with a new key; any other failure, or a
        // taken key on attempt 100, is rethrown to the outer catch.
        for (int attempt = 1;; ++attempt) {
            bool taken = false;
            try {
                co_await store.putFile(key, filePath);
            } catch (const Failure &f) {
                if (f.code() != QLatin1String("already-exists") || attempt >= kUploadAttempts)
                    throw;
                taken = true;
            }
            if (!taken)
                break;
            // now stays the same, so each retry gets the key one millisecond past the last one
            // handed out for that slot.
            key = newObjectKey(ownerId, fileName, now);
        }
        // The address is asked for only after a put succeeded, and only for the key that was
        // actually stored.
        co_return co_await store.downloadAddress(key);
    } catch (const std::exception &e) {
        // Every failure, including a missing store or a missing file, ends here and yields no
        // address.
        qDebug().noquote() << QStringLiteral("Error uploading file to R2: ") + errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> R2Service::downloadFile(QString objectKey, QString localPath)
{
    try {
        co_await download(objectKey, localPath);
        co_return localPath;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error downloading file from R2: ") + errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> R2Service::download(QString objectKey, QString localPath)
{
    ObjectStorage &store = storage();
    // The parent folders of localPath are created first, so a nested destination can be written.
    QDir().mkpath(QFileInfo(localPath).absolutePath());
    co_await store.download(objectKey, localPath);
}

QCoro::Task<bool> R2Service::deleteFile(QString objectKey)
{
    try {
        co_await storage().remove(objectKey);
        co_return true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error deleting file from R2: ") + errorText(e);
    }
    co_return false;
}

QString R2Service::getObjectKeyFromUrl(const QString &url) { return objectKeyFromAddress(url); }

QCoro::Task<std::optional<QString>> R2Service::openableAddress(QString storedUrl)
{
    try {
        // The key is derived again from the stored address, so a record keeping an older address
        // still reaches the current object.
        const QString objectKey = getObjectKeyFromUrl(storedUrl);
        co_return co_await storage().openableAddress(objectKey);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error opening file from R2: ") + errorText(e);
    }
    co_return std::nullopt;
}

QString ImgBBService::localFolder() const { return m_host ? m_host->localFolder() : QString(); }

QCoro::Task<std::optional<QString>> ImgBBService::uploadImageFromBytes(QByteArray bytes)
{
    const Upload done = co_await upload(std::move(bytes));
    co_return done.address;
}

QCoro::Task<ImgBBService::Upload> ImgBBService::upload(QByteArray bytes)
{
    ImageHost *host = m_host;
    Upload done;
    // Without a host the result has neither an address nor a refusal.
    if (!host)
        co_return done;
    try {
        done.address = co_await host->uploadImage(bytes);
    } catch (const Failure &f) {
        // Only a disk-full Failure keeps its message as the refusal; any other Failure or
        // exception leaves both fields empty.
        if (f.code() == QLatin1String(diskfull::kCode))
            done.refusal = f.message();
    } catch (const std::exception &) {
    }
    co_return done;
}
