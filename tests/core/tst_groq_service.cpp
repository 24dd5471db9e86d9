// The chat-completions client against a loopback server: what it sends,
// how it joins answers cut off by the token limit, and how every kind of
// failure comes back (prefixed, without hanging, without the key in logs).
#include "services/groq_service.h"

#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The key every test here configures. The first test compares the Authorization header against it,
// and failuresNeverLogTheKey searches each captured log line for this exact text.
const QString kKey = QStringLiteral("gsk_test0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");

// Builds a compact reply with a single choice whose message carries the given content and finish
// reason. answers_data also uses it directly, to pair the same body with Content-Type values other
// than the one CannedAnswer::json sets.
QByteArray answerBody(const QString &content, const QString &finish)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                                               {QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), finish}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// A 200 JSON reply. The finish reason defaults to "stop", which ends an answer; "length" makes the
// service ask for more, as the "cut" rows show.
CannedAnswer answer(const QString &content, const QString &finish = QStringLiteral("stop"))
{
    return CannedAnswer::json(200, answerBody(content, finish));
}

// The 1500 ms default timeout keeps the "silence" row short and well under the 10 s bound that
// answers() checks.
InstallationSettings settingsFor(const QString &baseUrl, int timeoutMs = 1500)
{
    InstallationSettings s;
    s.chatBaseUrl = baseUrl;
    s.chatApiKey = kKey;
    s.chatTimeoutMs = timeoutMs;
    return s;
}

// Reduces a history to its roles, so tests can check the shape of the exchange apart from its
// text.
QStringList roles(const QList<ChatTurn> &turns)
{
    QStringList out;
    for (const ChatTurn &t : turns)
        out << t.role;
    return out;
}

// QJsonDocument::fromJson gives a null document for a body that does not parse, so such a body
// yields an empty array here rather than an error.
QJsonArray messagesOf(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(r.body).object().value(QLatin1String("messages")).toArray();
}

} // namespace

class GroqServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstQuestionSendsSystemAndUser();
    void answers_data();
    void answers();
    void failuresNeverLogTheKey();
    void emptyDataKeepsBothMarkers();
    void instructionSections_data();
    void instructionSections();
    void notConfiguredSendsNothing_data();
    void notConfiguredSendsNothing();
    void historyEditing();
};

void GroqServiceTest::firstQuestionSendsSystemAndUser()
{
    LocalHttpServer server([](const RecordedRequest &) { return answer(QStringLiteral("Bonjour")); });
    // The base ends with a slash, yet the target below must be exactly
    // /openai/v1/chat/completions.
    GroqService groq(nullptr, settingsFor(server.baseUrl() + u'/'));
    // This text must appear in the system message, indented by four spaces, right after the begin
    // marker (checked below).
    groq.setAuthorizedData(QStringLiteral("{\"nom\":\"Acme\"}"));
    QCOMPARE(await(groq.sendMessage(QStringLiteral("Salut"))), QStringLiteral("Bonjour"));

    // A "stop" finish needs no continuation, so one request is all.
    QCOMPARE(server.requests.size(), 1);
    const RecordedRequest &r = server.requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("/openai/v1/chat/completions"));
    // Recorded header names are looked up in lower case.
    QCOMPARE(r.headers.value("authorization"), "Bearer " + kKey.toUtf8());
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    // The body is compared as raw bytes, so the field order is fixed: model first, then messages
    // opening with the system turn.
    QVERIFY2(r.body.startsWith("{\"model\":\"openai/gpt-oss-120b\",\"messages\":[{\"role\":\"system\""), r.body);
    // The tail fixes both the sampling values and their order: temperature 0.1, max_tokens 4096,
    // top_p 1.
    QVERIFY2(r.body.endsWith(",\"temperature\":0.1,\"max_tokens\":4096,\"top_p\":1}"), r.body);
    const QJsonArray messages = messagesOf(r);
    QCOMPARE(messages.size(), 2);
    // The system turn sent is exactly what systemMessage() reports.
    QCOMPARE(messages.at(0)[QLatin1String("content")].toString(), groq.systemMessage());
    QVERIFY(
        groq.systemMessage().contains(QStringLiteral("--- DÉBUT DONNÉES AUTORISÉES ---\n    {\"nom\":\"Acme\"}\n")));
    QCOMPARE(messages.at(1).toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                     {QStringLiteral("content"), QStringLiteral("Salut")}}));
    // The history holds the exchange only, never the system turn.
    QCOMPARE(roles(groq.conversationHistory()), (QStringList{"user", "assistant"}));
}

