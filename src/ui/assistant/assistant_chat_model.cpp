/*
 * Runs the assistant conversation: it builds prompts from typed text and extracted documents,
 * sends them through GroqService, and plays a thinking phase and a typing animation into the
 * message list. Each asynchronous pipeline runs as a QCoro task through run(), which counts it in
 * m_running, while pause() counts pending waits in m_waiting. Coroutines copy the shared m_alive
 * flag before suspending and stop on resume if it is false, which close() or the destructor
 * causes. Messages are found again by id after every await, because deletions and appends can move
 * or remove them. Every state change is signalled through changed().
 */
#include "assistant/assistant_chat_model.h"

#include "base/failure.h"
#include "base/text.h"

#include <QDebug>
#include <QRegularExpression>

const QString AssistantChatModel::kFailureText =
    QStringLiteral("Je suis désolé, j'ai rencontré une erreur. Veuillez réessayer.");
// Prefix of the snack-bar message; the failing entries follow it, each as "name: reason", joined
// by " | ".
const QString AssistantChatModel::kUnreadableFilesText = QStringLiteral("Certains fichiers n'ont pas pu être lus : ");
// Handed to the ports' file chooser as the list of accepted extensions.
const QStringList AssistantChatModel::kFileExtensions{QStringLiteral("pdf"),  QStringLiteral("doc"),
                                                      QStringLiteral("docx"), QStringLiteral("xls"),
                                                      QStringLiteral("xlsx"), QStringLiteral("csv"),
                                                      QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                                      QStringLiteral("png"),  QStringLiteral("webp"),
                                                      QStringLiteral("bmp"),  QStringLiteral("heic"),
                                                      QStringLiteral("tiff"), QStringLiteral("txt")};
// Five steps, so a sent message waits five times kThinkingStepMs in generate() before the request
// goes out.
const QStringList AssistantChatModel::kThinkingSteps{QStringLiteral("Analyse de votre demande..."),
                                                     QStringLiteral("Recherche d'informations pertinentes..."),
                                                     QStringLiteral("Traitement des données..."),
                                                     QStringLiteral("Formulation de la réponse..."),
                                                     QStringLiteral("Finalisation...")};
const QStringList AssistantChatModel::kRegenerationSteps{QStringLiteral("Régénération de la réponse..."),
                                                         QStringLiteral("Analyse alternative..."),
                                                         QStringLiteral("Nouvelle formulation..."),
                                                         QStringLiteral("Finalisation...")};

