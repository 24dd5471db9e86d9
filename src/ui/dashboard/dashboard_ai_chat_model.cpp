/*
 * Builds the compact assistant's data text and runs its conversation. send appends the question,
 * sets busy and starts ask, which awaits fetchAnswer and appends the answer or a failure text;
 * regenerate finds the question before the last answer, and askAgain replaces that answer in
 * place. fetchAnswer reads the access switches from the store again before every question, builds
 * the data text on a worker thread from copies of the loaded lists, hands it to the chat service
 * and then asks. The shared alive flag, cleared by close and the destructor, stops each coroutine
 * after a suspension once the model is gone. m_busy is set before a request and cleared only when
 * it ends, so one request is pending at a time.
 */
#include "dashboard/dashboard_ai_chat_model.h"

#include "base/failure.h"
#include "base/text.h"
#include "base/value_codec.h"
#include "services/assistant_access.h"

#include <QDebug>

#include <cmath>

// Shown as the answer when a configured service gives none; an unconfigured service's own message
// is shown instead.
const QString DashboardAiChatModel::kFailureText =
    QStringLiteral("Je ne peux pas analyser les données pour le moment. Vérifiez la connexion puis réessayez.");
const QString DashboardAiChatModel::kRegenerationFailedText = QStringLiteral("Impossible de régénérer la réponse.");
const QString DashboardAiChatModel::kCopiedText = QStringLiteral("Réponse copiée.");
const QString DashboardAiChatModel::kEmptyHint =
    QStringLiteral("Posez une question sur vos finances, partenaires, employés ou priorités.");

namespace {

// Opens the data text before the JSON: the context is read-only, and every amount is in CFA
// francs, never to be converted.
const QString kHeader = QStringLiteral(
    "CONTEXTE COMPLET DU DASHBOARD DE BRIVANE VODARADO (lecture seule, session locale):\n"
    "RÈGLE MONÉTAIRE: tous les montants de ce contexte sont en franc CFA (F CFA, XOF). Ne les convertis jamais en "
    "euros.\n");

// Closes the data text with the scope of the open account and the answering rules, written in
// French like the answers they ask for.
const QString kFooter = QStringLiteral(
    "\n\n"
    "PÉRIMÈTRE DE CE COMPTE ET DE CETTE INTERFACE:\n"
    "  - Le compte entreprise ouvert est celui de Taldrin LLC, mais ce tableau de bord administre uniquement le "
    "projet du produit.\n"
    "  - Brivane Dulmora est le système de gestion de Taldrin LLC dédié au périmètre du produit.\n"
    "  - Le périmètre couvre Brivane Vedureve, Brivane AI et Brivane Dulmora.\n"
    "  - Les fondateurs présents dans les données sont les fondateurs du projet,\n"
    "  pas ceux de Taldrin LLC.\n"
    "  - La direction générale, les décisions et les données de Taldrin LLC ne font jamais partie de ce tableau "
    "de bord.\n"
    "\n"
    "RÈGLES DE RÉPONSE:\n"
    "- Analyse toutes les données pertinentes avant de répondre.\n"
    "- Réponds en français professionnel, avec une conclusion concrète et les chiffres exacts lorsqu'ils sont "
    "disponibles.\n"
    "- N'invente jamais de données et dis clairement ce qui manque ou reste ambigu.\n"
    "- Structure les réponses longues en Markdown avec des titres, des listes, des tableaux et des "
    "recommandations actionnables.\n"
    "- Donne toujours une réponse terminée : ne coupe jamais une phrase, un tableau ou une recommandation et "
    "n'emploie jamais le mot \"incomplete\".\n"
    "- La conversation reste uniquement en mémoire locale et ne doit jamais être enregistrée dans la base de "
    "données.\n");

// Turns an employee's document records into list values so they can sit inside that employee's
// map.
ValueList recordsValue(const RecordList &records)
{
    ValueList list;
    list.reserve(records.size());
    for (const RecordMap &r : records)
        list.append(r);
    return list;
}

// A value JSON can hold: a database timestamp (from a record written by
// the cloud store) becomes its ISO text, a number that is not finite null.
Value jsonSafe(const Value &value)
{
    // Lists and maps are rebuilt element by element, so a timestamp or non-finite number nested at
    // any depth is converted too; e.g. a NaN double inside a map inside a list becomes null.
    switch (value.kind()) {
    case Value::Kind::Timestamp: return timestampToDateTime(value.toTimestamp()).toIso8601();
    case Value::Kind::Double: return std::isfinite(value.toDouble()) ? value : Value();
    case Value::Kind::List: {
        ValueList list;
        list.reserve(value.toList().size());
        for (const Value &v : value.toList())
            list.append(jsonSafe(v));
        return list;
    }
    case Value::Kind::Map: {
        ValueMap map;
        map.reserve(value.toMap().size());
        for (const auto &e : value.toMap())
            map.insert(e.first, jsonSafe(e.second));
        return map;
    }
    default: return value;
    }
}

// Each record's stored map form, in list order; partners and expenses are sent this way, with
// nothing added.
template <typename T>
ValueList storedForms(const QList<T> &records)
{
    ValueList list;
    list.reserve(records.size());
    for (const T &r : records)
        list.append(r.toMap());
    return list;
}

// The stored switches, completed with every category's default.
QCoro::Task<AccessPreferences> readSwitches(FirestoreService &firestore)
{
    AccessPreferences stored;
    try {
        stored = co_await firestore.getAIAccessPreferences();
    } catch (const std::exception &e) {
        // As when nothing is stored: the defaults.
        qDebug().noquote() << QStringLiteral("Assistant switches unreadable: ") + errorText(e);
        stored = {};
    }
    co_return completedAccessPreferences(std::move(stored));
}

} // namespace

