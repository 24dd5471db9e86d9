// The assistant page's widgets over the embedded store and a loopback chat
// service: the access rows, the bubbles and their buttons, the selection
// mode, "Mode IA" going back through the start-up gate, the Markdown view
// keeping unchanged blocks while an answer is typed, and the timings.
#include "assistant/ai_chat_page.h"
#include "assistant/markdown_view.h"
#include "assistant/message_list.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"

#include "kit/remote_picture.h"
#include "support/local_http_server.h"
#include "support/page_fixture.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

namespace {

QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// The page's pauses shortened to nothing; the clipboard recorded.
class QuickPorts : public AssistantChatPorts {
public:
    QStringList *copied;
    explicit QuickPorts(QStringList *sink) : copied(sink) {}
    QCoro::Task<void> wait(int) override { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
    QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList) override { co_return std::nullopt; }
    void copyToClipboard(const QString &text) override { copied->append(text); }
    QCoro::Task<bool> confirmLogout() override { co_return false; }
};

struct Fixture : PageFixture {
    LocalHttpServer chat;
    QStringList copied;
    int answers = 0;

    explicit Fixture(bool withEnterprise = true)
    {
        chat.setHandler([this](const RecordedRequest &) {
            return CannedAnswer::json(200, answerBody(QStringLiteral("Réponse %1").arg(++answers)));
        });
        t.backends.settings.chatBaseUrl = chat.baseUrl();
        t.backends.settings.chatApiKey = QStringLiteral("test-key");
        Backends::setCurrent(&t.backends);
        if (withEnterprise)
            t.put("Entreprises", "ent1", ValueMap{{"name", "Kora"}, {"userId", "u1"}});
        t.put("Utilisateurs", "u1", ValueMap{{"entrepriseId", "ent1"}});
        t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.sn"));
    }
    ~Fixture() { Backends::setCurrent(nullptr); }

    AIChatPage *page()
    {
        auto *p = new AIChatPage(ctx, std::make_unique<QuickPorts>(&copied));
        p->resize(1280, 800);
        return p;
    }
};

bool rowOn(AIChatPage *page, const QString &id)
{
    for (auto *row : page->findChildren<QWidget *>(QStringLiteral("accessRow")))
        if (row->property("optionId").toString() == id)
            return row->property("enabledState").toBool();
    return false;
}

void clickRow(AIChatPage *page, const QString &id)
{
    for (auto *row : page->findChildren<QWidget *>(QStringLiteral("accessRow")))
        if (row->property("optionId").toString() == id)
            QTest::mouseClick(row, Qt::LeftButton);
}

// Sends a question and waits for its answer to be typed out in full.
bool ask(AIChatPage *page, const QString &text)
{
    auto &model = page->model();
    const auto before = model.messages().size();
    model.setInput(text);
    model.sendMessage();
    return QTest::qWaitFor([&] {
        return model.messages().size() == before + 2 && !model.isTyping() && !model.messages().last().isTyping;
    }, 15000);
}

QString selectionCount(AIChatPage *page)
{
    return page->findChild<QLabel *>(QStringLiteral("selectionCount"))->text();
}

} // namespace

class TestAiChatPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accessRowsWaitForTheirLoad();
    void noEnterpriseShowsThePlaceholder();
    void bubblesSelectionCopyAndDelete();
    void modeSwitchGoesBackThroughTheGate();
    void typingKeepsUnchangedBlocks();
    void tablesShareTheWidth();
    void timings();
};

void TestAiChatPage::accessRowsWaitForTheirLoad()
{
    Fixture f;
    f.db.delayFor = [](const QString &c) { return c == QLatin1String("Entreprises") ? 400 : 0; };
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QVERIFY(rowOn(page.get(), "enterprise"));
    QVERIFY(rowOn(page.get(), "configuration"));
    QVERIFY(!rowOn(page.get(), "employees"));
    clickRow(page.get(), "employees");
    QVERIFY(!rowOn(page.get(), "employees"));
    QVERIFY(QTest::qWaitFor([&] { return page->model().preferencesLoaded(); }, 5000));
    clickRow(page.get(), "employees");
    QVERIFY(rowOn(page.get(), "employees"));
    QTRY_COMPARE(page->findChild<QLabel *>("enterpriseName")->text(), QStringLiteral("Kora"));
    QTest::qWait(1500); // the switches are stored behind the delayed reads
}

void TestAiChatPage::noEnterpriseShowsThePlaceholder()
{
    Fixture f(false);
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QTest::qWait(300);
    QCOMPARE(page->findChild<QLabel *>("enterpriseName")->text(), QStringLiteral("Entreprise"));
    QCOMPARE(page->findChild<RemotePicture *>("enterpriseLogo")->state(), RemotePicture::State::Empty);
}

