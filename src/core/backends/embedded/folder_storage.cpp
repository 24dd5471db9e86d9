#include "backends/embedded/folder_storage.h"

#include "base/failure.h"
#include "base/file_address.h"
#include "base/file_writer.h"
#include "base/kill_point.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QCoro::Task<void> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

[[noreturn]] void fail(const char *code, const QString &message)
{
    throw Failure::storage(QString::fromLatin1(code), message);
}

[[noreturn]] void failNotFound(const QString &key)
{
    fail("not-found", QStringLiteral("Object '%1' does not exist.").arg(key));
}

[[noreturn]] void failTaken(const QString &key)
{
    fail("already-exists", QStringLiteral("Object '%1' already exists.").arg(key));
}

enum class PlaceOutcome { Placed, Taken, Failed };

// Gives the file at from the name to as well, unless to exists: a hard
// link, which the system refuses atomically for a name already taken.
// (QFile::rename falls back to copying over the target when the system's
// rename is refused, so it is not used here.)
PlaceOutcome placeWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return PlaceOutcome::Placed;
    if (errno == EEXIST)
        return PlaceOutcome::Taken;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return PlaceOutcome::Failed;
#endif
    // A file system without hard links: the check and the rename are two
    // steps here.
    if (QFileInfo::exists(to))
        return PlaceOutcome::Taken;
    QFile file(from);
    if (!file.copy(to))
        return QFileInfo::exists(to) ? PlaceOutcome::Taken : PlaceOutcome::Failed;
    return PlaceOutcome::Placed;
}

const QString kUploadPrefix = QStringLiteral(".upload-");

// The file an object is written to before it takes its place: beside it,
// so that placing it is a link on the same file system.
QString uploadFileBeside(const QString &folder)
{
    return QDir(folder).filePath(kUploadPrefix
                                 + QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                                            QLatin1Char('0')));
}

// Gives the written file the object's name unless another writer took it
// meanwhile (placing never replaces), and removes the written name.
void place(const QString &written, const QString &key, const QString &path)
{
    killpoint::reach(killpoint::kUploadWritten, path);
    const PlaceOutcome placed = placeWithoutReplacing(written, path);
    QFile::remove(written);
    if (placed == PlaceOutcome::Taken)
        failTaken(key);
    if (placed == PlaceOutcome::Failed)
        fail("unknown", QStringLiteral("Object '%1' cannot be written.").arg(key));
}

QString makeFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    bool outOfRoom = false;
    if (!makeFolder(folder, &outOfRoom))
        fail(outOfRoom ? diskfull::kCode : "unknown", QStringLiteral("The folder %1 cannot be created.").arg(folder));
    return folder;
}

[[noreturn]] void failWrite(const QString &key, const FileWriter &file)
{
    fail(file.outOfRoom() ? diskfull::kCode : "unknown",
         QStringLiteral("Object '%1' cannot be written: %2").arg(key, file.errorString()));
}

// The bytes go through the one writer to a file of their own beside the
// object's (on the disk once it has its name), which then takes the
// object's name only if no other writer took it meanwhile: placing it never
// replaces. write gets the open writer and answers false when a write
// failed. On the store's thread.
void store(const QString &key, const QString &path, const std::function<bool(FileWriter &)> &write)
{
    const QString written = uploadFileBeside(makeFolderOf(path));
    {
        FileWriter file(written);
        if (!file.open() || !write(file) || !file.commit())
            failWrite(key, file);
    }
    place(written, key, path);
}

// Copies the file at source to the object's place in chunks.
void storeFromFile(const QString &key, const QString &source, const QString &path)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail("unknown", QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    store(key, path, [&](FileWriter &out) {
        constexpr qint64 kChunk = 1024 * 1024;
        QByteArray chunk(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(chunk.data(), kChunk);
            if (got < 0)
                fail("unknown", QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
            if (got == 0)
                return true;
            if (!out.write(QByteArrayView(chunk.constData(), got)))
                return false;
        }
    });
}

// Writes data to the object's place.
void storeBytes(const QString &key, const QByteArray &data, const QString &path)
{
    store(key, path, [&data](FileWriter &out) { return out.write(data); });
}

// Removes the ".upload-" files left in the bucket's folder by a run that
// stopped while writing them: those older than this store, and the
// writer's temporaries of those files whose process has ended.
void removeLeftUploads(const QString &bucketDir, const QDateTime &before)
{
    // An upload's name, alone or with QSaveFile's own suffix after it.
    static const QRegularExpression name(QStringLiteral("^\\.upload-[0-9a-f]{16}(\\.[A-Za-z0-9]{6})?$"));
    QDirIterator it(bucketDir, {kUploadPrefix + u'*', u'.' + kUploadPrefix + u'*'},
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = it.fileName();
        const bool left = name.match(file).hasMatch() ? it.fileInfo().lastModified() < before
                                                      : file.startsWith(u'.' + kUploadPrefix) && isWriterLeftover(file);
        if (left && !QFile::remove(path))
            qWarning().noquote() << QStringLiteral("The unfinished upload %1 cannot be removed").arg(path);
    }
}

// The stored object's file, links resolved, when it is a file that really
// lies inside the bucket's folder. A link in the store that leads out of it
// (to the database, to the user's files) is refused as no object is.
QString storedFile(const QString &bucketDir, const QString &key, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        failNotFound(key);
    const QString root = QFileInfo(bucketDir).canonicalFilePath();
    const QString file = info.canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + u'/')) {
        qWarning().noquote() << QStringLiteral("Stored object %1 leads outside the store").arg(key);
        fail("not-found", QStringLiteral("Object '%1' leads outside the store.").arg(key));
    }
    return file;
}

