/*
 * Turns the bytes of a .docx, .xlsx, .csv or .txt file into plain text without any service, and
 * refuses images, PDFs and other extensions with a readable French message. extract and
 * extractFile wrap extractNow in a job for one worker thread, which is created on first use and
 * reused after that. extractNow checks the extension and size, then sends Word files to docxText
 * and workbooks to xlsxText. xlsxText reads the workbook, shared strings and styles through
 * readWorkbook, then renders each sheet with sheetText. Each step fails by throwing a Failure
 * whose code (unsupported, format, too-large, no-text) says what went wrong.
 */
#include "services/local_document_extractor.h"

#include "base/date_time.h"
#include "base/failure.h"
#include "base/text.h"
#include "base/value.h"
#include "base/worker_thread.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace {

const QString kTooLarge = QStringLiteral("Fichier trop volumineux pour une lecture locale.");

// Marks a file this reader cannot handle at all, as opposed to a file it can handle that turned
// out to be broken.
[[noreturn]] void refuse(const QString &message)
{
    throw Failure(Failure::Domain::Plain, QStringLiteral("unsupported"), message);
}

[[noreturn]] void damaged(const QString &message)
{
    throw Failure(Failure::Domain::Plain, QStringLiteral("format"), message);
}

// An archive read from memory. Every part is checked against the size
// limit before and while it is unpacked: a small archive may unpack to
// gigabytes.
class Archive {
public:
    // m_buffer is constructed before m_zip because it is declared first, so the pointer that m_zip
    // receives is already valid. The buffer is filled before open, so QuaZip reads the whole
    // archive from memory.
    explicit Archive(const QByteArray &bytes) : m_buffer(), m_zip(&m_buffer)
    {
        m_buffer.setData(bytes);
        if (!m_zip.open(QuaZip::mdUnzip))
            damaged(QStringLiteral("Le fichier n'est pas une archive ZIP valide."));
    }

    // The part's bytes, or none when the archive has no such part.
    std::optional<QByteArray> part(const QString &name)
    {
        // Names are matched case-insensitively, so a part stored as "XL/Workbook.xml" is still
        // found.
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            return std::nullopt;
        QuaZipFileInfo64 info;
        // The size declared in the archive is checked first so an oversized part is refused before
        // any unpacking. It cannot be relied on alone, which is why the loop below counts the real
        // bytes as well.
        if (m_zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(LocalDocumentExtractor::kMaxBytes))
            throw Failure(Failure::Domain::Plain, QStringLiteral("too-large"), kTooLarge);
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            damaged(QStringLiteral("La partie %1 de l'archive est illisible.").arg(name));
        QByteArray data;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                damaged(QStringLiteral("La partie %1 de l'archive est illisible.").arg(name));
            if (n == 0)
                break;
            // Counting before each append keeps the buffer at or below kMaxBytes even when the
            // declared size was false.
            if (data.size() + n > LocalDocumentExtractor::kMaxBytes)
                throw Failure(Failure::Domain::Plain, QStringLiteral("too-large"), kTooLarge);
            data.append(chunk, n);
        }
        file.close();
        // Errors reported at close are checked only after every byte has been read, so a damaged
        // part fails here even when every read succeeded.
        if (file.getZipError() != UNZ_OK)
            damaged(QStringLiteral("La partie %1 de l'archive est endommagée.").arg(name));
        return data;
    }

private:
    // The declaration order matters: m_zip holds a pointer to m_buffer, so m_buffer must be
    // constructed first and destroyed last.
    QBuffer m_buffer;
    QuaZip m_zip;
};

// Called after a read loop has ended, so a truncated or malformed part fails instead of returning
// only the text read before the error.
void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        damaged(QStringLiteral("XML invalide dans %1 : %2").arg(part, xml.errorString()));
}

bool isWordNamespace(QStringView uri)
{
    return uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"
           || uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// ----- workbooks -----

enum class NumberKind { Plain, Date, Time, DateTime };

// A fixed table from built-in number-format ids to how their numbers are shown. Any id not listed
// counts as a plain number.
NumberKind kindOfBuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || id == 27 || id == 30 || id == 36 || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    if (id == 22)
        return NumberKind::DateTime;
    return NumberKind::Plain;
}