void TestAiChatPage::bubblesSelectionCopyAndDelete()
{
    Fixture f;
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QVERIFY(ask(page.get(), "Première question"));
    QVERIFY(ask(page.get(), "Deuxième question"));
    const auto messages = page->model().messages();
    QCOMPARE(messages.size(), 4);
    ChatList *list = page->chatList();
    QTRY_VERIFY(list->bubble(messages[3].id));
    QCOMPARE(list->bubble(messages[3].id)->actionLabels(), (QStringList{"Continuer", "Régénérer", "Copier"}));
    QCOMPARE(list->bubble(messages[2].id)->actionLabels(), QStringList{"Modifier"});
    QCOMPARE(list->bubble(messages[1].id)->actionLabels(), QStringList());
    QCOMPARE(list->bubble(messages[0].id)->actionLabels(), QStringList());

    // A long press starts the selection; taps go on with it.
    MessageBubble *third = list->bubble(messages[2].id);
    QTest::mousePress(third, Qt::LeftButton);
    QTest::qWait(650);
    QTest::mouseRelease(third, Qt::LeftButton);
    QVERIFY(page->selection().contains(messages[2].id));
    QTest::mouseClick(list->bubble(messages[0].id), Qt::LeftButton);
    QTest::mouseClick(list->bubble(messages[1].id), Qt::LeftButton);
    QCOMPARE(selectionCount(page.get()), QStringLiteral("3 messages sélectionnés"));
    QVERIFY(list->bubble(messages[3].id)->actionLabels().isEmpty());
    QTest::mouseClick(list->bubble(messages[1].id), Qt::LeftButton);
    QTest::mouseClick(list->bubble(messages[2].id), Qt::LeftButton);
    QCOMPARE(selectionCount(page.get()), QStringLiteral("1 message sélectionné"));
    page->clearSelection();
    QVERIFY(!list->bubble(messages[3].id)->actionLabels().isEmpty());

    // "Modifier": the inline field and the input area show one text.
    QTest::mouseClick(list->bubble(messages[2].id)->action("Modifier"), Qt::LeftButton);
    QTRY_VERIFY(list->bubble(messages[2].id)->editField()->isVisible());
    QCOMPARE(list->bubble(messages[2].id)->actionLabels(), (QStringList{"Sauvegarder", "Annuler"}));
    QCOMPARE(list->bubble(messages[2].id)->editField()->text(), messages[2].text);
    QTest::keyClicks(list->bubble(messages[2].id)->editField(), " !");
    QCOMPARE(page->findChild<QPlainTextEdit *>("messageField")->toPlainText(), messages[2].text + " !");
    QTest::mouseClick(list->bubble(messages[2].id)->action("Annuler"), Qt::LeftButton);
    QTRY_COMPARE(list->bubble(messages[2].id)->actionLabels(), QStringList{"Modifier"});

    // Copying follows the conversation, not the order of the clicks.
    page->toggleMessageSelection(messages[2].id);
    page->toggleMessageSelection(messages[0].id);
    page->copySelection();
    QCOMPARE(f.copied.last(), messages[0].text + "\n\n" + messages[2].text);
    QVERIFY(page->selection().isEmpty());

    for (const ChatMessage &m : messages)
        page->toggleMessageSelection(m.id);
    page->deleteSelection();
    QCOMPARE(page->model().messages().size(), 0);
    QCOMPARE(list->itemCount(), 0);
    QVERIFY(list->isVisible());
    QVERIFY(!page->findChild<QWidget *>("welcome")->isVisible());
}

void TestAiChatPage::modeSwitchGoesBackThroughTheGate()
{
    Fixture f;
    MainWindow window(&f.ctx, true);
    window.resize(1280, 800);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomePage *>(window.gate()->currentScreen()), 10000);
    QPointer<QWidget> before = window.gate()->currentScreen();
    window.pushPage(new AIChatPage(f.ctx, std::make_unique<QuickPorts>(&f.copied)));
    QCOMPARE(window.pageCount(), 2);
    QTest::mouseClick(window.topPage()->findChild<QPushButton *>("modeSwitch"), Qt::LeftButton);
    QCOMPARE(window.pageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomePage *>(window.gate()->currentScreen()) &&
                                 window.gate()->currentScreen() != before.data(),
                             10000);

    // Signed out while the page is open: the switch leads to the sign-in page.
    window.pushPage(new AIChatPage(f.ctx, std::make_unique<QuickPorts>(&f.copied)));
    QPointer<QWidget> page = window.topPage();
    f.auth->signOut();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(window.gate()->currentScreen()), 10000);
    QCOMPARE(window.topPage(), page.data());
    QTest::mouseClick(page->findChild<QPushButton *>("modeSwitch"), Qt::LeftButton);
    QCOMPARE(window.pageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(window.gate()->currentScreen()), 10000);
}

