// The assistant page's conversation, without pixels: the access switches
// and where they are stored, sending a question (with documents read on
// this computer), the thinking pause, the request, the answer typed out
// character by character, regenerating, editing the last question, and
// logging out. The view shows this state and calls these operations; the
// clock, the timers, the file chooser, the clipboard and the confirmation
// dialog come from outside so that tests drive the whole flow.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "services/assistant_access.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/groq_service.h"
#include "services/local_document_extractor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct ChatMessage {
    QString id; // creation time in milliseconds, unique within the page
    QString text;
    QString displayedText;
    bool isUser = false;
    bool isEditing = false;
    bool isTyping = false;
    bool isThinking = false;
    QStringList thinkingSteps;
    std::optional<QString> prompt; // user messages: what was sent
};

struct ChosenFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes; // none: read from path
};

// What the page needs from the desktop.
class AssistantChatPorts {
public:
    virtual ~AssistantChatPorts() = default;
    virtual QCoro::Task<void> wait(int milliseconds) = 0;
    // The chosen files, or none when the chooser was cancelled.
    virtual QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList extensions) = 0;
    virtual void copyToClipboard(const QString &text) = 0;
    // The logout confirmation: true for "Se déconnecter".
    virtual QCoro::Task<bool> confirmLogout() = 0;
    virtual void hapticTick() {}
};

class AssistantChatModel : public QObject {
    Q_OBJECT
public:
    // settings: the installation's, for the assistant's chat service.
    AssistantChatModel(FirestoreService &firestore, AuthService &auth, const Clock &clock,
                       const InstallationSettings &settings, AssistantChatPorts &ports, QObject *parent = nullptr);
    ~AssistantChatModel() override;

    // Loads the access switches and the enterprise.
    void start();
    // The page goes: waits still running find it gone and stop, and a
    // pending answer is dropped.
    void close();

    static const QString kFailureText;
    static const QString kUnreadableFilesText;
    static const QStringList kFileExtensions;
    static const QStringList kThinkingSteps;
    static const QStringList kRegenerationSteps;
    static constexpr int kSendDelayMs = 1000;
    static constexpr int kThinkingStepMs = 800;
    static constexpr int kRegenerationStepMs = 600;
    static constexpr int kEditDelayMs = 100;
    static constexpr int kTypingStepMs = 3;
    static constexpr int kScrollEveryCharacters = 20;

    // State the view shows.
    const QList<ChatMessage> &messages() const { return m_messages; }
    bool isTyping() const { return m_isTyping; }
    bool showWelcome() const { return m_showWelcome; }
    bool isReadingDocuments() const { return m_isReadingDocuments; }
    // The switches answer clicks only once the stored ones have loaded.
    bool preferencesLoaded() const { return m_load.ready(); }
    const AccessPreferences &aiAccessPreferences() const { return m_preferences; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    const QList<ExtractedDocument> &attachedDocuments() const { return m_attached; }
    QString input() const { return m_input; }
    void setInput(const QString &text) { m_input = text; }
    GroqService &groqService() { return *m_groq; }
    // Every operation under way (a load, an answer, a reading, a logout)
    // is waiting on the ports' wait(), or none is under way: nothing
    // moves until a wait ends or the user acts.
    bool isIdle() const { return m_running == m_waiting; }

    // Operations the view calls.
    void sendMessage();
    void sendContinueMessage();
    void handleSuggestion(const QString &label);
    void regenerateAIResponse();
    void editUserMessage(int index);
    void cancelEdit(int index);
    void saveEditedMessage(int index);
    void toggleDataAccess(const QString &id);
    void pickDocuments();
    void removeAttachedDocument(int index);
    void deleteMessages(const QSet<QString> &ids);
    void copyText(const QString &text);
    void handleLogout();

Q_SIGNALS:
    void changed();
    void scrollRequested();
    void snackBar(const QString &text);
    // Signed out: the view goes back to the start-up gate, closing every
    // page above it.
    void loggedOut();

private:
    using Alive = std::shared_ptr<bool>;
    class Operation;
    // Counts work as an operation under way until it ends.
    QCoro::Task<void> run(QCoro::Task<void> work);
    // The ports' wait, counted as such.
    QCoro::Task<void> pause(int milliseconds);
    QCoro::Task<void> loadPreferences();
    QCoro::Task<void> loadEnterprise();
    QCoro::Task<void> generateAfter(int delayMs, QString prompt);
    QCoro::Task<void> generate(QString prompt, QStringList steps, int stepMs);
    QCoro::Task<void> animateTyping(QString id, QString answer);
    QCoro::Task<void> readDocuments(QList<ChosenFile> files);
    QCoro::Task<void> pickAndRead();
    QCoro::Task<void> logout();
    QString newId();
    ChatMessage *find(const QString &id);
    void scrollToBottom() { Q_EMIT scrollRequested(); }

    FirestoreService &m_firestore;
    AuthService &m_auth;
    const Clock &m_clock;
    AssistantChatPorts &m_ports;
    std::unique_ptr<GroqService> m_groq;
    LocalDocumentExtractor m_extractor;
    Alive m_alive = std::make_shared<bool>(true);
    // The model is still there (m_alive also ends with close()).
    Alive m_exists = std::make_shared<bool>(true);
    int m_running = 0;
    int m_waiting = 0;

    QList<ChatMessage> m_messages;
    bool m_isTyping = false;
    bool m_showWelcome = true;
    bool m_isReadingDocuments = false;
    // The stored switches' load (its answer never fails: a failed read
    // gives the defaults).
    section::LoadState m_load;
    AccessPreferences m_preferences;
    std::optional<EnterpriseData> m_enterprise;
    QList<ExtractedDocument> m_attached;
    QString m_input;
    qint64 m_lastId = 0;
};
