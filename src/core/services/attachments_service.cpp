#include "services/attachments_service.h"

#include "services/r2_service.h"

#include <exception>

QString AttachmentsService::urlOf(const ValueMap &document)
{
    const Value url = document.value(QStringLiteral("url"));
    return url.isText() ? url.toText() : QString();
}

QCoro::Task<bool> AttachmentsService::removeFile(QString url)
{
    if (url.isEmpty())
        co_return true;
    const QString key = R2Service::getObjectKeyFromUrl(url);
    co_return co_await m_files.deleteFile(key);
}

QCoro::Task<std::optional<QString>> AttachmentsService::add(QString ownerId, QString filePath, QString fileName,
                                                            Write write)
{
    const std::optional<QString> url = co_await m_files.uploadFile(ownerId, filePath, fileName);
    if (!url)
        co_return std::nullopt;
    const QString address = *url;
    std::exception_ptr failure;
    try {
        co_await write(address);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // No record names the new file.
        co_await removeFile(address);
        std::rethrow_exception(failure);
    }
    co_return url;
}

QCoro::Task<AttachmentsService::Replacement>
AttachmentsService::replace(QString ownerId, QString oldUrl, QString newFilePath, QString fileName, Write write)
{
    const std::optional<QString> url = co_await add(ownerId, newFilePath, fileName, write);
    if (!url)
        co_return Replacement::NotUploaded;
    // Only once the record names the new file does the old one go.
    if (oldUrl != *url)
        co_await removeFile(oldUrl);
    co_return Replacement::Replaced;
}

QCoro::Task<bool> AttachmentsService::remove(QString url, Unlink unlink)
{
    // The record goes first: a file left behind is only space, a record
    // naming a removed file is a broken document.
    co_await unlink();
    co_return co_await removeFile(url);
}
