// The assistant page's conversation flow over the embedded store and a
// loopback chat service, its pauses run on a fake clock: when the request
// leaves, how the answer is typed, the end marker, the stored switches,
// attached documents, failures, regeneration and logout. Then the link
// opener shared by both assistant views.
#include "assistant/assistant_chat_model.h"
#include "kit/link_opener.h"

#include "base/task_utils.h"
#include "documents/pdf_export_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/r2_service.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include "backends/embedded/folder_storage.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Builds the compact JSON body the loopback chat service returns on success: one choice whose
// message content is the given text and whose finish_reason is "stop".
QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Timers on a fake clock: a wait ends when the test moves the time past it.
class FakePorts : public AssistantChatPorts {
public:
    // Holds the shared clock so that advance moves it in step with now, keeping the model's own
    // timestamps equal to the time the test has reached.
    explicit FakePorts(FixedClock &clock) : m_clock(clock) {}

    // Fake milliseconds since the fixture was built; the request handler stamps each request with
    // it, so a request sent after the thinking pause reads as 5000.
    qint64 now = 0;
    QList<int> waits; // every wait asked for, in order
    // What chooseFiles yields; left unset, it yields no list.
    std::optional<QList<ChosenFile>> files;
    // The answer confirmLogout gives; the logout test flips it to true before its second attempt.
    bool confirm = false;
    QStringList copied;
    // Whether the model is idle: each of its operations under way waits on
    // wait(), or none is under way.
    std::function<bool()> idle;

    // Records the deadline now plus milliseconds with its own signal, then suspends until advance
    // emits that signal; for example wait(5000) at time 0 falls due at 5000. The decrement after
    // resuming tells settle the released caller is running again.
    QCoro::Task<void> wait(int milliseconds) override
    {
        // Shared so the suspended coroutine keeps the signal alive after advance has taken its
        // entry out of the pending list.
        auto signal = std::make_shared<RaceSignal>();
        m_pending.append({now + milliseconds, signal});
        waits.append(milliseconds);
        co_await qCoro(signal.get(), &RaceSignal::done);
        --m_released;
    }
    // The filter list is ignored: every call yields the same preset files.
    QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList) override { co_return files; }
    void copyToClipboard(const QString &text) override { copied << text; }
    QCoro::Task<bool> confirmLogout() override { co_return confirm; }

    // Moves the time on by ms, ending the waits that fall due in order and
    // letting the real work between them (store, network) finish.
    void advance(qint64 ms)
    {
        const qint64 target = now + ms;
        // Lets work already posted run and register its waits first; a wait asked for by that work
        // would otherwise be missing from the scan below.
        settle(-1);
        // Rescans after every release, because a resumed caller may ask for a new wait that is
        // still due before the target: advance(6000) from 0 fires the 5000 ms thinking pause, then
        // each 3 ms typing wait in turn.
        for (;;) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                // Takes the earliest due wait not later than the target; on equal deadlines the
                // strict comparison keeps the one asked for first.
                if (m_pending.at(i).due <= target && (next < 0 || m_pending.at(i).due < m_pending.at(next).due))
                    next = i;
            }
            if (next < 0)
                break;
            const Pending due = m_pending.takeAt(next);
            // Moves the clock only by the gap to this deadline, so time is exact at each release
            // rather than jumping straight to the target.
            m_clock.advanceMilliseconds(due.due - now);
            now = due.due;
            // Counting the waits before the release lets settle return as soon as the resumed
            // caller asks for its next wait.
            const qsizetype before = waits.size();
            // Counted before the emit; the resumed coroutine decrements it, and until then settle
            // treats the model as busy.
            ++m_released;
            Q_EMIT due.signal->done();
            settle(before);
        }
        // Time always ends at the target even when no wait fell due, so the next call starts from
        // there.
        m_clock.advanceMilliseconds(target - now);
        now = target;
        settle(-1);
    }

