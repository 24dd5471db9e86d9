// The dashboard's compact assistant over the embedded store and a loopback
// chat service: the data text of the switches of the moment, questions
// while one is pending, a silent service, regenerating after a failure and
// a failed regeneration, a missing configuration, answers as Markdown and
// the links in them, and a panel closed while an answer is awaited.
#include "dashboard/dashboard_ai_chat.h"

#include "kit/link_opener.h"
#include "services/groq_service.h"
#include "support/local_http_server.h"
#include "support/page_fixture.h"
#include "support/event_drain.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>

// Registers ValueMap as a metatype so QTest data columns and QFETCH can carry stored switch maps
// in dataTextOfTheSwitches.
Q_DECLARE_METATYPE(ValueMap)

namespace {

// Builds the body the loopback service sends back: a "choices" array with one choice whose message
// content is the given text and whose finish reason is "stop", serialised compactly.
QByteArray answerBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// The exact opening of the data text: contextObject accepts only text that starts with it, and
// dataTextOfTheSwitches finds it inside the system prompt to know where the data begins.
const QString kHeader = QStringLiteral(
    "CONTEXTE COMPLET DU DASHBOARD DE BRIVANE VODARADO (lecture seule, session locale):\n"
    "RÈGLE MONÉTAIRE: tous les montants de ce contexte sont en franc CFA (F CFA, XOF). Ne les convertis jamais en "
    "euros.\n");

// The JSON object of a data text.
QJsonObject contextObject(const QString &text)
{
    // The JSON ends where the scope section's heading begins, so that heading is searched for as
    // the end marker.
    const qsizetype end = text.indexOf(QStringLiteral("\n\nPÉRIMÈTRE DE CE COMPTE ET DE CETTE INTERFACE:\n"));
    // Text without the header or without the end marker yields an empty object, so the key-count
    // check then fails instead of reading from a bad offset.
    if (!text.startsWith(kHeader) || end < 0)
        return {};
    // Takes the characters between the end of the header and the marker. A parse failure gives a
    // null document, whose object() is empty.
    return QJsonDocument::fromJson(text.mid(kHeader.size(), end - kHeader.size()).toUtf8()).object();
}

// Only the first fragment's format is read, so the font size checks that use it assume a block
// begins with a run of its own kind.
QTextCharFormat firstFragmentFormat(const QTextBlock &block) { return block.begin().fragment().charFormat(); }

// An employee record with one attached document, so the data text can be checked to carry the
// employee's documents (exactly one is expected).
Employee employee(const QString &id, const QString &name)
{
    Employee e;
    e.id = id;
    e.enterpriseId = QStringLiteral("ent1");
    e.fullName = name;
    e.createdAt = *DateTime::local(2024, 1, 1);
    e.updatedAt = e.createdAt;
    e.documents = {RecordMap{{"id", "1"}, {"name", "Contrat"}, {"url", "https://x.example/c.pdf"}}};
    return e;
}

// PageFixture supplies the store (t) and the page context (ctx). The handler answers every request
// with whatever `next` holds when the request arrives, so a test sets `next` before each question
// to choose its outcome.
struct Fixture : PageFixture {
    LocalHttpServer chat;
    QList<QJsonArray> requests; // the messages of every request
    // The default outcome is a successful answer, "Bonjour.", with status 200.
    CannedAnswer next = CannedAnswer::json(200, answerBody(QStringLiteral("Bonjour.")));
    // Parent of the panel; snack bars are looked up in this window, not in the panel.
    QWidget window;
    // Raw owning pointer deleted by the destructor; a test that deletes the panel itself must
    // reset it to nullptr first so it is not deleted twice.
    DashboardAiChat *panel = nullptr;

