// Signs in to a data folder filled by demo_data, with a stand-in chat
// service on 127.0.0.1, and saves screenshots of the dashboard's compact
// assistant (empty, then answering with headings, a table, code and a
// link), then of the assistant page at the default window size (a prose
// answer, then the failure text of a refused question). Run by
// scripts/compact-assistant-screenshots under xvfb-run.
//   compact_assistant_shots <data folder> <e-mail> <password> <output folder>
#include "assistant/ai_chat_page.h"
#include "dashboard/dashboard_ai_chat.h"
#include "dashboard/dashboard_page.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "support/local_http_server.h"
#include "tour_support.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Set by tour before any helper below reads them.
QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

template <typename T>
T *screen()
{
    return shots::screen<T>(g_window);
}

// Null when the current screen is not the home page or holds no compact assistant.
DashboardAiChat *panel()
{
    HomePage *home = screen<HomePage>();
    return home ? home->findChild<DashboardAiChat *>() : nullptr;
}

// The reply to any question containing "tableau.": a heading, a table with right-aligned amounts,
// a list with strikethrough, a code block and a link.
const QString kAnswer = QStringLiteral(
    "## Synthèse du mois\n"
    "\n"
    "Les encaissements partenaires couvrent **largement** les sorties de la période.\n"
    "\n"
    "| Poste | Montant | Part |\n"
    "|---|---:|---:|\n"
    "| Encaissements | 1 850 000 F CFA | 100 % |\n"
    "| Dépenses | 420 000 F CFA | 23 % |\n"
    "| Salaires payés | 600 000 F CFA | 32 % |\n"
    "\n"
    "### Recommandations\n"
    "- Relancer les deux partenaires en retard de paiement.\n"
    "- ~~Reporter~~ Étaler la prochaine dépense de matériel.\n"
    "\n"
    "```\n"
    "solde_du_mois = encaissements - depenses - salaires_payes  # 1 850 000 - 420 000 - 600 000 = 830 000 F CFA\n"
    "```\n"
    "\n"
    "Détail des tarifs : [grille en ligne](https://www.example.com/tarifs).");

// The reply to every other question that does not name an error.
const QString kProse = QStringLiteral(
    "# Point sur la trésorerie du mois\n"
    "Voici une réponse simple sans tableau, avec **gras** et *italique* : les encaissements des partenaires "
    "couvrent les salaires et les dépenses de la période, et il reste une marge pour les échéances du mois "
    "prochain.\n"
    "\n"
    "Deux partenaires restent en retard de paiement ; une relance cette semaine suffirait à équilibrer le "
    "trimestre. Voir aussi [le détail des paiements](https://www.example.com/paiements).");

QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Scrolls the dashboard's first scroll area to its end before the panel is shot. It does nothing
// when no dashboard page is found.
void scrollToBottom()
{
    HomePage *home = screen<HomePage>();
    auto *page = home ? home->findChild<DashboardPage *>() : nullptr;
    if (!page)
        return;
    if (auto *scroll = page->findChild<QScrollArea *>()) {
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

// Saves the whole window, and the assistant panel alone under the same name with the "-panneau"
// suffix when the panel exists.
void shootPanel(const QString &name)
{
    shots::shoot(g_window, g_out, name);
    if (DashboardAiChat *chat = panel()) {
        const QString path = QDir(g_out).filePath(name + QStringLiteral("-panneau.png"));
        chat->grab().save(path);
        qInfo().noquote() << "saved" << path;
    }
}

// Asks a question on the assistant page and waits until its answer (or the
// failure text) is typed out.
QCoro::Task<bool> askAssistant(QPointer<AIChatPage> page, QString question)
{
    // Counts the messages already present, so a second question waits for that count plus two. For
    // example, after the prose exchange the count is 2, so the wait ends at 4.
    const auto before = page->model().messages().size();
    page->model().setInput(question);
    page->model().sendMessage();
    // Goes through the QPointer, so a deleted page makes the wait fail instead of touching freed
    // memory.
    const std::function<bool()> typed = [page, before] {
        return page && page->model().messages().size() == before + 2 && !page->model().isTyping()
               && !page->model().messages().last().isTyping;
    };
    QCoro::Task<bool> waiting = shots::waitFor(typed, 60000);
    co_return co_await std::move(waiting);
}

// Each failed wait exits the application with code 1. A full run ends with quit, which exits with
// code 0.
QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    const std::function<bool()> shown = [] {
        HomePage *home = screen<HomePage>();
        return home && !home->model().loading() && panel();
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    co_await pause(1500);
    scrollToBottom();
    co_await pause(600);
    shootPanel(QStringLiteral("01-assistant-vide"));

    DashboardAiChat *chat = panel();
    chat->findChild<QPlainTextEdit *>(QStringLiteral("compactQuestion"))
        ->setPlainText(QStringLiteral("Fais le point du mois en tableau."));
    chat->findChild<QToolButton *>(QStringLiteral("compactSend"))->click();
    // Only the message count is checked here; the 900 ms pause that follows leaves time for the
    // answer to render.
    const std::function<bool()> answered = [] { return panel() && panel()->model().messages().size() == 2; };
    if (!co_await shots::waitFor(answered, 15000)) {
        qApp->exit(1);
        co_return;
    }
    co_await pause(900);
    shootPanel(QStringLiteral("02-assistant-reponse"));

    // The assistant page, at the program's default window size.
    window->resize(1280, 800);
    // Built from the demo context and pushed onto the window. It is then reached only through the
    // QPointer.
    auto *page = new AIChatPage(*shots::demoContext());
    window->pushPage(page);
    QPointer<AIChatPage> assistant(page);
    co_await pause(1500);
    QCoro::Task<bool> prose =
        askAssistant(assistant, QStringLiteral("Fais le point sur la trésorerie en quelques phrases."));
    if (!co_await std::move(prose)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    co_await pause(900);
    shots::shoot(g_window, g_out, QStringLiteral("03-page-assistant-prose"));
    // The question contains "erreur", so the service answers 500. The failure text still counts as
    // the second new message, so the same wait applies.
    QCoro::Task<bool> refused = askAssistant(assistant, QStringLiteral("Question que le service refuse : erreur."));
    if (!co_await std::move(refused)) {
        qApp->exit(1);
        co_return;
    }
    co_await pause(900);
    shots::shoot(g_window, g_out, QStringLiteral("04-page-assistant-echec"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    // The stand-in chat service, started once the application exists: the
    // compact assistant's question gets the table, the page's the prose, and
    // a question that names an error a refusal.
    std::unique_ptr<LocalHttpServer> chat;
    // Runs with the installation's settings, so the server is created once the application exists.
    // The server is owned by the unique_ptr in main, which keeps it alive until runDemoTour
    // returns.
    const std::function<void(InstallationSettings &)> useChat = [&chat](InstallationSettings &settings) {
        chat = std::make_unique<LocalHttpServer>([](const RecordedRequest &r) {
            // The question is the content of the last entry in the request's messages.
            const QJsonArray messages =
                QJsonDocument::fromJson(r.body).object().value(QLatin1String("messages")).toArray();
            const QString question = messages.last().toObject().value(QLatin1String("content")).toString();
            // The error test comes before the table test. "…en tableau." gets the table, "…en
            // quelques phrases." gets the prose, and "…refuse : erreur." gets a 500 with an empty
            // object.
            if (question.contains(QLatin1String("erreur")))
                return CannedAnswer::json(500, "{}");
            return CannedAnswer::json(200, answerBody(question.contains(QLatin1String("tableau.")) ? kAnswer : kProse));
        });
        settings.chatBaseUrl = chat->baseUrl();
        settings.chatApiKey = QStringLiteral("stand-in");
    };
    // Hands the tool name, the tour and the chat setup to the shared demo runner, together with
    // the command-line arguments.
    return shots::runDemoTour(argc, argv, {"compact_assistant_shots", tour, useChat});
}
