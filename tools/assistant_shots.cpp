// Screenshots of the assistant page over a temporary embedded store and a
// loopback chat service (run under xvfb-run; the first argument is the
// output folder): the welcome screen, a question with two documents, an
// answer that uses every block of the dialect, and the selection mode.
#include "assistant/ai_chat_page.h"
#include "assistant/message_list.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "kit/theme.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTimer>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

// Output folder, set once in main from the first argument (or the default there); save writes
// every screenshot into it.
QString g_out;

// For a top-level window that has a screen, the picture is taken from that screen through the
// window id. When that gives a null pixmap, the widget renders itself through grab instead, so a
// picture is saved either way.
void save(QWidget *widget, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    QPixmap shot;
    if (widget->isWindow() && widget->screen())
        shot = widget->screen()->grabWindow(widget->winId());
    (shot.isNull() ? widget->grab() : shot).save(path);
    qInfo().noquote() << "saved" << path;
}

// Polls ready every 50 ms, up to ms / 50 times (30000 gives 600 polls), and processes events
// between polls. It returns silently on a timeout, so the caller shoots whatever is shown at that
// moment. With ms below 50 it never polls.
void waitUntil(const std::function<bool()> &ready, int ms = 30000)
{
    for (int i = 0; i < ms / 50 && !ready(); ++i)
        QTest::qWait(50);
}

// Builds a 520 by 300 picture of six bars, 50 px wide and 75 px apart, all ending at y 260. Each
// bar is 30 px taller than the one before: the first starts at x 40 and is 30 high, the sixth
// starts at x 415 and is 180 high. The picture is returned as PNG bytes for uploading.
QByteArray pictureBytes(const QColor &a, const QColor &b)
{
    QImage image(520, 300, QImage::Format_ARGB32);
    image.fill(a);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(b);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(40 + i * 75, 260 - 30 * (i + 1), 50, 30 * (i + 1)));
    // Painting is ended before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps content as a single choice, with message.content and finish_reason "stop", in a compact
