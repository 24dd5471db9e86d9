/*
 * Keeps the embedded files and folders owner-only: each function compares the current permissions
 * with an owner-only mask and sets them only when they differ, so a path already narrowed is left
 * as it is.
 */
#include "backends/embedded/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace privatefiles {

namespace {
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
} // namespace

bool folder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::permissions(path) == kOwnerFolder || QFile::setPermissions(path, kOwnerFolder);
}

bool file(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // If the exclusive open fails, for instance because the file appeared after the existence
        // check, the file that now exists is narrowed instead.
        QFile f(path);
        // Created with these permissions, so it is never readable by others.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile))
            return QFileInfo::exists(path) && QFile::setPermissions(path, kOwnerFile);
        return true;
    }
    return QFile::permissions(path) == kOwnerFile || QFile::setPermissions(path, kOwnerFile);
}

void narrowIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && QFile::permissions(path) != kOwnerFile)
        QFile::setPermissions(path, kOwnerFile);
}

} // namespace privatefiles
