// The one way the program writes a file: whole, or not at all. The bytes go
// to a temporary file beside the target, which takes the target's name only
// once every byte reached the disk; on any failure the temporary goes and
// the target keeps the bytes it had. (QSaveFile::commit alone answers true
// when the last of its buffered bytes cannot be written, and puts an empty
// or cut file in the target's place: each step is checked here.)
//
// The temporary has no name while it is written where the system allows;
// it is then named ".<target's name>.brivane-<process id>-<16 hex
// digits>.tmp" until it is renamed over the target. A run killed between
// the two leaves it: the first write of a later run into that folder
// removes it, as the embedded default's start removes those in every
// folder of its data folder (removeWriterLeftoversUnder).
#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

class FileWriter {
public:
    explicit FileWriter(const QString &path);
    // A writer left without commit() leaves the target as it was.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Opens the temporary file. The permissions, when given, are set on it
    // before anything is written (a secret never sits in a file others can
    // read).
    bool open(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // Appends bytes; false once anything failed.
    bool write(QByteArrayView bytes);
    // For writers that stream into a device (a download): what is written
    // to it is appended as by write(), and a write that fails fails the
    // writer. Valid after open(), for the writer's life.
    QIODevice *device();
    // Writes out what is buffered, puts it on the disk and gives the file
    // the target's name. False when anything failed on the way: the
    // temporary is removed and the target keeps its bytes.
    bool commit();
    // Drops what was written; the target keeps its bytes.
    void cancel();

    // open(), write(bytes) and commit() in one.
    bool writeWhole(QByteArrayView bytes, std::optional<QFileDevice::Permissions> permissions = std::nullopt);

    // Whether the write failed for want of room: a full disk (ENOSPC), a
    // used-up quota (EDQUOT) or a size limit (EFBIG).
    bool outOfRoom() const { return m_outOfRoom; }
    // The system's words for the failure (for the log).
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    class Sink;
    // Keeps the first failure; systemError is the errno of the call that
    // failed (0 when unknown), writing whether it was a write of bytes.
    void fail(int systemError, bool writing);

    QString m_path;
    QString m_final;  // the target, a symbolic link followed
    QSaveFile m_file; // on the temporary's name
    std::unique_ptr<Sink> m_sink;
    bool m_failed = false;
    bool m_outOfRoom = false;
    QString m_error;
};

// Whether a file of that name is a temporary that a writer of a process
// now ended left named (a run killed between naming it and renaming it).
bool isWriterLeftover(const QString &fileName);

// Removes from folder the temporaries that writers of processes now ended
// left named there; no other file is touched.
void removeWriterLeftovers(const QString &folder);
// The same in root and every folder under it but those whose name skipped
// accepts (links to folders are not followed): the data folder's, at the
// start. The folders read count as done for removeWriterLeftoversOnce.
void removeWriterLeftoversUnder(const QString &root, const std::function<bool(const QString &)> &skipped = {});
// removeWriterLeftovers, the first time only in the run for that folder:
// what the writer does before each write, so that a folder of many files
// is read once, not at every write into it.
void removeWriterLeftoversOnce(const QString &folder);

// Makes a folder of the data folder with its missing parents, as
// QDir::mkpath does, each folder it makes its owner's alone (0700) whatever
// the umask. Folders that exist are left as they are. False when it cannot
// be made; outOfRoom then says whether the disk had no room.
bool makeFolder(const QString &path, bool *outOfRoom = nullptr);