private:
    struct Pending {
        qint64 due;
        std::shared_ptr<RaceSignal> signal;
    };
    // Runs the event loop until a new wait is asked for or the model is
    // idle (its store and loopback requests answered), then handles what
    // was posted meanwhile. A model that never settles fails the test
    // after a minute rather than hanging it.
    void settle(qsizetype before)
    {
        // Real elapsed time, not the fake clock, bounds the loop.
        QElapsedTimer spent;
        spent.start();
        // An ended wait resumes its caller from the event loop: until then
        // the model still counts it as waiting.
        while (!(before >= 0 && waits.size() > before) && !(m_released == 0 && idle())) {
            if (spent.elapsed() > 60000) {
                qWarning("the assistant model never settled");
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        // One more pass handles whatever the last resumed step posted after the loop's condition
        // became true.
        QCoreApplication::processEvents();
    }
    FixedClock &m_clock;
    QList<Pending> m_pending;
    // Waits ended whose caller has not resumed yet.
    int m_released = 0;
};

// One signed-in owner u1 with enterprise ent1 in the embedded store, a model wired to the loopback
// chat server, started and settled at time 0.
struct Fixture {
    TestBackends tb;
    LocalHttpServer chat;
    QList<qint64> requestTimes;
    QList<QJsonArray> requestMessages;
    // Read when a request arrives, so a test can change the answer or status between sending and
    // advancing.
    QString nextAnswer = QStringLiteral("Bonjour.");
    int nextStatus = 200;
    FirestoreService firestore{tb.backends};
    AuthService auth{tb.backends};
    FakePorts ports{tb.clock};
    std::unique_ptr<AssistantChatModel> model;

    // Stores aiAccessPreferences only when preferences are given; configured false leaves the chat
    // address empty, so no request can reach the server.
    explicit Fixture(const ValueMap &preferences = {}, bool configured = true)
    {
        chat.setHandler([this](const RecordedRequest &r) {
            requestTimes << ports.now;
            requestMessages << QJsonDocument::fromJson(r.body).object().value(QLatin1String("messages")).toArray();
            // Any status other than 200 is answered with an empty JSON object.
            return nextStatus == 200 ? CannedAnswer::json(200, answerBody(nextAnswer))
                                     : CannedAnswer::json(nextStatus, "{}");
        });
        tb.backends.settings.chatBaseUrl = configured ? chat.baseUrl() : QString();
        tb.backends.settings.chatApiKey = QStringLiteral("test-key");
        ValueMap enterprise{{"name", "Kora"}, {"userId", "u1"}};
        if (!preferences.isEmpty())
            enterprise.insert(QStringLiteral("aiAccessPreferences"), preferences);
        tb.put(QStringLiteral("Entreprises"), QStringLiteral("ent1"), enterprise);
        tb.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.sn"));
        model = std::make_unique<AssistantChatModel>(firestore, auth, tb.clock, tb.backends.settings, ports);
        // Set before start so that the settle calls made during start can ask whether the model is
        // idle.
        ports.idle = [this] { return model->isIdle(); };
        model->start();
        // Runs start's loading (enterprise, switches) to completion without moving time.
        ports.advance(0);
    }

    void send(const QString &text)
    {
        model->setInput(text);
        model->sendMessage();
    }
    // Precondition: the model holds at least one message.
    const ChatMessage &last() const { return model->messages().last(); }
};

} // namespace

class AssistantChatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestLeavesAfterTheThinkingPause();
    void closingWhileThinkingSendsNothing();
    void answerIsTypedCharacterByCharacter();
    void endMarker_data();
    void endMarker();
    void storedSwitchesAreCompleted();
    void switchesWaitForTheStoredOnes();
    void failures_data();
    void failures();
    void deletingAnotherMessageKeepsTyping();
    void attachedDocuments();
    void regenerationAfterAFailure();
    void editingTheLastQuestion();
    void logout();
    void links_data();
    void links();
    void storedDocumentsAreDownloadedAndOpened();
};