void GroqServiceTest::answers_data()
{
    QTest::addColumn<QList<CannedAnswer>>("canned");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("expected"); // the answer, or the error's text
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("history");

    // Every failure text starts with this prefix.
    const QString prefix = QStringLiteral("Error communicating with AI: ");
    // A success records the question and its answer; a failure leaves the question alone.
    const QStringList answered{"user", "assistant"};
    const QStringList unanswered{"user"};

    // A finish reason other than "length" ends the answer as it is: "Un" after one request.
    QTest::newRow("other finish reason") << QList<CannedAnswer>{answer("Un", "content_filter")} << false
                                         << QStringLiteral("Un") << 1 << answered;
    // One cut: a second request is made and the parts are joined with a newline, "P1" + "\n" +
    // "P2" = "P1\nP2".
    QTest::newRow("cut once") << QList<CannedAnswer>{answer("P1", "length"), answer("P2")} << false
                              << QStringLiteral("P1\nP2") << 2 << answered;
    // Each of three replies is cut, and the call fails after exactly 3 requests; no joined text
    // reaches the history.
    QTest::newRow("cut three times") << QList<CannedAnswer>{answer("P1", "length"), answer("P2", "length"),
                                                            answer("P3", "length")}
                                     << false << prefix + QStringLiteral("AI response exceeded the continuation limit")
                                     << 3 << unanswered;
    // A non-2xx status fails with a fixed text; the server's body does not show in the message.
    QTest::newRow("status 500") << QList<CannedAnswer>{CannedAnswer::json(500, "{\"error\":\"boom\"}")} << false
                                << prefix + QStringLiteral("Failed to get response from Groq API") << 1 << unanswered;
    // A null content fails instead of answering with an empty string.
    QTest::newRow("content null") << QList<CannedAnswer>{CannedAnswer::json(
        200, "{\"choices\":[{\"message\":{\"content\":null},\"finish_reason\":\"stop\"}]}")}
                                  << false
                                  << prefix + QStringLiteral("The response's message content is missing or not text")
                                  << 1 << unanswered;
    // An empty expected text means only "fails, with the prefix"; the exact wording of the parse
    // error is not fixed.
    QTest::newRow("html page") << QList<CannedAnswer>{CannedAnswer{200, "text/html",
                                                                   "<html><body>Gateway</body></html>"}}
                               << false << QString() << 1 << unanswered;
    // Nothing listens on that port, so the server sees 0 requests, and the network layer's own
    // message follows the prefix.
    QTest::newRow("closed port") << QList<CannedAnswer>{} << true
                                 << prefix + QStringLiteral("The connection was refused.") << 0 << unanswered;
    // The server never replies, so only the 1500 ms chat timeout can end the call.
    CannedAnswer silent = answer("jamais");
    silent.mode = CannedAnswer::Mode::Silent;
    QTest::newRow("silence") << QList<CannedAnswer>{silent} << false
                             << prefix + QStringLiteral("The request timed out.") << 1 << unanswered;
    CannedAnswer closed = answer("jamais");
    closed.mode = CannedAnswer::Mode::Close;
    // The network layer may try a closed connection once more.
    QTest::newRow("connection closed") << QList<CannedAnswer>{closed} << false << QString() << -1 << unanswered;
    // A non-JSON type without a character set reads as Latin-1.
    QTest::newRow("text/plain without charset")
        << QList<CannedAnswer>{CannedAnswer{200, "text/plain", answerBody(QStringLiteral("é"), "stop")}} << false
        << QStringLiteral("Ã©") << 1 << answered;
    // A JSON type with no charset is read as UTF-8, so "é" survives, unlike in the text/plain row
    // above.
    QTest::newRow("json without charset")
        << QList<CannedAnswer>{CannedAnswer{200, "application/json", answerBody(QStringLiteral("é"), "stop")}} << false
        << QStringLiteral("é") << 1 << answered;
    // A character set the reader does not know reads as Latin-1.
    QTest::newRow("unknown charset") << QList<CannedAnswer>{CannedAnswer{200, "application/json; charset=x-unknown",
                                                                         answerBody(QStringLiteral("é"), "stop")}}
                                     << false << QStringLiteral("Ã©") << 1 << answered;
}

