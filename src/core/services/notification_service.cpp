/*
 * Converts board messages between database documents and NotificationMessage, and runs the board's
 * reads and writes through the run's document database. Reads pass each returned document through
 * messagesOf, so one document that fails to convert is logged and dropped instead of failing the
 * whole list; writes pass the message through toMap. Each service method catches any
 * std::exception, conversion errors included, and rethrows it as a Failure::exception with a
 * French prefix naming the operation. Deleting only sets "isActive" to false:
 * getMessagesForPartner filters on that flag, but getAllMessages does not, so it still returns
 * deleted messages.
 */
#include "services/notification_service.h"

#include "backends/backends.h"

#include "records/collections.h"
#include "records/enterprise_data.h"
#include "base/failure.h"
#include "records/record_fields.h"

#include <QDebug>

namespace {

std::optional<DateTime> timestampDate(const ValueMap &map, const QString &key)
{
    // An absent key gives none and not an error, which is how the optional "updatedAt" may be
    // missing while "createdAt" is still required by the caller.
    const Value *v = fields::present(map, key);
    if (!v)
        return std::nullopt;
    // A present value that is not a database timestamp, such as a date stored as text, is handed
    // to fields::wrongKind and is never parsed.
    if (!v->isTimestamp())
        fields::wrongKind(key, *v, "a date");
    return timestampToDateTime(v->toTimestamp());
}

// A document that does not convert is left out and logged; the others
// still show.
QList<NotificationMessage> messagesOf(const QList<DocumentSnapshot> &docs)
{
    QList<NotificationMessage> out;
    // The output keeps the query's order, so the newest-first sort survives when documents are
    // skipped.
    out.reserve(docs.size());
    for (const DocumentSnapshot &d : docs) {
        try {
            out.append(NotificationMessage::fromFirestore(d));
        } catch (const std::exception &e) {
            // The warning names the collection, the document id and the conversion error, so the
            // dropped record can be found.
            qWarning().noquote()
                << QStringLiteral("Malformed document %1/%2 left out: %3").arg(kMessages, d.id, errorText(e));
        }
    }
    return out;
}

} // namespace

NotificationMessage NotificationMessage::fromFirestore(const DocumentSnapshot &doc)
{
    // A snapshot of a document that does not exist raises here, before any field is read.
    if (!doc.exists)
        throw ConversionError(QStringLiteral("notifications/%1: no such document").arg(doc.id));
    return fromMap(doc.data, doc.id);
}

// Every field except "createdAt" falls back to a default when absent: empty text, empty lists,
// false for the two sending flags and true for "isActive", so a document written without that flag
// counts as active.
NotificationMessage NotificationMessage::fromMap(const ValueMap &map, const QString &id)
{
    using namespace fields;
    NotificationMessage m;
    m.id = id;
    m.title = textOr(map, QStringLiteral("title"), QString());
    m.description = textOr(map, QStringLiteral("description"), QString());
    m.imageUrl = optionalText(map, QStringLiteral("imageUrl"));
    m.attachments = fields::textList(map, QStringLiteral("attachments"));
    m.targetPartnerIds = fields::textList(map, QStringLiteral("targetPartnerIds"));
    m.sendToAllEmployees = flagOr(map, QStringLiteral("sendToAllEmployees"), false);
    m.sendToOwner = flagOr(map, QStringLiteral("sendToOwner"), false);
    m.senderId = textOr(map, QStringLiteral("senderId"), QString());
    m.senderName = textOr(map, QStringLiteral("senderName"), QString());
    const auto created = timestampDate(map, QStringLiteral("createdAt"));
    // The dereference two lines down relies on missing not returning.
    if (!created)
        missing(QStringLiteral("createdAt"));
    m.createdAt = *created;
    m.updatedAt = timestampDate(map, QStringLiteral("updatedAt"));
    m.isActive = flagOr(map, QStringLiteral("isActive"), true);
    return m;
}

ValueMap NotificationMessage::toMap() const
{
    // Absent optional values are written as an empty Value and not left out, so the map always
    // carries the same 12 keys. The id is never written, because it is the document's name.
    return ValueMap{
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("imageUrl"), fields::optionalValue(imageUrl)},
        {QStringLiteral("attachments"), Value(attachments)},
        {QStringLiteral("targetPartnerIds"), Value(targetPartnerIds)},
        {QStringLiteral("sendToAllEmployees"), sendToAllEmployees},
        {QStringLiteral("sendToOwner"), sendToOwner},
        {QStringLiteral("senderId"), senderId},
        {QStringLiteral("senderName"), senderName},
        {QStringLiteral("createdAt"), dateTimeToTimestamp(createdAt)},
        {QStringLiteral("updatedAt"), updatedAt ? Value(dateTimeToTimestamp(*updatedAt)) : Value()},
        {QStringLiteral("isActive"), isActive},
    };
}

// The database reference is taken once here, so backends.database must already be set when the
// service is built.
NotificationService::NotificationService(Backends &backends) : m_backends(backends), m_db(*backends.database) {}

QCoro::Task<QList<NotificationMessage>> NotificationService::getAllMessages()
{
    try {
        Query query(kMessages);
        // No "isActive" filter, so soft-deleted messages are included.
        query.orderDescending(QStringLiteral("createdAt"));
        const auto docs = co_await m_db.query(query);
        co_return messagesOf(docs);
    } catch (const std::exception &e) {
        throw Failure::exception(QStringLiteral("Erreur lors de la récupération des messages: ") + errorText(e));
    }
}

QCoro::Task<QList<NotificationMessage>> NotificationService::getMessagesForPartner(QString partnerId)
{
    try {
        Query query(kMessages);
        // The three conditions together select active messages whose targetPartnerIds holds this
        // id. "sendToAllEmployees" is not looked at.
        query.whereArrayContains(QStringLiteral("targetPartnerIds"), partnerId)
            .where(QStringLiteral("isActive"), true)
            .orderDescending(QStringLiteral("createdAt"));
        const auto docs = co_await m_db.query(query);
        co_return messagesOf(docs);
    } catch (const std::exception &e) {
        throw Failure::exception(QStringLiteral("Erreur lors de la récupération des messages: ") + errorText(e));
    }
}

QCoro::Task<QString> NotificationService::createMessage(NotificationMessage message)
{
    try {
        // The message's id is not part of the map, so the database chooses the new document's id
        // and that id is returned.
        const ValueMap data = message.toMap();
        co_return co_await m_db.add(kMessages, data);
    } catch (const std::exception &e) {
        throw Failure::exception(QStringLiteral("Erreur lors de la création du message: ") + errorText(e));
    }
}

QCoro::Task<void> NotificationService::updateMessage(NotificationMessage message)
{
    try {
        ValueMap data = message.toMap();
        // Replaces whatever "updatedAt" the message carried with the clock's current time. The
        // rest of the map, "createdAt" included, is written back as the caller passed it.
        data.insert(QStringLiteral("updatedAt"), dateTimeToTimestamp(m_backends.clock->now()));
        co_await m_db.update(kMessages, message.id, data);
    } catch (const std::exception &e) {
        throw Failure::exception(QStringLiteral("Erreur lors de la mise à jour du message: ") + errorText(e));
    }
}

QCoro::Task<void> NotificationService::deleteMessage(QString messageId)
{
    try {
        // Only this one field is written, so the other stored fields stay as they were.
        const ValueMap fields{{QStringLiteral("isActive"), false}};
        co_await m_db.update(kMessages, messageId, fields);
    } catch (const std::exception &e) {
        throw Failure::exception(QStringLiteral("Erreur lors de la suppression du message: ") + errorText(e));
    }
}