    explicit Fixture(bool configured = true)
    {
        // Runs for each request the loopback service receives and records that request's messages
        // array before replying.
        chat.setHandler([this](const RecordedRequest &r) {
            requests << QJsonDocument::fromJson(r.body).object().value(QLatin1String("messages")).toArray();
            return next;
        });
        // An unconfigured fixture leaves the base URL empty while still setting a key, which is
        // the "address missing" case of missingConfigurationSendsNothing.
        t.backends.settings.chatBaseUrl = configured ? chat.baseUrl() : QString();
        t.backends.settings.chatApiKey = QStringLiteral("test-key");
        // An 800 ms time-out keeps the silent-service tests well inside their 5000 ms waits.
        t.backends.settings.chatTimeoutMs = 800;
        // Only the first founder slot is filled; the second stays default, which is why the data
        // text lists one founder.
        t.backends.settings.assistantFounders[0] = {QStringLiteral("Ada Ba"), QStringLiteral("Présidente"),
                                                    QStringLiteral("60%")};
        // The signed-in user and its stored record tie the session to enterprise "ent1", whose
        // stored switches the panel reads.
        t.accounts.user = AuthUser{"owner", std::nullopt, QStringLiteral("Mariam")};
        t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
        // Starts with the enterprise stored without any access preferences, the "nothing stored"
        // case.
        storeSwitches({});
    }
    ~Fixture() { delete panel; }

    // Overwrites the whole enterprise record. An empty map omits the preferences field entirely
    // rather than storing an empty map.
    void storeSwitches(const ValueMap &switches)
    {
        ValueMap enterprise{{"userId", "owner"}, {"name", "Kora"}};
        // Empty switches mean the field is absent from the record, not present and empty.
        if (!switches.isEmpty())
            enterprise.insert(QStringLiteral("aiAccessPreferences"), switches);
        t.put("Entreprises", "ent1", enterprise);
    }

    // Builds the panel with an enterprise holding one employee record, one Employee, one partner
    // and no expenses; model() and the other helpers need this to have run.
    void show()
    {
        EnterpriseData enterprise;
        enterprise.id = QStringLiteral("ent1");
        enterprise.name = QStringLiteral("Kora");
        enterprise.employees = {RecordMap{{"id", "e1"}, {"fullName", "Awa Ndiaye"}}};
        Partner partner;
        partner.enterpriseId = QStringLiteral("ent1");
        partner.company = QStringLiteral("Boutique Sahel");
        // The expenses list is empty, so an enabled expenses switch writes an empty array, as
        // eachQuestionReadsTheSwitchesAgain expects.
        panel = new DashboardAiChat(ctx, enterprise, {employee("e1", "Awa Ndiaye")}, {partner}, {}, &window);
        window.resize(640, 520);
        // The panel keeps its fixed compact height; only its width follows the window.
        panel->resize(620, DashboardAiChat::kHeight);
        window.show();
    }
    DashboardAiChatModel &model() { return panel->model(); }
    QPlainTextEdit *field() { return panel->findChild<QPlainTextEdit *>(QStringLiteral("compactQuestion")); }
    // Types the question and clicks send. The tests check the cleared field and the busy state
    // right after this returns, so accepting a question happens during the click.
    void ask(const QString &text)
    {
        field()->setPlainText(text);
        panel->findChild<QToolButton *>(QStringLiteral("compactSend"))->click();
    }
    // One regenerate button per answer, in message order; the last one belongs to the latest
    // answer.
    QList<QToolButton *> regenerateButtons()
    {
        return panel->findChildren<QToolButton *>(QStringLiteral("compactRegenerate"));
    }
    // Reads the content of the first message of a recorded request, which roles() shows is the
    // system message.
    QString systemOf(int request) const { return requests.at(request).at(0)[QLatin1String("content")].toString(); }
    // The roles of a request's messages in the order they were sent, used to check what history
    // accompanied it.
    QStringList roles(int request) const
    {
        QStringList out;
        for (const QJsonValue &m : requests.at(request))
            out << m[QLatin1String("role")].toString();
        return out;
    }
    // Returns an empty string when no snack bar exists yet, so a QTRY on the text waits for a
    // notice to appear.
    QString snackText() const
    {
        auto *bar = window.findChild<QLabel *>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }
};

} // namespace

// Each slot builds its own Fixture or view, so no state is carried between tests except the link
// opener override, which linksInAnswers resets.
class DashboardAiChatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataTextOfTheSwitches_data();
    void dataTextOfTheSwitches();
    void storedTimestampsAreWrittenAsText();
    void eachQuestionReadsTheSwitchesAgain();
    void busyPanelIgnoresASecondQuestion();
    void regenerationAfterAFailureAsksOnce();
    void failedRegenerationKeepsTheAnswer();
    void missingConfigurationSendsNothing();
    void answersAreCompactMarkdown();
    void longAnswersKeepTheirStructure();
    void compactSizesAsLaidOut_data();
    void compactSizesAsLaidOut();
    void linksInAnswers();
    void closingWhileAnAnswerIsAwaited();
};

