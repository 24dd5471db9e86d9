#include "backends/object_storage.h"

#include <QStringList>
#include <QUrl>

QString objectKeyFromAddress(const QString &address)
{
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    const QStringList parts = path.split(u'/');
    if (parts.size() < 3)
        return address;
    return parts.mid(2).join(u'/');
}