// What a format code shows of a number: the letters outside quotes,
// escapes and brackets decide ("[h]" counts as hours, "[Red]" as nothing;
// "General" and the exponent of "0.00E+00" are no date).
NumberKind kindOfFormatCode(const QString &code)
{
    // A bare "m" is ambiguous: with no hour or second in the code it means month, and next to them
    // it means minutes. "dd/mm/yyyy" gives Date, while "hh:mm" gives Time because the m is then
    // taken as minutes.
    bool date = false;
    bool time = false;
    bool month = false;
    // Only the first section, before any ";", is read, and lower-casing lets "General" be removed
    // in any letter case.
    const QString section = code.section(u';', 0, 0).toLower().remove(QStringLiteral("general"));
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i).toLower();
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // Jumping to the closing quote lets the loop's ++i step past it. An unclosed quote
            // ends the scan.
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These characters take the next character literally, so that character is skipped.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            const QString inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1).toLower();
            // A bracket holding only h, only m or only s, such as "[h]" or "[mm]", is an elapsed
            // time. "[Red]" starts with r and adds nothing.
            if (!inside.isEmpty() && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's')
                && inside.count(inside.at(0)) == inside.size())
                time = true;
            i = end < 0 ? section.size() : end;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            month = true;
        }
    }
    if (month && !time)
        date = true;
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    return NumberKind::Plain;
}

struct Workbook {
    struct Sheet {
        QString name;
        QString part;
    };
    QList<Sheet> sheets;
    bool date1904 = false;
    QStringList sharedStrings;
    // Indexed in the same order as the xf entries under cellXfs, which is the order a cell's "s"
    // attribute refers to.
    QList<NumberKind> styleKinds; // by cell style index
};

// Targets are relative to the xl folder: "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", "../docProps/x.xml" becomes "docProps/x.xml", and "/xl/a.xml" only
// loses its leading slash.
QString resolvePart(const QString &target)
{
    QString t = target;
    if (t.startsWith(u'/'))
        return t.mid(1);
    QStringList parts = QStringLiteral("xl").split(u'/');
    for (const QString &piece : t.split(u'/')) {
        if (piece == QLatin1String(".."))
            parts.removeLast();
        else if (piece != QLatin1String(".") && !piece.isEmpty())
            parts.append(piece);
    }
    return parts.join(u'/');
}

// The text of every "t" element under the current element (a shared or
// inline string: its runs), phonetic guides left out.
QString stringItemText(QXmlStreamReader &xml)
{
    // The reader starts inside the item, so depth starts at 1 and the loop ends after the item's
    // own end tag. readElementText consumes the t's end tag, so depth is decremented there to
    // match.
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    return text;
}

Workbook readWorkbook(Archive &zip)
{
    Workbook book;
    const std::optional<QByteArray> workbookXml = zip.part(QStringLiteral("xl/workbook.xml"));
    if (!workbookXml)
        damaged(QStringLiteral("Le classeur n'a pas de partie xl/workbook.xml."));
    // Relationship Id mapped to a part path. Without a relationships part it stays empty and each
    // sheet falls back to its position-based name.
    QHash<QString, QString> targets;
    if (const auto rels = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               resolvePart(xml.attributes().value(QLatin1String("Target")).toString()));
        }
        checkXml(xml, QStringLiteral("xl/_rels/workbook.xml.rels"));
    }
    {
        QXmlStreamReader xml(*workbookXml);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                book.date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString relId;
                // The relationship attribute is found by its local name only, so its namespace
                // prefix does not matter.
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == u"id")
                        relId = a.value().toString();
                }
                QString part = targets.value(relId);
                if (part.isEmpty())
                    part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(book.sheets.size() + 1);
                book.sheets.append({xml.attributes().value(QLatin1String("name")).toString(), part});
            }
        }
        checkXml(xml, QStringLiteral("xl/workbook.xml"));
    }
    if (const auto shared = zip.part(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(*shared);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                book.sharedStrings.append(stringItemText(xml));
        }
        checkXml(xml, QStringLiteral("xl/sharedStrings.xml"));
    }
    if (const auto styles = zip.part(QStringLiteral("xl/styles.xml"))) {
        QHash<int, NumberKind> custom;
        QXmlStreamReader xml(*styles);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // Custom formats are recorded as they appear, so an xf can only use a custom
                // format that came before it in the file.
                if (xml.name() == u"numFmt") {
                    custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  kindOfFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == u"xf") {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    book.styleKinds.append(custom.contains(id) ? custom.value(id) : kindOfBuiltInFormat(id));
                    // The xf's children are skipped so that nothing nested inside it is taken for
                    // another entry.
                    xml.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        checkXml(xml, QStringLiteral("xl/styles.xml"));
    }
    return book;
}

// A serial day number of the workbook as a point in time, UTC, to the
// millisecond. The 1900 system counts a 29 February 1900 that never was.
DateTime serialToUtc(double serial, bool date1904)
{
    // The fractional part of the serial is the time of day: 0.5 is noon, or 43200000 ms.
    qint64 ms = std::llround(serial * 86400000.0);
    qint64 epochDays;
    // In the 1900 system, serial 1 plus the -25568 offset lands on 1900-01-01. From serial 61 on,
    // the offset drops by one day, so 61 gives 1900-03-01 and the phantom 29 February (serial 60)
    // also shows as 1 March.
    if (date1904)
        epochDays = -24107; // 1904-01-01
    else if (serial < 61)
        epochDays = -25568; // 1899-12-31
    else
        epochDays = -25569; // 1899-12-30
    return DateTime::fromMillisecondsSinceEpoch(epochDays * 86400000LL + ms, true);
}