void DashboardAiChatTest::dataTextOfTheSwitches_data()
{
    // The switches stored on the enterprise record; an empty map means none stored.
    QTest::addColumn<ValueMap>("stored");
    // Whether the model still has an enterprise when the question is asked.
    QTest::addColumn<bool>("withEnterprise");
    // The top-level keys of the data JSON in the order they must be written.
    QTest::addColumn<QStringList>("keys");
    // Whether the enterprise object embeds its own employees list.
    QTest::addColumn<bool>("staffInEnterprise");

    // The founders key is written in every case, always last.
    const QString f = QStringLiteral("fondateurs_taldrin_llc");
    // With nothing stored, the defaults give the enterprise section and the founders only.
    QTest::newRow("nothing stored") << ValueMap{} << true << QStringList{"entreprise", f} << false;
    // All four data switches on write four sections in a fixed order, and with employees allowed
    // the enterprise object carries its staff too.
    QTest::newRow("everything on")
        << ValueMap{{"enterprise", true}, {"employees", true}, {"partners", true}, {"expenses", true}} << true
        << QStringList{"entreprise", "employes", "partenaires", "depenses", f} << true;
    // Turning the enterprise off while partners are on leaves the partners section and the
    // founders.
    QTest::newRow("enterprise off, partners on")
        << ValueMap{{"enterprise", false}, {"partners", true}} << true << QStringList{"partenaires", f} << false;
    // No enterprise loaded still writes the enterprise key; its value is null (checked below).
    QTest::newRow("no enterprise loaded") << ValueMap{} << false << QStringList{"entreprise", f} << false;
    // The reports switch adds no section of its own here, so only the founders remain.
    QTest::newRow("only reports and configuration")
        << ValueMap{{"enterprise", false}, {"reports", true}} << true << QStringList{f} << false;
}

void DashboardAiChatTest::dataTextOfTheSwitches()
{
    QFETCH(ValueMap, stored);
    QFETCH(bool, withEnterprise);
    QFETCH(QStringList, keys);
    QFETCH(bool, staffInEnterprise);

    Fixture f;
    f.storeSwitches(stored);
    f.show();
    if (!withEnterprise) {
        // Replaces the model's records after show(), dropping the enterprise while keeping one
        // employee.
        f.model().setRecords(std::nullopt, {employee("e1", "Awa Ndiaye")}, {}, {});
    }
    f.ask(QStringLiteral("Bilan ?"));
    // Two messages: the question and its answer.
    QTRY_COMPARE(f.model().messages().size(), 2);
    QCOMPARE(f.requests.size(), 1);
    const QString system = f.systemOf(0);
    const qsizetype start = system.indexOf(kHeader);
    // The header must sit after something, not at position 0, so the system prompt has text before
    // the data.
    QVERIFY(start > 0);
    // Cuts the data text at the end-of-data marker, which follows the scope section.
    const QString text = system.mid(start, system.indexOf(QStringLiteral("\n    --- FIN DONNÉES")) - start);
    QVERIFY(text.endsWith(QStringLiteral("ne doit jamais être enregistrée dans la base de données.\n")));
    const QJsonObject data = contextObject(text);
    // Equal counts together with the ordered search below mean exactly these keys, in this order.
    QCOMPARE(data.keys().size(), keys.size());
    // Key order as written, not as QJsonObject sorts it.
    qsizetype at = 0;
    for (const QString &key : keys) {
        // Each key is searched as `"key":` from where the previous key was found. found > at also
        // holds for the first key, since the header precedes the JSON and at starts at 0.
        const qsizetype found = text.indexOf(u'"' + key + QStringLiteral("\":"), at);
        QVERIFY2(found > at, qPrintable(key));
        at = found;
    }
    if (keys.contains(QStringLiteral("entreprise"))) {
        const QJsonValue enterprise = data.value(QStringLiteral("entreprise"));
        // A null enterprise value stands for "no enterprise loaded" and nothing else in these
        // rows.
        QCOMPARE(enterprise.isNull(), !withEnterprise);
        QCOMPARE(enterprise.toObject().contains(QStringLiteral("employees")), staffInEnterprise);
    }
    if (keys.contains(QStringLiteral("employes"))) {
        // The first employee comes from the Employee passed to the panel, so its name and its one
        // document are checked.
        const QJsonObject first = data.value(QStringLiteral("employes")).toArray().at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("fullName")).toString(), QStringLiteral("Awa Ndiaye"));
        QCOMPARE(first.value(QStringLiteral("documents")).toArray().size(), 1);
    }
    const QJsonArray founders = data.value(QStringLiteral("fondateurs_taldrin_llc")).toArray();
    // Only configured founders are written; the unset second slot produces no entry.
    QCOMPARE(founders.size(), 1); // the second is not configured
    QCOMPARE(founders.at(0).toObject(), (QJsonObject{{"nom", "Ada Ba"}, {"fonction", "Présidente"}, {"parts", "60%"}}));
    // No colon followed by a space anywhere: the JSON is written compactly.
    QVERIFY(!text.contains(QStringLiteral("\": ")));
}

