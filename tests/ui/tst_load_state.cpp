// The load state every section's model keeps: which load may change it,
// what a failure shows, and what the loading / failed / loaded views show.
#include "kit/load_state.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using section::LoadState;
using Phase = LoadState::Phase;
using Later = LoadState::LaterFailure;

// These declarations let Phase and LaterFailure travel in QVariant, which QTest::addColumn, QFETCH
// and QTEST need in order to use them as data columns.
Q_DECLARE_METATYPE(LoadState::Phase)
Q_DECLARE_METATYPE(LoadState::LaterFailure)

class LoadStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot; showsEachPhase builds real widgets, so the theme has to
    // be in place first.
    void initTestCase() { theme::install(); }
    void sequences_data();
    void sequences();
    void anEmptyReasonIsKept();
    void onlyTheNewestLoadIsCurrent();
    void showsEachPhase();
};

// A sequence of steps: "begin", "restart", "ok", "end" (endKeepingFailure),
// "forget" or "fail:<reason>"; then the phase, the reason shown, the reason kept, what
// the last fail gave and how many later failures were announced.
void LoadStateTest::sequences_data()
{
    // Each newRow below streams its values in this column order, while QTEST and QFETCH look
    // columns up by name, so a new column must be added here and in every row.
    QTest::addColumn<Later>("later");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<bool>("shownFailure");
    QTest::addColumn<int>("announced");

    // Under KeepShown, a failure after a success leaves the phase Ready with an empty error, sets
    // lastError and emits laterFailed; under ShowFailure, every failure moves the state to Failed.
    const auto keep = Later::KeepShown;
    const auto show = Later::ShowFailure;
    QTest::newRow("nothing yet") << keep << QStringList{} << Phase::Loading << ""
                                 << "" << false << 0;
    QTest::newRow("a load running") << keep << QStringList{"begin"} << Phase::Loading << ""
                                    << "" << false << 0;
    QTest::newRow("first load ends") << keep << QStringList{"begin", "ok"} << Phase::Ready << ""
                                     << "" << false << 0;
    QTest::newRow("first load fails") << keep << QStringList{"begin", "fail:hors ligne"} << Phase::Failed
                                      << "hors ligne"
                                      << "hors ligne" << true << 0;
    QTest::newRow("retry after a failure ends")
        << keep << QStringList{"begin", "fail:a", "begin", "ok"} << Phase::Ready << ""
        << "" << true << 0;
    QTest::newRow("two first failures") << keep << QStringList{"begin", "fail:a", "begin", "fail:b"} << Phase::Failed
                                        << "b"
                                        << "b" << true << 0;
    // Trace: begin, ok gives Ready; begin, fail:refus keeps Ready, leaves error empty, sets
    // lastError to "refus", fail returns false, and one laterFailed is counted.
    QTest::newRow("later failure keeps the data")
        << keep << QStringList{"begin", "ok", "begin", "fail:refus"} << Phase::Ready << ""
        << "refus" << false << 1;
    QTest::newRow("later failure after a shown reload")
        << keep << QStringList{"begin", "ok", "restart", "fail:refus"} << Phase::Ready << ""
        << "refus" << false << 1;
    // fail:a is a first failure and is shown; once ok has run, fail:b and fail:c each count as
    // later failures (announced 2), and shownFailure is false because only the last fail's return
    // is kept.
    QTest::newRow("failure once loaded, then a failed retry")
        << keep << QStringList{"begin", "fail:a", "begin", "ok", "begin", "fail:b", "begin", "fail:c"} << Phase::Ready
        << ""
        << "c" << false << 2;
    QTest::newRow("success clears the kept reason")
        << keep << QStringList{"begin", "ok", "begin", "fail:x", "begin", "ok"} << Phase::Ready << ""
        << "" << false << 1;
    // shownFailure stays true here because `shown` is never reset and the earlier fail returned
    // true; restart clears error but not lastError.
    QTest::newRow("restart shows loading, keeps the reason")
        << keep << QStringList{"begin", "fail:x", "restart"} << Phase::Loading << ""
        << "x" << true << 0;
    QTest::newRow("every failure shown") << show << QStringList{"restart", "ok", "restart", "fail:délai"}
                                         << Phase::Failed << "délai"
                                         << "délai" << true << 0;
    QTest::newRow("shown failure, then success")
        << show << QStringList{"restart", "fail:a", "restart", "ok"} << Phase::Ready << ""
        << "" << true << 0;
    QTest::newRow("forget ends a shown failure")
        << show << QStringList{"restart", "fail:a", "forget"} << Phase::Ready << ""
        << "" << true << 0;
    // endKeepingFailure returns to Failed when a failure is still kept, so the restarted load does
    // not hide "a"; with nothing kept, as in the next row, it gives Ready.
    QTest::newRow("a kept failure outlives a load")
        << show << QStringList{"restart", "fail:a", "restart", "end"} << Phase::Failed << "a"
        << "a" << true << 0;
    QTest::newRow("ending without a kept failure") << show << QStringList{"restart", "end"} << Phase::Ready << ""
                                                   << "" << false << 0;
    // forget drops the kept failure but leaves the running load alone, so the phase is Loading
    // rather than Ready.
    QTest::newRow("forget lets a load go on")
        << show << QStringList{"restart", "fail:a", "restart", "forget"} << Phase::Loading << ""
        << "" << true << 0;
}

