/*
 * Makes fresh random document ids and refuses ids that would point outside one document of a
 * collection.
 */
#include "backends/document_database.h"

#include "base/failure.h"

#include <QRandomGenerator>

QString newDocumentId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(20, Qt::Uninitialized);
    for (QChar &c : id)
        c = QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

void checkDocumentId(const QString &id)
{
    if (id.contains(u'/') || id == QLatin1String(".") || id == QLatin1String(".."))
        throw Failure::database(
            QStringLiteral("invalid-argument"),
            QStringLiteral("Invalid document id '%1': an id cannot hold \"/\" nor be \".\" or \"..\".").arg(id));
}
