// The dashboard's compact assistant, without pixels: the conversation kept
// in memory, sending a question, regenerating the last answer and copying
// one. Its data text is built from the lists the main page loaded, limited
// to the categories the user switched on for the assistant (read again
// before every question, so a switch turned off on the assistant page is
// obeyed here too). The clipboard comes from outside so that tests drive
// the whole flow; the view shows this state and calls these operations.
#pragma once

#include "base/installation_settings.h"
#include "base/worker_thread.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "services/firestore_service.h"
#include "services/groq_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct CompactMessage {
    QString text; // a regeneration replaces an answer's text in place
    bool isUser = false;
    friend bool operator==(const CompactMessage &, const CompactMessage &) = default;
};

class DashboardAiChatModel : public QObject {
    Q_OBJECT
public:
    using Clipboard = std::function<void(const QString &)>;

    DashboardAiChatModel(FirestoreService &firestore, const InstallationSettings &settings, Clipboard clipboard,
                         QObject *parent = nullptr);
    ~DashboardAiChatModel() override;

    static const QString kFailureText;
    static const QString kRegenerationFailedText;
    static const QString kCopiedText;
    static const QString kEmptyHint;

    // The records the questions are about, as the main page loaded them;
    // the next question is sent with the data text built from them.
    void setRecords(std::optional<EnterpriseData> enterprise, QList<Employee> employees, QList<Partner> partners,
                    QList<Expense> expenses);

    // The data text given to the chat service for these switches: a
    // heading, one compact JSON object holding the categories switched on
    // (the enterprise's own staff list only with the employees) and the
    // installation's founders, then the scope and the answering rules.
    QString contextText(const AccessPreferences &preferences) const;
    static QString contextText(const std::optional<EnterpriseData> &enterprise, const QList<Employee> &employees,
                               const QList<Partner> &partners, const QList<Expense> &expenses,
                               const InstallationSettings::Founder (&founders)[2],
                               const AccessPreferences &preferences);

    // State the view shows.
    const QList<CompactMessage> &messages() const { return m_messages; }
    bool isBusy() const { return m_busy; }
    QString input() const { return m_input; }
    void setInput(const QString &text) { m_input = text; }
    // Only the last message, an answer, and only while nothing is pending.
    bool canRegenerate(int index) const;
    GroqService &groqService() { return *m_groq; }

    // Operations the view calls. A send while busy, or of a blank
    // question, does nothing and leaves the input as it is.
    void send();
    void regenerate(int index);
    void copyMessage(const QString &text);
    // The panel goes: a pending answer is dropped.
    void close();

Q_SIGNALS:
    void changed();
    void scrollRequested();
    void snackBar(const QString &text, bool failure);

private:
    using Alive = std::shared_ptr<bool>;
    // The answer to question, sent again when again is set, with the data
    // text of the switches of the moment; none when it failed.
    QCoro::Task<std::optional<QString>> fetchAnswer(QString question, bool again);
    QCoro::Task<void> ask(QString question);
    QCoro::Task<void> askAgain(int index, QString question);

    FirestoreService &m_firestore;
    InstallationSettings m_settings;
    Clipboard m_clipboard;
    std::unique_ptr<GroqService> m_groq;
    std::unique_ptr<WorkerThread> m_worker;
    Alive m_alive = std::make_shared<bool>(true);

    std::optional<EnterpriseData> m_enterprise;
    QList<Employee> m_employees;
    QList<Partner> m_partners;
    QList<Expense> m_expenses;

    QList<CompactMessage> m_messages;
    bool m_busy = false;
    QString m_input;
};