void LoadStateTest::sequences()
{
    QFETCH(Later, later);
    QFETCH(QStringList, steps);
    LoadState state(later);
    // Records every laterFailed emission, with its arguments, for the count and the reason checked
    // at the end.
    QSignalSpy announced(&state, &LoadState::laterFailed);
    bool shown = false;
    for (const QString &step : std::as_const(steps)) {
        // Any step that matches none of the names below is taken as "fail:<reason>"; mid(5)
        // removes the five-character "fail:" prefix, so "fail:" alone fails with an empty reason.
        if (step == QLatin1String("begin"))
            state.begin();
        else if (step == QLatin1String("restart"))
            state.restart();
        else if (step == QLatin1String("ok"))
            state.succeed();
        else if (step == QLatin1String("forget"))
            state.forget();
        else if (step == QLatin1String("end"))
            state.endKeepingFailure();
        else
            shown = state.fail(step.mid(5));
    }
    QTEST(state.phase(), "phase");
    QTEST(state.error(), "error");
    QTEST(state.lastError(), "lastError");
    QTEST(shown, "shownFailure");
    QTEST(int(announced.size()), "announced");
    // The emitted reason is checked only when something was announced and lastError is not empty.
    if (!announced.isEmpty() && !state.lastError().isEmpty())
        QCOMPARE(announced.last().at(0).toString(), state.lastError());
}

// keptError is tested for presence apart from its text: an empty reason still counts as kept,
// restart keeps it, and only succeed clears it.
void LoadStateTest::anEmptyReasonIsKept()
{
    LoadState state(Later::ShowFailure);
    QVERIFY(!state.keptError());
    state.fail(QString());
    QVERIFY(state.failed() && state.keptError() == QString());
    state.restart();
    QVERIFY(state.keptError());
    state.succeed();
    QVERIFY(!state.keptError());
}

// begin and restart each hand out a load id, and only the newest one passes current(); a fresh
// begin() makes the value one below it stale.
void LoadStateTest::onlyTheNewestLoadIsCurrent()
{
    LoadState state;
    const quint64 first = state.begin();
    QVERIFY(state.current(first));
    const quint64 second = state.restart();
    QVERIFY(!state.current(first));
    QVERIFY(state.current(second));
    QVERIFY(!state.current(state.begin() - 1));
}

void LoadStateTest::showsEachPhase()
{
    auto *content = new QLabel(QStringLiteral("rows"));
    // States must be shown before the isVisible checks below, since a child reports visible only
    // when all its ancestors are.
    section::States states(content, QStringLiteral("spinner"));
    states.resize(400, 300);
    states.show();
    LoadState state;
    auto *error = states.findChild<QLabel *>(QStringLiteral("loadError"));
    QVERIFY(error);

    state.begin();
    // showOn returns false while loading or failed, and true once the content is shown, including
    // the later-failure case at the end.
    QVERIFY(!state.showOn(states, QStringLiteral("Impossible de charger les employés.")));
    QVERIFY(states.findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());

    state.fail(QStringLiteral("<b>refus</b>"));
    QVERIFY(!state.showOn(states, QStringLiteral("Impossible de charger les employés.")));
    QVERIFY(error->isVisible());
    // The shown text is the section's message, a newline, then the reason; PlainText keeps
    // "<b>refus</b>" literal instead of letting it be read as markup.
    QCOMPARE(error->text(), QStringLiteral("Impossible de charger les employés.\n<b>refus</b>"));
    QCOMPARE(error->textFormat(), Qt::PlainText);

    // The retry button shows loading at once, before the model answers.
    QSignalSpy retry(&states, &section::States::retryRequested);
    // The click emits retryRequested once and hides the error by itself, before the LoadState
    // changes at all.
    states.findChild<QPushButton *>(QStringLiteral("retryLoad"))->click();
    QCOMPARE(retry.size(), 1);
    QVERIFY(!error->isVisible());

    state.begin();
    state.succeed();
    QVERIFY(state.showOn(states, QStringLiteral("Impossible de charger les employés.")));
    QVERIFY(states.showContent());
    QVERIFY(content->isVisible());
    // A later failure leaves the content where it is.
    state.begin();
    // With the default policy, this failure after a Ready load leaves showOn true and the content
    // visible.
    state.fail(QStringLiteral("refus"));
    QVERIFY(state.showOn(states, QStringLiteral("Impossible de charger les employés.")));
    QVERIFY(content->isVisible());
}

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(LoadStateTest)
#include "tst_load_state.moc"