void DashboardAiChatTest::storedTimestampsAreWrittenAsText()
{
    // Two default founders, none configured, so the founders array must come out empty.
    InstallationSettings::Founder none[2];
    Partner partner;
    // A stored timestamp (seconds and nanoseconds) inside a partner's payment record.
    partner.payments = {RecordMap{{"amount", 5000}, {"paymentDate", Timestamp{1741600000, 0}}}};
    // Calls the static builder directly, with no panel, and with only the partners switch on.
    const QString text =
        DashboardAiChatModel::contextText(std::nullopt, {}, {partner}, {}, none, {{QStringLiteral("partners"), true}});
    const QJsonObject data = contextObject(text);
    const QJsonObject payment =
        data.value(QStringLiteral("partenaires")).toArray().at(0)[QLatin1String("payments")].toArray().at(0).toObject();
    // The date must be written as an ISO date-time string; only its date prefix is compared, so
    // the time part and zone do not matter. On failure the first 600 characters are printed.
    QVERIFY2(payment.value(QStringLiteral("paymentDate")).toString().startsWith(QStringLiteral("2025-03-10T")),
             qPrintable(text.left(600)));
    QCOMPARE(data.value(QStringLiteral("fondateurs_taldrin_llc")).toArray().size(), 0);
}

void DashboardAiChatTest::eachQuestionReadsTheSwitchesAgain()
{
    Fixture f;
    f.show();
    f.ask(QStringLiteral("Bilan ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    // With the defaults the enterprise is written first, as an object.
    QVERIFY(f.systemOf(0).contains(QStringLiteral("{\"entreprise\":{")));
    QVERIFY(!f.systemOf(0).contains(QStringLiteral("\"partenaires\"")));

    // Switched on the assistant page meanwhile: the next question obeys.
    f.storeSwitches(ValueMap{{"enterprise", false}, {"partners", true}});
    f.ask(QStringLiteral("Et les partenaires ?"));
    // Four messages: two questions and two answers.
    QTRY_COMPARE(f.model().messages().size(), 4);
    QVERIFY(f.systemOf(1).contains(QStringLiteral("{\"partenaires\":[")));
    QVERIFY(!f.systemOf(1).contains(QStringLiteral("\"entreprise\"")));
    // The second request carries the history: the system prompt, the first question, its answer
    // and the new question.
    QCOMPARE(f.roles(1), (QStringList{"system", "user", "assistant", "user"}));
    // A regeneration reads them too.
    f.storeSwitches(ValueMap{{"enterprise", false}, {"expenses", true}});
    // Regenerates the latest answer, which sends a third request.
    f.regenerateButtons().last()->click();
    QTRY_COMPARE(f.requests.size(), 3);
    // The request count can reach 3 before the answer lands, so the test waits separately for busy
    // to end.
    QTRY_VERIFY(!f.model().isBusy());
    // The expenses section is an empty array because show() passed no expenses.
    QVERIFY(f.systemOf(2).contains(QStringLiteral("{\"depenses\":[]")));
    QVERIFY(!f.systemOf(2).contains(QStringLiteral("\"partenaires\"")));
}

void DashboardAiChatTest::busyPanelIgnoresASecondQuestion()
{
    Fixture f;
    // A silent service accepts the request and never answers, so only the client's 800 ms time-out
    // ends it.
    f.next.mode = CannedAnswer::Mode::Silent;
    f.show();
    f.ask(QStringLiteral("Première"));
    // An accepted question clears the field at once.
    QCOMPARE(f.field()->toPlainText(), QString());
    QVERIFY(f.model().isBusy());
    QVERIFY(f.panel->findChild<QProgressBar *>()->isVisible());
    // A question asked while busy is not added and not queued, and its text stays in the field.
    f.ask(QStringLiteral("Seconde"));
    QCOMPARE(f.model().messages().size(), 1);
    QCOMPARE(f.field()->toPlainText(), QStringLiteral("Seconde"));

    // The silent service times out: a failure, not a panel busy for ever.
    QTRY_COMPARE_WITH_TIMEOUT(f.model().messages().size(), 2, 5000);
    // The time-out shows up as the standard failure text in the answer's place.
    QCOMPARE(f.model().messages().last().text, DashboardAiChatModel::kFailureText);
    QVERIFY(!f.model().isBusy());
    QVERIFY(!f.panel->findChild<QProgressBar *>()->isVisible());
    // Only one request was ever sent; the second question was dropped.
    QCOMPARE(f.requests.size(), 1);
    // The unsent question is still in the field after the failure, ready to be sent.
    QCOMPARE(f.field()->toPlainText(), QStringLiteral("Seconde"));
}

void DashboardAiChatTest::regenerationAfterAFailureAsksOnce()
{
    Fixture f;
    // A 500 with an empty JSON body turns the answer into the failure text.
    f.next = CannedAnswer::json(500, "{}");
    f.show();
    f.ask(QStringLiteral("Bilan ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    QCOMPARE(f.model().messages().last().text, DashboardAiChatModel::kFailureText);

    f.next = CannedAnswer::json(200, answerBody(QStringLiteral("Tout va bien.")));
    // Regeneration stays enabled on a failed answer.
    QVERIFY(f.regenerateButtons().last()->isEnabled());
    f.regenerateButtons().last()->click();
    // Busy starts during the click, and the button is disabled until the answer arrives.
    QVERIFY(f.model().isBusy());
    QVERIFY(!f.regenerateButtons().last()->isEnabled());
    QTRY_VERIFY(!f.model().isBusy());
    // The failure text is replaced, not followed by a new answer: still two messages.
    QCOMPARE(f.model().messages(), (QList<CompactMessage>{{"Bilan ?", true}, {"Tout va bien.", false}}));
    // The failed answer is not sent as history: the regeneration carries only the system prompt
    // and the question.
    QCOMPARE(f.roles(1), (QStringList{"system", "user"}));
    // The service's history holds only the exchange that succeeded.
    QCOMPARE(f.model().groqService().conversationHistory(),
             (QList<ChatTurn>{{"user", "Bilan ?"}, {"assistant", "Tout va bien."}}));
}

void DashboardAiChatTest::failedRegenerationKeepsTheAnswer()
{
    Fixture f;
    f.show();
    f.ask(QStringLiteral("Bilan ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    f.ask(QStringLiteral("Et demain ?"));
    QTRY_COMPARE(f.model().messages().size(), 4);
    // Both answers have a button; only the latest one is active, and the earlier one explains why
    // in its tooltip.
    const QList<QToolButton *> buttons = f.regenerateButtons();
    QCOMPARE(buttons.size(), 2);
    QVERIFY(!buttons.first()->isEnabled());
    QCOMPARE(buttons.first()->toolTip(), QStringLiteral("Disponible sur la dernière réponse IA"));
    QCOMPARE(buttons.last()->toolTip(), QStringLiteral("Régénérer la réponse"));
    // Messages are question 0, answer 1, question 2, answer 3; index 1 is not the latest answer,
    // so the call is ignored and sends nothing.
    f.model().regenerate(1); // not the last answer
    QVERIFY(!f.model().isBusy());

    // The regeneration of the latest answer will fail with a 500.
    f.next = CannedAnswer::json(500, "{}");
    buttons.last()->click();
    QTRY_VERIFY(!f.model().isBusy());
    // A failed regeneration keeps the answer it was meant to replace (the second answer was also
    // the default "Bonjour.") and reports the failure in a snack bar.
    QCOMPARE(f.model().messages().last().text, QStringLiteral("Bonjour."));
    QCOMPARE(f.snackText(), QStringLiteral("Impossible de régénérer la réponse."));
    // Three requests: two questions and one regeneration; the ignored regenerate(1) sent none.
    QCOMPARE(f.requests.size(), 3);
}

void DashboardAiChatTest::missingConfigurationSendsNothing()
{
    // Unconfigured: the base URL is empty.
    Fixture f(false);
    f.show();
    f.ask(QStringLiteral("Bilan ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    // The explanation takes the place of an answer, so the message list still grows to two.
    QCOMPARE(f.model().messages().last().text,
             QStringLiteral("L'assistant IA n'est pas configuré : l'adresse du service ou sa clé manque dans les "
                            "paramètres d'installation."));
    // Index 1 is that explanatory answer; regenerating it fails at once with the service's
    // not-configured message.
    f.model().regenerate(1);
    QTRY_VERIFY(!f.model().isBusy());
    QCOMPARE(f.snackText(), GroqService::kNotConfiguredMessage);
    // Neither the handler nor the server saw a request, for the question or for the regeneration.
    QVERIFY(f.requests.isEmpty());
    QVERIFY(f.chat.requests.isEmpty());
}

void DashboardAiChatTest::answersAreCompactMarkdown()
{
    Fixture f;
    // One answer holding a level-1 heading, a link, a two-column table and raw HTML.
    f.next =
        CannedAnswer::json(200, answerBody(QStringLiteral("# Bilan\n\nVoir [le site](https://kora.sn).\n\n"
                                                          "| Poste | Montant |\n|---|---|\n| Loyer | 25 000 F CFA |\n"
                                                          "\n<b>brut</b>")));
    f.show();
    // The hint is shown only while the conversation is empty.
    QVERIFY(f.panel->findChild<QLabel *>(QStringLiteral("compactHint"))->isVisible());
    f.ask(QStringLiteral("Bilan ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    QVERIFY(!f.panel->findChild<QLabel *>(QStringLiteral("compactHint"))->isVisible());
    auto *view = f.panel->findChild<CompactAnswerView *>();
    QVERIFY(view);
    QTextDocument *doc = view->document();
    QTextTable *table = nullptr;
    // Keeps the first table among the root frame's child frames.
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    QCOMPARE(table->columns(), 2);
    // Each of the two columns takes an equal 50 % share of the width.
    QCOMPARE(table->format().columnWidthConstraints(),
             (QList<QTextLength>{QTextLength(QTextLength::PercentageLength, 50),
                                 QTextLength(QTextLength::PercentageLength, 50)}));
    const QTextBlock cell = doc->findBlock(table->cellAt(1, 0).firstPosition());
    // Table cells are drawn at 8 px, the first block (the level-1 heading) at 15 px.
    QCOMPARE(firstFragmentFormat(cell).property(QTextFormat::FontPixelSize).toInt(), 8);
    QCOMPARE(firstFragmentFormat(doc->begin()).property(QTextFormat::FontPixelSize).toInt(), 15);
    bool underlinedLink = false;
    // Visits every fragment; the last anchor fragment found decides, so every link fragment is
    // expected to be underlined.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                underlinedLink = it.fragment().charFormat().fontUnderline();
        }
    }
    QVERIFY(underlinedLink);
    // Raw HTML is shown as written, not interpreted.
    QVERIFY(doc->toPlainText().contains(QStringLiteral("<b>brut</b>")));
    // Not selectable; the answer is as tall as its text.
    QCOMPARE(view->textInteractionFlags(), Qt::LinksAccessibleByMouse);
    // The view is at least as tall as its document, so the answer never scrolls inside itself.
    QVERIFY(view->height() >= int(doc->size().height()));

    // The copy button puts the answer's Markdown source, the stored message text, on the
    // clipboard, not the rendered text.
    f.panel->findChild<QToolButton *>(QStringLiteral("compactCopy"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), f.model().messages().last().text);
    QCOMPARE(f.snackText(), QStringLiteral("Réponse copiée."));
}

void DashboardAiChatTest::longAnswersKeepTheirStructure()
{
    // Long answers are read in pieces: what follows a cut keeps its kind.
    QStringList lines;
    // 45 numbered lines, each followed by a blank line, make 90 lines ahead of the structured
    // part, so the structured part comes after a cut.
    for (int i = 0; i < 45; ++i)
        lines << QStringLiteral("Ligne %1.").arg(i) << QString();
    // After the filler: a level-2 heading, a fenced block holding blank lines and a heading-like
    // line, a numbered list whose second item has an indented continuation, and a table.
    lines << QStringLiteral("## Suite") << QString() << QStringLiteral("```") << QStringLiteral("a = 1") << QString()
          << QString() << QStringLiteral("## pas un titre") << QStringLiteral("```") << QString()
          << QStringLiteral("1. un") << QString() << QStringLiteral("2. deux") << QString()
          << QStringLiteral("    suite de deux") << QString() << QStringLiteral("| A | B |")
          << QStringLiteral("|---|---|") << QStringLiteral("| 1 | 2 |");
    CompactAnswerView view;
    view.resize(400, 100);
    view.show();
    view.setAnswer(lines.join(u'\n'));
    QTextDocument *doc = view.document();
    // Blocks keyed by their text; repeated texts such as empty blocks overwrite each other, so
    // only unique texts are looked up.
    QMap<QString, QTextBlock> blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        blocks.insert(b.text(), b);
    // The level-2 heading keeps its level and its 13 px size.
    QCOMPARE(blocks.value(QStringLiteral("Suite")).blockFormat().headingLevel(), 2);
    QCOMPARE(firstFragmentFormat(blocks.value(QStringLiteral("Suite"))).property(QTextFormat::FontPixelSize).toInt(),
             13);
    // The fenced block, blank lines and all, is one piece of code.
    const QTextBlock code = blocks.value(QStringLiteral("## pas un titre"));
    QVERIFY(code.isValid());
    QCOMPARE(code.blockFormat().headingLevel(), 0);
    QVERIFY(code.blockFormat().hasProperty(QTextFormat::BlockCodeFence));
    // Both items belong to one list, so the indented continuation did not end the list.
    QVERIFY(blocks.value(QStringLiteral("un")).textList());
    QCOMPARE(blocks.value(QStringLiteral("un")).textList(), blocks.value(QStringLiteral("deux")).textList());
    int tables = 0;
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable *>(frame) ? 1 : 0;
    // The table after the cut is built as exactly one table.
    QCOMPARE(tables, 1);
    QVERIFY(view.height() >= int(doc->size().height()));
}

void DashboardAiChatTest::compactSizesAsLaidOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    // Pixel sizes by kind: headings 15, 13 and 12, body 11, table cells 8.
    QTest::newRow("heading 1") << "Premier titre" << 15;
    QTest::newRow("heading 2") << "Deuxième titre" << 13;
    QTest::newRow("heading 3") << "Troisième titre" << 12;
    QTest::newRow("body") << "Un paragraphe." << 11;
    QTest::newRow("table cell") << "Loyer" << 8;
}

// The sizes the text is laid out with (the document's resolved fonts), and
// a long line of code that wraps inside the panel instead of running out.
void DashboardAiChatTest::compactSizesAsLaidOut()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    CompactAnswerView view;
    // A narrow view, so the long code line must wrap.
    view.resize(320, 100);
    view.show();
    // The code line is a long identifier plus 80 nines, far wider than 320 px at the code size.
    const QString code = QStringLiteral("montant_total_des_depenses_du_mois_en_francs_cfa = ") + QString(80, u'9');
    // Every kind of block in one answer, with the code line inserted into the fence through %1.
    view.setAnswer(QStringLiteral("# Premier titre\n\n## Deuxième titre\n\n### Troisième titre\n\nUn paragraphe.\n\n"
                                  "| Poste | Montant |\n|---|---|\n| Loyer | 25 000 |\n\n```\n%1\n```\n")
                       .arg(code));
    QTextDocument *doc = view.document();
    QTextBlock found;
    QTextBlock codeBlock;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text() == text)
            found = b;
        if (b.text() == code)
            codeBlock = b;
    }
    QVERIFY(found.isValid());
    // Reads the resolved font, not only the raw property, so the size the layout uses is checked.
    QCOMPARE(firstFragmentFormat(found).font().pixelSize(), pixels);
    QVERIFY(codeBlock.isValid());
    // Code is drawn at the body size, 11 px.
    QCOMPARE(firstFragmentFormat(codeBlock).font().pixelSize(), 11);
    // The code line takes more than one layout line, so it wraps.
    QVERIFY(codeBlock.layout()->lineCount() > 1);
    // The document stays within the viewport; 1 px is allowed for rounding.
    QVERIFY2(doc->size().width() <= view.viewport()->width() + 1,
             qPrintable(QStringLiteral("%1 > %2").arg(doc->size().width()).arg(view.viewport()->width())));
}

void DashboardAiChatTest::linksInAnswers()
{
    Fixture f;
    // Three links: a web address without a scheme, a mail address and a local file.
    f.next = CannedAnswer::json(200, answerBody(QStringLiteral("[Site](www.x.com) [Courriel](mailto:a@b.c) "
                                                               "[Disque](file:///etc/passwd)")));
    QList<QUrl> browsed;
    // Replaces the browser with a recorder that reports success, so no real browser opens.
    LinkOpener::overrideBrowser([&](const QUrl &url) {
        browsed << url;
        return true;
    });
    f.show();
    f.ask(QStringLiteral("Liens ?"));
    QTRY_COMPARE(f.model().messages().size(), 2);
    auto *view = f.panel->findChild<CompactAnswerView *>();
    QVERIFY(view);
    // Lets layout settle before positions are computed from the document.
    drainEvents();
    // Clicks each link where it is drawn.
    const auto clickLink = [&](const QString &label) {
        const qsizetype at = view->document()->toPlainText().indexOf(label);
        QTextCursor cursor(view->document());
        cursor.setPosition(int(at) + 1);
        const QPoint point = view->cursorRect(cursor).center() + QPoint(2, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    };
    clickLink(QStringLiteral("Site"));
    // The address without a scheme is opened as https.
    QTRY_COMPARE(browsed, (QList<QUrl>{QUrl(QStringLiteral("https://www.x.com"))}));
    for (const QString &label : {QStringLiteral("Courriel"), QStringLiteral("Disque")}) {
        // Deletes the previous snack bar so the QTRY below waits for a notice caused by this
        // click.
        delete f.window.findChild<QLabel *>(QStringLiteral("snackBar"));
        clickLink(label);
        // Mail and file links are refused with a notice and never reach the browser.
        QTRY_COMPARE(f.snackText(), QStringLiteral("Impossible d’ouvrir ce document."));
    }
    // The browser was called once, for the web link only.
    QCOMPARE(browsed.size(), 1);
    // Clears the override so later tests use the normal opener.
    LinkOpener::overrideBrowser({});
}

void DashboardAiChatTest::closingWhileAnAnswerIsAwaited()
{
    Fixture f;
    // The service never answers, so the request stays pending until its time-out.
    f.next.mode = CannedAnswer::Mode::Silent;
    f.show();
    f.ask(QStringLiteral("Bilan ?"));
    // Waits until the server holds the request, so the panel is deleted while the request is in
    // flight.
    QTRY_COMPARE(f.chat.requests.size(), 1);
    // hungUp is emitted when the client drops the connection.
    QSignalSpy hungUp(&f.chat, &LocalHttpServer::hungUp);
    // Deleting the panel here and clearing the pointer keeps the fixture's destructor from
    // deleting it again.
    delete f.panel;
    f.panel = nullptr;
    // The request is given up at its time-out at the latest: the failure
    // finds the panel gone.
    QVERIFY(hungUp.wait(5000));
    // Runs any late deliveries, such as a failure aimed at the deleted panel; reaching the next
    // line means they did no harm.
    drainEvents();
    // The pending request was not retried.
    QCOMPARE(f.requests.size(), 1);
}

// Creates the application the widget tests need and runs every slot.
QTEST_MAIN(DashboardAiChatTest)
#include "tst_dashboard_ai_chat.moc"
