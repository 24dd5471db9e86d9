// The assistant's client of an OpenAI-compatible chat-completions service.
// One instance per assistant view: it keeps that view's conversation in
// memory, rebuilds the system message (fixed instructions and the current
// authorised data) for every question, sends the whole conversation, asks
// the service to go on when an answer was cut off by the token limit and
// returns the joined answer. Nothing is stored.
//
// The service's address and key come from the installation settings; the
// key goes into the Authorization header only, never into a log line or an
// error text. A request goes out only to an HTTPS address, or to a
// loopback host over HTTP (a compatible local server).
#pragma once

#include "base/installation_settings.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

struct ChatTurn {
    QString role; // "user" or "assistant" ("system" only in requests)
    QString content;
    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

class GroqService {
public:
    // With a data service the client fetches the authorised data itself
    // (the assistant page); without one its owner writes it (the dashboard).
    GroqService(FirestoreService *firestoreService, const InstallationSettings &settings);
    ~GroqService();
    GroqService(const GroqService &) = delete;
    GroqService &operator=(const GroqService &) = delete;

    // What the views show instead of sending when the address or the key
    // is missing (or the address is neither HTTPS nor a loopback host).
    static const QString kNotConfiguredMessage;
    bool isConfigured() const;

    // Appends the user turn, sends the conversation and returns the answer,
    // which is appended too. Fails with "Error communicating with AI: " and
    // the cause; the user turn then stays without an answer. The instance
    // may be destroyed while a call waits: the call then ends on its own.
    QCoro::Task<QString> sendMessage(QString text);
    // With a data service: the authorised data become the text of the
    // categories switched on. Without one: nothing.
    QCoro::Task<void> updateAuthorizedData(AccessPreferences preferences);
    // Drops the last answer, then the question before it.
    void removeLastExchange();
    // Drops the last answer, and the last question when it is text, then
    // asks text again.
    QCoro::Task<QString> regenerateLastResponse(QString text);

    const QList<ChatTurn> &conversationHistory() const;
    QString authorizedData() const;
    void setAuthorizedData(const QString &text);

    // The system message as the next question would carry it.
    QString systemMessage() const;
    // The text asking the service to go on after a cut-off answer.
    static const QString kContinuationPrompt;
    // How many requests one answer may take.
    static constexpr int kMaxRequests = 3;

private:
    struct State;
    static QCoro::Task<QString> send(std::shared_ptr<State> state, QString text);
    std::shared_ptr<State> m_state;
    FirestoreService *m_firestore;
};