// Sending trims the text, clears the input and shows a thinking placeholder; the request leaves at
// exactly 5000 ms, and the 8-character answer is fully typed within the next second.
void AssistantChatTest::requestLeavesAfterTheThinkingPause()
{
    Fixture f;
    f.send(QStringLiteral("  Bilan ?  "));
    QVERIFY(f.model->isTyping());
    QVERIFY(!f.model->showWelcome());
    QCOMPARE(f.model->input(), QString());
    QCOMPARE(f.last().text, QStringLiteral("Bilan ?"));
    // One millisecond short of the pause: nothing may have left yet.
    f.ports.advance(4999);
    QVERIFY(f.requestTimes.isEmpty());
    QCOMPARE(f.last().thinkingSteps.first(), QStringLiteral("Analyse de votre demande..."));
    QVERIFY(f.last().isThinking);
    // Time is now 5999, past the 5000 ms deadline, which the request carries as its stamp.
    f.ports.advance(1000);
    QCOMPARE(f.requestTimes, (QList<qint64>{5000}));
    // Only the enterprise's text, the default switches being loaded.
    const QString system = f.requestMessages.first().at(0)[QLatin1String("content")].toString();
    QVERIFY(system.contains(QStringLiteral("Kora")));
    QCOMPARE(f.requestMessages.first().at(1)[QLatin1String("content")].toString(), QStringLiteral("Bilan ?"));
    f.ports.advance(1000);
    QCOMPARE(f.last().displayedText, QStringLiteral("Bonjour."));
    QVERIFY(!f.last().isTyping);
    // The question and the finished answer; the placeholder became the answer rather than adding a
    // message.
    QCOMPARE(f.model->messages().size(), 2);
}

// Closing at 3000 ms, before the 5000 ms pause ends, must cancel the request for good: ten more
// seconds pass and the server sees none.
void AssistantChatTest::closingWhileThinkingSendsNothing()
{
    Fixture f;
    f.send(QStringLiteral("Question"));
    f.ports.advance(3000);
    f.model->close();
    f.ports.advance(10000);
    QVERIFY(f.requestTimes.isEmpty());
}

void AssistantChatTest::answerIsTypedCharacterByCharacter()
{
    Fixture f;
    // Forty-five characters give typing points 0, 20 and 40 but no scroll at 45.
    f.nextAnswer = QString(45, u'a');
    QList<qsizetype> scrolledAt;
    // Records how much of the answer was shown at each scroll request, once the last message is
    // the answer rather than the question or the thinking placeholder.
    QObject::connect(f.model.get(), &AssistantChatModel::scrollRequested, f.model.get(), [&] {
        const ChatMessage &m = f.model->messages().last();
        if (!m.isUser && !m.isThinking)
            scrolledAt << m.displayedText.size();
    });
    f.send(QStringLiteral("Q"));
    // The request leaves at 5000 and 46 typing waits of 3 ms take 138 ms, so 6000 ms is enough to
    // finish.
    f.ports.advance(6000);
    QCOMPARE(f.requestTimes.size(), 1);
    QCOMPARE(f.last().displayedText, f.nextAnswer);
    // One wait of 3 ms per character and one for the empty start.
    QCOMPARE(f.ports.waits.count(3), 46);
    // The answer's arrival, then every 20 characters from 0.
    QCOMPARE(scrolledAt, (QList<qsizetype>{0, 0, 20, 40}));
}

// Each row gives the service's answer, the text expected once the trailing end marker is handled,
// and whether it was typed with 3 ms waits.
void AssistantChatTest::endMarker_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("typed");
    // A capitalised marker on its own line, with trailing spaces, is removed together with the
    // line break.
    QTest::newRow("capitals after a line break") << "Fin.\nINCOMPLETE  "
                                                 << "Fin." << true;
    // A marker after a no-break space is removed with that space, leaving "Fin".
    QTest::newRow("no-break space") << QStringLiteral("Fin incomplete\u00A0") << "Fin" << true;
    // The word at the start of an answer is not treated as the end marker.
    QTest::newRow("word inside") << "incomplete mais fini"
                                 << "incomplete mais fini" << true;
    // An answer ending in a table keeps its last line, and the expected false means it appears
    // without any 3 ms typing waits.
    const QString table = QStringLiteral("| A | B |\n|---|---|\n| 1 | 2 |\nincomplete");
    QTest::newRow("table keeps its tail") << table << table << false;
}

