// The local document reader: which formats it reads and refuses, the text
// forms of documents and workbooks, and damaged or oversized files.
#include "services/local_document_extractor.h"

#include "support/office_files.h"
#include "support/test_backends.h"

#include <QTest>

namespace {

// A cell: r attribute left out (the reader does not need it).
QByteArray cell(const QByteArray &value, const QByteArray &attributes = {})
{
    // Builds one cell element with its value in a v child. For example, cell("1", "t=\"b\"") gives
    // <c t="b"><v>1</v></c>, and with no attributes no space follows "<c".
    return "<c" + (attributes.isEmpty() ? QByteArray() : " " + attributes) + "><v>" + value + "</v></c>";
}

// Wraps cells that are already built in one row element. A row of bare <c/> elements, which carry
// no value, is how a row without values is written.
QByteArray row(const QByteArray &cells) { return "<row>" + cells + "</row>"; }

// These are the exact texts the reader fails with for a file with no readable text and for one
// past its size limit. Rows compare a failure by its start, so these texts must match from the
// first character.
const QString kNoText = QStringLiteral("Aucun texte lisible n'a été trouvé dans ce fichier.");
const QString kTooLarge = QStringLiteral("Fichier trop volumineux pour une lecture locale.");

} // namespace

class DocumentExtractorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void extensionOf_data();
    void extensionOf();
    void readsFromAPathOffTheWindowThread();
};

void DocumentExtractorTest::reads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // empty when it fails
    QTest::addColumn<QString>("error"); // the failure's text, or its start

    // An extension in capitals still reads as text, and the leading blanks and the trailing
    // newline are trimmed away.
    QTest::newRow("TXT in capitals") << "notes.TXT" << QByteArray("  Bonjour\n") << "Bonjour" << QString();
    // With no dot the extension is empty, yet the refusal still shows the dot before it, giving
    // "format .".
    QTest::newRow("no extension") << "LISEZMOI" << QByteArray("x") << QString()
                                  << "Le format . n'est pas encore lisible localement.";
    QTest::newRow("name ending in a dot")
        << "rapport." << QByteArray("x") << QString() << "Le format . n'est pas encore lisible localement.";
    QTest::newRow("old Word") << "a.doc" << QByteArray("x") << QString()
                              << "Le format .doc n'est pas encore lisible localement.";
    // Images and PDFs are refused with texts of their own rather than the unknown-format one. A
    // real %PDF start does not change that.
    QTest::newRow("image") << "photo.PNG" << QByteArray("x") << QString()
                           << "La lecture OCR locale des images n'est pas disponible sur Windows.";
    QTest::newRow("pdf") << "devis.pdf" << QByteArray("%PDF") << QString()
                         << "La lecture OCR locale des PDF n'est pas disponible sur Windows.";
    QTest::newRow("blanks only") << "vide.txt" << QByteArray(" \n\n\t ") << QString() << kNoText;
    // The three-byte byte-order mark is dropped. The quotes and the semicolon after it stay as
    // written.
    QTest::newRow("byte-order mark") << "bom.csv"
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "a;\"b\"\n")
                                     << "a;\"b\"" << QString();
    // An invalid byte does not fail the read: it becomes one U+FFFD replacement character between
    // a and b.
    QTest::newRow("bad UTF-8 in CSV") << "bad.csv"
                                      << QByteArray("a\xFF"
                                                    "b")
                                      << QStringLiteral("a\uFFFDb") << QString();

    // Paragraphs "", "Titre" (two runs), "", "Corps".
    const QByteArray paragraphs = "<w:p/><w:p><w:r><w:t>Ti</w:t></w:r><w:r><w:t>tre</w:t></w:r></w:p>"
                                  "<w:p></w:p><w:p><w:r><w:t xml:space=\"preserve\">Corps</w:t></w:r></w:p>";
    // The leading empty paragraph leaves nothing before "Titre", and the two runs join with no
    // space between them. The empty third paragraph leaves the blank line between "Titre" and
    // "Corps".
    QTest::newRow("docx") << "lettre.docx" << docxOf(paragraphs) << "Titre\n\nCorps" << QString();
    // An archive that opens but has no word/document.xml counts as having no text, not as a broken
    // file.
    QTest::newRow("docx without body part")
        << "vide.docx" << zipOf({{QStringLiteral("word/styles.xml"), "<x/>"}}) << QString() << kNoText;
    QTest::newRow("docx not a zip") << "faux.docx" << QByteArray("PK not really") << QString()
                                    << "Le fichier n'est pas une archive ZIP valide.";
    // Only the start of this failure is compared, so the text may go on with detail about where
    // the XML breaks.
    QTest::newRow("docx with broken XML")
        << "casse.docx" << zipOf({{QStringLiteral("word/document.xml"), "<w:document><w:p>"}}) << QString()
        << "XML invalide dans word/document.xml";

    // First sheet empty; "Ventes": [12.5, 3.0, empty, 7], [true, a date,
    // a time]. Style 1 is a date (built-in 14), style 2 a time (built-in
    // 21), style 3 a custom date and time.
    const QByteArray ventes = row(cell("12.5") + cell("3.0") + "<c/>" + cell("7"))
                              + row(cell("1", "t=\"b\"") + cell("45721", "s=\"1\"") + cell("0.75", "s=\"2\""));
    // Indexed by a cell's s attribute: s="1" means format 14, s="2" means 21, s="3" means custom
    // 164, s="4" means 165 and s="5" means 166.
    const QList<int> styles{0, 14, 21, 164, 165, 166};
    const QByteArray custom = "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"0.00E+00\"/>"
                              "<numFmt numFmtId=\"166\" formatCode=\"[Red]General\"/>";
    // The empty first sheet gives no block at all. In Ventes the valueless <c/> is skipped, so 7
    // follows 3.0 directly, and 3.0 keeps its decimal. A t="b" value of 1 prints true, 45721 with
    // the date style prints as an ISO instant at midnight UTC, and 0.75 of a day with the time
    // style prints 18:00:00 (0.75 × 24 hours = 18).
    QTest::newRow("xlsx") << "ventes.xlsx" << xlsxOf({{"Vide", {}}, {"Ventes", ventes}}, styles, custom)
                          << "FEUILLE: Ventes\n12.5 | 3.0 | 7\ntrue | 2025-03-05T00:00:00.000Z | 18:00:00" << QString();
    const QByteArray texts = row(cell("0", "t=\"s\"") + "<c t=\"inlineStr\"><is><t>  </t></is></c>" + cell("-4"))
                             + row(cell("45721.5", "s=\"3\"") + cell("1e3") + cell("0.1"))
                             + row(cell("1234.5", "s=\"4\"") + cell("12", "s=\"5\""));
    // Shared string 0 gives "Nom", and the inline string keeps its two blanks between the
    // separators. 45721.5 with the custom date-and-time format lands at noon, and 1e3 prints as
    // 1000.0. The scientific and coloured custom formats (s="4" and s="5") leave 1234.5 and 12 as
    // plain numbers.
    QTest::newRow("xlsx texts and numbers")
        << "t.xlsx" << xlsxOf({{"A", texts}}, styles, custom, {QStringLiteral("Nom")})
        << "FEUILLE: A\nNom |    | -4\n2025-03-05T12:00:00.000Z | 1000.0 | 0.1\n1234.5 | 12" << QString();
    // Sheets with no cells, or with valueless cells only, give no text for the whole workbook, so
    // the read fails as empty.
    QTest::newRow("xlsx of empty sheets")
        << "rien.xlsx" << xlsxOf({{"A", {}}, {"B", row("<c/>")}}) << QString() << kNoText;

    // A single byte past kMaxBytes is enough for the refusal.
    QTest::newRow("text over the limit") << "gros.txt" << QByteArray(LocalDocumentExtractor::kMaxBytes + 1, 'a')
                                         << QString() << kTooLarge;
    // The archive holds one part whose unpacked size is one byte past kMaxBytes, so the limit
    // applies to what is unpacked and not only to the bytes handed in.
    QTest::newRow("part over the limit once unpacked")
        << "bombe.docx"
        << zipOf({{QStringLiteral("word/document.xml"), QByteArray(LocalDocumentExtractor::kMaxBytes + 1, ' ')}})
        << QString() << kTooLarge;
}

