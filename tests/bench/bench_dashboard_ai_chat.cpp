// The dashboard's compact assistant: a 2,000-line answer holding tables,
// from the moment the loopback chat service receives the question to the
// answer laid out and painted in the panel (aim: under 300 ms); then the
// data text of every category for an enterprise of 2,000 partners with 24
// payments each, built before each question.
#include "dashboard/dashboard_ai_chat.h"
#include "support/local_http_server.h"
#include "support/page_fixture.h"
#include "bench_answers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QPlainTextEdit>

#include <algorithm>

// Runs five timed send-and-show rounds for the long answer, prints the median and worst wall and
// processor times, then times one build of the data text.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PageFixture f;
    const QString answer = benchanswers::tablesAnswer();
    const QByteArray body = benchanswers::chatBody(answer);
    QElapsedTimer clock;
    qint64 cpuStart = 0;
    // The clock and the processor baseline start when the question reaches the server, so typing
    // and sending are left out of the measure.
    LocalHttpServer chat([&](const RecordedRequest &) {
        clock.start();
        cpuStart = benchanswers::threadCpuMicros();
        return CannedAnswer::json(200, body);
    });
    // Points the chat service at the loopback server; the key is only checked for presence by
    // nothing shown here, so any text serves.
    f.t.backends.settings.chatBaseUrl = chat.baseUrl();
    f.t.backends.settings.chatApiKey = QStringLiteral("bench");
    f.t.accounts.user = AuthUser{"owner", std::nullopt, QStringLiteral("Mariam")};
    f.t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Kora"}});

    QList<qint64> shown;
    QList<qint64> cpu;
    for (int run = 0; run < 5; ++run) {
        QWidget window;
        // The panel is a child of the stack window, so each run starts with a fresh panel that is
        // destroyed at the end of the loop body.
        auto *panel = new DashboardAiChat(f.ctx, std::nullopt, {}, {}, {}, &window);
        window.resize(640, DashboardAiChat::kHeight + 20);
        panel->resize(620, DashboardAiChat::kHeight);
        window.show();
        // Lets the window show and lay out before text is typed into it.
        QCoreApplication::processEvents();
        panel->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Bilan ?"));
        panel->findChild<QToolButton *>(QStringLiteral("compactSend"))->click();
        // Spins in 1 ms steps until the model holds two messages, the question and its answer.
        while (panel->model().messages().size() < 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Until the answer is on screen at its full height (laid out at
        // its width), then painted.
        CompactAnswerView *view = panel->findChild<CompactAnswerView *>();
        // The view is looked up again on each step, since it may not exist yet; the loop ends only
        // when it is visible and at least 2,000 pixels tall.
        while (!view || !view->isVisible() || view->height() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            view = panel->findChild<CompactAnswerView *>();
        }
        // Flushes pending layout requests, then repaints synchronously, so layout and painting
        // fall inside the measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        shown << clock.elapsed();
        // Converts the thread's processor time from microseconds to milliseconds.
        cpu << (benchanswers::threadCpuMicros() - cpuStart) / 1000;
        // Fails if the shown text differs from what was sent, or if the view is shorter than its
        // laid-out document, which would mean part of the answer is hidden.
        if (view->answer() != answer || view->height() < int(view->document()->size().height()))
            qFatal("the answer was not shown whole");
        if (run == 0)
            qInfo("answer view: %d x %d pixels", view->width(), view->height());
    }
    // Sorted so the middle element is the median, which is the third of five runs; the last
    // element is the worst.
    std::sort(shown.begin(), shown.end());
    std::sort(cpu.begin(), cpu.end());
    qInfo("2,000-line answer with tables (%lld characters), received to painted: median %lld ms, worst %lld ms;"
          " processor time of the window's thread: median %lld ms, worst %lld ms",
          qint64(answer.size()), shown.at(shown.size() / 2), shown.last(), cpu.at(cpu.size() / 2), cpu.last());

    // The data text of every category over a large enterprise.
    QList<Partner> partners;
    // Every partner and payment shares this one date; only the size of the text matters here.
    const DateTime now = *DateTime::local(2025, 3, 10, 9, 30);
    for (int p = 0; p < 2000; ++p) {
        Partner partner;
        partner.id = QStringLiteral("p%1").arg(p);
        partner.company = QStringLiteral("Société %1").arg(p);
        partner.amount = 600000;
        partner.createdAt = now;
        partner.updatedAt = now;
        for (int k = 0; k < 24; ++k)
            partner.payments.append(ValueMap{{"id", QString::number(k)},
                                             {"amount", 25000.0},
                                             {"paymentDate", now.toIso8601()},
                                             {"method", "Virement"}});
        partners.append(partner);
    }
    // Two default-built founders are passed.
    InstallationSettings::Founder founders[2];
    // Every category is switched on, so the text includes every section.
    const AccessPreferences all{{"enterprise", true}, {"employees", true}, {"partners", true}, {"expenses", true}};
    QElapsedTimer build;
    build.start();
    const QString text = DashboardAiChatModel::contextText(std::nullopt, {}, partners, {}, founders, all);
    qInfo("data text of 2,000 partners x 24 payments: %lld ms, %lld characters", build.elapsed(), qint64(text.size()));
    return 0;
}