void AssistantChatTest::endMarker()
{
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    QFETCH(bool, typed);
    Fixture f;
    f.nextAnswer = answer;
    f.send(QStringLiteral("Q"));
    f.ports.advance(7000);
    QCOMPARE(f.last().displayedText, shown);
    // Both the stored text and the shown text must match, so the marker is stripped from the
    // message itself, not only from the display.
    QCOMPARE(f.last().text, shown);
    QVERIFY(!f.last().isTyping);
    QCOMPARE(f.ports.waits.count(3) > 0, typed);
}

void AssistantChatTest::storedSwitchesAreCompleted()
{
    // Only partners is stored; the rest of the six switches must come from defaults, which the
    // expected list below gives as enterprise and configuration on, the others off.
    Fixture f(ValueMap{{"partners", true}});
    QVERIFY(f.model->preferencesLoaded());
    const AccessPreferences &prefs = f.model->aiAccessPreferences();
    QCOMPARE(prefs.size(), 6);
    const QList<std::pair<QString, bool>> expected{{"enterprise", true}, {"employees", false}, {"partners", true},
                                                   {"expenses", false},  {"reports", false},   {"configuration", true}};
    for (const auto &e : expected)
        QCOMPARE(isAccessAllowed(prefs, e.first), e.second);
}

void AssistantChatTest::switchesWaitForTheStoredOnes()
{
    Fixture f(ValueMap{{"partners", true}, {"reports", true}});
    // A second page whose switches have not loaded yet ignores a click.
    AssistantChatModel early(f.firestore, f.auth, f.tb.clock, f.tb.backends.settings, f.ports);
    early.toggleDataAccess(QStringLiteral("expenses"));
    QVERIFY(early.aiAccessPreferences().isEmpty());
    early.start();

    // Toggling on the loaded model writes all six switches, keeping the stored reports and
    // partners values alongside the new expenses value.
    f.model->toggleDataAccess(QStringLiteral("expenses"));
    f.ports.advance(0);
    const ValueMap stored = f.tb.read(QStringLiteral("Entreprises"), QStringLiteral("ent1"))
                                .value(QStringLiteral("aiAccessPreferences"))
                                .toMap();
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.value(QStringLiteral("expenses")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("reports")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("partners")).toBool(), true);
}

void AssistantChatTest::failures_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("requests");
    // A 500 reaches the server once and shows the model's failure text.
    QTest::newRow("service error") << true << AssistantChatModel::kFailureText << 1;
    // Without an address nothing is sent, and the chat service's not-configured message is shown
    // instead.
    QTest::newRow("not configured") << false << GroqService::kNotConfiguredMessage << 0;
}

void AssistantChatTest::failures()
{
    QFETCH(bool, configured);
    QFETCH(QString, shown);
    QFETCH(int, requests);
    Fixture f({}, configured);
    // Also set in the unconfigured row, where it has no effect because no request is made.
    f.nextStatus = 500;
    f.send(QStringLiteral("Q"));
    f.ports.advance(6000);
    QCOMPARE(f.requestTimes.size(), requests);
    // Polls with event processing until the text matches or the default timeout passes.
    QTRY_COMPARE(f.last().text, shown);
    QCOMPARE(f.last().displayedText, shown);
    QVERIFY(!f.last().isTyping && !f.last().isThinking);
}

