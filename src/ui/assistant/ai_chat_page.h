// The assistant's full-screen page: the sidebar of data-access switches and
// the enterprise, the top bar with "Mode IA" (or the selection bar), the
// welcome screen with its suggestions, the conversation and the input area.
// The conversation itself is AssistantChatModel's; this page only shows it
// and gives it the desktop's timers, file chooser, clipboard and dialog.
#pragma once

#include "assistant/assistant_chat_model.h"
#include "kit/ui_context.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class ChatList;
enum class MessageAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class RemotePicture;

class AIChatPage : public QWidget {
    Q_OBJECT
public:
    // ports: the desktop's when none is given (tests pass their own).
    explicit AIChatPage(UiContext &ctx, std::unique_ptr<AssistantChatPorts> ports = nullptr, QWidget *parent = nullptr);
    ~AIChatPage() override;

    AssistantChatModel &model() { return *m_model; }
    ChatList *chatList() const { return m_list; }
    const QSet<QString> &selection() const { return m_selection; }
    void toggleMessageSelection(const QString &id);
    void clearSelection();
    // The selection bar's buttons.
    void copySelection();
    void deleteSelection();

    static QString selectionText(int count);
    static const QStringList kSuggestions;

private:
    QWidget *buildSidebar();
    QWidget *buildTopBar();
    QWidget *buildSelectionBar();
    QWidget *buildWelcome();
    QWidget *buildInputArea();
    void refresh();
    void refreshSidebar();
    void refreshInput();
    void onAction(int index, MessageAction action);
    void leaveAssistantMode();
    void copy(const QString &text);

    UiContext &m_ctx;
    std::unique_ptr<AssistantChatPorts> m_ports;
    std::unique_ptr<AssistantChatModel> m_model;
    QSet<QString> m_selection;

    QList<QWidget *> m_rows;
    RemotePicture *m_logo = nullptr;
    QLabel *m_enterpriseName = nullptr;
    QStackedWidget *m_bars = nullptr;
    QLabel *m_selectionCount = nullptr;
    QStackedWidget *m_area = nullptr;
    ChatList *m_list = nullptr;
    QWidget *m_welcome = nullptr;
    QWidget *m_documents = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QWidget *m_attach = nullptr;
    QString m_documentsKey;
};