QString two(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString numberText(const QString &stored, NumberKind kind, bool date1904)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Text that is not a finite number is returned unchanged.
    if (!ok || !std::isfinite(value))
        return stored;
    switch (kind) {
    case NumberKind::Date: {
        // A date drops its time of day: 45000.75 is shown as the day of 45000.
        const DateTime day = serialToUtc(std::floor(value), date1904);
        return day.toIso8601();
    }
    case NumberKind::DateTime: return serialToUtc(value, date1904).toIso8601();
    case NumberKind::Time: {
        const double fraction = value - std::floor(value);
        // 0.75 gives 64800 seconds, shown as 18:00:00. The modulo turns a fraction that rounds up
        // to a full day into 00:00:00.
        qint64 seconds = std::llround(fraction * 86400.0) % 86400;
        return two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
    }
    case NumberKind::Plain: break;
    }
    // Stored without a point or an exponent: an integer.
    if (!stored.contains(u'.') && !stored.contains(u'e', Qt::CaseInsensitive)) {
        bool whole = false;
        const qint64 n = stored.toLongLong(&whole);
        if (whole)
            return QString::number(n);
    }
    return Value(value).textForm();
}

// The rows of one sheet, each row's non-empty cell texts joined by " | ".
QString sheetText(const QByteArray &bytes, const QString &part, const Workbook &book)
{
    QXmlStreamReader xml(bytes);
    QStringList rows;
    QStringList cells;
    bool inRow = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == u"row") {
                inRow = true;
                cells.clear();
            } else if (inRow && name == u"c") {
                const QString type = xml.attributes().value(QLatin1String("t")).toString();
                // A missing or unreadable "s" gives 0, which is the first style.
                const int style = xml.attributes().value(QLatin1String("s")).toInt();
                QString stored;
                bool inlineText = false;
                // Reads the cell's children up to the cell's own end tag, keeping the last v or is
                // found.
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"v") {
                        stored = xml.readElementText();
                    } else if (xml.name() == u"is") {
                        stored = stringItemText(xml);
                        inlineText = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                QString text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = stored.toInt(&ok);
                    // An index outside the shared strings gives an empty text, so that cell is
                    // dropped.
                    text = ok ? book.sharedStrings.value(index) : QString();
                } else if (type == QLatin1String("inlineStr") || inlineText || type == QLatin1String("str")
                           || type == QLatin1String("e") || type == QLatin1String("d")) {
                    text = stored;
                } else if (type == QLatin1String("b")) {
                    text = stored.isEmpty() ? QString()
                                            : (stored.trimmed() == QLatin1String("1") ? QStringLiteral("true")
                                                                                      : QStringLiteral("false"));
                } else if (!stored.isEmpty()) {
                    // A style index beyond the known styles is read as a plain number.
                    text = numberText(stored, book.styleKinds.value(style, NumberKind::Plain), book.date1904);
                }
                // Empty cells are left out entirely, so a row's cell positions do not match its
                // columns.
                if (!text.isEmpty())
                    cells.append(text);
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            inRow = false;
            const QString row = cells.join(QStringLiteral(" | "));
            if (!row.isEmpty())
                rows.append(row);
        }
    }
    checkXml(xml, part);
    return rows.join(u'\n');
}

QString decodeUtf8Lenient(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

} // namespace

LocalDocumentExtractor::LocalDocumentExtractor() = default;
LocalDocumentExtractor::~LocalDocumentExtractor() = default;

QString LocalDocumentExtractor::extensionOf(const QString &fileName)
{
    // The last dot decides, so "report.final.DOCX" gives "docx". A name without a dot gives an
    // empty extension, which is refused as unknown.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

QString LocalDocumentExtractor::docxText(const QByteArray &bytes)
{
    Archive zip(bytes);
    const QString partName = QStringLiteral("word/document.xml");
    const std::optional<QByteArray> part = zip.part(partName);
    // A file without a document part returns no text, and extractNow then fails with no-text.
    if (!part)
        return QString();
    QXmlStreamReader xml(*part);
    QStringList paragraphs;
    // Paragraphs can be nested, for example inside a text box. Text goes to the innermost open
    // paragraph, while each paragraph keeps the line it took when it opened.
    QList<qsizetype> open; // the paragraphs being read, innermost last
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Only elements in one of the two Word namespaces count, so same-named elements from other
        // vocabularies are ignored.
        if (token == QXmlStreamReader::StartElement && isWordNamespace(xml.namespaceUri())) {
            if (xml.name() == u"p") {
                open.append(paragraphs.size());
                paragraphs.append(QString());
            } else if (xml.name() == u"t" && !open.isEmpty()) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                paragraphs[open.last()] += text;
            }
        } else if (token == QXmlStreamReader::EndElement && isWordNamespace(xml.namespaceUri()) && xml.name() == u"p"
                   && !open.isEmpty()) {
            open.removeLast();
        }
    }
    checkXml(xml, partName);
    // One line per paragraph, empty paragraphs included. trimText in extractNow then decides what
    // counts as empty.
    return paragraphs.join(u'\n');
}