void AssistantChatTest::deletingAnotherMessageKeepsTyping()
{
    Fixture f;
    f.nextAnswer = QString(60, u'b');
    f.send(QStringLiteral("Q"));
    // The request leaves here; the next 30 ms release about ten of the sixty 3 ms typing waits.
    f.ports.advance(5000);
    f.ports.advance(30); // part of the answer typed
    QVERIFY(f.last().isTyping);
    QVERIFY(!f.last().displayedText.isEmpty());
    // Deleting the question while the answer is still being typed must not stop or restart the
    // typing.
    f.model->deleteMessages({f.model->messages().first().id});
    f.ports.advance(1000);
    QCOMPARE(f.model->messages().size(), 1);
    QCOMPARE(f.last().displayedText, f.nextAnswer);
    QVERIFY(!f.last().isTyping);
}

void AssistantChatTest::attachedDocuments()
{
    Fixture f;
    QStringList notices;
    QObject::connect(f.model.get(), &AssistantChatModel::snackBar, f.model.get(),
                     [&](const QString &t) { notices << t; });
    // A text file with surrounding spaces, a PDF that cannot be read here and a CSV; only the
    // first and last are expected to attach.
    f.ports.files = QList<ChosenFile>{{QStringLiteral("notes.txt"), QString(), QByteArray("  Bonjour\n")},
                                      {QStringLiteral("devis.pdf"), QString(), QByteArray("%PDF")},
                                      {QStringLiteral("liste.csv"), QString(), QByteArray("a;b")}};
    f.model->pickDocuments();
    // Reading runs outside advance, so this polls the event loop until it ends.
    QTRY_VERIFY(!f.model->isReadingDocuments());
    QCOMPARE(f.model->attachedDocuments().size(), 2);
    QCOMPARE(notices, (QStringList{QStringLiteral("Certains fichiers n'ont pas pu être lus : devis.pdf: La lecture OCR "
                                                  "locale des PDF n'est pas disponible sur Windows.")}));

    // Empty input is accepted when documents are attached, and the user message lists the file
    // names read.
    f.send(QString()); // documents alone may be sent
    QCOMPARE(f.last().text, QStringLiteral("Documents lus : notes.txt, liste.csv"));
    QVERIFY(f.model->attachedDocuments().isEmpty());
    f.ports.advance(5000);
    QCOMPARE(f.requestMessages.size(), 1);
    // The extracted text goes into the last message sent: a header, then each document named and
    // separated by a blank line, with the text file's surrounding whitespace trimmed.
    QCOMPARE(f.requestMessages.first().last()[QLatin1String("content")].toString(),
             QStringLiteral("CONTENU EXTRAIT LOCALEMENT DES DOCUMENTS:\nDOCUMENT: notes.txt\nBonjour\n\n"
                            "DOCUMENT: liste.csv\na;b"));
}

void AssistantChatTest::regenerationAfterAFailure()
{
    Fixture f;
    f.nextStatus = 500;
    f.send(QStringLiteral("Q"));
    f.ports.advance(6000);
    QCOMPARE(f.last().text, AssistantChatModel::kFailureText);
    f.nextStatus = 200;
    f.nextAnswer = QStringLiteral("Réponse");
    // Regeneration replaces the failure bubble with a new placeholder and sends after 2400 ms,
    // shorter than the first 5000 ms pause.
    f.model->regenerateAIResponse();
    f.ports.advance(0);
    QCOMPARE(f.model->messages().size(), 2); // the failure bubble gave way to a new placeholder
    QCOMPARE(f.last().thinkingSteps.first(), QStringLiteral("Régénération de la réponse..."));
    // 2399 ms after the call the second request has not left; one more millisecond sends it.
    f.ports.advance(2399);
    QCOMPARE(f.requestTimes.size(), 1);
    f.ports.advance(1);
    QCOMPARE(f.requestTimes.size(), 2);
    // The history still held the unanswered question: it goes twice.
    const QJsonArray messages = f.requestMessages.last();
    // The system text and the question twice.
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.at(1)[QLatin1String("content")].toString(), QStringLiteral("Q"));
    QCOMPARE(messages.at(2)[QLatin1String("content")].toString(), QStringLiteral("Q"));
    f.ports.advance(1000);
    QCOMPARE(f.last().displayedText, QStringLiteral("Réponse"));
}