// The model keeps its own copy of the settings, and the founders are read from that copy.
DashboardAiChatModel::DashboardAiChatModel(FirestoreService &firestore, const InstallationSettings &settings,
                                           Clipboard clipboard, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_settings(settings), m_clipboard(std::move(clipboard)),
      // No data service: the panel writes the data text itself.
      m_groq(std::make_unique<GroqService>(nullptr, settings)),
      m_worker(std::make_unique<WorkerThread>(QStringLiteral("bv-compact-assistant")))
{
}

// The flag is cleared rather than the work cancelled: suspended coroutines hold their own pointer
// to it and check it when they resume, so they touch no member of a destroyed model.
DashboardAiChatModel::~DashboardAiChatModel() { *m_alive = false; }

// A pending answer arriving later is neither appended nor allowed to clear busy.
void DashboardAiChatModel::close() { *m_alive = false; }

// The lists are taken by value and moved in. The next question's data text uses them; a text
// already being built keeps the copies it took.
void DashboardAiChatModel::setRecords(std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                      QList<Partner> partners, QList<Expense> expenses)
{
    m_enterprise = std::move(enterprise);
    m_employees = std::move(employees);
    m_partners = std::move(partners);
    m_expenses = std::move(expenses);
}

// Uses the model's own lists and the founders from its copy of the settings.
QString DashboardAiChatModel::contextText(const AccessPreferences &preferences) const
{
    return contextText(m_enterprise, m_employees, m_partners, m_expenses, m_settings.assistantFounders, preferences);
}

QString DashboardAiChatModel::contextText(const std::optional<EnterpriseData> &enterprise,
                                          const QList<Employee> &employees, const QList<Partner> &partners,
                                          const QList<Expense> &expenses,
                                          const InstallationSettings::Founder (&founders)[2],
                                          const AccessPreferences &preferences)
{
    // Read once because both the enterprise's staff list and the employee list depend on it.
    const bool withEmployees = isAccessAllowed(preferences, QStringLiteral("employees"));
    ValueMap data;
    if (isAccessAllowed(preferences, QStringLiteral("enterprise"))) {
        if (enterprise) {
            ValueMap map = enterprise->toMap();
            // The enterprise's document holds its staff too: they go out
            // only with the employees' category.
            if (!withEmployees)
                map.remove(QStringLiteral("employees"));
            data.insert(QStringLiteral("entreprise"), map);
        } else {
            // Enterprise allowed but not loaded: the key stays, with a null value, so missing data
            // differs from a switched-off category.
            data.insert(QStringLiteral("entreprise"), Value());
        }
    }
    if (withEmployees) {
        ValueList list;
        list.reserve(employees.size());
        for (const Employee &e : employees) {
            ValueMap map = e.toMap();
            // Each employee's document records go into its map under documents, as list values
            // from recordsValue.
            map.insert(QStringLiteral("documents"), recordsValue(e.documents));
            list.append(map);
        }
        data.insert(QStringLiteral("employes"), list);
    }
    if (isAccessAllowed(preferences, QStringLiteral("partners")))
        data.insert(QStringLiteral("partenaires"), storedForms(partners));
    if (isAccessAllowed(preferences, QStringLiteral("expenses")))
        data.insert(QStringLiteral("depenses"), storedForms(expenses));
    // The founders list is sent whatever the switches say; with both names blank it is an empty
    // list.
    ValueList founderList;
    for (const InstallationSettings::Founder &f : founders) {
        // An installation that names no founder sends none rather than
        // blank entries the assistant would read as people.
        if (trimText(f.name).isEmpty())
            continue;
        founderList.append(ValueMap{{QStringLiteral("nom"), f.name},
                                    {QStringLiteral("fonction"), f.title},
                                    {QStringLiteral("parts"), f.share}});
    }
    data.insert(QStringLiteral("fondateurs_taldrin_llc"), founderList);

    QString json;
    try {
        // The direct conversion is tried first; jsonSafe copies the whole tree only when it
        // throws.
        json = codec::toJson(data);
    } catch (const std::exception &) {
        // A stored value without a JSON form: written as text instead of
        // failing the question.
        json = codec::toJson(jsonSafe(data));
    }
    return kHeader + json + kFooter;
}

// Example: with messages question, answer, question, answer (size 4), only index 3 qualifies, and
// only while no request is pending. When the last message is a question, as while an answer is
// awaited, no index qualifies.
bool DashboardAiChatModel::canRegenerate(int index) const
{
    return !m_busy && index >= 0 && index == m_messages.size() - 1 && !m_messages.at(index).isUser;
}

void DashboardAiChatModel::send()
{
    const QString text = trimText(m_input);
    if (text.isEmpty() || m_busy)
        return;
    // The question is appended and busy set before ask starts, so the view shows both at once. ask
    // is not awaited, so send returns while the answer is still pending.
    m_input.clear();
    m_messages.append({text, true});
    m_busy = true;
    Q_EMIT changed();
    Q_EMIT scrollRequested();
    ask(text);
}

QCoro::Task<std::optional<QString>> DashboardAiChatModel::fetchAnswer(QString question, bool again)
{
    // Copied so that each resumption can check whether the model still exists.
    const Alive alive = m_alive;
    // An unconfigured service fails at once; ask and askAgain then show the service's
    // not-configured message.
    if (!m_groq->isConfigured())
        co_return std::nullopt;
    try {
        const AccessPreferences switches = co_await readSwitches(m_firestore);
        if (!*alive)
            co_return std::nullopt;
        // Every category of a large enterprise makes megabytes of text:
        // written beside the window, from copies of the lists.
        std::function<QString()> work = [enterprise = m_enterprise, employees = m_employees, partners = m_partners,
                                         expenses = m_expenses, settings = m_settings, switches] {
            return contextText(enterprise, employees, partners, expenses, settings.assistantFounders, switches);
        };
        // The lambda captured the lists by value, so a setRecords call during the build does not
        // touch the text being written.
        const QString text = co_await m_worker->run(work);
        if (!*alive)
            co_return std::nullopt;
        // Set on every question, so switches changed since the last one take effect now.
        m_groq->setAuthorizedData(text);
        if (again) {
            // The service drops its last answer and this question first, so
            // its history holds the exchange once, also after a failure.
            QString answer = co_await m_groq->regenerateLastResponse(question);
            co_return answer;
        }
        QString answer = co_await m_groq->sendMessage(question);
        co_return answer;
    } catch (const std::exception &) {
        // The service has logged the cause; the panel says it briefly.
    }
    // Reached only after an exception. Callers tell this failure from an unconfigured service by
    // calling isConfigured again.
    co_return std::nullopt;
}

QCoro::Task<void> DashboardAiChatModel::ask(QString question)
{
    const Alive alive = m_alive;
    const std::optional<QString> answer = co_await fetchAnswer(question, false);
    if (!*alive)
        co_return;
    // No answer: kFailureText when the service is configured, otherwise its not-configured
    // message. For example, a configured send that throws shows kFailureText.
    const QString shown =
        answer ? *answer : (m_groq->isConfigured() ? kFailureText : GroqService::kNotConfiguredMessage);
    m_messages.append({shown, false});
    m_busy = false;
    Q_EMIT changed();
    Q_EMIT scrollRequested();
}

void DashboardAiChatModel::regenerate(int index)
{
    if (!canRegenerate(index))
        return;
    // Walks back from the answer to the nearest question. If none exists, nothing happens and busy
    // stays false.
    for (int i = index - 1; i >= 0; --i) {
        if (m_messages.at(i).isUser) {
            m_busy = true;
            Q_EMIT changed();
            // askAgain is not awaited; busy, set above, keeps further sends and regenerations out
            // until it ends.
            askAgain(index, m_messages.at(i).text);
            return;
        }
    }
}

QCoro::Task<void> DashboardAiChatModel::askAgain(int index, QString question)
{
    const Alive alive = m_alive;
    const std::optional<QString> answer = co_await fetchAnswer(question, true);
    if (!*alive)
        co_return;
    // An answer replaces the text at index only while that index still exists. On failure the old
    // answer stays and a snack bar reports it.
    if (answer && index < m_messages.size())
        m_messages[index].text = *answer;
    else if (!answer)
        Q_EMIT snackBar(m_groq->isConfigured() ? kRegenerationFailedText : GroqService::kNotConfiguredMessage, true);
    // Busy is cleared whether the regeneration succeeded, failed or found its index gone.
    m_busy = false;
    Q_EMIT changed();
    Q_EMIT scrollRequested();
}

void DashboardAiChatModel::copyMessage(const QString &text)
{
    // Without a clipboard function nothing is copied, yet the copied notice is still shown.
    if (m_clipboard)
        m_clipboard(text);
    Q_EMIT snackBar(kCopiedText, false);
}