// JSON body for the loopback chat service.
QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Pauses shortened, two documents "chosen".
class ShotPorts : public AssistantChatPorts {
public:
    // Divides pauses above 10 ms by four (400 becomes 100) and turns 10 ms or less into no pause,
    // so the page's timed steps run faster.
    QCoro::Task<void> wait(int ms) override
    {
        const std::chrono::milliseconds shortened(ms > 10 ? ms / 4 : 0);
        co_await QCoro::sleepFor(shortened);
    }
    // Ignores the filter list and always returns the same two files, never an empty optional, so
    // picking documents attaches both.
    QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList) override
    {
        co_return QList<ChosenFile>{
            {"ventes_mars.csv", {}, QByteArray("mois;montant\nmars;1250000\n")},
            {"notes_reunion.txt", {}, QByteArray("Réunion du 3 mars : relancer les partenaires en retard.")},
        };
    }
    void copyToClipboard(const QString &) override {}
    // Returning false means a logout is never confirmed.
    QCoro::Task<bool> confirmLogout() override { co_return false; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::install();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots-assistant");
    QDir().mkpath(g_out);
    // Moves the pointer to the screen's top-left corner before anything is shown.
    QCursor::setPos(0, 0);

    // The folder storage and image host replace the test backends' storage and images, both rooted
    // in its temporary folder. They are declared before the page, so they are destroyed after it.
    TestBackends t;
    FolderStorage storage(t.dir.path(), QStringLiteral("documents"));
    FolderImageHost images(t.dir.path(), t.clock);
    t.backends.storage = &storage;
    t.backends.images = &images;
    // Each upload is awaited to completion; a failed upload leaves an empty URL through value_or.
    const QString logo =
        await(images.uploadImage(pictureBytes(QColor("#111827"), QColor("#10B981")))).value_or(QString());
    const QString chart =
        await(images.uploadImage(pictureBytes(QColor("#F8FAFC"), QColor("#3B82F6")))).value_or(QString());

    // The %1 is replaced by the chart's uploaded URL.
    const QString answer =
        QStringLiteral("# Analyse de mars\n"
                       "Voici le **bilan** de vos *ventes* avec `1 250 000 F CFA` encaissés.\n"
                       "## Points clés\n"
                       "- Chiffre d'affaires en **hausse** de 12 %\n"
                       "- Deux partenaires ~~en retard~~ relancés\n"
                       "1. Relancer les impayés\n"
                       "2. Préparer le rapport trimestriel\n"
                       "- [x] Factures envoyées\n"
                       "- [ ] Contrats à renouveler\n"
                       "> Les encaissements couvrent les salaires du mois.\n"
                       "---\n"
                       "![success] Trésorerie positive ce mois-ci.\n"
                       "![warning] Deux dépenses dépassent le budget prévu.\n"
                       "![info] Les chiffres viennent des rapports enregistrés.\n"
                       "| Partenaire | Montant | Lien |\n"
                       "|---|---|---|\n"
                       "| [[icon:handshake]] Kora SARL | **450 000** | [Contrat](https://exemple.sn/contrat.pdf) |\n"
                       "| [[icon:business]] Diallo & fils | 320 000 | <https://exemple.sn> |\n"
                       "| Atlas | 180 000 | — |\n"
                       ">>> [tip] Conseil de trésorerie\n"
                       "Gardez **deux mois** de salaires en réserve.\n"
                       "- Placez le surplus\n"
                       ">>>\n"
                       ">>> [question] Détail des dépenses\n"
                       "Transport, fournitures et loyer.\n"
                       ">>>\n"
                       "```python\n"
                       "total = sum(ventes)\n"
                       "print(total)\n"
                       "```\n"
                       "![Graphique des ventes](%1)\n"
                       "![](https://127.0.0.1:1/absente.png)")
            .arg(chart);

    LocalHttpServer chat;
    // Every request gets the same 200 answer, whatever it asks.
    chat.setHandler([answer](const RecordedRequest &) { return CannedAnswer::json(200, answerBody(answer)); });
    t.backends.settings.chatBaseUrl = chat.baseUrl();
    t.backends.settings.chatApiKey = QStringLiteral("cle-de-demonstration");
    // Seeds the enterprise, with the uploaded logo, and a user linked to it. The page waits for
    // this enterprise before the first shot.
    t.put("Entreprises", "ent1", ValueMap{{"name", "Kora Services"}, {"userId", "u1"}, {"logoUrl", logo}});
    t.put("Utilisateurs", "u1", ValueMap{{"entrepriseId", "ent1"}});
    // Signs in before AuthService is built from the backends.
    t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.sn"));
    AuthService auth(t.backends);
    UiContext ctx;
    ctx.services = &t.pages;
    ctx.auth = &auth;
    ctx.firestore = &auth.firestore();

    AIChatPage page(ctx, std::make_unique<ShotPorts>());
    page.resize(1440, 1000);
    page.show();
    // After the preferences and the enterprise have loaded, a further 1200 ms pass before the
    // welcome shot is saved.
    waitUntil([&] { return page.model().preferencesLoaded() && page.model().enterprise(); });
    QTest::qWait(1200);
    save(&page, QStringLiteral("01-welcome"));

    // Goes through ShotPorts::chooseFiles, so exactly two documents should appear.
    page.model().pickDocuments();
    waitUntil([&] { return page.model().attachedDocuments().size() == 2; });
    page.model().setInput(QStringLiteral("Analyse mes ventes de mars"));
    QTest::qWait(300);
    save(&page, QStringLiteral("02-documents-attached"));

    page.model().sendMessage();
    // Exactly two messages means the question and its answer. Typing must be over both in the
    // model and on the last message, because the answer is typed out over the shortened pauses;
    // the wait allows up to 120 s.
    waitUntil(
        [&] {
            const auto &m = page.model().messages();
            return m.size() == 2 && !page.model().isTyping() && !m.last().isTyping;
        },
        120000);
    ChatList *list = page.chatList();
    QTest::qWait(500);
    // Back to the top, where the user's message and its documents are.
    list->verticalScrollBar()->setValue(0);
    QTest::qWait(300);
    save(&page, QStringLiteral("03-user-message-with-documents"));

    // The first dropdown opened, the second left closed.
    if (auto *bubble = list->bubble(page.model().messages().last().id))
        if (auto *header = bubble->findChild<QWidget *>(QStringLiteral("dropdownHeader")))
            QTest::mouseClick(header, Qt::LeftButton);
    // Gives the clicked dropdown time to open before the scroll range is read.
    QTest::qWait(500);
    // The maximum is read after the dropdown has opened, so its extent counts; a maximum of 3000
    // would put the first shot at 1000.
    const int max = list->verticalScrollBar()->maximum();
    list->verticalScrollBar()->setValue(max / 3);
    QTest::qWait(1500);
    save(&page, QStringLiteral("04-answer-blocks-top"));
    list->verticalScrollBar()->setValue(max);
    QTest::qWait(1500);
    save(&page, QStringLiteral("05-answer-blocks-end"));

    // Toggles every message, so each one that was unselected becomes selected and the page enters
    // selection mode.
    for (const ChatMessage &m : page.model().messages())
        page.toggleMessageSelection(m.id);
    list->verticalScrollBar()->setValue(0);
    QTest::qWait(500);
    save(&page, QStringLiteral("06-selection-mode"));
    // Returns without app.exec; every shot was taken inside the event loops that qWait runs.
    return 0;
}
