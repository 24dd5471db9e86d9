// Files and folders of the embedded default kept to their owner: folders
// 0700, files 0600, whatever the process's umask.
#pragma once

#include <QString>

namespace privatefiles {

// Creates the folder (and its parents) when missing and leaves it to its
// owner only. False when it cannot be created.
bool folder(const QString &path);
// Creates the file empty and owner-only when missing, without a moment of
// wider access; narrows an existing one. False when it cannot be created.
bool file(const QString &path);
// Narrows the file to its owner when it exists.
void narrowIfExists(const QString &path);

} // namespace privatefiles