// Copies the stored object at source into the local file at path, whole
// or not at all, in chunks: on the store's thread.
void copyOut(const QString &bucketDir, const QString &key, const QString &source, const QString &path)
{
    QFile in(storedFile(bucketDir, key, source));
    if (!in.open(QIODevice::ReadOnly))
        fail("unknown", QStringLiteral("Object '%1' cannot be read: %2").arg(key, in.errorString()));

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail("unknown", QStringLiteral("The folder %1 cannot be created.").arg(folder));
    FileWriter out(path);
    if (!out.open())
        failDownloadWrite(out);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(256 * 1024);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            fail("unknown", QStringLiteral("Object '%1' cannot be read: %2").arg(key, in.errorString()));
        if (!out.write(chunk))
            failDownloadWrite(out);
    }
    if (!out.commit())
        failDownloadWrite(out);
}

void checkKey(const QString &key)
{
    const auto reject = [&key](const QString &why) {
        fail("invalid-argument", QStringLiteral("Invalid object key '%1': %2.").arg(key, why));
    };
    checkObjectKey(key);
    if (key.startsWith(u'/') || QDir::isAbsolutePath(key))
        reject(QStringLiteral("the key is an absolute path"));
    if (key.contains(u'\\'))
        reject(QStringLiteral("the key holds a backslash"));
    if (key.contains(QChar(0)))
        reject(QStringLiteral("the key holds a null character"));
    if (key.contains(QLatin1String("..")))
        reject(QStringLiteral("the key holds \"..\""));
    for (const QString &part : key.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String("."))
            reject(QStringLiteral("the key has an empty or \".\" part"));
    }
}

} // namespace

FolderStorage::FolderStorage(QString rootDir, QString bucket)
    : m_rootDir(std::move(rootDir)), m_bucket(std::move(bucket))
{
    m_worker.queue([folder = bucketDir(), now = QDateTime::currentDateTime()] { removeLeftUploads(folder, now); });
}

void FolderStorage::removeLeftoversUnder(const QString &folder, std::function<bool(const QString &)> skipped)
{
    m_worker.queue([folder, skipped = std::move(skipped)] { removeWriterLeftoversUnder(folder, skipped); });
}

void FolderStorage::waitUntilIdle()
{
    m_worker.runAndWait<void>([] {});
}

QString FolderStorage::bucketDir() const { return QDir(m_rootDir).absoluteFilePath(m_bucket); }

QString FolderStorage::filePath(const QString &key) const
{
    checkKey(key);
    return bucketDir() + u'/' + key;
}

QCoro::Task<void> FolderStorage::put(QString key, QByteArray data)
{
    const QString path = filePath(key);
    // On the store's thread, after the removal of the uploads an earlier run
    // left (queued when the store was made): a file system's clock lags
    // behind the system's by up to a tick, so an upload written at once
    // beside it could look older than the store and be removed midway.
    std::function<void()> work = [key, data, path] { storeBytes(key, data, path); };
    co_await m_worker.run<void>(std::move(work));
}

QCoro::Task<void> FolderStorage::putFile(QString key, QString path)
{
    const QString target = filePath(key);
    std::function<void()> work = [key, path, target] { storeFromFile(key, path, target); };
    co_await m_worker.run<void>(std::move(work));
}

QCoro::Task<void> FolderStorage::download(QString key, QString path)
{
    const QString source = filePath(key);
    std::function<void()> work = [key, source, path, bucket = bucketDir()] { copyOut(bucket, key, source, path); };
    co_await m_worker.run<void>(std::move(work));
}

QCoro::Task<void> FolderStorage::remove(QString key)
{
    co_await nextTurn();
    const QString path = filePath(key);
    if (!QFileInfo(path).isFile())
        co_return;
    QFile file(path);
    if (!file.remove() || QFileInfo::exists(path))
        fail("unknown", QStringLiteral("Object '%1' cannot be removed: %2").arg(key, file.errorString()));
}

QCoro::Task<QString> FolderStorage::downloadAddress(QString key)
{
    co_await nextTurn();
    checkKey(key);
    QStringList parts;
    for (const QString &part : key.split(u'/'))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    const QString address = QStringLiteral("bvstore://local/") + QString::fromLatin1(QUrl::toPercentEncoding(m_bucket))
                            + u'/' + parts.join(u'/');
    co_return address;
}

QCoro::Task<QString> FolderStorage::openableAddress(QString key)
{
    co_await nextTurn();
    const QString path = filePath(key);
    storedFile(bucketDir(), key, path);
    co_return fileaddress::of(path);
}