namespace {

// Some line holds two vertical bars: a table row.
bool holdsTableRow(const QString &answer)
{
    // The dot does not cross newlines, so both bars must sit on one line: "a | b | c" matches,
    // while "a |" and "| b" on separate lines do not.
    static const QRegularExpression row(QStringLiteral("\\|.*\\|"));
    return row.match(answer).hasMatch();
}

// The answer without a trailing "incomplete" marker (any case, blanks
// around it, no-break spaces included).
QString withoutEndMarker(const QString &answer)
{
    // The cheap suffix test skips the regex for most answers. For example, "Voici la suite
    // INCOMPLETE " passes it, and the removal gives "Voici la suite".
    if (!trimText(answer).toLower().endsWith(QLatin1String("incomplete")))
        return answer;
    static const QRegularExpression marker(QStringLiteral("\\s*incomplete\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    QString result = answer;
    result.remove(marker);
    return result;
}

} // namespace

AssistantChatModel::AssistantChatModel(FirestoreService &firestore, AuthService &auth, const Clock &clock,
                                       const InstallationSettings &settings, AssistantChatPorts &ports, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_auth(auth), m_clock(clock), m_ports(ports),
      m_groq(std::make_unique<GroqService>(&firestore, settings))
{
}

// Clearing both flags makes every suspended coroutine and Operation that resumes after destruction
// return without touching the freed model.
AssistantChatModel::~AssistantChatModel()
{
    *m_alive = false;
    *m_exists = false;
}

// RAII counter for one task run through run(). It keeps its own copy of m_exists so that a task
// ending after the model is destroyed does not decrement freed memory.
class AssistantChatModel::Operation {
public:
    explicit Operation(AssistantChatModel *model) : m_model(model), m_exists(model->m_exists) { ++model->m_running; }
    ~Operation()
    {
        if (*m_exists)
            --m_model->m_running;
    }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

private:
    AssistantChatModel *m_model;
    Alive m_exists;
};

QCoro::Task<void> AssistantChatModel::run(QCoro::Task<void> work)
{
    const Operation operation(this);
    co_await std::move(work);
}

// m_waiting counts waits still pending. The delay itself comes from the ports, so tests can
// control time. The exists flag, not alive, guards the decrement, so a closed model still balances
// its counter.
QCoro::Task<void> AssistantChatModel::pause(int milliseconds)
{
    const Alive exists = m_exists;
    ++m_waiting;
    co_await m_ports.wait(milliseconds);
    if (*exists)
        --m_waiting;
}

// Only m_alive is cleared, so pipelines stop at their next resume while m_exists keeps Operation
// and pause() able to balance m_running and m_waiting.
void AssistantChatModel::close() { *m_alive = false; }

// Both loads are started one after the other without awaiting, so they run concurrently and each
// emits changed() on its own.
void AssistantChatModel::start()
{
    run(loadPreferences());
    run(loadEnterprise());
}

QCoro::Task<void> AssistantChatModel::loadPreferences()
{
    const Alive alive = m_alive;
    const quint64 mine = m_load.begin();
    AccessPreferences stored = co_await m_firestore.getAIAccessPreferences();
    // A result is dropped if the model was closed or if m_load no longer reports this request as
    // current.
    if (!*alive || !m_load.current(mine))
        co_return;
    m_preferences = completedAccessPreferences(std::move(stored));
    m_load.succeed();
    Q_EMIT changed();
}

QCoro::Task<void> AssistantChatModel::loadEnterprise()
{
    const Alive alive = m_alive;
    std::optional<EnterpriseData> enterprise;
    try {
        enterprise = co_await m_firestore.getEnterpriseData();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error loading the enterprise for the assistant: ") + errorText(e);
    }
    // A failed load still stores an empty optional and emits changed(), replacing any earlier
    // enterprise.
    if (!*alive)
        co_return;
    m_enterprise = std::move(enterprise);
    Q_EMIT changed();
}

// Example: two calls at millisecond 1000 give "1000" and "1001", and a third call still at 1000
// gives "1002".
QString AssistantChatModel::newId()
{
    // Two messages made in the same millisecond would share an id, and each
    // pipeline finds its own message by it.
    qint64 ms = m_clock.now().millisecondsSinceEpoch();
    if (ms <= m_lastId)
        ms = m_lastId + 1;
    m_lastId = ms;
    return QString::number(ms);
}

// The pointer refers into m_messages and is only valid until the list is next changed, which is
// why callers look it up again after each await.
ChatMessage *AssistantChatModel::find(const QString &id)
{
    for (ChatMessage &m : m_messages) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

// The shown text and the prompt differ when documents are attached. Typing "Résume" with a.pdf and
// b.csv attached shows "Résume\n\nDocuments lus : a.pdf, b.csv", while the prompt carries the
// extracted contents under "DOCUMENT: name" headers.
void AssistantChatModel::sendMessage()
{
    const QString text = trimText(m_input);
    if (text.isEmpty() && m_attached.isEmpty())
        return;
    QStringList promptParts;
    QStringList shownParts;
    if (!text.isEmpty()) {
        promptParts << text;
        shownParts << text;
    }
    if (!m_attached.isEmpty()) {
        QStringList blocks;
        QStringList names;
        for (const ExtractedDocument &d : std::as_const(m_attached)) {
            blocks << QStringLiteral("DOCUMENT: ") + d.name + u'\n' + d.text;
            names << d.name;
        }
        promptParts << QStringLiteral("CONTENU EXTRAIT LOCALEMENT DES DOCUMENTS:\n")
                           + blocks.join(QStringLiteral("\n\n"));
        shownParts << QStringLiteral("Documents lus : ") + names.join(QStringLiteral(", "));
    }
    const QString prompt = promptParts.join(QStringLiteral("\n\n"));

    ChatMessage message;
    message.id = newId();
    message.text = shownParts.join(QStringLiteral("\n\n"));
    message.prompt = prompt;
    message.isUser = true;
    m_messages.append(message);
    m_showWelcome = false;
    m_isTyping = true;
    // Attachments and input are cleared before changed() is emitted, so the view never shows sent
    // documents as still attached.
    m_attached.clear();
    m_input.clear();
    Q_EMIT changed();
    scrollToBottom();
    m_ports.hapticTick();
    run(generateAfter(kSendDelayMs, prompt));
}

QCoro::Task<void> AssistantChatModel::generateAfter(int delayMs, QString prompt)
{
    const Alive alive = m_alive;
    co_await pause(delayMs);
    if (!*alive)
        co_return;
    co_await generate(prompt, kThinkingSteps, kThinkingStepMs);
}

// Flow: authorize the data allowed by m_preferences, append a thinking placeholder, wait once per
// step, send the prompt, then either write a failure text or hand off to animateTyping. Every step
// after an await first checks alive.
QCoro::Task<void> AssistantChatModel::generate(QString prompt, QStringList steps, int stepMs)
{
    const Alive alive = m_alive;
    m_isTyping = true;
    Q_EMIT changed();
    co_await m_groq->updateAuthorizedData(m_preferences);
    if (!*alive)
        co_return;

    ChatMessage placeholder;
    placeholder.id = newId();
    placeholder.isTyping = true;
    placeholder.isThinking = true;
    placeholder.thinkingSteps = steps;
    const QString id = placeholder.id;
    m_messages.append(placeholder);
    m_isTyping = false;
    Q_EMIT changed();
    scrollToBottom();

    for (qsizetype i = 0; i < steps.size(); ++i) {
        co_await pause(stepMs);
        if (!*alive)
            co_return;
        // The placeholder may have been deleted while waiting, in which case only the emit and the
        // scroll happen.
        if (ChatMessage *m = find(id))
            m->isThinking = true;
        Q_EMIT changed();
        scrollToBottom();
    }

    std::optional<QString> answer;
    try {
        // An exception leaves answer empty, which takes the failure branch below.
        answer = co_await m_groq->sendMessage(prompt);
    } catch (const std::exception &) {
        // The service has logged the cause; the bubble says it briefly.
    }
    if (!*alive)
        co_return;
    ChatMessage *m = find(id);
    if (!answer) {
        if (m) {
            // kNotConfiguredMessage tells an unconfigured service apart from a failed request.
            m->text = m_groq->isConfigured() ? kFailureText : GroqService::kNotConfiguredMessage;
            m->displayedText = m->text;
            m->isTyping = false;
            m->isThinking = false;
            Q_EMIT changed();
        }
        scrollToBottom();
        co_return;
    }
    if (m) {
        m->text = *answer;
        m->isTyping = true;
        m->isThinking = false;
        Q_EMIT changed();
    }
    scrollToBottom();
    co_await animateTyping(id, *answer);
}

// Answers with a table row are shown at once. Other answers appear one character per
// kTypingStepMs, with n running from 0 to size inclusive, so a 3-character answer takes 4 pauses.
// The view scrolls at every kScrollEveryCharacters-th step. A trailing "incomplete" marker is
// stripped only once typing ends.
QCoro::Task<void> AssistantChatModel::animateTyping(QString id, QString answer)
{
    const Alive alive = m_alive;
    ChatMessage *m = find(id);
    if (!m)
        co_return;
    // An empty answer finishes at once instead of running one empty typing step.
    if (answer.isEmpty()) {
        m->displayedText.clear();
        m->isTyping = false;
        Q_EMIT changed();
        co_return;
    }
    if (holdsTableRow(answer)) {
        m->displayedText = answer;
        m->isTyping = false;
        Q_EMIT changed();
        scrollToBottom();
        co_return;
    }
    // Each step finds the message by its id again: messages deleted above
    // it move it, and a deleted message is simply no longer typed.
    for (qsizetype n = 0; n <= answer.size(); ++n) {
        co_await pause(kTypingStepMs);
        if (!*alive)
            co_return;
        m = find(id);
        if (!m)
            co_return;
        m->displayedText = answer.left(n);
        Q_EMIT changed();
        if (n % kScrollEveryCharacters == 0)
            scrollToBottom();
    }
    m = find(id);
    if (!m)
        co_return;
    m->isTyping = false;
    const QString cleaned = withoutEndMarker(answer);
    if (cleaned != answer) {
        m->displayedText = cleaned;
        m->text = cleaned;
    }
    Q_EMIT changed();
}

// Overwrites anything the user had typed in the input.
void AssistantChatModel::sendContinueMessage()
{
    m_input = QStringLiteral("Continue");
    sendMessage();
}

void AssistantChatModel::handleSuggestion(const QString &label)
{
    m_input = label;
    sendMessage();
}

// Regenerates from the last user message, using its full prompt when set so that document contents
// are sent again. An answer after that message is removed first, and the new one is appended by
// generate().
void AssistantChatModel::regenerateAIResponse()
{
    qsizetype lastUser = -1;
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
        if (m_messages.at(i).isUser) {
            lastUser = i;
            break;
        }
    }
    if (lastUser < 0)
        return;
    const ChatMessage &question = m_messages.at(lastUser);
    const QString text = question.prompt.value_or(question.text);
    if (!m_messages.last().isUser)
        m_messages.removeLast();
    run(generate(text, kRegenerationSteps, kRegenerationStepMs));
}

// The input receives the shown text, not the prompt, so document contents are not editable.
void AssistantChatModel::editUserMessage(int index)
{
    if (index < 0 || index >= m_messages.size())
        return;
    m_messages[index].isEditing = true;
    m_input = m_messages.at(index).text;
    Q_EMIT changed();
}

void AssistantChatModel::cancelEdit(int index)
{
    if (index < 0 || index >= m_messages.size())
        return;
    m_messages[index].isEditing = false;
    m_input.clear();
    Q_EMIT changed();
}

// Only the last user message can be saved. Its prompt becomes the edited text alone, so any
// document contents are dropped from it. When an answer follows, that answer is removed here and
// from the service's history, and a new one is generated after kEditDelayMs.
void AssistantChatModel::saveEditedMessage(int index)
{
    const QString text = trimText(m_input);
    if (text.isEmpty() || index < 0 || index >= m_messages.size())
        return;
    qsizetype lastUser = -1;
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
        if (m_messages.at(i).isUser) {
            lastUser = i;
            break;
        }
    }
    if (index != lastUser)
        return;
    ChatMessage &message = m_messages[index];
    message.text = text;
    message.prompt = text;
    message.isEditing = false;
    m_input.clear();
    if (index + 1 < m_messages.size() && !m_messages.at(index + 1).isUser) {
        m_messages.removeAt(index + 1);
        m_isTyping = true;
        Q_EMIT changed();
        m_groq->removeLastExchange();
        run(generateAfter(kEditDelayMs, text));
        return;
    }
    Q_EMIT changed();
}

void AssistantChatModel::toggleDataAccess(const QString &id)
{
    // Before the stored switches arrive, a click would save a map of one
    // entry over them.
    if (!m_load.ready())
        return;
    // The switch flips locally and changed() is emitted before the save is awaited, so the view
    // updates immediately.
    setAccess(m_preferences, id, !isAccessAllowed(m_preferences, id));
    Q_EMIT changed();
    run(m_firestore.updateAIAccessPreferences(m_preferences));
}

// Ignored while a read is in progress, which keeps two reads from appending to m_attached at once.
void AssistantChatModel::pickDocuments()
{
    if (m_isReadingDocuments)
        return;
    run(pickAndRead());
}

QCoro::Task<void> AssistantChatModel::pickAndRead()
{
    const Alive alive = m_alive;
    const std::optional<QList<ChosenFile>> files = co_await m_ports.chooseFiles(kFileExtensions);
    if (!*alive || !files || files->isEmpty())
        co_return;
    co_await readDocuments(*files);
}

// Files carrying bytes are extracted from memory, others from their path. Every file that can be
// read is attached even when others fail, and the failures are reported together in one snack bar
// afterwards.
QCoro::Task<void> AssistantChatModel::readDocuments(QList<ChosenFile> files)
{
    const Alive alive = m_alive;
    m_isReadingDocuments = true;
    Q_EMIT changed();
    QList<ExtractedDocument> read;
    QStringList failures;
    for (const ChosenFile &file : files) {
        try {
            if (file.bytes)
                read.append(co_await m_extractor.extract(*file.bytes, file.name));
            else
                read.append(co_await m_extractor.extractFile(file.path, file.name));
        } catch (const std::exception &e) {
            failures << file.name + QStringLiteral(": ") + errorText(e);
        }
        // A model closed mid-read returns here without attaching anything.
        if (!*alive)
            co_return;
    }
    m_attached.append(read);
    m_isReadingDocuments = false;
    Q_EMIT changed();
    if (!failures.isEmpty())
        Q_EMIT snackBar(kUnreadableFilesText + failures.join(QStringLiteral(" | ")));
}

void AssistantChatModel::removeAttachedDocument(int index)
{
    if (index < 0 || index >= m_attached.size())
        return;
    m_attached.removeAt(index);
    Q_EMIT changed();
}

// Pipelines still typing a deleted message stop at their next lookup by id.
void AssistantChatModel::deleteMessages(const QSet<QString> &ids)
{
    m_messages.removeIf([&ids](const ChatMessage &m) { return ids.contains(m.id); });
    Q_EMIT changed();
}

void AssistantChatModel::copyText(const QString &text) { m_ports.copyToClipboard(text); }

void AssistantChatModel::handleLogout() { run(logout()); }

// The user must confirm first. A sign-out failure is only logged and does not emit loggedOut, so
// the page stays as it is.
QCoro::Task<void> AssistantChatModel::logout()
{
    const Alive alive = m_alive;
    const bool confirmed = co_await m_ports.confirmLogout();
    if (!confirmed || !*alive)
        co_return;
    try {
        co_await m_auth.signOut();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error signing out from the assistant: ") + errorText(e);
        co_return;
    }
    if (!*alive)
        co_return;
    Q_EMIT loggedOut();
}
