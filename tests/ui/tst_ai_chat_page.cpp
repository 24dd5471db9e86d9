// The assistant page's widgets over the embedded store and a loopback chat
// service: the access rows, the bubbles and their buttons, the selection
// mode, "Mode IA" going back through the start-up gate, the Markdown view
// keeping unchanged blocks while an answer is typed, the buttons under the
// last messages, the logout dialog and the bubbles' widths (the timings are
// bench_assistant_page's "checks").
#include "assistant/ai_chat_page.h"
#include "assistant/markdown_view.h"
#include "assistant/message_list.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"

#include "kit/dialog_sheet.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "support/local_http_server.h"
#include "support/page_fixture.h"
#include "support/event_drain.h"

#include <QCoroTimer>
#include <QBuffer>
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
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Builds the loopback service's reply body: one choice whose message content is the given text,
// finished with "stop", as compact JSON.
QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// The page's pauses shortened to nothing; the clipboard recorded.
class QuickPorts : public AssistantChatPorts {
public:
    // Not owned: it points at the fixture's list, which must outlive the page.
    QStringList *copied;
    explicit QuickPorts(QStringList *sink) : copied(sink) {}
    // A zero-length sleep still goes through the event loop, so code after a page pause resumes
    // later rather than inline.
    QCoro::Task<void> wait(int) override { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
    QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList) override { co_return std::nullopt; }
    void copyToClipboard(const QString &text) override { copied->append(text); }
    // Every logout confirmation is refused, so pages built on these ports never sign out through
    // it.
    QCoro::Task<bool> confirmLogout() override { co_return false; }
};

// Each test builds its own store, signed-in account and loopback chat service; answers counts the
// requests the service has answered.
struct Fixture : PageFixture {
    LocalHttpServer chat;
    QStringList copied;
    int answers = 0;

    explicit Fixture(bool withEnterprise = true)
    {
        // Every request is answered "Réponse N", with N the running count, so a regenerated answer
        // can be told from the first.
        chat.setHandler([this](const RecordedRequest &) {
            return CannedAnswer::json(200, answerBody(QStringLiteral("Réponse %1").arg(++answers)));
        });
        t.backends.settings.chatBaseUrl = chat.baseUrl();
        t.backends.settings.chatApiKey = QStringLiteral("test-key");
        // Without the enterprise, the user record still names ent1, so the page looks up a record
        // that does not exist.
        if (withEnterprise)
            t.put("Entreprises", "ent1", ValueMap{{"name", "Kora"}, {"userId", "u1"}});
        t.put("Utilisateurs", "u1", ValueMap{{"entrepriseId", "ent1"}});
        t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.sn"));
    }

    // The caller owns the returned page, which has no parent.
    AIChatPage *page()
    {
        auto *p = new AIChatPage(ctx, std::make_unique<QuickPorts>(&copied));
        p->resize(1280, 800);
        return p;
    }
};

// Reads the enabledState of the first access row with this optionId; when no row has it, the
// answer is off.
bool rowOn(AIChatPage *page, const QString &id)
{
    for (auto *row : page->findChildren<QWidget *>(QStringLiteral("accessRow")))
        if (row->property("optionId").toString() == id)
            return row->property("enabledState").toBool();
    return false;
}

// Clicks every row with this optionId; with none it does nothing.
void clickRow(AIChatPage *page, const QString &id)
{
    for (auto *row : page->findChildren<QWidget *>(QStringLiteral("accessRow")))
        if (row->property("optionId").toString() == id)
            QTest::mouseClick(row, Qt::LeftButton);
}

// Sends a question and waits for its answer to be typed out in full.
bool ask(AIChatPage *page, const QString &text)
{
    // Done when the question and one answer have been added and neither the model nor the last
    // message is still typing; false after 15 s.
    auto &model = page->model();
    const auto before = model.messages().size();
    model.setInput(text);
    model.sendMessage();
    return QTest::qWaitFor(
        [&] { return model.messages().size() == before + 2 && !model.isTyping() && !model.messages().last().isTyping; },
        15000);
}

QString selectionCount(AIChatPage *page) { return page->findChild<QLabel *>(QStringLiteral("selectionCount"))->text(); }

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
    void regenerateAsksAgain();
    void logoutCancelClosesTheDialog();
    void answerBubblesTakeTheColumn_data();
    void answerBubblesTakeTheColumn();
    void dropdownIconsTakeTheirColour_data();
    void dropdownIconsTakeTheirColour();
    void linkButtonsAndPicturesStayInTheLine();
};

