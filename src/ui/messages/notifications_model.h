// The message board's state and actions, apart from its widgets. It finds
// by itself which side it faces: a partner account reads the active
// messages naming its partner record; the operator's people list every
// active message and create, edit and withdraw them, their enterprise's
// partners offered as recipients; any other account sees the board empty,
// with nothing to write. Only the newest load changes what it shows.
#pragma once

#include "kit/load_state.h"
#include "records/records.h"
#include "services/notification_service.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

struct UiContext;

class NotificationsModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;

    explicit NotificationsModel(UiContext &ctx, QObject *parent = nullptr);

    State state() const { return m_load.phase(); }
    QString error() const { return m_load.error(); }
    bool partnerSide() const { return m_partnerSide; }
    // Whether the account may write on the board (create, edit, withdraw):
    // the enterprise side of the operator's enterprise, whose people alone
    // read the whole board. Set by each load.
    bool writes() const { return m_writes; }
    const QList<NotificationMessage> &messages() const { return m_messages; }
    const QList<Partner> &partners() const { return m_partners; }

    // Shows loading again; never raises: a failure ends in Failed with its
    // text, whatever was shown before.
    QCoro::Task<void> load();

    // What the message dialog edits.
    struct Draft {
        std::optional<NotificationMessage> editing;
        QString title;
        QString description;
        QString imageUrl;
        QStringList ticked; // partner ids, in the order ticked
        bool allMembers = false;
        bool owner = false;

        static Draft of(const NotificationMessage &message);
        void tick(const QString &partnerId, bool on);
    };
    // The input's fault, shown while the dialog stays open, or none.
    static std::optional<QString> check(const Draft &draft);
    // Writes the message (the edited one keeps its id, "createdAt" and
    // attachments), then starts a load. Raises with the text to show after
    // "Erreur: ".
    QCoro::Task<void> submit(Draft draft);
    // Withdraws the message (its document stays, inactive), then starts a
    // load. Raises as submit does.
    QCoro::Task<void> withdraw(QString messageId);

    // The card's texts.
    static QStringList recipientLines(const NotificationMessage &message);
    static QString attachmentLabel(const QString &entry);
    // "05 Mar 2025, 14:07", local time, English month abbreviations.
    static QString dateText(const DateTime &date);

Q_SIGNALS:
    void changed();

private:
    // The enterprise side reads every message and writes: the operator's
    // enterprise (any enterprise while no operator is set).
    bool readsWholeBoard(const QString &enterpriseId) const;

    UiContext &m_ctx;
    NotificationService &m_service;
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};
    bool m_partnerSide = false;
    bool m_writes = false;
    QList<NotificationMessage> m_messages;
    QList<Partner> m_partners;
};
