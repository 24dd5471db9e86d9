// The assistant's local document reader on a large workbook: 10,000 rows
// of 10 cells (numbers, shared texts, dates), read whole. Run by hand.
#include "services/local_document_extractor.h"

#include "support/office_files.h"

#include <QElapsedTimer>
#include <QTest>

class BenchAssistant : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsALargeWorkbook();
};

// Builds the workbook first so that only the extraction is timed.
void BenchAssistant::readsALargeWorkbook()
{
    QStringList shared;
    for (int i = 0; i < 500; ++i)
        shared << QStringLiteral("Client %1").arg(i);
    QByteArray rows;
    // Reserves an estimated 200 bytes per row so the buffer does not keep growing while the 10,000
    // rows are appended.
    rows.reserve(10000 * 200);
    for (int r = 0; r < 10000; ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < 10; ++c) {
            // Each row's ten cells go through five kinds twice: a shared-text index (r % 500, so
            // all 500 texts are used), an integer, a decimal, a styled number and a boolean. For
            // example, row 3, column 2 gets 3 * 1.25 + 0.5 = 4.25.
            switch (c % 5) {
            case 0: rows += "<c t=\"s\"><v>" + QByteArray::number(r % 500) + "</v></c>"; break;
            case 1: rows += "<c><v>" + QByteArray::number(r * 10 + c) + "</v></c>"; break;
            case 2: rows += "<c><v>" + QByteArray::number(r * 1.25 + 0.5) + "</v></c>"; break;
            case 3: rows += "<c s=\"1\"><v>" + QByteArray::number(45000 + r % 700) + "</v></c>"; break;
            default: rows += "<c t=\"b\"><v>" + QByteArray::number(r % 2) + "</v></c>"; break;
            }
        }
        rows += "</row>";
    }
    const QByteArray file = xlsxOf({{QStringLiteral("Grand"), rows}}, {0, 14}, {}, shared);

    QElapsedTimer timer;
    timer.start();
    const ExtractedDocument doc = LocalDocumentExtractor::extractNow(file, QStringLiteral("grand.xlsx"));
    const qint64 ms = timer.elapsed();
    QCOMPARE(doc.text.count(u'\n'), 10000); // the sheet line and 10,000 rows
    qInfo("workbook of %d bytes, 10,000 x 10 cells read in %lld ms", int(file.size()), ms);
    // The one-second limit covers only the extraction timed above.
    QVERIFY2(ms < 1000, "the workbook must be read in under a second");
}

QTEST_GUILESS_MAIN(BenchAssistant)
#include "bench_assistant.moc"
