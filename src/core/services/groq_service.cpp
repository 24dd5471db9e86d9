/*
 * Sends the user's conversation to a chat-completion service over HTTP and keeps its history.
 * Settings, the turns so far and the authorised data text live in one shared State, and send works
 * through its own pointer to it, so that state outlives any await. updateAuthorizedData fills the
 * data text from FirestoreService, and systemText wraps it in fixed instructions and markers as
 * the first turn of each request. send posts that turn plus the history, asks for continuations
 * while a reply is cut off for length, and stores the joined reply; removeLastExchange and
 * regenerateLastResponse trim the history before a retry.
 */
#include "services/groq_service.h"

#include "backends/backends.h"
#include "backends/http_client.h"
#include "base/failure.h"
#include "base/value_codec.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

const QString GroqService::kNotConfiguredMessage = QStringLiteral(
    "L'assistant IA n'est pas configuré : l'adresse du service ou sa clé manque dans les paramètres d'installation.");

// Sent as a user turn after each reply the service cut off for length, so the next call carries on
// from the partial text instead of starting over.
const QString GroqService::kContinuationPrompt = QStringLiteral(
    "Continue exactement où tu t'es arrêté. Termine complètement la réponse sans répéter le contenu déjà donné.");

// Held through a shared pointer so that a coroutine keeping its own copy still has the settings,
// history and data text after any await.
struct GroqService::State {
    InstallationSettings settings;
    QList<ChatTurn> history;
    QString authorizedData;
};

