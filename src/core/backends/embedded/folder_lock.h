// One program per data folder: two copies on one database file and one
// folder of documents would write over each other. The lock is the system's
// own lock on a file of the folder ("brivane.lock"): released by the system
// when its program ends, however it ends, so a program that died leaves
// nothing to take over. The file stays in the folder.
#pragma once

#include <QString>

class FolderLock {
public:
    enum class Outcome { Locked, HeldElsewhere, Failed };

    // Takes the lock of the folder at once, without waiting; see outcome().
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    Outcome outcome() const { return m_outcome; }

private:
    int m_fd = -1;
    Outcome m_outcome = Outcome::Failed;
};