// Entreprises reads are held back 400 ms, so the rows are checked before the preferences arrive.
// The employees switch shows off and ignores clicks until preferencesLoaded, and after that one
// click turns it on.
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
    // The switches are stored behind the delayed reads.
    QTRY_VERIFY_WITH_TIMEOUT(page->model().isIdle(), 5000);
}

void TestAiChatPage::noEnterpriseShowsThePlaceholder()
{
    Fixture f(false);
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QTRY_VERIFY(page->model().isIdle());
    // An idle model does not mean the widgets have caught up; draining the queued events lets the
    // name and logo reach their final state before they are read.
    drainEvents();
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
    // Two exchanges give question, answer, question, answer at indices 0 to 3.
    const auto messages = page->model().messages();
    QCOMPARE(messages.size(), 4);
    ChatList *list = page->chatList();
    QTRY_VERIFY(list->bubble(messages[3].id));
    // Only the last answer offers Continuer, Régénérer and Copier, and only the last question
    // offers Modifier; older bubbles have no buttons.
    QCOMPARE(list->bubble(messages[3].id)->actionLabels(), (QStringList{"Continuer", "Régénérer", "Copier"}));
    QCOMPARE(list->bubble(messages[2].id)->actionLabels(), QStringList{"Modifier"});
    QCOMPARE(list->bubble(messages[1].id)->actionLabels(), QStringList());
    QCOMPARE(list->bubble(messages[0].id)->actionLabels(), QStringList());

    // A long press starts the selection; taps go on with it.
    MessageBubble *third = list->bubble(messages[2].id);
    // The spy waits for the bubble's own long-press signal while the button is held, instead of
    // sleeping for a fixed time.
    QSignalSpy held(third, &MessageBubble::longPressed);
    QTest::mousePress(third, Qt::LeftButton);
    QVERIFY(held.wait(3000));
    QTest::mouseRelease(third, Qt::LeftButton);
    QVERIFY(page->selection().contains(messages[2].id));
    // While selecting, plain clicks toggle bubbles: 2, then 0, then 1 gives three selected, and
    // the last answer hides its buttons meanwhile.
    QTest::mouseClick(list->bubble(messages[0].id), Qt::LeftButton);
    QTest::mouseClick(list->bubble(messages[1].id), Qt::LeftButton);
    QCOMPARE(selectionCount(page.get()), QStringLiteral("3 messages sélectionnés"));
    QVERIFY(list->bubble(messages[3].id)->actionLabels().isEmpty());
    // Clicking 1 and 2 again removes them and leaves only message 0, hence the singular label.
    QTest::mouseClick(list->bubble(messages[1].id), Qt::LeftButton);
    QTest::mouseClick(list->bubble(messages[2].id), Qt::LeftButton);
    QCOMPARE(selectionCount(page.get()), QStringLiteral("1 message sélectionné"));
    page->clearSelection();
    QVERIFY(!list->bubble(messages[3].id)->actionLabels().isEmpty());

    // "Modifier": the inline field and the input area show one text.
    QTest::mouseClick(list->bubble(messages[2].id)->action("Modifier"), Qt::LeftButton);
    // Editing swaps the question's buttons for Sauvegarder and Annuler, and typing in the bubble
    // shows up in the page's messageField.
    QTRY_VERIFY(list->bubble(messages[2].id)->editField()->isVisible());
    QCOMPARE(list->bubble(messages[2].id)->actionLabels(), (QStringList{"Sauvegarder", "Annuler"}));
    QCOMPARE(list->bubble(messages[2].id)->editField()->text(), messages[2].text);
    QTest::keyClicks(list->bubble(messages[2].id)->editField(), " !");
    QCOMPARE(page->findChild<QPlainTextEdit *>("messageField")->toPlainText(), messages[2].text + " !");
    // Annuler brings back the single Modifier button.
    QTest::mouseClick(list->bubble(messages[2].id)->action("Annuler"), Qt::LeftButton);
    QTRY_COMPARE(list->bubble(messages[2].id)->actionLabels(), QStringList{"Modifier"});

    // Copying follows the conversation, not the order of the clicks.
    page->toggleMessageSelection(messages[2].id);
    // Selected as 2 then 0, the copy still reads 0 then 2, joined by a blank line, and copying
    // clears the selection.
    page->toggleMessageSelection(messages[0].id);
    page->copySelection();
    QCOMPARE(f.copied.last(), messages[0].text + "\n\n" + messages[2].text);
    QVERIFY(page->selection().isEmpty());

    // Deleting every message empties both the model and the list, yet the list stays shown and the
    // welcome view stays hidden.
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
    // The start-up gate must settle on the home screen before the assistant page is pushed over
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomePage *>(window.gate()->currentScreen()), 10000);
    // A QPointer, so the comparison below still works when the old home screen has been deleted.
    QPointer<QWidget> before = window.gate()->currentScreen();
    window.pushPage(new AIChatPage(f.ctx, std::make_unique<QuickPorts>(&f.copied)));
    QCOMPARE(window.pageCount(), 2);
    // The mode switch pops the assistant page, and the gate then shows a home screen other than
    // the one shown before.
    QTest::mouseClick(window.topPage()->findChild<QPushButton *>("modeSwitch"), Qt::LeftButton);
    QCOMPARE(window.pageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomePage *>(window.gate()->currentScreen())
                                 && window.gate()->currentScreen() != before.data(),
                             10000);

    // Signed out while the page is open: the switch leads to the sign-in page.
    window.pushPage(new AIChatPage(f.ctx, std::make_unique<QuickPorts>(&f.copied)));
    QPointer<QWidget> page = window.topPage();
    // Signing out while the page is on top moves the gate to the login screen behind it and leaves
    // the page in place.
    f.auth->signOut();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(window.gate()->currentScreen()), 10000);
    QCOMPARE(window.topPage(), page.data());
    // The switch still pops the page, and the gate stays on the login screen.
    QTest::mouseClick(page->findChild<QPushButton *>("modeSwitch"), Qt::LeftButton);
    QCOMPARE(window.pageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(window.gate()->currentScreen()), 10000);
}