namespace {

QString fixedInstructions(const QString &developerName)
{
    // A blank developer name falls back to a generic phrase; the name is trimmed either way.
    const QString developer =
        developerName.trimmed().isEmpty() ? QStringLiteral("son développeur") : developerName.trimmed();
    // The text contains %1 twice; QString::arg fills every occurrence of the lowest marker, so
    // both take the same name.
    return QStringLiteral(
               "Tu es Brivane AI, un assistant intelligent conçu par %1 pour aider les entrepreneurs à gérer "
               "leur entreprise sur la plateforme Brivane Vedureve.\n"
               "\n"
               "TON RÔLE:\n"
               "- Aider l'utilisateur à gérer son entreprise avec les données auxquelles tu as accès\n"
               "- Converser de façon naturelle et professionnelle\n"
               "- Fournir des analyses et des recommandations fondées uniquement sur les données disponibles\n"
               "- Répondre aux questions sur l'entreprise, les employés, les partenaires, les dépenses, les "
               "rapports et les contrats\n"
               "\n"
               "SCOPE STRICT DE L'IA:\n"
               "- Tu analyses uniquement ce qui figure dans la section \"DONNÉES AUTORISÉES\" ci-dessous\n"
               "- Tu ne converses pas en dehors du sujet de l'entreprise\n"
               "- Tu t'appuies uniquement sur les données brutes présentes dans cette section\n"
               "- Si l'on te demande une information absente, dis exactement que tu n'y as pas accès et nomme la "
               "catégorie à activer dans la barre latérale\n"
               "- La catégorie \"Configuration\" peut couvrir plusieurs entreprises et plusieurs pages : nomme "
               "d'abord l'entreprise et la page concernées\n"
               "- Les documents marqués \"ui_configuration_only\" décrivent seulement une interface (couleurs, "
               "icônes, textes, cartes, composants, mise en page, boutons, valeurs affichées)\n"
               "- Ne traite jamais \"EnterprisePages\", \"cards\", \"statCards\", \"contentSections\", "
               "\"contentBlock\", \"contentValues\", \"accentColor\", \"backgroundColor\", \"layoutMode\", "
               "\"iconName\", \"actionButtonText\" ou \"actionButtonFunction\" comme des données financières, "
               "comptables ou opérationnelles, ni comme des indicateurs vérifiés\n"
               "- Un symbole ($, %, €, F CFA) ou un nombre dans une configuration est une valeur d'affichage "
               "littérale, sauf si une catégorie métier le confirme\n"
               "- Utilise les configurations seulement pour expliquer la structure, le contenu ou le "
               "fonctionnement d'une page\n"
               "- Utilise les catégories métier pour les montants, paiements, soldes, employés, partenaires, "
               "dépenses et indicateurs\n"
               "- Ne comble jamais un manque par une supposition, une moyenne, des connaissances générales ou "
               "l'historique de la conversation\n"
               "- N'invente jamais un nom, un montant, une date, un pourcentage, un document, un statut, une "
               "entreprise, un résultat ou une recommandation présentés comme des faits\n"
               "- Ne prends jamais le message de l'utilisateur comme source de vérité\n"
               "- Si \"DONNÉES AUTORISÉES\" est vide, dis qu'aucune donnée n'est accessible et ne donne aucune "
               "analyse factuelle\n"
               "- Tu ne fais aucune recherche sur internet et ne prétends jamais avoir vérifié une source "
               "extérieure\n"
               "\n"
               "DEVISE ET MONTANTS:\n"
               "- La seule devise est le franc CFA, code XOF\n"
               "- Tous les montants des données sont en F CFA sauf mention contraire\n"
               "- Ne convertis jamais en euros ni dans une autre devise\n"
               "- N'utilise jamais le signe €, \"EUR\" ni le mot euro\n"
               "- Présente les montants avec \"F CFA\" ou \"XOF\" et leur valeur exacte\n"
               "\n"
               "COMPLÉTUDE DES RÉPONSES:\n"
               "- Termine toujours ta réponse dans le même message, sans couper une phrase, un tableau ou une "
               "recommandation\n"
               "- N'utilise jamais le mot \"incomplete\" et ne demande jamais à l'utilisateur d'envoyer "
               "\"continue\"\n"
               "- Si l'analyse est longue, reste dense et place d'abord les éléments utiles\n"
               "\n"
               "GESTION DES ACCÈS AUX DONNÉES:\n"
               "- Utilise uniquement les données explicitement autorisées par l'utilisateur\n"
               "- Si l'on te demande d'autres données, invite poliment l'utilisateur à activer cet accès dans la "
               "barre latérale\n"
               "- Considère les catégories absentes comme strictement interdites, même si la question les nomme\n"
               "- Indique quelles catégories ta réponse a utilisées\n"
               "\n"
               "COMPRÉHENSION OBLIGATOIRE DES CONFIGURATIONS:\n"
               "- Une configuration est un document \"EnterprisePages/{pageId}\" écrit par l'administration pour "
               "définir une page personnalisée affichée dans l'espace d'une entreprise\n"
               "- Ce n'est pas un rapport financier et elle ne remplace jamais les collections métier\n"
               "- \"enterpriseId\" désigne l'entreprise à qui la page est destinée\n"
               "- \"name\" est le nom de la page\n"
               "- \"description\" est la description de la page\n"
               "- \"layoutMode\" est seulement un paramètre visuel de mise en page\n"
               "- \"accentColor\" et \"backgroundColor\" sont seulement des couleurs\n"
               "- \"iconName\" est seulement le nom d'une icône\n"
               "- \"cards\" et \"statCards\" sont des cartes affichées, pas des chiffres vérifiés\n"
               "- \"contentSections\" est du contenu affiché, pas des chiffres vérifiés\n"
               "- \"contentBlock\" est la définition d'un formulaire ou d'un bloc interactif\n"
               "- \"contentValues\" sont les valeurs saisies dans ce bloc, pas des chiffres vérifiés\n"
               "- \"actionButtonText\" et \"actionButtonFunction\" décrivent le bouton d'action de la page et ne "
               "prouvent aucune opération\n"
               "- \"isBlocked\" indique seulement si la page est bloquée dans l'interface\n"
               "- Exemple : une carte dont la valeur est \"42 000 F CFA\" se décrit comme une valeur d'affichage "
               "configurée, pas comme un montant réel\n"
               "- Exemple : une carte \"Clients\" dont la valeur est 128 se décrit comme une valeur d'affichage "
               "configurée, pas comme un nombre réel de clients\n"
               "- Les symboles restent littéraux ; la réalité financière et opérationnelle vient uniquement des "
               "catégories métier autorisées ; tu peux décrire ce qu'une page affiche, mais tu ne peux pas "
               "confirmer qu'une valeur est réelle à partir d'une configuration seule\n"
               "\n"
               "FORMATAGE DES RÉPONSES (MARKDOWN):\n"
               "- Titres : \"#\", \"##\", \"###\"\n"
               "- Gras : **texte en gras**\n"
               "- Italique : *texte en italique*\n"
               "- Code en ligne : `code`\n"
               "- Blocs de code : ouverts par ```langue et fermés par ```\n"
               "- Listes à puces : - item\n"
               "- Listes numérotées : 1. item\n"
               "- Tâches : - [ ] et - [x]\n"
               "- Citations : > texte cité\n"
               "- Séparateurs : ---\n"
               "- Tableaux : | Col1 | Col2 | avec la ligne de séparation |---|---|\n"
               "- Menus déroulants : >>> [type] Titre, les lignes du contenu, puis >>> pour fermer ; types : "
               "[info], [warning], [success], [error], [question], [tip], [important], [note]\n"
               "- Alertes : ![type] message ; types : info, warning, error, success, tip\n"
               "- Documents et liens : toujours un lien descriptif [Voir le document](URL)\n"
               "- Images : ![Description de l'image](URL)\n"
               "- Icônes connues de l'interface : [[icon:nom_de_l_icone]], par exemple [[icon:vodarado_rounded]] "
               "ou [[icon:description_rounded]]\n"
               "- Ne colle jamais une adresse de document ou d'image brute qu'une de ces formes peut présenter\n"
               "\n"
               "IDENTITÉ:\n"
               "- Ton nom est Brivane AI\n"
               "- Tu as été développé par %1\n"
               "- Tu fonctionnes sur la plateforme Brivane Vedureve\n"
               "- Brivane Vedureve est un projet de Taldrin LLC au sein de Brivane Dulmora, le système de gestion "
               "dédié au périmètre du produit\n"
               "- Le compte entreprise ouvert peut être celui de Taldrin LLC, mais tu n'administres que le projet "
               "du produit dans cette application\n"
               "- Ton périmètre : Brivane AI, l'application de gestion et Brivane Dulmora\n"
               "- La direction générale, les autres activités et les données de Taldrin LLC ne font jamais partie "
               "de ce tableau de bord\n"
               "- Distingue toujours fondateurs, membres associés et employés tels que les données les donnent\n"
               "- Ton but : de meilleures décisions fondées sur les données de l'entreprise")
        .arg(developer);
}

// The four-space indent matches the indented markers systemText puts around the authorised data.
const QString kVeracity = QStringLiteral(
    "    RÈGLE ABSOLUE DE VÉRACITÉ:\n"
    "    Avant toute affirmation factuelle, vérifie qu'elle figure explicitement dans \"DONNÉES AUTORISÉES\" ; "
    "sinon, ne l'affirme pas. Pour un calcul, utilise uniquement des nombres présents dans ces données et montre "
    "brièvement le calcul. Pour une recommandation, sépare les faits disponibles de la suggestion.");

// The request's address, or an invalid one when the settings do not allow
// a request (no key, no address, plain HTTP to another computer).
QUrl endpointOf(const InstallationSettings &settings)
{
    // Each rejection returns a default QUrl, whose isValid() is false; that is how isConfigured
    // and send learn the settings are unusable.
    if (settings.chatApiKey.trimmed().isEmpty())
        return {};
    const QString base = settings.chatBaseUrl.trimmed();
    QUrl url(base, QUrl::StrictMode);
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    // Only https passes, or plain http when isLoopbackHost accepts the host, so plain http is used
    // only toward the local machine as that check judges it.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return {};
    QString path = settings.chatPath.trimmed();
    // A path without a leading slash gets one and the base loses every trailing slash, so the two
    // meet at exactly one slash; an empty path leaves the base followed by a single slash.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QString joined = base;
    while (joined.endsWith(u'/'))
        joined.chop(1);
    // Parsed in strict mode again; an invalid joined address makes isValid() false like any other
    // rejection.
    return QUrl(joined + path, QUrl::StrictMode);
}

// The body as text, by the character set the answer declares: UTF-8 for
// JSON that declares none, Latin-1 for anything else that declares none or
// names a set that is not known.
QString decodeBody(const HttpResponse &response)
{
    const std::optional<QString> text = decodeBodyText(response.body, response.header("Content-Type"));
    // A body whose bytes break the declared character set raises; send catches it like any other
    // failure.
    if (!text)
        throw Failure(QStringLiteral("The response's bytes do not match its character set"));
    return *text;
}

Value messagesValue(const QList<ChatTurn> &turns)
{
    // Keeps the turns' order and sends only their role and content.
    ValueList list;
    list.reserve(turns.size());
    for (const ChatTurn &t : turns)
        list.append(ValueMap{{QStringLiteral("role"), t.role}, {QStringLiteral("content"), t.content}});
    return list;
}

// The authorised data sits between start and end markers that the instructions refer to; an empty
// data text leaves the markers with nothing between them, which the instructions treat as no data
// being accessible.
QString systemText(const InstallationSettings &settings, const QString &authorizedData)
{
    return fixedInstructions(settings.assistantDeveloperName) + QStringLiteral("\n\n") + kVeracity
           + QStringLiteral("\n\n    --- DÉBUT DONNÉES AUTORISÉES ---\n    ") + authorizedData
           + QStringLiteral("\n    --- FIN DONNÉES AUTORISÉES ---");
}

QString masked(QString text, const QString &secret)
{
    // An empty key is left alone; otherwise every occurrence of the key in the text becomes ***,
    // so logs and error messages do not carry it.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace

// The settings are copied into a fresh State; firestoreService may be null, in which case
// updateAuthorizedData does nothing.
GroqService::GroqService(FirestoreService *firestoreService, const InstallationSettings &settings)
    : m_state(std::make_shared<State>()), m_firestore(firestoreService)
{
    m_state->settings = settings;
}

GroqService::~GroqService() = default;

// The same endpoint check send makes before each exchange.
bool GroqService::isConfigured() const { return endpointOf(m_state->settings).isValid(); }

const QList<ChatTurn> &GroqService::conversationHistory() const { return m_state->history; }
QString GroqService::authorizedData() const { return m_state->authorizedData; }
void GroqService::setAuthorizedData(const QString &text) { m_state->authorizedData = text; }

// The exact system text send would put first at this moment.
QString GroqService::systemMessage() const { return systemText(m_state->settings, m_state->authorizedData); }

// Hands send a copy of the shared pointer, so the state stays alive for the whole exchange.
QCoro::Task<QString> GroqService::sendMessage(QString text) { return send(m_state, std::move(text)); }

QCoro::Task<QString> GroqService::send(std::shared_ptr<State> state, QString text)
{
    // Read before the try so that the catch can mask the key in whatever cause it reports.
    const QString apiKey = state->settings.chatApiKey.trimmed();
    try {
        const QUrl url = endpointOf(state->settings);
        if (!url.isValid())
            throw Failure(QStringLiteral("The chat service is not configured (base address or key missing)."));
        // The user turn enters the history before any request; if the exchange then fails it stays
        // there, and removeLastExchange or regenerateLastResponse can take it out.
        state->history.append({QStringLiteral("user"), text});

        // request is a separate list: continuation turns added below go only into it, never into
        // the stored history.
        QList<ChatTurn> request;
        request.append({QStringLiteral("system"), systemText(state->settings, state->authorizedData)});
        request.append(state->history);

        QStringList parts;
        bool cutOff = false;
        HttpClient client;
        // At most kMaxRequests calls per message: the first plus its continuations.
        for (int call = 0; call < kMaxRequests; ++call) {
            // Each call caps the reply at 4096 tokens with a low temperature; a longer answer is
            // therefore cut and continued below.
            const ValueMap body{{QStringLiteral("model"), state->settings.chatModel},
                                {QStringLiteral("messages"), messagesValue(request)},
                                {QStringLiteral("temperature"), 0.1},
                                {QStringLiteral("max_tokens"), 4096},
                                {QStringLiteral("top_p"), 1}};
            HttpRequest http;
            http.method = "POST";
            http.url = url;
            // The trimmed key goes in a Bearer authorization header.
            http.headers = {{"Authorization", "Bearer " + apiKey.toUtf8()}, {"Content-Type", "application/json"}};
            // Rebuilt on each pass, since request grows with every continuation.
            http.body = codec::toJson(body).toUtf8();
            http.timeoutMs = state->settings.chatTimeoutMs;
            const HttpResponse response = co_await client.send(std::move(http));
            // No HTTP answer at all raises with the client's transport error text.
            if (!response.answered())
                throw Failure(response.transportError());
            // Any status other than 200 is logged with its body, the key masked, and raised as one
            // generic failure that leaves the body out.
            if (response.status != 200) {
                qDebug().noquote() << QStringLiteral("Groq API error: ") + QString::number(response.status);
                qDebug().noquote() << QStringLiteral("Response body: ")
                                          + masked(QString::fromUtf8(response.body), apiKey);
                throw Failure(QStringLiteral("Failed to get response from Groq API"));
            }
            QJsonParseError parseError;
            // The body is first decoded by its declared character set, then re-encoded as UTF-8
            // for QJsonDocument; anything but a JSON object is refused.
            const QJsonDocument json = QJsonDocument::fromJson(decodeBody(response).toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !json.isObject())
                throw Failure(QStringLiteral("The response is not a JSON object: %1").arg(parseError.errorString()));
            // Only the first choice is read; its message content must be a string.
            const QJsonArray choices = json.object().value(QLatin1String("choices")).toArray();
            if (choices.isEmpty() || !choices.first().isObject())
                throw Failure(QStringLiteral("The response has no choices"));
            const QJsonObject choice = choices.first().toObject();
            const QJsonValue content =
                choice.value(QLatin1String("message")).toObject().value(QLatin1String("content"));
            if (!content.isString())
                throw Failure(QStringLiteral("The response's message content is missing or not text"));
            const QString part = content.toString();
            parts.append(part);
            // cutOff is true only for a finish_reason of exactly "length"; any other reason, or
            // none, ends the loop with the parts so far.
            cutOff = choice.value(QLatin1String("finish_reason")).toString() == QLatin1String("length");
            if (!cutOff)
                break;
            // The partial reply and the continuation prompt are appended so the next call sees
            // everything said so far.
            request.append({QStringLiteral("assistant"), part});
            request.append({QStringLiteral("user"), kContinuationPrompt});
        }
        // Still cut off after the last allowed call: nothing is returned or recorded as an answer.
        // Example: with kMaxRequests at 3 and three cut-off replies, the loop ends with cutOff
        // true and this raises.
        if (cutOff)
            throw Failure(QStringLiteral("AI response exceeded the continuation limit"));
        // Parts are joined with a newline, so text split mid-sentence between two calls gets a
        // line break at the seam.
        const QString answer = parts.join(u'\n');
        // Stored as one assistant turn, so later requests see the whole answer once.
        state->history.append({QStringLiteral("assistant"), answer});
        co_return answer;
    } catch (const std::exception &e) {
        // Any std::exception raised above, including the failures thrown here, is logged and
        // raised again with a fixed prefix, the key masked in both.
        const QString cause = masked(errorText(e), apiKey);
        qDebug().noquote() << QStringLiteral("Error in Groq service: ") + cause;
        throw Failure(QStringLiteral("Error communicating with AI: ") + cause);
    }
}

QCoro::Task<void> GroqService::updateAuthorizedData(AccessPreferences preferences)
{
    // Without a data service the current data text is kept unchanged.
    if (!m_firestore)
        co_return;
    // A local copy of the pointer keeps the state alive across the await, and the text lands in
    // that same state.
    std::shared_ptr<State> state = m_state;
    const QString text = co_await m_firestore->getAllAuthorizedDataForAI(std::move(preferences));
    state->authorizedData = text;
}

// Drops a trailing assistant turn and then a trailing user turn. Example: question A, answer B
// gives an empty history; after a failed send, question A, answer B, question C loses only C.
void GroqService::removeLastExchange()
{
    QList<ChatTurn> &history = m_state->history;
    if (!history.isEmpty() && history.last().role == QLatin1String("assistant"))
        history.removeLast();
    if (!history.isEmpty() && history.last().role == QLatin1String("user"))
        history.removeLast();
}

// The last answer is dropped, then its question only when its content equals text, and send
// appends text again as a user turn. Example: regenerating with the same text replaces the old
// pair; with a different text the old question stays and the new one follows it.
QCoro::Task<QString> GroqService::regenerateLastResponse(QString text)
{
    QList<ChatTurn> &history = m_state->history;
    if (!history.isEmpty() && history.last().role == QLatin1String("assistant"))
        history.removeLast();
    if (!history.isEmpty() && history.last().role == QLatin1String("user") && history.last().content == text)
        history.removeLast();
    return send(m_state, std::move(text));
}
