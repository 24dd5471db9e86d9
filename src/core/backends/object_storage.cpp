/*
 * Helpers shared by the object stores: getting a key back from a stored address, refusing keys
 * that no store may be asked for, and raising the storage failure for a download whose file could
 * not be written.
 */
#include "backends/object_storage.h"

#include "base/failure.h"
#include "base/file_writer.h"

#include <QStringList>
#include <QUrl>

QString objectKeyFromAddress(const QString &address)
{
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    const QStringList parts = path.split(u'/');
    if (parts.size() < 3)
        return address;
    // The addresses escape each part of the key; an address stored without
    // escapes gives the same key as before.
    QStringList key;
    key.reserve(parts.size() - 2);
    for (qsizetype i = 2; i < parts.size(); ++i)
        key.append(QUrl::fromPercentEncoding(parts.at(i).toUtf8()));
    return key.join(u'/');
}

void checkObjectKey(const QString &key)
{
    const auto refuse = [&key](const QString &why) {
        throw Failure::storage(QStringLiteral("invalid-argument"),
                               QStringLiteral("Invalid object key '%1': %2.").arg(key, why));
    };
    if (key.isEmpty())
        refuse(QStringLiteral("the key is empty"));
    // Only whole parts are tested: "a..b" passes and "a/../b" is refused. Empty parts, as in
    // "a//b", are not refused.
    for (const QString &part : key.split(u'/')) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            refuse(QStringLiteral("the key has a \".\" or \"..\" part"));
    }
}

void failDownloadWrite(const FileWriter &file)
{
    // A full disk gets its own code, so the user can be told the cause.
    throw Failure::storage(QString::fromLatin1(file.outOfRoom() ? diskfull::kCode : "unknown"),
                           QStringLiteral("The file %1 cannot be written: %2").arg(file.path(), file.errorString()));
}