void TestAiChatPage::typingKeepsUnchangedBlocks()
{
    MarkdownView view(false);
    // The heading, the table and the trailing paragraph make three blocks.
    view.setText("# Titre\n| A | B |\n|---|---|\n| 1 | 2 |\nTexte en cours");
    QCOMPARE(view.blocks().size(), 3);
    QWidget *heading = view.blockWidget(0);
    QWidget *table = view.blockWidget(1);
    // Only the last paragraph grows, so the heading and table keep their widget objects and
    // lastBuilt must read 1.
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
    // With ten columns in 600 px each cell is held at 150 px and the table scrolls sideways; with
    // two columns each cell gets 280 px and there is no scroll range.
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

void TestAiChatPage::regenerateAsksAgain()
{
    Fixture f;
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    QVERIFY(ask(page.get(), "Bilan du mois ?"));
    QCOMPARE(f.answers, 1);
    const QString answerId = page->model().messages().last().id;
    QTRY_VERIFY(page->chatList()->bubble(answerId));
    MessageBubble *bubble = page->chatList()->bubble(answerId);
    // The button is looked up by its kind, and its label is checked separately.
    QPushButton *regenerate = bubble->action(MessageAction::Regenerate);
    QVERIFY(regenerate);
    QCOMPARE(regenerate->text(), QStringLiteral("Régénérer"));
    // Regenerating sends a second request and replaces the answer, so there are still two messages
    // and the last reads "Réponse 2".
    QTest::mouseClick(regenerate, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.answers, 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->model().isTyping() && page->model().messages().size() == 2
                                 && page->model().messages().last().text == QStringLiteral("Réponse 2")
                                 && !page->model().messages().last().isTyping,
                             10000);
}

void TestAiChatPage::logoutCancelClosesTheDialog()
{
    Fixture f;
    // The desktop's own ports: the real confirmation dialog.
    AIChatPage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The real dialog appears as a DialogSheet; Annuler closes it and the user stays signed in.
    QTest::mouseClick(page.findChild<QToolButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    DialogSheet *sheet = waitSheet(&page, QStringLiteral("dialogSheet"));
    QVERIFY(sheet);
    QPushButton *cancel = nullptr;
    for (QPushButton *b : sheet->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Annuler"))
            cancel = b;
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!visibleSheet(&page, QStringLiteral("dialogSheet")));
    QVERIFY(f.auth->isSignedIn());

    // "Se déconnecter" still signs out.
    QTest::mouseClick(page.findChild<QToolButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    sheet = waitSheet(&page, QStringLiteral("dialogSheet"));
    QVERIFY(sheet);
    // The sheet's confirmLogout button signs the user out.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("confirmLogout")), Qt::LeftButton);
    QTRY_VERIFY(!f.auth->isSignedIn());
}

void TestAiChatPage::answerBubblesTakeTheColumn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    // "prose" has a heading, a formatted paragraph and a list item long enough to wrap; "failure"
    // makes the service answer 500, so the bubble holds the page's failure text.
    QTest::newRow("prose") << 200
                           << QStringLiteral("# Une réponse en prose, sans tableau, dont le titre est assez long\n"
                                             "Voici une réponse simple sans tableau, avec **gras** et *italique*, "
                                             "qui tient sur plusieurs lignes de la colonne : les encaissements du "
                                             "mois couvrent les salaires et les loyers, il reste une marge.\n"
                                             "- Un point de liste lui aussi assez long pour aller à la ligne dans "
                                             "une bulle étroite");
    // The failure text of a question the service refused.
    QTest::newRow("failure") << 500 << QString();
}

void TestAiChatPage::answerBubblesTakeTheColumn()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    Fixture f;
    // The handler captures the fetched values by reference; they were declared before the fixture,
    // so they outlive its server.
    f.chat.setHandler([&](const RecordedRequest &) {
        return status == 200 ? CannedAnswer::json(200, answerBody(answer)) : CannedAnswer::json(status, "{}");
    });
    std::unique_ptr<AIChatPage> page(f.page());
    page->show();
    const QString question = QStringLiteral("Une question assez longue pour remplir la colonne : quels partenaires "
                                            "ont payé ce mois-ci et lesquels sont en retard de paiement ?");
    QVERIFY(ask(page.get(), question));
    const auto &messages = page->model().messages();
    ChatList *list = page->chatList();
    QTRY_VERIFY(list->bubble(messages.last().id));
    drainEvents();
    // The expected width is the fixed column width unless the viewport minus 48 px is narrower: a
    // 700 px viewport gives min(kColumnWidth, 652).
    const int column = qMin(int(ChatList::kColumnWidth), list->viewport()->width() - 48);

    MessageBubble *reply = list->bubble(messages.last().id);
    QCOMPARE(reply->width(), column);
    QCOMPARE(reply->box()->width(), column);
    // Every block is as tall as its text at the width it is shown at, and
    // the bubble holds them all.
    MarkdownView *text = reply->text();
    QVERIFY(!text->blocks().isEmpty());
    // Each block must be at least as tall as heightForWidth at its shown width and must lie wholly
    // inside the reply bubble, so no text is clipped or spills out.
    for (int i = 0; i < text->blocks().size(); ++i) {
        QWidget *block = text->blockWidget(i);
        QVERIFY(block);
        if (block->hasHeightForWidth())
            QVERIFY2(block->height() >= block->heightForWidth(block->width()),
                     qPrintable(QStringLiteral("block %1: %2 px for %3")
                                    .arg(i)
                                    .arg(block->height())
                                    .arg(block->heightForWidth(block->width()))));
        const QRect inBubble(block->mapTo(reply, QPoint(0, 0)), block->size());
        QVERIFY(reply->rect().contains(inBubble));
    }
    // A long question's green box takes the column too, and its text fits.
    MessageBubble *asked = list->bubble(messages.first().id);
    // The question's box takes the same column, and its first block is tall enough for its text.
    QCOMPARE(asked->box()->width(), column);
    QWidget *line = asked->text()->blockWidget(0);
    QVERIFY(line->height() >= line->heightForWidth(line->width()));
}

void TestAiChatPage::dropdownIconsTakeTheirColour_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("warning") << "[warning]" << QColor("#F59E0B");
    QTest::newRow("question") << "[question]" << QColor("#8B5CF6");
    QTest::newRow("tip") << "[tip]" << QColor("#EC4899");
    QTest::newRow("default") << "" << QColor("#6B7280");
}

