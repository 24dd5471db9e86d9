// The assistant's Markdown parser on a long answer: 2,000 lines of headings,
// tables, lists and inline marks, parsed in under 10 ms (the best of five).
// Run: build/tests/bench_markdown
#include "rules/assistant_markdown.h"
#include "support/timing.h"
#include "support/markdown_samples.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace chatmarkdown;

class BenchMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesALongAnswer();
};

void BenchMarkdown::parsesALongAnswer()
{
    const QStringList lines = mixedMarkdownLines();
    const QString text = lines.join('\n');
    parseBlocks(text); // the patterns are compiled on first use
    // The best of five parses: one run can lose its core to another process
    // on a busy machine, which says nothing of the parser.
    QList<Block> blocks;
    qint64 ms = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        blocks = parseBlocks(text);
        ms = std::min(ms, timer.elapsed());
    }
    qInfo("2 000 lines parsed in %lld ms (best of 5)", ms);
    QVERIFY(blocks.size() > 1000);
    if (kTimingAims)
        QVERIFY2(ms < 10, qPrintable(QString::number(ms)));
}

QTEST_GUILESS_MAIN(BenchMarkdown)
#include "bench_markdown.moc"
