#include "backends/embedded/folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &folder)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("brivane.lock")));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    // A lock of the open file, not of the process: a second opening of the
    // folder in the same program is refused as well.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_outcome = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_outcome = Outcome::Locked;
    // Which program holds it, for whoever looks; nothing depends on it, so
    // it is not forced to the disk.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(m_fd, 0) == 0)
        (void)!::write(m_fd, holder.constData(), static_cast<size_t>(holder.size()));
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
