#include "base/file_writer.h"

#include "base/kill_point.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace {

bool noRoom(int systemError)
{
    return systemError == ENOSPC || systemError == EFBIG
#ifdef EDQUOT
           || systemError == EDQUOT
#endif
        ;
}

// The name a writer's temporary takes beside target before it is renamed
// over it.
QString temporaryBeside(const QString &target)
{
    const QFileInfo info(target);
    // The target's name, shortened so that the whole stays a valid name.
    QString name = info.fileName().left(64);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    const QString mark = QStringLiteral(".brivane-%1-%2.tmp")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
    return info.absoluteDir().filePath(u'.' + name + mark);
}

// Whether the process no longer runs (this one runs).
bool processEnded(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

// The device handed to streamed writers: every write goes to the writer.
class FileWriter::Sink : public QIODevice {
public:
    explicit Sink(FileWriter &writer) : m_writer(writer)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        return m_writer.write(QByteArrayView(data, size)) ? size : -1;
    }

private:
    FileWriter &m_writer;
};

FileWriter::FileWriter(const QString &path) : m_path(path), m_final(path) {}

FileWriter::~FileWriter() { cancel(); }

void FileWriter::fail(int systemError, bool writing)
{
    if (m_failed)
        return;
    m_failed = true;
    // Qt names a write refused for want of room a resource error (an open
    // refused for want of descriptors too, hence only for writes).
    m_outOfRoom = noRoom(systemError) || (writing && systemError == 0 && m_file.error() == QFileDevice::ResourceError);
    // The system's own words for the call that failed: Qt's text may be
    // empty after a short write.
    m_error = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : m_file.errorString();
    if (m_error.isEmpty())
        m_error = QStringLiteral("Unknown error");
    cancel();
}

bool FileWriter::open(std::optional<QFileDevice::Permissions> permissions)
{
    // The target as QSaveFile takes it: a file that may not be written and
    // a folder are refused, a symbolic link is written through, and a
    // replaced file keeps its permissions.
    QFileInfo existing(m_path);
    if (existing.exists() && !existing.isWritable()) {
        fail(EACCES, false);
        return false;
    }
    if (existing.isDir()) {
        fail(EISDIR, false);
        return false;
    }
    if (!permissions && existing.exists())
        permissions = existing.permissions();
    m_final = m_path;
    if (existing.isSymLink()) {
        int depth = 128;
        while (--depth > 0 && existing.isSymLink())
            existing.setFile(existing.symLinkTarget());
        if (depth > 0)
            m_final = existing.filePath();
    }
    removeWriterLeftoversOnce(QFileInfo(m_final).absolutePath());
    m_file.setFileName(temporaryBeside(m_final));
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly)) {
        fail(errno, false);
        return false;
    }
    if (permissions && !m_file.setPermissions(*permissions)) {
        fail(errno, false);
        return false;
    }
    return true;
}

bool FileWriter::write(QByteArrayView bytes)
{
    if (m_failed || !m_file.isOpen())
        return false;
    errno = 0;
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
        fail(errno, true);
        return false;
    }
    return true;
}

QIODevice *FileWriter::device()
{
    if (!m_sink)
        m_sink = std::make_unique<Sink>(*this);
    return m_sink.get();
}

bool FileWriter::commit()
{
    if (m_failed || !m_file.isOpen()) {
        cancel();
        return false;
    }
    errno = 0;
    if (!m_file.flush()) {
        fail(errno, true);
        return false;
    }
#ifdef Q_OS_UNIX
    // A disk may tell only now that it has no room (a network file system,
    // a thin volume).
    errno = 0;
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        fail(errno, true);
        return false;
    }
#endif
    // Named beside the target, then renamed over it.
    errno = 0;
    if (!m_file.commit()) {
        fail(errno, false);
        return false;
    }
    killpoint::reach(killpoint::kFileNamed, m_final);
    const QByteArray named = QFile::encodeName(m_file.fileName());
    if (std::rename(named.constData(), QFile::encodeName(m_final).constData()) != 0) {
        const int error = errno;
        std::remove(named.constData());
        fail(error, false);
        return false;
    }
    return true;
}

void FileWriter::cancel()
{
    if (!m_file.isOpen())
        return;
    // commit() after cancelWriting() removes the temporary at once.
    m_file.cancelWriting();
    m_file.commit();
}

bool FileWriter::writeWhole(QByteArrayView bytes, std::optional<QFileDevice::Permissions> permissions)
{
    return open(permissions) && write(bytes) && commit();
}

namespace {

// The name a writer's temporary has once named, with the process that
// wrote it (QSaveFile's own suffix after it where the system gave it no
// nameless file).
const QRegularExpression &leftoverName()
{
    static const QRegularExpression name(
        QStringLiteral("^\\..*\\.brivane-([0-9]{1,10})-[0-9a-f]{16}\\.tmp(?:\\.[A-Za-z0-9]{6})?$"),
        QRegularExpression::DotMatchesEverythingOption);
    return name;
}

const QString kLeftoverPattern = QStringLiteral(".*.brivane-*.tmp*");

// Removes the leftovers among the files the iterator passes.
void removeListed(QDirIterator &it)
{
    while (it.hasNext()) {
        const QString path = it.next();
        if (isWriterLeftover(it.fileName()))
            QFile::remove(path);
    }
}

// The folders already rid of leftovers in this run, by absolute path.
struct SweptFolders {
    std::mutex mutex;
    QSet<QString> folders;
};

SweptFolders &swept()
{
    static SweptFolders s;
    return s;
}

// Notes folder as done; false when it was already.
bool markSwept(const QString &folder)
{
    SweptFolders &s = swept();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.folders.contains(folder))
        return false;
    s.folders.insert(folder);
    return true;
}

} // namespace

bool isWriterLeftover(const QString &fileName)
{
    const QRegularExpressionMatch m = leftoverName().match(fileName);
    return m.hasMatch() && processEnded(m.captured(1).toLongLong());
}

void removeWriterLeftovers(const QString &folder)
{
    QDirIterator it(folder, QStringList{kLeftoverPattern}, QDir::Files | QDir::Hidden | QDir::System);
    removeListed(it);
}

void removeWriterLeftoversUnder(const QString &root, const std::function<bool(const QString &)> &skipped)
{
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        // Links to folders are not followed: what they lead to is not the
        // program's.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir() && !info.isSymLink()) {
                if (!skipped || !skipped(info.fileName()))
                    folders.append(path);
            } else if (isWriterLeftover(info.fileName())) {
                QFile::remove(path);
            }
        }
        // The run's first write into it need not read it again.
        markSwept(QDir(folder).absolutePath());
    }
}

void removeWriterLeftoversOnce(const QString &folder)
{
    const QString key = QDir(folder).absolutePath();
    if (markSwept(key))
        removeWriterLeftovers(key);
}

bool makeFolder(const QString &path, bool *outOfRoom)
{
    constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (outOfRoom)
        *outOfRoom = false;
    // The missing folders, the outermost first.
    QStringList missing;
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo(folder).isDir();) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        errno = 0;
        if (!QDir().mkdir(folder, kOwnerOnly)) {
            // Made meanwhile by another writer.
            if (QFileInfo(folder).isDir())
                continue;
            // The system's answer to the folder it was asked to make.
            if (outOfRoom)
                *outOfRoom = noRoom(errno);
            return false;
        }
        // The umask may have narrowed it further.
        if (QFile::permissions(folder) != kOwnerOnly)
            QFile::setPermissions(folder, kOwnerOnly);
    }
    return true;
}
