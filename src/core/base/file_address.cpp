#include "base/file_address.h"

#include <QDir>
#include <QUrl>

QString fileaddress::of(const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); }

bool fileaddress::isFileAddress(const QString &address)
{
    return address.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

std::optional<QString> fileaddress::localPath(const QString &address)
{
    if (!isFileAddress(address))
        return std::nullopt;
    // Tolerant: a stored blank or accent is read as itself, an escape as
    // what it escapes; a "%" the program wrote is always escaped.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}
