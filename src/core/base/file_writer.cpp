#include "base/file_writer.h"

#include <QDir>
#include <QIODevice>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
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

FileWriter::FileWriter(const QString &path) : m_path(path), m_file(path) {}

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
    errno = 0;
    if (!m_file.commit()) {
        fail(errno, false);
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

bool makeFolder(const QString &path, bool *outOfRoom)
{
    errno = 0;
    const bool made = QDir().mkpath(path);
    // The system's answer to the last folder it was asked to make.
    if (outOfRoom)
        *outOfRoom = !made && noRoom(errno);
    return made;
}
