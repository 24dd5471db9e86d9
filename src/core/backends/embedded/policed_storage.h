// The embedded default's object store with the access rules: every put,
// download, removal and openable address of a stored file is checked
// against the signed-in local account before it reaches the folder
// underneath. The owner id in the key ("DocumentsOfficiels/<owner id>/...")
// is an enterprise, a partner record, or a staff member or founder of the
// caller's own enterprise; who may do what with each follows the access
// policy. A refusal raises Failure (Domain::Storage, "permission-denied")
// and changes nothing.
#pragma once

#include "backends/document_database.h"
#include "backends/object_storage.h"
#include "base/failure.h"
#include "rules/access_policy.h"

#include <memory>

class PolicedDatabase;

class PolicedStorage : public ObjectStorage {
public:
    // raw: the database underneath the policed one, for the lookups.
    PolicedStorage(std::unique_ptr<ObjectStorage> inner, PolicedDatabase &policed, DocumentDatabase &raw);

    QCoro::Task<void> put(QString key, QByteArray data) override;
    QCoro::Task<void> putFile(QString key, QString path) override;
    QCoro::Task<void> download(QString key, QString path) override;
    QCoro::Task<void> remove(QString key) override;
    // An address only: it opens nothing by itself.
    QCoro::Task<QString> downloadAddress(QString key) override;
    // The file's own address opens it as a download would: checked as one.
    QCoro::Task<QString> openableAddress(QString key) override;

    static Failure refusal();

private:
    QCoro::Task<void> check(QString key, acl::FileRequest::Op op);

    std::unique_ptr<ObjectStorage> m_inner;
    PolicedDatabase &m_policed;
    DocumentDatabase &m_raw;
};