void GroqServiceTest::answers()
{
    QFETCH(QList<CannedAnswer>, canned);
    QFETCH(bool, closedPort);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    QFETCH(QStringList, history);
    // requests: how many the server must see; -1: at least one.

    int next = 0;
    // Replies come in list order, and once the list runs out the last one repeats. `next` and
    // `canned` are captured by reference, so the retry below can reset both.
    LocalHttpServer server([&](const RecordedRequest &) { return canned.at(qMin(next++, canned.size() - 1)); });
    // With closedPort the server still exists but gets nothing, which is why that row expects 0
    // requests.
    const QString base =
        closedPort ? QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort()) : server.baseUrl();
    GroqService groq(nullptr, settingsFor(base));
    // Bounds the whole call: a failure must settle by itself, never hang.
    QElapsedTimer clock;
    clock.start();
    QString result;
    bool failed = false;
    // Failures arrive as exceptions thrown by await, and errorText turns them into the message
    // compared below.
    try {
        result = await(groq.sendMessage(QStringLiteral("Question")));
    } catch (const std::exception &e) {
        result = errorText(e);
        failed = true;
    }
    QVERIFY2(clock.elapsed() < 10000, "the call must end on its own");
    if (requests >= 0)
        QCOMPARE(server.requests.size(), requests);
    else
        QVERIFY(!server.requests.isEmpty());
    if (expected.isEmpty()) {
        QVERIFY(failed);
        QVERIFY2(result.startsWith(QStringLiteral("Error communicating with AI: ")), qPrintable(result));
    } else {
        QCOMPARE(result, expected);
    }
    QCOMPARE(roles(groq.conversationHistory()), history);
    // The stored answer is the joined text, e.g. "P1\nP2", not just the last part.
    if (history.size() == 2)
        QCOMPARE(groq.conversationHistory().last().content, expected);

    // Only the "cut once" row makes exactly two requests.
    if (requests == 2) {
        // The continuation goes in the request only: the answer so far and
        // the request to go on, after the question.
        const QJsonArray second = messagesOf(server.requests.at(1));
        // Four messages: system, question, partial answer and continuation prompt.
        QCOMPARE(second.size(), 4);
        QCOMPARE(second.at(2)[QLatin1String("role")].toString(), QStringLiteral("assistant"));
        QCOMPARE(second.at(2)[QLatin1String("content")].toString(), QStringLiteral("P1"));
        QCOMPARE(second.at(3)[QLatin1String("role")].toString(), QStringLiteral("user"));
        QCOMPARE(second.at(3)[QLatin1String("content")].toString(), GroqService::kContinuationPrompt);
    }
    // Rows that failed without reaching the server (closed port) are not retried.
    if (failed && !server.requests.isEmpty()) {
        // The unanswered question goes out again with the next one.
        next = 0;
        canned = {answer(QStringLiteral("ok"))};
        await(groq.sendMessage(QStringLiteral("Encore")));
        const QJsonArray again = messagesOf(server.requests.last());
        // Three messages: system, the unanswered "Question" and "Encore". No assistant turn
        // appears, because the failure recorded none.
        QCOMPARE(again.size(), 3);
        QCOMPARE(again.at(1)[QLatin1String("content")].toString(), QStringLiteral("Question"));
    }
}

void GroqServiceTest::failuresNeverLogTheKey()
{
    // A service that echoes the request's header into its error body.
    LocalHttpServer server([](const RecordedRequest &r) {
        // The 401 body echoes the Authorization header, so logging that body word for word would
        // put the key in the log.
        return CannedAnswer::json(401, "{\"error\":\"bad key " + r.headers.value("authorization") + "\"}");
    });
    LogCapture log;
    GroqService groq(nullptr, settingsFor(server.baseUrl()));
    // failureOf gives the failure text; a non-empty text means the call failed.
    QVERIFY(!failureOf(groq.sendMessage(QStringLiteral("Q"))).isEmpty());
    // The status, a response body line and the error summary must all still be logged; only the
    // key itself must be absent.
    QVERIFY(log.contains(QStringLiteral("Groq API error: 401")));
    QVERIFY(log.contains(QStringLiteral("Response body: ")));
    QVERIFY(log.contains(QStringLiteral("Error in Groq service: Failed to get response from Groq API")));
    // This covers the logged response body as well, which held the echoed header.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(kKey), qPrintable(line));
}

void GroqServiceTest::emptyDataKeepsBothMarkers()
{
    // No request is sent here; the https address only makes the service count as configured.
    GroqService groq(nullptr, settingsFor(QStringLiteral("https://api.example.com")));
    // With no data set, the begin marker, an empty indented line and the end marker still close
    // the message, so the data block is empty rather than absent.
    QVERIFY(groq.systemMessage().endsWith(QStringLiteral("---\n    \n    --- FIN DONNÉES AUTORISÉES ---")));
    // The rule section follows a blank line, and its lines are indented by four spaces.
    QVERIFY(groq.systemMessage().contains(QStringLiteral("\n\n    RÈGLE ABSOLUE DE VÉRACITÉ:\n    ")));
    // Without a data service the owner's text stays.
    groq.setAuthorizedData(QStringLiteral("contexte"));
    // The call still completes, and the text set just above is left as it was.
    await(groq.updateAuthorizedData({{QStringLiteral("enterprise"), true}}));
    QCOMPARE(groq.authorizedData(), QStringLiteral("contexte"));
}

