// The notifications board: messages that an enterprise posts to its
// partners, one "notifications" document each, and the service that reads
// and writes them. Its failures are French exceptions, shown as
// "Exception: " followed by the message.
#pragma once

#include "base/date_time.h"
#include "base/value.h"
#include "records/enterprise_data.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

struct Backends;
class DocumentDatabase;
struct DocumentSnapshot;

struct NotificationMessage {
    QString id;
    QString title;
    QString description;
    std::optional<QString> imageUrl;
    QStringList attachments;
    QStringList targetPartnerIds; // "Partenaires" document ids
    bool sendToAllEmployees = false;
    bool sendToOwner = false;
    QString senderId;   // the sending user
    QString senderName; // the sending enterprise's name
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    bool isActive = true;

    // Dates are database timestamps, read as local date-times. A missing
    // "createdAt" or a value of the wrong kind (a date stored as text
    // included) raises ConversionError.
    static NotificationMessage fromFirestore(const DocumentSnapshot &doc);
    static NotificationMessage fromMap(const ValueMap &map, const QString &id);
    // The 12 stored keys, in field order, dates as timestamps.
    ValueMap toMap() const;

    friend bool operator==(const NotificationMessage &, const NotificationMessage &) = default;
};

// Keeps no state: the pages share the run's one (PageServices); notifies
// nobody.
class NotificationService {
public:
    explicit NotificationService(Backends &backends);

    // Newest first.
    QCoro::Task<QList<NotificationMessage>> getAllMessages();
    // The active messages addressed to the partner, newest first.
    QCoro::Task<QList<NotificationMessage>> getMessagesForPartner(QString partnerId);
    // Ignores the message's id; returns the new document's id.
    QCoro::Task<QString> createMessage(NotificationMessage message);
    // Writes the message with "updatedAt" set to the current time.
    QCoro::Task<void> updateMessage(NotificationMessage message);
    // A soft delete: the document stays, with "isActive" false.
    QCoro::Task<void> deleteMessage(QString messageId);

private:
    Backends &m_backends;
    DocumentDatabase &m_db;
};
