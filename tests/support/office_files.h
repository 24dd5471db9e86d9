// Small Office Open XML files built in memory for the document reader's
// tests and benchmark: a ZIP archive of the given parts.
#pragma once

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Writes each part, in the given order and under its given path, into a ZIP archive held in memory
// and returns its bytes.
inline QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &parts)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdCreate);
        for (const auto &part : parts) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first));
            file.write(part.second);
            file.close();
        }
        zip.close();
    }
    return buffer.data();
}

// body is raw WordprocessingML placed between the body tags without escaping, for example
// "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>"; the archive holds only the document part.
inline QByteArray docxOf(const QByteArray &body)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                           "<w:body>"
                           + body + "</w:body></w:document>";
    return zipOf({{QStringLiteral("word/document.xml"), xml}});
}

struct SheetPart {
    QString name;
    QByteArray rows; // the <row> elements
};

// A workbook of the sheets; styles: the cellXfs' numFmtIds (style 0 first),
// customFormats: <numFmt> elements; shared: the shared strings.
inline QByteArray xlsxOf(const QList<SheetPart> &sheets, const QList<int> &styles = {0},
                         const QByteArray &customFormats = {}, const QStringList &shared = {})
{
    // The one spreadsheet namespace is used on the workbook, every worksheet, the styles and the
    // shared strings.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rns = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QByteArray workbook = "<?xml version=\"1.0\"?><workbook " + ns + " " + rns + "><sheets>";
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<std::pair<QString, QByteArray>> parts;
    // Sheet i is numbered i + 1 throughout: the second sheet gets sheetId "2", relationship "rId2"
    // and the file xl/worksheets/sheet2.xml, which the relationship names relative to xl/.
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // The sheet name goes in unescaped, so it must not hold quotes or markup.
        workbook += "<sheet name=\"" + sheets.at(i).name.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), "<?xml version=\"1.0\"?><worksheet " + ns
                                                                                  + "><sheetData>" + sheets.at(i).rows
                                                                                  + "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    QByteArray xfs;
    // One xf per entry, and its position is the style index a cell's s attribute names: with
    // styles {0, 14}, a cell with s="1" takes numFmtId 14.
    for (int id : styles)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    QByteArray styleXml = "<?xml version=\"1.0\"?><styleSheet " + ns + ">";
    // The numFmts element is written only when formats are given, and always ahead of cellXfs.
    if (!customFormats.isEmpty())
        styleXml += "<numFmts>" + customFormats + "</numFmts>";
    styleXml += "<cellXfs>" + xfs + "</cellXfs></styleSheet>";
    QByteArray sharedXml = "<?xml version=\"1.0\"?><sst " + ns + ">";
    // Strings are escaped and indexed in order, so a shared-string cell with value 0 reads the
    // first one.
    for (const QString &s : shared)
        sharedXml += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    sharedXml += "</sst>";
    // The workbook, relationship, style and shared-string parts follow the sheets in the archive.
    parts.append({QStringLiteral("xl/workbook.xml"), workbook});
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.append({QStringLiteral("xl/styles.xml"), styleXml});
    parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedXml});
    return zipOf(parts);
}
