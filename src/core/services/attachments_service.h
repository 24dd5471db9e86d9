// A record's documents: a file is uploaded before the record that names it
// is written, and removed only once no record names it. The write is the
// caller's own change of its record, read and written in one transaction
// (FirestoreService::modify…), so the record's shape, its ids and whether
// its "updatedAt" moves stay the caller's. A write that fails removes the
// file it would have named; a failed removal leaves only unused space.
#pragma once

#include "base/value.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class R2Service;

class AttachmentsService {
public:
    // Over the run's document files.
    explicit AttachmentsService(R2Service &files) : m_files(files) {}
    R2Service &files() const { return m_files; }

    // Writes the record so that it names the file at url.
    using Write = std::function<QCoro::Task<void>(QString url)>;
    // Writes the record so that it no longer names a file.
    using Unlink = std::function<QCoro::Task<void>()>;

    // Uploads filePath as fileName under ownerId's documents, then writes
    // the record naming it. Gives the file's address; none, with nothing
    // written, when the upload failed. A failed write removes the upload
    // and raises its failure.
    QCoro::Task<std::optional<QString>> add(QString ownerId, QString filePath, QString fileName, Write write);

    enum class Replacement { Replaced, NotUploaded };
    // Uploads newFilePath as fileName, writes the record naming it, then
    // removes the file at oldUrl (when there is one). NotUploaded, with
    // nothing written, when the upload failed. A failed write removes the
    // new upload, keeps the old file and raises its failure.
    QCoro::Task<Replacement> replace(QString ownerId, QString oldUrl, QString newFilePath, QString fileName,
                                     Write write);

    // Writes the record that stops naming the file at url, then removes
    // the file. Gives whether the file is gone (true without an address).
    // A failed write keeps the file and raises its failure.
    QCoro::Task<bool> remove(QString url, Unlink unlink);

    // A document record's "url" when it is a text; empty otherwise.
    static QString urlOf(const ValueMap &document);

    // Removes the file a stored address names; true once it is gone (or
    // when the address is empty).
    QCoro::Task<bool> removeFile(QString url);

private:
    R2Service &m_files;
};