void AssistantChatTest::editingTheLastQuestion()
{
    Fixture f;
    f.send(QStringLiteral("Ancienne"));
    f.ports.advance(7000);
    QCOMPARE(f.model->messages().size(), 2);
    // Copies message 0's text into the input; saving then drops every message after the edited one
    // and sends again after 100 plus 4000 ms.
    f.model->editUserMessage(0);
    QCOMPARE(f.model->input(), QStringLiteral("Ancienne"));
    f.model->setInput(QStringLiteral("Nouvelle"));
    f.model->saveEditedMessage(0);
    QCOMPARE(f.model->messages().size(), 1);
    // The kept message now carries the new text as its prompt.
    QCOMPARE(*f.model->messages().first().prompt, QStringLiteral("Nouvelle"));
    f.ports.advance(100 + 4000);
    QCOMPARE(f.requestTimes.size(), 2);
    // The old exchange left the service's history.
    const QJsonArray messages = f.requestMessages.last();
    // The system text and the new question only.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1)[QLatin1String("content")].toString(), QStringLiteral("Nouvelle"));
}

void AssistantChatTest::logout()
{
    Fixture f;
    int loggedOut = 0;
    QObject::connect(f.model.get(), &AssistantChatModel::loggedOut, f.model.get(), [&] { ++loggedOut; });
    // With confirm false the user stays signed in and nothing is emitted.
    f.model->handleLogout();
    f.ports.advance(0);
    QVERIFY(f.tb.accounts.user.has_value());
    f.ports.confirm = true;
    // Confirmed, the account is signed out and loggedOut fires exactly once over both attempts.
    f.model->handleLogout();
    f.ports.advance(0);
    QVERIFY(!f.tb.accounts.user.has_value());
    QCOMPARE(loggedOut, 1);
}

// Each row gives an href, the kind classify must return for it, and the address it must carry.
void AssistantChatTest::links_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    const int web = int(LinkOpener::Kind::Web);
    const int stored = int(LinkOpener::Kind::StoredDocument);
    const int refused = int(LinkOpener::Kind::Refused);
    const int ignored = int(LinkOpener::Kind::Ignored);
    // Surrounding spaces are trimmed and a www address gains https.
    QTest::newRow("www") << " www.x.com " << web << "https://www.x.com";
    QTest::newRow("https") << "https://x.com/a?b=1" << web << "https://x.com/a?b=1";
    // A bare host without scheme or www is ignored, address unchanged.
    QTest::newRow("no scheme") << "x.com" << ignored << "x.com";
    QTest::newRow("blank") << "   " << ignored << "";
    // File, mail and script schemes are refused with their address kept as given.
    QTest::newRow("file") << "file:///etc/passwd" << refused << "file:///etc/passwd";
    QTest::newRow("mailto") << "mailto:a@b.c" << refused << "mailto:a@b.c";
    QTest::newRow("javascript") << "javascript:alert(1)" << refused << "javascript:alert(1)";
    // An https address on a host under the given storage domain is a stored document, signature
    // query included.
    QTest::newRow("cloud document") << "https://acct.r2.example.com/docs/DocumentsOfficiels/e1/1.pdf?X-Amz=1" << stored
                                    << "https://acct.r2.example.com/docs/DocumentsOfficiels/e1/1.pdf?X-Amz=1";
    // The embedded store's own scheme is also a stored document.
    QTest::newRow("embedded document") << "bvstore://local/docs/DocumentsOfficiels/e1/1.pdf" << stored
                                       << "bvstore://local/docs/DocumentsOfficiels/e1/1.pdf";
}

void AssistantChatTest::links()
{
    QFETCH(QString, href);
    QFETCH(int, kind);
    QFETCH(QString, address);
    // The second argument is the storage domain that marks cloud document addresses.
    const LinkOpener::Target target = LinkOpener::classify(href, QStringLiteral("r2.example.com"));
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(target.address, address);
}

