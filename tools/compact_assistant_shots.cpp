// Signs in to a data folder filled by demo_data, with a stand-in chat
// service on 127.0.0.1, and saves screenshots of the dashboard's compact
// assistant: empty, then answering with a table and a link. Run by
// scripts/compact-assistant-screenshots under xvfb-run.
//   compact_assistant_shots <data folder> <e-mail> <password> <output folder>
#include "dashboard/dashboard_ai_chat.h"
#include "dashboard/dashboard_page.h"
#include "kit/theme.h"
#include "services/app_services.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "support/local_http_server.h"
#include "tour_support.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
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

QCoro::Task<void> tour(QString email, QString password)
{
    const std::function<bool()> started = [] { return screen<LoginPage>() || screen<HomePage>(); };
    if (!co_await shots::waitFor(started, 15000)) {
        qApp->exit(1);
        co_return;
    }
    if (LoginPage *page = screen<LoginPage>()) {
        LoginPageModel *login = page->model();
        if (login->isSignUp())
            login->toggleMode();
        login->setEmail(email);
        login->setPassword(password);
        co_await login->submit();
    }
    const std::function<bool()> shown = [] {
        HomePage *home = screen<HomePage>();
        return home && !home->model().loading() && panel();
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    QCursor::setPos(g_window->mapToGlobal(QPoint(8, 8)));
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    theme::install();
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        qCritical("usage: compact_assistant_shots <data folder> <e-mail> <password> <output folder>");
        return 2;
    }
    g_out = args.at(4);
    QDir().mkpath(g_out);

    // The stand-in chat service: every question gets the same answer.
    const QByteArray body = answerBody();
    LocalHttpServer chat([&body](const RecordedRequest &) { return CannedAnswer::json(200, body); });

    QTemporaryDir scratch;
    InstallationSettings settings;
    settings.embeddedDataDir = args.at(1);
    settings.chatBaseUrl = chat.baseUrl();
    settings.chatApiKey = QStringLiteral("stand-in");
    std::unique_ptr<AppServices> services =
        AppServices::open(settings, QDir(scratch.path()).filePath(QStringLiteral("settings.ini")));
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &) { return true; };

    MainWindow window(&ctx, true);
    g_window = &window;
    window.resize(1440, 960);
    window.show();
    tour(args.at(2), args.at(3));
    return app.exec();
}