void TestAiChatPage::dropdownIconsTakeTheirColour()
{
    QFETCH(QString, tag);
    QFETCH(QColor, colour);
    MarkdownView view(false);
    view.setText(QStringLiteral(">>> %1 Titre\nligne\n>>>").arg(tag));
    view.resize(500, 200);
    view.show();
    auto *icon = view.findChild<QLabel *>(QStringLiteral("dropdownIcon"));
    QVERIFY(icon);
    // Polishing applies the style before the palette is read, because the view may not have
    // painted yet.
    icon->ensurePolished();
    QCOMPARE(icon->palette().color(icon->foregroundRole()), colour);
}

// Colours as drawn (a picture placed between pixels blends its edges).
static bool near(const QColor &a, const QColor &b)
{
    // A difference of up to 6 per channel still matches, so the blended edge pixels of a scaled
    // picture count as its colour.
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// The bounding box of the pixels of one colour.
static QRect pixelsOf(const QImage &image, const QColor &colour)
{
    // Joins a 1 × 1 rectangle for each matching pixel; the box stays empty when no pixel matches.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

void TestAiChatPage::linkButtonsAndPicturesStayInTheLine()
{
    // The picture cache is cleared so this view fetches from this test's server.
    RemotePicture::clearCache();
    // A 400 × 200 red picture that the loopback server returns as PNG on every request.
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    LocalHttpServer pictures([png](const RecordedRequest &) { return CannedAnswer{200, "image/png", png}; });

    MarkdownView view(false);
    view.resize(700, 400);
    view.show();
    // The first line mixes a link and a picture; the second points at a port nothing listens on,
    // so its picture fails.
    view.setText(QStringLiteral("Voir [le contrat](https://exemple.sn/c.pdf) puis ![Graphique](%1/g.png) ici\n"
                                "![](http://127.0.0.1:%2/absente.png)")
                     .arg(pictures.baseUrl())
                     .arg(LocalHttpServer::closedPort()));
    QCOMPARE(view.blocks().size(), 2);
    // The text before and after the picture is one line of one label.
    auto *line = qobject_cast<PictureLine *>(view.blockWidget(0));
    QVERIFY(line);
    // A single QLabel holds the text on both sides of the picture.
    QCOMPARE(line->findChildren<QLabel *>().size(), 1);
    QTRY_COMPARE(line->pictures().first().state, RemotePicture::State::Loaded);
    auto *broken = qobject_cast<PictureLine *>(view.blockWidget(1));
    QVERIFY(broken);
    QTRY_VERIFY(broken->pictures().first().state == RemotePicture::State::Failed);
    drainEvents();

    const QImage shot = line->grab().toImage();
    // The link button's border colour and the picture's red locate each one in the grabbed image.
    const QRect frame = pixelsOf(shot, QColor(0x10, 0xB9, 0x81));
    const QRect picture = pixelsOf(shot, Qt::red);
    QVERIFY(!frame.isEmpty());
    // Fitting 400 × 200 into 260 × 170 scales it by 0.65, which gives 260 × 130, so the checks
    // below allow 1 px either way.
    QVERIFY(!picture.isEmpty());
    // The picture fitted whole in 260 × 170, at the right of the button.
    QVERIFY2(qAbs(picture.width() - 260) <= 1 && qAbs(picture.height() - 130) <= 1,
             qPrintable(QStringLiteral("%1 × %2").arg(picture.width()).arg(picture.height())));
    QVERIFY(frame.right() < picture.left());
    // Both centred on the same line.
    QVERIFY2(qAbs(frame.center().y() - picture.center().y()) <= 3,
             qPrintable(QStringLiteral("%1 / %2").arg(frame.center().y()).arg(picture.center().y())));
    // The frame is a 1 px line round a light green fill.
    QVERIFY(near(shot.pixelColor(frame.center().x(), frame.top()), QColor(0x10, 0xB9, 0x81)));
    // The top and bottom edges have the border colour, and 3 px in from the left is already the
    // light fill.
    QVERIFY(near(shot.pixelColor(frame.center().x(), frame.bottom()), QColor(0x10, 0xB9, 0x81)));
    QVERIFY(near(shot.pixelColor(frame.left() + 3, frame.center().y()), QColor(0xEC, 0xFD, 0xF5)));

    // The line is as tall as the picture and its 8 px above and below, not
    // that height times the text's line height.
    QVERIFY2(line->height() <= 170 + 16 + 24, qPrintable(QString::number(line->height())));

    // A picture that cannot be had: the 260 × 80 grey box.
    const QRect box = pixelsOf(broken->grab().toImage(), QColor(0xF1, 0xF5, 0xF9));
    // The failed picture is drawn as a 260 × 80 grey box, within 1 px either way.
    QVERIFY2(qAbs(box.width() - 260) <= 1 && qAbs(box.height() - 80) <= 1,
             qPrintable(QStringLiteral("%1 × %2").arg(box.width()).arg(box.height())));
}

QTEST_MAIN(TestAiChatPage)
#include "tst_ai_chat_page.moc"