void TestAiChatPage::typingKeepsUnchangedBlocks()
{
    MarkdownView view(false);
    view.setText("# Titre\n| A | B |\n|---|---|\n| 1 | 2 |\nTexte en cours");
    QCOMPARE(view.blocks().size(), 3);
    QWidget *heading = view.blockWidget(0);
    QWidget *table = view.blockWidget(1);
    view.setText("# Titre\n| A | B |\n|---|---|\n| 1 | 2 |\nTexte en cours de frappe");
    QCOMPARE(view.lastBuilt(), 1);
    QCOMPARE(view.blockWidget(0), heading);
    QCOMPARE(view.blockWidget(1), table);
    // A dropdown still open shows what has arrived so far.
    view.setText(">>> [tip] Astuce\nligne");
    QCOMPARE(view.blocks().size(), 1);
    QCOMPARE(view.blocks().first().kind, chatmarkdown::BlockKind::Dropdown);
    auto *body = view.findChild<QWidget *>("dropdownBody");
    QVERIFY(body && body->isHidden());
    QTest::mouseClick(view.findChild<QWidget *>("dropdownHeader"), Qt::LeftButton);
    QVERIFY(!body->isHidden());
}

void TestAiChatPage::tablesShareTheWidth()
{
    QStringList ten(10, "x");
    MarkdownTable wide({ten, ten}, false);
    wide.resize(600, 300);
    wide.show();
    QCOMPARE(wide.cellWidth(), 150);
    QVERIFY(wide.scrollArea()->horizontalScrollBar()->maximum() > 0);
    MarkdownTable narrow({{"a", "b"}}, false);
    narrow.resize(600, 200);
    narrow.show();
    QCOMPARE(narrow.cellWidth(), 280);
    QCOMPARE(narrow.scrollArea()->horizontalScrollBar()->maximum(), 0);
}

void TestAiChatPage::timings()
{
    QStringList lines;
    for (int i = 0; i < 250; ++i)
        lines << "## Section" << "Texte **gras** et *italique* avec `code` et [lien](https://a.b)" << "| A | B | C |"
              << "|---|---|---|" << "| 1 | **2** | [[icon:folder]] |" << "- point" << "1. item" << "";
    const QString answer = lines.join('\n');
    QElapsedTimer timer;
    timer.start();
    {
        MarkdownView bubble(false);
        bubble.setFixedWidth(720);
        bubble.setText(answer);
        qInfo("widgets built in %lld ms", timer.elapsed());
        bubble.show();
        bubble.adjustSize();
        qInfo("shown in %lld ms", timer.elapsed());
    }
    const qint64 shown = timer.elapsed();
    qInfo("2 000-line answer shown in a 720 px bubble in %lld ms", shown);

    // One typing step at the end of a 20 000-character answer.
    QString longText;
    while (longText.size() < 20000)
        longText += QStringLiteral("Une phrase de la réponse avec **du gras**.\n");
    MarkdownView typing(false);
    typing.setFixedWidth(720);
    typing.setText(longText);
    typing.show();
    QList<qint64> steps;
    for (int i = 0; i < 50; ++i) {
        longText += QLatin1Char('a' + i % 26);
        QElapsedTimer step;
        step.start();
        typing.setText(longText);
        typing.adjustSize();
        steps << step.nsecsElapsed() / 1000;
    }
    std::sort(steps.begin(), steps.end());
    qInfo("typing step at 20 000 characters: median %lld us, worst %lld us", steps[steps.size() / 2], steps.last());

    // Scrolling through 200 messages builds only what is in view.
    Fixture f;
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QCOMPARE(QTest::qWaitFor([&] { return page->model().preferencesLoaded(); }, 5000), true);
    QVERIFY(ask(page.get(), "Bonjour"));
    QSet<QString> none;
    // The model's list is filled by deleting nothing and regenerating: a
    // longer conversation is built through the ordinary sends.
    for (int i = 0; i < 99; ++i)
        QVERIFY(ask(page.get(), QStringLiteral("Question %1").arg(i)));
    ChatList *list = page->chatList();
    QCOMPARE(list->itemCount(), 200);
    list->verticalScrollBar()->setValue(0);
    QElapsedTimer scroll;
    scroll.start();
    int frames = 0;
    qint64 worst = 0;
    for (int y = 0; y <= list->verticalScrollBar()->maximum(); y += 120) {
        QElapsedTimer frame;
        frame.start();
        list->verticalScrollBar()->setValue(y);
        list->viewport()->repaint();
        worst = std::max(worst, frame.elapsed());
        ++frames;
        QVERIFY(list->builtCount() < 30);
    }
    qInfo("scrolled 200 messages in %d steps, worst step %lld ms, %lld ms in all", frames, worst, scroll.elapsed());
    QVERIFY(steps[steps.size() / 2] < 3000);
    QVERIFY(worst < 100);
}

QTEST_MAIN(TestAiChatPage)
#include "tst_ai_chat_page.moc"