// Each row either reads with the expected name and text, or throws. A row that expects a failure
// but reads without throwing fails on the first check.
void DocumentExtractorTest::reads()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    LocalDocumentExtractor extractor;
    try {
        // await waits for the extraction task. A failure arrives in the catch below as a
        // std::exception.
        const ExtractedDocument doc = await(extractor.extract(bytes, name));
        QVERIFY2(error.isEmpty(), "it should have failed");
        QCOMPARE(doc.name, name);
        QCOMPARE(doc.text, text);
    } catch (const std::exception &e) {
        // A failure is accepted only for rows whose expected text is empty, and its message must
        // begin with the row's error.
        QVERIFY2(text.isEmpty(), qPrintable(errorText(e)));
        QVERIFY2(errorText(e).startsWith(error), qPrintable(errorText(e)));
    }
}

void DocumentExtractorTest::extensionOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.txt"
                           << "txt";
    // Only the part after the last dot counts, lowered: "archive.tar.XLSX" gives "xlsx", not
    // "tar.xlsx".
    QTest::newRow("last dot, lower case") << "archive.tar.XLSX"
                                          << "xlsx";
    QTest::newRow("none") << "LISEZMOI"
                          << "";
    // A trailing dot gives an empty extension, the same as no dot at all.
    QTest::newRow("ends with a dot") << "a."
                                     << "";
}

void DocumentExtractorTest::extensionOf()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(LocalDocumentExtractor::extensionOf(name), extension);
}

void DocumentExtractorTest::readsFromAPathOffTheWindowThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Read from a path, the blanks and the newline are trimmed just as for bytes, leaving "Ligne".
    file.write("  Ligne\n");
    file.close();
    LocalDocumentExtractor extractor;
    QCOMPARE(await(extractor.extractFile(path, QStringLiteral("n.txt"))).text, QStringLiteral("Ligne"));
    // A path that does not exist must fail with some text. failureOf gives that text, and an empty
    // one would mean the read succeeded.
    QVERIFY(!failureOf(extractor.extractFile(dir.filePath(QStringLiteral("absent.txt")), QStringLiteral("absent.txt")))
                 .isEmpty());
}

QTEST_GUILESS_MAIN(DocumentExtractorTest)
#include "tst_document_extractor.moc"