// Opens stored documents through a folder store: the viewer, browser and temporary folder are
// replaced, so downloads land in a temporary directory and every opening is recorded. An empty
// result means success; otherwise open returns the text to show.
void AssistantChatTest::storedDocumentsAreDownloadedAndOpened()
{
    TestBackends tb;
    FolderStorage storage(tb.dir.filePath(QStringLiteral("store")), QStringLiteral("docs"));
    tb.backends.storage = &storage;
    tb.backends.settings.storageServiceDomain = QStringLiteral("r2.example.com");
    QTemporaryDir temporary;
    LinkOpener::overrideTemporaryFolder(temporary.path());
    QStringList opened;
    QList<QUrl> browsed;
    PdfExportService::overrideOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    LinkOpener::overrideBrowser([&](const QUrl &url) {
        browsed << url;
        return true;
    });

    await(storage.put(QStringLiteral("DocumentsOfficiels/e1/42.pdf"), QByteArray("%PDF-1.4")));
    // The embedded address of the key just written, used as the first link to open.
    const QString embedded = await(storage.downloadAddress(QStringLiteral("DocumentsOfficiels/e1/42.pdf")));
    const LinkOpener::Texts texts = LinkOpener::kDashboardTexts;
    const QString domain = tb.backends.settings.documentsDomain();
    R2Service &files = tb.pages.r2();
    QCOMPARE(await(LinkOpener::open(files, embedded, domain, texts)), QString());
    // The download is written under the key's last part in the temporary folder, then opened.
    QCOMPARE(opened, (QStringList{temporary.filePath(QStringLiteral("42.pdf"))}));
    // The cloud form of the same key (an expired signature does not matter).
    QCOMPARE(await(LinkOpener::open(
                 files, QStringLiteral("https://acct.r2.example.com/docs/DocumentsOfficiels/e1/42.pdf?X-Amz-Expires=1"),
                 domain, texts)),
             QString());
    QCOMPARE(opened.size(), 2);
    // A key absent from the store yields the opening error text.
    QCOMPARE(await(LinkOpener::open(files,
                                    QStringLiteral("https://acct.r2.example.com/docs/DocumentsOfficiels/e1/absent.pdf"),
                                    domain, texts)),
             QStringLiteral("Erreur lors de l’ouverture du fichier."));
    // A key whose last part is not a plain name never names a file.
    QCOMPARE(await(LinkOpener::open(files, QStringLiteral("https://acct.r2.example.com/docs/DocumentsOfficiels/e1/"),
                                    domain, texts)),
             QStringLiteral("Erreur lors de l’ouverture du fichier."));
    // The page texts give their own refusal message for a refused link.
    QCOMPARE(await(LinkOpener::open(files, QStringLiteral("mailto:a@b.c"), domain, LinkOpener::kPageTexts)),
             QStringLiteral("Impossible d’ouvrir ce lien."));
    // A www link goes to the browser with https added and returns no error.
    QCOMPARE(await(LinkOpener::open(files, QStringLiteral("www.x.com"), domain, texts)), QString());
    QCOMPARE(browsed, (QList<QUrl>{QUrl(QStringLiteral("https://www.x.com"))}));
    // A browser that reports failure makes open return the texts' failure message.
    LinkOpener::overrideBrowser([](const QUrl &) { return false; });
    QCOMPARE(await(LinkOpener::open(files, QStringLiteral("https://x.com"), domain, texts)),
             QStringLiteral("Impossible d’ouvrir ce document."));
    // An ignored link does nothing and returns no error; the viewer count stays at two.
    QCOMPARE(await(LinkOpener::open(files, QStringLiteral("x.com"), domain, texts)), QString());
    QCOMPARE(opened.size(), 2);

    // The replacements are static, so they are reset to their empty forms before the test ends.
    LinkOpener::overrideBrowser({});
    LinkOpener::overrideTemporaryFolder(QString());
    PdfExportService::overrideOpener({});
}

QTEST_MAIN(AssistantChatTest)
#include "tst_assistant_chat.moc"
