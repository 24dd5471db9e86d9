/*
 * Loads and edits the notice board of the signed-in enterprise. load() finds whether the account
 * is a partner's. If so, it reads that partner's messages. If not, and the enterprise may read the
 * whole board, it reads the active messages and the partners. It then stores them with the load's
 * outcome. submit() and withdraw() write through the notifications service and then start load()
 * again. Draft holds a message being written, and check() validates it.
 */
#include "messages/notifications_model.h"

#include "base/failure.h"
#include "base/text.h"
#include "kit/ui_context.h"

#include <QDebug>
#include <QPointer>

NotificationsModel::NotificationsModel(UiContext &ctx, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_service(ctx.services->notifications())
{
}

QCoro::Task<void> NotificationsModel::load()
{
    QPointer<NotificationsModel> self(this);
    // restart() numbers this run, and a later load() makes it stale. After each await, current()
    // is checked so that a stale run quits without touching state or emitting.
    const quint64 mine = m_load.restart();
    const auto current = [&] { return self && m_load.current(mine); };
    Q_EMIT changed();
    try {
        const std::optional<AuthUser> user = m_ctx.auth->currentUser();
        if (!user)
            throw Failure::exception(QStringLiteral("Utilisateur non connecté"));
        FirestoreService &firestore = *m_ctx.firestore;
        const std::optional<EnterpriseData> enterprise = co_await firestore.getEnterpriseData();
        if (!current())
            co_return;
        if (!enterprise)
            throw Failure::exception(QStringLiteral("Aucune entreprise configurée"));
        const QString enterpriseId = enterprise->id;
        const bool partnerSide = co_await m_ctx.auth->isPartnerAccount();
        if (!current())
            co_return;
        QList<NotificationMessage> messages;
        QList<Partner> partners;
        // Example: with operatorEnterpriseId empty or blank, every enterprise account reads the
        // whole board and writes; with it set, only that enterprise does.
        const bool writes = !partnerSide && readsWholeBoard(enterpriseId);
        if (partnerSide) {
            const std::optional<Partner> partner = co_await firestore.getPartnerForEnterprise(enterpriseId);
            if (!current())
                co_return;
            // A partner account with no partner record for the enterprise gets an empty list, not
            // a failure.
            if (partner) {
                const QString partnerId = partner->id;
                messages = co_await m_service.getMessagesForPartner(partnerId);
            }
        } else if (writes) {
            // (Any other enterprise: the board is the operator's people's and
            // its partners'; that enterprise's people see it empty, not a
            // refusal, and are offered no writes.)
            const QList<NotificationMessage> all = co_await m_service.getAllMessages();
            if (!current())
                co_return;
            for (const NotificationMessage &m : all)
                if (m.isActive)
                    messages.append(m);
            // Without its partners the dialog offers only the two flags.
            try {
                partners = co_await firestore.getPartners(enterpriseId);
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("messages: partners not read: ") + errorText(e);
            }
        }
        if (!current())
            co_return;
        // State is replaced only here, all at once, so a failed or stale run leaves the previous
        // lists in place.
        m_partnerSide = partnerSide;
        m_writes = writes;
        m_messages = messages;
        m_partners = partnerSide ? QList<Partner>() : partners;
        m_load.succeed();
    } catch (const std::exception &e) {
        if (!current())
            co_return;
        m_load.fail(errorText(e));
    }
    // Reached after success or failure; a stale run has returned before it and emits nothing.
    Q_EMIT changed();
}

bool NotificationsModel::readsWholeBoard(const QString &enterpriseId) const
{
    const QString operatorId = m_ctx.settings().operatorEnterpriseId.trimmed();
    return operatorId.isEmpty() || operatorId == enterpriseId;
}

NotificationsModel::Draft NotificationsModel::Draft::of(const NotificationMessage &message)
{
    Draft d;
    d.editing = message;
    d.title = message.title;
    d.description = message.description;
    d.imageUrl = message.imageUrl.value_or(QString());
    d.ticked = message.targetPartnerIds;
    d.allMembers = message.sendToAllEmployees;
    d.owner = message.sendToOwner;
    return d;
}

void NotificationsModel::Draft::tick(const QString &partnerId, bool on)
{
    if (on && !ticked.contains(partnerId))
        ticked.append(partnerId);
    else if (!on)
        ticked.removeAll(partnerId);
}

std::optional<QString> NotificationsModel::check(const Draft &draft)
{
    if (trimText(draft.title).isEmpty() || trimText(draft.description).isEmpty())
        return QStringLiteral("Veuillez remplir le titre et la description");
    // A draft needs at least one recipient: all members, the owner, or a ticked partner.
    if (!draft.allMembers && !draft.owner && draft.ticked.isEmpty())
        return QStringLiteral("Veuillez sélectionner au moins un destinataire");
    return std::nullopt;
}

QCoro::Task<void> NotificationsModel::submit(Draft draft)
{
    QPointer<NotificationsModel> self(this);
    const std::optional<AuthUser> user = m_ctx.auth->currentUser();
    std::optional<EnterpriseData> enterprise;
    if (user)
        enterprise = co_await m_ctx.firestore->getEnterpriseData();
    // Unlike load(), which records its failure, submit throws to its caller.
    if (!user || !enterprise)
        throw Failure::exception(QStringLiteral("Utilisateur ou entreprise non trouvé"));
    NotificationMessage message;
    if (draft.editing) {
        message = *draft.editing; // id, "createdAt" and attachments kept
    } else {
        message.createdAt = m_ctx.clock().now();
        message.attachments.clear();
    }
    message.title = trimText(draft.title);
    message.description = trimText(draft.description);
    const QString image = trimText(draft.imageUrl);
    // A blank image address is stored as no image, not an empty string.
    message.imageUrl = image.isEmpty() ? std::nullopt : std::optional<QString>(image);
    message.targetPartnerIds = draft.ticked;
    message.sendToAllEmployees = draft.allMembers;
    message.sendToOwner = draft.owner;
    message.senderId = user->uid;
    message.senderName = enterprise->name;
    // Saving always re-activates the message, so an edited inactive one shows again on the
    // enterprise side.
    message.isActive = true;
    if (draft.editing)
        co_await m_service.updateMessage(message);
    else
        co_await m_service.createMessage(message);
    // The model may be deleted while the write is awaited, so it reloads only if it still lives;
    // load()'s task is not awaited.
    if (self)
        load();
}

QCoro::Task<void> NotificationsModel::withdraw(QString messageId)
{
    QPointer<NotificationsModel> self(this);
    co_await m_service.deleteMessage(messageId);
    if (self)
        load();
}

QStringList NotificationsModel::recipientLines(const NotificationMessage &message)
{
    QStringList lines;
    // Example: two ticked partners plus all members give "Destinataires: 2 partenaire(s)" then
    // "Destinataires: Tous les membres"; no recipients give an empty list.
    if (!message.targetPartnerIds.isEmpty())
        lines << QStringLiteral("Destinataires: ") + QString::number(message.targetPartnerIds.size())
                     + QStringLiteral(" partenaire(s)");
    if (message.sendToAllEmployees)
        lines << QStringLiteral("Destinataires: Tous les membres");
    if (message.sendToOwner)
        lines << QStringLiteral("Destinataires: Propriétaire de l'entreprise");
    return lines;
}

QString NotificationsModel::attachmentLabel(const QString &entry)
{
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    // Example: "folder/notes.pdf" gives "notes.pdf"; an entry without a slash is returned whole.
    return slash < 0 ? entry : entry.mid(slash + 1);
}

QString NotificationsModel::dateText(const DateTime &date)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Example: day 5 of month 3 at 9:07 local time gives "05 Mar", the year, then "09:07". The
    // month is clamped into 1 to 12, so the index stays within the twelve names.
    const DateTime::Fields f = date.toLocal().fields();
    return QStringLiteral("%1 %2 %3, %4:%5")
        .arg(f.day, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[qBound(1, f.month, 12) - 1]))
        .arg(f.year)
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'));
}
