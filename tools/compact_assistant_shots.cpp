// Signs in to a data folder filled by demo_data, with a stand-in chat
// service on 127.0.0.1, and saves screenshots of the dashboard's compact
// assistant: empty, then answering with a table and a link. Run by
// scripts/compact-assistant-screenshots under xvfb-run.
//   compact_assistant_shots <data folder> <e-mail> <password> <output folder>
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
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

template <typename T>
T *screen()
{
    return shots::screen<T>(g_window);
}

DashboardAiChat *panel()
{
    HomePage *home = screen<HomePage>();
    return home ? home->findChild<DashboardAiChat *>() : nullptr;
}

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
    "Détail des tarifs : [grille en ligne](https://www.example.com/tarifs).");

QByteArray answerBody()
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), kAnswer}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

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

void shootPanel(const QString &name)
{
    shots::shoot(g_window, g_out, name);
    if (DashboardAiChat *chat = panel()) {
        const QString path = QDir(g_out).filePath(name + QStringLiteral("-panneau.png"));
        chat->grab().save(path);
        qInfo().noquote() << "saved" << path;
    }
}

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
    const std::function<bool()> answered = [] { return panel() && panel()->model().messages().size() == 2; };
    if (!co_await shots::waitFor(answered, 15000)) {
        qApp->exit(1);
        co_return;
    }
    co_await pause(900);
    shootPanel(QStringLiteral("02-assistant-reponse"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    // The stand-in chat service, started once the application exists: every
    // question gets the same answer.
    const QByteArray body = answerBody();
    std::unique_ptr<LocalHttpServer> chat;
    const std::function<void(InstallationSettings &)> useChat = [&chat, &body](InstallationSettings &settings) {
        chat = std::make_unique<LocalHttpServer>([&body](const RecordedRequest &) { return CannedAnswer::json(200, body); });
        settings.chatBaseUrl = chat->baseUrl();
        settings.chatApiKey = QStringLiteral("stand-in");
    };
    return shots::runDemoTour(argc, argv, {"compact_assistant_shots", tour, useChat});
}