QString LocalDocumentExtractor::xlsxText(const QByteArray &bytes)
{
    Archive zip(bytes);
    const Workbook book = readWorkbook(zip);
    QStringList sheets;
    for (const Workbook::Sheet &sheet : book.sheets) {
        // A sheet whose part is missing is skipped instead of failing the whole workbook.
        const std::optional<QByteArray> part = zip.part(sheet.part);
        if (!part)
            continue;
        const QString rows = sheetText(*part, sheet.part, book);
        if (!rows.isEmpty())
            sheets.append(QStringLiteral("FEUILLE: ") + sheet.name + u'\n' + rows);
    }
    return sheets.join(QStringLiteral("\n\n"));
}

ExtractedDocument LocalDocumentExtractor::extractNow(const QByteArray &bytes, const QString &fileName)
{
    static const QStringList images{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("heic"),
                                    QStringLiteral("tiff")};
    const QString extension = extensionOf(fileName);
    // Images and PDFs get their own messages, checked before the generic unknown-format refusal.
    if (images.contains(extension))
        refuse(QStringLiteral("La lecture OCR locale des images n'est pas disponible sur Windows."));
    if (extension == QLatin1String("pdf"))
        refuse(QStringLiteral("La lecture OCR locale des PDF n'est pas disponible sur Windows."));
    const bool known = extension == QLatin1String("docx") || extension == QLatin1String("xlsx")
                       || extension == QLatin1String("csv") || extension == QLatin1String("txt");
    if (!known)
        refuse(QStringLiteral("Le format .") + extension + QStringLiteral(" n'est pas encore lisible localement."));
    // The size is checked before any parsing. Archive then checks each part again, because a small
    // file can unpack to far more.
    if (bytes.size() > kMaxBytes)
        throw Failure(Failure::Domain::Plain, QStringLiteral("too-large"), kTooLarge);

    QString text;
    if (extension == QLatin1String("docx"))
        text = docxText(bytes);
    else if (extension == QLatin1String("xlsx"))
        text = xlsxText(bytes);
    else
        text = decodeUtf8Lenient(bytes);
    // Trimming comes before the emptiness check, so a file holding only whitespace also fails with
    // no-text.
    text = trimText(text);
    if (text.isEmpty())
        throw Failure(Failure::Domain::Plain, QStringLiteral("no-text"),
                      QStringLiteral("Aucun texte lisible n'a été trouvé dans ce fichier."));
    return {fileName, text};
}

QCoro::Task<ExtractedDocument> LocalDocumentExtractor::runOnThread(std::function<ExtractedDocument()> work)
{
    // The thread is created on the first call and reused for every later one. It is owned by this
    // extractor.
    if (!m_thread)
        m_thread = std::make_unique<WorkerThread>(QStringLiteral("document reader"));
    // The work is a named value, never a temporary of the awaited
    // expression: the compiler destroys such temporaries twice when the
    // awaited call raises.
    QCoro::Task<ExtractedDocument> task = m_thread->run<ExtractedDocument>(std::move(work));
    ExtractedDocument document = co_await std::move(task);
    co_return document;
}

QCoro::Task<ExtractedDocument> LocalDocumentExtractor::extract(QByteArray bytes, QString fileName)
{
    // The lambda owns copies of the bytes and the name, so the work does not depend on the caller
    // once it is queued.
    std::function<ExtractedDocument()> work = [bytes, fileName] { return extractNow(bytes, fileName); };
    return runOnThread(std::move(work));
}

QCoro::Task<ExtractedDocument> LocalDocumentExtractor::extractFile(QString path, QString fileName)
{
    std::function<ExtractedDocument()> work = [path, fileName] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Impossible de lire le fichier : %1").arg(file.errorString()));
        // A file larger than the limit is refused before being read.
        if (file.size() > kMaxBytes)
            throw Failure(Failure::Domain::Plain, QStringLiteral("too-large"), kTooLarge);
        // Reading one byte past the limit lets extractNow's own size check catch a file that grew
        // after the check above.
        return extractNow(file.read(kMaxBytes + 1), fileName);
    };
    return runOnThread(std::move(work));
}
