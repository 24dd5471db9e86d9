// The message board (section "notifications"): the black top bar with, on
// the enterprise side, "Nouveau message", and "Actualiser"; then one card
// per message, or "Aucune notification". The enterprise side edits and
// withdraws a message from its card's menu; the partner side only reads.
// Its logic lives in NotificationsModel.
#pragma once

#include "messages/notifications_model.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;
class QVBoxLayout;
namespace section {
class States;
}

class NotificationsPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsPage(UiContext &ctx, QWidget *parent = nullptr);
    NotificationsModel &model() { return m_model; }

    // The create dialog without a message, the edit dialog with one.
    QCoro::Task<void> showMessageDialog(std::optional<NotificationMessage> message = std::nullopt);
    QCoro::Task<void> showDeleteConfirmation(NotificationMessage message);

private:
    void rebuild();
    QWidget *buildContent();
    QWidget *buildCard(const NotificationMessage &message);

    UiContext &m_ctx;
    NotificationsModel m_model;
    section::States *m_states = nullptr;
    QPushButton *m_newMessage = nullptr;
    QVBoxLayout *m_listBox = nullptr;
    QWidget *m_list = nullptr;
};