void GroqServiceTest::instructionSections_data()
{
    QTest::addColumn<QString>("heading");
    // The number of "- " lines under each heading. Adding or removing a rule in the system message
    // fails the matching row.
    QTest::addColumn<int>("points");
    QTest::newRow("role") << "TON RÔLE:" << 4;
    QTest::newRow("scope") << "SCOPE STRICT DE L'IA:" << 15;
    QTest::newRow("currency") << "DEVISE ET MONTANTS:" << 5;
    QTest::newRow("completeness") << "COMPLÉTUDE DES RÉPONSES:" << 3;
    QTest::newRow("access") << "GESTION DES ACCÈS AUX DONNÉES:" << 4;
    QTest::newRow("configurations") << "COMPRÉHENSION OBLIGATOIRE DES CONFIGURATIONS:" << 17;
    QTest::newRow("identity") << "IDENTITÉ:" << 9;
}

// Each section of the instructions: its heading line, then one "- " line
// per point up to the blank line that ends it.
void GroqServiceTest::instructionSections()
{
    QFETCH(QString, heading);
    QFETCH(int, points);
    GroqService groq(nullptr, settingsFor(QStringLiteral("https://api.example.com")));
    // indexOf needs an exact whole-line match, so each heading must stand alone on its line with
    // no indentation.
    const QStringList lines = groq.systemMessage().split(u'\n');
    const qsizetype at = lines.indexOf(heading);
    QVERIFY2(at >= 0, qPrintable(heading));
    int count = 0;
    // Counting stops at the first blank or whitespace-only line, or at the end of the message.
    // Every line before that must start with "- ", without indentation.
    for (qsizetype i = at + 1; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i) {
        QVERIFY2(lines.at(i).startsWith(QLatin1String("- ")), qPrintable(lines.at(i)));
        ++count;
    }
    // For example, the scope section must hold exactly 15 points.
    QCOMPARE(count, points);
}

void GroqServiceTest::notConfiguredSendsNothing_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::newRow("no address") << QString() << kKey;
    // A working loopback address with no key: the missing key alone must make the service
    // unconfigured.
    QTest::newRow("no key") << QStringLiteral("LOCAL") << QString();
    // Plain http is refused for a remote host, while the loopback server's http address is
    // accepted in the other tests.
    QTest::newRow("plain http to another host") << QStringLiteral("http://api.example.com") << kKey;
    // Without a scheme the text is not a usable address.
    QTest::newRow("not an address") << QStringLiteral("api.example.com") << kKey;
}

void GroqServiceTest::notConfiguredSendsNothing()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    LocalHttpServer server([](const RecordedRequest &) { return answer(QStringLiteral("non")); });
    // The value "LOCAL" selects the loopback server's own address; any other value is used as it
    // is.
    InstallationSettings s = settingsFor(base == QLatin1String("LOCAL") ? server.baseUrl() : base);
    s.chatApiKey = key;
    GroqService groq(nullptr, s);
    // An unconfigured service fails with the usual prefix and sends nothing to the server (checked
    // below).
    QVERIFY(!groq.isConfigured());
    QVERIFY(
        failureOf(groq.sendMessage(QStringLiteral("Q"))).startsWith(QStringLiteral("Error communicating with AI: ")));
    QCOMPARE(server.requests.size(), 0);
    // A control case: an https address with a key is configured, so each row fails only because of
    // its own missing or bad field.
    QVERIFY(GroqService(nullptr, settingsFor(QStringLiteral("https://api.example.com"))).isConfigured());
}

void GroqServiceTest::historyEditing()
{
    LocalHttpServer server([](const RecordedRequest &) { return answer(QStringLiteral("R")); });
    GroqService groq(nullptr, settingsFor(server.baseUrl()));
    // Removing from an empty history does nothing.
    groq.removeLastExchange(); // empty stays empty
    QVERIFY(groq.conversationHistory().isEmpty());

    // The history is now user "A", assistant "R".
    await(groq.sendMessage(QStringLiteral("A")));
    // The same question: the exchange is replaced.
    await(groq.regenerateLastResponse(QStringLiteral("A")));
    QCOMPARE(groq.conversationHistory(), (QList<ChatTurn>{{"user", "A"}, {"assistant", "R"}}));
    // Another text: only the answer goes, the old question stays.
    await(groq.regenerateLastResponse(QStringLiteral("B")));
    // With a new text, "A" stays unanswered, and "B" is followed by the new answer.
    QCOMPARE(groq.conversationHistory(), (QList<ChatTurn>{{"user", "A"}, {"user", "B"}, {"assistant", "R"}}));
    // Takes away the last answer together with its question "B".
    groq.removeLastExchange();
    QCOMPARE(groq.conversationHistory(), (QList<ChatTurn>{{"user", "A"}}));
    // A question left without an answer goes alone.
    groq.removeLastExchange();
    QVERIFY(groq.conversationHistory().isEmpty());
}

// Runs under QCoreApplication: the network replies need an event loop, not a GUI.
QTEST_GUILESS_MAIN(GroqServiceTest)
#include "tst_groq_service.moc"
